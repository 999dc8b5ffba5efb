/*
 * Supplies the geometry for drawing code: small 2D and 3D values, and the planes and curves built
 * from them. Points, vectors and matrices are plain data that many members change in place,
 * returning *this so that calls can be chained, while the free operators return new values.
 * Comparisons of points, vectors, scales and 3D matrices use one shared tolerance,
 * AcGeContext::gTol, unless the caller passes another. Curves share one parameter scheme:
 * getInterval gives the range, evalPoint turns a value in it into a point, and end points follow
 * from the two. Planes and curves can be handled through base pointers, and copy() then gives a
 * new heap object of the same class.
 */
#pragma once
// AcGe: geometry value types (points, vectors, matrices, planes, curves).
#include <cmath>
#include <vector>
#include "adesk.h"
#include "acarray.h"

class AcGeMatrix3d;
class AcGeMatrix2d;
class AcGeVector3d;
class AcGePlane;
class AcGeLine3d;

// Holds two absolute distances, one for points and one for vectors. They do not scale with the
// size of the coordinates, so a drawing with very large coordinates may need a wider tolerance
// passed in.
class ACAD_API AcGeTol {
public:
    // Points get the looser limit. Two points 5e-11 apart count as equal by default, but two
    // vectors whose difference has that length do not, since 5e-11 is above 1e-12.
    AcGeTol() : m_point(1.0e-10), m_vector(1.0e-12) {}
    double equalPoint() const { return m_point; }
    double equalVector() const { return m_vector; }
    void setEqualPoint(double v) { m_point = v; }
    void setEqualVector(double v) { m_vector = v; }
private:
    double m_point, m_vector;
};

// gTol is the default argument of the comparisons below and is read again at each call. Changing
// it therefore changes what == means for points, vectors, scales and 3D matrices throughout the
// program; pass a local AcGeTol to loosen a single test.
struct ACAD_API AcGeContext {
    static AcGeTol gTol;
};

class ACAD_API AcGe {
public:
    // Run-time tags returned by type() and accepted by isKindOf. Values such as kCurve3d and
    // kLinearEnt3d name whole families; the concrete classes below return their own specific
    // value, for example kLine3d or kLineSeg3d.
    enum EntityId { kEntity2d, kEntity3d, kPointEnt2d, kPointEnt3d, kCurve2d, kCurve3d,
        kLinearEnt2d, kLinearEnt3d, kLine2d, kLine3d, kLineSeg2d, kLineSeg3d, kRay2d, kRay3d,
        kCircArc2d, kCircArc3d, kEllipArc2d, kEllipArc3d, kSplineEnt2d, kSplineEnt3d,
        kNurbCurve2d, kNurbCurve3d, kCompositeCrv2d, kCompositeCrv3d, kPlane, kSurface };
    enum KnotParameterization { kChord = 0, kSqrtChord, kUniform, kCustomParameterization, kNotDefinedKnotParam };
    enum PointContainment { kInside = 0, kOutside, kOnBoundary };
};

// A displacement without a position. Keeping it apart from AcGePoint2d lets the compiler reject
// sums that make no sense, such as point plus point, and lets transformBy have a separate version
// for each.
class ACAD_API AcGeVector2d {
public:
    double x, y;
    AcGeVector2d() : x(0), y(0) {}
    AcGeVector2d(double a, double b) : x(a), y(b) {}
    // These constants are defined in a source file. A static object in another source file must
    // not count on them during its own construction, because the order of such initialisation
    // across files is not fixed.
    static const AcGeVector2d kIdentity, kXAxis, kYAxis;
    AcGeVector2d operator+(const AcGeVector2d& v) const { return AcGeVector2d(x + v.x, y + v.y); }
    AcGeVector2d operator-(const AcGeVector2d& v) const { return AcGeVector2d(x - v.x, y - v.y); }
    AcGeVector2d operator-() const { return AcGeVector2d(-x, -y); }
    AcGeVector2d operator*(double s) const { return AcGeVector2d(x * s, y * s); }
    // The divisor is not checked, so the caller must rule out zero first. For a unit vector,
    // normal() takes a tolerance for this purpose.
    AcGeVector2d operator/(double s) const { return AcGeVector2d(x / s, y / s); }
    AcGeVector2d& operator+=(const AcGeVector2d& v) { x += v.x; y += v.y; return *this; }
    AcGeVector2d& operator-=(const AcGeVector2d& v) { x -= v.x; y -= v.y; return *this; }
    AcGeVector2d& operator*=(double s) { x *= s; y *= s; return *this; }
    double length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when lengths are only compared, but then the limit must be squared as
    // well: for (3, 4) this gives 25, to be set against 5 * 5.
    double lengthSqrd() const { return x * x + y * y; }
    double dotProduct(const AcGeVector2d& v) const { return x * v.x + y * v.y; }
    double angle() const;
    double angleTo(const AcGeVector2d& v) const;
    // Const, so it returns a unit copy and leaves this vector alone; normalize() below changes the
    // vector itself.
    AcGeVector2d normal(const AcGeTol& tol = AcGeContext::gTol) const;
    AcGeVector2d& normalize(const AcGeTol& tol = AcGeContext::gTol);
    AcGeVector2d& rotateBy(double angle);
    AcGeVector2d& negate() { x = -x; y = -y; return *this; }
    AcGeVector2d& set(double a, double b) { x = a; y = b; return *this; }
    AcGeVector2d& transformBy(const AcGeMatrix2d& m);
    // The test is inclusive, so an exactly zero vector still passes when the tolerance is set to
    // 0.
    bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const { return length() <= tol.equalVector(); }
    bool isParallelTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    // Measures the length of the difference, not each component. With both components off by 8e-13
    // the difference is about 1.13e-12 long, which is over the default 1e-12, so the vectors are
    // unequal although each component alone is within the limit.
    bool isEqualTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const { return (*this - v).length() <= tol.equalVector(); }
    bool operator==(const AcGeVector2d& v) const { return isEqualTo(v); }
    bool operator!=(const AcGeVector2d& v) const { return !isEqualTo(v); }
    // Index 0 is x and any other index gives y. There is no range check, so a wrong index silently
    // reads y.
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }
};
inline AcGeVector2d operator*(double s, const AcGeVector2d& v) { return v * s; }

// A position. Subtracting two points gives a vector and adding a vector gives a point; distanceTo
// and the equality test are built on that subtraction.
class ACAD_API AcGePoint2d {
public:
    double x, y;
    AcGePoint2d() : x(0), y(0) {}
    AcGePoint2d(double a, double b) : x(a), y(b) {}
    static const AcGePoint2d kOrigin;
    AcGePoint2d operator+(const AcGeVector2d& v) const { return AcGePoint2d(x + v.x, y + v.y); }
    AcGePoint2d operator-(const AcGeVector2d& v) const { return AcGePoint2d(x - v.x, y - v.y); }
    AcGeVector2d operator-(const AcGePoint2d& p) const { return AcGeVector2d(x - p.x, y - p.y); }
    AcGePoint2d& operator+=(const AcGeVector2d& v) { x += v.x; y += v.y; return *this; }
    AcGePoint2d& operator-=(const AcGeVector2d& v) { x -= v.x; y -= v.y; return *this; }
    // Scales about the origin, so the point moves unless it lies there. To scale about another
    // centre, use AcGeMatrix2d::scaling.
    AcGePoint2d operator*(double s) const { return AcGePoint2d(x * s, y * s); }
    AcGeVector2d asVector() const { return AcGeVector2d(x, y); }
    double distanceTo(const AcGePoint2d& p) const { return (*this - p).length(); }
    AcGePoint2d& set(double a, double b) { x = a; y = b; return *this; }
    AcGePoint2d& transformBy(const AcGeMatrix2d& m);
    AcGePoint2d& rotateBy(double angle, const AcGePoint2d& base = kOrigin);
    bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const { return distanceTo(p) <= tol.equalPoint(); }
    // Equality within a tolerance is not transitive: x values 0, 0.8e-10 and 1.6e-10 are equal
    // pairwise to their neighbours, but the first and last are not. Do not use it as the basis of
    // a sort order or a hash key.
    bool operator==(const AcGePoint2d& p) const { return isEqualTo(p); }
    bool operator!=(const AcGePoint2d& p) const { return !isEqualTo(p); }
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }
};

// The 3D displacement, also used for directions, normals and axes. Nothing here keeps it at unit
// length; code that needs a unit vector has to normalise it first.
class ACAD_API AcGeVector3d {
public:
    double x, y, z;
    AcGeVector3d() : x(0), y(0), z(0) {}
    AcGeVector3d(double a, double b, double c) : x(a), y(b), z(c) {}
    AcGeVector3d(const AcGePlane& pln, const AcGeVector2d& v);
    static const AcGeVector3d kIdentity, kXAxis, kYAxis, kZAxis;
    AcGeVector3d operator+(const AcGeVector3d& v) const { return AcGeVector3d(x + v.x, y + v.y, z + v.z); }
    AcGeVector3d operator-(const AcGeVector3d& v) const { return AcGeVector3d(x - v.x, y - v.y, z - v.z); }
    AcGeVector3d operator-() const { return AcGeVector3d(-x, -y, -z); }
    AcGeVector3d operator*(double s) const { return AcGeVector3d(x * s, y * s, z * s); }
    AcGeVector3d operator/(double s) const { return AcGeVector3d(x / s, y / s, z / s); }
    AcGeVector3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
    AcGeVector3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    AcGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    AcGeVector3d& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    double lengthSqrd() const { return x * x + y * y + z * z; }
    double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed: (1,0,0) x (0,1,0) gives (0,0,1), as the last term is 1 * 1 - 0 * 0. Swapping
    // the operands reverses the result, and parallel vectors give zero, which cannot serve as a
    // normal.
    AcGeVector3d crossProduct(const AcGeVector3d& v) const {
        return AcGeVector3d(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    double angleTo(const AcGeVector3d& v) const;
    double angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const;
    double angleOnPlane(const AcGePlane& pln) const;
    AcGeVector3d normal(const AcGeTol& tol = AcGeContext::gTol) const;
    AcGeVector3d& normalize(const AcGeTol& tol = AcGeContext::gTol);
    AcGeVector3d perpVector() const;
    AcGeVector3d& rotateBy(double angle, const AcGeVector3d& axis);
    // Reverses this vector itself; use the unary minus for a reversed copy.
    AcGeVector3d& negate() { x = -x; y = -y; z = -z; return *this; }
    AcGeVector3d& set(double a, double b, double c) { x = a; y = b; z = c; return *this; }
    AcGeVector3d& transformBy(const AcGeMatrix3d& m);
    // The operand is copied in before the transform, so v may be this same vector.
    AcGeVector3d& setToProduct(const AcGeMatrix3d& m, const AcGeVector3d& v) { *this = v; return transformBy(m); }
    // The product is complete before it is assigned, so v may be *this; the same holds for the
    // operands of setToSum.
    AcGeVector3d& setToProduct(const AcGeVector3d& v, double s) { *this = v * s; return *this; }
    AcGeVector3d& setToSum(const AcGeVector3d& a, const AcGeVector3d& b) { *this = a + b; return *this; }
    // Just drops z: (3,4,5) becomes (3,4). For coordinates along a plane's own axes use the
    // overload that takes the plane.
    AcGeVector2d convert2d() const { return AcGeVector2d(x, y); }
    AcGeVector2d convert2d(const AcGePlane& pln) const;
    bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const { return length() <= tol.equalVector(); }
    // The default limit of 1e-12 is strict. (0.6, 0.8, 0) passes, but a direction rounded to six
    // digits such as (0.707107, 0.707107, 0) is about 3e-7 too long and fails, so normalise values
    // read from text before testing them.
    bool isUnitLength(const AcGeTol& tol = AcGeContext::gTol) const { return std::fabs(length() - 1.0) <= tol.equalVector(); }
    bool isParallelTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    bool isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    bool isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const { return (*this - v).length() <= tol.equalVector(); }
    bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }
    bool operator!=(const AcGeVector3d& v) const { return !isEqualTo(v); }
    // 0 is x, 1 is y and everything else is z, with no range check.
    double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }
};
inline AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }

// The 3D position. Its equality test uses the point tolerance, which is wider by default than the
// one for vectors, so comparing p.asVector() values is stricter than comparing the points.
class ACAD_API AcGePoint3d {
public:
    double x, y, z;
    AcGePoint3d() : x(0), y(0), z(0) {}
    AcGePoint3d(double a, double b, double c) : x(a), y(b), z(c) {}
    AcGePoint3d(const AcGePlane& pln, const AcGePoint2d& p);
    static const AcGePoint3d kOrigin;
    AcGePoint3d operator+(const AcGeVector3d& v) const { return AcGePoint3d(x + v.x, y + v.y, z + v.z); }
    AcGePoint3d operator-(const AcGeVector3d& v) const { return AcGePoint3d(x - v.x, y - v.y, z - v.z); }
    AcGeVector3d operator-(const AcGePoint3d& p) const { return AcGeVector3d(x - p.x, y - p.y, z - p.z); }
    AcGePoint3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
    AcGePoint3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    AcGePoint3d operator*(double s) const { return AcGePoint3d(x * s, y * s, z * s); }
    AcGeVector3d asVector() const { return AcGeVector3d(x, y, z); }
    double distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
    AcGePoint3d& set(double a, double b, double c) { x = a; y = b; z = c; return *this; }
    AcGePoint3d& transformBy(const AcGeMatrix3d& m);
    // Copies p first and then transforms in place, so p may be this point.
    AcGePoint3d& setToProduct(const AcGeMatrix3d& m, const AcGePoint3d& p) { *this = p; return transformBy(m); }
    // rotateBy, scaleBy and mirror change this point, while project and orthoProject below are
    // const and return a new one, leaving this point as it was.
    AcGePoint3d& rotateBy(double angle, const AcGeVector3d& axis, const AcGePoint3d& center = kOrigin);
    AcGePoint3d& scaleBy(double s, const AcGePoint3d& center = kOrigin);
    AcGePoint3d& mirror(const AcGePlane& pln);
    AcGePoint3d project(const AcGePlane& pln, const AcGeVector3d& dir) const;
    AcGePoint3d orthoProject(const AcGePlane& pln) const;
    AcGePoint2d convert2d(const AcGePlane& pln) const;
    bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const { return distanceTo(p) <= tol.equalPoint(); }
    bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }
    bool operator!=(const AcGePoint3d& p) const { return !isEqualTo(p); }
    double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }
};

// Three factors along the axes. The default is 1 for each, not 0 as for points and vectors, so an
// unset scale leaves geometry unchanged.
class ACAD_API AcGeScale3d {
public:
    double sx, sy, sz;
    AcGeScale3d() : sx(1), sy(1), sz(1) {}
    // Explicit, so that a plain number is not silently taken where a scale is expected.
    explicit AcGeScale3d(double s) : sx(s), sy(s), sz(s) {}
    AcGeScale3d(double a, double b, double c) : sx(a), sy(b), sz(c) {}
    static const AcGeScale3d kIdentity;
    AcGeScale3d operator*(double s) const { return AcGeScale3d(sx * s, sy * s, sz * s); }
    AcGeScale3d operator*(const AcGeScale3d& o) const { return AcGeScale3d(sx * o.sx, sy * o.sy, sz * o.sz); }
    AcGeScale3d& set(double a, double b, double c) { sx = a; sy = b; sz = c; return *this; }
    // Each factor must be nonzero, since none is checked before the division.
    AcGeScale3d inverse() const { return AcGeScale3d(1 / sx, 1 / sy, 1 / sz); }
    // Signs count: (1, 1, -1) is not proportional, because sx - sz is 2. Only sx is compared with
    // the others, so sy and sz may differ from each other by up to twice the tolerance.
    bool isProportional(const AcGeTol& tol = AcGeContext::gTol) const {
        return std::fabs(sx - sy) <= tol.equalPoint() && std::fabs(sx - sz) <= tol.equalPoint();
    }
    // Compares factor by factor against the point tolerance, unlike vectors, where the length of
    // the difference is tested.
    bool isEqualTo(const AcGeScale3d& o, const AcGeTol& tol = AcGeContext::gTol) const {
        return std::fabs(sx - o.sx) <= tol.equalPoint() && std::fabs(sy - o.sy) <= tol.equalPoint() && std::fabs(sz - o.sz) <= tol.equalPoint();
    }
    bool operator==(const AcGeScale3d& o) const { return isEqualTo(o); }
    // Not explicit, so a scale can be passed where a 3D matrix is expected, for example as the
    // right operand of matrix * scale. The forward declaration above is enough for the return type
    // here; calling it needs the full class.
    operator AcGeMatrix3d() const;
    double operator[](unsigned i) const { return i == 0 ? sx : (i == 1 ? sy : sz); }
};

// Homogeneous 2D transform. The third row and column let one matrix hold a translation together
// with rotation and scale, so a chain of steps can be multiplied into one.
class ACAD_API AcGeMatrix2d {
public:
    double entry[3][3];
    AcGeMatrix2d();
    static const AcGeMatrix2d kIdentity;
    AcGeMatrix2d& setToIdentity();
    AcGeMatrix2d operator*(const AcGeMatrix2d& m) const;
    static AcGeMatrix2d translation(const AcGeVector2d& v);
    // Without a centre the rotation is about the origin; scaling has the same default.
    static AcGeMatrix2d rotation(double angle, const AcGePoint2d& center = AcGePoint2d::kOrigin);
    static AcGeMatrix2d scaling(double s, const AcGePoint2d& center = AcGePoint2d::kOrigin);
    static AcGeMatrix2d mirroring(const AcGePoint2d& p1, const AcGePoint2d& p2);
    AcGeMatrix2d inverse() const;
};

// Homogeneous 3D transform that acts on column vectors, with the translation in column 3. In a * b
// the right factor acts first: translation by (10,0,0) times scaling by 2 takes (1,0,0) to
// (12,0,0), while the reverse order gives (22,0,0).
class ACAD_API AcGeMatrix3d {
public:
    // Indexed as [row][column]. The array is public, so writing it directly can produce a matrix
    // that is no longer a rigid or even an invertible transform.
    double entry[4][4];
    AcGeMatrix3d();
    static const AcGeMatrix3d kIdentity;

    AcGeMatrix3d& setToIdentity();
    bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;
    bool operator==(const AcGeMatrix3d& m) const { return isEqualTo(m); }
    bool operator!=(const AcGeMatrix3d& m) const { return !isEqualTo(m); }
    AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
    // The same as postMultBy: the new factor goes on the right and so is applied before what the
    // matrix already holds. Use preMultBy to add a step that comes after.
    AcGeMatrix3d& operator*=(const AcGeMatrix3d& m) { return postMultBy(m); }
    // The product is built as a separate value and then assigned, so left may be this very matrix.
    // The same holds for postMultBy and for both operands of setToProduct.
    AcGeMatrix3d& preMultBy(const AcGeMatrix3d& left) { *this = left * *this; return *this; }
    AcGeMatrix3d& postMultBy(const AcGeMatrix3d& right) { *this = *this * right; return *this; }
    AcGeMatrix3d& setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b) { *this = a * b; return *this; }
    // Changes this matrix, while inverse() returns a new one. Neither returns a status, so where a
    // singular matrix is possible, such as after a scale by zero, ask isSingular first.
    AcGeMatrix3d& invert();
    AcGeMatrix3d inverse() const;
    bool isSingular(const AcGeTol& tol = AcGeContext::gTol) const;
    // In place, with transpose() as the copying form. For a pure rotation the transpose equals the
    // inverse; with a scale or a translation present it does not.
    AcGeMatrix3d& transposeIt();
    AcGeMatrix3d transpose() const;
    double det() const;
    double scale() const;
    bool isUniScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
    bool isScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
    // Neither index is checked; both must be 0 to 3.
    double operator()(unsigned r, unsigned c) const { return entry[r][c]; }
    double& operator()(unsigned r, unsigned c) { return entry[r][c]; }

    AcGeMatrix3d& setTranslation(const AcGeVector3d& v);
    // Reads the first three entries of column 3. It shares its name with the static translation(v)
    // further down, which builds a matrix; the argument tells them apart.
    AcGeVector3d translation() const { return AcGeVector3d(entry[0][3], entry[1][3], entry[2][3]); }
    AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& x, const AcGeVector3d& y, const AcGeVector3d& z);
    void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& x, AcGeVector3d& y, AcGeVector3d& z) const;

    // The setTo functions replace the whole matrix and return *this. To combine a step with the
    // present contents, build it with a static function below and multiply.
    AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
    AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    AcGeMatrix3d& setToScaling(double s, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    AcGeMatrix3d& setToScaling(const AcGeScale3d& s, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    AcGeMatrix3d& setToMirroring(const AcGePlane& pln);
    AcGeMatrix3d& setToMirroring(const AcGePoint3d& p);
    AcGeMatrix3d& setToMirroring(const AcGeLine3d& line);
    // A normal alone gives a direction but no position; the overload with a plane also has the
    // plane's origin to work with. Pick that one when the plane does not pass through the world
    // origin.
    AcGeMatrix3d& setToWorldToPlane(const AcGeVector3d& normal);
    AcGeMatrix3d& setToWorldToPlane(const AcGePlane& pln);
    AcGeMatrix3d& setToPlaneToWorld(const AcGeVector3d& normal);
    AcGeMatrix3d& setToPlaneToWorld(const AcGePlane& pln);
    AcGeMatrix3d& setToAlignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromX, const AcGeVector3d& fromY, const AcGeVector3d& fromZ,
                                     const AcGePoint3d& toOrigin, const AcGeVector3d& toX, const AcGeVector3d& toY, const AcGeVector3d& toZ);

    // These static forms return a new matrix and mirror the setTo members, so several steps can be
    // multiplied in a single expression.
    static AcGeMatrix3d translation(const AcGeVector3d& v);
    static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    static AcGeMatrix3d scaling(double s, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    static AcGeMatrix3d scaling(const AcGeScale3d& s, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    static AcGeMatrix3d mirroring(const AcGePlane& pln);
    static AcGeMatrix3d mirroring(const AcGePoint3d& p);
    static AcGeMatrix3d mirroring(const AcGeLine3d& line);
    static AcGeMatrix3d worldToPlane(const AcGeVector3d& normal);
    static AcGeMatrix3d worldToPlane(const AcGePlane& pln);
    static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal);
    static AcGeMatrix3d planeToWorld(const AcGePlane& pln);
    static AcGeMatrix3d alignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromX, const AcGeVector3d& fromY, const AcGeVector3d& fromZ,
                                      const AcGePoint3d& toOrigin, const AcGeVector3d& toX, const AcGeVector3d& toY, const AcGeVector3d& toZ);
};

// Works on a copy because transformBy changes its object. The overload is chosen by type, so
// passing a direction as a point would bring in the translation.
inline AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p) { AcGePoint3d r = p; return r.transformBy(m); }
inline AcGeVector3d operator*(const AcGeMatrix3d& m, const AcGeVector3d& v) { AcGeVector3d r = v; return r.transformBy(m); }
inline AcGePoint2d operator*(const AcGeMatrix2d& m, const AcGePoint2d& p) { AcGePoint2d r = p; return r.transformBy(m); }

// Arbitrary-axis rule: the x axis a plane or an entity derives from its normal.
ACAD_API AcGeVector3d acgeArbitraryXAxis(const AcGeVector3d& normal);

// Common base of planes and 3D curves. The virtual destructor is needed because objects obtained
// from copy() are deleted through a base pointer.
class ACAD_API AcGeEntity3d {
public:
    virtual ~AcGeEntity3d() {}
    virtual AcGe::EntityId type() const = 0;
    // The classes below return an object made with new, so the caller owns it and must delete it.
    virtual AcGeEntity3d* copy() const = 0;
    virtual AcGeEntity3d& transformBy(const AcGeMatrix3d& m) = 0;
    bool isKindOf(AcGe::EntityId id) const;
};

// A plane with its own coordinate frame: an origin, a normal and two axes in the plane. The
// distance functions use only the origin and the normal.
class ACAD_API AcGePlane : public AcGeEntity3d {
public:
    AcGePlane();
    AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& normal);
    AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis);
    // The origin is the middle argument, with one further point on either side of it.
    AcGePlane(const AcGePoint3d& p1, const AcGePoint3d& origin, const AcGePoint3d& p2);
    AcGePlane(double a, double b, double c, double d);
    static const AcGePlane kXYPlane, kYZPlane, kZXPlane;
    AcGe::EntityId type() const override { return AcGe::kPlane; }
    AcGeEntity3d* copy() const override { return new AcGePlane(*this); }
    AcGePlane& transformBy(const AcGeMatrix3d& m) override;
    AcGePoint3d pointOnPlane() const { return m_origin; }
    AcGeVector3d normal() const { return m_normal; }
    void getCoefficients(double& a, double& b, double& c, double& d) const;
    void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& axis1, AcGeVector3d& axis2) const;
    // Positive on the side the normal points to. With origin (0,0,0) and normal (0,0,1), the point
    // (1,2,-3) gives -3. The value is a true distance only while the normal has unit length.
    double signedDistanceTo(const AcGePoint3d& p) const { return (p - m_origin).dotProduct(m_normal); }
    double distanceTo(const AcGePoint3d& p) const { return std::fabs(signedDistanceTo(p)); }
    bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const { return distanceTo(p) <= tol.equalPoint(); }
    // Steps back along the normal by the signed distance: (1,2,-3) - (0,0,1) * -3 gives (1,2,0). A
    // normal of length 2 would enter twice, in the distance and in the step, and put the point at
    // z = 9.
    AcGePoint3d closestPointTo(const AcGePoint3d& p) const { return p - m_normal * signedDistanceTo(p); }
    bool intersectWith(const AcGeLine3d& line, AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;
    AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& normal);
    AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis);
private:
    AcGePoint3d m_origin;
    // The normal leaves the turn about itself open; m_u and m_v fix it, so that 2D coordinates in
    // the plane have definite axes. The three directions have to be kept consistent whenever one
    // changes.
    AcGeVector3d m_normal, m_u, m_v;
};

// What a parameter means depends on the class: a fraction for a segment, radians for an arc, a
// knot value for a NURBS curve. Take the range from getInterval instead of assuming 0 to 1.
class ACAD_API AcGeCurve3d : public AcGeEntity3d {
public:
    virtual AcGePoint3d evalPoint(double param) const = 0;
    virtual void getInterval(double& start, double& end) const = 0;
    // Evaluates the curve at the lower end of its interval. This default always returns true, so a
    // curve without a start has to override it.
    virtual bool hasStartPoint(AcGePoint3d& p) const { double s, e; getInterval(s, e); p = evalPoint(s); return true; }
    virtual bool hasEndPoint(AcGePoint3d& p) const { double s, e; getInterval(s, e); p = evalPoint(e); return true; }
    // Default arguments of virtual functions come from the static type of the call, not from the
    // object. Overrides should therefore keep the same 1e-9, or the result would depend on the
    // pointer's type.
    virtual double length(double from, double to, double tol = 1e-9) const;
    // Covers the whole interval by calling the virtual overload. A derived class that declares a
    // length of its own hides this one, and has to bring it back with a using line or declare it
    // again.
    double length() const { double s, e; getInterval(s, e); return length(s, e); }
    virtual void getSamplePoints(int n, AcArray<AcGePoint3d>& pts) const;
};

// Base for lines and segments, kept as a point and a direction that is stored as given. The length
// of m_dir matters because it sets how far one unit of the parameter goes.
class ACAD_API AcGeLinearEnt3d : public AcGeCurve3d {
public:
    AcGeLinearEnt3d() : m_dir(1, 0, 0) {}
    AcGeLinearEnt3d(const AcGePoint3d& p, const AcGeVector3d& v) : m_base(p), m_dir(v) {}
    AcGePoint3d pointOnLine() const { return m_base; }
    // Returns a unit vector, so it must not be used in place of m_dir to evaluate parameters.
    AcGeVector3d direction() const { return m_dir.normal(); }
    // With base (0,0,0) and m_dir (4,0,0), t = 0.5 gives (2,0,0); a unit direction would give
    // (0.5,0,0).
    AcGePoint3d evalPoint(double t) const override { return m_base + m_dir * t; }
    AcGeLinearEnt3d& transformBy(const AcGeMatrix3d& m) override;
    AcGePoint3d closestPointTo(const AcGePoint3d& p) const;
    bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;
protected:
    AcGePoint3d m_base;
    AcGeVector3d m_dir;
};

// The unbounded line. It differs from a segment through the same points in its interval, not in
// how a parameter is evaluated.
class ACAD_API AcGeLine3d : public AcGeLinearEnt3d {
public:
    AcGeLine3d() {}
    AcGeLine3d(const AcGePoint3d& p, const AcGeVector3d& v) : AcGeLinearEnt3d(p, v) {}
    // Since the direction is p2 - p1, parameter 0 is p1 and parameter 1 is p2. Equal points leave
    // a zero direction, and then no parameter leaves p1.
    AcGeLine3d(const AcGePoint3d& p1, const AcGePoint3d& p2) : AcGeLinearEnt3d(p1, p2 - p1) {}
    static const AcGeLine3d kXAxis, kYAxis, kZAxis;
    AcGe::EntityId type() const override { return AcGe::kLine3d; }
    AcGeEntity3d* copy() const override { return new AcGeLine3d(*this); }
    // Very large finite limits represent a line without ends. Code that samples or measures an
    // interval has to treat a line separately, as points at these parameters have no practical
    // use.
    void getInterval(double& s, double& e) const override { s = -1e99; e = 1e99; }
    AcGeLine3d& set(const AcGePoint3d& p, const AcGeVector3d& v) { m_base = p; m_dir = v; return *this; }
    AcGeLine3d& set(const AcGePoint3d& p1, const AcGePoint3d& p2) { m_base = p1; m_dir = p2 - p1; return *this; }
};

// Bounded to parameters 0 to 1. It keeps the start and the difference to the end, so moving m_base
// moves the whole segment.
class ACAD_API AcGeLineSeg3d : public AcGeLinearEnt3d {
public:
    AcGeLineSeg3d() {}
    AcGeLineSeg3d(const AcGePoint3d& p1, const AcGePoint3d& p2) : AcGeLinearEnt3d(p1, p2 - p1) {}
    AcGe::EntityId type() const override { return AcGe::kLineSeg3d; }
    AcGeEntity3d* copy() const override { return new AcGeLineSeg3d(*this); }
    void getInterval(double& s, double& e) const override { s = 0; e = 1; }
    AcGeLineSeg3d& set(const AcGePoint3d& p1, const AcGePoint3d& p2) { m_base = p1; m_dir = p2 - p1; return *this; }
    AcGePoint3d startPoint() const { return m_base; }
    // Rebuilt by addition, so it can differ from the point given by rounding. With a start x of
    // 1e16 and an end x of 1, the stored difference is rounded to -1e16 and the result is 0.
    // Compare with a tolerance.
    AcGePoint3d endPoint() const { return m_base + m_dir; }
    AcGePoint3d midPoint() const { return m_base + m_dir * 0.5; }
    // Exact, so the tolerance goes unused. On a segment 8 long, parameters 0.25 to 0.75 give 8 *
    // 0.5 = 4, and fabs makes the order of the two irrelevant.
    double length(double from, double to, double = 1e-9) const override { return m_dir.length() * std::fabs(to - from); }
    // Declared again because the override above hides the base class's version without arguments.
    double length() const { return m_dir.length(); }
};

// A circle or an arc in the plane given by the centre and the normal, with angles in radians as
// parameters. The full constructor also takes the reference direction from which they are
// measured.
class ACAD_API AcGeCircArc3d : public AcGeCurve3d {
public:
    AcGeCircArc3d();
    AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
    AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec,
                  double radius, double startAngle, double endAngle);
    AcGeCircArc3d(const AcGePoint3d& start, const AcGePoint3d& mid, const AcGePoint3d& end);
    AcGe::EntityId type() const override { return AcGe::kCircArc3d; }
    AcGeEntity3d* copy() const override { return new AcGeCircArc3d(*this); }
    AcGeCircArc3d& transformBy(const AcGeMatrix3d& m) override;
    AcGePoint3d evalPoint(double ang) const override;
    void getInterval(double& s, double& e) const override { s = m_start; e = m_end; }
    // Radius times angle: radius 2 over a quarter turn gives about 3.14. This holds only for
    // radians. The using line that follows restores length() without arguments, which this
    // overload would otherwise hide.
    double length(double from, double to, double = 1e-9) const override { return m_radius * std::fabs(to - from); }
    using AcGeCurve3d::length;
    AcGePoint3d center() const { return m_center; }
    AcGeVector3d normal() const { return m_normal; }
    AcGeVector3d refVec() const { return m_ref; }
    double radius() const { return m_radius; }
    double startAng() const { return m_start; }
    double endAng() const { return m_end; }
    AcGePoint3d startPoint() const { return evalPoint(m_start); }
    AcGePoint3d endPoint() const { return evalPoint(m_end); }
    AcGeCircArc3d& setCenter(const AcGePoint3d& c) { m_center = c; return *this; }
    AcGeCircArc3d& setRadius(double r) { m_radius = r; return *this; }
    // Stores the angles as given, without ordering or wrapping. For an arc that crosses zero, add
    // a full turn to the end: 5.5 to 0.5 measures 5.0, but 5.5 to 6.783 measures the intended
    // 1.283.
    AcGeCircArc3d& setAngles(double s, double e) { m_start = s; m_end = e; return *this; }
    AcGeCircArc3d& setAxes(const AcGeVector3d& normal, const AcGeVector3d& refVec);
    AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
    AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec,
                       double radius, double startAngle, double endAngle);
    AcGeCircArc3d& set(const AcGePoint3d& start, const AcGePoint3d& mid, const AcGePoint3d& end);
private:
    AcGePoint3d m_center;
    AcGeVector3d m_normal, m_ref;
    double m_radius, m_start, m_end;
};

// An elliptical arc with separate axis directions and radii. It has no length of its own, as an
// ellipse has no simple formula for one, and so uses the base class's tolerance-based length.
class ACAD_API AcGeEllipArc3d : public AcGeCurve3d {
public:
    AcGeEllipArc3d();
    // The default angles make a full turn, 2 * pi, so leaving them out gives a closed ellipse.
    AcGeEllipArc3d(const AcGePoint3d& center, const AcGeVector3d& majorAxis, const AcGeVector3d& minorAxis,
                   double majorRadius, double minorRadius, double startAngle = 0, double endAngle = 6.283185307179586);
    AcGe::EntityId type() const override { return AcGe::kEllipArc3d; }
    AcGeEntity3d* copy() const override { return new AcGeEllipArc3d(*this); }
    AcGeEllipArc3d& transformBy(const AcGeMatrix3d& m) override;
    AcGePoint3d evalPoint(double ang) const override;
    void getInterval(double& s, double& e) const override { s = m_start; e = m_end; }
    AcGePoint3d center() const { return m_center; }
    AcGeVector3d majorAxis() const { return m_major; }
    AcGeVector3d minorAxis() const { return m_minor; }
    // Derived from the axes at each call instead of being stored, so reversing one axis reverses
    // the normal and with it the direction of travel.
    AcGeVector3d normal() const { return m_major.crossProduct(m_minor).normal(); }
    double majorRadius() const { return m_majorR; }
    double minorRadius() const { return m_minorR; }
    double startAng() const { return m_start; }
    double endAng() const { return m_end; }
    AcGeEllipArc3d& set(const AcGePoint3d& center, const AcGeVector3d& majorAxis, const AcGeVector3d& minorAxis,
                        double majorRadius, double minorRadius, double startAngle = 0, double endAngle = 6.283185307179586);
private:
    AcGePoint3d m_center;
    AcGeVector3d m_major, m_minor;
    double m_majorR, m_minorR, m_start, m_end;
};

// The knots of a NURBS curve. Their values must never decrease, but nothing here checks that; the
// code that fills the vector has to see to it.
class ACAD_API AcGeKnotVector {
public:
    AcGeKnotVector() {}
    // Copies n values, so the caller's array may go away afterwards. It must hold at least n.
    AcGeKnotVector(int n, const double* knots) : m_k(knots, knots + n) {}
    // Not explicit, so an array of doubles can be passed straight to the NURBS constructors.
    AcGeKnotVector(const AcArray<double>& a) : m_k(a.vec()) {}
    int length() const { return (int)m_k.size(); }
    double operator[](int i) const { return m_k[i]; }
    double& operator[](int i) { return m_k[i]; }
    // An empty vector yields 0 here and in endParam, so a curve without knots reports the interval
    // 0 to 0.
    double startParam() const { return m_k.empty() ? 0 : m_k.front(); }
    double endParam() const { return m_k.empty() ? 0 : m_k.back(); }
    AcGeKnotVector& append(double v) { m_k.push_back(v); return *this; }
    // Cuts from the end or pads with zeros. Growing {0,0,1,1} to six gives {0,0,1,1,0,0}, which is
    // out of order and makes endParam 0, so fill the new places before the vector is used.
    AcGeKnotVector& setLogicalLength(int n) { m_k.resize(n); return *this; }
    // The pointer is valid only until the vector next changes size; append and setLogicalLength
    // can move the storage.
    const double* asArrayPtr() const { return m_k.data(); }
    void getDistinctKnots(AcArray<double>& out) const;
    // Exact comparison of count and values with no tolerance, unlike isEqualTo on points and
    // vectors. Knots that differ by one rounding step are unequal.
    bool isEqualTo(const AcGeKnotVector& o) const { return m_k == o.m_k; }
private:
    std::vector<double> m_k;
};

// A spline defined by degree, knots, control points and optional weights. It may also carry the
// points and tangents it was fitted through, which are kept apart from the control points that
// give the shape.
class ACAD_API AcGeNurbCurve3d : public AcGeCurve3d {
public:
    AcGeNurbCurve3d();
    // A non-periodic curve needs one knot per control point plus degree + 1 more: a cubic with 4
    // control points takes 8 knots.
    AcGeNurbCurve3d(int degree, const AcGeKnotVector& knots, const AcArray<AcGePoint3d>& ctrl, bool periodic = false);
    // Supplying weights makes the curve rational, with one weight for each control point, in the
    // same order.
    AcGeNurbCurve3d(int degree, const AcGeKnotVector& knots, const AcArray<AcGePoint3d>& ctrl,
                    const AcArray<double>& weights, bool periodic = false);
    // Interpolating form: the curve keeps its fit data; control points come from a chord-length fit.
    AcGeNurbCurve3d(const AcArray<AcGePoint3d>& fitPoints, const AcGeVector3d& startTangent, const AcGeVector3d& endTangent,
                    bool startTangentDefined = true, bool endTangentDefined = true, const AcGeTol& fitTol = AcGeContext::gTol);
    AcGeNurbCurve3d(const AcArray<AcGePoint3d>& fitPoints, const AcGeTol& fitTol = AcGeContext::gTol);
    AcGe::EntityId type() const override { return AcGe::kNurbCurve3d; }
    AcGeEntity3d* copy() const override { return new AcGeNurbCurve3d(*this); }
    AcGeNurbCurve3d& transformBy(const AcGeMatrix3d& m) override;
    AcGePoint3d evalPoint(double t) const override;
    // The first and last knots bound the parameter, so the range need not be 0 to 1.
    void getInterval(double& s, double& e) const override { s = m_knots.startParam(); e = m_knots.endParam(); }
    int degree() const { return m_degree; }
    int order() const { return m_degree + 1; }
    // There is no separate flag: a non-empty weight array is what makes the curve rational, so
    // clearing or filling it changes the answer.
    bool isRational() const { return !m_weights.isEmpty(); }
    bool isPeriodic() const { return m_periodic; }
    int numControlPoints() const { return m_ctrl.length(); }
    AcGePoint3d controlPointAt(int i) const { return m_ctrl[i]; }
    // A curve without weights reports 1.0 for each index, so callers can use one formula for both
    // kinds. With weights present, i must be a valid control point index.
    double weightAt(int i) const { return m_weights.isEmpty() ? 1.0 : m_weights[i]; }
    int numKnots() const { return m_knots.length(); }
    double knotAt(int i) const { return m_knots[i]; }
    const AcGeKnotVector& knots() const { return m_knots; }
    void getDefinitionData(int& degree, bool& rational, bool& periodic, AcGeKnotVector& knots,
                           AcArray<AcGePoint3d>& ctrl, AcArray<double>& weights) const;
    int numFitPoints() const { return m_fit.length(); }
    bool getFitPointAt(int i, AcGePoint3d& p) const;
    bool getFitData(AcArray<AcGePoint3d>& fit, AcGeTol& tol, bool& tangentsExist, AcGeVector3d& startT, AcGeVector3d& endT) const;
    // Writes both vectors even when it returns false, so check the result before using them.
    bool getFitTangents(AcGeVector3d& s, AcGeVector3d& e) const { s = m_startT; e = m_endT; return m_hasTangents; }
    AcGeNurbCurve3d& setFitData(const AcArray<AcGePoint3d>& fit, const AcGeVector3d& s, const AcGeVector3d& e, const AcGeTol& tol = AcGeContext::gTol);
    // Fit without given tangents: the end tangents the interpolation takes by itself (along the first and the
    // last chord) are computed and kept as the fit's tangents.
    AcGeNurbCurve3d& setFitData(int degree, const AcArray<AcGePoint3d>& fit, const AcGeTol& tol = AcGeContext::gTol);
    // Removes the fit points, so numFitPoints becomes 0. Knots and control points stay, and with
    // them the shape. The result is true even when there was nothing to remove.
    bool purgeFitData() { m_fit.removeAll(); return true; }
    bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const;
    // Joins the end to the start with a straight segment when they differ (a clamped curve only).
    AcGeNurbCurve3d& makeClosed();
private:
    void fitFromPoints();
    int m_degree;
    bool m_periodic;
    AcGeKnotVector m_knots;
    AcArray<AcGePoint3d> m_ctrl;
    // Either empty or as long as m_ctrl; isRational and weightAt depend on this.
    AcArray<double> m_weights;
    AcArray<AcGePoint3d> m_fit;
    AcGeVector3d m_startT, m_endT;
    bool m_hasTangents;
    AcGeTol m_fitTol;
};

// Several curves joined end to end under one parameter. The members are held as raw pointers, so
// copying, assignment and destruction are declared explicitly; the default versions would leave
// two composites pointing at the same curves.
class ACAD_API AcGeCompositeCurve3d : public AcGeCurve3d {
public:
    AcGeCompositeCurve3d() {}
    explicit AcGeCompositeCurve3d(const AcArray<AcGeCurve3d*>& curves);
    AcGeCompositeCurve3d(const AcGeCompositeCurve3d& o);
    AcGeCompositeCurve3d& operator=(const AcGeCompositeCurve3d& o);
    ~AcGeCompositeCurve3d() override;
    AcGe::EntityId type() const override { return AcGe::kCompositeCrv3d; }
    AcGeEntity3d* copy() const override { return new AcGeCompositeCurve3d(*this); }
    AcGeCompositeCurve3d& transformBy(const AcGeMatrix3d& m) override;
    // Parameter i + t (0 <= t <= 1) lies on curve i.
    AcGePoint3d evalPoint(double t) const override;
    // One unit per curve, whatever its own interval or length: three curves give 0 to 3, and 1.25
    // lies a quarter of the way through the second. An empty composite gives 0 to 0.
    void getInterval(double& s, double& e) const override { s = 0; e = (double)m_curves.size(); }
    void getCurveList(AcArray<AcGeCurve3d*>& list) const;
    AcGeCompositeCurve3d& setCurveList(const AcArray<AcGeCurve3d*>& curves);
    int numCurves() const { return (int)m_curves.size(); }
private:
    // The order is significant, as the whole part of the parameter selects the curve.
    std::vector<AcGeCurve3d*> m_curves;
};

// 2D edge curves, as hatch loops keep them.
class ACAD_API AcGeCurve2d {
public:
    virtual ~AcGeCurve2d() {}
    virtual AcGe::EntityId type() const = 0;
    // Gives a new heap object that the caller deletes, as for the 3D entities.
    virtual AcGeCurve2d* copy() const = 0;
    virtual AcGePoint2d evalPoint(double param) const = 0;
    virtual void getInterval(double& s, double& e) const = 0;
    virtual AcGeCurve2d& transformBy(const AcGeMatrix2d& m) = 0;
    // Not virtual, unlike the 3D version, so a derived class affects it only through getInterval
    // and evalPoint. It always returns true.
    bool hasStartPoint(AcGePoint2d& p) const { double s, e; getInterval(s, e); p = evalPoint(s); return true; }
    bool hasEndPoint(AcGePoint2d& p) const { double s, e; getInterval(s, e); p = evalPoint(e); return true; }
    bool isKindOf(AcGe::EntityId id) const;
};

// Stores both end points themselves, so endPoint returns exactly what was set; the 3D segment adds
// a difference instead.
class ACAD_API AcGeLineSeg2d : public AcGeCurve2d {
public:
    AcGeLineSeg2d() {}
    AcGeLineSeg2d(const AcGePoint2d& a, const AcGePoint2d& b) : m_s(a), m_e(b) {}
    AcGe::EntityId type() const override { return AcGe::kLineSeg2d; }
    AcGeCurve2d* copy() const override { return new AcGeLineSeg2d(*this); }
    AcGePoint2d evalPoint(double t) const override { return m_s + (m_e - m_s) * t; }
    void getInterval(double& s, double& e) const override { s = 0; e = 1; }
    // Moving the two ends is enough, because an affine map keeps a straight segment straight and
    // keeps fractions along it.
    AcGeLineSeg2d& transformBy(const AcGeMatrix2d& m) override { m_s.transformBy(m); m_e.transformBy(m); return *this; }
    AcGePoint2d startPoint() const { return m_s; }
    AcGePoint2d endPoint() const { return m_e; }
    AcGeLineSeg2d& set(const AcGePoint2d& a, const AcGePoint2d& b) { m_s = a; m_e = b; return *this; }
    double length() const { return m_s.distanceTo(m_e); }
private:
    AcGePoint2d m_s, m_e;
};

// A circle or an arc in 2D. With no normal to give the direction of travel, it keeps a clockwise
// flag instead.
class ACAD_API AcGeCircArc2d : public AcGeCurve2d {
public:
    AcGeCircArc2d() : m_r(1), m_start(0), m_end(6.283185307179586), m_cw(false) {}
    AcGeCircArc2d(const AcGePoint2d& c, double r) : m_c(c), m_r(r), m_start(0), m_end(6.283185307179586), m_cw(false) {}
    AcGeCircArc2d(const AcGePoint2d& c, double r, double s, double e, const AcGeVector2d& ref = AcGeVector2d::kXAxis, bool clockwise = false);
    AcGe::EntityId type() const override { return AcGe::kCircArc2d; }
    AcGeCurve2d* copy() const override { return new AcGeCircArc2d(*this); }
    AcGePoint2d evalPoint(double a) const override;
    void getInterval(double& s, double& e) const override { s = m_start; e = m_end; }
    AcGeCircArc2d& transformBy(const AcGeMatrix2d& m) override;
    AcGePoint2d center() const { return m_c; }
    double radius() const { return m_r; }
    double startAng() const { return m_start; }
    double endAng() const { return m_end; }
    bool isClockWise() const { return m_cw; }
    AcGeVector2d refVec() const { return m_ref; }
    AcGePoint2d startPoint() const { return evalPoint(m_start); }
    AcGePoint2d endPoint() const { return evalPoint(m_end); }
private:
    AcGePoint2d m_c;
    double m_r, m_start, m_end;
    bool m_cw;
    // The initialiser serves the constructors that do not name m_ref; without it they would leave
    // a zero vector and no direction for angle zero.
    AcGeVector2d m_ref = AcGeVector2d::kXAxis;
};

class ACAD_API AcGeEllipArc2d : public AcGeCurve2d {
public:
    AcGeEllipArc2d() : m_major(1, 0), m_minor(0, 1), m_a(1), m_b(1), m_start(0), m_end(6.283185307179586) {}
    // The axes are reduced to unit length, so size comes only from a and b: a major axis of (10,0)
    // with a = 5 gives a radius of 5. Whether the axes are perpendicular is not checked.
    AcGeEllipArc2d(const AcGePoint2d& c, const AcGeVector2d& major, const AcGeVector2d& minor, double a, double b,
                   double s = 0, double e = 6.283185307179586)
        : m_c(c), m_major(major.normal()), m_minor(minor.normal()), m_a(a), m_b(b), m_start(s), m_end(e) {}
    AcGe::EntityId type() const override { return AcGe::kEllipArc2d; }
    AcGeCurve2d* copy() const override { return new AcGeEllipArc2d(*this); }
    // The parameter is not the direction seen from the centre. With radii 4 and 2 on the x and y
    // axes, pi/4 gives about (2.83, 1.41), which lies at about 26.6 degrees, not 45. The two agree
    // only at the axes or on a circle.
    AcGePoint2d evalPoint(double a) const override { return m_c + m_major * (m_a * std::cos(a)) + m_minor * (m_b * std::sin(a)); }
    void getInterval(double& s, double& e) const override { s = m_start; e = m_end; }
    AcGeEllipArc2d& transformBy(const AcGeMatrix2d& m) override;
    AcGePoint2d center() const { return m_c; }
    AcGeVector2d majorAxis() const { return m_major; }
    AcGeVector2d minorAxis() const { return m_minor; }
    double majorRadius() const { return m_a; }
    double minorRadius() const { return m_b; }
    double startAng() const { return m_start; }
    double endAng() const { return m_end; }
    // Uses the sign of the cross product of the axes: (1,0) and (0,-1) give 1 * -1 - 0 * 0 = -1,
    // so clockwise. No flag has to be kept in step when an axis is reversed.
    bool isClockWise() const { return m_major.x * m_minor.y - m_major.y * m_minor.x < 0; }
private:
    AcGePoint2d m_c;
    AcGeVector2d m_major, m_minor;
    double m_a, m_b, m_start, m_end;
};

// Gives access to control points without naming the concrete spline class.
class ACAD_API AcGeSplineEnt2d : public AcGeCurve2d {
public:
    virtual int degree() const = 0;
    virtual int numControlPoints() const = 0;
    virtual AcGePoint2d controlPointAt(int i) const = 0;
};

class ACAD_API AcGeNurbCurve2d : public AcGeSplineEnt2d {
public:
    // An empty cubic with no knots or control points. Assign a filled curve before evaluating it.
    AcGeNurbCurve2d() : m_degree(3), m_periodic(false) {}
    // Stores its arguments without checking that the numbers of knots and control points fit the
    // degree; the caller must ensure this.
    AcGeNurbCurve2d(int degree, const AcGeKnotVector& knots, const AcArray<AcGePoint2d>& ctrl, bool periodic = false)
        : m_degree(degree), m_periodic(periodic), m_knots(knots), m_ctrl(ctrl) {}
    AcGeNurbCurve2d(int degree, const AcGeKnotVector& knots, const AcArray<AcGePoint2d>& ctrl,
                    const AcArray<double>& weights, bool periodic = false)
        : m_degree(degree), m_periodic(periodic), m_knots(knots), m_ctrl(ctrl), m_weights(weights) {}
    AcGe::EntityId type() const override { return AcGe::kNurbCurve2d; }
    AcGeCurve2d* copy() const override { return new AcGeNurbCurve2d(*this); }
    AcGePoint2d evalPoint(double t) const override;
    void getInterval(double& s, double& e) const override { s = m_knots.startParam(); e = m_knots.endParam(); }
    // An affine map of the control points maps the curve they define in the same way, so the knots
    // and weights need no change.
    AcGeNurbCurve2d& transformBy(const AcGeMatrix2d& m) override { for (auto& p : m_ctrl) p.transformBy(m); return *this; }
    int degree() const override { return m_degree; }
    int numControlPoints() const override { return m_ctrl.length(); }
    AcGePoint2d controlPointAt(int i) const override { return m_ctrl[i]; }
    bool isRational() const { return !m_weights.isEmpty(); }
    bool isPeriodic() const { return m_periodic; }
    double weightAt(int i) const { return m_weights.isEmpty() ? 1.0 : m_weights[i]; }
    const AcGeKnotVector& knots() const { return m_knots; }
    int numFitPoints() const { return m_fit.length(); }
    // An index out of range returns false and leaves p untouched, unlike controlPointAt, which
    // takes the index unchecked.
    bool getFitPointAt(int i, AcGePoint2d& p) const { if (i < 0 || i >= m_fit.length()) return false; p = m_fit[i]; return true; }
    // Only stores the points. Knots and control points are not recomputed, so the caller must
    // supply fit points that belong to the curve already defined.
    AcGeNurbCurve2d& setFitPoints(const AcArray<AcGePoint2d>& fit) { m_fit = fit; return *this; }
private:
    int m_degree;
    bool m_periodic;
    AcGeKnotVector m_knots;
    AcArray<AcGePoint2d> m_ctrl;
    AcArray<double> m_weights;
    AcArray<AcGePoint2d> m_fit;
};

// Aliases, not new types: an AcGeDoubleArray is the same type as AcArray<double> and so converts
// to a knot vector as well.
typedef AcArray<AcGePoint3d> AcGePoint3dArray;
typedef AcArray<AcGePoint2d> AcGePoint2dArray;
typedef AcArray<AcGeVector3d> AcGeVector3dArray;
typedef AcArray<AcGeVector2d> AcGeVector2dArray;
typedef AcArray<double> AcGeDoubleArray;
typedef AcArray<int> AcGeIntArray;
// The elements are plain pointers, so the type itself does not say who deletes the curves; that
// has to be settled wherever such an array is passed on.
typedef AcArray<AcGeCurve3d*> AcGeCurve3dPtrArray;
typedef AcArray<AcGeCurve2d*> AcGeCurve2dPtrArray;
typedef AcArray<AcGeMatrix3d> AcGeMatrix3dArray;

// Evaluates a NURBS curve with de Boor's rule (shared by the 2D and 3D forms).
ACAD_API void acgeNurbsEval(int degree, const double* knots, int nKnots, const double* ctrl, int dim,
                            const double* weights, int nCtrl, double t, double* out);
