// Goal: the store window shows the store's first page <= 1 s from a local
// web server: from opening the window to the page's title, on a private X
// server with the desktop's web engine, the sample store served statically
// on the loopback address.
#include <benchmark/benchmark.h>

#include <afxwin.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "DlgScriptStore.h"
#include "QnsArray.h"
#include "STDGlobeInfo.h"
#include "store_site.h"
#include "store_tree.h"
#include "xserver.h"

namespace bench_store_page {

void OpenTheStoresFirstPage(benchmark::State& state) {
  if (!ZkXServer::Installed() || !dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY)) {
    state.SkipWithError("Xvfb or WebKitGTK is not installed");
    return;
  }
  ZkXServer x;
  if (!x.Start() || !ZkStartScreen(x.Display().c_str())) {
    state.SkipWithError("the private X server did not start");
    return;
  }
  StoreBenchTree tree;
  if (!tree.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = tree.root();
  std::filesystem::copy(ZK_STORE_SAMPLE, root + "/site", std::filesystem::copy_options::recursive);
  {
    StaticSite site(root + "/site");
    QnsArray::SetStoreBase(CString(site.url().c_str()));
    for (auto _ : state) {
      CDlgScriptStore::OpenDlgNoModal(nullptr);
      CDlgScriptStore* dlg = nullptr;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < end) {
        ZkAdvanceAndPump(1);
        dlg = CDlgScriptStore::GetOpen();
        if (dlg && dlg->m_browser.GetLocationName() == L"Quennit 示例商店") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (!dlg || dlg->m_browser.GetLocationName().IsEmpty()) {
        state.SkipWithError("the page did not show");
        break;
      }
      state.PauseTiming();
      dlg->DestroyWindow();
      ZkPumpMessages();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(OpenTheStoresFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace bench_store_page
BENCHMARK_MAIN();
