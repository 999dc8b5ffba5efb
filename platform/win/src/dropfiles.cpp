// Dropped files: the DROPFILES block a WM_DROPFILES message carries, made
// here for drops from other programs and read by the shell's query calls.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "windows.h"

namespace {

// The paths of a block, read within its size; false when it is none of ours.
bool Paths(HDROP hDrop, std::vector<std::wstring>* out, POINT* pt, BOOL* nc) {
  if (!hDrop) return false;
  SIZE_T size = GlobalSize((HGLOBAL)hDrop);
  const BYTE* p = (const BYTE*)GlobalLock((HGLOBAL)hDrop);
  if (!p) return false;
  // The header may be copied out only once the block is known to hold all of it.
  bool ok = size >= sizeof(DROPFILES);
  if (ok) {
    DROPFILES df;
    memcpy(&df, p, sizeof df);
    if (pt) *pt = df.pt;
    if (nc) *nc = df.fNC;
    // pFiles is a byte offset from the start of the block. One equal to the block's size passes
    // and gives an empty list.
    ok = df.pFiles >= sizeof(DROPFILES) && df.pFiles <= size;
    if (ok && out) {
      size_t at = df.pFiles;
      if (df.fWide) {
        for (;;) {
          std::wstring s;
          wchar_t c = 0;
          while (at + sizeof c <= size && (memcpy(&c, p + at, sizeof c), at += sizeof c, c)) s += c;
          if (s.empty()) break;  // the list's ending zero (or the block's end)
          out->push_back(s);
        }
      } else {
        for (;;) {
          std::string s;
          while (at < size && p[at]) s += (char)p[at++];
          // Steps over the ending zero. This may go past size, which the test above allows for.
          ++at;
          if (s.empty()) break;
          std::wstring w(s.size() * 2 + 1, L'\0');
          int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), (int)s.size(), &w[0], (int)w.size());
          // A name that fails to convert stays as an empty entry, so the indexes still match the
          // block.
          w.resize(n > 0 ? n : 0);
          out->push_back(w);
        }
      }
    }
  }
  GlobalUnlock((HGLOBAL)hDrop);
  return ok;
}

}  // namespace

HDROP ZkMakeDropFiles(const std::vector<std::wstring>& files, POINT pt, BOOL fNC) {
  // One for the list's closing zero, then each name with its own: "ab" and "c" need 1 + 3 + 2 = 6.
  size_t chars = 1;
  for (const auto& f : files) chars += f.size() + 1;
  // GHND fills the memory with zeros, and the loop below relies on that: it copies only the
  // characters and skips the place of each ending zero. An empty name would read back as the end
  // of the list.
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (!h) return nullptr;
  BYTE* p = (BYTE*)GlobalLock(h);
  DROPFILES df{};
  df.pFiles = sizeof(DROPFILES);
  df.pt = pt;
  df.fNC = fNC;
  df.fWide = TRUE;
  memcpy(p, &df, sizeof df);
  wchar_t* w = (wchar_t*)(p + sizeof df);
  for (const auto& f : files) {
    memcpy(w, f.c_str(), f.size() * sizeof(wchar_t));
    w += f.size() + 1;
  }
  GlobalUnlock(h);
  return (HDROP)h;
}

std::vector<std::wstring> ZkDroppedFiles(HDROP hDrop) {
  std::vector<std::wstring> files;
  if (!Paths(hDrop, &files, nullptr, nullptr)) files.clear();
  return files;
}

UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
  std::vector<std::wstring> files;
  if (!Paths(hDrop, &files, nullptr, nullptr)) return 0;
  // Has to come before the range check, which would turn this request for the count into 0.
  if (iFile == 0xFFFFFFFF) return (UINT)files.size();
  if (iFile >= files.size()) return 0;
  const std::wstring& f = files[iFile];
  if (!lpszFile) return (UINT)f.size();
  if (cch == 0) return 0;
  // Room is kept for the ending zero, which the result does not count: a name of 5 with cch 4
  // copies 3 and returns 3.
  UINT n = (UINT)std::min<size_t>(f.size(), cch - 1);
  memcpy(lpszFile, f.c_str(), n * sizeof(wchar_t));
  lpszFile[n] = 0;
  return n;
}

UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
  std::vector<std::wstring> files;
  if (!Paths(hDrop, &files, nullptr, nullptr)) return 0;
  if (iFile == 0xFFFFFFFF) return (UINT)files.size();
  if (iFile >= files.size()) return 0;
  const std::wstring& f = files[iFile];
  // Lengths here are in ANSI bytes, so the size is asked for first and the cut is made on the
  // converted text.
  int len = WideCharToMultiByte(CP_ACP, 0, f.c_str(), (int)f.size(), nullptr, 0, nullptr, nullptr);
  if (len < 0) len = 0;
  if (!lpszFile) return (UINT)len;
  if (cch == 0) return 0;
  std::string a((size_t)len, '\0');
  if (len) WideCharToMultiByte(CP_ACP, 0, f.c_str(), (int)f.size(), &a[0], len, nullptr, nullptr);
  UINT n = (UINT)std::min<size_t>(a.size(), cch - 1);
  memcpy(lpszFile, a.data(), n);
  lpszFile[n] = 0;
  return n;
}

BOOL DragQueryPoint(HDROP hDrop, POINT* ppt) {
  POINT pt{0, 0};
  BOOL nc = FALSE;
  if (!Paths(hDrop, nullptr, &pt, &nc)) return FALSE;
  if (ppt) *ppt = pt;
  // The point is handed over in either case; the result tells whether the drop was in the client
  // area.
  return !nc;
}

// Frees the block itself, so the handle must not be queried afterwards.
void DragFinish(HDROP hDrop) {
  if (hDrop) GlobalFree((HGLOBAL)hDrop);
}
