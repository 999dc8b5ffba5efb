#pragma once
// CTableGlobeInfo: the table library's one global object, reached by other
// modules only through TableGlobeInfo(). It holds what the grid control and
// the table module share across windows (the copy buffer, the cell being
// dragged, an Excel file handed to the next import) and the symbol list:
// pairs of texts by which special characters are written in the drawing
// ("%%d") and shown in dialogs and grids ("(d)").
#include <afx.h>

#include "BillRecord.h"
#include "GorselExport.h"
#include "Language.h"
#include "LinkExcelInfo.h"
#include "TableParam.h"

class GORSEL_API CTableGlobeInfo {
 public:
  CTableGlobeInfo();
  CTableGlobeInfo(const CTableGlobeInfo& other);
  CTableGlobeInfo& operator=(const CTableGlobeInfo& other);
  virtual ~CTableGlobeInfo();

  // Called once by the library's entry as it loads and unloads.
  void Init();
  void Close();

  // The base library's settings folder followed by "Table.ini".
  CString GetSettFile();
  // The symbol list from section "AcDlgVar" (prefix "TurnText"); an empty
  // list gets the three defaults, which are not written back.
  void LoadTurnText();
  // Writes the symbol list to "AcDlgVar" as one save: a failed save leaves
  // the file as it was.
  void SaveTurnText();
  // Drawing form to dialog form and back: each item of the list in order
  // replaces every occurrence of one form by the other.
  CString TurnTextDwg2Dlg(CString text);
  CString TurnTextDlg2Dwg(CString text);

  CLanguage m_Language;        // the library's language-file folder
  CTableParam m_CopyTable;     // the grid's copy buffer
  sCellText m_DragCell;        // the cell dragged between grids
  ImageSetup m_DragImage;      // its picture
  int m_nDragGridID;           // the control id of the grid the drag started in
  int m_bDragStarted;          // 1 while a drag's source cell is taken
  CLinkExcelInfo m_LinkExcel;  // an Excel file for the next import
  BillRecord m_TurnText;       // the symbol list
};

extern "C" GORSEL_API CTableGlobeInfo* TableGlobeInfo();
// The table library's module handle (its dialogs, cursors and pictures).
GORSEL_API HINSTANCE GorselInstance();
