#pragma once
// A frame kept in its creator's pointer: a second opening restores the frame
// the pointer holds, and the pointer is cleared when the frame's window goes.
#include <afxwin.h>

// Restores the frame rpFrame holds, or puts a new one there; TRUE when the
// new one still has to be loaded.
template <class Frame>
BOOL HeldFrameCreate(Frame*& rpFrame) {
  if (rpFrame) {
    if (rpFrame->GetSafeHwnd()) rpFrame->ShowWindow(SW_RESTORE);
    return FALSE;
  }
  rpFrame = new Frame;
  return TRUE;
}

// The frame in rpFrame, about to be loaded, clears rpFrame as its window
// goes; null when there is none to load.
template <class Frame>
Frame* HeldFrameWatch(Frame*& rpFrame) {
  Frame* frame = rpFrame;
  if (!frame || frame->GetSafeHwnd()) return NULL;
  Frame** holder = &rpFrame;
  frame->SetDestroyHook([holder](CFrameWnd* gone) {
    if (*holder == gone) *holder = NULL;
  });
  return frame;
}
