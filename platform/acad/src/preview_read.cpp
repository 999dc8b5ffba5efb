// The preview kept in a drawing file, read without reading the drawing.
//
// The preview is the file's last section (THUMBNAILIMAGE: "90" byte count,
// "310" hex chunks) right before EOF. The file is read from its end, only
// as far back as that section reaches: a drawing without a preview costs
// one small read of its tail.
#include "rxmfcapi.h"   // the window layer first: the ADS headers define X, Y and Z

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dbimpl.h"
#include "dxffiler.h"

namespace {

// enough for the usual 160 x 120 preview at once
const size_t kFirstTail = 160 * 1024;
const size_t kMostPreview = 64u * 1024 * 1024;   // far beyond any preview

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool codeIs(std::string_view line, int code) {
    line = trim(line);
    if (line.empty() || line.size() > 6) return false;
    int v = 0;
    for (char c : line) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return v == code;
}

enum class Tail { kFound, kNone, kNeedMore };

// The lines of a buffer read from its end; a first line that may be cut
// (the buffer is a file's tail) is never given.
class BackLines {
 public:
  BackLines(const char* data, size_t n, bool whole) : m_data(data), m_pos(n), m_whole(whole) {}
  size_t at() const { return m_pos; }  // where the line last given starts
  bool prev(std::string_view& line) {
    if (m_pos == 0) return false;
    const size_t end = m_data[m_pos - 1] == '\n' ? m_pos - 1 : m_pos;
    const void* nl = end ? memrchr(m_data, '\n', end) : nullptr;
    if (!nl && !m_whole) return false;
    const size_t start = nl ? (size_t)(static_cast<const char*>(nl) - m_data) + 1 : 0;
    line = std::string_view(m_data + start, end - start);
    m_pos = start;
    return true;
  }

 private:
  const char* m_data;
  size_t m_pos;
  bool m_whole;
};

// The preview in the tail of a file; kNeedMore when the tail starts inside
// it. Only the preview's own lines are looked at, from the end.
Tail fromTail(const char* data, size_t n, bool whole, std::vector<unsigned char>& dib) {
    BackLines lines(data, n, whole);
    const Tail cut = whole ? Tail::kNone : Tail::kNeedMore;
    std::string_view l, code;
    do {
        if (!lines.prev(l)) return cut;
    } while (trim(l).empty());
    // "0 / ENDSEC / 0 / EOF" end the file
    if (trim(l) != "EOF") return Tail::kNone;
    if (!lines.prev(code) || !codeIs(code, 0) || !lines.prev(l) || trim(l) != "ENDSEC") return cut;
    if (!lines.prev(code) || !codeIs(code, 0)) return cut;
    // the hex chunks (310) back to the byte count (90): only where they lie
    // is kept, and they are decoded forward once the count is known, so a
    // section of many tiny chunks costs no memory per chunk
    const size_t chunksEnd = lines.at();
    size_t chunksStart = chunksEnd, hex = 0;
    std::string_view count;
    for (;;) {
        if (!lines.prev(l) || !lines.prev(code)) return cut;
        if (codeIs(code, 310)) {
            chunksStart = lines.at();
            hex += trim(l).size();
            if (hex > 2 * kMostPreview) return Tail::kNone;
            continue;
        }
        if (!codeIs(code, 90)) return Tail::kNone;
        count = trim(l);
        break;
    }
    if (!lines.prev(l) || !lines.prev(code)) return cut;
    if (!codeIs(code, 2) || trim(l) != "THUMBNAILIMAGE") return Tail::kNone;
    if (!lines.prev(l) || !lines.prev(code)) return cut;
    if (!codeIs(code, 0) || trim(l) != "SECTION") return Tail::kNone;
    if (count.empty() || count.size() > 12) return Tail::kNone;
    long long want = 0;
    for (char c : count) {
        if (c < '0' || c > '9') return Tail::kNone;
        want = want * 10 + (c - '0');
    }
    if (want <= 0 || (size_t)want > kMostPreview) return Tail::kNone;
    if (hex != 2 * (size_t)want) return Tail::kNone;
    dib.clear();
    dib.reserve((size_t)want);
    // code and value lines in turn, each ended by a line break before chunksEnd
    auto next = [&](size_t& at) {
        const char* nl = static_cast<const char*>(memchr(data + at, '\n', chunksEnd - at));
        const size_t end = (size_t)(nl - data);
        std::string_view line(data + at, end - at);
        at = end + 1;
        return trim(line);
    };
    for (size_t at = chunksStart; at < chunksEnd;) {
        next(at);
        const std::string_view chunk = next(at);
        if (!zkDxfHexBytes(chunk.data(), chunk.size(), dib) || dib.size() > (size_t)want) return Tail::kNone;
    }
    return dib.size() == (size_t)want ? Tail::kFound : Tail::kNone;
}

}  // namespace

bool zkReadStoredPreview(const std::string& path, std::vector<unsigned char>& dib) {
    dib.clear();
    int fd = ZkOpenRegular(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const size_t size = (size_t)st.st_size;
    std::string buf;
    bool found = false;
    for (size_t want = std::min(size, kFirstTail);; want = std::min(size, want * 4)) {
        buf.resize(want);
        size_t got = 0;
        while (got < want) {
            ssize_t r = pread(fd, &buf[got], want - got, (off_t)(size - want + got));
            if (r <= 0) break;
            got += (size_t)r;
        }
        if (got != want) break;
        const bool whole = want == size;
        Tail t = fromTail(buf.data(), want, whole, dib);
        if (t == Tail::kFound) { found = true; break; }
        // a tail longer than any preview holds none
        if (t == Tail::kNone || whole || want > 2 * kMostPreview + kFirstTail) break;
    }
    close(fd);
    if (!found) dib.clear();
    return found;
}

bool zkGetPreviewDibFromDwg(const ACHAR* file, std::vector<unsigned char>& dib) {
    dib.clear();
    if (!file || !*file) return false;
    return zkReadStoredPreview(zkPathToNative(file), dib);
}

Adesk::Boolean acdbGetPreviewBitmapFromDwg(const ACHAR* file, HBITMAP__** bitmap, HPALETTE__** palette) {
    if (bitmap) *bitmap = nullptr;
    if (palette) *palette = nullptr;
    if (!file || !*file || !bitmap) return Adesk::kFalse;
    std::vector<unsigned char> dib;
    if (!zkGetPreviewDibFromDwg(file, dib)) return Adesk::kFalse;
    HBITMAP made = ZkBitmapFromPackedDib(dib.data(), dib.size());
    if (!made) return Adesk::kFalse;
    *bitmap = made;
    return Adesk::kTrue;
}
