// Focus, activation, capture and synthetic input (mouse, keys, wheel), key
// state, accelerators, the cursor and the caret.
#include "wnddisplay.h"
#include "wndimpl.h"
#include "zkscrollpane.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void ZkSetLastMessagePoint(POINT pt);

namespace {

struct InputState {
  HWND focus = nullptr;
  HWND active = nullptr;
  bool away = false;  // another program took the activation from ours
  DWORD otherThread = 0;  // the thread of the program that has it, when the desktop tells (0: unknown)
  HWND capture = nullptr;
  BYTE keys[256] = {};       // as messages were taken (GetKeyState)
  BYTE asyncKeys[256] = {};  // as input was made (GetAsyncKeyState)
  POINT cursor{0, 0};
  bool clipped = false;  // ClipCursor's rectangle holds the cursor
  RECT clip{0, 0, 0, 0};
  HCURSOR hCursor = nullptr;
  int cursorCount = 0;
  HWND hover = nullptr;  // window under the mouse at the last move
  HWND track = nullptr;  // TrackMouseEvent(TME_LEAVE)
  // double clicks
  HWND lastDownWnd = nullptr;
  int lastDownButton = -1;
  DWORD lastDownTime = 0;
  POINT lastDownPt{0, 0};
  UINT dblTime = 500;
  bool pairedPress = false;  // the second press of ZkDoubleClick, however long the first one took
  enum { kNoInput, kKeyInput, kMouseInput } lastInput = kNoInput;  // what the pump took last
  // caret
  HWND caretWnd = nullptr;
  POINT caretPos{0, 0};
  int caretHidden = 0;  // visible at 0; a new caret starts hidden
  HBITMAP caretBitmap = nullptr;
  int caretW = 0, caretH = 0;
  // a window moved by its caption
  HWND moving = nullptr;
  POINT moveFrom{0, 0};    // screen point of the press
  POINT moveOrigin{0, 0};  // the window's place then (parent client or screen)
};

InputState& I() {
  static InputState* s = new InputState();
  return *s;
}

bool Down(int vk) { return (I().asyncKeys[vk & 0xFF] & 0x80) != 0; }

WPARAM MouseKeys() {
  WPARAM k = 0;
  if (Down(VK_LBUTTON)) k |= MK_LBUTTON;
  if (Down(VK_RBUTTON)) k |= MK_RBUTTON;
  if (Down(VK_MBUTTON)) k |= MK_MBUTTON;
  if (Down(VK_SHIFT)) k |= MK_SHIFT;
  if (Down(VK_CONTROL)) k |= MK_CONTROL;
  return k;
}

void SetAsync(int vk, bool down) {
  BYTE& b = I().asyncKeys[vk & 0xFF];
  if (down) {
    if (!(b & 0x80)) b ^= 1;  // toggle on press
    b |= 0x80;
  } else {
    b &= ~0x80;
  }
}

// A key and its generic / side forms move together.
void SetKeyBoth(int vk, bool down) {
  SetAsync(vk, down);
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: SetAsync(VK_SHIFT, down); break;
    case VK_LCONTROL: case VK_RCONTROL: SetAsync(VK_CONTROL, down); break;
    case VK_LMENU: case VK_RMENU: SetAsync(VK_MENU, down); break;
    case VK_SHIFT: SetAsync(VK_LSHIFT, down); break;
    case VK_CONTROL: SetAsync(VK_LCONTROL, down); break;
    case VK_MENU: SetAsync(VK_LMENU, down); break;
  }
}

HWND MouseTarget(POINT scr) {
  if (I().capture && ZkWin(I().capture)) return I().capture;
  return WindowFromPoint(scr);
}

// The wheel turns what is under the pointer, focused or not, as current
// desktops do (the capture keeps it while held); a window a modal dialog
// disabled takes none. Only with no window of ours there does the focus
// take it (a notch made by a test with the cursor elsewhere).
HWND WheelTarget(POINT scr) {
  HWND t = MouseTarget(scr);
  if (!t) return GetFocus();
  if (!I().capture && !ZkEnabledTree(t)) return nullptr;
  return t;
}

LPARAM ClientParam(HWND h, POINT scr) {
  POINT o = ZkClientOrigin(h);
  return MAKELPARAM((WORD)(short)(scr.x - o.x), (WORD)(short)(scr.y - o.y));
}

// Queues WM_MOUSEMOVE (or WM_NCMOUSEMOVE) for a cursor at scr; handles leave tracking.
void QueueMove(POINT scr) {
  I().cursor = scr;
  HWND t = MouseTarget(scr);
  if (I().track && I().track != t) {
    ZkPostInput(MSG{I().track, WM_MOUSELEAVE, 0, 0, GetTickCount(), scr});
    I().track = nullptr;
  }
  I().hover = t;
  if (!t) return;
  LRESULT hit = I().capture ? HTCLIENT : ZkSend(t, WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)scr.x, (WORD)(short)scr.y));
  if (hit == HTCLIENT)
    ZkPostInput(MSG{t, WM_MOUSEMOVE, MouseKeys(), ClientParam(t, scr), GetTickCount(), scr});
  else
    ZkPostInput(MSG{t, WM_NCMOUSEMOVE, (WPARAM)hit, MAKELPARAM((WORD)(short)scr.x, (WORD)(short)scr.y),
                    GetTickCount(), scr});
}

POINT ToScreen(HWND h, int x, int y) {
  POINT p{x, y};
  if (h) ClientToScreen(h, &p);
  return p;
}

const int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
const UINT kDbl[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};

void QueueButton(POINT scr, int button, bool down) {
  if (button < 0 || button > 2) return;
  if (I().cursor.x != scr.x || I().cursor.y != scr.y) QueueMove(scr);
  SetKeyBoth(kVk[button], down);
  HWND t = MouseTarget(scr);
  if (!t) return;
  ZkWindow* w = ZkWin(t);
  if (!I().capture && !ZkEnabledTree(t)) return;  // a disabled (modal-owner) window drops the click
  LRESULT hit = I().capture ? HTCLIENT : ZkSend(t, WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)scr.x, (WORD)(short)scr.y));
  UINT msg = down ? kDown[button] : kUp[button];
  if (down) {
    DWORD now = GetTickCount();
    const bool paired = I().pairedPress;
    I().pairedPress = false;
    int dx = std::abs(scr.x - I().lastDownPt.x), dy = std::abs(scr.y - I().lastDownPt.y);
    bool dbl = I().lastDownWnd == t && I().lastDownButton == button && (paired || now - I().lastDownTime <= I().dblTime) &&
               dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 && dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) {
      I().lastDownWnd = nullptr;  // a third press starts over
      if (hit != HTCLIENT || (w->cls && (w->cls->style & CS_DBLCLKS))) msg = kDbl[button];
    } else {
      I().lastDownWnd = t;
      I().lastDownButton = button;
      I().lastDownTime = now;
      I().lastDownPt = scr;
    }
  }
  if (hit == HTCLIENT) {
    ZkPostInput(MSG{t, msg, MouseKeys(), ClientParam(t, scr), GetTickCount(), scr});
  } else {
    // non-client forms are the client ones moved by 0xA0 - 0x200
    ZkPostInput(MSG{t, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, (WPARAM)hit,
                    MAKELPARAM((WORD)(short)scr.x, (WORD)(short)scr.y), GetTickCount(), scr});
  }
}

// lParam bit 28 (reserved on Windows) marks a key whose characters the
// desktop's input method sends itself.
const LPARAM kCharsFromInputMethod = 1 << 28;

void QueueKey(UINT vk, bool down, UINT scan = 0, bool imChars = false) {
  bool wasDown = Down((int)vk);
  SetKeyBoth((int)vk, down);
  HWND t = GetFocus();
  if (!t) t = GetActiveWindow();
  if (!t) {
    // no window to take it: the key state follows at once
    BYTE& b = I().keys[vk & 0xFF];
    if (down) {
      if (!(b & 0x80)) b ^= 1;
      b |= 0x80;
    } else {
      b &= ~0x80;
    }
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) I().keys[VK_SHIFT] = b;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) I().keys[VK_CONTROL] = b;
    if (vk == VK_LMENU || vk == VK_RMENU) I().keys[VK_MENU] = b;
    return;
  }
  bool alt = Down(VK_MENU);
  bool sys = (alt && !Down(VK_CONTROL)) || vk == VK_F10 || vk == VK_MENU;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM l = 1 | ((LPARAM)(scan & 0x1FF) << 16);
  if (imChars) l |= kCharsFromInputMethod;
  if (alt) l |= 1 << 29;
  if (wasDown) l |= 1 << 30;
  if (!down) l |= (LPARAM)(1u << 31) | (1 << 30);
  ZkPostInput(MSG{t, msg, vk, l, GetTickCount(), I().cursor});
  // F1 asks for help whatever the window does with the key itself.
  if (down && vk == VK_F1 && msg == WM_KEYDOWN) ZkPostInput(MSG{t, WM_KEYF1, 0, 0, GetTickCount(), I().cursor});
}

}  // namespace

// A window moved by its caption follows the mouse while the left button is
// held and stays where the release leaves it: the system's move loop, run by
// the pump instead of a modal loop. TRUE when the message was taken for it.
static bool CaptionMoveTakes(MSG& m) {
  InputState& s = I();
  if (!s.moving) return false;
  if (!ZkWin(s.moving) || GetCapture() != s.moving) {
    s.moving = nullptr;
    return false;
  }
  if (m.message == WM_MOUSEMOVE) {
    SetWindowPos(s.moving, nullptr, s.moveOrigin.x + m.pt.x - s.moveFrom.x, s.moveOrigin.y + m.pt.y - s.moveFrom.y, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m.message = WM_NULL;
    return true;
  }
  if (m.message == WM_LBUTTONUP) {
    HWND h = s.moving;
    s.moving = nullptr;
    ReleaseCapture();
    ZkSend(h, WM_EXITSIZEMOVE, 0, 0);
    m.message = WM_NULL;
    return true;
  }
  return false;
}

void ZkBeginCaptionMove(HWND h, POINT screen) {
  InputState& s = I();
  if (!ZkWin(h) || !Down(VK_LBUTTON)) return;
  RECT r;
  GetWindowRect(h, &r);
  POINT origin{r.left, r.top};
  if ((GetWindowLongW(h, GWL_STYLE) & WS_CHILD) && GetParent(h)) ScreenToClient(GetParent(h), &origin);
  s.moveFrom = screen;
  s.moveOrigin = origin;
  SetCapture(h);
  s.moving = h;
  ZkSend(h, WM_ENTERSIZEMOVE, 0, 0);
}

// A navigation key shows the keyboard cues of its window's hierarchy from
// then on: Tab and the arrows the focus marks, Alt the access keys as well.
static void ShowCuesForKey(const MSG& m) {
  const UINT vk = (UINT)m.wParam;
  WORD cues = 0;
  if (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || m.message == WM_SYSKEYDOWN)
    cues = UISF_HIDEFOCUS | UISF_HIDEACCEL;
  else if (vk == VK_TAB || vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN)
    cues = UISF_HIDEFOCUS;
  if (cues) ZkSend(m.hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, cues), 0);
}

WORD ZkInitialUiState() {
  return I().lastInput == InputState::kMouseInput ? (WORD)(UISF_HIDEFOCUS | UISF_HIDEACCEL) : (WORD)0;
}

void ZkInputTakenByDesktop(bool byKey) {
  I().lastInput = byKey ? InputState::kKeyInput : InputState::kMouseInput;
}

bool ZkFocusMarkHidden(HWND h) {
  return ZkWin(h) && (ZkSend(h, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
}

// Called as the pump takes an input message: the key state follows, and a
// button press activates its window first, as the system does.
void ZkInputTaken(MSG& m) {
  ZkSetLastMessagePoint(m.pt);
  if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (down || up) I().lastInput = InputState::kKeyInput;
    if (down && m.hwnd && ZkWin(m.hwnd)) ShowCuesForKey(m);
    if (down || up) {
      auto set = [](int vk, bool d) {
        BYTE& b = I().keys[vk & 0xFF];
        if (d) {
          if (!(b & 0x80)) b ^= 1;
          b |= 0x80;
        } else {
          b &= ~0x80;
        }
      };
      int vk = (int)m.wParam;
      set(vk, down);
      if (vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT, down);
      if (vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL, down);
      if (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU, down);
    }
    return;
  }
  bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
               m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK ||
               m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN;
  if (press || m.message == WM_MBUTTONDBLCLK || m.message == WM_MOUSEWHEEL || m.message == WM_MOUSEHWHEEL ||
      m.message == WM_NCLBUTTONDBLCLK || m.message == WM_NCMBUTTONDOWN)
    I().lastInput = InputState::kMouseInput;
  for (int b = 0; b < 3; ++b) {
    if (m.message == kDown[b] || m.message == kDbl[b]) I().keys[kVk[b]] |= 0x80;
    if (m.message == kUp[b]) I().keys[kVk[b]] &= ~0x80;
  }
  if (CaptionMoveTakes(m)) return;
  if (press && m.hwnd && ZkWin(m.hwnd)) {
    HWND root = ZkRoot(m.hwnd);
    // Asked as the system asks: a press in an inactive window, and a press in
    // a child window that does not hold the focus (a view of the active frame
    // takes the keyboard that way)
    HWND focus = I().focus;
    const bool unfocusedChild = m.hwnd != root && focus != m.hwnd && !(focus && IsChild(m.hwnd, focus));
    if ((root != I().active || unfocusedChild) && !I().capture) {
      LRESULT r = ZkSend(m.hwnd, WM_MOUSEACTIVATE, (WPARAM)root, MAKELPARAM(HTCLIENT, m.message));
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) SetActiveWindow(root);
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) m.message = WM_NULL;
    }
    if (ZkWin(m.hwnd) && m.message != WM_NULL)
      ZkSend(m.hwnd, WM_SETCURSOR, (WPARAM)m.hwnd, MAKELPARAM(HTCLIENT, m.message));
  }
}

// The display driver hears of each new active window.
static void TellActive(HWND now, HWND before) {
  if (ZkDisplay* d = ZkChosenDisplay()) d->ActiveChanged(now, before);
}

void ZkInputWindowGone(HWND h) {
  InputState& s = I();
  if (s.capture == h) {
    s.capture = nullptr;
    ZkSend(h, WM_CAPTURECHANGED, 0, 0);
  }
  if (s.track == h) s.track = nullptr;
  if (s.hover == h) s.hover = nullptr;
  if (s.lastDownWnd == h) s.lastDownWnd = nullptr;
  if (s.caretWnd == h) s.caretWnd = nullptr;
  if (s.moving == h) s.moving = nullptr;
  if (!ZkVisibleTree(h) || (ZkWin(h) && ZkWin(h)->destroying)) {
    if (s.focus == h) s.focus = nullptr;
    if (s.active == h) TellActive(s.active = nullptr, h);
  }
}

// --- focus and activation -------------------------------------------------------------

HWND GetFocus() { return I().focus && ZkWin(I().focus) ? I().focus : nullptr; }

HWND SetFocus(HWND h) {
  InputState& s = I();
  HWND old = GetFocus();
  if (h && !ZkWin(h)) return nullptr;
  if (h == old) return old;
  if (h) {
    HWND root = ZkRoot(h);
    if (root != s.active) SetActiveWindow(root);
    if (GetFocus() == h) return old;  // activation already put it there
    old = GetFocus();
  }
  s.focus = h;
  if (old && ZkWin(old)) ZkSend(old, WM_KILLFOCUS, (WPARAM)h, 0);
  if (h && s.focus == h && ZkWin(h)) ZkSend(h, WM_SETFOCUS, (WPARAM)old, 0);
  // a control the focus reaches inside a scrolled pane comes into view
  if (h && s.focus == h && ZkWin(h)) ZkScrollIntoView(h);
  return old;
}

HWND GetActiveWindow() { return I().active && ZkWin(I().active) ? I().active : nullptr; }
HWND GetForegroundWindow() { return GetActiveWindow(); }

namespace {
// Every top-level window of the program hears that it gains or loses the
// activation (hidden ones too), with the other program's thread when known.
void TellActivateApp(BOOL active, DWORD otherThread) {
  ZkWindow* desk = ZkWin(ZkDesktop());
  if (!desk) return;
  std::vector<HWND> tops = desk->children;
  for (HWND t : tops)
    if (ZkWin(t)) ZkSend(t, WM_ACTIVATEAPP, (WPARAM)active, (LPARAM)otherThread);
}
}  // namespace

void ZkActivationToOtherProgram(DWORD otherThread) {
  InputState& s = I();
  HWND old = GetActiveWindow();
  if (s.away || !old) return;
  s.away = true;
  s.otherThread = otherThread;
  TellActive(s.active = nullptr, old);
  ZkSend(old, WM_NCACTIVATE, FALSE, 0);
  if (ZkWin(old)) ZkSend(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), 0);
  TellActivateApp(FALSE, otherThread);
  if (HWND f = GetFocus()) {
    s.focus = nullptr;
    ZkSend(f, WM_KILLFOCUS, 0, 0);
  }
}

bool ZkActivationAway() { return I().away; }

void ZkActivationWithOtherProgram(DWORD otherThread) {
  if (I().away && otherThread) I().otherThread = otherThread;
}

HWND SetActiveWindow(HWND h) {
  InputState& s = I();
  if (h) {
    h = ZkRoot(h);
    if (!ZkWin(h)) return nullptr;
  }
  HWND old = GetActiveWindow();
  if (old == h) return old;
  // back from another program: the whole program hears it first
  if (h && s.away) {
    s.away = false;
    TellActivateApp(TRUE, s.otherThread);
    s.otherThread = 0;
    if (!ZkWin(h)) return old;
    old = GetActiveWindow();
    if (old == h) return old;
  }
  TellActive(s.active = h, old);
  if (old) {
    ZkSend(old, WM_NCACTIVATE, FALSE, 0);
    ZkSend(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), (LPARAM)h);
  }
  if (!h) {
    HWND f = GetFocus();
    if (f) {
      s.focus = nullptr;
      ZkSend(f, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  if (s.active != h) return old;
  ZkWindow* w = ZkWin(h);
  if (w && ZkWin(w->parent)) {
    auto& v = ZkWin(w->parent)->children;
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
    size_t i = 0;
    if (!(w->exStyle & WS_EX_TOPMOST))
      while (i < v.size() && ZkWin(v[i]) && (ZkWin(v[i])->exStyle & WS_EX_TOPMOST)) ++i;
    v.insert(v.begin() + i, h);
    // Windows it owns stay above it, in their order.
    auto ownedByH = [h](HWND x) {
      for (ZkWindow* o = ZkWin(x); o && o->owner; o = ZkWin(o->owner))
        if (o->owner == h) return true;
      return false;
    };
    std::vector<HWND> owned;
    for (HWND x : v)
      if (x != h && ownedByH(x)) owned.push_back(x);
    if (!owned.empty()) {
      v.erase(std::remove_if(v.begin(), v.end(), ownedByH), v.end());
      auto at = std::find(v.begin(), v.end(), h);
      v.insert(at, owned.begin(), owned.end());
    }
  }
  ZkWindow* first = w;
  while (first && first->owner && ZkWin(first->owner)) first = ZkWin(first->owner);
  if (first) first->lastActive = h;
  ZkSend(h, WM_NCACTIVATE, TRUE, 0);
  if (ZkWin(h)) ZkSend(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(h)), (LPARAM)old);
  return old;
}

BOOL SetForegroundWindow(HWND h) {
  SetActiveWindow(h);
  if (h && ZkWin(h)) ZkDisplayDriver().ToFront(ZkRoot(h));
  return GetActiveWindow() == ZkRoot(h);
}

BOOL EnableWindow(HWND h, BOOL bEnable) {
  ZkWindow* w = ZkWin(h);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (bEnable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    ZkSend(h, WM_ENABLE, TRUE, 0);
  } else if (!bEnable && !wasDisabled) {
    ZkSend(h, WM_CANCELMODE, 0, 0);
    if (!(w = ZkWin(h))) return FALSE;
    w->style |= WS_DISABLED;
    HWND f = GetFocus();
    if (f && (f == h || IsChild(h, f))) SetFocus(nullptr);
    if (I().capture == h) ReleaseCapture();
    ZkSend(h, WM_ENABLE, FALSE, 0);
  }
  // Only a change shows: enabling an enabled window paints nothing again.
  if (!bEnable != wasDisabled && ZkWin(h)) {
    InvalidateRect(h, nullptr, TRUE);
    ZkTellDisplay(h, kZkShownStyle);
  }
  return wasDisabled;
}

// --- capture ----------------------------------------------------------------------------
HWND GetCapture() { return I().capture && ZkWin(I().capture) ? I().capture : nullptr; }

HWND SetCapture(HWND h) {
  HWND old = GetCapture();
  if (h && !ZkWin(h)) return old;
  I().capture = h;
  if (old && old != h) ZkSend(old, WM_CAPTURECHANGED, 0, (LPARAM)h);
  return old;
}

BOOL ReleaseCapture() {
  HWND old = GetCapture();
  I().capture = nullptr;
  if (old) ZkSend(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// --- key state ------------------------------------------------------------------------
SHORT GetKeyState(int vk) {
  BYTE b = I().keys[vk & 0xFF];
  return (SHORT)(((b & 0x80) ? 0x8000 : 0) | (b & 1));
}

SHORT GetAsyncKeyState(int vk) { return (SHORT)(Down(vk) ? 0x8000 : 0); }

BOOL GetKeyboardState(BYTE* p) {
  if (!p) return FALSE;
  memcpy(p, I().keys, 256);
  return TRUE;
}

UINT MapVirtualKeyW(UINT code, UINT type) {
  if (type == 2) {  // MAPVK_VK_TO_CHAR
    if (code >= 'A' && code <= 'Z') return code;
    if (code >= '0' && code <= '9') return code;
    if (code == VK_SPACE) return ' ';
  }
  return 0;
}

// The character a key makes (US layout), 0 for none.
static wchar_t KeyChar(UINT vk, bool shift, bool ctrl, bool caps) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return (wchar_t)(vk - 'A' + 1);
    bool upper = shift != caps;
    return (wchar_t)(upper ? vk : vk + 32);
  }
  if (ctrl) {
    if (vk == VK_RETURN) return 10;
    if (vk == VK_BACK) return 127;
    return 0;
  }
  if (vk >= '0' && vk <= '9') return shift ? L")!@#$%^&*("[vk - '0'] : (wchar_t)vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return (wchar_t)('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return L' ';
    case VK_RETURN: return L'\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return L'*';
    case VK_ADD: return L'+';
    case VK_SUBTRACT: return L'-';
    case VK_DECIMAL: return L'.';
    case VK_DIVIDE: return L'/';
    case 0xBA: return shift ? L':' : L';';
    case 0xBB: return shift ? L'+' : L'=';
    case 0xBC: return shift ? L'<' : L',';
    case 0xBD: return shift ? L'_' : L'-';
    case 0xBE: return shift ? L'>' : L'.';
    case 0xBF: return shift ? L'?' : L'/';
    case 0xC0: return shift ? L'~' : L'`';
    case 0xDB: return shift ? L'{' : L'[';
    case 0xDC: return shift ? L'|' : L'\\';
    case 0xDD: return shift ? L'}' : L']';
    case 0xDE: return shift ? L'"' : L'\'';
  }
  return 0;
}

BOOL TranslateMessage(const MSG* m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  if (m->lParam & kCharsFromInputMethod) return FALSE;
  wchar_t c = KeyChar((UINT)m->wParam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0 &&
                                                                      GetKeyState(VK_MENU) >= 0,
                      (GetKeyState(VK_CAPITAL) & 1) != 0);
  if (!c) return FALSE;
  ZkPostFront(MSG{m->hwnd, m->message == WM_SYSKEYDOWN ? (UINT)WM_SYSCHAR : (UINT)WM_CHAR, (WPARAM)c, m->lParam,
                  m->time, m->pt});
  return TRUE;
}

// --- accelerators ---------------------------------------------------------------------------
namespace {
std::map<HACCEL, std::vector<ACCEL>>& Accels() {
  static auto* m = new std::map<HACCEL, std::vector<ACCEL>>();
  return *m;
}
uintptr_t g_nextAccel = 0x30000;
}  // namespace

HACCEL CreateAcceleratorTableW(LPACCEL p, int n) {
  if (!p || n <= 0) return nullptr;
  HACCEL h = (HACCEL)(g_nextAccel += 4);
  Accels()[h].assign(p, p + n);
  return h;
}

BOOL DestroyAcceleratorTable(HACCEL h) { return Accels().erase(h) > 0; }

int CopyAcceleratorTableW(HACCEL h, LPACCEL dst, int n) {
  auto it = Accels().find(h);
  if (it == Accels().end()) return 0;
  if (!dst) return (int)it->second.size();
  int k = std::min<int>(n, (int)it->second.size());
  std::copy(it->second.begin(), it->second.begin() + k, dst);
  return k;
}

// The entry of table t that key message m matches with these modifiers held, nullptr for none.
static const ACCEL* MatchAccel(const std::vector<ACCEL>& t, const MSG* m, bool shift, bool ctrl, bool alt) {
  const bool keyMsg = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
  for (const ACCEL& a : t) {
    if (a.key != (WORD)m->wParam) continue;
    if (a.fVirt & FVIRTKEY) {
      if (!keyMsg || ((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
          ((a.fVirt & FALT) != 0) != alt)
        continue;
    } else if (keyMsg || ((a.fVirt & FALT) != 0) != alt) {
      continue;
    }
    return &a;
  }
  return nullptr;
}

// Held as the message was taken (GetKeyState's state, not the keyboard's now).
static bool Held(int vk) { return (I().keys[vk & 0xFF] & 0x80) != 0; }

static bool TranslatableKey(const MSG* m) {
  return m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN || m->message == WM_CHAR ||
         m->message == WM_SYSCHAR;
}

namespace {
thread_local const ZkAccelLookUp* g_lookUp = nullptr;
}  // namespace

ZkAccelLookUp::ZkAccelLookUp(const MSG* m, const ZkAccelLink* links, int n)
    : m_msg(m), m_links(links), m_n(n), m_prev(g_lookUp) {
  g_lookUp = this;
  if (!m || !TranslatableKey(m)) return;
  const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL), alt = Held(VK_MENU);
  auto& tables = Accels();
  for (int i = 0; i < n; ++i) {
    auto it = tables.find(links[i].table);
    if (it == tables.end()) continue;
    if (const ACCEL* a = MatchAccel(it->second, m, shift, ctrl, alt)) {
      which = i;
      cmd = a->cmd;
      return;
    }
  }
}

ZkAccelLookUp::~ZkAccelLookUp() { g_lookUp = m_prev; }

bool ZkAccelLookUp::Covers(const MSG* m, HACCEL table) const {
  if (m != m_msg) return false;
  for (int i = 0; i < m_n; ++i)
    if (m_links[i].table == table) return true;
  return false;
}

int TranslateAcceleratorW(HWND hWnd, HACCEL hAcc, LPMSG m) {
  if (!hWnd || !m) return 0;
  // the message loop's one look-up already offered this table the key
  if (g_lookUp && g_lookUp->Covers(m, hAcc)) return 0;
  auto it = Accels().find(hAcc);
  if (it == Accels().end() || !TranslatableKey(m)) return 0;
  const ACCEL* a = MatchAccel(it->second, m, Held(VK_SHIFT), Held(VK_CONTROL), Held(VK_MENU));
  if (!a) return 0;
  ZkSend(hWnd, WM_COMMAND, MAKEWPARAM(a->cmd, 1), 0);
  return 1;
}

// --- cursor and mouse tracking ---------------------------------------------------------------
BOOL GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  *p = I().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  QueueMove(POINT{x, y});
  return TRUE;
}

HCURSOR SetCursor(HCURSOR h) {
  HCURSOR old = I().hCursor;
  I().hCursor = h;
  return old;
}

HCURSOR GetCursor() { return I().hCursor; }

BOOL ClipCursor(const RECT* lpRect) {
  if (!lpRect) {
    I().clipped = false;
    return TRUE;
  }
  RECT scr{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT r;
  if (!IntersectRect(&r, lpRect, &scr)) r = RECT{lpRect->left, lpRect->top, lpRect->left + 1, lpRect->top + 1};
  I().clip = r;
  I().clipped = true;
  return TRUE;
}

BOOL GetClipCursor(LPRECT lpRect) {
  if (!lpRect) return FALSE;
  if (I().clipped) *lpRect = I().clip;
  else *lpRect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return TRUE;
}

int ShowCursor(BOOL b) { return b ? ++I().cursorCount : --I().cursorCount; }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT t) {
  if (!t) return FALSE;
  if (t->dwFlags & TME_QUERY) {
    t->dwFlags = I().track ? TME_LEAVE : 0;
    t->hwndTrack = I().track;
    return TRUE;
  }
  if (t->dwFlags & TME_CANCEL) {
    if (I().track == t->hwndTrack) I().track = nullptr;
    return TRUE;
  }
  if (!(t->dwFlags & TME_LEAVE) || !ZkWin(t->hwndTrack)) return FALSE;
  if (MouseTarget(I().cursor) != t->hwndTrack) {
    // already outside: the leave comes at once
    PostMessageW(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  I().track = t->hwndTrack;
  return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT t) { return TrackMouseEvent(t); }
UINT GetDoubleClickTime() { return I().dblTime; }
BOOL SetDoubleClickTime(UINT t) {
  I().dblTime = t ? t : 500;
  return TRUE;
}

// --- caret ----------------------------------------------------------------------------------------
// One caret per process, owned by the window that made it; calls naming
// another window fail.
static bool CaretOwner(HWND h) { return I().caretWnd && (!h || h == I().caretWnd); }

BOOL CreateCaret(HWND h, HBITMAP bmp, int cx, int cy) {
  if (!ZkWin(h)) return FALSE;
  I().caretWnd = h;
  I().caretHidden = 1;
  I().caretBitmap = bmp;
  int bx = 0, by = 0;
  if (bmp && bmp != (HBITMAP)1 && ZkBitmapPixels(bmp, &bx, &by)) {
    cx = bx;
    cy = by;
  }
  I().caretW = cx > 0 ? cx : GetSystemMetrics(SM_CXBORDER);
  I().caretH = cy > 0 ? cy : GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}
BOOL DestroyCaret() {
  if (!I().caretWnd) return FALSE;
  I().caretWnd = nullptr;
  I().caretBitmap = nullptr;
  return TRUE;
}
BOOL ShowCaret(HWND h) {
  if (!CaretOwner(h)) return FALSE;
  if (I().caretHidden > 0) --I().caretHidden;
  return TRUE;
}
BOOL HideCaret(HWND h) {
  if (!CaretOwner(h)) return FALSE;
  ++I().caretHidden;
  return TRUE;
}
BOOL SetCaretPos(int x, int y) {
  if (!I().caretWnd) return FALSE;
  I().caretPos = POINT{x, y};
  return TRUE;
}
BOOL GetCaretPos(LPPOINT p) {
  if (!p || !I().caretWnd) return FALSE;
  *p = I().caretPos;
  return TRUE;
}
bool ZkCaretInfo(HWND* owner, RECT* rc, HBITMAP* bmp, bool* visible) {
  if (!I().caretWnd) return false;
  *owner = I().caretWnd;
  *rc = RECT{I().caretPos.x, I().caretPos.y, I().caretPos.x + I().caretW, I().caretPos.y + I().caretH};
  *bmp = I().caretBitmap;
  *visible = I().caretHidden == 0;
  return true;
}

BOOL ZkGetCaret(HWND* owner, RECT* rc, BOOL* visible) {
  HWND h = nullptr;
  RECT r{};
  HBITMAP bmp = nullptr;
  bool shown = false;
  if (!ZkCaretInfo(&h, &r, &bmp, &shown)) return FALSE;
  if (owner) *owner = h;
  if (rc) *rc = r;
  if (visible) *visible = shown ? TRUE : FALSE;
  return TRUE;
}

// --- input from the desktop -------------------------------------------------------------------------
void ZkQueueMouseMove(POINT scr) { QueueMove(scr); }
void ZkQueueMouseButton(POINT scr, int button, bool down) { QueueButton(scr, button, down); }
void ZkQueueMouseWheel(POINT scr, int delta, bool horizontal) {
  if (I().cursor.x != scr.x || I().cursor.y != scr.y) QueueMove(scr);
  HWND t = WheelTarget(scr);
  if (!t) return;
  ZkPostInput(MSG{t, horizontal ? (UINT)WM_MOUSEHWHEEL : (UINT)WM_MOUSEWHEEL,
                  MAKEWPARAM((WORD)MouseKeys(), (WORD)(short)delta), MAKELPARAM((WORD)(short)scr.x, (WORD)(short)scr.y),
                  GetTickCount(), scr});
}
void ZkQueueMouseLeave() {
  if (I().track) ZkPostInput(MSG{I().track, WM_MOUSELEAVE, 0, 0, GetTickCount(), I().cursor});
  I().track = nullptr;
  I().hover = nullptr;
}
void ZkQueueKey(UINT vk, bool down, UINT scan, bool imChars) { QueueKey(vk, down, scan, imChars); }
void ZkQueueChar(wchar_t c, bool fromInputMethod) {
  HWND t = GetFocus();
  if (!t) t = GetActiveWindow();
  if (t) ZkPostInput(MSG{t, fromInputMethod ? (UINT)WM_IME_CHAR : (UINT)WM_CHAR, (WPARAM)c, 1, GetTickCount(), I().cursor});
}

// --- synthetic input API -------------------------------------------------------------------------
void ZkMouseMoveTo(HWND h, int x, int y) {
  QueueMove(ToScreen(h, x, y));
  ZkPumpMessages();
}

void ZkMouseDown(HWND h, int x, int y, int button) {
  QueueButton(ToScreen(h, x, y), button, true);
  ZkPumpMessages();
}

void ZkMouseUp(HWND h, int x, int y, int button) {
  QueueButton(ToScreen(h, x, y), button, false);
  ZkPumpMessages();
}

void ZkClick(HWND h, int x, int y, int button) {
  ZkMouseDown(h, x, y, button);
  ZkMouseUp(h, x, y, button);
}

void ZkDoubleClick(HWND h, int x, int y, int button) {
  ZkClick(h, x, y, button);
  // a slow first click (a loaded or instrumented run) must not split the pair
  I().pairedPress = true;
  ZkClick(h, x, y, button);
  I().pairedPress = false;  // the press may have found no window
}

void ZkClickWindow(HWND h, int button) {
  RECT r;
  if (!GetClientRect(h, &r)) return;
  ZkClick(h, r.right / 2, r.bottom / 2, button);
}

void ZkClickCloseBox(HWND h) {
  RECT wr;
  if (!GetWindowRect(h, &wr)) return;
  POINT o = ZkClientOrigin(h);
  RECT c;
  GetClientRect(h, &c);
  int btn = GetSystemMetrics(SM_CXSIZE);
  // the middle of the close box, in the caption above the client area
  int x = c.right - btn / 2, y = -GetSystemMetrics(SM_CYCAPTION) / 2;
  POINT scr{o.x + x, o.y + y};
  QueueButton(scr, ZkLeft, true);
  QueueButton(scr, ZkLeft, false);
  ZkPumpMessages();
}

void ZkMouseWheel(int zDelta) {
  HWND t = WheelTarget(I().cursor);
  if (!t) return;
  WPARAM k = MouseKeys();
  ZkPostInput(MSG{t, WM_MOUSEWHEEL, MAKEWPARAM((WORD)k, (WORD)(short)zDelta),
                  MAKELPARAM((WORD)(short)I().cursor.x, (WORD)(short)I().cursor.y), GetTickCount(), I().cursor});
  ZkPumpMessages();
}

void ZkKeyDown(UINT vk) {
  QueueKey(vk, true);
  ZkPumpMessages();
}

void ZkKeyUp(UINT vk) {
  QueueKey(vk, false);
  ZkPumpMessages();
}

void ZkPressKey(UINT vk, UINT mods) {
  if (mods & MK_CONTROL) QueueKey(VK_CONTROL, true);
  if (mods & MK_SHIFT) QueueKey(VK_SHIFT, true);
  if (mods & 0x20) QueueKey(VK_MENU, true);
  QueueKey(vk, true);
  QueueKey(vk, false);
  if (mods & 0x20) QueueKey(VK_MENU, false);
  if (mods & MK_SHIFT) QueueKey(VK_SHIFT, false);
  if (mods & MK_CONTROL) QueueKey(VK_CONTROL, false);
  ZkPumpMessages();
}

void ZkTypeText(LPCTSTR s) {
  if (!s) return;
  for (; *s; ++s) {
    HWND t = GetFocus();
    if (!t) break;
    wchar_t c = *s == L'\n' ? L'\r' : *s;
    ZkPostInput(MSG{t, WM_CHAR, (WPARAM)c, 1, GetTickCount(), I().cursor});
    ZkPumpMessages();
  }
}

void ZkEnterText(HWND h, LPCTSTR s) {
  if (!ZkWin(h)) return;
  SetFocus(h);
  HWND f = GetFocus();
  if (f) ZkSend(f, EM_SETSEL, 0, -1);
  ZkTypeText(s);
}

void ZkResetInput() {
  InputState& s = I();
  memset(s.keys, 0, sizeof s.keys);
  memset(s.asyncKeys, 0, sizeof s.asyncKeys);
  s.lastDownWnd = nullptr;
  s.lastInput = InputState::kNoInput;
  s.clipped = false;
  if (s.capture) ReleaseCapture();
}
