// X11's answers the display driver needs beyond GTK's own: which program has
// the keyboard (the window manager's active window, else the input focus,
// and the process id the window carries).
#include "display_x11.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <unistd.h>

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
