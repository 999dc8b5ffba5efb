// Archive forms of the table model: hand-made fixtures, round trips and
// hostile input.
#include <gtest/gtest.h>

#include <cmath>

#include "TableParam.h"
#include "TableTitleParam.h"
#include "test_util.h"

namespace {

// A 3 x 3 table with merges, pictures, formulas, bills and bytes.
CTableParam RichTable() {
  CTableParam t;
  t.nRow = 3;
  t.nCol = 3;
  // The counts must be set first: ReviseParam builds the rows, cells, heights and widths from
  // them, and the indexed writes below rely on those being there.
  t.ReviseParam();
  t.sName = L"明细表";
  t.nReserve = 7;
  t.ptBase = JPoint3d(1.5, -2, 3);
  t.rcRect = JRect(0, 10, 20, 0);
  t.arRowHeight[1] = 12.5;
  t.arColWidth[2] = 44;
  // A horizontal run is row, first column, last column, so this joins columns 0 and 1 of row 0.
  // The vertical run next is column 2, rows 1 to 2.
  t.arHorUnion.Add(sUnion(0, 0, 1));
  t.arVerUnion.Add(sUnion(2, 1, 2));
  t.arByte.Add(0);
  t.arByte.Add(0xFF);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) t[r][c].sText.Format(L"r%dc%d", r, c);
  sCellText& pic = t[1][1];
  pic.nKind = 1;
  pic.m_sName = L"pic";
  pic.m_dScale = 0.75;
  pic.m_nHAlign = 2;
  pic.m_nVAlign = 0;
  pic.m_aImage.Add(new JLine(JPoint3d(0, 0, 0), JPoint3d(5, 5, 0), L"0"));
  pic.m_aBytes.Add(0x42);
  pic.saText.Add(L"extra");
  sCellText& f = t[2][0];
  f.nKind = 6;
  f.cParam.sFormula = L"A1+B1";
  f.cParam.nIndex1 = 3;
  // The ids match the formula: A1 is cell (0, 0) and B1 is (0, 1). AddID on the parameter fills
  // arRefCell, so the referring cell has to be added through arRefByCell itself.
  f.cParam.AddID(CCellID(0, 0));
  f.cParam.AddID(CCellID(0, 1));
  f.cParam.arRefByCell.AddID(CCellID(2, 2));
  f.cParam.font.m_sStyleName = L"HZ";
  f.cParam.arLine[2].dC = 0.35;
  f.cParam.billRecord.m_sName = L"bill";
  f.cParam.billRecord.SetValueByName(L"数量", L"3", 0);
  t.SetTitleCount(1);
  return t;
}

}  // namespace

TEST(TableArchive, DefaultTableMatchesTheLayout) {
  Fixture f;
  // In order: version 1, number of stored rows, row count, column count, name, reserved number,
  // base point, rectangle. Stored rows and row count are separate numbers, which other tests set
  // apart on purpose.
  f.i(1).i(0).i(0).i(0).s(L"").i(0).raw(Form(JPoint3d())).raw(Form(JRect()));
  EmptyTail(f);
  CTableParam t;
  int ok = 0;
  EXPECT_EQ(f.b, StoreBytes(t, &ok));
  EXPECT_EQ(1, ok);
  CTableParam back;
  back.sName = L"old";
  // left receives the number of unread bytes. It starts at 99 so that the 0 expected below has to
  // come from the load.
  size_t left = 99;
  EXPECT_EQ(1, LoadBytes(back, f.b, &left));
  EXPECT_EQ(0u, left);
  EXPECT_EQ(L"", back.sName);
  EXPECT_EQ(0, back.GetSize());
}

TEST(TableArchive, OneCellTableFixture) {
  // One row of one default cell, counts 1 x 1, name "T", reserved 5.
  Fixture f;
  // The table's version and its number of stored rows come first; the row on the next line then
  // opens with a version of its own.
  f.i(1).i(1);
  f.i(0).i(1);                                       // RowCell: version, one cell
  f.i(1).s(L"x").d(3.0).i(0).d(1.0);                 // cell: text, height, kind, scale
  DefaultParam(f);
  f.i(0);                                            // string list
  f.raw(Form(ImageSetup()));
  f.i(1).i(1).s(L"T").i(5).raw(Form(JPoint3d(1, 2, 3))).raw(Form(JRect(0, 4, 6, 0)));
  // Heights and widths are lists with a version and a count in front, here one height of 8 and one
  // width of 20.
  f.i(0).i(1).d(8.0);                                // heights
  f.i(0).i(1).d(20.0);                               // widths
  f.i(0).i(0).i(0).i(0);                             // runs
  // The byte list has a count but no version in front, unlike the height, width and run lists
  // before it.
  f.i(2).byte(0xAB).byte(0xCD);                      // bytes

  CTableParam t;
  ASSERT_EQ(1, LoadBytes(t, f.b));
  EXPECT_EQ(1, t.nRow);
  EXPECT_EQ(1, t.nCol);
  EXPECT_EQ(L"x", t[0][0].sText);
  EXPECT_EQ(L"T", t.sName);
  EXPECT_EQ(5, t.nReserve);
  EXPECT_EQ(JPoint3d(1, 2, 3), t.ptBase);
  EXPECT_EQ(JRect(0, 4, 6, 0), t.rcRect);
  EXPECT_DOUBLE_EQ(8.0, t.arRowHeight[0]);
  EXPECT_DOUBLE_EQ(20.0, t.arColWidth[0]);
  ASSERT_EQ(2, t.arByte.GetSize());
  EXPECT_EQ(0xCD, t.arByte[1]);
  // Getting the same bytes back also shows that normalising after the read leaves a consistent
  // table unchanged.
  EXPECT_EQ(f.b, StoreBytes(t));
}

TEST(TableArchive, VersionZeroKeepsReservedPointAndRectangle) {
  Fixture f;
  // A version 0 table goes straight from the name to the lists at the end, with no reserved
  // number, point or rectangle between them.
  f.i(0).i(0).i(0).i(0).s(L"v0");
  EmptyTail(f);
  CTableParam t;
  // These are set to values other than the defaults so that a load which reset them would show.
  t.nReserve = 9;
  t.ptBase = JPoint3d(4, 5, 6);
  t.rcRect = JRect(1, 2, 3, 0);
  ASSERT_EQ(1, LoadBytes(t, f.b));
  EXPECT_EQ(L"v0", t.sName);
  EXPECT_EQ(9, t.nReserve);
  EXPECT_EQ(JPoint3d(4, 5, 6), t.ptBase);
  EXPECT_EQ(JRect(1, 2, 3, 0), t.rcRect);
}

TEST(TableArchive, SmallClassFixtures) {
  sUnion u;
  ASSERT_EQ(1, LoadBytes(u, Fixture().i(0).i(2).i(3).i(4).b));
  EXPECT_EQ(2, u.nPlace);
  EXPECT_EQ(3, u.nStart);
  EXPECT_EQ(4, u.nEnd);
  EXPECT_EQ(Fixture().i(0).i(2).i(3).i(4).b, StoreBytes(u));

  CCellID id;
  ASSERT_EQ(1, LoadBytes(id, Fixture().i(0).i(7).i(8).b));
  EXPECT_EQ(CCellID(7, 8), id);

  CTableLine line;
  EXPECT_EQ(Fixture().i(0).i(1).i(0).d(0.0).i(0).b, StoreBytes(line));
  ASSERT_EQ(1, LoadBytes(line, Fixture().i(0).i(2).i(3).d(0.5).i(4).b));
  EXPECT_EQ(2, line.nA);
  EXPECT_EQ(3, line.nB);
  EXPECT_DOUBLE_EQ(0.5, line.dC);
  EXPECT_EQ(4, line.nD);

  CellIDArray ids;
  // Each id carries its own version: after list version 0 and count 2 come 0, 1, 2 for (1, 2) and
  // 0, 3, 4 for (3, 4).
  ASSERT_EQ(1, LoadBytes(ids, Fixture().i(0).i(2).i(0).i(1).i(2).i(0).i(3).i(4).b));
  ASSERT_EQ(2, ids.GetSize());
  EXPECT_EQ(CCellID(3, 4), ids[1]);

  UnionArray runs;
  // Loading replaces the contents. The run of nines must be gone, leaving the one stored run (0,
  // 1, 2).
  runs.Add(sUnion(9, 9, 9));
  ASSERT_EQ(1, LoadBytes(runs, Fixture().i(0).i(1).i(0).i(1).i(0).i(2).b));
  ASSERT_EQ(1, runs.GetSize());
  EXPECT_EQ(2, runs[0].nEnd);

  RowCell row;
  row.Add(sCellText(L"old"));
  ASSERT_EQ(1, LoadBytes(row, Fixture().i(0).i(0).b));
  EXPECT_EQ(0, row.GetSize());
}

TEST(TableArchive, UnknownVersionsFail) {
  // These classes accept version 0. For the lists, the zero after the version would read as a
  // valid empty count, so it is the version that makes them fail.
  const Bytes v1 = Fixture().i(1).i(0).i(0).i(0).i(0).b;
  sUnion u;
  CCellID id;
  CTableLine line;
  CellIDArray ids;
  UnionArray runs;
  RowCell row;
  CellParamArray params;
  EXPECT_EQ(0, LoadBytes(u, v1));
  EXPECT_EQ(0, LoadBytes(id, v1));
  EXPECT_EQ(0, LoadBytes(line, v1));
  EXPECT_EQ(0, LoadBytes(ids, v1));
  EXPECT_EQ(0, LoadBytes(runs, v1));
  EXPECT_EQ(0, LoadBytes(row, v1));
  EXPECT_EQ(0, LoadBytes(params, v1));

  // Cell parameters and cells have two readable versions, 0 and 1, so the first one refused is 2.
  const Bytes v2 = Fixture().i(2).i(0).i(0).i(0).i(0).b;
  CellParam p;
  sCellText cell;
  EXPECT_EQ(0, LoadBytes(p, v2));
  EXPECT_EQ(0, LoadBytes(cell, v2));

  // The table reads versions 0 and 1, so -1 and 2 are the nearest values on either side.
  for (int v : {-1, 2}) {
    CTableParam t = RichTable();
    EXPECT_EQ(0, LoadBytes(t, Fixture().i(v).i(0).b));
    EXPECT_EQ(3, t.nRow) << "a refused version reads nothing";
  }
}

TEST(TableArchive, CellParamFixtures) {
  Fixture f;
  f.i(1).s(L"A1*2").i(4).i(5);
  f.i(0).i(1).i(0).i(0).i(1);   // referenced: (0, 1)
  f.i(0).i(1).i(0).i(2).i(3);   // referring: (2, 3)
  JFont font;
  font.m_sStyleName = L"HZ";
  f.raw(Form(font));
  // Each of the seven lines gets its own index as nB, and the last one nD 2, so a line read into
  // the wrong slot would be noticed.
  for (int k = 0; k < 7; k++) f.i(0).i(1).i(k).d(0.0).i(k == 6 ? 2 : 0);
  // The bill record closes the form, with one item whose name is "n", value "v" and info "i".
  f.i(0).s(L"B").i(1).i(1).s(L"n").s(L"v").s(L"i");

  CellParam p;
  ASSERT_EQ(1, LoadBytes(p, f.b));
  EXPECT_EQ(L"A1*2", p.sFormula);
  EXPECT_EQ(4, p.nIndex1);
  EXPECT_EQ(5, p.nIndex2);
  // HasID on the parameter looks in the referenced cells; the referring cells have to be asked
  // through arRefByCell.
  EXPECT_EQ(1, p.HasID(CCellID(0, 1)));
  EXPECT_EQ(1, p.arRefByCell.HasID(CCellID(2, 3)));
  EXPECT_EQ(L"HZ", p.font.m_sStyleName);
  EXPECT_EQ(5, p.arLine[5].nB);
  EXPECT_EQ(2, p.arLine[6].nD);
  EXPECT_EQ(L"v", p.billRecord.GetValueByName(L"n"));
  EXPECT_EQ(f.b, StoreBytes(p));

  // Version 0 ends after the id lists: font, lines and bill stay.
  Fixture f0;
  // Version 0, formula, indexes 1 and 2, then two empty id lists, each written as version 0 and
  // count 0.
  f0.i(0).s(L"F").i(1).i(2).i(0).i(0).i(0).i(0);
  size_t left = 99;
  // p is reused on purpose: it still holds the font, lines and bill of the version 1 read, which
  // is what lets the checks below see that they stay.
  ASSERT_EQ(1, LoadBytes(p, f0.b, &left));
  EXPECT_EQ(0u, left);
  EXPECT_EQ(L"F", p.sFormula);
  EXPECT_EQ(0, p.arRefCell.GetSize());
  EXPECT_EQ(L"HZ", p.font.m_sStyleName);
  EXPECT_EQ(2, p.arLine[6].nD);
  EXPECT_EQ(1, p.billRecord.GetSize());
}

TEST(TableArchive, CellVersionOneAndZeroFixtures) {
  ImageSetup img;
  img.m_nHAlign = 0;
  img.m_nVAlign = 2;
  img.m_dScale = 0.5;
  img.m_sName = L"blk";
  Fixture f1;
  f1.i(1).s(L"文字").d(2.5).i(7).d(0.5);
  DefaultParam(f1);
  // A string list is a count followed by the texts, with no version of its own.
  f1.i(2).s(L"a").s(L"b");
  // The picture setup comes last in version 1, and its alignments and name end up in the cell's
  // own members.
  f1.raw(Form(img));
  sCellText cell;
  ASSERT_EQ(1, LoadBytes(cell, f1.b));
  EXPECT_EQ(L"文字", cell.sText);
  EXPECT_DOUBLE_EQ(2.5, cell.dTextHeight);
  EXPECT_EQ(7, cell.nKind);
  EXPECT_EQ(0, cell.m_nHAlign);
  EXPECT_EQ(2, cell.m_nVAlign);
  EXPECT_EQ(L"blk", cell.m_sName);
  ASSERT_EQ(2, cell.saText.GetSize());
  EXPECT_EQ(L"b", cell.saText[1]);
  EXPECT_EQ(f1.b, StoreBytes(cell));

  JImageArray images;
  images.Add(new JLine(JPoint3d(0, 0, 0), JPoint3d(1, 1, 0), L"L"));
  Fixture f0;
  // Version 0 puts the two alignments before the text, then height, kind, scale, picture name and
  // second text. Version 1 instead starts with the text and leaves the alignments to the picture
  // setup.
  f0.i(0).i(2).i(0).s(L"old").d(4.0).i(1).d(0.25).s(L"pic").s(L"second");
  f0.i(0).s(L"").i(-1).i(-1).i(0).i(0).i(0).i(0);  // CellParam version 0
  f0.raw(Form(JRect(0, 3, 4, 0)));
  // The images are written in their own archive form, between the rectangle and the string list.
  f0.raw(StoreBytes(images));
  f0.i(1).s(L"s");
  f0.i(3).byte(1).byte(2).byte(3);
  sCellText old;
  size_t left = 99;
  ASSERT_EQ(1, LoadBytes(old, f0.b, &left));
  EXPECT_EQ(0u, left);
  EXPECT_EQ(2, old.m_nHAlign);
  EXPECT_EQ(0, old.m_nVAlign);
  EXPECT_EQ(L"old", old.sText);
  EXPECT_DOUBLE_EQ(4.0, old.dTextHeight);
  EXPECT_EQ(1, old.nKind);
  EXPECT_DOUBLE_EQ(0.25, old.m_dScale);
  EXPECT_EQ(L"pic", old.m_sName);
  EXPECT_EQ(L"second", old.m_sText);
  EXPECT_EQ(JRect(0, 3, 4, 0), old.m_rect);
  EXPECT_EQ(1, old.m_aImage.GetSize());
  ASSERT_EQ(1, old.saText.GetSize());
  ASSERT_EQ(3, old.m_aBytes.GetSize());
  EXPECT_EQ(3, old.m_aBytes[2]);
}

TEST(TableArchive, RichTableRoundTrip) {
  CTableParam t = RichTable();
  int ok = 0;
  const Bytes bytes = StoreBytes(t, &ok);
  ASSERT_EQ(1, ok);
  CTableParam back;
  ASSERT_EQ(1, LoadBytes(back, bytes));
  EXPECT_EQ(1, back == t);
  // Table equality ignores the name, reserved number, base point, rectangle and bytes, so
  // comparing the stored bytes covers what the line above does not.
  EXPECT_EQ(bytes, StoreBytes(back));
  EXPECT_EQ(t.sName, back.sName);
  EXPECT_EQ(7, back.nReserve);
  EXPECT_EQ(t.rcRect, back.rcRect) << "normalising a table read keeps its rectangle";
  EXPECT_EQ(1, back.GetTitleCount());
  const sCellText& f = back[2][0];
  EXPECT_EQ(L"A1+B1", f.cParam.sFormula);
  EXPECT_EQ(2, f.cParam.arRefCell.GetSize());
  EXPECT_EQ(1, f.cParam.arRefByCell.HasID(CCellID(2, 2)));
  EXPECT_DOUBLE_EQ(0.35, f.cParam.arLine[2].dC);
  EXPECT_EQ(L"3", f.cParam.billRecord.GetValueByName(L"数量"));
  EXPECT_EQ(1, back[1][1].m_aImage.GetSize());
  ASSERT_EQ(1, back.arHorUnion.GetSize());
  EXPECT_EQ(1, back.arHorUnion[0] != sUnion(0, 0, 1));
}

TEST(TableArchive, TitleTemplateRoundTripAndLayout) {
  CTableTitleParam tpl;
  EXPECT_EQ(L"1.0", tpl.sVersion);
  // Assigning through the base reference replaces the table part alone and leaves the title
  // members, such as sVersion "1.0", in place.
  static_cast<CTableParam&>(tpl) = RichTable();
  tpl.sTitleName = L"头";
  tpl.sTitleType = L"类";
  tpl.nTableKind = 2;
  tpl.saList2.Add(L"x");
  const Bytes bytes = StoreBytes(tpl);
  CTableParam plain = RichTable();
  Fixture f;
  // The template is the complete table form followed by its own version 0, title name, sVersion,
  // title type and kind. Three string lists end it; their counts are 0, 1 and 0, and the "x" of
  // saList2 is in the middle one.
  f.raw(StoreBytes(plain)).i(0).s(L"头").s(L"1.0").s(L"类").i(2).i(0).i(1).s(L"x").i(0);
  EXPECT_EQ(f.b, bytes);

  CTableTitleParam back;
  ASSERT_EQ(1, LoadBytes(back, bytes));
  EXPECT_EQ(L"头", back.sTitleName);
  EXPECT_EQ(2, back.nTableKind);
  ASSERT_EQ(1, back.saList2.GetSize());
  EXPECT_EQ(1, static_cast<CTableParam&>(back) == plain);

  // Copies do not carry the three lists.
  CTableTitleParam copy(back);
  EXPECT_EQ(L"头", copy.sTitleName);
  EXPECT_EQ(0, copy.saList2.GetSize());

  // A template version other than 0 fails after the table part.
  Fixture bad;
  // The table part is complete and valid here, so the refusal can come only from the template
  // version after it.
  bad.raw(StoreBytes(plain)).i(1);
  EXPECT_EQ(0, LoadBytes(back, bad.b));
}

TEST(TableArchive, EveryTruncationFailsCleanly) {
  CTableParam t = RichTable();
  const Bytes bytes = StoreBytes(t);
  for (size_t n = 0; n < bytes.size(); n++) {
    // The target starts filled at every cut, so that the emptiness expected after a failure is the
    // work of the load.
    CTableParam back = RichTable();
    const Bytes cut(bytes.begin(), bytes.begin() + n);
    ASSERT_EQ(0, LoadBytes(back, cut)) << "cut at " << n;
    // The version takes the first four bytes. With fewer, no version has been read and the
    // contents are not checked; from four on, the version is accepted and any later failure must
    // leave the table empty.
    if (n >= 4) {
      EXPECT_EQ(0, back.GetSize()) << "a failed read leaves an empty table";
      EXPECT_EQ(0, back.nRow);
    }
  }
}

TEST(TableArchive, HugeAndNegativeCountsAreRefused) {
  // A row count far beyond the data.
  EXPECT_EQ(0, [] { CTableParam t; return LoadBytes(t, Fixture().i(1).i(0x7FFFFFFF).b); }());
  EXPECT_EQ(0, [] { CTableParam t; return LoadBytes(t, Fixture().i(1).i(-3).b); }());
  // Cells, ids, runs, items and records claiming more than the bytes hold.
  RowCell row;
  EXPECT_EQ(0, LoadBytes(row, Fixture().i(0).i(100000000).b));
  CellIDArray ids;
  // The data holds one complete id, (1, 2), while the count claims 2^30, so having some valid
  // content does not save the list.
  EXPECT_EQ(0, LoadBytes(ids, Fixture().i(0).i(1 << 30).i(0).i(1).i(2).b));
  UnionArray runs;
  EXPECT_EQ(0, LoadBytes(runs, Fixture().i(0).i(-1).b));
  // A table that holds nothing but asks for a million by a million cells.
  Fixture f;
  // No row is stored, so each cell would have to be made by normalising. The product, 10^12, does
  // not fit in 32 bits, so any limit on it has to be worked out in a wider type.
  f.i(1).i(0).i(1000000).i(1000000).s(L"").i(0).raw(Form(JPoint3d())).raw(Form(JRect()));
  EmptyTail(f);
  CTableParam t;
  EXPECT_EQ(0, LoadBytes(t, f.b));
  EXPECT_EQ(0, t.nRow);
  // Millions of rows of no columns, or columns of no rows.
  for (auto counts : {std::make_pair(16000000, 0), std::make_pair(0, 16000000)}) {
    Fixture h;
    h.i(1).i(0).i(counts.first).i(counts.second).s(L"").i(0).raw(Form(JPoint3d())).raw(Form(JRect()));
    EmptyTail(h);
    EXPECT_EQ(0, LoadBytes(t, h.b));
  }
  // Negative counts.
  Fixture g;
  g.i(1).i(0).i(-1).i(2).s(L"").i(0).raw(Form(JPoint3d())).raw(Form(JRect()));
  EmptyTail(g);
  EXPECT_EQ(0, LoadBytes(t, g.b));
}

TEST(TableArchive, ReadTableIsNormalised) {
  // Row count 2, column count 3, one row of one cell, runs out of range.
  Fixture f;
  // Version 1 and one stored row, which has version 0 and a single cell. The counts below ask for
  // 2 x 3, leaving five cells to be made.
  f.i(1).i(1).i(0).i(1);
  sCellText cell(L"only");
  f.raw(StoreBytes(cell));
  f.i(2).i(3).s(L"").i(0).raw(Form(JPoint3d())).raw(Form(JRect()));
  // Both the height and the width list are empty, so the two heights and three widths checked
  // below come from normalising.
  f.i(0).i(0).i(0).i(0);
  // Version 0 and count 3, then each run with its own version: (0, 1, 9), (5, 0, 2) and (0, -4,
  // 1).
  f.i(0).i(3).i(0).i(0).i(1).i(9).i(0).i(5).i(0).i(2).i(0).i(0).i(-4).i(1);  // horizontal
  // One vertical run, column 0 from row 0 to row 1. It fits the two rows and is therefore kept.
  f.i(0).i(1).i(0).i(0).i(0).i(1);                                          // vertical
  f.i(0);
  CTableParam t;
  ASSERT_EQ(1, LoadBytes(t, f.b));
  ASSERT_EQ(2, t.GetSize());
  for (int r = 0; r < 2; r++) ASSERT_EQ(3, t[r].GetSize());
  EXPECT_EQ(L"only", t[0][0].sText);
  // A made cell gets the default text height, 2.5.
  EXPECT_DOUBLE_EQ(2.5, t[1][2].dTextHeight);
  ASSERT_EQ(2, t.arRowHeight.GetSize());
  ASSERT_EQ(3, t.arColWidth.GetSize());
  // (0, 1, 9) becomes (0, 1, 2); (5, 0, 2) lies on no row; (0, -4, 1)
  // becomes (0, 0, 1).
  ASSERT_EQ(2, t.arHorUnion.GetSize());
  EXPECT_EQ(1, t.arHorUnion[0] != sUnion(0, 1, 2));
  EXPECT_EQ(1, t.arHorUnion[1] != sUnion(0, 0, 1));
  ASSERT_EQ(1, t.arVerUnion.GetSize());
}

TEST(TableArchive, CellParamArrayRoundTrip) {
  CellParamArray list;
  list.Add(CellParam(L"x"));
  list.Add(CellParam(L"y"));
  const Bytes bytes = StoreBytes(list);
  Fixture f;
  f.i(0).i(2);
  CellParam px(L"x"), py(L"y");
  f.raw(StoreBytes(px)).raw(StoreBytes(py));
  EXPECT_EQ(f.b, bytes);
  CellParamArray back;
  ASSERT_EQ(1, LoadBytes(back, bytes));
  ASSERT_EQ(2, back.GetSize());
  EXPECT_EQ(L"y", back[1].sFormula);
}

namespace {

// A table that stores no cells but asks for rows x cols of them.
Bytes FillerTable(int rows, int cols) {
  Fixture f;
  f.i(1).i(0).i(rows).i(cols).s(L"").i(0).raw(Form(JPoint3d())).raw(Form(JRect()));
  EmptyTail(f);
  return f.b;
}

// Several tables read from one archive, as a script file holds them.
struct TableRun {
  int count = 0;
  int read = 0;
  // Having an ESerialize lets LoadBytes treat the whole run like any stored class. The tables
  // share one archive, so what they use of its allowance adds up.
  int ESerialize(CArchive& ar) {
    for (int i = 0; i < count; i++) {
      CTableParam t;
      if (!t.ESerialize(ar)) return 0;
      // Counted after a complete read, so on failure read tells how many tables came before the
      // refused one.
      read++;
    }
    return 1;
  }
};

}  // namespace

TEST(TableArchive, FillerCellsCountAgainstTheWholeFile) {
  // A table may ask for some cells it does not store.
  CTableParam one;
  ASSERT_EQ(1, LoadBytes(one, FillerTable(40, 40)));
  EXPECT_EQ(40, one[39].GetSize());
  // Each made cell weighs 16 items of the allowance: 63 x 63 is made, 64 x 64
  // and 255 x 255 (200 MB of cells from a table of 124 bytes) are refused.
  ASSERT_EQ(1, LoadBytes(one, FillerTable(63, 63)));
  EXPECT_EQ(63, one[62].GetSize());
  // 64 x 64 makes 4,096 cells, or 65,536 items, and its heights and widths come on top of that. 63
  // x 63 stays below with 63,504. The loads into one do not add up: each LoadBytes call begins
  // with a new allowance.
  for (int n : {64, 255, 256}) {
    EXPECT_EQ(0, LoadBytes(one, FillerTable(n, n))) << n;
    EXPECT_EQ(0, one.GetSize()) << n;
  }
  // Forty tables of 20 x 20 (16,000 filler cells, each weighing 16 items,
  // and their heights and widths): the read stops at the first table beyond
  // the archive's fixed allowance of 65,536 such items, and a file made
  // larger by stored tables in front gains no allowance from its size.
  CTableParam padded = RichTable();
  const Bytes padding = StoreBytes(padded);
  for (int tables : {0, 200}) {
    Fixture f;
    for (int i = 0; i < tables; i++) f.raw(padding);
    for (int i = 0; i < 40; i++) f.raw(FillerTable(20, 20));
    TableRun run;
    run.count = tables + 40;
    EXPECT_EQ(0, LoadBytes(run, f.b)) << tables;
    // A 20 x 20 filler table costs 400 x 16 + 40 = 6,440 items. Ten cost 64,400 and fit; the
    // eleventh would bring 70,840. The 200 stored tables in front use none of it: charged at 16 an
    // item, their 1,800 cells would leave room for only five.
    EXPECT_EQ(tables + 10, run.read) << tables;
  }
  // Tables that store their cells pass however many there are.
  Fixture g;
  CTableParam rich = RichTable();
  const Bytes stored = StoreBytes(rich);
  for (int i = 0; i < 50; i++) g.raw(stored);
  TableRun full;
  full.count = 50;
  EXPECT_EQ(1, LoadBytes(full, g.b));
}

TEST(TableArchive, NonFiniteSizesAreRefused) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    const char* what;
    void (*spoil)(CTableParam&, double);
  } cases[] = {
      {"row height", [](CTableParam& t, double v) { t.arRowHeight[1] = v; }},
      {"column width", [](CTableParam& t, double v) { t.arColWidth[0] = v; }},
      {"text height", [](CTableParam& t, double v) { t[0][2].dTextHeight = v; }},
      {"picture scale", [](CTableParam& t, double v) { t[1][1].m_dScale = v; }},
      {"line width", [](CTableParam& t, double v) { t[2][0].cParam.arLine[1].dC = v; }},
      {"picture fill ratio", [](CTableParam& t, double v) { t[1][1].m_dFillRatio = v; }},
      {"picture coordinate", [](CTableParam& t, double v) {
         t[1][1].m_aImage.Add(new JLine(JPoint3d(v, 0, 0), JPoint3d(1, 1, 0), L"0"));
       }},
  };
  for (const Case& c : cases) {
    // NaN makes every ordered comparison false, so a check such as v < 0 does not catch it; the
    // infinities test both ends of a range.
    for (double bad : {nan, inf, -inf}) {
      CTableParam t = RichTable();
      c.spoil(t, bad);
      CTableParam back;
      EXPECT_EQ(0, LoadBytes(back, StoreBytes(t))) << c.what << " " << bad;
      EXPECT_EQ(0, back.GetSize()) << c.what;
    }
    // The same member set to an ordinary 1.25 must load and compare equal, which ties the failures
    // above to the value and not to the member being changed.
    CTableParam t = RichTable();
    c.spoil(t, 1.25);
    CTableParam back;
    EXPECT_EQ(1, LoadBytes(back, StoreBytes(t))) << c.what;
    EXPECT_EQ(1, back == t) << c.what;
  }
}
