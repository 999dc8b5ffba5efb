#pragma once
// Points, matrices, rectangles and plane geometry of the image model.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include "glimmer_export.h"

class CArchive;
class JMatrix;
class JRect;

// A point or a vector. The text form is three numbers joined by ",".
class GLIMMER_API JPoint3d {
public:
  double x, y, z;

  JPoint3d() : x(0), y(0), z(0) {}
  JPoint3d(double ax, double ay, double az = 0.0) : x(ax), y(ay), z(az) {}

  JPoint3d& operator+=(const JPoint3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  JPoint3d& operator-=(const JPoint3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  JPoint3d& operator*=(double f) { x *= f; y *= f; z *= f; return *this; }
  JPoint3d operator+(const JPoint3d& v) const { return JPoint3d(x + v.x, y + v.y, z + v.z); }
  JPoint3d operator-(const JPoint3d& v) const { return JPoint3d(x - v.x, y - v.y, z - v.z); }
  JPoint3d operator*(double f) const { return JPoint3d(x * f, y * f, z * f); }
  bool operator==(const JPoint3d& p) const { return x == p.x && y == p.y && z == p.z; }
  bool operator!=(const JPoint3d& p) const { return !(*this == p); }

  // Equal within a tolerance on every axis.
  bool isEqualTo(const JPoint3d& p, double tol = 1e-10) const;
  double distanceTo(const JPoint3d& p) const;
  double length() const;
  JPoint3d& transformBy(const JMatrix& m);

  // "x,y,z", each number as %f gives it with trailing zeros (and point)
  // removed: six decimals are kept.
  CString GetDataToString() const;
  // Reads one to three numbers joined by ","; missing ones are 0. Returns 1
  // when the text holds two or three numbers, else 0 (the point then holds
  // what could be read).
  int SetDataByString(const CString& text);
  // Strict form: exactly two or three well-formed numbers, else 0 and the
  // point unchanged.
  int ParseStrict(const CString& text);

  int ESerialize(CArchive& ar);
};

class GLIMMER_API JPoint3dArray : public CArray<JPoint3d, const JPoint3d&> {
public:
  JPoint3dArray() {}
  JPoint3dArray(const JPoint3dArray& src) { Copy(src); }
  JPoint3dArray& operator=(const JPoint3dArray& src) { if (this != &src) Copy(src); return *this; }
  bool operator==(const JPoint3dArray& o) const;
  bool operator!=(const JPoint3dArray& o) const { return !(*this == o); }

  JRect GetRect() const;
  // Points joined by ";".
  CString GetDataToString() const;
  int SetDataByString(const CString& text);
  int ESerialize(CArchive& ar);

  // The list in an XML settings file (any object with the text-list calls
  // SaveAllDataToXML/LoadAllDataToXML(CStringArray&, section, key), passed
  // by value as copies share one document): one item per point in the
  // point's text form "x,y,z" (GetDataToString). Loading refuses (0, list unchanged) an item
  // that is not two or three numbers; a missing list loads empty.
  template <class XmlFile>
  int SaveAllDataToXML(const CString& section, const CString& key, XmlFile file) const {
    CStringArray list;
    for (INT_PTR i = 0; i < GetSize(); ++i) list.Add(GetAt(i).GetDataToString());
    file.SaveAllDataToXML(list, section, key);
    return 1;
  }
  template <class XmlFile>
  int LoadAllDataToXML(const CString& section, const CString& key, XmlFile file) {
    CStringArray list;
    file.LoadAllDataToXML(list, section, key);
    JPoint3dArray pts;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
      JPoint3d p;
      if (!p.ParseStrict(list[i])) return 0;
      pts.Add(p);
    }
    Copy(pts);
    return 1;
  }
};

typedef CArray<double, double> JDoubleArray;

// 4x4 matrix, entry[row][column] as AutoCAD keeps it: a point is a column
// vector, so the translation sits in column 3 and A * B applies B first.
class GLIMMER_API JMatrix {
public:
  double entry[4][4];

  JMatrix();  // identity
  JMatrix& setToIdentity();
  bool isIdentity() const;
  JMatrix operator*(const JMatrix& b) const;
  JMatrix& operator*=(const JMatrix& b) { return *this = *this * b; }
  JMatrix& preMultBy(const JMatrix& left) { return *this = left * *this; }
  JMatrix& postMultBy(const JMatrix& right) { return *this = *this * right; }
  bool operator==(const JMatrix& m) const;
  bool operator!=(const JMatrix& m) const { return !(*this == m); }

  // These replace the matrix with the named transform.
  JMatrix& Translation(const JPoint3d& from, const JPoint3d& to);
  JMatrix& Rotating(const JPoint3d& base, double angle);  // about z, radians
  JMatrix& Scaling(const JPoint3d& base, const JPoint3d& factors);
  JMatrix& Scaling(const JPoint3d& base, double factor);
  JMatrix& Mirroring(const JPoint3d& p1, const JPoint3d& p2);  // axis in XY

  JPoint3d transformPoint(const JPoint3d& p) const;
  JPoint3d transformVector(const JPoint3d& v) const;
  // Determinant of the upper 3x3 (negative for a mirror).
  double det() const;
  // Length factor of the XY part: sqrt(|det of the 2x2|).
  double scale2d() const;

  int ESerialize(CArchive& ar);
};

// A rectangle of the drawing: y grows upward, so top >= bottom. A cleared
// rectangle is empty (left > right) and grows with add.
class GLIMMER_API JRect {
public:
  double left, top, right, bottom;

  JRect();  // cleared
  JRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
  JRect(const JPoint3d& p1, const JPoint3d& p2);
  explicit JRect(const RECT& rc);

  bool operator==(const JRect& r) const;
  bool operator!=(const JRect& r) const { return !(*this == r); }

  void clear();
  int isValid() const;      // not cleared (a point is valid)
  int isValidRect() const;  // valid with some width or height
  double Width() const;
  double Height() const;
  JPoint3d minPoint() const { return JPoint3d(left, bottom, 0); }
  JPoint3d maxPoint() const { return JPoint3d(right, top, 0); }
  JPoint3d CenterPoint() const { return JPoint3d((left + right) / 2, (top + bottom) / 2, 0); }
  JRect& add(const JPoint3d& p);
  JRect& add(const JRect& r);
  JRect& Normalize();  // swaps so that left <= right and bottom <= top
  JRect& Inflate(double d);
  JRect& Offset(double dx, double dy);
  int IsIntersect(const JRect& r) const;  // overlap, edges included
  int IsPtIn(const JPoint3d& p) const;
  int IsContain(const JRect& r) const;
  JRect& transformBy(const JMatrix& m);  // extent of the four moved corners
  RECT GetCRect() const;                  // truncated to LONG

  // "left,top,right,bottom"; a cleared rectangle gives "".
  CString GetDataToString() const;
  int SetDataByString(const CString& text);
  int ESerialize(CArchive& ar);
};

// Plane and space helpers. Angles in radians.
class GLIMMER_API CGeometry3D {
public:
  // Distance of two points: b3d nonzero measures in 3D, else in XY.
  static double GetLength(const JPoint3d& p, const JPoint3d& q, int b3d = 1);
  // Angle of the direction p -> q in the XY plane, in [0, 2pi).
  static double GetAngle(const JPoint3d& p, const JPoint3d& q);
  static double FixAngle(double a);  // into [0, 2pi)
  static void MovePtTo(JPoint3d& p, double dist, double angle);
  // Crossing of line p1-p2 with line p3-p4: 1 both segments hold it, 3 only
  // the first, 4 only the second, 0 neither (also for parallel lines, with
  // out unchanged).
  static int GetLineInterSect(const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& p3,
                              const JPoint3d& p4, JPoint3d& out);
  // Does segment p1-p2 cross the arc (centre, radius, start, end, ccw)?
  static int IsLineArcIntersect(const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& centre,
                                double radius, double startAngle, double endAngle);
  // Circle through three points; 0 when they are on one line.
  static int CalcInCircle(const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& p3,
                          JPoint3d& centre, double& radius);
  // The corner fillet: the circle of radius `radius` tangent to the lines
  // p1-p2 and p2-p3, inside the corner at p2. Gives its centre, the tangent
  // point on p1-p2 and the tangent point on p2-p3 (in XY, with p2's z; a
  // tangent point may lie beyond p1 or p3 when the arm is short). 0 with the
  // outputs unchanged when an arm has no length, the three points lie on one
  // line or the radius is not above 0.
  static int CalcInCircle(const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& p3, double radius,
                          JPoint3d& centre, JPoint3d& tangent1, JPoint3d& tangent2);
  // Where segment p1-p2 crosses the arc of that centre and radius running
  // counter-clockwise from startAngle to endAngle (XY, ends of both
  // included): 1 and out the crossing nearest p1 (z taken along the
  // segment), else 0 with out unchanged.
  static int IsLineArcIntersect(JPoint3d& out, const JPoint3d& p1, const JPoint3d& p2,
                                const JPoint3d& centre, double radius, double startAngle,
                                double endAngle);
  // Distance from p to segment a-b, and the closest point on it.
  static double PointToSegment(const JPoint3d& p, const JPoint3d& a, const JPoint3d& b,
                               JPoint3d* closest = nullptr);
};

// Shortest text for a double that reads back to the same value ("-0" is "0").
GLIMMER_API CString JFormatNumber(double v);
// Fixed decimals with trailing zeros and a trailing point removed.
GLIMMER_API CString JFormatTrim(double v, int decimals = 6);
// A whole, finite number (blanks around allowed); 0 and v unchanged otherwise.
GLIMMER_API int JParseNumber(const CString& text, double& v);
