// The hooked Explorer-style file dialog as a live window driven as a user:
// the folder's list, types, typed and double-clicked folders, the chosen
// files and the notifications of the hook.
#include <afxdlgs.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace explorer_dlg_test {

namespace fs = std::filesystem;

// The list is not the window with the id lst2 itself but that window's child with id 1, so the
// lookup takes two steps. It gives null when the dialog has no such view.
HWND ListOf(CWnd* dlg) {
  HWND view = ::GetDlgItem(dlg->m_hWnd, lst2);
  return view ? ::GetDlgItem(view, 1) : nullptr;
}

// Reads the texts in display order, so a comparison with the result checks the sorting as well as
// the content. The zeroed LVITEMW leaves iSubItem at 0, the item's own label.
std::vector<std::wstring> Items(HWND list) {
  std::vector<std::wstring> v;
  int n = (int)::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    wchar_t buf[260] = {0};
    LVITEMW it{};
    it.pszText = buf;
    it.cchTextMax = 260;
    ::SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)i, (LPARAM)&it);
    v.push_back(buf);
  }
  return v;
}

// Clicks (or double-clicks) the list item of that text, keys (MK_CONTROL, MK_SHIFT) held meanwhile.
void ClickItem(CWnd* dlg, const wchar_t* text, UINT mods = 0, bool dbl = false) {
  // A failed ASSERT_TRUE returns from this helper only; the calling test records the failure and
  // carries on with its next step.
  ASSERT_TRUE(ZkListClickItem(ListOf(dlg), text, mods, dbl)) << "no item " << CStringA(text).GetString();
}

std::wstring Text(CWnd* dlg, int id) {
  CString s;
  dlg->GetDlgItemText(id, s);
  return (LPCTSTR)s;
}

std::wstring W(const CString& s) { return (LPCTSTR)s; }

// A dialog that records what its hook hears and may refuse names.
class CProbeDialog : public CFileDialog {
 public:
  using CFileDialog::CFileDialog;
  std::vector<std::wstring> heard;
  // How many more file names to refuse. Each refusal uses one up, so 1 refuses the first OK and
  // lets the second through.
  int refusals = 0;

 protected:
  void OnInitDone() override { heard.push_back(L"init " + std::wstring((LPCTSTR)GetFolderPath())); }
  void OnFolderChange() override { heard.push_back(L"folder " + std::wstring((LPCTSTR)GetFolderPath())); }
  // The result reads backwards: TRUE refuses the name and keeps the dialog open, FALSE accepts it.
  // The name is recorded before that choice, so refused attempts show up in heard too.
  BOOL OnFileNameOK() override {
    heard.push_back(L"fileok " + std::wstring(m_ofn.lpstrFile));
    if (refusals > 0) {
      --refusals;
      return TRUE;
    }
    return FALSE;
  }
};

class ExplorerDialogTest : public ::testing::Test {
 protected:
  fs::path root;
  std::wstring wroot;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "zkexplXXXXXX").string();
    // mkdtemp writes the unique suffix over the X's in place, so it needs the string's own
    // writable buffer.
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    root = tmpl;
    wroot = root.wstring();
    // The folders must come before the files, because ofstream creates no missing folder and would
    // fail here without a word.
    for (const char* d : {"b_dir", "A_dir", "A_dir/deep"}) fs::create_directories(root / d);
    for (const char* f : {"x.txt", "y.doc", "Z.TXT", "A_dir/in.txt", "A_dir/deep/d.txt"}) std::ofstream(root / f) << "x";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    fs::remove_all(root, ec);
    ZkResetInput();
  }
};

TEST_F(ExplorerDialogTest, ListsFoldersFirstThenTheFilesOfTheChosenType) {
  CZkUiScript script;
  std::vector<std::wstring> first, second;
  CString types;
  // The callback runs while DoModal is still waiting, so it only gathers values into the locals;
  // they are compared once the dialog has closed.
  script.OnDialog([&](CWnd* dlg) {
    first = Items(ListOf(dlg));
    types.Format(L"%d %d", (int)dlg->SendDlgItemMessage(cmb1, CB_GETCOUNT), (int)dlg->SendDlgItemMessage(cmb1, CB_GETCURSEL));
    // Combo indexes start at 0, so 1 picks the Word type. The list is then read again in the same
    // open dialog.
    ZkComboPick(::GetDlgItem(dlg->m_hWnd, cmb1), 1);
    second = Items(ListOf(dlg));
    return IDCANCEL;
  });
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, L"Text (*.txt)|*.txt|Word (*.doc)|*.doc||", nullptr, 0,
                  FALSE);
  // Only a pointer is stored here, so the string must outlive DoModal; wroot is a fixture member
  // and does.
  dlg.m_ofn.lpstrInitialDir = wroot.c_str();
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  // The order ignores case: x.txt stands before Z.TXT, where a plain character comparison would
  // put Z.TXT first.
  EXPECT_EQ((std::vector<std::wstring>{L"A_dir", L"b_dir", L"x.txt", L"Z.TXT"}), first);
  EXPECT_EQ(L"2 0", W(types));
  EXPECT_EQ((std::vector<std::wstring>{L"A_dir", L"b_dir", L"y.doc"}), second);
  ASSERT_EQ(1u, script.m_log.size());
  EXPECT_EQ(L"dialog 打开", W(script.m_log[0]));
}

TEST_F(ExplorerDialogTest, FoldersOpenByDoubleClickOrTypedAndTheHookHearsEveryStep) {
  CZkUiScript script;
  std::wstring afterTyped, spec, folderPath;
  script.OnDialog([&](CWnd* dlg) {
    ClickItem(dlg, L"A_dir", 0, true);  // opens it
    // The relative name is resolved against A_dir, the folder now shown, not against the initial
    // one.
    ZkEnterText(::GetDlgItem(dlg->m_hWnd, cmb13), L"deep");
    ZkPressButton(dlg, IDOK);  // a typed folder opens too
    afterTyped = Text(dlg, cmb13);
    wchar_t buf[300] = {0};
    dlg->SendMessage(CDM_GETFOLDERPATH, 300, (LPARAM)buf);
    folderPath = buf;
    ZkEnterText(::GetDlgItem(dlg->m_hWnd, cmb13), L"d.txt");
    // Emptied so that the folder path from the previous message cannot be mistaken for the answer
    // to this one.
    buf[0] = 0;
    dlg->SendMessage(CDM_GETSPEC, 300, (LPARAM)buf);
    spec = buf;
    ZkPressButton(dlg, IDOK);  // refused once by the hook: the dialog stays
    ZkPressButton(dlg, IDOK);
    return 0;
  });
  CProbeDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, nullptr, nullptr, 0, FALSE);
  dlg.m_ofn.lpstrInitialDir = wroot.c_str();
  dlg.refusals = 1;
  EXPECT_EQ(IDOK, dlg.DoModal());
  std::wstring a = wroot + L"/A_dir", d = a + L"/deep";
  // Opening a folder gives a folder entry and no fileok, even when OK opened it. The two equal
  // fileok entries are the refused press and the accepted one.
  EXPECT_EQ((std::vector<std::wstring>{L"init " + wroot, L"folder " + wroot, L"folder " + a, L"folder " + d,
                                       L"fileok " + d + L"/d.txt", L"fileok " + d + L"/d.txt"}),
            dlg.heard);
  EXPECT_EQ(L"", afterTyped);
  EXPECT_EQ(d, folderPath);
  EXPECT_EQ(L"d.txt", spec);
  EXPECT_EQ(d + L"/d.txt", W(dlg.GetPathName()));
}

TEST_F(ExplorerDialogTest, SelectedFilesFillTheNameBoxAndGiveTheFolderAndTheirNames) {
  CZkUiScript script;
  std::wstring box;
  script.OnDialog([&](CWnd* dlg) {
    ClickItem(dlg, L"x.txt");
    // Holding Ctrl adds to the selection; a plain click would replace x.txt.
    ClickItem(dlg, L"Z.TXT", MK_CONTROL);
    ClickItem(dlg, L"b_dir", MK_CONTROL);  // a folder leaves the names
    box = Text(dlg, cmb13);
    return IDOK;
  });
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, nullptr, nullptr,
                  0, FALSE);
  dlg.m_ofn.lpstrInitialDir = wroot.c_str();
  ASSERT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(L"\"x.txt\" \"Z.TXT\"", box);
  POSITION pos = dlg.GetStartPosition();
  std::vector<std::wstring> paths;
  while (pos) paths.push_back((LPCTSTR)dlg.GetNextPathName(pos));
  // The name box holds bare quoted names; GetNextPathName puts the folder in front of each.
  EXPECT_EQ((std::vector<std::wstring>{wroot + L"/x.txt", wroot + L"/Z.TXT"}), paths);
}

TEST_F(ExplorerDialogTest, ADoubleClickedFileIsChosenAndAMissingTypedNameIsRefused) {
  CZkUiScript script;
  int afterMissing = 0;
  script.OnDialog([&](CWnd* dlg) {
    ZkEnterText(::GetDlgItem(dlg->m_hWnd, cmb13), L"nothere.txt");
    ZkPressButton(dlg, IDOK);  // the message box; the dialog stays
    afterMissing = dlg->IsWindowVisible();
    // The double click decides the result although a different name was typed before it.
    ClickItem(dlg, L"y.doc", 0, true);
    return 0;
  });
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, nullptr, nullptr, 0, FALSE);
  dlg.m_ofn.lpstrInitialDir = wroot.c_str();
  ASSERT_EQ(IDOK, dlg.DoModal());
  EXPECT_TRUE(afterMissing);
  EXPECT_EQ(wroot + L"/y.doc", W(dlg.GetPathName()));
  // Entry 0 is the dialog and entry 1 the message box about the missing file.
  ASSERT_EQ(2u, script.m_log.size());
  EXPECT_NE(-1, script.m_log[1].Find(L"找不到文件"));
}

TEST_F(ExplorerDialogTest, TheNewerStyleStillAsksTheAnswererForAName) {
  CZkUiScript script;
  // The answer must be queued before DoModal, which takes it without any OnDialog callback; the
  // log entry accordingly starts with "open" rather than "dialog".
  script.FileAnswer((wroot + L"/x.txt").c_str());
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, nullptr, nullptr, 0, TRUE);
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(wroot + L"/x.txt", W(dlg.GetPathName()));
  EXPECT_EQ(L"open 打开", W(script.m_log[0]));
}

}  // namespace explorer_dlg_test
