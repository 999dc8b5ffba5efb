#pragma once
// What a user does at an X server, needing only X: waits for windows, gives
// them the focus, types into the desktop's file chooser until it took the
// keys. The server is the test program's own, or the one a test names
// (UseXServer) when it starts servers of its own.
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "xserver.h"

namespace zkscreen {

inline ZkXServer*& NamedXServer() {
  static ZkXServer* x = nullptr;
  return x;
}
inline ZkXServer* (*&ProgramServer())() {
  static ZkXServer* (*f)() = nullptr;
  return f;
}
// The server the helpers below act on.
inline ZkXServer* UserServer() { return NamedXServer() ? NamedXServer() : ProgramServer() ? ProgramServer()() : nullptr; }
// Names the server of a test that starts its own; null gives back the program's.
inline void UseXServer(ZkXServer* x) { NamedXServer() = x; }

// The X window of a title, "" while none shows.
inline std::string XWindowOf(const std::string& title) {
  std::string out = UserServer()->Run("xdotool search --onlyvisible --name '^" + title + "$'");
  return out.substr(0, out.find('\n'));
}

// The flag a thread acting as the user watches: set once the test has its
// answer, after which the thread waits for nothing more (the windows the
// test's thread shows stay on the screen until it pumps again).
inline const std::atomic<bool>*& UserStop() {
  static thread_local const std::atomic<bool>* stop = nullptr;
  return stop;
}
inline bool Stopped() { return UserStop() && UserStop()->load(); }

// Waits, off the window layer's thread, until done answers true or the time
// runs out; generous by default, as a loaded server may take many seconds.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (Stopped() || std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

// Waits, off the window layer's thread, until a window shows.
inline std::string AwaitXWindow(const std::string& title) {
  std::string id;
  WaitUntil([&] { return !(id = XWindowOf(title)).empty(); });
  return id;
}

// Gives an X window the keyboard focus (with the pointer on it), off the
// window layer's thread; whether the server says it has it.
inline bool FocusXWindow(const std::string& xid) {
  UserServer()->Run("xdotool mousemove --window " + xid + " 5 5");
  return WaitUntil([&] {
    UserServer()->Run("xdotool windowfocus " + xid);
    std::string f = UserServer()->Run("xdotool getwindowfocus");
    return f.substr(0, f.find('\n')) == xid;
  });
}

// Gives the characters of a text that the server's keyboard map lacks keys
// of their own, for good. xdotool binds such a character to a spare key only
// while it types it: a busy program that reads the map after it was undone
// gets no character (a Chinese letter went missing from typed paths).
inline void KeepCharactersOnKeys(const std::string& utf8) {
  std::vector<KeySym> syms;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = (unsigned char)utf8[i];
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (!more || i + more >= utf8.size()) {  // ASCII, or a sequence cut short
      i += 1;
      continue;
    }
    unsigned cp = c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) cp = (cp << 6) | ((unsigned char)utf8[i + k] & 0x3F);
    i += more + 1;
    syms.push_back(cp < 0x100 ? (KeySym)cp : (KeySym)(0x1000000 | cp));
  }
  if (syms.empty()) return;
  Display* d = XOpenDisplay(UserServer()->Display().c_str());
  if (!d) return;
  int lo = 0, hi = 0, per = 0;
  XDisplayKeycodes(d, &lo, &hi);
  KeySym* map = XGetKeyboardMapping(d, (KeyCode)lo, hi - lo + 1, &per);
  auto has = [&](KeySym s) {
    for (int j = 0; j < (hi - lo + 1) * per; ++j)
      if (map[j] == s) return true;
    return false;
  };
  for (KeySym s : syms) {
    if (!map || has(s)) continue;
    for (int kc = hi; kc >= lo; --kc) {  // spare key codes lie at the top
      KeySym* row = map + (size_t)(kc - lo) * per;
      if (std::any_of(row, row + per, [](KeySym k) { return k != NoSymbol; })) continue;
      KeySym pair[2] = {s, s};
      XChangeKeyboardMapping(d, kc, 2, pair, 1);
      row[0] = s;
      break;
    }
  }
  XSync(d, False);
  if (map) XFree(map);
  XCloseDisplay(d);
}

// A user at the desktop: waits for the window of a title, gives it the
// focus, acts on it, and closes it through the window manager's close button
// when the question was not answered in time, so that a failing test still
// ends. The times are generous: a loaded server may take many seconds.
class User {
 public:
  User(const std::string& title, std::function<void(const std::string& xid)> act) {
    m_thread = std::thread([this, title, act] {
      UserStop() = &m_done;
      std::string xid = AwaitXWindow(title);
      if (xid.empty()) return;
      FocusXWindow(xid);
      act(xid);
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!m_done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      for (int i = 0; i < 5 && !m_done; ++i) {
        std::string still = XWindowOf(title);
        if (still.empty()) break;
        Close(still);
        // a box that cannot be closed takes its default button
        if (i > 0) UserServer()->Run("xdotool windowfocus --sync " + still + " key Return");
        for (int j = 0; j < 40 && !m_done; ++j) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    });
  }
  ~User() { Done(); }
  void Done() {
    m_done = true;
    if (m_thread.joinable()) m_thread.join();
  }

  static void Close(const std::string& xid) {
    Display* d = XOpenDisplay(UserServer()->Display().c_str());
    if (!d) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = (Window)std::stoul(xid);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
  }

 private:
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

// A private folder for the files the dialogs choose.
struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/zkdlgXXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string File(const std::string& name, const std::string& text) const {
    std::string p = path + "/" + name;
    std::ofstream(p) << text;
    return p;
  }
};

inline bool Showing(const std::string& xid) {
  std::string all = UserServer()->Run("xdotool search --onlyvisible --name '.'");
  return ("\n" + all).find("\n" + xid + "\n") != std::string::npos;
}

// A window of the title other than xid, "" while none shows: the question a
// dialog asks in a box of its own title.
inline std::string OtherXWindowOf(const std::string& title, const std::string& xid) {
  std::string all = UserServer()->Run("xdotool search --onlyvisible --name '^" + title + "$'");
  for (size_t s = 0, e; s < all.size(); s = e + 1) {
    e = all.find('\n', s);
    if (e == std::string::npos) e = all.size();
    if (e > s && all.compare(s, e - s, xid) != 0) return all.substr(s, e - s);
  }
  return "";
}

// Presses a key that closes window xid, with the focus on it, until the
// window goes: a window the server has just shown may miss its first keys.
inline bool KeyUntilGone(const std::string& xid, const std::string& key) {
  for (int attempt = 0; attempt < 3 && !Stopped(); ++attempt) {
    if (!Showing(xid)) return true;
    FocusXWindow(xid);
    UserServer()->Run("xdotool key " + key);
    if (WaitUntil([&] { return !Showing(xid); }, 15000)) return true;
  }
  return false;
}

// The text of the entry that has the focus, read as the selection it owns
// once all of it is selected; "" while the entry has not got the keys yet.
inline std::string FocusedEntryText(int ms = 10000) {
  // a selection of our own first, so that an earlier owner's text is not taken for it
  std::string none = UserServer()->Folder() + "/none";
  std::ofstream(none) << "zk-none";
  UserServer()->Run("timeout 60 xclip -i -selection primary -loops 1 '" + none + "' >/dev/null 2>&1 &");
  WaitUntil([] { return UserServer()->Run("timeout 10 xclip -o -selection primary") == "zk-none"; }, 5000);
  UserServer()->Run("xdotool key ctrl+a");
  std::string text;
  WaitUntil([&] {
    text = UserServer()->Run("timeout 10 xclip -o -selection primary");
    return text != "zk-none" && !text.empty();
  }, ms);
  return text == "zk-none" ? std::string() : text;
}

using Deadline = std::chrono::steady_clock::time_point;
inline Deadline SecondsFromNow(int s) { return std::chrono::steady_clock::now() + std::chrono::seconds(s); }
inline int MsLeft(Deadline end) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
  return ms > 0 ? (int)ms : 0;
}

// Types text into the entry that has the focus in window xid (after ctrl+l,
// which shows and focuses a chooser's location entry, when asked) until the
// entry shows it or the time runs out: keys that did not reach the entry
// are typed again. A completion the chooser adds after the
// text counts as shown. *shown gets what the entry showed last.
inline bool TypeIntoEntry(const std::string& xid, const std::string& text, bool location, std::string* shown = nullptr,
                          Deadline end = SecondsFromNow(60)) {
  bool focusEntry = location;
  std::string last;
  while (MsLeft(end) > 0 && !Stopped() && Showing(xid)) {
    FocusXWindow(xid);
    // ctrl+l hides a location entry that has the focus: pressed only while no entry answered
    if (focusEntry) UserServer()->Run("xdotool key ctrl+l");
    UserServer()->Run("xdotool key ctrl+a");
    KeepCharactersOnKeys(text);
    UserServer()->Run("xdotool type --delay 30 '" + text + "'");
    // a busy chooser takes the keys late but in order (the path typed into
    // its location entry has it read that folder): typed again only when
    // the keys did not show in a good while
    last = FocusedEntryText(std::min(30000, std::max(MsLeft(end), 1000)));
    if (last.compare(0, text.size(), text) == 0) break;
    focusEntry = location && last.empty();
  }
  if (shown) *shown = last;
  return last.compare(0, text.size(), text) == 0;
}

// Types a full path into the chooser of window xid (in its location entry
// unless saving, where the name entry has the focus) and presses Enter,
// until the chooser answers: it goes, or a window of its title asks a
// question. When the chooser took the keys after the Enter and still shows
// the path, its completion list had the Enter, which is pressed again.
// "" once the chooser answered; else, after a minute, what it showed, and
// the chooser is closed so that the test goes on to say so.
inline std::string TypePath(const std::string& xid, const std::string& path, bool save = false) {
  const Deadline end = SecondsFromNow(60);
  std::string title = UserServer()->Run("xdotool getwindowname " + xid);
  title = title.substr(0, title.find('\n'));
  auto answered = [&] { return Stopped() || !Showing(xid) || !OtherXWindowOf(title, xid).empty(); };
  std::string shown;
  bool typed = TypeIntoEntry(xid, path, !save, &shown, end);
  while (typed && MsLeft(end) > 0 && !answered()) {
    UserServer()->Run("xdotool key Return");
    if (WaitUntil(answered, std::min(2000, MsLeft(end)))) return "";
    shown = FocusedEntryText(std::min(30000, std::max(MsLeft(end), 1000)));
    if (answered()) return "";
    if (shown.compare(0, path.size(), path) != 0) typed = TypeIntoEntry(xid, path, false, &shown, end);
  }
  if (answered()) return "";
  User::Close(xid);
  return std::string("the chooser \"") + title + "\" " +
         (typed ? "showed the path typed but did not take Enter" : "never showed the path typed") +
         " within 60 s; its entry had \"" + shown + "\" for \"" + path + "\"";
}

}  // namespace zkscreen
