// Goal: adding 200 script files of one folder to the class menu (each script
// read for its variables, the menu file saved and the menu folder read back)
// <= 1 s.
#include <afxwin.h>
#include <benchmark/benchmark.h>
#include <zkwin.h>

#include <cstdlib>
#include <string>

#include "JScript.h"
#include "STDGlobeInfo.h"

namespace {

struct Tree {
  std::string root;
  CStringArray files;
  Tree() {
    char pattern[] = "/tmp/zk_bench_classmenu_XXXXXX";
    if (!mkdtemp(pattern)) return;
    root = pattern;
    STDGlobeInfo()->SetRootPath(CString(root.c_str()) + L"/");
    const std::string folder = root + "/Scripts/Stairs";
    std::string cmd = "mkdir -p '" + folder + "'";
    if (system(cmd.c_str()) != 0) return;
    for (int i = 0; i < 200; i++) {
      JScript script;
      // The variable count cycles through 0, 1, 2 and 3, so a quarter of the scripts have none:
      // script 6 gets v0 and v1, script 7 gets v0 to v2.
      for (int k = 0; k < i % 4; k++) {
        JVariable v;
        v.m_sName.Format(L"v%d", k);
        script.m_aVariable.Add(v);
      }
      JAction act;
      act.m_aCode.Add(L"jline(0,0,100,100);");
      script.m_aAction.Add(act);
      CString path;
      path.Format(L"%s/script%03d.qnf", CString(folder.c_str()).GetString(), i);
      script.SaveFile(path, 0);
      files.Add(path);
    }
  }
  ~Tree() {
    std::string cmd = "rm -rf '" + root + "'";
    (void)system(cmd.c_str());
  }
};

void BM_AddTwoHundredScripts(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count: the 200 files are written on the first call only and removed when the process
  // exits.
  static Tree tree;
  const CString menu = STDGlobeInfo()->GetMenuPath() + L"Quennit菜单.mns";
  for (auto _ : state) {
    state.PauseTiming();
    // Each run must start without the menu file the run before it saved, or it would add to a menu
    // that already holds these scripts. The deletion is kept out of the timing.
    DeleteFileW(menu);
    state.ResumeTiming();
    JScript::AddQnfMni2ZarnekClassMenu(tree.files);
  }
}
BENCHMARK(BM_AddTwoHundredScripts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
