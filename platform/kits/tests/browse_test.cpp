// The path field with a browse button, the growing file dialog and the
// folder dialog, answered as a user would answer them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CBrowseCtrl.h"
#include "CFECFileDialog.h"
#include "CPathDialog.h"
#include "kits_prompts.h"
#include "kits_temp.h"

namespace {

using kits_test::Prompts;

const UINT IDD_BROWSE = 7200, WM_BROWSE_NOTIFY = 32867;
const int IDC_BROWSE = 7010, IDC_OTHER = 245;

// Stands in for the owner of the control and records what reaches it: the notification messages,
// the path readable during each one, and edit-change commands that get through to the dialog.
class CBrowseDialog : public CDialog {
 public:
  CBrowseDialog() : CDialog(IDD_BROWSE) {}
  CBrowseCtrl m_browse;
  std::vector<std::pair<WPARAM, LPARAM>> m_notes;
  std::vector<CString> m_pathsSeen;  // the path as the owner read it at each note
  std::vector<UINT> m_editCommands;
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    // Attaches m_browse to the template's push button; this runs during Create, so the fixture can
    // use the control right after.
    DDX_Control(pDX, IDC_BROWSE, m_browse);
  }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_BROWSE_NOTIFY) {
      m_notes.emplace_back(w, l);
      // Reading the path inside the handler shows whether the control had updated its text before
      // it sent the note; a read after the test step could not tell.
      m_pathsSeen.push_back(m_browse.GetPathName());
      return 0;
    }
    return CDialog::WindowProc(msg, w, l);
  }
  // A field change the dialog's own handlers would see.
  afx_msg void OnEditChange(UINT nID) { m_editCommands.push_back(nID); }
  DECLARE_MESSAGE_MAP()
};
// The range covers every control id, so an EN_CHANGE that leaks out of the control's inner field
// is recorded whatever its id.
BEGIN_MESSAGE_MAP(CBrowseDialog, CDialog)
  ON_CONTROL_RANGE(EN_CHANGE, 0, 0xFFFF, &CBrowseDialog::OnEditChange)
END_MESSAGE_MAP()

void RegisterDialog() {
  ZkDlgTemplate t(IDD_BROWSE, L"选择线型", 0, 0, 319, 218, WS_POPUP | WS_CAPTION | WS_VISIBLE);
  t.PushButton(L"文件", IDC_BROWSE, 4, 5, 310, 13);
  t.PushButton(L"other", IDC_OTHER, 4, 40, 50, 14);
  AfxRegisterDialog(NULL, t);
}

class Browse : public ::testing::Test {
 protected:
  CBrowseDialog dlg;
  kits_test::TempDir dir;
  CRect whole;
  void SetUp() override {
    ZkResetInput();
    RegisterDialog();
    ASSERT_TRUE(dlg.Create(IDD_BROWSE, nullptr));  // the button is subclassed now
    whole = CRect(4, 5, 4 + 310, 5 + 13);          // the template's button
    // Template coordinates are dialog units; the tests compare pixels.
    dlg.MapDialogRect(&whole);
    dlg.m_browse.SetButtonStyle(98);
    dlg.m_browse.SetButtonText(L"");
    dlg.m_browse.SetDialogTitle(L"选择线型文件");
    dlg.m_browse.SetDialogBanner(L"选择线型文件");
    dlg.m_browse.SetFilter(L"线型文件 (*.lin)|*.lin||");
    dlg.m_browse.SetTooltipText(L"点击选择线型文件!");
    dlg.m_browse.SetNotifyMessageID(WM_BROWSE_NOTIFY);
    ZkPumpMessages();
  }
  void TearDown() override { dlg.DestroyWindow(); }
  // Gives a window's rectangle in the dialog's client coordinates, the system whole is in.
  CRect Rect(CWnd& w) {
    CRect rc;
    w.GetWindowRect(&rc);
    dlg.ScreenToClient(&rc);
    return rc;
  }
};

// Checks the layout for both button sides, then after a resize and when disabled. Field rectangles
// are relative to the dialog, GetButtonRect to the control, which is why whole.left is subtracted
// before the two are compared.
TEST_F(Browse, FieldAndButtonShareThePlaceOfTheButton) {
  // the control keeps the button's rectangle; the field is inside it
  EXPECT_EQ(Rect(dlg.m_browse), whole);
  CRect field = Rect(dlg.m_browse.GetEditCtrl());
  CRect face = dlg.m_browse.GetButtonRect();
  EXPECT_EQ(field.left, whole.left);
  EXPECT_EQ(face.right, whole.Width());
  EXPECT_LE(field.right - whole.left, face.left);
  EXPECT_EQ(face.Height(), whole.Height());
  EXPECT_EQ(face.Width(), whole.Height());  // a square picture button
  EXPECT_EQ(dlg.m_browse.GetTooltipText(), L"点击选择线型文件!");
  EXPECT_FALSE(dlg.m_browse.GetEditCtrl().GetStyle() & ES_READONLY);
  // the button on the left, with a text
  dlg.m_browse.SetButtonStyle(BC_BTN_LEFT | BC_CTL_FILEDIALOG);
  dlg.m_browse.SetButtonText(L"浏览...");
  field = Rect(dlg.m_browse.GetEditCtrl());
  face = dlg.m_browse.GetButtonRect();
  EXPECT_EQ(face.left, 0);
  EXPECT_EQ(field.right, whole.right);
  EXPECT_GT(face.Width(), whole.Height());
  EXPECT_TRUE(dlg.m_browse.GetEditCtrl().GetStyle() & ES_READONLY);  // no typing without the edit bit
  // moved and sized as a resizing dialog does: the field follows; disabled with the control
  dlg.m_browse.MoveWindow(CRect(10, 60, 310, 84));
  field = Rect(dlg.m_browse.GetEditCtrl());
  // With the button on the left the field reaches the control's new right edge, 310; its height is
  // 84 - 60 = 24.
  EXPECT_EQ(field.right, 310);
  EXPECT_EQ(field.Height(), 24);
  dlg.m_browse.EnableWindow(FALSE);
  EXPECT_FALSE(dlg.m_browse.GetEditCtrl().IsWindowEnabled());
  dlg.m_browse.EnableWindow(TRUE);
  EXPECT_TRUE(dlg.m_browse.GetEditCtrl().IsWindowEnabled());
}

// Drives each way the path changes here (typing, the dialogs, SetPathName) and checks the notes
// sent to the owner. One Prompts object serves the whole test, so its counts carry over from row
// to row.
TEST_F(Browse, OwnerHearsOfTypingSettingAndChoosing) {
  Prompts prompts;
  std::string lin = dir / "acad.lin";
  kits_test::WriteFile(lin, "*Continuous\n");
  std::wstring wlin = dir.W("acad.lin");

  // typing: one note per change, the dialog itself sees no field commands
  ZkEnterText(dlg.m_browse.GetEditCtrl().m_hWnd, L"ab");
  // Two typed characters must give at least two notes; the last one must already see the full
  // text.
  ASSERT_GE(dlg.m_notes.size(), 2u);
  for (auto& n : dlg.m_notes) {
    EXPECT_EQ(n.first, (WPARAM)BC_NOTIFY_CHANGED);
    EXPECT_EQ(n.second, (LPARAM)IDC_BROWSE);
  }
  EXPECT_EQ(dlg.m_pathsSeen.back(), L"ab");
  EXPECT_TRUE(dlg.m_editCommands.empty());

  // The rows depend on their order: a cancelled row expects the path chosen by the row before it
  // to remain, so they cannot be shuffled or run singly.
  struct Case {
    const char* what;
    DWORD style;
    ZkAnswer answer;
    ZkPromptKind kind;
    WPARAM code;
    std::wstring path;  // shown afterwards
  } cases[] = {
      {"file chosen", 98, {IDOK, wlin}, ZkPromptKind::FileDialog, BC_NOTIFY_CHANGED, wlin},
      {"file dialog cancelled", 98, {IDCANCEL, L""}, ZkPromptKind::FileDialog, BC_NOTIFY_CANCELLED, wlin},
      {"folder chosen", BC_BTN_ICON | BC_CTL_ALLOWEDIT, {IDOK, dir.path.wstring()}, ZkPromptKind::FolderDialog,
       BC_NOTIFY_CHANGED, dir.path.wstring()},
      {"folder dialog cancelled", BC_BTN_ICON, {IDCANCEL, L""}, ZkPromptKind::FolderDialog, BC_NOTIFY_CANCELLED,
       dir.path.wstring()},
  };
  for (auto& c : cases) {
    dlg.m_browse.SetButtonStyle(c.style);
    dlg.m_notes.clear();
    dlg.m_pathsSeen.clear();
    prompts.answers.push_back(c.answer);
    size_t before = prompts.Count(c.kind);
    CRect face = dlg.m_browse.GetButtonRect();
    ZkClick(dlg.m_browse.m_hWnd, face.CenterPoint().x, face.CenterPoint().y);
    ZkPumpMessages();
    // An ASSERT, since p below is dereferenced and needs a recorded prompt.
    ASSERT_EQ(prompts.Count(c.kind), before + 1) << c.what;
    const ZkPrompt* p = prompts.Last(c.kind);
    EXPECT_EQ(p->caption, L"选择线型文件") << c.what;
    if (c.kind == ZkPromptKind::FileDialog) {
      EXPECT_NE(p->fields.at(L"filter").find(L"*.lin"), std::wstring::npos) << c.what;
      EXPECT_EQ(p->fields.at(L"mode"), L"open") << c.what;
    }
    ASSERT_EQ(dlg.m_notes.size(), 1u) << c.what;  // one note, with the new path already shown
    EXPECT_EQ(dlg.m_notes[0].first, c.code) << c.what;
    EXPECT_EQ(std::wstring((LPCTSTR)dlg.m_pathsSeen[0]), c.path) << c.what;
    EXPECT_EQ(std::wstring((LPCTSTR)dlg.m_browse.GetPathName()), c.path) << c.what;
  }

  // setting the path (also to the same text) is reported as a change
  for (int i = 0; i < 2; ++i) {
    dlg.m_notes.clear();
    dlg.m_browse.SetPathName(wlin.c_str());
    ASSERT_EQ(dlg.m_notes.size(), 1u);
    EXPECT_EQ(dlg.m_notes[0].first, (WPARAM)BC_NOTIFY_CHANGED);
  }
  // without a notification message nothing is sent
  dlg.m_browse.SetNotifyMessageID(0);
  dlg.m_notes.clear();
  dlg.m_browse.SetPathName(L"x");
  EXPECT_TRUE(dlg.m_notes.empty());
}

// Covers the control made by Create instead of taking over a template button. No style or
// notification is set, so it checks the defaults: a click opens a file dialog and the answer
// becomes the path.
TEST(BrowseCreated, MadeByCreateWorksAsTheSubclassedOne) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
  CBrowseCtrl browse;
  ASSERT_TRUE(browse.Create(CRect(10, 10, 290, 32), &host, 1019));
  ASSERT_NE(browse.GetEditCtrl().m_hWnd, nullptr);
  // The default button is as wide as the control is high: 32 - 10 = 22.
  EXPECT_EQ(browse.GetButtonRect().Width(), 22);
  Prompts prompts;
  prompts.Answer(IDOK, L"/tmp");
  CRect face = browse.GetButtonRect();
  ZkClick(browse.m_hWnd, face.CenterPoint().x, face.CenterPoint().y);
  ZkPumpMessages();
  EXPECT_EQ(prompts.Count(ZkPromptKind::FileDialog), 1u);
  EXPECT_EQ(browse.GetPathName(), L"/tmp");
  host.DestroyWindow();
}

// Chooses 60 long paths at once and expects them all back, in the order given, from a single
// prompt; then covers a single file and a cancelled dialog.
TEST(FileDialogs, MultipleSelectionLargerThanTheBufferComesBackInOrder) {
  kits_test::TempDir dir;
  std::wstring answer;
  std::vector<std::wstring> names;
  // 37 and 60 share no factor, so (i * 37) % 60 takes each number from 0 to 59 once: 0, 37, 14, 51
  // and so on. No two files share a name.
  for (int i = 0; i < 60; ++i) {
    // more than the standard buffer holds, in an order that is not sorted
    std::wstring name = L"插件" + std::to_wstring((i * 37) % 60) + L"_with_a_rather_long_file_name.arx";
    kits_test::WriteFile(dir / ZkToUtf8(name), "x");
    names.push_back(dir.path.wstring() + L"/" + name);
    answer += names.back() + L"\n";
  }
  Prompts prompts;
  prompts.Answer(IDOK, answer);
  CFECFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_NODEREFERENCELINKS,
                     L"ObjectARX (*.arx)|*.arx||", nullptr);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(prompts.Count(ZkPromptKind::FileDialog), 1u);  // asked once
  // No error may remain, such as the one for a buffer too small to hold the selection.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  std::vector<std::wstring> got;
  POSITION pos = dlg.GetStartPosition();
  while (pos) got.push_back((LPCTSTR)dlg.GetNextPathName(pos));
  EXPECT_EQ(got, names);
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetPathName()), names[0]);

  // one file, a cancelled dialog
  Prompts more;
  more.Answer(IDOK, names[5]);
  more.Answer(IDCANCEL);
  CFECFileDialog one(TRUE, L"*", L"*.*", 0x180000, L"All Files (*.*)|*.*||", nullptr);
  ASSERT_EQ(one.DoModal(), IDOK);
  EXPECT_EQ(std::wstring((LPCTSTR)one.GetPathName()), names[5]);
  EXPECT_EQ(more.seen[0].fields.at(L"file"), L"*.*");
  CFECFileDialog none(TRUE, L"qnf", nullptr, OFN_ALLOWMULTISELECT, nullptr, nullptr);
  EXPECT_EQ(none.DoModal(), IDCANCEL);
  // After a cancel there is nothing to iterate, even with multiple selection allowed.
  EXPECT_EQ(none.GetStartPosition(), nullptr);
}

// Answers are used in the order queued: the first dialog is accepted, the second cancelled. The
// prompt must carry the caption and start folder given to the constructor.
TEST(FileDialogs, FolderDialogAnswers) {
  kits_test::TempDir dir;
  Prompts prompts;
  prompts.Answer(IDOK, dir.path.wstring());
  prompts.Answer(IDCANCEL);
  CPathDialog ok(L"选择默认下载目录", L"/tmp", nullptr);
  ASSERT_EQ(ok.DoModal(), IDOK);
  EXPECT_EQ(std::wstring((LPCTSTR)ok.GetPathName()), dir.path.wstring());
  ASSERT_EQ(prompts.seen.size(), 1u);
  EXPECT_EQ(prompts.seen[0].kind, ZkPromptKind::FolderDialog);
  EXPECT_EQ(prompts.seen[0].caption, L"选择默认下载目录");
  EXPECT_EQ(prompts.seen[0].fields.at(L"folder"), L"/tmp");
  CPathDialog cancelled(L"选择目录制作索引图像菜单", nullptr, nullptr);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  // No start folder was given, so a cancelled dialog has no path to report.
  EXPECT_TRUE(cancelled.GetPathName().IsEmpty());
}

}  // namespace
