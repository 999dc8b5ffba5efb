#pragma once
// CTableDlg: the Morlacke table editor. A resizable dialog (template 202)
// with menu 234, the main tool bar 265 (zoom box) and the format tool bar 229
// (size box) over a grid in which the user builds a table before it is
// dragged into the drawing. OK stores the table and, for the module's own
// editor, sends MK_TABLE_DRAW or MK_TABLE_EDIT; the jig reads it back.
//
// Entry points for the module's commands (MK_OPEN, MK_TABLE, MK_EDIT,
// MK_EXCEL_IMPORT …) are the free functions at the end: each runs with the
// module's resources current.
#include <afxwin.h>

#include "GridCtrl.h"
#include "LinkExcelInfo.h"
#include "MainToolBar.h"
#include "MorlackeExport.h"
#include "ResizingDialog.h"
#include "TableGridEdit.h"
#include "TableParam.h"

// AutoCAD's keep-focus message: answered 1 so that the editor keeps the keys.
#include "KeepFocus.h"

// A modeless editor (kinds 0 and 2) is made with new and deletes itself when
// its window goes; a modal one (OpenDlgDoModal) lives where its caller made it.
class MORLACKE_API CTableDlg : public CResizingDialog {
 public:
  enum { IDD = 202 };
  enum { IDR_MENU = 234, IDR_MENU_COPY = 235, IDR_MAINBAR = 265, IDR_FORMATBAR = 229 };
  enum { IDC_GRID = 50868, IDC_SIZEBOX = 32863, IDC_ZOOMBOX = 32883 };
  // Window ids of the two bars among the dialog's children.
  enum { IDW_MAINBAR = 59401, IDW_FORMATBAR = 59402 };
  // Window kinds.
  enum { KIND_MODULE = 0, KIND_MODAL = 1, KIND_REGISTERED = 2 };
  // Source modes (only SOURCE_PICKED changes what OK sends).
  enum { SOURCE_NEW = 0, SOURCE_FILE = 1, SOURCE_PICKED = 2 };

  explicit CTableDlg(CWnd* pParent = NULL);
  ~CTableDlg() override;

  CGridCtrl* m_pGridCtrl;      // owned; null until the first view
  HICON m_hIcon;
  CString m_sRegName;          // name in the window registry ("TableDialog"), kind 2
  CTableParam m_cTable;        // the table the editor was last initialised with
  CLinkExcelInfo m_cLink;      // the table's linked Excel range
  int m_bCompleteTable;        // 1 whole structure editable; 0 contents only
  int m_nTableSource;          // SOURCE_*
  int m_nWindowKind;           // KIND_*
  double m_dZoom;              // grid scale, 0.05 … 64
  CMainToolBar m_wndToolBar;   // 265, with the zoom box
  CMainToolBar m_wndFormatBar; // 229, with the size box
  CString m_sCloseCommand;     // sent when a registered editor goes
  int m_nSizeBoxMode;          // 0 text heights, 1 image scales
  int m_bKeptNowhere;          // 1: a table imported from Excel, neither saved nor drawn yet

  // (Re)builds the view from m_cTable; 0 when the grid cannot be made.
  int initDialog();
  // Both tool bars and the menu for the complete-table flag; 1.
  int OnInitToolBarMenu();
  // Menu captions from the module's language texts.
  void SetMenuStrings();
  // The table shown in the grid at the editor's zoom (m_cTable unchanged).
  void UpdateViewFromData(CTableParam& table);
  // The whole grid, or only its selected cells, into table.
  void UpdateDataFromView(CTableParam& table);
  void UpdateDataFromSelectView(CTableParam& table);
  // Every selected cell becomes an image cell holding a copy of image.
  void UpdateCellPreviewImage(ImageSetup& image);
  // Runs the editor modally (kind 1) with the module's resources.
  int OpenDlgDoModal();

  // Tool bar state from a cell.
  void UpdateToolBarAlign(int nHorz, int nVert);
  void UpdateToolBarTextSize(double dHeight);
  void UpdateToolBarImageScale(double dScale);
  void UpdateToolBarTextOrImage(int nKind);

  // The auto-save file: the table folder followed by "_AutoSave.mkt".
  static CString AutoSaveFile();
  static double ClampZoom(double zoom);

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Whether the grid holds a table kept nowhere else: changed since it was
  // filled, saved or drawn, or imported from Excel and not yet saved or drawn.
  int HoldsUnsavedTable();
  // Before the window or its table goes (its close, the host's end, the
  // suite's unloading, another table put in its place): with an unsaved
  // table, the question whether to save it; 0 keeps the window and table.
  int MayClose();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;

  int CreateGrid(int bTitle);
  void PlaceBars();
  int CreateBoxOn(CMainToolBar& bar, int index, UINT nID);
  void SetButtons(CMainToolBar& bar, const UINT (*entries)[3], int count);
  int Selection(CCellRange& range);
  void Repaint();
  void ShowTable(CTableParam& table);
  void ApplyZoom(int bRewrite);
  void SetAlign(int nHorz, int nVert);
  void SetKind(int nKind);
  void InsertLines(int bRows, int bAfter);
  void DeleteLines(int bRows);
  void InputSize(int bColumn);
  void Flip(int bHorz);
  int HasDocument();
  void CloseEditor();
  // The grid as it reads back now, in the millimetres last shown.
  void ShownTable(CTableParam& table);
  // What the grid shows counts as kept (filled, saved or drawn).
  void KeepAsFilled();
  // The save dialog and the file; 1 when the table was written.
  int SaveTable();

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnClose();
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnDestroy();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg LRESULT onAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnZoomChanged();
  afx_msg void OnZoomEdited();
  afx_msg void OnSizeBox();
  afx_msg void OnNew();
  afx_msg void OnOpen();
  afx_msg void OnSave();
  afx_msg void OnEdit();
  afx_msg void OnExcelImport();
  afx_msg void OnExcelExport();
  afx_msg void OnMenuClose();
  afx_msg void OnCut();
  afx_msg void OnCopy();
  afx_msg void OnPaste();
  afx_msg void OnDelRow();
  afx_msg void OnDelCol();
  afx_msg void OnInRow();
  afx_msg void OnInBRow();
  afx_msg void OnInCol();
  afx_msg void OnInBCol();
  afx_msg void OnRowHeight();
  afx_msg void OnColWidth();
  afx_msg void OnHFlip();
  afx_msg void OnVFlip();
  afx_msg void OnAlign(UINT nID);
  afx_msg void OnMerge();
  afx_msg void OnUnmerge();
  afx_msg void OnTurnSwitch();
  afx_msg void OnTurnText();
  afx_msg void OnToComplete();
  afx_msg void OnAutoSaveSwap();
  afx_msg void OnKind0();
  afx_msg void OnKind1();
  afx_msg void OnKind6();
  afx_msg void OnImageSelect();
  afx_msg void OnImageDraw();
  afx_msg void OnImageDelete();
  afx_msg void OnTitleAdd();
  afx_msg void OnTitleInsert();
  afx_msg void OnTitleManage();
  afx_msg void OnHelp();
  afx_msg void OnNumber();
  DECLARE_MESSAGE_MAP()

 private:
  int m_bWritingBox;  // boxes being filled by the editor itself
  // Millimetres of the rows and columns last shown, with their pixels then.
  CGridKeptSizes m_cKept;
  CTableParam m_cKeptTable;  // the grid as last filled, saved or drawn
};

// --- what the module's commands ask of the editor ----------------------------------
// The module's one editor (the global object's), or null when it has no window.
MORLACKE_API CTableDlg* MKEditor();
// Puts table into the module's editor (made under AutoCAD's frame when it has
// no window) with its link, source mode and completeness, rebuilds its view
// and shows it restored. link null: the editor's link is reset.
MORLACKE_API CTableDlg* MKEditorShow(const CTableParam& table, const CLinkExcelInfo* link, int source, int complete);
// A language text of the module, or fallback when its file has none.
MORLACKE_API CString MKText(const wchar_t* key, const wchar_t* fallback);
// The command factory of the global object, filled by this editor.
MORLACKE_API void MKInstallEditors();
// MK_EXCEL and MK_EXCEL_IMPORT: the import panel's runner (its own item sets
// it). It answers 1 with a table and its link read, 0 when nothing was read;
// on 1 the editor shows the table with source mode SOURCE_FILE. Without a
// runner the commands do nothing.
typedef int (*MKExcelImportRunner)(CTableParam& table, CLinkExcelInfo& link);
MORLACKE_API void MKSetExcelImport(MKExcelImportRunner runner);
