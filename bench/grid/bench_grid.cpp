// The grid's speed: building a large grid, inserting a row among merged
// blocks, and locating cells in a scrolled view.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "GridCtrl.h"
#include "grid_view.h"

namespace {

// Building includes making 40,000 cells; the first build of a process also
// measures the screen font once.
void BM_Build2000x20(benchmark::State& state) {
  { CGridCtrl warm(2, 2, 1, 1); }
  for (auto _ : state) {
    CGridCtrl grid(2000, 20, 1, 1);
    benchmark::DoNotOptimize(grid.GetCell(1999, 19));
    state.PauseTiming();
    grid.DeleteAllItems();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Build2000x20)->Unit(benchmark::kMillisecond);

void BM_InsertRowAmong100Blocks(benchmark::State& state) {
  GridView view(2000, 20);
  CGridCtrl& grid = *view.grid;
  for (int i = 0; i < 100; i++) {
    int row = 1 + i * 19;
    grid.MergeCells(row, 1 + (i % 5) * 3, row + 2, 3 + (i % 5) * 3);
  }
  for (auto _ : state) {
    grid.InsertRow(L"", 1000);
    state.PauseTiming();
    grid.DeleteRow(1000);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertRowAmong100Blocks)->Unit(benchmark::kMillisecond);

void BM_CellFromPtScrolled(benchmark::State& state) {
  GridView view(2000, 20);
  CGridCtrl& grid = *view.grid;
  grid.EnsureVisible(1000, 1);
  grid.SetScrollPos32(SB_VERT, grid.GetScrollPos32(SB_VERT));
  int i = 0;
  for (auto _ : state) {
    CPoint pt(40 + (i * 37) % 980, 30 + (i * 53) % 730);
    benchmark::DoNotOptimize(grid.GetCellFromPt(pt));
    i++;
  }
}
BENCHMARK(BM_CellFromPtScrolled);

void BM_CellRectScrolled(benchmark::State& state) {
  GridView view(2000, 20);
  CGridCtrl& grid = *view.grid;
  grid.EnsureVisible(1000, 1);
  CCellRange visible = grid.GetVisibleNonFixedCellRange();
  int rows = visible.GetRowSpan(), cols = visible.GetColSpan();
  int i = 0;
  for (auto _ : state) {
    CRect rect;
    benchmark::DoNotOptimize(
        grid.GetCellRect(visible.minRow + i % rows, visible.minCol + (i / rows) % cols, rect));
    i++;
  }
}
BENCHMARK(BM_CellRectScrolled);

// The memory of a plain cell: its slot in the cells' shared blocks (the
// usual distance between neighbouring cells) and what it allocates on the
// heap, measured over a thousand cells.
void BM_PlainCellMemory(benchmark::State& state) {
  const int n = 1000;
  double perCell = 0, slot = 0;
  for (auto _ : state) {
    std::vector<CGridCell*> cells;
    cells.reserve(n);
    size_t before = mallinfo2().uordblks;
    for (int i = 0; i < n; i++) cells.push_back(new CGridCell);
    size_t after = mallinfo2().uordblks;
    std::vector<uintptr_t> at;
    for (CGridCell* c : cells) at.push_back(reinterpret_cast<uintptr_t>(c));
    std::sort(at.begin(), at.end());
    std::vector<uintptr_t> gaps;
    for (int i = 1; i < n; i++) gaps.push_back(at[i] - at[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    slot = double(gaps[gaps.size() / 2]);
    perCell = slot + double(after - before) / n;
    for (CGridCell* c : cells) delete c;
  }
  state.counters["bytes_per_cell"] = perCell;
  state.counters["slot_bytes"] = slot;
  state.counters["sizeof_CGridCell"] = sizeof(CGridCell);
}
BENCHMARK(BM_PlainCellMemory)->Iterations(1);

// The undo history of a designed table of 200 x 20 filled cells: every row
// insertion keeps a copy of the whole table. Memory held by the history
// after 150 insertions (the history keeps the latest steps only), and per step.
void BM_UndoHistoryOf200x20Table(benchmark::State& state) {
  double heldMB = 0, perStepMB = 0;
  INT_PTR kept = 0;
  for (auto _ : state) {
    GridView view(200, 20);
    CGridCtrl& grid = *view.grid;
    for (int r = 1; r < 200; r++)
      for (int c = 1; c < 20; c++) grid.SetItemText(r, c, L"单元格文字 text");
    grid.m_bEnableUndo = 1;
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    grid.InsertRow(L"", 100);
    perStepMB = double(mallinfo2().uordblks - before) / 1048576.0;
    for (int i = 1; i < 150; i++) grid.InsertRow(L"", 100);
    heldMB = double(mallinfo2().uordblks - before) / 1048576.0;
    kept = grid.m_arUndo.GetSize();
  }
  state.counters["steps_kept"] = double(kept);
  state.counters["mb_per_step"] = perStepMB;
  state.counters["mb_after_150_steps"] = heldMB;
}
BENCHMARK(BM_UndoHistoryOf200x20Table)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
