// Points, matrices, rectangles and plane geometry.
#include "JGeometry.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "archive_util.h"

using namespace glimmer;

namespace {
const double kPi = 3.14159265358979323846;
// An ordinary finite number, not infinity, so cleared bounds can be told apart by exact
// comparison, as Normalize does.
const double kBig = 1e300;
}  // namespace

// Gives the shortest text that reads back to the same double, so 0.1 stays "0.1". Infinity and NaN
// become "0".
CString JFormatNumber(double v) {
  if (v == 0) v = 0;  // no "-0"
  if (!std::isfinite(v)) return L"0";
  char buf[64];
  // to_chars writes no terminator, so the zero is added at the returned end. The shortest form of
  // a double is far below 64 characters.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  *r.ptr = 0;
  return CString(buf);
}

CString JFormatTrim(double v, int decimals) {
  if (!std::isfinite(v)) return L"0";
  if (decimals < 0) return JFormatNumber(v);
  if (decimals > 15) decimals = 15;
  // The largest double has 309 digits before the point; with sign, point and 15 decimals it still
  // fits.
  char buf[400];
  snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s(buf);
  // Zeros are stripped only behind a decimal point. With 0 decimals the text "100" has none and
  // must not shrink to "1".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A small negative value can round to nothing: -0.001 with 2 decimals gives "-0.00", which is
  // stripped to "-0".
  if (s == "-0") s = "0";
  return CString(s.c_str());
}

// Accepts the text only if all of it, apart from outer blanks, is one finite number. On failure it
// returns 0 and leaves v untouched, so callers can keep a default there.
int JParseNumber(const CString& text, double& v) {
  CString t(text);
  t.Trim();
  if (t.IsEmpty()) return 0;
  std::string a;
  for (int i = 0; i < t.GetLength(); ++i) {
    wchar_t c = t[i];
    if (c > 127) return 0;
    a += (char)c;
  }
  const char* b = a.c_str();
  char* end = nullptr;
  double d = strtod(b, &end);
  // Refuses text without a number, trailing characters as in "12abc", and values that overflow to
  // infinity, such as "1e999".
  if (end == b || *end != 0 || !std::isfinite(d)) return 0;
  v = d;
  return 1;
}

// ---- JPoint3d ---------------------------------------------------------------

bool JPoint3d::isEqualTo(const JPoint3d& p, double tol) const {
  // Compares each axis on its own, so the tolerance is a box around the point, not a sphere. NaN
  // in either point makes the result false.
  return std::fabs(x - p.x) <= tol && std::fabs(y - p.y) <= tol && std::fabs(z - p.z) <= tol;
}

double JPoint3d::distanceTo(const JPoint3d& p) const {
  return std::sqrt((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) + (z - p.z) * (z - p.z));
}

double JPoint3d::length() const { return std::sqrt(x * x + y * y + z * z); }

JPoint3d& JPoint3d::transformBy(const JMatrix& m) { return *this = m.transformPoint(*this); }

namespace {
// A coordinate as every module of the suite writes a point: "%f", then
// trailing zeros and a trailing point removed (so 0.1234567 is 0.123457 and
// -0.0000001 is -0). Points cross modules as text, so the digits must agree.
CString PointNumber(double v) {
  if (!std::isfinite(v)) return L"0";
  // "%f" prints up to 309 digits before the point for the largest double, hence the generous size.
  char buf[400];
  snprintf(buf, sizeof buf, "%f", v);
  std::string s(buf);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return CString(s.c_str());
}
}  // namespace

CString JPoint3d::GetDataToString() const {
  return PointNumber(x) + L"," + PointNumber(y) + L"," + PointNumber(z);
}

// Lenient reader: it always assigns the point, even when it returns 0. Missing or unreadable
// coordinates become 0 and fields after the third are ignored, so "5" sets (5,0,0) but reports 0.
// Use ParseStrict where bad text must leave the point alone.
int JPoint3d::SetDataByString(const CString& text) {
  std::vector<CString> f = SplitChar(text, L',');
  double v[3] = {0, 0, 0};
  for (size_t i = 0; i < f.size() && i < 3; ++i) v[i] = wcstod(f[i], nullptr);
  for (double& d : v)
    if (!std::isfinite(d)) d = 0;
  x = v[0];
  y = v[1];
  z = v[2];
  return (f.size() == 2 || f.size() == 3) ? 1 : 0;
}

// Takes two or three complete numbers; with two, z becomes 0. The members are assigned after every
// field has parsed, so a failure changes nothing.
int JPoint3d::ParseStrict(const CString& text) {
  std::vector<CString> f = SplitChar(text, L',');
  if (f.size() != 2 && f.size() != 3) return 0;
  double v[3] = {0, 0, 0};
  for (size_t i = 0; i < f.size(); ++i)
    if (!JParseNumber(f[i], v[i])) return 0;
  x = v[0];
  y = v[1];
  z = v[2];
  return 1;
}

// One method for both directions: a version number, then x, y and z. The order of the writes and
// the reads must stay the same.
int JPoint3d::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)1 << x << y << z;
      return true;
    }
    int v;
    if (!ReadVersion(ar, v, 1)) return false;
    // Reads into locals first, so an exception halfway does not leave a point with mixed old and
    // new coordinates.
    double a, b, c;
    ar.ZkReadFinite(a);
    ar.ZkReadFinite(b);
    ar.ZkReadFinite(c);
    x = a;
    y = b;
    z = c;
    return true;
  });
}

// ---- JPoint3dArray ------------------------------------------------------------

bool JPoint3dArray::operator==(const JPoint3dArray& o) const {
  if (GetSize() != o.GetSize()) return false;
  for (INT_PTR i = 0; i < GetSize(); ++i)
    if (GetAt(i) != o.GetAt(i)) return false;
  return true;
}

// Starts from an empty rectangle, so an array without points yields an invalid one. z plays no
// part.
JRect JPoint3dArray::GetRect() const {
  JRect r;
  for (INT_PTR i = 0; i < GetSize(); ++i) r.add(GetAt(i));
  return r;
}

CString JPoint3dArray::GetDataToString() const {
  CString s;
  for (INT_PTR i = 0; i < GetSize(); ++i) {
    if (i) s += L";";
    s += GetAt(i).GetDataToString();
  }
  return s;
}

// Replaces the contents. Blank text is a valid empty array. A malformed point is still added, so
// later points keep their index, but the result becomes 0: "1,2;3;4,5" gives three points, the
// middle one (3,0,0), and returns 0.
int JPoint3dArray::SetDataByString(const CString& text) {
  RemoveAll();
  CString t(text);
  t.Trim();
  if (t.IsEmpty()) return 1;
  int ok = 1;
  for (const CString& f : SplitChar(t, L';')) {
    JPoint3d p;
    if (!p.SetDataByString(f)) ok = 0;
    Add(p);
  }
  return ok;
}

int JPoint3dArray::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)1 << (int)GetSize();
      for (INT_PTR i = 0; i < GetSize(); ++i) ar << GetAt(i).x << GetAt(i).y << GetAt(i).z;
      return true;
    }
    int v, n;
    if (!ReadVersion(ar, v, 1) || !ReadCount(ar, n)) return false;
    // Fills a temporary array and copies it at the end, so a broken archive does not destroy the
    // points already held.
    JPoint3dArray tmp;
    for (int i = 0; i < n; ++i) {
      JPoint3d p;
      ar.ZkReadFinite(p.x);
      ar.ZkReadFinite(p.y);
      ar.ZkReadFinite(p.z);
      tmp.Add(p);
    }
    Copy(tmp);
    return true;
  });
}

// ---- JMatrix ------------------------------------------------------------------

JMatrix::JMatrix() { setToIdentity(); }

JMatrix& JMatrix::setToIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = r == c ? 1.0 : 0.0;
  return *this;
}

// An exact comparison without tolerance: a matrix that is off by a rounding step is not the
// identity.
bool JMatrix::isIdentity() const { return *this == JMatrix(); }

// Points are treated as columns, so (a * b) applied to a point acts as b first and then a. The sum
// goes to a separate matrix, which keeps m = m * m correct.
JMatrix JMatrix::operator*(const JMatrix& b) const {
  JMatrix m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += entry[r][k] * b.entry[k][c];
      m.entry[r][c] = s;
    }
  return m;
}

bool JMatrix::operator==(const JMatrix& m) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (entry[r][c] != m.entry[r][c]) return false;
  return true;
}

// Overwrites the matrix with the shift that carries from onto to; it is not combined with the
// earlier contents. From (1,1) to (4,3) the last column starts with 3 and 2.
JMatrix& JMatrix::Translation(const JPoint3d& from, const JPoint3d& to) {
  setToIdentity();
  entry[0][3] = to.x - from.x;
  entry[1][3] = to.y - from.y;
  entry[2][3] = to.z - from.z;
  return *this;
}

// Builds a turn about the z direction through base, angle in radians, counter-clockwise when y
// points up. Earlier contents are discarded.
JMatrix& JMatrix::Rotating(const JPoint3d& base, double angle) {
  setToIdentity();
  double c = std::cos(angle), s = std::sin(angle);
  // quarter turns exactly, so that a turn and its reverse give the points back
  double q = angle / (M_PI / 2), qr = std::nearbyint(q);
  if (std::isfinite(q) && std::fabs(q - qr) < 1e-12 * std::max(1.0, std::fabs(q))) {
    static const double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    // Reduces the number of quarter turns to 0..3, also for negative angles: -90 degrees gives qr
    // = -1, then 3, so cosine 0 and sine -1. Taking fmod before the cast keeps the value in the
    // range of int.
    int k = (int)std::fmod(std::fmod(qr, 4.0) + 4.0, 4.0);
    c = kCos[k];
    s = kSin[k];
  }
  entry[0][0] = c;
  entry[0][1] = -s;
  entry[1][0] = s;
  entry[1][1] = c;
  // The shift that keeps base in place. For base (1,0) and a quarter turn it is (1,-1), so base
  // maps to itself and (2,0) goes to (1,1).
  entry[0][3] = base.x - c * base.x + s * base.y;
  entry[1][3] = base.y - s * base.x - c * base.y;
  return *this;
}

JMatrix& JMatrix::Scaling(const JPoint3d& base, const JPoint3d& f) {
  setToIdentity();
  entry[0][0] = f.x;
  entry[1][1] = f.y;
  entry[2][2] = f.z;
  // Keeps base fixed while scaling: with base.x = 3 and factor 2 the shift is -3, and 3 maps to 6
  // - 3 = 3.
  entry[0][3] = base.x * (1 - f.x);
  entry[1][3] = base.y * (1 - f.y);
  entry[2][3] = base.z * (1 - f.z);
  return *this;
}

JMatrix& JMatrix::Scaling(const JPoint3d& base, double f) { return Scaling(base, JPoint3d(f, f, f)); }

// Reflects across the line through p1 and p2 in the xy plane; z is left as it is.
JMatrix& JMatrix::Mirroring(const JPoint3d& p1, const JPoint3d& p2) {
  setToIdentity();
  double dx = p2.x - p1.x, dy = p2.y - p1.y;
  double len2 = dx * dx + dy * dy;
  if (len2 <= 0) return *this;  // no axis: identity
  // These are the cosine and sine of twice the axis angle, found without trigonometry. For the
  // axis y = x through the origin a = 0 and b = 1, which swaps x and y.
  double a = (dx * dx - dy * dy) / len2, b = 2 * dx * dy / len2;
  entry[0][0] = a;
  entry[0][1] = b;
  entry[1][0] = b;
  entry[1][1] = -a;
  entry[0][3] = p1.x - a * p1.x - b * p1.y;
  entry[1][3] = p1.y - b * p1.x + a * p1.y;
  return *this;
}

JPoint3d JMatrix::transformPoint(const JPoint3d& p) const {
  double v[3];
  for (int r = 0; r < 3; ++r) v[r] = entry[r][0] * p.x + entry[r][1] * p.y + entry[r][2] * p.z + entry[r][3];
  double w = entry[3][0] * p.x + entry[3][1] * p.y + entry[3][2] * p.z + entry[3][3];
  // Divides only for a perspective matrix. With w = 0 the undivided coordinates are returned,
  // which avoids a division by zero.
  if (w != 1.0 && w != 0.0) {
    v[0] /= w;
    v[1] /= w;
    v[2] /= w;
  }
  return JPoint3d(v[0], v[1], v[2]);
}

// For directions and offsets: the shift column and the bottom row are left out, so a translation
// does not change the result.
JPoint3d JMatrix::transformVector(const JPoint3d& p) const {
  return JPoint3d(entry[0][0] * p.x + entry[0][1] * p.y + entry[0][2] * p.z,
                  entry[1][0] * p.x + entry[1][1] * p.y + entry[1][2] * p.z,
                  entry[2][0] * p.x + entry[2][1] * p.y + entry[2][2] * p.z);
}

// Determinant of the upper left 3x3 part only. It is negative when the matrix mirrors and zero
// when it flattens space.
double JMatrix::det() const {
  const double(*m)[4] = entry;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Mean scale in the xy plane, the square root of the area factor: factors 2 and 8 give 4. The
// absolute value keeps mirrored matrices positive.
double JMatrix::scale2d() const {
  return std::sqrt(std::fabs(entry[0][0] * entry[1][1] - entry[0][1] * entry[1][0]));
}

int JMatrix::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)1;
      for (auto& row : entry)
        for (double d : row) ar << d;
      return true;
    }
    int v;
    if (!ReadVersion(ar, v, 1)) return false;
    // Reads all sixteen entries into a temporary, so an interrupted read leaves this matrix whole.
    JMatrix m;
    for (auto& row : m.entry)
      for (double& d : row) ar.ZkReadFinite(d);
    *this = m;
    return true;
  });
}

// ---- JRect --------------------------------------------------------------------

JRect::JRect() { clear(); }

JRect::JRect(const JPoint3d& p1, const JPoint3d& p2) {
  clear();
  add(p1);
  add(p2);
}

// Copies the edges as they are. Here y grows upwards, so a RECT with top 0 and bottom 100 is not
// valid until Normalize swaps them.
JRect::JRect(const RECT& rc) : left(rc.left), top(rc.top), right(rc.right), bottom(rc.bottom) {}

// Any two invalid rectangles count as equal, whatever their stored edges.
bool JRect::operator==(const JRect& r) const {
  if (!isValid() && !r.isValid()) return true;
  return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}

// The edges are set inside out, so the first finite point added replaces all four and no separate
// "empty" flag is needed.
void JRect::clear() {
  left = bottom = kBig;
  right = top = -kBig;
}

// A single point is valid, with width and height 0. isValidRect also asks for some extent in at
// least one direction, so a straight line passes there.
int JRect::isValid() const { return left <= right && bottom <= top ? 1 : 0; }

int JRect::isValidRect() const { return isValid() && (right > left || top > bottom) ? 1 : 0; }

double JRect::Width() const { return isValid() ? right - left : 0.0; }

double JRect::Height() const { return isValid() ? top - bottom : 0.0; }

JRect& JRect::add(const JPoint3d& p) {
  // A coordinate that is infinite or NaN would spoil the bounds for good, so the whole point is
  // skipped.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return *this;
  if (p.x < left) left = p.x;
  if (p.x > right) right = p.x;
  if (p.y < bottom) bottom = p.y;
  if (p.y > top) top = p.y;
  return *this;
}

JRect& JRect::add(const JRect& r) {
  // The edges of a cleared rectangle are finite and would pass the point check, stretching this
  // one to 1e300.
  if (!r.isValid()) return *this;
  add(r.minPoint());
  add(r.maxPoint());
  return *this;
}

JRect& JRect::Normalize() {
  // The cleared state is inverted on purpose. Swapping it would turn "empty" into a rectangle that
  // covers everything.
  if (left > right && !(left == kBig && right == -kBig)) std::swap(left, right);
  if (bottom > top && !(bottom == kBig && top == -kBig)) std::swap(bottom, top);
  return *this;
}

// A negative d shrinks the rectangle and may turn it inside out, hence invalid: from 0..2 with d =
// -2 it becomes 2..0.
JRect& JRect::Inflate(double d) {
  if (isValid()) {
    left -= d;
    right += d;
    bottom -= d;
    top += d;
  }
  return *this;
}

JRect& JRect::Offset(double dx, double dy) {
  if (isValid()) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  return *this;
}

// Rectangles that merely share an edge or a corner count as intersecting.
int JRect::IsIntersect(const JRect& r) const {
  if (!isValid() || !r.isValid()) return 0;
  return left <= r.right && r.left <= right && bottom <= r.top && r.bottom <= top ? 1 : 0;
}

int JRect::IsPtIn(const JPoint3d& p) const {
  return isValid() && p.x >= left && p.x <= right && p.y >= bottom && p.y <= top ? 1 : 0;
}

int JRect::IsContain(const JRect& r) const {
  return isValid() && r.isValid() && r.left >= left && r.right <= right && r.bottom >= bottom &&
                 r.top <= top
             ? 1
             : 0;
}

// The result is the upright box around the four moved corners, not the turned shape itself. A unit
// square turned by 45 degrees becomes about 1.414 wide, so repeated turns make it grow.
JRect& JRect::transformBy(const JMatrix& m) {
  if (!isValid()) return *this;
  JPoint3d c[4] = {JPoint3d(left, bottom), JPoint3d(right, bottom), JPoint3d(right, top),
                   JPoint3d(left, top)};
  clear();
  for (auto& p : c) add(m.transformPoint(p));
  return *this;
}

RECT JRect::GetCRect() const {
  RECT rc = {0, 0, 0, 0};
  // Limits the value first, because converting a double outside the range of LONG is undefined.
  // Truncation goes towards zero: -1.7 becomes -1.
  auto clip = [](double d) -> LONG {
    if (d > 2147483647.0) return 2147483647;
    if (d < -2147483648.0) return (LONG)-2147483647 - 1;
    return (LONG)d;  // truncation
  };
  rc.left = clip(left);
  rc.top = clip(top);
  rc.right = clip(right);
  rc.bottom = clip(bottom);
  return rc;
}

// An invalid rectangle is written as empty text, which SetDataByString turns back into a cleared
// one. The order is left, top, right, bottom.
CString JRect::GetDataToString() const {
  if (!isValid()) return CString();
  return JFormatNumber(left) + L"," + JFormatNumber(top) + L"," + JFormatNumber(right) + L"," +
         JFormatNumber(bottom);
}

int JRect::SetDataByString(const CString& text) {
  CString t(text);
  t.Trim();
  if (t.IsEmpty()) {
    clear();
    return 1;
  }
  std::vector<CString> f = SplitChar(t, L',');
  if (f.size() != 4) return 0;
  // All four fields must parse before an edge changes. The edges are not put in order, so the
  // result may be an invalid rectangle.
  double v[4];
  for (int i = 0; i < 4; ++i)
    if (!JParseNumber(f[i], v[i])) return 0;
  left = v[0];
  top = v[1];
  right = v[2];
  bottom = v[3];
  return 1;
}

int JRect::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)1 << left << top << right << bottom;
      return true;
    }
    int v;
    if (!ReadVersion(ar, v, 1)) return false;
    double a, b, c, d;
    ar.ZkReadFinite(a);
    ar.ZkReadFinite(b);
    ar.ZkReadFinite(c);
    ar.ZkReadFinite(d);
    left = a;
    top = b;
    right = c;
    bottom = d;
    return true;
  });
}

// ---- CGeometry3D --------------------------------------------------------------

double CGeometry3D::GetLength(const JPoint3d& p, const JPoint3d& q, int b3d) {
  double dx = q.x - p.x, dy = q.y - p.y, dz = b3d ? q.z - p.z : 0.0;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Brings an angle in radians into the range from 0 up to, but not including, 2 pi: -pi/2 becomes 3
// pi/2.
double CGeometry3D::FixAngle(double a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, 2 * kPi);
  if (a < 0) a += 2 * kPi;
  // Adding 2 pi to a tiny negative angle can round to exactly 2 pi, which must become 0 to stay in
  // range.
  if (a >= 2 * kPi) a = 0;
  return a;
}

double CGeometry3D::GetAngle(const JPoint3d& p, const JPoint3d& q) {
  return FixAngle(std::atan2(q.y - p.y, q.x - p.x));
}

void CGeometry3D::MovePtTo(JPoint3d& p, double dist, double angle) {
  p.x += dist * std::cos(angle);
  p.y += dist * std::sin(angle);
}

// Crosses the two infinite lines in xy and tells where the point lies: 1 on both segments, 3 only
// on p1-p2, 4 only on p3-p4, 0 on neither or when parallel. For (0,0)-(2,0) and (1,1)-(1,3), t =
// 0.5 and u = -0.5, so out is (1,0) and the result 3.
int CGeometry3D::GetLineInterSect(const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& p3,
                                  const JPoint3d& p4, JPoint3d& out) {
  double d1x = p2.x - p1.x, d1y = p2.y - p1.y, d2x = p4.x - p3.x, d2y = p4.y - p3.y;
  double den = d1x * d2y - d1y * d2x;
  // Scaling by both lengths makes the parallel test depend on the angle, not on the drawing size.
  // The floor covers segments of zero length, which end as parallel.
  double scale = std::max(1e-300, std::hypot(d1x, d1y) * std::hypot(d2x, d2y));
  if (std::fabs(den) <= 1e-12 * scale) return 0;
  double t = ((p3.x - p1.x) * d2y - (p3.y - p1.y) * d2x) / den;
  double u = ((p3.x - p1.x) * d1y - (p3.y - p1.y) * d1x) / den;
  // Set before the position is classified, so out also changes when the result is 0 for "on
  // neither"; for parallel lines it stays untouched. z is taken from p1.
  out = JPoint3d(p1.x + t * d1x, p1.y + t * d1y, p1.z);
  const double eps = 1e-9;
  bool on1 = t >= -eps && t <= 1 + eps, on2 = u >= -eps && u <= 1 + eps;
  if (on1 && on2) return 1;
  if (on1) return 3;
  if (on2) return 4;
  return 0;
}

namespace {
// Parameter t (0..1 along p1-p2) of the crossing nearest p1 of the segment
// with the counter-clockwise arc; false when there is none.
bool SegmentArcCrossing(const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& c, double r,
                        double a0, double a1, double& tOut) {
  double dx = p2.x - p1.x, dy = p2.y - p1.y;
  double fx = p1.x - c.x, fy = p1.y - c.y;
  // Coefficients of A*t*t + B*t + C = 0, from putting p1 + t*(p2-p1) into the circle equation. For
  // (0,0)-(4,0) and a circle of radius 1 about (2,0) they are 16, -16 and 3, giving t = 0.25 and
  // 0.75.
  double A = dx * dx + dy * dy, B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - r * r;
  // The negated tests also refuse NaN. A segment of zero length has A = 0 and would divide by zero
  // below.
  if (!(A > 0) || !(r >= 0)) return false;
  double disc = B * B - 4 * A * C;
  if (disc < 0) {
    // a touching segment may land a rounding step below zero
    if (disc < -1e-12 * (B * B + 4 * A * std::fabs(C))) return false;
    disc = 0;
  }
  double sq = std::sqrt(disc);
  double sweep = CGeometry3D::FixAngle(a1 - a0);
  // Equal start and end angles mean a full circle, not an empty arc.
  if (sweep == 0) sweep = 2 * kPi;
  // A is positive, so the smaller root comes first and the first hit accepted is the one nearest
  // p1.
  for (double t : {(-B - sq) / (2 * A), (-B + sq) / (2 * A)}) {
    if (t < -1e-12 || t > 1 + 1e-12) continue;
    // Measures the hit from the arc's start, so arcs that pass through angle 0 need no special
    // case: from 350 to 10 degrees the sweep is 20, and a hit at 5 degrees lies at 15.
    double ang = CGeometry3D::FixAngle(std::atan2(fy + t * dy, fx + t * dx) - a0);
    if (ang > 2 * kPi - 1e-12) ang = 0;  // a hair before the start is the start
    if (ang <= sweep + 1e-12) {
      tOut = std::min(1.0, std::max(0.0, t));
      return true;
    }
  }
  return false;
}
}  // namespace

int CGeometry3D::IsLineArcIntersect(const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& c,
                                    double r, double a0, double a1) {
  double t = 0;
  return SegmentArcCrossing(p1, p2, c, r, a0, a1, t) ? 1 : 0;
}

int CGeometry3D::IsLineArcIntersect(JPoint3d& out, const JPoint3d& p1, const JPoint3d& p2,
                                    const JPoint3d& c, double r, double a0, double a1) {
  double t = 0;
  if (!SegmentArcCrossing(p1, p2, c, r, a0, a1, t)) return 0;
  // Interpolates z along the segment too. Without a crossing out keeps its value.
  out = p1 + (p2 - p1) * t;
  return 1;
}

// Finds the circle through a, b and c in the xy plane; z of the centre comes from a. For (0,0),
// (2,0) and (0,2), d is 8, the centre (1,1) and the radius about 1.414.
int CGeometry3D::CalcInCircle(const JPoint3d& a, const JPoint3d& b, const JPoint3d& c,
                              JPoint3d& centre, double& radius) {
  double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  // d is four times the signed area of the triangle, so points on one line or coinciding points
  // end here with the outputs unchanged.
  if (std::fabs(d) < 1e-14) return 0;
  double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  centre = JPoint3d((a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                    (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d, a.z);
  radius = GetLength(centre, a, 0);
  return 1;
}

// Finds the circle of the given radius that touches both legs of the corner at p2, with touching
// points t1 towards p1 and t2 towards p3. They are measured along the legs' directions, so a large
// radius can place them beyond p1 or p3.
int CGeometry3D::CalcInCircle(const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& p3,
                              double radius, JPoint3d& centre, JPoint3d& t1, JPoint3d& t2) {
  double ax = p1.x - p2.x, ay = p1.y - p2.y, bx = p3.x - p2.x, by = p3.y - p2.y;
  double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (!(radius > 0) || !(la > 0) || !(lb > 0)) return 0;
  ax /= la, ay /= la, bx /= lb, by /= lb;
  // half the opening angle of the corner
  double half = 0.5 * std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by);
  // A folded corner would put the circle infinitely far away, and a straight one has no bisector:
  // mx and my would be near 0 and lm could not divide them.
  if (half < 1e-9 || half > kPi / 2 - 1e-9) return 0;
  // Distances from the corner to the touching points and to the centre. At a right angle half is
  // 45 degrees, so radius 1 gives 1 and about 1.414.
  double along = radius / std::tan(half), out = radius / std::sin(half);
  double mx = ax + bx, my = ay + by, lm = std::hypot(mx, my);
  centre = JPoint3d(p2.x + mx / lm * out, p2.y + my / lm * out, p2.z);
  t1 = JPoint3d(p2.x + ax * along, p2.y + ay * along, p2.z);
  t2 = JPoint3d(p2.x + bx * along, p2.y + by * along, p2.z);
  return 1;
}

// Distance in 3D, z included. Limiting t to 0..1 makes the nearest end count when the foot of the
// perpendicular lies outside. If a and b coincide, t stays 0 and the distance is to a. closest may
// be null.
double CGeometry3D::PointToSegment(const JPoint3d& p, const JPoint3d& a, const JPoint3d& b,
                                   JPoint3d* closest) {
  JPoint3d d = b - a;
  double l2 = d.x * d.x + d.y * d.y + d.z * d.z;
  double t = 0;
  if (l2 > 0) t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y + (p.z - a.z) * d.z) / l2;
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  JPoint3d q = a + d * t;
  if (closest) *closest = q;
  return p.distanceTo(q);
}
