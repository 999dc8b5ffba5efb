// Table files, header templates, table parts and the delimited text form:
// hand-made byte fixtures, round trips, hostile files and folder lookups.
#include <gtest/gtest.h>

#include <malloc.h>

#include <filesystem>

#include <windows.h>
#include <zkwin.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TableFile.h"
#include "TableParam.h"
#include "TablePartParam.h"
#include "TableTitleParam.h"
#include "test_util.h"

namespace {

// Appends the 40-byte signature and then the int 10, so what follows starts at byte 44. Byte 4 is
// not a parameter: it becomes 0x19 when b3 is 0x19 and 0x18 otherwise. Every fixture goes through
// here, and the offsets 40 and 48 used further down depend on this layout.
Fixture& Sign(Fixture& f, unsigned char b0, unsigned char b3, unsigned char b5) {
  f.byte(b0).byte(0x18).byte(0x18).byte(b3).byte(b3 == 0x19 ? 0x19 : 0x18).byte(b5);
  for (int k = 6; k < 40; k++) f.byte(0);
  return f.i(10);
}
// These three differ in the first six bytes alone. The template and the part list share 'Q' and
// the 0x19 at byte 5, so bytes 3 and 4 are what tells them apart.
Fixture& TableSign(Fixture& f) { return Sign(f, 'P', 0x18, 0x18); }
Fixture& TitleSign(Fixture& f) { return Sign(f, 'Q', 0x18, 0x19); }
Fixture& PartListSign(Fixture& f) { return Sign(f, 'Q', 0x19, 0x19); }

// The archive of a table with no rows and a name.
Fixture& EmptyTable(Fixture& f, const wchar_t* name = L"") {
  // The first int is followed by a stored row count of 0, then nRow, nCol and the name. That puts
  // the row count 4 bytes into the archive, the same place as in TwoByTwo.
  f.i(1).i(0).i(0).i(0).s(name).i(0).raw(Form(JPoint3d())).raw(Form(JRect()));
  return EmptyTail(f);
}

// A 2 x 2 table: texts a b / c d, heights 10 12, widths 30 40, a vertical
// run over the first column.
Fixture& TwoByTwo(Fixture& f) {
  // One default setup serves all four cells, which share the text height 2.5 and differ in their
  // text alone.
  const ImageSetup setup;
  f.i(1).i(2);
  // The last text is a Chinese character, so the byte comparison after a round trip covers text
  // outside ASCII too.
  const wchar_t* texts[2][2] = {{L"a", L"b"}, {L"c", L"表"}};
  for (int r = 0; r < 2; r++) {
    f.i(0).i(2);
    for (int c = 0; c < 2; c++) CellForm(f, texts[r][c], 2.5, setup);
  }
  // The stored nRow and nCol come after the rows themselves, so the row count at the front and
  // this pair have to agree: change one and the other must follow.
  f.i(2).i(2).s(L"明细").i(0).raw(Form(JPoint3d())).raw(Form(JRect()));
  // Each array is written as an int 0, its count and its items: two heights, two widths, then an
  // empty array.
  f.i(0).i(2).d(10).d(12);
  f.i(0).i(2).d(30).d(40);
  f.i(0).i(0);
  // One vertical run: the first 1 is the count of runs and the last 1 is its nEnd, which the load
  // test checks as arVerUnion[0].nEnd.
  f.i(0).i(1).i(0).i(0).i(0).i(1);
  return f.i(0);
}

Bytes MkfFixture() {
  Fixture f;
  return TwoByTwo(TableSign(f)).b;
}

Bytes MktFixture() {
  Fixture f;
  TitleSign(f);
  EmptyTable(f, L"T");
  // The template's own fields follow its table: title name, version, type, then the table kind 2.
  f.i(0).s(L"螺栓表").s(L"2.1").s(L"标准件").i(2);
  // Three string lists, each a count followed by its texts: one entry, none, two. The empty list
  // in the middle would show a reader that loses its place between lists.
  f.i(1).s(L"甲");
  f.i(0);
  f.i(2).s(L"x").s(L"y");
  return f.b;
}

Bytes PartListFixture() {
  Fixture f;
  PartListSign(f);
  f.i(0).i(2);
  TwoByTwo(f);
  // The part's own nRow 3 and nCol 4 differ on purpose from the 2 x 2 table stored just before, so
  // a reader that mixed up the two pairs would fail the checks on parts[0].
  f.i(0).i(3).i(4).i(1).s(L"撤销").d(1.5).d(-2).i(7).i(8);
  EmptyTable(f);
  // The second part carries the values that a new CTablePartParam has: -1, -1, 0, empty name,
  // zeros, then 1 and 0.
  f.i(0).i(-1).i(-1).i(0).s(L"").d(0).d(0).i(1).i(0);
  return f.b;
}

// Turns the string that TempDir reads into Bytes, so that a saved file can be compared directly
// with a fixture.
Bytes ReadBytes(const TempDir& dir, const char* name) {
  const std::string s = dir.Read(name);
  return Bytes(s.begin(), s.end());
}

}  // namespace

TEST(TableFiles, SignaturesOfTheFourKinds) {
  const unsigned char expect[4][6] = {{0x50, 0x18, 0x18, 0x18, 0x18, 0x18},
                                      {0x51, 0x18, 0x18, 0x18, 0x18, 0x19},
                                      {0x58, 0x18, 0x18, 0x18, 0x18, 0x18},
                                      {0x51, 0x18, 0x18, 0x19, 0x19, 0x19}};
  for (int kind = 0; kind < 4; kind++) {
    // The buffer is left uninitialised, so the zeros expected from byte 6 on have to be written by
    // GetSignature itself.
    BYTE sign[40];
    CTableFile::GetSignature(kind, sign);
    for (int k = 0; k < 40; k++) EXPECT_EQ(k < 6 ? expect[kind][k] : 0, sign[k]) << kind << " " << k;
  }
}

TEST(TableFiles, TwoByTwoTableFileReadsAndWritesBack) {
  TempDir dir;
  dir.Write("t.mkf", MkfFixture());
  CTableParam t;
  ASSERT_EQ(1, t.LoadFile(dir.File("t.mkf")));
  EXPECT_EQ(2, t.nRow);
  EXPECT_EQ(2, t.nCol);
  EXPECT_EQ(L"明细", t.sName);
  EXPECT_EQ(L"表", t[1][1].sText);
  EXPECT_DOUBLE_EQ(12, t.arRowHeight[1]);
  EXPECT_DOUBLE_EQ(40, t.arColWidth[1]);
  ASSERT_EQ(1, t.arVerUnion.GetSize());
  EXPECT_EQ(1, t.arVerUnion[0].nEnd);
  ASSERT_EQ(1, t.SaveFile(dir.File("back.mkf")));
  // Comparing whole files also covers the fields that the checks above do not name, such as the
  // point, the rectangle and the cell setups.
  EXPECT_EQ(MkfFixture(), ReadBytes(dir, "back.mkf"));
}

// Table files and header templates store their texts as UTF-16: texts the
// code page cannot hold come back whole.
TEST(TableFiles, TextsBeyondTheCodePageRoundTrip) {
  TempDir dir;
  const wchar_t* texts[] = {L"Größe", L"Лестница", L"\U0001F600 Straße"};
  CTableParam t;
  t.nRow = 1;
  t.nCol = 3;
  // ReviseParam makes the cells for the nRow and nCol just set; without it t[0][c] below would
  // have no row to reach.
  t.ReviseParam();
  t.sName = texts[0];
  for (int c = 0; c < 3; c++) t[0][c].sText = texts[c];
  ASSERT_EQ(1, t.SaveFile(dir.File("w.mkf")));
  CTableParam back;
  ASSERT_EQ(1, back.LoadFile(dir.File("w.mkf")));
  EXPECT_EQ(CString(texts[0]), back.sName);
  for (int c = 0; c < 3; c++) EXPECT_EQ(CString(texts[c]), back[0][c].sText) << c;
  CTableTitleParam tpl;
  // The three names get three different texts, so a reader or writer that swapped two of them
  // would be caught.
  tpl.sName = texts[1];
  tpl.sTitleName = texts[2];
  tpl.sTitleType = texts[0];
  tpl.saList1.Add(texts[2]);
  ASSERT_EQ(1, tpl.SaveFile(dir.File("w.mkt")));
  CTableTitleParam read;
  ASSERT_EQ(1, read.ReadFile(dir.File("w.mkt")));
  EXPECT_EQ(CString(texts[1]), read.sName);
  EXPECT_EQ(CString(texts[2]), read.sTitleName);
  EXPECT_EQ(CString(texts[0]), read.sTitleType);
  ASSERT_EQ(1, read.saList1.GetSize());
  EXPECT_EQ(CString(texts[2]), read.saList1[0]);
}

TEST(TableFiles, HeaderTemplateFileReadsAndWritesBack) {
  TempDir dir;
  dir.Write("h.mkt", MktFixture());
  CTableTitleParam tpl;
  ASSERT_EQ(1, tpl.ReadFile(dir.File("h.mkt")));
  EXPECT_EQ(L"T", tpl.sName);
  EXPECT_EQ(L"螺栓表", tpl.sTitleName);
  EXPECT_EQ(L"2.1", tpl.sVersion);
  EXPECT_EQ(L"标准件", tpl.sTitleType);
  EXPECT_EQ(2, tpl.nTableKind);
  ASSERT_EQ(1, tpl.saList1.GetSize());
  // The empty second list must stay empty and not take entries from the third.
  EXPECT_EQ(0, tpl.saList2.GetSize());
  ASSERT_EQ(2, tpl.saList3.GetSize());
  EXPECT_EQ(L"y", tpl.saList3[1]);
  ASSERT_EQ(1, tpl.SaveFile(dir.File("back.mkt")));
  EXPECT_EQ(MktFixture(), ReadBytes(dir, "back.mkt"));

  // Copies leave the lists behind; the file keeps them.
  CTableTitleParam copy(tpl);
  EXPECT_EQ(L"螺栓表", copy.sTitleName);
  EXPECT_EQ(0, copy.saList3.GetSize());
}

TEST(TableFiles, PartListFileReadsAndWritesBack) {
  TempDir dir;
  dir.Write("p.lst", PartListFixture());
  TablePartParamArray parts;
  ASSERT_EQ(1, parts.ReadFile(dir.File("p.lst")));
  ASSERT_EQ(2, parts.GetSize());
  EXPECT_EQ(3, parts[0].nRow);
  EXPECT_EQ(4, parts[0].nCol);
  EXPECT_EQ(1, parts[0].nWhole);
  EXPECT_EQ(L"撤销", parts[0].sName);
  EXPECT_DOUBLE_EQ(1.5, parts[0].dParam1);
  EXPECT_DOUBLE_EQ(-2, parts[0].dParam2);
  EXPECT_EQ(7, parts[0].nParam1);
  EXPECT_EQ(8, parts[0].nParam2);
  EXPECT_EQ(L"表", parts[0][1][1].sText);
  EXPECT_EQ(-1, parts[1].nRow);
  ASSERT_EQ(1, parts.SaveFile(dir.File("back.lst")));
  EXPECT_EQ(PartListFixture(), ReadBytes(dir, "back.lst"));
}

namespace {

// Loads into a table that already holds a marked cell and name, and reports through unchanged
// whether both survived. After a successful load of the fixture the flag is false, so it is
// meaningful when the result is 0. The two readers below work the same way for their types, which
// lets one loop drive all three.
int ReadTableMarked(const CString& path, bool* unchanged) {
  CTableParam t;
  t.nRow = 1;
  t.nCol = 1;
  t.ReviseParam();
  t[0][0].sText = L"mine";
  t.sName = L"mine";
  // The copy is taken before the load and compared as a whole; the name is checked separately, so
  // the outcome does not depend on whether == looks at names.
  const CTableParam before(t);
  const int r = t.LoadFile(path);
  *unchanged = t == before && t.sName == L"mine";
  return r;
}

int ReadTitleMarked(const CString& path, bool* unchanged) {
  CTableTitleParam t;
  t.sTitleName = L"mine";
  // Marks a list as well as a name, since a reader that filled the lists before noticing an error
  // would leave extra entries here.
  t.saList1.Add(L"keep");
  const int r = t.ReadFile(path);
  *unchanged = t.sTitleName == L"mine" && t.GetSize() == 0 && t.saList1.GetSize() == 1;
  return r;
}

int ReadPartsMarked(const CString& path, bool* unchanged) {
  TablePartParamArray parts;
  CTablePartParam p;
  p.sName = L"mine";
  // One marked part is enough: a reader that cleared the list first, or added parts before
  // failing, would change the size from 1.
  parts.Add(p);
  const int r = parts.ReadFile(path);
  *unchanged = parts.GetSize() == 1 && parts[0].sName == L"mine";
  return r;
}

struct HostileCase {
  const char* what;
  // Gets the bytes of a good file and returns the altered ones, so each case applies to every
  // reader.
  std::function<Bytes(const Bytes&)> make;
};

Bytes WithInt(Bytes b, size_t at, int v) {
  // Writes v in little-endian order over four bytes that must already exist in b. The cast to
  // unsigned makes the shifts well defined for negative values: -1 becomes FF FF FF FF and
  // 0x7FFFFFFF becomes FF FF FF 7F.
  for (int k = 0; k < 4; k++) b[at + k] = (unsigned char)((unsigned)v >> (8 * k));
  return b;
}

}  // namespace

TEST(TableFiles, HostileFilesAnswerZeroAndLeaveTheObject) {
  struct R {
    const char* name;
    Bytes good;
    int (*read)(const CString&, bool*);
    // It is 48 for all three kinds: 40 signature bytes, the 4-byte version and one more int come
    // before it. For the table and the template it is the row count, for the part list the number
    // of parts.
    size_t countAt;  // a stored count to blow up
  };
  const R readers[] = {
      {"table", MkfFixture(), ReadTableMarked, 48},
      {"title", MktFixture(), ReadTitleMarked, 48},
      {"parts", PartListFixture(), ReadPartsMarked, 48},
  };
  const HostileCase cases[] = {
      {"wrong byte 0", [](const Bytes& g) { Bytes b(g); b[0] = 'Z'; return b; }},
      {"version 9", [](const Bytes& g) { return WithInt(g, 40, 9); }},
      {"empty", [](const Bytes&) { return Bytes(); }},
  };
  // Has to exist before the first read, because the check at the end relies on it having recorded
  // whatever was shown during all of them.
  ZkScriptedAnswers answers;
  TempDir dir;
  for (const R& r : readers) {
    bool unchanged = false;
    dir.Write("good", r.good);
    // The untouched bytes must load first; otherwise a refusal below could come from a broken
    // fixture and not from the change made to it.
    ASSERT_EQ(1, r.read(dir.File("good"), &unchanged)) << r.name;
    for (const HostileCase& c : cases) {
      dir.Write("bad", c.make(r.good));
      EXPECT_EQ(0, r.read(dir.File("bad"), &unchanged)) << r.name << ": " << c.what;
      EXPECT_TRUE(unchanged) << r.name << ": " << c.what;
    }
    // Huge and negative counts.
    for (int n : {0x7FFFFFFF, -1, 100000}) {
      dir.Write("bad", WithInt(r.good, r.countAt, n));
      EXPECT_EQ(0, r.read(dir.File("bad"), &unchanged)) << r.name << " count " << n;
      EXPECT_TRUE(unchanged) << r.name << " count " << n;
    }
    // Cut anywhere.
    for (size_t len = 0; len < r.good.size(); len++) {
      dir.Write("bad", Bytes(r.good.begin(), r.good.begin() + (long)len));
      ASSERT_EQ(0, r.read(dir.File("bad"), &unchanged)) << r.name << " cut at " << len;
      ASSERT_TRUE(unchanged) << r.name << " cut at " << len;
    }
  }
  // The two 'Q' kinds do not read as each other.
  bool unchanged = false;
  dir.Write("h.mkt", MktFixture());
  dir.Write("p.lst", PartListFixture());
  // Both files begin with 'Q', so a reader that looked at the first byte alone would go on into
  // the wrong layout; the difference lies in bytes 3 and 4.
  EXPECT_EQ(0, ReadPartsMarked(dir.File("h.mkt"), &unchanged));
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(0, ReadTitleMarked(dir.File("p.lst"), &unchanged));
  EXPECT_TRUE(unchanged);
  // A table file is no template, and the other way round.
  dir.Write("t.mkf", MkfFixture());
  EXPECT_EQ(0, ReadTitleMarked(dir.File("t.mkf"), &unchanged));
  EXPECT_EQ(0, ReadTableMarked(dir.File("h.mkt"), &unchanged));
  EXPECT_TRUE(unchanged);
  // None of this is a file error: nobody was asked anything.
  EXPECT_TRUE(answers.shown().empty());
}

TEST(TableFiles, MissingFileIsReportedOnceAndAnswersZero) {
  ZkScriptedAnswers answers;
  TempDir dir;
  bool unchanged = false;
  // Each count is cumulative: the table adds the first message, the template the second, and the
  // part list must leave it at two.
  EXPECT_EQ(0, ReadTableMarked(dir.File("absent.mkf"), &unchanged));
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(1u, answers.shown().size());
  EXPECT_EQ(0, ReadTitleMarked(dir.File("absent.mkt"), &unchanged));
  EXPECT_EQ(2u, answers.shown().size());
  // The part list looks for the file first and says nothing.
  EXPECT_EQ(0, ReadPartsMarked(dir.File("absent.lst"), &unchanged));
  EXPECT_EQ(0, ReadPartsMarked(L"", &unchanged));
  EXPECT_EQ(2u, answers.shown().size());
}

TEST(TableFiles, SaveIntoAMissingFolderFailsAndLeavesNothing) {
  ZkScriptedAnswers answers;
  TempDir dir;
  CTableParam t;
  // The folder must not be created on the way, hence the count of 0 below. Each of the three saves
  // reports its failure once, which gives the three messages.
  EXPECT_EQ(0, t.SaveFile(dir.File("no/such/t.mkf")));
  CTableTitleParam tpl;
  EXPECT_EQ(0, tpl.SaveFile(dir.File("no/such/t.mkt")));
  TablePartParamArray parts;
  EXPECT_EQ(0, parts.SaveFile(dir.File("no/such/p.lst")));
  EXPECT_EQ(0u, dir.Count());
  EXPECT_EQ(3u, answers.shown().size());
}

TEST(TableFiles, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  ZkScriptedAnswers answers;
  TempDir dir;
  CTableParam t;
  t.nRow = 1;
  t.nCol = 1;
  t.ReviseParam();
  ASSERT_EQ(1, t.SaveFile(dir.File("t.mkf")));
  // Taken before the cell changes, so equality at the end proves that the failed save wrote
  // nothing into the existing file.
  const std::string old = dir.Read("t.mkf");
  t[0][0].sText = L"changed";
  CTableTitleParam tpl;
  ASSERT_EQ(1, tpl.SaveFile(dir.File("h.mkt")));
  const std::string oldTpl = dir.Read("h.mkt");
  tpl.sTitleName = L"changed";
  // Arms exactly as many failures as there are saves below, one for the table and one for the
  // template.
  ZkFailNextSaves(2);
  EXPECT_EQ(0, t.SaveFile(dir.File("t.mkf")));
  EXPECT_EQ(0, tpl.SaveFile(dir.File("h.mkt")));
  EXPECT_EQ(old, dir.Read("t.mkf"));
  EXPECT_EQ(oldTpl, dir.Read("h.mkt"));
  // Two entries are the two old files; a temporary left behind by either save would raise the
  // count.
  EXPECT_EQ(2u, dir.Count());
  EXPECT_EQ(2u, answers.shown().size());
  // Disarms the hook, so that a failure not used up here cannot reach a later test in the same
  // process.
  ZkFailNextSaves(0);
}

TEST(TableFiles, SavingReplacesAnOldFile) {
  TempDir dir;
  // The old content is no table file, so the load below can succeed only if the save replaced it
  // entirely. The count of 1 shows that nothing was left beside it.
  dir.Write("t.mkf", std::string("old content"));
  CTableParam t;
  t.nRow = 1;
  t.nCol = 3;
  t.ReviseParam();
  t[0][2].sText = L"new";
  ASSERT_EQ(1, t.SaveFile(dir.File("t.mkf")));
  EXPECT_EQ(1u, dir.Count());
  CTableParam back;
  ASSERT_EQ(1, back.LoadFile(dir.File("t.mkf")));
  EXPECT_TRUE(back == t);
}

// --- table parts -----------------------------------------------------------------

TEST(TableParts, DefaultsCopiesAndEquality) {
  CTablePartParam p;
  EXPECT_EQ(-1, p.nRow);
  EXPECT_EQ(-1, p.nCol);
  EXPECT_EQ(0, p.nWhole);
  EXPECT_EQ(1, p.nParam1);
  EXPECT_EQ(0, p.nParam2);
  EXPECT_DOUBLE_EQ(0, p.dParam1);

  p.nRow = 2;
  p.sName = L"a";
  p.dParam2 = 4;
  p.nCol = 1;
  p.nRow = 2;
  CTableParam t;
  t.nRow = 2;
  t.nCol = 2;
  t.ReviseParam();
  t[1][0].sText = L"x";
  // Assigning a plain table replaces the cells but keeps what belongs to the part: the name \"a\"
  // stays, and dParam2 is still 4 when q is copied from p.
  p = t;  // the table only
  EXPECT_EQ(2, p.nRow);
  EXPECT_EQ(L"a", p.sName);
  EXPECT_EQ(L"x", p[1][0].sText);

  CTablePartParam q(p);
  EXPECT_EQ(L"a", q.sName);
  EXPECT_DOUBLE_EQ(4, q.dParam2);
  q.sName = L"b";
  q.nRow = 9;
  q.nWhole = 1;
  EXPECT_TRUE(q == p);  // names and places take no part
  // The copy owns its cells: changing one in q leaves p as it was, and this alone makes the two
  // unequal.
  q[1][0].sText = L"y";
  EXPECT_TRUE(q != p);
}

TEST(TableParts, ListLookupsAndEquality) {
  TablePartParamArray list;
  CTablePartParam a, b, c;
  a.sName = L"A";
  a.nRow = 1;
  b.sName = L"";
  c.sName = L"A";
  c.nRow = 2;
  list.Add(a);
  list.Add(b);
  list.Add(c);
  CStringArray names;
  // A leftover entry shows that GetAllName empties the list before filling it; otherwise four
  // names would come back.
  names.Add(L"stale");
  list.GetAllName(names);
  // Names come back one per part in list order, with the duplicate and the empty one kept, so an
  // index here is also an index into the list.
  ASSERT_EQ(3, names.GetSize());
  EXPECT_EQ(L"A", names[0]);
  EXPECT_EQ(L"", names[1]);
  EXPECT_EQ(L"A", names[2]);
  // Two parts are called \"A\", with nRow 1 and 2; the first in list order wins.
  EXPECT_EQ(1, list.GetItemByName(L"A").nRow);
  // A failed lookup returns a part with default values, not an error, so a caller has to recognise
  // it by its -1 row and column.
  const CTablePartParam none = list.GetItemByName(L"a");  // case counts
  EXPECT_EQ(-1, none.nRow);
  EXPECT_EQ(-1, none.nCol);
  EXPECT_EQ(0, none.nWhole);
  EXPECT_EQ(0, none.GetSize());

  TablePartParamArray copy(list);
  EXPECT_TRUE(copy == list);
  copy.RemoveAt(2);
  EXPECT_TRUE(copy != list);
  copy.Reset();
  EXPECT_EQ(0, copy.GetSize());
}

// --- delimited text ----------------------------------------------------------------

TEST(TableText, ThreeLinesAndBack) {
  TempDir dir;
  // Three lines, each ending in a break: the last break opens no fourth row, the blank line is a
  // row without cells, and the tab after c gives an empty second cell.
  dir.Write("in.txt", std::string("a\tb\r\n\r\nc\t\r\n"));
  CTableParam t;
  // A wrong row count and a stray row height are set first, to show that loading replaces the old
  // state and clears the heights.
  t.nRow = 5;
  t.arRowHeight.Add(3);
  ASSERT_EQ(1, t.LoadTxtFile(dir.File("in.txt"), L"\t"));
  EXPECT_EQ(3, t.nRow);
  // nCol is the widest row's cell count, while the rows keep their own lengths: 2, 0 and 2.
  EXPECT_EQ(2, t.nCol);
  ASSERT_EQ(3, t.GetSize());
  EXPECT_EQ(2, t[0].GetSize());
  EXPECT_EQ(0, t[1].GetSize());
  ASSERT_EQ(2, t[2].GetSize());
  EXPECT_EQ(L"c", t[2][0].sText);
  EXPECT_EQ(L"", t[2][1].sText);
  EXPECT_EQ(0, t.arRowHeight.GetSize());
  EXPECT_EQ(0, t.arColWidth.GetSize());
  ASSERT_EQ(1, t.SaveTxtFile(dir.File("out.txt"), L"\t"));
  // The saved bytes match the input because rows are written with the cells they have and are not
  // padded to nCol.
  EXPECT_EQ(std::string("a\tb\r\n\r\nc\t\r\n"), dir.Read("out.txt"));
}

TEST(TableText, NoQuotingACellWithTheSeparatorSplits) {
  TempDir dir;
  CTableParam t;
  t.nRow = 1;
  t.nCol = 2;
  t.ReviseParam();
  // The tab inside the first text is written as it stands, so the line is x, tab, y, tab, 规格 and
  // reads back as three cells from two.
  t[0][0].sText = L"x\ty";
  t[0][1].sText = L"规格";
  ASSERT_EQ(1, t.SaveTxtFile(dir.File("t.txt"), L"\t"));
  CTableParam back;
  ASSERT_EQ(1, back.LoadTxtFile(dir.File("t.txt"), L"\t"));
  ASSERT_EQ(3, back[0].GetSize());
  EXPECT_EQ(L"x", back[0][0].sText);
  EXPECT_EQ(L"y", back[0][1].sText);
  EXPECT_EQ(L"规格", back[0][2].sText);
  // A separator of several characters.
  ASSERT_EQ(1, t.SaveTxtFile(dir.File("t2.txt"), L"||"));
  EXPECT_EQ(1, back.LoadTxtFile(dir.File("t2.txt"), L"||"));
  EXPECT_EQ(2, back.nCol);
  // With \"||\" as separator the tab is ordinary text, so the same table now survives the round
  // trip.
  EXPECT_EQ(L"x\ty", back[0][0].sText);
}

// Cell texts the code page cannot hold come back whole: the file is then
// UTF-8 after a signature; a table GBK holds is still written as GBK.
TEST(TableText, TextsBeyondTheCodePageRoundTrip) {
  TempDir dir;
  const wchar_t* rows[][2] = {{L"Größe", L"Straße"}, {L"Лестница", L"\U0001F600"}, {L"规格", L""}};
  CTableParam t;
  t.nRow = 3;
  t.nCol = 2;
  t.ReviseParam();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 2; c++) t[r][c].sText = rows[r][c];
  // The first two rows are what GBK cannot hold in full; the last row has an empty cell at its
  // end, which must survive as a cell.
  ASSERT_EQ(1, t.SaveTxtFile(dir.File("w.txt"), L"\t"));
  CTableParam back;
  ASSERT_EQ(1, back.LoadTxtFile(dir.File("w.txt"), L"\t"));
  ASSERT_EQ(3, back.nRow);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 2; c++) EXPECT_EQ(CString(rows[r][c]), back[r][c].sText) << r << " " << c;
  // A hand-made file: signature, UTF-8 lines, no line break at the end.
  std::ofstream(ZkNativePath(std::wstring(dir.File("h.txt").GetString())), std::ios::binary)
      << "\xEF\xBB\xBF" "a\tGr\xC3\xB6\xC3\x9F" "e\r\n\xF0\x9F\x98\x80";
  ASSERT_EQ(1, back.LoadTxtFile(dir.File("h.txt"), L"\t"));
  // The text after the last break still counts as a row, although no line break closes it.
  ASSERT_EQ(2, back.nRow);
  EXPECT_EQ(L"Größe", back[0][1].sText);
  EXPECT_EQ(L"\U0001F600", back[1][0].sText);
}

TEST(TableText, UnreadableAndUnwritable) {
  ZkScriptedAnswers answers;
  TempDir dir;
  CTableParam t;
  t.nRow = 2;
  t.nCol = 2;
  t.ReviseParam();
  t[1][1].sText = L"kept";
  EXPECT_EQ(0, t.SaveTxtFile(dir.File("no/such/t.txt"), L"\t"));
  EXPECT_EQ(0u, dir.Count());
  // A file that cannot be opened or read gives no lines: 1 and an empty table.
  std::filesystem::create_directory(dir.Path() + "/folder.txt");
  for (const char* bad : {"absent.txt", "folder.txt", "no/such/t.txt"}) {
    // Each path gets a fresh copy of the filled table, so the empty result cannot come from the
    // path tried before it.
    CTableParam filled(t);
    // The result 1 does not mean that the file was there. Callers who need to know have to check
    // for the file themselves; 0 is the answer for a text that exceeds the bounds in the next
    // test.
    EXPECT_EQ(1, filled.LoadTxtFile(dir.File(bad), L"\t")) << bad;
    EXPECT_EQ(0, filled.nRow) << bad;
    EXPECT_EQ(0, filled.nCol) << bad;
    EXPECT_EQ(0, filled.GetSize()) << bad;
    EXPECT_EQ(0, filled.IsPacked()) << bad;
  }
}

// A text file asking for more rows or cells than any table read from outside
// may hold (2^20 cells, 2^20 lines) is refused before a cell is made, and the
// table stays as it was; up to the bound, rows of any width are read whole.
TEST(TableText, MoreCellsOrLinesThanATableMayHoldAreRefused) {
  // 1048576. A line holds one cell more than it has separators, so a line of exactly this many
  // tabs asks for 1048577 cells and is just over.
  const size_t bound = size_t(1) << 20;
  struct Case {
    const char* what;
    std::string text;
    const wchar_t* sep;
    int loaded;
    size_t widest;
  } cases[] = {
      {"one line of separators past the bound", std::string(bound, '\t'), L"\t", 0, 0},
      {"two-character separators past the bound", std::string(bound * 2, '|'), L"||", 0, 0},
      {"cells past the bound over many lines", [&] {
         // 1023 commas make 1024 cells, and the loop writes 1025 such lines: 1049600 cells, over
         // the bound although each line alone is far below it.
         std::string line(1023, ',');
         std::string all;
         for (size_t i = 0; i <= bound / 1024; i++) all += line + "\r\n";
         return all;
       }(), L",", 0, 0},
      {"empty lines past the bound", std::string(bound + 1, '\n'), L"\t", 0, 0},
      {"a wide line within the bound", std::string(99999, '\t') + "end", L"\t", 1, 100000},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("in.txt", c.text);
    CTableParam t;
    t.nRow = 1;
    t.nCol = 1;
    t.ReviseParam();
    t[0][0].sText = L"kept";
    EXPECT_EQ(c.loaded, t.LoadTxtFile(dir.File("in.txt"), c.sep)) << c.what;
    // A refusal must leave the marked cell in place, unlike an unreadable file, which empties the
    // table.
    if (!c.loaded) {
      ASSERT_EQ(1, t.GetSize()) << c.what;
      EXPECT_EQ(L"kept", t[0][0].sText) << c.what;
      continue;
    }
    ASSERT_EQ(1, t.GetSize()) << c.what;
    // 99999 tabs followed by a word give 100000 cells, with the word in the last one and the first
    // one empty.
    EXPECT_EQ((INT_PTR)c.widest, t[0].GetSize()) << c.what;
    EXPECT_EQ((int)c.widest, t.nCol) << c.what;
    EXPECT_EQ(L"end", t[0][t[0].GetSize() - 1].sText) << c.what;
    EXPECT_EQ(L"", t[0][0].sText) << c.what;
  }
}

// Reading keeps the rows packed (the texts of default cells) until a row is
// reached. The cells must be what splitting the decoded characters gives,
// never what splitting the bytes would: GBK's second bytes include '|' and
// '\\', and lines and characters run across the reader's 64 KB blocks.
TEST(TableText, CellsAreSplitFromTheDecodedCharacters) {
  // One byte short of 64 KB, so the next character starts on the last byte of the first block and
  // ends in the second. The same length puts the carriage return and its line feed on either side
  // of the boundary.
  const std::string block(65535, 'a');
  const std::wstring blockW(65535, L'a');
  struct Case {
    const char* what;
    // Where a hex escape would be followed by a letter or digit that is also a hex digit, the
    // literal is split, or the compiler would read both as one escape. The case with a zero byte
    // passes its length, 6, because a plain literal would end at the zero.
    std::string bytes;
    const wchar_t* sep;
    // In the first case the bytes 81 7C are one character, so the line gives three cells;
    // splitting the bytes at each 7C would give five pieces. For \"aa\" the search goes left to
    // right without overlap: \"aaa\" gives an empty cell and \"a\".
    std::vector<std::vector<std::wstring>> rows;
  } cases[] = {
      {"GBK second bytes equal to the separator", "\x81||a|\x82|\r\n\x83|", L"|", {{L"亅", L"a", L"倈"}, {L"億"}}},
      {"a separator outside ASCII", "\xB9\xE6\xB8\xF1\xA3\xAC" "A3\xA3\xAC\n", L"，", {{L"规格", L"A3", L""}}},
      {"a separator that overlaps itself", "aaa\naaaa\n", L"aa", {{L"", L"a"}, {L"", L"", L""}}},
      {"no separator: each line one cell", "a\tb\n\nc", L"", {{L"a\tb"}, {}, {L"c"}}},
      {"a zero byte inside a cell", std::string("a\0b\tc\n", 6), L"\t", {{std::wstring(L"a\0b", 3), L"c"}}},
      {"carriage returns not before a line feed", "x\r\r\ny\r", L"\t", {{L"x\r"}, {L"y\r"}}},
      {"UTF-8 after a signature", "\xEF\xBB\xBF\xF0\x9F\x98\x80\t\xD0\x9B\r\n\t", L"\t", {{L"\U0001F600", L"Л"}, {L"", L""}}},
      {"a character across two blocks", block + "\xB9\xE6\tz\n", L"\t", {{blockW + L"规", L"z"}}},
      {"a line break across two blocks", block + "\r\nc", L"\t", {{blockW}, {L"c"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("in.txt", c.bytes);
    CTableParam t;
    ASSERT_EQ(1, t.LoadTxtFile(dir.File("in.txt"), c.sep)) << c.what;
    // Must be asked before the loop below, because t[r] builds the rows and ends the packed state,
    // as the last check confirms.
    EXPECT_EQ(1, t.IsPacked()) << c.what;
    size_t widest = 0;
    // Rows may differ in length, so nCol is expected to be the longest of them and each row is
    // checked against its own size.
    for (const auto& row : c.rows) widest = std::max(widest, row.size());
    EXPECT_EQ((int)c.rows.size(), t.nRow) << c.what;
    EXPECT_EQ((int)widest, t.nCol) << c.what;
    ASSERT_EQ((INT_PTR)c.rows.size(), t.GetSize()) << c.what;
    for (size_t r = 0; r < c.rows.size(); r++) {
      ASSERT_EQ((INT_PTR)c.rows[r].size(), t[r].GetSize()) << c.what << " row " << r;
      for (size_t k = 0; k < c.rows[r].size(); k++) {
        const CString& got = t[r][k].sText;
        // Built with the length, so that a text containing a zero character is compared whole and
        // not up to the zero.
        EXPECT_EQ(c.rows[r][k], std::wstring(got.GetString(), (size_t)got.GetLength())) << c.what << " " << r << "," << k;
        // Every cell read is a default cell.
        EXPECT_EQ(3.0, t[r][k].dTextHeight) << c.what;
        EXPECT_EQ(0, t[r][k].nKind) << c.what;
        EXPECT_EQ(1, t[r][k] != sCellText(got)) << c.what;
      }
    }
    EXPECT_EQ(0, t.IsPacked()) << c.what;
  }
}

namespace {

// The table LoadTxtFile reads from "x1\ty1\n\nx3\t\tz3\n" with a tab,
// made row by row.
CTableParam HandMadeTextTable() {
  const std::vector<std::vector<const wchar_t*>> rows = {{L"x1", L"y1"}, {}, {L"x3", L"", L"z3"}};
  CTableParam t;
  for (const auto& texts : rows) {
    RowCell row;
    for (const wchar_t* text : texts) row.Add(sCellText(text));
    t.Add(row);
  }
  // Set by hand to match what loading gives: three rows, and three columns from the widest row
  // even though the others have two and none.
  t.nRow = 3;
  t.nCol = 3;
  return t;
}

}  // namespace

// Whatever reaches the rows of a table read from text finds what a table
// made cell by cell holds; copying, comparing and saving its texts leave it
// packed.
TEST(TableText, PackedRowsAnswerAsRowsMadeByHand) {
  TempDir dir;
  dir.Write("in.txt", std::string("x1\ty1\r\n\r\nx3\t\tz3\r\n"));
  auto read = [&] {
    CTableParam t;
    EXPECT_EQ(1, t.LoadTxtFile(dir.File("in.txt"), L"\t"));
    return t;
  };
  const CTableParam made = HandMadeTextTable();
  // The archive bytes of the hand-made table, compared at the end with those of a table that is
  // still packed.
  const Bytes madeForm = Form(made);
  struct Op {
    const char* what;
    // Run on the packed table and on the hand-made one alike, so an operation has to work from
    // both starting states and end in the same table.
    std::function<void(CTableParam&)> apply;
    bool staysPacked;
  } ops[] = {
      {"copy", [](CTableParam& t) { CTableParam copy(t); t = copy; }, true},
      {"part of a table part", [](CTableParam& t) {
         // Takes the table through an assignment, a copy of the part and an assignment back; the
         // packed texts have to survive each step.
         CTablePartParam part;
         part = t;
         CTablePartParam other(part);
         t = other;
       }, true},
      {"save with its separator", [&](CTableParam& t) { EXPECT_EQ(1, t.SaveTxtFile(dir.File("a.txt"), L"\t")); }, true},
      {"save with another", [&](CTableParam& t) { EXPECT_EQ(1, t.SaveTxtFile(dir.File("b.txt"), L"；")); }, true},
      {"archive", [](CTableParam& t) { StoreBytes(t); }, true},
      {"delete a row", [](CTableParam& t) { t.DelRow(1); }, false},
      {"insert a row", [](CTableParam& t) { t.InsertAt(0, RowCell()); t.nRow++; }, false},
      {"append another", [](CTableParam& t) { CTableParam more(t); t.Append(more); t.nRow *= 2; }, false},
      {"copy rows from another", [](CTableParam& t) { CTableParam other(t); t.Copy(other); }, false},
      {"transpose", [](CTableParam& t) { t.TurnXxxData(); }, false},
      {"normalise", [](CTableParam& t) { t.ReviseParam(); }, false},
  };
  for (const Op& op : ops) {
    // Both sides start afresh for every operation, so a row built by one operation cannot hide a
    // fault in the next.
    CTableParam t = read(), m(made);
    ASSERT_EQ(1, t.IsPacked()) << op.what;
    op.apply(t);
    op.apply(m);
    EXPECT_EQ(op.staysPacked ? 1 : 0, t.IsPacked()) << op.what;
    // Stored from the packed texts while they are packed.
    EXPECT_TRUE(StoreBytes(t) == StoreBytes(m)) << op.what;
    // Asked a second time because StoreBytes ran in between: writing the archive must not build
    // the rows either.
    EXPECT_EQ(op.staysPacked ? 1 : 0, t.IsPacked()) << op.what;
    EXPECT_EQ(t.nRow, m.nRow) << op.what;
    EXPECT_EQ(t.nCol, m.nCol) << op.what;
    EXPECT_EQ(t.GetMaxCol(), m.GetMaxCol()) << op.what;
    EXPECT_TRUE(t == m) << op.what;
  }
  // Saved texts, with the separator read and with another; copies and the
  // archive of a copy leave the table packed.
  CTableParam t = read();
  ASSERT_EQ(1, t.SaveTxtFile(dir.File("same.txt"), L"\t"));
  ASSERT_EQ(1, t.SaveTxtFile(dir.File("other.txt"), L"；"));
  CTableParam m(made);
  ASSERT_EQ(1, m.SaveTxtFile(dir.File("made.txt"), L"；"));
  // With the separator it was read with, the output must equal the input byte for byte; with
  // another one, it must equal what the hand-made table writes.
  EXPECT_EQ(dir.Read("in.txt"), dir.Read("same.txt"));
  EXPECT_EQ(dir.Read("made.txt"), dir.Read("other.txt"));
  EXPECT_TRUE(Form(t) == madeForm);
  ASSERT_EQ(1, t.SaveFile(dir.File("t.mkf")));
  ASSERT_EQ(1, m.SaveFile(dir.File("m.mkf")));
  // Checked after two text saves, Form and SaveFile on the same object, so none of them may have
  // unpacked it.
  EXPECT_EQ(1, t.IsPacked());
  EXPECT_EQ(dir.Read("m.mkf"), dir.Read("t.mkf"));
  int r = 0, c = 0;
  // The search reports the position through r and c: z3 is the third cell of the third row, past
  // the row without cells and the empty cell.
  EXPECT_EQ(1, t.FindItemPos(r, c, L"z3", 0));
  EXPECT_EQ(2, r);
  EXPECT_EQ(2, c);
  EXPECT_TRUE(t == made);
  t.ResetParam(1);
  EXPECT_EQ(0, t.GetSize());
  EXPECT_EQ(0, t.nRow);
  // A file that cannot be read empties a packed table too.
  CTableParam u = read();
  EXPECT_EQ(1, u.LoadTxtFile(dir.File("absent.txt"), L"\t"));
  EXPECT_EQ(0, u.IsPacked());
  EXPECT_EQ(0, u.GetSize());
  EXPECT_EQ(0, u.nCol);
}

// A table read from text holds about what its file holds, however many
// cells it has (before, each cell took some 760 bytes).
TEST(TableText, ATableReadHoldsLittleMoreThanItsFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no malloc counts";
#else
  TempDir dir;
  std::string text;
  // Each row has five cells and the 40000 lines come to 1028890 bytes. Digits vary from row to
  // row, so the texts are not all alike.
  for (int r = 0; r < 40000; r++) text += "A" + std::to_string(r) + "\t10.5\tplate\t" + std::to_string(r % 7) + "\tQ235\r\n";
  dir.Write("in.txt", text);
  const auto held = [] {
    const struct mallinfo2 m = mallinfo2();
    // Adds the blocks in use inside the heap to those that malloc maps separately. Large buffers
    // usually fall in the second group, and without it they would go uncounted.
    return (double)(m.uordblks + m.hblkhd);
  };
  // Taken after the text has been built, so that the test's own string is not counted as growth of
  // the table.
  const double before = held();
  CTableParam t;
  ASSERT_EQ(1, t.LoadTxtFile(dir.File("in.txt"), L"\t"));
  const double grown = held() - before;
  EXPECT_EQ(200000, t.nCol * t.nRow);
  // The limit is about 1.54 million bytes. The cell texts alone have 788890 characters, so even
  // two bytes for each would exceed it, and 760 bytes for each of 200000 cells would be about 152
  // million.
  EXPECT_LT(grown, 1.5 * (double)text.size()) << grown << " bytes for a file of " << text.size();
#endif
}

// Rows given one at a time stay packed while their cells are one cell but
// for their texts; whatever the rows, the table reads as the rows given.
TEST(TableRowPacker, KeepsPlainRowsPackedAndEveryTableAsGiven) {
  // The height and alignment are not the defaults, so the plain case shows that rows pack when
  // their cells share some format, not just the default one.
  auto cell = [](const wchar_t* text) {
    sCellText c(text);
    c.dTextHeight = 2.5;
    c.m_nHAlign = 2;
    return c;
  };
  struct Case {
    const char* name;
    int nCol;
    std::vector<std::vector<sCellText>> rows;
    int packed;
  };
  // Each variant differs from the common cell in one thing besides its text: the height, the
  // formula or the extra texts.
  sCellText taller = cell(L"t"), formula = cell(L"=1"), listed = cell(L"l");
  taller.dTextHeight = 5;
  formula.cParam.sFormula = L"=1";
  listed.saText.Add(L"x");
  // The last three cases use nothing but common cells and still must not stay packed: a tab within
  // a text, an empty text as a row's single cell, and a row shorter than nCol.
  const std::vector<Case> cases = {
      {"plain", 2, {{cell(L"Größe"), cell(L"")}, {cell(L"\U0001F600"), cell(L"b")}}, 1},
      {"a later row of another height", 2, {{cell(L"a"), cell(L"b")}, {cell(L"c"), taller}}, 0},
      {"a formula", 2, {{cell(L"a"), formula}}, 0},
      {"extra texts", 1, {{listed}}, 0},
      {"a tab in a text", 2, {{cell(L"a\tb"), cell(L"c")}}, 0},
      {"one column, an empty text", 1, {{cell(L"a")}, {cell(L"")}}, 0},
      {"a short row", 2, {{cell(L"a"), cell(L"b")}, {cell(L"c")}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTableParam made, packed;
    // The packed table's row and column counts are set before the packer is created on it.
    made.nRow = packed.nRow = (int)c.rows.size();
    made.nCol = packed.nCol = c.nCol;
    {
      // The inner block ends the packer's life before the table is looked at; no other call here
      // closes the packing.
      CTableRowPacker packer(packed);
      for (const auto& cells : c.rows) {
        RowCell row;
        for (const sCellText& x : cells) row.Add(x);
        made.Add(row);
        packer.Add(row);
      }
    }
    EXPECT_EQ(c.packed, packed.IsPacked());
    std::vector<CString> visited;
    // Visits the rows in order, packed or not, and hands over each as a RowCell, so the collected
    // texts can be compared with the input in one step.
    packed.VisitRows([&](INT_PTR, const RowCell& row) {
      for (INT_PTR j = 0; j < row.GetSize(); j++) visited.push_back(row[j].sText);
    });
    EXPECT_EQ(c.packed, packed.IsPacked());  // visiting builds no rows
    std::vector<CString> texts;
    for (const auto& cells : c.rows)
      for (const sCellText& x : cells) texts.push_back(x.sText);
    EXPECT_EQ(texts, visited);
    ASSERT_EQ(made.GetSize(), packed.GetSize());
    for (INT_PTR r = 0; r < made.GetSize(); r++) {
      // Indexing packed here builds its rows, so the packed state and the visit had to be checked
      // first.
      ASSERT_EQ(made[r].GetSize(), packed[r].GetSize());
      for (INT_PTR j = 0; j < made[r].GetSize(); j++) {
        const sCellText &a = made[r][j], &b = packed[r][j];
        // Compares the fields one by one, so a format lost in packing shows up even where the
        // texts agree.
        EXPECT_TRUE(a.sText == b.sText && a.dTextHeight == b.dTextHeight && a.nKind == b.nKind &&
                    a.cParam.sFormula == b.cParam.sFormula && a.saText.GetSize() == b.saText.GetSize() &&
                    static_cast<const ImageSetup&>(a) == static_cast<const ImageSetup&>(b))
            << r << "," << j;
      }
    }
  }
}

// --- header template lookups ----------------------------------------------------------

TEST(TitleLookups, TypesNamesAndParamsOfAFolder) {
  TempDir dir;
  struct T {
    const char* file;
    const wchar_t* name;
    const wchar_t* type;
  } files[] = {{"a.mkt", L"Bolts", L"A"}, {"b.mkt", L"Nuts", L"B"}, {"c.mkt", L"", L"A"}, {"d.mkt", L"Pins", L""}};
  for (const T& f : files) {
    CTableTitleParam tpl;
    tpl.sTitleName = f.name;
    tpl.sTitleType = f.type;
    tpl.saList1.Add(f.name);
    ASSERT_EQ(1, tpl.SaveFile(dir.File(f.file)));
  }
  // Has the template extension but a table's signature, so the lookups must skip it by its
  // content; notes.txt has another extension.
  dir.Write("e.mkt", MkfFixture());  // a table file, not a template
  dir.Write("notes.txt", std::string("x"));

  CStringArray list;
  list.Add(L"stale");
  EXPECT_EQ(1, CTableTitleParam::GetTitleType(list, dir.Folder()));
  // Type A occurs in two files and is listed once, and the empty type of d.mkt is left out.
  ASSERT_EQ(2, list.GetSize());
  EXPECT_EQ(L"A", list[0]);
  EXPECT_EQ(L"B", list[1]);

  // An empty type matches every template, including the one that has no type itself.
  EXPECT_EQ(1, CTableTitleParam::GetTitleName(list, L"", dir.Folder()));
  ASSERT_EQ(4, list.GetSize());
  EXPECT_EQ(L"Bolts", list[0]);
  EXPECT_EQ(L"Nuts", list[1]);
  EXPECT_EQ(L"c", list[2]);  // no name: the file's name
  EXPECT_EQ(L"Pins", list[3]);
  EXPECT_EQ(1, CTableTitleParam::GetTitleName(list, L"A", dir.Folder()));
  ASSERT_EQ(2, list.GetSize());
  EXPECT_EQ(L"c", list[1]);

  CTableTitleParam tpl;
  CString path = L"kept";
  // An empty name is refused before anything is touched, so path keeps its old value; a name that
  // is merely not found clears it, as the last lookup shows.
  EXPECT_EQ(0, CTableTitleParam::GetTitleParam(tpl, path, L"", L"", dir.Folder()));
  EXPECT_EQ(L"kept", path);
  // The type given matches no file, yet the name alone finds the template.
  EXPECT_EQ(1, CTableTitleParam::GetTitleParam(tpl, path, L"ignored", L"Nuts", dir.Folder()));
  EXPECT_EQ(dir.File("b.mkt"), path);
  EXPECT_EQ(L"B", tpl.sTitleType);
  ASSERT_EQ(1, tpl.saList1.GetSize());  // read from the file
  EXPECT_EQ(0, CTableTitleParam::GetTitleParam(tpl, path, L"", L"Washers", dir.Folder()));
  EXPECT_TRUE(path.IsEmpty());
  // The search reads each file into the caller's object, so after a miss tpl holds d.mkt; e.mkt
  // comes later but is refused and changes nothing. A caller must go by the result, not by the
  // contents of tpl.
  EXPECT_EQ(L"Pins", tpl.sTitleName);  // the last file read
}
