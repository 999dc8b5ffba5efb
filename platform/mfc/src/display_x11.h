#pragma once
// What the X11 desktop tells of other programs, read apart from the driver's
// GTK code (Xlib's names clash with the window layer's). Nothing off X11.

// The program holding the desktop's keyboard: its process id, which on Linux
// is the id of its first thread, the one that owns its windows; 0 when the
// desktop does not say which window has the keyboard, when that window names
// no process, or when the process runs on another machine.
unsigned long ZkX11KeyboardProgram();

typedef struct _GdkWindow GdkWindow;

// Request serials, by which an answer of the desktop is told from one sent
// before the server took a request of ours (all 0 off X11). The serial the
// program's next request will have:
unsigned long ZkX11NextRequest();
// The serial of the last ConfigureNotify of a top-level window: the last
// request of ours the server had taken when it sent it. GDK translates one
// event at a time, so in the window's configure handler it is that event's.
unsigned long ZkX11ConfigureSerial(GdkWindow* toplevel);
// Serial a came before serial b (as the server counts, wrapping); an unknown
// one (0) never does.
inline bool ZkX11SerialBefore(unsigned long a, unsigned long b) { return a && b && (long)(a - b) < 0; }

// Calls changed() each time the window manager names another active window.
void ZkX11WatchActiveWindow(void (*changed)());

// Joins the desktop's session when a session manager is named
// (SESSION_MANAGER, XSMP; on X11 and Wayland alike), so that the session's
// end asks the program as its user's own close would. Only a manager of the
// user's own is joined (its socket file and folder, the peer's credentials);
// the joining and every word with the manager run on a thread of their own
// and never hold the program: a manager that does not answer within 2 s,
// stalls in a message, sends garbage or reports a fatal error is left with
// a line in the log, and the program goes on outside the session. At a
// shutdown that lets programs ask their user, mayEnd() answers whether the
// program lets the session end (false cancels the shutdown); the manager's
// Die ends the program (ended(true)) only when the user agreed at that
// question, or else when mayEnd() then agrees (it asks as the program's
// close does); ended(false) tells it the shutdown was cancelled after it had
// agreed. Nothing happens without a session manager.
void ZkX11JoinSession(bool (*mayEnd)(), void (*ended)(bool));
// Runs what the session manager asked for since the last call; called from
// the program's own message loop, never inside the desktop's event dispatch
// (the questions run loops of their own).
void ZkX11SessionStep();
