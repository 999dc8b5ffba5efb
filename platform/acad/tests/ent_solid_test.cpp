// Solids of the modeller: primitives, booleans, slices, transforms, edges and filing.
#include <cmath>
#include <functional>
#include <memory>
#include "modeller.h"
#include "test_support.h"

namespace {
// Only the point tolerance is set, because isEqualTo on points uses that one; the vector tolerance
// keeps its default.
AcGeTol within(double d) {
    AcGeTol t;
    t.setEqualPoint(d);
    return t;
}

// Uses EXPECT rather than ASSERT because gtest's fatal checks can only return from a void
// function. On failure the caller still gets a default AcDbExtents, and its own comparison runs on
// that.
AcDbExtents extentsOf(const AcDbEntity& e) {
    AcDbExtents ext;
    EXPECT_EQ(Acad::eOk, e.getGeomExtents(ext));
    return ext;
}
void expectExtents(const AcDbExtents& ext, AcGePoint3d lo, AcGePoint3d hi, double tol = 1e-6) {
    EXPECT_TRUE(ext.minPoint().isEqualTo(lo, within(tol))) << ext.minPoint().x << "," << ext.minPoint().y << "," << ext.minPoint().z;
    EXPECT_TRUE(ext.maxPoint().isEqualTo(hi, within(tol))) << ext.maxPoint().x << "," << ext.maxPoint().y << "," << ext.maxPoint().z;
}
// createBox centres the box on the origin, so "at" is where its centre ends up. The default zero
// vector makes the translation an identity.
std::unique_ptr<AcDb3dSolid> box(double x, double y, double z, AcGeVector3d at = AcGeVector3d()) {
    auto s = std::make_unique<AcDb3dSolid>();
    EXPECT_EQ(Acad::eOk, s->createBox(x, y, z));
    s->transformBy(AcGeMatrix3d::translation(at));
    return s;
}

// One row of the primitives table: how to build the shape in a null solid, and the volume, corner
// points and centroid worked out by hand for it.
struct Primitive {
    const char* name;
    std::function<Acad::ErrorStatus(AcDb3dSolid&)> make;
    double volume;
    AcGePoint3d lo, hi, centroid;
};
}  // namespace

TEST(Solid, PrimitivesAreCentredWithTheirVolumes) {
    // The frustum's arguments are height, x radius, y radius and top x radius. In the elliptic one
    // the section shrinks from scale 1 to 1/2 over height 4, so the volume is 4 * 2 * pi * (1 +
    // 1/2 + 1/4) / 3 = 14 * pi / 3. Its centroid lies 11/7 above the base at z = -2, which gives
    // -3/7. The cone's lies a quarter of its height up: -1.5 + 0.75 = -0.75. The torus is 2 * pi^2
    // * 3 * 1^2.
    const Primitive table[] = {
        {"box", [](AcDb3dSolid& s) { return s.createBox(4, 3, 2); }, 24, {-2, -1.5, -1}, {2, 1.5, 1}, {0, 0, 0}},
        {"elliptic frustum", [](AcDb3dSolid& s) { return s.createFrustum(4, 2, 1, 1); }, 14 * kPi / 3, {-2, -1, -2}, {2, 1, 2}, {0, 0, -3.0 / 7}},
        {"cylinder", [](AcDb3dSolid& s) { return s.createFrustum(2, 1, 1, 1); }, 2 * kPi, {-1, -1, -1}, {1, 1, 1}, {0, 0, 0}},
        {"cone", [](AcDb3dSolid& s) { return s.createFrustum(3, 1, 1, 0); }, kPi, {-1, -1, -1.5}, {1, 1, 1.5}, {0, 0, -0.75}},
        {"sphere", [](AcDb3dSolid& s) { return s.createSphere(5); }, 4 * kPi * 125 / 3, {-5, -5, -5}, {5, 5, 5}, {0, 0, 0}},
        {"torus", [](AcDb3dSolid& s) { return s.createTorus(3, 1); }, 6 * kPi * kPi, {-4, -4, -1}, {4, 4, 1}, {0, 0, 0}},
        // high at -x: the centroid of the triangle (-2,-1), (2,-1), (-2,1)
        {"wedge", [](AcDb3dSolid& s) { return s.createWedge(4, 3, 2); }, 12, {-2, -1.5, -1}, {2, 1.5, 1}, {-2.0 / 3, 0, -1.0 / 3}},
    };
    for (const auto& p : table) {
        SCOPED_TRACE(p.name);
        AcDb3dSolid s;
        EXPECT_TRUE(s.isNull());
        ASSERT_EQ(Acad::eOk, p.make(s));
        EXPECT_FALSE(s.isNull());
        double v = 0;
        AcGePoint3d c;
        ASSERT_EQ(Acad::eOk, s.getMassProp(v, c));
        // The tolerance is relative to the volume, since the table runs from about 3 for the cone
        // to about 524 for the sphere.
        EXPECT_NEAR(p.volume, v, 1e-6 * p.volume);
        EXPECT_TRUE(c.isEqualTo(p.centroid, within(1e-5))) << c.x << "," << c.y << "," << c.z;
        // Each shape in the table is symmetric about the plane y = 0, so y can be held to a much
        // tighter bound than the centroid as a whole.
        EXPECT_NEAR(0, c.y, 1e-9);
        expectExtents(extentsOf(s), p.lo, p.hi, 1e-5);
    }
}

TEST(Solid, BoxMovedByPositionHasTheExpectedExtents) {
    // Half sizes 2, 1.5 and 1 around the centre (10, 20, 0) give x 8 to 12, y 18.5 to 21.5 and z
    // -1 to 1.
    auto s = box(4, 3, 2, AcGeVector3d(10, 20, 0));
    expectExtents(extentsOf(*s), AcGePoint3d(8, 18.5, -1), AcGePoint3d(12, 21.5, 1));
}

TEST(Solid, BadSizesAreRefusedAndChangeNothing) {
    // Besides zero and negative sizes there are values a plain sign test lets through: NAN
    // compares false with everything, and INFINITY is greater than zero. The torus has a tube
    // radius of 2 around a ring of radius 1, so the tube would cross the axis.
    const std::pair<const char*, std::function<Acad::ErrorStatus(AcDb3dSolid&)>> table[] = {
        {"flat box", [](AcDb3dSolid& s) { return s.createBox(1, 0, 1); }},
        {"negative box", [](AcDb3dSolid& s) { return s.createBox(-1, 1, 1); }},
        {"nan box", [](AcDb3dSolid& s) { return s.createBox(NAN, 1, 1); }},
        {"frustum without height", [](AcDb3dSolid& s) { return s.createFrustum(0, 1, 1, 1); }},
        {"frustum without base", [](AcDb3dSolid& s) { return s.createFrustum(1, 0, 1, 1); }},
        {"sphere", [](AcDb3dSolid& s) { return s.createSphere(-2); }},
        {"torus through its axis", [](AcDb3dSolid& s) { return s.createTorus(1, 2); }},
        {"infinite wedge", [](AcDb3dSolid& s) { return s.createWedge(INFINITY, 1, 1); }},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.first);
        AcDb3dSolid s;
        // The solid starts with a shape of its own, so a refused call that had already cleared or
        // replaced it shows up as a changed volume. The unit sphere's 4 * pi / 3 must still be
        // there afterwards.
        ASSERT_EQ(Acad::eOk, s.createSphere(1));
        // Any error will do here; the test does not fix which status each bad size gives.
        EXPECT_NE(Acad::eOk, t.second(s));
        EXPECT_NEAR(4 * kPi / 3, volumeOf(s), 1e-6);
    }
}

TEST(Solid, BooleansChangeVolumesAndEmptyTheTool) {
    struct Case {
        const char* name;
        AcDb::BoolOperType op;
        AcGeVector3d toolAt;
        double toolSize, volume;
    };
    // The first box spans -1 to 1 on each axis. A tool of size 2 moved by 1 spans x 0 to 2, so the
    // overlap is 1 * 2 * 2 = 4: the union is 8 + 8 - 4 = 12 and the difference 8 - 4 = 4. The tool
    // of size 3 covers the whole box and leaves nothing. The tool moved by 5 does not touch it,
    // and one solid then holds both lumps, 16 in all.
    const Case table[] = {
        {"union of overlapping boxes", AcDb::kBoolUnite, AcGeVector3d(1, 0, 0), 2, 12},
        {"intersection", AcDb::kBoolIntersect, AcGeVector3d(1, 0, 0), 2, 4},
        {"subtraction", AcDb::kBoolSubtract, AcGeVector3d(1, 0, 0), 2, 4},
        {"subtraction that empties", AcDb::kBoolSubtract, AcGeVector3d(), 3, 0},
        {"disjoint union", AcDb::kBoolUnite, AcGeVector3d(5, 0, 0), 2, 16},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        auto a = box(2, 2, 2);
        auto b = box(c.toolSize, c.toolSize, c.toolSize, c.toolAt);
        ASSERT_EQ(Acad::eOk, a->booleanOper(c.op, b.get()));
        // A successful operation uses up the tool's shape but not the object, which still belongs
        // to the caller through b.
        EXPECT_TRUE(b->isNull());
        // A result without volume must be a null solid rather than an empty shape, and a result
        // with volume must not be null. The volume is therefore measured only when one is
        // expected.
        EXPECT_EQ(c.volume == 0, a->isNull());
        if (c.volume > 0) EXPECT_NEAR(c.volume, volumeOf(*a), 1e-9);
    }
}

TEST(Solid, FailingBooleanLeavesBothSolids) {
    auto a = box(2, 2, 2);
    auto b = box(1, 1, 1);
    EXPECT_EQ(Acad::eInvalidInput, a->booleanOper((AcDb::BoolOperType)3, b.get()));  // no operation, yet a value the type holds
    // A successful boolean empties its tool, so a solid given as its own tool would have to be
    // both the result and the emptied operand. The call is refused instead.
    EXPECT_EQ(Acad::eInvalidInput, a->booleanOper(AcDb::kBoolUnite, a.get()));
    // A null solid is refused on either side of the operation, as the tool and as the solid being
    // changed.
    AcDb3dSolid empty;
    EXPECT_EQ(Acad::eInvalidInput, a->booleanOper(AcDb::kBoolSubtract, &empty));
    EXPECT_EQ(Acad::eInvalidInput, empty.booleanOper(AcDb::kBoolSubtract, b.get()));
    // Both volumes are measured after all four refusals, so a failed call that emptied the tool or
    // altered the target would be seen here.
    EXPECT_NEAR(8, volumeOf(*a), 1e-9);
    EXPECT_NEAR(1, volumeOf(*b), 1e-9);
}

TEST(Solid, BoxWithAHoleLosesTheCylinder) {
    auto a = box(4, 4, 2);
    AcDb3dSolid cyl;
    // The cylinder is 3 high and reaches z -1.5 to 1.5, beyond the box's -1 to 1. Only the 2 units
    // inside the box count, so the hole takes away 2 * pi from 32, and no cap of the cylinder is
    // left as a face.
    ASSERT_EQ(Acad::eOk, cyl.createFrustum(3, 1, 1, 1));
    ASSERT_EQ(Acad::eOk, a->booleanOper(AcDb::kBoolSubtract, &cyl));
    EXPECT_NEAR(32 - 2 * kPi, volumeOf(*a), 1e-6);
    expectExtents(extentsOf(*a), AcGePoint3d(-2, -2, -1), AcGePoint3d(2, 2, 1));
    EXPECT_EQ(7, a->numFaces());   // six sides and the hole's wall
}

TEST(Solid, SliceKeepsThePositiveSideAndGivesTheOther) {
    auto s = box(4, 3, 2, AcGeVector3d(10, 20, 0));
    AcDb3dSolid* neg = nullptr;
    // The positive side is the one the plane's normal points to. With the normal along +z through
    // the box's centre, s keeps z 0 to 1 and neg receives z -1 to 0, each 4 * 3 * 1 = 12.
    ASSERT_EQ(Acad::eOk, s->getSlice(AcGePlane(AcGePoint3d(10, 20, 0), AcGeVector3d(0, 0, 1)), true, neg));
    // The other half comes back as a new solid that the caller owns.
    std::unique_ptr<AcDb3dSolid> lower(neg);
    ASSERT_TRUE(lower);
    EXPECT_NEAR(12, volumeOf(*s), 1e-9);
    EXPECT_NEAR(12, volumeOf(*lower), 1e-9);
    expectExtents(extentsOf(*s), AcGePoint3d(8, 18.5, 0), AcGePoint3d(12, 21.5, 1));
    expectExtents(extentsOf(*lower), AcGePoint3d(8, 18.5, -1), AcGePoint3d(12, 21.5, 0));
    // a plane missing the solid leaves it whole on one side
    auto t = box(2, 2, 2);
    // The second argument is false, so no other half is asked for. neg still holds the pointer
    // from the first slice at this point, so the null check below also shows that the call resets
    // it.
    ASSERT_EQ(Acad::eOk, t->getSlice(AcGePlane(AcGePoint3d(0, 0, -5), AcGeVector3d(0, 0, 1)), false, neg));
    EXPECT_EQ(nullptr, neg);
    EXPECT_NEAR(8, volumeOf(*t), 1e-9);
    EXPECT_EQ(Acad::eInvalidInput, AcDb3dSolid().getSlice(AcGePlane::kXYPlane, true, neg));
}

TEST(Solid, TransformsAreRigidOrUniform) {
    auto s = box(4, 2, 2);
    // A quarter turn about z swaps the x and y sizes: 4 by 2 becomes 2 by 4.
    ASSERT_EQ(Acad::eOk, s->transformBy(AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis, AcGePoint3d())));
    expectExtents(extentsOf(*s), AcGePoint3d(-1, -2, -1), AcGePoint3d(1, 2, 1));
    // The centre of scaling is the box's own upper corner, so (1, 2, 1) stays where it is and the
    // lower corner moves away from it to twice the distance: 1 - 2 * 2 = -3, 2 - 2 * 4 = -6, 1 - 2
    // * 2 = -3. The volume grows by 2^3 = 8.
    ASSERT_EQ(Acad::eOk, s->transformBy(AcGeMatrix3d::scaling(2, AcGePoint3d(1, 2, 1))));
    EXPECT_NEAR(16 * 8, volumeOf(*s), 1e-6);
    expectExtents(extentsOf(*s), AcGePoint3d(-3, -6, -3), AcGePoint3d(1, 2, 1));
    // A default matrix is the identity, so setting one diagonal entry stretches x alone. The call
    // must be refused and leave the volume as it was.
    AcGeMatrix3d stretch;
    stretch(0, 0) = 3;
    EXPECT_EQ(Acad::eCannotScaleNonUniformly, s->transformBy(stretch));
    EXPECT_NEAR(16 * 8, volumeOf(*s), 1e-6);
}

TEST(Solid, CloneIsIndependent) {
    auto s = box(1, 2, 3);
    std::unique_ptr<AcDb3dSolid> c(AcDb3dSolid::cast(s->clone()));
    ASSERT_TRUE(c);
    // Moving only the copy tells a separate shape from a shared one: if the two shared their
    // position, the original's extents checked below would move by 5 as well.
    c->transformBy(AcGeMatrix3d::translation(AcGeVector3d(5, 0, 0)));
    EXPECT_NEAR(6, volumeOf(*c), 1e-9);
    expectExtents(extentsOf(*s), AcGePoint3d(-0.5, -1, -1.5), AcGePoint3d(0.5, 1, 1.5));
    expectExtents(extentsOf(*c), AcGePoint3d(4.5, -1, -1.5), AcGePoint3d(5.5, 1, 1.5));
}

TEST(Solid, ExplodesIntoTheCurvesOfItsEdgesAndDrawsThem) {
    auto b = box(4, 3, 2);
    AcDbVoidPtrArray parts;
    ASSERT_EQ(Acad::eOk, b->explode(parts));
    ASSERT_EQ(12, parts.length());
    double total = 0;
    for (int i = 0; i < parts.length(); ++i) {
        // explode hands over new entities that belong to the caller, so each one is wrapped as
        // soon as it is taken from the array and freed at the end of its turn.
        std::unique_ptr<AcDbEntity> e(static_cast<AcDbEntity*>(parts[i]));
        auto* l = AcDbLine::cast(e.get());
        ASSERT_TRUE(l);
        total += l->startPoint().distanceTo(l->endPoint());
    }
    // A box has four edges along each axis, so the lengths add up to 4 * 9 = 36. Together with the
    // count of 12 this rules out one edge given twice while another is missing.
    EXPECT_NEAR(4 * (4 + 3 + 2), total, 1e-9);
    AcGiRecordingDraw wd;
    wd.drawEntity(b.get());
    // Drawing yields one primitive for each edge, the same number as explode gives.
    EXPECT_EQ(12u, wd.primitives().size());

    // a cylinder: two circles and the seam
    AcDb3dSolid cyl;
    ASSERT_EQ(Acad::eOk, cyl.createFrustum(2, 1, 1, 1));
    // The array still holds pointers to entities the loop above has freed. They must go before the
    // array is used again, because the next loop takes ownership of whatever it finds there.
    parts.removeAll();
    ASSERT_EQ(Acad::eOk, cyl.explode(parts));
    int circles = 0, lines = 0;
    for (int i = 0; i < parts.length(); ++i) {
        std::unique_ptr<AcDbEntity> e(static_cast<AcDbEntity*>(parts[i]));
        if (auto* c = AcDbCircle::cast(e.get())) {
            ++circles;
            EXPECT_NEAR(1, c->radius(), 1e-9);
            // The cylinder is 2 high and centred, so its circles lie at z = 1 and z = -1; the
            // absolute value covers both.
            EXPECT_NEAR(1, std::fabs(c->center().z), 1e-9);
        }
        if (AcDbLine::cast(e.get())) ++lines;
    }
    EXPECT_EQ(2, circles);
    EXPECT_EQ(1, lines);
    AcDbVoidPtrArray none;
    EXPECT_EQ(Acad::eNotApplicable, AcDb3dSolid().explode(none));
}

namespace {
// One DXF group: the number on its first line and the text on its second.
struct Pair {
    int code;
    std::string value;
};
// Takes the lines two at a time, and a last line without a partner is dropped. A carriage return
// is stripped from the value only, since atoi skips leading blanks and stops at the first
// character that is not a digit: "  0\r" followed by "SECTION\r" gives code 0 and "SECTION".
std::vector<Pair> dxfPairs(const std::string& text) {
    std::vector<Pair> r;
    std::istringstream in(text);
    std::string c, v;
    while (std::getline(in, c) && std::getline(in, v)) {
        if (!v.empty() && v.back() == '\r') v.pop_back();
        r.push_back({std::atoi(c.c_str()), v});
    }
    return r;
}
// The groups between an entity's modeller marker and the next subclass marker, for each entity of the kind.
std::vector<std::vector<Pair>> modelerGroups(const std::string& text) {
    std::vector<std::vector<Pair>> r;
    auto p = dxfPairs(text);
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i].code != 100 || p[i].value != "AcDbModelerGeometry") continue;
        std::vector<Pair> g;
        // Code 0 starts the next entity, so it ends the run too when no further subclass marker
        // follows the modeller data.
        for (size_t k = i + 1; k < p.size() && p[k].code != 100 && p[k].code != 0; ++k) g.push_back(p[k]);
        r.push_back(g);
    }
    return r;
}
// The solids come back open for read, and the caller must close each one. Entities of other kinds
// are closed here, and ids that cannot be opened are passed over.
std::vector<AcDb3dSolid*> solidsIn(AcDbDatabase* db) {
    std::vector<AcDb3dSolid*> r;
    for (auto id : modelIds(db)) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (auto* s = AcDb3dSolid::cast(e)) r.push_back(s);
        else e->close();
    }
    return r;
}
}  // namespace

TEST(SolidDxf, EveryKindComesBackWithItsVolumeAndEzdxfAudits) {
    TempDir dir;
    AcDbDatabase db(true, true);
    std::vector<std::unique_ptr<AcDb3dSolid>> made;
    for (int k = 0; k < 6; ++k) made.push_back(std::make_unique<AcDb3dSolid>());
    ASSERT_EQ(Acad::eOk, made[0]->createBox(4, 3, 2));
    ASSERT_EQ(Acad::eOk, made[1]->createFrustum(4, 2, 1, 1));
    ASSERT_EQ(Acad::eOk, made[2]->createSphere(5));
    ASSERT_EQ(Acad::eOk, made[3]->createTorus(3, 1));
    ASSERT_EQ(Acad::eOk, made[4]->createWedge(4, 3, 2));
    ASSERT_EQ(Acad::eOk, made[5]->createBox(4, 4, 2));
    AcDb3dSolid hole;
    ASSERT_EQ(Acad::eOk, hole.createFrustum(3, 1, 1, 1));
    ASSERT_EQ(Acad::eOk, made[5]->booleanOper(AcDb::kBoolSubtract, &hole));
    std::vector<double> volumes;
    for (auto& s : made) {
        // The volume is taken before release, because after that the solid is in the database's
        // model space and no longer held by this list.
        volumes.push_back(volumeOf(*s));
        s->setDatabaseDefaults(&db);
        addToModel(&db, s.release());
    }
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("s.dxf").c_str(), false));
    std::string text = readText(dir.file("s.dxf"));
    auto groups = modelerGroups(text);
    ASSERT_EQ(6u, groups.size());
    for (const auto& g : groups) {
        // This has to stop the test when it fails, because the next line indexes g[1].
        ASSERT_GE(g.size(), 3u);
        EXPECT_EQ("ZKSOLID", g[1].value);
        // Long modeller data is split over many groups, so that no single string is longer than
        // the 255 characters readers of DXF can be counted on to accept.
        for (const auto& p : g) EXPECT_LE(p.value.size(), 255u);
    }
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("s.dxf").c_str())) << back.lastError();
    auto solids = solidsIn(&back);
    ASSERT_EQ(6u, solids.size());
    for (size_t i = 0; i < solids.size(); ++i) {
        // Volumes are matched by index, so this also requires the solids to come back in the order
        // in which they were added.
        EXPECT_NEAR(volumes[i], volumeOf(*solids[i]), 1e-9 * volumes[i]) << i;
        solids[i]->close();
    }
    std::string out;
    // ezdxf reads the same file as an independent check on the DXF around the modeller data: it
    // must load, pass its audit and list the solids under the right type name.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("s.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "print('TYPES', ' '.join(e.dxftype() for e in doc.modelspace()))\n", out)) << out;
    // A count that starts with the digit 0 can only be zero, so searching for this text is an
    // exact test.
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("TYPES 3DSOLID 3DSOLID 3DSOLID 3DSOLID 3DSOLID 3DSOLID")) << out;
}

namespace {
// Saves one solid alone, checks its modeller lines and that it reads back with its volume and faces;
// answers the number of modeller lines.
size_t savedAndReadBack(std::unique_ptr<AcDb3dSolid> solid, const std::string& file) {
    // Volume and face count are taken first, because the solid is handed to the database a few
    // lines below.
    double v = volumeOf(*solid);
    int faces = solid->numFaces();
    AcDbDatabase db(true, true);
    solid->setDatabaseDefaults(&db);
    addToModel(&db, solid.release());
    EXPECT_EQ(Acad::eOk, db.saveAs(std::wstring(file.begin(), file.end()).c_str(), false));
    auto groups = modelerGroups(readText(file));
    // ASSERT cannot be used in a function that returns a value. The comma expression records the
    // failure and then returns 0, which also fails the callers' lower limits on the number of
    // lines.
    if (groups.size() != 1u) return ADD_FAILURE() << groups.size() << " solids", 0;
    for (const auto& p : groups[0]) EXPECT_LE(p.value.size(), 255u);
    AcDbDatabase back(false, true);
    EXPECT_EQ(Acad::eOk, back.readDwgFile(std::wstring(file.begin(), file.end()).c_str())) << back.lastError();
    auto solids = solidsIn(&back);
    if (solids.size() != 1u) return ADD_FAILURE() << solids.size() << " solids read", 0;
    EXPECT_NEAR(v, volumeOf(*solids[0]), 1e-9 * v);
    EXPECT_EQ(faces, solids[0]->numFaces());
    solids[0]->close();
    return groups[0].size();
}
}  // namespace

TEST(SolidDxf, ShapeOfManyFacesTakesManyLines) {
    TempDir dir;
    auto plate = box(40, 40, 1);
    // Centres run from -15 to 15 in steps of 6. With radius 1 the holes neither touch one another
    // nor reach the plate's edge at 20. Each pin is 3 high and goes right through the plate of
    // thickness 1, so each adds one wall face and removes pi.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            AcDb3dSolid pin;
            ASSERT_EQ(Acad::eOk, pin.createFrustum(3, 1, 1, 1));
            pin.transformBy(AcGeMatrix3d::translation(AcGeVector3d(-15 + 6 * i, -15 + 6 * j, 0)));
            ASSERT_EQ(Acad::eOk, plate->booleanOper(AcDb::kBoolSubtract, &pin));
        }
    EXPECT_EQ(6 + 36, plate->numFaces());
    double v = volumeOf(*plate);
    EXPECT_NEAR(1600 - 36 * kPi, v, 1e-6);
    EXPECT_GT(savedAndReadBack(std::move(plate), dir.file("m.dxf")), 200u);
}

namespace {
// Replaces the modeller groups of the first solid in a saved file.
std::string withModelerGroups(const std::string& text, const std::vector<Pair>& groups) {
    // The given groups go in after each modeller marker, and the old ones are skipped up to the
    // next code 100 or 0. The callers pass drawings that hold one such entity.
    auto p = dxfPairs(text);
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        // Codes are written back without padding and lines without carriage returns. Searches for
        // text such as "100\nAcDb3dSolid\n" in the result depend on this.
        out += std::to_string(p[i].code) + "\n" + p[i].value + "\n";
        if (p[i].code == 100 && p[i].value == "AcDbModelerGeometry") {
            for (const auto& g : groups) out += std::to_string(g.code) + "\n" + g.value + "\n";
            while (i + 1 < p.size() && p[i + 1].code != 100 && p[i + 1].code != 0) ++i;
        }
    }
    return out;
}

// The text of a drawing holding one unit box, saved in dir ("" if the save failed).
std::string savedUnitBox(const TempDir& dir) {
    AcDbDatabase db(true, true);
    auto s = box(1, 1, 1);
    s->setDatabaseDefaults(&db);
    addToModel(&db, s.release());
    if (db.saveAs(dir.wfile("a.dxf").c_str(), false) != Acad::eOk) return "";
    return readText(dir.file("a.dxf"));
}
}  // namespace

TEST(SolidDxf, ForeignAndDamagedModelerDataIsKeptAsItCame) {
    TempDir dir;
    std::string saved = savedUnitBox(dir);
    ASSERT_FALSE(saved.empty());
    auto ours = modelerGroups(saved)[0];
    // Half the groups are kept and the last one loses a digit. Two hex digits make one byte, so
    // the data is then both too short and impossible to decode to its end.
    std::vector<Pair> cut(ours.begin(), ours.begin() + ours.size() / 2);
    cut.back().value.pop_back();   // an odd hex line
    // Keeps the three genuine header groups and follows them with valid hex, so that the reader
    // gets as far as the shape itself before it has to give up.
    std::vector<Pair> badText = {ours[0], ours[1], ours[2], {1, "4E4F5420412042524550"}};   // "NOT A BREP"
    // Each row fails at a different point: the program's name, the amount of data, the decoded
    // shape, the format version and the hex digits. The first row also carries a trailing space
    // and a caret, which introduces an escape in DXF strings; both must come back unchanged.
    const std::pair<const char*, std::vector<Pair>> table[] = {
        {"another program's", {{70, "1"}, {1, "700 0 1 0"}, {1, "@33 Spatial ACIS Modeler v7.0 "}, {3, "continued ^ text"}, {1, "End-of-ACIS-data"}}},
        {"truncated", cut},
        {"not a shape", badText},
        {"wrong version", {{70, "1"}, {1, "ZKSOLID"}, {1, "99"}, {1, "00"}}},
        {"bad hex", {{70, "1"}, {1, "ZKSOLID"}, {1, "1"}, {1, "ZZ"}}},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.first);
        writeText(dir.file("f.dxf"), withModelerGroups(saved, t.second));
        AcDbDatabase in(false, true);
        // Data that cannot be used must not fail the whole drawing. The entity is read as a null
        // solid that keeps its groups for the next save.
        ASSERT_EQ(Acad::eOk, in.readDwgFile(dir.wfile("f.dxf").c_str())) << in.lastError();
        auto solids = solidsIn(&in);
        ASSERT_EQ(1u, solids.size());
        EXPECT_TRUE(solids[0]->isNull());
        AcDbExtents ext;
        EXPECT_NE(Acad::eOk, solids[0]->getGeomExtents(ext));
        solids[0]->close();
        ASSERT_EQ(Acad::eOk, in.saveAs(dir.wfile("g.dxf").c_str(), false));
        auto again = modelerGroups(readText(dir.file("g.dxf")));
        ASSERT_EQ(1u, again.size());
        auto expected = t.second;
        // A list that does not begin with group 70 is expected back with one in front.
        if (expected.empty() || expected[0].code != 70) expected.insert(expected.begin(), Pair{70, "1"});
        ASSERT_EQ(expected.size(), again[0].size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].code, again[0][i].code) << i;
            // For group 70 only the code is compared; its value may differ from the one read.
            if (expected[i].code != 70) EXPECT_EQ(expected[i].value, again[0][i].value) << i;
        }
    }
}

TEST(Body, IsFiledLikeASolidButIsNoSolid) {
    AcDbBody body;
    EXPECT_FALSE(body.isKindOf(AcDb3dSolid::desc()));
    EXPECT_TRUE(body.isNull());
    AcDbVoidPtrArray parts;
    EXPECT_EQ(Acad::eNotApplicable, body.explode(parts));
    // its modeller data survives a file and a copy
    TempDir dir;
    AcDbDatabase db(true, true);
    auto* b = new AcDbBody;
    b->setDatabaseDefaults(&db);
    addToModel(&db, b);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("b.dxf").c_str(), false));
    std::string saved = readText(dir.file("b.dxf"));
    // Of these three groups only the two text groups count as lines of foreign data; group 70 is
    // not among them. Each line keeps its own code, so a continuation under code 3 stays one.
    std::vector<Pair> acis = {{70, "1"}, {1, "700 0 1 0"}, {3, "more"}};
    writeText(dir.file("c.dxf"), withModelerGroups(saved, acis));
    AcDbDatabase in(false, true);
    ASSERT_EQ(Acad::eOk, in.readDwgFile(dir.wfile("c.dxf").c_str())) << in.lastError();
    auto ids = modelIds(&in);
    ASSERT_EQ(1u, ids.size());
    AcDbBody* rb = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(rb, ids[0], AcDb::kForRead));
    ASSERT_EQ(2u, rb->foreignData().lines.size());
    EXPECT_EQ(3, rb->foreignData().lines[1].first);
    std::unique_ptr<AcDbBody> copy(AcDbBody::cast(rb->clone()));
    // The original is closed before the copy is examined, and the copy must still have both lines.
    rb->close();
    ASSERT_TRUE(copy);
    ASSERT_EQ(2u, copy->foreignData().lines.size());
    EXPECT_EQ(L"more", copy->foreignData().lines[1].second);
}

TEST(SolidDxf, NewerFilesRevisionIdentifierAndHistoryComeBack) {
    TempDir dir;
    std::string saved = savedUnitBox(dir);
    ASSERT_FALSE(saved.empty());
    // the history names an object the file has: the solid's owner
    std::string owner;
    auto pairs = dxfPairs(saved);
    for (size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i].code == 0 && pairs[i].value == "3DSOLID")
            for (size_t k = i + 1; k < pairs.size() && pairs[k].code != 0; ++k)
                if (pairs[k].code == 330) owner = pairs[k].value;
    ASSERT_FALSE(owner.empty());
    const std::string guid = "{5F3F1D4C-0B8A-4C3E-9A55-1B2C3D4E5F60}";
    const std::pair<const char*, std::vector<Pair>> table[] = {
        // a newer program's solid: its data lives elsewhere in its file
        {"no data lines", {{290, "0"}, {2, guid}}},
        {"data and revision", {{70, "1"}, {1, "700 0 1 0"}, {290, "1"}, {2, guid}}},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.first);
        std::string text = withModelerGroups(saved, t.second);
        size_t at = text.find("100\nAcDb3dSolid\n");
        ASSERT_NE(std::string::npos, at);
        // Group 350 goes directly after the solid's subclass marker, the place where it is looked
        // for again after saving. It has to name an object that exists in the file, hence the
        // owner's handle.
        text.insert(at + std::string("100\nAcDb3dSolid\n").size(), "350\n" + owner + "\n");
        writeText(dir.file("f.dxf"), text);
        AcDbDatabase in(false, true);
        ASSERT_EQ(Acad::eOk, in.readDwgFile(dir.wfile("f.dxf").c_str())) << in.lastError();
        auto solids = solidsIn(&in);
        ASSERT_EQ(1u, solids.size());
        // The identifier is stored as wide characters. It is plain ASCII, so narrowing it one
        // character at a time loses nothing.
        EXPECT_EQ(guid, std::string(solids[0]->foreignData().guid.begin(), solids[0]->foreignData().guid.end()));
        // a copy keeps them too
        std::unique_ptr<AcDb3dSolid> copy(AcDb3dSolid::cast(solids[0]->clone()));
        ASSERT_TRUE(copy);
        EXPECT_EQ(solids[0]->foreignData().revision, copy->foreignData().revision);
        solids[0]->close();
        ASSERT_EQ(Acad::eOk, in.saveAs(dir.wfile("g.dxf").c_str(), false));
        std::string again = readText(dir.file("g.dxf"));
        auto groups = modelerGroups(again);
        ASSERT_EQ(1u, groups.size());
        // The counts must match exactly, so a solid that came without data lines must not gain a
        // group 70 or any other group when it is saved.
        ASSERT_EQ(t.second.size(), groups[0].size());
        for (size_t i = 0; i < t.second.size(); ++i) {
            EXPECT_EQ(t.second[i].code, groups[0][i].code) << i;
            EXPECT_EQ(t.second[i].value, groups[0][i].value) << i;
        }
        EXPECT_NE(std::string::npos, again.find("100\nAcDb3dSolid\n350\n" + owner + "\n"));
    }
}

TEST(SolidDxf, ShapeOfThousandsOfFacesComesBackWhole) {
    // a toothed outline of 2400 corners extruded: 2402 faces
    const int n = 2400;
    auto* pl = new AcDbPolyline(n);
    double area = 0;
    std::vector<AcGePoint2d> pts;
    for (int i = 0; i < n; ++i) {
        // The radius alternates between 10 and 9.5. n must be even for this to carry on across the
        // closing edge; otherwise two corners of the same radius would meet there.
        double a = 2 * kPi * i / n, r = i % 2 ? 9.5 : 10;
        pts.emplace_back(r * std::cos(a), r * std::sin(a));
        pl->addVertexAt(i, pts.back());
    }
    // The shoelace formula: the cross products of neighbouring corners add up to twice the area,
    // positive because the corners run anticlockwise. The modulo joins the last corner to the
    // first. The area is about 298.45, so the solid of height 2 has a volume of about 596.9.
    for (int i = 0; i < n; ++i) area += pts[i].x * pts[(i + 1) % n].y - pts[(i + 1) % n].x * pts[i].y;
    area /= 2;
    pl->setClosed(true);
    AcDbVoidPtrArray in, regions;
    in.append(pl);
    ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(in, regions));
    // createFromCurves leaves the curve with the caller, who frees it here. The region it returns
    // is the caller's too.
    delete pl;
    ASSERT_EQ(1, regions.length());
    std::unique_ptr<AcDbRegion> region(static_cast<AcDbRegion*>(regions[0]));
    auto gear = std::make_unique<AcDb3dSolid>();
    ASSERT_EQ(Acad::eOk, gear->extrude(region.get(), 2));
    // One side face for each edge of the outline, and the two caps.
    ASSERT_EQ(n + 2, gear->numFaces());
    double v = volumeOf(*gear);
    EXPECT_NEAR(2 * area, v, 1e-6 * v);

    TempDir dir;
    EXPECT_GT(savedAndReadBack(std::move(gear), dir.file("gear.dxf")), 10000u);
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("gear.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\n"
                           "print('TYPES', ' '.join(e.dxftype() for e in doc.modelspace()))\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("TYPES 3DSOLID")) << out;
}

namespace {
// Looks at what the system has mapped into this process, so the answer does not rest on the
// program's own zkModellerLoaded. If the maps file cannot be opened, the answer is false.
bool modellerMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libTKernel") != std::string::npos || line.find("libacad_modeller") != std::string::npos) return true;
    return false;
}
}  // namespace

// The modeller's libraries come only with the first shape: entities without
// one answer without them, and a process that meets no solid never loads them.
TEST(SolidModule, TheModellerIsLoadedWithTheFirstShapeOnly) {
    // Needs a process in which no earlier test has loaded the modeller. If it is mapped already,
    // nothing below would show when the loading happens, so the test stops here.
    ASSERT_FALSE(modellerMapped());
    AcDb3dSolid empty;
    AcDbBody body;
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(body.isNull());
    AcDbExtents ext;
    EXPECT_EQ(Acad::eInvalidExtents, empty.getGeomExtents(ext));
    // Moving a null solid succeeds with nothing to move, while asking for its extents is an error.
    // Neither call may bring in the libraries.
    EXPECT_EQ(Acad::eOk, empty.transformBy(AcGeMatrix3d::translation(AcGeVector3d(1, 0, 0))));
    EXPECT_EQ(0, empty.numFaces());
    EXPECT_FALSE(modellerMapped());
    EXPECT_FALSE(zkModellerLoaded());
    // createBox makes the first shape in this process. Both the program's own flag and the
    // system's map must change with it.
    auto made = box(1, 2, 3);
    EXPECT_TRUE(zkModellerLoaded());
    EXPECT_TRUE(modellerMapped());
    EXPECT_FALSE(made->isNull());
    EXPECT_EQ(6, made->numFaces());
}
