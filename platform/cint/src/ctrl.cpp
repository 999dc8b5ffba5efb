// The interpreter control (CintCtrl.h): a queue served by a thread of the
// control, which hands each statement to a worker process and waits for its
// answer. Stopping a statement ends the worker; the thread then sees its
// pipe close and the next statement starts a new worker.
#include "CintCtrl.h"
#include "worker_wire.h"

#include <dlfcn.h>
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
  mutable std::mutex lock;
  std::condition_variable wake;          // a statement queued, or the end
  mutable std::condition_variable idle;  // a statement ended
  std::deque<std::string> queue;
  std::thread thread;
  bool quit = false;
  bool running = false;
  bool stopping = false;  // the running statement's worker is being ended
  bool stepmode = false;
  std::string result;
  std::string error;
  std::function<void(const std::string&)> hook;
  // The worker (null when none runs); touched under the lock, and by the
  // thread alone while `running`.
  HANDLE process = nullptr;
  HANDLE toWorker = nullptr;
  HANDLE fromWorker = nullptr;

  ~Impl() {
    {
      std::unique_lock<std::mutex> g(lock);
      queue.clear();
      quit = true;
      stopLocked();
      endWorkerLocked();
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  void startThreadLocked() {
    if (!thread.joinable()) thread = std::thread([this] { serve(); });
  }

  // Starts the worker when none runs; false (and `error` set) when it
  // cannot be started.
  bool startWorkerLocked() {
    if (process) return true;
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
    process = p;
    toWorker = inWrite;
    fromWorker = outRead;
    return true;
  }

  void endWorkerLocked() {
    if (!process) return;
    TerminateProcess(process, 1);
    CloseHandle(process);
    CloseHandle(toWorker);
    CloseHandle(fromWorker);
    process = toWorker = fromWorker = nullptr;
  }

  // Ends the running statement's worker; the thread finds its pipe closed.
  void stopLocked() {
    if (!running || !process) return;
    stopping = true;
    TerminateProcess(process, 1);
  }

  void waitIdleLocked(std::unique_lock<std::mutex>& g) {
    idle.wait_for(g, std::chrono::seconds(10), [this] { return !running; });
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
      stopping = false;
      HANDLE to = toWorker, from = fromWorker;
      g.unlock();
      bool answered = false, failed = false;
      std::string value, messages;
      const std::string request = cint_wire::Request(statement);
      DWORD put = 0;
      if (WriteFile(to, request.data(), static_cast<DWORD>(request.size()), &put, nullptr)) {
        unsigned char head[2];
        answered = ReadAll(from, head, sizeof head) && head[0] == static_cast<unsigned char>(cint_wire::kAnswer) &&
                   ReadText(from, value) && ReadText(from, messages);
        failed = answered && head[1] != 0;
      }
      g.lock();
      running = false;
      if (answered && !stopping) {
        result = failed ? std::string() : value;
        error = messages;
      } else {
        result.clear();
        if (stopping) {
          error = kStopped;
        } else {
          DWORD code = 0;
          GetExitCodeProcess(process, &code);
          error = "Error: the interpreter's process ended (exit code " + std::to_string(code) + ")\n";
        }
        endWorkerLocked();
      }
      stopping = false;
      idle.notify_all();
    }
  }
};

CCintCtrl::CCintCtrl() : m_impl(new Impl) {}

CCintCtrl::~CCintCtrl() = default;

bool CCintCtrl::Init() {
  std::lock_guard<std::mutex> g(m_impl->lock);
  m_impl->startThreadLocked();
  // While a statement runs the worker is there already.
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
  std::unique_lock<std::mutex> g(m_impl->lock);
  if (!m_impl->running) return;
  m_impl->stopLocked();
  m_impl->waitIdleLocked(g);
}

void CCintCtrl::Terminate() {
  std::unique_lock<std::mutex> g(m_impl->lock);
  m_impl->queue.clear();
  m_impl->stopLocked();
  m_impl->waitIdleLocked(g);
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
  return !m_impl->running && m_impl->queue.empty();
}

void CCintCtrl::Reset() {
  std::unique_lock<std::mutex> g(m_impl->lock);
  m_impl->queue.clear();
  m_impl->stopLocked();
  m_impl->waitIdleLocked(g);
  if (!m_impl->running) m_impl->endWorkerLocked();
  m_impl->result.clear();
  m_impl->error.clear();
  m_impl->idle.notify_all();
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
  return m_impl->idle.wait_for(g, std::chrono::milliseconds(ms),
                               [this] { return !m_impl->running && m_impl->queue.empty(); });
}

void CCintCtrl::SetQueuedHook(std::function<void(const std::string&)> hook) {
  m_impl->hook = std::move(hook);
}
