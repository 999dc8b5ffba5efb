// The watch pane in a frame: the list in and out, the placeholder row kept
// by edits and clicks, deleting rows and the reset question.
#include <afxext.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include "DataFile.h"
#include "TableGlobeInfo.h"
#include "ViewWatch.h"
#include "script_frame_test_util.h"
#include "views_grid_util.h"

namespace views_grid_watch_test {

// Fixture for the watch pane, with names in column 0 and values in column 1. The grid is a member
// of the view, so it is reached by reference.
class WatchTest : public views_grid_util::ViewInFrameTest<CViewWatch> {
 protected:
  WatchTest() : ViewInFrameTest(L"Watch", CRect(0, 0, 600, 400)) {}
  CGridCtrl& Grid() { return view->m_Grid; }
  CString Text(int r, int c) { return Grid().GetItemText(r, c); }
  void Type(int r, int c, const wchar_t* text) { views_grid_util::TypeInto(&Grid(), r, c, text); }
  void ClickCell(int r, int c) { ASSERT_TRUE(views_grid_util::ClickCell(&Grid(), r, c)); }
};

TEST_F(WatchTest, LayoutAndAnEmptyList) {
  EXPECT_EQ(Grid().GetDlgCtrlID(), 50102);
  EXPECT_EQ(Grid().GetColumnCount(), 2);
  EXPECT_EQ(Grid().GetFixedRowCount(), 1);
  EXPECT_EQ(Text(0, 0), CString(L"变量"));
  EXPECT_EQ(Text(0, 1), CString(L"值"));
  EXPECT_EQ(Grid().GetColumnWidth(0), 100);
  EXPECT_EQ(Grid().GetColumnWidth(1), 400);
  EXPECT_FALSE(Grid().GetTitleTips());
  // Even an empty list shows two rows: the headings and the placeholder.
  ASSERT_EQ(Grid().GetRowCount(), 2);
  EXPECT_EQ(Text(1, 0), CString(L"(New Item)"));
  BillRecord out;
  // The list passed in already holds an item, which shows that UpdateFromView clears it first, and
  // that the placeholder is not read as an item.
  BillItem stale(L"stale", L"1", L"");
  out.Add(stale);
  view->UpdateFromView(out);
  EXPECT_EQ(out.GetSize(), 0);
}

TEST_F(WatchTest, ListInAndOutDropsEmptyRows) {
  BillRecord in;
  BillItem a(L"a", L"1", L""), blank(L"", L"", L""), b(L"", L"2", L""), c(L"c", L"", L"");
  in.Add(a);
  in.Add(blank);
  in.Add(b);
  in.Add(c);
  view->UpViewFromData(in);
  // The blank item does get a row on the way in: headings, four items and the placeholder make
  // six.
  ASSERT_EQ(Grid().GetRowCount(), 6);
  EXPECT_EQ(Text(5, 0), CString(L"(New Item)"));
  BillRecord out;
  view->UpdateFromView(out);
  // Only the row with both texts empty is left out; a value without a name is enough to be kept.
  ASSERT_EQ(out.GetSize(), 3);
  EXPECT_EQ(out[0].m_sName, CString(L"a"));
  EXPECT_EQ(out[1].m_sValue, CString(L"2"));
  EXPECT_EQ(out[2].m_sName, CString(L"c"));
}

TEST_F(WatchTest, TypingIntoThePlaceholderAddsANewOne) {
  Type(1, 0, L"x");
  ASSERT_EQ(Grid().GetRowCount(), 3);
  EXPECT_EQ(Text(1, 0), CString(L"x"));
  EXPECT_EQ(Text(2, 0), CString(L"(New Item)"));
  // A value without a name leaves the name empty.
  Type(2, 1, L"7");
  ASSERT_EQ(Grid().GetRowCount(), 4);
  EXPECT_EQ(Text(2, 0), CString());
  EXPECT_EQ(Text(2, 1), CString(L"7"));
  BillRecord out;
  view->UpdateFromView(out);
  ASSERT_EQ(out.GetSize(), 2);
  EXPECT_EQ(out[1].m_sValue, CString(L"7"));
}

TEST_F(WatchTest, AClickRestoresThePlaceholder) {
  // Set directly, without an editor, so the handling that follows an edit does not put the text
  // back; the click has to.
  Grid().SetItemText(1, 0, L"");
  ClickCell(1, 1);
  // The last row is looked up rather than assumed to be row 1, so an added row would pass as well.
  EXPECT_EQ(Text(Grid().GetRowCount() - 1, 0), CString(L"(New Item)"));
}

TEST_F(WatchTest, DeleteAndReset) {
  BillRecord in;
  for (const wchar_t* n : {L"a", L"b", L"c", L"d"}) {
    BillItem item(n, L"", L"");
    in.Add(item);
  }
  view->UpViewFromData(in);
  // Rows 2 and 3 are b and c; a and d remain.
  Grid().SetSelectedRange(2, 0, 3, 1);
  view->OnDel();
  ASSERT_EQ(Grid().GetRowCount(), 4);
  EXPECT_EQ(Text(1, 0), CString(L"a"));
  EXPECT_EQ(Text(2, 0), CString(L"d"));

  CZkUiScript ui;
  // The answers are used in order: the first reset gets the no and keeps all rows, the second gets
  // the yes and leaves just the placeholder.
  ui.MessageAnswer(IDNO);
  ui.MessageAnswer(IDYES);
  view->OnReset();
  EXPECT_EQ(Grid().GetRowCount(), 4);
  view->OnReset();
  ASSERT_EQ(Grid().GetRowCount(), 2);
  EXPECT_EQ(Text(1, 0), CString(L"(New Item)"));
  ASSERT_EQ(ui.m_log.size(), 2u);
  EXPECT_NE(ui.m_log[0].Find(L"真的要恢复软件的默认值吗？"), -1);
}

TEST_F(WatchTest, ColumnWidthsKeptInTableIni) {
  // 250 differs from the default of 400, so finding it again proves it was saved.
  Grid().SetColumnWidth(1, 250);
  ::DestroyWindow(hFrame);
  CDataFile file(TableGlobeInfo()->GetSettFile());
  EXPECT_NE(file.GetData(L"TABLESIZE", L"SCRIPT_WATCH_COL", CString()).Find(L"250"), -1);
  // The second view shares the staged tree and so reads the saved widths. Open also renews hFrame,
  // which lets TearDown destroy this window.
  Open();
  EXPECT_EQ(Grid().GetColumnWidth(0), 100);
  EXPECT_EQ(Grid().GetColumnWidth(1), 250);
}

}  // namespace views_grid_watch_test
