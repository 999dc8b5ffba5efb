// Messages: sending, the queue, the pump, timers and the default window
// procedure.
#include "wndimpl.h"
#include "wnddisplay.h"
#include "zkprogramend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <zkwin.h>

namespace {

struct Timer {
  HWND h;
  UINT_PTR id;
  UINT elapse;
  ULONGLONG due;
  TIMERPROC proc;
};

struct MsgState {
  std::deque<MSG> posted;
  std::deque<MSG> input;
  std::vector<Timer> timers;
  std::vector<MSG> current;
  int sendDepth = 0;
  bool quit = false;
  int quitCode = 0;
  bool paintPending = false;
  UINT_PTR nextThreadTimer = 0x7FFF;
  DWORD lastTime = 0;
  POINT lastPt{0, 0};
  // other threads may post (a worker telling the window of its progress)
  std::mutex postLock;
  std::thread::id ui = std::this_thread::get_id();
};

MsgState& S() {
  static MsgState* s = new MsgState();
  return *s;
}

bool InRange(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

bool Matches(const MSG& m, HWND filter) {
  if (!filter) return true;
  if (filter == (HWND)-1) return m.hwnd == nullptr;
  return m.hwnd == filter || IsChild(filter, m.hwnd);
}

HWND FindInvalid(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (w->invalid && !w->noRedraw && h != ZkDesktop()) return h;
  for (HWND c : w->children)
    if (HWND r = FindInvalid(c)) return r;
  return nullptr;
}

}  // namespace

void ZkPushMsg(HWND h, UINT msg, WPARAM w, LPARAM l) {
  MSG m{h, msg, w, l, (DWORD)GetTickCount(), S().lastPt};
  S().current.push_back(m);
}

void ZkPopMsg() {
  if (!S().current.empty()) S().current.pop_back();
}

const MSG* PASCAL CWnd::GetCurrentMessage() {
  static MSG none{};
  return S().current.empty() ? &none : &S().current.back();
}

LRESULT ZkSend(HWND h, UINT msg, WPARAM w, LPARAM l) {
  ZkWindow* win = ZkWin(h);
  if (!win || !win->proc) return 0;
  WNDPROC proc = win->proc;
  ++S().sendDepth;
  LRESULT r = proc(h, msg, w, l);
  --S().sendDepth;
  return r;
}

LRESULT SendMessageW(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (h == HWND_BROADCAST) {
    std::vector<HWND> tops = ZkWin(ZkDesktop())->children;
    for (HWND t : tops) ZkSend(t, msg, w, l);
    return 0;
  }
  return ZkSend(h, msg, w, l);
}

BOOL InSendMessage() { return S().sendDepth > 0; }

void ZkNotifyParent(HWND hCtl, UINT code) {
  ZkWindow* w = ZkWin(hCtl);
  if (!w || !(w->style & WS_CHILD)) return;
  ZkSend(w->parent, WM_COMMAND, MAKEWPARAM((WORD)w->id, code), (LPARAM)hCtl);
}

LRESULT ZkNotify(HWND hCtl, NMHDR* hdr) {
  ZkWindow* w = ZkWin(hCtl);
  if (!w) return 0;
  hdr->hwndFrom = hCtl;
  hdr->idFrom = w->id;
  HWND parent = (w->style & WS_CHILD) ? w->parent : w->owner;
  return ZkSend(parent, WM_NOTIFY, w->id, (LPARAM)hdr);
}

LRESULT ZkNotify(HWND hCtl, UINT code, NMHDR* hdr) {
  hdr->code = code;
  return ZkNotify(hCtl, hdr);
}

// Another thread's post wakes a loop that waits for its next message.
static int WakeFd() {
  static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}
static void WakeWaitingLoop() {
  const uint64_t one = 1;
  if (WakeFd() >= 0 && write(WakeFd(), &one, sizeof one) < 0) {
  }
}

BOOL PostMessageW(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (std::this_thread::get_id() != S().ui) {
    // the window table belongs to the UI thread: the check waits for the pump
    {
      std::lock_guard<std::mutex> g(S().postLock);
      S().posted.push_back(MSG{h, msg, w, l, (DWORD)GetTickCount(), POINT{0, 0}});
    }
    if (ZkDisplay* d = ZkChosenDisplay()) d->Wake();
    WakeWaitingLoop();
    return TRUE;
  }
  if (h && h != HWND_BROADCAST && !ZkWin(h)) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return FALSE;
  }
  if (h == HWND_BROADCAST) {
    for (HWND t : ZkWin(ZkDesktop())->children) PostMessageW(t, msg, w, l);
    return TRUE;
  }
  std::lock_guard<std::mutex> g(S().postLock);
  S().posted.push_back(MSG{h, msg, w, l, (DWORD)GetTickCount(), S().lastPt});
  return TRUE;
}

BOOL PostThreadMessageW(DWORD, UINT msg, WPARAM w, LPARAM l) { return PostMessageW(nullptr, msg, w, l); }

void PostQuitMessage(int code) {
  S().quit = true;
  S().quitCode = code;
}

void ZkPostInput(const MSG& m) { S().input.push_back(m); }
void ZkPostFront(const MSG& m) {
  std::lock_guard<std::mutex> g(S().postLock);
  S().posted.push_front(m);
}
void ZkSetPaintPending() { S().paintPending = true; }

int ZkPendingMessages() {
  std::lock_guard<std::mutex> g(S().postLock);
  return (int)(S().posted.size() + S().input.size());
}

// --- timers ------------------------------------------------------------------------
UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (h && !ZkWin(h)) return 0;
  if (elapse < 10) elapse = 10;  // USER_TIMER_MINIMUM
  ULONGLONG now = GetTickCount64();
  if (!h) {
    bool exists = false;
    for (auto& t : S().timers)
      if (!t.h && t.id == id && id) exists = true;
    if (!exists) id = ++S().nextThreadTimer;
  }
  for (auto& t : S().timers)
    if (t.h == h && t.id == id) {
      t.elapse = elapse;
      t.due = now + elapse;
      t.proc = proc;
      return h ? (id ? id : 1) : id;
    }
  S().timers.push_back(Timer{h, id, elapse, now + elapse, proc});
  return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  auto& v = S().timers;
  auto it = std::find_if(v.begin(), v.end(), [&](const Timer& t) { return t.h == h && t.id == id; });
  if (it == v.end()) return FALSE;
  v.erase(it);
  return TRUE;
}

void ZkDropWindowTimers(HWND h) {
  auto& v = S().timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.h == h; }), v.end());
}

// --- the queue ------------------------------------------------------------------------
static bool TakeFrom(std::deque<MSG>& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  for (auto it = q.begin(); it != q.end();) {
    if (it->hwnd && !ZkWin(it->hwnd)) {  // the window is gone: the message goes with it
      it = q.erase(it);
      continue;
    }
    if (Matches(*it, filter) && InRange(it->message, lo, hi)) {
      *out = *it;
      if (remove) q.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

void ZkInputTaken(MSG& m);  // wndinput.cpp: key state, mouse activation
void ZkBeginCaptionMove(HWND h, POINT screen);  // wndinput.cpp: a move by the caption

// The desktop's own change to a window, made in the model as its own are,
// so the windows hear it as the messages Windows sends.
static void ApplyDesktopChange(const ZkDesktopChange& c) {
  switch (c.kind) {
    case ZkDesktopChange::Placed:
      if (IsWindow(c.h))
        SetWindowPos(c.h, nullptr, c.rc.left, c.rc.top, c.rc.right - c.rc.left, c.rc.bottom - c.rc.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case ZkDesktopChange::Activated:
      if (IsWindow(c.h) && GetActiveWindow() != c.h) SetActiveWindow(c.h);
      break;
    case ZkDesktopChange::Command:
      if (!IsWindow(c.h)) break;
      // a close may ask the user: it comes through the queue as the close button's
      if (c.command == SC_CLOSE) PostMessageW(c.h, WM_SYSCOMMAND, SC_CLOSE, 0);
      else SendMessageW(c.h, WM_SYSCOMMAND, c.command, 0);
      break;
    case ZkDesktopChange::AwayTo:
      ZkActivationToOtherProgram(c.thread);
      break;
    case ZkDesktopChange::AwayWith:
      if (ZkActivationAway()) ZkActivationWithOtherProgram(c.thread);
      break;
  }
}

// On screen the desktop's events come in as the queue is looked at, and what
// the model told the desktop since the last look shows before anything waits;
// what the desktop did of its own is made in the model here, outside the
// desktop's dispatch.
static void TakeDesktop() {
  ZkDisplay& d = ZkDisplayDriver();
  if (!d.OnScreen()) return;
  d.Poll();
  ZkDesktopChange c;
  while (d.TakeChange(&c)) ApplyDesktopChange(c);
}

static bool PeekFiltered(MSG* msg, HWND filter, UINT lo, UINT hi, bool remove) {
  MsgState& s = S();
  TakeDesktop();
  {
    std::lock_guard<std::mutex> g(s.postLock);
    if (TakeFrom(s.posted, msg, filter, lo, hi, remove)) return true;
  }
  if (TakeFrom(s.input, msg, filter, lo, hi, remove)) {
    if (remove) ZkInputTaken(*msg);
    return true;
  }
  if (s.quit && InRange(WM_QUIT, lo, hi) && (!filter || filter == (HWND)-1)) {
    *msg = MSG{nullptr, WM_QUIT, (WPARAM)s.quitCode, 0, (DWORD)GetTickCount(), s.lastPt};
    if (remove) s.quit = false;
    return true;
  }
  if (s.paintPending && InRange(WM_PAINT, lo, hi)) {
    HWND root = filter && filter != (HWND)-1 ? filter : ZkDesktop();
    if (HWND h = FindInvalid(root)) {
      *msg = MSG{h, WM_PAINT, 0, 0, (DWORD)GetTickCount(), s.lastPt};
      return true;
    }
    if (!filter) s.paintPending = false;
  }
  if (InRange(WM_TIMER, lo, hi) && !s.timers.empty()) {
    ULONGLONG now = GetTickCount64();
    Timer* best = nullptr;
    for (auto& t : s.timers) {
      if (t.h && !ZkWin(t.h)) continue;
      if (t.due > now) continue;
      MSG probe{t.h, WM_TIMER, 0, 0, 0, {0, 0}};
      if (!Matches(probe, filter)) continue;
      if (!best || t.due < best->due) best = &t;
    }
    if (best) {
      *msg = MSG{best->h, WM_TIMER, best->id, (LPARAM)best->proc, (DWORD)now, s.lastPt};
      if (remove) best->due = now + best->elapse;
      return true;
    }
  }
  return false;
}

BOOL PeekMessageW(LPMSG msg, HWND h, UINT lo, UINT hi, UINT flags) {
  if (!msg) return FALSE;
  return PeekFiltered(msg, h, lo, hi, (flags & PM_REMOVE) != 0);
}

bool ZkPeek(MSG* msg, HWND hFilter, bool remove) { return PeekFiltered(msg, hFilter, 0, 0, remove); }

// Milliseconds until the next timer is due (-1: none).
static int NextTimerDue() {
  ULONGLONG now = GetTickCount64(), next = ~0ULL;
  for (auto& t : S().timers)
    if ((!t.h || ZkWin(t.h)) && t.due < next) next = t.due;
  if (next == ~0ULL) return -1;
  return next <= now ? 0 : (int)std::min<ULONGLONG>(next - now, 0x7FFFFFFF);
}

// On screen: waits until a message for the filter is there, the desktop has
// an event, a timer falls due or another thread posts. Headless: false at once.
bool ZkWaitOnScreen(HWND filter, UINT lo, UINT hi) {
  ZkDisplay& d = ZkDisplayDriver();
  if (!d.OnScreen()) return false;
  MSG m;
  if (PeekFiltered(&m, filter, lo, hi, false)) return true;
  d.Wait(NextTimerDue());
  return true;
}

// Headless, the user's input is the program's standard input: its lines
// answer the questions the windows ask (the console answerer reads them);
// a line typed while none is asked is passed over. When the input ends,
// every window is asked to close (WM_CLOSE), as a user closing them would,
// so each saves its state on the way out. Blocks (without spinning) until
// a message may be there: the input, a due timer, another thread's post.
// False when nothing can come any more: no window is left to talk to, or
// the input has ended and no timer is set.
static bool WaitForMessage() {
  static bool inputEnded = false;
  bool windows = false;
  for (HWND t : ZkWin(ZkDesktop())->children)
    if (IsWindowVisible(t)) windows = true;
  if (!windows) return false;
  const int timeout = NextTimerDue();
  if (inputEnded && timeout < 0) return false;
  pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {0, POLLIN, 0}};
  const bool buffered = !inputEnded && std::cin.rdbuf()->in_avail() > 0;
  const int n = inputEnded ? 1 : 2;
  if (!buffered && poll(fds, n, timeout) <= 0) return true;
  if (fds[0].revents & POLLIN) {
    uint64_t count;
    if (read(WakeFd(), &count, sizeof count) < 0) {
    }
  }
  if (buffered || (n == 2 && fds[1].revents)) {
    std::string line;
    if (!std::getline(std::cin, line)) {
      inputEnded = true;
      for (HWND t : ZkWin(ZkDesktop())->children)
        if (IsWindowVisible(t)) PostMessageW(t, WM_CLOSE, 0, 0);
    }
  }
  return true;
}

BOOL GetMessageW(LPMSG msg, HWND h, UINT lo, UINT hi) {
  if (!msg) return -1;
  if (h && !ZkWin(h)) return -1;
  if (PeekFiltered(msg, h, lo, hi, true)) return msg->message != WM_QUIT;
  // On screen the loop waits for the desktop, a timer or a post.
  if (ZkDisplayDriver().OnScreen()) {
    for (;;) {
      if (h && !ZkWin(h)) return -1;
      ZkWaitOnScreen(h, lo, hi);
      if (PeekFiltered(msg, h, lo, hi, true)) return msg->message != WM_QUIT;
    }
  }
  // Headless it waits for the program's input, a timer or a post; when
  // nothing can come any more the loop ends as a quit would end it.
  while (WaitForMessage())
    if (PeekFiltered(msg, h, lo, hi, true)) return msg->message != WM_QUIT;
  *msg = MSG{nullptr, WM_QUIT, 0, 0, (DWORD)GetTickCount(), S().lastPt};
  return FALSE;
}

BOOL WaitMessage() {
  ZkWaitOnScreen(nullptr, 0, 0);
  return TRUE;
}
DWORD GetMessagePos() { return MAKELONG((WORD)(short)S().lastPt.x, (WORD)(short)S().lastPt.y); }
LONG GetMessageTime() { return S().current.empty() ? (LONG)GetTickCount() : (LONG)S().current.back().time; }

void ZkSetLastMessagePoint(POINT pt) { S().lastPt = pt; }

LRESULT DispatchMessageW(const MSG* m) {
  if (!m) return 0;
  if (m->message == WM_TIMER && m->lParam) {
    ((TIMERPROC)m->lParam)(m->hwnd, WM_TIMER, (UINT_PTR)m->wParam, (DWORD)GetTickCount());
    return 0;
  }
  if (!m->hwnd) return 0;
  ZkWindow* w = ZkWin(m->hwnd);
  if (!w) return 0;
  LRESULT r = ZkSend(m->hwnd, m->message, m->wParam, m->lParam);
  if (m->message == WM_PAINT) {
    // a handler that did not validate must not make the pump spin
    if ((w = ZkWin(m->hwnd))) ZkClearUpdate(w);
  }
  return r;
}

static BOOL AfxPreTranslate(MSG* m) {
  CWinThread* t = AfxGetThread();
  if (t) return t->PreTranslateMessage(m);
  return CWnd::WalkPreTranslateTree(nullptr, m);
}

static std::vector<void (*)(const MSG*)>& Watchers() {
  static std::vector<void (*)(const MSG*)> w;
  return w;
}

void ZkAddMessageWatcher(void (*pfn)(const MSG*)) {
  auto& w = Watchers();
  if (pfn && std::find(w.begin(), w.end(), pfn) == w.end()) w.push_back(pfn);
}

bool ZkRemoveMessageWatcher(void (*pfn)(const MSG*)) {
  auto& w = Watchers();
  auto it = std::find(w.begin(), w.end(), pfn);
  if (it == w.end()) return false;
  w.erase(it);
  return true;
}

void ZkWatchMessage(const MSG& m) {
  // a copy: a watcher may add or remove watchers
  std::vector<void (*)(const MSG*)> now = Watchers();
  for (auto* fn : now)
    if (std::find(Watchers().begin(), Watchers().end(), fn) != Watchers().end()) fn(&m);
}

void ZkDispatchWithTranslate(MSG& m) {
  ZkWatchMessage(m);
  if (!AfxPreTranslate(&m)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

int ZkPumpMessages() {
  int n = 0;
  MSG m;
  // bounded, so a handler that keeps posting to itself cannot hang a test
  while (n < 20000 && PeekFiltered(&m, nullptr, 0, 0, true)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage((int)m.wParam);
      break;
    }
    ZkDispatchWithTranslate(m);
    ++n;
  }
  return n;
}

int ZkAdvanceAndPump(ULONGLONG ms) {
  if (!ZkClockOverridden()) ZkSetClockOverride(0, GetTickCount64());
  int n = 0;
  // fire timers in time order when several periods pass at once
  ULONGLONG target = GetTickCount64() + ms;
  for (;;) {
    ULONGLONG next = target;
    for (auto& t : S().timers)
      if ((!t.h || ZkWin(t.h)) && t.due < next) next = t.due;
    ULONGLONG now = GetTickCount64();
    if (next > now) ZkAdvanceClock(next - now);
    n += ZkPumpMessages();
    if (next >= target) break;
  }
  return n;
}

BOOL AFXAPI AfxPumpMessage() {
  CWinThread* t = AfxGetThread();
  if (t) return t->PumpMessage();
  MSG m;
  if (!GetMessageW(&m, nullptr, 0, 0)) return FALSE;
  ZkDispatchWithTranslate(m);
  return TRUE;
}

// --- default processing ---------------------------------------------------------------
static LRESULT HitTest(HWND h, POINT scr) {
  ZkWindow* w = ZkWin(h);
  RECT wr = ZkWindowRectScreen(h);
  if (scr.x < wr.left || scr.y < wr.top || scr.x >= wr.right || scr.y >= wr.bottom) return HTNOWHERE;
  POINT o = ZkClientOrigin(h);
  RECT c = ZkClientRect(w);
  int x = scr.x - o.x, y = scr.y - o.y;
  if (x >= 0 && y >= 0 && x < c.right && y < c.bottom) return HTCLIENT;
  if ((w->style & WS_VSCROLL) && x >= c.right && x < c.right + GetSystemMetrics(SM_CXVSCROLL) && y >= 0 &&
      y < c.bottom)
    return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && y >= c.bottom && y < c.bottom + GetSystemMetrics(SM_CYHSCROLL) && x >= 0 &&
      x < c.right)
    return HTHSCROLL;
  if ((w->style & WS_CAPTION) == WS_CAPTION && y < 0) {
    int btn = GetSystemMetrics(SM_CXSIZE);
    if ((w->style & WS_SYSMENU) && x >= c.right - btn && x < c.right) return HTCLOSE;
    return HTCAPTION;
  }
  if (w->style & WS_THICKFRAME) {
    bool l = scr.x < wr.left + 4, r = scr.x >= wr.right - 4, t = scr.y < wr.top + 4, b = scr.y >= wr.bottom - 4;
    if (t && l) return HTTOPLEFT;
    if (t && r) return HTTOPRIGHT;
    if (b && l) return HTBOTTOMLEFT;
    if (b && r) return HTBOTTOMRIGHT;
    if (l) return HTLEFT;
    if (r) return HTRIGHT;
    if (t) return HTTOP;
    if (b) return HTBOTTOM;
  }
  return HTBORDER;
}

// Clicks on a standard scroll bar scroll by lines or pages, as the system does.
static void ScrollBarClick(HWND h, int bar, POINT scr) {
  ZkWindow* w = ZkWin(h);
  POINT o = ZkClientOrigin(h);
  RECT c = ZkClientRect(w);
  int len = bar == SB_VERT ? c.bottom : c.right;
  int pos = bar == SB_VERT ? scr.y - o.y : scr.x - o.x;
  int arrow = GetSystemMetrics(bar == SB_VERT ? SM_CYVSCROLL : SM_CXHSCROLL);
  ZkScrollState& s = w->sb[bar];
  int code;
  if (pos < arrow)
    code = SB_LINEUP;
  else if (pos >= len - arrow)
    code = SB_LINEDOWN;
  else {
    int range = s.nMax - s.nMin + 1;
    int track = std::max(len - 2 * arrow, 1);
    int thumb = range > 0 ? arrow + (int)((long long)(s.nPos - s.nMin) * track / range) : arrow;
    code = pos < thumb ? SB_PAGEUP : SB_PAGEDOWN;
  }
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  ZkSend(h, msg, MAKEWPARAM(code, 0), 0);
  if (ZkWin(h)) ZkSend(h, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

LRESULT DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT:
      w->text = lp ? (const wchar_t*)lp : L"";
      if ((w->style & WS_CAPTION) == WS_CAPTION) ZkFrameChanged(h);
      ZkTellDisplay(h, kZkShownText);
      return TRUE;
    case WM_GETTEXT:
      return ZkCopyText(w->text, wp, lp);
    case WM_GETTEXTLENGTH:
      return (LRESULT)w->text.size();
    case WM_SETFONT:
      w->font = (HFONT)wp;
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)w->font;
    case WM_SETICON: {
      HICON old = wp == ICON_BIG ? w->iconBig : w->iconSmall;
      (wp == ICON_BIG ? w->iconBig : w->iconSmall) = (HICON)lp;
      return (LRESULT)old;
    }
    case WM_GETICON:
      return (LRESULT)(wp == ICON_BIG ? w->iconBig : w->iconSmall);
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_IME_CHAR:  // a wide window takes the composed character as an ordinary one, at once
      return ZkSend(h, WM_CHAR, wp, lp);
    case WM_WINDOWPOSCHANGING: {
      WINDOWPOS* p = (WINDOWPOS*)lp;
      if (!(p->flags & SWP_NOSIZE) && !(w->style & WS_CHILD) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE)) &&
          ((w->style & WS_THICKFRAME) || (w->style & WS_CAPTION) == WS_CAPTION)) {  // a thin border alone has no minimum
        MINMAXINFO mmi{};
        mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        ZkSend(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
        p->cx = std::max<int>(std::min<int>(p->cx, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
        p->cy = std::max<int>(std::min<int>(p->cy, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      WINDOWPOS* p = (WINDOWPOS*)lp;
      if (!(p->flags & 0x1000)) {
        RECT in = ZkNcInsets(w);
        ZkSend(h, WM_MOVE, 0, MAKELPARAM(w->rc.left + in.left, w->rc.top + in.top));
        if (!(w = ZkWin(h))) return 0;
      }
      if (!(p->flags & 0x0800)) {
        RECT c = ZkClientRect(w);
        UINT type = ZkSizeType(w);
        ZkSend(h, WM_SIZE, type, type == SIZE_MINIMIZED ? 0 : MAKELPARAM(c.right, c.bottom));
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) ZkPaintControl(h, dc);
      EndPaint(h, &ps);
      if ((w = ZkWin(h))) ZkClearUpdate(w);
      return 0;
    }
    case WM_ERASEBKGND:
      w->erase = false;
      if (!w->cls || !w->cls->background) return 0;
      ZkEraseBackground(h, (HDC)wp);
      return 1;
    case WM_PRINT:
      ZkPrintWindow(h, (HDC)wp, (DWORD)lp);
      return 0;
    case WM_PRINTCLIENT:
      return ZkPrintClientByPaint(h, (HDC)wp);
    case WM_NCHITTEST:
      return HitTest(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCLBUTTONUP:
      if (wp == HTCLOSE) ZkSend(h, WM_SYSCOMMAND, SC_CLOSE, lp);  // the close box
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        ZkSend(h, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wp == HTCAPTION) ZkSend(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp);
      if (wp == HTVSCROLL) ScrollBarClick(h, SB_VERT, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      if (wp == HTHSCROLL) ScrollBarClick(h, SB_HORZ, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_SETCURSOR:
      if ((w->style & WS_CHILD) && ZkSend(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
      if (LOWORD(lp) == HTCLIENT && w->cls && w->cls->cursor) SetCursor(w->cls->cursor);
      return FALSE;
    case WM_MOUSEACTIVATE:
      if (w->style & WS_CHILD) {
        LRESULT r = ZkSend(w->parent, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_RBUTTONUP: {
      // a right click asks for the context menu, as the system does
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(h, &pt);
      ZkSend(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y));
      return 0;
    }
    case WM_KEYUP:
      if (wp == VK_APPS) ZkSend(h, WM_CONTEXTMENU, (WPARAM)h, (LPARAM)-1);
      return 0;
    case WM_KEYF1: {
      // Help about the window that has the focus, as the system asks it.
      HELPINFO hi{};
      hi.cbSize = sizeof hi;
      hi.iContextType = HELPINFO_WINDOW;
      hi.iCtrlId = (w->style & WS_CHILD) ? (int)w->id : 0;
      hi.hItemHandle = h;
      hi.dwContextId = w->helpId;
      GetCursorPos(&hi.MousePos);
      return ZkSend(h, WM_HELP, 0, (LPARAM)&hi);
    }
    case WM_HELP:
      // Unhandled help goes up: to the parent of a child, the owner of a top-level window.
      if (w->style & WS_CHILD) return ZkSend(w->parent, msg, wp, lp);
      if (w->owner && ZkWin(w->owner)) return ZkSend(w->owner, msg, wp, lp);
      return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      if (w->style & WS_CHILD) return ZkSend(w->parent, msg, wp, lp);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(h);
      return 0;
    case WM_SYSKEYDOWN:
      if (wp == VK_F10 && GetKeyState(VK_SHIFT) < 0) ZkSend(h, WM_CONTEXTMENU, (WPARAM)h, (LPARAM)-1);
      if (wp == VK_F4 && (GetKeyState(VK_MENU) & 0x8000)) {
        HWND root = ZkRoot(h);
        PostMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCHAR:
      // Alt with a key nobody took: the top-level window's menu access key
      if (wp > L' ') {
        HWND root = ZkRoot(h);
        if (root) ZkSend(root, WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wp);
      }
      return 0;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE: ZkSend(h, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
        case SC_MOVE: ZkBeginCaptionMove(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); break;
      }
      return 0;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      return (LRESULT)GetSysColorBrush(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                                                                                           : COLOR_3DFACE);
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_NCACTIVATE:
      // of the windows, only the caption of the one (de)activated changes
      if ((w->style & WS_CAPTION) == WS_CAPTION) ZkFrameChanged(h);
      return 0;
    case WM_CHANGEUISTATE: {
      // asked of the top-level window, which tells its whole hierarchy of a change
      WORD action = LOWORD(wp), cues = HIWORD(wp);
      if (action < UIS_SET || action > UIS_INITIALIZE || (cues & ~(UISF_HIDEFOCUS | UISF_HIDEACCEL | UISF_ACTIVE)))
        return 0;
      if ((w->style & WS_CHILD) && ZkWin(w->parent)) return ZkSend(w->parent, msg, wp, lp);
      if (action == UIS_INITIALIZE) {
        if (!cues) cues = UISF_HIDEFOCUS | UISF_HIDEACCEL;
        action = (ZkInitialUiState() & cues) ? UIS_SET : UIS_CLEAR;
      }
      const WORD next = action == UIS_SET ? (WORD)(w->uiState | cues) : (WORD)(w->uiState & ~cues);
      if (next != w->uiState) ZkSend(h, WM_UPDATEUISTATE, MAKEWPARAM(action, cues), 0);
      return 0;
    }
    case WM_UPDATEUISTATE:
      if (ZkUpdateUiState(h, wp) && GetFocus() == h) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_QUERYUISTATE:
      return w->uiState;
  }
  return 0;
}

bool ZkUpdateUiState(HWND h, WPARAM wp) {
  ZkWindow* w = ZkWin(h);
  const WORD action = LOWORD(wp), cues = HIWORD(wp);
  if (!w || (action != UIS_SET && action != UIS_CLEAR)) return false;
  const WORD was = w->uiState;
  w->uiState = action == UIS_SET ? (WORD)(was | cues) : (WORD)(was & ~cues);
  const bool focusChanged = ((was ^ w->uiState) & UISF_HIDEFOCUS) != 0;
  const std::vector<HWND> kids = w->children;
  for (HWND c : kids)
    if (ZkWin(c)) ZkSend(c, WM_UPDATEUISTATE, wp, 0);
  return focusChanged;
}

namespace {
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> tops;
  EnumWindows([](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&tops));
  CWnd* main = AfxGetMainWnd();
  const HWND last = main ? main->GetSafeHwnd() : nullptr;
  std::stable_partition(tops.begin(), tops.end(), [&](HWND h) { return h != last; });
  return tops;
}
}  // namespace

bool ZkQueryEndSession() {
  std::vector<HWND> asked;
  for (HWND h : TopLevelWindows()) {
    if (!IsWindow(h)) continue;
    asked.push_back(h);
    if (SendMessageW(h, WM_QUERYENDSESSION, 0, 0)) continue;
    for (HWND a : asked)
      if (IsWindow(a)) SendMessageW(a, WM_ENDSESSION, FALSE, 0);
    return false;
  }
  return true;
}

BOOL ZkOtherWindowsLetTheProgramEnd(HWND hMain) {
  for (HWND h : TopLevelWindows())
    if (h != hMain && IsWindow(h) && !SendMessageW(h, WM_QUERYENDSESSION, 0, 0)) return FALSE;
  return TRUE;
}

void ZkEndSession(bool ending) {
  for (HWND h : TopLevelWindows())
    if (IsWindow(h)) SendMessageW(h, WM_ENDSESSION, ending ? TRUE : FALSE, 0);
  if (!ending) return;
  CWnd* main = AfxGetMainWnd();
  if (main && main->GetSafeHwnd())
    main->DestroyWindow();
  else
    PostQuitMessage(0);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l) {
  return proc ? proc(h, msg, w, l) : DefWindowProcW(h, msg, w, l);
}

// --- CWnd's entry point --------------------------------------------------------------------
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  ZkPushMsg(hWnd, nMsg, wParam, lParam);
  LRESULT r;
  try {
    r = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (...) {
    ZkPopMsg();
    throw;
  }
  ZkPopMsg();
  return r;
}

LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* p = CWnd::FromHandlePermanent(hWnd);
  if (!p) {
    ZkWindow* w = ZkWin(hWnd);
    // detached without unsubclassing: fall back to the class procedure
    if (w && w->cls && w->cls->proc && w->cls->proc != AfxWndProc) return w->cls->proc(hWnd, nMsg, wParam, lParam);
    return DefWindowProcW(hWnd, nMsg, wParam, lParam);
  }
  return AfxCallWndProc(p, hWnd, nMsg, wParam, lParam);
}
