// UNDO's BEgin and End marks, U going back to the last mark (entities
// changed, made and erased, and the view), REDO bringing back what U took
// and REGEN recorded in the redraw log.
#include <cmath>
#include <functional>
#include "aced.h"
#include "acedads.h"
#include "test_support.h"

namespace ed_undo_test {

namespace {

struct UndoDrawing {
    UndoDrawing() {
        acDocManager->appContextNewDocument(nullptr);
        db = curDoc()->database();
        acDocManager->lockDocument(curDoc());
    }
    ~UndoDrawing() {
        acDocManager->unlockDocument(curDoc());
        acDocManager->closeAll();
    }
    AcDbDatabase* db;
};

int Command(const wchar_t* name, const wchar_t* answer = nullptr) {
    resbuf* rb = answer ? acutBuildList(RTSTR, name, RTSTR, answer, 0) : acutBuildList(RTSTR, name, 0);
    const int rc = acedCmd(rb);
    acutRelRb(rb);
    return rc;
}

int ColourOf(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return -1;
    const int c = e->colorIndex();
    e->close();
    return c;
}

void Recolour(AcDbObjectId id, int colour) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, id, AcDb::kForWrite));
    e->setColorIndex(colour);
    e->close();
}

std::wstring& Printed() {
    static std::wstring text;
    return text;
}

double ViewSize() {
    resbuf rb;
    acedGetVar(L"VIEWSIZE", &rb);
    return rb.resval.rreal;
}

void ZoomTo(double height) {
    AcDbViewTableRecord view;
    view.setCenterPoint(AcGePoint2d(50, 50));
    view.setHeight(height);
    view.setWidth(height * 1.5);
    ASSERT_EQ(Acad::eOk, acedSetCurrentView(&view, nullptr));
}

}  // namespace

TEST(EdUndo, UGoesBackToTheGroupsBeginEntitiesAndView) {
    UndoDrawing d;
    AcDbObjectId kept = addToModel(d.db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    AcDbObjectId erased = addToModel(d.db, new AcDbLine(AcGePoint3d(0, 5, 0), AcGePoint3d(10, 5, 0)));
    Recolour(kept, 1);
    ZoomTo(100);
    const double before = ViewSize();

    ASSERT_EQ(RTNORM, Command(L"_.UNDO", L"BE"));
    Recolour(kept, 7);
    AcDbObjectId made = addToModel(d.db, new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2));
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, erased, AcDb::kForWrite));
    e->erase();
    e->close();
    ZoomTo(20);
    EXPECT_LT(ViewSize(), before / 2);
    ASSERT_EQ(RTNORM, Command(L"_.UNDO", L"E"));
    // after the end, changes are no longer part of the group
    AcDbObjectId after = addToModel(d.db, new AcDbLine(AcGePoint3d(0, 9, 0), AcGePoint3d(1, 9, 0)));

    ASSERT_EQ(RTNORM, Command(L"_.U"));
    EXPECT_EQ(1, ColourOf(kept));
    EXPECT_EQ(-1, ColourOf(made));
    EXPECT_FALSE(erased.isErased());
    EXPECT_NEAR(before, ViewSize(), 1e-9);
    EXPECT_NE(-1, ColourOf(after)) << "a change after the group stays";

    // Nothing left to take back: U says so and changes nothing.
    Printed().clear();
    AcutPrintSink was = acutSetPrintSink([](const ACHAR* t) { Printed() += t; });
    Command(L"U");
    acutSetPrintSink(was);
    const std::wstring printed = Printed();
    EXPECT_NE(std::wstring::npos, printed.find(L"Everything has been undone")) << printed;
    EXPECT_EQ(1, ColourOf(kept));
}

TEST(EdUndo, AGroupStillOpenGoesBackAndInnerTransactionsWithIt) {
    UndoDrawing d;
    AcDbObjectId line = addToModel(d.db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    ASSERT_EQ(RTNORM, Command(L"UNDO", L"_BEgin"));
    Recolour(line, 3);
    // an inner transaction kept, and one aborted inside the group
    AcTransactionManager* tm = d.db->transactionManager();
    tm->startTransaction();
    AcDbObjectId inner = addToModel(d.db, new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0)));
    tm->endTransaction();
    tm->startTransaction();
    AcDbObjectId aborted = addToModel(d.db, new AcDbLine(AcGePoint3d(0, 2, 0), AcGePoint3d(1, 2, 0)));
    tm->abortTransaction();
    EXPECT_EQ(-1, ColourOf(aborted));
    EXPECT_NE(-1, ColourOf(inner));
    // U without an end takes everything since the begin back
    ASSERT_EQ(RTNORM, Command(L"U"));
    EXPECT_EQ(256, ColourOf(line));
    EXPECT_EQ(-1, ColourOf(inner));
    EXPECT_EQ(0, tm->numActiveTransactions());
}

AcDbObjectId Found(AcDbDatabase* db, AcDbHandle h) {
    AcDbObjectId id;
    db->getAcDbObjectId(id, false, h);
    return id;
}

int Group(const std::function<void()>& change) {
    if (Command(L"_.UNDO", L"BE") != RTNORM) return RTERROR;
    change();
    return Command(L"_.UNDO", L"E");
}

// Two steps taken back and brought back again, each a colour change, an
// entity made (found again under its handle) and one erased; U after REDO
// takes the step back once more; a new change ends what REDO can bring.
TEST(EdUndo, RedoBringsBackWhatUTookUntilTheNextChange) {
    UndoDrawing d;
    AcDbObjectId line = addToModel(d.db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    AcDbObjectId gone = addToModel(d.db, new AcDbLine(AcGePoint3d(0, 5, 0), AcGePoint3d(10, 5, 0)));
    AcDbHandle madeHandle;
    ASSERT_EQ(RTNORM, Group([&] {
        Recolour(line, 2);
        AcDbObjectId made = addToModel(d.db, new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2));
        madeHandle = made.handle();
    }));
    ASSERT_EQ(RTNORM, Group([&] {
        Recolour(line, 3);
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, gone, AcDb::kForWrite));
        e->erase();
        e->close();
    }));
    auto circleColour = [&] { return ColourOf(Found(d.db, madeHandle)); };
    // U and REDO print nothing of the group they take or bring back.
    Printed().clear();
    AcutPrintSink before = acutSetPrintSink([](const ACHAR* t) { Printed() += t; });
    const int u1 = Command(L"U"), u2 = Command(L"U");
    acutSetPrintSink(before);
    ASSERT_EQ(RTNORM, u1);
    ASSERT_EQ(RTNORM, u2);
    EXPECT_EQ(std::wstring::npos, Printed().find(L"GROUP")) << Printed();
    EXPECT_EQ(256, ColourOf(line));
    EXPECT_EQ(-1, circleColour());
    EXPECT_FALSE(gone.isErased());

    Printed().clear();
    before = acutSetPrintSink([](const ACHAR* t) { Printed() += t; });
    const int redo = Command(L"REDO");
    acutSetPrintSink(before);
    ASSERT_EQ(RTNORM, redo);
    EXPECT_EQ(std::wstring::npos, Printed().find(L"GROUP")) << Printed();
    EXPECT_EQ(2, ColourOf(line));
    EXPECT_EQ(256, circleColour()) << "the circle comes back under its handle";
    EXPECT_FALSE(gone.isErased());
    ASSERT_EQ(RTNORM, Command(L"_REDO"));
    EXPECT_EQ(3, ColourOf(line));
    EXPECT_TRUE(gone.isErased());
    // the model space holds the circle again, once
    int circles = 0;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, d.db->modelSpaceId(), AcDb::kForRead));
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbEntity* e = nullptr;
        if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
        circles += AcDbCircle::cast(e) != nullptr;
        e->close();
    }
    delete it;
    ms->close();
    EXPECT_EQ(1, circles);

    // Nothing more to bring back.
    Printed().clear();
    AcutPrintSink was = acutSetPrintSink([](const ACHAR* t) { Printed() += t; });
    Command(L"REDO");
    acutSetPrintSink(was);
    EXPECT_NE(std::wstring::npos, Printed().find(L"Nothing to redo")) << Printed();

    // U after REDO takes the step back again; a change then ends REDO.
    ASSERT_EQ(RTNORM, Command(L"U"));
    EXPECT_EQ(2, ColourOf(line));
    EXPECT_FALSE(gone.isErased());
    ASSERT_EQ(RTNORM, Group([&] { Recolour(line, 5); }));
    Command(L"REDO");
    EXPECT_EQ(5, ColourOf(line));
    EXPECT_FALSE(gone.isErased());
}

TEST(EdUndo, RegenIsRecordedAndUnknownOptionsRefused) {
    UndoDrawing d;
    acedHostRedrawLog().clear();
    ASSERT_EQ(RTNORM, Command(L"_regen"));
    ASSERT_EQ(1u, acedHostRedrawLog().size());
    EXPECT_EQ(0, acedHostRedrawLog()[0].mode);
    EXPECT_TRUE(acedHostRedrawLog()[0].id.isNull());
    Printed().clear();
    AcutPrintSink was = acutSetPrintSink([](const ACHAR* t) { Printed() += t; });
    Command(L"UNDO", L"Auto");
    acutSetPrintSink(was);
    const std::wstring printed = Printed();
    EXPECT_NE(std::wstring::npos, printed.find(L"Only BEgin, End")) << printed;
}

}  // namespace ed_undo_test
