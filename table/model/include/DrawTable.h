#pragma once
// A table turned into lines, texts and blocks of the geometry library, and
// the point grid of a table with its merged runs cut out.
#include <afx.h>
#include <afxtempl.h>

#include <DoubleArray.h>
#include <JImage.h>
#include <JStyle.h>

#include "GorselExport.h"
#include "TableParam.h"

// A point of the grid. A segment to a neighbour exists when both ends say
// so (bRight of the left point and bLeft of the right one, and so on).
class GORSEL_API sPt {
 public:
  JPoint3d pt;
  int nRowLine;  // group indices of the recogniser; -1 here
  int nColLine;
  int bUp;
  int bDown;
  int bLeft;
  int bRight;

  sPt() : nRowLine(-1), nColLine(-1), bUp(0), bDown(0), bLeft(0), bRight(0) {}
  // Number of segments leaving the point.
  int Segments() const { return bUp + bDown + bLeft + bRight; }
};

// The points of one row line, left to right.
class GORSEL_API sPtArray : public CArray<sPt, const sPt&> {
 public:
  sPtArray() {}
  sPtArray(const sPtArray& o);
  sPtArray& operator=(const sPtArray& o);
  virtual ~sPtArray() {}
};

class GORSEL_API CDrawTableParam {
 public:
  int m_nRows;
  int m_nCols;
  CDoubleArray m_aRowHeight;
  CDoubleArray m_aColWidth;
  // One entry per row line, top first, each with m_nCols + 1 points.
  CArray<sPtArray, const sPtArray&> m_aPoint;

  CDrawTableParam() : m_nRows(0), m_nCols(0) {}
  CDrawTableParam(const CDrawTableParam& o);
  CDrawTableParam& operator=(const CDrawTableParam& o);
  virtual ~CDrawTableParam() {}
};

class GORSEL_API CDrawTable {
 public:
  double m_dScale;       // multiplies every length of the model
  JLayer m_cOutLayer;    // outer frame lines
  JLayer m_cInLayer;     // inner lines and texts
  JLayer m_cOtherLayer;  // travels with the settings
  JFont m_cFont;         // style, height and width factor of the texts

  CDrawTable();
  explicit CDrawTable(double scale);
  CDrawTable(const CDrawTable& o);
  CDrawTable& operator=(const CDrawTable& o);
  virtual ~CDrawTable() {}

  // The table's lines (bLines nonzero), image blocks and texts (bNoText 0)
  // placed at pt, then clones of extra. The table is normalised in place;
  // an empty table gives an empty list. The last two ints are not read.
  JImageArray DrawTable(CTableParam& table, JPoint3d pt, int bNoText, int bLines, int n3, int n4);
  JImageArray DrawTable(CTableParam& table, JPoint3d pt, JImageArray& extra, int bNoText, int bLines, int n3,
                        int n4);
  // Appends the point grid of table (unscaled, origin at its top-left) to
  // param, with the inner segments of merged runs removed.
  void TurnDlgParamToPt(CTableParam& table, CDrawTableParam& param);
};
