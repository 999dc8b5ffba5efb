#pragma once
// The log of the CAD host's test plug-ins: the file the registry value
// HKCU\Software\ZarnekTest\Log names, a line per note.
#include <windows.h>

#include <cstdio>
#include <string>

// The log file's path, empty when the value is not set.
inline std::string PluginLogPath() {
  wchar_t buf[1024] = {0};
  DWORD type = 0, size = sizeof buf - sizeof(wchar_t);
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\ZarnekTest", 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
  const LONG rc = RegQueryValueExW(k, L"Log", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_SZ ? ZkToUtf8(buf) : "";
}

// Appends the line to the log; nothing without a log.
inline void PluginLogNote(const std::string& log, const std::string& line) {
  if (log.empty()) return;
  if (FILE* f = fopen(log.c_str(), "a")) {
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
  }
}
