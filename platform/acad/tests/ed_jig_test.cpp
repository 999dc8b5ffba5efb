// Jigs, drags, redraw records and commands run from answer lists, all
// answered from scripted typed input.
#include <cmath>
#include "aced.h"
#include "dbjig.h"
#include "test_support.h"

namespace {
// Receives what the scripted input prints; the prompt checks below search it, so they rely on text
// being found, not on its position.
std::wstring g_out;

// Hands the lines over as the typed input and sends the output to g_out. Lines not yet read stay
// in q, which is how tests show that a call left the input alone.
struct JigInput : TypedInput {
    explicit JigInput(std::vector<std::wstring> lines) : TypedInput(std::move(lines), &g_out) {}
};

// A drawing open as the current document for the test's life.
struct JigDrawing {
    // The document has to exist before curDoc() is asked for its database. The db pointer is
    // borrowed from that document and is good until the destructor closes it.
    JigDrawing() {
        acDocManager->appContextNewDocument(nullptr);
        db = curDoc()->database();
        acDocManager->lockDocument(curDoc());
    }
    // Unlocking comes first because it needs the current document, which closeAll takes away.
    // Objects declared after the JigDrawing are destroyed before it, so a jig's destructor still
    // finds the database open.
    ~JigDrawing() {
        acDocManager->unlockDocument(curDoc());
        acDocManager->closeAll();
    }
    AcDbDatabase* db;
};

// Places a line's end point; keeps what it was asked and told.
class LineJig : public AcEdJig {
public:
    LineJig() : m_line(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0))) {}
    // The jig owns the line until append() puts it in a database. From then on it has a valid
    // object id and belongs to the database, so deleting it here would free it twice.
    ~LineJig() override {
        if (m_line && !m_line->objectId().isValid()) delete m_line;
    }
    // Reads one point and passes on any status but kNormal untouched, leaving m_last as it was. A
    // point equal to m_last gives kNoChange, which keeps update() from being called. As m_last
    // starts at the origin, a first sample at 0,0 would count as no change too.
    DragStatus sampler() override {
        ++samples;
        AcGePoint3d p;
        DragStatus s = acquirePoint(p);
        if (s != kNormal) return s;
        if (p.isEqualTo(m_last)) return kNoChange;   // as the suite's jigs do
        m_last = p;
        return s;
    }
    // Keeps a copy of each point it is called with, so the size of updates tells how often the
    // drag found a real change.
    Adesk::Boolean update() override {
        updates.push_back(m_last);
        m_line->setEndPoint(m_last);
        return Adesk::kTrue;
    }
    AcDbEntity* entity() const override { return m_line; }
    AcDbLine* m_line;
    AcGePoint3d m_last;
    int samples = 0;
    std::vector<AcGePoint3d> updates;
};
}  // namespace

// A line starting with "~" is a cursor move and one without it is the pick, which ends the drag.
// NEXT stands behind the pick to show that the drag reads no further.
TEST(EdJig, SamplesUpdateUntilThePickAndAppendAddsTheEntity) {
    JigDrawing d;
    JigInput in({L"~1,1", L"~2,2", L"~2,2", L"~bad", L"5,5", L"NEXT"});
    LineJig jig;
    jig.setDispPrompt(L"\n请点放置点 <退出>");
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    // The repeated sample and the bad one change nothing.
    ASSERT_EQ(jig.updates.size(), 3u);
    EXPECT_TRUE(jig.updates[0].isEqualTo(AcGePoint3d(1, 1, 0)));
    EXPECT_TRUE(jig.updates[1].isEqualTo(AcGePoint3d(2, 2, 0)));
    EXPECT_TRUE(jig.updates[2].isEqualTo(AcGePoint3d(5, 5, 0)));
    // Five lines are consumed by five sampler calls, but just 1,1 and 2,2 and 5,5 lead to an
    // update.
    EXPECT_EQ(jig.samples, 5);
    EXPECT_NE(g_out.find(L"请点放置点 <退出>"), std::wstring::npos);
    // The pick is the last point; the cursor moves are not.
    resbuf rb;
    ASSERT_EQ(acedGetVar(L"LASTPOINT", &rb), RTNORM);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[0], 5);
    // The input after the pick is left for what comes next.
    std::wstring next;
    ASSERT_TRUE(acedReadInputLine(next));
    EXPECT_EQ(next, L"NEXT");

    // Until here the line was in no database; append() adds the entity the jig returns from
    // entity(), with the end point set by the last update.
    AcDbObjectId id = jig.append();
    ASSERT_TRUE(id.isValid());
    std::vector<AcDbObjectId> ids = modelIds(d.db);
    ASSERT_EQ(ids.size(), 1u);
    AcDbLine* l = nullptr;
    ASSERT_EQ(acdbOpenObject(l, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(l->endPoint().isEqualTo(AcGePoint3d(5, 5, 0)));
    l->close();
}

// Each row gives the typed lines, the input controls and the keywords, then the status the drag
// ends with and how many times the entity was updated.
TEST(EdJig, StatusesOfThePick) {
    struct Case {
        const char* name;
        std::vector<std::wstring> input;
        int controls;
        const wchar_t* keywords;
        AcEdJig::DragStatus status;
        size_t updates;
    };
    // Held as a plain int so that rows can combine flags with "|"; the loop casts the sum back to
    // the enum.
    const int nullOk = AcEdJig::kNullResponseAccepted;
    // In the last row the move to 4,4 makes the one update; the pick at 4,4 equals m_last, so the
    // sampler returns kNoChange, yet the drag still ends as kNormal. In the row with "_", X stands
    // after the underscore and so is no keyword to type; it comes back as kOther because other
    // text is accepted there.
    const Case cases[] = {
        {"escape after a move", {L"~1,1", L"ESC"}, 0, L"", AcEdJig::kCancel, 1},
        {"end of input", {L"~1,1"}, 0, L"", AcEdJig::kCancel, 1},
        {"enter accepted", {L""}, nullOk, L"", AcEdJig::kNull, 0},
        {"enter refused: asked again", {L"", L"3,3"}, 0, L"", AcEdJig::kNormal, 1},
        {"first keyword", {L"~1,1", L"close"}, 0, L"Close Undo", AcEdJig::kKW1, 1},
        {"second keyword abbreviated", {L"u"}, 0, L"Close Undo", AcEdJig::kKW2, 0},
        {"one-letter keywords", {L"s"}, 0, L"C S X", AcEdJig::kKW2, 0},
        {"global names are not typed", {L"X"}, nullOk | AcEdJig::kAcceptOtherInputString, L"Yes No _ X Y",
         AcEdJig::kOther, 0},
        {"other text accepted", {L"hello"}, AcEdJig::kAcceptOtherInputString, L"", AcEdJig::kOther, 0},
        {"other text refused: asked again", {L"hello", L"ESC"}, 0, L"", AcEdJig::kCancel, 0},
        {"pick where the cursor is", {L"~4,4", L"4,4"}, 0, L"", AcEdJig::kNormal, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new drawing and a new jig for each row keep the last point, the keywords and the
        // update count of one row out of the next.
        JigDrawing d;
        JigInput in(c.input);
        LineJig jig;
        jig.setUserInputControls((AcEdJig::UserInputControls)c.controls);
        jig.setKeywordList(c.keywords);
        EXPECT_EQ(jig.drag(), c.status);
        EXPECT_EQ(jig.updates.size(), c.updates);
    }
}

namespace {
// Two phases as a rectangle pick: first corner, then second; Enter at the
// first ends without asking for the second.
class RectJig : public AcEdJig {
public:
    // Controls and cursor are set on each call, before the point is read, so the cursor follows
    // the phase. The point goes straight into the corner of the current phase, each sample over
    // the one before, and the pick is what remains. The phase must be 0 or 1 here, as there are
    // two corners.
    DragStatus sampler() override {
        setUserInputControls((UserInputControls)(kGovernedByOrthoMode | kNullResponseAccepted | kAccept3dCoordinates));
        setSpecialCursorType(phase == 0 ? kEntitySelect : kRectCursor);
        cursors.push_back(specialCursorType());
        return acquirePoint(corner[phase]);
    }
    // Runs one drag per phase with the same jig, the prompt being set once for both. A status
    // other than kNormal ends the whole pick at once, so Enter at the first corner returns kNull
    // with the second never asked for.
    AcEdJig::DragStatus doIt() {
        setDispPrompt(L"\n请选择截图范围<退出>:");
        for (phase = 0; phase < 2; ++phase) {
            DragStatus s = drag();
            if (s != kNormal) return s;
        }
        return kNormal;
    }
    int phase = 0;
    AcGePoint3d corner[2];
    std::vector<CursorType> cursors;
};
// Takes no answer at all.
class IdleJig : public AcEdJig {
public:
    // Returns without acquiring anything, so the drag has no answer to wait for and must end with
    // this status.
    DragStatus sampler() override { return kOther; }
};
}  // namespace

TEST(EdJig, PhasesAndSamplersThatTakeNoAnswer) {
    JigDrawing d;
    {
        JigInput in({L"1,2", L"~3,3", L"4,5,6"});
        RectJig jig;
        EXPECT_EQ(jig.doIt(), AcEdJig::kNormal);
        // A point typed with two coordinates gets a zero z, while the second corner keeps the 6
        // typed for it.
        EXPECT_TRUE(jig.corner[0].isEqualTo(AcGePoint3d(1, 2, 0)));
        EXPECT_TRUE(jig.corner[1].isEqualTo(AcGePoint3d(4, 5, 6)));
        // One entry for each sampler call: the first corner is picked at once, the second after
        // one cursor move.
        EXPECT_EQ(jig.cursors, (std::vector<AcEdJig::CursorType>{AcEdJig::kEntitySelect, AcEdJig::kRectCursor, AcEdJig::kRectCursor}));
        // The same prompt for both corners.
        size_t first = g_out.find(L"请选择截图范围<退出>:");
        ASSERT_NE(first, std::wstring::npos);
        EXPECT_NE(g_out.find(L"请选择截图范围<退出>:", first + 1), std::wstring::npos);
    }
    {
        JigInput in({L"", L"9,9"});
        RectJig jig;
        EXPECT_EQ(jig.doIt(), AcEdJig::kNull);
        EXPECT_EQ(in.q.size(), 1u);   // the second corner was not asked for
    }
    {
        JigInput in({L"1,1"});
        IdleJig jig;
        EXPECT_EQ(jig.drag(), AcEdJig::kOther);
        // The drag ended without reading the line that was waiting.
        EXPECT_EQ(in.q.size(), 1u);
    }
}

namespace {
// Reads a distance or an angle from the base point 1,1, as the angle flag says, and notes the
// value after each call whatever the status was.
class MeasureJig : public AcEdJig {
public:
    DragStatus sampler() override {
        DragStatus s = angle ? acquireAngle(value, AcGePoint3d(1, 1, 0)) : acquireDist(value, AcGePoint3d(1, 1, 0));
        seen.push_back(value);
        return s;
    }
    bool angle = false;
    double value = 0;
    std::vector<double> seen;
};
}  // namespace

TEST(EdJig, DistancesAndAnglesFromTheBasePoint) {
    JigDrawing d;
    {
        // A bare number is the distance itself, while a point is measured from the base 1,1: both
        // 4,1 and 1,4 lie 3 away.
        JigInput in({L"~2.5", L"~4,1", L"1,4"});
        MeasureJig jig;
        EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
        ASSERT_EQ(jig.seen.size(), 3u);
        EXPECT_DOUBLE_EQ(jig.seen[0], 2.5);
        EXPECT_DOUBLE_EQ(jig.seen[1], 3);
        EXPECT_DOUBLE_EQ(jig.seen[2], 3);
    }
    {
        JigInput in({L"-2", L"7"});
        MeasureJig jig;
        jig.setUserInputControls(AcEdJig::kNoNegativeResponseAccepted);
        EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
        EXPECT_DOUBLE_EQ(jig.value, 7);   // the negative answer was refused
    }
    {
        // A typed number is an angle in degrees and comes back in radians, so 90 gives pi/2. The
        // point 2,2 lies one right and one up from the base 1,1, which gives pi/4.
        JigInput in({L"~90", L"2,2"});
        MeasureJig jig;
        jig.angle = true;
        EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
        ASSERT_EQ(jig.seen.size(), 2u);
        EXPECT_NEAR(jig.seen[0], M_PI / 2, 1e-12);
        EXPECT_NEAR(jig.seen[1], M_PI / 4, 1e-12);
    }
}

// The plain point prompt sets LASTPOINT to 7,7 first; the jig's pick at 3,3 would replace it if
// the control were not set.
TEST(EdJig, LastPointKeptWhenTheJigSaysSo) {
    JigDrawing d;
    JigInput in({L"7,7", L"3,3"});
    ads_point p;
    ASSERT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTNORM);
    LineJig jig;
    jig.setUserInputControls(AcEdJig::kDontUpdateLastPoint);
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    resbuf rb;
    ASSERT_EQ(acedGetVar(L"LASTPOINT", &rb), RTNORM);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[0], 7);
}

// ---- acedDragGen
namespace {
// Added to each point by translate(), as the difference from a base point would be. It keeps its
// value until a test sets it again.
ads_point g_offset = {0, 0, 0};
// Makes an identity matrix with the move in its fourth column. With an offset of -1 in x, the
// point 10,0 gives 9 in m[0][3].
int translate(ads_point pt, ads_matrix m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1 : 0;
    for (int i = 0; i < 3; ++i) m[i][3] = pt[i] + g_offset[i];
    return RTNORM;
}
// Refuses points whose x, cut to a whole number, is odd. The matrix is filled in before the
// refusal, so the caller has to go by the return value and not by the matrix.
int refuseOdd(ads_point pt, ads_matrix m) {
    translate(pt, m);
    return ((int)pt[0]) % 2 ? RTERROR : RTNORM;
}
AcDbObjectId addLine(AcDbDatabase* db, double x0, double y0, double x1, double y1) {
    return addToModel(db, new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0)));
}
}  // namespace

TEST(EdDrag, SamplesGoThroughTheCallbackAndThePickEndsTheDrag) {
    JigDrawing d;
    AcDbObjectId a = addLine(d.db, 0, 0, 1, 0), b = addLine(d.db, 0, 1, 1, 1);
    ads_name ss, en;
    acdbGetAdsName(en, a);
    // A null set makes a new one holding the first line; the next call names the same set as
    // source and result, and so adds to it in place.
    ASSERT_EQ(acedSSAdd(en, nullptr, ss), RTNORM);
    acdbGetAdsName(en, b);
    ASSERT_EQ(acedSSAdd(en, ss, ss), RTNORM);
    g_offset[0] = -1, g_offset[1] = 0, g_offset[2] = 0;
    // The log belongs to the host and outlives a drag, so it is emptied before entries are
    // counted.
    acedHostDragLog().clear();
    {
        JigInput in({L"~1,0", L"~3,0", L"~2,5", L"10,0"});
        ads_point p;
        EXPECT_EQ(acedDragGen(ss, L"\nSpecify insertion point: ", 0, refuseOdd, p), RTNORM);
        EXPECT_DOUBLE_EQ(p[0], 10);
        EXPECT_DOUBLE_EQ(p[1], 0);
        // Samples the callback refused show nothing; the pick comes last.
        const auto& log = acedHostDragLog();
        // The moves at x 1 and 3 are refused as odd. What remains is 2,5, logged as a move by 1,5
        // because of the offset, and the pick at 10,0, logged as a move by 9,0.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_FALSE(log[0].pick);
        EXPECT_DOUBLE_EQ(log[0].matrix[0][3], 1);
        EXPECT_DOUBLE_EQ(log[0].matrix[1][3], 5);
        EXPECT_TRUE(log[1].pick);
        EXPECT_DOUBLE_EQ(log[1].matrix[0][3], 9);
    }
    // The drag moves nothing itself: the caller transforms the set.
    AcDbLine* l = nullptr;
    ASSERT_EQ(acdbOpenObject(l, a, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(l->startPoint().isEqualTo(AcGePoint3d(0, 0, 0)));
    l->close();
    {
        JigInput in({L"~1,1", L"Base"});
        // Keywords set here hold for the next input call alone, so this has to come right before
        // the drag.
        acedInitGet(0, L"Base");
        ads_point p;
        EXPECT_EQ(acedDragGen(ss, L"\nPoint or [Base]: ", 0, translate, p), RTKWORD);
        ACHAR kw[32];
        acedGetInput(kw, 32);
        EXPECT_STREQ(kw, L"Base");
    }
    {
        JigInput in({L"~1,1", L"ESC"});
        ads_point p;
        EXPECT_EQ(acedDragGen(ss, L"", 0, translate, p), RTCAN);
    }
    {
        JigInput in({L""});
        ads_point p;
        EXPECT_EQ(acedDragGen(ss, L"", 0, translate, p), RTNONE);
    }
    acedSSFree(ss);
    {
        JigInput in({L"1,1"});
        ads_point p;
        EXPECT_EQ(acedDragGen(ss, L"", 0, translate, p), RTERROR);   // freed set
        // The set is checked before any input is read, so the waiting point is still there.
        EXPECT_EQ(in.q.size(), 1u);
    }
}

// Seven calls are made and three are refused; a refused call must leave no record, so the log
// holds four entries in the order of the calls.
TEST(EdDrag, RedrawModesAreRecorded) {
    JigDrawing d;
    AcDbObjectId a = addLine(d.db, 0, 0, 1, 0);
    ads_name en;
    acdbGetAdsName(en, a);
    acedHostRedrawLog().clear();
    EXPECT_EQ(acedRedraw(en, 2), RTNORM);
    EXPECT_EQ(acedRedraw(nullptr, 1), RTNORM);
    EXPECT_EQ(acedRedraw(en, 5), RTERROR);
    EXPECT_EQ(acedRedraw(en, 0), RTERROR);      // the whole screen takes no entity
    EXPECT_EQ(acedRedraw(nullptr, -1), RTERROR);
    EXPECT_EQ(acedRedraw(nullptr, 0), RTNORM);
    // A name of two zeros counts as no entity, just as a null pointer does, and so may go with
    // mode 0.
    ads_name nil = {0, 0};
    EXPECT_EQ(acedRedraw(nil, 0), RTNORM);
    const auto& log = acedHostRedrawLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].id, a);
    EXPECT_EQ(log[0].mode, 2);
    EXPECT_TRUE(log[1].id.isNull());
    EXPECT_EQ(log[1].mode, 1);
    for (size_t i : {2u, 3u}) {
        EXPECT_TRUE(log[i].id.isNull());
        EXPECT_EQ(log[i].mode, 0);
    }
}

// ---- acedCmd
namespace {
std::vector<std::wstring> g_got;
// Notes the whole part of each x, or "cancel" at the first prompt that fails, and then stops. The
// list thus shows both which answers arrived and where the command broke off.
void askTwo() {
    ads_point p;
    for (int i = 0; i < 2; ++i) {
        if (acedGetPoint(nullptr, L"\nPoint: ", p) != RTNORM) {
            g_got.push_back(L"cancel");
            return;
        }
        g_got.push_back(std::to_wstring((int)p[0]));
    }
}
}  // namespace

TEST(EdCmd, DrawOrderMovesEntitiesToFrontAndBack) {
    JigDrawing d;
    AcDbObjectId a = addLine(d.db, 0, 0, 1, 0), b = addLine(d.db, 0, 1, 1, 1), c = addLine(d.db, 0, 2, 1, 2);
    ads_name en;
    acdbGetAdsName(en, a);
    JigInput in({L"AFTER"});
    // The list reads as typed answers: the command, the entity, an empty string to end the
    // selection, then the option. Both orders of the "." and "_" prefix are taken, in either case,
    // and the option may be short or whole.
    resbuf* rb = acutBuildList(RTSTR, L"._draworder", RTENAME, en, RTSTR, L"", RTSTR, L"_f", 0);
    EXPECT_EQ(acedCmd(rb), RTNORM);
    acutRelRb(rb);
    // The front is the end of the model space order: moving a there turns a, b, c into b, c, a.
    // Sending c to the back then puts it first, giving c, b, a.
    EXPECT_EQ(modelIds(d.db), (std::vector<AcDbObjectId>{b, c, a}));

    acdbGetAdsName(en, c);
    rb = acutBuildList(RTSTR, L"_.DRAWORDER", RTENAME, en, RTSTR, L"", RTSTR, L"Back", 0);
    EXPECT_EQ(acedCmd(rb), RTNORM);
    acutRelRb(rb);
    EXPECT_EQ(modelIds(d.db), (std::vector<AcDbObjectId>{c, b, a}));

    // The typed input after the command is untouched.
    std::wstring next;
    ASSERT_TRUE(acedReadInputLine(next));
    EXPECT_EQ(next, L"AFTER");
}

TEST(EdCmd, AnswersLeftOrMissingDoNotLeakIntoTheTypedInput) {
    JigDrawing d;
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_JIGTEST", L"ASKTWO", L"ASKTWO", ACRX_CMD_MODAL, askTwo), Acad::eOk);
    {
        JigInput in({L"TYPED"});
        g_got.clear();
        // The vectors are temporaries that last until the end of this statement, long enough for
        // acutBuildList to copy the coordinates. The command asks for two points, so 3.0 and
        // "extra" are left over and must be dropped.
        resbuf* rb = acutBuildList(RTSTR, L"ASKTWO", RTPOINT, std::vector<double>{1, 0, 0}.data(), RT3DPOINT,
                                   std::vector<double>{2, 0, 0}.data(), RTREAL, 3.0, RTSTR, L"extra", 0);
        EXPECT_EQ(acedCmd(rb), RTNORM);
        acutRelRb(rb);
        EXPECT_EQ(g_got, (std::vector<std::wstring>{L"1", L"2"}));
        std::wstring next;
        ASSERT_TRUE(acedReadInputLine(next));
        EXPECT_EQ(next, L"TYPED");
    }
    {
        // Too few answers: the command is cancelled rather than fed from the typed input.
        JigInput in({L"5,5"});
        g_got.clear();
        resbuf* rb = acutBuildList(RTSTR, L"ASKTWO", RTPOINT, std::vector<double>{1, 0, 0}.data(), 0);
        // The result is still RTNORM: the command was found and run, even though its second prompt
        // was cancelled.
        EXPECT_EQ(acedCmd(rb), RTNORM);
        acutRelRb(rb);
        EXPECT_EQ(g_got, (std::vector<std::wstring>{L"1", L"cancel"}));
        std::wstring next;
        ASSERT_TRUE(acedReadInputLine(next));
        EXPECT_EQ(next, L"5,5");
    }
    {
        JigInput in({});
        // An unknown command and a null list both give RTERROR, with no typed input to fall back
        // on.
        resbuf* rb = acutBuildList(RTSTR, L"NOSUCHCOMMAND", 0);
        EXPECT_EQ(acedCmd(rb), RTERROR);
        acutRelRb(rb);
        EXPECT_EQ(acedCmd(nullptr), RTERROR);
    }
    acedRegCmds->removeGroup(L"ZK_JIGTEST");
}

TEST(EdJig, PointsAreTypedInTheUcsAndGivenInTheWcs) {
    JigDrawing d;
    // The rotation acts first and the translation second: 1,0 turns a quarter to 0,1 and then
    // moves to 10,1. In the same way 2,0 becomes 10,2.
    AcGeMatrix3d ucs = AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0)) * AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis);
    ASSERT_EQ(acedSetCurrentUCS(ucs), Acad::eOk);
    JigInput in({L"~1,0", L"2,0"});
    LineJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    ASSERT_EQ(jig.updates.size(), 2u);
    EXPECT_TRUE(jig.updates[0].isEqualTo(AcGePoint3d(10, 1, 0)));
    EXPECT_TRUE(jig.updates[1].isEqualTo(AcGePoint3d(10, 2, 0)));
}

TEST(EdJig, TheEntityIsDrawnAfterEachUpdate) {
    JigDrawing d;
    JigInput in({L"~1,1", L"~1,1", L"3,0"});
    // The preview is kept by the host between drags, so it is reset here for the draws to count
    // from zero.
    acedHostJigPreview() = AcEdJigPreview();
    LineJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    const AcEdJigPreview& p = acedHostJigPreview();
    EXPECT_EQ(p.draws, 2);   // the unchanged sample draws nothing
    // Just the latest drawing is held: after two draws there is one line of two points, ending at
    // the pick.
    ASSERT_EQ(p.primitives.size(), 1u);
    ASSERT_EQ(p.primitives[0].points.length(), 2);
    EXPECT_TRUE(p.primitives[0].points[1].isEqualTo(AcGePoint3d(3, 0, 0)));
}

// The text is taken as a printf format with its arguments, wide strings for %s. No drawing is
// opened here, so the line stays out of any database and the jig deletes it.
TEST(EdJig, PromptsAreFormattedAsTheCommandLinePrints) {
    LineJig jig;
    jig.setDispPrompt(L"\n请输入第%d点 <%s>: ", 2, L"退出");
    EXPECT_STREQ(jig.dispPrompt(), L"\n请输入第2点 <退出>: ");
    jig.setDispPrompt(L"\nplain text");
    EXPECT_STREQ(jig.dispPrompt(), L"\nplain text");
    // 5000 characters have to come through whole, so the formatted prompt may not be cut to a
    // short fixed length.
    std::wstring longText(5000, L'x');
    jig.setDispPrompt(L"%s", longText.c_str());
    EXPECT_EQ(std::wstring(jig.dispPrompt()), longText);
}
