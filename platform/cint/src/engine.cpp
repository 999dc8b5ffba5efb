// The calls of G__ci.h on the serving interpreter (engine.h), and what
// reports its diagnostics. The next interpreter is prepared in
// nextinterp.cpp.
#include "G__ci.h"
#include "calls.h"
#include "engine.h"

using namespace cint_engine;

namespace cint_engine {

// The interpreter that serves the host's calls; never destroyed at exit, as
// code of it may still be referenced then. On the worker thread, the one
// being prepared there (t_engine).
Engine* g_serving = nullptr;

Engine& engine() {
  if (t_engine) return *t_engine;
  if (!g_serving) g_serving = takeFirst();
  if (!g_serving) g_serving = new Engine;
  return *g_serving;
}

extern "C" int cint_script_cxa_atexit(void (*fn)(void*), void* arg, void* dso) {
  if (!fn) return -1;
  AtExit x;
  x.fn = fn;
  x.arg = arg;
  Engine::exitListFor(dso)->push_back(x);
  return 0;
}

extern "C" int cint_script_atexit(void (*fn)()) {
  if (!fn) return -1;
  AtExit x;
  x.plain = fn;
  Engine::exitListFor(nullptr)->push_back(x);
  return 0;
}

void DiagSink::HandleDiagnostic(clang::DiagnosticsEngine::Level level,
                                const clang::Diagnostic& info) {
  clang::DiagnosticConsumer::HandleDiagnostic(level, info);
  using L = clang::DiagnosticsEngine::Level;
  if (level != L::Warning && level != L::Error && level != L::Fatal) return;
  if (level == L::Warning) {
    if (info.getLocation().isValid() && info.hasSourceManager() &&
        info.getSourceManager().isInSystemHeader(info.getLocation()))
      return;
    llvm::StringRef opt = clang::DiagnosticIDs::getWarningOptionForDiag(info.getID());
    if (opt == "invalid-source-encoding") return;
  }
  llvm::SmallString<256> msg;
  info.FormatDiagnostic(msg);
  std::string file;
  int line = 0;
  if (info.getLocation().isValid() && info.hasSourceManager()) {
    clang::PresumedLoc p = info.getSourceManager().getPresumedLoc(info.getLocation());
    if (p.isValid()) {
      file = p.getFilename();
      line = (int)p.getLine();
    }
  }
  std::string text = (level == L::Warning ? "Warning: " : "Error: ") + msg.str().str();
  for (char& c : text)
    if (c == '\n') c = ' ';
  if (!file.empty()) text += " FILE:" + file;
  text += " LINE:" + std::to_string(line);
  if (level != L::Warning) {
    ++errors;
    if (firstErrorLine < 0) firstErrorLine = line;
  } else {
    ++warnings;
  }
  engine().report(text);
}

}  // namespace cint_engine

int G__getcintready() { return engine().initialised && engine().interp ? 1 : 0; }

int G__init_cint(const char*) {
  Engine& e = engine();
  if (e.initialised && e.interp) return G__INIT_CINT_SUCCESS;
  e.initialised = true;
  if (!e.create()) {
    e.initialised = false;
    return G__INIT_CINT_FAILURE;
  }
  endInterpretersAtExitOnce();
  return G__INIT_CINT_SUCCESS;
}

void G__scratch_all() {
  Engine& e = engine();
  if (!e.frames.empty()) return;
  e.scratch();
  if (!e.interp) return;
  if (e.dirty) {
    // Not to be trusted: the next run waits for the one being prepared,
    // which has the time the host idles until then.
    e.retired = true;
    startPreparing(e);
  } else if (!takeNext(false) && e.overBound()) {
    startPreparing(e);
  }
}

void G__set_errmsgcallback(G__ErrMsgCallback callback) { engine().callback = callback; }

int G__loadfile(const char* filename) { return serving().loadfile(filename); }

int G__unloadfile(const char* filename) {
  if (!filename) return -1;
  Engine& e = engine();
  std::string path = Engine::absolute(filename);
  for (size_t i = 0; i < e.loaded.size(); ++i) {
    if (e.loaded[i] == path) {
      e.loaded.erase(e.loaded.begin() + (long)i);
      return 0;
    }
  }
  return -1;
}

void G__add_ipath(const char* path) {
  if (!path || !*path) return;
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(Engine::sharedLock);
  for (const std::string& p : e.ipaths)
    if (p == path) return;
  e.ipaths.push_back(path);
  e.rebuildIpathList();
}

int G__delete_ipath(const char* path) {
  if (!path) return -1;
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(Engine::sharedLock);
  for (size_t i = 0; i < e.ipaths.size(); ++i) {
    if (e.ipaths[i] == path) {
      e.ipaths.erase(e.ipaths.begin() + (long)i);
      e.rebuildIpathList();
      return 0;
    }
  }
  return -1;
}

G__includepath* G__getipathentry() {
  Engine& e = engine();
  return e.ipathNodes.empty() ? nullptr : &e.ipathNodes[0];
}

G__value G__exec_text(const char* text) { return serving().exec(text); }

long G__int(G__value v) {
  if (v.type == 'd' || v.type == 'f') return (long)v.obj.d;
  return v.obj.i;
}

double G__double(G__value v) {
  if (v.type == 'd' || v.type == 'f') return v.obj.d;
  return (double)v.obj.i;
}

int G__lasterror_linenum() { return engine().lastErrorLine; }

void G__setnull(G__value* result) {
  if (!result) return;
  *result = G__value{};
  result->tagnum = -1;
  result->typenum = -1;
}

void G__letint(G__value* result, int type, long value) {
  if (!result) return;
  G__setnull(result);
  result->type = type;
  result->obj.i = value;
}

void G__letdouble(G__value* result, int type, double value) {
  if (!result) return;
  G__setnull(result);
  result->type = type;
  result->obj.d = value;
}

void G__stepmode(int on) { engine().stepmode = on; }

void G__breakkey(int) {
  Engine& e = engine();
  if (!e.frames.empty()) {
    e.cancel = true;
    g_pollWord = 1;  // loops stop too
  }
}

void G__cint_failrun(const char* message) {
  Engine& e = engine();
  if (e.frames.empty() || !e.hostFailure.empty()) return;
  e.hostFailure = message && *message ? message : "the run was ended by a built-in";
}

int G__get_linked_tagnum(G__linked_taginfo* tag) {
  if (!tag || !tag->tagname) return -1;
  if (tag->tagnum >= 0) return tag->tagnum;
  Engine& e = engine();
  int index = -1;
  for (size_t i = 0; i < e.tags.size(); ++i)
    if (e.tags[i] == tag->tagname) index = (int)i;
  if (index < 0) {
    e.tags.push_back(tag->tagname);
    index = (int)e.tags.size() - 1;
  }
  tag->tagnum = (short)index;
  return index;
}

int G__tag_memfunc_setup(int tagnum) {
  Engine& e = engine();
  if (tagnum < 0 || tagnum >= (int)e.tags.size()) return -1;
  e.openTag = tagnum;
  return 0;
}

int G__memfunc_setup(const char* funcname, int hash, G__InterfaceMethod funcp, int type, int,
                     int, int, int para_nu, int, int, int, const char* paras, const char*, void*,
                     int) {
  return serving().registerFunction(funcname, hash, funcp, type, para_nu, paras);
}

int G__tag_memfunc_reset() {
  Engine& e = serving();
  e.openTag = -1;
  if (e.interp) e.flushBuiltins();
  return 0;
}

void G__cint_setoptimize(int mode) {
  if (mode >= -1 && mode <= 2) engine().optMode = mode;
}

void G__cint_setrebuildbound(long kilobytes) {
  if (kilobytes > 0) engine().boundKB = kilobytes;
}

int G__cint_interpretercount() { return engine().interpreters; }

int G__cint_interpreterserial() { return engine().serial; }

void* G__cint_preludeglobal(const char* name, int type) {
  if (!name) return nullptr;
  Engine& e = engine();
  if (!e.interp || !e.prelude.valid) return nullptr;
  auto it = e.prelude.globals.find(std::string_view(name));
  if (it == e.prelude.globals.end() || it->second.type != type) return nullptr;
  return it->second.addr;
}

int G__cint_lastoptlevel() { return engine().lastLevel; }

long G__cint_pathcount(int which) {
  return which >= 0 && which < (int)std::size(g_paths) ? g_paths[which].load() : 0;
}

const CintCalls* cint_engine_calls() {
  static const CintCalls calls = [] {
    CintCalls c;
#define CINT_TAKE(ret, name, ...) c.name = static_cast<decltype(c.name)>(&::name);
    CINT_CALLS(CINT_TAKE, CINT_TAKE, CINT_TAKE)
#undef CINT_TAKE
    return c;
  }();
  return &calls;
}
