// The command tree driven as a user would: synthetic clicks and double-clicks
// with a recording named function.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>
#include <commctrl.h>
#include <wndzk.h>
#include <zkwin.h>

#include <string>
#include <vector>

#include "CmdTreeCtrl.h"
#include "STDGlobeInfo.h"

namespace store_cmdtree {

// Clicks on a real tree control run functions registered by name, and those functions log what
// they were given, so a test can compare the log with the clicks. The fixture builds a host window
// with a four-item tree, registers RecA and RecB, and turns items into points to click. The log
// and the watched tree are globals because the registered functions take no arguments. Other tests
// leave the clicks aside and check the data attached to items: its defaults, its order, its
// release and the tips made from it.
struct Call {
  std::wstring name;
  std::vector<std::wstring> params;
  BOOL checked = FALSE;  // the watched item's box while the function ran
};
std::vector<Call> g_calls;
CCmdTreeCtrl* g_tree = nullptr;
HTREEITEM g_watched = nullptr;

// Reads the parameters and the watched box during the call, since a test looking afterwards could
// not tell whether the box changed before or after the function ran.
void Record(const wchar_t* name) {
  Call c;
  c.name = name;
  // Eight slots are enough for two comma parameters and the six empty ones that follow them.
  for (int i = 0; i < 8; i++) c.params.push_back((LPCWSTR)STDGlobeInfo()->GetParameter(i));
  if (g_tree && g_watched) c.checked = g_tree->GetCheck(g_watched);
  g_calls.push_back(c);
}
void RecA() { Record(L"RecA"); }
void RecB() { Record(L"RecB"); }

// Counts live data objects, so a double or missing delete shows.
int g_live = 0;
// The count goes up on construction and down on destruction: above zero at the end means a leak,
// below zero a second delete.
struct CountedData : TCmdItemData {
  CountedData() { g_live++; }
  ~CountedData() override { g_live--; }
};

class CmdTreeTest : public ::testing::Test {
 protected:
  CWnd host;
  CCmdTreeCtrl tree;
  HTREEITEM a = nullptr, a1 = nullptr, a2 = nullptr, b = nullptr;
  void SetUp() override {
    ZkSetClockOverride(0, 9000000);
    ZkResetInput();
    STDGlobeInfo()->AddFunction(L"RecA", &RecA, 0);
    STDGlobeInfo()->AddFunction(L"RecB", &RecB, 0);
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr));
    // TVS_CHECKBOXES gives the items the state icons that BoxPoint looks for.
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES,
                            CRect(0, 0, 400, 400), &host, 77));
    a = tree.InsertItem(L"alpha");
    a1 = tree.InsertItem(L"a-one", a);
    a2 = tree.InsertItem(L"a-two", a);
    b = tree.InsertItem(L"beta");
    // Cleared after the insertions, so a test starts with an empty log whatever they caused.
    g_calls.clear();
    g_tree = &tree;
    g_watched = nullptr;
  }
  void TearDown() override {
    // Reset first, so that a function run during the teardown does not ask a destroyed tree for a
    // check state.
    g_tree = nullptr;
    // A test may have destroyed the tree already, as the one about freeing data does.
    if (tree.m_hWnd) tree.DestroyWindow();
    host.DestroyWindow();
    // Leftover messages are handled while the two functions are still registered.
    ZkPumpMessages();
    STDGlobeInfo()->DelFunction(L"RecA", 0);
    STDGlobeInfo()->DelFunction(L"RecB", 0);
    ZkClearClockOverride();
  }
  // TRUE asks for the rectangle of the text alone. An item under a collapsed parent has no
  // rectangle, so expand the parent before asking for its point.
  CPoint LabelPoint(HTREEITEM item) {
    CRect r;
    tree.GetItemRect(item, &r, TRUE);
    return CPoint(r.left + 2, r.top + r.Height() / 2);
  }
  // Walks left from the label, one pixel at a time at mid-height, until the hit test reports this
  // item's state icon. That way no icon size or indent is assumed.
  CPoint BoxPoint(HTREEITEM item) {
    CRect r;
    tree.GetItemRect(item, &r, TRUE);
    for (int x = r.left - 1; x >= 0; x--) {
      UINT flags = 0;
      if (tree.HitTest(CPoint(x, r.top + r.Height() / 2), &flags) == item && (flags & TVHT_ONITEMSTATEICON))
        return CPoint(x, r.top + r.Height() / 2);
    }
    ADD_FAILURE() << "no check box";
    return CPoint();
  }
  void Click(CPoint p) {
    ZkClick(tree.m_hWnd, p.x, p.y);
    ZkResetInput();  // the next click is not taken for a double-click
  }
};

TEST_F(CmdTreeTest, SelectionAndDoubleClickRunTheItemFunction) {
  struct Case {
    const char* what;
    int mode;
    const wchar_t* function;
    bool doubleClick;
    std::vector<std::wstring> expect;  // name then first two parameters, per call
    bool expanded;
  };
  const std::vector<Case> cases = {
      {"mode 0 selection, comma parameters", 0, L"RecA,LINE,x", false, {L"RecA", L"LINE", L"x"}, false},
      {"mode 0 plain name, six empty parameters", 0, L"RecB", false, {L"RecB", L"", L""}, false},
      {"no function runs nothing", 0, L"", false, {}, false},
      {"mode 1 selection runs nothing", 1, L"RecA", false, {}, false},
      {"mode 1 double-click runs, no expand", 1, L"RecA,C", true, {L"RecA", L"C", L""}, false},
      {"mode 0 double-click: ran on selection, then expands", 0, L"RecA", true, {L"RecA", L"", L""}, true},
      {"mode 1 double-click without function expands", 1, L"", true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Moves the selection away from a, so that the click on a is a change of selection in each
    // case.
    tree.SelectItem(b);
    tree.Expand(a, TVE_COLLAPSE);
    // Comes after the selection and collapse above, so their effects do not count as results.
    g_calls.clear();
    tree.m_nRunMode = c.mode;
    // The data object is created by the first call and kept, so each case overwrites the function
    // the previous one left.
    tree.GetCmdItemData(a)->m_sFunction = c.function;
    CPoint p = LabelPoint(a);
    if (c.doubleClick) {
      ZkDoubleClick(tree.m_hWnd, p.x, p.y);
      ZkResetInput();
    } else {
      Click(p);
    }
    EXPECT_EQ(tree.GetSelectedItem(), a);
    // Flattens the log to three strings per call: "RecA,LINE,x" gives RecA, LINE, x. A function
    // that ran twice would give six strings and fail the comparison.
    std::vector<std::wstring> got;
    for (const Call& call : g_calls) {
      got.push_back(call.name);
      got.push_back(call.params[0]);
      got.push_back(call.params[1]);
      for (int i = 2; i < 8; i++) EXPECT_EQ(call.params[i], L"") << i;
    }
    EXPECT_EQ(got, c.expect);
    EXPECT_EQ((tree.GetItemState(a, TVIS_EXPANDED) & TVIS_EXPANDED) != 0, c.expanded);
  }
}

// With one comma parameter in slot 0, the six empty ones take slots 1 to 6.
TEST_F(CmdTreeTest, SixEmptyParametersFollowTheCommaOnes) {
  tree.GetCmdItemData(a)->m_sFunction = L"RecA,FRAME";
  Click(LabelPoint(a));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].params[0], L"FRAME");
  for (int i = 1; i < 7; i++) EXPECT_EQ(g_calls[0].params[i], L"") << i;
}

// The click lands on b's box while a stays selected, and it is a's function that runs.
TEST_F(CmdTreeTest, TickingABoxRunsTheSelectedItemsFunctionWithTheNewState) {
  tree.GetCmdItemData(a)->m_sFunction = L"RecA,tick";
  tree.SelectItem(a);
  // Drops whatever selecting a logged, so that the first entry comes from the box.
  g_calls.clear();
  g_watched = b;
  ASSERT_FALSE(tree.GetCheck(b));
  Click(BoxPoint(b));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].name, L"RecA");
  EXPECT_EQ(g_calls[0].params[0], L"tick");
  EXPECT_TRUE(g_calls[0].checked);  // the function saw the box's new state
  EXPECT_TRUE(tree.GetCheck(b));
  EXPECT_EQ(tree.GetSelectedItem(), a);
  // and back off
  Click(BoxPoint(b));
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_FALSE(g_calls[1].checked);
  EXPECT_FALSE(tree.GetCheck(b));
  // a selected item without function: the box flips, nothing runs
  tree.GetCmdItemData(a)->m_sFunction.Empty();
  // The third click ticks the box again, but the log stays at two calls.
  Click(BoxPoint(b));
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_TRUE(tree.GetCheck(b));
}

TEST_F(CmdTreeTest, ItemDataDefaultsAndViewsInTreeOrder) {
  TCmdItemData* d = tree.GetCmdItemData(a);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(tree.GetCmdItemData(a), d);  // created once
  EXPECT_TRUE(d->m_sToolTip.IsEmpty());
  EXPECT_TRUE(d->m_sFunction.IsEmpty());
  EXPECT_EQ(d->m_pView, nullptr);
  EXPECT_EQ(d->m_pObject, nullptr);
  // three levels; views are only compared as pointers
  HTREEITEM a1x = tree.InsertItem(L"a-one-x", a1);
  CView* v[5];
  // Distinct made-up addresses from 0x1000 to 0x5000; they must not be dereferenced.
  for (int i = 0; i < 5; i++) v[i] = reinterpret_cast<CView*>(0x1000 * (i + 1));
  // Filled in from the last item to the first, so a result in the order of assignment would come
  // out reversed and fail.
  tree.GetCmdItemData(b)->m_pView = v[4];
  tree.GetCmdItemData(a2)->m_pView = v[3];
  tree.GetCmdItemData(a1x)->m_pView = v[2];
  tree.GetCmdItemData(a1)->m_pView = v[1];
  tree.GetCmdItemData(a)->m_pView = v[0];
  tree.GetCmdItemData(tree.InsertItem(L"no view", a));  // data without a view is skipped
  CArray<CView*, CView*> all;
  tree.GetAllItemDataView(all);
  // Parents come before their children: a, a1, a1x, a2, b.
  ASSERT_EQ(all.GetSize(), 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(all[i], v[i]) << i;
  CArray<CView*, CView*> below;
  tree.GetItemDataView(a, below);
  // The starting item a is left out, and so is b, which is not below it.
  ASSERT_EQ(below.GetSize(), 3);
  EXPECT_EQ(below[0], v[1]);
  EXPECT_EQ(below[1], v[2]);
  EXPECT_EQ(below[2], v[3]);
}

TEST_F(CmdTreeTest, DataIsFreedExactlyOnce) {
  // Converted to CmdItemData* before it becomes a number, because the number keeps no type and a
  // derived object's address need not equal that of its base part.
  auto attach = [&](HTREEITEM item) { tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(static_cast<CmdItemData*>(new CountedData))); };
  g_live = 0;
  HTREEITEM a1x = tree.InsertItem(L"a-one-x", a1);
  for (HTREEITEM it : {a, a1, a2, a1x, b}) attach(it);
  ASSERT_EQ(g_live, 5);
  tree.DeleteBranchData(a);  // a1, a2, a1x; not a itself
  // Three of the five objects hung below a; those of a and b remain.
  EXPECT_EQ(g_live, 2);
  EXPECT_NE(tree.GetItemData(a), 0u);
  // The item's data is set back to zero, which is why the second call finds nothing to delete.
  EXPECT_EQ(tree.GetItemData(a1), 0u);
  tree.DeleteBranchData(a);  // nothing left below
  EXPECT_EQ(g_live, 2);
  tree.CleanItemData();
  EXPECT_EQ(g_live, 0);
  tree.CleanItemData();
  EXPECT_EQ(g_live, 0);
  // Attached afresh, so that destroying the window has five objects to free.
  for (HTREEITEM it : {a, a1, a2, a1x, b}) attach(it);
  ASSERT_EQ(g_live, 5);
  tree.DestroyWindow();
  EXPECT_EQ(g_live, 0);
}

TEST_F(CmdTreeTest, TipsOverLabelsOnly) {
  // In this code page the character used for the long tip takes two bytes, which the ANSI limits
  // below depend on.
  ZkSetAnsiCodePage(936);
  // Restores the code page on leaving the test, also when an ASSERT returns early.
  struct Restore {
    ~Restore() { ZkSetAnsiCodePage(0); }
  } restore;
  TOOLINFO ti{};
  // no data: the label
  CPoint p = LabelPoint(b);
  INT_PTR id = tree.OnToolHitTest(p, &ti);
  // The tool's id is the item handle itself, and the notifications further down pass it back in
  // idFrom.
  ASSERT_EQ(id, reinterpret_cast<INT_PTR>(b));
  CRect label;
  tree.GetItemRect(b, &label, TRUE);
  EXPECT_EQ(CRect(ti.rect), label);
  EXPECT_EQ(ti.uId, reinterpret_cast<UINT_PTR>(b));
  EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACKW);
  // nothing over the blank area, the box or right of the label
  EXPECT_EQ(tree.OnToolHitTest(CPoint(390, 390), &ti), -1);
  EXPECT_EQ(tree.OnToolHitTest(BoxPoint(b), &ti), -1);
  EXPECT_EQ(tree.OnToolHitTest(CPoint(label.right + 20, label.CenterPoint().y), &ti), -1);

  std::wstring longTip;
  for (int i = 0; i < 100; i++) longTip += L"图";
  struct Case {
    const char* what;
    bool data;
    std::wstring tip;
    std::wstring wide;  // what the wide notification holds
  };
  // The label case has to come first: later cases give b a data object, and it stays. The text
  // buffer holds 80 characters including the closing zero, so the long tip keeps the blank, the
  // "a" and 77 more, 79 in all.
  const std::vector<Case> cases = {
      {"label", false, L"", L"beta"},
      {"blank + tip", true, L"说明 tip", L" 说明 tip"},
      {"empty tip: one blank", true, L"", L" "},
      {"long tip cut at 79 characters", true, L"a" + longTip, L" a" + longTip.substr(0, 77)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.data) tree.GetCmdItemData(b)->m_sToolTip = c.tip.c_str();
    // A fresh, zeroed structure, so text from an earlier case cannot pass for an answer.
    NMTTDISPINFOW w{};
    w.hdr.hwndFrom = host.m_hWnd;  // stands for the tip window
    w.hdr.idFrom = reinterpret_cast<UINT_PTR>(b);
    w.hdr.code = TTN_NEEDTEXTW;
    tree.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&w));
    // The answer is written into the structure's own buffer, with no outside string to keep alive.
    ASSERT_EQ(w.lpszText, w.szText);
    EXPECT_EQ(std::wstring(w.szText), c.wide);
    NMTTDISPINFOA an{};
    an.hdr.hwndFrom = host.m_hWnd;
    an.hdr.idFrom = reinterpret_cast<UINT_PTR>(b);
    an.hdr.code = TTN_NEEDTEXTA;
    tree.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&an));
    ASSERT_EQ(an.lpszText, an.szText);
    std::wstring full = c.data ? L" " + c.tip : L"beta";
    CStringA expect(CString(full.c_str()));
    if (c.tip.size() > 80) {
      // " a" and 38 two-byte characters: 78 bytes; the 79th would split one
      EXPECT_EQ(strlen(an.szText), 78u);
      CString back(an.szText);
      EXPECT_EQ(std::wstring((LPCWSTR)back), L" a" + longTip.substr(0, 38));
    } else {
      EXPECT_STREQ(an.szText, (LPCSTR)expect);
    }
  }
  // a tool that is the window itself is not answered
  NMTTDISPINFOW self{};
  self.hdr.hwndFrom = host.m_hWnd;
  self.hdr.idFrom = reinterpret_cast<UINT_PTR>(tree.m_hWnd);
  self.hdr.code = TTN_NEEDTEXTW;
  self.uFlags = TTF_IDISHWND;
  tree.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&self));
  // The structure started zeroed, so a null pointer shows that the tree left it alone.
  EXPECT_EQ(self.lpszText, nullptr);
}

// A tree whose window asks for its tips in the ANSI form.
class AnsiTipTree : public CCmdTreeCtrl {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A tip window sends WM_NOTIFYFORMAT to learn which form its owner wants; with this answer it
    // asks by TTN_NEEDTEXTA.
    if (message == WM_NOTIFYFORMAT) return NFR_ANSI;
    return CCmdTreeCtrl::WindowProc(message, wParam, lParam);
  }
};

// The pointer resting on the tree, as the window layer's tip filter sees it.
TEST_F(CmdTreeTest, TipsFollowThePointerOverLabels) {
  ZkSetAnsiCodePage(936);
  struct Restore {
    ~Restore() { ZkSetAnsiCodePage(0); }
  } restore;
  std::wstring longTip;
  for (int i = 0; i < 100; i++) longTip += L"图";
  AnsiTipTree ansi;
  // Placed to the right of the first tree, which ends at 400, so the pointer can reach both.
  ASSERT_TRUE(ansi.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(410, 0, 590, 400), &host, 78));
  HTREEITEM solo = ansi.InsertItem(L"solo");
  tree.GetCmdItemData(a)->m_sToolTip = L"说明";
  tree.GetCmdItemData(a2)->m_sToolTip = (L"a" + longTip).c_str();
  ansi.GetCmdItemData(solo)->m_sToolTip = (L"a" + longTip).c_str();
  // Needed before a2 is asked for its label, and before b's is measured, since opening a moves b
  // down.
  tree.Expand(a, TVE_EXPAND);
  auto tipAfterMove = [](CTreeCtrl& t, CPoint p) -> std::wstring {
    ZkMouseMoveTo(t.m_hWnd, p.x, p.y);
    HWND tip = ZkFilterToolTipWindow(t.m_hWnd);
    if (!tip || !::IsWindowVisible(tip)) return L"<none>";
    wchar_t text[128] = {0};
    ::GetWindowTextW(tip, text, 128);
    return text;
  };
  // Does the work of LabelPoint for either of the two trees.
  auto labelOf = [](CTreeCtrl& t, HTREEITEM item) {
    CRect r;
    t.GetItemRect(item, &r, TRUE);
    return CPoint(r.left + 2, r.top + r.Height() / 2);
  };
  CRect label;
  tree.GetItemRect(b, &label, TRUE);
  struct Case {
    const char* what;
    CTreeCtrl* t;
    CPoint at;
    std::wstring tip;
  };
  // The points are worked out here, once, so the layout must not change while the cases run.
  const std::vector<Case> cases = {
      {"label without data", &tree, labelOf(tree, b), L"beta"},
      {"blank and the tip", &tree, labelOf(tree, a), L" 说明"},
      {"blank area", &tree, CPoint(390, 390), L"<none>"},
      {"right of the label", &tree, CPoint(label.right + 20, label.CenterPoint().y), L"<none>"},
      {"check box", &tree, BoxPoint(b), L"<none>"},
      {"wide: 79 characters", &tree, labelOf(tree, a2), L" a" + longTip.substr(0, 77)},
      {"ANSI: whole characters within 79 bytes", &ansi, labelOf(ansi, solo), L" a" + longTip.substr(0, 38)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tipAfterMove(*c.t, c.at), c.tip);
  }
  // a press hides it
  tipAfterMove(tree, labelOf(tree, b));
  // The move just before brought the tip up again, so there is something for the press to hide.
  ZkMouseDown(tree.m_hWnd, labelOf(tree, b).x, labelOf(tree, b).y);
  EXPECT_FALSE(::IsWindowVisible(ZkFilterToolTipWindow(tree.m_hWnd)));
  ZkResetInput();
  // The fixture's teardown covers its own tree and host, not this one.
  ansi.DestroyWindow();
}

}  // namespace store_cmdtree
