// Drag and drop inside the process: drop targets by window and the drag loop
// over a scripted drag.
#include <deque>
#include <map>

#include "afxole.h"
#include "wnddisplay.h"

// Runs drags inside the process and takes in file drags coming from other programs. One map from
// window handle to drop target is filled by Register and emptied by Revoke, and both drag paths
// look their targets up in it. DoDragDrop is a blocking loop: it takes steps from the script while
// there are some, else from the user's mouse, and turns them into enter, over, leave and drop
// calls. ZkDragFromOutside instead handles one event per call and keeps its place between calls in
// a single OuterDrag. Both compare a remembered target with the map before sending it a leave.
IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

namespace {
// Allocated once and never deleted, so a COleDropTarget destroyed during static destruction can
// still take itself out of the map.
std::map<HWND, COleDropTarget*>& Targets() {
  static auto* m = new std::map<HWND, COleDropTarget*>();
  return *m;
}
std::deque<ZkDragStep>& Script() {
  static auto* d = new std::deque<ZkDragStep>();
  return *d;
}

// A window being destroyed takes its drop target's registration with it.
void RevokeOnDestroy(CWnd* pWnd) {
  if (!pWnd || !pWnd->m_hWnd) return;
  auto it = Targets().find(pWnd->m_hWnd);
  // Revoke erases the entry that the iterator points to, so the iterator must not be used
  // afterwards.
  if (it != Targets().end()) it->second->Revoke();
}
struct HookInstaller {
  HookInstaller() { ZkAddNcDestroyHook(RevokeOnDestroy); }
} g_hookInstaller;

// Keeps an effect within the allowed ones, trading copy and move for each other.
DROPEFFECT Filter(DROPEFFECT effect, DROPEFFECT allowed) {
  // The scroll bit is set aside so that it does not spoil the comparisons, then put back on every
  // return. COPY|SCROLL with only MOVE allowed becomes MOVE|SCROLL.
  const DROPEFFECT scroll = effect & DROPEFFECT_SCROLL;
  effect &= ~DROPEFFECT_SCROLL;
  // A combination passes only if all its bits are allowed. COPY|MOVE against COPY alone fails
  // here, matches neither single effect below and ends as NONE.
  if (effect == DROPEFFECT_NONE || (effect & allowed) == effect) return effect | scroll;
  if (effect == DROPEFFECT_COPY && (allowed & DROPEFFECT_MOVE)) return DROPEFFECT_MOVE | scroll;
  if (effect == DROPEFFECT_MOVE && (allowed & DROPEFFECT_COPY)) return DROPEFFECT_COPY | scroll;
  return DROPEFFECT_NONE | scroll;
}

// The registered target of the window under the point, or of its nearest ancestor.
COleDropTarget* TargetAt(const ZkDragStep& step, POINT& screen, HWND& hTarget) {
  // The screen point is filled in even when no target is found. hTarget receives the window that
  // is registered, which may be an ancestor of the one under the point.
  screen = step.pt;
  ClientToScreen(step.hWnd, &screen);
  HWND h = WindowFromPoint(screen);
  if (!h) h = step.hWnd;
  for (; h; h = GetParent(h)) {
    auto it = Targets().find(h);
    if (it != Targets().end()) {
      hTarget = h;
      return it->second;
    }
  }
  hTarget = nullptr;
  return nullptr;
}

// On screen the user's own mouse drives the drag: the next move, the
// release that drops, or Escape. Other messages are dispatched meanwhile.
bool ScreenStep(ZkDragStep& step) {
  for (;;) {
    MSG m;
    // GetMessageW returns 0 for WM_QUIT, which is thereby taken off the queue. It is posted again
    // for the outer loop, and the drag itself ends like an Escape.
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      PostQuitMessage((int)m.wParam);  // the program's loop ends too
      step = ZkDragEscape();
      return true;
    }
    // A negative GetKeyState means the key is down. Only Ctrl and Shift are gathered here;
    // DoDragDrop adds the left button itself.
    DWORD keys = (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0) | (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
    POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    switch (m.message) {
      case WM_NCMOUSEMOVE:
      case WM_NCLBUTTONUP:
        ScreenToClient(m.hwnd, &pt);  // non-client points are the screen's
        [[fallthrough]];
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP: {
        // A plain move with the left button already up also counts as the drop, so a release whose
        // own message never arrived here still ends the drag.
        bool drop = m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP || GetKeyState(VK_LBUTTON) >= 0;
        step = drop ? ZkDragDrop(m.hwnd, pt.x, pt.y, keys) : ZkDragMove(m.hwnd, pt.x, pt.y, keys);
        return true;
      }
      case WM_KEYDOWN:
      // Keys other than Escape are dropped, not dispatched, so the focused window gets no key
      // presses during a drag.
      case WM_SYSKEYDOWN:
        if (m.wParam == VK_ESCAPE) {
          step = ZkDragEscape();
          return true;
        }
        break;
      default:
        DispatchMessageW(&m);
        break;
    }
  }
}

CPoint ClientPoint(HWND h, POINT screen) {
  ScreenToClient(h, &screen);
  return CPoint(screen.x, screen.y);
}
}  // namespace

// Replaces whatever steps were still waiting; DoDragDrop consumes them from the front.
void ZkScriptDrag(const std::vector<ZkDragStep>& steps) { Script().assign(steps.begin(), steps.end()); }

// Also serves as the liveness test for a remembered target: callers compare the pointers and never
// dereference one that may be gone.
COleDropTarget* ZkDropTargetOf(HWND hWnd) {
  auto it = Targets().find(hWnd);
  return it == Targets().end() ? nullptr : it->second;
}

// --- COleDropSource -------------------------------------------------------------------------

COleDropSource::COleDropSource() = default;

// Escape wins over the buttons. With either mouse button held the drag goes on; a state of
// MK_CONTROL alone means the button is up, hence a drop.
SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  if (bEscapePressed) return DRAGDROP_S_CANCEL;
  if (!(dwKeyState & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
  return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

BOOL COleDropSource::OnBeginDrag(CWnd*) { return TRUE; }

// --- COleDropTarget -------------------------------------------------------------------------

COleDropTarget::COleDropTarget() : m_hWnd(nullptr) {}

// Without this the map would keep a pointer to a dead object and the next drag over the window
// would call it.
COleDropTarget::~COleDropTarget() {
  if (m_hWnd) {
    Targets().erase(m_hWnd);
    m_hWnd = nullptr;
  }
}

BOOL COleDropTarget::Register(CWnd* pWnd) {
  // A target serves one window at a time: while m_hWnd is set, a second Register fails until
  // Revoke. The next check keeps the reverse rule, one target per window.
  if (!pWnd || !pWnd->m_hWnd || !::IsWindow(pWnd->m_hWnd) || m_hWnd) return FALSE;
  if (Targets().count(pWnd->m_hWnd)) return FALSE;
  Targets()[pWnd->m_hWnd] = this;
  m_hWnd = pWnd->m_hWnd;
  return TRUE;
}

// Harmless to repeat, since m_hWnd is cleared. No OnDragLeave is sent from here; a running drag
// notices the change by its next look in the map.
void COleDropTarget::Revoke() {
  if (!m_hWnd) return;
  auto it = Targets().find(m_hWnd);
  if (it != Targets().end() && it->second == this) Targets().erase(it);
  m_hWnd = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
// -1 is no effect but a request to the caller to fall back to OnDrop, which both drag paths do.
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
  return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) {}
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }

// --- the drag loop ---------------------------------------------------------------------------

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT, COleDropSource* pDropSource) {
  COleDropSource defaultSource;
  COleDropSource* source = pDropSource ? pDropSource : &defaultSource;
  COleDataObject data;
  data.Attach(&m_xDataObject, FALSE);
  InternalAddRef();  // a target deleting the source mid-drag must not pull it away

  COleDropTarget* current = nullptr;
  HWND hCurrent = nullptr;
  DROPEFFECT effect = DROPEFFECT_NONE;
  DROPEFFECT result = DROPEFFECT_NONE;
  // A target may be revoked (or its window destroyed) while the drag runs.
  auto stillThere = [&]() { return current && ZkDropTargetOf(hCurrent) == current; };
  // Resetting the effect matters as much as the call: a drop step that follows finds NONE and
  // cannot land on the former target.
  auto leave = [&]() {
    if (stillThere()) current->OnDragLeave(CWnd::FromHandle(hCurrent));
    current = nullptr;
    hCurrent = nullptr;
    effect = DROPEFFECT_NONE;
  };
  // Moves the pointer: leave, enter, or scroll and go over.
  auto moveTo = [&](const ZkDragStep& step, DWORD keys, POINT& screen) {
    HWND h = nullptr;
    COleDropTarget* t = TargetAt(step, screen, h);
    // When t and h match the remembered ones and t is not null, it was just found in the map, so
    // the last test is true only when there is no target at all. It keeps the else branch from
    // calling through a null t.
    if (t != current || h != hCurrent || !stillThere()) {
      leave();
      if (t) {
        current = t;
        hCurrent = h;
        effect = Filter(t->OnDragEnter(CWnd::FromHandle(h), &data, keys, ClientPoint(h, screen)), dwEffects);
      }
    } else {
      CWnd* pWnd = CWnd::FromHandle(h);
      const CPoint pt = ClientPoint(h, screen);
      // A scroll answer replaces OnDragOver for this step; the target is asked for its effect only
      // when it is not scrolling.
      DROPEFFECT scroll = t->OnDragScroll(pWnd, keys, pt);
      effect = (scroll & DROPEFFECT_SCROLL) ? Filter(scroll, dwEffects)
                                            : Filter(t->OnDragOver(pWnd, &data, keys, pt), dwEffects);
    }
    source->GiveFeedback(effect);
  };

  // what other programs may take when the pointer leaves our windows
  bool outText = false;
  std::wstring text;
  std::vector<std::wstring> files;
  auto takeOut = [&]() {
    if (HGLOBAL h = data.GetGlobalData(CF_UNICODETEXT)) {
      const wchar_t* w = (const wchar_t*)GlobalLock(h);
      // The text's length is bounded by the block's size, as the data may lack a terminating null.
      // A block holding a, b, null, x gives n = 2.
      size_t n = 0, max = GlobalSize(h) / sizeof(wchar_t);
      while (w && n < max && w[n]) ++n;
      text.assign(w ? w : L"", n);
      outText = true;
      GlobalUnlock(h);
      GlobalFree(h);
    }
    if (HGLOBAL h = data.GetGlobalData(CF_HDROP)) {
      files = ZkDroppedFiles((HDROP)h);
      GlobalFree(h);
    }
  };
  bool outTaken = false;
  // the user's drag keeps the pointer's messages when it leaves our windows,
  // so that a release anywhere ends it
  HWND captured = nullptr;
  // Capture is taken only for a user's drag and only if no window holds it already. Otherwise
  // captured stays null and the end of the loop releases nothing.
  if (Script().empty() && ZkOnScreen() && !GetCapture()) {
    POINT cur;
    GetCursorPos(&cur);
    if ((captured = WindowFromPoint(cur))) SetCapture(captured);
  }

  for (;;) {
    ZkDragStep step;
    if (!Script().empty()) {
      step = Script().front();
      Script().pop_front();
    } else if (!ZkOnScreen() || !ScreenStep(step)) {  // nobody is dragging any more
      // Reached when the script has run out and there is no screen to take over: the source hears
      // of a cancel and the target gets its leave.
      source->QueryContinueDrag(TRUE, 0);
      leave();
      break;
    } else if (step.kind == ZkDragStep::Move) {
      // Only moves by the user come this way, never scripted ones. The data is rendered once, at
      // the first such move, and reused for the rest of the drag.
      if (!outTaken) {
        outTaken = true;
        takeOut();
      }
      POINT screen = step.pt;
      ClientToScreen(step.hWnd, &screen);
      DWORD out = (outText || !files.empty())
                      ? ZkDisplayDriver().DragOut(screen, outText ? &text : nullptr, files, dwEffects)
                      : (DWORD)-1;
      // -1 means the drag was not taken outside, and the move is handled below like any other.
      // Another value ends the loop with that effect, cut to the allowed ones.
      if (out != (DWORD)-1) {
        leave();
        result = Filter(out, dwEffects) & ~DROPEFFECT_SCROLL;
        break;
      }
    }
    if (step.kind == ZkDragStep::Escape) {
      // A source that answers S_OK to Escape keeps the drag alive, and the loop fetches the next
      // step.
      if (source->QueryContinueDrag(TRUE, MK_LBUTTON) == S_OK) continue;
      leave();
      break;
    }
    POINT screen{0, 0};
    // The button is reported as held even for a drop step, because the pointer arrives before the
    // release. A drop straight onto a new window therefore gives it OnDragEnter first.
    moveTo(step, step.keyState | MK_LBUTTON, screen);
    if (step.kind == ZkDragStep::Move) {
      SCODE sc = source->QueryContinueDrag(FALSE, step.keyState | MK_LBUTTON);
      if (sc == DRAGDROP_S_CANCEL) {
        leave();
        break;
      }
      // A source may answer a mere move with DRAGDROP_S_DROP, which falls through to the drop
      // below.
      if (sc != DRAGDROP_S_DROP) continue;
    } else if (source->QueryContinueDrag(FALSE, step.keyState) == S_OK) {
      continue;  // the source wants more before it lets go
    }
    // The drop.
    if (!stillThere() || (effect & ~DROPEFFECT_SCROLL) == DROPEFFECT_NONE) {
      leave();
      break;
    }
    CWnd* pWnd = CWnd::FromHandle(hCurrent);
    const CPoint pt = ClientPoint(hCurrent, screen);
    const DROPEFFECT dropDefault = effect & ~DROPEFFECT_SCROLL;
    DROPEFFECT dropped = current->OnDropEx(pWnd, &data, dropDefault, dwEffects, pt);
    if (dropped == static_cast<DROPEFFECT>(-1))
      dropped = current->OnDrop(pWnd, &data, dropDefault, pt) ? dropDefault : DROPEFFECT_NONE;
    // A target's answer is held to the allowed effects too: MOVE when only COPY was offered is
    // returned as COPY.
    result = Filter(dropped, dwEffects) & ~DROPEFFECT_SCROLL;
    break;
  }
  // A drag that ended early may leave steps behind, which would otherwise play into the next drag.
  Script().clear();
  if (captured && GetCapture() == captured) ReleaseCapture();
  // Detach comes before InternalRelease, which may drop the last reference and delete this object;
  // no member may be touched after it.
  data.Detach();
  InternalRelease();
  return result;
}

// --- files dragged from other programs ---------------------------------------------------------

namespace {
// The drag from outside now going on: its files as CF_HDROP, and the target it is over.
struct OuterDrag {
  // Owned here: created by OuterData and deleted by OuterEnd, or by OuterData when the file list
  // changes.
  COleDataSource* source = nullptr;
  COleDataObject data;
  std::vector<std::wstring> files;
  COleDropTarget* target = nullptr;
  HWND hTarget = nullptr;
};
OuterDrag& Outer() {
  static auto* o = new OuterDrag();
  return *o;
}

void OuterData(const std::vector<std::wstring>& files) {
  OuterDrag& o = Outer();
  // Repeated events with the same list keep the same data object, so it is not rebuilt on every
  // pointer move.
  if (o.source && o.files == files) return;
  if (o.source) {
    // The data object lets go of the source before the source is deleted; the order must stay.
    o.data.Release();
    delete o.source;
  }
  o.files = files;
  o.source = new COleDataSource();
  o.source->CacheGlobalData(CF_HDROP, (HGLOBAL)ZkMakeDropFiles(files, POINT{0, 0}, FALSE));
  o.data.Attach((LPDATAOBJECT)o.source->GetInterface(&IID_IDataObject), FALSE);
}

// Forgets the current target. With tell false it does so silently, for use after a drop.
void OuterLeave(bool tell) {
  OuterDrag& o = Outer();
  if (tell && o.target && ZkDropTargetOf(o.hTarget) == o.target) o.target->OnDragLeave(CWnd::FromHandle(o.hTarget));
  o.target = nullptr;
  o.hTarget = nullptr;
}

// Frees the data but leaves the target alone, so OuterLeave has to come first.
void OuterEnd() {
  OuterDrag& o = Outer();
  if (o.source) {
    o.data.Release();
    delete o.source;
    o.source = nullptr;
  }
  o.files.clear();
}

// The window under the point that takes files as WM_DROPFILES, or NULL.
HWND AcceptingFiles(HWND h) {
  for (; h; h = GetParent(h))
    if (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return h;
  return nullptr;
}
}  // namespace

DWORD ZkDragFromOutside(ZkOuterDrag what, const std::vector<std::wstring>& files, POINT screen, DWORD keys,
                        DWORD allowed) {
  OuterDrag& o = Outer();
  if (what == ZkOuterDrag::Leave) {
    OuterLeave(true);
    OuterEnd();
    return DROPEFFECT_NONE;
  }
  OuterData(files);
  HWND under = WindowFromPoint(screen);
  COleDropTarget* t = nullptr;
  HWND ht = nullptr;
  // Climbs from the window under the point and stops at the first one registered, so a child's
  // target hides its parent's.
  for (HWND h = under; h && !t; h = GetParent(h))
    if ((t = ZkDropTargetOf(h))) ht = h;
  // an OLE target answers for itself; a window taking files takes a copy
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (t) {
    CWnd* pWnd = CWnd::FromHandle(ht);
    const CPoint pt = ClientPoint(ht, screen);
    if (t != o.target || ht != o.hTarget || ZkDropTargetOf(o.hTarget) != o.target) {
      OuterLeave(true);
      o.target = t;
      o.hTarget = ht;
      effect = Filter(t->OnDragEnter(pWnd, &o.data, keys, pt), allowed);
    } else {
      effect = Filter(t->OnDragOver(pWnd, &o.data, keys, pt), allowed);
    }
    effect &= ~DROPEFFECT_SCROLL;
  } else {
    OuterLeave(true);
    // Runs through Filter like any answer: if the other program allows only MOVE, the effect
    // becomes MOVE, and if it allows only LINK, NONE.
    if (AcceptingFiles(under)) effect = Filter(DROPEFFECT_COPY, allowed);
  }
  // A drop goes through the same enter or over step as a hover, so the target has seen this point
  // and given a fresh effect before OnDropEx.
  if (what == ZkOuterDrag::Over) return effect;

  DROPEFFECT done = DROPEFFECT_NONE;
  if (t && effect != DROPEFFECT_NONE) {
    CWnd* pWnd = CWnd::FromHandle(ht);
    const CPoint pt = ClientPoint(ht, screen);
    done = t->OnDropEx(pWnd, &o.data, effect, allowed, pt);
    if (done == static_cast<DROPEFFECT>(-1)) done = t->OnDrop(pWnd, &o.data, effect, pt) ? effect : DROPEFFECT_NONE;
    done = Filter(done, allowed) & ~DROPEFFECT_SCROLL;
    OuterLeave(false);  // a drop ends the target's drag: no leave after it
  } else if (t) {
    // A target that refused the drop gets a leave instead, which closes its drag.
    OuterLeave(true);
  } else if (HWND h = AcceptingFiles(under)) {
    if (effect != DROPEFFECT_NONE) {
      POINT pt = screen;
      ScreenToClient(h, &pt);
      RECT rc;
      GetClientRect(h, &rc);
      BOOL nc = !PtInRect(&rc, pt);
      if (nc) pt = screen;  // outside the client area the point is the screen's
      if (HDROP drop = ZkMakeDropFiles(files, pt, nc)) {
        // Once posted, the handle belongs to the receiving window, which ends it with DragFinish;
        // if posting fails it must be freed here.
        if (PostMessageW(h, WM_DROPFILES, (WPARAM)drop, 0)) done = effect;
        else DragFinish(drop);
      }
    }
  }
  // Only now may the data go, since the target's drop handlers read from it above.
  OuterEnd();
  return done;
}
