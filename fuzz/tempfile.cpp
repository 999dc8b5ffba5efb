// Temporary files of the harnesses (readers that only take a path).
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <zkwin.h>

#include "harness.h"

namespace zkfuzz {

TempFile::TempFile(const std::string& bytes, const char* suffix) {
  const char* dir = getenv("TMPDIR");
  std::string tmpl = std::string(dir && *dir == '/' ? dir : "/tmp") + "/zkfuzz-XXXXXX" + suffix;
  // mkstemps writes the chosen name over the X's in place, so it needs a writable, zero-ended
  // copy, and the suffix length to find them.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  int fd = mkstemps(buf.data(), (int)std::char_traits<char>::length(suffix));
  if (fd < 0) std::abort();
  m_path = buf.data();
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) std::abort();
    done += (size_t)w;
  }
  close(fd);
}

TempFile::~TempFile() { unlink(m_path.c_str()); }

std::wstring TempFile::wpath() const { return ZkFromNative(m_path); }

// Opens the path afresh on each call, so it sees what a writer put there after construction.
std::string TempFile::read() const {
  std::ifstream in(m_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zkfuzz
