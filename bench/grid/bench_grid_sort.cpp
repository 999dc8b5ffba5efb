// Sorting rows by text and loading a delimited text file with its column
// sizing.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "GridCtrl.h"
#include "grid_view.h"

namespace {

void BM_SortTextItems10000x5(benchmark::State& state) {
  GridView view(10001, 5);
  CGridCtrl& grid = *view.grid;
  unsigned seed = 12345;
  for (int r = 1; r < 10001; r++)
    for (int c = 0; c < 5; c++) {
      seed = seed * 1103515245u + 12345u;
      CString text;
      text.Format(L"item %08u", seed % 100000000u);
      grid.SetItemText(r, c, text);
    }
  BOOL ascending = TRUE;
  for (auto _ : state) {
    grid.SortTextItems(2, ascending, 0);
    ascending = !ascending;
  }
}
BENCHMARK(BM_SortTextItems10000x5)->Unit(benchmark::kMillisecond);

void BM_Load5000x8(benchmark::State& state) {
  std::string path = "/tmp/zk-bench-grid-load-" + std::to_string(getpid()) + ".csv";
  {
    FILE* f = fopen(path.c_str(), "wb");
    for (int r = 0; r < 5001; r++)
      for (int c = 0; c < 8; c++) fprintf(f, "cell %d,%d%s", r, c, c == 7 ? "\r\n" : ",");
    fclose(f);
  }
  GridView view(2, 2);
  CGridCtrl& grid = *view.grid;
  CString file(path.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(grid.Load(file, L','));
  remove(path.c_str());
}
BENCHMARK(BM_Load5000x8)->Unit(benchmark::kMillisecond);

}  // namespace
