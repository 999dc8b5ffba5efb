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

const size_t kFirstTail = 64 * 1024;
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

// The preview in the tail of a file; kNeedMore when the tail starts inside it.
Tail fromTail(const char* data, size_t n, bool whole, std::vector<unsigned char>& dib) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    if (!whole) {
        // the first line may be cut
        const char* nl = static_cast<const char*>(memchr(data, '\n', n));
        if (!nl) return Tail::kNeedMore;
        at = (size_t)(nl - data) + 1;
    }
    while (at < n) {
        const char* nl = static_cast<const char*>(memchr(data + at, '\n', n - at));
        size_t end = nl ? (size_t)(nl - data) : n;
        lines.emplace_back(data + at, end - at);
        at = end + 1;
    }
    while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
    // "0 / ENDSEC / 0 / EOF" end the file
    size_t k = lines.size();
    if (k < 4 || trim(lines[k - 1]) != "EOF" || !codeIs(lines[k - 2], 0) || trim(lines[k - 3]) != "ENDSEC" ||
        !codeIs(lines[k - 4], 0))
        return Tail::kNone;
    size_t i = k - 4;   // the pair before is (i - 2, i - 1)
    while (i >= 2 && codeIs(lines[i - 2], 310)) i -= 2;
    const size_t first310 = i;
    if (i < 2) return whole ? Tail::kNone : Tail::kNeedMore;
    if (!codeIs(lines[i - 2], 90)) return Tail::kNone;
    if (i < 6) return whole ? Tail::kNone : Tail::kNeedMore;
    if (!codeIs(lines[i - 4], 2) || trim(lines[i - 3]) != "THUMBNAILIMAGE" || !codeIs(lines[i - 6], 0) ||
        trim(lines[i - 5]) != "SECTION")
        return Tail::kNone;
    std::string_view count = trim(lines[i - 1]);
    if (count.empty() || count.size() > 12) return Tail::kNone;
    long long want = 0;
    for (char c : count) {
        if (c < '0' || c > '9') return Tail::kNone;
        want = want * 10 + (c - '0');
    }
    if (want <= 0 || (size_t)want > kMostPreview) return Tail::kNone;
    dib.clear();
    dib.reserve((size_t)want);
    for (size_t q = first310; q + 1 < k - 3; q += 2) {
        std::string_view hex = trim(lines[q + 1]);
        if (!zkDxfHexBytes(hex.data(), hex.size(), dib) || dib.size() > (size_t)want) return Tail::kNone;
    }
    return dib.size() == (size_t)want ? Tail::kFound : Tail::kNone;
}

}  // namespace

bool zkReadStoredPreview(const std::string& path, std::vector<unsigned char>& dib) {
    dib.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

Adesk::Boolean acdbGetPreviewBitmapFromDwg(const ACHAR* file, HBITMAP__** bitmap, HPALETTE__** palette) {
    if (bitmap) *bitmap = nullptr;
    if (palette) *palette = nullptr;
    if (!file || !*file || !bitmap) return Adesk::kFalse;
    std::vector<unsigned char> dib;
    if (!zkReadStoredPreview(zkPathToNative(file), dib)) return Adesk::kFalse;
    HBITMAP made = ZkBitmapFromPackedDib(dib.data(), dib.size());
    if (!made) return Adesk::kFalse;
    *bitmap = made;
    return Adesk::kTrue;
}
