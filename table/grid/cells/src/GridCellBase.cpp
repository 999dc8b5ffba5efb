// The cell interface: value kind, preview and parameter record, copying,
// measuring, cursors and the merge members.
#include "GridCellBase.h"

#include "GridCtrl.h"
#include "GridInternal.h"
#include "StringOpr.h"

// Implements what the grid's cells have in common: value kind, merge state, copying, measuring,
// cursor choice and empty event handlers. The formula record and the image record are created on
// first write; until then, reads go to shared empty ones. Copying and measuring work through
// getters and setters, so derived cells supply the text, font and margin. Many lookups go through
// GetGrid, and without a grid they fall back to NULL, zero or no action. Changes to merge data or
// the image record mark the preview stale.
IMPLEMENT_DYNAMIC(CGridCellBase, CObject)

CGridCellBase::CGridCellBase()
    : m_bKeepEditOpen(0),
      m_bPreviewStale(1),
      m_nCellState(0),
      m_nValueKind(0),
      m_pPreImage(NULL),
      m_nImageColor(1),
      m_nImageWOrB(0),
      m_pCellParam(NULL),
      m_bMergeWithOthers(false),
      m_bHidden(false) {
  // Both record pointers must already be NULL here, because Reset tests them before resetting what
  // they point to.
  CGridCellBase::Reset();
}

CGridCellBase::~CGridCellBase() {
  m_bmpPreview.DeleteObject();
  delete m_pPreImage;
  delete m_pCellParam;
}

namespace {
// One constant record serves the cells that have none of their own, which lets readers skip a NULL
// test without allocating anything.
const CellParam& EmptyParam() {
  static const CellParam param;
  return param;
}
const ImageSetup& EmptyPreImage() {
  static const ImageSetup setup;
  return setup;
}
}  // namespace

// Read access only. A reference obtained while the cell has no record keeps pointing at the shared
// empty one even after EditParam creates a record, so fetch it again after writing.
const CellParam& CGridCellBase::Param() const { return m_pCellParam ? *m_pCellParam : EmptyParam(); }
const ImageSetup& CGridCellBase::PreImage() const { return m_pPreImage ? *m_pPreImage : EmptyPreImage(); }

// Write access: creates the record on first use. The cell owns it and the destructor deletes it.
CellParam& CGridCellBase::EditParam() {
  if (!m_pCellParam) m_pCellParam = new CellParam;
  return *m_pCellParam;
}

ImageSetup& CGridCellBase::EditPreImage() {
  if (!m_pPreImage) m_pPreImage = new ImageSetup;
  return *m_pPreImage;
}

void CGridCellBase::Reset() {
  m_bKeepEditOpen = 0;
  m_bHidden = false;
  m_nCellState = 0;
  // A range of all -1 means "not merged", and row -1 in m_mergeCellID means that no other cell is
  // covering this one.
  m_mergeRange.Set(-1, -1, -1, -1);
  m_bMergeWithOthers = false;
  m_mergeCellID = CCellID(-1, -1);
  m_bPreviewStale = 1;
  m_idLastDraw = CCellID(-1, -1);
  m_nValueKind = 0;
  if (m_pPreImage) m_pPreImage->Reset();
  m_nImageColor = 1;
  m_nImageWOrB = 0;
  // The record's font (the text height) outlives a reset.
  if (m_pCellParam) m_pCellParam->Reset();
}

// Switching between text and formula carries the content across. Text "5" turned into a formula
// fills an empty sFormula with "5"; turning it back moves the formula into the text and empties
// sFormula. Rich text is refused here and leaves the kind unchanged.
void CGridCellBase::SetType(int nKind) {
  if (nKind == GVK_RICHTEXT) return;
  m_nValueKind = nKind;
  if (nKind == GVK_TEXT) {
    if (!Param().sFormula.IsEmpty()) {
      // Working on a copy keeps the other fields of the record, as SetFormula replaces the record
      // as a whole.
      CellParam param = Param();
      SetText(param.sFormula);
      param.sFormula.Empty();
      SetFormula(param, TRUE);
    }
  } else if (nKind == GVK_FORMULA) {
    // An existing formula is kept; only an empty one is filled from the text.
    if (Param().sFormula.IsEmpty()) {
      CellParam param = Param();
      param.sFormula = GetText();
      SetFormula(param, TRUE);
    }
  }
}

void CGridCellBase::SetPreImage(ImageSetup& setup) {
  ImageSetup& preImage = EditPreImage();
  preImage.m_aImage.Reset();
  preImage = setup;
  m_bPreviewStale = 1;
}

// The record arrives by value, so a caller may pass a copy of this cell's own record with one
// field altered. The formula is processed and the grid repainted only if bFlash is set and the
// cell has a grid.
void CGridCellBase::SetFormula(CellParam param, BOOL bFlash) {
  EditParam() = param;
  CGridCtrl* pGrid = GetGrid();
  if (pGrid && bFlash) {
    GridFlashFormula(this, 0);
    if (::IsWindow(pGrid->GetSafeHwnd())) pGrid->Invalidate(TRUE);
  }
}

// Creates the parameter record if there is none, even though only the height is stored.
void CGridCellBase::SetTextHeight(double dHeight) { EditParam().font.m_dHeight = dHeight; }
void CGridCellBase::SetImageColor(int nColor) { m_nImageColor = nColor; }
void CGridCellBase::SetImageWOrB(int nWOrB) { m_nImageWOrB = nWOrB; }
int CGridCellBase::GetType() const { return m_nValueKind; }
ImageSetup CGridCellBase::GetPreImage() { return PreImage(); }
// Returns a copy; changes to it reach the cell only through SetFormula.
CellParam CGridCellBase::GetFormula() { return Param(); }
double CGridCellBase::GetTextHeight() const { return Param().font.m_dHeight; }
int CGridCellBase::GetImageColor() const { return m_nImageColor; }
int CGridCellBase::GetImageWOrB() const { return m_nImageWOrB; }
void CGridCellBase::SetState(DWORD nState) { m_nCellState = nState; }
DWORD CGridCellBase::GetState() const { return m_nCellState; }
LPCTSTR CGridCellBase::GetTipText() const { return GetText(); }

// The grid picks the default by whether this cell lies in a fixed row, a fixed column, both or
// neither. A cell without a grid has no default, so callers must accept NULL.
CGridCellBase* CGridCellBase::GetDefaultCell() const {
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid) return NULL;
  return pGrid->GetDefaultCell(IsFixedRow(), IsFixedCol());
}

CGridCellBase& CGridCellBase::operator=(CGridCellBase& other) {
  if (this == &other) return *this;
  // The grid comes first because SetFormula below needs it to process the formula and repaint.
  SetGrid(other.GetGrid());
  CRuntimeClass* pRich = CGridCtrl::GetCellClass(7);
  if (pRich && other.IsKindOf(pRich)) {
    CString rtf;
    // A rich cell is copied by its RTF source so that formatting is not lost. If that cannot be
    // read, the target keeps its previous text.
    if (GridRichCellRTF(&other, rtf)) SetText(rtf);
  } else {
    SetText(other.GetText());
  }
  SetImage(other.GetImage());
  SetData(other.GetData());
  SetState(other.GetState());
  SetFormat(other.GetFormat());
  SetTextClr(other.GetTextClr());
  SetBackClr(other.GetBackClr());
  // An inherited font is passed on as NULL, so an ordinary target goes on following its own
  // default cell instead of freezing the present font.
  SetFont(other.IsDefaultFont() ? NULL : other.GetFont());
  SetMargin(other.GetMargin());
  SetFormula(other.GetFormula(), TRUE);
  SetMergeCellID(other.GetMergeCellID());
  SetMergeRange(other.GetMergeRange());
  SetImageColor(other.GetImageColor());
  SetImageWOrB(other.GetImageWOrB());
  Show(other.IsShow());
  return *this;
}

// Narrows the caller's rectangle to the part left for text: one pixel in on both sides without an
// image, or past the image and a margin with one. An image that cannot be found in the list leaves
// the rectangle as it was.
BOOL CGridCellBase::GetTextRect(LPRECT pRect) {
  int nImage = GetImage();
  if (nImage < 0) {
    pRect->left += 1;
    pRect->right -= 1;
    return TRUE;
  }
  CGridCtrl* pGrid = GetGrid();
  IMAGEINFO info;
  if (pGrid && pGrid->GetImageList() && pGrid->GetImageList()->GetImageInfo(nImage, &info)) {
    int nImageWidth = info.rcImage.right - info.rcImage.left + 1;
    pRect->left += nImageWidth + (int)GetMargin();
  }
  return TRUE;
}

BOOL CGridCellBase::GetTipTextRect(LPRECT pRect) { return GetTextRect(pRect); }

// Measures text in the cell's font, with margins. A NULL context is replaced by the grid's own for
// the duration of the call; if there is no text or no usable context, the default cell's size is
// returned.
CSize CGridCellBase::GetTextExtent(LPCTSTR szText, CDC* pDC) {
  CGridCtrl* pGrid = GetGrid();
  CGridDefaultCell* pDefCell = (CGridDefaultCell*)GetDefaultCell();
  CSize fallback = pDefCell ? CSize(pDefCell->GetWidth(), pDefCell->GetHeight()) : CSize(0, 0);
  BOOL bReleaseDC = FALSE;
  if (pDC == NULL && szText) {
    if (!pGrid || !::IsWindow(pGrid->GetSafeHwnd())) return fallback;
    pDC = pGrid->GetDC();
    if (!pDC) return fallback;
    bReleaseDC = TRUE;
  }
  if (pDC == NULL || szText == NULL) return fallback;

  CFont* pOldFont = NULL;
  CFont* pFont = GetFontObject();
  if (pFont) pOldFont = pDC->SelectObject(pFont);

  CSize size;
  DWORD nFormat = GetFormat();
  if (!(nFormat & DT_WORDBREAK) || (nFormat & DT_SINGLELINE)) {
    ::GetTextExtentPoint32(pDC->m_hAttribDC, szText, (int)wcslen(szText), &size);
  } else {
    CString text = szText;
    int nWidest = 0;
    int start = 0;
    // Finds the widest line between explicit breaks. For "ab\nabcd" the passes cover positions 0-2
    // and 3-7, then start becomes 8 and the loop ends. The <= lets empty text and a trailing break
    // through as empty lines.
    while (start <= text.GetLength()) {
      int end = text.Find(L'\n', start);
      if (end < 0) end = text.GetLength();
      CString line = text.Mid(start, end - start);
      SIZE lineSize;
      ::GetTextExtentPoint32(pDC->m_hAttribDC, line, line.GetLength(), &lineSize);
      if (lineSize.cx > nWidest) nWidest = lineSize.cx;
      start = end + 1;
    }
    // The extra pixel keeps the widest line from being wrapped again when DrawText works out the
    // height.
    CRect rect(0, 0, nWidest + 1, 0);
    pDC->DrawText(text, rect, nFormat | DT_CALCRECT);
    size = CSize(rect.Width(), rect.Height());
  }
  TEXTMETRIC tm;
  if (pDC->GetTextMetrics(&tm)) size.cx += tm.tmOverhang;
  // The font must leave the context before it is released, and before another GetFontObject call
  // deletes the shared font.
  if (pOldFont) pDC->SelectObject(pOldFont);

  int nMargin = (int)GetMargin();
  size += CSize(4 * nMargin, 2 * nMargin);
  LOGFONT* plf = GetFont();
  // Escapement is in tenths of a degree, so this is text turned by 90 degrees either way. With
  // margin 3, text of 40 by 16 grows to 52 by 22, is swapped to 22 by 52, and ends as 22 by 64.
  if (plf && (plf->lfEscapement == 900 || plf->lfEscapement == -900)) {
    int tmp = size.cx;
    size.cx = size.cy;
    size.cy = tmp;
    size.cy += 4 * nMargin;
  }
  if (bReleaseDC) pGrid->ReleaseDC(pDC);
  return size;
}

CSize CGridCellBase::GetCellExtent(CDC* pDC) {
  CSize size = GetTextExtent(GetText(), pDC);
  CSize imageSize(0, 0);
  int nImage = GetImage();
  CGridCtrl* pGrid = GetGrid();
  IMAGEINFO info;
  if (nImage >= 0 && pGrid && pGrid->GetImageList() && pGrid->GetImageList()->GetImageInfo(nImage, &info))
    imageSize = CSize(info.rcImage.right - info.rcImage.left + 1, info.rcImage.bottom - info.rcImage.top + 1);
  // Image and text stand side by side: widths add up, while the taller of the two sets the height.
  return CSize(size.cx + imageSize.cx, size.cy > imageSize.cy ? size.cy : imageSize.cy);
}

// Base behaviour for cells without an editor: FALSE reports that no edit took place, and
// ValidateEdit accepts any text.
BOOL CGridCellBase::Edit(int, int, CRect, CPoint, UINT, UINT) { return FALSE; }
BOOL CGridCellBase::ValidateEdit(LPCTSTR) { return TRUE; }
void CGridCellBase::EndEdit() {}
void CGridCellBase::OnEndEdit() {}
void CGridCellBase::OnMouseEnter() {}
void CGridCellBase::OnMouseOver() {}
void CGridCellBase::OnMouseLeave() {}
void CGridCellBase::OnClick(CPoint) {}
void CGridCellBase::OnClickDown(CPoint) {}
void CGridCellBase::OnRClick(CPoint) {}
void CGridCellBase::OnDblClick(CPoint) {}

BOOL CGridCellBase::OnSetCursor() {
  UINT nID;
  // The fixed row is tested first, so a cell in both a fixed row and a fixed column gets the down
  // arrow. While an editor is open, ID 0 selects the system arrow.
  if (IsFixedRow()) nID = IDC_GRID_ARROW_DOWN;
  else if (IsFixedCol()) nID = IDC_GRID_ARROW_RIGHT;
  else if (GetEditWnd()) nID = 0;
  else nID = IDC_GRID_CROSS;
  HCURSOR hCursor = nID ? ::LoadCursor(GorselInstance(), MAKEINTRESOURCE(nID)) : ::LoadCursor(NULL, IDC_ARROW);
  ::SetCursor(hCursor);
  return TRUE;
}

// Passing the cell's own range skips the copy but still marks the preview stale.
void CGridCellBase::SetMergeRange(const CCellRange& range) {
  if (&range != &m_mergeRange) m_mergeRange = range;
  m_bPreviewStale = 1;
}

bool CGridCellBase::IsMerged() {
  // Counts the cells in the range. The unset range of -1 gives 1 * 1 = 1 and is not merged; rows 2
  // to 3 in one column give 2 and are.
  return (m_mergeRange.maxRow - m_mergeRange.minRow + 1) * (m_mergeRange.maxCol - m_mergeRange.minCol + 1) > 1;
}

// Names the cell that covers this one; row -1 withdraws the link and clears the flag with it.
void CGridCellBase::SetMergeCellID(CCellID cell) {
  m_bPreviewStale = 1;
  m_mergeCellID = cell;
  m_bMergeWithOthers = cell.row != -1;
}

// Clears this cell's merge data only. Other cells of the former range keep theirs until they are
// unmerged too.
void CGridCellBase::UnMerge() {
  m_bHidden = false;
  m_mergeRange.Set(-1, -1, -1, -1);
  m_bMergeWithOthers = false;
  m_mergeCellID = CCellID(-1, -1);
  m_bPreviewStale = 1;
}

LRESULT CGridCellBase::SendMessageToParent(int nRow, int nCol, int nMessage) {
  CGridCtrl* pGrid = GetGrid();
  return pGrid ? pGrid->SendMessageToParent(nRow, nCol, nMessage) : 0;
}

// Resolves unset colours through the default cell. On FALSE the outputs are untouched. bErase is
// raised for a cell with its own background but never cleared, so the caller must initialise it.
BOOL GridCellColours(const CGridCellBase* pCell, COLORREF& crText, COLORREF& crBack, BOOL& bErase) {
  const CGridCellBase* pDefCell = pCell->GetDefaultCell();
  if (!pDefCell) return FALSE;
  crText = pCell->GetTextClr() == CLR_DEFAULT ? pDefCell->GetTextClr() : pCell->GetTextClr();
  crBack = pCell->GetBackClr();
  if (crBack == CLR_DEFAULT) crBack = pDefCell->GetBackClr();
  else bErase = TRUE;
  return TRUE;
}
