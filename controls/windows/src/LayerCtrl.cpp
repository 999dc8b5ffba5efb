// The layer list, its in-place editors and the row drawing it shares with
// the text-style list.
#include "LayerCtrl.h"

#include <cwchar>

#include "ListRows.h"
#include "STDGlobeInfo.h"
#include "SelLinetypeDlg.h"
#include "SetColorDlg.h"
#include "StringOpr.h"
#include <zkkeys.h>

namespace {

// Shows the layers as rows of a list and lets the user change name, colour and line type in place.
// UpdateCtrl copies m_layers into the cells and UpdateParam reads them back; in between, the cells
// hold the current values. A click stores its column in m_nEditColumn: colour and line type open a
// dialog at once, while the name editor is opened by the next OnPaint and its text is written back
// by EditData. The selection mark names the row being edited, so EditData has to run before the
// mark moves. The functions in dunmorrow_lists work on whichever list they are given and keep no
// state.
const UINT kIdcLayerEdit = 56001;
enum LayerColumn { kColItem = 0, kColName = 1, kColColor = 2, kColLinetype = 3 };

// Leading decimal digits of a cell, 0 when there are none.
int CellNumber(const CString& text) { return static_cast<int>(wcstol(text, nullptr, 10)); }

}  // namespace

// --- shared row work ----------------------------------------------------------------------

namespace dunmorrow_lists {

void RemeasureRows(CListCtrl* pList) {
  // Without a window nothing is sent, so a height may be set before the list is created.
  if (!pList->GetSafeHwnd()) return;
  CRect rc;
  pList->GetWindowRect(&rc);
  WINDOWPOS pos{};
  pos.hwnd = pList->m_hWnd;
  pos.cx = rc.Width();
  pos.cy = rc.Height();
  // The size is the present one, so nothing moves. SWP_NOSIZE is left out on purpose of the
  // message: the control has to take it as a size change to ask for the row height again.
  pos.flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  pList->SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void DrawListRow(CListCtrl* pList, LPDRAWITEMSTRUCT lpDIS, int nLabelLeft, int nLabelRight, int nCellInset,
                 bool bHighlight) {
  CDC* dc = CDC::FromHandle(lpDIS->hDC);
  const int item = static_cast<int>(lpDIS->itemID);
  const UINT state = pList->GetItemState(item, LVIS_DROPHILITED | LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
  const bool hasFocus = CWnd::GetFocus() == pList;
  // A drop target is highlighted in any case, a selected row only while the list has the focus or
  // carries LVS_SHOWSELALWAYS.
  const bool highlighted = bHighlight && ((state & LVIS_DROPHILITED) ||
                                          ((state & LVIS_SELECTED) && (hasFocus || (pList->GetStyle() & LVS_SHOWSELALWAYS))));
  const int saved = dc->SaveDC();
  CRect label;
  pList->GetItemRect(item, &label, LVIR_LABEL);
  dc->FillSolidRect(&label, GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));

  CRect bounds;
  pList->GetItemRect(item, &bounds, LVIR_BOUNDS);
  int x = bounds.left;
  if (CImageList* states = pList->GetImageList(LVSIL_STATE)) {
    // The state image is a one-based number in bits 12 to 15, with 0 for none. 0x2000 gives 2 and
    // so image 1; 0 gives -1 and draws nothing.
    const int image = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12) - 1;
    if (image >= 0) states->Draw(dc, image, CPoint(x, bounds.top), ILD_TRANSPARENT);
    // The space is taken even when this row has no state image, so the icons of all rows stay in
    // one column.
    x += 16;
  }
  if (CImageList* icons = pList->GetImageList(LVSIL_SMALL)) {
    LVITEM it{};
    it.mask = LVIF_IMAGE;
    it.iItem = item;
    pList->GetItem(&it);
    icons->Draw(dc, it.iImage, CPoint(x, bounds.top), highlighted ? ILD_BLEND50 : ILD_TRANSPARENT);
  }

  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const UINT flags = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS;
  CRect text = label;
  text.left += nLabelLeft;
  text.right -= nLabelRight;
  const CString itemText = pList->GetItemText(item, 0);
  dc->DrawText(itemText, &text, flags);

  // The highlight covers the label area alone. The other cells have the window background, where
  // the highlight's text colour could be unreadable.
  dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  LVCOLUMN col{};
  col.mask = LVCF_FMT;
  // Column 0 was drawn as the label above. GetColumn fails past the last column, which ends the
  // loop.
  for (int c = 1; pList->GetColumn(c, &col); ++c) {
    CRect cell;
    pList->GetSubItemRect(item, c, LVIR_LABEL, cell);
    dc->FillSolidRect(&cell, GetSysColor(COLOR_WINDOW));
    UINT align = DT_LEFT;
    // The justification is a value within the masked bits and left is 0, so it is compared after
    // masking, with left as the fallback.
    if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) align = DT_RIGHT;
    if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) align = DT_CENTER;
    cell.DeflateRect(nCellInset, 0);
    dc->DrawText(pList->GetItemText(item, c), &cell, flags | align);
  }
  // the focus mark waits for the first navigation key, as the window's cues say
  if ((state & LVIS_FOCUSED) && hasFocus && !(pList->SendMessage(WM_QUERYUISTATE) & UISF_HIDEFOCUS))
    dc->DrawFocusRect(&label);
  dc->RestoreDC(saved);
}

// Header rectangles don't change when the list scrolls sideways, but the row's position does. With
// columns 0 to 100 and 100 to 250 and a position of -60, they span -60 to 40 and 40 to 190, so x =
// 50 gives column 1. A shared border belongs to the column on its right.
int ColumnAt(const CListCtrl* pList, int nRow, int x) {
  CHeaderCtrl* header = pList->GetHeaderCtrl();
  if (!header) return -1;
  CPoint pos(0, 0);
  pList->GetItemPosition(nRow, &pos);
  for (int i = 0; i < header->GetItemCount(); ++i) {
    CRect rc;
    header->GetItemRect(i, &rc);
    rc.OffsetRect(pos.x, 0);
    if (x >= rc.left && x < rc.right) return i;
  }
  return -1;
}

CRect CellEditRect(const CListCtrl* pList, int nRow, int nCol, int nLeftInset) {
  CRect head(0, 0, 0, 0), row(0, 0, 0, 0);
  if (CHeaderCtrl* header = pList->GetHeaderCtrl()) header->GetItemRect(nCol, &head);
  CPoint pos(0, 0);
  pList->GetItemPosition(nRow, &pos);
  const_cast<CListCtrl*>(pList)->GetItemRect(nRow, &row, LVIR_BOUNDS);
  // For a header span of 100 to 250, a position of -60 and an inset of 1, the editor reaches from
  // 41 to 187. Without a header the span is empty and the rectangle has no usable width.
  return CRect(head.left + pos.x + nLeftInset, row.top, head.right + pos.x - 3, row.bottom - 2);
}

// The edit is moved and filled before it is shown, so it doesn't appear over the previous cell or
// with the previous text.
void OpenEditor(CEdit* pEdit, const CRect& rc, const CString& text) {
  pEdit->MoveWindow(&rc);
  pEdit->SetWindowText(text);
  pEdit->SetSel(0, -1);
  pEdit->SendMessage(EM_SCROLLCARET);
  pEdit->SetFocus();
  pEdit->ShowWindow(SW_SHOW);
}

}  // namespace dunmorrow_lists

// --- the list editor ---------------------------------------------------------------------

CListCtrlEdit::CListCtrlEdit() {
  m_nFlags |= WF_OWNKEYDOWNS;  // Down, Up and Enter told to the list
}

BEGIN_MESSAGE_MAP(CListCtrlEdit, CEdit)
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CListCtrlEdit::NotifyParent(int nValue) {
  CWnd* parent = GetParent();
  if (!parent) return;
  NMLVDISPINFO info{};
  info.hdr.hwndFrom = m_hWnd;
  info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  info.hdr.code = LISTEDIT_NOTIFY;
  // iItem carries the key code or LISTEDIT_LOSTFOCUS here, not a row. SendMessage returns after
  // the parent has handled it, so the structure can live on the stack.
  info.item.iItem = nValue;
  parent->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
}

// The parent hears of the key before the edit does, and the key is not consumed: it goes on
// through the normal translation. Catching it here comes ahead of a dialog's own handling of
// Enter.
BOOL CListCtrlEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN &&
      (pMsg->wParam == VK_DOWN || pMsg->wParam == VK_UP || pMsg->wParam == VK_RETURN))
    NotifyParent(static_cast<int>(pMsg->wParam));
  return CEdit::PreTranslateMessage(pMsg);
}

void CListCtrlEdit::OnKillFocus(CWnd* pNewWnd) {
  // The edit finishes its own focus handling first, since the parent may hide it in answer to the
  // notification.
  CEdit::OnKillFocus(pNewWnd);
  NotifyParent(LISTEDIT_LOSTFOCUS);
}

// --- the colour edit -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCadColorEdit, CListCtrlEdit)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CCadColorEdit::OnPaint() {
  CPaintDC dc(this);
  GetWindowText(m_strText);
  // The window text is the source of the colour and is read at each paint, so a new text shows its
  // swatch without m_color being set separately.
  m_color = GetRGBByIndex(CellNumber(m_strText), 0);
  CRect rc;
  GetClientRect(&rc);
  CPen frame(PS_SOLID, 1, RGB(0, 0, 0));
  CBrush white(RGB(255, 255, 255));
  CPen* oldPen = dc.SelectObject(&frame);
  CBrush* oldBrush = dc.SelectObject(&white);
  dc.Rectangle(&rc);
  // A CBrush must be empty before a new brush is created in it. The old one can be deleted because
  // the previous paint selected it out of its DC at the end.
  if (m_brush.GetSafeHandle()) m_brush.DeleteObject();
  m_brush.CreateSolidBrush(m_color);
  // The return value is the white brush, not the DC's original one, which oldBrush still holds for
  // the restore below.
  dc.SelectObject(&m_brush);
  dc.Rectangle(2, 3, 20, rc.Height() - 3);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
  CFont* oldFont = dc.SelectObject(GetFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.TextOut(23, 0, m_strText);
  dc.SelectObject(oldFont);
}

// The base handler isn't called, so a click opens the colour dialog instead of placing the caret.
// Cancelling leaves the window text as it was.
void CCadColorEdit::OnLButtonDown(UINT, CPoint) {
  GetWindowText(m_strText);
  CSetColorDlg dlg(this);
  dlg.m_nColorIndex = CellNumber(m_strText);
  dlg.m_bByBlockLayer = 0;
  if (dlg.DoModal() != IDOK) return;
  m_strText.Format(L"%d", dlg.m_nColorIndex);
  SetWindowText(m_strText);
  m_color = GetRGBByIndex(dlg.m_nColorIndex, 0);
  Invalidate();
}

// --- the layer list ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLayerCtrl, CListCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_PAINT()
  ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &CLayerCtrl::OnBeginlabeledit)
END_MESSAGE_MAP()

CLayerCtrl::CLayerCtrl() : m_pEdit(nullptr), m_nEditColumn(-1), m_bEditing(0), m_nItemHeight(0) {
  // Must be set before OninitList, which loads the column captions through m_language.
  m_language.m_sLangPath = STDGlobeInfo()->GetLangPath() + L"Dunmorrow\\";
}

CLayerCtrl::~CLayerCtrl() {
  if (m_pEdit) {
    // The editor is a child window and goes when the list's window goes, so its handle may already
    // be gone. The C++ object still belongs to this class and has to be deleted either way.
    if (m_pEdit->GetSafeHwnd()) m_pEdit->DestroyWindow();
    delete m_pEdit;
  }
}

void CLayerCtrl::CreatereSource() {
  // One editor serves all cells and repeated OninitList calls. The list's window must exist by
  // now, as it becomes the parent.
  if (m_pEdit) return;
  m_pEdit = new CListCtrlEdit;
  m_pEdit->Create(WS_CHILD, CRect(0, 0, 0, 0), this, kIdcLayerEdit);
  m_pEdit->SetFont(GetFont());
  m_pEdit->ShowWindow(SW_HIDE);
}

void CLayerCtrl::OninitList() {
  CreatereSource();
  // Removes the columns of an earlier call, so the list can be set up again without doubling them.
  while (DeleteColumn(0)) {
  }
  CRect rc;
  GetWindowRect(&rc);
  const int w = rc.Width();
  // The order must match LayerColumn, whose values are used as column indexes throughout. For a
  // width of 600 the columns take 120 + 200 + 75 + 200 = 595.
  InsertColumn(kColItem, m_language.LoadStringW(L"IDS_LAYER_ITEM_NAME"), LVCFMT_CENTER, w / 5);
  InsertColumn(kColName, m_language.LoadStringW(L"IDS_LAYER_NAME"), LVCFMT_LEFT, w / 3);
  InsertColumn(kColColor, m_language.LoadStringW(L"IDS_LAYER_COLOR"), LVCFMT_CENTER, w / 8);
  InsertColumn(kColLinetype, m_language.LoadStringW(L"IDS_LAYER_LINE_TYPE"), LVCFMT_CENTER, w / 3);
  UpdateCtrl();
  if (GetItemCount() > 0) SetSelectionMark(0);
}

// Rebuilds all rows from m_layers, so cell changes that UpdateParam hasn't collected are lost. The
// cells go to the row InsertItem returns, which a sorted list may place elsewhere than i.
void CLayerCtrl::UpdateCtrl() {
  DeleteAllItems();
  for (int i = 0; i < m_layers.GetSize(); ++i) {
    const JLayer& layer = m_layers[i];
    const int row = InsertItem(i, layer.m_sDesc);
    SetItemText(row, kColName, layer.m_sName);
    CString color;
    color.Format(L"%d", layer.m_nColor);
    SetItemText(row, kColColor, color);
    SetItemText(row, kColLinetype, layer.m_sLineType);
  }
}

void CLayerCtrl::UpdateParam() {
  // Brings the text of an open editor into its cell first; otherwise the last change would be
  // missing from m_layers.
  EditData();
  m_layers.RemoveAll();
  for (int row = 0; row < GetItemCount(); ++row) {
    JLayer layer;
    layer.m_sDesc = GetItemText(row, kColItem);
    layer.m_sName = GetItemText(row, kColName);
    layer.m_nColor = CellNumber(GetItemText(row, kColColor));
    layer.m_sLineType = GetItemText(row, kColLinetype);
    m_layers.Add(layer);
  }
}

// Ends an edit: writes the editor's text to the marked row, hides the editor and resets the state.
// With no edit open it just resets, and it returns 1 in both cases.
int CLayerCtrl::EditData() {
  // Tests the editor's own WS_VISIBLE bit, as IsWindowVisible would also say no while a parent is
  // hidden, and the typed text would be dropped.
  const bool shown = m_pEdit && m_pEdit->GetSafeHwnd() && (m_pEdit->GetStyle() & WS_VISIBLE);
  if (!shown || m_nEditColumn == -1) {
    if (m_pEdit && m_pEdit->GetSafeHwnd()) m_pEdit->ShowWindow(SW_HIDE);
    m_nEditColumn = -1;
    m_bEditing = 0;
    return 1;
  }
  const int row = GetSelectionMark();
  CString text;
  m_pEdit->GetWindowText(text);
  if (row >= 0 && text != GetItemText(row, m_nEditColumn)) SetItemText(row, m_nEditColumn, text);
  m_pEdit->ShowWindow(SW_HIDE);
  m_nEditColumn = -1;
  m_bEditing = 0;
  SetFocus();
  return 1;
}

void CLayerCtrl::SetItemHeight(int nHeight) {
  // Stored before the call, because the list asks for its row height during RemeasureRows and
  // MeasureItem answers with this value.
  m_nItemHeight = nHeight;
  dunmorrow_lists::RemeasureRows(this);
}

void CLayerCtrl::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
  // Without a height of the owner's, the list keeps its own.
  if (lpMIS->CtlType == ODT_LISTVIEW && m_nItemHeight > 0) lpMIS->itemHeight = static_cast<UINT>(m_nItemHeight);
}

// WM_MEASUREITEM is sent to the parent, and MFC hands it back here. CListCtrl's own version
// reflects drawing but not measuring, so it is passed to MeasureItem and reported as handled.
BOOL CLayerCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

void CLayerCtrl::DrawItem(LPDRAWITEMSTRUCT lpDIS) { dunmorrow_lists::DrawListRow(this, lpDIS, 2, 5, 5, true); }

void CLayerCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_pEdit) return;
  // Has to precede the base handler, which may move the selection mark; the text would then land
  // in the newly clicked row.
  EditData();
  CListCtrl::OnLButtonDown(nFlags, point);
  const int row = GetSelectionMark();
  if (row < 0 || GetSelectedCount() == 0) return;
  const int col = dunmorrow_lists::ColumnAt(this, row, point.x);
  // A repaint while one of the dialogs below is open resets m_nEditColumn through EditData, so the
  // rest of this method works with the local col.
  m_nEditColumn = col;
  if (col == kColColor) {
    CSetColorDlg dlg(this);
    dlg.m_nColorIndex = CellNumber(GetItemText(row, kColColor));
    if (dlg.DoModal() == IDOK) {
      CString text;
      text.Format(L"%d", dlg.m_nColorIndex);
      SetItemText(row, kColColor, text);
    }
  } else if (col == kColLinetype) {
    CSelLinetypeDlg dlg(this);
    dlg.m_curLinetype.m_sLineType = GetItemText(row, kColLinetype);
    dlg.m_linetypes.Copy(m_linetypes);
    if (dlg.DoModal() == IDOK) SetItemText(row, kColLinetype, dlg.m_curLinetype.m_sLineType);
  }
  // The repaint finishes the click: OnPaint opens the editor for the name column and clears
  // m_nEditColumn for the others. A click beyond the last column needs neither.
  if (col != -1) Invalidate();
}

void CLayerCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Closes an open edit while the selection mark still names its row.
  EditData();
  CListCtrl::OnRButtonDown(nFlags, point);
}

void CLayerCtrl::OnPaint() {
  // The control paints its rows and validates the window first. A CPaintDC afterwards would be
  // clipped to nothing, so the swatches are drawn over the result with a client DC.
  Default();
  {
    CClientDC dc(this);
    CFont* oldFont = dc.SelectObject(GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    for (int row = 0; row < GetItemCount(); ++row) {
      CRect cell;
      if (!GetSubItemRect(row, kColColor, LVIR_BOUNDS, cell)) continue;
      const CString text = GetItemText(row, kColColor);
      // The swatch and the number replace the centred number of the row drawing.
      CRect inside(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1);
      dc.FillSolidRect(&inside, GetSysColor(COLOR_WINDOW));
      // For a cell from 100 to 175 the swatch spans 102 to 120 and the number starts at 123.
      dc.FillSolidRect(CRect(cell.left + 2, cell.top + 2, cell.left + 20, cell.bottom - 3),
                       GetRGBByIndex(CellNumber(text), 0));
      dc.TextOut(cell.left + 23, cell.top + 2, text);
    }
    dc.SelectObject(oldFont);
  }
  // m_bEditing keeps later paints from opening the editor again, which would put the cell's old
  // text over what is being typed.
  if (!m_pEdit || m_nEditColumn == -1 || m_bEditing) return;
  if (m_nEditColumn == kColName) {
    const int row = GetSelectionMark();
    if (row < 0) return;
    dunmorrow_lists::OpenEditor(m_pEdit, dunmorrow_lists::CellEditRect(this, row, kColName, 1),
                                GetItemText(row, kColName));
    m_bEditing = 1;
  } else {
    EditData();
  }
}

// A nonzero result cancels the control's own label editing, which would otherwise open a second
// editor on the first column.
void CLayerCtrl::OnBeginlabeledit(NMHDR*, LRESULT* pResult) { *pResult = 1; }
