// Button cells and their shared settings.
#include "GridBtnCell.h"

#include <cwctype>

#include "GridCtrl.h"
#include "GridInternal.h"
#include "InPlaceEdit.h"
#include "InPlaceList.h"

// --- shared settings ---------------------------------------------------------------------------
CBtnDataBase::CBtnDataBase()
    : m_nFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS),
      m_nImage(-1),
      m_crBkClr(CLR_DEFAULT),
      m_crFgClr(CLR_DEFAULT),
      m_lParam(0),
      m_plfFont(NULL),
      m_nMargin(3),
      m_pGrid(NULL),
      m_pEditWnd(NULL) {}

// The font pointer must be NULL before the assignment, because SetFont deletes whatever it finds
// there.
CBtnDataBase::CBtnDataBase(const CBtnDataBase& other) : m_plfFont(NULL) { *this = other; }

// The font is duplicated, while the grid and editor pointers are copied as they stand, since this
// class does not own them.
CBtnDataBase& CBtnDataBase::operator=(const CBtnDataBase& other) {
  if (this == &other) return *this;
  m_strText = other.m_strText;
  m_nFormat = other.m_nFormat;
  m_nImage = other.m_nImage;
  m_crBkClr = other.m_crBkClr;
  m_crFgClr = other.m_crFgClr;
  m_lParam = other.m_lParam;
  SetFont(0, 0, other.m_plfFont);
  m_nMargin = other.m_nMargin;
  m_pGrid = other.m_pGrid;
  m_pEditWnd = other.m_pEditWnd;
  return *this;
}

// The font is the one thing owned here; the grid and the editor window are left alone.
CBtnDataBase::~CBtnDataBase() { delete m_plfFont; }

// The row and column arguments go unused in these accessors, so cells that share one CBtnDataBase
// share its text, image, colours and font. NULL text is stored as an empty string.
void CBtnDataBase::SetText(int, int, LPCTSTR szText) { m_strText = szText ? szText : L""; }
void CBtnDataBase::SetImage(int, int, int nImage) { m_nImage = nImage; }
void CBtnDataBase::SetData(int, int, LPARAM lParam) { m_lParam = lParam; }
void CBtnDataBase::SetFormat(int, int, DWORD nFormat) { m_nFormat = nFormat; }
void CBtnDataBase::SetTextClr(int, int, COLORREF clr) { m_crFgClr = clr; }
void CBtnDataBase::SetBackClr(int, int, COLORREF clr) { m_crBkClr = clr; }
// The new copy is made before the old font is deleted, so passing this object's own font works.
// NULL removes the font and brings back the grid's default.
void CBtnDataBase::SetFont(int, int, const LOGFONT* plf) {
  LOGFONT* pOld = m_plfFont;
  m_plfFont = plf ? new LOGFONT(*plf) : NULL;
  delete pOld;
}
void CBtnDataBase::SetMargin(int, int, UINT nMargin) { m_nMargin = nMargin; }
void CBtnDataBase::SetGrid(CGridCtrl* pGrid) { m_pGrid = pGrid; }
void CBtnDataBase::SetEditWnd(CWnd* pWnd) { m_pEditWnd = pWnd; }
LPCTSTR CBtnDataBase::GetText(int, int) const { return m_strText; }
int CBtnDataBase::GetImage(int, int) const { return m_nImage; }
LPARAM CBtnDataBase::GetData(int, int) const { return m_lParam; }
DWORD CBtnDataBase::GetFormat(int, int) const { return m_nFormat; }
COLORREF CBtnDataBase::GetTextClr(int, int) const { return m_crFgClr; }
COLORREF CBtnDataBase::GetBackClr(int, int) const { return m_crBkClr; }
// Falls back to the font of the grid's default cell; the result is NULL when there is neither a
// stored font nor a grid.
LOGFONT* CBtnDataBase::GetFont(int, int) const {
  if (m_plfFont) return m_plfFont;
  CGridCellBase* pDef = m_pGrid ? m_pGrid->GetDefaultCell(FALSE, FALSE) : NULL;
  return pDef ? pDef->GetFont() : NULL;
}
// The returned font is a single static object, deleted and rebuilt on each call. A caller must
// select it out of its DC and be done with it before the next call, from whichever cell that
// comes.
CFont* CBtnDataBase::GetFontObject(int nRow, int nCol) const {
  static CFont font;
  font.DeleteObject();
  LOGFONT* plf = GetFont(nRow, nCol);
  if (!plf || !font.CreateFontIndirect(plf)) return NULL;
  return &font;
}
UINT CBtnDataBase::GetMargin(int, int) const { return m_nMargin; }
CGridCtrl* CBtnDataBase::GetGrid() const { return m_pGrid; }
CWnd* CBtnDataBase::GetEditWnd() const { return m_pEditWnd; }
BOOL CBtnDataBase::IsDefaultFont() const { return m_plfFont == NULL; }

// --- the cell machinery ------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CGridBtnCellBase, CGridCellBase)
IMPLEMENT_DYNCREATE(CGridBtnCell, CGridBtnCellBase)
IMPLEMENT_DYNCREATE(CGridBtnCellCombo, CGridBtnCell)

CString CGridBtnCellBase::m_strTipText;

// Every caller lays the controls out on this many rectangles.
static const int kBtnRects = 16;
// How long a keyboard-pressed control shows pressed.
static const DWORD kBtnPressMs = 200;

// The settings pointer is cleared here because Reset does not touch it.
CGridBtnCellBase::CGridBtnCellBase() : m_pBtnDataBase(NULL) { CGridBtnCellBase::Reset(); }
CGridBtnCellBase::~CGridBtnCellBase() {}

// Forgets the controls by setting their count to zero, and the position by setting it to -1. The
// settings pointer stays, so a reset cell keeps its CBtnDataBase.
void CGridBtnCellBase::Reset() {
  CGridCellBase::Reset();
  m_sNbrDrawCtls = 0;
  m_sLastCtlClicked = -1;
  m_nRow = -1;
  m_nCol = -1;
  m_bEditing = FALSE;
}

// Copies the general cell part alone; controls, position and settings pointer stay as they were.
CGridCellBase& CGridBtnCellBase::operator=(CGridCellBase& other) {
  CGridCellBase::operator=(other);
  return *this;
}

// Takes over the position and the settings pointer too, so afterwards both cells read and write
// the same CBtnDataBase.
CGridBtnCellBase& CGridBtnCellBase::operator=(CGridBtnCellBase& other) {
  if (this == &other) return *this;
  CGridCellBase::operator=(other);
  m_sLastCtlClicked = other.m_sLastCtlClicked;
  m_sNbrDrawCtls = other.m_sNbrDrawCtls;
  m_nRow = other.m_nRow;
  m_nCol = other.m_nCol;
  m_bEditing = other.m_bEditing;
  m_pBtnDataBase = other.m_pBtnDataBase;
  return *this;
}

// The setters pass the cell's position along with the value and do nothing while no CBtnDataBase
// is set.
void CGridBtnCellBase::SetText(LPCTSTR szText) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetText(m_nRow, m_nCol, szText);
}
void CGridBtnCellBase::SetImage(int nImage) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetImage(m_nRow, m_nCol, nImage);
}
void CGridBtnCellBase::SetData(LPARAM lParam) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetData(m_nRow, m_nCol, lParam);
}
void CGridBtnCellBase::SetFormat(DWORD nFormat) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetFormat(m_nRow, m_nCol, nFormat);
}
void CGridBtnCellBase::SetTextClr(COLORREF clr) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetTextClr(m_nRow, m_nCol, clr);
}
void CGridBtnCellBase::SetBackClr(COLORREF clr) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetBackClr(m_nRow, m_nCol, clr);
}
void CGridBtnCellBase::SetFont(const LOGFONT* plf) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetFont(m_nRow, m_nCol, plf);
}
void CGridBtnCellBase::SetMargin(UINT nMargin) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetMargin(m_nRow, m_nCol, nMargin);
}
void CGridBtnCellBase::SetGrid(CGridCtrl* pGrid) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetGrid(pGrid);
}
void CGridBtnCellBase::SetEditWnd(CWnd* pWnd) {
  if (m_pBtnDataBase) m_pBtnDataBase->SetEditWnd(pWnd);
}
// The position must match the cell's place in the grid, because hit tests, redraws and messages to
// the parent use it.
void CGridBtnCellBase::SetCoords(int nRow, int nCol) {
  m_nRow = nRow;
  m_nCol = nCol;
}

// Without settings the getters give neutral values: NULL text, image -1, format 0 and CLR_DEFAULT
// colours.
LPCTSTR CGridBtnCellBase::GetText() const { return m_pBtnDataBase ? m_pBtnDataBase->GetText(m_nRow, m_nCol) : NULL; }
int CGridBtnCellBase::GetImage() const { return m_pBtnDataBase ? m_pBtnDataBase->GetImage(m_nRow, m_nCol) : -1; }
LPARAM CGridBtnCellBase::GetData() const { return m_pBtnDataBase ? m_pBtnDataBase->GetData(m_nRow, m_nCol) : 0; }
DWORD CGridBtnCellBase::GetFormat() const { return m_pBtnDataBase ? m_pBtnDataBase->GetFormat(m_nRow, m_nCol) : 0; }
COLORREF CGridBtnCellBase::GetTextClr() const {
  return m_pBtnDataBase ? m_pBtnDataBase->GetTextClr(m_nRow, m_nCol) : CLR_DEFAULT;
}
COLORREF CGridBtnCellBase::GetBackClr() const {
  return m_pBtnDataBase ? m_pBtnDataBase->GetBackClr(m_nRow, m_nCol) : CLR_DEFAULT;
}
LOGFONT* CGridBtnCellBase::GetFont() const { return m_pBtnDataBase ? m_pBtnDataBase->GetFont(m_nRow, m_nCol) : NULL; }
CFont* CGridBtnCellBase::GetFontObject() const {
  return m_pBtnDataBase ? m_pBtnDataBase->GetFontObject(m_nRow, m_nCol) : NULL;
}
CGridCtrl* CGridBtnCellBase::GetGrid() const { return m_pBtnDataBase ? m_pBtnDataBase->GetGrid() : NULL; }
CWnd* CGridBtnCellBase::GetEditWnd() const { return m_pBtnDataBase ? m_pBtnDataBase->GetEditWnd() : NULL; }
UINT CGridBtnCellBase::GetMargin() const { return m_pBtnDataBase ? m_pBtnDataBase->GetMargin(m_nRow, m_nCol) : 0; }
BOOL CGridBtnCellBase::IsDefaultFont() const { return !m_pBtnDataBase || m_pBtnDataBase->IsDefaultFont(); }

// Sets up one control in a single call, or returns FALSE before changing anything. A new index
// raises the count to index + 1, so starting with index 2 also brings controls 0 and 1 into use
// with whatever values they hold; fill the slots from 0 upwards.
int CGridBtnCellBase::SetupBtns(int nIndex, UINT nType, UINT nState, CTL_ALIGN align, int nWidth,
                                BOOL bIsMbrRadioGrp, LPCTSTR szBtnText) {
  if (nIndex < 0 || nIndex >= GetDrawCtlNbrMax()) return FALSE;
  if ((int)align < CTL_ALIGN_FILL || (int)align > CTL_ALIGN_RIGHT) return FALSE;
  // A filling control takes the whole cell, so just the first one may have that alignment.
  if (align == CTL_ALIGN_FILL && nIndex > 0) return FALSE;
  if (nIndex >= GetDrawCtlNbr()) SetDrawCtlNbr((short)(nIndex + 1));
  SetDrawCtlAlign(nIndex, align);
  SetDrawCtlWidth(nIndex, nWidth);
  SetDrawCtlType(nIndex, nType);
  SetDrawCtlState(nIndex, nState);
  SetDrawCtlBtnText(nIndex, szBtnText);
  SetDrawCtlIsMbrRadioGrp(nIndex, bIsMbrRadioGrp);
  return TRUE;
}

static BOOL BtnIsPush(UINT nType, UINT nState) { return nType == DFC_BUTTON && (nState & DFCS_BUTTONPUSH); }

// Shares out the cell among n controls and writes the text area to pRects[n], so the array needs
// one place more than there are controls. Widths are settled first, then the order from left to
// right, then everything is clamped to the cell and a pair of scroll arrows is split. A width of 0
// or less means flexible.
BOOL CGridBtnCellBase::CalcDrawCtlRects(CRect* pRects, int nLen, const CRect& rect) {
  const int n = GetDrawCtlNbr();
  if (nLen < GetDrawCtlNbrMax() || n <= 0 || !pRects) return FALSE;
  const int W = rect.Width(), H = rect.Height(), m = (int)GetMargin();
  int nFixed = 0, nFlex = 0, nLower = -1;
  for (int i = 0; i < n; i++) {
    if (i == nLower) continue;
    // One filling control gives all controls the full cell and leaves no room for text.
    if (GetDrawCtlAlign(i) == CTL_ALIGN_FILL) {
      for (int j = 0; j < n; j++) pRects[j] = rect;
      pRects[n].SetRectEmpty();
      return TRUE;
    }
    int nWidth = GetDrawCtlWidth(i);
    if (nWidth > 0) nFixed += nWidth;
    else nFlex++;
    // An up arrow (DFCS_SCROLLUP is 0) followed directly by a down arrow forms a stacked pair. The
    // second one is skipped from here on, so the pair takes the width of one control. The first
    // pair found is the one stacked.
    if (nLower < 0 && i + 1 < n && GetDrawCtlType(i) == DFC_SCROLL && !(GetDrawCtlState(i) & 0x000F) &&
        GetDrawCtlType(i + 1) == DFC_SCROLL && (GetDrawCtlState(i + 1) & DFCS_SCROLLDOWN))
      nLower = i + 1;
  }
  // Flexible controls divide what the fixed ones leave. In a cell 200 wide and 20 high, with one
  // control of width 30 and one flexible check box, 170 remains and the share is 170.
  int nRemaining = W - nFixed;
  int nShare = nFlex > 0 ? nRemaining / nFlex : 0;
  int nOffset = 0;
  for (int i = 0; i < n; i++) {
    if (i == nLower) continue;
    pRects[i] = rect;
    pRects[i].left = rect.left + nOffset;
    int nWidth = GetDrawCtlWidth(i);
    if (nWidth > 0) {
      nOffset += nWidth;
    } else {
      nFlex--;
      // A flexible control other than a push button becomes a square of the cell height and gives
      // back the rest of its share. In the 200 by 20 cell the check box takes 20, leaving 150 for
      // the text; a push button would have taken all 170.
      if (!BtnIsPush(GetDrawCtlType(i), GetDrawCtlState(i)) && H < nShare) {
        nOffset += H;
        nRemaining -= H;
        if (nFlex > 0) nShare = nRemaining / nFlex;
      } else {
        nOffset += nShare;
        nRemaining -= nShare;
      }
    }
    pRects[i].right = rect.left + nOffset;
  }
  CRect& text = pRects[n];
  // With less than a margin left over there is no text area at all.
  if (nRemaining < m) {
    text.SetRectEmpty();
  } else {
    text = rect;
    text.left = rect.left + nOffset;
  }
  const int T = text.Width() > 0 ? text.Width() : 0;

  // Places the controls again by alignment, keeping the widths found above: left-aligned ones
  // first, then the text, then the rest.
  int x = rect.left;
  for (int pass = CTL_ALIGN_LEFT; pass <= CTL_ALIGN_RIGHT; pass++) {
    for (int i = 0; i < n; i++) {
      if (i == nLower || GetDrawCtlAlign(i) != pass) continue;
      int w = pRects[i].Width();
      pRects[i].left = x;
      x += w;
      pRects[i].right = x;
    }
    if (pass == CTL_ALIGN_LEFT) {
      // The margin comes on top of the text width. With no text area the right edge falls short of
      // the left, so the final width is never positive, and HasCellText relies on that.
      text.left = x + m;
      text.right = x + T;
      x += T + m;
    }
  }
  // Needed because of the added margin. In the 200 wide cell with margin 3, a fixed control of 30
  // on the left puts the text at 33 to 180 and a right-aligned check box at 183 to 203, which is
  // cut to 200.
  for (int i = 0; i <= n; i++) {
    if (i == nLower) continue;
    pRects[i].left = std::min(std::max(pRects[i].left, rect.left), rect.right);
    pRects[i].right = std::min(std::max(pRects[i].right, rect.left), rect.right);
    pRects[i].top = rect.top;
    pRects[i].bottom = rect.bottom;
  }
  // Must follow the clamping, since the lower arrow has had no rectangle until now. A height of 21
  // gives the upper arrow 10 and the lower one 11.
  if (nLower > 0) {
    CRect& up = pRects[nLower - 1];
    int y = rect.top + (rect.bottom - rect.top) / 2;
    up.bottom = y;
    pRects[nLower].SetRect(up.left, y, up.right, rect.bottom);
  }
  return TRUE;
}

// The general cell is drawn first and the controls over it, so its background cannot cover them.
// Both get their own copy of the rectangle.
BOOL CGridBtnCellBase::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  CRect rcText = rect;
  BOOL bResult = CGridCellBase::Draw(pDC, nRow, nCol, rcText, bEraseBkgnd);
  CRect rcBtns = rect;
  return DrawBtnCell(pDC, nRow, nCol, &rcBtns, bEraseBkgnd) ? bResult : FALSE;
}

// Draws the frames and captions and, when a layout was possible, leaves the text area in *pRect. A
// cell without controls succeeds and keeps the rectangle unchanged. FALSE means no grid, no DC or
// an empty rectangle.
BOOL CGridBtnCellBase::DrawBtnCell(CDC* pDC, int, int, CRect* pRect, BOOL) {
  if (!GetGrid() || !pDC || !pRect || pRect->Width() <= 0 || pRect->Height() <= 0) return FALSE;
  int nSaved = pDC->SaveDC();
  const int n = GetDrawCtlNbr();
  if (n > 0) {
    // A selected or drop-target cell gets a black outline; the null brush keeps what is already
    // drawn inside it.
    if (GetState() & (GVIS_SELECTED | GVIS_DROPHILITED)) {
      CGdiObject* pOldPen = pDC->SelectStockObject(BLACK_PEN);
      CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
      pDC->Rectangle(pRect);
      if (pOldPen) pDC->SelectObject(pOldPen);
      if (pOldBrush) pDC->SelectObject(pOldBrush);
    }
    pDC->SetBkMode(TRANSPARENT);
    CFont* pFont = GetFontObject();
    CFont* pOldFont = pFont ? pDC->SelectObject(pFont) : NULL;
    CRect rects[kBtnRects];
    if (CalcDrawCtlRects(rects, kBtnRects, *pRect)) {
      for (int i = 0; i < n; i++) {
        UINT nState = GetDrawCtlState(i);
        pDC->DrawFrameControl(rects[i], GetDrawCtlType(i), nState);
        LPCTSTR szCaption = GetDrawCtlBtnText(i);
        if (!szCaption) continue;
        COLORREF crOld = pDC->GetTextColor();
        const UINT nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        // An inactive caption is drawn twice, in white one pixel down and right and then in grey
        // on top, which gives the etched look of disabled text.
        if (nState & DFCS_INACTIVE) {
          CRect shadow = rects[i];
          shadow.OffsetRect(1, 1);
          pDC->SetTextColor(RGB(255, 255, 255));
          pDC->DrawText(szCaption, -1, shadow, nFormat);
          pDC->SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
        } else {
          pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        }
        pDC->DrawText(szCaption, -1, rects[i], nFormat);
        pDC->SetTextColor(crOld);
      }
      *pRect = rects[n];
    }
    if (pOldFont) pDC->SelectObject(pOldFont);
  }
  pDC->RestoreDC(nSaved);
  return TRUE;
}

BOOL CGridBtnCellBase::PrintCell(CDC* pDC, int nRow, int nCol, CRect rect) {
  return Draw(pDC, nRow, nCol, rect, TRUE);
}

// Narrows the rectangle to the text area less a margin on both sides, then lets the base class
// finish. Without controls or a layout the base class gets the full rectangle.
BOOL CGridBtnCellBase::GetTextRect(LPRECT pRect) {
  CRect rects[kBtnRects];
  if (pRect && GetDrawCtlNbr() > 0 && CalcDrawCtlRects(rects, kBtnRects, CRect(pRect))) {
    CRect text = rects[GetDrawCtlNbr()];
    const int m = (int)GetMargin();
    text.left += m;
    text.right -= m;
    *pRect = text;
  }
  return CGridCellBase::GetTextRect(pRect);
}

// Adds the room for the controls to the extent of the plain cell. Flexible controls count with
// their caption's measured width, or as a square of the text height without one. A 50 by 20 text
// with a fixed control of 30, a captionless flexible one and margin 3 gives 50 + 30 + 20 + 12 =
// 112.
CSize CGridBtnCellBase::GetCellExtent(CDC* pDC) {
  CSize size = CGridCellBase::GetCellExtent(pDC);
  const int n = GetDrawCtlNbr();
  if (n <= 0 || !pDC) return size;
  CFont* pFont = GetFontObject();
  CFont* pOldFont = pFont ? pDC->SelectObject(pFont) : NULL;
  int nSum = 0;
  for (int i = 0; i < n; i++) {
    int nWidth = GetDrawCtlWidth(i);
    LPCTSTR szCaption = GetDrawCtlBtnText(i);
    if (nWidth > 0) {
      nSum += nWidth;
    } else if (szCaption) {
      CRect rc(0, 0, 0, 0);
      pDC->DrawText(szCaption, -1, rc, GetFormat() | DT_CALCRECT);
      nSum += rc.Width();
    } else {
      nSum += size.cy;
    }
  }
  if (pOldFont) pDC->SelectObject(pOldFont);
  size.cx += nSum + 4 * (int)GetMargin();
  return size;
}

// Asks whether the layout leaves room for text; the string itself is not looked at here. A cell
// whose rectangle the grid cannot give counts as having none.
BOOL CGridBtnCellBase::HasCellText() {
  CGridCtrl* pGrid = GetGrid();
  CRect rect;
  if (!pGrid || !pGrid->GetCellRect(m_nRow, m_nCol, rect)) return FALSE;
  return GetTextRect(rect) && rect.Width() > 0;
}

// Finds the control under a point given relative to the cell's corner, or -1. The corner is added
// back because the layout is in grid coordinates. Both edges count as inside, so on a border
// shared by two controls the lower index wins.
int CGridBtnCellBase::RelPointInCtl(const CPoint& point) {
  CGridCtrl* pGrid = GetGrid();
  CRect rect;
  if (!pGrid || !pGrid->GetCellRect(m_nRow, m_nCol, rect)) return -1;
  CRect rects[kBtnRects];
  if (!CalcDrawCtlRects(rects, kBtnRects, rect)) return -1;
  CPoint pt = point + rect.TopLeft();
  for (int i = 0; i < GetDrawCtlNbr(); i++) {
    const CRect& r = rects[i];
    if (pt.x >= r.left && pt.x <= r.right && pt.y >= r.top && pt.y <= r.bottom) return i;
  }
  return -1;
}

// Applies one mouse message to a control's state. A press just sets the pushed look; a release or
// double click clears it and changes check marks. Inactive controls, bad indexes and other
// messages return FALSE with nothing changed.
BOOL CGridBtnCellBase::ClickedCellCtl(UINT uMsg, int nIndex) {
  if (nIndex < 0 || nIndex >= GetDrawCtlNbrMax()) return FALSE;
  UINT nState = GetDrawCtlState(nIndex);
  if (nState & DFCS_INACTIVE) return FALSE;
  if (uMsg != WM_LBUTTONDOWN && uMsg != WM_LBUTTONUP && uMsg != WM_LBUTTONDBLCLK) return FALSE;
  // Remembered so that OnClick can release the same control later.
  m_sLastCtlClicked = (short)nIndex;
  if (uMsg == WM_LBUTTONDOWN) {
    nState |= DFCS_PUSHED;
  } else {
    nState &= ~DFCS_PUSHED;
    if (GetDrawCtlType(nIndex) == DFC_BUTTON) {
      if ((nState & DFCS_BUTTONRADIO) || GetDrawCtlIsMbrRadioGrp(nIndex)) {
        // One radio group per cell: its radio buttons and its marked members.
        for (int i = 0; i < GetDrawCtlNbr(); i++) {
          if (i == nIndex) continue;
          UINT nOther = GetDrawCtlState(i);
          if ((nOther & DFCS_BUTTONRADIO) || GetDrawCtlIsMbrRadioGrp(i))
            SetDrawCtlState(i, nOther & ~(DFCS_PUSHED | DFCS_CHECKED));
        }
        nState |= DFCS_CHECKED;
        // A group member that is not a radio button shows that it is chosen by staying pushed.
        if (!(nState & DFCS_BUTTONRADIO)) nState |= DFCS_PUSHED;
      } else if (!(nState & 0x001F)) {
        nState ^= DFCS_CHECKED;
      }
    }
  }
  // The state must be stored before the redraw, which reads it back.
  SetDrawCtlState(nIndex, nState);
  CGridCtrl* pGrid = GetGrid();
  if (pGrid && ::IsWindow(pGrid->GetSafeHwnd())) pGrid->RedrawCell(m_nRow, m_nCol, NULL);
  return TRUE;
}

// Returns TRUE for any hit, even on an inactive control that ignores it, so such a click does not
// go on to open the text editor. A miss forgets the last control.
BOOL CGridBtnCellBase::ProcessCtlClick(UINT uMsg, const CPoint& point) {
  int nIndex = RelPointInCtl(point);
  if (nIndex < 0) {
    m_sLastCtlClicked = -1;
    return FALSE;
  }
  ClickedCellCtl(uMsg, nIndex);
  return TRUE;
}

void CGridBtnCellBase::OnClickDown(CPoint PointCellRelative) { ProcessCtlClick(WM_LBUTTONDOWN, PointCellRelative); }
void CGridBtnCellBase::OnDblClick(CPoint PointCellRelative) { ProcessCtlClick(WM_LBUTTONDBLCLK, PointCellRelative); }
// The point is ignored: the release goes to the control last pressed, even if the mouse has moved
// off it, so it does not stay pushed.
void CGridBtnCellBase::OnClick(CPoint) {
  if (m_sLastCtlClicked >= 0) ClickedCellCtl(WM_LBUTTONUP, m_sLastCtlClicked);
}

// Compares the character after each '&' in the captions, letter case aside, and returns the first
// control that matches: 's' finds "&Save". The pair is stepped over as a whole, so in "A && &B"
// the second '&' of "&&" does not mark the space as a key.
int CGridBtnCellBase::HotKeyBtnMatch(char cChar) {
  const wint_t sought = (wint_t)tolower((unsigned char)cChar);
  for (int i = 0; i < GetDrawCtlNbr(); i++) {
    LPCTSTR szCaption = GetDrawCtlBtnText(i);
    if (!szCaption) continue;
    for (const wchar_t* p = szCaption; *p; p++) {
      if (*p != L'&' || !p[1]) continue;
      if (towlower((wint_t)p[1]) == sought) return i;
      p++;
    }
  }
  return -1;
}

// Plays a full click for a key press. UpdateWindow paints the pressed look at once, because the
// sleep that follows holds up the message loop and a queued paint would come too late. The parent
// is told after the release, when the new state is in place.
void CGridBtnCellBase::ClickFromKeyboard(int nIndex) {
  ClickedCellCtl(WM_LBUTTONDOWN, nIndex);
  CGridCtrl* pGrid = GetGrid();
  if (pGrid && ::IsWindow(pGrid->GetSafeHwnd())) pGrid->UpdateWindow();
  ::Sleep(kBtnPressMs);
  ClickedCellCtl(WM_LBUTTONUP, nIndex);
  SendMessageToParent(m_nRow, m_nCol, NM_CLICK);
}

// The order decides who gets the input: a control under the point, then the space bar for the
// first control, then the text editor, and hot keys last. A cell with room for text therefore
// takes letters as typing and does not reach its hot keys. FALSE means the input went to a
// control.
BOOL CGridBtnCellBase::Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) {
  if (ProcessCtlClick(WM_LBUTTONUP, point)) {
    SendMessageToParent(nRow, nCol, NM_CLICK);
    return FALSE;
  }
  const int n = GetDrawCtlNbr();
  // Space goes to control 0 if it is left-aligned or the only one, even when the cell could be
  // edited as text.
  if (n > 0 && (GetDrawCtlAlign(0) == CTL_ALIGN_LEFT || n == 1) && nChar == VK_SPACE) {
    ClickFromKeyboard(0);
    return FALSE;
  }
  if (HasCellText()) {
    DWORD dwFormat = GetFormat();
    // The values 2, 1 and 0 equal ES_RIGHT, ES_CENTER and ES_LEFT, so the editor lines up its text
    // as the cell does.
    DWORD dwStyle = (dwFormat & DT_RIGHT) ? 2 : (dwFormat & DT_CENTER) ? 1 : 0;
    m_bEditing = TRUE;
    CWnd* pEdit = GridCreateInPlaceEdit(GetGrid(), rect, dwStyle, nID, nRow, nCol, CString(GetText()), nChar, NULL, 0);
    // An editor that could not be made leaves the cell out of editing.
    if (!pEdit) m_bEditing = FALSE;
    // The window is kept in the shared settings, so cells with the same CBtnDataBase report the
    // same editor.
    SetEditWnd(pEdit);
    return TRUE;
  }
  int nIndex = HotKeyBtnMatch((char)(BYTE)nChar);
  if (nIndex >= 0) {
    ClickFromKeyboard(nIndex);
    return FALSE;
  }
  return TRUE;
}

// The cast holds as long as the stored window is the one made in Edit; a class that opens another
// kind of editor must override this.
void CGridBtnCellBase::EndEdit() {
  CWnd* pEdit = GetEditWnd();
  if (pEdit) static_cast<CInPlaceEdit*>(pEdit)->EndEdit();
}

// Clears the stored window as well as the flag, so that a later EndEdit does not reach an editor
// that is gone.
void CGridBtnCellBase::OnEndEdit() {
  m_bEditing = FALSE;
  SetEditWnd(NULL);
}

// With controls but no text area the rectangle is left as passed in, so the tip applies to all of
// it. With neither it is emptied.
BOOL CGridBtnCellBase::GetTipTextRect(LPRECT pRect) {
  if (HasCellText()) return GetTextRect(pRect);
  if (GetDrawCtlNbr() <= 0 && pRect) ::SetRectEmpty(pRect);
  return TRUE;
}

// Gives the cell's text, or the captions joined by spaces when there is no room for text: "&Save"
// and "Close" give "Save Close". The result sits in a static string that the next call on any
// button cell overwrites. NULL means there is nothing to show.
LPCTSTR CGridBtnCellBase::GetTipText() {
  if (HasCellText()) {
    m_strTipText = GetText();
  } else if (GetDrawCtlNbr() <= 0) {
    return NULL;
  } else {
    CString tip;
    for (int i = 0; i < GetDrawCtlNbr(); i++) {
      LPCTSTR szCaption = GetDrawCtlBtnText(i);
      if (!szCaption) continue;
      if (i > 0) tip += L' ';
      for (const wchar_t* p = szCaption; *p; p++) {
        // Drops the hot-key mark and keeps the character after it, so "&&" yields one '&' and a
        // lone '&' at the end vanishes.
        if (*p == L'&') {
          if (!p[1]) break;
          p++;
        }
        tip += *p;
      }
    }
    m_strTipText = tip;
  }
  // Tips are limited to 255 characters.
  if (m_strTipText.GetLength() > 255) m_strTipText = m_strTipText.Left(255);
  return m_strTipText;
}

// --- the usable button cell --------------------------------------------------------------------
CGridBtnCell::CGridBtnCell() { CGridBtnCell::Reset(); }

// Clears the four control slots along with the text. The slots go back to fill alignment, width 0
// and type 0, which is what a control holds if it is counted but not set up.
void CGridBtnCell::Reset() {
  CGridBtnCellBase::Reset();
  m_strText.Empty();
  m_nFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  for (int i = 0; i < 4; i++) {
    m_aCtls[i].iWidth = 0;
    m_aCtls[i].sState = 0;
    m_aCtls[i].ucIsMbrRadioGrp = 0;
    m_aCtls[i].ucAlign = CTL_ALIGN_FILL;
    m_aCtls[i].ucType = 0;
    m_aCaptions[i].Empty();
  }
}

CGridCellBase& CGridBtnCell::operator=(CGridCellBase& other) {
  CGridCellBase::operator=(other);
  return *this;
}

// Controls and captions are copied by value, so changing them in one cell leaves the other alone;
// the CBtnDataBase is shared through the base assignment.
CGridBtnCell& CGridBtnCell::operator=(CGridBtnCell& other) {
  if (this == &other) return *this;
  CGridBtnCellBase::operator=(other);
  m_strText = other.m_strText;
  m_nFormat = other.m_nFormat;
  for (int i = 0; i < 4; i++) {
    m_aCtls[i] = other.m_aCtls[i];
    m_aCaptions[i] = other.m_aCaptions[i];
  }
  return *this;
}

// An empty caption is reported as NULL, which drawing, measuring, tips and hot keys take as no
// caption. The index is not checked and must be 0 to 3.
LPCTSTR CGridBtnCell::GetDrawCtlBtnText(int i) { return m_aCaptions[i].IsEmpty() ? NULL : (LPCTSTR)m_aCaptions[i]; }

// --- the button cell with a drop-down list -----------------------------------------------------
CGridBtnCellCombo::CGridBtnCellCombo() { CGridBtnCellCombo::Reset(); }

void CGridBtnCellCombo::Reset() {
  CGridBtnCell::Reset();
  m_dwComboStyle = 1;
  m_arComboStrings.RemoveAll();
}

// Accepts the -1 of a missed hit test, so callers can pass the result of RelPointInCtl straight
// in.
BOOL CGridBtnCellCombo::IsDropArrow(int nIndex) {
  return nIndex >= 0 && GetDrawCtlType(nIndex) == DFC_SCROLL && (GetDrawCtlState(nIndex) & DFCS_SCROLLDOWN);
}

// A click on the arrow tells the parent that editing begins and opens the editor. It returns
// without releasing the arrow, which stays pushed until OnEndEdit. Other clicks take the usual
// release path.
void CGridBtnCellCombo::OnClick(CPoint PointCellRelative) {
  CGridCtrl* pGrid = GetGrid();
  CRect rect;
  if (IsDropArrow(RelPointInCtl(PointCellRelative)) && pGrid && pGrid->GetCellRect(m_nRow, m_nCol, rect)) {
    SendMessageToParent(m_nRow, m_nCol, LVN_BEGINLABELEDITW);
    Edit(m_nRow, m_nCol, rect, PointCellRelative, 8, VK_LBUTTON);
    return;
  }
  CGridBtnCell::OnClick(PointCellRelative);
}

// Opens the list when the arrow or the text is hit; other controls, and cells without room for
// text, go to the plain button cell. With no strings to offer, an ordinary text editor is used.
BOOL CGridBtnCellCombo::Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) {
  int nHit = RelPointInCtl(point);
  if ((nHit >= 0 && !IsDropArrow(nHit)) || !HasCellText())
    return CGridBtnCell::Edit(nRow, nCol, rect, point, nID, nChar);
  m_bEditing = TRUE;
  CWnd* pEditor = NULL;
  if (m_arComboStrings.GetSize() > 0) {
    CInPlaceList* pList = new CInPlaceList(GetGrid(), rect, m_dwComboStyle, nID, nRow, nCol, GetTextClr(),
                                           GetBackClr(), m_arComboStrings, CString(GetText()), nChar, TRUE);
    if (::IsWindow(pList->GetSafeHwnd())) {
      // Drops the list open at once if the edit began on the arrow; otherwise the list box opens
      // closed.
      if (nHit >= 0 && (m_dwComboStyle & 3)) pList->SendMessage(CB_SHOWDROPDOWN, TRUE, 0);
      pEditor = pList;
    } else {
      // The object exists even when its window could not be made, so it has to be freed here.
      delete pList;
    }
  } else {
    pEditor = GridCreateInPlaceEdit(GetGrid(), rect, (GetFormat() & DT_RIGHT) ? 2 : (GetFormat() & DT_CENTER) ? 1 : 0,
                                    nID, nRow, nCol, CString(GetText()), nChar, GetFont(), 0);
  }
  // An editor that could not be made leaves the cell out of editing.
  if (!pEditor) m_bEditing = FALSE;
  SetEditWnd(pEditor);
  return TRUE;
}

// The cast is chosen by whether there are strings, as in Edit, so the strings must not change
// between none and some while the editor is open.
void CGridBtnCellCombo::EndEdit() {
  CWnd* pEdit = GetEditWnd();
  if (!pEdit) return;
  if (m_arComboStrings.GetSize() > 0) static_cast<CInPlaceList*>(pEdit)->EndEdit();
  else static_cast<CInPlaceEdit*>(pEdit)->EndEdit();
}

// Releases the arrow left pushed by OnClick, and any push buttons with it. The base call comes
// first, so the cell is out of editing before the controls are redrawn.
void CGridBtnCellCombo::OnEndEdit() {
  CGridBtnCell::OnEndEdit();
  for (int i = 0; i < GetDrawCtlNbr(); i++) {
    if (IsDropArrow(i) || BtnIsPush(GetDrawCtlType(i), GetDrawCtlState(i))) ClickedCellCtl(WM_LBUTTONUP, i);
  }
}
