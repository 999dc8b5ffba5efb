#pragma once
// Depth of nested reads (scripts inside called-script records, variable
// lists inside variables), so hostile archives cannot exhaust the stack.
namespace zkscript {

class NestingGuard {
 public:
  NestingGuard() { ++Depth(); }
  ~NestingGuard() { --Depth(); }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool ok() const { return Depth() <= kLimit; }

  static const int kLimit = 16;

 private:
  static int& Depth() {
    static thread_local int depth = 0;
    return depth;
  }
};

}  // namespace zkscript
