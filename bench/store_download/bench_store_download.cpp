// DownQnStore "open" of a package of 200 script files served by a loopback
// store server into a fresh install tree: list fetch, download, unpack,
// backup, install and the local record.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <zkwin.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "QnsArray.h"
#include "STDGlobeInfo.h"
#include "ZipUtil.h"
#include "loopback_server.h"
#include "store_tree.h"

namespace bench_store_download {

std::string Package(int files) {
  HZIP zip = CreateZip(nullptr, 0, nullptr);
  std::string body(2048, 'q');
  for (int i = 0; i < files; i++) {
    CString name;
    name.Format(L"Pack/sub%d/script%03d.qnf", i % 10, i);
    ZipAdd(zip, name, body.data(), (unsigned)body.size());
  }
  void* data = nullptr;
  unsigned long length = 0;
  ZipGetMemory(zip, &data, &length);
  std::string bytes(static_cast<const char*>(data), length);
  CloseZip(zip);
  return bytes;
}

void OpenPackageOf200Files(benchmark::State& state) {
  StoreBenchTree tree;
  if (!tree.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = tree.root();
  ZkAnswerer prev = ZkSetAnswerer([](const ZkPrompt& p) { return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""}; });
  const std::string package = Package(200);
  // One server for every run: starting and stopping it is not the store's
  // time.
  LoopbackServer server({{"/qnstore/list.txt", LoopbackServer::Ok("7|Pack|2014-5-20 9:30|\n")},
                         {"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(package)}});
  QnsArray::SetStoreBase(CString(server.url("").c_str()));
  for (auto _ : state) {
    state.PauseTiming();
    std::system(("rm -rf '" + root + "/Support/QnStore' '" + root + "/Support/Download'").c_str());
    state.ResumeTiming();
    CString url;
    QnsArray::DownQnStore(L"7", L"", url, L"open");
    state.PauseTiming();
    if (!std::ifstream(root + "/Support/Download/Pack/sub9/script199.qnf")) {
      state.SkipWithError("the package was not installed");
      break;
    }
    state.ResumeTiming();
  }
  ZkSetAnswerer(prev);
}
BENCHMARK(OpenPackageOf200Files)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace bench_store_download

BENCHMARK_MAIN();
