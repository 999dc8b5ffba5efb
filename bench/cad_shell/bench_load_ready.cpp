// The core module's load in the host until it signals "ready" (the mutex
// other processes wait for exists): the module file mapped with the suite
// libraries it brings, its start-up run. Goal: at most 200 ms. The first
// load in the process is left out of the figure, as is each unload.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>

#include <windows.h>
#include <zkwin.h>

#include "arxHeaders.h"

namespace {

bool Ready() {
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, L"ZarnekForAutoCADStart");
  if (!h) return false;
  CloseHandle(h);
  return true;
}

struct Host {
  std::wstring module;
  std::string registry;
  bool ok = false;
  Host() {
    char pattern[] = "/tmp/zk_bench_shell_XXXXXX";
    if (!mkdtemp(pattern)) return;
    registry = pattern;
    setenv("ZK_REGISTRY_DIR", pattern, 1);
    acDocManager->closeAll();
    acDocManager->addDocument(new AcDbDatabase(true, true), L"bench.dwg");
    module = ZkFromUtf8(ZK_PRAVIK_MODULE);
    // The first load pays for what is made once per process.
    ok = acrxDynamicLinker->loadModule(module.c_str(), false) && Ready() &&
         acrxDynamicLinker->unloadModule(module.c_str(), false);
  }
  ~Host() {
    if (!registry.empty()) (void)!system(("rm -rf '" + registry + "'").c_str());
  }
};

void BM_LoadToReady(benchmark::State& state) {
  static Host host;
  if (!host.ok) {
    state.SkipWithError("the module does not load");
    return;
  }
  for (auto _ : state) {
    const bool loaded = acrxDynamicLinker->loadModule(host.module.c_str(), false);
    const bool ready = Ready();
    state.PauseTiming();
    if (!loaded || !ready) {
      state.SkipWithError("not ready after the load");
      break;
    }
    acrxDynamicLinker->unloadModule(host.module.c_str(), false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadToReady)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(false);

}  // namespace

BENCHMARK_MAIN();
