#pragma once
// Pieces shared by the dimension sources: plane angles and the parts a dimension explodes into.
#include <initializer_list>
#include "dbdim.h"
#include "entdxf.h"

namespace zkdim {
using zkent::kPi;
using zkent::kTwoPi;
using zkent::kDeg;
using zkent::normAngle;

bool finiteAll(std::initializer_list<AcGePoint3d> pts);
// Angle of a world direction in the plane of normal n, and back.
double ocsAngle(const AcGeVector3d& d, const AcGeVector3d& n);
AcGeVector3d ocsDir(double a, const AcGeVector3d& n);
// Text direction along d, turned half round when it would read upside down.
double readableAngle(const AcGeVector3d& d, const AcGeVector3d& n);
// The point above the middle of a to b where a text along that line sits.
AcGePoint3d textAbove(const AcGePoint3d& a, const AcGePoint3d& b, const AcGeVector3d& n, const AcDbDimension::Vars& v);

// Collects the pieces of one dimension with its properties. finish() hands them over, or takes them all
// back when any came out of range (points too far apart to compute with).
class Pieces {
public:
    Pieces(const AcDbDimension* dim, AcDbVoidPtrArray& out);
    Acad::ErrorStatus finish();
    void line(const AcGePoint3d& a, const AcGePoint3d& b);
    void arc(const AcGePoint3d& c, double r, double start, double end);
    // Arrow 1 or 2 of the style with its tip at tip, pointing along dir (away from the dimension).
    void arrow(int which, const AcGePoint3d& tip, const AcGeVector3d& dir);
    // The dimension's text (when there is one) centred at the text position along angle.
    void text(double angle);
    const AcDbDimension::Vars& vars() const { return m_v; }
private:
    void add(AcDbEntity* e, std::initializer_list<AcGePoint3d> key);
    const AcDbDimension* m_dim;
    AcDbVoidPtrArray& m_out;
    AcDbDimension::Vars m_v;
    AcGeVector3d m_n;
    int m_first;
    bool m_bad;
};
// Adds the points to ext.
void addPoints(AcDbExtents& ext, std::initializer_list<AcGePoint3d> pts);

// The measured angle: vertex, the arc's radius, and the sector from start over sweep (plane angles,
// counter-clockwise). Each bounding ray carries the stretch [lo, hi] along it that its object covers.
struct Sector {
    bool ok = false;
    AcGePoint3d v;
    double r = 0, start = 0, sweep = 0;
    double lo[2] = {0, 0}, hi[2] = {0, 0};
};
// The angle at c between x1 and x2 on the side of the arc point, the arc through it.
Sector threePoints(const AcGePoint3d& c, const AcGePoint3d& x1, const AcGePoint3d& x2, const AcGePoint3d& arc,
                   const AcGeVector3d& n);
// The text's place: outside the arc at its middle.
AcGePoint3d angularText(const Sector& s, const AcGeVector3d& n, const AcDbDimension::Vars& v);
void angularExtents(const AcDbDimension* dim, const Sector& s, std::initializer_list<AcGePoint3d> pts, AcDbExtents& ext);
// Extension lines out (or in) to the arc, the arc, its arrows and the text.
void angularPieces(Pieces& out, const AcDbDimension* dim, const Sector& s);
Acad::ErrorStatus explodeAngular(const AcDbDimension* dim, const Sector& s, AcDbVoidPtrArray& ents);
}  // namespace zkdim
