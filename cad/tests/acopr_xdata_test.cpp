// CAcOpr: xdata text lists, extension-dictionary texts, bill attributes,
// definition lists, group-code kinds and the point-array archive.
#include <gtest/gtest.h>

#include <afxarch.h>

#include "AcOpr.h"
#include "BillRecord.h"
#include "JSysVar.h"
#include "STDGlobeInfo.h"
#include "opr_support.h"

namespace {
// CStringArray has no comparison of its own. As a vector the whole list, its length and order
// included, is checked in one expectation.
std::vector<std::wstring> list(const CStringArray& a) {
  std::vector<std::wstring> v;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back((LPCWSTR)a[i]);
  return v;
}
// Refills the caller's array and returns a reference to it, so it can stand inside a call.
// CStringArray cannot be copied, and the array keeps these items for later calls in the same test.
CStringArray& texts(CStringArray& a, std::initializer_list<std::wstring> items) {
  a.RemoveAll();
  for (const auto& s : items) a.Add(s.c_str());
  return a;
}

// The document stays locked from SetUp to TearDown, since the tests write to its objects without
// locking it themselves. The line is the object that carries the data.
class AcOprXdata : public ::testing::Test {
protected:
  void SetUp() override {
    // Documents left by an earlier test go first, so that curDoc() means the one added here.
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"xdata.dwg");
    acDocManager->lockDocument(curDoc());
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    line->setDatabaseDefaults(db);
    lineId = addToModel(db, line);
  }
  void TearDown() override {
    // Unlocked while curDoc() still names the document that SetUp locked. After closeAll there
    // would be none to unlock.
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
  }
  bool hasRegApp(const wchar_t* name) {
    AcDbRegAppTable* t = nullptr;
    if (db->getRegAppTable(t, AcDb::kForRead) != Acad::eOk) return false;
    bool has = t->has(name);
    // Closed before returning, because a table left open for reading would stop a later SetXdata
    // from opening it to register a name.
    t->close();
    return has;
  }
  AcDbDatabase* db = nullptr;
  AcDbObjectId lineId;
};
}  // namespace

TEST_F(AcOprXdata, TextListsReplaceAndRegisterTheApplication) {
  CStringArray in, out;
  EXPECT_FALSE(hasRegApp(L"ZK_TEST"));
  EXPECT_EQ(CAcOpr::SetXdata(lineId, L"ZK_TEST", texts(in, {L"一", L"", L"three"})), 1);
  EXPECT_TRUE(hasRegApp(L"ZK_TEST"));
  EXPECT_EQ(CAcOpr::GetXdata(lineId, L"ZK_TEST", out), 1);
  EXPECT_EQ(list(out), (std::vector<std::wstring>{L"一", L"", L"three"}));
  // Writing a list replaces the old one under that name, so "second" stands alone afterwards.
  EXPECT_EQ(CAcOpr::SetXdata(lineId, L"ZK_TEST", texts(in, {L"second"})), 1);
  EXPECT_EQ(CAcOpr::GetXdata(lineId, L"ZK_TEST", out), 1);
  EXPECT_EQ(list(out), (std::vector<std::wstring>{L"second"}));
  // another application is its own list
  out.Add(L"stale");
  // The stale entry shows that the output array is emptied even when nothing is found, so callers
  // need not clear it.
  EXPECT_EQ(CAcOpr::GetXdata(lineId, L"ZK_OTHER", out), 0);
  EXPECT_EQ(out.GetSize(), 0);
  // an object that does not open
  EXPECT_EQ(CAcOpr::SetXdata(AcDbObjectId(), L"ZK_TEST", in), 0);
  EXPECT_EQ(CAcOpr::GetXdata(AcDbObjectId(), L"ZK_TEST", out), 0);
}

// With a last argument of 0 the chain is added behind what is stored, a + b, c. With 1 it takes
// the place of the stored list, leaving b, c.
TEST_F(AcOprXdata, ChainsAddOrReplaceAndStayTheCallers) {
  CStringArray in, out;
  CAcOpr::SetXdata(lineId, L"ZK_TEST", texts(in, {L"a"}));
  // The chain holds items alone. The application name is passed separately and does not belong in
  // it.
  resbuf* items = acutBuildList(1000, L"b", 1000, L"c", 0);
  EXPECT_EQ(CAcOpr::SetXdata(lineId, L"ZK_TEST", items, 0), 1);
  CAcOpr::GetXdata(lineId, L"ZK_TEST", out);
  EXPECT_EQ(list(out), (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_EQ(CAcOpr::SetXdata(lineId, L"ZK_TEST", items, 1), 1);
  CAcOpr::GetXdata(lineId, L"ZK_TEST", out);
  EXPECT_EQ(list(out), (std::vector<std::wstring>{L"b", L"c"}));
  // the caller's chain is intact and still the caller's to free
  ASSERT_NE(items->rbnext, nullptr);
  // Still two nodes ending in null: had the call joined its own nodes to the chain, acutRelRb
  // would release them along with the caller's.
  EXPECT_STREQ(items->rbnext->resval.rstring, L"c");
  EXPECT_EQ(items->rbnext->rbnext, nullptr);
  acutRelRb(items);
}

TEST_F(AcOprXdata, LongApplicationNamesAreCutTo32) {
  const CString name40 = L"ZK_APPLICATION_NAME_OF_FORTY_CHARACTERS_";
  // Guards the test itself: a name of 32 characters or fewer would never be cut and would prove
  // nothing.
  ASSERT_EQ(name40.GetLength(), 40);
  CStringArray in, out;
  EXPECT_EQ(CAcOpr::SetXdata(lineId, name40, texts(in, {L"v"})), 1);
  EXPECT_TRUE(hasRegApp(name40.Left(32)));
  EXPECT_FALSE(hasRegApp(name40));
  // Writing cuts the name but reading takes it as given, so a caller with a long name has to read
  // under its first 32 characters.
  EXPECT_EQ(CAcOpr::GetXdata(lineId, name40, out), 0);
  EXPECT_EQ(CAcOpr::GetXdata(lineId, name40.Left(32), out), 1);
  EXPECT_EQ(list(out), (std::vector<std::wstring>{L"v"}));
}

TEST_F(AcOprXdata, TextsOfMoreThan255CharactersAreRefused) {
  CStringArray in, out;
  // The limit counts characters, not bytes: 255 Chinese characters pass although they take 765
  // bytes in UTF-8, while 256 plain letters do not.
  const std::wstring t255(255, L'中'), t256(256, L'x');
  EXPECT_EQ(CAcOpr::SetXdata(lineId, L"ZK_TEST", texts(in, {t255})), 1);
  // The good text comes before the bad one, so storing items one by one until the failure would be
  // noticed.
  EXPECT_EQ(CAcOpr::SetXdata(lineId, L"ZK_TEST", texts(in, {L"short", t256})), 0);
  // nothing of the refused list was stored
  EXPECT_EQ(CAcOpr::GetXdata(lineId, L"ZK_TEST", out), 1);
  EXPECT_EQ(list(out), (std::vector<std::wstring>{t255}));
}

TEST_F(AcOprXdata, ExtensionDictionaryTextsAreCutAndJoined) {
  CString text, whole;
  // The alphabet does not fit evenly into 255 characters, so the second piece begins with v, not
  // a. A lost or swapped piece therefore changes the joined text.
  for (int i = 0; i < 600; ++i) whole += (wchar_t)(L'a' + i % 26);
  EXPECT_EQ(CAcOpr::GetXDict(lineId, L"K", text), 0);  // no dictionary yet
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(CAcOpr::SetXDict(lineId, L"K", whole), 1);
  CStringArray pieces;
  // The array overload returns the pieces as they are stored, 255 + 255 + 90 = 600, while the
  // CString overload joins them again.
  EXPECT_EQ(CAcOpr::GetXDict(lineId, L"K", pieces), 1);
  ASSERT_EQ(pieces.GetSize(), 3);
  EXPECT_EQ(pieces[0].GetLength(), 255);
  EXPECT_EQ(pieces[1].GetLength(), 255);
  EXPECT_EQ(pieces[2].GetLength(), 90);
  EXPECT_EQ(CAcOpr::GetXDict(lineId, L"K", text), 1);
  EXPECT_STREQ(text, whole);
  // a new text takes the old one's place; an empty text reads back empty
  EXPECT_EQ(CAcOpr::SetXDict(lineId, L"K", CString()), 1);
  text = L"stale";
  // The result tells an empty text from a missing one: 1 for a key that holds an empty text, 0 for
  // a key that is not there.
  EXPECT_EQ(CAcOpr::GetXDict(lineId, L"K", text), 1);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(CAcOpr::GetXDict(lineId, L"OTHER", text), 0);
  // data chains, and an id that does not open
  resbuf* chain = acutBuildList(70, 3, 40, 2.5, 0);
  EXPECT_EQ(CAcOpr::SetXDict(lineId, L"C", chain), 1);
  // The chain has been stored by content, so the caller frees its own and later receives another
  // that it must free as well.
  acutRelRb(chain);
  chain = nullptr;
  EXPECT_EQ(CAcOpr::GetXDict(lineId, L"C", chain), 1);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->restype, 70);
  EXPECT_EQ(chain->resval.rint, 3);
  EXPECT_EQ(chain->rbnext->resval.rreal, 2.5);
  acutRelRb(chain);
  EXPECT_EQ(CAcOpr::SetXDict(AcDbObjectId(), L"K", whole), 0);
  // The cast picks the chain overload, since a bare nullptr could also be turned into a CString.
  EXPECT_EQ(CAcOpr::SetXDict(AcDbObjectId(), L"C", (resbuf*)nullptr), 0);
}

TEST_F(AcOprXdata, BillRecordsRoundTripAndEmptiedBillsLeaveNothing) {
  BillRecord bill, back;
  BillItem a, b;
  a.m_sName = L"型号";
  a.m_sValue = L"DN100";
  a.m_sInfo = L"not stored";
  b.m_sName = L"备注";
  bill.Add(a);
  bill.Add(b);
  EXPECT_EQ(CAcOpr::SetXdata(bill, lineId), 1);
  CStringArray raw;
  CAcOpr::GetXdata(lineId, L"ZK_BLOCK_AT", raw);
  // An item is stored as one text, name, separator, value. The separator is written even when the
  // value is empty, and m_sInfo is left out.
  EXPECT_EQ(list(raw), (std::vector<std::wstring>{L"型号<<<|||>>>DN100", L"备注<<<|||>>>"}));
  CAcOpr::GetXdata(back, lineId);
  ASSERT_EQ(back.GetSize(), 2);
  EXPECT_STREQ(back[0].m_sName, L"型号");
  EXPECT_STREQ(back[0].m_sValue, L"DN100");
  EXPECT_TRUE(back[0].m_sInfo.IsEmpty());
  EXPECT_STREQ(back[1].m_sName, L"备注");
  EXPECT_TRUE(back[1].m_sValue.IsEmpty());

  BillRecord empty;
  // An empty bill counts as success and removes the stored list, so the raw read below finds
  // nothing at all instead of an empty list.
  EXPECT_EQ(CAcOpr::SetAttBlock(empty, lineId), 1);
  EXPECT_EQ(CAcOpr::GetXdata(lineId, L"ZK_BLOCK_AT", raw), 0);
  // back still holds two items from the read above, so this also shows that GetXdata empties the
  // bill first. GetAttBlock, in contrast, appends.
  CAcOpr::GetXdata(back, lineId);
  EXPECT_EQ(back.GetSize(), 0);

  // a value too long for one item is refused, not cut
  BillItem big;
  big.m_sName = L"n";
  // The limit applies to the joined text: 1 for the name, 9 for the separator and 250 for the
  // value make 260, over 255, although the value alone would fit.
  big.m_sValue = CString(std::wstring(250, L'v').c_str());
  BillRecord tooLong;
  tooLong.Add(big);
  EXPECT_EQ(CAcOpr::SetXdata(bill, lineId), 1);
  EXPECT_EQ(CAcOpr::SetXdata(tooLong, lineId), 0);
  CAcOpr::GetXdata(back, lineId);
  // The refused write left the earlier bill in place. The first item of bill has an m_sInfo that
  // back lacks, so the comparison must disregard that field.
  EXPECT_TRUE(back == bill);
}

// The text before the first separator is the name, and the value ends at the next one. Without a
// separator the whole text is the name, and even an empty text gives one item.
TEST_F(AcOprXdata, BillTextsSplitAtTheSeparator) {
  struct Case {
    const wchar_t* text;
    const wchar_t* name;
    const wchar_t* value;
  } cases[] = {{L"n<<<|||>>>v", L"n", L"v"},
               {L"n<<<|||>>>", L"n", L""},
               {L"n", L"n", L""},
               {L"", L"", L""},
               {L"n<<<|||>>>v<<<|||>>>dropped", L"n", L"v"}};
  for (const Case& c : cases) {
    CStringArray in;
    in.Add(c.text);
    ASSERT_EQ(CAcOpr::SetXdata(lineId, L"ZK_BLOCK_AT", in), 1);
    BillRecord back;
    CAcOpr::GetXdata(back, lineId);
    ASSERT_EQ(back.GetSize(), 1) << c.text;
    EXPECT_STREQ(back[0].m_sName, c.name) << c.text;
    EXPECT_STREQ(back[0].m_sValue, c.value) << c.text;
  }
}

TEST_F(AcOprXdata, BlockAttributesByTagOrByPrompt) {
  TempDir root;
  // The root path is global state, so it is kept here and put back at the end of the test.
  const CString saved = STDGlobeInfo()->m_sRootPath;
  STDGlobeInfo()->SetRootPath(root.path.c_str());
  AcDbObjectId blockId;
  AcDbBlockTableRecord* rec = newBlockRecord(db, L"VALVE", blockId);
  ASSERT_NE(rec, nullptr);
  const wchar_t* tags[] = {L"T1", L"T2", L"T3"};
  const wchar_t* prompts[] = {L"规格", L"数量", L"材料"};
  for (int i = 0; i < 3; ++i) {
    // The prompt exists in the block's definition alone, while the attributes on the reference
    // carry tag and value. Reading by prompt therefore has to find the definition that goes with
    // each tag.
    auto* def = new AcDbAttributeDefinition(AcGePoint3d(0, i, 0), L"", tags[i], prompts[i]);
    AcDbObjectId id;
    rec->appendAcDbEntity(id, def);
    def->close();
  }
  rec->close();
  auto* ref = new AcDbBlockReference(AcGePoint3d(5, 5, 0), blockId);
  ref->setDatabaseDefaults(db);
  AcDbObjectId refId = addToModel(db, ref);
  AcDbBlockReference* open = nullptr;
  ASSERT_EQ(acdbOpenObject(open, refId, AcDb::kForWrite), Acad::eOk);
  const wchar_t* values[] = {L"DN50", L"2", L"钢"};
  for (int i = 0; i < 3; ++i) {
    auto* att = new AcDbAttribute(AcGePoint3d(5, 5 + i, 0), values[i], tags[i]);
    open->appendAttribute(att);
    att->close();
  }
  open->close();

  for (int mode : {1, 0}) {
    // Chooses what becomes the item's name: 1 gives the definition's prompt, 0 the tag. The values
    // are the same either way.
    CJSysVar::SetVar(L"DWG_N_STATNORP", mode);
    BillRecord record;
    BillItem kept;
    kept.m_sName = L"kept";
    record.Add(kept);  // reading appends
    CAcOpr::GetAttBlock(record, refId);
    ASSERT_EQ(record.GetSize(), 4) << mode;
    EXPECT_STREQ(record[0].m_sName, L"kept");
    for (int i = 0; i < 3; ++i) {
      EXPECT_STREQ(record[i + 1].m_sName, mode == 1 ? prompts[i] : tags[i]) << mode;
      EXPECT_STREQ(record[i + 1].m_sValue, values[i]);
    }
  }
  // anything but a block reference adds nothing
  BillRecord none;
  CAcOpr::GetAttBlock(none, lineId);
  EXPECT_EQ(none.GetSize(), 0);
  STDGlobeInfo()->SetRootPath(saved);
}

TEST_F(AcOprXdata, DefinitionListValues) {
  ads_name ent;
  ASSERT_EQ(acdbGetAdsName(ent, lineId), Acad::eOk);
  // The layer has to exist first, as an entity cannot be put on a layer the drawing lacks.
  addLayer(db, L"管线");
  EXPECT_EQ(CAcOpr::SetEntValue(ent, 8, CString(L"管线")), RTNORM);
  CString layer;
  EXPECT_EQ(CAcOpr::GetEntValue(ent, 8, layer), RTNORM);
  EXPECT_STREQ(layer, L"管线");
  // Group 11 of a line is its end point, passed as an array of three doubles.
  double end[3] = {20, 5, 0};
  EXPECT_EQ(CAcOpr::SetEntValue(ent, 11, end), RTNORM);
  double back[3] = {0, 0, 0};
  EXPECT_EQ(CAcOpr::GetEntValue(ent, 11, back), RTNORM);
  EXPECT_EQ(back[0], 20);
  EXPECT_EQ(back[1], 5);
  // a code the list does not hold changes nothing
  double thick = 9;
  EXPECT_EQ(CAcOpr::SetEntValue(ent, 1071, 3.0), RTERROR);
  // The variable keeps its 9 when the code is missing, so a caller may set a default beforehand
  // but has to check the result to know where the value came from.
  EXPECT_EQ(CAcOpr::GetEntValue(ent, 1071, thick), RTERROR);
  EXPECT_EQ(thick, 9);
  ads_name self;
  // Group -1 holds the entity's own name, which comes back as an ads_name.
  EXPECT_EQ(CAcOpr::GetEntValue(ent, -1, self), RTNORM);
  EXPECT_TRUE(ads_name_equal(self, ent));

  resbuf* chain = acutBuildList(70, -2, 40, 1.5, 1, L"old", 0);
  int i = 0;
  double d = 0;
  CString s;
  EXPECT_EQ(CAcOpr::GetListValue(chain, 70, i), RTNORM);
  EXPECT_EQ(i, -2);  // sign-extended
  // The node holds 16 bits, so the upper part of 0x12345 is lost and 0x2345 remains.
  EXPECT_EQ(CAcOpr::SetListValue(chain, 70, 0x12345), RTNORM);
  CAcOpr::GetListValue(chain, 70, i);
  EXPECT_EQ(i, 0x2345);
  // The new text is longer than the "old" it replaces, so it needs storage of its own, which
  // acutRelRb must be able to release at the end.
  EXPECT_EQ(CAcOpr::SetListValue(chain, 1, CString(L"a longer new text")), RTNORM);
  EXPECT_EQ(CAcOpr::GetListValue(chain, 1, s), RTNORM);
  EXPECT_STREQ(s, L"a longer new text");
  EXPECT_EQ(CAcOpr::GetListValue(chain, 40, d), RTNORM);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(CAcOpr::GetListValue(chain, 41, d), RTERROR);
  EXPECT_EQ(CAcOpr::SetListValue(chain, 41, 2.0), RTERROR);
  acutRelRb(chain);
}

// Most cases sit at the edges of the code ranges, such as 79 and 80 or 100 and 101, where a wrong
// bound would show. Codes outside the known ranges give -1. The kind does not always follow the
// geometry: 210 and 1010 begin points in DXF but give 0 like the reals, while 10 gives 1.
TEST(AcOprDxfType, GroupCodesByKind) {
  struct Case {
    int code, kind;
  } cases[] = {{-1, -1},  {0, 3},     {9, 3},     {10, 1},   {39, 1},   {40, 0},    {59, 0},    {60, 2},
               {79, 2},   {80, -1},   {89, -1},   {90, 5},   {99, 5},   {100, 3},   {101, -1},  {102, 3},
               {105, 7},  {110, 0},   {139, 0},   {149, 0},  {170, 2},  {210, 0},   {270, 2},   {300, 3},
               {310, 6},  {320, 7},   {330, 7},   {369, 7},  {370, 2},  {390, 7},   {400, 2},   {410, 3},
               {420, 5},  {430, 3},   {440, 5},   {460, 0},  {470, 3},  {480, -1},  {999, 3},   {1005, 3},
               {1010, 0}, {1059, 0},  {1060, 2},  {1070, 2}, {1071, 5}, {1072, -1}, {5000, -1}};
  for (const Case& c : cases) EXPECT_EQ(CAcOpr::GetDxfType(c.code), c.kind) << c.code;
}

TEST(AcOprArchive, PointArraysMatchHandWrittenBytes) {
  // count 2, then (1, 2, 3) and (-0.5, 0, 4) as little-endian doubles
  const unsigned char bytes[] = {
      0x02, 0x00, 0x00, 0x00,                                                  // count
      0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0x40,              // 1, 2
      0, 0, 0, 0, 0, 0, 0x08, 0x40, 0, 0, 0, 0, 0, 0, 0xE0, 0xBF,              // 3, -0.5
      0, 0, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0x10, 0x40,              // 0, 4
  };
  AcGePoint3dArray points;
  points.append(AcGePoint3d(1, 2, 3));
  points.append(AcGePoint3d(-0.5, 0, 4));
  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    EXPECT_EQ(CAcOpr::ESerialize(ar, points), 1);
    AcGePoint3dArray none;
    EXPECT_EQ(CAcOpr::ESerialize(ar, none), 1);  // the count alone
    // Closing flushes the archive's buffer into the file; before that the length checked below
    // could be short.
    ar.Close();
  }
  // 4 bytes of count and two points of 24 make 52, and the empty array adds another 4.
  ASSERT_EQ(out.GetLength(), sizeof bytes + 4);
  out.SeekToBegin();
  std::vector<unsigned char> written(sizeof bytes + 4);
  out.Read(written.data(), (UINT)written.size());
  EXPECT_EQ(0, memcmp(written.data(), bytes, sizeof bytes));
  EXPECT_EQ(std::vector<unsigned char>(written.end() - 4, written.end()), (std::vector<unsigned char>{0, 0, 0, 0}));

  // CMemFile takes a non-const buffer, but loading only reads it, and a buffer attached this way
  // stays the caller's.
  CMemFile in(const_cast<BYTE*>(bytes), sizeof bytes);
  AcGeVector3dArray vectors;
  vectors.append(AcGeVector3d(9, 9, 9));  // loading empties the array first
  {
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(CAcOpr::ESerialize(ar, vectors), 1);
  }
  ASSERT_EQ(vectors.length(), 2);
  // Bytes written for points load as vectors, so the two overloads share one format.
  EXPECT_EQ(vectors[1], AcGeVector3d(-0.5, 0, 4));

  // a truncated archive raises the archive's own exception
  CMemFile cut(const_cast<BYTE*>(bytes), 20);
  bool thrown = false;
  try {
    CArchive ar(&cut, CArchive::load);
    AcGePoint3dArray p;
    CAcOpr::ESerialize(ar, p);
  } catch (CArchiveException* e) {
    thrown = true;
    // MFC exceptions are caught by pointer, and the handler has to release them with Delete.
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

// The text has 150 + 150 = 300 characters, more than SetXdata accepts. The limit applies to what
// CAcOpr writes: reading a file and saving it again must neither cut nor split a longer item.
TEST(AcOprForeignXdata, LongTextItemsOfOtherProgramsSurviveAReadAndASave) {
  TempDir dir;
  const std::string in = dir.file("other.dxf"), out = dir.file("back.dxf");
  std::string log;
  ASSERT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.new('R2010')\n"
                      "doc.appids.new('OTHER_APP')\n"
                      "line = doc.modelspace().add_line((0, 0), (1, 1))\n"
                      "line.set_xdata('OTHER_APP', [(1000, 'x' * 150 + '中' * 150), (1070, 7)])\n"
                      "doc.saveas('" + in + "')\n",
                      log),
            0)
      << log;
  // Built without default contents, because readDwgFile fills the database. It belongs to no
  // document, so no lock is needed.
  AcDbDatabase db(false, true);
  ASSERT_EQ(db.readDwgFile(std::wstring(in.begin(), in.end()).c_str()), Acad::eOk);
  // the text reads whole
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  AcDbBlockTableRecordIterator it(ms, true, true);
  AcDbEntity* line = nullptr;
  ASSERT_EQ(it.getEntity(line, AcDb::kForRead), Acad::eOk);
  ms->close();
  CStringArray texts;
  EXPECT_EQ(CAcOpr::GetXdata(line, L"OTHER_APP", texts), 1);
  // The integer item 1070 also arrives as a text, which makes two entries.
  ASSERT_EQ(texts.GetSize(), 2);
  EXPECT_EQ(texts[0].GetLength(), 300);
  line->close();
  ASSERT_EQ(db.saveAs(std::wstring(out.begin(), out.end()).c_str()), Acad::eOk);
  log.clear();
  // The check is made by a separate DXF reader: a failed Python assert ends the script with a
  // nonzero code, and the log then shows what was read.
  EXPECT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.readfile('" + out + "')\n"
                      "line = doc.modelspace().query('LINE')[0]\n"
                      "x = line.get_xdata('OTHER_APP')\n"
                      "assert list(x) == [(1000, 'x' * 150 + '中' * 150), (1070, 7)], list(x)\n",
                      log),
            0)
      << log;
}
