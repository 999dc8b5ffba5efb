// From the workbench's process start to the decision of opening a file
// (goal: 50 ms or less, the script read included). The program is started on
// a drawing script with a release module folder and "OpenExe" 0, so it
// decides to hand the script over; a CAD host runs already and takes it, and
// the program ends. The figure is the whole run: start, decision, hand-over
// and exit (an upper bound of the part the goal names). A second figure is
// the decision alone, in process.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <afxdisp.h>
#include <zkwin.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "JScript.h"
#include "STDGlobeInfo.h"
#include "WorkbenchApp.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void SetRegText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value, REGSAM view = 0) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}

// A private install tree, registry store and runtime folder, and a running host.
struct Setup {
  std::string dir, program, script;
  IDispatch* host = nullptr;
  Setup() {
    char pattern[] = "/tmp/zk_bench_start_XXXXXX";
    dir = mkdtemp(pattern);
    for (const char* d : {"reg", "run", "tmp", "install/Sys", "install/Support/Script", "work"})
      fs::create_directories(dir + "/" + d);
    chmod((dir + "/run").c_str(), 0700);
    setenv("ZK_REGISTRY_DIR", (dir + "/reg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
    const std::string stage = ZK_STAGE_ROOT;
    fs::copy_file(stage + "/Acad.rx", dir + "/install/Acad.rx");
    fs::copy_file(stage + "/Support/Script/script.cxx", dir + "/install/Support/Script/script.cxx");
    std::error_code linked;
    fs::copy(stage + "/Sys17x64", dir + "/install/Sys17x64",
             fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
    if (linked) fs::copy(stage + "/Sys17x64", dir + "/install/Sys17x64", fs::copy_options::recursive);
    program = dir + "/install/Sys17x64/" + fs::path(ZK_OSTREVIN_EXE).filename().string();

    JScript s;
    JAction act;
    act.m_nKind = 0;
    act.m_aCode.Add(L"line(point(0, 0), point(10, 0));");
    s.m_aAction.Add(act);
    s.m_nCurAct = 0;
    script = dir + "/work/draw.qnf";
    s.SaveFile(CString(ZkFromUtf8(script).c_str()), 0);

    SetRegText(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD", L"OpenExe", L"0", KEY_WOW64_32KEY);
    const std::wstring clsid = L"{6D1F0B2A-7C3E-4E5D-8A9B-0C1D2E3F4A5B}";
    SetRegText(HKEY_CLASSES_ROOT, L"AutoCAD.Application\\CLSID", nullptr, clsid);
    SetRegText(HKEY_CLASSES_ROOT, L"CLSID\\" + clsid + L"\\LocalServer32", nullptr,
               ZkJoinCommandLine({ZkFromUtf8(ZK_CADHOST_EXE)}));
    CoInitialize(nullptr);
    CLSID id;
    CLSIDFromString(clsid.c_str(), &id);
    void* p = nullptr;
    if (SUCCEEDED(CoCreateInstance(id, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, &p))) host = static_cast<IDispatch*>(p);
  }
  ~Setup() {
    if (host) {
      DISPPARAMS none = {nullptr, nullptr, 0, 0};
      host->Invoke(25, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
      host->Release();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

double ChildCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_StartToDecisionD(benchmark::State& state) {
  Setup& setup = TheSetup();
  if (!setup.host) {
    state.SkipWithError("the CAD host did not start");
    return;
  }
  const double cpuBefore = ChildCpuSeconds();
  for (auto _ : state) {
    char* argv[] = {const_cast<char*>(setup.program.c_str()), const_cast<char*>(setup.script.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the program");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
  // The processor time of the program runs themselves (the bench's own is
  // only the waiting).
  state.counters["child_cpu_ms"] =
      benchmark::Counter((ChildCpuSeconds() - cpuBefore) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToDecisionD)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The decision alone: the script read and the switch, in process.
void BM_DecisionD(benchmark::State& state) {
  Setup& setup = TheSetup();
  const CString root = CString(ZkFromUtf8(setup.dir + "/install/").c_str());
  STDGlobeInfo()->SetRootPath(root);
  const CString script(ZkFromUtf8(setup.script).c_str());
  for (auto _ : state)
    benchmark::DoNotOptimize(CWorkbenchApp::IsNeedCadScript(script) && !CWorkbenchApp::IsOpenExeMode());
}
BENCHMARK(BM_DecisionD)->Unit(benchmark::kMicrosecond);

}  // namespace
