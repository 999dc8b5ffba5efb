// The interpreter on clang's incremental interpreter: one interpreter and
// what belongs to it, its members defined in engine.cpp; shared with the
// preparation of the next one while it serves (nextinterp.cpp). Private to
// the engine's sources: clang and LLVM headers are seen only by this folder's
// sources.
#pragma once

#include "G__ci.h"
#include "calls.h"
#include "faults.h"
#include "jitmemory.h"
#include "keptcode.h"
#include "objcache.h"
#include "source.h"

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/ASTContext.h>
#include <clang/AST/Attr.h>
#include <clang/AST/Decl.h>
#include <clang/AST/DeclCXX.h>
#include <clang/AST/GlobalDecl.h>
#include <clang/AST/Mangle.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Sema/Sema.h>
#include <clang/Basic/Diagnostic.h>
#include <clang/Basic/DiagnosticIDs.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Basic/Version.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Serialization/ASTReader.h>
#include <clang/Lex/PreprocessorOptions.h>
#include <clang/Interpreter/Interpreter.h>
#include <clang/Lex/HeaderSearch.h>
#include <clang/Lex/Lexer.h>
#include <clang/Lex/MacroInfo.h>
#include <clang/Lex/PPCallbacks.h>
#include <clang/Lex/Preprocessor.h>
#include <llvm/Demangle/Demangle.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h>
#include <llvm/ExecutionEngine/Orc/RTDyldObjectLinkingLayer.h>
#include <llvm/ExecutionEngine/RuntimeDyld.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/MDBuilder.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SmallVectorMemoryBuffer.h>
#include <llvm/Support/SHA256.h>
#include <llvm/Support/Host.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <llvm/DebugInfo/DWARF/DWARFContext.h>
#include <llvm/Object/ObjectFile.h>

#include <dlfcn.h>
#include <malloc.h>
#include <unwind.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <zkwin.h>
#include <zkcancel.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>


namespace cint_engine {


// Layout shared with the script side's __cint::Arg.
struct HostArg {
  int type;
  long i;
  double d;
};

// why: 0 the break key, else the platform's cancel reason.
struct Cancelled {
  int why = 0;
  std::string file;  // where, when the loop told (else found from the frames)
  int line = 0;
};
// A built-in ended the run with a message (G__cint_failrun).
struct HostFailed {};
struct StackExhausted {};
// Script code faulted inside a built-in's nested run: the caller ends too.
struct ScriptFaulted {};
// Script code faulted here (g_fault tells how).
struct FaultHere {};
struct Unregistered {
  std::string name;
};

// Set a few times a second while script code runs: its loop heads and
// function entries then call the host's poll, which looks for a cancel.
inline volatile int g_pollWord = 0;

// A forked child has none of the parent's threads: the helpers below are
// made afresh there (the parent's are left as they are).
inline std::atomic<int> g_forks{0};
inline int watchForks() {
  static const int once = pthread_atfork(nullptr, nullptr, [] { ++g_forks; });
  return once;
}

// Sets g_pollWord every 20 ms while some script code runs.
class Ticker {
 public:
  static Ticker& get() {
    // Never destroyed: its thread runs to the end.
    static Ticker* t = nullptr;
    static int forks = -1;
    watchForks();
    if (!t || forks != g_forks) {
      t = new Ticker;
      forks = g_forks;
    }
    return *t;
  }
  void enter() {
    std::lock_guard<std::mutex> lock(m_);
    if (active_++ == 0) cv_.notify_one();
  }
  void leave() {
    std::lock_guard<std::mutex> lock(m_);
    --active_;
  }

 private:
  Ticker() { std::thread([this] { loop(); }).detach(); }
  void loop() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return active_ > 0; });
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      g_pollWord = 1;
      lock.lock();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  int active_ = 0;
};

struct Ticking {
  Ticking() { Ticker::get().enter(); }
  ~Ticking() { Ticker::get().leave(); }
  Ticking(const Ticking&) = delete;
  Ticking& operator=(const Ticking&) = delete;
};

// Clang parses, checks and generates code recursively: a deeply nested text
// would overflow an ordinary thread's stack. Compiling runs on a companion
// thread of the caller's with a large stack (reserved, committed only as
// used); the caller waits. One companion per calling thread, kept.
constexpr size_t kCompileStack = 256u << 20;
inline thread_local bool t_onBigStack = false;

// Which ways the work went (G__cint_pathcount).
inline std::atomic<long> g_paths[8];
inline void countPath(int which) { g_paths[which].fetch_add(1, std::memory_order_relaxed); }

class BigStack {
 public:
  // Runs fn there; false when no such thread could be made (fn then ran here).
  bool run(const std::function<void()>& fn) {
    if (!started_ && !start()) {
      fn();
      return false;
    }
    std::unique_lock<std::mutex> lock(m_);
    job_ = &fn;
    done_ = false;
    cv_.notify_all();
    cv_.wait(lock, [this] { return done_; });
    return true;
  }

 private:
  bool start() {
    pthread_attr_t a;
    if (pthread_attr_init(&a) != 0) return false;
    pthread_attr_setstacksize(&a, kCompileStack);
    pthread_attr_setdetachstate(&a, PTHREAD_CREATE_DETACHED);
    pthread_t th;
    started_ = pthread_create(&th, &a, &BigStack::main, this) == 0;
    pthread_attr_destroy(&a);
    return started_;
  }
  static void* main(void* self) {
    t_onBigStack = true;
    static_cast<BigStack*>(self)->loop();
    return nullptr;
  }
  void loop() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return job_ != nullptr; });
      const std::function<void()>* job = job_;
      lock.unlock();
      (*job)();
      lock.lock();
      job_ = nullptr;
      done_ = true;
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  const std::function<void()>* job_ = nullptr;
  bool done_ = false;
  bool started_ = false;
};

// What compiling a text needs of a thread's stack, from how deep it goes
// where the compiler recurses (source.h): a base, and per level well above
// what the deepest text the bounds let through takes of kCompileStack.
constexpr size_t kInlineBase = 2u << 20;
constexpr size_t kInlinePerLevel = 16u << 10;
inline size_t stackNeedFor(long deepest) { return kInlineBase + (size_t)std::max(deepest, 0L) * kInlinePerLevel; }


// Bytes of this thread's stack below the caller.
inline size_t stackLeft() {
  const uintptr_t low = threadStack().low;
  const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
  return low && here > low ? here - low : 0;
}

// Messages made while compiling on the companion go out on the caller's
// thread, in order, once it is done.
inline thread_local std::vector<std::string>* t_deferred = nullptr;

struct Slot {
  std::string key, name;
  G__InterfaceMethod fn = nullptr;
  int hash = 0;
  char ret = 'i';
  bool active = false;
};

struct Frame {
  std::string ns;
  std::string pendingUnit;  // scope of a called script whose files were loaded
  G__value value{};
};

// Trivially copyable prelude global: its bytes right after the prelude ran.
struct Snapshot {
  void* addr;
  std::vector<char> bytes;
};

// A global of the prelude at global scope whose type the host may write.
struct PreludeGlobal {
  void* addr = nullptr;
  char type = 0;  // 'i' int, 'l' long, 'd' double
};

struct Prelude {
  bool valid = false;
  std::string path;
  std::string text;
  std::vector<Snapshot> snaps;
  void (*reset)() = nullptr;
  // Addresses stay while this prelude is reused; a rebuild or another
  // prelude replaces the whole record.
  std::map<std::string, PreludeGlobal, std::less<>> globals;
};

// Read at the end of every run: plain reads, no stdio.
inline long rssKB() {
  static const long pageKB = sysconf(_SC_PAGESIZE) / 1024;
  int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[128];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  char* p = buf;
  std::strtol(p, &p, 10);  // total size
  return std::strtol(p, nullptr, 10) * pageKB;
}

// Free space the heap holds (KB): what freed blocks left, reused before
// new pages are taken.
inline long heapFreeKB() { return (long)(mallinfo2().fordblks / 1024); }

inline bool fileExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

inline std::string dirOf(const std::string& p) {
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? std::string() : p.substr(0, s);
}

// Timings of inputs on stderr when ZK_CINT_TRACE is set.
class Trace {
 public:
  Trace(const char* what, const std::string& code) : on_(std::getenv("ZK_CINT_TRACE") != nullptr) {
    if (!on_) return;
    what_ = what;
    head_ = code.substr(0, 50);
    for (char& c : head_)
      if (c == '\n') c = ' ';
    t0_ = last_ = now();
  }
  void mark(const char* step) {
    if (!on_) return;
    double t = now();
    steps_ += std::string(" ") + step + "=" + std::to_string(t - last_).substr(0, 6);
    last_ = t;
  }
  ~Trace() {
    if (on_)
      std::fprintf(stderr, "[cint] %s %.2f ms:%s | %s\n", what_, now() - t0_, steps_.c_str(),
                   head_.c_str());
  }

 private:
  static double now() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  bool on_;
  const char* what_ = "";
  std::string head_, steps_;
  double t0_ = 0, last_ = 0;
};

// What script code left to be done when its interpreter goes: the
// destructors of its globals and what it gave atexit, run then in reverse
// order, as a program's are at exit, while its code is still there. The
// script's __dso_handle is the address of its interpreter's list.
struct AtExit {
  void (*fn)(void*) = nullptr;  // with arg (__cxa_atexit)
  void* arg = nullptr;
  void (*plain)() = nullptr;  // atexit
};

extern "C" {
int cint_script_cxa_atexit(void (*fn)(void*), void* arg, void* dso);
int cint_script_atexit(void (*fn)());
}

inline std::string ansi(const std::string& utf8) {
  for (char c : utf8)
    if ((unsigned char)c >= 0x80) return ZkToAnsi(ZkFromUtf8(utf8));
  return utf8;
}

class Engine;

// What a run's own code did to the preprocessor, undone when the run ends.
// Its declarations live in the run's namespace and go with it; the macros
// its files defined (include guards among them) and the "#pragma once"
// marks of the files it read must go too, or the next run including the
// same header skips it and finds none of its declarations.
class RunPreprocessing : public clang::PPCallbacks {
 public:
  RunPreprocessing(clang::Preprocessor& pp, const bool& on) : pp_(pp), on_(on) {}

  void MacroDefined(const clang::Token& name, const clang::MacroDirective* md) override {
    if (!on_) return;
    const clang::MacroDirective* prev = md ? md->getPrevious() : nullptr;
    // An undone definition still leads back to the one it undid.
    note(name, prev && prev->isDefined() ? prev->getMacroInfo() : nullptr);
  }
  void MacroUndefined(const clang::Token& name, const clang::MacroDefinition& md,
                      const clang::MacroDirective*) override {
    if (on_) note(name, md.getMacroInfo());
  }
  void FileChanged(clang::SourceLocation at, FileChangeReason why, clang::SrcMgr::CharacteristicKind,
                   clang::FileID) override {
    if (!on_ || why != EnterFile) return;
    const clang::SourceManager& sm = pp_.getSourceManager();
    if (const clang::FileEntry* f = sm.getFileEntryForID(sm.getFileID(at))) files_.insert(f);
  }

  // What the run's code so far left behind: kept with a text's compiled
  // code, and done again when that code runs in a later run.
  struct Effect {
    std::vector<std::pair<clang::IdentifierInfo*, clang::MacroInfo*>> macros;  // null: undefined
    std::vector<const clang::FileEntry*> once;
  };
  Effect effect() const {
    Effect e;
    for (const auto& entry : before_) e.macros.push_back({entry.first, pp_.getMacroInfo(entry.first)});
    for (const clang::FileEntry* f : files_)
      if (pp_.getHeaderSearchInfo().getFileInfo(f).isPragmaOnce) e.once.push_back(f);
    return e;
  }
  void apply(const Effect& e) {
    for (const auto& [name, after] : e.macros) {
      clang::MacroInfo* now = pp_.getMacroInfo(name);
      before_.emplace(name, now);
      if (now == after) continue;
      if (after)
        pp_.appendDefMacroDirective(name, after, after->getDefinitionLoc());
      else
        undefine(name, now);
    }
    for (const clang::FileEntry* f : e.once) {
      files_.insert(f);
      pp_.getHeaderSearchInfo().getFileInfo(f).isPragmaOnce = true;
    }
  }

  // Each macro the run touched gets back the definition it had before.
  void undo() {
    for (const auto& [name, before] : before_) {
      clang::MacroInfo* now = pp_.getMacroInfo(name);
      if (now == before) continue;
      if (before)
        pp_.appendDefMacroDirective(name, before, before->getDefinitionLoc());
      else
        undefine(name, now);
    }
    for (const clang::FileEntry* f : files_) pp_.getHeaderSearchInfo().getFileInfo(f).isPragmaOnce = false;
    before_.clear();
    files_.clear();
  }

 private:
  void undefine(clang::IdentifierInfo* name, clang::MacroInfo* now) {
    if (now && now->getDefinitionLoc().isValid())
      pp_.appendMacroDirective(
          name, new (pp_.getPreprocessorAllocator()) clang::UndefMacroDirective(now->getDefinitionLoc()));
  }
  void note(const clang::Token& name, const clang::MacroInfo* before) {
    if (clang::IdentifierInfo* id = name.getIdentifierInfo())
      before_.emplace(id, const_cast<clang::MacroInfo*>(before));
  }
  clang::Preprocessor& pp_;
  const bool& on_;
  std::map<clang::IdentifierInfo*, clang::MacroInfo*> before_;  // first touch only
  std::set<const clang::FileEntry*> files_;
};
Engine& engine();
// The interpreter whose code this thread runs when not the serving one.
inline thread_local Engine* t_engine = nullptr;

class DiagSink : public clang::DiagnosticConsumer {
 public:
  void HandleDiagnostic(clang::DiagnosticsEngine::Level level,
                        const clang::Diagnostic& info) override;
  int firstErrorLine = -1;
  int errors = 0;
  int warnings = 0;
};

// One interpreter and what belongs to it; the static members are the
// process's (the host's settings, the run, the built-ins' slots). The next
// interpreter is prepared on a worker thread while this one serves, so
// script code and the code generator may be busy on two threads at once:
// what both touch is guarded by sharedLock.
class Engine {
 public:
  inline static bool initialised = false;
  std::unique_ptr<clang::Interpreter> interp;
  DiagSink diag;
  inline static G__ErrMsgCallback callback = nullptr;
  inline static long run = 1;
  inline static long units = 0;
  long counter = 0;
  inline static std::vector<std::string> loaded;  // files of this run
  std::vector<Frame> frames;
  int lastErrorLine = 0;
  bool cancel = false;
  // Set by a built-in that ends the run; kept until the top-level text ends.
  std::string hostFailure;
  inline static int stepmode = 0;
  bool dirty = false;  // rebuild at the next scratch
  // Resident memory when it took over (0: not known yet, the one it
  // replaced still being released).
  std::atomic<long> baseRss{0};
  std::atomic<long> baseFree{0};  // heapFreeKB() then
  inline static std::atomic<long> boundKB{16L * 1024};
  inline static std::atomic<int> interpreters{0};
  inline static std::atomic<int> serials{0};
  int serial = 0;  // 1 for the first interpreter of the process, then 2 …
  // Script code of this interpreter checks its stack against this: the
  // limit of the thread it runs on.
  char* volatile stackLimit = nullptr;
  Prelude prelude;
  std::set<std::string> hoisted;  // system includes parsed at global scope
  // Parsing into a run's namespace: what its preprocessing does is undone
  // when the run ends. Global inputs (prelude, system headers, built-ins)
  // stay.
  bool inRunCode = false;
  RunPreprocessing* runPreprocessing = nullptr;  // owned by the preprocessor
  struct RunCode {
    bool& on;
    bool was;
    RunCode(bool& o, bool now) : on(o), was(o) { on = now; }
    ~RunCode() { on = was; }
  };

  // A run's text kept compiled. The parameter frame and the point prompts
  // run one script again and again with other values; the first text of a
  // run into whose namespace nothing else went (only the prelude loaded) is
  // kept under its text, and a later run of the same text runs that code
  // again: its writable data set back to the bytes it had before it first
  // ran, so nothing of an earlier run is seen. The rest of such a run uses
  // the namespace the code was compiled in. The code was compiled against
  // the global declarations: a rebuilt interpreter keeps none, and a system
  // header or built-in declared since makes the text compile again.
  struct RunObject;
  // An input's code kept by an earlier process, found by what it follows
  // from: its key, and when found the object and the functions it defines.
  struct KeptByText {
    std::string key;
    llvm::SmallVector<char, 0> object;
    std::vector<std::string> defines;
    bool found = false;
  };

  struct KeptText {
    std::string ns;
    std::vector<std::pair<char*, std::vector<char>>> data;  // writable sections, first bytes
    std::vector<void (*)()> inits;
    std::vector<std::string> heldNames;     // its held values' globals (linker names)
    // Globals that live until the interpreter goes (they registered their
    // destructors) need storage of each run's own: such a text has a copy
    // of its object linked in every run, in place of the last run's copy
    // (whose code and data stay for those destructors).
    bool relink = false;
    std::vector<std::string> initNames;
    std::string objectBytes;
    llvm::orc::ResourceTrackerSP tracker;
    std::vector<std::pair<void*, char>> heldAt;
    const std::vector<cint_src::HeldValue>* held = nullptr;  // this run's values, while compiled
    std::shared_ptr<RunObject> object;  // its line tables
    RunPreprocessing::Effect preprocessing;  // macros and once-only files its text left
    int level = 0;
    size_t hoistedCount = 0, definedCount = 0;
    unsigned long used = 0;
    bool complete = false;
    void takeFirstBytes(const std::vector<std::pair<char*, size_t>>& rw,
                        const std::vector<std::shared_ptr<RunObject>>& objects, int lvl) {
      for (const auto& [at, size] : rw) data.push_back({at, std::vector<char>(at, at + size)});
      for (const std::shared_ptr<RunObject>& o : objects)
        if (o->added) object = o;
      level = lvl;
    }
    void writeHeld(const std::vector<cint_src::HeldValue>& values) const {
      for (size_t i = 0; i < heldAt.size() && i < values.size(); ++i) {
        const cint_src::HeldValue& v = values[i];
        void* at = heldAt[i].first;
        switch (heldAt[i].second) {
          case 'i': { const int x = (int)v.i; std::memcpy(at, &x, sizeof x); break; }
          case 'l': { const long x = v.i; std::memcpy(at, &x, sizeof x); break; }
          case 'b': { const bool x = v.i != 0; std::memcpy(at, &x, sizeof x); break; }
          case 'f': { const float x = (float)v.d; std::memcpy(at, &x, sizeof x); break; }
          default: { const double x = v.d; std::memcpy(at, &x, sizeof x); break; }
        }
      }
    }
    bool holds(const void* p) const {
      for (const auto& d : data)
        if (static_cast<const char*>(p) >= d.first && static_cast<const char*>(p) < d.first + d.second.size())
          return true;
      return false;
    }
  };
  static constexpr size_t kMaxKeptTexts = 32;
  static constexpr size_t kMaxKeptText = size_t(1) << 20;  // bytes of one text kept
  std::map<std::string, KeptText> keptTexts;
  unsigned long keptClock = 0;
  std::string reusedNs;     // this run's namespace when its text was kept code
  bool nsTouched = false;   // something was parsed into this run's namespace
  // Files the scripts' texts included, as they were when clang read them:
  // clang reads a file once per interpreter, so a changed one makes the
  // interpreter be rebuilt before the next run.
  struct FileStamp {
    off_t size = -1;
    ino_t inode = 0;
    long mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp& o) const {
      return size == o.size && inode == o.inode && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
    }
  };
  static FileStamp stampOf(const std::string& path);
  std::map<std::string, FileStamp> includedFiles;

  unsigned sourceMark() const { return interp->getCompilerInstance()->getSourceManager().local_sloc_entry_size(); }

  // Notes the files of the scripts' own an input entered since mark.
  void noteIncludes(unsigned mark);

  // One gone is no reason: a new interpreter could not read it either.
  bool includesChanged() const;

  // Writable sections placed for the object being linked, and those of the
  // object last added.
  std::vector<std::pair<char*, size_t>> rwPlaced, addedRw;
  // Built-ins: slots live for the process (their index is compiled into the
  // script-side definitions); which are defined depends on the interpreter.
  inline static std::mutex sharedLock;  // slots and include paths
  inline static std::vector<Slot> slots;
  inline static std::map<std::string, std::string> registeredDefs;  // by slot key
  std::set<std::string> defined;
  std::string pendingDefs;
  std::vector<std::string> pendingKeys;
  inline static std::vector<std::string> tags;
  inline static int openTag = -1;
  inline static std::vector<std::string> ipaths;
  inline static std::vector<std::unique_ptr<char[]>> ipathText;
  inline static std::vector<G__includepath> ipathNodes;
  std::string jitErrors;
  std::set<std::string> jitDefined;  // functions defined by added modules
  bool quiet = false;                // compiling code of our own that may fail
  // What loading the prelude said while the first interpreter was prepared
  // beside the program's start: given at the prelude's first load.
  std::vector<std::string> firstMessages;
  // Objects of the inputs compiled while this is set are kept (objcache);
  // the folder is found at each start ("" keeps nothing).
  bool keepCompiled = false;
  std::string cacheDir;
  // Every input this interpreter parsed, hashed in order, and the
  // precompiled headers it started from: what, beside the engine, the
  // code of its next input follows from.
  std::string inputs, headersId;
  bool noCodeKept = false;  // kept start-up code failed: compile it
  bool keptFailed = false;  // set by executeKept
  bool prepared = false;             // made on the worker (counted when asked for)
  bool retired = false;              // to be replaced before it runs anything more
  bool faulted = false;              // script code faulted in this run
  // Registered by this interpreter's code; the list's address is that
  // code's __dso_handle. Live lists are known, so that a handle script code
  // passes itself is never taken for one.
  std::vector<AtExit> atExits;
  bool exiting = false;  // running them
  inline static std::mutex exitListsLock;
  inline static std::set<const void*> exitLists;

  Engine() {
    std::lock_guard<std::mutex> lock(exitListsLock);
    exitLists.insert(&atExits);
  }

  void report(const std::string& line);
  static void deliver(const std::string& l);

  // What compiling the current input needs of a stack (0: not known).
  size_t stackNeed = 0;
  struct NeedScope {
    NeedScope(Engine& e, size_t need) : e_(e), was_(e.stackNeed) { e.stackNeed = need; }
    ~NeedScope() { e_.stackNeed = was_; }
    NeedScope(const NeedScope&) = delete;
    NeedScope& operator=(const NeedScope&) = delete;
    Engine& e_;
    size_t was_;
  };

  // Runs compiler work here when this thread's stack has room enough for
  // the current input, else on the caller's big-stack companion (see
  // BigStack): handing it over and back took most of a small run's time.
  void compiling(const std::function<void()>& work);

  bool ensure();

  std::string resourceDir();

  // The C library, as CINT offered it without includes (script_headers.h).
  static const char* preambleHeaders();

  // The same headers precompiled beside the library, when they are there
  // and clang accepts them (checked once per process).
  inline static std::mutex pchLock;
  inline static int pchState = 0;  // 0 not checked, 1 accepted, 2 refused or none
  static std::string headersPch();

  // Clang 14's interpreter crashes when its first source cannot begin, as
  // when it refuses a precompiled file: the file is checked first, from its
  // control block: made with the same language, target and macros, and no
  // header it was made from changed since (an update of the system).
  struct HeadersUnchanged : clang::ASTReaderListener {
    explicit HeadersUnchanged(time_t made) : made_(made) {}
    bool needsInputFileVisitation() override { return true; }
    bool needsSystemInputFileVisitation() override { return true; }
    bool visitInputFile(llvm::StringRef name, bool, bool, bool) override {
      struct stat st;
      if (::stat(name.str().c_str(), &st) != 0 || st.st_mtime > made_) unchanged = false;
      return unchanged;
    }
    bool unchanged = true;

   private:
    time_t made_;
  };

  static bool pchAccepted(clang::CompilerInstance& like, const std::string& pch);

  // The script side of the engine. It reaches the host through symbols the
  // JIT binds (bindEndings), never through addresses written into the text:
  // so its code is the same in every process and can be kept compiled.
  static std::string preamble();

  // Optimisation of script code: 0 never, 1 or 2 that level for every input,
  // -1 (default) level 2 for inputs with loops and none for the others.
  inline static std::atomic<int> optMode{-1};

  // Virtual table, table of tables, construction table, type information
  // and its name (Itanium names).
  static bool isClassData(llvm::StringRef name);

  // Clang emits an inline function or a template instance once, in the
  // first input that uses it, as "linkonce"; later inputs refer to that copy.
  // So no such definition may be dropped: make them weak. Then optimise.
  void prepareModule(llvm::Module& m, int level);

  // Every global of a script with an initialiser and every statement block
  // becomes a function of its own, called once from the input's start-up
  // code; unoptimised, the code generator's fixed cost per function was most
  // of a small input's. Such a function called once from one place is put in
  // its caller: the same code, its lines kept (as inlined lines) for errors.
  static void foldSingleCalls(llvm::Module& m);

  // Every loop head of script code looks at g_pollWord and, when it is set,
  // calls the host's poll: a loop without calls can be cancelled too. Done
  // before optimising, so an endless loop stays one (and stays cancellable).
  static void addLoopPolls(llvm::Module& m);

  // Script code registers what runs at its end (its globals' destructors)
  // with the process; it goes to this interpreter's own list instead, run
  // when the interpreter goes, before its code does. Its handle is reached
  // through the table of addresses: it lies outside the code's reach.
  static constexpr std::pair<const char*, const char*> kRoutedAtExit[] = {
      {"__cxa_atexit", "__cint_cxa_atexit"}, {"atexit", "__cint_atexit"}};

  static void routeAtExit(llvm::Module& m);

  // Loops decide the level, as the parser saw them: a for, while or do
  // statement, or a goto to a label above it, in this input's own code.
  class LoopFinder : public clang::RecursiveASTVisitor<LoopFinder> {
   public:
    explicit LoopFinder(const clang::SourceManager& sm) : sm_(sm) {}
    bool found = false;
    bool VisitForStmt(clang::ForStmt*) { return stop(); }
    bool VisitCXXForRangeStmt(clang::CXXForRangeStmt*) { return stop(); }
    bool VisitWhileStmt(clang::WhileStmt*) { return stop(); }
    bool VisitDoStmt(clang::DoStmt*) { return stop(); }
    bool VisitGotoStmt(clang::GotoStmt* g) {
      clang::LabelStmt* l = g->getLabel() ? g->getLabel()->getStmt() : nullptr;
      if (l && sm_.isBeforeInTranslationUnit(l->getBeginLoc(), g->getGotoLoc())) return stop();
      return true;
    }

   private:
    bool stop() {
      found = true;
      return false;
    }
    const clang::SourceManager& sm_;
  };

  int levelFor(clang::PartialTranslationUnit& ptu);
  int lastLevel = 0;  // of the last script input compiled

  bool create();

  bool start(const std::string& pch);

  // Script code that ends the process or throws reaches our functions
  // instead (the host's own calls are untouched).
  bool bindEndings();

  // Objects of our inputs, in memory laid out for unwinding (objectMemory).
  // It lives on the interpreter's execution session: the session must end,
  // releasing the objects and their unwind tables, before it goes, and it
  // before the session is destroyed.
  std::unique_ptr<llvm::orc::RTDyldObjectLinkingLayer> objLayer;
  std::shared_ptr<JitRange> jitRange;  // made with the interpreter

  llvm::orc::ObjectLayer& objectLayer(llvm::orc::LLJIT& jit);

  void dropInterpreter();

  // A new interpreter, with the prelude of the old one parsed again so that
  // the next run starts warm. The memory of the old one goes back to the
  // system.
  void rebuild(bool reloadPrelude);

  // Called scripts whose files were loaded in this run, by the code they ran
  // (the part after the "#line 0" marker, which a later call repeats).
  inline static std::map<std::string, std::string> calledUnits;

  static std::string calledKey(const char* text);

  std::string runNs() const { return reusedNs.empty() ? "__cint_r" + std::to_string(run) : reusedNs; }
  std::string newUnit(const std::string& parent) {
    return parent + "::__cint_u" + std::to_string(++units);
  }
  static std::string openNs(const std::string& ns);
  static std::string closeNs(const std::string& ns);

  static std::string demangleList(const std::string& msg);

  // Texts that would make the compiler recurse too deeply are refused
  // before it sees them, with the line where the bound was passed.
  bool withinBounds(const std::string& code, bool top, long* deepest = nullptr);

  // Parses and runs one input; messages go to the callback.
  // Script inputs are compiled with every declaration emitted, so that an
  // inline function or a template instance defined by one input is there for
  // later ones. System headers are not: that would compile thousands of
  // functions; what they leave out is found by missingFunctions.
  void emitAll(bool on);

  llvm::Expected<clang::PartialTranslationUnit&> parse(const std::string& code, bool system = false);

  // After a failed input clang resets its diagnostics, warning options and
  // the quiet treatment of system headers included; set them up again.
  void restoreDiagnostics();

  bool parseAndRun(const std::string& code, bool top, bool system = false,
                   clang::TranslationUnitDecl** tuOut = nullptr, KeptText* capture = nullptr);

  // The interpreter's own declarations (their template instances grow).
  clang::TranslationUnitDecl* ownTU = nullptr;

  static std::string hashOf(const std::string& bytes);

  // Inline functions an earlier input compiled are taken from there: later
  // inputs declare them instead of generating their code again, which was
  // most of a small input's cost. Marked as imported, clang treats them as
  // defined elsewhere and, unoptimised, emits no body for them.
  void reuseCompiled(clang::DeclContext* dc);

  void reuseIn(clang::DeclContext* dc, clang::MangleContext& mc, clang::ASTContext& ctx);

  std::string mangled(clang::MangleContext& mc, clang::GlobalDecl gd);

  void reuseFunction(clang::FunctionDecl* fd, clang::MangleContext& mc, clang::ASTContext& ctx);

  // Defines name as the address of the compiled symbol target.
  bool alias(const std::string& name, const std::string& target);

  // Functions a module calls that neither the process nor an earlier module
  // defines. Clang 14 leaves out template instances that a system header
  // made without emitting them (std::distance<const char*> for std::string).
  std::set<std::string> missingFunctions(llvm::Module& m);

  class InstanceFinder : public clang::RecursiveASTVisitor<InstanceFinder> {
   public:
    InstanceFinder(clang::MangleContext& mc, const std::set<std::string>& names)
        : mc_(mc), names_(names) {
      // Only functions of these plain names are mangled and compared.
      for (const std::string& n : names) {
        llvm::ItaniumPartialDemangler d;
        if (d.partialDemangle(n.c_str())) continue;
        size_t size = 0;
        char* base = d.getFunctionBaseName(nullptr, &size);
        if (!base) continue;
        std::string b = base;
        std::free(base);
        size_t lt = b.find('<');
        bases_.insert(lt == std::string::npos ? b : b.substr(0, lt));
      }
    }
    bool shouldVisitTemplateInstantiations() const { return true; }
    bool VisitFunctionDecl(clang::FunctionDecl* fd) {
      // Besides instances and inline functions, any function with a body:
      // one whose input failed to link took its code out again.
      bool instance = fd->getTemplateSpecializationKind() == clang::TSK_ImplicitInstantiation;
      if ((!instance && !fd->isDefined()) || fd->isDependentContext() ||
          fd != fd->getCanonicalDecl())
        return true;
      if (!bases_.count(fd->getNameAsString())) return true;
      if (llvm::isa<clang::CXXConstructorDecl>(fd) || llvm::isa<clang::CXXDestructorDecl>(fd)) {
        // Both the complete and the base object symbols may be asked for.
        for (int k = 0; k < 2; ++k) {
          clang::GlobalDecl gd = llvm::isa<clang::CXXConstructorDecl>(fd)
                                     ? clang::GlobalDecl(llvm::cast<clang::CXXConstructorDecl>(fd),
                                                         k ? clang::Ctor_Base : clang::Ctor_Complete)
                                     : clang::GlobalDecl(llvm::cast<clang::CXXDestructorDecl>(fd),
                                                         k ? clang::Dtor_Base : clang::Dtor_Complete);
          check(gd, fd);
        }
        return true;
      }
      check(clang::GlobalDecl(fd), fd);
      return true;
    }
    std::vector<clang::FunctionDecl*> found;

   private:
    void check(clang::GlobalDecl gd, clang::FunctionDecl* fd) {
      std::string n;
      llvm::raw_string_ostream os(n);
      mc_.mangleName(gd, os);
      os.flush();
      if (names_.count(n)) found.push_back(fd);
    }
    clang::MangleContext& mc_;
    const std::set<std::string>& names_;
    std::set<std::string> bases_;
  };

  // Instances that clang makes after an input's code was generated, and the
  // missing ones handed to the code generator now, land in the next module:
  // take them into modules of their own and run those first.
  void runLateInstances(llvm::Module* main);

  // Machine code: unoptimised inputs are compiled at the fastest level, the
  // optimised ones at the default level.
  std::unique_ptr<llvm::TargetMachine> tmFast, tmOpt;

  llvm::TargetMachine* targetFor(int level);

  // The code generator's passes, set up once per level: setting them up
  // (and the object file's sections) was a fixed cost of every input.
  struct CodeGenPipeline {
    llvm::SmallVector<char, 0> object;
    llvm::raw_svector_ostream os{object};
    llvm::legacy::PassManager pm;
  };
  std::unique_ptr<CodeGenPipeline> pipeFast, pipeOpt;

  CodeGenPipeline* pipelineFor(int level, llvm::TargetMachine* tm);

  // Adds an input's code to the JIT and runs its initialisers. Clang's own
  // path compiles every module at the default code generation level, which
  // costs about twice as much for the small modules of scripts; and the
  // initialisers called from here unwind straight into our handlers.
  // byText: the key the object is kept under instead of its code's, and the
  // object itself when it was found.
  llvm::Error addAndInitialise(clang::PartialTranslationUnit& ptu, int level, KeptText* capture,
                               KeptByText* byText);

  // The tracker of the object being added, while it may still fail to link.
  llvm::orc::ResourceTracker* adding = nullptr;

  void keepAdded();

  int moduleLevel = 0;  // set by prepareModule for the module it prepared

  bool execute(clang::PartialTranslationUnit& ptu, bool top, KeptText* capture = nullptr,
               KeptByText* byText = nullptr);

  // Runs compiled script code (body); a fault, a cancel, a built-in that
  // failed the run or an exception is reported with where it happened.
  bool runReporting(bool top, const std::function<void()>& body);

  static std::string cancelText(int why);

  // " FILE:f LINE:n" of the innermost frame of this run's code among the
  // addresses (the run's text preferred); the top-level error line is set
  // from it, or to the run's first line when the text has none.
  std::string where(const FaultRecord& f, bool top);

  std::string thrownWhere(bool top);

  // Objects added in this run, kept for their line tables.
  struct RunObject {
    llvm::object::OwningBinary<llvm::object::ObjectFile> obj;
    std::unique_ptr<llvm::DWARFContext> dwarf;
    bool added = false;  // the object being added, not yet linked
  };
  std::vector<std::shared_ptr<RunObject>> runObjects;

  // Looks the address up in the line tables of the run's objects (the
  // compile units' own ranges are not relocated; the tables are).
  bool lineAt(uint64_t a, std::string& file, int& line);

  void lineOf(const FaultRecord& f, std::string& file, int& line);

  // After a JIT link failure the next input retries the failed initialisers
  // and fails too; let a throwaway input take that failure.
  void flushFailedInit();

  cint_src::IncludeResolver resolver(const std::string& baseDir);

  void hoist(const std::vector<std::string>& dirs);

  void flushBuiltins();

  // ---- host side of the script's calls ----

  static void hostStore(int type, long i, double d);

  static void hostStackExhausted() {
    if (std::uncaught_exceptions() == 0) throwFromHost(StackExhausted{});
  }

  // A cancel asked for, or the run's time passed: the reason (0 none).
  int cancelReason();

  // The loop a poll came from (file null when not known).
  inline static thread_local const char* t_pollFile = nullptr;
  inline static thread_local int t_pollLine = 0;
  static void hostLoopPoll(const char* file, int line);

  // Called by script code at loop heads and function entries when
  // g_pollWord is set: runs the host's checks, then ends the run when it is
  // to stop (the word stays set, so the rest of the run stops at once too).
  static void hostPoll();

  // Throws a host exception through script code, noting where it left it.
  template <class E>
  [[noreturn]] static void throwFromHost(E e) {
    g_hostThrow.count = 0;
    _Unwind_Backtrace(collectFrame, &g_hostThrow);
    throw e;
  }

  // Before and after a built-in call (not while unwinding): a fault, a
  // cancel or the run's time passed, the break key, or a built-in that
  // failed the run ends the run here.
  static void stopIfAsked(Engine& e, bool unwinding);

  static long hostCall(int slot, int n, HostArg* a, double* dret);

  // ---- operations ----

  G__value exec(const char* text);

  // Takes the last run's copy of a relinked text out of the JIT and links
  // a new one: its globals fresh, the held values' and initialisers'
  // addresses its own.
  llvm::Error linkCopy(KeptText& k, const std::vector<cint_src::HeldValue>& held);

  // Where the copy of a kept text's code just added has its initialisers
  // and held values (looking them up links it).
  llvm::Error locate(KeptText& k, llvm::orc::LLJIT& jit, const std::vector<cint_src::HeldValue>& held);

  bool onlyPreludeLoaded() const;

  KeptText* keptFor(const std::string& key);

  void keep(const std::string& key, const std::string& ns, KeptText&& k);

  void forgetKeptIn(const std::string& ns);

  G__value runKept(KeptText& k, const std::vector<cint_src::HeldValue>& held, bool top);


  static bool readFile(const std::string& path, std::string& out) {
    return ZkReadNativeFile(path, out) != FALSE;
  }

  static std::string absolute(const std::string& p);

  int loadfile(const char* filename);

  // Code of the engine and the prelude, which every interpreter compiles at
  // its start, gets no line tables: they are a good part of its compile
  // cost, and a fault or throw is reported at the run's own line anyway.
  static std::string withoutLineTables(const std::string& code);

  static std::string lineHead(const std::string& path);

  // The first file of a run: the prelude, reused as it is when its text is
  // the one parsed last.
  int loadFirst(const std::string& path, const std::string& text);

  // The first file of a run: parsed once at global scope, reused while its
  // text stays the same.
  int loadPrelude(const std::string& path, const std::string& text, const std::string& code);

  // Start-up code that did not serve as kept is compiled in a new
  // interpreter (its kept copy gone): again does that start once more.
  template <class Again>
  auto withoutKeptCode(Again again) -> decltype(again()) {
    keptFailed = false;
    noCodeKept = true;
    const auto r = again();
    noCodeKept = false;
    return r;
  }

  int loadAgain(const std::string& path, const std::string& text);

  KeptByText keptByText(const std::string& code);

  llvm::Expected<clang::PartialTranslationUnit&> parseKept(const std::string& code, bool system,
                                                           const KeptByText& kept);

  // Runs an input with its code kept under its key: the kept object when
  // found, else its compiled code, kept. Kept code that fails is taken out
  // of the cache, quietly, and keptFailed set: the caller starts again.
  bool executeKept(clang::PartialTranslationUnit& ptu, bool top, KeptByText& kept);

  // The key of an input's code by what it follows from: this engine and
  // machine, the precompiled headers, every earlier input and its own text.
  // Empty when the text draws on something else (a file it includes, the
  // time) or there is no cache.
  std::string textKey(const std::string& code);

  // The functions an object defines, as the code it was compiled from named them.
  static bool definedFunctions(const llvm::SmallVector<char, 0>& obj, std::vector<std::string>& out);

  int slotFor(const std::string& key, const std::string& name);

  // Definition of a built-in: packs the arguments and calls the host through
  // the slot. params: (C++ type, value letter) pairs; ret: C++ return type.
  static std::string builtinDef(const std::string& ret, const std::string& name,
                                const std::vector<std::pair<std::string, char>>& params,
                                const std::vector<std::string>& defaults, int slot);

  static char kindOf(clang::QualType t, char& letter);

  // Functions the prelude declares at global scope and nobody defines.
  std::string builtinStubs(clang::TranslationUnitDecl* tu);

  static void collectVars(clang::DeclContext* dc, std::vector<clang::VarDecl*>& out);

  // Records how to put the prelude's globals back to their first values:
  // bytes for trivially copyable ones, re-construction from the written
  // initialiser for the others.
  bool capturePrelude(clang::PartialTranslationUnit& ptu);

  void resetPrelude();

  // A run's time counts from its first text or file.
  inline static bool runStarted = false;
  inline static std::chrono::steady_clock::time_point runStart;
  static void markRunStart();

  void scratch();

  // Where its memory growth is counted from (baseRss last: it says the
  // base is known).
  void markBase();

  // Past the bound of memory growth since it took over: resident memory
  // gained, plus free heap space taken into use. The space a replaced
  // interpreter freed is reused first without adding resident memory; not
  // counting it let each interpreter grow by all of that space more than
  // the one before, and the process with it.
  bool overBound();
  unsigned boundChecks = 0;

  ~Engine() {
    dropInterpreter();
    std::lock_guard<std::mutex> lock(exitListsLock);
    exitLists.erase(&atExits);
  }

  // Runs what this interpreter's code registered to run at its end, latest
  // first, on this thread. Script code that faults, throws or ends the
  // process here ends that one call; the others still run. Built-ins are not
  // called from here: the run that registered them is over (and at the
  // process's exit the host may be half gone).
  void runAtExits();

  inline static thread_local AtExit t_atExit;
  static void callAtExit();

  // The list script code registers in: the one its handle names, else that
  // of the interpreter whose code runs on this thread.
  static std::vector<AtExit>* exitListFor(void* dso);

  // Finding the main thread's stack reads /proc/self/maps, which grows with
  // every module of the interpreter: do it once per thread.
  void setStackLimit();

  // ---- built-ins ----

  int registerFunction(const char* name, int hash, G__InterfaceMethod fn, int type, int count,
                       const char* paras);

  // The built-ins the host registered so far are compiled ahead in a
  // prepared interpreter, so that its first run does not wait for them.
  void defineRegistered();

  void rebuildIpathList();
};

// The interpreter that serves the host's calls (engine.cpp).
extern Engine* g_serving;

// The next interpreter, prepared while the current one serves (nextinterp.cpp).
void startPreparing(const Engine& from);
bool takeNext(bool wait);
Engine* takeFirst();
Engine& serving();
void endInterpretersAtExitOnce();

}  // namespace cint_engine
