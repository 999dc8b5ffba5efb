// The table editor driven as a user drives it: the zoom and size boxes, row
// insertion and sizes, the kind buttons, the auto-save swap, OK by window
// kind, the complete-table flag's bars and menu, its settings, a registered
// editor, a table file that does not load, the question before an unsaved
// table goes, and a picture of the window.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <wndzk.h>
#include <zkwin.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "DataFile.h"
#include "DlgExcelImport.h"
#include "MKCommands.h"
#include "MKDialogs.h"
#include "MorlackeEntry.h"
#include "STDGlobeInfo.h"
#include "TableDlg.h"
#include "TableTitleParam.h"
#include "excel_test_support.h"
#include "mk_support.h"
#include "screen_dpi.h"

namespace mk_editor_test {

// A table of the given sizes, each cell's text its "row,column".
inline CTableParam Texts(std::vector<double> heights, std::vector<double> widths) {
  // The texts count from zero as the table does, while the grid puts a heading row and a heading
  // column in front. Table cell [1][1], with the text "1,1", is therefore read back in the tests
  // as GridText(dlg, 2, 2).
  CTableParam t = mk::Table(heights, widths);
  for (int r = 0; r < t.nRow; r++)
    for (int c = 0; c < t.nCol; c++) t[r][c].sText.Format(L"%d,%d", r, c);
  return t;
}

inline void RemoveFiles(const CString& folder, const wchar_t* pattern) {
  WIN32_FIND_DATAW data;
  // The folder and the pattern are joined as they stand, so the folder has to end with its
  // separator. When nothing matches, the search handle is invalid and must not reach FindClose,
  // hence the early return.
  HANDLE find = FindFirstFileW(folder + pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileW(folder + data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

inline bool Exists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// A module editor in a current drawing, the table folder without templates.
class Editor : public mk::Drawing {
 protected:
  // The order matters: the base makes the drawing first, and the queue is measured last, so lines
  // queued by the set-up don't count as sent by the editor. The module's table and the zoom entry
  // are reset because both outlive a single editor, and a test would otherwise start with what the
  // one before it left.
  void SetUp() override {
    mk::Drawing::SetUp();
    folder = STDGlobeInfo()->GetLTablePath();
    RemoveFiles(folder, L"*.mkt");
    MKGlobeInfo()->m_cTable = CTableParam();
    // Zoom 1.0 is the base of the pixel numbers in the tests: one millimetre is then 5 pixels, so
    // a 10 mm row is 50 pixels high and a 20 mm column 100 pixels wide.
    CDataFile(MKGlobeInfo()->GetSettFile()).SetData(L"Morlacke_Dialog", L"ZoomView", 1.0);
    queued = acedHostQueuedLines().size();
  }
  // Runs before the base takes the drawing down, so no editor is left open over a drawing that is
  // gone.
  void TearDown() override {
    // every editor still open goes, registered ones too
    if (CMKEditors* editors = MKGlobeInfo()->Editors()) editors->Close();
    RemoveFiles(folder, L"*.mkt");
    mk::Drawing::TearDown();
  }
  // The resource object lives until MKEditorShow has returned and ends with this method, so
  // commands sent later run without it. After a second Open, use the pointer it returns and fetch
  // the grid again from it, rather than keep the earlier ones.
  CTableDlg* Open(CTableParam table, int source = CTableDlg::SOURCE_NEW, int complete = 1) {
    CMKResource resource;
    return MKEditorShow(table, nullptr, source, complete);
  }
  // Lines the editor sent to the command line since the test began.
  std::vector<std::wstring> Sent() {
    std::vector<std::wstring> all = acedHostQueuedLines();
    // The start is held to the queue's present length. If the queue has become shorter than when
    // it was measured, say 3 lines against 5, the result is empty instead of a range that starts
    // past the end.
    return std::vector<std::wstring>(all.begin() + std::min(queued, all.size()), all.end());
  }
  // SendMessage returns when the handler is done, so a test may check the outcome on the next
  // line. For the same reason the answers to a dialog the command opens must be queued before the
  // call.
  static void Command(CTableDlg* dlg, UINT id) { dlg->SendMessage(WM_COMMAND, id); }
  static void Select(CTableDlg* dlg, int r0, int c0, int r1, int c1) {
    // Rows and columns are the grid's, where 0 is the heading. The focus goes to the range's first
    // cell, so commands that look at the focus cell and those that look at the selection both find
    // the range. No mouse message is involved; use ClickCell where the editor's reaction to a
    // click is the point.
    dlg->m_pGridCtrl->SetSelectedRange(r0, c0, r1, c1);
    dlg->m_pGridCtrl->SetFocusCell(r0, c0);
  }
  // A click on a grid cell, as the user makes one.
  static void ClickCell(CTableDlg* dlg, int r, int c) {
    CRect rc;
    // A failed ASSERT leaves this helper but not the test that called it, which goes on without
    // the click having been made.
    ASSERT_TRUE(dlg->m_pGridCtrl->GetCellRect(r, c, &rc));
    // The middle of the cell keeps the click away from the borders, where pressing the button
    // would start a size drag.
    ZkClick(dlg->m_pGridCtrl->GetSafeHwnd(), rc.CenterPoint().x, rc.CenterPoint().y);
  }
  static CString GridText(CTableDlg* dlg, int r, int c) { return dlg->m_pGridCtrl->GetItemText(r, c); }
  CString folder;
  size_t queued = 0;
};

TEST_F(Editor, TheZoomBoxKeepsItsScaleWithinBoundsAndRewritesTheEntry) {
  // The zoom is held between 0.05 and 64: 3% is 0.03 and is raised to 0.05, 10000% is 100 and is
  // lowered to 64, and a text without a number ends at the lower bound. The pixels follow from 5
  // per millimetre: 10 * 5 * 0.05 = 2.5, which becomes 3, and 10 * 5 * 64 = 3200.
  const struct {
    const wchar_t* typed;
    double zoom;
    const wchar_t* shown;
    int rowPixels;  // a 10 mm row
  } cases[] = {{L"3%", 0.05, L"5%", 3}, {L"10000%", 64, L"6400%", 3200}, {L"abc", 0.05, L"5%", 3},
               {L"200%", 2.0, L"200%", 100}};
  CTableDlg* dlg = Open(Texts({10, 10}, {20, 20}));
  ASSERT_NE(nullptr, dlg);
  CComboBox& box = dlg->m_wndToolBar.m_wndComboBox;
  // One editor goes through the cases in turn, so its table is scaled down, up, down and up again.
  // The checks after the loop depend on that passage through 5%.
  for (const auto& c : cases) {
    SCOPED_TRACE(CStringA(c.typed).GetString());
    ZkEnterText(box.GetSafeHwnd(), c.typed);
    // The notice that the box lost the focus is sent by hand to its parent, the tool bar, with the
    // box's handle as the last parameter. The test thus doesn't depend on the focus really moving.
    dlg->m_wndToolBar.SendMessage(WM_COMMAND, MAKEWPARAM(CTableDlg::IDC_ZOOMBOX, CBN_KILLFOCUS),
                                  (LPARAM)box.GetSafeHwnd());
    EXPECT_DOUBLE_EQ(c.zoom, dlg->m_dZoom);
    CString shown;
    box.GetWindowText(shown);
    EXPECT_EQ(CString(c.shown), shown);
    EXPECT_EQ(c.rowPixels, dlg->m_pGridCtrl->GetRowHeight(1, 1));
    EXPECT_EQ(CString(L"1,1"), GridText(dlg, 2, 2)) << "the table survives the zoom";
  }
  // and so do its sizes, though 10 mm are 3 pixels at 5 %
  CTableParam shown;
  // The sizes must not be worked out again from rounded pixels: a row of 3 pixels at 5% would read
  // back as 3 / (5 * 0.05) = 12 mm instead of 10.
  dlg->UpdateDataFromView(shown);
  EXPECT_DOUBLE_EQ(10.0, shown.arRowHeight[0]);
  EXPECT_DOUBLE_EQ(20.0, shown.arColWidth[1]);
}

TEST_F(Editor, RowsInsertedAboveTheFixedRowGoBelowItAndRowsBelowFollowTheSelectionWithItsHeights) {
  CTableDlg* dlg = Open(Texts({5, 6, 7, 8, 9, 10}, {20, 20}));
  ASSERT_NE(nullptr, dlg);
  CGridCtrl* grid = dlg->m_pGridCtrl;
  ASSERT_EQ(7, grid->GetRowCount());
  // Row 0 is the heading row, and nothing may be inserted above it. The new row lands at 1 and
  // takes the height of the first table row, 5 mm or 25 pixels, while the text "0,0" moves down to
  // row 2.
  Select(dlg, 0, 1, 0, 1);
  Command(dlg, 32799);
  ASSERT_EQ(8, grid->GetRowCount());
  EXPECT_EQ(CString(L""), GridText(dlg, 1, 1));
  EXPECT_EQ(CString(L"0,0"), GridText(dlg, 2, 1));
  EXPECT_EQ(25, grid->GetRowHeight(1, 1));
  EXPECT_EQ(CString(L"2"), GridText(dlg, 2, 0)) << "row numbers follow";

  dlg = Open(Texts({5, 6, 7, 8, 9, 10}, {20, 20}));
  grid = dlg->m_pGridCtrl;
  // Three rows are selected, so three are inserted, directly below the selection at 5 to 7. They
  // copy the heights of rows 2 to 4 in order: 6, 7 and 8 mm give 30, 35 and 40 pixels. The old row
  // 5, with the text "4,0", ends at row 8.
  Select(dlg, 2, 1, 4, 2);
  Command(dlg, 32807);
  ASSERT_EQ(10, grid->GetRowCount());
  const int heights[] = {30, 35, 40};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(heights[i], grid->GetRowHeight(5 + i, 1)) << "new row " << 5 + i;
    EXPECT_EQ(CString(L""), GridText(dlg, 5 + i, 1));
  }
  EXPECT_EQ(CString(L"4,0"), GridText(dlg, 8, 1));
}

TEST_F(Editor, TheRowHeightInputShowsWholeMillimetresAndSetsThePixels) {
  CTableDlg* dlg = Open(Texts({10, 10}, {20, 20}));
  ASSERT_NE(nullptr, dlg);
  // 57 pixels are 11.4 mm, a height that is no whole number, so the dialog has to show 11. The two
  // selected rows now differ in height, and the value shown is that of the first.
  dlg->m_pGridCtrl->SetRowHeight(1, 57);
  Select(dlg, 1, 1, 2, 1);
  CZkUiScript ui;
  CString shown;
  // The handler is registered before the command, which doesn't return until the dialog has
  // closed. It reads the value offered before typing over it; the 12 mm typed become 60 pixels in
  // both selected rows.
  ui.OnDialog([&](CWnd* input) {
    input->GetDlgItemText(CSetupRowColDlg::IDC_VALUE, shown);
    ZkEnterText(input->GetDlgItem(CSetupRowColDlg::IDC_VALUE)->GetSafeHwnd(), L"12");
    return IDOK;
  });
  Command(dlg, 32801);
  EXPECT_EQ(CString(L"11"), shown);
  EXPECT_EQ(60, dlg->m_pGridCtrl->GetRowHeight(1, 1));
  EXPECT_EQ(60, dlg->m_pGridCtrl->GetRowHeight(2, 1));
  // the column width: the first selected column's 100 pixels read 20
  ui.OnDialog([&](CWnd* input) {
    input->GetDlgItemText(CSetupRowColDlg::IDC_VALUE, shown);
    return IDCANCEL;
  });
  Command(dlg, 32802);
  EXPECT_EQ(CString(L"20"), shown);
  EXPECT_EQ(100, dlg->m_pGridCtrl->GetColumnWidth(1, 1)) << "cancelled";
}

TEST_F(Editor, TheSizeBoxOfAnImageCellSetsScalesWithinBounds) {
  CTableParam table = Texts({10, 10}, {20, 20});
  table[0][0].nKind = 1;
  table[0][0].m_dScale = 0.5;
  CTableDlg* dlg = Open(table);
  ASSERT_NE(nullptr, dlg);
  // The click is what switches the size box to the kind of the cell: mode 1 with 12 scales for an
  // image cell, mode 0 with 17 text heights for a text cell. Grid cell (1, 1) is table cell
  // [0][0], the one made an image above.
  ClickCell(dlg, 1, 1);
  ASSERT_EQ(1, dlg->m_nSizeBoxMode);
  CComboBox& box = dlg->m_wndFormatBar.m_wndComboBox;
  CString shown;
  box.GetWindowText(shown);
  EXPECT_EQ(CString(L"50%"), shown);
  EXPECT_EQ(12, box.GetCount());
  // A scale is held between 0.05 and 1: 150% is cut to 1.0, 2% is raised to 0.05, and 40% lies
  // within and is kept. Unlike at the zoom box, no lost focus is signalled here; entering the text
  // is enough to change the cell.
  const struct {
    const wchar_t* typed;
    double scale;
  } cases[] = {{L"150%", 1.0}, {L"2%", 0.05}, {L"40%", 0.4}};
  for (const auto& c : cases) {
    ZkEnterText(box.GetSafeHwnd(), c.typed);
    EXPECT_DOUBLE_EQ(c.scale, dlg->m_pGridCtrl->GetCell(1, 1)->GetPreImage().m_dScale) << CStringA(c.typed).GetString();
  }
  // a text cell: heights, and the height typed becomes the cell's
  ClickCell(dlg, 1, 2);
  EXPECT_EQ(0, dlg->m_nSizeBoxMode);
  EXPECT_EQ(17, box.GetCount());
  box.GetWindowText(shown);
  EXPECT_EQ(CString(L"3.5"), shown);
  ZkEnterText(box.GetSafeHwnd(), L"7");
  EXPECT_DOUBLE_EQ(7.0, dlg->m_pGridCtrl->GetCell(1, 2)->GetTextHeight());
}

TEST_F(Editor, TheKindButtonsFollowTheCellClicked) {
  CTableParam table = Texts({10, 10}, {20, 20, 20});
  table[0][0].nKind = 6;
  table[0][0].sText = L"=1+2";
  table[0][1].nKind = 1;
  CTableDlg* dlg = Open(table);
  ASSERT_NE(nullptr, dlg);
  // The columns are the grid's, one more than the table's: column 1 is the formula cell [0][0],
  // column 2 the image cell [0][1], and column 3 a plain text cell.
  const struct {
    int col;
    int checked;  // 0 text, 1 image, 2 formula
  } cases[] = {{1, 2}, {2, 1}, {3, 0}};
  for (const auto& c : cases) {
    ClickCell(dlg, 1, c.col);
    for (int i = 0; i < 3; i++) {
      // Entries 13 to 15 are the kind buttons in the layout of a complete table. With the flag off
      // the bar has fewer entries before them and they start at 11, so this loop holds for an
      // editor opened with complete = 1. One button is checked per cell and the other two must be
      // off.
      const bool on = (dlg->m_wndToolBar.GetButtonStyle(13 + i) & TBBS_CHECKED) != 0;
      EXPECT_EQ(i == c.checked, on) << "column " << c.col << " button " << 13 + i;
    }
  }
  // a kind chosen for the selection
  Select(dlg, 1, 3, 2, 3);
  // The command acts on the whole selection, so the test looks at cell (2, 3), which is selected
  // but doesn't have the focus.
  Command(dlg, 32887);
  EXPECT_EQ(GVK_FORMULA, dlg->m_pGridCtrl->GetCell(2, 3)->GetType());
  EXPECT_NE(0u, dlg->m_wndToolBar.GetButtonStyle(15) & TBBS_CHECKED);
}

TEST_F(Editor, TheAutoSaveSwapReadsTheFileAndASecondPressBringsTheTableBack) {
  CTableParam saved = Texts({10}, {20});
  saved[0][0].sText = L"saved";
  ASSERT_TRUE(saved.SaveFile(CTableDlg::AutoSaveFile()));
  CTableDlg* dlg = Open(Texts({10, 10}, {20, 20}));
  ASSERT_NE(nullptr, dlg);
  // The press exchanges two tables: the grid takes the one from the file, one row plus the
  // heading, and the module's m_cTable takes the two-row table that was shown. The second press
  // exchanges them back, which leaves the saved table in m_cTable.
  Command(dlg, 32871);
  EXPECT_EQ(2, dlg->m_pGridCtrl->GetRowCount());
  EXPECT_EQ(CString(L"saved"), GridText(dlg, 1, 1));
  EXPECT_EQ(2, MKGlobeInfo()->m_cTable.nRow);
  Command(dlg, 32871);
  EXPECT_EQ(3, dlg->m_pGridCtrl->GetRowCount());
  EXPECT_EQ(CString(L"1,1"), GridText(dlg, 2, 2));
  EXPECT_EQ(CString(L"saved"), MKGlobeInfo()->m_cTable[0][0].sText);
}

TEST_F(Editor, OKStoresTheTableAndSendsTheCommandOfItsSource) {
  const struct {
    bool document;
    int source;
    const wchar_t* sent;  // null: nothing
  } cases[] = {{false, CTableDlg::SOURCE_NEW, nullptr},
               {true, CTableDlg::SOURCE_NEW, L"MK_TABLE_DRAW"},
               {true, CTableDlg::SOURCE_FILE, L"MK_TABLE_DRAW"},
               {true, CTableDlg::SOURCE_PICKED, L"MK_TABLE_EDIT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // With the file gone, a successful load after OK proves that this pass wrote it and not the
    // one before.
    DeleteFileW(CTableDlg::AutoSaveFile());
    queued = acedHostQueuedLines().size();
    // Without a drawing there is nothing to send a command to: OK still stores the table, but the
    // queue stays empty and the window stays visible. With a drawing, ESC goes ahead of the
    // command and the editor hides.
    if (!c.document) acDocManager->closeAll();
    CTableDlg* dlg = Open(Texts({10, 10}, {20, 30}), c.source);
    ASSERT_NE(nullptr, dlg);
    dlg->m_pGridCtrl->SetItemText(1, 1, L"edited");
    ZkPressButton(dlg, IDOK);
    CTableParam stored;
    ASSERT_TRUE(stored.LoadFile(CTableDlg::AutoSaveFile()));
    EXPECT_EQ(CString(L"edited"), stored[0][0].sText);
    EXPECT_TRUE(stored == MKGlobeInfo()->m_cTable);
    EXPECT_TRUE(stored == dlg->m_cTable);
    std::vector<std::wstring> sent = Sent();
    if (c.sent) {
      EXPECT_EQ((std::vector<std::wstring>{L"ESC", c.sent}), sent);
      EXPECT_FALSE(dlg->GetStyle() & WS_VISIBLE);
    } else {
      EXPECT_TRUE(sent.empty());
      EXPECT_TRUE(dlg->GetStyle() & WS_VISIBLE);
    }
    if (!c.document) {
      // closeAll took the drawing away, and the cases that follow need one. The new one has to be
      // current before curDoc() can be locked.
      db = new AcDbDatabase(true, true);
      acDocManager->addDocument(db, L"entities.dwg");
      acDocManager->lockDocument(curDoc());
    }
  }
  // The auto-save file is a table file: header lists never show it.
  CStringArray names;
  // SetUp removed the templates from this folder, so the count starts from none, and a name found
  // here would come from a file written since.
  CTableTitleParam::GetTitleName(names, L"", folder);
  EXPECT_EQ(0, names.GetSize());
}

TEST_F(Editor, TheCompleteTableFlagLaysOutTheBarsAndMenuAndStopsBorderDrags) {
  // The command ids in button order, with 0 for a separator. Both lists have 27 entries because
  // the bar keeps that many whatever the flag says; the shorter layout is filled up with zeros,
  // and these are the entries hidden from index 22 on. A command added to one layout shifts the
  // indices used in the tests, such as 13 to 15 for the kind buttons and 21 or 19 for the zoom
  // box.
  const UINT main1[] = {32830, 32831, 32872, 0,     32834, 0,     32873, 32874, 0,     32787, 32786, 32788, 0,    32878,
                        32879, 32887, 0,     32835, 32836, 32837, 0,     32883, 0,     32838, 32839, 0,     32841};
  const UINT main0[] = {32830, 32831, 32872, 0,     32834, 0,     32874, 0,     32786, 32788, 0,     32878, 32879, 32887,
                        0,     32835, 32836, 32837, 0,     32883, 0,     32841, 0,     0,     0,     0,     0};
  // These lists start at button 14 of the format bar, so list index 3 is button 17. Command 32868,
  // which turns the editor back into a complete one, is in the second list alone.
  const UINT format1[] = {32864, 32865, 0, 32866, 32867, 0, 32801, 32802, 0, 32851, 0, 32871, 0, 0};
  const UINT format0[] = {32866, 32867, 0, 32851, 0, 32868, 0, 0, 0, 0, 0, 0, 0, 0};
  // The menu entries that are greyed when the flag is 0 and enabled when it is 1. Entry 32834,
  // checked after them, has to stay enabled in both cases.
  const UINT greyed[] = {32803, 32804, 32799, 32800, 32807, 32810, 32801,
                         32802, 32787, 32830, 32831, 32873, 32838, 32839};
  const struct {
    int complete;
    const UINT* main;
    const UINT* format;
    // 27 is one past the last index and means that nothing is hidden.
    int hiddenFrom;  // first hidden main-bar entry
  } cases[] = {{1, main1, format1, 27}, {0, main0, format0, 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.complete);
    CTableDlg* dlg = Open(Texts({10, 10}, {20, 20}), CTableDlg::SOURCE_PICKED, c.complete);
    ASSERT_NE(nullptr, dlg);
    ASSERT_EQ(27, dlg->m_wndToolBar.GetCount());
    for (int i = 0; i < 27; i++) {
      UINT id, style;
      int image;
      dlg->m_wndToolBar.GetButtonInfo(i, id, style, image);
      EXPECT_EQ(c.main[i], id) << "main " << i;
      EXPECT_EQ(i >= c.hiddenFrom, (style & TBBS_HIDDEN) != 0) << "main " << i;
      if (id == 32878 || id == 32879 || id == 32887) {
        EXPECT_TRUE(style & TBBS_CHECKBOX) << "main " << i;
      }
      if (id == 32883) {
        EXPECT_EQ(60, image);
      }
    }
    for (int i = 0; i < 14; i++) {
      UINT id, style;
      int image;
      dlg->m_wndFormatBar.GetButtonInfo(14 + i, id, style, image);
      EXPECT_EQ(c.format[i], id) << "format " << 14 + i;
    }
    CRect box;
    // The zoom box is a window of its own laid over the bar, so it doesn't move with the buttons
    // by itself. Both rectangles are compared in screen coordinates; the placeholder is entry 21
    // in the full layout and 19 in the short one.
    dlg->m_wndToolBar.m_wndComboBox.GetWindowRect(&box);
    CRect place;
    dlg->m_wndToolBar.GetItemRect(c.complete ? 21 : 19, &place);
    dlg->m_wndToolBar.ClientToScreen(&place);
    EXPECT_EQ(place.left, box.left) << "the zoom box sits on its placeholder";
    CMenu* menu = dlg->GetMenu();
    ASSERT_NE(nullptr, menu);
    for (UINT id : greyed) EXPECT_EQ(c.complete == 0, (menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0) << id;
    EXPECT_EQ(0u, menu->GetMenuState(32834, MF_BYCOMMAND) & MF_GRAYED);
    // the language file's captions, the keys after a real tab (the desktop's accelerator column)
    for (const auto& item : {std::make_pair(32795u, L"剪切(&T)\tCtrl+X"), std::make_pair(32797u, L"粘贴(&P)\tCtrl+V"),
                             std::make_pair(32803u, L"删除行(&R)")}) {
      CString caption;
      menu->GetMenuString(item.first, caption, MF_BYCOMMAND);
      EXPECT_EQ(CString(item.second), caption) << item.first;
    }
    // dragging the border between columns 1 and 2
    CRect cell;
    dlg->m_pGridCtrl->GetCellRect(1, 1, &cell);
    const HWND grid = dlg->m_pGridCtrl->GetSafeHwnd();
    // The press falls one pixel inside the right edge of column 1 and, at half the height above
    // the first row, in the heading row, where borders are dragged. The width starts at 20 mm, or
    // 100 pixels, and must still be 100 after the drag when the flag is 0.
    ZkMouseDown(grid, cell.right - 1, 1 + cell.top / 2);
    ZkMouseMoveTo(grid, cell.right + 30, 1 + cell.top / 2);
    ZkMouseUp(grid, cell.right + 30, 1 + cell.top / 2);
    // Clears the simulated mouse state, so the next case starts its own drag afresh.
    ZkResetInput();
    EXPECT_EQ(c.complete == 1, dlg->m_pGridCtrl->GetColumnWidth(1, 1) != 100) << dlg->m_pGridCtrl->GetColumnWidth(1, 1);
  }
  // 转换为新建表格状态 gives the whole editor back
  CTableDlg* dlg = MKEditor();
  // This is the editor of the loop's last case, opened with the flag 0, the state in which the
  // command has something to change.
  Command(dlg, 32868);
  EXPECT_EQ(1, dlg->m_bCompleteTable);
  EXPECT_EQ(0u, dlg->GetMenu()->GetMenuState(32803, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(Editor, TheZoomAndTheReplacementSwitchLiveInTheSettingsFile) {
  CTableDlg* dlg = Open(Texts({10}, {20}));
  ASSERT_NE(nullptr, dlg);
  CComboBox& box = dlg->m_wndToolBar.m_wndComboBox;
  ZkComboPick(box.GetSafeHwnd(), 8);  // 200%
  EXPECT_DOUBLE_EQ(2.0, dlg->m_dZoom);
  // The switch comes from the settings file and may be on or off, so the test notes it and checks
  // that it is reversed, instead of expecting a fixed value.
  const int before = dlg->m_pGridCtrl->m_bTurnText;
  Command(dlg, 32866);
  EXPECT_EQ(!before, (dlg->m_wndFormatBar.GetButtonStyle(17) & TBBS_CHECKED) != 0);
  ZkPressButton(dlg, IDOK);
  dlg->DestroyWindow();
  // The file is read after the window is destroyed, so what counts is what the editor left behind.
  // The defaults 0.0 and -1 are values the editor wouldn't have stored here, so a missing entry
  // can't pass for a right one.
  CDataFile file(MKGlobeInfo()->GetSettFile());
  EXPECT_DOUBLE_EQ(2.0, file.GetData(L"Morlacke_Dialog", L"ZoomView", 0.0));
  EXPECT_EQ(!before, file.GetData(L"FKEY_TURNTEXT_CFG", L"DWG_B_TEXTTURN", -1));
  dlg = Open(Texts({10}, {20}));
  CString shown;
  dlg->m_wndToolBar.m_wndComboBox.GetWindowText(shown);
  EXPECT_EQ(CString(L"200%"), shown);
  EXPECT_EQ(!before, dlg->m_pGridCtrl->m_bTurnText);
  // back to the defaults for the other tests
  ZkComboPick(dlg->m_wndToolBar.m_wndComboBox.GetSafeHwnd(), 4);
  // SetUp resets the zoom but not this switch, so the value found at the start has to be put back
  // here.
  file.SetData(L"FKEY_TURNTEXT_CFG", L"DWG_B_TEXTTURN", before);
}

TEST_F(Editor, ARegisteredEditorHandsItsTableBackAndSendsItsCloseCommand) {
  CTableParam table = Texts({10, 10}, {20, 20});
  MKGlobeInfo()->OpenOKTABLEDlg(table, L"ZZ_DONE", L"外部表格");
  // A registered editor is found by its kind and its caption together. MKEditor() doesn't return
  // it, so the caption is the test's way to the window, and a lookup that gives null means the
  // editor is gone.
  CWnd* found = STDGlobeInfo()->WndLookUp(L"TableDialog", L"外部表格");
  ASSERT_NE(nullptr, found);
  CTableDlg* dlg = static_cast<CTableDlg*>(found);
  EXPECT_EQ(CTableDlg::KIND_REGISTERED, dlg->m_nWindowKind);
  EXPECT_EQ(CTableDlg::SOURCE_FILE, dlg->m_nTableSource);
  CString text;
  dlg->GetWindowText(text);
  EXPECT_EQ(CString(L"外部表格"), text);
  dlg->GetDlgItemText(IDOK, text);
  EXPECT_EQ(CString(L"确 定"), text);
  EXPECT_EQ(nullptr, MKEditor()) << "not the module's editor";
  dlg->m_pGridCtrl->SetItemText(1, 1, L"back");
  // the clicked window's own image cells go to MK_IMAGE_DRAW
  dlg->m_pGridCtrl->GetCell(2, 2)->SetType(GVK_IMAGE);
  Select(static_cast<CTableDlg*>(dlg), 2, 2, 2, 2);
  Command(dlg, 32836);
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"MK_IMAGE_DRAW"}), Sent());
  // Measured again so that the next check sees the lines of OK alone and not those of the image
  // command.
  queued = acedHostQueuedLines().size();
  ZkPressButton(dlg, IDOK);
  // The table goes back through m_cRetTable. Unlike the module's own editor, which hides after OK,
  // a registered one also leaves the lookup. After Cancel, m_bRetTable is 0 and no command is
  // sent.
  EXPECT_EQ(CString(L"back"), MKGlobeInfo()->m_cRetTable[0][0].sText);
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"ZZ_DONE"}), Sent());
  EXPECT_EQ(nullptr, STDGlobeInfo()->WndLookUp(L"TableDialog", L"外部表格"));
  // closed with Cancel: nothing is sent
  MKGlobeInfo()->OpenOKTABLEDlg(table, L"ZZ_DONE", L"外部表格");
  found = STDGlobeInfo()->WndLookUp(L"TableDialog", L"外部表格");
  ASSERT_NE(nullptr, found);
  queued = acedHostQueuedLines().size();
  ZkPressButton(found, IDCANCEL);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(0, MKGlobeInfo()->m_bRetTable);
}

TEST_F(Editor, ATableFileThatDoesNotLoadIsReportedAndTheTableStays) {
  TempDir dir;
  const std::string bad = dir.file("bad.mkf");
  writeText(bad, "no table at all, only text");
  const std::string good = dir.file("good.mkf");
  CTableParam other = Texts({10}, {20, 20, 20});
  ASSERT_TRUE(other.SaveFile(CString(good.c_str())));
  CTableDlg* dlg = Open(Texts({10, 10}, {20, 20}), CTableDlg::SOURCE_PICKED);
  ASSERT_NE(nullptr, dlg);
  CZkUiScript ui;
  // The answers are used in the order the windows appear: first the file chooser, then the message
  // about the file. The log holds both, so entry 1 is the message, and it has to name the file.
  ui.FileAnswer(CString(bad.c_str()));
  ui.MessageAnswer(IDOK);
  Command(dlg, 32831);
  ASSERT_EQ(2u, ui.m_log.size());
  EXPECT_NE(-1, ui.m_log[1].Find(L"bad.mkf")) << CStringA(ui.m_log[1]).GetString();
  // The old table of two rows plus the heading is still there, and so is its source. The source
  // changes to SOURCE_FILE when a load succeeds, as with the second file, whose three columns plus
  // the heading make four.
  EXPECT_EQ(3, dlg->m_pGridCtrl->GetRowCount());
  EXPECT_EQ(CString(L"1,1"), GridText(dlg, 2, 2));
  EXPECT_EQ(CTableDlg::SOURCE_PICKED, dlg->m_nTableSource);
  ui.FileAnswer(CString(good.c_str()));
  Command(dlg, 32831);
  EXPECT_EQ(4, dlg->m_pGridCtrl->GetColumnCount());
  EXPECT_EQ(CTableDlg::SOURCE_FILE, dlg->m_nTableSource);
}

// A table read from a workbook: the import's runner for the tests below.
int ImportedTable(CTableParam& table, CLinkExcelInfo& link) {
  // Fills in the same two-by-two table as the other cases and leaves the link empty, so the import
  // runs without a dialog or a workbook.
  table = Texts({10, 10}, {20, 20});
  link.Reset();
  return 1;
}

// The window's close asks only about a table kept nowhere else: typed into
// (even while its cell is still being edited), a file opened and changed, a
// table imported from Excel; not a table as it was filled, opened, saved or
// drawn, nor one only seen at another zoom. A Cancel keeps the editor and
// what it holds.
TEST_F(Editor, TheWindowsCloseAsksOnlyAboutATableKeptNowhereElse) {
  TempDir dir;
  const std::string mkf = dir.file("kept.mkf");
  ASSERT_TRUE(Texts({10, 10}, {20, 20}).SaveFile(CString(mkf.c_str())));
  // The keys are pumped through, but the cell's editing isn't ended. The close that follows meets
  // an open edit and has to finish it before it can tell whether the table changed.
  auto type = [](CTableDlg* dlg) {
    ClickCell(dlg, 1, 1);
    ZkTypeText(L"zk");
    ZkPumpMessages();
  };
  // The script lives for this one command, so the file chooser isn't counted in the log of the
  // close tested later.
  auto open = [&](CTableDlg* dlg) {
    CZkUiScript ui;
    ui.FileAnswer(CString(mkf.c_str()));
    Command(dlg, 32831);
  };
  const struct {
    const char* name;
    std::function<CTableDlg*()> make;
    bool asks;
    bool typed;  // "zk" typed into cell (1, 1)
  } cases[] = {
      {"new", [&] { return Open(Texts({10, 10}, {20, 20})); }, false, false},
      {"typed, still editing", [&] { CTableDlg* d = Open(Texts({10, 10}, {20, 20})); type(d); return d; }, true, true},
      {"opened", [&] { CTableDlg* d = Open(Texts({10}, {20})); open(d); return d; }, false, false},
      {"opened and typed", [&] { CTableDlg* d = Open(Texts({10}, {20})); open(d); type(d); return d; }, true, true},
      {"merged", [&] { CTableDlg* d = Open(Texts({10, 10}, {20, 20})); Select(d, 1, 1, 1, 2); Command(d, 32864); return d; },
       true, false},
      {"at another zoom", [&] {
         CTableDlg* d = Open(Texts({10, 10}, {20, 20}));
         ZkComboPick(d->m_wndToolBar.m_wndComboBox.GetSafeHwnd(), 0);
         return d;
       }, false, false},
      {"imported", [&] {
         MKSetExcelImport(&ImportedTable);
         MKGlobeInfo()->Editors()->ImportExcel();
         // The runner is shared by the whole module, so the real one is put back at once.
         MKSetExcelImport(&MKRunExcelImport);
         return MKEditor();
       }, true, false},
      {"typed and saved", [&] {
         CTableDlg* d = Open(Texts({10, 10}, {20, 20}));
         type(d);
         CZkUiScript ui;
         ui.FileAnswer(CString(dir.file("saved.mkf").c_str()));
         Command(d, 32872);
         return d;
       }, false, true},
      {"typed and drawn", [&] { CTableDlg* d = Open(Texts({10, 10}, {20, 20})); type(d); Command(d, IDOK); return d; },
       false, true},
  };
  // The window manager's close (a hidden editor has no close box to click).
  auto wmClose = [](CTableDlg* dlg) {
    dlg->PostMessage(WM_SYSCOMMAND, SC_CLOSE);
    ZkPumpMessages();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTableDlg* dlg = c.make();
    ASSERT_NE(nullptr, dlg);
    ASSERT_EQ(dlg, MKEditor());
    CTableParam before;
    dlg->UpdateDataFromView(before);
    {
      // The Cancel is queued even where no question is expected. An empty log then shows that the
      // close went through without asking.
      CZkUiScript ui;
      ui.MessageAnswer(IDCANCEL);
      wmClose(dlg);
      ASSERT_EQ(c.asks ? 1u : 0u, ui.m_log.size());
      if (c.asks) EXPECT_EQ(CString(L"message 该表格还未保存，是否保存？"), ui.m_log[0]);
    }
    EXPECT_EQ(c.asks ? dlg : nullptr, MKEditor());
    if (!c.asks) continue;
    // the Cancel kept the table, the typed cell ended and kept
    if (c.typed) {
      EXPECT_EQ(CString(L"zk"), GridText(dlg, 1, 1));
    } else {
      // For the merged and the imported table, what the view gave before the close is compared
      // with what it gives now. The typed cases check the cell itself instead.
      CTableParam after;
      dlg->UpdateDataFromView(after);
      EXPECT_TRUE(after == before);
    }
    CZkUiScript ui;
    // A second close has to ask again, since the Cancel didn't mark the table as kept. No lets the
    // editor go.
    ui.MessageAnswer(IDNO);
    wmClose(dlg);
    EXPECT_EQ(nullptr, MKEditor());
  }
}

// The editor's own 新建 and 打开 put another table in place of a changed one
// only after the question: Cancel keeps the typed cell and shows no dialog;
// No goes on to the dialog, which replaces the table (or, cancelled, keeps it).
TEST_F(Editor, TheEditorsNewAndOpenAskBeforeReplacingAChangedTable) {
  TempDir dir;
  const std::string mkf = dir.file("other.mkf");
  ASSERT_TRUE(Texts({10}, {20}).SaveFile(CString(mkf.c_str())));
  const struct {
    const char* name;
    UINT command;
    int answer;
    bool dialogAnswered;  // the set-up dialog's OK, the file chooser's other.mkf (else cancelled)
    const wchar_t* dialog;  // how the dialog enters the log (null: none shown)
    const wchar_t* cell;    // cell (1, 1) at the end
  } cases[] = {
      {"新建, Cancel", 32830, IDCANCEL, false, nullptr, L"zk"},
      {"打开, Cancel", 32831, IDCANCEL, false, nullptr, L"zk"},
      {"新建, No", 32830, IDNO, true, L"dialog ", L""},
      {"新建, No, set-up cancelled", 32830, IDNO, false, L"dialog ", L"zk"},
      {"打开, No", 32831, IDNO, true, L"open ", L"0,0"},
      {"打开, No, chooser cancelled", 32831, IDNO, false, L"open ", L"zk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTableDlg* dlg = Open(Texts({10, 10}, {20, 20}));
    ASSERT_NE(nullptr, dlg);
    ClickCell(dlg, 1, 1);
    ZkTypeText(L"zk");
    ZkPumpMessages();
    CZkUiScript ui;
    // The first answer is for the question, and the next for the dialog the command opens: OK in
    // the set-up, a file for the chooser, or a cancel. Where the question itself is cancelled
    // nothing more is queued, and the log must hold that one entry.
    ui.MessageAnswer(c.answer);
    if (c.command == 32830 && c.dialogAnswered) ui.PressOnDialog(IDOK);
    else if (c.dialogAnswered) ui.FileAnswer(CString(mkf.c_str()));
    else if (c.dialog) ui.Cancel();
    Command(dlg, c.command);
    ZkPumpMessages();
    ASSERT_EQ(c.dialog ? 2u : 1u, ui.m_log.size());
    EXPECT_EQ(CString(L"message 该表格还未保存，是否保存？"), ui.m_log[0]);
    // Find returning 0 means that the entry starts with the dialog's kind. The rest of the entry
    // isn't compared.
    if (c.dialog) EXPECT_EQ(0, ui.m_log[1].Find(c.dialog)) << (LPCWSTR)ui.m_log[1];
    ASSERT_EQ(dlg, MKEditor());
    EXPECT_EQ(CString(c.cell), GridText(dlg, 1, 1));
    // Destroying the window goes round the question, so the next case starts without an editor and
    // without an unused answer.
    dlg->DestroyWindow();
  }
}

// Each way of closing answers the question alike: the window manager's close,
// 关闭 and the host's end (which asks, the window staying till the host goes).
// Cancel and a save not made keep the editor; No and a save made let it go;
// the Cancel button drops the table without asking.
TEST_F(Editor, EveryCloseAsksTheSameQuestionAndOnlyCancelOrAFailedSaveKeepsTheEditor) {
  TempDir dir;
  const std::string file = dir.file("asked.mkf");
  // (the window manager's close is what its close button and Alt+F4 send)
  enum Door { kWmClose, kMenuClose, kHostEnd };
  const struct {
    const char* name;
    Door door;
    int answer;
    bool saveDialog;  // after Yes: the file given (else the save dialog cancelled)
    bool keeps;
  } cases[] = {
      {"window manager, Cancel", kWmClose, IDCANCEL, false, true},
      {"window manager, No", kWmClose, IDNO, false, false},
      {"window manager, Yes saved", kWmClose, IDYES, true, false},
      {"window manager, Yes, save cancelled", kWmClose, IDYES, false, true},
      {"关闭, Cancel", kMenuClose, IDCANCEL, false, true},
      {"关闭, No", kMenuClose, IDNO, false, false},
      {"host's end, Cancel", kHostEnd, IDCANCEL, false, true},
      {"host's end, No", kHostEnd, IDNO, false, false},
      {"host's end, Yes saved", kHostEnd, IDYES, true, false},
      {"host's end, Yes, save cancelled", kHostEnd, IDYES, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With the file removed, the load at the end of the pass tells whether this case saved: 1
    // where a file name was given, 0 where there is no file.
    std::remove(file.c_str());
    CTableDlg* dlg = Open(Texts({10, 10}, {20, 20}));
    ASSERT_NE(nullptr, dlg);
    dlg->m_pGridCtrl->SetItemText(1, 1, L"changed");
    // Minimized first, so that the check after the question can show that the editor was brought
    // back for the user to see the table.
    dlg->ShowWindow(SW_MINIMIZE);
    CZkUiScript ui;
    ui.MessageAnswer(c.answer);
    if (c.answer == IDYES) {
      if (c.saveDialog) ui.FileAnswer(CString(file.c_str()));
      else ui.Cancel();
    }
    // The window manager's close is posted and handled by the pump below. The end of the session
    // is sent instead, because its return value is the answer: FALSE holds the host back, TRUE
    // lets it go on.
    if (c.door == kWmClose) dlg->PostMessage(WM_SYSCOMMAND, SC_CLOSE);
    else if (c.door == kMenuClose) Command(dlg, 32840);
    else EXPECT_EQ(c.keeps ? FALSE : TRUE, (BOOL)dlg->SendMessage(WM_QUERYENDSESSION));
    ZkPumpMessages();
    // No answer may be left over: after Yes, both the message and the save dialog must have been
    // shown.
    EXPECT_EQ(0, ui.Pending());
    ASSERT_FALSE(ui.m_log.empty());
    EXPECT_EQ(CString(L"message 该表格还未保存，是否保存？"), ui.m_log[0]);
    // the table asked about is shown
    if (MKEditor()) EXPECT_FALSE(dlg->IsIconic());
    // Agreeing to the host's end doesn't close the window by itself, so here the editor is still
    // there even after No or a save. The last line of the loop destroys what remains.
    EXPECT_EQ(c.keeps || c.door == kHostEnd, MKEditor() == dlg);
    if (c.keeps) EXPECT_EQ(CString(L"changed"), GridText(dlg, 1, 1));
    CTableParam saved;
    EXPECT_EQ(c.saveDialog ? 1 : 0, saved.LoadFile(CString(file.c_str())));
    if (c.saveDialog) EXPECT_EQ(CString(L"changed"), saved.GetItem(0, 0).sText);
    if (MKEditor()) MKEditor()->DestroyWindow();
  }
  // The Cancel button: no question, the editor goes.
  CTableDlg* dlg = Open(Texts({10, 10}, {20, 20}));
  ASSERT_NE(nullptr, dlg);
  dlg->m_pGridCtrl->SetItemText(1, 1, L"changed");
  CZkUiScript ui;
  Command(dlg, IDCANCEL);
  EXPECT_TRUE(ui.m_log.empty());
  EXPECT_EQ(nullptr, MKEditor());
}

// At twice the scale the grid starts below both bars (which grow with the
// scale) and 绘制 and 取消 are twice as large, below the grid and apart.
TEST_F(Editor, AtTwiceTheScaleTheGridLiesBelowTheBarsAndTheButtonsGrowWithIt) {
  // 192 dpi is twice the usual 96. It has to be set before Open, since the editor lays out its
  // bars and buttons while it is created.
  ZkScreenDpiForTest twice(192);
  CTableDlg* dlg = Open(Texts({10, 10}, {20, 20}));
  ASSERT_NE(nullptr, dlg);
  ASSERT_NE(nullptr, dlg->GetDlgItem(IDOK));
  ASSERT_NE(nullptr, dlg->GetDlgItem(IDCANCEL));
  // Brings the bars, the grid and the buttons into the dialog's client coordinates, so that their
  // edges can be compared.
  const auto place = [dlg](CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    dlg->ScreenToClient(&r);
    return r;
  };
  const CRect main = place(&dlg->m_wndToolBar), format = place(&dlg->m_wndFormatBar), grid = place(dlg->m_pGridCtrl);
  const CRect draw = place(dlg->GetDlgItem(IDOK)), drop = place(dlg->GetDlgItem(IDCANCEL));
  EXPECT_GE(grid.top, main.bottom);
  EXPECT_GE(grid.top, format.bottom);
  for (const CRect& button : {draw, drop}) {
    // 160 by 44 is twice the button's size of 80 by 22 at the usual scale.
    EXPECT_EQ(160, button.Width());
    EXPECT_EQ(44, button.Height());
    EXPECT_GE(button.top, grid.bottom);
  }
  EXPECT_LT(draw.right, drop.left);
}

TEST_F(Editor, EscAndEnterDoNotCloseTheEditor) {
  CTableDlg* dlg = Open(Texts({10}, {20}));
  ASSERT_NE(nullptr, dlg);
  // The grid gets the focus so that the keys take the path they have while the user works in the
  // table.
  dlg->m_pGridCtrl->SetFocus();
  ZkPressKey(VK_ESCAPE);
  ZkPressKey(VK_RETURN);
  EXPECT_EQ(dlg, MKEditor());
  // A modeless window answers 1 to this message to keep the keyboard focus, which the host would
  // otherwise take back to its drawing.
  EXPECT_EQ(1, dlg->SendMessage(WM_ACAD_KEEPFOCUS));
}

TEST_F(Editor, APictureShowsTheGridBothBarsAndTheZoomBox) {
  CTableParam table = Texts({8, 8}, {20, 20});
  CTableDlg* dlg = Open(table);
  ASSERT_NE(nullptr, dlg);
  TempDir dir;
  const std::string png = dir.file("editor.png");
  ASSERT_TRUE(ZkWindowToPng(dlg->GetSafeHwnd(), CString(png.c_str())));
  CRect main, format, grid, box;
  dlg->m_wndToolBar.GetWindowRect(&main);
  dlg->m_wndFormatBar.GetWindowRect(&format);
  dlg->m_pGridCtrl->GetWindowRect(&grid);
  dlg->m_wndToolBar.m_wndComboBox.GetWindowRect(&box);
  CRect window;
  dlg->GetWindowRect(&window);
  EXPECT_LE(main.bottom, format.top);
  EXPECT_LE(format.bottom, grid.top);
  // Each region differs from a plain face: buttons, the box's text, grid lines.
  char script[1024];
  // The picture starts at the window's corner, so the window's position is taken off the screen
  // coordinates. The four numbers are in the order left, top, right, bottom that the crop expects,
  // and the height is limited to 40 pixels.
  auto region = [&](const CRect& r) {
    return "(" + std::to_string(r.left - window.left) + "," + std::to_string(r.top - window.top) + "," +
           std::to_string(r.right - window.left) + "," + std::to_string(std::min(r.bottom, r.top + 40) - window.top) +
           ")";
  };
  // A region with one or two colours counts as plain, so a bare face with a single line colour
  // fails. From three colours on it counts as drawn.
  snprintf(script, sizeof script,
           "from PIL import Image\n"
           "im = Image.open('%s').convert('RGB')\n"
           "for name, box in (('main', %s), ('format', %s), ('zoom', %s), ('grid', %s)):\n"
           "    colours = len(set(im.crop(box).getdata()))\n"
           "    print(name, 'plain' if colours < 3 else 'drawn', colours)\n",
           png.c_str(), region(main).c_str(), region(format).c_str(), region(box).c_str(), region(grid).c_str());
  std::string out;
  ASSERT_EQ(0, runPython(script, out)) << out;
  for (const char* name : {"main drawn", "format drawn", "zoom drawn", "grid drawn"})
    EXPECT_NE(std::string::npos, out.find(name)) << out;
}

TEST_F(Editor, MKOpenMakesASixBySixTableAndASecondCallRestoresTheSameEditor) {
  MKOpenCommand();
  CTableDlg* dlg = MKEditor();
  ASSERT_NE(nullptr, dlg);
  EXPECT_EQ(dlg, MKGlobeInfo()->m_pTableDlg);
  EXPECT_EQ(CTableDlg::SOURCE_NEW, dlg->m_nTableSource);
  CTableParam shown;
  dlg->UpdateDataFromView(shown);
  ASSERT_EQ(6, shown.nRow);
  ASSERT_EQ(6, shown.nCol);
  for (int i = 0; i < 6; i++) {
    EXPECT_DOUBLE_EQ(5, shown.arRowHeight[i]);
    EXPECT_DOUBLE_EQ(15, shown.arColWidth[i]);
  }
  // The changed text tells the same editor from a new one: after the second call the pointer, the
  // text and the window's restored state must all fit.
  dlg->m_pGridCtrl->SetItemText(1, 1, L"kept");
  dlg->ShowWindow(SW_MINIMIZE);
  MKOpenCommand();
  EXPECT_EQ(dlg, MKEditor());
  EXPECT_FALSE(dlg->IsIconic());
  EXPECT_EQ(CString(L"kept"), GridText(dlg, 1, 1));
  // the tips of the bars come from the module's strings
  EXPECT_EQ(CString(L"读取自动保存的存档"), ZkToolTipText(&dlg->m_wndFormatBar, 32871));
  EXPECT_EQ(CString(L"显示比例"), ZkToolTipText(&dlg->m_wndToolBar, 32883));
  // unloading takes every editor away, registered ones too
  MKGlobeInfo()->OpenOKTABLEDlg(Texts({10}, {20}), L"", L"别的");
  ASSERT_NE(nullptr, STDGlobeInfo()->WndLookUp(L"TableDialog", L"别的"));
  MKGlobeInfo()->Close();
  EXPECT_EQ(nullptr, MKGlobeInfo()->m_pTableDlg);
  EXPECT_EQ(nullptr, STDGlobeInfo()->WndLookUp(L"TableDialog", L"别的"));
  // Close took the module's editors away, so they are installed again for TearDown and the tests
  // that follow.
  MKInstallEditors();
}

TEST_F(Editor, MKTableAndNewPutTheSetUpTableIntoTheEditor) {
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* d) {
    // Control 206 holds the number of rows and 209, further down, the number of columns. Three
    // rows give four in the grid; the columns keep the dialog's own 6 and give seven.
    ZkEnterText(d->GetDlgItem(206)->GetSafeHwnd(), L"3");
    return IDOK;
  });
  MKTableCommand();
  CTableDlg* dlg = MKEditor();
  ASSERT_NE(nullptr, dlg);
  EXPECT_EQ(4, dlg->m_pGridCtrl->GetRowCount());
  EXPECT_EQ(7, dlg->m_pGridCtrl->GetColumnCount());
  EXPECT_EQ(0, dlg->m_nTableSource);
  // 新建 with a document; a cancelled set-up changes nothing
  ui.PressOnDialog(IDCANCEL);
  // The cancel is queued before the command. The grid still has its four rows afterwards, so the
  // old table isn't cleared before the dialog is confirmed.
  Command(dlg, 32830);
  EXPECT_EQ(4, dlg->m_pGridCtrl->GetRowCount());
  ui.OnDialog([&](CWnd* d) {
    ZkEnterText(d->GetDlgItem(209)->GetSafeHwnd(), L"2");
    return IDOK;
  });
  Command(dlg, 32830);
  EXPECT_EQ(3, dlg->m_pGridCtrl->GetColumnCount());
  EXPECT_EQ(2, dlg->m_cTable.nCol);
  // 插入表头 shows a blank table of the dialog's size; the editor's table stays
  ui.OnDialog([&](CWnd* d) {
    CString caption;
    d->GetWindowText(caption);
    EXPECT_EQ(CString(L"插入表头"), caption);
    ZkEnterText(d->GetDlgItem(206)->GetSafeHwnd(), L"9");
    return IDOK;
  });
  Command(dlg, 32787);
  // Grid and table differ here on purpose: the grid shows nine blank rows plus the heading, while
  // m_cTable keeps the six rows of the table made just before.
  EXPECT_EQ(10, dlg->m_pGridCtrl->GetRowCount());
  EXPECT_EQ(6, dlg->m_cTable.nRow);
  // without a document 新建 does nothing
  acDocManager->closeAll();
  ui.PressOnDialog(IDOK);
  Command(dlg, 32830);
  // The queued OK is still waiting, which proves that no dialog was opened.
  EXPECT_EQ(1, ui.Pending());
  db = new AcDbDatabase(true, true);
  acDocManager->addDocument(db, L"entities.dwg");
  acDocManager->lockDocument(curDoc());
}

TEST_F(Editor, MirroringAndDeletingRowsKeepTheTexts) {
  CTableDlg* dlg = Open(Texts({10, 10, 10}, {20, 20}));
  ASSERT_NE(nullptr, dlg);
  // The first mirroring exchanges left and right, so the first cell reads "0,1". The second turns
  // the three rows over, and the first cell reads "2,1". Deleting rows 1 and 2 then leaves the
  // former first row, numbered 1 again.
  Command(dlg, 32838);
  EXPECT_EQ(CString(L"0,1"), GridText(dlg, 1, 1));
  Command(dlg, 32839);
  EXPECT_EQ(CString(L"2,1"), GridText(dlg, 1, 1));
  Select(dlg, 1, 1, 2, 1);
  Command(dlg, 32803);
  EXPECT_EQ(2, dlg->m_pGridCtrl->GetRowCount());
  EXPECT_EQ(CString(L"0,1"), GridText(dlg, 1, 1));
  EXPECT_EQ(CString(L"1"), GridText(dlg, 1, 0));
}

TEST_F(Editor, ExportWritesTheGridOfTheWindowClicked) {
  CTableParam module = Texts({10}, {20, 20});
  module[0][0].sText = L"模块";
  CTableParam other = Texts({10}, {20, 20});
  other[0][0].sText = L"外部";
  // The module's editor stays open beside the registered one, with another text in its first cell.
  // An export that took the module's grid instead of the clicked window's would write that text.
  ASSERT_NE(nullptr, Open(module));
  MKGlobeInfo()->OpenOKTABLEDlg(other, L"", L"导出");
  CWnd* registered = STDGlobeInfo()->WndLookUp(L"TableDialog", L"导出");
  ASSERT_NE(nullptr, registered);
  TempDir dir;
  std::string file;
  {
    // Catches the exported file where it is handed over, so the test gets its path. The path is
    // copied out before the object ends, and turned into the native form that Python can open.
    HandOver over(dir.path);
    Command(static_cast<CTableDlg*>(registered), 32874);
    ASSERT_EQ(1u, over.calls.size());
    file = ZkNativePath(over.calls[0].file);
  }
  std::string out;
  ASSERT_EQ(0, runPython("import openpyxl\nprint(openpyxl.load_workbook('" + file + "').active['A1'].value)\n", out))
      << out;
  EXPECT_EQ("外部\n", out);
}

}  // namespace mk_editor_test
