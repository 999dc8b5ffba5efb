// The tree control: items with data, images, state and check boxes,
// expanding (with Windows' once-only notifications for TVM_EXPAND),
// selection, callbacks for text / image / children, sorting, label editing
// and the TVN_* / NM_* notifications.
#include "wndimpl.h"
#include <wndscale.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>

// Implements the tree control as a window procedure over a tree of heap nodes, with the CTreeCtrl
// methods as thin wrappers that send it TVM_ messages. Each message looks up the per-window data,
// checks the item handle against the set of live nodes, and works on the flat list of rows that
// the expanded branches yield. Selection, expanding, deleting and label editing notify the parent,
// whose handler may change the tree or destroy the window, so window, data and nodes are looked up
// again after such a call. Changes made by messages queue one scroll bar update instead of
// measuring the rows each time.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

// One tree item. Its address doubles as the HTREEITEM given to callers, so a node must stay at the
// same address for as long as it lives.
struct Node {
  std::wstring text;
  // When set, text is not used and the parent is asked for the label each time it is needed, until
  // a reply with TVIF_DI_SETITEM, a set text or an accepted edit clears it.
  bool cbText = false;
  int image = 0, selImage = 0;
  bool cbImage = false;
  int children = 0;  // TVIF_CHILDREN value; I_CHILDRENCALLBACK asks
  // Tells a children value of 0 that a caller gave from one that was never given. It counts only
  // while kids is empty, because real children take precedence.
  bool childrenSet = false;
  LPARAM lParam = 0;
  // TVIS_ flags, with the state image index in bits 12 to 15. TVIS_SELECTED is kept in step with
  // the caret by Select, TVIS_EXPANDED decides whether the kids are rows.
  UINT state = 0;
  // Null only for the hidden root. Loops that climb the tree test p->parent to stop before the
  // root, so that it is not treated as an item.
  Node* parent = nullptr;
  std::vector<Node*> kids;
};

// Per-window state. Nodes are owned through live, and the other Node pointers here are plain
// references that must be cleared or moved before their node is deleted.
struct TvData : ZkCtlData {
  // Hidden parent of the top-level items. It is held by value and is not in live, so it is neither
  // counted, nor deleted with the nodes, nor accepted as a handle by N.
  Node root;
  // Holds every inserted node that has not been deleted. It serves as the owner list for the
  // destructor, the item count, and the test of whether a handle is still valid.
  std::set<Node*> live;
  Node* caret = nullptr;
  Node* drop = nullptr;
  // The top row is kept as a node and not as an index, so rows inserted or removed above it do not
  // shift what the user sees.
  Node* firstVisible = nullptr;
  // Indexed by the TVSIL_ values: 0 is the normal list and 2 the state list.
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
  int indent = ZkScreenFromLogical(19);  // 19 pixels at 96 dots an inch
  // 0 means automatic, in which case RowH derives the height from the font and the images.
  int itemHeight = 0;
  int scrollX = 0;  // pixels scrolled out of view on the left
  COLORREF bk = (COLORREF)-1, text = (COLORREF)-1;
  HWND edit = nullptr;
  // The node whose label is being edited. DeleteNode clears it, so the end of an edit must cope
  // with null.
  Node* editNode = nullptr;
  bool ending = false;
  // Set while a sync message is in the queue, so that inserting a thousand items posts one message
  // and not a thousand.
  bool syncPosted = false;  // the bar is brought up to date once the changes are done
  ~TvData() override {
    for (Node* n : live) delete n;
  }
};

TvData* D(HWND h) { return ZkData<TvData>(h); }
HTREEITEM H(Node* n) { return (HTREEITEM)n; }

// Turns a caller's handle into a node, or null if it is unknown, deleted, null or TVI_ROOT. The
// pointer is looked up in the set before anything reads through it, so a stale handle is not
// dereferenced.
Node* N(TvData* d, HTREEITEM h) {
  Node* n = (Node*)h;
  return d->live.count(n) ? n : nullptr;
}


// Fills the item half of a notification with handle, state and data. A null node gives a null
// handle with zeros, which is how no old or no new selection is reported.
void Fill(TvData*, Node* n, TVITEMW& it) {
  it.hItem = H(n);
  it.state = n ? n->state : 0;
  it.lParam = n ? n->lParam : 0;
  it.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  it.stateMask = 0xFFFF;
}

// Asks the parent for callback fields (TVN_GETDISPINFO); TVIF_DI_SETITEM keeps them.
void DispInfo(HWND h, Node* n, UINT mask, std::wstring* text, int* image, int* children) {
  // The parent may write into this buffer or point pszText at a string of its own. For that reason
  // the text is read back through di.item.pszText and not from buf.
  wchar_t buf[1024] = {0};
  NMTVDISPINFOW di{};
  di.item.mask = mask;
  di.item.hItem = H(n);
  di.item.state = n->state;
  di.item.lParam = n->lParam;
  di.item.pszText = buf;
  di.item.cchTextMax = 1024;
  di.item.iImage = n->image;
  di.item.iSelectedImage = n->selImage;
  ZkNotify(h, TVN_GETDISPINFOW, &di.hdr);
  if (text) *text = di.item.pszText ? di.item.pszText : L"";
  // One image comes back, chosen by the node's selected flag: the selected image for a selected
  // item, the normal image otherwise.
  if (image) *image = (n->state & TVIS_SELECTED) ? di.item.iSelectedImage : di.item.iImage;
  if (children) *children = di.item.cChildren;
  // Storing the text also clears cbText, so later calls to Text return the stored string without
  // asking again. A stored children value likewise replaces I_CHILDRENCALLBACK.
  if (di.item.mask & TVIF_DI_SETITEM) {
    if ((mask & TVIF_TEXT) && text) {
      n->text = *text;
      n->cbText = false;
    }
    if (mask & TVIF_CHILDREN) {
      n->children = di.item.cChildren;
    }
  }
}

// Returns the label, asking the parent if it is a callback text. That sends a notification, so
// measuring, comparing or hit testing labels can run the parent's code.
std::wstring Text(HWND h, Node* n) {
  if (!n->cbText) return n->text;
  std::wstring t;
  DispInfo(h, n, TVIF_TEXT, &t, nullptr, nullptr);
  return t;
}

// Real kids win over the children value. Without kids, a given value decides, and
// I_CHILDRENCALLBACK asks the parent, so an item can show as expandable before its children have
// been inserted.
bool HasKids(HWND h, Node* n) {
  if (!n->kids.empty()) return true;
  if (n->childrenSet) {
    if (n->children == I_CHILDRENCALLBACK) {
      int c = 0;
      DispInfo(h, n, TVIF_CHILDREN, nullptr, nullptr, &c);
      return c != 0;
    }
    return n->children != 0;
  }
  return false;
}

// Appends the rows below n in display order, depth first, going only into expanded nodes. The
// position in the result is the row number used for painting positions, hit tests and scrolling; n
// itself is not added.
void Visible(Node* n, std::vector<Node*>& out) {
  for (Node* k : n->kids) {
    out.push_back(k);
    if (k->state & TVIS_EXPANDED) Visible(k, out);
  }
}

// Depth without the hidden root: a top-level item gives 0, its child 1. The loop stops at the root
// because the root has no parent.
int Level(Node* n) {
  int l = 0;
  for (Node* p = n->parent; p && p->parent; p = p->parent) ++l;
  return l;
}

// The label's width: its text in the tree's font, as the painter draws it,
// with the margin the painter leaves before the text.
int LabelW(HWND h, Node* n) { return ZkControlTextWidth(h, Text(h, n)) + 6; }

// The normal images' size, the image list's own (0 x 0 without one): what stands left of a label.
SIZE ImageSize(const TvData* d) {
  int cx = 0, cy = 0;
  if (d->images[TVSIL_NORMAL]) ImageList_GetIconSize(d->images[TVSIL_NORMAL], &cx, &cy);
  return SIZE{cx, cy};
}
// A row holds its text and its image, whichever is higher.
int RowH(HWND h, TvData* d) {
  // A height that was set wins outright. Otherwise a font height of 16 with 16 pixel images gives
  // max(19, 16) = 19, and with 32 pixel images 32.
  return d->itemHeight ? d->itemHeight : std::max<int>(ZkFontHeight(ZkWin(h)->font) + 3, ImageSize(d).cy);
}

// Rows came or went: the bar follows once the changes are done, outside
// any painting (a bar shown changes the window's frame).
UINT SyncMessage() {
  // Registered once per process. The number is known only at run time, so it cannot be a case
  // label and the window procedure tests it before its switch.
  static const UINT m = RegisterWindowMessageW(L"ZkTreeScrollSync");
  return m;
}
void QueueSync(HWND h) {
  TvData* d = D(h);
  // Does nothing when a sync is already queued. The window procedure clears the flag before it
  // syncs, so a change made during the sync can queue another.
  if (!d || d->syncPosted) return;
  d->syncPosted = true;
  PostMessageW(h, SyncMessage(), 0, 0);
}

void SyncScroll(HWND h);

// Selection with TVN_SELCHANGING (which may refuse) and TVN_SELCHANGED.
bool Select(HWND h, Node* n, UINT action) {
  TvData* d = D(h);
  Node* old = d->caret;
  if (old == n) return true;
  NMTREEVIEWW nm{};
  nm.action = action;
  Fill(d, old, nm.itemOld);
  Fill(d, n, nm.itemNew);
  if (ZkNotify(h, TVN_SELCHANGINGW, &nm.hdr)) return false;
  // The handler may have destroyed the window or deleted either node, so all are checked again
  // before any state is written.
  if (!ZkWin(h)) return false;
  d = D(h);
  if (n && !d->live.count(n)) return false;
  if (old && d->live.count(old)) old->state &= ~TVIS_SELECTED;
  d->caret = n;
  if (n) {
    n->state |= TVIS_SELECTED;
    // Expanding the ancestors here sets the flag directly: no TVN_ITEMEXPANDING is sent and
    // TVIS_EXPANDEDONCE is not set.
    for (Node* p = n->parent; p && p->parent; p = p->parent) p->state |= TVIS_EXPANDED;  // made visible
  }
  NMTREEVIEWW nm2{};
  nm2.action = action;
  // Filled again and not copied from nm, so that the states carry the changed selected flags, and
  // an old node that is gone is reported as empty.
  Fill(d, old && d->live.count(old) ? old : nullptr, nm2.itemOld);
  Fill(d, n, nm2.itemNew);
  ZkNotify(h, TVN_SELCHANGEDW, &nm2.hdr);
  InvalidateRect(h, nullptr, FALSE);
  return true;
}

// Expands or collapses; byUser: notifications always (else once, as TVM_EXPAND does).
bool Expand(HWND h, Node* n, UINT code, bool byUser) {
  TvData* d = D(h);
  if (!n) return false;
  // The low two bits hold the action (1 collapse, 2 expand, 3 toggle); TVE_COLLAPSERESET is a
  // separate flag tested on its own.
  UINT action = code & 3;
  bool expanded = (n->state & TVIS_EXPANDED) != 0;
  bool want = action == TVE_EXPAND ? true : action == TVE_COLLAPSE ? false : !expanded;
  if (want && !HasKids(h, n)) return false;
  // Decided before the state changes. A first programmed expand sets TVIS_EXPANDEDONCE below, and
  // reading the flag again afterwards would lose its TVN_ITEMEXPANDED.
  bool notify = byUser || !(n->state & TVIS_EXPANDEDONCE);
  // A collapse with reset goes on even if the item is already collapsed, since its children still
  // have to be removed. No expand notifications are sent in that case.
  if (want == expanded && !(code & TVE_COLLAPSERESET)) return false;
  if (notify && want != expanded) {
    NMTREEVIEWW nm{};
    nm.action = want ? TVE_EXPAND : TVE_COLLAPSE;
    Fill(d, n, nm.itemNew);
    // A parent that fills branches on demand inserts the children during this notification, so the
    // node and the window are checked again once it returns.
    if (ZkNotify(h, TVN_ITEMEXPANDINGW, &nm.hdr)) return false;
    if (!ZkWin(h)) return false;
    d = D(h);
    if (!d->live.count(n)) return false;
  }
  if (want) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else n->state &= ~TVIS_EXPANDED;
  if (!want && (code & TVE_COLLAPSERESET)) {
    // Clearing the flag makes the next programmed expand notify again, which lets the parent
    // refill the branch emptied below.
    n->state &= ~TVIS_EXPANDEDONCE;
    while (!n->kids.empty()) ::SendMessageW(h, TVM_DELETEITEM, 0, (LPARAM)H(n->kids.back()));
  }
  // a selection inside a collapsed branch moves to the branch
  if (!want && d->caret) {
    // Climbs from the caret's parent, not the caret itself, so collapsing the selected item leaves
    // the selection where it is.
    for (Node* p = d->caret->parent; p; p = p->parent)
      if (p == n) {
        Select(h, n, TVC_UNKNOWN);
        break;
      }
  }
  if (notify && want != expanded && ZkWin(h)) {
    NMTREEVIEWW nm{};
    nm.action = want ? TVE_EXPAND : TVE_COLLAPSE;
    Fill(D(h), n, nm.itemNew);
    ZkNotify(h, TVN_ITEMEXPANDEDW, &nm.hdr);
  }
  if (!ZkWin(h)) return true;
  InvalidateRect(h, nullptr, FALSE);
  // a user's expand shows its rows' bar at once; a program's waits for its other changes
  if (byUser) SyncScroll(h);
  else QueueSync(h);
  return true;
}

// Deletes n and everything under it, children before parents and the last child first, with one
// TVN_DELETEITEM for each. It does not touch the caret, so callers move or clear the selection
// beforehand.
void DeleteNode(HWND h, Node* n) {
  TvData* d = D(h);
  while (!n->kids.empty()) DeleteNode(h, n->kids.back());
  d = D(h);
  // Cleared before the notification, so an edit that ends while the handler runs no longer refers
  // to this node.
  if (d->editNode == n) d->editNode = nullptr;
  NMTREEVIEWW nm{};
  nm.action = 0;
  nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  nm.itemOld.hItem = H(n);
  nm.itemOld.lParam = n->lParam;
  // The node is still in live at this point, so the handler can query the item and release what
  // its lParam refers to.
  ZkNotify(h, TVN_DELETEITEMW, &nm.hdr);
  if (!ZkWin(h)) return;
  d = D(h);
  // All references are dropped before the delete: the parent's list, the drop target, the first
  // visible row and the live set. A new Node pointer in TvData needs the same treatment.
  auto& v = n->parent->kids;
  v.erase(std::remove(v.begin(), v.end(), n), v.end());
  if (d->drop == n) d->drop = nullptr;
  if (d->firstVisible == n) d->firstVisible = nullptr;
  d->live.erase(n);
  delete n;
}

// Finds the row under a client point and, if flags is given, which part of it was hit. It returns
// null outside the client area and below the last row.
Node* NodeAt(HWND h, POINT pt, UINT* flags) {
  TvData* d = D(h);
  std::vector<Node*> vis;
  Visible(&d->root, vis);
  RECT c = ZkClientRect(ZkWin(h));
  if (flags) *flags = TVHT_NOWHERE;
  if (pt.y < 0 || pt.y >= c.bottom || pt.x < 0 || pt.x >= c.right) {
    if (flags) *flags = pt.y < 0 ? TVHT_ABOVE : pt.y >= c.bottom ? TVHT_BELOW : pt.x < 0 ? TVHT_TOLEFT : TVHT_TORIGHT;
    return nullptr;
  }
  int first = 0;
  if (d->firstVisible) {
    auto it = std::find(vis.begin(), vis.end(), d->firstVisible);
    if (it != vis.end()) first = (int)(it - vis.begin());
  }
  // Row heights are uniform, so a division is enough. With rows 19 high and row 10 at the top, y =
  // 45 gives 10 + 2 = 12.
  int row = first + pt.y / RowH(h, d);
  if (row >= (int)vis.size()) return nullptr;
  Node* n = vis[row];
  if (flags) {
    DWORD st = ZkWin(h)->style;
    // The left edge of the item's content; the button takes the indent just before it. With an
    // indent of 19, lines at the root, level 1 and no scrolling, x is 38 and the button spans 19
    // to 37. State image, icon and label follow to the right. TVM_GETITEMRECT and RowsWidth use
    // the same layout and must change with it.
    int x = (Level(n) + ((st & TVS_LINESATROOT) ? 1 : 0)) * d->indent - d->scrollX;
    bool checks = (st & TVS_CHECKBOXES) || d->images[TVSIL_STATE];
    int stateW = checks ? 16 : 0;
    int imgW = ImageSize(d).cx;
    if (pt.x < x - d->indent + 4 && (st & TVS_HASBUTTONS) && x >= d->indent) *flags = TVHT_ONITEMINDENT;
    if (pt.x >= x - d->indent && pt.x < x && (st & TVS_HASBUTTONS)) *flags = TVHT_ONITEMBUTTON;
    else if (pt.x < x) *flags = TVHT_ONITEMINDENT;
    else if (pt.x < x + stateW) *flags = TVHT_ONITEMSTATEICON;
    else if (pt.x < x + stateW + imgW) *flags = TVHT_ONITEMICON;
    else if (pt.x < x + stateW + imgW + LabelW(h, n)) *flags = TVHT_ONITEMLABEL;
    else *flags = TVHT_ONITEMRIGHT;
  }
  return n;
}

// Ends the edit by passing ZkEndLabelEdit a step that reports TVN_ENDLABELEDIT and applies the
// answer. The step returns false if the window did not survive the notification.
void EndEdit(HWND h, bool cancel) {
  ZkEndLabelEdit(h, D, [&](TvData* d, std::wstring& text) {
    Node* n = d->editNode;
    NMTVDISPINFOW di{};
    di.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
    di.item.hItem = H(n);
    di.item.lParam = n ? n->lParam : 0;
    ZkPutLabelText(di.item, text, cancel);
    LRESULT r = ZkNotify(h, TVN_ENDLABELEDITW, &di.hdr);
    if (!ZkWin(h)) return false;
    d = D(h);
    // The new text is taken only if the parent returned nonzero, the edit was not cancelled and
    // the node still exists. It then replaces a callback text for good.
    if (r && !cancel && n && d->live.count(n)) {
      n->text = text;
      n->cbText = false;
    }
    d->editNode = nullptr;
    return true;
  });
}

LRESULT LabelEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) { return ZkLabelEditProc(e, msg, wp, lp, EndEdit); }

// Opens an edit over the label of n and returns its window, or null if n is null, the parent
// refuses with a nonzero answer, or the item is gone afterwards. An edit that is already open is
// ended first and its text offered to the parent.
HWND BeginEdit(HWND h, Node* n) {
  TvData* d = D(h);
  if (!n) return nullptr;
  if (d->edit) EndEdit(h, false);
  NMTVDISPINFOW di{};
  di.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT;
  di.item.hItem = H(n);
  di.item.lParam = n->lParam;
  if (ZkNotify(h, TVN_BEGINLABELEDITW, &di.hdr)) return nullptr;
  if (!ZkWin(h) || !D(h)->live.count(n)) return nullptr;
  // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle it fills, so both
  // share storage here.
  union {
    RECT r;
    HTREEITEM item;
  } u{};
  u.item = H(n);
  ::SendMessageW(h, TVM_GETITEMRECT, TRUE, (LPARAM)&u.r);
  RECT r = u.r;
  return ZkOpenLabelEdit(h, D, r, Text(h, n), LabelEditProc, [n](TvData* d) { d->editNode = n; });
}

void ToggleCheck(HWND h, Node* n) {
  // State image 1 is an empty box and 2 a checked one. A checked item goes from 2 to 1, while 1,
  // or 0 for no image, becomes 2; the other state bits are kept.
  UINT img = (n->state & TVIS_STATEIMAGEMASK) >> 12;
  n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2);
  InvalidateRect(h, nullptr, FALSE);
}

// --- scrolling: the first row shown and the vertical bar ---------------------------------------

// Rows the client area shows whole, at least one.
int PageRows(HWND h, TvData* d) { return std::max(1, (int)ZkClientRect(ZkWin(h)).bottom / RowH(h, d)); }

// The index of the first row shown; a first row hidden in a collapsed branch
// gives way to the branch.
int FirstRow(TvData* d, const std::vector<Node*>& vis) {
  // Tries the stored node, then its ancestors, until one is a visible row. Without a stored node
  // the first row is 0.
  for (Node* f = d->firstVisible; f && f->parent; f = f->parent) {
    auto it = std::find(vis.begin(), vis.end(), f);
    if (it != vis.end()) return (int)(it - vis.begin());
  }
  return 0;
}

// Where the widest row shown ends: what the horizontal bar spans.
int RowsWidth(HWND h, TvData* d, const std::vector<Node*>& vis) {
  ZkWindow* w = ZkWin(h);
  // The 16 pixels for a state image and the icon width match the offsets in NodeAt, so the span
  // ends where the hit test ends the label.
  int extra = ((w->style & TVS_CHECKBOXES) || d->images[TVSIL_STATE] ? 16 : 0) + ImageSize(d).cx;
  int most = 0;
  for (Node* n : vis)
    most = std::max(most, (Level(n) + ((w->style & TVS_LINESATROOT) ? 1 : 0)) * d->indent + extra + LabelW(h, n));
  return most;
}

// Scrolls the rows sideways to x (kept within what they span) and sets the
// horizontal bar: shown while the widest row does not fit, as the system's
// tree does, so a long name can be read whole.
void ScrollSideways(HWND h, int x) {
  ZkWindow* w = ZkWin(h);
  TvData* d = D(h);
  if (!w || !d) return;
  int width = 0;
  // With horizontal scrolling turned off the width stays 0, which forces x to 0 below and leaves
  // the bar without a range.
  if (!(w->style & (TVS_NOSCROLL | TVS_NOHSCROLL))) {
    std::vector<Node*> vis;
    Visible(&d->root, vis);
    width = RowsWidth(h, d, vis);
  }
  const int room = std::max(1, (int)ZkClientRect(w).right);
  // The outer max matters when the rows are narrower than the window: width - room is then
  // negative and x becomes 0. With 500 pixels of rows in a 300 pixel window, x may reach 200.
  x = std::max(0, std::min(x, width - room));
  if (x != d->scrollX) {
    d->scrollX = x;
    InvalidateRect(h, nullptr, FALSE);
  }
  if (w->style & TVS_NOSCROLL) return;
  // A scroll bar's highest position is nMax - nPage + 1, so nMax is width - 1: for width 500 and
  // room 300 that is 499 - 300 + 1 = 200, the same limit as above.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, width - 1), (UINT)room, x, 0};
  if (width <= room) si.nMax = 0, si.nPage = 0;
  SetScrollInfo(h, SB_HORZ, &si, TRUE);
}

// Shows from row `first` (kept within the rows there are) and sets the bar:
// shown while the rows do not fit, as the system's tree does.
void ScrollTo(HWND h, int first) {
  ZkWindow* w = ZkWin(h);
  TvData* d = D(h);
  if (!w || !d) return;
  std::vector<Node*> vis;
  Visible(&d->root, vis);
  const int n = (int)vis.size(), page = PageRows(h, d);
  // Callers may pass any number. With 50 rows and 20 to a page the last first row is 30, and when
  // the rows all fit, the negative n - page is raised to 0.
  first = std::max(0, std::min(first, n - page));
  Node* was = d->firstVisible;
  // Guards the empty tree, where first is 0 but there is no row to index.
  d->firstVisible = n ? vis[first] : nullptr;
  if (was != d->firstVisible) InvalidateRect(h, nullptr, FALSE);
  if (w->style & TVS_NOSCROLL) return;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, n - 1), (UINT)page, first, 0};
  if (n <= page) si.nMax = 0, si.nPage = 0;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// After rows came, went or changed, or a new size: both bars. Scrolling up
// and down changes no row's width, so only this measures the labels.
void SyncScroll(HWND h) {
  TvData* d = D(h);
  if (!d) return;
  std::vector<Node*> vis;
  Visible(&d->root, vis);
  ScrollTo(h, FirstRow(d, vis));
  // The vertical bar comes first, because showing or hiding it changes the width left for the
  // rows. Changing it can also run window messages, so window and data are looked up again.
  if (ZkWin(h) && (d = D(h))) ScrollSideways(h, d->scrollX);
}

// Scrolls the fewest rows that bring n into view.
void ShowRow(HWND h, Node* n) {
  TvData* d = D(h);
  if (!d || !n) return;
  std::vector<Node*> vis;
  Visible(&d->root, vis);
  auto it = std::find(vis.begin(), vis.end(), n);
  if (it == vis.end()) return;
  const int row = (int)(it - vis.begin()), first = FirstRow(d, vis), page = PageRows(h, d);
  // The last case scrolls to the row already at the top, which stores a valid first node and
  // refreshes the bar.
  if (row < first) ScrollTo(h, row);
  else if (row >= first + page) ScrollTo(h, row - page + 1);
  else ScrollTo(h, first);
}

}  // namespace

// The window procedure of the tree. Messages that break out of the switch, and those it does not
// list, go on to DefWindowProcW.
LRESULT ZkTreeViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  TvData* d = D(h);
  if (msg == SyncMessage()) {
    // Cleared before the sync and not after, so changes made while the bars are being set can post
    // a new message.
    d->syncPosted = false;
    SyncScroll(h);
    return 0;
  }
  switch (msg) {
    case TVM_INSERTITEMW: {
      TVINSERTSTRUCTW* is = (TVINSERTSTRUCTW*)lp;
      if (!is) return 0;
      // A null parent means the root, as TVI_ROOT does. An unknown handle refuses the insert
      // before a node is allocated.
      Node* parent = (is->hParent == TVI_ROOT || !is->hParent) ? &d->root : N(d, is->hParent);
      if (!parent) return 0;
      Node* n = new Node();
      const TVITEMW& it = is->item;
      if (it.mask & TVIF_TEXT) {
        if (it.pszText == LPSTR_TEXTCALLBACKW) n->cbText = true;
        else if (it.pszText) n->text = it.pszText;
      }
      if (it.mask & TVIF_IMAGE) n->image = it.iImage;
      if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
      if (it.mask & TVIF_PARAM) n->lParam = it.lParam;
      // An inserted item cannot arrive selected: the selected flag is masked out, because Select
      // is what keeps it and the caret in agreement.
      if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~(TVIS_SELECTED);
      if (it.mask & TVIF_CHILDREN) {
        n->children = it.cChildren;
        n->childrenSet = true;
      }
      // With check boxes, an item that names no state image starts with image 1, the empty box.
      if ((w->style & TVS_CHECKBOXES) && !(n->state & TVIS_STATEIMAGEMASK)) n->state |= INDEXTOSTATEIMAGEMASK(1);
      n->parent = parent;
      auto& v = parent->kids;
      HTREEITEM after = is->hInsertAfter;
      // Appending is the default. It also applies to a null hInsertAfter and to one that is not a
      // child of this parent, since the find below then leaves pos alone.
      size_t pos = v.size();
      if (after == TVI_FIRST) {
        pos = 0;
      } else if (after == TVI_SORT) {
        // Compares without case and steps past equal texts, so a new "b" among "a", "B", "c" lands
        // at 2, after the "B". This expects the siblings to be sorted already.
        std::wstring t = Text(h, n);
        pos = 0;
        while (pos < v.size() && ZkCompareNoCaseW(Text(h, v[pos]), t) <= 0) ++pos;
      } else if (after != TVI_LAST && after) {
        auto f = std::find(v.begin(), v.end(), (Node*)after);
        if (f != v.end()) pos = (size_t)(f - v.begin()) + 1;
      }
      v.insert(v.begin() + pos, n);
      d->live.insert(n);
      InvalidateRect(h, nullptr, FALSE);
      QueueSync(h);
      return (LRESULT)H(n);
    }
    case TVM_DELETEITEM: {
      HTREEITEM hi = (HTREEITEM)lp;
      // A null handle clears the whole tree, just as TVI_ROOT does. The edit is cancelled and the
      // selection cleared first, so neither refers to a node being deleted.
      if (hi == TVI_ROOT || !hi) {
        if (d->edit) EndEdit(h, true);
        d = D(h);
        if (d->caret) Select(h, nullptr, TVC_UNKNOWN);
        while (ZkWin(h) && !D(h)->root.kids.empty()) DeleteNode(h, D(h)->root.kids.back());
        if (ZkWin(h)) {
          D(h)->caret = nullptr;
          D(h)->firstVisible = nullptr;
          QueueSync(h);
        }
        return TRUE;
      }
      Node* n = N(d, hi);
      if (!n) return FALSE;
      // a selection inside goes to the next sibling, else the previous, else the parent
      bool inside = false;
      for (Node* p = d->caret; p; p = p->parent)
        if (p == n) inside = true;
      if (inside) {
        auto& v = n->parent->kids;
        auto it = std::find(v.begin(), v.end(), n);
        Node* next = (it + 1) != v.end() ? *(it + 1) : (it != v.begin() ? *(it - 1) : (n->parent->parent ? n->parent : nullptr));
        Select(h, next, TVC_UNKNOWN);
        if (!ZkWin(h)) return FALSE;
        d = D(h);
        if (d->caret && d->caret != next) return FALSE;  // the move was refused: still delete below
      }
      if (!D(h)->live.count(n)) return FALSE;
      DeleteNode(h, n);
      if (ZkWin(h)) {
        InvalidateRect(h, nullptr, FALSE);
        QueueSync(h);
      }
      return TRUE;
    }
    case TVM_GETITEMW: case TVM_SETITEMW: {
      TVITEMW* it = (TVITEMW*)lp;
      if (!it) return FALSE;
      Node* n = N(d, it->hItem);
      if (!n) return FALSE;
      if (msg == TVM_SETITEMW) {
        if (it->mask & TVIF_TEXT) {
          // LPSTR_TEXTCALLBACKW is a marker and not a string, so it is recognised before pszText
          // is read. A null pointer sets an empty label.
          n->cbText = it->pszText == LPSTR_TEXTCALLBACKW;
          if (!n->cbText) n->text = it->pszText ? it->pszText : L"";
        }
        if (it->mask & TVIF_IMAGE) n->image = it->iImage;
        if (it->mask & TVIF_SELECTEDIMAGE) n->selImage = it->iSelectedImage;
        if (it->mask & TVIF_PARAM) n->lParam = it->lParam;
        if (it->mask & TVIF_CHILDREN) {
          n->children = it->cChildren;
          n->childrenSet = true;
        }
        if (it->mask & TVIF_STATE) {
          // The selected flag is left out of the general mask and handled by the next two lines:
          // it can be set here, but is not cleared on the caret. Neither line moves the caret.
          UINT m = it->stateMask & ~(UINT)TVIS_SELECTED;
          n->state = (n->state & ~m) | (it->state & m);
          if ((it->stateMask & TVIS_SELECTED) && (it->state & TVIS_SELECTED)) n->state |= TVIS_SELECTED;
          if ((it->stateMask & TVIS_SELECTED) && !(it->state & TVIS_SELECTED) && d->caret != n)
            n->state &= ~TVIS_SELECTED;
        }
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
      }
      if (it->mask & TVIF_TEXT) {
        std::wstring t = Text(h, n);
        // Text is copied only when the caller gives a buffer and a positive size; a callback label
        // has been fetched from the parent by then.
        if (it->pszText && it->cchTextMax > 0) ZkCopyText(t, (WPARAM)it->cchTextMax, (LPARAM)it->pszText);
      }
      if (it->mask & TVIF_IMAGE) it->iImage = n->image;
      if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selImage;
      if (it->mask & TVIF_PARAM) it->lParam = n->lParam;
      if (it->mask & TVIF_STATE) it->state = n->state & it->stateMask;
      // Reported as 0 or 1 and not as the stored value, since I_CHILDRENCALLBACK has been resolved
      // by HasKids.
      if (it->mask & TVIF_CHILDREN) it->cChildren = HasKids(h, n) ? 1 : 0;
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      Node* n = N(d, (HTREEITEM)wp);
      return n ? (n->state & (UINT)lp) : 0;
    }
    case TVM_GETNEXTITEM: {
      // Null for TVI_ROOT and for codes that need no item, so each case that uses n checks it or
      // handles the root separately.
      Node* n = N(d, (HTREEITEM)lp);
      switch (wp) {
        case TVGN_ROOT: return d->root.kids.empty() ? 0 : (LRESULT)H(d->root.kids.front());
        case TVGN_CARET: return (LRESULT)H(d->caret);
        case TVGN_DROPHILITE: return (LRESULT)H(d->drop);
        case TVGN_CHILD: {
          Node* p = (HTREEITEM)lp == TVI_ROOT || !lp ? &d->root : n;
          return p && !p->kids.empty() ? (LRESULT)H(p->kids.front()) : 0;
        }
        case TVGN_PARENT:
          // A top-level item reports no parent: its parent is the hidden root, whose address must
          // not leave the control as a handle.
          return n && n->parent && n->parent->parent ? (LRESULT)H(n->parent) : 0;
        case TVGN_NEXT: case TVGN_PREVIOUS: {
          if (!n) return 0;
          auto& v = n->parent->kids;
          auto it = std::find(v.begin(), v.end(), n);
          if (wp == TVGN_NEXT) return (it + 1) != v.end() ? (LRESULT)H(*(it + 1)) : 0;
          return it != v.begin() ? (LRESULT)H(*(it - 1)) : 0;
        }
        case TVGN_FIRSTVISIBLE: case TVGN_LASTVISIBLE: case TVGN_NEXTVISIBLE: case TVGN_PREVIOUSVISIBLE: {
          std::vector<Node*> vis;
          Visible(&d->root, vis);
          if (vis.empty()) return 0;
          if (wp == TVGN_FIRSTVISIBLE) return (LRESULT)H(d->firstVisible && d->live.count(d->firstVisible) ? d->firstVisible : vis.front());
          // This is the last row of the expanded tree, whether or not it is scrolled into view.
          // The next and previous codes likewise step through all rows, not just those on screen.
          if (wp == TVGN_LASTVISIBLE) return (LRESULT)H(vis.back());
          auto it = std::find(vis.begin(), vis.end(), n);
          if (it == vis.end()) return 0;
          if (wp == TVGN_NEXTVISIBLE) return (it + 1) != vis.end() ? (LRESULT)H(*(it + 1)) : 0;
          return it != vis.begin() ? (LRESULT)H(*(it - 1)) : 0;
        }
      }
      return 0;
    }
    case TVM_SELECTITEM: {
      Node* n = lp ? N(d, (HTREEITEM)lp) : nullptr;
      // A null handle is a valid request to clear the selection or drop target, while an unknown
      // one fails.
      if (lp && !n) return FALSE;
      if (wp == TVGN_CARET) {
        const bool done = Select(h, n, TVC_UNKNOWN);
        if (done && n && ZkWin(h) && D(h)->live.count(n)) ShowRow(h, n);  // the selection is shown, as the system does
        return done;
      }
      if (wp == TVGN_DROPHILITE) {
        if (d->drop) d->drop->state &= ~TVIS_DROPHILITED;
        d->drop = n;
        if (n) n->state |= TVIS_DROPHILITED;
        return TRUE;
      }
      if (wp == TVGN_FIRSTVISIBLE) {
        // Only a wish: SyncScroll lowers it so that the last page stays filled, moves it to an
        // ancestor if the item is hidden, and takes row 0 for null.
        d->firstVisible = n;
        SyncScroll(h);
        return TRUE;
      }
      return FALSE;
    }
    case TVM_EXPAND:
      return Expand(h, N(d, (HTREEITEM)lp), (UINT)wp, false);
    case TVM_GETCOUNT:
      // The hidden root is not in live, so only real items are counted.
      return (LRESULT)d->live.size();
    case TVM_GETVISIBLECOUNT: {
      RECT c = ZkClientRect(w);
      // Whole rows only, and it can be 0 in a very low window, unlike PageRows.
      return c.bottom / RowH(h, d);
    }
    case TVM_GETINDENT:
      return d->indent;
    case TVM_SETINDENT:
      // At least 5 pixels. Buttons lie within one indent, so a smaller value would leave little to
      // click.
      d->indent = std::max<int>(5, (int)wp);
      return 0;
    case TVM_GETITEMHEIGHT:
      return RowH(h, d);
    case TVM_SETITEMHEIGHT: {
      int old = RowH(h, d);
      // The height is tested as a short, because SetItemHeight sends -1 as the word 0xFFFF. That
      // value returns the tree to the automatic height.
      d->itemHeight = (int)(short)wp == -1 ? 0 : (int)wp;
      return old;
    }
    case TVM_SETIMAGELIST:
      return ZkSwapImageList(d->images, wp, lp);
    case TVM_GETIMAGELIST:
      return wp <= 2 ? (LRESULT)d->images[wp] : 0;
    case TVM_SETBKCOLOR: {
      COLORREF old = d->bk;
      d->bk = (COLORREF)lp;
      return old;
    }
    case TVM_GETBKCOLOR: return d->bk;
    case TVM_SETTEXTCOLOR: {
      COLORREF old = d->text;
      d->text = (COLORREF)lp;
      return old;
    }
    case TVM_GETTEXTCOLOR: return d->text;
    case TVM_GETITEMRECT: {
      RECT* r = (RECT*)lp;
      if (!r) return FALSE;
      HTREEITEM which;
      memcpy(&which, r, sizeof which);  // the item handle comes in the rectangle
      Node* n = N(d, which);
      if (!n) return FALSE;
      std::vector<Node*> vis;
      Visible(&d->root, vis);
      auto it = std::find(vis.begin(), vis.end(), n);
      if (it == vis.end()) return FALSE;
      int first = 0;
      if (d->firstVisible) {
        auto f = std::find(vis.begin(), vis.end(), d->firstVisible);
        if (f != vis.end()) first = (int)(f - vis.begin());
      }
      // Relative to the first row shown, so it is negative for rows above it: with row 10 at the
      // top, row 7 gives -3 and, at 19 pixels a row, y = -57. The call still succeeds; only a row
      // hidden in a collapsed branch fails.
      int row = (int)(it - vis.begin()) - first;
      int y = row * RowH(h, d);
      RECT c = ZkClientRect(w);
      // A nonzero wp asks for the label alone, placed as in NodeAt; otherwise the rectangle spans
      // the client width.
      if (wp) {
        int x = (Level(n) + ((w->style & TVS_LINESATROOT) ? 1 : 0)) * d->indent - d->scrollX;
        if ((w->style & TVS_CHECKBOXES) || d->images[TVSIL_STATE]) x += 16;
        x += ImageSize(d).cx;
        *r = RECT{x, y, x + LabelW(h, n), y + RowH(h, d)};
      } else {
        *r = RECT{0, y, c.right, y + RowH(h, d)};
      }
      return TRUE;
    }
    case TVM_HITTEST: {
      TVHITTESTINFO* hi = (TVHITTESTINFO*)lp;
      if (!hi) return 0;
      hi->hItem = H(NodeAt(h, hi->pt, &hi->flags));
      return (LRESULT)hi->hItem;
    }
    case TVM_ENSUREVISIBLE: {
      Node* n = N(d, (HTREEITEM)lp);
      if (!n) return FALSE;
      // Opens the collapsed ancestors from the inside out as a program's expand, so the parent may
      // refuse one. ShowRow then finds no row and leaves the view as it is.
      for (Node* p = n->parent; p && p->parent; p = p->parent)
        if (!(p->state & TVIS_EXPANDED)) Expand(h, p, TVE_EXPAND, false);
      if (ZkWin(h) && D(h)->live.count(n)) ShowRow(h, n);
      return TRUE;
    }
    case WM_SIZE:
      SyncScroll(h);
      break;
    case WM_HSCROLL: {
      const int room = std::max(1, (int)ZkClientRect(w).right), line = std::max(1, d->indent / 2);
      int to = d->scrollX;
      switch (LOWORD(wp)) {
        case SB_LINELEFT: to -= line; break;
        case SB_LINERIGHT: to += line; break;
        case SB_PAGELEFT: to -= room; break;
        case SB_PAGERIGHT: to += room; break;
        case SB_LEFT: to = 0; break;
        // Far beyond the end on purpose; ScrollSideways brings it back to the last position.
        // Halving INT_MAX leaves room for arithmetic on it.
        case SB_RIGHT: to = INT_MAX / 2; break;
        case SB_THUMBPOSITION: case SB_THUMBTRACK: to = (short)HIWORD(wp); break;
      }
      ScrollSideways(h, to);
      return 0;
    }
    case WM_MOUSEHWHEEL:
      // A positive delta means the wheel tilted right, so it is added. One notch moves one indent.
      ScrollSideways(h, d->scrollX + GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * std::max(1, d->indent));
      return 0;
    case WM_VSCROLL: {
      std::vector<Node*> vis;
      Visible(&d->root, vis);
      const int first = FirstRow(d, vis), page = PageRows(h, d);
      // The targets below may fall outside the rows, such as first - 1 at the top or the row count
      // for SB_BOTTOM; ScrollTo limits them.
      int to = first;
      switch (LOWORD(wp)) {
        case SB_LINEUP: to = first - 1; break;
        case SB_LINEDOWN: to = first + 1; break;
        case SB_PAGEUP: to = first - page; break;
        case SB_PAGEDOWN: to = first + page; break;
        case SB_TOP: to = 0; break;
        case SB_BOTTOM: to = (int)vis.size(); break;
        case SB_THUMBPOSITION: case SB_THUMBTRACK: to = (short)HIWORD(wp); break;
      }
      ScrollTo(h, to);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Stands as the default if the system call does not supply a value.
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      std::vector<Node*> vis;
      Visible(&d->root, vis);
      const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
      // The setting (UINT)-1 means one page per notch. A positive delta is a turn away from the
      // user and moves up, so it is subtracted: with 3 lines, one notch from row 10 goes to row 7.
      const int by = lines == (UINT)-1 ? PageRows(h, d) : (int)lines;
      ScrollTo(h, FirstRow(d, vis) - notches * by);
      return 0;
    }
    case TVM_SORTCHILDREN: case TVM_SORTCHILDRENCB: {
      Node* p;
      PFNTVCOMPARE fn = nullptr;
      LPARAM data = 0;
      if (msg == TVM_SORTCHILDRENCB) {
        TVSORTCB* s = (TVSORTCB*)lp;
        if (!s) return FALSE;
        p = s->hParent == TVI_ROOT || !s->hParent ? &d->root : N(d, s->hParent);
        fn = s->lpfnCompare;
        data = s->lParam;
      } else {
        p = (HTREEITEM)lp == TVI_ROOT || !lp ? &d->root : N(d, (HTREEITEM)lp);
      }
      if (!p) return FALSE;
      // Sorts a copy, because comparing may run a callback or ask the parent for texts, and that
      // code can touch the tree. The copy is put back only if window and parent node are still
      // there.
      std::vector<Node*> v = p->kids;
      if (fn)
        std::stable_sort(v.begin(), v.end(), [&](Node* a, Node* b) { return fn(a->lParam, b->lParam, data) < 0; });
      else
        std::stable_sort(v.begin(), v.end(), [&](Node* a, Node* b) { return ZkCompareNoCaseW(Text(h, a), Text(h, b)) < 0; });
      if (!ZkWin(h) || (p != &D(h)->root && !D(h)->live.count(p))) return FALSE;
      p->kids = v;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TVM_EDITLABELW:
      // Focus moves first, which can run other handlers; the data is therefore fetched again for
      // the handle lookup.
      SetFocus(h);
      return (LRESULT)BeginEdit(h, N(D(h), (HTREEITEM)lp));
    case TVM_GETEDITCONTROL:
      return (LRESULT)d->edit;
    case TVM_ENDEDITLABELNOW:
      EndEdit(h, wp != 0);
      return TRUE;
    case WM_RBUTTONUP: case WM_GETDLGCODE: case WM_SETFOCUS: case WM_KILLFOCUS:
      return ZkItemViewMessage(h, msg);
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: {
      // A click elsewhere in the tree ends the edit as accepted, and the parent still decides
      // whether the text is kept.
      if (d->edit) EndEdit(h, false);
      SetFocus(h);
      if (!ZkWin(h)) return 0;
      UINT flags = 0;
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      Node* n = NodeAt(h, pt, &flags);
      NMHDR nm{};
      if (msg == WM_RBUTTONDOWN) {
        // A nonzero answer to NM_RCLICK suppresses the context menu. A right click does not move
        // the selection.
        if (!ZkNotify(h, NM_RCLICK, &nm) && ZkWin(h)) ZkAskContextMenu(h, pt);
        return 0;
      }
      // Only a single press toggles the branch. The second press of a double click on the button
      // goes on to NM_DBLCLK and changes neither branch nor selection.
      if (n && (flags & TVHT_ONITEMBUTTON) && msg == WM_LBUTTONDOWN) {
        Expand(h, n, TVE_TOGGLE, true);
        return 0;
      }
      if (n && (flags & TVHT_ONITEMSTATEICON) && (w->style & TVS_CHECKBOXES)) {
        // the box flips once the click has been told, as the system does
        ZkNotify(h, NM_CLICK, &nm);
        if (ZkWin(h) && D(h)->live.count(n)) ToggleCheck(h, n);
        return 0;
      }
      // the click is told before the selection moves, as the system does
      LRESULT handled = ZkNotify(h, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK, &nm);
      if (!ZkWin(h)) return 0;
      d = D(h);
      // TVHT_ONITEM covers icon, label and state image; the areas to the right and in the indent
      // select as well, but the button does not.
      if (n && d->live.count(n) && (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT))) {
        Select(h, n, TVC_BYMOUSE);
        // A nonzero answer to NM_DBLCLK stops the toggle, so a parent can give the double click
        // its own meaning.
        if (msg == WM_LBUTTONDBLCLK && !handled && ZkWin(h) && D(h)->live.count(n)) Expand(h, n, TVE_TOGGLE, true);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      // The parent hears of the key first, and a false result ends the handling here. The data is
      // fetched again and the rows are listed only afterwards, since that handler may have changed
      // them.
      if (!ZkTellKeyDown<NMTVKEYDOWN>(h, TVN_KEYDOWN, wp)) return 0;
      d = D(h);
      std::vector<Node*> vis;
      Visible(&d->root, vis);
      Node* cur = d->caret;
      auto it = std::find(vis.begin(), vis.end(), cur);
      // Stays null when the key moves nothing. The cases only choose the target; the selection is
      // made once, after the switch.
      Node* next = nullptr;
      switch (wp) {
        case VK_UP: next = (it != vis.end() && it != vis.begin()) ? *(it - 1) : (vis.empty() ? nullptr : vis.front()); break;
        case VK_DOWN: next = (it != vis.end() && (it + 1) != vis.end()) ? *(it + 1) : (cur ? nullptr : (vis.empty() ? nullptr : vis.front())); break;
        case VK_HOME: next = vis.empty() ? nullptr : vis.front(); break;
        case VK_END: next = vis.empty() ? nullptr : vis.back(); break;
        case VK_PRIOR: case VK_NEXT: {
          if (vis.empty()) break;
          // A page step is one row short of a page, so one row remains in view as context, but is
          // at least one row. With 10 rows to a page, Page Down from row 4 goes to row 13, or to
          // the last row if there are fewer.
          const int at = it != vis.end() ? (int)(it - vis.begin()) : 0, page = PageRows(h, d) - 1;
          const int to = wp == VK_NEXT ? at + std::max(1, page) : at - std::max(1, page);
          next = vis[std::max(0, std::min(to, (int)vis.size() - 1))];
          break;
        }
        case VK_RIGHT: case VK_ADD:
          // Right first opens a closed branch and, pressed again, steps to the first child. The
          // plus key only opens.
          if (cur && !(cur->state & TVIS_EXPANDED) && HasKids(h, cur)) Expand(h, cur, TVE_EXPAND, true);
          else if (cur && wp == VK_RIGHT && !cur->kids.empty()) next = cur->kids.front();
          break;
        case VK_LEFT: case VK_SUBTRACT:
          // Left mirrors this: it closes an open branch, otherwise it goes to the parent unless
          // that is the hidden root. The minus key only closes.
          if (cur && (cur->state & TVIS_EXPANDED)) Expand(h, cur, TVE_COLLAPSE, true);
          else if (cur && wp == VK_LEFT && cur->parent && cur->parent->parent) next = cur->parent;
          break;
        case VK_SPACE:
          if (cur && (w->style & TVS_CHECKBOXES)) ToggleCheck(h, cur);
          break;
        case VK_RETURN: {
          NMHDR nm{};
          ZkNotify(h, NM_RETURN, &nm);
          break;
        }
        case VK_F2:
          if ((w->style & TVS_EDITLABELS) && cur) BeginEdit(h, cur);
          break;
      }
      if (next && ZkWin(h)) Select(h, next, TVC_BYKEYBOARD);
      // Also runs when no selection was made, so a key press brings a caret that was scrolled away
      // back into view.
      if (ZkWin(h) && D(h)->caret) ShowRow(h, D(h)->caret);
      return 0;
    }
    case WM_DESTROY:
      if (d->edit) EndEdit(h, true);
      // Deletes the items while the window still exists, so the parent gets TVN_DELETEITEM for
      // them and can free their data. The TvData destructor would free the nodes without telling
      // anyone.
      if (ZkWin(h)) ZkSend(h, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// CS_DBLCLKS is needed for the double click handling: Windows sends WM_LBUTTONDBLCLK only to
// window classes with that style.
static ZkClassReg s_tvReg(WC_TREEVIEWW, ZkTreeViewProc, CS_DBLCLKS, [] { return (CWnd*)new CTreeCtrl(); });

// --- CTreeCtrl -------------------------------------------------------------------------------------
BOOL CTreeCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(WC_TREEVIEWW, nullptr, s, r, p, id); }
BOOL CTreeCtrl::GetItemRect(HTREEITEM hi, LPRECT r, BOOL textOnly) const {
  // The message expects the handle in the first bytes of the rectangle. If the call fails, r still
  // holds those bytes and not a usable rectangle.
  memcpy(r, &hi, sizeof hi);
  return (BOOL)SendMessage(TVM_GETITEMRECT, textOnly, (LPARAM)r);
}
UINT CTreeCtrl::GetCount() const { return (UINT)SendMessage(TVM_GETCOUNT); }
UINT CTreeCtrl::GetIndent() const { return (UINT)SendMessage(TVM_GETINDENT); }
void CTreeCtrl::SetIndent(UINT n) { SendMessage(TVM_SETINDENT, n); }
CImageList* CTreeCtrl::GetImageList(int n) const {
  return CImageList::FromHandle((HIMAGELIST)SendMessage(TVM_GETIMAGELIST, (WPARAM)n));
}
CImageList* CTreeCtrl::SetImageList(CImageList* p, int n) {
  // Null removes the list. The result wraps the handle the message returns.
  return CImageList::FromHandle((HIMAGELIST)SendMessage(TVM_SETIMAGELIST, (WPARAM)n, (LPARAM)(p ? p->GetSafeHandle() : nullptr)));
}
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hi, UINT code) const { return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, code, (LPARAM)hi); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hi) const { return GetNextItem(hi, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hi) const { return GetNextItem(hi, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hi) const { return GetNextItem(hi, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hi) const { return GetNextItem(hi, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hi) const { return GetNextItem(hi, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hi) const { return GetNextItem(hi, TVGN_PREVIOUSVISIBLE); }
HTREEITEM CTreeCtrl::GetLastVisibleItem() const { return GetNextItem(nullptr, TVGN_LASTVISIBLE); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
BOOL CTreeCtrl::GetItem(TVITEM* p) const { return (BOOL)SendMessage(TVM_GETITEMW, 0, (LPARAM)p); }
CString CTreeCtrl::GetItemText(HTREEITEM hi) const {
  wchar_t buf[4096];
  // An unknown handle leaves the buffer untouched, so the result is then an empty string.
  buf[0] = 0;
  TVITEM it{};
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = hi;
  it.pszText = buf;
  it.cchTextMax = 4096;
  GetItem(&it);
  return CString(buf);
}
// For an unknown handle the result is FALSE and both indices are 0, from the zeroed item.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hi, int& a, int& b) const {
  TVITEM it{};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  it.hItem = hi;
  BOOL ok = GetItem(&it);
  a = it.iImage;
  b = it.iSelectedImage;
  return ok;
}
UINT CTreeCtrl::GetItemState(HTREEITEM hi, UINT m) const { return (UINT)SendMessage(TVM_GETITEMSTATE, (WPARAM)hi, (LPARAM)m); }
// Returns 0 for an unknown handle, which cannot be told from stored data of 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hi) const {
  TVITEM it{};
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = hi;
  GetItem(&it);
  return (DWORD_PTR)it.lParam;
}
BOOL CTreeCtrl::SetItem(TVITEM* p) { return (BOOL)SendMessage(TVM_SETITEMW, 0, (LPARAM)p); }
// Only the fields named in mask take effect, so the shorthands below pass zeros for the rest.
BOOL CTreeCtrl::SetItem(HTREEITEM hi, UINT mask, LPCTSTR s, int img, int sel, UINT st, UINT sm, LPARAM lp) {
  TVITEM it{};
  it.mask = mask | TVIF_HANDLE;
  it.hItem = hi;
  ZkPutItemFields(it, s, img, st, sm, lp);
  it.iSelectedImage = sel;
  return SetItem(&it);
}
BOOL CTreeCtrl::SetItemText(HTREEITEM hi, LPCTSTR s) { return SetItem(hi, TVIF_TEXT, s, 0, 0, 0, 0, 0); }
BOOL CTreeCtrl::SetItemImage(HTREEITEM hi, int a, int b) { return SetItem(hi, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, a, b, 0, 0, 0); }
BOOL CTreeCtrl::SetItemState(HTREEITEM hi, UINT s, UINT m) { return SetItem(hi, TVIF_STATE, nullptr, 0, 0, s, m, 0); }
BOOL CTreeCtrl::SetItemData(HTREEITEM hi, DWORD_PTR v) { return SetItem(hi, TVIF_PARAM, nullptr, 0, 0, 0, 0, (LPARAM)v); }
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hi) const {
  TVITEM it{};
  it.mask = TVIF_CHILDREN | TVIF_HANDLE;
  it.hItem = hi;
  GetItem(&it);
  return it.cChildren != 0;
}
CEdit* CTreeCtrl::GetEditControl() const { return (CEdit*)CWnd::FromHandle((HWND)SendMessage(TVM_GETEDITCONTROL)); }
UINT CTreeCtrl::GetVisibleCount() const { return (UINT)SendMessage(TVM_GETVISIBLECOUNT); }
// State image 2 means checked: 2 - 1 == 1. Image 1 gives 0, and no image wraps round to the
// largest UINT, so both read as unchecked.
BOOL CTreeCtrl::GetCheck(HTREEITEM hi) const { return ((GetItemState(hi, TVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
BOOL CTreeCtrl::SetCheck(HTREEITEM hi, BOOL f) { return SetItemState(hi, INDEXTOSTATEIMAGEMASK(f ? 2 : 1), TVIS_STATEIMAGEMASK); }
SHORT CTreeCtrl::GetItemHeight() const { return (SHORT)SendMessage(TVM_GETITEMHEIGHT); }
// The cast to WORD turns -1 into 0xFFFF, which the window procedure reads as a return to the
// automatic height.
SHORT CTreeCtrl::SetItemHeight(SHORT c) { return (SHORT)SendMessage(TVM_SETITEMHEIGHT, (WPARAM)(WORD)c); }
COLORREF CTreeCtrl::GetBkColor() const { return (COLORREF)SendMessage(TVM_GETBKCOLOR); }
COLORREF CTreeCtrl::SetBkColor(COLORREF c) { return (COLORREF)SendMessage(TVM_SETBKCOLOR, 0, (LPARAM)c); }
COLORREF CTreeCtrl::GetTextColor() const { return (COLORREF)SendMessage(TVM_GETTEXTCOLOR); }
COLORREF CTreeCtrl::SetTextColor(COLORREF c) { return (COLORREF)SendMessage(TVM_SETTEXTCOLOR, 0, (LPARAM)c); }
HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT p) { return (HTREEITEM)SendMessage(TVM_INSERTITEMW, 0, (LPARAM)p); }
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR s, int img, int sel, UINT st, UINT sm, LPARAM lp, HTREEITEM parent,
                                HTREEITEM after) {
  TVINSERTSTRUCT is{};
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = mask;
  // The const is cast away only to fit the structure; the insert just reads the text. The pointer
  // is passed on unchanged, so LPSTR_TEXTCALLBACK works here too.
  is.item.pszText = (LPTSTR)s;
  is.item.iImage = img;
  is.item.iSelectedImage = sel;
  is.item.state = st;
  is.item.stateMask = sm;
  is.item.lParam = lp;
  return InsertItem(&is);
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR s, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT, s, 0, 0, 0, 0, 0, parent, after);
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR s, int img, int sel, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, s, img, sel, 0, 0, 0, parent, after);
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM hi) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)hi); }
BOOL CTreeCtrl::DeleteAllItems() { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
BOOL CTreeCtrl::Expand(HTREEITEM hi, UINT c) { return (BOOL)SendMessage(TVM_EXPAND, c, (LPARAM)hi); }
// The code picks what is set: the caret, the drop highlight or the first visible row. The three
// wrappers below differ only in it.
BOOL CTreeCtrl::Select(HTREEITEM hi, UINT c) { return (BOOL)SendMessage(TVM_SELECTITEM, c, (LPARAM)hi); }
BOOL CTreeCtrl::SelectItem(HTREEITEM hi) { return Select(hi, TVGN_CARET); }
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hi) { return Select(hi, TVGN_DROPHILITE); }
BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hi) { return Select(hi, TVGN_FIRSTVISIBLE); }
CEdit* CTreeCtrl::EditLabel(HTREEITEM hi) { return (CEdit*)CWnd::FromHandle((HWND)SendMessage(TVM_EDITLABELW, 0, (LPARAM)hi)); }
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* f) const {
  return ZkHitTestAt<TVHITTESTINFO>(pt, f, [this](TVHITTESTINFO* p) { return HitTest(p); });
}
HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* p) const { return (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)p); }
BOOL CTreeCtrl::SortChildren(HTREEITEM hi) { return (BOOL)SendMessage(TVM_SORTCHILDREN, 0, (LPARAM)hi); }
BOOL CTreeCtrl::EnsureVisible(HTREEITEM hi) { return (BOOL)SendMessage(TVM_ENSUREVISIBLE, 0, (LPARAM)hi); }
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB p) { return (BOOL)SendMessage(TVM_SORTCHILDRENCB, 0, (LPARAM)p); }
