// The smaller common controls: header, tab, spin (up-down), progress,
// slider (track bar), hot key, date-time picker, tool tip (state only) and
// image lists (state only).
#include "wndimpl.h"
#include "handlemap.h"
#include "zkimagelist.h"
#include <wndscale.h>

#include <algorithm>

// Implements eight small window controls as message procedures, image lists as in-memory tables,
// and the MFC wrapper classes that drive both. A wrapper method sends a message; the procedure
// finds its window with ZkWin and its per-window state with ZkData, and answers from that state.
// User actions are reported to the parent, whose handler may destroy or change the control, so the
// longer paths look the window up again after a notification. Image lists are not windows: their
// handles are keys into a map, while masks and share counts sit in two more process-wide maps
// keyed by bitmap. Registration objects near the end tie the window classes to their procedures
// and wrappers.
IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHotKeyCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

int ZkListColumnCount(HWND hList);
// Takes the same HDITEMW as HDM_GETITEMW and HDM_SETITEMW, with set choosing between the two.
// OfList below reads a negative ZkListColumnCount as "this window is not a list".
bool ZkListColumn(HWND hList, int i, HDITEMW* item, bool set);

namespace {
// Finds the window that gets the control's reports: the parent of a child window, the owner of a
// popup, or null when the handle is no longer a window.
HWND ParentOf(HWND h) {
  ZkWindow* w = ZkWin(h);
  return w ? ((w->style & WS_CHILD) ? w->parent : w->owner) : nullptr;
}
// Estimates an average character width from the font height in the ratio 6 to 13, rounded to
// nearest: a height of 13 gives (78 + 6) / 13 = 6, a height of 16 gives 102 / 13 = 7. The window
// must exist, as the result of ZkWin is used unchecked.
int CharW(HWND h) { return (ZkFontHeight(ZkWin(h)->font) * 6 + 6) / 13; }
}  // namespace

// --- header --------------------------------------------------------------------------------------
namespace {
// The defaults stand for whatever an insert leaves out of its mask: 50 pixels wide, left-aligned
// text and no image (-1).
struct HdItem {
  int cxy = 50;
  std::wstring text;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  int image = -1;
};
// Stays empty for a list view's header, because inserts are refused there and items are read from
// the list's columns instead.
struct HdData : ZkCtlData {
  std::vector<HdItem> items;
};
// A list view's header shows the list's columns.
bool OfList(HWND h) {
  // Being a child of a list is not enough. The list must also name this very window as its header,
  // so a separate header placed inside a list keeps its own items.
  HWND p = ParentOf(h);
  return ZkListColumnCount(p) >= 0 && ZkWin(p) && ZkSend(p, LVM_GETHEADER, 0, 0) == (LRESULT)h;
}
}  // namespace

// Serves two kinds of header through one set of messages. With list set, the count, widths and
// item fields come from the parent list through ZkListColumn; otherwise they come from HdData.
// Both are looked up afresh for each message, so a header always reflects the list's present
// columns.
LRESULT ZkHeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  HdData* d = ZkData<HdData>(h);
  bool list = OfList(h);
  HWND parent = ParentOf(h);
  int n = list ? ZkListColumnCount(parent) : (int)d->items.size();
  // An item's left edge is the sum of the widths before it. With widths 50, 80 and 60, item 2
  // spans 130 to 190. The caller must have checked that i is below n, since the items are indexed
  // without a test.
  auto rectOf = [&](int i) {
    int x = 0;
    HDITEMW it{};
    it.mask = HDI_WIDTH;
    for (int k = 0; k < i; ++k) {
      if (list) ZkListColumn(parent, k, &it, false);
      else it.cxy = d->items[k].cxy;
      x += it.cxy;
    }
    if (list) ZkListColumn(parent, i, &it, false);
    else it.cxy = d->items[i].cxy;
    RECT c = ZkClientRect(w);
    return RECT{x, 0, x + it.cxy, c.bottom};
  };
  switch (msg) {
    case HDM_GETITEMCOUNT:
      return n;
    case HDM_INSERTITEMW: {
      if (list) return -1;  // the list's columns are inserted through the list
      HDITEMW* it = (HDITEMW*)lp;
      if (!it) return -1;
      HdItem item;
      // Fields absent from the mask hold no valid data in the caller's structure, so each is read
      // only when its bit is set. Text also needs a pointer.
      if (it->mask & HDI_WIDTH) item.cxy = it->cxy;
      if ((it->mask & HDI_TEXT) && it->pszText) item.text = it->pszText;
      if (it->mask & HDI_FORMAT) item.fmt = it->fmt;
      if (it->mask & HDI_LPARAM) item.lParam = it->lParam;
      if (it->mask & HDI_IMAGE) item.image = it->iImage;
      // An index out of range is clamped rather than refused: with three items, 99 appends at 3
      // and -1 inserts at 0. The caller learns the real place from the return value.
      int pos = std::max(0, std::min<int>((int)wp, n));
      d->items.insert(d->items.begin() + pos, item);
      return pos;
    }
    case HDM_DELETEITEM:
      if (list || (int)wp < 0 || (int)wp >= n) return FALSE;
      d->items.erase(d->items.begin() + wp);
      return TRUE;
    case HDM_GETITEMW: case HDM_SETITEMW: {
      HDITEMW* it = (HDITEMW*)lp;
      int i = (int)wp;
      if (!it || i < 0 || i >= n) return FALSE;
      // For a list's header the list holds the data, so the whole structure is passed on, with the
      // last argument telling a write from a read.
      if (list) return ZkListColumn(parent, i, it, msg == HDM_SETITEMW);
      HdItem& item = d->items[i];
      if (msg == HDM_SETITEMW) {
        if (it->mask & HDI_WIDTH) item.cxy = it->cxy;
        if ((it->mask & HDI_TEXT) && it->pszText) item.text = it->pszText;
        if (it->mask & HDI_FORMAT) item.fmt = it->fmt;
        if (it->mask & HDI_LPARAM) item.lParam = it->lParam;
        if (it->mask & HDI_IMAGE) item.image = it->iImage;
        return TRUE;
      }
      if (it->mask & HDI_WIDTH) it->cxy = item.cxy;
      // Text goes into the caller's own buffer, limited by cchTextMax. The pointer in the
      // structure is not redirected to the control's string.
      if ((it->mask & HDI_TEXT) && it->pszText) ZkCopyText(item.text, (WPARAM)it->cchTextMax, (LPARAM)it->pszText);
      if (it->mask & HDI_FORMAT) it->fmt = item.fmt;
      if (it->mask & HDI_LPARAM) it->lParam = item.lParam;
      if (it->mask & HDI_IMAGE) it->iImage = item.image;
      // Items cannot be reordered here, so an item's display order equals its index.
      if (it->mask & HDI_ORDER) it->iOrder = i;
      return TRUE;
    }
    case HDM_GETITEMRECT:
      if ((int)wp < 0 || (int)wp >= n || !lp) return FALSE;
      *(RECT*)lp = rectOf((int)wp);
      return TRUE;
    case WM_USER + 0x7F0:  // the list changed its columns
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    // A click is reported when the button is released. Items are half-open ranges, so a click on
    // the boundary between two items belongs to the right-hand one. The loop ends at once after
    // the notification, because the parent's handler may have changed the columns or destroyed the
    // header.
    case WM_LBUTTONUP: {
      int x = GET_X_LPARAM(lp);
      for (int i = 0; i < n; ++i) {
        RECT r = rectOf(i);
        if (x >= r.left && x < r.right) {
          NMHEADERW nm{};
          nm.iItem = i;
          nm.iButton = 0;
          ZkNotify(h, HDN_ITEMCLICKW, &nm.hdr);
          break;
        }
      }
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- tab control ----------------------------------------------------------------------------------
namespace {
// An image of -1 means no image, in which case TabRect reserves no room for one.
struct TabItem {
  std::wstring text;
  int image = -1;
  LPARAM lParam = 0;
  DWORD state = 0;
};
// cur is the selected tab and focus the focused one, both -1 for none. A fixed.cx of 0 means that
// tab widths follow their text; any other value sets the width of all tabs.
struct TabData : ZkCtlData {
  std::vector<TabItem> items;
  int cur = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;
  SIZE fixed{0, 0};
  int minWidth = -1;      // -1: no minimum beyond the text
  HWND tips = nullptr;     // the tool tip in use
  HWND ownTips = nullptr;  // the one the control made (TCS_TOOLTIPS), destroyed with it
};
// The tab row is the font height plus 8 pixels, so a font of height 16 gives tabs 24 pixels high.
// TabRect and TCM_ADJUSTRECT both build on this value and must agree on it.
int TabH(HWND h) { return ZkFontHeight(ZkWin(h)->font) + 8; }
// A label's width in the font the tabs are painted with; wide characters
// (Chinese among them) take more than the estimate from the font's height.
int TabTextW(HWND h, const std::wstring& t) { return std::max((int)t.size() * CharW(h), ZkControlTextWidth(h, t)); }
// Walks the tabs from x = 2, adding up widths until it reaches tab i. Without a fixed width, a tab
// takes its text plus 12 pixels, and 18 more if it has an image and the control has an image list:
// text 40 wide gives 52, or 70 with an image. The minimum width applies only to these text-sized
// tabs.
RECT TabRect(HWND h, TabData* d, int i) {
  int x = 2;
  for (int k = 0; k <= i; ++k) {
    int cx = d->fixed.cx ? d->fixed.cx : TabTextW(h, d->items[k].text) + 12 + (d->items[k].image >= 0 && d->images ? 18 : 0);
    if (!d->fixed.cx && cx < d->minWidth) cx = d->minWidth;
    if (k == i) return RECT{x, 2, x + cx, 2 + TabH(h)};
    x += cx;
  }
  return RECT{0, 0, 0, 0};
}
// Carries out a selection made by mouse or keyboard. TCN_SELCHANGING comes first, while the old
// tab is still current, and a nonzero answer stops the change. TCN_SELCHANGE follows once cur is
// the new tab. TCM_SETCURSEL does not come through here, so a selection made by the program sends
// neither.
bool TabSelectByUser(HWND h, int i) {
  TabData* d = ZkData<TabData>(h);
  if (i == d->cur) return false;
  NMHDR nm{};
  if (ZkNotify(h, TCN_SELCHANGING, &nm)) return false;  // the parent refuses
  // The handler may have destroyed the control or removed tabs, so the window, the state pointer
  // and the index are all checked anew before the change is made.
  if (!ZkWin(h)) return false;
  d = ZkData<TabData>(h);
  if (i < 0 || i >= (int)d->items.size()) return false;
  d->cur = d->focus = i;
  InvalidateRect(h, nullptr, FALSE);
  ZkNotify(h, TCN_SELCHANGE, &nm);
  return true;
}
}  // namespace

// Handles the tab control's messages. Tab positions are never stored: TabRect works them out from
// the items on each request, so any change of text, image list or sizes takes effect at the next
// query without a layout step.
LRESULT ZkTabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  TabData* d = ZkData<TabData>(h);
  int n = (int)d->items.size();
  switch (msg) {
    case WM_CREATE:
      // A control with TCS_TOOLTIPS makes its own tip window. It is kept in both fields because
      // TCM_SETTOOLTIPS can later replace tips, while ownTips still records what WM_DESTROY must
      // destroy.
      if (w->style & TCS_TOOLTIPS) {
        d->tips = d->ownTips =
            ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, NULL, WS_POPUP, 0, 0, 0, 0, h, NULL, NULL, NULL);
      }
      break;
    case WM_DESTROY:
      // The tip window may have gone already, for instance along with its owner, so it is looked
      // up before it is destroyed. A tip window supplied through TCM_SETTOOLTIPS belongs to the
      // caller and is left alone.
      if (d->ownTips && ZkWin(d->ownTips)) ::DestroyWindow(d->ownTips);
      d->tips = d->ownTips = nullptr;
      break;
    // A tip window that has since been destroyed is reported as none, not as a dead handle.
    case TCM_GETTOOLTIPS: return (LRESULT)(d->tips && ZkWin(d->tips) ? d->tips : nullptr);
    case TCM_SETTOOLTIPS:
      d->tips = (HWND)wp;
      return 0;
    case TCM_SETMINTABWIDTH: {
      int old = d->minWidth;
      // Any negative width becomes -1, the value for no minimum, so the return value of a later
      // call is also -1 in that case.
      d->minWidth = (int)lp < 0 ? -1 : (int)lp;
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case TCM_GETITEMCOUNT: return n;
    case TCM_INSERTITEMW: {
      TCITEMW* it = (TCITEMW*)lp;
      if (!it) return -1;
      TabItem item;
      if ((it->mask & TCIF_TEXT) && it->pszText) item.text = it->pszText;
      if (it->mask & TCIF_IMAGE) item.image = it->iImage;
      if (it->mask & TCIF_PARAM) item.lParam = it->lParam;
      // Only the state bits named in dwStateMask are taken; the rest start at zero.
      if (it->mask & TCIF_STATE) item.state = it->dwState & it->dwStateMask;
      int pos = std::max(0, std::min<int>((int)wp, n));
      d->items.insert(d->items.begin() + pos, item);
      // With nothing selected, tab 0 becomes current and focused. Otherwise an insert at or before
      // the current tab moves it along: with tab 1 selected, inserting at 0 makes the same tab
      // number 2, so the selection stays on the same page. No notification is sent for either.
      if (d->cur < 0) d->cur = d->focus = 0;  // the first tab is selected
      else if (d->cur >= pos) ++d->cur;
      InvalidateRect(h, nullptr, FALSE);
      return pos;
    }
    case TCM_DELETEITEM: {
      int i = (int)wp;
      if (i < 0 || i >= n) return FALSE;
      d->items.erase(d->items.begin() + i);
      // Deleting the selected tab leaves no selection, and choosing a new one is left to the
      // caller. Deleting an earlier tab lowers the index, so that the same tab stays selected.
      if (d->cur == i) d->cur = -1;
      else if (d->cur > i) --d->cur;
      if (d->focus >= (int)d->items.size()) d->focus = -1;
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      d->items.clear();
      d->cur = d->focus = -1;
      return TRUE;
    case TCM_GETITEMW: case TCM_SETITEMW: {
      TCITEMW* it = (TCITEMW*)lp;
      int i = (int)wp;
      if (!it || i < 0 || i >= n) return FALSE;
      TabItem& item = d->items[i];
      if (msg == TCM_SETITEMW) {
        if ((it->mask & TCIF_TEXT) && it->pszText) item.text = it->pszText;
        if (it->mask & TCIF_IMAGE) item.image = it->iImage;
        if (it->mask & TCIF_PARAM) item.lParam = it->lParam;
        // Bits outside dwStateMask keep their old value and bits inside it take the new one. With
        // state 5, mask 1 and new state 0, the result is 4.
        if (it->mask & TCIF_STATE) item.state = (item.state & ~it->dwStateMask) | (it->dwState & it->dwStateMask);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
      }
      if ((it->mask & TCIF_TEXT) && it->pszText) ZkCopyText(item.text, (WPARAM)it->cchTextMax, (LPARAM)it->pszText);
      if (it->mask & TCIF_IMAGE) it->iImage = item.image;
      if (it->mask & TCIF_PARAM) it->lParam = item.lParam;
      if (it->mask & TCIF_STATE) it->dwState = item.state & it->dwStateMask;
      return TRUE;
    }
    case TCM_GETCURSEL: return d->cur;
    case TCM_SETCURSEL: {
      int old = d->cur;
      int i = (int)(INT_PTR)wp;
      // An index of -1 is valid and clears the selection. Anything else outside the tabs returns
      // -1 and changes nothing. Since -1 is also the old value when nothing was selected, the
      // return alone does not tell the two cases apart.
      if (i < -1 || i >= n) return -1;
      d->cur = d->focus = i;
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case TCM_GETCURFOCUS: return d->focus;
    case TCM_SETCURFOCUS:
      if ((int)wp >= 0 && (int)wp < n) d->focus = (int)wp;
      return 0;
    case TCM_GETITEMRECT:
      if ((int)wp < 0 || (int)wp >= n || !lp) return FALSE;
      *(RECT*)lp = TabRect(h, d, (int)wp);
      return TRUE;
    case TCM_SETITEMSIZE: {
      SIZE old = d->fixed;
      // The halves are read as signed 16-bit numbers. A width of 0 returns the tabs to widths
      // taken from their text. The old size comes back packed in the same way.
      d->fixed = SIZE{(short)LOWORD(lp), (short)HIWORD(lp)};
      return MAKELONG(old.cx, old.cy);
    }
    case TCM_GETROWCOUNT: return 1;
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = d->images;
      // The control stores only the handle. The caller keeps ownership of both the new list and
      // the old one that is returned.
      d->images = (HIMAGELIST)lp;
      return (LRESULT)old;
    }
    case TCM_GETIMAGELIST: return (LRESULT)d->images;
    case TCM_ADJUSTRECT: {
      RECT* r = (RECT*)lp;
      if (!r) return 0;
      // Converts between the whole control's rectangle and the page area below the tabs; the two
      // branches undo each other exactly. With a font of height 16 and no TCS_BUTTONS, th is 24 +
      // 2 = 26, so a window rectangle of (0, 0, 200, 100) gives a page of (4, 28, 196, 96).
      int th = (w->style & TCS_BUTTONS) ? TabH(h) + 3 : TabH(h) + 2;
      if (wp) {  // display rect to window rect
        r->left -= 4;
        r->right += 4;
        r->top -= th + 2;
        r->bottom += 4;
      } else {
        r->left += 4;
        r->right -= 4;
        r->top += th + 2;
        r->bottom -= 4;
      }
      return 0;
    }
    case TCM_HITTEST: {
      TCHITTESTINFO* hi = (TCHITTESTINFO*)lp;
      if (!hi) return -1;
      for (int i = 0; i < n; ++i) {
        RECT r = TabRect(h, d, i);
        if (hi->pt.x >= r.left && hi->pt.x < r.right && hi->pt.y >= r.top && hi->pt.y < r.bottom) {
          hi->flags = TCHT_ONITEM;
          return i;
        }
      }
      hi->flags = TCHT_NOWHERE;
      return -1;
    }
    // Without this answer a dialog would take the arrow keys for moving between controls, and
    // WM_KEYDOWN below would not see them.
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: {
      TCHITTESTINFO hi{POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, 0};
      // The hit test runs before any notification or focus change, so the tab chosen is the one
      // that was under the pointer at the press.
      int i = (int)ZkTabProc(h, TCM_HITTEST, 0, (LPARAM)&hi);
      // A right click is reported but neither selects a tab nor takes the focus.
      if (msg == WM_RBUTTONDOWN) {
        NMHDR nm{};
        ZkNotify(h, NM_RCLICK, &nm);
        return 0;
      }
      if (!(w->style & TCS_FOCUSNEVER)) SetFocus(h);
      if (i >= 0) TabSelectByUser(h, i);
      // The focus change and the selection both run code of other windows, which may destroy this
      // one. NM_CLICK is sent only if it still exists, and it is sent even when the click missed
      // the tabs or the parent refused the change.
      if (ZkWin(h)) {
        NMHDR nm{};
        ZkNotify(h, NM_CLICK, &nm);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      // Left and Right move one tab and stop at the ends. With no selection, cur is -1, so Right
      // selects tab 0 and Left does nothing.
      if (wp == VK_LEFT && d->cur > 0) TabSelectByUser(h, d->cur - 1);
      else if (wp == VK_RIGHT && d->cur + 1 < n) TabSelectByUser(h, d->cur + 1);
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- up-down ------------------------------------------------------------------------------------
namespace {
// lo and hi are the two ends as they were given, not sorted; lo above hi marks a reversed range.
// accel has at least one entry at all times, and stepping reads accel[0] without a test.
struct UdData : ZkCtlData {
  int lo = 100, hi = 0;  // the system's default range runs backwards
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  std::vector<UDACCEL> accel{{0, 1}};
};

// Writes the position into the buddy window, but only with UDS_SETBUDDYINT and a buddy that still
// exists. Base 16 gives at least four digits with a prefix, so 255 becomes 0x00FF.
void UdSetBuddyText(HWND h, UdData* d) {
  ZkWindow* w = ZkWin(h);
  if (!(w->style & UDS_SETBUDDYINT) || !d->buddy || !ZkWin(d->buddy)) return;
  wchar_t buf[40];
  if (d->base == 16) swprintf(buf, 40, L"0x%04X", (unsigned)d->pos);
  else if (!(w->style & UDS_NOTHOUSANDS) && std::abs(d->pos) >= 1000) {
    std::wstring s = std::to_wstring(std::abs(d->pos));
    // Commas go in from the right, so the places still to be filled do not move: 1234567 becomes
    // 1234,567 at i = 4 and 1,234,567 at i = 1. The sign is kept apart, otherwise it would count
    // as a digit.
    for (int i = (int)s.size() - 3; i > 0; i -= 3) s.insert((size_t)i, L",");
    swprintf(buf, 40, L"%ls%ls", d->pos < 0 ? L"-" : L"", s.c_str());
  } else {
    swprintf(buf, 40, L"%d", d->pos);
  }
  SetWindowTextW(d->buddy, buf);
}

// Reads the buddy's number back, as the control does before stepping.
void UdReadBuddy(HWND h, UdData* d) {
  ZkWindow* w = ZkWin(h);
  if (!(w->style & UDS_SETBUDDYINT) || !d->buddy || !ZkWin(d->buddy)) return;
  std::wstring t = ZkWin(d->buddy)->text;
  t.erase(std::remove(t.begin(), t.end(), L','), t.end());
  wchar_t* end = nullptr;
  long v = wcstol(t.c_str(), &end, d->base == 16 ? 16 : 10);
  if (end && end != t.c_str()) d->pos = (int)v;
}

// The single path for clicks, keys and ZkSpinStep. It reads the buddy, asks the parent with
// UDN_DELTAPOS, limits or wraps the result, writes the buddy and finally sends scroll messages. A
// positive delta means the up arrow, which moves towards hi whatever the order of the range.
void UdStep(HWND h, int delta) {
  UdData* d = ZkData<UdData>(h);
  ZkWindow* w = ZkWin(h);
  UdReadBuddy(h, d);
  int lo = std::min(d->lo, d->hi), hi = std::max(d->lo, d->hi);
  // In the default range, lo = 100 and hi = 0, the up arrow turns +1 into -1, so the number falls
  // from 100 towards 0.
  if (d->lo > d->hi) delta = -delta;  // a reversed range steps the other way
  NMUPDOWN nm{};
  nm.iPos = d->pos;
  nm.iDelta = delta;
  // A nonzero answer cancels the step. The handler may also change iDelta, which is why the new
  // position is worked out from nm afterwards and not from the local delta.
  if (ZkNotify(h, UDN_DELTAPOS, &nm.hdr)) return;
  if (!ZkWin(h)) return;
  d = ZkData<UdData>(h);
  int np = d->pos + nm.iDelta;
  // One step beyond the range goes to the opposite end with UDS_WRAP and otherwise stops at the
  // end it passed. For 0 to 100, stepping up from 100 gives 0 or 100. If this leaves the position
  // unchanged, neither the buddy nor the parent hears of it.
  if (np > hi) np = (w->style & UDS_WRAP) ? lo : hi;
  if (np < lo) np = (w->style & UDS_WRAP) ? hi : lo;
  if (np == d->pos) return;
  d->pos = np;
  UdSetBuddyText(h, d);
  HWND parent = ParentOf(h);
  UINT note = (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  if (parent) {
    // The parent gets a scroll message with the new position, then one marking the end of the
    // scroll, provided the first did not destroy the control. The message has room for the low 16
    // bits only; a 32-bit position has to be read with UDM_GETPOS32.
    ZkSend(parent, note, MAKEWPARAM(SB_THUMBPOSITION, (WORD)(short)np), (LPARAM)h);
    if (ZkWin(h)) ZkSend(parent, note, MAKEWPARAM(SB_ENDSCROLL, (WORD)(short)np), (LPARAM)h);
  }
}
}  // namespace

LRESULT ZkUpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  UdData* d = ZkData<UdData>(h);
  switch (msg) {
    case WM_CREATE:
      if (w->style & UDS_AUTOBUDDY) {
        // The automatic buddy is the window just before this one in the z-order, which in a dialog
        // is normally the control created before it. The order of controls therefore decides the
        // pairing. Going through UDM_SETBUDDY applies the alignment styles as well.
        HWND prev = GetWindow(h, GW_HWNDPREV);
        if (prev) ZkUpDownProc(h, UDM_SETBUDDY, (WPARAM)prev, 0);
      }
      return 0;
    case UDM_SETRANGE:
      // The high word holds lo and the low word holds hi, which is why CSpinButtonCtrl::SetRange
      // passes its arguments swapped. Changing the range does not touch the current position.
      d->lo = (short)HIWORD(lp);
      d->hi = (short)LOWORD(lp);
      return 0;
    case UDM_SETRANGE32:
      d->lo = (int)wp;
      d->hi = (int)lp;
      return 0;
    case UDM_GETRANGE:
      return MAKELONG((WORD)d->hi, (WORD)d->lo);
    case UDM_GETRANGE32:
      if (wp) *(int*)wp = d->lo;
      if (lp) *(int*)lp = d->hi;
      return 0;
    case UDM_SETPOS: case UDM_SETPOS32: {
      int old = d->pos;
      int v = msg == UDM_SETPOS ? (short)LOWORD(lp) : (int)lp;
      int lo = std::min(d->lo, d->hi), hi = std::max(d->lo, d->hi);
      // The limits are sorted first because a reversed range is legal and clamping needs them in
      // order. The buddy's text is then rewritten to match, and the previous position is returned
      // without consulting the buddy.
      d->pos = std::max(lo, std::min(hi, v));
      UdSetBuddyText(h, d);
      return old;
    }
    case UDM_GETPOS: case UDM_GETPOS32: {
      // Picks up what the user typed before answering. A value outside the range is returned as it
      // is with the error flag set; it is not clamped.
      UdReadBuddy(h, d);
      int lo = std::min(d->lo, d->hi), hi = std::max(d->lo, d->hi);
      bool err = d->pos < lo || d->pos > hi;
      if (msg == UDM_GETPOS32) {
        if (lp) *(BOOL*)lp = err;
        return d->pos;
      }
      // The 16-bit form carries the error flag in its high word, so a caller should take just the
      // low word as the position.
      return MAKELONG((WORD)d->pos, err ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      HWND old = d->buddy;
      d->buddy = (HWND)wp;
      // With an alignment style the spin control moves itself beside the buddy, at its right edge
      // or ending at its left edge. It keeps its own width and takes the buddy's top and height.
      if (d->buddy && ZkWin(d->buddy) && (w->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
        ZkWindow* b = ZkWin(d->buddy);
        int cx = w->rc.right - w->rc.left;
        int x = (w->style & UDS_ALIGNRIGHT) ? b->rc.right : b->rc.left - cx;
        SetWindowPos(h, nullptr, x, b->rc.top, cx, b->rc.bottom - b->rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      UdSetBuddyText(h, d);
      return (LRESULT)old;
    }
    case UDM_GETBUDDY: return (LRESULT)d->buddy;
    case UDM_SETBASE: {
      int old = d->base;
      // Bases other than 10 and 16 are ignored. The old base is returned in either case.
      if (wp == 10 || wp == 16) d->base = (int)wp;
      return old;
    }
    case UDM_GETBASE: return d->base;
    case UDM_SETACCEL:
      // An empty list is ignored, which keeps accel[0] valid for the mouse and keyboard code.
      if (lp && wp) d->accel.assign((UDACCEL*)lp, (UDACCEL*)lp + wp);
      return TRUE;
    case UDM_GETACCEL: {
      // No more entries are copied than the caller asked for or the control has, but the return
      // value is the full number, so a caller can tell that its array was too short.
      int k = std::min<int>((int)wp, (int)d->accel.size());
      if (lp) std::copy(d->accel.begin(), d->accel.begin() + k, (UDACCEL*)lp);
      return (LRESULT)d->accel.size();
    }
    case WM_LBUTTONDOWN: {
      RECT c = ZkClientRect(w);
      // The control is split in half: in a horizontal one the right half counts as up, in a
      // vertical one the top half does.
      bool up = (w->style & UDS_HORZ) ? GET_X_LPARAM(lp) >= c.right / 2 : GET_Y_LPARAM(lp) < c.bottom / 2;
      UdStep(h, up ? (int)d->accel[0].nInc : -(int)d->accel[0].nInc);
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_UP || wp == VK_RIGHT) UdStep(h, (int)d->accel[0].nInc);
      if (wp == VK_DOWN || wp == VK_LEFT) UdStep(h, -(int)d->accel[0].nInc);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Steps a spin control as a click on its up (+1) or down (-1) arrow would.
MFC_API void ZkSpinStep(HWND hSpin, int direction) {
  ZkWindow* w = ZkWin(hSpin);
  // Does nothing for a dead window or one whose state has not been created yet. The handle must
  // belong to a spin control, since the state is cast to UdData without a check of the class.
  if (!w || !w->data) return;
  UdData* d = static_cast<UdData*>(w->data.get());
  UdStep(hSpin, direction > 0 ? (int)d->accel[0].nInc : -(int)d->accel[0].nInc);
}

// --- progress ---------------------------------------------------------------------------------------
namespace {
// pos is kept within lo to hi by every message that sets it or the range. The colours start at
// CLR_DEFAULT until a caller sets others.
struct PbData : ZkCtlData {
  int lo = 0, hi = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, bk = CLR_DEFAULT;
  bool marquee = false;
};
}  // namespace

LRESULT ZkProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  PbData* d = ZkData<PbData>(h);
  // If hi is below lo the result is lo, because the lower limit is applied last.
  auto clamp = [&](int v) { return std::max(d->lo, std::min(d->hi, v)); };
  switch (msg) {
    case PBM_SETRANGE: {
      // The old range is returned as two 16-bit halves, so limits set through PBM_SETRANGE32 may
      // be cut short in this value. PBM_GETRANGE gives them in full.
      LRESULT old = MAKELONG(d->lo, d->hi);
      // The words are taken unsigned, so this form covers 0 to 65535. Negative limits need
      // PBM_SETRANGE32.
      d->lo = LOWORD(lp);
      d->hi = HIWORD(lp);
      d->pos = clamp(d->pos);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(d->lo, d->hi);
      d->lo = (int)wp;
      d->hi = (int)lp;
      d->pos = clamp(d->pos);
      return old;
    }
    case PBM_GETRANGE:
      if (lp) *(PBRANGE*)lp = PBRANGE{d->lo, d->hi};
      // The structure receives both limits when one is given. wp decides which of them is also the
      // return value: nonzero for the lower, zero for the upper.
      return wp ? d->lo : d->hi;
    case PBM_SETPOS: {
      int old = d->pos;
      d->pos = clamp((int)wp);
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case PBM_DELTAPOS: {
      int old = d->pos;
      // The offset may be negative. Unlike PBM_STEPIT, this stops at the ends and does not wrap.
      d->pos = clamp(d->pos + (int)wp);
      return old;
    }
    case PBM_SETSTEP: {
      int old = d->step;
      d->step = (int)wp;
      return old;
    }
    case PBM_GETSTEP: return d->step;
    case PBM_STEPIT: {
      // stepping past the end wraps to the start, as the control does
      int old = d->pos;
      // The overshoot is carried over to the other end. In 0 to 100, position 95 with step 10
      // gives 105 and so 5; position 5 with step -10 gives -5 and so 95. Landing exactly on 100
      // stays there until the next step. The final clamp covers steps larger than the range
      // itself.
      int np = d->pos + d->step;
      if (np > d->hi) np = d->lo + (np - d->hi);
      if (np < d->lo) np = d->hi - (d->lo - np);
      d->pos = clamp(np);
      return old;
    }
    case PBM_GETPOS: return d->pos;
    case PBM_SETBARCOLOR: {
      COLORREF old = d->bar;
      d->bar = (COLORREF)lp;
      return old;
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = d->bk;
      d->bk = (COLORREF)lp;
      return old;
    }
    case PBM_SETMARQUEE:
      d->marquee = wp != 0;
      return TRUE;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- track bar ------------------------------------------------------------------------------------
namespace {
// tics holds the marks set one by one, unsorted and possibly repeated; TbInnerTics sorts them out.
// pos stays within lo to hi.
struct TbData : ZkCtlData {
  int lo = 0, hi = 100, pos = 0, page = 20, line = 1, freq = 1;
  std::vector<int> tics;
};

// The channel runs 8 pixels in from both ends; a click and the thumb use the same scale.
const int kTbInset = 8, kTbThumb = 11;
// The length is at least 1 even in a tiny window, because the click handler divides by it.
int TbLength(const RECT& c, bool vert) { return std::max<int>(1, (vert ? c.bottom : c.right) - 2 * kTbInset); }
// Maps a value to a pixel along the channel. A window 216 pixels long has a channel of 200, so in
// the range 0 to 100 the value 25 lies at 8 + 200 * 25 / 100 = 58. An empty or reversed range puts
// everything at the start, which avoids a division by zero. The product is formed in 64 bits so
// that wide ranges do not overflow.
int TbPixel(const TbData* d, const RECT& c, bool vert, int v) {
  int span = d->hi - d->lo;
  return kTbInset + (span > 0 ? (int)((long long)TbLength(c, vert) * (v - d->lo) / span) : 0);
}
// The ticks between the ends: the ones set and, with automatic ticks, every freq-th value.
std::vector<int> TbInnerTics(const TbData* d, DWORD style) {
  std::vector<int> v;
  for (int t : d->tics)
    if (t > d->lo && t < d->hi) v.push_back(t);
  // Automatic ticks are left out when there would be 1000 or more of them, so a large range with a
  // small frequency cannot fill memory. A frequency of zero or less would never end the loop and
  // is excluded too.
  if ((style & TBS_AUTOTICKS) && d->freq > 0 && (long long)(d->hi - d->lo) / d->freq < 1000)
    for (int t = d->lo + d->freq; t < d->hi; t += d->freq) v.push_back(t);
  // A mark set by hand can coincide with an automatic one. Sorting first brings equal values
  // together, which unique needs in order to remove them.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}
}  // namespace

// Handles the track bar's messages. Keys and clicks change the position first and then report to
// the parent by scroll messages, so a parent that asks for TBM_GETPOS in its handler gets the new
// value. TBM_SETPOS reports nothing.
LRESULT ZkTrackBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  TbData* d = ZkData<TbData>(h);
  auto clamp = [&](int v) { return std::max(d->lo, std::min(d->hi, v)); };
  switch (msg) {
    case TBM_GETPOS: return d->pos;
    case TBM_SETPOS: d->pos = clamp((int)lp); InvalidateRect(h, nullptr, FALSE); return 0;
    case TBM_GETRANGEMIN: return d->lo;
    case TBM_GETRANGEMAX: return d->hi;
    case TBM_SETRANGE: d->lo = (short)LOWORD(lp); d->hi = (short)HIWORD(lp); d->pos = clamp(d->pos); return 0;
    case TBM_SETRANGEMIN: d->lo = (int)lp; d->pos = clamp(d->pos); return 0;
    case TBM_SETRANGEMAX: d->hi = (int)lp; d->pos = clamp(d->pos); return 0;
    // Marks on the two end values are accepted, but TbInnerTics filters them out, since the ends
    // are counted separately.
    case TBM_SETTIC: if ((int)lp < d->lo || (int)lp > d->hi) return FALSE; d->tics.push_back((int)lp); return TRUE;
    case TBM_CLEARTICS: d->tics.clear(); return 0;
    case TBM_SETTICFREQ: d->freq = (int)wp; return 0;
    case TBM_SETPAGESIZE: { int o = d->page; d->page = (int)lp; return o; }
    case TBM_GETPAGESIZE: return d->page;
    case TBM_SETLINESIZE: { int o = d->line; d->line = (int)lp; return o; }
    case TBM_GETLINESIZE: return d->line;
    // The two ends count as ticks besides the inner ones. With range 0 to 100 and automatic ticks
    // every 25, the inner ones are 25, 50 and 75, so the answer is 5.
    case TBM_GETNUMTICS: return (w->style & TBS_NOTICKS) ? 0 : (LRESULT)TbInnerTics(d, w->style).size() + 2;
    case TBM_GETTICPOS: {
      std::vector<int> v = TbInnerTics(d, w->style);
      // The index covers the inner ticks only, so index 0 is the first tick after the start of the
      // range.
      if (wp >= v.size()) return -1;
      return TbPixel(d, ZkClientRect(w), (w->style & TBS_VERT) != 0, v[wp]);
    }
    case TBM_GETCHANNELRECT: case TBM_GETTHUMBRECT: {
      if (!lp) return 0;
      RECT c = ZkClientRect(w);
      bool vert = (w->style & TBS_VERT) != 0;
      // With ticks shown, the centre line moves 3 pixels up, or left in a vertical bar, to leave
      // room for them. A bar 30 pixels high has its channel at 10 to 14 and its thumb at 3 to 21.
      int mid = (vert ? c.right : c.bottom) / 2 - ((w->style & TBS_NOTICKS) ? 0 : 3);
      RECT& r = *(RECT*)lp;
      if (msg == TBM_GETCHANNELRECT) {
        int a = kTbInset, b = kTbInset + TbLength(c, vert);
        r = vert ? RECT{mid - 2, a, mid + 2, b} : RECT{a, mid - 2, b, mid + 2};
      } else {
        int p = TbPixel(d, c, vert, d->pos);
        // The thumb is kTbThumb = 11 pixels long with the position in its middle: 5 before, the
        // pixel itself and 5 after.
        r = vert ? RECT{mid - 9, p - kTbThumb / 2, mid + 9, p + kTbThumb / 2 + 1}
                 : RECT{p - kTbThumb / 2, mid - 9, p + kTbThumb / 2 + 1, mid + 9};
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      int code = -1, np = d->pos;
      switch (wp) {
        case VK_LEFT: case VK_UP: code = TB_LINEUP; np -= d->line; break;
        case VK_RIGHT: case VK_DOWN: code = TB_LINEDOWN; np += d->line; break;
        case VK_PRIOR: code = TB_PAGEUP; np -= d->page; break;
        case VK_NEXT: code = TB_PAGEDOWN; np += d->page; break;
        case VK_HOME: code = TB_TOP; np = d->lo; break;
        case VK_END: code = TB_BOTTOM; np = d->hi; break;
      }
      // Other keys are dropped without a report. For the keys handled, the parent is told even
      // when the position was already at the end and did not change.
      if (code < 0) return 0;
      d->pos = clamp(np);
      HWND parent = ParentOf(h);
      UINT note = (w->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      if (parent) {
        ZkSend(parent, note, MAKEWPARAM(code, 0), (LPARAM)h);
        // The first message may have destroyed the control, so it is looked up before the end of
        // tracking is reported.
        if (ZkWin(h)) ZkSend(parent, note, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)h);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      RECT c = ZkClientRect(w);
      bool vert = (w->style & TBS_VERT) != 0;
      int len = TbLength(c, vert);
      int p = (vert ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp)) - kTbInset;
      // The inverse of TbPixel. In a window 216 pixels long a click at x = 58 is 50 pixels into a
      // channel of 200, which in 0 to 100 gives 25. Clicks in the margins are limited to the
      // channel and so select an end. The thumb jumps straight to the value instead of moving by a
      // page.
      int v = d->lo + (int)((long long)std::max(0, std::min(len, p)) * (d->hi - d->lo) / len);
      d->pos = clamp(v);
      HWND parent = ParentOf(h);
      UINT note = vert ? WM_VSCROLL : WM_HSCROLL;
      if (parent) {
        ZkSend(parent, note, MAKEWPARAM(TB_THUMBPOSITION, (WORD)d->pos), (LPARAM)h);
        if (ZkWin(h)) ZkSend(parent, note, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)h);
      }
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- hot key ------------------------------------------------------------------------------------------
namespace {
// vk and mods are the chosen key. invalid is a set of HKCOMB_ bits that may not be used, and
// fallback holds the HOTKEYF_ modifiers that take their place.
struct HkData : ZkCtlData {
  WORD vk = 0, mods = 0;
  WORD invalid = 0, fallback = 0;
};
}  // namespace

namespace {
// What the control shows: "Ctrl + Shift + Q", or "无" for no key.
std::wstring HotKeyText(WORD vk, WORD mods) {
  // The text is built as modifiers, each followed by " + ", and then the key's name. Function
  // keys, number pad digits and named keys are tried before plain letters and digits; a key that
  // fits none shows as # and its code.
  if (!vk && !mods) return L"\x65E0";
  std::wstring t;
  if (mods & HOTKEYF_CONTROL) t += L"Ctrl + ";
  if (mods & HOTKEYF_SHIFT) t += L"Shift + ";
  if (mods & HOTKEYF_ALT) t += L"Alt + ";
  static const struct {
    WORD vk;
    const wchar_t* name;
  } names[] = {{VK_SPACE, L"Space"}, {VK_RETURN, L"Enter"}, {VK_ESCAPE, L"Esc"}, {VK_TAB, L"Tab"},
               {VK_BACK, L"Backspace"}, {VK_INSERT, L"Insert"}, {VK_DELETE, L"Delete"}, {VK_HOME, L"Home"},
               {VK_END, L"End"}, {VK_PRIOR, L"Page Up"}, {VK_NEXT, L"Page Down"}, {VK_LEFT, L"Left"},
               {VK_RIGHT, L"Right"}, {VK_UP, L"Up"}, {VK_DOWN, L"Down"}};
  // The codes for F1 to F24 are consecutive, so the number follows from the distance: VK_F1 + 4
  // gives F5.
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return t + L"F" + std::to_wstring(vk - VK_F1 + 1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return t + L"Num " + std::to_wstring(vk - VK_NUMPAD0);
  for (const auto& n : names)
    if (n.vk == vk) return t + n.name;
  // The virtual-key codes of digits and capital letters equal their character codes, so the code
  // can be appended as a character.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return t + (wchar_t)vk;
  // With modifiers but no key, the last " + " has to go: "Ctrl + " becomes "Ctrl".
  if (!vk) return t.substr(0, t.size() >= 3 ? t.size() - 3 : 0);
  return t + L"#" + std::to_wstring(vk);
}
}  // namespace

LRESULT ZkHotKeyProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  HkData* d = ZkData<HkData>(h);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // BeginPaint and EndPaint stay paired even if no device context was obtained; only the
      // drawing is skipped.
      if (dc) {
        RECT rc;
        GetClientRect(h, &rc);
        const bool on = IsWindowEnabled(h) != FALSE;
        FillRect(dc, &rc, GetSysColorBrush(on ? COLOR_WINDOW : COLOR_BTNFACE));
        HGDIOBJ font = (HGDIOBJ)SendMessageW(h, WM_GETFONT, 0, 0);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(on ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        const std::wstring text = HotKeyText(d->vk, d->mods);
        RECT t = rc;
        t.left += 2;
        DrawTextW(dc, text.c_str(), (int)text.size(), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The control's font is taken out of the device context again before it is released, since
        // it was only borrowed from WM_GETFONT.
        if (old) SelectObject(dc, old);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case HKM_SETHOTKEY:
      // The key is in the low byte and the HOTKEYF_ modifiers are in the high byte, the same
      // packing that HKM_GETHOTKEY returns. Ctrl+Q is 0x0251. Setting it this way does not send
      // EN_CHANGE.
      d->vk = LOBYTE(wp);
      d->mods = HIBYTE(wp);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case HKM_GETHOTKEY:
      return MAKEWORD(d->vk, d->mods);
    case HKM_SETRULES:
      d->invalid = (WORD)wp;
      d->fallback = LOWORD(lp);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      return 0;
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN, so both messages are needed to catch Alt
    // combinations.
    case WM_KEYDOWN: case WM_SYSKEYDOWN: {
      // A modifier alone is not a choice yet. The old hot key stays until a real key is pressed,
      // and the modifiers are read at that moment.
      if (wp == VK_SHIFT || wp == VK_CONTROL || wp == VK_MENU) return 0;
      // Backspace or Delete without Shift and Ctrl clears the hot key. With Shift or Ctrl held
      // they are recorded like other keys.
      if ((wp == VK_BACK || wp == VK_DELETE) && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
        d->vk = d->mods = 0;
      } else {
        WORD m = (GetKeyState(VK_SHIFT) < 0 ? HOTKEYF_SHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? HOTKEYF_CONTROL : 0) |
                 (GetKeyState(VK_MENU) < 0 ? HOTKEYF_ALT : 0);
        // The rules use HKCOMB_ bits, which are numbered differently from the HOTKEYF_ bits in m,
        // so the modifiers are translated before the test. If HKCOMB_NONE is forbidden and the
        // fallback is Ctrl, pressing Q alone stores Ctrl+Q.
        WORD comb = m == 0 ? HKCOMB_NONE : m == HOTKEYF_SHIFT ? HKCOMB_S : m == HOTKEYF_CONTROL ? HKCOMB_C
                    : m == HOTKEYF_ALT ? HKCOMB_A : 0;
        if (comb && (d->invalid & comb)) m = d->fallback;
        d->vk = (WORD)wp;
        d->mods = m;
      }
      InvalidateRect(h, nullptr, TRUE);
      ZkNotifyParent(h, EN_CHANGE);
      return 0;
    }
    // The characters that follow a key press are swallowed, as the press has been dealt with
    // already and the default handling of WM_SYSCHAR would look for a menu.
    case WM_CHAR: case WM_SYSCHAR:
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- date-time picker --------------------------------------------------------------------------------
namespace {
// none means that the picker is cleared; st then keeps its last value. lo and hi count only as far
// as rangeFlags has GDTR_MIN or GDTR_MAX.
struct DtData : ZkCtlData {
  SYSTEMTIME st{};
  bool none = false;
  SYSTEMTIME lo{}, hi{};
  DWORD rangeFlags = 0;
  std::wstring format;
};

// Packs a date and time into one number that sorts in order of time. Each factor is larger than
// its field can get: months fit below 13, days below 32. The number serves for comparison only and
// is not a count of milliseconds, and the day of the week plays no part.
long long Key(const SYSTEMTIME& s) {
  return ((((((long long)s.wYear * 13 + s.wMonth) * 32 + s.wDay) * 24 + s.wHour) * 60 + s.wMinute) * 60 + s.wSecond) * 1000 +
         s.wMilliseconds;
}

std::wstring DtText(HWND h, DtData* d) {
  if (d->none) return L"";
  wchar_t buf[64];
  const SYSTEMTIME& s = d->st;
  DWORD st = ZkWin(h)->style;
  // DTS_TIMEFORMAT has more than one bit and shares one with the up-down style, so all its bits
  // must be present. A plain test for nonzero would take a date picker with up-down arrows for a
  // time picker.
  if ((st & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
    swprintf(buf, 64, L"%d:%02d:%02d", s.wHour, s.wMinute, s.wSecond);
  else if (st & DTS_LONGDATEFORMAT)
    swprintf(buf, 64, L"%d年%d月%d日", s.wYear, s.wMonth, s.wDay);
  else
    swprintf(buf, 64, L"%d/%d/%d", s.wYear, s.wMonth, s.wDay);
  return buf;
}
}  // namespace

LRESULT ZkDateTimeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  DtData* d = ZkData<DtData>(h);
  switch (msg) {
    case WM_CREATE:
      // The picker starts at the current local time in whole seconds. The window text is set with
      // it, and each later change of the value must do the same for the two to agree.
      GetLocalTime(&d->st);
      d->st.wMilliseconds = 0;
      w->text = DtText(h, d);
      return 0;
    case DTM_GETSYSTEMTIME:
      // A cleared picker returns GDT_NONE and leaves the caller's structure untouched.
      if (d->none) return GDT_NONE;
      if (lp) *(SYSTEMTIME*)lp = d->st;
      return GDT_VALID;
    case DTM_SETSYSTEMTIME:
      if (wp == GDT_NONE) {
        // Only a picker with a check box can be cleared; for others the call fails and the value
        // stays.
        if (!(w->style & DTS_SHOWNONE)) return FALSE;
        d->none = true;
      } else {
        if (!lp) return FALSE;
        const SYSTEMTIME& s = *(const SYSTEMTIME*)lp;
        // A field out of bounds refuses the whole value before anything is stored. The range from
        // DTM_SETRANGE is not consulted here; ZkDateTimePick applies it.
        if (s.wMonth < 1 || s.wMonth > 12 || s.wDay < 1 || s.wDay > 31 || s.wHour > 23 || s.wMinute > 59 || s.wSecond > 59)
          return FALSE;
        d->st = s;
        d->none = false;
      }
      w->text = DtText(h, d);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case DTM_GETRANGE:
      if (lp) {
        ((SYSTEMTIME*)lp)[0] = d->lo;
        ((SYSTEMTIME*)lp)[1] = d->hi;
      }
      return d->rangeFlags;
    case DTM_SETRANGE:
      d->rangeFlags = (DWORD)wp;
      if (lp) {
        // Only the ends named in wp are copied, so the other element of the caller's array need
        // not be filled in. rangeFlags is replaced as a whole, which switches off an end that is
        // not named. The current value is not moved into the new range.
        if (wp & GDTR_MIN) d->lo = ((SYSTEMTIME*)lp)[0];
        if (wp & GDTR_MAX) d->hi = ((SYSTEMTIME*)lp)[1];
      }
      return TRUE;
    case DTM_SETFORMATW:
      d->format = lp ? (const wchar_t*)lp : L"";
      return TRUE;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Sets a date-time picker as the user would (DTN_DATETIMECHANGE follows);
// NULL clears it when it shows a check box.
MFC_API void ZkDateTimePick(HWND hDtp, const SYSTEMTIME* st) {
  ZkWindow* w = ZkWin(hDtp);
  if (!w) return;
  DtData* d = ZkData<DtData>(hDtp);
  SYSTEMTIME s = st ? *st : SYSTEMTIME{};
  if (st) {
    // A user cannot leave the permitted range, so a date outside it is moved to the nearer end.
    // With a minimum of 10 May, picking 3 May sets 10 May, and the notification carries that date
    // too.
    if ((d->rangeFlags & GDTR_MIN) && Key(s) < Key(d->lo)) s = d->lo;
    if ((d->rangeFlags & GDTR_MAX) && Key(s) > Key(d->hi)) s = d->hi;
  }
  // A refused value ends here without a notification: an impossible date, or null for a picker
  // without a check box.
  if (!ZkDateTimeProc(hDtp, DTM_SETSYSTEMTIME, st ? GDT_VALID : GDT_NONE, (LPARAM)&s)) return;
  NMDATETIMECHANGE nm{};
  nm.dwFlags = st ? GDT_VALID : GDT_NONE;
  nm.st = s;
  ZkNotify(hDtp, DTN_DATETIMECHANGE, &nm.nmhdr);
}

// --- tool tip (state only) ------------------------------------------------------------------------
namespace {
// A tool is identified by hwnd and id together. With TTF_IDISHWND in flags, id is itself a window
// handle and rect is not used; otherwise rect is an area of hwnd. callback means that the text is
// asked for each time it is needed.
struct Tool {
  HWND hwnd;
  UINT_PTR id;
  UINT flags;
  RECT rect;
  std::wstring text;
  bool callback;
};
// delays is indexed by the TTDT_ codes 0 to 3: automatic, reshow, autopop and initial. A maxWidth
// of -1 means no limit.
struct TtData : ZkCtlData {
  std::vector<Tool> tools;
  bool active = true;
  int maxWidth = -1;
  DWORD delays[4] = {0, 100, 5000, 500};
};
// The pointer refers into the tools vector and holds only until a tool is added or removed.
Tool* FindTool(TtData* d, const TTTOOLINFOW* ti) {
  for (Tool& t : d->tools)
    if (t.hwnd == ti->hwnd && t.id == ti->uId) return &t;
  return nullptr;
}
// The tool under a relayed mouse message: a whole window, or a rectangle of
// the window the message is for.
Tool* ToolAt(TtData* d, const MSG* m) {
  // The point is relative to the window the message is for, so rectangles are compared only for
  // tools of that same window. The first match in the order of adding wins where tools overlap.
  POINT pt{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
  for (Tool& t : d->tools) {
    if (t.flags & TTF_IDISHWND) {
      if ((HWND)t.id == m->hwnd) return &t;
    } else if (t.hwnd == m->hwnd && PtInRect(&t.rect, pt)) {
      return &t;
    }
  }
  return nullptr;
}
// For a callback tool, asks the tool's window with TTN_GETDISPINFOW. The handler may point
// lpszText at its own string or fill the szText buffer; the latter is used when lpszText is null
// or a resource number.
std::wstring ToolText(HWND h, const Tool& t) {
  if (!t.callback) return t.text;
  NMTTDISPINFOW di{};
  di.hdr.idFrom = t.id;
  di.hdr.hwndFrom = h;
  di.hdr.code = TTN_GETDISPINFOW;
  di.uFlags = t.flags;
  ZkSend(t.hwnd, WM_NOTIFY, t.id, (LPARAM)&di);
  return di.lpszText && !IS_INTRESOURCE(di.lpszText) ? di.lpszText : di.szText;
}
}  // namespace

void ZkShowTip(HWND hTip, const std::wstring& text) {
  if (!ZkWin(hTip)) return;
  // Empty text is how the rest of the code hides the tip.
  if (text.empty()) {
    ::ShowWindow(hTip, SW_HIDE);
    return;
  }
  ::SetWindowTextW(hTip, text.c_str());
  POINT pt;
  ::GetCursorPos(&pt);
  // as large as its text at its font (lines as given, none wider than the
  // widest tip asked for), below the pointer and inside the work area
  TtData* d = ZkData<TtData>(hTip);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = (HFONT)ZkSend(hTip, WM_GETFONT, 0, 0);
  HGDIOBJ old = SelectObject(dc, f ? (HGDIOBJ)f : GetStockObject(DEFAULT_GUI_FONT));
  // A width above zero lets DrawTextW break lines at that width. With a width of 0, word breaking
  // stays off and only the line breaks in the text count. DT_CALCRECT measures without drawing and
  // writes the size back into r.
  RECT r{0, 0, d && d->maxWidth > 0 ? d->maxWidth : 0, 0};
  DrawTextW(dc, text.c_str(), (int)text.size(), &r, DT_NOPREFIX | DT_CALCRECT | (r.right ? DT_WORDBREAK : 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  const int cx = (r.right - r.left) + 2 * ZkToolTipMargin, cy = (r.bottom - r.top) + 2 * ZkToolTipMargin;
  RECT work{0, 0, 0, 0};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int x = pt.x, y = pt.y + 20;
  if (work.right > work.left) {
    // A tip that would run off the bottom goes above the pointer. With the pointer at 1000, a
    // height of 40 and a work area ending at 1040, 1020 + 40 is too low, so the tip is placed at
    // 1000 - 40 - 4 = 956.
    if (y + cy > work.bottom) y = pt.y - cy - 4;
    // The left edge is limited last, so a tip wider than the work area keeps its beginning
    // visible. If the work area could not be read it is empty, and the tip stays at the plain
    // position.
    x = std::max<int>((int)work.left, std::min<int>(x, (int)work.right - cx));
    y = std::max<int>((int)work.top, y);
  }
  ::SetWindowPos(hTip, HWND_TOP, x, y, cx, cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

LRESULT ZkToolTipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  TtData* d = ZkData<TtData>(h);
  // Meaningful only for messages that pass a tool. The others carry something else in lp and must
  // not read through this pointer.
  const TTTOOLINFOW* ti = (const TTTOOLINFOW*)lp;
  switch (msg) {
    case TTM_ACTIVATE:
      d->active = wp != 0;
      // Switching tips off also hides one that is showing; switching them on waits for the next
      // mouse move.
      if (!d->active) ZkShowTip(h, L"");
      return 0;
    case TTM_ADDTOOLW: {
      if (!ti) return FALSE;
      // lpszText can be a real string, the callback marker or a string resource number. The two
      // special values are not addresses, so they are ruled out before the text is copied. The
      // tool keeps its own copy of the text and the caller's string may go away afterwards.
      Tool t{ti->hwnd, ti->uId, ti->uFlags, ti->rect, L"", ti->lpszText == LPSTR_TEXTCALLBACKW};
      if (ti->lpszText && !t.callback && !IS_INTRESOURCE(ti->lpszText)) t.text = ti->lpszText;
      if (ti->lpszText && IS_INTRESOURCE(ti->lpszText)) {
        CString s;
        if (ZkFindString(ti->hinst, (UINT)(UINT_PTR)ti->lpszText, s)) t.text = (LPCTSTR)s;
      }
      // Adding a tool with the same window and id replaces the old entry, so a tool is never
      // listed twice.
      if (Tool* old = FindTool(d, ti)) *old = t;
      else d->tools.push_back(t);
      return TRUE;
    }
    case TTM_DELTOOLW:
      if (ti) d->tools.erase(std::remove_if(d->tools.begin(), d->tools.end(),
                                            [&](const Tool& t) { return t.hwnd == ti->hwnd && t.id == ti->uId; }),
                             d->tools.end());
      return 0;
    case TTM_GETTOOLCOUNT: return (LRESULT)d->tools.size();
    case TTM_NEWTOOLRECTW:
      if (ti)
        if (Tool* t = FindTool(d, ti)) t->rect = ti->rect;
      return 0;
    case TTM_UPDATETIPTEXTW:
      if (ti)
        if (Tool* t = FindTool(d, ti)) {
          t->callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
          t->text = (!t->callback && ti->lpszText) ? ti->lpszText : L"";
        }
      return 0;
    case TTM_GETTEXTW: {
      TTTOOLINFOW* io = (TTTOOLINFOW*)lp;
      if (!io || !io->lpszText) return 0;
      Tool* t = FindTool(d, io);
      std::wstring s = t ? ToolText(h, *t) : L"";
      // A size of 0 in wp stands for a limit of 80 characters. The return value is the length of
      // the full text, which can be more than what was copied.
      ZkCopyText(s, wp ? wp : 80, (LPARAM)io->lpszText);
      return (LRESULT)s.size();
    }
    case TTM_SETMAXTIPWIDTH: { int o = d->maxWidth; d->maxWidth = (int)lp; return o; }
    case TTM_SETDELAYTIME:
      // Codes above 3 would write outside the array and are ignored.
      if (wp <= 3) d->delays[wp] = (DWORD)LOWORD(lp);
      return 0;
    case TTM_RELAYEVENT: {
      // The pointer over a tool shows its tip; a press, or no tool, hides it.
      const MSG* m = (const MSG*)lp;
      if (!m) return 0;
      if (m->message == WM_MOUSEMOVE) {
        // While the control is inactive no tool is looked up, so the move hides the tip. Over a
        // callback tool, the text is requested again with every relayed move.
        Tool* t = d->active ? ToolAt(d, m) : nullptr;
        ZkShowTip(h, t ? ToolText(h, *t) : L"");
      } else if ((m->message >= WM_LBUTTONDOWN && m->message <= WM_MBUTTONDBLCLK) || m->message == WM_MOUSELEAVE ||
                 m->message == WM_NCMOUSEMOVE) {
        ZkShowTip(h, L"");
      }
      return 0;
    }
    case TTM_POP:
      ZkShowTip(h, L"");
      return 0;
    case TTM_UPDATE:
      return 0;
    // A private query for CToolTipCtrl::IsActive.
    case WM_USER + 0x7F1:
      return d->active;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- image lists ---------------------------------------------------------------------------------------
namespace {
// count equals images.size() and must be changed together with it. All bitmaps are cx by cy at 32
// bits; the drawing and copying loops index the pixels on that basis. bk is the background colour,
// with CLR_NONE for transparent.
struct ImageList {
  int cx = 0, cy = 0;
  UINT flags = 0;
  int count = 0;
  COLORREF bk = CLR_NONE;
  std::vector<HBITMAP> images;  // one bitmap per image (state)
};
// The map is never deleted, so it is still there when static CImageList objects are destroyed at
// exit. The same holds for the other maps below.
std::map<HIMAGELIST, ImageList>& IL() {
  static auto* m = new std::map<HIMAGELIST, ImageList>();
  return *m;
}
// Handles are plain numbers, 4 apart and never reused. They point at nothing and have a meaning
// only as keys in IL().
uintptr_t g_nextIL = 0x70000;
// Returns null for null, unknown and destroyed handles alike, which is how the functions below
// reject them. The pointer stays valid while other lists are created or destroyed, because
// std::map does not move its elements.
ImageList* Il(HIMAGELIST h) {
  auto it = IL().find(h);
  return it == IL().end() ? nullptr : &it->second;
}
// Which pixels of an image show (1) or let the background through (0); an
// image without an entry shows every pixel.
std::map<HBITMAP, std::vector<BYTE>>& Masks() {
  static auto* m = new std::map<HBITMAP, std::vector<BYTE>>();
  return *m;
}
// Images appended as shares of another hold the same bitmap: how many
// entries (beyond the first) hold each shared one.
std::map<HBITMAP, int>& Shares() {
  static auto* m = new std::map<HBITMAP, int>();
  return *m;
}
// Gives up one entry's hold on a bitmap. A bitmap held by three entries has a share count of 2:
// the first two drops lower it to nothing and only the third deletes the bitmap. The mask is
// removed along with the bitmap, otherwise a later bitmap with the same handle value would inherit
// it.
void DropImage(HBITMAP b) {
  auto it = Shares().find(b);
  if (it != Shares().end()) {
    if (--it->second == 0) Shares().erase(it);
    return;
  }
  Masks().erase(b);
  DeleteObject(b);
}
// An image about to be written gets pixels of its own.
void Unshare(ImageList* il, int i) {
  // A shared image is copied with its mask, and this entry switches to the copy while the others
  // keep the original. Without this step, writing to one entry would change them all. An image
  // that is not shared is left as it is.
  HBITMAP b = il->images[i];
  auto it = Shares().find(b);
  if (it == Shares().end()) return;
  HBITMAP own = CreateBitmap(il->cx, il->cy, 1, 32, nullptr);
  const DWORD* s = ZkBitmapPixels(b, nullptr, nullptr);
  DWORD* t = ZkBitmapPixels(own, nullptr, nullptr);
  if (s && t) std::copy(s, s + (size_t)il->cx * il->cy, t);
  auto m = Masks().find(b);
  if (m != Masks().end()) Masks()[own] = m->second;
  if (--it->second == 0) Shares().erase(it);
  il->images[i] = own;
}
typedef CHandleMap<HIMAGELIST, CImageList, &CImageList::m_hImageList> ImageListTemps;
ImageListTemps& ILTemps() {
  static auto* m = new ImageListTemps();
  return *m;
}
}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  // The size is checked before a handle is used up. The two unnamed arguments, initial size and
  // growth, do not matter because the vector grows as needed.
  HIMAGELIST h = (HIMAGELIST)(g_nextIL += 4);
  ImageList il;
  il.cx = cx;
  il.cy = cy;
  il.flags = flags;
  IL()[h] = il;
  return h;
}
BOOL ImageList_Destroy(HIMAGELIST h) {
  ImageList* il = Il(h);
  if (!il) return FALSE;
  // The bitmaps have to be dropped while the list still exists, since the map entry holds the only
  // record of them. Shared ones survive until their last holder goes.
  for (HBITMAP b : il->images) DropImage(b);
  IL().erase(h);
  return TRUE;
}
int ImageList_GetImageCount(HIMAGELIST h) {
  ImageList* il = Il(h);
  return il ? il->count : 0;
}
BOOL ImageList_SetImageCount(HIMAGELIST h, UINT n) {
  ImageList* il = Il(h);
  if (!il) return FALSE;
  // Growing appends new bitmaps without a mask, to be filled in later. Shrinking drops images from
  // the end, so the remaining indexes do not change.
  while ((UINT)il->count < n) {
    il->images.push_back(CreateBitmap(il->cx, il->cy, 1, 32, nullptr));
    ++il->count;
  }
  while ((UINT)il->count > n) {
    DropImage(il->images.back());
    il->images.pop_back();
    --il->count;
  }
  return TRUE;
}
static int AddImages(HIMAGELIST h, HBITMAP bm, HBITMAP maskBm, COLORREF maskColor);
int ImageList_Add(HIMAGELIST h, HBITMAP bm, HBITMAP mask) { return AddImages(h, bm, mask, CLR_NONE); }
// The colour marks the transparent pixels. CLR_NONE means no mask colour, so the images are added
// without a mask.
int ImageList_AddMasked(HIMAGELIST h, HBITMAP bm, COLORREF c) { return AddImages(h, bm, nullptr, c); }
// A mask bitmap's white pixels, or the pixels of the mask colour, are transparent.
static int AddImages(HIMAGELIST h, HBITMAP bm, HBITMAP maskBm, COLORREF maskColor) {
  ImageList* il = Il(h);
  if (!il) return -1;
  int bx = 0, by = 0;
  // A bitmap whose pixels cannot be reached still adds one blank image, as bx stays 0 and n
  // becomes 1. Only a null bitmap fails.
  DWORD* px = ZkBitmapPixels(bm, &bx, &by);
  if (!px && !bm) return -1;
  // a strip of images side by side, each cx wide
  int n = std::max(1, bx / il->cx);
  // The index of the first new image is the return value; the others of the strip follow it
  // directly. A strip 50 wide with cx = 16 gives three images, and the last 2 columns are left
  // out.
  int first = il->count;
  for (int k = 0; k < n; ++k) {
    HBITMAP img = CreateBitmap(il->cx, il->cy, 1, 32, nullptr);
    DWORD* dst = ZkBitmapPixels(img, nullptr, nullptr);
    // whole rows at once: a thumbnail list fills hundreds of these per refresh
    const int w = std::max(0, std::min(il->cx, bx - k * il->cx));
    if (px && dst)
      for (int y = 0; y < std::min(il->cy, by); ++y)
        std::copy(px + (size_t)y * bx + (size_t)k * il->cx, px + (size_t)y * bx + (size_t)k * il->cx + w,
                  dst + (size_t)y * il->cx);
    int mx = 0, my = 0;
    const DWORD* mpx = maskBm ? ZkBitmapPixels(maskBm, &mx, &my) : nullptr;
    if (px && dst && (mpx || maskColor != CLR_NONE)) {
      // A COLORREF has red in its lowest byte while the pixels have blue there, so the outer bytes
      // are exchanged: RGB(255, 128, 0) is 0x0080FF and becomes 0xFF8000.
      DWORD key = ((maskColor & 0xFF) << 16) | (maskColor & 0xFF00) | ((maskColor >> 16) & 0xFF);
      std::vector<BYTE> m((size_t)il->cx * il->cy, 1);
      if (mpx) {
        for (int y = 0; y < il->cy; ++y)
          for (int x = 0; x < il->cx; ++x) {
            // The mask bitmap is a strip laid out like the picture, so image k starts at column k
            // * cx. Places beyond the mask's edges count as showing.
            int sx = k * il->cx + x;
            m[(size_t)y * il->cx + x] = !(sx < mx && y < my && (mpx[y * mx + sx] & 0xFFFFFF));
          }
      } else {
        const size_t n = (size_t)il->cx * il->cy;
        // The high byte of a pixel is no part of its colour and is removed before the comparison.
        for (size_t j = 0; j < n; ++j) m[j] = (dst[j] & 0xFFFFFF) != key;
      }
      Masks()[img] = std::move(m);
    }
    il->images.push_back(img);
    ++il->count;
  }
  return first;
}
// An icon's pixels (scaled to the list's size) with its alpha as the mask.
int ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON icon) {
  ImageList* il = Il(h);
  if (!il) return -1;
  // An index of -1 appends a new image and fills it; any other index must already exist.
  if (i == -1) {
    il->images.push_back(CreateBitmap(il->cx, il->cy, 1, 32, nullptr));
    i = il->count++;
  } else if (i < 0 || i >= il->count) {
    return -1;
  }
  // The pixels are written in place below, so the image must not be shared by then.
  Unshare(il, i);
  int ix = 0, iy = 0;
  const DWORD* px = ZkIconPixels(icon, &ix, &iy);
  DWORD* dst = ZkBitmapPixels(il->images[i], nullptr, nullptr);
  if (px && dst && ix > 0 && iy > 0) {
    std::vector<BYTE> m((size_t)il->cx * il->cy, 0);
    for (int y = 0; y < il->cy; ++y)
      for (int x = 0; x < il->cx; ++x) {
        // Scales by taking the nearest source pixel: from a 32-pixel icon to a 16-pixel list,
        // column 5 reads column 10. Alpha of 128 or more shows the pixel and anything less hides
        // it, so soft edges become hard ones.
        DWORD v = px[(size_t)(y * iy / il->cy) * ix + (size_t)(x * ix / il->cx)];
        dst[y * il->cx + x] = v & 0xFFFFFF;
        m[(size_t)y * il->cx + x] = (v >> 24) >= 128;
      }
    Masks()[il->images[i]] = m;
  }
  return i;
}

int ZkImageListAddShared(HIMAGELIST h, int iSource) {
  ImageList* il = Il(h);
  if (!il || iSource < 0 || iSource >= il->count) return -1;
  HBITMAP b = il->images[iSource];
  // Adds a second entry for the same bitmap instead of copying pixels. The count records holders
  // beyond the first, so it must go up with each entry added here; DropImage and Unshare take it
  // down again.
  ++Shares()[b];
  il->images.push_back(b);
  return il->count++;
}

// Draws image i in two passes. The mask is combined with the target by AND, which blackens the
// pixels to be painted, and the picture is then added by OR. Both bitmaps are prepared first and
// deleted at the end.
BOOL ImageList_Draw(HIMAGELIST h, int i, HDC hdc, int x, int y, UINT style) {
  ImageList* il = Il(h);
  if (!il || i < 0 || i >= il->count || !hdc) return FALSE;
  HBITMAP img = il->images[i];
  const DWORD* px = ZkBitmapPixels(img, nullptr, nullptr);
  if (!px) return FALSE;
  auto mit = Masks().find(img);
  const std::vector<BYTE>* mask = mit == Masks().end() ? nullptr : &mit->second;
  // Hidden pixels let the target through when the caller asks for it, or when the list has masks
  // and no background colour.
  bool transparent = (style & ILD_TRANSPARENT) || ((il->flags & ILC_MASK) && il->bk == CLR_NONE);
  // The highlight's share is out of 256, so 128 is half and 64 a quarter. A black channel under a
  // full highlight gives 255 * 128 >> 8 = 127, or 63 at a quarter.
  int blend = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
  COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  HDC mem = CreateCompatibleDC(hdc);
  HBITMAP out = CreateBitmap(il->cx, il->cy, 1, 32, nullptr);
  DWORD* o = ZkBitmapPixels(out, nullptr, nullptr);
  HBITMAP mbmp = CreateBitmap(il->cx, il->cy, 1, 32, nullptr);
  DWORD* mo = ZkBitmapPixels(mbmp, nullptr, nullptr);
  for (int k = 0; k < il->cx * il->cy; ++k) {
    bool shows = !mask || (*mask)[(size_t)k];
    DWORD v = px[k] & 0xFFFFFF;
    // With ILD_MASK the mask itself is the picture: black where the image shows, white elsewhere.
    // Otherwise a hidden pixel takes the list's background colour, if there is one, and from then
    // on counts as showing.
    if (style & ILD_MASK) v = shows ? 0 : 0xFFFFFF;
    else if (!shows && !transparent && il->bk != CLR_NONE)
      v = ((il->bk & 0xFF) << 16) | (il->bk & 0xFF00) | ((il->bk >> 16) & 0xFF), shows = true;
    if (blend && !(style & ILD_MASK)) {
      DWORD hv = ((hi & 0xFF) << 16) | (hi & 0xFF00) | ((hi >> 16) & 0xFF), r = 0;
      for (int sh = 0; sh < 24; sh += 8)
        r |= (DWORD)((((v >> sh) & 0xFF) * (256 - blend) + ((hv >> sh) & 0xFF) * blend) >> 8) << sh;
      v = r;
    }
    o[k] = v;
    // Zero means that the pixel is painted. White leaves the target unchanged in the AND pass.
    mo[k] = (shows || (style & ILD_MASK) || !transparent) ? 0 : 0xFFFFFF;
  }
  // the picture through its mask: AND the mask, then paint the picture where it is black
  HGDIOBJ old = SelectObject(mem, mbmp);
  BitBlt(hdc, x, y, il->cx, il->cy, mem, 0, 0, SRCAND);
  // Pixels that are not painted must be black in the picture, or the OR pass would add their
  // colour to the target. The mask bitmap is read for this, so it must still hold its values.
  for (int k = 0; k < il->cx * il->cy; ++k)
    if (mo[k]) o[k] = 0;
  SelectObject(mem, out);
  BitBlt(hdc, x, y, il->cx, il->cy, mem, 0, 0, SRCPAINT);
  // A bitmap that is selected into a device context cannot be deleted, so the original one goes
  // back first.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(out);
  DeleteObject(mbmp);
  return TRUE;
}
BOOL ImageList_Remove(HIMAGELIST h, int i) {
  ImageList* il = Il(h);
  if (!il) return FALSE;
  // An index of -1 removes all images.
  if (i == -1) return ImageList_SetImageCount(h, 0);
  if (i < 0 || i >= il->count) return FALSE;
  DropImage(il->images[i]);
  // The images after i move down by one, so indexes held by callers change.
  il->images.erase(il->images.begin() + i);
  --il->count;
  return TRUE;
}
BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  ImageList* il = Il(h);
  if (!il) return FALSE;
  if (cx) *cx = il->cx;
  if (cy) *cy = il->cy;
  return TRUE;
}
BOOL ImageList_SetIconSize(HIMAGELIST h, int cx, int cy) {
  ImageList* il = Il(h);
  if (!il || cx <= 0 || cy <= 0) return FALSE;
  // The present images have the old size, and the pixel loops would run past their ends under a
  // new one. The list is therefore emptied first, even if the size given is the same.
  ImageList_SetImageCount(h, 0);
  il->cx = cx;
  il->cy = cy;
  return TRUE;
}
COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF c) {
  ImageList* il = Il(h);
  if (!il) return CLR_NONE;
  COLORREF o = il->bk;
  il->bk = c;
  return o;
}
COLORREF ImageList_GetBkColor(HIMAGELIST h) {
  ImageList* il = Il(h);
  return il ? il->bk : CLR_NONE;
}
// The image's pixels as an icon, its mask as the icon's alpha.
HICON ImageList_GetIcon(HIMAGELIST h, int i, UINT) {
  ImageList* il = Il(h);
  if (!il || i < 0 || i >= il->count) return nullptr;
  const DWORD* px = ZkBitmapPixels(il->images[i], nullptr, nullptr);
  if (!px) return nullptr;
  const size_t n = (size_t)il->cx * il->cy;
  auto m = Masks().find(il->images[i]);
  // A mask is used only if it has exactly one entry per pixel. Without one, every pixel becomes
  // opaque. The alpha is either 0 or 255, the reverse of the threshold in ImageList_ReplaceIcon.
  const BYTE* shows = m != Masks().end() && m->second.size() == n ? m->second.data() : nullptr;
  std::vector<DWORD> argb(n);
  for (size_t j = 0; j < n; ++j) argb[j] = (px[j] & 0xFFFFFF) | (!shows || shows[j] ? 0xFF000000u : 0u);
  return ZkCreateIcon(il->cx, il->cy, argb.data());
}
BOOL ImageList_GetImageInfo(HIMAGELIST h, int i, IMAGEINFO* p) {
  ImageList* il = Il(h);
  if (!il || !p || i < 0 || i >= il->count) return FALSE;
  // This is the list's own bitmap and not a copy. The list will delete it, so the caller must not,
  // and writing to it changes other entries that share it.
  p->hbmImage = il->images[i];
  p->hbmMask = nullptr;
  p->rcImage = RECT{0, 0, il->cx, il->cy};
  return TRUE;
}
HIMAGELIST ImageList_Duplicate(HIMAGELIST h) {
  ImageList* il = Il(h);
  if (!il) return nullptr;
  HIMAGELIST n = ImageList_Create(il->cx, il->cy, il->flags, il->count, 4);
  for (int i = 0; i < il->count; ++i) ImageList_Add(n, il->images[i], nullptr);
  ImageList_SetBkColor(n, il->bk);
  return n;
}
BOOL ImageList_SetOverlayImage(HIMAGELIST h, int i, int) {
  ImageList* il = Il(h);
  return il && i >= 0 && i < il->count;
}
BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT) {
  ImageList* a = Il(dst);
  ImageList* b = Il(src);
  if (!a || !b || iDst < 0 || iDst >= a->count || iSrc < 0 || iSrc >= b->count) return FALSE;
  int cx, cy;
  // The target is separated before the source is looked at, so copying between two entries that
  // share one bitmap works on two different ones.
  Unshare(a, iDst);
  DWORD* s = ZkBitmapPixels(b->images[iSrc], &cx, &cy);
  DWORD* t = ZkBitmapPixels(a->images[iDst], nullptr, nullptr);
  if (s && t && a->cx == cx && a->cy == cy) {
    std::copy(s, s + (size_t)cx * cy, t);
    auto m = Masks().find(b->images[iSrc]);
    // The mask goes with the pixels. A source without a mask makes the target fully opaque, so an
    // old mask there has to be removed.
    if (m != Masks().end()) Masks()[a->images[iDst]] = m->second;
    else Masks().erase(a->images[iDst]);
  }
  return TRUE;
}
void InitCommonControls() {}
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }

CImageList::CImageList() : m_hImageList(nullptr) {}
CImageList::~CImageList() {
  // Temporary objects made by FromHandle only refer to a list that belongs to someone else, so
  // they leave it alone. Other objects own their list and destroy it.
  if (m_hImageList && !ILTemps().IsTemporary(this)) DeleteImageList();
}
CImageList* PASCAL CImageList::FromHandle(HIMAGELIST h) { return ILTemps().FromHandle(h); }
BOOL CImageList::Create(int cx, int cy, UINT f, int a, int b) { return Attach(ImageList_Create(cx, cy, f, a, b)); }
BOOL CImageList::Create(UINT id, int cx, int grow, COLORREF mask) { return Create(MAKEINTRESOURCE(id), cx, grow, mask); }
// Loads a bitmap resource as a strip. Its height becomes the height of the images and cx their
// width, and the mask colour decides whether the list is created with ILC_MASK. The pixels are
// copied into the list, so the loaded bitmap can go when the function returns.
BOOL CImageList::Create(LPCTSTR name, int cx, int grow, COLORREF mask) {
  CBitmap bm;
  if (!bm.LoadBitmap(name)) return FALSE;
  BITMAP info;
  bm.GetBitmap(&info);
  if (!Create(cx, info.bmHeight, ILC_COLOR32 | (mask != CLR_NONE ? ILC_MASK : 0), 0, grow)) return FALSE;
  Add(&bm, mask);
  return TRUE;
}
BOOL CImageList::Create(CImageList* p) { return p && Attach(ImageList_Duplicate(p->m_hImageList)); }

// Builds a list whose images are scaled from logical to screen size, replacing whatever the object
// held. The strip's height is the image height; its width is divided by cx, so 100 pixels at 16
// give 6 images. If a step fails midway, the function returns FALSE and the list keeps the images
// added so far.
BOOL ZkImageListOnScreen(CImageList& list, HBITMAP strip, int cx, COLORREF mask) {
  BITMAP info{};
  if (!strip || cx <= 0 || !::GetObjectW(strip, sizeof info, &info) || info.bmWidth < cx || info.bmHeight <= 0)
    return FALSE;
  const int count = info.bmWidth / cx;
  const int size = std::max(1, ZkScreenFromLogical(cx)), high = std::max(1, ZkScreenFromLogical(info.bmHeight));
  if (list.GetSafeHandle()) list.DeleteImageList();
  if (!list.Create(size, high, ILC_COLOR32 | (mask != CLR_NONE ? ILC_MASK : 0), 0, count)) return FALSE;
  // At a scale of 1 there is nothing to resample, and the whole strip can be added in one call.
  if (size == cx && high == info.bmHeight) return ImageList_AddMasked(list.m_hImageList, strip, mask) >= 0;
  // each picture alone, so that none takes colour from its neighbour's edge
  int w = 0, h = 0;
  const DWORD* px = ZkBitmapPixels(strip, &w, &h);
  if (!px) return FALSE;
  for (int k = 0; k < count; ++k) {
    HBITMAP one = CreateBitmap(cx, h, 1, 32, nullptr);
    DWORD* dst = one ? ZkBitmapPixels(one, nullptr, nullptr) : nullptr;
    if (dst)
      for (int y = 0; y < h; ++y) {
        const DWORD* row = px + (size_t)y * w + (size_t)k * cx;
        std::copy(row, row + cx, dst + (size_t)y * cx);
      }
    // Each scaled picture is exactly size wide, so ImageList_AddMasked adds one image for it and
    // the order of the strip is kept. Both bitmaps can be deleted right away because the list has
    // copied the pixels.
    HBITMAP shown = dst ? ZkScaleBitmapSmooth(one, size, high, mask) : nullptr;
    const int added = shown ? ImageList_AddMasked(list.m_hImageList, shown, mask) : -1;
    if (shown) ::DeleteObject(shown);
    if (one) ::DeleteObject(one);
    if (added < 0) return FALSE;
  }
  return TRUE;
}

BOOL ZkImageListOnScreen(CImageList& list, UINT id, int cx, COLORREF mask) {
  CBitmap strip;
  return strip.LoadBitmap(id) && ZkImageListOnScreen(list, (HBITMAP)strip.m_hObject, cx, mask);
}
BOOL CImageList::Attach(HIMAGELIST h) { return ImageListTemps::Attach(this, h); }
HIMAGELIST CImageList::Detach() { return ImageListTemps::Detach(this); }
BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  // The handle is taken out of the object first, so the destructor does not try to destroy the
  // same list again.
  HIMAGELIST h = Detach();
  ILTemps().Forget(h, this);
  return ImageList_Destroy(h);
}
int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
BOOL CImageList::SetImageCount(UINT n) { return ImageList_SetImageCount(m_hImageList, n); }
int CImageList::Add(CBitmap* a, CBitmap* m) {
  return ImageList_Add(m_hImageList, a ? (HBITMAP)a->m_hObject : nullptr, m ? (HBITMAP)m->m_hObject : nullptr);
}
int CImageList::Add(CBitmap* a, COLORREF c) { return ImageList_AddMasked(m_hImageList, a ? (HBITMAP)a->m_hObject : nullptr, c); }
// Appends the icon as a new image, by way of the index -1.
int CImageList::Add(HICON h) { return ImageList_ReplaceIcon(m_hImageList, -1, h); }
BOOL CImageList::Remove(int i) { return ImageList_Remove(m_hImageList, i); }
BOOL CImageList::Replace(int i, CBitmap* a, CBitmap*) {
  ImageList* il = Il(m_hImageList);
  if (!il || !a || i < 0 || i >= il->count) return FALSE;
  // The bitmap is first added to a temporary list of the same size, which cuts it to cx by cy at
  // 32 bits, and is then copied over image i. Of a wider bitmap only the first image is used. The
  // temporary list must be destroyed here, as nothing else knows its handle.
  HIMAGELIST tmp = ImageList_Create(il->cx, il->cy, il->flags, 1, 1);
  ImageList_Add(tmp, (HBITMAP)a->m_hObject, nullptr);
  ImageList_Copy(m_hImageList, i, tmp, 0, 0);
  ImageList_Destroy(tmp);
  return TRUE;
}
int CImageList::Replace(int i, HICON h) { return ImageList_ReplaceIcon(m_hImageList, i, h); }
HICON CImageList::ExtractIcon(int i) { return ImageList_GetIcon(m_hImageList, i, 0); }
BOOL CImageList::GetImageInfo(int i, IMAGEINFO* p) const { return ImageList_GetImageInfo(m_hImageList, i, p); }
COLORREF CImageList::SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }
COLORREF CImageList::GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
BOOL CImageList::SetOverlayImage(int a, int b) { return ImageList_SetOverlayImage(m_hImageList, a, b); }
BOOL CImageList::Copy(int a, int b, UINT f) { return ImageList_Copy(m_hImageList, a, m_hImageList, b, f); }
BOOL CImageList::Draw(CDC* p, int i, POINT pt, UINT s) {
  return p && ImageList_Draw(m_hImageList, i, p->m_hDC, pt.x, pt.y, s);
}

// --- registration and wrappers -------------------------------------------------------------------------
static ZkClassReg s_hdReg(WC_HEADERW, ZkHeaderProc, CS_DBLCLKS, [] { return (CWnd*)new CHeaderCtrl(); });
// Each registration joins a class name, its message procedure, the class style and a function that
// makes the matching wrapper object. A new control needs all four.
static ZkClassReg s_tcReg(WC_TABCONTROLW, ZkTabProc, CS_DBLCLKS, [] { return (CWnd*)new CTabCtrl(); });
static ZkClassReg s_udReg(UPDOWN_CLASSW, ZkUpDownProc, 0, [] { return (CWnd*)new CSpinButtonCtrl(); });
static ZkClassReg s_pbReg(PROGRESS_CLASSW, ZkProgressProc, 0, [] { return (CWnd*)new CProgressCtrl(); });
static ZkClassReg s_tbReg(TRACKBAR_CLASSW, ZkTrackBarProc, 0, [] { return (CWnd*)new CSliderCtrl(); });
static ZkClassReg s_hkReg(HOTKEY_CLASSW, ZkHotKeyProc, 0, [] { return (CWnd*)new CHotKeyCtrl(); });
static ZkClassReg s_dtReg(DATETIMEPICK_CLASSW, ZkDateTimeProc, CS_DBLCLKS, [] { return (CWnd*)new CDateTimeCtrl(); });
static ZkClassReg s_ttReg(TOOLTIPS_CLASSW, ZkToolTipProc, 0, [] { return (CWnd*)new CToolTipCtrl(); });

BOOL CHeaderCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(WC_HEADERW, nullptr, s, r, p, id); }
int CHeaderCtrl::GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
BOOL CHeaderCtrl::GetItem(int i, HDITEM* p) const { return (BOOL)SendMessage(HDM_GETITEMW, (WPARAM)i, (LPARAM)p); }
BOOL CHeaderCtrl::SetItem(int i, HDITEM* p) { return (BOOL)SendMessage(HDM_SETITEMW, (WPARAM)i, (LPARAM)p); }
BOOL CHeaderCtrl::GetItemRect(int i, LPRECT r) const { return (BOOL)SendMessage(HDM_GETITEMRECT, (WPARAM)i, (LPARAM)r); }
int CHeaderCtrl::InsertItem(int i, HDITEM* p) { return (int)SendMessage(HDM_INSERTITEMW, (WPARAM)i, (LPARAM)p); }
BOOL CHeaderCtrl::DeleteItem(int i) { return (BOOL)SendMessage(HDM_DELETEITEM, (WPARAM)i); }

BOOL CTabCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(WC_TABCONTROLW, nullptr, s, r, p, id); }
CImageList* CTabCtrl::GetImageList() const { return CImageList::FromHandle((HIMAGELIST)SendMessage(TCM_GETIMAGELIST)); }
// The result wraps the list that was set before, not the new one. It is a borrowed object, and the
// caller still owns the underlying list.
CImageList* CTabCtrl::SetImageList(CImageList* p) {
  return CImageList::FromHandle((HIMAGELIST)SendMessage(TCM_SETIMAGELIST, 0, (LPARAM)(p ? p->GetSafeHandle() : nullptr)));
}
int CTabCtrl::GetItemCount() const { return (int)SendMessage(TCM_GETITEMCOUNT); }
BOOL CTabCtrl::GetItem(int i, TCITEM* p) const { return (BOOL)SendMessage(TCM_GETITEMW, (WPARAM)i, (LPARAM)p); }
BOOL CTabCtrl::SetItem(int i, TCITEM* p) { return (BOOL)SendMessage(TCM_SETITEMW, (WPARAM)i, (LPARAM)p); }
BOOL CTabCtrl::GetItemRect(int i, LPRECT r) const { return (BOOL)SendMessage(TCM_GETITEMRECT, (WPARAM)i, (LPARAM)r); }
int CTabCtrl::GetCurSel() const { return (int)SendMessage(TCM_GETCURSEL); }
int CTabCtrl::SetCurSel(int i) { return (int)SendMessage(TCM_SETCURSEL, (WPARAM)(INT_PTR)i); }
int CTabCtrl::GetCurFocus() const { return (int)SendMessage(TCM_GETCURFOCUS); }
void CTabCtrl::SetCurFocus(int i) { SendMessage(TCM_SETCURFOCUS, (WPARAM)i); }
CSize CTabCtrl::SetItemSize(CSize s) {
  LRESULT r = SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(s.cx, s.cy));
  return CSize(LOWORD(r), HIWORD(r));
}
int CTabCtrl::GetRowCount() const { return (int)SendMessage(TCM_GETROWCOUNT); }
LONG CTabCtrl::InsertItem(int i, TCITEM* p) { return (LONG)SendMessage(TCM_INSERTITEMW, (WPARAM)i, (LPARAM)p); }
LONG CTabCtrl::InsertItem(int i, LPCTSTR s) {
  TCITEM it{};
  it.mask = TCIF_TEXT;
  // The structure has a non-const pointer because it also serves for reading. An insert only
  // copies from the string, so casting the const away does no harm.
  it.pszText = (LPTSTR)s;
  return InsertItem(i, &it);
}
LONG CTabCtrl::InsertItem(int i, LPCTSTR s, int img) {
  TCITEM it{};
  it.mask = TCIF_TEXT | TCIF_IMAGE;
  it.pszText = (LPTSTR)s;
  it.iImage = img;
  return InsertItem(i, &it);
}
BOOL CTabCtrl::DeleteItem(int i) { return (BOOL)SendMessage(TCM_DELETEITEM, (WPARAM)i); }
BOOL CTabCtrl::DeleteAllItems() { return (BOOL)SendMessage(TCM_DELETEALLITEMS); }
void CTabCtrl::AdjustRect(BOOL b, LPRECT r) { SendMessage(TCM_ADJUSTRECT, b, (LPARAM)r); }
int CTabCtrl::HitTest(TCHITTESTINFO* p) const { return (int)SendMessage(TCM_HITTEST, 0, (LPARAM)p); }
CToolTipCtrl* CTabCtrl::GetToolTips() const {
  // Gives null if the window's wrapper object is not a CToolTipCtrl, even when the control has a
  // tip window.
  return DYNAMIC_DOWNCAST(CToolTipCtrl, CWnd::FromHandle((HWND)SendMessage(TCM_GETTOOLTIPS)));
}
void CTabCtrl::SetToolTips(CToolTipCtrl* p) { SendMessage(TCM_SETTOOLTIPS, (WPARAM)(p ? p->GetSafeHwnd() : nullptr)); }
int CTabCtrl::SetMinTabWidth(int cx) { return (int)SendMessage(TCM_SETMINTABWIDTH, 0, (LPARAM)cx); }

BOOL CSpinButtonCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(UPDOWN_CLASSW, nullptr, s, r, p, id); }
BOOL CSpinButtonCtrl::SetAccel(int n, UDACCEL* p) { return (BOOL)SendMessage(UDM_SETACCEL, (WPARAM)n, (LPARAM)p); }
UINT CSpinButtonCtrl::GetAccel(int n, UDACCEL* p) const { return (UINT)SendMessage(UDM_GETACCEL, (WPARAM)n, (LPARAM)p); }
int CSpinButtonCtrl::SetBase(int n) { return (int)SendMessage(UDM_SETBASE, (WPARAM)n); }
UINT CSpinButtonCtrl::GetBase() const { return (UINT)SendMessage(UDM_GETBASE); }
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* p) { return CWnd::FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)p->GetSafeHwnd())); }
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle((HWND)SendMessage(UDM_GETBUDDY)); }
// The message carries 16 bits, so the new and the old position are both limited to the range of a
// short. SetPos32 has no such limit.
int CSpinButtonCtrl::SetPos(int n) { return (int)(short)LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(n, 0))); }
int CSpinButtonCtrl::GetPos() const { return (int)SendMessage(UDM_GETPOS); }
int CSpinButtonCtrl::SetPos32(int n) { return (int)SendMessage(UDM_SETPOS32, 0, (LPARAM)n); }
int CSpinButtonCtrl::GetPos32(LPBOOL e) const { return (int)SendMessage(UDM_GETPOS32, 0, (LPARAM)e); }
// The order is swapped on purpose: the message expects the upper end in the low word. GetRange
// takes the halves apart in the same way.
void CSpinButtonCtrl::SetRange(short a, short b) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(b, a)); }
void CSpinButtonCtrl::SetRange32(int a, int b) { SendMessage(UDM_SETRANGE32, (WPARAM)a, (LPARAM)b); }
DWORD CSpinButtonCtrl::GetRange() const { return (DWORD)SendMessage(UDM_GETRANGE); }
void CSpinButtonCtrl::GetRange(int& a, int& b) const {
  DWORD r = GetRange();
  a = (short)HIWORD(r);
  b = (short)LOWORD(r);
}
void CSpinButtonCtrl::GetRange32(int& a, int& b) const { SendMessage(UDM_GETRANGE32, (WPARAM)&a, (LPARAM)&b); }

BOOL CProgressCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(PROGRESS_CLASSW, nullptr, s, r, p, id); }
void CProgressCtrl::SetRange(short a, short b) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(a, b)); }
void CProgressCtrl::SetRange32(int a, int b) { SendMessage(PBM_SETRANGE32, (WPARAM)a, (LPARAM)b); }
void CProgressCtrl::GetRange(int& a, int& b) const {
  PBRANGE r{};
  // Both limits are read from the structure, and the return value is not needed.
  SendMessage(PBM_GETRANGE, TRUE, (LPARAM)&r);
  a = r.iLow;
  b = r.iHigh;
}
int CProgressCtrl::GetPos() const { return (int)SendMessage(PBM_GETPOS); }
int CProgressCtrl::SetPos(int n) { return (int)SendMessage(PBM_SETPOS, (WPARAM)n); }
int CProgressCtrl::OffsetPos(int n) { return (int)SendMessage(PBM_DELTAPOS, (WPARAM)n); }
int CProgressCtrl::SetStep(int n) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)n); }
int CProgressCtrl::GetStep() const { return (int)SendMessage(PBM_GETSTEP); }
int CProgressCtrl::StepIt() { return (int)SendMessage(PBM_STEPIT); }
COLORREF CProgressCtrl::SetBarColor(COLORREF c) { return (COLORREF)SendMessage(PBM_SETBARCOLOR, 0, (LPARAM)c); }
COLORREF CProgressCtrl::SetBkColor(COLORREF c) { return (COLORREF)SendMessage(PBM_SETBKCOLOR, 0, (LPARAM)c); }
BOOL CProgressCtrl::SetMarquee(BOOL f, int n) { return (BOOL)SendMessage(PBM_SETMARQUEE, f, n); }

BOOL CSliderCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(TRACKBAR_CLASSW, nullptr, s, r, p, id); }
int CSliderCtrl::GetLineSize() const { return (int)SendMessage(TBM_GETLINESIZE); }
int CSliderCtrl::SetLineSize(int n) { return (int)SendMessage(TBM_SETLINESIZE, 0, n); }
int CSliderCtrl::GetPageSize() const { return (int)SendMessage(TBM_GETPAGESIZE); }
int CSliderCtrl::SetPageSize(int n) { return (int)SendMessage(TBM_SETPAGESIZE, 0, n); }
int CSliderCtrl::GetRangeMax() const { return (int)SendMessage(TBM_GETRANGEMAX); }
int CSliderCtrl::GetRangeMin() const { return (int)SendMessage(TBM_GETRANGEMIN); }
void CSliderCtrl::GetRange(int& a, int& b) const {
  a = GetRangeMin();
  b = GetRangeMax();
}
void CSliderCtrl::SetRangeMin(int n, BOOL r) { SendMessage(TBM_SETRANGEMIN, r, n); }
void CSliderCtrl::SetRangeMax(int n, BOOL r) { SendMessage(TBM_SETRANGEMAX, r, n); }
void CSliderCtrl::SetRange(int a, int b, BOOL r) {
  // Two messages set the ends one after the other, and each clamps the position. Going from 0 to
  // 100 with position 50 to the range 200 to 300, the first call already moves the position to
  // 200, where it stays.
  SetRangeMin(a, FALSE);
  SetRangeMax(b, r);
}
int CSliderCtrl::GetPos() const { return (int)SendMessage(TBM_GETPOS); }
void CSliderCtrl::SetPos(int n) { SendMessage(TBM_SETPOS, TRUE, n); }
BOOL CSliderCtrl::SetTic(int n) { return (BOOL)SendMessage(TBM_SETTIC, 0, n); }
void CSliderCtrl::SetTicFreq(int n) { SendMessage(TBM_SETTICFREQ, (WPARAM)n); }
void CSliderCtrl::ClearTics(BOOL r) { SendMessage(TBM_CLEARTICS, r); }

BOOL CHotKeyCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create(HOTKEY_CLASSW, nullptr, s, r, p, id); }
void CHotKeyCtrl::SetHotKey(WORD vk, WORD mods) { SendMessage(HKM_SETHOTKEY, MAKEWORD(vk, mods)); }
DWORD CHotKeyCtrl::GetHotKey() const { return (DWORD)SendMessage(HKM_GETHOTKEY); }
void CHotKeyCtrl::GetHotKey(WORD& vk, WORD& mods) const {
  DWORD r = GetHotKey();
  vk = LOBYTE(r);
  mods = HIBYTE(r);
}
void CHotKeyCtrl::SetRules(WORD a, WORD b) { SendMessage(HKM_SETRULES, a, MAKELPARAM(b, 0)); }

BOOL CDateTimeCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) {
  return CWnd::Create(DATETIMEPICK_CLASSW, nullptr, s, r, p, id);
}
BOOL CDateTimeCtrl::SetFormat(LPCTSTR f) { return (BOOL)SendMessage(DTM_SETFORMATW, 0, (LPARAM)f); }
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME p) const { return (DWORD)SendMessage(DTM_GETSYSTEMTIME, 0, (LPARAM)p); }
DWORD CDateTimeCtrl::GetTime(CTime& t) const {
  SYSTEMTIME st{};
  DWORD r = GetTime(&st);
  // The caller's variable is written only for a valid time. When the picker is cleared it keeps
  // its old content, so the return value has to be checked.
  if (r == GDT_VALID) t = CTime(st);
  return r;
}
DWORD CDateTimeCtrl::GetTime(COleDateTime& t) const {
  SYSTEMTIME st{};
  DWORD r = GetTime(&st);
  if (r == GDT_VALID) t = COleDateTime(st);
  return r;
}
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* p) {
  return (BOOL)SendMessage(DTM_SETSYSTEMTIME, p ? GDT_VALID : GDT_NONE, (LPARAM)p);
}
BOOL CDateTimeCtrl::SetTime(const CTime* p) {
  // The cast selects the SYSTEMTIME overload, which clears the picker. A bare null pointer would
  // not say which overload is meant.
  if (!p) return SetTime((const SYSTEMTIME*)nullptr);
  SYSTEMTIME st{};
  p->GetAsSystemTime(st);
  return SetTime(&st);
}
BOOL CDateTimeCtrl::SetTime(const COleDateTime& t) {
  SYSTEMTIME st{};
  t.GetAsSystemTime(st);
  return SetTime(&st);
}
DWORD CDateTimeCtrl::GetRange(CTime* a, CTime* b) const {
  SYSTEMTIME st[2]{};
  DWORD r = (DWORD)SendMessage(DTM_GETRANGE, 0, (LPARAM)st);
  // An end that is not set leaves the caller's variable as it was. The returned flags tell which
  // ends are valid.
  if (a && (r & GDTR_MIN)) *a = CTime(st[0]);
  if (b && (r & GDTR_MAX)) *b = CTime(st[1]);
  return r;
}
BOOL CDateTimeCtrl::SetRange(const CTime* a, const CTime* b) {
  SYSTEMTIME st[2]{};
  // A null argument leaves its flag out, and so removes that end of the range.
  WPARAM f = 0;
  if (a) {
    a->GetAsSystemTime(st[0]);
    f |= GDTR_MIN;
  }
  if (b) {
    b->GetAsSystemTime(st[1]);
    f |= GDTR_MAX;
  }
  return (BOOL)SendMessage(DTM_SETRANGE, f, (LPARAM)st);
}

BOOL CToolTipCtrl::Create(CWnd* p, DWORD s) {
  return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | s, 0, 0, 0, 0, p ? p->GetSafeHwnd() : nullptr,
                        nullptr);
}
void CToolTipCtrl::Activate(BOOL b) { SendMessage(TTM_ACTIVATE, b); }
BOOL CToolTipCtrl::AddTool(CWnd* w, LPCTSTR s, LPCRECT r, UINT_PTR id) {
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = w ? w->m_hWnd : nullptr;
  // Without an id the tool is the whole window: its handle serves as the id, and TTF_IDISHWND
  // tells the control so. DelTool, GetText and UpdateTipText derive the id by the same rule, which
  // is how they find the tool again.
  ti.uId = id ? id : (UINT_PTR)ti.hwnd;
  ti.uFlags = id ? 0 : TTF_IDISHWND;
  if (r) ti.rect = *r;
  ti.lpszText = (LPTSTR)s;
  return (BOOL)SendMessage(TTM_ADDTOOLW, 0, (LPARAM)&ti);
}
BOOL CToolTipCtrl::AddTool(CWnd* w, UINT idText, LPCRECT r, UINT_PTR id) {
  // The string lives only for this call, which is enough because TTM_ADDTOOLW makes its own copy.
  CString s;
  s.LoadString(idText);
  return AddTool(w, s, r, id);
}
void CToolTipCtrl::DelTool(CWnd* w, UINT_PTR id) {
  TOOLINFO ti{};
  ti.hwnd = w ? w->m_hWnd : nullptr;
  ti.uId = id ? id : (UINT_PTR)ti.hwnd;
  SendMessage(TTM_DELTOOLW, 0, (LPARAM)&ti);
}
void CToolTipCtrl::GetText(CString& str, CWnd* w, UINT_PTR id) const {
  wchar_t buf[1024];
  // The buffer starts out empty, so the caller gets an empty string if the message writes nothing.
  // Longer text is limited by the 1024 characters given in the message.
  buf[0] = 0;
  TOOLINFO ti{};
  ti.hwnd = w ? w->m_hWnd : nullptr;
  ti.uId = id ? id : (UINT_PTR)ti.hwnd;
  ti.lpszText = buf;
  SendMessage(TTM_GETTEXTW, 1024, (LPARAM)&ti);
  str = buf;
}
void CToolTipCtrl::UpdateTipText(LPCTSTR s, CWnd* w, UINT_PTR id) {
  TOOLINFO ti{};
  ti.hwnd = w ? w->m_hWnd : nullptr;
  ti.uId = id ? id : (UINT_PTR)ti.hwnd;
  ti.lpszText = (LPTSTR)s;
  SendMessage(TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
}
void CToolTipCtrl::SetToolRect(CWnd* w, UINT_PTR id, LPCRECT r) {
  TOOLINFO ti{};
  ti.hwnd = w ? w->m_hWnd : nullptr;
  // Rectangles belong to tools with an id of their own, so here the id is used as given and not
  // replaced by the window handle. A null rectangle sets an empty one, which the pointer can never
  // be inside.
  ti.uId = id;
  if (r) ti.rect = *r;
  SendMessage(TTM_NEWTOOLRECTW, 0, (LPARAM)&ti);
}
int CToolTipCtrl::GetToolCount() const { return (int)SendMessage(TTM_GETTOOLCOUNT); }
void CToolTipCtrl::SetDelayTime(UINT n) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(n, 0)); }
void CToolTipCtrl::SetDelayTime(DWORD d, int i) { SendMessage(TTM_SETDELAYTIME, d, MAKELPARAM(i, 0)); }
int CToolTipCtrl::SetMaxTipWidth(int w) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, w); }
void CToolTipCtrl::RelayEvent(LPMSG m) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)m); }
void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
void CToolTipCtrl::Update() { SendMessage(TTM_UPDATE); }
BOOL CToolTipCtrl::IsActive() const { return (BOOL)SendMessage(WM_USER + 0x7F1); }
