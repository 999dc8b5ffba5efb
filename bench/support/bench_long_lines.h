#pragma once
// Texts of long lines for the editors' benchmarks: a piece repeated to a
// line's length, and lines joined by CR LF as the clipboard holds them.
#include <string>

inline std::string RepeatedToLength(const std::string& piece, size_t n) {
  std::string line;
  line.reserve(n + piece.size());
  while (line.size() < n) line += piece;
  line.resize(n);
  return line;
}

inline std::string JoinedLines(const std::string& line, int lines) {
  std::string text;
  text.reserve((line.size() + 2) * (size_t)lines);
  for (int i = 0; i < lines; ++i) text += (i ? "\r\n" : "") + line;
  return text;
}
