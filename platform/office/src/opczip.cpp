// The zip container over memory.
#include "opczip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstring>

namespace zkoffice {
namespace {

// Reads and writes zip files held in memory through minizip, whose file access goes to a memory
// stream. Opening an archive only lists its directory; Read later seeks to a listed place and
// inflates one member, while CopyRaw passes a member's packed bytes on to a zip being written.
// Both move the archive's single minizip cursor, so each holds the lock throughout. WriteZip takes
// members in order, either deflating or storing given bytes or calling CopyRaw on the source
// archive, and turns failures into ZipError.
constexpr size_t kMaxMembers = 10000;
constexpr uint64_t kMaxTotal = uint64_t(1) << 30;

zlib_filefunc64_def FunctionsOf(zkzip::Stream& s) {
  zlib_filefunc64_def f;
  s.Functions(&f);
  return f;
}

// The match is case-sensitive and needs a slash before media: "word/media/a.png" is stored,
// "word/media/a.PNG" is deflated.
bool Stored(const std::string& name) {
  return name.find("/media/") != std::string::npos && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".png") == 0;
}

// A fixed date, 1 January 2000 (months count from 0), keeps the time of saving out of the output.
zip_fileinfo Dated() {
  zip_fileinfo zi;
  memset(&zi, 0, sizeof zi);
  zi.tmz_date.tm_year = 2000;
  zi.tmz_date.tm_mday = 1;
  return zi;
}

}  // namespace

ZipArchive::ZipArchive(std::string bytes) : stream_(std::move(bytes)) {
  zlib_filefunc64_def f = FunctionsOf(stream_);
  unzFile z = unzOpen2_64("memory", &f);
  if (!z) throw ZipError("not a zip file");
  unz_ = z;
  int rc = unzGoToFirstFile(z);
  for (; rc == UNZ_OK; rc = unzGoToNextFile(z)) {
    if (names_.size() >= kMaxMembers) {
      // The destructor does not run when a constructor throws, so the handle is closed here by
      // hand.
      unzClose(z);
      unz_ = nullptr;
      throw ZipError("too many zip members");
    }
    unz_file_info info;
    char name[1024];
    // Leaving the loop here keeps rc at UNZ_OK, which the check after the loop reports as a
    // damaged directory.
    if (unzGetCurrentFileInfo(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    std::string n = name;
    if (n.empty() || n.back() == '/') continue;
    unz_file_pos pos;
    if (unzGetFilePos(z, &pos) != UNZ_OK) break;
    Entry e;
    e.offset = pos.pos_in_zip_directory;
    e.number = pos.num_of_file;
    e.packed = info.compressed_size;
    e.size = info.uncompressed_size;
    if (!entries_.emplace(n, e).second) continue;  // a repeated name: the first counts
    names_.push_back(n);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) {
    unzClose(z);
    unz_ = nullptr;
    throw ZipError("damaged zip directory");
  }
}

// The handle reads through stream_, so it is closed in the body, before the members are destroyed.
ZipArchive::~ZipArchive() {
  if (unz_) unzClose(static_cast<unzFile>(unz_));
}

const ZipArchive::Entry& ZipArchive::Find(const std::string& name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) throw ZipError("missing zip member " + name);
  return it->second;
}

// The caller must hold lock_, since this moves the cursor the next open call uses.
void ZipArchive::Seek(const Entry& e) const {
  unz_file_pos pos;
  pos.pos_in_zip_directory = uLong(e.offset);
  pos.num_of_file = uLong(e.number);
  if (unzGoToFilePos(static_cast<unzFile>(unz_), &pos) != UNZ_OK) throw ZipError("damaged zip directory");
}

std::string ZipArchive::Read(const std::string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry& e = Find(name);
  // what the directory claims is checked first, what inflates as it goes
  auto over = [&](uint64_t size) {
    // With 1 MiB packed, 100 MiB passes and anything larger is refused; 10 MiB from 1 KiB passes,
    // being under the floor. The last term counts earlier reads of this archive too.
    return size > kZipMaxMember || (size > kZipRatioFloor && size > kZipRatio * std::max<uint64_t>(e.packed, 1)) ||
           inflated_ + size > kMaxTotal;
  };
  if (over(e.size)) throw ZipError("zip member " + name + " expands too far");
  unzFile z = static_cast<unzFile>(unz_);
  Seek(e);
  if (unzOpenCurrentFile(z) != UNZ_OK) throw ZipError("damaged zip member " + name);
  std::string data;
  // The claimed size may be false, so no more than 16 MiB is set aside before real data arrives.
  data.reserve(size_t(std::min<uint64_t>(e.size, kZipRatioFloor)));
  char buf[65536];
  int got;
  while ((got = unzReadCurrentFile(z, buf, sizeof buf)) > 0) {
    if (over(data.size() + size_t(got))) {
      unzCloseCurrentFile(z);
      throw ZipError("zip member " + name + " expands too far");
    }
    data.append(buf, size_t(got));
  }
  // Closing after the last byte also compares the CRC, so its result matters.
  if (got < 0 || unzCloseCurrentFile(z) != UNZ_OK) throw ZipError("damaged zip member " + name);
  // Reading the same member twice counts twice against the total.
  inflated_ += data.size();
  return data;
}

void ZipArchive::CopyRaw(const std::string& name, void* out) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry& e = Find(name);
  unzFile z = static_cast<unzFile>(unz_);
  Seek(e);
  unz_file_info info;
  if (unzGetCurrentFileInfo(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    throw ZipError("damaged zip directory");
  int method = 0, level = 0;
  // The final 1 asks for raw bytes; method and level are filled in for the new entry's header.
  if (unzOpenCurrentFile2(z, &method, &level, 1) != UNZ_OK) throw ZipError("damaged zip member " + name);
  zip_fileinfo zi = Dated();
  zipFile zf = static_cast<zipFile>(out);
  if (zipOpenNewFileInZip2(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1) != ZIP_OK) {
    unzCloseCurrentFile(z);
    throw ZipError("cannot write zip member " + name);
  }
  char buf[65536];
  int got;
  uint64_t total = 0;
  bool ok = true;
  while ((got = unzReadCurrentFile(z, buf, sizeof buf)) > 0) {
    total += uint64_t(got);
    if (zipWriteInFileInZip(zf, buf, unsigned(got)) != ZIP_OK) {
      ok = false;
      break;
    }
  }
  unzCloseCurrentFile(z);
  // A raw entry's size and CRC cannot be computed from packed bytes, so the directory's values are
  // passed on unverified.
  if (!ok || got < 0 || total != info.compressed_size ||
      zipCloseFileInZipRaw(zf, info.uncompressed_size, info.crc) != ZIP_OK)
    throw ZipError("cannot copy zip member " + name);
}

std::map<std::string, std::string> ReadZip(const std::string& bytes) {
  ZipArchive zip(bytes);
  std::map<std::string, std::string> parts;
  for (const auto& n : zip.Names()) parts[n] = zip.Read(n);
  return parts;
}

// Each member needs data unless from is set, and from wins when both are. The pointers must stay
// valid during the call.
std::string WriteZip(const std::vector<ZipMember>& members) {
  zkzip::MemoryStream out;
  zlib_filefunc64_def f = FunctionsOf(out);
  zipFile z = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &f);
  if (!z) throw ZipError("cannot start the zip file");
  try {
    for (const auto& m : members) {
      if (m.from) {
        m.from->CopyRaw(m.name, z);
        continue;
      }
      const std::string& data = *m.data;
      zip_fileinfo zi = Dated();
      bool stored = Stored(m.name);
      // a large part (a big sheet's cells) is deflated for speed
      const int level = data.size() > (size_t(1) << 20) ? Z_BEST_SPEED : 6;
      if (zipOpenNewFileInZip(z, m.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                              stored ? 0 : level) != ZIP_OK ||
          (!data.empty() && zipWriteInFileInZip(z, data.data(), unsigned(data.size())) != ZIP_OK) ||
          zipCloseFileInZip(z) != ZIP_OK)
        throw ZipError("cannot write zip member " + m.name);
    }
  } catch (...) {
    // Frees the writer's handle before the error goes on; the partial output is dropped.
    zipClose(z, nullptr);
    throw;
  }
  if (zipClose(z, nullptr) != ZIP_OK) throw ZipError("cannot finish the zip file");
  // The bytes are complete only after zipClose has written the directory.
  return std::move(out.data);
}

std::string WriteZip(const std::vector<std::pair<std::string, const std::string*>>& members) {
  std::vector<ZipMember> list;
  list.reserve(members.size());
  for (const auto& m : members) list.push_back(ZipMember{m.first, m.second, nullptr});
  return WriteZip(list);
}

}  // namespace zkoffice
