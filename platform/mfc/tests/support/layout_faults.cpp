// The layout check tests run over windows as the user sees them. It reads
// the window layer's own records of its windows, so it is built beside the
// layer with access to them, into the tests only.
#include "layout_faults.h"

#include "wndimpl.h"
#include "zklayout.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool Is(const wchar_t* cls, const wchar_t* name) { return cls && ZkCompareNoCaseW(cls, name) == 0; }

bool Contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Controls that lie behind others by design: frames and group boxes, tab
// strips whose pages sit on them, pictures and place holders.
bool Backdrop(const wchar_t* cls, DWORD style) {
  if (Is(cls, L"Button")) return (style & BS_TYPEMASK) == BS_GROUPBOX;
  if (Is(cls, L"Static")) {
    UINT type = style & SS_TYPEMASK;
    return (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT ||
           type == SS_ETCHEDFRAME || type == SS_BITMAP || type == SS_ICON || type == SS_ENHMETAFILE ||
           type == SS_OWNERDRAW;
  }
  return Is(cls, WC_TABCONTROLW) || Is(cls, L"SysTabControl32");
}

// Where a group box draws its caption, in its parent's client coordinates.
RECT CaptionRect(ZkWindow* g) {
  HFONT f = (HFONT)ZkSend(g->h, WM_GETFONT, 0, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f ? (HGDIOBJ)f : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, g->text.c_str(), (int)g->text.size(), &r, DT_SINGLELINE | DT_CALCRECT);
  const SIZE s{r.right - r.left, r.bottom - r.top};
  SelectObject(dc, old);
  DeleteDC(dc);
  return RECT{g->rc.left + 8, g->rc.top, g->rc.left + 8 + s.cx + 4, g->rc.top + s.cy};
}

}  // namespace

void ZkLayoutFaults(HWND hRoot, std::vector<std::wstring>* faults, std::vector<std::wstring>* checked) {
  ZkWindow* root = ZkWin(hRoot);
  if (!root) return;
  auto name = [](ZkWindow* w) {
    std::wstring s = w->cls ? w->cls->name : std::wstring(L"?");
    s += L" " + std::to_wstring((int)w->id);
    if (!w->text.empty()) s += L" \"" + w->text + L"\"";
    return s;
  };
  auto say = [&](std::vector<std::wstring>* to, const std::wstring& what) {
    if (to) to->push_back(what);
  };
  std::vector<HWND> todo{hRoot};
  while (!todo.empty()) {
    HWND h = todo.back();
    todo.pop_back();
    ZkWindow* p = ZkWin(h);
    if (!p) continue;
    RECT client = ZkClientRect(p);
    // places and overlaps are a dialog's design; frames, bars and views
    // place their panes themselves (a slider parks the folded ones aside)
    const bool dialog = p->cls && p->cls->name == L"#32770";
    std::vector<ZkWindow*> shown;
    for (HWND c : p->children) {
      ZkWindow* w = ZkWin(c);
      if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_POPUP)) continue;
      shown.push_back(w);
      todo.push_back(c);
      const RECT& r = w->rc;
      std::wstring what = name(w);
      say(checked, what);
      if (r.right <= r.left || r.bottom <= r.top) continue;
      // cut by its window: what it shows, its client area, out of its
      // window's (a border may lie outside; a scrolling window shows its
      // children in part by design)
      RECT in = ZkNcInsets(w);
      RECT shows{r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
      if (dialog && !(p->style & (WS_HSCROLL | WS_VSCROLL)) && !Contains(client, shows))
        say(faults, what + L" is cut by its window (" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"–" +
                        std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom) + L" in " + name(p) + L" of " +
                        std::to_wstring(client.right) + L"×" + std::to_wstring(client.bottom) + L")");
      // its own text
      RECT cr = ZkClientRect(w);
      SIZE have{cr.right, cr.bottom};
      SIZE need = ZkTextNeed(c, have);
      if (need.cx > have.cx || need.cy > have.cy)
        say(faults, what + L" needs " + std::to_wstring(need.cx) + L"×" + std::to_wstring(need.cy) + L" for its text, has " +
                        std::to_wstring(have.cx) + L"×" + std::to_wstring(have.cy));
    }
    // a group box's caption under another control
    for (size_t i = 0; dialog && i < shown.size(); ++i) {
      ZkWindow* g = shown[i];
      if (!g->cls || !Is(g->cls->name.c_str(), L"Button") || (g->style & BS_TYPEMASK) != BS_GROUPBOX || g->text.empty())
        continue;
      RECT caption = CaptionRect(g);
      for (size_t j = 0; j < shown.size(); ++j) {
        ZkWindow* c = shown[j];
        const wchar_t* cc = c->cls ? c->cls->name.c_str() : L"";
        if (j == i || Backdrop(cc, c->style) || (Is(cc, L"Static") && c->text.empty())) continue;
        if (Overlap(caption, c->rc)) say(faults, name(c) + L" lies over the caption of " + name(g));
      }
    }
    // a control over a group box's frame: its background would break the
    // box's line (the lines are 2 pixels, the top one at the caption's middle)
    for (size_t i = 0; dialog && i < shown.size(); ++i) {
      ZkWindow* g = shown[i];
      if (!g->cls || !Is(g->cls->name.c_str(), L"Button") || (g->style & BS_TYPEMASK) != BS_GROUPBOX) continue;
      const RECT caption = CaptionRect(g);
      const LONG captionCy = g->text.empty() ? 0 : caption.bottom - caption.top;
      const RECT inner{g->rc.left + 2, g->rc.top + std::max<LONG>(2, captionCy / 2 + 2), g->rc.right - 2,
                       g->rc.bottom - 2};
      for (size_t j = 0; j < shown.size(); ++j) {
        ZkWindow* c = shown[j];
        const wchar_t* cc = c->cls ? c->cls->name.c_str() : L"";
        if (j == i || Backdrop(cc, c->style) || (Is(cc, L"Static") && c->text.empty())) continue;
        // one cut by its window is said to be so
        if (!(p->style & (WS_HSCROLL | WS_VSCROLL)) && !Contains(client, c->rc)) continue;
        if (Overlap(g->rc, c->rc) && !Contains(inner, c->rc) && !Contains(c->rc, g->rc))
          say(faults, name(c) + L" lies over the frame of " + name(g) + L" (" + std::to_wstring(c->rc.left) + L"," +
                          std::to_wstring(c->rc.top) + L"–" + std::to_wstring(c->rc.right) + L"," +
                          std::to_wstring(c->rc.bottom) + L" in its inside " + std::to_wstring(inner.left) + L"," +
                          std::to_wstring(inner.top) + L"–" + std::to_wstring(inner.right) + L"," +
                          std::to_wstring(inner.bottom) + L")");
      }
    }
    // controls over one another
    for (size_t i = 0; dialog && i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        ZkWindow *a = shown[i], *b = shown[j];
        const wchar_t* ca = a->cls ? a->cls->name.c_str() : L"";
        const wchar_t* cb = b->cls ? b->cls->name.c_str() : L"";
        if (Backdrop(ca, a->style) || Backdrop(cb, b->style)) continue;
        // a static without text shows nothing: the place of something the code puts there
        if ((Is(ca, L"Static") && a->text.empty()) || (Is(cb, L"Static") && b->text.empty())) continue;
        // an up-down control sits on the edit it steps
        if ((Is(ca, UPDOWN_CLASSW) && Is(cb, L"Edit")) || (Is(cb, UPDOWN_CLASSW) && Is(ca, L"Edit"))) continue;
        if (Overlap(a->rc, b->rc)) say(faults, name(a) + L" lies over " + name(b));
      }
  }
}
