#pragma once
// Panes that scroll what does not fit (an extension of our own to the window
// layer). A pane shows one child, its content, at no less than the content's
// least size; when the pane is smaller the pane shows scroll bars, and its
// bars, the wheel and the keyboard focus moving to a control out of view
// scroll the content.
#include <afxwin.h>

// Places `content` (a child of `pane`) at `place`, in the pane's client
// coordinates as without scroll bars, grown to `least`; the pane's scroll
// bars show when the content is larger than its place, the part beyond the
// place then reached by scrolling. The scroll positions are kept.
MFC_API void ZkScrollPaneLayout(CWnd* pane, CWnd* content, CRect place, CSize least);
// The same, the place being the pane's whole client area.
MFC_API void ZkScrollPaneLayout(CWnd* pane, CWnd* content, CSize least);
// The same, the least size being the one the content answers (WM_GETMINMAXINFO).
MFC_API void ZkScrollPaneLayout(CWnd* pane, CWnd* content);
// How much larger than its place the pane's content was laid out (0, 0 when
// it fits or the window is no scroll pane).
MFC_API CSize ZkScrollPaneOverflow(CWnd* pane);
// A pane's WM_VSCROLL, WM_HSCROLL or WM_MOUSEWHEEL: TRUE when the pane took it.
MFC_API BOOL ZkScrollPaneMessage(CWnd* pane, UINT message, WPARAM wParam, LPARAM lParam);
// Scrolls the panes around `h` so that as much of it as they can show is in view.
MFC_API void ZkScrollIntoView(HWND h);
