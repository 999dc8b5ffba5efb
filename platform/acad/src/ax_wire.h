#pragma once
// Frames of the automation socket (see acautomation.h), shared by host and client.
#include <string>

namespace zkax {
const size_t kMaxFrame = 1u << 20;  // kZkWireMaxFrame
// "<n>\n<payload>".
std::string frame(const std::string& payload);
// Takes one whole frame from the front of buf: 1 taken, 0 not complete yet,
// -1 malformed (bad count or too long).
int takeFrame(std::string& buf, std::string& payload);
// Writes all of data (waiting up to timeoutMs for room). False: failed.
bool writeAll(int fd, const std::string& data, int timeoutMs);
std::string toUtf8(const std::wstring& s);
std::wstring fromUtf8(const std::string& s);
}  // namespace zkax
