// Goals: in the table design view, a zoom change of a 200 x 20 table
// <= 100 ms and its flip <= 50 ms; a page turn of a 4 x 4 picture grid
// <= 20 ms; the variable grid shows 300 variables <= 100 ms and reads them
// back <= 50 ms.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include "JImage.h"
#include "ViewGorsel.h"
#include "ViewTable.h"
#include "ViewVariable.h"
#include "views_grid_table_frame.h"

namespace bench_views_grid {

// Times the table design view, the picture grid and the variable grid in real windows. The table
// and variable benchmarks each build a host whose frame creates the view, then drive that view
// with command messages or direct calls; the picture grid sits in a plain popup. The data is
// filled in before timing starts.
CTableParam Table(int rows, int cols) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = cols;
  t.arRowHeight.Add(8);
  t.arColWidth.Add(20);
  t.ReviseParam();
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) {
      CString s;
      s.Format(L"单元 %d-%d", r, c);
      t.GetItemPtr(r, c)->sText = s;
    }
  return t;
}

struct TableHost {
  views_grid_table_frame::CFrameTable* frame = new views_grid_table_frame::CFrameTable;
  CViewTable* view = nullptr;
  TableHost() {
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CViewTable);
    frame->Create(NULL, L"Table", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1200, 900), NULL, NULL, 0, &ctx);
    // The frame has already created the view from the class in ctx, under the first pane's id. The
    // table goes in before InitialUpdateFrame, so the view's initial update finds it.
    view = static_cast<CViewTable*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    view->m_Table = Table(200, 20);
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    frame->InitialUpdateFrame(NULL, TRUE);
    frame->SetActiveView(view);
  }
  // No delete follows, because an MFC frame deletes itself once its window is destroyed.
  ~TableHost() { frame->DestroyWindow(); }
};

void BM_TableZoomChange(benchmark::State& state) {
  TableHost h;
  CComboBox& box = h.view->GetToolBarFile()->m_wndComboBox;
  int i = 0;
  for (auto _ : state) {
    // Alternates 75% and 150%, so consecutive iterations ask for different zooms; the message then
    // reports the box losing focus.
    box.SetWindowText(i++ % 2 ? L"150%" : L"75%");
    h.view->SendMessage(WM_COMMAND, MAKEWPARAM(CViewTable::IDC_ZOOMBOX, CBN_KILLFOCUS), (LPARAM)box.m_hWnd);
  }
}
BENCHMARK(BM_TableZoomChange)->Unit(benchmark::kMillisecond);

void BM_TableFlip(benchmark::State& state) {
  TableHost h;
  h.view->GetGrid()->SetSelectedRange(1, 1, 1, 1);
  for (auto _ : state) {
    h.view->SendMessage(WM_COMMAND, 32949, 0);
    // Selects the same cell again so that each command starts from the same selection; this is
    // timed too.
    h.view->GetGrid()->SetSelectedRange(1, 1, 1, 1);
  }
}
BENCHMARK(BM_TableFlip)->Unit(benchmark::kMillisecond);

void BM_PicturePageTurn(benchmark::State& state) {
  CWnd owner;
  owner.CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
  CViewGorsel grid;
  grid.Create(CRect(0, 0, 400, 400), &owner, 100);
  for (int i = 0; i < 64; i++) {
    ImageSetup p;
    p.m_sName.Format(L"图 %d", i);
    for (int k = 0; k < 20; k++) p.m_aImage.Add(new JLine(JPoint3d(k, 0), JPoint3d(0, 20 - k)));
    grid.m_arrImages.Add(p);
  }
  grid.m_dCellHeight = grid.m_dCellWidth = 90;
  grid.OnUpdateRowCol(4, 4);
  int page = 0;
  for (auto _ : state) {
    // 64 pictures at 16 to a page fill pages 0 to 3, so the fifth iteration shows page 0 again.
    grid.m_nCurPage = page++ % 4;
    grid.UpdatePageInfo();
    grid.UpdateWindow();
  }
  grid.DestroyWindow();
  owner.DestroyWindow();
}
BENCHMARK(BM_PicturePageTurn)->Unit(benchmark::kMillisecond);


// The variable grid: 300 variables of every type shown, then read back.
struct VariableHost {
  CFrameWnd* frame = new CFrameWnd;
  CViewVariable* view = nullptr;
  VariableHost() {
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CViewVariable);
    frame->Create(NULL, L"Script", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700), NULL, NULL, 0, &ctx);
    view = static_cast<CViewVariable*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    frame->InitialUpdateFrame(NULL, TRUE);
    for (int i = 0; i < 300; i++) {
      JVariable v;
      v.m_sName.Format(L"v%d", i);
      v.m_sCaption.Format(L"变量%d", i);
      v.m_sUnit = L"mm";
      // Types cycle through 0 to 5 and m_nCust through 0 to 3, so the pairs repeat every 12
      // variables: variable 7 has type 1 and m_nCust 3.
      v.m_nType = i % 6;
      v.m_nStat = 0;
      v.m_nCust = i % 4;
      v.m_dValue = i;
      view->m_varArray.Add(v);
    }
  }
  ~VariableHost() { frame->DestroyWindow(); }
};

void BM_VariablesShown(benchmark::State& state) {
  VariableHost h;
  for (auto _ : state) h.view->UpdateViewFromData(h.view->m_varArray, -1, 1);
}
BENCHMARK(BM_VariablesShown)->Unit(benchmark::kMillisecond);

void BM_VariablesReadBack(benchmark::State& state) {
  VariableHost h;
  // Fills the grid once, untimed, so that there are variables to read back.
  h.view->UpdateViewFromData(h.view->m_varArray, -1, 1);
  JVariableArray out;
  for (auto _ : state) h.view->UpdateDataFromView(out, -1, 1);
}
BENCHMARK(BM_VariablesReadBack)->Unit(benchmark::kMillisecond);

}  // namespace bench_views_grid

BENCHMARK_MAIN();
