#include "WatchReBar.h"

IMPLEMENT_DYNAMIC(CWatchReBar, CReBar)

BEGIN_MESSAGE_MAP(CWatchReBar, CReBar)
  ON_WM_MOUSEMOVE()
  ON_WM_PAINT()
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

CWatchReBar::CWatchReBar() {}
CWatchReBar::~CWatchReBar() {}

CSize CWatchReBar::CalcDynamicLayout(int, DWORD nMode) {
  return CalcFixedLayout((nMode & LM_STRETCH) ? TRUE : FALSE, (nMode & LM_HORZ) ? TRUE : FALSE);
}

void CWatchReBar::OnMouseMove(UINT, CPoint) {
  Default();
  // The bar draws nothing, so what lies under it is the main window's (the
  // frame it docks in when the program names none).
  CWnd* main = AfxGetMainWnd();
  if (!main) main = GetTopLevelParent();
  if (main) main->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CWatchReBar::OnPaint() { ValidateRect(NULL); }

void CWatchReBar::OnNcPaint() {}
