#pragma once
// Test helpers: a private temporary folder and the independent checkers
// (openpyxl under the system Python, headless LibreOffice).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <minizip/zip.h>

#include <utility>
#include <vector>

#include "run_command.h"
#include "test_folder.h"

namespace officetest {

struct TempDir {
  std::string path;
  TempDir() {
    path = ZkMakeTestFolder("zkoffice");
  }
  ~TempDir() { ZkRemoveTestFolder(path); }
  std::string File(const std::string& name) const { return path + "/" + name; }
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string Run(const std::string& command, int* status = nullptr) {
  return ZkRunCommand(command, status);
}

// Runs a Python script (written into dir) under the system Python; answers
// its standard output (warnings of the checker libraries left out).
inline std::string Python(const TempDir& dir, const std::string& script, int* status = nullptr) {
  std::string file = dir.File("check.py");
  WriteAll(file, script);
  return Run("/usr/bin/python3 -W ignore '" + file + "' 2>&1", status);
}

// Converts a workbook's active sheet to CSV (UTF-8) with headless
// LibreOffice, its profile inside dir; empty when LibreOffice is missing.
inline std::string LibreOfficeCsv(const TempDir& dir, const std::string& xlsx) {
  if (access("/usr/bin/soffice", X_OK) != 0) return std::string();
  std::string out = dir.File("csv");
  Run("HOME='" + dir.path + "' /usr/bin/soffice --headless -env:UserInstallation=file://" + dir.path +
      "/lo --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir '" + out + "' '" + xlsx +
      "' >/dev/null 2>&1");
  std::string base = xlsx.substr(xlsx.rfind('/') + 1);
  base = base.substr(0, base.rfind('.'));
  return ReadAll(out + "/" + base + ".csv");
}

// A zip file of the given members, in order.
inline std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& members) {
  TempDir dir;
  std::string path = dir.File("z.zip");
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  for (const auto& m : members) {
    zipOpenNewFileInZip(zf, m.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
    zipWriteInFileInZip(zf, m.second.data(), unsigned(m.second.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
  return ReadAll(path);
}

// Converts a document with headless LibreOffice to the given format
// ("pdf", "txt:Text (encoded):UTF8" ...) into dir; answers the output's
// path, empty when LibreOffice is missing.
inline std::string LibreOfficeConvert(const TempDir& dir, const std::string& file, const std::string& format,
                                      const std::string& ext) {
  if (access("/usr/bin/soffice", X_OK) != 0) return std::string();
  std::string out = dir.File("converted");
  Run("HOME='" + dir.path + "' /usr/bin/soffice --headless -env:UserInstallation=file://" + dir.path +
      "/lo --convert-to '" + format + "' --outdir '" + out + "' '" + file + "' >/dev/null 2>&1");
  std::string base = file.substr(file.rfind('/') + 1);
  base = base.substr(0, base.rfind('.'));
  return out + "/" + base + "." + ext;
}

}  // namespace officetest
