// Running and drawing a script file.
//
// BM_JigSample: one sample of the point jig on the triangle sample: the
// script run again with a moved point and its images made into entities in
// memory, as the preview does for every mouse move. Goal: a median under
// 100 ms. Reported as median and spread (min, max) over repetitions.
//
// BM_Demo*: the README's first command end to end (scripts/demo: the
// install tree and the set-up, then host start to saved files), beside a
// host start that only loads the script plug-in, and one that also starts
// the interpreter on an empty script: (InterpreterStart - HostStart) / Demo
// is the interpreter's first start's share of the demo.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include <FrameGlobeInfo.h>
#include <STDGlobeInfo.h>
#include <zkwin.h>

#include "JigJScript3D.h"
#include "SampleScripts.h"
#include "arxHeaders.h"
#include "../support/script_bench_stage.h"

namespace {

std::string TempFolder(const char* name) {
  std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
  return mkdtemp(&pattern[0]) ? pattern : std::string();
}

// A settings tree with the prelude, a current drawing, and the preview of
// the triangle sample.
struct Stage {
  std::string root;
  CJigJScript3DEnt* preview = nullptr;
  bool ok = false;
  Stage() {
    root = BenchScriptStage("zk_bench_qn_jig", ZK_SOURCE_DIR);
    if (root.empty()) return;
    JScript script;
    CString error;
    const std::string source = BenchReadAll(std::string(ZK_SOURCE_DIR) + "/framework/script/samples/triangle.txt");
    if (!BuildSampleScript(CString(ZkFromUtf8(source).c_str()), script, error)) return;
    preview = new CJigJScript3DEnt(script);
    preview->m_aPoints.append(AcGePoint3d(0, 0, 0));
    // The first run starts the interpreter: not a sample.
    AcArray<void*> first = preview->Create();
    ok = first.length() > 0;
    for (int i = 0; i < first.length(); i++) delete static_cast<AcDbEntity*>(first[i]);
  }
  ~Stage() {
    delete preview;
    if (!root.empty() && system(("rm -rf '" + root + "'").c_str()) != 0) root.clear();
  }
};

void Spread(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
      ->ReportAggregatesOnly(true);
}

void BM_JigSample(benchmark::State& state) {
  static Stage stage;
  if (!stage.ok) {
    state.SkipWithError("the sample does not run");
    return;
  }
  double x = 10;
  int made = 0;
  for (auto _ : state) {
    // The second point follows the cursor; every sample moves it.
    if (stage.preview->m_aPoints.length() < 2) stage.preview->m_aPoints.append(AcGePoint3d());
    stage.preview->m_aPoints[1] = AcGePoint3d(1000 + x, 0, 0);
    x = -x;
    AcArray<void*> entities = stage.preview->Create();
    made = entities.length();
    for (int i = 0; i < entities.length(); i++) delete static_cast<AcDbEntity*>(entities[i]);
  }
  if (made == 0) state.SkipWithError("a sample made no entities");
}
BENCHMARK(BM_JigSample)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->Apply(Spread);

// Runs a shell command once per iteration; its exit status must be 0.
void RunEach(benchmark::State& state, const std::string& cmd) {
  for (auto _ : state) {
    if (system(cmd.c_str()) != 0) {
      state.SkipWithError(("failed: " + cmd).c_str());
      return;
    }
  }
}

std::string HostRun(const std::string& input) {
  const std::string work = TempFolder("zk_bench_qn_host");
  std::ofstream(work + "/in.scr") << input;
  return "d='" + work + "'; mkdir -m 700 \"$d/reg\" \"$d/run\" 2>/dev/null; ZK_REGISTRY_DIR=\"$d/reg\" XDG_RUNTIME_DIR=\"$d/run\" '" +
         ZK_CADHOST_EXE + "' --script \"$d/in.scr\" --save \"$d/out.dxf\" > /dev/null 2>&1";
}

void BM_DemoEndToEnd(benchmark::State& state) {
  const std::string out = TempFolder("zk_bench_qn_demo");
  RunEach(state, "ZK_BUILD_DIR='" ZK_BINARY_DIR "' '" ZK_SOURCE_DIR "/scripts/demo' '" + out + "' > /dev/null 2>&1");
}
BENCHMARK(BM_DemoEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()->Apply(Spread);

void BM_DemoHostStart(benchmark::State& state) {
  RunEach(state, HostRun(std::string("ARXLOAD ") + ZK_QUENNIT_MODULE + "\n"));
}
BENCHMARK(BM_DemoHostStart)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()->Apply(Spread);

void BM_DemoInterpreterStart(benchmark::State& state) {
  // No script file and a blank text script: the interpreter starts and runs nothing.
  RunEach(state, HostRun(std::string("ARXLOAD ") + ZK_QUENNIT_MODULE + "\nQN_RUN\nESC\n\" \"\n"));
}
BENCHMARK(BM_DemoInterpreterStart)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()->Apply(Spread);

}  // namespace

BENCHMARK_MAIN();
