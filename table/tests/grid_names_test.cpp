// Cell addresses, ranges and spreadsheet names.
#include <gtest/gtest.h>

#include "GridCtrl.h"

namespace {

TEST(GridCellRange, ValidityIntersectAddCount) {
  EXPECT_FALSE(CCellID().IsValid());
  EXPECT_TRUE(CCellID(0, 0).IsValid());
  EXPECT_TRUE(CCellID(-1, 0) != CCellID(0, 0));
  CCellRange none;
  EXPECT_FALSE(none.IsValid());
  // Count does not test validity: an invalid range still gives 1, so check IsValid first.
  EXPECT_EQ(1, none.Count());
  CCellRange a(0, 0, 1, 1), b(3, 3, 4, 4);
  // The larger starts and the smaller ends of two separate ranges give an inverted range, which
  // contains no cell.
  CCellRange i = a.Intersect(b);
  EXPECT_TRUE(i == CCellRange(3, 3, 1, 1));
  EXPECT_FALSE(i.IsValid());
  // Add gives the bounding box, 5 x 5 = 25 cells, not the 8 cells of the two ranges.
  EXPECT_TRUE(a.Add(b) == CCellRange(0, 0, 4, 4));
  EXPECT_EQ(25, a.Add(b).Count());
  EXPECT_EQ(4, a.Count());
  CCellRange inverted(3, 3, 1, 1);
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 5; c++) EXPECT_FALSE(inverted.InRange(r, c));
  EXPECT_TRUE(b.InRange(CCellID(4, 3)));
  EXPECT_FALSE(b.InRange(CCellID(5, 3)));
  EXPECT_EQ(2, b.GetRowSpan());
  EXPECT_TRUE(b.GetTopLeft() == CCellID(3, 3));
}

TEST(GridCellNames, NameToCell) {
  // Columns count in letters from A = 1: AA is 26 + 1 = 27, ZZ is 26 x 26 + 26 = 702 and AAA is
  // 703. A refused name gives -1 for both row and column.
  struct Case {
    const wchar_t* name;
    int row, col;
  } cases[] = {
      {L"A1", 1, 1},   {L"a1", 1, 1},    {L"AA10", 10, 27}, {L"A0", 0, 1},    {L"ZZ3", 3, 702},
      {L"AAA7", 7, 703}, {L"A1.5", 1, 1}, {L"A", -1, -1},    {L"12", -1, -1},  {L"1A", -1, -1},
      {L"A1B", -1, -1}, {L"", -1, -1},    {L" A1", -1, -1},  {L"$A$1", -1, -1}, {L"A 1", -1, -1},
  };
  for (const Case& c : cases) {
    CCellID id = CGridCtrl::GetCellID(c.name);
    EXPECT_EQ(c.row, id.row) << CStringA(c.name).GetString();
    EXPECT_EQ(c.col, id.col) << CStringA(c.name).GetString();
  }
}

TEST(GridCellNames, CellToName) {
  struct Case {
    int row, col;
    const wchar_t* name;
  } cases[] = {{1, 1, L"A1"}, {10, 27, L"AA10"}, {3, 702, L"ZZ3"}, {0, 1, L"A0"},
               {5, 0, L"B5"}, {-1, 5, L""},       {5, -1, L""},    {2, 52, L"AZ2"}};
  for (const Case& c : cases) EXPECT_STREQ(c.name, (LPCTSTR)CGridCtrl::GetCellNo(CCellID(c.row, c.col)));
}

TEST(GridCellNames, BlocksAppendInRowOrder) {
  CellIDArray ids;
  ids.Add(CCellID(9, 9));
  // The corners may come in any order. The result is a success flag, not a count: four cells are
  // appended after the one already there.
  EXPECT_EQ(1, CGridCtrl::GetCellArrayID(ids, L"B2:A1"));
  ASSERT_EQ(5, ids.GetSize());
  const CCellID want[] = {CCellID(9, 9), CCellID(1, 1), CCellID(1, 2), CCellID(2, 1), CCellID(2, 2)};
  for (int i = 0; i < 5; i++) EXPECT_TRUE(ids[i] == want[i]) << i;
  EXPECT_EQ(1, CGridCtrl::GetCellArrayID(ids, L"c3"));
  ASSERT_EQ(6, ids.GetSize());
  EXPECT_TRUE(ids[5] == CCellID(3, 3));

  const wchar_t* refused[] = {L"A1:B2:C3", L"A1:", L":A1", L"A1:B", L"X", L"", L"A1::B2"};
  for (const wchar_t* text : refused) {
    // A fresh array for each text shows that a refused name adds nothing, not even the part that
    // could be read.
    CellIDArray none;
    EXPECT_EQ(0, CGridCtrl::GetCellArrayID(none, text)) << CStringA(text).GetString();
    EXPECT_EQ(0, none.GetSize()) << CStringA(text).GetString();
  }
}

}  // namespace
