// FormatList over 2,000 drawings (thumbnails and report), SetRootPath over a
// folder of 5,000 entries, and one paint of an eight-entry slider container.
#include <benchmark/benchmark.h>

#include <afxcmn.h>
#include <afxwin.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ViewBmp.h"
#include "ViewDirTree.h"
#include "WndSliderView.h"

namespace {

// Times filling a list view and a tree view from generated folders, and painting a slider
// container. Each benchmark creates its view as a child of a visible popup window, which is
// destroyed when the benchmark function ends. The folder builder clears any folder of the same
// name before writing numbered one-byte files, and the process id in the name keeps concurrent
// runs apart.
std::string MakeFolder(const char* tag, int files, const char* ext) {
  std::string dir = "/tmp/zk_views_browse_" + std::string(tag) + "_" + std::to_string(getpid());
  (void)!system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  for (int i = 0; i < files; i++) std::ofstream(dir + "/drawing" + std::to_string(i) + ext) << "x";
  return dir;
}

struct Host {
  CWnd parent;
  Host() { parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700), nullptr, 0); }
  ~Host() { parent.DestroyWindow(); }
};

void FormatList(benchmark::State& state, bool report) {
  // Static, so the 2000 files are written once and shared by the thumbnail and report runs,
  // including the repeated calls the library makes to settle the iteration count.
  static const std::string dir = MakeFolder("dwg", 2000, ".dwg");
  Host host;
  CViewBmp* list = new CViewBmp;
  list->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | (report ? LVS_REPORT : LVS_ICON), CRect(0, 0, 800, 600),
               &host.parent, 1);
  // Columns matter only in report style, and they are in place before the first fill.
  if (report)
    for (int c = 0; c < 4; c++) list->GetListCtrl().InsertColumn(c, L"c", LVCFMT_LEFT, 100);
  const CString folder(dir.c_str());
  for (auto _ : state) list->FormatList(folder);
  state.counters["items"] = list->GetListCtrl().GetItemCount();
}
void BM_FormatListThumbnails(benchmark::State& state) { FormatList(state, false); }
void BM_FormatListReport(benchmark::State& state) { FormatList(state, true); }
BENCHMARK(BM_FormatListThumbnails)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatListReport)->Unit(benchmark::kMillisecond);

void BM_SetRootPath5000(benchmark::State& state) {
  static const std::string dir = MakeFolder("tree", 5000, ".qnf");
  Host host;
  CViewDirTree* tree = new CViewDirTree;
  // Matches the extension of the generated files and is set before the first SetRootPath.
  tree->SetFileExt(CString(L".qnf"));
  tree->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 600), &host.parent, 1);
  const CString folder(dir.c_str());
  for (auto _ : state) tree->SetRootPath(folder);
  state.counters["items"] = tree->m_wndTree.GetCount();
}
BENCHMARK(BM_SetRootPath5000)->Unit(benchmark::kMillisecond);

void BM_PaintSliderOfEight(benchmark::State& state) {
  Host host;
  CWndSliderView* slider = new CWndSliderView;
  slider->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 250, 600), &host.parent, 1);
  for (int i = 0; i < 8; i++) slider->CreateView(L"目录", CWndSliderView::isA(), nullptr, WS_CHILD | WS_VISIBLE);
  slider->RecalcLayout(FALSE);
  for (auto _ : state) {
    slider->GetButton(0)->m_bDirty = 1;  // one rebuilt look per paint, as after a resize
    // Each render yields a bitmap, deleted within the iteration so that they do not pile up; the
    // deletion is timed too.
    HBITMAP shot = ZkRenderWindow(slider->GetSafeHwnd());
    DeleteObject(shot);
  }
}
BENCHMARK(BM_PaintSliderOfEight)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
