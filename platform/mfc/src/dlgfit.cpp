// Texts at their fonts' real sizes: what a control's own text needs and the
// fitting of a dialog template's controls to their texts.
#include "wndimpl.h"
#include <wndscale.h>
#include "zklayout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

bool Is(const wchar_t* cls, const wchar_t* name) { return cls && ZkCompareNoCaseW(cls, name) == 0; }

// How a control draws its text (the painters in ctlpaint.cpp).
enum class Kind { None, Push, Check, Group, Line, Wrap };
enum class Grow { Right, Left, Both };

Kind KindOf(const wchar_t* cls, DWORD style, Grow* grow) {
  *grow = Grow::Right;
  if (Is(cls, L"Button")) {
    if (style & (BS_BITMAP | BS_ICON)) return Kind::None;
    UINT type = style & BS_TYPEMASK;
    if (type == BS_OWNERDRAW) return Kind::None;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE)) {
      *grow = Grow::Both;
      return Kind::Push;
    }
    if (type == BS_GROUPBOX) return Kind::Group;
    if (style & BS_LEFTTEXT) *grow = Grow::Left;
    return Kind::Check;
  }
  if (Is(cls, L"Static")) {
    UINT type = style & SS_TYPEMASK;
    if (type == SS_CENTER) *grow = Grow::Both;
    if (type == SS_RIGHT) *grow = Grow::Left;
    if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) return Kind::Line;
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) return (style & SS_CENTERIMAGE) ? Kind::Line : Kind::Wrap;
  }
  return Kind::None;
}

SIZE Extent(HDC dc, const std::wstring& text, UINT fmt, int width = 0) {
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), (int)text.size(), &r, fmt | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The room a control of this kind needs besides its text.
int Frame(Kind k) {
  switch (k) {
    case Kind::Push: return 6;    // the raised edges and a pixel of air each side
    case Kind::Check: return ZkScreenFromLogical(18);  // the 13-pixel box, the 4-pixel gap, a pixel of air, at 96 dots an inch
    case Kind::Group: return 14;  // the caption's indent and its gaps
    default: return 0;
  }
}

// The size a control of class cls and style needs for its text, given the
// size it has (a word-wrapping static may take more lines when it has the
// height); {0, 0} when it draws no text of its own.
SIZE Need(HDC dc, const wchar_t* cls, DWORD style, const std::wstring& text, SIZE have) {
  Grow g;
  Kind k = KindOf(cls, style, &g);
  if (k == Kind::None || text.empty()) return SIZE{0, 0};
  UINT prefix = (Is(cls, L"Static") && (style & SS_NOPREFIX)) ? DT_NOPREFIX : 0;
  if (Is(cls, L"Button") && (style & BS_MULTILINE) && k != Kind::Group) {
    // a multi-line button wraps its text in the room beside its box or inside its edges
    const int frame = Frame(k);
    SIZE in = Need(dc, L"Static", SS_LEFT, text, SIZE{std::max<LONG>(1, have.cx - frame), have.cy});
    return SIZE{in.cx + frame, in.cy};
  }
  if (k != Kind::Wrap) {
    SIZE s = Extent(dc, text, DT_SINGLELINE | prefix);
    return SIZE{s.cx + Frame(k), s.cy};
  }
  // The narrowest width at which the wrapped text fits the height it has,
  // never less than the width it has: its lines as it shows them.
  SIZE one = Extent(dc, text, DT_SINGLELINE | prefix);
  auto fits = [&](int w) {
    SIZE s = Extent(dc, text, DT_WORDBREAK | prefix, w);
    return s.cx <= w && s.cy <= std::max<LONG>(have.cy, one.cy);
  };
  int lo = std::max<int>(1, have.cx), hi = std::max<int>(lo, one.cx);
  if (fits(lo)) {
    SIZE s = Extent(dc, text, DT_WORDBREAK | prefix, lo);
    return SIZE{std::min<LONG>(s.cx, lo), s.cy};
  }
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (fits(mid)) hi = mid;
    else lo = mid + 1;
  }
  SIZE s = Extent(dc, text, DT_WORDBREAK | prefix, hi);
  return SIZE{hi, s.cy};
}

bool Contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}
bool RowsMeet(const RECT& a, const RECT& b) { return a.top < b.bottom && b.top < a.bottom; }

bool IsGroupBox(const ZkDlgItem& it) {
  return Is(it.strClass, L"Button") && (it.dwStyle & BS_TYPEMASK) == BS_GROUPBOX;
}

// A control a group box holds (its middle inside the box) is kept off the
// box's 2-pixel frame lines at its sides: a check box paints its whole
// rectangle and would break the line where a design unit rounds it over.
void KeepInsideGroups(const ZkDlgTemplate& t, std::vector<RECT>& rects) {
  const size_t n = t.items.size();
  for (size_t g = 0; g < n; ++g) {
    if (!IsGroupBox(t.items[g])) continue;
    const RECT& box = rects[g];
    const LONG left = box.left + 2, right = box.right - 2;
    for (size_t i = 0; i < n; ++i) {
      RECT& a = rects[i];
      if (i == g || IsGroupBox(t.items[i]) || a.right <= a.left) continue;
      const LONG midX = (a.left + a.right) / 2, midY = (a.top + a.bottom) / 2;
      if (midX < box.left || midX >= box.right || midY < box.top || midY >= box.bottom) continue;
      if (a.right > right && right > a.left) a.right = right;
      if (a.left < left && left < a.right) a.left = left;
    }
  }
}

}  // namespace

SIZE ZkTextNeed(HWND hCtl, SIZE have) {
  ZkWindow* w = ZkWin(hCtl);
  if (!w) return SIZE{0, 0};
  HFONT f = (HFONT)ZkSend(hCtl, WM_GETFONT, 0, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f ? (HGDIOBJ)f : GetStockObject(DEFAULT_GUI_FONT));
  SIZE need = Need(dc, w->cls ? w->cls->name.c_str() : L"", w->style, w->text, have);
  SelectObject(dc, old);
  DeleteDC(dc);
  return need;
}

const double kMostWidening = 1.5;

// Widens the controls whose text does not fit into the free room beside
// them (a left-aligned text to the right, a right-aligned one to the left, a
// centred one to both sides), never over another control nor out of the
// box that holds it; what still does not fit widens the whole layout by
// one factor, so the design's arrangement stays as it was drawn.
void ZkFitTemplateItems(HFONT font, const ZkDlgTemplate& t, std::vector<RECT>& rects, int* clientCx) {
  const size_t n = t.items.size();
  if (!font || n == 0 || rects.size() != n) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font);
  const std::vector<RECT> drawn = rects;
  const int drawnCx = *clientCx;
  std::vector<SIZE> need(n);
  std::vector<Grow> grow(n);
  for (size_t i = 0; i < n; ++i) {
    const ZkDlgItem& it = t.items[i];
    KindOf(it.strClass, it.dwStyle, &grow[i]);
    const RECT& r = drawn[i];
    need[i] = Need(dc, it.strClass, it.dwStyle, (LPCTSTR)it.strText, SIZE{r.right - r.left, r.bottom - r.top});
  }
  double factor = 1.0;
  for (int round = 0; round < 4; ++round) {
    // the drawn layout widened by the factor
    for (size_t i = 0; i < n; ++i) {
      rects[i].left = (LONG)std::lround(drawn[i].left * factor);
      rects[i].right = (LONG)std::lround(drawn[i].right * factor);
    }
    *clientCx = (int)std::lround(drawnCx * factor);
    KeepInsideGroups(t, rects);
    double short_ = 1.0;
    for (size_t i = 0; i < n; ++i) {
      RECT& a = rects[i];
      int have = a.right - a.left, want = need[i].cx;
      // a place holder of a dialog whose code lays the control out
      if (t.items[i].cx <= 2 || t.items[i].cy <= 2) continue;
      if (want <= have || have <= 0) continue;
      // the room on either side: up to the nearest control in the same
      // rows, inside the box that holds the control, inside the dialog
      int right = *clientCx, left = 0;
      for (size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const RECT& b = rects[j];
        if (b.right <= b.left || !RowsMeet(a, b)) continue;
        if (Contains(b, a) && !Contains(a, b)) {
          right = std::min<int>(right, b.right - 3);
          left = std::max<int>(left, b.left + 3);
        } else if (b.left >= a.right) {
          right = std::min<int>(right, b.left - 1);
        } else if (b.right <= a.left) {
          left = std::max<int>(left, b.right + 1);
        }
      }
      int roomR = std::max<int>(0, right - a.right), roomL = std::max<int>(0, a.left - left);
      int more = want - have;
      if (more <= roomL + roomR) {
        // the text's own side first (a left-aligned text grows to the right),
        // then the other: a centred text grows to both sides alike
        int l = grow[i] == Grow::Left ? std::min(roomL, more) : grow[i] == Grow::Both ? std::min(roomL, more / 2) : 0;
        int r = std::min(roomR, more - l);
        l = more - r;
        a.left -= l;
        a.right += r;
      } else {
        // widening the layout widens the control and its room alike
        short_ = std::max(short_, (double)want / (have + roomL + roomR));
      }
    }
    if (short_ <= 1.0) break;
    // a layout short by more than half is no drawing to widen: its code
    // lays it out or gives its controls other texts and pictures
    if (factor * short_ > kMostWidening) {
      if (round == 0) break;
      factor = kMostWidening;
      continue;
    }
    factor *= short_ + 0.01;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
}
