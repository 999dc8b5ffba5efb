// Hatches: loops in both forms, areas, explode into pattern lines, transforms, DXF.
#include <cmath>
#include <memory>
#include "test_support.h"

namespace {
// A 10 x 10 square (polyline form) with a hole: a circle of radius 2 at its centre (edge form).
AcDbHatch* squareWithHole() {
    auto* h = new AcDbHatch;
    // A user-defined pattern at angle 0 draws parallel horizontal lines, and the spacing of 1 set
    // next puts them one unit apart. The explode test counts on both.
    h->setPattern(AcDbHatch::kUserDefined, L"_USER");
    h->setPatternSpace(1);
    AcGePoint2dArray v;
    v.append(AcGePoint2d(0, 0));
    v.append(AcGePoint2d(10, 0));
    v.append(AcGePoint2d(10, 10));
    v.append(AcGePoint2d(0, 10));
    // An empty bulge array means that all sides are straight.
    EXPECT_EQ(Acad::eOk, h->appendLoop(AcDbHatch::kExternal, v, AcGeDoubleArray()));
    // The edge form takes two parallel arrays: untyped curve pointers, and for each one the kind
    // that tells the hatch how to read it.
    AcGeVoidPointerArray edges;
    AcGeIntArray types;
    // Created with new because the hatch takes over the edges of a loop it accepts; there is no
    // delete here.
    edges.append(new AcGeCircArc2d(AcGePoint2d(5, 5), 2));
    types.append(AcDbHatch::kCirArc);
    EXPECT_EQ(Acad::eOk, h->appendLoop(AcDbHatch::kDefault, edges, types));
    // The hatch belongs to the caller, who either wraps it in a unique_ptr or adds it to a
    // database.
    return h;
}
}  // namespace

TEST(Hatch, LoopsInBothFormsAndArea) {
    std::unique_ptr<AcDbHatch> h(squareWithHole());
    EXPECT_EQ(2, h->numLoops());
    // The polyline bit was not passed in; the hatch adds it by the form in which the loop was
    // appended.
    EXPECT_TRUE(h->loopTypeAt(0) & AcDbHatch::kPolyline);
    Adesk::Int32 type;
    AcGePoint2dArray v;
    AcGeDoubleArray b;
    ASSERT_EQ(Acad::eOk, h->getLoopAt(0, type, v, b));
    EXPECT_EQ(4, v.length());
    AcGeVoidPointerArray e;
    AcGeIntArray t;
    // Loop 0 was stored as a polyline, so asking for it as edges is refused rather than converted.
    EXPECT_EQ(Acad::eInvalidInput, h->getLoopAt(0, type, e, t));
    ASSERT_EQ(Acad::eOk, h->getLoopAt(1, type, e, t));
    ASSERT_EQ(1, e.length());
    EXPECT_EQ(AcDbHatch::kCirArc, t[0]);
    // The returned pointers are read here and not deleted.
    EXPECT_NEAR(2, static_cast<AcGeCircArc2d*>(e[0])->radius(), 1e-12);
    double a;
    ASSERT_EQ(Acad::eOk, h->getArea(a));
    // The square less the circular hole is 100 - 12.57 = 87.43. The wide tolerance leaves room for
    // a curve that is measured in short pieces.
    EXPECT_NEAR(100 - 4 * kPi, a, 0.05);
    // mismatched edge types are refused and the edges stay the caller's
    AcGeLineSeg2d seg(AcGePoint2d(), AcGePoint2d(1, 0));
    AcGeVoidPointerArray wrong;
    // The segment lives on the stack, so a hatch that kept or deleted it despite refusing the loop
    // would corrupt memory.
    wrong.append(&seg);
    AcGeIntArray wrongType;
    wrongType.append(AcDbHatch::kCirArc);
    EXPECT_EQ(Acad::eInvalidInput, h->appendLoop(0, wrong, wrongType));
    // There are two loops, so 5 is out of range.
    EXPECT_EQ(Acad::eInvalidIndex, h->removeLoopAt(5));
}

TEST(Hatch, ExplodesIntoPatternLinesClippedByTheLoops) {
    std::unique_ptr<AcDbHatch> h(squareWithHole());
    AcDbVoidPtrArray parts;
    ASSERT_EQ(Acad::eOk, h->explode(parts));
    int atFive = 0;
    double lenAtFive = 0;
    for (void* p : parts) {
        // The cast is unchecked and relies on a line pattern exploding into lines alone.
        auto* l = static_cast<AcDbLine*>(p);
        EXPECT_NEAR(l->startPoint().y, l->endPoint().y, 1e-9);
        // The line at y = 5 crosses the square from x = 0 to 10 and the hole from 3 to 7. That
        // leaves 0 to 3 and 7 to 10, two pieces with a total length of 6.
        if (std::fabs(l->startPoint().y - 5) < 1e-9) { ++atFive; lenAtFive += l->startPoint().distanceTo(l->endPoint()); }
        delete l;
    }
    EXPECT_EQ(2, atFive);   // the hole splits the middle line
    EXPECT_NEAR(6, lenAtFive, 0.01);
    // Lines one unit apart with one at y = 5 also pass through y = 1 to 9, nine heights inside the
    // square that each give at least one piece.
    EXPECT_GE(parts.length(), 9);
    h->setPattern(AcDbHatch::kPreDefined, L"SOLID");
    // Empties the array without deleting what it points to. The loop above has already deleted the
    // lines, so stale pointers must go before the array is used again.
    parts.removeAll();
    ASSERT_EQ(Acad::eOk, h->explode(parts));
    // The square accounts for four lines, so anything beyond that comes from the circle.
    EXPECT_GT(parts.length(), 4);   // the boundary as lines
    for (void* p : parts) delete static_cast<AcDbEntity*>(p);
    h->setPattern(AcDbHatch::kPreDefined, L"NOSUCHPAT");
    parts.removeAll();
    // With a pattern name that has no definition there are no lines to generate, and explode says
    // so instead of returning an empty success.
    EXPECT_EQ(Acad::eNotApplicable, h->explode(parts));
}

TEST(Hatch, MirrorTurnsLoopsAndKeepsThePlane) {
    auto* h = new AcDbHatch;
    std::unique_ptr<AcDbHatch> keep(h);
    AcGePoint2dArray v;
    v.append(AcGePoint2d(0, 0));
    v.append(AcGePoint2d(10, 0));
    // One bulge per vertex: 1 makes a half circle out of the side that starts there, and the
    // second one leads back to the first vertex.
    AcGeDoubleArray b;
    b.append(1);
    b.append(1);
    ASSERT_EQ(Acad::eOk, h->appendLoop(AcDbHatch::kExternal, v, b));   // a full circle from two half circles
    h->setPatternAngle(kPi / 6);
    // Turns x into -x. The circle, with its centre at (5, 0) and a radius of 5, goes to (-5, 0).
    ASSERT_EQ(Acad::eOk, h->transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis))));
    Adesk::Int32 type;
    AcGePoint2dArray got;
    AcGeDoubleArray gb;
    ASSERT_EQ(Acad::eOk, h->getLoopAt(0, type, got, gb));
    EXPECT_NEAR(-10, got[1].x, 1e-9);
    // Mirroring reverses the direction in which the loop turns. Since the normal stays on +Z, the
    // bulges have to change sign, or the arcs would bow to the wrong side.
    EXPECT_EQ(-1, gb[0]);
    EXPECT_NEAR(1, h->normal().z, 1e-12);
    // A direction of 30 degrees mirrored left to right becomes 180 - 30 = 150.
    EXPECT_NEAR(5 * kPi / 6, h->patternAngle(), 1e-9);
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, h->getGeomExtents(ext));
    EXPECT_NEAR(-10, ext.minPoint().x, 1e-9);
    // Both vertices lie at y = 0, so -5 and 5 can come only from the bulged sides.
    EXPECT_NEAR(-5, ext.minPoint().y, 1e-9);
    EXPECT_NEAR(5, ext.maxPoint().y, 1e-9);
    ASSERT_EQ(Acad::eOk, h->transformBy(AcGeMatrix3d::scaling(2)));
    ASSERT_EQ(Acad::eOk, h->getGeomExtents(ext));
    EXPECT_NEAR(-20, ext.minPoint().x, 1e-9);
    // The pattern scale grows with the geometry, from 1 to 2, so the lines keep their density
    // relative to the outline.
    EXPECT_NEAR(2, h->patternScale(), 1e-12);
}

TEST(HatchDxf, EveryEdgeKindRoundTripsAndEzdxfAudits) {
    TempDir dir;
    AcDbDatabase db(true, true);
    AcDbHatch* h = squareWithHole();
    h->setDatabaseDefaults(&db);
    // Replaces the user-defined pattern by a named one; its name, scale and angle are what the
    // file has to carry.
    h->setPattern(AcDbHatch::kPreDefined, L"ANSI31");
    h->setPatternScale(2);
    h->setPatternAngle(kPi / 2);
    // The third loop uses a line, an elliptical arc and a spline, the edge kinds that the square
    // and its hole leave out.
    AcGeVoidPointerArray edges;
    AcGeIntArray types;
    edges.append(new AcGeLineSeg2d(AcGePoint2d(20, 0), AcGePoint2d(30, 0)));
    types.append(AcDbHatch::kLine);
    // The major axis is vertical with length 5 and the minor one points left with length 2. Since
    // they differ in direction and length, mixing up axes or angles on the way through the file
    // would move the point checked after reading.
    edges.append(new AcGeEllipArc2d(AcGePoint2d(30, 5), AcGeVector2d(0, 1), AcGeVector2d(-1, 0), 5, 2, -kPi / 2, kPi / 2));
    types.append(AcDbHatch::kEllArc);
    edges.append(new AcGeLineSeg2d(AcGePoint2d(30, 10), AcGePoint2d(20, 10)));
    types.append(AcDbHatch::kLine);
    AcGeKnotVector kv;
    // Four control points of degree 3 need 4 + 3 + 1 = 8 knots. Repeating each end value four
    // times makes the curve start at the first control point and end at the last.
    for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) kv.append(k);
    AcGePoint2dArray cp;
    cp.append(AcGePoint2d(20, 10));
    cp.append(AcGePoint2d(18, 7));
    cp.append(AcGePoint2d(22, 3));
    cp.append(AcGePoint2d(20, 0));
    edges.append(new AcGeNurbCurve2d(3, kv, cp));
    types.append(AcDbHatch::kSpline);
    ASSERT_EQ(Acad::eOk, h->appendLoop(AcDbHatch::kExternal, edges, types));
    addToModel(&db, h);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("h.dxf").c_str(), false));
    std::string out;
    // The script prints the pattern, the class of each path and the edge kinds of the third one,
    // so that form and order can be compared as text.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("h.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "h = doc.modelspace().query('HATCH').first\n"
                           "print('PATTERN', h.dxf.pattern_name, round(h.dxf.pattern_scale, 6), round(h.dxf.pattern_angle, 6))\n"
                           "print('PATHS', [type(p).__name__ for p in h.paths])\n"
                           "print('EDGES', [e.type.name if hasattr(e.type, 'name') else e.type for e in h.paths[2].edges])\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // The angle is kept in radians in memory and in degrees in the file, so a quarter turn reads
    // as 90.
    EXPECT_NE(std::string::npos, out.find("PATTERN ANSI31 2.0 90.0")) << out;
    EXPECT_NE(std::string::npos, out.find("PATHS ['PolylinePath', 'EdgePath', 'EdgePath']")) << out;
    EXPECT_NE(std::string::npos, out.find("EDGES ['LINE', 'ELLIPSE', 'LINE', 'SPLINE']")) << out;

    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("h.dxf").c_str())) << back.lastError();
    auto ids = modelIds(&back);
    ASSERT_EQ(1u, ids.size());
    AcDbHatch* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, ids[0], AcDb::kForRead));
    EXPECT_STREQ(L"ANSI31", r->patternName());
    EXPECT_NEAR(2, r->patternScale(), 1e-12);
    EXPECT_NEAR(kPi / 2, r->patternAngle(), 1e-12);
    ASSERT_EQ(3, r->numLoops());
    Adesk::Int32 type;
    AcGeVoidPointerArray e;
    AcGeIntArray t;
    ASSERT_EQ(Acad::eOk, r->getLoopAt(2, type, e, t));
    ASSERT_EQ(4, t.length());
    EXPECT_EQ(AcDbHatch::kEllArc, t[1]);
    // Evaluates the arc at its own start parameter, where the major axis contributes nothing and
    // the minor axis its full length.
    AcGePoint2d far = static_cast<AcGeCurve2d*>(e[1])->evalPoint(-kPi / 2);
    EXPECT_NEAR(32, far.x, 1e-9);   // centre (30,5) less the minor axis (-1,0) times 2
    EXPECT_NEAR(5, far.y, 1e-9);
    EXPECT_EQ(4, static_cast<AcGeNurbCurve2d*>(e[3])->numControlPoints());
    double area;
    ASSERT_EQ(Acad::eOk, r->getArea(area));
    // The square with its hole measures about 87.4, so a total above 100 shows that the third loop
    // was read and counted.
    EXPECT_GT(area, 100);
    r->close();
}

TEST(HatchDxf, HostileBoundaryDataDropsTheHatchWithItsReason) {
    TempDir dir;
    // Each case is the body of one broken hatch; the loop puts the same minimal section and
    // end-of-file groups around it.
    const char* cases[] = {
        // a billion loops announced, none given
        "  0\nHATCH\n  8\n0\n  2\nSOLID\n 70\n1\n 91\n1000000000\n 75\n0\n 76\n1\n",
        // an edge loop whose edge count runs past the data
        "  0\nHATCH\n  8\n0\n  2\nSOLID\n 70\n1\n 91\n1\n 92\n1\n 93\n7\n 72\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n",
        // a spline edge with knots that do not fit its control points
        "  0\nHATCH\n  8\n0\n  2\nSOLID\n 70\n1\n 91\n1\n 92\n1\n 93\n1\n 72\n4\n 94\n3\n 73\n0\n 74\n0\n 95\n2\n 96\n2\n"
        " 40\n0\n 40\n1\n 10\n0\n 20\n0\n 10\n1\n 20\n1\n",
    };
    for (const char* body : cases) {
        writeText(dir.file("h.dxf"), std::string("  0\nSECTION\n  2\nENTITIES\n") + body + "  0\nENDSEC\n  0\nEOF\n");
        // The hatch is dropped with its reason; the drawing opens without it.
        AcDbDatabase db(false, true);
        ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("h.dxf").c_str())) << body;
        EXPECT_TRUE(modelIds(&db).empty());
        // Exactly one repair is recorded under this wording, so changing the message means
        // changing this line as well.
        EXPECT_EQ(1, db.lastReadRepairs().count(L"unreadable HATCH dropped"));
        EXPECT_NE(std::wstring::npos, std::wstring(db.readNotes()).find(L"hatch")) << db.readNotes();
    }
}

TEST(HatchDxf, LoopsKeepTheObjectsTheyWereMadeFrom) {
    TempDir dir;
    AcDbDatabase db(true, true);
    auto* pl = new AcDbPolyline;
    // Yields the corners (0, 0), (4, 0), (4, 4) and (0, 4) in turn.
    for (int i = 0; i < 4; ++i) pl->addVertexAt(i, AcGePoint2d(i == 1 || i == 2 ? 4 : 0, i >= 2 ? 4 : 0));
    pl->setClosed(true);
    AcDbObjectId outline = addToModel(&db, pl);
    // Three separate lines form the inner triangle, so the second loop has several source objects
    // where the outline has one.
    AcDbObjectId l1 = addToModel(&db, new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 1, 0)));
    AcDbObjectId l2 = addToModel(&db, new AcDbLine(AcGePoint3d(2, 1, 0), AcGePoint3d(1, 2, 0)));
    AcDbObjectId l3 = addToModel(&db, new AcDbLine(AcGePoint3d(1, 2, 0), AcGePoint3d(1, 1, 0)));
    auto* h = new AcDbHatch;
    h->setAssociative(true);
    AcGePoint2dArray outer, inner;
    // The first pair fixes the element type of the list; the braced ones after it are converted to
    // that type.
    for (auto xy : {std::make_pair(0.0, 0.0), {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}}) outer.append(AcGePoint2d(xy.first, xy.second));
    for (auto xy : {std::make_pair(1.0, 1.0), {2.0, 1.0}, {1.0, 2.0}}) inner.append(AcGePoint2d(xy.first, xy.second));
    ASSERT_EQ(Acad::eOk, h->appendLoop(AcDbHatch::kExternal, outer, AcGeDoubleArray()));
    ASSERT_EQ(Acad::eOk, h->appendLoop(AcDbHatch::kDefault, inner, AcGeDoubleArray()));
    AcDbObjectIdArray a, b;
    a.append(outline);
    b.append(l1);
    b.append(l2);
    b.append(l3);
    // The ids belong to a loop by its index, so both loops must exist before this call. Index 2 is
    // refused below for that reason.
    ASSERT_EQ(Acad::eOk, h->setAssocObjIdsAt(0, a));
    ASSERT_EQ(Acad::eOk, h->setAssocObjIdsAt(1, b));
    EXPECT_EQ(Acad::eInvalidIndex, h->setAssocObjIdsAt(2, a));
    AcDbObjectIdArray all;
    ASSERT_EQ(Acad::eOk, h->getAssocObjIds(all));
    // Collects the ids of both loops: one polyline and three lines.
    EXPECT_EQ(4, all.length());
    // a copy keeps them
    std::unique_ptr<AcDbHatch> copy(AcDbHatch::cast(h->clone()));
    ASSERT_TRUE(copy);
    AcDbObjectIdArray got;
    ASSERT_EQ(Acad::eOk, copy->getAssocObjIdsAt(1, got));
    EXPECT_EQ(3, got.length());
    EXPECT_EQ(Acad::eInvalidIndex, copy->getAssocObjIdsAt(2, got));
    AcDbObjectId hatchId = addToModel(&db, h);
    {
        // copied alone into another drawing, the hatch keeps no reference to the objects left behind
        AcDbObjectIdArray only;
        only.append(hatchId);
        AcDbDatabase* other = nullptr;
        ASSERT_EQ(Acad::eOk, db.wblock(other, only, AcGePoint3d::kOrigin));
        // wblock creates the new database and leaves it to the caller, so it is held here until
        // the block ends.
        std::unique_ptr<AcDbDatabase> keep(other);
        std::vector<AcDbObjectId> ents = modelIds(other);
        ASSERT_EQ(1u, ents.size());
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ents[0], AcDb::kForRead));
        AcDbObjectIdArray left;
        ASSERT_EQ(Acad::eOk, AcDbHatch::cast(e)->getAssocObjIds(left));
        EXPECT_EQ(0, left.length());
        e->close();
    }
    // Gives a handle as plain text, the form in which the Python script prints it. Handles are
    // hexadecimal digits, so narrowing each character loses nothing.
    auto handle = [](AcDbObjectId id) {
        wchar_t buf[20] = {0};
        id.handle().getIntoAsciiBuffer(buf, 20);
        std::string s;
        for (const wchar_t* c = buf; *c; ++c) s += (char)*c;
        return s;
    };
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("assoc.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("assoc.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\n"
                           "h = doc.modelspace().query('HATCH')[0]\n"
                           "for p in h.paths: print('PATH', ' '.join(p.source_boundary_objects))\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // The line break pins the end of the list: a further handle on the same line would make the
    // search fail. For the second loop the order of the three lines counts too.
    EXPECT_NE(std::string::npos, out.find("PATH " + handle(outline) + "\n")) << out;
    EXPECT_NE(std::string::npos, out.find("PATH " + handle(l1) + " " + handle(l2) + " " + handle(l3) + "\n")) << out;
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("assoc.dxf").c_str())) << back.lastError();
    for (AcDbObjectId id : modelIds(&back)) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
        if (auto* rh = AcDbHatch::cast(e)) {
            AcDbObjectIdArray first, second;
            ASSERT_EQ(Acad::eOk, rh->getAssocObjIdsAt(0, first));
            ASSERT_EQ(Acad::eOk, rh->getAssocObjIdsAt(1, second));
            ASSERT_EQ(1, first.length());
            ASSERT_EQ(3, second.length());
            // Compares handles because object ids belong to one database, while handles are saved
            // and stay the same in the reopened drawing.
            EXPECT_EQ(handle(outline), handle(first[0]));
            EXPECT_EQ(handle(l3), handle(second[2]));
            // Shows that the id leads to the real polyline in the reopened drawing and does not
            // merely carry its handle.
            EXPECT_STREQ(L"AcDbPolyline", first[0].objectClass()->name());
        }
        e->close();
    }
}
