// The file-or-folder dialog driven as a user on a temporary folder: folders
// and files chosen together, typed folders, quoted names, the hook's
// acceptance of a single name, the folder shown and Cancel.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "STDGlobeInfo.h"
#include "SelectDialog.h"
#include "ctrl_test_util.h"

namespace select_dialog_test {

namespace fs = std::filesystem;

// The list sits two levels down: control 1121 of the dialog holds the view, and the list is child
// 1 of that view. If the dialog has no such view the answer is null.
HWND ListOf(CWnd* dlg) {
  HWND view = ::GetDlgItem(dlg->m_hWnd, 1121);
  return view ? ::GetDlgItem(view, 1) : nullptr;
}

// Clicks (or double-clicks) the list item of that text, keys (MK_CONTROL, MK_SHIFT) held meanwhile.
void ClickItem(CWnd* dlg, const wchar_t* text, UINT mods = 0, bool dbl = false) {
  // A fatal assertion returns only from this helper. After a failed click the script that called
  // it goes on with its next step, so later failures in the same test may only follow from this
  // one.
  ASSERT_TRUE(ZkListClickItem(ListOf(dlg), text, mods, dbl)) << "no item " << CStringA(text).GetString();
}

// Control 1148 is the box the typed names go into; the typed-folder test reads the same control
// back after OK.
void Type(CWnd* dlg, const wchar_t* text) { ZkEnterText(::GetDlgItem(dlg->m_hWnd, 1148), text); }

// Copies the shared list, in its order, into plain strings, so that one comparison covers the
// count, the order and the text of the paths.
std::vector<std::wstring> Chosen() {
  std::vector<std::wstring> v;
  CStringArray& a = STDGlobeInfo()->m_arsSelectFile;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back((LPCTSTR)a[i]);
  return v;
}

// Makes the protected hook callable from a test, so that it can be asked for its answer without a
// dialog running.
class CProbeSelect : public CSelectDialog {
 public:
  using CSelectDialog::CSelectDialog;
  using CSelectDialog::OnFileNameOK;
};

// The dialog reports through STDGlobeInfo(), which outlives each test. The fixture therefore saves
// the folder and the file list there, and puts both back at the end.
class SelectDialogTest : public ::testing::Test {
 protected:
  ctrl_test::TempDir tmp;
  std::wstring root;
  CString savedFolder;
  CStringArray savedFiles;
  void SetUp() override {
    root = tmp.path.wstring();
    // Creating f3/inner makes f3 as well, which must exist before f3/c.txt is written. The top
    // level then holds exactly three folders and two files, and the filter test counts on that
    // three.
    for (const char* d : {"f1", "f2", "f3/inner"}) fs::create_directories(tmp.path / d);
    for (const char* f : {"a.txt", "b.txt", "f3/c.txt"}) std::ofstream(tmp.path / f) << "x";
    savedFolder = STDGlobeInfo()->m_sSelectFolder;
    savedFiles.Copy(STDGlobeInfo()->m_arsSelectFile);
    STDGlobeInfo()->m_arsSelectFile.RemoveAll();
    // A marker that tells a list nobody wrote to from one that was emptied: after Cancel it is
    // still there, after a refusal by the hook it is gone.
    STDGlobeInfo()->m_arsSelectFile.Add(L"untouched");
    ZkClearBeeps();
  }
  void TearDown() override {
    ZkResetInput();
    STDGlobeInfo()->m_sSelectFolder = savedFolder;
    STDGlobeInfo()->m_arsSelectFile.Copy(savedFiles);
  }
  // The project panel's way of opening it.
  INT_PTR Run(CSelectDialog& dlg, const std::wstring& folder) {
    // Only the pointer is stored, so the string must live until DoModal returns. A temporary such
    // as root + L"/" does, because it lasts to the end of the full expression that calls Run.
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    return dlg.DoModal();
  }
};

TEST_F(SelectDialogTest, TwoFoldersAndAFileGiveThreePathsFoldersFirstInListOrder) {
  CZkUiScript script;
  std::wstring okText;
  CRect ok, cancel;
  std::vector<int> hidden;
  script.OnDialog([&](CWnd* dlg) {
    // The clicks go b.txt, f2, f1, the reverse of the expected result, so an answer in click order
    // would fail. The first click selects alone and the two with Control add to it.
    ClickItem(dlg, L"b.txt");
    ClickItem(dlg, L"f2", MK_CONTROL);
    ClickItem(dlg, L"f1", MK_CONTROL);
    CString s;
    dlg->GetDlgItemText(IDOK, s);
    okText = (LPCTSTR)s;
    // Positions, texts and visibility are collected here because the controls exist only while the
    // dialog is open; they are compared after DoModal has returned.
    dlg->GetDlgItem(IDOK)->GetWindowRect(&ok);
    dlg->GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
    for (int id : {1136, 1152, 1089})
      if (!dlg->GetDlgItem(id)->IsWindowVisible()) hidden.push_back(id);
    ZkPressButton(dlg, IDOK);
    return 0;
  });
  CSelectDialog dlg(TRUE, L"*.*", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT);
  EXPECT_EQ(IDOK, Run(dlg, root));
  EXPECT_EQ((std::vector<std::wstring>{root + L"/f1", root + L"/f2", root + L"/b.txt"}), Chosen());
  EXPECT_EQ(L"选 定", okText);
  // OK stands directly left of Cancel, with a gap of 5 pixels and the same top edge.
  EXPECT_EQ(cancel.left - 5, ok.right);
  EXPECT_EQ(cancel.top, ok.top);
  EXPECT_EQ((std::vector<int>{1136, 1152, 1089}), hidden);
  EXPECT_EQ(CString(root.c_str()), STDGlobeInfo()->m_sSelectFolder);
}

TEST_F(SelectDialogTest, ATypedSubfolderEmptiesTheBoxAndRecordsNothing) {
  CZkUiScript script;
  // Starts as a text the test does not expect, so an empty box at the end proves that the script
  // ran and read it.
  std::wstring box = L"?";
  BOOL stillOpen = FALSE;
  script.OnDialog([&](CWnd* dlg) {
    // With the trailing separator the text names a folder to go into, so OK must not end the
    // dialog; the script has to cancel it afterwards.
    Type(dlg, L"f1\\");
    ZkPressButton(dlg, IDOK);
    CString s;
    dlg->GetDlgItemText(1148, s);
    box = (LPCTSTR)s;
    stillOpen = dlg->IsWindowVisible();
    return IDCANCEL;
  });
  CSelectDialog dlg(TRUE, L"*.*", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT);
  EXPECT_EQ(IDCANCEL, Run(dlg, root));
  EXPECT_EQ(L"", box);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ((std::vector<std::wstring>{L"untouched"}), Chosen());
}

TEST_F(SelectDialogTest, QuotedNamesGiveOnePathEach) {
  CZkUiScript script;
  script.OnDialog([&](CWnd* dlg) {
    ClickItem(dlg, L"a.txt");
    // The typed text replaces the name the click put in the box. No file "my b.txt" exists in the
    // folder, yet its path is expected, so paths are built from the names as typed, and a space
    // inside quotes does not split one.
    Type(dlg, L"\"a.txt\" \"my b.txt\"");
    ZkPressButton(dlg, IDOK);
    return 0;
  });
  CSelectDialog dlg(TRUE, L"*.*", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT);
  EXPECT_EQ(IDOK, Run(dlg, root));
  EXPECT_EQ((std::vector<std::wstring>{root + L"/a.txt", root + L"/my b.txt"}), Chosen());
}

TEST_F(SelectDialogTest, AFolderEndingWithASeparatorGetsNoSecondOne) {
  CZkUiScript script;
  script.OnDialog([&](CWnd* dlg) {
    ClickItem(dlg, L"f3");
    ZkPressButton(dlg, IDOK);
    return 0;
  });
  CSelectDialog dlg(TRUE, L"*.*", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT);
  // The folder already ends with a separator, so joining has to give root/f3 and not root//f3.
  EXPECT_EQ(IDOK, Run(dlg, root + L"/"));
  EXPECT_EQ((std::vector<std::wstring>{root + L"/f3"}), Chosen());
}

TEST_F(SelectDialogTest, OnlyFoldersAreListedUnderTheProjectPanelsFilter) {
  CZkUiScript script;
  int count = -1;
  script.OnDialog([&](CWnd* dlg) {
    count = (int)::SendMessageW(ListOf(dlg), LVM_GETITEMCOUNT, 0, 0);
    return IDCANCEL;
  });
  CSelectDialog dlg(TRUE, L"*.*", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, L"*.xxxxxx|*.xxxxxx||");
  EXPECT_EQ(IDCANCEL, Run(dlg, root));
  // The filter matches neither a.txt nor b.txt, which leaves f1, f2 and f3.
  EXPECT_EQ(3, count);
}

TEST_F(SelectDialogTest, TheHookAcceptsOneDoubleClickedFileAndRefusesSeveralWithABeep) {
  CZkUiScript script;
  std::vector<std::wstring> afterRefusal;
  BOOL stillOpen = FALSE;
  script.OnDialog([&](CWnd* dlg) {
    ClickItem(dlg, L"a.txt");
    // Shift extends the selection from a.txt to b.txt, so the double-click tries to accept two
    // names at once. The hook refuses and the dialog stays open for the next click.
    ClickItem(dlg, L"b.txt", MK_SHIFT, true);  // both selected, one double-clicked
    afterRefusal = Chosen();
    stillOpen = dlg->IsWindowVisible();
    ClickItem(dlg, L"b.txt", 0, true);
    return 0;
  });
  CSelectDialog dlg(TRUE, L"*.*", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT);
  EXPECT_EQ(IDOK, Run(dlg, root));
  // Empty, not "untouched": the old list has been cleared by the time the hook refuses.
  EXPECT_TRUE(afterRefusal.empty());
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ((std::vector<UINT>{MB_ICONQUESTION}), ZkBeeps());
  EXPECT_EQ((std::vector<std::wstring>{root + L"/b.txt"}), Chosen());
  EXPECT_EQ(CString((root + L"/b.txt").c_str()), dlg.GetPathName());
}

TEST_F(SelectDialogTest, WithoutAWindowTheHookRefusesWithABeep) {
  CProbeSelect dlg(TRUE);
  // A nonzero answer from OnFileNameOK means that the name is refused and the dialog stays open.
  // DoModal was not called, so there is no window to read a selection from.
  EXPECT_TRUE(dlg.OnFileNameOK());
  EXPECT_EQ((std::vector<UINT>{MB_ICONQUESTION}), ZkBeeps());
}

TEST_F(SelectDialogTest, TheFolderShownIsKeptAfterAFolderChange) {
  CZkUiScript script;
  script.OnDialog([&](CWnd* dlg) {
    ClickItem(dlg, L"f3", 0, true);
    // This item can be found only once the double-click on f3 has refilled the list with that
    // folder's content.
    ClickItem(dlg, L"inner", 0, true);
    return IDCANCEL;
  });
  CSelectDialog dlg(TRUE, L"*.*", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT);
  EXPECT_EQ(IDCANCEL, Run(dlg, root));
  // The folder last shown is stored even though the dialog was cancelled; only the list of chosen
  // files is left as it was.
  EXPECT_EQ(CString((root + L"/f3/inner").c_str()), STDGlobeInfo()->m_sSelectFolder);
  EXPECT_EQ((std::vector<std::wstring>{L"untouched"}), Chosen());  // Cancel records nothing
}

}  // namespace select_dialog_test
