#pragma once
// A group box that owns the controls inside its rectangle: enabling,
// disabling, showing or hiding the group does the same to each of them.
#include <afxwin.h>
#include <vector>
#include "kits_export.h"

class KITS_API CGroupControl : public CButton {
  DECLARE_DYNAMIC(CGroupControl)
 public:
  CGroupControl();
  ~CGroupControl() override;

  // Takes as members the sibling controls whose window rectangles lie inside
  // the group's (call it once the dialog's controls exist, and again after
  // moving them).
  void InitGroup();
  // The members, in the parent's child order.
  int GetControlCount() const { return (int)m_controls.size(); }
  CWnd* GetControl(int nIndex) const;

 protected:
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

  std::vector<HWND> m_controls;
};
