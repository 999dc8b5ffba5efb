// Memory of the interpreters' compiled code, laid out for unwinding.
#include "jitmemory.h"

#include <llvm/Object/ObjectFile.h>
#include <llvm/Support/Memory.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>

// libgcc's registry of unwind tables.
extern "C" void __register_frame(void*);
extern "C" void __deregister_frame(void*);

// Memory of one JIT object: its code, read-only data and writable data each
// in one block. libgcc finds the unwind table of a return address by taking
// the registered table with the highest start address not above it and
// searching only that one: it assumes the code of one table lies in one
// range that no other table's code interleaves. LLVM's SectionMemoryManager
// maps a large object's code sections wherever the kernel puts them, so a
// later object's code could sit between two parts of an earlier one; an
// exception unwinding through the upper part then found no entry and ended
// the process. One block of code per object, objects one after another,
// keeps the ranges disjoint. The tables are registered here and deregistered
// exactly once, before the memory goes.
//
// The objects of one interpreter are carved from one memory file seen
// through three views: written through one, run through another and read
// through the third, so no page is ever writable and executable at one
// address and no object changes page protections. A protection change per
// object made every input pay for page-table changes that, with a second
// thread in the process (it prepares the next interpreter), interrupt the
// other processors too; and each object took whole pages of its own. Here
// objects are packed one after another and share pages; all goes at once
// with the interpreter. Objects stay within 32-bit reach of each other.
// LeakSanitizer, when present, scans no anonymous or shared mapping: what
// scripts keep in their globals here would look lost. The written part of
// the range is shown to it as one region.
extern "C" void __lsan_register_root_region(const void*, size_t) __attribute__((weak));
extern "C" void __lsan_unregister_root_region(const void*, size_t) __attribute__((weak));

namespace cint_engine {
namespace {

void showToLeakCheck(const char* base, size_t before, size_t after) {
  if (!__lsan_register_root_region || !__lsan_unregister_root_region) return;
  if (before) __lsan_unregister_root_region(base, before);
  if (after) __lsan_register_root_region(base, after);
}

}  // namespace

JitRange::JitRange() {
  int fd = ::memfd_create("cint-jit", MFD_CLOEXEC);
  if (fd < 0) return;
  void* m = MAP_FAILED;
  if (::ftruncate(fd, (off_t)kSize) == 0)
    m = ::mmap(nullptr, 3 * kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m != MAP_FAILED) {
    char* b = static_cast<char*>(m);
    const int prot[3] = {PROT_READ | PROT_WRITE, PROT_READ | PROT_EXEC, PROT_READ};
    bool ok = true;
    for (int v = 0; v < 3 && ok; ++v)
      ok = ::mmap(b + v * kSize, kSize, prot[v], MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
    if (ok) base_ = b;
    else ::munmap(b, 3 * kSize);
  }
  ::close(fd);  // the views keep the file
}

JitRange::~JitRange() {
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) __deregister_frame(*it);
  if (!base_) return;
  showToLeakCheck(base_, used_, 0);
  ::munmap(base_, 3 * kSize);
}

char* JitRange::take(size_t size, size_t align) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!base_) return nullptr;
  size_t at = (used_ + align - 1) / align * align;
  if (at > kSize || size > kSize - at) return nullptr;
  const size_t before = used_;
  used_ = at + size;
  showToLeakCheck(base_, before, used_);
  return base_ + at;
}

void JitRange::keepFrames(std::vector<void*>& frames) {
  std::lock_guard<std::mutex> lock(lock_);
  frames_.insert(frames_.end(), frames.begin(), frames.end());
  frames.clear();
}

namespace {

class ObjectMemory : public llvm::RuntimeDyld::MemoryManager {
 public:
  ObjectMemory(std::shared_ptr<JitRange> range, std::vector<std::pair<char*, size_t>>* rw)
      : range_(std::move(range)), rwSink_(rw) {}
  ~ObjectMemory() override {
    deregisterEHFrames();
    // Memory of the range goes with it.
    if (base_ && !inRange_) ::munmap(base_, size_);
    for (auto& m : extra_) ::munmap(m.first, m.second);
  }

  bool needsToReserveAllocationSpace() override { return true; }

  void reserveAllocationSpace(uintptr_t code, uint32_t codeAlign, uintptr_t ro, uint32_t roAlign,
                              uintptr_t rw, uint32_t rwAlign) override {
    if (base_) return;
    // RuntimeDyld's figures round every section up to the largest alignment,
    // an upper bound of what is asked for; the alignment and a little more
    // is slack.
    auto span = [](uintptr_t n, uint32_t a, size_t unit) {
      return n == 0 ? size_t(0) : ((size_t)n + a + 64 + unit - 1) / unit * unit;
    };
    if (range_) {
      size_t c = span(code, codeAlign, 64), r = span(ro, roAlign, 64), w = span(rw, rwAlign, 64);
      if (c + r + w == 0) return;
      base_ = range_->take(c + r + w, 64);
      inRange_ = base_ != nullptr;
      if (inRange_) {
        size_ = c + r + w;
        code_ = Block{base_, c, 0};
        ro_ = Block{base_ + c, r, 0};
        rw_ = Block{base_ + c + r, w, 0};
        return;
      }
    }
    // Used up: a mapping of its own, protected when finalised, just below
    // the last such one.
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    size_t c = span(code, codeAlign, page), r = span(ro, roAlign, page), w = span(rw, rwAlign, page);
    size_ = c + r + w;
    if (size_ == 0) return;
    static std::atomic<char*> last{nullptr};
    char* below = last;
    void* hint = below && (uintptr_t)below > size_ ? below - size_ : nullptr;
    void* m = ::mmap(hint, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
      size_ = 0;
      return;
    }
    base_ = static_cast<char*>(m);
    last = base_;
    code_ = Block{base_, c, 0};
    ro_ = Block{base_ + c, r, 0};
    rw_ = Block{base_ + c + r, w, 0};
  }

  uint8_t* allocateCodeSection(uintptr_t size, unsigned align, unsigned, llvm::StringRef) override {
    uint8_t* p = code_.take(size, align);
    // In the range a second block follows everything before it, so no
    // other object's code comes between; outside it that would interleave.
    if (!p && inRange_) p = reinterpret_cast<uint8_t*>(range_->take(size ? size : 1, align ? align : 1));
    if (p && inRange_) moved_.push_back(Moved{p, JitRange::runAt(p), (size_t)size, true});
    return p;
  }

  uint8_t* allocateDataSection(uintptr_t size, unsigned align, unsigned, llvm::StringRef,
                               bool readOnly) override {
    uint8_t* p = placeData(size, align, readOnly);
    if (p && !readOnly && rwSink_) rwSink_->push_back({reinterpret_cast<char*>(p), (size_t)size});
    return p;
  }

  uint8_t* placeData(uintptr_t size, unsigned align, bool readOnly) {
    uint8_t* p = (readOnly ? ro_ : rw_).take(size, align);
    // Data has no unwind entries: a block of its own is harmless, but within
    // 32-bit reach of the code (the global offset table is such data).
    if (!p && inRange_) p = reinterpret_cast<uint8_t*>(range_->take(size ? size : 1, align ? align : 1));
    if (!p) {
      const size_t page = (size_t)sysconf(_SC_PAGESIZE);
      size_t n = ((size_t)size + align + page - 1) / page * page;
      void* m = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m == MAP_FAILED) return nullptr;
      extra_.push_back({m, n});
      uintptr_t a = align ? align : 1;
      return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m) + a - 1) / a * a);
    }
    if (readOnly && inRange_) moved_.push_back(Moved{p, JitRange::readAt(p), (size_t)size, false});
    return p;
  }

  // Loaded, not yet relocated: code and read-only data are placed where
  // they will be run and read.
  void notifyObjectLoaded(llvm::RuntimeDyld& dyld, const llvm::object::ObjectFile&) override {
    for (const Moved& m : moved_) dyld.mapSectionAddress(m.written, m.used);
  }

  bool finalizeMemory(std::string* err) override {
    if (finalized_) return false;
    finalized_ = true;
    if (inRange_) {
      for (const Moved& m : moved_)
        if (m.code) llvm::sys::Memory::InvalidateInstructionCache(reinterpret_cast<void*>(m.used), m.size);
      return false;
    }
    if ((code_.size && ::mprotect(code_.at, code_.size, PROT_READ | PROT_EXEC) != 0) ||
        (ro_.size && ::mprotect(ro_.at, ro_.size, PROT_READ) != 0)) {
      if (err) *err = "cannot protect the memory of compiled code";
      return true;
    }
    return false;
  }

  void registerEHFrames(uint8_t* addr, uint64_t loadAddr, size_t size) override {
    // An empty table (a zero length word) is not registered by libgcc. The
    // table is read where its addresses were worked out for.
    if (!addr || size < 4) return;
    void* at = reinterpret_cast<void*>(static_cast<uintptr_t>(loadAddr));
    __register_frame(at);
    frames_.push_back(at);
  }

  void deregisterEHFrames() override {
    // In the range its memory stays: so does its table, with the range.
    if (inRange_ && range_) return range_->keepFrames(frames_);
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) __deregister_frame(*it);
    frames_.clear();
  }

 private:
  struct Block {
    char* at = nullptr;
    size_t size = 0;
    size_t used = 0;
    uint8_t* take(uintptr_t n, unsigned align) {
      if (!at) return nullptr;
      uintptr_t a = align ? align : 1;
      uintptr_t start = (reinterpret_cast<uintptr_t>(at) + used + a - 1) / a * a;
      uintptr_t end = start + (n ? n : 1);
      if (end > reinterpret_cast<uintptr_t>(at) + size) return nullptr;
      used = end - reinterpret_cast<uintptr_t>(at);
      return reinterpret_cast<uint8_t*>(start);
    }
  };
  std::shared_ptr<JitRange> range_;
  std::vector<std::pair<char*, size_t>>* rwSink_ = nullptr;
  bool inRange_ = false;
  char* base_ = nullptr;
  size_t size_ = 0;
  Block code_, ro_, rw_;
  struct Moved {
    void* written;
    uint64_t used;  // where it is run or read
    size_t size;
    bool code;
  };
  std::vector<Moved> moved_;
  std::vector<std::pair<void*, size_t>> extra_;
  std::vector<void*> frames_;
  bool finalized_ = false;
};

}  // namespace

std::unique_ptr<llvm::RuntimeDyld::MemoryManager> objectMemory(std::shared_ptr<JitRange> range,
                                                               std::vector<std::pair<char*, size_t>>* rw) {
  return std::make_unique<ObjectMemory>(std::move(range), rw);
}

}  // namespace cint_engine
