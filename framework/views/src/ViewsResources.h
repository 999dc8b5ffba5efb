#pragma once
// The views' own resource module (Corvaset) and their context menus.
#include <afxwin.h>

#include "EditorResources.h"

HINSTANCE ViewsInstance();
// Shows popup 0 of the module's menu nMenu at a screen point; the command
// chosen goes to pOwner.
void TrackViewsMenu(CWnd* pOwner, UINT nMenu, CPoint point, UINT nFlags);
// The views share the library's module with the editor part: one scope
// makes it the resource handle.
using ViewsResourceScope = CEditorResourceScope;
// Creates a modeless dialog from the library's templates. On failure the
// dialog is gone: a window made before the failure takes its object with it.
inline bool CreateViewsModeless(CDialog* pDlg, UINT nIDTemplate, CWnd* pParent) {
  BOOL created = FALSE;
  {
    ViewsResourceScope use;
    created = pDlg->Create(nIDTemplate, pParent);
  }
  if (created) return true;
  if (pDlg->GetSafeHwnd())
    pDlg->DestroyWindow();
  else
    delete pDlg;
  return false;
}
