// The window table: handles, classes, the tree, rectangles, styles, text,
// showing, placement, creation and destruction.
#include "wndimpl.h"
#include <wndscale.h>
#include "wndclass.h"
#include "wndmetrics.h"
#include "wnddisplay.h"

#include <algorithm>
#include <atomic>
#include <cwctype>

namespace {

// The window looked up last under each slot of a handle's low bits. Handles
// are never reused, so a slot whose window has this handle is that window;
// a window's slot is cleared when it goes. Painting looks up every window of
// the tree on each message, hidden tool tips and strips included.
constexpr size_t kFastSlots = 1 << 14;
// The trailing parentheses zero the array, so an unused slot reads as null. The table is allocated
// on the first call and kept for the life of the process.
std::atomic<ZkWindow*>* FastSlots() {
  static auto* slots = new std::atomic<ZkWindow*>[kFastSlots]();
  return slots;
}
// Handles rise in steps of four, so the shift drops two bits that are zero in each of them. Handle
// 0x10004 gives 0x4001, which the mask turns into slot 1; handles 0x10000 apart share a slot,
// which is why ZkWin compares the handle as well.
std::atomic<ZkWindow*>& FastSlot(HWND h) { return FastSlots()[((uintptr_t)h >> 2) & (kFastSlots - 1)]; }

struct Globals {
  // Owns the windows: an entry is added on creation, and FreeWindow erases it and deletes the
  // window.
  std::map<HWND, ZkWindow*> wins;
  std::map<std::wstring, ZkClass*> classes;  // lower-case names
  // The last handle given out. NewHandle adds before it returns, so the first handle is 0x10004.
  uintptr_t nextHandle = 0x10000;
  HWND desktop = nullptr;
  int screenCx = 1920;
  int screenCy = 1080;
  RECT work{0, 0, 1920, 1080};
  // Set once ZkSetWorkArea has been called; until then the work area follows the screen size.
  bool workSet = false;
  // A text's place here is its message number less 0xC000, so entries must not be removed or
  // reordered.
  std::vector<std::wstring> regMsgs;
};

Globals& G() {
  static Globals* g = new Globals();  // never destroyed: windows may outlive statics
  return *g;
}

// Makes the key of the class map. A null name gives an empty key rather than a crash.
std::wstring Lower(const wchar_t* s) {
  std::wstring r = s ? s : L"";
  for (auto& c : r) c = (wchar_t)towlower(c);
  return r;
}

HWND NewHandle() {
  G().nextHandle += 4;
  return (HWND)G().nextHandle;
}

// Creates the root of the tree on first use; later calls return at once. The desktop gets no
// class, which is why code that reads w->cls has to check it for null.
void EnsureDesktop() {
  if (G().desktop) return;
  ZkWindow* w = new ZkWindow();
  w->h = NewHandle();
  w->style = WS_VISIBLE | WS_CLIPCHILDREN;
  w->rc = {0, 0, G().screenCx, G().screenCy};
  w->created = true;
  G().wins[w->h] = w;
  G().desktop = w->h;
}

// Takes h out of the list only. w->parent keeps its value, so the caller must link the window
// again, set a new parent or free it. A handle that is not listed changes nothing.
void UnlinkChild(ZkWindow* parent, HWND h) {
  if (!parent) return;
  auto& v = parent->children;
  v.erase(std::remove(v.begin(), v.end(), h), v.end());
}

// Inserts h into its parent's z-order, topmost windows first.
void LinkChild(ZkWindow* parent, ZkWindow* w, HWND after) {
  auto& v = parent->children;
  // The list runs from the top of the z-order to the bottom, so the end of the vector is the
  // lowest place.
  if (after == HWND_BOTTOM) {
    v.push_back(w->h);
    return;
  }
  // HWND_TOPMOST and HWND_NOTOPMOST are treated as plain "top" here. The difference comes from the
  // window's WS_EX_TOPMOST bit, so SetWindowPos must change that bit before it calls this.
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || after == nullptr) {
    size_t i = 0;
    // An ordinary window goes below the run of topmost ones. With children A and B topmost and C
    // not, the loop stops at index 2 and the window lands between B and C.
    if (!(w->exStyle & WS_EX_TOPMOST)) {
      while (i < v.size()) {
        ZkWindow* o = ZkWin(v[i]);
        if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
        ++i;
      }
    }
    v.insert(v.begin() + i, w->h);
    return;
  }
  // A given sibling puts the window directly beneath it; a handle that is not among the children
  // puts it first.
  auto it = std::find(v.begin(), v.end(), after);
  if (it == v.end())
    v.insert(v.begin(), w->h);
  else
    v.insert(it + 1, w->h);
}

}  // namespace

bool ZkIsNull(const void* p) { return p == nullptr; }

// Turns a handle into its window, or null for a null or dead handle. A miss in the slot table
// falls back to the map and refills the slot. Any message sent may destroy the window, so callers
// look the handle up again after ZkSend instead of keeping the old pointer.
ZkWindow* ZkWin(HWND h) {
  if (!h) return nullptr;
  std::atomic<ZkWindow*>& slot = FastSlot(h);
  ZkWindow* w = slot.load(std::memory_order_relaxed);
  if (w && w->h == h) return w;
  auto it = G().wins.find(h);
  if (it == G().wins.end()) return nullptr;
  slot.store(it->second, std::memory_order_relaxed);
  return it->second;
}

HWND ZkDesktop() {
  EnsureDesktop();
  return G().desktop;
}

// Goes by the parent link and not by the WS_CHILD bit, so owned popups count as top-level too.
bool ZkIsTopLevel(const ZkWindow* w) { return w && w->parent == G().desktop; }

// Hands the display a snapshot of a top-level window, with `what` holding the kZkShown bits for
// what changed. Child windows, the desktop, dead handles and a display that is not on screen are
// passed over, so callers need not test for them.
void ZkTellDisplay(HWND h, unsigned what) {
  ZkDisplay* d = ZkChosenDisplay();
  ZkWindow* w = ZkWin(h);
  if (!d || !d->OnScreen() || !ZkIsTopLevel(w) || h == G().desktop) return;
  d->Changed(h, ZkShownWindow{w->rc, w->style, w->exStyle, w->text, w->owner, w->menu, ZkIsDialog(h)}, what);
}

void ZkTellDisplayAll() {
  ZkWindow* desk = ZkWin(G().desktop);
  if (!desk) return;
  // bottom of the z-order first, so that an owner is known before what it owns
  const std::vector<HWND> tops(desk->children.rbegin(), desk->children.rend());
  // Goes through a copy of the list, so the loop does not depend on the children staying as they
  // are while the display is told.
  for (HWND t : tops) ZkTellDisplay(t, kZkShownCreated);
  if (ZkDisplay* d = ZkChosenDisplay()) d->ActiveChanged(GetActiveWindow(), nullptr);
}

// Resizes the desktop window along with the stored size, as metrics read the one and rectangle
// code the other. No window is told of the change.
void ZkSetScreenSize(int cx, int cy) {
  EnsureDesktop();
  G().screenCx = cx;
  G().screenCy = cy;
  if (!G().workSet) G().work = {0, 0, cx, cy};
  ZkWin(G().desktop)->rc = {0, 0, cx, cy};
}

void ZkSetWorkArea(const RECT& rc) {
  G().work = rc;
  G().workSet = true;
}

// --- classes ---------------------------------------------------------------------
const ZkClass* ZkFindClass(const wchar_t* name) {
  // The system classes must be in the map before any lookup, even when the program has registered
  // nothing itself.
  ZkEnsureSystemClasses();
  auto it = G().classes.find(Lower(name));
  return it == G().classes.end() ? nullptr : it->second;
}

void ZkRegisterSystemClass(const wchar_t* name, WNDPROC proc, UINT style, CWnd* (*makeTemp)()) {
  std::wstring key = Lower(name);
  // Registering a name again overwrites the record in place. Windows hold a plain pointer to their
  // class, so the record must not be replaced by a new one.
  ZkClass*& c = G().classes[key];
  if (!c) c = new ZkClass();
  c->name = name;
  c->proc = proc;
  c->style = style;
  // FromHandle calls this to build the temporary CWnd for a window of this class; when it is null
  // a plain CWnd is made.
  c->makeTemp = makeTemp;
}

// Names are compared in lower case, so "MyWnd" and "MYWND" are the same class and the second
// registration fails. The record copies the name, so the caller's buffer may go away afterwards.
ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  ZkEnsureSystemClasses();
  std::wstring key = Lower(wc->lpszClassName);
  if (G().classes.count(key)) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  ZkClass* c = new ZkClass();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  // ZkCreateWindow copies this procedure into the window without testing it, so a null one is
  // replaced here.
  c->proc = wc->lpfnWndProc ? wc->lpfnWndProc : DefWindowProcW;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->icon = wc->hIcon;
  c->hInst = wc->hInstance;
  G().classes[key] = c;
  return (ATOM)(0xC000 + G().classes.size());
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
  auto it = G().classes.find(Lower(name));
  if (it == G().classes.end()) return FALSE;
  // Windows point straight at the class record, so it may be deleted only when none of them uses
  // it.
  for (auto& kv : G().wins)
    if (kv.second->cls == it->second) return FALSE;  // in use
  delete it->second;
  G().classes.erase(it);
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR name, LPWNDCLASS wc) {
  const ZkClass* c = ZkFindClass(name);
  if (!c || !wc) return FALSE;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = wc->cbWndExtra = 0;
  wc->hInstance = c->hInst;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = nullptr;
  // Points into the class record, so the name is good only until the class is unregistered.
  wc->lpszClassName = c->name.c_str();
  return TRUE;
}

BOOL AFXAPI AfxRegisterClass(WNDCLASS* wc) {
  WNDCLASS old;
  // A class that already exists counts as success, whatever its style or procedure; the two are
  // not compared.
  if (GetClassInfoW(wc->hInstance, wc->lpszClassName, &old)) return TRUE;
  return RegisterClassW(wc) != 0;
}

// Builds the class name from the four arguments in hexadecimal, so equal arguments find the same
// class again. Style 3 with cursor 0x10 and neither brush nor icon gives "Afx:3:10:0:0".
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  wchar_t buf[96];
  swprintf(buf, 96, L"Afx:%x:%lx:%lx:%lx", nClassStyle, (unsigned long)(uintptr_t)hCursor,
           (unsigned long)(uintptr_t)hbrBackground, (unsigned long)(uintptr_t)hIcon);
  const ZkClass* c = ZkFindClass(buf);
  if (!c) {
    WNDCLASSW wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = buf;
    RegisterClassW(&wc);
    // Looked up again because the returned name must be the record's own copy; buf is gone once
    // the function returns.
    c = ZkFindClass(buf);
  }
  return c->name.c_str();
}

// Gives each distinct text the next number from 0xC000 up, ignoring case: the first text gets
// 0xC000, the third 0xC002, and a text seen before gets its old number. A null or empty text
// returns 0.
UINT RegisterWindowMessageW(LPCWSTR s) {
  if (!s || !*s) return 0;
  auto& v = G().regMsgs;
  for (size_t i = 0; i < v.size(); ++i)
    if (ZkCompareNoCaseW(v[i], s) == 0) return (UINT)(0xC000 + i);
  v.push_back(s);
  return (UINT)(0xC000 + v.size() - 1);
}

// --- geometry ---------------------------------------------------------------------
RECT ZkNcInsets(const ZkWindow* w) {
  // Works out how far the client area lies inside the window on each side. Scroll bars are not
  // part of this; ZkClientRect takes them off separately. A null window or the desktop has no
  // insets.
  RECT r{0, 0, 0, 0};
  if (!w || w->h == G().desktop) return r;
  // Only one kind of frame counts, the thick one first, then the dialog frame, then the thin
  // border; the client and static edges are added to it. With unscaled sizes a thick frame and a
  // client edge make 4 + 2 = 6.
  int b = 0;
  DWORD s = w->style;
  if (s & WS_THICKFRAME)
    b = GetSystemMetrics(SM_CXFRAME);
  else if ((s & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME))
    b = GetSystemMetrics(SM_CXDLGFRAME);
  else if (s & WS_BORDER)
    b = GetSystemMetrics(SM_CXBORDER);
  if (w->exStyle & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  if (w->exStyle & WS_EX_STATICEDGE) b += 1;
  r.left = r.right = r.bottom = r.top = b;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be tested; either one
  // alone is just a frame. Unscaled, a sizable window with a caption and a menu has a top inset of
  // 4 + 23 + 20 = 47.
  if ((s & WS_CAPTION) == WS_CAPTION)
    r.top += (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  if (w->menu && !(s & WS_CHILD)) r.top += GetSystemMetrics(SM_CYMENU);
  r.left += w->ncExtra.left;
  r.top += w->ncExtra.top;
  r.right += w->ncExtra.right;
  r.bottom += w->ncExtra.bottom;
  return r;
}

// Only stores the extra insets. Nothing is sent or repainted; they count from the next time the
// insets are worked out, for instance in a later SetWindowPos.
void ZkSetNonClientExtra(HWND hWnd, const RECT& rcExtra) {
  if (ZkWindow* w = ZkWin(hWnd)) w->ncExtra = rcExtra;
}

RECT ZkClientRect(const ZkWindow* w) {
  // The window must not be null. Unscaled, a 300 by 200 window with a thick frame, a caption and a
  // vertical scroll bar has a client area of 300 - 8 - 17 = 275 by 200 - 27 - 4 = 169.
  RECT in = ZkNcInsets(w);
  int cx = (w->rc.right - w->rc.left) - in.left - in.right;
  int cy = (w->rc.bottom - w->rc.top) - in.top - in.bottom;
  // The bars come off the right and bottom edges only, so they shrink the client area without
  // moving its origin.
  if (w->style & WS_VSCROLL) cx -= GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) cy -= GetSystemMetrics(SM_CYHSCROLL);
  return RECT{0, 0, std::max(cx, 0), std::max(cy, 0)};
}

// A window's rc is in its parent's client coordinates, so the origin is the sum up the tree. A
// top-level window at 100,50 with insets 4 and 27 has its origin at 104,77; a child without a
// frame at 10,10 in it has 114,87. An unknown handle gives 0,0.
POINT ZkClientOrigin(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w || h == G().desktop) return POINT{0, 0};
  POINT p = ZkClientOrigin(w->parent);
  RECT in = ZkNcInsets(w);
  p.x += w->rc.left + in.left;
  p.y += w->rc.top + in.top;
  return p;
}

RECT ZkWindowRectScreen(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w) return RECT{0, 0, 0, 0};
  if (h == G().desktop) return w->rc;
  // Starts from the parent's client origin, because rc is the outer rectangle and the window's own
  // insets must not be added.
  POINT p = ZkClientOrigin(w->parent);
  return RECT{w->rc.left + p.x, w->rc.top + p.y, w->rc.right + p.x, w->rc.bottom + p.y};
}

// A window is seen only if it and its ancestors all have WS_VISIBLE. A chain that breaks off
// before the desktop counts as hidden.
bool ZkVisibleTree(HWND h) {
  for (ZkWindow* w = ZkWin(h); w; w = ZkWin(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->h == G().desktop) return true;
  }
  return false;
}

// True when neither the window nor an ancestor below the desktop is disabled. An unknown handle
// also gives true, so callers must know that the window exists.
bool ZkEnabledTree(HWND h) {
  for (ZkWindow* w = ZkWin(h); w && w->h != G().desktop; w = ZkWin(w->parent))
    if (w->style & WS_DISABLED) return false;
  return true;
}

HWND ZkRoot(HWND h) {
  ZkWindow* w = ZkWin(h);
  while (w && w->parent && w->parent != G().desktop) w = ZkWin(w->parent);
  return w ? w->h : nullptr;
}

UINT ZkSizeType(const ZkWindow* w) {
  if (w->style & WS_MINIMIZE) return SIZE_MINIMIZED;
  if (w->style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

void ZkSendSizeMove(HWND h, UINT sizeType) {
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  RECT c = ZkClientRect(w);
  // Recorded before WM_SIZE goes out, so that a SetWindowPos made by the handler compares with the
  // size being reported.
  w->lastClient = c;
  ZkSend(h, WM_SIZE, sizeType, MAKELPARAM(c.right, c.bottom));
  w = ZkWin(h);
  if (!w) return;
  RECT in = ZkNcInsets(w);
  // WM_MOVE carries the client area's origin in the parent's coordinates, not the outer corner.
  // The window is looked up again first, as the WM_SIZE handler may have destroyed it.
  ZkSend(h, WM_MOVE, 0, MAKELPARAM(w->rc.left + in.left, w->rc.top + in.top));
}

namespace {
// Sizes at 96 dots an inch.
int BaseMetric(int n) {
  switch (n) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: case SM_CXMAXIMIZED: return G().screenCx;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: case SM_CYMAXIMIZED: return G().screenCy;
    // The values in this function are unscaled. Those that combine the screen's pixels with a
    // logical size are worked out again in GetSystemMetrics.
    case SM_CYFULLSCREEN: return G().screenCy - 23;
    case SM_CXMAXTRACK: return G().screenCx + 12;
    case SM_CYMAXTRACK: return G().screenCy + 12;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CYSMCAPTION: return 17;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 23;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMONITORS: return 1;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: case SM_SWAPBUTTON: return 0;
  }
  return 0;
}
}  // namespace

// As for a program aware of the screen's resolution: sizes grow with it, the
// screen's own extent (in pixels) and the counts and switches do not.
int GetSystemMetrics(int n) {
  int v = BaseMetric(n);
  switch (n) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: case SM_CXMAXIMIZED:
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: case SM_CYMAXIMIZED:
    case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: case SM_SWAPBUTTON:
      return v;
    // Only the 23 may be scaled, not the whole difference. On a 1080-pixel screen at double scale
    // this gives 1080 - 46 = 1034, where doubling BaseMetric's 1057 would give 2114.
    case SM_CYFULLSCREEN: return G().screenCy - ZkScreenFromLogical(23);
    case SM_CXMAXTRACK: return G().screenCx + ZkScreenFromLogical(12);
    case SM_CYMAXTRACK: return G().screenCy + ZkScreenFromLogical(12);
  }
  return ZkScreenFromLogical(v);
}

// Answers three queries. Any other action, or a null pv, returns FALSE and leaves the caller's
// memory alone.
BOOL SystemParametersInfoW(UINT action, UINT, PVOID pv, UINT) {
  if (action == SPI_GETWORKAREA && pv) {
    *(RECT*)pv = G().work;
    return TRUE;
  }
  if (action == SPI_GETWHEELSCROLLLINES && pv) {
    *(UINT*)pv = 3;
    return TRUE;
  }
  if (action == SPI_GETNONCLIENTMETRICS && pv) {
    // The desktop's fonts: 9-point "宋体" for captions, menus, status and
    // messages, as a Chinese system shows them.
    NONCLIENTMETRICSW* m = (NONCLIENTMETRICSW*)pv;
    // The caller fills in cbSize before the call, so it is kept across the memset.
    UINT cb = m->cbSize;
    memset(m, 0, sizeof(*m));
    m->cbSize = cb;
    m->iBorderWidth = 1;
    m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
    m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
    m->iSmCaptionWidth = m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
    m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
    LOGFONTW lf;
    memset(&lf, 0, sizeof(lf));
    // A negative height gives the character height in pixels: 9 points at 96 dots an inch are 12.
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    wcsncpy(lf.lfFaceName, L"宋体", LF_FACESIZE - 1);
    m->lfCaptionFont = m->lfSmCaptionFont = m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = lf;
    // Changed after the shared assignment above, so only the large caption is bold.
    m->lfCaptionFont.lfWeight = FW_BOLD;
    return TRUE;
  }
  return FALSE;
}

BOOL AdjustWindowRectEx(LPRECT r, DWORD style, BOOL bMenu, DWORD exStyle) {
  if (!r) return FALSE;
  // A throwaway window lets ZkNcInsets do the sums, so this agrees with real windows. Unscaled, a
  // client area of 200 by 100 at 0,0 with a thick frame and a caption becomes -4,-27,204,104.
  ZkWindow w;
  w.style = style;
  w.exStyle = exStyle;
  w.menu = bMenu ? (HMENU)1 : nullptr;
  w.parent = nullptr;
  // Any handle will do as long as it is not the desktop's, which would give zero insets. The menu
  // likewise only has to be non-null.
  w.h = (HWND)1;
  RECT in = ZkNcInsets(&w);
  r->left -= in.left;
  r->top -= in.top;
  r->right += in.right;
  r->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT r, DWORD style, BOOL bMenu) { return AdjustWindowRectEx(r, style, bMenu, 0); }

// --- queries ---------------------------------------------------------------------
BOOL IsWindow(HWND h) { return ZkWin(h) != nullptr; }
BOOL IsWindowVisible(HWND h) { return ZkVisibleTree(h); }
// Looks at the window's own bit only; ZkEnabledTree is the test that includes the ancestors.
BOOL IsWindowEnabled(HWND h) {
  ZkWindow* w = ZkWin(h);
  return w && !(w->style & WS_DISABLED);
}
BOOL IsIconic(HWND h) {
  ZkWindow* w = ZkWin(h);
  return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND h) {
  ZkWindow* w = ZkWin(h);
  return w && (w->style & WS_MAXIMIZE);
}
// Climbs only through windows with WS_CHILD, so a popup is nobody's child even though it may have
// an owner. A window is not its own child.
BOOL IsChild(HWND hParent, HWND h) {
  ZkWindow* w = ZkWin(h);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == hParent) return TRUE;
    w = ZkWin(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent == G().desktop ? nullptr : w->parent;
  return w->owner;  // popups answer their owner, as Windows does
}

HWND GetAncestor(HWND h, UINT flags) {
  ZkWindow* w = ZkWin(h);
  if (!w || h == G().desktop) return nullptr;
  // Unlike GetParent, this answers the desktop for a top-level window and does not give a popup's
  // owner.
  if (flags == GA_PARENT) return w->parent;
  HWND r = ZkRoot(h);
  if (flags == GA_ROOTOWNER) {
    while (ZkWin(r) && ZkWin(r)->owner) r = ZkWin(r)->owner;
  }
  return r;
}

HWND GetDesktopWindow() { return ZkDesktop(); }

// Moves a window to another parent while it stays where it is on screen. A null new parent means
// the desktop. The result is the old parent, with null standing for the desktop as well as for
// failure.
HWND SetParent(HWND h, HWND hNew) {
  ZkWindow* w = ZkWin(h);
  if (!w) return nullptr;
  if (!hNew) hNew = ZkDesktop();
  ZkWindow* np = ZkWin(hNew);
  if (!np) return nullptr;
  HWND old = w->parent;
  // keep the on-screen position
  RECT scr = ZkWindowRectScreen(h);
  // what it covered is the old parent's to paint again, and it paints where it goes
  const bool visible = (w->style & WS_VISIBLE) != 0;
  // Must come before w->rc is rewritten, as the rectangle is still in the old parent's
  // coordinates.
  if (visible && (w->style & WS_CHILD)) InvalidateRect(old, &w->rc, TRUE);
  UnlinkChild(ZkWin(old), h);
  w->parent = hNew;
  // Only a move to the desktop changes the style. A popup given a real parent keeps its bits, so a
  // caller that wants a child must set WS_CHILD itself.
  if (hNew == G().desktop) {
    w->style &= ~WS_CHILD;
    w->style |= WS_POPUP;
  }
  POINT o = ZkClientOrigin(hNew);
  // Screen position less the new parent's client origin: a corner at 300,200 under an origin of
  // 104,77 becomes 196,123.
  w->rc = {scr.left - o.x, scr.top - o.y, scr.right - o.x, scr.bottom - o.y};
  LinkChild(np, w, HWND_TOP);
  // The display knows only top-level windows, so one that leaves the desktop is reported as
  // destroyed and one that arrives there as created. A change between two other parents does not
  // concern it.
  if (old == G().desktop && hNew != G().desktop) {
    if (ZkDisplay* d = ZkChosenDisplay()) d->Destroyed(h);
  } else if (hNew == G().desktop && old != G().desktop) {
    ZkTellDisplay(h, kZkShownCreated);
  }
  if (visible && hNew != G().desktop) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return old == G().desktop ? nullptr : old;
}

HWND GetWindow(HWND h, UINT cmd) {
  ZkWindow* w = ZkWin(h);
  if (!w) return nullptr;
  // Child and owner are answered before the parent is looked up, so these two queries also work on
  // the desktop.
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  ZkWindow* p = ZkWin(w->parent);
  if (!p) return nullptr;
  auto& v = p->children;
  auto it = std::find(v.begin(), v.end(), h);
  if (it == v.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return v.front();
    case GW_HWNDLAST: return v.back();
    // The list starts at the top of the z-order, so "next" is the sibling just below and
    // "previous" the one just above.
    case GW_HWNDNEXT: return (it + 1) == v.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == v.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetTopWindow(HWND h) { return GetWindow(h ? h : ZkDesktop(), GW_CHILD); }

HWND GetDlgItem(HWND hDlg, int id) {
  ZkWindow* w = ZkWin(hDlg);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    ZkWindow* cw = ZkWin(c);
    // Both sides are cut to 32 bits, so an ID of -1 matches however it was widened when stored.
    // Only direct children are searched; if two share an ID the higher one is found, which is the
    // one created first unless the order was changed.
    if (cw && (cw->style & WS_CHILD) && (int)(UINT)cw->id == (int)(UINT)id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND h) {
  ZkWindow* w = ZkWin(h);
  return (w && (w->style & WS_CHILD)) ? (int)w->id : 0;
}

int GetClassNameW(HWND h, LPWSTR buf, int n) {
  ZkWindow* w = ZkWin(h);
  if (!w || !buf || n <= 0) return 0;
  std::wstring s = w->cls ? w->cls->name : L"#32769";
  // Room is kept for the terminator: with n = 4, "Button" comes back as "But" and the result is 3.
  int k = std::min<int>((int)s.size(), n - 1);
  wmemcpy(buf, s.c_str(), k);
  buf[k] = 0;
  return k;
}

// Appends the windows below h, each before its own children when deep is set. h itself is not
// added.
static void CollectWindows(HWND h, std::vector<HWND>& out, bool deep) {
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  for (HWND c : w->children) {
    out.push_back(c);
    if (deep) CollectWindows(c, out, true);
  }
}

// The handles are gathered first, so the callback may create or destroy windows; those that are
// gone when their turn comes are skipped. The result is TRUE even if the callback stopped the
// walk.
BOOL EnumChildWindows(HWND hParent, WNDENUMPROC fn, LPARAM l) {
  std::vector<HWND> v;
  CollectWindows(hParent ? hParent : ZkDesktop(), v, true);
  for (HWND c : v)
    if (ZkWin(c) && !fn(c, l)) break;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM l) {
  std::vector<HWND> v = ZkWin(ZkDesktop())->children;
  for (HWND c : v)
    if (ZkWin(c) && !fn(c, l)) break;
  return TRUE;
}

HWND FindWindowExW(HWND hParent, HWND after, LPCWSTR cls, LPCWSTR name) {
  ZkWindow* p = ZkWin(hParent ? hParent : ZkDesktop());
  if (!p) return nullptr;
  // With a null `after` the search starts at the first child; otherwise it starts just behind
  // `after`, so passing each result back in walks through all the matches.
  bool started = after == nullptr;
  for (HWND c : p->children) {
    if (!started) {
      started = c == after;
      continue;
    }
    ZkWindow* w = ZkWin(c);
    if (!w) continue;
    if (cls && !IS_INTRESOURCE(cls) && (!w->cls || ZkCompareNoCaseW(w->cls->name, cls) != 0)) continue;
    // Compares the stored text exactly, case included, and sends no WM_GETTEXT. The class name
    // above is compared without regard to case.
    if (name && w->text != name) continue;
    return c;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR cls, LPCWSTR name) { return FindWindowExW(nullptr, nullptr, cls, name); }

DWORD GetWindowThreadProcessId(HWND, LPDWORD pid) {
  if (pid) *pid = 1;
  return 1;
}

// --- rectangles -------------------------------------------------------------------
BOOL GetWindowRect(HWND h, LPRECT r) {
  if (!ZkWin(h) || !r) return FALSE;
  *r = ZkWindowRectScreen(h);
  return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r) {
  ZkWindow* w = ZkWin(h);
  if (!w || !r) return FALSE;
  *r = ZkClientRect(w);
  return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
  if (!ZkWin(h) || !p) return FALSE;
  POINT o = ZkClientOrigin(h);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
  if (!ZkWin(h) || !p) return FALSE;
  POINT o = ZkClientOrigin(h);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

// Null stands for the screen on either side. With origins 104,77 and 10,10 each point moves by
// 94,67. The shift is also returned, x in the low word and y in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
  POINT a = from ? ZkClientOrigin(from) : POINT{0, 0};
  POINT b = to ? ZkClientOrigin(to) : POINT{0, 0};
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < n; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  return MAKELONG((WORD)(short)dx, (WORD)(short)dy);
}

HWND ChildWindowFromPoint(HWND hParent, POINT pt) {
  ZkWindow* p = ZkWin(hParent);
  if (!p) return nullptr;
  RECT c = ZkClientRect(p);
  if (pt.x < c.left || pt.y < c.top || pt.x >= c.right || pt.y >= c.bottom) return nullptr;
  // Children are tried from the top down and only one level deep. Hidden ones are skipped,
  // disabled ones are not; when no child is hit the parent itself is the answer.
  for (HWND h : p->children) {
    ZkWindow* w = ZkWin(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (ZkOnWindow(w, pt)) return h;
  }
  return hParent;
}

// The deepest visible, enabled window under a screen point that does not let
// the mouse through (group boxes and statics without SS_NOTIFY do).
static bool Transparent(ZkWindow* w) {
  if (!w->cls) return false;
  const std::wstring& n = w->cls->name;
  if (ZkCompareNoCaseW(n, L"Static") == 0) return !(w->style & SS_NOTIFY);
  // The button type is a number in the low bits and not a flag, so it is compared under the mask.
  if (ZkCompareNoCaseW(n, L"Button") == 0) return (w->style & BS_TYPEMASK) == BS_GROUPBOX;
  return false;
}

static HWND ChildAt(HWND hParent, POINT scr) {
  ZkWindow* p = ZkWin(hParent);
  POINT o = ZkClientOrigin(hParent);
  POINT pt{scr.x - o.x, scr.y - o.y};
  RECT c = ZkClientRect(p);
  // A point on the frame or scroll bars belongs to the window itself. The desktop is left out of
  // this test, so windows that reach past the screen's edge can still be hit.
  if (hParent != ZkDesktop() && (pt.x < 0 || pt.y < 0 || pt.x >= c.right || pt.y >= c.bottom)) return hParent;
  for (HWND h : p->children) {
    ZkWindow* w = ZkWin(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (ZkOnWindow(w, pt)) {
      if (w->style & WS_DISABLED) {
        // A disabled child passes the hit to its parent, and siblings beneath it are not tried.
        if (w->style & WS_CHILD) return hParent;
        return h;  // a disabled top-level window swallows the click
      }
      // The search goes on among the siblings below, so a control lying inside a group box is
      // found though the box covers it.
      if (Transparent(w)) continue;
      return ChildAt(h, scr);
    }
  }
  return hParent;
}

HWND WindowFromPoint(POINT pt) {
  HWND h = ChildAt(ZkDesktop(), pt);
  return h == ZkDesktop() ? nullptr : h;
}

// --- styles, text, longs ---------------------------------------------------------------
LONG_PTR GetWindowLongPtrW(HWND h, int idx) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  switch (idx) {
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->exStyle;
    case GWLP_ID: return (LONG_PTR)w->id;
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_USERDATA: return w->userData;
    case GWLP_HINSTANCE: return (LONG_PTR)w->hInst;
    case GWLP_HWNDPARENT: return (LONG_PTR)((w->style & WS_CHILD) ? w->parent : w->owner);
    case DWLP_MSGRESULT: return w->dlgResult;
  }
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND h, int idx, LONG_PTR v) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  // Read before the switch, as it is both the return value and the base for telling whether
  // anything changed.
  LONG_PTR old = GetWindowLongPtrW(h, idx);
  switch (idx) {
    case GWL_STYLE: w->style = (DWORD)v; break;
    case GWL_EXSTYLE: w->exStyle = (DWORD)v; break;
    case GWLP_ID: w->id = (UINT_PTR)v; break;
    case GWLP_WNDPROC: w->proc = (WNDPROC)v; break;
    case GWLP_USERDATA: w->userData = v; break;
    case GWLP_HINSTANCE: w->hInst = (HINSTANCE)v; break;
    // Sets the owner and leaves the tree alone; SetParent is what moves a window. For a child,
    // GetWindowLongPtrW goes on answering the parent here.
    case GWLP_HWNDPARENT: w->owner = (HWND)v; break;
    case DWLP_MSGRESULT: w->dlgResult = v; break;
  }
  if ((idx == GWL_STYLE || idx == GWL_EXSTYLE) && old != GetWindowLongPtrW(h, idx)) ZkTellDisplay(h, kZkShownStyle);
  if (idx == GWLP_HWNDPARENT && old != v && !(w->style & WS_CHILD)) ZkTellDisplay(h, kZkShownOwner);
  // Controls whose layout follows their style (the list's view types) hear of a change.
  if ((idx == GWL_STYLE || idx == GWL_EXSTYLE) && (DWORD)old != (DWORD)v) {
    // Sent once the new style is in place. The test above compares 32 bits, since the old value
    // comes back sign-extended and the new one may not be.
    STYLESTRUCT ss{(DWORD)old, (DWORD)v};
    ZkSend(h, WM_STYLECHANGED, (WPARAM)idx, (LPARAM)&ss);
  }
  return old;
}

ULONG_PTR GetClassLongPtrW(HWND h, int idx) {
  ZkWindow* w = ZkWin(h);
  if (!w || !w->cls) return 0;
  switch (idx) {
    case GCL_STYLE: return w->cls->style;
    case GCLP_HCURSOR: return (ULONG_PTR)w->cls->cursor;
    case GCLP_HBRBACKGROUND: return (ULONG_PTR)w->cls->background;
    case GCLP_HICON: return (ULONG_PTR)w->cls->icon;
  }
  return 0;
}

ULONG_PTR SetClassLongPtrW(HWND h, int idx, LONG_PTR v) {
  ZkWindow* w = ZkWin(h);
  if (!w || !w->cls) return 0;
  // The class is shared by its windows, as the system's is.
  ZkClass* c = const_cast<ZkClass*>(w->cls);
  ULONG_PTR old = GetClassLongPtrW(h, idx);
  switch (idx) {
    // The switch writes to the record that all windows of the class point at, so the change also
    // shows in those already created.
    case GCL_STYLE: c->style = (UINT)v; break;
    case GCLP_HCURSOR: c->cursor = (HCURSOR)v; break;
    case GCLP_HBRBACKGROUND: c->background = (HBRUSH)v; break;
    case GCLP_HICON: c->icon = (HICON)v; break;
    default: return 0;
  }
  return old;
}

DWORD GetClassLongW(HWND h, int idx) { return (DWORD)GetClassLongPtrW(h, idx); }
DWORD SetClassLongW(HWND h, int idx, LONG v) { return (DWORD)SetClassLongPtrW(h, idx, (LONG_PTR)v); }

LONG GetWindowLongW(HWND h, int idx) { return (LONG)GetWindowLongPtrW(h, idx); }
LONG SetWindowLongW(HWND h, int idx, LONG v) {
  // Styles go through DWORD so that a top bit such as WS_POPUP is not spread over the upper half
  // of a 64-bit value. Other values keep their sign, so -1 stays -1.
  if (idx == GWL_STYLE || idx == GWL_EXSTYLE) return (LONG)SetWindowLongPtrW(h, idx, (LONG_PTR)(DWORD)v);
  return (LONG)SetWindowLongPtrW(h, idx, v);
}

// Goes through WM_SETTEXT, so a window procedure can take part or refuse; a null text is sent as
// an empty one.
BOOL SetWindowTextW(HWND h, LPCWSTR s) { return ZkWin(h) ? (BOOL)ZkSend(h, WM_SETTEXT, 0, (LPARAM)(s ? s : L"")) : FALSE; }
int GetWindowTextW(HWND h, LPWSTR buf, int n) {
  if (!ZkWin(h) || !buf || n <= 0) return 0;
  // Leaves a valid empty string in the buffer if the window does not answer WM_GETTEXT.
  buf[0] = 0;
  return (int)ZkSend(h, WM_GETTEXT, n, (LPARAM)buf);
}
int GetWindowTextLengthW(HWND h) { return ZkWin(h) ? (int)ZkSend(h, WM_GETTEXTLENGTH, 0, 0) : 0; }

BOOL SetPropW(HWND h, LPCWSTR name, HANDLE data) {
  ZkWindow* w = ZkWin(h);
  if (!w || !name) return FALSE;
  // An integer name is stored under its decimal text, so 5 becomes "5". Set, get and remove must
  // build the key in the same way.
  w->props[IS_INTRESOURCE(name) ? std::to_wstring((uintptr_t)name) : std::wstring(name)] = data;
  return TRUE;
}
HANDLE GetPropW(HWND h, LPCWSTR name) {
  ZkWindow* w = ZkWin(h);
  if (!w || !name) return nullptr;
  auto it = w->props.find(IS_INTRESOURCE(name) ? std::to_wstring((uintptr_t)name) : std::wstring(name));
  return it == w->props.end() ? nullptr : it->second;
}
HANDLE RemovePropW(HWND h, LPCWSTR name) {
  HANDLE r = GetPropW(h, name);
  if (r) ZkWin(h)->props.erase(IS_INTRESOURCE(name) ? std::to_wstring((uintptr_t)name) : std::wstring(name));
  return r;
}

// --- position and showing ----------------------------------------------------------------
static void Invalidate(HWND h) { InvalidateRect(h, nullptr, TRUE); }

// Every move, resize, show, hide and z-order change ends up here. It asks with
// WM_WINDOWPOSCHANGING, changes the window, arranges repainting and focus, tells the display,
// sends WM_WINDOWPOSCHANGED and then settles activation. FALSE means that the window does not
// exist, is the desktop or vanished during the first message.
BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  ZkWindow* w = ZkWin(h);
  if (!w || h == G().desktop) return FALSE;
  WINDOWPOS wp{h, after, x, y, cx, cy, flags};
  // The current values are filled in, so the message carries a real position and size even when
  // the caller gave none.
  if (flags & SWP_NOMOVE) {
    wp.x = w->rc.left;
    wp.y = w->rc.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = w->rc.right - w->rc.left;
    wp.cy = w->rc.bottom - w->rc.top;
  }
  // The handler may edit wp, so from here on wp.flags is read and not flags. The position and size
  // are then taken from wp whatever its SWP_NOMOVE and SWP_NOSIZE bits say.
  if (!(flags & SWP_NOSENDCHANGING)) {
    ZkSend(h, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
    w = ZkWin(h);
    if (!w) return FALSE;
  }
  RECT in0 = ZkNcInsets(w);
  // Compares with the size last reported, not one worked out now, because the style may have
  // changed already. If WS_VSCROLL was taken off a moment ago, lastClient still holds 275 where c1
  // will be 292, and the change is noticed.
  RECT c0 = w->created ? w->lastClient : ZkClientRect(w);
  const DWORD style0 = w->style, exStyle0 = w->exStyle;
  RECT old = w->rc;
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  w->rc = {wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  bool raised = false;  // came above siblings it was under
  if (!(wp.flags & SWP_NOZORDER)) {
    ZkWindow* p = ZkWin(w->parent);
    // The place before unlinking, 0 being the top. Moving the last of three children to the top
    // goes from 2 to 0 and counts as raised; sending the first to the bottom does not.
    const auto was = p ? std::find(p->children.begin(), p->children.end(), h) - p->children.begin() : 0;
    // The bit has to be right before LinkChild runs, as that reads it to choose the place.
    if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    if (p && wp.hwndInsertAfter != h) {
      UnlinkChild(p, h);
      LinkChild(p, w, wp.hwndInsertAfter);
      raised = std::find(p->children.begin(), p->children.end(), h) - p->children.begin() < was;
    }
  }
  bool shown = false, hidden = false;
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  // shown and hidden record real changes only; showing a window that is visible already sets
  // neither.
  if ((wp.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
    w->style |= WS_VISIBLE;
    shown = true;
  }
  if ((wp.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
    w->style &= ~WS_VISIBLE;
    hidden = true;
  }
  RECT in1 = ZkNcInsets(w);
  RECT c1 = ZkClientRect(w);
  w->lastClient = c1;
  // These bits go out in wp.flags with WM_WINDOWPOSCHANGED and let the receiver see whether the
  // client area changed.
  UINT extra = 0;
  if (c0.right == c1.right && c0.bottom == c1.bottom) extra |= 0x0800;  // client size kept
  // Compares the client origin, not the outer corner: a window moved left by 4 whose left inset
  // grows by 4 has kept its origin.
  if (old.left + in0.left == w->rc.left + in1.left && old.top + in0.top == w->rc.top + in1.top)
    extra |= 0x1000;  // client origin kept
  wp.flags |= extra;
  if (!(wp.flags & SWP_NOREDRAW) && (shown || !(extra & 0x0800) || (wp.flags & SWP_FRAMECHANGED))) Invalidate(h);
  // What a child leaves uncovered, hidden or moved away, is the parent's to paint again:
  // else the child's last picture stays there (an in-place editor closed by Return).
  if ((w->style & WS_CHILD) && wasVisible && !(wp.flags & SWP_NOREDRAW) && (hidden || !EqualRect(&old, &w->rc)))
    InvalidateRect(w->parent, &old, TRUE);
  // A child moved or raised shows afresh where it is now, with all it holds:
  // the desktop shows what windows last painted where they were.
  const bool moved = old.left != w->rc.left || old.top != w->rc.top;
  if ((w->style & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE) && !shown && !(wp.flags & SWP_NOREDRAW) &&
      (moved || raised))
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  if (hidden) {
    HWND f = GetFocus();
    // The focus must not stay in a hidden window. GetParent gives the parent of a child and the
    // owner of a popup, and may give null.
    if (f && (f == h || IsChild(h, f))) SetFocus(GetParent(h));
    ZkInputWindowGone(h);
  }
  // the desktop is told now, so that asks reach it in the order they were made
  const DWORD styleNow = w->style, exNow = w->exStyle;
  const unsigned told = (EqualRect(&old, &w->rc) ? 0 : kZkShownPlace) | (raised ? kZkShownRaised : 0) |
                        (shown || hidden || exStyle0 != exNow || (wp.flags & SWP_FRAMECHANGED) || style0 != styleNow
                             ? kZkShownStyle
                             : 0);
  if (told) ZkTellDisplay(h, told);
  ZkSend(h, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  // The handler may have destroyed the window; ZkWin then gives null, which ZkIsTopLevel answers
  // with false.
  if (shown && ZkIsTopLevel(ZkWin(h)) && !(wp.flags & SWP_NOACTIVATE)) SetActiveWindow(h);
  // When the active window is hidden, activation goes to its owner if that is visible, else to the
  // highest top-level window that is visible and enabled, else to none.
  if (hidden && GetActiveWindow() == h) {
    ZkWindow* ww = ZkWin(h);
    HWND next = ww ? ww->owner : nullptr;
    if (!next || !ZkVisibleTree(next)) {
      next = nullptr;
      for (HWND t : ZkWin(ZkDesktop())->children)
        if (t != h && ZkVisibleTree(t) && ZkEnabledTree(t)) {
          next = t;
          break;
        }
    }
    SetActiveWindow(next);
  }
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

static RECT IconicRect(ZkWindow* w) {
  // A negative coordinate counts as not set. With a work area ending at 1080 the first icon is
  // placed at 0,1052, and that is stored, so GetWindowPlacement reports it and later minimizing
  // uses it again.
  int x = w->ptMin.x >= 0 ? w->ptMin.x : 0;
  int y = w->ptMin.y >= 0 ? w->ptMin.y : G().work.bottom - 28;
  if (w->ptMin.x < 0) w->ptMin = POINT{x, y};
  return RECT{x, y, x + 160, y + 28};
}

static RECT MaxRect(ZkWindow* w) {
  if (w->style & WS_CHILD) {
    ZkWindow* p = ZkWin(w->parent);
    RECT c = ZkClientRect(p);
    RECT in = ZkNcInsets(w);
    // The frame is pushed outside so that the client areas coincide: insets of 4 at the sides and
    // 27 on top, in an 800 by 600 parent, give -4,-27,804,604.
    return RECT{-in.left, -in.top, c.right + in.right, c.bottom + in.bottom};
  }
  RECT in = ZkNcInsets(w);  // the frame hangs off the work area, the caption stays on it
  // The top uses in.left, the frame's width without the caption. With a frame of 4 and a work area
  // of 1920 by 1080 the result is -4,-4,1924,1084, so the caption begins at 0.
  return RECT{G().work.left - in.left, G().work.top - in.left, G().work.right + in.right,
              G().work.bottom + in.bottom};
}

// Changes the minimized or maximized state in the style, chooses the target rectangle and leaves
// the move to SetWindowPos. The result tells whether the window was visible before, not whether
// the call worked.
BOOL ShowWindow(HWND h, int cmd) {
  ZkWindow* w = ZkWin(h);
  if (!w || h == G().desktop) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_HIDE)
    flags |= SWP_NOACTIVATE;
  // A top-level window shown with activation also comes to the top, so the z-order must not be
  // held.
  if (!(w->style & WS_CHILD) && show && !(flags & SWP_NOACTIVATE)) flags &= ~SWP_NOZORDER;
  UINT oldType = ZkSizeType(w);
  RECT target = w->rc;
  bool changeState = false;
  switch (cmd) {
    case SW_MINIMIZE: case SW_SHOWMINIMIZED: case SW_SHOWMINNOACTIVE: case SW_FORCEMINIMIZE:
      if (!(w->style & WS_MINIMIZE)) {
        // rcNormal is saved only from the normal state; taking it from a maximized window would
        // lose the size to restore to.
        if (!(w->style & WS_MAXIMIZE)) w->rcNormal = w->rc;
        w->restoreToMax = (w->style & WS_MAXIMIZE) != 0;
        w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
        target = IconicRect(w);
        changeState = true;
      }
      break;
    case SW_MAXIMIZE:
      if (!(w->style & WS_MAXIMIZE)) {
        if (!(w->style & WS_MINIMIZE)) w->rcNormal = w->rc;
        w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
        target = MaxRect(w);
        changeState = true;
      }
      break;
    case SW_RESTORE: case SW_SHOWNORMAL: case SW_SHOWDEFAULT:
      if (w->style & WS_MINIMIZE) {
        w->style &= ~WS_MINIMIZE;
        // A window minimized while maximized goes back in two steps: the first SW_RESTORE gives
        // MaxRect and a second one rcNormal. SW_SHOWNORMAL goes straight to rcNormal.
        if (cmd == SW_RESTORE && w->restoreToMax) {
          w->style |= WS_MAXIMIZE;
          target = MaxRect(w);
        } else {
          target = w->rcNormal;
        }
        changeState = true;
      } else if (w->style & WS_MAXIMIZE) {
        w->style &= ~WS_MAXIMIZE;
        target = w->rcNormal;
        changeState = true;
      }
      break;
  }
  // Sent only when visibility is about to change, and before the style bit does.
  if (show != (bool)wasVisible) {
    ZkSend(h, WM_SHOWWINDOW, show, 0);
    w = ZkWin(h);
    if (!w) return wasVisible;
  }
  flags |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  if (changeState) {
    // A change of state brings a new rectangle, so the flags that would hold position and size are
    // taken off.
    flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    flags |= SWP_FRAMECHANGED;
  }
  // Nothing to move or show; showing a visible top-level window still activates it, unless the
  // command asks for no activation.
  if (show == (bool)wasVisible && !changeState) {
    if (show && !(flags & SWP_NOACTIVATE) && ZkIsTopLevel(w)) SetActiveWindow(h);
    return wasVisible;
  }
  SetWindowPos(h, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top,
               flags);
  w = ZkWin(h);
  if (w && changeState && ZkSizeType(w) != oldType) {
    // DefWindowProc sent WM_SIZE only when the client size changed; a state
    // change always tells the window its new state.
    RECT c = ZkClientRect(w);
    // A minimized window is told a size of 0 by 0, whatever its client rectangle is.
    if (ZkSizeType(w) == SIZE_MINIMIZED) ZkSend(h, WM_SIZE, SIZE_MINIMIZED, 0);
    else ZkSend(h, WM_SIZE, ZkSizeType(w), MAKELPARAM(c.right, c.bottom));
  }
  return wasVisible;
}

BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT* p) {
  ZkWindow* w = ZkWin(h);
  if (!w || !p) return FALSE;
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = w->restoreToMax ? WPF_RESTORETOMAXIMIZED : 0;
  if (w->style & WS_MINIMIZE)
    p->showCmd = SW_SHOWMINIMIZED;
  else if (w->style & WS_MAXIMIZE)
    p->showCmd = SW_SHOWMAXIMIZED;
  else  // a hidden window reports the normal state, as on Windows, so a
        // placement saved while a frame goes does not restore it hidden
    p->showCmd = SW_SHOWNORMAL;
  p->ptMinPosition = w->ptMin;
  p->ptMaxPosition = w->ptMax;
  // In the normal state rc is the true position, as moves do not update rcNormal.
  p->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->rcNormal : w->rc;
  return TRUE;
}

BOOL SetWindowPlacement(HWND h, const WINDOWPLACEMENT* p) {
  ZkWindow* w = ZkWin(h);
  if (!w || !p) return FALSE;
  w->ptMin = p->ptMinPosition;
  w->ptMax = p->ptMaxPosition;
  const RECT& r = p->rcNormalPosition;
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    // The window stays as it is for now; this rectangle is used when it is next restored.
    w->rcNormal = r;
  } else {
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    w = ZkWin(h);
    if (!w) return FALSE;
    w->rcNormal = r;
  }
  // Must precede ShowWindow, whose SW_RESTORE case reads it.
  w->restoreToMax = (p->flags & WPF_RESTORETOMAXIMIZED) != 0;
  UINT cmd = p->showCmd;
  if (cmd == SW_SHOWNORMAL && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) cmd = SW_RESTORE;
  ShowWindow(h, cmd);
  return TRUE;
}

// --- creation and destruction ----------------------------------------------------------------
HWND ZkCreateWindow(CREATESTRUCTW& cs, CWnd* pWndInit) {
  // Builds the window, enters it in the table and tree, then sends WM_NCCREATE, WM_CREATE,
  // WM_SIZE, WM_MOVE and the parent's WM_PARENTNOTIFY before showing it. A handler may destroy the
  // window at any of these steps, hence the repeated lookups; null is returned if it did not
  // survive.
  EnsureDesktop();
  const ZkClass* cls = ZkFindClass(cs.lpszClass ? cs.lpszClass : AFX_WND);
  if (!cls && cs.lpszClass && ZkCompareNoCaseW(cs.lpszClass, AFX_WND) != 0) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  if (!cls) cls = ZkFindClass(AFX_WND);
  HWND hParent = cs.hwndParent;
  if (cs.style & WS_CHILD) {
    if (!ZkWin(hParent) || hParent == G().desktop) {
      SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
      return nullptr;
    }
  } else if (hParent && !ZkWin(hParent)) {
    SetLastError(1400);
    return nullptr;
  }
  ZkWindow* w = new ZkWindow();
  w->h = NewHandle();
  w->cls = cls;
  w->proc = cls->proc;
  // WS_VISIBLE is held back until the end, so the window is not shown before WM_CREATE has run.
  // cs2.style still tells the handlers that it was asked for.
  w->style = (DWORD)cs.style & ~WS_VISIBLE;
  w->exStyle = cs.dwExStyle;
  if (!(w->style & WS_CHILD) && (w->style & WS_CAPTION) == WS_CAPTION) w->style |= WS_CLIPSIBLINGS;
  w->hInst = cs.hInstance;
  w->text = cs.lpszName ? cs.lpszName : L"";
  // the keyboard cues: a child's are its parent's; a new top-level window's
  // are hidden when the mouse was used last
  w->uiState = (w->style & WS_CHILD) ? ZkWin(hParent)->uiState : ZkInitialUiState();
  if (w->style & WS_CHILD) {
    w->parent = hParent;
    // For a child the hMenu field carries the control ID; for other windows it is a real menu.
    w->id = (UINT_PTR)cs.hMenu;
  } else {
    w->parent = G().desktop;
    // The owner is raised to its top-level window: given a button in a dialog, the dialog becomes
    // the owner.
    w->owner = hParent ? ZkRoot(hParent) : nullptr;
    w->menu = cs.hMenu;
  }
  int x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) {
    // On a 1920 by 1080 screen the default size is 1440 by 810.
    cx = G().screenCx * 3 / 4;
    cy = G().screenCy * 3 / 4;
  }
  w->rc = {x, y, x + cx, y + cy};
  w->rcNormal = w->rc;
  // Must be done before anything is sent, as ZkSend callers and handlers find the window through
  // the table.
  G().wins[w->h] = w;
  // children line up in creation order (the first is on top), as in Windows
  LinkChild(ZkWin(w->parent), w, (w->style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);
  HWND h = w->h;
  ZkTellDisplay(h, kZkShownCreated);
  if (pWndInit) {
    // as MFC's creation hook: attach before the first message
    pWndInit->Attach(h);
    ZkWndFriend::Subclass(pWndInit, h);
    pWndInit->PreSubclassWindow();
    if (!ZkWin(h)) return nullptr;
  }
  // The handlers get a copy with the defaults replaced by the real position and size.
  CREATESTRUCTW cs2 = cs;
  cs2.x = x;
  cs2.y = y;
  cs2.cx = cx;
  cs2.cy = cy;
  cs2.style = (LONG)w->style | (cs.style & WS_VISIBLE);
  // WM_NCCREATE refuses with zero, WM_CREATE with -1; either one destroys the window and fails the
  // call.
  if (!ZkSend(h, WM_NCCREATE, 0, (LPARAM)&cs2)) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!ZkWin(h)) return nullptr;
  if (ZkSend(h, WM_CREATE, 0, (LPARAM)&cs2) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  w = ZkWin(h);
  if (!w) return nullptr;
  // From here SetWindowPos compares against lastClient, which the next call fills in.
  w->created = true;
  ZkSendSizeMove(h, ZkSizeType(w));
  if (!(w = ZkWin(h))) return nullptr;
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && ZkWin(w->parent))
    ZkSend(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, (WORD)w->id), (LPARAM)h);
  if (!ZkWin(h)) return nullptr;
  if (cs.style & WS_MAXIMIZE) ShowWindow(h, SW_MAXIMIZE);
  else if (cs.style & WS_MINIMIZE) ShowWindow(h, SW_MINIMIZE);
  if (ZkWin(h) && (cs.style & WS_VISIBLE)) ShowWindow(h, SW_SHOW);
  return ZkWin(h) ? h : nullptr;
}

HWND CreateWindowExW(DWORD ex, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int cx, int cy, HWND parent,
                     HMENU menu, HINSTANCE inst, LPVOID param) {
  // The structure lists its members in the reverse of the argument order, so cy comes before cx
  // and y before x.
  CREATESTRUCTW cs{param, inst, menu, parent, cy, cx, y, x, (LONG)style, name, cls, ex};
  return ZkCreateWindow(cs, nullptr);
}

// The first of two passes: WM_DESTROY goes from the parent down while the whole subtree still
// exists, so handlers can still reach their children. The list is copied because handlers may
// change it.
static void SendDestroy(HWND h) {
  ZkSend(h, WM_DESTROY, 0, 0);
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids)
    if (ZkWin(c)) SendDestroy(c);
}

// The second pass, from the children up: each window gets WM_NCDESTROY as its last message and is
// then taken out of the display, the tree and the table.
static void FreeWindow(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) FreeWindow(c);
  ZkSend(h, WM_NCDESTROY, 0, 0);
  w = ZkWin(h);
  if (!w) return;
  if (ZkIsTopLevel(w))
    if (ZkDisplay* d = ZkChosenDisplay()) d->Destroyed(h);
  UnlinkChild(ZkWin(w->parent), h);
  G().wins.erase(h);
  ZkWindow* gone = w;
  // Clears the slot only if it still holds this window, as another handle may have taken it over.
  // It must happen before the delete, because ZkWin reads the handle out of the window the slot
  // points at.
  FastSlot(h).compare_exchange_strong(gone, nullptr, std::memory_order_relaxed);
  CWnd* temp = w->temp;
  // The temporary CWnd belongs to the window and dies with it, while the permanent one belongs to
  // the program and only loses its handle.
  if (temp) temp->m_hWnd = nullptr;
  if (w->perm && w->perm->m_hWnd == h) w->perm->m_hWnd = nullptr;
  delete temp;
  delete w;
}

BOOL DestroyWindow(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w || h == G().desktop || w->destroying) return FALSE;
  // A handler that calls DestroyWindow again for the same window gets FALSE instead of starting a
  // second round.
  w->destroying = true;
  // what it promised the clipboard without rendering it stays there once it is gone
  if (ZkClipboardHasDelayed(h)) ZkSend(h, WM_RENDERALLFORMATS, 0, 0);
  if (!(w = ZkWin(h))) return TRUE;
  // owned top-level windows go first; a child whose owner was set (a
  // control bar's command target) goes with its parent, after WM_DESTROY
  std::vector<HWND> owned;
  for (auto& kv : G().wins)
    if (kv.second->owner == h && kv.second->h != h && !(kv.second->style & WS_CHILD)) owned.push_back(kv.first);
  // Collected first because each call erases entries from the map being walked.
  for (HWND o : owned) DestroyWindow(o);
  if (!(w = ZkWin(h))) return TRUE;
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && ZkWin(w->parent))
    ZkSend(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, (WORD)w->id), (LPARAM)h);
  if (!(w = ZkWin(h))) return TRUE;
  if (w->style & WS_VISIBLE) {
    // Hiding goes through SetWindowPos, which also repaints the parent and moves focus and
    // activation away. The branch below does the last two by hand for a window that was not
    // visible.
    SetWindowPos(h, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  } else {
    HWND f = GetFocus();
    if (f && (f == h || IsChild(h, f))) SetFocus(GetParent(h));
    if (GetActiveWindow() == h) SetActiveWindow(w->owner);
  }
  if (!ZkWin(h)) return TRUE;
  ZkInputWindowGone(h);
  std::vector<HWND> all{h};
  CollectWindows(h, all, true);
  for (HWND x : all) {
    ZkDropWindowTimers(x);
    ZkInputWindowGone(x);
  }
  SendDestroy(h);
  FreeWindow(h);
  // The window is gone by now; the handle serves only as a number to compare.
  ZkClipboardOwnerGone(h);
  return TRUE;
}

// --- the handle map for CWnd ---------------------------------------------------------------
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  ZkWindow* w = ZkWin(hWnd);
  return w ? w->perm : nullptr;
}

// Prefers the permanent object and otherwise makes a temporary one, which later calls return
// again. The temporary is deleted in FreeWindow, so callers must neither delete it nor keep it
// longer than the window.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
  ZkWindow* w = ZkWin(hWnd);
  if (!w) return nullptr;
  if (w->perm) return w->perm;
  if (!w->temp) {
    CWnd* t = (w->cls && w->cls->makeTemp) ? w->cls->makeTemp() : new CWnd();
    t->m_hWnd = hWnd;
    w->temp = t;
  }
  return w->temp;
}

BOOL CWnd::Attach(HWND hWndNew) {
  ZkWindow* w = ZkWin(hWndNew);
  // A window has at most one permanent CWnd, so a second Attach fails. The window procedure is not
  // touched here; Subclass does that.
  if (!w || w->perm) return FALSE;
  w->perm = this;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  ZkWindow* w = ZkWin(h);
  // The entry is cleared only if it is this object's own. The procedure stays as it is;
  // UnsubclassWindow puts the old one back before it comes here.
  if (w && w->perm == this) w->perm = nullptr;
  m_hWnd = nullptr;
  return h;
}

HWND CWnd::UnsubclassWindow() {
  ZkWindow* w = ZkWin(m_hWnd);
  if (w && m_pfnSuper) w->proc = m_pfnSuper;
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd)) return FALSE;
  // Here the old procedure is still in place during PreSubclassWindow; ZkCreateWindow makes the
  // two calls in the opposite order.
  PreSubclassWindow();
  ZkWndFriend::Subclass(this, hWnd);
  return TRUE;
}

void ZkWndFriend::Subclass(CWnd* p, HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  // If AfxWndProc is installed already, saving it as m_pfnSuper would make the default handling
  // call itself.
  if (w->proc != AfxWndProc) {
    p->m_pfnSuper = w->proc;
    w->proc = AfxWndProc;
  }
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND h = pParent ? ::GetDlgItem(pParent->m_hWnd, (int)nID) : nullptr;
  return h ? SubclassWindow(h) : FALSE;
}

// --- system colours --------------------------------------------------------------------------
namespace {
COLORREF g_sysColors[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};
// Runs parallel to g_sysColors. A null entry means that the brush has not been made yet.
HBRUSH g_sysBrushes[31];
}  // namespace

DWORD GetSysColor(int n) { return (n >= 0 && n < 31) ? g_sysColors[n] : 0; }

void ZkSetSysColor(int n, COLORREF c) {
  if (n < 0 || n >= 31) return;
  g_sysColors[n] = c;
  // The old brush has the old colour, so it is dropped and made afresh on the next request. A
  // brush fetched earlier must not be used after this call.
  if (g_sysBrushes[n]) {
    DeleteObject(g_sysBrushes[n]);
    g_sysBrushes[n] = nullptr;
  }
}

// Makes the brush on first use and shares it between callers, so they must not delete it.
HBRUSH GetSysColorBrush(int n) {
  if (n < 0 || n >= 31) return nullptr;
  if (!g_sysBrushes[n]) g_sysBrushes[n] = CreateSolidBrush(g_sysColors[n]);
  return g_sysBrushes[n];
}

// --- text helpers ----------------------------------------------------------------------------
int ZkCompareNoCaseW(const std::wstring& a, const std::wstring& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    wint_t x = towlower(a[i]), y = towlower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text begins with the other, the shorter sorts first: "Ab" against "abc" gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool ZkStartsNoCase(const std::wstring& s, const std::wstring& prefix) {
  if (prefix.size() > s.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (towlower(s[i]) != towlower(prefix[i])) return false;
  return true;
}

LRESULT ZkCopyText(const std::wstring& s, WPARAM cch, LPARAM buf) {
  wchar_t* d = (wchar_t*)buf;
  if (!d || cch == 0) return 0;
  // cch includes the terminator: "Hello" with cch 4 is copied as "Hel", and 3 is returned.
  size_t n = std::min<size_t>(s.size(), cch - 1);
  wmemcpy(d, s.c_str(), n);
  d[n] = 0;
  return (LRESULT)n;
}
