#pragma once
// The keyboard of a frame whose panes hold controls (a pane's dialog, a
// tree, a view): Tab and Shift+Tab go round them all as in one dialog, and
// Alt with an underlined letter reaches its control in any of them.
#include <afxwin.h>

#include "DunmorrowExport.h"

class DUNMORROW_API CPaneKeys {
 public:
  // The pane pWnd and the windows holding it up to pFrame become control
  // parents: the controls of a frame's panes share one Tab round, in their
  // windows' order. A control itself is never given: it would be entered,
  // not stopped at.
  static void JoinKeyboard(CWnd* pPane, CWnd* pFrame);
  // Tab or Shift+Tab on a control of pFrame that leaves Tab to its window:
  // the focus goes to the next control of the frame's round; Alt with a
  // control's underlined letter reaches that control in any pane. TRUE when
  // taken.
  static BOOL KeysAmongPanes(CWnd* pFrame, MSG* pMsg);
};
