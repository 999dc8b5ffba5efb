// A drawn script opened for editing in the parameter frame.
//
// BM_ParamFrameCreated: the frame made under the host's main frame and
// filled with the triangle sample in edit mode (ShowParamFrame, then the
// script handed to the frame as an edit hands it). Goal: under 300 ms.
// BM_ParamFrameExists: the same with the frame already there (restored and
// filled again). Goal: under 100 ms. The interpreter's first start is made
// before timing. Reported as median and spread over repetitions.
#include <afxwin.h>  // the window layer before the ADS names

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <STDGlobeInfo.h>
#include <wndzk.h>
#include <zkwin.h>

#include "DlgScriptParam.h"
#include "FrmACAD.h"
#include "QnGlobeInfo.h"
#include "QuennitEntry.h"
#include "RunJScript.h"
#include "SampleScripts.h"
#include "arxHeaders.h"
#include "rxmfcapi.h"
#include "../support/bench_stop_main.h"
#include "../support/script_bench_stage.h"

namespace {

struct Stage {
  std::string root;
  JScript script;
  CString path;
  bool ok = false;
  Stage() {
    root = BenchScriptStage("zk_bench_script_frames", ZK_SOURCE_DIR);
    if (root.empty()) return;
    acrxEntryPoint(AcRx::kInitAppMsg, this);
    CString error;
    const std::string source = BenchReadAll(std::string(ZK_SOURCE_DIR) + "/framework/script/samples/triangle.txt");
    if (!BuildSampleScript(CString(ZkFromUtf8(source).c_str()), script, error)) return;
    path = CString((root + "/triangle.qnf").c_str());
    if (!script.SaveFile(path, 0)) return;
    // The interpreter's first start is not measured.
    JScript first = script;
    CRunJScriptOut out(first);
    ok = CRunJScript::ExecuteScript(first, out) == 1;
  }
  void Stop() {
    if (root.empty()) return;
    acrxEntryPoint(AcRx::kUnloadAppMsg, this);
    ZkPumpMessages();
    if (system(("rm -rf '" + root + "'").c_str()) != 0) root.clear();
    root.clear();
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

void Spread(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
      ->ReportAggregatesOnly(true);
}

// The frame shown and filled as an edit fills it; 0 when it is not there.
int OpenFilled(Stage& stage) {
  ShowParamFrame(acedGetAcadFrame());
  CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam;
  if (!frame || !frame->GetDialog()) return 0;
  JScript copy = stage.script;
  frame->SetEditScript(copy, stage.path, 1);
  ZkPumpMessages();
  return frame->GetDialog()->m_grid.GetRowCount() > 0;
}

void Close() {
  if (CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam)
    if (frame->GetSafeHwnd()) frame->DestroyWindow();
  ZkPumpMessages();
}

void BM_ParamFrameCreated(benchmark::State& state) {
  Stage& stage = TheStage();
  if (!stage.ok) {
    state.SkipWithError("the sample does not run");
    return;
  }
  Close();
  for (auto _ : state) {
    if (!OpenFilled(stage)) {
      state.SkipWithError("no frame");
      return;
    }
    state.PauseTiming();
    Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ParamFrameCreated)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->Apply(Spread);

void BM_ParamFrameExists(benchmark::State& state) {
  Stage& stage = TheStage();
  if (!stage.ok || !OpenFilled(stage)) {
    state.SkipWithError("the sample does not run");
    return;
  }
  for (auto _ : state) {
    if (!OpenFilled(stage)) {
      state.SkipWithError("no frame");
      return;
    }
  }
  Close();
}
BENCHMARK(BM_ParamFrameExists)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->Apply(Spread);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenStop(argc, argv, [] { TheStage().Stop(); });
}
