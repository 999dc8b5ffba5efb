// Picture menus: opening a menu of 5 groups x 30 buttons whose scripts hold
// their pictures (file read, pictures taken from the 150 scripts, window
// made and its first group shown), and the first opening of a menu of 20
// new drawing scripts, each picture made by running its script in the
// interpreter and saved into it (reported per picture; the interpreter is
// running already, as in a session that ran a script before).
#include <G__ci.h>
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include <afxwin.h>

#include <FrameGlobeInfo.h>
#include <STDGlobeInfo.h>
#include <wndzk.h>
#include <zkwin.h>

#include "DlgImgMenu.h"
#include "ImgMenu.h"
#include "JScript.h"
#include "../support/bench_files.h"

namespace bench_picture_menu {

const int kGroups = 5;
const int kButtons = 30;
const int kNewScripts = 20;

std::string g_root;

CString W(const std::string& rel) { return CString((g_root + "/" + rel).c_str()); }

// A script of one drawing action; with a picture of `lines` lines when
// lines > 0.
bool SaveScript(const std::string& rel, int lines) {
  JScript s;
  JAction act;
  act.m_aCode.Add(L"for (int i = 0; i < 12; i++) line(point(i * 10, 0), point(i * 10 + 5, 40));");
  act.m_aCode.Add(L"circle(point(60, 20), 15);");
  act.m_nKind = 0;
  s.m_aAction.Add(act);
  s.m_nCurAct = 0;
  for (int i = 0; i < lines; i++) s.m_cPreview.m_aImage.Add(new JLine(JPoint3d(i, 0, 0), JPoint3d(i + 5, 40, 0)));
  return s.SaveNoEncryptFile(W(rel)) == 1;
}

bool Setup() {
  if (!g_root.empty()) return true;
  char pattern[] = "/tmp/zk_bench_picture_menu_XXXXXX";
  if (!mkdtemp(pattern)) return false;
  if (!G__getcintready() && G__init_cint("cint") != G__INIT_CINT_SUCCESS) return false;
  g_root = pattern;
  if (system(("mkdir -p '" + g_root + "/Support/Script' '" + g_root + "/Support/Location' '" + g_root + "/held' '" +
              g_root + "/new'")
                 .c_str()) != 0)
    return false;
  STDGlobeInfo()->SetRootPath(CString(g_root.c_str()) + L"/");
  CFrameGlobeInfo fresh;
  *FrameGlobeInfo() = fresh;
  WriteAll(g_root + "/Support/Script/script.cxx",
           ReadAll(std::string(ZK_SOURCE_DIR) + "/framework/script/prelude/script.cxx"));
  // Every prompt answered as a user in a hurry would.
  ZkSetAnswerer([](const ZkPrompt& p) { return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""}; });

  std::string menu = "held,0\r\n";
  for (int g = 0; g < kGroups; g++) {
    menu += "***g" + std::to_string(g) + "|t|5|6|40|40\r\n";
    for (int b = 0; b < kButtons; b++) {
      const std::string name = "s" + std::to_string(g) + "_" + std::to_string(b) + ".qnf";
      if (!SaveScript("held/" + name, 40)) return false;
      menu += name + "|tip " + std::to_string(b) + "\r\n";
    }
  }
  WriteAll(g_root + "/held/held.mni", menu);
  std::string fresh20 = "new,0\r\n***g|t|4|5|40|40\r\n";
  for (int b = 0; b < kNewScripts; b++) fresh20 += "n" + std::to_string(b) + ".qnf|tip\r\n";
  WriteAll(g_root + "/new/new.mni", fresh20);
  return true;
}

void OpenMenuOfHeldPictures(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("no staged tree");
    return;
  }
  for (auto _ : state) {
    CDlgImgMenu* dlg = CDlgImgMenu::OpenDlgDoNoModal(NULL, W("held/held.mni"));
    ZkPumpMessages();
    state.PauseTiming();
    if (!dlg || dlg->m_aMenu.GetSize() != kGroups || dlg->m_Grid.m_arrImages.GetSize() != kButtons) {
      state.SkipWithError("the menu did not open whole");
      break;
    }
    dlg->DestroyWindow();
    ZkPumpMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(OpenMenuOfHeldPictures)->Unit(benchmark::kMillisecond)->Iterations(20);

void FirstPicturesOfNewScripts(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("no staged tree");
    return;
  }
  // The interpreter started and its prelude read once, as in a session.
  if (!SaveScript("new/warm.qnf", 0)) state.SkipWithError("cannot write");
  WriteAll(g_root + "/new/warm.mni", "w,0\r\n***g\r\nwarm.qnf\r\n");
  JImgMenuArray warm;
  warm.LoadToolbarFile(W("new/warm.mni"));
  for (auto _ : state) {
    state.PauseTiming();
    for (int b = 0; b < kNewScripts; b++) SaveScript("new/n" + std::to_string(b) + ".qnf", 0);
    state.ResumeTiming();
    JImgMenuArray menu;
    menu.LoadToolbarFile(W("new/new.mni"));
    state.PauseTiming();
    int made = 0;
    for (INT_PTR i = 0; menu.GetSize() == 1 && i < menu[0].m_aPreview.GetSize(); i++)
      made += menu[0].m_aPreview[i].m_aImage.GetSize() > 0;
    if (made != kNewScripts) {
      state.SkipWithError("not every picture was made");
      break;
    }
    state.ResumeTiming();
  }
  // Wall time per picture.
  state.counters["per_picture"] =
      benchmark::Counter(kNewScripts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FirstPicturesOfNewScripts)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace bench_picture_menu

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!bench_picture_menu::g_root.empty()) {
    const std::string cmd = "rm -rf '" + bench_picture_menu::g_root + "'";
    if (system(cmd.c_str()) != 0) return 1;
  }
  return 0;
}
