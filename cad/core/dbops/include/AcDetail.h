#pragma once
// CAcDetail: the annotation symbols of detail drawings drawn as plain
// entities from a few points, a size s and a text style: a name block under
// graphics, section cut lines, leaders, axis codes, drawing titles,
// elevation marks and break lines. Every entity gets the layer given and the
// caller's xdata (an axis code: its block reference alone). A null database
// is the working one. h is the style's text height.
#include <afx.h>
#include <afxtempl.h>

#include "AcTextStyle.h"
#include "PravikExport.h"
#include "acarray.h"
#include "acge.h"
#include "adsdef.h"
#include "dbmain.h"
#include "gept3dar.h"

class PRAVIK_API CAcDetail {
public:
  CAcDetail() {}
  virtual ~CAcDetail();

  // The lines of name (split at "\r\n") centred one under the other and
  // underlined, set against the box of the graphics: hAlign 0 left, 2 right,
  // else centred; vAlign 0 above, 2 below, else across the middle. The text
  // ids in line order (null for an empty line), then the underline. The
  // second text is not used.
  static AcDbObjectIdArray AddGraphName(CString name, CString unused, double gap, AcDbObjectIdArray& graphics,
                                        int hAlign, int vAlign, CAcTextStyle style, AcDbObjectId layer,
                                        AcDbDatabase* db);

  // The end marks of a straight cut p1-p2 seen from the side of sidePoint
  // (a side point on the cut: the left of the cut), with ticks when ticks is
  // not 0, and the label at both ends: [mark at p1, mark at p2, label at p1,
  // label at p2].
  static AcDbObjectIdArray DrawPDLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d sidePoint, int ticks,
                                      CString label, double s, CAcTextStyle style, AcDbObjectId layer,
                                      const resbuf* xdata, AcDbDatabase* db);
  static AcDbObjectIdArray DrawPDLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d sidePoint, int ticks, int number,
                                      double s, CAcTextStyle style, AcDbObjectId layer, const resbuf* xdata,
                                      AcDbDatabase* db);
  // A cut turning at corner, seen from the left (side not 0) or the right:
  // [corner mark, mark at p1, mark at p3, label at p1, at the corner, at p3].
  static AcDbObjectIdArray DrawPD3Line(AcGePoint3d p1, AcGePoint3d corner, AcGePoint3d p3, int ticks, int side,
                                       CString label, double s, CAcTextStyle style, AcDbObjectId layer,
                                       const resbuf* xdata, AcDbDatabase* db);
  static AcDbObjectIdArray DrawPD3Line(AcGePoint3d p1, AcGePoint3d corner, AcGePoint3d p3, int ticks, int side,
                                       int number, double s, CAcTextStyle style, AcDbObjectId layer,
                                       const resbuf* xdata, AcDbDatabase* db);

  // Two lines through the first three points, texts stacked above (upper)
  // and below (lower) the landing, reading left to right: [the two lines,
  // upper texts, lower texts]. Empty texts keep their place and draw
  // nothing; fewer than three points draw nothing.
  static AcDbObjectIdArray DrawLeader(AcGePoint3dArray points, const CStringArray* upper, const CStringArray* lower,
                                      CAcTextStyle style, AcDbObjectId textLayer, AcDbObjectId lineLayer,
                                      const resbuf* xdata, AcDbDatabase* db);
  static AcDbObjectIdArray DrawLeader(AcGePoint3d p0, AcGePoint3d p1, AcGePoint3d p2, const CStringArray* upper,
                                      const CStringArray* lower, CAcTextStyle style, AcDbObjectId textLayer,
                                      AcDbObjectId lineLayer, const resbuf* xdata, AcDbDatabase* db);
  static AcDbObjectIdArray DrawLeader(AcGePoint3d p0, AcGePoint3d p1, AcGePoint3d p2, CString upper, CString lower,
                                      CAcTextStyle style, AcDbObjectId textLayer, AcDbObjectId lineLayer,
                                      const resbuf* xdata, AcDbDatabase* db);
  // The landing runs from p1 along angle, as long as the wider text plus h.
  static AcDbObjectIdArray DrawLeader(AcGePoint3d p0, AcGePoint3d p1, double angle, CString upper, CString lower,
                                      CAcTextStyle style, AcDbObjectId textLayer, AcDbObjectId lineLayer,
                                      const resbuf* xdata, AcDbDatabase* db);

  // A circle of radius1 (and one of radius2 when it differs) with the code
  // in it: an anonymous block drawn at 1/800 holding an attribute
  // definition, referenced at scale 800 with its attribute and turned by
  // angle about the position. The reference's id; null when the block table
  // or the space does not open (told in a message box).
  static AcDbObjectId DrawAxisCode(AcDbDatabase* db, AcGePoint3d position, double angle, double radius1,
                                   double radius2, CString code, CAcTextStyle style, AcDbObjectId circleLayer,
                                   AcDbObjectId textLayer, const resbuf* xdata);
  static AcDbObjectId DrawAxisCode(AcDbDatabase* db, AcGePoint3d position, double angle, double radius1,
                                   double radius2, int number, CAcTextStyle style, AcDbObjectId circleLayer,
                                   AcDbObjectId textLayer, const resbuf* xdata);

  // A drawing title over a thick line (and a thin one under it when thinLine
  // is not 0), centred on position: [name, scale, sub-title (those not
  // empty), thick line, thin line]. No xdata. The double is not used.
  static AcDbObjectIdArray DrawGraphicsName(AcGePoint3d position, double unused, CString name, CString scale,
                                            CString subTitle, int thinLine, AcDbObjectId thickLayer,
                                            AcDbObjectId thinLayer, AcDbObjectId textLayer, AcDbObjectId textStyle,
                                            double s, AcDbDatabase* db);

  // An elevation mark for p1 with its tip at p2, text on the left (side not
  // 0) or the right: [leader, text, the triangle's two sides, top line].
  static AcDbObjectIdArray DrawElevation(AcDbDatabase* db, AcGePoint3d p1, AcGePoint3d p2, CString text, int side,
                                         double s, CAcTextStyle style, AcDbObjectId lineLayer,
                                         AcDbObjectId textLayer, const resbuf* xdata);

  // A break line over p1-p2, running 3s past both ends, with its zigzag in
  // the middle: one polyline of six vertices.
  static AcDbObjectId DrawBreakLine(AcDbDatabase* db, AcGePoint3d p1, AcGePoint3d p2, double s, AcDbObjectId layer,
                                    const resbuf* xdata);
};
