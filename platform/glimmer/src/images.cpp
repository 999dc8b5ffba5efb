// Image kinds: geometry, curve operations, transforms and stored bodies.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "JImage.h"
#include "archive_util.h"
#include "draw_context.h"

using namespace glimmer;

namespace {
const double kPi = 3.14159265358979323846;
const double kTwoPi = 2 * kPi;

// Brings an angle into the range used for comparing turns. The arc code subtracts two angles,
// passes the difference through here and compares it with a sweep, which spares it a separate case
// where the angle wraps round.
double Fix(double a) { return CGeometry3D::FixAngle(a); }

// One piece of a polyline: straight when bulge is 0, else an arc.
struct Seg {
  JPoint3d a, b;
  double bulge = 0;
  JPoint3d c;
  double r = 0, a0 = 0, sweep = 0;  // signed sweep (ccw positive)

  // The bulge is the tangent of a quarter of the sweep, so the sweep is 4 * atan(bulge), and half
  // the chord over the sine of half the sweep is the radius. From 0,0 to 2,0 with bulge 1 the
  // sweep is half a turn, the radius 1 and the centre 1,0.
  Seg(const JPoint3d& p, const JPoint3d& q, double bl) : a(p), b(q), bulge(bl) {
    double chord = CGeometry3D::GetLength(a, b, 0);
    // A tiny bulge or chord makes the piece straight, which keeps the divisions by the chord and
    // by the sine below away from zero. IsArc tests the bulge, so it is set to exactly 0.
    if (std::fabs(bulge) < 1e-12 || chord < 1e-12) {
      bulge = 0;
      return;
    }
    sweep = 4 * std::atan(bulge);
    r = chord / (2 * std::sin(std::fabs(sweep) / 2));
    double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    double nx = -(b.y - a.y) / chord, ny = (b.x - a.x) / chord;  // left normal
    // Distance from the chord's middle to the centre, signed to the left for
    // a ccw arc smaller than half a turn.
    double s = r * std::cos(std::fabs(sweep) / 2);
    double side = (sweep > 0) ? 1.0 : -1.0;
    // cos turns negative past half a turn: the centre crosses the chord.
    c = JPoint3d(mx + nx * s * side, my + ny * s * side, a.z);
    a0 = std::atan2(a.y - c.y, a.x - c.x);
  }
  bool IsArc() const { return bulge != 0; }
  double Length() const { return IsArc() ? r * std::fabs(sweep) : a.distanceTo(b); }
  // Walks d from a, by share of the length on a straight piece and by d / r as an angle on an arc.
  // On the half turn from 0,0 to 2,0 the angle starts at pi, and d = pi / 2 leads to 1,-1. A piece
  // without length answers its start. The distance is not clamped here; callers keep it in range.
  JPoint3d PointAt(double d) const {
    double len = Length();
    if (!IsArc()) return len > 0 ? a + (b - a) * (d / len) : a;
    double ang = a0 + (sweep > 0 ? 1 : -1) * d / r;
    return JPoint3d(c.x + r * std::cos(ang), c.y + r * std::sin(ang), a.z);
  }
  // Closest point and the distance along the piece to it.
  double Closest(const JPoint3d& p, JPoint3d& q, double& along) const {
    if (!IsArc()) {
      double d = CGeometry3D::PointToSegment(p, a, b, &q);
      along = a.distanceTo(q);
      return d;
    }
    double ang = std::atan2(p.y - c.y, p.x - c.x);
    // Turn from the start of the arc to the direction of p, measured the way the arc runs. That
    // lets one comparison with the sweep decide whether the arc passes that direction, for both
    // senses.
    double off = sweep > 0 ? Fix(ang - a0) : Fix(a0 - ang);
    double sw = std::fabs(sweep);
    if (off <= sw) {
      along = off * r;
      q = PointAt(along);
      return p.distanceTo(q);
    }
    // Beyond the arc's span the nearer end is the answer, with the start taken on a tie.
    double da = p.distanceTo(a), db = p.distanceTo(b);
    if (da <= db) {
      q = a;
      along = 0;
      return da;
    }
    q = b;
    along = Length();
    return db;
  }
  void AddToRect(JRect& rc) const {
    rc.add(a);
    rc.add(b);
    if (!IsArc()) return;
    double sw = std::fabs(sweep);
    // An arc can reach past its ends only at the four axis directions, so those it passes are
    // added. For the half turn from 0,0 to 2,0 the direction 3 * pi / 2 adds 1,-1; the ends alone
    // would give a rectangle with no height.
    for (int k = 0; k < 4; ++k) {
      double ang = k * kPi / 2;
      double off = sweep > 0 ? Fix(ang - a0) : Fix(a0 - ang);
      if (off <= sw) rc.add(JPoint3d(c.x + r * std::cos(ang), c.y + r * std::sin(ang)));
    }
  }
};

// Cuts the polyline into pieces in drawing order; lengths, hits, extents and chords are worked out
// from them. Piece i takes the bulge stored at point i. Fewer than two points give no pieces.
std::vector<Seg> Segments(const JPolyLine& pl) {
  std::vector<Seg> s;
  INT_PTR n = pl.m_aPoint.GetSize();
  for (INT_PTR i = 0; i + 1 < n; ++i) s.emplace_back(pl.m_aPoint[i], pl.m_aPoint[i + 1], pl.GetBulge(i));
  // The closing piece takes the bulge of the last point. It is left out when the last point
  // already repeats the first, as it would have no length, and for two points, where it would run
  // back over the first piece.
  if (pl.m_bClosed && n > 2 && pl.m_aPoint[n - 1] != pl.m_aPoint[0])
    s.emplace_back(pl.m_aPoint[n - 1], pl.m_aPoint[0], pl.GetBulge(n - 1));
  return s;
}

// Tolerance for "the point lies on the curve".
double OnTol(double len) { return 1e-6 * (1.0 + len); }

bool SegmentHitsRect(const JPoint3d& a, const JPoint3d& b, const JRect& r) {
  // A segment wholly inside crosses no edge, so the ends are tested before the four edges.
  if (r.IsPtIn(a) || r.IsPtIn(b)) return true;
  JPoint3d c[4] = {JPoint3d(r.left, r.bottom), JPoint3d(r.right, r.bottom), JPoint3d(r.right, r.top),
                   JPoint3d(r.left, r.top)};
  for (int i = 0; i < 4; ++i) {
    JPoint3d x;
    if (CGeometry3D::GetLineInterSect(a, b, c[i], c[(i + 1) % 4], x) == 1) return true;
  }
  return false;
}

// A single point has no segment and is tested by itself; an empty list hits nothing.
bool PolyHitsRect(const JPoint3dArray& pts, const JRect& r) {
  if (pts.GetSize() == 1) return r.IsPtIn(pts[0]) != 0;
  for (INT_PTR i = 0; i + 1 < pts.GetSize(); ++i)
    if (SegmentHitsRect(pts[i], pts[i + 1], r)) return true;
  return false;
}

void ArcPoints(const JPoint3d& c, double r, double a0, double sweep, JPoint3dArray& out) {
  // Steps are at most about 5 degrees, so a quarter turn takes some 18 chords, and a short arc
  // still gets two. The points are added to out without clearing it, and both ends of the arc are
  // among them.
  int n = std::max(2, (int)std::ceil(std::fabs(sweep) / (kPi / 36)));
  for (int i = 0; i <= n; ++i) {
    double ang = a0 + sweep * i / n;
    out.Add(JPoint3d(c.x + r * std::cos(ang), c.y + r * std::sin(ang), c.z));
  }
}

JPoint3d UnitNormal(const JMatrix& m, const JPoint3d& n) {
  JPoint3d v = m.transformVector(n);
  double l = v.length();
  // A transform that flattens the normal to nothing leaves no direction to scale to length 1, so
  // the old normal is kept.
  if (l < 1e-300) return n;
  return v * (1.0 / l);
}

bool SerString(CArchive& ar, CString& s) {
  if (ar.IsStoring())
    ar << s;
  else
    ar >> s;
  return true;
}


void SerPoint(CArchive& ar, JPoint3d& p) {
  Ser(ar, p.x);
  Ser(ar, p.y);
  Ser(ar, p.z);
}

// When reading, the count passes ReadCount before the old points are dropped, so a refused count
// leaves the array alone. The layout is an int followed by three doubles per point.
bool SerPoints(CArchive& ar, JPoint3dArray& a) {
  if (ar.IsStoring()) {
    ar << (int)a.GetSize();
    for (INT_PTR i = 0; i < a.GetSize(); ++i) ar << a[i].x << a[i].y << a[i].z;
    return true;
  }
  int n;
  if (!ReadCount(ar, n)) return false;
  a.RemoveAll();
  for (int i = 0; i < n; ++i) {
    JPoint3d p;
    SerPoint(ar, p);
    a.Add(p);
  }
  return true;
}
}  // namespace

static bool SameBytes(const CByteArray& a, const CByteArray& b) {
  if (a.GetSize() != b.GetSize()) return false;
  return a.GetSize() == 0 || memcmp(a.GetData(), b.GetData(), (size_t)a.GetSize()) == 0;
}

// A byte block: int n, then n bytes, read in slices so that a false count
// cannot reserve more than is there.
static void SerBytes(CArchive& ar, CByteArray& a) {
  if (ar.IsStoring()) {
    ar << (int)a.GetSize();
    if (a.GetSize()) ar.Write(a.GetData(), (UINT)a.GetSize());
    return;
  }
  int n;
  if (!ReadCount(ar, n)) AfxThrowArchiveException(CArchiveException::badIndex);
  a.RemoveAll();
  BYTE buf[4096];
  while (n > 0) {
    UINT k = (UINT)std::min(n, (int)sizeof buf);
    ar.EnsureRead(buf, k);
    INT_PTR at = a.GetSize();
    a.SetSize(at + k, at > 4096 ? at : 4096);  // room doubles: no copy of the whole per slice
    memcpy(a.GetData() + at, buf, k);
    n -= (int)k;
  }
  // Sets the growth step back to 0, the library's own choice, so that later additions do not keep
  // the large step used while reading.
  a.SetSize(a.GetSize(), 0);
}

// ---- JImage -------------------------------------------------------------------

namespace {
JImage::CloneEntityFn g_cloneEntity = nullptr;
JImage::FreeEntityFn g_freeEntity = nullptr;
}  // namespace

// The hooks are shared by all images in the process. An entity cloned through one pair should be
// freed through its partner, so set them before images carry entities.
void JImage::SetEntityHooks(CloneEntityFn clone, FreeEntityFn free) {
  g_cloneEntity = clone;
  g_freeEntity = free;
}

// The image owns the pointer it is given and frees the one it held. Setting the same pointer again
// must not free it, hence the comparison.
void JImage::SetEntity(void* e) {
  if (m_pEntity && m_pEntity != e && g_freeEntity) g_freeEntity(m_pEntity);
  m_pEntity = e;
}

JImage::JImage()
    : m_nId(0), m_nColor(256), m_dLineTypeScale(1.0), m_nHide(0), m_dWidth(0.0), m_pEntity(nullptr),
      m_nObjectId(0), m_nWritten(0) {}

// The entity pointer has to be null before the assignment, because operator= goes through
// SetEntity, which would otherwise read an uninitialised pointer and try to free it.
JImage::JImage(const JImage& s) : m_pEntity(nullptr), m_nWritten(0) { *this = s; }

JImage& JImage::operator=(const JImage& s) {
  if (this == &s) return *this;
  m_nId = s.m_nId;
  m_sLayer = s.m_sLayer;
  m_nColor = s.m_nColor;
  m_sLineType = s.m_sLineType;
  m_dLineTypeScale = s.m_dLineTypeScale;
  m_nHide = s.m_nHide;
  m_dWidth = s.m_dWidth;
  m_sOwner = s.m_sOwner;
  m_sOperation = s.m_sOperation;
  m_sHandle = s.m_sHandle;
  // The copy gets an entity of its own, never the source's pointer, since both destructors free
  // what they hold. Without a clone hook the copy has none.
  SetEntity(s.m_pEntity && g_cloneEntity ? g_cloneEntity(s.m_pEntity) : nullptr);
  m_aDwg.Copy(s.m_aDwg);
  m_nObjectId = s.m_nObjectId;
  m_nWritten = s.m_nWritten;
  return *this;
}

JImage::~JImage() { SetEntity(nullptr); }

CString JImage::IsC() const {
  CString k = IsA();
  if (k == L"LINE" || k == L"POLYLINE" || k == L"ARC" || k == L"CIRCLE") return L"CURVE";
  return L"OTHER";
}

int JImage::GetDistAtPoint(const JPoint3d&, double&) const { return 0; }
int JImage::GetLength(double&) const { return 0; }
int JImage::GetPointAtDist(double, JPoint3d&) const { return 0; }
int JImage::GetClosestPointTo(const JPoint3d&, JPoint3d&) const { return 0; }
void JImage::GetPoints(JPoint3dArray& pts) const { pts.RemoveAll(); }

int JImage::IsIntersect(const JRect& r) const { return GetRect().IsIntersect(r); }
int JImage::GetHandleCount() const { return 0; }
JPoint3d JImage::GetHandle(int) const { return GetRect().CenterPoint(); }

// With bSelected only the handles are tested, and the answer is the number of the first one within
// reach, counted from 1. Otherwise the body is tested and answers 0. A miss is -1 in both cases,
// so the result must not be used as a truth value.
int JImage::HitTest(const JPoint3d& p, double tol, int bSelected) const {
  if (tol < 0) tol = 0;
  if (bSelected) {
    for (int h = 1; h <= GetHandleCount(); ++h) {
      JPoint3d q = GetHandle(h);
      if (std::fabs(q.x - p.x) <= tol && std::fabs(q.y - p.y) <= tol) return h;
    }
    return -1;
  }
  // The reach is a square with sides of 2 * tol around p, in keeping with the separate x and y
  // tests of the handles.
  JRect box(p.x - tol, p.y + tol, p.x + tol, p.y - tol);
  return IsIntersect(box) ? 0 : -1;
}

int JImage::MoveHandleTo(int, const JPoint3d&) { return 0; }
int JImage::GetHandleCursor(int nHandle) const { return nHandle >= 1 && nHandle <= GetHandleCount() ? 1 : 0; }

// Uses the rectangle as a displacement, from left and bottom to right and top, not as a target
// place. Left 1, bottom 1, right 4, top 3 moves the image by 3 in x and 2 in y.
int JImage::MoveTo(const JRect& r) {
  JMatrix m;
  m.Translation(JPoint3d(r.left, r.bottom), JPoint3d(r.right, r.top));
  return transformBy(m);
}


// Comparing the kinds first is what makes the static_cast in each IsEqual of a kind valid, so
// those must call this before the cast. The id, the entity and m_nWritten do not count.
bool JImage::IsEqualCommon(const JImage& o) const {
  return IsA() == o.IsA() && m_sLayer == o.m_sLayer && m_nColor == o.m_nColor &&
         m_sLineType == o.m_sLineType && m_dLineTypeScale == o.m_dLineTypeScale &&
         m_nHide == o.m_nHide && m_dWidth == o.m_dWidth && m_sOwner == o.m_sOwner &&
         m_sOperation == o.m_sOperation && m_sHandle == o.m_sHandle && m_nObjectId == o.m_nObjectId &&
         SameBytes(m_aDwg, o.m_aDwg);
}

bool JImage::IsEqual(const JImage& o) const { return IsEqualCommon(o); }

// Names must match exactly, case included. The caller owns the new image; an unknown name gives
// null. A new kind needs its entry here before CreateByFormula can build it.
JImage* JImage::CreateByA(const CString& kind) {
  if (kind == L"LINE") return new JLine;
  if (kind == L"POLYLINE") return new JPolyLine;
  if (kind == L"TEXT") return new JText;
  if (kind == L"ARC") return new JArc;
  if (kind == L"CIRCLE") return new JCircle;
  if (kind == L"DIM") return new JDimLinear;
  if (kind == L"BLOCK") return new JBlock;
  if (kind == L"DEFBLOCK") return new JBlockTable;
  if (kind == L"IMAGE") return new JEntityImage;
  return nullptr;
}

int JImage::ESerialize(CArchive& ar) { return ESerializeDepth(ar, 0); }

int JImage::ESerializeDepth(CArchive& ar, int depth) {
  // Blocks hold images that may be blocks again, and each level passes depth + 1. The limit ends
  // the recursion before it uses up the stack, for reading and writing alike.
  if (depth > kMaxDepth) return 0;
  return ZkArchiveGuard([&] {
    const int kVersion = 1;
    int v = kVersion;
    if (ar.IsStoring()) {
      ar << v;
    } else if (!ReadVersion(ar, v, kVersion)) {
      return false;
    }
    // One sequence serves both directions, so the order of the calls is the file format. Moving,
    // adding or removing a call makes stored data unreadable unless it is tied to a new version
    // number.
    Ser(ar, m_nId);
    SerString(ar, m_sLayer);
    Ser(ar, m_nColor);
    SerString(ar, m_sLineType);
    Ser(ar, m_dLineTypeScale);
    Ser(ar, m_nHide);
    Ser(ar, m_dWidth);
    SerString(ar, m_sOwner);
    SerString(ar, m_sOperation);
    SerString(ar, m_sHandle);
    SerBytes(ar, m_aDwg);
    Ser(ar, m_nObjectId);
    return SerializeBody(ar, v, depth) != 0;
  });
}

void JImage::Serialize(CArchive& ar) {
  // This form returns nothing, so a failure reported as 0 has to become an exception.
  if (!ESerialize(ar)) AfxThrowArchiveException(CArchiveException::badSchema);
}

// ---- JLine --------------------------------------------------------------------

JLine::JLine(const JPoint3d& s, const JPoint3d& e, const CString& layer) : m_ptStart(s), m_ptEnd(e) {
  m_sLayer = layer;
}

JRect JLine::GetRect() const { return JRect(m_ptStart, m_ptEnd); }

int JLine::transformBy(const JMatrix& m) {
  m_ptStart.transformBy(m);
  m_ptEnd.transformBy(m);
  m_dWidth *= m.scale2d();
  return 1;
}

int JLine::GetLength(double& len) const {
  len = m_ptStart.distanceTo(m_ptEnd);
  return 1;
}

int JLine::GetDistAtPoint(const JPoint3d& p, double& dist) const {
  JPoint3d q;
  double len = m_ptStart.distanceTo(m_ptEnd);
  // The point is on the line when the nearest point of the segment lies within tolerance. The
  // distance is taken to that nearest point q, so it stays between 0 and the length.
  if (CGeometry3D::PointToSegment(p, m_ptStart, m_ptEnd, &q) > OnTol(len)) return 0;
  dist = m_ptStart.distanceTo(q);
  return 1;
}

int JLine::GetPointAtDist(double d, JPoint3d& p) const {
  double len = m_ptStart.distanceTo(m_ptEnd);
  // A distance just outside either end is accepted, so that a length computed elsewhere does not
  // fail from rounding.
  if (d < -OnTol(len) || d > len + OnTol(len)) return 0;
  p = Seg(m_ptStart, m_ptEnd, 0).PointAt(d);
  return 1;
}

int JLine::GetClosestPointTo(const JPoint3d& p, JPoint3d& out) const {
  CGeometry3D::PointToSegment(p, m_ptStart, m_ptEnd, &out);
  return 1;
}

void JLine::GetPoints(JPoint3dArray& pts) const {
  pts.RemoveAll();
  pts.Add(m_ptStart);
  pts.Add(m_ptEnd);
}

int JLine::IsIntersect(const JRect& r) const { return SegmentHitsRect(m_ptStart, m_ptEnd, r) ? 1 : 0; }

JPoint3d JLine::GetHandle(int h) const { return h == 1 ? m_ptStart : m_ptEnd; }

int JLine::MoveHandleTo(int h, const JPoint3d& p) {
  if (h == 1)
    m_ptStart = p;
  else if (h == 0 || h == 2)  // 0: a line being drawn drags its end
    m_ptEnd = p;
  else
    return 0;
  return 1;
}

bool JLine::IsEqual(const JImage& o) const {
  if (!IsEqualCommon(o)) return false;
  const JLine& l = static_cast<const JLine&>(o);
  return m_ptStart == l.m_ptStart && m_ptEnd == l.m_ptEnd;
}

int JLine::SerializeBody(CArchive& ar, int, int) {
  SerPoint(ar, m_ptStart);
  SerPoint(ar, m_ptEnd);
  return 1;
}

// ---- JPolyLine ----------------------------------------------------------------

JPolyLine::JPolyLine() : m_bClosed(0), m_bFill(0) {}

JPolyLine::JPolyLine(const JPoint3dArray& pts, double width, int bClosed) : m_bClosed(bClosed), m_bFill(0) {
  m_aPoint.Copy(pts);
  m_dWidth = width;
}

JPolyLine::JPolyLine(const JPolyLine& s) : JImage(s) { *this = s; }

JPolyLine& JPolyLine::operator=(const JPolyLine& s) {
  if (this == &s) return *this;
  JImage::operator=(s);
  m_aPoint.Copy(s.m_aPoint);
  m_aBulge.Copy(s.m_aBulge);
  m_aStartWidth.Copy(s.m_aStartWidth);
  m_aEndWidth.Copy(s.m_aEndWidth);
  m_bClosed = s.m_bClosed;
  m_bFill = s.m_bFill;
  m_sHatch = s.m_sHatch;
  return *this;
}

int JPolyLine::SegmentCount() const { return (int)Segments(*this).size(); }

JRect JPolyLine::GetRect() const {
  JRect r;
  for (INT_PTR i = 0; i < m_aPoint.GetSize(); ++i) r.add(m_aPoint[i]);
  // The pieces add what arcs reach beyond their ends. The loop over the points before it is still
  // needed for a polyline of one point, which has no pieces.
  for (const Seg& s : Segments(*this)) s.AddToRect(r);
  return r;
}

int JPolyLine::transformBy(const JMatrix& m) {
  for (INT_PTR i = 0; i < m_aPoint.GetSize(); ++i) m_aPoint[i].transformBy(m);
  if (m.det() < 0)  // a mirror turns every arc the other way
    for (INT_PTR i = 0; i < m_aBulge.GetSize(); ++i) m_aBulge[i] = -m_aBulge[i];
  // One factor serves all widths, the constant one and those per point, so their proportions stay
  // the same.
  double f = m.scale2d();
  m_dWidth *= f;
  for (INT_PTR i = 0; i < m_aStartWidth.GetSize(); ++i) m_aStartWidth[i] *= f;
  for (INT_PTR i = 0; i < m_aEndWidth.GetSize(); ++i) m_aEndWidth[i] *= f;
  return 1;
}

int JPolyLine::GetLength(double& len) const {
  if (m_aPoint.GetSize() < 2) return 0;
  len = 0;
  for (const Seg& s : Segments(*this)) len += s.Length();
  return 1;
}

// Adds up the lengths of the pieces before the first one that passes through p. Where the polyline
// crosses itself, the answer is thus the shorter way from the start. The tolerance comes from the
// total length, the same for each piece.
int JPolyLine::GetDistAtPoint(const JPoint3d& p, double& dist) const {
  double total = 0;
  if (!GetLength(total)) return 0;
  double acc = 0;
  for (const Seg& s : Segments(*this)) {
    JPoint3d q;
    double along;
    if (s.Closest(p, q, along) <= OnTol(total)) {
      dist = acc + along;
      return 1;
    }
    acc += s.Length();
  }
  return 0;
}

int JPolyLine::GetPointAtDist(double d, JPoint3d& p) const {
  double total = 0;
  if (!GetLength(total)) return 0;
  if (d < -OnTol(total) || d > total + OnTol(total)) return 0;
  double acc = 0;
  std::vector<Seg> segs = Segments(*this);
  for (const Seg& s : segs) {
    double l = s.Length();
    // With pieces of 3 and 4 and d = 5, the first is passed, and 5 - 3 = 2 is walked on the
    // second. The last piece also takes a d slightly above the total, and the clamp then puts the
    // point on its end. The address test needs the pieces held in segs.
    if (d <= acc + l || &s == &segs.back()) {
      double t = std::min(std::max(d - acc, 0.0), l);
      p = s.PointAt(t);
      return 1;
    }
    acc += l;
  }
  return 0;
}

int JPolyLine::GetClosestPointTo(const JPoint3d& p, JPoint3d& out) const {
  if (m_aPoint.GetSize() == 0) return 0;
  if (m_aPoint.GetSize() == 1) {
    out = m_aPoint[0];
    return 1;
  }
  // -1 marks that no piece has been measured yet. On equal distances the earlier piece wins.
  double best = -1;
  for (const Seg& s : Segments(*this)) {
    JPoint3d q;
    double along;
    double d = s.Closest(p, q, along);
    if (best < 0 || d < best) {
      best = d;
      out = q;
    }
  }
  return 1;
}

void JPolyLine::GetPoints(JPoint3dArray& pts) const { pts.Copy(m_aPoint); }

// Turns the polyline into straight chords. Only the first piece adds its start; each later one
// begins where the one before ended, so no corner appears twice.
void JPolyLine::Flatten(JPoint3dArray& out, int chordsPerTurn) const {
  out.RemoveAll();
  if (m_aPoint.GetSize() == 1) out.Add(m_aPoint[0]);
  std::vector<Seg> segs = Segments(*this);
  for (size_t i = 0; i < segs.size(); ++i) {
    const Seg& s = segs[i];
    if (i == 0) out.Add(s.a);
    if (!s.IsArc()) {
      out.Add(s.b);
      continue;
    }
    // The chords follow the share of a full turn, with at least 8 per turn and 2 per arc. With 32
    // per turn, a half turn gets 16.
    int n = std::max(2, (int)std::ceil(std::fabs(s.sweep) / kTwoPi * std::max(8, chordsPerTurn)));
    for (int k = 1; k <= n; ++k) out.Add(s.PointAt(s.Length() * k / n));
  }
}

int JPolyLine::IsIntersect(const JRect& r) const {
  JPoint3dArray pts;
  Flatten(pts);
  if (PolyHitsRect(pts, r)) return 1;
  // No edge touches the rectangle at this point, so it lies wholly inside or wholly outside the
  // area, and testing its centre is enough. Crossings of a ray from the centre are counted, and an
  // odd number means inside. The pair of last and first point closes an open polyline for this
  // test.
  if (m_bFill && m_aPoint.GetSize() > 2) {  // a filled area holding the rectangle
    JPoint3d c = r.CenterPoint();
    bool in = false;
    for (INT_PTR i = 0, j = pts.GetSize() - 1; i < pts.GetSize(); j = i++) {
      // The ends must lie on different sides of the centre's height, which also rules out a
      // division by zero in the next line for level edges.
      if (((pts[i].y > c.y) != (pts[j].y > c.y)) &&
          (c.x < (pts[j].x - pts[i].x) * (c.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x))
        in = !in;
    }
    return in ? 1 : 0;
  }
  return 0;
}

JPoint3d JPolyLine::GetHandle(int h) const {
  if (h >= 1 && h <= m_aPoint.GetSize()) return m_aPoint[h - 1];
  return JPoint3d();
}

int JPolyLine::MoveHandleTo(int h, const JPoint3d& p) {
  // As with JLine, handle 0 stands for the end being drawn, here the last point. An empty polyline
  // then still fails the range check.
  if (h == 0) h = (int)m_aPoint.GetSize();
  if (h < 1 || h > m_aPoint.GetSize()) return 0;
  m_aPoint[h - 1] = p;
  return 1;
}

bool JPolyLine::IsEqual(const JImage& o) const {
  if (!IsEqualCommon(o)) return false;
  const JPolyLine& p = static_cast<const JPolyLine&>(o);
  // Numbers are compared exactly and arrays by length first, so an empty bulge array differs from
  // one filled with zeros although both draw straight pieces.
  auto same = [](const JDoubleArray& a, const JDoubleArray& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  };
  return m_aPoint == p.m_aPoint && same(m_aBulge, p.m_aBulge) && same(m_aStartWidth, p.m_aStartWidth) &&
         same(m_aEndWidth, p.m_aEndWidth) && m_bClosed == p.m_bClosed && m_bFill == p.m_bFill &&
         m_sHatch == p.m_sHatch;
}

int JPolyLine::SerializeBody(CArchive& ar, int, int) {
  if (!SerPoints(ar, m_aPoint)) return 0;
  if (!SerializeDoubles(ar, m_aBulge) || !SerializeDoubles(ar, m_aStartWidth) ||
      !SerializeDoubles(ar, m_aEndWidth))
    return 0;
  Ser(ar, m_bClosed);
  Ser(ar, m_bFill);
  SerString(ar, m_sHatch);
  return 1;
}

// ---- JText --------------------------------------------------------------------

JText::JText()
    : m_dHeight(3.0), m_dWidthFactor(1.0), m_dRotation(0.0), m_nHAlign(0), m_nVAlign(3) {}

JText::JText(const JPoint3d& pos, const CString& text, int h, int v, const CString& font, double height,
             double wf)
    : m_ptInsert(pos), m_ptAlign(pos), m_sText(text), m_dHeight(height), m_dWidthFactor(wf),
      m_dRotation(0.0), m_sFont(font), m_nHAlign(h), m_nVAlign(v) {
  m_font.m_sStyleName = font;
}

void JText::GetPoints(JPoint3dArray& pts) const {
  pts.RemoveAll();
  pts.Add(m_ptInsert);
}

int JText::MoveHandleTo(int, const JPoint3d& p) {
  // The alignment point moves by the same step, so its offset from the insertion point is kept,
  // whichever handle is dragged.
  JPoint3d d = p - m_ptInsert;
  m_ptInsert = p;
  m_ptAlign += d;
  return 1;
}

// Sends the baseline and the up direction through the matrix and reads the new size from their
// lengths. Stretching unrotated text to twice its width gives ld = 2 and lu = 1: the height stays
// and the width factor doubles.
int JText::transformBy(const JMatrix& m) {
  JPoint3d dir(std::cos(m_dRotation), std::sin(m_dRotation), 0);
  JPoint3d up(-dir.y, dir.x, 0);
  JPoint3d tdir = m.transformVector(dir), tup = m.transformVector(up);
  double ld = std::hypot(tdir.x, tdir.y), lu = std::hypot(tup.x, tup.y);
  m_ptInsert.transformBy(m);
  m_ptAlign.transformBy(m);
  // When the matrix flattens either direction, height, width factor and rotation keep their
  // values, as the ratio and the angle would mean nothing. The two points have been moved by then.
  if (ld < 1e-300 || lu < 1e-300) return 1;
  m_dHeight *= lu;
  m_dWidthFactor *= ld / lu;
  double rot = std::atan2(tdir.y, tdir.x);
  if (m.det() < 0) {
    // Mirrored: keep the text readable. Either the baseline turns round
    // (alignment left/right swaps) or the up side turns (top/bottom swaps);
    // take the one whose baseline stays closer to the mirrored one read as
    // the original direction.
    double flipped = rot + kPi;
    // Mirroring unrotated text left to right turns the baseline to pi; the flipped angle is 2 * pi
    // and closer to 0, so it is taken and left becomes right. Mirroring top to bottom leaves the
    // baseline at 0, so the vertical alignment is swapped instead. The small margin settles ties
    // in favour of the second way.
    if (std::cos(flipped - m_dRotation) > std::cos(rot - m_dRotation) + 1e-12) {
      rot = flipped;
      if (m_nHAlign == 0) m_nHAlign = 2;
      else if (m_nHAlign == 2) m_nHAlign = 0;
    } else {
      if (m_nVAlign == 0) m_nVAlign = 2;
      else if (m_nVAlign == 2) m_nVAlign = 0;
    }
  }
  m_dRotation = Fix(rot);
  return 1;
}

bool JText::IsEqual(const JImage& o) const {
  if (!IsEqualCommon(o)) return false;
  const JText& t = static_cast<const JText&>(o);
  return m_ptInsert == t.m_ptInsert && m_ptAlign == t.m_ptAlign && m_sText == t.m_sText &&
         m_dHeight == t.m_dHeight && m_dWidthFactor == t.m_dWidthFactor && m_dRotation == t.m_dRotation &&
         m_sFont == t.m_sFont && m_nHAlign == t.m_nHAlign && m_nVAlign == t.m_nVAlign &&
         m_font.m_sFontFile == t.m_font.m_sFontFile && m_font.m_sBigFont == t.m_font.m_sBigFont;
}

int JText::SerializeBody(CArchive& ar, int, int) {
  SerPoint(ar, m_ptInsert);
  SerPoint(ar, m_ptAlign);
  SerString(ar, m_sText);
  Ser(ar, m_dHeight);
  Ser(ar, m_dWidthFactor);
  Ser(ar, m_dRotation);
  SerString(ar, m_sFont);
  Ser(ar, m_nHAlign);
  Ser(ar, m_nVAlign);
  if (!m_font.ESerialize(ar)) return 0;
  return m_rect.ESerialize(ar);
}

// ---- JArc ---------------------------------------------------------------------

JArc::JArc() : m_dRadius(0), m_dStartAngle(0), m_dEndAngle(0), m_vNormal(0, 0, 1) {}

JArc::JArc(const JPoint3d& c, double r, double a0, double a1)
    : m_ptCenter(c), m_dRadius(r), m_dStartAngle(a0), m_dEndAngle(a1), m_vNormal(0, 0, 1) {}

// Arcs run counter-clockwise from the start angle to the end angle. Equal angles mean a full turn,
// not an arc without length. From 3 * pi / 2 to pi / 2 the sweep is half a turn through angle 0.
double JArc::GetSweep() const {
  double s = Fix(m_dEndAngle - m_dStartAngle);
  return s <= 0 ? kTwoPi : s;
}

JPoint3d JArc::GetStartPoint() const {
  return JPoint3d(m_ptCenter.x + m_dRadius * std::cos(m_dStartAngle),
                  m_ptCenter.y + m_dRadius * std::sin(m_dStartAngle), m_ptCenter.z);
}

JPoint3d JArc::GetEndPoint() const {
  return JPoint3d(m_ptCenter.x + m_dRadius * std::cos(m_dEndAngle),
                  m_ptCenter.y + m_dRadius * std::sin(m_dEndAngle), m_ptCenter.z);
}

void JArc::SetStartPoint(const JPoint3d& p) { m_dStartAngle = CGeometry3D::GetAngle(m_ptCenter, p); }
void JArc::SetEndPoint(const JPoint3d& p) { m_dEndAngle = CGeometry3D::GetAngle(m_ptCenter, p); }

JRect JArc::GetRect() const {
  JRect r;
  r.add(GetStartPoint());
  r.add(GetEndPoint());
  double sw = GetSweep();
  for (int k = 0; k < 4; ++k) {
    double ang = k * kPi / 2;
    // Adds each axis direction the arc passes, as its ends alone miss the parts that swing beyond
    // them.
    if (Fix(ang - m_dStartAngle) <= sw)
      r.add(JPoint3d(m_ptCenter.x + m_dRadius * std::cos(ang), m_ptCenter.y + m_dRadius * std::sin(ang)));
  }
  return r;
}

int JArc::transformBy(const JMatrix& m) {
  // The end points depend on the centre, the radius and the angles, so they are transformed before
  // any of these changes.
  JPoint3d p = m.transformPoint(GetStartPoint()), q = m.transformPoint(GetEndPoint());
  JPoint3d c = m.transformPoint(m_ptCenter);
  m_dRadius = c.distanceTo(m.transformPoint(m_ptCenter + JPoint3d(m_dRadius, 0, 0)));
  m_ptCenter = c;
  // An arc from 0 to pi / 2 mirrored left to right has its ends at pi and pi / 2. Swapped, it runs
  // from pi / 2 to pi; unswapped, it would cover the other three quarters of the circle.
  if (m.det() < 0) std::swap(p, q);  // a mirror reverses the sense
  m_dStartAngle = CGeometry3D::GetAngle(c, p);
  m_dEndAngle = CGeometry3D::GetAngle(c, q);
  m_dWidth *= m.scale2d();
  return 1;
}

int JArc::GetLength(double& len) const {
  len = m_dRadius * GetSweep();
  return 1;
}

int JArc::GetDistAtPoint(const JPoint3d& p, double& dist) const {
  double len = m_dRadius * GetSweep();
  if (std::fabs(CGeometry3D::GetLength(m_ptCenter, p, 0) - m_dRadius) > OnTol(len)) return 0;
  double off = Fix(CGeometry3D::GetAngle(m_ptCenter, p) - m_dStartAngle);
  // The tolerance is a length and is divided by the radius to compare it with an angle. The floor
  // on the radius avoids a division by zero.
  if (off > GetSweep() + OnTol(len) / std::max(m_dRadius, 1e-300)) {
    // A point a hair before the start measures almost a full turn from it. Measuring backwards
    // finds the small gap, and the distance is then set to 0.
    if (Fix(m_dStartAngle - CGeometry3D::GetAngle(m_ptCenter, p)) * m_dRadius <= OnTol(len)) off = 0;
    else return 0;
  }
  dist = off * m_dRadius;
  return 1;
}

int JArc::GetPointAtDist(double d, JPoint3d& p) const {
  double len = m_dRadius * GetSweep();
  if (d < -OnTol(len) || d > len + OnTol(len) || m_dRadius <= 0) return 0;
  double a = m_dStartAngle + d / m_dRadius;
  p = JPoint3d(m_ptCenter.x + m_dRadius * std::cos(a), m_ptCenter.y + m_dRadius * std::sin(a), m_ptCenter.z);
  return 1;
}

int JArc::GetClosestPointTo(const JPoint3d& p, JPoint3d& out) const {
  double off = Fix(CGeometry3D::GetAngle(m_ptCenter, p) - m_dStartAngle);
  // A point at the centre has no direction, so it goes to the choice between the ends below, like
  // a point outside the span. On a tie the start is taken.
  if (CGeometry3D::GetLength(m_ptCenter, p, 0) > 0 && off <= GetSweep()) {
    double a = m_dStartAngle + off;
    out = JPoint3d(m_ptCenter.x + m_dRadius * std::cos(a), m_ptCenter.y + m_dRadius * std::sin(a), m_ptCenter.z);
    return 1;
  }
  JPoint3d s = GetStartPoint(), e = GetEndPoint();
  out = p.distanceTo(s) <= p.distanceTo(e) ? s : e;
  return 1;
}

void JArc::GetPoints(JPoint3dArray& pts) const {
  pts.RemoveAll();
  pts.Add(m_ptCenter);
  pts.Add(GetStartPoint());
  pts.Add(GetEndPoint());
}

// Tests the chords of ArcPoints, not the true curve, so a rectangle lying between a chord and the
// arc is not hit. Nor is one inside the arc that touches no chord.
int JArc::IsIntersect(const JRect& r) const {
  JPoint3dArray pts;
  ArcPoints(m_ptCenter, m_dRadius, m_dStartAngle, GetSweep(), pts);
  return PolyHitsRect(pts, r) ? 1 : 0;
}

JPoint3d JArc::GetHandle(int h) const {
  if (h == 1) return GetStartPoint();
  if (h == 2) return GetEndPoint();
  // Handles other than 1 and 2 sit in the middle of the arc. Dragging number 3 changes only the
  // radius, so the angles stay.
  double a = m_dStartAngle + GetSweep() / 2;
  return JPoint3d(m_ptCenter.x + m_dRadius * std::cos(a), m_ptCenter.y + m_dRadius * std::sin(a), m_ptCenter.z);
}

int JArc::MoveHandleTo(int h, const JPoint3d& p) {
  if (h == 1)
    SetStartPoint(p);
  else if (h == 2 || h == 0)
    SetEndPoint(p);
  else if (h == 3)
    m_dRadius = CGeometry3D::GetLength(m_ptCenter, p, 0);
  else
    return 0;
  return 1;
}

bool JArc::IsEqual(const JImage& o) const {
  if (!IsEqualCommon(o)) return false;
  const JArc& a = static_cast<const JArc&>(o);
  return m_ptCenter == a.m_ptCenter && m_dRadius == a.m_dRadius && m_dStartAngle == a.m_dStartAngle &&
         m_dEndAngle == a.m_dEndAngle && m_vNormal == a.m_vNormal;
}

int JArc::SerializeBody(CArchive& ar, int, int) {
  SerPoint(ar, m_ptCenter);
  Ser(ar, m_dRadius);
  Ser(ar, m_dStartAngle);
  Ser(ar, m_dEndAngle);
  SerPoint(ar, m_vNormal);
  return 1;
}

// ---- JCircle ------------------------------------------------------------------

JCircle::JCircle() : m_dRadius(0), m_vNormal(0, 0, 1) {}
JCircle::JCircle(const JPoint3d& c, double r) : m_ptCenter(c), m_dRadius(r), m_vNormal(0, 0, 1) {}

JRect JCircle::GetRect() const {
  // This constructor of JRect takes left, top, right, bottom, with y growing upwards, so top is
  // the centre plus the radius.
  return JRect(m_ptCenter.x - m_dRadius, m_ptCenter.y + m_dRadius, m_ptCenter.x + m_dRadius,
               m_ptCenter.y - m_dRadius);
}

int JCircle::transformBy(const JMatrix& m) {
  JPoint3d c = m.transformPoint(m_ptCenter);
  m_dRadius = c.distanceTo(m.transformPoint(m_ptCenter + JPoint3d(m_dRadius, 0, 0)));
  m_ptCenter = c;
  m_vNormal = UnitNormal(m, m_vNormal);
  m_dWidth *= m.scale2d();
  return 1;
}

int JCircle::GetLength(double& len) const {
  len = kTwoPi * m_dRadius;
  return 1;
}

int JCircle::GetDistAtPoint(const JPoint3d& p, double& dist) const {
  double len = kTwoPi * m_dRadius;
  if (std::fabs(CGeometry3D::GetLength(m_ptCenter, p, 0) - m_dRadius) > OnTol(len)) return 0;
  // Distances on a circle start at angle 0, the rightmost point, and run counter-clockwise, as in
  // GetPointAtDist.
  dist = CGeometry3D::GetAngle(m_ptCenter, p) * m_dRadius;
  return 1;
}

int JCircle::GetPointAtDist(double d, JPoint3d& p) const {
  double len = kTwoPi * m_dRadius;
  if (d < -OnTol(len) || d > len + OnTol(len) || m_dRadius <= 0) return 0;
  double a = d / m_dRadius;
  p = JPoint3d(m_ptCenter.x + m_dRadius * std::cos(a), m_ptCenter.y + m_dRadius * std::sin(a), m_ptCenter.z);
  return 1;
}

int JCircle::GetClosestPointTo(const JPoint3d& p, JPoint3d& out) const {
  // At the centre each point of the circle is equally near, so angle 0 is chosen.
  double a = CGeometry3D::GetLength(m_ptCenter, p, 0) > 0 ? CGeometry3D::GetAngle(m_ptCenter, p) : 0.0;
  out = JPoint3d(m_ptCenter.x + m_dRadius * std::cos(a), m_ptCenter.y + m_dRadius * std::sin(a), m_ptCenter.z);
  return 1;
}

void JCircle::GetPoints(JPoint3dArray& pts) const {
  pts.RemoveAll();
  pts.Add(m_ptCenter);
}

int JCircle::IsIntersect(const JRect& r) const {
  JPoint3dArray pts;
  ArcPoints(m_ptCenter, m_dRadius, 0, kTwoPi, pts);
  return PolyHitsRect(pts, r) ? 1 : 0;
}

JPoint3d JCircle::GetHandle(int h) const {
  if (h == 1) return m_ptCenter;
  return JPoint3d(m_ptCenter.x + m_dRadius, m_ptCenter.y, m_ptCenter.z);
}

// Moving the centre keeps the radius. Handle 0 acts as handle 2, so a circle being drawn takes its
// radius from the pointer.
int JCircle::MoveHandleTo(int h, const JPoint3d& p) {
  if (h == 1)
    m_ptCenter = p;
  else if (h == 2 || h == 0)
    m_dRadius = CGeometry3D::GetLength(m_ptCenter, p, 0);
  else
    return 0;
  return 1;
}

bool JCircle::IsEqual(const JImage& o) const {
  if (!IsEqualCommon(o)) return false;
  const JCircle& c = static_cast<const JCircle&>(o);
  return m_ptCenter == c.m_ptCenter && m_dRadius == c.m_dRadius && m_vNormal == c.m_vNormal;
}

int JCircle::SerializeBody(CArchive& ar, int, int) {
  SerPoint(ar, m_ptCenter);
  Ser(ar, m_dRadius);
  SerPoint(ar, m_vNormal);
  return 1;
}

// ---- JDimLinear ---------------------------------------------------------------

JDimLinear::JDimLinear() : m_nDimKind(0), m_dRotation(0), m_dLeader(0), m_bTwoLine(0), m_dSizeScale(1.0) {}

JDimLinear::JDimLinear(int kind, const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& p3, double rot)
    : m_nDimKind(kind), m_dRotation(rot), m_dLeader(0), m_bTwoLine(0), m_dSizeScale(1.0) {
  m_pt[0] = p1;
  m_pt[1] = p2;
  m_pt[2] = p3;
}

// Kind 0 measures the distance of the first two points along the direction m_dRotation, kind 1 the
// direct distance: for 0,0 and 3,4 with rotation 0 these are 3 and 5. Kinds 2 and 3 use the last
// two points, once and doubled. Kind 4 returns an angle in radians, so callers must look at the
// kind before formatting. Other kinds give 0.
double JDimLinear::GetMeasurement() const {
  switch (m_nDimKind) {
    case 0: {
      JPoint3d d = m_pt[1] - m_pt[0];
      return std::fabs(d.x * std::cos(m_dRotation) + d.y * std::sin(m_dRotation));
    }
    case 1: return CGeometry3D::GetLength(m_pt[0], m_pt[1], 0);
    case 2: return CGeometry3D::GetLength(m_pt[3], m_pt[4], 0);
    case 3: return 2 * CGeometry3D::GetLength(m_pt[3], m_pt[4], 0);
    case 4: {
      // The angle is taken at m_pt[3], counter-clockwise from the direction of m_pt[1] to that of
      // m_pt[4]. Exchanging those two gives the rest of the full turn.
      double a = Fix(CGeometry3D::GetAngle(m_pt[3], m_pt[4]) - CGeometry3D::GetAngle(m_pt[3], m_pt[1]));
      return a;
    }
    default: return 0;
  }
}

JRect JDimLinear::GetRect() const {
  JRect r;
  switch (m_nDimKind) {
    case 0:
    case 1:
      for (int i = 0; i < 3; ++i) r.add(m_pt[i]);
      break;
    case 2:
    case 3:
      r.add(m_pt[3]);
      r.add(m_pt[4]);
      break;
    case 4:
      // The first point counts only for a dimension with two lines.
      for (int i = m_bTwoLine ? 0 : 1; i < 5; ++i) r.add(m_pt[i]);
      break;
    default:
      r.add(m_pt[0]);
  }
  // The label can stand outside the points of the dimension, so its rectangle is joined in for
  // each kind.
  r.add(glimmer::DimLabelRect(*this));
  return r;
}

int JDimLinear::transformBy(const JMatrix& m) {
  for (auto& p : m_pt) p.transformBy(m);
  JPoint3d d = m.transformVector(JPoint3d(std::cos(m_dRotation), std::sin(m_dRotation), 0));
  // The new rotation is read from the transformed direction. When that has no length in the plane,
  // the old rotation stays, because atan2 would give an arbitrary 0.
  if (std::hypot(d.x, d.y) > 1e-300) m_dRotation = Fix(std::atan2(d.y, d.x));
  m_dLeader *= m.scale2d();
  return 1;
}

void JDimLinear::GetPoints(JPoint3dArray& pts) const {
  pts.RemoveAll();
  pts.Add(m_pt[0]);
  pts.Add(m_pt[1]);
  pts.Add(m_pt[2]);
}

// Only the first three points can be dragged. Other numbers answer the third, in line with
// MoveHandleTo, which takes 0 for handle 3.
JPoint3d JDimLinear::GetHandle(int h) const { return h >= 1 && h <= 3 ? m_pt[h - 1] : m_pt[2]; }

int JDimLinear::MoveHandleTo(int h, const JPoint3d& p) {
  if (h == 0) h = 3;
  if (h < 1 || h > 3) return 0;
  m_pt[h - 1] = p;
  return 1;
}

bool JDimLinear::IsEqual(const JImage& o) const {
  if (!IsEqualCommon(o)) return false;
  const JDimLinear& d = static_cast<const JDimLinear&>(o);
  for (int i = 0; i < 5; ++i)
    if (m_pt[i] != d.m_pt[i]) return false;
  return m_nDimKind == d.m_nDimKind && m_sSymbol == d.m_sSymbol && m_sText == d.m_sText &&
         m_dRotation == d.m_dRotation && m_dLeader == d.m_dLeader && m_bTwoLine == d.m_bTwoLine;
}

int JDimLinear::SerializeBody(CArchive& ar, int, int) {
  Ser(ar, m_nDimKind);
  SerString(ar, m_sSymbol);
  SerString(ar, m_sText);
  Ser(ar, m_dRotation);
  Ser(ar, m_dLeader);
  Ser(ar, m_bTwoLine);
  for (auto& p : m_pt) SerPoint(ar, p);
  return 1;
}

// ---- JBlock -------------------------------------------------------------------

JBlock::JBlock() : m_ptScale(1, 1, 1), m_dRotation(0), m_nExplode(0), m_nDefNo(0) {}

JBlock::JBlock(const CString& name, const JPoint3d& ins, double rot)
    : m_sName(name), m_ptInsert(ins), m_ptScale(1, 1, 1), m_dRotation(rot), m_nExplode(0), m_nDefNo(0) {}

JMatrix JBlock::GetBlockTransform() const {
  JMatrix s, r, t;
  s.Scaling(JPoint3d(), m_ptScale);
  r.Rotating(JPoint3d(), m_dRotation);
  t.Translation(JPoint3d(), m_ptInsert);
  // The rightmost matrix acts first: scale, then rotation, then the move to the insertion point.
  // With scale 2, a quarter turn and insertion at 10,0, the content point 1,0 goes to 2,0, then
  // 0,2, then 10,2. In another order the offset would be scaled or turned as well.
  return t * r * s;
}

JRect JBlock::GetRect() const {
  if (m_aImage.GetSize() > 0) {
    JRect r = m_aImage.GetRect();
    // the transformed extent of the contents' extent
    return r.transformBy(GetBlockTransform());
  }
  JRect r;
  r.add(m_ptInsert);
  // Without contents the extent comes from the insertion point, joined by the two stored corners.
  // When both corners are at the origin they count as unset and are left out.
  if (m_pt1 != JPoint3d() || m_pt2 != JPoint3d()) {
    r.add(m_pt1);
    r.add(m_pt2);
  }
  return r;
}

// Reads the new rotation from the block's x axis and the scale factors from the lengths of both
// axes, so the block keeps its form of scale, rotation and insertion point. A collapsed axis
// leaves rotation and scale as they were, while the points have already moved.
int JBlock::transformBy(const JMatrix& m) {
  JPoint3d ux = m.transformVector(JPoint3d(std::cos(m_dRotation), std::sin(m_dRotation), 0));
  JPoint3d uy = m.transformVector(JPoint3d(-std::sin(m_dRotation), std::cos(m_dRotation), 0));
  m_ptInsert.transformBy(m);
  m_pt1.transformBy(m);
  m_pt2.transformBy(m);
  double lx = std::hypot(ux.x, ux.y), ly = std::hypot(uy.x, uy.y);
  if (lx < 1e-300 || ly < 1e-300) return 1;
  m_dRotation = Fix(std::atan2(ux.y, ux.x));
  m_ptScale.x *= lx;
  // A mirror cannot be expressed by rotation, so it becomes a negative y factor. Left to right, an
  // unrotated block gets rotation pi and y factor -1: the point 1,1 goes to 1,-1 and then to -1,1.
  m_ptScale.y *= ly * (m.det() < 0 ? -1 : 1);
  m_ptScale.z *= std::fabs(m.entry[2][2]) > 0 ? m.entry[2][2] : 1.0;
  return 1;
}

void JBlock::GetPoints(JPoint3dArray& pts) const { pts.RemoveAll(); }  // no points to answer

int JBlock::MoveHandleTo(int, const JPoint3d& p) {
  JPoint3d d = p - m_ptInsert;
  m_ptInsert = p;
  // The stored corners are drawing coordinates, not block coordinates, so they have to follow the
  // insertion point.
  m_pt1 += d;
  m_pt2 += d;
  return 1;
}

bool JBlock::IsEqual(const JImage& o) const {
  if (!IsEqualCommon(o)) return false;
  const JBlock& b = static_cast<const JBlock&>(o);
  return m_sName == b.m_sName && m_ptInsert == b.m_ptInsert && m_ptScale == b.m_ptScale &&
         m_dRotation == b.m_dRotation && m_nExplode == b.m_nExplode && m_nDefNo == b.m_nDefNo &&
         m_pt1 == b.m_pt1 && m_pt2 == b.m_pt2 && m_aImage.IsEqual(b.m_aImage);
}

int JBlock::SerializeBody(CArchive& ar, int, int depth) {
  SerString(ar, m_sName);
  SerPoint(ar, m_ptInsert);
  SerPoint(ar, m_ptScale);
  Ser(ar, m_dRotation);
  Ser(ar, m_nExplode);
  Ser(ar, m_nDefNo);
  SerPoint(ar, m_pt1);
  SerPoint(ar, m_pt2);
  // The contents are one level deeper, which is how the depth limit in ESerializeDepth comes to
  // count nested blocks.
  return m_aImage.ESerialize(ar, depth + 1);
}

// ---- JBlockTable --------------------------------------------------------------

JBlockTable::JBlockTable() : m_nFlag(0), m_nDefNo(0) {}

bool JBlockTable::IsEqual(const JImage& o) const {
  if (!IsEqualCommon(o)) return false;
  const JBlockTable& b = static_cast<const JBlockTable&>(o);
  return m_nFlag == b.m_nFlag && m_sFile == b.m_sFile && m_sSource == b.m_sSource && m_sName == b.m_sName &&
         m_nDefNo == b.m_nDefNo;
}

int JBlockTable::SerializeBody(CArchive& ar, int, int) {
  Ser(ar, m_nFlag);
  SerString(ar, m_sFile);
  SerString(ar, m_sSource);
  SerString(ar, m_sName);
  Ser(ar, m_nDefNo);
  return 1;
}

// ---- JEntityImage -------------------------------------------------------------

JEntityImage::JEntityImage() { m_sOwner = L"AcDb"; }

int JEntityImage::transformBy(const JMatrix& m) {
  // The new matrix goes on the left and so acts after the transforms gathered before. The
  // rectangle is moved along at once, while the entity itself is not touched here.
  m_mTransform = m * m_mTransform;
  m_rect.transformBy(m);
  return 1;
}

bool JEntityImage::IsEqual(const JImage& o) const {
  if (!IsEqualCommon(o)) return false;
  const JEntityImage& e = static_cast<const JEntityImage&>(o);
  return m_sText2 == e.m_sText2 && m_sExtra == e.m_sExtra && m_rect == e.m_rect &&
         m_mTransform == e.m_mTransform;
}

int JEntityImage::SerializeBody(CArchive& ar, int, int) {
  SerString(ar, m_sText2);
  SerString(ar, m_sExtra);
  if (!m_rect.ESerialize(ar)) return 0;
  return m_mTransform.ESerialize(ar);
}
