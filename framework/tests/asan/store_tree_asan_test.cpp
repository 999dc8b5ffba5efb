// The command tree's item data made and freed under AddressSanitizer: every
// object freed once, whichever way it goes, and a function that empties the
// tree's data while it runs reads nothing freed.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include "CmdTreeCtrl.h"
#include "STDGlobeInfo.h"

namespace {

// Objects made minus objects destroyed: a leak leaves it above 0.
int g_live = 0;
struct CountedData : TCmdItemData {
  CountedData() { g_live++; }
  // The override shows that the base destructor is virtual, so the count also falls when the tree
  // deletes through a base pointer.
  ~CountedData() override { g_live--; }
};

CCmdTreeCtrl* g_tree = nullptr;
int g_ran = 0;
// Called by the tree through its registered name in the middle of a selection, so the item data
// that named it goes away before it returns.
void CleanWhileRunning() {
  g_ran++;
  if (g_tree) g_tree->CleanItemData();
}

class StoreTreeAsan : public ::testing::Test {
 public:
  CWnd host;
  CCmdTreeCtrl tree;
  HTREEITEM a = nullptr, a1 = nullptr, a1x = nullptr, b = nullptr;
  void SetUp() override {
    ZkResetInput();
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr));
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 380, 380), &host, 7));
    a = tree.InsertItem(L"a");
    a1 = tree.InsertItem(L"a1", a);
    a1x = tree.InsertItem(L"a1x", a1);
    b = tree.InsertItem(L"b");
    g_live = 0;
  }
  void TearDown() override {
    g_tree = nullptr;
    // A test may already have destroyed the tree's window.
    if (tree.m_hWnd) tree.DestroyWindow();
    host.DestroyWindow();
    ZkPumpMessages();
  }
  void Attach(HTREEITEM item) {
    // Item data is a bare integer, so the pointer is turned into CmdItemData* first, the type it
    // has to be read back as. From here on the tree owns the object.
    tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(static_cast<CmdItemData*>(new CountedData)));
  }
};

TEST_F(StoreTreeAsan, EveryWayOfFreeingFreesOnce) {
  struct Case {
    const char* what;
    void (*free)(StoreTreeAsan&);
  };
  const Case cases[] = {
      {"branch, then all", [](StoreTreeAsan& t) {
         // The second call meets a branch whose data is already gone; b is not under a, so its
         // object is left for CleanItemData.
         t.tree.DeleteBranchData(t.a);
         t.tree.DeleteBranchData(t.a);
         t.tree.CleanItemData();
       }},
      {"all twice", [](StoreTreeAsan& t) {
         t.tree.CleanItemData();
         t.tree.CleanItemData();
       }},
      {"with the window", [](StoreTreeAsan& t) { t.tree.DestroyWindow(); }},
  };
  // The order of cases matters: the one that destroys the window comes last, since Attach needs a
  // living tree in each round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (HTREEITEM it : {a, a1, a1x, b}) Attach(it);
    ASSERT_EQ(g_live, 4);
    c.free(*this);
    EXPECT_EQ(g_live, 0);
  }
}

TEST_F(StoreTreeAsan, AFunctionThatEmptiesTheDataWhileItRuns) {
  STDGlobeInfo()->AddFunction(L"CleanWhileRunning", &CleanWhileRunning, 0);
  g_tree = &tree;
  g_ran = 0;
  // No data was attached to b here, so the test relies on GetCmdItemData to supply an object. The
  // registered name is the part before the comma.
  tree.GetCmdItemData(b)->m_sFunction = L"CleanWhileRunning,x";
  tree.SelectItem(b);
  EXPECT_EQ(g_ran, 1);
  EXPECT_EQ(tree.GetItemData(b), 0u);
  // The registration is global and would outlast this test.
  STDGlobeInfo()->DelFunction(L"CleanWhileRunning", 0);
}

}  // namespace
