// INI files: sections and their lines as the profile functions read them
// are written to a fresh file and read again; both readings must agree.
#include <windows.h>
#include <zkwin.h>

#include <vector>

#include "harness.h"

namespace {

// Section names (each once, in order) and each section's lines.
typedef std::vector<std::pair<std::wstring, std::wstring>> Sections;

std::vector<std::wstring> Split(const std::vector<wchar_t>& buf, DWORD n) {
  std::vector<std::wstring> out;
  size_t i = 0;
  while (i < n && buf[i]) {
    std::wstring s(&buf[i]);
    i += s.size() + 1;
    out.push_back(s);
  }
  return out;
}

Sections ReadIni(const std::wstring& path) {
  Sections out;
  std::vector<wchar_t> buf(1 << 16);
  DWORD n = GetPrivateProfileSectionNamesW(buf.data(), (DWORD)buf.size(), path.c_str());
  // Section names compare without case: a later header naming a section
  // already seen, in other case, reads as that section.
  std::vector<std::wstring> seen;
  for (const std::wstring& name : Split(buf, n)) {
    bool again = false;
    for (const std::wstring& s : seen) again = again || ZkCompareNoCase(s, name) == 0;
    if (again) continue;
    seen.push_back(name);
    std::vector<wchar_t> lines(1 << 16);
    DWORD m = GetPrivateProfileSectionW(name.c_str(), lines.data(), (DWORD)lines.size(), path.c_str());
    std::wstring joined;
    for (const std::wstring& l : Split(lines, m)) joined += l + L'\n';
    out.push_back({name, joined});
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 15) return 0;  // the buffers above hold what a small file gives
  // The section lists are NUL-separated: a NUL character inside a line (a
  // zero byte, or a zero unit of a UTF-16 file) cannot travel through them.
  const bool wide = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  for (size_t i = 0; i < size; i += wide ? 2 : 1)
    if (data[i] == 0 && (!wide || (i + 1 < size && data[i + 1] == 0))) return 0;
  zkfuzz::TempFile in(std::string(reinterpret_cast<const char*>(data), size), ".ini");
  const Sections first = ReadIni(in.wpath());
  // Bytes the code page cannot map read as U+FFFD, and a UTF-8 file may hold
  // characters the code page has none for: an ANSI file cannot hold either
  // (on Windows too), so such text is written to a UTF-16 file instead.
  bool unmapped = false;
  for (const auto& s : first) {
    const std::wstring text = s.first + s.second;
    BOOL lost = FALSE;
    if (!text.empty())
      WideCharToMultiByte(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, &lost);
    unmapped = unmapped || lost || text.find(L'\xFFFD') != std::wstring::npos;
  }
  zkfuzz::TempFile out(unmapped ? "\xFF\xFE" : "", ".ini");
  for (const auto& s : first) {
    std::wstring lines;
    for (wchar_t c : s.second) lines.push_back(c == L'\n' ? L'\0' : c);
    lines.push_back(L'\0');
    std::vector<wchar_t> z(lines.begin(), lines.end());
    WritePrivateProfileSectionW(s.first.c_str(), z.data(), out.wpath().c_str());
  }
  ZK_FUZZ_EXPECT(ReadIni(out.wpath()) == first);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  zkfuzz::TempFile f("", ".ini");
  WritePrivateProfileStringW(L"Main", L"Name", L"标高", f.wpath().c_str());
  WritePrivateProfileStringW(L"Main", L"Count", L"3", f.wpath().c_str());
  WritePrivateProfileStringW(L"Other", L"Path", L"C:\\a b\\c.qnf", f.wpath().c_str());
  seeds.push_back(f.read());
}
