// Opening a main-font cell to its drawn list, and collapsing and expanding
// the top branch of a large tree with the repaint.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "GridCellCombo.h"
#include "GridCtrl.h"
#include "GridTreeCell.h"
#include "grid_view.h"

namespace bench_grid_cells {

void BM_OpenMainFontList200Shx(benchmark::State& state) {
  GridView view(3, 3);
  CGridCtrl& grid = *view.grid;
  CStringArray shx;
  for (int i = 0; i < 200; i++) {
    CString name;
    name.Format(L"font%03d.shx", i);
    shx.Add(name);
  }
  grid.SetCellType(1, 1, 1);
  grid.SetItemShxFont(1, 1, 0, L"font007.shx", shx);
  CGridCellBase* pCell = grid.GetCell(1, 1);
  CRect rect;
  grid.GetCellRect(1, 1, rect);
  int items = 0;
  for (auto _ : state) {
    pCell->Edit(1, 1, rect, CPoint(-1, -1), 8, VK_RETURN);
    // the in-place list is the grid's child 8
    CWnd* pList = CWnd::FromHandle(::GetDlgItem(grid.GetSafeHwnd(), 8));
    if (!pList) {
      state.SkipWithError("no list");
      break;
    }
    items = (int)pList->SendMessage(CB_GETCOUNT, 0, 0);
    // the dropped list and its items painted
    ZkPumpMessages();
    state.PauseTiming();
    pCell->EndEdit();
    ZkPumpMessages();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
}
BENCHMARK(BM_OpenMainFontList200Shx)->Unit(benchmark::kMillisecond);

void BM_TreeCollapseExpandTop5000(benchmark::State& state) {
  GridView view(1, 3);
  CGridCtrl& grid = *view.grid;
  std::vector<unsigned char> levels(5000);
  levels[0] = 0x81;
  for (size_t i = 1; i < levels.size(); i++) levels[i] = (unsigned char)(0x80 | (i % 10 == 1 ? 2 : 3));
  CTreeColumn tree;
  tree.TreeSetup(&grid, 1, (int)levels.size(), 1, levels.data(), TRUE, FALSE);
  tree.TreeDisplayOutline(0x80);
  grid.UpdateWindow();
  for (auto _ : state) {
    tree.TreeExpandCollapseToggle(1);  // collapses everything below
    grid.UpdateWindow();
    tree.TreeExpandCollapseToggle(1);  // shows the children
    grid.UpdateWindow();
  }
}
BENCHMARK(BM_TreeCollapseExpandTop5000)->Unit(benchmark::kMillisecond);

}  // namespace bench_grid_cells
