// Layered-window attributes, recorded as properties of the window: nothing
// is composed headless, the values are what callers read back.
#include "wnduser.h"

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
