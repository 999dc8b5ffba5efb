#pragma once
// CResizingDialog: the base of the suite's dialogs. Child controls move and
// grow by rule when the dialog is resized, the dialog cannot be dragged
// smaller than it was created, it carries a size grip and the suite's small
// icon, and its placement is kept in a settings file under its caption.
#include <afxcoll.h>
#include <afxwin.h>

#include "DunmorrowExport.h"

class DUNMORROW_API CResizingDialog : public CDialog {
  DECLARE_DYNAMIC(CResizingDialog)

 public:
  explicit CResizingDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  ~CResizingDialog() override;

  // Rule bits (high word of an entry): 0x01 move right, 0x02 move down,
  // 0x04 widen, 0x08 heighten, 0x10 widen by half (with 0x01 the control
  // then keeps its right edge on the dialog's), 0x20 heighten by half.
  void SetControlInfo(WORD CtrlId, WORD CtrlInfo);
  int GetRememberSize() { return m_bRememberSize; }
  void SetRememberSize(int bRemember) { m_bRememberSize = bRemember; }

  BOOL OnInitDialog() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnDestroy();

  CRect m_rcInitClient;
  CRect m_rcInitClient2;
  CStatic m_wndGrip;
  int m_bShowGrip;
  CSize m_szMinLayout;
  CString m_strPlaceFile;
  BOOL m_bRememberSize;
  CSize m_szMinTrack;
  int m_nOldCx;
  int m_nOldCy;
  BOOL m_bSized;
  CDWordArray m_arrCtrlInfo;
  UINT m_nIDTemplate;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};
