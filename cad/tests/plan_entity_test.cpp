// The plan entity base (class descriptions, services, the view test, new
// unique ids for copies) and the plot range with its settings and filing.
#include <cmath>

#include "custom_support.h"

namespace {

// Holds the last message given to recordAbort. It stands at file level because the abort handler
// is a plain function that cannot capture a test's locals.
std::wstring g_abort;
// Returns instead of ending the process, so a test can go on after a forced mismatch and compare
// the message.
void recordAbort(const ACHAR* message) { g_abort = message; }

// Every test on this fixture starts with the plan classes registered and an untwisted view from
// the top, whatever the test before it unregistered or turned.
class PlanEntities : public CurrentDrawing {
protected:
  void SetUp() override {
    CurrentDrawing::SetUp();
    registerPlanClasses();
    view(AcGeVector3d(0, 0, 1), 0);
  }
  // Makes a 100 by 100 view current, which Is3dView then judges. A failed ASSERT in here leaves
  // only this helper, not the test calling it.
  void view(const AcGeVector3d& dir, double twist) {
    AcDbViewTableRecord v;
    v.setHeight(100);
    v.setWidth(100);
    v.setViewDirection(dir);
    v.setViewTwist(twist);
    ASSERT_EQ(Acad::eOk, acedSetCurrentView(&v, nullptr));
  }
  // Sets the unique id by hand before the range joins the model space, so tests can tell a known
  // id from a generated one.
  AcDbObjectId addRange(const wchar_t* uid) {
    auto* r = new AcDbPlotRange;
    r->m_sUniqueID = uid;
    return addToModel(db, r);
  }
  CString uidOf(AcDbObjectId id) {
    Open<AcDbPlan3D> p(id);
    return p ? p->GetUniqueID() : CString(L"<none>");
  }
};

}  // namespace

TEST_F(PlanEntities, ClassDescriptionsAsTheHostSeesThem) {
  struct Case {
    AcRxClass* cls;
    // The application names carry their quotation marks as part of the text, so the comparison
    // includes them.
    const wchar_t *name, *parent, *dxf, *app;
  } cases[] = {
      {AcDbPlan3D::desc(), L"AcDbPlan3D", L"AcDbCurve", L"AcDbPlan3D", L"\"AcDbPlan3D\""},
      {AcDbPlotRange::desc(), L"AcDbPlotRange", L"AcDbPlan3D", L"AcDbPlotRange", L"\"AcDbPlotRange\""},
  };
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, c.cls);
    EXPECT_EQ(std::wstring(c.name), c.cls->name());
    ASSERT_NE(nullptr, c.cls->myParent());
    EXPECT_EQ(std::wstring(c.parent), c.cls->myParent()->name());
    EXPECT_EQ(895, c.cls->proxyFlags());
    EXPECT_EQ(std::wstring(c.dxf), c.cls->dxfName());
    EXPECT_EQ(std::wstring(c.app), c.cls->appName());
    // Both lookups, by class name and by DXF name, must give the very same description object, not
    // merely one with equal names.
    EXPECT_EQ(c.cls, acrxClassDictionary->at(c.name));
    EXPECT_EQ(c.cls, acrxFindClassByDxfName(c.dxf));
  }
  // The creators make default objects of their class.
  AcRxObject* made = AcDbPlotRange::desc()->create();
  // The cast gives null for an object of another class, so the assertion after it guards the
  // member reads below.
  AcDbPlotRange* range = AcDbPlotRange::cast(made);
  ASSERT_NE(nullptr, range);
  EXPECT_TRUE(range->isKindOf(AcDbPlan3D::desc()));
  EXPECT_TRUE(range->isKindOf(AcDbCurve::desc()));
  EXPECT_EQ(1.0, range->m_dFactor);
  // Construction gives no unique id; the field stays empty until something sets it.
  EXPECT_TRUE(range->GetUniqueID().IsEmpty());
  delete made;
}

TEST_F(PlanEntities, RegisteringTwiceIsANoOpAndAnotherClassAborts) {
  // Keeps the pointer to show that both forms of rxInit leave the existing description in place
  // instead of making a second one.
  AcRxClass* first = AcDbPlan3D::desc();
  AcDbPlan3D::rxInit();
  AcDbPlan3D::rxInit(nullptr);
  EXPECT_EQ(first, AcDbPlan3D::desc());
  EXPECT_EQ(first, acrxClassDictionary->at(L"AcDbPlan3D"));
  // Another description under the same name ends the host.
  AcRxAbortHandler old = acrxSetAbortHandler(recordAbort);
  g_abort.clear();
  // atPut hands back the entry it replaces. It is kept so that the real description can be put
  // back afterwards; losing it would leave AcDbLine under this name for later tests.
  AcRxObject* mine = acrxClassDictionary->atPut(L"AcDbPlotRange", AcDbLine::desc());
  // rxInit now finds a description under its name that is not its own, and reports that through
  // the handler.
  AcDbPlotRange::rxInit();
  EXPECT_EQ(L"Class mismatch", g_abort);
  acrxClassDictionary->atPut(L"AcDbPlotRange", mine);
  acrxSetAbortHandler(old);
  g_abort.clear();
  AcDbPlotRange::rxInit();
  EXPECT_TRUE(g_abort.empty());
}

// Takes the registration apart by hand and builds it up again. The reload at the end also matters
// to the rest of the program, which shares the same dictionaries.
TEST_F(PlanEntities, ServicesAndClassesComeAndGoAsTheShellDoesIt) {
  ASSERT_NE(nullptr, acrxServiceDictionary->at(ACDBPLAN3D_DBXSERVICE));
  // Unload: the derived class first, then the base and its service.
  deleteAcRxClass(AcDbPlotRange::desc());
  // Deleting the description does not clear the class's own pointer to it, so this is done by
  // hand; otherwise desc() would return freed memory. The derived class goes first because its
  // description refers to the base as its parent.
  AcDbPlotRange::gpDesc = nullptr;
  deleteAcRxClass(AcDbPlan3D::desc());
  AcDbPlan3D::gpDesc = nullptr;
  // remove only takes the service out of the dictionary and returns it; the caller has to delete
  // it.
  delete acrxServiceDictionary->remove(ACDBPLAN3D_DBXSERVICE);
  EXPECT_EQ(nullptr, acrxClassDictionary->at(L"AcDbPlan3D"));
  EXPECT_EQ(nullptr, acrxServiceDictionary->at(ACDBPLAN3D_DBXSERVICE));
  EXPECT_EQ(nullptr, AcDbPlan3D::desc());
  // Load again.
  registerPlanClasses();
  ASSERT_NE(nullptr, AcDbPlan3D::desc());
  EXPECT_NE(nullptr, acrxServiceDictionary->at(ACDBPLAN3D_DBXSERVICE));
  // The derived class must be linked to the newly made base description, not to the deleted one.
  EXPECT_EQ(AcDbPlan3D::desc(), AcDbPlotRange::desc()->myParent());
}

TEST_F(PlanEntities, PlanViewsAndThe3dForm) {
  // The wanted answer is 0 only for a view straight from above in the world UCS. A twist of 1e-7
  // either way still counts as none, while 0.01 does not. A view from below is not a plan view,
  // though it too runs along Z.
  struct Case {
    const char* name;
    AcGeVector3d dir;
    double twist;
    bool userUcs;
    int want;
  } cases[] = {
      {"top", {0, 0, 1}, 0, false, 0},
      {"twist 1e-7", {0, 0, 1}, 1e-7, false, 0},
      {"twist -1e-7", {0, 0, 1}, -1e-7, false, 0},
      {"twist 0.01", {0, 0, 1}, 0.01, false, 1},
      {"user UCS", {0, 0, 1}, 0, true, 1},
      {"from below", {0, 0, -1}, 0, false, 1},
      {"south-east", {1, -1, 1}, 0, false, 1},
  };
  AcDbPlotRange e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view(c.dir, c.twist);
    // Only the origin moves, by 5 along X, and the axes stay those of the world: a shifted UCS
    // alone is enough for the answer 1.
    if (c.userUcs) ASSERT_EQ(Acad::eOk, db->setUcs(AcGePoint3d(5, 0, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis));
    EXPECT_EQ(c.want, e.Is3dView());
    // With a drawing context the regeneration type can overrule the view. Standard display follows
    // it, hiding, shading and rendering give 1, and exploding, proxy graphics and extents give 0.
    // So the top view still gives 1 when shaded, and the south-east view gives 0 when exploded.
    struct Regen {
      AcGiRegenType type;
      int want;
    } regens[] = {
        {kAcGiStandardDisplay, c.want},   {kAcGiHideOrShadeCommand, 1}, {kAcGiRenderCommand, 1},
        {kAcGiForExplode, 0},             {kAcGiSaveWorldDrawForProxy, 0}, {kAcGiForExtents, 0},
    };
    for (const Regen& r : regens) {
      AcGiRecordingDraw draw(r.type);
      EXPECT_EQ(r.want, e.Is3dView(&draw)) << (int)r.type;
    }
    // Back to the world UCS, or the cases after "user UCS" would give 1 for the wrong reason.
    db->setUcs(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis);
  }
}

// Follows one source range through a copy within the drawing, a copy into another drawing and a
// second copy, comparing the ids that come out.
TEST_F(PlanEntities, CopiesGetNewUniqueIdsAndTheSourceKeepsItsOwn) {
  AcDbObjectId src = addRange(L"SOURCE-ID");
  // COPY
  AcDbObjectIdArray ids;
  ids.append(src);
  AcDbIdMapping map;
  AcDbObjectId ms = db->modelSpaceId();
  ASSERT_EQ(Acad::eOk, db->deepCloneObjects(ids, ms, map));
  // The pair goes in with only its key, the source id; compute looks it up and fills in the id of
  // the clone.
  AcDbIdPair pair(src, AcDbObjectId(), false);
  ASSERT_TRUE(map.compute(pair));
  CString copy = uidOf(pair.value());
  // "SOURCE-ID" has 9 characters, so a length of 36 already shows that the text was not carried
  // over.
  EXPECT_EQ(36, copy.GetLength());
  EXPECT_NE(CString(L"SOURCE-ID"), copy);
  // WBLOCK into another drawing
  AcDbDatabase other(true, true);
  AcDbIdMapping wmap;
  AcDbObjectId oms = other.modelSpaceId();
  ASSERT_EQ(Acad::eOk, other.wblockCloneObjects(ids, oms, wmap, AcDb::kDrcIgnore));
  AcDbIdPair wpair(src, AcDbObjectId(), false);
  ASSERT_TRUE(wmap.compute(wpair));
  CString wcopy = uidOf(wpair.value());
  EXPECT_EQ(36, wcopy.GetLength());
  EXPECT_NE(copy, wcopy);
  // Checked after both kinds of cloning, so neither may have written the new id back into the
  // source.
  EXPECT_EQ(CString(L"SOURCE-ID"), uidOf(src));
  // A second copy differs from the first.
  AcDbIdMapping map2;
  ASSERT_EQ(Acad::eOk, db->deepCloneObjects(ids, ms, map2));
  AcDbIdPair pair2(src, AcDbObjectId(), false);
  ASSERT_TRUE(map2.compute(pair2));
  EXPECT_NE(copy, uidOf(pair2.value()));
}

// ---- plot settings ---------------------------------------------------------------

TEST(PlotSettings, DefaultsCopiesAndEquality) {
  CPlotRange def;
  EXPECT_EQ(1, def.m_bFirst);
  EXPECT_EQ(1, def.m_bSecond);
  // The default rectangle is an invalid one, which tells "no range chosen" from a real area.
  EXPECT_FALSE(def.m_rcRange.isValid());
  EXPECT_EQ(0.0, def.m_dFirst);
  EXPECT_EQ(0.0, def.m_dSecond);
  EXPECT_TRUE(def.m_sFirst.IsEmpty() && def.m_sSecond.IsEmpty() && def.m_sThird.IsEmpty());
  using Edit = void (*)(CPlotRange&);
  // Each case changes a single field, so a field left out of the comparison fails under its own
  // name. The value 1e-300 shows that numbers are compared without a tolerance, and "A" against
  // "a" that case counts.
  struct Case {
    const char* name;
    Edit edit;
  } cases[] = {
      {"first flag", [](CPlotRange& r) { r.m_bFirst = 0; }},
      {"rectangle", [](CPlotRange& r) { r.m_rcRange = JRect(0, 1, 1, 0); }},
      {"first number", [](CPlotRange& r) { r.m_dFirst = 1e-300; }},
      {"first text", [](CPlotRange& r) { r.m_sFirst = L"a"; }},
      {"second text case", [](CPlotRange& r) { r.m_sSecond = L"A"; }},
      {"third text", [](CPlotRange& r) { r.m_sThird = L"图框"; }},
      {"second flag", [](CPlotRange& r) { r.m_bSecond = 0; }},
      {"second number", [](CPlotRange& r) { r.m_dSecond = 0.5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlotRange a, b;
    // Both sides start with the same lower-case text, so the "second text case" edit leaves them
    // differing in case alone.
    a.m_sSecond = L"a";
    b.m_sSecond = L"a";
    c.edit(b);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
    CPlotRange copy(b);
    EXPECT_TRUE(copy == b);
    CPlotRange assigned;
    assigned = b;
    EXPECT_TRUE(assigned == b);
    // Assigning an object to itself must not clear its fields before copying them.
    assigned = assigned;
    EXPECT_TRUE(assigned == b);
    assigned.Reset();
    EXPECT_TRUE(assigned == CPlotRange());
  }

  CPlotDwg d;
  EXPECT_TRUE(d.m_sText.IsEmpty());
  EXPECT_EQ(1, d.m_nFirst);
  EXPECT_EQ(1, d.m_nSecond);
  EXPECT_EQ(0, d.m_aText.GetSize());
  // Lists are equal only with the same texts in the same order and case. An added empty text
  // counts too: one entry against two is unequal.
  struct DwgCase {
    std::vector<const wchar_t*> a, b;
    bool equal;
  } lists[] = {
      {{L"A1", L"A2"}, {L"A1", L"A2"}, true},
      {{L"A1", L"A2"}, {L"A2", L"A1"}, false},
      {{L"A1"}, {L"a1"}, false},
      {{L"A1"}, {L"A1", L""}, false},
      {{}, {}, true},
  };
  for (const DwgCase& c : lists) {
    CPlotDwg a, b;
    for (auto* s : c.a) a.m_aText.Add(s);
    for (auto* s : c.b) b.m_aText.Add(s);
    EXPECT_EQ(c.equal, a == b);
    EXPECT_EQ(!c.equal, a != b);
  }
  CPlotDwg a, b;
  a.m_aText.Add(L"x");
  b = a;
  EXPECT_TRUE(a == b);
  b.m_nSecond = 2;
  EXPECT_TRUE(a != b);
  // Starts again from an equal copy, so the next inequality comes from the text alone and not from
  // the number changed before.
  b = a;
  b.m_sText = L"T";
  EXPECT_TRUE(a != b);
  CPlotDwg c(b);
  EXPECT_TRUE(c == b);
  c = c;
  EXPECT_TRUE(c == b);
  c.Reset();
  EXPECT_TRUE(c == CPlotDwg());
}

namespace {
// Version 1 by hand: factor 2.5, flag 1, first flag 0, rectangle
// "1,4,3,2", first number 0.5, texts "A", "中", "", second flag 1, second
// number -1.
Bytes plotRangeFixture() {
  // The settings follow the common entity bytes. Numbers are little-endian: the version 1 is "01
  // 00", and 2.5, which is 0x4004000000000000, ends in "04 40". The second flag and second number
  // come after the texts, not beside the first ones. The middle text is given as its UTF-8 bytes.
  ByteWriter w;
  w.b = entityBaseBytes();
  w.hex("01 00")
      .hex("00 00 00 00 00 00 04 40")
      .hex("01")
      .hex("00")
      .str("1,4,3,2")
      .hex("00 00 00 00 00 00 e0 3f")
      .str("A")
      .str("\xe4\xb8\xad")
      .str("")
      .hex("01")
      .hex("00 00 00 00 00 00 f0 bf");
  return w.b;
}
}  // namespace

TEST(PlotRangeFiling, HandMadeVersionOneReadsAndWritesByteForByte) {
  const Bytes fixture = plotRangeFixture();
  AcDbPlotRange r;
  ASSERT_EQ(Acad::eOk, dwgRead(r, fixture));
  EXPECT_EQ(2.5, r.m_dFactor);
  EXPECT_EQ(1, r.m_bFlag);
  EXPECT_EQ(0, r.m_cRange.m_bFirst);
  EXPECT_TRUE(r.m_cRange.m_rcRange == JRect(1, 4, 3, 2));
  EXPECT_EQ(0.5, r.m_cRange.m_dFirst);
  EXPECT_EQ(CString(L"A"), r.m_cRange.m_sFirst);
  EXPECT_EQ(CString(L"中"), r.m_cRange.m_sSecond);
  EXPECT_TRUE(r.m_cRange.m_sThird.IsEmpty());
  EXPECT_EQ(1, r.m_cRange.m_bSecond);
  EXPECT_EQ(-1.0, r.m_cRange.m_dSecond);
  const Bytes again = dwgBytes(r);
  // Sizes are asserted first so that the loop below cannot run past the shorter buffer; the loop
  // then names each differing byte.
  ASSERT_EQ(fixture.size(), again.size());
  for (size_t i = 0; i < fixture.size(); i++) EXPECT_EQ(fixture[i], again[i]) << "byte " << i;
  // And a round trip of the defaults.
  AcDbPlotRange fresh, back;
  // A value other than the default, so that the 1.0 found afterwards must have come from the
  // stream.
  back.m_dFactor = 9;
  ASSERT_EQ(Acad::eOk, dwgRead(back, dwgBytes(fresh)));
  EXPECT_TRUE(back.m_cRange == CPlotRange());
  EXPECT_EQ(1.0, back.m_dFactor);
  EXPECT_EQ(dwgBytes(fresh), dwgBytes(back));
}

TEST(PlotRangeFiling, OtherVersionsAndCutStreams) {
  const Bytes base = entityBaseBytes();
  const Bytes fixture = plotRangeFixture();
  AcDbPlotRange filled;
  ASSERT_EQ(Acad::eOk, dwgRead(filled, fixture));
  // Version 0 holds no settings: the defaults.
  {
    ByteWriter w;
    w.b = base;
    w.hex("00 00");
    AcDbPlotRange r;
    // Filled from the fixture first, so reading version 0 has to reset the fields; an object left
    // untouched would still hold 2.5.
    ASSERT_EQ(Acad::eOk, dwgRead(r, fixture));
    ASSERT_EQ(Acad::eOk, dwgRead(r, w.b));
    EXPECT_TRUE(r.m_cRange == CPlotRange());
    EXPECT_EQ(1.0, r.m_dFactor);
    EXPECT_EQ(0, r.m_bFlag);
  }
  // Versions above 1 are refused with 301.
  for (unsigned v : {2u, 3u, 0xffffu}) {
    Bytes later = fixture;
    // The version sits right behind the common entity bytes, low byte first: 2 becomes 02 00 and
    // 0xffff becomes ff ff.
    later[base.size()] = (unsigned char)(v & 255);
    later[base.size() + 1] = (unsigned char)(v >> 8);
    AcDbPlotRange r;
    EXPECT_EQ(301, (int)dwgRead(r, later)) << v;
  }
  // A stream cut anywhere fails and leaves the settings as they were.
  for (size_t n = 0; n < fixture.size(); n++) {
    Bytes cut(fixture.begin(), fixture.begin() + n);
    AcDbPlotRange r;
    // 7 is neither the default 1.0 nor the fixture's 2.5, so both a reset and a half-done read
    // would show.
    r.m_dFactor = 7;
    r.m_cRange.m_sFirst = L"kept";
    EXPECT_NE(Acad::eOk, dwgRead(r, cut)) << n;
    EXPECT_EQ(7, r.m_dFactor) << n;
    EXPECT_EQ(CString(L"kept"), r.m_cRange.m_sFirst) << n;
  }
  // A string length beyond the stream fails without allocating it.
  ByteWriter huge;
  huge.b = base;
  // Version 1, factor 1.0, flag 0 and first flag 1 are all valid; then 0xfffffff0 stands where the
  // length of the rectangle's text belongs, with nothing behind it.
  huge.hex("01 00 00 00 00 00 00 00 f0 3f 00 01").u32(0xfffffff0u);
  AcDbPlotRange r;
  EXPECT_NE(Acad::eOk, dwgRead(r, huge.b));
}

TEST_F(PlanEntities, ThePlaceholderGeometry) {
  AcDbObjectId id = addRange(L"R");
  AcDbPlotRange r;
  // Near, far and not-a-number points get the same answers, so the result does not depend on the
  // point.
  for (auto p : {AcGePoint2d(0, 0), AcGePoint2d(1e6, -3), AcGePoint2d(NAN, 1)}) {
    EXPECT_EQ(0, r.isPtIn(p));
    EXPECT_EQ(-1, r.isPtOnBorder(p, 0.1));
    EXPECT_EQ(0, AcDbPlotRange::isPtIn(id, p));
    EXPECT_EQ(-1, AcDbPlotRange::isPtOnBorder(id, p, 0.1));
  }
  // Ids that are no plot range answer 0.
  AcDbObjectId line = addToModel(db, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
  // A null id and the id of a real line both give 0 for the border test, while a plot range gives
  // -1 there; callers can tell the two apart.
  for (AcDbObjectId other : {AcDbObjectId(), line}) {
    EXPECT_EQ(0, AcDbPlotRange::isPtIn(other, AcGePoint2d()));
    EXPECT_EQ(0, AcDbPlotRange::isPtOnBorder(other, AcGePoint2d(), 1));
  }
  // Starts at -1 so that the 0 below shows getArea wrote its result.
  double area = -1;
  EXPECT_EQ(Acad::eOk, r.getArea(area));
  EXPECT_EQ(0, area);
  // Forms: a polyline without vertices; the 3D form frees its plan form
  // whether regions came of it or not (sanitizer builds check the leak).
  AcArray<void*> plan = r.Create2dEntity(1);
  ASSERT_EQ(1, plan.length());
  // The array holds untyped pointers, so each goes back to AcDbEntity before the class check.
  auto* pl = AcDbPolyline::cast(static_cast<AcDbEntity*>(plan[0]));
  ASSERT_NE(nullptr, pl);
  EXPECT_EQ(0u, pl->numVerts());
  // The caller owns the forms and releases them through ClearCache; pl must not be used after
  // this.
  AcDbPlan3D::ClearCache(plan);
  AcArray<void*> solid = r.Create3dEntity();
  ASSERT_EQ(1, solid.length());
  EXPECT_NE(nullptr, AcDbPolyline::cast(static_cast<AcDbEntity*>(solid[0])));
  AcDbPlan3D::ClearCache(solid);
  AcArray<void*> now = r.Create();
  EXPECT_EQ(1, now.length());
  AcDbPlan3D::ClearCache(now);
  // Explode hands out the plan form; drawing and transforms change nothing.
  AcDbVoidPtrArray parts;
  EXPECT_EQ(Acad::eOk, r.explode(parts));
  ASSERT_EQ(1, parts.length());
  // The pointer array does not free what it holds, so the exploded part is deleted here.
  delete static_cast<AcDbEntity*>(parts[0]);
  EXPECT_EQ(Acad::eOk, r.transformBy(AcGeMatrix3d::translation(AcGeVector3d(5, 0, 0))));
  AcDbIntArray idx;
  // Index 0 names a grip the range does not have, as the empty grip list below shows, yet both
  // move calls must answer eOk.
  idx.append(0);
  EXPECT_EQ(Acad::eOk, r.moveGripPointsAt(idx, AcGeVector3d(1, 1, 0)));
  EXPECT_EQ(Acad::eOk, r.MOVESTRETCHPOINTSAT(idx, AcGeVector3d(1, 1, 0)));
  AcGiRecordingDraw draw;
  draw.drawEntity(&r);
  EXPECT_TRUE(draw.primitives().empty());
  AcGePoint3dArray snaps, grips;
  AcDbIntArray geom, modes;
  EXPECT_EQ(Acad::eOk, r.subGetOsnapPoints(AcDb::kOsModeEnd, 0, AcGePoint3d(), AcGePoint3d(), AcGeMatrix3d(), snaps, geom));
  EXPECT_EQ(0, snaps.length());
  EXPECT_EQ(Acad::eOk, r.subGripPoints(grips, modes, geom));
  EXPECT_EQ(0, grips.length());
}

// Writes a range with non-default settings to DXF and checks it twice: read back by this library,
// then by the ezdxf package for Python as an independent reader.
TEST_F(PlanEntities, PlotRangesKeepEveryFieldThroughADxfFile) {
  TempDir dir;
  AcDbPlotRange* r = new AcDbPlotRange;
  ASSERT_EQ(Acad::eOk, dwgRead(*r, plotRangeFixture()));
  r->setDatabaseDefaults(db);
  AcDbObjectId id = addToModel(db, r);
  std::wstring path = dir.wfile("range.dxf");
  ASSERT_EQ(Acad::eOk, db->saveAs(path.c_str(), false));
  // Built without default contents, as a database must be when a file is to be read into it.
  AcDbDatabase back(false, true);
  ASSERT_EQ(Acad::eOk, back.readDwgFile(path.c_str())) << back.lastError();
  auto ids = modelIds(&back);
  ASSERT_EQ(1u, ids.size());
  Open<AcDbPlotRange> got(ids[0]);
  ASSERT_TRUE(got);
  // The handle must survive the file as well, since other objects refer to an entity by it.
  EXPECT_EQ(id.handle(), got->handle());
  // A second object read from the same fixture gives the expected settings, so they need not be
  // listed again.
  AcDbPlotRange want;
  dwgRead(want, plotRangeFixture());
  EXPECT_TRUE(got->m_cRange == want.m_cRange);
  EXPECT_EQ(2.5, got->m_dFactor);
  EXPECT_EQ(1, got->m_bFlag);
  std::string out;
  // The script's own failure shows as a non-zero result, with its output as the message. The class
  // name is compared in upper case, so the check does not depend on how the file spells it.
  ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("range.dxf") +
                             "')\na = doc.audit()\nprint('ERRORS', len(a.errors))\n"
                             "print('CLASS', 'ACDBPLOTRANGE' in [c.dxf.name.upper() for c in doc.classes])\n",
                         out))
      << out;
  EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
  EXPECT_NE(std::string::npos, out.find("CLASS True")) << out;
}
