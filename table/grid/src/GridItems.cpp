// The grid's items, sizes, virtual mode, modified flags, settings, font and
// notifications to its owner.
#include <cstdarg>

#include <wndscale.h>

#include "GridCtrl.h"
#include "GridInternal.h"
#include "StringOpr.h"

namespace {
// Shared by every virtual grid of the library: one display request and one
// cell, valid until the next request.
GV_DISPINFO& VirtualRequest() {
  // A static inside the function is built on first use, so it does not depend on the order in
  // which the library's files are initialised.
  static GV_DISPINFO request;
  return request;
}
CGridCell*& VirtualCell() {
  static CGridCell* cell = NULL;
  return cell;
}
// Its destructor frees the shared cell when the module ends. The pointer is cleared as well, so
// that no stale address stays behind.
struct VirtualCellOwner {
  ~VirtualCellOwner() {
    delete VirtualCell();
    VirtualCell() = NULL;
  }
} g_virtualCellOwner;

// Prefers the owner and falls back to the parent when the owner has no live window. On NULL the
// senders below return 0 without sending anything.
CWnd* OwnerOf(const CGridCtrl* pGrid) {
  CWnd* pOwner = pGrid->GetOwner();
  if (pOwner && ::IsWindow(pOwner->GetSafeHwnd())) return pOwner;
  CWnd* pParent = pGrid->GetParent();
  if (pParent && ::IsWindow(pParent->GetSafeHwnd())) return pParent;
  return NULL;
}
}  // namespace

// Fills the request with defaults, lets the callback or the owner change it, then copies the
// answer into the one shared cell. The next request, from this or another virtual grid, overwrites
// that cell, so a caller must take what it needs before asking for another and must not delete it.
CGridCellBase* GridVirtualCell(const CGridCtrl* pGrid, int nRow, int nCol) {
  GV_DISPINFO& request = VirtualRequest();
  GV_ITEM& item = request.item;
  BOOL bFixedRow = nRow < pGrid->GetFixedRowCount();
  BOOL bFixedCol = nCol < pGrid->GetFixedColumnCount();
  // The defaults come from the default cell for this area (body, heading row, heading column or
  // corner), so an owner that supplies just the text still gets proper colours, font and margin.
  CGridCellBase* pDef = pGrid->GetDefaultCell(bFixedRow, bFixedCol);
  item.row = nRow;
  item.col = nCol;
  // All mask bits are set, since each field is copied back below whatever the owner did with the
  // mask.
  item.mask = 0xFFFFFFFF;
  item.nFormat = pDef->GetFormat();
  item.iImage = pDef->GetImage();
  item.crBkClr = pDef->GetBackClr();
  item.crFgClr = pDef->GetTextClr();
  item.lParam = pDef->GetData();
  if (pDef->GetFont()) item.lfFont = *pDef->GetFont();
  else memset(&item.lfFont, 0, sizeof(item.lfFont));
  item.nMargin = pDef->GetMargin();
  item.strText.Empty();
  item.nState = 0;
  // Selection, heading and focus are taken from the grid and put in before the request is sent, so
  // the owner can both see and change them.
  if (pGrid->IsCellSelected(nRow, nCol)) item.nState |= GVIS_SELECTED;
  if (bFixedRow) item.nState |= GVIS_FIXED | GVIS_FIXEDROW;
  if (bFixedCol) item.nState |= GVIS_FIXED | GVIS_FIXEDCOL;
  if (CCellID(nRow, nCol) == pGrid->GetFocusCell()) item.nState |= GVIS_FOCUSED;

  GRIDCALLBACK pfn = const_cast<CGridCtrl*>(pGrid)->GetCallbackFunc();
  // A callback takes the place of the WM_NOTIFY message; the two are never used for the same
  // request.
  if (pfn) pfn(&request, pGrid->GetCallbackParam());
  else pGrid->SendDisplayRequestToParent(&request);

  CGridCell*& pCell = VirtualCell();
  if (!pCell) pCell = new CGridCell;
  pCell->SetState(item.nState);
  pCell->SetFormat(item.nFormat);
  pCell->SetImage(item.iImage);
  pCell->SetBackClr(item.crBkClr);
  pCell->SetTextClr(item.crFgClr);
  pCell->SetData(item.lParam);
  pCell->SetFont(&item.lfFont);
  pCell->SetMargin(item.nMargin);
  pCell->SetText(item.strText);
  pCell->SetPreviewStale();
  pCell->SetGrid(const_cast<CGridCtrl*>(pGrid));
  return pCell;
}

// --- items ---------------------------------------------------------------------------------
BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCTSTR str) {
  if (m_bVirtualMode) return FALSE;
  // A rich text makes the cell a rich-text cell; one that is already keeps
  // its object (and its drawing control).
  if (CStringOpr::IsRtf(str ? str : L"")) {
    CGridCellBase* pOld = GetCell(nRow, nCol);
    if (!pOld || !pOld->IsKindOf(GetCellClass(7))) SetCellType(nRow, nCol, 7);
  }
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  // In a formula cell the text becomes the formula's source. The parameters are read first and
  // only sFormula is replaced, so the other settings of the formula are kept.
  if (pCell->GetType() == GVK_FORMULA) {
    CellParam param = pCell->GetFormula();
    param.sFormula = str ? str : L"";
    pCell->SetFormula(param, TRUE);
  } else {
    pCell->SetText(str);
  }
  SetModified(TRUE, nRow, nCol);
  return TRUE;
}

// The formatted text goes straight to the cell: unlike SetItemText, this neither turns RTF into a
// rich-text cell nor sets a formula's source.
BOOL CGridCtrl::SetItemTextFmt(int nRow, int nCol, LPCTSTR szFmt, ...) {
  if (m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  GridDoing doing(this, nRow, nCol);
  CString text;
  va_list args;
  va_start(args, szFmt);
  text.FormatV(szFmt, args);
  va_end(args);
  pCell->SetText(text);
  SetModified(TRUE, nRow, nCol);
  return TRUE;
}

// Works as SetItemTextFmt does, with the format taken from a string resource.
BOOL CGridCtrl::SetItemTextFmtID(int nRow, int nCol, UINT nID, ...) {
  if (m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  CString format;
  format.LoadString(nID);
  CString text;
  va_list args;
  va_start(args, nID);
  text.FormatV(format, args);
  va_end(args);
  pCell->SetText(text);
  SetModified(TRUE, nRow, nCol);
  return TRUE;
}

// Gives the text as it would be edited or saved: the source for a formula cell, not its result,
// and RTF for a rich-text cell unless bPlainText is set. If the rich text cannot be read back
// through its control, the cell's own text is returned. A missing cell gives an empty string.
CString CGridCtrl::GetItemText(int nRow, int nCol, int bPlainText) const {
  if (!IsValid(nRow, nCol)) return CString();
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return CString();
  if (pCell->GetType() == GVK_FORMULA) return pCell->GetFormula().sFormula;
  CRuntimeClass* pRich = GetCellClass(7);
  if (!bPlainText && pRich && pCell->IsKindOf(pRich)) {
    CString text = pCell->GetText();
    if (GridRichCellNormalise(pCell, text)) return text;
  }
  return pCell->GetText();
}

BOOL CGridCtrl::SetItemData(int nRow, int nCol, LPARAM lParam) {
  if (m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  GridDoing doing(this, nRow, nCol);
  pCell->SetData(lParam);
  SetModified(TRUE, nRow, nCol);
  return TRUE;
}

LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  return pCell ? pCell->GetData() : 0;
}

BOOL CGridCtrl::SetItemImage(int nRow, int nCol, int iImage) {
  if (m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  pCell->SetImage(iImage);
  SetModified(TRUE, nRow, nCol);
  return TRUE;
}

int CGridCtrl::GetItemImage(int nRow, int nCol) const {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  return pCell ? pCell->GetImage() : -1;
}

// Replaces the whole state, so a caller that wants to change one bit must combine it with
// GetItemState, as SetModified does. The selection map is kept in step with GVIS_SELECTED here;
// setting the state on the cell directly would leave the two apart.
BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state) {
  BOOL bSelected = IsCellSelected(nRow, nCol);
  if (bSelected && !(state & GVIS_SELECTED)) {
    m_mapSelected.erase(SelectionKey(nRow, nCol));
  } else if (!bSelected && (state & GVIS_SELECTED)) {
    m_mapSelected[SelectionKey(nRow, nCol)] = CCellID(nRow, nCol);
  }
  // The selection map has been updated by now, so a virtual grid can select cells although the
  // answer is FALSE.
  if (m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  pCell->SetState(state);
  return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  return pCell ? pCell->GetState() : 0;
}

// Unlike text, data and image, a new format does not mark the cell as modified; the same holds for
// colours and font.
BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat) {
  if (m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  GridDoing doing(this, nRow, nCol);
  pCell->SetFormat(nFormat);
  return TRUE;
}

UINT CGridCtrl::GetItemFormat(int nRow, int nCol) const {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  return pCell ? pCell->GetFormat() : 0;
}

BOOL CGridCtrl::SetItemBkColour(int nRow, int nCol, COLORREF cr) {
  if (m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  pCell->SetBackClr(cr);
  return TRUE;
}

// A missing cell gives 0, which is also the value of black, so the result alone does not tell the
// two apart.
COLORREF CGridCtrl::GetItemBkColour(int nRow, int nCol) const {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  return pCell ? pCell->GetBackClr() : 0;
}

BOOL CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF cr) {
  if (m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  pCell->SetTextClr(cr);
  return TRUE;
}

COLORREF CGridCtrl::GetItemFgColour(int nRow, int nCol) const {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  return pCell ? pCell->GetTextClr() : 0;
}

BOOL CGridCtrl::SetItemFont(int nRow, int nCol, const LOGFONT* plf) {
  if (m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  GridDoing doing(this, nRow, nCol);
  CRuntimeClass* pRich = GetCellClass(7);
  // A rich-text cell takes the font as the default character format of its contents instead of
  // through SetFont.
  if (pRich && pCell->IsKindOf(pRich)) GridRichCellSetFont(pCell, plf);
  else pCell->SetFont(plf);
  return TRUE;
}

const LOGFONT* CGridCtrl::GetItemFont(int nRow, int nCol) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (pCell) return pCell->GetFont();
  // Without a cell the font of the default cell for that area is given. The pointer belongs to the
  // cell and must not be freed.
  return GetDefaultCell(nRow < m_nFixedRows, nCol < m_nFixedCols)->GetFont();
}

BOOL CGridCtrl::IsItemEditing(int nRow, int nCol) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  return pCell ? pCell->IsEditing() : FALSE;
}

// Only the fields named in the mask are written; row and col choose the cell.
BOOL CGridCtrl::SetItem(const GV_ITEM* pItem) {
  if (!pItem || m_bVirtualMode) return FALSE;
  CGridCellBase* pCell = GetCell(pItem->row, pItem->col);
  if (!pCell) return FALSE;
  SetModified(TRUE, pItem->row, pItem->col);
  if (pItem->mask & GVIF_TEXT) pCell->SetText(pItem->strText);
  if (pItem->mask & GVIF_PARAM) pCell->SetData(pItem->lParam);
  if (pItem->mask & GVIF_IMAGE) pCell->SetImage(pItem->iImage);
  // Goes through SetItemState so that the selection map follows. nState replaces the whole state,
  // so it also decides whether the cell keeps the modified bit set above.
  if (pItem->mask & GVIF_STATE) SetItemState(pItem->row, pItem->col, pItem->nState);
  if (pItem->mask & GVIF_FORMAT) pCell->SetFormat(pItem->nFormat);
  if (pItem->mask & GVIF_BKCLR) pCell->SetBackClr(pItem->crBkClr);
  if (pItem->mask & GVIF_FGCLR) pCell->SetTextClr(pItem->crFgClr);
  if (pItem->mask & GVIF_FONT) pCell->SetFont(&pItem->lfFont);
  if (pItem->mask & GVIF_MARGIN) pCell->SetMargin(pItem->nMargin);
  return TRUE;
}

// The caller fills in row, col and mask; fields outside the mask are left as they were. A formula
// cell gives its source as text.
BOOL CGridCtrl::GetItem(GV_ITEM* pItem) {
  if (!pItem) return FALSE;
  CGridCellBase* pCell = GetCell(pItem->row, pItem->col);
  if (!pCell) return FALSE;
  if (pItem->mask & GVIF_TEXT) pItem->strText = GetItemText(pItem->row, pItem->col, 1);
  if (pItem->mask & GVIF_PARAM) pItem->lParam = pCell->GetData();
  if (pItem->mask & GVIF_IMAGE) pItem->iImage = pCell->GetImage();
  if (pItem->mask & GVIF_STATE) pItem->nState = pCell->GetState();
  if (pItem->mask & GVIF_FORMAT) pItem->nFormat = pCell->GetFormat();
  if (pItem->mask & GVIF_BKCLR) pItem->crBkClr = pCell->GetBackClr();
  if (pItem->mask & GVIF_FGCLR) pItem->crFgClr = pCell->GetTextClr();
  // A cell without a font leaves lfFont untouched.
  if (pItem->mask & GVIF_FONT) {
    const LOGFONT* plf = pCell->GetFont();
    if (plf) memcpy(&pItem->lfFont, plf, sizeof(LOGFONT));
  }
  if (pItem->mask & GVIF_MARGIN) pItem->nMargin = pCell->GetMargin();
  return TRUE;
}

// --- sizes ----------------------------------------------------------------------------------
int CGridCtrl::GetRowHeight(int nRow, int bStored) const {
  if (nRow < 0 || nRow >= m_nRows) return -1;
  if (bStored) return (int)m_arRowHeight[nRow];
  return (int)(m_arRowHeight[nRow] * m_dZoom);
}

int CGridCtrl::GetColumnWidth(int nCol, int bStored) const {
  if (nCol < 0 || nCol >= m_nCols) return -1;
  if (bStored) return (int)m_arColumnWidth[nCol];
  return (int)(m_arColumnWidth[nCol] * m_dZoom);
}

// A height of 0 is accepted and leaves the row without room; line scrolling then steps over it.
// Negative heights are refused.
BOOL CGridCtrl::SetRowHeight(int nRow, int height) {
  if (nRow < 0 || nRow >= m_nRows || height < 0) return FALSE;
  GridDoing doing(this);
  m_arRowHeight[nRow] = height;
  // A new height changes the scroll range and may move the top-left cell. This call updates the
  // first and drops the cached second.
  ResetScrollBars();
  CCellRange range(nRow, 0, nRow, m_nCols - 1);
  GetMergeCellBySelect(range);
  ReflashImage(range);
  return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width) {
  if (nCol < 0 || nCol >= m_nCols || width < 0) return FALSE;
  GridDoing doing(this);
  m_arColumnWidth[nCol] = width;
  CCellRange range(0, nCol, m_nRows - 1, nCol);
  GetMergeCellBySelect(range);
  ReflashImage(range);
  ResetScrollBars();
  return TRUE;
}

// The sum of the heading rows is also the y position where the body starts, so it must use the
// same stored sizes as the cell positions.
int CGridCtrl::GetFixedRowHeight() const {
  int nHeight = 0;
  for (int i = 0; i < m_nFixedRows; i++) nHeight += GetRowHeight(i, 1);
  return nHeight;
}

int CGridCtrl::GetFixedColumnWidth() const {
  int nWidth = 0;
  for (int i = 0; i < m_nFixedCols; i++) nWidth += GetColumnWidth(i, 1);
  return nWidth;
}

// The headings are included. ResetScrollBars takes them off again by starting its rectangle at the
// end of the headings.
long CGridCtrl::GetVirtualWidth() const {
  long lWidth = 0;
  for (int i = 0; i < m_nCols; i++) lWidth += m_arColumnWidth[i];
  return lWidth;
}

long CGridCtrl::GetVirtualHeight() const {
  long lHeight = 0;
  for (int i = 0; i < m_nRows; i++) lHeight += m_arRowHeight[i];
  return lHeight;
}

CSize CGridCtrl::GetTextExtent(int nRow, int nCol, LPCTSTR str) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return CSize(0, 0);
  return pCell->GetTextExtent(str);
}

// --- virtual mode ------------------------------------------------------------------------------
void CGridCtrl::SetVirtualMode(BOOL bVirtual) {
  DeleteAllItems();
  m_bVirtualMode = bVirtual;
  if (m_bVirtualMode) {
    // Editing and sorting work on stored cells, which a virtual grid does not have. These settings
    // are not restored when virtual mode is switched off, so the caller has to set them again.
    SetEditable(FALSE);
    SetHeaderSort(FALSE);
    SetAutoSizeStyle(GVS_HEADER);
    SetFixedColumnSelection(FALSE);
    SetFixedRowSelection(FALSE);
  }
}

// The message is sent, not posted, so the owner has filled pDisplayInfo in place by the time this
// returns.
LRESULT CGridCtrl::SendDisplayRequestToParent(GV_DISPINFO* pDisplayInfo) const {
  if (!::IsWindow(m_hWnd)) return 0;
  pDisplayInfo->hdr.hwndFrom = m_hWnd;
  pDisplayInfo->hdr.idFrom = GetDlgCtrlID();
  pDisplayInfo->hdr.code = GVN_GETDISPINFO;
  CWnd* pOwner = OwnerOf(this);
  if (!pOwner) return 0;
  return pOwner->SendMessage(WM_NOTIFY, pDisplayInfo->hdr.idFrom, (LPARAM)pDisplayInfo);
}

LRESULT CGridCtrl::SendCacheHintToParent(const CCellRange& range) const {
  if (!::IsWindow(m_hWnd)) return 0;
  GV_CACHEHINT hint;
  // The hint lives on the stack and is gone once the message returns, so an owner that needs the
  // range later must copy it.
  hint.hdr.hwndFrom = m_hWnd;
  hint.hdr.idFrom = GetDlgCtrlID();
  hint.hdr.code = GVN_ODCACHEHINT;
  hint.range = range;
  CWnd* pOwner = OwnerOf(this);
  if (!pOwner) return 0;
  return pOwner->SendMessage(WM_NOTIFY, hint.hdr.idFrom, (LPARAM)&hint);
}

// Returns the owner's answer. A result of 0 can also mean that the grid or its owner has no
// window.
LRESULT CGridCtrl::SendMessageToParent(int nRow, int nCol, int nMessage) const {
  if (!::IsWindow(m_hWnd)) return 0;
  // An NM_GRIDVIEW at the head of an empty display record: an owner that
  // reads the end-of-edit code as a display record (as editors send it)
  // finds no mask instead of bytes past the record.
  static_assert(offsetof(GV_DISPINFO, item.row) == offsetof(NM_GRIDVIEW, iRow) &&
                    offsetof(GV_DISPINFO, item.col) == offsetof(NM_GRIDVIEW, iColumn),
                "the display record starts as the notification record");
  GV_DISPINFO info;
  info.item.mask = 0;
  info.item.lParam = 0;
  info.item.row = nRow;
  info.item.col = nCol;
  info.hdr.hwndFrom = m_hWnd;
  info.hdr.idFrom = GetDlgCtrlID();
  info.hdr.code = nMessage;
  CWnd* pOwner = OwnerOf(this);
  if (!pOwner) return 0;
  return pOwner->SendMessage(WM_NOTIFY, info.hdr.idFrom, (LPARAM)&info);
}

// --- modified flags ---------------------------------------------------------------------------------
void CGridCtrl::SetModified(BOOL bModified, int nRow, int nCol) {
  // New contents in the sort column may no longer be in order, so the sort mark is removed. A call
  // for the whole grid removes it too.
  if (nCol < 0 || nCol == GetSortColumn()) SetSortColumn(-1);
  if (nRow >= 0 && nCol >= 0) {
    if (bModified) {
      SetItemState(nRow, nCol, GetItemState(nRow, nCol) | GVIS_MODIFIED);
      m_bModified = TRUE;
    } else {
      SetItemState(nRow, nCol, GetItemState(nRow, nCol) & ~GVIS_MODIFIED);
    }
  } else {
    m_bModified = bModified;
  }
  // Once the grid's flag is off no cell may stay marked, so the remaining bits are swept away.
  // This visits each cell and is slow on a large grid.
  if (!m_bModified) {
    for (int row = 0; row < m_nRows; row++)
      for (int col = 0; col < m_nCols; col++) {
        UINT state = GetItemState(row, col);
        if (state & GVIS_MODIFIED) SetItemState(row, col, state & ~GVIS_MODIFIED);
      }
  }
}

BOOL CGridCtrl::GetModified(int nRow, int nCol) {
  if (nRow < 0 || nCol < 0) return m_bModified;
  return (GetItemState(nRow, nCol) & GVIS_MODIFIED) == GVIS_MODIFIED;
}

// Does nothing while redrawing is off, so a run of changes can be made without repainting after
// each.
void CGridCtrl::Refresh() {
  if (::IsWindow(m_hWnd) && m_bRedraw) Invalidate(TRUE);
}

// --- settings --------------------------------------------------------------------------------------
void CGridCtrl::SetFixedTextColor(COLORREF clr) {
  m_fixedRowDefaultCell.SetTextClr(clr);
  m_fixedColumnDefaultCell.SetTextClr(clr);
  m_fixedCornerDefaultCell.SetTextClr(clr);
}

void CGridCtrl::SetFixedBkColor(COLORREF clr) {
  m_fixedRowDefaultCell.SetBackClr(clr);
  m_fixedColumnDefaultCell.SetBackClr(clr);
  m_fixedCornerDefaultCell.SetBackClr(clr);
}

void CGridCtrl::SetDefCellMargin(int nMargin) {
  m_defaultCell.SetMargin(nMargin);
  m_fixedRowDefaultCell.SetMargin(nMargin);
  m_fixedColumnDefaultCell.SetMargin(nMargin);
  m_fixedCornerDefaultCell.SetMargin(nMargin);
}

// A height is given as at 96 dots an inch: rows grow with the screen's
// resolution, as their text does.
void CGridCtrl::SetDefCellHeight(int nHeight) {
  // Converted once here, so callers pass the plain height and must not scale it beforehand.
  nHeight = ZkScreenFromLogical(nHeight);
  m_defaultCell.SetHeight(nHeight);
  m_fixedRowDefaultCell.SetHeight(nHeight);
  m_fixedColumnDefaultCell.SetHeight(nHeight);
  m_fixedCornerDefaultCell.SetHeight(nHeight);
}

// Unlike the height, the width is taken as given, with no conversion to the screen's resolution.
void CGridCtrl::SetDefCellWidth(int nWidth) {
  m_defaultCell.SetWidth(nWidth);
  m_fixedRowDefaultCell.SetWidth(nWidth);
  m_fixedColumnDefaultCell.SetWidth(nWidth);
  m_fixedCornerDefaultCell.SetWidth(nWidth);
}

void CGridCtrl::SetGridLines(int nWhichLines) {
  m_nGridLines = nWhichLines;
  Refresh();
}

// The selection and the sort mark are dropped before the mode changes. Selecting by heading row is
// switched off whether list mode is turned on or off, so a caller that wants it must enable it
// afterwards.
void CGridCtrl::SetListMode(BOOL bEnableListMode) {
  ResetSelectedRange();
  SetSortColumn(-1);
  m_bListMode = bEnableListMode;
  SetFixedRowSelection(FALSE);
  Refresh();
}

void CGridCtrl::EnableSelection(BOOL bEnable) {
  ResetSelectedRange();
  m_bSelectable = bEnable;
  ResetSelectedRange();
}

// Both the old and the new heading in row 0 are repainted, so the mark disappears from one and
// appears on the other. -1 means that no column is sorted.
void CGridCtrl::SetSortColumn(int nCol) {
  if (m_nSortColumn >= 0) InvalidateCellRect(0, m_nSortColumn);
  m_nSortColumn = nCol;
  if (nCol >= 0) InvalidateCellRect(0, nCol);
}

// --- font ---------------------------------------------------------------------------------------------
LRESULT CGridCtrl::OnSetFont(WPARAM hFont, LPARAM lParam) {
  // The base window handles the message first, and its result is what the sender gets.
  LRESULT result = Default();
  LOGFONT lf;
  // The font's description is copied into the four default cells, so the grid does not hold on to
  // the sender's handle. A null handle leaves the fonts as they are.
  if (hFont && ZkFontInfo((HFONT)hFont, &lf)) {
    m_defaultCell.SetFont(&lf);
    m_fixedColumnDefaultCell.SetFont(&lf);
    m_fixedRowDefaultCell.SetFont(&lf);
    m_fixedCornerDefaultCell.SetFont(&lf);
    Refresh();
  }
  (void)lParam;
  return result;
}

// Answers with the font of the default body cell, or NULL when it has no font object.
LRESULT CGridCtrl::OnGetFont(WPARAM, LPARAM) {
  CFont* pFont = m_defaultCell.GetFontObject();
  return (LRESULT)(pFont ? (HFONT)pFont->GetSafeHandle() : NULL);
}
