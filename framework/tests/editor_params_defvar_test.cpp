// The variable value dialog driven as a user would through scripted
// answers: the four views filled and read back, the new-entry row, Insert
// and Set, tab-separated import and save, the settings sections, OK
// against Cancel.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "DataFile.h"
#include "DlgScriptDefVar.h"
#include "FrameGlobeInfo.h"
#include "editor_params_util.h"

namespace editor_params_defvar_test {

using namespace editor_params_util;

class DefVar : public frametest::StagedTree {
 protected:
  // Opens the dialog; fn sees it live and answers the button to press.
  INT_PTR Run(CDlgScriptDefVar& dlg, std::function<int(CDlgScriptDefVar&)> fn) {
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* w) { return fn(*static_cast<CDlgScriptDefVar*>(w)); });
    return dlg.DoModal();
  }
  static CString T(CDlgScriptDefVar& d, int r, int c) { return d.m_pGrid->GetItemText(r, c); }
  // A value list of one value "1", bound to a file holding the text given.
  void BindOneValue(CDlgScriptDefVar& dlg, const std::string& text) {
    const std::string in = Native("data/in.txt");
    { std::ofstream(in, std::ios::binary) << text; }
    dlg.m_variable = Var(0, -1, 0, L"N");
    dlg.m_aVariable = ValueList({L"1"}, 0);
    dlg.m_aVariable.m_sBindPath = CString(in.c_str());
  }
  std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(DefVar, SetsViewFillsAndDropsEmptyRowsOnOk) {
  CDlgScriptDefVar dlg;
  dlg.m_variable = Var(2, 2, 0);
  dlg.m_aVariable.Add(Var(0, -1, 0, L"长"));
  dlg.m_aVariable.Add(Var(1, 0, 0, L"名"));
  AddSet(dlg.m_aVariable, {L"s1", L"10", L"a"});
  AddSet(dlg.m_aVariable, {L"s2", L"20", L"b"});
  const INT_PTR answer = Run(dlg, [&](CDlgScriptDefVar& d) {
    EXPECT_EQ(4, d.m_pGrid->GetColumnCount());
    EXPECT_EQ(4, d.m_pGrid->GetRowCount());  // heading, two sets, new entry
    EXPECT_EQ(CString(L"选择项名称"), T(d, 0, 1));
    EXPECT_EQ(CString(L"长"), T(d, 0, 2));
    EXPECT_EQ(CString(L"1"), T(d, 1, 0));
    EXPECT_EQ(CString(L"s2"), T(d, 2, 1));
    EXPECT_EQ(CString(L"b"), T(d, 2, 3));
    EXPECT_EQ(CString(L"<新增>"), T(d, 3, 1));
    // Typing into a value of the new-entry row clears its marker and adds
    // a fresh one below.
    EndEdit(&d, d.m_pGrid, 3, 2, L"30");
    EXPECT_EQ(5, d.m_pGrid->GetRowCount());
    EXPECT_EQ(CString(L""), T(d, 3, 1));
    EXPECT_EQ(CString(L"<新增>"), T(d, 4, 1));
    // s1 emptied entirely: dropped.
    for (int c = 1; c <= 3; c++) d.m_pGrid->SetItemText(1, c, L"");
    return IDOK;
  });
  ASSERT_EQ(IDOK, answer);
  const CTableParam& sets = dlg.m_aVariable.m_cDefault;
  ASSERT_EQ(2, sets.GetSize());
  EXPECT_EQ(CString(L"s2"), SetCell(dlg.m_aVariable, 0, 0));
  EXPECT_EQ(CString(L""), SetCell(dlg.m_aVariable, 1, 0));  // a value without a name is kept
  EXPECT_EQ(CString(L"30"), SetCell(dlg.m_aVariable, 1, 1));
}

TEST_F(DefVar, SetsViewWithoutSetsAndCancelChangesNothing) {
  CDlgScriptDefVar dlg;
  dlg.m_variable = Var(2, 2, 0);
  dlg.m_aVariable.Add(Var(0, -1, 0, L"长"));
  const INT_PTR answer = Run(dlg, [&](CDlgScriptDefVar& d) {
    EXPECT_EQ(2, d.m_pGrid->GetRowCount());
    EXPECT_EQ(CString(L"<新增>"), T(d, 1, 1));
    EndEdit(&d, d.m_pGrid, 1, 1, L"typed");
    return IDCANCEL;
  });
  EXPECT_EQ(IDCANCEL, answer);
  EXPECT_EQ(0, dlg.m_aVariable.m_cDefault.GetSize());

  CDlgScriptDefVar ok;
  ok.m_variable = Var(2, 2, 0);
  ok.m_aVariable.Add(Var(0, -1, 0, L"长"));
  EXPECT_EQ(IDOK, Run(ok, [](CDlgScriptDefVar&) { return IDOK; }));
  EXPECT_EQ(0, ok.m_aVariable.m_cDefault.GetSize());
}

TEST_F(DefVar, PointsViewComposesValuesAndKeepsTheListsOwnData) {
  struct Case {
    const wchar_t *x, *y, *z, *value;  // value null: dropped
  } cases[] = {
      {L"1", L"", L"", L"1"},
      {L"1", L"", L"3", L"1,0,3"},
      {L"", L"2", L"", L"0,2"},
      {L"1", L"2", L"3", L"1,2,3"},
      {L"<新增>", L"", L"", nullptr},
      {L"", L"", L"", nullptr},
  };
  CDlgScriptDefVar dlg;
  dlg.m_variable = Var(1, 1, 0, L"P");
  dlg.m_aVariable = ValueList({L"7,8,9", L"5"});
  dlg.m_aVariable.m_sTitle = L"points";
  dlg.m_aVariable.m_bBindFile = 1;
  dlg.m_aVariable.m_sBindPath = L"/nowhere/p.txt";
  AddSet(dlg.m_aVariable, {L"kept"});
  ASSERT_EQ(IDOK, Run(dlg, [&](CDlgScriptDefVar& d) {
    EXPECT_EQ(4, d.m_pGrid->GetRowCount());  // heading, two points, new entry
    EXPECT_EQ(CString(L"X"), T(d, 0, 1));
    EXPECT_EQ(CString(L"9"), T(d, 1, 3));
    EXPECT_EQ(CString(L"5"), T(d, 2, 1));
    EXPECT_EQ(CString(L""), T(d, 2, 2));
    d.m_pGrid->SetRowCount(1 + static_cast<int>(sizeof(cases) / sizeof(cases[0])));
    for (int i = 0; i < static_cast<int>(sizeof(cases) / sizeof(cases[0])); i++) {
      d.m_pGrid->SetItemText(i + 1, 1, cases[i].x);
      d.m_pGrid->SetItemText(i + 1, 2, cases[i].y);
      d.m_pGrid->SetItemText(i + 1, 3, cases[i].z);
    }
    return IDOK;
  }));
  std::vector<CString> want;
  for (const Case& c : cases)
    if (c.value) want.push_back(c.value);
  ASSERT_EQ(want.size(), static_cast<size_t>(dlg.m_aVariable.GetSize()));
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(want[i], dlg.m_aVariable.GetAt(static_cast<INT_PTR>(i)).GetValue()) << i;
    EXPECT_EQ(1, dlg.m_aVariable.GetAt(static_cast<INT_PTR>(i)).m_nType);
  }
  // Only the elements changed.
  EXPECT_EQ(CString(L"points"), dlg.m_aVariable.m_sTitle);
  EXPECT_EQ(1, dlg.m_aVariable.m_bBindFile);
  EXPECT_EQ(CString(L"/nowhere/p.txt"), dlg.m_aVariable.m_sBindPath);
  EXPECT_EQ(CString(L"kept"), SetCell(dlg.m_aVariable, 0, 0));
}

TEST_F(DefVar, ListViewNewEntryRowsAndInsert) {
  CDlgScriptDefVar dlg;
  dlg.m_variable = Var(1, 0, 0, L"N");
  dlg.m_aVariable = ValueList({L"1", L"2"});
  ASSERT_EQ(IDOK, Run(dlg, [&](CDlgScriptDefVar& d) {
    EXPECT_EQ(3, d.m_pGrid->GetRowCount());
    EXPECT_EQ(0, d.m_pGrid->GetFixedRowCount());
    EXPECT_EQ(CString(L"1"), T(d, 0, 0));
    EXPECT_EQ(CString(L"2"), T(d, 1, 1));
    EXPECT_EQ(CString(L"<新增>"), T(d, 2, 1));
    EndEdit(&d, d.m_pGrid, 2, 1, L"3");
    EXPECT_EQ(4, d.m_pGrid->GetRowCount());
    EXPECT_EQ(CString(L"<新增>"), T(d, 3, 1));
    // Insert with the first row selected: two empty values before it.
    d.m_pGrid->SetSelectedRange(0, 0, 0, 1);
    ZkEnterText(d.GetDlgItem(503)->GetSafeHwnd(), L"2");
    ZkPressButton(&d, 233);
    EXPECT_EQ(6, d.m_pGrid->GetRowCount());
    EXPECT_EQ(CString(L""), T(d, 0, 1));
    EXPECT_EQ(CString(L"1"), T(d, 2, 1));
    // Without a selection: appended before the new-entry row.
    d.m_pGrid->ResetSelectedRange();
    d.m_pGrid->SetItemText(0, 1, L"a");
    d.m_pGrid->SetItemText(1, 1, L"b");
    ZkEnterText(d.GetDlgItem(503)->GetSafeHwnd(), L"1");
    ZkPressButton(&d, 233);
    EXPECT_EQ(CString(L"3"), T(d, 4, 1));
    EXPECT_EQ(CString(L""), T(d, 5, 1));
    EXPECT_EQ(CString(L"<新增>"), T(d, 6, 1));
    return IDOK;
  }));
  ASSERT_EQ(5, dlg.m_aVariable.GetSize());
  const wchar_t* want[] = {L"a", L"b", L"1", L"2", L"3"};
  for (int i = 0; i < 5; i++) EXPECT_EQ(CString(want[i]), dlg.m_aVariable.GetAt(i).GetValue()) << i;
}

TEST_F(DefVar, TableViewInsertAndSet) {
  CDlgScriptDefVar dlg;
  dlg.m_variable = Var(2, 0, 0, L"G");
  dlg.m_bGroup = 1;
  AddSet(dlg.m_aVariable, {L"1", L"2", L"3", L"4"});
  AddSet(dlg.m_aVariable, {L"5", L"6"});
  AddSet(dlg.m_aVariable, {L"7"});
  dlg.m_aVariable.m_cDefault.ReviseParam();
  ASSERT_EQ(IDOK, Run(dlg, [&](CDlgScriptDefVar& d) {
    EXPECT_EQ(3, d.m_nRowCount);
    EXPECT_EQ(4, d.m_nColCount);
    EXPECT_EQ(4, d.m_pGrid->GetRowCount());
    EXPECT_EQ(5, d.m_pGrid->GetColumnCount());
    EXPECT_EQ(CString(L"0"), T(d, 1, 0));  // rows and columns numbered from 0
    EXPECT_EQ(CString(L"3"), T(d, 0, 4));
    EXPECT_EQ(CString(L"4"), T(d, 1, 4));
    EXPECT_TRUE(d.GetDlgItem(234)->IsWindowVisible());
    ZkEnterText(d.GetDlgItem(503)->GetSafeHwnd(), L"3");
    ZkPressButton(&d, 233);
    EXPECT_EQ(7, d.m_pGrid->GetRowCount());
    EXPECT_EQ(CString(L"1"), T(d, 1, 1));
    ZkEnterText(d.GetDlgItem(507)->GetSafeHwnd(), L"2");
    ZkEnterText(d.GetDlgItem(504)->GetSafeHwnd(), L"2");
    ZkPressButton(&d, 234);
    EXPECT_EQ(3, d.m_pGrid->GetRowCount());
    EXPECT_EQ(3, d.m_pGrid->GetColumnCount());
    return IDOK;
  }));
  EXPECT_EQ(2, dlg.m_aVariable.m_cDefault.nRow);
  EXPECT_EQ(CString(L"6"), SetCell(dlg.m_aVariable, 1, 1));

  CDlgScriptDefVar none;
  none.m_variable = Var(2, 0, 0, L"G");
  none.m_bGroup = 1;
  AddSet(none.m_aVariable, {L"1"});
  ASSERT_EQ(IDOK, Run(none, [&](CDlgScriptDefVar& d) {
    ZkEnterText(d.GetDlgItem(507)->GetSafeHwnd(), L"-1");
    ZkPressButton(&d, 234);
    EXPECT_EQ(0, d.m_pGrid->GetRowCount() - d.m_pGrid->GetFixedRowCount());
    return IDOK;
  }));
  EXPECT_EQ(0, none.m_aVariable.m_cDefault.nRow);
}

TEST_F(DefVar, SettingsSectionsCaptionsAndSpins) {
  struct Case {
    int group;
    const wchar_t* section;
    const wchar_t* captionEnd;
  } cases[] = {{1, L"DlgScriptDefVar1", L"设置组"}, {0, L"DlgScriptDefVar", L"默认值"}};
  for (const Case& c : cases) {
    CDlgScriptDefVar dlg;
    dlg.m_variable = Var(2, 0, 0, L"G");
    dlg.m_bGroup = c.group;
    Run(dlg, [&](CDlgScriptDefVar& d) {
      CString caption;
      d.GetWindowText(caption);
      EXPECT_EQ(CString(L"组 - 数字 - ") + c.captionEnd, caption);
      EXPECT_EQ(c.group != 0, d.GetDlgItem(507)->IsWindowVisible() != FALSE);
      EXPECT_FALSE(d.GetDlgItem(2038)->IsWindowVisible());
      ZkEnterText(d.GetDlgItem(503)->GetSafeHwnd(), L"1");
      ZkSpinStep(d.GetDlgItem(505)->GetSafeHwnd(), +1);
      ZkSpinStep(d.GetDlgItem(505)->GetSafeHwnd(), +1);
      ZkEnterText(d.GetDlgItem(504)->GetSafeHwnd(), L"0");
      ZkSpinStep(d.GetDlgItem(506)->GetSafeHwnd(), -1);
      return IDCANCEL;
    });
    EXPECT_EQ(3, dlg.m_nVarCount) << c.section;
    EXPECT_EQ(0, dlg.m_nColCount) << c.section;  // spins stop at 0
    CDataFile sett(FrameGlobeInfo()->GetSettFile());
    int n = -1;
    sett.GetData(c.section, L"m_nVarCount", -1, n);
    EXPECT_EQ(3, n) << c.section;
  }
  CDlgScriptDefVar dlg;
  dlg.m_variable = Var(2, 2, 0);
  dlg.m_bShowAutoPreview = 1;
  dlg.m_bAutoPreview = 1;
  Run(dlg, [&](CDlgScriptDefVar& d) {
    EXPECT_TRUE(d.GetDlgItem(2038)->IsWindowVisible());
    EXPECT_EQ(BST_CHECKED, d.IsDlgButtonChecked(2038));
    d.CheckDlgButton(2038, BST_UNCHECKED);
    return IDOK;
  });
  EXPECT_EQ(0, dlg.m_bAutoPreview);
}

TEST_F(DefVar, ImportAndSaveTabSeparatedText) {
  const std::string in = Native("data/in.txt");
  { std::ofstream(in, std::ios::binary) << "a\tb\nc\td\n"; }
  const std::string out = Native("data/out.txt");

  CDlgScriptDefVar dlg;
  dlg.m_variable = Var(2, 2, 0);
  dlg.m_aVariable.Add(Var(0, -1, 0, L"A"));
  dlg.m_aVariable.m_sBindPath = CString(in.c_str());
  dlg.m_aVariable.m_bBindFile = 1;
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) {
    CDlgScriptDefVar& d = *static_cast<CDlgScriptDefVar*>(w);
    EXPECT_EQ(BST_CHECKED, d.IsDlgButtonChecked(2069));
    ZkPressButton(&d, 2070);  // asks; Yes reads the bound file
    EXPECT_EQ(3, d.m_pGrid->GetRowCount());
    EXPECT_EQ(CString(L"a"), T(d, 1, 1));
    EXPECT_EQ(CString(L"d"), T(d, 2, 2));
    EXPECT_EQ(CString(L"2"), T(d, 2, 0));
    EXPECT_EQ(CString(L"选择项名称"), T(d, 0, 1));
    ZkPressButton(&d, 2071);  // asks; No asks for a file
    return IDOK;
  });
  ui.MessageAnswer(IDYES);
  ui.MessageAnswer(IDNO);
  ui.FileAnswer(CString(out.c_str()));
  ASSERT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ("a\tb\r\nc\td\r\n", ReadBytes(out));
  ASSERT_EQ(2, dlg.m_aVariable.m_cDefault.GetSize());
  EXPECT_EQ(CString(L"c"), SetCell(dlg.m_aVariable, 1, 0));
  EXPECT_EQ(1, dlg.m_aVariable.m_bBindFile);
}

TEST_F(DefVar, ImportCancelledAndAnUnwritableFileIsReported) {
  CDlgScriptDefVar dlg;
  BindOneValue(dlg, "x\ty\n");
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) {
    CDlgScriptDefVar& d = *static_cast<CDlgScriptDefVar*>(w);
    ZkPressButton(&d, 2070);  // Cancel
    ZkPressButton(&d, 2070);  // No, then the file dialog cancelled
    EXPECT_EQ(CString(L"1"), T(d, 0, 1));
    EXPECT_EQ(2, d.m_pGrid->GetRowCount());
    ZkPressButton(&d, 2071);  // No; a folder that does not exist
    return IDCANCEL;
  });
  ui.MessageAnswer(IDCANCEL);
  ui.MessageAnswer(IDNO);
  ui.Cancel();
  ui.MessageAnswer(IDNO);
  ui.FileAnswer(CString((root_ + "/missing/dir/out.txt").c_str()));
  ui.MessageAnswer(IDOK);
  ui.MessageAnswer(IDOK);
  dlg.DoModal();
  bool reported = false;
  for (const CString& line : ui.m_log)
    if (line.Find(L"无法保存文件") >= 0 && line.Find(L"out.txt") > 0) reported = true;
  EXPECT_TRUE(reported);
}

// A file the table refuses (more lines than a table may hold) or whose
// cells would take far more memory than its few kilobytes allow (a wide
// first line over many short ones) is not read: a message, and the grid
// keeps what it showed.
TEST_F(DefVar, AnImportTooLargeForTheGridLeavesItAsItWas) {
  std::string ragged = std::string(999, '\t') + "x\n";
  for (int i = 0; i < 1000; i++) ragged += "x\n";
  std::string manyLines;
  for (int i = 0; i < (1 << 20) + 1; i++) manyLines += "x\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {{"a wide line over a thousand short ones", ragged}, {"2^20 + 1 lines", manyLines}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDlgScriptDefVar dlg;
    BindOneValue(dlg, c.text);
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* w) {
      CDlgScriptDefVar& d = *static_cast<CDlgScriptDefVar*>(w);
      const int rows = d.m_pGrid->GetRowCount(), cols = d.m_pGrid->GetColumnCount();
      ZkPressButton(&d, 2070);  // Yes: the bound file
      EXPECT_EQ(rows, d.m_pGrid->GetRowCount());
      EXPECT_EQ(cols, d.m_pGrid->GetColumnCount());
      EXPECT_EQ(CString(L"1"), T(d, 0, 1));
      return IDCANCEL;
    });
    ui.MessageAnswer(IDYES);
    dlg.DoModal();
    int messages = 0;
    for (const CString& line : ui.m_log) messages += line.Find(L"message ") == 0 && line.Find(L"是否读入") < 0;
    EXPECT_EQ(1, messages);
  }
}

}  // namespace editor_params_defvar_test
