// The clipboard beyond the program: another program taking it tells the
// owner, and what a program promised is still pasted after it ended (a
// desktop's clipboard manager keeping it, as desktops run one).
#include <afxwin.h>
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "clip_text.h"
#include "screen_fixture.h"
#include "x_selection.h"

namespace {

using namespace zkscreen;

// The desktop's clipboard manager in small: it owns CLIPBOARD_MANAGER; asked
// to save the clipboard (SAVE_TARGETS) it reads the text there, answers, and
// from then on owns the clipboard and hands that text out.
class ClipboardManager {
 public:
  ~ClipboardManager() {
    stop_ = true;
    if (t_.joinable()) t_.join();
  }
  bool Start() {
    std::atomic<int> ready{0};
    t_ = std::thread([this, &ready] { Run(ready); });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ready > 0;
  }
  int Saves() const { return saves_; }

 private:
  void Run(std::atomic<int>& ready) {
    Display* d = XOpenDisplay(Server()->Display().c_str());
    if (!d) {
      ready = -1;
      return;
    }
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False), save = XInternAtom(d, "SAVE_TARGETS", False),
         clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False),
         targets = XInternAtom(d, "TARGETS", False), mine = XInternAtom(d, "ZK_SAVED", False);
    XSetSelectionOwner(d, manager, w, CurrentTime);
    XSync(d, False);
    ready = XGetSelectionOwner(d, manager) == w ? 1 : -1;
    XEvent pending{};  // the save request being served
    bool serving = false;
    std::string saved;
    while (!stop_) {
      if (!XPending(d)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest && e.xselectionrequest.selection == manager &&
          e.xselectionrequest.target == save) {
        pending = e;
        XConvertSelection(d, clipboard, utf8, mine, w, e.xselectionrequest.time);
      } else if (e.type == SelectionNotify && e.xselection.property == mine) {
        Atom type;
        int format;
        unsigned long n = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, mine, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &left, &data) ==
                Success &&
            data) {
          saved.assign((const char*)data, n);
          XFree(data);
        }
        // the program's request is answered: its contents are kept
        XEvent r = ZkSelectionReply(pending.xselectionrequest, pending.xselectionrequest.property);
        XSendEvent(d, r.xselection.requestor, False, NoEventMask, &r);
        XSetSelectionOwner(d, clipboard, w, CurrentTime);
        serving = true;
        ++saves_;
      } else if (e.type == SelectionRequest && serving && e.xselectionrequest.selection == clipboard) {
        XSelectionRequestEvent& q = e.xselectionrequest;
        XEvent r = ZkSelectionReply(q, q.property);
        if (q.target == targets) {
          Atom list[] = {targets, utf8};
          XChangeProperty(d, q.requestor, q.property, XA_ATOM, 32, PropModeReplace, (unsigned char*)list, 2);
        } else if (q.target == utf8) {
          XChangeProperty(d, q.requestor, q.property, utf8, 8, PropModeReplace, (const unsigned char*)saved.data(),
                          (int)saved.size());
        } else {
          r.xselection.property = None;
        }
        XSendEvent(d, q.requestor, False, NoEventMask, &r);
      }
      XFlush(d);
    }
    XCloseDisplay(d);
  }
  std::thread t_;
  std::atomic<bool> stop_{false};
  std::atomic<int> saves_{0};
};

struct EndCase {
  const char* mode;  // how the owner ends: with its window, or its window destroyed first
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.mode; }

class DesktopClipboardEnd : public Desktop, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DesktopClipboardEnd, TextAProgramPromisedIsPastedAfterItEnded) {
  ClipboardManager manager;
  ASSERT_TRUE(manager.Start()) << "another clipboard manager runs on the test's own X server";
  const std::string text = "留下的 text kept";
  // run while this program answers the desktop (it may own the clipboard the other one opens)
  std::string said = RunPumping("'" ZK_CLIP_OWNER "' '" + Server()->Display() + "' '" + text + "' " +
                                GetParam().mode + "; echo status $?");
  // its window was asked once for all it promised, and that was enough
  EXPECT_EQ(said, std::string(GetParam().mode) == "destroy" ? "all\nending\nstatus 0\n" : "ending\nall\nstatus 0\n");
  EXPECT_EQ(manager.Saves(), 1);
  EXPECT_EQ(Server()->Run("xclip -o -selection clipboard -t UTF8_STRING"), text);
}

INSTANTIATE_TEST_SUITE_P(Ends, DesktopClipboardEnd, ::testing::Values(EndCase{"end"}, EndCase{"destroy"}));

// A window that owns the clipboard and hears what becomes of it.
class CClipOwner : public CWnd {
 public:
  int destroyed = 0;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_DESTROYCLIPBOARD) ++destroyed;
    return CWnd::WindowProc(m, w, l);
  }
};

TEST_F(Desktop, AnotherProgramTakingTheClipboardTellsItsOwner) {
  CClipOwner w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), L"Clip owner", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
  ASSERT_TRUE(ZkCopyText(w.m_hWnd, L"ours"));
  EXPECT_EQ(RunPumping("xclip -o -selection clipboard"), "ours");
  EXPECT_EQ(w.destroyed, 0);
  // another program copies: our owner hears it without opening the clipboard
  std::string file = Server()->Folder() + "/theirs.txt";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fputs("theirs", f);
    std::fclose(f);
  }
  Server()->Run("xclip -i -selection clipboard -loops 1 '" + file + "' >/dev/null 2>&1 &");
  EXPECT_TRUE(PumpUntil([&] { return w.destroyed > 0; }));
  EXPECT_EQ(w.destroyed, 1);
  EXPECT_EQ(::GetClipboardOwner(), nullptr);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE t = ::GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ((const wchar_t*)GlobalLock(t), L"theirs");
  GlobalUnlock(t);
  ::CloseClipboard();
  EXPECT_EQ(w.destroyed, 1);
  w.DestroyWindow();
}

}  // namespace
