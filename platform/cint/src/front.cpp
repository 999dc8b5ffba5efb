// The interpreter's front, which the suite links. The engine (clang and
// LLVM: loading and relocating them is a good part of a second on a busy
// machine) is loaded beside it on the first call that needs it, so a program
// that never runs a script never pays for it. Calls that only ask about an
// interpreter answer "none" until then.
#include "calls.h"

#include <zkoptional.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

using Engine = CintCalls;

std::atomic<const Engine*> g_engine{nullptr};
std::string g_failure;  // why the engine could not be loaded

const Engine* load() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Never unloaded: LLVM's and the compiled scripts' state live in it.
    static const ZkOptionalLibrary kEngine{"libcint_engine.so", "The script interpreter", "scripts do not run",
                                           reinterpret_cast<const void*>(&load)};
    using Table = const CintCalls* (*)();
    Table table = nullptr;
    const ZkOptionalName names[] = {{"cint_engine_calls", ZkSlot(table)}};
    if (!ZkOpenOptional(kEngine, names, &g_failure)) return;
    const CintCalls* calls = table();
    bool all = calls != nullptr;
#define CINT_HAS(ret, name, ...) all = all && calls->name;
    if (calls) {
      CINT_CALLS(CINT_HAS, CINT_HAS, CINT_HAS)
    }
#undef CINT_HAS
    if (all) g_engine = calls;
    else g_failure = std::string(kEngine.file) + " lacks calls of this version";
  });
  return g_engine;
}

G__ErrMsgCallback g_callback = nullptr;  // kept for telling a failed load

// A program told which file its first run loads first gets its first
// interpreter made beside its start: ZK_CINT_PREPARE="<pid>:<file>", for
// that process alone (its children inherit the variable, not the request).
// The engine is loaded on a thread of its own too.
// A program that ends meanwhile waits for the engine to be loaded and the
// preparation handed over (which the engine then waits for in turn).
std::future<void> g_asking;

__attribute__((constructor)) void prepareWhenAsked() {
  const char* v = std::getenv("ZK_CINT_PREPARE");
  if (!v) return;
  char* end = nullptr;
  const long pid = std::strtol(v, &end, 10);
  if (end == v || *end != ':' || !end[1] || pid != (long)getpid()) return;
  const std::string file = end + 1;
  try {
    std::packaged_task<void()> ask([file] {
      if (const Engine* e = load()) e->G__cint_preparefirst(file.c_str());
    });
    g_asking = ask.get_future();
    std::thread(std::move(ask)).detach();
    std::atexit([] { g_asking.wait(); });
  } catch (const std::system_error&) {
    // No thread to be had: the first run makes its interpreter as usual.
  }
}

const Engine* engine() {
  if (const Engine* e = g_engine.load(std::memory_order_acquire)) return e;
  if (const Engine* e = load()) return e;
  const std::string m = "Error: cannot start the interpreter: " + g_failure + "\n";
  if (g_callback) g_callback(m.c_str());
  else std::fputs(m.c_str(), stderr);
  return nullptr;
}

}  // namespace

// Without an engine a call does nothing and gives a null value, 0 or a
// failure where one is defined.
#define CINT_CALL(ret, name, params, args)                                                     \
  ret name params {                                                                            \
    if (const Engine* e = engine()) return e->name args;                                        \
    return Failed<ret>::value(#name);                                                          \
  }
#define CINT_QUERY(ret, name, params, args, none)                                             \
  ret name params {                                                                            \
    if (const Engine* e = g_engine.load(std::memory_order_acquire)) return e->name args;        \
    return none;                                                                               \
  }

namespace {
template <class T>
struct Failed {
  static T value(const char* name) {
    const std::string n = name;
    if (n == "G__init_cint") return static_cast<T>(G__INIT_CINT_FAILURE);
    if (n == "G__loadfile" || n == "G__unloadfile" || n == "G__delete_ipath" ||
        n == "G__tag_memfunc_setup" || n == "G__get_linked_tagnum")
      return static_cast<T>(-1);
    return T{};
  }
};
template <>
struct Failed<void> {
  static void value(const char*) {}
};
template <>
struct Failed<G__value> {
  static G__value value(const char*) {
    G__value v{};
    v.tagnum = -1;
    v.typenum = -1;
    return v;
  }
};
}  // namespace

void G__set_errmsgcallback(G__ErrMsgCallback callback) {
  g_callback = callback;
  if (const Engine* e = engine()) e->G__set_errmsgcallback(callback);
}

#define CINT_OWN(...)
CINT_CALLS(CINT_CALL, CINT_QUERY, CINT_OWN)
