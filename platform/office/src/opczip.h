#pragma once
// The zip container of Office files, read and written in memory through
// minizip. Files are untrusted: members are bounded in count, and a member
// is inflated only when asked for, within a budget of size and ratio, so
// that a small file cannot expand into gigabytes. Members nobody reads are
// copied to the next save as they are stored, never inflated.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zkzipstream.h"

namespace zkoffice {

class ZipError : public std::runtime_error {
 public:
  explicit ZipError(const std::string& what) : std::runtime_error(what) {}
};

// A member is refused when it expands past kZipRatio times its stored size
// once it is larger than kZipRatioFloor, or past kZipMaxMember at all.
constexpr uint64_t kZipRatio = 100;
constexpr uint64_t kZipRatioFloor = uint64_t(16) << 20;
constexpr uint64_t kZipMaxMember = uint64_t(256) << 20;

class ZipArchive {
 public:
  // Reads the directory; throws ZipError.
  explicit ZipArchive(std::string bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // The members (folders left out) in the file's order.
  const std::vector<std::string>& Names() const { return names_; }
  bool Has(const std::string& name) const { return entries_.count(name) != 0; }
  // A member's bytes; throws ZipError when it is missing, damaged or past
  // the budget.
  std::string Read(const std::string& name) const;
  // Copies a member as stored into an open zip being written (a minizip
  // zipFile); throws ZipError.
  void CopyRaw(const std::string& name, void* zipFile) const;

 private:
  struct Entry {
    uint64_t offset = 0, number = 0;  // minizip's place of the member
    uint64_t packed = 0, size = 0;
  };
  const Entry& Find(const std::string& name) const;
  void Seek(const Entry& e) const;
  zkzip::MemoryStream stream_;  // the file, read where minizip asks
  void* unz_ = nullptr;
  std::map<std::string, Entry> entries_;
  std::vector<std::string> names_;
  mutable uint64_t inflated_ = 0;  // over all members read
  mutable std::mutex lock_;       // one member at a time: copies of a document share it
};
typedef std::shared_ptr<const ZipArchive> ZipArchivePtr;

// Every member (folders left out) by name, within the budget.
std::map<std::string, std::string> ReadZip(const std::string& bytes);

// A member to write: bytes, or the member of the same name in an archive,
// copied as it is stored there.
struct ZipMember {
  std::string name;
  const std::string* data = nullptr;
  const ZipArchive* from = nullptr;
};
// The members in the order given; PNG pictures in a media folder are
// stored as they are, everything else deflated.
std::string WriteZip(const std::vector<ZipMember>& members);
std::string WriteZip(const std::vector<std::pair<std::string, const std::string*>>& members);

}  // namespace zkoffice
