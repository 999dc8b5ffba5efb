// Another program on the desktop's clipboard, in plain Xlib: it owns the
// clipboard of $DISPLAY with the contents given and notes each type a paste
// asks it for. Arguments: a log file, then pairs of type and file of bytes.
// The log gets "ready" once it owns the clipboard, then one line per type
// asked for. It ends when another program takes the clipboard.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../screen/x_selection.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2) return 2;
  Display* d = XOpenDisplay(nullptr);
  FILE* log = std::fopen(argv[1], "a");
  if (!d || !log) return 3;
  std::setvbuf(log, nullptr, _IOLBF, 0);
  std::vector<std::pair<Atom, std::string>> offers;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::ifstream in(argv[i + 1], std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    offers.emplace_back(XInternAtom(d, argv[i], False), s.str());
  }
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False);
  // what one request may carry (this helper sends no data in increments)
  const long most = (XExtendedMaxRequestSize(d) ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d)) * 4 - 1024;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  if (XGetSelectionOwner(d, clipboard) != w) return 4;
  std::fprintf(log, "ready\n");
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionClear) break;
    if (e.type != SelectionRequest) continue;
    XSelectionRequestEvent& q = e.xselectionrequest;
    char* name = XGetAtomName(d, q.target);
    std::fprintf(log, "%s\n", name ? name : "?");
    if (name) XFree(name);
    XEvent r = ZkSelectionReply(q, None);
    const Atom property = q.property != None ? q.property : q.target;
    if (q.target == targets) {
      std::vector<Atom> list{targets};
      for (auto& o : offers) list.push_back(o.first);
      XChangeProperty(d, q.requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char*)list.data(),
                      (int)list.size());
      r.xselection.property = property;
    } else {
      for (auto& o : offers)
        if (o.first == q.target && (long)o.second.size() <= most) {
          XChangeProperty(d, q.requestor, property, q.target, 8, PropModeReplace,
                          (const unsigned char*)o.second.data(), (int)o.second.size());
          r.xselection.property = property;
          break;
        }
    }
    XSendEvent(d, q.requestor, False, NoEventMask, &r);
    XFlush(d);
  }
  XCloseDisplay(d);
  return 0;
}
