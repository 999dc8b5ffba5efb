// Goals: refilling a layer page of 500 records with the logic column (its
// choices read from a user page of 500 records) <= 50 ms.
#include <benchmark/benchmark.h>

#include <afxwin.h>
#include <wndzk.h>

#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "ViewLayer.h"
#include "bench_temp_folder.h"

namespace bench_views_options {

// A private install root for the settings the pages write (column widths).
struct PrivateRoot {
  // Members are initialised in declaration order and before the constructor body, so savedRoot
  // holds the old path by the time SetRootPath replaces it; the destructor body puts that path
  // back before root is destroyed.
  BenchTempFolder root{"zk-views-options"};
  CString savedRoot = STDGlobeInfo()->m_sRootPath;
  PrivateRoot() { STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/"); }
  ~PrivateRoot() { STDGlobeInfo()->SetRootPath(savedRoot); }
};

// The fields are filled in before Create and OnInitialUpdate, so both already see them.
// OnInitialUpdate is called by hand after the window exists. Returns null when the window cannot
// be created, which the caller must check.
CViewLayer* LayerPage(CWnd* parent, UINT id, const wchar_t* name, int newRow, int logic, JLayerArray* data,
                      CViewLayer* ref) {
  auto* page = new CViewLayer;
  page->m_sPageName = name;
  page->m_bNewRow = newRow;
  page->m_bShowLogic = logic;
  page->m_pData = data;
  page->m_pRefView = ref;
  if (!page->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 600), parent, id, NULL)) return nullptr;
  page->OnInitialUpdate();
  return page;
}

void BM_LayerPageRefill500WithLogic(benchmark::State& state) {
  PrivateRoot root;
  JLayerArray user, sys;
  for (int i = 0; i < 500; i++) {
    CString desc, name;
    desc.Format(L"用户图层%d", i);
    name.Format(L"USER_%d", i);
    // The third argument stays within 1 to 255: i = 254 gives 255 and i = 255 starts again at 1.
    JLayer u(desc, name, i % 255 + 1, L"DASHED");
    user.Add(u);
    desc.Format(L"系统图层%d", i);
    name.Format(L"SYS_%d", i);
    JLayer s(desc, name, 7, L"Continuous");
    // The logic value cycles through 0, 1 and 2, and only value 1 gets a text. That text equals
    // the description of the user record with the same index, so i = 4 refers to 用户图层4.
    s.m_nLogic = i % 3;
    if (s.m_nLogic == 1) s.m_sLogic.Format(L"用户图层%d", i);
    sys.Add(s);
  }
  auto* frame = new CFrameWnd;
  frame->Create(NULL, L"Pages", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700));
  frame->ShowWindow(SW_SHOW);
  // The user page has to be made first because the system page keeps a pointer to it.
  CViewLayer* userPage = LayerPage(frame, 100, L"FKEY_LAYER_USER", 1, 0, &user, nullptr);
  CViewLayer* sysPage = LayerPage(frame, 101, L"FKEY_LAYER_SYSTEM", 0, 1, &sys, userPage);
  if (!userPage || !sysPage) {
    state.SkipWithError("the pages could not be made");
  } else {
    for (auto _ : state) sysPage->UpdateViewFromData(sysPage->m_arrLayers, -1, 1);
  }
  // The frame goes while user, sys and root are still alive, since its child pages point at those
  // locals. There is no delete because CFrameWnd frees itself once its window is destroyed.
  frame->DestroyWindow();
  ZkPumpMessages();
}
BENCHMARK(BM_LayerPageRefill500WithLogic)->Unit(benchmark::kMillisecond);

}  // namespace bench_views_options

BENCHMARK_MAIN();
