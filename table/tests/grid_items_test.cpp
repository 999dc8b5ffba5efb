// Items, sizes, modified flags, virtual mode and notifications.
#include <gtest/gtest.h>

#include "GridCtrl.h"
#include "grid_test_util.h"

namespace {

using grid_test::GridOnWindow;

// Text, data and image mark the cell and the grid as modified; format and colours are stored
// without a mark. Each setter refuses a cell outside the grid by returning FALSE.
TEST(GridItems, SettersMarkModifiedAndRefuseMissingCells) {
  CGridCtrl grid(4, 4, 1, 1);
  grid.SetModified(FALSE);
  struct Setter {
    const char* name;
    std::function<BOOL(int, int)> set;
    bool marks;
  } setters[] = {
      {"text", [&](int r, int c) { return grid.SetItemText(r, c, L"t"); }, true},
      {"fmt", [&](int r, int c) { return grid.SetItemTextFmt(r, c, L"%d-%s", 7, L"x"); }, true},
      {"data", [&](int r, int c) { return grid.SetItemData(r, c, 9); }, true},
      {"image", [&](int r, int c) { return grid.SetItemImage(r, c, 2); }, true},
      {"format", [&](int r, int c) { return grid.SetItemFormat(r, c, DT_RIGHT); }, false},
      {"back", [&](int r, int c) { return grid.SetItemBkColour(r, c, 0x123456); }, false},
      {"fore", [&](int r, int c) { return grid.SetItemFgColour(r, c, 0x654321); }, false},
  };
  for (const Setter& s : setters) {
    // The setters share cell (2, 2), so a mark left by the one before would hide a setter that
    // fails to mark, or blame one that should not.
    grid.SetModified(FALSE);
    EXPECT_TRUE(s.set(2, 2)) << s.name;
    EXPECT_EQ(s.marks, grid.GetModified(2, 2) != 0) << s.name;
    EXPECT_EQ(s.marks, grid.GetModified() != 0) << s.name;
    // The first row past the end, then a negative column: both bounds are tried with the other
    // index valid.
    EXPECT_FALSE(s.set(4, 0)) << s.name;
    EXPECT_FALSE(s.set(0, -1)) << s.name;
  }
  // The formatted setter ran after the plain one on the same cell, so its text is the one left.
  EXPECT_STREQ(L"7-x", (LPCTSTR)grid.GetItemText(2, 2));
  EXPECT_EQ(9, grid.GetItemData(2, 2));
  EXPECT_EQ(2, grid.GetItemImage(2, 2));
  EXPECT_EQ((UINT)DT_RIGHT, grid.GetItemFormat(2, 2));
  EXPECT_EQ(0x123456u, grid.GetItemBkColour(2, 2));
  EXPECT_EQ(0x654321u, grid.GetItemFgColour(2, 2));
  // Outside the grid: the getters' fallbacks.
  EXPECT_TRUE(grid.GetItemText(9, 9).IsEmpty());
  // An image falls back to -1, since 0 could be an image index; data and state fall back to 0.
  EXPECT_EQ(-1, grid.GetItemImage(9, 9));
  EXPECT_EQ(0, grid.GetItemData(9, 9));
  EXPECT_EQ(0u, grid.GetItemState(9, 9));
  EXPECT_EQ(grid.GetDefaultCell(FALSE, FALSE)->GetFont(), grid.GetItemFont(9, 9));
}

TEST(GridItems, ItemRecordRoundTrip) {
  CGridCtrl grid(3, 3);
  GV_ITEM item;
  item.row = 1;
  item.col = 2;
  // The mask tells which fields of the record SetItem takes; a field filled in without its bit
  // would not be stored.
  item.mask = GVIF_TEXT | GVIF_PARAM | GVIF_STATE | GVIF_MARGIN | GVIF_BKCLR;
  item.strText = L"rec";
  item.lParam = 5;
  item.nState = GVIS_SELECTED | GVIS_READONLY;
  item.nMargin = 4;
  item.crBkClr = 0x0000FF;
  EXPECT_TRUE(grid.SetItem(&item));
  EXPECT_FALSE(grid.SetItem(nullptr));
  // Selecting through a record has to reach the grid's selection count just as SetItemState does.
  EXPECT_EQ(1, grid.GetSelectedCount());
  GV_ITEM back;
  back.row = 1;
  back.col = 2;
  back.mask = GVIF_ALL;
  EXPECT_TRUE(grid.GetItem(&back));
  EXPECT_STREQ(L"rec", (LPCTSTR)back.strText);
  EXPECT_EQ(5, back.lParam);
  // The record's state is stored after the modified mark, and replaces it.
  EXPECT_EQ((UINT)(GVIS_SELECTED | GVIS_READONLY), back.nState);
  EXPECT_EQ(4u, back.nMargin);
  EXPECT_EQ(0x0000FFu, back.crBkClr);
  back.row = 7;
  EXPECT_FALSE(grid.GetItem(&back));
}

TEST(GridItems, StateKeepsTheSelectionCount) {
  CGridCtrl grid(3, 3);
  EXPECT_TRUE(grid.SetItemState(1, 1, GVIS_SELECTED));
  EXPECT_EQ(1, grid.GetSelectedCount());
  // The count follows changes of the selected bit and not calls: setting it again with another
  // flag keeps 1, and clearing it goes back to 0.
  EXPECT_TRUE(grid.SetItemState(1, 1, GVIS_SELECTED | GVIS_READONLY));
  EXPECT_EQ(1, grid.GetSelectedCount());
  EXPECT_TRUE(grid.SetItemState(1, 1, 0));
  EXPECT_EQ(0, grid.GetSelectedCount());
}

TEST(GridItems, RichTextHeaderOnlyWhenLongerThanFive) {
  CGridCtrl grid(2, 2);
  // This header is exactly five characters long, the longest text still kept as plain text, so the
  // cell type stays 0.
  EXPECT_TRUE(grid.SetItemText(1, 1, L"{\\rtf"));
  EXPECT_STREQ(L"{\\rtf", (LPCTSTR)grid.GetItemText(1, 1));
  EXPECT_EQ(0, grid.GetCellType(1, 1));
}

TEST(GridItems, FormulaCellsStoreTheFormula) {
  CGridCtrl grid(3, 3);
  grid.GetCell(1, 1)->SetText(L"shown");
  // The type decides where SetItemText puts its text. Set first, it sends the text to the formula;
  // the shown text is a separate value, written above by SetText.
  grid.GetCell(1, 1)->SetType(GVK_FORMULA);
  EXPECT_TRUE(grid.SetItemText(1, 1, L"A1+2"));
  EXPECT_STREQ(L"A1+2", (LPCTSTR)grid.GetCell(1, 1)->GetFormula().sFormula);
  EXPECT_STREQ(L"A1+2", (LPCTSTR)grid.GetItemText(1, 1, 0));
  EXPECT_STREQ(L"A1+2", (LPCTSTR)grid.GetItemText(1, 1, 1));
}

TEST(GridItems, ModifiedCases) {
  CGridCtrl grid(4, 5, 1, 1);
  grid.SetModified(FALSE);
  grid.SetModified(TRUE, 2, 3);
  grid.SetModified(TRUE, 1, 1);
  grid.SetModified(FALSE, 2, 3);  // the grid stays modified: only that cell clears
  EXPECT_FALSE(grid.GetModified(2, 3));
  EXPECT_TRUE(grid.GetModified(1, 1));
  EXPECT_TRUE(grid.GetModified());
  // Row and column -1 address the whole grid, which clears the grid's own mark along with the
  // cells'.
  grid.SetModified(FALSE, -1, -1);  // clears every cell
  EXPECT_FALSE(grid.GetModified(1, 1));
  EXPECT_FALSE(grid.GetModified());

  // A change in column 2 leaves the order of sorted column 3 valid, so the sort column is kept. A
  // change in column 3 itself resets it to -1.
  grid.SetSortColumn(3);
  grid.SetModified(TRUE, 2, 2);
  EXPECT_EQ(3, grid.GetSortColumn());
  grid.SetModified(TRUE, 2, 3);
  EXPECT_EQ(-1, grid.GetSortColumn());
  grid.SetSortColumn(2);
  // Marking the whole grid covers the sorted column too, so the sort column is dropped again.
  grid.SetModified(TRUE, -1, -1);
  EXPECT_EQ(-1, grid.GetSortColumn());
  EXPECT_TRUE(grid.GetModified());
}

TEST(GridItems, SizesUnderZoom) {
  CGridCtrl grid(3, 3);
  EXPECT_TRUE(grid.SetRowHeight(1, 21));
  grid.m_dZoom = 1.5;
  // 21 * 1.5 = 31.5 is cut to 31. A second argument of 1 gives the stored height without zoom, and
  // leaving it out acts like 0.
  EXPECT_EQ(31, grid.GetRowHeight(1, 0));
  EXPECT_EQ(31, grid.GetRowHeight(1));
  EXPECT_EQ(21, grid.GetRowHeight(1, 1));
  EXPECT_EQ(-1, grid.GetRowHeight(3));
  // A negative height is refused and the old one kept, while 0 is accepted and hides the row.
  EXPECT_FALSE(grid.SetRowHeight(1, -1));
  EXPECT_EQ(21, grid.GetRowHeight(1, 1));
  EXPECT_TRUE(grid.SetRowHeight(1, 0));
  EXPECT_EQ(0, grid.GetRowHeight(1, 1));
  EXPECT_TRUE(grid.SetColumnWidth(2, 40));
  EXPECT_EQ(60, grid.GetColumnWidth(2));
  EXPECT_FALSE(grid.SetColumnWidth(3, 40));
  grid.SetRowHeight(0, 10);
  grid.SetRowHeight(2, 5);
  // The sum uses stored heights, 10 + 0 + 5 = 15; zoomed heights would give 15 + 0 + 7 = 22.
  EXPECT_EQ(15, grid.GetVirtualHeight());
}

TEST(GridItems, SettingsDefaults) {
  CGridCtrl grid;
  EXPECT_FALSE(grid.GetSingleRowSelection());
  // The setting is remembered but reads as FALSE until list mode is on, so the getter changes with
  // SetListMode alone.
  grid.SetSingleRowSelection(TRUE);
  EXPECT_FALSE(grid.GetSingleRowSelection());
  grid.SetListMode(TRUE);
  EXPECT_TRUE(grid.GetSingleRowSelection());
  EXPECT_FALSE(grid.GetFixedRowSelection());
  // The setter returns the mode it replaces: first the default 0, then the 5 just set.
  EXPECT_EQ(0, grid.SetMouseMode(5));
  EXPECT_EQ(5, grid.SetMouseMode(0));
  EXPECT_EQ(GVL_BOTH, grid.GetGridLines());
  EXPECT_EQ(GVS_BOTH, grid.GetAutoSizeStyle());
  EXPECT_TRUE(grid.IsEditable());
  EXPECT_TRUE(grid.GetTitleTips());
  EXPECT_EQ(CLR_DEFAULT, grid.GetTitleTipBackClr());
}

TEST(GridItems, NotificationsGoToTheOwner) {
  GridOnWindow w(3, 3);
  EXPECT_EQ(0, w.grid->SendMessageToParent(1, 2, NM_CLICK));
  ASSERT_EQ(1u, w.owner.notices.size());
  EXPECT_EQ(NM_CLICK, w.owner.notices[0].code);
  EXPECT_EQ(1, w.owner.notices[0].row);
  EXPECT_EQ(2, w.owner.notices[0].col);
  EXPECT_EQ(1234u, w.owner.notices[0].id);

  // A grid without a window has no parent to tell and answers 0.
  CGridCtrl lone(2, 2);
  EXPECT_EQ(0, lone.SendMessageToParent(1, 1, NM_CLICK));
}

TEST(GridItems, VirtualModeAsksTheCallbackElseTheOwner) {
  GridOnWindow w;
  CGridCtrl& grid = *w.grid;
  grid.SetVirtualMode(TRUE);
  EXPECT_FALSE(grid.IsEditable());
  grid.SetRowCount(5);
  grid.SetColumnCount(3);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  grid.SetFocusCell(2, 2);
  grid.SetItemState(2, 2, GVIS_SELECTED);
  // In virtual mode the text belongs to the owner, so storing it is refused; selection and focus
  // are still kept by the grid.
  EXPECT_FALSE(grid.SetItemText(2, 2, L"x"));
  EXPECT_EQ(1, grid.GetSelectedCount());

  UINT seenState = 0;
  // The grid fills in the state before it asks, so the owner can choose its answer by it. The text
  // is built from the row and column in the request.
  w.owner.fill = [&](GV_DISPINFO* info) {
    seenState = info->item.nState;
    info->item.strText.Format(L"r%dc%d", info->item.row, info->item.col);
  };
  w.owner.notices.clear();
  CGridCellBase* cell = grid.GetCell(2, 2);
  ASSERT_NE(nullptr, cell);
  EXPECT_STREQ(L"r2c2", cell->GetText());
  // One GetCell call makes one request; reading the text from the returned cell asks for nothing
  // more.
  ASSERT_EQ(1u, w.owner.notices.size());
  EXPECT_EQ(GVN_GETDISPINFO, w.owner.notices[0].code);
  EXPECT_EQ((UINT)(GVIS_SELECTED | GVIS_FOCUSED), seenState);
  // Called just for the request it causes: the corner cell is fixed both by row and by column, so
  // it carries all three flags.
  grid.GetCell(0, 0);
  EXPECT_EQ((UINT)(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL), seenState);
  EXPECT_EQ(nullptr, grid.GetCell(5, 0));

  // The callback below captures nothing so that it can be passed as a plain function, which is why
  // the counter is static. It is reset by hand because a static survives a repeated run of the
  // test.
  static int calls = 0;
  calls = 0;
  grid.SetCallbackFunc(
      [](GV_DISPINFO* info, LPARAM lParam) -> BOOL {
        calls++;
        info->item.strText.Format(L"cb%d", (int)lParam);
        return TRUE;
      },
      77);
  w.owner.notices.clear();
  EXPECT_STREQ(L"cb77", grid.GetCell(3, 1)->GetText());
  EXPECT_EQ(1, calls);
  // The callback answered TRUE, so the owner is not asked as well.
  EXPECT_TRUE(w.owner.notices.empty());

  // Leaving virtual mode drops the row count, since no stored cells stand behind those rows.
  grid.SetVirtualMode(FALSE);
  EXPECT_EQ(0, grid.GetRowCount());
}

TEST(GridItems, FontMessagesReachTheDefaultCells) {
  GridOnWindow w(2, 2, 1, 1);
  LOGFONT lf;
  memset(&lf, 0, sizeof(lf));
  lf.lfHeight = -20;
  wcscpy(lf.lfFaceName, L"DejaVu Sans");
  CFont font;
  font.CreateFontIndirect(&lf);
  w.grid->SendMessage(WM_SETFONT, (WPARAM)(HFONT)font, 0);
  // One fixed row and one fixed column in a 2 by 2 grid give each kind of default cell once:
  // corner, heading row, heading column and body.
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 2; c++) EXPECT_EQ(-20, w.grid->GetItemFont(r, c)->lfHeight);
  // The heights are compared and not the handles, so the grid is free to answer with a font of its
  // own.
  HFONT answer = (HFONT)w.grid->SendMessage(WM_GETFONT);
  LOGFONT back;
  ASSERT_TRUE(ZkFontInfo(answer, &back));
  EXPECT_EQ(-20, back.lfHeight);
}

}  // namespace
