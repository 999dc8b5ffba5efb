// Polyline merging: one-segment polylines that form one chain, shuffled and
// every other one turned round, joined by CAcEntOpr::MergePline by id (the
// merged ones erased) and in memory. The plain scans (CAcPlineScan) that
// try every polyline left on every pass are timed beside them on the same
// chains.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcPlineScan.h"
#include "arxHeaders.h"

namespace {
const double kTol = 1e-6;

// A new current drawing; the previous one is closed.
AcDbDatabase* freshDrawing() {
  acDocManager->closeAll();
  auto* db = new AcDbDatabase(true, true);
  acDocManager->addDocument(db, L"bench.dwg");
  acDocManager->lockDocument(curDoc());
  return db;
}

// The pieces of a zigzag chain of n segments (some arcs), in shuffled order.
std::vector<AcDbPolyline*> chain(int n) {
  std::mt19937 rng(10000);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  auto at = [](int i) { return AcGePoint2d(i * 2.0, (i % 2) * 1.5); };
  std::vector<AcDbPolyline*> pieces;
  for (int k = 0; k < n; ++k) {
    int i = order[k];
    auto* pl = new AcDbPolyline(2);
    pl->addVertexAt(0, at(i), i % 5 == 0 ? 0.3 : 0.0);
    pl->addVertexAt(1, at(i + 1));
    if (k % 2) CAcEntOpr::Reverse(pl);
    pieces.push_back(pl);
  }
  return pieces;
}

void byId(benchmark::State& state, bool scan) {
  int n = (int)state.range(0), left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AcDbDatabase* db = freshDrawing();
    AcArray<AcDbObjectId> ids;
    for (AcDbPolyline* pl : chain(n)) ids.append(CAcEntAdd::AddEntity(pl, db, 1));
    state.ResumeTiming();
    AcArray<AcDbObjectId> out = scan ? CAcPlineScan::MergePline(ids, kTol, 1) : CAcEntOpr::MergePline(ids, kTol, 1);
    left = out.length();
  }
  state.counters["left"] = left;
}

void inMemory(benchmark::State& state, bool scan) {
  int n = (int)state.range(0), left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AcArray<void*> mem;
    for (AcDbPolyline* pl : chain(n)) mem.append(pl);
    state.ResumeTiming();
    if (scan)
      CAcPlineScan::MergePline(mem, kTol);
    else
      CAcEntOpr::MergePline(mem, kTol);
    state.PauseTiming();
    left = mem.length();
    CAcEntOpr::DeleteEntity(mem);
    state.ResumeTiming();
  }
  state.counters["left"] = left;
}

void BM_MergeById(benchmark::State& state) { byId(state, false); }
void BM_MergeInMemory(benchmark::State& state) { inMemory(state, false); }
void BM_ScanById(benchmark::State& state) { byId(state, true); }
void BM_ScanInMemory(benchmark::State& state) { inMemory(state, true); }

BENCHMARK(BM_MergeById)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MergeInMemory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScanById)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScanInMemory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
