/*
 * Edits a BillRecord as name and value rows in a grid whose last row is a placeholder for a new
 * entry. UpViewFromData fills the grid from a record and lets OnNew append the placeholder;
 * UpdateFromView reads the rows back and leaves the placeholder out. Starting an edit in the last
 * row blanks it, and ending the edit either turns it into a real row with a new placeholder below
 * or restores its label. Edits stay in the grid until UpdateFromView is called with a record to
 * fill.
 */
#include "ViewWatch.h"

#include <algorithm>
#include <vector>

namespace view_watch {
const wchar_t kNewItem[] = L"(New Item)";
const wchar_t kSizeKey[] = L"SCRIPT_WATCH";
}  // namespace view_watch

using namespace view_watch;

IMPLEMENT_DYNCREATE(CViewWatch, CView)

BEGIN_MESSAGE_MAP(CViewWatch, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_NOTIFY(GVN_BEGINLABELEDIT, CViewWatch::IDC_GRID, &CViewWatch::OnGridStartEdit)
  ON_NOTIFY(GVN_ENDLABELEDIT, CViewWatch::IDC_GRID, &CViewWatch::OnGridEndEdit)
  ON_NOTIFY(NM_CLICK, CViewWatch::IDC_GRID, &CViewWatch::OnGridClick)
  ON_NOTIFY(NM_DBLCLK, CViewWatch::IDC_GRID, &CViewWatch::OnGridClick)
  ON_NOTIFY(NM_RCLICK, CViewWatch::IDC_GRID, &CViewWatch::OnGridClick)
END_MESSAGE_MAP()

CViewWatch::CViewWatch() {}
CViewWatch::~CViewWatch() {}

int CViewWatch::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  try {
    CRect rc;
    GetClientRect(&rc);
    if (!m_Grid.Create(rc, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) return -1;
    m_Grid.SetEditable(TRUE);
    m_Grid.EnableDragAndDrop(TRUE);
    m_Grid.EnableTitleTips(FALSE);
    m_Grid.SetColumnCount(2);
    m_Grid.SetRowCount(1);
    m_Grid.SetFixedRowCount(1);
    m_Grid.SetFixedColumnCount(0);
    m_Grid.SetItemText(0, 0, L"变量");
    m_Grid.SetItemText(0, 1, L"值");
    m_Grid.SetColumnWidth(0, 100);
    m_Grid.SetColumnWidth(1, 400);
    // Loaded after the default widths, so that these do not overwrite the stored sizes.
    m_Grid.LoadRowColumSize(kSizeKey, 1, 0);
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
    return -1;
  }
  return 0;
}

void CViewWatch::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (::IsWindow(m_Grid.m_hWnd)) m_Grid.MoveWindow(0, 0, cx, cy);
}

void CViewWatch::OnDestroy() {
  // Saved before the base handler; a parent gets WM_DESTROY before its children, so the grid
  // window still exists.
  if (::IsWindow(m_Grid.m_hWnd)) m_Grid.SaveRowColumSize(kSizeKey, 1, 0);
  CView::OnDestroy();
}

void CViewWatch::OnInitialUpdate() {
  CView::OnInitialUpdate();
  UpViewFromData(m_Watch);
}

void CViewWatch::OnDraw(CDC*) {}

// The open edit is closed before the rows are counted. Header, A, B and placeholder make 4 rows,
// so r takes 1 and 2; a row is dropped only when both cells are empty.
void CViewWatch::UpdateFromView(BillRecord& record) {
  m_Grid.EndEditing();
  record.Reset();
  for (int r = 1; r < m_Grid.GetRowCount() - 1; r++) {
    const CString name = m_Grid.GetItemText(r, 0), value = m_Grid.GetItemText(r, 1);
    if (name.IsEmpty() && value.IsEmpty()) continue;
    BillItem item(name, value, L"");
    record.Add(item);
  }
}

void CViewWatch::UpViewFromData(BillRecord& record) {
  // Three items give 4 rows with the header, and OnNew then adds the placeholder as row 4.
  m_Grid.SetRowCount((int)record.GetSize() + 1);
  for (int i = 0; i < record.GetSize(); i++) {
    m_Grid.SetItemText(i + 1, 0, record[i].m_sName);
    m_Grid.SetItemText(i + 1, 1, record[i].m_sValue);
  }
  OnNew();
  if (::IsWindow(m_Grid.m_hWnd)) m_Grid.Invalidate(TRUE);
}

void CViewWatch::OnNew() {
  const int row = m_Grid.InsertRow(L"", -1);
  if (row >= 0) {
    m_Grid.SetItemText(row, 0, kNewItem);
    m_Grid.SetItemText(row, 1, L"");
  }
}

void CViewWatch::OnDel() {
  CIntArray rows;
  m_Grid.GetSelectRows(rows);
  std::vector<int> order;
  for (int i = 0; i < rows.GetSize(); i++) order.push_back(rows[i]);
  // Sorting through reverse iterators gives descending order: deleting row 4 before row 2 keeps
  // index 2 valid.
  std::sort(order.rbegin(), order.rend());
  for (int r : order)
    if (r >= m_Grid.GetFixedRowCount()) m_Grid.DeleteRow(r);
  if (::IsWindow(m_Grid.m_hWnd)) m_Grid.Invalidate(TRUE);
}

void CViewWatch::OnReset() {
  if (MessageBox(L"真的要恢复软件的默认值吗？", L"恢复默认值", MB_ICONWARNING | MB_YESNO) != IDYES) return;
  BillRecord empty;
  UpViewFromData(empty);
}

void CViewWatch::OnGridStartEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  if (pItem->iRow == m_Grid.GetRowCount() - 1)
    for (int c = 0; c < m_Grid.GetColumnCount(); c++) m_Grid.SetItemText(pItem->iRow, c, L"");
  *pResult = 0;
}

// The last row becomes a real one once it holds more than the label: a name or a value alone is
// enough. Two empty cells bring the label back.
void CViewWatch::OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  *pResult = 0;
  const int last = m_Grid.GetRowCount() - 1;
  if (pItem->iRow != last || last < 1) return;
  bool other = false, any = false;
  const CString name = m_Grid.GetItemText(last, 0);
  for (int c = 0; c < m_Grid.GetColumnCount(); c++) {
    const CString text = m_Grid.GetItemText(last, c);
    if (!text.IsEmpty()) any = true;
    if (c > 0 && !text.IsEmpty()) other = true;
  }
  if ((name != kNewItem || other) && any) {
    OnNew();
    // last still points at the edited row, as OnNew appended below it; a label left beside a typed
    // value is cleared.
    if (m_Grid.GetItemText(last, 0) == kNewItem) m_Grid.SetItemText(last, 0, L"");
  } else {
    m_Grid.SetItemText(last, 0, kNewItem);
  }
  m_Grid.Invalidate();
}

void CViewWatch::OnGridClick(NMHDR*, LRESULT* pResult) {
  if (m_Grid.GetRowCount() > 1) m_Grid.SetItemText(m_Grid.GetRowCount() - 1, 0, kNewItem);
  *pResult = 0;
}
