// Text dropped on the edit view (CF_TEXT, 8-bit, inserted as it comes), the
// drop indicator, scrolling while a drag holds near an edge, and the source
// side of a move: the dragged text goes once the drop took it.
#include <algorithm>
#include <cstring>
#include <string>

#include "CCrystalEditView.h"
#include "LineBreaks.h"

namespace {

const int kDragScrollMargin = 5;  // pixels

// Only Ctrl is looked at, and it is read afresh on each call, so pressing or releasing it in
// mid-drag changes the effect at the next OnDragOver.
DROPEFFECT EffectOf(DWORD dwKeyState) { return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }

}  // namespace

// --- the drop target ------------------------------------------------------------------------------
DROPEFFECT CEditDropTargetImpl::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (!pDataObject->IsDataAvailable(CF_TEXT)) {
    m_pOwner->HideDropIndicator();
    return DROPEFFECT_NONE;
  }
  m_pOwner->ShowDropIndicator(point);
  return EffectOf(dwKeyState);
}

DROPEFFECT CEditDropTargetImpl::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // Asked again at each move of the mouse; a refusal also takes away an indicator that OnDragEnter
  // or an earlier move has put up.
  if (!pDataObject->IsDataAvailable(CF_TEXT) || !m_pOwner->QueryEditable() || m_pOwner->GetDisableDragAndDrop()) {
    m_pOwner->HideDropIndicator();
    return DROPEFFECT_NONE;
  }
  m_pOwner->ShowDropIndicator(point);
  return EffectOf(dwKeyState);
}

BOOL CEditDropTargetImpl::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT, CPoint point) {
  // Must come before DoDropText: hiding puts the cursor back where it was before the drag, and
  // done afterwards it would undo the cursor position that the drop sets.
  m_pOwner->HideDropIndicator();
  if (!m_pOwner->QueryEditable() || m_pOwner->GetDisableDragAndDrop() || !pDataObject->IsDataAvailable(CF_TEXT))
    return FALSE;
  return m_pOwner->DoDropText(pDataObject, point);
}

void CEditDropTargetImpl::OnDragLeave(CWnd*) { m_pOwner->HideDropIndicator(); }

DROPEFFECT CEditDropTargetImpl::OnDragScroll(CWnd*, DWORD dwKeyState, CPoint point) {
  m_pOwner->DoDragScroll(point);
  return EffectOf(dwKeyState);
}

// --- the view's side ----------------------------------------------------------------------------
BOOL CCrystalEditView::DoDropText(COleDataObject* pData, const CPoint& ptClient) {
  // GetGlobalData hands over the block, so each way out below has to free it.
  HGLOBAL hData = pData->GetGlobalData(CF_TEXT);
  if (!hData) return FALSE;
  CPoint ptDropPos = ClientToText(ptClient);
  if (IsDraggingText() && IsInsideSelection(ptDropPos)) {
    // Onto its own selection: nothing moves.
    PlaceCursor(ptDropPos);
    ::GlobalFree(hData);
    // FALSE reports the drop as not taken; a move reported here would make OnDropSource delete the
    // text.
    return FALSE;
  }
  const char* pszText = (const char*)::GlobalLock(hData);
  if (!pszText) {
    ::GlobalFree(hData);
    return FALSE;
  }
  // The block need not end with its NUL: read no further than its size.
  std::string text = WithBufferBreaks(pszText, strnlen(pszText, ::GlobalSize(hData)));
  ::GlobalUnlock(hData);
  ::GlobalFree(hData);
  // y and x start at the drop position and come back as the end of the inserted text, while
  // ptDropPos stays its start, so the new text can be selected afterwards.
  int x = ptDropPos.x, y = ptDropPos.y;
  if (!m_pTextBuffer->InsertText(this, ptDropPos.y, ptDropPos.x, text.c_str(), y, x, CE_ACTION_DRAGDROP))
    return FALSE;
  CPoint ptEnd(x, y);
  SetAnchor(ptDropPos);
  SetSelection(ptDropPos, ptEnd);
  SetCursorPos(ptEnd);
  EnsureVisible(ptEnd);
  return TRUE;
}

// One step per call, in one direction: the vertical edges are tested first, so a corner scrolls up
// or down. In a client area 300 pixels high, y below 5 scrolls up and y from 295 on scrolls down.
void CCrystalEditView::DoDragScroll(const CPoint& point) {
  CRect rcClient;
  GetClientRect(&rcClient);
  // The left edge counts from the end of the margin: with a margin of 20 pixels, x below 25
  // scrolls left.
  rcClient.left += GetMarginWidth();
  void (CCrystalTextView::*scroll)() = NULL;
  if (point.y < rcClient.top + kDragScrollMargin)
    scroll = &CCrystalTextView::ScrollUp;
  else if (point.y >= rcClient.bottom - kDragScrollMargin)
    scroll = &CCrystalTextView::ScrollDown;
  else if (point.x < rcClient.left + kDragScrollMargin)
    scroll = &CCrystalTextView::ScrollLeft;
  else if (point.x >= rcClient.right - kDragScrollMargin)
    scroll = &CCrystalTextView::ScrollRight;
  if (!scroll) return;
  // The indicator is taken down before the text moves under it. Showing it again after the repaint
  // works out the text position anew, since the same pixel now lies over other text.
  HideDropIndicator();
  (this->*scroll)();
  UpdateWindow();
  ShowDropIndicator(point);
}

void CCrystalEditView::ShowDropIndicator(const CPoint& point) {
  // The cursor position is saved on the first call only. Later calls of the same drag just move
  // the gray caret, so HideDropIndicator can still restore the place from before the drag.
  if (!m_bDropPosVisible) {
    HideCursor();
    m_ptSavedCaretPos = GetCursorPos();
    m_bDropPosVisible = TRUE;
    CreateGrayCaret(2, GetLineHeight());
  }
  m_ptDropPos = ClientToText(point);
  // A position scrolled out past the left edge has no place on screen, so the caret is hidden
  // there, though m_ptDropPos is still kept.
  if (CalculateActualOffset(m_ptDropPos.y, m_ptDropPos.x) >= m_nOffsetChar) {
    SetCaretPos(TextToClient(m_ptDropPos));
    ShowCaret();
  } else {
    HideCaret();
  }
}

void CCrystalEditView::HideDropIndicator() {
  if (!m_bDropPosVisible) return;
  SetCursorPos(m_ptSavedCaretPos);
  ShowCursor();
  m_bDropPosVisible = FALSE;
}

// A text that cannot change can only be copied out.
DWORD CCrystalEditView::GetDropEffect() {
  return QueryEditable() ? DROPEFFECT_COPY | DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

void CCrystalEditView::OnDropSource(DWORD de) {
  // A copy, or a drag that ended without a drop, leaves the source text alone; only a completed
  // move deletes it.
  if (!IsDraggingText() || de != DROPEFFECT_MOVE || !m_pTextBuffer) return;
  m_pTextBuffer->DeleteText(this, m_ptDraggedTextBegin.y, m_ptDraggedTextBegin.x, m_ptDraggedTextEnd.y,
                            m_ptDraggedTextEnd.x, CE_ACTION_DRAGDROP);
}
