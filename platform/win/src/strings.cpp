// Small string services: lstr*, FormatMessage, local memory.
#include <locale.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include "internal.h"

namespace {
// Implements Win32-style string calls on wchar_t text, with heap memory from the C allocator. The
// lstr* functions and the UTF-16 comparison give null pointers a defined result instead of passing
// them on to the C library. FormatMessageW picks a text from the caller or from the fixed table,
// expands its % sequences, then copies it to the caller's buffer or to a block from LocalAlloc,
// which the caller releases with LocalFree. Failures there return 0 and leave the reason in the
// last error.
struct Msg { DWORD id; const wchar_t* text; };
// Texts carry no line end, since FormatMessageW adds it. The lookup scans the whole table and
// keeps the last match, so ids need not be sorted, but a duplicate would hide the earlier entry.
const Msg kMessages[] = {
  {0, L"The operation completed successfully."},
  {1, L"Incorrect function."},
  {2, L"The system cannot find the file specified."},
  {3, L"The system cannot find the path specified."},
  {4, L"The system cannot open the file."},
  {5, L"Access is denied."},
  {6, L"The handle is invalid."},
  {8, L"Not enough memory resources are available to process this command."},
  {14, L"Not enough memory resources are available to complete this operation."},
  {15, L"The system cannot find the drive specified."},
  {17, L"The system cannot move the file to a different disk drive."},
  {18, L"There are no more files."},
  {19, L"The media is write protected."},
  {31, L"A device attached to the system is not functioning."},
  {32, L"The process cannot access the file because it is being used by another process."},
  {33, L"The process cannot access the file because another process has locked a portion of the file."},
  {38, L"Reached the end of the file."},
  {80, L"The file exists."},
  {87, L"The parameter is incorrect."},
  {109, L"The pipe has been ended."},
  {112, L"There is not enough space on the disk."},
  {122, L"The data area passed to a system call is too small."},
  {123, L"The filename, directory name, or volume label syntax is incorrect."},
  {126, L"The specified module could not be found."},
  {127, L"The specified procedure could not be found."},
  {131, L"An attempt was made to move the file pointer before the beginning of the file."},
  {145, L"The directory is not empty."},
  {161, L"The specified path is invalid."},
  {183, L"Cannot create a file when that file already exists."},
  {193, L"%1 is not a valid Win32 application."},
  {203, L"The system could not find the environment option that was entered."},
  {206, L"The filename or extension is too long."},
  {234, L"More data is available."},
  {258, L"The wait operation timed out."},
  {259, L"No more data is available."},
  {267, L"The directory name is invalid."},
  {288, L"Attempt to release mutex not owned by caller."},
  {1009, L"The configuration registry database is corrupt."},
  {1013, L"The configuration registry key could not be written."},
  {1018, L"Illegal operation attempted on a registry key that has been marked for deletion."},
  {1113, L"No mapping for the Unicode character exists in the target multi-byte code page."},
  {1223, L"The operation was canceled by the user."},
};
}  // namespace

int lstrlenW(LPCWSTR s) { return s ? (int)wcslen(s) : 0; }
LPWSTR lstrcpyW(LPWSTR d, LPCWSTR s) { return (d && s) ? wcscpy(d, s) : nullptr; }
// n counts the terminator: with n = 4, "abcdef" becomes "abc" plus 0. A null pointer or n <= 0
// leaves d untouched.
LPWSTR lstrcpynW(LPWSTR d, LPCWSTR s, int n) {
  if (!d || !s || n <= 0) return d;
  int i = 0;
  for (; i < n - 1 && s[i]; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}
LPWSTR lstrcatW(LPWSTR d, LPCWSTR s) { return (d && s) ? wcscat(d, s) : nullptr; }
// Null compares equal to an empty text, and the result of wcscmp is reduced to exactly -1, 0 or 1.
int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  int c = wcscmp(a ? a : L"", b ? b : L"");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return ZkCompareNoCase(a ? a : L"", b ? b : L""); }

// Orders texts as 16-bit units would sort, which differs from wcscmp when wchar_t holds whole code
// points: U+1F600 becomes D83D DE00 and so sorts before U+FF5E.
int ZkCompareUtf16(LPCWSTR a, LPCWSTR b) {
  // The texts' UTF-16 code units one by one: a character beyond the basic
  // plane gives its two surrogates; 0 ends the text.
  struct Units {
    const wchar_t* p;
    // Second surrogate still to be handed out; 0 can mean "none" because a real one is at least
    // DC00.
    unsigned low = 0;
    unsigned Next() {
      if (low) {
        const unsigned u = low;
        low = 0;
        return u;
      }
      const unsigned c = (unsigned)*p;
      // p stays on the terminator, so further calls keep returning 0.
      if (!c) return 0;
      ++p;
      if (c < 0x10000u || c > 0x10FFFFu) return c;
      low = 0xDC00u + ((c - 0x10000u) & 0x3FFu);
      return 0xD800u + ((c - 0x10000u) >> 10);
    }
  } ua{a ? a : L""}, ub{b ? b : L""};
  for (;;) {
    const unsigned x = ua.Next(), y = ub.Next();
    if (x != y) return x < y ? -1 : 1;
    // Both units are equal here, so 0 means both texts ended together. A text that is a prefix of
    // the other has already returned above, as 0 is below any other unit.
    if (!x) return 0;
  }
}

HLOCAL LocalAlloc(UINT flags, SIZE_T n) {
  // A request for 0 bytes still asks for 1, so null can only mean failure.
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, n ? n : 1) : std::malloc(n ? n : 1);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}
HLOCAL LocalFree(HLOCAL h) {
  std::free(h);
  return nullptr;
}

void OutputDebugStringW(LPCWSTR) {}  // no debugger to listen here

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD, LPWSTR buffer, DWORD size, void* args) {
  std::wstring text;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    text = static_cast<LPCWSTR>(source);
  } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    const wchar_t* found = nullptr;
    for (const Msg& m : kMessages)
      if (m.id == id) found = m.text;
    if (!found) { SetLastError(ERROR_MR_MID_NOT_FOUND); return 0; }
    text = std::wstring(found) + L"\r\n";
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!(flags & FORMAT_MESSAGE_IGNORE_INSERTS)) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
      // A lone % at the very end is copied as it stands.
      if (text[i] != L'%' || i + 1 >= text.size()) { out.push_back(text[i]); continue; }
      wchar_t c = text[i + 1];
      if (c >= L'1' && c <= L'9') {
        size_t j = i + 1;
        // Digits are read greedily, so "%12" means insert 12, not insert 1 followed by "2".
        int n = 0;
        while (j < text.size() && text[j] >= L'0' && text[j] <= L'9' && n < 99) n = n * 10 + (text[j++] - L'0');
        // Inserts count from 1 and are taken only from an argument array, which must hold at least
        // n string pointers; a null entry adds nothing. Without an array the whole call fails, as
        // for message 193 unless inserts are ignored.
        if ((flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) && args) {
          auto* arr = static_cast<const DWORD_PTR*>(args);
          const wchar_t* s = reinterpret_cast<const wchar_t*>(arr[n - 1]);
          out += s ? s : L"";
        } else {
          SetLastError(ERROR_INVALID_PARAMETER);
          return 0;
        }
        // Stops on the last digit, because the loop's own ++i steps past it.
        i = j - 1;
      } else if (c == L'n') { out += L"\r\n"; ++i; }
      else { out.push_back(c); ++i; }  // "%%", "%." …
    }
    text = out;
  }
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    if (!buffer) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    // Here size is a minimum in characters: a text of 5 with size 64 gets 64, with size 0 it gets
    // 6. buffer is really the address of the caller's pointer.
    size_t n = std::max<size_t>(text.size() + 1, size);
    auto* p = static_cast<wchar_t*>(LocalAlloc(LPTR, n * sizeof(wchar_t)));
    if (!p) return 0;
    std::wmemcpy(p, text.c_str(), text.size() + 1);
    *reinterpret_cast<LPWSTR*>(buffer) = p;
    return (DWORD)text.size();
  }
  // The text is never cut short: 5 characters need a size of at least 6. The returned length
  // leaves out the terminator.
  if (!buffer || text.size() + 1 > size) { SetLastError(ERROR_INSUFFICIENT_BUFFER); return 0; }
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return (DWORD)text.size();
}
