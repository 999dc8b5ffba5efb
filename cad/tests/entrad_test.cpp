// The entity flasher on the injectable clock: saved and restored
// properties, blink steps in the redraw log, renewals, expiry (also across
// the wrap of the tick count), stopping all, and the module's unload.
#include "rxmfcapi.h"  // the window layer first

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AcEntRad.h"
#include "AcOpr.h"
#include "aced.h"
#include "acedads.h"
#include "actrans.h"
#include "dbents.h"
#include "ent_support.h"
#include "wndzk.h"
#include "zkwin.h"

namespace {
// Counts commands started by the host while the flasher works.
class CommandWatch : public AcEditorReactor {
public:
  // The count must still be zero in TearDown, so a command started at any point between SetUp and
  // the final restore fails the test that caused it.
  void commandWillStart(const ACHAR*) override { ++started; }
  int started = 0;
};

// Returns "?" when the variable cannot be read or is not a string, so a failed read cannot pass
// for the empty string that step() expects.
std::wstring cmdNames() {
  resbuf rb{};
  if (acedGetVar(L"CMDNAMES", &rb) != RTNORM || rb.restype != RTSTR) return L"?";
  std::wstring s = rb.resval.rstring ? rb.resval.rstring : L"";
  // acedGetVar hands over an allocated string. It is freed here only after s has taken its copy.
  acad_free(rb.resval.rstring);
  return s;
}

std::wstring linetypeOf(AcDbObjectId id) {
  Open<AcDbEntity> e(id);
  return e ? std::wstring(e->linetype().kwszPtr()) : L"?";
}

// Gives -1 both when the entity does not open as a polyline and when it has no single constant
// width, so neither case can match a real width.
double constWidthOf(AcDbObjectId id) {
  Open<AcDbPolyline> p(id);
  double w = -1;
  if (!p || p->getConstantWidth(w) != Acad::eOk) return -1;
  return w;
}

// Flattens the widths to start, end, start, end and so on: three vertices give six numbers. An
// entity that does not open as a polyline gives an empty list.
std::vector<double> widthsOf(AcDbObjectId id) {
  Open<AcDbPolyline> p(id);
  std::vector<double> w;
  for (unsigned int i = 0; p && i < p->numVerts(); ++i) {
    double s, e;
    p->getWidthsAt(i, s, e);
    w.push_back(s);
    w.push_back(e);
  }
  return w;
}

// Narrows the handle character by character, which loses nothing because a handle is written in
// hexadecimal digits. The Python script uses the result as its key into the entity database.
std::string hex(AcDbObjectId id) {
  std::wstring w = id.handle().toString().c_str();
  return std::string(w.begin(), w.end());
}

// Equals TimerInterval(3.0), so one step() spans one timer period. The step counts expected below,
// such as 7 for 1000 ms, all rest on this value.
const DWORD kInterval = 166;

}  // namespace

// Fixture that gives each test a drawing, a fixed clock and an empty redraw log. The flasher
// itself is one shared instance, so SetUp checks that no timer is left over and TearDown empties
// the flasher again.
class Flasher : public CurrentDrawing {
protected:
  void SetUp() override {
    CurrentDrawing::SetUp();
    // Ticks start at 1000000, far below the wrap at 4294967296, so only the tests that set the
    // clock themselves come near it.
    ZkSetClockOverride(0, 1000000);
    acedHostRedrawLog().clear();
    acedEditor->addReactor(&watch);
    ASSERT_EQ(CAcEntRad::IsTimerRunning(), 0);
    addLinetype(L"DASHED");
  }
  void TearDown() override {
    // Runs first, while the drawing still exists, so that entities still flashing can be restored.
    // The watch is removed afterwards and therefore also sees anything this call starts.
    CAcEntRad::Instance().EndAllRadiance();
    acedEditor->removeReactor(&watch);
    EXPECT_EQ(watch.started, 0) << "no command may run for the flasher";
    ZkClearClockOverride();
    CurrentDrawing::TearDown();
  }
  void addLinetype(const wchar_t* name) {
    AcDbLinetypeTable* t = nullptr;
    ASSERT_EQ(db->getLinetypeTable(t, AcDb::kForWrite), Acad::eOk);
    auto* r = new AcDbLinetypeTableRecord;
    r->setName(name);
    ASSERT_EQ(t->add(r), Acad::eOk);
    r->close();
    t->close();
  }
  // The defaults, colour 3 and DASHED, differ from the flash values used below (colours 1, 2 and
  // 6, linetype Continuous), so a property that was not restored shows up.
  AcDbObjectId line(double y, int colour = 3, const wchar_t* linetype = L"DASHED") {
    auto* l = new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0));
    l->setDatabaseDefaults(db);
    l->setColorIndex((Adesk::UInt16)colour);
    AcDbObjectId id = addToModel(db, l);
    // The linetype is set by name once the line is in the drawing, whose table got DASHED in
    // SetUp. Passing null leaves the linetype from the database defaults.
    if (linetype) {
      AcDbEntity* e = nullptr;
      EXPECT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
      EXPECT_EQ(e->setLinetype(linetype), Acad::eOk);
      e->close();
    }
    return id;
  }
  // A lightweight polyline; widths per vertex (start, end) or one constant.
  AcDbObjectId lwpoly(std::vector<double> widths, double constant = 0) {
    auto* p = new AcDbPolyline;
    for (unsigned int i = 0; i < 3; ++i) p->addVertexAt(i, AcGePoint2d(i * 5.0, (i % 2) * 5.0));
    // The constant width goes first because it applies to the whole polyline; set after the loop,
    // it would overwrite the widths per vertex. An empty list skips the loop and leaves the
    // constant.
    p->setConstantWidth(constant);
    for (unsigned int i = 0; 2 * i + 1 < widths.size(); ++i) p->setWidthsAt(i, widths[2 * i], widths[2 * i + 1]);
    p->setDatabaseDefaults(db);
    return addToModel(db, p);
  }
  AcDbObjectId poly2d(double width) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(5, 5, 0));
    pts.append(AcGePoint3d(10, 0, 0));
    auto* p = new AcDb2dPolyline(AcDb2dPolyline::k2dSimplePoly, pts, 0, false, width, width);
    p->setDatabaseDefaults(db);
    return addToModel(db, p);
  }
  AcDbObjectId insert() {
    auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
    AcDbObjectId blk = block(L"MARK", {l});
    auto* r = new AcDbBlockReference(AcGePoint3d(20, 20, 0), blk);
    r->setDatabaseDefaults(db);
    return addToModel(db, r);
  }
  // Fills an argument instead of returning the name because ASSERT_EQ can only be used in a
  // function returning void.
  static void nameOf(AcDbObjectId id, ads_name n) { ASSERT_EQ(acdbGetAdsName(n, id), Acad::eOk); }
  // Returns the id RadianceEnt gives the request. A colour of -1 and a null linetype leave those
  // properties as they are.
  int flash(AcDbObjectId id, int colour = 1, const wchar_t* linetype = nullptr, double width = 0,
            unsigned long duration = 1000) {
    ads_name n;
    nameOf(id, n);
    return CAcEntRad::Instance().RadianceEnt(n, colour, linetype, width, duration);
  }
  int records() { return CAcEntRad::Instance().GetCount(); }
  const CAcEntRadInfo& record(int i) { return CAcEntRad::Instance().GetAt(i); }
  // One timer step; checks what must hold at every point.
  void step() {
    // Moves the clock on by one interval and pumps messages, so the timer's work is done by the
    // time this returns and the checks below see its result.
    ZkAdvanceAndPump(kInterval);
    // The manager can be null when no drawing is open, as in the test that closes all documents,
    // hence the guard.
    if (AcDbTransactionManager* tm = actrTransactionManager) EXPECT_EQ(tm->numActiveTransactions(), 0);
    EXPECT_EQ(cmdNames(), L"");
  }
  // Steps until the record count drops below count; the number of steps.
  int stepsUntilFewer(int count, int limit = 100) {
    // The step in which the record goes is counted, so 1 means the very next step. The limit of
    // 100 steps, 16.6 seconds of clock time, turns a record that never ends into -1 instead of a
    // hang.
    for (int n = 1; n <= limit; ++n) {
      step();
      if (records() < count) return n;
    }
    return -1;
  }
  CommandWatch watch;
};

TEST(FlasherTiming, IntervalIsHalfThePeriodOfTheRate) {
  struct Case {
    double rate;
    unsigned int interval;
  } cases[] = {
      {3.0, 166},     // 333 ms a blink
      {1.0, 500},
      {10.0, 50},     // period 100
      {19.0, 26},     // period 52.6 truncated to 52
      {19.9, 300},    // period 50.25 truncated to 50: too short, the default 600
      {20.0, 300},
      {0.0, 300},     // no rate: the default
      {0.0001, 300},  // not above 0.0001
      {-2.0, 300},
  };
  // The period is 1000 divided by the rate, truncated, and the interval is half of that: 1000 / 19
  // gives 52, then 26. A period of 52 is still accepted, while 50 falls back to the default.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(CAcEntRad::TimerInterval(c.rate), c.interval);
  }
}

TEST_F(Flasher, RequestSavesFlashPropertiesAndRestoresThemAtExpiry) {
  struct Case {
    const char* what;
    AcDbObjectId id;
    int colour;
    const wchar_t* linetype;
    double width;
    int type;
    int colourDuring, colourAfter;
    const wchar_t *linetypeDuring, *linetypeAfter;
    std::vector<double> widthsDuring, widthsAfter;
  };
  // Only the line has a colour and linetype of its own. The other three stay ByLayer, which is
  // colour index 256, and must come back as ByLayer and not as a resolved colour.
  AcDbObjectId l = line(0), ref = insert(), pl = lwpoly({}, 0.5), vary = lwpoly({0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  std::vector<Case> cases = {
      {"line, colour and linetype", l, 1, L"Continuous", 3.0, 2, 1, 3, L"Continuous", L"DASHED", {}, {}},
      {"block reference, colour only", ref, 1, nullptr, 3.0, 0, 1, 256, L"ByLayer", L"ByLayer", {}, {}},
      {"constant-width polyline", pl, 5, L"Continuous", 3.0, 1, 5, 256, L"Continuous", L"ByLayer",
       std::vector<double>(6, 3.0), std::vector<double>(6, 0.5)},
      {"polyline of varying widths", vary, -1, nullptr, 2.0, 1, 256, 256, L"ByLayer", L"ByLayer",
       std::vector<double>(6, 2.0), {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
  };
  // Each case waits for its record to expire, so the next one starts with an empty flasher and can
  // rely on record(0).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int id = flash(c.id, c.colour, c.linetype, c.width);
    EXPECT_GT(id, 0);
    ASSERT_EQ(records(), 1);
    // The width of 3.0 is also passed for the line and the block reference, which have no width;
    // only the polylines, type 1, are checked for it.
    EXPECT_EQ(record(0).m_nEntType, c.type);
    EXPECT_EQ(record(0).m_nRefCount, 1);
    EXPECT_EQ(record(0).m_nDrawState, 1);
    EXPECT_EQ(record(0).m_nDuration, 1000u);
    EXPECT_EQ(record(0).m_nId, id);
    EXPECT_EQ(CAcEntRad::IsTimerRunning(), 1);
    EXPECT_EQ(colorOf(c.id), c.colourDuring);
    EXPECT_EQ(linetypeOf(c.id), c.linetypeDuring);
    if (!c.widthsDuring.empty()) EXPECT_EQ(widthsOf(c.id), c.widthsDuring);
    // Another entity drawn after it: restoring brings it to the front.
    AcDbObjectId later = line(50);
    EXPECT_NE(modelIds(db).back(), c.id);

    // Six steps reach 996 ms, just short of the 1000 requested; the seventh reaches 1162 ms and
    // ends the record.
    int n = stepsUntilFewer(1);
    EXPECT_EQ(n, 7);  // the first step at or past 1000 ms: 7 x 166
    EXPECT_EQ(colorOf(c.id), c.colourAfter);
    EXPECT_EQ(linetypeOf(c.id), c.linetypeAfter);
    if (!c.widthsAfter.empty()) EXPECT_EQ(widthsOf(c.id), c.widthsAfter);
    EXPECT_EQ(modelIds(db).back(), c.id);
    (void)later;
  }
}

TEST_F(Flasher, TwoDimensionalPolylineGetsItsWidthBack) {
  AcDbObjectId p = poly2d(0.25);
  flash(p, 2, nullptr, 3.0);
  {
    // The braces close this read before StopAllRadiance, which has to open the same polyline for
    // writing.
    Open<AcDb2dPolyline> pl(p);
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->defaultStartWidth(), 3.0);
  }
  CAcEntRad::Instance().StopAllRadiance();
  Open<AcDb2dPolyline> pl(p);
  ASSERT_TRUE(pl);
  EXPECT_EQ(pl->defaultStartWidth(), 0.25);
  EXPECT_EQ(pl->defaultEndWidth(), 0.25);
  // This kind of polyline keeps widths in its defaults and also in every vertex, so both places
  // are checked. The caller owns the iterator and deletes it.
  AcDbObjectIterator* it = pl->vertexIterator();
  int vertices = 0;
  for (it->start(); !it->done(); it->step(), ++vertices) {
    Open<AcDb2dVertex> v(it->objectId());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->startWidth(), 0.25);
    EXPECT_EQ(v->endWidth(), 0.25);
  }
  delete it;
  // Without this count, an iterator that yields nothing would skip every vertex check and still
  // pass.
  EXPECT_EQ(vertices, 3);
}

TEST_F(Flasher, TrueColourComesBackWhole) {
  AcDbObjectId l = line(0);
  {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, l, AcDb::kForWrite), Acad::eOk);
    AcCmColor c;
    c.setRGB(10, 20, 30);
    e->setColor(c);
    e->close();
  }
  // The flash replaces an RGB colour with index 1. Saving only a colour index would lose the
  // original, so the restored colour must be RGB again: 10, 20, 30 is 0x0A, 0x14, 0x1E.
  flash(l, 1);
  EXPECT_EQ(colorOf(l), 1);
  CAcEntRad::Instance().StopAllRadiance();
  Open<AcDbEntity> e(l);
  EXPECT_TRUE(e->color().isByColor());
  EXPECT_EQ(e->color().rgb(), 0x0A141Eu);
}

TEST_F(Flasher, StepsHideAndShowInTurnThenRedrawTheScreen) {
  AcDbObjectId l = line(0);
  // Eight steps take 1328 ms, so with 3000 ms the record cannot expire during the loop and add the
  // redraws of a restore to the log.
  flash(l, 1, nullptr, 0, 3000);
  acedHostRedrawLog().clear();
  // Per step: the entity's change (hide 2 or show 1, then unhighlight 4)
  // when it changes, and the whole screen (0) last.
  std::vector<int> changes;
  for (int s = 0; s < 8; ++s) {
    // Cleared before every step so that the entries read below belong to that step alone.
    acedHostRedrawLog().clear();
    step();
    const auto& log = acedHostRedrawLog();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().id.isNull());
    EXPECT_EQ(log.back().mode, 0);
    // A step may leave the entity as it is and redraw only the screen. The check after the loop
    // allows this for at most one of the eight steps.
    if (log.size() == 1) continue;
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].id, l);
    EXPECT_EQ(log[1].id, l);
    EXPECT_EQ(log[1].mode, 4);
    changes.push_back(log[0].mode);
  }
  // The first change hides what was shown; then shown and hidden in turn.
  ASSERT_GE(changes.size(), 7u);
  for (size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(changes[i], i % 2 == 0 ? 2 : 1) << i;
}

TEST_F(Flasher, RenewalsShareOneRecordAndExpireByTheirCount) {
  struct Case {
    int requests;
    int expiredStepsToEnd;  // expired steps until the record goes
  } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}};
  // More requests hold the record for more expired steps, but the first renewal adds none: one or
  // two requests end at the first expired step, three at the second, four at the third.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requests);
    AcDbObjectId l = line(c.requests);
    int first = flash(l, 1, L"Continuous");
    for (int i = 1; i < c.requests; ++i) {
      step();
      // Asks for another colour and a shorter time. Only the time is taken over; the colour of the
      // first request stays on the entity and its saved properties are not saved again.
      int id = flash(l, 6, nullptr, 0, 500);
      EXPECT_EQ(id, first + i);
      ASSERT_EQ(records(), 1);
      EXPECT_EQ(record(0).m_nRefCount, i + 1);
      EXPECT_EQ(record(0).m_nDuration, 500u);
      EXPECT_EQ(record(0).m_nStart, (unsigned int)GetTickCount());  // the time starts again
      EXPECT_EQ(record(0).m_nId, id);
      EXPECT_EQ(record(0).m_nSavedColor, 3);  // kept from the first request
      EXPECT_EQ(colorOf(l), 1);                // the first request's colour stays
    }
    // Copied before the loop because the record is gone by the time the last comparison needs
    // them.
    DWORD latest = record(0).m_nStart, duration = record(0).m_nDuration;
    int expiredSteps = 0;
    for (int guard = 0; guard < 60 && records() > 0; ++guard) {
      step();
      // Checked after the step, so the step that removes the record is counted too. With 500 ms,
      // three steps give 498 and do not count; the fourth, at 664, is the first expired one.
      if ((DWORD)GetTickCount() - latest >= duration) ++expiredSteps;
    }
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(expiredSteps, c.expiredStepsToEnd);
    EXPECT_EQ(colorOf(l), 3);
    EXPECT_EQ(linetypeOf(l), L"DASHED");
  }
}

TEST_F(Flasher, DurationZeroMeansThreeSeconds) {
  AcDbObjectId l = line(0);
  flash(l, 1, nullptr, 0, 0);
  ASSERT_EQ(records(), 1);
  EXPECT_EQ(record(0).m_nDuration, 3000u);
  // Eighteen steps give 2988 ms, which is still too early.
  EXPECT_EQ(stepsUntilFewer(1), 19);  // 19 x 166 = 3154, the first step past 3000
}

TEST_F(Flasher, TheWrapOfTheTickCountChangesNothing) {
  const ULONGLONG wrap = 1ull << 32;
  // The starts place the wrap at different points of the flash: wrap - 1 crosses it in the first
  // step, wrap - 300 in the second, and wrap - 1000 only in the seventh, the one that expires.
  // With wrap + 5 the 32-bit count has already begun again.
  for (ULONGLONG start : {ULONGLONG(1000000), wrap - 300, wrap - 1, wrap - 1000, wrap + 5}) {
    SCOPED_TRACE(start);
    ZkSetClockOverride(0, start);
    AcDbObjectId l = line(0);
    flash(l, 1, nullptr, 0, 1000);
    EXPECT_EQ(stepsUntilFewer(1), 7);
    EXPECT_EQ(colorOf(l), 3);
    step();  // the timer finds nothing and stops
    EXPECT_EQ(CAcEntRad::IsTimerRunning(), 0);
  }
}

TEST_F(Flasher, StopAllRestoresAtOnceAndTheNextStepStopsTheTimer) {
  AcDbObjectId a = line(0), b = lwpoly({}, 0.5);
  flash(a, 1, L"Continuous");
  flash(b, 2, nullptr, 3.0);
  // Two steps are enough to reach the hidden state, since at most one step passes without a
  // change. Stopping while hidden is the harder case, because the entities must also be made
  // visible again.
  for (int i = 0; i < 2 && record(0).m_nDrawState != 2; ++i) step();
  ASSERT_EQ(records(), 2);
  ASSERT_EQ(record(0).m_nDrawState, 2);  // hidden now
  ASSERT_EQ(record(1).m_nDrawState, 2);
  acedHostRedrawLog().clear();
  CAcOpr::StopAllEntsRadiance();
  EXPECT_EQ(records(), 0);
  EXPECT_EQ(colorOf(a), 3);
  EXPECT_EQ(linetypeOf(a), L"DASHED");
  EXPECT_EQ(constWidthOf(b), 0.5);
  // Both shown again at once.
  int shown = 0;
  for (const auto& r : acedHostRedrawLog()) shown += (r.mode == 1 && (r.id == a || r.id == b)) ? 1 : 0;
  EXPECT_EQ(shown, 2);
  // Stopping all removes the records but leaves the timer alone; the next step finds no records
  // and stops it. EndAllRadiance, used at unload, kills it directly.
  EXPECT_EQ(CAcEntRad::IsTimerRunning(), 1);
  step();
  EXPECT_EQ(CAcEntRad::IsTimerRunning(), 0);
}

TEST_F(Flasher, UnloadWhileFlashingLeavesNoFlashPropertyInTheDrawing) {
  AcDbObjectId l = line(0), p = lwpoly({}, 0.5), v = lwpoly({0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  flash(l, 1, L"Continuous", 3.0, 5000);
  flash(p, 1, L"Continuous", 3.0, 5000);
  flash(v, 1, L"Continuous", 3.0, 5000);
  // One step puts the flash in progress, so the unload does not act on a state fresh from the
  // request.
  step();
  CAcEntRad::Instance().EndAllRadiance();
  EXPECT_EQ(records(), 0);
  EXPECT_EQ(CAcEntRad::IsTimerRunning(), 0);  // killed at once
  acedHostRedrawLog().clear();
  // Long enough for twelve intervals of 166 ms, so a timer still alive would leave entries in the
  // log.
  ZkAdvanceAndPump(2000);
  EXPECT_TRUE(acedHostRedrawLog().empty());  // no step any more
  EXPECT_EQ(colorOf(l), 3);
  EXPECT_EQ(constWidthOf(p), 0.5);

  TempDir dir;
  std::string file = dir.file("after.dxf");
  ASSERT_EQ(db->saveAs(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);
  // Reads the saved DXF with ezdxf, so the result is judged from the file and not from the objects
  // in memory. Entities are found by handle, and a missing linetype counts as BYLAYER, the DXF
  // default.
  std::string script =
      "import ezdxf\n"
      "doc = ezdxf.readfile('" + file + "')\n"
      "l = doc.entitydb['" + hex(l) + "']\n"
      "assert l.dxf.color == 3, l.dxf.color\n"
      "assert l.dxf.linetype.upper() == 'DASHED', l.dxf.linetype\n"
      "p = doc.entitydb['" + hex(p) + "']\n"
      "assert p.dxf.color == 256, p.dxf.color\n"
      "assert p.dxf.get('linetype', 'BYLAYER').upper() == 'BYLAYER', p.dxf.linetype\n"
      "assert abs(p.dxf.const_width - 0.5) < 1e-9, p.dxf.const_width\n"
      "v = doc.entitydb['" + hex(v) + "']\n"
      "w = [(round(s, 9), round(e, 9)) for (s, e) in v.get_points('se')]\n"
      "assert w == [(0.1, 0.2), (0.3, 0.4), (0.5, 0.6)], w\n"
      "print('ok')\n";
  std::string out;
  // A failed assert in the script gives a nonzero exit code, and the script's output is shown with
  // the failure. The "ok" below proves that it ran to its last line.
  EXPECT_EQ(runPython(script, out), 0) << out;
  EXPECT_NE(out.find("ok"), std::string::npos) << out;
}

TEST_F(Flasher, SelectionSetsAndMissingEntities) {
  std::vector<AcDbObjectId> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(line(i));
  AcDbObjectIdArray arr;
  for (auto id : ids) arr.append(id);
  ads_name ss;
  CAcOpr::GetAdsName(arr, ss);
  EXPECT_EQ(CAcEntRad::Instance().RadianceObj(ss, 1, 1, nullptr, 0, 1000), 0);
  // The set can be freed at once because the records hold the entities' own names, which the loop
  // below still resolves.
  acedSSFree(ss);
  ASSERT_EQ(records(), 5);
  for (int i = 0; i < 5; ++i) {  // made from the last member to the first
    AcDbObjectId got;
    ASSERT_EQ(acdbGetObjectId(got, record(i).m_entName), Acad::eOk);
    // For example, record 0 is the line added last, ids[4], and record 4 is ids[0].
    EXPECT_EQ(got, ids[4 - i]);
  }
  // A freed set cannot be read; a name that names nothing flashes nothing.
  EXPECT_EQ(CAcEntRad::Instance().RadianceObj(ss, 1, 1, nullptr, 0, 1000), -1);
  ads_name nothing = {0, 0};
  EXPECT_EQ(CAcEntRad::Instance().RadianceObj(nothing, 0, 1, nullptr, 0, 1000), 0);
  EXPECT_EQ(CAcEntRad::Instance().RadianceEnt(nullptr, 1, nullptr, 0, 1000), 0);
  // None of the three calls above added or removed a record.
  EXPECT_EQ(records(), 5);
}

TEST_F(Flasher, EntityTypesAndReferenceLookUp) {
  struct Case {
    AcDbObjectId id;
    CAcEntRadInfo::EntType type;
  } cases[] = {
      {line(0), CAcEntRadInfo::kOther},
      {insert(), CAcEntRadInfo::kBlockReference},
      {lwpoly({}, 1), CAcEntRadInfo::kPolyline},
      {poly2d(1), CAcEntRadInfo::kPolyline},
  };
  for (const Case& c : cases) {
    ads_name n;
    nameOf(c.id, n);
    // Lightweight and 2D polylines are different classes but share one type.
    EXPECT_EQ(CAcEntRad::Instance().GetEntType(n), c.type);
  }
  ads_name nothing = {0, 0};
  EXPECT_EQ(CAcEntRad::Instance().GetEntType(nothing), CAcEntRadInfo::kOther);

  ads_name n;
  nameOf(cases[0].id, n);
  int index = 42;
  EXPECT_EQ(CAcEntRad::Instance().AddEntRef(n, index), 1);
  EXPECT_EQ(index, 42);  // not found: untouched
  flash(cases[1].id);
  flash(cases[0].id);
  // The block reference was flashed first and holds index 0, so the line is found at index 1.
  EXPECT_EQ(CAcEntRad::Instance().AddEntRef(n, index), 2);
  EXPECT_EQ(index, 1);
}

TEST_F(Flasher, ErasedOrClosedEntitiesEndQuietly) {
  AcDbObjectId l = line(0);
  flash(l, 1, nullptr, 0, 500);
  {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, l, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
  }
  acedHostRedrawLog().clear();
  // Erasing does not end the record early: it goes at its normal time, in the fourth step at 664
  // ms.
  EXPECT_EQ(stepsUntilFewer(1), 4);
  for (const auto& r : acedHostRedrawLog()) EXPECT_NE(r.id, l) << "an erased entity is not drawn";

  // A drawing closed while its entity flashes: the record ends at its time.
  flash(line(1), 1, nullptr, 0, 500);
  // The fixture's document is locked, so the lock is released before closing. The timer then steps
  // with no drawing open.
  acDocManager->unlockDocument(curDoc());
  acDocManager->closeAll();
  EXPECT_EQ(stepsUntilFewer(1), 4);
  // The db member still points to the closed drawing, so a new one is made current and locked
  // before TearDown uses it.
  db = new AcDbDatabase(true, true);
  acDocManager->addDocument(db, L"again.dwg");
  acDocManager->lockDocument(curDoc());
}

TEST_F(Flasher, OtherFlashersStepOnTheSameTimer) {
  AcDbObjectId a = line(0), b = line(1);
  {
    CAcEntRad own;
    ads_name n;
    nameOf(a, n);
    EXPECT_EQ(own.RadianceEnt(n, 1, nullptr, 0, 500), 1);  // ids of its own
    flash(b, 2, nullptr, 0, 5000);
    // The 500 ms flash ends in the fourth step, when b has used only 664 of its 5000 ms. So b must
    // keep its flash colour, and the shared timer must go on after the local flasher is destroyed.
    for (int i = 0; i < 10 && own.GetCount() > 0; ++i) step();
    EXPECT_EQ(own.GetCount(), 0);
    EXPECT_EQ(colorOf(a), 3);
    EXPECT_EQ(colorOf(b), 2);
  }
  EXPECT_EQ(CAcEntRad::IsTimerRunning(), 1);  // the module's flasher still has b
  EXPECT_EQ(records(), 1);
}
