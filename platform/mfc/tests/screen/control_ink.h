#pragma once
// Each control's own ink on the X server's picture: pixels inside its
// rectangle that differ from the face around them, where the control draws
// its text, glyph, box or edge. What a control must show comes from what
// kind of control it is and what it holds (its text, its picture), never
// from the window layer's rendering of the window, so a fault in that
// rendering cannot pass.
#include <afxwin.h>
#include <cairo.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace zkink {

inline std::wstring ClassOf(HWND h) {
  wchar_t n[128] = L"";
  GetClassNameW(h, n, 128);
  return n;
}
inline bool IsClass(HWND h, const wchar_t* c) { return _wcsicmp(ClassOf(h).c_str(), c) == 0; }
inline DWORD StyleOf(HWND h) { return (DWORD)GetWindowLongW(h, GWL_STYLE); }
inline DWORD ExStyleOf(HWND h) { return (DWORD)GetWindowLongW(h, GWL_EXSTYLE); }
inline std::wstring TextOf(HWND h) {
  wchar_t t[512] = L"";
  GetWindowTextW(h, t, 512);
  return t;
}
// The characters of a text that put ink on the screen.
inline int InkedChars(const std::wstring& t) {
  int n = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == L'&' && i + 1 < t.size() && t[i + 1] != L'&') continue;  // the mnemonic's mark
    if (!iswspace(t[i])) ++n;
  }
  return n;
}

inline bool IsGroupBox(HWND h) { return IsClass(h, L"Button") && (StyleOf(h) & BS_TYPEMASK) == BS_GROUPBOX; }
// Controls that lie behind others by design: group boxes, frames, tabs.
inline bool LiesBehind(HWND h) {
  if (IsGroupBox(h)) return true;
  if (IsClass(h, WC_TABCONTROLW)) return true;
  if (IsClass(h, L"Static")) {
    const UINT t = StyleOf(h) & SS_TYPEMASK;
    return t == SS_BLACKFRAME || t == SS_GRAYFRAME || t == SS_WHITEFRAME || t == SS_ETCHEDFRAME ||
           t == SS_BLACKRECT || t == SS_GRAYRECT || t == SS_WHITERECT;
  }
  return false;
}
// A window that holds controls rather than being one (a dialog, a view, a
// splitter, a bar): they are looked at one by one.
inline bool IsContainer(HWND h) {
  if (IsClass(h, L"#32770")) return true;
  if (!GetWindow(h, GW_CHILD)) return false;
  for (const wchar_t* control : {L"Button", L"Static", L"Edit", L"ComboBox", L"ListBox", WC_LISTVIEWW, WC_TREEVIEWW,
                                 WC_TABCONTROLW, WC_HEADERW, TRACKBAR_CLASSW, UPDOWN_CLASSW, PROGRESS_CLASSW, L"ScrollBar"})
    if (IsClass(h, control)) return false;
  return true;
}

// One thing a control must show: enough ink within a part of it (in the
// control's own coordinates; empty: all of it).
struct Shows {
  std::string what;
  int minInk;
  RECT part;
};

// What a control must show of its own, by its kind and contents; nothing
// when it shows nothing a user could tell from the face (an empty label, a
// button its owner draws while nothing owns it).
inline std::vector<Shows> WhatItShows(HWND h, bool ownersDraw) {
  const DWORD s = StyleOf(h), ex = ExStyleOf(h);
  const std::wstring cls = ClassOf(h), text = TextOf(h);
  const int chars = InkedChars(text), textInk = 3 * chars;
  RECT rc;
  GetWindowRect(h, &rc);
  const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  const RECT all{0, 0, 0, 0}, inner{3, 3, cx - 3, cy - 3};
  const bool edged = (s & WS_BORDER) || (ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME));
  auto is = [&](const wchar_t* c) { return _wcsicmp(cls.c_str(), c) == 0; };
  if (is(L"Static")) {
    const UINT t = s & SS_TYPEMASK;
    if (t == SS_OWNERDRAW) return ownersDraw ? std::vector<Shows>{{"what its owner draws", 6, all}} : std::vector<Shows>{};
    if (t == SS_BITMAP || t == SS_ICON) {
      if (SendMessageW(h, STM_GETIMAGE, t == SS_BITMAP ? IMAGE_BITMAP : IMAGE_ICON, 0))
        return {{"its picture", 20, edged ? inner : all}};
      return edged ? std::vector<Shows>{{"its edge", 6, all}} : std::vector<Shows>{};
    }
    if (t == SS_WHITEFRAME || t == SS_WHITERECT) return {};  // white on a light face: nothing certain
    if (LiesBehind(h) || t == SS_ETCHEDHORZ || t == SS_ETCHEDVERT) return {{"its frame", 6, all}};
    std::vector<Shows> r;
    if (edged) r.push_back({"its edge", 6, all});
    if (chars > 0) r.push_back({"its text", textInk, edged ? inner : all});
    return r;
  }
  if (is(L"Button")) {
    const UINT t = s & BS_TYPEMASK;
    if (t == BS_OWNERDRAW) return ownersDraw ? std::vector<Shows>{{"what its owner draws", 6, all}} : std::vector<Shows>{};
    if (t == BS_GROUPBOX) return {{chars ? "its frame and caption" : "its frame", 6 + textInk, all}};
    const bool picture = (s & (BS_BITMAP | BS_ICON)) != 0;
    const bool pushLike = t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || (s & BS_PUSHLIKE);
    if (pushLike) {
      std::vector<Shows> r{{"its edge", 6, all}};
      if (picture) r.push_back({"its picture", 6, inner});
      else if (chars) r.push_back({"its text", textInk, inner});
      return r;
    }
    // a box or circle at one side, the text beside it
    const bool right = (s & BS_LEFTTEXT) != 0;
    const RECT glyph = right ? RECT{cx - 13, 0, cx, cy} : RECT{0, 0, 13, cy};
    const RECT beside = right ? RECT{0, 0, cx - 15, cy} : RECT{15, 0, cx, cy};
    std::vector<Shows> r{{"its box or circle", 6, glyph}};
    if (chars) r.push_back({"its text", textInk, beside});
    return r;
  }
  const bool field = is(L"Edit") || is(L"ComboBox") || is(L"ListBox") || is(WC_LISTVIEWW) || is(WC_TREEVIEWW) ||
                     is(TRACKBAR_CLASSW) || is(UPDOWN_CLASSW) || is(L"ScrollBar") || is(WC_TABCONTROLW) ||
                     is(PROGRESS_CLASSW);
  if (!field && !edged) return {};
  std::vector<Shows> r{{"its field or edge", 6, all}};
  // the text of an edit or of a combo's field, off its edges and drop arrow
  if (chars && (is(L"Edit") || is(L"ComboBox")))
    r.push_back({"its text", textInk, RECT{3, 3, cx - (is(L"ComboBox") ? 20 : 3), std::min(cy, 24) - 3}});
  return r;
}

// Rectangles less a rectangle.
inline std::vector<RECT> Less(const std::vector<RECT>& from, const RECT& cut) {
  std::vector<RECT> out;
  for (const RECT& r : from) {
    RECT i;
    if (!IntersectRect(&i, &r, &cut)) {
      out.push_back(r);
      continue;
    }
    if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
  }
  return out;
}

// Where another window may put ink over a control (screen coordinates): a
// control lying behind by design only along its edges and caption.
inline std::vector<RECT> InkZones(HWND other) {
  RECT r;
  GetWindowRect(other, &r);
  if (!LiesBehind(other)) return {r};
  const int band = 4;
  std::vector<RECT> z = {RECT{r.left, r.top, r.right, r.top + band}, RECT{r.left, r.bottom - band, r.right, r.bottom},
                         RECT{r.left, r.top, r.left + band, r.bottom}, RECT{r.right - band, r.top, r.right, r.bottom}};
  // a group box's frame runs through the middle of its caption's line, the
  // caption itself near its left end (generously: 16 pixels a character);
  // a tab control's strip runs along its top
  if (IsGroupBox(other)) {
    z.push_back(RECT{r.left, r.top, r.right, r.top + 11});
    z.push_back(RECT{r.left, r.top, r.left + 16 + 16 * InkedChars(TextOf(other)), r.top + 20});
  }
  if (IsClass(other, WC_TABCONTROLW)) z.push_back(RECT{r.left, r.top, r.right, r.top + 26});
  return z;
}

// The part of a control's rectangle that only it draws: within its parent's
// client area and the top-level window's, off every other visible window of
// its parent that may put ink there.
inline std::vector<RECT> OwnArea(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  std::vector<RECT> area{r};
  for (HWND p = GetParent(h); p; p = GetParent(p)) {
    RECT pc;
    GetClientRect(p, &pc);
    MapWindowPoints(p, nullptr, (POINT*)&pc, 2);
    for (RECT& a : area) IntersectRect(&a, &a, &pc);
    if (!(StyleOf(p) & WS_CHILD)) break;
  }
  for (HWND o = GetWindow(GetParent(h), GW_CHILD); o; o = GetWindow(o, GW_HWNDNEXT)) {
    if (o == h || !IsWindowVisible(o)) continue;
    for (const RECT& z : InkZones(o)) area = Less(area, z);
  }
  area.erase(std::remove_if(area.begin(), area.end(), [](const RECT& a) { return IsRectEmpty(&a); }), area.end());
  return area;
}

inline uint32_t PixelAt(cairo_surface_t* shot, int x, int y) {
  return *(const uint32_t*)(cairo_image_surface_get_data(shot) + (size_t)y * cairo_image_surface_get_stride(shot) +
                            (size_t)x * 4) & 0xFFFFFF;
}

inline bool Differs(uint32_t a, uint32_t b, int by = 40) {
  for (int k = 0; k < 24; k += 8)
    if (std::abs((int)((a >> k) & 0xFF) - (int)((b >> k) & 0xFF)) > by) return true;
  return false;
}

// The colour most pixels of a window's client area show on the server where
// none of its children lies (group boxes and frames aside): its face.
inline uint32_t FaceOf(cairo_surface_t* shot, HWND h) {
  RECT c;
  GetClientRect(h, &c);
  MapWindowPoints(h, nullptr, (POINT*)&c, 2);
  std::vector<RECT> covered;
  for (HWND k = GetWindow(h, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
    RECT r;
    if (!IsWindowVisible(k) || LiesBehind(k)) continue;
    GetWindowRect(k, &r);
    covered.push_back(r);
  }
  std::map<uint32_t, long> bare, all;
  const int sw = cairo_image_surface_get_width(shot), sh = cairo_image_surface_get_height(shot);
  for (int y = std::max<int>(0, c.top); y < std::min<int>(sh, c.bottom); y += 2)
    for (int x = std::max<int>(0, c.left); x < std::min<int>(sw, c.right); x += 2) {
      const uint32_t p = PixelAt(shot, x, y);
      ++all[p];
      bool under = false;
      for (const RECT& r : covered) under = under || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
      if (!under) ++bare[p];
    }
  const std::map<uint32_t, long>& from = bare.empty() ? all : bare;
  uint32_t face = 0;
  long most = -1;
  for (const auto& s : from)
    if (s.second > most) most = s.second, face = s.first;
  return face;
}

inline int InkIn(cairo_surface_t* shot, const std::vector<RECT>& area, uint32_t face) {
  const int sw = cairo_image_surface_get_width(shot), sh = cairo_image_surface_get_height(shot);
  int ink = 0;
  for (const RECT& a : area)
    for (int y = std::max<int>(0, a.top); y < std::min<int>(sh, a.bottom); ++y)
      for (int x = std::max<int>(0, a.left); x < std::min<int>(sw, a.right); ++x) ink += Differs(PixelAt(shot, x, y), face);
  return ink;
}

// Lines of a screen rectangle (rows, or columns when down) along which two
// inks alternate pixel by pixel over at least minRun pixels: the dotted line
// of a focus mark, which no letter's smoothed strokes or a plain frame draws.
inline int DottedLines(cairo_surface_t* shot, const RECT& r, int minRun, bool down) {
  cairo_surface_flush(shot);
  const int sw = cairo_image_surface_get_width(shot), sh = cairo_image_surface_get_height(shot);
  const int x0 = std::max<int>(0, r.left), x1 = std::min<int>(sw, r.right);
  const int y0 = std::max<int>(0, r.top), y1 = std::min<int>(sh, r.bottom);
  const int lines = down ? x1 - x0 : y1 - y0, along = down ? y1 - y0 : x1 - x0;
  auto at = [&](int line, int step) {
    return down ? PixelAt(shot, x0 + line, y0 + step) : PixelAt(shot, x0 + step, y0 + line);
  };
  int found = 0;
  for (int line = 0; line < lines; ++line) {
    int run = 0, best = 0;
    for (int step = 0; step + 2 < along; ++step) {
      const uint32_t a = at(line, step), b = at(line, step + 1), c = at(line, step + 2);
      run = a == c && a != b && Differs(a, b) ? run + 1 : 0;
      best = std::max(best, run);
    }
    if (best >= minRun) ++found;
  }
  return found;
}

inline std::string Utf8(const std::wstring& w) { return std::string(CStringA(CW2A(w.c_str(), CP_UTF8))); }

inline std::string NameOf(HWND h) {
  return Utf8(ClassOf(h)) + " " + std::to_string(GetDlgCtrlID(h)) + " \"" + Utf8(TextOf(h)) + "\"";
}

// The visible controls of a window (those of the dialogs it holds, at any
// depth) whose own ink does not show on the server's picture, each named
// with what it should have shown; checked names what was looked at.
inline std::vector<std::string> MissingInk(cairo_surface_t* shot, HWND window, bool ownersDraw,
                                           std::vector<std::string>* checked = nullptr) {
  std::vector<std::string> faults;
  cairo_surface_flush(shot);
  const uint32_t face = FaceOf(shot, window);
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    if (IsContainer(c)) {
      std::vector<std::string> inner = MissingInk(shot, c, ownersDraw, checked);
      faults.insert(faults.end(), inner.begin(), inner.end());
      continue;
    }
    const std::vector<Shows> shows = WhatItShows(c, ownersDraw);
    if (shows.empty()) continue;
    const std::vector<RECT> own = OwnArea(c);
    RECT at;
    GetWindowRect(c, &at);
    for (const Shows& sh : shows) {
      std::vector<RECT> part = own;
      if (!IsRectEmpty(&sh.part)) {
        RECT p = sh.part;
        OffsetRect(&p, at.left, at.top);
        for (RECT& a : part) IntersectRect(&a, &a, &p);
      }
      long room = 0;
      for (const RECT& a : part) room += std::max(0L, (long)(a.right - a.left)) * std::max(0L, (long)(a.bottom - a.top));
      if (room < 24) continue;  // all of it under other controls' ink
      const int minInk = (int)std::min<long>(sh.minInk, room / 4);
      const int ink = InkIn(shot, part, face);
      if (checked) checked->push_back(NameOf(c) + ", " + sh.what + ": " + std::to_string(ink) + " pixels of ink");
      if (ink < minInk)
        faults.push_back(NameOf(c) + " shows " + std::to_string(ink) + " pixels of ink, not " + sh.what + " (at least " +
                         std::to_string(minInk) + ")");
    }
  }
  return faults;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace zkink
