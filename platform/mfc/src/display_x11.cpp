// X11's answers the display driver needs beyond GTK's own: which program has
// the keyboard (the window manager's active window, else the input focus,
// and the process id the window carries); the desktop's session (XSMP).
#include "display_x11.h"

#include <X11/SM/SMlib.h>
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

Display* XDisplay() {
  GdkDisplay* d = gdk_display_get_default();
  return d && GDK_IS_X11_DISPLAY(d) ? GDK_DISPLAY_XDISPLAY(d) : nullptr;
}

// The first item of a window's property of a type: a number, or the text.
bool Property(Display* d, Window w, const char* name, Atom type, unsigned long* number, std::string* text) {
  Atom actual = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 256, False, type, &actual, &format, &items, &after,
                         &data) != Success)
    return false;
  bool ok = data && actual == type && items > 0;
  if (ok && number) ok = format == 32, *number = ok ? ((unsigned long*)data)[0] : 0;
  if (ok && text) ok = format == 8, *text = ok ? std::string((const char*)data, items) : std::string();
  if (data) XFree(data);
  return ok;
}

unsigned long Program(Display* d) {
  const Window root = DefaultRootWindow(d);
  unsigned long active = 0;
  Window w = None;
  if (Property(d, root, "_NET_ACTIVE_WINDOW", XA_WINDOW, &active, nullptr) && active) {
    w = (Window)active;
  } else {
    int revert = 0;
    XGetInputFocus(d, &w, &revert);
  }
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  // the keyboard may be on a window inside the program's top-level one
  for (int depth = 0; w != None && w != PointerRoot && w != root && depth < 64; ++depth) {
    unsigned long pid = 0;
    if (Property(d, w, "_NET_WM_PID", XA_CARDINAL, &pid, nullptr)) {
      std::string machine;
      // a process id means something on its own machine only
      if (!Property(d, w, "WM_CLIENT_MACHINE", XA_STRING, nullptr, &machine)) return 0;
      while (!machine.empty() && machine.back() == '\0') machine.pop_back();
      return machine == host ? pid : 0;
    }
    Window r = None, parent = None, *kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &r, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    w = parent;
  }
  return 0;
}

void (*g_changed)() = nullptr;

GdkFilterReturn OnRootEvent(GdkXEvent* xe, GdkEvent*, gpointer) {
  XEvent* e = (XEvent*)xe;
  if (e->type == PropertyNotify && g_changed &&
      e->xproperty.atom == XInternAtom(e->xproperty.display, "_NET_ACTIVE_WINDOW", True))
    g_changed();
  return GDK_FILTER_CONTINUE;
}

}  // namespace

unsigned long ZkX11KeyboardProgram() {
  Display* d = XDisplay();
  if (!d) return 0;
  // the window may be gone by the time it is asked about
  GdkDisplay* gd = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gd);
  unsigned long pid = Program(d);
  if (gdk_x11_display_error_trap_pop(gd)) pid = 0;
  return pid;
}

void ZkX11WatchActiveWindow(void (*changed)()) {
  if (!XDisplay() || g_changed) return;
  g_changed = changed;
  GdkWindow* root = gdk_get_default_root_window();
  gdk_window_set_events(root, (GdkEventMask)(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, OnRootEvent, nullptr);
}

namespace {

// The session manager's connection and what it asked that is not done yet.
struct Session {
  SmcConn smc = nullptr;
  guint watch = 0;
  bool (*mayEnd)() = nullptr;
  void (*ended)(bool) = nullptr;
  bool interact = false;   // the user may be asked now
  bool agreed = false;     // told the manager the session may end
  bool die = false;        // the session ends
  bool cancelled = false;  // the shutdown was cancelled after we agreed
  bool stepping = false;
};
Session g_session;

void Leave() {
  if (g_session.watch) g_source_remove(g_session.watch);
  g_session.watch = 0;
  if (g_session.smc) SmcCloseConnection(g_session.smc, 0, nullptr);
  g_session.smc = nullptr;
}

void OnInteract(SmcConn, SmPointer) { g_session.interact = true; }

void OnSaveYourself(SmcConn smc, SmPointer, int, Bool shutdown, int interactStyle, Bool) {
  // Nothing of the program is kept by the session; only a shutdown that
  // lets us ask the user asks the program's windows.
  if (shutdown && interactStyle != SmInteractStyleNone && g_session.mayEnd &&
      SmcInteractRequest(smc, SmDialogNormal, OnInteract, nullptr))
    return;
  g_session.agreed = shutdown;
  SmcSaveYourselfDone(smc, True);
}

void OnDie(SmcConn, SmPointer) { g_session.die = true; }
void OnSaveComplete(SmcConn, SmPointer) {}
void OnShutdownCancelled(SmcConn, SmPointer) {
  if (g_session.agreed) g_session.cancelled = true;
  g_session.agreed = false;
}

gboolean OnIce(int, GIOCondition, gpointer) {
  if (!g_session.smc) return G_SOURCE_REMOVE;
  IceConn ice = SmcGetIceConnection(g_session.smc);
  if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
    // the manager went: the session goes on without us
    g_session.watch = 0;
    SmcCloseConnection(g_session.smc, 0, nullptr);
    g_session.smc = nullptr;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void SetProperties(SmcConn smc) {
  char exe[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string program = n > 0 ? std::string(exe, (size_t)n) : std::string("program");
  const passwd* pw = getpwuid(getuid());
  std::string user = pw && pw->pw_name ? pw->pw_name : std::to_string(getuid());
  char never = SmRestartNever;
  SmPropValue programValue{(int)program.size(), (SmPointer)program.data()};
  SmPropValue userValue{(int)user.size(), (SmPointer)user.data()};
  SmPropValue styleValue{1, &never};
  SmProp programProp{(char*)SmProgram, (char*)SmARRAY8, 1, &programValue};
  SmProp userProp{(char*)SmUserID, (char*)SmARRAY8, 1, &userValue};
  SmProp styleProp{(char*)SmRestartStyleHint, (char*)SmCARD8, 1, &styleValue};
  SmProp restartProp{(char*)SmRestartCommand, (char*)SmLISTofARRAY8, 1, &programValue};
  SmProp cloneProp{(char*)SmCloneCommand, (char*)SmLISTofARRAY8, 1, &programValue};
  SmProp* props[] = {&programProp, &userProp, &styleProp, &restartProp, &cloneProp};
  SmcSetProperties(smc, 5, props);
}

}  // namespace

void ZkX11JoinSession(bool (*mayEnd)(), void (*ended)(bool)) {
  const char* manager = std::getenv("SESSION_MANAGER");
  if (g_session.smc || !manager || !*manager) return;
  g_session.mayEnd = mayEnd;
  g_session.ended = ended;
  // a manager that goes ends its connection, never the program (libICE's own handler exits)
  IceSetIOErrorHandler([](IceConn) {});
  SmcCallbacks calls{};
  calls.save_yourself.callback = OnSaveYourself;
  calls.die.callback = OnDie;
  calls.save_complete.callback = OnSaveComplete;
  calls.shutdown_cancelled.callback = OnShutdownCancelled;
  char* id = nullptr;
  char error[256] = {};
  SmcConn smc = SmcOpenConnection(nullptr, nullptr, SmProtoMajor, SmProtoMinor,
                                  SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                      SmcShutdownCancelledProcMask,
                                  &calls, nullptr, &id, sizeof error - 1, error);
  if (id) free(id);
  if (!smc) {
    g_message("The session manager does not answer (%s): the session's end will not ask about unsaved work.", error);
    return;
  }
  g_session.smc = smc;
  SetProperties(smc);
  g_session.watch = g_unix_fd_add(IceConnectionNumber(SmcGetIceConnection(smc)), G_IO_IN, OnIce, nullptr);
}

void ZkX11SessionStep() {
  Session& s = g_session;
  if (s.stepping || !(s.interact || s.die || s.cancelled)) return;
  s.stepping = true;
  if (s.interact && s.smc) {
    s.interact = false;
    const bool mayEnd = s.mayEnd();
    if (s.smc) {
      SmcInteractDone(s.smc, mayEnd ? False : True);
      s.agreed = mayEnd;
      SmcSaveYourselfDone(s.smc, True);
      IceFlush(SmcGetIceConnection(s.smc));
    }
  }
  if (s.cancelled) {
    s.cancelled = false;
    s.ended(false);
  }
  if (s.die) {
    s.die = false;
    Leave();
    s.ended(true);
  }
  s.stepping = false;
  // the program's wait that follows looks at what this changed (a main window gone)
  g_main_context_wakeup(nullptr);
}
