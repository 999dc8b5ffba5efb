// The table plug-in's heavy paths: a 100 x 10 table with 1,000 one-line
// texts drawn into a drawing, the same table recognised back from its
// entities, a 100 x 10 worksheet read by the module's reader, and the jig's
// preview of a 200 x 20 table split into parts, per mouse sample.
#include <afxwin.h>  // the window layer before the ADS names

#include <benchmark/benchmark.h>

#include "AcOpr.h"
#include "DrawCADTable.h"
#include "JigTable.h"
#include "AcEntOpr.h"
#include "MKGlobeInfo.h"
#include "PickCADTable.h"
#include "acdocman.h"
#include "xlbook.h"

#include "../support/bench_drawing.h"
#include "../support/bench_temp_folder.h"

namespace {

CTableParam MakeTable(int rows, int cols) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = cols;
  for (int r = 0; r < rows; r++) t.arRowHeight.Add(8);
  for (int c = 0; c < cols; c++) t.arColWidth.Add(25);
  t.ReviseParam();
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) t[r][c].sText.Format(L"零件%d-%d", r, c);
  return t;
}

// A current drawing with the module's layers and style among the defaults.
struct Drawing : BenchDrawing {
  Drawing() {
    static bool started = false;
    if (!started) MKGlobeInfo()->Init();
    started = true;
  }
};

void BM_DrawTable(benchmark::State& state) {
  Drawing drawing;
  for (auto _ : state) {
    state.PauseTiming();
    AcDbDatabase* side = nullptr;
    CAcOpr::CreateDatabase(side);
    CTableParam t = MakeTable(100, 10);
    CDrawCADTable drawer;
    drawer.InitLayerAndScale(side);
    state.ResumeTiming();
    const AcDbObjectIdArray ids = drawer.DrawTable(AcGePoint3d::kOrigin, t, side, 0, 0);
    state.PauseTiming();
    if (ids.length() < 1000) state.SkipWithError("not drawn");
    CAcOpr::DeleteDatabase(side);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DrawTable)->Unit(benchmark::kMillisecond);

void BM_PickTable(benchmark::State& state) {
  Drawing drawing;
  CTableParam t = MakeTable(100, 10);
  CDrawCADTable drawer;
  drawer.InitLayerAndScale(nullptr);
  const AcDbObjectIdArray ids = drawer.DrawTable(AcGePoint3d::kOrigin, t, nullptr, 0, 0);
  CPickCADTable picker;
  for (auto _ : state) {
    CTableParam back;
    if (!picker.PickTable(back, ids, nullptr) || back.nRow != 100) state.SkipWithError("not recognised");
  }
}
BENCHMARK(BM_PickTable)->Unit(benchmark::kMillisecond);

void BM_ReadWorksheet(benchmark::State& state) {
  BenchTempFolder dir("zk-cad-table-bench");
  zkxl::XlWorkbook wb;
  zkxl::XlSheet& s = wb.AddSheet(L"Sheet1");
  for (int r = 1; r <= 100; r++)
    for (int c = 1; c <= 10; c++) {
      zkxl::XlCell& cell = s.At(r, c);
      cell.type = zkxl::XlType::Text;
      cell.text = L"零件" + std::to_wstring(r) + L"-" + std::to_wstring(c);
    }
  const std::string file = (dir.path / "sheet.xlsx").string();
  wb.Save(file);
  const CString path(file.c_str());
  for (auto _ : state) {
    CTableParam t;
    if (!CPickCADTable::ReadExcelFile(t, path, 0) || t.GetSize() != 100) state.SkipWithError("not read");
  }
}
BENCHMARK(BM_ReadWorksheet)->Unit(benchmark::kMillisecond);

}  // namespace

// One sample of the split point: the part is cut from the whole table and
// turned into preview entities, the cursor moving a little each time.
void BM_JigPreviewSample(benchmark::State& state) {
  Drawing drawing;
  CJigTableEnt preview;
  preview.m_cTable = MakeTable(200, 20);
  preview.m_cTable.SetTitleCount(2);
  preview.m_cDrawer.m_dScale = 1;
  preview.m_bLenFromCursor = 1;
  preview.m_nStart = 60;
  int step = 0;
  for (auto _ : state) {
    preview.m_ptCur = AcGePoint3d(0, -300 - (step++ % 8), 0);
    AcArray<void*> entities = preview.Create();
    state.PauseTiming();
    if (entities.length() < 700) state.SkipWithError("no part");
    CAcEntOpr::DeleteEntity(entities);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_JigPreviewSample)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
