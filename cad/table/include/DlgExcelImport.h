#pragma once
// CDlgExcelImport: the small caption-less panel that imports from Excel
// while Excel stays in front. It opens Excel first (the workbook the project
// panel asked for, else a running or new one), sits at the right edge of the
// screen above the task bar, and reads the active sheet's selection or the
// whole sheet into a table and its link.
#include <afxwin.h>

#include <excel.h>

#include "LinkExcelInfo.h"
#include "MorlackeExport.h"
#include "ShadeButtonST.h"
#include "TableParam.h"

class MORLACKE_API CDlgExcelImport : public CDialog {
 public:
  enum { IDD = 241 };
  enum { IDC_IMPORT_SELECT = 3, IDC_IMPORT_SHEET = 4 };
  enum { IDI_IMPORT = 228, IDI_CANCEL = 229 };
  explicit CDlgExcelImport(CWnd* parent = NULL);
  ~CDlgExcelImport() override;

  CShadeButtonST m_btnCancel;  // 2, "取消导入"
  CShadeButtonST m_btnSheet;   // 4, "导入当前表"
  CShadeButtonST m_btnSelect;  // 3, "导入选择区"
  CTableParam m_cTable;        // the imported cells
  CLinkExcelInfo m_cLink;      // where they came from

  // The panel's x on a screen of that width: 30 pixels from the right edge.
  static int PanelX(int screenWidth, int width) { return screenWidth - width - 30; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnImportSelect();
  afx_msg void OnImportSheet();
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the selection (0) or the whole sheet (1); ends with OK once
  // something was read, else with Cancel.
  void Import(int wholeSheet);
  // The task bar's window rectangle; false when there is no task bar.
  static bool TaskBar(CRect& rect);
  // Holds the Excel opened for the panel, so a started one stays up while
  // the user chooses.
  _Application m_app;
};

// The panel run for the editor's import: 1 with table and link filled when
// it ended with OK.
MORLACKE_API int MKRunExcelImport(CTableParam& table, CLinkExcelInfo& link);
