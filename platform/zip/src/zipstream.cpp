// minizip's file functions over a stream (zkzipstream.h).
#include "zkzipstream.h"

#include <minizip/ioapi.h>

#include <cstring>

namespace zkzip {
namespace {

// The handle must have been a Stream* when it became void*. Functions sees to that by storing its
// own this, which is a Stream* even for a derived stream.
Stream* Of(voidpf stream) { return static_cast<Stream*>(stream); }

// Name and mode are ignored: the stream is already open, and the opaque pointer becomes the handle
// passed to the other functions.
voidpf ZCALLBACK FileOpen(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK FileRead(voidpf, voidpf stream, void* buf, uLong size) { return Of(stream)->Read(buf, size); }
uLong ZCALLBACK FileWrite(voidpf, voidpf stream, const void* buf, uLong size) { return Of(stream)->Write(buf, size); }
ZPOS64_T ZCALLBACK FileTell(voidpf, voidpf stream) { return Of(stream)->Tell(); }
long ZCALLBACK FileSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  Stream::Origin from;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: from = Stream::kFromStart; break;
    case ZLIB_FILEFUNC_SEEK_CUR: from = Stream::kFromHere; break;
    case ZLIB_FILEFUNC_SEEK_END: from = Stream::kFromEnd; break;
    default: return -1;
  }
  // minizip expects 0 for success, so the bool is turned round.
  return Of(stream)->Seek(offset, from) ? 0 : -1;
}
// The stream's owner ends it; minizip's close and error ask nothing of it.
int ZCALLBACK FileClose(voidpf, voidpf) { return 0; }
int ZCALLBACK FileError(voidpf, voidpf) { return 0; }

}  // namespace

// The table keeps a bare pointer to this stream, so the stream must outlive its use by minizip.
void Stream::Functions(zlib_filefunc64_def_s* table) {
  table->zopen64_file = FileOpen;
  table->zread_file = FileRead;
  table->zwrite_file = FileWrite;
  table->ztell64_file = FileTell;
  table->zseek64_file = FileSeek;
  table->zclose_file = FileClose;
  table->zerror_file = FileError;
  table->opaque = this;
}

unsigned long MemoryStream::Read(void* buf, unsigned long size) {
  // Also covers data shortened from outside, where the subtraction below would wrap.
  if (pos_ >= data.size()) return 0;
  const uint64_t left = data.size() - pos_;
  // With 10 bytes and the position at 8, a request for 4 gives 2.
  const unsigned long n = left < size ? static_cast<unsigned long>(left) : size;
  std::memcpy(buf, data.data() + pos_, n);
  pos_ += n;
  return n;
}

unsigned long MemoryStream::Write(const void* buf, unsigned long size) {
  const uint64_t end = pos_ + size;
  // Overwrites up to the end and grows only for the rest: 4 bytes written at 8 of 10 leave 12.
  if (end > data.size()) data.resize(static_cast<size_t>(end));
  std::memcpy(&data[0] + pos_, buf, size);
  pos_ = end;
  return size;
}

bool MemoryStream::Seek(uint64_t offset, Origin origin) {
  const uint64_t base = origin == kFromStart ? 0 : origin == kFromHere ? pos_ : data.size();
  const uint64_t to = base + offset;
  // The end itself is allowed, so a following write appends. A refused seek leaves the position
  // unchanged.
  if (to > data.size()) return false;
  pos_ = to;
  return true;
}

}  // namespace zkzip
