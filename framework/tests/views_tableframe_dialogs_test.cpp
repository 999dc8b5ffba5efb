// The table set-up dialogs driven as a user: the new-table dialog's
// defaults, spins and floors, its header-template preview, "保存" and the
// cancel button, its folder tree at the table folder; the row-height or
// column-width dialog's titles, prompt and spin.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <functional>
#include <string>

#include "DlgSetupRowCol.h"
#include "DlgTableTitle.h"
#include "STDGlobeInfo.h"
#include "ViewDirTree.h"
#include "script_frame_test_util.h"

namespace views_tableframe_dialogs_test {

// The id must belong to a control of the dialog, since the result of GetDlgItem is used unchecked.
CString Item(CWnd* dlg, int id) {
  CString s;
  dlg->GetDlgItem(id)->GetWindowText(s);
  return s;
}

bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

// The staged tree is set up before the input state is reset and torn down after it, so each test
// starts and ends with fresh input.
class TableDialogs : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    ZkResetInput();
  }
  void TearDown() override {
    ZkResetInput();
    StagedTree::TearDown();
  }
  // Runs the new-table dialog; fn drives it and answers the button to press.
  INT_PTR Run(CDlgTableTitle& dlg, std::function<int(CWnd*)> fn) {
    // The script has to be in place before DoModal, which returns only when the dialog has closed.
    // Whatever fn captured by reference is therefore filled in when Run returns.
    CZkUiScript ui;
    ui.OnDialog(fn);
    return dlg.DoModal();
  }
};

TEST_F(TableDialogs, DefaultsAndThePlainPreview) {
  CDlgTableTitle dlg;
  CString caption, preview;
  int rows = 0, height = 0, cols = 0, width = 0;
  // Every control is shown but the folder tree's placeholder.
  const struct {
    int id;
    bool shown;
  } controls[] = {{206, true},  {213, true},  {209, true},  {222, true},  {230, true},  {247, true},
                  {231, true},  {241, true},  {2055, true}, {IDOK, true}, {246, true},  {251, true},
                  {226, true},  {2053, true}, {1019, true}, {244, true},  {236, true},  {260, true},
                  {255, true},  {257, true},  {259, true},  {248, false}};
  EXPECT_EQ(Run(dlg, [&](CWnd* d) {
              // The style bit is tested rather than IsWindowVisible, which would also depend on
              // whether the dialog itself is showing.
              for (const auto& c : controls)
                EXPECT_EQ(c.shown, (d->GetDlgItem(c.id)->GetStyle() & WS_VISIBLE) != 0) << "control " << c.id;
              d->GetWindowText(caption);
              // The defaults are read before anything is typed and compared after the dialog has
              // closed.
              rows = _wtoi(Item(d, 206));
              height = _wtoi(Item(d, 213));
              cols = _wtoi(Item(d, 209));
              width = _wtoi(Item(d, 222));
              ZkEnterText(d->GetDlgItem(206)->m_hWnd, L"3");
              ZkEnterText(d->GetDlgItem(209)->m_hWnd, L"2");  // leaves the row count
              preview = Item(d, CDlgTableTitle::IDC_PREVIEW);
              return IDOK;
            }),
            IDOK);
  EXPECT_EQ(caption, CString(L"表格初始化"));
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(height, 8);
  EXPECT_EQ(cols, 6);
  EXPECT_EQ(width, 20);
  EXPECT_TRUE(preview.IsEmpty());
  // OK alone leaves the table empty.
  EXPECT_EQ(dlg.m_nRowCount, 3);
  EXPECT_EQ(dlg.m_nColCount, 2);
  EXPECT_EQ(dlg.m_Table.nRow, 0);
  EXPECT_EQ(dlg.m_Table.nCol, 0);
  EXPECT_EQ(dlg.m_pDirTree, nullptr);
}

TEST_F(TableDialogs, SpinsAndLeftFieldsNeverGoBelowOne) {
  // Each row names a field, its spin, the starting text, the direction of one step and the value
  // wanted. 1 stepped down stays 1, while 2 goes to 1 and 8 to 7, so the floor is told apart from
  // a spin that does nothing.
  const struct {
    int edit, spin;
    const wchar_t* start;
    int direction;
    int want;
  } spins[] = {
      {206, 230, L"1", -1, 1}, {206, 230, L"6", +1, 7},  {213, 247, L"1", -1, 1}, {213, 247, L"8", -1, 7},
      {209, 231, L"2", -1, 1}, {209, 231, L"1", -1, 1},  {222, 241, L"1", -1, 1}, {222, 241, L"20", +1, 21},
  };
  for (const auto& s : spins) {
    SCOPED_TRACE(s.spin);
    // A new dialog for each case keeps one case's values out of the next.
    CDlgTableTitle dlg;
    int got = -1;
    Run(dlg, [&](CWnd* d) {
      ZkEnterText(d->GetDlgItem(s.edit)->m_hWnd, s.start);
      ZkSpinStep(d->GetDlgItem(s.spin)->m_hWnd, s.direction);
      got = _wtoi(Item(d, s.edit));
      return IDCANCEL;
    });
    EXPECT_EQ(got, s.want);
  }
  // Typing 0 and leaving the field gives 1, in each of the four.
  for (int edit : {206, 213, 209, 222}) {
    SCOPED_TRACE(edit);
    CDlgTableTitle dlg;
    CString got;
    Run(dlg, [&](CWnd* d) {
      ZkEnterText(d->GetDlgItem(edit)->m_hWnd, L"0");
      // Typing in the name field takes the focus from the edited one, and it is that leaving which
      // turns 0 into 1. The text must be read after this step.
      ZkEnterText(d->GetDlgItem(CDlgTableTitle::IDC_NAME)->m_hWnd, L"x");
      got = Item(d, edit);
      return IDCANCEL;
    });
    EXPECT_EQ(got, CString(L"1"));
  }
}

TEST_F(TableDialogs, SaveFillsTheTableAndASecondSaveTakesTheNewSizes) {
  CDlgTableTitle dlg;
  EXPECT_EQ(Run(dlg, [&](CWnd* d) {
              ZkEnterText(d->GetDlgItem(206)->m_hWnd, L"2");
              ZkEnterText(d->GetDlgItem(213)->m_hWnd, L"12");
              ZkEnterText(d->GetDlgItem(209)->m_hWnd, L"3");
              ZkEnterText(d->GetDlgItem(222)->m_hWnd, L"30");
              ZkPressButton(d, CDlgTableTitle::IDC_SAVE);
              // The column count is not typed again, so the second save keeps 3 columns while
              // rows, height and width change.
              ZkEnterText(d->GetDlgItem(206)->m_hWnd, L"4");
              ZkEnterText(d->GetDlgItem(213)->m_hWnd, L"15");
              ZkEnterText(d->GetDlgItem(222)->m_hWnd, L"25");
              ZkPressButton(d, CDlgTableTitle::IDC_SAVE);
              return IDOK;
            }),
            IDOK);
  ASSERT_EQ(dlg.m_Table.nRow, 4);
  ASSERT_EQ(dlg.m_Table.nCol, 3);
  // The second save must replace the sizes, not add to them: 4 heights, not 2 + 4 = 6. All of them
  // are 15, so the 12 given to the first two rows is gone as well.
  ASSERT_EQ(dlg.m_Table.arRowHeight.GetSize(), 4);
  ASSERT_EQ(dlg.m_Table.arColWidth.GetSize(), 3);
  for (int r = 0; r < 4; r++) EXPECT_DOUBLE_EQ(dlg.m_Table.arRowHeight[r], 15);
  for (int c = 0; c < 3; c++) EXPECT_DOUBLE_EQ(dlg.m_Table.arColWidth[c], 25);
}

TEST_F(TableDialogs, TemplateModeFixesCountsByKind) {
  // Kind 0 leaves both counts free, 1 fixes the columns, 2 the rows and 3 both. Typing 1 ends at 3
  // and 4 in each kind, because a free count cannot go below the template's own and a fixed one
  // cannot change.
  const struct {
    int kind;
    const wchar_t* preview;
    bool rowsFree, colsFree;
    int rows, cols;  // after typing 1 and 1
  } cases[] = {
      {0, L" 共3行，共4列, 空表头", true, true, 3, 4},
      {1, L" 共3行，共4列, 竖向表格", true, false, 3, 4},
      {2, L" 共3行，共4列, 横向表格", false, true, 3, 4},
      {3, L" 共3行，共4列, 固定表格", false, false, 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CDlgTableTitle dlg;
    dlg.m_nHeadMode = 1;
    dlg.m_Table.nRow = 3;
    dlg.m_Table.nCol = 4;
    dlg.m_Table.nTableKind = c.kind;
    // Called once the counts are set, so that the height and width arrays match them before the
    // dialog opens. The checks at the end find three heights, the first of them 10.
    dlg.m_Table.ReviseParam();
    CString preview;
    bool rowEdits = false, colEdits = false;
    int rows = 0, cols = 0;
    Run(dlg, [&](CWnd* d) {
      ZkEnterText(d->GetDlgItem(206)->m_hWnd, L"1");
      ZkEnterText(d->GetDlgItem(209)->m_hWnd, L"1");
      dlg.UpdatePreview();
      preview = Item(d, CDlgTableTitle::IDC_PREVIEW);
      rowEdits = Enabled(d, 206) && Enabled(d, 213);
      colEdits = Enabled(d, 209) && Enabled(d, 222);
      // A count and its size field must be enabled or disabled together. The combined flags above
      // cannot show this, as they are false even when only one of the two is disabled.
      EXPECT_EQ(Enabled(d, 206), Enabled(d, 213));
      EXPECT_EQ(Enabled(d, 209), Enabled(d, 222));
      rows = _wtoi(Item(d, 206));
      cols = _wtoi(Item(d, 209));
      // "保存" leaves a template's table as it is.
      ZkPressButton(d, CDlgTableTitle::IDC_SAVE);
      return IDOK;
    });
    EXPECT_EQ(preview, CString(c.preview));
    EXPECT_EQ(rowEdits, c.rowsFree);
    EXPECT_EQ(colEdits, c.colsFree);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(cols, c.cols);
    EXPECT_EQ(dlg.m_nMinRows, 3);
    EXPECT_EQ(dlg.m_nMinCols, 4);
    EXPECT_EQ(dlg.m_Table.arRowHeight.GetSize(), 3);
    EXPECT_DOUBLE_EQ(dlg.m_Table.arRowHeight[0], 10);
  }
}

TEST_F(TableDialogs, TheCancelButtonCancelsAndTheTreeOpensAtTheTableFolder) {
  const CString tableFolder = STDGlobeInfo()->GetLTablePath();
  std::string native = ZkNativePath(tableFolder.GetString());
  // rfind from position 0 tests that the path starts with the root. The substr below relies on
  // this, and its extra 1 skips the separator, as WriteFile is given a path relative to the root.
  ASSERT_EQ(native.rfind(root_, 0), 0u) << native;
  WriteFile(native.substr(root_.size() + 1) + "/sample.mkf", "x");
  CDlgTableTitle dlg;
  CString selected;
  int treeId = 0;
  // The script is kept here instead of going through Run because its log is needed after the
  // dialog has closed.
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* d) {
    // The tree has to be looked at while the dialog is open; the pointer is null again once a
    // dialog has closed, as the first test checks.
    if (dlg.m_pDirTree) {
      treeId = dlg.m_pDirTree->GetDlgCtrlID();
      HTREEITEM item = dlg.m_pDirTree->m_wndTree.GetSelectedItem();
      if (item) selected = dlg.m_pDirTree->GetCurSelPath();
    }
    ZkEnterText(d->GetDlgItem(206)->m_hWnd, L"4");
    ZkPressButton(d, CDlgTableTitle::IDC_SAVE);
    ZkPressButton(d, CDlgTableTitle::IDC_CANCEL);
    // 0 asks the script to press nothing more, as the cancel button was already pressed above. The
    // save before it does not change the result from IDCANCEL.
    return 0;
  });
  const INT_PTR result = dlg.DoModal();
  // Closed by the button itself: the dialog was not asked again.
  EXPECT_EQ(ui.m_log.size(), 1u);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(treeId, CDlgTableTitle::IDC_DIRTREE);
  // Both paths are made native and lose their trailing slashes, so that only a different folder
  // counts as a mismatch.
  std::string got = ZkNativePath(selected.GetString());
  while (!got.empty() && got.back() == '/') got.pop_back();
  while (!native.empty() && native.back() == '/') native.pop_back();
  EXPECT_EQ(got, native);
}

TEST_F(TableDialogs, RowHeightOrColumnWidth) {
  // Mode 0 is for the row height and 1 for the column width; another value, such as 7, gets the
  // title without either word.
  const struct {
    int mode;
    const wchar_t* title;
  } cases[] = {{0, L"设置行高"}, {1, L"设置列宽"}, {7, L"设置"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CDlgSetupRowCol dlg;
    dlg.m_nMode = c.mode;
    // The same prompt is used in all three modes, which shows that it appears as given and does
    // not follow the mode.
    dlg.m_strPrompt = L"输入列宽:";
    dlg.m_nValue = 1;
    CString title, prompt, spun;
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* d) {
      d->GetWindowText(title);
      prompt = Item(d, CDlgSetupRowCol::IDC_PROMPT);
      // The value starts at 1, so a step down must leave it there. The 25 typed afterwards is what
      // OK hands back in m_nValue.
      ZkSpinStep(d->GetDlgItem(CDlgSetupRowCol::IDC_SPIN)->m_hWnd, -1);
      spun = Item(d, CDlgSetupRowCol::IDC_VALUE);
      ZkEnterText(d->GetDlgItem(CDlgSetupRowCol::IDC_VALUE)->m_hWnd, L"25");
      return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(title, CString(c.title));
    EXPECT_EQ(prompt, CString(L"输入列宽:"));
    EXPECT_EQ(spun, CString(L"1"));
    EXPECT_EQ(dlg.m_nValue, 25);
  }
  // After a cancel the member keeps its 9, although the field already showed 30.
  CDlgSetupRowCol dlg;
  dlg.m_nValue = 9;
  CZkUiScript ui;
  ui.OnDialog([](CWnd* d) {
    ZkEnterText(d->GetDlgItem(CDlgSetupRowCol::IDC_VALUE)->m_hWnd, L"30");
    return IDCANCEL;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_nValue, 9);
}

}  // namespace views_tableframe_dialogs_test
