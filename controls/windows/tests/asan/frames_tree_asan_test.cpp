// Tabbed frames, tab views in a view bar and shell trees made, switched,
// emptied and destroyed under AddressSanitizer: every view destroyed once,
// every item record and the shared desktop folder released.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ShellTreeCtrl.h"
#include "TabSDIFrameWnd.h"
#include "TabView.h"
#include "ViewBar.h"
#include "test_folder.h"

// Text is measured through fontconfig, whose caches live as long as the
// process; the suite's own code is never suppressed.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace frames_asan_test {

int g_viewsAlive = 0;

class CAsanView : public CView {
 public:
  CAsanView() { ++g_viewsAlive; }
  ~CAsanView() override { --g_viewsAlive; }
  void OnDraw(CDC*) override {}
};

class CAsanFrame : public CTabSDIFrameWnd {
 public:
  CViewBar m_bar;
  CAsanFrame() {
    m_strCaption = L"asan";
    m_nTabCtrlID = 30033;
  }
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CTabSDIFrameWnd::OnCreate(lpcs) == -1) return -1;
    if (!m_bar.Create(this, RUNTIME_CLASS(CTabView), NULL, L"输出", WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 0xE820))
      return -1;
    m_bar.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_bar, AFX_IDW_DOCKBAR_BOTTOM);
    CreateTabCtrl();
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAsanFrame, CTabSDIFrameWnd)
  ON_WM_CREATE()
  ON_NOTIFY(0, 30033, &CAsanFrame::OnSelchangeTabctrl)
  ON_NOTIFY(NM_CLICK, 30033, &CAsanFrame::OnClickTabctrl)
END_MESSAGE_MAP()

CAsanView* NewView(CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE) {
  CAsanView* v = new CAsanView;
  return v->Create(NULL, NULL, style, CRect(0, 0, 10, 10), parent, id) ? v : nullptr;
}

TEST(FramesAsanTest, ViewsOfTabsAndBarsGoOnceEach) {
  g_viewsAlive = 0;
  CAsanFrame* f = new CAsanFrame;
  CFrameWnd* watched = nullptr;
  ZkWatchFrame(f, &watched);
  ASSERT_TRUE(f->Create(NULL, L"asan", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(f->AddView(L"tab", NewView(f, 0xE900), L""), 1);
  f->SetCurView(1);
  ASSERT_EQ(f->DeleteActiveView(), 1);
  EXPECT_EQ(g_viewsAlive, 2);
  // a tab view in the bar, filled, emptied and filled again
  CFrameWnd* inner = f->m_bar.GetFrame();
  CTabView* tabs = new CTabView;
  ASSERT_TRUE(tabs->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), inner, AFX_IDW_PANE_FIRST));
  ASSERT_EQ(f->m_bar.AddView(tabs), 1);
  for (int i = 0; i < 3; ++i) tabs->AddView(L"v", NewView(inner, 200 + i, WS_CHILD), L"");
  tabs->SetCurView(0);
  EXPECT_EQ(g_viewsAlive, 5);
  tabs->DeleteAllView();
  EXPECT_EQ(g_viewsAlive, 2);
  tabs->AddView(L"v", NewView(inner, 210, WS_CHILD), L"");
  tabs->SetCurView(0);
  f->DestroyWindow();
  EXPECT_EQ(watched, nullptr);
  EXPECT_EQ(g_viewsAlive, 0);
}

TEST(FramesAsanTest, TreeRecordsAndTheDesktopFolderAreReleased) {
  const ZkTestFolder temp("zkasan-");
  ASSERT_FALSE(temp.path().empty());
  const std::filesystem::path root = temp.path();
  std::filesystem::create_directories(root / "a" / "b");
  std::ofstream(root / "a" / "x.dwg") << "x";
  std::ofstream(root / "y.txt") << "x";
  CFrameWnd* f = new CFrameWnd;
  ASSERT_TRUE(f->Create(NULL, L"tree", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300)));
  {
    CShellTreeCtrl first, second;
    ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), f, 1));
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, CRect(0, 100, 100, 200), f, 2));
    first.AddRootFolderContent(CShellPidl(root.wstring().c_str()), ZK_SHELLTREE_FILES);
    second.AddRootFolderContent(NULL, ZK_SHELLTREE_FILES);
    EXPECT_TRUE(first.PopulateTree((root / "a" / "x.dwg").wstring().c_str()));
    first.DeleteItem(first.GetRootItem());
    second.DestroyWindow();  // records go with the window, the folder with the object
  }
  CShellTreeCtrl third;  // takes the desktop folder afresh
  ASSERT_TRUE(third.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), f, 3));
  third.AddRootFolderContent(NULL, 0);
  EXPECT_TRUE(third.GetRootItem());
  f->DestroyWindow();
}

}  // namespace frames_asan_test
