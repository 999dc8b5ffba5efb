// DownQnStore "open" of a package of 200 script files served by a loopback
// store server into a fresh install tree: list fetch, download, unpack,
// backup, install and the local record. And the install of a 100 MB package
// from a static site in a process of its own, with the process's peak
// resident memory: the package streams through, it is never held whole
// (goal: the install grows the process by less than a quarter of the
// package, 25 MiB). And packages of 1,250 to 10,000 one-byte members in one
// folder: the install's time grows with the members, not their square
// (goal: 10,000 in under 2 s).
#include <benchmark/benchmark.h>

#include <afx.h>
#include <zkwin.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "QnsArray.h"
#include "STDGlobeInfo.h"
#include "ZipUtil.h"
#include "loopback_server.h"
#include "store_site.h"
#include "store_tree.h"

namespace bench_store_download {

// A package of `files` members, member i named by name(i) and holding body.
std::string Package(int files, const std::function<CString(int)>& name, const std::string& body) {
  HZIP zip = CreateZip(nullptr, 0, nullptr);
  for (int i = 0; i < files; i++) ZipAdd(zip, name(i), const_cast<char*>(body.data()), (unsigned)body.size());
  void* data = nullptr;
  unsigned long length = 0;
  ZipGetMemory(zip, &data, &length);
  std::string bytes(static_cast<const char*>(data), length);
  CloseZip(zip);
  return bytes;
}

// Installs the package of key 7 from the server in each run, the tree's
// store and download folders made afresh before it; false when `last`
// (below the download folder) was not installed.
bool InstallEachRun(benchmark::State& state, const std::string& root, const wchar_t* mode, const std::string& last) {
  for (auto _ : state) {
    state.PauseTiming();
    std::system(("rm -rf '" + root + "/Support/QnStore' '" + root + "/Support/Download'").c_str());
    state.ResumeTiming();
    CString url;
    QnsArray::DownQnStore(L"7", L"", url, mode);
    state.PauseTiming();
    if (!std::ifstream(root + "/Support/Download/" + last)) {
      state.SkipWithError("the package was not installed");
      return false;
    }
    state.ResumeTiming();
  }
  return true;
}

void OpenPackageOf200Files(benchmark::State& state) {
  StoreBenchTree tree;
  if (!tree.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = tree.root();
  ZkAnswerer prev = ZkSetAnswerer([](const ZkPrompt& p) { return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""}; });
  const std::string package = Package(
      200,
      [](int i) {
        CString name;
        name.Format(L"Pack/sub%d/script%03d.qnf", i % 10, i);
        return name;
      },
      std::string(2048, 'q'));
  // One server for every run: starting and stopping it is not the store's
  // time.
  LoopbackServer server({{"/qnstore/list.txt", LoopbackServer::Ok("7|Pack|2014-5-20 9:30|\n")},
                         {"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(package)}});
  QnsArray::SetStoreBase(CString(server.url("").c_str()));
  InstallEachRun(state, root, L"open", "Pack/sub9/script199.qnf");
  ZkSetAnswerer(prev);
}
BENCHMARK(OpenPackageOf200Files)->Unit(benchmark::kMillisecond)->Iterations(10);

void InstallOneByteMembers(benchmark::State& state) {
  StoreBenchTree tree;
  if (!tree.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = tree.root();
  const int members = int(state.range(0));
  ZkAnswerer prev = ZkSetAnswerer([](const ZkPrompt& p) { return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""}; });
  // one-byte members, all in the one folder the package installs
  const std::string package = Package(
      members,
      [](int i) {
        CString name;
        name.Format(L"Flat/m%05d.txt", i);
        return name;
      },
      "x");
  LoopbackServer server({{"/qnstore/list.txt", LoopbackServer::Ok("7|Flat|2014-5-20 9:30|\n")},
                         {"/qnstore/qndown.php?key=7&downmode=1", LoopbackServer::Ok(package)}});
  QnsArray::SetStoreBase(CString(server.url("").c_str()));
  char last[32];
  snprintf(last, sizeof last, "Flat/m%05d.txt", members - 1);
  InstallEachRun(state, root, L"down", last);
  ZkSetAnswerer(prev);
  state.SetItemsProcessed(state.iterations() * members);
  if (members == 10000) state.counters["goal_ms"] = 2000;
}
BENCHMARK(InstallOneByteMembers)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
  return 0;
}

void InstallPackageOf100MB(benchmark::State& state) {
  StoreBenchTree tree;
  if (!tree.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = tree.root();
  const std::string site = root + "/site";
  // 50 members of 2 MiB that do not compress, written by Python straight to
  // the site: the package never passes through this process's memory.
  const std::string make =
      "/usr/bin/python3 -c \"import os, zipfile, hashlib, sys\n"
      "site = sys.argv[1]\n"
      "os.makedirs(site + '/qnstore/packages')\n"
      "open(site + '/qnstore/index.html', 'w').write('<html></html>')\n"
      "with zipfile.ZipFile(site + '/qnstore/packages/7.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "  for i in range(50): z.writestr('Big/part%02d.bin' % i, os.urandom(2 << 20))\n"
      "sum = hashlib.sha256(open(site + '/qnstore/packages/7.zip', 'rb').read()).hexdigest()\n"
      "open(site + '/qnstore/list.txt', 'w').write('7|Big|2014-5-20 9:30||' + sum + '\\n')\n"
      "\" '" + site + "'";
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("python3 could not write the package");
    return;
  }
  StaticSite web(site);
  if (!web.ok()) {
    state.SkipWithError("no static site");
    return;
  }
  ZkAnswerer prev = ZkSetAnswerer([](const ZkPrompt& p) { return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""}; });
  QnsArray::SetStoreBase(CString(web.url().c_str()));
  double peak = 0, growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::system(("rm -rf '" + root + "/Support/QnStore' '" + root + "/Support/Download'").c_str());
    const double before = StatusMiB("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    state.ResumeTiming();
    CString url;
    QnsArray::DownQnStore(L"7", L"", url, L"open");
    state.PauseTiming();
    peak = std::max(peak, StatusMiB("VmHWM"));
    growth = std::max(growth, StatusMiB("VmHWM") - before);
    if (!std::ifstream(root + "/Support/Download/Big/part49.bin")) {
      state.SkipWithError("the package was not installed");
      break;
    }
    state.ResumeTiming();
  }
  ZkSetAnswerer(prev);
  state.SetBytesProcessed(state.iterations() * (100ll << 20));
  state.counters["peak_rss_MiB"] = peak;
  state.counters["rss_growth_MiB"] = growth;
  state.counters["rss_growth_goal_MiB"] = 25;
}
BENCHMARK(InstallPackageOf100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace bench_store_download

BENCHMARK_MAIN();
