#pragma once
// The pages of the options frame. CViewOptions is a page: it owns the
// page's dialog (a CDlgOptions the plug-ins derive from), may hold an
// embedded view, knows its page name, its context-menu entries and whether
// the page is bound to the office's common settings file. CDlgOptions is the
// dialog of a page; it never closes itself.
#include <afxwin.h>

#include "BillRecord.h"
#include "CorvasetExport.h"
#include "ResizingDialog.h"

class CViewOptions;

class CORVASET_API CDlgOptions : public CResizingDialog {
  DECLARE_DYNAMIC(CDlgOptions)
 public:
  explicit CDlgOptions(UINT nIDTemplate, CWnd* pParent = NULL);
  ~CDlgOptions() override;

  virtual int OnApply();
  virtual void OnReset();
  virtual int OnSetActive();
  virtual int OnKillActive();
  virtual int OnQueryCancel();
  // key: the prefix of the page's keys; file: the settings file.
  virtual void SaveFile(CString strKey, CString strFile);
  virtual void LoadFile(CString strKey, CString strFile);

  void OnOK() override;
  void OnCancel() override;

  CViewOptions* m_pView;  // the page that hosts this dialog
};

class CORVASET_API CViewOptions : public CView {
  DECLARE_DYNCREATE(CViewOptions)
 public:
  CViewOptions();
  ~CViewOptions() override;

  // Context-menu commands: entry i runs command ID_OPVIEW_FIRST + i.
  enum { IDR_RMENU = 14607, ID_OPVIEW_FIRST = 32987, MAX_RMENU = 10 };

  virtual int OnApply();
  virtual void OnReset();
  virtual void OnOK();
  virtual void OnCancel();
  virtual int OnSetActive();
  virtual int OnKillActive();
  virtual int OnQueryCancel();
  virtual void SaveFile(CString strKey, CString strFile);
  virtual void LoadFile(CString strKey, CString strFile);

  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

  // A previous dialog is destroyed; the new one is kept and told its page.
  void SetDialog(CDlgOptions* pDlg);
  void SetView(CView* pView);
  CDlgOptions* GetDialog() const { return m_pDlgOptions; }
  // The embedded view takes the client area; the dialog too, no smaller
  // than it was made: a page lower or narrower than that scrolls.
  void SizeView();
  // The page becomes the framework's current options view, then entry
  // nIndex's named function runs (an index beyond the entries: nothing).
  void OnClickRMenu(int nIndex);
  // Popup 0 of menu 14607 with one command per entry (at most ten),
  // separators after entries with information; FALSE without entries.
  BOOL LoadRMenu(CMenu& menu);

  CDlgOptions* m_pDlgOptions;  // owned
  CView* m_pView;              // an embedded view, or null
  CString m_sPageName;         // empty: Apply and Save pass the page over
  BillRecord m_arrRMenu;       // name = menu text, value = named function, info non-empty = separator after
  int m_bBinding;              // the page follows the common settings file
  int m_bReadOnly;
  void* m_pData;               // the list a page edits (owned elsewhere)

 protected:
  void ForgetAsCurrent();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnDestroy();
  afx_msg void OnOpView0();
  afx_msg void OnOpView1();
  afx_msg void OnOpView2();
  afx_msg void OnOpView3();
  afx_msg void OnOpView4();
  afx_msg void OnOpView5();
  afx_msg void OnOpView6();
  afx_msg void OnOpView7();
  afx_msg void OnOpView8();
  afx_msg void OnOpView9();
  DECLARE_MESSAGE_MAP()
};
