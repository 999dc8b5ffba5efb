// Cutting blocks out of tables, joining tables and splitting long tables
// into pieces that repeat the header.
#include <gtest/gtest.h>

#include "TableParam.h"

namespace {

// rows x cols, row r height 10 (or heights given), cell text "r,c".
CTableParam Grid(int rows, int cols) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = cols;
  t.ReviseParam();
  for (int r = 0; r < rows; r++) {
    t.arRowHeight[r] = 10 + r;
    for (int c = 0; c < cols; c++) t[r][c].sText.Format(L"%d,%d", r, c);
  }
  for (int c = 0; c < cols; c++) t.arColWidth[c] = 20 + c;
  return t;
}

CTableParam Even(int rows) {
  CTableParam t = Grid(rows, 2);
  for (int r = 0; r < rows; r++) t.arRowHeight[r] = 10;
  return t;
}

bool SameRun(const sUnion& u, int p, int s, int e) { return u.nPlace == p && u.nStart == s && u.nEnd == e; }

}  // namespace

TEST(TableCut, SubClipsRunsToTheBlock) {
  struct Case {
    sUnion run;
    int p1, p2, s1, s2;
    bool kept;
    int place, start, end;
  } cases[] = {
      {{3, 5, 15}, 0, 9, 0, 9, true, 3, 5, 9},     // clipped at the end
      {{3, 5, 15}, 0, 9, 10, 19, true, 3, 0, 5},   // start raised to 0
      {{3, 5, 15}, 0, 9, 9, 19, true, 3, 0, 6},
      {{3, 5, 15}, 4, 9, 0, 19, false, 0, 0, 0},   // place outside
      {{3, 5, 15}, 2, 9, 0, 19, true, 1, 5, 15},   // place moves
      {{0, 4, 6}, 0, 0, 0, 4, false, 0, 0, 0},     // starts on the last index
      {{0, 1, 3}, 0, 0, 2, 5, true, 0, 0, 1},
      {{0, 0, 1}, 0, 0, 1, 5, false, 0, 0, 0},     // one cell left
  };
  for (const Case& c : cases) {
    UnionArray a;
    a.Add(c.run);
    const UnionArray out = a.Sub(c.p1, c.p2, c.s1, c.s2);
    ASSERT_EQ(c.kept ? 1 : 0, out.GetSize()) << c.run.nStart << ".." << c.run.nEnd << " in " << c.s1 << ".." << c.s2;
    if (c.kept) EXPECT_TRUE(SameRun(out[0], c.place, c.start, c.end));
  }
  UnionArray a;
  a.Add(sUnion(1, 2, 3));
  a.AddPlace(4);
  a.AddSt2Ed(-2);
  EXPECT_TRUE(SameRun(a[0], 5, 0, 1));
}

TEST(TableCut, SubTableBlocksAndRefusals) {
  const CTableParam src = Grid(4, 3);
  CTableParam t;
  ASSERT_EQ(1, CTableParam::GeSubTable(t, src, CCellID(1, 0), CCellID(2, 1)));
  EXPECT_EQ(2, t.nRow);
  EXPECT_EQ(2, t.nCol);
  EXPECT_DOUBLE_EQ(11, t.arRowHeight[0]);
  EXPECT_DOUBLE_EQ(12, t.arRowHeight[1]);
  EXPECT_DOUBLE_EQ(21, t.arColWidth[1]);
  EXPECT_EQ(L"2,1", t[1][1].sText);

  t.sName = L"kept";
  const CTableParam before(t);
  const CCellID refused[][2] = {{{2, 0}, {1, 1}}, {{0, 1}, {0, 0}}, {{-1, 0}, {1, 1}}, {{0, 0}, {4, 0}}, {{0, 0}, {0, 3}}};
  for (const auto& c : refused) {
    EXPECT_EQ(0, CTableParam::GeSubTable(t, src, c[0], c[1]));
    EXPECT_TRUE(t == before);
  }
  // The source is normalised on a copy; the caller's table stays as it is.
  CTableParam raw;
  raw.nRow = 3;
  raw.nCol = 2;
  ASSERT_EQ(1, CTableParam::GeSubTable(t, raw, CCellID(0, 0), CCellID(2, 1)));
  EXPECT_EQ(3, t.GetSize());
  EXPECT_EQ(0, raw.GetSize());
  EXPECT_EQ(L"kept", t.sName);
}

TEST(TableCut, AddTableModes) {
  CTableParam empty;
  CTableParam second = Grid(2, 3);
  second.arHorUnion.Add(sUnion(1, 0, 2));
  second.arVerUnion.Add(sUnion(2, 0, 1));
  ASSERT_EQ(1, CTableParam::AddTable(empty, second, 0));
  EXPECT_TRUE(empty == second);
  EXPECT_EQ(3, empty.nCol);
  EXPECT_DOUBLE_EQ(22, empty.arColWidth[2]);

  // Below: runs follow the rows.
  CTableParam first = Grid(3, 3);
  CTableParam below = Grid(2, 3);
  below.arHorUnion.Add(sUnion(1, 0, 2));
  below.arVerUnion.Add(sUnion(2, 0, 1));
  CTableParam::AddTable(first, below, 0);
  EXPECT_EQ(5, first.nRow);
  EXPECT_EQ(5, first.arRowHeight.GetSize());
  EXPECT_EQ(L"1,2", first[4][2].sText);
  EXPECT_TRUE(SameRun(first.arHorUnion[0], 4, 0, 2));
  EXPECT_TRUE(SameRun(first.arVerUnion[0], 2, 3, 4));
  EXPECT_TRUE(SameRun(below.arHorUnion[0], 4, 0, 2));  // shifted in place

  // To the right: runs follow the columns; an empty first takes the rows.
  CTableParam left;
  CTableParam right = Grid(2, 2);
  right.arHorUnion.Add(sUnion(0, 0, 1));
  right.arVerUnion.Add(sUnion(1, 0, 1));
  CTableParam::AddTable(left, right, 1);
  EXPECT_EQ(2, left.nRow);
  EXPECT_EQ(2, left.nCol);
  EXPECT_EQ(L"1,1", left[1][1].sText);
  CTableParam more = Grid(2, 1);
  more.arHorUnion.Add(sUnion(1, 0, 0));
  more.arVerUnion.Add(sUnion(0, 0, 1));
  CTableParam::AddTable(left, more, 1);
  EXPECT_EQ(3, left.nCol);
  EXPECT_EQ(3, left[0].GetSize());
  EXPECT_EQ(L"0,0", left[0][2].sText);
  EXPECT_TRUE(SameRun(left.arHorUnion[1], 1, 2, 2));
  EXPECT_TRUE(SameRun(left.arVerUnion[1], 2, 0, 1));

  // Any other mode does nothing.
  const CTableParam keep = first;
  CTableParam other = Grid(1, 1);
  EXPECT_EQ(1, CTableParam::AddTable(first, other, 2));
  EXPECT_TRUE(first == keep);
  // A table joined to itself doubles.
  CTableParam self = Grid(2, 2);
  CTableParam::AddTable(self, self, 0);
  EXPECT_EQ(4, self.nRow);
  EXPECT_EQ(L"1,1", self[3][1].sText);
}

TEST(TableCut, SplitLengths) {
  struct Case {
    int title;
    double length;
    int start;
    int byColumns;
    int answer;
    int first, last;  // source rows of the body, after the header rows
  } cases[] = {
      {0, 35, 0, 0, 3, 0, 2},
      {0, 30, 0, 0, 2, 0, 1},  // the third row would use the length up
      {1, 35, 0, 0, 3, 1, 2},  // the header counts; start moves past it
      {1, 5, 0, 0, 2, 1, 1},   // header longer than the length: one row
      {0, 35, 8, 0, 0, 8, 9},  // last piece
      {0, 35, -4, 0, 3, 0, 2}, // a negative start is 0
      {0, 1e9, 0, 0, 0, 0, 9},
  };
  for (const Case& c : cases) {
    CTableParam src = Even(10);
    src.SetTitleCount(c.title);
    CTableParam piece;
    EXPECT_EQ(c.answer, CTableParam::SpliteTable(piece, src, c.length, c.byColumns, c.start)) << c.length;
    const int body = c.last - c.first + 1;
    ASSERT_EQ(c.title + body, piece.nRow) << c.length << " " << c.start;
    for (int r = 0; r < c.title; r++) EXPECT_EQ(src[r][0].sText, piece[r][0].sText);
    EXPECT_EQ(src[c.first][1].sText, piece[c.title][1].sText);
    EXPECT_EQ(src[c.last][1].sText, piece[piece.nRow - 1][1].sText);
  }
}

TEST(TableCut, SplitByColumnsAndRefusal) {
  CTableParam src = Grid(2, 6);
  for (int c = 0; c < 6; c++) src.arColWidth[c] = 10;
  CTableParam piece;
  EXPECT_EQ(2, CTableParam::SpliteTable(piece, src, 25, 1, 0));
  EXPECT_EQ(2, piece.nCol);
  EXPECT_EQ(2, piece.nRow);
  EXPECT_EQ(L"1,1", piece[1][1].sText);
  piece.nRow = 7;
  EXPECT_EQ(0, CTableParam::SpliteTable(piece, src, 25, 2, 0));
  EXPECT_EQ(0, piece.nRow);
  EXPECT_EQ(0, piece.GetSize());
}

TEST(TableCut, LoopCoversEveryRowOnceWithTheHeaderOnEveryPiece) {
  CTableParam src = Even(10);
  src.arHorUnion.Add(sUnion(4, 0, 1));
  src.arVerUnion.Add(sUnion(1, 3, 7));
  src.SetTitleCount(1);
  for (double length : {0.0, 10.0, 25.0, 35.0, 60.0, 500.0}) {
    std::vector<CString> seen;
    int start = 0, pieces = 0;
    do {
      CTableParam piece;
      start = CTableParam::SpliteTable(piece, src, length, 0, start);
      ASSERT_GE(piece.nRow, 2);
      EXPECT_EQ(L"0,0", piece[0][0].sText);
      for (int r = 1; r < piece.nRow; r++) seen.push_back(piece[r][0].sText);
      for (INT_PTR i = 0; i < piece.arVerUnion.GetSize(); i++) {
        EXPECT_LT(piece.arVerUnion[i].nEnd, piece.nRow);
        EXPECT_LT(piece.arVerUnion[i].nStart, piece.arVerUnion[i].nEnd);
      }
      ASSERT_LT(++pieces, 20);
    } while (start != 0);
    ASSERT_EQ(9u, seen.size()) << length;
    for (int r = 1; r < 10; r++) EXPECT_EQ(src[r][0].sText, seen[r - 1]);
  }
}
