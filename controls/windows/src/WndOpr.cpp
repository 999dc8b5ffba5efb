// CWndOpr: keys and hot-key texts, dialogs and windows, combo and list
// helpers, font lists and the conversions between dialogs and CAD.
#include "WndOpr.h"

#include <windows.h>

#include "StringOpr.h"

namespace {

// Reads and builds hot-key texts, moves and shows windows, fills combo boxes, collects font faces
// and converts text settings between dialog and CAD forms. Hot-key tests combine a key passed in
// by the caller with the modifiers held at that moment, read through this function. Full-screen
// mode is the one part that keeps state between calls: g_full remembers a single window from
// entering until leaving. The other helpers work on their arguments and can be called in any
// order.
bool Down(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Compares exactly, so the pieces must already be trimmed and lower-cased, as IsHotkeyCString
// does.
bool HasPiece(const CStringArray& pieces, const wchar_t* a, const wchar_t* b = nullptr) {
  for (INT_PTR i = 0; i < pieces.GetSize(); i++)
    if (pieces[i] == a || (b && pieces[i] == b)) return true;
  return false;
}

// One modifier group: its key held needs the generic name, released forbids
// all three names; a side key held needs the generic or that side's name.
bool ModifierMatches(const CStringArray& pieces, int vk, int vkLeft, int vkRight, const wchar_t* generic,
                     const wchar_t* left, const wchar_t* right) {
  if (Down(vk)) {
    if (!HasPiece(pieces, generic)) return false;
  } else if (HasPiece(pieces, generic, left) || HasPiece(pieces, right)) {
    return false;
  }
  if (Down(vkLeft) && !HasPiece(pieces, generic, left)) return false;
  if (Down(vkRight) && !HasPiece(pieces, generic, right)) return false;
  return true;
}

// The key a short piece names: a letter its letter key, a digit the digit
// key and the keypad digit, "f1" … "f24" the function keys.
bool PieceNamesKey(const CString& piece, UINT nKey) {
  const int n = piece.GetLength();
  if (n == 1) {
    const wchar_t c = piece[0];
    // Virtual key codes of letters equal the capital's character code, so "s" names key 'S'.
    if (c >= L'a' && c <= L'z') return nKey == static_cast<UINT>(c - L'a' + 'A');
    if (c >= L'0' && c <= L'9') return nKey == static_cast<UINT>(c) || nKey == static_cast<UINT>(c - L'0' + VK_NUMPAD0);
    return nKey == static_cast<UINT>(c);
  }
  // A lone "f" was handled above as a letter. "f12" gives 12 and VK_F1 + 11; "f0" and "f25" fail
  // the range test.
  if (piece[0] == L'f' && n <= 3) {
    int number = 0;
    for (int i = 1; i < n; i++) {
      if (piece[i] < L'0' || piece[i] > L'9') return false;
      number = number * 10 + (piece[i] - L'0');
    }
    return number >= 1 && number <= 24 && nKey == static_cast<UINT>(VK_F1 + number - 1);
  }
  return false;
}

// The window now full screen, its former parent and placement.
struct FullScreenState {
  bool active = false;
  HWND window = NULL;
  HWND parent = NULL;
  DWORD style = 0;
  WINDOWPLACEMENT place{};
};
// One record for the whole module, so one window at a time can be full screen.
FullScreenState g_full;

struct FaceList {
  CStringArray* out;
  INT_PTR first;  // where this enumeration's faces start
};

// One entry per face name, TrueType faces only.
int CALLBACK CollectTrueType(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  // Returning 1 keeps the enumeration going; 0 would end it at the first face skipped.
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  FaceList* list = reinterpret_cast<FaceList*>(param);
  // The same face is reported once per character set, hence the search. It begins at first, so
  // entries the caller already had are neither compared nor changed.
  for (INT_PTR i = list->first; i < list->out->GetSize(); i++)
    if (list->out->GetAt(i) == lf->lfFaceName) return 1;
  list->out->Add(lf->lfFaceName);
  return 1;
}

}  // namespace

// --- keys and hot keys ---------------------------------------------------------

int CWndOpr::KeyIsPressed(int nVirtKey) { return GetAsyncKeyState(nVirtKey) & 0x8000; }

// Bit 1 asks about the keys that move along a line, bit 2 about those that move between lines; 3
// asks about both. IsCursorKey uses the same groups for a key given by code, so the two must
// change together.
int CWndOpr::IsCursorKeyPressed(int nFlags) {
  if ((nFlags & 1) && (Down(VK_RIGHT) || Down(VK_LEFT) || Down(VK_HOME) || Down(VK_END))) return TRUE;
  if ((nFlags & 2) && (Down(VK_NEXT) || Down(VK_DOWN) || Down(VK_UP) || Down(VK_PRIOR))) return TRUE;
  return FALSE;
}

int CWndOpr::IsCursorKey(UINT nKey, int nFlags) {
  if ((nFlags & 1) && (nKey == VK_END || nKey == VK_HOME || nKey == VK_LEFT || nKey == VK_RIGHT)) return TRUE;
  if ((nFlags & 2) && (nKey == VK_PRIOR || nKey == VK_NEXT || nKey == VK_UP || nKey == VK_DOWN)) return TRUE;
  return FALSE;
}

// An exact match, with Shift 1, Ctrl 2 and Alt 4: flags 3 need Ctrl and Shift down and Alt up, and
// 0 needs all three up.
int CWndOpr::ModKeysArePressed(int nModFlags) {
  return Down(VK_CONTROL) == ((nModFlags & 2) != 0) && Down(VK_SHIFT) == ((nModFlags & 1) != 0) &&
         Down(VK_MENU) == ((nModFlags & 4) != 0);
}

CString CWndOpr::GetKeysCString(int nModFlags, UINT nKey) {
  CString text;
  auto add = [&text](const CString& piece) {
    if (!text.IsEmpty()) text += L" + ";
    text += piece;
  };
  if (nModFlags & 2) add(L"Ctrl");
  if (nModFlags & 1) add(L"Shift");
  if (nModFlags & 4) add(L"Alt");
  // For letters and digits the key code is also the character, so flags 3 with 'S' give "Ctrl +
  // Shift + S", a form IsHotkeyCString can read.
  add(CString(static_cast<wchar_t>(nKey)));
  return text;
}

// Every bit of nFlags must be set: 5 has flag 4, but 1 does not have 3. An nFlags of 0 is always
// met.
int CWndOpr::HasFlag(int nValue, int nFlags) { return (nValue & nFlags) == nFlags; }

int CWndOpr::IsHotkeyCString(UINT nKey, CString strHotkey) {
  CStringArray raw, pieces;
  CStringOpr::SpliteStrToAry(strHotkey, L"+", raw);
  for (INT_PTR i = 0; i < raw.GetSize(); i++) {
    CString piece = raw[i];
    piece.Trim(L" \t");
    piece.MakeLower();
    if (!piece.IsEmpty()) pieces.Add(piece);
  }
  if (pieces.GetSize() == 0) return FALSE;
  if (!ModifierMatches(pieces, VK_CONTROL, VK_LCONTROL, VK_RCONTROL, L"ctrl", L"lctrl", L"rctrl") ||
      !ModifierMatches(pieces, VK_MENU, VK_LMENU, VK_RMENU, L"alt", L"lalt", L"ralt") ||
      !ModifierMatches(pieces, VK_SHIFT, VK_LSHIFT, VK_RSHIFT, L"shift", L"lshift", L"rshift"))
    return FALSE;
  // Longer pieces can't name a key. "alt" gets through the length test but PieceNamesKey turns it
  // down, so a text of modifiers alone gives FALSE.
  for (INT_PTR i = 0; i < pieces.GetSize(); i++)
    if (pieces[i].GetLength() < 4 && PieceNamesKey(pieces[i], nKey)) return TRUE;
  return FALSE;
}

// --- dialogs and windows -------------------------------------------------------

void CWndOpr::ShowDialog(CWnd* pWnd) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  pWnd->GetWindowPlacement(&wp);
  // Placing a window with its minimized state would leave it an icon, so it is opened, to full
  // size if it was maximized before.
  if (wp.showCmd == SW_SHOWMINIMIZED) wp.showCmd = wp.flags == WPF_RESTORETOMAXIMIZED ? SW_SHOWMAXIMIZED : SW_RESTORE;
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  CRect r(wp.rcNormalPosition);
  // Right and bottom come first so that left and top have the last word: on a 1920 wide screen, a
  // dialog from 0 to 2000 moves to -80, then back to 0, keeping its caption's start in view.
  // Overhangs up to 4 pixels are left alone.
  if (r.right > cx + 4) r.OffsetRect(cx - r.right, 0);
  if (r.bottom > cy + 4) r.OffsetRect(0, cy - r.bottom);
  if (r.left < -4) r.OffsetRect(-r.left, 0);
  if (r.top < -4) r.OffsetRect(0, -r.top);
  wp.rcNormalPosition = r;
  pWnd->SetWindowPlacement(&wp);
  pWnd->BringWindowToTop();
}

// The window needs the WS_EX_LAYERED style, or the call fails unnoticed. Just the low byte of
// nAlpha counts: 255 is opaque, 256 wraps to 0 and is invisible.
void CWndOpr::ShowDialogAlpha(CWnd* pWnd, int nAlpha) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return;
  // Called on every message of a translucent bar: the window layer's own
  // entry, not one looked up in a library mapped and unmapped each time.
  SetLayeredWindowAttributes(pWnd->GetSafeHwnd(), 0, static_cast<BYTE>(nAlpha & 0xFF), LWA_ALPHA);
}

void CWndOpr::AcMinimizedDialog(CWnd* pWnd, UINT nType) {
  if (nType != SIZE_MINIMIZED || !pWnd || !pWnd->GetSafeHwnd()) return;
  // Each later rectangle replaces the one before: the screen less a strip at the bottom, then the
  // main window, then the parent.
  CRect ref(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 29);
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->GetWindowRect(&ref);
  CWnd* parent = pWnd->GetParent();
  if (parent && parent->GetSafeHwnd()) parent->GetWindowRect(&ref);
  pWnd->SetWindowPos(parent, ref.right - 290, ref.bottom - 56, 0, 0, SWP_SHOWWINDOW);
}

int CWndOpr::HideModalDialog(CWnd* pDlg, CWnd* pOwner) {
  if (!pDlg || !pOwner) return 0;
  // The owner is enabled before the dialog is hidden; otherwise Windows finds it disabled and may
  // activate another program's window. A disabled owner couldn't take the focus either.
  pOwner->EnableWindow(TRUE);
  pDlg->ShowWindow(SW_HIDE);
  pOwner->SetFocus();
  return 1;
}

int CWndOpr::ShowModalDialog(CWnd* pDlg, CWnd* pOwner) {
  if (!pDlg || !pOwner) return 0;
  pOwner->EnableWindow(FALSE);
  pDlg->ShowWindow(SW_SHOW);
  pDlg->EnableWindow(TRUE);
  pDlg->SetFocus();
  return 1;
}

void CWndOpr::EnableWindow(CWnd* pWnd) {
  if (!pWnd) return;
  pWnd->SetFocus();
  pWnd->EnableWindow(TRUE);
  pWnd->SetActiveWindow();
  // Repeated because a window still disabled at the first call could not take the focus.
  pWnd->SetFocus();
}

// A toggle: the first call enters, the next one leaves whatever window it is given.
int CWndOpr::FullScreen(CWnd* pWnd) {
  if (!g_full.active) {
    if (!pWnd || !pWnd->GetSafeHwnd()) return 0;
    g_full.window = pWnd->GetSafeHwnd();
    g_full.place = WINDOWPLACEMENT{};
    g_full.place.length = sizeof g_full.place;
    // Placement, style and parent must each be noted before the step that changes them, since
    // leaving restores from these values.
    pWnd->GetWindowPlacement(&g_full.place);
    g_full.style = pWnd->GetStyle();
    pWnd->ModifyStyle(WS_DLGFRAME | WS_THICKFRAME, 0);
    CWnd* parent = pWnd->GetParent();
    g_full.parent = parent ? parent->GetSafeHwnd() : NULL;
    CWnd* desktop = CWnd::GetDesktopWindow();
    pWnd->SetParent(desktop);
    CRect d;
    desktop->GetWindowRect(&d);
    // The desktop's rectangle starts at 0,0, so its right and bottom serve as width and height.
    pWnd->SetWindowPos(&CWnd::wndTopMost, d.left, d.top, d.right, d.bottom, SWP_SHOWWINDOW);
    g_full.active = true;
    return 1;
  }
  // Leaving: always the window that went full screen.
  CWnd* full = CWnd::FromHandle(g_full.window);
  // Cleared before the window is checked: if it was destroyed while full screen, the next call can
  // still enter anew.
  g_full.active = false;
  if (!full || !IsWindow(g_full.window)) return 1;
  // A child made a top-level window by the desktop becomes a child again.
  full->ModifyStyle(WS_CHILD | WS_POPUP, WS_DLGFRAME | WS_THICKFRAME | (g_full.style & (WS_CHILD | WS_POPUP)));
  full->SetParent(g_full.parent ? CWnd::FromHandle(g_full.parent) : NULL);
  // Ends the topmost state; the size is provisional, and the saved placement sets the real one
  // next.
  full->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 100, 100, SWP_NOOWNERZORDER);
  full->SetWindowPlacement(&g_full.place);
  return 1;
}

void CWndOpr::LeaveFullScreen() {
  if (g_full.active) FullScreen(NULL);
  // Drops the old handles, which Windows may later give to other windows.
  g_full = FullScreenState{};
}

void CWndOpr::MoveToXY(CRect& rect, int x, int y) { rect.OffsetRect(x - rect.left, y - rect.top); }

// --- combo boxes and lists -----------------------------------------------------

void CWndOpr::SetComboString(CComboBox* pCombo, CString strText) {
  if (!pCombo) return;
  for (int i = 0; i < pCombo->GetCount(); i++) {
    CString item;
    pCombo->GetLBText(i, item);
    // The first exact, case-sensitive match is selected. Text not in the list goes into the edit
    // field, which a drop-down list style combo lacks.
    if (item == strText) {
      pCombo->SetCurSel(i);
      return;
    }
  }
  pCombo->SetWindowText(strText);
}

void CWndOpr::SetComboStringArray(CComboBox* pCombo, CStringArray& ars) {
  if (!pCombo) return;
  // The old items go first. A combo with the sort style orders the new ones itself, so an item's
  // index may differ from that in ars.
  pCombo->ResetContent();
  for (INT_PTR i = 0; i < ars.GetSize(); i++) pCombo->AddString(ars[i]);
}

void CWndOpr::SetComboSelOKData(CComboBox* pCombo) {
  if (!pCombo) return;
  const int sel = pCombo->GetCurSel();
  if (sel < 0) return;
  CString item;
  pCombo->GetLBText(sel, item);
  pCombo->SetWindowText(item);
}

void CWndOpr::GetListSel(CListCtrl* pList, CIntArray& sel) {
  // Emptied even when there is no list, so the caller never sees an earlier selection.
  sel.RemoveAll();
  if (!pList) return;
  POSITION pos = pList->GetFirstSelectedItemPosition();
  while (pos) sel.Add(pList->GetNextSelectedItem(pos));
}

// --- fonts -----------------------------------------------------------------------

int CWndOpr::GetAllFont(CDC* pDC, CStringArray& ars) {
  if (!pDC || !pDC->GetSafeHdc()) return 0;
  LOGFONTW lf{};
  // With this character set and an empty face name, the enumeration covers every face in every
  // character set. Found faces are appended to ars.
  lf.lfCharSet = DEFAULT_CHARSET;
  FaceList list{&ars, ars.GetSize()};
  EnumFontFamiliesExW(pDC->GetSafeHdc(), &lf, CollectTrueType, reinterpret_cast<LPARAM>(&list), 0);
  return 1;
}

int CWndOpr::HasFont(CDC* pDC, CString strFace) {
  // 0 also answers the first face: callers have always read it so.
  if (!pDC || !pDC->GetSafeHdc()) return 0;
  CStringArray faces;
  GetAllFont(pDC, faces);
  return CStringOpr::FindArs(faces, strFace, 0);
}

// --- text conversions --------------------------------------------------------------

long CWndOpr::TurnCADTextHeight2Dlg(double dHeight, double a, double b) {
  // Adding 0.5 before the cut rounds heights that are not negative: 2.6 with factors 4 and 1.5 is
  // 15.6 and becomes 16. Turning 16 back gives about 2.67, so a round trip is not exact.
  return static_cast<long>(dHeight * (a * b) + 0.5);
}

double CWndOpr::TurnDlgTextHeight2CAD(long nHeight, double a, double b) { return nHeight / (a * b); }

DWORD CWndOpr::TurnCadAlignToDlg(int nHorz, int nVert) {
  const DWORD h = nHorz == 0 ? 0 : nHorz == 1 ? 1 : 2;
  const DWORD v = nVert == 0 ? 0 : nVert == 1 ? 1 : 2;
  // Horizontal sits in the two low bits, vertical above them, each 0 to 2: horizontal 2 with
  // vertical 1 is 6. Values other than 0 and 1 count as 2.
  return h + 4 * v;
}

void CWndOpr::TurnDlgAlignToCad(DWORD dwAlign, int& nHorz, int& nVert) {
  const DWORD h = dwAlign & 3, v = dwAlign >> 2;
  // The largest valid code is 2 + 4 * 2 = 10, and 3 is no horizontal value; anything else falls
  // back to 1 and 1.
  if (dwAlign > 10 || h == 3) {
    nHorz = 1;
    nVert = 1;
    return;
  }
  nHorz = static_cast<int>(h);
  nVert = static_cast<int>(v);
}

void CWndOpr::Logfont2CharFormat(CHARFORMAT& cf, const LOGFONT& lf, COLORREF color) {
  cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET;
  cf.dwEffects |= CFE_PROTECTED;
  // With automatic colour on, the control would ignore crTextColor. Effects not named here keep
  // their bits, so cf must be initialized by the caller.
  cf.dwEffects &= ~CFE_AUTOCOLOR;
  auto set = [&cf](DWORD effect, bool on) {
    if (on) cf.dwEffects |= effect;
    else cf.dwEffects &= ~effect;
  };
  set(CFE_BOLD, lf.lfWeight >= FW_BOLD);
  set(CFE_ITALIC, lf.lfItalic != 0);
  set(CFE_UNDERLINE, lf.lfUnderline != 0);
  set(CFE_STRIKEOUT, lf.lfStrikeOut != 0);
  // Heights become twips, 1440 to the inch, at 96 dots an inch: 15 per pixel. A lfHeight of -16
  // gives 240, which is 12 points.
  cf.yHeight = -15 * lf.lfHeight;
  cf.crTextColor = color;
  cf.bCharSet = lf.lfCharSet;
  cf.bPitchAndFamily = lf.lfPitchAndFamily;
  wcsncpy(cf.szFaceName, lf.lfFaceName, LF_FACESIZE - 1);
  cf.szFaceName[LF_FACESIZE - 1] = 0;
}

void CWndOpr::CharFormat2Logfont(LOGFONT& lf, COLORREF& color, const CHARFORMAT& cf) {
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  // Bold is a single bit in cf, so other weights are lost on the way: 900 comes back as FW_BOLD,
  // 600 as FW_NORMAL.
  lf.lfWeight = (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
  lf.lfUnderline = (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
  lf.lfStrikeOut = (cf.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
  // Negative asks for character height, not cell height. The division drops the remainder: 240 and
  // 250 twips both give -16.
  lf.lfHeight = -cf.yHeight / 15;
  color = cf.crTextColor;
  lf.lfCharSet = cf.bCharSet;
  lf.lfPitchAndFamily = cf.bPitchAndFamily;
  wcsncpy(lf.lfFaceName, cf.szFaceName, LF_FACESIZE - 1);
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
}
