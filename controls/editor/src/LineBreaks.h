#pragma once
// Text from other programs ends its lines as they do: a lone LF (what every
// Linux program writes), CR LF or a lone CR. The buffer breaks a line at CR
// and CR LF, so each lone LF becomes CR LF before the text goes in.
#include <cstddef>
#include <string>

inline std::string WithBufferBreaks(const char* pszText, size_t nLength) {
  std::string out;
  out.reserve(nLength + nLength / 16);
  for (size_t i = 0; i < nLength; ++i) {
    const char c = pszText[i];
    if (c == '\n' && (i == 0 || pszText[i - 1] != '\r')) out += '\r';
    out += c;
  }
  return out;
}
