#pragma once
// The application's wait cursor: one process-wide count. While it is above 0
// the cursor is the system's wait cursor; at 0 the cursor shown before is
// back. Included by afxwin.h.
#include "mfc_export.h"

class MFC_API CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  // Shows the wait cursor again (after a dialog changed the cursor).
  void Restore();
};

// Our own: what CWinApp::DoWaitCursor does, usable with no application
// object. nCode 1 begins, -1 ends (never below 0), 0 shows it again when on.
MFC_API void ZkDoWaitCursor(int nCode);
// The current count, so tests see whether a wait cursor is on.
MFC_API int ZkWaitCursorCount();
