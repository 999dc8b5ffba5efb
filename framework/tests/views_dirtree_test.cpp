// The directory tree view on a temporary folder tree: the filter, the
// current path of a file and of a folder, double clicks and the named
// functions they run, and the attached views told of a selection.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <sys/stat.h>
#include <wndzk.h>
#include <zkwin.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "STDGlobeInfo.h"
#include "ViewDirTree.h"
#include "screen_dpi.h"
#include "script_frame_test_util.h"

namespace {

std::vector<std::wstring> g_runs;
void First() { g_runs.push_back(L"first"); }
void Second() { g_runs.push_back(L"second"); }

class Told : public CView {
 public:
  int count = 0;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override { count++; }
};

// On a private staged tree, so the view's "LeftView" keys go to its own
// "Frame.ini".
class DirTree : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    root = root_ + "/tree";
    mkdir(root.c_str(), 0700);
    mkdir((root + "/lib").c_str(), 0700);
    std::ofstream(root + "/lib/a.qnf") << "x";
    std::ofstream(root + "/lib/b.txt") << "x";
    std::ofstream(root + "/c.qnf") << "x";
    parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 400), nullptr, 0);
    view = new CViewDirTree;
    view->m_sStartPath = CString(root.c_str());
    view->SetFileExt(CString(L".qnf"));
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &parent, 1));
  }
  void TearDown() override {
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    STDGlobeInfo()->DelFunction(L"ZK_TEST_FIRST", 0);
    STDGlobeInfo()->DelFunction(L"ZK_TEST_SECOND", 0);
    StagedTree::TearDown();
  }
  HTREEITEM Item(const std::string& rel) { return view->m_wndTree.PopulateTree(CString((root + rel).c_str())); }
  void DoubleClick() {
    NMHDR hdr{view->m_wndTree.GetSafeHwnd(), CViewDirTree::IDC_TREE, NM_DBLCLK};
    view->SendMessage(WM_NOTIFY, CViewDirTree::IDC_TREE, reinterpret_cast<LPARAM>(&hdr));
  }
  std::string root;
  CWnd parent;
  CViewDirTree* view = nullptr;
};

TEST_F(DirTree, TheFilterTheCurrentPathAndDoubleClicks) {
  // Files of the filter and folders are listed; the text file is not.
  HTREEITEM lib = Item("/lib");
  ASSERT_NE(nullptr, lib);
  view->m_wndTree.Expand(lib, TVE_EXPAND);
  std::vector<std::wstring> names;
  for (HTREEITEM h = view->m_wndTree.GetChildItem(lib); h; h = view->m_wndTree.GetNextSiblingItem(h))
    names.push_back(view->m_wndTree.GetItemText(h).GetString());
  EXPECT_EQ(1u, names.size());

  // A view deletes itself when its window goes.
  Told* toldView = new Told;
  ASSERT_TRUE(toldView->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 1, 1), &parent, 2));
  Told& told = *toldView;
  view->m_arrViews.Add(toldView);
  STDGlobeInfo()->AddFunction(L"ZK_TEST_FIRST", First, 0);
  STDGlobeInfo()->AddFunction(L"ZK_TEST_SECOND", Second, 0);
  view->m_arrFunctions.Add(L"ZK_TEST_FIRST");
  view->m_arrFunctions.Add(L"ZK_TEST_SECOND");

  // Selecting a script file: its path, its folder as the current path.
  HTREEITEM script = Item("/lib/a.qnf");
  ASSERT_NE(nullptr, script);
  view->m_wndTree.SelectItem(script);
  EXPECT_EQ(CString((root + "/lib/a.qnf").c_str()), view->m_sCurFile);
  EXPECT_EQ(1, told.count);
  EXPECT_TRUE(CString((root + "/lib").c_str()) == view->GetCurSelPath()) << view->GetCurSelPath().GetString();
  EXPECT_EQ(0, view->m_bSameItem);
  // A double click on the recorded item sets the flag and runs the functions in order.
  g_runs.clear();
  DoubleClick();
  EXPECT_EQ(1, view->m_bSameItem);
  EXPECT_EQ((std::vector<std::wstring>{L"first", L"second"}), g_runs);
  EXPECT_EQ(2, told.count);
  // Another item: the flag cleared, the path changed.
  HTREEITEM other = Item("/c.qnf");
  ASSERT_NE(nullptr, other);
  view->m_wndTree.SelectItem(other);
  view->m_sCurFile = CString((root + "/lib").c_str());
  DoubleClick();
  EXPECT_EQ(0, view->m_bSameItem);
  EXPECT_EQ(CString((root + "/c.qnf").c_str()), view->m_sCurFile);
  view->m_arrViews.RemoveAll();
  told.DestroyWindow();
}

TEST_F(DirTree, TheLinkLineOnlyWithAnEmptyTree) {
  static int clicked = 0;
  clicked = 0;
  view->m_pfnLinkHandler = [](CViewDirTree*) { clicked++; };
  view->SetVisitWebText(L"访问");
  EXPECT_EQ(nullptr, view->m_wndLink.GetSafeHwnd());  // the tree has items
  view->m_wndTree.DeleteAllItems();
  view->SetVisitWebText(L"访问");
  ASSERT_NE(nullptr, view->m_wndLink.GetSafeHwnd());
  view->OnActivateView(TRUE, view, view);
  EXPECT_FALSE(view->m_wndTree.GetStyle() & WS_VISIBLE);
  view->SendMessage(WM_COMMAND, CViewDirTree::IDC_LINK, 0);
  EXPECT_EQ(1, clicked);
}

// At either scale the link line an empty tree shows is as high as its text,
// which grows with the scale, and the view's least height keeps it with its
// margin below as above.
TEST_F(DirTree, AtEitherScaleTheLinkLineHoldsItsTextWithItsMargins) {
  int texts[2] = {0, 0};
  for (int k : {1, 2}) {
    SCOPED_TRACE(std::to_string(k) + " times the scale");
    ZkScreenDpiForTest scale(96 * k);
    CViewDirTree* tree = new CViewDirTree;
    tree->m_sStartPath = CString(root.c_str());
    ASSERT_TRUE(tree->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300 * k, 400 * k), &parent, 2));
    tree->m_pfnLinkHandler = [](CViewDirTree*) {};
    tree->m_wndTree.DeleteAllItems();
    tree->SetVisitWebText(L"访问网站获取更多图库");
    ASSERT_NE(nullptr, tree->m_wndLink.GetSafeHwnd());
    CRect link;
    tree->m_wndLink.GetWindowRect(&link);
    tree->ScreenToClient(&link);
    int textHigh = 0;
    {
      CClientDC dc(&tree->m_wndLink);
      CFont* font = tree->m_wndLink.GetFont();
      CFont* old = font ? dc.SelectObject(font) : nullptr;
      TEXTMETRIC tm{};
      dc.GetTextMetrics(&tm);
      textHigh = tm.tmHeight;
      if (old) dc.SelectObject(old);
    }
    EXPECT_GE(link.Height(), textHigh) << "the link's text is cut";
    texts[k - 1] = textHigh;
    MINMAXINFO least{};
    tree->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
    EXPECT_GE(least.ptMinTrackSize.y, link.bottom + link.top) << "the link and its margins";
    tree->DestroyWindow();
  }
  EXPECT_GE(texts[1], 2 * texts[0] - 1) << "the link's text at twice the scale";
}

TEST_F(DirTree, TheContextMenuAndTheRootQuestions) {
  CZkUiScript ui;
  // without an owner: the questions, No keeping the root, Yes resetting it to the desktop
  ui.MenuAnswer(CViewDirTree::ID_DIR_RESETPATH);
  ui.MessageAnswer(IDNO);
  CPoint at(20, 20);
  view->ClientToScreen(&at);
  view->SendMessage(WM_CONTEXTMENU, (WPARAM)view->GetSafeHwnd(), MAKELPARAM(at.x, at.y));
  ZkPumpMessages();
  ASSERT_EQ(2u, ui.m_log.size());
  EXPECT_EQ(CString(L"menu"), ui.m_log[0]);
  EXPECT_NE(-1, ui.m_log[1].Find(L"确定重置显示[桌面]吗？")) << ui.m_log[1].GetString();
  HTREEITEM lib = Item("/lib");
  ASSERT_NE(nullptr, lib);
  ui.MessageAnswer(IDYES);
  view->SendMessage(WM_COMMAND, CViewDirTree::ID_DIR_SETPATH);
  EXPECT_NE(-1, ui.m_log.back().Find(L"确定只显示本文件夹吗？"));
  // with an owner frame: 43029 posted, nothing asked
  struct Owner : CFrameWnd {
    int reroots = 0;
    BOOL OnCommand(WPARAM w, LPARAM l) override {
      if (LOWORD(w) == CViewDirTree::ID_OWNER_REROOT) reroots++;
      return CFrameWnd::OnCommand(w, l);
    }
  };
  Owner* owner = new Owner;
  ASSERT_TRUE(owner->Create(NULL, L"owner"));
  view->m_pOwnerFrame = owner;
  const size_t asked = ui.m_log.size();
  view->SendMessage(WM_COMMAND, CViewDirTree::ID_DIR_SETPATH);
  view->SendMessage(WM_COMMAND, CViewDirTree::ID_DIR_RESETPATH);
  ZkPumpMessages();
  EXPECT_EQ(2, owner->reroots);
  EXPECT_EQ(asked, ui.m_log.size());
  EXPECT_EQ(nullptr, view->m_wndTree.GetSelectedItem());
  view->m_pOwnerFrame = nullptr;
  owner->DestroyWindow();
}

TEST_F(DirTree, RefreshKeepsTheTicksOfTheTopItems) {
  view->m_wndTree.ModifyStyle(0, TVS_CHECKBOXES);
  auto top = [&](const wchar_t* name) {
    for (HTREEITEM h = view->m_wndTree.GetRootItem(); h; h = view->m_wndTree.GetNextSiblingItem(h))
      if (view->m_wndTree.GetItemText(h).Find(name) == 0) return h;
    return (HTREEITEM) nullptr;
  };
  ASSERT_NE(nullptr, top(L"lib"));
  ASSERT_NE(nullptr, top(L"c"));
  for (HTREEITEM h = view->m_wndTree.GetRootItem(); h; h = view->m_wndTree.GetNextSiblingItem(h))
    view->m_wndTree.SetCheck(h, FALSE);
  view->m_wndTree.SetCheck(top(L"lib"), TRUE);
  view->m_wndTree.SelectItem(NULL);
  view->SendMessage(WM_COMMAND, CViewDirTree::ID_DIR_REFLASH);
  EXPECT_TRUE(view->m_wndTree.GetCheck(top(L"lib")));
  EXPECT_FALSE(view->m_wndTree.GetCheck(top(L"c")));
  // none ticked: all ticked after the refresh
  view->m_wndTree.SetCheck(top(L"lib"), FALSE);
  view->SendMessage(WM_COMMAND, CViewDirTree::ID_DIR_REFLASH);
  EXPECT_TRUE(view->m_wndTree.GetCheck(top(L"lib")));
  EXPECT_TRUE(view->m_wndTree.GetCheck(top(L"c")));
}

TEST_F(DirTree, NewFoldersTwiceAndANonEmptyFolderKept) {
  view->m_sCurFile = CString(root.c_str());
  view->SendMessage(WM_COMMAND, CViewDirTree::ID_DIR_NEW);
  view->SendMessage(WM_COMMAND, CViewDirTree::ID_DIR_NEW);  // there already: quietly nothing
  struct stat st {};
  EXPECT_EQ(0, stat((root + "/新建图库").c_str(), &st));
  view->m_sCurFile = CString((root + "/lib").c_str());
  view->SendMessage(WM_COMMAND, CViewDirTree::ID_DIR_DEL);
  EXPECT_EQ(0, stat((root + "/lib/a.qnf").c_str(), &st));
  view->m_sCurFile = CString(root.c_str()) + L"/新建图库";
  view->SendMessage(WM_COMMAND, CViewDirTree::ID_DIR_DEL2);
  EXPECT_NE(0, stat((root + "/新建图库").c_str(), &st));
}

}  // namespace
