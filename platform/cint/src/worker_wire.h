// What the interpreter control and its worker process say over their pipes.
// Request: 'E', the statement's length (4 bytes, little-endian), the
// statement. Answer: 'R', status (0 ran, 1 failed), then two texts, each
// its length and bytes: the value as text and the interpreter's messages.
#pragma once

#include <cstdint>
#include <string>

namespace cint_wire {

constexpr char kEval = 'E';
constexpr char kAnswer = 'R';
// Larger statements are refused by the control before they reach the pipe.
constexpr uint32_t kMaxText = 64u << 20;

inline void PutLength(std::string& out, uint32_t n) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xff);
}

inline uint32_t GetLength(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline std::string Request(const std::string& statement) {
  std::string out(1, kEval);
  PutLength(out, static_cast<uint32_t>(statement.size()));
  return out + statement;
}

inline std::string Answer(bool failed, const std::string& value, const std::string& messages) {
  std::string out(1, kAnswer);
  out += failed ? '\1' : '\0';
  PutLength(out, static_cast<uint32_t>(value.size()));
  out += value;
  PutLength(out, static_cast<uint32_t>(messages.size()));
  return out + messages;
}

}  // namespace cint_wire
