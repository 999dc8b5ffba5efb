#pragma once
// CDrawCADTable: a table model drawn into a drawing as lines (outer frame
// and inner grid on their own layers), single-line texts, multiline texts
// for superscripts and block references for cell images, optionally grouped
// with the table's Excel link. Sizes of the model are multiplied by the
// drawing's plot scale. The boundary grid is the table model's point grid.
#include <afxwin.h>  // the window layer before the ADS names

#include "DrawTable.h"
#include "LinkExcelInfo.h"
#include "MorlackeExport.h"
#include "TableParam.h"
#include "dbmain.h"

// Extension-dictionary key of a drawn table's group holding its link.
#define MK_LINK_XDICT L"MorlackeLinkXDict"
// Name of the temporary drawing that carries cell images.
#define MK_TMP_IMAGE L"~morlackeTmpImage.dwg"

// The boundary points of a table: rows + 1 lines of columns + 1 points, top
// first, y growing upward from the top-left point (0, 0, 0).
class MORLACKE_API CDrawCADTableParam : public CDrawTableParam {
 public:
  CDrawCADTableParam() {}
  virtual ~CDrawCADTableParam() {}
  // The visible cell whose top-left point is (r, c): the boundary row of its
  // bottom and the boundary column of its right side. 0 when (r, c) lies
  // inside a merged area or outside the grid.
  int CellBox(int r, int c, int& bottom, int& right) const;
  const sPt& Point(int r, int c) const { return m_aPoint[r][c]; }
};

class MORLACKE_API CDrawCADTable {
 public:
  CDrawCADTable();
  virtual ~CDrawCADTable();

  // Scale, text style and the three layers of the database (null: working).
  void InitLayerAndScale(AcDbDatabase* db);
  // Fills grid (emptied first) from the model; no scaling.
  void TurnDlgParamToPt(CTableParam& table, CDrawCADTableParam& grid);
  // Draws table with its top-left corner at base into db (null: working).
  // Line modes: 1 one line per cell edge, 0 one line per straight run, any
  // other value none. The ids of texts and images are appended to textIds;
  // the answer is the line ids followed by them.
  AcDbObjectIdArray DrawTable(AcGePoint3d base, CTableParam& table, AcDbObjectIdArray& textIds, AcDbDatabase* db,
                              int horMode, int verMode);
  AcDbObjectIdArray DrawTable(AcGePoint3d base, CTableParam& table, AcDbDatabase* db, int horMode, int verMode);
  // The scaled rectangle of cell (row, col) placed at base; 1 when it is a
  // visible cell.
  int GetTextPost(JRect& rect, AcGePoint3d base, CTableParam& table, int row, int col);
  // Only the content of one cell.
  AcDbObjectIdArray DrawTableText(AcGePoint3d base, CTableParam& table, int row, int col, AcDbDatabase* db);
  // Places table with the table jig (JigTable.h); always RTNORM.
  static int DragTable(CTableParam& table, CLinkExcelInfo& link);

  CLinkExcelInfo m_cLink;       // link of the table being drawn
  AcDbObjectId m_idTextStyle;   // text style of cell texts
  AcDbObjectId m_idTextLayer;   // cell texts, multiline texts and images
  AcDbObjectId m_idInLayer;     // inner grid lines
  AcDbObjectId m_idOutLayer;    // outer frame lines
  double m_dScale;              // applied to every size of the model

 protected:
  // The normalised, scaled copy of table and its grid.
  void ScaledCopy(CTableParam& table, CTableParam& copy, CDrawCADTableParam& grid);

 private:
  void DrawLines(const AcGePoint3d& base, const CDrawCADTableParam& grid, int horMode, int verMode,
                 AcDbObjectIdArray& ids, AcDbDatabase* db);
  void DrawImage(const sCellText& cell, int row, int col, double left, double top, double right, double bottom,
                 AcDbObjectIdArray& ids, AcDbDatabase* db);
  void DrawText(const sCellText& cell, double left, double top, double right, double bottom, AcDbObjectIdArray& ids,
                AcDbDatabase* db);
};

// Layer and style names of drawn tables.
#define MK_LAYER_OUTER L"表格外框线"
#define MK_LAYER_INNER L"表格内框线"
#define MK_LAYER_TEXT L"表格文字"
#define MK_TEXT_STYLE L"表格文字"
