// The options frame in the host: ZK_OPTIONS opening the frame with its seven
// pages over 200 user layers and 100 text styles (goal: at most 200 ms), a
// dimension-grid edit redrawing the preview (goal: at most 30 ms), and
// reading a 500-line "acad.pgp" and checking duplicates (goal: at most 50 ms).
#include <benchmark/benchmark.h>

#include "../support/bench_stop_main.h"

#include <fstream>
#include <string>

#include <afxwin.h>
#include <zkwin.h>

#include "../support/bench_temp_folder.h"
#include "DlgOpDimStyle.h"
#include "DlgOpSimCMD.h"
#include "FrameGlobeInfo.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "arxHeaders.h"

namespace {

// Fixture shared by the three benchmarks and built once: it writes the input files, starts the
// module, then fills the user layers and fonts and makes the window the pages sit in. A failed
// step returns early with ok still false, which each benchmark tests before it touches the module.
struct Suite {
  BenchTempFolder root{"zk_bench_options"};
  bool ok = false;
  std::string pgp;
  CWnd host;
  Suite() {
    if (root.path.empty()) return;
    // Registry folder and root path are set before the module starts, so its start-up already
    // works inside the temporary folder.
    setenv("ZK_REGISTRY_DIR", (root.path / "registry").c_str(), 1);
    STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/");
    pgp = (root.path / "acad.pgp").string();
    std::ofstream out(pgp, std::ios::binary);
    for (int i = 0; i < 500; i++) {
      // Every tenth line is a comment, which makes 50 comments and 450 commands. The short names
      // all differ, while the command names repeat after 97 lines: A1 and A98 both stand for
      // *CMD1.
      if (i % 10 == 0)
        out << ";  comment line " << i << "\r\n";
      else
        out << "A" << i << ",\t*CMD" << (i % 97) << "\r\n";
    }
    // The stream object lives until the constructor returns, so the explicit close puts the whole
    // text on disk before the module starts.
    out.close();
    ZkSetScreenSize(1920, 1080);
    acDocManager->closeAll();
    acDocManager->addDocument(new AcDbDatabase(true, true), L"bench.dwg");
    ok = acrxEntryPoint(AcRx::kInitAppMsg, nullptr) == AcRx::kRetOK;
    if (!ok) return;
    // ACAD holds the host's support path, so pointing it at the root folder lets the "acad.pgp"
    // written above be found there.
    acedSetEnv(L"ACAD", CString(root.path.c_str()));
    PravikGlobeInfo()->SetWindowHooks(nullptr);
    PravikGlobeInfo()->InitDwgSetting();
    CFrameGlobeInfo* fg = FrameGlobeInfo();
    // Emptied first, so the page shows exactly 200 layers whatever the start-up had put in the
    // list.
    fg->m_arrUserLayer.RemoveAll();
    for (int i = 0; i < 200; i++) {
      JLayer layer;
      layer.m_sDesc.Format(L"图层%d", i);
      layer.m_sName.Format(L"L%d", i);
      // The colour stays within 1 to 255: i = 0 gives 1 and i = 199 gives 200, so no two of these
      // layers share one.
      layer.m_nColor = i % 255 + 1;
      fg->m_arrUserLayer.Add(layer);
    }
    fg->m_arrUserFont.RemoveAll();
    for (int i = 0; i < 100; i++) {
      JFont font;
      font.m_sDesc.Format(L"字体%d", i);
      font.m_sStyleName.Format(L"S%d", i);
      font.m_sFontFile = L"txt.shx";
      font.m_dHeight = 3.5;
      font.m_dWidthFactor = 0.8;
      fg->m_arrUserFont.Add(font);
    }
    host.CreateEx(0, AfxRegisterWndClass(0), L"page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700), NULL, 0);
  }
  // Windows go before the module that serves them is unloaded. Clearing ok keeps a second call
  // from sending the unload message again.
  void Stop() {
    if (CWnd* frame = FrameGlobeInfo()->m_pOptionFrame)
      if (frame->GetSafeHwnd()) frame->DestroyWindow();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    if (ok) acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr);
    ok = false;
  }
};

// Built on the first call, which the benchmarks make ahead of their timed loops, so the set-up
// stays out of the figures.
Suite& TheSuite() {
  static Suite suite;
  return suite;
}

void BM_ZkOptionsOpensSevenPages(benchmark::State& state) {
  Suite& suite = TheSuite();
  if (!suite.ok) {
    state.SkipWithError("the module did not start");
    return;
  }
  AcEdCommand* options = acedRegCmds->lookupCmd(L"ZK_OPTIONS");
  for (auto _ : state) {
    // The command's function is called directly, so no command-line handling is in the time.
    options->functionAddr()();
    state.PauseTiming();
    CWnd* frame = FrameGlobeInfo()->m_pOptionFrame;
    if (!frame || !frame->GetSafeHwnd()) {
      state.SkipWithError("no options frame");
      break;
    }
    // Destroyed with the clock stopped, so that the next pass has to build the frame and its pages
    // again instead of finding them open.
    frame->DestroyWindow();
    state.ResumeTiming();
  }
}

// Returns a visible page as a child of the host window, or null after freeing the object if the
// window cannot be made. The caller owns the result and has to call DestroyWindow and then delete.
template <class Page>
Page* MakePage(Suite& suite) {
  Page* page = new Page;
  CPravikModelessResource use;
  if (!page->Create(Page::IDD, &suite.host)) {
    delete page;
    return nullptr;
  }
  page->ShowWindow(SW_SHOW);
  return page;
}

void BM_DimGridEditRedrawsThePreview(benchmark::State& state) {
  Suite& suite = TheSuite();
  CDlgOpDimStyle* page = suite.ok ? MakePage<CDlgOpDimStyle>(suite) : nullptr;
  if (!page) {
    state.SkipWithError("no dimension page");
    return;
  }
  // The page sits in a plain popup with no property sheet around it, so its activation is called
  // by hand.
  page->OnSetActive();
  int step = 0;
  for (auto _ : state) {
    // The text alternates, "3" on the first pass and "2.5" on the second, so no pass writes the
    // value the cell already has.
    page->m_Grid.SetItemText(3, 1, step++ % 2 ? L"2.5" : L"3");
    page->UpdateDataFromView();
    page->UpdatePreview();
    CDC* dc = page->m_wndPreview.GetDC();
    // Drawn straight into the window's device context: waiting for a paint message would leave the
    // drawing outside the measured time.
    page->m_wndPreview.Draw(dc);
    page->m_wndPreview.ReleaseDC(dc);
  }
  page->DestroyWindow();
  delete page;
}

void BM_ReadPgpAndCheckDuplicates(benchmark::State& state) {
  Suite& suite = TheSuite();
  CDlgOpSimCMD* page = suite.ok ? MakePage<CDlgOpSimCMD>(suite) : nullptr;
  if (!page) {
    state.SkipWithError("no short-command page");
    return;
  }
  for (auto _ : state) {
    page->OnSetActive();
    page->CheckDuplicates();
  }
  // The 500 includes the 50 comment lines. It has to hold after all the activations, so a list
  // that grew with each one would be caught here.
  if (page->m_arrCmds.GetSize() != 500) state.SkipWithError("not 500 lines");
  page->DestroyWindow();
  delete page;
}

}  // namespace

BENCHMARK(BM_ZkOptionsOpensSevenPages)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DimGridEditRedrawsThePreview)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ReadPgpAndCheckDuplicates)->Unit(benchmark::kMillisecond)->Iterations(20);
// The module stops before the program's own objects go.
int main(int argc, char** argv) {
  return RunBenchmarksThenStop(argc, argv, [] { TheSuite().Stop(); });
}
