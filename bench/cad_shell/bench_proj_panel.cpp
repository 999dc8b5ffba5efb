// The project panel: creating its dock bar with a command tab of 60 groups
// and three folder tabs whose roots hold 2,000 files each (goal: at most
// 300 ms), and creating it again from "Pravik.ini" with each tab's current
// item expanded (goal: at most 300 ms).
#include <benchmark/benchmark.h>

#include "../support/bench_stop_main.h"

#include <fstream>
#include <string>

#include <afxwin.h>
#include <zkwin.h>

#include "../support/bench_temp_folder.h"
#include "DataFile.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "arxHeaders.h"

namespace {

// Fixture built once for both benchmarks: menu files for the command tab and three filled folders
// are written first, then the module is started on them. Tabs writes the panel's settings before
// each creation, and Stop unloads the module if it had started.
struct Suite {
  BenchTempFolder root{"zk_bench_proj_panel"};
  bool ok = false;
  std::string folders[3];
  Suite() {
    if (root.path.empty()) return;
    setenv("ZK_REGISTRY_DIR", (root.path / "registry").c_str(), 1);
    STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/");
    const std::string menus = ZkNativePath(std::wstring(STDGlobeInfo()->GetMenuPath().GetString()));
    for (int f = 0; f < 20; f++) {
      std::wstring text;
      for (int g = 0; g < 3; g++) {
        // Numbers run on across the files, from 0 to 59: file 19 with g = 2 gives 59. Group and
        // command names therefore never repeat, the last command being CMD59_9.
        const int group = f * 3 + g;
        text += L"***列" + std::to_wstring(group) + L"|页" + std::to_wstring(group) + L"||||\r\n";
        for (int k = 0; k < 10; k++)
          text += L"按钮" + std::to_wstring(k) + L"|CMD" + std::to_wstring(group) + L"_" + std::to_wstring(k) + L"||||\r\n";
      }
      // The temporary stream closes at the end of the statement, so each menu file is complete
      // before the module starts. Binary mode keeps the line ends as written.
      std::ofstream(menus + "/m" + std::to_string(f) + ".mns", std::ios::binary) << ZkToAnsi(text);
    }
    for (int t = 0; t < 3; t++) {
      folders[t] = (root.path / ("tab" + std::to_string(t))).string();
      // Creates the tab's folder together with its subfolder, so the files below have a place to
      // go.
      std::filesystem::create_directories(folders[t] + "/sub");
      for (int i = 0; i < 2000; i++)
        std::ofstream(folders[t] + "/f" + std::to_string(i) + (i % 2 ? ".dwg" : ".txt")) << "x";
      // One level below the root, so showing this file as the current item needs the subfolder
      // opened.
      std::ofstream(folders[t] + "/sub/inner.dwg") << "x";
    }
    ZkSetScreenSize(1920, 1080);
    acDocManager->closeAll();
    acDocManager->addDocument(new AcDbDatabase(true, true), L"bench.dwg");
    ok = acrxEntryPoint(AcRx::kInitAppMsg, nullptr) == AcRx::kRetOK;
  }
  // The three tabs, with or without a current item each.
  void Tabs(bool current) {
    CDataFile sett(PravikGlobeInfo()->GetSettFile());
    sett.SetData(L"ProjFrame", L"LEFTVIEW_COUNT", 3);
    // Goes with the count of 3 above, which has to match the number of tabs the loop describes.
    sett.SetData(L"ProjFrame", L"LEFTVIEW_CurView", 1);
    for (int t = 0; t < 3; t++) {
      // Each tab has its own set of keys, for example LEFTVIEWSTATE_0_sStartPath for the first.
      const CString prefix = CString(L"LEFTVIEWSTATE_") + CString(std::to_wstring(t).c_str()) + L"_";
      sett.SetData(L"ProjFrame", prefix + L"sStartPath", CString(folders[t].c_str()));
      sett.SetData(L"ProjFrame", prefix + L"sTitle", CString(std::to_wstring(t).c_str()));
      // Written in both cases: both benchmarks share one settings file, and a path left by the
      // other one would otherwise still be there.
      sett.SetData(L"ProjFrame", prefix + L"sCurFile",
                   current ? CString((folders[t] + "/sub/inner.dwg").c_str()) : CString());
    }
  }
  void Stop() {
    if (ok) acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr);
    ok = false;
  }
};

Suite& TheSuite() {
  static Suite suite;
  return suite;
}

// Body of both benchmarks; current decides whether the tabs are stored with a current item. Only
// CreateProjDockBar and the fetch of the frame are timed.
void Create(benchmark::State& state, bool current) {
  Suite& suite = TheSuite();
  if (!suite.ok) {
    state.SkipWithError("the module did not start");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // The old bar goes first and the settings are written after it, so nothing stored during its
    // removal can replace the values the new bar is to read.
    PravikGlobeInfo()->DestoryProjDockBar();
    suite.Tabs(current);
    state.ResumeTiming();
    PravikGlobeInfo()->CreateProjDockBar(1);
    benchmark::DoNotOptimize(PravikGlobeInfo()->GetProjFrame());
  }
  // Looks at the panel of the last pass only. That panel stays open, to be removed by the next
  // pass that runs or left to the module's unloading.
  if (!PravikGlobeInfo()->GetProjFrame()) state.SkipWithError("no panel");
}

void BM_CreateThePanel(benchmark::State& state) { Create(state, false); }
void BM_CreateThePanelWithCurrentItems(benchmark::State& state) { Create(state, true); }

}  // namespace

BENCHMARK(BM_CreateThePanel)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CreateThePanelWithCurrentItems)->Unit(benchmark::kMillisecond)->Iterations(5);
// The module stops before the program's own objects go.
int main(int argc, char** argv) {
  return RunBenchmarksThenStop(argc, argv, [] { TheSuite().Stop(); });
}
