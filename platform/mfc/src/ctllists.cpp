// List box and combo box: items with data, sorting, searching, selection and
// their notifications; owner-draw measuring.
#include "dcimpl.h"
#include "wndimpl.h"

#include <algorithm>

// Runs list boxes and combo boxes as window procedures over a vector of items, with MFC classes on
// top that turn method calls into messages. Both controls share ListMsg for item storage,
// searching and selection, and the combo translates its CB_* codes before calling it. An open
// combo list is a separate popup that keeps no items and asks its combo by message for what it
// paints or hit-tests. Parents are notified in the middle of handling and may destroy the control
// there, hence the repeated ZkWin checks. The two exported procedures at the end wrap the inner
// ones and repaint after messages that change the look.
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {

// Where an arrow, Home, End or a page key moves the current item of n (a
// page being the given number of items); -1 for other keys.
int StepItem(WPARAM key, int i, int n, int page) {
  // With no current item (i is -1) the arrow keys land on item 0. For n = 5, i = 3 and a page of
  // 10, Page Up gives 0 and Page Down gives 4. An empty list still yields 0 for Up, Home and Page
  // Up, so callers must test n themselves before using the result as an index.
  switch (key) {
    case VK_UP: return std::max(0, i - 1);
    case VK_DOWN: return std::min(n - 1, i + 1);
    case VK_HOME: return 0;
    case VK_END: return n - 1;
    case VK_PRIOR: return std::max(0, i - page);
    case VK_NEXT: return std::min(n - 1, i + page);
    default: return -1;
  }
}

// One row. A control with strings fills text; an owner-drawn one without strings keeps the
// caller's value in data instead, and text stays empty.
struct Item {
  std::wstring text;
  ULONG_PTR data = 0;
  bool sel = false;
  // Zero means the row has no height of its own, and LB_GETITEMHEIGHT then falls back to the
  // height of the whole list.
  int height = 0;
  int check = 0;        // check list boxes
  bool enabled = true;  // check list boxes
};

// private messages of the check list box
const UINT kSetCheckBox = WM_USER + 0x7E0;  // wParam: 0 plain, 1 two-state, 2 three-state
const UINT kSetCheck = WM_USER + 0x7E1;     // wParam index, lParam state
const UINT kGetCheck = WM_USER + 0x7E2;
const UINT kEnableItem = WM_USER + 0x7E3;
const UINT kIsEnabled = WM_USER + 0x7E4;

// State of one list, also the base of the combo's state so that ListMsg can serve both. The index
// fields must be kept in step with items by whoever inserts or erases.
struct ListData : ZkCtlData {
  std::vector<Item> items;
  int checkBoxes = 0;  // 0 none, 1 two-state, 2 three-state
  int cur = -1;  // current selection (single) / caret (multiple)
  // The item last chosen by a plain click in an extended-selection list. A Shift click selects
  // from here to the clicked item.
  int anchor = -1;
  // Index of the first visible item; ItemTop and ItemAt count pixel positions from it.
  int top = 0;
  // Zero means not set, in which case the height is derived from the font.
  int itemHeight = 0;
  int hExtent = 0;
};

// A control that is not owner-drawn has strings whatever its other bits say; an owner-drawn one
// needs the HASSTRINGS style. List and combo styles use different bits, so the caller must say
// which kind the style belongs to.
bool HasStrings(DWORD style, bool combo) {
  DWORD od = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  DWORD hs = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
  return !(style & od) || (style & hs);
}

// Sorted insertion point: after equal items, comparing without case (owner
// draw without strings asks the parent with WM_COMPAREITEM).
int SortedPos(HWND h, ListData* d, const Item& it, bool hasStrings, bool combo) {
  // Relies on the items being in order already, since the scan stops at the first one that sorts
  // after the new item.
  ZkWindow* w = ZkWin(h);
  int n = (int)d->items.size();
  for (int i = 0; i < n; ++i) {
    int c;
    if (hasStrings) {
      c = ZkCompareNoCaseW(it.text, d->items[i].text);
    } else {
      // The new item is not in the list yet, so it goes in as item 1 with index -1 and its data;
      // item 2 is the existing one. A negative answer means the new item comes first.
      COMPAREITEMSTRUCT cis{(UINT)(combo ? ODT_COMBOBOX : ODT_LISTBOX), (UINT)w->id, h, (UINT)-1, it.data, (UINT)i,
                            d->items[i].data, 0};
      c = (int)ZkSend(w->parent, WM_COMPAREITEM, w->id, (LPARAM)&cis);
    }
    // Equal items do not stop the scan: "b" put into A, B, C passes A and B, stops at C and
    // returns 2.
    if (c < 0) return i;
  }
  return n;
}

// Asks the parent for the height of one item, and does so for the variable-height owner-draw style
// alone. The question carries the font height as its starting value, so a parent that leaves it
// untouched gets rows as tall as the font.
void Measure(HWND h, ListData* d, int idx, bool combo) {
  ZkWindow* w = ZkWin(h);
  DWORD var = combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE;
  if (!(w->style & var)) return;
  MEASUREITEMSTRUCT mis{(UINT)(combo ? ODT_COMBOBOX : ODT_LISTBOX), (UINT)w->id, (UINT)idx, 0,
                        (UINT)ZkFontHeight(w->font), d->items[idx].data};
  ZkSend(w->parent, WM_MEASUREITEM, w->id, (LPARAM)&mis);
  // The parent may have removed items while answering, so the index is checked again before the
  // height is stored.
  if (idx < (int)d->items.size()) d->items[idx].height = (int)mis.itemHeight;
}

// Searches circularly, starting after the given item and ending with that item itself, so a lone
// match is still found when it is the starting one. An exact search compares the whole text, the
// other one a prefix, both without regard to case.
int Find(ListData* d, int after, const std::wstring& s, bool exact, bool hasStrings) {
  int n = (int)d->items.size();
  if (n == 0) return -1;
  // With 4 items and after = 2 the order is 3, 0, 1, 2. With after = 3 the start is 4, which the
  // remainder below turns into 0. An index outside the list starts at 0.
  int start = (after < 0 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const Item& it = d->items[i];
    if (!hasStrings) {
      if (it.data == (ULONG_PTR)(uintptr_t)s.c_str()) return i;
      continue;
    }
    if (exact ? ZkCompareNoCaseW(it.text, s) == 0 : ZkStartsNoCase(it.text, s)) return i;
  }
  return -1;
}

// Tells the parent that an item is going away so that it can release what the item's data refers
// to. It reads the item, so it must run before the erase.
void DeleteNotify(HWND h, ListData* d, int idx, bool combo) {
  ZkWindow* w = ZkWin(h);
  DWORD od = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  // A plain list stays silent for items without data; owner-drawn ones report their items whatever
  // the data is.
  if (!(w->style & od) && !d->items[idx].data) return;
  DELETEITEMSTRUCT dis{(UINT)(combo ? ODT_COMBOBOX : ODT_LISTBOX), (UINT)w->id, (UINT)idx, h, d->items[idx].data};
  ZkSend(w->parent, WM_DELETEITEM, w->id, (LPARAM)&dis);
}

// The list logic shared by the list box and the combo box's list; msg is an
// LB_* message (the combo translates its CB_* ones).
LRESULT ListMsg(HWND h, ListData* d, UINT msg, WPARAM wp, LPARAM lp, bool combo) {
  // Changes state and answers, but neither repaints nor sends selection notifications: callers do
  // that. Bad indexes and messages without a case here return LB_ERR, which has the same value as
  // CB_ERR, so the combo can hand results on unchanged.
  ZkWindow* w = ZkWin(h);
  bool hasStr = HasStrings(w->style, combo);
  bool sorted = combo ? (w->style & CBS_SORT) : (w->style & LBS_SORT);
  // A combo's list holds a single selection, and its style bits must not be tested against the
  // list box ones.
  bool multi = !combo && (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
  int n = (int)d->items.size();
  switch (msg) {
    case LB_ADDSTRING: case LB_INSERTSTRING: {
      Item it;
      // A null string is stored as empty text. Without strings lp is not read as a pointer but
      // kept as the item's data.
      if (hasStr) it.text = lp ? (const wchar_t*)lp : L"";
      else it.data = (ULONG_PTR)lp;
      int pos;
      // Sorting applies to LB_ADDSTRING; LB_INSERTSTRING puts the item where the caller asks, even
      // in a sorted list.
      if (msg == LB_ADDSTRING)
        pos = sorted ? SortedPos(h, d, it, hasStr, combo) : n;
      else {
        pos = (int)(INT_PTR)wp;
        // A negative position appends. Position n is accepted too and also means the end, while
        // anything greater is an error.
        if (pos < 0) pos = n;
        if (pos > n) return LB_ERR;
      }
      d->items.insert(d->items.begin() + pos, it);
      // The current index keeps naming the same item: with cur = 2 an insertion at 1 makes it 3,
      // and one at 3 leaves it. No selection (-1) is below any position and stays.
      if (d->cur >= pos) ++d->cur;
      Measure(h, d, pos, combo);
      return pos;
    }
    case LB_DELETESTRING: {
      int i = (int)wp;
      if (i < 0 || i >= n) return LB_ERR;
      // The parent hears of the item while it is still in the vector, because the notification
      // carries its data.
      DeleteNotify(h, d, i, combo);
      d->items.erase(d->items.begin() + i);
      // Deleting the current item leaves none current. Deleting an earlier one shifts the index
      // down: cur = 4 becomes 3 when item 1 goes.
      if (d->cur == i) d->cur = -1;
      else if (d->cur > i) --d->cur;
      // n was taken before the erase, so this is the number of items left.
      return n - 1;
    }
    case LB_RESETCONTENT:
      // The items stay in place until the parent has been told of them all; clearing comes
      // afterwards.
      for (int i = 0; i < n; ++i) DeleteNotify(h, d, i, combo);
      d->items.clear();
      d->cur = -1;
      d->top = 0;
      return 0;
    case LB_GETCOUNT:
      return n;
    case LB_GETTEXT:
      if ((int)wp < 0 || (int)wp >= n) return LB_ERR;
      // Without strings the caller receives the item's data value in its buffer, and the size of
      // that value as the length.
      if (!hasStr) {
        if (lp) *(ULONG_PTR*)lp = d->items[wp].data;
        return sizeof(ULONG_PTR);
      }
      if (lp) {
        const std::wstring& t = d->items[wp].text;
        // The terminating null is copied as well, so the buffer needs room for LB_GETTEXTLEN plus
        // one characters. The returned length leaves the null out.
        wmemcpy((wchar_t*)lp, t.c_str(), t.size() + 1);
      }
      return (LRESULT)d->items[wp].text.size();
    case LB_GETTEXTLEN:
      if ((int)wp < 0 || (int)wp >= n) return LB_ERR;
      return hasStr ? (LRESULT)d->items[wp].text.size() : (LRESULT)sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
      if ((int)wp < 0 || (int)wp >= n) return LB_ERR;
      return (LRESULT)d->items[wp].data;
    case LB_SETITEMDATA:
      if ((int)wp < 0 || (int)wp >= n) return LB_ERR;
      d->items[wp].data = (ULONG_PTR)lp;
      return TRUE;
    case LB_FINDSTRING: case LB_FINDSTRINGEXACT: {
      std::wstring s;
      if (hasStr) {
        if (!lp) return LB_ERR;
        s = (const wchar_t*)lp;
      }
      // Without strings lp is a value to compare with each item's data, not text to read. The
      // search order is the circular one used by Find.
      if (!hasStr) {
        int start = ((int)(INT_PTR)wp < 0 || (int)wp >= n) ? 0 : (int)wp + 1;
        for (int k = 0; k < n; ++k)
          if (d->items[(start + k) % n].data == (ULONG_PTR)lp) return (start + k) % n;
        return LB_ERR;
      }
      return Find(d, (int)(INT_PTR)wp, s, msg == LB_FINDSTRINGEXACT, true);
    }
    case LB_SELECTSTRING: {
      // The search is by prefix and begins after item wp; passing -1 starts it at the first item.
      int i = (int)ListMsg(h, d, LB_FINDSTRING, wp, lp, combo);
      if (i < 0) return LB_ERR;
      ListMsg(h, d, LB_SETCURSEL, (WPARAM)i, 0, combo);
      return i;
    }
    case LB_GETCURSEL:
      if (multi) return d->cur;
      return d->cur;
    case LB_SETCURSEL: {
      if (multi) return LB_ERR;
      int i = (int)(INT_PTR)wp;
      // An index outside the list drops the current item and reports an error. -1 is the valid way
      // to ask for no selection.
      if (i < -1 || i >= n) {
        d->cur = -1;
        return LB_ERR;
      }
      // The flags are cleared first so that in a single-selection list just the new current item
      // is marked.
      for (auto& it : d->items) it.sel = false;
      d->cur = i;
      if (i >= 0) d->items[i].sel = true;
      // Clearing the selection with -1 also returns LB_ERR although it succeeded, as the Windows
      // message does.
      return i < 0 ? LB_ERR : i;
    }
    case LB_GETSEL:
      if ((int)wp < 0 || (int)wp >= n) return LB_ERR;
      return d->items[wp].sel ? 1 : 0;
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      int i = (int)(INT_PTR)lp;
      // Index -1 sets or clears the whole list and leaves the caret where it is.
      if (i == -1) {
        for (auto& it : d->items) it.sel = wp != 0;
        return 0;
      }
      if (i < 0 || i >= n) return LB_ERR;
      d->items[i].sel = wp != 0;
      d->cur = i;
      return 0;
    }
    case LB_SELITEMRANGE: case LB_SELITEMRANGEEX: {
      if (!multi) return LB_ERR;
      // Both ends are packed into one lParam, 16 bits each, so this form reaches indexes up to
      // 65535.
      int a = LOWORD(lp), b = HIWORD(lp);
      bool on = wp != 0;
      if (msg == LB_SELITEMRANGEEX) {
        a = (int)wp;
        b = (int)lp;
        // The order of the ends carries the meaning here: 2 and 5 select items 2 to 5, while 5 and
        // 2 deselect the same items. The swap comes after the decision so that the loop can run
        // upwards.
        on = a <= b;
        if (a > b) std::swap(a, b);
      }
      // The range includes both ends and is cut to the items that exist, so a range that is too
      // long is not an error.
      for (int i = std::max(a, 0); i <= b && i < n; ++i) d->items[i].sel = on;
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!multi) return LB_ERR;
      return std::count_if(d->items.begin(), d->items.end(), [](const Item& i) { return i.sel; });
    }
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      int k = 0;
      // Stops once wp indexes are written, so the caller's array is not overrun. The indexes come
      // out in ascending order.
      for (int i = 0; i < n && k < (int)wp; ++i)
        if (d->items[i].sel) ((int*)lp)[k++] = i;
      return k;
    }
    case LB_GETTOPINDEX:
      return d->top;
    case LB_SETTOPINDEX:
      if ((int)wp < 0 || ((int)wp >= n && n > 0)) return LB_ERR;
      d->top = (int)wp;
      return 0;
    case LB_GETCARETINDEX:
      return d->cur;
    case LB_SETCARETINDEX:
      if ((int)wp < 0 || (int)wp >= n) return LB_ERR;
      // Moves the caret without touching the selection flags.
      d->cur = (int)wp;
      return 0;
    case LB_SETITEMHEIGHT:
      // A single row gets its own height just in a variable-height owner-drawn control; otherwise
      // the height applies to the whole list, whatever index was given.
      if ((int)(INT_PTR)wp >= 0 && (int)wp < n && (w->style & (combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE)))
        d->items[wp].height = LOWORD(lp);
      else
        d->itemHeight = LOWORD(lp);
      return 0;
    case LB_GETITEMHEIGHT: {
      int i = (int)(INT_PTR)wp;
      // Looks for the row's own height, then the list's, then the font height plus 3, so a font 13
      // high gives rows of 16. An index outside the list, such as -1, skips the first step.
      if (i >= 0 && i < n && d->items[i].height) return d->items[i].height;
      return d->itemHeight ? d->itemHeight : ZkFontHeight(w->font) + 3;
    }
  }
  return LB_ERR;
}

int ItemHeightFor(HWND h, ListData* d, int idx) { return (int)ListMsg(h, d, LB_GETITEMHEIGHT, (WPARAM)idx, 0, false); }

// Adds up the heights of the rows between the top item and idx. With top = 2 and rows of 16, item
// 4 starts at y = 32.
int ItemTop(HWND h, ListData* d, int idx, bool combo) {
  int y = 0;
  for (int i = d->top; i < idx; ++i) y += (int)ListMsg(h, d, LB_GETITEMHEIGHT, (WPARAM)i, 0, combo);
  return y;
}

// A row owns its first pixel line but not the one after its last, so neighbours do not overlap.
// With top = 2 and rows of 16, y = 20 is item 3. Points above the client area or below the last
// row give -1.
int ItemAt(HWND h, ListData* d, int y, bool combo) {
  int top = 0;
  for (int i = d->top; i < (int)d->items.size(); ++i) {
    int ih = (int)ListMsg(h, d, LB_GETITEMHEIGHT, (WPARAM)i, 0, combo);
    if (y >= top && y < top + ih) return i;
    top += ih;
  }
  return -1;
}

}  // namespace

// --- list box -------------------------------------------------------------------------------------
static LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Item messages are dealt with first: the two that need window geometry here, the others in
  // ListMsg. After them come the private check box messages, then mouse, keyboard and focus, which
  // send the LBN_* notifications when LBS_NOTIFY is set.
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  ListData* d = ZkData<ListData>(h);
  bool notify = (w->style & LBS_NOTIFY) != 0;
  bool multi = (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  if (msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT) {
    if (msg == LB_GETITEMRECT) {
      int i = (int)wp;
      if (i < 0 || i >= (int)d->items.size() || !lp) return LB_ERR;
      RECT c = ZkClientRect(w);
      int y = ItemTop(h, d, i, false);
      *(RECT*)lp = RECT{0, y, c.right, y + (int)ListMsg(h, d, LB_GETITEMHEIGHT, (WPARAM)i, 0, false)};
      return 0;
    }
    if (msg == LB_ITEMFROMPOINT) {
      int i = ItemAt(h, d, GET_Y_LPARAM(lp), false);
      // A high word of 1 marks a point outside the items, and the low word then names the last
      // item, or 0 in an empty list.
      if (i < 0) return MAKELONG(std::max<int>((int)d->items.size() - 1, 0), 1);
      return MAKELONG(i, 0);
    }
    return ListMsg(h, d, msg, wp, lp, false);
  }
  // Shared by the mouse and the space bar. Disabled items and bad indexes are ignored without a
  // notification. The parent is told last, since it may destroy the list in response; callers that
  // go on must check the window again.
  auto toggle = [&](int i) {
    if (i < 0 || i >= (int)d->items.size() || !d->items[i].enabled) return;
    // A three-state box runs 0, 1, 2 and back to 0; a two-state one alternates between 0 and 1.
    d->items[i].check = (d->items[i].check + 1) % (d->checkBoxes == 2 ? 3 : 2);
    InvalidateRect(h, nullptr, FALSE);
    ZkNotifyParent(h, CLBN_CHKCHANGE);
  };
  switch (msg) {
    case kSetCheckBox:
      d->checkBoxes = (int)wp;
      return 0;
    case kSetCheck:
      if ((int)wp < 0 || (int)wp >= (int)d->items.size()) return LB_ERR;
      d->items[wp].check = (int)lp;
      return 0;
    case kGetCheck:
      return ((int)wp < 0 || (int)wp >= (int)d->items.size()) ? 0 : d->items[wp].check;
    case kEnableItem:
      if ((int)wp < 0 || (int)wp >= (int)d->items.size()) return LB_ERR;
      d->items[wp].enabled = lp != 0;
      return 0;
    case kIsEnabled:
      return ((int)wp < 0 || (int)wp >= (int)d->items.size()) ? FALSE : d->items[wp].enabled;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move between controls and from taking typed
      // letters as shortcuts.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      int i = ItemAt(h, d, GET_Y_LPARAM(lp), false);
      if (i < 0) return 0;
      // The check box takes up a square at the left of the row, as wide as the row is high: with
      // rows of 16, x from 0 to 15 ticks it. The click then goes on to select the item as well.
      if (d->checkBoxes && GET_X_LPARAM(lp) < ItemHeightFor(h, d, i)) {
        toggle(i);
        if (!ZkWin(h)) return 0;
      }
      // The first press of the double click has already gone through the selection code below, so
      // the second one just notifies.
      if (msg == WM_LBUTTONDBLCLK) {
        if (notify) ZkNotifyParent(h, LBN_DBLCLK);
        return 0;
      }
      if (w->style & LBS_NOSEL) return 0;
      if (multi) {
        // LBS_MULTIPLESEL flips the clicked item on a plain click, while an extended list needs
        // Ctrl for that.
        if (w->style & LBS_MULTIPLESEL || (GetKeyState(VK_CONTROL) < 0)) {
          d->items[i].sel = !d->items[i].sel;
        } else if (GetKeyState(VK_SHIFT) < 0 && d->anchor >= 0) {
          for (auto& it : d->items) it.sel = false;
          // The anchor may lie on either side: anchor 5 and a click on 2 select 2 to 5. It is not
          // moved, so a further Shift click spans from the same item.
          for (int k = std::min(i, d->anchor); k <= std::max(i, d->anchor); ++k) d->items[k].sel = true;
        } else {
          for (auto& it : d->items) it.sel = false;
          d->items[i].sel = true;
          d->anchor = i;
        }
        d->cur = i;
        if (notify) ZkNotifyParent(h, LBN_SELCHANGE);
      } else if (d->cur != i) {
        // LB_SETCURSEL sends no notification of its own, so a change made by the user is reported
        // separately.
        ListMsg(h, d, LB_SETCURSEL, (WPARAM)i, 0, false);
        if (notify) ZkNotifyParent(h, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int n = (int)d->items.size();
      if (!n) return 0;
      // Page keys move by a fixed 10 items, not by the number of rows that fit.
      const int i = StepItem(wp, d->cur, n, 10);
      if (i < 0) {
        // the space bar ticks the current box, or flips its selection in a multiple-selection list
        if (wp != VK_SPACE) return 0;
        if (d->checkBoxes && d->cur >= 0) {
          toggle(d->cur);
          return 0;
        }
        if (multi && d->cur >= 0) {
          d->items[d->cur].sel = !d->items[d->cur].sel;
          if (notify) ZkNotifyParent(h, LBN_SELCHANGE);
        }
        return 0;
      }
      // At either end of the list the key leaves the item as it was, and the parent hears nothing.
      if (i == d->cur) return 0;
      if (multi) {
        // Moving with the keyboard reduces a multiple selection to the item reached.
        for (auto& it : d->items) it.sel = false;
        d->items[i].sel = true;
        d->cur = i;
      } else {
        ListMsg(h, d, LB_SETCURSEL, (WPARAM)i, 0, false);
      }
      if (notify) ZkNotifyParent(h, LBN_SELCHANGE);
      return 0;
    }
    case WM_CHAR: {
      // type-ahead: the next item starting with the character
      int i = Find(d, d->cur, std::wstring(1, (wchar_t)wp), false, HasStrings(w->style, false));
      // The search starts after the current item, so repeating a letter walks through the items
      // that begin with it. Getting the current item back means there is no other match.
      if (i >= 0 && i != d->cur && !multi) {
        ListMsg(h, d, LB_SETCURSEL, (WPARAM)i, 0, false);
        if (notify) ZkNotifyParent(h, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // the system's lines a notch, never past the last item's coming into view
      UINT lines = 3;
      // The variable starts at 3, which remains in force if the setting cannot be read.
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      // Integer division counts whole notches: a delta of -240 is -2, and one smaller than
      // WHEEL_DELTA comes to 0 and is dropped.
      const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
      const int n = (int)d->items.size();
      if (!notches || !n) return 0;
      const int high = (int)ZkClientRect(w).bottom;
      // Walks back from the end to find the first item from which the rest fits the window. With a
      // height of 100 and 20 rows of 16, six rows fit and last becomes 14.
      int last = n, room = high;
      while (last > 0 && room >= ItemHeightFor(h, d, last - 1)) room -= ItemHeightFor(h, d, --last);
      // If not even the last row fits, last stays n, and a page must still be one item or
      // scrolling by pages would stand still.
      const int page = std::max(1, n - last);
      // The setting's largest value, (UINT)-1, is the Windows convention for scrolling a page at a
      // time.
      const int by = lines == (UINT)-1 ? page : (int)lines;
      // A positive notch scrolls towards the start: top 5 with one notch of 3 lines becomes 2. The
      // inner limit of n - 1 keeps top on a real item when last equals n.
      const int top = std::max(0, std::min(std::min(last, n - 1), d->top - notches * by));
      if (top != d->top) {
        d->top = top;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    }
    case WM_SETFOCUS:
      InvalidateRect(h, nullptr, TRUE);  // the caret item's focus mark
      if (notify) ZkNotifyParent(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      if (notify) ZkNotifyParent(h, LBN_KILLFOCUS);
      return 0;
    case WM_DESTROY:
      // Empties the list through the message so that the parent gets its WM_DELETEITEM for the
      // items while the window still exists.
      ListMsg(h, d, LB_RESETCONTENT, 0, 0, false);
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- combo box ------------------------------------------------------------------------------------
namespace {
// Adds the field and popup state to the list. edit stays null for a drop-down list, which shows an
// item instead of an editable text, and list is null while nothing is open.
struct ComboData : ListData {
  HWND edit = nullptr;
  bool dropped = false;
  bool extendedUI = false;
  int droppedWidth = 0;
  int horizontalExtent = 0;
  // Upper limit for the height of the open list. WM_CREATE replaces it when the creation
  // parameters carry a value.
  int dropHeight = 100;
  int limit = 0;
  std::wstring listText;  // the selection field of a drop-down list
  HWND list = nullptr;    // the open list
};

// private message of the open list: the user chose item wParam
const UINT kPickFromList = WM_USER + 0x7E8;

// Declared ahead because the class registration on the next line needs its address.
LRESULT ComboListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
ZkClassReg s_comboListReg(L"ComboLBox", ComboListProc, CS_DBLCLKS | CS_SAVEBITS, [] { return new CWnd(); });

// OpenList stores the combo's handle after the window is created. Messages that arrive during
// creation find zero here, so the result has to be checked with ZkWin before use.
HWND ListCombo(HWND list) { return (HWND)GetWindowLongPtrW(list, GWLP_USERDATA); }

// Falls back to the font height plus 2 when the combo answers with nothing positive. The combo
// must exist, as the fallback reads its font.
int ListItemHeight(HWND combo, int i) {
  int ih = (int)ZkSend(combo, CB_GETITEMHEIGHT, (WPARAM)i, 0);
  return ih > 0 ? ih : ZkFontHeight(ZkWin(combo)->font) + 2;
}

// The item under a point of the open list, or -1.
int ListItemAt(HWND list, int y) {
  HWND combo = ListCombo(list);
  if (!ZkWin(combo)) return -1;
  int n = (int)ZkSend(combo, CB_GETCOUNT, 0, 0);
  // An error answer is negative and is treated as the list standing at its first item.
  int top = std::max(0, (int)ZkSend(combo, CB_GETTOPINDEX, 0, 0));
  for (int i = top, at = 0; i < n; ++i) {
    int ih = ListItemHeight(combo, i);
    if (y >= at && y < at + ih) return i;
    at += ih;
  }
  return -1;
}

// The open list paints the combo's items, owner-drawn ones through
// WM_DRAWITEM to the combo's owner, as the system's drop-down does.
void PaintOpenList(HWND list, HDC dc) {
  RECT c;
  GetClientRect(list, &c);
  HWND combo = ListCombo(list);
  ZkWindow* cw = ZkWin(combo);
  if (!cw) return;
  // the list writes in its combo's font and asks its combo for its colours
  // (the combo passes the question to its parent), as the system's list does
  HGDIOBJ font = SelectObject(dc, cw->font ? (HGDIOBJ)cw->font : GetStockObject(DEFAULT_GUI_FONT));
  // The colours are set before the parent is asked, so a parent that sets none leaves the system's
  // window colours in force.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetBkMode(dc, OPAQUE);
  HBRUSH face = ZkResolveBrush((HBRUSH)ZkSend(combo, WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)list));
  // Answering the colour question runs the parent's code, which may have destroyed either window,
  // so the combo's pointer is fetched afresh before it is used.
  if (!(cw = ZkWin(combo)) || !ZkWin(list)) return;
  if (!face) face = GetSysColorBrush(COLOR_WINDOW);
  // Keeps the text colour the parent may have chosen, for the rows that are not selected.
  COLORREF ink = GetTextColor(dc);
  FillRect(dc, &c, face);
  bool owner = (cw->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  bool strings = HasStrings(cw->style, true);
  int n = (int)ZkSend(combo, CB_GETCOUNT, 0, 0);
  int sel = (int)ZkSend(combo, CB_GETCURSEL, 0, 0);
  int top = std::max(0, (int)ZkSend(combo, CB_GETTOPINDEX, 0, 0));
  // Rows that would begin below the window's bottom edge are not drawn.
  for (int i = top, y = 0; i < n && y < c.bottom; ++i) {
    int ih = ListItemHeight(combo, i);
    RECT r{0, y, c.right, y + ih};
    y += ih;
    if (owner) {
      // The item names the combo as its window, not the popup, so the owner sees the same control
      // handle as for other combo messages.
      DRAWITEMSTRUCT dis{ODT_COMBOBOX, (UINT)GetDlgCtrlID(combo), (UINT)i, ODA_DRAWENTIRE,
                         (UINT)(i == sel ? ODS_SELECTED : 0), combo, dc, r,
                         (ULONG_PTR)ZkSend(combo, CB_GETITEMDATA, (WPARAM)i, 0)};
      // Whatever the owner selects or sets while drawing is undone afterwards, so one row cannot
      // affect the next.
      int saved = SaveDC(dc);
      ZkSend(GetParent(combo), WM_DRAWITEM, (WPARAM)dis.CtlID, (LPARAM)&dis);
      RestoreDC(dc, saved);
      if (!ZkWin(combo)) return;
      continue;
    }
    std::wstring t;
    if (strings) {
      int len = (int)ZkSend(combo, CB_GETLBTEXTLEN, (WPARAM)i, 0);
      // One extra character leaves room for the terminator; the text is then cut at its first null
      // so that the padding is not drawn.
      t.assign((size_t)std::max(len, 0) + 1, L'\0');
      ZkSend(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)&t[0]);
      t.resize(wcslen(t.c_str()));
    }
    // The opaque output fills the whole row with the highlight colour, and restoring the context
    // brings back the normal colours for the following rows.
    if (i == sel) {
      int saved = SaveDC(dc);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
      ExtTextOutW(dc, r.left + 2, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, t.c_str(), (UINT)t.size(), nullptr);
      RestoreDC(dc, saved);
    } else {
      SetTextColor(dc, ink);
      ExtTextOutW(dc, r.left + 2, r.top, ETO_CLIPPED, &r, t.c_str(), (UINT)t.size(), nullptr);
    }
  }
  SelectObject(dc, font);
}

// private message of the open list: a character typed while it is open
const UINT kListChar = WM_USER + 0x7E9;

// Answers the usual LB_* questions by asking the combo, so code that holds the popup's handle can
// treat it as a list box. Without a live combo these questions return LB_ERR.
LRESULT ComboListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // the list asks its combo for its colours, as the system's list box does
      if (dc && ZkWin(h)) PaintOpenList(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case LB_GETCURSEL: case LB_GETTOPINDEX: case LB_GETCOUNT: {
      HWND combo = ListCombo(h);
      if (!ZkWin(combo)) return LB_ERR;
      UINT cb = msg == LB_GETCURSEL ? CB_GETCURSEL : msg == LB_GETTOPINDEX ? CB_GETTOPINDEX : CB_GETCOUNT;
      LRESULT r = ZkSend(combo, cb, 0, 0);
      return msg == LB_GETTOPINDEX ? std::max<LRESULT>(r, 0) : r;
    }
    case LB_GETITEMHEIGHT: {
      HWND combo = ListCombo(h);
      return ZkWin(combo) ? ListItemHeight(combo, (int)wp) : LB_ERR;
    }
    case LB_GETITEMRECT: {
      HWND combo = ListCombo(h);
      if (!ZkWin(combo) || !lp) return LB_ERR;
      int n = (int)ZkSend(combo, CB_GETCOUNT, 0, 0);
      int top = std::max(0, (int)ZkSend(combo, CB_GETTOPINDEX, 0, 0));
      if ((int)wp < 0 || (int)wp >= n) return LB_ERR;
      int y = 0;
      // Measures from the top item in either direction. Items scrolled out above get a negative y:
      // with top = 3 and rows of 16, item 1 lies at -32. One of the two loops has nothing to do.
      for (int i = top; i < (int)wp; ++i) y += ListItemHeight(combo, i);
      for (int i = (int)wp; i < top; ++i) y -= ListItemHeight(combo, i);
      RECT c;
      GetClientRect(h, &c);
      *(RECT*)lp = RECT{0, y, c.right, y + ListItemHeight(combo, (int)wp)};
      return 0;
    }
    case WM_CHAR: {
      HWND combo = ListCombo(h);
      // The character goes back under a private message. As WM_CHAR the combo would send it to the
      // open list again, and the two would call each other without end.
      if (ZkWin(combo)) ZkSend(combo, kListChar, wp, lp);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased because painting fills the whole client area, which avoids
      // flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      // A click must not activate the popup: the combo would lose the focus, and its WM_KILLFOCUS
      // closes the list before the button comes up.
      return MA_NOACTIVATE;
    case WM_LBUTTONUP: {
      int i = ListItemAt(h, GET_Y_LPARAM(lp));
      HWND combo = ListCombo(h);
      // Choosing an item closes and destroys this window, so nothing may use h after the message.
      if (i >= 0 && ZkWin(combo)) ZkSend(combo, kPickFromList, (WPARAM)i, 0);
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// The handle is cleared before the window is destroyed, so messages sent during destruction no
// longer find it as the open list. No notification is sent and dropped is left alone; both are the
// caller's business.
void CloseList(ComboData* d) {
  HWND list = d->list;
  d->list = nullptr;
  if (list && ZkWin(list)) DestroyWindow(list);
}

// Opens the list below the combo at its dropped width, as tall as its items
// up to the drop height.
void OpenList(HWND h, ComboData* d) {
  CloseList(d);
  RECT r = ZkWindowRectScreen(h);
  int width = std::max<int>(d->droppedWidth, r.right - r.left);
  int n = (int)d->items.size(), total = 0;
  for (int i = 0; i < n; ++i) total += ListItemHeight(h, i);
  // An empty list still opens one row high.
  if (n == 0) total = ListItemHeight(h, 0);
  // Five rows of 16 under a drop height of 100 give 82, ten rows give 102. The limit is at least
  // one row, however small the drop height is.
  int height = std::min(total, std::max(d->dropHeight, ListItemHeight(h, 0))) + 2;
  // the list opens inside the work area: above the box when there is no room below it
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int x = r.left, y = r.bottom;
  // If the work area could not be read the rectangle is still empty, and the list simply opens
  // below the box.
  if (work.bottom > work.top) {
    // With a work area from 0 to 1000, a box from 960 to 981 and a height of 82, the list would
    // end at 1063, so it moves up to 878. Where neither side has room it stays below.
    if (y + height > work.bottom && r.top - height >= work.top) y = r.top - height;
    // The left edge is applied last, so a list wider than the work area begins at its left side.
    x = std::max<int>((int)work.left, std::min<int>(x, (int)work.right - width));
  }
  HWND list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"ComboLBox", L"",
                              WS_POPUP | WS_BORDER, x, y, width, height, h, nullptr, nullptr, nullptr);
  if (!list) return;
  // Creating the popup sends messages, and if the combo died meanwhile d is no longer usable, so
  // the new window is dropped without being recorded.
  if (!ZkWin(h)) {
    DestroyWindow(list);
    return;
  }
  // Must come before the window is shown, since painting finds its items through this value.
  SetWindowLongPtrW(list, GWLP_USERDATA, (LONG_PTR)h);
  d->list = list;
  ShowWindow(list, SW_SHOWNOACTIVATE);
}

// The low two style bits hold the kind: simple, drop-down with an edit, or drop-down list.
UINT ComboType(ZkWindow* w) { return w->style & 3; }

// The selection field of a combo writing in a font: the font's character
// cell and a pixel above and below (no font: the font the combo paints in).
int FieldHeightFor(HFONT f) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f ? (HGDIOBJ)f : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The font is taken out again before the context is deleted, because it belongs to the caller or
  // the system.
  SelectObject(dc, old);
  DeleteDC(dc);
  // A font 16 high gives a field of 18; if no metrics could be read, 13 stands in for the font
  // height.
  return (tm.tmHeight > 0 ? (int)tm.tmHeight : 13) + 2;
}

// A drop-down combo is its selection field and the edges around it
// (CB_GETITEMHEIGHT -1 answers the field's height): the field's height sets
// the combo's, its width and place stay.
void SetFieldHeight(HWND h, int field) {
  if (field <= 0) return;
  ZkWindow* w = ZkWin(h);
  RECT wr = ZkWindowRectScreen(h), c = ZkClientRect(w);
  // Six pixels surround the field inside the client area, and the difference between window and
  // client height is the frame. For a window of 25 with a client of 21, a field of 18 gives 18 + 6
  // + 4 = 28. CB_GETITEMHEIGHT subtracts the same 6, so the two must change together.
  int cy = field + 6 + (wr.bottom - wr.top) - (c.bottom - c.top);
  if (cy != wr.bottom - wr.top)
    SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetEditText(HWND, ComboData* d, const std::wstring& s) {
  if (d->edit && ZkWin(d->edit)) {
    // the selection field changes without edit notifications reaching the parent
    ZkWindow* e = ZkWin(d->edit);
    e->text = s;
    ZkSend(d->edit, EM_SETSEL, 0, -1);
  } else {
    d->listText = s;
  }
}

// Makes item i current and shows its text without notifying; callers send CBN_SELCHANGE when the
// user caused the change. i must be a valid index or -1, which empties the field.
void SelectFromList(HWND h, ComboData* d, int i) {
  ListMsg(h, d, LB_SETCURSEL, (WPARAM)i, 0, true);
  SetEditText(h, d, i >= 0 ? d->items[i].text : L"");
}

void CloseUp(HWND h, ComboData* d, bool ok) {
  if (!d->dropped) return;
  // Cleared before anything else happens, so a second call made from a handler or a focus change
  // returns at once and the closing is reported one time.
  d->dropped = false;
  CloseList(d);
  // The parent first learns whether the choice was accepted or cancelled, then that the list has
  // closed.
  ZkNotifyParent(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (ZkWin(h)) ZkNotifyParent(h, CBN_CLOSEUP);
}

// Where a combo's edit lies: a drop-down's within the sunken edge and left
// of the drop button, which show and take their clicks as on Windows.
RECT EditPlace(ZkWindow* w, UINT type) {
  const RECT c = ZkClientRect(w);
  if (type == CBS_SIMPLE) return c;
  const int e = GetSystemMetrics(SM_CXEDGE);
  // With an edge of 2 and a scroll bar width of 17, a client area of 100 by 21 gives an edit from
  // (2, 2) to (81, 19). The lower limits keep a very small combo from producing a negative size.
  return RECT{e, e, std::max<LONG>(e, c.right - e - GetSystemMetrics(SM_CXVSCROLL)), std::max<LONG>(e, c.bottom - e)};
}

LRESULT ComboEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // the edit part forwards keys the combo handles and reports its changes
  HWND combo = GetParent(h);
  // These keys change the combo's item or open its list even while the edit has the focus. Home
  // and End are not among them and go on moving the edit's cursor.
  if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN || wp == VK_F4 || wp == VK_PRIOR || wp == VK_NEXT))
    return ZkSend(combo, WM_KEYDOWN, wp, lp);
  if (msg == WM_GETDLGCODE) {
    LRESULT r = ZkEditProc(h, msg, wp, lp);
    ComboData* d = ZkWin(combo) ? static_cast<ComboData*>(ZkWin(combo)->data.get()) : nullptr;
    MSG* m = (MSG*)lp;
    // While the list is open, Enter and Escape are claimed from the dialog, which would otherwise
    // use them for its default and cancel buttons.
    if (d && d->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
      r |= DLGC_WANTMESSAGE;
    return r;
  }
  return ZkEditProc(h, msg, wp, lp);
}

// The owner-draw questions a list or combo box reflects to itself.
template <class Box>
BOOL OwnerDrawNotify(Box* box, UINT m, LPARAM l, LRESULT* r) {
  // Returning TRUE tells the caller that the message was dealt with, so CWnd's own handling is
  // skipped. The comparison is the one case with a result to pass back.
  switch (m) {
    case WM_DRAWITEM: box->DrawItem((LPDRAWITEMSTRUCT)l); return TRUE;
    case WM_MEASUREITEM: box->MeasureItem((LPMEASUREITEMSTRUCT)l); return TRUE;
    case WM_COMPAREITEM:
      if (r) *r = box->CompareItem((LPCOMPAREITEMSTRUCT)l);
      return TRUE;
    case WM_DELETEITEM: box->DeleteItem((LPDELETEITEMSTRUCT)l); return TRUE;
  }
  return FALSE;
}
}  // namespace

static LRESULT ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  ComboData* d = ZkData<ComboData>(h);
  UINT type = ComboType(w);
  // Messages that concern the items alone go straight to ListMsg. Those that also affect the
  // selection field, such as CB_SETCURSEL or CB_RESETCONTENT, are absent here and have their own
  // cases below.
  static const struct {
    UINT cb, lb;
  } map[] = {{CB_ADDSTRING, LB_ADDSTRING}, {CB_DELETESTRING, LB_DELETESTRING}, {CB_GETCOUNT, LB_GETCOUNT},
             {CB_GETCURSEL, LB_GETCURSEL}, {CB_GETLBTEXT, LB_GETTEXT}, {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
             {CB_INSERTSTRING, LB_INSERTSTRING}, {CB_FINDSTRING, LB_FINDSTRING},
             {CB_GETITEMDATA, LB_GETITEMDATA}, {CB_SETITEMDATA, LB_SETITEMDATA},
             {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT}, {CB_GETTOPINDEX, LB_GETTOPINDEX},
             {CB_SETTOPINDEX, LB_SETTOPINDEX}};
  for (auto& m : map)
    if (m.cb == msg) return ListMsg(h, d, m.lb, wp, lp, true);
  switch (msg) {
    case WM_CREATE: {
      LPCREATESTRUCT cs = (LPCREATESTRUCT)lp;
      // CComboBox::Create passes the height of its rectangle this way; a null parameter keeps the
      // default.
      if (cs && cs->lpCreateParams) d->dropHeight = (int)(INT_PTR)cs->lpCreateParams;
      // the scroll bars a combo box is given are its list's: its field shows none
      if (type != CBS_SIMPLE) w->style &= ~(WS_VSCROLL | WS_HSCROLL);
      if (type == CBS_DROPDOWN || type == CBS_SIMPLE) {
        const RECT c = EditPlace(w, type);
        DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ((w->style & CBS_UPPERCASE) ? ES_UPPERCASE : 0) |
                   ((w->style & CBS_LOWERCASE) ? ES_LOWERCASE : 0);
        d->edit = CreateWindowExW(0, L"Edit", L"", es, c.left, c.top, c.right - c.left, c.bottom - c.top, h, (HMENU)1001,
                                  nullptr, nullptr);
        // Replaced after creation so that the edit sends list keys to the combo; ComboEditProc
        // leaves the rest to ZkEditProc.
        if (d->edit) SetWindowLongPtrW(d->edit, GWLP_WNDPROC, (LONG_PTR)ComboEditProc);
      }
      // Fixed-height rows are measured once, with index -1 for no particular item. Variable ones
      // are measured by Measure as they are inserted.
      if (w->style & CBS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT mis{ODT_COMBOBOX, (UINT)w->id, (UINT)-1, 0, (UINT)ZkFontHeight(w->font), 0};
        ZkSend(w->parent, WM_MEASUREITEM, w->id, (LPARAM)&mis);
        d->itemHeight = (int)mis.itemHeight;
      }
      return 0;
    }
    case WM_COMMAND:
      // The second test matters for a combo without an edit: a command with a zero lParam would
      // otherwise match its null handle.
      if ((HWND)lp == d->edit && d->edit) {
        if (HIWORD(wp) == EN_UPDATE) ZkNotifyParent(h, CBN_EDITUPDATE);
        else if (HIWORD(wp) == EN_CHANGE) ZkNotifyParent(h, CBN_EDITCHANGE);
      }
      return 0;
    case WM_SETFONT: {
      if (d->edit) ZkSend(d->edit, WM_SETFONT, wp, lp);
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      // the selection field is as tall as the font's characters, the combo
      // with it (an owner-drawn one keeps the height its owner measured)
      if (ZkWin(h) && type != CBS_SIMPLE && !(w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)))
        SetFieldHeight(h, FieldHeightFor((HFONT)wp));
      return r;
    }
    case WM_SIZE:
      if (d->edit && type != CBS_SIMPLE) {
        const RECT c = EditPlace(w, type);
        MoveWindow(d->edit, c.left, c.top, c.right - c.left, c.bottom - c.top, TRUE);
      }
      break;
    case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORSTATIC:
      // the colours of the combo's edit and list are its parent's to give
      if (HWND parent = GetParent(h)) return ZkSend(parent, msg, wp, lp);
      break;
    case WM_SETTEXT:
      // An edit accepts whatever text it is given, and the list selection does not follow it.
      if (d->edit) return ZkSend(d->edit, WM_SETTEXT, wp, lp);
      {
        // a drop-down list shows only its items: the text must name one
        int i = (int)ListMsg(h, d, LB_FINDSTRINGEXACT, (WPARAM)-1, lp, true);
        if (i < 0) return CB_ERR;
        SelectFromList(h, d, i);
        return TRUE;
      }
    case WM_GETTEXT:
      if (d->edit) return ZkSend(d->edit, WM_GETTEXT, wp, lp);
      return ZkCopyText(d->cur >= 0 ? d->items[d->cur].text : L"", wp, lp);
    case WM_GETTEXTLENGTH:
      if (d->edit) return ZkSend(d->edit, WM_GETTEXTLENGTH, 0, 0);
      return d->cur >= 0 ? (LRESULT)d->items[d->cur].text.size() : 0;
    case CB_SETCURSEL: {
      LRESULT r = ListMsg(h, d, LB_SETCURSEL, wp, lp, true);
      // Reads the current item after the change, so a bad index, which leaves none current, also
      // empties the field.
      SetEditText(h, d, d->cur >= 0 ? d->items[d->cur].text : L"");
      return r;
    }
    case CB_SELECTSTRING: {
      int i = (int)ListMsg(h, d, LB_FINDSTRING, wp, lp, true);
      if (i < 0) return CB_ERR;
      SelectFromList(h, d, i);
      return i;
    }
    case CB_RESETCONTENT:
      ListMsg(h, d, LB_RESETCONTENT, 0, 0, true);
      SetEditText(h, d, L"");
      return CB_OKAY;
    case CB_GETEDITSEL:
      return d->edit ? ZkSend(d->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
      if (!d->edit) return CB_ERR;
      // The casts restore the sign of the 16-bit halves: a high word of 0xFFFF becomes -1, which
      // EM_SETSEL takes as the end of the text. A start of 0 with an end of -1 thus selects
      // everything.
      ZkSend(d->edit, EM_SETSEL, (WPARAM)(INT_PTR)(short)LOWORD(lp), (LPARAM)(short)HIWORD(lp));
      return TRUE;
    case CB_LIMITTEXT:
      d->limit = (int)wp;
      if (d->edit) ZkSend(d->edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_SHOWDROPDOWN:
      if (wp && !d->dropped) {
        // The parent is told before the list opens and may fill it now; OpenList measures the
        // items afterwards.
        ZkNotifyParent(h, CBN_DROPDOWN);
        if (ZkWin(h)) {
          d->dropped = true;
          OpenList(h, d);
        }
      } else if (!wp && d->dropped) {
        // Closing by message sends CBN_CLOSEUP alone, without the accepted or cancelled
        // notification that CloseUp adds.
        d->dropped = false;
        CloseList(d);
        ZkNotifyParent(h, CBN_CLOSEUP);
      }
      return TRUE;
    case kPickFromList: {
      int i = (int)wp;
      if (i < 0 || i >= (int)d->items.size()) return 0;
      // Must be worked out before the selection moves, as SelectFromList overwrites cur. Picking
      // the item that is already current closes the list without CBN_SELCHANGE.
      bool changed = d->cur != i;
      SelectFromList(h, d, i);
      if (changed) ZkNotifyParent(h, CBN_SELCHANGE);
      if (ZkWin(h)) CloseUp(h, d, true);
      return 0;
    }
    case CB_GETDROPPEDSTATE:
      return d->dropped;
    case CB_GETDROPPEDCONTROLRECT:
      if (lp) {
        RECT r = ZkWindowRectScreen(h);
        r.bottom = r.top + d->dropHeight;
        *(RECT*)lp = r;
      }
      return TRUE;
    case CB_SETEXTENDEDUI:
      d->extendedUI = wp != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return d->extendedUI;
    case CB_GETDROPPEDWIDTH: {
      RECT r = ZkWindowRectScreen(h);
      return std::max<int>(d->droppedWidth, r.right - r.left);
    }
    case CB_SETDROPPEDWIDTH:
      d->droppedWidth = (int)wp;
      return (LRESULT)wp;
    case CB_GETHORIZONTALEXTENT:
      return d->horizontalExtent;
    case CB_SETHORIZONTALEXTENT:
      d->horizontalExtent = (int)wp;
      return 0;
    case CB_SETITEMHEIGHT:
      if ((int)(INT_PTR)wp == -1) {  // the selection field
        if ((int)lp <= 0) return CB_ERR;
        if (type != CBS_SIMPLE) SetFieldHeight(h, (int)lp);
        return 0;
      }
      return ListMsg(h, d, LB_SETITEMHEIGHT, wp, lp, true);
    case CB_GETITEMHEIGHT:
      if ((int)(INT_PTR)wp == -1) {
        RECT c = ZkClientRect(w);
        // The reverse of SetFieldHeight: a client height of 24 answers 18.
        return c.bottom - 6;
      }
      return ListMsg(h, d, LB_GETITEMHEIGHT, wp, lp, true);
    case WM_GETDLGCODE: {
      LRESULT r = DLGC_WANTCHARS | DLGC_WANTARROWS;
      MSG* m = (MSG*)lp;
      // Claimed while the list is open so that WM_KEYDOWN receives them and closes the list,
      // instead of the dialog pressing a button.
      if (d->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        r |= DLGC_WANTMESSAGE;
      return r;
    }
    case WM_SETFOCUS:
      if (d->edit) {
        SetFocus(d->edit);
        ZkSend(d->edit, EM_SETSEL, 0, -1);
      }
      InvalidateRect(h, nullptr, TRUE);  // a drop-down list marks its shown item
      ZkNotifyParent(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      // Losing the focus counts as cancelling the open list; it does nothing when the list is
      // closed.
      CloseUp(h, d, false);
      if (ZkWin(h)) ZkNotifyParent(h, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
      SetFocus(h);
      if (type == CBS_SIMPLE) return 0;
      if (d->dropped)
        CloseUp(h, d, false);
      else
        ZkSend(h, CB_SHOWDROPDOWN, TRUE, 0);
      return 0;
    case WM_KEYDOWN: {
      int n = (int)d->items.size();
      // A negative key state means Alt is held down. F4 and Alt with an arrow open the list, or
      // close it as accepted.
      if (wp == VK_F4 || ((wp == VK_DOWN || wp == VK_UP) && GetKeyState(VK_MENU) < 0)) {
        if (d->dropped) CloseUp(h, d, true);
        else ZkSend(h, CB_SHOWDROPDOWN, TRUE, 0);
        return 0;
      }
      if (d->dropped && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        CloseUp(h, d, wp == VK_RETURN);
        return 0;
      }
      const int i = StepItem(wp, d->cur, n, 8);
      if (i < 0) return 0;
      // The count must be tested here: in an empty list StepItem can return 0 while cur is -1, and
      // item 0 does not exist.
      if (n == 0 || i == d->cur) return 0;
      SelectFromList(h, d, i);
      ZkNotifyParent(h, CBN_SELCHANGE);
      return 0;
    }
    case WM_CHAR:
      if (d->edit) return ZkSend(d->edit, WM_CHAR, wp, lp);
      // an open list takes the characters (it may be subclassed)
      if (d->list && ZkWin(d->list)) return ZkSend(d->list, WM_CHAR, wp, lp);
      [[fallthrough]];
    // Reached from the open list, or by falling through when neither an edit nor an open list
    // takes the character. It selects the next item beginning with it and reports a real change.
    case kListChar:
      {
        int i = Find(d, d->cur, std::wstring(1, (wchar_t)wp), false, HasStrings(w->style, true));
        if (i >= 0 && i != d->cur) {
          SelectFromList(h, d, i);
          ZkNotifyParent(h, CBN_SELCHANGE);
        }
      }
      return 0;
    case WM_DESTROY:
      // The popup goes first because it draws its rows from the items that are released next.
      CloseList(d);
      ListMsg(h, d, LB_RESETCONTENT, 0, 0, true);
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Picks item i of a combo box's list as a user would: open it, click the item.
MFC_API void ZkComboPick(HWND hCombo, int i) {
  ZkWindow* w = ZkWin(hCombo);
  if (!w || !w->data) return;
  ComboData* d = static_cast<ComboData*>(w->data.get());
  if (i < 0 || i >= (int)d->items.size()) return;
  SetFocus(hCombo);
  // Opening goes through the message so that the parent gets CBN_DROPDOWN as it would from a user.
  // Its handler may destroy the combo, hence the check that follows.
  if (!d->dropped) ZkSend(hCombo, CB_SHOWDROPDOWN, TRUE, 0);
  if (!ZkWin(hCombo)) return;
  bool changed = d->cur != i;
  SelectFromList(hCombo, d, i);
  if (changed) ZkNotifyParent(hCombo, CBN_SELCHANGE);
  if (ZkWin(hCombo)) CloseUp(hCombo, d, true);
}

// --- wrappers -----------------------------------------------------------------------------------------
// The text of item i of a list box or a combo box's list, asked by its
// length and text messages; empty for no such item.
static void ItemText(const CWnd* w, UINT lenMsg, UINT textMsg, int i, CString& r) {
  // A negative length is the error for a missing item. Otherwise the length is without the
  // terminator, so the buffer is one character larger.
  int n = (int)w->SendMessage(lenMsg, (WPARAM)i);
  if (n < 0) {
    r.Empty();
    return;
  }
  std::wstring buf((size_t)n + 1, L'\0');
  w->SendMessage(textMsg, (WPARAM)i, (LPARAM)&buf[0]);
  r = buf.c_str();
}

BOOL CListBox::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(L"ListBox", nullptr, s, r, p, id); }
int CListBox::GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
int CListBox::GetHorizontalExtent() const { return 0; }
void CListBox::SetHorizontalExtent(int) {}
int CListBox::GetTopIndex() const { return (int)SendMessage(LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int i) { return (int)SendMessage(LB_SETTOPINDEX, (WPARAM)i); }
DWORD_PTR CListBox::GetItemData(int i) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, (WPARAM)i); }
int CListBox::SetItemData(int i, DWORD_PTR v) { return (int)SendMessage(LB_SETITEMDATA, (WPARAM)i, (LPARAM)v); }
void* CListBox::GetItemDataPtr(int i) const { return (void*)GetItemData(i); }
int CListBox::SetItemDataPtr(int i, void* p) { return SetItemData(i, (DWORD_PTR)p); }
int CListBox::GetItemRect(int i, LPRECT r) const { return (int)SendMessage(LB_GETITEMRECT, (WPARAM)i, (LPARAM)r); }
int CListBox::GetSel(int i) const { return (int)SendMessage(LB_GETSEL, (WPARAM)i); }
int CListBox::GetText(int i, LPTSTR s) const { return (int)SendMessage(LB_GETTEXT, (WPARAM)i, (LPARAM)s); }
void CListBox::GetText(int i, CString& r) const { ItemText(this, LB_GETTEXTLEN, LB_GETTEXT, i, r); }
int CListBox::GetTextLen(int i) const { return (int)SendMessage(LB_GETTEXTLEN, (WPARAM)i); }
int CListBox::GetItemHeight(int i) const { return (int)SendMessage(LB_GETITEMHEIGHT, (WPARAM)i); }
int CListBox::SetItemHeight(int i, UINT c) { return (int)SendMessage(LB_SETITEMHEIGHT, (WPARAM)i, MAKELONG(c, 0)); }
int CListBox::GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
// The cast through INT_PTR carries -1 over at full width, so that it arrives as the request for no
// selection.
int CListBox::SetCurSel(int i) { return (int)SendMessage(LB_SETCURSEL, (WPARAM)(INT_PTR)i); }
// This message takes the state in wParam and the index in lParam, the reverse of most item
// messages here.
int CListBox::SetSel(int i, BOOL b) { return (int)SendMessage(LB_SETSEL, b, i); }
int CListBox::GetSelCount() const { return (int)SendMessage(LB_GETSELCOUNT); }
int CListBox::GetSelItems(int n, LPINT p) const { return (int)SendMessage(LB_GETSELITEMS, (WPARAM)n, (LPARAM)p); }
int CListBox::GetCaretIndex() const { return (int)SendMessage(LB_GETCARETINDEX); }
int CListBox::SetCaretIndex(int i, BOOL b) { return (int)SendMessage(LB_SETCARETINDEX, (WPARAM)i, b); }
int CListBox::SelItemRange(BOOL b, int a, int c) { return (int)SendMessage(LB_SELITEMRANGE, b, MAKELONG(a, c)); }
int CListBox::AddString(LPCTSTR s) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)s); }
int CListBox::DeleteString(UINT i) { return (int)SendMessage(LB_DELETESTRING, i); }
int CListBox::InsertString(int i, LPCTSTR s) { return (int)SendMessage(LB_INSERTSTRING, (WPARAM)(INT_PTR)i, (LPARAM)s); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::FindString(int a, LPCTSTR s) const { return (int)SendMessage(LB_FINDSTRING, (WPARAM)(INT_PTR)a, (LPARAM)s); }
int CListBox::FindStringExact(int a, LPCTSTR s) const {
  return (int)SendMessage(LB_FINDSTRINGEXACT, (WPARAM)(INT_PTR)a, (LPARAM)s);
}
int CListBox::SelectString(int a, LPCTSTR s) { return (int)SendMessage(LB_SELECTSTRING, (WPARAM)(INT_PTR)a, (LPARAM)s); }
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& out) const {
  LRESULT r = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
  // The high word is the outside flag and the low word the index, as packed by LB_ITEMFROMPOINT
  // above.
  out = HIWORD(r);
  return LOWORD(r);
}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
// Empty defaults for derived classes to override. Leaving the structure alone keeps the font
// height it arrived with.
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero means equal, so without an override a sorted owner-drawn list places new items after the
// existing ones.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}
// The owner-draw questions sent to the parent come back to the control here, so a derived class
// can answer them itself.
BOOL CListBox::OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  return OwnerDrawNotify(this, m, l, r) || CWnd::OnChildNotify(m, w, l, r);
}

// check list box: the list box keeps the check state per item
BOOL CCheckListBox::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CListBox::Create(s, r, p, id); }
void CCheckListBox::PreSubclassWindow() {
  CListBox::PreSubclassWindow();
  // A style chosen before the window existed was just stored in m_nStyle; it is sent now that
  // there is a window to receive it.
  SendMessage(kSetCheckBox, (m_nStyle == BS_AUTO3STATE || m_nStyle == BS_3STATE) ? 2 : 1);
}
void CCheckListBox::SetCheckStyle(UINT nStyle) {
  m_nStyle = nStyle;
  if (m_hWnd) SendMessage(kSetCheckBox, (nStyle == BS_AUTO3STATE || nStyle == BS_3STATE) ? 2 : 1);
}
UINT CCheckListBox::GetCheckStyle() { return m_nStyle; }
void CCheckListBox::SetCheck(int i, int c) { SendMessage(kSetCheck, (WPARAM)i, c); }
int CCheckListBox::GetCheck(int i) { return (int)SendMessage(kGetCheck, (WPARAM)i); }
void CCheckListBox::Enable(int i, BOOL b) { SendMessage(kEnableItem, (WPARAM)i, b); }
BOOL CCheckListBox::IsEnabled(int i) { return (BOOL)SendMessage(kIsEnabled, (WPARAM)i); }

BOOL CComboBox::Create(DWORD s, const RECT& r, CWnd* p, UINT id) {
  // the rectangle's height is the dropped list's
  int cy = r.bottom - r.top;
  // The rectangle's height travels as the creation parameter, where WM_CREATE picks it up as the
  // drop height. A simple combo uses it as its own height too, while the other kinds start 21
  // high.
  CREATESTRUCTW cs{(LPVOID)(INT_PTR)cy, AfxGetInstanceHandle(), (HMENU)(UINT_PTR)id, p ? p->m_hWnd : nullptr,
                   (s & 3) == CBS_SIMPLE ? cy : 21, r.right - r.left, r.top, r.left, (LONG)(s | WS_CHILD), nullptr,
                   L"ComboBox", 0};
  // A derived class may alter the creation values here or refuse the window.
  if (!PreCreateWindow(cs)) return FALSE;
  return ZkCreateWindow(cs, this) != nullptr;
}
int CComboBox::GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
int CComboBox::GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
int CComboBox::SetCurSel(int i) { return (int)SendMessage(CB_SETCURSEL, (WPARAM)(INT_PTR)i); }
DWORD CComboBox::GetEditSel() const { return (DWORD)SendMessage(CB_GETEDITSEL); }
BOOL CComboBox::LimitText(int n) { return (BOOL)SendMessage(CB_LIMITTEXT, (WPARAM)n); }
// Start and end are packed as 16-bit halves, and the combo widens them again with their sign.
BOOL CComboBox::SetEditSel(int a, int b) { return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELONG(a, b)); }
DWORD_PTR CComboBox::GetItemData(int i) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, (WPARAM)i); }
int CComboBox::SetItemData(int i, DWORD_PTR v) { return (int)SendMessage(CB_SETITEMDATA, (WPARAM)i, (LPARAM)v); }
void* CComboBox::GetItemDataPtr(int i) const { return (void*)GetItemData(i); }
int CComboBox::SetItemDataPtr(int i, void* p) { return SetItemData(i, (DWORD_PTR)p); }
int CComboBox::GetLBText(int i, LPTSTR s) const { return (int)SendMessage(CB_GETLBTEXT, (WPARAM)i, (LPARAM)s); }
void CComboBox::GetLBText(int i, CString& r) const { ItemText(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, i, r); }
int CComboBox::GetLBTextLen(int i) const { return (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)i); }
// Index -1 addresses the selection field rather than a row of the list.
int CComboBox::SetItemHeight(int i, UINT c) { return (int)SendMessage(CB_SETITEMHEIGHT, (WPARAM)(INT_PTR)i, (LPARAM)c); }
int CComboBox::GetItemHeight(int i) const { return (int)SendMessage(CB_GETITEMHEIGHT, (WPARAM)(INT_PTR)i); }
int CComboBox::FindStringExact(int a, LPCTSTR s) const {
  return (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)(INT_PTR)a, (LPARAM)s);
}
int CComboBox::SetExtendedUI(BOOL b) { return (int)SendMessage(CB_SETEXTENDEDUI, b); }
BOOL CComboBox::GetExtendedUI() const { return (BOOL)SendMessage(CB_GETEXTENDEDUI); }
void CComboBox::GetDroppedControlRect(LPRECT r) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)r); }
BOOL CComboBox::GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
int CComboBox::GetDroppedWidth() const { return (int)SendMessage(CB_GETDROPPEDWIDTH); }
int CComboBox::SetDroppedWidth(UINT w) { return (int)SendMessage(CB_SETDROPPEDWIDTH, w); }
int CComboBox::GetTopIndex() const { return (int)SendMessage(CB_GETTOPINDEX); }
int CComboBox::SetTopIndex(int i) { return (int)SendMessage(CB_SETTOPINDEX, (WPARAM)i); }
void CComboBox::ShowDropDown(BOOL b) { SendMessage(CB_SHOWDROPDOWN, b); }
int CComboBox::AddString(LPCTSTR s) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)s); }
int CComboBox::DeleteString(UINT i) { return (int)SendMessage(CB_DELETESTRING, i); }
int CComboBox::InsertString(int i, LPCTSTR s) { return (int)SendMessage(CB_INSERTSTRING, (WPARAM)(INT_PTR)i, (LPARAM)s); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::FindString(int a, LPCTSTR s) const { return (int)SendMessage(CB_FINDSTRING, (WPARAM)(INT_PTR)a, (LPARAM)s); }
int CComboBox::SelectString(int a, LPCTSTR s) { return (int)SendMessage(CB_SELECTSTRING, (WPARAM)(INT_PTR)a, (LPARAM)s); }
void CComboBox::Clear() { SendMessage(WM_CLEAR); }
void CComboBox::Copy() { SendMessage(WM_COPY); }
void CComboBox::Cut() { SendMessage(WM_CUT); }
void CComboBox::Paste() { SendMessage(WM_PASTE); }
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}
BOOL CComboBox::OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  return OwnerDrawNotify(this, m, l, r) || CWnd::OnChildNotify(m, w, l, r);
}

// A list or combo box whose items or selection a message changed is painted
// again (on screen the desktop shows the change).
static bool ChangesListLook(UINT msg) {
  switch (msg) {
    case LB_ADDSTRING: case LB_INSERTSTRING: case LB_DELETESTRING: case LB_SELITEMRANGEEX: case LB_RESETCONTENT:
    case LB_SETSEL: case LB_SETCURSEL: case LB_SELECTSTRING: case LB_SETTOPINDEX: case LB_SELITEMRANGE:
    case LB_SETCARETINDEX: case LB_SETITEMHEIGHT:
      return true;
  }
  return false;
}

// Adding or inserting strings is left out, since the closed combo shows its selection field and
// new items do not alter that. Deleting may remove the shown item.
static bool ChangesComboLook(UINT msg) {
  return msg == CB_SETCURSEL || msg == CB_SELECTSTRING || msg == CB_RESETCONTENT || msg == CB_DELETESTRING ||
         msg == CB_SETITEMHEIGHT;
}

LRESULT ZkListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = ListBoxProc(h, msg, wp, lp);
  // Runs after the message so that the repaint sees the new state. A parent notified along the way
  // may have destroyed the window, so it is checked first.
  if (ChangesListLook(msg) && ZkWin(h)) InvalidateRect(h, nullptr, TRUE);
  return r;
}

LRESULT ZkComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = ComboProc(h, msg, wp, lp);
  if (ChangesComboLook(msg) && ZkWin(h)) InvalidateRect(h, nullptr, TRUE);
  return r;
}
