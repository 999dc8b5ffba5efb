#pragma once
// UTF-8 names (fontconfig's families, file names) as wide text.
#include <string>

namespace zktext {
inline std::wstring FromUtf8(const unsigned char* p) {
  std::wstring w;
  while (*p) {
    unsigned c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
    w += (wchar_t)c;
  }
  return w;
}
}  // namespace zktext
