#pragma once
// CWatchReBar: a rebar for bars docked in the host's frame. It lays out its
// bands as any rebar, paints nothing of its own and has the host's main
// window repainted whenever the mouse moves over it.
#include <afxwin.h>
#include <wndbars.h>

#include "PravikExport.h"

class PRAVIK_API CWatchReBar : public CReBar {
  DECLARE_DYNAMIC(CWatchReBar)
 public:
  CWatchReBar();
  ~CWatchReBar() override;
  CSize CalcDynamicLayout(int nLength, DWORD nMode) override;

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  DECLARE_MESSAGE_MAP()
};
