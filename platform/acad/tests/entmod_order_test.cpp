// acdbEntMod with a list whose groups are not in the entity's own DXF order:
// the common groups are taken wherever they stand, and a group the entity
// does not know refuses the whole list.
#include "test_support.h"

#include <string>
#include <vector>

namespace {

// Edits the group list of a line entity and passes it back to acdbEntMod, to see which lists are
// accepted and what they change. Small helpers build single groups and splice them into the list
// from acdbEntGet; a probe then reads the stored line back, so the checks look at the database and
// not at the list. Each test frees the list once, with the spliced groups in it.
resbuf* lastOf(resbuf* list) {
    while (list->rbnext) list = list->rbnext;
    // The list must hold at least one group, since the loop reads its link before any null test.
    return list;
}

// Gives the first group with the code, or null if there is none. An empty list is allowed.
resbuf* findCode(resbuf* list, int code) {
    for (; list; list = list->rbnext)
        if (list->restype == code) return list;
    return nullptr;
}

resbuf* intGroup(int code, int v) {
    resbuf* r = acutNewRb(code);
    r->resval.rint = static_cast<short>(v);
    return r;
}

// acutNewString makes a copy of the text that belongs to the group, so releasing the list frees it
// too.
resbuf* textGroup(int code, const wchar_t* v) {
    resbuf* r = acutNewRb(code);
    acutNewString(v, r->resval.rstring);
    return r;
}

resbuf* realGroup(int code, double v) {
    resbuf* r = acutNewRb(code);
    r->resval.rreal = v;
    return r;
}

// The link of the new group is set before the old one is overwritten, or the rest of the list
// would be lost. Only a single group can be inserted, because its own link is replaced.
void insertAfter(resbuf* at, resbuf* g) {
    g->rbnext = at->rbnext;
    at->rbnext = g;
}

enum Where { kFront, kMiddle, kEnd };

// The values that the tests watch together. An untouched line gives 256, "0", 1.0 and 10, so a
// change to the wrong property shows up as well.
struct Probe {
    int color;
    std::wstring layer;
    double ltscale;
    double endX;
};

// The function returns a value, so it can use EXPECT but not ASSERT, which returns without one.
// The line is closed before returning so that later calls can open it.
Probe probe(AcDbObjectId id) {
    AcDbLine* l = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(l, id, AcDb::kForRead));
    Probe p{l->colorIndex(), l->layer().str(), l->linetypeScale(), l->endPoint().x};
    l->close();
    return p;
}

TEST(EntModOrder, CommonGroupsAreTakenWhereverTheyStand) {
    struct Case {
        const char* what;
        Where where;
        // A function, not a finished group, because each case needs a new group that is freed with
        // its list.
        resbuf* (*make)();
        Probe want;
    } cases[] = {
        {"colour in front", kFront, [] { return intGroup(62, 1); }, {1, L"0", 1.0, 10}},
        {"colour in the middle", kMiddle, [] { return intGroup(62, 3); }, {3, L"0", 1.0, 10}},
        {"colour at the end", kEnd, [] { return intGroup(62, 1); }, {1, L"0", 1.0, 10}},
        {"layer at the end", kEnd, [] { return textGroup(8, L"Walls"); }, {256, L"Walls", 1.0, 10}},
        {"linetype scale at the end", kEnd, [] { return realGroup(48, 2.5); }, {256, L"0", 2.5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AcDbDatabase db(true, true);
        // The layer must exist before a list can name it.
        addLayer(&db, L"Walls");
        AcDbObjectId id = addToModel(&db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0)));
        ads_name en;
        ASSERT_EQ(Acad::eOk, acdbGetAdsName(en, id));
        resbuf* list = acdbEntGet(en);
        ASSERT_NE(nullptr, list);
        resbuf* g = c.make();
        if (c.where == kFront) insertAfter(list->rbnext, g);  // after the type
        else if (c.where == kMiddle) insertAfter(findCode(list, 10), g);
        else lastOf(list)->rbnext = g;
        // The list already carries a layer group, so in the layer case the appended one is the
        // second with code 8, and the later value has to win.
        EXPECT_EQ(RTNORM, acdbEntMod(list));
        acutRelRb(list);
        const Probe got = probe(id);
        EXPECT_EQ(c.want.color, got.color);
        EXPECT_EQ(c.want.layer, got.layer);
        EXPECT_DOUBLE_EQ(c.want.ltscale, got.ltscale);
        EXPECT_DOUBLE_EQ(c.want.endX, got.endX);
    }
}

TEST(EntModOrder, AGroupNotTakenRefusesTheListAndChangesNothing) {
    struct Case {
        const char* what;
        int code;
    } cases[] = {
        {"a radius on a line", 40},
        {"a text on a line", 1},
        {"a block name on a line", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AcDbDatabase db(true, true);
        AcDbObjectId id = addToModel(&db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0)));
        ads_name en;
        acdbGetAdsName(en, id);
        resbuf* list = acdbEntGet(en);
        // The end point and the colour are valid changes placed ahead of the refused group. If the
        // list were applied piece by piece, they would show as 99 and 1 in the probe.
        findCode(list, 11)->resval.rpoint[0] = 99;
        resbuf* tail = lastOf(list);
        tail->rbnext = intGroup(62, 1);
        // The value type has to fit the code: 40 takes a real, 1 and 2 take text.
        tail->rbnext->rbnext = c.code == 40 ? realGroup(40, 3) : textGroup(c.code, L"x");
        EXPECT_EQ(RTERROR, acdbEntMod(list));
        acutRelRb(list);
        const Probe got = probe(id);
        EXPECT_EQ(256, got.color);
        EXPECT_DOUBLE_EQ(10, got.endX);
    }
}

TEST(EntModOrder, AGroupTheEntityWritesOnlyWhenSetIsTaken) {
    // A line writes no thickness while it has none; setting one is taken.
    AcDbDatabase db(true, true);
    AcDbObjectId id = addToModel(&db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0)));
    ads_name en;
    acdbGetAdsName(en, id);
    resbuf* list = acdbEntGet(en);
    // Shows that the list has no thickness group to begin with, so the one appended below is new
    // to it.
    ASSERT_EQ(nullptr, findCode(list, 39));
    lastOf(list)->rbnext = realGroup(39, 5);
    EXPECT_EQ(RTNORM, acdbEntMod(list));
    acutRelRb(list);
    AcDbLine* l = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l, id, AcDb::kForRead));
    EXPECT_DOUBLE_EQ(5, l->thickness());
    l->close();
}

}  // namespace
