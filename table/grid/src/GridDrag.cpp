// Drag and drop: the drop target, the drag start, the grid's drag hooks
// (text drops, the fill drag and the picture exchange) and the drag image.
#include <afxole.h>

#include "GridCtrl.h"
#include "GridDropTarget.h"
#include "GridInternal.h"
#include "TableGlobeInfo.h"

namespace {

const UINT_PTR kAutoScrollTimer = 513;

// The drag loop running in this process: the grid it started from, and
// whether it started on the drag area (0) or the fill handle (1). The drag
// record of the shared info keeps the source grid's window beside it, so two
// grids with one control id are not taken for one.
struct DragLoop {
  // Non-null only while OnBeginDrag is inside DoDragDrop; DragAreaForDrop takes that as the sign
  // that a grid of this process started the drag.
  HWND hSource = NULL;
  int nArea = -1;
  HWND hRecordGrid = NULL;  // the grid whose cell the drag record holds
};
DragLoop& Loop() {
  static DragLoop loop;
  return loop;
}

// Shared by every drop target: while one is inside COleDropTarget::Register, a nested or second
// Register is refused with FALSE.
BOOL g_bRegistering = FALSE;

DROPEFFECT CopyOrMove(DWORD dwKeyState) { return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }

// RDW_UPDATENOW paints before the call returns, so the grid does not wait for a later paint
// message while a drag is going on.
void RepaintNow(CWnd* pWnd) {
  if (::IsWindow(pWnd->GetSafeHwnd())) pWnd->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// Clearing m_bDragStarted is what lets the next OnDragEnter record a new cell. The record must
// therefore stay intact until ExchangePictures has read it.
void ResetDragRecord() {
  CTableGlobeInfo* pInfo = TableGlobeInfo();
  if (pInfo) {
    pInfo->m_DragCell.Reset();
    pInfo->m_DragCell.nKind = 0;
    pInfo->m_DragImage.Reset();
    pInfo->m_nDragGridID = 0;
    pInfo->m_bDragStarted = 0;
  }
  Loop().hRecordGrid = NULL;
}

}  // namespace

// --- the drop target -----------------------------------------------------------------------
CGridDropTarget::CGridDropTarget() : m_pGridCtrl(NULL), m_bRegistered(FALSE) {}
CGridDropTarget::~CGridDropTarget() {}

// The grid pointer is set before the base class registers, because every handler below compares
// its window with the one OLE reports. A second call on a registered target returns FALSE and
// changes nothing.
BOOL CGridDropTarget::Register(CGridCtrl* pGridCtrl) {
  if (m_bRegistered || g_bRegistering) return FALSE;
  if (!pGridCtrl || !pGridCtrl->IsKindOf(RUNTIME_CLASS(CGridCtrl))) return FALSE;
  g_bRegistering = TRUE;
  m_pGridCtrl = pGridCtrl;
  m_bRegistered = COleDropTarget::Register(pGridCtrl);
  g_bRegistering = FALSE;
  return m_bRegistered;
}

void CGridDropTarget::Revoke() {
  m_bRegistered = FALSE;
  COleDropTarget::Revoke();
}

DROPEFFECT CGridDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (!m_pGridCtrl || pWnd->GetSafeHwnd() != m_pGridCtrl->GetSafeHwnd()) return DROPEFFECT_NONE;
  // The flags are set before the grid is asked, so they stay on even when it answers
  // DROPEFFECT_NONE; StopDragScroll takes them off again.
  m_pGridCtrl->m_bDragScroll = 1;
  m_pGridCtrl->m_bDragOver = 1;
  RepaintNow(m_pGridCtrl);
  return m_pGridCtrl->OnDragEnter(pDataObject, dwKeyState, point);
}

DROPEFFECT CGridDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (!m_pGridCtrl || pWnd->GetSafeHwnd() != m_pGridCtrl->GetSafeHwnd()) return DROPEFFECT_NONE;
  return m_pGridCtrl->OnDragOver(pDataObject, dwKeyState, point);
}

// The auto-scroll timer of a drag stops when the drag leaves or drops.
static void StopDragScroll(CGridCtrl* pGrid) {
  // Zero means that no timer runs, so a second call does no harm.
  if (pGrid->m_nScrollTimer) pGrid->KillTimer(pGrid->m_nScrollTimer);
  pGrid->m_nScrollTimer = 0;
  pGrid->m_bDragScroll = 0;
  pGrid->m_bDragOver = 0;
}

void CGridDropTarget::OnDragLeave(CWnd* pWnd) {
  if (!m_pGridCtrl || pWnd->GetSafeHwnd() != m_pGridCtrl->GetSafeHwnd()) return;
  // The highlight comes off first, so that the repaint below already shows the cell without it.
  m_pGridCtrl->OnDragLeave();
  StopDragScroll(m_pGridCtrl);
  RepaintNow(m_pGridCtrl);
}

BOOL CGridDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  if (!m_pGridCtrl || pWnd->GetSafeHwnd() != m_pGridCtrl->GetSafeHwnd()) return FALSE;
  // Done before the grid handles the drop, because that can open the fill dialog or send messages
  // to the parent, and the scroll timer must not keep firing meanwhile.
  StopDragScroll(m_pGridCtrl);
  RepaintNow(m_pGridCtrl);
  return m_pGridCtrl->OnDrop(pDataObject, dropEffect, point);
}

DROPEFFECT CGridDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) {
  if (!m_pGridCtrl || pWnd->GetSafeHwnd() != m_pGridCtrl->GetSafeHwnd()) return DROPEFFECT_NONE;
  m_pGridCtrl->m_idDragOver = m_pGridCtrl->GetCellFromPt(point);
  // Setting a timer with the same id on the same window replaces the running one, so repeated
  // calls leave a single timer for StopDragScroll to kill.
  m_pGridCtrl->m_nScrollTimer = (int)m_pGridCtrl->SetTimer(kAutoScrollTimer, m_pGridCtrl->m_nScrollInterval, NULL);
  m_pGridCtrl->m_bDragScroll = 1;
  m_pGridCtrl->m_bDragOver = 1;
  RepaintNow(m_pGridCtrl);
  return CopyOrMove(dwKeyState);
}

void GridRegisterDropTarget(CGridCtrl* pGrid) { pGrid->m_dropTarget.Register(pGrid); }

// --- the grid's side -------------------------------------------------------------------------
// What a drop does follows the area the drag started on when a grid of this
// process started it; a drag from elsewhere goes by where the pointer rested.
int CGridCtrl::DragAreaForDrop() const { return Loop().hSource ? Loop().nArea : m_nDragArea; }

// DoDragDrop returns only when the drag is over. The drop target hooks of this and other grids in
// the process run inside that call, so Loop() has to be filled before it and cleared after it.
void CGridCtrl::OnBeginDrag() {
  if (!m_bDragAndDrop || m_nDragArea == -1) return;
  COleDataSource* pSource = CopyTextFromGrid();
  if (!pSource) return;
  CCellRange sel = GetSelectedCellRange();
  SendMessageToParent(sel.GetMinRow(), sel.GetMinCol(), GVN_BEGINDRAG);
  // Mode 12 stands for the running drag. OnDrop on this grid sets the mode to 0 itself, so the end
  // of this method resets it only if it is still 12.
  m_nMouseMode = 12;
  // The OLE loop takes the button release, so this window would otherwise go on believing that the
  // button is down.
  m_bLeftDown = FALSE;
  Loop().hSource = m_hWnd;
  Loop().nArea = m_nDragArea;
  // Stays NONE when DoDragDrop throws, so a failed drag cuts nothing.
  DROPEFFECT effect = DROPEFFECT_NONE;
  try {
    effect = pSource->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  }
  Loop().hSource = NULL;
  Loop().nArea = -1;
  // Every loop ends with an empty record, whichever kind of drag it was.
  ResetDragRecord();
  // The window is tested again because messages are handled during the drag and the grid may be
  // gone by now. Picture drags never cut here, since ExchangePictures has already written both
  // cells.
  if (!m_bDragPicture && (effect & DROPEFFECT_MOVE) && ::IsWindow(m_hWnd)) CutSelectedText();
  if (m_nMouseMode == 12) m_nMouseMode = 0;
  delete pSource;
}

DROPEFFECT CGridCtrl::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (!m_bDragAndDrop || !pDataObject || !pDataObject->IsDataAvailable(CF_TEXT)) return DROPEFFECT_NONE;
  m_idDropHighlight = GetCellFromPt(point);
  if (!IsValid(m_idDropHighlight)) return DROPEFFECT_NONE;
  if (!IsCellEditable(m_idDropHighlight.row, m_idDropHighlight.col) && !m_bDragPicture) return DROPEFFECT_NONE;
  CTableGlobeInfo* pInfo = TableGlobeInfo();
  // Only the first entry of a drag fills the record. When a drag begins in a grid, that entry is
  // normally over the dragged cell; coming back later, or entering a second grid, finds
  // m_bDragStarted set and leaves the record alone.
  if (pInfo && !pInfo->m_bDragStarted) {
    m_idDragSource = m_idDropHighlight;
    CGridCellBase* pCell = GetCell(m_idDropHighlight);
    if (pCell) {
      pInfo->m_nDragGridID = GetDlgCtrlID();
      pInfo->m_DragCell.sText = pCell->GetText();
      pInfo->m_DragCell.nKind = pCell->GetType();
      // Built from the formula text alone, so the lists of referring and referenced cells, which
      // hold addresses of this grid, do not travel with the record.
      pInfo->m_DragCell.cParam = CellParam(pCell->Param().sFormula);
      pInfo->m_DragImage = pCell->PreImage();
      Loop().hRecordGrid = m_hWnd;
    }
    pInfo->m_bDragStarted = 1;
  }
  if (!m_bDragPicture) {
    SetItemState(m_idDropHighlight.row, m_idDropHighlight.col,
                 GetItemState(m_idDropHighlight.row, m_idDropHighlight.col) | GVIS_DROPHILITED);
    RedrawCell(m_idDropHighlight);
  }
  return CopyOrMove(dwKeyState);
}

DROPEFFECT CGridCtrl::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // A picture drag passes without the editable and text format checks, which matter only for
  // pasting text.
  if (!m_bDragPicture && (!m_bDragAndDrop || !m_bEditable || !pDataObject || !pDataObject->IsDataAvailable(CF_TEXT)))
    return DROPEFFECT_NONE;
  CCellID cell = GetCellFromPt(point);
  if (!IsValid(cell)) {
    // OnDragLeave needs the old address to clear its highlight, so the address is made invalid
    // only afterwards.
    OnDragLeave();
    m_idDropHighlight = CCellID(-1, -1);
    return DROPEFFECT_NONE;
  }
  if (!IsCellEditable(cell.row, cell.col) && !m_bDragPicture) return DROPEFFECT_NONE;
  // Cells are redrawn only when the pointer changes cell. Going from (2,1) to (2,2) clears
  // GVIS_DROPHILITED on the first and sets it on the second; their other state bits stay as they
  // were.
  if (cell != m_idDropHighlight) {
    if (!m_bDragPicture && IsValid(m_idDropHighlight)) {
      SetItemState(m_idDropHighlight.row, m_idDropHighlight.col,
                   GetItemState(m_idDropHighlight.row, m_idDropHighlight.col) & ~GVIS_DROPHILITED);
      RedrawCell(m_idDropHighlight);
    }
    m_idDropHighlight = cell;
    if (!m_bDragPicture) {
      SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_DROPHILITED);
      RedrawCell(cell);
    }
  }
  // A fill drag answers COPY whatever the keys, so the source does not cut its selection
  // afterwards.
  return DragAreaForDrop() == 1 || (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// Clears the mark but keeps m_idDropHighlight, which lets OnDrop and ExchangePictures call this
// first and still use the address as their target.
void CGridCtrl::OnDragLeave() {
  if (!IsValid(m_idDropHighlight)) return;
  SetItemState(m_idDropHighlight.row, m_idDropHighlight.col,
               GetItemState(m_idDropHighlight.row, m_idDropHighlight.col) & ~GVIS_DROPHILITED);
  RedrawCell(m_idDropHighlight);
}

// The effect and the point are ignored: the target is the cell that OnDragEnter or OnDragOver last
// accepted. The fill handle (area 1) leads to the fill dialog even in a picture grid, as the
// picture branch takes only areas 0 and -1.
BOOL CGridCtrl::OnDrop(COleDataObject* pDataObject, DROPEFFECT, CPoint) {
  m_nMouseMode = 0;
  const int nArea = DragAreaForDrop();
  if (nArea == 0 && !m_bDragPicture) {
    if (!m_bDragAndDrop || !IsValid(m_idDropHighlight) ||
        !IsCellEditable(m_idDropHighlight.row, m_idDropHighlight.col))
      return FALSE;
    OnDragLeave();
    SetSelectedRange(m_idDropHighlight.row, m_idDropHighlight.col, m_idDropHighlight.row, m_idDropHighlight.col);
    return PasteTextToGrid(m_idDropHighlight, pDataObject, 0);
  }
  if (m_bDragPicture && (nArea == 0 || nArea == -1)) {
    ExchangePictures();
    return TRUE;
  }
  if (nArea == 1) {
    OnDragLeave();
    GridOpenFillDialog(this);
  }
  return TRUE;
}

// The dropped-on cell takes the dragged cell's contents; inside one grid the
// dragged cell takes the dropped-on cell's in exchange.
void CGridCtrl::ExchangePictures() {
  CTableGlobeInfo* pInfo = TableGlobeInfo();
  CGridCellBase* pTarget = IsValid(m_idDropHighlight) ? GetCell(m_idDropHighlight) : NULL;
  if (pTarget && pInfo) {
    // Copied out before the target is overwritten, since the exchange gives these values to the
    // source cell.
    const CString keptText = pTarget->GetText();
    const int keptKind = pTarget->GetType();
    const CString keptFormula = pTarget->Param().sFormula;
    ImageSetup keptImage = pTarget->PreImage();

    const sCellText& rec = pInfo->m_DragCell;
    pTarget->SetText(rec.sText);
    // The type goes in before the formula because EvaluateFormula does nothing unless the cell is
    // GVK_FORMULA. For a rich text record the target keeps its own type.
    if (rec.nKind != GVK_RICHTEXT) pTarget->SetType(rec.nKind);
    pTarget->SetFormula(CellParam(rec.cParam.sFormula), TRUE);
    ImageSetup image = pInfo->m_DragImage;
    pTarget->SetPreImage(image);
    OnDragLeave();
    // Dragging (2,1) of grid A onto (5,3) of grid B leaves A as the record's grid, so B only takes
    // the contents and reports GVN_PICDROPPED for (5,3). Within A, (2,1) would receive the old
    // contents of (5,3) and GVN_PICSWAPPED would name (2,1).
    if (Loop().hRecordGrid == m_hWnd && IsValid(m_idDragSource)) {
      CGridCellBase* pSource = GetCell(m_idDragSource);
      if (pSource) {
        pSource->SetText(keptText);
        if (keptKind != GVK_RICHTEXT) pSource->SetType(keptKind);
        pSource->SetFormula(CellParam(keptFormula), TRUE);
        pSource->SetPreImage(keptImage);
      }
      SendMessageToParent(m_idDragSource.row, m_idDragSource.col, GVN_PICSWAPPED);
    } else {
      SendMessageToParent(m_idDropHighlight.row, m_idDropHighlight.col, GVN_PICDROPPED);
    }
  }
  // Has to follow the exchange, because rec refers straight into the shared record.
  ResetDragRecord();
  m_idDragSource = CCellID(-1, -1);
  if (IsValid(m_idDropHighlight))
    SetSelectedRange(m_idDropHighlight.row, m_idDropHighlight.col, m_idDropHighlight.row, m_idDropHighlight.col);
  Refresh();
}

// Draws the focus cell into a masked image list. The caller owns the returned list and must delete
// it; NULL means there was no valid cell, rectangle, DC or list.
CImageList* CGridCtrl::CreateDragImage(CPoint* pHotSpot) {
  CRect rect;
  if (!IsValid(m_idFocusCell) || !GetCellRect(m_idFocusCell, rect)) return NULL;
  CGridCellBase* pCell = GetCell(m_idFocusCell);
  CDC* pDC = GetDC();
  if (!pDC || !pCell) {
    if (pDC) ReleaseDC(pDC);
    return NULL;
  }
  // The cell is drawn at the bitmap's origin: a rectangle from (40,20) to (120,44) becomes (0,0)
  // to (80,24).
  rect.OffsetRect(-rect.left, -rect.top);
  CImageList* pList = new CImageList;
  if (!pList->Create(rect.Width(), rect.Height(), ILC_MASK, 1, 1)) {
    delete pList;
    ReleaseDC(pDC);
    return NULL;
  }
  CDC memDC;
  CBitmap bitmap;
  memDC.CreateCompatibleDC(pDC);
  bitmap.CreateCompatibleBitmap(pDC, rect.Width(), rect.Height());
  CBitmap* pOld = memDC.SelectObject(&bitmap);
  pCell->Draw(&memDC, m_idFocusCell.row, m_idFocusCell.col, rect, FALSE);
  // A bitmap must not be selected into a DC when it is added to an image list.
  memDC.SelectObject(pOld);
  // Pixels in the default cell's background colour become transparent.
  pList->Add(&bitmap, GetDefaultCell(FALSE, FALSE)->GetBackClr());
  if (pHotSpot) *pHotSpot = CPoint(rect.Width(), rect.Height());
  ReleaseDC(pDC);
  return pList;
}
