// Faults and ends of script code: signal handlers and process-ending
// functions that jump back to the guarded call.
#include "faults.h"

#include <cxxabi.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace cint_engine {

// Script code is the user's: a bad pointer, a division by zero or a call of
// exit() in it must end the run, not the host. While compiled script code
// runs (not while a built-in of the host runs) the run's thread has handlers
// for the synchronous fault signals that jump back to the innermost guarded
// call; exit, abort and std::terminate are bound, for script code only, to
// functions that do the same. The interpreter is rebuilt afterwards: the
// jump skips whatever the script was in the middle of.
thread_local FaultRecord g_fault;
thread_local volatile sig_atomic_t g_inScript = 0;

// Finding the main thread's reads /proc/self/maps, which grows with
// every module compiled: once per thread.
const StackBounds& threadStack() {
  static thread_local StackBounds b;
  if (!b.high) {
    pthread_attr_t a;
    if (pthread_getattr_np(pthread_self(), &a) != 0) return b;
    void* addr = nullptr;
    size_t size = 0, guard = 0;
    pthread_attr_getstack(&a, &addr, &size);
    pthread_attr_getguardsize(&a, &guard);
    pthread_attr_destroy(&a);
    b.low = (uintptr_t)addr + guard;
    b.high = (uintptr_t)addr + size;
  }
  return b;
}

_Unwind_Reason_Code collectFrame(struct _Unwind_Context* ctx, void* arg) {
  auto* f = static_cast<FaultRecord*>(arg);
  if (f->count >= kMaxAddrs) return _URC_END_OF_STACK;
  int before = 0;
  uintptr_t ip = _Unwind_GetIPInfo(ctx, &before);
  if (ip) f->addrs[f->count++] = before ? ip + 1 : ip;
  return _URC_NO_REASON;
}

namespace {

struct GuardFrame {
  sigjmp_buf env;
  GuardFrame* outer = nullptr;
};

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Script code may run on two threads at once (a run, and the next
// interpreter's prelude being prepared): what a guarded call needs is the
// thread's own. The handlers are the process's: installed while any thread
// runs guarded code.
thread_local GuardFrame* volatile g_guard = nullptr;
thread_local int g_guardDepth = 0;
thread_local stack_t g_hostStack;
thread_local bool g_stackSwapped = false;
struct sigaction g_hostAction[4];
std::mutex g_guardLock;
int g_guardedThreads = 0;

// The thread's stack bounds, for reading frames safely inside the handler.
thread_local uintptr_t g_stackLow = 0, g_stackHigh = 0;

bool onRunThread() { return g_guardDepth > 0; }

bool onStack(uintptr_t p, size_t n) {
  return p >= g_stackLow && p + n <= g_stackHigh && p % alignof(uintptr_t) == 0;
}

// Candidate code addresses of the fault, innermost first: the faulting
// instruction, the word at the stack pointer (the return address when a
// leaf of the C library faulted), then the frame-pointer chain.
void collectFromContext(const ucontext_t* uc, FaultRecord& f) {
  f.count = 0;
#if defined(__x86_64__)
  const greg_t* g = uc->uc_mcontext.gregs;
  uintptr_t ip = (uintptr_t)g[REG_RIP], sp = (uintptr_t)g[REG_RSP], fp = (uintptr_t)g[REG_RBP];
  f.addrs[f.count++] = ip + 1;  // treated like a return address below
  if (onStack(sp, sizeof(uintptr_t))) f.addrs[f.count++] = *reinterpret_cast<uintptr_t*>(sp);
  for (int k = 0; k < 32 && f.count < kMaxAddrs && onStack(fp, 2 * sizeof(uintptr_t)); ++k) {
    uintptr_t next = reinterpret_cast<uintptr_t*>(fp)[0];
    uintptr_t ret = reinterpret_cast<uintptr_t*>(fp)[1];
    if (ret) f.addrs[f.count++] = ret;
    if (next <= fp) break;
    fp = next;
  }
#else
  (void)uc;
#endif
}

// A signal that is not script code's goes where it would go without us: to
// the handler there before ours, called from here, so that ours stays
// installed for a script another thread runs meanwhile. Only the default
// action (which ends the process) takes our handler away.
void passToHost(int sig, siginfo_t* si, void* ctx, int index) {
  const struct sigaction host = g_hostAction[index];
  const bool sent = si && si->si_code <= 0;
  if (host.sa_handler != SIG_DFL && host.sa_handler != SIG_IGN) {
    if (host.sa_flags & SA_SIGINFO)
      host.sa_sigaction(sig, si, ctx);
    else
      host.sa_handler(sig);
    return;
  }
  if (host.sa_handler == SIG_IGN && sent) return;
  // A faulting instruction cannot be ignored: as the system does, the
  // default action.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  if (sent) raise(sig);
  // a faulting instruction faults again under the default action
}

void onFaultSignal(int sig, siginfo_t* si, void* ctx) {
  int index = 0;
  for (int k = 0; k < 4; ++k)
    if (kFaultSignals[k] == sig) index = k;
  if (!g_inScript || !g_guard || !onRunThread()) {
    passToHost(sig, si, ctx, index);
    return;
  }
  g_fault.sig = sig;
  g_fault.code = si ? si->si_code : 0;
  g_fault.what[0] = 0;
  g_fault.fromSignal = true;
  collectFromContext(static_cast<const ucontext_t*>(ctx), g_fault);
  siglongjmp(g_guard->env, 1);
}

void installGuard() {
  const StackBounds& b = threadStack();
  g_stackLow = b.high ? b.low : 0;
  g_stackHigh = b.high;
  // A stack overflow leaves no stack for the handler: give it one.
  static thread_local void* alt = nullptr;
  const size_t altSize = 128 * 1024;
  if (!alt) {
    void* m = ::mmap(nullptr, altSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    alt = m == MAP_FAILED ? nullptr : m;
  }
  g_stackSwapped = false;
  if (alt) {
    stack_t ss{};
    ss.ss_sp = alt;
    ss.ss_size = altSize;
    g_stackSwapped = sigaltstack(&ss, &g_hostStack) == 0;
  }
  std::lock_guard<std::mutex> lock(g_guardLock);
  if (g_guardedThreads++ > 0) return;
  struct sigaction sa{};
  sa.sa_sigaction = onFaultSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  // The host's action is kept before ours is in place: a signal of another
  // thread may reach ours at once and read it.
  for (int k = 0; k < 4; ++k) {
    struct sigaction host {};
    sigaction(kFaultSignals[k], nullptr, &host);
    // Ours left behind by a library that saved and restored it is no host's.
    if ((host.sa_flags & SA_SIGINFO) && host.sa_sigaction == onFaultSignal) {
      std::memset(&host, 0, sizeof host);
      host.sa_handler = SIG_DFL;
      sigemptyset(&host.sa_mask);
    }
    g_hostAction[k] = host;
    sigaction(kFaultSignals[k], &sa, nullptr);
  }
}

void removeGuard() {
  {
    std::lock_guard<std::mutex> lock(g_guardLock);
    if (--g_guardedThreads == 0)
      for (int k = 0; k < 4; ++k) sigaction(kFaultSignals[k], &g_hostAction[k], nullptr);
  }
  if (g_stackSwapped) {
    if (g_hostStack.ss_flags & SS_DISABLE) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    } else {
      sigaltstack(&g_hostStack, nullptr);
    }
  }
  g_stackSwapped = false;
}

// Leaves script code that called one of the process-ending functions.
[[noreturn]] void scriptEnded(const char* what, void (*fallback)(int), int code) {
  if (g_inScript && g_guard && onRunThread()) {
    g_fault = FaultRecord();
    std::snprintf(g_fault.what, sizeof g_fault.what, "%s", what);
    _Unwind_Backtrace(collectFrame, &g_fault);
    siglongjmp(g_guard->env, 2);
  }
  fallback(code);
  std::abort();
}

thread_local char g_endText[96];
const char* endText(const char* fmt, int code) {
  std::snprintf(g_endText, sizeof g_endText, fmt, code);
  return g_endText;
}
void realExit(int c) { std::exit(c); }
void realUnderscoreExit(int c) { ::_exit(c); }
void realQuickExit(int c) { std::quick_exit(c); }
void realAbort(int) { std::abort(); }
void realTerminate(int) { std::terminate(); }

}  // namespace

bool guardedCall(void (*fn)()) {
  GuardFrame frame;
  frame.outer = g_guard;
  const bool top = g_guardDepth == 0;
  const sig_atomic_t wasInScript = g_inScript;
  if (top) installGuard();
  ++g_guardDepth;
  auto leave = [&] {
    g_guard = frame.outer;
    g_inScript = wasInScript;
    if (--g_guardDepth == 0) removeGuard();
  };
  if (sigsetjmp(frame.env, 1) != 0) {
    leave();
    return false;
  }
  g_guard = &frame;
  g_inScript = 1;
  try {
    fn();
  } catch (...) {
    leave();
    throw;
  }
  leave();
  return true;
}

// Keeps the handlers installed across many guarded calls in a row (a
// rebuilt interpreter's at-exit list runs thousands), so that each call
// does not install and remove them again.
GuardHold::GuardHold() {
  if (g_guardDepth++ == 0) installGuard();
}

GuardHold::~GuardHold() {
  if (--g_guardDepth == 0) removeGuard();
}

extern "C" {
void cint_script_exit(int c) { scriptEnded(endText("script called exit(%d)", c), realExit, c); }
void cint_script__exit(int c) { scriptEnded(endText("script called _exit(%d)", c), realUnderscoreExit, c); }
void cint_script__Exit(int c) { scriptEnded(endText("script called _Exit(%d)", c), realUnderscoreExit, c); }
void cint_script_quick_exit(int c) {
  scriptEnded(endText("script called quick_exit(%d)", c), realQuickExit, c);
}
void cint_script_abort() { scriptEnded("script called abort()", realAbort, 0); }
void cint_script_terminate() { scriptEnded("script called std::terminate()", realTerminate, 0); }
}

thread_local ThrowRecord g_lastThrow;
thread_local FaultRecord g_hostThrow;

extern "C" void cint_script_throw(void* obj, std::type_info* type, void (*dest)(void*)) {
  if (onRunThread()) {
    g_lastThrow.object = obj;
    g_lastThrow.where.count = 0;
    _Unwind_Backtrace(collectFrame, &g_lastThrow.where);
  }
  __cxxabiv1::__cxa_throw(obj, type, dest);
}

void* currentExceptionObject() {
  std::exception_ptr ep = std::current_exception();
  void* raw = nullptr;
  static_assert(sizeof(ep) == sizeof(raw), "exception_ptr holds one pointer");
  std::memcpy(&raw, &ep, sizeof raw);
  return raw;
}

std::string faultText(const FaultRecord& f) {
  if (f.what[0]) return f.what;
  switch (f.sig) {
    case SIGSEGV: return "segmentation violation";
    case SIGBUS: return "bus error";
    case SIGILL: return "illegal instruction";
    case SIGFPE:
      switch (f.code) {
        case FPE_INTDIV: return "division by zero";
        case FPE_INTOVF: return "integer overflow";
        case FPE_FLTDIV: return "floating-point division by zero";
        default: return "floating-point exception";
      }
    default: return "signal " + std::to_string(f.sig);
  }
}

}  // namespace cint_engine
