// CAcEntAdd: the dimension kinds.
#include "AcEntAdd.h"
#include "AcEntAddImpl.h"
#include "AcGeo3D.h"
#include "dbdim.h"

using namespace entadd;

namespace {
// Extension line points no farther apart than this leave nothing to measure, and the aligned and
// rotated kinds refuse them.
const double kTol = 1e-4;

// Hands back the same pointer in its own type, so a Create method can build, dress and return in
// one expression. The dimension must not be null; callers test the layer beforehand.
template <class Dim>
Dim* dress(Dim* dim, AcDbObjectId layer, const resbuf* xdata) {
  dim->setLayer(layer);
  if (xdata) dim->setXData(xdata);
  return dim;
}
}  // namespace

AcDbAlignedDimension* CAcEntAdd::CreateAlignedDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                                        const AcGePoint3d& dimLine, const wchar_t* text,
                                                        AcDbObjectId layer, AcDbObjectId style,
                                                        const resbuf* xdata) {
  // An aligned dimension takes its direction from these two points, so they must be apart. The
  // dimension returned is in no drawing and belongs to the caller.
  if (CAcGeo3D::GetLength(xLine1, xLine2, 1) <= kTol || refusedLayer(layer)) return nullptr;
  auto* dim = new AcDbAlignedDimension;
  dim->setXLine1Point(xLine1);
  dim->setXLine2Point(xLine2);
  dim->setDimLinePoint(dimLine);
  dim->setLayer(layer);
  dim->setDimensionText(text);
  dim->setDimensionStyle(style);
  if (xdata) dim->setXData(xdata);
  return dim;
}

// Passes no xdata to the Create call and gives it to finish instead, so it is set once. A refused
// dimension arrives at finish as null and comes out as a null id.
AcDbObjectId CAcEntAdd::AddAlignedDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                            const AcGePoint3d& dimLine, const wchar_t* text, AcDbObjectId layer,
                                            AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db) {
  // the xdata goes on after the append
  return finish(CreateAlignedDimension(xLine1, xLine2, dimLine, text, layer, style, nullptr), db, xdata);
}

// rotation, in radians, is the direction in which the distance is measured. For the points (0, 0)
// and (3, 4), rotation 0 measures 3 and M_PI / 2 measures 4, while an aligned dimension would
// measure 5.
AcDbRotatedDimension* CAcEntAdd::CreateRotateDimension(double rotation, const AcGePoint3d& xLine1,
                                                       const AcGePoint3d& xLine2, const AcGePoint3d& dimLine,
                                                       const wchar_t* text, AcDbObjectId layer,
                                                       AcDbObjectId style, const resbuf* xdata) {
  if (CAcGeo3D::GetLength(xLine1, xLine2, 1) <= kTol || refusedLayer(layer)) return nullptr;
  auto* dim = new AcDbRotatedDimension(rotation, xLine1, xLine2, dimLine, text, style);
  // The constructor has made the dimension refer to the style; this also takes the style's
  // dimension variables onto the dimension itself.
  dim->setDimstyleData(style);
  return dress(dim, layer, xdata);
}

AcDbObjectId CAcEntAdd::AddRotateDimension(double rotation, const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                           const AcGePoint3d& dimLine, const wchar_t* text, AcDbObjectId layer,
                                           AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db) {
  // Repeats the tests of CreateRotateDimension instead of calling it, because the database
  // defaults have to go in between construction and style data. Testing before the new leaves
  // nothing to free on refusal.
  if (CAcGeo3D::GetLength(xLine1, xLine2, 1) <= kTol || refusedLayer(layer)) return AcDbObjectId();
  db = orWorking(db);
  auto* dim = new AcDbRotatedDimension(rotation, xLine1, xLine2, dimLine, text, style);
  // The defaults include the current layer. The layer asked for is set later, in dress, and so
  // replaces it.
  dim->setDatabaseDefaults(db);
  dim->setDimstyleData(style);
  AcDbObjectId id = appendOpen(dim, db);
  // Only after a good append: with a null id appendOpen has already deleted dim, and the pointer
  // must not be used. On success the dimension is still open, so it is closed here.
  if (!id.isNull()) dress(dim, layer, xdata)->close();
  return id;
}

// Without a rotation of its own this overload measures along the line from xLine1 to xLine2. The
// points (0, 0) and (3, 4) therefore give 5, as an aligned dimension would. Coinciding points are
// refused by the overload it calls.
AcDbRotatedDimension* CAcEntAdd::CreateRotateDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                                       const AcGePoint3d& dimLine, const wchar_t* text,
                                                       AcDbObjectId layer, AcDbObjectId style,
                                                       const resbuf* xdata) {
  return CreateRotateDimension(CAcGeo3D::GetAngle(xLine1, xLine2, 1), xLine1, xLine2, dimLine, text, layer, style,
                               xdata);
}

// Takes the rotation from the two points as the matching Create overload does, but goes through
// the adding overload, so the database defaults are applied too.
AcDbObjectId CAcEntAdd::AddRotateDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                           const AcGePoint3d& dimLine, const wchar_t* text, AcDbObjectId layer,
                                           AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db) {
  return AddRotateDimension(CAcGeo3D::GetAngle(xLine1, xLine2, 1), xLine1, xLine2, dimLine, text, layer, style,
                            xdata, db);
}

// The measured radius is the distance from centre to chordPoint, and the leader runs on from
// chordPoint by leaderLength. The database argument is ignored; it has no name for that reason.
AcDbRadialDimension* CAcEntAdd::CreateRadialDimension(const AcGePoint3d& centre, const AcGePoint3d& chordPoint,
                                                      double leaderLength, CString text, AcDbObjectId layer,
                                                      AcDbObjectId style, const resbuf* xdata, AcDbDatabase*) {
  if (refusedLayer(layer)) return nullptr;
  return dress(new AcDbRadialDimension(centre, chordPoint, leaderLength, text, style), layer, xdata);
}

AcDbObjectId CAcEntAdd::AddRadialDimension(const AcGePoint3d& centre, const AcGePoint3d& chordPoint,
                                           double leaderLength, CString text, AcDbObjectId layer,
                                           AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db) {
  // The xdata is set during creation here, so finish gets none. The same holds for the diametric
  // and angular kinds below, unlike the aligned one.
  return finish(CreateRadialDimension(centre, chordPoint, leaderLength, text, layer, style, xdata, db),
                orWorking(db), nullptr);
}

AcDbDiametricDimension* CAcEntAdd::CreateDiametricDimension(const AcGePoint3d& centre,
                                                            const AcGePoint3d& chordPoint, double leaderLength,
                                                            CString text, AcDbObjectId layer, AcDbObjectId style,
                                                            const resbuf* xdata) {
  if (refusedLayer(layer)) return nullptr;
  // The constructor wants the two ends of a diameter, but the caller supplies the centre and one
  // end. The other end is found by going from the centre the same distance the opposite way:
  // centre (0, 0) and chordPoint (3, 0) give far = (-3, 0), and the dimension measures 6.
  AcGePoint3d far = centre;
  CAcGeo3D::MovePtTo(far, CAcGeo3D::GetLength(centre, chordPoint, 1),
                     CAcGeo3D::GetAngle(centre, chordPoint, 1) + M_PI);
  return dress(new AcDbDiametricDimension(chordPoint, far, leaderLength, text, style), layer, xdata);
}

AcDbObjectId CAcEntAdd::AddDiametricDimension(const AcGePoint3d& centre, const AcGePoint3d& chordPoint,
                                              double leaderLength, CString text, AcDbObjectId layer,
                                              AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db) {
  // A refused layer makes the Create call return null, which finish turns into a null id.
  return finish(CreateDiametricDimension(centre, chordPoint, leaderLength, text, layer, style, xdata),
                orWorking(db), nullptr);
}

// Each line is given by two points and the lines need not touch, since the angle is taken where
// they would meet. arcPoint lies on the dimension arc and so decides which of the angles between
// the lines is measured.
AcDb2LineAngularDimension* CAcEntAdd::CreateAngleDimension(const AcGePoint3d& line1Start,
                                                           const AcGePoint3d& line1End,
                                                           const AcGePoint3d& line2Start,
                                                           const AcGePoint3d& line2End, const AcGePoint3d& arcPoint,
                                                           CString text, AcDbObjectId layer, AcDbObjectId style,
                                                           const resbuf* xdata) {
  if (refusedLayer(layer)) return nullptr;
  return dress(new AcDb2LineAngularDimension(line1Start, line1End, line2Start, line2End, arcPoint, text, style),
               layer, xdata);
}

AcDbObjectId CAcEntAdd::AddAngleDimension(const AcGePoint3d& line1Start, const AcGePoint3d& line1End,
                                          const AcGePoint3d& line2Start, const AcGePoint3d& line2End,
                                          const AcGePoint3d& arcPoint, CString text, AcDbObjectId layer,
                                          AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db) {
  // The five points select the two-line overload of CreateAngleDimension; with four points the
  // three-point overload is meant.
  return finish(CreateAngleDimension(line1Start, line1End, line2Start, line2End, arcPoint, text, layer, style, xdata),
                orWorking(db), nullptr);
}

// Here the corner of the angle is given directly as centre. The arc passes through arcPoint: with
// centre (0, 0), point1 (1, 0) and point2 (0, 1), an arcPoint of (1, 1) measures 90 degrees and
// one of (-1, -1) measures 270.
AcDb3PointAngularDimension* CAcEntAdd::CreateAngleDimension(const AcGePoint3d& centre, const AcGePoint3d& point1,
                                                            const AcGePoint3d& point2, const AcGePoint3d& arcPoint,
                                                            CString text, AcDbObjectId layer, AcDbObjectId style,
                                                            const resbuf* xdata) {
  if (refusedLayer(layer)) return nullptr;
  return dress(new AcDb3PointAngularDimension(centre, point1, point2, arcPoint, text, style), layer, xdata);
}

AcDbObjectId CAcEntAdd::AddAngleDimension(const AcGePoint3d& centre, const AcGePoint3d& point1,
                                          const AcGePoint3d& point2, const AcGePoint3d& arcPoint, CString text,
                                          AcDbObjectId layer, AcDbObjectId style, const resbuf* xdata,
                                          AcDbDatabase* db) {
  // finish closes the dimension after the append, so the caller gets an id and no open object.
  return finish(CreateAngleDimension(centre, point1, point2, arcPoint, text, layer, style, xdata), orWorking(db),
                nullptr);
}
