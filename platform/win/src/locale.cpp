// Locale information the suite asks for: the list separator.
#include <string>

#include "winlocale.h"

namespace {
// Keeps one process-wide separator text, a comma until ZkSetLocaleListSeparator replaces it, and
// answers GetLocaleInfoW from it.
std::wstring& ListSeparator() {
  static std::wstring separator = L",";
  return separator;
}
}  // namespace

int GetLocaleInfoW(LCID, DWORD LCType, LPWSTR lpLCData, int cchData) {
  if (LCType != LOCALE_SLIST) return 0;
  const std::wstring& value = ListSeparator();
  // Counts the closing NUL, so "," needs 2; a smaller buffer gets 0 and is left untouched.
  int needed = (int)value.size() + 1;
  if (cchData == 0) return needed;
  if (!lpLCData || cchData < needed) return 0;
  value.copy(lpLCData, value.size());
  lpLCData[value.size()] = 0;
  return needed;
}

void ZkSetLocaleListSeparator(LPCWSTR lpszSeparator) { ListSeparator() = lpszSeparator ? lpszSeparator : L""; }
