// CAcJImage: block previews of a database, a drawing file, a selection and
// names; block statistics with their bill records, counted once by handle
// and drawing path.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AcJImage.h"
#include "AcOpr.h"
#include "BillRecord.h"
#include "BillStyle.h"
#include "JDatabase.h"
#include "JSysVar.h"
#include "dbents.h"
#include "dbsymtb.h"
#include "settings_support.h"
#include "temp_support.h"
#include "zkwin.h"

namespace {
// This must match the message shown by StatDatabaseBlock character for character, because the
// unsaved-drawing test compares the whole text.
const wchar_t* kUnsaved = L"你所统计的图纸没有保存，这将影响您统计图块的定位！";

// Keeps the order and the empty names, so a caller can check the sequence of the setups as well as
// their presence.
std::vector<std::wstring> namesOf(const ImageSetupArray& s) {
  std::vector<std::wstring> out;
  for (INT_PTR i = 0; i < s.GetSize(); ++i) out.push_back(s[i].m_sName.GetString());
  return out;
}
}  // namespace

// Every test starts with the same three blocks, and the image counts expected below follow from
// them: two for A (a line and a circle), one for B. The anonymous block is there to be left out of
// the previews.
class JImageStat : public SettingsDrawing {
protected:
  void SetUp() override {
    SettingsDrawing::SetUp();
    blockA = block(L"A", {new AcDbLine(P(0, 0), P(4, 0)), new AcDbCircle(P(2, 2), AcGeVector3d::kZAxis, 1)});
    blockB = block(L"B", {new AcDbLine(P(0, 0), P(0, 3))});
    anon = block(L"*U", {new AcDbLine(P(0, 0), P(1, 1))});
  }
  // Puts a reference to blk into model space at (x, 0). The defaults must be set before the layer,
  // since they set a layer too and would overwrite the one asked for. The named layer has to exist
  // already.
  AcDbObjectId ref(AcDbObjectId blk, double x, const wchar_t* layer = nullptr) {
    auto* r = new AcDbBlockReference(P(x, 0), blk);
    r->setDatabaseDefaults(db);
    if (layer) r->setLayer(layer);
    return addToModel(db, r);
  }
  AcDbObjectIdArray list(std::vector<AcDbObjectId> ids) {
    AcDbObjectIdArray out;
    for (auto id : ids) out.append(id);
    return out;
  }
  AcDbObjectId blockA, blockB, anon;
};

TEST_F(JImageStat, DatabasePreviewsByFlags) {
  {
    // Checks the precondition first: if the block were not anonymous, its absence from the
    // previews would prove nothing.
    Open<AcDbBlockTableRecord> r(anon);
    ASSERT_TRUE(r && r->isAnonymous());
  }
  // Gives model space exactly one entity, hence the single image expected for *Model_Space.
  addToModel(db, new AcDbLine(P(0, 0), P(9, 9)));
  // the empty paper space gives a setup without name and images
  struct {
    int star, model;
    bool hasModel;
    int count;
  } cases[] = {{0, 0, false, 2}, {0, 1, false, 2}, {1, 0, false, 3}, {1, 1, true, 4}};
  // A and B make the base count of 2. With star set, the unnamed paper space setup makes 3, and
  // with model set as well model space makes 4. The model flag alone adds nothing, so the second
  // case stays at 2.
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.star) + std::to_string(c.model));
    ImageSetupArray s;
    CAcJImage::LoadDatabaseImage(s, db, c.star, c.model, 0, 0);
    auto names = namesOf(s);
    auto has = [&](const wchar_t* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has(L"A") && has(L"B"));
    EXPECT_FALSE(has(L"*U"));
    EXPECT_EQ(c.hasModel, has(L"*Model_Space"));
    EXPECT_EQ(c.count, s.GetSize());
    for (INT_PTR i = 0; i < s.GetSize(); ++i) {
      EXPECT_EQ(1, s[i].m_nFlag1);
      EXPECT_EQ(1, s[i].m_nFlag2);
      if (s[i].m_sName == L"A") EXPECT_EQ(2, s[i].m_aImage.GetSize());
      if (s[i].m_sName == L"*Model_Space") EXPECT_EQ(1, s[i].m_aImage.GetSize());
    }
  }
}

// A drawing file read only for its pictures gives every block the images
// the same drawing gives in place (references walked through their blocks),
// and the drawing in place is left as it was.
TEST_F(JImageStat, FilePicturesMatchThePicturesInPlace) {
  // The references make the model space picture depend on nested blocks, which a drawing with
  // plain entities alone would not exercise.
  ref(blockA, 10);
  ref(blockB, 20);
  TempDir t;
  const std::string file = t.file("same.dwg");
  ASSERT_EQ(Acad::eOk, db->saveAs(std::wstring(file.begin(), file.end()).c_str()));
  ImageSetupArray fromFile, inPlace;
  CAcJImage::LoadDwgFileImage(fromFile, CString(file.c_str()), 1, 1, 0);
  CAcJImage::LoadDatabaseImage(inPlace, db, 1, 1, 0, 0);
  // Both lists must be equally long before the loop, which indexes them side by side and so also
  // requires the same order of blocks.
  ASSERT_EQ(inPlace.GetSize(), fromFile.GetSize());
  for (INT_PTR i = 0; i < inPlace.GetSize(); ++i) {
    SCOPED_TRACE(CStringA(inPlace[i].m_sName).GetString());
    EXPECT_EQ(inPlace[i].m_sName, fromFile[i].m_sName);
    ASSERT_EQ(inPlace[i].m_aImage.GetSize(), fromFile[i].m_aImage.GetSize());
    // Compares the extents of the whole picture, not each image. The small tolerance allows for
    // rounding on the way through the file.
    const JRect a = inPlace[i].m_aImage.GetRect(), b = fromFile[i].m_aImage.GetRect();
    EXPECT_NEAR(a.left, b.left, 1e-9);
    EXPECT_NEAR(a.right, b.right, 1e-9);
    EXPECT_NEAR(a.top, b.top, 1e-9);
    EXPECT_NEAR(a.bottom, b.bottom, 1e-9);
  }
  // A second reading in place after the file was loaded must give the same number of images per
  // block.
  ImageSetupArray again;
  CAcJImage::LoadDatabaseImage(again, db, 1, 1, 0, 0);
  ASSERT_EQ(inPlace.GetSize(), again.GetSize());
  for (INT_PTR i = 0; i < inPlace.GetSize(); ++i) EXPECT_EQ(inPlace[i].m_aImage.GetSize(), again[i].m_aImage.GetSize());
}

TEST_F(JImageStat, DrawingFilePreviewsAndMissingBlocks) {
  TempDir t;
  std::string file = t.file("blocks.dwg");
  ASSERT_EQ(Acad::eOk, db->saveAs(std::wstring(file.begin(), file.end()).c_str()));
  ImageSetupArray s;
  CAcJImage::LoadDwgFileImage(s, CString(file.c_str()), 1, 0, 0);
  auto names = namesOf(s);
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), L"A"));
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), L"B"));
  ImageSetupArray none;
  // A file that cannot be found leaves the list empty.
  CAcJImage::LoadDwgFileImage(none, CString(t.file("missing.dwg").c_str()), 1, 1, 0);
  EXPECT_EQ(0, none.GetSize());

  // a missing block still gives a setup, without name and images; empty names give none
  CStringArray wanted;
  wanted.Add(L"B");
  wanted.Add(L"");
  wanted.Add(L"NOPE");
  ImageSetupArray byName;
  CAcJImage::LoadBlockImage(byName, wanted, db, 0, 0);
  // Three names give two setups. The empty name is skipped without leaving a gap, so index 1
  // belongs to NOPE.
  ASSERT_EQ(2, byName.GetSize());
  EXPECT_EQ(L"B", std::wstring(byName[0].m_sName));
  EXPECT_EQ(1, byName[0].m_aImage.GetSize());
  EXPECT_TRUE(byName[1].m_sName.IsEmpty());
  EXPECT_EQ(0, byName[1].m_aImage.GetSize());
  EXPECT_EQ(1, byName[1].m_nFlag1);
  EXPECT_EQ(1, byName[1].m_nFlag2);
}

TEST_F(JImageStat, SelectionPreviewsEachBlockOnce) {
  AcDbObjectId line = addToModel(db, new AcDbLine(P(0, 0), P(1, 0)));
  // The selection holds each block twice and a line. Blocks come out in the order of their first
  // reference, B before A, which a list sorted by name would not give; the line adds nothing.
  AcDbObjectIdArray ids = list({ref(blockB, 0), line, ref(blockA, 10), ref(blockB, 20), ref(blockA, 30)});
  ImageSetupArray s;
  CAcJImage::LoadObjectIdImage(s, ids, db, 0, 0);
  EXPECT_EQ((std::vector<std::wstring>{L"B", L"A"}), namesOf(s));
}

TEST_F(JImageStat, StatisticsCountEachReferenceOnceWithItsBill) {
  addLayer(db, L"LOCKED");
  {
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db->getLayerTable(t, AcDb::kForRead));
    AcDbLayerTableRecord* l = nullptr;
    ASSERT_EQ(Acad::eOk, t->getAt(L"LOCKED", l, AcDb::kForWrite));
    l->setIsLocked(true);
    l->close();
    t->close();
  }
  // The fourth reference lies on the locked layer and must be counted like the others.
  AcDbObjectId a1 = ref(blockA, 0), a2 = ref(blockA, 10), b1 = ref(blockB, 20), a3 = ref(blockA, 30, L"LOCKED");
  addToModel(db, new AcDbLine(P(0, 0), P(1, 0)));
  BillRecord bom;
  BillItem item;
  item.m_sName = L"规格";
  item.m_sValue = L"DN50";
  bom.Add(item);
  // Only a2 carries a bill, so the record at index 1 gets one item and the one at index 0 stays
  // empty.
  ASSERT_TRUE(CAcOpr::SetXdata(bom, a2));

  TempDir t;
  std::string file = t.file("stat.dwg");
  // The saving comes after the references and the bill are in place. The entries carry this path,
  // and the later reading of the file has to find the same references by handle.
  ASSERT_EQ(Acad::eOk, db->saveAs(std::wstring(file.begin(), file.end()).c_str()));
  ImageSetupArray s;
  CBillParam bill;
  {
    ZkScriptedAnswers answers;
    CAcJImage::StatDatabaseBlock(s, bill, db, 1);
    EXPECT_TRUE(answers.shown().empty());  // a saved drawing gives no warning
  }
  ASSERT_EQ(4, s.GetSize());
  ASSERT_EQ(4, bill.arBillRecord.GetSize());
  // Entries follow the order in which the references were added. The two result arrays run in
  // parallel: entry i of s belongs to bill record i.
  AcDbObjectId order[] = {a1, a2, b1, a3};
  const wchar_t* blocks[] = {L"A", L"A", L"B", L"A"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(blocks[i], std::wstring(s[i].m_sName));
    EXPECT_EQ(1, s[i].m_nFlag1);
    EXPECT_EQ(1, s[i].m_nFlag2);
    EXPECT_DOUBLE_EQ(1.0, s[i].m_dValue);
    EXPECT_EQ(handleText(order[i]), std::string(CW2A(s[i].m_sHandle)));
    EXPECT_EQ(std::string(CW2A(CString(file.c_str()))), std::string(CW2A(s[i].m_sDwgPath)));
    // Index 2 is the reference to B with its one line; the others show A with two entities.
    EXPECT_EQ(i == 2 ? 1 : 2, s[i].m_aImage.GetSize());  // copies of the block's preview
  }
  EXPECT_EQ(L"LOCKED", std::wstring(s[3].m_sLayer));
  EXPECT_EQ(L"0", std::wstring(s[0].m_sLayer));
  ASSERT_EQ(1, bill.arBillRecord[1].GetSize());
  EXPECT_EQ(L"DN50", std::wstring(bill.arBillRecord[1][0].m_sValue));
  EXPECT_EQ(0, bill.arBillRecord[0].GetSize());
  // the copies are the entries' own
  ASSERT_NE(s[0].m_aImage[0], s[1].m_aImage[0]);

  // counted before: a second call adds nothing
  CAcJImage::StatDatabaseBlock(s, bill, db, 1);
  // The list is both result and memory: references whose handle and path are already in s are
  // passed over, and no bill record is added for them either.
  EXPECT_EQ(4, s.GetSize());
  EXPECT_EQ(4, bill.arBillRecord.GetSize());
  // the same file read again gives the same handles and path
  CAcJImage::StatDwgFileBlock(s, bill, CString(file.c_str()));
  EXPECT_EQ(4, s.GetSize());
}

TEST_F(JImageStat, BlockAttributesFollowTheSystemVariable) {
  AcDbObjectId withAtt;
  AcDbBlockTableRecord* rec = newBlockRecord(db, L"VALVE", withAtt);
  ASSERT_NE(rec, nullptr);
  // The definition belongs to the block, while the value comes from the attribute appended to the
  // reference below. Both use the tag T1.
  auto* def = new AcDbAttributeDefinition(P(0, 0), L"", L"T1", L"规格");
  rec->appendAcDbEntity(def);
  def->close();
  rec->close();
  AcDbObjectId r = ref(withAtt, 0);
  {
    // The reference was added without attributes, so it is opened again for writing to receive
    // one.
    AcDbBlockReference* open = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(open, r, AcDb::kForWrite));
    auto* att = new AcDbAttribute(P(0, 0), L"DN80", L"T1");
    open->appendAttribute(att);
    att->close();
    open->close();
  }
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    CJSysVar::SetVar(L"DWG_B_STATATT", mode);
    ImageSetupArray s;
    CBillParam bill;
    AcDbObjectIdArray ids = list({r});
    CAcJImage::StatObjectIdBlock(s, bill, ids, db, 0);
    ASSERT_EQ(1, bill.arBillRecord.GetSize());
    // The record exists in both modes; only its content follows the variable. Mode 1 gives one
    // item holding DN80, mode 0 gives none, so the mode itself is the expected count.
    EXPECT_EQ(mode, int(bill.arBillRecord[0].GetSize()));
    if (mode) EXPECT_EQ(L"DN80", std::wstring(bill.arBillRecord[0][0].m_sValue));
  }
  // The last pass of the loop left the variable at 0.
  CJSysVar::SetVar(L"DWG_B_STATATT", 1);
}

TEST_F(JImageStat, UnsavedDrawingWarnsAndLeavesPathsEmpty) {
  // A database that was never saved has no path to give. It does not belong to the fixture, so the
  // test deletes it itself.
  AcDbDatabase* fresh = new AcDbDatabase(true, true);
  AcDbObjectId blk = blockOf(fresh, L"A", {new AcDbLine(P(0, 0), P(4, 0))});
  auto* r = new AcDbBlockReference(P(0, 0), blk);
  r->setDatabaseDefaults(fresh);
  addToModel(fresh, r);
  ImageSetupArray s;
  CBillParam bill;
  {
    ZkScriptedAnswers answers;
    CAcJImage::StatDatabaseBlock(s, bill, fresh, 0);
    auto shown = answers.shown();
    // Exactly one warning, and it does not stop the counting: the reference still gets its entry
    // and picture.
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(kUnsaved, shown[0].text);
  }
  ASSERT_EQ(1, s.GetSize());
  EXPECT_TRUE(s[0].m_sDwgPath.IsEmpty());
  EXPECT_EQ(1, s[0].m_aImage.GetSize());
  delete fresh;
}
