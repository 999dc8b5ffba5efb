// Where the code of an interpreter's inputs lives (jitmemory.cpp).
#pragma once

#include <llvm/ExecutionEngine/RuntimeDyld.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace cint_engine {

// One interpreter's memory for its objects: one file seen through a
// writable, an executable and a readable view.
class JitRange {
 public:
  JitRange();
  ~JitRange();
  JitRange(const JitRange&) = delete;
  JitRange& operator=(const JitRange&) = delete;

  // Bytes for one object in the writable view; null when used up.
  char* take(size_t size, size_t align);
  // Unwind tables of objects taken out of the JIT while their code may
  // still run (a global's destructor at the interpreter's end): they stay
  // registered as long as the range is mapped.
  void keepFrames(std::vector<void*>& frames);
  bool contains(const void* p) const {
    return base_ && static_cast<const char*>(p) >= base_ && static_cast<const char*>(p) < base_ + 3 * kSize;
  }
  // The same bytes where they run and where they are read.
  static uint64_t runAt(const void* w) { return (uint64_t)(uintptr_t)w + kSize; }
  static uint64_t readAt(const void* w) { return (uint64_t)(uintptr_t)w + 2 * kSize; }

 private:
  static constexpr size_t kSize = size_t(512) << 20;  // three views within 32-bit reach
  char* base_ = nullptr;
  size_t used_ = 0;
  std::vector<void*> frames_;
  std::mutex lock_;
};

// The memory of one object, from range while it has room. Writable
// sections are also told to rw (a run's text kept compiled is set back to
// their first bytes before it runs again).
std::unique_ptr<llvm::RuntimeDyld::MemoryManager> objectMemory(std::shared_ptr<JitRange> range,
                                                               std::vector<std::pair<char*, size_t>>* rw);

}  // namespace cint_engine
