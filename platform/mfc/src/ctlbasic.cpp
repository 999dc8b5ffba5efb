// The basic controls: static, button, edit and scroll bar (class procedures
// with their state, and the MFC wrappers), plus window scroll bars.
#include "wndimpl.h"

#include <cstring>
#include <algorithm>
#include <cwctype>

// Runs the controls as window procedures that look up their ZkWindow, give up if it is gone, and
// keep their state in a ZkCtlData struct reached through the handle. The MFC classes further down
// hold almost no state of their own and mostly turn calls into messages for those procedures.
// Notifications are sent to the parent at once, and its handler may destroy the control, so code
// that goes on after one checks ZkWin(h) again. Window scroll bars keep a ZkScrollState in the
// window and the scroll bar control keeps one in its own data; both go through ApplyScrollInfo and
// ClampScroll.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

void ZkEnsureSystemClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a nested call made while they run returns at once.
  done = true;
  // The last argument is a factory for the matching C++ control object; the dialog and AFX window
  // classes pass none.
  ZkRegisterSystemClass(L"#32770", ZkDefDlgProc, CS_DBLCLKS | CS_SAVEBITS, nullptr);
  ZkRegisterSystemClass(AFX_WND, DefWindowProcW, CS_DBLCLKS, nullptr);
  ZkRegisterSystemClass(AFX_WNDFRAMEORVIEW, DefWindowProcW, CS_DBLCLKS, nullptr);
  ZkRegisterSystemClass(AFX_WNDCONTROLBAR, DefWindowProcW, CS_DBLCLKS, nullptr);
  ZkRegisterSystemClass(AFX_WNDMDIFRAME, DefWindowProcW, CS_DBLCLKS, nullptr);
  ZkRegisterSystemClass(L"Static", ZkStaticProc, CS_DBLCLKS | CS_PARENTDC, [] { return (CWnd*)new CStatic(); });
  ZkRegisterSystemClass(L"Button", ZkButtonProc, CS_DBLCLKS | CS_PARENTDC, [] { return (CWnd*)new CButton(); });
  ZkRegisterSystemClass(L"Edit", ZkEditProc, CS_DBLCLKS, [] { return (CWnd*)new CEdit(); });
  ZkRegisterSystemClass(L"ScrollBar", ZkScrollBarProc, CS_DBLCLKS, [] { return (CWnd*)new CScrollBar(); });
  ZkRegisterSystemClass(L"ListBox", ZkListBoxProc, CS_DBLCLKS, [] { return (CWnd*)new CListBox(); });
  ZkRegisterSystemClass(L"ComboBox", ZkComboProc, CS_DBLCLKS, [] { return (CWnd*)new CComboBox(); });
}

// --- static -----------------------------------------------------------------------------------
namespace {
struct StaticData : ZkCtlData {
  HANDLE image = nullptr;
};
}  // namespace

LRESULT ZkStaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  StaticData* d = ZkData<StaticData>(h);
  switch (msg) {
    case STM_SETIMAGE: case STM_SETICON: {
      HANDLE old = d->image;
      // STM_SETICON carries the handle in wp, STM_SETIMAGE in lp with the image kind in wp. One
      // slot serves every kind, so an icon replaces a bitmap. The old handle goes back to the
      // caller and is not deleted here.
      d->image = msg == STM_SETICON ? (HANDLE)wp : (HANDLE)lp;
      InvalidateRect(h, nullptr, TRUE);
      return (LRESULT)old;
    }
    case STM_GETIMAGE: case STM_GETICON:
      return (LRESULT)d->image;
    case WM_LBUTTONDOWN:
      if (w->style & SS_NOTIFY) ZkNotifyParent(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w->style & SS_NOTIFY) ZkNotifyParent(h, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (w->style & SS_NOTIFY) ZkNotifyParent(h, wp ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse passes through to the window beneath, so the click cases above
      // matter only for notifying statics.
      return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETTEXT:
      DefWindowProcW(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- button -------------------------------------------------------------------------------------
namespace {
// check holds 0, 1 or, for the three-state types, 2. pushed is true between a press and its
// release, and a click is reported only if it is still set at the release.
struct ButtonData : ZkCtlData {
  int check = 0;
  bool pushed = false;
  bool focus = false;
  HANDLE image = nullptr;
};

// The button type is a value in the low style bits, not a set of flags, so it has to be masked out
// and compared as a whole.
DWORD BType(ZkWindow* w) { return w->style & BS_TYPEMASK; }
bool IsCheckType(DWORD t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
         t == BS_AUTORADIOBUTTON;
}

// Unchecks the other automatic radio buttons of h's group.
void UncheckGroup(HWND h) {
  ZkWindow* w = ZkWin(h);
  ZkWindow* p = w ? ZkWin(w->parent) : nullptr;
  if (!p) return;
  auto& v = p->children;
  auto it = std::find(v.begin(), v.end(), h);
  if (it == v.end()) return;
  // The group runs from the nearest WS_GROUP sibling at or before h up to, but not including, the
  // next one. With children A(group), B, C, D(group), E and h = C, i is 2, first becomes 0 and
  // last 3, so A and B are considered and D and E are left alone.
  int i = (int)(it - v.begin());
  int first = i;
  while (first > 0 && !(ZkWin(v[first])->style & WS_GROUP)) --first;
  int last = i + 1;
  while (last < (int)v.size() && !(ZkWin(v[last])->style & WS_GROUP)) ++last;
  for (int k = first; k < last; ++k) {
    if (v[k] == h) continue;
    ZkWindow* o = ZkWin(v[k]);
    // The class is checked before the type, because the same low style bits mean something else in
    // other window classes. Manual radio buttons are left to their owner.
    if (o && o->cls && ZkCompareNoCaseW(o->cls->name, L"Button") == 0 && BType(o) == BS_AUTORADIOBUTTON)
      ZkSend(v[k], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Applies the automatic state change first and notifies last, so a parent that handles BN_CLICKED
// already reads the new check. Types that are not automatic only notify.
void ButtonClicked(HWND h) {
  ZkWindow* w = ZkWin(h);
  ButtonData* d = ZkData<ButtonData>(h);
  switch (BType(w)) {
    case BS_AUTOCHECKBOX: ZkSend(h, BM_SETCHECK, d->check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Cycles unchecked, checked, indeterminate: 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: ZkSend(h, BM_SETCHECK, (d->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      ZkSend(h, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroup(h);
      break;
  }
  // The messages above can run code that destroys the button, hence the second lookup.
  if (ZkWin(h)) ZkNotifyParent(h, BN_CLICKED);
}
}  // namespace

namespace {
// The focus of an owner-drawn button came or went: its owner draws that on
// the button's window DC (ODA_FOCUS), as the button control does on Windows.
void OwnerDrawsFocus(HWND h) {
  HWND owner = GetParent(h);
  // Nothing is drawn for a hidden button or one without a parent to ask.
  if (!owner || !IsWindowVisible(h)) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  RECT rc;
  GetClientRect(h, &rc);
  // Gathers what the owner needs to draw from: focus, disabled and pushed. The pushed bit is asked
  // for by message, so a subclass that answers BM_GETSTATE has its say.
  const UINT state = ZkOwnerFocusState(h, GetFocus() == h) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED) |
                     ((SendMessageW(h, BM_GETSTATE, 0, 0) & BST_PUSHED) ? ODS_SELECTED : 0);
  DRAWITEMSTRUCT dis{ODT_BUTTON, (UINT)GetDlgCtrlID(h), 0, ODA_FOCUS, state, h, dc, rc, 0};
  // Sent, not posted: dis lives on this stack and the DC is released right after the owner
  // returns.
  SendMessageW(owner, WM_DRAWITEM, (WPARAM)dis.CtlID, (LPARAM)&dis);
  ReleaseDC(h, dc);
}
}  // namespace

LRESULT ZkButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  ButtonData* d = ZkData<ButtonData>(h);
  DWORD type = BType(w);
  switch (msg) {
    case WM_GETDLGCODE:
      switch (type) {
        // The dialog code tells the dialog which buttons can take or lose the default mark and
        // which belong to radio navigation; a group box reports itself as a static.
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: case BS_OWNERDRAW: case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
      }
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      // A group box surrounds other controls, so it must let the mouse through to them.
      return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      SetFocus(h);
      // Set after SetFocus, so focus handlers run before the press begins. The capture then brings
      // the release here even if the pointer leaves the button.
      d->pushed = true;
      SetCapture(h);
      if (msg == WM_LBUTTONDBLCLK &&
          (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || type == BS_OWNERDRAW || (w->style & BS_NOTIFY)))
        ZkNotifyParent(h, BN_DOUBLECLICKED);
      return 0;
    case WM_LBUTTONUP: {
      // Remembered before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED,
      // which clears pushed.
      bool was = d->pushed;
      d->pushed = false;
      if (GetCapture() == h) ReleaseCapture();
      RECT c = ZkClientRect(w);
      int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
      // A click counts only if the press began here and the release lies inside the client area;
      // dragging off the button cancels it.
      if (was && x >= 0 && y >= 0 && x < c.right && y < c.bottom) ButtonClicked(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      d->pushed = false;
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) d->pushed = true;
      return 0;
    case WM_KEYUP:
      // The space bar clicks on release, and only if the press was seen here and not cancelled
      // since, for example by losing the focus.
      if (wp == VK_SPACE && d->pushed) {
        d->pushed = false;
        ButtonClicked(h);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case BM_CLICK:
      // Both the button and its chain of parents must be enabled, since sent messages would
      // otherwise reach a disabled button.
      if (!IsWindowEnabled(h) || !ZkEnabledTree(h)) return 0;
      // Plays a full press and release at point (0,0), so focus, capture and notifications follow
      // the same path as a real click. The press may destroy the button, which is why the release
      // is guarded.
      ZkSend(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      if (ZkWin(h)) ZkSend(h, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETCHECK:
      return IsCheckType(type) ? d->check : 0;
    case BM_SETCHECK:
      if (!IsCheckType(type)) return 0;
      d->check = (int)wp;
      // Two-state types have no indeterminate value, so 2 becomes 1.
      if (type != BS_3STATE && type != BS_AUTO3STATE && d->check > 1) d->check = 1;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        // the checked radio button is the group's tab stop
        if (d->check) w->style |= WS_TABSTOP;
        else w->style &= ~WS_TABSTOP;
      }
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case BM_GETSTATE:
      // Check, pushed and focus occupy separate bits. The focus bit comes from GetFocus rather
      // than from d->focus.
      return d->check | (d->pushed ? BST_PUSHED : 0) | (GetFocus() == h ? BST_FOCUS : 0);
    case BM_SETSTATE:
      d->pushed = wp != 0;
      return 0;
    case BM_SETSTYLE:
      // Only the low word, which holds the button's own styles, is replaced; the WS_ bits above it
      // stay.
      w->style = (w->style & ~0xFFFF) | (DWORD)(wp & 0xFFFF);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = d->image;
      d->image = (HANDLE)lp;
      return (LRESULT)old;
    }
    case BM_GETIMAGE:
      return (LRESULT)d->image;
    case WM_SETFOCUS:
      d->focus = true;
      // the focus mark comes with the focus; an owner-drawn button's owner
      // is asked to draw the focus alone, the rest of its picture untouched
      if ((w->style & BS_TYPEMASK) != BS_OWNERDRAW) InvalidateRect(h, nullptr, TRUE);
      else OwnerDrawsFocus(h);
      if (w->style & BS_NOTIFY) ZkNotifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_UPDATEUISTATE:
      // the focus mark shown or hidden: its owner draws it as when the focus came
      if ((w->style & BS_TYPEMASK) != BS_OWNERDRAW) break;
      // The owner is asked to redraw only if the cue state changed and this button has the focus,
      // since otherwise no mark is on show.
      if (ZkUpdateUiState(h, wp) && GetFocus() == h) OwnerDrawsFocus(h);
      return 0;
    case WM_KILLFOCUS:
      d->focus = false;
      // Drops a half-finished press, so a space bar released after the focus has moved does not
      // click.
      d->pushed = false;
      if ((w->style & BS_TYPEMASK) != BS_OWNERDRAW) InvalidateRect(h, nullptr, TRUE);
      else OwnerDrawsFocus(h);
      if (w->style & BS_NOTIFY) ZkNotifyParent(h, BN_KILLFOCUS);
      return 0;
    case WM_SETTEXT:
      DefWindowProcW(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- edit -----------------------------------------------------------------------------------------
// Text goes through the process's clipboard, so every edit shares it.
std::wstring ZkClipText(HWND h) {
  std::wstring s;
  if (!OpenClipboard(h)) return s;
  if (HANDLE m = GetClipboardData(CF_UNICODETEXT)) {
    const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(m));
    // The block may be larger than its text and need not be terminated, so the scan stops at a
    // null character or at the block's size, whichever comes first.
    const size_t cap = GlobalSize(m) / sizeof(wchar_t);
    size_t n = 0;
    while (p && n < cap && p[n]) n++;
    if (p) s.assign(p, n);
    GlobalUnlock(m);
  }
  CloseClipboard();
  return s;
}

void ZkSetClipText(HWND h, const std::wstring& s) {
  if (!OpenClipboard(h)) return;
  // Emptying the clipboard also makes this process its owner, which has to happen before data is
  // set.
  EmptyClipboard();
  if (HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t))) {
    std::memcpy(GlobalLock(m), s.c_str(), (s.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(m);
    // On success the clipboard owns the block and it must not be freed here; on failure it is
    // still ours.
    if (!SetClipboardData(CF_UNICODETEXT, m)) GlobalFree(m);
  }
  CloseClipboard();
}

namespace {
struct EditData : ZkCtlData {
  std::wstring* text = nullptr;  // the window's own text
  // Character positions in the text. caret is the end that moves and anchor the end that stays, so
  // either may be the larger; equal values mean no selection.
  int anchor = 0, caret = 0;
  UINT limit = 32767;
  bool modified = false;
  // undoText and undoSel mean something only while this is true. There is a single undo level,
  // holding the whole text.
  bool canUndo = false;
  std::wstring undoText;
  int undoSel = 0;
  wchar_t password = 0;
  int marginL = 0, marginR = 0;
  int firstLine = 0, scrollX = 0;  // what is scrolled out of view above and to the left
  bool dragging = false;
  int selMin() const { return std::min(anchor, caret); }
  int selMax() const { return std::max(anchor, caret); }
};

// Points text at the window's own string on every call, so the edit keeps no second copy. The
// window must exist, because the lookup is used unchecked.
EditData* Ed(HWND h) {
  EditData* d = ZkData<EditData>(h);
  d->text = &ZkWin(h)->text;
  return d;
}

// The parent may destroy the edit while handling EN_UPDATE, so EN_CHANGE goes out only if the
// window is still there.
void EditChanged(HWND h) {
  ZkNotifyParent(h, EN_UPDATE);
  if (ZkWin(h)) ZkNotifyParent(h, EN_CHANGE);
}

void EditCaretMoved(HWND h);

// Replaces the selection by s as the user would; false when nothing fits.
bool EditReplace(HWND h, std::wstring s, bool user, bool undoable) {
  ZkWindow* w = ZkWin(h);
  EditData* d = Ed(h);
  // A single-line edit keeps only what precedes the first line break: "ab\r\ncd" inserts "ab".
  if (!(w->style & ES_MULTILINE)) {
    auto nl = s.find_first_of(L"\r\n");
    if (nl != std::wstring::npos) s.erase(nl);
  }
  if (w->style & ES_UPPERCASE) for (auto& c : s) c = (wchar_t)towupper(c);
  if (w->style & ES_LOWERCASE) for (auto& c : s) c = (wchar_t)towlower(c);
  int a = d->selMin(), b = d->selMax();
  // The selected characters are about to go, so they count as free room: with limit 10, 8
  // characters and 3 of them selected, 10 - 5 = 5 may be inserted. The inner min gives 0 instead
  // of wrapping around when the text already exceeds the limit, as WM_SETTEXT allows.
  size_t room = d->limit - std::min<size_t>(d->limit, d->text->size() - (size_t)(b - a));
  bool truncated = false;
  if (s.size() > room) {
    s.resize(room);
    truncated = true;
  }
  // The parent hears of the cut before the part that fits goes in, and may destroy the window in
  // its handler.
  if (truncated) ZkNotifyParent(h, EN_MAXTEXT);
  if (!ZkWin(h)) return false;
  // With nothing to insert and nothing selected there is no change, so the modified flag, the undo
  // text and the notifications are all left alone.
  if (s.empty() && a == b) return !truncated;
  if (undoable || user) {
    // Saved before the replacement. undoSel is the start of the replaced range, where the caret
    // goes after an undo.
    d->undoText = *d->text;
    d->undoSel = a;
    d->canUndo = true;
  } else {
    d->canUndo = false;  // a replacement that cannot be undone empties the undo buffer
  }
  d->text->replace((size_t)a, (size_t)(b - a), s);
  // The selection collapses behind the inserted text.
  d->anchor = d->caret = a + (int)s.size();
  d->modified = true;
  // Scroll and caret are settled before the parent is told, so its handler sees a finished edit
  // and may also destroy it.
  EditCaretMoved(h);
  EditChanged(h);
  return true;
}

int LineStart(const std::wstring& t, int line) {
  int l = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (l == line) return (int)i;
    if (t[i] == L'\n') ++l;
  }
  return l == line ? (int)t.size() : -1;
}

// Counts the line feeds before pos, so a position between \r and \n still belongs to the line they
// end. A pos past the end gives the last line.
int LineOf(const std::wstring& t, int pos) {
  int l = 0;
  for (int i = 0; i < pos && i < (int)t.size(); ++i)
    if (t[i] == L'\n') ++l;
  return l;
}

// Stops at either break character, so the length leaves out the \r\n.
int LineLen(const std::wstring& t, int start) {
  int e = start;
  while (e < (int)t.size() && t[e] != L'\r' && t[e] != L'\n') ++e;
  return e - start;
}

// The edit's text measured in its own font, as it is painted: the caret,
// clicks and the selection all go by these widths.
class EditMeasure {
 public:
  explicit EditMeasure(ZkWindow* w) : dc_(CreateCompatibleDC(nullptr)) {
    // Falls back to the stock GUI font when the window has none. The font is selected into a
    // memory DC, so measuring needs no window DC.
    old_ = SelectObject(dc_, w->font ? (HGDIOBJ)w->font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    // At least 1, because callers divide by the line height.
    lineH = std::max<int>(1, tm.tmHeight);
  }
  ~EditMeasure() {
    // The font must be deselected before the DC goes; it belongs to the window or the system and
    // is not deleted.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  int Width(const std::wstring& s, int from, int n) {
    if (n <= 0) return 0;
    SIZE sz{0, 0};
    GetTextExtentPoint32W(dc_, s.c_str() + from, n, &sz);
    return sz.cx;
  }
  int lineH = 1;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// What the edit shows: its text, or as many password characters.
std::wstring Shown(ZkWindow* w, const EditData* d) {
  // One mask character stands for each real one, so positions in the shown text match those in the
  // real text, while widths are those of the mask.
  if ((w->style & ES_PASSWORD) && d->password) return std::wstring(w->text.size(), d->password);
  return w->text;
}

// An unset margin still leaves one pixel free on the left.
int LeftMargin(const EditData* d) { return d->marginL ? d->marginL : 1; }

// Where a line's first character stands, in client coordinates.
POINT LineOrigin(ZkWindow* w, EditData* d, EditMeasure& m, const std::wstring& t, int start, int line) {
  RECT cr = ZkClientRect(w);
  int x = LeftMargin(d) - d->scrollX;
  // Centred and right-aligned lines are placed by their own width and ignore scrollX, which
  // EditCaretMoved keeps at 0 for them.
  if (w->style & (ES_CENTER | ES_RIGHT)) {
    int lw = m.Width(t, start, LineLen(t, start));
    x = (w->style & ES_RIGHT) ? cr.right - lw - LeftMargin(d) : (cr.right - lw) / 2;
  }
  bool multi = (w->style & ES_MULTILINE) != 0;
  // Multi-line text starts at the top, offset by the lines scrolled away. A single line is centred
  // vertically: a client height of 23 and a line height of 16 put it at 3.
  int y = multi ? (line - d->firstLine) * m.lineH : std::max(0, (int)(cr.bottom - m.lineH) / 2);
  return POINT{x, y};
}

POINT EditPosOf(HWND h, int pos) {
  ZkWindow* w = ZkWin(h);
  EditData* d = Ed(h);
  std::wstring t = Shown(w, d);
  // Clamped, so a position past the end gives the point behind the last character.
  pos = std::max(0, std::min(pos, (int)t.size()));
  bool multi = (w->style & ES_MULTILINE) != 0;
  int line = multi ? LineOf(t, pos) : 0;
  int start = multi ? LineStart(t, line) : 0;
  EditMeasure m(w);
  POINT o = LineOrigin(w, d, m, t, start, line);
  // a position inside a line break stands at the line's end
  int col = std::min(pos - start, LineLen(t, start));
  o.x += m.Width(t, start, col);
  return o;
}

// The character boundary nearest a point: widths grow with the prefix, so
// halving finds it without measuring every prefix of a long line.
int EditCharAt(HWND h, int px, int py) {
  ZkWindow* w = ZkWin(h);
  EditData* d = Ed(h);
  std::wstring t = Shown(w, d);
  bool multi = (w->style & ES_MULTILINE) != 0;
  EditMeasure m(w);
  int line = 0, start = 0;
  if (multi) {
    int last = LineOf(t, (int)t.size());
    // A point above the client area selects the line before the first visible one, and dragging
    // there scrolls up a line at a time through EditCaretMoved. The result is kept within the
    // existing lines.
    line = std::max(0, std::min(last, d->firstLine + (py >= 0 ? py / m.lineH : -1)));
    start = LineStart(t, line);
  }
  int n = LineLen(t, start);
  int x = px - LineOrigin(w, d, m, t, start, line).x;
  int lo = 0, hi = n;  // first prefix at least as wide as x
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (m.Width(t, start, mid) < x) lo = mid + 1;
    else hi = mid;
  }
  // lo is the first boundary at or beyond x; the one before it wins if it is closer. With
  // boundaries at 10 and 18, x = 13 gives 10, as 3 < 5, and x = 14 is a tie that stays at 18.
  if (lo > 0 && x - m.Width(t, start, lo - 1) < m.Width(t, start, lo) - x) --lo;
  return start + lo;
}

// After the caret or the text moved: the caret's line and column scrolled
// into view, the desktop's caret put there, and the edit painted again.
void EditCaretMoved(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  EditData* d = Ed(h);
  std::wstring t = Shown(w, d);
  // The text may have become shorter since the positions were set, so both ends are brought back
  // into range before they are used.
  d->caret = std::max(0, std::min(d->caret, (int)t.size()));
  d->anchor = std::max(0, std::min(d->anchor, (int)t.size()));
  bool multi = (w->style & ES_MULTILINE) != 0;
  RECT cr = ZkClientRect(w);
  EditMeasure m(w);
  int line = multi ? LineOf(t, d->caret) : 0;
  if (multi) {
    int rows = std::max<int>(1, (cr.bottom - cr.top) / m.lineH);
    if (line < d->firstLine) d->firstLine = line;
    else if (line >= d->firstLine + rows) d->firstLine = line - rows + 1;
  }
  if ((w->style & ES_AUTOHSCROLL) && !(w->style & (ES_CENTER | ES_RIGHT))) {
    int start = multi ? LineStart(t, line) : 0;
    // Width of the text left of the caret, measured from the line start without any scrolling.
    int at = m.Width(t, start, std::min(d->caret - start, LineLen(t, start)));
    int room = std::max(1, (int)cr.right - LeftMargin(d) - std::max(1, d->marginR) - 1);
    // Scrolls a third of the width further than needed, so the view does not move with every
    // character. With room 90 and the caret at 200, scrollX becomes 200 - 90 + 30 = 140 and the
    // caret stands 60 pixels in.
    if (at < d->scrollX) d->scrollX = std::max(0, at - room / 3);
    else if (at > d->scrollX + room) d->scrollX = at - room + room / 3;
  } else {
    d->scrollX = 0;
  }
  // The caret belongs to the window with the focus; moving it from another edit would misplace
  // that window's caret.
  if (GetFocus() == h) {
    POINT p = EditPosOf(h, d->caret);
    SetCaretPos(p.x, p.y);
  }
  InvalidateRect(h, nullptr, TRUE);
}
}  // namespace

// Text changes by the user, by paste and by EM_REPLACESEL go through EditReplace, which applies
// limit, case and undo; WM_SETTEXT and undo write the text directly. t refers to the window's live
// string, but len is its length on entry and is not updated by a change made in between.
LRESULT ZkEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  EditData* d = Ed(h);
  std::wstring& t = *d->text;
  int len = (int)t.size();
  bool multi = (w->style & ES_MULTILINE) != 0;
  switch (msg) {
    case WM_NCCREATE:
      // Set at creation because it depends on the style. EM_LIMITTEXT can change it later.
      if (multi) d->limit = 0xFFFFFFFF;
      else d->limit = 32767;
      if (w->style & ES_PASSWORD) d->password = L'*';
      return TRUE;
    case WM_SETTEXT:
      // Replaces the text without applying the limit. Selection, scrolling, the modified flag and
      // undo start afresh, and the parent still gets EN_UPDATE and EN_CHANGE.
      t = lp ? (const wchar_t*)lp : L"";
      if (!multi) {
        auto nl = t.find_first_of(L"\r\n");
        if (nl != std::wstring::npos) t.erase(nl);
      }
      d->anchor = d->caret = 0;
      d->firstLine = d->scrollX = 0;
      d->modified = false;
      d->canUndo = false;
      EditCaretMoved(h);
      EditChanged(h);
      return TRUE;
    case WM_GETDLGCODE: {
      LRESULT r = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      MSG* m = (MSG*)lp;
      // Return is claimed only by a multi-line edit with ES_WANTRETURN; otherwise the dialog may
      // use it for its default button. lp is null when the query is not about a particular
      // message.
      if (multi && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (w->style & ES_WANTRETURN))
        r |= DLGC_WANTALLKEYS;
      return r;
    }
    case WM_CHAR: {
      wchar_t c = (wchar_t)wp;
      // Ctrl with a letter arrives as that letter's place in the alphabet: C is 3, V 22, X 24 and
      // Z 26. These come before the read-only test, so copying works there too; paste and the
      // clearing half of cut test for it themselves.
      if (c == 3) return ZkSend(h, WM_COPY, 0, 0);
      if (c == 22) return ZkSend(h, WM_PASTE, 0, 0);
      if (c == 24) return ZkSend(h, WM_CUT, 0, 0);
      if (c == 26) return ZkSend(h, WM_UNDO, 0, 0);
      if (c == 1) {  // Ctrl+A
        d->anchor = 0;
        d->caret = len;
        EditCaretMoved(h);
        return 0;
      }
      if (w->style & ES_READONLY) {
        MessageBeep(0);
        return 0;
      }
      if (c == 8) {
        // Without a selection, Backspace first selects the character before the caret, so one
        // deletion path serves both cases. At the start of the text nothing is selected and
        // nothing happens.
        if (d->anchor == d->caret && d->caret > 0) d->anchor = d->caret - 1;
        if (d->anchor != d->caret) EditReplace(h, L"", true, true);
        return 0;
      }
      if (c == L'\r') {
        if (multi) EditReplace(h, L"\r\n", true, true);
        return 0;
      }
      // Other control characters are dropped; a tab is kept in a multi-line edit only.
      if (c < 32 && !(c == L'\t' && multi)) return 0;
      if ((w->style & ES_NUMBER) && !(c >= L'0' && c <= L'9')) {
        MessageBeep(0);  // the control refuses anything but digits
        return 0;
      }
      EditReplace(h, std::wstring(1, c), true, true);
      return 0;
    }
    case WM_KEYDOWN: {
      bool shift = GetKeyState(VK_SHIFT) < 0;
      int nc = d->caret;
      switch (wp) {
        case VK_LEFT: nc = std::max(0, d->caret - 1); break;
        case VK_RIGHT: nc = std::min(len, d->caret + 1); break;
        case VK_HOME: nc = multi ? LineStart(t, LineOf(t, d->caret)) : 0; break;
        case VK_END: nc = multi ? LineStart(t, LineOf(t, d->caret)) + LineLen(t, LineStart(t, LineOf(t, d->caret))) : len; break;
        case VK_UP: case VK_DOWN: {
          if (!multi) return 0;
          int line = LineOf(t, d->caret);
          int col = d->caret - LineStart(t, line);
          int target = line + (wp == VK_UP ? -1 : 1);
          // Going above the first line or below the last yields -1 and leaves the caret where it
          // is.
          int s = target < 0 ? -1 : LineStart(t, target);
          if (s < 0) return 0;
          // The column is kept by character count and cut to the target line's length.
          nc = s + std::min(col, LineLen(t, s));
          break;
        }
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          if (d->anchor == d->caret && d->caret < len) d->caret = d->caret + 1;
          if (d->anchor != d->caret) EditReplace(h, L"", true, true);
          return 0;
        default:
          return 0;
      }
      d->caret = nc;
      // With Shift held the anchor stays put and the selection grows or shrinks; otherwise it
      // collapses to the caret.
      if (!shift) d->anchor = nc;
      EditCaretMoved(h);
      return 0;
    }
    case EM_GETSEL:
      if (wp) *(DWORD*)wp = (DWORD)d->selMin();
      if (lp) *(DWORD*)lp = (DWORD)d->selMax();
      // The packed result has 16 bits for each end, so larger positions are capped at 65535. The
      // two pointers receive the full values.
      return MAKELONG(std::min(d->selMin(), 0xFFFF), std::min(d->selMax(), 0xFFFF));
    case EM_SETSEL: {
      int a = (int)(INT_PTR)wp, b = (int)(INT_PTR)lp;
      // A negative start drops the selection and leaves the caret in place.
      if (a < 0) {  // no selection
        d->anchor = d->caret;
        return 0;
      }
      // A negative end means the end of the text, so (0, -1) selects everything.
      if (b < 0 || b > len) b = len;
      if (a > len) a = len;
      d->anchor = a;
      d->caret = b;
      EditCaretMoved(h);
      return 0;
    }
    case EM_REPLACESEL: {
      std::wstring s = lp ? (const wchar_t*)lp : L"";
      // Passes user as false, so wp alone decides whether the change can be undone; if not, any
      // earlier undo is discarded.
      EditReplace(h, s, false, wp != 0);
      return 0;
    }
    case EM_LIMITTEXT:
      // Zero asks for the largest limit the kind of edit allows.
      d->limit = wp ? (UINT)wp : (multi ? 0xFFFFFFFF : 0x7FFFFFFE);
      return 0;
    case EM_GETLIMITTEXT:
      return d->limit;
    case EM_GETMODIFY:
      return d->modified;
    case EM_SETMODIFY:
      d->modified = wp != 0;
      return 0;
    case EM_CANUNDO:
      return d->canUndo;
    case EM_EMPTYUNDOBUFFER:
      d->canUndo = false;
      return 0;
    case EM_UNDO: case WM_UNDO: {
      if (!d->canUndo) return FALSE;
      // Swaps the current text with the saved one and leaves canUndo set, so a second undo brings
      // the change back.
      std::wstring cur = t;
      t = d->undoText;
      d->undoText = cur;
      d->anchor = d->caret = std::min(d->undoSel, (int)t.size());
      d->modified = true;
      EditCaretMoved(h);
      EditChanged(h);
      return TRUE;
    }
    case EM_SETREADONLY:
      if (wp) w->style |= ES_READONLY;
      else w->style &= ~ES_READONLY;
      return TRUE;
    case EM_SETPASSWORDCHAR:
      d->password = (wchar_t)wp;
      if (wp) w->style |= ES_PASSWORD;
      else w->style &= ~ES_PASSWORD;
      return 0;
    case EM_GETPASSWORDCHAR:
      return d->password;
    case EM_GETLINECOUNT: {
      if (!multi) return 1;
      return LineOf(t, len) + 1;
    }
    case EM_LINEINDEX: {
      int line = (int)(INT_PTR)wp;
      // A negative line asks for the line that holds the caret.
      if (line < 0) line = LineOf(t, d->caret);
      return multi ? LineStart(t, line) : (line == 0 ? 0 : -1);
    }
    case EM_LINELENGTH: {
      int pos = (int)(INT_PTR)wp;
      if (pos < 0) return d->selMax() - d->selMin() == 0 ? LineLen(t, LineStart(t, LineOf(t, d->caret))) : 0;
      return LineLen(t, multi ? LineStart(t, LineOf(t, pos)) : 0);
    }
    case EM_LINEFROMCHAR: {
      int pos = (int)(INT_PTR)wp;
      if (pos < 0) pos = d->selMin();
      return multi ? LineOf(t, pos) : 0;
    }
    case EM_GETLINE: {
      int s = multi ? LineStart(t, (int)wp) : (wp == 0 ? 0 : -1);
      if (s < 0 || !lp) return 0;
      // The caller stores the buffer's capacity in its first word, which must be read before the
      // copy overwrites it. No terminator is written; the returned count is the only length.
      WORD cap = *(WORD*)lp;
      int n = std::min<int>(LineLen(t, s), cap);
      wmemcpy((wchar_t*)lp, t.c_str() + s, (size_t)n);
      return n;
    }
    case EM_GETFIRSTVISIBLELINE:
      return multi ? d->firstLine : 0;
    case EM_LINESCROLL:
      // lp is a number of lines, added to the present first line and kept between 0 and the last
      // line.
      if (multi) d->firstLine = std::max(0, std::min(LineOf(t, len), d->firstLine + (int)lp));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case EM_SCROLLCARET:
      EditCaretMoved(h);
      return TRUE;
    case EM_SETMARGINS:
      // Bit 1 of wp selects the left margin and bit 2 the right, so either can be set alone.
      if (wp & 1) d->marginL = LOWORD(lp);
      if (wp & 2) d->marginR = HIWORD(lp);
      return 0;
    case EM_GETMARGINS:
      return MAKELONG(d->marginL, d->marginR);
    case EM_GETRECT:
      if (lp) *(RECT*)lp = ZkClientRect(w);
      return 0;
    case EM_SETRECT: case EM_SETTABSTOPS:
      return TRUE;
    case EM_POSFROMCHAR: {
      POINT p = EditPosOf(h, (int)wp);
      // Both coordinates are packed as signed 16-bit values, since a character scrolled out of
      // view has negative ones; CEdit::PosFromChar casts back to short to restore the sign.
      return MAKELONG((WORD)(short)p.x, (WORD)(short)p.y);
    }
    case EM_CHARFROMPOS: {
      int pos = EditCharAt(h, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return MAKELONG((WORD)pos, (WORD)(multi ? LineOf(t, pos) : 0));
    }
    case WM_CLEAR:
      if (!(w->style & ES_READONLY) && d->anchor != d->caret) EditReplace(h, L"", true, true);
      return 0;
    case WM_COPY:
      // The text behind a password edit's mask must not reach the clipboard.
      if (d->anchor != d->caret && !(w->style & ES_PASSWORD))
        ZkSetClipText(h, t.substr((size_t)d->selMin(), (size_t)(d->selMax() - d->selMin())));
      return 0;
    case WM_CUT:
      // The copy has to come first, while the selection still exists. In a read-only edit WM_CLEAR
      // does nothing, so a cut only copies.
      ZkSend(h, WM_COPY, 0, 0);
      ZkSend(h, WM_CLEAR, 0, 0);
      return 0;
    case WM_PASTE:
      if (!(w->style & ES_READONLY)) {
        std::wstring s = ZkClipText(h);
        // A paste holding a single non-digit is refused whole, rather than filtered.
        if ((w->style & ES_NUMBER) && s.find_first_not_of(L"0123456789") != std::wstring::npos) {
          MessageBeep(0);
          return 0;
        }
        EditReplace(h, s, true, true);
      }
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      // Moving the focus runs handlers in other windows, which may destroy this one.
      if (!ZkWin(h)) return 0;
      int pos = EditCharAt(h, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      if (msg == WM_LBUTTONDBLCLK) {
        // Widens the click to the run of characters without white space around it: in "foo bar",
        // position 5 gives 4 to 7.
        int a = pos, b = pos;
        while (a > 0 && !iswspace(t[a - 1])) --a;
        while (b < len && !iswspace(t[b])) ++b;
        d->anchor = a;
        d->caret = b;
      } else {
        d->caret = pos;
        if (GetKeyState(VK_SHIFT) >= 0) d->anchor = pos;
        // a press and drag selects what the pointer passes over
        d->dragging = true;
        SetCapture(h);
      }
      EditCaretMoved(h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (d->dragging && (wp & MK_LBUTTON)) {
        // Only the caret follows the pointer; the anchor stays where the button went down.
        d->caret = EditCharAt(h, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        EditCaretMoved(h);
      }
      return 0;
    case WM_LBUTTONUP:
      if (d->dragging) {
        // Cleared before the capture is released, which itself sends WM_CAPTURECHANGED back here.
        d->dragging = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      d->dragging = false;
      return 0;
    case WM_CONTEXTMENU:
      return 0;  // the edit's own menu (undo, cut, copy …) has no one to show it
    case WM_SETFOCUS: {
      EditMeasure m(w);
      // The caret must exist before EditCaretMoved can place it, and is shown only once in
      // position, as a new caret starts hidden.
      CreateCaret(h, nullptr, 1, m.lineH);
      EditCaretMoved(h);
      ShowCaret(h);
      ZkNotifyParent(h, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      DestroyCaret();
      InvalidateRect(h, nullptr, TRUE);  // the selection hides with the focus
      ZkNotifyParent(h, EN_KILLFOCUS);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Edit procedure for in-place labels: Return and loss of focus accept, Escape cancels. If endEdit
// takes the focus away from the edit, the WM_KILLFOCUS branch calls it again, so endEdit has to
// cope with a second call.
LRESULT ZkLabelEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp, void (*endEdit)(HWND owner, bool cancel)) {
  HWND owner = GetParent(e);
  if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
    endEdit(owner, wp == VK_ESCAPE);
    return 0;
  }
  // The key press was handled above, but its character may still arrive and would go to the text
  // or beep.
  if (msg == WM_CHAR && (wp == L'\r' || wp == 27)) return 0;
  if (msg == WM_KILLFOCUS) {
    // The edit finishes its own focus handling first, because endEdit may destroy it. The owner
    // may be gone by then, hence the check.
    LRESULT r = ZkEditProc(e, msg, wp, lp);
    if (ZkWin(owner)) endEdit(owner, false);
    return r;
  }
  return ZkEditProc(e, msg, wp, lp);
}

HWND ZkMakeLabelEdit(HWND owner, RECT r, const std::wstring& text, WNDPROC proc) {
  HWND e = CreateWindowExW(0, L"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                           std::max<int>(r.right - r.left, 60), r.bottom - r.top, owner, (HMENU)1, nullptr, nullptr);
  // Installed after creation, so the messages sent during creation still reach the standard edit
  // procedure. A null proc is not expected.
  if (e) SetWindowLongPtrW(e, GWLP_WNDPROC, (LONG_PTR)proc);
  return e;
}

LRESULT ZkItemViewMessage(HWND h, UINT msg) {
  if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) {
    // no
    InvalidateRect(h, nullptr, TRUE);  // the focused item's mark follows the focus
    NMHDR nm{};
    ZkNotify(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &nm);
  }
  return 0;
}

void ZkAskContextMenu(HWND h, POINT pt) {
  // WM_CONTEXTMENU carries screen coordinates, while pt arrives in client ones.
  ClientToScreen(h, &pt);
  ZkSend(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM(pt.x, pt.y));
}

LRESULT ZkSwapImageList(HIMAGELIST images[3], WPARAM wp, LPARAM lp) {
  // wp indexes the three-element array; as it is unsigned, this one test also rejects negative
  // values. The replaced list goes back to the caller, which keeps charge of it.
  if (wp > 2) return 0;
  HIMAGELIST old = images[wp];
  images[wp] = (HIMAGELIST)lp;
  return (LRESULT)old;
}

// --- window scroll bars ----------------------------------------------------------------------------
static int ClampScroll(ZkScrollState& s) {
  int maxPos = s.nMax - std::max<int>((int)s.nPage - 1, 0);
  if (s.nPos > maxPos) s.nPos = maxPos;
  if (s.nPos < s.nMin) s.nPos = s.nMin;
  return s.nPos;
}

static void ApplyScrollInfo(ZkScrollState& s, LPCSCROLLINFO si) {
  if (si->fMask & SIF_RANGE) {
    s.nMin = si->nMin;
    s.nMax = si->nMax;
  }
  if (si->fMask & SIF_PAGE) s.nPage = si->nPage;
  if (si->fMask & SIF_POS) s.nPos = si->nPos;
  // The range includes both ends, so 0 to 99 holds 100 units and a page of 150 is cut to 100. The
  // page must be corrected before ClampScroll uses it.
  unsigned range = (unsigned)(s.nMax - s.nMin) + 1;
  if (s.nMax < s.nMin) range = 0;
  if (s.nPage > range) s.nPage = range;
  ClampScroll(s);
}

static void ShowBar(HWND h, int bar, bool show) {
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  DWORD old = w->style;
  DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if (show) w->style |= bits;
  else w->style &= ~bits;
  // A bar takes space from the client area, so the frame is recalculated, but only if the style
  // really changed.
  if (w->style != old)
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) {
  ZkWindow* w = ZkWin(h);
  if (!w || !si) return 0;
  // For SB_CTL, h is the scroll bar control itself, which keeps its own state and answers by
  // message.
  if (bar == SB_CTL) return (int)ZkSend(h, SBM_SETSCROLLINFO, TRUE, (LPARAM)si);
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  ZkScrollState& s = w->sb[bar];
  const ZkScrollState was = s;
  ApplyScrollInfo(s, si);
  if (redraw && (was.nMin != s.nMin || was.nMax != s.nMax || was.nPage != s.nPage || was.nPos != s.nPos))
    ZkFrameChanged(h);
  // Read now, because ShowBar below can send size messages whose handlers may scroll again or
  // destroy the window, after which s must not be used. That is also why w is looked up anew
  // before each write.
  int pos = s.nPos;
  if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
    // There is something to scroll only if the range exceeds a page: 0 to 99 needs a bar with page
    // 99, but not with page 100. An unneeded bar is hidden, or stays visible but disabled under
    // SIF_DISABLENOSCROLL.
    bool need = s.nMax - s.nMin >= std::max<int>((int)s.nPage, 1);
    if (need) {
      ShowBar(h, bar, true);
      if ((w = ZkWin(h))) w->sb[bar].disabled = 0;
    } else if (si->fMask & SIF_DISABLENOSCROLL) {
      ShowBar(h, bar, true);
      if ((w = ZkWin(h))) w->sb[bar].disabled = ESB_DISABLE_BOTH;
    } else {
      ShowBar(h, bar, false);
    }
  }
  return pos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
  ZkWindow* w = ZkWin(h);
  if (!w || !si) return FALSE;
  if (bar == SB_CTL) return (BOOL)ZkSend(h, SBM_GETSCROLLINFO, 0, (LPARAM)si);
  if (bar != SB_HORZ && bar != SB_VERT) return FALSE;
  // Only the fields named in fMask are written; the caller's others keep their values.
  const ZkScrollState& s = w->sb[bar];
  if (si->fMask & SIF_RANGE) {
    si->nMin = s.nMin;
    si->nMax = s.nMax;
  }
  if (si->fMask & SIF_PAGE) si->nPage = s.nPage;
  if (si->fMask & SIF_POS) si->nPos = s.nPos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.nTrackPos;
  return TRUE;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(h, bar, &si);
  // Stays 0 if the query fails, because si starts zeroed.
  int old = si.nPos;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(h, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND h, int bar) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(h, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND h, int bar, int a, int b, BOOL redraw) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, a, b, 0, 0, 0};
  SetScrollInfo(h, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND h, int bar, LPINT a, LPINT b) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(h, bar, &si)) return FALSE;
  if (a) *a = si.nMin;
  if (b) *b = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
  if (!ZkWin(h)) return FALSE;
  // The control is a window of its own, so showing the bar means showing that window.
  if (bar == SB_CTL) return ShowWindow(h, show ? SW_SHOW : SW_HIDE), TRUE;
  ShowBar(h, bar, show != 0);
  return TRUE;
}

BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows) {
  ZkWindow* w = ZkWin(h);
  if (!w) return FALSE;
  if (bar == SB_CTL) return (BOOL)ZkSend(h, SBM_ENABLE_ARROWS, arrows, 0);
  // Holds the ESB_ arrow flags. Other code here treats a bar as disabled only when both arrows
  // are.
  if (bar == SB_BOTH || bar == SB_HORZ) w->sb[SB_HORZ].disabled = arrows;
  if (bar == SB_BOTH || bar == SB_VERT) w->sb[SB_VERT].disabled = arrows;
  return TRUE;
}

BOOL ScrollWindow(HWND h, int dx, int dy, const RECT* r, const RECT*) {
  ZkWindow* w = ZkWin(h);
  if (!w) return FALSE;
  // Children move along only when the whole client area scrolls. No pixels are copied; the full
  // repaint below redraws everything in its new place.
  if (!r) {
    for (HWND c : w->children) {
      ZkWindow* cw = ZkWin(c);
      if (!cw) continue;
      SetWindowPos(c, nullptr, cw->rc.left + dx, cw->rc.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

BOOL GetScrollBarInfo(HWND h, LONG id, PSCROLLBARINFO sbi) {
  ZkWindow* w = ZkWin(h);
  if (!w || !sbi) return FALSE;
  if (id == OBJID_CLIENT) return (BOOL)ZkSend(h, SBM_GETSCROLLBARINFO, 0, (LPARAM)sbi);
  if (id != OBJID_HSCROLL && id != OBJID_VSCROLL) return FALSE;
  int bar = id == OBJID_VSCROLL ? SB_VERT : SB_HORZ;
  DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  // Only the state array is filled in; the rectangle and thumb fields stay as the caller left
  // them.
  std::memset(sbi->rgstate, 0, sizeof(sbi->rgstate));
  if (!(w->style & bit)) sbi->rgstate[0] |= STATE_SYSTEM_INVISIBLE;
  if (w->sb[bar].disabled == ESB_DISABLE_BOTH) sbi->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  return TRUE;
}

namespace {
struct ScrollCtlData : ZkCtlData {
  ZkScrollState s;
};
}  // namespace

// Plays a thumb drag by sending the messages a real one would. It does not set nPos: the receiver
// is expected to do that in its handler, as with a user's drag.
BOOL ZkDragScrollThumb(HWND h, int bar, int pos) {
  ZkWindow* w = ZkWin(h);
  if (!w) return FALSE;
  ZkScrollState* s = nullptr;
  HWND target = h;
  LPARAM from = 0;
  UINT msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  if (bar == SB_CTL) {
    wchar_t cls[16] = {0};
    // Checked before ZkData is used, since another class keeps a different struct behind its
    // handle.
    if (!GetClassNameW(h, cls, 16) || std::wstring(cls) != L"ScrollBar") return FALSE;
    s = &ZkData<ScrollCtlData>(h)->s;
    // A control reports to its parent or owner and names itself in lp; a window's own bar reports
    // to the window, with lp 0.
    target = (w->style & WS_CHILD) ? w->parent : w->owner;
    from = (LPARAM)h;
    msg = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  } else if (bar == SB_HORZ || bar == SB_VERT) {
    s = &w->sb[bar];
  } else {
    return FALSE;
  }
  if (s->disabled == ESB_DISABLE_BOTH) return FALSE;
  int maxPos = s->nMax - std::max<int>((int)s->nPage - 1, 0);
  pos = std::max(s->nMin, std::min(pos, maxPos));
  // Messages carry only 16 bits of position, so 70000 arrives as 4464. The full value is kept here
  // for handlers that ask with SIF_TRACKPOS.
  s->nTrackPos = pos;
  ZkSend(target, msg, MAKEWPARAM(SB_THUMBTRACK, (WORD)pos), from);
  ZkSend(target, msg, MAKEWPARAM(SB_THUMBPOSITION, (WORD)pos), from);
  ZkSend(target, msg, MAKEWPARAM(SB_ENDSCROLL, 0), from);
  return TRUE;
}

// --- scroll bar control -------------------------------------------------------------------------------

LRESULT ZkScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  ScrollCtlData* d = ZkData<ScrollCtlData>(h);
  bool vert = (w->style & SBS_VERT) != 0;
  HWND parent = (w->style & WS_CHILD) ? w->parent : w->owner;
  UINT note = vert ? WM_VSCROLL : WM_HSCROLL;
  switch (msg) {
    case SBM_SETSCROLLINFO: {
      LPCSCROLLINFO si = (LPCSCROLLINFO)lp;
      // Copies, corrects and clamps just as for window bars. What differs is that a control with
      // nothing to scroll is disabled on request but never hidden.
      ApplyScrollInfo(d->s, si);
      // As the window bars: a bar with nothing to scroll is disabled when asked.
      if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
        if (d->s.nMax - d->s.nMin >= std::max<int>((int)d->s.nPage, 1))
          d->s.disabled = 0;
        else if (si->fMask & SIF_DISABLENOSCROLL)
          d->s.disabled = ESB_DISABLE_BOTH;
      }
      return d->s.nPos;
    }
    case SBM_ENABLE_ARROWS:
      d->s.disabled = (UINT)wp;
      return TRUE;
    case SBM_GETSCROLLBARINFO: {
      LPSCROLLBARINFO sbi = (LPSCROLLBARINFO)lp;
      std::memset(sbi->rgstate, 0, sizeof(sbi->rgstate));
      if (!(w->style & WS_VISIBLE)) sbi->rgstate[0] |= STATE_SYSTEM_INVISIBLE;
      // A control counts as unavailable through its arrows or through the window's own disabled
      // style.
      if (d->s.disabled == ESB_DISABLE_BOTH || (w->style & WS_DISABLED)) sbi->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
      return TRUE;
    }
    case SBM_GETSCROLLINFO: {
      LPSCROLLINFO si = (LPSCROLLINFO)lp;
      if (si->fMask & SIF_RANGE) {
        si->nMin = d->s.nMin;
        si->nMax = d->s.nMax;
      }
      if (si->fMask & SIF_PAGE) si->nPage = d->s.nPage;
      if (si->fMask & SIF_POS) si->nPos = d->s.nPos;
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = d->s.nTrackPos;
      return TRUE;
    }
    case SBM_SETPOS: {
      int old = d->s.nPos;
      d->s.nPos = (int)wp;
      // An out-of-range position is corrected silently; the caller gets the previous one back.
      ClampScroll(d->s);
      return old;
    }
    case SBM_GETPOS:
      return d->s.nPos;
    case SBM_SETRANGE:
      d->s.nMin = (int)wp;
      d->s.nMax = (int)lp;
      ClampScroll(d->s);
      return d->s.nPos;
    case SBM_GETRANGE:
      if (wp) *(int*)wp = d->s.nMin;
      if (lp) *(int*)lp = d->s.nMax;
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      // Stays -1 for keys that do not scroll, and then nothing is sent.
      int code = -1;
      switch (wp) {
        case VK_LEFT: case VK_UP: code = SB_LINEUP; break;
        case VK_RIGHT: case VK_DOWN: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
      }
      if (code >= 0 && parent) {
        ZkSend(parent, note, MAKEWPARAM(code, 0), (LPARAM)h);
        // The parent may destroy the bar while handling the first message, so the closing one is
        // guarded.
        if (ZkWin(h)) ZkSend(parent, note, MAKEWPARAM(SB_ENDSCROLL, 0), (LPARAM)h);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      RECT c = ZkClientRect(w);
      int len = vert ? c.bottom : c.right;
      int p = vert ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
      // On a short bar the arrows share the length: with a length of 20 and a metric of 17 each
      // gets 10.
      int arrow = std::min(len / 2, GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL));
      int code;
      if (p < arrow) code = SB_LINEUP;
      else if (p >= len - arrow) code = SB_LINEDOWN;
      else {
        int range = d->s.nMax - d->s.nMin + 1;
        int track = std::max(len - 2 * arrow, 1);
        // Estimates where the thumb starts, to tell page up from page down. With length 200,
        // arrows of 17, range 0 to 99 and position 50 it is 17 + 50 * 166 / 100 = 100, so a click
        // at 90 pages up. The long long product cannot overflow for large ranges.
        int thumb = range > 0 ? arrow + (int)((long long)(d->s.nPos - d->s.nMin) * track / range) : arrow;
        code = p < thumb ? SB_PAGEUP : SB_PAGEDOWN;
      }
      if (parent) {
        // Only reports the request; the bar's position changes when the parent sets it.
        ZkSend(parent, note, MAKEWPARAM(code, 0), (LPARAM)h);
        if (ZkWin(h)) ZkSend(parent, note, MAKEWPARAM(SB_ENDSCROLL, 0), (LPARAM)h);
      }
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// --- wrappers -------------------------------------------------------------------------------------------
BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id) {
  return CWnd::Create(L"Static", text, style, r, parent, id);
}
HICON CStatic::SetIcon(HICON h) { return (HICON)SendMessage(STM_SETICON, (WPARAM)h); }
HICON CStatic::GetIcon() const { return (HICON)SendMessage(STM_GETICON); }
HBITMAP CStatic::SetBitmap(HBITMAP h) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)h); }
HBITMAP CStatic::GetBitmap() const { return (HBITMAP)SendMessage(STM_GETIMAGE, IMAGE_BITMAP); }
HCURSOR CStatic::SetCursor(HCURSOR h) { return (HCURSOR)SendMessage(STM_SETIMAGE, IMAGE_CURSOR, (LPARAM)h); }
HCURSOR CStatic::GetCursor() { return (HCURSOR)SendMessage(STM_GETIMAGE, IMAGE_CURSOR); }
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  if (m != WM_DRAWITEM) return CWnd::OnChildNotify(m, w, l, r);
  // The parent's WM_DRAWITEM comes back to the control's own object here, so a derived class draws
  // itself by overriding DrawItem. TRUE marks the message as handled.
  DrawItem((LPDRAWITEMSTRUCT)l);
  return TRUE;
}

BOOL CButton::Create(LPCTSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id) {
  return CWnd::Create(L"Button", text, style, r, parent, id);
}
UINT CButton::GetState() const { return (UINT)SendMessage(BM_GETSTATE); }
void CButton::SetState(BOOL b) { SendMessage(BM_SETSTATE, b); }
int CButton::GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
void CButton::SetCheck(int n) { SendMessage(BM_SETCHECK, (WPARAM)n); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT s, BOOL r) { SendMessage(BM_SETSTYLE, s, r); }
HICON CButton::SetIcon(HICON h) { return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)h); }
HICON CButton::GetIcon() const { return (HICON)SendMessage(BM_GETIMAGE, IMAGE_ICON); }
HBITMAP CButton::SetBitmap(HBITMAP h) { return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)h); }
HBITMAP CButton::GetBitmap() const { return (HBITMAP)SendMessage(BM_GETIMAGE, IMAGE_BITMAP); }
HCURSOR CButton::SetCursor(HCURSOR h) { return (HCURSOR)SendMessage(BM_SETIMAGE, IMAGE_CURSOR, (LPARAM)h); }
HCURSOR CButton::GetCursor() { return (HCURSOR)SendMessage(BM_GETIMAGE, IMAGE_CURSOR); }
void CButton::Click() { SendMessage(BM_CLICK); }
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CButton::OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  if (m != WM_DRAWITEM) return CWnd::OnChildNotify(m, w, l, r);
  // Owner drawing is turned back to the button object in the same way, which includes the focus
  // drawing requested by OwnerDrawsFocus.
  DrawItem((LPDRAWITEMSTRUCT)l);
  return TRUE;
}

BOOL CEdit::Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
  return CWnd::Create(L"Edit", nullptr, style, r, parent, id);
}
BOOL CEdit::CanUndo() const { return (BOOL)SendMessage(EM_CANUNDO); }
int CEdit::GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
BOOL CEdit::GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
void CEdit::SetModify(BOOL b) { SendMessage(EM_SETMODIFY, b); }
void CEdit::GetRect(LPRECT r) const { SendMessage(EM_GETRECT, 0, (LPARAM)r); }
DWORD CEdit::GetSel() const { return (DWORD)SendMessage(EM_GETSEL); }
void CEdit::GetSel(int& a, int& b) const {
  // Uses the pointer form of EM_GETSEL, because the packed result cannot hold positions above
  // 65535.
  DWORD x = 0, y = 0;
  SendMessage(EM_GETSEL, (WPARAM)&x, (LPARAM)&y);
  a = (int)x;
  b = (int)y;
}
int CEdit::GetLine(int i, LPTSTR buf) const { return (int)SendMessage(EM_GETLINE, (WPARAM)i, (LPARAM)buf); }
int CEdit::GetLine(int i, LPTSTR buf, int n) const {
  *(WORD*)buf = (WORD)n;
  // The capacity n was just stored in the buffer's first word, where EM_GETLINE expects it. buf
  // must hold n characters, and the caller terminates the text itself using the returned count.
  return (int)SendMessage(EM_GETLINE, (WPARAM)i, (LPARAM)buf);
}
void CEdit::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
BOOL CEdit::FmtLines(BOOL) { return TRUE; }
void CEdit::LimitText(int n) { SendMessage(EM_LIMITTEXT, (WPARAM)n); }
void CEdit::SetLimitText(UINT n) { SendMessage(EM_LIMITTEXT, n); }
UINT CEdit::GetLimitText() const { return (UINT)SendMessage(EM_GETLIMITTEXT); }
int CEdit::LineFromChar(int i) const { return (int)SendMessage(EM_LINEFROMCHAR, (WPARAM)(INT_PTR)i); }
int CEdit::LineIndex(int i) const { return (int)SendMessage(EM_LINEINDEX, (WPARAM)(INT_PTR)i); }
int CEdit::LineLength(int i) const { return (int)SendMessage(EM_LINELENGTH, (WPARAM)(INT_PTR)i); }
// The arguments trade places: lines go in lp and characters in wp. ZkEditProc uses the lines only.
void CEdit::LineScroll(int a, int b) { SendMessage(EM_LINESCROLL, (WPARAM)b, a); }
void CEdit::ReplaceSel(LPCTSTR s, BOOL u) { SendMessage(EM_REPLACESEL, u, (LPARAM)s); }
void CEdit::SetPasswordChar(TCHAR c) { SendMessage(EM_SETPASSWORDCHAR, c); }
TCHAR CEdit::GetPasswordChar() const { return (TCHAR)SendMessage(EM_GETPASSWORDCHAR); }
void CEdit::SetRect(LPCRECT r) { SendMessage(EM_SETRECT, 0, (LPARAM)r); }
void CEdit::SetRectNP(LPCRECT r) { SendMessage(EM_SETRECT, 0, (LPARAM)r); }
// Each half is widened with its sign, so 0xFFFF becomes -1 and keeps its special meaning: no
// selection as the start, end of text as the end.
void CEdit::SetSel(DWORD s, BOOL) { SendMessage(EM_SETSEL, (WPARAM)(INT_PTR)(short)LOWORD(s), (LPARAM)(short)HIWORD(s)); }
void CEdit::SetSel(int a, int b, BOOL) { SendMessage(EM_SETSEL, (WPARAM)(INT_PTR)a, (LPARAM)b); }
BOOL CEdit::SetTabStops(int n, LPINT p) { return (BOOL)SendMessage(EM_SETTABSTOPS, (WPARAM)n, (LPARAM)p); }
void CEdit::SetTabStops() { SendMessage(EM_SETTABSTOPS); }
BOOL CEdit::SetTabStops(const int& cx) { return (BOOL)SendMessage(EM_SETTABSTOPS, 1, (LPARAM)&cx); }
BOOL CEdit::Undo() { return (BOOL)SendMessage(EM_UNDO); }
void CEdit::Clear() { SendMessage(WM_CLEAR); }
void CEdit::Copy() { SendMessage(WM_COPY); }
void CEdit::Cut() { SendMessage(WM_CUT); }
void CEdit::Paste() { SendMessage(WM_PASTE); }
BOOL CEdit::SetReadOnly(BOOL b) { return (BOOL)SendMessage(EM_SETREADONLY, b); }
int CEdit::GetFirstVisibleLine() const { return (int)SendMessage(EM_GETFIRSTVISIBLELINE); }
// 3 is both margin bits, so the two are set together.
void CEdit::SetMargins(UINT l, UINT r) { SendMessage(EM_SETMARGINS, 3, MAKELONG(l, r)); }
DWORD CEdit::GetMargins() const { return (DWORD)SendMessage(EM_GETMARGINS); }
CPoint CEdit::PosFromChar(UINT n) const {
  LRESULT r = SendMessage(EM_POSFROMCHAR, n);
  // Cast to short so that points left of or above the client area come back negative.
  return CPoint((short)LOWORD(r), (short)HIWORD(r));
}
int CEdit::CharFromPos(CPoint pt) const { return (int)SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y)); }

BOOL CScrollBar::Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
  return CWnd::Create(L"ScrollBar", nullptr, style, r, parent, id);
}
int CScrollBar::GetScrollPos() const { return (int)SendMessage(SBM_GETPOS); }
int CScrollBar::SetScrollPos(int n, BOOL) { return (int)SendMessage(SBM_SETPOS, (WPARAM)n); }
void CScrollBar::GetScrollRange(LPINT a, LPINT b) const { SendMessage(SBM_GETRANGE, (WPARAM)a, (LPARAM)b); }
void CScrollBar::SetScrollRange(int a, int b, BOOL) { SendMessage(SBM_SETRANGE, (WPARAM)a, b); }
void CScrollBar::ShowScrollBar(BOOL b) { ShowWindow(b ? SW_SHOW : SW_HIDE); }
BOOL CScrollBar::EnableScrollBar(UINT nArrowFlags) { return (BOOL)SendMessage(SBM_ENABLE_ARROWS, nArrowFlags, 0); }
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO si, BOOL) {
  SendMessage(SBM_SETSCROLLINFO, TRUE, (LPARAM)si);
  return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO si, UINT mask) {
  // Overwrites the caller's fMask, so only the mask argument decides which fields are filled.
  si->fMask = mask;
  return (BOOL)SendMessage(SBM_GETSCROLLINFO, 0, (LPARAM)si);
}
int CScrollBar::GetScrollLimit() {
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(&si, si.fMask);
  // The same bound as ClampScroll: range 0 to 100 with page 10 gives 91, and never less than nMin.
  return std::max(si.nMin, si.nMax - std::max<int>((int)si.nPage - 1, 0));
}

// --- bitmap button -----------------------------------------------------------------------------------------
#include <afxext.h>

IMPLEMENT_DYNAMIC(CBitmapButton, CButton)

BOOL CBitmapButton::LoadBitmaps(LPCTSTR a, LPCTSTR b, LPCTSTR c, LPCTSTR d) {
  // Released first so that the objects can take new bitmaps. The old pictures are therefore gone
  // even if loading fails.
  m_bitmap.DeleteObject();
  m_bitmapSel.DeleteObject();
  m_bitmapFocus.DeleteObject();
  m_bitmapDisabled.DeleteObject();
  if (!m_bitmap.LoadBitmap(a)) return FALSE;
  BOOL ok = TRUE;
  // The load stands before && ok, so a failed bitmap does not keep the later ones from being
  // tried. Null names are skipped and count as success.
  if (b) ok = m_bitmapSel.LoadBitmap(b) && ok;
  if (c) ok = m_bitmapFocus.LoadBitmap(c) && ok;
  if (d) ok = m_bitmapDisabled.LoadBitmap(d) && ok;
  return ok;
}

BOOL CBitmapButton::LoadBitmaps(UINT a, UINT b, UINT c, UINT d) {
  // An id of 0 means no such picture and becomes null, which the other overload skips.
  return LoadBitmaps(MAKEINTRESOURCE(a), b ? MAKEINTRESOURCE(b) : nullptr, c ? MAKEINTRESOURCE(c) : nullptr,
                     d ? MAKEINTRESOURCE(d) : nullptr);
}

BOOL CBitmapButton::AutoLoad(UINT nID, CWnd* pParent) {
  // Attaches this object to an existing dialog control, which must come first because the caption
  // is read from that window.
  if (!SubclassDlgItem(nID, pParent)) return FALSE;
  // the bitmaps are named after the caption: "<caption>U", "D", "F", "X"
  CString caption;
  GetWindowText(caption);
  if (!LoadBitmaps(caption + L"U", caption + L"D")) return FALSE;
  CString f = caption + L"F", x = caption + L"X";
  // The focus and disabled pictures are optional, so their results are ignored; a button captioned
  // OK needs only OKU and OKD.
  m_bitmapFocus.LoadBitmap(f);
  m_bitmapDisabled.LoadBitmap(x);
  SizeToContent();
  return TRUE;
}

void CBitmapButton::SizeToContent() {
  BITMAP bm{};
  // Without a loaded main bitmap there is no size to take, and the button keeps its own.
  if (!m_bitmap.m_hObject || !m_bitmap.GetBitmap(&bm)) return;
  SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT) {}
