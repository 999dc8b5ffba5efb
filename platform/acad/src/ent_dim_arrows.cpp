// Arrow blocks of our own drawing, and the pieces dimensions explode into.
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <vector>
#include "ent_dim_impl.h"
#include "dbsymtb.h"

namespace {
typedef AcGePoint3d P;
// Predefined arrows: the names AutoCAD's dimension variables take, and the block each makes.
struct ArrowKind { const wchar_t* key; const wchar_t* block; };
// A row's position is its identity: arrowEntities switches on it, row 0 is the default arrow, and
// Pieces::arrow asks for row 5 for ticks. Inserting or reordering rows means changing those too.
const ArrowKind kArrows[] = {
    {L"CLOSEDFILLED", L"_ClosedFilled"}, {L"CLOSEDBLANK", L"_ClosedBlank"}, {L"CLOSED", L"_Closed"},
    {L"DOT", L"_Dot"}, {L"ARCHTICK", L"_ArchTick"}, {L"OBLIQUE", L"_Oblique"}, {L"OPEN", L"_Open"},
    {L"ORIGIN", L"_Origin"}, {L"ORIGIN2", L"_Origin2"}, {L"OPEN90", L"_Open90"}, {L"OPEN30", L"_Open30"},
    {L"DOTSMALL", L"_DotSmall"}, {L"DOTBLANK", L"_DotBlank"}, {L"SMALL", L"_Small"}, {L"BOXBLANK", L"_BoxBlank"},
    {L"BOXFILLED", L"_BoxFilled"}, {L"DATUMBLANK", L"_DatumBlank"}, {L"DATUMFILLED", L"_DatumFilled"},
    {L"INTEGRAL", L"_Integral"}, {L"NONE", L"_None"},
};
const int kArrowCount = (int)(sizeof kArrows / sizeof kArrows[0]);

// Turns an arrow name into its row in kArrows, ignoring case and leading underscores, so
// "_Oblique" and "oblique" both give 5. Null, empty and "." mean the default, row 0; an unknown
// name, such as a user's own block, gives -1.
int arrowIndex(const ACHAR* name) {
    std::wstring k;
    for (const ACHAR* c = name ? name : L""; *c; ++c) k += (wchar_t)std::towupper(*c);
    while (!k.empty() && k[0] == L'_') k.erase(0, 1);
    if (k.empty() || k == L".") return 0;
    for (int i = 0; i < kArrowCount; ++i)
        if (k == kArrows[i].key) return i;
    return -1;
}

// The entities of arrow i, one unit long, tip at the origin pointing along +x; drawn ByBlock.
void arrowEntities(int i, std::vector<AcDbEntity*>& out) {
    // Half-widths at the tail of an arrow one unit long: h makes the head a third as wide as it is
    // long, t30 opens it to 30 degrees, 15 either side of the axis.
    const double h = 1.0 / 6, t30 = std::tan(15.0 / zkent::kDeg);
    auto line = [&](double ax, double ay, double bx, double by) { out.push_back(new AcDbLine(P(ax, ay, 0), P(bx, by, 0))); };
    auto circle = [&](double r) { out.push_back(new AcDbCircle(P(0, 0, 0), AcGeVector3d::kZAxis, r)); };
    auto dot = [&](double r) {
        // a donut without a hole: a closed two-arc polyline as wide as the dot's radius
        auto* pl = new AcDbPolyline;
        // A bulge of 1 makes each segment a half circle. For r = 0.25 the centre line has radius
        // 0.125 and the width is 0.25, so the stroke covers everything from the centre out to
        // 0.25.
        pl->addVertexAt(0, AcGePoint2d(-r / 2, 0), 1);
        pl->addVertexAt(1, AcGePoint2d(r / 2, 0), 1);
        pl->setClosed(true);
        pl->setConstantWidth(r);
        out.push_back(pl);
    };
    auto triangle = [&](double hh) { line(0, 0, -1, hh); line(-1, hh, -1, -hh); line(-1, -hh, 0, 0); };
    switch (i) {
    case 0: out.push_back(new AcDbSolid(P(0, 0, 0), P(-1, -h, 0), P(-1, h, 0))); break;
    case 1: triangle(h); break;
    case 2: triangle(h); line(-1, 0, 0, 0); break;
    case 3: dot(0.25); line(-1, 0, -0.25, 0); break;
    case 4: {
        auto* pl = new AcDbPolyline;
        pl->addVertexAt(0, AcGePoint2d(-0.5, -0.5));
        pl->addVertexAt(1, AcGePoint2d(0.5, 0.5));
        pl->setConstantWidth(0.15);
        out.push_back(pl);
        break;
    }
    case 5: line(-0.5, -0.5, 0.5, 0.5); break;
    case 6: line(0, 0, -1, h); line(0, 0, -1, -h); line(-1, 0, 0, 0); break;
    case 7: circle(0.5); line(-1, 0, -0.5, 0); break;
    case 8: circle(0.5); circle(0.25); line(-1, 0, -0.5, 0); break;
    case 9: line(0, 0, -0.5, 0.5); line(0, 0, -0.5, -0.5); line(-1, 0, 0, 0); break;
    case 10: line(0, 0, -1, t30); line(0, 0, -1, -t30); line(-1, 0, 0, 0); break;
    case 11: dot(0.125); break;
    case 12: circle(0.25); line(-1, 0, -0.25, 0); break;
    case 13: circle(0.125); break;
    case 14: line(-0.25, -0.25, 0.25, -0.25); line(0.25, -0.25, 0.25, 0.25); line(0.25, 0.25, -0.25, 0.25);
             line(-0.25, 0.25, -0.25, -0.25); line(-1, 0, -0.25, 0); break;
    // A solid takes its corners in zigzag order, the third above the first; going round the square
    // instead would draw a bow tie.
    case 15: out.push_back(new AcDbSolid(P(-0.25, -0.25, 0), P(0.25, -0.25, 0), P(-0.25, 0.25, 0), P(0.25, 0.25, 0)));
             line(-1, 0, -0.25, 0); break;
    case 16: line(0, 0.5, 0, -0.5); line(0, -0.5, -1, 0); line(-1, 0, 0, 0.5); break;
    case 17: out.push_back(new AcDbSolid(P(0, 0.5, 0), P(0, -0.5, 0), P(-1, 0, 0))); break;
    case 18:
        // Two quarter arcs that meet at the origin: this one comes down from (0.45, 0.45), the
        // next goes on to (-0.45, -0.45).
        out.push_back(new AcDbArc(P(0.45, 0, 0), 0.45, (zkent::kPi / 2), zkent::kPi));
        out.push_back(new AcDbArc(P(-0.45, 0, 0), 0.45, 3 * (zkent::kPi / 2), zkent::kTwoPi));
        break;
    default: break;   // "_None": an empty block
    }
    // Colour 0 lets an arrow inside a block take the colour of its reference. The loop covers the
    // whole vector, so callers pass an empty one.
    for (AcDbEntity* e : out) e->setColorIndex(0);
}
}  // namespace

namespace AcDmUtil {
// Returns a pointer into the static table, not to be freed, or null for a name that is not built
// in. A null or empty name gives the default arrow's block.
const ACHAR* arrowBlockName(const ACHAR* name) {
    int i = arrowIndex(name);
    return i < 0 ? nullptr : kArrows[i].block;
}
bool isBuiltInArrow(const ACHAR* name) { return arrowIndex(name) >= 0; }
// Looks up without creating anything. The name as given is tried first, so a block the user called
// "DOT" wins over the built-in "_Dot"; only then is the table's block name tried. A null db means
// the working database.
AcDbObjectId findArrowId(const ACHAR* name, AcDbDatabase* db) {
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !db->blockTableId().isValid() || !db->blockTableId().stub()) return AcDbObjectId::kNull;
    auto* table = zkObjectAs<AcDbSymbolTable>(db->blockTableId());
    if (!table) return AcDbObjectId::kNull;
    AcDbObjectId id;
    if (name && *name && table->getAt(name, id) == Acad::eOk) return id;
    int i = arrowIndex(name);
    if (i >= 0 && table->getAt(kArrows[i].block, id) == Acad::eOk) return id;
    return AcDbObjectId::kNull;
}
// Like findArrowId, but draws a missing built-in arrow into the database. A name that is neither a
// block nor built in comes back as a null id, and the block table is opened for writing only when
// a block must be made.
AcDbObjectId getArrowId(const ACHAR* name, AcDbDatabase* db) {
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    AcDbObjectId id = findArrowId(name, db);
    int i = arrowIndex(name);
    if (!id.isNull() || i < 0 || !db) return id;
    AcDbBlockTable* bt = nullptr;
    if (db->getBlockTable(bt, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId::kNull;
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(kArrows[i].block);
    Acad::ErrorStatus es = bt->add(id, rec);
    bt->close();
    // Until add() succeeds the record belongs to this function and must be deleted; afterwards the
    // database owns it and it is only closed. The entities below follow the same rule.
    if (es != Acad::eOk) {
        delete rec;
        return AcDbObjectId::kNull;
    }
    std::vector<AcDbEntity*> ents;
    arrowEntities(i, ents);
    for (AcDbEntity* e : ents) {
        if (rec->appendAcDbEntity(e) == Acad::eOk) e->close();
        else delete e;
    }
    rec->close();
    return id;
}
}  // namespace AcDmUtil

namespace zkdim {
// An empty list counts as finite.
bool finiteAll(std::initializer_list<AcGePoint3d> pts) {
    for (const auto& p : pts)
        if (!zkent::finite3(p)) return false;
    return true;
}
// The direction's angle in the plane's axes, with any part along n dropped. It undoes ocsDir, up
// to whole turns.
double ocsAngle(const AcGeVector3d& d, const AcGeVector3d& n) {
    AcGeVector3d v = d;
    v.transformBy(AcGeMatrix3d::worldToPlane(n));
    return normAngle(std::atan2(v.y, v.x));
}
AcGeVector3d ocsDir(double a, const AcGeVector3d& n) {
    AcGeVector3d v(std::cos(a), std::sin(a), 0);
    v.transformBy(AcGeMatrix3d::planeToWorld(n));
    return v.normal();
}
// Turns directions that would read upside down by half a turn: 135 degrees becomes 315 and 270
// becomes 90, while 90 stays. The small tolerance keeps a vertical text that computes to slightly
// over 90 from flipping.
double readableAngle(const AcGeVector3d& d, const AcGeVector3d& n) {
    double a = ocsAngle(d, n);
    if (a > kPi / 2 + 1e-9 && a <= 3 * kPi / 2 + 1e-9) a = normAngle(a - kPi);
    return a;
}
// Centres text over the segment a-b, on the side that is up for a reader. From (0,0) to (10,0)
// with gap 0.09 and height 0.18 the result is (5, 0.18). For a segment without length the plane's
// x axis stands in as the direction.
AcGePoint3d textAbove(const AcGePoint3d& a, const AcGePoint3d& b, const AcGeVector3d& n, const AcDbDimension::Vars& v) {
    AcGeVector3d d = b - a;
    AcGePoint3d mid = a + d * 0.5;
    if (d.isZeroLength()) d = ocsDir(0, n);
    AcGeVector3d up = n.crossProduct(ocsDir(readableAngle(d, n), n));
    return mid + up * (v.gap + v.txt / 2);
}
void addPoints(AcDbExtents& ext, std::initializer_list<AcGePoint3d> pts) {
    for (const auto& p : pts) ext.addPoint(p);
}

Pieces::Pieces(const AcDbDimension* dim, AcDbVoidPtrArray& out)
    : m_dim(dim), m_out(out), m_v(dim->styleVars()), m_n(dim->normal()), m_first(out.length()), m_bad(false) {}
// The key holds the numbers the entity was built from, only to be checked for being finite. A bad
// entity is still appended, so that the array owns it and finish() can delete it with the rest.
void Pieces::add(AcDbEntity* e, std::initializer_list<AcGePoint3d> key) {
    if (!finiteAll(key)) m_bad = true;
    e->setPropertiesFrom(m_dim);
    m_out.append(e);
}
// All or nothing: after one bad piece, everything this object added is deleted and the array cut
// back to its old length. If the array held 3 entities at the start, those 3 are left alone.
Acad::ErrorStatus Pieces::finish() {
    if (!m_bad) return Acad::eOk;
    for (int i = m_first; i < m_out.length(); ++i) delete static_cast<AcDbEntity*>(m_out[i]);
    m_out.setLogicalLength(m_first);
    return Acad::eInvalidInput;
}
void Pieces::line(const AcGePoint3d& a, const AcGePoint3d& b) {
    // Skips lines without length. The negated test matters: a NaN distance fails the comparison,
    // so the line reaches add() and is flagged instead of being quietly dropped.
    if (!(a.distanceTo(b) <= 1e-12)) add(new AcDbLine(a, b), {a, b});
}
// The radius and both angles travel as a point merely to pass through the finite check.
void Pieces::arc(const AcGePoint3d& c, double r, double start, double end) {
    if (r > 1e-12) add(new AcDbArc(c, m_n, r, start, end), {c, AcGePoint3d(r, start, end)});
}
// Draws one arrow with its tip at the given point. A tick size above zero overrides the arrow
// blocks and the arrow size; otherwise which selects blk1 or blk2 if the ends have separate
// arrows.
void Pieces::arrow(int which, const AcGePoint3d& tip, const AcGeVector3d& dir) {
    bool tick = m_v.tsz > 0;
    double scale = tick ? 2 * m_v.tsz : m_v.asz;   // a tick reaches tsz either side of its point
    if (!(scale > 0) || dir.isZeroLength()) return;
    AcDbDatabase* db = m_dim->database();
    // A dimension not yet in a database borrows that of its style, so the arrow block can still be
    // found or made there.
    if (!db && m_dim->dimensionStyle().isValid()) db = m_dim->dimensionStyle().database();
    AcDbObjectId blk = m_v.sah ? (which == 1 ? m_v.blk1 : m_v.blk2) : m_v.blk;
    // A reference can only point at a live block of its own database, so any other choice falls
    // back to a built-in arrow below. The empty name there means the default, the filled one.
    if (tick || !blk.isValid() || blk.isErased() || blk.database() != db) blk = AcDbObjectId::kNull;
    auto* ref = new AcDbBlockReference(tip, AcDbObjectId::kNull);
    ref->setNormal(m_n);
    ref->setRotation(ocsAngle(dir, m_n));
    ref->setScaleFactors(AcGeScale3d(scale));
    if (blk.isNull() && db) blk = AcDmUtil::getArrowId(tick ? L"_Oblique" : L"", db);
    if (!blk.isNull()) {
        ref->setBlockTableRecord(blk);
        add(ref, {tip, AcGePoint3d(dir.x, dir.y, dir.z)});
        return;
    }
    // no database to hold the arrow block: its pieces go in place
    AcGeMatrix3d m = ref->blockTransform();
    // On this path the reference served only to compute m and was never handed to add(), so it is
    // freed here.
    delete ref;
    std::vector<AcDbEntity*> ents;
    arrowEntities(tick ? 5 : 0, ents);
    for (AcDbEntity* e : ents) {
        e->transformBy(m);
        add(e, {tip, AcGePoint3d(dir.x, dir.y, dir.z)});
    }
}
void Pieces::text(double angle) {
    std::wstring t = m_dim->formattedText();
    // Text without content or without a positive height adds no piece, and that is not an error.
    if (t.empty() || !(m_v.txt > 0)) return;
    AcGePoint3d at = m_dim->textPosition();
    auto* tx = new AcDbText(at, t.c_str(), AcDbObjectId::kNull, m_v.txt, angle);
    tx->setNormal(m_n);
    // the attachment point picks which point of the text sits at the position
    int at0 = m_dim->textAttachment() - 1;
    // Attachment values 1 to 9 run row by row from top left, so the remainder gives the column and
    // the quotient the row. For 8, at0 is 7: column 1 is centre, row 2 is bottom. Values outside 1
    // to 9 would index past these tables.
    static const AcDb::TextHorzMode kH[3] = {AcDb::kTextLeft, AcDb::kTextCenter, AcDb::kTextRight};
    static const AcDb::TextVertMode kV[3] = {AcDb::kTextTop, AcDb::kTextVertMid, AcDb::kTextBottom};
    tx->setHorizontalMode(kH[at0 % 3]);
    tx->setVerticalMode(kV[at0 / 3]);
    // With these justification modes the text is placed by its alignment point, so it needs the
    // position as well as the constructor.
    tx->setAlignmentPoint(at);
    add(tx, {at, AcGePoint3d(angle, 0, 0)});
}
}  // namespace zkdim
