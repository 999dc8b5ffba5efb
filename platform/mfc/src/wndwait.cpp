/*
 * Shows the wait cursor while any begin is outstanding: the first saves the cursor it replaces,
 * the last end restores it, and all callers share one count.
 */
#include "afxwin.h"

namespace {
int g_count = 0;
HCURSOR g_before = nullptr;
}  // namespace

void ZkDoWaitCursor(int nCode) {
  if (nCode > 0) {
    if (g_count++ == 0) g_before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  } else if (nCode < 0) {
    // An end without a begin is ignored, so the count never goes negative.
    if (g_count == 0) return;
    if (--g_count == 0) {
      ::SetCursor(g_before);
      g_before = nullptr;
    }
  } else if (g_count > 0) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  }
}

int ZkWaitCursorCount() { return g_count; }

CWaitCursor::CWaitCursor() { ZkDoWaitCursor(1); }
CWaitCursor::~CWaitCursor() { ZkDoWaitCursor(-1); }
void CWaitCursor::Restore() { ZkDoWaitCursor(0); }

void CCmdTarget::BeginWaitCursor() { ZkDoWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { ZkDoWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { ZkDoWaitCursor(0); }
