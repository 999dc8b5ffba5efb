// The table model's heavy paths: a 2,000 x 20 table saved as a table file
// and read back; one drag sample of the table module's preview (a piece
// split off a 500-row table, then a 40-row piece drawn); recognition of
// the lines and texts of a 100 x 10 table.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DrawTable.h"
#include "PickTable.h"
#include "TableParam.h"

#include "../support/bench_temp_folder.h"

namespace {

// Times the table model on generated tables and delimited text. One builder fills a table of the
// wanted size, and the benchmarks save it, load it, split and draw a piece of it, or draw it once
// and recognise a table in the result. The text benchmarks share one loader, which writes its
// input file first. Inputs are prepared outside the timed loops, and files live in a folder held
// by a local object, so they last as long as the benchmark function runs.
CTableParam MakeTable(int rows, int cols) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = cols;
  // Runs after both counts are set and before any cell is indexed; keep that order.
  t.ReviseParam();
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) t[r][c].sText.Format(L"零件%d-%d", r, c);
  t.arHorUnion.Add(sUnion(0, 0, cols - 1));
  t.SetTitleCount(1);
  return t;
}

struct TempFolder : BenchTempFolder {
  TempFolder() : BenchTempFolder("zk-table-bench") {}
  CString File(const char* name) const { return CString((path / name).c_str()); }
};

void BM_SaveTableFile(benchmark::State& state) {
  TempFolder dir;
  CTableParam t = MakeTable(2000, 20);
  const CString path = dir.File("t.mkf");
  for (auto _ : state)
    if (!t.SaveFile(path)) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveTableFile)->Unit(benchmark::kMillisecond);

void BM_LoadTableFile(benchmark::State& state) {
  TempFolder dir;
  const CString path = dir.File("t.mkf");
  MakeTable(2000, 20).SaveFile(path);
  for (auto _ : state) {
    CTableParam t;
    if (!t.LoadFile(path)) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadTableFile)->Unit(benchmark::kMillisecond);

void BM_DragSample(benchmark::State& state) {
  const CTableParam source = MakeTable(500, 6);
  CDrawTable drawer(1.0);
  drawer.m_cFont.m_dHeight = 2.5;
  for (auto _ : state) {
    // A fresh piece for each sample, so none starts from the rows of the one before.
    CTableParam piece;
    CTableParam::SpliteTable(piece, source, 400.0, 0, 100);  // 40 rows of 10
    JImageArray items = drawer.DrawTable(piece, JPoint3d(100, 200, 0), 0, 1, 1, 0);
    benchmark::DoNotOptimize(items.GetSize());
  }
}
BENCHMARK(BM_DragSample)->Unit(benchmark::kMillisecond);

void BM_PickTable(benchmark::State& state) {
  CTableParam t = MakeTable(100, 10);
  const JImageArray items = CDrawTable().DrawTable(t, JPoint3d(), 0, 1, 1, 0);
  for (auto _ : state) {
    // PickTable gets an array of its own each time, leaving items for the next iteration; the
    // copying is timed too.
    JImageArray copy(items);
    CPickTable pick;
    CTableParam back;
    if (!pick.PickTable(back, copy) || back.nRow != 100) state.SkipWithError("recognition failed");
  }
}
BENCHMARK(BM_PickTable)->Unit(benchmark::kMillisecond);

}  // namespace

// Delimited text of `cells` cells: one line of separators, or a square.
void LoadTxt(benchmark::State& state, bool oneLine) {
  TempFolder dir;
  const CString path = dir.File("t.txt");
  const long long cells = state.range(0);
  std::string text;
  if (oneLine) {
    // One separator fewer than the cells: 4096 cells are 4095 tabs, with no line end.
    text.assign((size_t)cells - 1, '\t');
  } else {
    // Finds the smallest side whose square holds the cells. The registered sizes are powers of
    // four, so the square is exact: 4096 gives 64 lines of 64 cells.
    long long side = 1;
    while (side * side < cells) side++;
    std::string line;
    for (long long c = 0; c < side; c++) line += c ? "\t零件" : "零件";
    for (long long r = 0; r < side; r++) text += line + "\r\n";
  }
  FILE* f = fopen(CStringA(path).GetString(), "wb");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  for (auto _ : state) {
    CTableParam t;
    if (!t.LoadTxtFile(path, L"\t")) state.SkipWithError("load failed");
  }
  state.SetComplexityN(cells);
  state.counters["cells"] = (double)cells;
}
void BM_LoadTxtFileOneLine(benchmark::State& state) { LoadTxt(state, true); }
void BM_LoadTxtFileSquare(benchmark::State& state) { LoadTxt(state, false); }
BENCHMARK(BM_LoadTxtFileOneLine)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadTxtFileSquare)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
