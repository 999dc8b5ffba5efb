#pragma once
// The draw command shared by the module's two frames (QN_DRAW_DRAW,
// QN_SCRIPT_DRAW): the frame's waiting run drawn into the drawing, in place
// of the edited graphic while editing, the frame hidden meanwhile and
// after a drawing.
#include <afxwin.h>

#include "AcEntOpr.h"
#include "DrawRunOutput.h"
#include "QnGlobeInfo.h"

// held: the module's pointer to the frame; editing: the frame's edit flag;
// rerun: runs the frame's script again for drawing (its hook queues the
// command anew).
template <class Frame, class Rerun>
void QnDrawFrameRun(Frame*& held, int editing, Rerun rerun) {
  Frame* frame = held;
  if (!frame || !frame->GetSafeHwnd()) return;
  // A repeat of the command runs the script again; that run posts the
  // drawing anew.
  if (frame->m_bOutDrawn) {
    rerun(frame);
    // The run pumps messages: the frame may have been closed meanwhile.
    if (held == frame) frame->m_bOutDrawn = 0;
    return;
  }
  frame->ShowWindow(SW_HIDE);
  CRunJScriptOut& out = frame->m_cFrameOut;
  if (editing) {
    if (out.m_nCurAct == frame->m_nEditAct)
      CAcEntOpr::ClearEntity(frame->m_aEditIds);
    else if (!out.GetAction(frame->m_nEditAct).m_bEntityDraw)
      UpdateTaggedScript(frame->m_aEditIds, out);
  }
  out.m_ptInsert = frame->m_ptEditInsert;
  const int drawn = DrawRunOutput(out, editing);
  if (!drawn) {
    if (editing) CAcEntOpr::CancelClearEntity(frame->m_aEditIds);
  } else if (editing) {
    // The edit is finished: the frame goes and deletes itself.
    held = NULL;
    frame->DestroyWindow();
    return;
  }
  frame->m_bOutDrawn = 1;
  // What was drawn stays in sight: the frame stays hidden until its command
  // shows it again (an icon would take the CAD window with it on desktops
  // that minimise a window's group together); after a cancel it comes back.
  if (!drawn) frame->ShowWindow(SW_SHOW);
}

class CViewDrawBase;
// The preview view of both frames: drawn by the host when the drawing
// preview mode is on, else the plain image view.
CViewDrawBase* QnNewDrawView();
// Makes AutoCAD's main frame the active window.
void QnActivateMainFrame();
