// The zip container over memory.
#include "opczip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstring>

namespace zkoffice {
namespace {

constexpr size_t kMaxMembers = 10000;
constexpr size_t kMaxMember = size_t(256) << 20;
constexpr size_t kMaxTotal = size_t(1) << 30;

struct Mem {
  std::string* buf;
  size_t pos = 0;
};

voidpf MOpen(voidpf opaque, const char*, int) { return new Mem{static_cast<std::string*>(opaque)}; }
uLong MRead(voidpf, voidpf s, void* out, uLong n) {
  auto* m = static_cast<Mem*>(s);
  size_t k = m->pos >= m->buf->size() ? 0 : std::min<size_t>(n, m->buf->size() - m->pos);
  memcpy(out, m->buf->data() + m->pos, k);
  m->pos += k;
  return uLong(k);
}
uLong MWrite(voidpf, voidpf s, const void* in, uLong n) {
  auto* m = static_cast<Mem*>(s);
  if (m->pos + n > m->buf->size()) m->buf->resize(m->pos + n);
  memcpy(&(*m->buf)[m->pos], in, n);
  m->pos += n;
  return n;
}
long MTell(voidpf, voidpf s) { return long(static_cast<Mem*>(s)->pos); }
long MSeek(voidpf, voidpf s, uLong off, int origin) {
  auto* m = static_cast<Mem*>(s);
  size_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? m->pos : m->buf->size();
  if (base + off > m->buf->size()) return -1;
  m->pos = base + off;
  return 0;
}
int MClose(voidpf, voidpf s) {
  delete static_cast<Mem*>(s);
  return 0;
}
int MError(voidpf, voidpf) { return 0; }

zlib_filefunc_def Funcs(std::string* buf) {
  zlib_filefunc_def d;
  d.zopen_file = MOpen;
  d.zread_file = MRead;
  d.zwrite_file = MWrite;
  d.ztell_file = MTell;
  d.zseek_file = MSeek;
  d.zclose_file = MClose;
  d.zerror_file = MError;
  d.opaque = buf;
  return d;
}

}  // namespace

std::map<std::string, std::string> ReadZip(const std::string& bytes) {
  std::string copy = bytes;
  zlib_filefunc_def f = Funcs(&copy);
  unzFile z = unzOpen2("memory", &f);
  if (!z) throw ZipError("not a zip file");
  std::map<std::string, std::string> parts;
  size_t total = 0;
  auto fail = [&](const std::string& why) {
    unzClose(z);
    throw ZipError(why);
  };
  int rc = unzGoToFirstFile(z);
  for (; rc == UNZ_OK; rc = unzGoToNextFile(z)) {
    if (parts.size() >= kMaxMembers) fail("too many zip members");
    unz_file_info info;
    char name[1024];
    if (unzGetCurrentFileInfo(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      fail("damaged zip directory");
    if (info.uncompressed_size > kMaxMember) fail("zip member too large");
    std::string n = name;
    if (n.empty() || n.back() == '/') continue;
    if (unzOpenCurrentFile(z) != UNZ_OK) fail("damaged zip member");
    std::string data;
    char buf[65536];
    int got;
    while ((got = unzReadCurrentFile(z, buf, sizeof buf)) > 0) {
      data.append(buf, size_t(got));
      total += size_t(got);
      if (data.size() > kMaxMember || total > kMaxTotal) {
        unzCloseCurrentFile(z);
        fail("zip member too large");
      }
    }
    if (got < 0 || unzCloseCurrentFile(z) != UNZ_OK) fail("damaged zip member " + n);
    parts[n] = std::move(data);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) fail("damaged zip directory");
  unzClose(z);
  return parts;
}

std::string WriteZip(const std::vector<std::pair<std::string, const std::string*>>& members) {
  std::string buf;
  zlib_filefunc_def f = Funcs(&buf);
  zipFile z = zipOpen2("memory", APPEND_STATUS_CREATE, nullptr, &f);
  if (!z) throw ZipError("cannot start the zip file");
  for (const auto& m : members) {
    const std::string& name = m.first;
    const std::string& data = *m.second;
    zip_fileinfo zi;
    memset(&zi, 0, sizeof zi);
    zi.tmz_date.tm_year = 2000;
    zi.tmz_date.tm_mday = 1;
    bool stored = name.find("/media/") != std::string::npos && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
    if (zipOpenNewFileInZip(z, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                            stored ? 0 : 6) != ZIP_OK ||
        (!data.empty() && zipWriteInFileInZip(z, data.data(), unsigned(data.size())) != ZIP_OK) ||
        zipCloseFileInZip(z) != ZIP_OK) {
      zipClose(z, nullptr);
      throw ZipError("cannot write zip member " + name);
    }
  }
  if (zipClose(z, nullptr) != ZIP_OK) throw ZipError("cannot finish the zip file");
  return buf;
}

}  // namespace zkoffice
