// The console answerer's menu lines: a dialog's menu-bar item chosen by path
// while the dialog runs, and a pop-up menu's item chosen by its text or id.
#include <afxext.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

const UINT IDD_MENUDLG = 3500, ID_MARK = 3501, ID_GREY = 3502;

// Builds its menu bar in OnInitDialog and counts the commands that reach its handlers, so a test
// can tell a chosen item from a refused one.
class CMenuDlg : public CDialog {
 public:
  CMenuDlg() : CDialog(IDD_MENUDLG) {}
  CMenu m_menu;
  int m_marks = 0, m_greys = 0;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_menu.CreateMenu();
    CMenu pop;
    pop.CreatePopupMenu();
    pop.AppendMenu(MF_STRING, ID_MARK, L"&Mark\tCtrl+M");
    pop.AppendMenu(MF_STRING, ID_GREY, L"&Grey");
    // Detach gives the submenu's handle to m_menu; otherwise pop's destructor would destroy a menu
    // still in use.
    m_menu.AppendMenu(MF_POPUP, (UINT_PTR)pop.Detach(), L"&Tools");
    SetMenu(&m_menu);
    return TRUE;
  }
  afx_msg void OnMark() { ++m_marks; }
  afx_msg void OnGrey() { ++m_greys; }
  afx_msg void OnUpdateGrey(CCmdUI* p) { p->Enable(FALSE); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuDlg, CDialog)
  ON_COMMAND(ID_MARK, &CMenuDlg::OnMark)
  ON_COMMAND(ID_GREY, &CMenuDlg::OnGrey)
  ON_UPDATE_COMMAND_UI(ID_GREY, &CMenuDlg::OnUpdateGrey)
END_MESSAGE_MAP()

struct Console {
  // Feeds the given lines to the answerer one at a time and keeps what it prints. Both lambdas
  // capture this, so a Console must stay where it was built until its destructor puts the former
  // answerer back.
  std::vector<CString> input;
  size_t next = 0;
  std::vector<CString> printed;
  ZkAnswerer old;
  explicit Console(std::vector<CString> lines) : input(std::move(lines)) {
    old = ZkSetAnswerer(ZkMakeConsoleAnswerer(
        [this](CString& line) {
          // FALSE says that the input has run out.
          if (next >= input.size()) return FALSE;
          line = input[next++];
          return TRUE;
        },
        [this](const CString& s) { printed.push_back(s); }));
  }
  ~Console() { ZkSetAnswerer(old); }
  bool Printed(const CString& s) const {
    for (const CString& p : printed)
      if (p == s) return true;
    return false;
  }
};

TEST(ConsoleMenu, DialogLineChoosesFromTheMenuBarThroughItsUpdateHandler) {
  ZkDlgTemplate t(IDD_MENUDLG, L"With menu", 0, 0, 120, 60);
  t.DefPushButton(L"OK", IDOK, 5, 40, 40, 14);
  AfxRegisterDialog(nullptr, t);
  CMenuDlg dlg;
  // Mark is chosen twice, Grey is refused and None is reported as missing; the dialog runs on
  // after each until "ok" closes it with IDOK.
  Console con({L"menu Tools/Mark", L"menu Tools/Grey", L"menu Tools/None", L"menu Tools/Mark", L"ok"});
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(2, dlg.m_marks);
  EXPECT_EQ(0, dlg.m_greys);  // disabled by its update handler: not carried out
  EXPECT_TRUE(con.Printed(L"no menu item Tools/None"));
}

// The text matches without its ampersand, its shortcut after the tab, or regard to case: "copy"
// finds "&Copy\tCtrl+C". With TPM_RETURNCMD the chosen id is the return value, and 0 means nothing
// was chosen.
TEST(ConsoleMenu, PopupItemByTextOrId) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  struct {
    const wchar_t* line;
    UINT want;
  } cases[] = {{L"copy", 41}, {L"41", 41}, {L"paste special...", 43}, {L"Cut", 0} /* greyed */, {L"nothing", 0},
               {L"", 0}};
  for (auto& k : cases) {
    CMenu pop;
    pop.CreatePopupMenu();
    pop.AppendMenu(MF_STRING, 41, L"&Copy\tCtrl+C");
    pop.AppendMenu(MF_STRING | MF_GRAYED, 42, L"Cu&t");
    pop.AppendMenu(MF_STRING, 43, L"Paste &Special...");
    // A fresh Console for each case makes its line the sole answer to this menu.
    Console con({k.line});
    UINT got = (UINT)pop.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, &owner);
    EXPECT_EQ(k.want, got) << CStringA(k.line).GetString();
    pop.DestroyMenu();
  }
  owner.DestroyWindow();
}

}  // namespace

namespace {
const UINT IDD_KEYDLG = 3510, IDC_KEYLIST = 3511;
class CKeyDlg : public CDialog {
 public:
  CKeyDlg() : CDialog(IDD_KEYDLG) {}
  // Differs from the -1 that GetCurSel gives for no selection, so a skipped OnOK can be told
  // apart.
  int m_sel = -2;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_KEYLIST));
    for (const wchar_t* s : {L"a", L"b", L"c"}) list->AddString(s);
    return TRUE;
  }
  // Reads the selection while the list still exists; the base call ends the dialog.
  void OnOK() override {
    m_sel = static_cast<CListBox*>(GetDlgItem(IDC_KEYLIST))->GetCurSel();
    CDialog::OnOK();
  }
};
}  // namespace

TEST(ConsoleMenu, KeyLinesPressKeysInAControl) {
  ZkDlgTemplate t(IDD_KEYDLG, L"Keys", 0, 0, 120, 80);
  t.ListBox(IDC_KEYLIST, 5, 5, 100, 40);
  t.DefPushButton(L"OK", IDOK, 5, 50, 40, 14);
  AfxRegisterDialog(nullptr, t);
  CKeyDlg dlg;
  // With nothing selected, Down goes to index 0, End to 2 and key code 38 back to 1. The unknown
  // key and the unknown control are reported and leave the selection alone.
  Console con({L"key 3511 Down", L"key 3511 End", L"key 3511 38", L"key 3511 Bogus", L"key 9999 Down", L"ok"});
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(1, dlg.m_sel);  // down to the first, to the last, up one
  EXPECT_TRUE(con.Printed(L"no control or key: key 3511 Bogus"));
  EXPECT_TRUE(con.Printed(L"no control or key: key 9999 Down"));
}
