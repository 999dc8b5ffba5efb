/*
 * Turns mouse input in a CViewDraw into selecting, moving, resizing and drawing objects. Each tool
 * made by CreateTools enters itself in a shared list, where FindTool looks it up by shape. The
 * press point, last point and current shape are static members, and the drag mode, handle and last
 * drawing point are file variables, so one tool can start a drag that another carries on. The
 * rectangle and polyline tools use this: their press creates an object and sets the resize state,
 * and the select tool's mouse move then drags the handle. CreateTools must run before drawing
 * starts.
 */
#include <cmath>

#include "ViewDraw.h"

// The library's entry (a static object of another file) fills the tool list:
// the list must be built before any of the library's ordinary statics.
#define ZK_EARLY_STATIC __attribute__((init_priority(200)))
CPtrList CDrawTool::c_tools ZK_EARLY_STATIC(10);
CPoint CDrawTool::c_down ZK_EARLY_STATIC(0, 0);
// A constant initial value is in place before any constructor runs, so this and c_drawShape need
// no early priority.
UINT CDrawTool::c_nDownFlags = 0;
CPoint CDrawTool::c_last ZK_EARLY_STATIC(0, 0);
DrawShape CDrawTool::c_drawShape = selection;

namespace {

enum SelectMode { none = 0, netSelect = 1, move = 2, size = 3 };
// Written by the press handlers of all the tools and read by the select tool's move and release,
// which is how a drawing tool hands over its drag.
SelectMode g_selectMode = none;
// -1 stands for no handle, the same answer HitTest gives for a miss.
int g_nDragHandle = -1;
// In drawing coordinates, unlike c_last, which holds the last position in pixels.
JPoint3d g_lastPoint;

// Handles are hit within their own size (7 x 7 pixels).
double HandleTolerance(CViewDraw* pView) {
  double scale = pView->GetScale();
  // Half the handle's 7 pixels, turned into drawing units: at scale 2 it is 1.75. A zero, negative
  // or non-finite scale counts as 1, which avoids a useless tolerance.
  return 3.5 / (scale > 0 && std::isfinite(scale) ? scale : 1.0);
}

void SetShapeCursor(int nCursor) {
  LPCWSTR id = nCursor == 1 ? IDC_CROSS : nCursor == 2 ? IDC_SIZEALL : IDC_ARROW;
  ::SetCursor(::LoadCursorW(NULL, id));
}

// Puts the corners in order, since the user may drag up or to the left.
CRect Band(const CPoint& a, const CPoint& b) {
  CRect r(a, b);
  r.NormalizeRect();
  return r;
}

// The tools made at start-up, deleted by their own types at close.
CSelectTool* g_pSelectTool = NULL;
CRectTool* g_pRectTools[4] = {NULL, NULL, NULL, NULL};
CPolyTool* g_pPolyTool = NULL;

}  // namespace

// --- CDrawTool ---------------------------------------------------------------------------

CDrawTool::CDrawTool(DrawShape nDrawShape) : m_drawShape(nDrawShape) { c_tools.AddTail(this); }
// A copy does not enter itself in c_tools, so FindTool goes on answering the original.
CDrawTool::CDrawTool(const CDrawTool& other) : m_drawShape(other.m_drawShape) {}
CDrawTool& CDrawTool::operator=(const CDrawTool& other) {
  m_drawShape = other.m_drawShape;
  return *this;
}

// Answers the first tool registered for the shape, or NULL when there is none, as before
// CreateTools or after DestroyTools.
CDrawTool* CDrawTool::FindTool(DrawShape drawShape) {
  for (POSITION pos = c_tools.GetHeadPosition(); pos;) {
    CDrawTool* tool = static_cast<CDrawTool*>(c_tools.GetNext(pos));
    if (tool->m_drawShape == drawShape) return tool;
  }
  return NULL;
}

void CDrawTool::CreateTools() {
  // A second call would register every tool twice and lose the pointers to the first set.
  if (g_pSelectTool) return;
  g_pSelectTool = new CSelectTool;
  const DrawShape shapes[4] = {line, rect, roundRect, ellipse};
  for (int i = 0; i < 4; ++i) g_pRectTools[i] = new CRectTool(shapes[i]);
  g_pPolyTool = new CPolyTool;
}

void CDrawTool::DestroyTools() {
  // The list goes first, so it never holds pointers to deleted tools. Clearing the pointers below
  // lets CreateTools build a new set later.
  c_tools.RemoveAll();
  delete g_pSelectTool;
  g_pSelectTool = NULL;
  for (CRectTool*& tool : g_pRectTools) {
    delete tool;
    tool = NULL;
  }
  delete g_pPolyTool;
  g_pPolyTool = NULL;
  c_drawShape = selection;
}

// Capture keeps moves and the release coming when the mouse leaves the view. Both points start
// equal, which the select tool needs to erase its first, empty band.
void CDrawTool::OnLButtonDown(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  pView->SetCapture();
  c_nDownFlags = nFlags;
  c_down = point;
  c_last = point;
}

void CDrawTool::OnLButtonDblClk(CViewDraw*, UINT, const CPoint&) {}

void CDrawTool::OnLButtonUp(CViewDraw*, UINT, const CPoint& point) {
  ReleaseCapture();
  // A click without movement ends the current drawing shape; after a real drag the shape stays
  // chosen for the next object.
  if (point == c_down) c_drawShape = selection;
}

void CDrawTool::OnMouseMove(CViewDraw*, UINT, const CPoint& point) {
  c_last = point;
  SetShapeCursor(0);
}

void CDrawTool::OnEditProperties(CViewDraw*) {}
void CDrawTool::OnCancel() { c_drawShape = selection; }

// --- CSelectTool -------------------------------------------------------------------------

CSelectTool::CSelectTool() : CDrawTool(selection) {}

int CSelectTool::GetSelectMode() { return g_selectMode; }
int CSelectTool::GetDragHandle() { return g_nDragHandle; }
JPoint3d CSelectTool::GetLastPoint() { return g_lastPoint; }

// Tries three things in order: a handle of the only selected object, then an object under the
// mouse, then empty ground, which starts a selection band. Handles come first because they may lie
// over an object.
void CSelectTool::OnLButtonDown(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  JPoint3d p = pView->GetMouseCurrentPoint(point);
  g_selectMode = none;
  CDrawObjList* sel = pView->GetSelection();
  if (sel->GetCount() == 1) {
    g_nDragHandle = sel->GetHead()->HitTest(p, HandleTolerance(pView), 1);
    if (g_nDragHandle != -1) g_selectMode = size;
  }
  if (g_selectMode == none) {
    if (JImage* obj = pView->ObjectAt(p)) {
      g_selectMode = move;
      // An object already selected leaves the selection alone, so a group can be dragged by any of
      // its members.
      if (!pView->IsSelected(obj)) pView->Select(obj, (nFlags & MK_SHIFT) != 0);
      if (nFlags & MK_CONTROL) pView->CloneSelection();
    }
  }
  if (g_selectMode == none) {
    if (!(nFlags & MK_SHIFT)) pView->Select(NULL, 0);
    g_selectMode = netSelect;
    CClientDC dc(pView);
    CRect r = Band(point, point);
    // DrawFocusRect inverts pixels, so drawing the same rectangle again erases it. Each later step
    // relies on this.
    dc.DrawFocusRect(r);
  }
  g_lastPoint = p;
  CDrawTool::OnLButtonDown(pView, nFlags, point);
}

void CSelectTool::OnLButtonDblClk(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  if (nFlags & MK_SHIFT) {
    JPoint3d p = pView->GetMouseCurrentPoint(point);
    if (JImage* obj = pView->ObjectAt(p)) pView->Deselect(obj);
  }
  CDrawTool::OnLButtonDblClk(pView, nFlags, point);
}

void CSelectTool::OnLButtonUp(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  if (g_selectMode == netSelect) {
    CClientDC dc(pView);
    // The band last drawn ended at c_last, so that point, not the release point, is needed to
    // erase it.
    CRect r = Band(c_down, c_last);
    dc.DrawFocusRect(r);
    pView->SelectWithinRect(r, TRUE);
  } else if (g_selectMode != none) {
    pView->Invalidate(FALSE);
  }
  CDrawTool::OnLButtonUp(pView, nFlags, point);
}

void CSelectTool::OnMouseMove(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  CDrawObjList* sel = pView->GetSelection();
  // Without capture the mouse is only hovering: the cursor changes, but no object does.
  if (CWnd::GetCapture() != pView) {
    if (c_drawShape == selection && sel->GetCount() == 1) {
      JImage* obj = sel->GetHead();
      CPoint anchor = pView->GetAnchor();  // hovering is no zoom anchor
      JPoint3d p = pView->GetMouseCurrentPoint(point);
      pView->SetAnchor(anchor);
      int handle = obj->HitTest(p, HandleTolerance(pView), 1);
      if (handle != -1) {
        SetShapeCursor(obj->GetHandleCursor(handle));
        return;
      }
    }
    // With a drawing shape chosen the cursor is left alone, so the cross set by the calling tool
    // stays.
    if (c_drawShape == selection) CDrawTool::OnMouseMove(pView, nFlags, point);
    return;
  }
  if (g_selectMode == netSelect) {
    CClientDC dc(pView);
    // The old band is erased before the new one is drawn. The base call below then moves c_last
    // on; doing that earlier would leave the old band on the screen.
    CRect r = Band(c_down, c_last);
    dc.DrawFocusRect(r);
    r = Band(c_down, point);
    dc.DrawFocusRect(r);
    CDrawTool::OnMouseMove(pView, nFlags, point);
    return;
  }
  JPoint3d p = pView->GetMouseCurrentPoint(point);
  BOOL changed = FALSE;
  for (POSITION pos = sel->GetHeadPosition(); pos && pView->m_bCanMove;) {
    JImage* obj = sel->GetNext(pos);
    if (g_selectMode == move) {
      // The rectangle carries the step, not the object's bounds: from (10, 10) to (12, 15) it is
      // built from 10, 15, 12, 10.
      obj->MoveTo(JRect(g_lastPoint.x, p.y, p.x, g_lastPoint.y));
      changed = TRUE;
    } else if (g_selectMode == size && g_nDragHandle != -1) {
      obj->MoveHandleTo(g_nDragHandle, p);
      changed = TRUE;
    }
  }
  if (changed) pView->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // The next move is measured from here. Without this, each step would include all the earlier
  // ones again.
  g_lastPoint = p;
  if (g_selectMode == size && c_drawShape == selection) {
    c_last = point;
    if (!sel->IsEmpty()) SetShapeCursor(sel->GetHead()->GetHandleCursor(g_nDragHandle));
  } else {
    c_last = point;
    if (c_drawShape == selection) CDrawTool::OnMouseMove(pView, nFlags, point);
  }
}

void CSelectTool::OnEditProperties(CViewDraw* pView) {
  CDrawObjList* sel = pView->GetSelection();
  if (sel->GetCount() == 1) sel->GetHead()->EditProperties();
}

// --- CRectTool ---------------------------------------------------------------------------

CRectTool::CRectTool(DrawShape drawShape) : CDrawTool(drawShape) {}

// Adds a line of no length and hands it to the select tool as a resize of handle 0. The base call
// must take the capture, or the select tool would treat the following moves as hovering.
void CRectTool::OnLButtonDown(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDown(pView, nFlags, point);
  JPoint3d p = pView->GetMouseCurrentPoint(point);
  JLine* line = new JLine(p, p, CString());
  pView->Add(line);
  pView->Select(line, 0);
  g_selectMode = size;
  g_nDragHandle = 0;
  g_lastPoint = p;
}

void CRectTool::OnLButtonDblClk(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDblClk(pView, nFlags, point);
}

void CRectTool::OnLButtonUp(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  if (point == c_down) {
    // A click without movement leaves no line behind and selects instead.
    CDrawObjList* sel = pView->GetSelection();
    if (!sel->IsEmpty()) {
      // The press selected the new line alone, so it is the tail. It has to leave both the drawing
      // and the selection before it is deleted.
      JImage* obj = sel->GetTail();
      pView->Remove(obj);
      pView->RemoveSelect(obj);
      pView->InvalObj(obj);
      delete obj;
    }
    // Replays the click as a selection at the same point; the release below then finds no movement
    // and goes back to the selection shape.
    if (g_pSelectTool) g_pSelectTool->OnLButtonDown(pView, nFlags, point);
  }
  if (g_pSelectTool) g_pSelectTool->OnLButtonUp(pView, nFlags, point);
}

void CRectTool::OnMouseMove(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  SetShapeCursor(1);
  if (g_pSelectTool) g_pSelectTool->OnMouseMove(pView, nFlags, point);
}

// --- CPolyTool ---------------------------------------------------------------------------

CPolyTool::CPolyTool() : CDrawTool(poly), m_pDrawObj(NULL) {}
CPolyTool::CPolyTool(const CPolyTool& other) : CDrawTool(other), m_pDrawObj(other.m_pDrawObj) {}
CPolyTool& CPolyTool::operator=(const CPolyTool& other) {
  CDrawTool::operator=(other);
  m_pDrawObj = other.m_pDrawObj;
  return *this;
}

// The first press creates the polyline and each later one adds a point, until a press equal to the
// first point ends it. A first press at (10, 5) stores (10, 5), (10, 5) and (11, 5). The view
// receives the object at once; m_pDrawObj only marks it as being drawn.
void CPolyTool::OnLButtonDown(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDown(pView, nFlags, point);
  JPoint3d p = pView->GetMouseCurrentPoint(point);
  if (!m_pDrawObj) {
    pView->SetCapture();
    m_pDrawObj = new JPolyLine;
    m_pDrawObj->m_aPoint.Add(p);
    pView->Add(m_pDrawObj);
    pView->Select(m_pDrawObj, 0);
    m_pDrawObj->m_aPoint.Add(p);
  } else if (p == m_pDrawObj->m_aPoint[0]) {
    ReleaseCapture();
    pView->InvalObj(m_pDrawObj);
    m_pDrawObj = NULL;
    c_drawShape = selection;
    return;
  }
  p.x += 1.0;  // neighbouring points differ
  m_pDrawObj->m_aPoint.Add(p);
  g_selectMode = size;
  // Read after the point is added, so that the handle belongs to the newest point, which then
  // follows the mouse.
  g_nDragHandle = m_pDrawObj->GetHandleCount();
  g_lastPoint = p;
}

void CPolyTool::OnLButtonDblClk(CViewDraw* pView, UINT, const CPoint&) {
  ReleaseCapture();
  if (m_pDrawObj) pView->InvalObj(m_pDrawObj);
  m_pDrawObj = NULL;
  c_drawShape = selection;
}

// Does nothing on purpose: the base version would release the capture and, after a plain click,
// leave the polyline shape between two points.
void CPolyTool::OnLButtonUp(CViewDraw*, UINT, const CPoint&) {}

void CPolyTool::OnMouseMove(CViewDraw* pView, UINT nFlags, const CPoint& point) {
  // With the button up, the select tool drags the newest point along. With it held down, the code
  // below adds a point for every move, giving a freehand line.
  if (!m_pDrawObj || !(nFlags & MK_LBUTTON)) {
    SetShapeCursor(1);
    if (g_pSelectTool) g_pSelectTool->OnMouseMove(pView, nFlags, point);
    return;
  }
  JPoint3d p = pView->GetMouseCurrentPoint(point);
  m_pDrawObj->m_aPoint.Add(p);
  g_nDragHandle = m_pDrawObj->GetHandleCount();
  g_lastPoint = p;
  c_last = point;
  SetShapeCursor(1);
}

void CPolyTool::OnCancel() {
  c_drawShape = selection;
  // Only the tool's hold on the polyline is dropped; the object was given to the view at the first
  // press and is not deleted here.
  m_pDrawObj = NULL;
}
