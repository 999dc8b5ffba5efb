#pragma once
// Progress window with a text, a bar and a Cancel button. It can go modal
// (its parent is disabled until it is destroyed); the caller drives it by
// setting the position and calling PeekAndPump between pieces of work.
#include <afxwin.h>
#include <afxcmn.h>
#include "kits_export.h"

class KITS_API CProgressWnd : public CWnd {
 public:
  enum { IDC_PROGRESS_TEXT = 1001, IDC_PROGRESS_BAR = 1002 };

  CProgressWnd();
  CProgressWnd(CWnd* pParent, LPCTSTR pszTitle, BOOL bSmooth = FALSE);
  ~CProgressWnd() override;

  BOOL Create(CWnd* pParent, LPCTSTR pszTitle, BOOL bSmooth = FALSE);
  // Shows the window and disables its parent; the title replaces the caption
  // when given.
  BOOL GoModal(LPCTSTR pszTitle = L"Progress", BOOL bSmooth = FALSE);

  void SetRange(int nLower, int nUpper, int nStep = 1);
  int SetPos(int nPos);  // the previous position
  int OffsetPos(int nPos);
  int SetStep(int nStep);
  int StepIt();
  int GetPos() const;
  void GetRange(int& nLower, int& nUpper) const;

  void SetText(LPCTSTR pszText);  // shown as given (no formatting)
  CString GetText() const;
  void Clear();  // position to the lower bound, text emptied
  void Hide();
  void Show();

  BOOL Cancelled() const { return m_bCancelled; }
  // Dispatches pending messages; with bCancelOnESCkey an Escape pressed in
  // the window (or held now) cancels.
  void PeekAndPump(BOOL bCancelOnESCkey = TRUE);

  BOOL DestroyWindow() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Cancel() { m_bCancelled = TRUE; }

  CStatic m_wndText;
  CProgressCtrl m_wndProgress;
  CButton m_wndCancel;
  CWnd* m_pParent;
  CString m_sText;
  BOOL m_bCancelled;
  BOOL m_bModal;
  HWND m_hDisabled;  // the window GoModal disabled, enabled again on destroy
  BOOL m_bEscCancels;
  int m_nLower, m_nUpper, m_nStep;
};
