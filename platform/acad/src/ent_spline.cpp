// Splines: NURBS data and fit data; parameters run over the knot range.
#include <algorithm>
#include <cmath>
#include "entdxf.h"

using namespace zkent;

// Holds a spline as control points, knots and optional weights, with the fit points and end
// tangents kept beside them when known. setNurbsData and setFitData check their input and fill the
// same NURBS members, and evaluation, extents and the closed and planar tests work from those
// alone. The fit data is therefore extra information: edits to the control points or new NURBS
// data drop the fit points. dxfInFields goes through the two setters, while dwgInFields fills the
// members directly and checks the counts afterwards. An empty knot array marks a spline without
// geometry, and the parameter functions report it as degenerate.
ZK_DEFINE_BUILTIN(AcDbSpline, AcDbCurve, L"SPLINE", ACRX_CONSTRUCTOR_FN(AcDbSpline))

AcDbSpline::AcDbSpline() : m_degree(3), m_periodic(false), m_closedFlag(false), m_fitTol(0), m_ctrlTol(0), m_knotTol(0), m_normal(0, 0, 1) {}
AcDbSpline::AcDbSpline(const AcGePoint3dArray& fit, int, double tol) : AcDbSpline() {
    // The int argument is unused, and the status is dropped: rejected points leave a spline
    // without knots, for which getStartParam returns eDegenerateGeometry.
    setFitData(fit, 3, tol, AcGeVector3d(), AcGeVector3d());
}
AcDbSpline::AcDbSpline(const AcGePoint3dArray& fit, const AcGeVector3d& s, const AcGeVector3d& e, int, double tol) : AcDbSpline() {
    setFitData(fit, 3, tol, s, e);
}
AcDbSpline::AcDbSpline(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& ctrl, const AcGeDoubleArray& knots,
                       const AcGeDoubleArray& weights, double ctrlTol, double knotTol)
    : AcDbSpline() {
    setNurbsData(degree, rational, closed, periodic, ctrl, knots, weights, ctrlTol, knotTol);
}
Acad::ErrorStatus AcDbSpline::setNurbsData(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& ctrl,
                                          const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double ctrlTol, double knotTol) {
    // A cubic with 4 control points needs exactly 4 + 3 + 1 = 8 knots. Evaluation indexes the
    // knots by the degree and relies on this count.
    if (degree < 1 || degree > 25 || ctrl.length() < degree + 1 || knots.length() != ctrl.length() + degree + 1)
        return Acad::eInvalidInput;
    for (int i = 1; i < knots.length(); ++i)
        if (!(knots[i] >= knots[i - 1])) return Acad::eInvalidInput;
    if (!(knots[knots.length() - 1] > knots[0])) return Acad::eInvalidInput;
    if (rational) {
        if (weights.length() != ctrl.length()) return Acad::eInvalidInput;
        for (double w : weights) if (!(w > 0)) return Acad::eInvalidInput;
    }
    m_degree = degree;
    m_closedFlag = closed;
    m_periodic = periodic;
    m_ctrl = ctrl;
    m_knots = knots;
    // An empty weight array is how a non-rational spline is stored; getWeightAt then answers 1.0
    // and the evaluator gets a null pointer.
    m_weights = rational ? weights : AcGeDoubleArray();
    m_ctrlTol = ctrlTol;
    m_knotTol = knotTol;
    // The old fit points do not describe the new curve. dxfInFields has to set its own fit points
    // after this call for the same reason.
    m_fit.removeAll();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getNurbsData(int& degree, bool& rational, bool& closed, bool& periodic, AcGePoint3dArray& ctrl,
                                          AcGeDoubleArray& knots, AcGeDoubleArray& weights, double& ctrlTol, double& knotTol) const {
    degree = m_degree;
    rational = isRational();
    closed = isClosed();
    periodic = m_periodic;
    ctrl = m_ctrl;
    knots = m_knots;
    weights = m_weights;
    ctrlTol = m_ctrlTol;
    knotTol = m_knotTol;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::setFitData(const AcGePoint3dArray& fit, int, double tol, const AcGeVector3d& s, const AcGeVector3d& e) {
    if (fit.length() < 2) return Acad::eInvalidInput;
    // A zero tangent means that the end is free, so the flags tell the curve which of the two
    // vectors to use. The degree comes back from the curve; the int argument is ignored.
    AcGeNurbCurve3d c(fit, s, e, !s.isZeroLength(), !e.isZeroLength());
    AcGeKnotVector kv;
    AcGePoint3dArray ctrl;
    AcGeDoubleArray w;
    int deg;
    bool rat, per;
    c.getDefinitionData(deg, rat, per, kv, ctrl, w);
    // Checked before any member changes, so a curve that could not be built leaves the spline as
    // it was.
    if (ctrl.length() < 2 || kv.length() != ctrl.length() + deg + 1) return Acad::eInvalidInput;
    m_degree = deg;
    m_periodic = false;
    m_closedFlag = false;
    m_ctrl = ctrl;
    m_knots.removeAll();
    for (int i = 0; i < kv.length(); ++i) m_knots.append(kv[i]);
    m_weights.removeAll();
    m_fit = fit;
    m_startT = s;
    m_endT = e;
    m_fitTol = tol;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getFitData(AcGePoint3dArray& fit, int& degree, double& tol, bool& tangents, AcGeVector3d& s, AcGeVector3d& e) const {
    if (m_fit.isEmpty()) return Acad::eNotApplicable;
    fit = m_fit;
    degree = m_degree;
    tol = m_fitTol;
    tangents = !m_startT.isZeroLength() || !m_endT.isZeroLength();
    s = m_startT;
    e = m_endT;
    return Acad::eOk;
}
// The shape stays the same, since the control points and knots are not touched.
Acad::ErrorStatus AcDbSpline::purgeFitData() { m_fit.removeAll(); m_startT = m_endT = AcGeVector3d(); return Acad::eOk; }
Acad::ErrorStatus AcDbSpline::getFitPointAt(int i, AcGePoint3d& p) const {
    if (i < 0 || i >= m_fit.length()) return Acad::eInvalidIndex;
    p = m_fit[i];
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getControlPointAt(int i, AcGePoint3d& p) const {
    if (i < 0 || i >= m_ctrl.length()) return Acad::eInvalidIndex;
    p = m_ctrl[i];
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::setControlPointAt(int i, const AcGePoint3d& p) {
    if (i < 0 || i >= m_ctrl.length()) return Acad::eInvalidIndex;
    m_ctrl[i] = p;
    m_fit.removeAll();   // the curve no longer goes through them
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getWeightAt(int i, double& w) const {
    if (i < 0 || i >= m_ctrl.length()) return Acad::eInvalidIndex;
    w = m_weights.isEmpty() ? 1.0 : m_weights[i];
    return Acad::eOk;
}
bool AcDbSpline::isClosed() const {
    // Without a flag the curve still counts as closed if its ends meet within the default
    // tolerance. An unflagged spline without knots has no end points and is reported as open.
    if (m_closedFlag || m_periodic) return true;
    AcGePoint3d s, e;
    return getStartPoint(s) == Acad::eOk && getEndPoint(e) == Acad::eOk && s.isEqualTo(e);
}
bool AcDbSpline::isPlanar() const {
    if (m_ctrl.length() < 3) return true;
    AcGeVector3d n;
    // The first cross product with a length gives the plane's normal. Every control point must
    // then lie within 1e-9 of that plane; the curve follows, being a weighted mean of its control
    // points.
    for (int i = 2; i < m_ctrl.length() && n.isZeroLength(); ++i) n = (m_ctrl[1] - m_ctrl[0]).crossProduct(m_ctrl[i] - m_ctrl[0]);
    if (n.isZeroLength()) return true;
    n.normalize();
    for (const auto& p : m_ctrl) if (std::fabs((p - m_ctrl[0]).dotProduct(n)) > 1e-9) return false;
    return true;
}
Acad::ErrorStatus AcDbSpline::getStartParam(double& p) const {
    if (m_knots.isEmpty()) return Acad::eDegenerateGeometry;
    // The curve is defined from the knot at index degree to its counterpart at the other end, not
    // over the whole knot array. A cubic with 4 points and the knots 0 to 7 runs from knots[3] = 3
    // to knots[4] = 4. With the end knots repeated, as in 0, 0, 0, 0, 1, 2, 2, 2, 2, the range is
    // the full 0 to 2.
    p = m_knots[m_degree];
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getEndParam(double& p) const {
    if (m_knots.isEmpty()) return Acad::eDegenerateGeometry;
    p = m_knots[m_knots.length() - 1 - m_degree];
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getPointAtParam(double t, AcGePoint3d& p) const {
    double s, e;
    if (getStartParam(s) != Acad::eOk || getEndParam(e) != Acad::eOk) return Acad::eDegenerateGeometry;
    // A parameter up to 1e-9 outside the range is taken as rounding and pulled back to the end;
    // anything further out is refused.
    if (t < s - 1e-9 || t > e + 1e-9) return Acad::eInvalidInput;
    t = std::min(e, std::max(s, t));
    double out[3];
    // The control points are passed as a pointer to the first x, so the call relies on the points
    // lying end to end in memory as plain doubles.
    acgeNurbsEval(m_degree, m_knots.asArrayPtr(), m_knots.length(), &m_ctrl[0].x, 3,
                  m_weights.isEmpty() ? nullptr : m_weights.asArrayPtr(), m_ctrl.length(), t, out);
    p.set(out[0], out[1], out[2]);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getStartPoint(AcGePoint3d& p) const {
    double s;
    Acad::ErrorStatus es = getStartParam(s);
    return es != Acad::eOk ? es : getPointAtParam(s, p);
}
Acad::ErrorStatus AcDbSpline::getEndPoint(AcGePoint3d& p) const {
    double e;
    Acad::ErrorStatus es = getEndParam(e);
    return es != Acad::eOk ? es : getPointAtParam(e, p);
}
Acad::ErrorStatus AcDbSpline::subTransformBy(const AcGeMatrix3d& m) {
    // Moving the control points moves the whole curve under an affine transform, so the knots and
    // weights stay as they are. The fit points and tangents have to follow to keep describing the
    // same curve.
    for (auto& p : m_ctrl) p.transformBy(m);
    for (auto& p : m_fit) p.transformBy(m);
    m_startT.transformBy(m);
    m_endT.transformBy(m);
    m_normal.transformBy(m);
    m_normal = m_normal.isZeroLength() ? AcGeVector3d(0, 0, 1) : m_normal.normal();
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::subGetGeomExtents(AcDbExtents& ext) const {
    double s, e;
    if (getStartParam(s) != Acad::eOk || getEndParam(e) != Acad::eOk) return Acad::eInvalidExtents;
    ext = AcDbExtents();
    // The box is taken over 513 points evenly spaced in the parameter, both ends included; for a
    // range of 0 to 2 the step is 2 / 512.
    const int n = 512;
    for (int i = 0; i <= n; ++i) {
        AcGePoint3d p;
        getPointAtParam(s + (e - s) * i / n, p);
        ext.addPoint(p);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writeInt32(m_degree);
    f->writeBool(m_periodic);
    f->writeBool(m_closedFlag);
    f->writeUInt32((Adesk::UInt32)m_ctrl.length());
    for (const auto& p : m_ctrl) f->writePoint3d(p);
    f->writeUInt32((Adesk::UInt32)m_knots.length());
    for (double k : m_knots) f->writeDouble(k);
    f->writeUInt32((Adesk::UInt32)m_weights.length());
    for (double w : m_weights) f->writeDouble(w);
    f->writeUInt32((Adesk::UInt32)m_fit.length());
    for (const auto& p : m_fit) f->writePoint3d(p);
    f->writeVector3d(m_startT);
    f->writeVector3d(m_endT);
    f->writeDouble(m_fitTol); f->writeDouble(m_ctrlTol); f->writeDouble(m_knotTol);
    f->writeVector3d(m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSpline::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    Adesk::Int32 deg = 3;
    f->readInt32(&deg);
    m_degree = deg;
    f->readBool(&m_periodic);
    f->readBool(&m_closedFlag);
    auto readPts = [&](AcGePoint3dArray& a) {
        Adesk::UInt32 n = 0;
        f->readUInt32(&n);
        // The count is held against the bytes left before the array is sized, 24 for a point's
        // three doubles, so a damaged count cannot cause a huge allocation. One million points
        // would need 24,000,000 bytes.
        if ((size_t)n * 24 > f->bytesLeft()) { f->setFilerStatus(Acad::eFilerError); return; }
        a.setLogicalLength((int)n);
        for (auto& p : a) f->readPoint3d(&p);
    };
    auto readDbl = [&](AcGeDoubleArray& a) {
        Adesk::UInt32 n = 0;
        f->readUInt32(&n);
        if ((size_t)n * 8 > f->bytesLeft()) { f->setFilerStatus(Acad::eFilerError); return; }
        a.setLogicalLength((int)n);
        for (auto& v : a) f->readDouble(&v);
    };
    readPts(m_ctrl);
    readDbl(m_knots);
    readDbl(m_weights);
    readPts(m_fit);
    f->readVector3d(&m_startT);
    f->readVector3d(&m_endT);
    f->readDouble(&m_fitTol); f->readDouble(&m_ctrlTol); f->readDouble(&m_knotTol);
    f->readVector3d(&m_normal);
    // The members were filled without setNurbsData, so the count rule that getStartParam and
    // getEndParam depend on is enforced here.
    if (f->filerStatus() == Acad::eOk && (m_degree < 1 || m_knots.length() != m_ctrl.length() + m_degree + 1)) f->setFilerStatus(Acad::eFilerError);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSpline::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbSpline");
    bool planar = isPlanar();
    if (planar) {
        // The normal kept, unless the points now lie in another plane.
        AcGeVector3d n = m_normal.isZeroLength() ? AcGeVector3d(0, 0, 1) : m_normal.normal();
        for (int i = 2; i < m_ctrl.length(); ++i) {
            AcGeVector3d c = (m_ctrl[1] - m_ctrl[0]).crossProduct(m_ctrl[i] - m_ctrl[0]);
            if (c.isZeroLength()) continue;
            c.normalize();
            // The absolute value lets a kept normal of the opposite sign stand: points running
            // clockwise give (0, 0, -1), which is the same plane as (0, 0, 1).
            if (std::fabs(c.dotProduct(n)) < 1 - 1e-9) n = c;
            break;
        }
        f->writeVector3d(210, n);
    } else if (!m_normal.isEqualTo(AcGeVector3d(0, 0, 1))) {
        f->writeVector3d(210, m_normal);
    }
    // A closed, rational, planar spline gives 1 + 4 + 8 = 13. isClosed also counts ends that
    // merely meet, so such a spline comes back from DXF with its closed flag set.
    int fl = (isClosed() ? 1 : 0) | (m_periodic ? 2 : 0) | (isRational() ? 4 : 0) | (planar ? 8 : 0);
    f->writeInt16(70, (Adesk::Int16)fl);
    f->writeInt16(71, (Adesk::Int16)m_degree);
    f->writeInt16(72, (Adesk::Int16)m_knots.length());
    f->writeInt16(73, (Adesk::Int16)m_ctrl.length());
    f->writeInt16(74, (Adesk::Int16)m_fit.length());
    // A tolerance of zero or less goes out as 1e-10, and that is the value a later read returns.
    f->writeDouble(42, m_knotTol > 0 ? m_knotTol : 1e-10);
    f->writeDouble(43, m_ctrlTol > 0 ? m_ctrlTol : 1e-10);
    f->writeDouble(44, m_fitTol > 0 ? m_fitTol : 1e-10);
    if (!m_fit.isEmpty() && !m_startT.isZeroLength()) f->writeVector3d(12, m_startT);
    if (!m_fit.isEmpty() && !m_endT.isZeroLength()) f->writeVector3d(13, m_endT);
    for (double k : m_knots) f->writeDouble(40, k);
    for (double w : m_weights) f->writeDouble(41, w);
    for (const auto& p : m_ctrl) f->writePoint3d(10, p);
    for (const auto& p : m_fit) f->writePoint3d(11, p);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSpline::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    int fl = 0, deg = 3;
    AcGePoint3dArray ctrl, fit;
    AcGeDoubleArray knots, weights;
    AcGeVector3d s, e;
    double kt = 0, ct = 0, ft = 0;
    AcGeVector3d normal(0, 0, 1);
    es = readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 70: fl = rb.resval.rint; break;
        case 71: deg = rb.resval.rint; break;
        case 210: normal = vec(rb); break;
        case 42: kt = rb.resval.rreal; break;
        case 43: ct = rb.resval.rreal; break;
        case 44: ft = rb.resval.rreal; break;
        case 12: s = vec(rb); break;
        case 13: e = vec(rb); break;
        case 40: if (knots.length() < 1000000) knots.append(rb.resval.rreal); break;
        case 41: if (weights.length() < 1000000) weights.append(rb.resval.rreal); break;
        case 10: if (ctrl.length() < 1000000) ctrl.append(pt(rb)); break;
        case 11: if (fit.length() < 1000000) fit.append(pt(rb)); break;
        default: break;
        }
    });
    if (es != Acad::eOk) return es;
    // Needs both the flag and one weight per control point. If the counts differ, the spline is
    // read as non-rational and the weights are dropped instead of failing the object.
    bool rational = (fl & 4) != 0 && weights.length() == ctrl.length();
    if (!ctrl.isEmpty()) {
        es = setNurbsData(deg, rational, (fl & 1) != 0, (fl & 2) != 0, ctrl, knots, weights, ct, kt);
        if (es != Acad::eOk) return f->setError(Acad::eInvalidInput, L"Invalid spline data");
        // Control points win over fit points when both came: the curve is taken as stored and the
        // fit data is attached unverified. This must follow setNurbsData, which empties m_fit.
        m_fit = fit;
        m_startT = s;
        m_endT = e;
        m_fitTol = ft;
    } else if (fit.length() >= 2) {
        es = setFitData(fit, deg, ft, s, e);
        if (es != Acad::eOk) return f->setError(Acad::eInvalidInput, L"Invalid spline data");
    } else {
        return f->setError(Acad::eInvalidInput, L"Spline without points");
    }
    m_normal = normal.isZeroLength() ? AcGeVector3d(0, 0, 1) : normal.normal();
    return Acad::eOk;
}
