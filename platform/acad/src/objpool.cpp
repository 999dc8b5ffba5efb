// Large chunks for the objects a reader makes and for stubs.
//
// Objects made while a ZkObjectArena is open on the thread are cut from
// 2 MB chunks in one reserved address range, backed by large pages: reading
// a big drawing otherwise spends much of its time in page faults of the
// heap. Each chunk counts the objects cut from it (and holds one more count
// while an arena cuts from it); the last object deleted gives the chunk back
// to the system, whichever database, thread or moment deletes it. Freed room
// inside a chunk is not reused, so what a chunk holds never exceeds what was
// read into it. Anything else (objects made otherwise, an exhausted range,
// sanitizer builds that must see every object) comes from the heap.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>
#include "dxffiler.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZK_ARENA_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZK_ARENA_OFF 1
#endif
#endif

namespace {
const size_t kChunk = size_t(1) << 21;
const unsigned kChunkShift = 21;
const size_t kMaxChunks = size_t(1) << 15;   // 64 GB of address space, reserved, not committed
const size_t kAlign = 16;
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
    void* p = mmap(c, kChunk, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    if (p == MAP_FAILED) {
        // Still ours: at least drop the pages.
        madvise(c, kChunk, MADV_DONTNEED);
    }
    freeChunks().push_back(i);
    --g_inUse;
}
void drop(uint32_t i) {
    if (g_live[i].fetch_sub(1, std::memory_order_acq_rel) == 1) giveBack(i);
}
}  // namespace

ZkObjectArena::ZkObjectArena(bool use) : m_outer(t_arena) {
#ifndef ZK_ARENA_OFF
    if (use) t_arena = this;
#else
    (void)use;
#endif
}
ZkObjectArena::~ZkObjectArena() {
    if (t_arena == this) t_arena = m_outer;
    if (m_chunk >= 0) drop((uint32_t)m_chunk);
}
void* ZkObjectArena::cut(size_t n) {
    n = (n + kAlign - 1) & ~(kAlign - 1);
    if (n > kLargest) return nullptr;
    if (m_chunk < 0 || m_used + n > kChunk) {
        if (m_chunk >= 0) drop((uint32_t)m_chunk);
        m_chunk = takeChunk();
        m_used = 0;
        if (m_chunk < 0) return nullptr;
    }
    void* p = chunkAt((uint32_t)m_chunk) + m_used;
    m_used += n;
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
    long i = takeChunk();
    if (i >= 0) return chunkAt((uint32_t)i);
#endif
    return ::operator new(kChunk);
}
void ZkObjectArena::giveBlock(void* p) { release(p); }

// ---- stubs
static_assert(sizeof(AcDbStub) * 65536 <= kChunk, "a block of stubs fills one chunk");
AcDbStub& ZkStubStore::emplace_back() {
    size_t b, off;
    locate(m_size, b, off);
    if (b == m_blocks.size()) {
        size_t n = blockSize(b);
        void* p = n == kLargest ? ZkObjectArena::takeBlock() : ::operator new(n * sizeof(AcDbStub));
        m_blocks.push_back(static_cast<AcDbStub*>(p));
    }
    AcDbStub* s = new (m_blocks[b] + off) AcDbStub;
    ++m_size;
    return *s;
}
void ZkStubStore::clear() {
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        if (blockSize(b) == kLargest) ZkObjectArena::giveBlock(m_blocks[b]);
        else ::operator delete(m_blocks[b]);
    }
    m_blocks.clear();
    m_size = 0;
}
ZkStubStore& ZkStubStore::operator=(ZkStubStore&& o) noexcept {
    if (this != &o) {
        clear();
        m_blocks = std::move(o.m_blocks);
        m_size = o.m_size;
        o.m_blocks.clear();
        o.m_size = 0;
    }
    return *this;
}
