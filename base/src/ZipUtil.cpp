#include "ZipUtil.h"

#include <unzip.h>
#include <zip.h>

#include <cstring>
#include <vector>

namespace {

// A growable buffer seen by minizip as a file.
struct MemStream {
  std::vector<unsigned char> data;
  ZPOS64_T pos = 0;
  bool failed = false;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
  MemStream* s = static_cast<MemStream*>(stream);
  if (s->pos >= s->data.size()) return 0;
  const ZPOS64_T left = s->data.size() - s->pos;
  const uLong n = left < size ? static_cast<uLong>(left) : size;
  std::memcpy(buf, s->data.data() + s->pos, n);
  s->pos += n;
  return n;
}

uLong ZCALLBACK MemWrite(voidpf, voidpf stream, const void* buf, uLong size) {
  MemStream* s = static_cast<MemStream*>(stream);
  const ZPOS64_T end = s->pos + size;
  if (end > s->data.size()) s->data.resize(static_cast<size_t>(end));
  std::memcpy(s->data.data() + s->pos, buf, size);
  s->pos = end;
  return size;
}

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemStream*>(stream)->pos; }

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  MemStream* s = static_cast<MemStream*>(stream);
  ZPOS64_T base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->data.size(); break;
    default: return -1;
  }
  const ZPOS64_T to = base + offset;
  if (to > s->data.size()) return -1;
  s->pos = to;
  return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf stream) { return static_cast<MemStream*>(stream)->failed ? 1 : 0; }

zlib_filefunc64_def MemFuncs(MemStream* s) {
  zlib_filefunc64_def f;
  f.zopen64_file = MemOpen;
  f.zread_file = MemRead;
  f.zwrite_file = MemWrite;
  f.ztell64_file = MemTell;
  f.zseek64_file = MemSeek;
  f.zclose_file = MemClose;
  f.zerror_file = MemError;
  f.opaque = s;
  return f;
}

}  // namespace

int ZipPackOne(const CStringA& memberName, const BYTE* data, size_t size, CByteArray& zip) {
  if (size > 0xFFFFFFFFu) return 0;
  MemStream s;
  zlib_filefunc64_def f = MemFuncs(&s);
  zipFile z = zipOpen2_64("mem", APPEND_STATUS_CREATE, NULL, &f);
  if (!z) return 0;
  zip_fileinfo info;
  std::memset(&info, 0, sizeof info);
  bool ok = zipOpenNewFileInZip(z, memberName.GetString(), &info, NULL, 0, NULL, 0, NULL, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) == ZIP_OK;
  if (ok && size) ok = zipWriteInFileInZip(z, data, static_cast<unsigned>(size)) == ZIP_OK;
  if (ok) ok = zipCloseFileInZip(z) == ZIP_OK;
  if (zipClose(z, NULL) != ZIP_OK) ok = false;
  if (!ok) return 0;
  zip.SetSize(static_cast<INT_PTR>(s.data.size()));
  if (!s.data.empty()) std::memcpy(zip.GetData(), s.data.data(), s.data.size());
  return 1;
}

int ZipUnpackFirst(const BYTE* bytes, size_t size, CByteArray& member, size_t maxSize, CStringA* memberName) {
  if (!bytes || size == 0) return 0;
  MemStream s;
  s.data.assign(bytes, bytes + size);
  zlib_filefunc64_def f = MemFuncs(&s);
  unzFile z = unzOpen2_64("mem", &f);
  if (!z) return 0;
  bool ok = unzGoToFirstFile(z) == UNZ_OK;
  char name[512] = {0};
  unz_file_info64 info;
  if (ok) ok = unzGetCurrentFileInfo64(z, &info, name, sizeof name - 1, NULL, 0, NULL, 0) == UNZ_OK;
  if (ok) ok = unzOpenCurrentFile(z) == UNZ_OK;
  std::vector<unsigned char> out;
  if (ok) {
    // The sizes in the headers are not trusted: read in blocks up to the cap.
    unsigned char block[65536];
    for (;;) {
      const int got = unzReadCurrentFile(z, block, sizeof block);
      if (got < 0) {
        ok = false;
        break;
      }
      if (got == 0) break;
      if (out.size() + static_cast<size_t>(got) > maxSize) {
        ok = false;
        break;
      }
      out.insert(out.end(), block, block + got);
    }
    // Answers a CRC error once the member has been read whole.
    if (unzCloseCurrentFile(z) != UNZ_OK) ok = false;
  }
  unzClose(z);
  if (!ok) return 0;
  member.SetSize(static_cast<INT_PTR>(out.size()));
  if (!out.empty()) std::memcpy(member.GetData(), out.data(), out.size());
  if (memberName) *memberName = name;
  return 1;
}
