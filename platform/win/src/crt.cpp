// The C run-time's path splitter and builder.
#include <cerrno>
#include <cstring>
#include <string>
#include "internal.h"

namespace {
// Breaks a path into drive, folder, name and extension, and joins such pieces back into one path.
// Each splitting call has split() make the four pieces as strings, then copies them into the
// caller's buffers, passing over null ones. The plain calls cut a long piece to the _MAX_ sizes,
// while the _s calls report an error and leave empty strings instead. Both joining calls build the
// whole path in makePath() before they touch the output.
struct Parts { std::wstring drive, dir, fname, ext; };

// The four pieces put end to end give the path again. "C:\a.b\c.tar.gz" becomes "C:", "\a.b\",
// "c.tar" and ".gz": the dot is looked for after the last separator, so one in a folder name does
// not count.
Parts split(const std::wstring& p) {
  Parts r;
  size_t pos = 0;
  if (p.size() >= 2 && p[1] == L':') { r.drive = p.substr(0, 2); pos = 2; }
  size_t cut = p.find_last_of(L"\\/");
  size_t nameStart = pos;
  // In a path such as "\:x" the only separator lies inside the two drive characters; without the
  // second test the length below would wrap around.
  if (cut != std::wstring::npos && cut >= pos) {
    r.dir = p.substr(pos, cut + 1 - pos);
    nameStart = cut + 1;
  }
  std::wstring name = p.substr(nameStart);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) { r.fname = name.substr(0, dot); r.ext = name.substr(dot); }
  else r.fname = name;
  return r;
}

// max counts the ending zero and must be at least 1, as max - 1 would wrap at 0.
void put(wchar_t* out, const std::wstring& s, size_t max) {
  if (!out) return;
  size_t n = std::min(s.size(), max - 1);
  std::wmemcpy(out, s.data(), n);
  out[n] = 0;
}
}  // namespace

void _wsplitpath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext) {
  Parts p = split(path ? path : L"");
  put(drive, p.drive, _MAX_DRIVE);
  put(dir, p.dir, _MAX_DIR);
  put(fname, p.fname, _MAX_FNAME);
  put(ext, p.ext, _MAX_EXT);
}

errno_t _wsplitpath_s(const wchar_t* path, wchar_t* drive, size_t driveSize, wchar_t* dir, size_t dirSize,
                      wchar_t* fname, size_t fnameSize, wchar_t* ext, size_t extSize) {
  // A buffer and its size come together: both given, or null with 0.
  auto bad = [](wchar_t* b, size_t n) { return (b == nullptr) != (n == 0); };
  if (!path || bad(drive, driveSize) || bad(dir, dirSize) || bad(fname, fnameSize) || bad(ext, extSize)) {
    if (drive && driveSize) drive[0] = 0;
    if (dir && dirSize) dir[0] = 0;
    if (fname && fnameSize) fname[0] = 0;
    if (ext && extSize) ext[0] = 0;
    return EINVAL;
  }
  Parts p = split(path);
  auto fits = [](wchar_t* b, size_t n, const std::wstring& s) { return !b || s.size() < n; };
  // All four are checked before anything is copied, so one piece that is too long empties every
  // buffer. "C:" needs a size of 3.
  if (!fits(drive, driveSize, p.drive) || !fits(dir, dirSize, p.dir) || !fits(fname, fnameSize, p.fname) ||
      !fits(ext, extSize, p.ext)) {
    if (drive) drive[0] = 0;
    if (dir) dir[0] = 0;
    if (fname) fname[0] = 0;
    if (ext) ext[0] = 0;
    return ERANGE;
  }
  put(drive, p.drive, driveSize ? driveSize : 1);
  put(dir, p.dir, dirSize ? dirSize : 1);
  put(fname, p.fname, fnameSize ? fnameSize : 1);
  put(ext, p.ext, extSize ? extSize : 1);
  return 0;
}

// "C", "a", "b" and "txt" give "C:a\b.txt"; only the drive's first character is used.
static std::wstring makePath(const wchar_t* drive, const wchar_t* dir, const wchar_t* fname, const wchar_t* ext) {
  std::wstring r;
  if (drive && *drive) { r.push_back(drive[0]); r.push_back(L':'); }
  if (dir && *dir) {
    r += dir;
    if (r.back() != L'\\' && r.back() != L'/') r.push_back(L'\\');
  }
  if (fname) r += fname;
  if (ext && *ext) {
    if (*ext != L'.') r.push_back(L'.');
    r += ext;
  }
  return r;
}

void _wmakepath(wchar_t* path, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname, const wchar_t* ext) {
  if (!path) return;
  put(path, makePath(drive, dir, fname, ext), _MAX_PATH);
}

errno_t _wmakepath_s(wchar_t* path, size_t size, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname,
                     const wchar_t* ext) {
  if (!path || size == 0) return EINVAL;
  std::wstring r = makePath(drive, dir, fname, ext);
  if (r.size() >= size) { path[0] = 0; return ERANGE; }
  put(path, r, size);
  return 0;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  // 8-bit form in the ANSI code page.
  Parts p = split(ZkFromAnsi(path ? path : ""));
  // The limit applies to the converted bytes, since one wide character may become several.
  auto out = [](char* b, const std::wstring& s, size_t max) {
    if (!b) return;
    std::string a = ZkToAnsi(s);
    size_t n = std::min(a.size(), max - 1);
    std::memcpy(b, a.data(), n);
    b[n] = 0;
  };
  out(drive, p.drive, _MAX_DRIVE);
  out(dir, p.dir, _MAX_DIR);
  out(fname, p.fname, _MAX_FNAME);
  out(ext, p.ext, _MAX_EXT);
}
