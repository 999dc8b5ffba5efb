// Tool bars, rebars, dialog bars, docking and the dock state (see wndbars.h).
#include "wndbars.h"
#include <algorithm>
#include <vector>
#include <wndscale.h>

// Models tool bars, rebars and dialog bars and lets a frame dock, float, save and restore them.
// Button and band data live in maps keyed by window handle, not in the window objects, so a
// control wrapper and a bar class reach the same state. Tool-bar messages meet in
// ZkToolBarMessage, while layout starts from CalcFixedLayout, which dock bars and rebars ask of
// the bars they hold. A dock bar keeps its bars in rows, and CFrameWnd moves them between dock
// bars and floating mini frames. CDockState is the snapshot that carries such an arrangement to
// and from the profile.
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CReBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CReBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)
IMPLEMENT_DYNCREATE(CDockState, CObject)

// --- tool bar buttons ---------------------------------------------------------------------------
namespace {
const int kSeparatorWidth = 8;

// Button and picture sizes are given as at 96 dots an inch; the bar grows
// with the screen's resolution, as the rest of the window does.
int OnScreen(int v) { return ZkScreenFromLogical(v); }
CSize OnScreen(CSize s) { return CSize(OnScreen(s.cx), OnScreen(s.cy)); }

// What a tool-bar window knows about itself. The sizes are logical, as at 96 dots an inch, and are
// scaled only when something is measured or drawn.
struct ToolBarState {
  std::vector<TBBUTTON> buttons;
  CSize sizeButton{23, 22};
  CSize sizeImage{16, 15};
  DWORD exStyle = 0;
  // Index of the button that took the mouse press, or -1. It may be a disabled one; Click then
  // refuses it.
  int pressed = -1;
  // The resource's pictures at twice their size, when it has them (drawn
  // from the same vector pictures): what a screen of twice the resolution shows.
  std::vector<DWORD> large;
  // Width and height in pixels of the strip in large; zero while there is none.
  CSize largeStrip{0, 0};
};
// Entries are removed at WM_NCDESTROY. Without that, a later window given the same handle value
// would inherit the old buttons.
std::map<HWND, ToolBarState>& ToolBars() {
  static std::map<HWND, ToolBarState> m;
  return m;
}
ToolBarState* TB(const CWnd* w) {
  if (!w || !w->m_hWnd) return nullptr;
  // The entry is made on first use, so null is returned only for a missing window. Code that uses
  // the result unchecked relies on having a live handle.
  return &ToolBars()[w->m_hWnd];
}
int IndexOfCommand(const ToolBarState& s, UINT id) {
  for (size_t i = 0; i < s.buttons.size(); ++i)
    if ((UINT)s.buttons[i].idCommand == id && !(s.buttons[i].fsStyle & TBSTYLE_SEP)) return (int)i;
  return -1;
}
BOOL IsHorzBar(const CWnd* w) {
  const CControlBar* bar = dynamic_cast<const CControlBar*>(w);
  // A plain control that is not a CControlBar has no alignment and is laid out horizontally, as is
  // a bar with no alignment or a floating one.
  if (!bar) return TRUE;
  DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
  return align == 0 || (align & CBRS_ORIENT_HORZ) || bar->IsFloating();
}
// The buttons' rectangles in the window's client coordinates.
std::vector<CRect> ButtonRects(const CWnd* w, const ToolBarState& s) {
  std::vector<CRect> out;
  CRect inside(0, 0, 0, 0);
  BOOL horz = IsHorzBar(w);
  if (const CControlBar* bar = dynamic_cast<const CControlBar*>(w)) bar->CalcInsideRect(inside, horz);
  int x = inside.left, y = inside.top;
  const CSize button = OnScreen(s.sizeButton);
  for (const TBBUTTON& b : s.buttons) {
    if (b.fsState & TBSTATE_HIDDEN) {
      // A hidden button still gets an entry, an empty one at the current place, so that the
      // indices of the result match those of the buttons. PtInRect is false for it, which also
      // keeps it from being clicked.
      out.emplace_back(x, y, x, y);
      continue;
    }
    bool sep = (b.fsStyle & TBSTYLE_SEP) != 0;
    // For a separator iBitmap is a width, not a picture. At 96 dots an inch a row starting at x =
    // 0 with a button, a default separator and a button, 23 wide each, runs 0-23, 23-31, 31-54.
    // CalcFixedLayout uses the same rule and has to agree with this one.
    int len = OnScreen(sep ? (b.iBitmap > 0 ? b.iBitmap : kSeparatorWidth) : (horz ? s.sizeButton.cx : s.sizeButton.cy));
    if (horz) {
      out.emplace_back(x, y, x + len, y + button.cy);
      x += len;
      // a wrapped button ends its row
      if (b.fsState & TBSTATE_WRAP) {
        x = inside.left;
        y += button.cy;
      }
    } else {
      out.emplace_back(x, y, x + button.cx, y + len);
      y += len;
    }
  }
  return out;
}
int HitButton(const CWnd* w, const ToolBarState& s, CPoint pt) {
  std::vector<CRect> rects = ButtonRects(w, s);
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].PtInRect(pt) && !(s.buttons[i].fsStyle & TBSTYLE_SEP)) return (int)i;
  return -1;
}
CWnd* CommandTarget(CWnd* w) {
  CWnd* owner = w->GetOwner();
  // The owner comes first because a bar may sit in a dock bar or rebar, whose window is only the
  // parent; commands are meant for the owner.
  return owner ? owner : w->GetParent();
}
void Click(CWnd* w, ToolBarState& s, int i) {
  TBBUTTON& b = s.buttons[i];
  if (!(b.fsState & TBSTATE_ENABLED)) return;
  CWnd* target = CommandTarget(w);
  if (!target) return;
  HWND hTarget = target->m_hWnd;
  if (b.fsStyle & TBSTYLE_DROPDOWN) {
    // The drop-down asks its owner what to show.
    NMTOOLBARW nm{};
    nm.hdr.hwndFrom = w->m_hWnd;
    nm.hdr.idFrom = (UINT_PTR)w->GetDlgCtrlID();
    nm.hdr.code = TBN_DROPDOWN;
    nm.iItem = b.idCommand;
    nm.tbButton = b;
    std::vector<CRect> rects = ButtonRects(w, s);
    nm.rcButton = rects[i];
    LRESULT r = ::SendMessageW(hTarget, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
    // The notification may have done everything already. A command follows only if the owner
    // answers with something else than TBDDRET_NODEFAULT, the button is not a whole drop-down and
    // the bar draws separate arrows.
    if (r == TBDDRET_NODEFAULT || (b.fsStyle & BTNS_WHOLEDROPDOWN)) return;
    if (!(s.exStyle & TBSTYLE_EX_DRAWDDARROWS)) return;
  }
  if (b.fsStyle & TBSTYLE_CHECK) {
    if ((b.fsStyle & TBSTYLE_GROUP) == TBSTYLE_GROUP) {
      // one of a group: the others are released
      size_t lo = i, hi = i;
      while (lo > 0 && (s.buttons[lo - 1].fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) --lo;
      while (hi + 1 < s.buttons.size() && (s.buttons[hi + 1].fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) ++hi;
      // The group is the unbroken run of neighbours with the check-group style, so a separator
      // ends it. All are released before the clicked one is checked, which leaves exactly one
      // checked even if it was checked before.
      for (size_t k = lo; k <= hi; ++k) s.buttons[k].fsState &= (BYTE)~TBSTATE_CHECKED;
      b.fsState |= TBSTATE_CHECKED;
    } else {
      // The state changes before the command is sent, so the handler already sees the new one.
      b.fsState ^= TBSTATE_CHECKED;
    }
  }
  // As a menu command: the frame's update handlers may still refuse it.
  ::SendMessageW(hTarget, WM_COMMAND, MAKEWPARAM(b.idCommand, 0), 0);
}
}  // namespace

// Shared by CToolBarCtrl and CToolBar. TRUE means the message was dealt with and its result is in
// pResult; FALSE sends the caller on to its base class.
BOOL ZkToolBarMessage(CWnd* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT r = 0;
  auto byId = [&](int id) -> TBBUTTON* {
    ToolBarState* s = TB(w);
    int i = IndexOfCommand(*s, (UINT)id);
    return i >= 0 ? &s->buttons[i] : nullptr;
  };
  auto setBit = [&](BYTE bit) {
    TBBUTTON* b = byId((int)wParam);
    if (!b) return (LRESULT)FALSE;
    // The low word of lParam is the flag, as the wrappers pack it with MAKELONG(b, 0).
    BOOL on = LOWORD(lParam) != 0;
    const BYTE state = on ? (BYTE)(b->fsState | bit) : (BYTE)(b->fsState & ~bit);
    // The idle update sets every button each pass: only a change is painted.
    if (state == b->fsState) return (LRESULT)TRUE;
    b->fsState = state;
    w->Invalidate();
    return (LRESULT)TRUE;
  };
  auto getBit = [&](BYTE bit) {
    TBBUTTON* b = byId((int)wParam);
    return (LRESULT)(b && (b->fsState & bit) ? TRUE : FALSE);
  };
  switch (message) {
    case TB_BUTTONSTRUCTSIZE: break;
    case TB_ENABLEBUTTON: r = setBit(TBSTATE_ENABLED); break;
    case TB_CHECKBUTTON: r = setBit(TBSTATE_CHECKED); break;
    case TB_PRESSBUTTON: r = setBit(TBSTATE_PRESSED); break;
    case TB_HIDEBUTTON: r = setBit(TBSTATE_HIDDEN); break;
    case TB_ISBUTTONENABLED: r = getBit(TBSTATE_ENABLED); break;
    case TB_ISBUTTONCHECKED: r = getBit(TBSTATE_CHECKED); break;
    case TB_ISBUTTONPRESSED: r = getBit(TBSTATE_PRESSED); break;
    case TB_ISBUTTONHIDDEN: r = getBit(TBSTATE_HIDDEN); break;
    case TB_SETSTATE: {
      TBBUTTON* b = byId((int)wParam);
      if (b) b->fsState = (BYTE)LOWORD(lParam);
      r = b ? TRUE : FALSE;
      break;
    }
    case TB_GETSTATE: {
      TBBUTTON* b = byId((int)wParam);
      // -1 tells an unknown command from a button whose state bits are all clear, which gives 0.
      r = b ? b->fsState : -1;
      break;
    }
    case TB_ADDBUTTONSW: case TB_INSERTBUTTONW: {
      ToolBarState* s = TB(w);
      const TBBUTTON* p = (const TBBUTTON*)lParam;
      if (!p) break;
      if (message == TB_ADDBUTTONSW) {
        // For adding, wParam is the number of buttons at lParam; for inserting, it is the index of
        // the one new button.
        s->buttons.insert(s->buttons.end(), p, p + wParam);
      } else {
        // An index past the end appends: with three buttons, 10 is brought down to 3.
        size_t at = std::min(s->buttons.size(), (size_t)wParam);
        s->buttons.insert(s->buttons.begin() + at, *p);
      }
      r = TRUE;
      break;
    }
    case TB_DELETEBUTTON: {
      ToolBarState* s = TB(w);
      if (wParam < s->buttons.size()) {
        s->buttons.erase(s->buttons.begin() + wParam);
        r = TRUE;
      }
      break;
    }
    case TB_GETBUTTON: {
      ToolBarState* s = TB(w);
      if (wParam < s->buttons.size() && lParam) {
        *(TBBUTTON*)lParam = s->buttons[wParam];
        r = TRUE;
      }
      break;
    }
    case TB_BUTTONCOUNT: r = (LRESULT)TB(w)->buttons.size(); break;
    case TB_COMMANDTOINDEX: r = IndexOfCommand(*TB(w), (UINT)wParam); break;
    case TB_GETITEMRECT: {
      ToolBarState* s = TB(w);
      if (wParam < s->buttons.size() && lParam) {
        *(RECT*)lParam = ButtonRects(w, *s)[wParam];
        r = TRUE;
      }
      break;
    }
    case TB_SETBUTTONSIZE: TB(w)->sizeButton = CSize(LOWORD(lParam), HIWORD(lParam)); r = TRUE; break;
    case TB_SETBITMAPSIZE: TB(w)->sizeImage = CSize(LOWORD(lParam), HIWORD(lParam)); r = TRUE; break;
    case TB_GETBUTTONSIZE: r = MAKELONG(TB(w)->sizeButton.cx, TB(w)->sizeButton.cy); break;
    case TB_AUTOSIZE: break;
    case TB_SETEXTENDEDSTYLE: r = TB(w)->exStyle; TB(w)->exStyle = (DWORD)lParam; break;
    case TB_GETEXTENDEDSTYLE: r = TB(w)->exStyle; break;
    case WM_LBUTTONDOWN: {
      ToolBarState* s = TB(w);
      // The casts through short keep the sign, so a point left of or above the client area stays
      // negative and does not turn into a large coordinate.
      CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
      s->pressed = HitButton(w, *s, pt);
      if (s->pressed >= 0 && (s->buttons[s->pressed].fsState & TBSTATE_ENABLED))
        s->buttons[s->pressed].fsState |= TBSTATE_PRESSED;
      break;
    }
    case WM_LBUTTONUP: {
      ToolBarState* s = TB(w);
      CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
      int was = s->pressed;
      // Forgotten before Click runs, because the command it sends can show a dialog or rebuild the
      // bar and so bring further mouse messages here.
      s->pressed = -1;
      // The list may have become shorter between press and release, so the remembered index is
      // checked again.
      if (was < 0 || was >= (int)s->buttons.size()) break;
      s->buttons[was].fsState &= (BYTE)~TBSTATE_PRESSED;
      // a click is a press and a release on the same button
      if (HitButton(w, *s, pt) == was) Click(w, *s, was);
      break;
    }
    case WM_NCDESTROY:
      // The state goes, but FALSE is returned so that the window's own last processing still takes
      // place.
      ToolBars().erase(w->m_hWnd);
      return FALSE;
    default:
      return FALSE;
  }
  if (pResult) *pResult = r;
  return TRUE;
}

// --- CToolBarCtrl -----------------------------------------------------------------------------------
BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, dwStyle, rect, pParentWnd, nID);
}
BOOL CToolBarCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The window has the general control-bar class; it behaves as a tool bar because WindowProc
  // offers each message to ZkToolBarMessage first.
  if (!CWnd::CreateEx(dwExStyle, AFX_WNDCONTROLBAR, NULL, dwStyle | WS_CHILD, rect, pParentWnd, nID)) return FALSE;
  // Called for its side effect: it makes the state entry with the default sizes.
  TB(this);
  return TRUE;
}
LRESULT CToolBarCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (ZkToolBarMessage(this, message, wParam, lParam, &r)) return r;
  return CWnd::WindowProc(message, wParam, lParam);
}
// This and the following wrappers only pack arguments and send the message, so a call and a raw
// TB_ message take the same path, through any override of WindowProc.
BOOL CToolBarCtrl::AddButtons(int n, LPTBBUTTON p) { return (BOOL)SendMessage(TB_ADDBUTTONSW, (WPARAM)n, (LPARAM)p); }
BOOL CToolBarCtrl::InsertButton(int i, LPTBBUTTON p) { return (BOOL)SendMessage(TB_INSERTBUTTONW, (WPARAM)i, (LPARAM)p); }
BOOL CToolBarCtrl::DeleteButton(int i) { return (BOOL)SendMessage(TB_DELETEBUTTON, (WPARAM)i); }
BOOL CToolBarCtrl::GetButton(int i, LPTBBUTTON p) const { return (BOOL)SendMessage(TB_GETBUTTON, (WPARAM)i, (LPARAM)p); }
int CToolBarCtrl::GetButtonCount() const { return (int)SendMessage(TB_BUTTONCOUNT); }
UINT CToolBarCtrl::CommandToIndex(UINT nID) const { return (UINT)SendMessage(TB_COMMANDTOINDEX, nID); }
BOOL CToolBarCtrl::GetItemRect(int i, LPRECT p) const { return (BOOL)SendMessage(TB_GETITEMRECT, (WPARAM)i, (LPARAM)p); }
BOOL CToolBarCtrl::EnableButton(int id, BOOL b) { return (BOOL)SendMessage(TB_ENABLEBUTTON, (WPARAM)id, MAKELONG(b, 0)); }
BOOL CToolBarCtrl::CheckButton(int id, BOOL b) { return (BOOL)SendMessage(TB_CHECKBUTTON, (WPARAM)id, MAKELONG(b, 0)); }
BOOL CToolBarCtrl::PressButton(int id, BOOL b) { return (BOOL)SendMessage(TB_PRESSBUTTON, (WPARAM)id, MAKELONG(b, 0)); }
BOOL CToolBarCtrl::HideButton(int id, BOOL b) { return (BOOL)SendMessage(TB_HIDEBUTTON, (WPARAM)id, MAKELONG(b, 0)); }
BOOL CToolBarCtrl::IsButtonEnabled(int id) const { return (BOOL)SendMessage(TB_ISBUTTONENABLED, (WPARAM)id); }
BOOL CToolBarCtrl::IsButtonChecked(int id) const { return (BOOL)SendMessage(TB_ISBUTTONCHECKED, (WPARAM)id); }
BOOL CToolBarCtrl::IsButtonPressed(int id) const { return (BOOL)SendMessage(TB_ISBUTTONPRESSED, (WPARAM)id); }
BOOL CToolBarCtrl::IsButtonHidden(int id) const { return (BOOL)SendMessage(TB_ISBUTTONHIDDEN, (WPARAM)id); }
BOOL CToolBarCtrl::SetState(int id, UINT st) { return (BOOL)SendMessage(TB_SETSTATE, (WPARAM)id, MAKELONG(st, 0)); }
int CToolBarCtrl::GetState(int id) const { return (int)SendMessage(TB_GETSTATE, (WPARAM)id); }
BOOL CToolBarCtrl::SetButtonSize(CSize s) { return (BOOL)SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(s.cx, s.cy)); }
BOOL CToolBarCtrl::SetBitmapSize(CSize s) { return (BOOL)SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(s.cx, s.cy)); }
CSize CToolBarCtrl::GetButtonSize() const {
  // Width and height come back in the low and high words, the way TB_GETBUTTONSIZE packs them.
  DWORD v = (DWORD)SendMessage(TB_GETBUTTONSIZE);
  return CSize(LOWORD(v), HIWORD(v));
}
void CToolBarCtrl::AutoSize() { SendMessage(TB_AUTOSIZE); }
DWORD CToolBarCtrl::SetExtendedStyle(DWORD s) { return (DWORD)SendMessage(TB_SETEXTENDEDSTYLE, 0, (LPARAM)s); }
DWORD CToolBarCtrl::GetExtendedStyle() const { return (DWORD)SendMessage(TB_GETEXTENDEDSTYLE); }

// --- CToolBar -----------------------------------------------------------------------------------------
CToolBar::CToolBar() : m_sizeButton(23, 22), m_sizeImage(16, 15), m_hbmImageWell(NULL) {
  m_cxLeftBorder = m_cxRightBorder = 2;
  m_cyTopBorder = m_cyBottomBorder = 2;
}
CToolBar::~CToolBar() {
  // Covers an object that goes away while it still has its window; after a normal WM_NCDESTROY the
  // entry is already gone and erasing does nothing.
  if (m_hWnd) ToolBars().erase(m_hWnd);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  // The rectangle carries the four border widths, not a position; CreateEx hands it to SetBorders.
  return CreateEx(pParentWnd, 0, dwStyle, CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID) {
  SetBorders(rcBorders);
  if (!CreateBar(AFX_WNDCONTROLBAR, dwStyle, CRect(0, 0, 100, 30), pParentWnd, nID, dwCtrlStyle & 0xFFFF))
    return FALSE;
  // SetSizes may have been called before there was a window, when only the members could take the
  // sizes; they are copied into the window's state here.
  ToolBarState* s = TB(this);
  s->sizeButton = m_sizeButton;
  s->sizeImage = m_sizeImage;
  if (m_pDockSite) m_pDockSite->RecalcLayout();
  return TRUE;
}

namespace {

// A button's picture from the bar's strip; the strip's light grey (0xC0C0C0)
// shows the button face, as the common control maps a tool-bar bitmap's
// colours to the system's; greyed, and lighter, when the button is disabled.
// Drawn at the screen's resolution: from the pictures at twice the size where
// the bar has them and the screen is nearer twice the usual resolution than
// once, else the strip's enlarged smoothly.
void DrawButtonImage(CDC* pDC, const ToolBarState* s, HBITMAP hStrip, int index, CSize size, CPoint at, BOOL bEnabled) {
  int cx = 0, cy = 0;
  const DWORD* px = hStrip ? ZkBitmapPixels(hStrip, &cx, &cy) : nullptr;
  // The whole picture must lie inside the strip. An index beyond the last picture, or a strip
  // lower than the picture, draws nothing.
  if (!px || index < 0 || (index + 1) * size.cx > cx || size.cy > cy) return;
  const CSize shown = OnScreen(size);
  CSize from = size;
  // The doubled pictures are used from one and a half times the usual size on: a 16-pixel picture
  // shown at 24 passes, 2 * 24 >= 3 * 16, and one shown at 20 does not. The strip must also really
  // hold this index.
  if (s && !s->large.empty() && 2 * shown.cx >= 3 * size.cx && 2 * shown.cy >= 3 * size.cy &&
      (index + 1) * 2 * size.cx <= s->largeStrip.cx && 2 * size.cy <= s->largeStrip.cy) {
    px = s->large.data();
    // From here cx is the length of a row in the source, so it has to change together with px.
    cx = s->largeStrip.cx;
    from = CSize(2 * size.cx, 2 * size.cy);
  }
  const COLORREF faceRef = ::GetSysColor(COLOR_BTNFACE);
  // A COLORREF has red in the low byte, while the pixels have it in the third, so the channels are
  // put in the other order.
  const DWORD face = (DWORD)GetRValue(faceRef) << 16 | (DWORD)GetGValue(faceRef) << 8 | GetBValue(faceRef);
  std::vector<DWORD> picture((size_t)from.cx * from.cy);
  for (int y = 0; y < from.cy; ++y) {
    for (int x = 0; x < from.cx; ++x) {
      DWORD p = px[(size_t)y * cx + (size_t)index * from.cx + x] & 0xFFFFFF;
      if (p == 0xC0C0C0) {
        p = face;
      } else if (!bEnabled) {
        const DWORD l = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        // One part of the button's own brightness to two parts of 192. Black becomes 128 and white
        // 213, which keeps a disabled picture readable but pale.
        const DWORD g = (l + 2 * 192) / 3;
        p = g << 16 | g << 8 | g;
      }
      picture[(size_t)y * from.cx + x] = p;
    }
  }
  HBITMAP image = ::CreateBitmap(from.cx, from.cy, 1, 32, picture.data());
  // The enlarged copy replaces the first bitmap, which is deleted at once. If scaling gives
  // nothing, the check that follows ends the drawing.
  if (image && shown != from) {
    HBITMAP scaled = ZkScaleBitmapSmooth(image, shown.cx, shown.cy);
    ::DeleteObject(image);
    image = scaled;
  }
  if (!image) return;
  CDC mem;
  mem.CreateCompatibleDC(pDC);
  // The previous bitmap is kept to be selected back, because a bitmap still selected into a device
  // context cannot be deleted.
  HGDIOBJ old = ::SelectObject(mem.m_hDC, image);
  pDC->BitBlt(at.x, at.y, shown.cx, shown.cy, &mem, 0, 0, SRCCOPY);
  ::SelectObject(mem.m_hDC, old);
  ::DeleteObject(image);
}

// The face, a pressed or checked button sunk, each button's picture (or its
// text when it has one) and the arrow of a drop-down button.
void PaintToolBar(CToolBar* pBar, CDC* pDC) {
  CRect client;
  pBar->GetClientRect(&client);
  pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
  CFont* font = pBar->GetFont();
  CFont* oldFont = font ? pDC->SelectObject(font) : nullptr;
  pDC->SetBkMode(TRANSPARENT);
  const int n = pBar->GetCount();
  for (int i = 0; i < n; ++i) {
    UINT id = 0, style = 0;
    int image = 0;
    pBar->GetButtonInfo(i, id, style, image);
    if (style & TBSTYLE_SEP) continue;
    const int state = pBar->GetToolBarCtrl().GetState((int)id);
    if (state & TBSTATE_HIDDEN) continue;
    CRect rc;
    pBar->GetItemRect(i, &rc);
    const BOOL enabled = (state & TBSTATE_ENABLED) != 0;
    // Pressed and checked look the same, sunk; the picture and the text move one pixel right and
    // down to match.
    const BOOL down = (state & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
    if (down) pDC->Draw3dRect(&rc, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHILIGHT));
    CRect inner(rc);
    if (style & TBSTYLE_DROPDOWN) {
      // the arrow's three rows, five pixels wide at 96 dots an inch, grow with the screen
      inner.right -= OnScreen(10);
      const int rows = OnScreen(3), ax = inner.right + OnScreen(2), ay = rc.CenterPoint().y - rows / 2;
      const COLORREF arrow = enabled ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_GRAYTEXT);
      // Each row is two pixels shorter and starts one further right. With three rows the widths
      // are 5, 3 and 1, which makes a triangle pointing down.
      for (int k = 0; k < rows; ++k) pDC->FillSolidRect(ax + k, ay + k, 2 * (rows - k) - 1, 1, arrow);
    }
    const CString text = pBar->GetButtonText(i);
    if (text.IsEmpty()) {
      const CSize shown = OnScreen(pBar->m_sizeImage);
      const CPoint at(inner.left + (inner.Width() - shown.cx) / 2 + (down ? 1 : 0),
                      inner.top + (inner.Height() - shown.cy) / 2 + (down ? 1 : 0));
      DrawButtonImage(pDC, TB(pBar), pBar->m_hbmImageWell, image, pBar->m_sizeImage, at, enabled);
    } else {
      pDC->SetTextColor(enabled ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_GRAYTEXT));
      CRect textRect(inner);
      if (down) textRect.OffsetRect(1, 1);
      pDC->DrawText(text, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  if (oldFont) pDC->SelectObject(oldFont);
}

// Whether the bar's class (or a base below CToolBar) answers the message
// through its message map (paints itself, names its own least size).
bool AnswersItself(const AFX_MSGMAP* map, UINT message) {
  // Goes up through the base maps until there is none left, CToolBar's own bases included. An
  // entry for the message counts whatever its handler does.
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != ZkSig_end; ++e)
      if (e->nMessage == message) return true;
  return false;
}

}  // namespace

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Order matters: the tool-bar messages are served before any message map is asked. Least size
  // and painting come afterwards, and only if no class has a handler of its own, so a derived bar
  // with ON_WM_PAINT paints itself.
  LRESULT r = 0;
  if (ZkToolBarMessage(this, message, wParam, lParam, &r)) return r;
  // its least size: every button whole
  if (message == WM_GETMINMAXINFO && lParam && !AnswersItself(GetMessageMap(), WM_GETMINMAXINFO)) {
    const CSize whole = CalcFixedLayout(FALSE, (m_dwStyle & CBRS_ORIENT_HORZ) != 0);
    MINMAXINFO* mmi = (MINMAXINFO*)lParam;
    // The larger value wins, so a minimum already in the structure is never reduced.
    mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, whole.cx);
    mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, whole.cy);
    return 0;
  }
  // The tool bar draws itself, as the common control under MFC's does.
  if (message == WM_PAINT && !AnswersItself(GetMessageMap(), WM_PAINT)) {
    // CPaintDC also validates the window; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    PaintToolBar(this, &dc);
    return 0;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  // The members feed the layout and the state feeds hit testing and button rectangles, so both
  // must be changed together. Before the window exists only the members are set.
  if (ToolBarState* s = TB(this)) {
    s->sizeButton = sizeButton;
    s->sizeImage = sizeImage;
  }
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
BOOL CToolBar::LoadToolBar(LPCTSTR lpszResourceName) {
  const ZkToolBarTemplate* t = ZkFindToolBar(lpszResourceName);
  if (!t) return FALSE;
  // The button is the image and a margin of 7 pixels each way.
  SetSizes(CSize(t->cx + 7, t->cy + 7), CSize(t->cx, t->cy));
  if (!SetButtons(t->ids.data(), (int)t->ids.size())) return FALSE;
  // Must come before the larger strip is stored below, because LoadBitmap throws that one away.
  LoadBitmap(lpszResourceName);  // a strip is optional in the headless model
  int images = 0;
  for (UINT id : t->ids) images += id != ID_SEPARATOR ? 1 : 0;
  ToolBarState* s = TB(this);
  // Twice the width times twice the height, one value per pixel: ten pictures of 16 x 15 make 320
  // x 30 = 9600. Data of another length does not fit this template's buttons and is not used.
  if (s && m_hbmImageWell && (size_t)4 * t->cx * images * t->cy == t->strip2x.size()) {
    s->large = t->strip2x;
    s->largeStrip = CSize(2 * t->cx * images, 2 * t->cy);
  }
  return TRUE;
}
BOOL CToolBar::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
BOOL CToolBar::LoadBitmap(LPCTSTR lpszResourceName) {
  HBITMAP bm = ::LoadBitmapW(AfxFindResourceHandle(lpszResourceName, RT_BITMAP), lpszResourceName);
  if (!bm) return FALSE;
  // The old strip is given up only after the new one has loaded, so a failure leaves the bar's
  // pictures as they were.
  if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
  m_hbmImageWell = bm;
  // another strip: the larger pictures were the old one's
  if (ToolBarState* s = TB(this)) {
    s->large.clear();
    s->largeStrip = CSize(0, 0);
  }
  return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  ToolBarState* s = TB(this);
  if (!s || nIDCount < 0) return FALSE;
  s->buttons.clear();
  // Pictures are numbered by real buttons only. A button, a separator and a button get picture 0,
  // the separator's width and picture 1.
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    TBBUTTON b{};
    UINT id = lpIDArray ? lpIDArray[i] : ID_SEPARATOR;
    b.idCommand = (int)id;
    if (id == ID_SEPARATOR) {
      b.fsStyle = TBSTYLE_SEP;
      b.iBitmap = kSeparatorWidth;
      // Without an ID array the bar is filled with placeholders, to be turned into buttons later
      // through SetButtonInfo.
      if (!lpIDArray) b.fsState = TBSTATE_ENABLED;
    } else {
      b.fsStyle = TBSTYLE_BUTTON;
      b.fsState = TBSTATE_ENABLED;
      b.iBitmap = image++;
    }
    s->buttons.push_back(b);
  }
  if (m_pDockSite) m_pDockSite->RecalcLayout();
  return TRUE;
}

int CToolBar::GetCount() const { return m_hWnd ? (int)TB(this)->buttons.size() : 0; }
int CToolBar::CommandToIndex(UINT nIDFind) const { return m_hWnd ? IndexOfCommand(*TB(this), nIDFind) : -1; }
UINT CToolBar::GetItemID(int i) const {
  if (i < 0 || i >= GetCount()) return 0;
  const TBBUTTON& b = TB(this)->buttons[i];
  // Callers can recognise a separator by ID_SEPARATOR alone, whatever its command field holds.
  return (b.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : (UINT)b.idCommand;
}
void CToolBar::GetItemRect(int i, LPRECT lpRect) const {
  *lpRect = RECT{0, 0, 0, 0};
  if (i < 0 || i >= GetCount()) return;
  *lpRect = ButtonRects(this, *TB(this))[i];
}
UINT CToolBar::GetButtonStyle(int i) const {
  if (i < 0 || i >= GetCount()) return 0;
  const TBBUTTON& b = TB(this)->buttons[i];
  // The style is in the low word and the state in the high word. The stored state has a bit for
  // enabled, while callers expect one for disabled, so that bit is flipped; SetButtonStyle flips
  // it back.
  return MAKELONG(b.fsStyle, b.fsState) ^ TBBS_DISABLED;
}
void CToolBar::SetButtonStyle(int i, UINT nStyle) {
  if (i < 0 || i >= GetCount()) return;
  TBBUTTON& b = TB(this)->buttons[i];
  nStyle ^= TBBS_DISABLED;
  // The idle update comes through here for each button on each pass. Returning when nothing
  // changed keeps the bar from being repainted all the time.
  if (b.fsStyle == (BYTE)LOWORD(nStyle) && b.fsState == (BYTE)HIWORD(nStyle)) return;
  b.fsStyle = (BYTE)LOWORD(nStyle);
  b.fsState = (BYTE)HIWORD(nStyle);
  Invalidate();
}
void CToolBar::GetButtonInfo(int i, UINT& nID, UINT& nStyle, int& iImage) const {
  if (i < 0 || i >= GetCount()) {
    nID = nStyle = 0;
    iImage = 0;
    return;
  }
  const TBBUTTON& b = TB(this)->buttons[i];
  nID = (UINT)b.idCommand;
  nStyle = GetButtonStyle(i);
  iImage = b.iBitmap;
}
void CToolBar::SetButtonInfo(int i, UINT nID, UINT nStyle, int iImage) {
  if (i < 0 || i >= GetCount()) return;
  TBBUTTON& b = TB(this)->buttons[i];
  b.idCommand = (int)nID;
  b.iBitmap = iImage;  // a separator's width
  SetButtonStyle(i, nStyle);
  // A new separator width, or a button in place of a separator, changes the bar's length, so the
  // frame lays its bars out again.
  if (m_pDockSite) m_pDockSite->RecalcLayout();
}
BOOL CToolBar::SetButtonText(int i, LPCTSTR lpszText) {
  if (i < 0 || i >= GetCount()) return FALSE;
  // Texts are stored by position, not by command ID. A button with a text is painted with it
  // instead of its picture.
  m_texts[i] = lpszText ? lpszText : L"";
  return TRUE;
}
CString CToolBar::GetButtonText(int i) const {
  auto it = m_texts.find(i);
  return it == m_texts.end() ? CString() : it->second;
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CRect inside(0, 0, 0, 0);
  CalcInsideRect(inside, bHorz);
  // CalcInsideRect starts from an empty rectangle, so what it takes off for the borders makes the
  // size negative. Two pixels off each side give a width of -4 and thus a border of 4.
  CSize border(-inside.Width(), -inside.Height());
  CSize size(0, 0);
  int rows = 1, row = 0;
  if (m_hWnd) {
    for (const TBBUTTON& b : TB(this)->buttons) {
      // Skipped before its wrap flag is looked at, just as in ButtonRects, so a hidden button ends
      // no row in either place.
      if (b.fsState & TBSTATE_HIDDEN) continue;
      bool sep = (b.fsStyle & TBSTYLE_SEP) != 0;
      int len = OnScreen(sep ? (b.iBitmap > 0 ? b.iBitmap : kSeparatorWidth) : (bHorz ? m_sizeButton.cx : m_sizeButton.cy));
      if (!bHorz) {
        size.cy += len;
        continue;
      }
      row += len;
      // The width is that of the longest row. Three buttons of 23 with the second one wrapped give
      // rows of 46 and 23, so 46 wide and two rows high.
      size.cx = std::max<LONG>(size.cx, row);
      if (b.fsState & TBSTATE_WRAP) {
        row = 0;
        ++rows;
      }
    }
    if (bHorz && row == 0 && rows > 1) --rows;  // the last button wrapped: no row after it
  }
  if (bHorz) {
    size.cy = OnScreen(m_sizeButton.cy) * rows;
    size += border;
    // 32767 stands for as long as there is room; whoever places the bar cuts it down.
    if (bStretch) size.cx = 32767;
  } else {
    size.cx = OnScreen(m_sizeButton.cx);
    size += border;
    if (bStretch) size.cy = 32767;
  }
  return size;
}

CSize CToolBar::CalcDynamicLayout(int, DWORD nMode) {
  // The requested length is not used: rows break only where a button has the wrap state.
  return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & (LM_HORZ | LM_HORZDOCK)) != 0);
}

namespace {
// Tool-bar buttons: enabled and checked states; a button has no text to set.
class CToolCmdUI : public CCmdUI {
 public:
  CToolBar* m_pBar = nullptr;
  void Enable(BOOL bOn) override {
    // Notes that a handler has decided on the state, so that the default for commands without a
    // handler is not applied on top of it.
    m_bEnableChanged = TRUE;
    UINT s = m_pBar->GetButtonStyle((int)m_nIndex) & ~TBBS_DISABLED;
    if (!bOn) s |= TBBS_DISABLED;
    m_pBar->SetButtonStyle((int)m_nIndex, s);
  }
  void SetCheck(int nCheck) override {
    // Both check states are cleared first, so going from 2 to 1 does not leave the indeterminate
    // one behind.
    UINT s = m_pBar->GetButtonStyle((int)m_nIndex) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (nCheck == 1) s |= TBBS_CHECKED;
    else if (nCheck == 2) s |= TBBS_INDETERMINATE;
    // Setting a check turns the button into a check button, whatever the value; from then on Click
    // toggles it.
    m_pBar->SetButtonStyle((int)m_nIndex, s | TBBS_CHECKBOX);
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
  void SetText(LPCTSTR) override {}
};
}  // namespace

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CToolCmdUI state;
  state.m_pBar = this;
  state.m_pOther = this;
  state.m_nIndexMax = (UINT)GetCount();
  for (int i = 0; i < GetCount(); ++i) {
    // A copy, since an update handler may change the button, or even the list, while DoUpdate
    // runs. The loop also asks for the count anew each time round.
    const TBBUTTON b = TB(this)->buttons[i];
    if (b.fsStyle & TBSTYLE_SEP) continue;
    state.m_nIndex = (UINT)i;
    state.m_nID = (UINT)b.idCommand;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

CString ZkToolTipText(CWnd* pBar, UINT nID) {
  if (!pBar || !pBar->m_hWnd) return CString();
  CWnd* owner = CommandTarget(pBar);
  if (!owner) return CString();
  // The owner can answer in three ways: a pointer to a text, a string resource's ID in place of
  // the pointer, or text written into szText. The structure starts zeroed, so no answer at all
  // gives an empty string.
  NMTTDISPINFOW tt{};
  tt.hdr.hwndFrom = pBar->m_hWnd;
  tt.hdr.idFrom = nID;
  tt.hdr.code = TTN_NEEDTEXTW;
  owner->SendMessage(WM_NOTIFY, nID, (LPARAM)&tt);
  if (tt.lpszText && !IS_INTRESOURCE(tt.lpszText)) return CString(tt.lpszText);
  if (tt.lpszText) {
    CString s;
    s.LoadString((UINT)(UINT_PTR)tt.lpszText);
    return s;
  }
  return CString(tt.szText);
}

// --- rebars --------------------------------------------------------------------------------------------
namespace {
// The text is held separately because the lpText of the structure points into the caller's memory;
// InsertBand sets the stored pointer to null.
struct Band {
  REBARBANDINFOW info;
  CString text;
};
std::map<HWND, std::vector<Band>>& Rebars() {
  static std::map<HWND, std::vector<Band>> m;
  return m;
}
const int kGripper = 10;
int BandHeight(const Band& b) {
  int cy = (int)b.info.cyMinChild;
  if (CControlBar* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(b.info.hwndChild)))
    cy = std::max<int>(cy, bar->CalcFixedLayout(FALSE, TRUE).cy);
  // Two pixels above and two below the child, the same margins that LayoutBands takes off again. A
  // child 28 high makes a band of 32.
  return cy + 4;
}
CRect BandRect(HWND h, UINT i) {
  auto& v = Rebars()[h];
  CRect client;
  ::GetClientRect(h, &client);
  int y = 0;
  for (UINT k = 0; k < v.size(); ++k) {
    // Hidden bands take no height, and asking for one yields the empty rectangle at the end, as
    // does an index out of range.
    if (v[k].info.fStyle & RBBS_HIDDEN) continue;
    int cy = BandHeight(v[k]);
    if (k == i) return CRect(0, y, client.right, y + cy);
    y += cy;
  }
  return CRect(0, 0, 0, 0);
}
// The gripper and the band's text, before its child.
int BandLead(const Band& b) {
  // RBBS_GRIPPERALWAYS wins over RBBS_NOGRIPPER. The text is reckoned at 7 pixels a character, so
  // "File" with a gripper needs 10 + 28 = 38.
  return ((b.info.fStyle & RBBS_GRIPPERALWAYS) || !(b.info.fStyle & RBBS_NOGRIPPER) ? kGripper : 0) +
         b.text.GetLength() * 7;
}
void LayoutBands(HWND h) {
  auto& v = Rebars()[h];
  for (UINT i = 0; i < v.size(); ++i) {
    HWND child = v[i].info.hwndChild;
    // The child's window may have been destroyed since the band was added; the band then stays,
    // but nothing is moved.
    if (!child || !::IsWindow(child)) continue;
    CRect rc = BandRect(h, i);
    const int x = BandLead(v[i]);
    ::MoveWindow(child, rc.left + x, rc.top + 2, std::max(0, rc.Width() - x), rc.Height() - 4, TRUE);
    ::ShowWindow(child, (v[i].info.fStyle & RBBS_HIDDEN) ? SW_HIDE : SW_SHOWNA);
  }
}
}  // namespace

UINT CReBarCtrl::GetBandCount() const { return m_hWnd ? (UINT)Rebars()[m_hWnd].size() : 0; }
BOOL CReBarCtrl::GetBandInfo(UINT i, REBARBANDINFO* p) const {
  if (!p || i >= GetBandCount()) return FALSE;
  const Band& b = Rebars()[m_hWnd][i];
  // These three belong to the caller and are put back after the structure is copied as a whole,
  // since the stored ones would overwrite the mask and the text buffer.
  UINT mask = p->fMask;
  LPWSTR buf = p->lpText;
  UINT cch = p->cch;
  *p = b.info;
  p->fMask = mask;
  p->lpText = buf;
  p->cch = cch;
  if ((mask & RBBIM_TEXT) && buf && cch) {
    // At most cch - 1 characters and then a terminator: a buffer of 5 receives 4 characters of a
    // longer text.
    wcsncpy(buf, b.text, cch - 1);
    buf[cch - 1] = 0;
  }
  return TRUE;
}
BOOL CReBarCtrl::SetBandInfo(UINT i, REBARBANDINFO* p) {
  if (!p || i >= GetBandCount()) return FALSE;
  Band& b = Rebars()[m_hWnd][i];
  // Only fields named in the mask are taken over, so a caller may leave the rest of the structure
  // unset.
  if (p->fMask & RBBIM_STYLE) b.info.fStyle = p->fStyle;
  if (p->fMask & RBBIM_CHILD) b.info.hwndChild = p->hwndChild;
  if (p->fMask & RBBIM_CHILDSIZE) {
    b.info.cxMinChild = p->cxMinChild;
    b.info.cyMinChild = p->cyMinChild;
  }
  if (p->fMask & RBBIM_SIZE) b.info.cx = p->cx;
  if (p->fMask & RBBIM_ID) b.info.wID = p->wID;
  if (p->fMask & RBBIM_TEXT) b.text = p->lpText ? p->lpText : L"";
  LayoutBands(m_hWnd);
  return TRUE;
}
BOOL CReBarCtrl::InsertBand(UINT uIndex, REBARBANDINFO* p) {
  if (!p || !m_hWnd) return FALSE;
  auto& v = Rebars()[m_hWnd];
  Band b{};
  b.info = *p;
  if (p->fMask & RBBIM_TEXT) b.text = p->lpText ? p->lpText : L"";
  b.info.lpText = NULL;
  if ((p->fMask & RBBIM_CHILD) && p->hwndChild) ::SetParent(p->hwndChild, m_hWnd);
  // Any index at or past the end appends; AddBar passes (UINT)-1 for this.
  if (uIndex >= v.size()) v.push_back(b);
  else v.insert(v.begin() + uIndex, b);
  LayoutBands(m_hWnd);
  return TRUE;
}
BOOL CReBarCtrl::DeleteBand(UINT i) {
  if (i >= GetBandCount()) return FALSE;
  auto& v = Rebars()[m_hWnd];
  // Only the band's record goes. The child window is neither destroyed nor given another parent.
  v.erase(v.begin() + i);
  LayoutBands(m_hWnd);
  return TRUE;
}
void CReBarCtrl::GetRect(UINT i, LPRECT prc) const {
  if (prc) *prc = m_hWnd ? BandRect(m_hWnd, i) : CRect(0, 0, 0, 0);
}
UINT CReBarCtrl::GetBarHeight() const {
  if (!m_hWnd) return 0;
  UINT cy = 0;
  for (const Band& b : Rebars()[m_hWnd])
    if (!(b.info.fStyle & RBBS_HIDDEN)) cy += (UINT)BandHeight(b);
  return cy;
}

CReBar::CReBar() { SetBorders(0, 0, 0, 0); }

BOOL CReBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  if (!CreateBar(AFX_WNDCONTROLBAR, dwStyle, CRect(0, 0, 100, 0), pParentWnd, nID, dwCtrlStyle & 0xFFFF)) return FALSE;
  // Called for its side effect, an empty list of bands for the new window.
  Rebars()[m_hWnd];
  if (m_pDockSite) m_pDockSite->RecalcLayout();
  return TRUE;
}

BOOL CReBar::AddBar(CWnd* pBar, LPCTSTR pszText, CBitmap*, DWORD dwStyle) {
  if (!pBar || !pBar->m_hWnd || !m_hWnd) return FALSE;
  REBARBANDINFO rb{};
  rb.cbSize = sizeof rb;
  rb.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | (pszText ? RBBIM_TEXT : 0);
  rb.fStyle = dwStyle;
  rb.hwndChild = pBar->m_hWnd;
  rb.lpText = (LPWSTR)pszText;
  CRect rc;
  pBar->GetWindowRect(&rc);
  CSize size = rc.Size();
  if (CControlBar* bar = DYNAMIC_DOWNCAST(CControlBar, pBar)) {
    // A control bar is asked for the size it wants; another window keeps the size it has on screen
    // at this moment.
    size = bar->CalcFixedLayout(FALSE, TRUE);
    // a bar in a band is laid out by the band, not by the frame
    bar->SetBarStyle(bar->GetBarStyle() & ~CBRS_ALIGN_ANY);
  }
  rb.cxMinChild = (UINT)size.cx;
  rb.cyMinChild = (UINT)size.cy;
  rb.cx = (UINT)size.cx;
  rb.wID = (UINT)pBar->GetDlgCtrlID();
  if (!GetReBarCtrl().InsertBand((UINT)-1, &rb)) return FALSE;
  // The rebar is now the parent, so without an owner the bar's commands would go to the rebar.
  // CommandTarget looks at the owner first.
  pBar->SetOwner(GetOwner());
  if (m_pDockSite) m_pDockSite->RecalcLayout();
  return TRUE;
}
BOOL CReBar::AddBar(CWnd* pBar, COLORREF, COLORREF, LPCTSTR pszText, DWORD dwStyle) {
  return AddBar(pBar, pszText, NULL, dwStyle);
}
int CReBar::GetCount() const { return (int)GetReBarCtrl().GetBandCount(); }
CSize CReBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  int cy = (int)GetReBarCtrl().GetBarHeight();
  // Across the bar the size is the height of the stacked bands. Along it there is no size of its
  // own, so 0 unless it is to stretch.
  return bHorz ? CSize(bStretch ? 32767 : 0, cy) : CSize(cy, bStretch ? 32767 : 0);
}
void CReBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}  // the bands' bars update themselves
LRESULT CReBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The bands follow the new width, and the message then still goes on to the base class.
  if (message == WM_SIZE && m_hWnd) LayoutBands(m_hWnd);
  // Its least size: the widest band's, each band as wide as its child says it
  // needs (else its least child width) after its gripper and text.
  if (message == WM_GETMINMAXINFO && m_hWnd && lParam) {
    MINMAXINFO* mmi = (MINMAXINFO*)lParam;
    LONG cx = 0;
    for (const Band& b : Rebars()[m_hWnd]) {
      if ((b.info.fStyle & RBBS_HIDDEN) || !b.info.hwndChild || !::IsWindow(b.info.hwndChild)) continue;
      // Zeroed before asking, so a child that does not answer leaves 0 and the band's least child
      // width is used instead.
      MINMAXINFO child{};
      ::SendMessageW(b.info.hwndChild, WM_GETMINMAXINFO, 0, (LPARAM)&child);
      const LONG least = child.ptMinTrackSize.x > 0 ? child.ptMinTrackSize.x : (LONG)b.info.cxMinChild;
      cx = std::max<LONG>(cx, least + BandLead(b));
    }
    mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, cx);
    mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, (LONG)GetReBarCtrl().GetBarHeight());
    return 0;
  }
  if (message == WM_NCDESTROY) Rebars().erase(m_hWnd);
  return CControlBar::WindowProc(message, wParam, lParam);
}

// --- CDialogBar ------------------------------------------------------------------------------------------
CDialogBar::CDialogBar() : m_sizeDefault(0, 0) { SetBorders(0, 0, 0, 0); }
BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
  return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
}
BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID) {
  const ZkDlgTemplate* t = ZkFindDialog(lpszTemplateName);
  if (!t) return FALSE;
  // Dialog units of the default dialog font: 4 x 8 units are 6 x 13 pixels here.
  auto px = [](int v, int unit, int pixels) { return v * pixels / unit; };
  // A template of 200 x 40 units becomes 300 x 65 pixels: 200 * 6 / 4 and 40 * 13 / 8.
  m_sizeDefault = CSize(px(t->cx, 4, 6), px(t->cy, 8, 13));
  if (!CreateBar(AFX_WNDCONTROLBAR, nStyle | WS_CHILD, CRect(CPoint(0, 0), m_sizeDefault), pParentWnd, nID)) return FALSE;
  for (const ZkDlgItem& it : t->items) {
    // The right and bottom edges are converted as positions, not as sizes, so controls that touch
    // in the template still touch after the divisions round down.
    CRect rc(px(it.x, 4, 6), px(it.y, 8, 13), px(it.x + it.cx, 4, 6), px(it.y + it.cy, 8, 13));
    CWnd* c = new CWnd;
    if (!c->CreateEx(it.dwExStyle, it.strClass, it.strText, it.dwStyle | WS_CHILD | WS_VISIBLE, rc, this, (UINT)it.nID)) {
      // A control that cannot be created is left out and the others are still made.
      delete c;
      continue;
    }
    c->Detach();  // the control lives as its class's window; the temporary map gives it out
    delete c;
  }
  if (m_pDockSite) m_pDockSite->RecalcLayout();
  return TRUE;
}
CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  if (bStretch) return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
  return m_sizeDefault;
}
void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

// --- CDockBar ---------------------------------------------------------------------------------------------
namespace {
// A dock bar's contents as rows of bars. CDockBar stores them flat in m_arrBars with null between
// the rows; RowsOf and SetRows convert between the two.
typedef std::vector<std::vector<CControlBar*>> Rows;
Rows RowsOf(const CPtrArray& arr) {
  Rows rows;
  std::vector<CControlBar*> cur;
  for (INT_PTR i = 0; i < arr.GetSize(); ++i) {
    CControlBar* b = (CControlBar*)arr[i];
    if (b) {
      cur.push_back(b);
    } else if (!cur.empty()) {
      rows.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) rows.push_back(cur);
  return rows;
}
void SetRows(CPtrArray& arr, const Rows& rows) {
  arr.RemoveAll();
  arr.Add(NULL);
  for (const auto& r : rows) {
    // Empty rows are dropped, so taking the last bar out of a row lowers the index of each row
    // after it. The array always starts with a null, even when there are no bars.
    if (r.empty()) continue;
    for (CControlBar* b : r) arr.Add(b);
    arr.Add(NULL);
  }
}
}  // namespace

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating) {
  m_bAutoDelete = !bFloating;  // the floating one is a member of its mini frame
  SetBorders(0, 0, 0, 0);
  m_arrBars.Add(NULL);
}
CDockBar::~CDockBar() {
  // The bars are not owned and may live longer than the dock bar, so those that still point here
  // are let go.
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
    if (CControlBar* b = (CControlBar*)m_arrBars[i])
      if (b->m_pDockBar == this) b->m_pDockBar = NULL;
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  return CreateBar(AFX_WNDCONTROLBAR, dwStyle | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                   CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CDockBar::IsHorz() const {
  // A floating dock bar without any alignment counts as horizontal, whereas a docked one needs the
  // horizontal bits set.
  if (m_bFloating) return (m_dwStyle & CBRS_ORIENT_VERT) == 0;
  return (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
}

BOOL CDockBar::RemoveBar(CControlBar* pBar) {
  Rows rows = RowsOf(m_arrBars);
  bool found = false;
  for (auto& r : rows) {
    auto it = std::find(r.begin(), r.end(), pBar);
    if (it != r.end()) {
      r.erase(it);
      found = true;
    }
  }
  if (!found) return FALSE;
  SetRows(m_arrBars, rows);
  // The wanted position goes too, so a bar docked here again starts afresh.
  m_wanted.erase(pBar);
  if (pBar->m_pDockBar == this) pBar->m_pDockBar = NULL;
  return TRUE;
}

void CDockBar::Clear() {
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
    if (CControlBar* b = (CControlBar*)m_arrBars[i])
      if (b->m_pDockBar == this) b->m_pDockBar = NULL;
  m_arrBars.RemoveAll();
  m_arrBars.Add(NULL);
  m_wanted.clear();
}

int CDockBar::GetDockedCount() const {
  int n = 0;
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) n += m_arrBars[i] ? 1 : 0;
  return n;
}
int CDockBar::GetDockedVisibleCount() const {
  int n = 0;
  // Unlike GetDockedCount, this counts only what shows. None docked means that a mini frame can go
  // for good; none visible only means that it is hidden.
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
    if (CControlBar* b = (CControlBar*)m_arrBars[i]) n += b->IsVisible() ? 1 : 0;
  return n;
}

namespace {
// Takes a bar out of the dock bar holding it; a floating one whose mini
// frame is left empty takes the mini frame down.
void Undock(CControlBar* pBar) {
  CDockBar* old = pBar->m_pDockBar;
  if (!old) return;
  old->RemoveBar(pBar);
  if (old->m_bFloating && old->GetDockedCount() == 0) {
    // Posted, not sent: the mini frame is destroyed later, in OnClose, and not while a caller
    // further up still works with it. Hiding it at once spares the user an empty frame until then.
    if (CWnd* mini = old->GetParent()) mini->PostMessage(WM_CLOSE);
    if (CWnd* mini = old->GetParent()) mini->ShowWindow(SW_HIDE);
  }
}
// Moves the window and its style over but does not enter the bar in m_arrBars; DockInRow does that
// next. A bar held elsewhere is taken out first, so it is never listed in two dock bars.
void PutIn(CDockBar* dock, CControlBar* pBar) {
  if (pBar->m_pDockBar && pBar->m_pDockBar != dock) Undock(pBar);
  if (pBar->GetParent() != dock) pBar->SetParent(dock);
  pBar->m_pDockBar = dock;
  DWORD align = dock->GetBarStyle() & CBRS_ALIGN_ANY;
  if (!dock->m_bFloating) {
    pBar->SetBarStyle((pBar->GetBarStyle() & ~CBRS_ALIGN_ANY) | align);
    // Only a real dock bar is remembered as the last place; floating leaves the value as it was.
    pBar->m_uMRUDockID = (UINT)dock->GetDlgCtrlID();
  } else {
    pBar->SetBarStyle((pBar->GetBarStyle() & ~CBRS_ALIGN_ANY) | align);
  }
}
}  // namespace

void CDockBar::DockInRow(CControlBar* pBar, int nRow, CPoint ptPos) {
  if (!pBar || pBar == this) return;
  // Taken out before the rows are read, so that the bar cannot appear twice.
  if (pBar->m_pDockBar == this) RemoveBar(pBar);
  PutIn(this, pBar);
  Rows rows = RowsOf(m_arrBars);
  // A negative row, or one past the last, starts a new row at the end.
  if (nRow < 0 || nRow >= (int)rows.size()) {
    rows.push_back({});
    nRow = (int)rows.size() - 1;
  }
  // Two negative values mean that no position was saved, and the bar starts at the edge.
  if (ptPos.x < 0 && ptPos.y < 0) ptPos = CPoint(0, 0);
  m_wanted[pBar] = ptPos;
  BOOL horz = IsHorz();
  auto& row = rows[nRow];
  auto at = row.begin();
  while (at != row.end()) {
    CPoint p = m_wanted.count(*at) ? m_wanted[*at] : CPoint(0, 0);
    // A row is kept in order of wanted positions, and a bar joins behind those with an equal one.
    // Between bars wanting 0 and 100, one that wants 50 becomes the second.
    if ((horz ? p.x : p.y) > (horz ? ptPos.x : ptPos.y)) break;
    ++at;
  }
  row.insert(at, pBar);
  SetRows(m_arrBars, rows);
}

void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect) {
  if (!pBar || pBar == this) return;
  int row = -1;
  CPoint pos(0, 0);
  if (lpRect) {
    CRect rc = *lpRect;
    ScreenToClient(&rc);
    pos = rc.TopLeft();
    // the row under the rectangle's start, else a new one
    Rows rows = RowsOf(m_arrBars);
    BOOL horz = IsHorz();
    for (size_t i = 0; i < rows.size() && row < 0; ++i) {
      for (CControlBar* b : rows[i]) {
        if (b == pBar || !b->m_hWnd) continue;
        CRect br;
        b->GetWindowRect(&br);
        ScreenToClient(&br);
        // Only the direction across the rows is compared, so any height inside a horizontal row
        // selects that row, however far along the rectangle lies.
        if (horz ? (pos.y >= br.top && pos.y < br.bottom) : (pos.x >= br.left && pos.x < br.right)) {
          row = (int)i;
          break;
        }
      }
    }
    pBar->m_rectMRUDockPos = rc;
  }
  if (pBar->m_pDockBar == this) {
    // a bar moving within its dock bar keeps its row count straight
    RemoveBar(pBar);
  }
  DockInRow(pBar, row, pos);
}

// Rows add up across and the longest counts along. Bars of 100 x 26 and 80 x 30 above one of 50 x
// 26 need 180 x 56. Hidden bars count for nothing, so a dock bar with none visible is 0 thick.
CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL) {
  BOOL horz = IsHorz();
  int across = 0, along = 0;
  for (const auto& r : RowsOf(m_arrBars)) {
    int rowAcross = 0, rowAlong = 0;
    for (CControlBar* b : r) {
      if (!b->IsVisible()) continue;
      CSize s = b->CalcFixedLayout(FALSE, horz);
      rowAcross = std::max<int>(rowAcross, horz ? s.cy : s.cx);
      rowAlong += horz ? s.cx : s.cy;
    }
    across += rowAcross;
    along = std::max(along, rowAlong);
  }
  // A docked bar takes the full side of the frame; a floating one stays as long as its longest
  // row, since the mini frame is fitted to it.
  if (bStretch && !m_bFloating) along = 32767;
  return horz ? CSize(along, across) : CSize(across, along);
}

void CDockBar::LayoutBars() {
  if (!m_hWnd) return;
  BOOL horz = IsHorz();
  int offset = 0;  // across the rows
  for (const auto& r : RowsOf(m_arrBars)) {
    int cursor = 0, rowAcross = 0;
    for (CControlBar* b : r) {
      if (!b->IsVisible() || !b->m_hWnd) continue;
      CSize s = b->CalcFixedLayout(FALSE, horz);
      CPoint want = m_wanted.count(b) ? m_wanted[b] : CPoint(0, 0);
      // A bar stands where it wants to unless the one before is in the way. After a bar ending at
      // 100, one that wants 60 starts at 100 and one that wants 150 starts at 150, leaving a gap.
      // The wish itself is not changed.
      int start = std::max(cursor, horz ? (int)want.x : (int)want.y);
      if (horz) b->MoveWindow(start, offset, s.cx, s.cy);
      else b->MoveWindow(offset, start, s.cx, s.cy);
      cursor = start + (horz ? s.cx : s.cy);
      rowAcross = std::max<int>(rowAcross, horz ? s.cy : s.cx);
    }
    offset += rowAcross;
  }
}

LRESULT CDockBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZEPARENT) {
    // The dock bar claims its strip from the frame first; only then does it have the size and
    // place in which the bars are arranged.
    TakeSpace(*(AFX_SIZEPARENTPARAMS*)lParam, TRUE);
    LayoutBars();
    return 0;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}

// --- CMiniDockFrameWnd ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CMiniFrameWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
  if (!CMiniFrameWnd::CreateEx(WS_EX_TOOLWINDOW, NULL, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_MOVEFRAME,
                               CRect(0, 0, 100, 40), pParent))
    return FALSE;  // gone already
  // A style without any alignment falls back to the top, which makes the bars lie horizontally.
  if (!m_wndDockBar.Create(this, (dwBarStyle & CBRS_ALIGN_ANY) ? (dwBarStyle & CBRS_ALIGN_ANY) : CBRS_ALIGN_TOP,
                           AFX_IDW_DOCKBAR_FLOAT)) {
    DestroyWindow();
    return FALSE;
  }
  // The site is the main frame and not this mini frame, so layout requests from the dock bar reach
  // the window that keeps the list of bars.
  m_wndDockBar.m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, pParent);
  return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd || !m_wndDockBar.m_hWnd) return;
  // The frame fits the bars it floats.
  CSize s = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
  CRect win, client;
  GetWindowRect(&win);
  GetClientRect(&client);
  // What caption and borders add to the client area. The window is resized only if the result
  // differs from its present size.
  int ncx = win.Width() - client.Width(), ncy = win.Height() - client.Height();
  if (win.Width() != s.cx + ncx || win.Height() != s.cy + ncy)
    SetWindowPos(NULL, 0, 0, s.cx + ncx, s.cy + ncy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_wndDockBar.MoveWindow(0, 0, s.cx, s.cy);
  m_wndDockBar.LayoutBars();
}

void CMiniDockFrameWnd::OnClose() {
  // Closing a floating bar hides it; it stays floating for the next show.
  if (m_wndDockBar.GetDockedCount() == 0) {
    // This is where the WM_CLOSE posted by Undock arrives once the last bar has left.
    DestroyWindow();
    return;
  }
  for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize(); ++i)
    if (CControlBar* b = (CControlBar*)m_wndDockBar.m_arrBars[i]) b->ShowWindow(SW_HIDE);
  ShowWindow(SW_HIDE);
}

// --- the frame's bars --------------------------------------------------------------------------------------
namespace {
// Goes index by index with kDockBarAlign. The order is also the order of choice when a bar is
// docked without naming a side.
const UINT kDockBarIDs[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
const DWORD kDockBarAlign[4] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
CDockBar* FindDockBar(const CFrameWnd* f, UINT id) {
  for (HWND h = ::GetWindow(f->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
    if ((UINT)::GetDlgCtrlID(h) == id)
      if (CDockBar* d = DYNAMIC_DOWNCAST(CDockBar, CWnd::FromHandlePermanent(h))) return d;
  return NULL;
}
CMiniDockFrameWnd* MiniFrameOf(CControlBar* b) {
  if (!b->IsFloating() || !b->m_pDockBar) return NULL;
  return DYNAMIC_DOWNCAST(CMiniDockFrameWnd, b->m_pDockBar->GetParent());
}
}  // namespace

void CFrameWnd::AddControlBar(CControlBar* pBar) {
  // The frame lists a bar once and does not own it.
  if (pBar && !m_listControlBars.Find(pBar)) m_listControlBars.AddTail(pBar);
}
void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
  POSITION pos = m_listControlBars.Find(pBar);
  if (pos) m_listControlBars.RemoveAt(pos);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
  POSITION pos = m_listControlBars.GetHeadPosition();
  while (pos) {
    CControlBar* b = (CControlBar*)m_listControlBars.GetNext(pos);
    if (b->m_hWnd && (UINT)b->GetDlgCtrlID() == nID) return b;
  }
  return NULL;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
  if (!pBar || !::IsWindow(pBar->GetSafeHwnd())) return;
  pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
  if (CMiniDockFrameWnd* mini = MiniFrameOf(pBar)) {
    // The mini frame shows as long as one bar in it does, so hiding one of two floating bars
    // leaves the frame open and only makes it smaller.
    mini->ShowWindow(mini->m_wndDockBar.GetDockedVisibleCount() ? SW_SHOWNOACTIVATE : SW_HIDE);
    mini->RecalcLayout();
  }
  RecalcLayout();
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
  CControlBar* bar = GetControlBar(nID);
  // FALSE says that the ID is no bar of this frame, and the command can look for another handler.
  if (!bar) return FALSE;
  ShowControlBar(bar, !bar->IsVisible(), FALSE);
  return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
  CControlBar* bar = GetControlBar(pCmdUI->m_nID);
  if (!bar) {
    pCmdUI->ContinueRouting();
    return;
  }
  pCmdUI->SetCheck(bar->IsVisible());
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
  for (int i = 0; i < 4; ++i) {
    // Sides that already have a dock bar are skipped, so a second call only adds what is missing.
    if (!(dwDockStyle & kDockBarAlign[i]) || FindDockBar(this, kDockBarIDs[i])) continue;
    CDockBar* d = new CDockBar(FALSE);
    if (!d->Create(this, kDockBarAlign[i], kDockBarIDs[i])) delete d;
  }
  RecalcLayout();
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
  if (!pBar) return;
  CDockBar* dock = NULL;
  // A given ID must match an existing dock bar. With 0 the first side that the bar allows and the
  // frame has is taken; a bar with no docking style may go to any side.
  if (nDockBarID) {
    dock = FindDockBar(this, nDockBarID);
  } else {
    for (int i = 0; i < 4 && !dock; ++i)
      if ((pBar->m_dwDockStyle & kDockBarAlign[i]) || !pBar->m_dwDockStyle) dock = FindDockBar(this, kDockBarIDs[i]);
  }
  DockControlBar(pBar, dock, lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect) {
  if (!pBar || !pDockBar || !pBar->m_hWnd) return;
  // Looked up before the move, as the bar no longer leads to its mini frame afterwards. If that
  // frame is left empty it is destroyed here at once, without waiting for the posted close.
  CMiniDockFrameWnd* mini = MiniFrameOf(pBar);
  pDockBar->DockControlBar(pBar, lpRect);
  if (mini && mini->m_wndDockBar.GetDockedCount() == 0) mini->DestroyWindow();
  RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
  if (!pBar || !pBar->m_hWnd) return;
  CMiniDockFrameWnd* mini = MiniFrameOf(pBar);
  if (!mini) {
    mini = new CMiniDockFrameWnd;
    // A failed creation may delete the frame object itself. The watched pointer is then null, and
    // mini must not be touched any more.
    CFrameWnd* watched = mini;
    ZkWatchFrame(mini, &watched);
    BOOL ok = mini->Create(this, dwStyle);
    ZkUnwatchFrame(&watched);
    if (!ok || !watched) return;
    mini->m_wndDockBar.SetBarStyle((mini->m_wndDockBar.GetBarStyle() & ~CBRS_ALIGN_ANY) | (dwStyle & CBRS_ALIGN_ANY));
    mini->m_wndDockBar.DockInRow(pBar, -1, CPoint(0, 0));
  } else {
    mini->m_wndDockBar.SetBarStyle((mini->m_wndDockBar.GetBarStyle() & ~CBRS_ALIGN_ANY) | (dwStyle & CBRS_ALIGN_ANY));
    // An already floating bar keeps its frame and only takes the new orientation and position; one
    // from a dock bar gets its style in DockInRow.
    pBar->SetBarStyle((pBar->GetBarStyle() & ~CBRS_ALIGN_ANY) | (dwStyle & CBRS_ALIGN_ANY));
  }
  pBar->m_ptMRUFloatPos = point;
  pBar->m_dwMRUFloatStyle = dwStyle;
  mini->SetWindowPos(NULL, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  mini->RecalcLayout();
  // Floating a hidden bar must not bring up an empty frame; ShowControlBar shows it later.
  if (pBar->IsVisible()) mini->ShowWindow(SW_SHOWNOACTIVATE);
  RecalcLayout();
}

void CFrameWnd::OnUpdateCmdUIOfBars() {
  // Floating bars are not among the frame's children; they get the idle update here.
  POSITION pos = m_listControlBars.GetHeadPosition();
  while (pos) {
    CControlBar* b = (CControlBar*)m_listControlBars.GetNext(pos);
    if (b->m_hWnd && b->IsFloating() && b->IsVisible()) b->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  }
}

void CFrameWnd::DestroyDockBars() {
  // Floating mini frames are popups of their own; they go with the frame.
  std::vector<HWND> minis;
  POSITION pos = m_listControlBars.GetHeadPosition();
  while (pos) {
    CControlBar* b = (CControlBar*)m_listControlBars.GetNext(pos);
    if (CMiniDockFrameWnd* m = MiniFrameOf(b))
      if (std::find(minis.begin(), minis.end(), m->m_hWnd) == minis.end()) minis.push_back(m->m_hWnd);
  }
  for (HWND h : minis)
    if (::IsWindow(h)) ::DestroyWindow(h);
}

// --- dock state ------------------------------------------------------------------------------------------------
CControlBarInfo::CControlBarInfo()
    : m_nBarID(0), m_bVisible(TRUE), m_bFloating(FALSE), m_bHorz(TRUE), m_bDockBar(FALSE), m_pointPos(-1, -1),
      m_nMRUWidth(32767), m_bDocking(FALSE), m_uMRUDockID(0), m_rectMRUDockPos(0, 0, 0, 0), m_dwMRUFloatStyle(0),
      m_ptMRUFloatPos(0, 0), m_pBar(NULL) {}

CDockState::CDockState() : m_bScaling(FALSE), m_rectDevice(0, 0, 0, 0), m_rectClip(0, 0, 0, 0), m_sizeDevice(0, 0) {}
CDockState::~CDockState() { Clear(); }
void CDockState::Clear() {
  // The state owns its records; GetDockState and LoadState make them with new.
  for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i) delete (CControlBarInfo*)m_arrBarInfo[i];
  m_arrBarInfo.RemoveAll();
}
CSize CDockState::GetScreenSize() { return m_sizeDevice; }
void CDockState::SetScreenSize(CSize& size) {
  m_sizeDevice = size;
  m_rectDevice.SetRect(0, 0, size.cx, size.cy);
}

namespace {
CSize PresentScreen() { return CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)); }
}  // namespace

void CDockState::ScalePoint(CPoint& pt) {
  CSize now = PresentScreen();
  // Without a saved screen size, or on a screen of the same size, positions stay as they are.
  if (m_sizeDevice.cx <= 0 || m_sizeDevice.cy <= 0 || now == m_sizeDevice) return;
  if (pt.x == -1 && pt.y == -1) return;  // no position
  // Multiplied as long long so that large coordinates do not overflow. An x of 800 saved on a
  // screen 1600 wide becomes 960 on one 1920 wide.
  pt.x = (LONG)((long long)pt.x * now.cx / m_sizeDevice.cx);
  pt.y = (LONG)((long long)pt.y * now.cy / m_sizeDevice.cy);
}
void CDockState::ScaleRectPos(CRect& rect) {
  CPoint tl = rect.TopLeft();
  CSize size = rect.Size();
  ScalePoint(tl);
  // Only the place moves with the screen; the rectangle keeps its width and height.
  rect.SetRect(tl.x, tl.y, tl.x + size.cx, tl.y + size.cy);
}

void CFrameWnd::GetDockState(CDockState& state) const {
  state.Clear();
  CSize scr = PresentScreen();
  state.SetScreenSize(scr);
  POSITION pos = m_listControlBars.GetHeadPosition();
  while (pos) {
    CControlBar* b = (CControlBar*)m_listControlBars.GetNext(pos);
    if (!b->m_hWnd) continue;
    CControlBarInfo* info = new CControlBarInfo;
    info->m_pBar = b;
    info->m_nBarID = (UINT)b->GetDlgCtrlID();
    info->m_bVisible = b->IsVisible();
    info->m_bFloating = b->IsFloating();
    info->m_bHorz = (b->GetBarStyle() & CBRS_ORIENT_HORZ) != 0;
    info->m_bDockBar = b->IsDockBar();
    info->m_nMRUWidth = (UINT)b->m_nMRUWidth;
    info->m_bDocking = b->m_dwDockStyle != 0;
    info->m_uMRUDockID = b->m_uMRUDockID;
    info->m_rectMRUDockPos = b->m_rectMRUDockPos;
    info->m_dwMRUFloatStyle = b->m_dwMRUFloatStyle;
    info->m_ptMRUFloatPos = b->m_ptMRUFloatPos;
    if (CDockBar* d = DYNAMIC_DOWNCAST(CDockBar, b)) {
      for (INT_PTR i = 0; i < d->m_arrBars.GetSize(); ++i) {
        CControlBar* in = (CControlBar*)d->m_arrBars[i];
        // The row structure is saved along with the bars, as 0 marks the end of a row. A bar
        // without a window is recorded as 0 too.
        info->m_arrBarID.Add((void*)(UINT_PTR)(in && in->m_hWnd ? in->GetDlgCtrlID() : 0));
      }
    } else if (info->m_bFloating) {
      CRect rc;
      b->m_pDockBar->GetParent()->GetWindowRect(&rc);
      // The meaning of the position depends on the bar: screen coordinates of the mini frame when
      // floating, coordinates inside the dock bar when docked. A bar that is neither keeps the
      // (-1, -1) of the constructor.
      info->m_pointPos = rc.TopLeft();
    } else if (b->m_pDockBar) {
      CRect rc;
      b->GetWindowRect(&rc);
      b->m_pDockBar->ScreenToClient(&rc);
      info->m_pointPos = rc.TopLeft();
    }
    state.m_arrBarInfo.Add(info);
  }
}

void CFrameWnd::SetDockState(const CDockState& stateIn) {
  CDockState& state = const_cast<CDockState&>(stateIn);
  // Positions of another screen size are scaled once, here.
  std::map<UINT, CControlBarInfo> infos;
  for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
    const CControlBarInfo* p = (const CControlBarInfo*)state.m_arrBarInfo[i];
    // Records are merged by bar ID, and a later one replaces an earlier one with the same ID.
    // Working on these copies leaves the caller's state unscaled, so it can be applied again.
    CControlBarInfo& slot = infos[p->m_nBarID];
    slot.m_nBarID = p->m_nBarID;
    slot.m_bVisible = p->m_bVisible;
    slot.m_bFloating = p->m_bFloating;
    slot.m_bHorz = p->m_bHorz;
    // The profile does not store this flag, so for a loaded state it is found out by looking for a
    // dock bar with that ID.
    slot.m_bDockBar = p->m_bDockBar || FindDockBar(this, p->m_nBarID) != NULL;
    slot.m_pointPos = p->m_pointPos;
    slot.m_nMRUWidth = p->m_nMRUWidth;
    slot.m_bDocking = p->m_bDocking;
    slot.m_uMRUDockID = p->m_uMRUDockID;
    slot.m_rectMRUDockPos = p->m_rectMRUDockPos;
    slot.m_dwMRUFloatStyle = p->m_dwMRUFloatStyle;
    slot.m_ptMRUFloatPos = p->m_ptMRUFloatPos;
    state.ScalePoint(slot.m_pointPos);
    state.ScaleRectPos(slot.m_rectMRUDockPos);
    state.ScalePoint(slot.m_ptMRUFloatPos);
    slot.m_arrBarID.RemoveAll();
    for (INT_PTR k = 0; k < p->m_arrBarID.GetSize(); ++k) slot.m_arrBarID.Add(p->m_arrBarID[k]);
  }
  // Dock bars first: their lists put the bars in rows.
  for (auto& kv : infos) {
    CControlBarInfo& di = kv.second;
    CDockBar* dock = FindDockBar(this, di.m_nBarID);
    if (!dock || !di.m_arrBarID.GetSize()) continue;
    // the listed bars leave where they are; bars the state does not name keep their rows first
    for (INT_PTR k = 0; k < di.m_arrBarID.GetSize(); ++k) {
      CControlBar* bar = GetControlBar((UINT)(UINT_PTR)di.m_arrBarID[k]);
      // All listed bars leave before any is placed. Otherwise the row count taken next would
      // include rows that are about to vanish.
      if (bar && !bar->IsDockBar() && bar->m_pDockBar && !bar->IsFloating()) bar->m_pDockBar->RemoveBar(bar);
    }
    int row = (int)RowsOf(dock->m_arrBars).size();
    bool rowUsed = false;
    for (INT_PTR k = 0; k < di.m_arrBarID.GetSize(); ++k) {
      UINT id = (UINT)(UINT_PTR)di.m_arrBarID[k];
      if (!id) {
        // The row advances only if it received a bar, so the leading 0 and rows whose bars no
        // longer exist leave no gap. The list 0, A, B, 0, C, 0 puts A and B in one row and C in
        // the next.
        if (rowUsed) ++row;
        rowUsed = false;
        continue;
      }
      CControlBar* bar = GetControlBar(id);
      if (!bar || bar->IsDockBar()) continue;
      auto bi = infos.find(id);
      // Floating bars wait for the second pass, even if a dock bar's list still names them.
      if (bi != infos.end() && bi->second.m_bFloating) continue;
      CPoint pos = bi != infos.end() ? bi->second.m_pointPos : CPoint(0, 0);
      CMiniDockFrameWnd* mini = MiniFrameOf(bar);
      dock->DockInRow(bar, row, pos);
      if (mini && mini->m_wndDockBar.GetDockedCount() == 0) mini->DestroyWindow();
      rowUsed = true;
    }
  }
  for (auto& kv : infos) {
    CControlBarInfo& bi = kv.second;
    if (bi.m_bDockBar) continue;
    CControlBar* bar = GetControlBar(bi.m_nBarID);
    if (!bar || bar->IsDockBar()) continue;
    bar->m_nMRUWidth = (int)bi.m_nMRUWidth;
    bar->m_uMRUDockID = bi.m_uMRUDockID;
    bar->m_rectMRUDockPos = bi.m_rectMRUDockPos;
    bar->m_dwMRUFloatStyle = bi.m_dwMRUFloatStyle;
    bar->m_ptMRUFloatPos = bi.m_ptMRUFloatPos;
    // Must come before floating, because FloatControlBar shows the mini frame only if the bar is
    // visible.
    bar->ShowWindow(bi.m_bVisible ? SW_SHOWNA : SW_HIDE);
    if (bi.m_bFloating)
      FloatControlBar(bar, bi.m_pointPos, bi.m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
    else if (CMiniDockFrameWnd* mini = MiniFrameOf(bar))
      mini->ShowWindow(mini->m_wndDockBar.GetDockedVisibleCount() ? SW_SHOWNA : SW_HIDE);
  }
  // Once more at the end, since the docked bars were moved by DockInRow, which does not lay out
  // the frame.
  RecalcLayout();
}

// The profile form (sections "<name>-Summary" and "<name>-Bar<n>").
BOOL CControlBarInfo::SaveState(LPCTSTR lpszProfileName, int nIndex) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  CString section;
  // The index is the record's number, not the bar's ID: profile "Main" with index 2 gives
  // "Main-Bar2".
  section.Format(L"%s-Bar%d", lpszProfileName, nIndex);
  app->WriteProfileInt(section, L"BarID", (int)m_nBarID);
  // Values equal to the default are left out here and in the lines below. LoadState uses the same
  // defaults for missing entries, so the two functions have to be changed together.
  if (!m_bVisible) app->WriteProfileInt(section, L"Visible", 0);
  if (m_bFloating) {
    app->WriteProfileInt(section, L"Horz", m_bHorz);
    app->WriteProfileInt(section, L"Floating", 1);
  }
  if (m_pointPos.x != -1) app->WriteProfileInt(section, L"XPos", m_pointPos.x);
  if (m_pointPos.y != -1) app->WriteProfileInt(section, L"YPos", m_pointPos.y);
  if (m_nMRUWidth != 32767) app->WriteProfileInt(section, L"MRUWidth", (int)m_nMRUWidth);
  if (m_bDocking) {
    app->WriteProfileInt(section, L"Docking", 1);
    app->WriteProfileInt(section, L"MRUDockID", (int)m_uMRUDockID);
    app->WriteProfileInt(section, L"MRUDockLeftPos", m_rectMRUDockPos.left);
    app->WriteProfileInt(section, L"MRUDockTopPos", m_rectMRUDockPos.top);
    app->WriteProfileInt(section, L"MRUDockRightPos", m_rectMRUDockPos.right);
    app->WriteProfileInt(section, L"MRUDockBottomPos", m_rectMRUDockPos.bottom);
    app->WriteProfileInt(section, L"MRUFloatStyle", (int)m_dwMRUFloatStyle);
    app->WriteProfileInt(section, L"MRUFloatXPos", m_ptMRUFloatPos.x);
    app->WriteProfileInt(section, L"MRUFloatYPos", m_ptMRUFloatPos.y);
  }
  // An empty dock bar has just the leading null in its list, so a single entry says nothing worth
  // saving.
  if (m_arrBarID.GetSize() > 1) {
    app->WriteProfileInt(section, L"Bars", (int)m_arrBarID.GetSize());
    for (INT_PTR i = 0; i < m_arrBarID.GetSize(); ++i) {
      CString key;
      key.Format(L"Bar%d", (int)i);
      app->WriteProfileInt(section, key, (int)(UINT_PTR)m_arrBarID[i]);
    }
  }
  return TRUE;
}

BOOL CControlBarInfo::LoadState(LPCTSTR lpszProfileName, int nIndex, CDockState*) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  CString section;
  section.Format(L"%s-Bar%d", lpszProfileName, nIndex);
  m_nBarID = app->GetProfileInt(section, L"BarID", 0);
  m_bVisible = app->GetProfileInt(section, L"Visible", TRUE);
  m_bHorz = app->GetProfileInt(section, L"Horz", TRUE);
  m_bFloating = app->GetProfileInt(section, L"Floating", FALSE);
  // Read as unsigned, so the cast brings back -1 and other negative positions, which are usual on
  // a screen to the left of the main one.
  m_pointPos = CPoint((int)app->GetProfileInt(section, L"XPos", -1), (int)app->GetProfileInt(section, L"YPos", -1));
  m_nMRUWidth = app->GetProfileInt(section, L"MRUWidth", 32767);
  m_bDocking = app->GetProfileInt(section, L"Docking", 0);
  if (m_bDocking) {
    m_uMRUDockID = app->GetProfileInt(section, L"MRUDockID", 0);
    m_rectMRUDockPos.SetRect((int)app->GetProfileInt(section, L"MRUDockLeftPos", 0),
                             (int)app->GetProfileInt(section, L"MRUDockTopPos", 0),
                             (int)app->GetProfileInt(section, L"MRUDockRightPos", 0),
                             (int)app->GetProfileInt(section, L"MRUDockBottomPos", 0));
    m_dwMRUFloatStyle = app->GetProfileInt(section, L"MRUFloatStyle", 0);
    m_ptMRUFloatPos = CPoint((int)app->GetProfileInt(section, L"MRUFloatXPos", 0),
                             (int)app->GetProfileInt(section, L"MRUFloatYPos", 0));
  }
  int bars = (int)app->GetProfileInt(section, L"Bars", 0);
  // The limit keeps a damaged count in the profile from making this loop run almost without end.
  for (int i = 0; i < bars && i < 4096; ++i) {
    CString key;
    key.Format(L"Bar%d", i);
    m_arrBarID.Add((void*)(UINT_PTR)app->GetProfileInt(section, key, 0));
  }
  // A section without a bar ID is no valid record, and CDockState::LoadState then discards the
  // object.
  return m_nBarID != 0;
}

void CDockState::SaveState(LPCTSTR lpszProfileName) {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  // Counts the records written, not those looked at. The sections are therefore numbered without
  // gaps, which the loop in LoadState needs, and the number goes into the summary.
  int k = 0;
  for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i) {
    CControlBarInfo* p = (CControlBarInfo*)m_arrBarInfo[i];
    if (p->m_nBarID == AFX_IDW_STATUS_BAR) continue;
    // a dock bar in its place with nothing in it says nothing
    if (p->m_bDockBar && p->m_bVisible && !p->m_bFloating && p->m_pointPos == CPoint(-1, -1) &&
        p->m_arrBarID.GetSize() <= 1)
      continue;
    p->SaveState(lpszProfileName, k++);
  }
  CString summary;
  summary.Format(L"%s-Summary", lpszProfileName);
  app->WriteProfileInt(summary, L"Bars", k);
  app->WriteProfileInt(summary, L"ScreenCX", m_sizeDevice.cx);
  app->WriteProfileInt(summary, L"ScreenCY", m_sizeDevice.cy);
}

void CDockState::LoadState(LPCTSTR lpszProfileName) {
  Clear();
  CWinApp* app = AfxGetApp();
  if (!app) return;
  CString summary;
  summary.Format(L"%s-Summary", lpszProfileName);
  int bars = (int)app->GetProfileInt(summary, L"Bars", 0);
  CSize size((int)app->GetProfileInt(summary, L"ScreenCX", 0), (int)app->GetProfileInt(summary, L"ScreenCY", 0));
  // The size of the screen at the time of saving, not the present one; ScalePoint compares the two
  // when the state is applied.
  SetScreenSize(size);
  for (int i = 0; i < bars && i < 4096; ++i) {
    CControlBarInfo* p = new CControlBarInfo;
    // A record that cannot be used is dropped here, and the loop goes on with the next number.
    if (p->LoadState(lpszProfileName, i, this) && p->m_nBarID != AFX_IDW_STATUS_BAR) {
      m_arrBarInfo.Add(p);
    } else {
      delete p;
    }
  }
}

void CFrameWnd::LoadBarState(LPCTSTR lpszProfileName) {
  CDockState state;
  state.LoadState(lpszProfileName);
  // With nothing stored, as at a first start, the bars stay where the program put them.
  if (state.m_arrBarInfo.GetSize()) SetDockState(state);
}
void CFrameWnd::SaveBarState(LPCTSTR lpszProfileName) const {
  CDockState state;
  GetDockState(state);
  state.SaveState(lpszProfileName);
}
