// Switching among 12 tabs of a tabbed SDI frame (ids, attach, detach,
// layout; nothing painted); expanding a folder of 5,000 files through a
// seven-extension filter; finding a file eight folders deep.
#include <afxwin.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ShellTreeCtrl.h"
#include "TabSDIFrameWnd.h"

#include "../support/bench_temp_folder.h"

namespace {

// OnDraw is pure virtual in CView, so the empty override makes the class concrete and keeps
// drawing work out of the timings.
class CBenchView : public CView {
 public:
  void OnDraw(CDC*) override {}
};

class CBenchFrame : public CTabSDIFrameWnd {
 public:
  CBenchFrame() { m_strCaption = L"bench"; }
};

void BM_SwitchTabs(benchmark::State& state) {
  CBenchFrame* f = new CBenchFrame;
  // The style has no WS_VISIBLE and the frame is not shown here, so a switch costs window and
  // layout work, not painting.
  f->Create(NULL, L"bench", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600));
  f->CreateTabCtrl();
  for (int i = 0; i < 12; ++i) {
    // Each view is made with new because a CView deletes itself once its window is destroyed; a
    // view on the stack would be freed twice.
    CBenchView* v = new CBenchView;
    v->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), f, 0xE900);
    f->AddView(std::to_wstring(i).c_str(), v, L"");
  }
  int i = 0;
  for (auto _ : state) {
    f->SetCurView(i);
    // Since 5 and 12 share no factor, the order 0, 5, 10, 3, 8, 1, 6, 11, 4, 9, 2, 7 visits every
    // tab before repeating, and no pass selects the tab already current.
    i = (i + 5) % 12;
  }
  f->DestroyWindow();
}
BENCHMARK(BM_SwitchTabs)->Unit(benchmark::kMicrosecond);

struct Folder {
  // Must stay declared before root, which is a reference into it.
  BenchTempFolder dir{"zkbench"};
  const std::filesystem::path& root = dir.path;
  Folder() {
    const char* ext[] = {".dwg", ".dxf", ".txt", ".qnf", ".bmp", ".doc", ".xls", ".zip", ".png", ".c"};
    std::filesystem::create_directories(root / "big");
    // The extensions rotate, 500 files each; the seven that TreeHost lists match 3,500 of the
    // 5,000, leaving out .txt, .zip and .c.
    for (int i = 0; i < 5000; ++i) std::ofstream(root / "big" / ("f" + std::to_string(i) + ext[i % 10])) << "x";
    std::filesystem::path deep = root;
    for (int i = 0; i < 8; ++i) {
      // The path grows on each turn, giving level0/level1/.../level7 with 20 sibling files at
      // every depth; target.dwg then goes into the deepest folder.
      deep /= "level" + std::to_string(i);
      std::filesystem::create_directories(deep);
      for (int k = 0; k < 20; ++k) std::ofstream(deep / ("n" + std::to_string(k) + ".dwg")) << "x";
    }
    std::ofstream(deep / "target.dwg") << "x";
  }
};

Folder& TheFolder() {
  // Built on the first call and shared by both tree benchmarks, so the thousands of files are
  // written once per run.
  static Folder f;
  return f;
}

struct TreeHost {
  // On the heap because CFrameWnd deletes itself when its window is destroyed; the destructor
  // below therefore has no delete.
  CFrameWnd* frame = new CFrameWnd;
  CShellTreeCtrl tree;
  TreeHost() {
    frame->Create(NULL, L"tree", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 600));
    tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 380, 580), frame, 100);
    const wchar_t* exts[] = {L".dwg", L".dxf", L".qnf", L".bmp", L".doc", L".xls", L".png"};
    for (const wchar_t* e : exts) tree.m_arrFileExt.Add(e);
  }
  ~TreeHost() {
    tree.DestroyWindow();
    frame->DestroyWindow();
  }
};

void BM_ExpandFilteredFolder(benchmark::State& state) {
  Folder& folder = TheFolder();
  TreeHost host;
  CShellPidl root(folder.root.wstring().c_str());
  for (auto _ : state) {
    state.PauseTiming();
    // Emptying and refilling the tree outside the timing makes each pass expand a folder that has
    // not been expanded before.
    host.tree.DeleteAllItems();
    host.tree.AddRootFolderContent(root, ZK_SHELLTREE_FILES);
    HTREEITEM big = host.tree.GetRootItem();
    while (big && host.tree.GetItemText(big) != L"big") big = host.tree.GetNextSiblingItem(big);
    state.ResumeTiming();
    host.tree.Expand(big, TVE_EXPAND);
  }
}
BENCHMARK(BM_ExpandFilteredFolder)->Unit(benchmark::kMillisecond);

void BM_PopulateTreeEightDeep(benchmark::State& state) {
  Folder& folder = TheFolder();
  TreeHost host;
  CShellPidl root(folder.root.wstring().c_str());
  std::filesystem::path target = folder.root;
  // Repeats the folder names made in Folder's constructor; the depth and the "level" prefix must
  // match there.
  for (int i = 0; i < 8; ++i) target /= "level" + std::to_string(i);
  target /= "target.dwg";
  for (auto _ : state) {
    state.PauseTiming();
    host.tree.DeleteAllItems();
    host.tree.AddRootFolderContent(root, ZK_SHELLTREE_FILES);
    state.ResumeTiming();
    benchmark::DoNotOptimize(host.tree.PopulateTree(target.wstring().c_str()));
  }
}
BENCHMARK(BM_PopulateTreeEightDeep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
