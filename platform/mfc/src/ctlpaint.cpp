// Default painting of the controls, plain and readable, from what the
// controls answer to their own messages; owner-drawn ones ask their parent
// through WM_DRAWITEM.
#include <algorithm>
#include <wndscale.h>

#include "dcimpl.h"

namespace {

// Draws standard and common controls by window class: ZkPaintControl finds the class, takes the
// client rectangle and hands both to one painter. Nearly all painters first call Prepare, which
// puts the font and default colours into the DC and, for some classes, lets the parent change them
// through a WM_CTLCOLOR message. They then read text, selection, scroll position and item
// rectangles by sending the control its own messages, so nothing is kept here between paints.
// Owner-drawn parts go to the parent through DrawItemMsg, with focus flags from ZkOwnerFocusState.
// The device context is the shared state, so colours set by one step stay in force for the next.
bool Is(HWND h, const wchar_t* cls) {
  ZkWindow* w = ZkWin(h);
  return w && w->cls && ZkCompareNoCaseW(w->cls->name, cls) == 0;
}

// Allocates one character more than the reported length because GetWindowTextW also writes the
// terminating null; the resize then drops it, so size() can be passed as the character count.
std::wstring Text(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring s((size_t)n + 1, L'\0');
  GetWindowTextW(h, &s[0], n + 1);
  s.resize((size_t)n);
  return s;
}

// Asks the control for the length of item i, then for its text. A zero or negative answer, such as
// LB_ERR, gives an empty string before any buffer is made.
std::wstring ItemText(HWND h, UINT lenMsg, UINT textMsg, int i) {
  LRESULT n = ZkSend(h, lenMsg, (WPARAM)i, 0);
  if (n <= 0) return L"";
  std::wstring s((size_t)n + 1, L'\0');
  ZkSend(h, textMsg, (WPARAM)i, (LPARAM)&s[0]);
  // Cuts at the first null rather than at n, because the length a control reports may be larger
  // than the text it copies.
  s.resize(wcslen(s.c_str()));
  return s;
}

// The control's font and colours as its parent sets them (WM_CTLCOLOR*).
HBRUSH Prepare(HWND h, HDC dc, UINT ctlColorMsg, int defBk) {
  ZkWindow* w = ZkWin(h);
  // A control that was never given a font falls back to the stock GUI font.
  HFONT f = w && w->font ? w->font : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  SelectObject(dc, f);
  // These defaults must be in the DC before the parent is asked below: its handler may replace the
  // text and background colours, and setting them afterwards would undo its choice.
  SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(defBk));
  SetBkMode(dc, OPAQUE);
  HBRUSH b = GetSysColorBrush(defBk);
  HWND parent = GetParent(h);
  // A ctlColorMsg of 0 means this kind of control does not consult its parent, so the defaults
  // stand.
  if (parent && ctlColorMsg) {
    HBRUSH got = (HBRUSH)ZkSend(parent, ctlColorMsg, (WPARAM)dc, (LPARAM)h);
    // A null answer keeps the system brush for defBk. The caller gets a brush it does not own and
    // must not delete.
    if (got) b = ZkResolveBrush(got);
  }
  return b;
}

// The control has the keyboard and its window shows the focus mark (not
// hidden until a navigation key, WM_QUERYUISTATE).
bool FocusMark(HWND h) { return GetFocus() == h && !ZkFocusMarkHidden(h); }

// Sends the parent a full-draw request (ODA_DRAWENTIRE) for one item. Whatever the handler selects
// or sets in the DC is undone by the SaveDC and RestoreDC pair, so the next item or the rest of
// the painter starts from the same state.
void DrawItemMsg(HWND h, HDC dc, UINT type, UINT item, UINT state, const RECT& rc, ULONG_PTR data) {
  DRAWITEMSTRUCT dis{type, (UINT)GetDlgCtrlID(h), item, ODA_DRAWENTIRE, state, h, dc, rc, data};
  int s = SaveDC(dc);
  ZkSend(GetParent(h), WM_DRAWITEM, (WPARAM)dis.CtlID, (LPARAM)&dis);
  RestoreDC(dc, s);
}

void PaintStatic(HWND h, HDC dc, const RECT& rc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  // The low bits hold one type number, not separate flags, so it is compared for equality or by
  // range; SS_NOPREFIX and SS_CENTERIMAGE lie outside the mask and are tested on style.
  UINT type = style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    DrawItemMsg(h, dc, ODT_STATIC, 0, IsWindowEnabled(h) ? 0 : ODS_DISABLED, rc, 0);
    return;
  }
  HBRUSH b = Prepare(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  // frames and filled rectangles in the colour of window frames, of the
  // desktop or of windows, whatever the parent's colours
  if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) {
    static const int kColours[3] = {COLOR_WINDOWFRAME, COLOR_BACKGROUND, COLOR_WINDOW};
    // The six types run black, grey, white as rectangles and then again as frames, so the
    // remainder picks the colour. SS_GRAYFRAME is 8 and SS_BLACKRECT is 4: 4 % 3 = 1, which is
    // COLOR_BACKGROUND.
    HBRUSH c = GetSysColorBrush(kColours[(type - SS_BLACKRECT) % 3]);
    if (type >= SS_BLACKFRAME) FrameRect(dc, &rc, c);
    else FillRect(dc, &rc, c);
    return;
  }
  if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME) {
    RECT r = rc;
    // The horizontal and vertical kinds draw a single etched line along the top or left side; only
    // the frame kind goes all the way round.
    DrawEdge(dc, &r, EDGE_ETCHED, type == SS_ETCHEDHORZ ? BF_TOP : type == SS_ETCHEDVERT ? BF_LEFT : BF_RECT);
    return;
  }
  if (type == SS_ICON) {
    HICON i = (HICON)ZkSend(h, STM_GETICON, 0, 0);
    if (i) DrawIcon(dc, 0, 0, i);
    return;
  }
  if (type == SS_BITMAP) {
    HBITMAP bm = (HBITMAP)ZkSend(h, STM_GETIMAGE, IMAGE_BITMAP, 0);
    int cx = 0, cy = 0;
    // ZkBitmapPixels is called for the size it writes to cx and cy; without a bitmap nothing is
    // drawn.
    if (bm && ZkBitmapPixels(bm, &cx, &cy)) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, bm);
      BitBlt(dc, 0, 0, cx, cy, mem, 0, 0, SRCCOPY);
      // The old bitmap goes back before the DC is deleted, so that the control's own bitmap is no
      // longer selected anywhere and can be used in another DC.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    return;
  }
  FillRect(dc, &rc, b);
  // Unless SS_NOPREFIX is set, DrawTextW takes an ampersand as the mark of an underlined access
  // key.
  UINT fmt = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  if (type == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
  else if (type == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
  else if (type == SS_LEFT) fmt |= DT_WORDBREAK;
  else fmt |= DT_SINGLELINE;
  // DT_VCENTER works only together with DT_SINGLELINE, so centring vertically also gives up
  // wrapping.
  if (style & SS_CENTERIMAGE) fmt |= DT_SINGLELINE | DT_VCENTER;
  std::wstring t = Text(h);
  RECT r = rc;
  // The background has already been filled with the parent's brush; opaque text would put the DC's
  // background colour behind the letters, which may differ from that brush.
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, t.c_str(), (int)t.size(), &r, fmt);
}

// A tip: its text on the desktop's tip colours inside a thin frame.
void PaintToolTip(HWND h, HDC dc, const RECT& rc) {
  // Message 0 keeps the parent out of it: a tip is drawn in the system tip colours whatever its
  // parent uses.
  Prepare(h, dc, 0, COLOR_INFOBK);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_INFOBK));
  FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
  // Must follow Prepare, which has just set the ordinary window text colour.
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  SetBkMode(dc, TRANSPARENT);
  std::wstring t = Text(h);
  RECT r = rc;
  // Negative amounts shrink the rectangle, leaving the margin between the frame and the wrapped
  // text.
  InflateRect(&r, -ZkToolTipMargin, -ZkToolTipMargin);
  DrawTextW(dc, t.c_str(), (int)t.size(), &r, DT_NOPREFIX | DT_WORDBREAK);
}

// Four ways out: owner-drawn buttons go to the parent, then push buttons, group boxes, and last
// check boxes and radio buttons. The order matters because push-like check boxes must be caught as
// push buttons before the glyph code is reached.
void PaintButton(HWND h, HDC dc, const RECT& rc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  UINT type = style & BS_TYPEMASK;
  UINT st = (UINT)ZkSend(h, BM_GETSTATE, 0, 0);
  int check = (int)ZkSend(h, BM_GETCHECK, 0, 0);
  bool enabled = IsWindowEnabled(h) != FALSE;
  if (type == BS_OWNERDRAW) {
    UINT s = ((st & BST_PUSHED) ? ODS_SELECTED : 0) | ZkOwnerFocusState(h, GetFocus() == h) |
             (enabled ? 0 : ODS_DISABLED);
    DrawItemMsg(h, dc, ODT_BUTTON, 0, s, rc, 0);
    return;
  }
  // push buttons ask WM_CTLCOLORBTN and keep their own text colour; check
  // boxes, radio buttons and group boxes ask WM_CTLCOLORSTATIC and honour it
  // a push-like check box or radio button is a push button that stays in while checked
  bool pushLike = (style & BS_PUSHLIKE) && type != BS_GROUPBOX;
  bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || pushLike;
  // Any nonzero check counts here, so an indeterminate push-like box is drawn pressed as well.
  if (pushLike && check) st |= BST_PUSHED;
  HBRUSH b = Prepare(h, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  std::wstring t = Text(h);
  SetBkMode(dc, TRANSPARENT);
  // Comes after Prepare so that it overrides the parent's text colour: for push buttons in either
  // state, and for the other kinds only while disabled.
  if (push || !enabled) SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  UINT inactive = enabled ? 0 : DFCS_INACTIVE;
  if (push) {
    RECT r = rc;
    // The default button gets a black outline one pixel wide, and its face shrinks by that pixel
    // to stay inside it.
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
      InflateRect(&r, -1, -1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | ((st & BST_PUSHED) ? DFCS_PUSHED : 0) | inactive);
    // Shifted only after the face is drawn, so that the text or picture moves down and right by a
    // pixel while the button's edge stays put.
    if (st & BST_PUSHED) OffsetRect(&r, 1, 1);
    // a picture button shows its picture, centred, instead of its text
    HANDLE image = (style & (BS_BITMAP | BS_ICON)) ? (HANDLE)ZkSend(h, BM_GETIMAGE, (style & BS_ICON) ? IMAGE_ICON : IMAGE_BITMAP, 0) : nullptr;
    int cx = 0, cy = 0;
    if (image && (style & BS_BITMAP) && ZkBitmapPixels((HBITMAP)image, &cx, &cy)) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, image);
      // Centres the picture on the possibly shifted face: with r from 0 to 80 and a picture 16
      // wide, x is (80 - 16) / 2 = 32.
      BitBlt(dc, (r.left + r.right - cx) / 2, (r.top + r.bottom - cy) / 2, cx, cy, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    } else if (image && (style & BS_ICON)) {
      // When the icon's size cannot be read it is drawn 16 by 16.
      if (!ZkIconSize((HICON)image, &cx, &cy)) cx = cy = 16;
      DrawIconEx(dc, (r.left + r.right - cx) / 2, (r.top + r.bottom - cy) / 2, (HICON)image, cx, cy, 0, nullptr, DI_NORMAL);
    } else if (style & BS_MULTILINE) {
      RECT calc = r;
      // DT_CALCRECT draws nothing and only sets calc to the wrapped size. This pass is needed
      // because DT_VCENTER does not apply to several lines.
      DrawTextW(dc, t.c_str(), (int)t.size(), &calc, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
      RECT block = r;
      // Half the spare height goes above the block: a face 40 high with text 26 high starts 7
      // down. The floor of 0 keeps text taller than the face starting at its top.
      block.top += std::max<LONG>(0, ((r.bottom - r.top) - (calc.bottom - calc.top)) / 2);
      DrawTextW(dc, t.c_str(), (int)t.size(), &block, DT_CENTER | DT_WORDBREAK);
    } else {
      DrawTextW(dc, t.c_str(), (int)t.size(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (FocusMark(h)) {
      RECT f = rc;
      // Measured from rc and not from r, so the focus mark does not move when the button is
      // pressed.
      InflateRect(&f, -4, -4);
      DrawFocusRect(dc, &f);
    }
    return;
  }
  // A group box draws its frame and caption only: the controls it groups
  // show through its interior whatever their place in the z-order.
  if (type != BS_GROUPBOX) FillRect(dc, &rc, b);
  if (type == BS_GROUPBOX) {
    SIZE sz{0, 0};
    GetTextExtentPoint32W(dc, t.c_str(), (int)t.size(), &sz);
    // The frame's top edge starts half a caption height down, so that it runs through the middle
    // of the caption: with text 16 high it lies 8 below the top.
    RECT frame{rc.left, rc.top + sz.cy / 2, rc.right, rc.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    RECT label{rc.left + 8, rc.top, rc.left + 8 + sz.cx + 4, rc.top + sz.cy};
    // Filling behind the caption breaks the frame line that was just drawn, so the edge has to
    // come first. The label is 4 wider than the text, 2 on each side.
    FillRect(dc, &label, b);
    label.left += 2;
    DrawTextW(dc, t.c_str(), (int)t.size(), &label, DT_SINGLELINE);
    return;
  }
  // Every type that gets this far and is not one of these two is drawn with the check box glyph.
  bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  // the box is the system's check mark size, which grows with the screen, as the gap beside it does
  const int box = GetSystemMetrics(SM_CXMENUCHECK), gap = ZkScreenFromLogical(4);
  RECT glyph{rc.left, rc.top + (rc.bottom - rc.top - box) / 2, rc.left + box, rc.top + (rc.bottom - rc.top - box) / 2 + box};
  bool right = (style & BS_LEFTTEXT) != 0;
  // With BS_LEFTTEXT the text stands left and the glyph moves to the right edge: in a client area
  // 100 wide a box of 13 shifts by 87.
  if (right) OffsetRect(&glyph, rc.right - rc.left - box, 0);
  UINT state = (radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | inactive | ((st & BST_PUSHED) ? DFCS_PUSHED : 0);
  if (check == BST_CHECKED) state |= DFCS_CHECKED;
  // The third state needs both flags, since DFCS_BUTTON3STATE selects the kind of box and
  // DFCS_CHECKED puts the mark in it.
  if (check == BST_INDETERMINATE) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
  DrawFrameControl(dc, &glyph, DFC_BUTTON, state);
  // The text gets what the glyph and the gap leave, on whichever side that is.
  RECT tr = right ? RECT{rc.left, rc.top, glyph.left - gap, rc.bottom} : RECT{glyph.right + gap, rc.top, rc.right, rc.bottom};
  if (style & BS_MULTILINE) {
    // the lines wrapped in the room beside the box, centred as a block
    RECT calc = tr;
    DrawTextW(dc, t.c_str(), (int)t.size(), &calc, DT_WORDBREAK | DT_CALCRECT);
    RECT block = tr;
    block.top += std::max<LONG>(0, ((tr.bottom - tr.top) - (calc.bottom - calc.top)) / 2);
    DrawTextW(dc, t.c_str(), (int)t.size(), &block, DT_WORDBREAK | (right ? DT_RIGHT : 0));
  } else {
    DrawTextW(dc, t.c_str(), (int)t.size(), &tr, DT_VCENTER | DT_SINGLELINE | (right ? DT_RIGHT : 0));
  }
  if (FocusMark(h)) {
    RECT f = tr;
    // Shrinks f from the whole text area to the size of the text, so the focus mark surrounds the
    // words and not the empty room after them.
    DrawTextW(dc, t.c_str(), (int)t.size(), &f, DT_CALCRECT | DT_SINGLELINE);
    // DT_CALCRECT leaves f at the top while the text was centred, so f is moved down to match: 20
    // of room and 13 of text give 3.
    int dy = ((tr.bottom - tr.top) - (f.bottom - f.top)) / 2;
    OffsetRect(&f, 0, dy);
    InflateRect(&f, 1, 1);
    DrawFocusRect(dc, &f);
  }
}

// Paints the background, then each visible line in the normal colour, and then the selected part
// of that line a second time over it. Positions come from the edit itself through EM_POSFROMCHAR.
void PaintEdit(HWND h, HDC dc, const RECT& rc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  // A disabled edit is treated like a read-only one: it asks the parent as a static would and
  // defaults to the button face colour.
  bool ro = (style & ES_READONLY) || !IsWindowEnabled(h);
  HBRUSH b = Prepare(h, dc, ro ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, ro ? COLOR_BTNFACE : COLOR_WINDOW);
  FillRect(dc, &rc, b);
  std::wstring t = Text(h);
  wchar_t pw = (wchar_t)ZkSend(h, EM_GETPASSWORDCHAR, 0, 0);
  // Replaces every character but keeps the length, so the selection offsets still fit the masked
  // text.
  if ((style & ES_PASSWORD) && pw) t.assign(t.size(), pw);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  // Remembers the colour Prepare or the parent chose, because drawing a selection changes the DC's
  // text colour and the next line has to return to it.
  COLORREF ink = GetTextColor(dc);
  SetBkMode(dc, TRANSPARENT);
  // the selection shows while the edit has the keyboard, or always when asked to
  DWORD s0 = 0, s1 = 0;
  // The two pointers receive full 32-bit offsets; the packed return value has room for only 16
  // bits each.
  ZkSend(h, EM_GETSEL, (WPARAM)&s0, (LPARAM)&s1);
  bool showSel = s0 < s1 && (GetFocus() == h || (style & ES_NOHIDESEL));
  bool multi = (style & ES_MULTILINE) != 0;
  int first = multi ? (int)ZkSend(h, EM_GETFIRSTVISIBLELINE, 0, 0) : 0;
  // each line where the edit says its first character stands, so that the
  // caret and clicks meet the text as drawn
  size_t a = 0;
  int line = 0;
  // Runs one step past the last character so that the final line, which has no newline after it,
  // is drawn too.
  for (size_t i = 0; i <= t.size(); ++i) {
    if (i < t.size() && !(multi && t[i] == L'\n')) continue;
    size_t n = i - a;
    // Drops the carriage return of a line end. In "ab\r\ncd" the newline is found at i = 3 with a
    // = 0, so n falls from 3 to 2, and the next line starts at a = 4.
    if (n && t[a + n - 1] == L'\r') --n;
    if (line >= first) {
      LRESULT at = ZkSend(h, EM_POSFROMCHAR, (WPARAM)a, 0);
      // The casts to short keep the sign: text scrolled out to the left or above the top has
      // negative coordinates, which would otherwise read as large positive ones.
      int x = (short)LOWORD(at), y = (short)HIWORD(at);
      if (y >= rc.bottom) break;
      const std::wstring l = t.substr(a, n);
      SetTextColor(dc, ink);
      ExtTextOutW(dc, x, y, ETO_CLIPPED, &rc, l.c_str(), (UINT)l.size(), nullptr);
      // Limits the selection to this line: for a line covering offsets 10 to 15 and a selection
      // from 12 to 30, only 12 to 15 is marked.
      size_t from = std::max<size_t>(s0, a), to = std::min<size_t>(s1, a + n);
      if (showSel && from < to) {
        SIZE before{0, 0}, upTo{0, 0};
        // The width of the text before the selection and up to its end gives the two sides of the
        // mark, measured in the font Prepare selected.
        GetTextExtentPoint32W(dc, l.c_str(), (int)(from - a), &before);
        GetTextExtentPoint32W(dc, l.c_str(), (int)(to - a), &upTo);
        RECT mark{x + before.cx, y, x + upTo.cx, y + tm.tmHeight};
        IntersectRect(&mark, &mark, &rc);
        FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        // Draws the whole line again from the same x but clipped to the mark, so the highlighted
        // letters fall exactly on those already drawn.
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &mark, l.c_str(), (UINT)l.size(), nullptr);
      }
    }
    a = i + 1;
    ++line;
  }
}

// Starts at the top visible item and stops at the first one below the client area. Owner-drawn
// items are handed to the parent one at a time; the others are drawn here as text.
void PaintList(HWND h, HDC dc, const RECT& rc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  HBRUSH b = Prepare(h, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
  FillRect(dc, &rc, b);
  int n = (int)ZkSend(h, LB_GETCOUNT, 0, 0);
  int top = std::max(0, (int)ZkSend(h, LB_GETTOPINDEX, 0, 0));
  int caret = (int)ZkSend(h, LB_GETCARETINDEX, 0, 0);
  bool owner = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  bool strings = !owner || (style & LBS_HASSTRINGS);
  // Keeps the colours left by Prepare, so that rows after a selected one can go back to them.
  COLORREF text = GetTextColor(dc), bk = GetBkColor(dc);
  for (int i = top; i < n; ++i) {
    RECT r;
    if (ZkSend(h, LB_GETITEMRECT, (WPARAM)i, (LPARAM)&r) == LB_ERR || r.top >= rc.bottom) break;
    // Only a positive answer means selected; LB_ERR is negative and must not count.
    bool sel = ZkSend(h, LB_GETSEL, (WPARAM)i, 0) > 0;
    bool focus = GetFocus() == h && i == caret;
    if (owner) {
      UINT st = (sel ? ODS_SELECTED : 0) | ZkOwnerFocusState(h, focus) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
      DrawItemMsg(h, dc, ODT_LISTBOX, (UINT)i, st, r, (ULONG_PTR)ZkSend(h, LB_GETITEMDATA, (WPARAM)i, 0));
      continue;
    }
    SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    SetBkColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHT) : bk);
    std::wstring t = strings ? ItemText(h, LB_GETTEXTLEN, LB_GETTEXT, i) : L"";
    // ETO_OPAQUE fills the whole item rectangle with the background colour, so the highlight spans
    // the full row even when the text is short or empty.
    ExtTextOutW(dc, r.left + 2, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, t.c_str(), (UINT)t.size(), nullptr);
    if (focus && !ZkFocusMarkHidden(h)) DrawFocusRect(dc, &r);
  }
  if (owner && n == 0 && GetFocus() == h) {
    // an empty owner-drawn list still shows where the focus is
    RECT r{rc.left, rc.top, rc.right, rc.top + (int)ZkSend(h, LB_GETITEMHEIGHT, 0, 0)};
    UINT st = ZkOwnerFocusState(h, true);
    // Filled in here and not through DrawItemMsg, because this request says ODA_FOCUS instead of a
    // full draw. Item (UINT)-1 tells the parent that there is no item.
    DRAWITEMSTRUCT dis{ODT_LISTBOX, (UINT)GetDlgCtrlID(h), (UINT)-1, ODA_FOCUS, st, h, dc, r, 0};
    ZkSend(GetParent(h), WM_DRAWITEM, (WPARAM)dis.CtlID, (LPARAM)&dis);
  }
}

void PaintCombo(HWND h, HDC dc, const RECT& rc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  // The parent is asked with WM_CTLCOLOREDIT for every combo style, the drop-down list included.
  HBRUSH b = Prepare(h, dc, WM_CTLCOLOREDIT, COLOR_WINDOW);
  FillRect(dc, &rc, b);
  RECT face = rc;
  // An index of -1 asks for the height of the selection field and not of a list item.
  int itemH = (int)ZkSend(h, CB_GETITEMHEIGHT, (WPARAM)-1, 0);
  // A simple combo has its list open below the field, so the border encloses only the field: an
  // item height of 16 gives a face 22 high.
  if (itemH > 0 && (style & 3) == CBS_SIMPLE) face.bottom = face.top + itemH + 6;
  // BF_ADJUST moves face inside the border just drawn, so the arrow button and the text placed
  // from it do not cover the edge.
  DrawEdge(dc, &face, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  if ((style & 3) != CBS_SIMPLE) {
    RECT btn{face.right - bw, face.top, face.right, face.bottom};
    DrawFrameControl(dc, &btn, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (IsWindowEnabled(h) ? 0 : DFCS_INACTIVE));
    face.right -= bw;
  }
  int sel = (int)ZkSend(h, CB_GETCURSEL, 0, 0);
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    UINT st = ODS_COMBOBOXEDIT | (GetFocus() == h ? ODS_SELECTED : 0) | ZkOwnerFocusState(h, GetFocus() == h);
    // With no choice made, sel is -1: the parent gets (UINT)-1 as the item and 0 as its data, and
    // CB_GETITEMDATA is not sent.
    DrawItemMsg(h, dc, ODT_COMBOBOX, (UINT)sel, st, face, sel >= 0 ? (ULONG_PTR)ZkSend(h, CB_GETITEMDATA, (WPARAM)sel, 0) : 0);
    return;
  }
  // A drop-down list takes its text from the chosen item, or shows nothing without a choice; the
  // other styles show the window text.
  std::wstring t = (style & 3) == CBS_DROPDOWNLIST ? (sel >= 0 ? ItemText(h, CB_GETLBTEXTLEN, CB_GETLBTEXT, sel) : L"")
                                                   : Text(h);
  SetBkMode(dc, TRANSPARENT);
  InflateRect(&face, -1, 0);
  // a drop-down list with the keyboard shows its choice selected, the focus
  // mark around it (an editable combo's edit shows its own selection)
  const bool chosen = (style & 3) == CBS_DROPDOWNLIST && GetFocus() == h;
  RECT field = face;
  InflateRect(&field, 0, -1);
  if (chosen) {
    FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int textH = tm.tmHeight > 0 ? (int)tm.tmHeight : 13;
  // Centres the line by the font's height: a face 17 high and text 13 high start it 2 down. The
  // lower limit of 0 stops tall text from rising above the face.
  ExtTextOutW(dc, face.left + 1, face.top + std::max(0, (int)(face.bottom - face.top - textH) / 2), ETO_CLIPPED, &face,
              t.c_str(), (UINT)t.size(), nullptr);
  if (chosen && !ZkFocusMarkHidden(h)) DrawFocusRect(dc, &field);
}

// Has two separate paths: icon, small-icon and list views place each item by the rectangles the
// control reports and return early, while report view goes row by row and column by column.
void PaintListView(HWND h, HDC dc, const RECT& rc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  Prepare(h, dc, 0, COLOR_WINDOW);
  COLORREF bk = (COLORREF)ZkSend(h, LVM_GETBKCOLOR, 0, 0);
  // Both special values stand for no colour of the control's own and cannot be made into a brush,
  // so the window colour replaces them.
  if (bk == CLR_NONE || bk == CLR_DEFAULT) bk = GetSysColor(COLOR_WINDOW);
  HBRUSH b = CreateSolidBrush(bk);
  FillRect(dc, &rc, b);
  // This brush was created here, unlike the system brushes used elsewhere, so it must be deleted.
  DeleteObject(b);
  int n = (int)ZkSend(h, LVM_GETITEMCOUNT, 0, 0);
  int top = std::max(0, (int)ZkSend(h, LVM_GETTOPINDEX, 0, 0));
  bool report = (style & LVS_TYPEMASK) == LVS_REPORT;
  std::vector<int> widths;
  if (report)
    for (int c = 0; c < 64; ++c) {
      int w = (int)ZkSend(h, LVM_GETCOLUMNWIDTH, (WPARAM)c, 0);
      // The columns are found by asking for widths until one is not positive, with a ceiling of
      // 64; a column of width zero therefore ends the search.
      if (w <= 0) break;
      widths.push_back(w);
    }
  SetBkMode(dc, TRANSPARENT);
  if (!report) {
    // icon, small-icon and list views: each item's picture in its cell, its label below or beside it
    bool big = (style & LVS_TYPEMASK) == LVS_ICON;
    HIMAGELIST images = (HIMAGELIST)ZkSend(h, LVM_GETIMAGELIST, big ? LVSIL_NORMAL : LVSIL_SMALL, 0);
    for (int i = 0; i < n; ++i) {
      // LVM_GETITEMRECT reads the wanted part from the left field and then overwrites the
      // rectangle, so the code has to be set anew before each request.
      RECT b{LVIR_BOUNDS, 0, 0, 0}, tmp;
      // Skips an item outside the client area instead of ending the loop, because in these views a
      // later item may still lie inside it.
      if (!ZkSend(h, LVM_GETITEMRECT, (WPARAM)i, (LPARAM)&b) || !IntersectRect(&tmp, &b, &rc)) continue;
      RECT icon{LVIR_ICON, 0, 0, 0}, label{LVIR_LABEL, 0, 0, 0};
      ZkSend(h, LVM_GETITEMRECT, (WPARAM)i, (LPARAM)&icon);
      ZkSend(h, LVM_GETITEMRECT, (WPARAM)i, (LPARAM)&label);
      wchar_t buf[260] = {0};
      LVITEMW it{};
      it.mask = LVIF_IMAGE | LVIF_TEXT;
      it.iItem = i;
      it.pszText = buf;
      it.cchTextMax = 260;
      ZkSend(h, LVM_GETITEMW, 0, (LPARAM)&it);
      const UINT state = (UINT)ZkSend(h, LVM_GETITEMSTATE, (WPARAM)i, LVIS_SELECTED | LVIS_FOCUSED);
      const bool sel = (state & LVIS_SELECTED) != 0;
      if (images) ImageList_Draw(images, it.iImage, dc, icon.left, icon.top, sel ? ILD_SELECTED : ILD_NORMAL);
      // Only the label is filled for a selected item; its picture shows the selection through
      // ILD_SELECTED.
      if (sel) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      DrawTextW(dc, buf, -1, &label,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | (big ? DT_CENTER : DT_LEFT));
      if ((state & LVIS_FOCUSED) && FocusMark(h)) DrawFocusRect(dc, &label);
    }
    return;
  }
  for (int i = top; i < n; ++i) {
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    if (!ZkSend(h, LVM_GETITEMRECT, (WPARAM)i, (LPARAM)&r)) break;
    // Rows follow one another downwards, so the first one below the client area ends the painting.
    if (r.top >= rc.bottom) break;
    UINT state = (UINT)ZkSend(h, LVM_GETITEMSTATE, (WPARAM)i, LVIS_SELECTED | LVIS_FOCUSED);
    bool sel = (state & LVIS_SELECTED) != 0;
    if (report && (style & LVS_OWNERDRAWFIXED)) {
      LVITEMW it{};
      it.mask = LVIF_PARAM;
      it.iItem = i;
      // Fetches the item's lParam, which the parent receives as the item data of the draw request.
      ZkSend(h, LVM_GETITEMW, 0, (LPARAM)&it);
      UINT st = (sel ? ODS_SELECTED : 0) | ZkOwnerFocusState(h, (state & LVIS_FOCUSED) && GetFocus() == h);
      DrawItemMsg(h, dc, ODT_LISTVIEW, (UINT)i, st, r, (ULONG_PTR)it.lParam);
      continue;
    }
    if (sel) {
      HBRUSH hb = GetSysColorBrush(COLOR_HIGHLIGHT);
      FillRect(dc, &r, hb);
    }
    SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int x = r.left;
    // At least one column is drawn even if no width was found; it then takes the width of the
    // whole row.
    size_t cols = report ? std::max<size_t>(widths.size(), 1) : 1;
    for (size_t c = 0; c < cols; ++c) {
      wchar_t buf[260] = {0};
      LVITEMW it{};
      it.iSubItem = (int)c;
      it.pszText = buf;
      it.cchTextMax = 260;
      ZkSend(h, LVM_GETITEMTEXTW, (WPARAM)i, (LPARAM)&it);
      int w = report && c < widths.size() ? widths[c] : r.right - r.left;
      // Leaves 2 pixels free on each side of the cell, and longer text ends in an ellipsis before
      // it can reach the next column.
      RECT cell{x + 2, r.top, x + w - 2, r.bottom};
      DrawTextW(dc, buf, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      x += w;
    }
    // the row the keys act on, around the row its selection fills
    if ((state & LVIS_FOCUSED) && FocusMark(h)) DrawFocusRect(dc, &r);
  }
}

void PaintProgress(HWND h, HDC dc, const RECT& rc) {
  Prepare(h, dc, 0, COLOR_BTNFACE);
  RECT r = rc;
  // BF_MIDDLE fills the inside as well, and BF_ADJUST leaves r as the area within the border,
  // where the bar grows.
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | BF_MIDDLE);
  PBRANGE range{0, 100};
  ZkSend(h, PBM_GETRANGE, FALSE, (LPARAM)&range);
  int pos = (int)ZkSend(h, PBM_GETPOS, 0, 0);
  int span = range.iHigh - range.iLow;
  // An empty or reversed range shows just the trough; it would otherwise divide by zero or give
  // clamp its limits in the wrong order.
  if (span <= 0) return;
  RECT bar = r;
  // The bar takes the position's share of the width: for a width of 200, range 50 to 150 and
  // position 75, 200 * 25 / 100 = 50. The clamp holds an outlying position within the trough, and
  // the 64-bit product cannot overflow.
  bar.right = r.left + (int)((long long)(r.right - r.left) * std::clamp(pos - range.iLow, 0, span) / span);
  FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
}

void PaintTabs(HWND h, HDC dc, const RECT& rc) {
  HBRUSH b = Prepare(h, dc, 0, COLOR_BTNFACE);
  FillRect(dc, &rc, b);
  int n = (int)ZkSend(h, TCM_GETITEMCOUNT, 0, 0);
  int cur = (int)ZkSend(h, TCM_GETCURSEL, 0, 0);
  SetBkMode(dc, TRANSPARENT);
  int bottom = rc.top;
  for (int i = 0; i < n; ++i) {
    RECT r;
    if (!ZkSend(h, TCM_GETITEMRECT, (WPARAM)i, (LPARAM)&r)) continue;
    // Follows the lowest tab edge, since the page frame below starts there; without tabs the frame
    // takes the whole client area.
    bottom = std::max<int>(bottom, r.bottom);
    wchar_t buf[260] = {0};
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = buf;
    it.cchTextMax = 260;
    ZkSend(h, TCM_GETITEMW, (WPARAM)i, (LPARAM)&it);
    RECT e = r;
    if (i == cur) {
      // the chosen tab stands out: raised above the others and light
      InflateRect(&e, 2, 2);
      FillRect(dc, &e, GetSysColorBrush(COLOR_WINDOW));
    }
    // The bottom side is left out so that each tab stays open towards the page.
    DrawEdge(dc, &e, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    // Uses r and not the enlarged e, so the caption is centred in the rectangle the control
    // reported.
    DrawTextW(dc, buf, -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  RECT page{rc.left, bottom, rc.right, rc.bottom};
  DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
}

// Walks the visible items from the first one shown. For each it works leftwards from the text,
// placing image, state box and button, and then draws the text with its selection and focus mark.
void PaintTree(HWND h, HDC dc, const RECT& rc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  Prepare(h, dc, 0, COLOR_WINDOW);
  COLORREF bk = (COLORREF)ZkSend(h, TVM_GETBKCOLOR, 0, 0), fg = (COLORREF)ZkSend(h, TVM_GETTEXTCOLOR, 0, 0);
  // A colour of -1 means the control has none of its own, so the system colour is used.
  if (bk == (COLORREF)-1) bk = GetSysColor(COLOR_WINDOW);
  if (fg == (COLORREF)-1) fg = GetSysColor(COLOR_WINDOWTEXT);
  HBRUSH b = CreateSolidBrush(bk);
  FillRect(dc, &rc, b);
  DeleteObject(b);
  int indent = std::max(1, (int)ZkSend(h, TVM_GETINDENT, 0, 0));
  HIMAGELIST images = (HIMAGELIST)ZkSend(h, TVM_GETIMAGELIST, TVSIL_NORMAL, 0);
  // A state image list counts as having check boxes even without the style.
  bool checks = (style & TVS_CHECKBOXES) || ZkSend(h, TVM_GETIMAGELIST, TVSIL_STATE, 0);
  bool focus = GetFocus() == h;
  HPEN dots = CreatePen(PS_DOT, 1, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  // with nothing selected the focus shows on the first item, where the keys start
  const bool caretless = focus && !ZkSend(h, TVM_GETNEXTITEM, TVGN_CARET, 0);
  const bool hideMark = ZkFocusMarkHidden(h);
  const HTREEITEM first = (HTREEITEM)ZkSend(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0);
  for (HTREEITEM it = (HTREEITEM)ZkSend(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0); it;
       it = (HTREEITEM)ZkSend(h, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)it)) {
    RECT row{}, text{};
    // TVM_GETITEMRECT takes the item's handle from the first bytes of the rectangle it then fills,
    // so the handle is copied into both before the calls.
    memcpy(&row, &it, sizeof it);
    memcpy(&text, &it, sizeof it);
    // FALSE asks for the whole row and TRUE for the text alone; the row sets the vertical place
    // and the text sets where the parts to its left begin.
    if (!ZkSend(h, TVM_GETITEMRECT, FALSE, (LPARAM)&row) || !ZkSend(h, TVM_GETITEMRECT, TRUE, (LPARAM)&text)) break;
    if (row.top >= rc.bottom) break;
    wchar_t buf[260] = {0};
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = it;
    item.stateMask = TVIS_SELECTED | TVIS_EXPANDED | TVIS_DROPHILITED | TVIS_STATEIMAGEMASK;
    item.pszText = buf;
    item.cchTextMax = 260;
    ZkSend(h, TVM_GETITEMW, 0, (LPARAM)&item);
    int mid = (row.top + row.bottom) / 2;
    // what stands left of the text: state box, image, then the button
    int x = text.left;
    if (images) {
      int icx = 16, icy = 16;
      ImageList_GetIconSize(images, &icx, &icy);
      // x is the left edge of what has been placed so far; each part that is present moves it
      // further left, so an absent one leaves no hole.
      x -= icx;
      bool sel = (item.state & TVIS_SELECTED) != 0;
      ImageList_Draw(images, sel ? item.iSelectedImage : item.iImage, dc, x, mid - icy / 2, ILD_TRANSPARENT);
    }
    if (checks) {
      x -= 16;
      // The state image number is kept in bits 12 to 15; number 2 is the checked box, so a state
      // of 0x2000 shifts down to 2.
      UINT st = (item.state & TVIS_STATEIMAGEMASK) >> 12;
      RECT box{x + 2, mid - 6, x + 15, mid + 7};
      DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (st == 2 ? DFCS_CHECKED : 0));
    }
    // Half an indent left of the parts already placed: with x = 40 and an indent of 19 the centre
    // is at 31.
    int bx = x - indent / 2;  // the button's centre
    // An item without children gets no button, nor does one whose button would fall outside the
    // row on the left.
    bool button = (style & TVS_HASBUTTONS) && item.cChildren && bx > row.left;
    if ((style & TVS_HASLINES) && bx > row.left) {
      HGDIOBJ old = SelectObject(dc, dots);
      // Drawn before the button, whose filled box then covers the start of the line.
      MoveToEx(dc, bx, mid, nullptr);
      LineTo(dc, x - 1, mid);
      SelectObject(dc, old);
    }
    if (button) {
      // nine pixels square at 96 dots an inch, its sign five long: they grow with the screen
      const int half = ZkScreenFromLogical(4), arm = ZkScreenFromLogical(2), thick = ZkScreenFromLogical(1);
      // The extra 1 is there because right and bottom lie outside a filled rectangle: half = 4
      // gives 4 + 4 + 1 = 9 pixels.
      RECT box{bx - half, mid - half, bx + half + 1, mid + half + 1};
      FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
      RECT minus{bx - arm, mid, bx + arm + 1, mid + thick};
      FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
      // A collapsed item gets an upright stroke across the minus, which makes it a plus.
      if (!(item.state & TVIS_EXPANDED)) {
        RECT plus{bx, mid - arm, bx + thick, mid + arm + 1};
        FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
    }
    bool sel = (item.state & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0;
    // A selection is hidden while the tree lacks the focus unless TVS_SHOWSELALWAYS is set; a drop
    // target is shown either way.
    bool shown = sel && (focus || (style & TVS_SHOWSELALWAYS) || (item.state & TVIS_DROPHILITED));
    // A selection kept visible without the focus is filled with the button face colour and keeps
    // the normal text colour, which sets it apart from an active one.
    if (shown) FillRect(dc, &text, GetSysColorBrush(focus || (item.state & TVIS_DROPHILITED) ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    SetTextColor(dc, shown && (focus || (item.state & TVIS_DROPHILITED)) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
    RECT tr{text.left + 3, text.top, text.right, text.bottom};
    DrawTextW(dc, buf, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (((sel && focus && !(item.state & TVIS_DROPHILITED)) || (caretless && it == first)) && !hideMark)
      DrawFocusRect(dc, &text);
  }
  // The pen can be deleted here because every use in the loop puts the previous pen back into the
  // DC.
  DeleteObject(dots);
}

void PaintHeader(HWND h, HDC dc, const RECT& rc) {
  HBRUSH b = Prepare(h, dc, 0, COLOR_BTNFACE);
  FillRect(dc, &rc, b);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkMode(dc, TRANSPARENT);
  int n = (int)ZkSend(h, HDM_GETITEMCOUNT, 0, 0);
  // Tracks the furthest right edge of the items, so that the rest of the bar can be finished after
  // the loop.
  int right = rc.left;
  for (int i = 0; i < n; ++i) {
    RECT r;
    if (!ZkSend(h, HDM_GETITEMRECT, (WPARAM)i, (LPARAM)&r)) continue;
    right = std::max<int>(right, r.right);
    wchar_t buf[260] = {0};
    HDITEMW it{};
    it.mask = HDI_TEXT | HDI_FORMAT;
    it.pszText = buf;
    it.cchTextMax = 260;
    ZkSend(h, HDM_GETITEMW, (WPARAM)i, (LPARAM)&it);
    RECT e = r;
    // BF_ADJUST moves e inside the raised edge, and the text margins of 5 are counted from there.
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
    RECT t{e.left + 5, e.top, e.right - 5, e.bottom};
    // Centring is tested first and left is what remains when neither flag is set.
    UINT align = (it.fmt & HDF_CENTER) == HDF_CENTER ? DT_CENTER : (it.fmt & HDF_RIGHT) ? DT_RIGHT : DT_LEFT;
    DrawTextW(dc, buf, -1, &t, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  // the space right of the last item is a blank raised face
  if (right < rc.right) {
    RECT rest{right, rc.top, rc.right, rc.bottom};
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
}

// The channel, the ticks and then the thumb are drawn from rectangles the control reports; the
// thumb comes last because it lies over the channel.
void PaintTrackBar(HWND h, HDC dc, const RECT& rc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  HBRUSH b = Prepare(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  FillRect(dc, &rc, b);
  bool vert = (style & TBS_VERT) != 0;
  RECT channel{}, thumb{};
  ZkSend(h, TBM_GETCHANNELRECT, 0, (LPARAM)&channel);
  ZkSend(h, TBM_GETTHUMBRECT, 0, (LPARAM)&thumb);
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  if (!(style & TBS_NOTICKS)) {
    // a tick at each end and at every tick the bar holds, below (right of) the channel
    int n = (int)ZkSend(h, TBM_GETNUMTICS, 0, 0);
    std::vector<int> at;
    if (n >= 2) {
      at.push_back(vert ? channel.top + 2 : channel.left + 2);
      at.push_back(vert ? channel.bottom - 3 : channel.right - 3);
      // The count includes both ends, but TBM_GETTICPOS numbers only the ticks between them: a
      // count of 11 gives the 2 ends above and indexes 0 to 8 here.
      for (int i = 0; i < n - 2; ++i) at.push_back((int)ZkSend(h, TBM_GETTICPOS, (WPARAM)i, 0));
    }
    for (int p : at) {
      // Each tick is 4 long and 1 thick and starts 2 beyond the thumb's edge, so the thumb can
      // pass without covering it.
      RECT t = vert ? RECT{thumb.right + 2, p, thumb.right + 6, p + 1} : RECT{p, thumb.bottom + 2, p + 1, thumb.bottom + 6};
      FillRect(dc, &t, GetSysColorBrush(COLOR_BTNTEXT));
    }
  }
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  if (FocusMark(h)) {
    RECT f = rc;
    DrawFocusRect(dc, &f);
  }
}

// An up-down control: its two arrow buttons, one above the other (side by
// side with UDS_HORZ).
void PaintUpDown(HWND h, HDC dc, const RECT& rc) {
  const DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  const UINT inactive = IsWindowEnabled(h) ? 0 : DFCS_INACTIVE;
  RECT a = rc, b = rc;
  if (style & UDS_HORZ) {
    // Both halves share this edge, so no gap appears; with an odd width of 17 the first gets 8 and
    // the second 9.
    a.right = b.left = (rc.left + rc.right) / 2;
    DrawFrameControl(dc, &a, DFC_SCROLL, DFCS_SCROLLLEFT | inactive);
    DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLRIGHT | inactive);
  } else {
    a.bottom = b.top = (rc.top + rc.bottom) / 2;
    DrawFrameControl(dc, &a, DFC_SCROLL, DFCS_SCROLLUP | inactive);
    DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLDOWN | inactive);
  }
}

void PaintScrollBar(HWND h, HDC dc, const RECT& rc) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  Prepare(h, dc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR);
  // A size box has no arrows or thumb, only the grip, so it is finished here.
  if (style & SBS_SIZEBOX) {
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT grip = rc;
    DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    return;
  }
  bool vert = (style & SBS_VERT) != 0;
  UINT inactive = IsWindowEnabled(h) ? 0 : DFCS_INACTIVE;
  FillRect(dc, &rc, GetSysColorBrush(COLOR_SCROLLBAR));
  int len = vert ? rc.bottom - rc.top : rc.right - rc.left;
  int thick = vert ? rc.right - rc.left : rc.bottom - rc.top;
  // The arrows are square unless the bar is too short for two: a bar 20 long and 16 thick gets
  // arrows of 10, which meet without overlapping.
  int arrow = std::min(thick, len / 2);
  RECT a1 = vert ? RECT{rc.left, rc.top, rc.right, rc.top + arrow} : RECT{rc.left, rc.top, rc.left + arrow, rc.bottom};
  RECT a2 = vert ? RECT{rc.left, rc.bottom - arrow, rc.right, rc.bottom}
                 : RECT{rc.right - arrow, rc.top, rc.right, rc.bottom};
  DrawFrameControl(dc, &a1, DFC_SCROLL, (vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(dc, &a2, DFC_SCROLL, (vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  // the thumb: as long as the page is of the range, where the position is in it
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ZkSend(h, SBM_GETSCROLLINFO, 0, (LPARAM)&si);
  int track = len - 2 * arrow;
  // Both ends of the range belong to it, so 0 to 99 counts as 100; the 64-bit sum holds even the
  // widest range of two ints.
  long long range = (long long)si.nMax - si.nMin + 1;
  // No thumb is drawn when the bar is disabled, the track is shorter than the smallest thumb of 8,
  // or the page already covers the range.
  if (inactive || track < 8 || range <= 0 || (si.nPage && (long long)si.nPage >= range)) return;
  // With a track of 168, a page of 10 and a range of 100 the thumb is 168 * 10 / 100 = 16. It is
  // at least 8 long, and without a page size it is as long as the bar is thick.
  int thumb = si.nPage ? (int)std::max<long long>(8, track * (long long)si.nPage / range) : std::min(thick, track);
  thumb = std::min(thumb, track);
  // The last position is one page short of the range, here 100 - 10 = 90, so the thumb touches the
  // far arrow when the final page is shown.
  long long span = range - std::max<long long>(si.nPage, 1);
  // Scales the position to the room the thumb can move in: for position 45 of 90 and a thumb of 16
  // in 168, 152 * 45 / 90 = 76. A span of 0 would divide by zero, so the thumb then stays at the
  // start.
  long long off = span > 0 ? (long long)(track - thumb) * std::clamp<long long>(si.nPos - si.nMin, 0, span) / span : 0;
  int start = (vert ? rc.top : rc.left) + arrow + (int)off;
  RECT t = vert ? RECT{rc.left, start, rc.right, start + thumb} : RECT{start, rc.top, start + thumb, rc.bottom};
  DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

}  // namespace

// Gives the focus part of an owner-drawn item's state, or 0 without the focus. ODS_FOCUS is
// reported even while the cues are hidden; the two extra flags tell the parent not to draw the
// focus mark or the access key underline.
UINT ZkOwnerFocusState(HWND h, bool focus) {
  if (!focus) return 0;
  const LRESULT cues = ZkSend(h, WM_QUERYUISTATE, 0, 0);
  return ODS_FOCUS | ((cues & UISF_HIDEFOCUS) ? ODS_NOFOCUSRECT : 0) | ((cues & UISF_HIDEACCEL) ? ODS_NOACCEL : 0);
}

// Returns false when nothing was painted here: an unknown window, no DC, or a class that is not in
// the chain. A new control needs its painter and a branch here; names are compared without regard
// to case.
bool ZkPaintControl(HWND h, HDC dc) {
  ZkWindow* w = ZkWin(h);
  if (!w || !w->cls || !dc) return false;
  RECT rc = ZkClientRect(w);
  if (Is(h, L"Static")) PaintStatic(h, dc, rc);
  else if (Is(h, L"Button")) PaintButton(h, dc, rc);
  else if (Is(h, L"Edit")) PaintEdit(h, dc, rc);
  else if (Is(h, L"ListBox") || Is(h, L"ComboLBox")) PaintList(h, dc, rc);
  else if (Is(h, L"ComboBox")) PaintCombo(h, dc, rc);
  else if (Is(h, WC_LISTVIEWW)) PaintListView(h, dc, rc);
  else if (Is(h, PROGRESS_CLASSW)) PaintProgress(h, dc, rc);
  else if (Is(h, WC_TABCONTROLW)) PaintTabs(h, dc, rc);
  else if (Is(h, WC_TREEVIEWW)) PaintTree(h, dc, rc);
  else if (Is(h, WC_HEADERW)) PaintHeader(h, dc, rc);
  else if (Is(h, TRACKBAR_CLASSW)) PaintTrackBar(h, dc, rc);
  else if (Is(h, L"ScrollBar")) PaintScrollBar(h, dc, rc);
  else if (Is(h, UPDOWN_CLASSW)) PaintUpDown(h, dc, rc);
  else if (Is(h, TOOLTIPS_CLASSW)) PaintToolTip(h, dc, rc);
  else if (Is(h, L"RichEdit20W") || Is(h, L"RichEdit20A") || Is(h, L"RICHEDIT50W") || Is(h, L"RICHEDIT"))
    return ZkRichPaint(h, dc);
  else return false;
  return true;
}
