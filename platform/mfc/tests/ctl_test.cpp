// Controls with their state and notifications, driven as a user would.
#include <afxcmn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>


namespace {

// A parent that records the notifications of its children.
class CHost : public CWnd {
 public:
  // Entries stand in order of arrival, so a test can check sequence as well as presence. Tests
  // clear the log just before the step they examine; otherwise notifications from setup would
  // count too.
  std::vector<std::wstring> m_log;
  // Goes back for any code other than m_refuse, and its meaning depends on the code: TRUE accepts
  // the text at the end of a label edit but forbids the edit at its beginning. Set it just around
  // the step that needs it.
  LRESULT m_answer = 0;  // what WM_NOTIFY returns
  // Zero refuses nothing, as the codes used here are nonzero. It wins over m_answer, and must be
  // set back to 0 or later steps of the same test are refused too.
  UINT m_refuse = 0;     // a notification code answered TRUE
  // The low word is the control's id and the high word its notification code, so EN_CHANGE (768)
  // from control 5 is logged as "cmd 5:768".
  BOOL OnCommand(WPARAM w, LPARAM) override {
    m_log.push_back(L"cmd " + std::to_wstring(LOWORD(w)) + L":" + std::to_wstring(HIWORD(w)));
    return TRUE;
  }
  // Writes "ntf id:code", with further fields for three codes. The structure behind l depends on
  // the code, so each cast to a larger one stays inside the test for its own code.
  BOOL OnNotify(WPARAM, LPARAM l, LRESULT* r) override {
    NMHDR* h = (NMHDR*)l;
    std::wstring s = L"ntf " + std::to_wstring(h->idFrom) + L":" + std::to_wstring((int)h->code);
    // The codes are unsigned constants wrapped below zero. The cast logs NM_CLICK as -2, and
    // expected strings must use the same cast to match.
    if (h->code == LVN_ITEMCHANGED) {
      NMLISTVIEW* nm = (NMLISTVIEW*)l;
      // Old and new state are logged as plain numbers holding all state bits, so an expected entry
      // has to include the state image bits as well as the selection.
      s += L" item" + std::to_wstring(nm->iItem) + L" " + std::to_wstring(nm->uOldState) + L"->" +
           std::to_wstring(nm->uNewState);
    }
    if (h->code == TVN_SELCHANGEDW) {
      NMTREEVIEW* nm = (NMTREEVIEW*)l;
      s += L" action" + std::to_wstring(nm->action);
    }
    if (h->code == LVN_ENDLABELEDITW) {
      NMLVDISPINFO* di = (NMLVDISPINFO*)l;
      // A null text pointer is how the list control reports a cancelled edit. It must be told
      // apart before a string is built from it.
      s += di->item.pszText ? std::wstring(L" text=") + di->item.pszText : L" cancelled";
    }
    // Logged before the answer is chosen, so a refused notification still appears in the log.
    m_log.push_back(s);
    *r = h->code == m_refuse ? TRUE : m_answer;
    // TRUE tells MFC that the notification is handled and that *r is the result to return. With
    // FALSE the answer would be dropped.
    return TRUE;
  }
  void OnVScroll(UINT code, UINT pos, CScrollBar*) {
    // The message carries 16 bits of position; going through short keeps a negative position
    // negative in the log.
    m_log.push_back(L"vscroll " + std::to_wstring(code) + L" " + std::to_wstring((int)(short)pos));
  }
  DECLARE_MESSAGE_MAP()
};
// WM_VSCROLL needs a map entry to reach its handler. OnCommand and OnNotify are virtual functions
// and need none.
BEGIN_MESSAGE_MAP(CHost, CWnd)
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

class CtlTest : public ::testing::Test {
 protected:
  // Each test gets a fresh fixture and so an empty log. The controls are locals of the test
  // bodies, so those objects are gone before TearDown destroys this parent.
  CHost host;
  void SetUp() override {
    // The clock is overridden before the window exists and released last in TearDown, so creation,
    // input and destruction all run under it.
    ZkSetClockOverride(0, 9000000);
    ZkResetInput();
    // A fatal failure here makes the test framework skip the test body. The host is visible
    // because a child window does not count as visible under a hidden parent.
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
  }
  void TearDown() override {
    host.DestroyWindow();
    // Handles messages still queued after the destruction, while the overridden clock is in force,
    // so they are not left for the next test.
    ZkPumpMessages();
    ZkClearClockOverride();
  }
  // Compares whole entries. For the codes that OnNotify extends with item, action or text, the
  // bare "ntf id:code" does not match.
  bool Logged(const std::wstring& s) const {
    for (auto& e : host.m_log)
      if (e == s) return true;
    return false;
  }
};

TEST_F(CtlTest, NumberEditRefusesOtherCharactersAndLimitsLength) {
  CEdit e;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_NUMBER, CRect(10, 10, 100, 30), &host, 5));
  e.SetLimitText(4);
  host.m_log.clear();
  // The letter and the dash are refused by ES_NUMBER. Of the seven digits, 1 to 4 fill the limit
  // and give four EN_CHANGE; 5, 6 and 7 each meet a full edit and give three EN_MAXTEXT.
  ZkEnterText(e.m_hWnd, L"1a2-34567");
  CString t;
  e.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"1234");
  // one EN_UPDATE + EN_CHANGE per accepted character; EN_MAXTEXT once full
  int changes = 0, maxed = 0;
  for (auto& s : host.m_log) {
    if (s == L"cmd 5:" + std::to_wstring(EN_CHANGE)) ++changes;
    if (s == L"cmd 5:" + std::to_wstring(EN_MAXTEXT)) ++maxed;
  }
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(maxed, 3);
  // Selects "23" of "1234", so the replacement below leaves "1y4". The letter gets in because
  // ES_NUMBER filters typing, not text set by program.
  e.SetSel(1, 3);
  e.ReplaceSel(L"y");  // not undoable: the undo buffer empties
  EXPECT_FALSE(e.CanUndo());
  // Selects the "y" alone. The replacement gives "1x4" with the caret collapsed behind the new
  // character, at 2, and this time it can be undone.
  e.SetSel(1, 2);
  e.ReplaceSel(L"x", TRUE);
  e.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"1x4");
  int a, b;
  e.GetSel(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(e.CanUndo());
  e.Undo();
  e.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"1y4");
  // SetWindowText resets the modified flag and tells EN_CHANGE
  host.m_log.clear();
  // The digits come from the program here, so the edit does not count as modified although its
  // text changed.
  e.SetWindowText(L"77");
  EXPECT_FALSE(e.GetModify());
  EXPECT_TRUE(Logged(L"cmd 5:" + std::to_wstring(EN_CHANGE)));
}

TEST_F(CtlTest, MultilineEditLines) {
  CEdit e;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(0, 0, 200, 100), &host, 6));
  e.SetWindowText(L"ab\r\ncde\r\nf");
  EXPECT_EQ(e.GetLineCount(), 3);
  EXPECT_EQ(e.LineIndex(1), 4);
  // LineLength takes a character offset, not a line number. Offset 4 lies in "cde", whose length
  // of 3 leaves out the line break.
  EXPECT_EQ(e.LineLength(4), 3);
  EXPECT_EQ(e.LineFromChar(5), 1);
  wchar_t buf[16];
  // GetLine does not put a terminating zero behind the text, so the string below is built from the
  // returned length.
  int n = e.GetLine(1, buf, 16);
  EXPECT_EQ(std::wstring(buf, n), L"cde");
}

TEST_F(CtlTest, ComboSortsFindsByPrefixWithoutCaseAndKeepsData) {
  CComboBox c;
  ASSERT_TRUE(c.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT, CRect(0, 0, 120, 200), &host, 7));
  c.AddString(L"pear");
  c.AddString(L"Apple");
  c.AddString(L"banana");
  // The sort ignores case: Apple, apricot, banana, pear. The third letter puts apricot behind
  // Apple, so it lands at index 1; the indices used below rely on this order.
  int i = c.AddString(L"apricot");
  EXPECT_EQ(i, 1);
  CString t;
  c.GetLBText(0, t);
  EXPECT_EQ(t, L"Apple");
  c.SetItemData(2, 42);
  EXPECT_EQ(c.GetItemData(2), 42u);
  EXPECT_EQ(c.FindString(-1, L"AP"), 0);
  EXPECT_EQ(c.FindString(0, L"ap"), 1);  // searching starts after the given item
  EXPECT_EQ(c.FindString(1, L"ap"), 0);  // and wraps
  EXPECT_EQ(c.FindStringExact(-1, L"BANANA"), 2);
  EXPECT_EQ(c.FindStringExact(-1, L"ban"), CB_ERR);
  // Selects the match as well as finding it: "pear" is at index 3, and its text moves to the edit
  // part, where GetWindowText reads it.
  EXPECT_EQ(c.SelectString(-1, L"pe"), 3);
  c.GetWindowText(t);
  EXPECT_EQ(t, L"pear");
  // An index past the end fails and also clears the selection made before, which is why GetCurSel
  // then gives -1.
  EXPECT_EQ(c.SetCurSel(9), CB_ERR);
  EXPECT_EQ(c.GetCurSel(), -1);
  // The result is the number of strings left, 3 of 4, not an index.
  EXPECT_EQ(c.DeleteString(0), 3);
  EXPECT_EQ(c.GetCount(), 3);
  // typing into the edit part tells CBN_EDITCHANGE
  host.m_log.clear();
  // With CBS_DROPDOWN the editable part is a child window of the combo box, so the typing has to
  // go to that child.
  ZkEnterText(c.GetWindow(GW_CHILD)->m_hWnd, L"x");
  EXPECT_TRUE(Logged(L"cmd 7:" + std::to_wstring(CBN_EDITCHANGE)));
  c.GetWindowText(t);
  EXPECT_EQ(t, L"x");
}

class COwnerCombo : public CComboBox {
 public:
  int m_measured = 0;
  // Windows asks the owner for the size of an item; MFC passes the question from the parent back
  // to this override. The count shows how often that happened, and the height shows that the
  // answer got back.
  void MeasureItem(LPMEASUREITEMSTRUCT m) override {
    ++m_measured;
    m->itemHeight = 30;
  }
};

TEST_F(CtlTest, OwnerDrawComboMeasuresThroughReflection) {
  COwnerCombo c;
  // Variable item heights make the control ask for each string as it is added, hence two calls for
  // two strings. With a fixed height it would not ask per item.
  ASSERT_TRUE(c.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
                       CRect(0, 0, 120, 200), &host, 8));
  c.AddString(L"a");
  c.AddString(L"b");
  EXPECT_EQ(c.m_measured, 2);
  EXPECT_EQ(c.GetItemHeight(1), 30);
}

TEST_F(CtlTest, ListBoxSelectionAndClicks) {
  CListBox lb;
  ASSERT_TRUE(lb.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 100, 200), &host, 9));
  lb.AddString(L"one");
  lb.AddString(L"two");
  lb.AddString(L"three");
  host.m_log.clear();
  // The row height places the click: y = h + 2 is two pixels into the second row, whatever the
  // font.
  int h = lb.GetItemHeight(0);
  ZkClick(lb.m_hWnd, 5, h + 2);
  EXPECT_EQ(lb.GetCurSel(), 1);
  EXPECT_TRUE(Logged(L"cmd 9:" + std::to_wstring(LBN_SELCHANGE)));
  // The key goes to the window with the focus, which the click has given to the list box.
  // Selection moves on from row 1 to row 2.
  ZkPressKey(VK_DOWN);
  EXPECT_EQ(lb.GetCurSel(), 2);
  CString t;
  lb.GetText(2, t);
  EXPECT_EQ(t, L"three");
  ZkDoubleClick(lb.m_hWnd, 5, 2);
  EXPECT_TRUE(Logged(L"cmd 9:" + std::to_wstring(LBN_DBLCLK)));
}

TEST_F(CtlTest, ListControlReportViewItemsStateAndNotifications) {
  CListCtrl lc;
  ASSERT_TRUE(lc.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 400, 300), &host, 10));
  // Check boxes are kept as state images, 1 for unchecked and 2 for checked. They occupy bits of
  // the item state and so show up in the state changes logged below.
  lc.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
  EXPECT_EQ(lc.InsertColumn(0, L"Name", LVCFMT_LEFT, 100), 0);
  EXPECT_EQ(lc.InsertColumn(1, L"Size", LVCFMT_RIGHT, 80), 1);
  EXPECT_EQ(lc.GetHeaderCtrl()->GetItemCount(), 2);
  // These are row positions, not lasting handles. They hold until SortItems reorders the rows;
  // after that the test uses literal indices.
  int a = lc.InsertItem(0, L"alpha");
  int b = lc.InsertItem(1, L"beta");
  int g = lc.InsertItem(2, L"gamma");
  lc.SetItemText(a, 1, L"3");
  lc.SetItemText(b, 1, L"1");
  lc.SetItemText(g, 1, L"2");
  lc.SetItemData(a, 30);
  lc.SetItemData(b, 10);
  lc.SetItemData(g, 20);
  EXPECT_EQ(lc.GetItemText(b, 1), L"1");
  // Asking for a column that does not exist gives an empty string, not a failure.
  EXPECT_EQ(lc.GetItemText(b, 5), L"");
  // a click selects the row, then NM_CLICK follows
  host.m_log.clear();
  CRect r;
  lc.GetItemRect(1, &r, LVIR_BOUNDS);
  // x = 50 is beyond the check box but inside the first column, 100 wide, so this click selects.
  // The later one at x = 3 hits the box and toggles it.
  ZkClick(lc.m_hWnd, 50, r.top + 2);
  EXPECT_EQ(lc.GetSelectedCount(), 1u);
  EXPECT_EQ(lc.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(lc.GetSelectionMark(), 1);
  ASSERT_FALSE(host.m_log.empty());
  // Being the last entry proves the order: the selection changes had all been told before
  // NM_CLICK.
  EXPECT_EQ(host.m_log.back(), L"ntf 10:" + std::to_wstring((int)NM_CLICK));
  // In numbers the entry ends in "item1 4096->4099": state image 1 is 4096, selected adds 2 and
  // focused adds 1.
  std::wstring changed = L"ntf 10:" + std::to_wstring((int)LVN_ITEMCHANGED) + L" item1 " +
                         std::to_wstring(INDEXTOSTATEIMAGEMASK(1)) + L"->" +
                         std::to_wstring(INDEXTOSTATEIMAGEMASK(1) | LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_TRUE(Logged(changed));
  // check boxes toggle with a click on the state image
  EXPECT_FALSE(lc.GetCheck(0));
  lc.GetItemRect(0, &r, LVIR_BOUNDS);
  ZkClick(lc.m_hWnd, 3, r.top + 2);
  EXPECT_TRUE(lc.GetCheck(0));
  // a refused change does not happen
  host.m_refuse = LVN_ITEMCHANGING;
  // The question comes before a change made by program too, so the TRUE answer leaves row 2
  // unselected.
  lc.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(lc.GetItemState(2, LVIS_SELECTED), 0u);
  // Must be lifted here, or selecting row 2 further down would be refused as well.
  host.m_refuse = 0;
  // sorting by item data with a callback keeps data and texts together
  lc.SortItems([](LPARAM x, LPARAM y, LPARAM) { return (int)(x - y); }, 0);
  // The data 30, 10, 20 sort to beta, gamma, alpha. Texts, data, selection and mark all have to
  // move with their rows.
  EXPECT_EQ(lc.GetItemText(0, 0), L"beta");
  EXPECT_EQ(lc.GetItemText(2, 0), L"alpha");
  EXPECT_EQ(lc.GetItemData(1), 20u);
  EXPECT_EQ(lc.GetSelectionMark(), 0);  // the mark follows its item
  LVFINDINFO fi{};
  fi.flags = LVFI_PARAM;
  // 30 is alpha's data, now at row 2. The second search matches the beginning of the text without
  // regard to case, so "GA" finds gamma at row 1.
  fi.lParam = 30;
  EXPECT_EQ(lc.FindItem(&fi), 2);
  fi.flags = LVFI_STRING | LVFI_PARTIAL;
  fi.psz = L"GA";
  EXPECT_EQ(lc.FindItem(&fi), 1);
  // walking the selection
  lc.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  // Beta has been selected since the click and sits at row 0 after the sort; alpha at row 2 was
  // just added. The walk must skip gamma between them.
  std::vector<int> sel;
  POSITION pos = lc.GetFirstSelectedItemPosition();
  while (pos) sel.push_back(lc.GetNextSelectedItem(pos));
  EXPECT_EQ(sel, (std::vector<int>{0, 2}));
  // a column click goes through the header
  host.m_log.clear();
  // The first column takes 100 pixels, so x = 120 falls on the second header. The click is made on
  // the header window, yet the parent hears of it under the list's id 10.
  ZkClick(lc.GetHeaderCtrl()->m_hWnd, 120, 3);
  EXPECT_TRUE(Logged(L"ntf 10:" + std::to_wstring((int)LVN_COLUMNCLICK)));
  // Removes beta, so gamma is row 0. Once the name column goes too, the size column becomes column
  // 0 and shows gamma's "2".
  EXPECT_TRUE(lc.DeleteItem(0));
  EXPECT_EQ(lc.GetItemCount(), 2);
  EXPECT_TRUE(lc.DeleteColumn(0));
  EXPECT_EQ(lc.GetItemText(0, 0), L"2");  // sub-items moved with the columns
}

TEST_F(CtlTest, ListControlLabelEditing) {
  CListCtrl lc;
  ASSERT_TRUE(lc.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, CRect(0, 0, 400, 300), &host, 11));
  lc.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
  lc.InsertItem(0, L"old");
  // The edit belongs to the list control and exists for this one edit. The pointer is fetched
  // again for the next edit, not kept.
  CEdit* e = lc.EditLabel(0);
  ASSERT_NE(e, nullptr);
  ZkEnterText(e->m_hWnd, L"new");
  host.m_answer = TRUE;  // accept the text
  // The key reaches the label's edit, which has the focus, and ends the edit. The host is asked at
  // that moment, so its answer must already be set.
  ZkPressKey(VK_RETURN);
  host.m_answer = 0;  // else the next LVN_BEGINLABELEDIT would refuse
  EXPECT_EQ(lc.GetItemText(0, 0), L"new");
  EXPECT_TRUE(Logged(L"ntf 11:" + std::to_wstring((int)LVN_ENDLABELEDITW) + L" text=new"));
  e = lc.EditLabel(0);
  ASSERT_NE(e, nullptr);
  ZkEnterText(e->m_hWnd, L"other");
  // Escape ends the edit without a text: the host sees a null pointer, logged as "cancelled", and
  // the label keeps "new".
  ZkPressKey(VK_ESCAPE);
  EXPECT_EQ(lc.GetItemText(0, 0), L"new");
  EXPECT_TRUE(Logged(L"ntf 11:" + std::to_wstring((int)LVN_ENDLABELEDITW) + L" cancelled"));
  host.m_answer = 0;
}

TEST_F(CtlTest, TreeItemsExpandSelectAndCheck) {
  CTreeCtrl tc;
  ASSERT_TRUE(tc.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES, CRect(0, 0, 300, 300),
                        &host, 12));
  HTREEITEM root = tc.InsertItem(L"root");
  HTREEITEM b = tc.InsertItem(L"b", root);
  // TVI_SORT places the item by its text among its siblings, without regard to case, so "A" goes
  // before "b". TVI_FIRST then puts "c" in front of both: c, A, b.
  HTREEITEM a = tc.InsertItem(L"A", root, TVI_SORT);
  HTREEITEM c = tc.InsertItem(L"c", root, TVI_FIRST);
  tc.SetItemData(b, 7);
  // Counts the root and its three children, although the root is still collapsed.
  EXPECT_EQ(tc.GetCount(), 4u);
  EXPECT_EQ(tc.GetChildItem(root), c);
  EXPECT_EQ(tc.GetNextSiblingItem(c), a);  // sorted before b
  EXPECT_EQ(tc.GetNextSiblingItem(a), b);
  EXPECT_EQ(tc.GetParentItem(b), root);
  EXPECT_EQ(tc.GetItemData(b), 7u);
  EXPECT_TRUE(tc.ItemHasChildren(root));
  // TVM_EXPAND notifies the first time only
  host.m_log.clear();
  EXPECT_TRUE(tc.Expand(root, TVE_EXPAND));
  EXPECT_TRUE(Logged(L"ntf 12:" + std::to_wstring((int)TVN_ITEMEXPANDINGW)));
  tc.Expand(root, TVE_COLLAPSE);
  // Cleared after the collapse, so the empty log below speaks for the second expansion alone.
  host.m_log.clear();
  tc.Expand(root, TVE_EXPAND);
  EXPECT_TRUE(host.m_log.empty());
  EXPECT_TRUE(tc.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);
  // selecting by program: TVC_UNKNOWN; a click: NM_CLICK first, then the selection
  host.m_log.clear();
  tc.SelectItem(a);
  EXPECT_EQ(tc.GetSelectedItem(), a);
  EXPECT_TRUE(Logged(L"ntf 12:" + std::to_wstring((int)TVN_SELCHANGEDW) + L" action" + std::to_wstring(TVC_UNKNOWN)));
  CRect r;
  // TRUE asks for the rectangle of the text only, so the click lands on the label and not on the
  // button or the check box.
  tc.GetItemRect(b, &r, TRUE);
  host.m_log.clear();
  ZkClick(tc.m_hWnd, r.left + 2, r.top + 2);
  EXPECT_EQ(tc.GetSelectedItem(), b);
  {
    // Gives the position of the first entry with this code, or the log's size if there is none.
    // The second comparison below therefore proves that TVN_SELCHANGINGW was logged, and the first
    // then proves it of NM_CLICK.
    auto at = [&](int code) {
      auto it = std::find(host.m_log.begin(), host.m_log.end(), L"ntf 12:" + std::to_wstring(code));
      return (int)(it - host.m_log.begin());
    };
    EXPECT_LT(at((int)NM_CLICK), at((int)TVN_SELCHANGINGW));
    EXPECT_LT(at((int)TVN_SELCHANGINGW), (int)host.m_log.size());
  }
  // check boxes
  EXPECT_FALSE(tc.GetCheck(c));
  tc.SetCheck(c, TRUE);
  EXPECT_TRUE(tc.GetCheck(c));
  // a refused selection change keeps the old one
  host.m_refuse = TVN_SELCHANGINGW;
  tc.SelectItem(c);
  EXPECT_EQ(tc.GetSelectedItem(), b);
  host.m_refuse = 0;
  // deleting the selected item moves the selection; every deleted item is told
  host.m_log.clear();
  // b is the last child, so the selection falls back to the sibling before it.
  tc.DeleteItem(b);
  EXPECT_EQ(tc.GetSelectedItem(), a);
  tc.DeleteAllItems();
  int deleted = 0;
  for (auto& s : host.m_log)
    if (s == L"ntf 12:" + std::to_wstring((int)TVN_DELETEITEMW)) ++deleted;
  // One for b and three for A, c and the root; the log is not cleared between the two deletions.
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(tc.GetCount(), 0u);
  EXPECT_EQ(tc.GetSelectedItem(), nullptr);
}

// A tree taller than its window: the bar shows while the rows do not fit,
// and its arrows, the wheel and the keys bring the rows below into view.
TEST_F(CtlTest, ATreeTallerThanItsWindowScrollsByBarWheelAndKeys) {
  CTreeCtrl tc;
  ASSERT_TRUE(tc.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 200, 200), &host, 14));
  // All items are at the top level, so an index in this vector is also the row number in the tree.
  std::vector<HTREEITEM> rows;
  for (int i = 0; i < 40; i++) rows.push_back(tc.InsertItem((L"folder " + std::to_wstring(i)).c_str()));
  // The scroll bar is brought up to date through queued messages, so they must run before its
  // style and range are read.
  ZkPumpMessages();
  ASSERT_TRUE(tc.GetStyle() & WS_VSCROLL) << "forty rows do not fit in 200 pixels";
  const int page = (int)tc.GetVisibleCount();
  // The sums below need a page larger than the three rows of a wheel notch and smaller than the
  // whole tree.
  ASSERT_GT(page, 3);
  ASSERT_LT(page, 40);
  SCROLLINFO si{sizeof si, SIF_ALL};
  ASSERT_TRUE(tc.GetScrollInfo(SB_VERT, &si));
  EXPECT_EQ(0, si.nMin);
  // The bar counts rows, not pixels: 0 to 39 with a page of visible rows, so the farthest position
  // is 40 - page.
  EXPECT_EQ(39, si.nMax);
  EXPECT_EQ(page, (int)si.nPage);
  EXPECT_EQ(0, si.nPos);
  auto first = [&] { return tc.GetFirstVisibleItem(); };
  // Turns the first visible handle into a row number; a handle not in the vector would give 40.
  auto firstRow = [&] { return (int)(std::find(rows.begin(), rows.end(), first()) - rows.begin()); };
  // the bar's lower arrow, clicked: one row down; the page below the thumb: a page
  CRect client;
  tc.GetClientRect(&client);
  // The client area ends where the bar begins, so half a bar's width past its right edge is the
  // middle of the bar.
  const int bar = client.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
  ZkClick(tc.m_hWnd, bar, client.bottom - 2);
  EXPECT_EQ(1, firstRow());
  // Four pixels above the lower arrow is the track below the thumb. A page is added to the one row
  // already scrolled: with 12 visible rows, 13.
  ZkClick(tc.m_hWnd, bar, client.bottom - GetSystemMetrics(SM_CYVSCROLL) - 4);
  EXPECT_EQ(1 + page, firstRow());
  EXPECT_EQ(1 + page, tc.GetScrollPos(SB_VERT));
  // a click lands on the row drawn there
  CRect r;
  ASSERT_TRUE(tc.GetItemRect(rows[firstRow()], &r, TRUE));
  EXPECT_EQ(0, r.top);
  ZkClick(tc.m_hWnd, r.left + 2, r.top + 2);
  EXPECT_EQ(rows[1 + page], tc.GetSelectedItem());
  // the wheel: three rows a notch, never past the ends
  tc.SetFocus();
  ZkMouseWheel(-WHEEL_DELTA);
  // Three rows on from 1 + page. The 30 notches that follow ask for 90 rows each way and stop at
  // row 0 and at 40 - page.
  EXPECT_EQ(4 + page, firstRow());
  ZkMouseWheel(WHEEL_DELTA * 30);
  EXPECT_EQ(0, firstRow());
  ZkMouseWheel(-WHEEL_DELTA * 30);
  EXPECT_EQ(40 - page, firstRow());
  // keys move the selection and the rows follow it
  ZkPressKey(VK_HOME);
  EXPECT_EQ(rows[0], tc.GetSelectedItem());
  EXPECT_EQ(0, firstRow());
  ZkPressKey(VK_NEXT);
  ZkPressKey(VK_NEXT);
  // A page key moves the selection by page - 1 rows: to the last visible row, then as far again.
  // With 12 visible rows that is row 22, shown at the bottom, so row 11 is the first.
  EXPECT_EQ(rows[2 * (page - 1)], tc.GetSelectedItem());
  EXPECT_EQ(2 * (page - 1) - page + 1, firstRow());
  ZkPressKey(VK_END);
  EXPECT_EQ(rows[39], tc.GetSelectedItem());
  EXPECT_EQ(40 - page, firstRow());
  // From row 39 at the bottom, this many steps end one row above the first visible one, so the
  // view has to follow by exactly one row.
  for (int i = 0; i < page; i++) ZkPressKey(VK_UP);
  EXPECT_EQ(rows[39 - page], tc.GetSelectedItem());
  EXPECT_EQ(39 - page, firstRow());
  // selecting by program shows the item; rows deleted until all fit take the bar away
  tc.SelectItem(rows[2]);
  EXPECT_EQ(2, firstRow());
  // Deletes from the end and keeps rows 0 to 2. The view stood at row 2, so it must also return to
  // the top once everything fits.
  for (int i = 39; i >= 3; i--) tc.DeleteItem(rows[i]);
  ZkPumpMessages();
  EXPECT_FALSE(tc.GetStyle() & WS_VSCROLL);
  EXPECT_EQ(rows[0], first());
}

// The wheel turns the list under the pointer while an edit elsewhere keeps
// the keyboard: three rows a notch (the system's setting), never above the
// first; the focus stays where it was.
TEST_F(CtlTest, TheWheelScrollsTheListUnderThePointerWhileTheFocusIsElsewhere) {
  // Stands to the right of all three lists, so the pointer is not over it while the wheel turns.
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(500, 10, 700, 40), &host, 30));
  CListBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 150, 150), &host, 31));
  CListCtrl report;
  ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(160, 0, 310, 150), &host, 32));
  report.InsertColumn(0, L"name", LVCFMT_LEFT, 120);
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(320, 0, 470, 150), &host, 33));
  std::vector<HTREEITEM> rows;
  for (int i = 0; i < 40; i++) {
    const std::wstring t = L"row " + std::to_wstring(i);
    box.AddString(t.c_str());
    report.InsertItem(i, t.c_str());
    rows.push_back(tree.InsertItem(t.c_str()));
  }
  ZkPumpMessages();
  struct Case {
    // The controls report their first row in different ways; the function hides that, and the name
    // tells which one failed.
    const char* name;
    CWnd* list;
    std::function<int()> top;
  } cases[] = {
      {"list box", &box, [&] { return box.GetTopIndex(); }},
      {"report list", &report, [&] { return report.GetTopIndex(); }},
      {"tree", &tree,
       [&] { return (int)(std::find(rows.begin(), rows.end(), tree.GetFirstVisibleItem()) - rows.begin()); }},
  };
  for (const Case& c : cases) {
    // Repeated for each case so that each starts with the keyboard in the edit, whatever the case
    // before did.
    edit.SetFocus();
    // The point (40, 40) is inside each of the lists, which are 150 pixels square. The pointer
    // alone decides which one the wheel turns.
    ZkMouseMoveTo(c.list->m_hWnd, 40, 40);
    ASSERT_EQ(0, c.top()) << c.name;
    ZkMouseWheel(-WHEEL_DELTA);
    EXPECT_EQ(3, c.top()) << c.name;
    // Two notches in one message count as six rows: 3 + 6 = 9. The ten notches back would be 30
    // rows and stop at 0.
    ZkMouseWheel(-2 * WHEEL_DELTA);
    EXPECT_EQ(9, c.top()) << c.name;
    ZkMouseWheel(WHEEL_DELTA * 10);
    EXPECT_EQ(0, c.top()) << c.name;
    EXPECT_EQ(edit.m_hWnd, ::GetFocus()) << c.name;
  }
}

// The parent told of a click on a check box still reads the old state; the box
// flips once the notification returns.
class CCheckWatcher : public CWnd {
 public:
  CTreeCtrl* m_tree = nullptr;
  HTREEITEM m_item = nullptr;
  std::vector<BOOL> m_seen;
  BOOL OnNotify(WPARAM, LPARAM l, LRESULT* r) override {
    // The tree also notifies while it is being created and filled, when m_tree is still null. The
    // pointer is used for clicks alone, so it must be set before the first click.
    if (((NMHDR*)l)->code == (UINT)NM_CLICK) m_seen.push_back(m_tree->GetCheck(m_item));
    *r = 0;
    return TRUE;
  }
};

TEST_F(CtlTest, TreeCheckBoxFlipsAfterTheClickIsTold) {
  CCheckWatcher parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr));
  CTreeCtrl tc;
  ASSERT_TRUE(tc.Create(WS_CHILD | WS_VISIBLE | TVS_CHECKBOXES, CRect(0, 0, 300, 300), &parent, 13));
  HTREEITEM item = tc.InsertItem(L"item");
  parent.m_tree = &tc;
  parent.m_item = item;
  CRect r;
  tc.GetItemRect(item, &r, TRUE);
  // -1 means not found yet. The loop goes left from the label, pixel by pixel, until the tree
  // itself reports the check box, so no box size is assumed.
  CPoint box(-1, -1);
  for (int x = r.left - 1; x >= 0 && box.x < 0; x--) {
    UINT flags = 0;
    if (tc.HitTest(CPoint(x, r.CenterPoint().y), &flags) == item && (flags & TVHT_ONITEMSTATEICON))
      box = CPoint(x, r.CenterPoint().y);
  }
  ASSERT_GE(box.x, 0);
  ZkClick(tc.m_hWnd, box.x, box.y);
  // The second click is at the same spot; resetting the input makes it start afresh instead of
  // continuing the first.
  ZkResetInput();
  ZkClick(tc.m_hWnd, box.x, box.y);
  ASSERT_EQ(parent.m_seen.size(), 2u);
  // The values read during the two clicks are unchecked, then checked. The second click clears the
  // box again, so it ends unchecked.
  EXPECT_FALSE(parent.m_seen[0]);
  EXPECT_TRUE(parent.m_seen[1]);
  EXPECT_FALSE(tc.GetCheck(item));
  parent.m_tree = nullptr;
  tc.DestroyWindow();
  parent.DestroyWindow();
}

TEST_F(CtlTest, TreeSortChildrenByCallbackAndTextCallbacks) {
  class CCallbackHost : public CHost {
   public:
    // Replaces the logging handler: nothing is recorded, and m_refuse and m_answer have no effect
    // on this host.
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT* r) override {
      NMHDR* h = (NMHDR*)l;
      if (h->code == TVN_GETDISPINFOW) {
        // The mask says which fields the tree is asking for; the others are left alone.
        NMTVDISPINFO* di = (NMTVDISPINFO*)l;
        if (di->item.mask & TVIF_TEXT) wcscpy(di->item.pszText, L"called");
        if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = 1;
      }
      *r = 0;
      return TRUE;
    }
  } cbHost;
  ASSERT_TRUE(cbHost.CreateEx(0, nullptr, L"cb", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr));
  CTreeCtrl tc;
  ASSERT_TRUE(tc.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &cbHost, 13));
  TVINSERTSTRUCT is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  // Neither the text nor the child count is stored with the item. The tree asks its parent for
  // them when needed, so the two checks below read what the host answers.
  is.item.pszText = LPSTR_TEXTCALLBACK;
  is.item.cChildren = I_CHILDRENCALLBACK;
  HTREEITEM lazy = tc.InsertItem(&is);
  EXPECT_EQ(tc.GetItemText(lazy), L"called");
  // True without a single child inserted: the answer of 1 is enough, which lets a program add
  // children late.
  EXPECT_TRUE(tc.ItemHasChildren(lazy));
  HTREEITEM p = tc.InsertItem(L"p");
  // The number is both the text and the item data, inserted as 3, 1, 2. The callback compares the
  // data, so the order in the texts shows the result.
  for (int v : {3, 1, 2}) tc.InsertItem(TVIF_TEXT | TVIF_PARAM, std::to_wstring(v).c_str(), 0, 0, 0, 0, v, p, TVI_LAST);
  TVSORTCB sc{p, [](LPARAM x, LPARAM y, LPARAM) { return (int)(x - y); }, 0};
  tc.SortChildrenCB(&sc);
  HTREEITEM k = tc.GetChildItem(p);
  std::wstring order;
  // Joins the children's texts in sibling order: "123" after the sort, where the insertion order
  // would give "312".
  for (; k; k = tc.GetNextSiblingItem(k)) order += (LPCTSTR)tc.GetItemText(k);
  EXPECT_EQ(order, L"123");
  cbHost.DestroyWindow();
}

// A tree's rows and a tab control's tabs without a font of their own hold the
// system font's text at any resolution of the screen, its size growing with
// it; a tab is as wide as its text, wide characters included.
TEST_F(CtlTest, RowsAndTabsWithoutAFontHoldTheSystemFontsTextAtAnyResolution) {
  struct Restore {
    // A failed ASSERT leaves the function at once. The destructor still puts the resolution back,
    // so later tests are not run at 144 or 192.
    ~Restore() { ZkSetScreenDpi(96); }
  } restore;
  for (int dpi : {96, 144, 192}) {
    SCOPED_TRACE(dpi);
    ZkSetScreenDpi(dpi);
    // Taken after the resolution is set, so the measured text is the yardstick for this pass.
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    // The sample has an accented capital, a letter with a descender and a wide character, so its
    // height covers more than plain letters would.
    SIZE text{0, 0};
    ::GetTextExtentPoint32W(dc, L"\u00c1g\u6587", 3, &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    // The floor grows with the resolution: 8 pixels at 96, 12 at 144, 16 at 192. It guards the
    // later checks against a font that stays small.
    ASSERT_GT(text.cy, dpi / 12) << "the system font grows with the resolution";
    // The controls are created anew in each pass, after the change of resolution, so their sizes
    // are worked out for it.
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &host, 31));
    HTREEITEM first = tree.InsertItem(L"rectangle"), second = tree.InsertItem(L"triangle");
    CRect a, b;
    ASSERT_TRUE(tree.GetItemRect(first, &a, FALSE) && tree.GetItemRect(second, &b, FALSE));
    // The distance between the tops of two neighbouring rows is the row height, which must be at
    // least that of the text.
    EXPECT_GE(b.top - a.top, text.cy) << "the rows overlap";
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 310, 300, 400), &host, 32));
    tabs.InsertItem(0, L"Draw");
    tabs.InsertItem(1, L"\u7ed8\u5236");  // "draw": wide characters
    ASSERT_TRUE(tabs.GetItemRect(0, &a));
    EXPECT_GE(a.Height(), text.cy) << "the tab cuts its text";
    for (int i : {0, 1}) {
      const CString label = i ? L"\u7ed8\u5236" : L"Draw";
      HDC wide = ::GetDC(nullptr);
      HGDIOBJ was = ::SelectObject(wide, ::GetStockObject(DEFAULT_GUI_FONT));
      SIZE need{0, 0};
      ::GetTextExtentPoint32W(wide, label, label.GetLength(), &need);
      ::SelectObject(wide, was);
      ::ReleaseDC(nullptr, wide);
      ASSERT_TRUE(tabs.GetItemRect(i, &a));
      // Strictly greater: the tab needs some room beside its text.
      EXPECT_GT(a.Width(), need.cx) << "the tab cuts its text, " << i;
    }
    tree.DestroyWindow();
    tabs.DestroyWindow();
  }
}

TEST_F(CtlTest, TabToolTipsAndMinimumWidth) {
  CTabCtrl plain, tipped;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), &host, 21));
  ASSERT_TRUE(tipped.Create(WS_CHILD | WS_VISIBLE | TCS_TOOLTIPS, CRect(0, 120, 300, 220), &host, 22));
  EXPECT_EQ(plain.GetToolTips(), nullptr);
  CToolTipCtrl* tips = tipped.GetToolTips();
  ASSERT_NE(tips, nullptr);
  // Kept as a plain window handle because the tool tip goes with the tab control; later its
  // existence can be checked without touching the object.
  const HWND tipWnd = tips->GetSafeHwnd();
  EXPECT_EQ(tips->GetToolCount(), 0);  // the owner adds the tools

  // A tool over a tab shows its text when the pointer rests there.
  tipped.InsertItem(0, L"A");
  tipped.InsertItem(1, L"Longer");
  CRect a, b;
  tipped.GetItemRect(0, &a);
  tipped.GetItemRect(1, &b);
  tips->AddTool(&tipped, L"tip A", &a, 1);
  // The pointer position is in the tab control's client coordinates, like the rectangle given to
  // AddTool. Its centre is certainly inside the tool.
  MSG m = {tipped.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(a.CenterPoint().x, a.CenterPoint().y)};
  tips->RelayEvent(&m);
  EXPECT_TRUE(::IsWindowVisible(tipWnd));

  // Narrow tabs widen to the minimum; wide ones keep their width.
  EXPECT_EQ(tipped.SetMinTabWidth(60), -1);
  CRect a2, b2;
  tipped.GetItemRect(0, &a2);
  tipped.GetItemRect(1, &b2);
  EXPECT_EQ(a2.Width(), std::max(60, a.Width()));
  EXPECT_EQ(b2.Width(), std::max(60, b.Width()));
  EXPECT_EQ(tipped.SetMinTabWidth(-1), 60);
  tipped.GetItemRect(0, &a2);
  EXPECT_EQ(a2.Width(), a.Width());

  // Another tool tip may take over; the control's own goes with the control.
  CToolTipCtrl other;
  ASSERT_TRUE(other.Create(&host));
  // Replacing the tool tip does not destroy the old one: it is put back two lines below. The other
  // one belongs to the test and outlives the tab control.
  tipped.SetToolTips(&other);
  EXPECT_EQ(tipped.GetToolTips()->GetSafeHwnd(), other.GetSafeHwnd());
  tipped.SetToolTips(tips);
  tipped.DestroyWindow();
  EXPECT_FALSE(::IsWindow(tipWnd));
  EXPECT_TRUE(::IsWindow(other.GetSafeHwnd()));
  plain.DestroyWindow();
  other.DestroyWindow();
}

TEST_F(CtlTest, TabSpinProgressSliderHotKeyDateTime) {
  CTabCtrl tab;
  ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 14));
  tab.InsertItem(0, L"First");
  tab.InsertItem(1, L"Second");
  EXPECT_EQ(tab.GetCurSel(), 0);
  CRect r;
  tab.GetItemRect(1, &r);
  host.m_log.clear();
  ZkClick(tab.m_hWnd, r.left + 2, r.top + 2);
  EXPECT_EQ(tab.GetCurSel(), 1);
  EXPECT_TRUE(Logged(L"ntf 14:" + std::to_wstring((int)TCN_SELCHANGE)));
  // The click on the first tab now asks and is told no, so the second tab stays current.
  host.m_refuse = TCN_SELCHANGING;
  tab.GetItemRect(0, &r);
  ZkClick(tab.m_hWnd, r.left + 2, r.top + 2);
  EXPECT_EQ(tab.GetCurSel(), 1);
  host.m_refuse = 0;

  CEdit buddy;
  // UDS_AUTOBUDDY takes the sibling window just before the spin control, so the edit has to be
  // created immediately ahead of it.
  ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 250, 60, 270), &host, 15));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, CRect(0, 0, 16, 20),
                          &host, 16));
  EXPECT_EQ(spin.GetBuddy(), &buddy);
  spin.SetRange32(0, 5);
  // With UDS_SETBUDDYINT the spin control writes its position into the buddy as text, hence the
  // "4".
  spin.SetPos32(4);
  CString t;
  buddy.GetWindowText(t);
  EXPECT_EQ(t, L"4");
  host.m_log.clear();
  // From 4 the first step reaches 5, the end of the range; the second one is held there.
  ZkSpinStep(spin.m_hWnd, +1);
  ZkSpinStep(spin.m_hWnd, +1);  // stays at the top
  EXPECT_EQ(spin.GetPos32(), 5);
  EXPECT_TRUE(Logged(L"ntf 16:" + std::to_wstring((int)UDN_DELTAPOS)));
  {
    // it shows its two arrow buttons, the upper one over the lower one
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 40, 40);
    HGDIOBJ old = SelectObject(mem, bmp);
    // Recording keeps the drawing calls, so the test can look at what was drawn and where instead
    // of comparing pixels.
    ZkDcSetRecording(mem, TRUE);
    spin.SendMessage(WM_PRINTCLIENT, (WPARAM)mem, PRF_CLIENT);
    std::vector<UINT> arrows;
    std::vector<LONG> tops;
    for (const ZkDcRecord& r : ZkDcRecords(mem))
      if (r.op == L"DrawFrameControl") {
        // The low byte tells the kind of button. State bits such as pushed or inactive lie above
        // it and must not disturb the comparison.
        arrows.push_back(r.flags & 0xFF);
        tops.push_back(r.rect.top);
      }
    EXPECT_EQ((std::vector<UINT>{DFCS_SCROLLUP, DFCS_SCROLLDOWN}), arrows);
    // A failed EXPECT does not stop the test, so the size is checked before the two entries are
    // read.
    if (tops.size() == 2) EXPECT_LT(tops[0], tops[1]);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
  }
  EXPECT_TRUE(Logged(L"vscroll " + std::to_wstring(SB_THUMBPOSITION) + L" 5"));
  buddy.SetWindowText(L"2");  // the user typed into the buddy
  // The step starts from the number in the buddy, not from the last position: 2 - 1 = 1, where the
  // old 5 would have given 4.
  ZkSpinStep(spin.m_hWnd, -1);
  EXPECT_EQ(spin.GetPos32(), 1);

  CProgressCtrl pb;
  ASSERT_TRUE(pb.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 10), &host, 17));
  pb.SetRange32(0, 50);
  pb.SetStep(20);
  pb.StepIt();
  pb.StepIt();
  // Two steps of 20 stay inside the range of 50. A position of 500 is cut to 50 and not refused;
  // the slider below treats 20 the same way with its end of 10.
  EXPECT_EQ(pb.GetPos(), 40);
  pb.SetPos(500);
  EXPECT_EQ(pb.GetPos(), 50);

  CSliderCtrl sl;
  ASSERT_TRUE(sl.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &host, 18));
  sl.SetRange(0, 10);
  sl.SetPos(20);
  EXPECT_EQ(sl.GetPos(), 10);

  CHotKeyCtrl hk;
  ASSERT_TRUE(hk.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &host, 19));
  hk.SetFocus();
  // The helper takes the modifiers as mouse-style MK_ flags; the control gives them back as
  // HOTKEYF_ flags.
  ZkPressKey('Q', MK_CONTROL | MK_SHIFT);
  WORD vk, mods;
  hk.GetHotKey(vk, mods);
  EXPECT_EQ(vk, 'Q');
  EXPECT_EQ(mods, HOTKEYF_CONTROL | HOTKEYF_SHIFT);
  // it shows its key as the system writes it
  auto shown = [&] {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 100, 20);
    HGDIOBJ old = SelectObject(mem, bmp);
    ZkDcSetRecording(mem, TRUE);
    hk.SendMessage(WM_PRINTCLIENT, (WPARAM)mem, PRF_CLIENT);
    std::wstring text;
    // All texts drawn are joined, so the comparison also fails if the control draws something
    // besides the key.
    for (const ZkDcRecord& r : ZkDcRecords(mem)) text += r.text;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    return text;
  };
  EXPECT_EQ(L"Ctrl + Shift + Q", shown());
  hk.SetHotKey(VK_F4, HOTKEYF_ALT);
  EXPECT_EQ(L"Alt + F4", shown());
  // Key 0 without modifiers clears the hot key. The control then shows a character of its own
  // instead of staying blank.
  hk.SetHotKey(0, 0);
  EXPECT_EQ(L"\x65E0", shown());

  CDateTimeCtrl dt;
  // DTS_SHOWNONE allows the state without a date, which the null pick at the end of this test
  // needs.
  ASSERT_TRUE(dt.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, CRect(0, 0, 100, 20), &host, 20));
  // The third field is the day of the week, so 29 is the day of the month: the leap day of 2024.
  SYSTEMTIME st{2024, 2, 0, 29, 10, 30, 0, 0};
  host.m_log.clear();
  ZkDateTimePick(dt.m_hWnd, &st);
  SYSTEMTIME got{};
  EXPECT_EQ(dt.GetTime(&got), (DWORD)GDT_VALID);
  EXPECT_EQ(got.wDay, 29);
  EXPECT_TRUE(Logged(L"ntf 20:" + std::to_wstring((int)DTN_DATETIMECHANGE)));
  ZkDateTimePick(dt.m_hWnd, nullptr);
  EXPECT_EQ(dt.GetTime(&got), (DWORD)GDT_NONE);
}

TEST_F(CtlTest, ImageListsKeepTheirImages) {
  CImageList il;
  ASSERT_TRUE(il.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4));
  CBitmap strip;
  // Three images of 16 by 16 side by side. The width of 48 is divided by the image width, so one
  // Add gives three images and returns the index of the first, 0.
  std::vector<DWORD> px(48 * 16, 0x00FF0000);
  ASSERT_TRUE(strip.CreateBitmap(48, 16, 1, 32, px.data()));
  EXPECT_EQ(il.Add(&strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(il.GetImageCount(), 3);
  // The icon becomes the fourth image, index 3. Removing one afterwards brings the count back to
  // 3.
  EXPECT_EQ(il.Add(LoadIconW(nullptr, IDI_APPLICATION)), 3);
  IMAGEINFO info;
  ASSERT_TRUE(il.GetImageInfo(1, &info));
  EXPECT_EQ(CRect(info.rcImage), CRect(0, 0, 16, 16));
  EXPECT_TRUE(il.Remove(0));
  EXPECT_EQ(il.GetImageCount(), 3);
  CListCtrl lc;
  ASSERT_TRUE(lc.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 100, 100), &host, 21));
  lc.SetImageList(&il, LVSIL_SMALL);
  // Compares the underlying handles, since the returned object need not be the same C++ object as
  // il.
  EXPECT_EQ(lc.GetImageList(LVSIL_SMALL)->GetSafeHandle(), il.GetSafeHandle());
}

}  // namespace

namespace {

TEST_F(CtlTest, CheckListBoxTogglesByClickAndSpace) {
  CCheckListBox cl;
  ASSERT_TRUE(cl.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 150, 150),
                        &host, 30));
  cl.AddString(L"a");
  cl.AddString(L"b");
  cl.SetCheck(1, 1);
  EXPECT_EQ(cl.GetCheck(1), 1);
  host.m_log.clear();
  ZkClick(cl.m_hWnd, 2, 2);  // on the check box of item 0
  EXPECT_EQ(cl.GetCheck(0), 1);
  EXPECT_TRUE(Logged(L"cmd 30:" + std::to_wstring(CLBN_CHKCHANGE)));
  // The click has given the list the focus and made item 0 current, so the space bar toggles the
  // same item back.
  ZkPressKey(VK_SPACE);
  EXPECT_EQ(cl.GetCheck(0), 0);
  cl.Enable(1, FALSE);
  int h = cl.GetItemHeight(1);
  ZkClick(cl.m_hWnd, 2, h + 2);
  EXPECT_EQ(cl.GetCheck(1), 1);  // a disabled item keeps its state
  // the state moves with its item
  cl.InsertString(0, L"first");
  // "b", checked at index 1, is at index 2 after the insertion in front.
  EXPECT_EQ(cl.GetCheck(2), 1);
}

}  // namespace

namespace {

TEST_F(CtlTest, ATreeWiderThanItselfScrollsSidewaysToShowALongNameWhole) {
  struct Case {
    const char* name;
    DWORD style;
    // Says whether the tree should get a horizontal bar; the second half of the test branches on
    // it.
    bool bar;
  } cases[] = {
      {"plain tree", TVS_HASBUTTONS | TVS_LINESATROOT, true},
      {"no horizontal bar asked", TVS_HASBUTTONS | TVS_LINESATROOT | TVS_NOHSCROLL, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | k.style, CRect(0, 0, 120, 200), &host, 40));
    HTREEITEM root = tree.InsertItem(L"图库");
    HTREEITEM deep =
        tree.InsertItem(L"a folder whose name is much longer than the tree is wide, as library folders are", root);
    // The long item must be shown to have a rectangle, so its parent is expanded before anything
    // is measured.
    tree.Expand(root, TVE_EXPAND);
    ZkPumpMessages();  // the bars follow once the changes are done
    RECT client, label;
    tree.GetClientRect(&client);
    ASSERT_TRUE(tree.GetItemRect(deep, &label, TRUE));
    // Makes sure that the name really is cut off at the start; without that the scrolling checks
    // would prove nothing.
    ASSERT_GT(label.right, client.right);
    SCROLLINFO si{sizeof si, SIF_ALL};
    // A bar has something to scroll when its range, nMax + 1 units from 0, is larger than the
    // page. With a page of 100, nMax must be at least 100.
    const bool shown = tree.GetScrollInfo(SB_HORZ, &si) && si.nMax > 0 && (int)si.nPage <= si.nMax;
    EXPECT_EQ(shown, k.bar);
    tree.SendMessage(WM_HSCROLL, SB_RIGHT);
    // Item rectangles are in client coordinates and move with the scrolling, so the old one is no
    // use here.
    ASSERT_TRUE(tree.GetItemRect(deep, &label, TRUE));
    if (k.bar) {
      EXPECT_LE(label.right, client.right + 1) << "the name's end comes into view";
      // a click where the label now stands finds it
      UINT flags = 0;
      // Ten pixels inside the right end of the label, a part that was out of view before. Hit
      // testing has to take the scroll position into account to find it.
      EXPECT_EQ(tree.HitTest(CPoint(label.right - 10, (label.top + label.bottom) / 2), &flags), deep);
      EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
      tree.SendMessage(WM_HSCROLL, SB_LEFT);
      ASSERT_TRUE(tree.GetItemRect(root, &label, TRUE));
      EXPECT_GT(label.left, 0) << "back at the left the rows stand where they began";
    } else {
      // The same scroll message is sent to the tree without a bar; the label must still reach past
      // the right edge.
      EXPECT_GT(label.right, client.right) << "a tree without the bar does not scroll";
    }
    tree.DestroyWindow();
  }
}

}  // namespace
