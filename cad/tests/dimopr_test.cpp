// CAcDimOpr: styles for drawing scales, arrow blocks, lookups; and the
// host's keeping of the blocks a style or a reference uses.
#include <gtest/gtest.h>

#include "AcDimOpr.h"
#include "dbdim.h"
#include "dbents.h"
#include "dbpl.h"
#include "ent_support.h"

namespace {
// Returns -1 when the table does not open, so a failed open cannot pass for an empty table.
// ArrowBlocks compares one count taken before an arrow is asked for with one taken after.
int blockCount(AcDbDatabase* db) {
  AcDbBlockTable* t = nullptr;
  if (db->getBlockTable(t, AcDb::kForRead) != Acad::eOk) return -1;
  int n = t->numRecords();
  t->close();
  return n;
}

// Every length here has a different value, so a length written to the wrong style variable gives a
// wrong number in StyleForAScale. The lengths are paper sizes, before a scale is applied.
JDimStyle paperStyle(const wchar_t* arrow) {
  JDimStyle s;
  s.m_sName = L"ZK";
  s.m_nTextColor = 3;
  s.m_dTextHeight = 3;
  s.m_sArrowBlock = arrow;
  s.m_dArrowSize = 2.5;
  s.m_dTickSize = 0.5;
  s.m_dDimLineExt = 1;
  s.m_dExtLineExt = 2;
  s.m_dTextVertPos = 0.25;
  s.m_dExtLineOffset = 0.75;
  s.m_dTextGap = 1.25;
  s.m_nDec = 1;
  s.m_nAngDec = 2;
  s.m_nTofl = 1;
  s.m_nSoxd = 0;
  s.m_nTih = 0;
  // A value other than 0 or 1, to show that this one is stored as an on/off flag: StyleForAScale
  // expects dimtoh to read back as 1, not 5.
  s.m_nToh = 5;
  s.m_nTix = 1;
  s.m_nJust = 2;
  s.m_nAtFit = 1;
  s.m_nTMove = 2;
  s.m_nZin = 8;
  s.m_nTad = 1;
  return s;
}
}  // namespace

class DimOpr : public CurrentDrawing {};

TEST_F(DimOpr, StyleForAScale) {
  AcDbObjectId song = trueTypeStyle(L"SONG");
  // The width factor 0.7 and the style id come back below as dimtfac and dimtxsty. The text size
  // 2.5 does not: dimtxt is 300, from the 3 in paperStyle times 100.
  CAcTextStyle text(2.5, 0.7, song);
  JDimStyle style = paperStyle(L"_DOT");
  CString name;
  int created = -1;
  // An empty name goes in and comes back as the name the style builds from the three factors.
  // Starting created at -1 shows that the call really writes it.
  AcDbObjectId id = CAcDimOpr::addDimStyle(style, text, 100, 100, 1, db, &name, &created);
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(created, 1);
  EXPECT_EQ(name, style.GetDimStyleName(100, 100, 1));
  {
    Open<AcDbDimStyleTableRecord> r(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(CString(r->name()), name);
    // The length factor is f1 / (f2 * f3), here 100 / (100 * 1) = 1.
    EXPECT_DOUBLE_EQ(r->dimlfac(), 1);
    EXPECT_EQ(r->dimtxsty(), song);
    EXPECT_DOUBLE_EQ(r->dimtfac(), 0.7);
    EXPECT_EQ(r->dimclrt(), 3);
    EXPECT_EQ(r->dimfit(), 3);
    EXPECT_EQ(r->dimblk(), AcDmUtil::findArrowId(L"_DOT", db));
    EXPECT_FALSE(r->dimblk().isNull());
    const double lengths[] = {r->dimtxt(), r->dimasz(), r->dimtsz(), r->dimdle(),
                              r->dimexe(), r->dimtvp(), r->dimexo(), r->dimgap()};
    // Paper length times 100, in the order of the array above: text 3 gives 300, arrow 2.5 gives
    // 250, tick 0.5 gives 50, and so on to the gap, 1.25 to 125.
    const double want[] = {300, 250, 50, 100, 200, 25, 75, 125};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(lengths[i], want[i], 1e-9) << i;
    const int flags[] = {r->dimtofl(), r->dimsoxd(), r->dimtih(), r->dimtoh(), r->dimtix()};
    const int wantFlags[] = {1, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(flags[i], wantFlags[i]) << i;
    // Unlike the flags, these keep their number as it is. The two precisions differ, 1 for lengths
    // and 2 for angles, so that a swap would show.
    const int stored[] = {r->dimjust(), r->dimatfit(), r->dimtmove(), r->dimzin(), r->dimtad(), r->dimdec(), r->dimadec()};
    const int wantStored[] = {2, 1, 2, 8, 1, 1, 2};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(stored[i], wantStored[i]) << i;
  }

  // Asked again with other values: the same style, untouched.
  JDimStyle other = paperStyle(L"_DOT");
  // If the existing style were rewritten, its arrow size would become 9 * 100 = 900. The check
  // below still finds 250.
  other.m_dArrowSize = 9;
  created = -1;
  EXPECT_EQ(CAcDimOpr::addDimStyle(other, text, 100, 100, 1, db, nullptr, &created), id);
  EXPECT_EQ(created, 0);
  {
    Open<AcDbDimStyleTableRecord> r(id);
    EXPECT_NEAR(r->dimasz(), 250, 1e-9);
  }

  // A zero f2 or f3 divides by 1; a given name is the one used.
  struct Case {
    double f1, f2, f3, lfac;
  };
  // Worked through: 50 / (1 * 2) = 25, 50 / (10 * 1) = 5 and 1 / (2 * 4) = 0.125. Each row makes
  // its own name, because a name already in the table would return the earlier style with its old
  // factor.
  for (const Case& c : {Case{50, 0, 2, 25}, Case{50, 10, 0, 5}, Case{1, 2, 4, 0.125}}) {
    CString given;
    given.Format(L"GIVEN_%g_%g_%g", c.f1, c.f2, c.f3);
    // A copy goes in, so that a name changed by the call would differ from the one given.
    CString asked = given;
    AcDbObjectId s = CAcDimOpr::addDimStyle(style, text, c.f1, c.f2, c.f3, db, &asked, nullptr);
    ASSERT_FALSE(s.isNull());
    EXPECT_EQ(asked, given);
    EXPECT_EQ(CAcDimOpr::GetDimStyleId(given, db), s);
    Open<AcDbDimStyleTableRecord> r(s);
    EXPECT_DOUBLE_EQ(r->dimlfac(), c.lfac);
  }
}

TEST_F(DimOpr, LookupsByPrefixAndName) {
  CAcTextStyle text(2.5, 1, AcDbObjectId());
  JDimStyle style = paperStyle(L"");
  AcDbObjectId a = CAcDimOpr::addDimStyle(style, text, 1, 1, 1, db, nullptr, nullptr);
  // The first name with one more character: a search for the first name as a prefix must find both
  // styles, while an exact lookup tells them apart.
  CString longer = style.GetDimStyleName(1, 1, 1) + L"0";
  AcDbObjectId b = CAcDimOpr::addDimStyle(style, text, 1, 1, 1, db, &longer, nullptr);
  AcDbObjectId c = CAcDimOpr::addDimStyle(style, text, 2, 2, 2, db, nullptr, nullptr);
  AcArray<AcDbObjectId> all = CAcDimOpr::GetDatabaseDimStyle(L"", db);
  EXPECT_GE(all.length(), 4);  // the drawing's own standard style too
  for (AcDbObjectId id : {a, b, c}) EXPECT_TRUE(all.contains(id));
  AcArray<AcDbObjectId> byWhole = CAcDimOpr::GetDatabaseDimStyle(style.GetDimStyleName(1, 1, 1), db);
  // The style for 2, 2, 2 is left out, and the two matches are expected in the order in which they
  // were added.
  ASSERT_EQ(byWhole.length(), 2);
  EXPECT_EQ(byWhole[0], a);
  EXPECT_EQ(byWhole[1], b);
  EXPECT_EQ(CAcDimOpr::GetDatabaseDimStyle(L"zk_", db).length(), 0);  // case counts
  EXPECT_EQ(CAcDimOpr::GetDimStyleId(style.GetDimStyleName(2, 2, 2), db), c);
  EXPECT_TRUE(CAcDimOpr::GetDimStyleId(L"ABSENT", db).isNull());
}

TEST_F(DimOpr, ArrowBlocks) {
  // A block of the drawing by its name.
  AcDbObjectId own;
  // The record comes back open. Left open, it would block the later opens for write that try to
  // erase this block.
  newBlockRecord(db, L"MYARROW", own)->close();
  EXPECT_EQ(CAcDimOpr::AddArrowId(L"MYARROW", db), own);
  // Predefined arrows are the host's.
  AcDbObjectId dot = CAcDimOpr::AddArrowId(L"_DOT", db);
  ASSERT_FALSE(dot.isNull());
  EXPECT_EQ(dot, AcDmUtil::findArrowId(L"_DOT", db));
  EXPECT_EQ(CAcDimOpr::AddArrowId(L"_DOT", db), dot);

  // An unknown name: one anonymous stroke block per name, no reference anywhere.
  size_t model = modelCount();
  // Counted after the _DOT calls, so a record made for that arrow is not taken for the stroke
  // block.
  int blocks = blockCount(db);
  AcDbObjectId user = CAcDimOpr::AddArrowId(L"STROKE", db);
  ASSERT_FALSE(user.isNull());
  // The block is anonymous, so the second request cannot find it by a block called STROKE. The
  // same id must still come back, or each style using this arrow would add another block.
  EXPECT_EQ(CAcDimOpr::AddArrowId(L"STROKE", db), user);
  EXPECT_EQ(blockCount(db), blocks + 1);
  EXPECT_EQ(modelCount(), model);
  AcDbObjectId other = CAcDimOpr::AddArrowId(L"OTHER", db);
  EXPECT_NE(other, user);
  {
    Open<AcDbBlockTableRecord> b(user);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isAnonymous());
    ASSERT_EQ(b->entityIds().size(), 1u);
    Open<AcDbPolyline> pl(b->entityIds()[0]);
    ASSERT_TRUE(pl);
    AcGePoint2d p0, p1;
    pl->getPointAt(0, p0);
    pl->getPointAt(1, p1);
    // The stroke is the diagonal of a 1 by 1 square centred on the block's origin, so the arrow
    // size can act directly as its scale.
    EXPECT_EQ(p0, AcGePoint2d(-0.5, -0.5));
    EXPECT_EQ(p1, AcGePoint2d(0.5, 0.5));
    double sw = 0, ew = 0;
    pl->getWidthsAt(0, sw, ew);
    EXPECT_DOUBLE_EQ(sw, 0.3);
    EXPECT_DOUBLE_EQ(ew, 0.3);
    // Color 0 is ByBlock: the stroke takes the color of whatever inserts the block.
    EXPECT_EQ(pl->colorIndex(), 0);
  }

  // The host keeps the blocks in use: a referenced definition is not erased,
  // purge keeps the block a style's DIMBLK names.
  AcDbObjectId ref = addToModel(db, new AcDbBlockReference(AcGePoint3d(0, 0, 0), own));
  {
    AcDbBlockTableRecord* b = nullptr;
    ASSERT_EQ(acdbOpenObject(b, own, AcDb::kForWrite), Acad::eOk);
    EXPECT_NE(b->erase(), Acad::eOk);
    EXPECT_FALSE(b->isErased());
    // The record stays open after the refused erase, so it has to be closed before the second
    // attempt below can open it for write.
    b->close();
  }
  JDimStyle style = paperStyle(L"STROKE");
  AcDbObjectId dimStyle = CAcDimOpr::addDimStyle(style, CAcTextStyle(), 1, 1, 1, db, nullptr, nullptr);
  AcDbObjectIdArray candidates;
  candidates.append(user);
  candidates.append(other);
  candidates.append(own);
  // The purge call erases nothing itself; it takes out of the array the ids that are still in use.
  // The style holds user through DIMBLK and the reference holds own, which leaves other.
  ASSERT_EQ(db->purge(candidates), Acad::eOk);
  EXPECT_EQ(candidates.length(), 1);
  EXPECT_EQ(candidates[0], other);
  {
    Open<AcDbDimStyleTableRecord> r(dimStyle);
    EXPECT_EQ(r->dimblk(), user);
  }
  // Once its reference is gone the definition may go.
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, ref, AcDb::kForWrite), Acad::eOk);
  e->erase();
  e->close();
  AcDbBlockTableRecord* b = nullptr;
  ASSERT_EQ(acdbOpenObject(b, own, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(b->erase(), Acad::eOk);
  b->close();
}
