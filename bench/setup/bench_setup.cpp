// Opening the start-options dialog over 10 releases of 5 profiles and a
// plug-in list of 60 entries; expand-all and collapse of a 1,000-node tree.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "StartOptionsDlg.h"
#include "../support/bench_temp_folder.h"

namespace {
// A view of 1 writes to the 64-bit registry view, any other value to the 32-bit one. A key that
// cannot be made is skipped without a word.
void WriteString(const std::wstring& key, const std::wstring& name, const std::wstring& value, int view) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS | (view == 1 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY), nullptr, &k, nullptr) != ERROR_SUCCESS)
    return;
  // The size is in bytes and counts the closing null: "Chinese (PRC)" has 13 characters, so 14 *
  // sizeof(wchar_t) is passed.
  RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}

// Makes the key alone, with no values in it; missing parent keys are created on the way.
void MakeUserKey(const std::wstring& key, int view) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS | (view == 1 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY), nullptr, &k, nullptr) == ERROR_SUCCESS)
    RegCloseKey(k);
}

void BM_OpenStartOptions(benchmark::State& state) {
  BenchTempFolder dir("zk-setup-bench");
  if (dir.path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // Set before the first registry call below.
  setenv("ZK_REGISTRY_DIR", (dir.path / "registry").c_str(), 1);
  const std::string install = (dir.path / "install").string();
  std::filesystem::create_directories(install);
  // Ten releases, 32-bit and 64-bit, five profiles each.
  for (int i = 0; i < 10; i++) {
    // Each major number from 16 to 20 comes twice, first 32-bit and then 64-bit. For i = 7: major
    // 19, view 1, release R19.1, product ACAD-4007:804 and the folder Sys19x64.
    const int major = 16 + i / 2, view = i % 2;
    std::filesystem::create_directories(install + "/Sys" + std::to_string(major) + (view ? "x64" : ""));
    const std::wstring release = L"R" + std::to_wstring(major) + L"." + std::to_wstring(i % 3);
    const std::wstring product = L"Software\\Autodesk\\AutoCAD\\" + release + L"\\ACAD-" + std::to_wstring(4000 + i) + L":804";
    const std::string folder = (dir.path / ("acad" + std::to_string(i))).string();
    std::filesystem::create_directories(folder);
    WriteString(product, L"AcadLocation", ZkFromUtf8(folder), view);
    WriteString(product, L"ProductName", L"AutoCAD " + std::to_wstring(2000 + i), view);
    WriteString(product, L"Language", L"Chinese (PRC)", view);
    for (int p = 0; p < 5; p++) MakeUserKey(product + L"\\Profiles\\Profile" + std::to_wstring(p), view);
  }
  std::string list;
  for (int i = 0; i < 60; i++) list += "Plugin" + std::to_string(i) + ".arx=" + std::to_string(i % 2) + ",Plugin " + std::to_string(i) + "\r\n";
  list += "ZarnekCAD=100,Zarnek\r\n";
  // The temporary stream is closed at the end of this statement, so the list is complete on disk
  // before InitAt runs.
  std::ofstream(install + "/Acad.rx", std::ios::binary) << list;
  SetupGlobeInfo()->InitAt(CString(install.c_str()) + L"/");
  // WriteString does not report a failure, so this count, shown as a counter, tells how many
  // releases were really found.
  const size_t releases = SetupGlobeInfo()->m_releases.m_records.size();
  // Nobody is there to press a button: a dialog is answered with Cancel and any other prompt with
  // its default, so DoModal returns and a run times opening and closing.
  ZkSetAnswerer([](const ZkPrompt& p) {
    ZkAnswer a;
    a.id = p.kind == ZkPromptKind::Dialog ? IDCANCEL : p.defaultId;
    return a;
  });
  for (auto _ : state) {
    CStartOptionsDlg dlg;
    benchmark::DoNotOptimize(dlg.DoModal());
  }
  // An empty answerer takes the lambda out again once the runs are over.
  ZkSetAnswerer(ZkAnswerer());
  state.counters["releases"] = static_cast<double>(releases);
  *SetupGlobeInfo() = CSetupGlobeInfo();
}
BENCHMARK(BM_OpenStartOptions)->Unit(benchmark::kMillisecond);

// Ten top nodes of ten children of nine grandchildren: 1,000 nodes.
void BM_ExpandAllAndCollapse(benchmark::State& state) {
  CWnd host;
  host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr);
  CTreeListCtrl tree;
  tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &host, 1);
  tree.SetExtendedStyle(LVS_EX_CHECKBOXES);
  tree.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
  tree.InsertColumn(1, L"Mark", LVCFMT_LEFT, 100);
  CTreeListNode* root = tree.AddTopNode();
  root->GetItem()->m_name = L"root";
  // Counts the root too. The loops add 9 children, 90 below them and 900 below those: 1 + 9 + 90 +
  // 900 = 1000, so the limit of 1000 in the loop conditions does not cut a branch short.
  int nodes = 1;
  for (int i = 0; i < 9 && nodes < 1000; i++) {
    CTreeListNode* a = tree.AddChildNode(root, nullptr, 0);
    nodes++;
    for (int k = 0; k < 10 && nodes < 1000; k++) {
      CTreeListNode* b = tree.AddChildNode(a, nullptr, 0);
      nodes++;
      for (int m = 0; m < 10 && nodes < 1000; m++, nodes++) tree.AddChildNode(b, nullptr, 0);
    }
  }
  for (auto _ : state) {
    tree.ExpandAll(root);
    // Once expanded, the list must have a row for every node, the root included; a smaller count
    // would mean the run timed less work.
    if (tree.GetItemCount() != nodes) state.SkipWithError("not every node shown");
    // Part of the timed work, and it also folds the tree up so that the next ExpandAll has rows to
    // open again.
    tree.CloseNode(root);
  }
  state.counters["nodes"] = nodes;
  // The child window goes before the host it was created in.
  tree.DestroyWindow();
  host.DestroyWindow();
}
BENCHMARK(BM_ExpandAllAndCollapse)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
