// The table editor's zoom: a 200 x 20 table saved from the grid and shown
// again at the new scale, as a pick in the zoom box does.
#include <afxwin.h>  // the window layer before the ADS names

#include <benchmark/benchmark.h>

#include <wndzk.h>

#include "MKGlobeInfo.h"
#include "MorlackeEntry.h"
#include "STDGlobeInfo.h"
#include "TableDlg.h"

#include "../support/bench_drawing.h"
#include "../support/bench_temp_folder.h"

namespace {

CTableParam MakeTable(int rows, int cols) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = cols;
  t.arRowHeight.Add(8);
  t.arColWidth.Add(25);
  t.ReviseParam();
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) t[r][c].sText.Format(L"零件%d-%d", r, c);
  return t;
}

void BM_EditorZoom(benchmark::State& state) {
  // settings and the table folder in a folder of the benchmark's own
  BenchTempFolder root("cad_table_editor");
  std::filesystem::create_directories(root.path / "Support" / "Location");
  STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/");
  BenchDrawing drawing;
  MKGlobeInfo()->Init();
  CTableDlg* dlg;
  {
    CMKResource resource;
    dlg = MKEditorShow(MakeTable(200, 20), nullptr, CTableDlg::SOURCE_NEW, 1);
  }
  if (!dlg) {
    state.SkipWithError("no editor");
    return;
  }
  CComboBox& box = dlg->m_wndToolBar.m_wndComboBox;
  int i = 0;
  for (auto _ : state) {
    ZkComboPick(box.GetSafeHwnd(), (i++ % 2) ? 4 : 6);  // 100 % and 150 %
  }
  if (dlg->m_pGridCtrl->GetRowCount() != 201) state.SkipWithError("table lost");
  MKGlobeInfo()->Editors()->Close();
}
BENCHMARK(BM_EditorZoom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
