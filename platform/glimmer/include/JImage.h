#pragma once
// The image model: one class per kind and the owning image list.
#include <afxcoll.h>

#include "JGeometry.h"
#include "JStyle.h"

class JImageArray;
class JImage;
struct JDrawContext;
class CDC;

// An owning list of images. Ownership rule (one rule for every caller):
// - the list deletes its images in Reset, RemoveImage and its destructor;
// - Add (the CArray one) hands an image over to the list;
// - Append(list) and copy/assignment append CLONES: the source keeps its
//   images, so two lists never hold the same pointer through Append;
// - AppendOwn(list) moves the pointers over and empties the source, for
//   callers that build a temporary list only to hand its images on;
// - SetSize(0)/RemoveAll (CArray) forget the pointers without deleting: only
//   for pointers that another owner still holds.
class GLIMMER_API JImageArray : public CArray<JImage*, JImage*> {
public:
  JImageArray() {}
  JImageArray(const JImageArray& src);
  JImageArray& operator=(const JImageArray& src);
  virtual ~JImageArray();

  void Reset();  // deletes every image and empties the list
  INT_PTR Append(const JImageArray& src);
  INT_PTR AppendOwn(JImageArray& src);
  void Copy(const JImageArray& src) { *this = src; }  // clones, as assignment
  void RemoveImage(INT_PTR i);  // deletes the image and removes it

  JImage* OpenId(int id) const;  // the image with that id, or null
  JRect GetRect(int bVisibleOnly = 1) const;
  int transformBy(const JMatrix& m);
  bool IsEqual(const JImageArray& o) const;

  // Paints the images into a device context: the window rectangle of the
  // drawing is fitted into the target rectangle (logical units of the DC)
  // with the alignments (0 left/top, 1 centre, 2 right/bottom), then
  // enlarged by scale (<= 0 counts as 1). The whole target is painted with
  // the background of the colour mode: 0 colour on black, 1 colour on
  // white, 2 white on black, 3 black on white (2 and 3 draw no colour).
  // unit is the callers' unit of measure; line widths follow the drawing.
  // Returns 1 (0 without a DC); *pResult (if given) receives 1 when some
  // text could not be drawn and a second pass would help, else 0.
  int Draw(CDC* pDC, const JRect& target, const JRect& window, int hAlign, int vAlign,
           double scale, double unit, int colourMode, int* pResult = nullptr) const;
  // The same onto a cairo context (cairo_t*), target in its units.
  int Draw(void* cairo, const JRect& target, const JRect& window, int hAlign, int vAlign,
           double scale, double unit, int colourMode, int* pResult = nullptr) const;
  // Renders the list into a PNG of the given size (white background).
  int SaveToPng(const CString& path, int width, int height, int colourMode = 1) const;

  // "*.Jif": a signature and the list's stored form.
  int SaveFile(const CString& path) const;
  int ReadFile(const CString& path);

  int ESerialize(CArchive& ar);
  int ESerialize(CArchive& ar, int depth);
};

// The base of every image. Images are handled through pointers; Clone gives
// a copy that the caller owns.
class GLIMMER_API JImage {
public:
  int m_nId;               // id given by JDatabase::AddImgToDb (0: none)
  CString m_sLayer;        // layer name
  int m_nColor;            // colour index: 256 by layer, 0 by block
  CString m_sLineType;     // line type name
  double m_dLineTypeScale; // line-type scale
  int m_nHide;             // 1 hides the image (deleted by a script, skipped)
  double m_dWidth;         // constant width
  CString m_sOwner;        // owner prefix / sub-kind ("AcDb" for CAD entities)
  CString m_sOperation;    // operation text passed to owner hooks
  CString m_sHandle;       // source entity handle (hex)
  void* m_pEntity;         // carried CAD entity (AcDbEntity* in no drawing), owned; normally null
  CByteArray m_aDwg;       // carried DWG bytes, normally empty
  DWORD m_nObjectId;       // 32-bit object id of the entity drawn or taken
  int m_nWritten;          // m_nId when a script wrote the image into the working drawing itself,
                           // as m_sHandle's entity (a copy, with an id of its own, was not
                           // written); 0 otherwise; in memory only, never stored

  // The library does not know the entity's type: the CAD module registers
  // how to copy and free it. Without hooks a copy carries no entity and
  // nothing is freed.
  typedef void* (*CloneEntityFn)(void* entity);
  typedef void (*FreeEntityFn)(void* entity);
  static void SetEntityHooks(CloneEntityFn clone, FreeEntityFn free);
  void SetEntity(void* entity);  // frees the old one

  JImage();
  JImage(const JImage& src);
  JImage& operator=(const JImage& src);
  virtual ~JImage();

  // Kind: "LINE", "POLYLINE", "TEXT", "ARC", "CIRCLE", "DIM", "IMAGE",
  // "BLOCK", "DEFBLOCK".
  virtual CString IsA() const = 0;
  CString desc() const { return IsA(); }
  // Family: "CURVE" for LINE, POLYLINE, ARC and CIRCLE, else "OTHER".
  virtual CString IsC() const;
  virtual JImage* Clone() const = 0;
  JImage* clone() const { return Clone(); }
  virtual JRect GetRect() const = 0;
  virtual int transformBy(const JMatrix& m) = 0;

  // Curve operations: nonzero on success, value in the out-parameter.
  virtual int GetDistAtPoint(const JPoint3d& p, double& dist) const;
  virtual int GetLength(double& len) const;
  virtual int GetPointAtDist(double dist, JPoint3d& p) const;
  virtual int GetClosestPointTo(const JPoint3d& p, JPoint3d& out) const;
  // The points that the "POINT" query answers (none for blocks, block
  // definitions and entity images).
  virtual void GetPoints(JPoint3dArray& pts) const;

  // Editing in a view: intersection with a rectangle, handles 1..count
  // (a hit test answers -1 for none), moving.
  virtual int IsIntersect(const JRect& r) const;
  virtual int GetHandleCount() const;
  virtual JPoint3d GetHandle(int nHandle) const;
  virtual int HitTest(const JPoint3d& p, double tol, int bSelected) const;
  virtual int MoveHandleTo(int nHandle, const JPoint3d& p);
  virtual int GetHandleCursor(int nHandle) const;  // 0 arrow, 1 cross, 2 size-all
  int MoveTo(const JRect& fromTo);  // moves by (right-left, top-bottom)
  // A modal dialog naming the kind with one field per attribute (the keys
  // of the image line); OK applies the changed fields (1), cancel or a
  // field that does not read changes nothing (0).
  virtual int EditProperties();
  // Selection marks: a square of 7 pixels at each handle, placed by the
  // mapping of the last JImageArray::Draw into the same DC (state 0 draws
  // nothing, 1 filled marks, 2 hollow marks). unitsPerPixel and scale
  // place the marks when the DC saw no Draw (drawing y up, origin at the
  // DC's logical origin). 1 when marks were drawn.
  virtual int DrawTracker(CDC* pDC, int nState, double unitsPerPixel, double scale, int nFlag = 0) const;

  // Attribute protocol by key (keys upper case; see IMAGE_LINES.md).
  // strict: numbers and points must be well formed (image lines); else
  // they are read leniently as _wtof/_wtoi would. 1 when the key is known.
  virtual int SetAttr(const CString& key, const CString& value, int strict = 0);
  // Empty for an unknown key. decimals < 0: shortest exact numbers, else
  // fixed decimals with trailing zeros trimmed.
  virtual CString GetAttr(const CString& key, int decimals = -1) const;
  int HasAttr(const CString& key) const;

  // Image lines. The image's own line:
  CString GetImageString() const;
  // A new image for an image line, else null.
  static JImage* CreateByFormula(const CString& line);
  // The command text of a line (trimmed of blanks and line ends); a and b
  // receive its start and end in the line (-1, -1 for none).
  static CString GetImageString(const CString& line, int& a, int& b);
  // An empty image of a kind, null for an unknown kind.
  static JImage* CreateByA(const CString& kind);

  // Equal stored state (the id excepted).
  virtual bool IsEqual(const JImage& o) const;

  // Stored form of the image's body (the kind travels before it).
  virtual int ESerialize(CArchive& ar);
  int ESerializeDepth(CArchive& ar, int depth);
  void Serialize(CArchive& ar);  // throws CArchiveException on bad input

  virtual void Draw(JDrawContext& dc) const = 0;

protected:
  virtual int SerializeBody(CArchive& ar, int version, int depth) = 0;
  virtual void AppendAttrs(CString& line) const = 0;
  int SetCommonAttr(const CString& key, const CString& value, int strict);
  CString GetCommonAttr(const CString& key, int decimals, bool& known) const;
  void AppendCommonAttrs(CString& line) const;
  bool IsEqualCommon(const JImage& o) const;
};

class GLIMMER_API JLine : public JImage {
public:
  JPoint3d m_ptStart, m_ptEnd;

  JLine() {}
  JLine(const JPoint3d& start, const JPoint3d& end, const CString& layer = CString());
  CString IsA() const override { return L"LINE"; }
  JImage* Clone() const override { return new JLine(*this); }
  JRect GetRect() const override;
  int transformBy(const JMatrix& m) override;
  int GetDistAtPoint(const JPoint3d& p, double& dist) const override;
  int GetLength(double& len) const override;
  int GetPointAtDist(double dist, JPoint3d& p) const override;
  int GetClosestPointTo(const JPoint3d& p, JPoint3d& out) const override;
  void GetPoints(JPoint3dArray& pts) const override;
  int IsIntersect(const JRect& r) const override;
  int GetHandleCount() const override { return 2; }
  JPoint3d GetHandle(int nHandle) const override;
  int MoveHandleTo(int nHandle, const JPoint3d& p) override;
  int SetAttr(const CString& key, const CString& value, int strict = 0) override;
  CString GetAttr(const CString& key, int decimals = -1) const override;
  bool IsEqual(const JImage& o) const override;
  void Draw(JDrawContext& dc) const override;

protected:
  int SerializeBody(CArchive& ar, int version, int depth) override;
  void AppendAttrs(CString& line) const override;
};

class GLIMMER_API JPolyLine : public JImage {
public:
  JPoint3dArray m_aPoint;     // vertices
  JDoubleArray m_aBulge;      // per vertex, may be shorter
  JDoubleArray m_aStartWidth;
  JDoubleArray m_aEndWidth;
  int m_bClosed;
  int m_bFill;                // filled (hatch) polygon
  CString m_sHatch;           // hatch pattern name ("" solid)

  JPolyLine();
  JPolyLine(const JPoint3dArray& pts, double width = 0.0, int bClosed = 0);
  JPolyLine(const JPolyLine& src);
  JPolyLine& operator=(const JPolyLine& src);
  CString IsA() const override { return L"POLYLINE"; }
  JImage* Clone() const override { return new JPolyLine(*this); }
  JRect GetRect() const override;
  int transformBy(const JMatrix& m) override;
  int GetDistAtPoint(const JPoint3d& p, double& dist) const override;
  int GetLength(double& len) const override;
  int GetPointAtDist(double dist, JPoint3d& p) const override;
  int GetClosestPointTo(const JPoint3d& p, JPoint3d& out) const override;
  void GetPoints(JPoint3dArray& pts) const override;
  int IsIntersect(const JRect& r) const override;
  int GetHandleCount() const override { return (int)m_aPoint.GetSize(); }
  JPoint3d GetHandle(int nHandle) const override;
  int MoveHandleTo(int nHandle, const JPoint3d& p) override;
  int SetAttr(const CString& key, const CString& value, int strict = 0) override;
  CString GetAttr(const CString& key, int decimals = -1) const override;
  bool IsEqual(const JImage& o) const override;
  void Draw(JDrawContext& dc) const override;

  double GetBulge(INT_PTR i) const { return i < m_aBulge.GetSize() ? m_aBulge[i] : 0.0; }
  int SegmentCount() const;
  // The setting of key "14": bit 0 closed, bit 1 filled.
  int GetSetting() const { return (m_bClosed ? 1 : 0) | (m_bFill ? 2 : 0); }
  void SetSetting(int n) { m_bClosed = (n & 1) ? 1 : 0; m_bFill = (n & 2) ? 1 : 0; }
  // Points along the outline, arcs divided into chords (for drawing).
  void Flatten(JPoint3dArray& out, int chordsPerTurn = 72) const;

protected:
  int SerializeBody(CArchive& ar, int version, int depth) override;
  void AppendAttrs(CString& line) const override;
};

class GLIMMER_API JText : public JImage {
public:
  JPoint3d m_ptInsert;   // insertion point
  JPoint3d m_ptAlign;    // alignment point
  CString m_sText;
  double m_dHeight;
  double m_dWidthFactor;
  double m_dRotation;    // radians
  CString m_sFont;       // text style name
  int m_nHAlign;         // AutoCAD horizontal mode: 0 left 1 centre 2 right 3 aligned 4 middle 5 fit
  int m_nVAlign;         // 0 top 1 middle 2 bottom 3 baseline (AutoCAD's mode is 3 - this)
  JFont m_font;          // the text style itself when known (font file, big font)
  JRect m_rect;          // extent, refreshed by UpdateRect

  JText();
  JText(const JPoint3d& pos, const CString& text, int hAlign, int vAlign, const CString& font,
        double height, double widthFactor);
  CString IsA() const override { return L"TEXT"; }
  JImage* Clone() const override { return new JText(*this); }
  JRect GetRect() const override;
  int transformBy(const JMatrix& m) override;
  void GetPoints(JPoint3dArray& pts) const override;
  int IsIntersect(const JRect& r) const override;
  int GetHandleCount() const override { return 1; }
  JPoint3d GetHandle(int) const override { return m_ptInsert; }
  int MoveHandleTo(int nHandle, const JPoint3d& p) override;
  int SetAttr(const CString& key, const CString& value, int strict = 0) override;
  CString GetAttr(const CString& key, int decimals = -1) const override;
  bool IsEqual(const JImage& o) const override;
  void Draw(JDrawContext& dc) const override;

  // Measures the text with its font and stores the extent in m_rect.
  JRect UpdateRect();
  // The face used for measuring and drawing: the style's font file, else
  // the style name; SHX names go to the SHX reader.
  CString GetFaceName() const;
  // The four corners of the text box (baseline frame), rotated.
  void GetBox(JPoint3d corners[4]) const;

protected:
  int SerializeBody(CArchive& ar, int version, int depth) override;
  void AppendAttrs(CString& line) const override;
};

class GLIMMER_API JArc : public JImage {
public:
  JPoint3d m_ptCenter;
  double m_dRadius;
  double m_dStartAngle, m_dEndAngle;  // radians, counter-clockwise from start to end
  JPoint3d m_vNormal;

  JArc();
  JArc(const JPoint3d& centre, double radius, double startAngle, double endAngle);
  CString IsA() const override { return L"ARC"; }
  JImage* Clone() const override { return new JArc(*this); }
  JRect GetRect() const override;
  int transformBy(const JMatrix& m) override;
  int GetDistAtPoint(const JPoint3d& p, double& dist) const override;
  int GetLength(double& len) const override;
  int GetPointAtDist(double dist, JPoint3d& p) const override;
  int GetClosestPointTo(const JPoint3d& p, JPoint3d& out) const override;
  void GetPoints(JPoint3dArray& pts) const override;
  int IsIntersect(const JRect& r) const override;
  int GetHandleCount() const override { return 3; }
  JPoint3d GetHandle(int nHandle) const override;
  int MoveHandleTo(int nHandle, const JPoint3d& p) override;
  int SetAttr(const CString& key, const CString& value, int strict = 0) override;
  CString GetAttr(const CString& key, int decimals = -1) const override;
  bool IsEqual(const JImage& o) const override;
  void Draw(JDrawContext& dc) const override;

  JPoint3d GetStartPoint() const;
  JPoint3d GetEndPoint() const;
  // Derive the start or end angle from a point (the radius is kept).
  void SetStartPoint(const JPoint3d& p);
  void SetEndPoint(const JPoint3d& p);
  double GetSweep() const;  // (0, 2pi]

protected:
  int SerializeBody(CArchive& ar, int version, int depth) override;
  void AppendAttrs(CString& line) const override;
};

class GLIMMER_API JCircle : public JImage {
public:
  JPoint3d m_ptCenter;
  double m_dRadius;
  JPoint3d m_vNormal;

  JCircle();
  JCircle(const JPoint3d& centre, double radius);
  CString IsA() const override { return L"CIRCLE"; }
  JImage* Clone() const override { return new JCircle(*this); }
  JRect GetRect() const override;
  int transformBy(const JMatrix& m) override;
  int GetDistAtPoint(const JPoint3d& p, double& dist) const override;
  int GetLength(double& len) const override;
  int GetPointAtDist(double dist, JPoint3d& p) const override;
  int GetClosestPointTo(const JPoint3d& p, JPoint3d& out) const override;
  void GetPoints(JPoint3dArray& pts) const override;
  int IsIntersect(const JRect& r) const override;
  int GetHandleCount() const override { return 2; }
  JPoint3d GetHandle(int nHandle) const override;
  int MoveHandleTo(int nHandle, const JPoint3d& p) override;
  int SetAttr(const CString& key, const CString& value, int strict = 0) override;
  CString GetAttr(const CString& key, int decimals = -1) const override;
  bool IsEqual(const JImage& o) const override;
  void Draw(JDrawContext& dc) const override;

protected:
  int SerializeBody(CArchive& ar, int version, int depth) override;
  void AppendAttrs(CString& line) const override;
};

// A dimension ("DIM"). Points 1..5: 1 and 2 the extension-line origins,
// 3 the point on the dimension line, 4 a centre, 5 a chord/arc point.
// Kinds: 0 rotated, 1 aligned, 2 radius, 3 diameter, 4 angle, 5 point.
class GLIMMER_API JDimLinear : public JImage {
public:
  int m_nDimKind;
  CString m_sSymbol;      // dimension-scale symbol (JDimScaleArray::GetStyleBySymbol)
  CString m_sText;        // text override ("" measured)
  double m_dRotation;     // radians, kind 0
  double m_dLeader;       // leader length, kinds 2 and 3
  int m_bTwoLine;         // kind 4: angle between two lines
  JPoint3d m_pt[5];
  // Text and tick sizes times this: the plot scale of the dimension scale its
  // symbol names, taken from the database when shown (not stored).
  double m_dSizeScale;

  JDimLinear();
  JDimLinear(int kind, const JPoint3d& p1, const JPoint3d& p2, const JPoint3d& p3,
             double rotation = 0.0);
  CString IsA() const override { return L"DIM"; }
  JImage* Clone() const override { return new JDimLinear(*this); }
  JRect GetRect() const override;
  int transformBy(const JMatrix& m) override;
  void GetPoints(JPoint3dArray& pts) const override;
  int GetHandleCount() const override { return 3; }
  JPoint3d GetHandle(int nHandle) const override;
  int MoveHandleTo(int nHandle, const JPoint3d& p) override;
  int SetAttr(const CString& key, const CString& value, int strict = 0) override;
  CString GetAttr(const CString& key, int decimals = -1) const override;
  bool IsEqual(const JImage& o) const override;
  void Draw(JDrawContext& dc) const override;
  // The measured value: length, radius, diameter or angle (radians).
  double GetMeasurement() const;

protected:
  int SerializeBody(CArchive& ar, int version, int depth) override;
  void AppendAttrs(CString& line) const override;
};

// A block reference ("BLOCK"). m_aImage may carry the block's own images in
// block coordinates, for previews.
class GLIMMER_API JBlock : public JImage {
public:
  CString m_sName;
  JPoint3d m_ptInsert;
  JPoint3d m_ptScale;     // x, y, z factors
  double m_dRotation;
  int m_nExplode;         // 1: explode after inserting
  int m_nDefNo;           // definition number linking to a "DEFBLOCK"
  JPoint3d m_pt1, m_pt2;  // reference points (table pictures)
  JImageArray m_aImage;

  JBlock();
  JBlock(const CString& name, const JPoint3d& insert, double rotation = 0.0);
  CString IsA() const override { return L"BLOCK"; }
  JImage* Clone() const override { return new JBlock(*this); }
  JRect GetRect() const override;
  int transformBy(const JMatrix& m) override;
  void GetPoints(JPoint3dArray& pts) const override;
  int GetHandleCount() const override { return 1; }
  JPoint3d GetHandle(int) const override { return m_ptInsert; }
  int MoveHandleTo(int nHandle, const JPoint3d& p) override;
  int SetAttr(const CString& key, const CString& value, int strict = 0) override;
  CString GetAttr(const CString& key, int decimals = -1) const override;
  bool IsEqual(const JImage& o) const override;
  void Draw(JDrawContext& dc) const override;
  // Block coordinates to drawing: insert, rotate, scale.
  JMatrix GetBlockTransform() const;

protected:
  int SerializeBody(CArchive& ar, int version, int depth) override;
  void AppendAttrs(CString& line) const override;
};

// A block definition ("DEFBLOCK"): defines m_sName from block m_sSource of
// the drawing file m_sFile.
class GLIMMER_API JBlockTable : public JImage {
public:
  int m_nFlag;       // redefine flag: 1 redefines an existing block
  CString m_sFile;
  CString m_sSource;
  CString m_sName;
  int m_nDefNo;
  // The source block's entities as images and its origin, for previews of
  // the output in memory; not part of the stored form or of equality.
  JImageArray m_aImage;
  JPoint3d m_ptBase;

  JBlockTable();
  CString IsA() const override { return L"DEFBLOCK"; }
  JImage* Clone() const override { return new JBlockTable(*this); }
  JRect GetRect() const override { return JRect(); }
  int transformBy(const JMatrix&) override { return 1; }
  int SetAttr(const CString& key, const CString& value, int strict = 0) override;
  CString GetAttr(const CString& key, int decimals = -1) const override;
  bool IsEqual(const JImage& o) const override;
  void Draw(JDrawContext&) const override {}

protected:
  int SerializeBody(CArchive& ar, int version, int depth) override;
  void AppendAttrs(CString& line) const override;
};

// A CAD entity carried whole ("IMAGE"): its entity and DWG bytes are the
// base's m_pEntity and m_aDwg.
class GLIMMER_API JEntityImage : public JImage {
public:
  CString m_sText2;       // second text
  CString m_sExtra;       // further text
  JRect m_rect;           // extent as last known
  JMatrix m_mTransform;   // transforms applied since the entity was taken

  JEntityImage();
  CString IsA() const override { return L"IMAGE"; }
  JImage* Clone() const override { return new JEntityImage(*this); }
  JRect GetRect() const override { return m_rect; }
  int transformBy(const JMatrix& m) override;
  int SetAttr(const CString& key, const CString& value, int strict = 0) override;
  CString GetAttr(const CString& key, int decimals = -1) const override;
  bool IsEqual(const JImage& o) const override;
  void Draw(JDrawContext& dc) const override;

protected:
  int SerializeBody(CArchive& ar, int version, int depth) override;
  void AppendAttrs(CString& line) const override;
};
