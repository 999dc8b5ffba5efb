#pragma once
// Texts of long lines for the editors' benchmarks: a piece repeated to a
// line's length, and lines joined by CR LF as the clipboard holds them; the
// sizes they are measured at and the time per byte.
#include <benchmark/benchmark.h>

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

// One line of 10 KB, 100 KB, 1 MB and 10 MB, and 100 lines of 100,000 bytes
// (arguments: the length, the lines).
inline void LongLineSizes(benchmark::internal::Benchmark* b) {
  for (int length : {10000, 100000, 1000000, 10000000}) b->Args({length, 1});
  b->Args({100000, 100});
}

// The time of an iteration for each of the bytes.
inline benchmark::Counter PerByte(double bytes) {
  return benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
