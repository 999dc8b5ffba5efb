#pragma once
// Plane geometry on the AutoCAD side: point and vector texts, conversions
// between AutoCAD's and Glimmerdock's value types, measurements and
// constructions. Angles are radians, counter-clockwise from the x axis;
// coordinates, slopes and angles share the tolerance 1e-4.
#include <afx.h>
#include <atltypes.h>

#include "JGeometry.h"
#include "PravikExport.h"
#include "acge.h"
#include "adsdef.h"
#include "dbmain.h"

class AcDbCurve;

class PRAVIK_API CAcGeo3D {
public:
  CAcGeo3D() {}
  CAcGeo3D(const CAcGeo3D&) {}
  CAcGeo3D& operator=(const CAcGeo3D&) { return *this; }
  virtual ~CAcGeo3D();

  // ---- Text forms ---------------------------------------------------------
  // "x,y,z", each coordinate printed with "%f" and trimmed of trailing zeros.
  static CString SetAcGePoint3D(AcGePoint3d pt);
  static CString SetAcGeVector3D(AcGeVector3d v);
  // Lenient reading: pieces that are not numbers read 0, missing pieces
  // leave 0, surplus pieces are ignored.
  static AcGePoint3d GetAcGePoint3D(CString text);
  static AcGeVector3d GetAcGeVector3D(CString text);
  // Point texts joined by ":"; an empty list is the empty text.
  static CString SetAcGePoint3D(AcGePoint3dArray& points);
  // Empties points and appends one point per ":" piece; always 1.
  static int GetAcGePoint3D(CString text, AcGePoint3dArray& points);

  // ---- Glimmerdock and AutoCAD types --------------------------------------
  static JPoint3d PointAcGe2J(AcGePoint3d pt);
  static JPoint3dArray PointAcGe2J(AcGePoint3dArray& points);
  static AcGePoint3d PointJ2AcGe(JPoint3d pt);
  static AcGeVector3d PointJ2AcGeVector3d(JPoint3d pt);
  static AcGePoint3dArray PointJ2AcGe(JPoint3dArray& points);
  // Extents to a rectangle (min x, max y, max x, min y); z is dropped.
  static JRect Ac2J(AcDbExtents ext);
  // A rectangle to extents from its lower and upper corners (a cleared
  // rectangle gives extents that are not valid).
  static AcDbExtents J2Ac(JRect rect);
  // Entry [i][j] goes to entry [i][j].
  static JMatrix MatrixAcGe2J(AcGeMatrix3d m);
  static AcGeMatrix3d MatrixJ2AcGe(JMatrix& m);
  static AcGePoint3d Point2dTo3d(AcGePoint2d pt);
  static AcGePoint2d Point3dTo2d(AcGePoint3d pt);
  static void ptAcge2Ads(ads_point& out, AcGePoint3d pt);
  static AcGePoint3d ptAds2Acge3d(const double* pt);

  // ---- Point operations ---------------------------------------------------
  static AcGePoint3d GetLineMidPoint(const AcGePoint3d& p1, const AcGePoint3d& p2);
  static AcGePoint2d GetLineMidPoint(const AcGePoint2d& p1, const AcGePoint2d& p2);
  // (m·p1 + n·p2) / (m + n); weights summing to 0 give the midpoint.
  static AcGePoint3d GetLinePartPoint(const AcGePoint3d& p1, const AcGePoint3d& p2, int m, int n);
  static AcGePoint2d GetLinePartPoint(const AcGePoint2d& p1, const AcGePoint2d& p2, int m, int n);
  // Moves x and y by to - from; z is never changed.
  static void MovePtTo(AcGePoint3d& pt, AcGePoint3d from, AcGePoint3d to);
  static void MovePtTo(AcGePoint2d& pt, AcGePoint2d from, AcGePoint2d to);
  // Moves x and y by dist along angle; z is never changed.
  static void MovePtTo(AcGePoint3d& pt, double dist, double angle);
  static void MovePtTo(AcGePoint2d& pt, double dist, double angle);
  static void SwapPoint(AcGePoint3d& p1, AcGePoint3d& p2);
  static void SwapPoint(AcGePoint2d& p1, AcGePoint2d& p2);
  // The lower corner goes to the second argument and the upper to the
  // third; both keep the first point's z. An empty array changes nothing.
  static void GetPtMaxAndMin(AcGePoint3dArray points, AcGePoint3d& lower, AcGePoint3d& upper);
  // 1 when x, y and z each differ by at most tol.
  static int ComparePoint(AcGePoint3d p1, AcGePoint3d p2, double tol);
  // Keeps the first of equal points (AutoCAD's global tolerance), in order.
  static void RemoveArraySamePoint(AcGePoint3dArray& points);
  // Pass-throughs into Glimmerdock's CGeometry3D (see JGeometry.h for what
  // they compute); outputs it leaves alone stay as they were.
  static int CalcInCircle(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3, double value,
                          AcGePoint3d& out1, AcGePoint3d& out2, AcGePoint3d& out3);
  static int IsLineArcIntersect(AcGePoint3d& out, AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3,
                                double d1, double d2, double d3);

  // ---- Measurements -------------------------------------------------------
  // Distance in XY, or in 3D when withZ is not 0.
  static double GetLength(AcGePoint3d p1, AcGePoint3d p2, int withZ);
  // Direction p1 -> p2 in [0, 2pi) (forward 0: p2 -> p1); differences below
  // 1e-4 count as 0, so equal points have the direction 0.
  static double GetAngle(AcGePoint3d p1, AcGePoint3d p2, int forward);
  // tan of the direction; a vertical direction gives 1e10 and vertical 1.
  static void GetSlope(AcGePoint3d p1, AcGePoint3d p2, double& slope, int& vertical);
  // Unsigned angle at vertex between the arms to p1 and p3, in [0, pi]. An
  // arm shorter than 1e-7 beside a longer one has no direction: 0.
  static double GetAngleFromPt3(AcGePoint3d p1, AcGePoint3d vertex, AcGePoint3d p3);
  // Signed area, positive counter-clockwise; z ignored.
  static double GetAreaFromPt3(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3);
  // 3D distance from p to its foot on the line p1-p2.
  static double GetDistance(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p);
  // 1 on the segment, 0 on the line beyond it, -1 off the line or when the
  // segment has no length.
  static int PtInLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p);
  // 1 left of p1 -> p2, -1 right of it, 0 on the line.
  static int PtUpDownLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p);
  // The farthest pair (first found wins); fewer than two distinct points
  // change nothing.
  static void GetMaxDisPt(AcGePoint3dArray& points, AcGePoint3d& first, AcGePoint3d& second);

  // ---- Constructions ------------------------------------------------------
  // Foot of the perpendicular from p on the line p1-p2 (3D).
  static AcGePoint3d GetUprightPoint(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p);
  static AcGePoint3d GetMirrorPoint(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p);
  // The copy of p1-p2 at distance d, left of p1 -> p2 when left is not 0.
  static void GetParallelLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d& q1, AcGePoint3d& q2, double d,
                              int left);
  // Turns pt about centre (counter-clockwise for a positive angle); the
  // result takes the centre's z.
  static void RotatePoint(AcGePoint3d centre, AcGePoint3d& pt, double angle);
  // The same on window coordinates, whose y grows downward.
  static void RotatePoint(CPoint centre, CPoint& pt, double angle);
  // pt moves away from base by factor; the result takes base's z.
  static void ScalePoint(AcGePoint3d& pt, AcGePoint3d base, double factor);
  static void ScalePoint(AcGePoint2d& pt, AcGePoint2d base, double factor);
  // Kept for its callers; changes nothing.
  static void ExtendLine(AcGePoint3d& p1, AcGePoint3d& p2, double dist, int mode);

  // ---- Intersections, overlaps, arcs --------------------------------------
  // Segment a1-a2 against b1-b2: 1 crossing on both (or parallel touching at
  // an end), 3 on the first only, 4 on the second only, 0 on neither, 2
  // parallel and overlapping (p unchanged), -1 parallel apart (p unchanged).
  static int GetLineInterSect(AcGePoint3d a1, AcGePoint3d a2, AcGePoint3d b1, AcGePoint3d b2, AcGePoint3d& p);
  // 1 when both segments lie on one line; a1-a2 then spans all four ends.
  static int LineLapover(AcGePoint3d& a1, AcGePoint3d& a2, AcGePoint3d b1, AcGePoint3d b2);
  // The polyline segment of the counter-clockwise arc from start to end; a
  // negative bulge on entry asks for the reverse direction. An arc whose
  // ends meet (closer than 1e-4) gives bulge 0. Always 1.
  static int ArcToPoly(AcGePoint3d centre, double radius, double start, double end, AcGePoint3d& p1,
                       AcGePoint3d& p2, double& bulge);
  // The arc of a polyline segment, counter-clockwise from start to end. A
  // straight segment (bulge 0, or one too flat for a finite radius) has no
  // arc: the centre is its midpoint and radius, start and end are 0. Always 1.
  static int PolyToArc(AcGePoint3d p1, AcGePoint3d p2, double bulge, AcGePoint3d& centre, double& radius,
                       double& start, double& end);

  // ---- Sorting and planes -------------------------------------------------
  // By ascending 3D distance from base.
  static void SortPtInLine(AcGePoint3dArray& points, AcGePoint3d base);
  // Counter-clockwise from the start angle of the arc about centre.
  static void SortPtInArc(AcGePoint3dArray& points, AcGePoint3d centre, double start, double end);
  // (p2 - p1) x (p3 - p1).
  static void GetPlaneIJKValue(double& i, double& j, double& k, AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3);
  // The plane a·x + b·y + c·z + d = 0 through the three points.
  static void GetPlaneEquation(double& a, double& b, double& c, double& d, AcGePoint3d p1, AcGePoint3d p2,
                               AcGePoint3d p3);
  // Sets p.z to the plane's height above p and gives it; a vertical plane
  // gives the mean of the three z values.
  static double GetPlanePointZValueByXYPoint(AcGePoint3d& p, AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3);
  // Sets p.z from the three nearest "POINT" blocks of the drawing around p;
  // 0 (p unchanged) when fewer than three lie within 300 units.
  static int GetGcByPoint(AcGePoint3d& p);
  // The points 0.01 units before and after base along the curve; 0 at an
  // open curve's end or without a curve.
  static int GetCurveTwoNearPointByBasePoint(AcGePoint3d& before, AcGePoint3d& after, AcDbCurve* curve,
                                             AcGePoint3d base);
};
