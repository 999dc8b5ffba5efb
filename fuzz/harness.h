#pragma once
// The contract of a fuzz target: LLVMFuzzerTestOneInput reads the bytes with
// one of the suite's readers; what it accepts it writes again and reads
// back, and the second reading must equal the first (ZK_FUZZ_EXPECT aborts
// otherwise, which the fuzzer reports as a finding). ZkFuzzSeeds gives
// inputs made by the suite's own writers, the start of the corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
void ZkFuzzSeeds(std::vector<std::string>& seeds);

#define ZK_FUZZ_EXPECT(cond)                                                                       \
  do {                                                                                             \
    if (!(cond)) {                                                                                 \
      std::fprintf(stderr, "fuzz: round trip broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__);    \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

namespace zkfuzz {
// A private temporary file holding bytes, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes, const char* suffix = "");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return m_path; }
  std::wstring wpath() const;
  std::string read() const;  // the file's bytes now

 private:
  std::string m_path;
};
}  // namespace zkfuzz
