// The set-up, save-as-header and header manager dialogs driven as a user:
// combos from the templates of the table folder, edits by template kind,
// spins, name checks and overwriting, the preview's merges and deletion.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <afxcmn.h>
#include <wndzk.h>
#include <zkwin.h>

#include <string>
#include <vector>

#include "MorlackeEntry.h"
#include "STDGlobeInfo.h"
#include "TableDlg.h"
#include "TableHeaderMangerDlg.h"
#include "TableInitDlg.h"
#include "TitleAddDlg.h"
#include "mk_support.h"

namespace mk_editor_dialogs_test {

// Names are appended straight to folder, so it must end in a path separator. A folder without
// templates gives INVALID_HANDLE_VALUE and there is nothing to do.
void RemoveTemplates(const CString& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(folder + L"*.mkt", &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileW(folder + data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// The tests work in the table folder the program itself uses, and every .mkt file there is deleted
// before and after each test. A leftover template would shift the combo counts and indexes the
// tests rely on.
class Dialogs : public mk::Drawing {
 protected:
  void SetUp() override {
    mk::Drawing::SetUp();
    folder = STDGlobeInfo()->GetLTablePath();
    RemoveTemplates(folder);
  }
  void TearDown() override {
    // An editor opened by MKEditorShow outlives the test body, so it is closed before the base
    // class takes the drawing down.
    if (CMKEditors* editors = MKGlobeInfo()->Editors()) editors->Close();
    RemoveTemplates(folder);
    mk::Drawing::TearDown();
  }
  // A template of rows x cols (5 mm rows, 10 mm columns) stored as file.mkt.
  CTableTitleParam Template(const wchar_t* file, const wchar_t* name, const wchar_t* type, int kind, int rows,
                            int cols) {
    CTableTitleParam t;
    t.nRow = rows;
    t.nCol = cols;
    t.arRowHeight.Add(5);
    t.arColWidth.Add(10);
    // Comes before the first cell is touched, once the counts and the single height and width are
    // set, because it brings the arrays to the size of the table.
    t.ReviseParam();
    t[0][0].sText = L"HEAD";
    t.sTitleName = name;
    t.sTitleType = type;
    t.nTableKind = kind;
    // The file name is independent of the template's own name, so a test can store one that is not
    // named after its template.
    EXPECT_TRUE(t.SaveFile(folder + file + L".mkt"));
    return t;
  }
  static CString Text(CWnd* dlg, int id) {
    CString text;
    dlg->GetDlgItemText(id, text);
    return text;
  }
  static bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  static HWND Item(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->GetSafeHwnd(); }
  // Types into an edit and moves the focus on, as a user leaving the field.
  static void Type(CWnd* dlg, int id, const wchar_t* text, int next) {
    // Leaving the field is what matters: the lost focus runs UpdateInfo, which applies the lower
    // bounds. next must therefore be an enabled control that takes the focus.
    ZkEnterText(Item(dlg, id), text);
    ZkClickWindow(Item(dlg, next));
  }
  bool Exists(const CString& name) { return GetFileAttributesW(folder + name) != INVALID_FILE_ATTRIBUTES; }
  CString folder;
};

// With no template in the folder each combo holds just its fixed first entry, and the numbers come
// from the constructor.
TEST_F(Dialogs, WithoutTemplatesTheSetUpGivesABlankSixBySixTable) {
  CTableInitDlg dlg;
  CZkUiScript ui;
  int types = -1, names = -1;
  CString rows;
  // Queued before DoModal, which blocks until the dialog ends. The function runs while the dialog
  // is open, and the value it returns is the button that answers it.
  ui.OnDialog([&](CWnd* d) {
    types = (int)d->SendDlgItemMessage(CTableInitDlg::IDC_TYPE, CB_GETCOUNT);
    names = (int)d->SendDlgItemMessage(CTableInitDlg::IDC_NAME, CB_GETCOUNT);
    rows = Text(d, CTableInitDlg::IDC_ROWS);
    return IDOK;
  });
  INT_PTR answer;
  {
    CMKResource resource;
    answer = dlg.DoModal();
  }
  ASSERT_EQ(IDOK, answer);
  EXPECT_EQ(1, types);
  EXPECT_EQ(1, names);
  EXPECT_EQ(CString(L"6"), rows);
  EXPECT_EQ(0, dlg.m_bTitle);
  EXPECT_EQ(6, dlg.m_cTitle.nRow);
  EXPECT_EQ(6, dlg.m_cTitle.nCol);
  // The dialog adds one height and one width; the six of each show that ReviseParam filled in the
  // rest.
  ASSERT_EQ(6, dlg.m_cTitle.arRowHeight.GetSize());
  ASSERT_EQ(6, dlg.m_cTitle.arColWidth.GetSize());
  for (int i = 0; i < 6; i++) {
    EXPECT_DOUBLE_EQ(8, dlg.m_cTitle.arRowHeight[i]);
    EXPECT_DOUBLE_EQ(20, dlg.m_cTitle.arColWidth[i]);
  }
}

TEST_F(Dialogs, TheTemplatesKindDecidesWhichEditsStayOpenAndTheCountsCannotFallBelowIt) {
  // Kind 1 keeps the rows open, so a typed 2 is raised to the template's 3 while the columns are
  // fixed at 4. Kind 2 is the reverse: the rows are fixed at 3 and a typed 1 is raised to 4. For
  // kind 3 nothing is typed and both counts come from the template.
  const struct {
    int kind;
    bool rows, cols;  // row edits, column edits enabled
    const wchar_t* rowsAfter;
    const wchar_t* colsAfter;
  } cases[] = {{1, true, false, L"3", L"4"}, {2, false, true, L"3", L"4"}, {3, false, false, L"3", L"4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    RemoveTemplates(folder);
    Template(L"t", L"模板", L"甲", c.kind, 3, 4);
    CTableInitDlg dlg;
    CZkUiScript ui;
    CString info, rows, cols;
    bool rowEdits = false, colEdits = false;
    ui.OnDialog([&](CWnd* d) {
      ZkComboPick(Item(d, CTableInitDlg::IDC_NAME), 1);
      rowEdits = Enabled(d, CTableInitDlg::IDC_ROWS) && Enabled(d, CTableInitDlg::IDC_ROWH);
      colEdits = Enabled(d, CTableInitDlg::IDC_COLS) && Enabled(d, CTableInitDlg::IDC_COLW);
      // "Both" equals "either" only when the count and the size agree, so this fails if just one
      // edit of a pair is closed.
      EXPECT_EQ(rowEdits, Enabled(d, CTableInitDlg::IDC_ROWS) || Enabled(d, CTableInitDlg::IDC_ROWH));
      EXPECT_EQ(colEdits, Enabled(d, CTableInitDlg::IDC_COLS) || Enabled(d, CTableInitDlg::IDC_COLW));
      if (c.rows) Type(d, CTableInitDlg::IDC_ROWS, L"2", CTableInitDlg::IDC_ROWH);
      if (c.cols) Type(d, CTableInitDlg::IDC_COLS, L"1", CTableInitDlg::IDC_COLW);
      info = Text(d, CTableInitDlg::IDC_INFO);
      rows = Text(d, CTableInitDlg::IDC_ROWS);
      cols = Text(d, CTableInitDlg::IDC_COLS);
      return IDOK;
    });
    {
      CMKResource resource;
      ASSERT_EQ(IDOK, dlg.DoModal());
    }
    EXPECT_EQ(c.rows, rowEdits);
    EXPECT_EQ(c.cols, colEdits);
    EXPECT_EQ(CString(c.rowsAfter), rows);
    EXPECT_EQ(CString(c.colsAfter), cols);
    // The info text begins with a blank, so " 3 " must be found at position 0.
    EXPECT_EQ(0, info.Find(L" 3 ")) << CStringA(info).GetString();
    EXPECT_NE(-1, info.Find(L" 4 "));
    EXPECT_EQ(1, dlg.m_bTitle);
    EXPECT_EQ(4, dlg.m_cTitle.nCol);
    // Template wrote this text only to the file, so finding it shows that the result was read from
    // there.
    EXPECT_EQ(CString(L"HEAD"), dlg.m_cTitle[0][0].sText);
  }
}

TEST_F(Dialogs, SpinsStopAtOneAndSizesAreNotBoundByTheTemplatesCounts) {
  Template(L"t", L"模板", L"", 1, 3, 4);
  // The column spin is left out of the stepping and is only checked for being visible.
  const int spins[][2] = {{CTableInitDlg::IDC_ROWS_SPIN, CTableInitDlg::IDC_ROWS},
                          {CTableInitDlg::IDC_ROWH_SPIN, CTableInitDlg::IDC_ROWH},
                          {CTableInitDlg::IDC_COLW_SPIN, CTableInitDlg::IDC_COLW}};
  for (int withTemplate = 0; withTemplate < 2; withTemplate++) {
    SCOPED_TRACE(withTemplate);
    CTableInitDlg dlg;
    CZkUiScript ui;
    std::vector<CString> shown;
    ui.OnDialog([&](CWnd* d) {
      if (withTemplate) ZkComboPick(Item(d, CTableInitDlg::IDC_NAME), 1);
      // Looks at the style bit of each spin itself, which does not depend on whether the parent
      // window is showing.
      for (int id : {CTableInitDlg::IDC_ROWS_SPIN, CTableInitDlg::IDC_COLS_SPIN, CTableInitDlg::IDC_ROWH_SPIN,
                     CTableInitDlg::IDC_COLW_SPIN})
        EXPECT_TRUE(::GetWindowLongW(Item(d, id), GWL_STYLE) & WS_VISIBLE) << "spin " << id << " hidden";
      for (const auto& s : spins) {
        // The vertical template closes the column width, so two results are collected with it and
        // three without.
        if (!Enabled(d, s[1])) continue;
        ZkEnterText(Item(d, s[1]), L"2");
        // a step one way, then steps the other way until it stops
        ZkSpinStep(Item(d, s[0]), 1);
        // Finds out which way is down instead of assuming it. If the first step made 3 of the 2,
        // the direction is turned round and five steps run 2, 1, 1, 1, 1. If it made 1, going on
        // the same way must leave it at 1.
        const int direction = _wtoi(Text(d, s[1])) > 2 ? -1 : 1;
        for (int i = 0; i < 5; i++) ZkSpinStep(Item(d, s[0]), direction);
        shown.push_back(Text(d, s[1]));
      }
      return IDCANCEL;
    });
    CMKResource resource;
    dlg.DoModal();
    // sizes are millimetres: the template's 3 rows do not bound the row height;
    // a vertical template leaves the column width closed
    EXPECT_EQ(withTemplate ? (std::vector<CString>{L"1", L"1"}) : (std::vector<CString>{L"1", L"1", L"1"}), shown);
  }
}

// Choosing the template and then the blank entry leaves the template's data in m_cTitle until OnOK
// replaces it. The test checks that no text or row height of it comes through.
TEST_F(Dialogs, ABlankTableAfterATemplateKeepsNothingOfTheTemplate) {
  Template(L"t", L"模板", L"甲", 1, 3, 4);
  Template(L"u", L"另一个", L"乙", 2, 2, 2);
  CTableInitDlg dlg;
  CZkUiScript ui;
  int namesB = -1;
  ui.OnDialog([&](CWnd* d) {
    // the category 乙 lists its own template only
    ZkComboPick(Item(d, CTableInitDlg::IDC_TYPE), 2);
    // Two entries are expected here: the blank table and 另一个, the only template of that category.
    namesB = (int)d->SendDlgItemMessage(CTableInitDlg::IDC_NAME, CB_GETCOUNT);
    ZkComboPick(Item(d, CTableInitDlg::IDC_TYPE), 0);
    ZkComboPick(Item(d, CTableInitDlg::IDC_NAME), 1);
    ZkComboPick(Item(d, CTableInitDlg::IDC_NAME), 0);
    Type(d, CTableInitDlg::IDC_ROWS, L"2", CTableInitDlg::IDC_ROWH);
    return IDOK;
  });
  {
    CMKResource resource;
    ASSERT_EQ(IDOK, dlg.DoModal());
  }
  EXPECT_EQ(2, namesB);
  EXPECT_EQ(0, dlg.m_bTitle);
  EXPECT_EQ(2, dlg.m_cTitle.nRow);
  // The columns go from 6 to the 4 of the template, and the blank entry only asks for at least 1.
  // The rows were typed as 2 afterwards.
  EXPECT_EQ(4, dlg.m_cTitle.nCol) << "the column count the template left in the edit";
  EXPECT_EQ(CString(L""), dlg.m_cTitle[0][0].sText);
  // 8 is the dialog's own starting height; the template's rows were 5.
  EXPECT_DOUBLE_EQ(8, dlg.m_cTitle.arRowHeight[0]);
}

TEST_F(Dialogs, AHeaderNameThatCannotBeAFileNameIsRefused) {
  // The refusal message itself quotes "..", so looking for that text recognises it for the first
  // four names, whatever is wrong with them. The empty name has a message of its own.
  const struct {
    const wchar_t* typed;
    const wchar_t* message;
    const wchar_t* after;
  } cases[] = {{L"..\\x", L"..", L"..\\x"},     {L"a/b", L"..", L"a/b"},   {L"x:y", L"..", L"x:y"},
               {L"名称.", L"..", L"名称."},     {L"", L"Header name can't empty!", L"NewHeader1"}};
  EXPECT_TRUE(CTitleAddDlg::IsFileName(L"表头 1"));
  for (const auto& c : cases) {
    SCOPED_TRACE(CStringA(c.typed).GetString());
    CTitleAddDlg dlg;
    CZkUiScript ui;
    CString after;
    ui.OnDialog([&](CWnd* d) {
      ZkEnterText(Item(d, CTitleAddDlg::IDC_NAME), c.typed);
      if (!*c.typed) ZkPressKey(VK_DELETE);  // the whole name selected and deleted
      return IDOK;
    });
    ui.MessageAnswer(IDOK);
    // A second function is needed because the refusal keeps the dialog open: this one reads what
    // the name field shows afterwards and then cancels.
    ui.OnDialog([&](CWnd* d) {
      after = Text(d, CTitleAddDlg::IDC_NAME);
      return IDCANCEL;
    });
    CMKResource resource;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    // Dialog, message, dialog again: entry 1 is the message box.
    ASSERT_EQ(3u, ui.m_log.size());
    EXPECT_NE(-1, ui.m_log[1].Find(c.message)) << CStringA(ui.m_log[1]).GetString();
    EXPECT_EQ(CString(c.after), after);
  }
  // A refused name must not have left any template in the folder.
  CStringArray left;
  CTableTitleParam::GetTitleFiles(left, folder);
  EXPECT_EQ(0, left.GetSize());
}

// The first half answers No and expects the suffixed name to be offered; the second answers Yes
// and reads the file back to see that it was replaced.
TEST_F(Dialogs, AnExistingHeaderIsOverwrittenOnlyAfterYes) {
  Template(L"表头A", L"表头A", L"", 1, 1, 1);
  {
    CTitleAddDlg dlg;
    CZkUiScript ui;
    CString after;
    ui.OnDialog([&](CWnd* d) {
      ZkEnterText(Item(d, CTitleAddDlg::IDC_NAME), L"表头A");
      return IDOK;
    });
    ui.MessageAnswer(IDNO);
    ui.OnDialog([&](CWnd* d) {
      after = Text(d, CTitleAddDlg::IDC_NAME);
      return IDCANCEL;
    });
    CMKResource resource;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(CString(L"表头A-1"), after);
  }
  // Yes, from the editor: the selected cells become the template
  CTableParam table = mk::Table({10, 10}, {20, 20, 20});
  table[1][2].sText = L"新";
  CTableDlg* editor;
  {
    CMKResource resource;
    editor = MKEditorShow(table, nullptr, CTableDlg::SOURCE_NEW, 1);
  }
  ASSERT_NE(nullptr, editor);
  // Grid indexes are one higher than table indexes because of the fixed row and column. Rows 1-2
  // and columns 1-3 are table rows 0-1 and columns 0-2, hence the 2 x 3 template, and the text in
  // table[1][2] is its last cell.
  editor->m_pGridCtrl->SetSelectedRange(1, 1, 2, 3);
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* d) {
    ZkEnterText(Item(d, CTitleAddDlg::IDC_NAME), L"表头A");
    ZkClickWindow(Item(d, CTitleAddDlg::IDC_BOTH));
    // This category is not in the list, so the test also covers one typed by the user.
    d->SetDlgItemText(CTitleAddDlg::IDC_TYPE, L"分类一");
    return IDOK;
  });
  ui.MessageAnswer(IDYES);
  // SendMessage returns only after the command has run, dialog and message box included, so their
  // answers had to be queued above.
  editor->SendMessage(WM_COMMAND, 32786);
  CTableTitleParam stored;
  ASSERT_TRUE(stored.ReadFile(folder + L"表头A.mkt"));
  EXPECT_EQ(2, stored.nRow);
  EXPECT_EQ(3, stored.nCol);
  // IDC_BOTH is the third radio button, number 2, which is stored as 3.
  EXPECT_EQ(3, stored.nTableKind);
  EXPECT_EQ(CString(L"分类一"), stored.sTitleType);
  EXPECT_EQ(CString(L"新"), stored[1][2].sText);
}

// A run is its line, then its first and last cell: horizontal (0, 0, 2) is row 0, columns 0-2, and
// vertical (0, 0, 3) is column 0, rows 0-3. Both start in cell 0,0, so they become one block of
// rows 0-3 and columns 0-2. Needs no window or drawing, hence no fixture.
TEST(MKEditorMerges, APreviewPairsRunsStartingInOneCellIntoABlock) {
  const struct {
    std::vector<sUnion> hor, ver;
    std::string leftHor, leftVer;
    std::vector<std::vector<int>> blocks;  // rows first-last, columns first-last
  } cases[] = {
      {{sUnion(0, 0, 2)}, {sUnion(0, 0, 3)}, "", "", {{0, 3, 0, 2}}},
      // a vertical run inside the horizontal one goes; a later row's run stays
      {{sUnion(0, 0, 2), sUnion(2, 0, 1)}, {sUnion(1, 0, 3), sUnion(0, 0, 3)}, "(2:0-1)", "", {{0, 3, 0, 2}}},
      // a horizontal run starting in a vertical one's column inside its rows goes
      {{sUnion(2, 1, 2)}, {sUnion(1, 0, 3)}, "", "(1:0-3)", {}},
      // runs that meet no partner stay as they are
      {{sUnion(4, 1, 2)}, {sUnion(3, 0, 1)}, "(4:1-2)", "(3:0-1)", {}},
  };
  for (const auto& c : cases) {
    CTableParam t = mk::Table({5, 5, 5, 5, 5}, {10, 10, 10, 10});
    for (const auto& h : c.hor) t.arHorUnion.Add(h);
    for (const auto& v : c.ver) t.arVerUnion.Add(v);
    UnionArray hor, ver;
    CArray<CCellRange, const CCellRange&> blocks;
    CTableHeaderMangerDlg::MergeBlocks(t, hor, ver, blocks);
    // The runs left over are compared as text in the form (line:first-last), so "(2:0-1)" is the
    // horizontal run of row 2 over columns 0-1.
    EXPECT_EQ(c.leftHor, mk::Runs(hor));
    EXPECT_EQ(c.leftVer, mk::Runs(ver));
    ASSERT_EQ((INT_PTR)c.blocks.size(), blocks.GetSize());
    for (size_t i = 0; i < c.blocks.size(); i++) {
      EXPECT_EQ(c.blocks[i][0], blocks[i].GetMinRow());
      EXPECT_EQ(c.blocks[i][1], blocks[i].GetMaxRow());
      EXPECT_EQ(c.blocks[i][2], blocks[i].GetMinCol());
      EXPECT_EQ(c.blocks[i][3], blocks[i].GetMaxCol());
    }
  }
}

TEST_F(Dialogs, TheManagerPreviewsTheChosenTemplateWithItsMergesAsOneBlock) {
  CTableTitleParam t = Template(L"m", L"合并", L"甲", 3, 5, 4);
  // This run and the vertical one below start in cell 0,0 and cover rows 0-3 and columns 0-2. With
  // the grid's fixed row and column that is rows 1-4 and columns 1-3, the range checked at the
  // end.
  t.arHorUnion.Add(sUnion(0, 0, 2));
  t.arVerUnion.Add(sUnion(0, 0, 3));
  t.arRowHeight[1] = 8;
  t[4][3].sText = L"字";
  t[4][3].dTextHeight = 3.3;
  // Saved a second time, because Template had already written the file before the merges, the
  // height and the text were set.
  ASSERT_TRUE(t.SaveFile(folder + L"m.mkt"));
  CTableHeaderMangerDlg dlg;
  dlg.m_sName = L"合并";
  CZkUiScript ui;
  CCellRange merged;
  int row2 = -1, fixedRows = -1, okShown = -1;
  CString text;
  double height = 0;
  ui.OnDialog([&](CWnd*) {
    // Everything is read here, while the windows exist; after DoModal only the copies are
    // compared.
    CGridCtrl* grid = dlg.m_pGridCtrl;
    EXPECT_NE(nullptr, grid);
    // EXPECT_NE does not stop the function, so it leaves by itself before using the pointer.
    if (!grid) return IDCANCEL;
    merged = grid->GetCell(1, 1)->GetMergeRange();
    row2 = grid->GetRowHeight(2, 1);
    fixedRows = grid->GetFixedRowCount();
    text = grid->GetItemText(5, 4);
    height = grid->GetCell(5, 4)->GetTextHeight();
    okShown = dlg.m_cOK.IsWindowVisible() ? 1 : 0;
    EXPECT_TRUE(dlg.m_cTree.GetStyle() & WS_VISIBLE) << "the templates' tree is hidden";
    return (int)CTableHeaderMangerDlg::IDC_OK;
  });
  CMKResource resource;
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(1, merged.GetMinRow());
  EXPECT_EQ(4, merged.GetMaxRow());
  EXPECT_EQ(1, merged.GetMinCol());
  EXPECT_EQ(3, merged.GetMaxCol());
  EXPECT_EQ(30, row2) << "0.75 x 5 x 8 mm";
  EXPECT_EQ(1, fixedRows);
  EXPECT_EQ(CString(L"字"), text);
  // The template stores 3.3, but the preview cell is expected to carry 3.5.
  EXPECT_DOUBLE_EQ(3.5, height);
  EXPECT_EQ(1, okShown);
  // the top-level entry of the same name is selected last
  EXPECT_EQ(CString(L""), dlg.m_sType);
  EXPECT_EQ(CString(L"合并"), dlg.m_sName);
}

TEST_F(Dialogs, DeletingRemovesTheFileTheLookupFoundAndAnEmptyCategoryGoes) {
  Template(L"f1", L"模板一", L"甲", 1, 2, 2);  // a file not named after its template
  Template(L"模板二", L"模板二", L"甲", 1, 2, 2);
  Template(L"模板三", L"模板三", L"乙", 1, 2, 2);
  CTableHeaderMangerDlg dlg;
  dlg.m_bHideOK = 1;
  CZkUiScript ui;
  std::vector<std::wstring> steps;
  // Lists the top level of the tree only, with a plus sign on entries that have children.
  // Templates inside a category do not appear, so deleting one shows only when its category
  // vanishes.
  auto roots = [&]() {
    std::wstring s;
    for (HTREEITEM i = dlg.m_cTree.GetRootItem(); i; i = dlg.m_cTree.GetNextSiblingItem(i))
      s += std::wstring(dlg.m_cTree.GetItemText(i)) + (dlg.m_cTree.ItemHasChildren(i) ? L"+" : L"") + L" ";
    return s;
  };
  // Looks inside one category, since the same template name also stands at the top level.
  auto child = [&](const wchar_t* type, const wchar_t* name) -> HTREEITEM {
    for (HTREEITEM i = dlg.m_cTree.GetRootItem(); i; i = dlg.m_cTree.GetNextSiblingItem(i))
      if (dlg.m_cTree.GetItemText(i) == type)
        for (HTREEITEM c = dlg.m_cTree.GetChildItem(i); c; c = dlg.m_cTree.GetNextSiblingItem(c))
          if (dlg.m_cTree.GetItemText(c) == name) return c;
    return NULL;
  };
  bool okHidden = false;
  // 甲 survives the first deletion because 模板二 is still in it, and goes with the second. 乙 is
  // deleted as a whole together with its template. The top-level entries are expected to stay
  // throughout.
  ui.OnDialog([&](CWnd* d) {
    okHidden = !dlg.m_cOK.IsWindowVisible();
    steps.push_back(roots());
    dlg.m_cTree.SelectItem(child(L"甲", L"模板一"));
    ZkPressButton(d, CTableHeaderMangerDlg::IDC_DELETE);
    steps.push_back(roots());
    dlg.m_cTree.SelectItem(child(L"甲", L"模板二"));
    ZkPressButton(d, CTableHeaderMangerDlg::IDC_DELETE);
    steps.push_back(roots());
    // a category with its templates
    for (HTREEITEM i = dlg.m_cTree.GetRootItem(); i; i = dlg.m_cTree.GetNextSiblingItem(i))
      if (dlg.m_cTree.GetItemText(i) == L"乙") dlg.m_cTree.SelectItem(i);
    ZkPressButton(d, CTableHeaderMangerDlg::IDC_DELETE);
    steps.push_back(roots());
    return (int)CTableHeaderMangerDlg::IDC_CLOSE;
  });
  // One Yes for each of the three deletions, queued in advance because the dialog blocks.
  ui.MessageAnswer(IDYES);
  ui.MessageAnswer(IDYES);
  ui.MessageAnswer(IDYES);
  CMKResource resource;
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_TRUE(okHidden);
  ASSERT_EQ(4u, steps.size());
  EXPECT_EQ(L"甲+ 乙+ 模板一 模板三 模板二 ", steps[0]);
  EXPECT_EQ(L"甲+ 乙+ 模板一 模板三 模板二 ", steps[1]);
  EXPECT_EQ(L"乙+ 模板一 模板三 模板二 ", steps[2]);
  EXPECT_EQ(L"模板一 模板三 模板二 ", steps[3]);
  // The file is named f1 and the template 模板一, so its removal shows that the path came from a
  // lookup and not from the template's name.
  EXPECT_FALSE(Exists(L"f1.mkt"));
  EXPECT_FALSE(Exists(L"模板二.mkt"));
  // Only the category was selected for this one, so its templates' files must go with it.
  EXPECT_FALSE(Exists(L"模板三.mkt"));
  ASSERT_GE(ui.m_log.size(), 2u);
  // Entry 0 is the manager dialog, so entry 1 is the first question, which must name the selected
  // template.
  EXPECT_NE(-1, ui.m_log[1].Find(L"真的删除模板一表头吗？")) << CStringA(ui.m_log[1]).GetString();
}

}  // namespace mk_editor_dialogs_test
