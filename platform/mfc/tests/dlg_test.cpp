// Dialogs driven as a user would: templates, modal runs answered by a
// script, data exchange, validation that keeps the dialog open, keyboard
// navigation and the order of notifications.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Builds dialogs from templates held in memory, drives them with simulated keys and clicks, and
// compares values, focus and notifications with what is expected. The fixture points the resource
// lookup at kModule before a test runs, so a dialog finds its template there by number. Modal
// tests queue their steps in a CZkUiScript before DoModal, because that call returns only after
// the dialog has closed; a callback returns the button to press, or 0 when it has already acted.
// Modeless tests call Create, act directly and destroy the window themselves. CTestDlg gathers its
// notifications in m_events, which a test clears just before the step it measures.
enum {
  IDD_TEST = 900,
  IDC_NAME = 1001,
  IDC_COUNT,
  IDC_SCALE,
  IDC_KIND,
  IDC_FLAG,
  IDC_LIST_BOX,
  IDC_R1,
  IDC_R2,
  IDC_R3,
  IDC_APPLY,
  IDD_OUTER = 910,
  IDD_INNER,
  IDD_INNER_PLAIN,
  IDC_A = 1101,
  IDC_B,
  IDC_C1,
  IDC_C2,
  IDD_OUTER_KEYS = 920,
  IDD_INNER_KEYS,
  IDD_INNER_KEYS_PLAIN,
  IDC_D1 = 1201,
  IDC_D2,
  IDC_D3,
};

// An arbitrary value used purely as a lookup key for the templates. Tests that need another set of
// templates use a different value, so that the same dialog number can exist in both.
const HINSTANCE kModule = (HINSTANCE)0x7700;

// Runs its body once per process, however many tests call it through SetUp. A test that removes
// this module's templates would therefore leave the later tests without them, so the tests below
// remove only the handles they introduced.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  ZkDlgTemplate t(IDD_TEST, L"Test", 0, 0, 220, 160);
  // The order of the calls is the Tab order. WS_GROUP on "One" starts the radio group and WS_GROUP
  // on "Apply" ends it, which is what lets DDX_Radio count One, Two, Three as 0, 1, 2 and keeps
  // the arrow keys among those three.
  t.LText(L"Name:", IDC_STATIC, 7, 7, 40, 8)
      .EditText(IDC_NAME, 50, 5, 100, 14)
      .EditText(IDC_COUNT, 50, 22, 40, 14)
      .EditText(IDC_SCALE, 50, 39, 40, 14)
      .ComboBox(IDC_KIND, 50, 56, 100, 80)
      .AutoCheckBox(L"Flag", IDC_FLAG, 50, 73, 60, 10)
      .ListBox(IDC_LIST_BOX, 50, 86, 100, 30)
      .AutoRadioButton(L"One", IDC_R1, 160, 5, 40, 10, WS_GROUP | WS_TABSTOP)
      .AutoRadioButton(L"Two", IDC_R2, 160, 17, 40, 10)
      .AutoRadioButton(L"Three", IDC_R3, 160, 29, 40, 10)
      .PushButton(L"Apply", IDC_APPLY, 160, 100, 50, 14, WS_GROUP)
      .DefPushButton(L"OK", IDOK, 110, 140, 50, 14)
      .PushButton(L"Cancel", IDCANCEL, 165, 140, 50, 14);
  AfxRegisterDialog(kModule, t);
  ZkDlgTemplate outer(IDD_OUTER, L"Outer", 0, 0, 200, 120);
  outer.EditText(IDC_A, 5, 5, 60, 14).PushButton(L"B", IDC_B, 5, 22, 40, 14);
  AfxRegisterDialog(kModule, outer);
  // The two child templates differ in DS_CONTROL alone, so a difference in keyboard behaviour
  // between them comes from that style.
  for (int idd : {(int)IDD_INNER, (int)IDD_INNER_PLAIN}) {
    ZkDlgTemplate inner(idd, L"", 0, 40, 200, 60, WS_CHILD | (idd == IDD_INNER ? DS_CONTROL : 0));
    inner.AutoCheckBox(L"C1", IDC_C1, 5, 5, 60, 10).AutoCheckBox(L"C2", IDC_C2, 5, 20, 60, 10);
    AfxRegisterDialog(kModule, inner);
  }
  ZkDlgTemplate outerKeys(IDD_OUTER_KEYS, L"Outer", 0, 0, 200, 120);
  // The label has to stand directly before the edit box: a label cannot take the focus, so its
  // access key E goes to the control that follows it, IDC_A.
  outerKeys.LText(L"&Edge:", IDC_STATIC, 5, 7, 30, 8)
      .EditText(IDC_A, 40, 5, 60, 14)
      .PushButton(L"&B", IDC_B, 5, 22, 40, 14);
  AfxRegisterDialog(kModule, outerKeys);
  for (int idd : {(int)IDD_INNER_KEYS, (int)IDD_INNER_KEYS_PLAIN}) {
    ZkDlgTemplate inner(idd, L"", 0, 40, 200, 60, WS_CHILD | (idd == IDD_INNER_KEYS ? DS_CONTROL : 0));
    // The group opened by "Dashed" has no later WS_GROUP to close it, so it runs to the end of the
    // template. Down from D1 gives D2, and Up from D1 wraps round to D3.
    inner.AutoCheckBox(L"&Colour", IDC_C1, 5, 5, 60, 10)
        .AutoRadioButton(L"&Dashed", IDC_D1, 5, 20, 60, 10, WS_GROUP | WS_TABSTOP)
        .AutoRadioButton(L"Dotted", IDC_D2, 5, 32, 60, 10)
        .AutoRadioButton(L"Solid", IDC_D3, 5, 44, 60, 10);
    AfxRegisterDialog(kModule, inner);
  }
}

// A dialog that notes the commands its controls send.
class CNotingDlg : public CDialog {
 public:
  explicit CNotingDlg(UINT idd) : CDialog(idd) {}
  std::vector<int> m_commands;

 protected:
  // Clicks are noted before the base class handles them, so a handler that closes the dialog
  // cannot hide one. Only notifications sent to this window arrive here; a check box in a child
  // dialog notifies the child, its own parent, and leaves m_commands empty.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) m_commands.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
};

// The values set here are what a new dialog shows, and the tests compare against them: "start", 3,
// 1.5, the second combo entry, the flag off and the first radio button. After OK the same members
// hold what the user left; after a cancel they keep what they had, unless an earlier OK failed
// part way through the exchange.
class CTestDlg : public CDialog {
 public:
  CTestDlg() : CDialog(IDD_TEST) {}
  CString m_name = L"start";
  int m_count = 3;
  double m_scale = 1.5;
  int m_kind = 1;
  int m_flag = 0;
  int m_radio = 0;
  CComboBox m_combo;
  std::vector<std::wstring> m_events;
  int m_applied = 0;

  // Runs in both directions, filling the controls at start-up and reading them on OK. A failed
  // conversion or range check throws, so the lines after it are skipped: with 101 in the count
  // box, m_count is already 101 when DDV_MinMaxInt fails, and the scale and everything below it
  // are not read. The range check must directly follow the exchange of its own control, since that
  // is the one that gets the focus back.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_KIND, m_combo);
    DDX_Text(pDX, IDC_NAME, m_name);
    DDX_Text(pDX, IDC_COUNT, m_count);
    DDV_MinMaxInt(pDX, m_count, 0, 100);
    DDX_Text(pDX, IDC_SCALE, m_scale);
    DDX_CBIndex(pDX, IDC_KIND, m_kind);
    DDX_Check(pDX, IDC_FLAG, m_flag);
    DDX_Radio(pDX, IDC_R1, m_radio);
  }
  BOOL OnInitDialog() override {
    // The entries must exist before the base call, which runs DoDataExchange and selects entry
    // m_kind; with an empty list, index 1 would select nothing. m_combo is not attached until that
    // same exchange, hence GetDlgItem here. The list keeps the order of insertion, so 0 is Line, 1
    // is Arc and 2 is Circle.
    CComboBox* c = (CComboBox*)GetDlgItem(IDC_KIND);
    c->AddString(L"Line");
    c->AddString(L"Arc");
    c->AddString(L"Circle");
    CDialog::OnInitDialog();
    m_events.push_back(L"init");
    // TRUE leaves the initial focus to the dialog manager, which gives it to the first tab stop.
    // TabMovesFocusInOrderWithNotifications relies on that.
    return TRUE;
  }
  afx_msg void OnNameChange() { m_events.push_back(L"name-change"); }
  afx_msg void OnNameFocus() { m_events.push_back(L"name-setfocus"); }
  afx_msg void OnNameKill() { m_events.push_back(L"name-killfocus"); }
  afx_msg void OnCountFocus() { m_events.push_back(L"count-setfocus"); }
  afx_msg void OnKindSel() { m_events.push_back(L"kind-selchange"); }
  afx_msg void OnKindOk() { m_events.push_back(L"kind-selendok"); }
  afx_msg void OnKindDrop() { m_events.push_back(L"kind-dropdown"); }
  afx_msg void OnKindClose() { m_events.push_back(L"kind-closeup"); }
  afx_msg void OnFlag() { m_events.push_back(L"flag-clicked"); }
  afx_msg void OnApply() {
    ++m_applied;
    m_events.push_back(L"apply");
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
  ON_EN_CHANGE(IDC_NAME, &CTestDlg::OnNameChange)
  ON_EN_SETFOCUS(IDC_NAME, &CTestDlg::OnNameFocus)
  ON_EN_KILLFOCUS(IDC_NAME, &CTestDlg::OnNameKill)
  ON_EN_SETFOCUS(IDC_COUNT, &CTestDlg::OnCountFocus)
  ON_CBN_SELCHANGE(IDC_KIND, &CTestDlg::OnKindSel)
  ON_CBN_SELENDOK(IDC_KIND, &CTestDlg::OnKindOk)
  ON_CBN_DROPDOWN(IDC_KIND, &CTestDlg::OnKindDrop)
  ON_CBN_CLOSEUP(IDC_KIND, &CTestDlg::OnKindClose)
  ON_BN_CLICKED(IDC_FLAG, &CTestDlg::OnFlag)
  ON_BN_CLICKED(IDC_APPLY, &CTestDlg::OnApply)
END_MESSAGE_MAP()

class DlgTest : public ::testing::Test {
 protected:
  // Input state and clock are set afresh for each test, so keys or a focus left by one test do not
  // reach the next. The resource handle is set again too, because some tests point it at another
  // module.
  void SetUp() override {
    RegisterTemplates();
    AfxSetResourceHandle(kModule);
    ZkSetClockOverride(0, 5000000);
    ZkResetInput();
  }
  void TearDown() override {
    // Messages still queued are handled while the fixed clock is in force, before the real one
    // returns.
    ZkPumpMessages();
    ZkClearClockOverride();
  }
  static CString Text(CWnd* dlg, int id) {
    CString s;
    dlg->GetDlgItemText(id, s);
    return s;
  }
};

TEST_F(DlgTest, ModalRunLoadsValuesAndSavesThemOnOk) {
  CTestDlg dlg;
  CZkUiScript script;
  CString seenName, seenCount;
  // CB_GETCURSEL answers -1 for no selection, so -2 shows that the callback never ran.
  int seenKind = -2;
  script.OnDialog([&](CWnd* p) {
    seenName = Text(p, IDC_NAME);
    seenCount = Text(p, IDC_COUNT);
    seenKind = (int)p->SendDlgItemMessage(IDC_KIND, CB_GETCURSEL);
    ZkEnterText(p->GetDlgItem(IDC_NAME)->m_hWnd, L"Beam");
    ZkEnterText(p->GetDlgItem(IDC_COUNT)->m_hWnd, L"42");
    // The blanks on both sides are deliberate: the exchange has to accept them and still read
    // 2.25.
    ZkEnterText(p->GetDlgItem(IDC_SCALE)->m_hWnd, L" 2.25 ");
    ZkComboPick(p->GetDlgItem(IDC_KIND)->m_hWnd, 2);
    ZkClickWindow(p->GetDlgItem(IDC_FLAG)->m_hWnd);
    ZkClickWindow(p->GetDlgItem(IDC_R3)->m_hWnd);
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(seenName, L"start");
  EXPECT_EQ(seenCount, L"3");
  EXPECT_EQ(seenKind, 1);
  EXPECT_EQ(dlg.m_name, L"Beam");
  EXPECT_EQ(dlg.m_count, 42);
  EXPECT_DOUBLE_EQ(dlg.m_scale, 2.25);
  EXPECT_EQ(dlg.m_kind, 2);
  EXPECT_EQ(dlg.m_flag, 1);
  // R3 is the third button of its group, and the exchange stores the zero-based position, 2,
  // rather than the control's number.
  EXPECT_EQ(dlg.m_radio, 2);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  ASSERT_EQ(script.m_log.size(), 1u);
  EXPECT_EQ(script.m_log[0], L"dialog Test");
}

TEST_F(DlgTest, AFailedNumberShowsTheMessageAndKeepsTheDialogOpen) {
  CTestDlg dlg;
  CZkUiScript script;
  HWND focusAfterFail = nullptr;
  DWORD selAfterFail = 0;
  // The three steps are used in the order in which they are queued: the first visit to the dialog,
  // the message box raised by the failed OK, then the same dialog again. The first IDOK does not
  // end DoModal, because the exchange fails on "4x2", which is why the log names the dialog twice.
  script.OnDialog([&](CWnd* p) {
    ZkEnterText(p->GetDlgItem(IDC_COUNT)->m_hWnd, L"4x2");
    return IDOK;
  });
  script.MessageAnswer(IDOK);
  script.OnDialog([&](CWnd* p) {
    focusAfterFail = ::GetFocus();
    selAfterFail = (DWORD)p->SendDlgItemMessage(IDC_COUNT, EM_GETSEL);
    ZkEnterText(p->GetDlgItem(IDC_COUNT)->m_hWnd, L"7");
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_count, 7);
  std::vector<CString> want = {L"dialog Test", L"message 请输入一个整数。", L"dialog Test"};
  EXPECT_EQ(script.m_log, want);
  EXPECT_EQ(script.Pending(), 0);
  // the failing control had the focus and its text selected
  EXPECT_NE(focusAfterFail, nullptr);
  // The rejected text "4x2" has three characters, so a full selection runs from 0 to 3 and the
  // next typing replaces all of it.
  EXPECT_EQ(selAfterFail, (DWORD)MAKELONG(0, 3));
}

TEST_F(DlgTest, ARangeCheckFailsTheSameWay) {
  CTestDlg dlg;
  CZkUiScript script;
  script.OnDialog([&](CWnd* p) {
    // 101 is one above the upper limit of DDV_MinMaxInt. It converts without trouble, so this
    // reaches the range check and not the number check of the test before.
    ZkEnterText(p->GetDlgItem(IDC_COUNT)->m_hWnd, L"101");
    return IDOK;
  });
  // no further answer: the dialog is cancelled; as in MFC the members that
  // were exchanged before the failing check keep what was read
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_count, 101);
  EXPECT_DOUBLE_EQ(dlg.m_scale, 1.5);
  // The entries are the dialog, the message and the dialog shown again; that second showing finds
  // the script empty.
  ASSERT_EQ(script.m_log.size(), 3u);
  EXPECT_EQ(script.m_log[1], L"message 请输入一个介于 0 和 100 之间的整数。");
}

TEST_F(DlgTest, WithoutAnAnswerTheDialogIsCancelled) {
  CTestDlg dlg;
  CZkUiScript script;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Cancelling runs no exchange, so the members keep their initial values.
  EXPECT_EQ(dlg.m_name, L"start");
  EXPECT_EQ(script.m_log.size(), 1u);
}

TEST_F(DlgTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
  {
    CTestDlg dlg;
    CZkUiScript script;
    script.OnDialog([&](CWnd* p) {
      ZkEnterText(p->GetDlgItem(IDC_NAME)->m_hWnd, L"X");
      // The focus is in an edit box, not on a button, so Enter goes to the template's default
      // button, OK, and the text entered just before is read by the exchange.
      ZkPressKey(VK_RETURN);
      return 0;  // it acted itself
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_name, L"X");
  }
  {
    CTestDlg dlg;
    CZkUiScript script;
    script.OnDialog([&](CWnd*) {
      ZkPressKey(VK_ESCAPE);
      return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
}

TEST_F(DlgTest, TabMovesFocusInOrderWithNotifications) {
  CTestDlg dlg;
  // Create returns while the dialog stays open, so the test itself can press keys and look at the
  // focus between them. OnInitDialog has already run by then, and its "init" entry is one reason
  // to clear m_events below.
  ASSERT_TRUE(dlg.Create(IDD_TEST, nullptr));
  dlg.ShowWindow(SW_SHOW);
  ZkPumpMessages();
  // the first tab stop has the focus, its text selected
  EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDC_NAME)->m_hWnd);
  // The initial text "start" has five characters, so the whole of it is selected from 0 to 5.
  EXPECT_EQ((DWORD)dlg.SendDlgItemMessage(IDC_NAME, EM_GETSEL), (DWORD)MAKELONG(0, 5));
  dlg.m_events.clear();
  ZkPressKey(VK_TAB);
  std::vector<std::wstring> want = {L"name-killfocus", L"count-setfocus"};
  EXPECT_EQ(dlg.m_events, want);
  ZkPressKey(VK_TAB, MK_SHIFT);
  EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDC_NAME)->m_hWnd);
  // typing changes the text, one EN_CHANGE per character
  dlg.m_events.clear();
  // Shift+Tab selected the old text again, so the first letter replaces "start" and the second is
  // added to it. That makes two changes and leaves "ab", not "startab".
  ZkTypeText(L"ab");
  EXPECT_EQ(Text(&dlg, IDC_NAME), L"ab");
  want = {L"name-change", L"name-change"};
  EXPECT_EQ(dlg.m_events, want);
  // clicks take the focus: the edit gets EN_KILLFOCUS before the button's click
  dlg.m_events.clear();
  ZkClickWindow(dlg.GetDlgItem(IDC_APPLY)->m_hWnd);
  want = {L"name-killfocus", L"apply"};
  EXPECT_EQ(dlg.m_events, want);
  // arrows move inside a radio group and check as they go
  dlg.CheckRadioButton(IDC_R1, IDC_R3, IDC_R1);
  // The focus has to be on a radio button first, since the arrow keys act on the group of the
  // control that has it.
  dlg.GetDlgItem(IDC_R1)->SetFocus();
  ZkPressKey(VK_DOWN);
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R3), IDC_R2);
  EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDC_R2)->m_hWnd);
  dlg.DestroyWindow();
}

// A DS_CONTROL child dialog's controls take their turn in the Tab round of
// the dialog holding it; a plain child dialog keeps Tab to itself; a hidden
// one is passed over. Space ticks the check box Tab reached.
TEST_F(DlgTest, TabEntersAndLeavesAControlChildDialog) {
  // One key press: the focus starts at from, Tab is pressed with mods, and it must arrive at to.
  struct Case {
    int inner;
    bool shown;
    int from;
    UINT mods;
    int to;
  };
  // With the DS_CONTROL child shown, the round is A, B, C1, C2 and back to A, so Shift+Tab from A
  // gives C2. With the child hidden, or plain, B goes straight to A. Inside the plain child, Tab
  // from C2 returns to C1.
  const Case cases[] = {
      {IDD_INNER, true, IDC_B, 0, IDC_C1},         {IDD_INNER, true, IDC_C1, 0, IDC_C2},
      {IDD_INNER, true, IDC_C2, 0, IDC_A},         {IDD_INNER, true, IDC_C1, MK_SHIFT, IDC_B},
      {IDD_INNER, true, IDC_A, MK_SHIFT, IDC_C2},  {IDD_INNER, false, IDC_B, 0, IDC_A},
      {IDD_INNER_PLAIN, true, IDC_C2, 0, IDC_C1},  {IDD_INNER_PLAIN, true, IDC_B, 0, IDC_A},
  };
  for (const Case& c : cases) {
    CDialog outer(IDD_OUTER), inner(c.inner);
    ASSERT_TRUE(outer.Create(IDD_OUTER, nullptr));
    ASSERT_TRUE(inner.Create(c.inner, &outer));
    inner.ShowWindow(c.shown ? SW_SHOW : SW_HIDE);
    outer.ShowWindow(SW_SHOW);
    ZkPumpMessages();
    // Picks the dialog by number: A and B lie below IDC_C1 and belong to the outer dialog, the
    // rest to the child. A control added to the outer template needs a number below IDC_C1, or it
    // would be looked up in the wrong window.
    auto item = [&](int id) { return id >= IDC_C1 ? inner.GetDlgItem(id) : outer.GetDlgItem(id); };
    item(c.from)->SetFocus();
    ZkPressKey(VK_TAB, c.mods);
    EXPECT_EQ(item(c.to)->m_hWnd, ::GetFocus()) << c.inner << " from " << c.from << " mods " << c.mods;
    // Two rows end on C1, one for each kind of child, so Space is tried in both. The box starts
    // clear, and one press must leave it ticked.
    if (c.to == IDC_C1) {
      ZkPressKey(VK_SPACE);
      EXPECT_EQ(BST_CHECKED, inner.IsDlgButtonChecked(IDC_C1));
    }
    inner.DestroyWindow();
    outer.DestroyWindow();
  }
}

// Alt with an underlined letter reaches its control in the DS_CONTROL child
// dialog as in the dialog holding it (a check box ticked, a radio button
// chosen, a button pressed, a label's next control focused); a plain or
// hidden child dialog's letters are not the outer dialog's. Arrows move
// within the child's radio group.
TEST_F(DlgTest, AccessKeysAndArrowsReachTheControlsOfAControlChildDialog) {
  // Goes into the same modifier argument of ZkPressKey as MK_SHIFT in the Tab test.
  const int kAlt = 0x20;
  struct Case {
    int inner;
    bool shown;
    int from;
    UINT key, mods;
    int focus;           // where the focus is after the key
    bool colour;         // C1 ticked
    int radio;           // the chosen radio button, 0 for none
    int command;         // a button pressed, 0 for none
  };
  // Alt+C from B ticks the box and moves the focus to C1, yet outer notes no command. Alt+B from
  // inside the child presses the outer button, so IDC_B is noted. In the last two rows the letter
  // belongs to a plain or a hidden child: the focus stays where it was and nothing is ticked.
  const Case cases[] = {
      {IDD_INNER_KEYS, true, IDC_B, 'C', kAlt, IDC_C1, true, 0, 0},
      {IDD_INNER_KEYS, true, IDC_A, 'D', kAlt, IDC_D1, false, IDC_D1, 0},
      {IDD_INNER_KEYS, true, IDC_D1, VK_DOWN, 0, IDC_D2, false, IDC_D2, 0},
      {IDD_INNER_KEYS, true, IDC_D1, VK_UP, 0, IDC_D3, false, IDC_D3, 0},
      {IDD_INNER_KEYS, true, IDC_C1, 'E', kAlt, IDC_A, false, 0, 0},
      {IDD_INNER_KEYS, true, IDC_C1, 'B', kAlt, IDC_B, false, 0, IDC_B},
      {IDD_INNER_KEYS_PLAIN, true, IDC_B, 'C', kAlt, IDC_B, false, 0, 0},
      {IDD_INNER_KEYS, false, IDC_A, 'C', kAlt, IDC_A, false, 0, 0},
  };
  for (const Case& c : cases) {
    CNotingDlg outer(IDD_OUTER_KEYS);
    CDialog inner(c.inner);
    ASSERT_TRUE(outer.Create(IDD_OUTER_KEYS, nullptr));
    ASSERT_TRUE(inner.Create(c.inner, &outer));
    inner.ShowWindow(c.shown ? SW_SHOW : SW_HIDE);
    outer.ShowWindow(SW_SHOW);
    ZkPumpMessages();
    // The arrow rows need D1 chosen beforehand, so that the move to D2 or D3 can be seen. The 'D'
    // row starts with nothing chosen, because there the key itself has to choose D1.
    if (c.radio && c.key != 'D') inner.CheckRadioButton(IDC_D1, IDC_D3, IDC_D1);
    auto item = [&](int id) { return id >= IDC_C1 ? inner.GetDlgItem(id) : outer.GetDlgItem(id); };
    item(c.from)->SetFocus();
    ZkPressKey(c.key, c.mods);
    const std::string what = std::to_string(c.inner) + " from " + std::to_string(c.from) + " key " +
                             std::to_string(c.key) + " mods " + std::to_string(c.mods);
    EXPECT_EQ(item(c.focus)->m_hWnd, ::GetFocus()) << what;
    EXPECT_EQ(c.colour ? BST_CHECKED : BST_UNCHECKED, inner.IsDlgButtonChecked(IDC_C1)) << what;
    EXPECT_EQ(c.radio, inner.GetCheckedRadioButton(IDC_D1, IDC_D3)) << what;
    // Compares the whole list, so a button pressed twice or an extra command fails as well as a
    // missing one.
    EXPECT_EQ(c.command ? std::vector<int>{c.command} : std::vector<int>{}, outer.m_commands) << what;
    inner.DestroyWindow();
    outer.DestroyWindow();
  }
}

TEST_F(DlgTest, ComboPickSendsTheNotificationsInOrder) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_TEST, nullptr));
  dlg.ShowWindow(SW_SHOW);
  dlg.GetDlgItem(IDC_KIND)->SetFocus();
  // Cleared after SetFocus, since taking the focus from the name box can itself add an entry.
  dlg.m_events.clear();
  ZkComboPick(dlg.GetDlgItem(IDC_KIND)->m_hWnd, 0);
  std::vector<std::wstring> want = {L"kind-dropdown", L"kind-selchange", L"kind-selendok", L"kind-closeup"};
  EXPECT_EQ(dlg.m_events, want);
  CString t;
  dlg.GetDlgItem(IDC_KIND)->GetWindowText(t);
  EXPECT_EQ(t, L"Line");
  // selecting by program does not notify
  dlg.m_events.clear();
  // m_combo is usable here because Create ran OnInitDialog, whose exchange attached it to the
  // control.
  dlg.m_combo.SetCurSel(2);
  EXPECT_TRUE(dlg.m_events.empty());
  dlg.DestroyWindow();
}

TEST_F(DlgTest, TemplateUnitsFontAndCreationMessages) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_TEST, nullptr));
  CRect rc;
  dlg.GetClientRect(&rc);
  // 8 pt: base units 6 x 13, so 220 x 160 units are 330 x 260 pixels
  EXPECT_EQ(rc.Width(), 330);
  EXPECT_EQ(rc.Height(), 260);
  CRect r(0, 0, 4, 8);
  dlg.MapDialogRect(&r);
  // Four by eight dialog units are one base unit each way, so this rectangle reads the base units
  // directly.
  EXPECT_EQ(r, CRect(0, 0, 6, 13));
  CRect re;
  dlg.GetDlgItem(IDC_NAME)->GetWindowRect(&re);
  dlg.ScreenToClient(&re);
  // The edit box is at 50, 5 with size 100 x 14 units. Across, 50 * 6 / 4 = 75 and 150 * 6 / 4 =
  // 225; down, 5 * 13 / 8 = 8.125 gives 8 and 19 * 13 / 8 = 30.875 gives 30, so fractions are
  // dropped.
  EXPECT_EQ(re, CRect(75, 8, 225, 30));
  EXPECT_NE(dlg.GetFont(), nullptr);
  LOGFONT lf;
  dlg.GetFont()->GetLogFont(&lf);
  EXPECT_STREQ(lf.lfFaceName, L"MS Shell Dlg");
  EXPECT_EQ(dlg.GetDefID(), (DWORD)MAKELONG(IDOK, DC_HASDEFID));
  dlg.DestroyWindow();
}

// Dialog units follow the dialog's font as Windows measures it (the 52
// letters' average width, the cell height): Tahoma 9 is 7 x 14 pixels to four
// by eight units, as on Windows, so captions laid out for it fit.
TEST_F(DlgTest, DialogUnitsFollowTheDialogsFont) {
  struct Case {
    const wchar_t* face;
    int points;
    CSize units;
  } cases[] = {
      {L"MS Shell Dlg", 8, CSize(6, 13)},
      {L"Tahoma", 8, CSize(6, 13)},
      {L"Tahoma", 9, CSize(7, 14)},
  };
  // A handle of its own lets this test register IDD_TEST again without touching the template the
  // other tests use. It is emptied after each font, so the next round finds just its own template.
  HINSTANCE fonts = (HINSTANCE)0x7702;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ZkToUtf8(c.face) << " " << c.points);
    ZkDlgTemplate t(IDD_TEST, L"Units", 0, 0, 100, 40, DS_SETFONT | WS_POPUP | WS_CAPTION, c.face, c.points);
    t.AutoCheckBox(L"Box", IDC_FLAG, 4, 8, 40, 10);
    AfxRegisterDialog(fonts, t);
    AfxSetResourceHandle(fonts);
    CDialog d;
    ASSERT_TRUE(d.Create(IDD_TEST, nullptr));
    CRect r(0, 0, 4, 8);
    d.MapDialogRect(&r);
    EXPECT_EQ(r.Size(), c.units);
    CRect client, box;
    d.GetClientRect(&client);
    // For Tahoma 9 the 100 x 40 unit template gives 100 * 7 / 4 = 175 by 40 * 14 / 8 = 70 pixels.
    EXPECT_EQ(client.Size(), CSize(100 * c.units.cx / 4, 40 * c.units.cy / 8));
    d.GetDlgItem(IDC_FLAG)->GetWindowRect(&box);
    d.ScreenToClient(&box);
    // The box spans 4 to 44 units across and 8 to 18 down. At 7 x 14 that is 7 to 77 and 14 to 31,
    // the last from 31.5 rounded down.
    EXPECT_EQ(box, CRect(c.units.cx, c.units.cy, 44 * c.units.cx / 4, 18 * c.units.cy / 8));
    d.DestroyWindow();
    AfxSetResourceHandle(kModule);
    AfxRemoveResources(fonts);
  }
}

TEST_F(DlgTest, TemplatesAreLookedUpPerModule) {
  // The same dialog number is registered under a second handle with another caption, so the
  // caption in the log tells which template was found.
  HINSTANCE other = (HINSTANCE)0x7701;
  ZkDlgTemplate t(IDD_TEST, L"Other", 0, 0, 50, 40);
  t.DefPushButton(L"OK", IDOK, 5, 20, 40, 14);
  AfxRegisterDialog(other, t);
  {
    CZkUiScript script;
    AfxSetResourceHandle(other);
    CDialog d(IDD_TEST);
    script.PressOnDialog(IDOK);
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(script.m_log[0], L"dialog Other");
  }
  AfxSetResourceHandle(kModule);
  AfxRemoveResources(other);
  // No template has this number, so DoModal reports -1 at once, and no script is needed to close
  // anything.
  CDialog missing(4242);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DlgTest, ModalDialogDisablesItsOwnerMeanwhile) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CTestDlg dlg;
  dlg.m_pParentWnd = &owner;
  CZkUiScript script;
  // Starts as TRUE, so the check for FALSE below also proves that the callback ran. The owner has
  // to be looked at from inside it, because DoModal has enabled the owner again by the time it
  // returns.
  BOOL ownerEnabled = TRUE;
  HWND dlgOwner = nullptr;
  script.OnDialog([&](CWnd* p) {
    ownerEnabled = owner.IsWindowEnabled();
    dlgOwner = ::GetParent(p->m_hWnd);
    return IDCANCEL;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_EQ(dlgOwner, owner.m_hWnd);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(CWnd::GetActiveWindow(), &owner);
  owner.DestroyWindow();
}

// A frame of the program that is not its main window, with a view, whose
// command opens the test dialog or a message box without a parent.
class COwnerView : public CView {
 public:
  enum { ID_ASK_FROM_VIEW = 40110 };
  int m_answer = 0;
  // CView leaves OnDraw pure virtual, so the class needs a body here even though nothing is drawn.
  void OnDraw(CDC*) override {}
  afx_msg void OnAsk() {
    CTestDlg dlg;
    // DoModal runs its own message loop inside this handler, so the SendMessage that delivered the
    // command returns only after the dialog has been answered.
    m_answer = (int)dlg.DoModal();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerView, CView)
  ON_COMMAND(COwnerView::ID_ASK_FROM_VIEW, &COwnerView::OnAsk)
END_MESSAGE_MAP()

class CAskingFrame : public CFrameWnd {
 public:
  enum { ID_ASK_DIALOG = 40100, ID_ASK_MESSAGE };
  COwnerView* m_view = nullptr;
  HWND m_dlgOwner = nullptr;
  int m_answer = 0;
  afx_msg void OnAskDialog() {
    CTestDlg dlg;  // no parent
    m_answer = (int)dlg.DoModal();
  }
  afx_msg void OnAskMessage() { m_answer = AfxMessageBox(L"Go on?", MB_OKCANCEL); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAskingFrame, CFrameWnd)
  ON_COMMAND(CAskingFrame::ID_ASK_DIALOG, &CAskingFrame::OnAskDialog)
  ON_COMMAND(CAskingFrame::ID_ASK_MESSAGE, &CAskingFrame::OnAskMessage)
END_MESSAGE_MAP()

TEST_F(DlgTest, AfterAModalDialogOfAFramesCommandTheFrameHasTheKeyboardBack) {
  CWinApp app{L"OwnerTest"};
  // Allocated with new because a frame window deletes itself once its window is destroyed. The
  // pointer must not be used after DestroyWindow.
  CFrameWnd* mainFrame = new CFrameWnd;
  ASSERT_TRUE(mainFrame->Create(nullptr, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
  app.m_pMainWnd = mainFrame;
  CAskingFrame* frame = new CAskingFrame;
  // The main frame owns this one. At the end the owned frame goes first, since destroying the
  // owner first would destroy it too and leave the pointer dangling.
  ASSERT_TRUE(frame->Create(nullptr, L"editor", WS_OVERLAPPEDWINDOW, CRect(50, 50, 450, 350), mainFrame));
  frame->m_view = new COwnerView;
  ASSERT_TRUE(frame->m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), frame,
                                    AFX_IDW_PANE_FIRST));
  frame->SetActiveView(frame->m_view);
  frame->ShowWindow(SW_SHOW);
  frame->m_view->SetFocus();
  // A precondition of the cases below: with this frame active while the application's main window
  // is another one, the owner found for a dialog without a parent shows which of the two was used.
  ASSERT_EQ(CWnd::GetActiveWindow(), frame);
  // the view's own command comes from its accelerator, past the frame's routing
  const struct {
    const char* name;
    UINT command;
    bool message;
    bool toView;
  } cases[] = {{"dialog", CAskingFrame::ID_ASK_DIALOG, false, false},
               {"message box", CAskingFrame::ID_ASK_MESSAGE, true, false},
               {"dialog of the view's command", COwnerView::ID_ASK_FROM_VIEW, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CZkUiScript script;
    HWND owner = nullptr, activeMeanwhile = nullptr;
    BOOL frameEnabled = TRUE;
    // A message box is answered without a callback, so nothing can be looked at while it is open.
    // For that case just the state afterwards is checked.
    if (c.message) {
      script.MessageAnswer(IDCANCEL);
    } else {
      script.OnDialog([&](CWnd* p) {
        owner = ::GetParent(p->m_hWnd);
        activeMeanwhile = ::GetActiveWindow();
        frameEnabled = frame->IsWindowEnabled();
        return IDCANCEL;
      });
    }
    (c.toView ? (CWnd*)frame->m_view : frame)->SendMessage(WM_COMMAND, c.command);
    EXPECT_EQ(c.toView ? frame->m_view->m_answer : frame->m_answer, IDCANCEL);
    if (!c.message) {
      EXPECT_EQ(owner, frame->m_hWnd) << "owned by the main window";
      EXPECT_NE(activeMeanwhile, frame->m_hWnd);
      EXPECT_FALSE(frameEnabled);
    }
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_TRUE(mainFrame->IsWindowEnabled());
    EXPECT_EQ(CWnd::GetActiveWindow(), frame);
    // Activating the frame again is not enough; the focus must also return to the view, where it
    // was before the command.
    EXPECT_EQ(CWnd::GetFocus(), frame->m_view);
  }
  // the main window in use owns a dialog without a parent
  mainFrame->SetActiveWindow();
  CTestDlg dlg;
  CZkUiScript script;
  HWND owner = nullptr;
  script.OnDialog([&](CWnd* p) {
    owner = ::GetParent(p->m_hWnd);
    return IDCANCEL;
  });
  dlg.DoModal();
  EXPECT_EQ(owner, mainFrame->m_hWnd);
  frame->DestroyWindow();
  mainFrame->DestroyWindow();
  // The application object outlives the window, so the pointer is cleared rather than left at a
  // deleted frame.
  app.m_pMainWnd = nullptr;
}

class CSizeDlg : public CDialog {
 public:
  // The constructor's number is not the one used: the test passes IDD_TEST + 1 to Create, which
  // picks the resizable template.
  CSizeDlg() : CDialog(IDD_TEST) {}
  CSize m_created;
  int m_sizes = 0;
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CDialog::OnCreate(cs) == -1) return -1;
    m_created = CSize(cs->cx, cs->cy);
    return 0;
  }
  afx_msg void OnSize(UINT t, int cx, int cy) {
    ++m_sizes;
    CDialog::OnSize(t, cx, cy);
  }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* p) {
    // This message can arrive before WM_CREATE, when m_created is still zero. The limit is set
    // only once the size at creation is known.
    if (m_created.cx) p->ptMinTrackSize = CPoint(m_created.cx, m_created.cy);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSizeDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

TEST_F(DlgTest, CreationSizeAndMinimumTrackingSize) {
  ZkDlgTemplate t(IDD_TEST + 1, L"Sizer", 0, 0, 100, 60, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_THICKFRAME);
  t.DefPushButton(L"OK", IDOK, 5, 40, 40, 14);
  AfxRegisterDialog(kModule, t);
  CSizeDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_TEST + 1, nullptr));
  CRect r;
  dlg.GetWindowRect(&r);
  EXPECT_EQ(dlg.m_created, r.Size());
  EXPECT_EQ(dlg.m_sizes, 1);  // the creation's own WM_SIZE
  dlg.MoveWindow(r.left, r.top, 10, 10);
  CRect r2;
  dlg.GetWindowRect(&r2);
  EXPECT_EQ(r2.Size(), r.Size());  // cannot be made smaller than at creation
  dlg.MoveWindow(r.left, r.top, r.Width() + 50, r.Height() + 20);
  // The refused shrink to 10 x 10 left the size unchanged and sent no WM_SIZE, so the count goes
  // from 1 straight to 2 with the enlargement.
  EXPECT_EQ(dlg.m_sizes, 2);
  dlg.DestroyWindow();
}

TEST_F(DlgTest, PopupMenuIsAnsweredAndPostsTheCommand) {
  class CMenuWnd : public CWnd {
   public:
    UINT m_cmd = 0;
    // Keeps the last command and reports it handled without calling the base class, so no other
    // routing takes part.
    BOOL OnCommand(WPARAM w, LPARAM) override {
      m_cmd = LOWORD(w);
      return TRUE;
    }
  } wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"m", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 501, L"Copy");
  menu.AppendMenu(MF_STRING | MF_GRAYED, 502, L"Paste");
  menu.AppendMenu(MF_SEPARATOR);
  menu.CheckMenuItem(501, MF_CHECKED);
  EXPECT_EQ(menu.GetMenuState(501, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  // The separator counts as an item and the greyed entry does too.
  EXPECT_EQ(menu.GetMenuItemCount(), 3u);
  CZkUiScript script;
  script.MenuAnswer(502);  // greyed: cannot be chosen
  script.MenuAnswer(501);
  menu.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &wnd);
  // The chosen command is posted, not sent, so m_cmd can change only when the queue is pumped.
  // Without this call the check for 0 would pass whatever had been chosen.
  ZkPumpMessages();
  EXPECT_EQ(wnd.m_cmd, 0u);
  menu.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &wnd);
  ZkPumpMessages();
  EXPECT_EQ(wnd.m_cmd, 501u);
  wnd.DestroyWindow();
}

}  // namespace

namespace {

// A dialog that owns itself: it must be created with new, and m_pGone must be set before its
// window is destroyed, as PostNcDestroy writes through it unchecked. OnCancel is replaced because
// the base version ends a modal loop and would leave a modeless window in existence. PostNcDestroy
// is the last call for the window, which makes it the place to delete the object.
class CModeless : public CTestDlg {
 public:
  bool* m_pGone = nullptr;
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override {
    *m_pGone = true;
    delete this;
  }
};

TEST_F(DlgTest, AModelessDialogMayDestroyAndDeleteItselfFromItsHandler) {
  bool gone = false;
  CModeless* dlg = new CModeless();
  dlg->m_pGone = &gone;
  ASSERT_TRUE(dlg->Create(IDD_TEST, nullptr));
  dlg->ShowWindow(SW_SHOW);
  // The handle is copied now because dlg is already deleted when the key press returns. It is then
  // used just to ask whether the window still exists.
  HWND h = dlg->m_hWnd;
  ::PostMessageW(h, WM_USER + 9, 0, 0);  // still queued when the window goes
  ZkPressKey(VK_ESCAPE);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(::IsWindow(h));
  // Zero means that the message posted to the window was dropped with it and not delivered to a
  // deleted object.
  EXPECT_EQ(ZkPumpMessages(), 0);
}

}  // namespace

namespace {

TEST_F(DlgTest, TheCloseBoxCancels) {
  CTestDlg dlg;
  CZkUiScript script;
  script.OnDialog([&](CWnd* p) {
    ZkEnterText(p->GetDlgItem(IDC_NAME)->m_hWnd, L"unsaved");
    ZkClickCloseBox(p->m_hWnd);
    return 0;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The text typed before the click is discarded, because closing this way takes the cancel path
  // and reads no controls.
  EXPECT_EQ(dlg.m_name, L"start");
  EXPECT_EQ(script.m_log.size(), 1u);  // closed by the click, not asked again
}

// A pop-up that leaves its place to the system (a dialog template at 0,0,
// modal or not, a frame at the default rectangle) opens centred on its
// owner, else on the work area, and wholly inside the work area; a template
// that gives a place keeps it against the owner's client area.
TEST_F(DlgTest, APopUpLeavingItsPlaceOpenOpensCentredOnItsOwnerInsideTheWorkArea) {
  ZkDlgTemplate placed(IDD_TEST + 2, L"Placed", 10, 12, 100, 60);
  AfxRegisterDialog(kModule, placed);
  RECT workArea{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
  // The owner positions below are offsets from this rectangle, so the test holds for a work area
  // that does not start at 0,0.
  const CRect work(workArea);
  const struct {
    const char* what;
    CRect owner;
    bool shown;
  } owners[] = {
      {"an owner on the screen", CRect(work.left + 200, work.top + 150, work.left + 900, work.top + 650), true},
      {"an owner over the work area's corner", CRect(work.left - 300, work.top - 200, work.left + 200, work.top + 150), true},
      {"a hidden owner", CRect(work.left + 200, work.top + 150, work.left + 900, work.top + 650), false},
  };
  for (const auto& o : owners) {
    SCOPED_TRACE(o.what);
    CFrameWnd* owner = new CFrameWnd;
    ASSERT_TRUE(owner->Create(nullptr, L"owner", WS_OVERLAPPEDWINDOW | (o.shown ? WS_VISIBLE : 0), o.owner));
    // A hidden owner is no reference for centring, so the expected centre is then that of the work
    // area.
    const CRect area = o.shown ? o.owner : work;
    auto expectCentred = [&](CWnd* w, const char* kind) {
      CRect r;
      w->GetWindowRect(&r);
      // The inner min keeps the right edge inside and the outer max then the left edge, which wins
      // if the window is wider than the work area. For the owner over the corner the centre is 50
      // pixels left of the work area, so the expected left is work.left itself. The comparison
      // allows one pixel for halving odd sizes.
      const int left = std::max<int>(work.left, std::min<int>(area.CenterPoint().x - r.Width() / 2, work.right - r.Width()));
      const int top = std::max<int>(work.top, std::min<int>(area.CenterPoint().y - r.Height() / 2, work.bottom - r.Height()));
      EXPECT_NEAR(r.left, left, 1) << kind;
      EXPECT_NEAR(r.top, top, 1) << kind;
    };
    CTestDlg modeless;
    ASSERT_TRUE(modeless.Create(IDD_TEST, owner));
    expectCentred(&modeless, "a modeless dialog");
    modeless.DestroyWindow();
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, L"frame", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, owner));
    expectCentred(frame, "a frame");
    frame->DestroyWindow();
    // Of the three owners, only the first is both shown and has its corner inside the work area,
    // so the placed template is tried with that one.
    if (o.shown && work.PtInRect(o.owner.TopLeft())) {
      CDialog at;
      ASSERT_TRUE(at.Create(IDD_TEST + 2, owner));
      // The template's 10, 12 is in dialog units and is converted with the dialog's own font; 10
      // units across are 15 pixels at a base width of 6.
      CRect units(10, 12, 0, 0);
      at.MapDialogRect(&units);
      CPoint ownerClient(0, 0), client(0, 0);
      owner->ClientToScreen(&ownerClient);
      at.ClientToScreen(&client);
      // Client origins are compared, not window corners: the template's place says where the
      // dialog's client area starts, and its caption and border lie outside that.
      EXPECT_EQ(ownerClient + units.TopLeft(), client) << "a dialog placed by its template";
      at.DestroyWindow();
    }
    owner->DestroyWindow();
  }
}

}  // namespace
