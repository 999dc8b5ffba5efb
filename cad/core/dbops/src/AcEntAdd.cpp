// CAcEntAdd: appending entities, and the lines, points, circles, arcs,
// polylines, texts, hatches and line types the suite draws.
#include "AcEntAdd.h"

#include <cmath>

#include "AcEntAddImpl.h"
#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcOpr.h"
#include "DoubleArray.h"
#include "JGeometry.h"
#include "dbmtext.h"
#include "dbsymtb.h"

namespace {
// Lengths up to this count as zero. AddArc uses the same number for radians.
const double kTol = 1e-4;
}  // namespace

namespace entadd {

AcDbDatabase* orWorking(AcDbDatabase* db) {
  return db ? db : acdbHostApplicationServices()->workingDatabase();
}

// True means the layer must not be used. A null id is accepted and stands for no layer given;
// another id has to belong to a layer table record that is not erased.
bool refusedLayer(AcDbObjectId layer) {
  if (layer.isNull()) return false;
  // read from the id: the caller may hold the record open for write
  AcRxClass* cls = layer.objectClass();
  return !cls || !cls->isDerivedFrom(AcDbLayerTableRecord::desc()) || layer.isErased();
}

// On success the entity is left open for write and the caller must close it. On failure it has
// been deleted, so the caller has to test the id before touching the pointer again.
AcDbObjectId appendOpen(AcDbEntity* entity, AcDbDatabase* db) {
  if (!entity) return AcDbObjectId();
  AcDbObjectId id = CAcEntAdd::AddEntity(entity, db, 0);
  if (id.isNull()) delete entity;  // not in any drawing: nobody else will free it
  return id;
}

// Takes over the entity: afterwards it is either closed in the drawing or deleted, and the caller
// must not use the pointer. A null entity gives a null id, so the result of a Create method can be
// passed in without a test. The xdata is attached once the entity is in the database.
AcDbObjectId finish(AcDbEntity* entity, AcDbDatabase* db, const resbuf* xdata) {
  AcDbObjectId id = appendOpen(entity, db);
  if (id.isNull()) return id;
  if (xdata) entity->setXData(xdata);
  entity->close();
  return id;
}

// The same ownership rule as finish, for entities that already carry their xdata.
AcDbObjectId closeAdded(AcDbEntity* entity, AcDbDatabase* db) {
  if (!entity) return AcDbObjectId();
  AcDbObjectId id = CAcEntAdd::AddEntity(entity, db, 1);
  if (id.isNull()) delete entity;
  return id;
}

}  // namespace entadd

using namespace entadd;

CAcEntAdd::~CAcEntAdd() {}

// ---- Appending --------------------------------------------------------------

AcDbObjectId CAcEntAdd::AddEntity(AcDbEntity* entity, AcDbDatabase* db, int close) {
  // Appends to the current space of db, or of the working database when db is null. On failure the
  // entity still belongs to the caller, which is what lets appendOpen and closeAdded delete it.
  // With close = 0 it stays open after a successful append.
  if (!entity) return AcDbObjectId();
  db = orWorking(db);
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) {
    acutPrintf(L"\nBlocktable open wrong!");
    return AcDbObjectId();
  }
  AcDbBlockTableRecord* space = nullptr;
  Acad::ErrorStatus es = table->getAt(CAcOpr::GetCurSpace(db), space, AcDb::kForWrite);
  // The space record is open in its own right, so the table can be released before the append.
  table->close();
  if (es != Acad::eOk) {
    acutPrintf(L"\nBlocktable record open wrong!");
    return AcDbObjectId();
  }
  AcDbObjectId id;
  // A null id is the one sign of failure the callers test, so it is cleared in case the append
  // left something in it.
  if (space->appendAcDbEntity(id, entity) != Acad::eOk) id.setNull();
  space->close();
  if (!id.isNull() && close) entity->close();
  return id;
}

namespace {
// Opens the space once for the whole batch and fetches entity i through get, so both array types
// share one loop. Entities that were not appended are neither closed nor deleted here; they remain
// with the caller.
template <class Get>
AcDbObjectIdArray appendAll(int count, Get get, AcDbDatabase* db, int close) {
  AcDbObjectIdArray ids;
  db = orWorking(db);
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) {
    AfxMessageBox(L"Blocktable open wrong!", MB_OK);
    // An empty array means that nothing was tried. After a full run the array has count entries.
    return ids;
  }
  AcDbBlockTableRecord* space = nullptr;
  Acad::ErrorStatus es = table->getAt(CAcOpr::GetCurSpace(db), space, AcDb::kForWrite);
  table->close();
  if (es != Acad::eOk) {
    AfxMessageBox(L"Blocktable record open wrong!", MB_OK);
    return ids;
  }
  for (int i = 0; i < count; ++i) {
    AcDbEntity* entity = get(i);
    AcDbObjectId id;
    if (!entity || space->appendAcDbEntity(id, entity) != Acad::eOk) id.setNull();
    if (!id.isNull() && close) entity->close();
    // Null ids are appended too, so that ids[i] belongs to entity i. With three entities of which
    // the second is refused, the result is id, null, id.
    ids.append(id);
  }
  space->close();
  return ids;
}
}  // namespace

AcDbObjectIdArray CAcEntAdd::AddEntity(CArray<AcDbEntity*, AcDbEntity*>& entities, AcDbDatabase* db, int close) {
  return appendAll((int)entities.GetSize(), [&](int i) { return entities[i]; }, db, close);
}

AcDbObjectIdArray CAcEntAdd::AddEntity(AcDbVoidPtrArray& entities, AcDbDatabase* db, int close) {
  return appendAll(entities.length(), [&](int i) { return static_cast<AcDbEntity*>(entities[i]); }, db, close);
}

// ---- Lines, points, circles, arcs --------------------------------------------

AcDbLine* CAcEntAdd::CreateLine(AcGePoint3d start, AcGePoint3d end, AcDbObjectId layer, const resbuf* xdata,
                                double linetypeScale) {
  // The tests come before the new, so a refusal leaves nothing to free. The line that is returned
  // is in no database yet and belongs to the caller.
  if (CAcGeo3D::GetLength(start, end, 1) <= kTol || refusedLayer(layer)) return nullptr;
  auto* line = new AcDbLine(start, end);
  // With no layer given the line keeps the one it was constructed with.
  if (!layer.isNull()) line->setLayer(layer);
  line->setLinetypeScale(linetypeScale);
  if (xdata) line->setXData(xdata);
  return line;
}

AcDbLine* CAcEntAdd::CreateLine(AcGePoint3d start, double length, double angle, AcDbObjectId layer,
                                const resbuf* xdata, double linetypeScale) {
  // Tested by absolute value, so a negative length is accepted and runs against the angle.
  if (std::fabs(length) <= kTol) return nullptr;
  // MovePtTo changes its point in place, hence the copy: start must stay where it is.
  AcGePoint3d end = start;
  CAcGeo3D::MovePtTo(end, length, angle);
  return CreateLine(start, end, layer, xdata, linetypeScale);
}

AcDbObjectId CAcEntAdd::AddLine(AcGePoint3d start, AcGePoint3d end, AcDbObjectId layer, const resbuf* xdata,
                                AcDbDatabase* db, double linetypeScale) {
  // CreateLine has already set the xdata, so closeAdded is enough. It also passes on the null of a
  // refused line as a null id.
  return closeAdded(CreateLine(start, end, layer, xdata, linetypeScale), db);
}

AcDbObjectId CAcEntAdd::AddLine(AcGePoint3d start, double length, double angle, AcDbObjectId layer,
                                const resbuf* xdata, AcDbDatabase* db, double linetypeScale) {
  return closeAdded(CreateLine(start, length, angle, layer, xdata, linetypeScale), db);
}

// Makes the point with its xdata but leaves it outside the drawing, for the caller to append or
// delete.
AcDbPoint* CAcEntAdd::CreatePoint(AcGePoint3d position, AcDbObjectId layer, const resbuf* xdata) {
  if (refusedLayer(layer)) return nullptr;
  auto* point = new AcDbPoint(position);
  point->setLayer(layer);
  if (xdata) point->setXData(xdata);
  return point;
}

AcDbObjectId CAcEntAdd::AddPoint(AcGePoint3d position, AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db) {
  // Builds the point itself instead of calling CreatePoint, so that finish can attach the xdata
  // after the append.
  if (refusedLayer(layer)) return AcDbObjectId();
  auto* point = new AcDbPoint(position);
  point->setLayer(layer);
  return finish(point, db, xdata);
}

AcDbObjectId CAcEntAdd::AddCircle(AcGePoint3d centre, double radius, AcDbObjectId layer, const resbuf* xdata,
                                  AcDbDatabase* db) {
  // Zero and negative radii are refused before anything is allocated.
  if (radius <= 0 || refusedLayer(layer)) return AcDbObjectId();
  auto* circle = new AcDbCircle(centre, AcGeVector3d::kZAxis, radius);
  circle->setLayer(layer);
  return finish(circle, db, xdata);
}

AcDbObjectId CAcEntAdd::AddArc(AcGePoint3d centre, double radius, double startAngle, double endAngle,
                               AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db) {
  // The angles are compared as given, without wrapping: 0 and 0 are refused, while 0 and 2 * M_PI
  // differ by about 6.28 and pass.
  if (radius <= 0 || std::fabs(startAngle - endAngle) < kTol || refusedLayer(layer)) return AcDbObjectId();
  auto* arc = new AcDbArc;
  arc->setCenter(centre);
  arc->setRadius(radius);
  arc->setStartAngle(startAngle);
  arc->setEndAngle(endAngle);
  arc->setLayer(layer);
  return finish(arc, db, xdata);
}

AcDbObjectId CAcEntAdd::AddArc(AcGePoint3d centre, double radius, AcGePoint3d startPoint, AcGePoint3d endPoint,
                               AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db) {
  // The two points supply directions seen from the centre. The size comes from radius alone, so
  // the points need not lie on the arc.
  double start = CGeometry3D::FixAngle(CAcGeo3D::GetAngle(centre, startPoint, 1));
  double end = CGeometry3D::FixAngle(CAcGeo3D::GetAngle(centre, endPoint, 1));
  return AddArc(centre, radius, start, end, layer, xdata, db);
}

// ---- Polylines --------------------------------------------------------------

namespace {
// The bulge describes the segment that leaves this vertex: 0 is straight, 1 is a half circle, and
// in general it is the tangent of a quarter of the arc's angle.
struct Vertex {
  AcGePoint3d at;
  double bulge;
};

AcDbPolyline* polyline(const Vertex* v, int n, bool closed, double width, bool widths) {
  // The count given to the constructor reserves room; the vertices themselves come from
  // addVertexAt. With n = 0 the loop does not run, so v may be null.
  auto* pl = new AcDbPolyline(n > 0 ? n : 1);
  for (int i = 0; i < n; ++i) {
    // The z of the points is dropped, because this kind of polyline is flat.
    pl->addVertexAt(i, AcGePoint2d(v[i].at.x, v[i].at.y), v[i].bulge);
    // The same width at both ends of a segment gives a band that does not taper.
    if (widths) pl->setWidthsAt(i, width, width);
  }
  pl->setClosed(closed);
  return pl;
}
}  // namespace

AcDbObjectId CAcEntAdd::AddPolyLine(AcGePoint3dArray points, int closed, double width, AcDbObjectId layer,
                                    const resbuf* xdata, AcDbDatabase* db, double linetypeScale) {
  if (refusedLayer(layer)) return AcDbObjectId();
  std::vector<Vertex> v;
  // Bulge 0 throughout, so the polyline has straight segments.
  for (int i = 0; i < points.length(); ++i) v.push_back({points[i], 0.0});
  AcDbPolyline* pl = polyline(v.data(), (int)v.size(), closed != 0, width, true);
  pl->setLinetypeScale(linetypeScale);
  pl->setLayer(layer);
  return finish(pl, db, xdata);
}

// The vertices lie on the circle of the given radius, so radius measures from the centre to a
// corner and not to a side. Four sides with rotation 0 put them at 0, 90, 180 and 270 degrees.
AcDbObjectId CAcEntAdd::AddPolygon(AcGePoint3d centre, int sides, double radius, double rotation,
                                   AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db) {
  // fewer than three sides is no polygon
  if (sides < 3 || refusedLayer(layer)) return AcDbObjectId();
  std::vector<Vertex> v;
  for (int i = 0; i < sides; ++i) {
    AcGePoint3d p = centre;
    // i * 2 is multiplied by M_PI before the division by sides, so the step is worked out in
    // floating point and not cut to a whole number.
    CAcGeo3D::MovePtTo(p, radius, rotation + i * 2 * M_PI / sides);
    v.push_back({p, 0.0});
  }
  AcDbPolyline* pl = polyline(v.data(), sides, true, 0, false);
  pl->setLayer(layer);
  return finish(pl, db, xdata);
}

AcDbObjectId CAcEntAdd::AddCirLoop(AcGePoint3d centre, double radius, double width, AcDbObjectId layer,
                                   const resbuf* xdata, AcDbDatabase* db, double angle, int,
                                   double linetypeScale) {
  if (refusedLayer(layer)) return AcDbObjectId();
  // A full circle as a closed polyline of two half circles, since bulge 1 turns through 180
  // degrees. Both vertices start at the centre and are moved out in opposite directions. The band
  // straddles the circle: radius 5 and width 2 cover the ring from 4 to 6.
  Vertex v[2] = {{centre, 1.0}, {centre, 1.0}};
  CAcGeo3D::MovePtTo(v[0].at, radius, angle + M_PI);
  CAcGeo3D::MovePtTo(v[1].at, radius, angle);
  AcDbPolyline* pl = polyline(v, 2, true, width, true);
  pl->setLinetypeScale(linetypeScale);
  pl->setLayer(layer);
  return finish(pl, db, xdata);
}

// Draws four separate lines, not one polyline. A refused layer gives an empty array; otherwise
// there are four ids, null where an append failed.
AcDbObjectIdArray CAcEntAdd::AddRect(AcGePoint3d centre, double width, double height, double angle,
                                     AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db) {
  AcDbObjectIdArray ids;
  if (refusedLayer(layer)) return ids;
  double h = width / 2, v = height / 2;
  // Goes half the width along one direction and from there half the height along the other. Both
  // directions include the turn, so the rectangle rotates about its centre.
  auto corner = [&](double hAngle, double vAngle) {
    AcGePoint3d p = centre;
    CAcGeo3D::MovePtTo(p, h, hAngle);
    CAcGeo3D::MovePtTo(p, v, vAngle);
    return p;
  };
  // With angle 0, width 4 and height 2 about the origin, p1 is (-2, 1), p2 (2, 1), p3 (-2, -1) and
  // p4 (2, -1).
  AcGePoint3d p1 = corner(angle + M_PI, angle + M_PI / 2), p2 = corner(angle, angle + M_PI / 2);
  AcGePoint3d p3 = corner(angle + M_PI, angle - M_PI / 2), p4 = corner(angle, angle - M_PI / 2);
  // The ids come back in this order: p1-p2, p1-p3, p2-p4, p3-p4, which at angle 0 is top, left,
  // right, bottom.
  const AcGePoint3d* ends[4][2] = {{&p1, &p2}, {&p1, &p3}, {&p2, &p4}, {&p3, &p4}};
  for (auto& e : ends) {
    auto* line = new AcDbLine(*e[0], *e[1]);
    line->setLayer(layer);
    ids.append(finish(line, db, xdata));
  }
  return ids;
}

// ---- Texts ------------------------------------------------------------------

namespace {
// Style, height, width factor, modes and alignment point, in that order.
void setTextForm(AcDbText* t, AcGePoint3d point, const CAcTextStyle& style, AcDb::TextHorzMode horizontal,
                 AcDb::TextVertMode vertical) {
  if (style.m_idTextStyle.isValid()) t->setTextStyle(style.m_idTextStyle);
  t->setHeight(style.m_dHeight);
  t->setWidthFactor(style.m_dWidthFactor);
  t->setHorizontalMode(horizontal);
  t->setVerticalMode(vertical);
  // A left, baseline text is placed by its position and a centred one by this point, so the
  // callers give the same point to both.
  t->setAlignmentPoint(point);
}
}  // namespace

AcDbObjectId CAcEntAdd::AddText(AcGePoint3d point, CString text, double rotation, CAcTextStyle style,
                                AcDb::TextHorzMode horizontal, AcDb::TextVertMode vertical, AcDbObjectId layer,
                                const resbuf* xdata, AcDbDatabase* db) {
  // Resolved here because the database is also needed for the defaults and for the alignment, not
  // just for the append.
  db = orWorking(db);
  if (text.IsEmpty() || refusedLayer(layer)) return AcDbObjectId();
  auto* t = new AcDbText;
  t->setDatabaseDefaults(db);
  t->setTextString(text);
  // The text joins the drawing before it is formatted, and stays open so that the style and the
  // alignment are set on a text that has a database. If the append fails, appendOpen has already
  // deleted it.
  AcDbObjectId id = appendOpen(t, db);
  if (id.isNull()) return id;
  t->setPosition(point);
  setTextForm(t, point, style, horizontal, vertical);
  // Works out the text's position from the alignment point, the modes and the size of the string,
  // so it has to follow setTextForm.
  t->adjustAlignment(db);
  // The angle is in radians.
  t->setRotation(rotation);
  // the host places an aligned text again when it closes it; do it here so
  // a turned text keeps its alignment point
  if (rotation != 0) t->adjustAlignment(db);
  if (layer.isValid()) t->setLayer(layer);
  if (xdata) t->setXData(xdata);
  t->close();
  return id;
}

AcDbObjectId CAcEntAdd::AddText(AcGePoint3d point, CString text, CAcTextStyle style, AcDb::TextHorzMode horizontal,
                                AcDb::TextVertMode vertical, AcDbObjectId layer, const resbuf* xdata,
                                AcDbDatabase* db) {
  return AddText(point, text, 0.0, style, horizontal, vertical, layer, xdata, db);
}

// The form of AddText for callers that append the text themselves. There is no adjustAlignment, as
// the text has no database here, so its position simply holds the alignment point.
AcDbText* CAcEntAdd::CreateText(AcGePoint3d point, CString text, double rotation, CAcTextStyle style,
                                AcDb::TextHorzMode horizontal, AcDb::TextVertMode vertical, AcDbObjectId layer,
                                const resbuf* xdata) {
  if (text.IsEmpty() || refusedLayer(layer)) return nullptr;
  auto* t = new AcDbText;
  t->setTextString(text);
  t->setPosition(point);
  setTextForm(t, point, style, horizontal, vertical);
  t->setRotation(rotation);
  if (layer.isValid()) t->setLayer(layer);
  if (xdata) t->setXData(xdata);
  return t;
}

AcDbText* CAcEntAdd::CreateText(AcGePoint3d point, CString text, CAcTextStyle style, AcDb::TextHorzMode horizontal,
                                AcDb::TextVertMode vertical, AcDbObjectId layer, const resbuf* xdata) {
  return CreateText(point, text, 0.0, style, horizontal, vertical, layer, xdata);
}

AcDbObjectId CAcEntAdd::AddMText(AcGePoint3d location, CString text, CAcTextStyle style, AcDbObjectId layer,
                                 const resbuf* xdata, AcDbDatabase* db) {
  if (text.IsEmpty() || refusedLayer(layer)) return AcDbObjectId();
  auto* m = new AcDbMText;
  m->setLocation(location);
  // Makes location the middle of the text block. No width is set, so lines break where the
  // contents say so and do not wrap.
  m->setAttachment(AcDbMText::kMiddleCenter);
  m->setContents(text);
  m->setTextStyle(style.m_idTextStyle);
  m->setTextHeight(style.m_dHeight);
  m->setLayer(layer);
  return finish(m, db, xdata);
}

// ---- Hatches and line types -------------------------------------------------

AcDbObjectId CAcEntAdd::AddHatch(AcGePoint3dArray points, CString pattern, double scale, double angle,
                                 AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db) {
  // With no bulges the other overload fills in 0 for the edges, which gives a straight-sided
  // outline.
  CDoubleArray none;
  return AddHatch(points, none, pattern, scale, angle, layer, xdata, db);
}

AcDbObjectId CAcEntAdd::AddHatch(AcGePoint3dArray points, const CDoubleArray& bulges, CString pattern, double scale,
                                 double angle, AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db) {
  int n = points.length();
  if (n == 0 || refusedLayer(layer)) return AcDbObjectId();
  // One bulge per edge: edge i runs from point i to the next, the last back
  // to the first; the repeated first point closes with no bulge of its own.
  AcGePoint2dArray loop;
  AcGeDoubleArray bends;
  for (int i = 0; i < n; ++i) {
    loop.append(AcGePoint2d(points[i].x, points[i].y));
    // A short bulge list is filled up with 0. Three points and the single bulge 1 give the bends
    // 1, 0, 0: the edge from point 0 to point 1 is a half circle, the others are straight.
    bends.append(i < bulges.GetSize() ? bulges[i] : 0.0);
  }
  loop.append(loop[0]);
  auto* hatch = new AcDbHatch;
  hatch->setNormal(AcGeVector3d::kZAxis);
  hatch->setElevation(0);
  hatch->setAssociative(true);
  hatch->appendLoop(AcDbHatch::kDefault, loop, bends);
  // Scale and angle go in before setPattern, which builds the pattern lines from the values it
  // finds then.
  hatch->setPatternScale(scale);
  hatch->setPatternSpace(scale);
  hatch->setPatternAngle(angle);
  // An empty pattern name means a solid fill.
  hatch->setPattern(AcDbHatch::kPreDefined, pattern.IsEmpty() ? L"SOLID" : (LPCWSTR)pattern);
  // Computes the hatch lines from loop and pattern, so both must be complete by now.
  hatch->evaluateHatch();
  hatch->setLayer(layer);
  return finish(hatch, db, xdata);
}

AcDbObjectId CAcEntAdd::AddLineType(AcDbDatabase* db, CString name) {
  db = orWorking(db);
  if (!db) return AcDbObjectId();
  AcDbObjectId id = CAcEntOpr::GetLineId(db, name);
  // A line type that is already present is returned as it is, and the file is not loaded.
  if (!id.isNull()) return id;
  db->loadLineTypeFile(name, L"acadiso.lin");
  // The status of the load is not tested; this second look-up gives the outcome.
  return CAcEntOpr::GetLineId(db, name);
}
