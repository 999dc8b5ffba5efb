// The ordinary cell and the grid's default cells.
#include "GridCell.h"

#include <wndmetrics.h>

#include "GridCtrl.h"
#include "GridInternal.h"
#include "StringOpr.h"

// Implements a cell that stores its own text, image number, colours, margin and font, and opens an
// in-place editor on it, plus the default cell that supplies what an ordinary cell leaves unset.
// Format, margin and font are looked up in the cell first and then in the default cell reached
// through the grid. An edit runs from Edit, which sets m_bEditing and stores the editor window, to
// OnEndEdit, which clears both. Default cells measure their font when it is set, and that gives
// them their margin and size.
IMPLEMENT_DYNCREATE(CGridCell, CGridCellBase)
IMPLEMENT_DYNCREATE(CGridDefaultCell, CGridCell)

namespace {
// One font object for every cell that has a font of its own; valid until
// the next GetFontObject of any cell.
CFont& SharedFontObject() {
  static CFont font;
  return font;
}
}  // namespace

CGridCell::CGridCell()
    : m_lData(0),
      m_nImage(-1),
      m_nFormat(5),
      m_crText(CLR_DEFAULT),
      m_crBack(CLR_DEFAULT),
      m_plfFont(NULL),
      m_nMargin((UINT)-1),
      m_bEditing(FALSE),
      m_pGrid(NULL),
      m_pEditWnd(NULL) {
  // Reset deletes m_plfFont, so the initialiser list must have set that pointer to NULL before
  // this call.
  CGridCell::Reset();
}

CGridCell::~CGridCell() { delete m_plfFont; }

CGridCell& CGridCell::operator=(CGridCell& cell) {
  if (this != &cell) CGridCellBase::operator=(cell);
  return *this;
}

// Puts the cell back to an unattached state: the grid pointer is cleared too, so SetGrid has to
// run again before default lookups or editing can work. The editor pointer is dropped without
// closing its window.
void CGridCell::Reset() {
  CGridCellBase::Reset();
  m_strText.Empty();
  m_nImage = -1;
  m_pGrid = NULL;
  m_bEditing = FALSE;
  m_pEditWnd = NULL;
  m_nFormat = 5;  // centred both ways
  m_crBack = CLR_DEFAULT;
  m_crText = CLR_DEFAULT;
  m_nMargin = (UINT)-1;
  delete m_plfFont;
  m_plfFont = NULL;
}

void CGridCell::SetText(LPCTSTR szText) { m_strText = szText ? szText : L""; }

// For a placeholder cell the text is spliced into the formula in place of the <<<name>>> mark.
// With formula "A<<<x>>>B" and text "7" the result is "A7B"; with empty text it is "A[@x]B". If
// the marks are absent or out of order, the plain text is returned.
LPCTSTR CGridCell::GetText() const {
  if (m_nValueKind != GVK_PLACEHOLDER) return m_strText;
  const CString& f = Param().sFormula;
  int a = f.Find(L"<<<");
  int b = f.Find(L">>>");
  if (a >= 0 && b >= 0 && a < b) {
    CString name = f.Mid(a + 3, b - a - 3);
    CString insert = m_strText;
    if (insert.IsEmpty()) insert.Format(L"[@%s]", (LPCTSTR)name);
    // The returned pointer refers to m_strShown, which the next call on this cell formats again,
    // so a caller that keeps the text must copy it.
    m_strShown.Format(L"%s%s%s", (LPCTSTR)f.Left(a), (LPCTSTR)insert, (LPCTSTR)f.Mid(b + 3));
    return m_strShown;
  }
  return m_strText;
}

// The cell owns a private copy of the LOGFONT. NULL drops that copy, and GetFont then falls back
// to the default cell.
void CGridCell::SetFont(const LOGFONT* plf) {
  if (plf == NULL) {
    delete m_plfFont;
    m_plfFont = NULL;
    return;
  }
  if (!m_plfFont) m_plfFont = new LOGFONT;
  *m_plfFont = *plf;
}

DWORD CGridCell::GetFormat() const {
  // The value -1 means "not set here" and passes the question to the default cell. Reset stores 5,
  // so a fresh cell answers for itself until -1 is set.
  if (m_nFormat != (DWORD)-1) return m_nFormat;
  CGridCellBase* pDef = GetDefaultCell();
  return pDef ? pDef->GetFormat() : 0;
}

UINT CGridCell::GetMargin() const {
  if (m_nMargin != (UINT)-1) return m_nMargin;
  CGridCellBase* pDef = GetDefaultCell();
  return pDef ? pDef->GetMargin() : 0;
}

LOGFONT* CGridCell::GetFont() const {
  if (m_plfFont) return m_plfFont;
  CGridCellBase* pDef = GetDefaultCell();
  return pDef ? pDef->GetFont() : NULL;
}

CFont* CGridCell::GetFontObject() const {
  if (m_plfFont) {
    CFont& font = SharedFontObject();
    // The font built for the previous caller is destroyed here, so that caller must already have
    // selected it out of its device context.
    font.DeleteObject();
    font.CreateFontIndirect(m_plfFont);
    return &font;
  }
  CGridCellBase* pDef = GetDefaultCell();
  return pDef ? pDef->GetFontObject() : NULL;
}

BOOL CGridCell::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
  int nKind = GetType();
  if (nKind == GVK_IMAGE || nKind == GVK_SHXFONT) return TRUE;
  // A colour cell has no text editor: a picker runs to completion here. The end-edit message is
  // sent after a cancel as well, with the text unchanged.
  if (nKind == GVK_COLORINDEX) {
    int nIndex = _wtoi(GetText());
    int bByBlockLayer = _wtoi(Param().sFormula);
    if (GridPickColorIndex(nIndex, bByBlockLayer) == IDOK) {
      SetText(CStringOpr::TrimZero((double)nIndex, -1, 1));
      if (m_pGrid && ::IsWindow(m_pGrid->GetSafeHwnd())) m_pGrid->Invalidate(TRUE);
    }
    if (m_pGrid && ::IsWindow(m_pGrid->GetSafeHwnd())) {
      CWnd* pOwner = m_pGrid->GetOwner();
      if (!pOwner || !::IsWindow(pOwner->GetSafeHwnd())) pOwner = m_pGrid->GetParent();
      if (pOwner && ::IsWindow(pOwner->GetSafeHwnd()))
        GridSendEndEdit(pOwner, m_pGrid, nRow, nCol, GetText(), (LPARAM)nChar);
    }
    return TRUE;
  }
  if (m_bEditing) {
    // The editor is already open, so the typed character is passed on to it instead of creating a
    // second window.
    if (m_pEditWnd) m_pEditWnd->PostMessage(WM_IME_CHAR, nChar, 0);
    return TRUE;
  }
  DWORD dwFormat = GetFormat();
  // The results match the edit control styles ES_RIGHT, ES_CENTER and ES_LEFT. Format 5 has the
  // DT_CENTER bit but not DT_RIGHT, which gives 1.
  DWORD dwStyle = (dwFormat & DT_RIGHT) ? 2 : (dwFormat & DT_CENTER) ? 1 : 0;
  m_bEditing = TRUE;
  // A formula cell is edited through its formula, not through the text it displays.
  CString text = nKind == GVK_FORMULA ? Param().sFormula : CString(GetText());
  m_pEditWnd = GridCreateInPlaceEdit(m_pGrid, rect, dwStyle, nID, nRow, nCol, text, nChar, GetFont(),
                                     m_bKeepEditOpen == 1);
  if (!m_pEditWnd) m_bEditing = FALSE;
  return TRUE;
}

// The message is sent rather than posted, so the editor has handled it by the time this returns.
// Kinds without a text editor are left alone.
void CGridCell::EndEdit() {
  int nKind = GetType();
  if (nKind == GVK_IMAGE || nKind == GVK_COLORINDEX || nKind == GVK_SHXFONT) return;
  if (m_pEditWnd) m_pEditWnd->SendMessage(WM_KILLFOCUS, 0, 0);
}

void CGridCell::OnEndEdit() {
  m_bEditing = FALSE;
  m_pEditWnd = NULL;
  // Cells that hold a formula or refer to other cells are processed again after an edit, since
  // their shown result may depend on the new content.
  if (m_pGrid && (Param().arRefCell.GetSize() > 0 || GetType() == GVK_FORMULA)) {
    GridFlashFormula(this, 0);
    if (::IsWindow(m_pGrid->GetSafeHwnd())) m_pGrid->Invalidate(TRUE);
  }
}

// Takes over an editor object made elsewhere. One without a live window is deleted here and the
// editing state is cleared, so the caller must not use the pointer after the call.
BOOL CGridCell::AdoptEditor(CWnd* pEditor) {
  if (!::IsWindow(pEditor->GetSafeHwnd())) {
    delete pEditor;
    m_bEditing = FALSE;
    m_pEditWnd = NULL;
    return TRUE;
  }
  m_pEditWnd = pEditor;
  return TRUE;
}

BOOL CGridCell::DrawWithDropArrow(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  if (m_pGrid && m_pGrid->IsCellEditable(nRow, nCol) && !m_bEditing && pDC) {
    int w = ::GetSystemMetrics(SM_CXVSCROLL), h = ::GetSystemMetrics(SM_CYHSCROLL);
    if (h < rect.Width() && h < rect.Height()) {
      CRect arrow(rect.right - w, rect.top, rect.right, rect.top + h);
      pDC->DrawFrameControl(arrow, DFC_SCROLL, DFCS_SCROLLDOWN);
      // rect is a local copy; narrowing it keeps the cell's own drawing to the left of the arrow.
      // With right edge 100 and arrow width 17, the cell is drawn up to 83.
      rect.right = arrow.left;
    }
  }
  if (!m_bEditing) return CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
  CString text = m_strText;
  // While the editor is open the stored text is emptied for this one draw and then put back, so it
  // is not painted beneath the editor.
  m_strText.Empty();
  BOOL bResult = CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
  m_strText = text;
  return bResult;
}

// --- default cells ---------------------------------------------------------------
CGridDefaultCell::CGridDefaultCell() : m_Size(30, 10), m_nStyle(0) {
  m_nFormat = 5;
  m_crText = CLR_DEFAULT;
  m_crBack = CLR_DEFAULT;
  NONCLIENTMETRICS ncm;
  memset(&ncm, 0, sizeof(ncm));
  ncm.cbSize = 500;
  if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 500, &ncm, 0)) {
    if (ncm.lfMessageFont.lfHeight < 0) ncm.lfMessageFont.lfHeight = 15;
    // This also sets the margin and size. If the system query fails, the size stays 30 by 10 and
    // no font is stored.
    SetFont(&ncm.lfMessageFont);
  }
}

CGridDefaultCell::~CGridDefaultCell() { m_FontObject.DeleteObject(); }

// Hands out the cell's own font object rather than the shared one, so other cells' GetFontObject
// calls do not disturb it; it changes with SetFont.
CFont* CGridDefaultCell::GetFontObject() const { return const_cast<CFont*>(&m_FontObject); }

void CGridDefaultCell::SetFont(const LOGFONT* plf) {
  // NULL is ignored, unlike in CGridCell, because there is no further default to fall back to.
  if (plf == NULL) return;
  m_FontObject.DeleteObject();
  m_FontObject.CreateFontIndirect(plf);
  CGridCell::SetFont(plf);
  // The screen measures a font the same way each time: the last one
  // measured is kept, so the grid's four default cells measure once.
  static struct {
    bool valid;
    LOGFONT lf;
    UINT margin;
    CSize size;
  } last = {false, {}, 0, CSize(0, 0)};
  // The comparison covers the whole structure, including bytes after the end of the face name. A
  // difference there merely causes another measurement.
  if (last.valid && memcmp(&last.lf, plf, sizeof(LOGFONT)) == 0) {
    SetMargin(last.margin);
    m_Size = last.size;
    return;
  }
  HDC hScreen = ::GetDC(NULL);
  CDC* pDC = hScreen ? CDC::FromHandle(hScreen) : NULL;
  if (pDC) {
    CFont* pOld = pDC->SelectObject(&m_FontObject);
    SIZE blank;
    ::GetTextExtentPoint32(pDC->m_hAttribDC, L" ", 1, &blank);
    SetMargin(blank.cx);
    SIZE size;
    ::GetTextExtentPoint32(pDC->m_hAttribDC, L" XXXXXXXXXXXX ", 14, &size);
    // The height allows half a line of extra space: a text height of 16 gives 24.
    m_Size = CSize(size.cx, size.cy * 3 / 2);
    pDC->SelectObject(pOld);
    ::ReleaseDC(NULL, hScreen);
    last.valid = true;
    last.lf = *plf;
    last.margin = (UINT)blank.cx;
    last.size = m_Size;
  } else {
    // These stand-by values are not stored in last, so the next call tries to measure again.
    SetMargin(3);
    m_Size = CSize(40, 16);
  }
}
