// The class tool bar: ZK_REBAR over a menu folder of 20 definition files
// with 60 groups and 600 buttons with pictures (goal: at most 150 ms), and
// opening a strip by moving the mouse onto its page (goal: at most 2 ms).
#include <benchmark/benchmark.h>

#include "../support/bench_stop_main.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <afxwin.h>
#include <zkwin.h>

#include "../support/bench_temp_folder.h"
#include "DlgMainToolBar.h"
#include "FrameGlobeInfo.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "arxHeaders.h"

namespace {

// A 16 x 16 picture, 24 bits, bottom-up rows.
void WriteBitmap(const std::string& path) {
  // A row takes 16 * 3 = 48 bytes, already a multiple of four as the format demands, so no padding
  // is written. The whole file is 54 + 48 * 16 = 822 bytes.
  const int cx = 16, cy = 16, row = cx * 3, size = 54 + row * cy;
  std::vector<unsigned char> b(size, 0);
  // Writes the low byte first whatever the host's byte order, as the header fields need.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, cx);
  put32(22, cy);
  b[26] = 1;
  b[28] = 24;
  put32(34, row * cy);
  for (int i = 54; i < size; i++) b[i] = static_cast<unsigned char>(i * 7);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), size);
}

// The order in the constructor matters: the root path is set before the menu paths are asked for,
// and the menu files and the drawing exist before the module starts. ok stays false if the folder
// is missing or the start fails.
struct Suite {
  BenchTempFolder root{"zk_bench_class_bar"};
  bool ok = false;
  Suite() {
    if (root.path.empty()) return;
    setenv("ZK_REGISTRY_DIR", (root.path / "registry").c_str(), 1);
    STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/");
    const std::string menus = ZkNativePath(std::wstring(STDGlobeInfo()->GetMenuPath().GetString()));
    const std::string icons = ZkNativePath(std::wstring(STDGlobeInfo()->GetMenuICONPath().GetString()));
    WriteBitmap(icons + "/b.bmp");
    for (int f = 0; f < 20; f++) {
      std::wstring text;
      for (int g = 0; g < 3; g++) {
        // Groups run from 0 to 59 over the files, and group % 20 spreads them over 20 pages. Page
        // 0 gets groups 0, 20 and 40, which come from files 0, 6 and 13, so a page is gathered
        // from several files.
        const int group = f * 3 + g;
        text += L"***列" + std::to_wstring(group) + L"|页" + std::to_wstring(group % 20) + L"|||b.bmp|\r\n";
        for (int k = 0; k < 10; k++)
          text += L"按钮" + std::to_wstring(group) + L"_" + std::to_wstring(k) + L"|CMD" + std::to_wstring(group) +
                  L"_" + std::to_wstring(k) + L"|提示||b.bmp||\r\n";
      }
      // The temporary stream closes the file at the end of this statement, before the module
      // starts.
      std::ofstream(menus + "/m" + std::to_string(f) + ".mns", std::ios::binary) << ZkToAnsi(text);
    }
    ZkSetScreenSize(1920, 1080);
    acDocManager->closeAll();
    acDocManager->addDocument(new AcDbDatabase(true, true), L"bench.dwg");
    ok = acrxEntryPoint(AcRx::kInitAppMsg, nullptr) == AcRx::kRetOK;
  }
  // Clearing ok makes a second call do nothing.
  void Stop() {
    if (ok) acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr);
    ok = false;
  }
  // Null when there is no bar or it is of another class; callers check for it.
  CDlgMainToolBar* Bar() { return dynamic_cast<CDlgMainToolBar*>(static_cast<CWnd*>(PravikGlobeInfo()->m_pClassBar)); }
};

Suite& TheSuite() {
  static Suite suite;
  return suite;
}

void BM_RebarOverSixHundredButtons(benchmark::State& state) {
  Suite& suite = TheSuite();
  if (!suite.ok) {
    state.SkipWithError("the module did not start");
    return;
  }
  AcEdCommand* rebar = acedRegCmds->lookupCmd(L"ZK_REBAR");
  for (auto _ : state) {
    rebar->functionAddr()();
    benchmark::DoNotOptimize(PravikGlobeInfo()->m_pClassBar);
  }
  CDlgMainToolBar* bar = suite.Bar();
  // The 20 pages follow from group % 20 in the menu files.
  if (!bar || bar->m_arrButton.GetSize() != 20) state.SkipWithError("not 20 pages");
}

void BM_OpenAStripByHover(benchmark::State& state) {
  Suite& suite = TheSuite();
  CDlgMainToolBar* bar = suite.ok ? suite.Bar() : nullptr;
  // Two pages are needed because the loop alternates between them.
  if (!bar || bar->m_arrButton.GetSize() < 2) {
    state.SkipWithError("no class tool bar");
    return;
  }
  int page = 0;
  for (auto _ : state) {
    CCADCmdButton* button = bar->m_arrButton[page];
    CRect r;
    button->GetClientRect(&r);
    ZkMouseMoveTo(button->GetSafeHwnd(), r.Width() / 2, r.Height() / 2);
    state.PauseTiming();
    CWnd* strip = button->m_pPartnerWnd;
    if (!strip || !strip->IsWindowVisible()) {
      state.SkipWithError("the strip did not open");
      break;
    }
    // Strips are hidden untimed, so the next move has to open one again, and on the other button
    // than the one the mouse rests on.
    bar->HideAllDlg();
    page = (page + 1) % 2;
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_RebarOverSixHundredButtons)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenAStripByHover)->Unit(benchmark::kMillisecond)->Iterations(200);
// The module stops before the program's own objects go.
int main(int argc, char** argv) {
  return RunBenchmarksThenStop(argc, argv, [] { TheSuite().Stop(); });
}
