// Selections in a drawing of 100,000 lines and 10,000 texts: a window of
// about 1 % of the drawing, a crossing of the same size, CAcOpr's
// SearchNearEnts at 100 points, and a window after an edit (the index of the
// current space is built again after any change to the drawing).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "AcOpr.h"
#include "arxHeaders.h"

namespace {
const int kLines = 100000;
const int kTexts = 10000;
const int kPerRow = 316;  // lines on a square grid, 10 units apart
const double kStep = 10;

struct Drawing {
  Drawing() {
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"bench.dwg");
    acDocManager->lockDocument(curDoc());
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
    for (int i = 0; i < kLines; ++i) {
      double x = (i % kPerRow) * kStep, y = (i / kPerRow) * kStep;
      auto* l = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 3, y + 4, 0));
      ms->appendAcDbEntity(l);
      if (i == 0) first = l->objectId();
      lines.push_back(l->objectId());
      l->close();
    }
    for (int i = 0; i < kTexts; ++i) {
      double x = (i % 100) * kStep * 3.16 + 5, y = (i / 100) * kStep * 3.16 + 5;
      auto* t = new AcDbText(AcGePoint3d(x, y, 0), L"Text 123", db->textstyle(), 2.5, 0);
      ms->appendAcDbEntity(t);
      t->close();
    }
    ms->close();
  }
  AcDbDatabase* db = nullptr;
  AcDbObjectId first;
  std::vector<AcDbObjectId> lines;
};

Drawing& drawing() {
  static Drawing* d = new Drawing;
  return *d;
}

// A square of about 1 % of the drawing's area, in its middle.
const double kLo = 1400, kHi = 1400 + 316;

long select(const wchar_t* mode) {
  ads_point a = {kLo, kLo, 0}, b = {kHi, kHi, 0};
  ads_name ss;
  if (acedSSGet(mode, a, b, nullptr, ss) != RTNORM) return 0;
  Adesk::Int32 n = 0;
  acedSSLength(ss, &n);
  acedSSFree(ss);
  return n;
}

void BM_WindowSelection(benchmark::State& state) {
  drawing();
  long n = select(L"W");  // the index is built by the first selection
  for (auto _ : state) benchmark::DoNotOptimize(n = select(L"W"));
  state.counters["selected"] = (double)n;
}
BENCHMARK(BM_WindowSelection)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_CrossingSelection(benchmark::State& state) {
  drawing();
  long n = select(L"C");
  for (auto _ : state) benchmark::DoNotOptimize(n = select(L"C"));
  state.counters["selected"] = (double)n;
}
BENCHMARK(BM_CrossingSelection)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_SearchNearEnts100Points(benchmark::State& state) {
  Drawing& d = drawing();
  select(L"W");
  long found = 0;
  for (auto _ : state) {
    found = 0;
    for (int i = 0; i < 100; ++i) {
      int k = 1000 + i * 997;
      AcGePoint3d p((k % kPerRow) * kStep, (k / kPerRow) * kStep, 0);
      AcDbObjectIdArray ids;
      found += CAcOpr::SearchNearEnts(p, d.first, L"LINE", 0, ids);
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = (double)found;
}
BENCHMARK(BM_SearchNearEnts100Points)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Each window follows a change of one line, so each builds the index again.
void BM_WindowSelectionAfterEdit(benchmark::State& state) {
  Drawing& d = drawing();
  long n = 0;
  for (auto _ : state) {
    AcDbLine* l = nullptr;
    if (acdbOpenObject(l, d.first, AcDb::kForWrite) == Acad::eOk) {
      l->setEndPoint(AcGePoint3d(3, 4, 0));
      l->close();
    }
    benchmark::DoNotOptimize(n = select(L"W"));
  }
  state.counters["selected"] = (double)n;
}
BENCHMARK(BM_WindowSelectionAfterEdit)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// A set grown one line at a time, each line offered twice (as a command
// gathering what it drew does): time per line stays the same as sets grow.
void BM_SetGrownOneByOne(benchmark::State& state) {
  Drawing& d = drawing();
  const size_t n = (size_t)state.range(0);
  std::vector<std::array<intptr_t, 2>> names(n);
  for (size_t i = 0; i < n; ++i) acdbGetAdsName(names[i].data(), d.lines[i]);
  Adesk::Int32 length = 0;
  for (auto _ : state) {
    ads_name ss;
    acedSSAdd(nullptr, nullptr, ss);
    for (int twice = 0; twice < 2; ++twice)
      for (size_t i = 0; i < n; ++i) acedSSAdd(names[i].data(), ss, ss);
    acedSSLength(ss, &length);
    acedSSFree(ss);
  }
  state.counters["length"] = (double)length;
  state.SetComplexityN((int64_t)n);
}
BENCHMARK(BM_SetGrownOneByOne)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)->Complexity();
}  // namespace

BENCHMARK_MAIN();
