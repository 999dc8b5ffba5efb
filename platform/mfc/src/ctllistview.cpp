// The list control (report view first): columns, items, sub-items, item
// data and state, selection mark, finding, sorting, label editing, header and
// the LVN_* / NM_* notifications.
#include "wndimpl.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {

// Columns are addressed by their index in LvData::cols. Hit testing and automatic sizing use that
// index as the sub-item number; subItem is only stored and handed back by LVM_GETCOLUMNW. An
// inserted column keeps the width of 60 unless LVCF_WIDTH is set.
struct LvCol {
  int fmt = LVCFMT_LEFT;
  int cx = 60;
  std::wstring text;
  int subItem = 0;
  int image = -1;
};

// Index 0 of texts and callback is the item's own label, higher indexes are the sub-items. The two
// vectors run in parallel and must be grown and erased together. They may be shorter than the
// column count: ItemText answers an empty string for an index past the end.
struct LvItem {
  std::vector<std::wstring> texts;  // per sub-item
  std::vector<bool> callback;       // per sub-item: LPSTR_TEXTCALLBACK
  int image = 0;
  LPARAM lParam = 0;
  UINT state = 0;
  int indent = 0;
  // Kept in view coordinates, that is client coordinates plus LvData::org, so scrolling does not
  // change it. Read only while placed is true.
  POINT pos{0, 0};      // icon views: where the user or the owner put it
  bool placed = false;  // false: the item flows with the others
};

// State of one list window. A normal list lives in items; a list with LVS_OWNERDATA leaves items
// empty and uses virtualCount and virtualState instead. Notifications run the owner's code, which
// may destroy the window or change the items, so a pointer obtained from D() should be fetched
// again after each one.
struct LvData : ZkCtlData {
  std::vector<LvCol> cols;
  // Column indexes from left to right: {2, 0, 1} puts column 2 leftmost. Entries index cols
  // directly, so this has to stay a permutation of 0 to cols.size() - 1; inserting and deleting a
  // column renumber it for that reason.
  std::vector<int> order;  // column order
  std::vector<LvItem> items;
  int virtualCount = 0;                  // LVS_OWNERDATA
  // Sparse: an index without an entry has state 0.
  std::map<int, UINT> virtualState;      // LVS_OWNERDATA item states
  // Anchor of a Shift+click range, -1 for none. Inserting and deleting items shift it, and sorting
  // moves it along with its item.
  int mark = -1;
  DWORD exStyle = 0;
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
  COLORREF bk = 0xFFFFFF, text = 0, textBk = 0xFFFFFF;
  UINT callbackMask = 0;
  // Index of the first visible row in report view. It counts rows, whereas left and org count
  // pixels.
  int top = 0;
  int left = 0;  // pixels scrolled to the right (report view)
  HWND header = nullptr;
  HWND edit = nullptr;
  int editItem = -1;
  bool ending = false;
  int measured = 0;  // row height the owner gave (owner-drawn report lists)
  POINT org{0, 0};   // icon, small-icon and list views: the scrolled origin
  SIZE spacing{0, 0};  // icon cells set by LVM_SETICONSPACING (0: from the image list)
  int listCx = 0;    // list view column width (0: the default)
  int arrangeDir = 0;  // LVA_ALIGNLEFT / LVA_ALIGNTOP of the last arrange, 0: the style's
};

LvData* D(HWND h) { return ZkData<LvData>(h); }

bool Owner(HWND h) { return (ZkWin(h)->style & LVS_OWNERDATA) != 0; }
// The item count comes from the owner's number for LVS_OWNERDATA lists and from the vector
// otherwise. Code that loops over items should use this, because items.size() is 0 for an
// owner-data list.
int Count(HWND h, LvData* d) { return Owner(h) ? d->virtualCount : (int)d->items.size(); }
bool OwnerDrawnReport(ZkWindow* w) {
  return (w->style & LVS_TYPEMASK) == LVS_REPORT && (w->style & LVS_OWNERDRAWFIXED);
}
int FontRowH(HWND h) { return ZkFontHeight(ZkWin(h)->font) + 4; }
// The result is used as a divisor in hit testing, paging and scrolling. A measured height of 0 or
// less is therefore ignored in favour of the font height plus 4.
int RowH(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (OwnerDrawnReport(w) && D(h)->measured > 0) return D(h)->measured;
  return FontRowH(h);
}

// An owner-drawn report list asks its owner for the row height, as the
// system does when it is created and when its position changes.
void MeasureRows(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w || !OwnerDrawnReport(w)) return;
  // The height is preset to the font's row height, so an owner that ignores WM_MEASUREITEM leaves
  // a usable value behind.
  MEASUREITEMSTRUCT mis{ODT_LISTVIEW, (UINT)w->id, 0, 0, (UINT)FontRowH(h), 0};
  ZkSend(w->parent, WM_MEASUREITEM, w->id, (LPARAM)&mis);
  // The parent's handler may have destroyed the list, and D(h) must not be used then.
  if (!ZkWin(h)) return;
  D(h)->measured = (int)mis.itemHeight;
  InvalidateRect(h, nullptr, TRUE);
}

// Answers 0 outside report view and under LVS_NOCOLUMNHEADER, so row arithmetic can add or
// subtract it without a case of its own. A font height of 13 gives a header of 20 pixels.
int HeaderH(HWND h) {
  ZkWindow* w = ZkWin(h);
  return ((w->style & LVS_TYPEMASK) == LVS_REPORT && !(w->style & LVS_NOCOLUMNHEADER)) ? ZkFontHeight(w->font) + 7 : 0;
}

// The index is not checked here for a normal list; callers have to keep i within 0 to Count - 1.
UINT StateOf(HWND h, LvData* d, int i) {
  if (Owner(h)) {
    auto it = d->virtualState.find(i);
    return it == d->virtualState.end() ? 0 : it->second;
  }
  return d->items[i].state;
}

void PutState(HWND h, LvData* d, int i, UINT s) {
  if (Owner(h)) d->virtualState[i] = s;
  else d->items[i].state = s;
}


// State change with LVN_ITEMCHANGING / LVN_ITEMCHANGED; false when refused.
bool ChangeState(HWND h, int i, UINT state, UINT mask) {
  LvData* d = D(h);
  if (i < 0 || i >= Count(h, d)) return false;
  UINT old = StateOf(h, d, i);
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = Owner(h) ? 0 : d->items[i].lParam;
  if (ZkNotify(h, LVN_ITEMCHANGING, &nm.hdr)) return false;
  if (!ZkWin(h)) return false;
  d = D(h);
  // The handler may have removed items, so the index is tested a second time before it is used.
  if (i >= Count(h, d)) return false;
  PutState(h, d, i, now);
  // At most one item should hold the focus. The nested calls pass state 0, so they clear the bit
  // and do not enter this branch again. Their notifications arrive before the LVN_ITEMCHANGED of
  // the item that gains the focus.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    for (int k = 0; k < Count(h, d); ++k)
      if (k != i && (StateOf(h, d, k) & LVIS_FOCUSED)) ChangeState(h, k, 0, LVIS_FOCUSED);
  }
  NMLISTVIEW nm2{};
  nm2.iItem = i;
  nm2.uNewState = now;
  nm2.uOldState = old;
  nm2.uChanged = LVIF_STATE;
  nm2.lParam = Owner(h) ? 0 : d->items[i].lParam;
  ZkNotify(h, LVN_ITEMCHANGED, &nm2.hdr);
  InvalidateRect(h, nullptr, FALSE);
  return true;
}

// Stored text is returned directly. For an owner-data list or a cell marked LPSTR_TEXTCALLBACK the
// owner is asked with LVN_GETDISPINFOW, so a call can run owner code. Layout, searching and
// automatic sizing all come through here, which makes them depend on those answers.
std::wstring ItemText(HWND h, LvData* d, int i, int sub) {
  bool cb = Owner(h);
  if (!cb && i >= 0 && i < (int)d->items.size()) {
    LvItem& it = d->items[i];
    if (sub < (int)it.callback.size() && it.callback[sub]) cb = true;
    else return sub < (int)it.texts.size() ? it.texts[sub] : L"";
  }
  if (!cb) return L"";
  wchar_t buf[1024] = {0};
  NMLVDISPINFOW di{};
  di.item.mask = LVIF_TEXT;
  di.item.iItem = i;
  di.item.iSubItem = sub;
  di.item.pszText = buf;
  di.item.cchTextMax = 1024;
  di.item.lParam = (!Owner(h) && i < (int)d->items.size()) ? d->items[i].lParam : 0;
  ZkNotify(h, LVN_GETDISPINFOW, &di.hdr);
  // The owner may fill the offered buffer or point pszText at its own string. Reading through
  // pszText after the call covers both; a null pointer becomes an empty string.
  return di.item.pszText ? std::wstring(di.item.pszText) : L"";
}

// --- icon, small-icon and list layouts ------------------------------------------------------------
int ViewType(HWND h) { return (int)(ZkWin(h)->style & LVS_TYPEMASK); }
bool IconLike(HWND h) {
  int t = ViewType(h);
  return t == LVS_ICON || t == LVS_SMALLICON;
}

// A missing image list or a failed size query gives a square of the fallback size. Callers pass 32
// for large icons and 0 for small ones, so a small-icon or list view without images reserves no
// icon width.
SIZE ImageSize(LvData* d, int which, int fallback) {
  int cx = 0, cy = 0;
  if (!d->images[which] || !ImageList_GetIconSize(d->images[which], &cx, &cy)) cx = cy = fallback;
  return SIZE{cx, cy};
}

// Estimates the character width as 6/13 of the font height, with the added 6 rounding to the
// nearest pixel: a height of 15 gives 96 / 13 = 7, where 90 / 13 would give 6. Labels are sized
// from this estimate and not from the real glyphs.
int CharW(HWND h) { return (ZkFontHeight(ZkWin(h)->font) * 6 + 6) / 13; }
int LabelW(HWND h, const std::wstring& t) { return (int)t.size() * CharW(h) + 4; }

// One cell of the grid the items flow through.
SIZE CellSize(HWND h, LvData* d) {
  int t = ViewType(h);
  if (t == LVS_ICON) {
    SIZE img = ImageSize(d, LVSIL_NORMAL, 32);
    SIZE c{std::max<LONG>(img.cx, 75), img.cy + 4 + FontRowH(h)};
    if (d->spacing.cx > 0) c.cx = d->spacing.cx;
    if (d->spacing.cy > 0) c.cy = d->spacing.cy;
    return c;
  }
  SIZE img = ImageSize(d, LVSIL_SMALL, 0);
  int cy = std::max<int>(img.cy, FontRowH(h));
  int cx = img.cx + 2 + 14 * CharW(h);
  if (t == LVS_LIST && d->listCx > 0) cx = d->listCx;
  return SIZE{cx, cy};
}

// Decides whether items fill columns from top to bottom (true) or rows from left to right. A list
// view always fills columns; otherwise the last LVM_ARRANGE direction wins over the LVS_ALIGNLEFT
// style.
bool FlowsDown(HWND h, LvData* d) {
  if (ViewType(h) == LVS_LIST) return true;
  if (d->arrangeDir) return d->arrangeDir == LVA_ALIGNLEFT;
  return (ZkWin(h)->style & LVS_ALIGNLEFT) != 0;
}

// The item's cell in view coordinates (client coordinates plus the origin).
POINT ItemOrigin(HWND h, LvData* d, int i, SIZE cell) {
  if (IconLike(h) && !Owner(h) && i < (int)d->items.size() && d->items[i].placed) return d->items[i].pos;
  RECT c = ZkClientRect(ZkWin(h));
  if (FlowsDown(h, d)) {
    int per = std::max<int>(1, (c.bottom - c.top) / std::max<LONG>(1, cell.cy));
    return POINT{(i / per) * cell.cx, (i % per) * cell.cy};
  }
  int per = std::max<int>(1, (c.right - c.left) / std::max<LONG>(1, cell.cx));
  return POINT{(i % per) * cell.cx, (i / per) * cell.cy};
}

// LVIR_* rectangles of the item in client coordinates.
RECT CellRect(HWND h, LvData* d, int i, int code) {
  SIZE cell = CellSize(h, d);
  POINT p = ItemOrigin(h, d, i, cell);
  int x = p.x - d->org.x, y = p.y - d->org.y;
  int tw = LabelW(h, ItemText(h, d, i, 0));
  RECT icon, label;
  if (ViewType(h) == LVS_ICON) {
    SIZE img = ImageSize(d, LVSIL_NORMAL, 32);
    icon = RECT{x + (cell.cx - img.cx) / 2, y + 2, x + (cell.cx - img.cx) / 2 + img.cx, y + 2 + img.cy};
    int lw = std::min<int>(tw, cell.cx);
    label = RECT{x + (cell.cx - lw) / 2, icon.bottom + 2, x + (cell.cx - lw) / 2 + lw, icon.bottom + 2 + FontRowH(h)};
  } else {
    SIZE img = ImageSize(d, LVSIL_SMALL, 0);
    icon = RECT{x, y, x + img.cx, y + cell.cy};
    label = RECT{icon.right + 2, y, std::min<int>(icon.right + 2 + tw, x + cell.cx), y + cell.cy};
  }
  switch (code) {
    case LVIR_ICON: return icon;
    case LVIR_LABEL: return label;
    case LVIR_SELECTBOUNDS: {
      RECT u;
      UnionRect(&u, &icon, &label);
      return u;
    }
    // Bounds are the whole cell. They are extended downward when the spacing set by the owner is
    // too small to contain the label.
    default: return RECT{x, y, x + cell.cx, std::max<int>(y + cell.cy, label.bottom)};
  }
}

// Only the icon and label rectangles count as hits; the gap between them and the rest of the cell
// belong to no item. An icon rectangle of zero width contains no point, so lists without small
// images are hit on their labels alone.
int CellAtPoint(HWND h, POINT pt, UINT* flags) {
  LvData* d = D(h);
  for (int i = Count(h, d) - 1; i >= 0; --i) {  // the last placed lies on top
    RECT icon = CellRect(h, d, i, LVIR_ICON), label = CellRect(h, d, i, LVIR_LABEL);
    if (PtInRect(&icon, pt)) {
      if (flags) *flags = LVHT_ONITEMICON;
      return i;
    }
    if (PtInRect(&label, pt)) {
      if (flags) *flags = LVHT_ONITEMLABEL;
      return i;
    }
  }
  return -1;
}

// The items' extent in view coordinates.
RECT ViewExtent(HWND h, LvData* d) {
  RECT all{0, 0, 0, 0};
  for (int i = 0; i < Count(h, d); ++i) {
    RECT r = CellRect(h, d, i, LVIR_BOUNDS);
    OffsetRect(&r, d->org.x, d->org.y);
    UnionRect(&all, &all, &r);
  }
  return all;
}

// Clears the other selected items first, then selects and focuses item i, each through
// ChangeState, so the owner can refuse a step. Passing -1 clears the selection and leaves the mark
// where it was.
void SelectOnly(HWND h, int i) {
  LvData* d = D(h);
  for (int k = 0; k < Count(h, d); ++k)
    if (k != i && (StateOf(h, d, k) & LVIS_SELECTED)) ChangeState(h, k, 0, LVIS_SELECTED);
  if (i >= 0) ChangeState(h, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  if ((d = D(h))) d->mark = i >= 0 ? i : d->mark;
}

// Returns the item under a client point or -1, with the column index in sub and an LVHT_ code in
// flags. Report view computes the row: with a header of 20, rows of 17 and top 3, y = 60 gives 3 +
// 40 / 17 = row 5. The other views test the cells through CellAtPoint.
int ItemAtPoint(HWND h, POINT pt, int* sub, UINT* flags) {
  LvData* d = D(h);
  ZkWindow* w = ZkWin(h);
  int y = pt.y - HeaderH(h);
  int row = y >= 0 ? d->top + y / RowH(h) : -1;
  RECT c = ZkClientRect(w);
  if (flags) *flags = LVHT_NOWHERE;
  if (sub) *sub = -1;
  if (pt.x < 0 || pt.y < 0 || pt.x >= c.right || pt.y >= c.bottom) {
    // One code is reported for a point outside the client area, and the vertical position wins
    // over the horizontal one.
    if (flags) *flags = pt.y < 0 ? LVHT_ABOVE : pt.y >= c.bottom ? LVHT_BELOW : pt.x < 0 ? LVHT_TOLEFT : LVHT_TORIGHT;
    return -1;
  }
  if (ViewType(h) != LVS_REPORT) {
    int i = CellAtPoint(h, pt, flags);
    if (sub && i >= 0) *sub = 0;
    return i;
  }
  if (y < 0 || row < 0 || row >= Count(h, d)) return -1;
  // From here on pt.x is measured from the left edge of the first column, not of the window, so it
  // can be compared with summed column widths.
  pt.x += d->left;
  int x = 0;
  int total = 0;
  for (size_t k = 0; k < d->order.size(); ++k) total += d->cols[d->order[k]].cx;
  // A point to the right of the last column misses the row unless full-row selection is on. In
  // that case the row is returned while sub stays -1, and LVM_HITTEST and the mouse handler turn
  // that into 0.
  if ((w->style & LVS_TYPEMASK) == LVS_REPORT && pt.x >= total && !(d->exStyle & LVS_EX_FULLROWSELECT)) return -1;
  for (size_t k = 0; k < d->order.size(); ++k) {
    int cx = d->cols[d->order[k]].cx;
    if (pt.x >= x && pt.x < x + cx) {
      if (sub) *sub = d->order[k];
      break;
    }
    x += cx;
  }
  if (flags) {
    // The first 16 pixels count as the state icon only when the list has check boxes or a state
    // image list; otherwise they belong to the label.
    bool checks = (d->exStyle & LVS_EX_CHECKBOXES) || d->images[LVSIL_STATE];
    *flags = (checks && pt.x < 16) ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
  }
  return row;
}

// --- label editing ---------------------------------------------------------------------------
void EndEdit(HWND h, bool cancel) {
  ZkEndLabelEdit(h, D, [&](LvData* d, std::wstring& text) {
    NMLVDISPINFOW di{};
    di.item.mask = LVIF_TEXT;
    const int i = di.item.iItem = d->editItem;
    ZkPutLabelText(di.item, text, cancel);
    LRESULT r = ZkNotify(h, LVN_ENDLABELEDITW, &di.hdr);
    if (!ZkWin(h)) return false;
    d = D(h);
    // Stored through LVM_SETITEMTEXTW so that the usual change notification is sent. For an
    // owner-data list that message stores nothing, and the owner has to keep the new text itself.
    if (r && !cancel && i >= 0 && i < Count(h, d)) ::SendMessageW(h, LVM_SETITEMTEXTW, (WPARAM)i, (LPARAM) & di.item);
    if ((d = D(h))) d->editItem = -1;
    return true;
  });
}

LRESULT LabelEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) { return ZkLabelEditProc(e, msg, wp, lp, EndEdit); }

// An edit already running is finished first and its text offered to the owner. Then
// LVN_BEGINLABELEDITW is sent, where a nonzero answer refuses the edit. Returns the new edit
// window, or null for a bad index, a refusal or a window destroyed by the handler.
HWND BeginEdit(HWND h, int i) {
  LvData* d = D(h);
  if (i < 0 || i >= Count(h, d)) return nullptr;
  if (d->edit) EndEdit(h, false);
  d = D(h);
  NMLVDISPINFOW di{};
  di.item.mask = LVIF_TEXT | LVIF_PARAM;
  di.item.iItem = i;
  di.item.lParam = Owner(h) ? 0 : d->items[i].lParam;
  if (ZkNotify(h, LVN_BEGINLABELEDITW, &di.hdr)) return nullptr;
  if (!ZkWin(h)) return nullptr;
  d = D(h);
  // LVM_GETITEMRECT takes the wanted LVIR_ code from r.left and then overwrites the whole
  // rectangle with its answer.
  RECT r;
  ::SendMessageW(h, LVM_GETITEMRECT, (WPARAM)i, (LPARAM) & (r = RECT{LVIR_LABEL, 0, 0, 0}));
  return ZkOpenLabelEdit(h, D, r, ItemText(h, d, i, 0), LabelEditProc, [i](LvData* d) { d->editItem = i; });
}

// --- header kept in step with the columns ------------------------------------------------------
void SyncHeader(HWND h) {
  LvData* d = D(h);
  if (!d->header || !ZkWin(d->header)) return;
  ZkSend(d->header, WM_USER + 0x7F0, 0, 0);  // the header rebuilds from the list
}

}  // namespace

// exported for the header control (ctlmisc.cpp): the list's columns as header items
int ZkListColumnCount(HWND hList) {
  ZkWindow* w = ZkWin(hList);
  if (!w || !w->data) return -1;
  LvData* d = dynamic_cast<LvData*>(w->data.get());
  return d ? (int)d->cols.size() : -1;
}

// Reads or writes one column on behalf of the header, as selected by the HDI_ bits in out->mask.
// Writing does not call SyncHeader. Returns false when the window is not a list or the index is
// out of range.
bool ZkListColumn(HWND hList, int i, HDITEMW* out, bool set) {
  ZkWindow* w = ZkWin(hList);
  LvData* d = w && w->data ? dynamic_cast<LvData*>(w->data.get()) : nullptr;
  if (!d || i < 0 || i >= (int)d->cols.size()) return false;
  LvCol& c = d->cols[i];
  if (set) {
    if (out->mask & HDI_WIDTH) c.cx = out->cxy;
    if ((out->mask & HDI_TEXT) && out->pszText) c.text = out->pszText;
    // Only the alignment bits are common to both controls. Header flags are stripped on the way
    // in, and HDF_STRING is added on the way out.
    if (out->mask & HDI_FORMAT) c.fmt = out->fmt & LVCFMT_JUSTIFYMASK;
    return true;
  }
  if (out->mask & HDI_WIDTH) out->cxy = c.cx;
  if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) ZkCopyText(c.text, out->cchTextMax, (LPARAM)out->pszText);
  if (out->mask & HDI_FORMAT) out->fmt = c.fmt | HDF_STRING;
  if (out->mask & HDI_ORDER) {
    // The position in the order vector is the visible place: with order {2, 0, 1} column 0 reports
    // iOrder 1.
    auto it = std::find(d->order.begin(), d->order.end(), i);
    out->iOrder = (int)(it - d->order.begin());
  }
  return true;
}

// Window procedure of the list. d and n are read once on entry, so a branch that sends a
// notification must fetch them again before relying on them. Branches that break instead of
// returning, such as WM_WINDOWPOSCHANGED and WM_DESTROY, still get the default handling at the
// end.
LRESULT ZkListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  LvData* d = D(h);
  int n = Count(h, d);
  switch (msg) {
    case WM_CREATE:
      // Only a report list starts with a header. A list created in another view gets its header in
      // WM_STYLECHANGED when it first turns into a report, so d->header can be null.
      if ((w->style & LVS_TYPEMASK) == LVS_REPORT) {
        RECT c = ZkClientRect(w);
        d->header = CreateWindowExW(0, WC_HEADERW, L"", WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_HORZ, 0, 0,
                                    c.right, HeaderH(h), h, (HMENU)0, nullptr, nullptr);
        if (w->style & LVS_NOCOLUMNHEADER) ShowWindow(d->header, SW_HIDE);
      }
      MeasureRows(h);
      return 0;
    case WM_STYLECHANGED:
      if ((int)wp == GWL_STYLE && lp) {
        const STYLESTRUCT* ss = (const STYLESTRUCT*)lp;
        if ((ss->styleOld ^ ss->styleNew) & (LVS_TYPEMASK | LVS_NOCOLUMNHEADER)) {
          // another view type: the report's header comes and goes with it
          bool report = (ss->styleNew & LVS_TYPEMASK) == LVS_REPORT;
          // Created without WS_VISIBLE, because the line after this block decides whether to show
          // it. On leaving report view the header is hidden and kept, so a non-null header does
          // not prove that the list is in report view.
          if (report && !d->header) {
            RECT c = ZkClientRect(w);
            d->header = CreateWindowExW(0, WC_HEADERW, L"", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, c.right,
                                        HeaderH(h), h, (HMENU)0, nullptr, nullptr);
            if (!ZkWin(h)) return 0;
            d = D(h);
            SyncHeader(h);
          }
          if (d->header) ShowWindow(d->header, report && !(ss->styleNew & LVS_NOCOLUMNHEADER) ? SW_SHOW : SW_HIDE);
          // The edit window was positioned on a label of the old layout, so it is cancelled rather
          // than moved.
          if (d->edit) EndEdit(h, true);
          InvalidateRect(h, nullptr, TRUE);
        }
      }
      return 0;
    case WM_WINDOWPOSCHANGED:
      MeasureRows(h);
      if (!ZkWin(h)) return 0;
      break;
    case LVM_GETHEADER:
      return (LRESULT)d->header;
    case LVM_GETITEMCOUNT:
      return n;
    case LVM_SETITEMCOUNT:
      // Only an owner-data list changes its count here. For a normal list the number is a hint
      // that reserves memory, and the item count stays as it was.
      if (Owner(h)) d->virtualCount = std::max(0, (int)wp);
      else d->items.reserve((size_t)wp);
      return TRUE;
    case LVM_INSERTCOLUMNW: {
      const LVCOLUMNW* c = (const LVCOLUMNW*)lp;
      if (!c) return -1;
      // An index past the end appends the column. A negative index is refused.
      int i = std::min<int>((int)wp, (int)d->cols.size());
      if (i < 0) return -1;
      LvCol col;
      if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      if (c->mask & LVCF_WIDTH) col.cx = c->cx;
      if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
      col.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : i;
      if (c->mask & LVCF_IMAGE) col.image = c->iImage;
      d->cols.insert(d->cols.begin() + i, col);
      // Existing entries at or above the new index move up before the new one goes in: order {0,
      // 1, 2} with a column inserted at 1 becomes {0, 2, 3} and then {0, 1, 2, 3}.
      for (int& o : d->order)
        if (o >= i) ++o;
      d->order.insert(d->order.begin() + std::min<int>(i, (int)d->order.size()), i);
      SyncHeader(h);
      return i;
    }
    case LVM_DELETECOLUMN: {
      int i = (int)wp;
      if (i < 0 || i >= (int)d->cols.size()) return FALSE;
      d->cols.erase(d->cols.begin() + i);
      // The deleted index is dropped and the higher ones close the gap: order {2, 0, 1} without
      // column 0 becomes {2, 1} and then {1, 0}.
      d->order.erase(std::remove(d->order.begin(), d->order.end(), i), d->order.end());
      for (int& o : d->order)
        if (o > i) --o;
      // the sub-item texts move with the columns
      for (LvItem& it : d->items) {
        if (i < (int)it.texts.size()) it.texts.erase(it.texts.begin() + i);
        if (i < (int)it.callback.size()) it.callback.erase(it.callback.begin() + i);
      }
      SyncHeader(h);
      return TRUE;
    }
    case LVM_GETCOLUMNW: case LVM_SETCOLUMNW: {
      int i = (int)wp;
      LVCOLUMNW* c = (LVCOLUMNW*)lp;
      if (!c || i < 0 || i >= (int)d->cols.size()) return FALSE;
      LvCol& col = d->cols[i];
      if (msg == LVM_SETCOLUMNW) {
        if (c->mask & LVCF_FMT) col.fmt = c->fmt;
        if (c->mask & LVCF_WIDTH) col.cx = c->cx;
        if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
        if (c->mask & LVCF_IMAGE) col.image = c->iImage;
        SyncHeader(h);
        return TRUE;
      }
      if (c->mask & LVCF_FMT) c->fmt = col.fmt;
      if (c->mask & LVCF_WIDTH) c->cx = col.cx;
      if ((c->mask & LVCF_TEXT) && c->pszText) ZkCopyText(col.text, (WPARAM)c->cchTextMax, (LPARAM)c->pszText);
      if (c->mask & LVCF_SUBITEM) c->iSubItem = col.subItem;
      if (c->mask & LVCF_IMAGE) c->iImage = col.image;
      if (c->mask & LVCF_ORDER) c->iOrder = (int)(std::find(d->order.begin(), d->order.end(), i) - d->order.begin());
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      if (ViewType(h) == LVS_LIST) return CellSize(h, d).cx;
      return ((int)wp >= 0 && (int)wp < (int)d->cols.size()) ? d->cols[wp].cx : 0;
    case LVM_SETCOLUMNWIDTH: {
      int i = (int)wp;
      if (ViewType(h) == LVS_LIST) {
        // the list view's one column width: every column of items
        int cx = (int)(short)LOWORD(lp);
        if (i != 0) return FALSE;
        // A negative width asks for automatic sizing: small image width, 2 pixels and the widest
        // label. This measures every item and may query the owner for each text.
        if (cx < 0) {
          int longest = 0;
          for (int k = 0; k < n; ++k) longest = std::max(longest, LabelW(h, ItemText(h, d, k, 0)));
          cx = ImageSize(d, LVSIL_SMALL, 0).cx + 2 + longest;
        }
        d->listCx = cx;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
      }
      if (i < 0 || i >= (int)d->cols.size()) return FALSE;
      // The width arrives in the low word. The cast to short restores negative values, so the
      // LVSCW_AUTOSIZE codes -1 and -2 can be recognised.
      int cx = (int)(short)LOWORD(lp);
      int cw = (ZkFontHeight(w->font) * 6 + 6) / 13;
      if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        // The header text takes part only for LVSCW_AUTOSIZE_USEHEADER. A longest text of 10
        // characters at 6 pixels each gives 10 * 6 + 12 = 72.
        size_t longest = cx == LVSCW_AUTOSIZE_USEHEADER ? d->cols[i].text.size() : 0;
        for (int k = 0; k < n; ++k) longest = std::max(longest, ItemText(h, d, k, i).size());
        cx = (int)longest * cw + 12;
      }
      d->cols[i].cx = cx;
      SyncHeader(h);
      return TRUE;
    }
    case LVM_GETCOLUMNORDERARRAY: {
      // Copies at most wp entries, so the caller's array must have room for wp integers.
      int k = std::min<int>((int)wp, (int)d->order.size());
      for (int j = 0; j < k; ++j) ((int*)lp)[j] = d->order[j];
      return TRUE;
    }
    case LVM_SETCOLUMNORDERARRAY: {
      // The count must match the columns exactly. The values are copied as they come and later
      // index cols directly, so the caller has to pass each column index once.
      if ((int)wp != (int)d->cols.size()) return FALSE;
      d->order.assign((int*)lp, (int*)lp + wp);
      return TRUE;
    }
    // Adds a whole item; iSubItem must be 0, and further texts are set afterwards with
    // LVM_SETITEMW or LVM_SETITEMTEXTW. Owner-data lists refuse with -1. An initial state is
    // stored directly, without LVN_ITEMCHANGING, and LVN_INSERTITEM is sent once the item is in
    // place.
    case LVM_INSERTITEMW: {
      const LVITEMW* it = (const LVITEMW*)lp;
      if (!it || Owner(h) || it->iSubItem != 0) return -1;
      LvItem item;
      item.texts.resize(1);
      item.callback.resize(1);
      if (it->mask & LVIF_TEXT) {
        if (it->pszText == LPSTR_TEXTCALLBACKW) item.callback[0] = true;
        else if (it->pszText) item.texts[0] = it->pszText;
      }
      if (it->mask & LVIF_IMAGE) item.image = it->iImage;
      if (it->mask & LVIF_PARAM) item.lParam = it->lParam;
      if (it->mask & LVIF_STATE) item.state = it->state & it->stateMask;
      if (it->mask & LVIF_INDENT) item.indent = it->iIndent;
      int pos = std::max(0, std::min<int>(it->iItem, n));
      // A sorting style overrides the requested index, except for callback text, which is not
      // compared. The scan relies on the existing items being in order. It stops at the first item
      // that must follow, so equal texts keep their order of insertion: "b" into "a", "c" goes to
      // index 1.
      if ((w->style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !item.callback[0]) {
        bool desc = (w->style & LVS_SORTDESCENDING) != 0;
        pos = 0;
        while (pos < n) {
          int c = ZkCompareNoCaseW(item.texts[0], d->items[pos].texts.empty() ? L"" : d->items[pos].texts[0]);
          if (desc ? c > 0 : c < 0) break;
          ++pos;
        }
      }
      if (item.state & LVIS_STATEIMAGEMASK) {
      } else if (d->exStyle & LVS_EX_CHECKBOXES) {
        // State image 1 is the unchecked box. It is given only when the caller did not choose a
        // state image.
        item.state |= INDEXTOSTATEIMAGEMASK(1);
      }
      d->items.insert(d->items.begin() + pos, item);
      // Items from pos onward moved down by one, and the mark must keep pointing at the same item.
      if (d->mark >= pos) ++d->mark;
      NMLISTVIEW nm{};
      nm.iItem = pos;
      nm.lParam = item.lParam;
      ZkNotify(h, LVN_INSERTITEM, &nm.hdr);
      InvalidateRect(h, nullptr, FALSE);
      return pos;
    }
    case LVM_DELETEITEM: {
      int i = (int)wp;
      if (i < 0 || i >= n) return FALSE;
      // An edit on the item is cancelled before the item goes, so its text is not written to
      // whichever item takes over the index.
      if (d->edit && d->editItem == i) EndEdit(h, true);
      d = D(h);
      NMLISTVIEW nm{};
      nm.iItem = i;
      nm.lParam = Owner(h) ? 0 : d->items[i].lParam;
      // Sent while the item still exists, so the handler can read it and release what lParam
      // refers to.
      ZkNotify(h, LVN_DELETEITEM, &nm.hdr);
      if (!ZkWin(h)) return FALSE;
      d = D(h);
      if (Owner(h)) {
        if (d->virtualCount > 0) --d->virtualCount;
      } else if (i < (int)d->items.size()) {
        d->items.erase(d->items.begin() + i);
      }
      // The mark is dropped with its own item and moves down by one when an earlier item goes:
      // mark 5 becomes 4 after item 2 is deleted.
      if (d->mark == i) d->mark = -1;
      else if (d->mark > i) --d->mark;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      if (d->edit) EndEdit(h, true);
      d = D(h);
      NMLISTVIEW nm{};
      nm.iItem = -1;
      // A nonzero answer tells the list to skip the LVN_DELETEITEM for each item. Owner-data lists
      // send none in either case, since they hold no items.
      BOOL noEach = (BOOL)ZkNotify(h, LVN_DELETEALLITEMS, &nm.hdr);
      if (!noEach && !Owner(h)) {
        // The items stay in the vector during the loop, so indexes remain valid for the handlers.
        // The data pointer is fetched anew in each round because a handler may have destroyed the
        // window.
        for (int i = 0; i < (int)D(h)->items.size(); ++i) {
          NMLISTVIEW e{};
          e.iItem = i;
          e.lParam = D(h)->items[i].lParam;
          ZkNotify(h, LVN_DELETEITEM, &e.hdr);
          if (!ZkWin(h)) return FALSE;
        }
      }
      d = D(h);
      d->items.clear();
      d->virtualState.clear();
      d->virtualCount = 0;
      d->mark = -1;
      d->top = 0;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETITEMW: {
      LVITEMW* it = (LVITEMW*)lp;
      if (!it || it->iItem < 0 || it->iItem >= n) return FALSE;
      int i = it->iItem, sub = it->iSubItem;
      if (it->mask & LVIF_TEXT) {
        std::wstring t = ItemText(h, d, i, sub);
        if (it->pszText && it->cchTextMax > 0) ZkCopyText(t, (WPARAM)it->cchTextMax, (LPARAM)it->pszText);
      }
      // An owner-data list can answer only text and state; image, lParam and indent are left as
      // the caller set them.
      if (Owner(h)) {
        if (it->mask & LVIF_STATE) it->state = StateOf(h, d, i) & it->stateMask;
        return TRUE;
      }
      LvItem& item = d->items[i];
      if (it->mask & LVIF_IMAGE) it->iImage = item.image;
      if (it->mask & LVIF_PARAM) it->lParam = item.lParam;
      if (it->mask & LVIF_STATE) it->state = item.state & it->stateMask;
      if (it->mask & LVIF_INDENT) it->iIndent = item.indent;
      return TRUE;
    }
    // LVM_SETITEMTEXTW takes the index from wParam and is treated as a text-only change;
    // LVM_SETITEMW takes index and mask from the structure. For an owner-data list only a state
    // change has an effect, other fields are accepted and not stored.
    case LVM_SETITEMW: case LVM_SETITEMTEXTW: {
      LVITEMW* it = (LVITEMW*)lp;
      int i = msg == LVM_SETITEMTEXTW ? (int)wp : (it ? it->iItem : -1);
      if (!it || i < 0 || i >= n) return FALSE;
      UINT mask = msg == LVM_SETITEMTEXTW ? (UINT)LVIF_TEXT : it->mask;
      if (Owner(h)) {
        if (mask & LVIF_STATE) return ChangeState(h, i, it->state, it->stateMask);
        return TRUE;
      }
      int sub = it->iSubItem;
      if (sub < 0) return FALSE;
      // The state goes first because the owner can refuse it. A refusal then returns before text,
      // image or lParam have been touched.
      if (mask & LVIF_STATE) {
        if (!ChangeState(h, i, it->state, it->stateMask)) return FALSE;
        d = D(h);
      }
      LvItem& item = d->items[i];
      UINT changed = 0;
      LvItem before = item;
      if (mask & LVIF_TEXT) {
        // Both vectors grow together, so a sub-item can be set before those below it; the gaps
        // read as empty text.
        if ((int)item.texts.size() <= sub) {
          item.texts.resize((size_t)sub + 1);
          item.callback.resize((size_t)sub + 1);
        }
        if (it->pszText == LPSTR_TEXTCALLBACKW) {
          item.callback[sub] = true;
        } else {
          std::wstring t = it->pszText ? it->pszText : L"";
          // Writing the same text again is not a change and sends no notification, but replacing a
          // callback with stored text is one.
          if (t != item.texts[sub] || item.callback[sub]) changed |= LVIF_TEXT;
          item.texts[sub] = t;
          item.callback[sub] = false;
        }
      }
      // Image and lParam belong to the item as a whole, so they are taken only when sub-item 0 is
      // addressed.
      if ((mask & LVIF_IMAGE) && sub == 0 && item.image != it->iImage) {
        item.image = it->iImage;
        changed |= LVIF_IMAGE;
      }
      if ((mask & LVIF_PARAM) && sub == 0 && item.lParam != it->lParam) {
        item.lParam = it->lParam;
        changed |= LVIF_PARAM;
      }
      if (mask & LVIF_INDENT) item.indent = it->iIndent;
      // Text, image and lParam changes share one LVN_ITEMCHANGED. A state change has already been
      // announced separately by ChangeState.
      if (changed) {
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.iSubItem = sub;
        nm.uChanged = changed;
        nm.lParam = item.lParam;
        ZkNotify(h, LVN_ITEMCHANGED, &nm.hdr);
        InvalidateRect(h, nullptr, FALSE);
      }
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      LVITEMW* it = (LVITEMW*)lp;
      if (!it || (int)wp < 0 || (int)wp >= n) return 0;
      std::wstring t = ItemText(h, d, (int)wp, it->iSubItem);
      return ZkCopyText(t, (WPARAM)it->cchTextMax, (LPARAM)it->pszText);
    }
    case LVM_SETITEMSTATE: {
      LVITEMW* it = (LVITEMW*)lp;
      if (!it) return FALSE;
      int i = (int)(INT_PTR)wp;
      // Index -1 applies the change to every item. The call stands to the left of && so that it
      // still runs after an earlier item was refused; the result is TRUE only if each change went
      // through.
      if (i == -1) {
        bool ok = true;
        for (int k = 0; k < n; ++k) ok = ChangeState(h, k, it->state, it->stateMask) && ok;
        return ok;
      }
      return ChangeState(h, i, it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE:
      if ((int)wp < 0 || (int)wp >= n) return 0;
      return StateOf(h, d, (int)wp) & (UINT)lp;
    case LVM_GETSELECTEDCOUNT: {
      int c = 0;
      for (int k = 0; k < n; ++k)
        if (StateOf(h, d, k) & LVIS_SELECTED) ++c;
      return c;
    }
    case LVM_GETSELECTIONMARK:
      return d->mark;
    case LVM_SETSELECTIONMARK: {
      int old = d->mark;
      d->mark = (int)lp;
      return old;
    }
    // The search excludes the start item, so -1 begins at item 0. An item must carry all the
    // requested state bits, and with none requested the next index is the answer. With items 2 and
    // 5 selected, start values -1, 2 and 5 give 2, 5 and -1.
    case LVM_GETNEXTITEM: {
      int start = (int)(INT_PTR)wp;
      UINT flags = LOWORD(lp);
      UINT want = 0;
      if (flags & LVNI_SELECTED) want |= LVIS_SELECTED;
      if (flags & LVNI_FOCUSED) want |= LVIS_FOCUSED;
      if (flags & LVNI_CUT) want |= LVIS_CUT;
      if (flags & LVNI_DROPHILITED) want |= LVIS_DROPHILITED;
      bool up = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) != 0;
      int i = start;
      for (;;) {
        i = up ? i - 1 : i + 1;
        if (up && start < 0) return -1;
        if (i < 0 || i >= n) return -1;
        if ((StateOf(h, d, i) & want) == want) return i;
      }
    }
    case LVM_FINDITEMW: {
      const LVFINDINFOW* f = (const LVFINDINFOW*)lp;
      if (!f || n == 0) return -1;
      // Searching begins after the given item. With 5 items and wParam 3 it starts at 4; LVFI_WRAP
      // then visits 4, 0, 1, 2, 3, while without it only item 4 is tested.
      int start = (int)(INT_PTR)wp + 1;
      if (start < 0 || start > n) start = 0;
      int limit = (f->flags & LVFI_WRAP) ? n : n - start;
      for (int k = 0; k < limit; ++k) {
        int i = (start + k) % n;
        // LVFI_PARAM takes precedence over the text flags and cannot match in an owner-data list.
        // Text is compared with column 0, ignoring case.
        if (f->flags & LVFI_PARAM) {
          if (!Owner(h) && d->items[i].lParam == f->lParam) return i;
        } else if ((f->flags & (LVFI_STRING | LVFI_PARTIAL)) && f->psz) {
          std::wstring t = ItemText(h, d, i, 0);
          if ((f->flags & LVFI_PARTIAL) ? ZkStartsNoCase(t, f->psz) : ZkCompareNoCaseW(t, f->psz) == 0) return i;
        }
      }
      return -1;
    }
    case LVM_SORTITEMS: case LVM_SORTITEMSEX: {
      PFNLVCOMPARE fn = (PFNLVCOMPARE)lp;
      if (!fn || Owner(h)) return FALSE;
      // Indexes are sorted rather than items, and the list itself stays unchanged until the sort
      // is done. For LVM_SORTITEMSEX the comparison function therefore receives indexes that are
      // still valid for queries. It must not change the items, because the copies taken here are
      // written back over them.
      std::vector<int> idx((size_t)n);
      for (int k = 0; k < n; ++k) idx[k] = k;
      std::vector<LvItem> items = d->items;
      bool ex = msg == LVM_SORTITEMSEX;
      std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        return fn(ex ? a : items[a].lParam, ex ? b : items[b].lParam, (LPARAM)wp) < 0;
      });
      d = D(h);
      if (!ZkWin(h) || (int)d->items.size() != n) return FALSE;
      int oldMark = d->mark;
      // Each copy carries its state, so selection and focus move with the item. If idx is {2, 0,
      // 1} and the mark was 2, old item 2 becomes item 0 and the mark follows it to 0.
      for (int k = 0; k < n; ++k) {
        d->items[k] = items[idx[k]];
        if (idx[k] == oldMark) d->mark = k;
      }
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETITEMRECT: case LVM_GETSUBITEMRECT: {
      RECT* r = (RECT*)lp;
      int i = (int)wp;
      if (!r || i < 0 || i >= n) return FALSE;
      if (ViewType(h) != LVS_REPORT) {
        *r = CellRect(h, d, i, msg == LVM_GETITEMRECT ? r->left : LVIR_BOUNDS);
        return TRUE;
      }
      // The rectangle is also an input: left holds the LVIR_ code and, for a sub-item, top holds
      // the column index. Both are read before the result overwrites them.
      int code = r->left;
      int sub = msg == LVM_GETSUBITEMRECT ? r->top : 0;
      int y = HeaderH(h) + (i - d->top) * RowH(h);
      int total = 0;
      for (int o : d->order) total += d->cols[o].cx;
      if (d->cols.empty()) total = ZkClientRect(w).right;
      RECT out{0, y, total, y + RowH(h)};
      if (msg == LVM_GETSUBITEMRECT && sub > 0) {
        int x = 0;
        for (int o : d->order) {
          if (o == sub) {
            out.left = x;
            out.right = x + d->cols[o].cx;
            break;
          }
          x += d->cols[o].cx;
        }
      } else if (code == LVIR_LABEL || code == LVIR_ICON || msg == LVM_GETSUBITEMRECT) {
        // The first column holds state image, small image and label side by side. With check
        // boxes, a small image list and a width of 100, the icon spans 16 to 32 and the label 32
        // to 100.
        int first = d->cols.empty() ? total : d->cols[0].cx;
        int icon = d->images[LVSIL_SMALL] ? 16 : 0;
        int state = ((d->exStyle & LVS_EX_CHECKBOXES) || d->images[LVSIL_STATE]) ? 16 : 0;
        if (code == LVIR_ICON) {
          out.left = state;
          out.right = state + icon;
        } else if (code == LVIR_LABEL) {
          out.left = state + icon;
          out.right = first;
        }
      }
      *r = out;
      // The columns were laid out from 0, so the sideways scroll is taken off at the end for each
      // kind of rectangle.
      r->left -= d->left;
      r->right -= d->left;
      return TRUE;
    }
    case LVM_HITTEST: case LVM_SUBITEMHITTEST: {
      LVHITTESTINFO* hi = (LVHITTESTINFO*)lp;
      if (!hi) return -1;
      int sub;
      hi->iItem = ItemAtPoint(h, hi->pt, &sub, &hi->flags);
      hi->iSubItem = hi->iItem >= 0 ? std::max(sub, 0) : 0;
      return hi->iItem;
    }
    case LVM_ENSUREVISIBLE: {
      int i = (int)wp;
      if (i < 0 || i >= n) return FALSE;
      RECT c = ZkClientRect(w);
      if (ViewType(h) != LVS_REPORT) {
        RECT b = CellRect(h, d, i, LVIR_BOUNDS);
        // Scrolls only as far as needed. The min keeps the left edge visible when the cell is
        // wider than the window: with a client width of 100 and a cell from 80 to 220 the origin
        // moves by 80, not by 120. The vertical case works in the same way.
        if (b.left < 0) d->org.x += b.left;
        else if (b.right > c.right) d->org.x += std::min<int>(b.right - c.right, b.left);
        if (b.top < 0) d->org.y += b.top;
        else if (b.bottom > c.bottom) d->org.y += std::min<int>(b.bottom - c.bottom, b.top);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
      }
      // Counts whole rows only. With 10 rows per page and top 0, item 12 sets top to 3, which
      // makes it the last full row.
      int per = std::max(1, (c.bottom - HeaderH(h)) / RowH(h));
      if (i < d->top) d->top = i;
      else if (i >= d->top + per) d->top = i - per + 1;
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      return d->top;
    case LVM_GETCOUNTPERPAGE: {
      RECT c = ZkClientRect(w);
      if (IconLike(h)) return n;  // every item counts, as the system answers for icon views
      if (ViewType(h) == LVS_LIST) {
        SIZE cell = CellSize(h, d);
        return std::max<int>(1, c.bottom / std::max<LONG>(1, cell.cy)) * std::max<int>(1, c.right / std::max<LONG>(1, cell.cx));
      }
      return std::max(0, (c.bottom - HeaderH(h)) / RowH(h));
    }
    case LVM_SCROLL: {
      if (ViewType(h) != LVS_REPORT) {
        RECT all = ViewExtent(h, d), c = ZkClientRect(w);
        // The lower bound is applied last, so the origin falls back to 0 when the contents are
        // smaller than the window.
        d->org.x = std::max<int>(0, std::min<int>(d->org.x + (int)wp, all.right - c.right));
        d->org.y = std::max<int>(0, std::min<int>(d->org.y + (int)lp, all.bottom - c.bottom));
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
      }
      // The vertical distance is in pixels but report view moves by whole rows: 40 pixels at a row
      // height of 17 is 2 rows, and less than one row moves nothing. For an empty list the outer
      // max turns -1 into 0.
      d->top = std::max(0, std::min(n - 1, d->top + (int)lp / RowH(h)));
      // Sideways within the columns' width beyond the client area.
      int total = 0;
      for (int o : d->order) total += d->cols[o].cx;
      const int most = std::max(0, total - (int)ZkClientRect(w).right);
      d->left = std::max(0, std::min(most, d->left + (int)wp));
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETORIGIN:
      if (lp) *(POINT*)lp = ViewType(h) == LVS_REPORT ? POINT{0, 0} : d->org;
      return TRUE;
    case LVM_GETVIEWRECT:
      if (!lp) return FALSE;
      if (ViewType(h) != LVS_REPORT) {
        RECT all = ViewExtent(h, d);
        OffsetRect(&all, -d->org.x, -d->org.y);
        *(RECT*)lp = all;
      } else {
        *(RECT*)lp = RECT{0, 0, ZkClientRect(w).right, HeaderH(h) + n * RowH(h)};
      }
      return TRUE;
    case LVM_GETITEMPOSITION:
      if (!lp || (int)wp < 0 || (int)wp >= n) return FALSE;
      if (ViewType(h) != LVS_REPORT) {
        RECT b = CellRect(h, d, (int)wp, LVIR_BOUNDS);
        *(POINT*)lp = POINT{b.left, b.top};
      } else {
        *(POINT*)lp = POINT{0, HeaderH(h) + ((int)wp - d->top) * RowH(h)};
      }
      return TRUE;
    case LVM_SETITEMPOSITION: {
      // Only icon views keep an item where it is put; the others flow.
      int i = (int)wp;
      if (i < 0 || i >= n) return FALSE;
      if (IconLike(h) && !Owner(h)) {
        // The message gives client coordinates, and adding the origin makes the position
        // independent of scrolling: client (10, 20) with origin (0, 100) is stored as (10, 120).
        // LVM_GETITEMPOSITION subtracts the origin again through CellRect.
        d->items[i].pos = POINT{GET_X_LPARAM(lp) + d->org.x, GET_Y_LPARAM(lp) + d->org.y};
        d->items[i].placed = true;
      }
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_ARRANGE:
      if (!IconLike(h)) return FALSE;
      // Another code than left or top stores 0, which hands the direction back to the window
      // style. Clearing placed afterwards makes the items flow through the grid again.
      d->arrangeDir = (wp == LVA_ALIGNLEFT || wp == LVA_ALIGNTOP) ? (int)wp : 0;
      for (LvItem& it : d->items) it.placed = false;
      d->org = POINT{0, 0};
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_SETICONSPACING: {
      // The old size is taken before the change because the message returns the previous spacing.
      // An lParam of -1 goes back to the size derived from the images.
      SIZE old = CellSize(h, d);
      if ((int)lp == -1) d->spacing = SIZE{0, 0};
      else d->spacing = SIZE{(short)LOWORD(lp), (short)HIWORD(lp)};
      InvalidateRect(h, nullptr, TRUE);
      return MAKELONG(old.cx, old.cy);
    }
    case LVM_GETITEMSPACING: {
      SIZE c = CellSize(h, d);
      return MAKELONG(c.cx, c.cy);
    }
    case LVM_REDRAWITEMS: case LVM_UPDATE:
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case LVM_GETSTRINGWIDTHW:
      return lp ? (LRESULT)(wcslen((LPCWSTR)lp) * ((ZkFontHeight(w->font) * 6 + 6) / 13)) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = d->exStyle;
      // A mask of 0 means that every bit is replaced, which is how CListCtrl::SetExtendedStyle
      // uses it.
      DWORD mask = wp ? (DWORD)wp : 0xFFFFFFFF;
      d->exStyle = (old & ~mask) | ((DWORD)lp & mask);
      // Turning check boxes on gives the unchecked image to items without a state image. PutState
      // is used directly, so the owner gets no item change notifications for this.
      if ((d->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (int k = 0; k < n; ++k)
          if (!(StateOf(h, d, k) & LVIS_STATEIMAGEMASK)) PutState(h, d, k, StateOf(h, d, k) | INDEXTOSTATEIMAGEMASK(1));
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return d->exStyle;
    case LVM_SETIMAGELIST:
      return ZkSwapImageList(d->images, wp, lp);
    case LVM_GETIMAGELIST:
      return wp <= 2 ? (LRESULT)d->images[wp] : 0;
    case LVM_SETBKCOLOR: d->bk = (COLORREF)lp; return TRUE;
    case LVM_GETBKCOLOR: return d->bk;
    case LVM_SETTEXTCOLOR: d->text = (COLORREF)lp; return TRUE;
    case LVM_GETTEXTCOLOR: return d->text;
    case LVM_SETTEXTBKCOLOR: d->textBk = (COLORREF)lp; return TRUE;
    case LVM_GETTEXTBKCOLOR: return d->textBk;
    case LVM_SETCALLBACKMASK: d->callbackMask = (UINT)wp; return TRUE;
    case LVM_GETCALLBACKMASK: return d->callbackMask;
    case LVM_EDITLABELW:
      // A negative index cancels the running edit and opens none.
      if ((int)(INT_PTR)wp < 0) {
        if (d->edit) EndEdit(h, true);
        return 0;
      }
      SetFocus(h);
      return (LRESULT)BeginEdit(h, (int)wp);
    case LVM_GETEDITCONTROL:
      return (LRESULT)d->edit;
    case WM_NOTIFY: {
      NMHDR* hdr = (NMHDR*)lp;
      // A click on the header is passed to the owner as LVN_COLUMNCLICK with iItem -1 and the
      // column in iSubItem. Other header notifications end here.
      if (hdr && hdr->hwndFrom == d->header && hdr->code == HDN_ITEMCLICKW) {
        NMHEADERW* nh = (NMHEADERW*)lp;
        NMLISTVIEW nm{};
        nm.iItem = -1;
        nm.iSubItem = nh->iItem;
        ZkNotify(h, LVN_COLUMNCLICK, &nm.hdr);
      }
      return 0;
    }
    case WM_RBUTTONUP: case WM_GETDLGCODE: case WM_SETFOCUS: case WM_KILLFOCUS:
      return ZkItemViewMessage(h, msg);
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: {
      // A click elsewhere accepts the running edit. This happens before hit testing, because the
      // owner's handlers may change items or destroy the window.
      if (d->edit) EndEdit(h, false);
      SetFocus(h);
      if (!ZkWin(h)) return 0;
      d = D(h);
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      int sub;
      UINT flags;
      int i = ItemAtPoint(h, pt, &sub, &flags);
      bool right = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK;
      bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
      bool multi = !(ZkWin(h)->style & LVS_SINGLESEL);
      // A left click on the check box toggles it and leaves selection and focus alone. Image 2
      // goes back to 1, other values become 2.
      if (i >= 0 && !right && (flags & LVHT_ONITEMSTATEICON) && (d->exStyle & LVS_EX_CHECKBOXES)) {
        UINT s = StateOf(h, d, i);
        UINT img = (s & LVIS_STATEIMAGEMASK) >> 12;
        ChangeState(h, i, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      } else if (i >= 0) {
        // Ctrl+click toggles the selection of this item only, gives it the focus and makes it the
        // new mark.
        if (multi && GetKeyState(VK_CONTROL) < 0 && !right) {
          ChangeState(h, i, (StateOf(h, d, i) & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
                      LVIS_SELECTED | LVIS_FOCUSED);
          if ((d = D(h))) d->mark = i;
        } else if (multi && GetKeyState(VK_SHIFT) < 0 && d->mark >= 0 && !right) {
          // Shift+click selects the range between mark and item and deselects the rest. The mark
          // stays, so further clicks extend from the same anchor: with mark 2, a click on 5
          // selects 2 to 5 and a following click on 1 selects 1 to 2.
          int a = std::min(i, d->mark), b = std::max(i, d->mark);
          for (int k = 0; k < Count(h, d); ++k) ChangeState(h, k, (k >= a && k <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
          ChangeState(h, i, LVIS_FOCUSED, LVIS_FOCUSED);
        } else if (!(right && (StateOf(h, d, i) & LVIS_SELECTED))) {
          SelectOnly(h, i);
        }
      } else if (!right || !multi) {
        if (!(ZkWin(h)->style & LVS_SINGLESEL) || true) SelectOnly(h, -1);
      }
      if (!ZkWin(h)) return 0;
      NMITEMACTIVATE nm{};
      nm.iItem = i;
      nm.iSubItem = i >= 0 ? std::max(sub, 0) : 0;
      nm.ptAction = pt;
      nm.lParam = (i >= 0 && !Owner(h)) ? D(h)->items[i].lParam : 0;
      nm.uKeyFlags = (GetKeyState(VK_CONTROL) < 0 ? 0x0001 : 0) | (GetKeyState(VK_SHIFT) < 0 ? 0x0002 : 0);
      // Sent for empty space too, with iItem -1. A left double click on an item is followed by
      // LVN_ITEMACTIVATE, and a right click by the context menu request; both are skipped if the
      // handler destroyed the window.
      ZkNotify(h, right ? (dbl ? NM_RDBLCLK : NM_RCLICK) : (dbl ? NM_DBLCLK : NM_CLICK), &nm.hdr);
      if (dbl && !right && i >= 0 && ZkWin(h)) {
        NMITEMACTIVATE act = nm;
        ZkNotify(h, LVN_ITEMACTIVATE, &act.hdr);
      }
      if (right && ZkWin(h)) ZkAskContextMenu(h, pt);
      return 0;
    }
    case WM_KEYDOWN: {
      if (!ZkTellKeyDown<NMLVKEYDOWN>(h, LVN_KEYDOWN, wp)) return 0;
      // The owner has just handled LVN_KEYDOWN and may have changed the items, so pointer and
      // count are read again.
      d = D(h);
      n = Count(h, d);
      // Navigation starts from the focused item; -1 means that no item has the focus.
      int cur = -1;
      for (int k = 0; k < n; ++k)
        if (StateOf(h, d, k) & LVIS_FOCUSED) cur = k;
      int i = cur;
      RECT c = ZkClientRect(w);
      int per = std::max(1, (c.bottom - HeaderH(h)) / RowH(h));
      int across = 0;  // items between a cell and the next one across (0: no sideways step)
      if (ViewType(h) != LVS_REPORT) {
        SIZE cell = CellSize(h, d);
        bool down = FlowsDown(h, d);
        // Uses the same division as ItemOrigin, so a key step matches the layout on screen. A page
        // step in these views is one full line of items.
        int inLine = down ? std::max<int>(1, c.bottom / std::max<LONG>(1, cell.cy))
                          : std::max<int>(1, c.right / std::max<LONG>(1, cell.cx));
        per = inLine;
        across = inLine;
        if (!down) {
          // rows: up and down move by a row, left and right by one
          if (wp == VK_UP || wp == VK_DOWN) {
            // A step by a whole row that would leave the list stays put: with 4 per row and 10
            // items, Down from 7 would be 11 and does nothing, while Up goes to 3. Without a
            // focused item the first one is taken.
            i = wp == VK_UP ? (cur - inLine >= 0 ? cur - inLine : cur) : (cur + inLine < n ? cur + inLine : cur);
            if (cur < 0) i = 0;
            if (n == 0 || i == cur) return 0;
            SelectOnly(h, i);
            ZkSend(h, LVM_ENSUREVISIBLE, (WPARAM)i, FALSE);
            return 0;
          }
          across = 1;
        }
      }
      switch (wp) {
        case VK_UP: i = std::max(0, cur - 1); break;
        case VK_DOWN: i = std::min(n - 1, cur + 1); break;
        case VK_LEFT:
          if (!across) return 0;
          i = cur - across >= 0 ? cur - across : cur;
          if (cur < 0) i = 0;
          break;
        case VK_RIGHT:
          if (!across) return 0;
          i = cur + across < n ? cur + across : cur;
          if (cur < 0) i = 0;
          break;
        case VK_HOME: i = 0; break;
        case VK_END: i = n - 1; break;
        case VK_PRIOR: i = std::max(0, cur - per); break;
        case VK_NEXT: i = std::min(n - 1, cur + per); break;
        case VK_SPACE:
          if (cur >= 0 && (d->exStyle & LVS_EX_CHECKBOXES)) {
            UINT img = (StateOf(h, d, cur) & LVIS_STATEIMAGEMASK) >> 12;
            ChangeState(h, cur, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
          }
          return 0;
        case VK_RETURN: {
          NMHDR nm{};
          ZkNotify(h, NM_RETURN, &nm);
          return 0;
        }
        case VK_F2:
          if ((ZkWin(h)->style & LVS_EDITLABELS) && cur >= 0) BeginEdit(h, cur);
          return 0;
        default:
          return 0;
      }
      // Covers the empty list, where some keys compute -1 or 0, and a step that ends on the
      // current item. Otherwise the keyboard moves a single selection, whatever modifier keys are
      // held.
      if (n == 0 || i == cur) return 0;
      SelectOnly(h, i);
      ZkSend(h, LVM_ENSUREVISIBLE, (WPARAM)i, FALSE);
      return 0;
    }
    case WM_CHAR: {
      // type-ahead on the first column
      int cur = -1;
      for (int k = 0; k < n; ++k)
        if (StateOf(h, d, k) & LVIS_FOCUSED) cur = k;
      // The search begins after the focused item and ends with that item itself, so repeating a
      // letter cycles through the matches: with 4 items and focus on 2 the order is 3, 0, 1, 2.
      // Each character is matched alone, not joined to earlier ones.
      for (int k = 1; k <= n; ++k) {
        int i = (cur + k) % n;
        if (ZkStartsNoCase(ItemText(h, d, i, 0), std::wstring(1, (wchar_t)wp))) {
          SelectOnly(h, i);
          break;
        }
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // the system's lines a notch; a list view flows sideways, so it turns that way
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      // Only whole notches count; the division drops a smaller movement and it is not saved up.
      const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
      if (!notches) return 0;
      const SIZE cell = CellSize(h, d);
      const RECT c = ZkClientRect(w);
      const int step = ViewType(h) == LVS_REPORT ? RowH(h) : std::max<int>(1, cell.cy);
      // The system setting of -1 means a page per notch, which is taken as the window height less
      // one row, but at least one row. With 3 lines and rows of 17 a notch is 51 pixels, which
      // LVM_SCROLL turns back into 3 rows. The signs below are reversed because a positive delta
      // scrolls up.
      const int by = lines == (UINT)-1 ? std::max(step, (int)c.bottom - step) : (int)lines * step;
      if (ViewType(h) == LVS_LIST) ZkSend(h, LVM_SCROLL, (WPARAM)(-notches * std::max<int>(1, cell.cx)), 0);
      else ZkSend(h, LVM_SCROLL, 0, (LPARAM)(-notches * by));
      return 0;
    }
    case WM_DESTROY:
      // The edit is closed before the items go. Deleting through the message sends the
      // LVN_DELETEITEM notifications, so the owner can release its item data when the window is
      // destroyed without being emptied first.
      if (d->edit) EndEdit(h, true);
      if (ZkWin(h)) ZkSend(h, LVM_DELETEALLITEMS, 0, 0);
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// The static object registers the window class with its procedure and a factory for the wrapper
// object. CS_DBLCLKS is required, since without it the window receives no double-click messages
// and LVN_ITEMACTIVATE would not be sent.
static ZkClassReg s_lvReg(WC_LISTVIEWW, ZkListViewProc, CS_DBLCLKS, [] { return (CWnd*)new CListCtrl(); });

// --- CListCtrl ------------------------------------------------------------------------------------
BOOL CListCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(WC_LISTVIEWW, nullptr, s, r, p, id); }
COLORREF CListCtrl::GetBkColor() const { return (COLORREF)SendMessage(LVM_GETBKCOLOR); }
BOOL CListCtrl::SetBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETBKCOLOR, 0, (LPARAM)c); }
COLORREF CListCtrl::GetTextColor() const { return (COLORREF)SendMessage(LVM_GETTEXTCOLOR); }
BOOL CListCtrl::SetTextColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTCOLOR, 0, (LPARAM)c); }
COLORREF CListCtrl::GetTextBkColor() const { return (COLORREF)SendMessage(LVM_GETTEXTBKCOLOR); }
BOOL CListCtrl::SetTextBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTBKCOLOR, 0, (LPARAM)c); }
CImageList* CListCtrl::GetImageList(int n) const {
  return CImageList::FromHandle((HIMAGELIST)SendMessage(LVM_GETIMAGELIST, (WPARAM)n));
}
CImageList* CListCtrl::SetImageList(CImageList* p, int n) {
  return CImageList::FromHandle((HIMAGELIST)SendMessage(LVM_SETIMAGELIST, (WPARAM)n, (LPARAM)(p ? p->GetSafeHandle() : nullptr)));
}
int CListCtrl::GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
BOOL CListCtrl::SetItemCount(int n) { return (BOOL)SendMessage(LVM_SETITEMCOUNT, (WPARAM)n); }
BOOL CListCtrl::GetItem(LVITEM* p) const { return (BOOL)SendMessage(LVM_GETITEMW, 0, (LPARAM)p); }
BOOL CListCtrl::SetItem(const LVITEM* p) { return (BOOL)SendMessage(LVM_SETITEMW, 0, (LPARAM)p); }
BOOL CListCtrl::SetItem(int i, int sub, UINT mask, LPCTSTR text, int image, UINT state, UINT smask, LPARAM lp) {
  LVITEM it{};
  it.mask = mask;
  it.iItem = i;
  it.iSubItem = sub;
  ZkPutItemFields(it, text, image, state, smask, lp);
  return SetItem(&it);
}
UINT CListCtrl::GetCallbackMask() const { return (UINT)SendMessage(LVM_GETCALLBACKMASK); }
BOOL CListCtrl::SetCallbackMask(UINT m) { return (BOOL)SendMessage(LVM_SETCALLBACKMASK, m); }
int CListCtrl::GetNextItem(int i, int f) const { return (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)(INT_PTR)i, MAKELPARAM(f, 0)); }
// A position is the item index plus 1, so that item 0 gives 1 and a failed search (-1) gives null.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  return (POSITION)(INT_PTR)(1 + GetNextItem(-1, LVNI_SELECTED));
}
// Returns the item that pos stands for and moves pos on to the next selected one. That next index
// is fixed now, so inserting or deleting items inside the loop makes it stale. The caller must
// test pos first: a null position would return -1 and start over.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int i = (int)(INT_PTR)pos - 1;
  pos = (POSITION)(INT_PTR)(1 + GetNextItem(i, LVNI_SELECTED));
  return i;
}
BOOL CListCtrl::GetItemRect(int i, LPRECT r, UINT code) const {
  // The requested LVIR_ code travels in the left field of the caller's rectangle, so r must not be
  // null.
  r->left = (LONG)code;
  return (BOOL)SendMessage(LVM_GETITEMRECT, (WPARAM)i, (LPARAM)r);
}
BOOL CListCtrl::GetSubItemRect(int i, int sub, int area, CRect& ref) {
  RECT r{area, sub, 0, 0};
  BOOL ok = (BOOL)SendMessage(LVM_GETSUBITEMRECT, (WPARAM)i, (LPARAM)&r);
  // Assigned even when the call fails; ref then holds the input values and not a rectangle, so the
  // result has to be checked.
  ref = r;
  return ok;
}
BOOL CListCtrl::GetItemPosition(int i, LPPOINT p) const { return (BOOL)SendMessage(LVM_GETITEMPOSITION, (WPARAM)i, (LPARAM)p); }
// Each coordinate is packed into 16 bits, which limits it to -32768 to 32767.
BOOL CListCtrl::SetItemPosition(int i, POINT pt) { return (BOOL)SendMessage(LVM_SETITEMPOSITION, (WPARAM)i, MAKELPARAM(pt.x, pt.y)); }
int CListCtrl::GetStringWidth(LPCTSTR s) const { return (int)SendMessage(LVM_GETSTRINGWIDTHW, 0, (LPARAM)s); }
CEdit* CListCtrl::GetEditControl() const { return (CEdit*)CWnd::FromHandle((HWND)SendMessage(LVM_GETEDITCONTROL)); }
BOOL CListCtrl::GetColumn(int i, LVCOLUMN* p) const { return (BOOL)SendMessage(LVM_GETCOLUMNW, (WPARAM)i, (LPARAM)p); }
BOOL CListCtrl::SetColumn(int i, const LVCOLUMN* p) { return (BOOL)SendMessage(LVM_SETCOLUMNW, (WPARAM)i, (LPARAM)p); }
int CListCtrl::GetColumnWidth(int i) const { return (int)SendMessage(LVM_GETCOLUMNWIDTH, (WPARAM)i); }
BOOL CListCtrl::SetColumnWidth(int i, int cx) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)i, MAKELPARAM(cx, 0)); }
BOOL CListCtrl::GetColumnOrderArray(LPINT p, int n) {
  // A negative n asks for all columns, counted by the header. Without a header that count is 0 and
  // nothing is copied. The array needs room for that many entries.
  if (n < 0) n = GetHeaderCtrl() ? GetHeaderCtrl()->GetItemCount() : 0;
  return (BOOL)SendMessage(LVM_GETCOLUMNORDERARRAY, (WPARAM)n, (LPARAM)p);
}
BOOL CListCtrl::SetColumnOrderArray(int n, LPINT p) { return (BOOL)SendMessage(LVM_SETCOLUMNORDERARRAY, (WPARAM)n, (LPARAM)p); }
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const { return (CHeaderCtrl*)CWnd::FromHandle((HWND)SendMessage(LVM_GETHEADER)); }
int CListCtrl::GetTopIndex() const { return (int)SendMessage(LVM_GETTOPINDEX); }
int CListCtrl::GetCountPerPage() const { return (int)SendMessage(LVM_GETCOUNTPERPAGE); }
BOOL CListCtrl::GetOrigin(LPPOINT p) const { return (BOOL)SendMessage(LVM_GETORIGIN, 0, (LPARAM)p); }
BOOL CListCtrl::SetItemState(int i, LVITEM* p) { return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)(INT_PTR)i, (LPARAM)p); }
BOOL CListCtrl::SetItemState(int i, UINT s, UINT m) {
  LVITEM it{};
  it.state = s;
  it.stateMask = m;
  return SetItemState(i, &it);
}
UINT CListCtrl::GetItemState(int i, UINT m) const { return (UINT)SendMessage(LVM_GETITEMSTATE, (WPARAM)i, (LPARAM)m); }
CString CListCtrl::GetItemText(int i, int sub) const {
  wchar_t buf[4096];
  LVITEM it{};
  it.iSubItem = sub;
  it.pszText = buf;
  it.cchTextMax = 4096;
  // Makes the result an empty string when the index is out of range, since the message then leaves
  // the buffer alone. Longer texts are cut to the buffer.
  buf[0] = 0;
  SendMessage(LVM_GETITEMTEXTW, (WPARAM)i, (LPARAM)&it);
  return CString(buf);
}
int CListCtrl::GetItemText(int i, int sub, LPTSTR s, int n) const {
  LVITEM it{};
  it.iSubItem = sub;
  it.pszText = s;
  it.cchTextMax = n;
  return (int)SendMessage(LVM_GETITEMTEXTW, (WPARAM)i, (LPARAM)&it);
}
BOOL CListCtrl::SetItemText(int i, int sub, LPCTSTR s) {
  LVITEM it{};
  it.iSubItem = sub;
  it.pszText = (LPTSTR)s;
  return (BOOL)SendMessage(LVM_SETITEMTEXTW, (WPARAM)i, (LPARAM)&it);
}
// The structure starts out zeroed, so a bad index and an owner-data list both yield 0, which
// cannot be told apart from stored data of 0.
DWORD_PTR CListCtrl::GetItemData(int i) const {
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = i;
  GetItem(&it);
  return (DWORD_PTR)it.lParam;
}
BOOL CListCtrl::SetItemData(int i, DWORD_PTR v) { return SetItem(i, 0, LVIF_PARAM, nullptr, 0, 0, 0, (LPARAM)v); }
UINT CListCtrl::GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
int CListCtrl::GetSelectionMark() const { return (int)SendMessage(LVM_GETSELECTIONMARK); }
int CListCtrl::SetSelectionMark(int i) { return (int)SendMessage(LVM_SETSELECTIONMARK, 0, (LPARAM)i); }
DWORD CListCtrl::GetExtendedStyle() const { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
DWORD CListCtrl::SetExtendedStyle(DWORD s) { return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)s); }
// State image 2 is checked and gives 2 - 1 = 1. Image 1 gives 0, and no image wraps around to the
// largest unsigned value, so both count as unchecked.
BOOL CListCtrl::GetCheck(int i) const { return ((GetItemState(i, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
BOOL CListCtrl::SetCheck(int i, BOOL f) { return SetItemState(i, INDEXTOSTATEIMAGEMASK(f ? 2 : 1), LVIS_STATEIMAGEMASK); }
BOOL CListCtrl::GetViewRect(LPRECT r) const { return (BOOL)SendMessage(LVM_GETVIEWRECT, 0, (LPARAM)r); }
int CListCtrl::InsertItem(const LVITEM* p) { return (int)SendMessage(LVM_INSERTITEMW, 0, (LPARAM)p); }
int CListCtrl::InsertItem(int i, LPCTSTR s) { return InsertItem(LVIF_TEXT, i, s, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int i, LPCTSTR s, int img) { return InsertItem(LVIF_TEXT | LVIF_IMAGE, i, s, 0, 0, img, 0); }
// The shorter overloads end up here. iSubItem stays 0 from the initialisation, as LVM_INSERTITEMW
// requires; fields whose bit is missing in mask are ignored.
int CListCtrl::InsertItem(UINT mask, int i, LPCTSTR s, UINT st, UINT sm, int img, LPARAM lp) {
  LVITEM it{};
  it.mask = mask;
  it.iItem = i;
  it.pszText = (LPTSTR)s;
  it.state = st;
  it.stateMask = sm;
  it.iImage = img;
  it.lParam = lp;
  return InsertItem(&it);
}
BOOL CListCtrl::DeleteItem(int i) { return (BOOL)SendMessage(LVM_DELETEITEM, (WPARAM)i); }
BOOL CListCtrl::DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
// The item given as start is not searched itself; -1 searches from the beginning.
int CListCtrl::FindItem(LVFINDINFO* p, int start) const { return (int)SendMessage(LVM_FINDITEMW, (WPARAM)(INT_PTR)start, (LPARAM)p); }
int CListCtrl::HitTest(LVHITTESTINFO* p) const { return (int)SendMessage(LVM_HITTEST, 0, (LPARAM)p); }
int CListCtrl::HitTest(CPoint pt, UINT* f) const {
  return ZkHitTestAt<LVHITTESTINFO>(pt, f, [this](LVHITTESTINFO* p) { return HitTest(p); });
}
int CListCtrl::SubItemHitTest(LPLVHITTESTINFO p) { return (int)SendMessage(LVM_SUBITEMHITTEST, 0, (LPARAM)p); }
BOOL CListCtrl::EnsureVisible(int i, BOOL b) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)i, b); }
BOOL CListCtrl::Scroll(CSize s) { return (BOOL)SendMessage(LVM_SCROLL, (WPARAM)s.cx, (LPARAM)s.cy); }
BOOL CListCtrl::RedrawItems(int a, int b) { return (BOOL)SendMessage(LVM_REDRAWITEMS, (WPARAM)a, (LPARAM)b); }
BOOL CListCtrl::Arrange(UINT c) { return (BOOL)SendMessage(LVM_ARRANGE, c); }
CEdit* CListCtrl::EditLabel(int i) { return (CEdit*)CWnd::FromHandle((HWND)SendMessage(LVM_EDITLABELW, (WPARAM)(INT_PTR)i)); }
int CListCtrl::InsertColumn(int i, const LVCOLUMN* p) { return (int)SendMessage(LVM_INSERTCOLUMNW, (WPARAM)i, (LPARAM)p); }
int CListCtrl::InsertColumn(int i, LPCTSTR head, int fmt, int cx, int sub) {
  LVCOLUMN c{};
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = (LPTSTR)head;
  c.fmt = fmt;
  // For width and sub-item -1 means not given. The mask bit is then left out and the handler falls
  // back to a width of 60 and to the insertion index as sub-item.
  if (cx != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = cx;
  }
  if (sub != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = sub;
  }
  return InsertColumn(i, &c);
}
BOOL CListCtrl::DeleteColumn(int i) { return (BOOL)SendMessage(LVM_DELETECOLUMN, (WPARAM)i); }
BOOL CListCtrl::Update(int i) { return (BOOL)SendMessage(LVM_UPDATE, (WPARAM)i); }
// The caller's data goes into wParam and the comparison function into lParam. The function
// receives the two lParam values here and the two item indexes in SortItemsEx.
BOOL CListCtrl::SortItems(PFNLVCOMPARE fn, DWORD_PTR data) { return (BOOL)SendMessage(LVM_SORTITEMS, (WPARAM)data, (LPARAM)fn); }
BOOL CListCtrl::SortItemsEx(PFNLVCOMPARE fn, DWORD_PTR data) { return (BOOL)SendMessage(LVM_SORTITEMSEX, (WPARAM)data, (LPARAM)fn); }
// Does nothing by default. A derived class that uses LVS_OWNERDRAWFIXED overrides it to paint a
// row; OnChildNotify calls it when the parent hands back WM_DRAWITEM.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CListCtrl::OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  if (m != WM_DRAWITEM) return CWnd::OnChildNotify(m, w, l, r);
  DrawItem((LPDRAWITEMSTRUCT)l);
  return TRUE;
}

// Simulates a user's click on the label of item i. The point is 3 pixels into the label at half
// its height, which in report view lies beyond the check box area, so the click selects and does
// not toggle. The item is not scrolled into view first. Nothing happens for a bad window or index.
void ZkListClickItem(HWND hList, int i, UINT mods, BOOL bDouble) {
  RECT r{LVIR_LABEL, 0, 0, 0};
  if (!ZkWin(hList) || !::SendMessageW(hList, LVM_GETITEMRECT, (WPARAM)i, (LPARAM)&r)) return;
  // The mouse handler reads the modifiers with GetKeyState, so the keys must be down before the
  // click and are released after it, in reverse order.
  if (mods & MK_CONTROL) ZkKeyDown(VK_CONTROL);
  if (mods & MK_SHIFT) ZkKeyDown(VK_SHIFT);
  int x = r.left + 3, y = (r.top + r.bottom) / 2;
  if (bDouble)
    ZkDoubleClick(hList, x, y);
  else
    ZkClick(hList, x, y);
  if (mods & MK_SHIFT) ZkKeyUp(VK_SHIFT);
  if (mods & MK_CONTROL) ZkKeyUp(VK_CONTROL);
}

// Clicks the first item whose column 0 text equals lpszText, ignoring case; the search starts at
// -1 and so includes item 0. Returns FALSE without clicking for a null text or when no item
// matches.
BOOL ZkListClickItem(HWND hList, LPCTSTR lpszText, UINT mods, BOOL bDouble) {
  LVFINDINFOW f{};
  f.flags = LVFI_STRING;
  f.psz = lpszText;
  int i = lpszText ? (int)::SendMessageW(hList, LVM_FINDITEMW, (WPARAM)-1, (LPARAM)&f) : -1;
  if (i < 0) return FALSE;
  ZkListClickItem(hList, i, mods, bDouble);
  return TRUE;
}
