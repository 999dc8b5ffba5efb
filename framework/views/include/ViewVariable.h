#pragma once
// CViewVariable: a script's variables in an eight-column grid (names, unit,
// type, attribute, display kind, default value and the buttons of each
// type), inserted, moved, deleted and read back. The grid is the working
// copy while the user edits; the array is filled from it on request.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "GridBtnCell.h"
#include "GridCtrl.h"
#include "JVariable.h"
#include "KeepFocus.h"

class CDlgScriptArVar;

class CORVASET_API CViewVariable : public CView {
  DECLARE_DYNCREATE(CViewVariable)
 public:
  enum { IDC_GRID = 50895, IDR_VAR_OPER = 14608, IDD_SCRIPT_ARVAR = 247 };
  enum { ID_VAR_INSERT = 32987, ID_VAR_MOVEUP = 32988, ID_VAR_MOVEDOWN = 32989, ID_VAR_DEL = 32990 };
  // Posted by a begin-edit on the placeholder: its editor exists by then.
  enum { kSelectPlaceholder = WM_APP + 0x2A1 };

  // Opens the array-variable dialog (resource 247) over pParent for a custom
  // group's members; IDOK when they were changed. The script editor frame
  // sets it; without it the click does nothing.
  typedef INT_PTR (*ArVarDialogHook)(CWnd* pParent, JVariableArray& members);
  static void SetArVarDialogHook(ArVarDialogHook hook);

  CViewVariable();
  ~CViewVariable() override;

  virtual int OnApply();
  virtual void OnReset();
  virtual void OnOK();
  virtual int OnSetActive();
  virtual void SaveFile(CString a, CString b);
  virtual void LoadFile(CString a, CString b);

  void UpdateViewFromData(JVariableArray& vars, int nRow, int bPlaceholder);
  void UpdateDataFromView(JVariableArray& vars, int nRow, int bExcludeLast);
  void OnNew();
  void OnDel();
  void SetReflashDlgScriptArVar(CDlgScriptArVar* pDlg) { m_pDlgScriptArVar = pDlg; }
  CString CheckErrorName(int nRow, int nCol, CString name);
  CGridCtrl* GetGrid() { return m_pGrid; }

  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

  CString m_sNamePrefix;      // settings key of the widths: this + "ViewVariable"
  JVariableArray m_varArray;
  CBtnDataBase m_btnDataButtons;  // the buttons of column 7
  CBtnDataBase m_btnDataValues;   // the cells of column 6
  CGridCtrl* m_pGrid;
  CDlgScriptArVar* m_pDlgScriptArVar;
  CFrameWnd* m_pFrameScript;  // the owning script editor frame, set by it
  CString m_sScriptPath;      // its current script path: file values are made relative to its folder

 protected:
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT onAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  afx_msg void OnScriptVarInsert();
  afx_msg void OnScriptVarMoveup();
  afx_msg void OnScriptVarMovedown();
  afx_msg void OnScriptVarDel();
  afx_msg void OnGridEndSelChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridBeginEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnSelectPlaceholder(WPARAM, LPARAM);
  afx_msg void OnGridClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowVariable(int nRow, JVariable& var);
  void ShowButtons(int nRow, JVariable& var);
  CString SizeKey() const { return m_sNamePrefix + L"ViewVariable"; }
  void ClickButton(int nRow, int nButton);
  void Move(bool bDown);
};
