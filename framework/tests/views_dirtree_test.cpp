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

class DirTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zk-dirtree-XXXXXX";
    root = mkdtemp(pattern);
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
    (void)!system(("rm -rf '" + root + "'").c_str());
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

}  // namespace
