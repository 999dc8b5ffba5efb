#pragma once
// Small helpers shared by the entity sources (DXF groups and plane geometry).
#include <cmath>
#include "dxffiler.h"

namespace zkent {
const double kPi = 3.14159265358979323846;
const double kTwoPi = 2 * kPi;
const double kDeg = 180.0 / kPi;

inline std::wstring str(const resbuf& rb) { return rb.resval.rstring ? rb.resval.rstring : L""; }
inline AcGePoint3d pt(const resbuf& rb) { return AcGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]); }
inline AcGeVector3d vec(const resbuf& rb) { return AcGeVector3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]); }
inline bool finite3(const AcGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Calls fn for each group of one subclass, up to the next marker or the end.
template <class F>
Acad::ErrorStatus readGroups(AcDbDxfFiler* f, F fn) {
    resbuf rb;
    ZkDxfTagReader* t = ZkDxfTagReader::direct(f);
    while (!f->atEOF()) {
        // The next marker is left unread for the subclass it names.
        if (t && t->nextCode() == 100) break;
        if (f->readItem(&rb) != Acad::eOk) break;
        if (rb.restype == 100) { f->pushBackItem(); break; }
        fn(rb);
    }
    return f->filerStatus();
}
// Reads every remaining subclass with the same handler.
template <class F>
Acad::ErrorStatus readAllGroups(AcDbDxfFiler* f, F fn) {
    resbuf rb;
    while (!f->atEOF()) {
        if (f->readItem(&rb) != Acad::eOk) break;
        if (rb.restype == 100) continue;
        fn(rb);
    }
    return f->filerStatus();
}

// Angle in [0, 2pi).
inline double normAngle(double a) {
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    if (a >= kTwoPi) a = 0;
    return a;
}
// Adds the box of the curve c + x cos t + y sin t for t in [s, e] (e >= s).
void addTrigExtents(AcDbExtents& ext, const AcGePoint3d& c, const AcGeVector3d& x, const AcGeVector3d& y, double s, double e);
// An arc from a polyline segment: centre, radius and the OCS angles of both ends.
bool bulgeArc(const AcGePoint2d& a, const AcGePoint2d& b, double bulge, AcGePoint2d& center, double& radius,
              double& angA, double& angB);
}  // namespace zkent
