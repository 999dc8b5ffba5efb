// The block pool behind CGridCell's operator new and delete.
//
// A grid of 40,000 cells wanted 40,000 mallocs of 216 bytes, and nearly all
// of that time was the kernel faulting in fresh 4 KB pages (glibc gives the
// pages back when the cells go and faults them in again for the next grid).
// Cells of a grid are made together and live together, so they are carved
// from 2 MB blocks aligned to their size: the block of a cell is its address
// rounded down. Once the cells outgrow one block, further blocks ask for
// huge pages. One empty block is kept for the next grid; the others go back
// to the system as soon as their last cell is deleted.
#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

#include "GridCell.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZK_GRID_CELL_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZK_GRID_CELL_POOL 0
#endif
#endif
#ifndef ZK_GRID_CELL_POOL
#define ZK_GRID_CELL_POOL 1
#endif

#if ZK_GRID_CELL_POOL
namespace {

constexpr size_t kBlockSize = size_t(2) << 20;
constexpr size_t kSlotSize = (sizeof(CGridCell) + alignof(CGridCell) - 1) / alignof(CGridCell) * alignof(CGridCell);

struct Block {
  Block* prev;  // the list of blocks with room
  Block* next;
  void* freeSlots;  // slots given back, chained through their first word
  char* unused;     // the first slot never handed out
  char* end;
  size_t live;
  bool listed;
};

constexpr size_t kFirstSlot = (sizeof(Block) + alignof(CGridCell) - 1) / alignof(CGridCell) * alignof(CGridCell);
static_assert(kSlotSize >= sizeof(void*), "a free slot holds a link");

class CellPool {
 public:
  constexpr CellPool() = default;
  ~CellPool() {
    // The library is being unloaded or the process ends: the kept empty
    // block goes back, and so does every block emptied from now on (grids
    // destroyed later than this pool).
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosing = true;
    if (m_spare) Unmap(m_spare);
    m_spare = nullptr;
  }

  void* Allocate() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Block* block = m_withRoom;
    if (!block) {
      if (m_spare) {
        block = m_spare;
        m_spare = nullptr;
      } else {
        block = NewBlock(m_blocks > 0);
        if (!block) throw std::bad_alloc();
      }
      Link(block);
    }
    void* p;
    if (block->freeSlots) {
      p = block->freeSlots;
      block->freeSlots = *static_cast<void**>(p);
    } else {
      p = block->unused;
      block->unused += kSlotSize;
    }
    block->live++;
    if (!block->freeSlots && size_t(block->end - block->unused) < kSlotSize) Unlink(block);
    return p;
  }

  void Free(void* p) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Block* block = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kBlockSize - 1));
    *static_cast<void**>(p) = block->freeSlots;
    block->freeSlots = p;
    block->live--;
    if (!block->listed) Link(block);
    if (block->live > 0) return;
    Unlink(block);
    if (!m_spare && !m_bClosing) {
      block->freeSlots = nullptr;
      block->unused = reinterpret_cast<char*>(block) + kFirstSlot;
      m_spare = block;
    } else {
      Unmap(block);
    }
  }

 private:
  Block* NewBlock(bool bHuge) {
    // Reserve twice the size and keep the aligned middle.
    void* raw = mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t base = (start + kBlockSize - 1) & ~uintptr_t(kBlockSize - 1);
    if (base > start) munmap(raw, base - start);
    uintptr_t tail = base + kBlockSize;
    if (start + 2 * kBlockSize > tail) munmap(reinterpret_cast<void*>(tail), start + 2 * kBlockSize - tail);
#ifdef MADV_HUGEPAGE
    if (bHuge) madvise(reinterpret_cast<void*>(base), kBlockSize, MADV_HUGEPAGE);
#else
    (void)bHuge;
#endif
    Block* block = reinterpret_cast<Block*>(base);
    block->prev = block->next = nullptr;
    block->freeSlots = nullptr;
    block->unused = reinterpret_cast<char*>(base) + kFirstSlot;
    block->end = reinterpret_cast<char*>(base) + kBlockSize;
    block->live = 0;
    block->listed = false;
    m_blocks++;
    return block;
  }

  void Unmap(Block* block) {
    munmap(block, kBlockSize);
    m_blocks--;
  }

  void Link(Block* block) {
    block->prev = nullptr;
    block->next = m_withRoom;
    if (m_withRoom) m_withRoom->prev = block;
    m_withRoom = block;
    block->listed = true;
  }

  void Unlink(Block* block) {
    if (!block->listed) return;
    if (block->prev) block->prev->next = block->next;
    else m_withRoom = block->next;
    if (block->next) block->next->prev = block->prev;
    block->prev = block->next = nullptr;
    block->listed = false;
  }

  std::mutex m_mutex;
  Block* m_withRoom = nullptr;
  Block* m_spare = nullptr;
  size_t m_blocks = 0;  // mapped, the spare included
  bool m_bClosing = false;
};

// Constant-initialised, so it exists before any grid of any static
// constructor asks for a cell.
CellPool g_pool;

CellPool& Pool() { return g_pool; }

}  // namespace

void* CGridCell::operator new(size_t nSize) {
  if (nSize != sizeof(CGridCell)) return ::operator new(nSize);
  return Pool().Allocate();
}

void CGridCell::operator delete(void* p, size_t nSize) noexcept {
  if (!p) return;
  if (nSize != sizeof(CGridCell)) return ::operator delete(p);
  Pool().Free(p);
}

#else  // under the address sanitizer every cell is its own allocation, so it can be checked

void* CGridCell::operator new(size_t nSize) { return ::operator new(nSize); }
void CGridCell::operator delete(void* p, size_t) noexcept { ::operator delete(p); }

#endif
