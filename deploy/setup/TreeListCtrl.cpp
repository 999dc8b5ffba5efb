// The tree list: nodes, rows, drawing, mouse and keys, and the in-place editors.
#include "TreeListCtrl.h"

#include <algorithm>
#include <functional>
#include <zkkeys.h>

namespace {
const wchar_t kDefaultStart[] = L"默认启动";
const int kCheckSize = 16;
const int kComboRows = 11;


// Sends the list's parent the end of an in-place edit.
void SendEndOfEdit(CWnd* list, int row, int column, const CString* text, LPARAM data) {
  // The message is built as if the list itself had ended a label edit. MFC's parent window
  // reflects WM_NOTIFY back to the control, so the same call reaches both
  // CTreeListCtrl::OnEndLabelEdit and the parent's own handler.
  if (!list || !::IsWindow(list->GetSafeHwnd())) return;
  CWnd* parent = list->GetParent();
  if (!parent) return;
  NMLVDISPINFO di{};
  di.hdr.hwndFrom = list->GetSafeHwnd();
  di.hdr.idFrom = static_cast<UINT_PTR>(list->GetDlgCtrlID());
  di.hdr.code = LVN_ENDLABELEDIT;
  di.item.mask = LVIF_TEXT | LVIF_PARAM;
  di.item.iItem = row;
  di.item.iSubItem = column;
  // The notification wants a writable buffer, hence the copy; SendMessage returns only after
  // handling, so the copy lives long enough. A null text is passed on as a null pszText, which
  // marks a cancelled edit, unlike an empty string, which is a real new value.
  CString copy = text ? *text : CString();
  di.item.pszText = text ? copy.GetBuffer() : nullptr;
  di.item.cchTextMax = text ? copy.GetLength() + 1 : 0;
  di.item.lParam = data;
  parent->SendMessage(WM_NOTIFY, di.hdr.idFrom, reinterpret_cast<LPARAM>(&di));
  if (text) copy.ReleaseBuffer();
}

// Cuts a text from the end, appending "...", until it fits the width.
CString FitText(CDC* dc, const CString& text, int width, bool* cut) {
  *cut = false;
  if (dc->GetTextExtent(text).cx <= width) return text;
  *cut = true;
  CString t = text;
  // One character goes per round, so the result is the longest start of the text that fits with
  // its dots. When not even one character fits, the bare dots come back although they may be wider
  // than the width.
  while (!t.IsEmpty()) {
    t = t.Left(t.GetLength() - 1);
    const CString shown = t + L"...";
    if (dc->GetTextExtent(shown).cx <= width) return shown;
  }
  return L"...";
}
}  // namespace

// --- items and nodes -----------------------------------------------------------------------------
CString CTreeListItem::GetColumnText(int column) const {
  // The texts start with column 1 at index 0, because column 0 is kept in m_name. Column 0 and
  // columns not yet filled give an empty string here.
  const int k = column - 1;
  return k >= 0 && k < static_cast<int>(m_columnTexts.size()) ? m_columnTexts[k] : CString();
}

void CTreeListItem::SetColumnText(int column, const CString& text) {
  const int k = column - 1;
  if (k < 0) return;
  // The list grows on demand: setting column 3 on an empty item gives k = 2 and three entries, of
  // which the first two are empty.
  if (static_cast<int>(m_columnTexts.size()) <= k) m_columnTexts.resize(k + 1);
  m_columnTexts[k] = text;
}

bool CTreeListItem::IsDropDownCell(int column) const {
  // The maps use the same shift as the texts, column 1 under key 0, and kind 1 marks a drop-down
  // cell. Reading through find keeps a mere question from adding an entry.
  auto it = m_controlKinds.find(column - 1);
  return it != m_controlKinds.end() && it->second == 1;
}

void CTreeListItem::SetDropDownCell(int column, const std::vector<CString>& options) {
  m_controlKinds[column - 1] = 1;
  m_dropLists[column - 1] = options;
}

const std::vector<CString>* CTreeListItem::GetOptions(int column) const {
  auto it = m_dropLists.find(column - 1);
  // The pointer leads into the item's own map, so it must not be kept longer than the item.
  return it == m_dropLists.end() ? nullptr : &it->second;
}

CTreeListNode::~CTreeListNode() {
  // A node owns its item and its children, so this frees the whole branch. It does not unlink
  // itself from its parent or from m_topNodes; whoever deletes a single branch must take it out of
  // that list first.
  for (CTreeListNode* child : m_children) delete child;
  delete m_item;
}

void CTreeListNode::SetItem(CTreeListItem* item) {
  // The node takes ownership of the item. Without this test, setting the same item again would
  // delete it and then keep the dead pointer.
  if (item == m_item) return;
  delete m_item;
  m_item = item;
}

// --- the control ----------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CTreeListCtrl, CListCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_KEYDOWN()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
  ON_WM_DESTROY()
  ON_NOTIFY_REFLECT_EX(LVN_ENDLABELEDIT, &CTreeListCtrl::OnEndLabelEdit)
END_MESSAGE_MAP()

CTreeListCtrl::CTreeListCtrl() {
  m_nFlags |= WF_OWNKEYDOWNS;  // Enter on the first column
  m_linePen.CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
  m_boxPen.CreatePen(PS_SOLID, 1, RGB(198, 198, 198));
  m_glyphPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  m_boxBrush.CreateSolidBrush(RGB(255, 255, 255));
}

CTreeListCtrl::~CTreeListCtrl() {
  // Finds nodes only if OnDestroy has not run, since that handler empties the list after freeing
  // them.
  for (CTreeListNode* node : m_topNodes) delete node;
  m_topNodes.clear();
}

BOOL CTreeListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // One selected row at most is what lets the handlers take the first hit of GetNextItem as the
  // current node. The selection stays visible while an in-place editor has the focus, and the
  // shared image list is not destroyed with the control, so its owner must free it.
  dwStyle |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_OWNERDRAWFIXED;
  return CListCtrl::Create(dwStyle, rect, pParentWnd, nID);
}

void CTreeListCtrl::OnDestroy() {
  CListCtrl::OnDestroy();
  for (CTreeListNode* node : m_topNodes) delete node;
  m_topNodes.clear();
}

void CTreeListCtrl::ReadImageSize() {
  CImageList* images = GetImageList(LVSIL_SMALL);
  // With no image list the last known size stays. That size is also the indent step of the tree,
  // so lines, boxes and name areas all depend on it.
  if (!images || !images->GetSafeHandle()) return;
  int cx = 0, cy = 0;
  if (ImageList_GetIconSize(images->GetSafeHandle(), &cx, &cy) && cx > 0 && cy > 0) {
    m_imageCx = cx;
    m_imageCy = cy;
  }
}

CTreeListNode* CTreeListCtrl::GetNodeOfRow(int row) const {
  // The item data of a row is the node pointer that InsertRow stored. The range test lets callers
  // pass the -1 that GetNextItem returns when nothing is selected.
  if (row < 0 || row >= GetItemCount()) return nullptr;
  return reinterpret_cast<CTreeListNode*>(GetItemData(row));
}

void CTreeListCtrl::Renumber() {
  const int n = GetItemCount();
  // Nodes cache their row, and an insertion or deletion shifts those below it. Each change in the
  // middle of the list must therefore end here, or later calls would work on the wrong rows.
  for (int i = 0; i < n; i++)
    if (CTreeListNode* node = GetNodeOfRow(i)) node->SetRow(i);
}

void CTreeListCtrl::InsertRow(CTreeListNode* node, int row) {
  CTreeListItem* item = node->GetItem();
  LVITEM it{};
  it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  it.iItem = row;
  it.pszText = const_cast<LPTSTR>(item->m_name.GetString());
  it.lParam = reinterpret_cast<LPARAM>(node);
  it.iImage = GetItemImage(node);
  const int at = InsertItem(&it);
  // A failed insertion leaves the node without a new row number. After a good one only this node's
  // number is right; the caller renumbers the rows pushed down.
  if (at < 0) return;
  node->SetRow(at);
  for (size_t k = 0; k < item->m_columnTexts.size(); k++)
    SetItemText(at, static_cast<int>(k) + 1, item->m_columnTexts[k]);
  // A row loses its check state when it is deleted on closing, so it is restored from the item,
  // which outlives the row.
  if (GetExtendedStyle() & LVS_EX_CHECKBOXES) SetCheck(at, item->m_check ? TRUE : FALSE);
}

CTreeListNode* CTreeListCtrl::AddTopNode(CTreeListItem* item) {
  auto* node = new CTreeListNode;
  // A null item is replaced by an empty one, because the rest of the class uses GetItem without
  // testing it.
  node->SetItem(item ? item : new CTreeListItem);
  node->SetLevel(1);
  m_topNodes.push_back(node);
  // The new row goes to the end, so no other row moves and no renumbering is needed.
  InsertRow(node, GetItemCount());
  return node;
}

CTreeListNode* CTreeListCtrl::AddChildNode(CTreeListNode* parent, CTreeListItem* item, int showNow) {
  if (!parent) return AddTopNode(item);
  auto* node = new CTreeListNode;
  node->SetItem(item ? item : new CTreeListItem);
  node->SetLevel(parent->GetLevel() + 1);
  node->SetParent(parent);
  parent->m_children.push_back(node);
  // A child that is not to be shown gets no row now. Marking the parent collapsed makes OpenNode
  // insert it later.
  if (!showNow) {
    parent->SetCollapsed(1);
    return node;
  }
  // Shown only where the parent's rows are: after its last shown descendant.
  if (parent->GetRow() < 0 || parent->IsCollapsed()) return node;
  // Shown descendants are the unbroken run of deeper rows under the parent. With the parent at row
  // 2 on level 1 and levels 2, 3, 1 in rows 3 to 5, the walk stops at row 5; the child goes there
  // and the old row 5 becomes 6.
  int at = parent->GetRow() + 1;
  const int n = GetItemCount();
  while (at < n) {
    CTreeListNode* below = GetNodeOfRow(at);
    if (!below || below->GetLevel() <= parent->GetLevel()) break;
    at++;
  }
  InsertRow(node, at);
  Renumber();
  return node;
}

CTreeListNode* CTreeListCtrl::TopNodeAt(int index) const {
  return index >= 0 && index < static_cast<int>(m_topNodes.size()) ? m_topNodes[index] : nullptr;
}

int CTreeListCtrl::OpenNode(CTreeListNode* node, int row) {
  // The node must be shown at the given row. If there is nothing to open, that row is returned
  // unchanged; otherwise the result is the last row inserted.
  if (!node || !node->HasChildren() || !node->IsCollapsed()) return row;
  node->SetCollapsed(0);
  int at = row;
  // Open descendants come back with their own rows.
  std::vector<CTreeListNode*> order;
  std::function<void(CTreeListNode*)> collect = [&](CTreeListNode* n) {
    for (CTreeListNode* child : n->m_children) {
      order.push_back(child);
      if (!child->IsCollapsed()) collect(child);
    }
  };
  collect(node);
  SetRedraw(FALSE);
  // The order is parent before child, as the rows are to stand. For a node at row 4 with two
  // children, the first open with one child of its own, the rows become 5, 6 and 7, and 7 is
  // returned.
  for (CTreeListNode* child : order) InsertRow(child, ++at);
  SetRedraw(TRUE);
  Renumber();
  return at;
}

void CTreeListCtrl::CloseNode(CTreeListNode* node) {
  if (!node) return;
  if (node->GetRow() >= 0 && !node->IsCollapsed()) {
    const int first = node->GetRow() + 1;
    int last = first;
    const int n = GetItemCount();
    // Every row deeper than the node belongs to its branch, so the first row on the same or a
    // higher level ends the range. Row -1 is the mark of a hidden node that AddChildNode,
    // ExpandAll and SetNodeText test.
    while (last < n) {
      CTreeListNode* below = GetNodeOfRow(last);
      if (!below || below->GetLevel() <= node->GetLevel()) break;
      below->SetRow(-1);
      last++;
    }
    SetRedraw(FALSE);
    // Deleting from the bottom keeps the remaining indexes valid. The nodes themselves stay alive
    // and keep their own collapsed flags, so reopening brings back the same shape.
    for (int i = last - 1; i >= first; i--) DeleteItem(i);
    SetRedraw(TRUE);
  }
  // A leaf is never marked collapsed here; otherwise AddChildNode would not show a first child
  // added to it.
  if (node->HasChildren()) node->SetCollapsed(1);
  Renumber();
}

void CTreeListCtrl::ExpandAll(CTreeListNode* node) {
  // The order matters: opening the node gives its children their rows, and only then can the calls
  // below open them in turn. A hidden node is left as it is.
  if (!node || node->GetRow() < 0) return;
  if (node->IsCollapsed()) OpenNode(node, node->GetRow());
  for (CTreeListNode* child : node->m_children) ExpandAll(child);
}

void CTreeListCtrl::SetCheckCascade(int row, int value) {
  CTreeListNode* node = GetNodeOfRow(row);
  if (!node) return;
  // Only the row of the node itself is set here, not its m_check, which the caller must store. For
  // the descendants it is the other way round: their items are set, and their rows follow when
  // they are rebuilt.
  SetCheck(row, value ? TRUE : FALSE);
  std::function<void(CTreeListNode*)> mark = [&](CTreeListNode* n) {
    for (CTreeListNode* child : n->m_children) {
      child->GetItem()->m_check = value;
      mark(child);
    }
  };
  mark(node);
  if (!node->HasChildren()) return;
  // The rows below show the new checks once they are made again.
  if (node->IsCollapsed()) {
    // InsertRow reads m_check, so closing and opening again refreshes the rows. The node ends up
    // open or closed as before, but all branches beneath it are left open.
    ExpandAll(node);
    CloseNode(node);
  } else {
    CloseNode(node);
    ExpandAll(node);
  }
}

void CTreeListCtrl::SetNodeText(CTreeListNode* node, int column, const CString& text) {
  if (!node) return;
  if (column == 0) node->GetItem()->m_name = text;
  else node->GetItem()->SetColumnText(column, text);
  // A hidden node needs only its item changed, since InsertRow copies the texts when the row is
  // made.
  if (node->GetRow() >= 0) SetItemText(node->GetRow(), column, text);
}

// --- hooks -------------------------------------------------------------------------------------------
CTreeListItem* CTreeListCtrl::CopyItem(const CTreeListItem*) { return nullptr; }
// Called for each inserted row and again on each draw, so an override should be quick. A negative
// result draws no image.
int CTreeListCtrl::GetItemImage(CTreeListNode*) { return 0; }
COLORREF CTreeListCtrl::GetFocusCellColour() { return RGB(192, 0, 0); }

void CTreeListCtrl::OnItemTextChanged(CTreeListNode* node, const LVITEM* item) {
  // A null text means a cancelled edit and changes nothing.
  if (!node || !item || !item->pszText) return;
  const CString text = item->pszText;
  if (text == kDefaultStart) {
    // One row carries the marker: every other is emptied, shown or hidden.
    for (CTreeListNode* top : m_topNodes) {
      SetNodeText(top, 1, CString());
      for (CTreeListNode* child : top->m_children) SetNodeText(child, 1, CString());
    }
  }
  // Written after the sweep, which empties column 1 of this node too if it is a top node or a
  // child of one.
  SetNodeText(node, item->iSubItem, text);
}

void CTreeListCtrl::OnCellClicked(UINT, CPoint, const LVHITTESTINFO& hit) {
  if (hit.iItem < 0) return;
  CTreeListNode* node = GetNodeOfRow(hit.iItem);
  if (!node) return;
  const int column = hit.iSubItem;
  CRect rc = GetCellRect(hit.iItem, column);
  LVCOLUMN col{};
  col.mask = LVCF_FMT;
  GetColumn(column, &col);
  // The editor takes the alignment of the column, so the text keeps its place when editing starts.
  DWORD align = ES_LEFT;
  if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) align = ES_RIGHT;
  else if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) align = ES_CENTER;
  const CString text = column == 0 ? node->GetItem()->m_name : node->GetItem()->GetColumnText(column);
  // Once its window exists the editor belongs to itself: it ends when it loses the focus, and
  // PostNcDestroy deletes it.
  auto* edit = new CCellEdit(hit.iItem, column, text);
  if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align, rc, this,
                    column == 0 ? TREELIST_EDIT_ID : TREELIST_CELL_EDIT_ID)) {
    delete edit;
  }
}

CImageList* CTreeListCtrl::CreateDragImageOfRow(int, LPPOINT) { return nullptr; }
// The Allow hooks run before a change, and FALSE stops it; the results of the After hooks are
// ignored. The plus, minus and star keys ask hooks of their own and call no After hook.
BOOL CTreeListCtrl::AllowExpand(CTreeListNode*, int) { return TRUE; }
BOOL CTreeListCtrl::AfterExpand(CTreeListNode*, int) { return TRUE; }
BOOL CTreeListCtrl::AllowCollapse(CTreeListNode*) { return TRUE; }
BOOL CTreeListCtrl::AfterCollapse(CTreeListNode*) { return TRUE; }
BOOL CTreeListCtrl::AllowDeleteNode(CTreeListNode*) { return TRUE; }
BOOL CTreeListCtrl::AllowExpandAll(CTreeListNode*, int) { return TRUE; }
BOOL CTreeListCtrl::AllowCollapseByKey(CTreeListNode*, int) { return TRUE; }
BOOL CTreeListCtrl::AllowExpandByKey(CTreeListNode*, int) { return TRUE; }
int CTreeListCtrl::OnReturnKey() { return 0; }
BOOL CTreeListCtrl::AllowLeftClick(const LVHITTESTINFO&) { return TRUE; }

// --- geometry ----------------------------------------------------------------------------------------
CRect CTreeListCtrl::GetCellRect(int row, int column) const {
  CRect rc;
  GetItemRect(row, &rc, LVIR_BOUNDS);
  // For column 0 the control's sub-item bounds would be the whole row, so the cell is worked out
  // by hand.
  if (column == 0) {
    rc.right = rc.left + GetColumnWidth(0);
    // The name area follows the indent, the image and the check box.
    CTreeListNode* node = GetNodeOfRow(row);
    const int level = node ? node->GetLevel() : 1;
    // With images 16 wide, level 2, check boxes on and the row starting at 0, the name begins at 2
    // * 16 + 16 = 48 and moves to 64 behind the check box. The test for room matches the one in
    // GetCheckRect, and in a narrow column the area shrinks to nothing.
    int left = rc.left + level * m_imageCx + m_imageCx;
    if ((GetExtendedStyle() & LVS_EX_CHECKBOXES) && left + kCheckSize <= rc.right) left += kCheckSize;
    rc.left = std::min<int>(left, rc.right);
    return rc;
  }
  CRect sub;
  const_cast<CTreeListCtrl*>(this)->GetSubItemRect(row, column, LVIR_BOUNDS, sub);
  return sub;
}

CRect CTreeListCtrl::GetBoxRect(int row) const {
  CTreeListNode* node = GetNodeOfRow(row);
  if (!node || !node->HasChildren()) return CRect(0, 0, 0, 0);
  CRect rc;
  GetItemRect(row, &rc, LVIR_BOUNDS);
  // This centre is the x at which DrawTreeLines puts the node's line. For 16 by 16 images on level
  // 1 it is 8, and the box is 16 / 2 + 3 = 11 wide, from 3 to 14, so the sign sits on its middle
  // pixel.
  const int cx = (node->GetLevel() - 1) * m_imageCx + m_imageCx / 2 + rc.left;
  const int cy = (rc.top + rc.bottom) / 2;
  const int w = m_imageCx / 2 + 3, h = m_imageCy / 2 + 3;
  return CRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
}

CRect CTreeListCtrl::GetCheckRect(int row) const {
  CTreeListNode* node = GetNodeOfRow(row);
  if (!node || !(GetExtendedStyle() & LVS_EX_CHECKBOXES)) return CRect(0, 0, 0, 0);
  CRect rc;
  GetItemRect(row, &rc, LVIR_BOUNDS);
  const int left = rc.left + node->GetLevel() * m_imageCx + m_imageCx;
  // Without room in column 0 there is no check box at all. Drawing and clicking both use this
  // rectangle, and an empty one contains no point, so an undrawn box cannot be hit.
  if (left + kCheckSize > rc.left + GetColumnWidth(0)) return CRect(0, 0, 0, 0);
  const int top = (rc.top + rc.bottom - kCheckSize) / 2;
  return CRect(left, top, left + kCheckSize, top + kCheckSize);
}

// --- drawing -----------------------------------------------------------------------------------------
void CTreeListCtrl::DrawTreeLines(CDC* dc, CTreeListNode* node, const CRect& row) {
  auto lineX = [&](int level) { return row.left + (level - 1) * m_imageCx + m_imageCx / 2; };
  const int mid = (row.top + row.bottom) / 2;
  CPen* old = dc->SelectObject(&m_linePen);
  // Siblings before and after, and the parent above.
  const std::vector<CTreeListNode*>& siblings = node->GetParent() ? node->GetParent()->m_children : m_topNodes;
  const bool hasNext = !siblings.empty() && siblings.back() != node;
  const bool hasAbove = node->GetParent() != nullptr || (!siblings.empty() && siblings.front() != node);
  const int x = lineX(node->GetLevel());
  // The first top node has nothing above it, so its line starts at mid-height; the last sibling's
  // line ends there. LineTo leaves out its end pixel, hence mid + 1.
  dc->MoveTo(x, hasAbove ? row.top : mid);
  dc->LineTo(x, hasNext ? row.bottom : mid + 1);
  dc->MoveTo(x, mid);
  dc->LineTo(row.left + node->GetLevel() * m_imageCx, mid);
  // Ancestors' lines go on through the rows of their later siblings' families.
  for (CTreeListNode* a = node->GetParent(); a; a = a->GetParent()) {
    const std::vector<CTreeListNode*>& s = a->GetParent() ? a->GetParent()->m_children : m_topNodes;
    if (!s.empty() && s.back() != a) {
      dc->MoveTo(lineX(a->GetLevel()), row.top);
      dc->LineTo(lineX(a->GetLevel()), row.bottom);
    }
  }
  // An open node's line down to its children.
  if (node->HasChildren() && !node->IsCollapsed()) {
    // One level deeper is the middle of the node's own image, so the line starts at the lower edge
    // of the image and meets the children's lines in the next row.
    const int cx = lineX(node->GetLevel() + 1);
    dc->MoveTo(cx, mid + m_imageCy / 2);
    dc->LineTo(cx, row.bottom);
  }
  dc->SelectObject(old);
  if (!node->HasChildren()) return;
  CRect box = GetBoxRect(node->GetRow());
  CPen* oldPen = dc->SelectObject(&m_boxPen);
  CBrush* oldBrush = dc->SelectObject(&m_boxBrush);
  dc->Rectangle(&box);
  dc->SelectObject(&m_glyphPen);
  const int cx = x, cy = mid;
  // The end pixel is not drawn, so -2 to +3 gives five pixels centred on cx. The upright stroke
  // turns the minus of an open node into the plus of a closed one.
  dc->MoveTo(cx - 2, cy);
  dc->LineTo(cx + 3, cy);
  if (node->IsCollapsed()) {
    dc->MoveTo(cx, cy - 2);
    dc->LineTo(cx, cy + 3);
  } else {
    dc->SelectObject(&m_linePen);
    dc->MoveTo(cx, box.bottom);
    dc->LineTo(cx, row.bottom);
  }
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

void CTreeListCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
  const int row = static_cast<int>(dis->itemID);
  CTreeListNode* node = reinterpret_cast<CTreeListNode*>(dis->itemData);
  if (!node) node = GetNodeOfRow(row);
  if (!node) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  // Done before anything is measured, so that this draw uses the size of the current image list.
  ReadImageSize();
  CTreeListItem* item = node->GetItem();
  // The hook chooses the image; the row follows when it differs.
  const int image = GetItemImage(node);
  LVITEM it{};
  it.mask = LVIF_IMAGE;
  it.iItem = row;
  GetItem(&it);
  // Writing only on a difference matters, because setting an item makes the control redraw it; an
  // unconditional write from inside a draw would keep asking for the next one.
  if (it.iImage != image) {
    it.iImage = image;
    SetItem(&it);
  }
  const bool selected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  CRect rc = dis->rcItem;
  const int indent = rc.left + node->GetLevel() * m_imageCx;
  // The tree part keeps the window colour; the rest takes the row's.
  dc->FillSolidRect(rc.left, rc.top, indent - rc.left, rc.Height(), GetSysColor(COLOR_WINDOW));
  dc->FillSolidRect(indent, rc.top, rc.right - indent, rc.Height(), back);
  CImageList* images = GetImageList(LVSIL_SMALL);
  if (images && images->GetSafeHandle() && image >= 0)
    images->Draw(dc, image, CPoint(indent, rc.top + (rc.Height() - m_imageCy) / 2), ILD_TRANSPARENT);
  DrawTreeLines(dc, node, rc);
  CRect check = GetCheckRect(row);
  if (!check.IsRectEmpty()) {
    dc->FillSolidRect(&check, GetSysColor(COLOR_WINDOW));
    CRect frame = check;
    frame.DeflateRect(1, 1);
    dc->DrawFrameControl(&frame, DFC_BUTTON, DFCS_BUTTONCHECK | (GetCheck(row) ? DFCS_CHECKED : 0));
  }
  CFont* font = GetFont();
  CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  const int columns = GetHeaderCtrl() ? GetHeaderCtrl()->GetItemCount() : 1;
  for (int column = 0; column < std::max(columns, 1); column++) {
    CRect cell = GetCellRect(row, column);
    if (cell.IsRectEmpty()) continue;
    const bool focusCell = selected && column == m_focusColumn;
    if (focusCell) {
      dc->FillSolidRect(&cell, GetFocusCellColour());
      dc->DrawFocusRect(&cell);
    }
    dc->SetTextColor(fore);
    const CString text = column == 0 ? item->m_name : item->GetColumnText(column);
    const int inset = column == 0 ? 2 : 6;
    // The margin is the inset of both sides together: a column 100 wide with inset 6 leaves 88 for
    // the text.
    const int margin = column == 0 ? 4 : 12;
    CRect area = cell;
    area.DeflateRect(inset, 0);
    bool cut = false;
    const CString shown = FitText(dc, text, cell.Width() - margin - (column == 0 ? 0 : 0), &cut);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // A shortened text stays left-aligned in every column, so that its beginning is what shows.
    if (column > 0 && !cut) {
      LVCOLUMN col{};
      col.mask = LVCF_FMT;
      GetColumn(column, &col);
      if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) format |= DT_RIGHT;
      else if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) format |= DT_CENTER;
    }
    dc->DrawText(shown, &area, format);
    if (selected && column > 0 && item->IsDropDownCell(column)) {
      const int bar = GetSystemMetrics(SM_CXVSCROLL);
      // The arrow is only painted, not a control, and never starts left of its cell when the
      // column is narrower than a scroll bar.
      CRect arrow(std::max<int>(cell.left, cell.right - bar), cell.top, cell.right, cell.bottom);
      dc->DrawFrameControl(&arrow, DFC_SCROLL, DFCS_SCROLLDOWN);
    }
  }
  if (oldFont) dc->SelectObject(oldFont);
}

BOOL CTreeListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // An owner-drawn list with fixed rows takes this one height for all rows. A font 16 high with no
  // extra leading gives 16 + 0 + 8 = 24.
  if (message == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    if (old) dc.SelectObject(old);
    mis->itemHeight = static_cast<UINT>(tm.tmHeight + tm.tmExternalLeading + 8);
    return TRUE;
  }
  return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

// --- mouse ---------------------------------------------------------------------------------------------
bool CTreeListCtrl::HandleCheckOrBox(CPoint point, int row) {
  CTreeListNode* node = GetNodeOfRow(row);
  if (!node) return false;
  if (GetCheckRect(row).PtInRect(point)) {
    const int value = GetCheck(row) ? 0 : 1;
    SetCheckCascade(row, value);
    // SetCheckCascade leaves the clicked node's own item alone, so it is set here; without this
    // the check would be lost when the row is next rebuilt.
    node->GetItem()->m_check = value;
    return true;
  }
  if (GetBoxRect(row).PtInRect(point)) {
    if (node->IsCollapsed()) {
      if (AllowExpand(node, row)) {
        OpenNode(node, row);
        AfterExpand(node, row);
      }
    } else if (AllowCollapse(node)) {
      CloseNode(node);
      AfterCollapse(node);
    }
    // The node's own row is not rebuilt by opening or closing, so it is redrawn to change its
    // sign. The click counts as handled even when a hook has refused it.
    RedrawItems(row, row);
    return true;
  }
  return false;
}

void CTreeListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // Taking the focus first ends an open in-place editor and stores its text before the click
  // changes any rows.
  SetFocus();
  LVHITTESTINFO hit{};
  hit.pt = point;
  SubItemHitTest(&hit);
  if (!AllowLeftClick(hit)) return;
  if (hit.iItem >= 0 && HandleCheckOrBox(point, hit.iItem)) return;
  if (hit.iItem >= 0) {
    // The base handler is not called for a click on a row, so selection, focus and selection mark
    // are set by hand. OnCellClicked comes last because the editor it may open takes the focus.
    m_focusColumn = std::max(0, hit.iSubItem);
    ScrollColumnIntoView(m_focusColumn);
    SetItemState(hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetSelectionMark(hit.iItem);
    RedrawItems(hit.iItem, hit.iItem);
    OnCellClicked(nFlags, point, hit);
  } else {
    CListCtrl::OnLButtonDown(nFlags, point);
  }
}

void CTreeListCtrl::OnLButtonDblClk(UINT, CPoint point) {
  SetFocus();
  LVHITTESTINFO hit{};
  hit.pt = point;
  SubItemHitTest(&hit);
  if (hit.iItem < 0 || !AllowLeftClick(hit)) return;
  // The second press of a quick double click arrives here and not in OnLButtonDown, so boxes must
  // be handled again or fast clicking would lose every other toggle.
  if (HandleCheckOrBox(point, hit.iItem)) return;
  const int row = GetNextItem(-1, LVNI_SELECTED);
  CTreeListNode* node = GetNodeOfRow(row);
  if (!node || !node->HasChildren()) return;
  if (node->IsCollapsed()) {
    if (!AllowExpand(node, row)) return;
    OpenNode(node, row);
    AfterExpand(node, row);
  } else {
    if (!AllowCollapse(node)) return;
    CloseNode(node);
    AfterCollapse(node);
  }
}

void CTreeListCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  // An in-place editor does not belong to the scrolled contents; moving the focus closes it before
  // its cell moves away. Vertical scrolling and the wheel do the same.
  if (GetFocus() != this) SetFocus();
  CListCtrl::OnHScroll(code, pos, bar);
}

void CTreeListCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (GetFocus() != this) SetFocus();
  CListCtrl::OnVScroll(code, pos, bar);
}

BOOL CTreeListCtrl::OnMouseWheel(UINT flags, short delta, CPoint pt) {
  if (GetFocus() != this) SetFocus();
  return CListCtrl::OnMouseWheel(flags, delta, pt);
}

// --- keys ------------------------------------------------------------------------------------------------
void CTreeListCtrl::ScrollColumnIntoView(int column) {
  const int row = GetTopIndex();
  if (GetItemCount() == 0 || column <= 0) {
    CRect first;
    if (GetItemCount() > 0 && column == 0 && GetItemRect(row, &first, LVIR_BOUNDS) && first.left < 0)
      Scroll(CSize(first.left, 0));
    return;
  }
  CRect cell;
  GetSubItemRect(row, column, LVIR_BOUNDS, cell);
  CRect client;
  GetClientRect(&client);
  // A cell too far right is scrolled by what sticks out, but not past its own left edge. With a
  // client 300 wide, a cell from 250 to 400 scrolls by 100, while one from 50 to 400 scrolls by
  // only 50.
  if (cell.left < 0) Scroll(CSize(cell.left, 0));
  else if (cell.right > client.right) Scroll(CSize(std::min<int>(cell.right - client.right, cell.left), 0));
}

void CTreeListCtrl::MoveFocusColumn(int step) {
  const int columns = GetHeaderCtrl() ? GetHeaderCtrl()->GetItemCount() : 1;
  // The column stays within the header: with three columns, a step right from column 2 gives
  // min(2, 3) = 2.
  m_focusColumn = std::max(0, std::min(columns - 1, m_focusColumn + step));
  ScrollColumnIntoView(m_focusColumn);
  const int row = GetNextItem(-1, LVNI_SELECTED);
  if (row >= 0) RedrawItems(row, row);
}

BOOL CTreeListCtrl::PreTranslateMessage(MSG* pMsg) {
  // Taking Enter here keeps it from the surrounding dialog, which would press its default button.
  if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd && pMsg->wParam == VK_RETURN) {
    // Enter on the first column with nothing handling it is ignored.
    OnReturnKey();
    return TRUE;
  }
  return CListCtrl::PreTranslateMessage(pMsg);
}

void CTreeListCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const int row = GetNextItem(-1, LVNI_SELECTED);
  CTreeListNode* node = GetNodeOfRow(row);
  switch (nChar) {
    case VK_SPACE:
      // The base handler toggles the box after the break, so the item gets the opposite of the
      // present state. Space does not pass the check on to the children.
      if (node && (GetExtendedStyle() & LVS_EX_CHECKBOXES)) node->GetItem()->m_check = GetCheck(row) ? 0 : 1;
      break;
    case VK_MULTIPLY:
      if (node && AllowExpandAll(node, row)) {
        CWaitCursor wait;
        ExpandAll(node);
        EnsureVisible(node->GetRow(), FALSE);
      }
      return;
    case VK_ADD:
      if (node && AllowExpandByKey(node, row)) {
        CWaitCursor wait;
        OpenNode(node, row);
        EnsureVisible(node->GetRow(), FALSE);
      }
      return;
    case VK_SUBTRACT:
      if (node && AllowCollapseByKey(node, row)) {
        CWaitCursor wait;
        CloseNode(node);
        EnsureVisible(node->GetRow(), FALSE);
      }
      return;
    case VK_LEFT:
      MoveFocusColumn(-1);
      return;
    case VK_RIGHT:
      MoveFocusColumn(1);
      return;
    case VK_RETURN:
      OnReturnKey();
      return;
  }
  CListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CTreeListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* di = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  *pResult = 0;
  // Both the control's own label edits and SendEndOfEdit arrive here. The hook writes the text
  // itself, so the result can stay 0, and a row that no longer exists yields a null node, which
  // the hook ignores.
  if (di->item.pszText && di->item.iItem >= 0) OnItemTextChanged(GetNodeOfRow(di->item.iItem), &di->item);
  return FALSE;  // the parent hears it too
}

// --- the combo -------------------------------------------------------------------------------------------
CCellCombo* CTreeListCtrl::OpenCellCombo(int row, int column, const std::vector<CString>& options) {
  CTreeListNode* node = GetNodeOfRow(row);
  // Column 0 has no drop-down. The returned combo deletes itself when it loses the focus, so a
  // caller may set it up at once but must not keep the pointer.
  if (!node || column <= 0) return nullptr;
  EnsureVisible(row, FALSE);
  CRect cell;
  GetSubItemRect(row, column, LVIR_BOUNDS, cell);
  if (cell.left < 0) {
    Scroll(CSize(cell.left, 0));
    GetSubItemRect(row, column, LVIR_BOUNDS, cell);
  }
  CRect client;
  GetClientRect(&client);
  cell.right = std::min(cell.right, client.right);
  // The height of a drop-down combo includes its list: a cell 24 high gives 24 * 11 = 264.
  cell.bottom = cell.top + cell.Height() * kComboRows;
  auto* combo = new CCellCombo(row, column, options);
  if (!combo->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, cell, this, TREELIST_COMBO_ID)) {
    delete combo;
    return nullptr;
  }
  combo->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  combo->SetFont(GetFont());
  int widest = 0;
  {
    CClientDC dc(combo);
    CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
    for (const CString& option : options) {
      combo->AddString(option);
      widest = std::max<int>(widest, dc.GetTextExtent(option).cx);
    }
    if (old) dc.SelectObject(old);
  }
  combo->SendMessage(CB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 6));
  combo->SetFocus();
  combo->ShowDropDown(TRUE);
  // If the present text is not among the options nothing is selected, and leaving without a choice
  // then sends no end of edit.
  const int at = combo->FindStringExact(-1, node->GetItem()->GetColumnText(column));
  if (at >= 0) combo->SetCurSel(at);
  return combo;
}

// --- in-place edit ------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CCellEdit, CEdit)
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
  ON_WM_CREATE()
END_MESSAGE_MAP()

CCellEdit::CCellEdit(int row, int column, const CString& initial) : m_row(row), m_column(column), m_initial(initial) {
  m_nFlags |= WF_OWNKEYDOWNS;  // Enter, Esc, Delete and Ctrl keys end or edit the cell
}

int CCellEdit::OnCreate(LPCREATESTRUCT cs) {
  if (CEdit::OnCreate(cs) == -1) return -1;
  CWnd* list = GetParent();
  if (list && list->GetFont()) SetFont(list->GetFont());
  SetWindowText(m_initial);
  SetSel(0, 0);
  SetFocus();
  return 0;
}

BOOL CCellEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_DELETE ||
       GetKeyState(VK_CONTROL) < 0)) {
    // The flag must be set before the focus moves: SetFocus runs OnKillFocus at once, which
    // reports the edit, destroys the window and deletes this object. No member may be touched
    // afterwards.
    if (pMsg->wParam == VK_ESCAPE) m_cancel = TRUE;
    if (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) {
      GetParent()->SetFocus();
      return TRUE;
    }
    ::TranslateMessage(pMsg);
    ::DispatchMessage(pMsg);
    return TRUE;
  }
  return CEdit::PreTranslateMessage(pMsg);
}

void CCellEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
    if (nChar == VK_ESCAPE) m_cancel = TRUE;
    GetParent()->SetFocus();
    // The editor is already deleted at this point, so nothing may follow the change of focus.
    return;
  }
  CEdit::OnChar(nChar, nRepCnt, nFlags);
  Grow();
}

void CCellEdit::Grow() {
  CString text;
  GetWindowText(text);
  CClientDC dc(this);
  CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
  const int want = dc.GetTextExtent(text).cx + 5;
  if (old) dc.SelectObject(old);
  CRect rc, parent;
  GetWindowRect(&rc);
  GetParent()->ScreenToClient(&rc);
  GetParent()->GetClientRect(&parent);
  // Shorter text leaves the width as it is. A box from 100 to 180 whose text measures 120 wants
  // 125 and grows to 225, or to the list's edge if that comes first.
  if (want <= rc.Width()) return;
  rc.right = std::min<int>(rc.left + want, parent.right);
  SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

void CCellEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  CString text;
  GetWindowText(text);
  SendEndOfEdit(GetParent(), m_row, m_column, m_cancel ? nullptr : &text, 0);
  // Must stay last, since destroying the window leads to PostNcDestroy, which deletes the object.
  DestroyWindow();
}

void CCellEdit::PostNcDestroy() { delete this; }

// --- drop-down -------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CCellCombo, CComboBox)
  ON_WM_KILLFOCUS()
  ON_CONTROL_REFLECT(CBN_CLOSEUP, &CCellCombo::OnCloseUp)
END_MESSAGE_MAP()

CCellCombo::CCellCombo(int row, int column, const std::vector<CString>& options)
    : m_row(row), m_column(column), m_options(options) {
  m_nFlags |= WF_OWNKEYDOWNS;  // Enter and Esc end the cell
}

BOOL CCellCombo::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    // Set before the dispatch below, because closing the list can already run OnKillFocus, which
    // reads it.
    if (pMsg->wParam == VK_ESCAPE) m_cancel = TRUE;
    // Closing the list may end the edit, which destroys and deletes this
    // editor: after the dispatch only the saved handle may be looked at.
    const HWND self = m_hWnd;
    if (GetDroppedState()) {
      ::TranslateMessage(pMsg);
      ::DispatchMessage(pMsg);
      if (!::IsWindow(self)) return TRUE;
    }
    if (GetFocus() == this) GetParent()->SetFocus();
    return TRUE;
  }
  return CComboBox::PreTranslateMessage(pMsg);
}

void CCellCombo::OnCloseUp() {
  // Closing the list ends the edit: the focus goes to the tree list, and OnKillFocus reports the
  // choice.
  if (GetFocus() == this) GetParent()->SetFocus();
}

void CCellCombo::OnKillFocus(CWnd* pNewWnd) {
  CComboBox::OnKillFocus(pNewWnd);
  const int at = GetCurSel();
  if (at >= 0) {
    CString text;
    GetLBText(at, text);
    // The item data of the chosen entry travels along as lParam, so a caller that attaches values
    // to the entries of the returned combo gets them back with the text.
    SendEndOfEdit(GetParent(), m_row, m_column, m_cancel ? nullptr : &text, static_cast<LPARAM>(GetItemData(at)));
  }
  DestroyWindow();
}

void CCellCombo::PostNcDestroy() { delete this; }
