// Sorting rows by text and loading a delimited text file with its column
// sizing; text load time and peak memory per byte of text.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "GridCtrl.h"
#include "grid_view.h"
#include "../support/bench_temp_folder.h"
#include "peak_memory.h"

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

// Text load per input byte: dense texts of "x" fields (64 KB to 1.5 MB)
// load; ragged ones (a heading line of 1000 or 100 fields over short lines,
// 3 KB and 16 KB, within the cell bound) are refused by the memory bound.
// Time and peak memory per byte of text; the peak is the process's resident
// peak over one load, started again before it.
std::string LoadText(size_t bytes, int headingFields) {
  std::string text;
  if (headingFields > 0) {
    for (int c = 0; c < headingFields; c++) text += c ? ",x" : "x";
    text += "\n";
    while (text.size() < bytes) text += "x\n";
    return text;
  }
  while (text.size() < bytes) {
    for (int c = 0; c < 64; c++) text += c ? ",x" : "x";
    text += "\n";
  }
  return text;
}

void BM_LoadTextPerByte(benchmark::State& state) {
  const size_t bytes = (size_t)state.range(0);
  const int headingFields = (int)state.range(1);
  BenchTempFolder tmp("zkgridload");
  const std::filesystem::path path = tmp.path / "text.csv";
  const std::string text = LoadText(bytes, headingFields);
  std::ofstream(path, std::ios::binary) << text;
  CZkUiScript ui;  // a refusal's message is answered
  GridView view(2, 2);
  CGridCtrl& grid = *view.grid;
  const CString file(path.c_str());
  ZkPeakMemory peak;
  const bool measured = peak.Start();
  BOOL loaded = grid.Load(file, L',');
  const double peakBytes = measured ? peak.Bytes() : 0;
  for (auto _ : state) loaded = grid.Load(file, L',');
  state.counters["loaded"] = loaded ? 1 : 0;
  state.counters["cells"] = (double)grid.GetRowCount() * grid.GetColumnCount();
  state.counters["ns_per_byte"] =
      benchmark::Counter((double)text.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_bytes_per_byte"] = peakBytes / (double)text.size();
}
BENCHMARK(BM_LoadTextPerByte)
    ->Args({64 << 10, 0})
    ->Args({512 << 10, 0})
    ->Args({3 << 19, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextPerByte)->Args({3 << 10, 1000})->Args({16 << 10, 100})->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
