#pragma once
// What a WM_DROPFILES brings: the files and the drop's point. The block is freed.
#include <afxwin.h>
#include <shellapi.h>

#include <string>
#include <vector>

struct DroppedFiles {
  std::vector<std::wstring> files;
  POINT at{0, 0};
  BOOL client = FALSE;  // the point is in the client area
};

inline DroppedFiles TakeDroppedFiles(HDROP h) {
  DroppedFiles d;
  for (UINT i = 0, n = DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0); i < n; ++i) {
    wchar_t path[MAX_PATH];
    DragQueryFileW(h, i, path, MAX_PATH);
    d.files.push_back(path);
  }
  d.client = DragQueryPoint(h, &d.at);
  DragFinish(h);
  return d;
}

// A window of the given kind keeping what the last WM_DROPFILES brought.
template <class Base>
class DropFilesTaker : public Base {
 public:
  std::vector<std::wstring> m_files;
  CPoint m_at;
  BOOL m_client = FALSE;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_DROPFILES) {
      DroppedFiles d = TakeDroppedFiles((HDROP)w);
      m_files = d.files;
      m_at = d.at;
      m_client = d.client;
      return 0;
    }
    return Base::WindowProc(m, w, l);
  }
};

// Another program's window (dark red) dragging files as a URI list, as a file manager offers them.
const char kFileSource[] = R"(
import sys, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, Gdk, GLib
css = Gtk.CssProvider(); css.load_from_data(b'window, eventbox { background: #c80000; }')
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, 800)
files = sys.argv[1:]
w = Gtk.Window(title='Files source')
box = Gtk.EventBox()
w.add(box)
w.set_default_size(160, 160)
w.move(800, 100)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new('text/uri-list', 0, 0)], Gdk.DragAction.COPY)
box.connect('drag-data-get', lambda wid, ctx, sd, info, t: sd.set_uris([GLib.filename_to_uri(f, None) for f in files]))
GLib.timeout_add_seconds(60, Gtk.main_quit)
w.show_all()
Gtk.main()
)";
