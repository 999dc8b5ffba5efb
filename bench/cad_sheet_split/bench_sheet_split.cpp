// The sheet split's heavy paths: a 10 x 10 grid of sheets cut out of a
// drawing of 50,000 lines (as RD_SPLITE_TRIM cuts them, inside a
// transaction that is then aborted), and one redraw of the preview of a
// 40 x 25 grid.
#include <afxwin.h>  // the window layer before the ADS names

#include <benchmark/benchmark.h>

#include "TrimDwgCut.h"
#include "acdocman.h"
#include "actrans.h"
#include "dbents.h"
#include "dbsymtb.h"

#include "../support/bench_drawing.h"

namespace {

CTrimDwgParam Rect(double w, double h) {
  CTrimDwgParam t;
  t.m_arrPoint.Add(JPoint3d(0, 0, 0));
  t.m_arrPoint.Add(JPoint3d(w, 0, 0));
  t.m_arrPoint.Add(JPoint3d(w, h, 0));
  t.m_arrPoint.Add(JPoint3d(0, h, 0));
  return t;
}

struct Drawing : BenchDrawing {
  // lines spread over a 1000 x 1000 area, short ones in a grid of cells
  void Lines(int count) {
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* model = nullptr;
    table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
    table->close();
    for (int k = 0; k < count; k++) {
      const double x = (k % 250) * 4.0 - 5, y = (k / 250) * 5.0 - 5;
      AcDbLine* line = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 3, y + 2, 0));
      model->appendAcDbEntity(line);
      line->close();
    }
    model->close();
  }
};

void BM_CutTenByTenSheets(benchmark::State& state) {
  Drawing drawing;
  drawing.Lines(50000);
  SheetGrid grid;
  grid.Build(Rect(100, 100), AcGePoint3d(0, 0, 0), AcGePoint3d(900, 900, 0));
  for (auto _ : state) {
    acdbTransactionManager->startTransaction();
    AcGePoint3d first;
    const AcDbObjectIdArray sheets = CutSheets(grid, first);
    benchmark::DoNotOptimize(sheets.length());
    state.PauseTiming();
    acdbTransactionManager->abortTransaction();
    state.ResumeTiming();
  }
  state.counters["sheets"] = (double)grid.Count();
}
BENCHMARK(BM_CutTenByTenSheets)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewFortyByTwentyFive(benchmark::State& state) {
  TrimDwgPoly poly;
  poly.m_cType = Rect(420, 297);
  poly.m_ptEnd = AcGePoint3d(420 * 40 - 211, 297 * 25 - 149, 0);
  for (auto _ : state) {
    AcGiRecordingDraw rec;
    poly.subWorldDraw(&rec);
    benchmark::DoNotOptimize(rec.primitives().size());
  }
}
BENCHMARK(BM_PreviewFortyByTwentyFive)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
