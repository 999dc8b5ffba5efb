// The interpreter control (CintCtrl.h): a queue served by a thread of the
// control, which hands each statement to a worker process and waits for its
// answer. Stopping a statement ends the worker; the thread then sees its
// pipe close and the next statement starts a new worker.
#include "CintCtrl.h"
#include "worker_wire.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>
#include <windows.h>
#include <winproc.h>
#include <zkwin.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char kStopped[] = "Error: Break: the statement was stopped\n";

// The worker program beside this library.
std::string WorkerPath() {
  Dl_info info;
  std::string dir;
  if (dladdr(reinterpret_cast<void*>(&WorkerPath), &info) && info.dli_fname) {
    dir = info.dli_fname;
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  }
  return dir + "cint_worker";
}

bool ReadAll(HANDLE h, void* buf, DWORD n) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    DWORD got = 0;
    if (!ReadFile(h, p, n, &got, nullptr) || got == 0) return false;
    p += got;
    n -= got;
  }
  return true;
}

bool ReadText(HANDLE h, std::string& text) {
  unsigned char len[4];
  if (!ReadAll(h, len, sizeof len)) return false;
  const uint32_t n = cint_wire::GetLength(len);
  if (n > cint_wire::kMaxText) return false;
  text.assign(n, '\0');
  return n == 0 || ReadAll(h, &text[0], n);
}

}  // namespace

struct CCintCtrl::Impl {
  // The worker's process and pipe ends.
  struct Worker {
    HANDLE process = nullptr;
    HANDLE to = nullptr;
    HANDLE from = nullptr;
  };

  mutable std::mutex lock;
  std::condition_variable wake;          // a statement queued, or the end
  mutable std::condition_variable idle;  // a statement ended or was given up
  std::deque<std::string> queue;
  std::thread thread;
  bool quit = false;
  bool running = false;    // the thread has handed a statement to the worker
  bool abandoned = false;  // ... and that statement's worker has been killed
  bool stepmode = false;
  std::string result;
  std::string error;
  std::function<void(const std::string&)> hook;
  // Touched under the lock; while `running` only the thread closes it.
  Worker worker;

  ~Impl() {
    Worker idleWorker;
    {
      std::lock_guard<std::mutex> g(lock);
      queue.clear();
      quit = true;
      stopLocked();
      if (!running) idleWorker = takeWorkerLocked();
    }
    wake.notify_all();
    endWorker(idleWorker);
    if (thread.joinable()) thread.join();
  }

  bool idleLocked() const { return (!running || abandoned) && queue.empty(); }

  void startThreadLocked() {
    if (!thread.joinable()) thread = std::thread([this] { serve(); });
  }

  // Starts the worker when none runs; false (and `error` set) when it
  // cannot be started.
  bool startWorkerLocked() {
    if (worker.process) return true;
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!CreatePipe(&inRead, &inWrite, nullptr, 0)) {
      error = "Error: cannot start the interpreter's process: no pipe\n";
      return false;
    }
    if (!CreatePipe(&outRead, &outWrite, nullptr, 0)) {
      CloseHandle(inRead);
      CloseHandle(inWrite);
      error = "Error: cannot start the interpreter's process: no pipe\n";
      return false;
    }
    ZkSpawnOptions options;
    options.input = inRead;
    options.output = outWrite;
    // A group of its own: ending it ends what the script started too.
    options.newGroup = true;
    const std::string path = WorkerPath();
    HANDLE p = ZkSpawn({path, std::to_string(static_cast<long>(getpid()))}, options);
    // Only the worker keeps its ends: its output closes when it ends.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (!p) {
      CloseHandle(inWrite);
      CloseHandle(outRead);
      error = "Error: cannot start the interpreter's process " + path + "\n";
      return false;
    }
    worker.process = p;
    worker.to = inWrite;
    worker.from = outRead;
    return true;
  }

  Worker takeWorkerLocked() {
    Worker w = worker;
    worker = Worker();
    return w;
  }

  // Ends and closes a worker taken out of the control; waits for its end.
  static void endWorker(const Worker& w) {
    if (!w.process) return;
    TerminateProcess(w.process, 1);
    CloseHandle(w.process);
    CloseHandle(w.to);
    CloseHandle(w.from);
  }

  // Kills the running statement's worker and gives the statement up at
  // once: the control is idle when this returns, and the thread closes the
  // worker when its pipe ends. Killed directly (the signal, not the
  // platform's wait for the end): a process with a large address space
  // takes a while to be torn down, which the caller need not wait for.
  void stopLocked() {
    if (!running || abandoned || !worker.process) return;
    abandoned = true;
    result.clear();
    error = kStopped;
    const pid_t pid = static_cast<pid_t>(GetProcessId(worker.process));
    // The worker leads a process group of its own.
    if (pid > 0 && kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
    idle.notify_all();
  }

  void serve() {
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
      wake.wait(g, [this] { return quit || !queue.empty(); });
      if (quit) return;
      const std::string statement = queue.front();
      queue.pop_front();
      if (!startWorkerLocked()) {
        result.clear();
        idle.notify_all();
        continue;
      }
      running = true;
      abandoned = false;
      const Worker w = worker;
      g.unlock();
      bool answered = false, failed = false;
      std::string value, messages;
      const std::string request = cint_wire::Request(statement);
      DWORD put = 0;
      if (WriteFile(w.to, request.data(), static_cast<DWORD>(request.size()), &put, nullptr)) {
        unsigned char head[2];
        answered = ReadAll(w.from, head, sizeof head) && head[0] == static_cast<unsigned char>(cint_wire::kAnswer) &&
                   ReadText(w.from, value) && ReadText(w.from, messages);
        failed = answered && head[1] != 0;
      }
      g.lock();
      if (answered && !abandoned) {
        result = failed ? std::string() : value;
        error = messages;
      } else {
        // Killed, or it ended by itself (a fault the interpreter did not
        // contain): it goes, and the next statement starts a new one.
        const bool stopped = abandoned;
        const Worker gone = takeWorkerLocked();
        g.unlock();
        std::string why;
        if (!stopped) {
          DWORD code = STILL_ACTIVE;
          if (WaitForSingleObject(gone.process, 2000) == WAIT_OBJECT_0) GetExitCodeProcess(gone.process, &code);
          why = code == STILL_ACTIVE ? "Error: the interpreter's process stopped answering\n"
                                     : "Error: the interpreter's process ended (exit code " + std::to_string(code) + ")\n";
        }
        endWorker(gone);
        g.lock();
        if (!stopped) {
          result.clear();
          error = why;
        }
      }
      running = false;
      abandoned = false;
      idle.notify_all();
    }
  }
};

CCintCtrl::CCintCtrl() : m_impl(new Impl) {}

CCintCtrl::~CCintCtrl() = default;

bool CCintCtrl::Init() {
  std::lock_guard<std::mutex> g(m_impl->lock);
  m_impl->startThreadLocked();
  // While a statement runs its worker is there already (or going).
  return m_impl->running || m_impl->startWorkerLocked();
}

void CCintCtrl::Eval(const char* statement) {
  const std::string text = statement ? statement : "";
  if (m_impl->hook) m_impl->hook(text);
  {
    std::lock_guard<std::mutex> g(m_impl->lock);
    if (text.size() > cint_wire::kMaxText) {
      // Refused whole rather than cut: a part of a statement means nothing.
      m_impl->result.clear();
      m_impl->error = "Error: the statement is longer than 64 MB\n";
      return;
    }
    m_impl->queue.push_back(text);
    m_impl->startThreadLocked();
  }
  m_impl->wake.notify_all();
}

void CCintCtrl::Eval(const wchar_t* statement) {
  std::string text;
  if (statement && *statement) {
    const int n = WideCharToMultiByte(CP_ACP, 0, statement, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
      std::vector<char> buf(static_cast<size_t>(n));
      WideCharToMultiByte(CP_ACP, 0, statement, -1, buf.data(), n, nullptr, nullptr);
      text.assign(buf.data());
    }
  }
  Eval(text.c_str());
}

void CCintCtrl::Interrupt() {
  std::lock_guard<std::mutex> g(m_impl->lock);
  m_impl->stopLocked();
}

void CCintCtrl::Terminate() {
  std::lock_guard<std::mutex> g(m_impl->lock);
  m_impl->queue.clear();
  m_impl->stopLocked();
  m_impl->idle.notify_all();
}

void CCintCtrl::Stepmode(bool on) {
  std::lock_guard<std::mutex> g(m_impl->lock);
  m_impl->stepmode = on;
}

bool CCintCtrl::GetStepmode() const {
  std::lock_guard<std::mutex> g(m_impl->lock);
  return m_impl->stepmode;
}

bool CCintCtrl::IsIdle() const {
  std::lock_guard<std::mutex> g(m_impl->lock);
  return m_impl->idleLocked();
}

void CCintCtrl::Reset() {
  Impl::Worker idleWorker;
  {
    std::lock_guard<std::mutex> g(m_impl->lock);
    m_impl->queue.clear();
    m_impl->stopLocked();
    // A stopped worker is closed by the thread; an idle one goes here.
    if (!m_impl->running) idleWorker = m_impl->takeWorkerLocked();
    m_impl->result.clear();
    m_impl->error.clear();
    m_impl->idle.notify_all();
  }
  Impl::endWorker(idleWorker);
}

std::string CCintCtrl::Result() const {
  std::lock_guard<std::mutex> g(m_impl->lock);
  return m_impl->result;
}

std::string CCintCtrl::LastError() const {
  std::lock_guard<std::mutex> g(m_impl->lock);
  return m_impl->error;
}

bool CCintCtrl::Wait(unsigned long ms) const {
  std::unique_lock<std::mutex> g(m_impl->lock);
  return m_impl->idle.wait_for(g, std::chrono::milliseconds(ms), [this] { return m_impl->idleLocked(); });
}

void CCintCtrl::SetQueuedHook(std::function<void(const std::string&)> hook) {
  m_impl->hook = std::move(hook);
}
