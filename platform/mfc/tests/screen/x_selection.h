#pragma once
// What a clipboard owner in plain Xlib answers a request with: the
// notification of the request's own target, its property given (None: refused).
#include <X11/Xlib.h>

inline XEvent ZkSelectionReply(const XSelectionRequestEvent& q, Atom property) {
  XEvent r{};
  r.xselection.type = SelectionNotify;
  r.xselection.requestor = q.requestor;
  r.xselection.selection = q.selection;
  r.xselection.target = q.target;
  r.xselection.time = q.time;
  r.xselection.property = property;
  return r;
}
