// The grid's speed when shown and used: a full repaint, an arrow key that
// scrolls, and formula changes along a chain and through a net.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "GridCtrl.h"
#include "grid_view.h"

namespace {

// About 40 x 12 visible cells in heading mode: mixed texts, 10 merged
// blocks, 4 image cells (previews rendered by the first paint), a selection.
void BM_RepaintHeadingMode(benchmark::State& state) {
  GridView view(60, 16);
  CGridCtrl& grid = *view.grid;
  grid.m_bTableTitle = 1;
  for (int r = 0; r < grid.GetRowCount(); r++) grid.SetRowHeight(r, 19);
  for (int c = 0; c < grid.GetColumnCount(); c++) grid.SetColumnWidth(c, 85);
  for (int r = 1; r < grid.GetRowCount(); r++)
    for (int c = 1; c < grid.GetColumnCount(); c++)
      grid.SetItemText(r, c, (r + c) % 2 ? L"钢板 Q235 t=12" : L"Bolt M16x60");
  for (int i = 0; i < 10; i++) grid.MergeCells(2 + i * 3, 1 + i % 8, 3 + i * 3, 2 + i % 8);
  for (int i = 0; i < 4; i++) {
    CGridCellBase* cell = grid.GetCell(5 + i * 7, 10);
    ImageSetup setup;
    setup.m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(100, 60)));
    setup.m_aImage.Add(new JLine(JPoint3d(0, 60), JPoint3d(100, 0)));
    cell->SetPreImage(setup);
    cell->SetType(GVK_IMAGE);
  }
  grid.SetSelectedRange(4, 3, 9, 6);
  grid.Invalidate();
  grid.UpdateWindow();
  if (state.range(0)) {
    CClientDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, 1024, 768);
    CBitmap* old = dc.SelectObject(&bmp);
    for (auto _ : state) grid.OnDraw(&dc);
    dc.SelectObject(old);
    return;
  }
  for (auto _ : state) {
    grid.Invalidate();
    grid.UpdateWindow();
  }
}
BENCHMARK(BM_RepaintHeadingMode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Down at the bottom of the view scrolls one row and repaints.
void BM_ArrowKeyScrolls(benchmark::State& state) {
  GridView view(5000, 12);
  CGridCtrl& grid = *view.grid;
  for (int r = 1; r < grid.GetRowCount(); r += 7) grid.SetItemText(r, 1, L"row");
  auto toBottom = [&]() {
    grid.SetScrollPos32(SB_VERT, 0);
    CCellRange visible = grid.GetUnobstructedNonFixedCellRange(TRUE);
    grid.SetFocusCell(visible.maxRow, 1);
    grid.SetSelectedRange(visible.maxRow, 1, visible.maxRow, 1);
    grid.UpdateWindow();
  };
  toBottom();
  for (auto _ : state) {
    grid.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    grid.UpdateWindow();
    if (grid.GetFocusCell().row > 4900) {
      state.PauseTiming();
      toBottom();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ArrowKeyScrolls)->Unit(benchmark::kMillisecond);

// Changes A1 as the end of an edit does and counts the evaluations that follow.
void ChangeA1(benchmark::State& state, CGridCtrl& grid) {
  int v = 1;
  long evaluations = 0;
  for (auto _ : state) {
    CString t;
    t.Format(L"%d", ++v);
    grid.SetItemText(1, 1, t);
    long before = CGridCellBase::GetEvaluationCount();
    grid.GetCell(1, 1)->FlashFormula(0);
    evaluations = CGridCellBase::GetEvaluationCount() - before;
  }
  state.counters["evaluations"] = (double)evaluations;
}

// A change at the head of a chain of 1,000 formula cells.
void BM_FormulaChain1000(benchmark::State& state) {
  CGridCtrl grid(1002, 2, 1, 1);
  grid.SetItemText(1, 1, L"1");
  for (int r = 2; r <= 1001; r++) {
    grid.GetCell(r, 1)->SetType(GVK_FORMULA);
    CString f;
    f.Format(L"=A%d+1", r - 1);
    grid.SetItemText(r, 1, f);
  }
  ChangeA1(state, grid);
}
BENCHMARK(BM_FormulaChain1000)->Unit(benchmark::kMillisecond);

// A 30 x 30 net where each cell sums the two above it: each cell once.
void BM_FormulaNet30x30(benchmark::State& state) {
  const int n = 30;
  CGridCtrl grid(n + 1, n + 1, 1, 1);
  for (int c = 1; c <= n; c++) grid.SetItemText(1, c, L"1");
  for (int r = 2; r <= n; r++)
    for (int c = 1; c <= n; c++) {
      grid.GetCell(r, c)->SetType(GVK_FORMULA);
      CString f;
      f.Format(L"=%s+%s", (LPCTSTR)CGridCtrl::GetCellNo(CCellID(r - 1, c)),
               (LPCTSTR)CGridCtrl::GetCellNo(CCellID(r - 1, c == n ? 1 : c + 1)));
      grid.SetItemText(r, c, f);
    }
  ChangeA1(state, grid);
}
BENCHMARK(BM_FormulaNet30x30)->Unit(benchmark::kMillisecond);

}  // namespace
