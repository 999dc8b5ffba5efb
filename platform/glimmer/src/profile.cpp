// Settings files through the Win32 profile functions.
#include "profile.h"

#include <windows.h>
#include <zkwin.h>

#include <vector>

namespace glimmer {

// Tries buffers from 1024 up to 1,048,576 characters, four times larger each round. A value that
// fills even the last one yields def.
CString ProfileRead(const CString& section, const CString& key, const CString& def, const CString& file) {
  // grow the buffer while the value fills it (Windows truncates silently)
  for (DWORD size = 1024; size <= (1u << 20); size *= 4) {
    std::vector<wchar_t> buf(size);
    DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file);
    // A count of size - 1 may mean a cut value or an exact fit, so 1023 characters in the first
    // buffer cause another read.
    if (n < size - 1) return CString(buf.data(), (int)n);
  }
  return def;
}

struct ProfileBatch::Entries {
  std::vector<ZkProfileEntry> list;
};

ProfileBatch::ProfileBatch(const CString& section, const CString& file)
    : m_section(section), m_file(file), m_entries(new Entries) {}

ProfileBatch::~ProfileBatch() { delete m_entries; }

// Only queues the entry; a batch destroyed without Commit writes nothing.
void ProfileBatch::Write(const CString& key, const CString& value) {
  m_entries->list.push_back({std::wstring((LPCWSTR)key), std::wstring((LPCWSTR)value), false});
}

void ProfileBatch::Delete(const CString& key) {
  m_entries->list.push_back({std::wstring((LPCWSTR)key), std::wstring(), true});
}

int ProfileBatch::Commit() {
  const BOOL ok = ZkWriteProfileStrings(m_section, m_entries->list, m_file);
  // Cleared on failure too, so a retry has to queue its entries again.
  m_entries->list.clear();
  return ok ? 1 : 0;
}

}  // namespace glimmer
