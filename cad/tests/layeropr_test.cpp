// CAcLayerOpr: layers from names and JLayer values, reading back, freezing
// and switching, the held marker and the layers of nested blocks.
#include <gtest/gtest.h>

#include "AcEntAdd.h"
#include "AcLayerOpr.h"
#include "AcOpr.h"
#include "dbents.h"
#include "ent_support.h"

namespace {
struct LayerState {
  bool frozen, off;
};
LayerState stateOf(AcDbObjectId id) {
  Open<AcDbLayerTableRecord> r(id);
  EXPECT_TRUE(r);
  return r ? LayerState{r->isFrozen(), r->isOff()} : LayerState{false, false};
}
}  // namespace

class LayerOpr : public CurrentDrawing {
protected:
  AcDbObjectId layer(const wchar_t* name) { return CAcLayerOpr::AddLayer(name, 7, L"Continuous", db, 0, nullptr); }
  void setOff(AcDbObjectId id, bool off) {
    AcDbLayerTableRecord* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, id, AcDb::kForWrite), Acad::eOk);
    r->setIsOff(off);
    r->close();
  }
};

TEST_F(LayerOpr, AddSetGetAndFind) {
  int created = -1;
  AcDbObjectId a = CAcLayerOpr::AddLayer(L"A", 1, L"DASHED", db, 0, &created);
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(created, 1);
  EXPECT_EQ(CAcLayerOpr::GetLayerId(L"A", db), a);
  EXPECT_TRUE(CAcLayerOpr::GetLayerId(L"NOPE", db).isNull());

  struct Case {
    const char* what;
    int update;
    int wantColor;
    const wchar_t* wantLineType;
  };
  // The line type is loaded on demand; update 0 leaves the layer alone.
  for (const Case& c : {Case{"add", 0, 1, L"DASHED"}, Case{"set", 1, 5, L"CENTER"}}) {
    SCOPED_TRACE(c.what);
    JLayer value(L"key", L"A", 5, L"CENTER");
    created = -1;
    AcDbObjectId id = c.update ? CAcLayerOpr::SetLayer(value, db, &created) : CAcLayerOpr::AddLayer(value, db, &created);
    EXPECT_EQ(id, a);
    EXPECT_EQ(created, 0);
    JLayer back;
    back.m_sLineTypeDesc = L"untouched";
    CAcLayerOpr::GetLayer(back, id, db);
    EXPECT_EQ(back.m_sDesc, L"A");
    EXPECT_EQ(back.m_sName, L"A");
    EXPECT_EQ(back.m_nColor, c.wantColor);
    EXPECT_EQ(back.m_sLineType, c.wantLineType);
    EXPECT_EQ(back.m_sLineTypeDesc, L"untouched");
  }

  // Arrays: one new layer of three; only-new answers just it.
  JLayerArray three;
  three.Add(JLayer(L"k0", L"0", 7));
  three.Add(JLayer(L"k1", L"A", 2));
  three.Add(JLayer(L"k2", L"B", 3));
  AcDbObjectIdArray made = CAcLayerOpr::AddLayer(three, db, 1);
  ASSERT_EQ(made.length(), 1);
  EXPECT_EQ(made[0], CAcLayerOpr::GetLayerId(L"B", db));
  EXPECT_EQ(CAcLayerOpr::SetLayer(three, db, 0).length(), 3);

  JLayerArray withAbsent = three;
  withAbsent.Add(JLayer(L"k3", L"ABSENT", 1));
  EXPECT_EQ(CAcLayerOpr::FindLayer(withAbsent, db).length(), 3);
  EXPECT_EQ(CAcLayerOpr::FindLayer(withAbsent[1], db), a);

  JLayerArray all;
  all.Add(JLayer(L"first", L"kept", 1));
  AcDbObjectIdArray ids = CAcLayerOpr::GetLayer(all, db);
  ASSERT_EQ(all.GetSize(), ids.length() + 1);
  EXPECT_EQ(all[0].m_sName, L"kept");
  EXPECT_EQ(all[1].m_sName, L"0");
  EXPECT_EQ(all[2].m_sName, L"A");
  EXPECT_EQ(all[3].m_sName, L"B");
  EXPECT_EQ(all[3].m_nColor, 3);
}

TEST_F(LayerOpr, ShowLayerFreezesButNeverTheCurrentLayer) {
  AcDbObjectId zero = CAcLayerOpr::GetLayerId(L"0", db), a = layer(L"A"), b = layer(L"B");
  ASSERT_EQ(db->clayer(), zero);
  {
    AcDbLayerTableRecord* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, zero, AcDb::kForWrite), Acad::eOk);
    EXPECT_NE(r->setIsFrozen(true), Acad::eOk);
    EXPECT_FALSE(r->isFrozen());
    r->close();
  }
  AcDbObjectIdArray ids;
  ids.append(zero);
  ids.append(a);
  CAcLayerOpr::ShowLayer(ids, 0, db);
  struct Want {
    AcDbObjectId id;
    bool frozen, off;
  };
  for (const Want& w : {Want{zero, false, true}, Want{a, true, true}, Want{b, false, false}}) {
    LayerState s = stateOf(w.id);
    EXPECT_EQ(s.frozen, w.frozen);
    EXPECT_EQ(s.off, w.off);
  }
  AcDbObjectIdArray justA;
  justA.append(a);
  CAcLayerOpr::ShowLayer(justA, 1, db);
  EXPECT_FALSE(stateOf(a).frozen);
  EXPECT_FALSE(stateOf(a).off);
  EXPECT_TRUE(stateOf(zero).off);
  // An empty list thaws and switches on everything, whatever show says.
  AcDbObjectIdArray none;
  CAcLayerOpr::ShowLayer(ids, 0, db);
  CAcLayerOpr::ShowLayer(none, 0, db);
  for (AcDbObjectId id : {zero, a, b}) {
    EXPECT_FALSE(stateOf(id).frozen);
    EXPECT_FALSE(stateOf(id).off);
  }
}

TEST_F(LayerOpr, HeldMarkersAndSwitching) {
  AcDbObjectId a = layer(L"A"), b = layer(L"B"), c = layer(L"C");
  setOff(b, true);
  setOff(c, true);
  CStringArray names;
  CIntArray held;
  names.Add(L"C");
  held.Add(0);
  names.Add(L"A");
  held.Add(2);  // anything but 1 is not held
  CAcLayerOpr::SetAllLockLayer(names, held, db);
  CStringArray marker;
  ASSERT_TRUE(CAcOpr::GetXdata(a, L"ZK_LOCK", marker));
  EXPECT_EQ(marker[0], L"0");

  CStringArray gotNames;
  CIntArray gotHeld;
  CAcLayerOpr::GetAllLayerName(gotNames, gotHeld, db);
  ASSERT_EQ(gotNames.GetSize(), 4);
  ASSERT_EQ(gotHeld.GetSize(), 4);
  // 0 on, A marked 0, B off without a marker (not held: off is not locked), C off but marked 0.
  const wchar_t* wantNames[] = {L"0", L"A", L"B", L"C"};
  const int wantHeld[] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gotNames[i], wantNames[i]);
    EXPECT_EQ(gotHeld[i], wantHeld[i]) << i;
  }

  // Show true with A listed: A on, every layer not held off, B (ticked as held) stays off even when listed.
  gotHeld[2] = 1;
  AcDbObjectIdArray ids;
  ids.append(a);
  ids.append(b);
  CAcLayerOpr::SetAllShowLayer(gotNames, gotHeld, ids, true, db);
  AcDbObjectId zero = CAcLayerOpr::GetLayerId(L"0", db);
  EXPECT_TRUE(stateOf(zero).off);
  EXPECT_FALSE(stateOf(a).off);
  EXPECT_TRUE(stateOf(b).off);
  EXPECT_TRUE(stateOf(c).off);
  // Show false switches the listed ones off; an empty list switches all on but the kept.
  CStringArray kept;
  kept.Add(L"C");
  AcDbObjectIdArray none;
  CAcLayerOpr::SetAllShowLayer(kept, none, false, db);
  EXPECT_FALSE(stateOf(zero).off);
  EXPECT_FALSE(stateOf(b).off);
  EXPECT_TRUE(stateOf(c).off);
  AcDbObjectIdArray justA;
  justA.append(a);
  CAcLayerOpr::SetAllShowLayer(kept, justA, false, db);
  EXPECT_TRUE(stateOf(a).off);
  EXPECT_FALSE(stateOf(b).off);
  EXPECT_FALSE(stateOf(a).frozen);
}

TEST_F(LayerOpr, LayersOfNestedBlocksInOrderOnce) {
  AcDbObjectId zero = CAcLayerOpr::GetLayerId(L"0", db), a = layer(L"A"), b = layer(L"B");
  AcDbObjectId inner, outer;
  AcDbBlockTableRecord* rec = newBlockRecord(db, L"INNER", inner);
  auto* lb = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  lb->setLayer(b);
  rec->appendAcDbEntity(lb);
  lb->close();
  rec->close();
  rec = newBlockRecord(db, L"OUTER", outer);
  auto* la = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  la->setLayer(a);
  rec->appendAcDbEntity(la);
  la->close();
  auto* nested = new AcDbBlockReference(AcGePoint3d(0, 0, 0), inner);
  nested->setLayer(a);
  rec->appendAcDbEntity(nested);
  nested->close();
  auto* self = new AcDbBlockReference(AcGePoint3d(0, 0, 0), outer);  // a damaged drawing
  self->setLayer(b);
  // (The database may refuse a block that inserts itself: then it is ours.)
  if (rec->appendAcDbEntity(self) == Acad::eOk)
    self->close();
  else
    delete self;
  rec->close();

  AcDbBlockReference ref(AcGePoint3d(0, 0, 0), outer);
  ref.setLayer(zero);
  AcDbObjectIdArray ids;
  CAcLayerOpr::GetLayerId(ids, &ref);
  EXPECT_EQ(vec(ids), (std::vector<AcDbObjectId>{zero, a, b}));
  CAcLayerOpr::GetLayerId(ids, &ref);
  EXPECT_EQ(ids.length(), 3);
}
