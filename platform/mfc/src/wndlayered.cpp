// Layered-window attributes, recorded as properties of the window: nothing
// is composed headless, the values are what callers read back.
#include "wnduser.h"
#include "wndanimate.h"

namespace {
const wchar_t kKey[] = L"ZkLayeredKey";
const wchar_t kAlpha[] = L"ZkLayeredAlpha";  // alpha | flags << 8, plus one so that none reads as 0
}  // namespace

BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
  if (!IsWindow(hWnd) || !(GetWindowLongW(hWnd, GWL_EXSTYLE) & WS_EX_LAYERED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetPropW(hWnd, kKey, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(crKey) + 1));
  SetPropW(hWnd, kAlpha, reinterpret_cast<HANDLE>((static_cast<uintptr_t>(bAlpha) | (static_cast<uintptr_t>(dwFlags) << 8)) + 1));
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hWnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) {
  if (!IsWindow(hWnd) || !(GetWindowLongW(hWnd, GWL_EXSTYLE) & WS_EX_LAYERED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uintptr_t key = reinterpret_cast<uintptr_t>(GetPropW(hWnd, kKey));
  const uintptr_t alpha = reinterpret_cast<uintptr_t>(GetPropW(hWnd, kAlpha));
  if (!alpha) {  // never set
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pcrKey) *pcrKey = static_cast<COLORREF>(key - 1);
  if (pbAlpha) *pbAlpha = static_cast<BYTE>((alpha - 1) & 0xFF);
  if (pdwFlags) *pdwFlags = static_cast<DWORD>((alpha - 1) >> 8);
  return TRUE;
}

BOOL AnimateWindow(HWND hWnd, DWORD dwTime, DWORD dwFlags) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool hide = (dwFlags & AW_HIDE) != 0;
  if (hide != (IsWindowVisible(hWnd) != FALSE)) return FALSE;  // nothing to animate, as the system answers
  if (dwFlags & AW_BLEND) {
    // The fade as alpha steps of about 10 ms on the process clock (tests
    // that override it see the whole time pass at once); the window's own
    // alpha comes back afterwards.
    const bool layered = (GetWindowLongW(hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    BYTE was = 255;
    DWORD flags = 0;
    COLORREF key = 0;
    const bool hadAlpha = layered && GetLayeredWindowAttributes(hWnd, &key, &was, &flags) && (flags & LWA_ALPHA);
    if (!layered) SetWindowLongW(hWnd, GWL_EXSTYLE, GetWindowLongW(hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    if (!hide) ShowWindow(hWnd, SW_SHOWNA);
    const DWORD steps = dwTime / 10 ? dwTime / 10 : 1;
    for (DWORD i = 1; i <= steps; ++i) {
      const int alpha = hide ? 255 - static_cast<int>(255 * i / steps) : static_cast<int>(255 * i / steps);
      SetLayeredWindowAttributes(hWnd, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
      Sleep(dwTime / steps);
    }
    if (hide) ShowWindow(hWnd, SW_HIDE);
    if (!layered)
      SetWindowLongW(hWnd, GWL_EXSTYLE, GetWindowLongW(hWnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    else
      SetLayeredWindowAttributes(hWnd, key, hadAlpha ? was : 255, hadAlpha ? flags : LWA_ALPHA);
    return TRUE;
  }
  // Slides and rolls are not drawn: the window is shown or hidden after the time.
  Sleep(dwTime);
  ShowWindow(hWnd, hide ? SW_HIDE : SW_SHOWNA);
  return TRUE;
}
