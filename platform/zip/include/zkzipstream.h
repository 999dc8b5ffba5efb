#pragma once
// What minizip reads and writes instead of a file (zipOpen2_64,
// unzOpen2_64): bytes in memory, or a stream of the caller's own kind.
// minizip's headers stay in the .cpp files that call it: the table of file
// functions is only named here.
#include <cstdint>
#include <string>
#include <utility>

struct zlib_filefunc64_def_s;

namespace zkzip {

// A file as minizip asks for it. Read and Write answer the bytes moved;
// Seek answers false for a place outside the stream.
class Stream {
 public:
  enum Origin { kFromStart, kFromHere, kFromEnd };
  virtual ~Stream() = default;
  virtual unsigned long Read(void* buf, unsigned long size) = 0;
  virtual unsigned long Write(const void* buf, unsigned long size) = 0;
  virtual uint64_t Tell() const = 0;
  virtual bool Seek(uint64_t offset, Origin origin) = 0;
  // minizip's table of file functions, all of them this stream's.
  void Functions(zlib_filefunc64_def_s* table);
};

// Bytes in memory as a file: reads come from data, writes grow it.
class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string bytes) : data(std::move(bytes)) {}
  unsigned long Read(void* buf, unsigned long size) override;
  unsigned long Write(const void* buf, unsigned long size) override;
  uint64_t Tell() const override { return pos_; }
  bool Seek(uint64_t offset, Origin origin) override;

  std::string data;

 private:
  uint64_t pos_ = 0;
};

}  // namespace zkzip
