// Temporary files in the Win32 layer's private folder, made with mkstemps
// (exclusive, 0600) so that they keep the extension asked for; whole files
// written through the Win32 layer's atomic save.
#include "tempfile.h"

#include <cairo.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <windows.h>
#include <zkwin.h>

namespace glimmer {

std::string Native(const CString& path) { return ZkNativePath((LPCWSTR)path); }

// The Win32 layer's private temporary folder (mode 0700, the user's own).
static std::string PrivateDir() {
  wchar_t buf[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  // On success the call returns the length without the terminator; if the buffer is too small it
  // returns the size needed, so a value above MAX_PATH means buf holds no path.
  if (n == 0 || n > MAX_PATH) return std::string();
  std::string dir = ZkNativePath(std::wstring(buf, n));
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat st;
  // lstat does not follow links, so a symbolic link in place of the folder is refused, as is a
  // folder owned by another user.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return std::string();
  return dir;
}

CString MakeTempFile(const CString& extension) {
  std::string dir = PrivateDir();
  if (dir.empty()) return CString();
  std::string ext = ZkToUtf8((LPCWSTR)extension);
  // A slash would move the file to another folder, and a zero would end the template before the
  // suffix length given to mkstemps.
  for (char c : ext)
    if (c == '/' || c == 0) return CString();
  std::string tmpl = dir + "/img-XXXXXX" + ext;
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  // mkstemps overwrites the X's in place, hence the writable buffer. The suffix length counts
  // UTF-8 bytes, not characters.
  int fd = mkstemps(buf.data(), (int)ext.size());
  if (fd < 0) return CString();
  // The empty file stays behind to hold the name; removing it is up to the caller.
  close(fd);
  return CString(ZkFromNative(buf.data()).c_str());
}

int WriteBytes(const CString& path, const void* data, size_t n) {
  return ZkSaveFile(path.GetString(), data, n) ? 1 : 0;
}

int SavePng(cairo_surface_t* surface, const CString& path) {
  return ZkSaveFileWith(path.GetString(), [&](HANDLE h) {
    // cairo takes a plain function pointer, so the lambda captures nothing and gets the handle as
    // its closure argument. A short write counts as an error.
    return cairo_surface_write_to_png_stream(surface, [](void* file, const unsigned char* data, unsigned int n) {
      DWORD done = 0;
      return WriteFile(file, data, n, &done, nullptr) && done == n ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }, h) == CAIRO_STATUS_SUCCESS;
  }) ? 1 : 0;
}

int ReadBytes(const CString& path, std::vector<unsigned char>& out, size_t maxBytes) {
  std::string bytes;
  // out is replaced after a successful read; on failure it keeps its content.
  if (!ZkReadNativeFile(Native(path), bytes, maxBytes)) return 0;
  out.assign(bytes.begin(), bytes.end());
  return 1;
}

void RemoveFile(const CString& path) { unlink(Native(path).c_str()); }

}  // namespace glimmer
