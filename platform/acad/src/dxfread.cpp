// Reading an ASCII DXF drawing into an empty database.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sched.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include "dxffiler.h"
#include <zkprogress.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The progress of the open under way on this thread (set by the database).
thread_local ZkProgress* zkReadProgress = nullptr;

namespace {
struct ReadError {
    std::wstring text;
};

// The index of the next line feed at or after i, or n. Most lines are
// shorter than 16 bytes: one compare finds the end.
inline size_t findNewline(const char* d, size_t i, size_t n) {
#if defined(__SSE2__)
    const __m128i nl = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        unsigned m = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(d + i)), nl));
        if (m) return i + (size_t)__builtin_ctz(m);
    }
#endif
    while (i < n && d[i] != '\n') ++i;
    return i;
}

// The first two columns of a three-column code line ("  ", " 4", "33" ...)
// by their two bytes (the first the low one): the hundreds and tens they
// stand for, plus one; 0 where they are no such columns. One lookup in
// place of tests that branch on every line (a few of its lines are used).
struct CodeColumns {
    uint16_t v[65536] = {};
    CodeColumns() {
        auto column = [](int digit) { return (unsigned)(digit < 0 ? ' ' : '0' + digit); };
        for (int a = -1; a <= 9; ++a)
            for (int b = -1; b <= 9; ++b)
                if (b >= 0 || a < 0) v[column(a) | column(b) << 8] = (uint16_t)(1 + 100 * std::max(a, 0) + 10 * std::max(b, 0));
    }
};
const CodeColumns g_codeColumns;

// The positions of the line feeds in whole 64-byte blocks from `at` on,
// before `to`, appended to out[cnt...] while a block's worth more fits
// below `cap`. Gives where it stopped. Found ahead, the line ends do not
// wait for each other: where a group starts is known before the one
// before it is taken apart.
size_t indexLines(const char* d, size_t at, size_t to, uint32_t* out, size_t& cnt, size_t cap) {
    size_t c = cnt;
    for (; at + 64 <= to && c + 64 <= cap; at += 64) {
#if defined(__SSE2__)
        const __m128i nl = _mm_set1_epi8('\n');
        uint64_t m = 0;
        for (int q = 0; q < 4; ++q)
            m |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(d + at + 16 * q)), nl)) << (16 * q);
#else
        uint64_t m = 0;
        for (int q = 0; q < 64; ++q) m |= (uint64_t)(d[at + q] == '\n') << q;
#endif
        while (m) {
            out[c++] = (uint32_t)(at + (size_t)__builtin_ctzll(m));
            m &= m - 1;
        }
    }
    cnt = c;
    return at;
}

// A value without surrounding blanks, in place.
inline std::string_view trimView(const char* p, size_t n) {
    while (n && (*p == ' ' || *p == '\t')) { ++p; --n; }
    while (n && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
    return std::string_view(p, n);
}

// Files of more groups than this are split again as they are read instead
// of keeping every group; files are read in blocks of this many bytes.
// Files of at least that many objects have them made in large chunks.
// Below a few megabytes a second thread costs more than it saves.
ZkDxfReadLimits g_limits = {1u << 21, 1u << 20, 8192, 4u << 20, 4u << 20};

// The region of the last file read, kept for the next read instead of
// given back: the kernel zeroes every fresh page before the file's bytes
// are copied in, which costs a tenth of a read. One region is kept; what
// it holds resident is no more than one file kept whole.
struct SpareRegion {
    std::mutex lock;
    char* base = nullptr;
    size_t size = 0;
};
SpareRegion& spareRegion() {
    static auto* s = new SpareRegion;   // never destroyed: reads may end at exit
    return *s;
}
// A region of at least `size` bytes (and not many times that), or null.
char* takeSpareRegion(size_t size, size_t& got) {
    SpareRegion& s = spareRegion();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.base || s.size < size || s.size / 4 > size) return nullptr;
    char* b = s.base;
    got = s.size;
    s.base = nullptr;
    s.size = 0;
    return b;
}
// Keeps the region for the next read (the larger of two is kept); false:
// not kept, the caller unmaps it.
bool keepSpareRegion(char* base, size_t size) {
    // Address room only: what stays resident is bounded by the files kept whole.
    const size_t kMost = size_t(1) << 32;
    if (size > kMost) return false;
    SpareRegion& s = spareRegion();
    char* old = nullptr;
    size_t oldSize = 0;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.base && s.size >= size) return false;
        old = s.base;
        oldSize = s.size;
        s.base = base;
        s.size = size;
    }
    if (old) munmap(old, oldSize);
    return true;
}

// Where the text comes from: a caller's buffer, or a file read in blocks
// into a region the size of the file, at the file's own offsets, so values
// stay where they were found. Parts read and done with are given back to the
// system: a large drawing is never held whole.
class DxfSource {
public:
    DxfSource(const char* p, size_t n) : m_d(p), m_size(n), m_loaded(n) {}
    DxfSource(int fd, size_t size) : m_fd(fd), m_size(size) {
        if (size) {
            // Aligned to a large page, so whole pages move between places.
            m_mapSize = size + kLarge;
            size_t spare = 0;
            void* m = takeSpareRegion(m_mapSize, spare);
            if (m) m_mapSize = spare;
            else m = mmap(nullptr, m_mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (m == MAP_FAILED) {
                m_error = strerror(errno);
            } else {
                m_mapBase = static_cast<char*>(m);
                m_map = m_mapBase + ((kLarge - (uintptr_t)m_mapBase % kLarge) % kLarge);
                // Large pages: a fault per 2 MB instead of per 4 KB, as the
                // region is filled twice over (once a pass).
                zkAdviseLargeBuffer(m_map, size);
            }
        }
        m_d = m_map ? m_map : "";
    }
    // The later part of the text `whole` holds, from byte `begin` on, read
    // into the same region (by another thread; `whole` is limited to the
    // bytes before `begin` meanwhile).
    DxfSource(const DxfSource& whole, size_t begin)
        : m_d(whole.m_d), m_map(whole.m_map), m_fd(whole.m_fd), m_size(whole.m_size), m_loaded(whole.m_fd < 0 ? whole.m_size : begin) {}
    DxfSource(const DxfSource&) = delete;
    DxfSource& operator=(const DxfSource&) = delete;
    ~DxfSource() {
        if (m_mapBase && !keepSpareRegion(m_mapBase, m_mapSize)) munmap(m_mapBase, m_mapSize);
    }
    const char* data() const { return m_d; }
    size_t size() const { return m_size; }
    size_t loaded() const { return m_loaded; }
    // Why the file could not be read (empty while it could).
    const std::string& error() const { return m_error; }
    // Reads on to at least `want` bytes (or the end); false when the file cannot be read.
    bool load(size_t want) {
        if (!m_error.empty()) return false;
        if (m_fd < 0 || m_loaded >= m_size || m_loaded >= m_limit) return true;
        want = std::min(std::max(want, m_loaded + g_limits.block), std::min(m_size, m_limit));
        {
            std::unique_lock<std::mutex> g = sharedLock();
            reuse(want);
        }
        if (!m_error.empty()) return false;
        while (m_loaded < want) {
            ssize_t r = pread(m_fd, m_map + m_loaded, want - m_loaded, (off_t)m_loaded);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) { m_error = strerror(errno); return false; }
            if (r == 0) { m_error = "the file changed while it was read"; return false; }
            m_loaded += (size_t)r;
        }
        if (zkReadProgress) zkReadProgress->Update((double)m_loaded);
        return true;
    }
    // The bytes before `off` are not looked at again: their pages are kept
    // for the bytes read next (a few), the others given back, in whole large
    // pages (in pages when reading in small blocks, as tests do).
    void drop(size_t off) {
        if (!m_map) return;
        std::unique_lock<std::mutex> g = sharedLock();
        size_t unit = unitSize();
        size_t a = off & ~(unit - 1);
        if (a <= m_dropped) return;
        for (size_t u = m_dropped; u < a; u += unit) {
            if (m_spare.size() < kSpares) m_spare.push_back(u);
            else madvise(m_map + u, unit, MADV_DONTNEED);
        }
        m_dropped = a;
    }
    // Reads go on on another thread while the bytes read are given up on
    // this one: the pages kept for reuse are passed under this lock.
    void share(std::mutex* m) { m_shared = m; }
    // Reads stop at this byte (another source reads on from there).
    void limit(size_t at) { m_limit = at; }
    // Whether reads stopped at the limit before the end.
    bool atLimit() const { return m_loaded >= m_limit && m_loaded < m_size; }
    // The bytes a later part read are here too.
    void adopt(const DxfSource& part) { m_loaded = std::max(m_loaded, part.m_loaded); }
    // Where after byte `at` a group likely begins, looking a few kilobytes
    // on (read into place first): the start of an object ("0", a type name,
    // a group code) where there is one, else of the first line; 0 when
    // there is none. Bytes from `at` on must not have been read yet.
    size_t groupAfter(size_t at) {
        size_t end = std::min(m_size, at + 65536);
        if (at >= end) return 0;
        if (m_fd >= 0) {
            if (!m_map || at < m_loaded || !m_error.empty()) return 0;
            for (size_t got = at; got < end;) {
                ssize_t r = pread(m_fd, m_map + got, end - got, (off_t)got);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) return 0;   // found again by the reads that follow
                got += (size_t)r;
            }
        }
        // The lines from `at` on: [b, e) without the line end.
        auto lineEnd = [&](size_t b) {
            const void* nl = memchr(m_d + b, '\n', end - b);
            return nl ? (size_t)(static_cast<const char*>(nl) - m_d) : end;
        };
        auto trimmed = [&](size_t b, size_t e) {
            if (e > b && m_d[e - 1] == '\r') --e;
            return trimView(m_d + b, e - b);
        };
        size_t first = lineEnd(at) + 1;
        if (first >= end) return 0;
        for (size_t b = first; b < end;) {
            size_t e0 = lineEnd(b);
            if (e0 >= end) break;
            if (trimmed(b, e0) == "0") {
                size_t e1 = lineEnd(e0 + 1), e2 = e1 < end ? lineEnd(e1 + 1) : end;
                std::string_view type = trimmed(e0 + 1, e1), code = e2 < end ? trimmed(e1 + 1, e2) : std::string_view();
                bool name = !type.empty() && type[0] >= 'A' && type[0] <= 'Z';
                for (char c : type) name = name && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
                bool digits = !code.empty() && code.size() <= 4;
                for (char c : code) digits = digits && c >= '0' && c <= '9';
                if (name && digits) return b;
            }
            b = e0 + 1;
        }
        return first < m_size ? first : 0;
    }
    // A second reading of the same text, into a region of its own (a buffer
    // is shared: nothing of it is given back).
    std::unique_ptr<DxfSource> again() const {
        return std::unique_ptr<DxfSource>(m_fd >= 0 ? new DxfSource(m_fd, m_size) : new DxfSource(m_d, m_size));
    }
    // Reading starts again at the first byte.
    void restart() {
        if (!m_map) return;
        // The last pages read are kept for the first ones read again.
        size_t unit = unitSize();
        for (size_t u = m_dropped; u < m_loaded; u += unit) {
            if (m_spare.size() < kSpares && u + unit <= m_size) m_spare.push_back(u);
            else madvise(m_map + u, std::min(unit, m_size - u), MADV_DONTNEED);
        }
        m_loaded = m_dropped = 0;
    }
private:
    static const size_t kLarge = 2u << 20;
    static const size_t kSpares = 3;
    size_t unitSize() const { return g_limits.block < 65536 ? 4096 : kLarge; }
    // Held while the kept pages change when another thread reads on (see share()).
    std::unique_lock<std::mutex> sharedLock() const {
        return m_shared ? std::unique_lock<std::mutex>(*m_shared) : std::unique_lock<std::mutex>();
    }
    // Pages given up behind are moved to where the next bytes go, instead
    // of fresh ones: on some machines a page fault costs more than reading
    // the page. Only whole pages nothing has been read into yet are
    // replaced; their old place gets fresh (untouched) memory.
    void reuse(size_t want) {
        size_t unit = unitSize();
        for (size_t u = (m_loaded + unit - 1) & ~(unit - 1); u < want && u + unit <= m_size && !m_spare.empty(); u += unit) {
            // A page kept where it is needed stays there.
            auto here = std::find(m_spare.begin(), m_spare.end(), u);
            if (here != m_spare.end()) {
                m_spare.erase(here);
                continue;
            }
            size_t from = m_spare.front();
            m_spare.erase(m_spare.begin());
            if (mremap(m_map + from, unit, unit, MREMAP_MAYMOVE | MREMAP_FIXED, m_map + u) == MAP_FAILED) {
                madvise(m_map + from, unit, MADV_DONTNEED);
                continue;
            }
            if (mmap(m_map + from, unit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) == MAP_FAILED) {
                // A hole cannot be left where bytes were: stop reading.
                m_error = strerror(errno);
                return;
            }
            if (unit == kLarge) zkAdviseLargeBuffer(m_map + from, unit);
        }
    }
    const char* m_d;
    char* m_map = nullptr;
    char* m_mapBase = nullptr;
    size_t m_mapSize = 0;
    int m_fd = -1;
    size_t m_size, m_loaded = 0, m_dropped = 0;
    size_t m_limit = SIZE_MAX;
    std::mutex* m_shared = nullptr;
    std::vector<size_t> m_spare;   // offsets of pages given up and still held
    std::string m_error;
};

// Splits the text into groups, one at a time, over whole lines of the
// source. Comments (999) are dropped; where the first pass asks, their
// places are noted, and the first one, when it opens the file, is kept
// (our files name their version code there).
class Tokenizer {
public:
    // kStopped: the next group starts at `stop` or after, or needs bytes
    // the source holds back.
    enum Result { kGroup, kEnd, kFail, kStopped };
    explicit Tokenizer(DxfSource& s) : m_src(s), d(s.data()) {}
    std::vector<uint32_t>* comments = nullptr;
    size_t stop = SIZE_MAX;
    // Splitting starts at a line start other than the first (a later part).
    void from(size_t at) {
        i = n = at;
        forget();
    }
    // Goes on where `later`, splitting on from this one's position, got to.
    void takeOver(const Tokenizer& later) {
        i = later.i;
        n = later.n;
        m_final = later.m_final;
        line += later.line;
        m_count += later.m_count;
        stop = SIZE_MAX;
        forget();
    }
    std::string* firstComment = nullptr;
    std::wstring err;
    // Groups given so far.
    size_t count() const { return m_count; }
    // The first byte not split yet.
    size_t position() const { return i; }
    bool start() {
        // The first bytes tell a binary file and a byte-order mark.
        if (!m_src.load(32) || !more()) {
            const std::string& e = m_src.error();
            err = zkFromUtf8(e.data(), e.size());
            return false;
        }
        static const char kBinary[] = "AutoCAD Binary DXF";
        size_t have = m_src.loaded();
        if (have >= sizeof kBinary - 1 && memcmp(d, kBinary, sizeof kBinary - 1) == 0) { err = L"binary DXF is not supported"; return false; }
        if (have >= 3 && (unsigned char)d[0] == 0xEF && (unsigned char)d[1] == 0xBB && (unsigned char)d[2] == 0xBF) i = 3;
        forget();
        return true;
    }
    Result next(DxfTag& t) {
        size_t got = 0;
        return take(&t, 1, got);
    }
    // Up to max groups into out (got: how many); kGroup while there may be more.
    Result take(DxfTag* out, size_t max, size_t& got) {
        got = 0;
        while (got < max) {
            Step st = batch(out, max, got);
            if (got == max) break;
            if (st == kHalt) return kStopped;
            if (st == kNeed) {
                if (m_src.atLimit()) return kStopped;
                if (!more()) return kFail;
                continue;
            }
            return st == kDone ? kEnd : kFail;
        }
        return kGroup;
    }
    // Appends up to max groups to v; false when the text ended or failed before max (ended: true at the end).
    Result append(std::vector<DxfTag>& v, size_t max) {
        size_t at = v.size(), got = 0;
        v.resize(at + max);
        Result r = take(v.data() + at, max, got);
        v.resize(at + got);
        return r;
    }
private:
    enum Step { kOut, kNeed, kDone, kBad, kHalt };
    // The line ends found ahead are found again from the position on.
    void forget() {
        m_scan = i;
        m_k = m_cnt = 0;
    }
    // Loads on; the lines wholly loaded end at n.
    bool more() {
        if (m_final) return false;
        if (!m_src.load(m_src.loaded() + g_limits.block)) {
            const std::string& e = m_src.error();
            err = zkFromUtf8(e.data(), e.size());
            return false;
        }
        size_t l = m_src.loaded();
        if (l >= m_src.size()) {
            m_final = true;
            n = l;
        } else if (const void* nl = l > n ? memrchr(d + n, '\n', l - n) : nullptr) {
            n = (size_t)(static_cast<const char*>(nl) - d) + 1;
        }
        return true;
    }
    // Finds the ends of the lines after those found (the ones not used yet
    // move to the front), from `from` on: in blocks, the last bytes of the
    // lines loaded one by one.
    void index(size_t from) {
        size_t left = m_cnt - m_k;
        for (size_t q = 0; q < left; ++q) m_ends[q] = m_ends[m_k + q];
        m_k = 0;
        m_cnt = left;
        if (m_scan < from) m_scan = from;
        m_scan = indexLines(d, m_scan, n, m_ends, m_cnt, kLineEnds);
        if (m_scan + 64 > n && m_cnt + 64 <= kLineEnds)
            for (; m_scan < n; ++m_scan)
                if (d[m_scan] == '\n') m_ends[m_cnt++] = (uint32_t)m_scan;
    }
    // Groups into out from got on, up to max, while they are whole in the
    // text loaded (comments passed over); says why it stopped short. The
    // state lives in locals for the batch.
    Step batch(DxfTag* out, size_t max, size_t& got) {
        const char* const d = this->d;
        const uint32_t* const ends = m_ends;
        const size_t n = this->n, stop = this->stop, lim = std::min(n, stop);
        size_t i = this->i, g = got, count = m_count, k = m_k, cnt = m_cnt;
        uint32_t line = this->line;
        Step st = kOut;
        while (g < max) {
            if (i >= lim) {
                st = i >= stop ? kHalt : m_final ? kDone : kNeed;
                break;
            }
            if (k + 2 > cnt && m_scan < n) {
                m_k = k;
                index(i);
                k = 0;
                cnt = m_cnt;
            }
            if (k + 2 <= cnt) {
                // A run of groups whose line ends are found, while their
                // code lines are as most writers give them: three columns,
                // right-aligned (a CR before the line feed or not).
                size_t k0 = k, g0 = g;
                DxfTag* o = out + g;
                for (size_t run = std::min(max - g, (cnt - k) / 2); run && i < stop; --run) {
                    size_t ce = ends[k], cl = ce - i;
                    if (cl == 4 && d[i + 3] == '\r') cl = 3;
                    if (cl != 3) break;
                    uint16_t w;
                    memcpy(&w, d + i, 2);
                    unsigned high = g_codeColumns.v[w], low = (unsigned char)d[i + 2] - '0';
                    if ((high == 0) | (low > 9)) break;
                    int code = (int)(high - 1 + low);
                    size_t vb = ce + 1, ve = ends[k + 1];
                    i = ve + 1;
                    k += 2;
                    // (The byte before an empty value is the code line's line feed.)
                    ve -= d[ve - 1] == '\r';
                    if (code == 999) {
                        size_t before = count + (size_t)(o - out - g0);
                        if (firstComment && before == 0 && firstComment->empty()) firstComment->assign(d + vb, ve - vb);
                        if (comments) comments->push_back((uint32_t)before);
                        continue;
                    }
                    o->code = code;
                    // Values keep inner spaces; only line ends are cut (and leading blanks of numbers later).
                    o->off = (uint32_t)vb;
                    o->len = (uint32_t)(ve - vb);
                    ++o;
                }
                g = (size_t)(o - out);
                count += g - g0;
                line += (uint32_t)(k - k0);
                if (k != k0) continue;
            }
            // Any other group, or one whose lines are not all found ahead.
            int code;
            size_t vb, ve;
            st = slowGroup(i, line, count, code, vb, ve);
            if (st != kOut) break;
            while (k < cnt && ends[k] < i) ++k;
            line += 2;
            if (code == 999) {
                if (firstComment && count == 0 && firstComment->empty()) firstComment->assign(d + vb, ve - vb);
                if (comments) comments->push_back((uint32_t)count);
                continue;
            }
            DxfTag& t = out[g++];
            t.code = code;
            // Values keep inner spaces; only line ends are cut (and leading blanks of numbers later).
            t.off = (uint32_t)vb;
            t.len = (uint32_t)(ve - vb);
            ++count;
        }
        this->i = i;
        this->line = line;
        m_count = count;
        m_k = k;
        got = g;
        return st;
    }
    // A group in any form the text may hold from i (before line + 1), or
    // why there is none; i moves on past it.
    Step slowGroup(size_t& i, uint32_t line, size_t count, int& code, size_t& vb, size_t& ve) {
        // Blanks around, a sign, one to six digits.
        size_t i0 = i;
        size_t ce = findNewline(d, i0, n);
        size_t next = ce + (ce < n);
        size_t a = i0, z = ce;
        if (z > a && d[z - 1] == '\r') --z;
        while (a < z && (d[a] == ' ' || d[a] == '\t')) ++a;
        while (z > a && (d[z - 1] == ' ' || d[z - 1] == '\t')) --z;
        if (a == z && next >= n) {
            // A trailing blank line: passed over at the end.
            if (!m_final) return kNeed;
            i = next;
            return kDone;
        }
        bool neg = false;
        if (a < z && (d[a] == '-' || d[a] == '+')) { neg = d[a] == '-'; ++a; }
        bool digits = a < z && z - a <= 6;
        code = 0;
        for (size_t q = a; digits && q < z; ++q) {
            unsigned dg = (unsigned)(d[q] - '0');
            digits = dg <= 9;
            code = code * 10 + (int)dg;
        }
        if (!digits) {
            // Nothing read yet: this is no DXF text at all.
            if (count == 0) err = L"not a DXF file";
            else err = L"line " + std::to_wstring(line + 1) + L": group code expected";
            return kBad;
        }
        if (neg) code = -code;
        if (next >= n) {
            if (!m_final) return kNeed;
            err = L"truncated: the file ends after the group code at line " + std::to_wstring(line + 1);
            return kBad;
        }
        vb = next;
        ve = findNewline(d, vb, n);
        i = ve + (ve < n);
        if (ve > vb && d[ve - 1] == '\r') --ve;
        return kOut;
    }
    DxfSource& m_src;
    const char* d;
    size_t i = 0, n = 0, m_count = 0;
    uint32_t line = 0;
    bool m_final = false;
    // The ends of lines after i, [m_k, m_cnt), as far as they are found:
    // to m_scan (none of those from i to m_scan is left out).
    static const size_t kLineEnds = 1024;
    uint32_t m_ends[kLineEnds];
    size_t m_k = 0, m_cnt = 0, m_scan = 0;
};

// Groups a helper thread splits at a time: the most another thread waits
// for when it takes over.
const size_t kAheadBatch = 8192;

// The second pass over a streamed file, split into groups on a helper
// thread a few batches ahead of the objects being made: splitting and
// reading the bytes overlap making them. The batches come in order; the
// last one tells how the splitting ended.
class GroupsAhead {
public:
    GroupsAhead(Tokenizer& tok, DxfSource& src) : m_tok(tok), m_src(src) {}
    ~GroupsAhead() { finish(); }
    bool start() {
        m_src.share(&m_lock);
        try {
            m_thread = std::thread([this] { run(); });
        } catch (...) {
            m_src.share(nullptr);
            return false;
        }
        return true;
    }
    // Appends the next batch to v; false once there is none (the splitting
    // ended or failed: finish() first, then ask the tokenizer why).
    bool take(std::vector<DxfTag>& v) {
        std::unique_lock<std::mutex> g(m_lock);
        m_ready.wait(g, [&] { return !m_batches.empty() || m_done; });
        if (m_batches.empty()) return false;
        std::vector<DxfTag> b = std::move(m_batches.front());
        m_batches.pop_front();
        m_room.notify_one();
        g.unlock();
        v.insert(v.end(), b.begin(), b.end());
        b.clear();
        g.lock();
        m_free.push_back(std::move(b));
        return true;
    }
    // Whether the thread ran out of memory (after finish()).
    bool crashed() const { return m_crashed; }
    // Stops the thread (if still running) and waits for it.
    void finish() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_quit = true;
        }
        m_room.notify_all();
        if (m_thread.joinable()) m_thread.join();
        m_src.share(nullptr);
    }
private:
    static const size_t kAhead = 8;
    void run() {
        try {
            for (;;) {
                std::vector<DxfTag> b;
                {
                    std::unique_lock<std::mutex> g(m_lock);
                    m_room.wait(g, [&] { return m_batches.size() < kAhead || m_quit; });
                    if (m_quit) break;
                    if (!m_free.empty()) {
                        b = std::move(m_free.back());
                        m_free.pop_back();
                    }
                }
                Tokenizer::Result r = m_tok.append(b, kAheadBatch);
                std::lock_guard<std::mutex> g(m_lock);
                if (!b.empty()) m_batches.push_back(std::move(b));
                if (r != Tokenizer::kGroup) break;
                m_ready.notify_one();
            }
        } catch (...) {
            m_crashed = true;
        }
        std::lock_guard<std::mutex> g(m_lock);
        m_done = true;
        m_ready.notify_all();
    }
    Tokenizer& m_tok;
    DxfSource& m_src;
    std::mutex m_lock;
    std::condition_variable m_ready, m_room;
    std::deque<std::vector<DxfTag>> m_batches;
    std::vector<std::vector<DxfTag>> m_free;
    bool m_done = false, m_quit = false, m_crashed = false;
    std::thread m_thread;
};

struct FirstPassNews;
struct Reader;

// The groups of the file near where it is being read, by their index in the
// whole file. Read ahead in batches; the part before the last released
// index is given back (and the bytes under it), so memory stays bounded by
// the largest object rather than the file. A small file is kept whole.
class TagWindow {
public:
    std::vector<DxfTag> v;    // groups [base, base + v.size())
    size_t base = 0;
    size_t total = 0;         // groups in the file
    bool streaming = false;
    // The second pass did not meet what the first one did.
    bool changed = false;
    Tokenizer* tok = nullptr;
    DxfSource* src = nullptr;
    // Splits ahead on a helper thread (else tok splits here).
    GroupsAhead* ahead = nullptr;
    // Where the last group given up ends (a drop point once none is held).
    size_t doneTo = 0;
    // v's data and size, kept at hand for the lookups (after every change to v).
    const DxfTag* held = nullptr;
    size_t heldCount = 0;
    void sync() {
        held = v.data();
        heldCount = v.size();
    }
    // While the first pass goes on beside: v is filled in place by it, up to
    // heldCount as far as is known here; the reader takes what it hands over.
    FirstPassNews* news = nullptr;
    Reader* reader = nullptr;
    // A streamed file read beside its first pass: the groups are split here
    // (by tok) as for a streamed file, and the first pass tells only how
    // many groups it passed (`known`), with the marks and comments among them.
    bool ownSplit = false;
    size_t known = 0;
    const DxfTag& operator[](size_t i) {
        size_t r = i - base;
        if (r >= heldCount) {
            fill(i);
            r = i - base;
        }
        return held[r];
    }
    // Whether the file has a group i (waiting for the first pass to tell).
    bool has(size_t i) { return news ? i < (ownSplit ? known : heldCount) || awaitGroup(i) : i < total; }
    // Waits for more groups or marks from the first pass; false once it ended.
    bool more();
    // The groups in the file (once the first pass ended).
    size_t size() {
        if (news) awaitEnd();
        return total;
    }
    bool empty() { return size() == 0; }
    // Nothing before index i is looked at again.
    void release(size_t i) {
        if (!streaming || i <= base) return;
        size_t r = std::min(i - base, v.size());
        if (r < 4096 || r < v.size() / 2) return;
        doneTo = v[r - 1].off + v[r - 1].len;
        v.erase(v.begin(), v.begin() + (ptrdiff_t)r);
        base += r;
        sync();
        src->drop(v.empty() ? (ahead ? doneTo : tok->position()) : v.front().off);
    }
private:
    void fill(size_t i);
    bool awaitGroup(size_t i);
    void awaitEnd();
};

// Why a second reading did not meet what the first pass found: the
// system's reason when the file could not be read, else that it changed.
std::wstring changedText(const Tokenizer& tok, const DxfSource& src) {
    return tok.err.empty() || src.error().empty() ? std::wstring(L"the file changed while it was read") : tok.err;
}
void TagWindow::fill(size_t i) {
    // The first pass tells first whether there is such a group (and its
    // failure wins over one here).
    if (news) {
        if (!awaitGroup(i)) throw ReadError{L"Cannot read the drawing"};
        if (!ownSplit) return;
    }
    if (i < base || (!news && i >= total) || !streaming || !tok) throw ReadError{L"Cannot read the drawing"};
    // Read ahead in batches: one call per few thousand groups. While the
    // group count is not known yet, the text may end anywhere after i.
    size_t want = std::min(news ? SIZE_MAX : total, i + 1 + 8192), need = news ? i + 1 : want;
    while (base + v.size() < need) {
        // The second pass must meet what the first one did.
        size_t missing = want - (base + v.size());
        if (ahead) {
            if (!ahead->take(v)) {
                ahead->finish();
                if (ahead->crashed()) throw std::bad_alloc();
                changed = true;
                throw ReadError{changedText(*tok, *src)};
            }
            sync();
            continue;
        }
        if (tok->append(v, missing) != Tokenizer::kGroup && base + v.size() < need) {
            changed = true;
            throw ReadError{changedText(*tok, *src)};
        }
        sync();
    }
}

// Whether a second thread can run beside this one.
bool helperCanRun() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return CPU_COUNT(&set) >= 2 && std::thread::hardware_concurrency() >= 2;
}

// The later part of a file kept whole, split into groups on a thread of its
// own while the first part is, from a line start on as if a group began
// there. Whether one does is known only when the first part gets there: its
// groups are taken only if the first part ends exactly at that line, and
// only as far as they split cleanly; the first part goes on from there
// (from the start of the later part when it failed, so errors read as they
// always do). The first part never waits for more than a batch.
struct LaterPart {
    LaterPart(const DxfSource& whole, size_t at) : src(whole, at), begin(at), tok(src) {
        tok.comments = &comments;
        tok.from(at);
    }
    ~LaterPart() { stop(); }
    DxfSource src;
    const size_t begin;
    Tokenizer tok;
    std::vector<DxfTag> tags;
    std::vector<uint32_t> comments;   // as the tokenizer notes them, from the part's first group
    // After the thread ended: whether tags and tok hold a clean split from
    // `begin` (to the end of the text when done).
    bool clean = false, done = false;
    std::atomic<bool> quit{false};
    std::thread thread;
    // Memory the first part's groups will be copied beside: faulted in here
    // once the part is done. Advice only: if the array moved meanwhile the
    // old place is faulted in for nothing (its contents stay as they are).
    char* warm = nullptr;
    size_t warmBytes = 0;
    bool start(size_t most) {
        try {
            thread = std::thread([this, most] { run(most); });
        } catch (...) {
            return false;
        }
        return true;
    }
    // Ends the thread at its next batch.
    void stop() {
        quit.store(true, std::memory_order_relaxed);
        if (thread.joinable()) thread.join();
    }
private:
    void run(size_t most) {
        try {
            tags.reserve((src.size() - begin) / 8 + 16);
            zkAdviseLargeBuffer(tags.data(), tags.capacity() * sizeof(DxfTag));
            clean = true;
            for (;;) {
                if (quit.load(std::memory_order_relaxed)) return;
                Tokenizer::Result r = tok.append(tags, kAheadBatch);
                if (r == Tokenizer::kEnd) break;
                if (r != Tokenizer::kGroup || tags.size() > most) {
                    clean = false;
                    return;
                }
            }
            done = true;
#ifdef MADV_POPULATE_WRITE
            uintptr_t b = ((uintptr_t)warm + 4095) & ~(uintptr_t)4095, e = ((uintptr_t)warm + warmBytes) & ~(uintptr_t)4095;
            if (warm && e > b && !quit.load(std::memory_order_relaxed)) madvise((void*)b, e - b, MADV_POPULATE_WRITE);
#endif
        } catch (...) {
            clean = done = false;
        }
    }
};

struct BadValue {
    size_t at;
};

// A repair: its words for one and for many ("text style name in DIMSTYLE").
struct Repair {
    const wchar_t* one;
    const wchar_t* many;
};
const Repair kEmptyReference = {L"empty reference", L"empty references"};
const Repair kDanglingReference = {L"reference to no object", L"references to no object"};
const Repair kWrongClassReference = {L"reference to the wrong kind of object", L"references to the wrong kind of object"};
const Repair kBadReference = {L"unreadable reference", L"unreadable references"};
const Repair kUnknownName = {L"reference by an unknown name", L"references by unknown names"};
const Repair kUnreadableValue = {L"unreadable value", L"unreadable values"};
const Repair kHeaderContinued = {L"header continued after its ENDSEC", L"headers continued after their ENDSEC"};
const Repair kStrayGroups = {L"run of groups outside a section", L"runs of groups outside sections"};
const Repair kMissingEndsec = {L"section without ENDSEC", L"sections without ENDSEC"};
const Repair kMissingTables = {L"missing TABLES section", L"missing TABLES sections"};
const Repair kMissingBlocks = {L"missing BLOCKS section", L"missing BLOCKS sections"};
const Repair kBadHandle = {L"invalid handle replaced", L"invalid handles replaced"};
const Repair kDuplicateHandle = {L"duplicate handle replaced", L"duplicate handles replaced"};
const Repair kBadTable = {L"unreadable table skipped", L"unreadable tables skipped"};
const Repair kMissingEnd = {L"TABLE or BLOCK without its end", L"TABLEs or BLOCKs without their end"};
const Repair kBadBlock = {L"block without a name skipped", L"blocks without a name skipped"};
const Repair kBadXdata = {L"unreadable extended data dropped", L"unreadable extended data dropped"};
const Repair kBadDictionary = {L"standard dictionary that was no dictionary", L"standard dictionaries that were no dictionaries"};
const Repair kBadHeaderValue = {L"unreadable header variable", L"unreadable header variables"};
const Repair kSelfReference = {L"self-referencing block reference dropped", L"self-referencing block references dropped"};

// Groups that name a table record where a handle belongs, by the object's type.
const char* nameTableFor(std::string_view type, int code) {
    if (type != "DIMSTYLE") return nullptr;
    if (code == 340) return "STYLE";
    if (code >= 341 && code <= 344) return "BLOCK_RECORD";
    if (code >= 345 && code <= 347) return "LTYPE";
    return nullptr;
}
const wchar_t* nameRepairFor(const char* table, bool many) {
    if (!strcmp(table, "STYLE")) return many ? L"text style names in DIMSTYLE" : L"text style name in DIMSTYLE";
    if (!strcmp(table, "LTYPE")) return many ? L"linetype names in DIMSTYLE" : L"linetype name in DIMSTYLE";
    return many ? L"block names in DIMSTYLE" : L"block name in DIMSTYLE";
}
// The kind of object a handle group must name, where the reader can tell.
const char* expectedTypeFor(std::string_view type, int code) {
    if (const char* t = nameTableFor(type, code)) return t;
    if (type == "BLOCK_RECORD" && code == 340) return "LAYOUT";
    return nullptr;
}
// Hex digits by byte: their value, or -1.
struct HexDigits {
    int8_t v[256];
    HexDigits() {
        for (int c = 0; c < 256; ++c)
            v[c] = (int8_t)(c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
    }
};
const HexDigits g_hexDigits;
inline int hexDigit(char c) { return g_hexDigits.v[(unsigned char)c]; }
// A handle written in hex (at most 16 digits); false for anything else.
bool parseHandle(std::string_view s, uint64_t& h) {
    if (s.empty() || s.size() > 16) return false;
    uint64_t v = 0;
    for (char c : s) {
        int dg = hexDigit(c);
        if (dg < 0) return false;
        v = v << 4 | (uint64_t)dg;
    }
    h = v;
    return true;
}
bool isHexHandle(std::string_view s) {
    uint64_t h;
    return parseHandle(s, h);
}

// Where the sections start and end (code 0 SECTION, ENDSEC, EOF), by group index.
enum { kMarkSection = 1, kMarkEndsec = 2, kMarkEof = 4 };
struct Mark {
    uint32_t at;
    uint8_t kind;
};
// Handles in sequence whose objects are of one type (an index into the type names).
struct Run {
    uint64_t first;
    uint32_t count, type;
};
void define(std::vector<Run>& defined, uint64_t h, uint32_t type) {
    if (!defined.empty()) {
        Run& r = defined.back();
        if (r.type == type && h > r.first && h - r.first == r.count && r.count < UINT32_MAX) {
            ++r.count;
            return;
        }
    }
    defined.push_back({h, 1, type});
}
// Files hold a few runs in handle order (tables, entities, objects).
// Where runs overlap (a handle defined twice) they are taken apart,
// keeping each handle's first definition, and made into runs again.
void sortDefined(std::vector<Run>& defined) {
    std::vector<Run> sorted = defined;
    std::sort(sorted.begin(), sorted.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
    bool overlap = false;
    for (size_t i = 1; i < sorted.size() && !overlap; ++i)
        overlap = sorted[i].first - sorted[i - 1].first < sorted[i - 1].count;
    if (!overlap) {
        defined.swap(sorted);
        return;
    }
    // Taken apart in file order: the stable sort keeps first definitions first.
    sorted.clear();
    sorted.shrink_to_fit();
    std::vector<std::pair<uint64_t, uint32_t>> each;
    for (const Run& r : defined)
        for (uint32_t j = 0; j < r.count; ++j) each.emplace_back(r.first + j, r.type);
    std::stable_sort(each.begin(), each.end(), [](const std::pair<uint64_t, uint32_t>& a, const std::pair<uint64_t, uint32_t>& b) { return a.first < b.first; });
    each.erase(std::unique(each.begin(), each.end(), [](const std::pair<uint64_t, uint32_t>& a, const std::pair<uint64_t, uint32_t>& b) { return a.first == b.first; }), each.end());
    defined.clear();
    for (auto& e : each) define(defined, e.first, e.second);
    defined.shrink_to_fit();
}

// What the first pass found so far, when it runs on a thread of its own
// while the objects are made: the groups before `groups` are in place and
// final, with the section marks and comments among them (handed over once:
// taken, they are cleared here). Ended: the pass is over, well or not.
struct FirstPassNews {
    std::mutex lock;
    std::condition_variable moved;
    size_t groups = 0;
    std::vector<Mark> marks;
    std::vector<uint32_t> comments;
    bool versionKnown = false;
    std::string ver, cp, firstComment;
    // More groups than are kept: the objects are made again once it ends.
    bool tooMany = false;
    bool ended = false;
    // Set with `ended`: read without the lock on the thread making objects.
    std::atomic<bool> over{false};
    // Groups passed (also those not kept).
    size_t passed = 0;
};

// The first pass over every group: the version and code page, where the
// sections are and which handles the file defines. The groups themselves
// are kept only for a small file; a large one is split again as it is read.
struct FirstPass {
    const char* d = nullptr;
    // Where the groups kept go: appended to `into`, or (while objects are
    // made from them on another thread) written in place into `fixed`.
    std::vector<DxfTag>* into = nullptr;
    DxfTag* fixed = nullptr;
    size_t fixedCount = 0;
    FirstPassNews* news = nullptr;
    bool keep = true;
    size_t total = 0;
    std::string firstComment, ver, cp;
    // Where each dropped comment was: line numbers are counted from the groups.
    std::vector<uint32_t> comments;
    std::vector<Mark> marks;
    // What the whole file defines, in file order; the first definition of a handle counts.
    std::vector<Run> defined;
    std::vector<std::string> types;
    bool scan(Tokenizer& tk, DxfSource& src, std::wstring& err);
};

// The codes whose values the first pass looks at: 0, 5, 9 and 105.
struct LookedAt {
    bool v[128] = {};
    LookedAt() { v[0] = v[5] = v[9] = v[105] = true; }
};
const LookedAt g_lookedAt;
inline bool lookedAt(int c) { return (unsigned)c < 128 && g_lookedAt.v[c]; }

bool FirstPass::scan(Tokenizer& tk, DxfSource& src, std::wstring& err) {
    const size_t kKeepGroups = g_limits.keepGroups;
    // The version scan looks at each group with the one after it.
    bool verDone = false, inHeader = false, prevSection = false, prevVer = false, prevCp = false;
    // The object being passed: the index of its type and the handles met in it.
    bool inObject = false, has5 = false, has105 = false, ok5 = false, ok105 = false;
    uint64_t h5 = 0, h105 = 0;
    // Types are taken in only for objects with a handle (so a file of
    // nameless objects of ever new types costs nothing here).
    std::string lastType, newType;
    bool typeKnown = false;
    uint32_t typeNow = 0;
    std::unordered_map<std::string, uint32_t> typeIndex;
    auto endObject = [&] {
        if (!inObject) return;
        // 105 holds the handle where there is one (a dimension style's 5
        // is an arrow block name in older files).
        bool ok = has105 ? ok105 : has5 && ok5;
        if (!ok) return;
        if (!typeKnown) {
            auto it = typeIndex.find(newType);
            if (it == typeIndex.end()) {
                it = typeIndex.emplace(newType, (uint32_t)types.size()).first;
                types.push_back(newType);
            }
            typeNow = it->second;
            lastType.swap(newType);
            typeKnown = true;
        }
        define(defined, has105 ? h105 : h5, typeNow);
    };
    std::unique_ptr<LaterPart> part;
    if (!fixed) {
        // Small files are kept whole: the array is sized once (for a large
        // file, to what is kept before it is known to be large; growing it
        // would touch twice the memory in fresh pages).
        into->reserve(std::min(src.size() / 8, kKeepGroups) + 16);
        zkAdviseLargeBuffer(into->data(), into->capacity() * sizeof(DxfTag));
        // One that will likely be kept has its later part split beside.
        if (g_limits.splitFrom && src.size() >= g_limits.splitFrom && src.size() / 8 < kKeepGroups && helperCanRun()) {
            // The first part is also scanned: it is the smaller one.
            if (size_t at = src.groupAfter(src.size() / 5 * 2)) {
                part.reset(new LaterPart(src, at));
                size_t cap = into->capacity();
                size_t guess = std::min(cap, (size_t)((double)cap * at / src.size()));
                part->warm = reinterpret_cast<char*>(into->data() + guess);
                part->warmBytes = (cap - guess) * sizeof(DxfTag);
                src.limit(at);
                tk.stop = at;
                if (!part->start(kKeepGroups)) part.reset();
            }
        }
    }
    auto noPart = [&] {
        if (!part) return;
        part->stop();
        part.reset();
        src.limit(SIZE_MAX);
        tk.stop = SIZE_MAX;
    };
    // What is new since the last batch handed over.
    size_t toldMarks = 0, toldComments = 0;
    auto tell = [&] {
        std::lock_guard<std::mutex> g(news->lock);
        news->passed = tk.count();
        if (fixed && keep) news->groups = fixedCount;
        else if (fixed) news->tooMany = true;
        news->marks.insert(news->marks.end(), marks.begin() + (ptrdiff_t)toldMarks, marks.end());
        toldMarks = marks.size();
        news->comments.insert(news->comments.end(), comments.begin() + (ptrdiff_t)toldComments, comments.end());
        toldComments = comments.size();
        if (verDone && !news->versionKnown) {
            news->versionKnown = true;
            news->ver = ver;
            news->cp = cp;
            news->firstComment = firstComment;
        }
        news->moved.notify_all();
    };
    // A large one goes through in batches (small ones while objects are
    // made beside, so that they start early).
    const size_t kBatch = fixed ? kAheadBatch : 1 << 16;
    std::vector<DxfTag> batch;
    for (bool more = true; more;) {
        if (keep && (fixed ? fixedCount : into->size()) >= kKeepGroups) {
            keep = false;
            noPart();
            // (Objects are being made from them otherwise.)
            if (!fixed) std::vector<DxfTag>().swap(*into);
        }
        if (!keep) batch.clear();
        size_t from = keep ? (fixed ? fixedCount : into->size()) : 0, first = tk.count();
        size_t most = keep ? std::min(kKeepGroups - from, kBatch) : kBatch;
        Tokenizer::Result res;
        DxfTag* at;
        if (keep && fixed) {
            size_t got = 0;
            res = tk.take(fixed + from, most, got);
            fixedCount += got;
            at = fixed;
        } else {
            std::vector<DxfTag>& v = keep ? *into : batch;
            res = tk.append(v, most);
            at = v.data();
        }
        if (res == Tokenizer::kFail) { err = tk.err; return false; }
        more = res != Tokenizer::kEnd;
        size_t to = keep ? (fixed ? fixedCount : into->size()) : batch.size();
        if (res == Tokenizer::kStopped && part) {
            // The first part got to the later one: what it split is
            // taken when it began at a group and the parts hold no more
            // than is kept.
            size_t got = tk.count();
            part->stop();
            if (tk.position() == part->begin && got > 0 && keep && part->clean && got + part->tags.size() <= kKeepGroups) {
                for (uint32_t c : part->comments) comments.push_back(c + (uint32_t)got);
                into->insert(into->end(), part->tags.begin(), part->tags.end());
                to = into->size();
                at = into->data();
                tk.takeOver(part->tok);
                src.adopt(part->src);
                more = !part->done;
            }
            noPart();
        }
        for (size_t j = from; j < to; ++j) {
            // Only these groups' values matter here (once the version is
            // known, the others are passed over in a tight loop).
            if (verDone) {
                while (j < to && !lookedAt(at[j].code)) ++j;
                if (j == to) break;
            }
            const DxfTag& t = at[j];
            int c = t.code;
            bool look = lookedAt(c) || (!verDone && (prevSection || prevVer || prevCp));
            if (!look) {
                if (!verDone && !inHeader && !(ver.empty() && cp.empty())) verDone = true;
                continue;
            }
            size_t k = first + (j - from);
            std::string_view v = trimView(d + t.off, t.len);
            if (!verDone && k > 0) {
                if (prevSection) inHeader = c == 2 && v == "HEADER";
                if (!inHeader && !(ver.empty() && cp.empty())) verDone = true;
                else if (prevVer) ver = std::string(v);
                else if (prevCp) cp = std::string(v);
            }
            bool isSection = c == 0 && v == "SECTION";
            prevSection = isSection;
            prevVer = c == 9 && v == "$ACADVER";
            prevCp = c == 9 && v == "$DWGCODEPAGE";
            if (c == 0) {
                endObject();
                inObject = true;
                typeKnown = !types.empty() && v == lastType;
                if (!typeKnown) newType.assign(v.data(), v.size());
                has5 = has105 = false;
                int kind = isSection ? kMarkSection : v == "ENDSEC" ? kMarkEndsec : v == "EOF" ? kMarkEof : 0;
                if (kind) marks.push_back({(uint32_t)k, (uint8_t)kind});
            } else if (inObject && c == 105 && !has105) {
                has105 = true;
                ok105 = parseHandle(v, h105);
            } else if (inObject && c == 5 && !has5) {
                has5 = true;
                ok5 = parseHandle(v, h5);
            }
        }
        if (news) tell();
        // What was passed is not looked at again (unless objects are being
        // made from it meanwhile: a file kept in place is no larger than a
        // few times what it may keep).
        if (!keep && !fixed) src.drop(tk.position());
    }
    endObject();
    if (tk.count() == 0) { err = L"not a DXF file: the file is empty"; return false; }
    total = tk.count();
    return true;
}

// The first pass on a thread of its own, handing over what it finds as it
// goes, while the objects are made on the reading thread. It never waits for
// that thread: it runs to its end whatever happens there (its error is the
// one told when it fails), and is joined on every way out of the read.
struct Beside {
    explicit Beside(DxfSource& s) : src(s), tok(s) {
        tok.comments = &first.comments;
        tok.firstComment = &first.firstComment;
        first.d = s.data();
        first.news = &news;
    }
    ~Beside() { join(); }
    DxfSource& src;
    Tokenizer tok;
    FirstPass first;
    FirstPassNews news;
    // The groups kept by a first pass beside a streamed read (for a file
    // that turns out to be small enough to keep).
    std::vector<DxfTag> kept;
    std::thread thread;
    // After the join: how the pass ended.
    bool ok = false, crashed = false;
    std::wstring err;
    void start() {
        try {
            thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            run();   // no thread to be had: the pass runs here, first
        }
    }
    void join() {
        if (thread.joinable()) thread.join();
    }
private:
    void run() {
        try {
            ok = tok.start() && first.scan(tok, src, err);
            if (!ok && err.empty()) err = tok.err;
        } catch (...) {
            ok = false;
            crashed = true;
        }
        std::lock_guard<std::mutex> g(news.lock);
        news.ended = true;
        news.over.store(true, std::memory_order_release);
        news.moved.notify_all();
    }
};

struct Reader : ZkDxfReadContext {
    AcDbDatabase* db;
    AcDbDatabase::Impl* im;
    const char* d;
    // Read on as it is looked at, also by the const helpers.
    mutable TagWindow tags;
    size_t objectCount = 0;   // objects the first pass found
    size_t objectGuess = 0;   // guessed from the size while that pass goes on beside
    DxfTextCoding coding = kDxfUtf8;
    size_t pos = 0;
    std::map<std::wstring, AcRxClass*> classByDxf;   // from the CLASSES section
    std::vector<std::wstring> notes;
    // What the whole file defines: runs of handles in sequence whose objects
    // are of one type (an index into `types`), sorted by handle, not
    // overlapping; the first definition of a handle counts.
    std::vector<Run> defined;
    // The type of the object defining h, or null.
    const std::string* definition(uint64_t h) const {
        auto it = std::upper_bound(defined.begin(), defined.end(), h, [](uint64_t x, const Run& r) { return x < r.first; });
        if (it == defined.begin()) return nullptr;
        --it;
        return h - it->first < it->count ? &types[it->type] : nullptr;
    }
    std::vector<std::string> types;
    // The object being read, for the reference groups it meets.
    std::string_view curType;   // in the text, while its object is read
    // Whether any of its handle groups must name a particular kind of object.
    bool curTyped = false;
    AcDbObjectId curId;
    // Table records named where a handle belongs, resolved once every table is read.
    struct NamedRef {
        AcDbObjectId obj;
        int code;
        const char* table;
        std::wstring name;
        bool repair;
    };
    std::vector<NamedRef> namedRefs;

    std::string raw(size_t i) const { return std::string(d + tags[i].off, tags[i].len); }
    std::string trimmed(size_t i) const { return std::string(view(i)); }
    // The value without surrounding blanks, in place.
    std::string_view view(size_t i) const { return trimView(d + tags[i].off, tags[i].len); }
    static std::string trim(const char* p, size_t n) { return std::string(trimView(p, n)); }
    std::wstring text(size_t i) const { return zkDecodeDxfText(d + tags[i].off, tags[i].len, coding); }
    bool is(size_t i, int code, const char* v) const {
        if (!tags.has(i) || tags[i].code != code) return false;
        const char* p = d + tags[i].off;
        size_t n = tags[i].len;
        while (n && (*p == ' ' || *p == '\t')) { ++p; --n; }
        while (n && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
        size_t m = strlen(v);
        return n == m && memcmp(p, v, m) == 0;
    }
    // Where each dropped comment was: line numbers are counted from the groups.
    std::vector<uint32_t> comments;
    uint32_t lineOf(size_t at) const { return tags.has(at) ? zkDxfValueLine(at, comments) : (tags.empty() ? 0 : zkDxfValueLine(tags.size() - 1, comments)); }
    [[noreturn]] void fail(const std::wstring& msg, size_t at) {
        throw ReadError{msg + L" (line " + std::to_wstring(lineOf(at)) + L")"};
    }
    void repair(const Repair& r, const std::wstring& note, size_t at) { repaired(r.one, r.many, note, lineOf(at)); }
    void repaired(const wchar_t* one, const wchar_t* many, const std::wstring& note, uint32_t line) override {
        im->repairs.add(one, many);
        if (notes.size() < 100) notes.push_back(note + L" (line " + std::to_wstring(line) + L")");
    }
    // The end of the object starting at from; asked for twice per entity.
    size_t lastZeroFrom = SIZE_MAX, lastZero = 0;
    size_t nextZero(size_t from) {
        if (from == lastZeroFrom) return lastZero;
        size_t k = from;
        // Over the groups held, then reading on.
        while (tags.has(k)) {
            (void)tags[k];
            const DxfTag* p = tags.held + (k - tags.base);
            const DxfTag* end = tags.held + tags.heldCount;
            const DxfTag* q = p;
            while (q < end && q->code != 0) ++q;
            k += (size_t)(q - p);
            if (q < end) break;
        }
        lastZeroFrom = from;
        lastZero = k;
        return k;
    }
    // Where in the object from b to e (its end) the groups the reader looks
    // for first stand, found in one walk: the first 5, 105 and 1001 and the
    // last 67 (e where there is none).
    struct Places {
        size_t b = SIZE_MAX, e = 0, five = 0, h105 = 0, xdata = 0, space = 0;
    };
    Places lastPlaces;
    const Places& placesIn(size_t b) {
        if (lastPlaces.b == b) return lastPlaces;
        const size_t none = SIZE_MAX;
        size_t five = none, h105 = none, xdata = none, space = none;
        size_t k = b;
        // The walk of nextZero, over the groups held, then reading on.
        while (tags.has(k)) {
            (void)tags[k];
            const DxfTag* held = tags.held;
            const size_t base = tags.base, end = tags.heldCount + base;
            for (; k < end; ++k) {
                int c = held[k - base].code;
                if (c == 0) goto done;
                if (c == 5) { if (five == none) five = k; }
                else if (c == 105) { if (h105 == none) h105 = k; }
                else if (c == 1001) { if (xdata == none) xdata = k; }
                else if (c == 67) space = k;
            }
        }
    done:
        lastZeroFrom = b;
        lastZero = k;
        Places& w = lastPlaces;
        w.b = b;
        w.e = k;
        w.five = five == none ? k : five;
        w.h105 = h105 == none ? k : h105;
        w.xdata = xdata == none ? k : xdata;
        w.space = space == none ? k : space;
        return w;
    }
    // The group holding the object's handle: 5, or 105 for dimension styles
    // (whose 5 is an arrow block name in older files).
    size_t handleTag(const Places& w, bool dimstyle) const {
        if (w.h105 < w.e) return w.h105;
        if (dimstyle && w.five < w.e && !isHexHandle(view(w.five))) return w.e;
        return w.five;
    }
    size_t handleTag(size_t b, size_t e, bool dimstyle) const {
        size_t five = e;
        for (size_t q = b; q < e; ++q) {
            if (tags[q].code == 105) return q;
            if (tags[q].code == 5 && five == e) five = q;
        }
        if (dimstyle && five < e && !isHexHandle(view(five))) return e;
        return five;
    }

    // Keeps the handle of the item from b to e (not an object of ours) as owner's file handle of role.
    void keepFileHandle(uint64_t owner, int role, size_t b, size_t e) {
        size_t ht = handleTag(b, e, false);
        if (ht >= e) return;
        uint64_t h = 0;
        if (!parseHandle(view(ht), h)) return;
        if (h == 0 || h == UINT64_MAX) return;
        im->fileHandles[{owner, role}] = h;
        if (h >= im->handseed) im->handseed = h + 1;
    }
    // File handles that name an object too, or twice, are given up (the writer makes new ones).
    void checkFileHandles() {
        std::unordered_map<uint64_t, int> uses;
        for (auto& kv : im->fileHandles) ++uses[kv.second];
        for (auto it = im->fileHandles.begin(); it != im->fileHandles.end();) {
            if (uses[it->second] > 1 || im->byHandle.count(it->second)) it = im->fileHandles.erase(it);
            else ++it;
        }
    }

    // Where the sections start and end, by group index.
    std::vector<Mark> marks;
    // The kind of the mark at a group (0: none).
    // The first mark at or after group `at`.
    std::vector<Mark>::const_iterator markFrom(size_t at) const {
        return std::lower_bound(marks.begin(), marks.end(), at, [](const Mark& m, size_t x) { return m.at < x; });
    }
    int markAt(size_t at) const {
        auto it = markFrom(at);
        return it != marks.end() && it->at == at ? it->kind : 0;
    }
    // The first mark of one of the kinds at or after `from`, or the group count.
    size_t nextMark(size_t from, int kinds) const {
        auto it = markFrom(from);
        for (;;) {
            for (; it != marks.end(); ++it)
                if (it->kind & kinds) return it->at;
            // Not found yet: the first pass may still find one.
            size_t had = marks.size();
            if (!tags.news || !tags.more()) return tags.size();
            it = marks.begin() + (ptrdiff_t)had;
        }
    }

    // Takes what the first pass found: the groups kept (in `tags.v` already
    // or filled in place there), marks, comments, definitions and version.
    // Its own results stay as they are (objects may be made from them again).
    void adopt(const FirstPass& fp) {
        if (fp.fixed) {
            if (fp.keep) tags.v.resize(fp.fixedCount);
            else std::vector<DxfTag>().swap(tags.v);
        }
        tags.sync();
        tags.total = fp.total;
        tags.streaming = !fp.keep;
        comments = fp.comments;
        marks = fp.marks;
        types = fp.types;
        defined = fp.defined;
        version(fp.ver, fp.cp, fp.firstComment);
        sortDefined(defined);
        size_t count = 0;
        for (const Run& r : defined) count += r.count;
        im->byHandle.reserve(count + 64, defined.empty() ? 0 : defined.back().first + (defined.back().count - 1));
        im->stubs.reserve(count + 64);
        objectCount = count;
    }
    void version(const std::string& ver, const std::string& cp, const std::string& firstComment) {
        bool modern = ver.size() == 6 && ver >= "AC1021";
        if (modern) coding = kDxfUtf8;
        else if (cp == "ANSI_936") coding = kDxfGbk;
        else if (cp.empty()) coding = kDxfUtf8;
        else coding = kDxfLatin1;
        AcDb::AcDbDwgVersion v = AcDb::kDHL_CURRENT;
        if (ver == "AC1015") v = AcDb::kDHL_1015;
        else if (ver == "AC1018") v = AcDb::kDHL_1018;
        else if (ver == "AC1021") v = AcDb::kDHL_1021;
        else if (ver == "AC1024") v = AcDb::kDHL_1024;
        else if (ver == "AC1027") v = AcDb::kDHL_1027;
        else if (ver == "AC1032") v = AcDb::kDHL_1032;
        else if (ver == "AC1014") v = AcDb::kDHL_1014;
        else if (ver == "AC1009") v = AcDb::kDHL_1012;
        // Our own files name the version code they were saved with.
        const char* key = "Zarnek DXF version code ";
        std::string c = trim(firstComment.data(), firstComment.size());
        if (c.rfind(key, 0) == 0) {
            int code = atoi(c.c_str() + strlen(key));
            if (code > 0 && code < 1000) v = (AcDb::AcDbDwgVersion)code;
        }
        im->origVersion = v;
        im->savedVersion = v;
    }

    // The first pass on a thread of its own, while objects are made here.
    // Whether the section being read was taken to end at its ENDSEC before
    // the first pass got there (an error meanwhile may not be the file's).
    bool unsure = false;
    Beside* beside = nullptr;
    // References met before the first pass found every definition: taken
    // as defined (and of the kind wanted, if any), checked once it has.
    struct Guess {
        uint64_t h;
        const char* want;
    };
    std::vector<Guess> guesses;
    static const size_t kMostGuesses = 1 << 16;
    // How the first pass ended, seen from here: well (its findings taken and
    // every guess right), failed, or proving the objects made so far wrong
    // (a guess was, or the file holds more groups than are kept).
    enum FirstEnd { kFirstFine, kFirstFailed, kFirstMakeAgain };
    struct FirstOver {
        FirstEnd how;
    };
    FirstEnd endFirstPass();
    // Takes what the first pass handed over, waiting until group `i` is
    // among it (SIZE_MAX: until anything new; toEnd: until the pass ended).
    // Throws FirstOver when the pass ended other than well.
    void takeNews(size_t i, bool toEnd);
    // The pass ended: its findings are taken now (at an object's start).
    void noticeFirstEnd();
    // Where a section ends: the first mark of the kinds at or after its
    // start (or the group count). While the first pass goes on beside, it is
    // found as the groups are looked at: `k < end` asks only whether a mark
    // came by group k.
    class SectionEnd {
    public:
        explicit SectionEnd(size_t at) : m_at(at) {}
        SectionEnd(Reader& r, size_t from, int kinds) : m_r(&r), m_from(from), m_kinds(kinds) {
            m_next = (size_t)(r.markFrom(from) - r.marks.begin());
            if (!r.beside) m_at = r.nextMark(from, kinds);
        }
        operator size_t() const {
            if (m_at == SIZE_MAX) m_at = m_r->nextMark(m_from, m_kinds);
            return m_at;
        }
        // Whether it is known without waiting.
        bool found() const {
            const std::vector<Mark>& marks = m_r->marks;
            for (size_t j = m_next; m_at == SIZE_MAX && j < marks.size(); ++j)
                if (marks[j].kind & m_kinds) m_at = marks[j].at;
            return m_at != SIZE_MAX;
        }
        friend bool operator<(size_t k, const SectionEnd& e) { return e.m_at != SIZE_MAX ? k < e.m_at : e.before(k); }
        friend bool operator>=(size_t k, const SectionEnd& e) { return !(k < e); }
    private:
        bool before(size_t k) const {
            // The marks up to group k are known once it is.
            if (!m_r->tags.has(k)) return k < (size_t)*this;
            if (m_at != SIZE_MAX) return k < m_at;
            const std::vector<Mark>& marks = m_r->marks;
            for (; m_next < marks.size() && marks[m_next].at <= k; ++m_next)
                if (marks[m_next].kind & m_kinds) {
                    m_at = marks[m_next].at;
                    return k < m_at;
                }
            return true;
        }
        Reader* m_r = nullptr;
        size_t m_from = 0;
        int m_kinds = 0;
        mutable size_t m_at = SIZE_MAX, m_next = 0;
    };

    // The last handle found defined, for a reference of no particular kind.
    uint64_t lastReference = 0;
    // ZkDxfReadContext
    uint64_t reference(int code, const char* p, size_t n, bool quiet) override {
        std::string_view v = trimView(p, n);
        // Named only when a repair is reported.
        auto where = [&] { return zkFromUtf8(curType.data(), curType.size()) + L" group " + std::to_wstring(code); };
        if (v.empty()) {
            if (!quiet) im->repairs.add(kEmptyReference.one, kEmptyReference.many);
            return 0;
        }
        uint64_t h = 0;
        if (parseHandle(v, h)) {
            if (h == 0) return 0;   // a null reference, as some programs write it
            // Entities name the same owner again and again.
            bool plain = !curTyped || (!expectedTypeFor(curType, code) && !nameTableFor(curType, code));
            if (plain && h == lastReference) return h;
            if (beside) {
                guesses.push_back({h, curTyped ? expectedTypeFor(curType, code) : nullptr});
                if (plain) lastReference = h;
                return h;
            }
            const std::string* defType = definition(h);
            if (!defType) {
                if (!quiet) repair(kDanglingReference, where() + L": " + zkFromUtf8(v.data(), v.size()) + L" names no object", pos);
                return 0;
            }
            const char* want = curTyped ? expectedTypeFor(curType, code) : nullptr;
            if (want && *defType != want) {
                if (!quiet) repair(kWrongClassReference, where() + L": " + zkFromUtf8(v.data(), v.size()) + L" is a " +
                       zkFromUtf8(defType->data(), defType->size()), pos);
                return 0;
            }
            // A name that happens to be hexadecimal ("ADD") still names its record.
            const char* table = curTyped ? nameTableFor(curType, code) : nullptr;
            if (plain) lastReference = h;
            if (!table || *defType == table) return h;
        }
        if (const char* table = curTyped ? nameTableFor(curType, code) : nullptr) {
            if (!quiet) namedRefs.push_back({curId, code, table, zkDecodeDxfText(p, n, coding), true});
            return 0;
        }
        if (!quiet) repair(kBadReference, where() + L": \"" + zkFromUtf8(v.data(), v.size()) + L"\" is no handle", pos);
        return 0;
    }
    void unreadable(int code, uint32_t line) override {
        im->repairs.add(kUnreadableValue.one, kUnreadableValue.many);
        if (notes.size() < 100)
            notes.push_back(L"dropped the value of group " + std::to_wstring(code) + L" in " +
                            zkFromUtf8(curType.data(), curType.size()) + L" (line " + std::to_wstring(line) + L")");
    }

    double num(size_t i) {
        std::string s = trimmed(i);
        char* e = nullptr;
        double v = strtod(s.c_str(), &e);
        if (s.empty() || *e || !std::isfinite(v)) throw BadValue{i};
        return v;
    }
    AcGePoint3d point(size_t& k) {
        int c = tags[k].code;
        AcGePoint3d p;
        p.x = num(k++);
        if (tags.has(k) && tags[k].code == c + 10) p.y = num(k++);
        if (tags.has(k) && tags[k].code == c + 20) p.z = num(k++);
        return p;
    }
    AcDbObjectId recordByName(AcDbObjectId table, const std::wstring& n) {
        AcDbObjectId id;
        AcDbSymbolTable* t = table.isValid() ? AcDbSymbolTable::cast(table.stub()->obj) : nullptr;
        if (t) t->getAt(n.c_str(), id);
        return id;
    }

    void header(const SectionEnd& end) {
        size_t k = pos;
        while (k < end) {
            if (tags[k].code != 9) { ++k; continue; }
            std::string name = trimmed(k);
            size_t b = ++k;
            while (k < end && tags[k].code != 9 && tags[k].code != 0) ++k;
            if (b == k) continue;
            try {
                headerVariable(name, b, k);
            } catch (const BadValue& bad) {
                repair(kBadHeaderValue, L"header variable " + zkFromUtf8(name.data(), name.size()) + L" kept its default", bad.at);
            }
        }
    }
    void headerVariable(const std::string& name, size_t b, size_t e) {
        size_t v = b;
        auto real = [&]() { return num(v); };
        // Integer variables hold one of a known range; anything else keeps the default.
        auto integer = [&](int lo, int hi) {
            double x = num(v);
            if (!(x >= lo && x <= hi) || x != (double)(int)x) throw BadValue{v};
            return (int)x;
        };
        if (name == "$ACADVER" || name == "$DWGCODEPAGE") return;
        if (name == "$HANDSEED") {
            uint64_t h = 0;
            if (!parseHandle(view(v), h)) throw BadValue{v};
            if (h > im->handseed) im->handseed = h;
        } else if (name == "$INSBASE") im->insbase = point(v);
        else if (name == "$EXTMIN") im->extmin = point(v);
        else if (name == "$EXTMAX") im->extmax = point(v);
        else if (name == "$UCSORG") im->ucsorg = point(v);
        else if (name == "$UCSXDIR") { AcGePoint3d p = point(v); im->ucsx.set(p.x, p.y, p.z); }
        else if (name == "$UCSYDIR") { AcGePoint3d p = point(v); im->ucsy.set(p.x, p.y, p.z); }
        else if (name == "$LTSCALE") im->ltscale = real();
        else if (name == "$TEXTSIZE") im->textsize = real();
        else if (name == "$CELTSCALE") im->celtscale = real();
        else if (name == "$DIMSCALE") im->dimscale = real();
        else if (name == "$PDSIZE") im->pdsize = real();
        else if (name == "$ANGBASE") im->angbase = real() / 180.0 * 3.14159265358979323846;
        else if (name == "$LUNITS") im->lunits = integer(1, 6);
        else if (name == "$LUPREC") im->luprec = integer(0, 8);
        else if (name == "$AUNITS") im->aunits = integer(0, 4);
        else if (name == "$AUPREC") im->auprec = integer(0, 8);
        else if (name == "$ANGDIR") im->angdir = integer(0, 1) != 0;
        else if (name == "$PDMODE") im->pdmode = integer(0, 100);
        else if (name == "$INSUNITS") im->insunits = integer(0, 24);
        else if (name == "$MEASUREMENT") im->measurement = integer(0, 1);
        else if (name == "$TILEMODE") im->tilemode = integer(0, 1) != 0;
        else if (name == "$LWDISPLAY") im->lwdisplay = integer(0, 1) != 0;
        else if (name == "$CELWEIGHT") {
            int w = integer(-3, 211);
            if (!zkIsLineWeight(w)) throw BadValue{v};
            im->celweight = (AcDb::LineWeight)w;
        } else if (name == "$CECOLOR") im->cecolor.setColorIndex((Adesk::UInt16)integer(0, 257));
        else if (name == "$CLAYER") pendingNames[0] = text(v);
        else if (name == "$CELTYPE") pendingNames[1] = text(v);
        else if (name == "$TEXTSTYLE") pendingNames[2] = text(v);
        else if (name == "$DIMSTYLE") pendingNames[3] = text(v);
        else {
            std::string rawTags;
            for (size_t q = b; q < e; ++q) rawTags += std::to_string(tags[q].code) + "\n" + raw(q) + "\n";
            im->otherHeader[zkFromUtf8(name.data(), name.size())] = zkFromUtf8(rawTags.data(), rawTags.size());
        }
    }
    std::wstring pendingNames[4];

    void classes(const SectionEnd& end) {
        size_t k = pos;
        while (k < end) {
            if (!is(k, 0, "CLASS")) { ++k; continue; }
            size_t e = std::min(nextZero(k + 1), (size_t)end);
            std::wstring dxf, cpp;
            AcDbDatabase::Impl::ClassEntry entry;
            for (size_t q = k + 1; q < e; ++q) {
                if (tags[q].code == 1) dxf = text(q);
                else if (tags[q].code == 2) cpp = text(q);
                else if (tags[q].code == 3) entry.appName = text(q);
                else if (tags[q].code == 90) entry.proxyFlags = atoi(trimmed(q).c_str());
                else if (tags[q].code == 281) entry.entity = trimmed(q) == "1";
            }
            entry.cppName = cpp;
            if (!dxf.empty()) im->readClasses[dxf] = entry;
            AcRxClass* c = AcRxClass::cast(acrxClassDictionaryPtr()->at(cpp.c_str()));
            if (c && !dxf.empty()) classByDxf[dxf] = c;
            classByType.clear();
            lastClassType.clear();
            k = e;
        }
    }

    // The class of the object whose type tag is at k; remembered by the type as written.
    // (The file's bytes are given back as it is read: the keys are copies.)
    std::unordered_map<std::string, AcRxClass*> classByType;
    std::string lastClassType;
    AcRxClass* lastClass = nullptr;
    AcRxClass* classFor(size_t k) {
        std::string_view type8 = view(k);
        if (!lastClassType.empty() && type8 == lastClassType) return lastClass;
        std::string key(type8);
        auto hit = classByType.find(key);
        AcRxClass* c = hit != classByType.end() ? hit->second : classFor(text(k));
        if (hit == classByType.end()) classByType.emplace(key, c);
        lastClassType = std::move(key);
        lastClass = c;
        return c;
    }
    AcRxClass* classFor(const std::wstring& type) {
        auto it = classByDxf.find(type);
        if (it != classByDxf.end()) return it->second;
        AcRxClass* c = acrxFindClassByDxfName(type.c_str());
        if (type == L"DIMENSION") c = AcDbRotatedDimension::desc();  // both linear kinds share the name; rotated holds either
        if (!(c && c->constructor() && c != AcDbZkRawObject::desc() && c != AcDbZkRawEntity::desc())) c = nullptr;
        classByDxf[type] = c;
        return c;
    }

    // What objects of a class are, for the last class met (objects come in runs).
    struct ClassKind {
        AcRxClass* cls = nullptr;
        bool object = false, entity = false, blockRecord = false, blockRef = false;
    };
    ClassKind lastKinds[2];
    const ClassKind& classKind(AcRxClass* c) {
        for (const ClassKind& k : lastKinds)
            if (k.cls == c && c) return k;
        lastKinds[1] = lastKinds[0];
        ClassKind& k = lastKinds[0];
        k.cls = c;
        k.object = c && c->isDerivedFrom(AcDbObject::desc());
        k.entity = c && c->isDerivedFrom(AcDbEntity::desc());
        k.blockRecord = c && c->isDerivedFrom(AcDbBlockTableRecord::desc());
        k.blockRef = c && c->isDerivedFrom(AcDbBlockReference::desc());
        return k;
    }
    // Text values of every object are decoded into one buffer.
    std::wstring textBuffer;
    ZkDxfNameCache names;
    // Whether a class is built in, for the last class met (objects come in runs).
    AcRxClass* builtinClass = nullptr;
    bool builtinLast = false;
    bool builtin(AcRxClass* c) {
        if (c != builtinClass) { builtinClass = c; builtinLast = zkIsBuiltinClass(c); }
        return builtinLast;
    }

    // Drops an object that could not be read; references to it stay dead ids.
    void drop(AcDbObject* o, const std::wstring& type, const std::wstring& why, size_t at) {
        AcDbStub* s = o->stubPtr();
        delete o;
        if (s) { s->obj = nullptr; s->dead = true; }
        std::wstring one = L"unreadable " + type + L" dropped";
        im->repairs.add(one, one);
        if (notes.size() < 100) notes.push_back(L"dropped " + type + L": " + why + L" (line " + std::to_wstring(lineOf(at)) + L")");
    }

    // Reads one object whose type tag is at k; gives the object (added to the
    // database), or null when it could not be read and was dropped.
    AcDbObject* readObject(size_t k, size_t& next, bool entity, AcRxClass* forced = nullptr) {
        // Guesses are held to a bound: past it, the first pass is waited for.
        if (beside && (beside->news.over.load(std::memory_order_acquire) || guesses.size() >= kMostGuesses)) noticeFirstEnd();
        std::string_view type8 = view(k);
        // The type in the drawing's text form, made once it is needed.
        std::wstring typeText;
        auto type = [&]() -> const std::wstring& {
            if (typeText.empty()) typeText = text(k);
            return typeText;
        };
        size_t b = k + 1;
        const Places& places = placesIn(b);
        size_t e = places.e;
        next = e;
        uint64_t h = 0;
        size_t xstart = places.xdata;
        size_t ht = handleTag(places, type8 == "DIMSTYLE");
        if (ht < e && !parseHandle(view(ht), h)) repair(kBadHandle, L"handle \"" + text(ht) + L"\" of " + type() + L" replaced", ht);
        AcRxClass* c = forced ? forced : classFor(k);
        if (!forced && type8 == "POLYLINE") {
            // the flags tell 2D from 3D polylines; meshes are kept as read
            long fl = 0;
            for (size_t q = b; q < e; ++q)
                if (tags[q].code == 70) { fl = std::strtol(trimmed(q).c_str(), nullptr, 10); break; }
            c = (fl & (16 | 64)) ? nullptr : (fl & 8) ? AcDb3dPolyline::desc() : AcDb2dPolyline::desc();
        }
        if (!forced && type8 == "DIMENSION") {
            // the dimension type picks the class; other numbers are kept as read
            long dt = 0;
            for (size_t q = b; q < e; ++q)
                if (tags[q].code == 70) { dt = std::strtol(trimmed(q).c_str(), nullptr, 10); break; }
            AcRxClass* const kinds[] = {AcDbRotatedDimension::desc(), AcDbAlignedDimension::desc(),
                AcDb2LineAngularDimension::desc(), AcDbDiametricDimension::desc(), AcDbRadialDimension::desc(),
                AcDb3PointAngularDimension::desc(), AcDbOrdinateDimension::desc()};
            c = (dt & 7) < 7 ? kinds[dt & 7] : nullptr;
        }
        AcDbObject* o = nullptr;
        if (c) {
            AcRxObject* made = c->create();
            const ClassKind& ck = classKind(made ? made->isA() : nullptr);
            if (ck.object) o = static_cast<AcDbObject*>(made);
            else delete made;
            if (o && entity && !ck.entity) { delete o; o = nullptr; c = nullptr; }
        }
        bool isRaw = false;
        if (!o) {
            isRaw = true;
            if (entity) { auto* r = new AcDbZkRawEntity; r->dxfType = type(); o = r; }
            else { auto* r = new AcDbZkRawObject; r->dxfType = type(); o = r; }
        }
        if (h) {
            AcDbStub* taken = im->byHandle.find(h);
            if (taken && taken->obj) {
                repair(kDuplicateHandle, L"handle " + AcDbHandle(h).toString() + L" of " + type() + L" is taken; given a new one", ht);
                h = 0;
            }
        }
        im->newStub(o, h);
        ZkDxfTagReader rd(db, d, tags.v, b, xstart, coding, tags.base);
        rd.setComments(&comments);
        rd.setContext(this);
        curType = type8;
        curTyped = type8 == "DIMSTYLE" || type8 == "BLOCK_RECORD";
        curId = o->objectId();
        rd.setTextBuffer(&textBuffer);
        rd.setNameCache(&names);
        // Kept objects hold their later groups as written; classes not ours may use the codes otherwise.
        rd.setLateCommon(entity && !isRaw && builtin(o->isA()));
        Acad::ErrorStatus es;
        if (isRaw) {
            es = entity ? static_cast<AcDbEntity*>(o)->AcDbEntity::dxfInFields(&rd) : o->AcDbObject::dxfInFields(&rd);
            std::vector<ZkRawTag>& keep = entity ? static_cast<AcDbZkRawEntity*>(o)->tags : static_cast<AcDbZkRawObject*>(o)->tags;
            for (size_t q = rd.pos(); q < xstart; ++q) keep.push_back({tags[q].code, raw(q)});
            if (notes.size() < 100) notes.push_back(L"kept unknown " + type());
        } else {
            es = o->dxfInFields(&rd);
        }
        if (es == Acad::eOk) es = rd.filerStatus();
        curType = {};
        curTyped = false;
        if (es != Acad::eOk) {
            std::wstring m = rd.errorMessage();
            drop(o, type(), m.empty() ? acadErrorStatusText(es) : m, k);
            return nullptr;
        }
        // Classes not ours replay their DWG stream.
        if (!isRaw && !builtin(o->isA())) {
            std::vector<unsigned char> bytes;
            bool inStream = false;
            for (size_t q = rd.pos(); q < xstart; ++q) {
                if (tags[q].code == 100) inStream = view(q) == "ZkDwgStream";
                else if (inStream && tags[q].code == 310) {
                    if (!hexBytes(q, bytes)) { drop(o, type(), L"invalid binary data", q); return nullptr; }
                }
            }
            if (!bytes.empty()) {
                AcDbDwgMemoryFiler f(AcDb::kFileFiler, db);
                f.setBytes(std::move(bytes));
                AcDbObjectId owner = o->ownerId();
                Acad::ErrorStatus ds = o->dwgInFields(&f);
                if (ds != Acad::eOk) {
                    drop(o, type(), std::wstring(L"cannot read its stored data (") + acadErrorStatusText(ds) + L")", k);
                    return nullptr;
                }
                if (!owner.isNull()) o->setOwnerIdRaw(owner);
            }
        }
        if (type8 == "DIMSTYLE") {
            // Older files name the arrow blocks in 5, 6 and 7.
            for (size_t q = b; q < xstart; ++q) {
                int c = tags[q].code;
                if ((c == 5 && q != ht) || c == 6 || c == 7) {
                    std::wstring name = text(q);
                    if (!name.empty()) namedRefs.push_back({o->objectId(), 342 + c - 5, "BLOCK_RECORD", name, false});
                }
            }
        }
        if (xstart < e) xdata(o, xstart, e);
        return o;
    }
    void xdata(AcDbObject* o, size_t b, size_t e) {
        ZkDxfTagReader rd(db, d, tags.v, b, e, coding, tags.base);
        rd.setComments(&comments);
        std::unique_ptr<AcDbObject::XData> x(new AcDbObject::XData);
        resbuf rb;
        while (rd.pos() < e) {
            if (rd.readItem(&rb) != Acad::eOk) {
                repair(kBadXdata, L"extended data of " + std::wstring(zkDxfName(o->isA()) ? zkDxfName(o->isA()) : L"an object") + L" dropped", rd.pos());
                return;
            }
            if (rb.restype == 1001) {
                x->apps.push_back({rb.resval.rstring ? rb.resval.rstring : L"", {}});
                continue;
            }
            if (x->apps.empty()) continue;
            resbuf copy = rb;
            copy.rbnext = nullptr;
            rbItemsFromChain(&copy, x->apps.back().items);
        }
        if (!x->apps.empty()) o->setXdataStore(std::move(x));
    }

    // The index of the end tag (0 `word`) before `end`, or `end` with a repair.
    size_t closing(size_t k, const SectionEnd& end, const char* word, const std::wstring& what) {
        while (k < end && !is(k, 0, word)) ++k;
        if (k >= end) repair(kMissingEnd, what + L" has no " + zkFromUtf8(word, strlen(word)), end);
        return k;
    }

    void tables(const SectionEnd& end) {
        size_t k = pos;
        while (k < end) {
            if (!is(k, 0, "TABLE")) { ++k; continue; }
            std::string name = k + 1 < end && tags[k + 1].code == 2 ? trimmed(k + 1) : std::string();
            std::wstring wname = zkFromUtf8(name.data(), name.size());
            AcRxClass* tc = nullptr;
            AcDbObjectId* slot = nullptr;
            if (name == "BLOCK_RECORD") { tc = AcDbBlockTable::desc(); slot = &im->blockTable; }
            else if (name == "LAYER") { tc = AcDbLayerTable::desc(); slot = &im->layerTable; }
            else if (name == "STYLE") { tc = AcDbTextStyleTable::desc(); slot = &im->textStyleTable; }
            else if (name == "LTYPE") { tc = AcDbLinetypeTable::desc(); slot = &im->linetypeTable; }
            else if (name == "DIMSTYLE") { tc = AcDbDimStyleTable::desc(); slot = &im->dimStyleTable; }
            else if (name == "APPID") { tc = AcDbRegAppTable::desc(); slot = &im->regAppTable; }
            else if (name == "VIEW") { tc = AcDbViewTable::desc(); slot = &im->viewTable; }
            size_t next = nextZero(k + 1);
            AcDbSymbolTable* table = nullptr;
            if (tc && slot->isValid()) {
                repair(kBadTable, L"second " + wname + L" table skipped", k);
            } else if (tc) {
                // The table's own groups follow its name.
                table = AcDbSymbolTable::cast(readObject(k, next, false, tc));
                if (table) *slot = table->objectId();
            } else if (name == "VPORT" || name == "UCS") {
                keepFileHandle(0, name == "UCS" ? kZkUcsTable : kZkVportTable, k + 1, next);
            } else if (name.empty()) {
                repair(kBadTable, L"TABLE without a name skipped", k);
            } else if (notes.size() < 100) {
                notes.push_back(L"skipped table " + wname);
            }
            size_t stop = closing(next, end, "ENDTAB", L"TABLE " + wname);
            if (name == "VPORT")
                for (size_t q = next; q < stop; ++q)
                    if (is(q, 0, "VPORT")) { keepFileHandle(0, kZkVportActive, q + 1, nextZero(q + 1)); break; }
            k = next;
            while (k < stop) {
                if (tags[k].code != 0 || !table) { ++k; continue; }
                AcDbObject* o = readObject(k, next, false, table->recordClass());
                k = next;
                if (!o) continue;
                AcDbSymbolTableRecord* r = AcDbSymbolTableRecord::cast(o);
                if (!r) { drop(o, wname, L"not a record of its table", k); continue; }
                r->setOwnerIdRaw(table->objectId());
                AcDbObjectId dup;
                if (table->getAt(r->name(), dup) == Acad::eOk) {
                    if (notes.size() < 100) notes.push_back(L"duplicate record " + std::wstring(r->name()));
                } else {
                    table->addRaw(r->objectId(), r->name());
                }
            }
            k = stop < end ? stop + 1 : end;
        }
    }

    AcDbBlockTableRecord* blockRecord(AcDbObjectId id) {
        if (!id.isValid()) return nullptr;
        AcDbObject* o = id.stub()->obj;
        return o && classKind(o->isA()).blockRecord ? static_cast<AcDbBlockTableRecord*>(o) : nullptr;
    }
    void placeEntity(AcDbObject* o, AcDbBlockTableRecord* inBlock, bool paper) {
        AcDbBlockTableRecord* owner = blockRecord(o->ownerId());
        if (!owner) owner = inBlock;
        if (!owner) owner = blockRecord(paper ? im->paperSpace : im->modelSpace);
        if (!owner) fail(L"No block for an entity", pos);
        o->setOwnerIdRaw(owner->objectId());
        owner->appendRaw(o->objectId());
        if (classKind(o->isA()).blockRef) refHolders.insert(owner->objectId().stub());
    }
    // The records holding block references: only they can close a circle.
    std::unordered_set<AcDbStub*> refHolders;
    void blocks(const SectionEnd& end) {
        size_t k = pos;
        while (k < end) {
            if (!is(k, 0, "BLOCK")) { ++k; continue; }
            size_t e = nextZero(k + 1);
            std::wstring name;
            AcGePoint3d origin;
            std::wstring comments;
            AcDbObjectId ownerRec;
            for (size_t q = k + 1; q < e;) {
                int c = tags[q].code;
                if (c == 2) name = text(q);
                else if (c == 4) comments = text(q);
                else if (c == 330) {
                    uint64_t rh = 0;
                    AcDbStub* s = parseHandle(view(q), rh) ? im->stubForHandle(rh, false) : nullptr;
                    if (s) ownerRec = AcDbObjectId(s);
                } else if (c == 10) {
                    try {
                        origin = point(q);
                    } catch (const BadValue& bad) {
                        repair(kUnreadableValue, L"base point of block " + name + L" dropped", bad.at);
                        q = bad.at + 1;
                    }
                    continue;
                }
                ++q;
            }
            size_t stop = closing(e, end, "ENDBLK", L"BLOCK " + name);
            AcDbBlockTableRecord* rec = blockRecord(ownerRec);
            if (!rec && !name.empty()) rec = blockRecord(recordByName(im->blockTable, name));
            if (!rec && name.empty()) {
                repair(kBadBlock, L"BLOCK without a name skipped with its entities", k);
                k = stop < end ? nextZero(stop + 1) : end;
                continue;
            }
            if (!rec) {
                // A block without a record (older writers): make the record.
                auto* r = new AcDbBlockTableRecord;
                r->setNameRaw(name);
                AcDbObjectId id;
                im->add(r, im->blockTable, id);
                AcDbSymbolTable::cast(im->blockTable.stub()->obj)->addRaw(id, name);
                rec = r;
            }
            rec->setOrigin(origin);
            if (!comments.empty()) rec->setComments(comments.c_str());
            uint64_t rh = rec->objectId().handle().value();
            keepFileHandle(rh, kZkBlockBegin, k + 1, e);
            if (stop < end) keepFileHandle(rh, kZkBlockEnd, stop + 1, nextZero(stop + 1));
            k = e;
            while (k < stop) {
                size_t next;
                AcDbObject* o = readObject(k, next, true);
                k = next;
                if (o) {
                    o->setOwnerIdRaw(rec->objectId());
                    rec->appendRaw(o->objectId());
                    if (classKind(o->isA()).blockRef) refHolders.insert(rec->objectId().stub());
                }
                subEntities(o, k, SectionEnd(stop));
                tags.release(k);
            }
            k = stop < end ? nextZero(stop + 1) : end;
        }
    }
    // The vertices after a polyline and the attributes after a block reference,
    // up to their SEQEND; they belong to it. After a dropped owner they go too.
    // Whether objects of the last class met own vertices or attributes.
    AcRxClass* seqClass = nullptr;
    bool seqVertices = false, seqAttributes = false;
    void subEntities(AcDbObject* o, size_t& k, const SectionEnd& end) {
        AcRxClass* cls = o ? o->isA() : nullptr;
        if (cls != seqClass || !cls) {
            seqClass = cls;
            seqVertices = AcDbZkVertexOwner::cast(o) != nullptr;
            seqAttributes = AcDbBlockReference::cast(o) != nullptr;
        }
        AcDbZkVertexOwner* vo = seqVertices ? AcDbZkVertexOwner::cast(o) : nullptr;
        AcDbBlockReference* br = seqAttributes ? AcDbBlockReference::cast(o) : nullptr;
        const char* kind = vo ? "VERTEX" : br ? "ATTRIB" : nullptr;
        if (!o) kind = k < end && is(k, 0, "VERTEX") ? "VERTEX" : k < end && is(k, 0, "ATTRIB") ? "ATTRIB" : nullptr;
        if (!kind) return;
        AcRxClass* vc = !vo ? nullptr : AcDb3dPolyline::cast(o) ? AcDb3dPolylineVertex::desc() : AcDb2dVertex::desc();
        while (k < end && is(k, 0, kind)) {
            size_t next = nextZero(k + 1);
            if (o) {
                AcDbObject* v = readObject(k, next, true, vc);
                if (v) {
                    v->setOwnerIdRaw(o->objectId());
                    if (vo) vo->appendVertexRaw(v->objectId());
                    else br->appendAttributeRaw(v->objectId());
                }
            }
            k = next;
        }
        if (k < end && is(k, 0, "SEQEND")) {
            size_t e = nextZero(k + 1);
            if (o) keepFileHandle(o->objectId().handle().value(), kZkSeqEnd, k + 1, e);
            k = e;
        }
    }
    void entities(const SectionEnd& end) {
        size_t k = pos;
        // The list of model space sized once: the objects still to come are
        // mostly its entities (growing it copies and faults it in again and again).
        const size_t expected = objectCount ? objectCount : objectGuess;
        if (AcDbBlockTableRecord* ms = blockRecord(im->modelSpace))
            if (expected > im->stubs.size()) ms->reserveRaw(ms->entityIds().size() + (expected - im->stubs.size()));
        while (k < end) {
            if (tags[k].code != 0) { ++k; continue; }
            size_t next;
            // Wherever the space group stands; given twice, the last holds.
            const Places& places = placesIn(k + 1);
            bool paper = places.space < places.e && view(places.space) == "1";
            AcDbObject* o = readObject(k, next, true);
            if (o) placeEntity(o, nullptr, paper);
            k = next;
            subEntities(o, k, end);
            tags.release(k);
        }
    }
    void objects(const SectionEnd& end) {
        size_t k = pos;
        bool first = true;
        while (k < end) {
            if (tags[k].code != 0) { ++k; continue; }
            size_t next;
            AcDbObject* o = readObject(k, next, false);
            if (first && AcDbDictionary::cast(o)) im->nod = o->objectId();
            first = false;
            k = next;
            tags.release(k);
        }
    }

    void run() {
        bool sawEof = false, sawSection = false, sawTables = false, sawBlocks = false;
        std::string last;
        while (tags.has(pos)) {
            tags.release(pos);
            if (is(pos, 0, "EOF")) { sawEof = true; break; }
            if (!is(pos, 0, "SECTION")) {
                // Groups outside any section: header variables after an early ENDSEC are read on.
                size_t e = nextMark(pos, kMarkSection | kMarkEof);
                if (!sawSection && markAt(e) != kMarkSection) fail(L"not a DXF file: no SECTION", pos);
                size_t stop = pos;
                bool vars = false;
                while (stop < e && !is(stop, 0, "ENDSEC")) vars |= tags[stop++].code == 9;
                if (last == "HEADER" && vars) {
                    repair(kHeaderContinued, L"header variables after ENDSEC read", pos);
                    header(SectionEnd(stop));
                } else {
                    repair(kStrayGroups, L"groups outside a section skipped", pos);
                }
                pos = e;
                continue;
            }
            sawSection = true;
            std::string name = tags.has(pos + 1) && tags[pos + 1].code == 2 ? trimmed(pos + 1) : std::string();
            size_t b = pos + (name.empty() ? 1 : 2);
            SectionEnd end(*this, b, kMarkSection | kMarkEndsec | kMarkEof);
            // While the first pass has not got there, the section is taken to
            // end at its ENDSEC, and checked once it has.
            bool sure = !beside || end.found();
            if (sure) {
                size_t e = end;
                if (!tags.has(e)) fail(L"truncated: SECTION " + zkFromUtf8(name.data(), name.size()) + L" has no ENDSEC", e);
                // (Told by its mark: the section's groups are read only as it is read.)
                if (markAt(e) != kMarkEndsec) repair(kMissingEndsec, L"SECTION " + zkFromUtf8(name.data(), name.size()) + L" has no ENDSEC", e);
            }
            unsure = !sure;
            pos = b;
            if (name == "HEADER") header(end);
            else if (name == "CLASSES") classes(end);
            else if (name == "TABLES") { sawTables = true; tables(end); }
            else if (name == "BLOCKS") { sawBlocks = true; ensureCore(); blocks(end); }
            else if (name == "ENTITIES") { ensureCore(); entities(end); }
            else if (name == "OBJECTS") objects(end);
            else if (name == "THUMBNAILIMAGE") thumbnail(end);
            else if (notes.size() < 100) notes.push_back(L"skipped section " + zkFromUtf8(name.data(), name.size()));
            size_t e = end;
            bool endsec = tags.has(e) && markAt(e) == kMarkEndsec;
            if (!sure && !endsec) throw FirstOver{kFirstMakeAgain};
            unsure = false;
            last = name;
            pos = endsec ? e + 1 : e;
        }
        // Whatever the first pass found after the end counts too.
        size_t n = tags.size();
        if (!sawEof) fail(L"truncated: no EOF", n);
        if (!sawTables) repair(kMissingTables, L"no TABLES section: made the standard tables", n);
        if (!sawBlocks) repair(kMissingBlocks, L"no BLOCKS section: made model and paper space", n);
        finish();
        for (auto& note : notes) im->notes += note + L"\n";
    }
    // Appends the bytes of a 310 group written in hex; false when it is not hex.
    bool hexBytes(size_t q, std::vector<unsigned char>& bytes) const {
        std::string_view s = view(q);
        return zkDxfHexBytes(s.data(), s.size(), bytes);
    }
    // The preview bitmap: its byte count (90), then the bytes (310). One whose
    // bytes are not hex or not as many as it says is dropped.
    void thumbnail(const SectionEnd& e) {
        std::vector<unsigned char> bytes;
        long long count = -1;
        bool ok = true;
        for (size_t q = pos; q < e && ok; ++q) {
            if (tags[q].code == 90) count = std::atoll(trimmed(q).c_str());
            else if (tags[q].code == 310) ok = hexBytes(q, bytes);
        }
        if (!ok || count != (long long)bytes.size()) {
            if (notes.size() < 100) notes.push_back(L"dropped the preview image: its bytes do not match its count");
            return;
        }
        im->thumbnail = std::move(bytes);
    }
    // Files from other programs may lack tables we need: make them.
    void ensureCore() {
        auto need = [&](AcDbObjectId& slot, AcDbSymbolTable* t) {
            if (slot.isValid()) { delete t; return; }
            im->add(t, AcDbObjectId(), slot);
        };
        need(im->blockTable, new AcDbBlockTable);
        need(im->layerTable, new AcDbLayerTable);
        need(im->textStyleTable, new AcDbTextStyleTable);
        need(im->linetypeTable, new AcDbLinetypeTable);
        need(im->dimStyleTable, new AcDbDimStyleTable);
        need(im->regAppTable, new AcDbRegAppTable);
        need(im->viewTable, new AcDbViewTable);
        auto rec = [&](AcDbObjectId table, AcDbSymbolTableRecord* r, const wchar_t* name) {
            AcDbObjectId id;
            AcDbSymbolTable* t = AcDbSymbolTable::cast(table.stub()->obj);
            if (t->getAt(name, id) == Acad::eOk) { delete r; return id; }
            r->setNameRaw(name);
            im->add(r, table, id);
            t->addRaw(id, name);
            return id;
        };
        rec(im->linetypeTable, new AcDbLinetypeTableRecord, L"ByBlock");
        rec(im->linetypeTable, new AcDbLinetypeTableRecord, L"ByLayer");
        AcDbObjectId cont = rec(im->linetypeTable, new AcDbLinetypeTableRecord, L"Continuous");
        auto* l0 = new AcDbLayerTableRecord;
        l0->setLinetypeObjectId(cont);
        rec(im->layerTable, l0, L"0");
        auto* st = new AcDbTextStyleTableRecord;
        st->setFileName(L"txt");
        rec(im->textStyleTable, st, L"Standard");
        rec(im->dimStyleTable, new AcDbDimStyleTableRecord, L"Standard");
        rec(im->regAppTable, new AcDbRegAppTableRecord, L"ACAD");
        rec(im->blockTable, new AcDbBlockTableRecord, ACDB_MODEL_SPACE);
        rec(im->blockTable, new AcDbBlockTableRecord, ACDB_PAPER_SPACE);
        im->resolveStandardIds();
    }
    // A dictionary the drawing needs under the root: made, or put in place of an entry that is none.
    AcDbDictionary* standardDictionary(AcDbDictionary* root, const wchar_t* key) {
        AcDbObjectId id;
        if (root->getAt(key, id) == Acad::eOk) {
            if (id.isValid())
                if (AcDbDictionary* dct = AcDbDictionary::cast(id.stub()->obj)) return dct;
            repair(kBadDictionary, std::wstring(key) + L" replaced by an empty dictionary", tags.size());
        }
        auto* dct = new AcDbDictionary;
        im->add(dct, im->nod, id);
        root->setRaw(key, id);
        return dct;
    }
    void resolveNamedRefs() {
        for (auto& r : namedRefs) {
            AcDbDimStyleTableRecord* ds = r.obj.isValid() ? AcDbDimStyleTableRecord::cast(r.obj.stub()->obj) : nullptr;
            if (!ds) continue;
            AcDbObjectId table = !strcmp(r.table, "STYLE") ? im->textStyleTable : !strcmp(r.table, "LTYPE") ? im->linetypeTable : im->blockTable;
            AcDbObjectId id = recordByName(table, r.name);
            if (id.isNull()) {
                im->repairs.add(kUnknownName.one, kUnknownName.many);
                if (notes.size() < 100) notes.push_back(L"DIMSTYLE " + std::wstring(ds->name()) + L": no record named \"" + r.name + L"\"");
                continue;
            }
            if (r.repair) im->repairs.add(nameRepairFor(r.table, false), nameRepairFor(r.table, true));
            resbuf rb;
            memset(&rb, 0, sizeof rb);
            acdbGetAdsName(rb.resval.rlname, id);
            ds->setVar(r.code, rb);
        }
    }
    // A block may not insert itself, directly or through others: each
    // reference that closes such a circle is dropped (with its attributes),
    // so drawing, extents and explode see a nesting that ends. Depth first
    // over the blocks with an explicit stack, as a chain may be long.
    void refuseSelfReferences() {
        AcDbSymbolTable* bt = zkObjectAs<AcDbSymbolTable>(im->blockTable);
        if (!bt || refHolders.empty()) return;
        enum { kNew, kOpen, kDone };
        std::unordered_map<AcDbStub*, int> state;
        struct Frame { AcDbBlockTableRecord* rec; size_t next; };
        for (AcDbObjectId start : bt->recordIds()) {
            AcDbBlockTableRecord* first = blockRecord(start);
            if (!first || state[start.stub()] != kNew) continue;
            std::vector<Frame> stack{{first, 0}};
            state[start.stub()] = kOpen;
            while (!stack.empty()) {
                Frame& f = stack.back();
                const std::vector<AcDbObjectId>& ids = f.rec->entityIds();
                if (f.next >= ids.size() || !refHolders.count(f.rec->objectId().stub())) {
                    state[f.rec->objectId().stub()] = kDone;
                    stack.pop_back();
                    continue;
                }
                AcDbObjectId id = ids[f.next++];
                AcDbObject* eo = id.isValid() && id.stub() ? id.stub()->obj : nullptr;
                auto* ref = eo && classKind(eo->isA()).blockRef ? static_cast<AcDbBlockReference*>(eo) : nullptr;
                AcDbBlockTableRecord* inner = ref ? blockRecord(ref->blockTableRecord()) : nullptr;
                if (!inner) continue;
                int& st = state[inner->objectId().stub()];
                if (st == kOpen) {
                    std::wstring note = L"block \"" + std::wstring(inner->name()) + L"\" inserts itself";
                    if (inner != f.rec) note += L" through \"" + std::wstring(f.rec->name()) + L"\"";
                    im->repairs.add(kSelfReference.one, kSelfReference.many);
                    if (notes.size() < 100) notes.push_back(note + L": reference dropped");
                    f.rec->removeRaw(id);
                    --f.next;
                    forget(ref);
                } else if (st == kNew) {
                    st = kOpen;
                    stack.push_back({inner, 0});
                }
            }
        }
    }
    // Deletes a read object and its attributes; ids of them stay dead.
    void forget(AcDbObject* o) {
        if (auto* ref = AcDbBlockReference::cast(o))
            for (AcDbObjectId a : ref->attributeIds())
                if (AcDbObject* ao = zkObjectAs<AcDbObject>(a)) forget(ao);
        AcDbStub* st = o->stubPtr();
        delete o;
        if (st) { st->obj = nullptr; st->dead = true; }
    }
    void finish() {
        ensureCore();
        resolveNamedRefs();
        AcDbDictionary* root = im->nod.isValid() ? AcDbDictionary::cast(im->nod.stub()->obj) : nullptr;
        if (!root) {
            root = new AcDbDictionary;
            root->setTreatElementsAsHard(true);
            im->add(root, AcDbObjectId(), im->nod);
        }
        standardDictionary(root, L"ACAD_GROUP");
        AcDbDictionary* ld = standardDictionary(root, L"ACAD_LAYOUT");
        AcDbObjectId layouts = ld->objectId();
        auto layout = [&](const wchar_t* name, AcDbObjectId rec, int tab) {
            AcDbBlockTableRecord* r = blockRecord(rec);
            if (!r) return;
            if (r->getLayoutId().isValid() && AcDbZkLayout::cast(r->getLayoutId().stub()->obj)) return;
            for (auto& e : ld->entries())
                if (e.id.isValid())
                    if (auto* l = AcDbZkLayout::cast(e.id.stub()->obj))
                        if (l->blockRecord == rec) { r->setLayoutId(e.id); return; }
            auto* l = new AcDbZkLayout;
            l->name = name;
            l->tabOrder = tab;
            l->blockRecord = rec;
            AcDbObjectId id;
            im->add(l, layouts, id);
            ld->setRaw(name, id);
            r->setLayoutId(id);
        };
        layout(L"Model", im->modelSpace, 0);
        layout(L"Layout1", im->paperSpace, 1);
        im->resolveStandardIds();
        AcDbObjectId* slots[4] = {&im->clayer, &im->celtype, &im->textstyle, &im->dimstyle};
        AcDbObjectId tables[4] = {im->layerTable, im->linetypeTable, im->textStyleTable, im->dimStyleTable};
        for (int i = 0; i < 4; ++i)
            if (!pendingNames[i].empty()) {
                AcDbObjectId id = recordByName(tables[i], pendingNames[i]);
                if (!id.isNull()) *slots[i] = id;
            }
        refuseSelfReferences();
        // Ids met only as references stay unresolved (dead).
        im->rebuildIndexes();
        checkFileHandles();
    }
};

Reader::FirstEnd Reader::endFirstPass() {
    Beside& b = *beside;
    b.join();
    tags.news = nullptr;
    beside = nullptr;
    if (!b.ok) return kFirstFailed;
    // Kept in place, a file must be small enough; split here, large enough.
    if (tags.ownSplit == b.first.keep) return kFirstMakeAgain;
    // The groups were filled in place: the array keeps its place and size.
    if (!tags.ownSplit) tags.heldCount = b.first.total;
    tags.total = b.first.total;
    comments = b.first.comments;
    marks = b.first.marks;
    types = b.first.types;
    defined = b.first.defined;
    sortDefined(defined);
    size_t count = 0;
    for (const Run& r : defined) count += r.count;
    im->byHandle.reserve(count + 64, defined.empty() ? 0 : defined.back().first + (defined.back().count - 1));
    objectCount = count;
    for (const Guess& g : guesses) {
        const std::string* t = definition(g.h);
        if (!t || (g.want && *t != g.want)) return kFirstMakeAgain;
    }
    guesses.clear();
    guesses.shrink_to_fit();
    return kFirstFine;
}
void Reader::takeNews(size_t i, bool toEnd) {
    FirstPassNews& n = *tags.news;
    bool ended;
    {
        std::unique_lock<std::mutex> g(n.lock);
        const bool own = tags.ownSplit;
        size_t after = i == SIZE_MAX ? (own ? tags.known : tags.heldCount) : i;
        n.moved.wait(g, [&] { return n.ended || n.tooMany || (!toEnd && (own ? n.passed : n.groups) > after); });
        marks.insert(marks.end(), n.marks.begin(), n.marks.end());
        n.marks.clear();
        comments.insert(comments.end(), n.comments.begin(), n.comments.end());
        n.comments.clear();
        if (own) tags.known = n.passed;
        else tags.heldCount = n.groups;
        ended = n.ended || n.tooMany;
    }
    if (!ended) return;
    FirstEnd how = endFirstPass();
    if (how != kFirstFine) throw FirstOver{how};
}
void Reader::noticeFirstEnd() {
    takeNews(SIZE_MAX, true);
}
bool TagWindow::awaitGroup(size_t i) {
    reader->takeNews(i, false);
    return news ? i < (ownSplit ? known : heldCount) : i < total;
}
void TagWindow::awaitEnd() { reader->takeNews(SIZE_MAX, true); }
bool TagWindow::more() {
    if (!news) return false;
    reader->takeNews(SIZE_MAX, false);
    return true;
}

}  // namespace

bool zkDxfTokenize(const char* d, size_t n, std::vector<DxfTag>& tags) {
    // Offsets past 4 GB do not fit a group.
    if (n > 0xFFFFFFF0u) return false;
    DxfSource src(d, n);
    Tokenizer tk(src);
    if (!tk.start()) return false;
    for (;;) {
        Tokenizer::Result r = tk.append(tags, 4096);
        if (r == Tokenizer::kFail) return false;
        if (r != Tokenizer::kGroup) break;
    }
    return tk.count() > 0;
}
size_t zkDxfSplitFile(int fd, size_t size, size_t stop, std::vector<DxfTag>& tags, std::vector<uint32_t>& comments, std::string& firstComment,
                      std::wstring& err) {
    DxfSource src(fd, size);
    Tokenizer tk(src);
    tk.comments = &comments;
    tk.firstComment = &firstComment;
    if (stop < size) {
        src.limit(stop);
        tk.stop = stop;
    }
    if (!src.error().empty() || !tk.start()) {
        err = src.error().empty() ? tk.err : zkFromUtf8(src.error().data(), src.error().size());
        return 0;
    }
    // In small batches, so that batches end anywhere.
    for (Tokenizer::Result r = Tokenizer::kGroup; r == Tokenizer::kGroup;) {
        r = tk.append(tags, 3);
        if (r == Tokenizer::kFail) err = tk.err;
    }
    return tk.position();
}
bool zkDxfHexBytes(const char* p, size_t n, std::vector<unsigned char>& bytes) {
    bool ok = n % 2 == 0;
    for (size_t j = 0; ok && j < n; j += 2) {
        int v = 0;
        for (int t = 0; t < 2 && ok; ++t) {
            int dgt = hexDigit(p[j + t]);
            ok = dgt >= 0;
            v = v * 16 + dgt;
        }
        if (ok) bytes.push_back((unsigned char)v);
    }
    return ok;
}

namespace {
Acad::ErrorStatus failedRead(const DxfSource& src, const Reader& r) {
    return src.error().empty() && !r.tags.changed ? Acad::eDxfReadAborted : Acad::eFileNotFound;
}
// A large file read again has its groups split ahead on a helper thread
// (none to be had: they are split as they are read).
void splitAhead(std::unique_ptr<GroupsAhead>& ahead, Tokenizer& tok, DxfSource& src, TagWindow& tags) {
    if (!g_limits.splitFrom || src.size() < g_limits.splitFrom || !helperCanRun()) return;
    ahead.reset(new GroupsAhead(tok, src));
    if (ahead->start()) tags.ahead = ahead.get();
    else ahead.reset();
}
// The second pass, once the first one is over: makes the objects.
Acad::ErrorStatus makeObjects(Reader& r, DxfSource& src, std::wstring& err) {
    Tokenizer second(src);
    std::unique_ptr<GroupsAhead> ahead;
    if (r.tags.streaming) {
        // The groups are split again as they are read.
        src.restart();
        if (!second.start()) {
            err = changedText(second, src);
            r.tags.changed = true;
            return failedRead(src, r);
        }
        r.tags.tok = &second;
        r.tags.src = &src;
        splitAhead(ahead, second, src, r.tags);
    }
    r.im->reading = true;
    // A chunk is 2 MB: small drawings keep to the heap.
    ZkObjectArena arena(r.objectCount >= g_limits.pooledObjects, r.objectCount);
    try {
        r.run();
    } catch (const ReadError& e) {
        if (ahead) ahead->finish();
        err = e.text;
        r.im->reading = false;
        return failedRead(src, r);
    } catch (const std::exception& e) {
        if (ahead) ahead->finish();
        err = L"Cannot read the drawing";
        r.im->reading = false;
        return Acad::eDxfReadAborted;
    }
    r.im->reading = false;
    return Acad::eOk;
}

// Both passes at once: the objects are made here from what the first pass,
// on a thread of its own, has found so far. Gives makeAgain when what the
// first pass found in the end proves the objects made wrong. With `own`, a
// streamed file: the groups are split again here from the text read
// through `own` while the first pass goes through `src`, and the first pass
// hands over no groups (it keeps them only while few, in b.kept).
Acad::ErrorStatus readBeside(Reader& r, Beside& b, DxfSource& src, DxfSource* own, std::wstring& err, bool& makeAgain) {
    FirstPass& fp = b.first;
    Tokenizer split(own ? *own : src);
    std::unique_ptr<GroupsAhead> ahead;
    if (own) {
        fp.into = &b.kept;
        r.d = own->data();
        r.tags.streaming = r.tags.ownSplit = true;
        r.tags.tok = &split;
        r.tags.src = own;
    } else {
        // In place, so that it never moves: every group takes three bytes or more.
        r.tags.v.resize(std::min(g_limits.keepGroups, src.size() / 3 + 2) + 16);
        zkAdviseLargeBuffer(r.tags.v.data(), r.tags.v.size() * sizeof(DxfTag));
        fp.fixed = r.tags.v.data();
        r.tags.held = r.tags.v.data();
    }
    r.tags.heldCount = 0;
    r.tags.news = &b.news;
    r.tags.reader = &r;
    r.beside = &b;
    b.start();
    // Made again: on a guess proved wrong (or groups not kept).
    bool again = false;
    // Error texts of this pass, told when the first one ended well.
    bool second = false, secondRead = false;
    std::wstring secondErr;
    r.im->reading = true;
    {
        // The objects to come, guessed from the size until they are counted.
        size_t guess = src.size() / 128;
        ZkObjectArena arena(guess >= g_limits.pooledObjects, guess);
        r.im->stubs.reserve(guess + 64);
        r.objectGuess = guess;
        try {
            if (own) {
                if (!split.start()) {
                    r.tags.changed = true;
                    throw ReadError{changedText(split, *own)};
                }
                splitAhead(ahead, split, *own, r.tags);
            }
            // Every text read depends on the version and code page.
            bool known = false;
            {
                std::unique_lock<std::mutex> g(b.news.lock);
                b.news.moved.wait(g, [&] { return b.news.versionKnown || b.news.ended || b.news.tooMany; });
                if (b.news.versionKnown) {
                    known = true;
                    r.version(b.news.ver, b.news.cp, b.news.firstComment);
                }
            }
            if (!known) {
                r.tags.size();
                r.version(fp.ver, fp.cp, fp.firstComment);
            }
            r.run();
        } catch (const Reader::FirstOver& e) {
            again = e.how == Reader::kFirstMakeAgain;
        } catch (const ReadError& e) {
            second = secondRead = true;
            secondErr = e.text;
        } catch (const std::exception&) {
            second = true;
            secondErr = L"Cannot read the drawing";
        }
        // A pass that failed here waits for the first one: its error comes
        // first, and a guess it proves wrong may have led to this one.
        if (r.beside && r.endFirstPass() == Reader::kFirstMakeAgain) again = true;
        if (second && r.unsure) again = true;
        b.join();
        if (ahead) ahead->finish();
    }
    r.im->reading = false;
    if (b.crashed) throw std::bad_alloc();
    if (!b.ok) {
        // (As when it ran alone: the second pass does not count.)
        err = b.err;
        return src.error().empty() ? Acad::eDxfReadAborted : Acad::eFileNotFound;
    }
    if (again) {
        makeAgain = true;
        return Acad::eOk;
    }
    if (second) {
        err = secondErr;
        return secondRead ? failedRead(own ? *own : src, r) : Acad::eDxfReadAborted;
    }
    return Acad::eOk;
}

// The group array of the last read, kept (emptied) for the next one, for
// the same reason as the text's region: its pages are in place already.
std::mutex g_spareTagsLock;
std::vector<DxfTag>* g_spareTags = new std::vector<DxfTag>;   // never destroyed: reads may end at exit
void takeSpareTags(std::vector<DxfTag>& v) {
    std::lock_guard<std::mutex> g(g_spareTagsLock);
    if (v.capacity() < g_spareTags->capacity()) v.swap(*g_spareTags);
}
void keepSpareTags(std::vector<DxfTag>& v) {
    v.clear();
    std::lock_guard<std::mutex> g(g_spareTagsLock);
    if (v.capacity() > g_spareTags->capacity()) v.swap(*g_spareTags);
}
// Gives the reader's groups back on every way out.
struct SpareTagsBack {
    std::vector<DxfTag>& v;
    explicit SpareTagsBack(std::vector<DxfTag>& tags) : v(tags) { takeSpareTags(v); }
    ~SpareTagsBack() { keepSpareTags(v); }
};

// A file that could not be read (or changed under the reader) is told apart
// from one whose text is wrong.
Acad::ErrorStatus readDxf(AcDbDatabase* db, DxfSource& src, std::wstring& err) {
    Reader r;
    SpareTagsBack back(r.tags.v);
    r.db = db;
    r.im = db->impl();
    r.d = src.data();
    r.im->repairs.clear();
    if (src.size() > 0xFFFFFFF0u) { err = L"The file is too large"; return Acad::eDxfReadAborted; }
    // A large file has its objects made while the first pass goes on, when
    // another processor can run that: one likely kept whole from the groups
    // the first pass hands over, one likely streamed (by its size) from a
    // second reading of the text. The database must be empty: the objects
    // may have to be made again.
    if (g_limits.overlapFrom && src.size() >= g_limits.overlapFrom && r.im->stubs.empty() && helperCanRun()) {
        bool streamed = src.size() / 8 >= g_limits.keepGroups;
        std::unique_ptr<Beside> b(new Beside(src));
        uint64_t edits = r.im->edits;
        bool again = false;
        Acad::ErrorStatus es;
        {
            std::unique_ptr<DxfSource> own = streamed ? src.again() : nullptr;
            es = readBeside(r, *b, src, own.get(), err, again);
        }
        if (!again) return es;
        // Made on a guess the first pass proved wrong (or from groups it
        // could not keep, or a file few enough to keep after all): made
        // again in order, from what it found.
        r.im->clearContent();
        r.im->edits = edits;
        r.im->repairs.clear();
        Reader redo;
        redo.db = db;
        redo.im = r.im;
        redo.d = src.data();
        redo.tags.v = streamed ? std::move(b->kept) : std::move(r.tags.v);
        SpareTagsBack redoBack(redo.tags.v);
        redo.adopt(b->first);
        return makeObjects(redo, src, err);
    }
    FirstPass fp;
    fp.d = src.data();
    fp.into = &r.tags.v;
    Tokenizer first(src);
    first.comments = &fp.comments;
    first.firstComment = &fp.firstComment;
    if (!first.start() || !fp.scan(first, src, err)) {
        if (err.empty()) err = first.err;
        return failedRead(src, r);
    }
    r.adopt(fp);
    return makeObjects(r, src, err);
}
}  // namespace

ZkDxfReadLimits zkSetDxfReadLimits(ZkDxfReadLimits limits) {
    ZkDxfReadLimits old = g_limits;
    if (limits.block == 0) limits.block = 1;
    g_limits = limits;
    return old;
}
Acad::ErrorStatus zkReadDxf(AcDbDatabase* db, const char* data, size_t n, std::wstring& err) {
    DxfSource src(data, n);
    return readDxf(db, src, err);
}
Acad::ErrorStatus zkReadDxfFile(AcDbDatabase* db, int fd, size_t size, std::wstring& err) {
    DxfSource src(fd, size);
    if (!src.error().empty()) {
        err = zkFromUtf8(src.error().data(), src.error().size());
        return Acad::eFileNotFound;
    }
    return readDxf(db, src, err);
}
