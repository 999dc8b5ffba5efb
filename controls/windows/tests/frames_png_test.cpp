// A whole test frame written to PNG: a tabbed frame whose current tab holds
// a folder tree, two view bars holding tab views, and the font-name tip.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShellTreeCtrl.h"
#include "TabSDIFrameWnd.h"
#include "TabView.h"
#include "TipWnd.h"
#include "ViewBar.h"
#include "ctrl_test_util.h"
#include "kits_render.h"

namespace frames_png_test {

using namespace kits_test;

// The whole client area is filled with m_color, so a drawn view can be told from a blank one by
// counting pixels that are not white. The colour therefore must not be white.
class CPaneView : public CView {
 public:
  COLORREF m_color = RGB(220, 240, 220);
  const wchar_t* m_label = L"pane";
  void OnDraw(CDC* pDC) override {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, m_color);
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(6, 6, m_label);
  }
};

// A view holding the folder tree over its whole area.
class CTreeView2 : public CView {
 public:
  CShellTreeCtrl m_tree;
  // CView leaves OnDraw pure virtual, so it has to be defined even though the tree covers the view
  // and nothing needs painting.
  void OnDraw(CDC*) override {}
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // The tree's window is created after the view's, so a size message can arrive while the tree
    // has no handle yet.
    if (m_tree.GetSafeHwnd()) m_tree.MoveWindow(0, 0, cx, cy);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTreeView2, CView)
  ON_WM_SIZE()
END_MESSAGE_MAP()

class CPictureFrame : public CTabSDIFrameWnd {
 public:
  CViewBar m_left, m_bottom;
  CPictureFrame() {
    m_strCaption = L"参数化设计";
    // Notifications are routed by control ID, so this has to equal the 30033 in the message map
    // below. It is set in the constructor because CreateTabCtrl already runs inside OnCreate.
    m_nTabCtrlID = 30033;
  }
  // The base class runs first, then the bars are created and docked, and the tab control comes
  // last. Returning -1 makes the creation of the frame fail.
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CTabSDIFrameWnd::OnCreate(lpcs) == -1) return -1;
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_SIZE_DYNAMIC;
    if (!m_left.Create(this, RUNTIME_CLASS(CTabView), NULL, L"变量", style | CBRS_LEFT, 0xE830)) return -1;
    if (!m_bottom.Create(this, RUNTIME_CLASS(CTabView), NULL, L"输出", style | CBRS_BOTTOM, 0xE831)) return -1;
    // DockControlBar expects a bar whose docking is already enabled, so these calls come before
    // it.
    m_left.EnableDocking(CBRS_ALIGN_ANY);
    m_bottom.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_left, AFX_IDW_DOCKBAR_LEFT);
    DockControlBar(&m_bottom, AFX_IDW_DOCKBAR_BOTTOM);
    CreateTabCtrl();
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPictureFrame, CTabSDIFrameWnd)
  ON_WM_CREATE()
  ON_NOTIFY(0, 30033, &CPictureFrame::OnSelchangeTabctrl)
  ON_NOTIFY(NM_CLICK, 30033, &CPictureFrame::OnClickTabctrl)
END_MESSAGE_MAP()

// A tab view in a bar with two coloured views.
CTabView* FillBar(CViewBar& bar, COLORREF a, COLORREF b) {
  // The views become children of the bar's inner frame and not of the bar itself.
  CFrameWnd* inner = bar.GetFrame();
  CTabView* tabs = new CTabView;
  if (!tabs->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), inner, AFX_IDW_PANE_FIRST)) return nullptr;
  bar.AddView(tabs);
  int n = 0;
  for (COLORREF c : {a, b}) {
    // A CView deletes itself when its window is destroyed, so it has to come from new and is not
    // deleted here.
    CPaneView* v = new CPaneView;
    v->m_color = c;
    v->m_label = n ? L"监视" : L"结果";
    // Both views start hidden, with IDs 0xE910 and 0xE911; SetCurView(0) below makes the first one
    // current.
    v->Create(NULL, NULL, WS_CHILD, CRect(0, 0, 10, 10), inner, 0xE910 + n);
    tabs->AddView(n ? L"监视" : L"结果", v, L"");
    ++n;
  }
  tabs->SetCurView(0);
  return tabs;
}

TEST(FramesPngTest, TabsBarsTreeAndTipAreDrawn) {
  ctrl_test::TempDir tmp;
  std::filesystem::create_directories(tmp.path / "drawings" / "sub");
  ctrl_test::WriteFile(tmp / "drawings/plan.dwg", "x");
  // Follows the life of the frame: it is expected to be null again after CloseFrame, and f must
  // not be used from then on.
  CFrameWnd* watched = nullptr;
  CPictureFrame* f = OpenFrame<CPictureFrame>(watched, L"Frame", CRect(0, 0, 900, 650));
  ASSERT_TRUE(f);
  CTabView* left = FillBar(f->m_left, RGB(250, 220, 200), RGB(200, 220, 250));
  CTabView* bottom = FillBar(f->m_bottom, RGB(230, 250, 180), RGB(250, 250, 160));
  ASSERT_TRUE(left && bottom);
  CTreeView2* treeView = new CTreeView2;
  ASSERT_TRUE(treeView->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), f, 0xE900));
  ASSERT_TRUE(treeView->m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 10, 10),
                                      treeView, 1));
  ASSERT_EQ(f->AddView(L"文件", treeView, L"文件树"), 1);
  CPaneView* second = new CPaneView;
  second->Create(NULL, NULL, WS_CHILD, CRect(0, 0, 10, 10), f, 0xE901);
  f->AddView(L"脚本", second, L"脚本");
  f->SetCurView(0);
  treeView->m_tree.AddRootFolderContent(CShellPidl(CString(tmp.path.wstring().c_str())), ZK_SHELLTREE_FILES);
  // plan.dwg lies one level below the root, so the root's own content is not enough. The tree is
  // opened along the path to the file, and the file flag above lets files appear beside folders.
  treeView->m_tree.PopulateTree(CString((tmp.path / "drawings" / "plan.dwg").wstring().c_str()));
  // The views were created at 10 by 10, so layout and waiting messages have to be done before the
  // picture is taken.
  f->RecalcLayout();
  ZkPumpMessages();

  CString png = tmp.W("frame.png");
  ASSERT_TRUE(ZkWindowToPng(f->m_hWnd, png));
  EXPECT_GT(std::filesystem::file_size(tmp / "frame.png"), 1000u);
  Rendered r;
  Render(f->m_hWnd, r);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  CRect strip = InTop(f->m_hWnd, f->GetTabCtrl().m_hWnd);
  EXPECT_GT(Inked(r.bmp, strip, face), 50) << "the frame's strip";
  for (CTabView* tv : {left, bottom}) {
    CRect view = InTop(f->m_hWnd, tv->GetActiveView()->m_hWnd, true);
    // The fill colour alone should cover more than half of the view. The strips hold little more
    // than text and tab edges, so they are measured against the button face with a small fixed
    // count.
    EXPECT_GT(Inked(r.bmp, view, RGB(255, 255, 255)), view.Width() * view.Height() / 2) << "a bar's view";
    CRect tabs = InTop(f->m_hWnd, tv->m_ctrlTab.m_hWnd);
    EXPECT_GT(Inked(r.bmp, tabs, face), 20) << "a bar's strip";
  }
  // A label may be drawn by either call, so the recorded calls of both kinds are joined before the
  // file name is looked for.
  auto texts = Find(r, treeView->m_tree.m_hWnd, L"DrawText");
  auto outs = Find(r, treeView->m_tree.m_hWnd, L"TextOut");
  texts.insert(texts.end(), outs.begin(), outs.end());
  bool sawFile = false;
  for (auto* t : texts) sawFile |= t->text == L"plan.dwg";
  EXPECT_TRUE(sawFile);
  CRect tree = InTop(f->m_hWnd, treeView->m_tree.m_hWnd, true);
  EXPECT_GT(Inked(r.bmp, tree, ::GetSysColor(COLOR_WINDOW)), 30) << "the tree's texts";

  CTipWnd tip;
  ASSERT_TRUE(tip.Create(f));
  tip.ShowTips(CPoint(300, 300), L"宋体");
  Rendered t;
  // The tip is a window of its own, so it is rendered and saved through its own handle, and its
  // text is measured against the tooltip background colour.
  Render(tip.m_hWnd, t);
  CRect inside = InTop(tip.m_hWnd, tip.m_hWnd, true);
  EXPECT_GT(Inked(t.bmp, inside, ::GetSysColor(COLOR_INFOBK)), 20) << "the tip window";
  ASSERT_TRUE(ZkWindowToPng(tip.m_hWnd, tmp.W("tip.png")));
  CloseFrame(watched);
  EXPECT_EQ(watched, nullptr);
}

}  // namespace frames_png_test
