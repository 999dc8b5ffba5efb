// CAcDetail: the annotation symbols of detail drawings.
#include "AcDetail.h"

#include <algorithm>
#include <cmath>

#include "AcEntAdd.h"
#include "AcEntAddImpl.h"
#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcOpr.h"
#include "StringOpr.h"
#include "dbents.h"
#include "dbsymtb.h"

namespace {
// One tolerance for two tests in DrawPDLine: a distance in drawing units and an angle in radians.
const double kTol = 1e-4;

// The point is taken by value, so the caller's own point keeps its place while MovePtTo shifts the
// copy. A negative distance goes backwards along the angle, which DrawBreakLine uses.
AcGePoint3d moved(AcGePoint3d p, double dist, double angle) {
  CAcGeo3D::MovePtTo(p, dist, angle);
  return p;
}

AcGePoint3dArray points(std::initializer_list<AcGePoint3d> list) {
  AcGePoint3dArray a;
  for (const AcGePoint3d& p : list) a.append(p);
  return a;
}

CString numberText(int number) {
  CString s;
  s.Format(L"%d", number);
  return s;
}

// Width of a single-line text at the origin: the x span of its extents.
// A style whose font cannot be measured is measured in the fall-back face.
double textWidth(const CString& text, double height, double widthFactor, AcDbObjectId style) {
  if (text.IsEmpty()) return 0;
  auto* t = new AcDbText;
  t->setTextString(text);
  t->setPosition(AcGePoint3d::kOrigin);
  if (style.isValid()) t->setTextStyle(style);
  t->setHeight(height);
  t->setWidthFactor(widthFactor);
  AcDbExtents ext;
  double w = 0;
  if (CAcEntOpr::GetGeomExtents(t, ext)) w = ext.maxPoint().x - ext.minPoint().x;
  // The text was never added to a database, so it is still owned here and has to be deleted on
  // every path.
  delete t;
  // Callers add the result to line lengths, so a failed, non-finite or negative measure becomes 0
  // instead of spoiling the geometry.
  return std::isfinite(w) && w > 0 ? w : 0;
}

double textWidth(const CString& text, const CAcTextStyle& style) {
  return textWidth(text, style.m_dHeight, style.m_dWidthFactor, style.m_idTextStyle);
}

AcDbObjectId addPolyline(const AcGePoint3dArray& pts, double width, AcDbObjectId layer, const resbuf* xdata,
                         AcDbDatabase* db) {
  return CAcEntAdd::AddPolyLine(pts, 0, width, layer, xdata, db);
}

// An open polyline of default vertex widths under one constant width.
AcDbObjectId addConstantPolyline(const AcGePoint3dArray& pts, double width, AcDbObjectId layer,
                                 const resbuf* xdata, AcDbDatabase* db) {
  // Tested before the polyline is allocated, so a refusal leaves nothing to free.
  if (entadd::refusedLayer(layer)) return AcDbObjectId();
  auto* pl = new AcDbPolyline(pts.length());
  // AcDbPolyline is planar: only x and y of each point go in, z is dropped.
  for (int i = 0; i < pts.length(); ++i) pl->addVertexAt(i, AcGePoint2d(pts[i].x, pts[i].y));
  pl->setConstantWidth(width);
  if (layer.isValid()) pl->setLayer(layer);
  return entadd::finish(pl, db, xdata);
}

// Colour, linetype and lineweight by layer, as the parts of a block are.
void byLayer(AcDbEntity* e, AcDbDatabase* db, AcDbObjectId layer) {
  // Has to come first: it writes the database's current layer, colour, linetype and lineweight
  // into the entity, and would overwrite the settings below.
  e->setDatabaseDefaults(db);
  if (layer.isValid()) e->setLayer(layer);
  // Colour index 256 means ByLayer.
  e->setColorIndex(256);
  e->setLinetype(db->byLayerLinetype());
  e->setLineWeight(AcDb::kLnWtByLayer);
}

// Used for both the attribute definition and the attribute, so that they agree in everything but
// height. It sets no point: with centre and middle modes the text is placed by its alignment
// point, which the caller must set afterwards.
void centreText(AcDbText* t, const CString& code, double height, const CAcTextStyle& style, AcDbObjectId layer) {
  t->setHeight(height);
  t->setRotation(0);
  t->setTextString(code);
  if (style.m_idTextStyle.isValid()) t->setTextStyle(style.m_idTextStyle);
  t->setWidthFactor(style.m_dWidthFactor);
  if (layer.isValid()) t->setLayer(layer);
  t->setHorizontalMode(AcDb::kTextCenter);
  t->setVerticalMode(AcDb::kTextVertMid);
}
}  // namespace

CAcDetail::~CAcDetail() {}

// ---- Name block -----------------------------------------------------------------

AcDbObjectIdArray CAcDetail::AddGraphName(CString name, CString, double gap, AcDbObjectIdArray& graphics, int hAlign,
                                          int vAlign, CAcTextStyle style, AcDbObjectId layer, AcDbDatabase* db) {
  // Holds one entry for each line of the name and then the underline, with null ids left in. The
  // second list, drawn, holds just the valid ids, because it is what gets measured and moved.
  AcDbObjectIdArray result;
  AcDbExtents box = CAcEntOpr::GetGeomExtents(graphics);
  CStringArray lines;
  CStringOpr::SpliteStrToAry(name, L"\r\n", lines);
  double h = style.m_dHeight;
  AcGePoint3d lo = box.minPoint(), hi = box.maxPoint();
  // graphics without extents give no box to set the name against
  if (!(lo.x <= hi.x && lo.y <= hi.y)) return result;
  // For both alignments 0 is the low choice in the code (left, above), 2 the opposite one (right,
  // below), and other values mean centred. The gap is the unit for the distances to the box.
  double x0 = hAlign == 0 ? lo.x + gap : hAlign == 2 ? hi.x - gap : (lo.x + hi.x) / 2;
  double y0 = vAlign == 0 ? hi.y + 5 * gap : vAlign == 2 ? lo.y - 10 * gap : (lo.y + hi.y) / 2;

  // Lines are placed by their middle, so half a height is taken off to put the top of the first
  // line at y0.
  AcGePoint3d at(x0, y0 - h / 2, 0);
  AcDbObjectIdArray drawn;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    AcDbObjectId id = CAcEntAdd::AddText(at, lines[i], 0.0, style, AcDb::kTextMid, AcDb::kTextVertMid, layer,
                                         nullptr, db);
    result.append(id);
    if (!id.isNull()) drawn.append(id);
    at.y -= h + gap;
  }
  // nothing written: nothing to underline or place
  if (drawn.isEmpty()) return result;
  // The loop leaves at.y one full step below the last line. With h = 5, gap = 1 and a single line,
  // its middle is y0 - 2.5 and at.y ends at y0 - 8.5; adding h / 2 gives y0 - 6, and the underline
  // lands at y0 - 5.7, which is 0.7 under the text's nominal bottom at y0 - 5.
  at.y += h / 2;
  AcDbExtents texts = CAcEntOpr::GetGeomExtents(drawn);
  double y1 = at.y + 0.3 * gap;
  AcDbObjectId underline =
      addConstantPolyline(points({AcGePoint3d(texts.minPoint().x - 2 * gap, y1, 0),
                                  AcGePoint3d(texts.maxPoint().x + 2 * gap, y1, 0)}),
                          0.6 * gap, layer, nullptr, db);
  result.append(underline);
  if (!underline.isNull()) drawn.append(underline);

  // Measured again with the underline included, since it reaches 2 * gap past the texts on both
  // sides and so sets the real width.
  AcDbExtents all = CAcEntOpr::GetGeomExtents(drawn);
  double W = all.maxPoint().x - all.minPoint().x, H = all.maxPoint().y - all.minPoint().y;
  // The lines were written centred on x0, so half the total width brings the block's left or right
  // edge to x0.
  double dx = hAlign == 0 ? W / 2 : hAlign == 2 ? -W / 2 : 0;
  // The block was written hanging down from y0. Raised by its full height it stands on y0, above
  // the graphics; left alone it stays below; half the height centres it.
  double dy = vAlign == 0 ? H : vAlign == 2 ? 0 : H / 2;
  CAcEntOpr::MoveEntity(drawn, AcGePoint3d::kOrigin, AcGePoint3d(dx, dy, 0));
  return result;
}

// ---- Section cut lines --------------------------------------------------------------

AcDbObjectIdArray CAcDetail::DrawPDLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d sidePoint, int ticks,
                                        CString label, double s, CAcTextStyle style, AcDbObjectId layer,
                                        const resbuf* xdata, AcDbDatabase* db) {
  // Direction of the cut from p1 to p2. The other angle, b, points from the cut towards the side
  // point and carries the ticks and the labels.
  double a = CAcGeo3D::GetAngle(p1, p2, 1);
  AcGePoint3d foot = CAcGeo3D::GetUprightPoint(p1, p2, sidePoint);
  double b = CAcGeo3D::GetAngle(foot, sidePoint, 1);
  // a side point on the cut shows no side: the marks go to its left
  if (CAcGeo3D::GetLength(foot, sidePoint, 1) <= kTol || std::fabs(b - a) < kTol) b = a + M_PI / 2;

  // The cut is not drawn through: each end gets a mark running 8 * s inwards. With s = 1, p1 =
  // (0,0), p2 = (100,0) and a side point above, the marks end at (8,0) and (92,0), the ticks at
  // (0,5) and (100,5), and the labels sit at (4,4) and (96,4).
  AcGePoint3d a2 = moved(p1, 8 * s, a), b2 = moved(p2, 8 * s, a + M_PI);
  AcGePoint3d a1 = moved(p1, 5 * s, b), b1 = moved(p2, 5 * s, b);
  AcDbObjectIdArray result;
  // Ids are appended unchecked, so the result has a fixed layout of two marks followed by two
  // labels.
  result.append(addPolyline(ticks ? points({a1, p1, a2}) : points({p1, a2}), 0.5 * s, layer, xdata, db));
  result.append(addPolyline(ticks ? points({b1, p2, b2}) : points({p2, b2}), 0.5 * s, layer, xdata, db));
  for (const AcGePoint3d* end : {&a2, &b2}) {
    // The ends are told apart by address, not by coordinates, which still works when a2 and b2
    // coincide, as they do on a cut 16 * s long.
    const AcGePoint3d& from = end == &a2 ? p1 : p2;
    AcGePoint3d at = moved(CAcGeo3D::GetLineMidPoint(from, *end), 4 * s, b);
    result.append(CAcEntAdd::AddText(at, label, 0.0, style, AcDb::kTextCenter, AcDb::kTextVertMid, layer, xdata, db));
  }
  return result;
}

AcDbObjectIdArray CAcDetail::DrawPDLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d sidePoint, int ticks, int number,
                                        double s, CAcTextStyle style, AcDbObjectId layer, const resbuf* xdata,
                                        AcDbDatabase* db) {
  return DrawPDLine(p1, p2, sidePoint, ticks, numberText(number), s, style, layer, xdata, db);
}

AcDbObjectIdArray CAcDetail::DrawPD3Line(AcGePoint3d p1, AcGePoint3d corner, AcGePoint3d p3, int ticks, int side,
                                         CString label, double s, CAcTextStyle style, AcDbObjectId layer,
                                         const resbuf* xdata, AcDbDatabase* db) {
  // The cut has two legs, p1 to corner and corner to p3, and each leg has its own side direction.
  double a1 = CAcGeo3D::GetAngle(p1, corner, 1), a2 = CAcGeo3D::GetAngle(corner, p3, 1);
  // A non-zero side puts the marks to the left of the direction of travel, zero to the right. Both
  // legs take the same turn, so the marks stay on one side round the corner.
  double turn = side ? M_PI / 2 : -M_PI / 2;
  double b1 = a1 + turn, b2 = a2 + turn;

  // With s = 1, side = 1, p1 = (0,0), corner = (100,0) and p3 = (100,100), the first mark runs
  // (0,5), (0,0), (8,0), the corner mark (92,0), (100,0), (100,8), and the last one (95,100),
  // (100,100), (100,92).
  AcGePoint3d A1 = moved(p1, 5 * s, b1), A2 = moved(p1, 8 * s, a1);
  AcGePoint3d C1 = moved(corner, 8 * s, a1 + M_PI), C2 = moved(corner, 8 * s, a2);
  AcGePoint3d B1 = moved(p3, 5 * s, b2), B2 = moved(p3, 8 * s, a2 + M_PI);
  AcDbObjectIdArray result;
  double w = 0.5 * s;
  // The corner mark is drawn whatever ticks says; ticks decides only whether the two end marks get
  // their side strokes.
  result.append(addPolyline(points({C1, corner, C2}), w, layer, xdata, db));
  result.append(addPolyline(ticks ? points({A1, p1, A2}) : points({p1, A2}), w, layer, xdata, db));
  result.append(addPolyline(ticks ? points({B1, p3, B2}) : points({p3, B2}), w, layer, xdata, db));

  // labels read from below or from the right, never upside down
  double r1 = (b1 > M_PI ? b1 - M_PI : b1) - M_PI / 2, r2 = (b2 > M_PI ? b2 - M_PI : b2) - M_PI / 2;
  // One label for each mark. The corner belongs to both legs, but its label takes the side
  // direction and rotation of the first leg.
  struct Label {
    AcGePoint3d at;
    double rotation;
  } labels[3] = {{moved(CAcGeo3D::GetLineMidPoint(p1, A2), 4 * s, b1), r1},
                 {moved(corner, 4 * s, b1), r1},
                 {moved(CAcGeo3D::GetLineMidPoint(p3, B2), 4 * s, b2), r2}};
  for (const Label& l : labels)
    result.append(CAcEntAdd::AddText(l.at, label, l.rotation, style, AcDb::kTextCenter, AcDb::kTextVertMid, layer,
                                     xdata, db));
  return result;
}

AcDbObjectIdArray CAcDetail::DrawPD3Line(AcGePoint3d p1, AcGePoint3d corner, AcGePoint3d p3, int ticks, int side,
                                         int number, double s, CAcTextStyle style, AcDbObjectId layer,
                                         const resbuf* xdata, AcDbDatabase* db) {
  return DrawPD3Line(p1, corner, p3, ticks, side, numberText(number), s, style, layer, xdata, db);
}

// ---- Leaders ------------------------------------------------------------------------

AcDbObjectIdArray CAcDetail::DrawLeader(AcGePoint3dArray pts, const CStringArray* upper, const CStringArray* lower,
                                        CAcTextStyle style, AcDbObjectId textLayer, AcDbObjectId lineLayer,
                                        const resbuf* xdata, AcDbDatabase* db) {
  AcDbObjectIdArray result;
  // Three points are needed: arrow end, bend and end of the landing. With fewer nothing is drawn,
  // and points after the third are ignored.
  if (pts.length() < 3) return result;
  AcGePoint3d P0 = pts[0], P1 = pts[1], P2 = pts[2];
  result.append(CAcEntAdd::AddLine(P0, P1, lineLayer, xdata, db));
  result.append(CAcEntAdd::AddLine(P1, P2, lineLayer, xdata, db));

  double h = style.m_dHeight;
  // The texts follow the landing from P1 to P2; the direction of the first segment has no
  // influence on them.
  double theta = CAcGeo3D::GetAngle(P1, P2, 1);
  AcGePoint3d base = P1;
  // texts read from left to right
  if (theta > M_PI / 2 && theta < 3 * M_PI / 2) {
    // For a landing that points left the text starts at its far end and runs back to the bend.
    // With P1 = (0,0) and P2 = (-20,0), theta goes from pi to 0 and the base becomes (-20,0), so
    // the text still lies over the landing.
    base = P2;
    theta -= M_PI;
  }
  // Half a text height of clearance at the start; the overload that takes an angle makes the
  // landing long enough for the same clearance at the end.
  base = moved(base, h / 2, theta);
  // Writes one list of texts as rows, the first entry nearest the landing. Rows are offset along
  // y, and a null list writes nothing.
  auto write = [&](const CStringArray* texts, double first, double step) {
    if (!texts) return;
    for (INT_PTR i = 0; i < texts->GetSize(); ++i) {
      AcGePoint3d at(base.x, base.y + first + i * step, base.z);
      AcDbObjectId id = CAcEntAdd::AddText(at, texts->GetAt(i), theta, style, AcDb::kTextLeft, AcDb::kTextBase,
                                           textLayer, xdata, db);
      if (!id.isNull()) result.append(id);
    }
  };
  // With h = 3 the upper baselines lie at 1, 5 and 9 above the landing and the lower ones at 4, 8
  // and 12 below it. As the lower texts are 3 high, both sides clear the line by 1.
  write(upper, h / 3, 4 * h / 3);
  write(lower, -4 * h / 3, -4 * h / 3);
  return result;
}

AcDbObjectIdArray CAcDetail::DrawLeader(AcGePoint3d p0, AcGePoint3d p1, AcGePoint3d p2, const CStringArray* upper,
                                        const CStringArray* lower, CAcTextStyle style, AcDbObjectId textLayer,
                                        AcDbObjectId lineLayer, const resbuf* xdata, AcDbDatabase* db) {
  return DrawLeader(points({p0, p1, p2}), upper, lower, style, textLayer, lineLayer, xdata, db);
}

AcDbObjectIdArray CAcDetail::DrawLeader(AcGePoint3d p0, AcGePoint3d p1, AcGePoint3d p2, CString upper, CString lower,
                                        CAcTextStyle style, AcDbObjectId textLayer, AcDbObjectId lineLayer,
                                        const resbuf* xdata, AcDbDatabase* db) {
  // The arrays live on this stack frame and are passed by address, which is enough because the
  // texts are written before the call returns.
  CStringArray up, down;
  up.Add(upper);
  down.Add(lower);
  return DrawLeader(p0, p1, p2, &up, &down, style, textLayer, lineLayer, xdata, db);
}

AcDbObjectIdArray CAcDetail::DrawLeader(AcGePoint3d p0, AcGePoint3d p1, double angle, CString upper, CString lower,
                                        CAcTextStyle style, AcDbObjectId textLayer, AcDbObjectId lineLayer,
                                        const resbuf* xdata, AcDbDatabase* db) {
  double h = style.m_dHeight;
  // The landing is sized to the wider text plus one height, half of it for each end. Widths 12 and
  // 8 with h = 3 give 15, and the wider text runs from 1.5 to 13.5. Empty texts measure 0 and
  // leave a landing of length h.
  double landing = std::max(textWidth(upper, style) + h, textWidth(lower, style) + h);
  return DrawLeader(p0, p1, moved(p1, landing, angle), upper, lower, style, textLayer, lineLayer, xdata, db);
}

// ---- Axis codes -----------------------------------------------------------------------

AcDbObjectId CAcDetail::DrawAxisCode(AcDbDatabase* db, AcGePoint3d position, double angle, double radius1,
                                     double radius2, CString code, CAcTextStyle style, AcDbObjectId circleLayer,
                                     AcDbObjectId textLayer, const resbuf* xdata) {
  // Builds a block with the circles and an attribute definition, then inserts it with a matching
  // attribute. The order of closing matters throughout: whatever the database has accepted is
  // closed, whatever it has refused is still owned here and is deleted.
  db = entadd::orWorking(db);
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) {
    AfxMessageBox(L"Blocktable open wrong!", MB_OK);
    return AcDbObjectId();
  }
  auto* block = new AcDbBlockTableRecord;
  // The leading asterisk asks for an anonymous block. The database completes the name, so each
  // call gets a block of its own.
  block->setName(L"*a");
  AcDbObjectId blockId;
  if (table->add(blockId, block) != Acad::eOk) {
    delete block;
    table->close();
    return AcDbObjectId();
  }

  // drawn at 1/800: the reference's scale brings it to size
  const double k = 1.0 / 800;
  // Inside the block everything carries the factor k, and the reference is inserted at scale 800.
  // A radius of 400 is stored as 0.5 and comes out as 400 again, so the two numbers must be
  // changed together.
  double h = style.m_dHeight;
  auto* def = new AcDbAttributeDefinition;
  byLayer(def, db, AcDbObjectId());
  centreText(def, code, h * k, style, textLayer);
  def->setTag(code);
  def->setPrompt(code);
  def->setFieldLength(0);
  def->setPosition(AcGePoint3d(-0.42 * h * k, -0.5 * h * k, 0));
  def->setAlignmentPoint(AcGePoint3d(0.42 * h * k, -0.5 * h * k, 0));
  if (block->appendAcDbEntity(def) == Acad::eOk)
    def->close();
  else
    delete def;
  double radii[2] = {radius1, radius2};
  // Equal radii give a single circle instead of two on top of each other.
  for (int i = 0; i < (radius2 != radius1 ? 2 : 1); ++i) {
    auto* circle = new AcDbCircle(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, radii[i] * k);
    byLayer(circle, db, circleLayer);
    if (block->appendAcDbEntity(circle) == Acad::eOk)
      circle->close();
    else
      delete circle;
  }

  AcDbBlockTableRecord* space = nullptr;
  Acad::ErrorStatus es = table->getAt(CAcOpr::GetCurSpace(db), space, AcDb::kForWrite);
  // The table stays open until the current space has been fetched through it, and is closed before
  // the result is tested so that both outcomes release it.
  table->close();
  if (es != Acad::eOk) {
    AfxMessageBox(L"Blocktable record open wrong!", MB_OK);
    // nothing refers to the block: it goes again
    block->erase();
    block->close();
    return AcDbObjectId();
  }
  block->close();

  // Inserting a reference in code does not create attributes from the definitions, so the visible
  // text is built by hand. It is in drawing units, hence the full height h and the real position,
  // without k.
  auto* attr = new AcDbAttribute;
  attr->setDatabaseDefaults(db);
  attr->setInvisible(false);
  centreText(attr, code, h, style, textLayer);
  attr->setTag(code);
  attr->setFieldLength(0);
  attr->setPosition(position);
  // The text is centred, so this point is the one that fixes where it appears.
  attr->setAlignmentPoint(position);

  auto* ref = new AcDbBlockReference(position, blockId);
  byLayer(ref, db, circleLayer);
  ref->setRotation(0);
  ref->setScaleFactors(AcGeScale3d(800, 800, 800));
  AcDbObjectId refId;
  es = space->appendAcDbEntity(refId, ref);
  space->close();
  if (es != Acad::eOk) {
    // The space refused the reference, so neither object has an owner yet and both are freed here.
    delete ref;
    delete attr;
    return AcDbObjectId();
  }
  // The reference has to be open still for this, so it is closed only after the attribute and the
  // xdata are in.
  if (ref->appendAttribute(attr) == Acad::eOk)
    attr->close();
  else
    delete attr;
  if (xdata) ref->setXData(xdata);
  ref->close();
  // Works from the id, so the reference had to be closed first. The pivot is the insertion point,
  // which therefore stays at position.
  CAcEntOpr::RotateEntity(refId, position, angle);
  return refId;
}

AcDbObjectId CAcDetail::DrawAxisCode(AcDbDatabase* db, AcGePoint3d position, double angle, double radius1,
                                     double radius2, int number, CAcTextStyle style, AcDbObjectId circleLayer,
                                     AcDbObjectId textLayer, const resbuf* xdata) {
  return DrawAxisCode(db, position, angle, radius1, radius2, numberText(number), style, circleLayer, textLayer,
                      xdata);
}

// ---- Drawing titles ---------------------------------------------------------------------

AcDbObjectIdArray CAcDetail::DrawGraphicsName(AcGePoint3d position, double, CString name, CString scale,
                                              CString subTitle, int thinLine, AcDbObjectId thickLayer,
                                              AcDbObjectId thinLayer, AcDbObjectId textLayer, AcDbObjectId textStyle,
                                              double s, AcDbDatabase* db) {
  AcDbObjectIdArray result;
  const double factor = 0.7;
  // Writes one left-aligned text and records its id if it was made; empty texts are filtered out
  // by the callers below.
  auto write = [&](const CString& text, double height, double x, double y) {
    CAcTextStyle style(height, factor, textStyle);
    AcDbObjectId id = CAcEntAdd::AddText(AcGePoint3d(x, y, position.z), text, 0.0, style, AcDb::kTextLeft,
                                         AcDb::kTextBase, textLayer, nullptr, db);
    if (!id.isNull()) result.append(id);
  };
  double W = 4 * s;
  if (!name.IsEmpty()) {
    double w = textWidth(name, 10 * s, factor, textStyle);
    write(name, 10 * s, position.x - w / 2, position.y + 2 * s);
    W = 4 * s + w;
  }
  // Placed from the end of the underline, so W must be final before this line.
  if (!scale.IsEmpty()) write(scale, 6 * s, position.x + W / 2 + 5 * s, position.y + s);
  if (!subTitle.IsEmpty()) {
    double w3 = textWidth(subTitle, 4 * s, factor, textStyle);
    // With a height of 4 * s its top is 2 * s below the thick line, which leaves room for the thin
    // line at s.
    write(subTitle, 4 * s, position.x - w3 / 2, position.y - 6 * s);
  }
  AcGePoint3d right(position.x + W / 2, position.y, 0), left(position.x - W / 2, position.y, 0);
  result.append(addPolyline(points({right, left}), 0.5 * s, thickLayer, nullptr, db));
  if (thinLine) {
    right.y -= s;
    left.y -= s;
    result.append(addPolyline(points({right, left}), 0, thinLayer, nullptr, db));
  }
  return result;
}

// ---- Elevation marks --------------------------------------------------------------------

AcDbObjectIdArray CAcDetail::DrawElevation(AcDbDatabase* db, AcGePoint3d p1, AcGePoint3d p2, CString text, int side,
                                           double s, CAcTextStyle style, AcDbObjectId lineLayer,
                                           AcDbObjectId textLayer, const resbuf* xdata) {
  AcDbObjectIdArray result;
  double theta = CAcGeo3D::GetAngle(p1, p2, 1);
  // A non-zero side puts the mark to the left of the direction p1 to p2, zero to the right.
  double n = side ? theta + M_PI / 2 : theta - M_PI / 2;
  result.append(CAcEntAdd::AddLine(p1, moved(p2, 3 * s, theta), lineLayer, xdata, db, 1.0));
  // R1 and R2 are the upper corners of a triangle standing on p2. With s = 1, p1 = (0,0), p2 =
  // (10,0) and side = 1 they are (7,3) and (13,3), the text starts at (13,3.5), and a text 6 wide
  // puts the end of the shelf at (20.5,3).
  AcGePoint3d R1 = moved(moved(p2, 3 * s, theta + M_PI), 3 * s, n);
  AcGePoint3d R2 = moved(moved(p2, 3 * s, theta), 3 * s, n);

  // When the mark is on the right of the line the text hangs under the shelf, so its baseline goes
  // 3 * s further out than it does on the left.
  AcGePoint3d T = moved(R2, side ? 0.5 * s : 3.5 * s, n);
  double w = textWidth(text, style);
  double rotation = theta;
  AcDb::TextHorzMode mode = AcDb::kTextLeft;
  // turned to read from left to right, from its right end
  if (theta > M_PI / 2 && theta < 3 * M_PI / 2) {
    // Turning the text by half a circle flips it across its baseline, so the baseline is shifted 3
    // * s to keep the text in the same band. Right alignment then lets it run out from R2 along
    // the shelf as before.
    T = moved(T, 3 * s, theta + M_PI / 2);
    rotation = theta - M_PI;
    mode = AcDb::kTextRight;
  }
  result.append(CAcEntAdd::AddText(T, text, rotation, style, mode, AcDb::kTextBase, textLayer, xdata, db));

  AcGePoint3d E = moved(R2, w + 1.5 * s, theta);
  result.append(CAcEntAdd::AddLine(p2, R1, lineLayer, xdata, db, 1.0));
  result.append(CAcEntAdd::AddLine(p2, R2, lineLayer, xdata, db, 1.0));
  result.append(CAcEntAdd::AddLine(R1, E, lineLayer, xdata, db, 1.0));
  return result;
}

// ---- Break lines ---------------------------------------------------------------------------

AcDbObjectId CAcDetail::DrawBreakLine(AcDbDatabase* db, AcGePoint3d p1, AcGePoint3d p2, double s, AcDbObjectId layer,
                                      const resbuf* xdata) {
  double theta = CAcGeo3D::GetAngle(p1, p2, 1), n = theta + M_PI / 2;
  // The line overshoots both points by 3 * s, so even for coinciding points there is room for the
  // zigzag, which takes s on either side of the middle.
  AcGePoint3d S = moved(p1, 3 * s, theta + M_PI), E = moved(p2, 3 * s, theta);
  // With s = 1, p1 = (0,0) and p2 = (20,0) the vertices are (-3,0), (9,0), (9.5,2), (10.5,-2),
  // (11,0) and (23,0).
  AcGePoint3d M = CAcGeo3D::GetLineMidPoint(S, E);
  return addConstantPolyline(points({S, moved(M, -s, theta), moved(moved(M, -0.5 * s, theta), 2 * s, n),
                                     moved(moved(M, 0.5 * s, theta), -2 * s, n), moved(M, s, theta), E}),
                             0, layer, xdata, db);
}
