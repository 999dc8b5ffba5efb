#pragma once
// The zip container of Office files, read and written in memory through
// minizip. Files are untrusted: members are bounded in count and size.
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zkoffice {

class ZipError : public std::runtime_error {
 public:
  explicit ZipError(const std::string& what) : std::runtime_error(what) {}
};

// Every member (folders left out) by name.
std::map<std::string, std::string> ReadZip(const std::string& bytes);
// The members in the order given; PNG pictures in a media folder are
// stored as they are, everything else deflated.
std::string WriteZip(const std::vector<std::pair<std::string, const std::string*>>& members);

}  // namespace zkoffice
