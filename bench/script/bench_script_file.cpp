// Reading ".qnf" files over growing sizes: scripts whose variables store
// their tables (read whole), and hostile files whose tables ask for filler
// cells they do not store (refused). Both take time in proportion to the
// file.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <JScript.h>

#include "../support/bench_temp_folder.h"

namespace {

struct TempFolder : BenchTempFolder {
  TempFolder() : BenchTempFolder("zk-qnf-bench") {}
  CString File(const char* name) const { return CString((path / name).c_str()); }
};

// n variables, each with a 10 x 10 table: stored in full, or asking for its
// cells without storing them (filler).
JScript Variables(int n, bool filler) {
  JScript s;
  JAction a;
  a.m_aCode.Add(L"Line(0,0,1,1);");
  s.m_aAction.Add(a);
  for (int i = 0; i < n; i++) {
    JVariable v;
    v.m_sName.Format(L"v%d", i);
    v.m_cTable.nRow = 10;
    v.m_cTable.nCol = 10;
    if (!filler) v.m_cTable.ReviseParam();
    s.m_aVariable.Add(v);
  }
  return s;
}

void ReadQnf(benchmark::State& state, bool filler) {
  TempFolder dir;
  const CString path = dir.File("s.qnf");
  const int n = (int)state.range(0);
  JScript s = Variables(n, filler);
  if (!s.SaveFile(path, 0)) state.SkipWithError("save failed");
  const double bytes = (double)std::filesystem::file_size(std::string(CStringA(path).GetString()));
  for (auto _ : state) {
    JScript r;
    if (r.ReadFile(path, 0) != (filler ? 0 : 1)) state.SkipWithError("unexpected answer");
  }
  state.SetComplexityN(n);
  state.counters["bytes"] = bytes;
}
void BM_ReadQnfStoredTables(benchmark::State& state) { ReadQnf(state, false); }
void BM_ReadQnfFillerTables(benchmark::State& state) { ReadQnf(state, true); }
BENCHMARK(BM_ReadQnfStoredTables)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadQnfFillerTables)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
