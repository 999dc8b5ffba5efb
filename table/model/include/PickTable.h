#pragma once
// A table rebuilt from drawn lines and texts: horizontal and vertical lines
// give row and column lines and sizes, missing grid pieces give merged
// runs, the texts inside a cell give its text. The grid steps and the text
// step are callable on their own.
#include "DrawTable.h"

// A horizontal line (dPos its y, dStart/dEnd left and right x) or a
// vertical one (dPos its x, dStart/dEnd top and bottom y).
struct GORSEL_API sLine {
  int nGroup;
  double dPos;
  double dStart;
  double dEnd;
  sLine() : nGroup(-1), dPos(0), dStart(0), dEnd(0) {}
};

class GORSEL_API sPickText {
 public:
  JPoint3d pt;      // position
  JPoint3d ptMin;   // lower-left of the extent
  JPoint3d ptMax;   // upper-right of the extent
  int nHAlign;
  int nVAlign;
  CString sText;
  double dHeight;
  sPickText() : nHAlign(0), nVAlign(0), dHeight(0) {}
};

typedef CArray<sLine, const sLine&> sLineArray;
typedef CArray<sPickText, const sPickText&> sPickTextArray;

// Groups of lines at one position; the groups are owned.
class GORSEL_API sLineGroupArray : public CArray<sLineArray*, sLineArray*> {
 public:
  sLineGroupArray() {}
  sLineGroupArray(const sLineGroupArray&) = delete;
  sLineGroupArray& operator=(const sLineGroupArray&) = delete;
  virtual ~sLineGroupArray() { Reset(); }
  void Reset();
};

class GORSEL_API CPickTable : public CDrawTable {
 public:
  int m_bFrame;            // 0 when the frame differs from m_aPicked's extent
  JPoint3d m_ptOrigin;     // top-left corner of the last grid
  JImageArray m_aPicked;   // items the frame is checked against (when any)
  JImageArray m_aImage1, m_aImage2, m_aImage3, m_aImage4;  // carried only
  double m_dPrecision;     // "SYS_MK_PRECISON", read at construction

  CPickTable();
  CPickTable(const CPickTable& o);
  CPickTable& operator=(const CPickTable& o);
  virtual ~CPickTable() {}

  // Sorts items into lines and texts and rebuilds table (which must be
  // empty). 0 when there are no horizontal or no vertical lines.
  int PickTable(CTableParam& table, JImageArray& items);
  // The same from sorted lines and texts; the line arrays are consumed.
  int PickTable(CTableParam& table, sLineArray& horLines, sLineArray& verLines, sPickTextArray& texts);
  // Groups, crossings, sizes, merged runs and cells. 1.
  int AnalyseLineAndText(sLineArray& verLines, sLineArray& horLines, sPickTextArray& texts, CTableParam& table);
  // The cell of the rectangle topLeft..bottomRight from the texts inside it.
  int AnalyseText(JPoint3d topLeft, JPoint3d bottomRight, sPickTextArray& texts, sCellText& cell,
                  CTableParam& table);
  // Sorts lines by position (descending, or ascending when ascending is
  // nonzero; the input is emptied) and groups those closer than the
  // tolerance; gaps receive the distances between neighbouring groups.
  int CompositorLine(sLineArray& lines, sLineGroupArray& groups, CDoubleArray& gaps, int ascending);
  // The points where a horizontal line meets the vertical lines; 1 when
  // there are at least two.
  int AnalyseLineAndArr(sLine line, sLineGroupArray& verGroups, sPtArray& points);
  // Merges source points into target (kept in ascending x): a point within
  // the tolerance of one there adds its segments to it. 1.
  int PtArrToPtArr(sPtArray& target, sPtArray& source);

 private:
  void MergePoint(sPtArray& target, const sPt& p);
};
