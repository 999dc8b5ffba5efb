#pragma once
// Text copied to the clipboard by a window, as a program's Copy does.
#include <windows.h>

#include <cstring>
#include <string>

inline bool ZkCopyText(HWND owner, const std::wstring& text) {
  if (!::OpenClipboard(owner)) return false;
  ::EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(h);
  bool set = ::SetClipboardData(CF_UNICODETEXT, h) != nullptr;
  ::CloseClipboard();
  return set;
}
