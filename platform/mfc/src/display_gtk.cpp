// The desktop's display driver, on GTK 3 (X11 and Wayland): each visible
// top-level window of the model is one desktop window, shown from the
// window's kept surface (where its windows paint), copied only where it was
// damaged, with the caret drawn over it. The user's mouse, keys and input
// method come back as the model's input; the window manager's moves, sizes,
// closes and focus changes as the messages Windows sends. GTK appears in no
// other file.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include <afxwin.h>
#include <ole2.h>
#include <zkdesktopclip.h>

#include "display_x11.h"
#include "wnddisplay.h"
#include "zkkeys.h"

namespace {

std::string Utf8(const std::wstring& s) { return ZkToUtf8(s); }
std::wstring Wide(const char* s) { return s ? ZkFromUtf8(s) : std::wstring(); }

// A top-level window of the model: what the model wants shown of it (the
// values it last told), what the desktop was asked (with the request's
// serial) and what the desktop last said; once shown, its GTK window and
// widgets. The desktop's answers are only noted as they come: the model
// takes them at its next look (TakeChange).
struct DesktopWindow {
  HWND h = nullptr;
  ZkShownWindow want;
  bool gone = false;    // destroyed in the model: its desktop window goes at the next look
  bool raise = false;   // raised in the model since last shown
  GtkWidget* win = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* layer = nullptr;  // holds the area and, above it, hosted widgets
  GtkIMContext* im = nullptr;
  GtkWidget* bar = nullptr;  // the menu bar, when the window has one
  HMENU menu = nullptr;
  // what the desktop has
  RECT asked{0, 0, 0, 0};       // the window rectangle last asked of the desktop
  unsigned long askSerial = 0;  // that request's serial (0: unknown, as off X11)
  RECT told{0, 0, 0, 0};        // the window rectangle the desktop last said it has
  bool toldLast = false;        // it said that after the last ask: it has told, else it is getting asked
  // heard from the desktop since the model's last look
  bool heardPlace = false;        // a configure or a new size of the drawing area
  unsigned long heardSerial = 0;  // the serial of the last configure
  guint heardState = 0;           // the window states (GdkWindowState) that changed
  bool closeHeard = false;        // its close button was pressed
  HWND iconifiedFrom = nullptr;   // the window with the keyboard when the desktop last iconified it
  RECT inset{0, 0, 0, 0};   // the model's frame and caption, drawn by the window manager instead
  int minWidth = 0, minHeight = 0;  // the smallest size told the window manager, in GTK units
  std::wstring title;
  HWND owner = nullptr;
  bool shown = false;
  bool modal = false;
  bool topmost = false;
  bool iconic = false;  // minimised
  bool zoomed = false;  // maximised
  bool active = false;
  bool popup = false;  // placed by us (menus, drop lists, tips), no window manager's frame
  HWND over = nullptr;  // drawn over this owner's desktop window, without one of its own (DrawOver)
  POINT relAt{0, 0};    // a pop-up placed relative to a window (PlaceRelative): its place on that window's drawing area, GTK units
  HWND relTo = nullptr;  // that window
  bool aside = false;   // a pop-up unmapped while a menu is up (MenusUp)
  std::wstring preedit;  // the input method's text being composed, shown at the caret
  double wheel[2] = {0, 0};  // smooth scrolling not yet a whole notch (vertical, horizontal)
};

// what drags carry
enum : guint { kText = 1, kUris = 3 };

// Files of this machine among addresses (others are no files to the suite),
// and back. An address naming another host is refused, never read as a local path.
bool ThisHost(const gchar* host) {
  if (!host || !*host || g_ascii_strcasecmp(host, "localhost") == 0) return true;
  return g_ascii_strcasecmp(host, g_get_host_name()) == 0;
}

std::vector<std::wstring> FilesOfUris(gchar** uris) {
  std::vector<std::wstring> files;
  for (gchar** u = uris; u && *u; ++u) {
    gchar* host = nullptr;
    if (gchar* path = g_filename_from_uri(*u, &host, nullptr)) {
      if (ThisHost(host)) files.push_back(Wide(path));
      g_free(path);
    }
    g_free(host);
  }
  g_strfreev(uris);
  return files;
}

std::vector<std::string> UrisOfFiles(const std::vector<std::wstring>& files) {
  std::vector<std::string> uris;
  for (const auto& f : files)
    if (gchar* u = g_filename_to_uri(Utf8(f).c_str(), nullptr, nullptr)) {
      uris.push_back(u);
      g_free(u);
    }
  return uris;
}

void SetUris(GtkSelectionData* sd, const std::vector<std::string>& uris) {
  std::vector<gchar*> list;
  for (auto& u : uris) list.push_back((gchar*)u.c_str());
  list.push_back(nullptr);
  gtk_selection_data_set_uris(sd, list.data());
}

class GtkDisplay;
GtkDisplay* g_gtkDisplay = nullptr;

// The part of a desktop window being drawn now. What the windows painting
// into it damage there is drawn by this pass already: a window that redraws
// others as it paints (a tab view its tabs' views, which lie over it) would
// otherwise have the desktop draw again without end.
struct Drawing {
  GtkWidget* area = nullptr;
  GdkRectangle clip{0, 0, 0, 0};
} g_drawing;

// The monitor's scale factor: the model's windows live in the screen's own
// pixels (as a program aware of the screen's resolution does), GTK places
// and sizes in its units, that many pixels each.
int g_scale = 1;
int GtkUnits(int v) { return v >= 0 ? v / g_scale : -((-v + g_scale - 1) / g_scale); }  // rounded down
int GtkUnitsUp(int v) { return -GtkUnits(-v); }  // rounded up
int ModelPixels(int v) { return v * g_scale; }

// The one conversion between the model's screen and a desktop window: the
// window's drawing area begins at the model's client area (the window
// manager draws the frame and caption, GTK the menu bar), and GTK measures
// it in its units.
POINT ClientOrigin(HWND h) {
  POINT p{0, 0};
  ClientToScreen(h, &p);
  return p;
}
POINT AreaOrigin(const DesktopWindow& t) {
  RECT wr{0, 0, 0, 0};
  GetWindowRect(t.h, &wr);
  return POINT{wr.left + t.inset.left, wr.top + t.inset.top};
}
// A point of the model's screen on the window's drawing area, in the model's pixels.
POINT OnArea(const DesktopWindow& t, POINT screen) {
  const POINT o = AreaOrigin(t);
  return POINT{screen.x - o.x, screen.y - o.y};
}
// And back: a point of the drawing area in GTK's units as the model's screen point.
POINT ModelPoint(const DesktopWindow& t, double x, double y) {
  const POINT o = AreaOrigin(t);
  return POINT{o.x + (LONG)std::floor(x * g_scale), o.y + (LONG)std::floor(y * g_scale)};
}
// A rectangle of a window's client area on its top-level window's drawing
// area, in GTK's units, grown to whole units.
GdkRectangle AreaRect(const DesktopWindow& t, HWND h, const RECT& rc) {
  const POINT at = OnArea(t, ClientOrigin(h));
  const int x = rc.left + at.x, y = rc.top + at.y;
  const int x0 = GtkUnits(x), y0 = GtkUnits(y);
  return GdkRectangle{x0, y0, GtkUnitsUp(x + rc.right - rc.left) - x0, GtkUnitsUp(y + rc.bottom - rc.top) - y0};
}
void FillMenu(GtkMenuShell* shell, HMENU m, HWND owner, UINT* chosen);

bool X11() {
  GdkDisplay* d = gdk_display_get_default();
  return d && std::strcmp(G_OBJECT_TYPE_NAME(d), "GdkX11Display") == 0;
}

// Virtual keys of the keys that make none of their own letters.
UINT VirtualKey(guint kv) {
  if (kv >= GDK_KEY_a && kv <= GDK_KEY_z) return kv - GDK_KEY_a + 'A';
  if (kv >= GDK_KEY_A && kv <= GDK_KEY_Z) return kv - GDK_KEY_A + 'A';
  if (kv >= GDK_KEY_0 && kv <= GDK_KEY_9) return kv;
  if (kv >= GDK_KEY_F1 && kv <= GDK_KEY_F12) return VK_F1 + (kv - GDK_KEY_F1);
  if (kv >= GDK_KEY_KP_0 && kv <= GDK_KEY_KP_9) return VK_NUMPAD0 + (kv - GDK_KEY_KP_0);
  static const struct {
    guint kv;
    UINT vk;
  } map[] = {
      {GDK_KEY_BackSpace, VK_BACK}, {GDK_KEY_Tab, VK_TAB}, {GDK_KEY_ISO_Left_Tab, VK_TAB},
      {GDK_KEY_Return, VK_RETURN}, {GDK_KEY_KP_Enter, VK_RETURN}, {GDK_KEY_Escape, VK_ESCAPE},
      {GDK_KEY_space, VK_SPACE}, {GDK_KEY_Page_Up, VK_PRIOR}, {GDK_KEY_Page_Down, VK_NEXT},
      {GDK_KEY_End, VK_END}, {GDK_KEY_Home, VK_HOME}, {GDK_KEY_Left, VK_LEFT}, {GDK_KEY_Up, VK_UP},
      {GDK_KEY_Right, VK_RIGHT}, {GDK_KEY_Down, VK_DOWN}, {GDK_KEY_Insert, VK_INSERT},
      {GDK_KEY_Delete, VK_DELETE}, {GDK_KEY_KP_Delete, VK_DELETE}, {GDK_KEY_KP_Insert, VK_INSERT},
      {GDK_KEY_KP_Home, VK_HOME}, {GDK_KEY_KP_End, VK_END}, {GDK_KEY_KP_Left, VK_LEFT},
      {GDK_KEY_KP_Right, VK_RIGHT}, {GDK_KEY_KP_Up, VK_UP}, {GDK_KEY_KP_Down, VK_DOWN},
      {GDK_KEY_KP_Page_Up, VK_PRIOR}, {GDK_KEY_KP_Page_Down, VK_NEXT},
      {GDK_KEY_Shift_L, VK_SHIFT}, {GDK_KEY_Shift_R, VK_SHIFT}, {GDK_KEY_Control_L, VK_CONTROL},
      {GDK_KEY_Control_R, VK_CONTROL}, {GDK_KEY_Alt_L, VK_MENU}, {GDK_KEY_Alt_R, VK_MENU},
      {GDK_KEY_Meta_L, VK_MENU}, {GDK_KEY_ISO_Level3_Shift, VK_MENU}, {GDK_KEY_Caps_Lock, VK_CAPITAL},
      {GDK_KEY_Num_Lock, VK_NUMLOCK}, {GDK_KEY_Scroll_Lock, VK_SCROLL}, {GDK_KEY_Pause, VK_PAUSE},
      {GDK_KEY_Print, VK_SNAPSHOT}, {GDK_KEY_Super_L, VK_LWIN}, {GDK_KEY_Super_R, VK_RWIN},
      {GDK_KEY_Menu, VK_APPS}, {GDK_KEY_KP_Multiply, VK_MULTIPLY}, {GDK_KEY_KP_Add, VK_ADD},
      {GDK_KEY_KP_Subtract, VK_SUBTRACT}, {GDK_KEY_KP_Decimal, VK_DECIMAL}, {GDK_KEY_KP_Divide, VK_DIVIDE},
      {GDK_KEY_semicolon, 0xBA}, {GDK_KEY_equal, 0xBB}, {GDK_KEY_comma, 0xBC}, {GDK_KEY_minus, 0xBD},
      {GDK_KEY_period, 0xBE}, {GDK_KEY_slash, 0xBF}, {GDK_KEY_grave, 0xC0}, {GDK_KEY_bracketleft, 0xDB},
      {GDK_KEY_backslash, 0xDC}, {GDK_KEY_bracketright, 0xDD}, {GDK_KEY_apostrophe, 0xDE},
  };
  for (const auto& m : map)
    if (m.kv == kv) return m.vk;
  return 0;
}

// The key's virtual key as the user's layout has it: the key's own symbol
// without the modifiers (Shift+1 is still the key "1"); a key that types a
// character of no key of ours (a Chinese character typed by a tool) is VK_PACKET.
UINT KeyOf(GdkEventKey* e) {
  guint base = 0;
  GdkKeymap* km = gdk_keymap_get_for_display(gdk_window_get_display(e->window));
  if (!gdk_keymap_translate_keyboard_state(km, e->hardware_keycode, (GdkModifierType)0, e->group, &base, nullptr,
                                           nullptr, nullptr))
    base = e->keyval;
  UINT vk = VirtualKey(base);
  if (!vk) vk = VirtualKey(e->keyval);
  if (!vk && gdk_keyval_to_unicode(e->keyval)) vk = 0xE7;  // VK_PACKET
  return vk;
}

class GtkDisplay : public ZkDisplay {
 public:
  bool OnScreen() const override { return true; }

  // The model's values are kept at once; the desktop is asked at the next
  // look at the queue (ApplyPending), but for a shown window's new place,
  // asked now so that asks reach the desktop in the order they were made.
  void Changed(HWND h, const ZkShownWindow& s, unsigned what) override {
    DesktopWindow& t = windows_[h];
    t.h = h;
    t.gone = false;  // a child made a top-level window again before the look that drops it
    const bool enabling = ((t.want.style ^ s.style) & WS_DISABLED) && !(what & kZkShownCreated);
    t.want = s;
    if (what & kZkShownRaised) t.raise = true;
    if ((what & kZkShownPlace) && t.shown && (s.style & WS_VISIBLE) && !(s.style & WS_MINIMIZE)) {
      Place(t);
      what &= ~kZkShownPlace;
    }
    if (what) pending_.insert(h);
    // what it owns is modal while it is disabled
    if (enabling)
      for (auto& kv : windows_)
        if (kv.second.want.owner == h) pending_.insert(kv.first);
  }
  void Destroyed(HWND h) override {
    auto it = windows_.find(h);
    if (it == windows_.end()) return;
    it->second.gone = true;
    pending_.insert(h);
  }
  void ActiveChanged(HWND now, HWND) override {
    activeWanted_ = now;
    if (now && now == activatedByDesktop_) activeShown_ = now;
    activatedByDesktop_ = nullptr;
  }
  bool TakeChange(ZkDesktopChange* c) override {
    while (!changes_.empty()) {
      *c = changes_.front();
      changes_.pop_front();
      // a place the model asked for since is the newer: the desktop's goes
      const DesktopWindow* t = c->kind == ZkDesktopChange::Placed ? Find(c->h) : nullptr;
      const RECT has = t ? Has(*t) : RECT{};
      if (t && !EqualRect(&has, &c->rc)) continue;
      return true;
    }
    return false;
  }

  // The desktop brought in line with what the model told since the last look.
  void ApplyPending() {
    while (!pending_.empty()) {
      const HWND h = *pending_.begin();
      pending_.erase(pending_.begin());
      auto it = windows_.find(h);
      if (it == windows_.end()) continue;
      if (it->second.gone) {
        HideOver(it->second);
        if (it->second.shown) StepAsideAbove(it->second);
        Drop(it->second);
        windows_.erase(it);
      } else {
        Apply(it->second);
      }
    }
    if (activeWanted_ != activeShown_) {
      // captions and carets change with the active window: those windows paint them again themselves
      activeShown_ = activeWanted_;
      DesktopWindow* t = Find(activeShown_);
      if (t && t->shown && !t->active) gtk_window_present(GTK_WINDOW(t->win));
    }
    if (!hosted_.empty()) SyncHosted();
    SyncCaret();
    SyncCursor();
  }

  void Damage(HWND h, const RECT& rc) override {
    HWND root = GetAncestor(h, GA_ROOT);
    auto it = windows_.find(root);
    if (it == windows_.end() || it->second.gone) return;
    const DesktopWindow* on = it->second.over ? Find(it->second.over) : &it->second;
    if (!on || !on->shown || !on->area) return;
    const GdkRectangle r = AreaRect(*on, h, rc);
    const GdkRectangle& d = g_drawing.clip;
    if (g_drawing.area == on->area && r.x >= d.x && r.y >= d.y && r.x + r.width <= d.x + d.width &&
        r.y + r.height <= d.y + d.height)
      return;
    gtk_widget_queue_draw_area(on->area, r.x, r.y, r.width, r.height);
  }

  void Poll() override {
    // what the model told before its events are taken: keys meant for a menu
    // bar the program has just changed must find the new one
    ApplyPending();
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    ApplyPending();
    // what the desktop said goes to the model now; what the driver does
    // about it waits for the next look, when the model has taken it
    Heard();
    // outside the desktop's dispatch: the session's questions run loops of their own
    ZkX11SessionStep();
  }

  void Wait(int ms) override {
    GSource* timeout = nullptr;
    if (ms >= 0) {
      timeout = g_timeout_source_new((guint)ms);
      g_source_set_callback(timeout, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
      g_source_attach(timeout, nullptr);
    }
    g_main_context_iteration(nullptr, TRUE);
    if (timeout) {
      g_source_destroy(timeout);
      g_source_unref(timeout);
    }
  }

  void Wake() override { g_main_context_wakeup(nullptr); }

  void ProgramIcon(const char* pngFile, const char* themeName) override {
    if (pngFile && *pngFile && gtk_window_set_default_icon_from_file(pngFile, nullptr)) return;
    if (themeName && *themeName) gtk_window_set_default_icon_name(themeName);
  }

  // The desktop's own questions for what no answerer takes: message boxes,
  // file and folder choosers and pop-up menus.
  bool Ask(const ZkPrompt& p, ZkAnswer* a);
  int BoxOver(DesktopWindow& t, const ZkPrompt& p, const std::map<int, const char*>& names, bool closable);

  // The window rectangle the desktop has, or is getting.
  static RECT Has(const DesktopWindow& t) { return t.toldLast ? t.told : t.asked; }

  DesktopWindow* Find(HWND h) {
    auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : &it->second;
  }
  // The window a desktop window or its drawing area shows, by the map kept
  // as they are made and forgotten (each event asks).
  DesktopWindow* FindWidget(GtkWidget* w) {
    auto it = byWidget_.find(w);
    return it == byWidget_.end() ? nullptr : Find(it->second);
  }
  void Widgets(DesktopWindow& t) {
    byWidget_[t.win] = t.h;
    byWidget_[t.area] = t.h;
  }
  DWORD DragOut(POINT at, const std::wstring* text, const std::vector<std::wstring>& files, DWORD allowed) override;
  bool HostNative(HWND h, void* widget) override {
    auto it = hosted_.find(h);
    if (it != hosted_.end()) {
      Unhost(it->second);
      hosted_.erase(it);
    }
    if (widget) hosted_[h] = Hosted{GTK_WIDGET(g_object_ref_sink(G_OBJECT(widget)))};
    ApplyPending();
    return true;
  }
  // The focus is in a hosted widget: its keys are its own.
  bool KeysToHosted(GtkWidget* win) {
    GtkWidget* f = gtk_window_get_focus(GTK_WINDOW(win));
    for (auto& kv : hosted_)
      if (f && (f == kv.second.w || gtk_widget_is_ancestor(f, kv.second.w))) return true;
    return f && box_ && gtk_widget_is_ancestor(f, box_);
  }
  void ToFront(HWND h) override {
    ApplyPending();   // shown first, when it is new
    DesktopWindow* t = Find(h);
    if (t && t->shown) gtk_window_present(GTK_WINDOW(t->win));
  }
  // The menu bar's items again (DrawMenuBar: the menu changed).
  void MenuChanged(HWND h) override {
    DesktopWindow* t = Find(h);
    if (t && t->bar && t->menu) FillMenu(GTK_MENU_SHELL(t->bar), t->menu, h, nullptr);
  }
  GtkWindow* WindowOf(HWND h) {
    DesktopWindow* t = h ? Find(GetAncestor(h, GA_ROOT)) : nullptr;
    if (t && t->over) t = Find(t->over);
    return t && t->shown ? GTK_WINDOW(t->win) : nullptr;
  }

  // What the desktop says is noted as it comes (the handlers below); the
  // model hears it at its look, as changes it takes (Heard).
  void ConfigureHeard(DesktopWindow& t, unsigned long serial) {
    t.heardPlace = true;
    t.heardSerial = serial;
    heard_.insert(t.h);
  }
  void SizeHeard(DesktopWindow& t) {
    t.heardPlace = true;
    heard_.insert(t.h);
  }
  void StateHeard(DesktopWindow& t, guint changed, guint now) {
    // the window manager drops the states of a window that goes: no user's change
    if (!t.shown) return;
    t.heardState |= changed;
    heard_.insert(t.h);
    // which window the user worked in as the window manager took the group
    if ((changed & now & GDK_WINDOW_STATE_ICONIFIED)) {
      t.iconifiedFrom = nullptr;
      for (const auto& kv : windows_)
        if (!kv.second.gone && kv.second.shown && kv.second.active) t.iconifiedFrom = kv.first;
    }
  }
  void FocusHeard(DesktopWindow& t, bool in) {
    t.active = in;
    if (t.im) in ? gtk_im_context_focus_in(t.im) : gtk_im_context_focus_out(t.im);
    if (in) {
      keyboard_ = t.h;
      focusHeard_ = true;
    } else {
      AwayLater();
    }
  }
  void CloseHeard(DesktopWindow& t) {
    t.closeHeard = true;
    heard_.insert(t.h);
  }

 private:
  // What the desktop said since the last look, as changes for the model.
  void Heard() {
    const std::set<HWND> windows = std::move(heard_);
    heard_.clear();
    for (HWND h : windows) {
      DesktopWindow* w = Find(h);
      if (!w) continue;
      DesktopWindow& t = *w;
      if (t.gone || !t.win || !IsWindow(t.h)) {
        t.heardPlace = t.closeHeard = false;
        t.heardState = 0;
        continue;
      }
      if (t.heardState) StateChanged(t);
      if (t.heardPlace) Moved(t);
      if (t.closeHeard) {
        // the close button asks the window, which may refuse (a modified document)
        t.closeHeard = false;
        if (IsWindowEnabled(t.h)) changes_.push_back(ZkDesktopChange{ZkDesktopChange::Command, t.h, {}, SC_CLOSE, 0});
      }
    }
    if (focusHeard_) {
      focusHeard_ = false;
      FocusChanged();
    }
    if (awayDue_) {
      awayDue_ = false;
      AwayChanged();
    }
    if (otherHeard_) {
      otherHeard_ = false;
      // while another program has the activation, each one the window
      // manager gives it to next is the one ours take it back from
      if (ZkActivationAway())
        if (DWORD other = OtherProgram())
          changes_.push_back(ZkDesktopChange{ZkDesktopChange::AwayWith, nullptr, {}, 0, other});
    }
  }

  // The window manager moved or sized the window: the model follows, unless
  // the desktop said it before it took the model's last place (an answer to
  // an older ask, or a move of its own the ask came after).
  void Moved(DesktopWindow& t) {
    t.heardPlace = false;
    if (ZkX11SerialBefore(t.heardSerial, t.askSerial)) return;
    if (t.want.style & WS_MINIMIZE) return;  // a minimised window keeps the model's icon place
    GtkAllocation al;
    gtk_widget_get_allocation(t.area, &al);
    const RECT cur = t.want.rc;
    int x = cur.left, y = cur.top;
    // only X11 tells where a window is; Wayland keeps the model's place
    if (X11() && gtk_widget_get_mapped(t.win) && gtk_widget_get_window(t.area)) {
      gint ox = 0, oy = 0;
      gdk_window_get_origin(gtk_widget_get_window(t.area), &ox, &oy);
      x = ModelPixels(ox) - t.inset.left;
      y = ModelPixels(oy) - t.inset.top;
    }
    int cx = ModelPixels(al.width) + t.inset.left + t.inset.right;
    int cy = ModelPixels(al.height) + t.inset.top + t.inset.bottom;
    RECT there{x, y, x + cx, y + cy};
    if (EqualRect(&there, &cur)) return;
    if (al.width <= 1 || al.height <= 1) {
      // no size of the user's: GTK fell back to the window's smallest (a
      // Wayland compositor's size-less configure does that); the model's again
      if (!X11() && t.shown && cur.right - cur.left > t.inset.left + t.inset.right + 1 &&
          cur.bottom - cur.top > t.inset.top + t.inset.bottom + 1)
        gtk_window_resize(GTK_WINDOW(t.win), GtkUnitsUp(cur.right - cur.left - t.inset.left - t.inset.right),
                          GtkUnitsUp(cur.bottom - cur.top - t.inset.top - t.inset.bottom));
      return;
    }
    // the desktop has it there: not asked again when the model follows
    t.told = there;
    t.toldLast = true;
    changes_.push_back(ZkDesktopChange{ZkDesktopChange::Placed, t.h, there, 0, 0});
  }

  // The desktop gave one of our windows the keyboard.
  void FocusChanged() {
    DesktopWindow* t = Find(keyboard_);
    if (!t || !t->active || t->gone || !IsWindow(t->h) || GetActiveWindow() == t->h) return;
    // a window disabled by a modal dialog hands the activation to the dialog
    if (!IsWindowEnabled(t->h)) {
      for (auto& kv : windows_)
        if (kv.second.over == t->h && IsWindowEnabled(kv.first)) {
          changes_.push_back(ZkDesktopChange{ZkDesktopChange::Activated, kv.first, {}, 0, 0});
          return;
        }
      for (auto& kv : windows_)
        if (kv.second.shown && kv.second.owner == t->h && IsWindowEnabled(kv.first)) {
          gtk_window_present(GTK_WINDOW(kv.second.win));
          return;
        }
      return;
    }
    // The desktop's window has the keyboard already: not presented again
    // once the model takes it. A program catching up on its events may hear
    // this after the user went on to another program; asking the window
    // manager for it then would take the keyboard back and raise the window
    // over that program.
    activatedByDesktop_ = t->h;
    changes_.push_back(ZkDesktopChange{ZkDesktopChange::Activated, t->h, {}, 0, 0});
  }

  // The desktop changed a window's state: minimised, restored, maximised.
  void StateChanged(DesktopWindow& t) {
    const guint changed = t.heardState;
    t.heardState = 0;
    if (!t.shown) return;
    const bool iconic = (t.want.style & WS_MINIMIZE) != 0, zoomed = (t.want.style & WS_MAXIMIZE) != 0;
    auto command = [&](WPARAM sc) {
      changes_.push_back(ZkDesktopChange{ZkDesktopChange::Command, t.h, {}, sc, 0});
    };
    if ((changed & GDK_WINDOW_STATE_ICONIFIED) && t.iconic && !t.want.owner && !iconic && MinimisedForAnOwned(t))
      return;
    if ((changed & GDK_WINDOW_STATE_ICONIFIED) && !t.iconic && iconic) command(SC_RESTORE);
    else if ((changed & GDK_WINDOW_STATE_ICONIFIED) && t.iconic && !iconic) command(SC_MINIMIZE);
    else if ((changed & GDK_WINDOW_STATE_MAXIMIZED) && t.zoomed != zoomed) command(t.zoomed ? SC_MAXIMIZE : SC_RESTORE);
    // Un-maximised by the desktop, a window shown maximised from the start
    // would take the size it was first shown at (the screen's): it goes to
    // its own normal place instead, once the model took the change.
    if ((changed & GDK_WINDOW_STATE_MAXIMIZED) && !t.zoomed && !t.iconic) {
      t.asked = RECT{};
      t.toldLast = false;
      pending_.insert(t.h);
    }
  }

  // The window manager takes an owner's whole group away when the user
  // minimises a window it owns: when the one with the keyboard is owned by
  // t, that one alone is minimised (put away) and t comes back. False when
  // none of t's windows has the keyboard (the user minimised t itself).
  bool MinimisedForAnOwned(DesktopWindow& t) {
    const DesktopWindow* active = Find(t.iconifiedFrom);
    if (!active || active->gone || !active->shown) return false;
    bool owned = false;
    for (const DesktopWindow* up = Find(active->want.owner); up && !owned; up = Find(up->want.owner))
      owned = up->h == t.h;
    if (!owned) return false;
    const HWND h = active->h;
    changes_.push_back(ZkDesktopChange{ZkDesktopChange::Command, h, {}, SC_MINIMIZE, 0});
    // gone from the desktop before its owner comes back, or it would come
    // back with it; shown again at the next look if the model keeps it
    if (DesktopWindow* o = Find(h)) {
      gtk_widget_hide(o->win);
      o->shown = false;
    }
    pending_.insert(h);
    // the owner comes back with the keyboard, as the next window takes it when one is minimised
    t.iconic = false;
    gtk_window_present(GTK_WINDOW(t.win));
    return true;
  }

  // The active window lost the keyboard: once the desktop has settled, when
  // no window of ours has it (nor a dialog or menu of GTK's own), another
  // program took it, and the model is told. Also when the model's active
  // window is a pop-up the desktop never focused (a tool bar's strip): the
  // keyboard left from under it.
  void AwayChanged() {
    if (!GetActiveWindow()) return;
    DesktopWindow* a = Find(GetActiveWindow());
    if (!a || a->active || gtk_grab_get_current()) return;
    GList* all = gtk_window_list_toplevels();
    bool ours = false;
    for (GList* l = all; l; l = l->next) {
      GtkWindow* w = GTK_WINDOW(l->data);
      // a dialog of GTK's own on its way up (a chooser, a message box) is ours, keyboard or not yet
      ours = ours || gtk_window_is_active(w) ||
             (!FindWidget(GTK_WIDGET(w)) && gtk_widget_get_visible(GTK_WIDGET(w)) && gtk_window_get_modal(w));
    }
    g_list_free(all);
    if (!ours) changes_.push_back(ZkDesktopChange{ZkDesktopChange::AwayTo, nullptr, {}, 0, OtherProgram()});
  }

 private:
  // Checked once the desktop has settled (the keyboard moving between our
  // windows leaves one before it comes to the next).
  void AwayLater() {
    if (awaySource_) return;
    awaySource_ = g_timeout_add(100, [](gpointer) -> gboolean {
      g_gtkDisplay->awaySource_ = 0;
      g_gtkDisplay->awayDue_ = true;
      return G_SOURCE_REMOVE;
    }, nullptr);
  }
  guint awaySource_ = 0;

  // The thread of the program with the keyboard, as WM_ACTIVATEAPP has it:
  // its first one, whose id is the process's, which X11 tells (0 on Wayland,
  // whose compositors tell no program of another).
  static DWORD OtherProgram() {
    unsigned long pid = ZkX11KeyboardProgram();
    return pid == (unsigned long)getpid() ? 0 : (DWORD)pid;
  }

 public:
  // The window manager named another active window.
  static void OtherProgramChanged() { g_gtkDisplay->otherHeard_ = true; }

 private:

  struct Hosted {
    GtkWidget* w = nullptr;
    RECT placed{0, 0, 0, 0};  // last given to the desktop: unchanged places cost no new layout
    int shown = -1;
  };
  void Unhost(Hosted& n) {
    if (GtkWidget* p = gtk_widget_get_parent(n.w)) gtk_container_remove(GTK_CONTAINER(p), n.w);
    g_object_unref(n.w);
  }
  // Hosted widgets follow their child windows: the top-level, the place over
  // the client area, the size and the visibility.
  void SyncHosted() {
    for (auto it = hosted_.begin(); it != hosted_.end();) {
      HWND h = it->first;
      Hosted& n = it->second;
      GtkWidget* w = n.w;
      if (!IsWindow(h)) {
        Unhost(it->second);
        it = hosted_.erase(it);
        continue;
      }
      ++it;
      DesktopWindow* t = Find(GetAncestor(h, GA_ROOT));
      GtkWidget* parent = gtk_widget_get_parent(w);
      if (!t || !t->layer) {
        if (parent && n.shown != 0) gtk_widget_hide(w);
        n.shown = 0;
        continue;
      }
      if (parent != t->layer) {
        if (parent) gtk_container_remove(GTK_CONTAINER(parent), w);
        gtk_widget_set_halign(w, GTK_ALIGN_START);
        gtk_widget_set_valign(w, GTK_ALIGN_START);
        gtk_overlay_add_overlay(GTK_OVERLAY(t->layer), w);
        n.placed = RECT{0, 0, 0, 0};
        n.shown = -1;
      }
      const POINT on = OnArea(*t, ClientOrigin(h));
      RECT cr{0, 0, 0, 0};
      GetClientRect(h, &cr);
      const int x = on.x, y = on.y;
      const RECT at{x, y, x + std::max<int>(1, cr.right), y + std::max<int>(1, cr.bottom)};
      if (!EqualRect(&at, &n.placed)) {
        n.placed = at;
        gtk_widget_set_margin_start(w, GtkUnits(x));
        gtk_widget_set_margin_top(w, GtkUnits(y));
        gtk_widget_set_size_request(w, std::max(1, GtkUnits(at.right - at.left)),
                                    std::max(1, GtkUnits(at.bottom - at.top)));
      }
      const int show = IsWindowVisible(h) && cr.right > 0 && cr.bottom > 0;
      if (show != n.shown) {
        n.shown = show;
        show ? gtk_widget_show(w) : gtk_widget_hide(w);
      }
    }
  }

  void Drop(DesktopWindow& t) {
    GtkWidget* win = t.win;
    Forget(t);
    if (win) gtk_widget_destroy(win);
  }
  // The desktop window's parts are no longer the window's (its hosted
  // widgets stay the driver's, to go over the next one).
  void Forget(DesktopWindow& t) {
    byWidget_.erase(t.win);
    byWidget_.erase(t.area);
    for (auto& kv : hosted_)
      if (t.layer && gtk_widget_get_parent(kv.second.w) == t.layer) gtk_container_remove(GTK_CONTAINER(t.layer), kv.second.w);
    if (t.im) g_object_unref(t.im);
    t.win = t.area = t.layer = t.bar = nullptr;
    t.im = nullptr;
  }

 public:
  // The desktop destroyed a window of ours (a window manager that went, a
  // client that destroys windows of others): nothing of it is touched again
  // (its widget stays as it is, never used), and the model is asked to close
  // the window as by its close button; a window that stays gets a new
  // desktop window at the next look.
  void DestroyedByDesktop(GtkWidget* win) {
    DesktopWindow* t = FindWidget(win);
    if (!t || t->win != win) return;
    const HWND h = t->h;
    Forget(*t);
    DesktopWindow fresh;
    fresh.h = h;
    fresh.want = t->want;
    fresh.gone = t->gone;
    *t = fresh;
    pending_.insert(h);
    changes_.push_back(ZkDesktopChange{ZkDesktopChange::Command, h, {}, SC_CLOSE, 0});
  }

 private:

  static RECT InsetOf(const ZkShownWindow& w) {
    if ((w.style & WS_CAPTION) != WS_CAPTION) return RECT{0, 0, 0, 0};
    int b = 0;
    if (w.style & WS_THICKFRAME) b = GetSystemMetrics(SM_CXFRAME);
    else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME)) b = GetSystemMetrics(SM_CXDLGFRAME);
    else if (w.style & WS_BORDER) b = GetSystemMetrics(SM_CXBORDER);
    int cap = (w.exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    return RECT{b, b + cap, b, b};
  }

  // The desktop's menu bar above the drawing area, in desktop units (0 without
  // one): the desktop window starts that much above the model's client area
  // and is that much taller, so that its drawing area lies on the client area
  // (else the desktop's answer to each move or size is taken for a move or
  // size of the window by the bar's height, over and over).
  int BarHeight(DesktopWindow& t) {
    if (!t.bar) return 0;
    gint least = 0, natural = 0;
    gtk_widget_get_preferred_height(t.bar, &least, &natural);
    return natural;
  }

  void Whole(DesktopWindow& t) {
    if (t.area && t.shown) gtk_widget_queue_draw(t.area);
  }

  void Make(DesktopWindow& t);

 private:
  // The desktop asked for what of the model's values it does not have yet;
  // the window's owner first, so that it is made before what it owns.
  void Apply(DesktopWindow& t) {
    const HWND h = t.h;
    const ZkShownWindow w = t.want;
    if (w.owner && pending_.erase(w.owner))
      if (DesktopWindow* o = Find(w.owner)) {
        if (!o->gone) Apply(*o);
      }
    bool iconic = (w.style & WS_MINIMIZE) != 0;
    // a minimised window stays a desktop window, iconified (its place is the
    // model's icon); an owned one is put away alone, as the window manager
    // would iconify its owner's whole group with it
    const bool ownedIcon = iconic && w.owner;
    bool want = (w.style & WS_VISIBLE) && !ownedIcon && (iconic || (w.rc.right > w.rc.left && w.rc.bottom > w.rc.top));
    if (!want) {
      HideOver(t);
      if (t.shown) {
        StepAsideAbove(t);
        gtk_widget_hide(t.win);
        t.shown = false;
      }
      return;
    }
    if (t.over || (!t.win && DrawOver(t))) return ShowOver(t);
    if (!t.win) Make(t);
    if (t.bar && w.menu != t.menu) {
      t.menu = w.menu;
      if (t.menu) FillMenu(GTK_MENU_SHELL(t.bar), t.menu, h, nullptr);
      else gtk_widget_hide(t.bar);
    }
    if (t.title != w.title) {
      t.title = w.title;
      gtk_window_set_title(GTK_WINDOW(t.win), Utf8(t.title).c_str());
    }
    if (w.owner != t.owner) {
      t.owner = w.owner;
      gtk_window_set_transient_for(GTK_WINDOW(t.win), WindowOf(w.owner));
    }
    // a window whose owner a modal loop disabled is modal on the desktop too
    const DesktopWindow* o = w.owner ? Find(w.owner) : nullptr;
    bool modal = o && !o->gone && (o->want.style & WS_DISABLED) && !(w.style & WS_DISABLED);
    if (modal != t.modal) {
      t.modal = modal;
      gtk_window_set_modal(GTK_WINDOW(t.win), modal);
    }
    bool topmost = (w.exStyle & WS_EX_TOPMOST) != 0;
    if (topmost != t.topmost) {
      t.topmost = topmost;
      gtk_window_set_keep_above(GTK_WINDOW(t.win), topmost);
    }
    if (iconic != t.iconic) {
      t.iconic = iconic;
      iconic ? gtk_window_iconify(GTK_WINDOW(t.win)) : gtk_window_deiconify(GTK_WINDOW(t.win));
    }
    bool zoomed = (w.style & WS_MAXIMIZE) != 0;
    if (zoomed != t.zoomed) {
      t.zoomed = zoomed;
      zoomed ? gtk_window_maximize(GTK_WINDOW(t.win)) : gtk_window_unmaximize(GTK_WINDOW(t.win));
    }
    if (!iconic && !Place(t)) return;  // its WM_SIZE ended it
    if (!t.shown) {
      // the least size of the layout it has now, though the window kept the size it was made at
      if (gtk_window_get_resizable(GTK_WINDOW(t.win)) && !MinimumToDesktop(t, BarHeight(t))) return;
      t.shown = true;
      t.raise = false;
      t.aside = false;
      if (Relative(t)) PlaceRelative(t);
      // GTK maps a window iconified again when it was hidden iconified (put
      // away with its owner's group), and the window manager takes the group along
      if (!iconic) gtk_window_deiconify(GTK_WINDOW(t.win));
      if (activeWanted_ == h) gtk_window_present(GTK_WINDOW(t.win));
      else gtk_widget_show_all(t.win);
    } else if (t.raise) {
      t.raise = false;
      if (GdkWindow* g = gtk_widget_get_window(t.win)) gdk_window_raise(g);
    }
  }

  // Wayland lets no program place its windows, and a compositor may put a
  // new one anywhere (weston does): a modal dialog with a caption is drawn
  // over its owner's desktop window instead, at the model's place, whole
  // (caption and frame as the model paints them), when it fits there. The
  // model's places of both hold, so the pointer on the owner reaches it
  // there, and the owner's window, which keeps the keyboard, gives it its keys.
  bool DrawOver(const DesktopWindow& t) {
    const ZkShownWindow& w = t.want;
    if (X11() || !w.dialog || !w.owner || (w.style & WS_CAPTION) != WS_CAPTION || (w.style & WS_DISABLED)) return false;
    const DesktopWindow* owner = Find(w.owner);
    if (!owner || !(owner->want.style & WS_DISABLED)) return false;
    const DesktopWindow* o = owner->over ? Find(owner->over) : owner;  // a dialog's own dialog goes on the same window
    if (!o || o->gone || !o->shown || o->popup || !o->area) return false;
    GtkAllocation al;
    gtk_widget_get_allocation(o->area, &al);
    const POINT at = OnArea(*o, POINT{w.rc.left, w.rc.top});
    return at.x >= 0 && at.y >= 0 && at.x + (w.rc.right - w.rc.left) <= ModelPixels(al.width) &&
           at.y + (w.rc.bottom - w.rc.top) <= ModelPixels(al.height);
  }
  void ShowOver(DesktopWindow& t) {
    DesktopWindow* o = Find(t.want.owner);
    if (o && o->over) o = Find(o->over);
    if (!o || !o->shown || !o->area) return HideOver(t);
    if (t.over && !EqualRect(&t.asked, &t.want.rc)) DamageOver(t);  // where it was
    t.over = o->h;
    t.asked = t.want.rc;
    // the owner's menu bar is the desktop's: closed to the user as the model's owner is
    if (o->bar) gtk_widget_set_sensitive(o->bar, FALSE);
    DamageOver(t);
  }
  void HideOver(DesktopWindow& t) {
    if (!t.over) return;
    DamageOver(t);
    DesktopWindow* o = Find(t.over);
    t.over = nullptr;
    if (o && o->bar) gtk_widget_set_sensitive(o->bar, TRUE);
  }
  void DamageOver(const DesktopWindow& t) {
    const DesktopWindow* o = Find(t.over);
    if (!o || !o->shown || !o->area) return;
    const POINT at = OnArea(*o, POINT{t.asked.left, t.asked.top});
    gtk_widget_queue_draw_area(o->area, GtkUnits(at.x), GtkUnits(at.y), GtkUnitsUp(t.asked.right - t.asked.left) + 1,
                               GtkUnitsUp(t.asked.bottom - t.asked.top) + 1);
  }

 public:
  // The windows drawn over t's (DrawOver), on the part of its drawing area being drawn.
  void PaintOver(const DesktopWindow& t, cairo_t* cr, const GdkRectangle& clip) {
    for (auto& kv : windows_) {
      const DesktopWindow& d = kv.second;
      if (d.over != t.h || d.gone || !IsWindow(d.h)) continue;
      const POINT at = OnArea(t, POINT{d.asked.left, d.asked.top});
      RECT part{ModelPixels(clip.x) - at.x, ModelPixels(clip.y) - at.y, ModelPixels(clip.x + clip.width) - at.x,
                ModelPixels(clip.y + clip.height) - at.y};
      const RECT whole{0, 0, d.asked.right - d.asked.left, d.asked.bottom - d.asked.top};
      if (!IntersectRect(&part, &part, &whole)) continue;
      cairo_surface_t* pic = ZkPaintTopLevel(d.h, &part);
      if (!pic) continue;
      cairo_surface_set_device_scale(pic, g_scale, g_scale);
      cairo_set_source_surface(cr, pic, (double)(part.left + at.x) / g_scale, (double)(part.top + at.y) / g_scale);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_paint(cr);
      cairo_surface_destroy(pic);
    }
  }

 private:
  // The smallest size the window's layout allows (its WM_GETMINMAXINFO),
  // told the window manager as it is sized, so the user cannot drag it
  // smaller than its controls need.
  bool MinimumToDesktop(DesktopWindow& t, int bar) {
    if ((t.want.style & WS_CAPTION) != WS_CAPTION || (t.want.style & WS_CHILD)) return true;
    MINMAXINFO mmi{};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    const HWND h = t.h;
    SendMessage(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    if (!IsWindow(h)) return false;  // t is not touched again: the window went
    GdkGeometry g{};
    g.min_width = std::max(1, GtkUnitsUp(mmi.ptMinTrackSize.x - t.inset.left - t.inset.right));
    g.min_height = std::max(1, GtkUnitsUp(mmi.ptMinTrackSize.y - t.inset.top - t.inset.bottom)) + bar;
    if (g.min_width == t.minWidth && g.min_height == t.minHeight) return true;
    t.minWidth = g.min_width, t.minHeight = g.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(t.win), nullptr, &g, GDK_HINT_MIN_SIZE);
    return true;
  }

  // The model's place for its desktop window. A mapped window's new size is
  // sent at once, ahead of the move: GTK would send it only at its next
  // frame, after a size the window manager was asked for meanwhile, and the
  // later ask would lose; the desktop's answer to the move would also carry
  // the old size back to the model.
  bool Place(DesktopWindow& t) {
    const HWND h = t.h;
    const RECT wr = t.want.rc;
    const RECT has = Has(t);
    if (EqualRect(&wr, &has)) return true;
    bool sized = (wr.right - wr.left) != (has.right - has.left) || (wr.bottom - wr.top) != (has.bottom - has.top);
    t.asked = wr;
    t.toldLast = false;
    // what the desktop said before it takes this is out of date
    t.askSerial = ZkX11NextRequest();
    t.inset = InsetOf(t.want);
    if (t.bar) t.inset.top += GetSystemMetrics(SM_CYMENU);
    int cx = std::max<int>(1, wr.right - wr.left - t.inset.left - t.inset.right);
    int cy = std::max<int>(1, wr.bottom - wr.top - t.inset.top - t.inset.bottom);
    {
      // a pop-up placed relative to its parent is placed again as it shows
      if (!X11() && t.popup && t.shown) StepAsideAbove(t), gtk_widget_hide(t.win), t.shown = false;
      // a window the user may not size keeps the size its content asks for
      const int dx = std::max(1, GtkUnitsUp(cx)), dy = std::max(1, GtkUnitsUp(cy));
      const int bar = BarHeight(t);
      if (!gtk_window_get_resizable(GTK_WINDOW(t.win))) gtk_widget_set_size_request(t.area, dx, dy);
      else if (!MinimumToDesktop(t, bar)) return false;
      gtk_window_set_default_size(GTK_WINDOW(t.win), dx, dy + bar);
      gtk_window_resize(GTK_WINDOW(t.win), dx, dy + bar);
      if (sized && gtk_widget_get_mapped(t.win)) gtk_container_check_resize(GTK_CONTAINER(t.win));
      // Wayland places windows itself (a move there only upsets GTK's sizes)
      if (X11())
        gtk_window_move(GTK_WINDOW(t.win), GtkUnits(wr.left + t.inset.left), GtkUnits(wr.top + t.inset.top) - bar);
      gdk_display_flush(gtk_widget_get_display(t.win));
      // GTK sizes in whole units of the scale: a client area between two is
      // shown the next unit up, and the model has the size shown at once (the
      // desktop says nothing when its unit count did not change)
      const int more = ModelPixels(dx) - cx, lower = ModelPixels(dy) - cy;
      if ((more || lower) && cx == wr.right - wr.left - t.inset.left - t.inset.right &&
          cy == wr.bottom - wr.top - t.inset.top - t.inset.bottom) {
        // what the desktop shows, not asked again as the model takes it at its look
        t.told = RECT{wr.left, wr.top, wr.right + more, wr.bottom + lower};
        t.toldLast = true;
        changes_.push_back(ZkDesktopChange{ZkDesktopChange::Placed, h, t.told, 0, 0});
      }
    }
    if (sized) Whole(t);
    return true;
  }

  // The compositor unmaps our pop-ups last mapped first: those mapped over
  // one that goes (a strip over a page's tip) go before it, and come back
  // over what stays at the next look.
  void StepAsideAbove(const DesktopWindow& t) {
    if (!Relative(t)) return;
    const auto at = std::find(popupsUp_.begin(), popupsUp_.end(), t.h);
    if (at == popupsUp_.end()) return;
    const std::vector<HWND> above(at + 1, popupsUp_.end());
    for (auto h = above.rbegin(); h != above.rend(); ++h) {
      DesktopWindow* p = Find(*h);
      if (!p || !p->win || !p->shown || p->aside) continue;
      gtk_widget_hide(p->win);
      p->shown = false;
      pending_.insert(*h);
    }
  }

  // Wayland tells no window where it is, nor lets it say where to go: a
  // pop-up goes relative to the window it belongs to, where the model has it.
  static bool Relative(const DesktopWindow& t) { return t.popup && !X11(); }

  // The shown window a pop-up belongs to: its owner's, else the active one's.
  DesktopWindow* ParentOf(const DesktopWindow& t) {
    for (HWND h : {t.want.owner ? GetAncestor(t.want.owner, GA_ROOT) : nullptr, GetActiveWindow()}) {
      DesktopWindow* p = h && h != t.h ? Find(h) : nullptr;
      if (p && p->shown && !p->popup) return p;
    }
    for (auto& kv : windows_)
      if (kv.first != t.h && kv.second.shown && !kv.second.popup) return &kv.second;
    return nullptr;
  }

  void PlaceRelative(DesktopWindow& t) {
    DesktopWindow* parent = ParentOf(t);
    if (!parent) return;
    // GTK maps a pop-up on Wayland only over the one mapped last (a strip
    // kept over the window, such as the class bar): it goes over that one,
    // placed relative to it
    const DesktopWindow* top = nullptr;
    for (HWND h : popupsUp_)
      if (const DesktopWindow* p = h != t.h ? Find(h) : nullptr)
        if (p->shown && !p->aside && p->win) top = p;
    // (one over a pop-up of the same window counts: a strip goes over a tip over the bar)
    if (top && top->relTo != parent->h) top = nullptr;
    GtkWidget* over = top ? top->win : parent->win;
    GtkWindow* win = GTK_WINDOW(t.win);
    if (gtk_window_get_transient_for(win) != GTK_WINDOW(over)) {
      if (gtk_widget_get_realized(t.win)) gtk_widget_unrealize(t.win);
      gtk_window_set_transient_for(win, GTK_WINDOW(over));
    }
    popupsUp_.erase(std::remove(popupsUp_.begin(), popupsUp_.end(), t.h), popupsUp_.end());
    popupsUp_.push_back(t.h);
    // placed as a drop-down is: the compositor keeps it to the parent's place
    gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_COMBO);
    gtk_widget_realize(t.win);
    gint ax = 0, ay = 0;  // the parent's drawing area within its desktop window
    gtk_widget_translate_coordinates(parent->area, parent->win, 0, 0, &ax, &ay);
    const POINT on = OnArea(*parent, POINT{t.asked.left + t.inset.left, t.asked.top + t.inset.top});
    GdkRectangle r{GtkUnits(on.x) + ax, GtkUnits(on.y) + ay, 1, 1};
    // Kept on the drawing area: where the area lies in its desktop window
    // changes (the shadow a maximised window loses), the compositor keeps
    // each pop-up where it was against the window's visible part.
    t.relAt = POINT{GtkUnits(on.x), GtkUnits(on.y)};
    t.relTo = parent->h;
    // (the anchor lies within the pop-up it goes over; the offset takes it to its place)
    const int dx = top ? t.relAt.x - top->relAt.x : 0, dy = top ? t.relAt.y - top->relAt.y : 0;
    if (top) r.x = r.y = 0;
    gdk_window_move_to_rect(gtk_widget_get_window(t.win), &r, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                            (GdkAnchorHints)0, dx, dy);
  }

 public:
  // A menu of GTK's own goes over its window, not over our pop-ups: those
  // shown are put aside while one is up, and come back after.
  void MenusUp(bool up) {
    if (X11() || (!up && menusUp_ == 0)) return;
    if (up ? menusUp_++ > 0 : --menusUp_ > 0) return;
    // back once the menu's own window is gone too
    if (!up) {
      g_idle_add([](gpointer) -> gboolean {
        if (g_gtkDisplay && g_gtkDisplay->menusUp_ == 0) g_gtkDisplay->Aside(false);
        return G_SOURCE_REMOVE;
      }, nullptr);
      return;
    }
    Aside(true);
  }
  void Aside(bool up) {
    // (put aside from the last one mapped, as none may go before those over it)
    std::vector<HWND> order = popupsUp_;
    if (up) std::reverse(order.begin(), order.end());
    for (HWND h : order) {
      DesktopWindow* p = Find(h);
      if (!p || !p->win || p->aside == up || (up && !p->shown)) continue;
      p->aside = up;
      if (up) {
        gtk_widget_hide(p->win);
        p->shown = false;
      } else {
        pending_.insert(h);  // shown again as it first was, at the next look
      }
    }
  }

 private:
  int menusUp_ = 0;
  std::vector<HWND> popupsUp_;  // our pop-ups placed relative to a window, in the order they were mapped

  void SyncCaret() {
    HWND owner = nullptr;
    RECT rc{};
    BOOL shown = FALSE;
    if (!ZkGetCaret(&owner, &rc, &shown)) owner = nullptr;
    const bool visible = shown != FALSE;
    if (owner == caretWnd_ && EqualRect(&rc, &caretRc_) && visible == caretShown_) return;
    if (caretWnd_ && IsWindow(caretWnd_)) Damage(caretWnd_, caretRc_);
    caretWnd_ = owner;
    caretRc_ = rc;
    caretShown_ = visible;
    Blink(owner && visible);
    if (!owner) return;
    Damage(owner, rc);
    // the input method's window of candidates follows the caret
    if (DesktopWindow* t = Find(GetAncestor(owner, GA_ROOT))) {
      if (t->im) {
        GdkRectangle r = AreaRect(*t, owner, rc);
        r.width = std::max(1, r.width), r.height = std::max(1, r.height);
        gtk_im_context_set_cursor_location(t->im, &r);
      }
    }
  }

  void SyncCursor();

  // A moved or shown caret shows at once, then blinks at the desktop's pace
  // until the desktop's blink time-out, when it stays shown.
  void Blink(bool on) {
    ZkSetCaretBlinkedOff(false);
    if (blinkSource_) g_source_remove(blinkSource_);
    blinkSource_ = 0;
    if (!on) return;
    gint period = 1200, timeout = 10;
    gboolean blink = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-cursor-blink", &blink, "gtk-cursor-blink-time", &period,
                 "gtk-cursor-blink-timeout", &timeout, nullptr);
    if (!blink) return;
    blinks_ = std::max(1, timeout * 1000 / std::max(period / 2, 50));
    blinkSource_ = g_timeout_add(std::max(period / 2, 50), [](gpointer) -> gboolean {
      GtkDisplay* d = g_gtkDisplay;
      bool off = !ZkCaretBlinkedOff() && --d->blinks_ > 0;
      ZkSetCaretBlinkedOff(off);
      if (d->caretWnd_ && IsWindow(d->caretWnd_)) d->Damage(d->caretWnd_, d->caretRc_);
      if (off || d->blinks_ > 0) return G_SOURCE_CONTINUE;
      d->blinkSource_ = 0;
      return G_SOURCE_REMOVE;
    }, nullptr);
  }
  guint blinkSource_ = 0;
  int blinks_ = 0;

  std::map<HWND, DesktopWindow> windows_;
  std::unordered_map<GtkWidget*, HWND> byWidget_;
  std::set<HWND> pending_;  // told something not asked of the desktop yet
  std::map<HWND, Hosted> hosted_;
  GtkWidget* box_ = nullptr;  // a message box shown over its owner (BoxOver)
  HWND activeWanted_ = nullptr;  // the model's active window
  HWND activeShown_ = nullptr;   // the one last presented for it
  HWND caretWnd_ = nullptr;
  RECT caretRc_{0, 0, 0, 0};
  bool caretShown_ = false;
  HCURSOR cursor_ = nullptr;
  std::deque<ZkDesktopChange> changes_;  // heard from the desktop, for the model's next look
  std::set<HWND> heard_;                 // the windows the desktop said something of since
  HWND keyboard_ = nullptr;  // the window of ours the desktop last gave the keyboard
  HWND activatedByDesktop_ = nullptr;  // the model is to take the activation the desktop gave it
  bool focusHeard_ = false;  // it gave one the keyboard since the last look
  bool awayDue_ = false;     // the keyboard left ours a while ago: whether another program has it
  bool otherHeard_ = false;  // the window manager named another active window
};

// --- painting ---------------------------------------------------------------------------------------
// The damaged part of the window, copied from the window's kept surface once
// its windows with something to paint have painted there, with what is
// never kept drawn in: the caret and the input method's pre-edit text.
gboolean OnDraw(GtkWidget* area, cairo_t* cr, gpointer) {
  DesktopWindow* t = g_gtkDisplay ? g_gtkDisplay->FindWidget(area) : nullptr;
  if (!t || !IsWindow(t->h)) return TRUE;
  GdkRectangle clip;
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return TRUE;
  HWND h = t->h;
  // The clip's part of the window, whose pixels are the screen's whatever
  // GTK's unit: handed over alone, so that no more than it goes to the desktop.
  const RECT asked{ModelPixels(clip.x) + t->inset.left, ModelPixels(clip.y) + t->inset.top,
                   ModelPixels(clip.x + clip.width) + t->inset.left, ModelPixels(clip.y + clip.height) + t->inset.top};
  RECT part = asked;
  g_drawing = Drawing{area, clip};
  cairo_surface_t* pic = ZkPaintTopLevel(h, &part);
  g_drawing = Drawing{};
  t = g_gtkDisplay->FindWidget(area);
  if (!t || !IsWindow(h)) {
    if (pic) cairo_surface_destroy(pic);
    return TRUE;
  }
  if (!pic || !EqualRect(&part, &asked)) {
    // white where the window does not reach (the desktop window sized ahead of the model)
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  if (pic) {
    cairo_surface_set_device_scale(pic, g_scale, g_scale);
    cairo_set_source_surface(cr, pic, (double)(part.left - asked.left) / g_scale + clip.x,
                             (double)(part.top - asked.top) / g_scale + clip.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_surface_destroy(pic);
  }
  g_gtkDisplay->PaintOver(*t, cr, clip);
  // pre-edit: the composed text at the caret, underlined
  t = g_gtkDisplay->FindWidget(area);
  HWND owner = nullptr;
  RECT rc{};
  if (t && !t->preedit.empty() && ZkGetCaret(&owner, &rc, nullptr) && owner && GetAncestor(owner, GA_ROOT) == t->h) {
    const POINT co = ClientOrigin(owner), on = OnArea(*t, POINT{co.x + rc.left, co.y + rc.top});
    const double x = (double)on.x / g_scale, y = (double)on.y / g_scale;
    PangoLayout* layout = gtk_widget_create_pango_layout(area, Utf8(t->preedit).c_str());
    int lw = 0, lh = 0;
    pango_layout_get_pixel_size(layout, &lw, &lh);
    cairo_set_source_rgb(cr, 1, 1, 0.88);
    cairo_rectangle(cr, x, y, lw + 2, lh);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x + 1, y);
    pango_cairo_show_layout(cr, layout);
    cairo_rectangle(cr, x + 1, y + lh - 1, lw, 1);
    cairo_fill(cr);
    g_object_unref(layout);
  }
  return TRUE;
}

// --- input ------------------------------------------------------------------------------------------------
int ButtonOf(guint b) { return b == 1 ? ZkLeft : b == 3 ? ZkRight : b == 2 ? ZkMiddle : -1; }

// The modifiers as the desktop has them: a release the model missed (taken
// by a menu's grab, or made in another program) is made up for.
void SyncModifiers(guint state, UINT except = 0) {
  static const struct {
    UINT vk;
    guint mask;
  } mods[] = {{VK_SHIFT, GDK_SHIFT_MASK}, {VK_CONTROL, GDK_CONTROL_MASK}, {VK_MENU, GDK_MOD1_MASK}};
  for (const auto& m : mods) {
    if (m.vk == except) continue;
    bool down = (state & m.mask) != 0;
    if ((GetAsyncKeyState((int)m.vk) < 0) != down) ZkQueueKey(m.vk, down, 0, false);
  }
}

gboolean OnMotion(GtkWidget* area, GdkEventMotion* e, gpointer) {
  SyncModifiers(e->state);
  if (DesktopWindow* t = g_gtkDisplay->FindWidget(area)) ZkQueueMouseMove(ModelPoint(*t, e->x, e->y));
  gdk_event_request_motions(e);
  return TRUE;
}

gboolean OnButton(GtkWidget* area, GdkEventButton* e, gpointer) {
  // double clicks are made by the model from the desktop's double-click time
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
  DesktopWindow* t = g_gtkDisplay->FindWidget(area);
  int b = ButtonOf(e->button);
  if (!t || b < 0) return TRUE;
  SyncModifiers(e->state);
  // a press takes the keyboard to its window, as a click-to-focus desktop does
  if (e->type == GDK_BUTTON_PRESS && !gtk_window_has_toplevel_focus(GTK_WINDOW(t->win)) &&
      gtk_window_get_window_type(GTK_WINDOW(t->win)) == GTK_WINDOW_TOPLEVEL)
    gtk_window_present_with_time(GTK_WINDOW(t->win), e->time);
  ZkQueueMouseButton(ModelPoint(*t, e->x, e->y), b, e->type == GDK_BUTTON_PRESS);
  return TRUE;
}

gboolean OnScroll(GtkWidget* area, GdkEventScroll* e, gpointer) {
  DesktopWindow* t = g_gtkDisplay->FindWidget(area);
  if (!t) return TRUE;
  POINT pt = ModelPoint(*t, e->x, e->y);
  auto notch = [&](int axis, double d) {
    // a notch is 120; smooth scrolling gives parts of one, sent once whole
    t->wheel[axis] += d * 120.0;
    int whole = (int)t->wheel[axis];
    if (!whole) return;
    t->wheel[axis] -= whole;
    ZkQueueMouseWheel(pt, axis == 0 ? -whole : whole, axis == 1);
  };
  switch (e->direction) {
    case GDK_SCROLL_UP: ZkQueueMouseWheel(pt, 120, false); break;
    case GDK_SCROLL_DOWN: ZkQueueMouseWheel(pt, -120, false); break;
    case GDK_SCROLL_LEFT: ZkQueueMouseWheel(pt, -120, true); break;
    case GDK_SCROLL_RIGHT: ZkQueueMouseWheel(pt, 120, true); break;
    case GDK_SCROLL_SMOOTH: {
      double dx = 0, dy = 0;
      gdk_event_get_scroll_deltas((GdkEvent*)e, &dx, &dy);
      if (dy != 0) notch(0, dy);
      if (dx != 0) notch(1, dx);
      break;
    }
  }
  return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer) {
  if (e->mode == GDK_CROSSING_NORMAL) ZkQueueMouseLeave();
  return TRUE;
}

// Characters the input method composed while a key was handled.
std::wstring* g_committing = nullptr;

void OnCommit(GtkIMContext* im, const gchar* text, gpointer data) {
  DesktopWindow* t = g_gtkDisplay->Find((HWND)data);
  std::wstring w = Wide(text);
  if (g_committing) {
    *g_committing += w;
    return;
  }
  // composed apart from a key (a Chinese input method's choice)
  for (wchar_t c : w) ZkQueueChar(c, true);
  (void)im;
  (void)t;
}

void OnPreedit(GtkIMContext* im, gpointer data) {
  DesktopWindow* t = g_gtkDisplay->Find((HWND)data);
  if (!t) return;
  gchar* s = nullptr;
  gtk_im_context_get_preedit_string(im, &s, nullptr, nullptr);
  t->preedit = Wide(s);
  g_free(s);
  gtk_widget_queue_draw(t->area);
}

gboolean OnKey(GtkWidget* win, GdkEventKey* e, gpointer) {
  DesktopWindow* t = g_gtkDisplay->FindWidget(win);
  if (!t || !IsWindow(t->h)) return TRUE;
  if (g_gtkDisplay->KeysToHosted(win)) return FALSE;
  bool down = e->type == GDK_KEY_PRESS;
  // Alt with a letter opens the menu bar's item of that access key; F10 the bar
  if (down && t->bar && gtk_widget_is_sensitive(t->bar) && (e->state & GDK_MOD1_MASK) && gtk_window_mnemonic_activate(GTK_WINDOW(win), e->keyval, GDK_MOD1_MASK))
    return TRUE;
  if (down && t->bar && gtk_widget_is_sensitive(t->bar) && e->keyval == GDK_KEY_F10 && !(e->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK))) {
    gtk_menu_shell_select_first(GTK_MENU_SHELL(t->bar), FALSE);
    return TRUE;
  }
  std::wstring chars;
  bool filtered = false;
  if (t->im && !(e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
    g_committing = &chars;
    filtered = gtk_im_context_filter_keypress(t->im, e);
    g_committing = nullptr;
  }
  UINT vk = KeyOf(e);
  SyncModifiers(e->state, vk);
  UINT scan = e->hardware_keycode >= 8 ? e->hardware_keycode - 8 : 0;
  // a key the input method keeps for its composition is VK_PROCESSKEY, as on Windows
  if (filtered && chars.empty() && down) vk = VK_PROCESSKEY;
  if (vk) ZkQueueKey(vk, down, scan, filtered);
  for (wchar_t c : chars) ZkQueueChar(c, !t->preedit.empty());
  return TRUE;
}

gboolean OnFocus(GtkWidget* win, GdkEventFocus* e, gpointer) {
  if (DesktopWindow* t = g_gtkDisplay->FindWidget(win)) g_gtkDisplay->FocusHeard(*t, e->in != 0);
  return FALSE;
}

// A key typed into a chooser ahead of what it shows, as on a busy machine.
// The focus may be on a widget not made yet: the location entry, shown and
// focused by Ctrl+L but realized only when the chooser is next laid out;
// GTK would drop each key of the path typed after Ctrl+L (with a warning),
// so the entry is made first. Enter may come before the Open button, kept
// insensitive while nothing is chosen, caught up with the path typed: it is
// made sensitive as the chooser makes it once a file is named, and Enter
// opens the path.
gboolean OnChooserKey(GtkWidget* dialog, GdkEventKey* e, gpointer) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (focus && !gtk_widget_get_realized(focus)) gtk_widget_realize(focus);
  bool enter = e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter || e->keyval == GDK_KEY_ISO_Enter;
  GtkWidget* open = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  if (e->type == GDK_KEY_PRESS && enter && open && !gtk_widget_get_sensitive(open) && focus && GTK_IS_ENTRY(focus))
    if (gchar* uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog))) {
      gtk_widget_set_sensitive(open, TRUE);
      g_free(uri);
    }
  return FALSE;
}

gboolean OnDelete(GtkWidget* win, GdkEvent*, gpointer) {
  if (DesktopWindow* t = g_gtkDisplay->FindWidget(win)) g_gtkDisplay->CloseHeard(*t);
  return TRUE;
}

// The active window takes the keyboard once it shows (a desktop without a
// window manager gives it to nobody).
gboolean OnMap(GtkWidget* win, GdkEvent*, gpointer) {
  DesktopWindow* t = g_gtkDisplay->FindWidget(win);
  if (t && GetActiveWindow() == t->h && gtk_widget_get_window(win) &&
      gtk_window_get_window_type(GTK_WINDOW(win)) == GTK_WINDOW_TOPLEVEL)
    gdk_window_focus(gtk_widget_get_window(win), gtk_get_current_event_time());
  return FALSE;
}

gboolean OnConfigure(GtkWidget* win, GdkEventConfigure* e, gpointer) {
  if (DesktopWindow* t = g_gtkDisplay->FindWidget(win)) g_gtkDisplay->ConfigureHeard(*t, ZkX11ConfigureSerial(e->window));
  return FALSE;
}

void OnAllocate(GtkWidget* area, GdkRectangle*, gpointer) {
  if (DesktopWindow* t = g_gtkDisplay->FindWidget(area)) g_gtkDisplay->SizeHeard(*t);
}

gboolean OnWindowState(GtkWidget* win, GdkEventWindowState* e, gpointer) {
  DesktopWindow* t = g_gtkDisplay->FindWidget(win);
  if (!t) return FALSE;
  // An owned window goes to the task bar only with its owner's group: it is
  // hidden with the owner, not minimised itself (its model stays as it was).
  if (!t->want.owner) t->iconic = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  t->zoomed = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  g_gtkDisplay->StateHeard(*t, e->changed_mask, e->new_window_state);
  return FALSE;
}

// --- files dropped from other programs ---------------------------------------------------------------------------
// One drag at a time comes in: its files are asked for at the first motion
// (the window's drop target wants to see them), and the drop is made once
// they are here. The desktop says "leave" just before a drop too, so a leave
// counts only when nothing followed it.
struct Incoming {
  GdkDragContext* ctx = nullptr;
  GtkWidget* area = nullptr;
  bool asked = false, have = false, dropping = false;
  std::vector<std::wstring> files;
  double x = 0, y = 0;
  unsigned moves = 0;
} g_incomingDrag;

DWORD Allowed(GdkDragContext* ctx) {
  GdkDragAction a = gdk_drag_context_get_actions(ctx);
  return ((a & GDK_ACTION_COPY) ? DROPEFFECT_COPY : 0) | ((a & GDK_ACTION_MOVE) ? DROPEFFECT_MOVE : 0) |
         ((a & GDK_ACTION_LINK) ? DROPEFFECT_LINK : 0);
}

GdkDragAction ActionOf(DWORD effect) {
  return (effect & DROPEFFECT_MOVE) ? GDK_ACTION_MOVE
         : (effect & DROPEFFECT_COPY) ? GDK_ACTION_COPY
         : (effect & DROPEFFECT_LINK) ? GDK_ACTION_LINK
                                       : (GdkDragAction)0;
}

DWORD DragKeys(GtkWidget* area, GdkDragContext* ctx) {
  GdkModifierType mask = (GdkModifierType)0;
  if (GdkWindow* w = gtk_widget_get_window(area))
    gdk_window_get_device_position(w, gdk_drag_context_get_device(ctx), nullptr, nullptr, &mask);
  return MK_LBUTTON | ((mask & GDK_CONTROL_MASK) ? MK_CONTROL : 0) | ((mask & GDK_SHIFT_MASK) ? MK_SHIFT : 0);
}

void Track(GtkWidget* area, GdkDragContext* ctx, double x, double y, guint time) {
  if (g_incomingDrag.ctx != ctx) {
    if (g_incomingDrag.ctx && g_incomingDrag.have) ZkDragFromOutside(ZkOuterDrag::Leave, {}, POINT{0, 0}, 0, 0);
    g_incomingDrag = Incoming{};
    g_incomingDrag.ctx = ctx;
  }
  g_incomingDrag.area = area;
  g_incomingDrag.x = x;
  g_incomingDrag.y = y;
  ++g_incomingDrag.moves;
  if (!g_incomingDrag.asked) {
    g_incomingDrag.asked = true;
    gtk_drag_get_data(area, ctx, gdk_atom_intern_static_string("text/uri-list"), time);
  }
}

// The model's answer for the drag at its last point: the effect over it, or the drop.
void AnswerIncoming(guint time) {
  DesktopWindow* t = g_gtkDisplay->FindWidget(g_incomingDrag.area);
  if (!t || !g_incomingDrag.have) return;
  POINT at = ModelPoint(*t, g_incomingDrag.x, g_incomingDrag.y);
  GdkDragContext* ctx = g_incomingDrag.ctx;
  if (!g_incomingDrag.dropping) {
    DWORD effect =
        ZkDragFromOutside(ZkOuterDrag::Over, g_incomingDrag.files, at, DragKeys(g_incomingDrag.area, ctx), Allowed(ctx));
    gdk_drag_status(ctx, ActionOf(effect), time);
    return;
  }
  DWORD done =
      ZkDragFromOutside(ZkOuterDrag::Drop, g_incomingDrag.files, at, DragKeys(g_incomingDrag.area, ctx), Allowed(ctx));
  g_incomingDrag = Incoming{};
  gtk_drag_finish(ctx, done != DROPEFFECT_NONE, (done & DROPEFFECT_MOVE) != 0, time);
}

gboolean OnDragMotion(GtkWidget* area, GdkDragContext* ctx, gint x, gint y, guint time, gpointer) {
  Track(area, ctx, x, y, time);
  if (g_incomingDrag.have) AnswerIncoming(time);
  else gdk_drag_status(ctx, (GdkDragAction)0, time);
  return TRUE;
}

gboolean OnDragDrop(GtkWidget* area, GdkDragContext* ctx, gint x, gint y, guint time, gpointer) {
  Track(area, ctx, x, y, time);
  g_incomingDrag.dropping = true;
  if (g_incomingDrag.have) AnswerIncoming(time);
  return TRUE;
}

void OnDragData(GtkWidget*, GdkDragContext* ctx, gint, gint, GtkSelectionData* sd, guint, guint time, gpointer) {
  if (ctx != g_incomingDrag.ctx) return;
  g_incomingDrag.have = true;
  g_incomingDrag.files = FilesOfUris(gtk_selection_data_get_uris(sd));
  if (g_incomingDrag.files.empty()) {
    if (g_incomingDrag.dropping) {
      g_incomingDrag = Incoming{};
      gtk_drag_finish(ctx, FALSE, FALSE, time);
    } else {
      gdk_drag_status(ctx, (GdkDragAction)0, time);
    }
    return;
  }
  AnswerIncoming(time);
}

void OnDragLeave(GtkWidget*, GdkDragContext* ctx, guint, gpointer) {
  if (ctx != g_incomingDrag.ctx) return;
  struct Later {
    GdkDragContext* ctx;
    unsigned moves;
  };
  g_idle_add(
      [](gpointer p) -> gboolean {
        Later* l = (Later*)p;
        if (g_incomingDrag.ctx == l->ctx && g_incomingDrag.moves == l->moves && !g_incomingDrag.dropping) {
          if (g_incomingDrag.have) ZkDragFromOutside(ZkOuterDrag::Leave, {}, POINT{0, 0}, 0, 0);
          g_incomingDrag = Incoming{};
        }
        delete l;
        return G_SOURCE_REMOVE;
      },
      new Later{ctx, g_incomingDrag.moves});
}

// --- a drag of ours going out to other programs -------------------------------------------------------------
struct Outgoing {
  bool on = false, ended = false;
  std::string text;
  bool hasText = false;
  std::vector<std::string> uris;
  GdkDragAction action = (GdkDragAction)0;
} g_outgoingDrag;

void OnDragGet(GtkWidget*, GdkDragContext*, GtkSelectionData* sd, guint info, guint, gpointer) {
  if (!g_outgoingDrag.on) return;
  if (info == kText && g_outgoingDrag.hasText) {
    gtk_selection_data_set_text(sd, g_outgoingDrag.text.c_str(), (gint)g_outgoingDrag.text.size());
  } else if (info == kUris) {
    SetUris(sd, g_outgoingDrag.uris);
  }
}

void OnDragEnd(GtkWidget*, GdkDragContext* ctx, gpointer) {
  if (!g_outgoingDrag.on) return;
  g_outgoingDrag.action = gdk_drag_context_get_selected_action(ctx);
  g_outgoingDrag.ended = true;
}

gboolean OnDragFailed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
  if (g_outgoingDrag.on) g_outgoingDrag.action = (GdkDragAction)0;
  return FALSE;
}

DWORD GtkDisplay::DragOut(POINT at, const std::wstring* text, const std::vector<std::wstring>& files,
                          DWORD allowed) {
  DesktopWindow* from = nullptr;
  for (auto& kv : windows_) {
    if (!kv.second.shown || !kv.second.im) continue;
    RECT r = kv.second.want.rc;
    if (PtInRect(&r, at)) return (DWORD)-1;  // still over one of ours
    if (kv.first == GetAncestor(GetCapture() ? GetCapture() : GetActiveWindow(), GA_ROOT)) from = &kv.second;
  }
  if (!from) return (DWORD)-1;
  g_outgoingDrag = Outgoing{};
  g_outgoingDrag.hasText = text != nullptr;
  if (text) g_outgoingDrag.text = Utf8(*text);
  g_outgoingDrag.uris = UrisOfFiles(files);
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  if (g_outgoingDrag.hasText) gtk_target_list_add_text_targets(list, kText);
  if (!g_outgoingDrag.uris.empty()) gtk_target_list_add_uri_targets(list, kUris);
  GdkDragAction actions = (GdkDragAction)(((allowed & DROPEFFECT_COPY) ? GDK_ACTION_COPY : 0) |
                                          ((allowed & DROPEFFECT_MOVE) ? GDK_ACTION_MOVE : 0) |
                                          ((allowed & DROPEFFECT_LINK) ? GDK_ACTION_LINK : 0));
  g_outgoingDrag.on = true;
  GdkDragContext* ctx = gtk_drag_begin_with_coordinates(from->area, list, actions, 1, nullptr, -1, -1);
  gtk_target_list_unref(list);
  // the desktop has the pointer until the other program drops or refuses
  while (ctx && !g_outgoingDrag.ended) g_main_context_iteration(nullptr, TRUE);
  g_outgoingDrag.on = false;
  DWORD effect = g_outgoingDrag.action == GDK_ACTION_MOVE   ? DROPEFFECT_MOVE
                 : g_outgoingDrag.action == GDK_ACTION_COPY ? DROPEFFECT_COPY
                 : g_outgoingDrag.action == GDK_ACTION_LINK ? DROPEFFECT_LINK
                                                   : DROPEFFECT_NONE;
  g_outgoingDrag = Outgoing{};
  ZkQueueMouseButton(at, ZkLeft, false);  // the button went up in the other program
  return effect;
}

void GtkDisplay::Make(DesktopWindow& t) {
  const ZkShownWindow* w = &t.want;
  bool caption = (w->style & WS_CAPTION) == WS_CAPTION;
  // A floating tool window (a tool bar kept beside its owner) is the window
  // manager's, stacked with its owner: a frame activated comes above it.
  bool floating = !caption && (w->style & WS_POPUP) && (w->exStyle & WS_EX_TOOLWINDOW) &&
                  !(w->exStyle & WS_EX_TOPMOST) && w->owner && X11();
  // A dialog without a caption that a window owns (a tool strip over its
  // editor) is the window manager's as well, transient for its owner: above
  // it only, never over other programs.
  const bool ownedDialog = !caption && (w->style & WS_POPUP) && w->dialog && w->owner &&
                           !(w->exStyle & WS_EX_TOPMOST) && X11();
  // other pop-ups without a caption (menus, drop lists, tips) are placed by us, not the window manager
  bool popup = !caption && (w->style & WS_POPUP) && !floating && !ownedDialog;
  t.win = gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  t.popup = popup;
  t.inset = InsetOf(*w);
  gtk_window_set_gravity(GTK_WINDOW(t.win), GDK_GRAVITY_STATIC);
  gtk_window_set_decorated(GTK_WINDOW(t.win), caption);
  gtk_window_set_resizable(GTK_WINDOW(t.win), (w->style & WS_THICKFRAME) != 0 || !caption);
  if (w->exStyle & WS_EX_TOOLWINDOW) gtk_window_set_type_hint(GTK_WINDOW(t.win), GDK_WINDOW_TYPE_HINT_UTILITY);
  if (w->dialog) gtk_window_set_type_hint(GTK_WINDOW(t.win), GDK_WINDOW_TYPE_HINT_DIALOG);
  if (!(w->style & WS_MINIMIZEBOX) && !(w->style & WS_MAXIMIZEBOX) && caption && !(w->style & WS_THICKFRAME))
    gtk_window_set_type_hint(GTK_WINDOW(t.win), GDK_WINDOW_TYPE_HINT_DIALOG);
  t.area = gtk_drawing_area_new();
  gtk_widget_set_size_request(t.area, 1, 1);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (w->menu) {
    // the menu bar is the desktop's: its band of the model's window is not shown
    t.bar = gtk_menu_bar_new();
    t.menu = w->menu;
    FillMenu(GTK_MENU_SHELL(t.bar), w->menu, t.h, nullptr);
    gtk_box_pack_start(GTK_BOX(box), t.bar, FALSE, FALSE, 0);
    t.inset.top += GetSystemMetrics(SM_CYMENU);
  }
  t.layer = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(t.layer), t.area);
  gtk_box_pack_start(GTK_BOX(box), t.layer, TRUE, TRUE, 0);
  gtk_widget_set_can_focus(t.area, TRUE);
  gtk_widget_add_events(t.area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK |
                                    GDK_ENTER_NOTIFY_MASK);
  gtk_container_add(GTK_CONTAINER(t.win), box);
  Widgets(t);
  gtk_widget_show_all(box);
  gtk_widget_add_events(t.win, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK |
                                   GDK_STRUCTURE_MASK);
  // what the user clicks in a pop-up (a drop list, a tip) must not take the focus from its owner
  if (popup) gtk_window_set_accept_focus(GTK_WINDOW(t.win), FALSE);
  // shown, it leaves the keyboard where it is (an owned panel shown beside a
  // prompt the user types at); one activated as it shows is presented
  if (floating || ownedDialog) gtk_window_set_focus_on_map(GTK_WINDOW(t.win), FALSE);
  g_signal_connect(t.area, "draw", G_CALLBACK(OnDraw), nullptr);
  g_signal_connect(t.area, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
  g_signal_connect(t.area, "button-press-event", G_CALLBACK(OnButton), nullptr);
  g_signal_connect(t.area, "button-release-event", G_CALLBACK(OnButton), nullptr);
  g_signal_connect(t.area, "scroll-event", G_CALLBACK(OnScroll), nullptr);
  g_signal_connect(t.area, "leave-notify-event", G_CALLBACK(OnLeave), nullptr);
  g_signal_connect(t.area, "size-allocate", G_CALLBACK(OnAllocate), nullptr);
  g_signal_connect(t.win, "key-press-event", G_CALLBACK(OnKey), nullptr);
  g_signal_connect(t.win, "key-release-event", G_CALLBACK(OnKey), nullptr);
  g_signal_connect(t.win, "focus-in-event", G_CALLBACK(OnFocus), nullptr);
  g_signal_connect(t.win, "focus-out-event", G_CALLBACK(OnFocus), nullptr);
  g_signal_connect(t.win, "delete-event", G_CALLBACK(OnDelete), nullptr);
  g_signal_connect(t.win, "configure-event", G_CALLBACK(OnConfigure), nullptr);
  g_signal_connect(t.win, "map-event", G_CALLBACK(OnMap), nullptr);
  g_signal_connect(t.win, "window-state-event", G_CALLBACK(OnWindowState), nullptr);
  // The desktop window destroyed by another client: GTK would destroy the
  // widget over a window that is gone (and warn at each step); it is left
  // alone, forgotten by the driver.
  g_signal_connect(t.win, "destroy-event", G_CALLBACK(+[](GtkWidget* win, GdkEvent*, gpointer) -> gboolean {
                     if (g_gtkDisplay) g_gtkDisplay->DestroyedByDesktop(win);
                     return TRUE;
                   }),
                   nullptr);
  if (!popup) {
    t.im = gtk_im_multicontext_new();
    g_signal_connect(t.im, "commit", G_CALLBACK(OnCommit), t.h);
    g_signal_connect(t.im, "preedit-changed", G_CALLBACK(OnPreedit), t.h);
    gtk_widget_realize(t.win);
    gtk_im_context_set_client_window(t.im, gtk_widget_get_window(t.win));
    static const GtkTargetEntry uris[] = {{(gchar*)"text/uri-list", 0, 0}};
    gtk_drag_dest_set(t.area, (GtkDestDefaults)0, uris, 1,
                      (GdkDragAction)(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    g_signal_connect(t.area, "drag-motion", G_CALLBACK(OnDragMotion), nullptr);
    g_signal_connect(t.area, "drag-drop", G_CALLBACK(OnDragDrop), nullptr);
    g_signal_connect(t.area, "drag-data-received", G_CALLBACK(OnDragData), nullptr);
    g_signal_connect(t.area, "drag-leave", G_CALLBACK(OnDragLeave), nullptr);
    g_signal_connect(t.area, "drag-data-get", G_CALLBACK(OnDragGet), nullptr);
    g_signal_connect(t.area, "drag-end", G_CALLBACK(OnDragEnd), nullptr);
    g_signal_connect(t.area, "drag-failed", G_CALLBACK(OnDragFailed), nullptr);
  }
  if (!caption || !(w->style & WS_SYSMENU)) gtk_window_set_deletable(GTK_WINDOW(t.win), caption && (w->style & WS_SYSMENU));
  t.asked = t.told = RECT{0, 0, 0, 0};  // placed by Apply
  t.toldLast = false;
}

// --- cursors ---------------------------------------------------------------------------------------------------
void GtkDisplay::SyncCursor() {
  HCURSOR c = GetCursor();
  if (c == cursor_) return;
  cursor_ = c;
  static const struct {
    LPCWSTR id;
    const char* name;
  } stock[] = {{IDC_ARROW, "default"},      {IDC_IBEAM, "text"},         {IDC_WAIT, "wait"},
               {IDC_CROSS, "crosshair"},    {IDC_UPARROW, "default"},    {IDC_SIZENWSE, "nwse-resize"},
               {IDC_SIZENESW, "nesw-resize"}, {IDC_SIZEWE, "ew-resize"},  {IDC_SIZENS, "ns-resize"},
               {IDC_SIZEALL, "move"},       {IDC_NO, "not-allowed"},     {IDC_HAND, "pointer"},
               {IDC_APPSTARTING, "progress"}, {IDC_HELP, "help"}};
  const char* name = c ? "default" : "none";
  for (const auto& s : stock)
    if (c && LoadCursorW(nullptr, s.id) == c) name = s.name;
  GdkDisplay* d = gdk_display_get_default();
  GdkCursor* cur = gdk_cursor_new_from_name(d, name);
  for (auto& kv : windows_)
    if (kv.second.shown && gtk_widget_get_window(kv.second.area))
      gdk_window_set_cursor(gtk_widget_get_window(kv.second.area), cur);
  if (cur) g_object_unref(cur);
}

// An accelerator's text as Windows menus show it after a tab ("Ctrl+X",
// "Shift+F5", "Del") as the key and modifiers GTK shows in the menu's
// accelerator column; false for a text that names no key.
int CompareNoCase(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b); }

bool AccelOf(const std::wstring& text, guint* key, GdkModifierType* mods) {
  *key = 0;
  *mods = (GdkModifierType)0;
  size_t start = 0;
  for (;;) {
    size_t plus = text.find(L'+', start + 1);
    std::wstring part = text.substr(start, plus == std::wstring::npos ? std::wstring::npos : plus - start);
    if (plus == std::wstring::npos) {
      if (part == L"Del") part = L"Delete";
      if (part == L"Ins") part = L"Insert";
      UINT vk = ZkVirtualKeyFromName(part.c_str());
      if (vk >= 'A' && vk <= 'Z') *key = GDK_KEY_a + (vk - 'A');
      else if (vk >= '0' && vk <= '9') *key = vk;
      else if (vk >= VK_F1 && vk <= VK_F1 + 23) *key = GDK_KEY_F1 + (vk - VK_F1);
      else
        for (guint kv : {GDK_KEY_Delete, GDK_KEY_Insert, GDK_KEY_Home, GDK_KEY_End, GDK_KEY_Page_Up, GDK_KEY_Page_Down,
                         GDK_KEY_Return, GDK_KEY_Escape, GDK_KEY_Tab, GDK_KEY_BackSpace, GDK_KEY_space, GDK_KEY_Left,
                         GDK_KEY_Up, GDK_KEY_Right, GDK_KEY_Down})
          if (vk && VirtualKey(kv) == vk && !*key) *key = kv;
      return *key != 0;
    }
    if (CompareNoCase(part, L"Ctrl") == 0 || CompareNoCase(part, L"Control") == 0)
      *mods = (GdkModifierType)(*mods | GDK_CONTROL_MASK);
    else if (CompareNoCase(part, L"Shift") == 0)
      *mods = (GdkModifierType)(*mods | GDK_SHIFT_MASK);
    else if (CompareNoCase(part, L"Alt") == 0)
      *mods = (GdkModifierType)(*mods | GDK_MOD1_MASK);
    else
      return false;
    start = plus + 1;
  }
}

// --- the desktop's questions -------------------------------------------------------------------------------
// The items of a menu handle in a GTK menu shell (the menu bar, a pop-up).
// A chosen command goes to *chosen when there is one (TrackPopupMenu), else
// to the owner as WM_COMMAND. Sub-menus are filled as they open, after the
// owner's WM_INITMENUPOPUP brought their state up to date.
// Our pop-ups make way while a menu is up (MenusUp).
void WatchMenu(GtkWidget* menu) {
  g_signal_connect(menu, "show", G_CALLBACK(+[](GtkWidget*, gpointer) { g_gtkDisplay->MenusUp(true); }), nullptr);
  g_signal_connect(menu, "hide", G_CALLBACK(+[](GtkWidget*, gpointer) { g_gtkDisplay->MenusUp(false); }), nullptr);
}

void FillMenu(GtkMenuShell* shell, HMENU m, HWND owner, UINT* chosen) {
  GList* old = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* l = old; l; l = l->next) gtk_widget_destroy(GTK_WIDGET(l->data));
  g_list_free(old);
  int n = GetMenuItemCount(m);
  for (int i = 0; i < n; ++i) {
    UINT state = GetMenuState(m, (UINT)i, MF_BYPOSITION);
    // a pop-up's high byte is its item count, not flags (8 items read as MF_SEPARATOR)
    if (state != (UINT)-1 && (state & MF_POPUP)) state &= 0xFF;
    wchar_t buf[512] = {};
    GetMenuStringW(m, (UINT)i, buf, 511, MF_BYPOSITION);
    std::wstring text = buf, label;
    size_t tab = text.find(L'\t');
    std::wstring accel = tab == std::wstring::npos ? L"" : text.substr(tab + 1);
    if (tab != std::wstring::npos) text.resize(tab);
    for (size_t k = 0; k < text.size(); ++k) {  // '&' marks the access key, "&&" is one '&'
      if (text[k] == L'&' && k + 1 < text.size() && text[k + 1] != L'&') label += L'_';
      else if (text[k] == L'&' && k + 1 < text.size()) label += L'&', ++k;
      else if (text[k] == L'_') label += L"__";
      else label += text[k];
    }
    // the accelerator in the menu's accelerator column; a text naming no key beside the item
    guint key = 0;
    GdkModifierType mods = (GdkModifierType)0;
    if (!accel.empty() && !AccelOf(accel, &key, &mods)) label += L"    " + accel;
    GtkWidget* item;
    if (state & MF_SEPARATOR) {
      item = gtk_separator_menu_item_new();
    } else if (state & MF_CHECKED) {
      item = gtk_check_menu_item_new_with_mnemonic(Utf8(label).c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
    } else {
      item = gtk_menu_item_new_with_mnemonic(Utf8(label).c_str());
    }
    if (key && !(state & MF_SEPARATOR))
      if (GtkWidget* l = gtk_bin_get_child(GTK_BIN(item)))
        if (GTK_IS_ACCEL_LABEL(l)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(l), key, mods);
    if (state & (MF_GRAYED | MF_DISABLED)) gtk_widget_set_sensitive(item, FALSE);
    g_object_set_data(G_OBJECT(item), "zk-owner", owner);
    g_object_set_data(G_OBJECT(item), "zk-chosen", chosen);
    if (HMENU sub = GetSubMenu(m, i)) {
      GtkWidget* menu = gtk_menu_new();
      WatchMenu(menu);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
      g_object_set_data(G_OBJECT(item), "zk-menu", sub);
      g_object_set_data(G_OBJECT(item), "zk-index", GINT_TO_POINTER(i));
      FillMenu(GTK_MENU_SHELL(menu), sub, owner, chosen);
      g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer) {
                         HMENU sub = (HMENU)g_object_get_data(G_OBJECT(it), "zk-menu");
                         HWND owner = (HWND)g_object_get_data(G_OBJECT(it), "zk-owner");
                         int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(it), "zk-index"));
                         if (owner && IsWindow(owner))
                           SendMessageW(owner, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(index, FALSE));
                         if (GtkWidget* menu = gtk_menu_item_get_submenu(it))
                           FillMenu(GTK_MENU_SHELL(menu), sub, owner,
                                    (UINT*)g_object_get_data(G_OBJECT(it), "zk-chosen"));
                       }),
                       nullptr);
    } else if (!(state & MF_SEPARATOR)) {
      g_object_set_data(G_OBJECT(item), "zk-id", GUINT_TO_POINTER(GetMenuItemID(m, i)));
      g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer) {
                         UINT id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(it), "zk-id"));
                         HWND owner = (HWND)g_object_get_data(G_OBJECT(it), "zk-owner");
                         if (GdkEvent* e = gtk_get_current_event()) {  // chosen by a key or the mouse
                           ZkInputTakenByDesktop(e->type == GDK_KEY_PRESS || e->type == GDK_KEY_RELEASE);
                           gdk_event_free(e);
                         }
                         if (UINT* chosen = (UINT*)g_object_get_data(G_OBJECT(it), "zk-chosen")) *chosen = id;
                         else if (owner && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
                       }),
                       nullptr);
    }
    gtk_menu_shell_append(shell, item);
  }
  gtk_widget_show_all(GTK_WIDGET(shell));
}

std::vector<std::pair<std::wstring, std::wstring>> Filters(const std::wstring& f) {
  // "Text files (*.txt)|*.txt|All files (*.*)|*.*||"
  std::vector<std::wstring> parts;
  size_t s = 0;
  for (size_t i = 0; i <= f.size(); ++i)
    if (i == f.size() || f[i] == L'|') {
      parts.push_back(f.substr(s, i - s));
      s = i + 1;
    }
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].empty()) out.emplace_back(parts[i], parts[i + 1]);
  return out;
}

bool GtkDisplay::Ask(const ZkPrompt& p, ZkAnswer* a) {
  GtkWindow* parent = WindowOf(p.owner);
  auto field = [&](const wchar_t* k) {
    auto it = p.fields.find(k);
    return it == p.fields.end() ? std::wstring() : it->second;
  };
  switch (p.kind) {
    case ZkPromptKind::MessageBox: {
      UINT icon = p.type & 0xF0;
      GtkMessageType mt = icon == MB_ICONERROR ? GTK_MESSAGE_ERROR : icon == MB_ICONWARNING ? GTK_MESSAGE_WARNING
                          : icon == MB_ICONQUESTION ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
      GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, mt, GTK_BUTTONS_NONE, "%s", Utf8(p.text).c_str());
      gtk_window_set_title(GTK_WINDOW(d), Utf8(p.caption).c_str());
      static const std::map<int, const char*> names = {{IDOK, "确定"}, {IDCANCEL, "取消"}, {IDYES, "是(_Y)"},
                                                       {IDNO, "否(_N)"}, {IDABORT, "中止(_A)"}, {IDRETRY, "重试(_R)"},
                                                       {IDIGNORE, "忽略(_I)"}};
      for (int id : p.choices) {
        auto n = names.find(id);
        gtk_dialog_add_button(GTK_DIALOG(d), n != names.end() ? n->second : "OK", id);
      }
      if (p.defaultId) gtk_dialog_set_default_response(GTK_DIALOG(d), p.defaultId);
      bool hasCancel = std::find(p.choices.begin(), p.choices.end(), IDCANCEL) != p.choices.end();
      // Escape and the close button answer Cancel, or the only button; a box of
      // several buttons without Cancel (Yes/No) cannot be closed that way
      bool closable = hasCancel || p.choices.size() <= 1;
      if (!closable) gtk_window_set_deletable(GTK_WINDOW(d), FALSE);
      DesktopWindow* over = !X11() && parent ? FindWidget(GTK_WIDGET(parent)) : nullptr;
      int r = over ? BoxOver(*over, p, names, closable) : 0;
      if (!r) {
        do r = gtk_dialog_run(GTK_DIALOG(d));
        while (r <= 0 && !closable && r != GTK_RESPONSE_NONE);
      }
      gtk_widget_destroy(d);
      gdk_display_flush(gdk_display_get_default());  // gone from the screen while the program goes on
      a->id = r > 0 ? r : hasCancel ? IDCANCEL : (p.choices.empty() ? IDOK : p.choices.size() == 1 ? p.choices[0] : p.defaultId);
      return true;
    }
    case ZkPromptKind::FileDialog:
    case ZkPromptKind::FolderDialog: {
      bool folder = p.kind == ZkPromptKind::FolderDialog, save = field(L"mode") == L"save";
      GtkFileChooserAction act = folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                        : save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
      GtkWidget* d = gtk_file_chooser_dialog_new(Utf8(p.caption).c_str(), parent, act, "取消", GTK_RESPONSE_CANCEL,
                                                 save ? "保存(_S)" : "打开(_O)", GTK_RESPONSE_ACCEPT, nullptr);
      GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
      g_signal_connect(d, "key-press-event", G_CALLBACK(OnChooserKey), nullptr);
      g_signal_connect(d, "key-release-event", G_CALLBACK(OnChooserKey), nullptr);
      // the layer asks before overwriting, with the call's own flags and texts
      gtk_file_chooser_set_do_overwrite_confirmation(fc, FALSE);
      UINT flags = (UINT)wcstoul(field(L"flags").c_str(), nullptr, 10);
      if (flags & 0x200 /* OFN_ALLOWMULTISELECT */) gtk_file_chooser_set_select_multiple(fc, TRUE);
      int index = _wtoi(field(L"filterindex").c_str()), n = 0;
      for (auto& f : Filters(field(L"filter"))) {
        GtkFileFilter* ff = gtk_file_filter_new();
        gtk_file_filter_set_name(ff, Utf8(f.first).c_str());
        size_t s = 0;
        for (size_t i = 0; i <= f.second.size(); ++i)
          if (i == f.second.size() || f.second[i] == L';') {
            std::wstring pat = f.second.substr(s, i - s);
            if (!pat.empty()) gtk_file_filter_add_pattern(ff, Utf8(pat == L"*.*" ? L"*" : pat).c_str());
            s = i + 1;
          }
        gtk_file_chooser_add_filter(fc, ff);
        if (++n == std::max(index, 1)) gtk_file_chooser_set_filter(fc, ff);
      }
      // the initial name may carry its folder, which then wins over the initial folder
      std::wstring dir = field(L"folder"), file = field(L"file");
      for (wchar_t& c : file)
        if (c == L'\\') c = L'/';
      size_t sep = file.find_last_of(L'/');
      if (sep != std::wstring::npos) {
        if (file[0] == L'/') dir = file.substr(0, sep ? sep : 1);
        file.erase(0, sep + 1);
      }
      if (!dir.empty()) gtk_file_chooser_set_current_folder(fc, Utf8(dir).c_str());
      // a pattern ("*.mkf") only picks what the list shows: no name is proposed
      if (!file.empty() && file.find_first_of(L"*?") == std::wstring::npos) {
        if (save) {
          gtk_file_chooser_set_current_name(fc, Utf8(file).c_str());
        } else if (!dir.empty()) {
          std::string full = Utf8(dir + L"/" + file);
          if (g_file_test(full.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_select_filename(fc, full.c_str());
        }
      }
      int r = gtk_dialog_run(GTK_DIALOG(d));
      a->id = IDCANCEL;
      if (r == GTK_RESPONSE_ACCEPT) {
        a->id = IDOK;
        GSList* names = gtk_file_chooser_get_filenames(fc);
        for (GSList* l = names; l; l = l->next) {
          if (!a->text.empty()) a->text += L"\n";
          a->text += Wide((const char*)l->data);
          g_free(l->data);
        }
        g_slist_free(names);
      }
      gtk_widget_destroy(d);
      gdk_display_flush(gdk_display_get_default());
      return true;
    }
    case ZkPromptKind::Menu: {
      HMENU m = (HMENU)(uintptr_t)wcstoull(field(L"menu").c_str(), nullptr, 10);
      if (!m) return false;
      UINT chosen = 0;
      GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
      GtkWidget* menu = gtk_menu_new();
      WatchMenu(menu);
      FillMenu(GTK_MENU_SHELL(menu), m, p.owner, &chosen);
      g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer l) { g_main_loop_quit((GMainLoop*)l); }),
                       loop);
      GtkWindow* top = parent;
      DesktopWindow* t = p.owner ? Find(GetAncestor(p.owner, GA_ROOT)) : nullptr;
      int x = _wtoi(field(L"x").c_str()), y = _wtoi(field(L"y").c_str());
      if (top && t) {
        // placed at the model's screen point, relative to the owner's desktop window
        const POINT on = OnArea(*t, POINT{x, y});
        GdkRectangle r{GtkUnits(on.x), GtkUnits(on.y), 1, 1};
        // the menu is asked for by a message, not a desktop event: it takes the pointer as a press would
        GdkEvent* trigger = gdk_event_new(GDK_BUTTON_RELEASE);
        trigger->button.window = (GdkWindow*)g_object_ref(gtk_widget_get_window(t->area));
        trigger->button.time = gtk_get_current_event_time();
        gdk_event_set_device(trigger, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(t->area), &r, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, trigger);
        gdk_event_free(trigger);
      } else {
        gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
      }
      if (gtk_widget_get_visible(menu)) g_main_loop_run(loop);
      // the item's activation comes after the menu closes
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      g_main_loop_unref(loop);
      gtk_widget_destroy(menu);
      a->id = (int)chosen;
      return true;
    }
    default:
      return false;
  }
}

// Wayland lets no program place its windows, and a compositor may put a new
// one anywhere (weston does), far from the window it asks about: a message
// box with an owner is shown over the owner's own drawing, centred, modal to
// it (its keys come to the owner's window), when it fits there. The button
// chosen; -1 closed by Escape; 0 when it does not fit.
int GtkDisplay::BoxOver(DesktopWindow& t, const ZkPrompt& p, const std::map<int, const char*>& names, bool closable) {
  if (!t.shown || !t.layer || box_) return 0;
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_style_context_add_class(gtk_widget_get_style_context(frame), GTK_STYLE_CLASS_BACKGROUND);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(column), 18);
  if (!p.caption.empty()) {
    gchar* caption = g_markup_printf_escaped("<b>%s</b>", Utf8(p.caption).c_str());
    GtkWidget* l = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(l), caption);
    g_free(caption);
    gtk_box_pack_start(GTK_BOX(column), l, FALSE, FALSE, 0);
  }
  GtkWidget* text = gtk_label_new(Utf8(p.text).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
  gtk_box_pack_start(GTK_BOX(column), text, TRUE, TRUE, 0);
  GtkWidget* row = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_button_box_set_layout(GTK_BUTTON_BOX(row), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(row), 6);
  gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
  int r = 0;
  GtkWidget* first = nullptr;
  GtkWidget* focus = nullptr;
  for (int id : p.choices) {
    auto n = names.find(id);
    GtkWidget* b = gtk_button_new_with_mnemonic(n != names.end() ? n->second : "OK");
    g_object_set_data(G_OBJECT(b), "zk-answer", &r);
    g_signal_connect(b, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer id) {
                       *(int*)g_object_get_data(G_OBJECT(b), "zk-answer") = GPOINTER_TO_INT(id);
                     }),
                     GINT_TO_POINTER(id));
    gtk_container_add(GTK_CONTAINER(row), b);
    if (!first) first = b;
    if (id == p.defaultId) focus = b;
  }
  gtk_container_add(GTK_CONTAINER(frame), column);
  gtk_widget_set_halign(frame, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(frame, GTK_ALIGN_CENTER);
  gtk_widget_show_all(frame);
  GtkRequisition need{0, 0};
  gtk_widget_get_preferred_size(frame, nullptr, &need);
  GtkAllocation room;
  gtk_widget_get_allocation(t.layer, &room);
  if (need.width > room.width || need.height > room.height) {
    gtk_widget_destroy(frame);
    return 0;
  }
  gtk_overlay_add_overlay(GTK_OVERLAY(t.layer), frame);
  // Escape answers as the close button would, when the box has one
  g_object_set_data(G_OBJECT(frame), "zk-answer", &r);
  if (closable)
    g_signal_connect(frame, "key-press-event", G_CALLBACK(+[](GtkWidget* f, GdkEventKey* e, gpointer) -> gboolean {
                       if (e->keyval != GDK_KEY_Escape) return FALSE;
                       *(int*)g_object_get_data(G_OBJECT(f), "zk-answer") = -1;
                       return TRUE;
                     }),
                     nullptr);
  box_ = frame;
  GtkWidget* win = t.win;
  GtkWidget* area = t.area;
  g_object_ref(win);
  g_object_ref(area);
  if (focus || first) gtk_widget_grab_focus(focus ? focus : first);
  gtk_grab_add(frame);
  // the owner's desktop window may go meanwhile (the model's windows wait, the desktop does not)
  while (!r && gtk_widget_get_realized(win) && gtk_widget_get_parent(frame)) g_main_context_iteration(nullptr, TRUE);
  gtk_grab_remove(frame);
  box_ = nullptr;
  gtk_widget_destroy(frame);
  if (gtk_widget_get_realized(win)) {
    gtk_widget_grab_focus(area);  // the owner's keys are the model's again
    gdk_display_flush(gtk_widget_get_display(win));
  }
  g_object_unref(area);
  g_object_unref(win);
  return r ? r : -1;
}

// --- the clipboard --------------------------------------------------------------------------------------------
// The suite's clipboard and the desktop's meet through one table below: a
// row for each (suite's format, desktop type), with how the suite's data is
// given to other programs (none: not offered) and how theirs becomes the
// suite's (none: not taken). Another program's contents are only listed when
// the clipboard is opened; a format is read when a paste first asks for it.
GObject* g_clipOwner = nullptr;  // marks what we put on the desktop's clipboard
bool g_clipChanged = true;       // another program may have filled it since we looked

const char kZkMime[] = "application/x-zk-";

// The format's registered name, its bytes other than letters, digits, '.',
// '-' and '_' as %XX.
std::string MimeOf(UINT f) {
  wchar_t name[256] = {};
  if (f < 0xC000 || GetClipboardFormatNameW(f, name, 255) <= 0) return std::string();
  std::string u = Utf8(name), n = kZkMime;
  for (unsigned char ch : u) {
    if (isalnum(ch) || ch == '.' || ch == '-' || ch == '_') {
      n += (char)ch;
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", ch);
      n += hex;
    }
  }
  return n;
}

std::wstring NameOfMime(const std::string& m) {
  std::string u;
  for (size_t i = sizeof kZkMime - 1; i < m.size(); ++i) {
    if (m[i] == '%' && i + 2 < m.size() && isxdigit((unsigned char)m[i + 1]) && isxdigit((unsigned char)m[i + 2])) {
      u += (char)strtol(m.substr(i + 1, 2).c_str(), nullptr, 16);
      i += 2;
    } else {
      u += m[i];
    }
  }
  return Wide(u.c_str());
}

GtkClipboard* DesktopClipboard() {
  return gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
}

void SetBytes(GtkSelectionData* sd, const void* p, size_t n) {
  gtk_selection_data_set(sd, gtk_selection_data_get_target(sd), 8, (const guchar*)p, (gint)n);
}

std::string DesktopBytes(GtkSelectionData* sd) {
  gint len = 0;
  const guchar* p = gtk_selection_data_get_data_with_length(sd, &len);
  return p && len > 0 ? std::string((const char*)p, (size_t)len) : std::string();
}

// What another program's text becomes: the suite's wide text with its end.
bool WideText(const std::wstring& w, std::vector<unsigned char>* out) {
  out->assign((const unsigned char*)w.c_str(), (const unsigned char*)(w.c_str() + w.size() + 1));
  return true;
}

// Conversions to the desktop read the suite's clipboard, which is open.
void TextTo(GtkSelectionData* sd, UINT) {
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  const wchar_t* w = h ? (const wchar_t*)GlobalLock(h) : nullptr;
  if (!w) return;
  size_t n = 0, max = GlobalSize(h) / sizeof(wchar_t);
  while (n < max && w[n]) ++n;
  std::string u = Utf8(std::wstring(w, n));
  GlobalUnlock(h);
  // GTK gives each text type its own encoding
  gtk_selection_data_set_text(sd, u.c_str(), (gint)u.size());
}

// UTF-8 text: bytes that are not UTF-8 come as U+FFFD, nothing is lost around them.
bool TextFromUtf8(GtkSelectionData* sd, std::vector<unsigned char>* out) {
  return WideText(ZkFromUtf8(DesktopBytes(sd)), out);
}

bool TextFromLatin1(GtkSelectionData* sd, std::vector<unsigned char>* out) {
  const std::string b = DesktopBytes(sd);
  std::wstring w;
  for (unsigned char c : b) w += (wchar_t)c;
  return WideText(w, out);
}

// The X11 text types GTK converts (compound text); else taken as UTF-8.
bool TextFromAny(GtkSelectionData* sd, std::vector<unsigned char>* out) {
  guchar* t = gtk_selection_data_get_text(sd);
  if (!t) return TextFromUtf8(sd, out);
  std::wstring w = Wide((const char*)t);
  g_free(t);
  return WideText(w, out);
}

// A bitmap as PNG: the packed DIB the clipboard makes of it, drawn into an image.
void PngOfDib(GtkSelectionData* sd, UINT) {
  HANDLE h = GetClipboardData(CF_DIB);
  if (!h) return;
  HBITMAP bmp = ZkBitmapFromPackedDib(GlobalLock(h), GlobalSize(h));
  GlobalUnlock(h);
  std::vector<unsigned char> png;
  if (ZkBitmapPngBytes(bmp, &png)) SetBytes(sd, png.data(), png.size());
  if (bmp) DeleteObject(bmp);
}

// An image as a packed DIB of 32 bits, bottom-up rows, as Windows' clipboard keeps bitmaps.
std::vector<unsigned char> PackedDib(GdkPixbuf* pb) {
  int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb), n = gdk_pixbuf_get_n_channels(pb);
  int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  BITMAPINFOHEADER bh{};
  bh.biSize = sizeof bh;
  bh.biWidth = w;
  bh.biHeight = h;
  bh.biPlanes = 1;
  bh.biBitCount = 32;
  bh.biSizeImage = (DWORD)((size_t)w * h * 4);
  std::vector<unsigned char> out(sizeof bh + (size_t)w * h * 4);
  memcpy(out.data(), &bh, sizeof bh);
  unsigned char* dst = out.data() + sizeof bh;
  for (int y = 0; y < h; ++y) {
    const guchar* row = px + (size_t)(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x, dst += 4) {
      dst[0] = row[x * n + 2];
      dst[1] = row[x * n + 1];
      dst[2] = row[x * n];
      dst[3] = 0;
    }
  }
  return out;
}

// Another program's image, decoded only when a paste wants a bitmap and only
// when its header gives no more than ZkMaxPicturePixels: the decoder is fed
// in pieces and stopped at the size it announces, before any pixel is made.
bool DibOfImage(GtkSelectionData* sd, std::vector<unsigned char>* out) {
  gint len = 0;
  const guchar* p = gtk_selection_data_get_data_with_length(sd, &len);
  if (!p || len <= 0) return false;
  struct Size {
    gint w = 0, h = 0;
    bool refused = false;
  } size;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, gint w, gint h, gpointer data) {
                     Size* s = (Size*)data;
                     s->w = w;
                     s->h = h;
                     if ((long long)w * h <= ZkMaxPicturePixels) return;
                     s->refused = true;
                     gdk_pixbuf_loader_set_size(l, 0, 0);  // gdk-pixbuf's own way to stop after the header
                   }),
                   &size);
  const gint kPiece = 64 * 1024;
  bool written = true;
  for (gint at = 0; written && !size.refused && at < len; at += kPiece)
    written = gdk_pixbuf_loader_write(loader, p + at, (gsize)std::min(kPiece, len - at), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pb = written && closed && !size.refused ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pb) *out = PackedDib(pb);
  g_object_unref(loader);
  if (size.refused) {
    wchar_t text[200];
    swprintf(text, 200, L"剪贴板上的图片有 %d × %d 像素，超过上限（%lld 百万像素），未粘贴。", size.w, size.h,
             ZkMaxPicturePixels / 1000000);
    MessageBoxW(nullptr, text, L"粘贴", MB_OK | MB_ICONWARNING);
  }
  return pb != nullptr;
}

// Pictures (the suite's metafiles) as other programs take them.
void PngOfPicture(GtkSelectionData* sd, UINT) {
  std::vector<unsigned char> png;
  if (ZkMetaFilePng((HENHMETAFILE)GetClipboardData(CF_ENHMETAFILE), &png)) SetBytes(sd, png.data(), png.size());
}

void SvgOfPicture(GtkSelectionData* sd, UINT) {
  std::vector<unsigned char> svg;
  if (ZkMetaFileSvg((HENHMETAFILE)GetClipboardData(CF_ENHMETAFILE), &svg)) SetBytes(sd, svg.data(), svg.size());
}

std::vector<std::string> UrisOfClipboard() { return UrisOfFiles(ZkDroppedFiles((HDROP)GetClipboardData(CF_HDROP))); }

void UrisTo(GtkSelectionData* sd, UINT) { SetUris(sd, UrisOfClipboard()); }

// what file managers paste
void CopiedFilesTo(GtkSelectionData* sd, UINT) {
  std::string all = "copy";
  for (auto& u : UrisOfClipboard()) all += "\n" + u;
  SetBytes(sd, all.data(), all.size());
}

// Files of this machine as a drop list; other addresses are no files.
bool FilesFromUris(GtkSelectionData* sd, std::vector<unsigned char>* out) {
  std::vector<std::wstring> files = FilesOfUris(gtk_selection_data_get_uris(sd));
  HDROP h = files.empty() ? nullptr : ZkMakeDropFiles(files, POINT{0, 0}, FALSE);
  if (!h) return false;
  const unsigned char* p = (const unsigned char*)GlobalLock((HGLOBAL)h);
  out->assign(p, p + GlobalSize((HGLOBAL)h));
  GlobalUnlock((HGLOBAL)h);
  DragFinish(h);
  return true;
}

// The suite's registered formats (grid blocks, entities …) go as they are.
void RawTo(GtkSelectionData* sd, UINT format) {
  HANDLE h = GetClipboardData(format);
  const void* p = h ? GlobalLock(h) : nullptr;
  if (p) SetBytes(sd, p, GlobalSize(h));
  if (h) GlobalUnlock(h);
}

bool RawFrom(GtkSelectionData* sd, std::vector<unsigned char>* out) {
  const std::string b = DesktopBytes(sd);
  out->assign(b.begin(), b.end());
  return true;
}

struct ClipRow {
  const char* name;  // the suite's format
  UINT format;       // 0: every registered format, its type kZkMime and its name escaped (MimeOf)
  const char* mime;  // the desktop's type
  void (*to)(GtkSelectionData* sd, UINT format);
  bool (*from)(GtkSelectionData* sd, std::vector<unsigned char>* out);
};

// Rows of one format in the order a type is chosen among those another program offers.
const ClipRow kClipRows[] = {
    {"CF_UNICODETEXT", CF_UNICODETEXT, "UTF8_STRING", TextTo, TextFromUtf8},
    {"CF_UNICODETEXT", CF_UNICODETEXT, "text/plain;charset=utf-8", TextTo, TextFromUtf8},
    {"CF_UNICODETEXT", CF_UNICODETEXT, "COMPOUND_TEXT", TextTo, TextFromAny},
    {"CF_UNICODETEXT", CF_UNICODETEXT, "TEXT", TextTo, TextFromAny},
    {"CF_UNICODETEXT", CF_UNICODETEXT, "STRING", TextTo, TextFromLatin1},
    {"CF_UNICODETEXT", CF_UNICODETEXT, "text/plain", TextTo, TextFromAny},
    {"CF_DIB", CF_DIB, "image/png", PngOfDib, DibOfImage},
    {"CF_DIB", CF_DIB, "image/jpeg", nullptr, DibOfImage},
    {"CF_DIB", CF_DIB, "image/bmp", nullptr, DibOfImage},
    {"CF_DIB", CF_DIB, "image/gif", nullptr, DibOfImage},
    {"CF_DIB", CF_DIB, "image/tiff", nullptr, DibOfImage},
    {"CF_ENHMETAFILE", CF_ENHMETAFILE, "image/png", PngOfPicture, nullptr},
    {"CF_ENHMETAFILE", CF_ENHMETAFILE, "image/svg+xml", SvgOfPicture, nullptr},
    {"CF_HDROP", CF_HDROP, "text/uri-list", UrisTo, FilesFromUris},
    {"CF_HDROP", CF_HDROP, "x-special/gnome-copied-files", CopiedFilesTo, nullptr},
    {"registered", 0, kZkMime, RawTo, RawFrom},
};
const guint kRegisteredRow = G_N_ELEMENTS(kClipRows) - 1;

// A target's info: a row of the table, or a registered format itself (from 0xC000).
void ClipGet(GtkClipboard*, GtkSelectionData* sd, guint info, gpointer) {
  if (!OpenClipboard(nullptr)) return;
  if (info >= 0xC000) RawTo(sd, info);
  else if (info < G_N_ELEMENTS(kClipRows)) kClipRows[info].to(sd, kClipRows[info].format);
  CloseClipboard();
}

bool g_offering = false;  // our own new contents replace our old ones

// Another program took the desktop's clipboard from us: our owner loses it now.
void ClipClear(GtkClipboard*, gpointer) {
  if (!g_offering) ZkClipboardTakenByDesktop();
}

void ClipOffer() {
  // what we just put there is read back, not taken from the desktop
  g_offering = true;
  if (!OpenClipboard(nullptr)) {
    g_offering = false;
    return;
  }
  std::vector<std::string> types;
  std::vector<guint> infos;
  auto add = [&](const std::string& type, guint info) {
    if (std::find(types.begin(), types.end(), type) != types.end()) return;
    types.push_back(type);
    infos.push_back(info);
  };
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    if (f >= 0xC000) {
      std::string m = MimeOf(f);
      if (!m.empty()) add(m, f);
      continue;
    }
    for (guint i = 0; i < kRegisteredRow; ++i)
      if (kClipRows[i].format == f && kClipRows[i].to) add(kClipRows[i].mime, i);
  }
  CloseClipboard();
  std::vector<GtkTargetEntry> targets;
  for (size_t i = 0; i < types.size(); ++i) targets.push_back(GtkTargetEntry{(gchar*)types[i].c_str(), 0, infos[i]});
  if (!targets.empty())
    gtk_clipboard_set_with_owner(DesktopClipboard(), targets.data(), (guint)targets.size(), ClipGet, ClipClear,
                                 g_clipOwner);
  else
    gtk_clipboard_clear(DesktopClipboard());
  g_offering = false;
}

// What another program offers: the type each of the suite's formats is read from, and its row.
struct DesktopSource {
  GdkAtom type;
  guint row;
};
std::map<UINT, DesktopSource> g_fromDesktop;

bool ClipFetch(std::vector<UINT>* formats) {
  if (g_offering) return false;
  // without the desktop's notice of a new owner every open asks it
  if (!g_clipChanged && gdk_display_supports_selection_notification(gdk_display_get_default())) return false;
  g_clipChanged = false;
  GtkClipboard* cb = DesktopClipboard();
  if (gtk_clipboard_get_owner(cb) == g_clipOwner) return false;
  g_fromDesktop.clear();
  GdkAtom* targets = nullptr;
  gint n = 0;
  if (!gtk_clipboard_wait_for_targets(cb, &targets, &n)) return true;  // emptied
  std::vector<std::string> names;
  for (gint i = 0; i < n; ++i) {
    gchar* name = gdk_atom_name(targets[i]);
    names.push_back(name ? name : "");
    g_free(name);
  }
  auto take = [&](UINT f, gint target, guint row) {
    if (!f || g_fromDesktop.count(f)) return;
    g_fromDesktop[f] = DesktopSource{targets[target], row};
    formats->push_back(f);
  };
  for (guint r = 0; r < kRegisteredRow; ++r) {
    if (!kClipRows[r].from) continue;
    for (gint i = 0; i < n; ++i)
      if (names[i] == kClipRows[r].mime) take(kClipRows[r].format, i, r);
  }
  for (gint i = 0; i < n; ++i)
    if (names[i].compare(0, sizeof kZkMime - 1, kZkMime) == 0)
      take(RegisterClipboardFormatW(NameOfMime(names[i]).c_str()), i, kRegisteredRow);
  g_free(targets);
  return true;
}

bool ClipRead(UINT format, std::vector<unsigned char>* bytes) {
  auto it = g_fromDesktop.find(format);
  if (it == g_fromDesktop.end()) return false;
  GtkSelectionData* sd = gtk_clipboard_wait_for_contents(DesktopClipboard(), it->second.type);
  if (!sd) return false;
  const bool read = gtk_selection_data_get_length(sd) >= 0 && kClipRows[it->second.row].from(sd, bytes);
  gtk_selection_data_free(sd);
  return read;
}

const ZkDesktopClipboard g_desktopClip{ClipOffer, ClipFetch, ClipRead};

// At the program's end what is on the desktop's clipboard from us stays
// there: the owner renders what it promised, and the desktop's clipboard
// manager (when one runs) keeps a copy.
void ClipAtEnd() {
  HWND owner = GetClipboardOwner();
  if (owner && IsWindow(owner) && ZkClipboardHasDelayed(owner)) SendMessageW(owner, WM_RENDERALLFORMATS, 0, 0);
  if (!g_gtkDisplay || gtk_clipboard_get_owner(DesktopClipboard()) != g_clipOwner) return;
  gtk_clipboard_set_can_store(DesktopClipboard(), nullptr, 0);
  gtk_clipboard_store(DesktopClipboard());
}

}  // namespace

ZkDisplay* ZkOpenDesktopDisplay(const char* display) {
  if (g_gtkDisplay) return g_gtkDisplay;
  // the desktop's input method, when the user has one, else GTK's own
  if (display) gdk_set_allowed_backends("x11");
  int argc = 0;
  char** argv = nullptr;
  if (display) {
    static std::string arg;
    arg = std::string("--display=") + display;
    static char* args[3];
    args[0] = (char*)"zk";
    args[1] = (char*)arg.c_str();
    args[2] = nullptr;
    argc = 2;
    argv = args;
  }
  if (!gtk_init_check(&argc, &argv)) return nullptr;
  // GDK says so when a window of ours is destroyed by another client; the
  // driver forgets that window (DestroyedByDesktop), so it is no fault.
  g_log_set_handler("Gdk", G_LOG_LEVEL_WARNING, [](const gchar* domain, GLogLevelFlags level, const gchar* text, gpointer) {
    if (text && std::strstr(text, "unexpectedly destroyed") && std::strncmp(text, "GdkWindow ", 10) == 0) return;
    g_log_default_handler(domain, level, text, nullptr);
  }, nullptr);
  // GTK took the user's locale; numbers stay as the suite writes and reads
  // them ("3.5", never "3,5", which is two coordinates)
  setlocale(LC_NUMERIC, "C");
  g_gtkDisplay = new GtkDisplay();
  // the desktop's double-click time and the monitor's size
  gint dbl = 400;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &dbl, nullptr);
  SetDoubleClickTime((UINT)dbl);
  GdkMonitor* mon = gdk_display_get_primary_monitor(gdk_display_get_default());
  if (!mon) mon = gdk_display_get_monitor(gdk_display_get_default(), 0);
  if (mon) {
    // the monitor's scale factor is the screen's resolution: 2 is 192 dots an
    // inch; the desktop's text scaling (its font resolution) multiplies it, so
    // that windows grow with their text as GTK's own do
    g_scale = std::max(1, gdk_monitor_get_scale_factor(mon));
    const double text = gdk_screen_get_resolution(gdk_screen_get_default());
    ZkSetScreenDpi(text > 0 ? (int)std::lround(text * g_scale) : 96 * g_scale);
    GdkRectangle g, work;
    gdk_monitor_get_geometry(mon, &g);
    gdk_monitor_get_workarea(mon, &work);
    ZkSetScreenSize(ModelPixels(g.x + g.width), ModelPixels(g.y + g.height));
    ZkSetWorkArea(RECT{ModelPixels(work.x), ModelPixels(work.y), ModelPixels(work.x + work.width),
                       ModelPixels(work.y + work.height)});
  }
  ZkX11WatchActiveWindow(GtkDisplay::OtherProgramChanged);
  ZkX11NextRequest();  // configures are watched from the start
  ZkX11JoinSession(ZkQueryEndSession, ZkEndSession);
  g_clipOwner = (GObject*)g_object_new(G_TYPE_OBJECT, nullptr);
  g_signal_connect(DesktopClipboard(), "owner-change",
                   G_CALLBACK(+[](GtkClipboard*, GdkEvent*, gpointer) { g_clipChanged = true; }),
                   nullptr);
  ZkSetDesktopClipboard(&g_desktopClip);
  std::atexit(ClipAtEnd);
  ZkSetUserAnswerer([](const ZkPrompt& p) {
    ZkAnswer a;
    if (g_gtkDisplay && g_gtkDisplay->Ask(p, &a)) return a;
    return ZkDefaultAnswer(p);
  });
  return g_gtkDisplay;
}
