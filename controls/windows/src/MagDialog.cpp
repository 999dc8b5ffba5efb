// CMagDialog: docking to a master's edges, sliding along them and being
// carried along by the master.
#include "MagDialog.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "WndOpr.h"

namespace {

// Docks dialogs to the edges of a master dialog and keeps them there. The master holds a record of
// each partner in m_arrMagDialogs, while the partner holds m_pMagMaster and its own copy of the
// dock state; OnMoving changes both together. A partner needs EnableMagnetic to know its master
// and AddMagneticDialog on the master to get a record. OnWindowPosChanging holds a docked partner
// to its edge while it slides, and OnShowWindow brings it back to the same spot. Sides are 2 left,
// 4 right, 8 top and 16 bottom of the master; 1 as the permitted side stands for any of them.
const int kSnap = 50;

// Every live magnetic dialog: a dialog going away is taken out of its
// master's list and out of its partners, so no list points at it.
std::set<CMagDialog*>& LiveDialogs() {
  // The set is never deleted, so dialogs destroyed during program exit can still take themselves
  // out of it.
  static auto* live = new std::set<CMagDialog*>;
  return *live;
}

CRect WindowRect(CWnd* w) {
  CRect r;
  w->GetWindowRect(&r);
  return r;
}

// The snap zone of a side around the master's rectangle M.
CRect Zone(DWORD side, const CRect& m) {
  // Each zone is a band 100 pixels across, centred on the edge and 50 longer at both ends. For a
  // master from (200, 100) to (600, 400), side 4 gives x 550 to 650 and y 50 to 450; PtInRect
  // counts 649 as inside but not 650. An unknown side gives an empty zone that holds no point.
  switch (side) {
    case 2: return CRect(m.left - kSnap, m.top - kSnap, m.left + kSnap, m.bottom + kSnap);
    case 4: return CRect(m.right - kSnap, m.top - kSnap, m.right + kSnap, m.bottom + kSnap);
    case 8: return CRect(m.left - kSnap, m.top - kSnap, m.right + kSnap, m.top + kSnap);
    case 16: return CRect(m.left - kSnap, m.bottom - kSnap, m.right + kSnap, m.bottom + kSnap);
  }
  return CRect(0, 0, 0, 0);
}

// The test point of a side on the moving dialog's rectangle R: the middle of
// the edge that would touch the master.
CPoint TestPoint(DWORD side, const CRect& r) {
  const int midY = r.top + (r.bottom - r.top) / 2, midX = r.left + (r.right - r.left) / 2;
  switch (side) {
    case 2: return CPoint(r.right, midY);
    case 4: return CPoint(r.left, midY);
    case 8: return CPoint(midX, r.bottom);
    case 16: return CPoint(midX, r.top);
  }
  return CPoint(0, 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMagDialog, CResizingDialog)
  ON_WM_MOVING()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_SHOWWINDOW()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CMagDialog::CMagDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CResizingDialog(nIDTemplate, pParentWnd),
      m_pMagMaster(NULL),
      m_dwMagSides(0),
      m_dwDockSide(0),
      m_bDocked(FALSE),
      m_bMovedByMaster(FALSE),
      m_nDockOffset(0) {
  LiveDialogs().insert(this);
}

CMagDialog::~CMagDialog() {
  // Removed first, so the loop below doesn't visit the dialog being destroyed.
  LiveDialogs().erase(this);
  for (CMagDialog* other : LiveDialogs()) {
    auto& list = other->m_arrMagDialogs;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const dk_window& d) { return d.pDialog == this; }),
               list.end());
    // The partner's m_bDocked may stay set. That has no effect without a master, as the message
    // handlers test the pointer before they act on the dock state.
    if (other->m_pMagMaster == this) other->m_pMagMaster = NULL;
  }
}

void CMagDialog::DoDataExchange(CDataExchange* pDX) { CResizingDialog::DoDataExchange(pDX); }

void CMagDialog::EnableMagnetic(DWORD dwSides, CMagDialog* pMaster) {
  m_dwMagSides = dwSides;
  m_pMagMaster = pMaster;
}

void CMagDialog::AddMagneticDialog(CMagDialog* pDialog, int bDocked, DWORD dwSide) {
  if (!pDialog) return;
  const dk_window record{pDialog, bDocked, dwSide, 1, 0};
  m_arrMagDialogs.push_back(record);
  // The partner gets the same record, so both start from one state. This also replaces its
  // permitted sides, so a choice of sides made through EnableMagnetic has to come after this call.
  pDialog->UpdateDockData(record);
}

// Hides the dialog for the move and leaves it visible afterwards, even if it was hidden before.
void CMagDialog::MoveMagDialog(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ShowWindow(SW_HIDE);
  MoveWindow(x, y, nWidth, nHeight, bRepaint);
  ShowWindow(SW_SHOW);
}

void CMagDialog::MoveMagDialog(const CRect& rect, BOOL bRepaint, BOOL bMovedByMaster) {
  // Tells OnWindowPosChanging, which runs inside MoveWindow, to accept this position and not pin
  // the dialog to the master's old place.
  m_bMovedByMaster = bMovedByMaster;
  MoveWindow(&rect, bRepaint);
}

void CMagDialog::DockMagneticDialog(CMagDialog* pDialog, DWORD dwSide) {
  for (dk_window& d : m_arrMagDialogs)
    if (d.pDialog == pDialog) {
      d.dwSide = dwSide;
      d.bDocked = TRUE;
    }
}

void CMagDialog::UnDockMagneticDialog(CMagDialog* pDialog) {
  for (dk_window& d : m_arrMagDialogs)
    if (d.pDialog == pDialog) {
      d.dwSide = 0;
      d.bDocked = FALSE;
      d.nOffset = 0;
    }
}

void CMagDialog::UpdateMagPosition(CMagDialog* pDialog) {
  for (dk_window& d : m_arrMagDialogs)
    if (d.pDialog == pDialog) d.nOffset = 0;
}

void CMagDialog::UpdateDockData(dk_window data) {
  m_dwMagSides = data.dwMagSides;
  m_dwDockSide = data.dwSide;
  m_bDocked = data.bDocked;
}

void CMagDialog::OnMoving(UINT fwSide, LPRECT pRect) {
  CResizingDialog::OnMoving(fwSide, pRect);
  // This is the place the window is about to take; GetWindowRect would still give the old one.
  const CRect r(*pRect);
  // As a master: docked, visible partners come along, flush against the new place.
  for (size_t i = 0; i < m_arrMagDialogs.size(); i++) {
    const dk_window d = m_arrMagDialogs[i];
    if (!d.bDocked || !d.pDialog || !d.pDialog->GetSafeHwnd() || !d.pDialog->IsWindowVisible()) continue;
    CRect p = WindowRect(d.pDialog);
    switch (d.dwSide) {
      case 2: CWndOpr::MoveToXY(p, r.left - p.Width(), r.top); break;
      case 4: CWndOpr::MoveToXY(p, r.right, r.top); break;
      case 8: CWndOpr::MoveToXY(p, r.left, r.top - p.Height()); break;
      case 16: CWndOpr::MoveToXY(p, r.left, r.bottom); break;
      default: continue;
    }
    // MoveWindow sends no WM_MOVING, so the partner's own OnMoving doesn't run and it can't undock
    // while being carried.
    d.pDialog->MoveMagDialog(p, TRUE, TRUE);
  }
  // As a partner.
  if (!m_pMagMaster || !m_pMagMaster->GetSafeHwnd()) return;
  const CRect m = WindowRect(m_pMagMaster);
  if (m_bDocked) {
    // Tests the rectangle proposed by the drag, so the user can pull the dialog off although
    // OnWindowPosChanging pins it to the edge. The return below keeps it from docking again within
    // the same message.
    if (!Zone(m_dwDockSide, m).PtInRect(TestPoint(m_dwDockSide, r))) {
      m_pMagMaster->UnDockMagneticDialog(this);
      m_dwDockSide = 0;
      m_bDocked = FALSE;
      m_nDockOffset = 0;
    }
    return;
  }
  // The loop goes on after a match, so near a corner a later side replaces an earlier one, and top
  // or bottom wins over left or right.
  for (DWORD side : {4u, 2u, 8u, 16u}) {
    if (m_dwMagSides != side && m_dwMagSides != 1) continue;
    if (!Zone(side, m).PtInRect(TestPoint(side, r))) continue;
    m_pMagMaster->DockMagneticDialog(this, side);
    m_dwDockSide = side;
    m_bDocked = TRUE;
  }
}

void CMagDialog::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
  // Without a master the change is left unprocessed, not passed on.
  if (!GetSafeHwnd() || !m_pMagMaster || !m_pMagMaster->GetSafeHwnd()) return;
  try {
    const UINT flags = lpwndpos->flags;
    // The flags are compared as whole values, not bit by bit: one more flag in the change and it
    // is pinned like any other.
    if (m_bDocked && !m_bMovedByMaster && IsWindowVisible() && flags != (SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE) &&
        flags != (SWP_NOSIZE | SWP_NOMOVE) && flags != (SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER)) {
      CRect o = WindowRect(this);
      const CRect m = WindowRect(m_pMagMaster);
      bool slide = true;
      switch (m_dwDockSide) {
        case 4:
          // The offset comes from the place before this change. One coordinate is then fixed to
          // the master's edge and the other taken from the request, which lets the dialog slide
          // along the edge.
          m_nDockOffset = m.top - o.top;
          CWndOpr::MoveToXY(o, m.right, lpwndpos->y);
          break;
        case 2:
          m_nDockOffset = m.top - o.top;
          CWndOpr::MoveToXY(o, m.left - o.Width(), lpwndpos->y);
          break;
        case 8:
          m_nDockOffset = m.left - o.left;
          CWndOpr::MoveToXY(o, lpwndpos->x, m.top - o.Height());
          break;
        case 16:
          m_nDockOffset = m.left - o.left;
          CWndOpr::MoveToXY(o, lpwndpos->x, m.bottom);
          break;
        default: slide = false;
      }
      if (slide) {
        lpwndpos->x = o.left;
        lpwndpos->y = o.top;
        // The present size goes in too, so a docked dialog keeps its size whatever the change asks
        // for.
        lpwndpos->cx = o.Width();
        lpwndpos->cy = o.Height();
        m_pMagMaster->UpdateMagPosition(this);
      }
    }
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  }
  // The mark holds for a single position change; the next one counts as the dialog's own again.
  m_bMovedByMaster = FALSE;
  CResizingDialog::OnWindowPosChanging(lpwndpos);
}

// Undoes the subtraction made while sliding. With the master's top at 100 and the dialog's at 130
// the offset was -30, so the dialog returns to 100 + 30 = 130, or as far below a master that moved
// meanwhile.
void CMagDialog::OnShowWindow(BOOL bShow, UINT nStatus) {
  CResizingDialog::OnShowWindow(bShow, nStatus);
  if (!bShow || !m_bDocked || !m_pMagMaster || !m_pMagMaster->GetSafeHwnd()) return;
  CRect o = WindowRect(this);
  const CRect m = WindowRect(m_pMagMaster);
  switch (m_dwDockSide) {
    case 2: CWndOpr::MoveToXY(o, m.left - o.Width(), m.top - m_nDockOffset); break;
    case 4: CWndOpr::MoveToXY(o, m.right, m.top - m_nDockOffset); break;
    case 8: CWndOpr::MoveToXY(o, m.left - m_nDockOffset, m.top - o.Height()); break;
    case 16: CWndOpr::MoveToXY(o, m.left - m_nDockOffset, m.bottom); break;
    default: return;
  }
  // WM_SHOWWINDOW arrives before the window is visible, so OnWindowPosChanging skips its pinning
  // here and m_nDockOffset keeps its value.
  MoveWindow(&o, TRUE);
}

void CMagDialog::OnSize(UINT nType, int cx, int cy) {
  const BOOL moved = m_bMovedByMaster;
  // Cleared while the base class handles the new size, so a position change made in there isn't
  // taken for the master's, then put back.
  m_bMovedByMaster = FALSE;
  CResizingDialog::OnSize(nType, cx, cy);
  m_bMovedByMaster = moved;
}
