#pragma once
// The views' own resource module (Corvaset) and their context menus.
#include <afxwin.h>

HINSTANCE ViewsInstance();
// Shows popup 0 of the module's menu nMenu at a screen point; the command
// chosen goes to pOwner.
void TrackViewsMenu(CWnd* pOwner, UINT nMenu, CPoint point, UINT nFlags);
// Makes the views' module the resource handle for a scope.
class ViewsResourceScope {
 public:
  ViewsResourceScope() : m_saved(AfxGetResourceHandle()) { AfxSetResourceHandle(ViewsInstance()); }
  ~ViewsResourceScope() { AfxSetResourceHandle(m_saved); }
  ViewsResourceScope(const ViewsResourceScope&) = delete;
  ViewsResourceScope& operator=(const ViewsResourceScope&) = delete;

 private:
  HINSTANCE m_saved;
};
