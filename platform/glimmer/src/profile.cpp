// Settings files in the Windows profile form: "[section]" lines and
// "key=value" lines, names without case, text in the ANSI code page.
// A small reader/writer of our own while the Win32 layer has no profile
// functions; writes go to a temporary file that replaces the old one.
#include "profile.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <zkwin.h>

namespace glimmer {
namespace {

std::mutex g_mutex;

std::wstring Trim(const std::wstring& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == L' ' || s[a] == L'\t' || s[a] == L'\r')) ++a;
  while (b > a && (s[b - 1] == L' ' || s[b - 1] == L'\t' || s[b - 1] == L'\r')) --b;
  return s.substr(a, b - a);
}

bool SameName(const std::wstring& a, const std::wstring& b) { return ZkCompareNoCase(a, b) == 0; }

bool ReadLines(const std::string& path, std::vector<std::wstring>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string bytes = ss.str();
  std::wstring text;
  if (bytes.size() >= 3 && (unsigned char)bytes[0] == 0xEF && (unsigned char)bytes[1] == 0xBB &&
      (unsigned char)bytes[2] == 0xBF)
    text = ZkFromUtf8(bytes.substr(3));
  else
    text = ZkFromAnsi(bytes);
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find(L'\n', start);
    if (nl == std::wstring::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  for (auto& l : lines)
    if (!l.empty() && l.back() == L'\r') l.pop_back();
  return true;
}

bool WriteLines(const std::string& path, const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const auto& l : lines) text += l + L"\r\n";
  std::string bytes = ZkToAnsi(text);
  std::string tmp = path + ".~tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), (std::streamsize)bytes.size());
    if (!out) return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Index of the section header line, or -1.
int FindSection(const std::vector<std::wstring>& lines, const std::wstring& sec) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::wstring t = Trim(lines[i]);
    if (t.size() >= 2 && t[0] == L'[' && t.back() == L']' && SameName(Trim(t.substr(1, t.size() - 2)), sec))
      return (int)i;
  }
  return -1;
}

// Index of the key's line inside the section starting at s, or -1; end
// receives the index after the section's last line.
int FindKey(const std::vector<std::wstring>& lines, int s, const std::wstring& key, int& end) {
  int found = -1;
  size_t i = (size_t)s + 1;
  for (; i < lines.size(); ++i) {
    std::wstring t = Trim(lines[i]);
    if (!t.empty() && t[0] == L'[') break;
    size_t eq = t.find(L'=');
    if (found < 0 && eq != std::wstring::npos && SameName(Trim(t.substr(0, eq)), key)) found = (int)i;
  }
  end = (int)i;
  return found;
}

}  // namespace

CString ProfileRead(const CString& section, const CString& key, const CString& def, const CString& file) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::wstring> lines;
  if (!ReadLines(ZkNativePath((LPCWSTR)file), lines)) return def;
  int s = FindSection(lines, (LPCWSTR)section);
  if (s < 0) return def;
  int end;
  int k = FindKey(lines, s, (LPCWSTR)key, end);
  if (k < 0) return def;
  std::wstring t = Trim(lines[k]);
  std::wstring v = Trim(t.substr(t.find(L'=') + 1));
  if (v.size() >= 2 && ((v[0] == L'"' && v.back() == L'"') || (v[0] == L'\'' && v.back() == L'\'')))
    v = v.substr(1, v.size() - 2);
  return CString(v.c_str());
}

static int Change(const CString& section, const CString& key, const CString* value, const CString& file) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string path = ZkNativePath((LPCWSTR)file);
  std::vector<std::wstring> lines;
  ReadLines(path, lines);
  std::wstring v;
  if (value) {
    v = (LPCWSTR)*value;
    for (auto& c : v)
      if (c == L'\r' || c == L'\n') c = L' ';  // one line per key
  }
  int s = FindSection(lines, (LPCWSTR)section);
  if (s < 0) {
    if (!value) return 1;
    lines.push_back(L"[" + std::wstring((LPCWSTR)section) + L"]");
    lines.push_back(std::wstring((LPCWSTR)key) + L"=" + v);
    return WriteLines(path, lines) ? 1 : 0;
  }
  int end;
  int k = FindKey(lines, s, (LPCWSTR)key, end);
  if (k >= 0) {
    if (value)
      lines[k] = std::wstring((LPCWSTR)key) + L"=" + v;
    else
      lines.erase(lines.begin() + k);
  } else {
    if (!value) return 1;
    int at = end;
    while (at > s + 1 && Trim(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + at, std::wstring((LPCWSTR)key) + L"=" + v);
  }
  return WriteLines(path, lines) ? 1 : 0;
}

int ProfileWrite(const CString& section, const CString& key, const CString& value, const CString& file) {
  return Change(section, key, &value, file);
}

int ProfileDelete(const CString& section, const CString& key, const CString& file) {
  return Change(section, key, nullptr, file);
}

}  // namespace glimmer
