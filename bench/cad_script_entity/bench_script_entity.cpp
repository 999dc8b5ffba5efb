// A grip move on a script entity of the three-point example: one point
// variable changed, the script run again and its caches rebuilt. Goal: a
// median under 100 ms, the budget of an interactive re-run. Reported as
// median, spread (min and max) over repetitions.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include <FrameGlobeInfo.h>
#include <STDGlobeInfo.h>
#include <zkwin.h>

#include "AcJScript3D.h"
#include "SampleScripts.h"
#include "arxHeaders.h"
#include "../support/script_bench_stage.h"

namespace {

// A staged tree with the prelude, a current drawing and the classes.
struct Stage {
  std::string root;
  AcDbJScript3D* entity = nullptr;
  bool ok = false;
  Stage() {
    root = BenchScriptStage("zk_bench_entity", ZK_SOURCE_DIR);
    if (root.empty()) return;
    AcDbPlan3D::rxInit();
    AcDbJScript3D::rxInit();
    acrxBuildClassHierarchy();
    JScript script;
    CString error;
    const std::string source = BenchReadAll(std::string(ZK_SOURCE_DIR) + "/framework/script/samples/triangle.txt");
    if (!BuildSampleScript(CString(ZkFromUtf8(source).c_str()), script, error)) return;
    entity = new AcDbJScript3D;
    entity->SetScript(script);
    ok = entity->ExecuteScript(1) == 1;
  }
  ~Stage() {
    delete entity;
    if (!root.empty() && system(("rm -rf '" + root + "'").c_str()) != 0) root.clear();
  }
};

void BM_GripMoveReruns(benchmark::State& state) {
  static Stage stage;
  if (!stage.ok) {
    state.SkipWithError("the example does not run");
    return;
  }
  AcDbIntArray grip;
  grip.append(2);
  double dx = 10;
  for (auto _ : state) {
    stage.entity->moveGripPointsAt(grip, AcGeVector3d(dx, 0, 0));
    dx = -dx;   // back and forth, so every move changes the point
    benchmark::DoNotOptimize(stage.entity->m_aCache1.length());
  }
  if (stage.entity->m_aCache1.isEmpty()) state.SkipWithError("the caches are empty after a move");
}
BENCHMARK(BM_GripMoveReruns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(10)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
