// A sheet of 100,000 cells (numbers and short Chinese texts) with 1,000
// merged ranges, written to .xlsx bytes and read back; openpyxl does the
// same work in the same run for comparison (its own clock, reported as
// manual time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "xlbook.h"

using namespace zkxl;

namespace {

// The Python script below repeats these sizes as literals (1001 and 101 are exclusive ends), so
// change both together or the two sides no longer do the same work.
constexpr int kRows = 1000, kCols = 100;

// Rows and columns count from 1. Odd columns hold numbers, even ones texts: row 1 gives 1.5 in
// column 1 and, as (1 + 2) % 5 = 3, "备注1" in column 2.
XlWorkbook MakeBook() {
  static const wchar_t* const kTexts[] = {L"钢板", L"螺栓M12", L"角钢∠50", L"备注", L"合计"};
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet(L"数据");
  for (int r = 1; r <= kRows; r++)
    for (int c = 1; c <= kCols; c++) {
      XlCell& cell = s.At(r, c);
      if (c % 2) {
        cell.type = XlType::Number;
        cell.number = r * 0.5 + c;
      } else {
        cell.type = XlType::Text;
        cell.text = kTexts[(r + c) % 5] + std::to_wstring(r % 50);
      }
    }
  // merges beside the data, so no value is covered
  for (int r = 1; r <= kRows; r++) s.merges.push_back(XlRect{r, kCols + 1, r, kCols + 2});
  return wb;
}

void BM_Write(benchmark::State& state) {
  // Built outside the loop, so only the saving is timed.
  XlWorkbook wb = MakeBook();
  size_t size = 0;
  for (auto _ : state) {
    std::string bytes = wb.SaveToBytes();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(size);
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_Read(benchmark::State& state) {
  std::string bytes = MakeBook().SaveToBytes();
  for (auto _ : state) {
    // A new workbook each pass, so no cells carry over; making and freeing it is part of the time.
    XlWorkbook wb;
    wb.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(wb.sheets[0]->cells.size());
  }
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

// openpyxl: the same sheet written, then read back; the script reports each
// phase's seconds.
void Openpyxl(benchmark::State& state, int phase) {
  // A writable array, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/zkofficebenchXXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string script = std::string(dir) + "/b.py", file = std::string(dir) + "/b.xlsx";
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before Python opens it.
  std::ofstream(script) << R"(
import sys, time, openpyxl
texts = ['钢板', '螺栓M12', '角钢∠50', '备注', '合计']
t0 = time.perf_counter()
wb = openpyxl.Workbook(); ws = wb.active; ws.title = '数据'
for r in range(1, 1001):
    ws.append([(r * 0.5 + c) if c % 2 else texts[(r + c) % 5] + str(r % 50) for c in range(1, 101)])
for r in range(1, 1001):
    ws.merge_cells(start_row=r, start_column=101, end_row=r, end_column=102)
wb.save(sys.argv[1])
t1 = time.perf_counter()
wb = openpyxl.load_workbook(sys.argv[1])
n = sum(1 for row in wb.active.iter_rows() for c in row if c.value is not None)
t2 = time.perf_counter()
print(t1 - t0, t2 - t1)
)";
  for (auto _ : state) {
    // Each pass runs both phases whichever is asked for; phase only picks the figure reported.
    // Python's start and the import fall before t0 and are not counted.
    FILE* p = popen(("/usr/bin/python3 " + script + " " + file).c_str(), "r");
    double w = 0, r = 0;
    if (!p || fscanf(p, "%lf %lf", &w, &r) != 2) {
      if (p) pclose(p);
      state.SkipWithError("openpyxl did not run");
      // Leaves the loop instead of returning, so the folder is still removed below.
      break;
    }
    pclose(p);
    state.SetIterationTime(phase == 0 ? w : r);
  }
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}
void BM_OpenpyxlWrite(benchmark::State& state) { Openpyxl(state, 0); }
void BM_OpenpyxlRead(benchmark::State& state) { Openpyxl(state, 1); }
// The count is fixed at 2, so the library does not repeat the slow script to fill its usual
// minimum time.
BENCHMARK(BM_OpenpyxlWrite)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenpyxlRead)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
