// The next interpreter, prepared on a worker thread while the current one
// serves, takes over at the end of a run; the first one made beside the
// program's start; and the calls of G__ci.h that hold, settle or start them.
#include "G__ci.h"
#include "engine.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cint_engine {

// ---- The next interpreter, prepared while the current one serves ----
// A rebuild (a new compiler instance and the prelude parsed again) takes
// 0.4 to 1 s: the run that needed it would wait that long. It is made on a
// worker thread instead and takes over at the end of a run when ready; the
// old one is released on a thread of its own (releaser()).
std::future<Engine*> g_next;
std::future<void> g_released;

// One thread, kept for the process, prepares them all: its allocations stay
// in one malloc arena, which the next preparation reuses once the old
// interpreter is released (freed blocks go back to the arena they came
// from, whichever thread frees them; a new thread each time could take a
// new arena each time, and memory grew with every rebuild).
class Worker {
 public:
  explicit Worker(int nice) : nice_(nice) {}
  template <class F>
  auto post(F f) -> std::future<decltype(f())> {
    auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
    auto done = task->get_future();
    {
      std::lock_guard<std::mutex> lock(lock_);
      queue_.push_back([task] { (*task)(); });
      if (!started_) {
        started_ = true;
        std::thread([this] { loop(); }).detach();
      }
    }
    ready_.notify_one();
    return done;
  }

 private:
  void loop() {
    // Background work: the host's own thread goes first when both want a
    // processor (a Linux nice value is per thread).
    if (nice_) setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), nice_);
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(lock_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job();
    }
  }
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool started_ = false;
  const int nice_;
};

Worker& worker() {
  static Worker* w = [] {
    // At exit the statics a job uses (the parser's keyword sets, say) are
    // destroyed while the job may still run: exit waits for the job in hand.
    // Registered after the first load made them, so it runs before their end.
    std::atexit(G__cint_settle);
    return new Worker(10);  // never destroyed: its thread runs to the end
  }();
  return *w;
}

// Releasing an old interpreter takes locks the serving one needs too (the
// unwinder's frame list, the heap's arenas): at a lowered priority the
// thread was often preempted holding one, and a run waited for it.
Worker& releaser() {
  static Worker* w = new Worker(0);
  return *w;
}

// G__cint_holdpreparation: a preparation waits here while held.
std::mutex g_holdLock;
std::condition_variable g_holdLifted;
bool g_held = false;

void holdPreparation(bool hold) {
  {
    std::lock_guard<std::mutex> lock(g_holdLock);
    g_held = hold;
  }
  g_holdLifted.notify_all();
}

// held: where the messages of a prelude never loaded before go, to be given
// at its first load; none: they were given when it was first loaded.
Engine* prepareEngine(std::string path, std::string text, int serial,
                      std::vector<std::string>* held = nullptr) {
  {
    std::unique_lock<std::mutex> lock(g_holdLock);
    g_holdLifted.wait(lock, [] { return !g_held; });
  }
  auto* e = new Engine;
  t_engine = e;
  e->prepared = true;
  e->serial = serial;
  e->quiet = !held;
  std::vector<std::string>* const wasDeferred = t_deferred;
  if (held) t_deferred = held;
  struct Restore {
    std::vector<std::string>* was;
    ~Restore() { t_deferred = was; }
  } restore{wasDeferred};
  bool ok = e->create();
  // A prelude that no longer loads (an included file gone, say) fails the
  // preparation: the serving one keeps it.
  if (ok && !path.empty()) {
    e->setStackLimit();
    ok = e->loadFirst(path, text) == G__LOADFILE_SUCCESS && e->prelude.valid;
    if (ok) e->defineRegistered();
  }
  e->quiet = false;
  e->prepared = false;
  e->runObjects.clear();
  e->lastErrorLine = 0;
  t_engine = nullptr;
  if (!ok) {
    delete e;
    return nullptr;
  }
  return e;
}

// After a failed preparation the next try waits for as much growth again,
// while the same interpreter serves (a rebuilt or replaced one starts from a
// base of its own, often far below).
long g_retryAboveRss = 0;
int g_retryServing = 0;
int g_preparedFrom = 0;  // the serving one when the preparation started

void startPreparing(const Engine& from) {
  if (g_next.valid()) return;
  if (!from.retired && from.serial == g_retryServing && rssKB() < g_retryAboveRss) return;
  Trace t("preparing", from.prelude.path);
  g_retryAboveRss = 0;
  std::string path, text;
  if (from.prelude.valid) {
    path = from.prelude.path;
    text = from.prelude.text;
  }
  ++Engine::interpreters;
  const int serial = ++Engine::serials;
  g_preparedFrom = from.serial;
  g_next = worker().post([path, text, serial] { return prepareEngine(path, text, serial); });
}

// Lets the prepared interpreter take over (waiting for it when asked to);
// false when there is none or its preparation failed.
bool takeNext(bool wait) {
  if (!g_next.valid()) return false;
  if (!wait && g_next.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  Engine* next = g_next.get();
  if (!next) {
    Trace t("preparation failed", std::string());
    g_retryAboveRss = rssKB() + Engine::boundKB;
    g_retryServing = g_preparedFrom;
    return false;
  }
  Engine* old = g_serving;
  if (g_released.valid()) g_released.wait();
  // Its script code ran on this thread: what it left for its end runs here
  // too, not beside the next one's runs.
  old->runAtExits();
  g_serving = next;
  next->baseRss = 0;
  // No malloc_trim: with the heap of a used interpreter it held the main
  // arena's lock for half a second, stalling the run meanwhile; what the
  // old one freed is reused by the new one, so memory stays flat.
  g_released = releaser().post([old, next] {
    Trace t("release", std::string());
    delete old;
    next->markBase();
  });
  return true;
}

// The first interpreter, made beside the program's start (G__cint_preparefirst)
// on a thread of ordinary priority: the program waits for it at its first run.
// Asked for from another thread than the one it serves: its future is
// handed over under a lock.
std::future<Engine*> g_first;
std::mutex g_firstLock;
bool g_firstClosed = false;  // asked once, or an interpreter was wanted first

void endInterpretersAtExit();

// Whichever way the serving interpreter came (prepared or made here), the
// process's exit ends the interpreters once.
void endInterpretersAtExitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(endInterpretersAtExit); });
}

Worker& starter() {
  static Worker* w = [] {
    std::atexit(G__cint_settle);  // as worker(): exit waits for the job in hand
    return new Worker(0);  // never destroyed: its thread runs to the end
  }();
  return *w;
}

void prepareFirst(const char* filename) {
  if (!filename) return;
  std::lock_guard<std::mutex> lock(g_firstLock);
  if (g_firstClosed) return;
  g_firstClosed = true;
  const std::string path = Engine::absolute(filename);
  std::string text;
  if (!Engine::readFile(path, text)) return;
  ++Engine::interpreters;
  const int serial = ++Engine::serials;
  g_first = starter().post([path, text, serial] {
    std::vector<std::string> said;
    Engine* e = prepareEngine(path, text, serial, &said);
    if (e) e->firstMessages = std::move(said);
    return e;
  });
}

Engine* takeFirst() {
  std::future<Engine*> first;
  {
    std::lock_guard<std::mutex> lock(g_firstLock);
    g_firstClosed = true;
    first = std::move(g_first);
  }
  if (!first.valid()) return nullptr;
  Engine* e = first.get();
  if (!e) {
    // Failed: the first run loads the file itself (and says why); the
    // interpreter it makes is counted as one more.
    Trace t("preparation failed", std::string());
    return nullptr;
  }
  countPath(G__CINT_FIRST_PREPARED);
  e->initialised = true;
  endInterpretersAtExitOnce();
  e->markBase();
  return e;
}

// The serving interpreter, replaced first when it may not run anything more.
Engine& serving() {
  Engine& e = engine();
  if (&e != g_serving || !e.retired || !e.frames.empty()) return e;
  takeNext(true);
  Engine& now = *g_serving;
  if (now.retired) {
    // No prepared one: rebuilt here, as before there was a worker.
    now.retired = false;
    now.rebuild(true);
  }
  return now;
}

// The process ends: the interpreters' globals are destroyed as a program's
// are (their code stays: it may still be referenced).
void endInterpretersAtExit() {
  G__cint_settle();
  if (g_next.valid())
    if (Engine* next = g_next.get()) next->runAtExits();
  if (g_serving) g_serving->runAtExits();
}

}  // namespace cint_engine

using namespace cint_engine;

void G__cint_holdpreparation(int hold) { holdPreparation(hold != 0); }

void G__cint_settle() {
  holdPreparation(false);  // a held one would never be ready
  {
    std::unique_lock<std::mutex> lock(g_firstLock);
    if (g_first.valid()) {
      // Not taken: the process ends before its first run.
      std::future<Engine*> first = std::move(g_first);
      lock.unlock();
      first.wait();
    }
  }
  if (g_next.valid()) g_next.wait();
  if (g_released.valid()) g_released.wait();
}

void G__cint_preparefirst(const char* filename) { prepareFirst(filename); }
