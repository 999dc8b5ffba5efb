// Ways out of a drawing: SaveSVGFile of 100,000 lines into a temporary
// folder (goal: within 1 s).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "AcJImage.h"
#include "arxHeaders.h"

namespace {
struct TempFolder {
  std::string path;
  TempFolder() {
    char tmpl[] = "/tmp/zk-bench-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempFolder() { (void)!system(("rm -rf '" + path + "'").c_str()); }
};

void BM_SaveSVGFile_100000Lines(benchmark::State& state) {
  std::vector<std::unique_ptr<AcDbLine>> lines;
  AcArray<void*> list;
  for (int i = 0; i < 100000; ++i) {
    lines.emplace_back(new AcDbLine(AcGePoint3d(i % 1000, i / 1000, 0), AcGePoint3d(i % 1000 + 0.5, i / 1000 + 0.25, 0)));
    lines.back()->setColorIndex(i % 255 + 1);
    list.append(lines.back().get());
  }
  TempFolder t;
  std::string file = t.path + "/lines.svg";
  CString path(std::wstring(file.begin(), file.end()).c_str());
  for (auto _ : state) {
    if (CAcJImage::SaveSVGFile(list, path) != 1) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveSVGFile_100000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
