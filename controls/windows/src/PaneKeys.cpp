// The keyboard among a frame's panes: the controls of every pane marked as a
// control parent take their turn, in their windows' order, as in one dialog.
#include "PaneKeys.h"

void CPaneKeys::JoinKeyboard(CWnd* pPane, CWnd* pFrame) {
  const HWND top = pFrame ? pFrame->GetSafeHwnd() : NULL;
  for (HWND h = pPane ? pPane->GetSafeHwnd() : NULL; h && top && h != top; h = ::GetParent(h))
    ::SetWindowLongW(h, GWL_EXSTYLE, ::GetWindowLongW(h, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
}

BOOL CPaneKeys::KeysAmongPanes(CWnd* pFrame, MSG* pMsg) {
  // the dialog manager finds the letter's control in the frame's round, or
  // hands the key on as usual
  if (pFrame && pMsg && pMsg->message == WM_SYSCHAR && pFrame->GetSafeHwnd() && ::IsChild(pFrame->m_hWnd, pMsg->hwnd))
    return ::IsDialogMessageW(pFrame->m_hWnd, pMsg);
  if (!pFrame || !pMsg || pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_TAB || ::GetKeyState(VK_CONTROL) < 0 ||
      ::GetKeyState(VK_MENU) < 0)
    return FALSE;
  const HWND focus = ::GetFocus();
  if (!focus || !::IsChild(pFrame->m_hWnd, focus)) return FALSE;
  const UINT code = (UINT)::SendMessage(focus, WM_GETDLGCODE, VK_TAB, (LPARAM)pMsg);
  if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return FALSE;
  const HWND next = ::GetNextDlgTabItem(pFrame->m_hWnd, focus, ::GetKeyState(VK_SHIFT) < 0);
  if (next && next != focus) {
    ::SetFocus(next);
    if (::GetFocus() == next && ((UINT)::SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
      ::SendMessage(next, EM_SETSEL, 0, -1);
  }
  return TRUE;
}
