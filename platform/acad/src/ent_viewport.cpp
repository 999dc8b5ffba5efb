// Viewports as data: the rectangle on the sheet, the view shown, frozen layers; DXF as VIEWPORT.
#include <algorithm>
#include <cmath>
#include "entdxf.h"

using namespace zkent;

// Holds a rectangle on the sheet together with the view shown in it, and carries both through
// transforms, grip edits, listing, DWG and DXF. Only the centre, width and height are stored, with
// sides along X and Y. Drawing and grip edits get their corners from subGetGripPoints, so its
// corner order matters to both. Transforms and corner moves adjust the view height with the
// rectangle, which keeps the scale of the view. The frozen layers are a list of ids that both
// readers clear before they refill it.
ZK_DEFINE_BUILTIN(AcDbViewport, AcDbEntity, L"VIEWPORT", ACRX_CONSTRUCTOR_FN(AcDbViewport))

AcDbViewport::AcDbViewport()
    : m_width(1), m_height(1), m_viewHeight(1), m_twist(0), m_lens(50), m_front(0), m_back(0), m_direction(0, 0, 1),
      m_on(true), m_locked(false), m_number(2) {}

// Checks the whole list before changing anything, so one bad id leaves m_frozen as it was. An
// empty list succeeds.
Acad::ErrorStatus AcDbViewport::freezeLayersInViewport(const AcDbObjectIdArray& layers) {
    for (AcDbObjectId id : layers) {
        if (id.isNull() || !id.isValid() || !AcDbLayerTableRecord::cast(id.stub()->obj)) return Acad::eInvalidInput;
    }
    // The test runs against the growing list, so an id given twice is still added once.
    for (AcDbObjectId id : layers)
        if (!m_frozen.contains(id)) m_frozen.append(id);
    return Acad::eOk;
}
// Rebuilds the list without the given layers and keeps the order of the rest. Ids that were not
// frozen are ignored.
Acad::ErrorStatus AcDbViewport::thawLayersInViewport(const AcDbObjectIdArray& layers) {
    AcDbObjectIdArray keep;
    for (AcDbObjectId id : m_frozen)
        if (!layers.contains(id)) keep.append(id);
    m_frozen = keep;
    return Acad::eOk;
}
// Refuses a non-uniform matrix before any member changes, because one factor has to serve width,
// height and view height. A rotation moves only the centre; the sides stay along X and Y.
Acad::ErrorStatus AcDbViewport::subTransformBy(const AcGeMatrix3d& m) {
    if (!m.isUniScaledOrtho()) return Acad::eCannotScaleNonUniformly;
    // The length of the transformed unit X axis is the scale factor. With a factor of 2, a 10 x 5
    // viewport with view height 100 becomes 20 x 10 with view height 200.
    double s = (m * AcGeVector3d::kXAxis).length();
    m_center.transformBy(m);
    m_width *= s;
    m_height *= s;
    m_viewHeight *= s;   // the scale of the view stays
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbViewport::subGetGeomExtents(AcDbExtents& ext) const {
    // Starts from fresh extents. Two opposite corners are enough because the sides follow the
    // axes: centre (5, 5), width 10 and height 4 give (0, 3) to (10, 7).
    ext = AcDbExtents();
    ext.addPoint(m_center - AcGeVector3d(m_width / 2, m_height / 2, 0));
    ext.addPoint(m_center + AcGeVector3d(m_width / 2, m_height / 2, 0));
    return Acad::eOk;
}
// Appends the corners counter-clockwise from the lower left. Opposite corners are therefore two
// places apart, which subMoveGripPointsAt relies on.
Acad::ErrorStatus AcDbViewport::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    double w = m_width / 2, h = m_height / 2;
    pts.append(m_center + AcGeVector3d(-w, -h, 0));
    pts.append(m_center + AcGeVector3d(w, -h, 0));
    pts.append(m_center + AcGeVector3d(w, h, 0));
    pts.append(m_center + AcGeVector3d(-w, h, 0));
    return Acad::eOk;
}
// A corner moves; the opposite corner stays.
Acad::ErrorStatus AcDbViewport::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    if (idx.isEmpty()) return Acad::eOk;
    // Several grips at once move the whole viewport without resizing it; the index values are not
    // looked at.
    if (idx.length() > 1) return subTransformBy(AcGeMatrix3d::translation(offset));
    int i = idx[0];
    if (i < 0 || i > 3) return Acad::eInvalidIndex;
    AcGePoint3dArray c;
    AcDbIntArray a, b;
    subGetGripPoints(c, a, b);
    // Index 1 (lower right) pairs with (1 + 2) % 4 = 3 (upper left).
    AcGePoint3d moved = c[i] + offset, fixed = c[(i + 2) % 4];
    // The absolute values keep the size positive when the corner is dragged past the fixed one.
    double w = std::fabs(moved.x - fixed.x), h = std::fabs(moved.y - fixed.y);
    // A collapsed rectangle is refused while all members still hold their old values.
    if (w < 1e-12 || h < 1e-12) return Acad::eInvalidInput;
    // Has to be read before the size changes, since the new view height is derived from it: a
    // scale of 0.5 and a new height of 10 give a view height of 20.
    double scale = customScale();
    // The centre keeps its own z, so the z part of the offset has no effect.
    m_center = AcGePoint3d((moved.x + fixed.x) / 2, (moved.y + fixed.y) / 2, m_center.z);
    m_width = w;
    m_height = h;
    m_viewHeight = h / scale;
    return Acad::eOk;
}
Adesk::Boolean AcDbViewport::subWorldDraw(AcGiWorldDraw* wd) {
    AcGePoint3dArray c;
    AcDbIntArray a, b;
    subGetGripPoints(c, a, b);
    // Repeating the first corner closes the outline, hence five points for four corners.
    c.append(c[0]);
    wd->geometry().polyline(5, c.asArrayPtr());
    return Adesk::kTrue;
}
void AcDbViewport::subList() const {
    AcDbEntity::subList();
    acutPrintf(L"\n%24ls %ls", L"Status:", m_on ? L"On" : L"Off");
    acutPrintf(L"\n%24ls X=%10.4f  Y=%10.4f  Z=%10.4f", L"Center point:", m_center.x, m_center.y, m_center.z);
    acutPrintf(L"\n%24ls %10.4f", L"Width:", m_width);
    acutPrintf(L"\n%24ls %10.4f", L"Height:", m_height);
    acutPrintf(L"\n%24ls %10.4f", L"Scale relative to Paper space:", customScale());
    acutPrintf(L"\n%24ls %ls", L"Locked:", m_locked ? L"Yes" : L"No");
}

// The order and width of these writes are the record format: dwgInFields must read the same
// sequence, so change both together.
Acad::ErrorStatus AcDbViewport::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writePoint3d(m_center);
    f->writeDouble(m_width); f->writeDouble(m_height); f->writeDouble(m_viewHeight);
    f->writePoint2d(m_viewCenter);
    f->writePoint3d(m_target);
    f->writeVector3d(m_direction);
    f->writeDouble(m_twist); f->writeDouble(m_lens); f->writeDouble(m_front); f->writeDouble(m_back);
    f->writeBool(m_on); f->writeBool(m_locked);
    f->writeInt16(m_number);
    // The count comes first so that the reader knows how many ids follow.
    f->writeInt32((Adesk::Int32)m_frozen.length());
    for (AcDbObjectId id : m_frozen) f->writeSoftPointerId(id);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbViewport::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_center);
    f->readDouble(&m_width); f->readDouble(&m_height); f->readDouble(&m_viewHeight);
    f->readPoint2d(&m_viewCenter);
    f->readPoint3d(&m_target);
    f->readVector3d(&m_direction);
    f->readDouble(&m_twist); f->readDouble(&m_lens); f->readDouble(&m_front); f->readDouble(&m_back);
    f->readBool(&m_on); f->readBool(&m_locked);
    f->readInt16(&m_number);
    Adesk::Int32 n = 0;
    f->readInt32(&n);
    // Reading into an object already in use must replace its list, not extend it.
    m_frozen.removeAll();
    // The status test ends the loop at the first failed read, whatever count the stream gave.
    for (Adesk::Int32 i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
        AcDbObjectId id;
        f->readSoftPointerId(&id);
        // References that come back null are dropped, so the list can be shorter than n.
        if (!id.isNull()) m_frozen.append(id);
    }
    return f->filerStatus();
}
// Status flags (90) as AutoCAD keeps them: 0x4000 zoom locked, 0x20000 switched off; 0x8000 is always set.
static const Adesk::Int32 kLockedFlag = 0x4000;
static const Adesk::Int32 kOffFlag = 0x20000;
Acad::ErrorStatus AcDbViewport::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbViewport");
    f->writePoint3d(10, m_center);
    f->writeDouble(40, m_width);
    f->writeDouble(41, m_height);
    f->writeInt16(68, m_on ? 1 : 0);
    f->writeInt16(69, m_number);
    f->writePoint2d(12, m_viewCenter);
    // This group and the other constants below have no member behind them; dxfInFields passes over
    // them in its default case.
    f->writePoint2d(13, AcGePoint2d(0, 0));
    f->writePoint2d(14, AcGePoint2d(10, 10));
    f->writePoint2d(15, AcGePoint2d(10, 10));
    f->writeVector3d(16, m_direction);
    f->writePoint3d(17, m_target);
    f->writeDouble(42, m_lens);
    f->writeDouble(43, m_front);
    f->writeDouble(44, m_back);
    f->writeDouble(45, m_viewHeight);
    f->writeDouble(50, 0);
    // Radians in memory, degrees in the file: a twist of pi/2 is written as 90, and the reader
    // divides by kDeg again.
    f->writeDouble(51, m_twist * kDeg);
    f->writeInt16(72, 1000);
    for (AcDbObjectId id : m_frozen)
        if (id.isValid() && !id.isErased()) f->writeObjectId(331, id);
    // A locked viewport that is off gives 0x2C040; an unlocked one that is on gives 0x8040.
    f->writeInt32(90, (m_locked ? kLockedFlag : 0) | (m_on ? 0 : kOffFlag) | 0x8000 | 0x40);
    f->writeString(1, L"");
    f->writeInt16(281, 0);
    f->writeInt16(71, 1);
    f->writeInt16(74, 0);
    f->writePoint3d(110, AcGePoint3d::kOrigin);
    f->writeVector3d(111, AcGeVector3d::kXAxis);
    f->writeVector3d(112, AcGeVector3d::kYAxis);
    f->writeInt16(79, 0);
    f->writeDouble(146, 0);
    f->writeInt16(170, 0);
    f->writeInt16(61, 5);
    return f->filerStatus();
}
// readAllGroups skips subclass markers, so one handler sees all remaining groups. Members whose
// group is absent keep their values, except the frozen list, which is emptied first.
Acad::ErrorStatus AcDbViewport::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    bool sawStatus = false;
    Adesk::Int32 flags = 0;
    m_frozen.removeAll();
    es = readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 10: m_center = pt(rb); break;
        // Sizes, lens and view height must be positive; other values are ignored and the member
        // stays as it was.
        case 40: if (rb.resval.rreal > 0) m_width = rb.resval.rreal; break;
        case 41: if (rb.resval.rreal > 0) m_height = rb.resval.rreal; break;
        case 68: m_on = rb.resval.rint != 0; break;
        case 69: m_number = rb.resval.rint; break;
        case 12: m_viewCenter.set(rb.resval.rpoint[0], rb.resval.rpoint[1]); break;
        // A zero vector gives no viewing direction, so the old one is kept.
        case 16: if (!vec(rb).isZeroLength()) m_direction = vec(rb); break;
        case 17: m_target = pt(rb); break;
        case 42: if (rb.resval.rreal > 0) m_lens = rb.resval.rreal; break;
        case 43: m_front = rb.resval.rreal; break;
        case 44: m_back = rb.resval.rreal; break;
        case 45: if (rb.resval.rreal > 0) m_viewHeight = rb.resval.rreal; break;
        case 51: m_twist = rb.resval.rreal / kDeg; break;
        case 331: {
            AcDbObjectId id;
            if (acdbGetObjectId(id, rb.resval.rlname) == Acad::eOk && !id.isNull() && !m_frozen.contains(id)) m_frozen.append(id);
            break;
        }
        // Only stored here and evaluated after the loop, so the result does not depend on whether
        // 68 or 90 comes first.
        case 90: flags = rb.resval.rlong; sawStatus = true; break;
        default: break;
        }
    });
    // The off flag overrides an "on" from group 68, but its absence does not switch the viewport
    // on. Without group 90 the lock state is left alone.
    if (sawStatus) {
        m_locked = (flags & kLockedFlag) != 0;
        if (flags & kOffFlag) m_on = false;
    }
    return es;
}
