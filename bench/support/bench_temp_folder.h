#pragma once
// A folder of a benchmark's own under the temporary folder, removed with all
// it holds when the benchmark is done; `path` is empty when none could be made.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class BenchTempFolder {
 public:
  explicit BenchTempFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(&pattern[0])) path = pattern;
  }
  ~BenchTempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  BenchTempFolder(const BenchTempFolder&) = delete;
  BenchTempFolder& operator=(const BenchTempFolder&) = delete;

  std::filesystem::path path;
};
