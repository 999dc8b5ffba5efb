#pragma once
// CPickCADTable: a table recognised from drawn entities. Horizontal and
// vertical lines become the grid, single-line texts the cell texts, other
// entities inside a cell that cell's image, missing grid pieces merged
// cells. Sorting, grouping and crossing the lines are the table model's
// steps (CPickTable); the rules of the drawing (classification, texts joined
// by a blank or a line break, alignments from extents, images, completeness)
// are this class's. The result is in table units; what the redraw commands
// need of the picked table (its ids, completeness, corner and link) stays
// here until the next pick.
#include "DrawCADTable.h"
#include "PickTable.h"

// A crossing of grid lines: the point and the four directions lines leave it.
typedef sPt sCADPt;

// One single-line text: insertion point, extents, modes, text and height.
class MORLACKE_API sCADPickText {
 public:
  AcGePoint3d pt;
  AcGePoint3d ptMin;
  AcGePoint3d ptMax;
  int nHMode;
  int nVMode;
  CString sText;
  double dHeight;
  sCADPickText() : nHMode(0), nVMode(0), dHeight(0) {}
};
typedef CArray<sCADPickText, const sCADPickText&> sCADPickTextArray;

class MORLACKE_API CPickCADTable : public CDrawCADTable {
 public:
  CPickCADTable();
  virtual ~CPickCADTable();

  // The user selects entities; 1 when a table was recognised into table.
  int PickTable(CTableParam& table);
  // A table from given entities of db (null: the working database).
  int PickTable(CTableParam& table, const AcDbObjectIdArray& ids, AcDbDatabase* db);

  // The module's Excel writer and reader.
  static int WriteExcelFile(CTableParam& table);
  static int ReadExcelFile(CTableParam& table, CString path, int sheet);

  int AnalyseLineAndText(sLineArray& verLines, sLineArray& horLines, sCADPickTextArray& texts, CTableParam& table);
  // mode 0: horizontal lines, top first; 1: vertical lines, left first.
  int CompositorLine(sLineArray& lines, sLineGroupArray& groups, CDoubleArray& gaps, int mode);
  int AnalyseLineAndArr(sLine line, sLineGroupArray& verGroups, sPtArray& crossings);
  int PtArrToPtArr(sPtArray& row, sPtArray& crossings);
  int AnalyseText(AcGePoint3d topLeft, AcGePoint3d bottomRight, sCADPickTextArray& texts, sCellText& cell,
                  CTableParam& table);

  CLinkExcelInfo m_cPickLink;     // link of the last picked table
  int m_bCompleteTable;           // 0 when the picked lines reach beyond the table
  AcGePoint3d m_ptTopLeft;        // top-left corner (user coordinates)
  AcDbObjectIdArray m_aLineIds;   // grid lines
  AcDbObjectIdArray m_aTextIds;   // texts inside the table
  AcDbObjectIdArray m_aImageIds;  // entities taken into cell images
  AcDbObjectIdArray m_aPickIds;   // every entity picked, less those taken
  AcDbObjectIdArray m_aOtherIds;  // every picked entity that is no single-line text
  double m_dTolerance;            // "SYS_MK_PRECISON", read when built

 private:
  CPickTable m_cSteps;  // the table model's grid steps, at this tolerance
  AcDbDatabase* m_pDb;  // the database of the running recognition
  int MakeImage(const AcGePoint3d& topLeft, const AcGePoint3d& bottomRight, sCellText& cell);
};
