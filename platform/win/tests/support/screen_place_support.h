#pragma once
// Helpers of the tests of windows that place themselves on the screen: a task
// bar on a screen of a chosen size, and a drag by the mouse.
#include <afxwin.h>
#include <wndzk.h>

// A task bar along the bottom of a screen of the given size; the screen is
// 1920 x 1080 again afterwards.
struct TaskBar {
  CWnd wnd;
  TaskBar(int cx, int cy, int height) {
    ZkSetScreenSize(cx, cy);
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc = {};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"Shell_TrayWnd";
      RegisterClassW(&wc);
      registered = true;
    }
    wnd.CreateEx(0, L"Shell_TrayWnd", L"", WS_POPUP | WS_VISIBLE, 0, cy - height, cx, height, nullptr, nullptr);
  }
  ~TaskBar() {
    wnd.DestroyWindow();
    ZkSetScreenSize(1920, 1080);
  }
};

inline CRect WindowRect(CWnd* w) {
  CRect r;
  w->GetWindowRect(&r);
  return r;
}

// A press at (2, 2) of the window's client area, a move by (dx, dy) on the
// screen and a release there (the window may have moved meanwhile).
inline void DragBy(CWnd* w, int dx, int dy) {
  ZkAdvanceAndPump(1000);  // apart in time: no double click
  CPoint press(2, 2);
  CPoint screen = press;
  w->ClientToScreen(&screen);
  ZkMouseDown(w->GetSafeHwnd(), press.x, press.y);
  CPoint to(screen.x + dx, screen.y + dy);
  w->ScreenToClient(&to);
  ZkMouseMoveTo(w->GetSafeHwnd(), to.x, to.y);
  CPoint up(screen.x + dx, screen.y + dy);
  w->ScreenToClient(&up);
  ZkMouseUp(w->GetSafeHwnd(), up.x, up.y);
}
