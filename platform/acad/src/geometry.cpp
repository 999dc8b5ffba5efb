// AcGe value types.
#include "acge.h"
#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

// Implements vector, point, matrix, plane and curve arithmetic in 2D and 3D. Matrices act on
// column vectors: points pick up the translation column, direction vectors do not, and in a
// product the right-hand factor acts first. Planes and curves transform by moving their defining
// points and axes with these primitives and then deriving normals, radii or orientation from the
// result. One shared rule for choosing an X axis from a normal gives planes, arcs and plane
// matrices the same default frame, and one shared evaluator serves the 2D and 3D spline curves.
AcGeTol AcGeContext::gTol;

const AcGeVector2d AcGeVector2d::kIdentity(0, 0);
const AcGeVector2d AcGeVector2d::kXAxis(1, 0);
const AcGeVector2d AcGeVector2d::kYAxis(0, 1);
const AcGePoint2d AcGePoint2d::kOrigin(0, 0);
const AcGeVector3d AcGeVector3d::kIdentity(0, 0, 0);
const AcGeVector3d AcGeVector3d::kXAxis(1, 0, 0);
const AcGeVector3d AcGeVector3d::kYAxis(0, 1, 0);
const AcGeVector3d AcGeVector3d::kZAxis(0, 0, 1);
const AcGePoint3d AcGePoint3d::kOrigin(0, 0, 0);
const AcGeScale3d AcGeScale3d::kIdentity(1, 1, 1);
const AcGeMatrix3d AcGeMatrix3d::kIdentity;
const AcGeMatrix2d AcGeMatrix2d::kIdentity;
// The planes and lines are built from the origin and axis constants above, so they have to stay
// below them: objects in one source file are initialized in order of definition. The axis order
// sets the normal, for example Z cross X gives Y for kZXPlane.
const AcGePlane AcGePlane::kXYPlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis);
const AcGePlane AcGePlane::kYZPlane(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis);
const AcGePlane AcGePlane::kZXPlane(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis);
const AcGeLine3d AcGeLine3d::kXAxis(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis);
const AcGeLine3d AcGeLine3d::kYAxis(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis);
const AcGeLine3d AcGeLine3d::kZAxis(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis);

static const double kPi = 3.14159265358979323846;

// ---- 2D vectors and points
double AcGeVector2d::angle() const {
    // atan2 yields -pi to pi; negative results are moved up a full turn, so (0, -1) gives 3*pi/2
    // instead of -pi/2.
    double a = std::atan2(y, x);
    return a < 0 ? a + 2 * kPi : a;
}
// Unsigned angle from 0 to pi, the same in both directions. A zero-length operand gives 0 instead
// of a division by zero.
double AcGeVector2d::angleTo(const AcGeVector2d& v) const {
    double l = length() * v.length();
    if (l == 0) return 0;
    double c = dotProduct(v) / l;
    // Rounding can push the cosine of nearly parallel vectors just past 1 or -1, where acos would
    // return NaN, hence the clamp.
    return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
}
// A vector no longer than the tolerance comes back unchanged, which avoids dividing by zero but
// means the result is not guaranteed to have unit length.
AcGeVector2d AcGeVector2d::normal(const AcGeTol& tol) const {
    double l = length();
    return l <= tol.equalVector() ? *this : *this / l;
}
AcGeVector2d& AcGeVector2d::normalize(const AcGeTol& tol) { *this = normal(tol); return *this; }
// Turns counterclockwise for a positive angle: (1, 0) by pi/2 becomes (0, 1). Both new coordinates
// are computed before either is stored, since each needs the old x and y.
AcGeVector2d& AcGeVector2d::rotateBy(double a) {
    double c = std::cos(a), s = std::sin(a);
    double nx = x * c - y * s, ny = x * s + y * c;
    x = nx; y = ny;
    return *this;
}
// The cross product of two unit vectors is the sine of the angle between them, so opposite
// directions count as parallel too. A zero vector passes as parallel to everything, because its
// cross product is 0.
bool AcGeVector2d::isParallelTo(const AcGeVector2d& v, const AcGeTol& tol) const {
    AcGeVector2d a = normal(tol), b = v.normal(tol);
    return std::fabs(a.x * b.y - a.y * b.x) <= tol.equalVector();
}
// The translation column is left out on purpose: a direction does not change when the plane is
// shifted. The point version below adds it.
AcGeVector2d& AcGeVector2d::transformBy(const AcGeMatrix2d& m) {
    double nx = m.entry[0][0] * x + m.entry[0][1] * y, ny = m.entry[1][0] * x + m.entry[1][1] * y;
    x = nx; y = ny;
    return *this;
}
AcGePoint2d& AcGePoint2d::transformBy(const AcGeMatrix2d& m) {
    double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2];
    double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2];
    x = nx; y = ny;
    return *this;
}
// Rotates the offset from the base point and adds it back, so the base itself stays put.
AcGePoint2d& AcGePoint2d::rotateBy(double a, const AcGePoint2d& base) {
    AcGeVector2d v = *this - base;
    v.rotateBy(a);
    *this = base + v;
    return *this;
}

// ---- 3D vectors and points
double AcGeVector3d::angleTo(const AcGeVector3d& v) const {
    // atan2 of the sine and cosine parts needs no clamping and stays accurate near 0 and pi, where
    // acos loses digits. The common factor of the two lengths cancels out.
    double l = length() * v.length();
    if (l == 0) return 0;
    return std::atan2(crossProduct(v).length(), dotProduct(v));
}
// Full-turn angle, counterclockwise as seen from the tip of ref. From X to -Y about Z the plain
// angle is pi/2, but the cross product points along -Z, so the result is 3*pi/2.
double AcGeVector3d::angleTo(const AcGeVector3d& v, const AcGeVector3d& ref) const {
    double a = angleTo(v);
    if (crossProduct(v).dotProduct(ref) < 0) a = 2 * kPi - a;
    // Subtracting a zero or vanishingly small angle from a full turn gives exactly 2*pi; this
    // folds it back to 0 so that the result stays below a full turn.
    if (a >= 2 * kPi) a -= 2 * kPi;
    return a;
}
// The dot products with the plane axes drop the part of the vector along the normal, so this is
// the angle of its projection, from u towards v, in the range from 0 to 2*pi. The axes must be
// perpendicular and equally long for it to be a true angle.
double AcGeVector3d::angleOnPlane(const AcGePlane& pln) const {
    AcGePoint3d o;
    AcGeVector3d u, v;
    pln.getCoordSystem(o, u, v);
    double a = std::atan2(dotProduct(v), dotProduct(u));
    return a < 0 ? a + 2 * kPi : a;
}
AcGeVector3d AcGeVector3d::normal(const AcGeTol& tol) const {
    double l = length();
    return l <= tol.equalVector() ? *this : *this / l;
}
AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol) { *this = normal(tol); return *this; }
// Follows the same rule as the default X axis of planes and arcs, so equal directions give equal
// perpendiculars.
AcGeVector3d AcGeVector3d::perpVector() const {
    AcGeVector3d n = normal();
    return acgeArbitraryXAxis(n);
}
AcGeVector3d& AcGeVector3d::rotateBy(double a, const AcGeVector3d& axis) {
    return transformBy(AcGeMatrix3d::rotation(a, axis));
}
// Uses the upper-left 3x3 block and ignores the translation column and the bottom row.
// setToRotation and setToMirroring depend on this when they derive a translation from a matrix
// that is still being built.
AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m) {
    double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z;
    double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z;
    double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z;
    x = nx; y = ny; z = nz;
    return *this;
}
// Dividing by the squared length gives coordinates counted in axis lengths, as plane axes need not
// be unit vectors: with u of length 2, a vector of length 4 along u gives 4 * 2 / 4 = 2. The axes
// are taken to be perpendicular.
AcGeVector2d AcGeVector3d::convert2d(const AcGePlane& pln) const {
    AcGePoint3d o;
    AcGeVector3d u, v;
    pln.getCoordSystem(o, u, v);
    return AcGeVector2d(dotProduct(u) / u.lengthSqrd(), dotProduct(v) / v.lengthSqrd());
}
// Undoes convert2d for vectors lying in the plane: the coordinates multiply the axes at their
// stored length, without normalizing them.
AcGeVector3d::AcGeVector3d(const AcGePlane& pln, const AcGeVector2d& v2) {
    AcGePoint3d o;
    AcGeVector3d u, v;
    pln.getCoordSystem(o, u, v);
    *this = u * v2.x + v * v2.y;
}
bool AcGeVector3d::isParallelTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    AcGeVector3d a = normal(tol), b = v.normal(tol);
    return a.crossProduct(b).length() <= tol.equalVector();
}
// The sign of the dot product rules out opposite directions. A zero vector counts as parallel but
// has dot product 0, so it is codirectional to nothing.
bool AcGeVector3d::isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    return isParallelTo(v, tol) && dotProduct(v) > 0;
}
// Compares the cosine of the angle with the tolerance, so the lengths of the vectors do not
// matter. A zero vector counts as perpendicular to everything.
bool AcGeVector3d::isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    return std::fabs(normal(tol).dotProduct(v.normal(tol))) <= tol.equalVector();
}

AcGePoint3d::AcGePoint3d(const AcGePlane& pln, const AcGePoint2d& p) {
    AcGePoint3d o;
    AcGeVector3d u, v;
    pln.getCoordSystem(o, u, v);
    *this = o + u * p.x + v * p.y;
}
// Unlike the vector version this applies the translation and the bottom row as well.
AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) {
    double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z + m.entry[0][3];
    double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z + m.entry[1][3];
    double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z + m.entry[2][3];
    double w = m.entry[3][0] * x + m.entry[3][1] * y + m.entry[3][2] * z + m.entry[3][3];
    // A bottom row other than 0 0 0 1 can make w differ from 1, and the division brings the point
    // back to ordinary coordinates. With w equal to 0 the coordinates are left undivided rather
    // than becoming infinite.
    if (w != 1.0 && w != 0.0) { nx /= w; ny /= w; nz /= w; }
    x = nx; y = ny; z = nz;
    return *this;
}
AcGePoint3d& AcGePoint3d::rotateBy(double a, const AcGeVector3d& axis, const AcGePoint3d& c) {
    return transformBy(AcGeMatrix3d::rotation(a, axis, c));
}
AcGePoint3d& AcGePoint3d::scaleBy(double s, const AcGePoint3d& c) {
    *this = c + (*this - c) * s;
    return *this;
}
AcGePoint3d& AcGePoint3d::mirror(const AcGePlane& pln) { return transformBy(AcGeMatrix3d::mirroring(pln)); }
AcGePoint3d AcGePoint3d::orthoProject(const AcGePlane& pln) const { return pln.closestPointTo(*this); }
// Slides the point along dir until it meets the plane; the length of dir has no effect on the
// result. When dir runs parallel to the plane there is no meeting point and the point is returned
// unchanged.
AcGePoint3d AcGePoint3d::project(const AcGePlane& pln, const AcGeVector3d& dir) const {
    double d = dir.dotProduct(pln.normal());
    if (std::fabs(d) < 1e-300) return *this;
    // Moving by t * dir changes the signed distance by t * d, so t is chosen to cancel it: a
    // distance of 6 with d = -2 gives t = 3.
    double t = -pln.signedDistanceTo(*this) / d;
    return *this + dir * t;
}
// Measures from the plane's origin in units of its axes, as the vector version does, and reverses
// the constructor that takes a plane and a 2D point. Any offset from the plane is lost.
AcGePoint2d AcGePoint3d::convert2d(const AcGePlane& pln) const {
    AcGePoint3d o;
    AcGeVector3d u, v;
    pln.getCoordSystem(o, u, v);
    AcGeVector3d d = *this - o;
    return AcGePoint2d(d.dotProduct(u) / u.lengthSqrd(), d.dotProduct(v) / v.lengthSqrd());
}

// Picks a repeatable X axis perpendicular to a normal. Planes, circles and plane matrices share
// this rule, so changing it would turn their default frames and shift stored angles and 2D
// coordinates.
AcGeVector3d acgeArbitraryXAxis(const AcGeVector3d& normal) {
    AcGeVector3d n = normal.normal();
    const double lim = 1.0 / 64.0;
    // Z cross n shrinks to nothing as n nears the Z axis, so Y cross n takes over there. A normal
    // of (0, 0, 1) gives X axis (1, 0, 0), while (1, 0, 0) goes through the Z branch and gives (0,
    // 1, 0).
    AcGeVector3d ax = (std::fabs(n.x) < lim && std::fabs(n.y) < lim) ? AcGeVector3d::kYAxis.crossProduct(n)
                                                                      : AcGeVector3d::kZAxis.crossProduct(n);
    return ax.normal();
}

AcGeScale3d::operator AcGeMatrix3d() const { return AcGeMatrix3d::scaling(*this); }

// ---- 2D matrices
AcGeMatrix2d::AcGeMatrix2d() { setToIdentity(); }
AcGeMatrix2d& AcGeMatrix2d::setToIdentity() {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) entry[i][j] = i == j ? 1.0 : 0.0;
    return *this;
}
// The product applies m first and this matrix second. The sums go into a separate result, so
// multiplying a matrix by itself works.
AcGeMatrix2d AcGeMatrix2d::operator*(const AcGeMatrix2d& m) const {
    AcGeMatrix2d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += entry[i][k] * m.entry[k][j];
            r.entry[i][j] = s;
        }
    return r;
}
AcGeMatrix2d AcGeMatrix2d::translation(const AcGeVector2d& v) {
    AcGeMatrix2d m;
    m.entry[0][2] = v.x;
    m.entry[1][2] = v.y;
    return m;
}
// Reads from right to left: move the center to the origin, rotate there, move back. scaling and
// mirroring use the same sandwich around their fixed point.
AcGeMatrix2d AcGeMatrix2d::rotation(double a, const AcGePoint2d& c) {
    AcGeMatrix2d r;
    double cs = std::cos(a), sn = std::sin(a);
    r.entry[0][0] = cs; r.entry[0][1] = -sn;
    r.entry[1][0] = sn; r.entry[1][1] = cs;
    return translation(c.asVector()) * r * translation(-c.asVector());
}
AcGeMatrix2d AcGeMatrix2d::scaling(double s, const AcGePoint2d& c) {
    AcGeMatrix2d r;
    r.entry[0][0] = s; r.entry[1][1] = s;
    return translation(c.asVector()) * r * translation(-c.asVector());
}
AcGeMatrix2d AcGeMatrix2d::mirroring(const AcGePoint2d& p1, const AcGePoint2d& p2) {
    AcGeVector2d d = (p2 - p1).normal();
    AcGeMatrix2d r;
    r.entry[0][0] = 2 * d.x * d.x - 1; r.entry[0][1] = 2 * d.x * d.y;
    r.entry[1][0] = 2 * d.x * d.y; r.entry[1][1] = 2 * d.y * d.y - 1;
    return translation(p1.asVector()) * r * translation(-p1.asVector());
}
// Inverts the 2x2 block by its cofactors, then runs the translation through that inverse and
// negates it. The bottom row is taken to be 0 0 1. A zero determinant gives the identity, whereas
// the 3D version returns the matrix itself.
AcGeMatrix2d AcGeMatrix2d::inverse() const {
    const double (*e)[3] = entry;
    double det = e[0][0] * e[1][1] - e[0][1] * e[1][0];
    AcGeMatrix2d r;
    if (det == 0) return r;
    r.entry[0][0] = e[1][1] / det; r.entry[0][1] = -e[0][1] / det;
    r.entry[1][0] = -e[1][0] / det; r.entry[1][1] = e[0][0] / det;
    r.entry[0][2] = -(r.entry[0][0] * e[0][2] + r.entry[0][1] * e[1][2]);
    r.entry[1][2] = -(r.entry[1][0] * e[0][2] + r.entry[1][1] * e[1][2]);
    return r;
}

// ---- 3D matrices
AcGeMatrix3d::AcGeMatrix3d() { setToIdentity(); }
AcGeMatrix3d& AcGeMatrix3d::setToIdentity() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) entry[i][j] = i == j ? 1.0 : 0.0;
    return *this;
}
// Compares entry by entry with an absolute tolerance, so translations are held to the same vector
// tolerance as the rotation part, however large the coordinates are.
bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(entry[i][j] - m.entry[i][j]) > tol.equalVector()) return false;
    return true;
}
AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
    AcGeMatrix3d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += entry[i][k] * m.entry[k][j];
            r.entry[i][j] = s;
        }
    return r;
}
AcGeMatrix3d AcGeMatrix3d::inverse() const {
    // Gauss-Jordan with partial pivoting; a singular matrix gives itself back.
    double a[4][8];
    // The left half holds this matrix and the right half the identity. Row operations that turn
    // the left half into the identity turn the right half into the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) { a[i][j] = entry[i][j]; a[i][j + 4] = i == j ? 1.0 : 0.0; }
    for (int c = 0; c < 4; ++c) {
        int p = c;
        // Taking the largest remaining entry of the column as pivot limits rounding errors and
        // handles a zero on the diagonal.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (std::fabs(a[p][c]) < 1e-300) return *this;
        // Swaps across all eight columns, so the two halves stay in step.
        if (p != c)
            for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
        double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                // The factor is copied first because the loop below overwrites a[r][c] with zero
                // while later columns still need it.
                double f = a[r][c];
                if (f != 0)
                    for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
            }
    }
    AcGeMatrix3d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.entry[i][j] = a[i][j + 4];
    return r;
}
// Leaves the matrix unchanged, without a signal, when it cannot be inverted.
AcGeMatrix3d& AcGeMatrix3d::invert() { *this = inverse(); return *this; }
// Tests the determinant, which goes with the cube of a uniform scale: a scaling by 0.001 has
// determinant 1e-9. inverse() uses its own, far smaller pivot limit.
bool AcGeMatrix3d::isSingular(const AcGeTol& tol) const { return std::fabs(det()) <= tol.equalVector(); }
AcGeMatrix3d& AcGeMatrix3d::transposeIt() {
    // The inner loop starts above the diagonal so that each pair is swapped once; running over the
    // whole matrix would swap the pairs back.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) std::swap(entry[i][j], entry[j][i]);
    return *this;
}
AcGeMatrix3d AcGeMatrix3d::transpose() const { AcGeMatrix3d m = *this; return m.transposeIt(); }
// Determinant of the 3x3 matrix picked out by the given rows and columns, expanded along row r0.
static double det3(const double (*e)[4], int r0, int r1, int r2, int c0, int c1, int c2) {
    return e[r0][c0] * (e[r1][c1] * e[r2][c2] - e[r1][c2] * e[r2][c1])
         - e[r0][c1] * (e[r1][c0] * e[r2][c2] - e[r1][c2] * e[r2][c0])
         + e[r0][c2] * (e[r1][c0] * e[r2][c1] - e[r1][c1] * e[r2][c0]);
}
// Expands along the bottom row with alternating signs. For a bottom row of 0 0 0 1 just the first
// term remains, the determinant of the upper-left 3x3 block.
double AcGeMatrix3d::det() const {
    const double (*e)[4] = entry;
    return e[3][3] * det3(e, 0, 1, 2, 0, 1, 2) - e[3][0] * det3(e, 0, 1, 2, 1, 2, 3)
         + e[3][1] * det3(e, 0, 1, 2, 0, 2, 3) - e[3][2] * det3(e, 0, 1, 2, 0, 1, 3);
}
// The columns are the images of the unit axes, so their lengths are the scale factors along them.
// The largest one wins: a scaling by (2, 3, 1) gives 3.
double AcGeMatrix3d::scale() const {
    double m = 0;
    for (int c = 0; c < 3; ++c) {
        double l = std::sqrt(entry[0][c] * entry[0][c] + entry[1][c] * entry[1][c] + entry[2][c] * entry[2][c]);
        if (l > m) m = l;
    }
    return m;
}
// Checks that the images of the three axes are perpendicular in pairs. Their lengths, the
// translation and the bottom row play no part, so unequal scaling and mirroring pass.
bool AcGeMatrix3d::isScaledOrtho(const AcGeTol& tol) const {
    AcGeVector3d c[3];
    for (int i = 0; i < 3; ++i) c[i] = AcGeVector3d(entry[0][i], entry[1][i], entry[2][i]);
    return c[0].isPerpendicularTo(c[1], tol) && c[1].isPerpendicularTo(c[2], tol) && c[0].isPerpendicularTo(c[2], tol);
}
// Adds the demand that the three axis images be equally long, compared with the first column by
// the point tolerance. Mirroring matrices still pass, since no handedness is checked.
bool AcGeMatrix3d::isUniScaledOrtho(const AcGeTol& tol) const {
    if (!isScaledOrtho(tol)) return false;
    double l0 = AcGeVector3d(entry[0][0], entry[1][0], entry[2][0]).length();
    for (int i = 1; i < 3; ++i)
        if (std::fabs(AcGeVector3d(entry[0][i], entry[1][i], entry[2][i]).length() - l0) > tol.equalPoint()) return false;
    return true;
}
// Replaces the translation column and keeps everything else, which lets the builders below fill in
// the linear part first and add the offset last.
AcGeMatrix3d& AcGeMatrix3d::setTranslation(const AcGeVector3d& v) {
    entry[0][3] = v.x; entry[1][3] = v.y; entry[2][3] = v.z;
    return *this;
}
// Writes the axes and origin as columns, so the matrix maps local coordinates to world ones: local
// (1, 0, 0) lands at o + x. The axes are stored as given, without normalizing.
AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& o, const AcGeVector3d& x, const AcGeVector3d& y, const AcGeVector3d& z) {
    setToIdentity();
    for (int r = 0; r < 3; ++r) { entry[r][0] = x[r]; entry[r][1] = y[r]; entry[r][2] = z[r]; entry[r][3] = o[r]; }
    return *this;
}
void AcGeMatrix3d::getCoordSystem(AcGePoint3d& o, AcGeVector3d& x, AcGeVector3d& y, AcGeVector3d& z) const {
    for (int r = 0; r < 3; ++r) { x[r] = entry[r][0]; y[r] = entry[r][1]; z[r] = entry[r][2]; o[r] = entry[r][3]; }
}
AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) { setToIdentity(); return setTranslation(v); }
// Axis-angle rotation about a line through c, counterclockwise as seen from the tip of the axis.
// The formula needs a unit axis, hence normal(), so the axis must be longer than the tolerance.
AcGeMatrix3d& AcGeMatrix3d::setToRotation(double a, const AcGeVector3d& axis, const AcGePoint3d& c) {
    AcGeVector3d u = axis.normal();
    double cs = std::cos(a), sn = std::sin(a), t = 1 - cs;
    setToIdentity();
    entry[0][0] = t * u.x * u.x + cs;       entry[0][1] = t * u.x * u.y - sn * u.z; entry[0][2] = t * u.x * u.z + sn * u.y;
    entry[1][0] = t * u.x * u.y + sn * u.z; entry[1][1] = t * u.y * u.y + cs;       entry[1][2] = t * u.y * u.z - sn * u.x;
    entry[2][0] = t * u.x * u.z - sn * u.y; entry[2][1] = t * u.y * u.z + sn * u.x; entry[2][2] = t * u.z * u.z + cs;
    // The offset c - R*c keeps the center fixed. For half a turn about Z around (1, 0, 0), the
    // rotated center is (-1, 0, 0) and the translation (2, 0, 0), which brings the center back to
    // x = -1 + 2 = 1.
    AcGeVector3d cv = c.asVector(), rc = cv;
    rc.transformBy(*this);
    return setTranslation(cv - rc);
}
AcGeMatrix3d& AcGeMatrix3d::setToScaling(double s, const AcGePoint3d& c) { return setToScaling(AcGeScale3d(s), c); }
AcGeMatrix3d& AcGeMatrix3d::setToScaling(const AcGeScale3d& s, const AcGePoint3d& c) {
    setToIdentity();
    entry[0][0] = s.sx; entry[1][1] = s.sy; entry[2][2] = s.sz;
    // Keeps the center fixed: with c.x = 10 and a factor of 2 the translation is -10, and 10 maps
    // to 20 - 10 = 10.
    entry[0][3] = c.x * (1 - s.sx); entry[1][3] = c.y * (1 - s.sy); entry[2][3] = c.z * (1 - s.sz);
    return *this;
}
// Subtracts twice the part along the unit normal, I - 2 * n * nT, then shifts so that the plane's
// own points stay put. For the plane z = 5 the translation is 10, so z = 7 goes to -7 + 10 = 3.
AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePlane& pln) {
    AcGeVector3d n = pln.normal().normal();
    setToIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) entry[i][j] = (i == j ? 1.0 : 0.0) - 2 * n[i] * n[j];
    AcGeVector3d o = pln.pointOnPlane().asVector(), ro = o;
    ro.transformBy(*this);
    return setTranslation(o - ro);
}
// Maps x to 2 * p - x, which turns a right-handed frame into a left-handed one.
AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePoint3d& p) {
    setToIdentity();
    for (int i = 0; i < 3; ++i) { entry[i][i] = -1; entry[i][3] = 2 * p[i]; }
    return *this;
}
AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGeLine3d& line) {
    // Half a turn about the line.
    return setToRotation(kPi, line.direction(), line.pointOnLine());
}
// Maps coordinates in the default frame of a normal to world coordinates, with the origin at the
// world origin. Taking y as z cross x makes the frame right-handed.
AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGeVector3d& normal) {
    AcGeVector3d z = normal.normal();
    AcGeVector3d x = acgeArbitraryXAxis(z);
    AcGeVector3d y = z.crossProduct(x).normal();
    return setCoordSystem(AcGePoint3d::kOrigin, x, y, z);
}
// Takes the origin and the normal from the plane, but derives X and Y from the normal alone. For a
// plane set with explicit axes the result can therefore be turned against the coordinates that
// convert2d gives.
AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGePlane& pln) {
    AcGePoint3d o;
    AcGeVector3d u, v;
    pln.getCoordSystem(o, u, v);
    AcGeVector3d z = pln.normal().normal();
    AcGeVector3d x = acgeArbitraryXAxis(z);
    AcGeVector3d y = z.crossProduct(x).normal();
    return setCoordSystem(o, x, y, z);
}
// The inverse of the plane-to-world matrix, so the two directions use the same frame and undo each
// other.
AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGeVector3d& normal) { setToPlaneToWorld(normal); return invert(); }
AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGePlane& pln) { setToPlaneToWorld(pln); return invert(); }
// The inverse of the source frame takes a world point to its local coordinates, and the target
// frame puts those same coordinates back into the world. The source axes must be linearly
// independent for that inverse to exist.
AcGeMatrix3d& AcGeMatrix3d::setToAlignCoordSys(const AcGePoint3d& fo, const AcGeVector3d& fx, const AcGeVector3d& fy, const AcGeVector3d& fz,
                                               const AcGePoint3d& to, const AcGeVector3d& tx, const AcGeVector3d& ty, const AcGeVector3d& tz) {
    AcGeMatrix3d from, too;
    from.setCoordSystem(fo, fx, fy, fz);
    too.setCoordSystem(to, tx, ty, tz);
    *this = too * from.inverse();
    return *this;
}
// The static factories from here on build a local matrix through the matching setTo method and
// return it by value, so the formulas live in one place.
AcGeMatrix3d AcGeMatrix3d::translation(const AcGeVector3d& v) { AcGeMatrix3d m; return m.setToTranslation(v); }
AcGeMatrix3d AcGeMatrix3d::rotation(double a, const AcGeVector3d& axis, const AcGePoint3d& c) { AcGeMatrix3d m; return m.setToRotation(a, axis, c); }
AcGeMatrix3d AcGeMatrix3d::scaling(double s, const AcGePoint3d& c) { AcGeMatrix3d m; return m.setToScaling(s, c); }
AcGeMatrix3d AcGeMatrix3d::scaling(const AcGeScale3d& s, const AcGePoint3d& c) { AcGeMatrix3d m; return m.setToScaling(s, c); }
AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGePlane& p) { AcGeMatrix3d m; return m.setToMirroring(p); }
AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGePoint3d& p) { AcGeMatrix3d m; return m.setToMirroring(p); }
AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGeLine3d& l) { AcGeMatrix3d m; return m.setToMirroring(l); }
AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGeVector3d& n) { AcGeMatrix3d m; return m.setToWorldToPlane(n); }
AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGePlane& p) { AcGeMatrix3d m; return m.setToWorldToPlane(p); }
AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGeVector3d& n) { AcGeMatrix3d m; return m.setToPlaneToWorld(n); }
AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGePlane& p) { AcGeMatrix3d m; return m.setToPlaneToWorld(p); }
AcGeMatrix3d AcGeMatrix3d::alignCoordSys(const AcGePoint3d& fo, const AcGeVector3d& fx, const AcGeVector3d& fy, const AcGeVector3d& fz,
                                         const AcGePoint3d& to, const AcGeVector3d& tx, const AcGeVector3d& ty, const AcGeVector3d& tz) {
    AcGeMatrix3d m;
    return m.setToAlignCoordSys(fo, fx, fy, fz, to, tx, ty, tz);
}

// ---- entities
bool AcGeEntity3d::isKindOf(AcGe::EntityId id) const {
    // The class hierarchy is spelled out by hand: besides its own type, an entity matches the
    // groups tested here. Whatever is neither a plane nor a surface counts as a 3D curve, so a new
    // type that is not a curve needs its own exclusion.
    AcGe::EntityId t = type();
    if (t == id || id == AcGe::kEntity3d) return true;
    if (id == AcGe::kCurve3d) return t != AcGe::kPlane && t != AcGe::kSurface;
    if (id == AcGe::kLinearEnt3d) return t == AcGe::kLine3d || t == AcGe::kLineSeg3d || t == AcGe::kRay3d;
    if (id == AcGe::kSplineEnt3d) return t == AcGe::kNurbCurve3d;
    return false;
}
bool AcGeCurve2d::isKindOf(AcGe::EntityId id) const {
    AcGe::EntityId t = type();
    if (t == id || id == AcGe::kEntity2d || id == AcGe::kCurve2d) return true;
    if (id == AcGe::kSplineEnt2d) return t == AcGe::kNurbCurve2d;
    return false;
}

AcGePlane::AcGePlane() { set(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis); }
AcGePlane::AcGePlane(const AcGePoint3d& o, const AcGeVector3d& n) { set(o, n); }
AcGePlane::AcGePlane(const AcGePoint3d& o, const AcGeVector3d& u, const AcGeVector3d& v) { set(o, u, v); }
// The middle argument is the origin; the vectors from it to the first and last points become u and
// v with their lengths kept.
AcGePlane::AcGePlane(const AcGePoint3d& p1, const AcGePoint3d& o, const AcGePoint3d& p2) { set(o, p1 - o, p2 - o); }
// Plane a*x + b*y + c*z + d = 0, with its origin at the point nearest the world origin. For (0, 0,
// 2, -10) the squared length is 4, the factor 10 / 4 = 2.5, and the origin (0, 0, 5). The test for
// 0 avoids dividing by zero for a zero normal.
AcGePlane::AcGePlane(double a, double b, double c, double d) {
    AcGeVector3d n(a, b, c);
    double l2 = n.lengthSqrd();
    set(AcGePoint3d::kOrigin + n * (-d / (l2 == 0 ? 1 : l2)), n);
}
// Derives perpendicular axes from the normal, right-handed so that u cross v points along the
// normal.
AcGePlane& AcGePlane::set(const AcGePoint3d& o, const AcGeVector3d& n) {
    m_origin = o;
    m_normal = n.normal();
    m_u = acgeArbitraryXAxis(m_normal);
    m_v = m_normal.crossProduct(m_u).normal();
    return *this;
}
// Keeps u and v exactly as given, with their length and the angle between them, and normalizes
// just the normal. Swapping u and v turns the normal around.
AcGePlane& AcGePlane::set(const AcGePoint3d& o, const AcGeVector3d& u, const AcGeVector3d& v) {
    m_origin = o;
    m_u = u;
    m_v = v;
    m_normal = u.crossProduct(v).normal();
    return *this;
}
// Moves the axes and recomputes the normal from them, because a normal carried through an unequal
// scaling would no longer be perpendicular to the plane. The axes take on the scale of the matrix.
AcGePlane& AcGePlane::transformBy(const AcGeMatrix3d& m) {
    AcGePoint3d o = m_origin;
    AcGeVector3d u = m_u, v = m_v;
    o.transformBy(m); u.transformBy(m); v.transformBy(m);
    return set(o, u, v);
}
// As the normal is a unit vector, a*x + b*y + c*z + d is the signed distance of a point. The plane
// z = 5 gives (0, 0, 1, -5).
void AcGePlane::getCoefficients(double& a, double& b, double& c, double& d) const {
    a = m_normal.x; b = m_normal.y; c = m_normal.z;
    d = -m_normal.dotProduct(m_origin.asVector());
}
void AcGePlane::getCoordSystem(AcGePoint3d& o, AcGeVector3d& u, AcGeVector3d& v) const { o = m_origin; u = m_u; v = m_v; }
// Solves for the line parameter at which the signed distance becomes zero. A line parallel to the
// plane, even one lying in it, returns false and leaves p untouched.
bool AcGePlane::intersectWith(const AcGeLine3d& line, AcGePoint3d& p, const AcGeTol& tol) const {
    AcGeVector3d d = line.direction();
    double dn = d.dotProduct(m_normal);
    if (std::fabs(dn) <= tol.equalVector()) return false;
    double t = -signedDistanceTo(line.pointOnLine()) / dn;
    p = line.pointOnLine() + d * t;
    return true;
}

// Approximates the length by 256 chords at equal parameter steps and ignores the tolerance
// argument. A full unit circle gives about 6.28303 instead of 6.28319. Swapped limits still give a
// positive length.
double AcGeCurve3d::length(double from, double to, double) const {
    const int n = 256;
    double l = 0;
    AcGePoint3d prev = evalPoint(from);
    for (int i = 1; i <= n; ++i) {
        AcGePoint3d p = evalPoint(from + (to - from) * i / n);
        l += p.distanceTo(prev);
        prev = p;
    }
    return l;
}
// Spaces the samples evenly in parameter, not in distance, and includes both ends: an interval
// from 0 to 10 with n = 5 gives 0, 2.5, 5, 7.5 and 10. Raising n to 2 keeps n - 1 from being zero.
void AcGeCurve3d::getSamplePoints(int n, AcArray<AcGePoint3d>& pts) const {
    pts.removeAll();
    double s, e;
    getInterval(s, e);
    if (n < 2) n = 2;
    for (int i = 0; i < n; ++i) pts.append(evalPoint(s + (e - s) * i / (n - 1)));
}

// Transforms two points and takes their difference as the new direction. The second point has to
// be computed before m_base is moved.
AcGeLinearEnt3d& AcGeLinearEnt3d::transformBy(const AcGeMatrix3d& m) {
    AcGePoint3d e = m_base + m_dir;
    m_base.transformBy(m);
    e.transformBy(m);
    m_dir = e - m_base;
    return *this;
}
// Drops a perpendicular to find the parameter in units of m_dir, then clamps it to the entity's
// interval. With direction (10, 0, 0), an offset of (25, 3, 0) gives 2.5, which an interval from 0
// to 1 would cut to 1. A zero direction leaves just the base point.
AcGePoint3d AcGeLinearEnt3d::closestPointTo(const AcGePoint3d& p) const {
    double l2 = m_dir.lengthSqrd();
    if (l2 == 0) return m_base;
    double t = (p - m_base).dotProduct(m_dir) / l2;
    double s, e;
    getInterval(s, e);
    if (t < s) t = s;
    if (t > e) t = e;
    return m_base + m_dir * t;
}
bool AcGeLinearEnt3d::isOn(const AcGePoint3d& p, const AcGeTol& tol) const { return closestPointTo(p).distanceTo(p) <= tol.equalPoint(); }

// ---- circular arcs
AcGeCircArc3d::AcGeCircArc3d() : m_normal(0, 0, 1), m_ref(1, 0, 0), m_radius(1), m_start(0), m_end(2 * kPi) {}
AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& c, const AcGeVector3d& n, double r) { set(c, n, r); }
AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& c, const AcGeVector3d& n, const AcGeVector3d& ref, double r, double s, double e) {
    set(c, n, ref, r, s, e);
}
AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c) { set(a, b, c); }
// A full circle whose angle 0 lies in the direction that the shared axis rule gives for the
// normal.
AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& c, const AcGeVector3d& n, double r) {
    return set(c, n, acgeArbitraryXAxis(n), r, 0, 2 * kPi);
}
AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& c, const AcGeVector3d& n, const AcGeVector3d& ref, double r, double s, double e) {
    m_center = c;
    m_radius = r;
    m_start = s;
    m_end = e;
    // Raises the end angle by whole turns until it is not below the start: from 3*pi/2 to pi/2
    // becomes 3*pi/2 to 5*pi/2, a sweep of pi. Equal angles stay equal and give an empty sweep,
    // not a full circle.
    if (m_end < m_start) m_end += 2 * kPi * std::ceil((m_start - m_end) / (2 * kPi));
    return setAxes(n, ref);
}
AcGeCircArc3d& AcGeCircArc3d::setAxes(const AcGeVector3d& n, const AcGeVector3d& ref) {
    m_normal = n.normal();
    // Keep the reference vector in the plane of the arc.
    AcGeVector3d r = ref - m_normal * ref.dotProduct(m_normal);
    // Nothing is left of a reference that runs along the normal, so the shared axis rule supplies
    // one.
    m_ref = r.isZeroLength() ? acgeArbitraryXAxis(m_normal) : r.normal();
    return *this;
}
// Arc through three points, from a over b to c.
AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c) {
    AcGeVector3d ab = b - a, ac = c - a;
    AcGeVector3d n = ab.crossProduct(ac);
    double d = 2 * n.lengthSqrd();
    // Collinear or coincident points have no circle through them; the result is a circle of radius
    // 0 at a.
    if (d < 1e-300) return set(a, AcGeVector3d::kZAxis, 0);
    // Circumcenter measured from a. For a = (0, 0), b = (2, 0), c = (0, 2) the normal is (0, 0, 4)
    // and d = 32; the two terms are (0, 32) and (32, 0), so the center is (1, 1).
    AcGeVector3d toC = (n.crossProduct(ab) * ac.lengthSqrd() + ac.crossProduct(n) * ab.lengthSqrd()) / d;
    AcGePoint3d ctr = a + toC;
    AcGeVector3d nn = n.normal();
    AcGeVector3d ref = (a - ctr).normal();
    double r = toC.length();
    // The reference points to a, so the arc starts at 0. Because the normal comes from ab cross
    // ac, the counterclockwise sweep to c passes through b: in the example above b lies at pi/2
    // and c at 3*pi/2.
    double endAng = ref.angleTo(c - ctr, nn);
    return set(ctr, nn, ref, r, 0, endAng);
}
// Angles run from the reference vector towards normal cross reference, which is a unit vector
// because the two are perpendicular unit vectors.
AcGePoint3d AcGeCircArc3d::evalPoint(double a) const {
    AcGeVector3d y = m_normal.crossProduct(m_ref);
    return m_center + m_ref * (m_radius * std::cos(a)) + y * (m_radius * std::sin(a));
}
// Carries both radius vectors through the matrix and rebuilds the normal from them, so after
// mirroring the same start and end angles still fit. The radius is read from the reference
// direction alone, so the matrix must scale equally within the arc's plane.
AcGeCircArc3d& AcGeCircArc3d::transformBy(const AcGeMatrix3d& m) {
    AcGeVector3d x = m_ref * m_radius, y = m_normal.crossProduct(m_ref) * m_radius;
    AcGePoint3d c = m_center;
    c.transformBy(m);
    x.transformBy(m);
    y.transformBy(m);
    AcGeVector3d n = x.crossProduct(y);
    m_center = c;
    m_radius = x.length();
    m_normal = n.normal();
    m_ref = x.normal();
    return *this;
}

// ---- elliptical arcs
AcGeEllipArc3d::AcGeEllipArc3d() : m_major(1, 0, 0), m_minor(0, 1, 0), m_majorR(1), m_minorR(1), m_start(0), m_end(2 * kPi) {}
AcGeEllipArc3d::AcGeEllipArc3d(const AcGePoint3d& c, const AcGeVector3d& ma, const AcGeVector3d& mi, double a, double b, double s, double e) {
    set(c, ma, mi, a, b, s, e);
}
// Normalizes the axis directions and takes the radii separately. The angles are stored as given;
// unlike in the circular arc, an end below the start is not raised by a turn.
AcGeEllipArc3d& AcGeEllipArc3d::set(const AcGePoint3d& c, const AcGeVector3d& ma, const AcGeVector3d& mi, double a, double b, double s, double e) {
    m_center = c;
    m_major = ma.normal();
    m_minor = mi.normal();
    m_majorR = a;
    m_minorR = b;
    m_start = s;
    m_end = e;
    return *this;
}
// The parameter is not the geometric angle: with radii 2 and 1, pi/4 gives (1.41, 0.71), seen from
// the center at about 26.6 degrees.
AcGePoint3d AcGeEllipArc3d::evalPoint(double a) const {
    return m_center + m_major * (m_majorR * std::cos(a)) + m_minor * (m_minorR * std::sin(a));
}
// The lengths of the transformed axes become the new radii. The two must stay perpendicular under
// the matrix to remain the axes of the ellipse.
AcGeEllipArc3d& AcGeEllipArc3d::transformBy(const AcGeMatrix3d& m) {
    AcGeVector3d x = m_major * m_majorR, y = m_minor * m_minorR;
    m_center.transformBy(m);
    x.transformBy(m);
    y.transformBy(m);
    m_majorR = x.length();
    m_minorR = y.length();
    m_major = x.normal();
    m_minor = y.normal();
    return *this;
}

// ---- NURBS
void acgeNurbsEval(int p, const double* U, int nK, const double* P, int dim, const double* W, int n, double t, double* out) {
    // Evaluates a B-spline of degree p by de Boor's algorithm, with n control points of dim packed
    // doubles in P and optional weights in W. The output is cleared first, so a curve without
    // control points yields zeros.
    for (int d = 0; d < dim; ++d) out[d] = 0;
    if (n <= 0) return;
    // A usable curve has n + p + 1 knots, for example 8 for a cubic with 4 control points. If the
    // counts do not match, the first control point is returned instead of reading past the knots.
    if (p < 1 || nK != n + p + 1) {
        for (int d = 0; d < dim; ++d) out[d] = P[d];
        return;
    }
    // The curve is defined between knots p and n, so parameters outside are pulled to the nearer
    // end rather than extrapolated.
    if (t < U[p]) t = U[p];
    if (t > U[n]) t = U[n];
    // Finds the span with U[k] <= t < U[k + 1], stepping over repeated knots. The stop at n - 1
    // puts the end parameter into the last span instead of one past it.
    int k = p;
    while (k < n - 1 && t >= U[k + 1]) ++k;
    // Holds the p + 1 control points that affect this span, with coordinates multiplied by their
    // weight and the weight itself in the last slot. This lets a rational curve be blended
    // linearly like a plain one.
    std::vector<double> dpt((p + 1) * (dim + 1));
    for (int j = 0; j <= p; ++j) {
        double w = W ? W[k - p + j] : 1.0;
        for (int d = 0; d < dim; ++d) dpt[j * (dim + 1) + d] = P[(k - p + j) * dim + d] * w;
        dpt[j * (dim + 1) + dim] = w;
    }
    // Each round blends neighboring points. Going down in j matters, because row j still needs row
    // j - 1 from the previous round.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            // Repeated knots can make the interval empty; a ratio of 0 then keeps the left
            // neighbor and avoids 0 / 0.
            double den = U[j + 1 + k - r] - U[j + k - p];
            double a = den == 0 ? 0 : (t - U[j + k - p]) / den;
            for (int d = 0; d <= dim; ++d)
                dpt[j * (dim + 1) + d] = (1 - a) * dpt[(j - 1) * (dim + 1) + d] + a * dpt[j * (dim + 1) + d];
        }
    // After p rounds the last row holds the curve point, and dividing by its blended weight
    // returns it to ordinary coordinates.
    double w = dpt[p * (dim + 1) + dim];
    for (int d = 0; d < dim; ++d) out[d] = dpt[p * (dim + 1) + d] / (w == 0 ? 1 : w);
}

// Compares each knot with the last one kept, which relies on sorted knots: 0 0 0 0 5 5 5 5 gives 0
// and 5.
void AcGeKnotVector::getDistinctKnots(AcArray<double>& out) const {
    out.removeAll();
    for (double k : m_k)
        if (out.isEmpty() || std::fabs(out.last() - k) > 1e-12) out.append(k);
}

AcGeNurbCurve3d::AcGeNurbCurve3d() : m_degree(3), m_periodic(false), m_hasTangents(false) {}
AcGeNurbCurve3d::AcGeNurbCurve3d(int degree, const AcGeKnotVector& knots, const AcArray<AcGePoint3d>& ctrl, bool periodic)
    : m_degree(degree), m_periodic(periodic), m_knots(knots), m_ctrl(ctrl), m_hasTangents(false) {}
AcGeNurbCurve3d::AcGeNurbCurve3d(int degree, const AcGeKnotVector& knots, const AcArray<AcGePoint3d>& ctrl,
                                 const AcArray<double>& weights, bool periodic)
    : m_degree(degree), m_periodic(periodic), m_knots(knots), m_ctrl(ctrl), m_weights(weights), m_hasTangents(false) {
    // Weights that are all 1 change nothing and are dropped, so evalPoint takes the unweighted
    // path. A weight list of the wrong length is dropped too, as the evaluator reads one weight
    // per control point.
    bool allOne = true;
    for (double w : weights.vec()) if (w != 1.0) allOne = false;
    if (allOne || weights.length() != ctrl.length()) m_weights.removeAll();
}
AcGeNurbCurve3d::AcGeNurbCurve3d(const AcArray<AcGePoint3d>& fit, const AcGeVector3d& s, const AcGeVector3d& e,
                                 bool sDef, bool eDef, const AcGeTol& tol)
    : m_degree(3), m_periodic(false), m_fit(fit), m_startT(sDef ? s : AcGeVector3d()), m_endT(eDef ? e : AcGeVector3d()),
      m_hasTangents(sDef || eDef), m_fitTol(tol) {
    fitFromPoints();
}
AcGeNurbCurve3d::AcGeNurbCurve3d(const AcArray<AcGePoint3d>& fit, const AcGeTol& tol)
    : m_degree(3), m_periodic(false), m_fit(fit), m_hasTangents(false), m_fitTol(tol) {
    fitFromPoints();
}
// A zero vector stands for a tangent that is not given, the convention fitFromPoints relies on;
// one given tangent is enough to set the flag.
AcGeNurbCurve3d& AcGeNurbCurve3d::setFitData(const AcArray<AcGePoint3d>& fit, const AcGeVector3d& s, const AcGeVector3d& e, const AcGeTol& tol) {
    m_fit = fit;
    m_startT = s;
    m_endT = e;
    m_hasTangents = !s.isZeroLength() || !e.isZeroLength();
    m_fitTol = tol;
    fitFromPoints();
    return *this;
}
AcGeNurbCurve3d& AcGeNurbCurve3d::setFitData(int degree, const AcArray<AcGePoint3d>& fit, const AcGeTol& tol) {
    m_fit = fit;
    m_fitTol = tol;
    // the end tangents the interpolation takes by itself: along the first and the last chord
    int n = fit.length();
    m_startT = n >= 2 ? (fit[1] - fit[0]) : AcGeVector3d();
    m_endT = n >= 2 ? (fit[n - 1] - fit[n - 2]) : AcGeVector3d();
    // Repeated points at an end make a zero chord, which stays zero here, so the interpolation
    // falls back to its own estimate for that end.
    if (!m_startT.isZeroLength()) m_startT.normalize();
    if (!m_endT.isZeroLength()) m_endT.normalize();
    m_hasTangents = !m_startT.isZeroLength() || !m_endT.isZeroLength();
    fitFromPoints();
    // the interpolation is cubic whatever degree is asked for
    (void)degree;
    return *this;
}
// Compares just the positions at the two ends of the interval; a corner at the joint still counts
// as closed.
bool AcGeNurbCurve3d::isClosed(const AcGeTol& tol) const {
    if (m_ctrl.isEmpty()) return false;
    double s, e;
    getInterval(s, e);
    return evalPoint(s).isEqualTo(evalPoint(e), tol);
}
// Closes the gap by appending a straight piece of the same degree from the end of the curve to its
// start. The existing part keeps its shape and parameters, and the curve is left as it is if it is
// already closed or its knot count does not fit.
AcGeNurbCurve3d& AcGeNurbCurve3d::makeClosed() {
    int n = m_ctrl.length(), p = m_degree, nk = m_knots.length();
    if (n < 2 || p < 1 || nk != n + p + 1 || isClosed()) return *this;
    // clamped at the end: the last knot repeats degree + 1 times
    double last = m_knots[nk - 1];
    for (int i = nk - p - 1; i < nk; ++i)
        if (m_knots[i] != last) return *this;
    AcGePoint3d from = m_ctrl[n - 1], to = m_ctrl[0];
    double s0, e0;
    getInterval(s0, e0);
    // The clamping test covers just the end of the knots, so the first control point need not lie
    // on the curve; evaluating gives the real end points.
    from = evalPoint(e0);
    to = evalPoint(s0);
    // The new piece takes its length as parameter span, with a small minimum so that the knots
    // still increase.
    double span = std::max(from.distanceTo(to), 1e-9);
    // One copy of the old last knot is dropped, leaving p of them, enough for the curve to pass
    // through the joint. The new end knot then comes p + 1 times. A cubic with 4 points and 8
    // knots ends up with 7 points and 11 knots.
    AcGeKnotVector kv;
    for (int i = 0; i < nk - 1; ++i) kv.append(m_knots[i]);
    for (int i = 0; i <= p; ++i) kv.append(last + span);
    for (int k = 1; k <= p; ++k) {
        // The old last control point starts the new piece, and p evenly spaced points carry it to
        // the start of the curve, the last one landing there.
        m_ctrl.append(from + (to - from) * ((double)k / p));
        if (!m_weights.isEmpty()) m_weights.append(1.0);
    }
    m_knots = kv;
    return *this;
}
// A piecewise Bezier fit through the points (Catmull-Rom tangents, or the
// given end tangents): the curve passes through every fit point.
void AcGeNurbCurve3d::fitFromPoints() {
    m_ctrl.removeAll();
    m_weights.removeAll();
    m_knots = AcGeKnotVector();
    int n = m_fit.length();
    if (n == 0) return;
    if (n == 1) {
        // A single point becomes a degree 1 curve with both control points in the same place, so
        // that evaluation works over a valid interval from 0 to 1.
        m_degree = 1;
        m_ctrl.append(m_fit[0]); m_ctrl.append(m_fit[0]);
        double k[] = {0, 0, 1, 1};
        m_knots = AcGeKnotVector(4, k);
        return;
    }
    m_degree = 3;
    std::vector<double> par(n, 0.0);
    // The parameter is the chord length travelled so far: (0, 0), (3, 4), (3, 10) get 0, 5 and 11.
    // Long gaps thus get more parameter room than short ones.
    for (int i = 1; i < n; ++i) par[i] = par[i - 1] + m_fit[i].distanceTo(m_fit[i - 1]);
    std::vector<AcGeVector3d> tan(n);
    for (int i = 0; i < n; ++i) {
        // The tangent is the slope between the two neighbors, or between a point and its single
        // neighbor at the ends. Coincident neighbors give a zero tangent instead of a division by
        // zero.
        int a = i > 0 ? i - 1 : i, b = i < n - 1 ? i + 1 : i;
        double dp = par[b] - par[a];
        tan[i] = dp > 0 ? (m_fit[b] - m_fit[a]) / dp : AcGeVector3d();
    }
    // Given tangents are brought to unit length, which matches the parameter scale: with chord
    // lengths as parameter, a unit tangent means moving at about unit speed.
    if (!m_startT.isZeroLength()) tan[0] = m_startT.normal();
    if (!m_endT.isZeroLength()) tan[n - 1] = m_endT.normal();
    m_knots.append(par[0]).append(par[0]).append(par[0]).append(par[0]);
    m_ctrl.append(m_fit[0]);
    for (int i = 0; i + 1 < n; ++i) {
        // Inner Bezier control points sit a third of the parameter step along the tangents, which
        // makes the end derivatives of the cubic piece equal to them.
        double h = (par[i + 1] - par[i]) / 3.0;
        m_ctrl.append(m_fit[i] + tan[i] * h);
        m_ctrl.append(m_fit[i + 1] - tan[i + 1] * h);
        m_ctrl.append(m_fit[i + 1]);
        // Inner knots repeat three times so the cubic passes through the fit point; the end knots
        // repeat four times. With 3 fit points this makes 7 control points and 4 + 3 + 4 = 11
        // knots, as the evaluator demands.
        if (i + 2 < n) m_knots.append(par[i + 1]).append(par[i + 1]).append(par[i + 1]);
    }
    m_knots.append(par[n - 1]).append(par[n - 1]).append(par[n - 1]).append(par[n - 1]);
}
AcGePoint3d AcGeNurbCurve3d::evalPoint(double t) const {
    // Passes the control points as a flat array of doubles, which depends on a point being exactly
    // x, y and z with nothing in between.
    double out[3];
    acgeNurbsEval(m_degree, m_knots.asArrayPtr(), m_knots.length(), &m_ctrl.asArrayPtr()->x, 3,
                  m_weights.isEmpty() ? nullptr : m_weights.asArrayPtr(), m_ctrl.length(), t, out);
    return AcGePoint3d(out[0], out[1], out[2]);
}
// Moves the fit points and end tangents along with the control points, so that the fit data still
// describes the curve. Knots and weights stay, which is exact for matrices with a bottom row of 0
// 0 0 1.
AcGeNurbCurve3d& AcGeNurbCurve3d::transformBy(const AcGeMatrix3d& m) {
    for (auto& p : m_ctrl) p.transformBy(m);
    for (auto& p : m_fit) p.transformBy(m);
    m_startT.transformBy(m);
    m_endT.transformBy(m);
    return *this;
}
void AcGeNurbCurve3d::getDefinitionData(int& degree, bool& rational, bool& periodic, AcGeKnotVector& knots,
                                        AcArray<AcGePoint3d>& ctrl, AcArray<double>& weights) const {
    degree = m_degree;
    rational = isRational();
    periodic = m_periodic;
    knots = m_knots;
    ctrl = m_ctrl;
    weights = m_weights;
}
bool AcGeNurbCurve3d::getFitPointAt(int i, AcGePoint3d& p) const {
    if (i < 0 || i >= m_fit.length()) return false;
    p = m_fit[i];
    return true;
}
// Returns false and leaves the outputs untouched for a curve that holds no fit points.
bool AcGeNurbCurve3d::getFitData(AcArray<AcGePoint3d>& fit, AcGeTol& tol, bool& tangentsExist, AcGeVector3d& s, AcGeVector3d& e) const {
    if (m_fit.isEmpty()) return false;
    fit = m_fit;
    tol = m_fitTol;
    tangentsExist = m_hasTangents;
    s = m_startT;
    e = m_endT;
    return true;
}

// ---- composite curves
AcGeCompositeCurve3d::AcGeCompositeCurve3d(const AcArray<AcGeCurve3d*>& c) { setCurveList(c); }
// The composite owns its curves, so copying clones each of them; sharing the pointers would delete
// them twice.
AcGeCompositeCurve3d::AcGeCompositeCurve3d(const AcGeCompositeCurve3d& o) : AcGeCurve3d() {
    for (auto* c : o.m_curves) m_curves.push_back(static_cast<AcGeCurve3d*>(c->copy()));
}
AcGeCompositeCurve3d& AcGeCompositeCurve3d::operator=(const AcGeCompositeCurve3d& o) {
    // Without this test, assigning an object to itself would delete the curves before they are
    // copied.
    if (this != &o) {
        for (auto* c : m_curves) delete c;
        m_curves.clear();
        for (auto* c : o.m_curves) m_curves.push_back(static_cast<AcGeCurve3d*>(c->copy()));
    }
    return *this;
}
AcGeCompositeCurve3d::~AcGeCompositeCurve3d() { for (auto* c : m_curves) delete c; }
// Stores copies and skips null entries; the caller keeps ownership of the curves it passes in.
AcGeCompositeCurve3d& AcGeCompositeCurve3d::setCurveList(const AcArray<AcGeCurve3d*>& curves) {
    for (auto* c : m_curves) delete c;
    m_curves.clear();
    for (auto* c : curves) if (c) m_curves.push_back(static_cast<AcGeCurve3d*>(c->copy()));
    return *this;
}
// Hands out the owned curves themselves, not copies. The caller must not delete them, and they are
// gone once the composite is assigned, given a new list or destroyed.
void AcGeCompositeCurve3d::getCurveList(AcArray<AcGeCurve3d*>& list) const {
    list.removeAll();
    for (auto* c : m_curves) list.append(c);
}
// The whole part of the parameter selects the curve and the rest is the relative position in its
// interval: 1.25 on a second curve running from 0 to 8 evaluates that curve at 2.
AcGePoint3d AcGeCompositeCurve3d::evalPoint(double t) const {
    if (m_curves.empty()) return AcGePoint3d();
    // No point for no parameter; the curve index is picked in doubles, since a
    // far-off parameter does not fit an int.
    if (std::isnan(t)) {
        double nan = std::numeric_limits<double>::quiet_NaN();
        return AcGePoint3d(nan, nan, nan);
    }
    double last = (double)(m_curves.size() - 1);
    double at = std::floor(t);
    // Parameters below 0 use the first curve and those past the end the last one. With two curves,
    // t = 2 picks index 1 with f = 1, the end of the last curve.
    size_t i = at <= 0 ? 0 : at >= last ? m_curves.size() - 1 : (size_t)at;
    // The fraction is not clamped, so an outside parameter is passed on beyond the curve's
    // interval and the curve decides what to do with it.
    double f = t - (double)i, s, e;
    m_curves[i]->getInterval(s, e);
    return m_curves[i]->evalPoint(s + (e - s) * f);
}
AcGeCompositeCurve3d& AcGeCompositeCurve3d::transformBy(const AcGeMatrix3d& m) {
    for (auto* c : m_curves) c->transformBy(m);
    return *this;
}

// ---- 2D curves
AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& c, double r, double s, double e, const AcGeVector2d& ref, bool cw)
    : m_c(c), m_r(r), m_start(s), m_end(e), m_cw(cw), m_ref(ref.normal()) {}
AcGePoint2d AcGeCircArc2d::evalPoint(double a) const {
    // The second axis is the reference turned by a quarter counterclockwise; negating it for a
    // clockwise arc makes growing angles run the other way.
    AcGeVector2d x = m_ref, y(-m_ref.y, m_ref.x);
    if (m_cw) y = -y;
    return m_c + x * (m_r * std::cos(a)) + y * (m_r * std::sin(a));
}
AcGeCircArc2d& AcGeCircArc2d::transformBy(const AcGeMatrix2d& m) {
    AcGeVector2d x = m_ref * m_r, y(-m_ref.y * m_r, m_ref.x * m_r);
    if (m_cw) y = -y;
    m_c.transformBy(m);
    x.transformBy(m);
    y.transformBy(m);
    m_r = x.length();
    m_ref = x.normal();
    // The sign of the cross product tells the orientation after the transformation, so mirroring
    // flips the clockwise flag and the stored angles keep their meaning.
    m_cw = x.x * y.y - x.y * y.x < 0;
    return *this;
}
// Works like the 3D version: scaled axes go through the matrix, and their new lengths become the
// radii, on the condition that they stay perpendicular.
AcGeEllipArc2d& AcGeEllipArc2d::transformBy(const AcGeMatrix2d& m) {
    AcGeVector2d x = m_major * m_a, y = m_minor * m_b;
    m_c.transformBy(m);
    x.transformBy(m);
    y.transformBy(m);
    m_a = x.length();
    m_b = y.length();
    m_major = x.normal();
    m_minor = y.normal();
    return *this;
}
AcGePoint2d AcGeNurbCurve2d::evalPoint(double t) const {
    // Same evaluator as in 3D with two doubles per control point, so a 2D point must be exactly x
    // and y in memory.
    double out[2];
    acgeNurbsEval(m_degree, m_knots.asArrayPtr(), m_knots.length(), &m_ctrl.asArrayPtr()->x, 2,
                  m_weights.isEmpty() ? nullptr : m_weights.asArrayPtr(), m_ctrl.length(), t, out);
    return AcGePoint2d(out[0], out[1]);
}
