// Keyboard cues: a top-level window opened after a mouse press hides its
// focus marks until a navigation key (Tab, an arrow, Alt) shows them for it
// and every window inside it; WM_CHANGEUISTATE goes up to the top-level
// window, WM_UPDATEUISTATE comes down its hierarchy, WM_QUERYUISTATE answers;
// the controls draw their focus mark (owners get ODS_NOFOCUSRECT) as the cues say.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

#include <string>
#include <vector>

#include "dc_fixture.h"
#include "zktext.h"

namespace keycues {

const WORD kHidden = UISF_HIDEFOCUS | UISF_HIDEACCEL;
enum { IDD_CUES = 4300, IDD_CUES_PAGE, IDC_GO = 201, IDC_TICK, IDC_PAGE_TICK, IDC_ONE };

WORD Cues(HWND h) { return (WORD)SendMessageW(h, WM_QUERYUISTATE, 0, 0); }

// A window of its own takes the input, then goes: what is left is which
// kind of input came last.
HWND Taker() {
  HWND h = CreateWindowExW(0, L"AfxWnd", L"taker", WS_POPUP | WS_VISIBLE, 300, 300, 60, 40, nullptr, nullptr, nullptr,
                           nullptr);
  SetActiveWindow(h);
  SetFocus(h);
  return h;
}
void Click() {
  HWND h = Taker();
  ZkClickWindow(h);
  DestroyWindow(h);
}
void Key() {
  HWND h = Taker();
  ZkPressKey(VK_SHIFT);
  DestroyWindow(h);
}

// A dialog noting the updates of its cues and what its owner-drawn controls are drawn from.
class CCuesDlg : public CDialog {
 public:
  std::vector<WPARAM> updates;
  std::vector<DRAWITEMSTRUCT> drawn;
  afx_msg LRESULT OnUpdateCues(WPARAM wp, LPARAM) {
    updates.push_back(wp);
    return Default();
  }
  afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
    drawn.push_back(*dis);
    CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(0, 200, 0));
  }
  afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) { mis->itemHeight = 16; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCuesDlg, CDialog)
  ON_MESSAGE(WM_UPDATEUISTATE, &CCuesDlg::OnUpdateCues)
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

// A dialog (a button, a check box) holding a DS_CONTROL page with a check
// box of its own, shown and active, the button focused.
struct Pair {
  CCuesDlg dlg;
  CDialog page;
  HWND go = nullptr, tick = nullptr, pageTick = nullptr;
  bool Open(int x) {
    ZkDlgTemplate t(IDD_CUES, L"Cues", x, 0, 200, 110);
    t.PushButton(L"Go", IDC_GO, 8, 8, 50, 14).AutoCheckBox(L"Tick", IDC_TICK, 8, 26, 80, 12);
    ZkDlgTemplate p(IDD_CUES_PAGE, L"", 0, 50, 200, 40, DS_CONTROL | WS_CHILD | WS_VISIBLE);
    p.AutoCheckBox(L"Page tick", IDC_PAGE_TICK, 8, 6, 80, 12);
    if (!dlg.CreateIndirect(&t, nullptr) || !page.CreateIndirect(&p, &dlg)) return false;
    go = dlg.GetDlgItem(IDC_GO)->m_hWnd;
    tick = dlg.GetDlgItem(IDC_TICK)->m_hWnd;
    pageTick = page.GetDlgItem(IDC_PAGE_TICK)->m_hWnd;
    dlg.ShowWindow(SW_SHOW);
    Focus();
    return true;
  }
  void Focus() {
    SetActiveWindow(dlg.m_hWnd);
    dlg.GotoDlgCtrl(CWnd::FromHandle(go));
  }
  std::vector<HWND> All() const { return {dlg.m_hWnd, go, tick, page.m_hWnd, pageTick}; }
  ~Pair() {
    if (page.m_hWnd) page.DestroyWindow();
    if (dlg.m_hWnd) dlg.DestroyWindow();
  }
};

// WM_PAINT a control got since the count was set to 0.
WNDPROC g_classProc = nullptr;
int g_paints = 0;
LRESULT CALLBACK CountPaints(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) ++g_paints;
  return CallWindowProcW(g_classProc, h, msg, wp, lp);
}

class KeyboardCues : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkUseTestFonts();
    ZkResetInput();
  }
  void TearDown() override {
    ZkPumpMessages();
    ZkResetInput();
  }
};

}  // namespace keycues

using namespace keycues;

// A new top-level window takes its cues from the input that came last, and
// each window created inside it (the controls, a page, a later child) from
// its parent.
TEST_F(KeyboardCues, ANewWindowHidesTheFocusMarkWhenTheMouseWasUsedLastAndItsChildrenFollow) {
  struct Case {
    const char* name;
    std::vector<void (*)()> input;
    WORD want;
  } cases[] = {
      {"before any input", {}, 0},
      {"after a click", {Click}, kHidden},
      {"after a key", {Key}, 0},
      {"after a click, then a key", {Click, Key}, 0},
      {"after a key, then a click", {Key, Click}, kHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZkResetInput();
    for (auto in : c.input) in();
    Pair p;
    ASSERT_TRUE(p.Open(0));
    for (HWND h : p.All()) EXPECT_EQ(c.want, Cues(h));
    HWND later = CreateWindowExW(0, L"Button", L"Later", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 100, 8, 50, 14,
                                 p.page.m_hWnd, (HMENU)IDC_ONE, nullptr, nullptr);
    EXPECT_EQ(c.want, Cues(later)) << "a child made later";
  }
}

// A key pressed in one of two dialogs opened after a click: the navigation
// keys show the focus mark in that dialog, its page and their controls (Alt
// the access keys too); other keys show nothing; the other dialog keeps its
// cues hidden.
TEST_F(KeyboardCues, ANavigationKeyShowsTheFocusMarkInItsTopLevelWindowOnly) {
  struct Case {
    const char* name;
    UINT vk;
    WORD want;
  } cases[] = {
      {"Tab", VK_TAB, UISF_HIDEACCEL},   {"Down", VK_DOWN, UISF_HIDEACCEL}, {"Left", VK_LEFT, UISF_HIDEACCEL},
      {"Alt", VK_MENU, 0},               {"a letter", 'Q', kHidden},        {"Shift", VK_SHIFT, kHidden},
      {"F5", VK_F5, kHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZkResetInput();
    Click();
    Pair one, other;
    ASSERT_TRUE(one.Open(0) && other.Open(250));
    one.Focus();
    ASSERT_EQ(one.go, GetFocus());
    ZkPressKey(c.vk);
    for (HWND h : one.All()) EXPECT_EQ(c.want, Cues(h));
    for (HWND h : other.All()) EXPECT_EQ(kHidden, Cues(h)) << "the other dialog";
  }
}

// WM_CHANGEUISTATE asked of any window inside goes to the top-level window,
// which tells its hierarchy once with WM_UPDATEUISTATE when something
// changes; UIS_INITIALIZE follows the last input; a malformed request
// changes nothing.
TEST_F(KeyboardCues, AChangeAskedInsideReachesTheWholeTopLevelWindowOnce) {
  Click();
  Pair p;
  ASSERT_TRUE(p.Open(0));
  struct Step {
    const char* name;
    void (*input)();  // before the request, when given
    WPARAM request;
    WORD want;
    size_t updates;  // WM_UPDATEUISTATE the dialog gets for it
  } steps[] = {
      {"show the focus mark", nullptr, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), UISF_HIDEACCEL, 1},
      {"shown already", nullptr, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), UISF_HIDEACCEL, 0},
      {"hide both", nullptr, MAKEWPARAM(UIS_SET, kHidden), kHidden, 1},
      {"an action there is not", nullptr, MAKEWPARAM(7, UISF_HIDEFOCUS), kHidden, 0},
      {"a cue there is not", nullptr, MAKEWPARAM(UIS_CLEAR, 0x80 | UISF_HIDEFOCUS), kHidden, 0},
      {"initialise after a key", Key, MAKEWPARAM(UIS_INITIALIZE, kHidden), 0, 1},
      {"initialise the focus after a click", Click, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS), UISF_HIDEFOCUS, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.input) s.input();
    p.dlg.updates.clear();
    SendMessageW(p.pageTick, WM_CHANGEUISTATE, s.request, 0);
    for (HWND h : p.All()) EXPECT_EQ(s.want, Cues(h));
    EXPECT_EQ(s.updates, p.dlg.updates.size());
  }
}

// Each control with the focus in a dialog opened after a click draws no
// focus mark (an owner is told ODS_NOFOCUSRECT); Tab, which leaves the
// focus where it is as the dialog's only stop, shows it: the control is
// drawn again (an owner-drawn button's owner asked for its focus) with it.
TEST_F(KeyboardCues, EachFocusedControlDrawsItsMarkOnlyOnceAKeyShowedIt) {
  struct Case {
    const char* name;
    const wchar_t* cls;
    DWORD style;
    bool owner;  // drawn by the dialog: the mark is the owner's to draw, from its state
  } cases[] = {
      {"push button", L"Button", BS_PUSHBUTTON, false},
      {"check box", L"Button", BS_AUTOCHECKBOX, false},
      {"radio button", L"Button", BS_AUTORADIOBUTTON, false},
      {"drop-down list", L"ComboBox", CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, false},
      {"list box", L"ListBox", LBS_NOTIFY | LBS_HASSTRINGS, false},
      {"tree", WC_TREEVIEWW, TVS_HASLINES | TVS_HASBUTTONS, false},
      {"track bar", TRACKBAR_CLASSW, 0, false},
      {"report list", WC_LISTVIEWW, LVS_REPORT, false},
      {"small-icon list", WC_LISTVIEWW, LVS_LIST, false},
      {"owner-drawn button", L"Button", BS_OWNERDRAW, true},
      {"owner-drawn list box", L"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, true},
      {"owner-drawn drop-down list", L"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZkResetInput();
    Click();
    ZkDlgTemplate t(IDD_CUES, L"Cues", 0, 0, 160, 80);
    t.Control(L"Item", IDC_ONE, c.cls, c.style | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 8, 8, 100, 40);
    CCuesDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
    HWND h = dlg.GetDlgItem(IDC_ONE)->m_hWnd;
    if (c.cls == std::wstring(L"ComboBox")) {
      SendMessageW(h, CB_ADDSTRING, 0, (LPARAM)L"Red");
      SendMessageW(h, CB_SETCURSEL, 0, 0);
    } else if (c.cls == std::wstring(L"ListBox")) {
      SendMessageW(h, LB_ADDSTRING, 0, (LPARAM)L"Red");
      SendMessageW(h, LB_SETCURSEL, 0, 0);
    } else if (c.cls == std::wstring(WC_LISTVIEWW)) {
      LVCOLUMNW col{};
      col.mask = LVCF_WIDTH;
      col.cx = 80;
      SendMessageW(h, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
      LVITEMW it{};
      it.mask = LVIF_TEXT | LVIF_STATE;
      it.pszText = const_cast<wchar_t*>(L"Red");
      it.state = it.stateMask = LVIS_FOCUSED;
      SendMessageW(h, LVM_INSERTITEMW, 0, (LPARAM)&it);
    } else if (c.cls == std::wstring(WC_TREEVIEWW)) {
      TVINSERTSTRUCTW ins{};
      ins.hInsertAfter = TVI_LAST;
      ins.item.mask = TVIF_TEXT;
      ins.item.pszText = const_cast<wchar_t*>(L"Red");
      SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, SendMessageW(h, TVM_INSERTITEMW, 0, (LPARAM)&ins));
    }
    dlg.ShowWindow(SW_SHOW);
    dlg.GotoDlgCtrl(CWnd::FromHandle(h));
    ASSERT_EQ(h, GetFocus());
    auto marks = [&] {  // focus marks drawn on the control, or the owner's last state for it
      dlg.drawn.clear();
      HDC rec = CreateCompatibleDC(nullptr);
      ZkDcSetRecording(rec, TRUE);
      DeleteObject(ZkRenderWindow(dlg.m_hWnd, rec));
      int n = 0;
      for (const ZkDcRecord& r : ZkDcRecords(rec)) n += r.hWnd == h && r.op == L"DrawFocusRect";
      DeleteDC(rec);
      return n;
    };
    auto ownerState = [&] {
      UINT st = 0;
      for (const DRAWITEMSTRUCT& d : dlg.drawn)
        if (d.hwndItem == h && (d.itemState & ODS_FOCUS)) st = d.itemState;
      return st;
    };
    const int hidden = marks();
    EXPECT_EQ(0, hidden) << "no mark before a key";
    if (c.owner) EXPECT_EQ((UINT)(ODS_FOCUS | ODS_NOFOCUSRECT | ODS_NOACCEL), ownerState() & 0x0310);

    g_classProc = (WNDPROC)SetWindowLongPtrW(h, GWLP_WNDPROC, (LONG_PTR)CountPaints);
    ValidateRect(h, nullptr);
    g_paints = 0;
    dlg.drawn.clear();
    ZkPressKey(VK_TAB);
    ASSERT_EQ(h, GetFocus()) << "the only stop keeps the focus";
    // Tab shows the focus mark; the access keys wait for Alt
    const UINT focusOnly = ODS_FOCUS | ODS_NOACCEL;
    if (c.owner && c.cls == std::wstring(L"Button"))
      EXPECT_EQ(focusOnly, ownerState() & 0x0310) << "the owner is asked to draw the focus";
    else
      EXPECT_TRUE(g_paints > 0 || GetUpdateRect(h, nullptr, FALSE)) << "drawn again as the mark shows";
    const int shown = marks();
    if (c.owner)
      EXPECT_EQ(focusOnly, ownerState() & 0x0310);
    else
      EXPECT_GE(shown, 1) << "the mark once Tab was pressed";
    dlg.DestroyWindow();
  }
}

// A focused drop-down list shows its choice selected whatever the cues:
// the highlight with the choice written in the highlight's text colour.
TEST_F(KeyboardCues, AFocusedDropDownListShowsItsChoiceSelectedBeforeAndAfterTheMark) {
  Click();
  ZkDlgTemplate t(IDD_CUES, L"Cues", 0, 0, 160, 80);
  t.PushButton(L"Go", IDC_GO, 8, 40, 50, 14).ComboBox(IDC_ONE, 8, 8, 100, 60);
  CCuesDlg dlg;
  ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
  HWND combo = dlg.GetDlgItem(IDC_ONE)->m_hWnd;
  SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)L"Red");
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  dlg.ShowWindow(SW_SHOW);
  auto look = [&](bool* highlight, bool* lightText) {
    HDC rec = CreateCompatibleDC(nullptr);
    ZkDcSetRecording(rec, TRUE);
    DeleteObject(ZkRenderWindow(dlg.m_hWnd, rec));
    *highlight = *lightText = false;
    for (const ZkDcRecord& r : ZkDcRecords(rec)) {
      if (r.hWnd != combo) continue;
      if (r.op == L"FillRect" && r.color == GetSysColor(COLOR_HIGHLIGHT)) *highlight = true;
      if (r.op == L"ExtTextOut" && r.text == L"Red") *lightText = r.color == GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    DeleteDC(rec);
  };
  struct Step {
    const char* name;
    int focus;  // the control focused by the program
    UINT key;   // then pressed, when given
    bool selected;
  } steps[] = {{"not focused", IDC_GO, 0, false},
               {"focused by the program", IDC_ONE, 0, true},
               {"reached by Tab", IDC_GO, VK_TAB, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    dlg.GotoDlgCtrl(dlg.GetDlgItem(s.focus));
    if (s.key) ZkPressKey(s.key);
    ASSERT_EQ(s.selected, GetFocus() == combo);
    bool highlight = false, light = false;
    look(&highlight, &light);
    EXPECT_EQ(s.selected, highlight);
    EXPECT_EQ(s.selected, light);
  }
  EXPECT_EQ(0, Cues(combo) & UISF_HIDEFOCUS);
  dlg.DestroyWindow();
}
