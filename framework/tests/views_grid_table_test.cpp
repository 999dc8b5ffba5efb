// The table design view inside a frame named like the table editor's: the
// bars kept in step with the selection, the size and zoom boxes, the table
// commands each one undo step, ".mkf" files through scripted dialogs, and
// the same view outside that frame.
#include <afxext.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "MainToolBar.h"
#include "ViewTable.h"
#include "script_frame_test_util.h"
#include "views_grid_table_frame.h"
#include "views_grid_util.h"

namespace views_grid_table_test {

using views_grid_table_frame::CFrameTable;

// A 3 x 4 table: texts "r,c", 10 units high and 20 wide.
CTableParam Sample() {
  CTableParam t;
  t.nRow = 3;
  t.nCol = 4;
  // Rows of 10 units come out as 50 pixels at 100% in the grid, so the pixel counts below work at
  // 5 pixels per unit.
  for (int r = 0; r < 3; r++) t.arRowHeight.Add(10);
  // The widths run 20, 21, 22, 23, so a mixed-up column shows; the last is 115 pixels wide at
  // 100%.
  for (int c = 0; c < 4; c++) t.arColWidth.Add(20 + c);
  t.ReviseParam();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) {
      CString s;
      s.Format(L"%d,%d", r, c);
      // The text holds zero-based table indices, while the grid has a heading row and column:
      // table cell 0,0 is grid cell 1,1.
      t.GetItemPtr(r, c)->sText = s;
      t.GetItemPtr(r, c)->dTextHeight = 3;
    }
  return t;
}

// Fixture with one table view in a frame. A test may Close and Open again within the same staged
// tree, which keeps the saved settings between the two views.
class TableViewTest : public frametest::StagedTree {
 protected:
  CFrameWnd* frame = nullptr;
  HWND hFrame = nullptr;
  CViewTable* view = nullptr;

  void SetUp() override {
    StagedTree::SetUp();
    ZkResetInput();
    Open(true);
  }
  // The window goes before the staged tree does, because the zoom setting must still have its file
  // while the view closes.
  void TearDown() override {
    Close();
    ZkResetInput();
    StagedTree::TearDown();
  }
  // inEditor picks the frame class, but the title counts too: a CFrameTable titled "Other" gives
  // the view no bars. A failed ASSERT leaves only this function, not the test that called it.
  void Open(bool inEditor, const wchar_t* title = L"Table") {
    // An MFC frame deletes itself when its window is destroyed, so nothing here deletes it, and
    // the pointer is dead after Close.
    frame = inEditor ? new CFrameTable : new CFrameWnd;
    view = views_grid_util::OpenInFrame<CViewTable>(frame, title, CRect(0, 0, 800, 600),
                                                    [](CViewTable* v) { v->m_Table = Sample(); });
    ASSERT_NE(view, nullptr);
    hFrame = frame->m_hWnd;
    ASSERT_NE(view->GetGrid(), nullptr);
  }
  void Close() {
    // A test may have closed the window itself before TearDown calls this again, so the handle is
    // checked and then cleared.
    if (hFrame && ::IsWindow(hFrame)) ::DestroyWindow(hFrame);
    hFrame = nullptr;
  }
  CGridCtrl* Grid() { return view->GetGrid(); }
  // Usable only in the editor frame; elsewhere GetToolBarFile gives null and this would
  // dereference it. The same goes for SizeBox.
  CComboBox& ZoomBox() { return view->GetToolBarFile()->m_wndComboBox; }
  CComboBox& SizeBox() { return view->GetToolBarEdit()->m_wndComboBox; }
  CString BoxText(CComboBox& box) {
    CString t;
    box.GetWindowText(t);
    return t;
  }
  // Reads the table out of the grid into a fresh object, so it shows what the cells hold now and
  // not what view->m_Table was last given.
  CTableParam Table() {
    CTableParam t;
    view->UpdateDataFromView(t);
    return t;
  }
  // With notification code and control handle both zero this arrives like a menu pick. SendMessage
  // returns after the handler has run; the pump then delivers what the handler posted.
  void Command(UINT id) {
    view->SendMessage(WM_COMMAND, id, 0);
    ZkPumpMessages();
  }
  // Takes grid coordinates, headings included. It sets the selection without a mouse click, so
  // tests about what the bars show use ClickCell instead.
  void Select(int r1, int c1, int r2, int c2) {
    Grid()->SetSelectedRange(r1, c1, r2, c2);
    Grid()->SetFocusCell(r1, c1);
  }
  void ClickCell(int r, int c) { ASSERT_TRUE(views_grid_util::ClickCell(Grid(), r, c)); }
  // Leaves the zoom box: the combo box tells its owner so.
  void LeaveBox() {
    Grid()->SetFocus();
    // The notification is sent by hand, so the view's handler runs even when the box did not have
    // the focus to lose.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(CViewTable::IDC_ZOOMBOX, CBN_KILLFOCUS), (LPARAM)ZoomBox().m_hWnd);
    ZkPumpMessages();
  }
  // The id must be a button of the given bar, since CommandToIndex gives -1 for one it does not
  // hold.
  bool Checked(CMainToolBar* bar, UINT id) {
    return (bar->GetButtonStyle(bar->CommandToIndex(id)) & TBBS_CHECKED) != 0;
  }
};

TEST_F(TableViewTest, GridAsTheViewMakesIt) {
  CGridCtrl* g = Grid();
  EXPECT_EQ(g->GetDlgCtrlID(), 50868);
  // Three table rows and the heading row; likewise four columns and the heading column below.
  EXPECT_EQ(g->GetRowCount(), 4);
  EXPECT_EQ(g->GetColumnCount(), 5);
  EXPECT_EQ(g->GetItemText(0, 1), CString(L"A"));
  EXPECT_EQ(g->GetItemText(2, 0), CString(L"2"));
  EXPECT_EQ(g->GetItemText(1, 1), CString(L"0,0"));
  EXPECT_TRUE(g->IsEditable());
  EXPECT_TRUE(g->GetDragAndDrop());
  EXPECT_FALSE(g->GetTitleTips());
  EXPECT_EQ(g->m_bEnableUndo, 1);
  EXPECT_EQ(BoxText(ZoomBox()), CString(L"100%"));
  EXPECT_EQ(view->SendMessage(WM_HELP, 0, 0), TRUE);
}

TEST_F(TableViewTest, ZoomBoxEdgeCases) {
  // The zoom is held between 0.05 and 64. rowPixels is 50 times the zoom: 1% is raised to 0.05,
  // giving 2.5, shown as 3 pixels; 7000% is cut to 64, giving 3200.
  struct Case {
    const wchar_t* typed;
    double zoom;
    const wchar_t* shown;
    int rowPixels;
  } cases[] = {
      {L"1%", 0.05, L"5%", 3},
      {L"7000%", 64.0, L"6400%", 3200},
      {L"150%", 1.5, L"150%", 75},
      {L"100", 1.0, L"100%", 50},
  };
  const int undos = Grid()->m_nDoingIndex;
  for (const Case& c : cases) {
    ZkEnterText(ZoomBox().m_hWnd, c.typed);
    ZkPumpMessages();
    // Typing refills at once and leaves the text as typed.
    EXPECT_DOUBLE_EQ(view->m_dZoom, c.zoom) << c.typed;
    EXPECT_EQ(BoxText(ZoomBox()), CString(c.typed));
    EXPECT_EQ(Grid()->GetRowHeight(1, 1), c.rowPixels) << c.typed;
    // The box text is rewritten only on leaving: "7000%" becomes "6400%", and "100" gains its
    // percent sign.
    LeaveBox();
    EXPECT_EQ(BoxText(ZoomBox()), CString(c.shown)) << c.typed;
  }
  // Every row and column keeps its size in units, and no zoom is an undo step.
  EXPECT_EQ(Grid()->GetRowHeight(1, 1), 50);
  EXPECT_EQ(Grid()->GetColumnWidth(4, 1), 115);
  // Units must not be recomputed from rounded pixels: at zoom 0.05 this column is 5.75 pixels, and
  // 6 whole pixels would read back as 24 units.
  EXPECT_DOUBLE_EQ(Table().arColWidth[3], 23.0);
  EXPECT_EQ(Grid()->m_nDoingIndex, undos);
  // Picking an item applies and rewrites it.
  ZkComboPick(ZoomBox().m_hWnd, 8);
  EXPECT_DOUBLE_EQ(view->m_dZoom, 2.0);
  EXPECT_EQ(Grid()->GetRowHeight(2, 1), 100);
}

TEST_F(TableViewTest, TextSizesFollowZoomAndImageScalesAreCapped) {
  // The zoom and the box text are set to the same value, so the lost-focus message that follows
  // finds them in agreement.
  view->m_dZoom = 2.0;
  ZoomBox().SetWindowText(L"200%");
  view->SendMessage(WM_COMMAND, MAKEWPARAM(32958, CBN_KILLFOCUS), (LPARAM)ZoomBox().m_hWnd);
  ClickCell(1, 1);
  // Mode 0 lists the 17 text sizes of kSizes; mode 1, met below for image cells, lists 12 picture
  // scales.
  EXPECT_EQ(view->m_nSizeBoxMode, 0);
  EXPECT_EQ(SizeBox().GetCount(), 17);
  EXPECT_EQ(BoxText(SizeBox()), CString(L"3"));
  ZkComboPick(SizeBox().m_hWnd, 3);  // "3.5"
  CGridCellBase* cell = Grid()->GetCell(1, 1);
  EXPECT_DOUBLE_EQ(cell->GetTextHeight(), 3.5);
  // The font height is in pixels at the current zoom: 3.5 units times 5 pixels times 2 is 35.
  EXPECT_EQ(cell->GetFont()->lfHeight, 35);
  // Emptying the box while typing leaves the cells as they are.
  ZkEnterText(SizeBox().m_hWnd, L"");
  ZkPumpMessages();
  EXPECT_DOUBLE_EQ(cell->GetTextHeight(), 3.5);

  Select(2, 2, 2, 2);
  Command(32956);  // image cells
  // Clicking another cell and coming back changes the selection, which makes the view refill the
  // size box for the image cell.
  ClickCell(1, 1);
  ClickCell(2, 2);
  EXPECT_EQ(view->m_nSizeBoxMode, 1);
  ASSERT_EQ(SizeBox().GetCount(), 12);
  CString first, last;
  SizeBox().GetLBText(0, first);
  SizeBox().GetLBText(11, last);
  EXPECT_EQ(first, CString(L"100%"));
  EXPECT_EQ(last, CString(L"10%"));
  EXPECT_EQ(BoxText(SizeBox()), CString(L"100%"));
  // Scales are held between 0.05 and 1.0, so 150% is stored as 1.0 and 1% as 0.05. Each typed text
  // is applied without leaving the box.
  struct Case {
    const wchar_t* typed;
    double scale;
  } cases[] = {{L"150%", 1.0}, {L"50%", 0.5}, {L"1%", 0.05}};
  for (const Case& c : cases) {
    ZkEnterText(SizeBox().m_hWnd, c.typed);
    ZkPumpMessages();
    EXPECT_DOUBLE_EQ(Grid()->GetCell(2, 2)->PreImage().m_dScale, c.scale) << c.typed;
  }
  // The box shows a selected picture's scale, at least 5%.
  ClickCell(1, 1);
  ClickCell(2, 2);
  EXPECT_EQ(BoxText(SizeBox()), CString(L"5%"));
}

TEST_F(TableViewTest, BarsFollowTheSelection) {
  Select(1, 1, 1, 1);
  Command(32931);  // right
  Command(32937);  // bottom
  Select(2, 3, 2, 3);
  Command(32960);  // formula
  Command(32927);  // left
  CMainToolBar* file = view->GetToolBarFile();
  CMainToolBar* edit = view->GetToolBarEdit();
  // Each cell has one button down in each of three groups: horizontal, vertical and kind. Cell 3,4
  // was never changed and so gives the defaults, 32929, 32936 and 32954; cell 2,3 keeps only the
  // vertical default.
  struct Case {
    int r, c;
    std::vector<UINT> checked;
  } cases[] = {
      {1, 1, {32931, 32937, 32954}},
      {2, 3, {32927, 32936, 32960}},
      {3, 4, {32929, 32936, 32954}},
  };
  const UINT all[] = {32927, 32929, 32931, 32933, 32936, 32937, 32954, 32867, 32956, 32960};
  for (const Case& c : cases) {
    ClickCell(c.r, c.c);
    for (UINT id : all) {
      // This split holds for the ids in the list above, not for both bars as a whole: 32955 and
      // 32957 are on the edit bar.
      CMainToolBar* bar = (id >= 32954 || id == 32867) ? file : edit;
      const bool want = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
      EXPECT_EQ(Checked(bar, id), want) << c.r << "," << c.c << " button " << id;
      // The check-box style must stay on buttons that are up as well, or they would stop behaving
      // as toggles.
      EXPECT_NE(bar->GetButtonStyle(bar->CommandToIndex(id)) & TBBS_CHECKBOX, 0u) << c.r << "," << c.c << " button " << id;
    }
  }
}

TEST_F(TableViewTest, EveryCommandIsOneUndoStep) {
  // act selects and runs one command; done tells from the grid whether it took effect, and is
  // asked again after redo. The counts follow the selection: two selected columns insert two, so 5
  // becomes 7, and deleting rows 1 to 2 leaves 2 of 4.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<bool(CGridCtrl*)> done;
  } cases[] = {
      {"align", [&] { Select(1, 1, 2, 2); Command(32927); },
       [](CGridCtrl* g) { return (g->GetItemFormat(2, 2) & (DT_CENTER | DT_RIGHT)) == 0; }},
      {"kind", [&] { Select(1, 1, 1, 2); Command(32960); }, [](CGridCtrl* g) { return g->GetCell(1, 2)->GetType() == 6; }},
      {"insert row", [&] { Select(2, 1, 2, 1); Command(32869); }, [](CGridCtrl* g) { return g->GetRowCount() == 5; }},
      {"insert column", [&] { Select(1, 2, 1, 3); Command(32881); }, [](CGridCtrl* g) { return g->GetColumnCount() == 7; }},
      {"delete rows", [&] { Select(1, 1, 2, 1); Command(32875); }, [](CGridCtrl* g) { return g->GetRowCount() == 2; }},
      {"delete column", [&] { Select(1, 4, 1, 4); Command(32877); }, [](CGridCtrl* g) { return g->GetColumnCount() == 4; }},
      {"flip", [&] { Select(1, 1, 1, 1); Command(32949); }, [](CGridCtrl* g) { return g->GetItemText(1, 1) == L"0,3"; }},
      {"merge", [&] { Select(1, 1, 2, 2); Command(32943); }, [](CGridCtrl* g) { return g->GetCell(1, 1)->IsMerged() != 0; }},
      {"size", [&] { Select(1, 1, 1, 1); SizeBox().SetWindowText(L"5"); ZkPumpMessages(); },
       [](CGridCtrl* g) { return g->GetCell(1, 1)->GetTextHeight() == 5; }},
  };
  for (Case& c : cases) {
    const CTableParam before = Table();
    const int rows = Grid()->GetRowCount(), cols = Grid()->GetColumnCount();
    // Taken afresh for each case, because only the difference of one step matters, however many
    // cells the command touched.
    const int undos = Grid()->m_nDoingIndex;
    c.act();
    EXPECT_TRUE(c.done(Grid())) << c.what;
    EXPECT_EQ(Grid()->m_nDoingIndex, undos + 1) << c.what;
    // 32787 undoes and 32790, further down, redoes.
    Command(32787);
    EXPECT_TRUE(Table() == before) << c.what;
    EXPECT_EQ(Grid()->GetRowCount(), rows) << c.what;
    EXPECT_EQ(Grid()->GetColumnCount(), cols) << c.what;
    Command(32790);
    EXPECT_TRUE(c.done(Grid())) << c.what << " redone";
    // Undone once more, so that the next case starts from the same sample table.
    Command(32787);
  }
}

TEST_F(TableViewTest, InsertsNeverTargetTheHeadingAndKeepSizes) {
  // The selection takes in heading column 0, which is not counted: one column is inserted, not
  // two, and it lands at column 1.
  Grid()->SetSelectedRange(1, 0, 2, 1);
  Command(32871);  // columns left
  ASSERT_EQ(Grid()->GetColumnCount(), 6);
  EXPECT_EQ(Grid()->GetItemText(1, 1), CString());
  EXPECT_EQ(Grid()->GetItemText(1, 2), CString(L"0,0"));
  // The new column takes the width of the column it was inserted beside.
  EXPECT_EQ(Grid()->GetColumnWidth(1, 1), Grid()->GetColumnWidth(2, 1));
  EXPECT_EQ(Grid()->GetItemText(0, 5), CString(L"E"));
  Grid()->SetSelectedRange(0, 1, 1, 1);
  Command(32879);  // rows below
  ASSERT_EQ(Grid()->GetRowCount(), 5);
  // The new row is row 2, below the selected data row 1, and old row 2 moves to row 3. The texts
  // are looked up in column 2 because of the column inserted before.
  EXPECT_EQ(Grid()->GetItemText(2, 2), CString());
  EXPECT_EQ(Grid()->GetItemText(3, 2), CString(L"1,0"));
  EXPECT_EQ(Grid()->GetItemText(4, 0), CString(L"4"));
  // Nothing selected: nothing inserted or deleted.
  Grid()->SetSelectedRange(-1, -1, -1, -1);
  // The four insert commands and then the two delete commands.
  for (UINT id : {32869u, 32879u, 32871u, 32881u, 32875u, 32877u}) Command(id);
  EXPECT_EQ(Grid()->GetRowCount(), 5);
  EXPECT_EQ(Grid()->GetColumnCount(), 6);
}

TEST_F(TableViewTest, FlipsOfOneCellAndOfAMergedRange) {
  Select(2, 2, 2, 2);
  // With a single cell selected the flip covers all data cells: of three rows, "2,0" comes to the
  // top and "0,3" goes to the bottom, while the headings stay.
  Command(32951);  // vertical: the whole table
  EXPECT_EQ(Grid()->GetItemText(1, 1), CString(L"2,0"));
  EXPECT_EQ(Grid()->GetItemText(3, 4), CString(L"0,3"));
  EXPECT_EQ(Grid()->GetItemText(0, 1), CString(L"A"));
  Command(32787);
  Grid()->MergeCells(1, 1, 1, 2);
  Select(1, 1, 1, 3);
  // Flipping columns 1 to 3 brings "0,2" to the front and takes the merge apart.
  Command(32949);
  EXPECT_FALSE(Grid()->GetCell(1, 1)->IsMerged());
  EXPECT_EQ(Grid()->GetItemText(1, 1), CString(L"0,2"));
  EXPECT_EQ(Grid()->GetItemText(1, 4), CString(L"0,3")) << "outside the range";
}

TEST_F(TableViewTest, RowHeightAndColumnWidthChangeNothing) {
  const CTableParam before = Table();
  Select(1, 1, 2, 2);
  Command(32959);
  Command(32961);
  EXPECT_TRUE(Table() == before);
}

TEST_F(TableViewTest, ZoomKeptAcrossViews) {
  // Item 6 of kZooms is "150%".
  ZkComboPick(ZoomBox().m_hWnd, 6);  // 150%
  Close();
  CDataFile file(FrameGlobeInfo()->GetSettFile());
  // The fallback of 0.0 makes a missing entry fail the test instead of passing as some zoom.
  EXPECT_DOUBLE_EQ(file.GetData(L"Morlacke_Dialog", L"ZoomView", 0.0), 1.5);
  Open(true);
  EXPECT_DOUBLE_EQ(view->m_dZoom, 1.5);
  EXPECT_EQ(BoxText(ZoomBox()), CString(L"150%"));
  EXPECT_EQ(Grid()->GetRowHeight(1, 1), 75);
}

TEST_F(TableViewTest, MkfSavedAndOpenedThroughDialogs) {
  // A merged cell is included so that the file has to carry merges as well as texts and sizes.
  Grid()->MergeCells(2, 1, 3, 1);
  const CTableParam saved = Table();
  const std::string path = Native("tables/one.mkf");
  CZkUiScript ui;
  ui.FileAnswer(CString(path.c_str()));
  EXPECT_EQ(view->OnMenuitemSaveas(), 1);
  ASSERT_EQ(ui.m_log.size(), 1u);
  // The view's copy is emptied first. The grid still shows the old table, so it is the m_Table
  // comparison below that proves the file was read.
  view->m_Table = CTableParam();
  ui.FileAnswer(CString(path.c_str()));
  view->OnMenuitemOpen();
  EXPECT_EQ(view->m_nTableSource, 1);
  EXPECT_TRUE(Table() == saved);
  EXPECT_TRUE(view->m_Table == saved);
  // A save that fails says so once, naming the file; a cancelled one saves nothing.
  const std::string bad = root_ + "/missing/dir/x.mkf";
  ui.FileAnswer(CString(bad.c_str()));
  ui.MessageAnswer(IDOK);
  EXPECT_EQ(view->OnMenuitemSaveas(), 0);
  // Four entries so far: the first save dialog, the open dialog, the second save dialog and the
  // error message, which is therefore entry 3.
  ASSERT_EQ(ui.m_log.size(), 4u);
  EXPECT_NE(ui.m_log[3].Find(CString(bad.c_str())), -1);
  ui.Cancel();
  EXPECT_EQ(view->OnMenuitemSaveas(), 0);
}

TEST_F(TableViewTest, OutsideTheEditorTheBarStepsDoNothing) {
  // Each pass meets just one of the two conditions, first the title without the frame class and
  // then the class without the title; neither is enough for the view to find bars.
  for (bool editorClass : {false, true}) {
    Close();
    Open(editorClass, editorClass ? L"Other" : L"Table");
    EXPECT_EQ(view->GetToolBarFile(), nullptr);
    EXPECT_EQ(view->GetToolBarEdit(), nullptr);
    EXPECT_EQ(view->GetToolBarRich(), nullptr);
    EXPECT_EQ(view->GetToolBarFunc(), nullptr);
    ClickCell(1, 1);
    Select(1, 1, 1, 1);
    Command(32931);
    // The command itself still works on the cells; only the bar updates drop out.
    EXPECT_EQ(Grid()->GetItemFormat(1, 1) & DT_RIGHT, (UINT)DT_RIGHT);
    // A zoom-box message with no box behind it must leave the zoom alone.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(32958, CBN_SELCHANGE), 0);
    EXPECT_DOUBLE_EQ(view->m_dZoom, 1.0);
  }
}

}  // namespace views_grid_table_test
