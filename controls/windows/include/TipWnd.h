#pragma once
// A borderless pop-up showing a text in the font of that name (a preview of
// a font name).
#include <afxwin.h>

#include "DunmorrowExport.h"

class DUNMORROW_API CTipWnd : public CWnd {
 public:
  CTipWnd();
  ~CTipWnd() override;

  int Create(CWnd* pParentWnd);
  // Shows strText at point (screen) in an 18-pixel face of that name; the
  // same text again changes nothing.
  void ShowTips(CPoint point, const CString& strText);

 protected:
  CFont m_font;
  CString m_strText;
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
