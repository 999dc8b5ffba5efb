// Entity creation and extents: 100,000 lines and 10,000 texts appended one
// by one through CAcEntAdd::AddLine / AddText into the current space, then
// their joint extents through CAcEntOpr::GetGeomExtents. The texts use a
// TrueType style on the face "宋体"; texts in the default style (whose font
// file is missing) are measured by the "宋体" fall-back instead, timed apart.
// Each creation starts from a new drawing, the previous one closed. Whether
// glibc hands a closed drawing's memory back to the system decides much of
// the creation time: run alone, the first benchmark pays for fresh pages
// on every drawing (several times slower); after a run that raised malloc's
// trim threshold it reuses them.
#include <benchmark/benchmark.h>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "arxHeaders.h"

namespace {
const int kLines = 100000;
const int kTexts = 10000;
const int kPerRow = 316;
const double kStep = 10;

AcDbObjectId songStyle(AcDbDatabase* db) {
  AcDbTextStyleTable* t = nullptr;
  db->getTextStyleTable(t, AcDb::kForWrite);
  auto* r = new AcDbTextStyleTableRecord;
  r->setName(L"SONG");
  r->setFileName(L"");
  r->setFont(L"宋体", false, false, 0, 0);
  AcDbObjectId id;
  t->add(id, r);
  r->close();
  t->close();
  return id;
}

// A new current drawing; the previous one is closed.
AcDbDatabase* freshDrawing() {
  acDocManager->closeAll();
  auto* db = new AcDbDatabase(true, true);
  acDocManager->addDocument(db, L"bench.dwg");
  acDocManager->lockDocument(curDoc());
  return db;
}

void addLines(AcDbObjectIdArray& ids) {
  for (int i = 0; i < kLines; ++i) {
    double x = (i % kPerRow) * kStep, y = (i / kPerRow) * kStep;
    ids.append(CAcEntAdd::AddLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 3, y + 4, 0), AcDbObjectId(), nullptr,
                                  nullptr));
  }
}

void addTexts(AcDbObjectIdArray& ids, const CAcTextStyle& style) {
  for (int i = 0; i < kTexts; ++i) {
    double x = (i % 100) * kStep * 3.16 + 5, y = (i / 100) * kStep * 3.16 + 5;
    ids.append(CAcEntAdd::AddText(AcGePoint3d(x, y, 0), L"Text 中文 123", style, AcDb::kTextLeft, AcDb::kTextBase,
                                  AcDbObjectId(), nullptr, nullptr));
  }
}

void BM_CreateLinesAndTexts(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    AcDbDatabase* db = freshDrawing();
    CAcTextStyle style(2.5, 1, songStyle(db));
    AcDbObjectIdArray ids;
    ids.setPhysicalLength(kLines + kTexts);
    state.ResumeTiming();
    addLines(ids);
    addTexts(ids, style);
    benchmark::DoNotOptimize(ids.length());
  }
}
BENCHMARK(BM_CreateLinesAndTexts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CreateLines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    freshDrawing();
    AcDbObjectIdArray ids;
    ids.setPhysicalLength(kLines);
    state.ResumeTiming();
    addLines(ids);
    benchmark::DoNotOptimize(ids.length());
  }
}
BENCHMARK(BM_CreateLines)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

struct Drawn {
  AcDbObjectIdArray all, texts;
};
// The drawing of lines and texts, in the "宋体" style or the default one.
Drawn draw(bool song) {
  AcDbDatabase* db = freshDrawing();
  CAcTextStyle style(2.5, 1, song ? songStyle(db) : db->textstyle());
  Drawn d;
  addLines(d.all);
  addTexts(d.texts, style);
  d.all.append(d.texts);
  return d;
}

void extentsOf(benchmark::State& state, const AcDbObjectIdArray& ids) {
  AcDbExtents e;
  for (auto _ : state) {
    e = CAcEntOpr::GetGeomExtents(ids);
    benchmark::DoNotOptimize(e);
  }
  state.counters["width"] = e.maxPoint().x - e.minPoint().x;
}

void BM_ExtentsLinesAndTexts(benchmark::State& state) {
  Drawn d = draw(true);
  extentsOf(state, d.all);
}
BENCHMARK(BM_ExtentsLinesAndTexts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ExtentsTextsSongStyle(benchmark::State& state) {
  Drawn d = draw(true);
  extentsOf(state, d.texts);
}
BENCHMARK(BM_ExtentsTextsSongStyle)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every text's own extents fail; each is measured in "宋体" instead.
void BM_ExtentsTextsFallback(benchmark::State& state) {
  Drawn d = draw(false);
  extentsOf(state, d.texts);
}
BENCHMARK(BM_ExtentsTextsFallback)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}  // namespace

BENCHMARK_MAIN();
