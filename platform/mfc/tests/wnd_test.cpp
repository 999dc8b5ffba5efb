// The headless window model: handles, trees, geometry, messages, focus,
// input, timers and scroll bars.
#include <afxwin.h>
#include <wndclass.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>
#include "scoped_env.h"
#include "test_folder.h"

namespace {

// Points at the running fixture's list. While it is null, Log drops what it is given, so windows
// may still send messages outside a test body.
std::vector<std::wstring>* g_events = nullptr;
void Log(const std::wstring& s) {
  if (g_events) g_events->push_back(s);
}

// A window that writes its messages to the shared log under its own name, so that the order across
// several windows can be compared as one list. Handlers with base behaviour to keep, such as focus
// and destruction, log first and then call CWnd.
class CProbeWnd : public CWnd {
 public:
  std::wstring m_name;
  int m_timerCount = 0;
  int m_lastSizeCx = -1, m_lastSizeCy = -1;
  // Owned by the test. It is set just before the delete, because the object itself can no longer
  // be asked afterwards.
  bool* m_pDeleted = nullptr;
  // For objects made with new and held by nobody else; a window kept in a unique_ptr would be
  // deleted twice.
  bool m_deleteSelf = false;
  int m_userCount = 0;
  // The message GetCurrentMessage reported once the nested send had returned.
  UINT m_seenDuringNested = 0;

  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    Log(m_name + L":create");
    return CWnd::OnCreate(cs);
  }
  afx_msg void OnDestroy() {
    Log(m_name + L":destroy");
    CWnd::OnDestroy();
  }
  afx_msg void OnNcDestroy() {
    Log(m_name + L":ncdestroy");
    CWnd::OnNcDestroy();
  }
  void PostNcDestroy() override {
    Log(m_name + L":postncdestroy");
    if (m_deleteSelf) {
      if (m_pDeleted) *m_pDeleted = true;
      // Must remain the last step, as no member may be touched after it. PostNcDestroy suits this
      // because it is the final call a window object gets.
      delete this;
    }
  }
  afx_msg void OnSize(UINT t, int cx, int cy) {
    m_lastSizeCx = cx;
    m_lastSizeCy = cy;
    CWnd::OnSize(t, cx, cy);
  }
  afx_msg void OnTimer(UINT_PTR id) {
    ++m_timerCount;
    Log(m_name + L":timer" + std::to_wstring(id));
  }
  afx_msg void OnSetFocus(CWnd* p) {
    Log(m_name + L":setfocus");
    CWnd::OnSetFocus(p);
  }
  afx_msg void OnKillFocus(CWnd* p) {
    Log(m_name + L":killfocus");
    CWnd::OnKillFocus(p);
  }
  // The position is logged in this window's client coordinates, which is what makes the capture
  // test's numbers meaningful.
  afx_msg void OnLButtonDown(UINT, CPoint pt) { Log(m_name + L":down" + std::to_wstring(pt.x) + L"," + std::to_wstring(pt.y)); }
  afx_msg void OnLButtonUp(UINT, CPoint) { Log(m_name + L":up"); }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { Log(m_name + L":dbl"); }
  afx_msg void OnMouseLeave() { Log(m_name + L":leave"); }
  afx_msg void OnCaptureChanged(CWnd*) { Log(m_name + L":capturechanged"); }
  afx_msg void OnKeyDown(UINT c, UINT, UINT) {
    // GetKeyState sets the high bit of a short for a key that is down, hence the test for a
    // negative value.
    Log(m_name + L":key" + std::to_wstring(c) + (GetKeyState(VK_SHIFT) < 0 ? L"+shift" : L""));
  }
  afx_msg void OnChar(UINT c, UINT, UINT) { Log(m_name + L":char" + std::wstring(1, (wchar_t)c)); }
  // Calls itself through SendMessage with w - 1 until w is 0, and logs after the inner call has
  // returned. Sending 3 therefore makes four calls, logs 1, 2, 3 in that order and returns 30.
  afx_msg LRESULT OnUser(WPARAM w, LPARAM) {
    ++m_userCount;
    if (w > 0) {
      SendMessage(WM_USER + 1, w - 1);
      m_seenDuringNested = GetCurrentMessage()->message;
      Log(m_name + L":after" + std::to_wstring(w) + L" cur=" + std::to_wstring(GetCurrentMessage()->wParam));
    }
    return (LRESULT)w * 10;
  }
  afx_msg void OnVScroll(UINT code, UINT, CScrollBar*) { Log(m_name + L":vscroll" + std::to_wstring(code)); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_NCDESTROY()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSELEAVE()
  ON_WM_CAPTURECHANGED()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_WM_VSCROLL()
  ON_MESSAGE(WM_USER + 1, &CProbeWnd::OnUser)
END_MESSAGE_MAP()

class WndTest : public ::testing::Test {
 protected:
  std::vector<std::wstring> ev;
  // The log is attached first, then the clock is frozen, the input state cleared and the queue
  // drained, so that no key, button or message of an earlier test counts in this one.
  void SetUp() override {
    g_events = &ev;
    ZkSetClockOverride(0, 1000000);
    ZkResetInput();
    ZkPumpMessages();
  }
  void TearDown() override {
    // Detached before the last pump: messages still queued must not write to a list that is about
    // to be destroyed with the fixture.
    g_events = nullptr;
    ZkPumpMessages();
    ZkClearClockOverride();
  }
  // Takes a width and a height, unlike Child, which takes a rectangle in the parent's client
  // coordinates. The caller owns the result; declaring the parent before its children lets the
  // children go first at the end of a test.
  static std::unique_ptr<CProbeWnd> Top(const wchar_t* name, int x = 100, int y = 100, int cx = 400, int cy = 300) {
    auto w = std::make_unique<CProbeWnd>();
    w->m_name = name;
    EXPECT_TRUE(w->CreateEx(0, nullptr, name, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr));
    return w;
  }
  // The id is what GetDlgItem and GetDlgCtrlID work with, so siblings are given different ones.
  static std::unique_ptr<CProbeWnd> Child(CWnd* parent, const wchar_t* name, UINT id, CRect r) {
    auto w = std::make_unique<CProbeWnd>();
    w->m_name = name;
    EXPECT_TRUE(w->Create(nullptr, name, WS_CHILD | WS_VISIBLE, r, parent, id));
    return w;
  }
};

TEST_F(WndTest, HandlesMapToObjectsAndTreesFollowCreation) {
  auto top = Top(L"top");
  auto a = Child(top.get(), L"a", 11, CRect(0, 0, 50, 20));
  auto b = Child(top.get(), L"b", 12, CRect(0, 30, 50, 50));
  EXPECT_EQ(CWnd::FromHandlePermanent(a->m_hWnd), a.get());
  EXPECT_EQ(CWnd::FromHandle(a->m_hWnd), a.get());
  EXPECT_EQ(top->GetDlgItem(12), b.get());
  EXPECT_EQ(a->GetParent(), top.get());
  // children in creation order: the first is GW_CHILD, then GW_HWNDNEXT
  EXPECT_EQ(top->GetWindow(GW_CHILD), a.get());
  EXPECT_EQ(a->GetWindow(GW_HWNDNEXT), b.get());
  EXPECT_EQ(b->GetWindow(GW_HWNDNEXT), nullptr);
  EXPECT_EQ(a->GetDlgCtrlID(), 11);
  // a window without a permanent object gets a temporary one, the same each time
  HWND raw = ::CreateWindowExW(0, L"Static", L"x", WS_CHILD, 0, 0, 5, 5, top->m_hWnd, (HMENU)13, nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  CWnd* t1 = CWnd::FromHandle(raw);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ(t1, CWnd::FromHandle(raw));
  // The temporary object's type follows the window class: a Static window gets a CStatic, not a
  // bare CWnd.
  EXPECT_TRUE(t1->IsKindOf(RUNTIME_CLASS(CStatic)));
  top->DestroyWindow();
  EXPECT_FALSE(::IsWindow(raw));
  // Destroying the parent took the child windows along, but the C++ objects survive in their
  // unique_ptrs with the handle cleared.
  EXPECT_EQ(a->m_hWnd, nullptr);
}

TEST_F(WndTest, DestroyOrderIsParentFirstThenChildrenFirst) {
  auto top = Top(L"top");
  auto a = Child(top.get(), L"a", 11, CRect(0, 0, 50, 20));
  auto aa = Child(a.get(), L"aa", 21, CRect(0, 0, 10, 10));
  // Drops what creation logged, so that the list starts with the destruction.
  ev.clear();
  top->DestroyWindow();
  // Destroying a window can move the focus as well. Those entries are taken out, since the order
  // of destruction alone is compared here.
  ev.erase(std::remove_if(ev.begin(), ev.end(), [](const std::wstring& e) { return e.find(L"focus") != std::wstring::npos; }), ev.end());
  // WM_DESTROY runs down the tree while the windows still exist, and WM_NCDESTROY comes back up:
  // aa, the deepest, is finished before a, and top is last.
  std::vector<std::wstring> want = {L"top:destroy", L"a:destroy", L"aa:destroy", L"aa:ncdestroy",
                                    L"aa:postncdestroy", L"a:ncdestroy", L"a:postncdestroy", L"top:ncdestroy",
                                    L"top:postncdestroy"};
  EXPECT_EQ(ev, want);
  EXPECT_EQ(top->m_hWnd, nullptr);
}

TEST_F(WndTest, PostedMessageToDestroyedWindowIsDropped) {
  bool deleted = false;
  // Created with new because it deletes itself; a unique_ptr would free it a second time.
  CProbeWnd* w = new CProbeWnd();
  w->m_name = L"w";
  w->m_deleteSelf = true;
  w->m_pDeleted = &deleted;
  ASSERT_TRUE(w->CreateEx(0, nullptr, L"w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // Kept apart from the object, which is gone after the destroy, while the handle value is still
  // needed for the last post.
  HWND h = w->m_hWnd;
  EXPECT_TRUE(::PostMessageW(h, WM_USER + 1, 0, 0));
  ::DestroyWindow(h);  // the object deletes itself in PostNcDestroy
  EXPECT_TRUE(deleted);
  // The message was accepted while the window lived, so 0 means it was discarded and not merely
  // left undelivered.
  EXPECT_EQ(ZkPumpMessages(), 0);
  EXPECT_FALSE(::PostMessageW(h, WM_USER + 1, 0, 0));
}

TEST_F(WndTest, SendMessageIsSynchronousAndReentrant) {
  auto top = Top(L"top");
  LRESULT r = top->SendMessage(WM_USER + 1, 3);
  EXPECT_EQ(r, 30);
  // One call each for 3, 2, 1 and 0.
  EXPECT_EQ(top->m_userCount, 4);
  // after each nested send the handler still sees its own message
  std::vector<std::wstring> want = {L"top:after1 cur=1", L"top:after2 cur=2", L"top:after3 cur=3"};
  // The log also holds the creation events, so the last three entries are compared. The size check
  // keeps end() - 3 inside the list; a shorter log is compared whole and printed on failure.
  EXPECT_EQ(ev.size() >= 3 ? std::vector<std::wstring>(ev.end() - 3, ev.end()) : ev, want);
}

TEST_F(WndTest, ClientRectAndCoordinates) {
  auto top = Top(L"top", 100, 50, 400, 300);
  CRect rw, rc;
  top->GetWindowRect(&rw);
  EXPECT_EQ(rw, CRect(100, 50, 500, 350));
  top->GetClientRect(&rc);
  // thick frame 4 on each side, caption 23
  EXPECT_EQ(rc, CRect(0, 0, 392, 269));
  auto a = Child(top.get(), L"a", 11, CRect(10, 20, 60, 40));
  CRect ra;
  a->GetWindowRect(&ra);
  // The client origin is (100 + 4, 50 + 4 + 23). Adding the child's (10, 20) gives (114, 97), and
  // its size of 50 by 20 gives the far corner.
  EXPECT_EQ(ra, CRect(114, 97, 164, 117));  // client origin (104, 77)
  CPoint p(114, 97);
  top->ScreenToClient(&p);
  EXPECT_EQ(p, CPoint(10, 20));
  // Position and size, not two corners: 5 + 20 and 6 + 30 make the far corner (25, 36) expected
  // below.
  a->MoveWindow(5, 6, 20, 30);
  a->GetWindowRect(&ra);
  top->ScreenToClient(&ra);
  EXPECT_EQ(ra, CRect(5, 6, 25, 36));
  // No pump has run since MoveWindow, so WM_SIZE was delivered during that call.
  EXPECT_EQ(a->m_lastSizeCx, 20);
  EXPECT_EQ(a->m_lastSizeCy, 30);
}

TEST_F(WndTest, PlacementMinimiseRestoreAndMaximise) {
  auto top = Top(L"top", 100, 50, 400, 300);
  top->ShowWindow(SW_MAXIMIZE);
  EXPECT_TRUE(top->IsZoomed());
  top->ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(top->IsIconic());
  // Minimising sends a size with no width; the normal rectangle has to come from the placement
  // instead.
  EXPECT_EQ(top->m_lastSizeCx, 0);
  WINDOWPLACEMENT wp{};
  top->GetWindowPlacement(&wp);
  EXPECT_EQ(wp.showCmd, (UINT)SW_SHOWMINIMIZED);
  // This flag is how the minimised window remembers that it was maximised, and it steers the next
  // restore.
  EXPECT_EQ(wp.flags, (UINT)WPF_RESTORETOMAXIMIZED);
  // Neither maximising nor minimising may overwrite the normal rectangle, or the second restore
  // below would have nothing to return to.
  EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(100, 50, 500, 350));
  top->ShowWindow(SW_RESTORE);  // back to maximised, as it was before
  EXPECT_TRUE(top->IsZoomed());
  // From the maximised state a restore leads to the normal rectangle, so two are needed after
  // minimising a maximised window.
  top->ShowWindow(SW_RESTORE);
  CRect r;
  top->GetWindowRect(&r);
  EXPECT_EQ(r, CRect(100, 50, 500, 350));
  // hidden, it still reports the normal state
  top->ShowWindow(SW_HIDE);
  top->GetWindowPlacement(&wp);
  EXPECT_EQ(wp.showCmd, (UINT)SW_SHOWNORMAL);
  top->ShowWindow(SW_SHOW);
  // a placement applied moves the normal rectangle
  wp.showCmd = SW_SHOWNORMAL;
  wp.flags = 0;
  wp.rcNormalPosition = CRect(10, 10, 210, 110);
  // The rectangle holds corners: (10, 10) to (210, 110) is a window of 200 by 100.
  top->SetWindowPlacement(&wp);
  top->GetWindowRect(&r);
  EXPECT_EQ(r, CRect(10, 10, 210, 110));
}

TEST_F(WndTest, ZOrderFollowsSetWindowPos) {
  auto top = Top(L"top");
  auto a = Child(top.get(), L"a", 11, CRect(0, 0, 10, 10));
  auto b = Child(top.get(), L"b", 12, CRect(0, 0, 10, 10));
  auto c = Child(top.get(), L"c", 13, CRect(0, 0, 10, 10));
  // The zeros for position and size are ignored thanks to the two flags; the call changes the
  // order alone. From a, b, c it becomes c, a, b.
  c->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(top->GetWindow(GW_CHILD), c.get());
  a->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // With a sent to the bottom the order is c, b, a.
  EXPECT_EQ(b->GetWindow(GW_HWNDNEXT), a.get());
  b->SetWindowPos(c.get(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // b after c: unchanged order c, b, a
  EXPECT_EQ(c->GetWindow(GW_HWNDNEXT), b.get());
  // the child on top takes the mouse
  CRect r;
  c->GetWindowRect(&r);
  // All three children cover the same rectangle, so nothing but the stacking order can decide
  // which one is hit.
  EXPECT_EQ(CWnd::WindowFromPoint(r.TopLeft()), c.get());
}

TEST_F(WndTest, FocusSendsKillThenSetAtOnce) {
  auto top = Top(L"top");
  auto a = Child(top.get(), L"a", 11, CRect(0, 0, 50, 20));
  auto b = Child(top.get(), L"b", 12, CRect(0, 30, 50, 50));
  a->SetFocus();
  // The move of the focus to a has logged its own events, which are not part of the comparison.
  ev.clear();
  // The return value is the window that had the focus before, and no pump is needed before the
  // events are compared.
  CWnd* old = b->SetFocus();
  EXPECT_EQ(old, a.get());
  std::vector<std::wstring> want = {L"a:killfocus", L"b:setfocus"};
  EXPECT_EQ(ev, want);
  EXPECT_EQ(CWnd::GetFocus(), b.get());
  // disabling the focus window leaves no focus
  b->EnableWindow(FALSE);
  EXPECT_EQ(CWnd::GetFocus(), nullptr);
  EXPECT_EQ(::GetFocus(), nullptr);
}

TEST_F(WndTest, EnablingRepaintsOnlyWhenTheStateChanges) {
  auto top = Top(L"top");
  auto a = Child(top.get(), L"a", 11, CRect(0, 0, 50, 20));
  // A new visible window starts out needing paint. Pumping paints it, so that later invalid areas
  // come from EnableWindow.
  ZkPumpMessages();
  // Passing FALSE asks for the update area without erasing the background.
  auto invalid = [](CWnd* w) {
    RECT r;
    return ::GetUpdateRect(w->m_hWnd, &r, FALSE) != FALSE;
  };
  ASSERT_FALSE(invalid(top.get()));
  top->EnableWindow(TRUE);  // enabled already: nothing to paint
  EXPECT_FALSE(invalid(top.get()));
  EXPECT_FALSE(invalid(a.get()));
  top->EnableWindow(FALSE);
  EXPECT_TRUE(invalid(top.get()));
  // The repaint covers the child too, although its own state was not touched.
  EXPECT_TRUE(invalid(a.get()));
  // Paints the area again; without this the next check could not tell old damage from new.
  ZkPumpMessages();
  top->EnableWindow(FALSE);
  EXPECT_FALSE(invalid(top.get()));
  top->EnableWindow(TRUE);
  EXPECT_TRUE(invalid(top.get()));
}

// Handles are looked up through a table of recent windows indexed by the
// handle's low bits: windows whose handles share an entry stay apart, and a
// destroyed window's handle finds nothing.
TEST_F(WndTest, HandlesThatShareALookupEntryStayTheirOwnWindows) {
  auto top = Top(L"top");
  // The same sum the lookup uses: the two lowest bits are dropped and the next 14 kept, giving an
  // index from 0 to 16383.
  const uintptr_t slotOf = ((uintptr_t)top->m_hWnd >> 2) & 0x3FFF;
  HWND twin = nullptr;
  std::vector<HWND> gone;
  // With 16384 entries, handles that advance by one entry at a time come round again within 20000
  // creations. The loop ends at the first match, and the assertion after it reports a search that
  // found none.
  for (int i = 0; i < 20000 && !twin; ++i) {
    HWND h = ::CreateWindowExW(0, L"STATIC", L"twin", WS_CHILD, 0, 0, 5, 5, top->m_hWnd, nullptr, nullptr, nullptr);
    // Leaves the test on a failed creation, so a null handle is never taken for a match.
    ASSERT_TRUE(h);
    if ((((uintptr_t)h >> 2) & 0x3FFF) == slotOf) {
      twin = h;
    } else {
      ::DestroyWindow(h);
      // A few of the destroyed handles are enough to check later that they find nothing.
      if (gone.size() < 4) gone.push_back(h);
    }
  }
  ASSERT_TRUE(twin);
  wchar_t text[16] = {};
  ::GetWindowTextW(twin, text, 16);
  EXPECT_STREQ(L"twin", text);
  // Lookups of the twin and of top take turns from here on, so each one meets an entry the other
  // may have filled.
  EXPECT_EQ(top.get(), CWnd::FromHandlePermanent(top->m_hWnd));
  ::GetWindowTextW(top->m_hWnd, text, 16);
  EXPECT_STREQ(L"top", text);
  EXPECT_EQ(top->m_hWnd, ::GetParent(twin));
  for (HWND h : gone) EXPECT_FALSE(::IsWindow(h));
  ::DestroyWindow(twin);
  EXPECT_FALSE(::IsWindow(twin));
  // Destroying the twin must not take the window that shares its entry out of the lookup.
  EXPECT_TRUE(::IsWindow(top->m_hWnd));
}

TEST_F(WndTest, TimersFireOnlyWhenTheClockAdvances) {
  auto top = Top(L"top");
  top->SetTimer(7, 100, nullptr);
  // Pumping does not move the frozen clock, so the timer cannot be due however often this is
  // called.
  ZkPumpMessages();
  EXPECT_EQ(top->m_timerCount, 0);
  // 99 is one short of the period and the next single millisecond completes it, which pins the
  // firing to exactly 100.
  ZkAdvanceAndPump(99);
  EXPECT_EQ(top->m_timerCount, 0);
  ZkAdvanceAndPump(1);
  EXPECT_EQ(top->m_timerCount, 1);
  // The clock goes from 100 to 350 after the timer was set: the count rises by two, and 400 is not
  // reached.
  ZkAdvanceAndPump(250);  // fires at 200 and 300
  EXPECT_EQ(top->m_timerCount, 3);
  top->KillTimer(7);
  ZkAdvanceAndPump(1000);
  EXPECT_EQ(top->m_timerCount, 3);
  // a destroyed window's timers are gone
  top->SetTimer(8, 10, nullptr);
  top->DestroyWindow();
  // The return value counts delivered messages; ten periods pass and none arrives.
  EXPECT_EQ(ZkAdvanceAndPump(100), 0);
}

TEST_F(WndTest, ClicksDoubleClicksAndCapture) {
  auto top = Top(L"top");
  auto a = Child(top.get(), L"a", 11, CRect(10, 10, 110, 110));
  ev.clear();
  // The position is in the client area of the window named, and a click is a press followed by a
  // release.
  ZkClick(a->m_hWnd, 5, 6);
  ZkClick(a->m_hWnd, 5, 6);  // within the double-click time: the second press is a double click
  std::vector<std::wstring> want = {L"a:down5,6", L"a:up", L"a:dbl", L"a:up"};
  EXPECT_EQ(ev, want);
  ev.clear();
  // The clock has not moved since the double click, yet this press is a single one: a double click
  // uses up both presses and counting starts again.
  ZkClick(a->m_hWnd, 5, 6);
  ZkAdvanceAndPump(GetDoubleClickTime() + 1);
  ZkClick(a->m_hWnd, 5, 6);  // too late: two single clicks
  want = {L"a:down5,6", L"a:up", L"a:down5,6", L"a:up"};
  EXPECT_EQ(ev, want);
  // the capture window gets the mouse wherever it is; losing it is told
  ev.clear();
  auto b = Child(top.get(), L"b", 12, CRect(150, 10, 200, 60));
  a->SetCapture();
  // Point (1, 1) of b is (151, 11) in top's client area. Measured from a, which starts at (10,
  // 10), that is (141, 1), so the press reaches a with a position outside its own bounds.
  ZkMouseDown(b->m_hWnd, 1, 1);
  EXPECT_EQ(ev.back(), L"a:down141,1");
  // Taking the capture for b is what tells a that it has lost it; releasing it then tells b.
  b->SetCapture();
  EXPECT_EQ(ev.back(), L"a:capturechanged");
  ReleaseCapture();
  EXPECT_EQ(ev.back(), L"b:capturechanged");
  // Ends the press begun above so that the button does not stay down in the input state.
  ZkMouseUp(b->m_hWnd, 1, 1);
}

TEST_F(WndTest, KeysGoToTheFocusAndKeyStateFollows) {
  auto top = Top(L"top");
  auto a = Child(top.get(), L"a", 11, CRect(10, 10, 110, 110));
  a->SetFocus();
  ev.clear();
  // The key state changes before the message arrives, so Shift's own key-down is already logged
  // with "+shift".
  ZkKeyDown(VK_SHIFT);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  ZkPressKey('A');
  ZkKeyUp(VK_SHIFT);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  ZkPressKey('B');
  // 16 is VK_SHIFT, 65 and 66 are the codes of A and B. Key codes ignore the case; the character
  // that follows carries it, so the second letter arrives as "b" once Shift is up.
  std::vector<std::wstring> want = {L"a:key16+shift", L"a:key65+shift", L"a:charA", L"a:key66", L"a:charb"};
  EXPECT_EQ(ev, want);
}

TEST_F(WndTest, SetCursorPosMovesAndLeaveIsTracked) {
  auto top = Top(L"top");
  auto a = Child(top.get(), L"a", 11, CRect(10, 10, 110, 110));
  auto b = Child(top.get(), L"b", 12, CRect(150, 10, 250, 110));
  // The pointer has to be over a before tracking is asked for, or there would be nothing to leave.
  ZkMouseMoveTo(a->m_hWnd, 5, 5);
  // The last field is the hover time, which does not matter when the request is for leaving alone.
  TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, a->m_hWnd, 0};
  EXPECT_TRUE(TrackMouseEvent(&t));
  ev.clear();
  CRect rb;
  b->GetWindowRect(&rb);
  // Screen coordinates, unlike the Zk mouse calls that name a window, hence the rectangle read
  // just before.
  SetCursorPos(rb.left + 3, rb.top + 3);
  ZkPumpMessages();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.front(), L"a:leave");
  CPoint cur;
  GetCursorPos(&cur);
  EXPECT_EQ(cur, CPoint(rb.left + 3, rb.top + 3));
}

TEST_F(WndTest, ScrollInfoClampsAndShowsTheBar) {
  auto top = Top(L"top", 0, 0, 400, 300);
  CRect before;
  top->GetClientRect(&before);
  // Range 0 to 99, page 10, position 95. The last position that still shows a full page is 99 - 10
  // + 1 = 90, so 95 is pulled back to 90.
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
  top->SetScrollInfo(SB_VERT, &si);
  EXPECT_EQ(top->GetScrollPos(SB_VERT), 90);  // max - page + 1
  EXPECT_EQ(top->GetScrollLimit(SB_VERT), 90);
  EXPECT_TRUE(top->GetStyle() & WS_VSCROLL);
  CRect after;
  top->GetClientRect(&after);
  // The bar is taken out of the client area, whose width shrinks by exactly the bar's width.
  EXPECT_EQ(after.Width(), before.Width() - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(top->m_lastSizeCx, after.Width());  // the window heard of its smaller client area
  // a page that covers the range hides the bar again
  si.fMask = SIF_PAGE;
  // The mask names the page alone, so the range stays 0 to 99. A page of 100 covers all of it, and
  // the last position becomes 99 - 100 + 1 = 0.
  si.nPage = 100;
  top->SetScrollInfo(SB_VERT, &si);
  EXPECT_FALSE(top->GetStyle() & WS_VSCROLL);
  EXPECT_EQ(top->GetScrollPos(SB_VERT), 0);
  // a click on the bar's lower arrow scrolls a line down
  si.fMask = SIF_PAGE;
  // Brings the bar back for the click. The range was never changed, so a page of 10 leaves
  // something to scroll again.
  si.nPage = 10;
  top->SetScrollInfo(SB_VERT, &si);
  CRect rc;
  top->GetClientRect(&rc);
  ev.clear();
  // The bar lies outside the client area: 5 to the right of its edge is in the bar, and 3 above
  // the bottom is in the lower arrow.
  ZkClick(top->m_hWnd, rc.right + 5, rc.bottom - 3);
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[0], L"top:vscroll" + std::to_wstring(SB_LINEDOWN));
  // The press scrolls by a line and the release that follows in the same click ends the scrolling.
  EXPECT_EQ(ev[1], L"top:vscroll" + std::to_wstring(SB_ENDSCROLL));
}

TEST_F(WndTest, VirtualScreenAndSystemColours) {
  ZkSetScreenSize(1024, 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  CRect d;
  CWnd::GetDesktopWindow()->GetWindowRect(&d);
  EXPECT_EQ(d, CRect(0, 0, 1024, 768));
  // The fixture does not reset the screen size, so it is set back here. A point such as (1200,
  // 900), used by a wheel test below, would lie outside 1024 by 768.
  ZkSetScreenSize(1920, 1080);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

// --- command routing -----------------------------------------------------------------------------
class CCmdWnd : public CWnd {
 public:
  // OnOne records 1 and OnRange records the id it was given, so the list also tells which handler
  // took a command.
  std::vector<UINT> m_cmds;
  BOOL m_enable2 = TRUE;
  afx_msg void OnOne() { m_cmds.push_back(1); }
  afx_msg void OnRange(UINT id) { m_cmds.push_back(id); }
  // Runs for menu state and also before the command itself is carried out; m_enable2 decides both.
  afx_msg void OnUpdateTwo(CCmdUI* ui) { ui->Enable(m_enable2); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCmdWnd, CWnd)
  ON_COMMAND(1001, &CCmdWnd::OnOne)
  ON_COMMAND_RANGE(1002, 1005, &CCmdWnd::OnRange)
  ON_UPDATE_COMMAND_UI(1002, &CCmdWnd::OnUpdateTwo)
END_MESSAGE_MAP()

TEST_F(WndTest, CommandsRouteThroughTheMapAndUpdateHandlersDisable) {
  CCmdWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, L"cmd", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  w.SendMessage(WM_COMMAND, 1001);
  w.SendMessage(WM_COMMAND, 1004);
  w.SendMessage(WM_COMMAND, 1002);
  w.m_enable2 = FALSE;
  w.SendMessage(WM_COMMAND, 1002);  // disabled by its update handler: not carried out
  w.SendMessage(WM_COMMAND, 1009);  // no handler
  // 1001 went to OnOne, 1004 and the first 1002 to the range handler. The second 1002 and 1009
  // leave no trace.
  std::vector<UINT> want = {1, 1004, 1002};
  EXPECT_EQ(w.m_cmds, want);
  // accelerators turn keys into the same commands
  ACCEL acc[] = {{FVIRTKEY | FCONTROL, 'S', 1003}};
  HACCEL ha = CreateAcceleratorTableW(acc, 1);
  // Built by hand and never queued, so translating it cannot depend on what the pump would
  // deliver.
  MSG m{w.m_hWnd, WM_KEYDOWN, 'S', 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAcceleratorW(w.m_hWnd, ha, &m), 0);  // Ctrl is up
  ZkKeyDown(VK_CONTROL);
  // The key matches now that Ctrl is down, and the command is sent within the call: 1003 falls in
  // the range 1002 to 1005.
  EXPECT_EQ(TranslateAcceleratorW(w.m_hWnd, ha, &m), 1);
  ZkKeyUp(VK_CONTROL);
  EXPECT_EQ(w.m_cmds.back(), 1003u);
  DestroyAcceleratorTable(ha);
  w.DestroyWindow();
}

// --- notifications and reflection ------------------------------------------------------------------
class CReflectCtl : public CWnd {
 public:
  int m_reflected = 0;
  BOOL m_passOn = FALSE;
  // TRUE ends the matter here; FALSE lets the notification continue to the parent's own map. The
  // result is written either way and stands unless the parent replaces it.
  afx_msg BOOL OnClickEx(NMHDR*, LRESULT* r) {
    ++m_reflected;
    *r = 5;
    return !m_passOn;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflectCtl, CWnd)
  ON_NOTIFY_REFLECT_EX(NM_CLICK, &CReflectCtl::OnClickEx)
END_MESSAGE_MAP()

class CNotifyParent : public CWnd {
 public:
  int m_got = 0;
  afx_msg void OnClick(NMHDR* h, LRESULT* r) {
    ++m_got;
    // The handler should be entered for the control with id 77 alone, as its map entry says.
    EXPECT_EQ(h->idFrom, 77u);
    *r = 9;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotifyParent, CWnd)
  ON_NOTIFY(NM_CLICK, 77, &CNotifyParent::OnClick)
END_MESSAGE_MAP()

TEST_F(WndTest, NotificationsAreReflectedFirst) {
  CNotifyParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  CReflectCtl ctl;
  // The id has to agree with the parent's map entry and with the notification header built below.
  ASSERT_TRUE(ctl.Create(nullptr, L"c", WS_CHILD, CRect(0, 0, 10, 10), &parent, 77));
  NMHDR h{ctl.m_hWnd, 77, (UINT)NM_CLICK};
  // The notification is sent to the parent, which offers it back to the control first. The control
  // keeps it, so its 5 is the result.
  LRESULT r = parent.SendMessage(WM_NOTIFY, 77, (LPARAM)&h);
  EXPECT_EQ(ctl.m_reflected, 1);
  EXPECT_EQ(parent.m_got, 0);
  EXPECT_EQ(r, 5);
  ctl.m_passOn = TRUE;  // the _EX handler lets the parent have it too
  r = parent.SendMessage(WM_NOTIFY, 77, (LPARAM)&h);
  EXPECT_EQ(ctl.m_reflected, 2);
  EXPECT_EQ(parent.m_got, 1);
  // Both handlers wrote a result; the parent ran second and its 9 replaced the control's 5.
  EXPECT_EQ(r, 9);
  parent.DestroyWindow();
}

}  // namespace

namespace {

// The number is known at run time only. The message map refers to this variable, so it must live
// as long as the map does.
UINT g_regMsg = RegisterWindowMessageW(L"ZkTestRegistered");

class CSubWnd : public CWnd {
 public:
  bool m_preSubclassed = false;
  // Tells whether the window already existed when PreSubclassWindow ran, which is what an override
  // relies on to read styles or send messages.
  bool m_hadHandle = false;
  int m_registered = 0;
  int m_posted = 0;
  void PreSubclassWindow() override {
    m_preSubclassed = true;
    m_hadHandle = m_hWnd != nullptr;
  }
  afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) {
    // Adds wParam instead of counting, so the test sees that the argument arrived intact.
    m_registered += (int)w;
    return 1;
  }
  afx_msg LRESULT OnPosted(WPARAM, LPARAM) {
    ++m_posted;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSubWnd, CWnd)
  ON_REGISTERED_MESSAGE(g_regMsg, &CSubWnd::OnRegistered)
  ON_MESSAGE(WM_APP + 5, &CSubWnd::OnPosted)
END_MESSAGE_MAP()

TEST(WndMore, PreSubclassRunsInsideCreateAndRegisteredMessagesDispatch) {
  CSubWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, L"s", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_TRUE(w.m_preSubclassed);
  EXPECT_TRUE(w.m_hadHandle);
  EXPECT_EQ(RegisterWindowMessageW(L"zktestregistered"), g_regMsg);  // names compare without case
  EXPECT_EQ(w.SendMessage(g_regMsg, 3), 1);
  EXPECT_EQ(w.m_registered, 3);
  // a worker thread may post; the pump delivers on the window's thread
  HWND h = w.m_hWnd;
  // The thread gets the plain handle by value and not the CWnd, because MFC ties window objects to
  // the thread that made them.
  std::thread t([h] {
    for (int i = 0; i < 10; ++i) ::PostMessageW(h, WM_APP + 5, 0, 0);
  });
  // Joined before pumping, so all ten messages are queued and one pump can deliver them.
  t.join();
  ZkPumpMessages();
  EXPECT_EQ(w.m_posted, 10);
  w.DestroyWindow();
}

TEST(WndMore, MenusAndAcceleratorsFromModuleResources) {
  // Serves as the key under which the menu, the accelerators and the bitmap are registered and
  // later looked up.
  HINSTANCE mod = (HINSTANCE)0x7800;
  ZkMenuTemplate mt{300, {{L"&File", 0, MF_POPUP, {{L"&Open", 301, 0, {}}, {L"", 0, MF_SEPARATOR, {}}, {L"E&xit", 302, MF_GRAYED, {}}}},
                          {L"&Help", 303, 0, {}}}};
  AfxRegisterMenu(mod, mt);
  AfxRegisterAccelerators(mod, 300, {{FVIRTKEY | FCONTROL, 'O', 301}});
  AfxRegisterBitmap(mod, 310, 8, 4);
  // Saved because the resource handle is shared by the whole program; it is put back once the
  // loads are done.
  HINSTANCE old = AfxGetResourceHandle();
  // LoadMenu and LoadBitmap take no module and go by this handle, while LoadAcceleratorsW below
  // names the module itself.
  AfxSetResourceHandle(mod);
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(300));
  EXPECT_EQ(menu.GetMenuItemCount(), 2u);
  CMenu* file = menu.GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetMenuItemID(0), 301u);
  // A separator has no command and reports id 0.
  EXPECT_EQ(file->GetMenuItemID(1), 0u);
  EXPECT_EQ(file->GetMenuState(302, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
  CString s;
  // Searching by command goes down into submenus: 301 is found from the top menu although it
  // belongs to File.
  menu.GetMenuString(301, s, MF_BYCOMMAND);
  EXPECT_EQ(s, L"&Open");
  EXPECT_TRUE(menu.ModifyMenu(303, MF_BYCOMMAND | MF_STRING, 304, L"About"));
  // The modified item keeps its position and takes the new id 304 in place of 303.
  EXPECT_EQ(menu.GetMenuItemID(1), 304u);
  // Deleting a popup item destroys its submenu as well, so the file pointer must not be used from
  // here on.
  EXPECT_TRUE(menu.DeleteMenu(0, MF_BYPOSITION));
  EXPECT_EQ(menu.GetMenuItemCount(), 1u);
  HACCEL acc = LoadAcceleratorsW(mod, MAKEINTRESOURCE(300));
  ASSERT_NE(acc, nullptr);
  ACCEL a[2];
  // There is room for two entries, but the count returned is of those copied, and the table holds
  // one.
  EXPECT_EQ(CopyAcceleratorTableW(acc, a, 2), 1);
  EXPECT_EQ(a[0].cmd, 301);
  CBitmap bm;
  ASSERT_TRUE(bm.LoadBitmap(310));
  EXPECT_EQ(bm.GetBitmapDimension(), CSize(8, 4));
  AfxSetResourceHandle(old);
  // an unloaded module's resources are gone
  AFX_EXTENSION_MODULE ext{};
  ASSERT_TRUE(AfxInitExtensionModule(ext, mod));
  // Made with new and not deleted here: ending the extension module removes it, so the pointer is
  // not to be used afterwards.
  CDynLinkLibrary* dll = new CDynLinkLibrary(ext);
  EXPECT_EQ(ZkFirstDynLinkLibrary(), dll);
  AfxTermExtensionModule(ext);
  EXPECT_EQ(ZkFirstDynLinkLibrary(), nullptr);
  CMenu gone;
  EXPECT_FALSE(gone.LoadMenu(300));
}

TEST(WndMore, ConsoleAnswererDrivesADialogFromLines) {
  ZkDlgTemplate t(950, L"Console", 0, 0, 100, 60);
  t.EditText(951, 5, 5, 80, 14).AutoCheckBox(L"c", 952, 5, 22, 40, 10).DefPushButton(L"OK", IDOK, 5, 40, 40, 14);
  AfxRegisterDialog(nullptr, t);
  class CCon : public CDialog {
   public:
    CCon() : CDialog(950) {}
    CString m_text;
    int m_check = 0;
    // The same two lines work in both directions: they fill the controls when the dialog opens and
    // read them back on OK, which is how the typed answers reach the members.
    void DoDataExchange(CDataExchange* pDX) override {
      DDX_Text(pDX, 951, m_text);
      DDX_Check(pDX, 952, m_check);
    }
  } dlg;
  // Each line is one command: set a text by control id, set a check box by control id, then press
  // the button.
  std::vector<CString> input = {L"set 951 typed text", L"check 952 1", L"ok"};
  size_t next = 0;
  std::vector<CString> printed;
  // Both functions capture locals by reference, so the earlier answerer has to be put back before
  // this test returns.
  ZkAnswerer old = ZkSetAnswerer(ZkMakeConsoleAnswerer(
      [&](CString& line) {
        // FALSE signals the end of the input; the list is not read past its last line.
        if (next >= input.size()) return FALSE;
        line = input[next++];
        return TRUE;
      },
      [&](const CString& s) { printed.push_back(s); }));
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_text, L"typed text");
  EXPECT_EQ(dlg.m_check, 1);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0], L"[dialog] Console");
  // at the end of the input the next dialog is cancelled
  CCon again;
  // All three lines were used up by the first dialog and next is still 3, so this one meets the
  // end of the input at once.
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  ZkSetAnswerer(old);
}

TEST(ConsoleAnswerer, MessageBoxAnswersThatAreNoButtonOfTheBoxAreRefusedAndAskedAgain) {
  struct Case {
    UINT type;
    std::vector<CString> lines;
    int want;
    // How many lines of the row are turned down before one is accepted or the input ends.
    size_t refused;
    const wchar_t* buttons;
  };
  // In the first row "maybe" is no answer at all and "ok" is no button of a yes, no, cancel box,
  // so two are refused; " No " is accepted, as spaces and case do not matter.
  const Case cases[] = {
      {MB_YESNOCANCEL, {L"maybe", L"ok", L" No "}, IDNO, 2, L"yes, no or cancel"},
      {MB_OKCANCEL, {L"7", L"2"}, IDCANCEL, 1, L"ok or cancel"},      // 7 is IDNO, no button here
      {MB_YESNO | MB_DEFBUTTON2, {L""}, IDNO, 0, L"yes or no"},         // Enter: the default
      {MB_YESNO, {L"bogus"}, IDYES, 1, L"yes or no"},                   // input ends: the default
      {MB_OK, {L"yes", L"6x", L"OK"}, IDOK, 2, L"ok"},
      {MB_ABORTRETRYIGNORE, {L"-3", L"ignore"}, IDIGNORE, 1, L"abort, retry or ignore"},
  };
  for (const Case& c : cases) {
    size_t next = 0;
    std::vector<CString> printed;
    ZkAnswerer old = ZkSetAnswerer(ZkMakeConsoleAnswerer(
        [&](CString& line) {
          if (next >= c.lines.size()) return FALSE;
          line = c.lines[next++];
          return TRUE;
        },
        [&](const CString& s) { printed.push_back(s); }));
    int got = MessageBoxW(nullptr, L"Go on?", L"Box", c.type);
    // Restored before the checks, because a failed ASSERT returns at once and would leave an
    // answerer holding references to dead locals.
    ZkSetAnswerer(old);
    EXPECT_EQ(got, c.want) << c.buttons;
    // One line for the question and one for each refusal; the question is not printed again.
    ASSERT_EQ(printed.size(), 1 + c.refused) << c.buttons;
    EXPECT_EQ(printed[0], CString(L"[message] Box: Go on? [") + c.buttons + L"]");
    for (size_t i = 1; i < printed.size(); ++i) {
      // Position 0 means the line begins with this text. The valid answers are listed again after
      // it.
      EXPECT_EQ(printed[i].Find(L"not an answer: "), 0) << (LPCTSTR)printed[i];
      EXPECT_NE(printed[i].Find(CString(L"; answer ") + c.buttons), -1) << (LPCTSTR)printed[i];
    }
  }
  // a refused line is echoed cut short
  std::vector<CString> printed;
  bool first = true;
  ZkAnswerer old = ZkSetAnswerer(ZkMakeConsoleAnswerer(
      [&](CString& line) {
        // The first line is 5000 characters and is refused, the second is accepted, so the loop
        // inside the message box ends.
        line = first ? CString(L'x', 5000) : CString(L"ok");
        first = false;
        return TRUE;
      },
      [&](const CString& s) { printed.push_back(s); }));
  EXPECT_EQ(MessageBoxW(nullptr, L"t", L"c", MB_OK), IDOK);
  ZkSetAnswerer(old);
  ASSERT_EQ(printed.size(), 2u);
  // The exact cut does not matter; a limit of 260 shows that the 5000 characters were not echoed.
  EXPECT_LT(printed[1].GetLength(), 260);
}

}  // namespace

namespace {

class CWheelWnd : public CWnd {
 public:
  int m_delta = 0;
  afx_msg BOOL OnMouseWheel(UINT, short z, CPoint) {
    // Summed rather than stored, so a wheel message delivered twice would show as a doubled value.
    m_delta += z;
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWheelWnd, CWnd)
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

TEST(WndMore, WheelGoesToTheFocusAndUpToTheParent) {
  CWheelWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, L"w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CWnd child;
  ASSERT_TRUE(child.Create(nullptr, L"c", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
  // The child is a plain CWnd with no wheel handler, which makes it the right focus window to show
  // the message passing upwards.
  child.SetFocus();
  ZkMouseWheel(-WHEEL_DELTA);  // the child does not handle it: its parent gets it
  EXPECT_EQ(top.m_delta, -WHEEL_DELTA);
  top.DestroyWindow();
}

// The wheel goes to the window under the pointer, focused or not, as on a
// current desktop: another child of the same window, another program window
// that is not active; none to a window a modal dialog disabled; the capture
// keeps it wherever the pointer is; with no window under the pointer the
// focus takes it (and its parent, which handles it).
TEST(WndMore, WheelGoesToTheWindowUnderThePointerFocusedOrNot) {
  // The two top-level windows lie side by side, 0 to 300 and 400 to 700 across, so a pointer
  // position belongs to at most one of them.
  CWheelWnd top, other;
  ASSERT_TRUE(top.CreateEx(0, nullptr, L"w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  ASSERT_TRUE(other.CreateEx(0, nullptr, L"o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 0, 300, 200, nullptr, nullptr));
  // Holds the focus in each case and has no wheel handler, so a wheel sent to the focus shows up
  // in top.
  CWnd typing;
  ASSERT_TRUE(typing.Create(nullptr, L"t", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
  CWheelWnd under;
  ASSERT_TRUE(under.Create(nullptr, L"u", WS_CHILD | WS_VISIBLE, CRect(100, 50, 200, 150), &top, 2));
  struct Case {
    const char* name;
    CWnd* pointer;  // the pointer at the middle of its client area; none: off every window
    bool capture, disable;
    int toTop, toUnder, toOther;
  } cases[] = {
      {"another child of the window", &under, false, false, 0, -120, 0},
      {"another window, not active", &other, false, false, 0, 0, -120},
      {"a window a modal dialog disabled", &other, false, true, 0, 0, 0},
      {"the capture, the pointer elsewhere", &other, true, false, 0, -120, 0},
      {"no window under the pointer", nullptr, false, false, -120, 0, 0},
  };
  for (const Case& c : cases) {
    top.m_delta = under.m_delta = other.m_delta = 0;
    // Every case starts from the same state. Activation comes first because it can itself move the
    // focus, which is then placed on the child.
    top.SetActiveWindow();
    typing.SetFocus();
    if (c.capture) under.SetCapture();
    if (c.disable) other.EnableWindow(FALSE);
    if (c.pointer) {
      CRect r;
      c.pointer->GetClientRect(&r);
      // The middle is given in the target's own client area: (50, 50) for the child of 100 by 100.
      ZkMouseMoveTo(c.pointer->m_hWnd, r.Width() / 2, r.Height() / 2);
    } else {
      // With no window named the position is on the screen, right of and below both windows.
      ZkMouseMoveTo(nullptr, 1200, 900);
    }
    ZkMouseWheel(-WHEEL_DELTA);
    EXPECT_EQ(c.toTop, top.m_delta) << c.name;
    EXPECT_EQ(c.toUnder, under.m_delta) << c.name;
    EXPECT_EQ(c.toOther, other.m_delta) << c.name;
    // Turning the wheel must not take the focus away from the window being typed in.
    EXPECT_EQ(typing.m_hWnd, ::GetFocus()) << c.name;
    // Undone within the same pass; a capture left behind would draw the wheel of the following
    // cases to the wrong window.
    if (c.capture) ReleaseCapture();
    if (c.disable) other.EnableWindow(TRUE);
  }
  other.DestroyWindow();
  top.DestroyWindow();
}

TEST(WndMore, ModalDialogsStartCentredOnTheirOwner) {
  CWnd owner;
  // Its centre is at (100 + 600 / 2, 100 + 400 / 2) = (400, 300), the point the dialog is measured
  // against.
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr));
  ZkDlgTemplate t(960, L"Centred", 0, 0, 100, 50);
  t.DefPushButton(L"OK", IDOK, 5, 30, 40, 14);
  AfxRegisterDialog(nullptr, t);
  CDialog dlg(960, &owner);
  CZkUiScript script;
  CRect dr;
  // Runs while the dialog is open, the one moment its rectangle can be read; the returned IDOK
  // then closes it, so DoModal does not wait for a user.
  script.OnDialog([&](CWnd* p) {
    p->GetWindowRect(&dr);
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dr.CenterPoint().x, 400);
  // Halving an odd height may round by one pixel, which the allowance covers.
  EXPECT_NEAR(dr.CenterPoint().y, 300, 1);
  owner.DestroyWindow();
}

}  // namespace

namespace {

class CCtxWnd : public CWnd {
 public:
  std::vector<CPoint> m_at;
  afx_msg void OnContextMenu(CWnd*, CPoint pt) { m_at.push_back(pt); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCtxWnd, CWnd)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

TEST(WndMore, RightClickAsksForTheContextMenuInScreenCoordinates) {
  CCtxWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, L"w", WS_POPUP | WS_VISIBLE, 50, 60, 300, 200, nullptr, nullptr));
  CWnd child;
  ASSERT_TRUE(child.Create(nullptr, L"c", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 60), &top, 1));
  ZkClick(child.m_hWnd, 5, 5, ZkRight);  // the child passes it on to its parent
  ASSERT_EQ(top.m_at.size(), 1u);
  // The popup has no frame, so the offsets simply add up: 50 + 10 + 5 = 65 and 60 + 10 + 5 = 75.
  EXPECT_EQ(top.m_at[0], CPoint(65, 75));
  child.SetFocus();
  ZkPressKey(VK_APPS);
  ASSERT_EQ(top.m_at.size(), 2u);
  // A request from the keyboard has no mouse position; (-1, -1) is how a handler recognises it.
  EXPECT_EQ(top.m_at[1], CPoint(-1, -1));
  top.DestroyWindow();
}

}  // namespace

namespace {

// Records the help requests that reach it; answers them when told to.
class CHelpWnd : public CWnd {
 public:
  bool m_take = true;
  std::vector<HELPINFO> m_asked;
  afx_msg BOOL OnHelpInfo(HELPINFO* p) {
    // The base handler is what passes an unanswered request on; returning FALSE without it would
    // not exercise the chain.
    if (!m_take) return CWnd::OnHelpInfo(p);
    // Copied, since the structure belongs to the sender and need not outlive the call.
    m_asked.push_back(*p);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHelpWnd, CWnd)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

// F1 asks the focus window for help; unanswered, the request goes up to the
// parent of a child and the owner of a top-level window.
TEST(WndMore, F1AsksTheFocusWindowForHelpAndItGoesUpTheChain) {
  CHelpWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  CHelpWnd top;
  // For a popup the window given as parent becomes its owner. That makes the last link of the
  // chain: edit, middle, top, owner.
  ASSERT_TRUE(top.CreateEx(0, nullptr, L"t", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, owner.m_hWnd, nullptr));
  CHelpWnd middle;
  ASSERT_TRUE(middle.Create(nullptr, L"m", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &top, 5));
  CEdit edit;
  // An edit control answers no help request itself, so each case begins by passing one up to
  // middle.
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &middle, 7));
  edit.SetWindowContextHelpId(4711);

  struct Case {
    bool middleTakes, topTakes;
    CHelpWnd* expect;  // the window that answers
  } cases[] = {
      {true, true, &middle},
      {false, true, &top},
      {false, false, &owner},  // a top-level window hands it to its owner
  };
  for (const Case& c : cases) {
    // All three records are emptied, so a request that stops too early or travels too far shows up
    // in this case and not in the next.
    for (CHelpWnd* w : {&owner, &top, &middle}) w->m_asked.clear();
    // The owner's flag is left at its initial true, so the chain has an end that answers.
    middle.m_take = c.middleTakes;
    top.m_take = c.topTakes;
    edit.SetFocus();
    ZkPressKey(VK_F1);
    ZkPumpMessages();
    for (CHelpWnd* w : {&owner, &top, &middle}) {
      if (w != c.expect) {
        EXPECT_TRUE(w->m_asked.empty());
        continue;
      }
      ASSERT_EQ(1u, w->m_asked.size());
      const HELPINFO& hi = w->m_asked[0];
      EXPECT_EQ(sizeof(HELPINFO), hi.cbSize);
      EXPECT_EQ(HELPINFO_WINDOW, hi.iContextType);
      EXPECT_EQ((HANDLE)edit.m_hWnd, hi.hItemHandle);  // the focus window, wherever it is answered
      // Id and help context are those of the edit control, whichever window answers, so the
      // answering window can tell what was asked about.
      EXPECT_EQ(7, hi.iCtrlId);
      EXPECT_EQ(4711u, (DWORD)hi.dwContextId);
    }
  }
  // Other keys ask for nothing.
  middle.m_take = true;
  // With middle answering again, a request made by another key would be recorded there first.
  middle.m_asked.clear();
  ZkPressKey(VK_F2);
  ZkPumpMessages();
  EXPECT_TRUE(middle.m_asked.empty());
  top.DestroyWindow();
  owner.DestroyWindow();
  // Clears the keys and the focus state this test used, as it runs without the fixture that would
  // do so.
  ZkResetInput();
}

}  // namespace

namespace {

TEST(WndMore, ApplicationSettingsGoToTheIniFileOrTheRegistry) {
  const ZkTestFolder temp("zkapp");
  ASSERT_FALSE(temp.path().empty());
  const std::string dir = temp.path();
  // Each byte becomes one wide character, which is right for a path in plain ASCII.
  std::wstring ini = std::wstring(dir.begin(), dir.end()) + L"/app.ini";
  // (the program's own store comes back afterwards)
  ZkScopedEnv store("ZK_REGISTRY_DIR", dir + "/reg");
  {
    // The inner scope ends the application object before the last check, which expects no current
    // application any more.
    CWinApp app(L"ZkTestApp");
    // Points into ini, which is declared outside the scope and so outlives the application object.
    app.m_pszProfileName = ini.c_str();
    EXPECT_TRUE(app.WriteProfileInt(L"Main", L"Count", 7));
    // A character outside ASCII shows that the text survives being written to the file and read
    // back.
    EXPECT_TRUE(app.WriteProfileString(L"Main", L"Name", L"值"));
    EXPECT_EQ(app.GetProfileInt(L"Main", L"Count", 0), 7u);
    EXPECT_EQ(app.GetProfileString(L"Main", L"Name"), L"值");
    EXPECT_EQ(app.GetProfileString(L"Main", L"Missing", L"dflt"), L"dflt");
    EXPECT_EQ(AfxGetApp(), &app);
    // The borrowed pointer is dropped before the switch; after SetRegistryKey the same calls use
    // the registry.
    app.m_pszProfileName = nullptr;
    app.SetRegistryKey(L"Zarnek");
    EXPECT_TRUE(app.WriteProfileInt(L"Win", L"X", 12));
    EXPECT_TRUE(app.WriteProfileString(L"Win", L"T", L"abc"));
    EXPECT_EQ(app.GetProfileInt(L"Win", L"X", 0), 12u);
    EXPECT_EQ(app.GetProfileString(L"Win", L"T"), L"abc");
    // Main/Count was written to the ini file as 7. The default 3 coming back shows that the two
    // stores are not mixed.
    EXPECT_EQ(app.GetProfileInt(L"Main", L"Count", 3), 3u);  // the registry is another store
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
}

}  // namespace

// The class cursor is the class's: set through one window it reaches every
// window of the class; a press in the client area shows it, and a class
// without one leaves the cursor as it is (the window chooses its own).
TEST(WndMore, ClassCursorIsSharedAndShownOverTheClientArea) {
  // Starts out zeroed, so the class has no style, icon or brush and the cursor is the one
  // attribute under test.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"ZkClassCursorProbe";
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND a = CreateWindowExW(0, L"ZkClassCursorProbe", L"a", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, L"ZkClassCursorProbe", L"b", WS_POPUP | WS_VISIBLE, 200, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), cross = LoadCursorW(nullptr, IDC_CROSS);
  EXPECT_EQ((HCURSOR)GetClassLongPtrW(b, GCLP_HCURSOR), arrow);
  // The call returns the value it replaces, here the arrow, and reading the class through b then
  // gives the cross.
  EXPECT_EQ((HCURSOR)SetClassLongPtrW(a, GCLP_HCURSOR, (LONG_PTR)cross), arrow);
  EXPECT_EQ((HCURSOR)GetClassLongPtrW(b, GCLP_HCURSOR), cross);
  // Without a cursor handler of its own the window leaves the choice to DefWindowProcW, which
  // takes the class cursor.
  ZkClick(b, 10, 10);
  EXPECT_EQ(GetCursor(), cross);
  SetClassLongPtrW(a, GCLP_HCURSOR, 0);
  // The cross is still showing from the click before. Setting the arrow first lets the check tell
  // "left as it is" from "class cursor shown again".
  SetCursor(arrow);
  ZkClick(b, 20, 20);
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(GetClassLongPtrW(nullptr, GCLP_HCURSOR), 0u);
  // An index that names no class value changes nothing and returns 0, as does a null window in the
  // line before.
  EXPECT_EQ(SetClassLongW(a, 12345, 1), 0u);
  DestroyWindow(a);
  DestroyWindow(b);
  // Comes after both windows are destroyed, since a class that still has windows cannot be
  // unregistered.
  UnregisterClassW(L"ZkClassCursorProbe", nullptr);
}
