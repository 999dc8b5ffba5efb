/*
 * Reads and writes zip archives through minizip, which gets its bytes from stream objects instead
 * of opening paths itself. ZipPackOne and ZipUnpackFirst each handle one member in memory in a
 * single call. The rest works on a handle fixed at creation to reading or writing: OpenZip, then
 * lookups and extraction by index, or CreateZip, then ZipAdd calls, with CloseZip ending both. The
 * reading calls share one minizip cursor, which GoTo moves and records in `current`. A new archive
 * grows in memory, and one created with a file name reaches the disk only in CloseZip.
 */
#include "ZipUtil.h"

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "SafeSave.h"
#include "zkzipstream.h"

namespace {

// An archive read from its file as minizip asks: a package's size never
// comes into memory. minizip reads its headers a byte at a time, so the
// reads go through a buffer of their own (one system call per 64 KiB, not
// per byte). The archive closes its handle; nothing is written.
class FileStream : public zkzip::Stream {
 public:
  // Set by OpenOver before minizip makes its first read. Read and Seek keep the handle's own file
  // pointer at start_ + len_, the end of the buffered window, so moving it elsewhere would break
  // Tell and the next refill.
  HANDLE h = INVALID_HANDLE_VALUE;

  unsigned long Read(void* out, unsigned long size) override {
    unsigned char* to = static_cast<unsigned char*>(out);
    unsigned long done = 0;
    while (done < size) {
      if (pos_ == len_) {
        // large reads go straight to the caller
        if (size - done >= 65536) {
          DWORD got = 0;
          if (!ReadFile(h, to + done, size - done, &got, NULL)) break;
          // The window restarts empty behind the bytes just read. A read of 100000 with 10 bytes
          // still buffered copies those 10, then asks the file for 99990 here; a short answer ends
          // the call with what arrived.
          start_ += len_ + got;
          pos_ = len_ = 0;
          done += got;
          break;
        }
        buf_.resize(65536);
        DWORD got = 0;
        start_ += len_;
        pos_ = len_ = 0;
        if (!ReadFile(h, buf_.data(), (DWORD)buf_.size(), &got, NULL) || got == 0) break;
        len_ = got;
      }
      const size_t n = std::min<size_t>(size - done, len_ - pos_);
      std::memcpy(to + done, buf_.data() + pos_, n);
      pos_ += n;
      done += (unsigned long)n;
    }
    return done;
  }

  unsigned long Write(const void*, unsigned long) override { return 0; }

  uint64_t Tell() const override { return start_ + pos_; }

  bool Seek(uint64_t offset, Origin origin) override {
    uint64_t to = offset;
    if (origin == kFromHere) {
      to = start_ + pos_ + offset;
    } else if (origin == kFromEnd) {
      LARGE_INTEGER size;
      if (!GetFileSizeEx(h, &size)) return false;
      to = (uint64_t)size.QuadPart + offset;
    }
    // The end of the window counts as inside: with start_ 0 and len_ 65536, seeking to 65536 only
    // sets pos_ to len_, and the next Read refills from there.
    if (to >= start_ && to <= start_ + len_) {  // within what is buffered
      pos_ = (size_t)(to - start_);
      return true;
    }
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)to;
    if (!SetFilePointerEx(h, at, NULL, FILE_BEGIN)) return false;
    start_ = to;
    pos_ = len_ = 0;
    return true;
  }

 private:
  std::vector<unsigned char> buf_;
  size_t pos_ = 0, len_ = 0;  // the next byte of buf_, and the bytes it holds
  uint64_t start_ = 0;        // the file's offset of buf_[0]
};

zlib_filefunc64_def FunctionsOf(zkzip::Stream& s) {
  zlib_filefunc64_def f;
  s.Functions(&f);
  return f;
}

}  // namespace

int ZipPackOne(const CStringA& memberName, const BYTE* data, size_t size, CByteArray& zip) {
  if (size > 0xFFFFFFFFu) return 0;
  zkzip::MemoryStream s;
  zlib_filefunc64_def f = FunctionsOf(s);
  zipFile z = zipOpen2_64("mem", APPEND_STATUS_CREATE, NULL, &f);
  if (!z) return 0;
  zip_fileinfo info;
  std::memset(&info, 0, sizeof info);
  bool ok = zipOpenNewFileInZip(z, memberName.GetString(), &info, NULL, 0, NULL, 0, NULL, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) == ZIP_OK;
  if (ok && size) ok = zipWriteInFileInZip(z, data, static_cast<unsigned>(size)) == ZIP_OK;
  if (ok) ok = zipCloseFileInZip(z) == ZIP_OK;
  // zipClose runs even after a failure because it frees z. It also writes the central directory,
  // so s.data is a complete archive only after it.
  if (zipClose(z, NULL) != ZIP_OK) ok = false;
  if (!ok) return 0;
  zip.SetSize(static_cast<INT_PTR>(s.data.size()));
  if (!s.data.empty()) std::memcpy(zip.GetData(), s.data.data(), s.data.size());
  return 1;
}

// Unpacks the archive's first member and ignores the others. member and memberName are written
// only once every step has succeeded; the name is handed over as the archive's own bytes, without
// conversion.
int ZipUnpackFirst(const BYTE* bytes, size_t size, CByteArray& member, size_t maxSize, CStringA* memberName) {
  if (!bytes || size == 0) return 0;
  zkzip::MemoryStream s(std::string(reinterpret_cast<const char*>(bytes), size));
  zlib_filefunc64_def f = FunctionsOf(s);
  unzFile z = unzOpen2_64("mem", &f);
  if (!z) return 0;
  bool ok = unzGoToFirstFile(z) == UNZ_OK;
  // minizip adds no terminator when a name fills the buffer; zeroing all 512 bytes and offering
  // 511 keeps one in place.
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
      // Checked before the append, so out never grows past the cap: with maxSize 100000, a first
      // block of 65536 passes and a second of 34465 makes 100001 and fails.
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

// ---------------------------------------------------------------- the kit

struct ZkZipArchive {
  bool reading = false;
  zkzip::MemoryStream stream;
  HANDLE file = INVALID_HANDLE_VALUE;  // an archive read from its file
  FileStream fileStream;               // ... through this buffer
  int current = -1;  // the member minizip stands on
  unzFile unz = nullptr;
  zipFile zip = nullptr;
  CString fileName;  // for an archive created on a file
  CString baseDir;
  // Set by EndZip; from then on ZipAdd refuses further members.
  bool ended = false;
};

namespace {

CStringA MemberNameA(const TCHAR* name) {
  CString n(name);
  n.Replace(L'\\', L'/');
  return CStringA(CW2A(n, CP_UTF8));
}

CString MemberNameW(const char* name, bool utf8) {
  return CString(CA2W(name, utf8 ? CP_UTF8 : CP_ACP));
}

// A member name that stays under the base folder: relative, no "..".
bool SafeRelative(const CString& name) {
  if (name.IsEmpty() || name[0] == L'/' || name[0] == L'\\') return false;
  if (name.GetLength() >= 2 && name[1] == L':') return false;
  int start = 0;
  // Whole parts are compared, not substrings: "a/../b" fails at its second part, while "a..b" is a
  // single part and passes.
  while (start <= name.GetLength()) {
    int end = start;
    while (end < name.GetLength() && name[end] != L'/' && name[end] != L'\\') end++;
    if (name.Mid(start, end - start) == L"..") return false;
    start = end + 1;
  }
  return true;
}

// Puts minizip on member `index` and fills info and name. The extraction calls then open "the
// current file" and rely on this position.
ZRESULT GoTo(HZIP hz, int index, unz_file_info64* info, char* name, size_t nameSize) {
  if (!hz || !hz->reading || index < 0) return ZR_ARGS;
  // members are mostly visited in order: the walk goes on from the last one
  if (hz->current < 0 || index < hz->current) {
    hz->current = -1;
    if (unzGoToFirstFile(hz->unz) != UNZ_OK) return ZR_NOTFOUND;
    hz->current = 0;
  }
  // From member 5, a request for 7 takes two steps, while a request for 3 has gone back to the
  // first member and takes three.
  while (hz->current < index) {
    if (unzGoToNextFile(hz->unz) != UNZ_OK) {
      hz->current = -1;
      return ZR_NOTFOUND;
    }
    hz->current++;
  }
  if (unzGetCurrentFileInfo64(hz->unz, info, name, static_cast<uLong>(nameSize - 1), NULL, 0, NULL, 0) != UNZ_OK)
    return ZR_CORRUPT;
  name[nameSize - 1] = 0;
  return ZR_OK;
}

// Creates each folder that a separator closes off and leaves the last part to the caller: for
// C:\out\a\b.txt it tries C:, C:\out and C:\out\a. Results are ignored because CreateDirectoryW
// also fails for a folder that already exists.
void MakeFolders(const CString& path) {
  for (int i = 1; i < path.GetLength(); i++)
    if (path[i] == L'\\' || path[i] == L'/') CreateDirectoryW(path.Left(i), NULL);
}

// Takes ownership of hz: on failure the file handle is closed and hz deleted, so callers can
// return the result as it is. The stream lives inside hz and so lasts as long as the minizip
// handle that uses it.
HZIP OpenOver(HZIP hz) {
  hz->fileStream.h = hz->file;
  zlib_filefunc64_def f = hz->file != INVALID_HANDLE_VALUE ? FunctionsOf(hz->fileStream) : FunctionsOf(hz->stream);
  hz->unz = unzOpen2_64("archive", &f);
  if (!hz->unz) {
    if (hz->file != INVALID_HANDLE_VALUE) CloseHandle(hz->file);
    delete hz;
    return nullptr;
  }
  return hz;
}

// Inflates the member into `sink` piece by piece, checked against its
// header as it goes: no byte past the stated size is taken, and the end
// must come at that size with the stated CRC.
ZRESULT InflateMember(HZIP hz, int index, const std::function<bool(const unsigned char*, size_t)>& sink) {
  unz_file_info64 info;
  char name[1024];
  ZRESULT r = GoTo(hz, index, &info, name, sizeof name);
  if (r != ZR_OK) return r;
  // Bit 0 of the flags marks an encrypted member; only stored (0) and deflated data can be handled
  // below.
  if ((info.flag & 1) || (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) return ZR_ZMODE;
  int method = 0, level = 0;
  // The final 1 asks for raw data: minizip hands over the bytes as stored and leaves the inflating
  // and the CRC check to this function.
  if (unzOpenCurrentFile2(hz->unz, &method, &level, 1) != UNZ_OK) return ZR_CORRUPT;
  const bool deflated = method == Z_DEFLATED;
  z_stream z;
  std::memset(&z, 0, sizeof z);
  // Negative window bits mean bare deflate data, as zip holds it, without a zlib header or
  // trailer.
  if (deflated && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    unzCloseCurrentFile(hz->unz);
    return ZR_NOALLOC;
  }
  std::vector<unsigned char> in(65536), out(65536);
  uLong crc = crc32(0L, Z_NULL, 0);
  ZPOS64_T done = 0;
  // Stored data has no end mark of its own, so it counts as ended from the start.
  bool ended = !deflated;
  auto take = [&](const unsigned char* p, size_t n) -> ZRESULT {
    if (n == 0) return ZR_OK;
    // done never exceeds the stated size, so the subtraction cannot wrap. With a stated size of 10
    // and 8 taken, a piece of 3 is more than the 2 left and is refused before sink sees it.
    if (n > info.uncompressed_size - done) return ZR_CORRUPT;
    done += n;
    crc = crc32(crc, p, static_cast<uInt>(n));
    return sink(p, n) ? ZR_OK : ZR_WRITE;
  };
  while (r == ZR_OK) {
    const int got = unzReadCurrentFile(hz->unz, in.data(), static_cast<unsigned>(in.size()));
    if (got < 0) r = ZR_CORRUPT;
    if (got <= 0) break;
    if (!deflated) {
      r = take(in.data(), static_cast<size_t>(got));
      continue;
    }
    if (ended) continue;  // bytes after the stream's end are not the member's
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(got);
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int zr = inflate(&z, Z_NO_FLUSH);
      // Z_BUF_ERROR with no input left is harmless: when the output block was filled exactly, the
      // loop calls once more, and inflate may have nothing to add.
      if (zr != Z_OK && zr != Z_STREAM_END && !(zr == Z_BUF_ERROR && z.avail_in == 0)) r = ZR_CORRUPT;
      if (r == ZR_OK) r = take(out.data(), out.size() - z.avail_out);
      if (zr == Z_STREAM_END) ended = true;
    } while (r == ZR_OK && !ended && (z.avail_in > 0 || z.avail_out == 0));
  }
  if (deflated) inflateEnd(&z);
  unzCloseCurrentFile(hz->unz);
  if (r == ZR_OK && (!ended || done != info.uncompressed_size || crc != info.crc)) r = ZR_CORRUPT;
  return r;
}

}  // namespace

HZIP OpenZip(const TCHAR* fileName, const char*) {
  if (!fileName) return nullptr;
  HANDLE h = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  HZIP hz = new ZkZipArchive;
  hz->reading = true;
  hz->file = h;
  return OpenOver(hz);
}

HZIP OpenZip(void* data, unsigned int length, const char*) {
  if (!data || !length) return nullptr;
  HZIP hz = new ZkZipArchive;
  hz->reading = true;
  // The archive keeps its own copy, so the caller may free `data` after the call.
  hz->stream.data.assign(static_cast<const char*>(data), length);
  return OpenOver(hz);
}

// Index -1 asks for the number of members, returned in ze->index. A valid index fills in that
// member's entry and leaves minizip standing on it, which UnzipItem relies on.
ZRESULT GetZipItem(HZIP hz, int index, ZIPENTRY* ze) {
  if (!hz || !hz->reading || !ze) return ZR_ARGS;
  std::memset(ze, 0, sizeof *ze);
  if (index == -1) {
    unz_global_info64 g;
    if (unzGetGlobalInfo64(hz->unz, &g) != UNZ_OK) return ZR_CORRUPT;
    ze->index = static_cast<int>(g.number_entry);
    return ZR_OK;
  }
  unz_file_info64 info;
  char name[1024];
  const ZRESULT r = GoTo(hz, index, &info, name, sizeof name);
  if (r != ZR_OK) return r;
  ze->index = index;
  const CString wide = MemberNameW(name, (info.flag & (1 << 11)) != 0);
  wcsncpy(ze->name, wide.GetString(), MAX_PATH - 1);
  // A folder is recognised by its trailing slash alone, the form ZipAddFolder writes.
  ze->attr = (wide.Right(1) == L"/") ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  ze->comp_size = static_cast<long>(info.compressed_size);
  ze->unc_size = static_cast<long>(info.uncompressed_size);
  return ZR_OK;
}

// Walks the members from the first, so the earliest match wins when names repeat. Backslashes in
// `name` count as slashes. Without a match, *index becomes -1.
ZRESULT FindZipItem(HZIP hz, const TCHAR* name, bool ignoreCase, int* index, ZIPENTRY* ze) {
  if (!hz || !hz->reading || !name) return ZR_ARGS;
  ZIPENTRY all;
  if (GetZipItem(hz, -1, &all) != ZR_OK) return ZR_CORRUPT;
  CString want(name);
  want.Replace(L'\\', L'/');
  for (int i = 0; i < all.index; i++) {
    ZIPENTRY e;
    if (GetZipItem(hz, i, &e) != ZR_OK) break;
    const CString got(e.name);
    if (ignoreCase ? got.CompareNoCase(want) == 0 : got == want) {
      if (index) *index = i;
      if (ze) *ze = e;
      return ZR_OK;
    }
  }
  if (index) *index = -1;
  return ZR_NOTFOUND;
}

// UnzipItem joins folder and name by plain concatenation, hence the closing separator. An empty
// folder stays empty, so relative targets then resolve against the current directory.
ZRESULT SetUnzipBaseDir(HZIP hz, const TCHAR* folder) {
  if (!hz || !folder) return ZR_ARGS;
  hz->baseDir = folder;
  if (!hz->baseDir.IsEmpty() && hz->baseDir.Right(1) != L"\\" && hz->baseDir.Right(1) != L"/")
    hz->baseDir += L"\\";
  return ZR_OK;
}

// fileName is where the member goes, not its name in the archive. A relative target must pass
// SafeRelative and is put under baseDir; an absolute one is used as given.
ZRESULT UnzipItem(HZIP hz, int index, const TCHAR* fileName) {
  if (!hz || !hz->reading || !fileName) return ZR_ARGS;
  CString target(fileName);
  const bool absolute = !target.IsEmpty() && (target[0] == L'/' || target[0] == L'\\' ||
                                              (target.GetLength() >= 2 && target[1] == L':'));
  if (!absolute) {
    if (!SafeRelative(target)) return ZR_ARGS;
    target = hz->baseDir + target;
  }
  ZIPENTRY e;
  ZRESULT r = GetZipItem(hz, index, &e);
  if (r != ZR_OK) return r;
  MakeFolders(target);
  if (e.attr & FILE_ATTRIBUTE_DIRECTORY) {
    CreateDirectoryW(target, NULL);
    return ZR_OK;
  }
  // GetZipItem has already placed minizip on the member. The whole member is collected, and its
  // CRC answered by unzCloseCurrentFile, before the target is written, so a corrupt member leaves
  // an existing file untouched.
  if (unzOpenCurrentFile(hz->unz) != UNZ_OK) return ZR_CORRUPT;
  std::vector<unsigned char> out;
  unsigned char block[65536];
  for (;;) {
    const int got = unzReadCurrentFile(hz->unz, block, sizeof block);
    if (got < 0) {
      unzCloseCurrentFile(hz->unz);
      return ZR_CORRUPT;
    }
    if (got == 0) break;
    out.insert(out.end(), block, block + got);
  }
  if (unzCloseCurrentFile(hz->unz) != UNZ_OK) return ZR_CORRUPT;
  return zkbase::SaveFileReplacing(target, out.data(), out.size()) == zkbase::kSaved ? ZR_OK : ZR_WRITE;
}

// Streams the member to disk piece by piece, where UnzipItem holds it whole in memory. `path` is
// opened directly: baseDir is not applied and no folders are created.
ZRESULT ZipUnpackChecked(HZIP hz, int index, const TCHAR* path) {
  if (!hz || !hz->reading || !path) return ZR_ARGS;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return ZR_NOFILE;
  const ZRESULT r = InflateMember(hz, index, [h](const unsigned char* p, size_t n) {
    DWORD written = 0;
    return WriteFile(h, p, static_cast<DWORD>(n), &written, NULL) && written == n;
  });
  // The handle was opened without sharing, so it must be closed before DeleteFileW can remove the
  // partial output.
  CloseHandle(h);
  if (r != ZR_OK) DeleteFileW(path);
  return r;
}

ZRESULT UnzipItem(HZIP hz, int index, void* buffer, unsigned int length) {
  if (!hz || !hz->reading || !buffer) return ZR_ARGS;
  unz_file_info64 info;
  char name[1024];
  ZRESULT r = GoTo(hz, index, &info, name, sizeof name);
  if (r != ZR_OK) return r;
  if (unzOpenCurrentFile(hz->unz) != UNZ_OK) return ZR_CORRUPT;
  const int got = unzReadCurrentFile(hz->unz, buffer, length);
  // One byte beyond the buffer tells a full fit from a cut: a 5-byte member read into 4 bytes
  // gives ZR_MORE, a 4-byte one ZR_OK.
  unsigned char extra;
  const bool more = got >= 0 && unzReadCurrentFile(hz->unz, &extra, 1) > 0;
  unzCloseCurrentFile(hz->unz);
  if (got < 0) return ZR_CORRUPT;
  return more ? ZR_MORE : ZR_OK;
}

static HZIP CreateOver(HZIP hz) {
  zlib_filefunc64_def f = FunctionsOf(hz->stream);
  hz->zip = zipOpen2_64("mem", APPEND_STATUS_CREATE, NULL, &f);
  if (!hz->zip) {
    delete hz;
    return nullptr;
  }
  return hz;
}

// The file name is only remembered here. Nothing is created on disk until CloseZip, so a path that
// cannot be written shows up there as ZR_WRITE.
HZIP CreateZip(const TCHAR* fileName, const char*) {
  if (!fileName) return nullptr;
  HZIP hz = new ZkZipArchive;
  hz->fileName = fileName;
  return CreateOver(hz);
}

HZIP CreateZip(void*, unsigned int, const char*) { return CreateOver(new ZkZipArchive); }

ZRESULT ZipAdd(HZIP hz, const TCHAR* memberName, void* data, unsigned int length) {
  if (!hz || hz->reading || hz->ended || !memberName) return ZR_ARGS;
  zip_fileinfo info;
  std::memset(&info, 0, sizeof info);
  const CStringA name = MemberNameA(memberName);
  // Bit 11 in the last argument marks the name as UTF-8, matching what MemberNameA produces and
  // what GetZipItem tests when reading.
  if (zipOpenNewFileInZip4(hz->zip, name.GetString(), &info, NULL, 0, NULL, 0, NULL, Z_DEFLATED,
                           Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, NULL, 0, 0,
                           1 << 11) != ZIP_OK)
    return ZR_FAILED;
  bool ok = length == 0 || zipWriteInFileInZip(hz->zip, data, length) == ZIP_OK;
  if (zipCloseFileInZip(hz->zip) != ZIP_OK) ok = false;
  return ok ? ZR_OK : ZR_FAILED;
}

ZRESULT ZipAdd(HZIP hz, const TCHAR* memberName, const TCHAR* fileName) {
  if (!hz || !fileName) return ZR_ARGS;
  std::string bytes;
  if (zkbase::ReadWholeFile(fileName, bytes) != zkbase::kRead) return ZR_NOFILE;
  if (bytes.size() > 0xFFFFFFFFu) return ZR_MEMSIZE;
  return ZipAdd(hz, memberName, bytes.empty() ? nullptr : &bytes[0], static_cast<unsigned>(bytes.size()));
}

ZRESULT ZipAddFolder(HZIP hz, const TCHAR* memberName) {
  if (!memberName) return ZR_ARGS;
  CString name(memberName);
  if (name.Right(1) != L"/" && name.Right(1) != L"\\") name += L"/";
  char none = 0;
  return ZipAdd(hz, name, &none, 0);
}

// zipClose frees the minizip handle and so may run only once. Setting `ended` first keeps CloseZip
// from closing it again after ZipGetMemory.
static ZRESULT EndZip(HZIP hz) {
  if (hz->ended) return ZR_OK;
  hz->ended = true;
  return zipClose(hz->zip, NULL) == ZIP_OK ? ZR_OK : ZR_FAILED;
}

// Ends the archive first, because the bytes handed out must include the central directory; no
// member can be added afterwards. The buffer belongs to hz and is gone after CloseZip.
ZRESULT ZipGetMemory(HZIP hz, void** buffer, unsigned long* length) {
  if (!hz || hz->reading || !buffer || !length) return ZR_ARGS;
  const ZRESULT r = EndZip(hz);
  if (r != ZR_OK) return r;
  *buffer = hz->stream.data.data();
  *length = static_cast<unsigned long>(hz->stream.data.size());
  return ZR_OK;
}

// Frees hz whatever the result, so the handle must not be used again even after an error. An
// archive created without a file name is simply discarded.
ZRESULT CloseZip(HZIP hz) {
  if (!hz) return ZR_ARGS;
  ZRESULT r = ZR_OK;
  if (hz->reading) {
    unzClose(hz->unz);
    if (hz->file != INVALID_HANDLE_VALUE) CloseHandle(hz->file);
  } else {
    r = EndZip(hz);
    if (r == ZR_OK && !hz->fileName.IsEmpty() &&
        zkbase::SaveFileReplacing(hz->fileName, hz->stream.data.data(), hz->stream.data.size()) != zkbase::kSaved)
      r = ZR_WRITE;
  }
  delete hz;
  return r;
}
