// Faults and ends of script code, caught on the thread that runs it
// (faults.cpp). No clang here.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <unwind.h>

namespace cint_engine {

// This thread's stack: its lowest usable address (above the guard) and its
// end.
struct StackBounds {
  uintptr_t low = 0, high = 0;
};
const StackBounds& threadStack();

constexpr int kMaxAddrs = 48;

// How script code faulted or ended, and the code addresses it was at.
struct FaultRecord {
  int sig = 0;
  int code = 0;
  char what[96] = {0};  // the error text for a call (exit, abort …)
  uintptr_t addrs[kMaxAddrs] = {0};
  int count = 0;
  bool fromSignal = false;
};

// The thread's last fault, and whether it runs script code (cleared while a
// built-in of the host runs: its faults are the host's).
extern thread_local FaultRecord g_fault;
extern thread_local volatile sig_atomic_t g_inScript;

// Runs compiled script code: true when it returned, false when it faulted
// (g_fault tells how). Exceptions pass through.
bool guardedCall(void (*fn)());

// Keeps the handlers installed across many guarded calls in a row.
struct GuardHold {
  GuardHold();
  ~GuardHold();
  GuardHold(const GuardHold&) = delete;
  GuardHold& operator=(const GuardHold&) = delete;
};

// Adds the frames of an unwind to a FaultRecord (_Unwind_Backtrace).
_Unwind_Reason_Code collectFrame(struct _Unwind_Context* ctx, void* arg);

// The last exception script code threw: the object and where it was thrown.
struct ThrowRecord {
  void* object = nullptr;
  FaultRecord where;
};
extern thread_local ThrowRecord g_lastThrow;
// Where the host last threw through script code (break, stack, faults).
extern thread_local FaultRecord g_hostThrow;

void* currentExceptionObject();
// The text naming a fault.
std::string faultText(const FaultRecord& f);

// What script code calls for the process-ending functions and for throwing.
extern "C" {
[[noreturn]] void cint_script_exit(int c);
[[noreturn]] void cint_script__exit(int c);
[[noreturn]] void cint_script__Exit(int c);
[[noreturn]] void cint_script_quick_exit(int c);
[[noreturn]] void cint_script_abort();
[[noreturn]] void cint_script_terminate();
[[noreturn]] void cint_script_throw(void* obj, std::type_info* type, void (*dest)(void*));
}

}  // namespace cint_engine
