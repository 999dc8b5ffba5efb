#pragma once
// CAcEntAdd: static operations that put new entities into a drawing. "Add"
// members build an entity, give it its layer, append it to the current space
// of the database (null: the working one), attach the xdata, close it and
// answer its id; "Create" members answer an entity in no drawing that the
// caller owns. Refused input creates nothing: the null id or a null pointer.
// Lengths closer than 1e-4 count as none.
#include <afx.h>
#include <afxtempl.h>

#include "AcTextStyle.h"
#include "PravikExport.h"
#include "acarray.h"
#include "acge.h"
#include "adsdef.h"
#include "dbents.h"
#include "gedblar.h"
#include "gept3dar.h"

class CDoubleArray;
class AcDbDimension;
class AcDbAlignedDimension;
class AcDbRotatedDimension;
class AcDbRadialDimension;
class AcDbDiametricDimension;
class AcDb2LineAngularDimension;
class AcDb3PointAngularDimension;

class PRAVIK_API CAcEntAdd {
public:
  CAcEntAdd() {}
  virtual ~CAcEntAdd();

  // ---- Appending ----------------------------------------------------------
  // Into the current space; closed when close is not 0. A failed append
  // answers the null id and leaves the entity to the caller (the other
  // members delete theirs).
  static AcDbObjectId AddEntity(AcDbEntity* entity, AcDbDatabase* db, int close);
  // One id per entity, null where its append failed.
  static AcDbObjectIdArray AddEntity(CArray<AcDbEntity*, AcDbEntity*>& entities, AcDbDatabase* db, int close);
  static AcDbObjectIdArray AddEntity(AcDbVoidPtrArray& entities, AcDbDatabase* db, int close);

  // ---- Lines, points, circles, arcs, polylines ----------------------------
  static AcDbLine* CreateLine(AcGePoint3d start, AcGePoint3d end, AcDbObjectId layer, const resbuf* xdata,
                              double linetypeScale = 1.0);
  static AcDbLine* CreateLine(AcGePoint3d start, double length, double angle, AcDbObjectId layer,
                              const resbuf* xdata, double linetypeScale = 1.0);
  static AcDbObjectId AddLine(AcGePoint3d start, AcGePoint3d end, AcDbObjectId layer, const resbuf* xdata,
                              AcDbDatabase* db, double linetypeScale = 1.0);
  static AcDbObjectId AddLine(AcGePoint3d start, double length, double angle, AcDbObjectId layer,
                              const resbuf* xdata, AcDbDatabase* db, double linetypeScale = 1.0);
  static AcDbObjectId AddPoint(AcGePoint3d position, AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db);
  static AcDbPoint* CreatePoint(AcGePoint3d position, AcDbObjectId layer, const resbuf* xdata);
  static AcDbObjectId AddCircle(AcGePoint3d centre, double radius, AcDbObjectId layer, const resbuf* xdata,
                                AcDbDatabase* db);
  static AcDbObjectId AddArc(AcGePoint3d centre, double radius, double startAngle, double endAngle,
                             AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db);
  static AcDbObjectId AddArc(AcGePoint3d centre, double radius, AcGePoint3d startPoint, AcGePoint3d endPoint,
                             AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db);
  static AcDbObjectId AddPolyLine(AcGePoint3dArray points, int closed, double width, AcDbObjectId layer,
                                  const resbuf* xdata, AcDbDatabase* db, double linetypeScale = 1.0);
  // Fewer than 3 sides: the null id.
  static AcDbObjectId AddPolygon(AcGePoint3d centre, int sides, double radius, double rotation,
                                 AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db);
  // A ring of two half-circle segments; the int is not used.
  static AcDbObjectId AddCirLoop(AcGePoint3d centre, double radius, double width, AcDbObjectId layer,
                                 const resbuf* xdata, AcDbDatabase* db, double angle, int,
                                 double linetypeScale = 1.0);
  // Four lines: top, left, right, bottom (for angle 0).
  static AcDbObjectIdArray AddRect(AcGePoint3d centre, double width, double height, double angle,
                                   AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db);

  // ---- Texts (an empty text creates nothing) ------------------------------
  static AcDbObjectId AddText(AcGePoint3d point, CString text, double rotation, CAcTextStyle style,
                              AcDb::TextHorzMode horizontal, AcDb::TextVertMode vertical, AcDbObjectId layer,
                              const resbuf* xdata, AcDbDatabase* db);
  static AcDbObjectId AddText(AcGePoint3d point, CString text, CAcTextStyle style, AcDb::TextHorzMode horizontal,
                              AcDb::TextVertMode vertical, AcDbObjectId layer, const resbuf* xdata,
                              AcDbDatabase* db);
  static AcDbText* CreateText(AcGePoint3d point, CString text, double rotation, CAcTextStyle style,
                              AcDb::TextHorzMode horizontal, AcDb::TextVertMode vertical, AcDbObjectId layer,
                              const resbuf* xdata);
  static AcDbText* CreateText(AcGePoint3d point, CString text, CAcTextStyle style, AcDb::TextHorzMode horizontal,
                              AcDb::TextVertMode vertical, AcDbObjectId layer, const resbuf* xdata);
  static AcDbObjectId AddMText(AcGePoint3d location, CString text, CAcTextStyle style, AcDbObjectId layer,
                               const resbuf* xdata, AcDbDatabase* db);

  // ---- Hatches and line types ---------------------------------------------
  // One loop through the points; an empty pattern is "SOLID".
  static AcDbObjectId AddHatch(AcGePoint3dArray points, CString pattern, double scale, double angle,
                               AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db);
  // Bulge i bends the edge from point i to the next (the last to the first).
  static AcDbObjectId AddHatch(AcGePoint3dArray points, const CDoubleArray& bulges, CString pattern, double scale,
                               double angle, AcDbObjectId layer, const resbuf* xdata, AcDbDatabase* db);
  // Found by name or loaded from "acadiso.lin"; null when neither works.
  static AcDbObjectId AddLineType(AcDbDatabase* db, CString name);

  // ---- Dimensions ---------------------------------------------------------
  static AcDbObjectId AddAlignedDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                          const AcGePoint3d& dimLine, const wchar_t* text, AcDbObjectId layer,
                                          AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db);
  static AcDbAlignedDimension* CreateAlignedDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                                      const AcGePoint3d& dimLine, const wchar_t* text,
                                                      AcDbObjectId layer, AcDbObjectId style, const resbuf* xdata);
  static AcDbObjectId AddRotateDimension(double rotation, const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                         const AcGePoint3d& dimLine, const wchar_t* text, AcDbObjectId layer,
                                         AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db);
  static AcDbRotatedDimension* CreateRotateDimension(double rotation, const AcGePoint3d& xLine1,
                                                     const AcGePoint3d& xLine2, const AcGePoint3d& dimLine,
                                                     const wchar_t* text, AcDbObjectId layer, AcDbObjectId style,
                                                     const resbuf* xdata);
  // Rotated along the direction from the first to the second point.
  static AcDbObjectId AddRotateDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                         const AcGePoint3d& dimLine, const wchar_t* text, AcDbObjectId layer,
                                         AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db);
  static AcDbRotatedDimension* CreateRotateDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                                                     const AcGePoint3d& dimLine, const wchar_t* text,
                                                     AcDbObjectId layer, AcDbObjectId style, const resbuf* xdata);
  static AcDbObjectId AddRadialDimension(const AcGePoint3d& centre, const AcGePoint3d& chordPoint,
                                         double leaderLength, CString text, AcDbObjectId layer,
                                         AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db);
  // The database is not used.
  static AcDbRadialDimension* CreateRadialDimension(const AcGePoint3d& centre, const AcGePoint3d& chordPoint,
                                                    double leaderLength, CString text, AcDbObjectId layer,
                                                    AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db);
  // The far chord point is the chord point mirrored through the centre.
  static AcDbObjectId AddDiametricDimension(const AcGePoint3d& centre, const AcGePoint3d& chordPoint,
                                            double leaderLength, CString text, AcDbObjectId layer,
                                            AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db);
  static AcDbDiametricDimension* CreateDiametricDimension(const AcGePoint3d& centre, const AcGePoint3d& chordPoint,
                                                          double leaderLength, CString text, AcDbObjectId layer,
                                                          AcDbObjectId style, const resbuf* xdata);
  static AcDbObjectId AddAngleDimension(const AcGePoint3d& line1Start, const AcGePoint3d& line1End,
                                        const AcGePoint3d& line2Start, const AcGePoint3d& line2End,
                                        const AcGePoint3d& arcPoint, CString text, AcDbObjectId layer,
                                        AcDbObjectId style, const resbuf* xdata, AcDbDatabase* db);
  static AcDb2LineAngularDimension* CreateAngleDimension(const AcGePoint3d& line1Start, const AcGePoint3d& line1End,
                                                         const AcGePoint3d& line2Start, const AcGePoint3d& line2End,
                                                         const AcGePoint3d& arcPoint, CString text,
                                                         AcDbObjectId layer, AcDbObjectId style,
                                                         const resbuf* xdata);
  static AcDbObjectId AddAngleDimension(const AcGePoint3d& centre, const AcGePoint3d& point1,
                                        const AcGePoint3d& point2, const AcGePoint3d& arcPoint, CString text,
                                        AcDbObjectId layer, AcDbObjectId style, const resbuf* xdata,
                                        AcDbDatabase* db);
  static AcDb3PointAngularDimension* CreateAngleDimension(const AcGePoint3d& centre, const AcGePoint3d& point1,
                                                          const AcGePoint3d& point2, const AcGePoint3d& arcPoint,
                                                          CString text, AcDbObjectId layer, AcDbObjectId style,
                                                          const resbuf* xdata);

  // ---- Groups, clip boundaries and anonymous blocks -----------------------
  // A group of the ids under the name (the suite's own: "*a", unnamed); null
  // ids are first removed from the caller's list. Null when no id is left
  // or the group dictionary does not open.
  static AcDbObjectId AddGroup(AcDbObjectIdArray& ids, AcDbDatabase* database, CString name);
  // An open polyline through the points' x and y into the working drawing's
  // current space (no layer, no xdata); id null on failure. The bulge list
  // holds one bulge per point at least.
  static void DrawPolyline(AcGePoint3dArray points, AcGeDoubleArray bulges, AcDbObjectId& id);
  static void DrawPolyline(AcGePoint3dArray points, AcDbObjectId& id);
  // Clips the block reference by the polygon (drawing coordinates); silent
  // when the reference does not open or the filter is refused.
  static void AddClipBound(AcDbObjectId blockRef, AcGePoint3dArray boundary);
  // An anonymous block ("*U") of deep clones of the entities, moved so that
  // the midpoint of the corners is its origin, and one reference to it at
  // the insertion point with scales (x, y, x), clipped when clip is not 0.
  // Null when the block table does not open or the block is refused.
  static AcDbObjectId MakeNonameBlkNew(AcDbObjectIdArray ids, AcGePoint3d corner1, AcGePoint3d corner2,
                                       AcGePoint3d insertion, double xScale, double yScale, int clip,
                                       AcGePoint3dArray clipBoundary);
  // A clipped, rotated and scaled copy of everything inside or crossing the
  // outline, as one reference whose block is centred on the outline's box.
  // Null, with nothing changed, for an outline without area.
  static AcDbObjectId ReduceGraph(AcGePoint3dArray outline, AcGePoint3d insertion, double rotation, double scale);
};
