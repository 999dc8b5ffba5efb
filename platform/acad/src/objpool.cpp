// Large chunks for the objects a reader makes and for stubs.
//
// Objects made while a ZkObjectArena is open on the thread are cut from
// 2 MB chunks in one reserved address range, backed by large pages: reading
// a big drawing otherwise spends much of its time in page faults of the
// heap. Each chunk counts the objects cut from it (and holds one more count
// while an arena cuts from it); the last object deleted gives the chunk back
// (kept in memory for the next reader while few are, else to the system),
// whichever database, thread or moment deletes it. Freed room
// inside a chunk is not reused, so what a chunk holds never exceeds what was
// read into it. Anything else (objects made otherwise, an exhausted range,
// address sanitizer builds that must see every object) comes from the heap.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <vector>
#include "dxffiler.h"

// (Thread sanitizer builds keep the chunks: it checks no leaks, and the
// helper thread filling chunks ahead is what it should watch.)
#if defined(__SANITIZE_ADDRESS__)
#define ZK_ARENA_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ZK_ARENA_OFF 1
#endif
#endif

namespace {
const size_t kChunk = size_t(1) << 21;
const unsigned kChunkShift = 21;
const size_t kMaxChunks = size_t(1) << 15;   // 64 GB of address space, reserved, not committed
// A type's size is a multiple of its alignment: one whose size is not a
// multiple of 16 needs no more than 8, and is packed that close (a line
// takes 152 bytes, not the 160 the heap would give it).
const size_t kAlign = 16, kPack = 8;
// The largest object cut from a chunk; bigger ones are rare and go to the heap.
const size_t kLargest = kChunk / 16;

std::atomic<uintptr_t> g_base{0};   // set once, never moved
size_t g_chunks = 0;                // how many fit in the range
std::atomic<uint32_t> g_live[kMaxChunks];
std::mutex& lock() {
    static auto* m = new std::mutex;   // never destroyed: objects may be deleted at exit
    return *m;
}
std::vector<uint32_t>& freeChunks() {
    static auto* v = new std::vector<uint32_t>;
    return *v;
}
// Chunks given back but kept in memory for the next reader: a fresh page
// is zeroed by the kernel when first touched, which a reused one is not.
// A few drawings' worth; the rest go back to the system.
const size_t kWarmChunks = 48;
std::vector<uint32_t>& warmChunks() {
    static auto* v = [] {
        auto* w = new std::vector<uint32_t>;
        w->reserve(kWarmChunks);
        return w;
    }();
    return *v;
}
size_t g_fresh = 0;       // chunks never used yet start here
size_t g_inUse = 0;
thread_local ZkObjectArena* t_arena = nullptr;

// The range, reserved on first use; false when it cannot be.
bool reserve() {
    if (g_base.load(std::memory_order_acquire)) return true;
    for (size_t chunks = kMaxChunks; chunks >= 64; chunks /= 8) {
        size_t bytes = chunks * kChunk + kChunk;
        void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) continue;
        uintptr_t a = ((uintptr_t)p + kChunk - 1) & ~(uintptr_t)(kChunk - 1);
        g_chunks = chunks;
        g_base.store(a, std::memory_order_release);
        return true;
    }
    return false;
}
char* chunkAt(uint32_t i) { return (char*)(g_base.load(std::memory_order_relaxed) + ((uintptr_t)i << kChunkShift)); }
// A chunk with a count of one (the arena's); -1 when none is left.
long takeChunk() {
    std::lock_guard<std::mutex> g(lock());
    if (!reserve()) return -1;
    uint32_t i;
    if (!warmChunks().empty()) {
        i = warmChunks().back();
        warmChunks().pop_back();
        g_live[i].store(1, std::memory_order_relaxed);
        ++g_inUse;
        return i;
    }
    if (!freeChunks().empty()) {
        i = freeChunks().back();
        freeChunks().pop_back();
    } else if (g_fresh < g_chunks) {
        i = (uint32_t)g_fresh++;
    } else {
        return -1;
    }
    char* c = chunkAt(i);
    if (mprotect(c, kChunk, PROT_READ | PROT_WRITE) != 0) {
        freeChunks().push_back(i);
        return -1;
    }
    zkAdviseLargeBuffer(c, kChunk);
    g_live[i].store(1, std::memory_order_relaxed);
    ++g_inUse;
    return i;
}
// Gives the chunk's memory back and keeps its addresses reserved.
void giveBack(uint32_t i) {
    char* c = chunkAt(i);
    std::lock_guard<std::mutex> g(lock());
    --g_inUse;
    if (warmChunks().size() < kWarmChunks) {
        warmChunks().push_back(i);
        return;
    }
    void* p = mmap(c, kChunk, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    if (p == MAP_FAILED) {
        // Still ours: at least drop the pages.
        madvise(c, kChunk, MADV_DONTNEED);
    }
    freeChunks().push_back(i);
}
void drop(uint32_t i) {
    if (g_live[i].fetch_sub(1, std::memory_order_acq_rel) == 1) giveBack(i);
}

// Faults a chunk in whole, as its first use would. Plain writes, not
// MADV_POPULATE_WRITE: that holds the process's memory map lock throughout,
// stalling the reading thread's own mappings meanwhile.
void touch(char* c) {
    for (size_t o = 0; o < kChunk; o += 4096) *(volatile char*)(c + o) = 0;
}
}  // namespace

// Whether a helper thread can run beside this one.
static bool secondProcessor() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2;
}

// The helper faulting chunks in ahead of an arena. It waits (never spins)
// while enough are ready; the arena, taking one, says how many it may still
// need, estimated from what its objects took so far.
struct ZkObjectArena::Ahead {
    std::mutex m;
    std::condition_variable cv;
    uint32_t ready[kLookahead];
    size_t nReady = 0, want = 0;
    bool busy = false, stop = false;
    size_t objects = 0, made = 0, bytes = 0;   // expected, made so far, their bytes
    std::thread thread;

    // Chunks worth preparing now, beside the room the arena has (under the lock).
    void plan(size_t room) {
        size_t left = objects > made ? objects - made : 0;
        size_t each = (made ? bytes / made : 256) + sizeof(AcDbStub);
        size_t need = left * each > room ? left * each - room : 0;
        want = std::min<size_t>(size_t(kLookahead), (need + kChunk - 1) / kChunk);
    }
    void run() {
        // Woken, it waits its turn instead of preempting the thread reading
        // (at the same weight: a lowered priority could strand the pool's lock).
        sched_param none{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
        std::unique_lock<std::mutex> g(m);
        for (;;) {
            cv.wait(g, [&] { return stop || nReady + (busy ? 1 : 0) < want; });
            if (stop) return;
            busy = true;
            g.unlock();
            long c = takeChunk();
            if (c >= 0) touch(chunkAt((uint32_t)c));
            g.lock();
            busy = false;
            if (c < 0) return;   // none left: the arena finds that out for itself
            ready[nReady++] = (uint32_t)c;
        }
    }
};

ZkObjectArena::ZkObjectArena(bool use, size_t objects) : m_outer(t_arena) {
#ifndef ZK_ARENA_OFF
    if (!use) return;
    t_arena = this;
    // On one processor the helper would only take turns with this thread.
    if (objects >= kAheadFrom && secondProcessor()) {
        Ahead* a = new Ahead;
        a->objects = objects;
        a->plan(0);
        try {
            a->thread = std::thread([a] { a->run(); });
            m_ahead = a;
        } catch (const std::system_error&) {
            delete a;   // no thread to be had: the arena faults its chunks in itself
        }
    }
#else
    (void)use;
    (void)objects;
#endif
}
ZkObjectArena::~ZkObjectArena() {
    if (t_arena == this) t_arena = m_outer;
    if (m_ahead) {
        {
            std::lock_guard<std::mutex> g(m_ahead->m);
            m_ahead->stop = true;
        }
        m_ahead->cv.notify_one();
        m_ahead->thread.join();
        for (size_t i = 0; i < m_ahead->nReady; ++i) drop(m_ahead->ready[i]);
        delete m_ahead;
    }
    if (m_chunk >= 0) drop((uint32_t)m_chunk);
}
// A chunk with the arena's count: one made ready when there is one.
long ZkObjectArena::nextChunk() {
    if (Ahead* a = m_ahead) {
        long c = -1;
        {
            std::lock_guard<std::mutex> g(a->m);
            if (a->nReady) c = a->ready[--a->nReady];
            a->plan(kChunk);   // the one taken now
        }
        a->cv.notify_one();
        if (c >= 0) return c;
    }
    return takeChunk();
}
void* ZkObjectArena::cut(size_t n) {
    size_t align = n % kAlign == 0 ? kAlign : kPack;
    n = (n + kPack - 1) & ~(kPack - 1);
    if (n > kLargest) return nullptr;
    size_t at = (m_used + align - 1) & ~(align - 1);
    if (m_chunk < 0 || at + n > kChunk) {
        if (m_chunk >= 0) drop((uint32_t)m_chunk);
        m_chunk = nextChunk();
        at = 0;
        if (m_chunk < 0) return nullptr;
    }
    void* p = chunkAt((uint32_t)m_chunk) + at;
    m_used = at + n;
    if (m_ahead) {
        // Read by plan() under the lock only when a chunk is taken, on this thread.
        ++m_ahead->made;
        m_ahead->bytes += n;
    }
    g_live[m_chunk].fetch_add(1, std::memory_order_relaxed);
    return p;
}
void* ZkObjectArena::allocate(size_t n) {
    if (ZkObjectArena* a = t_arena)
        if (void* p = a->cut(n)) return p;
    return ::operator new(n);
}
void ZkObjectArena::release(void* p) {
    uintptr_t base = g_base.load(std::memory_order_acquire);
    uintptr_t a = (uintptr_t)p;
    if (base && a >= base && a < base + (g_chunks << kChunkShift)) {
        drop((uint32_t)((a - base) >> kChunkShift));
        return;
    }
    ::operator delete(p);
}
bool ZkObjectArena::pooled(const void* p) {
    uintptr_t base = g_base.load(std::memory_order_acquire);
    uintptr_t a = (uintptr_t)p;
    return base && a >= base && a < base + (g_chunks << kChunkShift);
}
size_t ZkObjectArena::chunksInUse() {
    std::lock_guard<std::mutex> g(lock());
    return g_inUse;
}

void* AcDbObject::operator new(size_t n) { return ZkObjectArena::allocate(n); }
void AcDbObject::operator delete(void* p) {
    if (p) ZkObjectArena::release(p);
}

void* ZkObjectArena::takeBlock() {
#ifndef ZK_ARENA_OFF
    // A reader's stubs take from the chunks made ready for its objects.
    long i = t_arena ? t_arena->nextChunk() : takeChunk();
    if (i >= 0) return chunkAt((uint32_t)i);
#endif
    return ::operator new(kChunk);
}
void ZkObjectArena::giveBlock(void* p) { release(p); }

// ---- stubs
static_assert(sizeof(AcDbStub) * 65536 <= kChunk, "a block of stubs fills one chunk");
AcDbStub* ZkStubStore::newBlock(size_t n) {
    return static_cast<AcDbStub*>(n == kLargest ? ZkObjectArena::takeBlock() : ::operator new(n * sizeof(AcDbStub)));
}
void ZkStubStore::deleteBlock(AcDbStub* p, size_t n) {
    if (n == kLargest) ZkObjectArena::giveBlock(p);
    else ::operator delete(p);
}
AcDbStub& ZkStubStore::emplace_back() {
    size_t b, off;
    locate(m_size, b, off);
    if (b == m_blocks.size()) m_blocks.push_back(newBlock(blockSize(b)));
    AcDbStub* s = new (m_blocks[b] + off) AcDbStub;
    ++m_size;
    return *s;
}
void ZkStubStore::reserve(size_t n) {
    if (!m_blocks.empty() || n <= kFirst) return;
    size_t joined = 1, end = kFirst;   // blocks 0 .. joined-1 end where block `joined` starts
    while (end < n && end < kLargest) {
        end *= 2;
        ++joined;
    }
    AcDbStub* p = newBlock(end);
    m_blocks.push_back(p);
    for (size_t b = 1; b < joined; ++b) m_blocks.push_back(p + (kFirst << (b - 1)));
    m_joined = joined;
}
bool ZkStubStore::holds(const AcDbStub* p) const { return indexOf(p) != (size_t)-1; }
size_t ZkStubStore::indexOf(const AcDbStub* p) const {
    std::less<const AcDbStub*> before;
    size_t first = 0;
    for (size_t b = 0; b < m_blocks.size() && first < m_size; ++b) {
        const size_t n = blockSize(b);
        const AcDbStub* start = m_blocks[b];
        if (!before(p, start) && before(p, start + n)) {
            const size_t at = (size_t)(p - start);
            return first + at < m_size && (const char*)p == (const char*)(start + at) ? first + at : (size_t)-1;
        }
        first += n;
    }
    return (size_t)-1;
}
void ZkStubStore::clear() {
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        // The joined blocks are one allocation, held by the first.
        if (b > 0 && b < m_joined) continue;
        deleteBlock(m_blocks[b], b < m_joined ? kFirst << (m_joined - 1) : blockSize(b));
    }
    m_blocks.clear();
    m_size = 0;
    m_joined = 0;
}
ZkStubStore& ZkStubStore::operator=(ZkStubStore&& o) noexcept {
    if (this != &o) {
        clear();
        m_blocks = std::move(o.m_blocks);
        m_size = o.m_size;
        m_joined = o.m_joined;
        o.m_blocks.clear();
        o.m_size = 0;
        o.m_joined = 0;
    }
    return *this;
}
