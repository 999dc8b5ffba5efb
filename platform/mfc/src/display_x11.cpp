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

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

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

// The serial of each top-level window's last ConfigureNotify, kept as GDK reads it.
std::unordered_map<Window, unsigned long> g_configures;

GdkFilterReturn OnAnyEvent(GdkXEvent* xe, GdkEvent*, gpointer) {
  const XEvent* e = (const XEvent*)xe;
  if (e->type == ConfigureNotify && e->xconfigure.event == e->xconfigure.window)
    g_configures[e->xconfigure.window] = e->xconfigure.serial;
  else if (e->type == DestroyNotify && e->xdestroywindow.event == e->xdestroywindow.window)
    g_configures.erase(e->xdestroywindow.window);
  return GDK_FILTER_CONTINUE;
}

}  // namespace

unsigned long ZkX11NextRequest() {
  Display* d = XDisplay();
  if (!d) return 0;
  static bool watching = false;
  if (!watching) {
    watching = true;
    gdk_window_add_filter(nullptr, OnAnyEvent, nullptr);
  }
  return NextRequest(d);
}

unsigned long ZkX11ConfigureSerial(GdkWindow* toplevel) {
  if (!XDisplay() || !toplevel || !GDK_IS_X11_WINDOW(toplevel)) return 0;
  auto it = g_configures.find(gdk_x11_window_get_xid(toplevel));
  return it == g_configures.end() ? 0 : it->second;
}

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

// The desktop's session. Everything said with the session manager (libSM
// and libICE) is said on a thread of its own: a manager that is silent,
// stalls in the middle of a message or sends garbage holds that thread
// only, never the windows. A guard cuts the connection of a call that has
// not returned by its deadline; the manager is then left and the program
// goes on outside the session. What the manager asks of the program is
// answered on the program's own thread (ZkX11SessionStep).
using Clock = std::chrono::steady_clock;
const std::chrono::milliseconds kJoinDeadline(2000);   // the manager's answers to our joining
const std::chrono::milliseconds kReadDeadline(2000);   // the rest of a message once it began

enum Reply { kAgree, kKeep, kLeave };

struct Session {
  std::mutex mu;
  std::condition_variable changed;
  bool (*mayEnd)() = nullptr;
  void (*ended)(bool) = nullptr;
  // the manager's words, for the program's thread
  bool interact = false;   // the user may be asked now
  bool die = false;        // the manager tells the program to end
  bool cancelled = false;  // the shutdown was cancelled after the program agreed
  int round = 0;           // each shutdown and each cancel starts a new one
  bool agreed = false;     // the user let this shutdown end the program
  bool answered = false;   // the user kept the program in this shutdown
  // the program's answers, for the session's thread (woken by the pipe)
  std::vector<Reply> replies;
  int wake[2] = {-1, -1};
  bool over = false;       // the session's thread has left the manager
  // the guard: a call that has not returned by the deadline has its connection cut
  bool busy = false, cut = false;
  Clock::time_point deadline;
  int fd = -1;                       // the connection, once it is known
  std::vector<std::string> paths;    // else the connections to these addresses
  long stranger = -1;                // another user found listening at one of them
  bool stepping = false;   // the program's thread only
};
Session* g_session = nullptr;   // for the program's life: its threads may outlive main()

// The session's thread's own: the connection and where it is in the protocol.
struct Link {
  Session* s = nullptr;
  SmcConn smc = nullptr;
  bool saving = false;       // SaveYourselfDone is due
  bool interacting = false;  // InteractDone is due
  std::string fault;         // why the manager is to be left (its error reports)
};
Link* g_link = nullptr;   // the error handlers' way to it: they run on the session's thread only

void Log(const std::string& text) { g_message("%s", text.c_str()); }

void WakeProgram() { g_main_context_wakeup(nullptr); }

// --- the guard --------------------------------------------------------------

// The program's sockets connected to one of the addresses (the manager's, as
// a path or in the abstract namespace).
std::vector<int> ConnectionsTo(const std::vector<std::string>& paths) {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return fds;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const int fd = std::atoi(e->d_name);
    if (fd == dirfd(dir)) continue;
    sockaddr_un peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, (sockaddr*)&peer, &len) != 0 || peer.sun_family != AF_UNIX) continue;
    const size_t at = offsetof(sockaddr_un, sun_path);
    if (len <= at) continue;
    std::string name(peer.sun_path, std::min<size_t>(len - at, sizeof peer.sun_path));
    if (!name.empty() && name[0] == '\0') name.erase(0, 1);
    while (!name.empty() && name.back() == '\0') name.pop_back();
    if (std::find(paths.begin(), paths.end(), name) != paths.end()) fds.push_back(fd);
  }
  closedir(dir);
  return fds;
}

// The user a socket's peer runs as; -1 when the socket does not tell.
long PeerUid(int fd) {
  ucred peer{};
  socklen_t len = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 ? (long)peer.uid : -1;
}

// While the program joins, its connection is not known by number: the guard
// looks at every connection to the manager's addresses, cuts at once one
// whose peer is another user (a listener may have taken an address of the
// user's manager), and all of them at the deadline.
void Guard(Session* s) {
  std::unique_lock<std::mutex> lock(s->mu);
  while (!s->over) {
    if (!s->busy || s->cut) {
      s->changed.wait(lock);
      continue;
    }
    const bool late = Clock::now() >= s->deadline;
    if (s->fd >= 0) {
      if (late) s->cut = true, shutdown(s->fd, SHUT_RDWR);
    } else {
      for (int fd : ConnectionsTo(s->paths)) {
        const long uid = PeerUid(fd);
        if (uid >= 0 && (uid_t)uid != getuid()) s->stranger = uid, s->cut = true;
        if (late || s->cut) shutdown(fd, SHUT_RDWR);
      }
      s->cut = s->cut || late;
    }
    if (!s->cut) s->changed.wait_until(lock, std::min(s->deadline, Clock::now() + std::chrono::milliseconds(20)));
  }
}

void Begin(Session* s, int fd, std::chrono::milliseconds within) {
  std::lock_guard<std::mutex> lock(s->mu);
  s->busy = true;
  s->cut = false;
  s->fd = fd;
  s->deadline = Clock::now() + within;
  s->changed.notify_all();
}

// Whether the guard had to cut the call short.
bool End(Session* s) {
  std::lock_guard<std::mutex> lock(s->mu);
  s->busy = false;
  return s->cut;
}

// --- whose manager ----------------------------------------------------------

// A manager's address in SESSION_MANAGER ("local/host:/tmp/.ICE-unix/99",
// "unix/…", "local/host:@…" in the abstract namespace).
struct Address {
  std::string id, path;
  bool abstract = false;
};

std::string UserOf(uid_t uid) {
  const passwd* pw = getpwuid(uid);
  return pw && pw->pw_name ? std::string(pw->pw_name) : "user " + std::to_string(uid);
}

// Why an address is not the user's own manager by what the file system
// shows; empty when nothing speaks against it.
std::string NotOwnByFile(const std::string& id, Address* a) {
  const size_t slash = id.find('/');
  const std::string transport = id.substr(0, slash);
  if (slash == std::string::npos || (transport != "local" && transport != "unix"))
    return "a network transport, whose owner cannot be told";
  const size_t colon = id.find(':', slash);
  if (colon == std::string::npos) return "no address";
  a->id = id;
  a->path = id.substr(colon + 1);
  a->abstract = !a->path.empty() && a->path[0] == '@';
  if (a->abstract) a->path.erase(0, 1);
  if (a->path.empty() || a->path.size() + 2 > sizeof(sockaddr_un{}.sun_path)) return "no address";
  if (a->abstract) return std::string();   // no file: the peer's credentials tell
  struct stat st{};
  if (lstat(a->path.c_str(), &st) != 0) return "no socket there";
  if (!S_ISSOCK(st.st_mode)) return "not a socket";
  if (st.st_uid != getuid()) return "the socket belongs to " + UserOf(st.st_uid);
  const size_t end = a->path.rfind('/');
  const std::string folder = end == std::string::npos ? "." : end == 0 ? "/" : a->path.substr(0, end);
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "its folder is not a folder";
  if (st.st_uid != getuid() && st.st_uid != 0) return "its folder belongs to " + UserOf(st.st_uid);
  // in a folder others may write to, only the sticky bit keeps them from replacing the socket
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) return "others may replace the socket in its folder";
  return std::string();
}

// --- the manager's words (on the session's thread) --------------------------

void OnInteract(SmcConn, SmPointer data) {
  Link* l = static_cast<Link*>(data);
  l->interacting = true;
  std::lock_guard<std::mutex> lock(l->s->mu);
  l->s->interact = true;
  WakeProgram();
}

void OnSaveYourself(SmcConn smc, SmPointer data, int, Bool shutdown, int interactStyle, Bool) {
  Link* l = static_cast<Link*>(data);
  {
    std::lock_guard<std::mutex> lock(l->s->mu);
    ++l->s->round;
    l->s->agreed = l->s->answered = false;
  }
  l->saving = true;
  // Nothing of the program is kept by the session; only a shutdown that
  // lets us ask the user asks the program's windows. Without that, nothing
  // is agreed: a Die that follows asks as the program's own close would.
  if (shutdown && interactStyle != SmInteractStyleNone &&
      SmcInteractRequest(smc, SmDialogNormal, OnInteract, data))
    return;
  l->saving = false;
  SmcSaveYourselfDone(smc, True);
}

void OnDie(SmcConn, SmPointer data) {
  Link* l = static_cast<Link*>(data);
  std::lock_guard<std::mutex> lock(l->s->mu);
  l->s->die = true;
  WakeProgram();
}

void OnSaveComplete(SmcConn, SmPointer) {}

void OnShutdownCancelled(SmcConn, SmPointer data) {
  Link* l = static_cast<Link*>(data);
  l->interacting = false;   // a question still open no longer speaks for this shutdown
  std::lock_guard<std::mutex> lock(l->s->mu);
  ++l->s->round;
  if (l->s->agreed) l->s->cancelled = true;
  l->s->agreed = l->s->answered = false;
  WakeProgram();
}

// An error the manager reports: logged when the session can go on, else the
// manager is left once the call that met it returns. libICE's and libSM's
// own handlers end the program at a fatal one.
void Reported(const char* kind, int minor, int errorClass, int severity) {
  const std::string what = std::string("an ") + kind + " error of class " + std::to_string(errorClass) +
                           " about minor opcode " + std::to_string(minor);
  if (severity == IceCanContinue) return Log("The session manager reported " + what + ": the session goes on.");
  if (g_link && g_link->fault.empty())
    g_link->fault = "it reported " + what + ", fatal to the " +
                    (severity == IceFatalToProtocol ? "session protocol" : "connection");
}

void OnIceError(IceConn, Bool, int minor, unsigned long, int errorClass, int severity, IcePointer) {
  Reported("ICE", minor, errorClass, severity);
}

void OnSmcError(SmcConn, Bool, int minor, unsigned long, int errorClass, int severity, SmPointer) {
  Reported("XSMP", minor, errorClass, severity);
}

void OnIceIOError(IceConn) {}   // the call that met it returns its failure

void SetProperties(SmcConn smc) {
  char exe[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string program = n > 0 ? std::string(exe, (size_t)n) : std::string("program");
  std::string user = UserOf(getuid());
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

// The connection goes: shut first, so that closing writes nothing and waits for nothing.
void Close(Link& l, bool shut) {
  IceConn ice = SmcGetIceConnection(l.smc);
  if (shut) shutdown(IceConnectionNumber(ice), SHUT_RDWR);
  IceSetShutdownNegotiation(ice, False);
  SmcCloseConnection(l.smc, 0, nullptr);
  l.smc = nullptr;
}

// Joins the manager at one of the addresses and serves the connection until
// either side leaves it.
void Serve(Session* s, const std::vector<Address>& addresses) {
  // a write to a manager that went fails; it never ends the program
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  Link l;
  l.s = s;
  g_link = &l;

  std::string ids;
  std::vector<std::string> paths;
  for (const Address& a : addresses) {
    paths.push_back(a.path);
    ids += (ids.empty() ? "" : ",") + a.id;
  }
  SmcCallbacks calls{};
  calls.save_yourself.callback = OnSaveYourself;
  calls.save_yourself.client_data = &l;
  calls.die.callback = OnDie;
  calls.die.client_data = &l;
  calls.save_complete.callback = OnSaveComplete;
  calls.shutdown_cancelled.callback = OnShutdownCancelled;
  calls.shutdown_cancelled.client_data = &l;
  char* id = nullptr;
  char error[256] = {};
  {
    std::lock_guard<std::mutex> lock(s->mu);
    s->paths = paths;
  }
  Begin(s, -1, kJoinDeadline);
  l.smc = SmcOpenConnection(&ids[0], nullptr, SmProtoMajor, SmProtoMinor,
                            SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                SmcShutdownCancelledProcMask,
                            &calls, nullptr, &id, sizeof error - 1, error);
  const bool late = End(s);
  if (id) free(id);
  long stranger = -1;
  {
    std::lock_guard<std::mutex> lock(s->mu);
    stranger = s->stranger;
  }
  // the connection made is checked as its address was: another user's
  // listener may have taken the address of the user's manager
  bool foreign = stranger >= 0;
  if (l.smc && !foreign) {
    stranger = PeerUid(IceConnectionNumber(SmcGetIceConnection(l.smc)));
    foreign = stranger < 0 || (uid_t)stranger != getuid();
  }
  std::string gone;
  if (foreign) {
    if (l.smc) Close(l, true);
    Log("The session manager at " + ids + " is not the user's own (it runs as " +
        (stranger >= 0 ? UserOf((uid_t)stranger) : std::string("someone unknown")) +
        "): the program stays outside the session.");
  } else if (!l.smc) {
    Log(late ? "The session manager did not answer within 2 s: the program goes on outside the session."
             : std::string("The session manager does not answer (") + error +
                   "): the session's end will not ask about unsaved work.");
  } else if (!l.fault.empty()) {
    gone = l.fault;
  } else {
    Begin(s, IceConnectionNumber(SmcGetIceConnection(l.smc)), kReadDeadline);
    SetProperties(l.smc);
    IceFlush(SmcGetIceConnection(l.smc));
    if (End(s)) gone = "it takes nothing the program says";
  }

  while (l.smc && gone.empty()) {
    IceConn ice = SmcGetIceConnection(l.smc);
    const int fd = IceConnectionNumber(ice);
    pollfd watch[2] = {{fd, POLLIN, 0}, {s->wake[0], POLLIN, 0}};
    if (poll(watch, 2, -1) < 0) continue;
    if (watch[1].revents) {
      char drain[64];
      while (read(s->wake[0], drain, sizeof drain) > 0) {
      }
      std::vector<Reply> replies;
      {
        std::lock_guard<std::mutex> lock(s->mu);
        replies.swap(s->replies);
      }
      bool leave = false;
      Begin(s, fd, kReadDeadline);
      for (Reply r : replies) {
        if (r == kLeave) {
          leave = true;
          break;
        }
        if (l.interacting) SmcInteractDone(l.smc, r == kKeep ? True : False);
        if (l.saving) SmcSaveYourselfDone(l.smc, True);
        l.interacting = l.saving = false;
      }
      IceFlush(ice);
      if (End(s)) gone = "it takes nothing the program says";
      if (leave) {
        Close(l, !gone.empty());
        break;
      }
      if (!gone.empty()) break;
    }
    if (!(watch[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    // a message began: the rest must follow before the deadline
    Begin(s, fd, kReadDeadline);
    const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
    const bool stalled = End(s);
    if (stalled)
      gone = "it stopped in the middle of a message";
    else if (status == IceProcessMessagesConnectionClosed)
      l.smc = nullptr, gone = "it closed the connection";   // libICE freed it
    else if (status == IceProcessMessagesIOError)
      gone = "the connection broke or carried what is no message";
    else if (!l.fault.empty())
      gone = l.fault;
  }
  if (!gone.empty()) {
    if (l.smc) Close(l, true);
    Log("The session manager was left (" + gone + "): the program goes on outside the session.");
  }
  // a SIGPIPE of a failed write is taken here, never left pending
  const timespec now{0, 0};
  while (sigtimedwait(&pipe, nullptr, &now) > 0) {
  }
  g_link = nullptr;
  std::lock_guard<std::mutex> lock(s->mu);
  s->over = true;
  s->changed.notify_all();
}

// The program's answer to the session's thread.
void Answer(Session* s, Reply r) {
  {
    std::lock_guard<std::mutex> lock(s->mu);
    if (s->over) return;
    s->replies.push_back(r);
  }
  const char one = 1;
  if (write(s->wake[1], &one, 1) < 0) {
  }
}

}  // namespace

void ZkX11JoinSession(bool (*mayEnd)(), void (*ended)(bool)) {
  const char* manager = std::getenv("SESSION_MANAGER");
  if (g_session || !manager || !*manager) return;
  // each address the manager names, each checked to be the user's own
  std::vector<Address> addresses;
  std::string refused;
  const std::string list = manager;
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string id = list.substr(at, end - at);
    at = end + 1;
    if (id.empty()) continue;
    Address a;
    const std::string why = NotOwnByFile(id, &a);
    if (why.empty())
      addresses.push_back(a);
    else if (refused.empty())
      refused = id + " (" + why + ")";
  }
  if (addresses.empty()) {
    if (!refused.empty())
      g_message("The session manager at %s is not the user's own: the program stays outside the session.",
                refused.c_str());
    return;
  }
  Session* s = new Session;
  s->mayEnd = mayEnd;
  s->ended = ended;
  if (pipe2(s->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    delete s;
    return;
  }
  g_session = s;
  // the handlers are the program's before anything is said
  IceSetIOErrorHandler(OnIceIOError);
  IceSetErrorHandler(OnIceError);
  SmcSetErrorHandler(OnSmcError);
  std::thread(Guard, s).detach();
  std::thread(Serve, s, std::move(addresses)).detach();
}

void ZkX11SessionStep() {
  Session* s = g_session;
  if (!s || s->stepping) return;
  s->stepping = true;
  bool interact = false;
  int round = 0;
  {
    std::lock_guard<std::mutex> lock(s->mu);
    std::swap(interact, s->interact);
    round = s->round;
  }
  if (interact) {
    const bool mayEnd = s->mayEnd();
    {
      std::lock_guard<std::mutex> lock(s->mu);
      if (s->round == round) s->agreed = mayEnd, s->answered = !mayEnd;
    }
    Answer(s, mayEnd ? kAgree : kKeep);
  }
  bool cancelled = false, die = false, agreed = false, answered = false;
  {
    std::lock_guard<std::mutex> lock(s->mu);
    std::swap(cancelled, s->cancelled);
    std::swap(die, s->die);
    agreed = s->agreed;
    answered = s->answered;
  }
  if (cancelled) s->ended(false);
  if (die) {
    // Only what the user agreed to ends the program: a Die the user has not
    // agreed to asks as the program's close would, unless the user kept the
    // program at this shutdown's question already.
    if (agreed || (!answered && s->mayEnd())) {
      Answer(s, kLeave);
      {
        // the manager hears the program leave before the program ends
        std::unique_lock<std::mutex> lock(s->mu);
        s->changed.wait_for(lock, std::chrono::seconds(1), [s] { return s->over; });
      }
      s->ended(true);
    } else {
      {
        std::lock_guard<std::mutex> lock(s->mu);
        s->answered = true;   // asked again at the next shutdown, not at each Die
      }
      g_message("The session manager told the program to end; it stays with unsaved work.");
    }
  }
  s->stepping = false;
  // the program's wait that follows looks at what this changed (a main window gone)
  g_main_context_wakeup(nullptr);
}
