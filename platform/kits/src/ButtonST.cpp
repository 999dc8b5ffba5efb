/*
 * Draws a push button or check box with a picture, text, colours and a border that follow the
 * mouse, focus and pressing. On attaching to a window it notes the button's type and then switches
 * to owner drawing. Setters and message handlers change the shared state and invalidate the
 * window; DrawItem reads that state and paints background, border, picture, text and focus mark in
 * that order. Image slot 0 serves the hovered or pressed button, slot 1 the button at rest. A
 * click toggles a check box, opens the menu if one is set, then goes on to the parent.
 */
#include "ButtonST.h"

#include "kits_internal.h"

#include <wndscale.h>

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CButtonST, CButton)

BEGIN_MESSAGE_MAP(CButtonST, CButton)
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_WM_KILLFOCUS()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_ACTIVATE()
  ON_WM_ENABLE()
  ON_WM_CANCELMODE()
  ON_WM_GETDLGCODE()
  ON_WM_CTLCOLOR_REFLECT()
  ON_CONTROL_REFLECT_EX(BN_CLICKED, &CButtonST::OnClicked)
  ON_MESSAGE(BM_SETSTYLE, &CButtonST::OnSetStyle)
  ON_WM_MOUSELEAVE()
  ON_MESSAGE(BM_SETCHECK, &CButtonST::OnSetCheck)
  ON_MESSAGE(BM_GETCHECK, &CButtonST::OnGetCheck)
END_MESSAGE_MAP()

namespace {

// A copy of a bitmap's pixels as a bitmap the button owns.
HBITMAP CopyBitmap(HBITMAP hSource, int* pcx, int* pcy) {
  int cx = 0, cy = 0;
  const DWORD* px = hSource ? ZkBitmapPixels(hSource, &cx, &cy) : nullptr;
  // A null handle leaves px null, so the result is NULL and the caller's sizes stay untouched.
  if (!px || cx <= 0 || cy <= 0) return NULL;
  *pcx = cx;
  *pcy = cy;
  return ::CreateBitmap(cx, cy, 1, 32, px);
}

// Takes ints so that a sum outside 0..255 arrives whole: 270 becomes 255 here, while RGB alone
// would cut it to 14.
COLORREF Clamp(int r, int g, int b) {
  return RGB(std::min(255, std::max(0, r)), std::min(255, std::max(0, g)), std::min(255, std::max(0, b)));
}

}  // namespace

CButtonST::CButtonST()
    : m_bMouseOnButton(FALSE),
      m_bIsPressed(FALSE),
      m_bIsFocused(FALSE),
      m_bIsDisabled(FALSE),
      m_bIsFlat(TRUE),
      m_bDrawBorder(TRUE),
      m_bIsCheckBox(FALSE),
      m_bIsDefault(FALSE),
      m_nCheck(0),
      m_byAlign(ST_ALIGN_HORIZ),
      m_hMenu(NULL),
      m_hParentWndMenu(NULL),
      m_nShownImage(-1) {
  SetDefaultColors(FALSE);
}

CButtonST::~CButtonST() {
  FreeImages();
  if (m_hMenu) ::DestroyMenu(m_hMenu);
}

// Deletes the bitmaps, which are the button's own copies, but just forgets the icons, which belong
// to whoever passed them. Resetting the slot keeps a later call from deleting the same bitmap
// twice.
void CButtonST::FreeImages() {
  for (Image& i : m_images) {
    if (i.hBitmap) ::DeleteObject(i.hBitmap);
    i = Image();
  }
}

// The type and check state must be read before ModifyStyle: BS_OWNERDRAW replaces the type bits,
// and afterwards m_bIsCheckBox, m_bIsDefault and m_nCheck are the record of them.
void CButtonST::PreSubclassWindow() {
  const UINT type = GetButtonStyle() & BS_TYPEMASK;
  m_bIsCheckBox = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
  m_bIsDefault = type == BS_DEFPUSHBUTTON;
  if (m_bIsCheckBox) m_nCheck = (int)::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0);
  CButton::PreSubclassWindow();
  // The button draws itself from now on.
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
}

// Loads the resources, scales them for the screen and hands them to the handle form, which copies
// them; the loaded bitmaps are therefore deleted here whatever the outcome. An id of 0 for
// nBitmapIn counts as an invalid resource and leaves the button without a picture.
DWORD CButtonST::SetBitmaps(HINSTANCE hInstance, int nBitmapIn, COLORREF crTransColorIn, int nBitmapOut,
                            COLORREF crTransColorOut) {
  auto load = [&](int id) -> HBITMAP {
    if (!id) return NULL;
    // Without an instance the module that holds the bitmap is searched for.
    HINSTANCE h = hInstance ? hInstance : AfxFindResourceHandle(MAKEINTRESOURCE(id), MAKEINTRESOURCE(2));
    return ::LoadBitmapW(h, MAKEINTRESOURCEW(id));
  };
  HBITMAP in = load(nBitmapIn);
  HBITMAP out = load(nBitmapOut);
  // a resource's picture is drawn at 96 dots an inch: on the screen it grows
  // with the resolution, as the button and its text do
  auto onScreen = [](HBITMAP& bm, COLORREF key) {
    BITMAP info{};
    if (!bm || !::GetObjectW(bm, sizeof info, &info)) return;
    const int cx = ZkScreenFromLogical(info.bmWidth), cy = ZkScreenFromLogical(info.bmHeight);
    if (cx == info.bmWidth && cy == info.bmHeight) return;
    // A NULL from the scaling ends up like a failed load, since the checks below look at the
    // handles after this step.
    HBITMAP scaled = ZkScaleBitmapSmooth(bm, cx, cy, key);
    ::DeleteObject(bm);
    bm = scaled;
  };
  onScreen(in, crTransColorIn);
  onScreen(out, crTransColorOut);
  DWORD r = BTNST_INVALIDRESOURCE;
  // An "out" picture that was asked for but did not load fails the whole call, so the button never
  // shows half a pair.
  if (in && (!nBitmapOut || out)) r = SetBitmaps(in, crTransColorIn, out, crTransColorOut);
  if (in) ::DeleteObject(in);
  if (out) ::DeleteObject(out);
  if (r != BTNST_OK) {
    // When loading failed, the handle form was not called and the previous pictures are still
    // there; they go now.
    FreeImages();
    if (m_hWnd) Invalidate();
  }
  return r;
}

DWORD CButtonST::SetBitmaps(int nBitmapIn, COLORREF crTransColorIn, int nBitmapOut, COLORREF crTransColorOut) {
  return SetBitmaps(NULL, nBitmapIn, crTransColorIn, nBitmapOut, crTransColorOut);
}

// Copies both bitmaps, so the caller keeps its handles and may delete them at once. A null
// hBitmapIn clears the pictures and returns BTNST_OK, and hBitmapOut is then ignored. If either
// copy fails, both slots are emptied.
DWORD CButtonST::SetBitmaps(HBITMAP hBitmapIn, COLORREF crTransColorIn, HBITMAP hBitmapOut,
                            COLORREF crTransColorOut) {
  FreeImages();
  DWORD r = BTNST_OK;
  if (hBitmapIn) {
    Image& in = m_images[0];
    in.hBitmap = CopyBitmap(hBitmapIn, &in.cx, &in.cy);
    in.crTrans = crTransColorIn;
    if (!in.hBitmap) r = BTNST_INVALIDRESOURCE;
    if (hBitmapOut && r == BTNST_OK) {
      Image& out = m_images[1];
      out.hBitmap = CopyBitmap(hBitmapOut, &out.cx, &out.cy);
      out.crTrans = crTransColorOut;
      if (!out.hBitmap) r = BTNST_INVALIDRESOURCE;
    }
  }
  if (r != BTNST_OK) FreeImages();
  if (m_hWnd) Invalidate();
  return r;
}

// Looks in the current resource module first, then in whichever module has the icon. A missing
// icon clears the pictures instead of keeping the old ones.
DWORD CButtonST::SetIcon(int nIconIn, int nIconOut) {
  auto load = [](int id) -> HICON {
    if (!id) return NULL;
    HICON h = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
    return h ? h : ::LoadIconW(AfxFindResourceHandle(MAKEINTRESOURCE(id), MAKEINTRESOURCE(14)), MAKEINTRESOURCEW(id));
  };
  HICON in = load(nIconIn);
  HICON out = load(nIconOut);
  if (!in || (nIconOut && !out)) {
    FreeImages();
    if (m_hWnd) Invalidate();
    return BTNST_INVALIDRESOURCE;
  }
  return SetIcon(in, out);
}

// Keeps the handles themselves, not copies, so the icons must live as long as the button shows
// them. Unlike with bitmaps, an "out" icon is stored even when hIconIn is null.
DWORD CButtonST::SetIcon(HICON hIconIn, HICON hIconOut) {
  FreeImages();
  HICON icons[2] = {hIconIn, hIconOut};
  for (int k = 0; k < 2; ++k) {
    if (!icons[k]) continue;
    m_images[k].hIcon = icons[k];
    // An icon whose size can't be read is laid out and drawn as 32 x 32.
    if (!ZkIconSize(icons[k], &m_images[k].cx, &m_images[k].cy)) m_images[k].cx = m_images[k].cy = 32;
  }
  if (m_hWnd) Invalidate();
  return BTNST_OK;
}

// The hovered and resting colours come out equal, so hovering changes no colour until SetColor or
// OffsetColor sets them apart.
DWORD CButtonST::SetDefaultColors(BOOL bRepaint) {
  m_crColors[BTNST_COLOR_BK_IN] = ::GetSysColor(COLOR_BTNFACE);
  m_crColors[BTNST_COLOR_FG_IN] = ::GetSysColor(COLOR_BTNTEXT);
  m_crColors[BTNST_COLOR_BK_OUT] = ::GetSysColor(COLOR_BTNFACE);
  m_crColors[BTNST_COLOR_FG_OUT] = ::GetSysColor(COLOR_BTNTEXT);
  m_crColors[BTNST_COLOR_BK_FOCUS] = ::GetSysColor(COLOR_BTNFACE);
  m_crColors[BTNST_COLOR_FG_FOCUS] = ::GetSysColor(COLOR_BTNTEXT);
  if (bRepaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

DWORD CButtonST::SetColor(BYTE byColorIndex, COLORREF crColor, BOOL bRepaint) {
  if (byColorIndex >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  m_crColors[byColorIndex] = crColor;
  if (bRepaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

DWORD CButtonST::GetColor(BYTE byColorIndex, COLORREF* crpColor) const {
  if (byColorIndex >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  if (!crpColor) return BTNST_BADPARAM;
  *crpColor = m_crColors[byColorIndex];
  return BTNST_OK;
}

// Gives 0 for a bad index, which is also black; the form with a pointer tells the two apart.
COLORREF CButtonST::GetColor(BYTE byColorIndex) const {
  return byColorIndex < BTNST_MAX_COLORS ? m_crColors[byColorIndex] : 0;
}

// Adds the same offset to red, green and blue, each held within 0..255: RGB(192, 100, 20) offset
// by 80 gives RGB(255, 180, 100). Clamping loses the difference, so the opposite offset need not
// restore the colour.
DWORD CButtonST::OffsetColor(BYTE byColorIndex, short shOffset, BOOL bRepaint) {
  if (byColorIndex >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  const COLORREF c = m_crColors[byColorIndex];
  m_crColors[byColorIndex] =
      Clamp(GetRValue(c) + shOffset, GetGValue(c) + shOffset, GetBValue(c) + shOffset);
  if (bRepaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

DWORD CButtonST::SetAlign(BYTE byAlign, BOOL bRepaint) {
  // Relies on ST_ALIGN_OVERLAP being the highest alignment value; one added above it would be
  // refused.
  if (byAlign > ST_ALIGN_OVERLAP) return BTNST_INVALIDALIGN;
  m_byAlign = byAlign;
  if (bRepaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

DWORD CButtonST::SetFlat(BOOL bFlat, BOOL bRepaint) {
  m_bIsFlat = bFlat;
  if (bRepaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

DWORD CButtonST::DrawBorder(BOOL bDrawBorder, BOOL bRepaint) {
  m_bDrawBorder = bDrawBorder;
  if (bRepaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

// Needs the window to exist. The tip control is made at the first text and holds one tool, id 1,
// over the client area; later calls just change that tool's text.
void CButtonST::SetTooltipText(LPCTSTR lpszText, BOOL bActivate) {
  if (!lpszText || !m_hWnd) return;
  if (!m_ToolTip.m_hWnd) {
    m_ToolTip.Create(this);
    m_ToolTip.Activate(FALSE);
  }
  if (m_ToolTip.GetToolCount() == 0) {
    CRect rc;
    GetClientRect(&rc);
    m_ToolTip.AddTool(this, lpszText, &rc, 1);
  } else {
    m_ToolTip.UpdateTipText(lpszText, this, 1);
  }
  m_ToolTip.Activate(bActivate);
}

void CButtonST::SetTooltipText(int nText, BOOL bActivate) {
  CString text;
  // A string that can't be loaded leaves the present tip as it is.
  if (text.LoadString((UINT)nText)) SetTooltipText(text, bActivate);
}

void CButtonST::ActivateTooltip(BOOL bEnable) {
  if (m_ToolTip.m_hWnd && m_ToolTip.GetToolCount() > 0) m_ToolTip.Activate(bEnable);
}

CString CButtonST::GetTooltipText() const {
  CString text;
  if (m_ToolTip.m_hWnd && m_ToolTip.GetToolCount() > 0) m_ToolTip.GetText(text, const_cast<CButtonST*>(this), 1);
  return text;
}

// The old menu is destroyed first, so a failed load leaves the button with no menu. An nMenu of 0
// removes the menu. The unnamed parameters have no effect.
DWORD CButtonST::SetMenu(UINT nMenu, HWND hParentWnd, BOOL, UINT, CSize, COLORREF, BOOL bRepaint) {
  if (m_hMenu) ::DestroyMenu(m_hMenu);
  m_hMenu = NULL;
  m_hParentWndMenu = NULL;
  if (nMenu) {
    m_hMenu = ::LoadMenuW(AfxFindResourceHandle(MAKEINTRESOURCE(nMenu), MAKEINTRESOURCE(4)), MAKEINTRESOURCEW(nMenu));
    if (!m_hMenu) return BTNST_INVALIDRESOURCE;
    m_hParentWndMenu = hParentWnd;
  }
  if (bRepaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

void CButtonST::SetCheck(int nCheck, BOOL bRepaint) {
  if (!m_bIsCheckBox) return;
  // The state is 0 or 1, so an indeterminate check (2) is stored as checked.
  m_nCheck = nCheck ? 1 : 0;
  if (bRepaint && m_hWnd) Invalidate();
}

BOOL CButtonST::PreTranslateMessage(MSG* pMsg) {
  // The tip control learns of mouse movement over the button through these relayed messages;
  // without them it would not appear.
  if (m_ToolTip.m_hWnd) m_ToolTip.RelayEvent(pMsg);
  return CButton::PreTranslateMessage(pMsg);
}

void CButtonST::CancelHover() {
  if (!m_bMouseOnButton) return;
  m_bMouseOnButton = FALSE;
  if (m_hWnd) Invalidate();
}

BOOL CButtonST::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }

void CButtonST::OnMouseMove(UINT nFlags, CPoint point) {
  CButton::OnMouseMove(nFlags, point);
  // Hover starts once: further moves return here, which spares a repaint and a new tracking
  // request for each one.
  if (m_bMouseOnButton || m_bIsDisabled || !IsWindowEnabled()) return;
  m_bMouseOnButton = TRUE;
  Invalidate();
  // A leave request is used up by the one WM_MOUSELEAVE it brings, so every new hover has to ask
  // again.
  TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&t);
}

void CButtonST::OnMouseLeave() { CancelHover(); }

void CButtonST::OnKillFocus(CWnd* pNewWnd) {
  CButton::OnKillFocus(pNewWnd);
  CancelHover();
}

void CButtonST::OnSysColorChange() {
  CButton::OnSysColorChange();
  // Colours set through SetColor or OffsetColor are replaced by the new system ones.
  SetDefaultColors(TRUE);
}

void CButtonST::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CButton::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE) CancelHover();
}

void CButtonST::OnEnable(BOOL bEnable) {
  CButton::OnEnable(bEnable);
  if (!bEnable) CancelHover();
  Invalidate();
}

void CButtonST::OnCancelMode() {
  CButton::OnCancelMode();
  CancelHover();
}

// A dialog finds its default button by these codes. Owner drawing has overwritten the style that
// would tell it, so the answer comes from m_bIsDefault.
UINT CButtonST::OnGetDlgCode() {
  UINT code = (UINT)Default();
  if (m_bIsCheckBox) return code;
  code &= ~(UINT)(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
  return code | (m_bIsDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

// The null brush paints nothing, leaving the background to DrawItem.
HBRUSH CButtonST::CtlColor(CDC*, UINT) { return (HBRUSH)::GetStockObject(NULL_BRUSH); }

BOOL CButtonST::OnClicked() {
  SetFocus();
  if (m_bIsCheckBox) {
    // The toggle comes before the parent's own handler runs, so a parent that asks for the check
    // state there gets the new one.
    m_nCheck = !m_nCheck;
    Invalidate();
  }
  if (m_hMenu) {
    CRect rc;
    GetWindowRect(&rc);
    HMENU popup = ::GetSubMenu(m_hMenu, 0);
    // The window given to SetMenu may be gone by now; the menu's command then goes to the button's
    // parent.
    HWND target = ::IsWindow(m_hParentWndMenu) ? m_hParentWndMenu : ::GetParent(m_hWnd);
    ::TrackPopupMenu(popup ? popup : m_hMenu, TPM_LEFTALIGN | TPM_LEFTBUTTON, rc.left, rc.bottom, 0, target, NULL);
    // The pointer may have left while the menu was open, so the highlight is dropped; the next
    // move over the button brings it back.
    CancelHover();
  }
  // The parent hears of the click as well.
  return FALSE;
}

// A dialog sends this message to move the default mark between buttons. The mark is noted in
// m_bIsDefault and the type is forced back to BS_OWNERDRAW: BS_DEFPUSHBUTTON (1) is passed on as
// BS_OWNERDRAW (11). Passing it unchanged would end the button's own drawing.
LRESULT CButtonST::OnSetStyle(WPARAM wParam, LPARAM lParam) {
  const UINT type = (UINT)wParam & BS_TYPEMASK;
  if (!m_bIsCheckBox) m_bIsDefault = type == BS_DEFPUSHBUTTON;
  return DefWindowProc(BM_SETSTYLE, (wParam & ~(WPARAM)BS_TYPEMASK) | BS_OWNERDRAW, lParam);
}

LRESULT CButtonST::OnSetCheck(WPARAM wParam, LPARAM) {
  SetCheck((int)wParam, TRUE);
  return 0;
}

// Answers from m_nCheck, as an owner-drawn button has no check state of its own; a button that is
// no check box gives 0.
LRESULT CButtonST::OnGetCheck(WPARAM, LPARAM) { return m_nCheck; }

// Derived classes replace this step to paint another background. The focus colour applies to
// non-flat buttons, and hovering or pressing takes precedence over it.
DWORD CButtonST::OnDrawBackground(CDC* pDC, CRect* pRect) {
  COLORREF color = m_crColors[BTNST_COLOR_BK_OUT];
  if (m_bMouseOnButton || m_bIsPressed) color = m_crColors[BTNST_COLOR_BK_IN];
  else if (m_bIsFocused && !m_bIsFlat) color = m_crColors[BTNST_COLOR_BK_FOCUS];
  pDC->FillSolidRect(pRect, color);
  return BTNST_OK;
}

DWORD CButtonST::OnDrawBorder(CDC* pDC, CRect* pRect) {
  const COLORREF light = ::GetSysColor(COLOR_BTNHILIGHT), dark = ::GetSysColor(COLOR_BTNSHADOW);
  // Swapping light and dark makes a pressed button look sunken. A flat button at rest gets no
  // border.
  if (m_bIsPressed) pDC->Draw3dRect(pRect, dark, light);
  else if (!m_bIsFlat || m_bMouseOnButton) pDC->Draw3dRect(pRect, light, dark);
  return BTNST_OK;
}

void CButtonST::DrawImage(CDC* pDC, const Image& image, const CRect& rc, COLORREF crBack) {
  if (image.hIcon) {
    ::DrawIconEx(pDC->m_hDC, rc.left, rc.top, image.hIcon, image.cx, image.cy, 0, NULL, DI_NORMAL);
    return;
  }
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(image.hBitmap, &cx, &cy);
  if (!px) return;
  // The transparent colour shows the background.
  const DWORD trans = (DWORD)GetRValue(image.crTrans) << 16 | (DWORD)GetGValue(image.crTrans) << 8 |
                      GetBValue(image.crTrans);
  // A COLORREF has red in its low byte while the pixels have it in the third, so both colours are
  // reordered before use: RGB(255, 128, 0) is 0x0080FF as a COLORREF and 0xFF8000 as a pixel.
  const DWORD back = (DWORD)GetRValue(crBack) << 16 | (DWORD)GetGValue(crBack) << 8 | GetBValue(crBack);
  // Works on a copy, because the background colour can differ at the next paint and the stored
  // bitmap must keep its transparent colour.
  std::vector<DWORD> shown(px, px + (size_t)cx * (size_t)cy);
  for (DWORD& p : shown)
    if ((p & 0xFFFFFF) == trans) p = back;
  zkkits::BlitPixels(pDC, rc.left, rc.top, cx, cy, shown.data());
}

void CButtonST::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CDC* pDC = CDC::FromHandle(lpDIS->hDC);
  // A checked box is drawn as pressed, so it takes the sunken border, the "in" colours and the
  // "in" picture.
  m_bIsPressed = (lpDIS->itemState & ODS_SELECTED) || (m_bIsCheckBox && m_nCheck);
  m_bIsFocused = (lpDIS->itemState & ODS_FOCUS) != 0;
  m_bIsDisabled = (lpDIS->itemState & ODS_DISABLED) != 0;
  CRect rc(lpDIS->rcItem);
  pDC->SetBkMode(TRANSPARENT);
  OnDrawBackground(pDC, &rc);
  if (m_bDrawBorder) OnDrawBorder(pDC, &rc);

  const BOOL in = m_bMouseOnButton || m_bIsPressed;
  const BOOL hasOut = m_images[1].hBitmap || m_images[1].hIcon;
  const int which = (in || !hasOut) ? 0 : 1;
  const Image& image = m_images[which];
  const BOOL hasImage = image.hBitmap || image.hIcon;
  // Numbered the other way round from the slots: 1 for the "in" picture, 0 for the "out" picture,
  // -1 for none.
  m_nShownImage = hasImage ? (which == 0 ? 1 : 0) : -1;

  CString text;
  GetWindowText(text);
  CRect content(rc);
  content.DeflateRect(3, 3);
  // Picture and text both move by one pixel, which gives the look of being pushed in.
  if (m_bIsPressed) content.OffsetRect(1, 1);
  CRect textRect(content);
  CRect imageRect;
  if (hasImage) {
    // Centred in the content unless the text takes a side.
    imageRect.left = content.left + (content.Width() - image.cx) / 2;
    imageRect.top = content.top + (content.Height() - image.cy) / 2;
    if (!text.IsEmpty()) {
      // For a 100 x 30 button at rest the content is 3..97 by 3..27. A 16 x 16 picture with
      // ST_ALIGN_HORIZ starts at x 5 and the text at 24; with ST_ALIGN_HORIZ_RIGHT the picture
      // starts at 79 and the text ends at 76; with ST_ALIGN_VERT the picture starts at y 5 and the
      // text at 23.
      switch (m_byAlign) {
        case ST_ALIGN_HORIZ:
          imageRect.left = content.left + 2;
          textRect.left = imageRect.left + image.cx + 3;
          break;
        case ST_ALIGN_HORIZ_RIGHT:
          imageRect.left = content.right - 2 - image.cx;
          textRect.right = imageRect.left - 3;
          break;
        case ST_ALIGN_VERT:
          imageRect.top = content.top + 2;
          textRect.top = imageRect.top + image.cy + 2;
          break;
        // Any other alignment leaves the picture centred, with the text drawn over it across the
        // whole content.
        default:
          break;
      }
    }
    imageRect.right = imageRect.left + image.cx;
    imageRect.bottom = imageRect.top + image.cy;
    COLORREF back = m_crColors[in ? BTNST_COLOR_BK_IN : BTNST_COLOR_BK_OUT];
    DrawImage(pDC, image, imageRect, back);
  }
  m_rcImage = imageRect;
  m_rcText = text.IsEmpty() ? CRect() : textRect;
  if (!text.IsEmpty()) {
    COLORREF fg = m_crColors[BTNST_COLOR_FG_OUT];
    // Disabled comes first, then hovered or pressed, then focused on a non-flat button; otherwise
    // the resting colour stays.
    if (m_bIsDisabled) fg = ::GetSysColor(COLOR_GRAYTEXT);
    else if (in) fg = m_crColors[BTNST_COLOR_FG_IN];
    else if (m_bIsFocused && !m_bIsFlat) fg = m_crColors[BTNST_COLOR_FG_FOCUS];
    pDC->SetTextColor(fg);
    CFont* font = GetFont();
    CFont* old = font ? pDC->SelectObject(font) : nullptr;
    pDC->DrawText(text, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The device context is the caller's, so its former font is put back.
    if (old) pDC->SelectObject(old);
  }
  // a flat button shows the focus too: the keyboard reaches it by Tab
  if (m_bIsFocused && !(lpDIS->itemState & ODS_NOFOCUSRECT)) {
    // a flat button draws no border: its mark runs just inside its edge, off
    // a picture or a character that fills a small button
    CRect focus(rc);
    const int in = m_bIsFlat ? 1 : 3;
    focus.DeflateRect(in, in);
    pDC->DrawFocusRect(&focus);
  }
}
