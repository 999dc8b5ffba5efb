// Dialogs: creation from templates, the dialog manager (keyboard navigation,
// default button), CDialog modal and modeless, and the answerer of modal UI.
#include "wndimpl.h"
#include <wndscale.h>

#include <iostream>
#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>

#include "zkkeys.h"

// Builds dialogs from templates, moves the keyboard focus among their controls and runs them until
// they end. Key messages pass from CDialog::PreTranslateMessage to ZkIsDialogMessage, which turns
// them into focus moves or a WM_COMMAND to the dialog; ZkDefDlgProc answers the messages sent on
// the way, and both rely on dlgFocus and dlgDefId in the dialog's ZkWindow. DoModal disables the
// owner, creates the window through CreateDlgIndirect, then lets the user's message loop or an
// installed answerer finish it. CZkUiScript serves that role from a queue, the console answerer
// from lines of text. Handlers may destroy the window during a send, so creation and the modal run
// look the handle up again with ZkWin.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

bool IsButtonClass(HWND h) {
  ZkWindow* w = ZkWin(h);
  return w && w->cls && ZkCompareNoCaseW(w->cls->name, L"Button") == 0;
}

bool IsPushButton(HWND h) {
  if (!IsButtonClass(h)) return false;
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared for equality. Owner-drawn buttons count as push buttons here; check boxes, radio
  // buttons and group boxes do not.
  DWORD t = ZkWin(h)->style & BS_TYPEMASK;
  return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW;
}

// Tests the window's own style bits and not those of its parents. A control in a hidden pane still
// passes, which is why CollectControls tests the pane before entering it.
bool Focusable(HWND h) {
  ZkWindow* w = ZkWin(h);
  return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// Focus a control as the dialog manager does: an edit gets its text selected.
void DlgSetFocus(HWND hDlg, HWND hCtl) {
  if (!hCtl) return;
  UINT code = (UINT)ZkSend(hCtl, WM_GETDLGCODE, 0, 0);
  SetFocus(hCtl);
  // The selection is set only if the focus really arrived, since a focus handler may have sent it
  // elsewhere. The range 0 to -1 means the whole text.
  if ((code & DLGC_HASSETSEL) && GetFocus() == hCtl) ZkSend(hCtl, EM_SETSEL, 0, -1);
  // The dialog is looked up after the sends above, because their handlers could have destroyed it.
  // ZkDefDlgProc reads dlgFocus to bring the focus back later.
  if (ZkWindow* d = ZkWin(hDlg)) d->dlgFocus = hCtl;
}

// The control of the dialog that holds h (h itself or the direct child that contains it).
HWND DlgChildOf(HWND hDlg, HWND h) {
  while (h && ZkWin(h) && ZkWin(h)->parent != hDlg) {
    ZkWindow* w = ZkWin(h);
    // A window without WS_CHILD ends the climb with nullptr: h was then a pop-up dialog itself or
    // lies outside hDlg. Otherwise an inner window, such as the edit of a combo box, leads to the
    // direct child around it.
    if (!(w->style & WS_CHILD)) return nullptr;
    h = w->parent;
  }
  return h;
}

// An id stored by DM_SETDEFID wins; otherwise the first direct child styled BS_DEFPUSHBUTTON gives
// it. Zero means the dialog has no default button.
UINT DefId(HWND hDlg) {
  ZkWindow* d = ZkWin(hDlg);
  if (!d) return 0;
  if (d->dlgDefId) return d->dlgDefId;
  for (HWND c : d->children) {
    ZkWindow* w = ZkWin(c);
    if (w && IsButtonClass(c) && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return (UINT)w->id;
  }
  return 0;
}

// A disabled button swallows the press. A missing button does not: WM_COMMAND still goes out with
// a null lParam, so Enter reaches OnOK in a dialog that has no OK button.
void PressDefault(HWND hDlg, UINT id) {
  HWND b = GetDlgItem(hDlg, (int)id);
  if (b && !IsWindowEnabled(b)) return;
  ZkSend(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
}

}  // namespace

bool ZkIsDialog(HWND h) {
  ZkWindow* w = ZkWin(h);
  return w && w->cls && w->cls->name == L"#32770";
}

LRESULT ZkDefDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  switch (msg) {
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        // On deactivation the focused control is remembered, provided it belongs to this dialog,
        // so the next activation can return to it.
        HWND f = GetFocus();
        if (f && IsChild(h, f)) w->dlgFocus = f;
      } else {
        HWND f = w->dlgFocus;
        // The remembered control may since have been destroyed, moved out, hidden or disabled; the
        // first tab stop then replaces it. With a null start GetNextDlgTabItem gives nullptr when
        // there is no stop, and the dialog keeps the focus itself.
        if (!f || !ZkWin(f) || !IsChild(h, f) || !Focusable(f)) f = GetNextDlgTabItem(h, nullptr, FALSE);
        if (f) DlgSetFocus(h, f);
        else SetFocus(h);
      }
      return 0;
    case WM_SETFOCUS: {
      // A dialog that receives the focus hands it on to a control by the same choice as on
      // activation. If there is none, the focus simply stays where it is.
      HWND f = w->dlgFocus;
      if (!f || !ZkWin(f) || !IsChild(h, f) || !Focusable(f)) f = GetNextDlgTabItem(h, nullptr, FALSE);
      if (f) DlgSetFocus(h, f);
      return 0;
    }
    case WM_CLOSE: {
      HWND c = GetDlgItem(h, IDCANCEL);
      // Closing is treated as pressing Cancel, so the WM_COMMAND handler decides what happens. A
      // disabled Cancel button blocks closing, while a missing one does not.
      if (!c || IsWindowEnabled(c)) ZkSend(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)c);
      return 0;
    }
    case DM_GETDEFID: {
      UINT id = DefId(h);
      // The id sits in the low word and DC_HASDEFID in the high word. The Enter key handling
      // checks the high word before it uses the low one.
      return id ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      // Must be read before dlgDefId is overwritten below: DefId prefers that field and would
      // afterwards name the new button, leaving the old one drawn as default.
      UINT old = DefId(h);
      if (HWND b = old ? GetDlgItem(h, (int)old) : nullptr)
        if (IsPushButton(b)) ZkSend(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      w->dlgDefId = (UINT)wp;
      if (HWND b = GetDlgItem(h, (int)wp))
        if (IsPushButton(b)) ZkSend(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      // A nonzero low word of lParam means wParam is the handle to focus, as GotoDlgCtrl sends it.
      // Otherwise wParam is a direction: zero goes forward, nonzero goes back.
      if (LOWORD(lp))
        target = (HWND)wp;
      else
        target = GetNextDlgTabItem(h, GetFocus(), wp != 0);
      if (target) DlgSetFocus(h, target);
      return 0;
    }
    case WM_ERASEBKGND:
      ZkEraseBackground(h, (HDC)wp);
      return 1;
    case WM_GETDLGCODE:
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

namespace {

bool ControlParent(HWND h) {
  ZkWindow* w = ZkWin(h);
  return w && (w->exStyle & WS_EX_CONTROLPARENT);
}

// Where Tab goes round: a child marked as a control parent (a DS_CONTROL page,
// a frame's pane) shares the keyboard with the window that holds it.
HWND NavigationRoot(HWND h) {
  // The climb stops at the first window that is not a child, lacks the control parent mark or has
  // no live parent. An unmarked child dialog is therefore its own root and keeps Tab inside
  // itself.
  for (ZkWindow* w = ZkWin(h); w && (w->style & WS_CHILD) && ControlParent(h) && ZkWin(w->parent); w = ZkWin(h))
    h = w->parent;
  return h;
}

// The controls under h that can take the focus, in template order, control
// parents entered in place.
void CollectControls(HWND h, std::vector<HWND>& out, int depth) {
  ZkWindow* d = ZkWin(h);
  // The depth limit bounds the recursion; controls gathered before it is reached stay in the list.
  if (!d || depth > 32) return;
  const std::vector<HWND> kids = d->children;
  for (HWND c : kids) {
    ZkWindow* w = ZkWin(c);
    // A hidden or disabled pane is dropped here together with everything inside it.
    if (!w || !Focusable(c)) continue;
    if (w->exStyle & WS_EX_CONTROLPARENT)
      CollectControls(c, out, depth + 1);
    else
      out.push_back(c);
  }
}

}  // namespace

// Flattens the round into one list, finds the place of hCtl in it and steps to the next
// WS_TABSTOP, wrapping at the ends. Without any stop it returns hCtl, which is nullptr when the
// caller asked for the first stop.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrev) {
  if (!ZkWin(hDlg)) return nullptr;
  // the first stop is the dialog's own; from a control the walk goes on
  // through the panes around it
  std::vector<HWND> v;
  CollectControls(hCtl ? NavigationRoot(hDlg) : hDlg, v, 0);
  int n = (int)v.size();
  int start = -1;
  // hCtl may be an inner window that is not listed itself, so its parents are tried in turn. If
  // none is listed, for instance when the dialog itself has the focus, start stays -1 and the walk
  // begins at an end of the list.
  for (HWND h = hCtl; h && start < 0 && ZkWin(h);) {
    auto it = std::find(v.begin(), v.end(), h);
    if (it != v.end()) start = (int)(it - v.begin());
    if (!(ZkWin(h)->style & WS_CHILD)) break;
    h = ZkWin(h)->parent;
  }
  for (int k = 1; k <= n; ++k) {
    // With n = 5, forward from 4 gives 5 % 5 = 0, and back from 0 gives (-1 % 5 + 5) % 5 = 4; the
    // added n is needed because % keeps the minus sign. Without a start, k = 1 gives index 0
    // forward and 4 backward.
    int i = start < 0 ? (bPrev ? n - k : k - 1) : ((start + (bPrev ? -k : k)) % n + n) % n;
    if (ZkWin(v[i])->style & WS_TABSTOP) return v[i];
  }
  return hCtl;
}

// Knows direct children only and returns nullptr for anything else, so callers map an inner window
// with DlgChildOf first.
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrev) {
  ZkWindow* d = ZkWin(hDlg);
  if (!d) return nullptr;
  std::vector<HWND>& v = d->children;
  auto it = std::find(v.begin(), v.end(), hCtl);
  if (it == v.end()) return nullptr;
  int i = (int)(it - v.begin());
  // the group: from the last WS_GROUP at or before i to before the next WS_GROUP
  int first = i;
  while (first > 0 && !(ZkWin(v[first])->style & WS_GROUP)) --first;
  int last = i + 1;
  while (last < (int)v.size() && !(ZkWin(v[last])->style & WS_GROUP)) ++last;
  // Say WS_GROUP is set on children 2 and 5 and i is 3: first = 2, last = 5, n = 3. Going forward,
  // k = 1 gives child 4 and k = 2 wraps to child 2. The loop ends before k = n, so hCtl comes back
  // only as the final fallback.
  int n = last - first;
  for (int k = 1; k < n; ++k) {
    int j = first + (((i - first) + (bPrev ? -k : k)) % n + n) % n;
    if (Focusable(v[j])) return v[j];
  }
  return hCtl;
}

// The visible, enabled control of the dialog's round (its own controls and
// those of the panes sharing its keyboard) whose text has access key c
// ("&C"), nullptr when none has.
HWND AccessKeyControl(HWND hDlg, wchar_t c) {
  if (!ZkWin(hDlg)) return nullptr;
  std::vector<HWND> round;
  CollectControls(NavigationRoot(hDlg), round, 0);
  wchar_t want = towupper(c);
  for (HWND h : round) {
    ZkWindow* w = ZkWin(h);
    wchar_t cls[32] = L"";
    GetClassNameW(h, cls, 32);
    bool isStatic = _wcsicmp(cls, L"Static") == 0, isButton = _wcsicmp(cls, L"Button") == 0;
    // Labels and buttons are the classes searched for access keys. Group boxes are of class Button
    // too, so they are covered.
    if (!isStatic && !isButton) continue;
    // A label with SS_NOPREFIX shows "&" as an ordinary character and so has no access key.
    if (isStatic && (w->style & SS_NOPREFIX)) continue;
    wchar_t text[256] = L"";
    GetWindowTextW(h, text, 256);
    for (const wchar_t* t = text; *t; ++t)
      if (*t == L'&') {
        // A doubled "&" stands for the character itself and is skipped: in "Save && &Close" the
        // key is C. The first single "&" decides, and later ones are not looked at.
        if (t[1] == L'&') {
          ++t;
          continue;
        }
        if (t[1] && towupper(t[1]) == want) return h;
        break;
      }
  }
  return nullptr;
}

// An access key pressed: a push button is pressed, a check box or radio button
// takes the focus and is clicked, a label or group box gives the focus to the
// control after it; in whichever pane of the round it lies.
bool UseAccessKey(HWND hDlg, wchar_t c) {
  HWND h = AccessKeyControl(hDlg, c);
  if (!h) return false;
  // The control's own answer to WM_GETDLGCODE, rather than its class, selects the reaction.
  UINT code = (UINT)ZkSend(h, WM_GETDLGCODE, 0, 0);
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    ZkSend(h, BM_CLICK, 0, 0);
  } else if (code & (DLGC_RADIOBUTTON | DLGC_BUTTON)) {
    // The parent is passed instead of hDlg because the control may lie in a pane, and dlgFocus
    // should be kept by the window that directly holds it.
    DlgSetFocus(GetParent(h), h);
    ZkSend(h, BM_CLICK, 0, 0);
  } else {
    // The search starts at the label's own place in the same round that AccessKeyControl searched,
    // so it finds the next stop after the label. If it comes back to the label, the focus does not
    // move.
    HWND next = GetNextDlgTabItem(hDlg, h, FALSE);
    if (next && next != h) DlgSetFocus(GetParent(next), next);
  }
  return true;
}

// TRUE means the message is finished, either used for navigation or already translated and
// dispatched here, so the caller must not dispatch it again. FALSE is returned only for a message
// that does not belong to hDlg or a window inside it.
BOOL ZkIsDialogMessage(HWND hDlg, MSG* m) {
  if (!ZkWin(hDlg) || !m->hwnd || (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd))) return FALSE;
  // Alt with a letter, or the letter alone while a button has the focus
  if (m->message == WM_SYSCHAR && m->wParam > L' ' && UseAccessKey(hDlg, (wchar_t)m->wParam)) return TRUE;
  // Characters up to and including the space are left out, so the space still reaches a focused
  // button and presses it.
  if (m->message == WM_CHAR && m->wParam > L' ') {
    // The dialog itself counts as a button, so with the focus on no control a plain letter works
    // as an access key. Other windows are asked, and one that wants characters, such as an edit,
    // keeps its letters.
    UINT code = m->hwnd == hDlg ? DLGC_BUTTON : (UINT)ZkSend(m->hwnd, WM_GETDLGCODE, 0, (LPARAM)m);
    if ((code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON)) &&
        !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) && UseAccessKey(hDlg, (wchar_t)m->wParam))
      return TRUE;
  }
  if (m->message == WM_KEYDOWN) {
    // The key and the message go along with the question, so a control can claim certain keys and
    // leave the others to the dialog.
    UINT code = (UINT)ZkSend(m->hwnd, WM_GETDLGCODE, m->wParam, (LPARAM)m);
    if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
      bool ctrlAlt = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
      switch (m->wParam) {
        case VK_TAB:
          // Breaking out of the switch leads to the normal dispatch at the end, so a control that
          // wants tabs, or Ctrl or Alt held with Tab, gets the key as usual.
          if (code & DLGC_WANTTAB || ctrlAlt) break;
          ZkSend(hDlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
          return TRUE;
        case VK_RETURN: {
          HWND f = GetFocus();
          UINT id;
          // A focused push button takes Enter ahead of the default button. With neither, IDOK is
          // sent.
          if (f && IsPushButton(f) && IsChild(hDlg, f))
            id = (UINT)ZkWin(f)->id;
          else {
            LRESULT r = ZkSend(hDlg, DM_GETDEFID, 0, 0);
            id = HIWORD(r) == DC_HASDEFID ? LOWORD(r) : IDOK;
          }
          PressDefault(hDlg, id);
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND c = GetDlgItem(hDlg, IDCANCEL);
          // The key is consumed even when a disabled Cancel button keeps the dialog open.
          if (!c || IsWindowEnabled(c)) ZkSend(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)c);
          return TRUE;
        }
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          // GetNextDlgGroupItem needs a direct child, so the focused window is mapped to one
          // first. If there is none, next is null and the arrow key is consumed without effect.
          HWND ctl = DlgChildOf(hDlg, m->hwnd);
          HWND next = GetNextDlgGroupItem(hDlg, ctl, m->wParam == VK_LEFT || m->wParam == VK_UP);
          if (next && next != ctl) {
            DlgSetFocus(hDlg, next);
            UINT nc = (UINT)ZkSend(next, WM_GETDLGCODE, 0, 0);
            // Arriving at a radio button by arrow key also selects it; the click makes the button
            // notify its parent as a mouse click would.
            if (nc & DLGC_RADIOBUTTON) ZkSend(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
      }
    }
  }
  TranslateMessage(m);
  DispatchMessageW(m);
  return TRUE;
}

BOOL IsDialogMessageW(HWND hDlg, LPMSG m) { return m ? ZkIsDialogMessage(hDlg, m) : FALSE; }

// Stores the result, ends a running modal loop and hides the window, but does not destroy it. For
// a modal CDialog the destruction happens at the end of DoModal.
BOOL EndDialog(HWND h, INT_PTR nResult) {
  ZkWindow* w = ZkWin(h);
  if (!w) return FALSE;
  w->dlgResult = nResult;
  // the dialog's own modal loop ends too (a window procedure may end it)
  if (CWnd* p = CWnd::FromHandlePermanent(h))
    if (p->m_nFlags & WF_CONTINUEMODAL) p->EndModalLoop((int)nResult);
  // Only a window whose perm is null has its owner enabled here. DoModal enables the owner itself,
  // and only if it was the one that disabled it.
  if (w->owner && !IsWindowEnabled(w->owner) && w->perm == nullptr) EnableWindow(w->owner, TRUE);
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

namespace {
// The rule for a size alone, at 96 dots an inch: 8 pt gives 6 x 13 pixels.
POINT RuleBaseUnits96(int px96) { return POINT{((px96 + 2) * 6 + 6) / 13, px96 + 2}; }
POINT Scaled(POINT bu96) { return POINT{ZkScreenFromLogical(bu96.x), ZkScreenFromLogical(bu96.y)}; }

// Base units of a dialog font as Windows takes them: the average width of the
// 52 letters, rounded, and the font's cell height. Measured at 96 dots an inch
// and scaled, so a dialog grows by the screen's factor exactly; a wider face
// gives a wider dialog, and its texts fit as they did on Windows.
POINT FontBaseUnits(const std::wstring& face, int px96) {
  static std::mutex lock;
  static std::map<std::pair<std::wstring, int>, POINT> known;
  POINT bu{0, 0};
  {
    std::lock_guard<std::mutex> hold(lock);
    auto it = known.find({face, px96});
    if (it != known.end()) bu = it->second;
  }
  // A zero height means the font is not in the map yet, since both ways of filling bu below give a
  // positive height. The lock is not held while measuring, so two threads may measure the same
  // font and store the same result.
  if (!bu.y) {
    LOGFONTW lf{};
    // A negative height asks for the character height, without the internal leading that a
    // positive cell height would include.
    lf.lfHeight = -px96;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectW(&lf);
    // old is non-null only when the device context, the font and the selection all succeeded, so
    // it also tells whether measuring makes sense and whether there is something to restore.
    HGDIOBJ old = dc && f ? SelectObject(dc, f) : nullptr;
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    TEXTMETRICW tm{};
    // The width of 52 letters divided by 26 is twice the average, and adding 1 before halving
    // rounds it. A width of 330 gives 12 and then 6; a width of 340 gives 13 and then 7.
    if (old && GetTextExtentPoint32W(dc, kLetters, 52, &size) && GetTextMetricsW(dc, &tm) && size.cx > 0 && tm.tmHeight > 0)
      bu = POINT{(size.cx / 26 + 1) / 2, tm.tmHeight};
    else
      bu = RuleBaseUnits96(px96);
    // The font has to leave the device context before it is deleted, as a selected object must not
    // be destroyed.
    if (old) SelectObject(dc, old);
    if (f) DeleteObject(f);
    if (dc) DeleteDC(dc);
    std::lock_guard<std::mutex> hold(lock);
    known[{face, px96}] = bu;
  }
  return Scaled(bu);
}

// Points to pixels at 96 dots an inch, with 36 added for rounding: 8 points give (768 + 36) / 72 =
// 11. RuleBaseUnits96 turns that 11 into 84 / 13 = 6 by 13. A missing template or a size of zero
// or less counts as 8 points.
int TemplateFontPx96(const ZkDlgTemplate* t) { return ((t && t->nPointSize > 0 ? t->nPointSize : 8) * 96 + 36) / 72; }
}  // namespace

POINT ZkDlgBaseUnits(const ZkDlgTemplate* t) {
  // A dialog without a font of its own keeps the rule of the 8-point size.
  if (!t || (t->strFont.IsEmpty() && !(t->dwStyle & DS_SETFONT))) return Scaled(RuleBaseUnits96(TemplateFontPx96(t)));
  // DS_SETFONT without a face name falls back to "MS Shell Dlg", the same face CreateDlgIndirect
  // picks, so layout and font agree.
  return FontBaseUnits(t->strFont.IsEmpty() ? L"MS Shell Dlg" : (LPCTSTR)t->strFont, TemplateFontPx96(t));
}

LONG GetDialogBaseUnits() { return MAKELONG(ZkScreenFromLogical(8), ZkScreenFromLogical(16)); }

BOOL MapDialogRect(HWND hDlg, LPRECT r) {
  if (!r) return FALSE;
  ZkWindow* w = ZkWin(hDlg);
  // Used as it stands when the window is unknown or has no usable font.
  POINT bu{6, 13};
  if (w) {
    LOGFONT lf;
    if (w->font && ZkFontInfo(w->font, &lf) && lf.lfHeight) {
      int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
      // The window's font height is in screen pixels, while FontBaseUnits takes a size at 96 dots
      // an inch and scales its result itself. Without this step back the screen's factor would be
      // applied twice.
      bu = FontBaseUnits(lf.lfFaceName, MulDiv(px, 96, ZkScreenDpi()));
    }
  }
  // A dialog unit is a quarter of the base width across and an eighth of the base height down.
  // With 6 x 13, an extent of 50 x 14 becomes 75 x 22, since the division drops the fraction.
  r->left = r->left * bu.x / 4;
  r->right = r->right * bu.x / 4;
  r->top = r->top * bu.y / 8;
  r->bottom = r->bottom * bu.y / 8;
  return TRUE;
}

// --- Win32 dialog item helpers ------------------------------------------------------------
LRESULT SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM w, LPARAM l) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? ZkSend(h, msg, w, l) : 0;
}
BOOL SetDlgItemTextW(HWND hDlg, int id, LPCWSTR s) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? SetWindowTextW(h, s) : FALSE;
}
UINT GetDlgItemTextW(HWND hDlg, int id, LPWSTR s, int n) {
  HWND h = GetDlgItem(hDlg, id);
  if (!h) {
    // The buffer is emptied for a missing control, so GetDlgItemInt, which does not look at the
    // returned length, finds no digit and reports failure.
    if (s && n > 0) s[0] = 0;
    return 0;
  }
  return (UINT)GetWindowTextW(h, s, n);
}
BOOL SetDlgItemInt(HWND hDlg, int id, UINT v, BOOL bSigned) {
  wchar_t buf[32];
  if (bSigned)
    swprintf(buf, 32, L"%d", (int)v);
  else
    swprintf(buf, 32, L"%u", v);
  return SetDlgItemTextW(hDlg, id, buf);
}
// The whole text must be one number, with blanks allowed around it. Each failure returns 0 with
// *ok FALSE, so a caller who must tell failure from a real zero has to pass ok.
UINT GetDlgItemInt(HWND hDlg, int id, BOOL* ok, BOOL bSigned) {
  wchar_t buf[64];
  GetDlgItemTextW(hDlg, id, buf, 64);
  if (ok) *ok = FALSE;
  const wchar_t* p = buf;
  while (*p == L' ' || *p == L'\t') ++p;
  bool neg = false;
  if (bSigned && *p == L'-') {
    neg = true;
    ++p;
  }
  if (*p < L'0' || *p > L'9') return 0;
  unsigned long long v = 0;
  while (*p >= L'0' && *p <= L'9') {
    v = v * 10 + (unsigned)(*p - L'0');
    // Tested after every digit, which keeps v small enough that the next multiplication by ten
    // cannot overflow 64 bits.
    if (v > 0xFFFFFFFFull) return 0;
    ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  if (*p) return 0;
  // The signed range is not symmetric: "-2147483648" is accepted, "2147483648" is refused.
  if (bSigned && (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
  if (ok) *ok = TRUE;
  // Negated in 64 bits, so the lowest value is handled without overflow; -1 comes back as
  // 0xFFFFFFFF and the caller casts it to int.
  return neg ? (UINT)(-(long long)v) : (UINT)v;
}
// The comma operator discards the answer of the send, so the result is TRUE even if the control
// does not exist.
BOOL CheckDlgButton(HWND hDlg, int id, UINT n) { return (BOOL)(SendDlgItemMessageW(hDlg, id, BM_SETCHECK, n, 0), TRUE); }
UINT IsDlgButtonChecked(HWND hDlg, int id) { return (UINT)SendDlgItemMessageW(hDlg, id, BM_GETCHECK, 0, 0); }
BOOL CheckRadioButton(HWND hDlg, int first, int last, int check) {
  // Each id in the range gets a message, so the others are unchecked along with checking the
  // chosen one. Ids without a control are passed over.
  for (int id = first; id <= last; ++id) SendDlgItemMessageW(hDlg, id, BM_SETCHECK, id == check, 0);
  return TRUE;
}

// --- CDialog --------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
  ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
  ON_MESSAGE(WM_SETFONT, &CDialog::HandleSetFont)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_nIDHelp(0), m_lpszTemplateName(nullptr), m_lpDialogTemplate(nullptr), m_pParentWnd(nullptr),
      m_hWndTop(nullptr) {
  m_nFlags |= WF_OWNKEYS;  // the dialog's navigation
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
  m_pParentWnd = pParentWnd;
  // A string name is copied because the caller's buffer may not live as long as the dialog. A
  // numeric resource id packed into the pointer must not be read as text, so it is kept as it is
  // and also becomes the help id.
  if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName;
  } else {
    m_lpszTemplateName = lpszTemplateName;
    m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
  }
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog() {
  m_pParentWnd = pParentWnd;
  m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
  m_nIDHelp = nIDTemplate;
}

CDialog::~CDialog() {
  // Destroys the window only while its handle still maps to this object. In a destructor,
  // overrides of derived classes no longer run, so a class that wants to see its window go has to
  // destroy it earlier.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName;
  } else {
    m_lpszTemplateName = lpszTemplateName;
    m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
  }
  // The parent given to the constructor serves when none is passed here.
  if (!pParentWnd) pParentWnd = m_pParentWnd;
  HINSTANCE hInst = nullptr;
  const ZkDlgTemplate* t = ZkFindDialog(m_lpszTemplateName, &hInst);
  if (!t) return FALSE;
  return CreateDlgIndirect(t, pParentWnd, hInst);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(const ZkDlgTemplate* pTemplate, CWnd* pParentWnd) {
  return CreateDlgIndirect(pTemplate, pParentWnd ? pParentWnd : m_pParentWnd, nullptr);
}

BOOL CDialog::InitModalIndirect(const ZkDlgTemplate* pTemplate, CWnd* pParentWnd) {
  // Only the pointer is kept, so the template must stay alive until DoModal has copied it.
  m_lpDialogTemplate = pTemplate;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  return TRUE;
}

// Works in a fixed order: base units and font, item rectangles, frame and position, the window,
// its font, the controls, WM_INITDIALOG, and finally showing it. After steps that run handlers the
// window is checked again, and FALSE is returned if it was destroyed.
BOOL CDialog::CreateDlgIndirect(const ZkDlgTemplate* t, CWnd* pParentWnd, HINSTANCE hInst) {
  if (!t) return FALSE;
  POINT bu = ZkDlgBaseUnits(t);
  DWORD style = t->dwStyle;
  bool child = (style & WS_CHILD) != 0;
  HWND hParent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  // A pop-up without a parent is owned by the main window. The test against this keeps a dialog
  // that is itself the main window from becoming its own owner.
  if (!child && !hParent) {
    CWnd* main = AfxGetMainWnd();
    if (main && main != this) hParent = main->GetSafeHwnd();
  }
  // the font, and the controls laid out at its real size: a text wider than
  // its control widens the control, or the whole layout
  HFONT hFont = nullptr;
  if (!t->strFont.IsEmpty() || (style & DS_SETFONT)) {
    LOGFONT lf{};
    // the size at 96 dots an inch, scaled: a dialog grows by the screen's factor exactly
    lf.lfHeight = -ZkScreenFromLogical(((t->nPointSize > 0 ? t->nPointSize : 8) * 96 + 36) / 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, t->strFont.IsEmpty() ? L"MS Shell Dlg" : (LPCTSTR)t->strFont, LF_FACESIZE - 1);
    hFont = CreateFontIndirectW(&lf);
  }
  std::vector<RECT> items;
  for (const ZkDlgItem& it : t->items) {
    int x = it.x * bu.x / 4, y = it.y * bu.y / 8;
    items.push_back(RECT{x, y, x + it.cx * bu.x / 4, y + it.cy * bu.y / 8});
  }
  // Both edges are scaled and then subtracted, so the width matches the rounding of rc.left below.
  // With x = 5, cx = 101 and a base width of 6 this gives 159 - 7 = 152, where scaling cx alone
  // would give 151.
  int clientCx = (t->x + t->cx) * bu.x / 4 - t->x * bu.x / 4;
  ZkFitTemplateItems(hFont ? hFont : (HFONT)GetStockObject(DEFAULT_GUI_FONT), *t, items, &clientCx);
  RECT rc{t->x * bu.x / 4, t->y * bu.y / 8, t->x * bu.x / 4 + clientCx, (t->y + t->cy) * bu.y / 8};
  // the template gives the client area
  ZkWindow probe;
  // A temporary ZkWindow carrying the styles of the coming dialog, so that ZkNcInsets can give the
  // frame sizes before a real window exists. The value 1 for the menu merely says that there will
  // be one.
  probe.style = style;
  probe.exStyle = t->dwExStyle | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0) |
                  ((style & DS_CONTROL) && (style & WS_CHILD) ? WS_EX_CONTROLPARENT : 0);
  probe.h = (HWND)1;
  probe.menu = t->nMenuID ? (HMENU)1 : nullptr;
  RECT in = ZkNcInsets(&probe);
  rc.left -= in.left;
  rc.top -= in.top;
  rc.right += in.right;
  rc.bottom += in.bottom;
  // The template's position is relative to the owner's client area and has to become a screen
  // position, unless DS_ABSALIGN says it already is one. A child stays relative to its parent.
  if (!child && hParent && !(style & DS_ABSALIGN)) {
    POINT o = ZkClientOrigin(hParent);
    rc.left += o.x;
    rc.right += o.x;
    rc.top += o.y;
    rc.bottom += o.y;
  }
  if (!child) {
    // a pop-up opens inside the work area: a template placed at the owner's
    // corner would put its frame off the screen's edge
    RECT work{0, 0, 0, 0};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (work.right > work.left) {
      int dx = 0, dy = 0;
      // Right and bottom are corrected first and left and top last, so a dialog too large for the
      // area keeps its upper left corner visible. In a work area from 0 to 1000, 900..1200 moves
      // to 700..1000, while 100..1300 ends at 0..1200.
      if (rc.right > work.right) dx = work.right - rc.right;
      if (rc.left + dx < work.left) dx = work.left - rc.left;
      if (rc.bottom > work.bottom) dy = work.bottom - rc.bottom;
      if (rc.top + dy < work.top) dy = work.top - rc.top;
      OffsetRect(&rc, dx, dy);
    }
  }
  HMENU hMenu = nullptr;
  if (t->nMenuID && !child) hMenu = LoadMenuW(hInst, MAKEINTRESOURCE(t->nMenuID));
  // WS_VISIBLE is held back so that the window appears only once its controls exist and
  // WM_INITDIALOG has run. In this structure cy comes before cx and y before x.
  CREATESTRUCTW cs{nullptr, hInst, child ? (HMENU)0 : hMenu, hParent, rc.bottom - rc.top, rc.right - rc.left,
                   rc.top, rc.left, (LONG)(style & ~WS_VISIBLE), t->strCaption, L"#32770",
                   probe.exStyle};
  m_nModalResult = -1;
  if (!ZkCreateWindow(cs, this)) {
    if (hFont) DeleteObject(hFont);
    return FALSE;
  }
  HWND h = m_hWnd;
  if (hFont) {
    ZkSend(h, WM_SETFONT, (WPARAM)hFont, FALSE);
    if (!ZkWin(h)) return FALSE;
  }
  int fontPx = ZkFontHeight(hFont);
  for (size_t i = 0; i < t->items.size(); ++i) {
    const ZkDlgItem& it = t->items[i];
    int x = items[i].left, y = items[i].top;
    int cx = items[i].right - items[i].left, cy = items[i].bottom - items[i].top;
    // For a combo box with a drop-down list, the template's height describes the opened list. It
    // travels in the creation parameter, while the window itself gets the closed height: with a
    // font height of 13 and an item height of 60, cy is 21 and dropCy 60.
    bool combo = ZkCompareNoCaseW((LPCTSTR)it.strClass, L"ComboBox") == 0;
    int dropCy = cy;
    if (combo && (it.dwStyle & 3) != CBS_SIMPLE) cy = fontPx + 8;
    CREATESTRUCTW ccs{combo ? (LPVOID)(INT_PTR)dropCy : nullptr, hInst, (HMENU)(INT_PTR)it.nID, h, cy, cx, y, x,
                      (LONG)(it.dwStyle | WS_CHILD), it.strText, it.strClass, it.dwExStyle};
    HWND c = ZkCreateWindow(ccs, nullptr);
    // Creating a control can run code that destroys the dialog, which ends the creation. A control
    // that merely fails to be created is left out, and the dialog goes on without it.
    if (!ZkWin(h)) return FALSE;
    if (!c) continue;
    if (hFont) ZkSend(c, WM_SETFONT, (WPARAM)hFont, FALSE);
  }
  // DS_CENTER, and pop-ups whose template leaves the place open (modal or
  // not), start centred on their owner: its client corner would put them
  // over the owner's title and menu bar
  if (!child && ((style & DS_CENTER) || (t->x == 0 && t->y == 0)))
    CenterWindow();
  if (!ZkWin(h)) return FALSE;
  HWND first = ::GetNextDlgTabItem(h, nullptr, FALSE);
  LRESULT init = ZkSend(h, WM_INITDIALOG, (WPARAM)first, 0);
  if (!ZkWin(h)) return FALSE;
  // A nonzero answer leaves the focus to the dialog manager; zero means the handler has placed it,
  // and the control is only noted. An invisible dialog keeps the choice in dlgFocus until it is
  // activated.
  if (init) {
    if (ZkWindow* w = ZkWin(h))
      if (!w->dlgFocus || !ZkWin(w->dlgFocus)) w->dlgFocus = first;
    if (style & WS_VISIBLE) DlgSetFocus(h, first);
  } else if (HWND f = ::GetFocus()) {
    if (::IsChild(h, f)) ZkWin(h)->dlgFocus = f;
  }
  // The WM_INITDIALOG handler may already have shown the window, so its present style is tested
  // and not just that of the template.
  if (ZkWin(h) && (style & WS_VISIBLE) && !(ZkWin(h)->style & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
  return ZkWin(h) != nullptr;
}

HWND CDialog::PreModal() {
  HWND hTop = nullptr;
  CWnd* p = CWnd::GetSafeOwner(m_pParentWnd, &hTop);
  m_hWndTop = hTop;
  return p ? p->m_hWnd : nullptr;
}

void CDialog::PostModal() { m_hWndTop = nullptr; }

INT_PTR CDialog::DoModal() {
  HINSTANCE hInst = nullptr;
  // A template given to InitModalIndirect takes precedence over the named one.
  const ZkDlgTemplate* t = m_lpDialogTemplate ? m_lpDialogTemplate : ZkFindDialog(m_lpszTemplateName, &hInst);
  if (!t) return -1;
  HWND hParent = PreModal();
  bool reenable = false;
  // Only an owner that was enabled is enabled again afterwards. With nested dialogs, the inner one
  // must not wake an owner that an outer one has disabled.
  if (hParent && ::IsWindowEnabled(hParent)) {
    ::EnableWindow(hParent, FALSE);
    reenable = true;
  }
  m_nModalResult = -1;
  // Set before the window is created, so that an EndDialog called from OnInitDialog already ends
  // the modal state; the condition below then skips the loop.
  m_nFlags |= WF_CONTINUEMODAL;
  // The template is const and may be shared, so the styles are changed in a copy. A modal dialog
  // must be a pop-up even if its template describes a child.
  ZkDlgTemplate modal = *t;
  modal.dwStyle &= ~WS_CHILD;
  modal.dwStyle |= WS_POPUP;
  if (CreateDlgIndirect(&modal, CWnd::FromHandle(hParent), hInst) && (m_nFlags & WF_CONTINUEMODAL)) {
    HWND h = m_hWnd;
    if (!(GetStyle() & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
    m_nFlags |= WF_MODALLOOP;
    ZkPumpMessages();
    if (ZkWin(h)) ZkSend(h, WM_KICKIDLE, 2 /* MSGF_DIALOGBOX */, 0);  // idle time: update the controls' state
    // on screen with no answerer installed the user plays himself
    if (ZkWin(h) && ContinueModal() && ZkOnScreen() && !ZkAnswererInstalled()) RunModalLoop(0);
    // the answerer plays the user until the dialog ends
    for (int round = 0; round < 64 && ZkWin(h) && ContinueModal(); ++round) {
      // Each round describes the dialog afresh, so the answerer sees the effect of its last
      // answer. The limit of 64 rounds keeps one that never finishes the dialog from looping for
      // ever.
      ZkPrompt p;
      p.kind = ZkPromptKind::Dialog;
      p.owner = h;
      CString cap;
      GetWindowText(cap);
      p.caption = (LPCTSTR)cap;
      p.text = (LPCTSTR)ZkDescribeDialog(this);
      p.choices = {IDOK, IDCANCEL};
      // An answerer that just hands back the default cancels the dialog, as CZkUiScript does when
      // its queue is empty.
      p.defaultId = IDCANCEL;
      if (IS_INTRESOURCE(m_lpszTemplateName))
        p.fields[L"template"] = std::to_wstring((UINT)(UINT_PTR)m_lpszTemplateName);
      else if (m_lpszTemplateName)
        p.fields[L"template"] = m_lpszTemplateName;
      ZkAnswer a = ZkAsk(p);
      ZkPumpMessages();
      if (ZkWin(h)) ZkSend(h, WM_KICKIDLE, 2 /* MSGF_DIALOGBOX */, round);
      // The answerer can work on the window directly, so it may have ended or destroyed it before
      // its answer is looked at.
      if (!ZkWin(h) || !ContinueModal()) break;
      // Cancel is pressed once and the rounds stop. If the dialog refuses to close, the
      // EndModalLoop below ends it anyway.
      if (a.id < 0 || a.id == IDCANCEL) {
        ZkPressButton(this, IDCANCEL);
        ZkPumpMessages();
        break;
      }
      // An id of zero presses nothing, and the dialog is offered again in the next round.
      if (a.id > 0) {
        ZkPressButton(this, a.id);
        ZkPumpMessages();
      }
    }
    if (ZkWin(h) && ContinueModal()) EndModalLoop(IDCANCEL);  // no one answers: cancelled
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  }
  // The owner takes the activation, and with it its focused control, before the
  // dialog goes: else the desktop picks the window that gets the keyboard.
  if (reenable && ZkWin(hParent)) ::EnableWindow(hParent, TRUE);
  if (hParent && ZkWin(hParent) && (::GetActiveWindow() == m_hWnd || !::GetActiveWindow())) ::SetActiveWindow(hParent);
  if (ZkWin(m_hWnd))
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  // Also reached when the dialog ended itself during creation. The result is a member of this
  // object and outlives the window.
  if (m_hWnd) DestroyWindow();
  PostModal();
  return m_nModalResult;
}

// A modeless dialog is only hidden by this, as the global EndDialog does not destroy. Modeless
// classes therefore normally override OnOK and OnCancel to destroy their window.
void CDialog::EndDialog(int nResult) {
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
  ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  Default();
  // The result travels back to CreateDlgIndirect, where it decides who sets the first focus.
  return OnInitDialog();
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
  OnSetFont(CFont::FromHandle((HFONT)wParam));
  Default();
  return 0;
}

BOOL CDialog::OnInitDialog() {
  // If the data cannot be moved into the controls, the dialog ends with -1, the value DoModal also
  // gives for a missing template.
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

void CDialog::OnOK() {
  // Data that fails to transfer or validate keeps the dialog open for correction.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Only keyboard messages are offered to the dialog manager, after the base class has had its
  // turn. The rest return FALSE and are dispatched by the caller.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
    return ZkIsDialogMessage(m_hWnd, pMsg);
  }
  return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Commands and their state updates go on to the thread when the dialog has no handler. Other
  // notifications stop here, since they concern the dialog's own controls.
  if ((UINT)nCode != CN_COMMAND && (UINT)nCode != CN_UPDATE_COMMAND_UI) return FALSE;
  CWinThread* t = AfxGetThread();
  return t && t->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CDialog::CheckAutoCenter() { return TRUE; }

void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* p) {
  if (p) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, (WPARAM)p->m_hWnd, 1);
}
void CDialog::SetDefID(UINT nID) { ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return (DWORD)::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0); }
void CDialog::MapDialogRect(LPRECT r) const { ::MapDialogRect(m_hWnd, r); }

void ZkPressButton(CWnd* pDlg, int nID) {
  if (!pDlg || !ZkWin(pDlg->m_hWnd)) return;
  HWND hDlg = pDlg->m_hWnd;
  HWND b = GetDlgItem(hDlg, nID);
  if (b && IsButtonClass(b)) {
    if (!ZkVisibleTree(b) || !IsWindowEnabled(b)) return;  // a user cannot press it
    RECT r;
    GetWindowRect(b, &r);
    POINT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // A real click is made when the button's centre is actually on top at that point. If another
    // window covers it, BM_CLICK reaches the button directly.
    if (WindowFromPoint(mid) == b)
      ZkClickWindow(b);
    else
      ZkSend(b, BM_CLICK, 0, 0);
    return;
  }
  // Without a button of that id the command is sent all the same, so IDOK and IDCANCEL work in
  // dialogs that lack those buttons.
  ZkSend(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)b);
}

CString ZkDescribeDialog(CWnd* pDlg) {
  CString out;
  if (!pDlg || !ZkWin(pDlg->m_hWnd)) return out;
  ZkWindow* d = ZkWin(pDlg->m_hWnd);
  for (HWND c : d->children) {
    ZkWindow* w = ZkWin(c);
    if (!w) continue;
    CString line, text;
    CWnd::FromHandle(c)->GetWindowText(text);
    std::wstring cls = w->cls ? w->cls->name : L"?";
    // A child gives one line such as "1 Button 'OK' disabled". The cast through short shows the id
    // 65535 as -1.
    line.Format(L"%d %s '%s'", (int)(short)w->id, cls.c_str(), (LPCTSTR)text);
    if (IsButtonClass(c) && !IsPushButton(c)) {
      CString s;
      s.Format(L" checked=%d", (int)ZkSend(c, BM_GETCHECK, 0, 0));
      line += s;
    } else if (ZkCompareNoCaseW(cls, L"ComboBox") == 0) {
      CString s;
      s.Format(L" sel=%d count=%d", (int)ZkSend(c, CB_GETCURSEL, 0, 0), (int)ZkSend(c, CB_GETCOUNT, 0, 0));
      line += s;
    } else if (ZkCompareNoCaseW(cls, L"ListBox") == 0) {
      CString s;
      s.Format(L" sel=%d count=%d", (int)ZkSend(c, LB_GETCURSEL, 0, 0), (int)ZkSend(c, LB_GETCOUNT, 0, 0));
      line += s;
    }
    if (w->style & WS_DISABLED) line += L" disabled";
    if (!(w->style & WS_VISIBLE)) line += L" hidden";
    out += line;
    out += L"\n";
  }
  return out;
}

// --- scripted answers --------------------------------------------------------------------------------
struct CZkUiScript::Entry {
  // Has to match the kind of the prompt, unless cancel is set.
  ZkPromptKind kind;
  bool cancel = false;
  // Gets the open dialog, may work on its controls, and returns the id of the button to press.
  std::function<int(CWnd*)> dialog;
  // Several files for a file prompt, one folder, or a single text holding the print output or the
  // margins.
  std::vector<CString> paths;
  int id = 0;
};

CZkUiScript::CZkUiScript() {
  // The installed function holds this, so the object must stay alive and in place until its
  // destructor runs.
  m_prev = ZkSetAnswerer([this](const ZkPrompt& p) { return Answer(p); });
}

CZkUiScript::~CZkUiScript() {
  // Puts back the answerer found at construction, so nested scripts have to be destroyed in
  // reverse order. Entries that were not used are freed with the queue.
  ZkSetAnswerer(m_prev);
  for (Entry* e : m_queue) delete e;
}

int CZkUiScript::Pending() const { return (int)m_queue.size(); }

void CZkUiScript::OnDialog(std::function<int(CWnd*)> fn) {
  Entry* e = new Entry();
  e->kind = ZkPromptKind::Dialog;
  e->dialog = std::move(fn);
  m_queue.push_back(e);
}

void CZkUiScript::PressOnDialog(int nID) {
  OnDialog([nID](CWnd*) { return nID; });
}

void CZkUiScript::FileAnswer(LPCTSTR p) { FileAnswer(std::vector<CString>{CString(p)}); }

void CZkUiScript::FileAnswer(const std::vector<CString>& paths) {
  Entry* e = new Entry();
  e->kind = ZkPromptKind::FileDialog;
  e->paths = paths;
  e->id = IDOK;
  m_queue.push_back(e);
}

void CZkUiScript::FolderAnswer(LPCTSTR p) {
  Entry* e = new Entry();
  e->kind = ZkPromptKind::FolderDialog;
  e->paths.push_back(p);
  e->id = IDOK;
  m_queue.push_back(e);
}

void CZkUiScript::MenuAnswer(UINT nCmd) {
  Entry* e = new Entry();
  e->kind = ZkPromptKind::Menu;
  e->id = (int)nCmd;
  m_queue.push_back(e);
}

void CZkUiScript::MessageAnswer(int nID) {
  Entry* e = new Entry();
  e->kind = ZkPromptKind::MessageBox;
  e->id = nID;
  m_queue.push_back(e);
}

void CZkUiScript::PrintAnswer(LPCTSTR out) {
  Entry* e = new Entry();
  e->kind = ZkPromptKind::PrintDialog;
  e->paths.push_back(out ? out : L"");
  e->id = IDOK;
  m_queue.push_back(e);
}

void CZkUiScript::PageSetupAnswer(LPCTSTR margins) {
  Entry* e = new Entry();
  e->kind = ZkPromptKind::PageSetupDialog;
  e->paths.push_back(margins ? margins : L"");
  e->id = IDOK;
  m_queue.push_back(e);
}

// The cancel flag fits a prompt of whatever kind comes next, so the kind stored here plays no part
// in the matching.
void CZkUiScript::Cancel() {
  Entry* e = new Entry();
  e->kind = ZkPromptKind::Other;
  e->cancel = true;
  m_queue.push_back(e);
}

ZkAnswer CZkUiScript::Answer(const ZkPrompt& p) {
  CString line;
  switch (p.kind) {
    case ZkPromptKind::Dialog: line = L"dialog " + CString(p.caption.c_str()); break;
    case ZkPromptKind::FileDialog: {
      auto it = p.fields.find(L"mode");
      line = (it != p.fields.end() && it->second == L"save") ? L"save " : L"open ";
      line += p.caption.c_str();
      break;
    }
    case ZkPromptKind::FolderDialog: line = L"folder " + CString(p.caption.c_str()); break;
    case ZkPromptKind::Menu: line = L"menu"; break;
    case ZkPromptKind::MessageBox: line = L"message " + CString(p.text.c_str()); break;
    case ZkPromptKind::PrintDialog: line = L"print " + CString(p.caption.c_str()); break;
    case ZkPromptKind::PageSetupDialog: line = L"pagesetup " + CString(p.caption.c_str()); break;
    default: line = L"other " + CString(p.caption.c_str()); break;
  }
  // Logged before the queue is looked at, so prompts that found no matching answer appear too.
  m_log.push_back(line);
  ZkAnswer a;
  a.id = p.defaultId;
  // A message box with no entry of its own at the front is answered by ZkDefaultAnswer and leaves
  // the queue untouched. A cancel entry at the front still applies to it.
  if (p.kind == ZkPromptKind::MessageBox && (m_queue.empty() || m_queue.front()->kind != p.kind)) {
    if (m_queue.empty() || !m_queue.front()->cancel) return ZkDefaultAnswer(p);
  }
  if (m_queue.empty()) return a;
  Entry* e = m_queue.front();
  if (!e->cancel && e->kind != p.kind) return a;  // out of step: the default, the answer stays queued
  // Removed before its callback runs: the callback may open another prompt, which comes back into
  // this function and must find the next entry at the front. hold then frees the entry on each way
  // out.
  m_queue.erase(m_queue.begin());
  std::unique_ptr<Entry> hold(e);
  if (e->cancel) {
    // A menu reports that nothing was chosen with 0, not with IDCANCEL.
    a.id = p.kind == ZkPromptKind::Menu ? 0 : IDCANCEL;
    return a;
  }
  switch (p.kind) {
    case ZkPromptKind::Dialog:
      a.id = e->dialog ? e->dialog(CWnd::FromHandle(p.owner)) : IDCANCEL;
      break;
    case ZkPromptKind::FileDialog:
    case ZkPromptKind::FolderDialog: {
      a.id = IDOK;
      std::wstring t;
      for (size_t i = 0; i < e->paths.size(); ++i) {
        // Several paths travel as one text, separated by line breaks.
        if (i) t += L"\n";
        t += (LPCTSTR)e->paths[i];
      }
      a.text = t;
      break;
    }
    case ZkPromptKind::PrintDialog:
    case ZkPromptKind::PageSetupDialog:
      a.id = IDOK;
      a.text = e->paths.empty() ? L"" : (LPCTSTR)e->paths[0];
      break;
    default:
      a.id = e->id;
      break;
  }
  return a;
}

// --- console answerer ------------------------------------------------------------------------------
static const struct {
  const wchar_t* name;
  int id;
} kButtonNames[] = {{L"ok", IDOK}, {L"cancel", IDCANCEL}, {L"abort", IDABORT}, {L"retry", IDRETRY},
                    {L"ignore", IDIGNORE}, {L"yes", IDYES}, {L"no", IDNO}, {L"close", IDCLOSE},
                    {L"help", IDHELP}, {L"try", IDTRYAGAIN}, {L"continue", IDCONTINUE}};

// Tries the names first, then up to four digits. Zero means neither: "12ab" fails because its
// leading digits are not the whole text.
static int ButtonByName(const CString& s) {
  for (auto& n : kButtonNames)
    if (s.CompareNoCase(n.name) == 0) return n.id;
  // a button id in digits, nothing else
  if (s.IsEmpty() || s.GetLength() > 4 || s.SpanIncluding(L"0123456789") != s) return 0;
  return _wtoi(s);
}

// A pop-up menu's item by its id or by its text ("&" and the shortcut after
// a tab left out, case ignored); 0 when nothing matches.
static int MenuChoice(const ZkPrompt& p, CString line) {
  if (line.IsEmpty()) return 0;
  // A line of digits is taken as the command id without checking that the menu contains it.
  if (line.SpanIncluding(L"0123456789") == line) return _wtoi(line);
  line.Remove(L'&');
  CString items = p.text.c_str();
  int start = 0;
  // Each line of the prompt is an id, a space and the item's text. With "120 &Open\tCtrl+O" the
  // compared text is "Open", so the answer "open" gives 120. Tokenize sets start to -1 when the
  // lines run out.
  for (CString item = items.Tokenize(L"\n", start); start >= 0; item = items.Tokenize(L"\n", start)) {
    int space = item.Find(L' ');
    if (space < 0) continue;
    CString text = item.Mid(space + 1);
    int tab = text.Find(L'\t');
    if (tab >= 0) text = text.Left(tab);
    text.Remove(L'&');
    text.Trim();
    if (text.CompareNoCase(line) == 0) return _wtoi(item.Left(space));
  }
  return 0;
}

// "yes, no or cancel" for the buttons of a box.
static CString ButtonList(const std::vector<int>& ids) {
  CString out;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) out += i + 1 == ids.size() ? L" or " : L", ";
    CString name;
    for (auto& n : kButtonNames)
      if (n.id == ids[i]) name = n.name;
    // A button without a name is listed by its number, a form ButtonByName also reads.
    if (name.IsEmpty()) name.Format(L"%d", ids[i]);
    out += name;
  }
  return out;
}

// Tries the named keys, then a single letter or digit, then F1 to F24, then a hexadecimal code.
// Returns 0 when nothing fits.
UINT ZkVirtualKeyFromName(LPCTSTR lpszName) {
  static const struct {
    const wchar_t* name;
    UINT vk;
  } keys[] = {{L"Up", VK_UP},         {L"Down", VK_DOWN},       {L"Left", VK_LEFT},         {L"Right", VK_RIGHT},
              {L"Home", VK_HOME},     {L"End", VK_END},         {L"PageUp", VK_PRIOR},      {L"PageDown", VK_NEXT},
              {L"Space", VK_SPACE},   {L"Enter", VK_RETURN},    {L"Escape", VK_ESCAPE},     {L"Esc", VK_ESCAPE},
              {L"Tab", VK_TAB},       {L"Backspace", VK_BACK},  {L"Insert", VK_INSERT},     {L"Delete", VK_DELETE},
              {L"Multiply", VK_MULTIPLY}, {L"Add", VK_ADD},     {L"Subtract", VK_SUBTRACT}};
  CString name(lpszName ? lpszName : L"");
  name.Trim();
  if (name.IsEmpty()) return 0;
  for (const auto& k : keys)
    if (name.CompareNoCase(k.name) == 0) return k.vk;
  if (name.GetLength() == 1) {
    const wchar_t c = (wchar_t)towupper(name[0]);
    // The virtual-key codes of letters and digits equal their upper-case character codes.
    if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) return (UINT)c;
    return 0;
  }
  // A lone "F" was already taken as the letter above, so at least one character follows here.
  // "F12" gives VK_F1 + 11, while "F0" and "F25" give 0.
  if ((name[0] == L'F' || name[0] == L'f') && name.GetLength() <= 3) {
    int n = 0;
    for (int i = 1; i < name.GetLength(); i++) {
      if (name[i] < L'0' || name[i] > L'9') return 0;
      n = n * 10 + (name[i] - L'0');
    }
    return n >= 1 && n <= 24 ? (UINT)(VK_F1 + n - 1) : 0;
  }
  // One or two hexadecimal digits after the prefix: "0x1B" gives 1 * 16 + 11 = 27. Zero is refused
  // as not being a key.
  if (name.GetLength() > 2 && name.GetLength() <= 4 && name[0] == L'0' && (name[1] == L'x' || name[1] == L'X')) {
    UINT n = 0;
    for (int i = 2; i < name.GetLength(); i++) {
      const wchar_t c = (wchar_t)towupper(name[i]);
      if (c >= L'0' && c <= L'9') n = n * 16 + (c - L'0');
      else if (c >= L'A' && c <= L'F') n = n * 16 + (c - L'A' + 10);
      else return 0;
    }
    return n > 0 && n < 256 ? n : 0;
  }
  return 0;
}

// A key of a console script line: a virtual-key number or a name.
static UINT ConsoleKey(const CString& name) {
  // A number is a key code, so "9" means code 9 and not the digit key; that one is reached with
  // "57" or "0x39". Names and the "0x" form read as 0 here and go on to the lookup.
  const int n = _wtoi(name);
  if (n > 0 && n < 256) return (UINT)n;
  return ZkVirtualKeyFromName(name);
}

ZkAnswerer ZkMakeConsoleAnswerer(std::function<BOOL(CString&)> readLine, std::function<void(const CString&)> print) {
  // The returned function keeps its own copies of readLine and print. When readLine reports the
  // end of input, the answer is the prompt's default.
  return [readLine, print](const ZkPrompt& p) -> ZkAnswer {
    ZkAnswer a;
    a.id = p.defaultId;
    CString line;
    switch (p.kind) {
      case ZkPromptKind::Dialog: {
        print(CString(L"[dialog] ") + p.caption.c_str());
        print(p.text.c_str());
        HWND hDlg = p.owner;
        // Lines act on the open dialog one after another until "ok", "cancel" or "press" returns
        // an id. The window is tested before each read because a command may have closed it.
        while (ZkWin(hDlg) && readLine(line)) {
          line.Trim();
          if (line.IsEmpty()) continue;
          CString verb = line.SpanExcluding(L" ");
          CString rest = line.Mid(verb.GetLength());
          rest.TrimLeft();
          CString idText = rest.SpanExcluding(L" ");
          CString arg = rest.Mid(idText.GetLength());
          // Drops just the one separating space: "set 1001 two words" gives the id 1001 and the
          // argument "two words", and further leading blanks stay part of the argument.
          if (!arg.IsEmpty()) arg = arg.Mid(1);
          int id = _wtoi(idText);
          if (verb == L"ok") {
            a.id = IDOK;
            return a;
          }
          if (verb == L"cancel") {
            a.id = IDCANCEL;
            return a;
          }
          if (verb == L"press") {
            a.id = id;
            return a;
          }
          if (verb == L"key") {
            HWND c = GetDlgItem(hDlg, id);
            UINT vk = ConsoleKey(arg.Trim());
            if (!c || !vk) {
              print(L"no control or key: " + line);
              continue;
            }
            // The key is meant for this control, so it gets the focus first. Pumping afterwards
            // lets the key take effect before the next line is read.
            SetFocus(c);
            ZkPressKey(vk);
            ZkPumpMessages();
            continue;
          }
          if (verb == L"menu") {
            // a choice from the window's menu bar by path ("File/Print...")
            if (!ZkChooseMenu(CWnd::FromHandle(hDlg), rest)) print(L"no menu item " + rest);
            continue;
          }
          HWND c = GetDlgItem(hDlg, id);
          if (!c) {
            print(L"no control " + idText);
            continue;
          }
          if (verb == L"set") {
            ZkEnterText(c, arg);
          } else if (verb == L"check") {
            // BM_SETCHECK changes the mark without telling the parent, so the click notification
            // is sent separately; the list box selection below needs the same.
            ZkSend(c, BM_SETCHECK, (WPARAM)_wtoi(arg), 0);
            ZkNotifyParent(c, BN_CLICKED);
          } else if (verb == L"select") {
            ZkWindow* w = ZkWin(c);
            if (w && w->cls && ZkCompareNoCaseW(w->cls->name, L"ComboBox") == 0) {
              ZkComboPick(c, _wtoi(arg));
            } else {
              ZkSend(c, LB_SETCURSEL, (WPARAM)_wtoi(arg), 0);
              ZkNotifyParent(c, LBN_SELCHANGE);
            }
          } else {
            print(L"unknown: " + line);
          }
        }
        return a;
      }
      case ZkPromptKind::FileDialog:
      case ZkPromptKind::FolderDialog: {
        auto it = p.fields.find(L"mode");
        CString head = p.kind == ZkPromptKind::FolderDialog ? L"[folder] "
                       : (it != p.fields.end() && it->second == L"save") ? L"[save] " : L"[open] ";
        print(head + p.caption.c_str());
        if (!readLine(line)) return a;
        line.Trim();
        // An empty line cancels here, whereas the print and page setup prompts take it as
        // acceptance.
        if (line.IsEmpty()) {
          a.id = IDCANCEL;
          return a;
        }
        a.id = IDOK;
        a.text = (LPCTSTR)line;
        return a;
      }
      case ZkPromptKind::PrintDialog:
      case ZkPromptKind::PageSetupDialog: {
        // "cancel" cancels; an empty line accepts; any other text is the
        // output file (print) or the margins "l,t,r,b" (page setup)
        bool print_ = p.kind == ZkPromptKind::PrintDialog;
        auto f = p.fields.find(print_ ? L"file" : L"margins");
        CString head = print_ ? L"[print] " : L"[page setup] ";
        print(head + p.caption.c_str() + (f != p.fields.end() && !f->second.empty() ? CString(L" ") + f->second.c_str() : CString()));
        auto printers = p.fields.find(L"printers");
        // The list is printed only when a line break shows that there is more than one printer.
        if (print_ && printers != p.fields.end() && printers->second.find(L'\n') != std::wstring::npos) {
          CString list(printers->second.c_str());
          list.Replace(L"\n", L", ");
          print(L"printers: " + list + L" (printer:NAME prints on one of them)");
        }
        if (!readLine(line)) return a;
        line.Trim();
        if (line.CompareNoCase(L"cancel") == 0) {
          a.id = IDCANCEL;
          return a;
        }
        a.id = IDOK;
        a.text = (LPCTSTR)line;
        return a;
      }
      case ZkPromptKind::Menu: {
        print(L"[menu]");
        print(p.text.c_str());
        if (!readLine(line)) return a;
        line.Trim();
        a.id = MenuChoice(p, line);
        return a;
      }
      case ZkPromptKind::MessageBox: {
        // The box's buttons are the only answers: anything else is refused and the next line read.
        std::vector<int> buttons = p.choices.empty() ? ZkMessageBoxButtons(p.type) : p.choices;
        CString list = ButtonList(buttons);
        print(CString(L"[message] ") + p.caption.c_str() + L": " + p.text.c_str() + L" [" + list + L"]");
        for (;;) {
          if (!readLine(line)) return a;
          line.Trim();
          if (line.IsEmpty()) return a;  // Enter: the default button
          int id = ButtonByName(line);
          // An unknown word gives 0 from ButtonByName, which is then refused like the id of a
          // button the box does not have.
          if (std::find(buttons.begin(), buttons.end(), id) != buttons.end()) {
            a.id = id;
            return a;
          }
          // A long line is cut to 200 characters before it is echoed.
          print(L"not an answer: " + (line.GetLength() > 200 ? line.Left(200) : line) + L"; answer " + list);
        }
      }
      default:
        return ZkDefaultAnswer(p);
    }
  };
}

ZkAnswerer ZkMakeStdioAnswerer() {
  return ZkMakeConsoleAnswerer(
      [](CString& out) -> BOOL {
        std::string line;
        // At the end of the input this returns FALSE, and the prompt is then settled by its
        // default. Text is UTF-8 in both directions, and std::endl flushes each line, so a program
        // at the other end of a pipe sees the question before it has to answer.
        if (!std::getline(std::cin, line)) return FALSE;
        out = ZkFromUtf8(line).c_str();
        return TRUE;
      },
      [](const CString& text) { std::cout << ZkToUtf8(std::wstring(text.GetString())) << std::endl; });
}
