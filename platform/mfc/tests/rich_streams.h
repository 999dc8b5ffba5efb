#pragma once
// Rich edit text streamed into and out of strings (EM_STREAMIN/EM_STREAMOUT).
#include <afxcmn.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace rich_streams {

// Appends what the control streams out to the std::string the cookie names.
inline DWORD CALLBACK Collect(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* done) {
  ((std::string*)cookie)->append((const char*)buf, (size_t)cb);
  *done = cb;
  return 0;
}

// Hands the control the bytes of data from off on.
struct Source {
  std::string data;
  size_t off = 0;
};
inline DWORD CALLBACK Feed(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* done) {
  Source* s = (Source*)cookie;
  size_t n = std::min<size_t>((size_t)cb, s->data.size() - s->off);
  memcpy(buf, s->data.data() + s->off, n);
  s->off += n;
  *done = (LONG)n;
  return 0;
}

}  // namespace rich_streams
