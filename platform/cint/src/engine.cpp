// The interpreter on clang's incremental interpreter: what one interpreter
// does (its class in engine.h), and the calls of G__ci.h on the serving one.
// The next interpreter is prepared in nextinterp.cpp.
#include "G__ci.h"
#include "calls.h"
#include "engine.h"

using namespace cint_engine;

namespace cint_engine {

// Compiles script text in this process and runs it at once, keeping enough state that later texts
// can link to earlier ones. exec and loadfile wrap a text in a namespace, parseAndRun parses it
// and prepares its module, and addAndInitialise links the machine code and calls its initialisers,
// which carry the script's statements. Script code reaches the host through hostCall and the
// polls, whose exceptions runReporting turns into messages. The stack of frames tells whether a
// run is active and receives its value. A dirty interpreter is one to be replaced, and jitDefined
// must match what the JIT really holds.
Engine::FileStamp Engine::stampOf(const std::string& path) {
  FileStamp f;
  struct stat st;
  // A path that cannot be read yields the stamp's defaults instead of an error; includesChanged
  // passes over a current stamp whose size is negative.
  if (::stat(path.c_str(), &st) != 0) return f;
  f.size = st.st_size;
  f.inode = st.st_ino;
  // Seconds and nanoseconds are joined in one number, so 12 s and 5 ns give 12000000005. The
  // change time is taken as well because a file can be rewritten with its size and modification
  // time put back, and the change time still moves then.
  f.mtimeNs = st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec;
  f.ctimeNs = st.st_ctim.tv_sec * 1000000000L + st.st_ctim.tv_nsec;
  return f;
}

// The mark is the number of source entries before a parse, so the entries from it onwards are
// those the parse added. parse calls this when it ends, whether or not it succeeded.
void Engine::noteIncludes(unsigned mark) {
  const clang::SourceManager& sm = interp->getCompilerInstance()->getSourceManager();
  for (unsigned i = mark; i < sm.local_sloc_entry_size(); ++i) {
    const clang::SrcMgr::SLocEntry& e = sm.getLocalSLocEntry(i);
    // Macro expansions have entries here too and are no files. System headers are left out of the
    // watch for changes.
    if (!e.isFile() || clang::SrcMgr::isSystem(e.getFile().getFileCharacteristic())) continue;
    // An entry made from memory, such as the script's own text, has no file behind it and so
    // nothing to stamp.
    const clang::FileEntry* f = e.getFile().getContentCache().OrigEntry;
    if (!f || f->getName().empty()) continue;
    const std::string path = f->getName().str();
    // The first stamp stays when a later input includes the file again: the declarations in use
    // are those of the first reading, so that is what a change must be measured against.
    if (!includedFiles.count(path)) includedFiles[path] = stampOf(path);
  }
}

// Compares the included files on disk with the stamps noteIncludes took. scratch marks the
// interpreter dirty on true, because declarations already parsed cannot be read again in place. A
// file that has gone missing does not count as changed.
bool Engine::includesChanged() const {
  for (const auto& [path, stamp] : includedFiles) {
    const FileStamp now = stampOf(path);
    if (now.size >= 0 && !(now == stamp)) return true;
  }
  return false;
}

// Ends the message in a line feed if it has none, then either queues it or hands it over.
// t_deferred is set while work runs on another thread for a caller; the message waits there so
// that the host's callback runs on the caller's thread.
void Engine::report(const std::string& line) {
  if (quiet) return;
  // Clang's words, names and paths are UTF-8; the host reads the code page.
  std::string l = ansi(line);
  if (l.empty() || l.back() != '\n') l += '\n';
  if (t_deferred) t_deferred->push_back(l);
  else deliver(l);
}

void Engine::deliver(const std::string& l) {
  if (callback) callback(l.c_str());
  else std::fputs(l.c_str(), stderr);
}

// Gives work a stack deep enough for clang, which recurses with the nesting of its input. Work
// runs in place when this thread is already marked as having the room or has more left than
// stackNeed; otherwise a companion thread runs it. The job refers to locals of this call, so it
// must have ended before the call goes on.
void Engine::compiling(const std::function<void()>& work) {
  if (t_onBigStack) {
    work();
    return;
  }
  // A need of zero stands for an unknown one and leads to the companion thread.
  if (stackNeed && stackLeft() > stackNeed) {
    countPath(G__CINT_COMPILED_HERE);
    // While the mark is set, nested calls of compiling run their work directly. The destructor
    // takes it back when the work throws as well.
    struct Here {
      Here() { t_onBigStack = true; }
      ~Here() { t_onBigStack = false; }
    } here;
    work();
    return;
  }
  countPath(G__CINT_HANDED_OVER);
  // Kept for the thread (made again in a forked child).
  static thread_local BigStack* companion = nullptr;
  // A fork copies only the thread that called it, so in the child the companion object has no
  // thread behind it. The count of forks remembered with it tells that case, and a new companion
  // is made.
  static thread_local int forks = -1;
  watchForks();
  if (!companion || forks != g_forks) {
    companion = new BigStack;
    forks = g_forks;
  }
  Engine* const caller = t_engine;
  std::vector<std::string> msgs;
  std::exception_ptr thrown;
  // On the companion thread engine() has to answer with the caller's engine, and messages have to
  // be collected, so both thread variables are set for the job and put back after it. An exception
  // cannot cross threads by itself: it is caught here and thrown again by the caller.
  std::function<void()> job = [&] {
    Engine* const was = t_engine;
    std::vector<std::string>* const wasDeferred = t_deferred;
    t_engine = caller;
    t_deferred = &msgs;
    try {
      work();
    } catch (...) {
      thrown = std::current_exception();
    }
    t_deferred = wasDeferred;
    t_engine = was;
  };
  companion->run(job);
  // The messages are given out in the order they came. If the caller is itself collecting for
  // someone else, they go on to that list instead of to the host.
  for (const std::string& m : msgs) {
    if (t_deferred) t_deferred->push_back(m);
    else deliver(m);
  }
  if (thrown) std::rethrow_exception(thrown);
}

// Fails until G__init_cint has succeeded. Afterwards a missing interpreter, as a failed rebuild
// leaves it, is created on the spot, so a later call can recover.
bool Engine::ensure() {
  if (!initialised) return false;
  if (!interp) return create();
  return true;
}

// Finds the folder of clang's own headers, such as stddef.h. The folder beside the library that
// holds clang's code comes first, as its headers fit that library; the fixed path is the second
// choice. An empty answer makes start leave the option out.
std::string Engine::resourceDir() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&clang::IncrementalCompilerBuilder::create), &info) &&
      info.dli_fname) {
    std::string d = dirOf(info.dli_fname) + "/clang/" CLANG_VERSION_STRING;
    if (fileExists(d + "/include/stddef.h")) return d;
  }
  const char* fixed = "/usr/lib/llvm-14/lib/clang/" CLANG_VERSION_STRING;
  if (fileExists(std::string(fixed) + "/include/stddef.h")) return fixed;
  return std::string();
}

const char* Engine::preambleHeaders() {
  return
#include "script_headers.inc"
      ;
}

// The precompiled headers are looked for beside this library. An empty string means there are
// none, and start then parses the header text itself.
std::string Engine::headersPch() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&G__init_cint), &info) || !info.dli_fname) return std::string();
  std::string p = dirOf(info.dli_fname) + "/cint_headers.pch";
  return fileExists(p) ? p : std::string();
}

// Decides once per process whether the precompiled headers may be used: pchState is 0 before the
// check, 1 for accepted and 2 for refused. The lock lets engines on different threads share the
// one answer.
bool Engine::pchAccepted(clang::CompilerInstance& like, const std::string& pch) {
  std::lock_guard<std::mutex> lock(pchLock);
  if (pchState) return pchState == 1;
  struct stat st;
  bool ok = ::stat(pch.c_str(), &st) == 0;
  clang::FileManager files{clang::FileSystemOptions()};
  const clang::PCHContainerReader& reader = like.getPCHContainerReader();
  ok = ok && clang::ASTReader::isAcceptableASTFile(pch, files, reader, like.getLangOpts(),
                                                   like.getTargetOpts(), like.getPreprocessorOpts(),
                                                   like.getHeaderSearchOpts().ModuleCachePath);
  // The options matching is not enough, the headers it was made from must be unchanged too. The
  // visitor gets the modification time of the precompiled file to measure them against.
  // readASTFileControlBlock returns true on failure, hence the negation.
  HeadersUnchanged headers(ok ? st.st_mtime : 0);
  ok = ok && !clang::ASTReader::readASTFileControlBlock(pch, files, reader, false, headers, false) &&
       headers.unchanged;
  pchState = ok ? 1 : 2;
  return ok;
}

// Writes the script side of the runtime. An expression followed by a comma and a V selects the
// operator here, which stores the value: 7 arrives as put('i', 7, 0) and 2.5 as put('d', 0, 2.5).
// A void expression cannot bind to the operator's parameter, so the built-in comma applies and
// nothing is stored. The function at the end runs on entry to instrumented functions and compares
// the frame's address with the stack limit, then looks at the poll word.
std::string Engine::preamble() {
  std::string s;
  s += "namespace __cint {\n"
       "struct V {};\n"
       "struct Arg { int type; long i; double d; };\n"
       "}\n"
       "extern \"C\" void __cint_host_store(int, long, double);\n"
       "extern \"C\" long __cint_host_call(int, int, __cint::Arg*, double*);\n"
       "extern \"C\" void __cint_host_stack_exhausted();\n"
       "extern \"C\" void __cint_host_poll();\n"
       "extern \"C\" char* volatile __cint_stack_limit;\n"
       "extern \"C\" volatile int __cint_poll_word;\n"
       "namespace __cint {\n"
       "void put(int t, long i, double d) { __cint_host_store(t, i, d); }\n"
       "void runtime() {}\n";
  // Each arithmetic type needs an overload of its own, or the template for const T& would take it
  // and store the address as an object ('u').
  for (const char* t : {"bool", "char", "signed char", "unsigned char", "short", "unsigned short",
                        "int", "unsigned", "long", "unsigned long", "long long",
                        "unsigned long long", "wchar_t", "char16_t", "char32_t"})
    s += std::string("void store(") + t + " v) { put('i', (long)v, 0); }\n";
  for (const char* t : {"float", "double", "long double"})
    s += std::string("void store(") + t + " v) { put('d', 0, (double)v); }\n";
  // The overload for char* is needed beside the one for const char*: for a char* the template for
  // T* would be the better match, and the text would be stored as a plain pointer ('Y') instead of
  // as a text ('C').
  s += "void store(const char* p) { put('C', (long)p, 0); }\n"
       "void store(char* p) { put('C', (long)p, 0); }\n"
       "template <class T> void store(T* p) { put('Y', (long)p, 0); }\n"
       "template <class T, unsigned long N> void store(T (&a)[N]) { put('Y', (long)a, 0); }\n"
       "template <class T> void store(const T& v) {\n"
       "  if constexpr (__is_enum(T)) put('i', (long)v, 0);\n"
       "  else put('u', (long)(const void*)&v, 0);\n"
       "}\n"
       "template <class T> V operator,(T&& v, V) { store(v); return V(); }\n"
       "void value(V) {}\n"
       "long call(int slot, int n, Arg* a, double* d) { return __cint_host_call(slot, n, a, d); }\n"
       "}\n"
       "extern \"C\" __attribute__((no_instrument_function)) void __cyg_profile_func_enter_bare() {\n"
       "  if ((char*)__builtin_frame_address(0) < __cint_stack_limit) __cint_host_stack_exhausted();\n"
       "  if (__cint_poll_word) __cint_host_poll();\n"
       "}\n";
  return s;
}

// These are the Itanium ABI's prefixes for virtual tables, their tables of tables, construction
// tables, type information and type names; the virtual table of a class Foo is _ZTV3Foo.
bool Engine::isClassData(llvm::StringRef name) {
  return name.startswith("_ZTV") || name.startswith("_ZTT") || name.startswith("_ZTC") ||
         name.startswith("_ZTI") || name.startswith("_ZTS");
}

// Makes a module fit to be linked with those of other inputs, then optimises it if asked. The
// order counts: linkages are settled before any pass could drop a function, and the loop polls go
// in before the optimiser, so that optimised loops hold them too. The level is remembered in
// moduleLevel, from which execute picks the code generator.
void Engine::prepareModule(llvm::Module& m, int level) {
  if (!t_onBigStack) return compiling([&] { prepareModule(m, level); });
  moduleLevel = level;
  routeAtExit(m);
  for (llvm::Function& f : m) {
    if (f.isDeclaration()) continue;
    // An inline function an earlier input already compiled (a member of a
    // prelude class, say) links to that copy: compiling it again is most of
    // a small input's cost. Optimised code keeps its copies to inline them.
    if (level == 0 && f.hasLinkOnceLinkage() && jitDefined.count(f.getName().str())) {
      // Without its body the function is a mere declaration, which may not stay in a comdat group.
      // It must not count as local to this object either, since the call now goes to a copy in
      // another one.
      f.deleteBody();
      f.setComdat(nullptr);
      f.setDSOLocal(false);
      continue;
    }
    // A linkonce definition may be dropped when its own module does not use it, whereas a weak one
    // is emitted. execute lists every function defined here as present in the JIT, and later
    // inputs link to them on that word.
    if (f.hasLinkOnceODRLinkage()) f.setLinkage(llvm::GlobalValue::WeakODRLinkage);
    else if (f.hasLinkOnceLinkage()) f.setLinkage(llvm::GlobalValue::WeakAnyLinkage);
    // Parsing at -O0 marks functions optnone and noinline, and the optimiser would pass over them.
    // Both marks go, or level 1 and 2 would change little.
    if (level > 0 && f.hasFnAttribute(llvm::Attribute::OptimizeNone)) {
      f.removeFnAttr(llvm::Attribute::OptimizeNone);
      f.removeFnAttr(llvm::Attribute::NoInline);
    }
  }
  for (llvm::GlobalVariable& g : m.globals()) {
    if (g.isDeclaration()) continue;
    if (g.hasLinkOnceODRLinkage()) g.setLinkage(llvm::GlobalValue::WeakODRLinkage);
    else if (g.hasLinkOnceLinkage()) g.setLinkage(llvm::GlobalValue::WeakAnyLinkage);
    // A class's virtual table and type information are made by every input
    // that uses the class once its key function is defined, in an earlier
    // input too: the copies are the same, and the first one serves.
    else if (g.hasExternalLinkage() && isClassData(g.getName()))
      g.setLinkage(llvm::GlobalValue::WeakODRLinkage);
  }
  addLoopPolls(m);
  if (level <= 0) {
    foldSingleCalls(m);
    // The fast instruction selector cannot take an invoke; failing on a
    // block's last instruction hands the whole block to the slow one. A
    // call whose temporaries need cleaning up is an invoke, so most blocks
    // of script code went the slow way: the invoke gets a block of its own.
    for (llvm::Function& f : m) {
      std::vector<llvm::Instruction*> invokes;
      for (llvm::BasicBlock& b : f)
        if (llvm::isa<llvm::InvokeInst>(b.getTerminator()) && &b.front() != b.getTerminator())
          invokes.push_back(b.getTerminator());
      // The split leaves the earlier instructions in the old block and starts the new one with the
      // invoke. The invokes were collected first because splitting adds blocks to the list being
      // walked; a block that holds nothing but its invoke needs no split.
      for (llvm::Instruction* inv : invokes) inv->getParent()->splitBasicBlock(inv);
    }
    return;
  }
  llvm::PassBuilder pb;
  llvm::LoopAnalysisManager lam;
  llvm::FunctionAnalysisManager fam;
  llvm::CGSCCAnalysisManager cgam;
  llvm::ModuleAnalysisManager mam;
  pb.registerModuleAnalyses(mam);
  pb.registerCGSCCAnalyses(cgam);
  pb.registerFunctionAnalyses(fam);
  pb.registerLoopAnalyses(lam);
  // The proxies let passes on modules, call graphs, functions and loops ask for each other's
  // analyses; the pipeline needs them registered before it runs.
  pb.crossRegisterProxies(lam, fam, cgam, mam);
  llvm::ModulePassManager mpm = pb.buildPerModuleDefaultPipeline(
      level >= 2 ? llvm::OptimizationLevel::O2 : llvm::OptimizationLevel::O1);
  mpm.run(m, mam);
}

// Puts functions that are called from a single place into their caller, for level 0 where no
// optimiser runs. Rounds repeat as long as one of them folded something, because a folded body can
// bring along calls that were not candidates before.
void Engine::foldSingleCalls(llvm::Module& m) {
  for (bool again = true; again;) {
    again = false;
    std::vector<llvm::CallInst*> calls;
    for (llvm::Function& f : m) {
      // Local linkage with a single use proves that no one else can reach the function, so it can
      // vanish after folding.
      if (f.isDeclaration() || !f.hasLocalLinkage() || f.isVarArg() || !f.hasOneUse()) continue;
      if (f.hasFnAttribute(llvm::Attribute::ReturnsTwice)) continue;
      auto* call = llvm::dyn_cast<llvm::CallInst>(f.use_begin()->getUser());
      // The one use may also be the function's address passed as an argument, or a call from
      // within itself; neither can be folded.
      if (!call || call->getCalledFunction() != &f || call->getFunction() == &f) continue;
      calls.push_back(call);
    }
    for (llvm::CallInst* call : calls) {
      llvm::Function* f = call->getCalledFunction();
      // A callee already put into one folded this round is called from elsewhere now.
      if (!f || !f->hasOneUse() || call->getFunction() == f) continue;
      llvm::InlineFunctionInfo info;
      if (!llvm::InlineFunction(*call, info).isSuccess()) continue;
      if (f->use_empty()) f->eraseFromParent();
      again = true;
    }
  }
}

// Gives loops a way out: at the head of a loop the poll word is read, and when it is not zero the
// host is called with the loop's file and line. The read is volatile, so the optimiser cannot move
// it out of the loop or read it just once.
void Engine::addLoopPolls(llvm::Module& m) {
  llvm::LLVMContext& ctx = m.getContext();
  llvm::Type* i32 = llvm::Type::getInt32Ty(ctx);
  llvm::Type* text = llvm::Type::getInt8PtrTy(ctx);
  llvm::FunctionType* pollType = llvm::FunctionType::get(llvm::Type::getVoidTy(ctx), {text, i32}, false);
  llvm::Constant* word = m.getOrInsertGlobal("__cint_poll_word", i32);
  llvm::FunctionCallee poll = m.getOrInsertFunction("__cint_host_loop_poll", pollType);
  // Tells the code generator to expect the call once against 1048576 passes without it, so the
  // loop's usual path stays straight.
  llvm::MDNode* rarely = llvm::MDBuilder(ctx).createBranchWeights(1, 1u << 20);
  for (llvm::Function& f : m) {
    if (f.isDeclaration()) continue;
    llvm::DominatorTree dt(f);
    llvm::LoopInfo li(dt);
    if (li.empty()) continue;
    // All heads and their lines are gathered before the first split, since the loop information
    // describes the function as it was before its blocks changed.
    std::vector<std::pair<llvm::BasicBlock*, llvm::DebugLoc>> heads;
    for (llvm::Loop* l : li.getLoopsInPreorder()) {
      // A cancel names the loop's line.
      llvm::DebugLoc at;
      for (llvm::Instruction& in : *l->getHeader())
        if (in.getDebugLoc() && in.getDebugLoc().getLine()) {
          at = in.getDebugLoc();
          break;
        }
      if (!at) at = l->getStartLoc();
      heads.push_back({l->getHeader(), at});
    }
    // The poll may throw (a cancel): the function unwinds then.
    f.removeFnAttr(llvm::Attribute::NoUnwind);
    for (auto& [head, at] : heads) {
      // The split point lies behind the phi nodes, which must stay first in the head. The head
      // keeps them and gets the check; the rest of its code moves to the new block. Jumps back
      // still lead to the head, so the check runs on every pass.
      llvm::BasicBlock* rest = head->splitBasicBlock(head->getFirstInsertionPt());
      llvm::BasicBlock* call = llvm::BasicBlock::Create(ctx, "", &f, rest);
      head->getTerminator()->eraseFromParent();
      llvm::IRBuilder<> b(head);
      b.SetCurrentDebugLocation(at);
      llvm::Value* set = b.CreateICmpNE(b.CreateLoad(i32, word, true), llvm::ConstantInt::get(i32, 0));
      b.CreateCondBr(set, call, rest, rarely);
      llvm::IRBuilder<> c(call);
      c.SetCurrentDebugLocation(at);
      // The loop's file and line go along: a cancel names them.
      std::string file;
      if (at)
        if (auto* scope = llvm::dyn_cast<llvm::DIScope>(at->getScope())) file = scope->getFilename().str();
      // Without a file name the host gets a null pointer, and hostPoll then leaves the place to be
      // found from the call stack.
      llvm::Value* name = file.empty() ? llvm::ConstantPointerNull::get(llvm::cast<llvm::PointerType>(text))
                                       : c.CreateGlobalStringPtr(file);
      c.CreateCall(poll, {name, llvm::ConstantInt::get(i32, at ? at.getLine() : 0)});
      c.CreateBr(rest);
    }
  }
}

// Sends the script's registrations of exit functions to the engine's own list by renaming the
// functions it calls. Left alone they would reach the process's list and run at its end, when the
// script's code may be long unloaded. A function the script defines itself under such a name is
// not touched.
void Engine::routeAtExit(llvm::Module& m) {
  for (const auto& r : kRoutedAtExit)
    if (llvm::Function* f = m.getFunction(r.first); f && f->isDeclaration()) f->setName(r.second);
  // The handle is normally hidden and local to its object. The one used here lies outside, in the
  // engine, so it must be visible and reached through the table of addresses.
  if (llvm::GlobalVariable* g = m.getGlobalVariable("__dso_handle"); g && g->isDeclaration()) {
    g->setName("__cint_dso_handle");
    g->setVisibility(llvm::GlobalValue::DefaultVisibility);
    g->setDSOLocal(false);
  }
}

// Under the automatic mode a text with a loop gets level 2 and others level 0: compiling takes
// longer than running for code that goes through once. The search ends at the first loop found.
int Engine::levelFor(clang::PartialTranslationUnit& ptu) {
  const int mode = optMode;
  if (mode >= 0) return mode;
  if (!ptu.TUPart) return 0;
  LoopFinder finder(interp->getCompilerInstance()->getSourceManager());
  for (clang::Decl* d : ptu.TUPart->decls()) {
    finder.TraverseDecl(d);
    if (finder.found) return 2;
  }
  return 0;
}

// Sets up LLVM's code generator once for the process, then starts an interpreter. An engine not
// marked prepared counts itself here and draws the next serial number.
bool Engine::create() {
  static std::once_flag once;
  std::call_once(once, [] {
    llvm::InitializeNativeTarget();
    llvm::InitializeNativeTargetAsmPrinter();
  });
  Trace t("create", std::string());
  if (!prepared) {
    ++interpreters;
    serial = ++serials;
  }
  return start(headersPch());
}

// Builds a compiler and an interpreter and feeds it the start-up inputs: an empty one, the C
// headers unless they come precompiled, and the runtime from preamble. What the engine remembered
// of the last interpreter's symbols is emptied, as none of it exists in the new one. After a
// failure nothing half built is left behind.
bool Engine::start(const std::string& pch) {
  std::string res = resourceDir();
  // Keep these options those that precompile the headers (CMakeLists.txt).
  std::vector<const char*> args = {"-xc++",
                                   "-std=c++17",
                                   "-fexceptions",
                                   "-fcxx-exceptions",
                                   "-O0",
                                   "-finstrument-function-entry-bare",
                                   "-gline-tables-only",
                                   // Not the working folder: compiled code
                                   // would be kept per folder a run starts in.
                                   "-fdebug-compilation-dir=.",
                                   "-Wno-invalid-source-encoding",
                                   "-fno-color-diagnostics"};
  if (!res.empty()) {
    args.push_back("-resource-dir");
    args.push_back(res.c_str());
  }
  if (!pch.empty()) {
    args.push_back("-include-pch");
    args.push_back(pch.c_str());
  }
  Trace t("start", pch);
  jitRange = std::make_shared<JitRange>();
  auto ci = clang::IncrementalCompilerBuilder::create(args);
  t.mark("compiler");
  if (!ci) {
    report("Error: cannot start the interpreter: " + llvm::toString(ci.takeError()));
    return false;
  }
  // The driver makes the compiler keep its AST and modules when it is
  // destroyed (a compiler runs once per process); a rebuilt interpreter
  // must give them back.
  (*ci)->getFrontendOpts().DisableFree = false;
  (*ci)->getCodeGenOpts().DisableFree = false;
  // The option names the file already; if it is refused it has to be cleared, or clang would try
  // to read it all the same. The header text is then parsed further down.
  bool withPch = !pch.empty() && pchAccepted(**ci, pch);
  if (!withPch) (*ci)->getPreprocessorOpts().ImplicitPCHInclude.clear();
  g_paths[G__CINT_HEADERS_PRECOMPILED] = withPch ? 1 : 2;
  inputs.clear();
  // Identifies the precompiled headers by path, size, time and inode, as part of the key for kept
  // start-up code. It stays empty when the headers are parsed, and textKey then gives no key.
  headersId.clear();
  struct stat pst;
  if (withPch && ::stat(pch.c_str(), &pst) == 0)
    headersId = pch + "|" + std::to_string(pst.st_size) + "|" + std::to_string(pst.st_mtim.tv_sec) + "." +
                std::to_string(pst.st_mtim.tv_nsec) + "|" + std::to_string(pst.st_ino);
  t.mark("checked");
  auto in = clang::Interpreter::create(std::move(*ci));
  if (!in) {
    report("Error: cannot start the interpreter: " + llvm::toString(in.takeError()));
    return false;
  }
  interp = std::move(*in);
  t.mark("interpreter");
  auto* cinst = const_cast<clang::CompilerInstance*>(interp->getCompilerInstance());
  // The false says that the diagnostics engine does not own the sink, which is a member here and
  // outlives the compiler.
  cinst->getDiagnostics().setClient(&diag, false);
  {
    // The preprocessor takes ownership of the object; the plain pointer kept beside it is valid
    // only as long as the interpreter, so dropInterpreter clears it first.
    auto undoing = std::make_unique<RunPreprocessing>(cinst->getPreprocessor(), inRunCode);
    runPreprocessing = undoing.get();
    cinst->getPreprocessor().addPPCallbacks(std::move(undoing));
  }
  prelude = Prelude();
  ownTU = nullptr;
  // Generated names count afresh in each interpreter: its start code is
  // then the same as the last one's, and found kept.
  counter = 0;
  jitDefined.clear();
  hoisted.clear();
  defined.clear();
  pendingDefs.clear();
  pendingKeys.clear();
  // The first input creates the executor through clang's own path, whose
  // objects keep LLVM's memory manager: let it be an empty one. Everything
  // after it goes through objectLayer.
  cacheDir = objcache::folder();
  keepCompiled = true;
  // The order is fixed: the empty input makes the executor, bindEndings needs the executor to
  // define names in, and the code of preamble refers to those names. ownTU keeps the translation
  // unit of preamble, so that reuseCompiled can look through it after later inputs.
  const bool began = parseAndRun("namespace __cint_boot {}\n", false, true) && bindEndings() &&
                     (withPch || parseAndRun(preambleHeaders(), false, true)) &&
                     parseAndRun(withoutLineTables(preamble()), false, true, &ownTU);
  keepCompiled = false;
  if (!began) {
    // A failure caused by kept code that did not link is worth a second start in which no kept
    // code is used; a failure of another kind is final.
    dropInterpreter();
    if (!keptFailed) return false;
    return withoutKeptCode([&] { return start(pch); });
  }
  // The executor exists once something ran.
  if (auto* jit = const_cast<llvm::orc::LLJIT*>(interp->getExecutionEngine())) {
    // Errors the JIT reports on its own are collected instead of printed, and execute puts them
    // into its message.
    jit->getExecutionSession().setErrorReporter(
        [this](llvm::Error e) { jitErrors += llvm::toString(std::move(e)); });
  }
  markBase();
  dirty = false;
  return true;
}

// Defines names in the JIT's main library at addresses inside this process. A name defined there
// is found before the process's own symbols are searched, so a script that calls exit or abort
// gets the engine's function and the host does not end.
bool Engine::bindEndings() {
  auto* jit = const_cast<llvm::orc::LLJIT*>(interp->getExecutionEngine());
  if (!jit) return false;
  llvm::orc::SymbolMap map;
  auto bind = [&](const char* name, void* fn) {
    map[jit->mangleAndIntern(name)] = llvm::JITEvaluatedSymbol(
        static_cast<llvm::JITTargetAddress>(reinterpret_cast<uintptr_t>(fn)),
        llvm::JITSymbolFlags::Exported | llvm::JITSymbolFlags::Callable);
  };
  bind("exit", reinterpret_cast<void*>(&cint_script_exit));
  bind("_exit", reinterpret_cast<void*>(&cint_script__exit));
  bind("_Exit", reinterpret_cast<void*>(&cint_script__Exit));
  bind("quick_exit", reinterpret_cast<void*>(&cint_script_quick_exit));
  bind("abort", reinterpret_cast<void*>(&cint_script_abort));
  bind("_ZSt9terminatev", reinterpret_cast<void*>(&cint_script_terminate));
  bind("__cxa_throw", reinterpret_cast<void*>(&cint_script_throw));
  bind("__cint_cxa_atexit", reinterpret_cast<void*>(&cint_script_cxa_atexit));
  bind("__cint_atexit", reinterpret_cast<void*>(&cint_script_atexit));
  bind("__cint_host_store", reinterpret_cast<void*>(&Engine::hostStore));
  bind("__cint_host_call", reinterpret_cast<void*>(&Engine::hostCall));
  bind("__cint_host_stack_exhausted", reinterpret_cast<void*>(&Engine::hostStackExhausted));
  bind("__cint_host_poll", reinterpret_cast<void*>(&Engine::hostPoll));
  bind("__cint_host_loop_poll", reinterpret_cast<void*>(&Engine::hostLoopPoll));
  // Same as for functions, without the flag that marks a symbol as callable.
  auto data = [&](const char* name, const void* at) {
    map[jit->mangleAndIntern(name)] = llvm::JITEvaluatedSymbol(
        static_cast<llvm::JITTargetAddress>(reinterpret_cast<uintptr_t>(at)), llvm::JITSymbolFlags::Exported);
  };
  // The handle's address is that of this engine's exit list. exitListFor gets it back as the dso
  // argument and so finds the list of the engine whose code registered, even when another engine
  // is serving.
  data("__cint_dso_handle", &atExits);
  // This interpreter's own stack limit; the poll word is the process's.
  data("__cint_stack_limit", const_cast<char**>(&stackLimit));
  data("__cint_poll_word", const_cast<int*>(&g_pollWord));
  if (llvm::Error e = jit->getMainJITDylib().define(llvm::orc::absoluteSymbols(std::move(map)))) {
    report("Error: cannot start the interpreter: " + llvm::toString(std::move(e)));
    return false;
  }
  return true;
}

// Creates the layer that links objects, on first use. Its memory manager notes the writable
// sections it places in rwPlaced, from which a text's first data are later copied.
llvm::orc::ObjectLayer& Engine::objectLayer(llvm::orc::LLJIT& jit) {
  if (!objLayer) {
    objLayer = std::make_unique<llvm::orc::RTDyldObjectLinkingLayer>(
        jit.getExecutionSession(), [this] { return objectMemory(jitRange, &rwPlaced); });
    // The run's objects keep their line tables for the error line of a
    // fault or an exception.
    objLayer->setNotifyLoaded([this](llvm::orc::MaterializationResponsibility& r,
                                     const llvm::object::ObjectFile& obj,
                                     const llvm::RuntimeDyld::LoadedObjectInfo& info) {
      // An object counts as added when it belongs to the tracker now being filled. Linking can
      // pull in objects of earlier inputs at the same moment, and those must not be mistaken for
      // it when a failure is cleaned up.
      bool added = false;
      if (adding)
        llvm::consumeError(r.withResourceKeyDo(
            [&](llvm::orc::ResourceKey k) { added = k == adding->getKeyUnsafe(); }));
      // The copy for debugging holds the line tables at their final addresses. The reader of those
      // tables is left null and made by lineAt when an address is first looked up.
      runObjects.push_back(std::make_shared<RunObject>(RunObject{info.getObjectForDebug(obj), nullptr, added}));
      // The writable sections placed since the last object are this one's.
      if (added) addedRw = std::move(rwPlaced);
      rwPlaced.clear();
    });
  }
  return *objLayer;
}

// Takes the interpreter apart in the order its parts depend on each other. The script's exit
// functions run first, while their code is still mapped; the JIT session ends before the layer it
// uses goes; the interpreter follows, and the memory range of its code comes last.
void Engine::dropInterpreter() {
  runAtExits();
  Trace t("drop", std::string());  // ending the session releases the objects
  if (interp && objLayer) {
    if (auto* jit = const_cast<llvm::orc::LLJIT*>(interp->getExecutionEngine()))
      llvm::consumeError(jit->getExecutionSession().endSession());
  }
  t.mark("ended");
  runObjects.clear();
  // Kept texts are this interpreter's code.
  keptTexts.clear();
  includedFiles.clear();
  reusedNs.clear();
  rwPlaced.clear();
  addedRw.clear();
  objLayer.reset();
  t.mark("objects");
  // The pass pipelines refer to the target machines and therefore go before them.
  pipeFast.reset();
  pipeOpt.reset();
  tmFast.reset();
  tmOpt.reset();
  // Clang frees the semantic analyser when the incremental action ends and
  // destroys the parser, which still reads it (its scope), afterwards: a
  // read of freed memory that crashed once the memory was reused (as it
  // is when another thread allocates). So the analyser is taken out and
  // destroyed here, while all it refers to still lives; its storage, whose
  // current scope the parser still reads and clears, is freed after the
  // parser. Keeping the whole analyser leaked ~100 KB per rebuild.
  clang::Sema* sema = nullptr;
  if (interp) {
    auto* ci = const_cast<clang::CompilerInstance*>(interp->getCompilerInstance());
    if (ci && ci->hasSema()) {
      sema = ci->takeSema().release();
      sema->~Sema();
    }
  }
  runPreprocessing = nullptr;
  interp.reset();
  ::operator delete(sema);
  t.mark("interp");
  jitRange.reset();
}

// Replaces the interpreter and loads the same prelude again if asked to. Path and text are copied
// out first, because create empties the prelude's record.
void Engine::rebuild(bool reloadPrelude) {
  std::string path, text;
  if (prelude.valid && reloadPrelude) {
    path = prelude.path;
    text = prelude.text;
  }
  dropInterpreter();
  // Gives the freed heap back to the system, so that the memory measured at the end is that of the
  // new interpreter.
  malloc_trim(0);
  if (!create() || path.empty()) return;
  bool wasQuiet = quiet;
  quiet = true;  // its messages were given when it was first loaded
  int r = loadFirst(path, text);
  quiet = wasQuiet;
  if (r != G__LOADFILE_SUCCESS) {
    prelude = Prelude();
    dirty = false;
  }
  // Measured again now that the prelude is in place: its memory belongs to the base and not to the
  // growth.
  markBase();
}

// The part before the marker is ignored, so two calls of one script that differ only there have
// the same key: "int a = 5;" and "int a = 6;", each followed by the marker line and "f();", both
// give the marker line and "f();". A text without the marker is its own key.
std::string Engine::calledKey(const char* text) {
  std::string t = text;
  size_t m = t.find("#line 0\n");
  return m == std::string::npos ? t : t.substr(m);
}

// Opens one namespace per part, since the name may be nested: "a::b" gives "namespace a {
// namespace b { ".
std::string Engine::openNs(const std::string& ns) {
  std::string out;
  size_t b = 0;
  while (b <= ns.size()) {
    size_t e = ns.find("::", b);
    if (e == std::string::npos) e = ns.size();
    out += "namespace " + ns.substr(b, e - b) + " { ";
    b = e + 2;
  }
  return out;
}

// Writes one brace more than there are separators, which matches what openNs opened: "a::b" gives
// "}}".
std::string Engine::closeNs(const std::string& ns) {
  std::string out = "}";
  for (size_t p = ns.find("::"); p != std::string::npos; p = ns.find("::", p + 2)) out += "}";
  return out + "\n";
}

std::string Engine::demangleList(const std::string& msg) {
  // Turns "_Z3foov" names in a JIT message into "foo()".
  std::string out;
  size_t i = 0;
  while (i < msg.size()) {
    // The character before must not be a letter or digit, so that a name with "_Z" in its middle,
    // such as foo_Zed, is not cut in two.
    if (msg.compare(i, 2, "_Z") == 0 && (i == 0 || !std::isalnum((unsigned char)msg[i - 1]))) {
      size_t e = i;
      while (e < msg.size() && (std::isalnum((unsigned char)msg[e]) || msg[e] == '_' || msg[e] == '.'))
        ++e;
      out += llvm::demangle(msg.substr(i, e - i));
      i = e;
    } else {
      out += msg[i++];
    }
  }
  return out;
}

// Turns away a text nested too deeply before clang sees it, and names the line. For a text that
// passes, deepest receives its depth, from which the stack needed for compiling is worked out.
bool Engine::withinBounds(const std::string& code, bool top, long* deepest) {
  cint_src::NestingIssue issue;
  if (cint_src::withinNesting(code, issue, deepest)) return true;
  std::string text = "Error: " + issue.what;
  if (!issue.file.empty()) text += " FILE:" + issue.file;
  text += " LINE:" + std::to_string(issue.line);
  report(text);
  if (top) lastErrorLine = issue.line;
  return false;
}

// With the setting on, clang generates code for inline and unused functions too. Scripts need
// that, because a function one text defines may first be called by a later text; for headers it
// would mean compiling a great deal nobody calls.
void Engine::emitAll(bool on) {
  auto* ci = const_cast<clang::CompilerInstance*>(interp->getCompilerInstance());
  ci->getLangOpts().EmitAllDecls = on;
}

// Hands one input to clang. Until a prelude is valid the input is folded into the running hash in
// inputs, which covers the inputs so far and their order; a change in an early one gives new keys
// to those after it.
llvm::Expected<clang::PartialTranslationUnit&> Engine::parse(const std::string& code, bool system) {
  // Code kept elsewhere is neither generated nor kept from this input.
  emitAll(!system && !codeKept(&interp->getCompilerInstance()->getASTContext()));
  // What start-up code follows from; a run's texts come after it.
  if (!prelude.valid) inputs = hashOf(inputs + (system ? "|s|" : "|u|") + hashOf(code));
  const unsigned mark = system ? 0 : sourceMark();
  // As a destructor it notes the included files on whichever return is taken, after a failed parse
  // as well.
  struct Noting {
    Engine& e;
    bool on;
    unsigned mark;
    ~Noting() {
      if (on) e.noteIncludes(mark);
    }
  } noting{*this, !system, mark};
  if (t_onBigStack) return interp->Parse(code);
  // A pointer is enough to carry the result back from the other thread, as the interpreter owns
  // the translation unit.
  clang::PartialTranslationUnit* got = nullptr;
  llvm::Error err = llvm::Error::success();
  compiling([&] {
    auto ptu = interp->Parse(code);
    if (ptu) got = &*ptu;
    else err = ptu.takeError();
  });
  if (err) return std::move(err);
  return *got;
}

// Applies the warning options given at start once more. It is called after a failed parse, so that
// an option such as the one against encoding warnings holds for later inputs too.
void Engine::restoreDiagnostics() {
  auto* ci = const_cast<clang::CompilerInstance*>(interp->getCompilerInstance());
  clang::ProcessWarningOptions(ci->getDiagnostics(), ci->getDiagnosticOpts(), false);
}

// Takes one input all the way: check the nesting, parse, prepare the module, link and run. top
// says whether an error's line is to be recorded for the host; system marks the engine's own code
// and headers, which skip the nesting check and stay at level 0. With capture the input is
// recorded so that it can run again.
bool Engine::parseAndRun(const std::string& code, bool top, bool system,
                         clang::TranslationUnitDecl** tuOut, KeptText* capture) {
  Trace t("input", code);
  diag.firstErrorLine = -1;
  diag.errors = 0;
  long deepest = 0;
  if (!system && !withinBounds(code, top, &deepest)) return false;
  // The system headers and the engine's own code are shallow.
  NeedScope need(*this, stackNeedFor(deepest));
  clang::PartialTranslationUnit* ptu = nullptr;
  bool parsed = false;
  // Start-up code is kept by what it follows from (a run's by its text).
  KeptByText kept;
  if (keepCompiled && !capture) kept = keptByText(code);
  // The compiling steps share one hand-over to the larger stack. Running the code is left outside
  // it, so script code runs on the caller's thread and calls built-ins there.
  compiling([&] {
    auto got = parseKept(code, system, kept);
    t.mark("parsed");
    if (!got) {
      llvm::consumeError(got.takeError());
      restoreDiagnostics();
      // Needed only when clang gave no error of its own, so that the host sees a reason for the
      // failure in either case.
      if (diag.errors == 0) report("Error: the text could not be parsed");
      return;
    }
    parsed = true;
    ptu = &*got;
    // An input without a module has nothing to run, which counts as success.
    if (!ptu->TheModule) return;
    // Comes before the module is prepared and linked, so that template instances it calls are in
    // the JIT by the time it needs them.
    if (!system) runLateInstances(ptu->TheModule.get());
    t.mark("late");
    // Headers emit only what is used; what scripts use of them lands in the
    // scripts' own modules.
    int level = system ? 0 : levelFor(*ptu);
    if (!system) lastLevel = level;
    prepareModule(*ptu->TheModule, level);
    t.mark("prepared");
  });
  if (!parsed) {
    if (top) lastErrorLine = diag.firstErrorLine > 0 ? diag.firstErrorLine : 0;
    return false;
  }
  if (!ptu->TheModule) return true;
  if (!(capture ? execute(*ptu, top, capture) : executeKept(*ptu, top, kept))) return false;
  if (tuOut) *tuOut = ptu->TUPart;
  // Instances of the interpreter's own templates this input compiled.
  if (!system && ownTU) reuseCompiled(ownTU);
  return true;
}

std::string Engine::hashOf(const std::string& bytes) {
  std::array<uint8_t, 32> h = llvm::SHA256::hash(
      llvm::ArrayRef<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return objcache::hex(llvm::StringRef(reinterpret_cast<const char*>(h.data()), h.size()));
}

// Spares later inputs from compiling inline functions that the JIT already holds. It walks the
// declarations and gives such functions the import attribute, after which clang takes them as
// defined elsewhere and writes a plain call.
void Engine::reuseCompiled(clang::DeclContext* dc) {
  if (!dc) return;
  auto* ci = const_cast<clang::CompilerInstance*>(interp->getCompilerInstance());
  clang::ASTContext& ctx = ci->getASTContext();
  std::unique_ptr<clang::MangleContext> mc(ctx.createMangleContext());
  reuseIn(dc, *mc, ctx);
}

// Goes down through namespaces, extern "C" blocks and classes. Of a function template the
// specialisations are looked at, as the template itself has no code; a class that still depends on
// template parameters is passed over for the same reason.
void Engine::reuseIn(clang::DeclContext* dc, clang::MangleContext& mc, clang::ASTContext& ctx) {
  for (clang::Decl* d : dc->decls()) {
    if (auto* ns = llvm::dyn_cast<clang::NamespaceDecl>(d)) {
      reuseIn(ns, mc, ctx);
    } else if (auto* ls = llvm::dyn_cast<clang::LinkageSpecDecl>(d)) {
      reuseIn(ls, mc, ctx);
    } else if (auto* ft = llvm::dyn_cast<clang::FunctionTemplateDecl>(d)) {
      for (clang::FunctionDecl* f : ft->specializations()) reuseFunction(f, mc, ctx);
    } else if (auto* rd = llvm::dyn_cast<clang::CXXRecordDecl>(d)) {
      if (!rd->isDependentContext() && rd->isCompleteDefinition() && !rd->isLambda())
        reuseIn(rd, mc, ctx);
    } else if (auto* fd = llvm::dyn_cast<clang::FunctionDecl>(d)) {
      reuseFunction(fd, mc, ctx);
    }
  }
}

// A name that is not mangled, such as that of an extern "C" function, is returned as written,
// since that is how the JIT knows it.
std::string Engine::mangled(clang::MangleContext& mc, clang::GlobalDecl gd) {
  std::string n;
  llvm::raw_string_ostream os(n);
  if (mc.shouldMangleDeclName(llvm::cast<clang::NamedDecl>(gd.getDecl()))) mc.mangleName(gd, os);
  else os << llvm::cast<clang::NamedDecl>(gd.getDecl())->getName();
  return os.str();
}

// Marks one function as present, provided that every symbol a call could use is there. The first
// test drops functions that have no code of their own, are already marked, or must be inlined
// where they are used.
void Engine::reuseFunction(clang::FunctionDecl* fd, clang::MangleContext& mc, clang::ASTContext& ctx) {
  if (fd->hasAttr<clang::DLLImportAttr>() || !fd->isInlined() || fd->isConstexpr() ||
      fd->isDependentContext() || fd->isDeleted() || fd->isTrivial() || !fd->isDefined() ||
      fd->hasAttr<clang::AlwaysInlineAttr>())
    return;
  // Every symbol of the function must be there. Constructors and
  // destructors of classes without virtual bases were compiled as their
  // base-object variant only; a declaration calls the complete-object one,
  // the same code: it is defined as the other's address.
  std::string base, complete;
  std::vector<std::string> names;
  bool oneVariant = false;
  if (auto* c = llvm::dyn_cast<clang::CXXConstructorDecl>(fd)) {
    base = mangled(mc, clang::GlobalDecl(c, clang::Ctor_Base));
    complete = mangled(mc, clang::GlobalDecl(c, clang::Ctor_Complete));
    oneVariant = c->getParent()->getNumVBases() == 0;
  } else if (auto* x = llvm::dyn_cast<clang::CXXDestructorDecl>(fd)) {
    base = mangled(mc, clang::GlobalDecl(x, clang::Dtor_Base));
    complete = mangled(mc, clang::GlobalDecl(x, clang::Dtor_Complete));
    oneVariant = x->getParent()->getNumVBases() == 0;
    // A virtual destructor has a third variant, the one that delete calls; the virtual table
    // refers to it, so it has to be there too.
    if (x->isVirtual()) names.push_back(mangled(mc, clang::GlobalDecl(x, clang::Dtor_Deleting)));
  } else {
    names.push_back(mangled(mc, clang::GlobalDecl(fd)));
  }
  // For a class A without virtual bases the constructor's base variant _ZN1AC2Ev is enough;
  // _ZN1AC1Ev is asked for only if the JIT holds it. With virtual bases the two differ and both
  // must be present.
  if (!base.empty()) {
    names.push_back(base);
    if (!oneVariant || jitDefined.count(complete)) names.push_back(complete);
  }
  for (const std::string& n : names)
    if (!jitDefined.count(n)) return;
  // The missing name is defined before the attribute is set: once marked, the function is not
  // compiled again, and a call to an undefined name would fail to link. If that does not work, the
  // function stays as it is.
  if (!base.empty() && !jitDefined.count(complete) && !alias(complete, base)) return;
  fd->addAttr(clang::DLLImportAttr::CreateImplicit(ctx));
}

// Gives a second name to code the JIT already has. The lookup yields the address, linking the
// target first if that has not happened. Only after the definition succeeded is the name listed as
// present.
bool Engine::alias(const std::string& name, const std::string& target) {
  auto* jit = const_cast<llvm::orc::LLJIT*>(interp->getExecutionEngine());
  if (!jit) return false;
  auto sym = jit->lookupLinkerMangled(target);
  if (!sym) {
    llvm::consumeError(sym.takeError());
    return false;
  }
  llvm::orc::SymbolMap map;
  map[jit->mangleAndIntern(name)] = llvm::JITEvaluatedSymbol(
      sym->getAddress(), llvm::JITSymbolFlags::Exported | llvm::JITSymbolFlags::Callable);
  if (llvm::Error e = jit->getMainJITDylib().define(llvm::orc::absoluteSymbols(std::move(map)))) {
    llvm::consumeError(std::move(e));
    return false;
  }
  jitDefined.insert(name);
  return true;
}

// Lists functions the module calls that no one offers: not the JIT, not the engine, not the
// process. What is left is mostly a matter of template instances clang has not generated yet.
std::set<std::string> Engine::missingFunctions(llvm::Module& m) {
  std::set<std::string> out;
  for (llvm::Function& f : m) {
    if (!f.isDeclaration() || f.isIntrinsic() || f.use_empty()) continue;
    std::string n = f.getName().str();
    if (jitDefined.count(n) || n.rfind("__cint", 0) == 0) continue;
    bool routed = false;
    // The exit functions still carry their first names here, as routeAtExit renames them only when
    // the module is prepared.
    for (const auto& r : kRoutedAtExit) routed = routed || n == r.first;
    if (routed) continue;
    if (dlsym(RTLD_DEFAULT, n.c_str())) continue;
    out.insert(n);
  }
  return out;
}

// Gets missing template instances compiled before the module that calls them is linked. A pass
// parses an empty namespace, which collects the code clang has pending into a module, and runs
// that. It ends when nothing is missing, when no new name is left to ask for, or after eight
// rounds; a name still missing then shows up as a link error.
void Engine::runLateInstances(llvm::Module* main) {
  if (!t_onBigStack) return compiling([&] { runLateInstances(main); });
  std::set<std::string> wanted;
  if (main) wanted = missingFunctions(*main);
  if (wanted.empty()) return;
  std::set<std::string> attempted;
  for (int round = 0; round < 8; ++round) {
    // The first round only takes what clang made late; later rounds hand
    // the code generator what is still missing.
    if (round > 0) {
      std::set<std::string> ask;
      // Each name is asked for once only. An instance that could not be made the first time will
      // not come out of another try, and without this the rounds would be used up on it.
      for (const std::string& n : wanted)
        if (attempted.insert(n).second) ask.insert(n);
      if (ask.empty()) return;
      auto* ci = const_cast<clang::CompilerInstance*>(interp->getCompilerInstance());
      std::unique_ptr<clang::MangleContext> mc(ci->getASTContext().createMangleContext());
      InstanceFinder finder(*mc, ask);
      // Each input has a translation unit of its own; walk them all.
      for (clang::TranslationUnitDecl* tu : ci->getASTContext().getTranslationUnitDecl()->redecls())
        finder.TraverseDecl(tu);
      // Switched on before the definitions are handed to the code generator, which would otherwise
      // put off functions that nothing in sight uses.
      emitAll(true);
      std::set<clang::FunctionDecl*> done;
      clang::Sema& sema = ci->getSema();
      for (clang::FunctionDecl* fd : finder.found) {
        if (!done.insert(fd).second) continue;
        // The instance may never have been given its body.
        if (!fd->isDefined())
          sema.InstantiateFunctionDefinition(fd->getPointOfInstantiation(), fd, true, false, true);
        sema.PerformPendingInstantiations();
        const clang::FunctionDecl* def = nullptr;
        if (fd->isDefined(def))
          sema.Consumer.HandleTopLevelDecl(clang::DeclGroupRef(const_cast<clang::FunctionDecl*>(def)));
      }
    }
    auto late = parse("namespace __cint_late {}");
    if (!late) {
      llvm::consumeError(late.takeError());
      restoreDiagnostics();
      return;
    }
    if (late->TheModule) {
      bool any = false;
      for (llvm::Function& f : *late->TheModule) any = any || !f.isDeclaration();
      for (llvm::GlobalVariable& g : late->TheModule->globals()) any = any || !g.isDeclaration();
      if (any) {
        // Has to be read before execute, which frees the module. The instances may call further
        // instances, and those join the names wanted in the next round.
        std::set<std::string> more = missingFunctions(*late->TheModule);
        prepareModule(*late->TheModule, 0);
        execute(*late, false);
        wanted.insert(more.begin(), more.end());
      }
    }
    std::set<std::string> still;
    for (const std::string& n : wanted)
      if (!jitDefined.count(n)) still.insert(n);
    wanted.swap(still);
    if (wanted.empty()) return;
  }
}

// Keeps two target machines, made when first needed: one for level 0, made for quick code
// generation, and one shared by levels 1 and 2. Null sends addAndInitialise down clang's own path.
llvm::TargetMachine* Engine::targetFor(int level) {
  std::unique_ptr<llvm::TargetMachine>& tm = level > 0 ? tmOpt : tmFast;
  if (tm) return tm.get();
  auto jtmb = llvm::orc::JITTargetMachineBuilder::detectHost();
  if (!jtmb) {
    llvm::consumeError(jtmb.takeError());
    return nullptr;
  }
  jtmb->setCodeGenOptLevel(level > 0 ? llvm::CodeGenOpt::Default : llvm::CodeGenOpt::None);
  // The JIT's default large code model keeps the fast instruction selector
  // from handling any call or global: every function went through the slow
  // one. Small and position independent, with calls to other objects
  // through stubs and their data through a table of addresses, is as
  // reachable (an object's own sections share one mapping).
  jtmb->setCodeModel(llvm::CodeModel::Small);
  jtmb->setRelocationModel(llvm::Reloc::PIC_);
  auto made = jtmb->createTargetMachine();
  if (!made) {
    llvm::consumeError(made.takeError());
    return nullptr;
  }
  tm = std::move(*made);
  return tm.get();
}

// Setting up the passes is costly for small inputs, so each of the two pipelines is built once and
// run on one module after another. addPassesToEmitMC returns true when it fails.
Engine::CodeGenPipeline* Engine::pipelineFor(int level, llvm::TargetMachine* tm) {
  std::unique_ptr<CodeGenPipeline>& p = level > 0 ? pipeOpt : pipeFast;
  if (p) return p.get();
  auto made = std::make_unique<CodeGenPipeline>();
  llvm::MCContext* mc = nullptr;
  if (tm->addPassesToEmitMC(made->pm, mc, made->os)) return nullptr;
  p = std::move(made);
  return p.get();
}

// Turns a module into machine code, links it and calls its initialisers. The object comes from the
// code kept by text, from the cache under a key made of the module, or from the code generator. If
// linking fails, everything of the object is taken out again; a fault in the code leaves through
// FaultHere instead.
llvm::Error Engine::addAndInitialise(clang::PartialTranslationUnit& ptu, int level, KeptText* capture,
                                     KeptByText* byText) {
  auto* jit = const_cast<llvm::orc::LLJIT*>(interp->getExecutionEngine());
  llvm::TargetMachine* tm = jit ? targetFor(level) : nullptr;
  if (!tm) return interp->Execute(ptu);  // the first input creates the executor
  llvm::Module& m = *ptu.TheModule;
  std::vector<std::pair<unsigned, std::string>> inits;
  // Clang lists the initialisers in this array with a priority for each. They are taken out and
  // called by hand, so that each call can be guarded. For that they need an external name of their
  // own, by which the JIT can look them up.
  if (llvm::GlobalVariable* gv = m.getGlobalVariable("llvm.global_ctors")) {
    if (auto* ca = llvm::dyn_cast_or_null<llvm::ConstantArray>(gv->getInitializer())) {
      for (llvm::Use& op : ca->operands()) {
        auto* cs = llvm::dyn_cast<llvm::ConstantStruct>(op.get());
        if (!cs || cs->getNumOperands() < 2) continue;
        auto* prio = llvm::dyn_cast<llvm::ConstantInt>(cs->getOperand(0));
        auto* f = llvm::dyn_cast<llvm::Function>(cs->getOperand(1)->stripPointerCasts());
        if (!f) continue;
        f->setName("__cint_init" + std::to_string(++counter));
        f->setLinkage(llvm::GlobalValue::ExternalLinkage);
        inits.push_back({prio ? (unsigned)prio->getZExtValue() : 65535u, f->getName().str()});
      }
    }
    gv->eraseFromParent();
  }
  // Lower priorities run first, and the stable sort keeps the order of the text among equals:
  // 65535, 101, 65535 becomes 101 and then the two others as they stood.
  std::stable_sort(inits.begin(), inits.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  int nf = 0; for (llvm::Function& f : m) nf += !f.isDeclaration();
  Trace tr("jit", std::to_string(nf) + " functions");
  // Outside of start-up no key is made, so a script's texts are not written to the cache.
  const std::string key = byText && !byText->key.empty()        ? byText->key
                          : keepCompiled && !cacheDir.empty() ? objcache::keyOf(m, *tm, level)
                                                              : std::string();
  llvm::SmallVector<char, 0> object;
  if (byText && byText->found) {
    object = std::move(byText->object);
    countPath(G__CINT_KEPT_FOUND);
    tr.mark("kept");
  } else if (!key.empty() && objcache::load(cacheDir, key, object)) {
    countPath(G__CINT_KEPT_FOUND);
    tr.mark("kept");
  } else {
    CodeGenPipeline* pipe = pipelineFor(level, tm);
    if (!pipe)
      return llvm::make_error<llvm::StringError>("cannot generate machine code",
                                                 llvm::inconvertibleErrorCode());
    // The pipeline writes into the same buffer for each module, so it must be empty before the
    // run; it is cleared again after its contents were moved out.
    pipe->object.clear();
    compiling([&] { pipe->pm.run(m); });
    object = std::move(pipe->object);
    pipe->object.clear();
    tr.mark("mc");
    if (!key.empty()) objcache::store(cacheDir, key, object);
    if (keepCompiled) countPath(key.empty() ? G__CINT_KEPT_NOWHERE : G__CINT_KEPT_MADE);
  }
  // The module is not needed once its code exists, and freeing it now keeps memory low while the
  // script runs. The initialisers' names were copied as strings for this reason.
  ptu.TheModule.reset();
  tr.mark("free");
  // The object gets a tracker of its own: when it fails to link, removing
  // it takes its definitions out again. Otherwise a weak one it was the
  // first to make (an inline function, a template instance, the exception
  // personality's reference) stays failed and every later input that links
  // to it fails too. A kept tracker hands its object to the default one.
  llvm::orc::ResourceTrackerSP rt = jit->getMainJITDylib().createResourceTracker();
  // From here on objectLayer marks objects of this tracker as added. Each way out that returns has
  // to reset it.
  adding = rt.get();
  // The bytes are copied before the object is moved into the layer; with them and the names the
  // text can be linked anew later.
  if (capture) {
    capture->objectBytes.assign(object.data(), object.size());
    capture->tracker = rt;
    for (const auto& in : inits) capture->initNames.push_back(in.second);
  }
  llvm::Error linked = objectLayer(*jit).add(
      rt, std::make_unique<llvm::SmallVectorMemoryBuffer>(std::move(object), "cint", false));
  tr.mark("add");
  if (!linked && capture) {
    // Linked as a whole before any of it runs: its writable data then is
    // what every later run of it starts from, and the held values go in.
    linked = locate(*capture, *jit, *capture->held);
    tr.mark("lookup");
    if (!linked) {
      capture->takeFirstBytes(addedRw, runObjects, level);
      keepAdded();
      // After the first bytes were copied, and before the first initialiser: the snapshot must
      // show the data as linked, and the code must find its values in place.
      capture->writeHeld(*capture->held);
      capture->complete = !capture->inits.empty();
      for (void (*init)() : capture->inits)
        if (!guardedCall(init)) throw FaultHere{};
    }
    // They have run already, and the loop below must not run them a second time.
    inits.clear();
  }
  for (size_t i = 0; !linked && i < inits.size(); ++i) {
    auto sym = jit->lookup(inits[i].second);
    tr.mark("lookup");
    if (!sym) {
      linked = sym.takeError();
      break;
    }
    // The first lookup links the object, so from now on it stays, even if its code faults. The
    // mark is cleared before the call, because the code may start nested texts that use the same
    // field.
    if (i == 0) keepAdded();
    if (!guardedCall(reinterpret_cast<void (*)()>(static_cast<uintptr_t>(sym->getAddress()))))
      throw FaultHere{};
  }
  if (linked) {
    adding = nullptr;
    llvm::consumeError(rt->remove());
    // Its line tables would answer for addresses later objects reuse.
    runObjects.erase(std::remove_if(runObjects.begin(), runObjects.end(),
                                    [](const std::shared_ptr<RunObject>& o) { return o->added; }),
                     runObjects.end());
    return linked;
  }
  keepAdded();
  return llvm::Error::success();
}

void Engine::keepAdded() {
  adding = nullptr;
  // Added objects lie at the end of the list, so the walk from the back can stop at the first one
  // without the mark.
  for (auto o = runObjects.rbegin(); o != runObjects.rend() && (*o)->added; ++o) (*o)->added = false;
}

// Runs a prepared module and reports what goes wrong. The functions it defines are entered in
// jitDefined beforehand; only names that were new are remembered, so undoing a failure does not
// strike out copies that earlier inputs made.
bool Engine::execute(clang::PartialTranslationUnit& ptu, bool top, KeptText* capture,
                     KeptByText* byText) {
  std::vector<std::string> defines;
  for (llvm::Function& f : *ptu.TheModule)
    if (!f.isDeclaration() && jitDefined.insert(f.getName().str()).second)
      defines.push_back(f.getName().str());
  bool linked = true;
  const bool ran = runReporting(top, [&] {
    jitErrors.clear();
    if (llvm::Error err = addAndInitialise(ptu, moduleLevel, capture, byText)) {
      // Nothing of it is defined: the next input compiles its own copies.
      for (const std::string& n : defines) jitDefined.erase(n);
      std::string m = llvm::toString(std::move(err));
      // The JIT's own reports are preferred over the returned error when there are any. Line feeds
      // become spaces, because a message is one line for the host.
      std::string failure = jitErrors.empty() ? m : jitErrors;
      failure = "Error: " + demangleList(failure);
      for (char& c : failure)
        if (c == '\n') c = ' ';
      report(failure);
      if (!tmFast) flushFailedInit();
      linked = false;
    }
  });
  return ran && linked;
}

// Runs the body and turns whatever it throws into one message with its place; true means that
// nothing was thrown. The engine's own types are caught before std::exception and the catch-all,
// so that a cancelled run is not reported as an exception of the script.
bool Engine::runReporting(bool top, const std::function<void()>& body) {
  std::string failure;
  Ticking ticking;
  try {
    body();
    return true;
  } catch (const FaultHere&) {
    // The flag stays until scratch: exec and loadfile return at once while it is set, so no more
    // script code runs in a state a fault has left behind.
    faulted = true;
    failure = "Error: " + faultText(g_fault) + where(g_fault, top);
  } catch (const ScriptFaulted&) {
    // Reported where it happened; the error line is the caller's call.
    where(g_hostThrow, top);
    return false;
  } catch (const Cancelled& c) {
    if (c.line > 0) {
      failure = cancelText(c.why) + " FILE:" + c.file + " LINE:" + std::to_string(c.line);
      // A line is given to the host only if it counts within the top-level text. For a loop in a
      // file it is 1, which still tells that there was an error.
      if (top) lastErrorLine = c.file == "(text)" ? c.line : 1;
    } else {
      failure = cancelText(c.why) + where(g_hostThrow, top);
    }
  } catch (const HostFailed&) {
    // A called text ends quietly: the top-level text reports it at its own call.
    if (!top) return false;
    failure = "Error: " + hostFailure + where(g_hostThrow, top);
    hostFailure.clear();
  } catch (const StackExhausted&) {
    failure = "Error: Stack overflow: the script calls itself too deeply" + where(g_hostThrow, top);
  } catch (const Unregistered& u) {
    failure = "Error: Function " + u.name + " is not registered in this run" + where(g_hostThrow, top);
  } catch (const std::exception& x) {
    failure = std::string("Error: Exception thrown by the script: ") + x.what() + thrownWhere(top);
  } catch (...) {
    failure = "Error: Exception thrown by the script" + thrownWhere(top);
  }
  report(failure);
  return false;
}

// The limit is printed in its short form, so 2.5 gives "Error: time limit of 2.5 s". Zero means
// that G__breakkey asked and not the platform's cancel.
std::string Engine::cancelText(int why) {
  if (why == kZkTimedOut) {
    char n[32];
    std::snprintf(n, sizeof n, "%g", ZkScriptTimeLimit());
    return std::string("Error: time limit of ") + n + " s";
  }
  if (why) return "Error: cancelled";
  return "Error: Break: the run was cancelled";
}

// Finds the script's line for a recorded call stack and words it, for example " FILE:(text)
// LINE:3". With top set it also records the line for the host: 3 in this case, and 1 if the place
// is in a file or unknown.
std::string Engine::where(const FaultRecord& f, bool top) {
  std::string file;
  int line = 0;
  lineOf(f, file, line);
  if (top) lastErrorLine = file == "(text)" && line > 0 ? line : 1;
  if (file.empty()) return std::string();
  return " FILE:" + file + " LINE:" + std::to_string(line);
}

std::string Engine::thrownWhere(bool top) {
  void* obj = currentExceptionObject();
  // The recorded throw is used only if it belongs to the exception now being handled. An earlier
  // one that the script caught itself would otherwise lend its line to this error.
  if (obj && obj == g_lastThrow.object) return where(g_lastThrow.where, top);
  if (top) lastErrorLine = 1;
  return std::string();
}

// Translates a code address into file and line by asking the line tables of the run's objects one
// after the other.
bool Engine::lineAt(uint64_t a, std::string& file, int& line) {
  for (const std::shared_ptr<RunObject>& held : runObjects) {
    RunObject& o = *held;
    if (!o.obj.getBinary()) continue;
    if (!o.dwarf) o.dwarf = llvm::DWARFContext::create(*o.obj.getBinary());
    for (const auto& cu : o.dwarf->compile_units()) {
      const llvm::DWARFDebugLine::LineTable* lt = o.dwarf->getLineTableForUnit(cu.get());
      if (!lt || lt->Rows.empty()) continue;
      // The rows carry their section; search the sequences by address.
      uint32_t row = lt->UnknownRowIndex;
      // Rows rise in address within a sequence, so the wanted one is the last that does not lie
      // above the address. With rows at 0x10, 0x18 and 0x20, address 0x1b belongs to the row at
      // 0x18.
      for (const llvm::DWARFDebugLine::Sequence& q : lt->Sequences) {
        if (a < q.LowPC || a >= q.HighPC) continue;
        for (uint32_t i = q.FirstRowIndex; i < q.LastRowIndex && i < lt->Rows.size(); ++i) {
          if (lt->Rows[i].Address.Address > a) break;
          row = i;
        }
        break;
      }
      if (row == lt->UnknownRowIndex) continue;
      const llvm::DWARFDebugLine::Row& r = lt->Rows[row];
      std::string name;
      if (r.Line == 0 ||
          !lt->getFileNameByIndex(r.File, "", llvm::DILineInfoSpecifier::FileLineInfoKind::RawValue,
                                  name))
        continue;
      file = name;
      line = (int)r.Line;
      return true;
    }
  }
  return false;
}

void Engine::lineOf(const FaultRecord& f, std::string& file, int& line) {
  std::string anyFile;
  int anyLine = 0;
  for (int k = 0; k < f.count; ++k) {
    // Return addresses: the call is the instruction before.
    std::string name;
    int n = 0;
    if (!lineAt((uint64_t)f.addrs[k] - 1, name, n)) continue;
    if (name == "(text)") {
      file = name;
      line = n;
      return;
    }
    if (anyFile.empty()) {
      anyFile = name;
      anyLine = n;
    }
  }
  file = anyFile;
  line = anyLine;
}

// Passes a tiny input along clang's own path after a failure there. Its errors are thrown away,
// since execute has reported the failure, and the number in the variable's name keeps it apart
// from earlier ones.
void Engine::flushFailedInit() {
  auto ptu = parse("namespace __cint_flush { int n" + std::to_string(++counter) + "; }");
  if (!ptu) {
    llvm::consumeError(ptu.takeError());
    return;
  }
  jitErrors.clear();
  if (ptu->TheModule) llvm::consumeError(interp->Execute(*ptu));
  jitErrors.clear();
}

// Decides for each #include where its file is. A quoted name is tried beside the including file
// first, then both forms go through the include paths in their order. An angled name found nowhere
// is hoisted, and everything else, absolute paths among it, keeps the default choice.
cint_src::IncludeResolver Engine::resolver(const std::string& baseDir) {
  return [this, baseDir](const std::string& name, bool angled) {
    cint_src::IncludeChoice c;
    if (!name.empty() && name[0] == '/') return c;
    if (!angled && !baseDir.empty() && fileExists(baseDir + "/" + name)) {
      c.kind = cint_src::IncludeChoice::Rewrite;
      c.path = baseDir + "/" + name;
      return c;
    }
    // The list is copied under the lock, so that no lock is held while the disk is searched.
    std::vector<std::string> paths;
    {
      std::lock_guard<std::mutex> lock(sharedLock);
      paths = ipaths;
    }
    for (const std::string& p : paths) {
      std::string f = p + (p.empty() || p.back() == '/' ? "" : "/") + name;
      if (fileExists(f)) {
        c.kind = cint_src::IncludeChoice::Rewrite;
        c.path = f;
        return c;
      }
    }
    if (angled) c.kind = cint_src::IncludeChoice::Hoist;
    return c;
  };
}

// Parses system includes at global scope, ahead of the text that wanted them: inside the text's
// namespace their declarations would land there. An include that fails is taken off the list, so
// that a later text tries it again.
void Engine::hoist(const std::vector<std::string>& dirs) {
  RunCode global(inRunCode, false);
  for (const std::string& d : dirs) {
    if (hoisted.count(d)) continue;
    hoisted.insert(d);
    if (!parseAndRun(d + "\n", false, true)) hoisted.erase(d);
  }
}

// Compiles the waiting definitions of built-ins as one input. Both lists are emptied before that,
// and if the input fails the keys leave defined, so that a new registration produces the
// definitions again.
void Engine::flushBuiltins() {
  if (pendingDefs.empty()) return;
  RunCode global(inRunCode, false);
  std::string code;
  code.swap(pendingDefs);
  std::vector<std::string> keys;
  keys.swap(pendingKeys);
  if (!parseAndRun(code, false))
    for (const std::string& k : keys) defined.erase(k);
}

// Receives the value of an expression from the runtime's put. Each call overwrites the one before,
// which is how the last expression of a text comes to be its result. Without a frame no text is
// waiting for a value and the call does nothing.
void Engine::hostStore(int type, long i, double d) {
  Engine& e = engine();
  if (e.frames.empty()) return;
  G__value& v = e.frames.back().value;
  v = G__value{};
  v.type = type;
  v.tagnum = -1;
  v.typenum = -1;
  if (type == 'd') v.obj.d = d;
  else v.obj.i = i;
}

// Answers why the run should stop, or 0. A limit that has been passed is entered as a cancel
// request, so that whoever asks next sees the same reason. A limit of zero or less means none.
int Engine::cancelReason() {
  int why = ZkCancelRequested();
  if (why) return why;
  const double limit = ZkScriptTimeLimit();
  if (limit > 0 && runStarted &&
      std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count() > limit) {
    ZkRequestCancel(kZkTimedOut);
    return ZkCancelRequested();
  }
  return 0;
}

// Leaves the loop's place in thread variables for hostPoll. If that one throws, the last line here
// is not reached, which is why it clears the file itself before throwing.
void Engine::hostLoopPoll(const char* file, int line) {
  t_pollFile = file;
  t_pollLine = line;
  hostPoll();
  t_pollFile = nullptr;
}

void Engine::hostPoll() {
  // Cleared first, so that loops run on without calling the host until the word is set again.
  g_pollWord = 0;
  // An exception thrown out of a destructor during unwinding would end the process, so nothing is
  // asked for then.
  if (std::uncaught_exceptions() != 0 || t_engine) return;  // unwinding, or code being prepared
  Engine& e = engine();
  if (e.frames.empty() || e.exiting) return;
  int why = e.cancelReason();
  if (!why) {
    // Gives the platform a chance to take in a request that has not been seen yet, then asks
    // again.
    ZkPollCancel();
    why = e.cancelReason();
  }
  if (why || e.cancel) {
    // Set again before the throw: if the script catches the exception and goes on, the next poll
    // stops it once more.
    g_pollWord = 1;
    Cancelled c{why};
    if (t_pollFile && t_pollLine > 0) {
      c.file = t_pollFile;
      c.line = t_pollLine;
    }
    t_pollFile = nullptr;
    throwFromHost(c);
  }
}

// Ends the run by an exception if there is a reason to. A fault comes first, as the script's state
// is broken then, followed by a cancel, a break and a failure set by a built-in. hostCall asks
// both before and after the built-in.
void Engine::stopIfAsked(Engine& e, bool unwinding) {
  if (unwinding) return;
  if (e.faulted) throwFromHost(ScriptFaulted{});
  if (!e.exiting) {
    if (int why = e.cancelReason()) throwFromHost(Cancelled{why});
  }
  if (e.cancel) throwFromHost(Cancelled{});
  if (!e.hostFailure.empty()) throwFromHost(HostFailed{});
}

// Arrives here from the definitions builtinDef writes, with the number of the built-in and its
// packed arguments. The result goes back twice, as an integer and as a floating value, and the
// calling stub takes the one its return type needs.
long Engine::hostCall(int slot, int n, HostArg* a, double* dret) {
  Engine& e = engine();
  bool unwinding = std::uncaught_exceptions() != 0;
  *dret = 0;
  // While exit functions run the host may no longer expect calls, so built-ins do nothing and give
  // 0.
  if (e.exiting) return 0;
  stopIfAsked(e, unwinding);
  Slot s;
  {
    // The slot is copied under the lock, since a registration may enlarge the table while the
    // built-in runs.
    std::lock_guard<std::mutex> lock(sharedLock);
    if (slot < 0 || slot >= (int)slots.size()) return 0;
    s = slots[slot];
  }
  // The code of a built-in outlives the run it was registered for, and scratch only switches its
  // slot off. A script that still calls it gets an error with its name.
  if (!s.active || !s.fn) {
    if (!unwinding) throwFromHost(Unregistered{s.name});
    return 0;
  }
  G__param p;
  // The host's structure has room for 40 arguments; more than that are cut off so as not to write
  // past it.
  p.paran = n < 0 ? 0 : (n > G__MAXFUNCPARA ? G__MAXFUNCPARA : n);
  for (int k = 0; k < p.paran; ++k) {
    G__value& v = p.para[k];
    v = G__value{};
    v.type = a[k].type;
    v.tagnum = -1;
    v.typenum = -1;
    if (a[k].type == 'd' || a[k].type == 'f') v.obj.d = a[k].d;
    else v.obj.i = a[k].i;
  }
  G__value res{};
  res.tagnum = -1;
  res.typenum = -1;
  const std::string& name = s.name;  // a copy: the host may register again meanwhile
  // The host's own code: its faults are the host's.
  const sig_atomic_t wasInScript = g_inScript;
  // Cleared for the length of the call, so that a fault in the host's function is not taken for
  // one of the script. It is put back on both ways out, also when the function throws.
  g_inScript = 0;
  int rc;
  try {
    rc = s.fn(&res, name.c_str(), &p, s.hash);
  } catch (...) {
    g_inScript = wasInScript;
    throw;
  }
  g_inScript = wasInScript;
  // Asked again because the built-in may have called G__cint_failrun or run a nested text that
  // faulted.
  stopIfAsked(e, unwinding);
  // The host set no value, so the function's return code serves as the result in both forms.
  if (res.type == 0) {
    *dret = rc;
    return rc;
  }
  *dret = G__double(res);
  return G__int(res);
}

// Runs a text and returns the value of its last expression. A top-level text starts the clock and
// the stack limit for the run; a nested one inherits them. A text that was run before in the same
// surroundings is taken from the kept ones without compiling.
G__value Engine::exec(const char* text) {
  G__value null{};
  null.tagnum = null.typenum = -1;
  if (!text || !ensure() || faulted) return null;
  bool top = frames.empty();
  if (top) {
    lastErrorLine = 0;
    hostFailure.clear();
    setStackLimit();
    markRunStart();
  }
  // Only the first text of a run qualifies, with nothing loaded but the prelude. Later ones may
  // depend on declarations that are not the same in the next run.
  const bool candidate = top && !nsTouched && onlyPreludeLoaded();
  // A text that may be kept has its plain values held out of it: another
  // run with other values is then the same code.
  std::vector<cint_src::HeldValue> held;
  const std::string fixed =
      candidate ? cint_src::holdValues(cint_src::fixText(text), held) : cint_src::fixText(text);
  // Which file each #include names goes into the key of a kept text.
  std::string includes;
  cint_src::IncludeResolver find = resolver(std::string());
  cint_src::Wrapped w = cint_src::wrap(
      fixed, true, counter,
      candidate ? cint_src::IncludeResolver([&](const std::string& name, bool angled) {
        cint_src::IncludeChoice c = find(name, angled);
        includes += name + (angled ? '>' : '"') + char('0' + c.kind) + c.path + '\0';
        return c;
      })
                : find);
  std::string key;
  if (candidate && fixed.size() <= kMaxKeptText) {
    // The key covers whatever the code depends on: the text without its held values, the files its
    // includes lead to and the optimisation mode. Zero bytes separate the parts, so that two
    // different sets cannot run together into the same key.
    key = fixed + '\0' + includes + '\0' + std::to_string(optMode.load());
    // Includes and built-ins are brought up to date first, because keptFor compares their numbers
    // with those at the time the text was kept.
    hoist(w.hoisted);
    flushBuiltins();
    if (KeptText* kept = keptFor(key)) return runKept(*kept, held, top);
  }
  std::string ns;
  if (top) {
    ns = runNs();
    // Declarations added to a kept text's namespace could clash with a
    // later run of it there.
    if (w.hasDecls && !candidate) forgetKeptIn(ns);
    // From here on the run's namespace has contents, so no later text of this run qualifies for
    // keeping.
    nsTouched = true;
  } else {
    Frame& p = frames.back();
    std::string key = calledKey(text);
    // Files loaded by the same built-in have opened a scope that waits for this text. The text
    // moves in and the scope is remembered under its key, for a later call that loads no files.
    if (!p.pendingUnit.empty()) {
      ns = p.pendingUnit;
      p.pendingUnit.clear();
      calledUnits[key] = ns;
    } else if (w.hasDecls) {
      // The same script called again without loading its files gets a
      // scope inside the earlier call's, where those files' declarations
      // are; its own declarations hide the rest of that call's names.
      auto earlier = calledUnits.find(key);
      ns = newUnit(earlier != calledUnits.end() ? earlier->second : p.ns);
    } else {
      // A nested text without declarations cannot clash with anything and runs in the scope of its
      // caller, whose variables it may set.
      ns = p.ns;
    }
  }
  hoist(w.hoisted);
  flushBuiltins();
  std::string code = openNs(ns) + "\n#line 1 \"(text)\"\n" + w.code + "\n" + closeNs(ns);
  // The frame makes calls from within count as nested and receives the value. It must be on the
  // stack before the code runs and is taken off below on success and failure alike.
  frames.push_back(Frame{ns, std::string(), null});
  KeptText fresh;
  fresh.held = &held;
  // Builds the mangled name by which the JIT knows a held value: length and name of the namespace,
  // then those of the variable. A variable v1 in a namespace run7 becomes _ZN4run72v1E.
  for (const cint_src::HeldValue& h : held)
    fresh.heldNames.push_back("_ZN" + std::to_string(ns.size()) + ns + std::to_string(h.name.size()) + h.name + "E");
  const int warningsBefore = diag.warnings;
  const size_t exitsBefore = atExits.size();
  bool ok;
  {
    RunCode inRun(inRunCode, true);
    ok = parseAndRun(code, top, false, nullptr, candidate ? &fresh : nullptr);
  }
  // Warnings would not be given again: such texts are compiled every time.
  if (!key.empty() && ok && fresh.complete && diag.warnings == warningsBefore) {
    // A text that registered exit functions has objects to destroy at the interpreter's end. Its
    // memory cannot be set back under them, so such a text is linked afresh for each run and
    // others are run again in place.
    fresh.relink = atExits.size() != exitsBefore;
    if (!fresh.relink || (jitRange && jitRange->contains((const void*)fresh.inits.front()))) {
      // Each kind keeps just what it needs: the bytes of the object for linking again, or the
      // first contents of its data for running in place.
      if (fresh.relink) {
        fresh.data.clear();
      } else {
        fresh.tracker = nullptr;  // its object goes to the default tracker
        fresh.objectBytes = std::string();
      }
      // Macros and the like that the text changed are recorded, because a run from kept code skips
      // the preprocessor and has to bring about the same state.
      if (runPreprocessing) fresh.preprocessing = runPreprocessing->effect();
      keep(key, ns, std::move(fresh));
    }
  }
  G__value v = frames.back().value;
  frames.pop_back();
  if (top) cancel = false;
  return ok ? v : null;
}

// Links the kept object once more at a new address. The earlier copy has to leave first, as its
// symbols carry the same names. An error part way can leave neither copy in place, so the caller
// then gives the interpreter up.
llvm::Error Engine::linkCopy(KeptText& k, const std::vector<cint_src::HeldValue>& held) {
  auto* jit = const_cast<llvm::orc::LLJIT*>(interp->getExecutionEngine());
  if (!jit || held.size() != k.heldNames.size())
    return llvm::make_error<llvm::StringError>("the kept code cannot be linked again", llvm::inconvertibleErrorCode());
  if (k.tracker)
    if (llvm::Error e = k.tracker->remove()) return e;
  k.tracker = jit->getMainJITDylib().createResourceTracker();
  adding = k.tracker.get();
  llvm::Error added = objectLayer(*jit).add(
      k.tracker, llvm::MemoryBuffer::getMemBufferCopy(k.objectBytes, "cint"));
  if (added) {
    adding = nullptr;
    return added;
  }
  if (llvm::Error e = locate(k, *jit, held)) {
    adding = nullptr;
    return e;
  }
  keepAdded();
  return llvm::Error::success();
}

// Finds the addresses of the initialisers and the held values in one lookup, which also links the
// object. The names are in one row with the initialisers in front: with one initialiser and two
// values, place 0 is code and places 1 and 2 take the types of held[0] and held[1].
llvm::Error Engine::locate(KeptText& k, llvm::orc::LLJIT& jit, const std::vector<cint_src::HeldValue>& held) {
  std::vector<std::string> names = k.initNames;
  names.insert(names.end(), k.heldNames.begin(), k.heldNames.end());
  llvm::orc::SymbolLookupSet wanted;
  for (const std::string& n : names) wanted.add(jit.mangleAndIntern(n));
  auto found = jit.getExecutionSession().lookup(
      llvm::orc::makeJITDylibSearchOrder(&jit.getMainJITDylib(), llvm::orc::JITDylibLookupFlags::MatchAllSymbols),
      std::move(wanted));
  if (!found) return found.takeError();
  k.inits.clear();
  k.heldAt.clear();
  for (size_t i = 0; i < names.size(); ++i) {
    void* at = reinterpret_cast<void*>(static_cast<uintptr_t>((*found)[jit.mangleAndIntern(names[i])].getAddress()));
    if (i < k.initNames.size()) k.inits.push_back(reinterpret_cast<void (*)()>(at));
    else k.heldAt.push_back({at, held[i - k.initNames.size()].type});
  }
  return llvm::Error::success();
}

// True for an empty list as well, when a text runs without any file.
bool Engine::onlyPreludeLoaded() const {
  for (const std::string& l : loaded)
    if (!prelude.valid || l != prelude.path) return false;
  return true;
}

// Returns a kept text if compiling it now would give the same code. A header or built-in added
// since then could change which function a call selects, so differing counts make it invalid, and
// it is dropped.
Engine::KeptText* Engine::keptFor(const std::string& key) {
  auto it = keptTexts.find(key);
  if (it == keptTexts.end()) return nullptr;
  const KeptText& k = it->second;
  bool sound = k.hoistedCount == hoisted.size() && k.definedCount == defined.size();
  // A later text made one of its statics, to be destroyed with the interpreter.
  for (size_t i = 0; sound && !k.relink && i < atExits.size(); ++i)
    sound = !(atExits[i].fn && k.holds(atExits[i].arg));
  if (sound) return &it->second;
  keptTexts.erase(it);
  return nullptr;
}

// When the store is full, the text whose last use lies furthest back makes room. keptClock rises
// with every use and so orders them without a real clock.
void Engine::keep(const std::string& key, const std::string& ns, KeptText&& k) {
  if (keptTexts.size() >= kMaxKeptTexts) {
    auto oldest = keptTexts.begin();
    for (auto it = keptTexts.begin(); it != keptTexts.end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    keptTexts.erase(oldest);
  }
  k.ns = ns;
  k.hoistedCount = hoisted.size();
  k.definedCount = defined.size();
  k.used = ++keptClock;
  keptTexts[key] = std::move(k);
}

// Called when other declarations are about to enter the namespace, where a kept text of the same
// namespace could no longer run on its own.
void Engine::forgetKeptIn(const std::string& ns) {
  for (auto it = keptTexts.begin(); it != keptTexts.end();)
    it = it->second.ns == ns ? keptTexts.erase(it) : std::next(it);
}

// Runs a kept text without parsing or compiling. Its data are put back to what they were before
// the first run, or a new copy is linked, then this run's values are written and the initialisers
// called, under the same reporting as a fresh text.
G__value Engine::runKept(KeptText& k, const std::vector<cint_src::HeldValue>& held, bool top) {
  Trace t("kept", k.ns);
  countPath(G__CINT_TEXT_REUSED);
  k.used = ++keptClock;
  // The kept code lives in the namespace it was compiled in, so this run takes that one over.
  reusedNs = k.ns;
  nsTouched = true;
  if (runPreprocessing) runPreprocessing->apply(k.preprocessing);
  lastLevel = k.level;
  G__value null{};
  null.tagnum = null.typenum = -1;
  // A copy placed outside the range would be unmapped when taken out.
  bool lastCopy = false;
  if (k.relink) {
    if (llvm::Error e = linkCopy(k, held)) {
      // Its names may be gone from the JIT: the next run gets a new interpreter.
      report("Error: " + demangleList(llvm::toString(std::move(e))));
      dirty = true;
      keptTexts.clear();
      return null;
    }
    lastCopy = !jitRange || !jitRange->contains((const void*)k.inits.front());
  } else {
    for (auto& [at, bytes] : k.data) std::memcpy(at, bytes.data(), bytes.size());
    // scratch emptied the list of objects, and without this entry a fault in the text could not be
    // given a line.
    if (k.object) runObjects.push_back(k.object);
  }
  // Comes after the data were set back, which would otherwise overwrite the new values with the
  // first run's.
  k.writeHeld(held);
  t.mark("reset");
  frames.push_back(Frame{k.ns, std::string(), null});
  const bool ok = runReporting(top, [&] {
    for (void (*init)() : k.inits)
      if (!guardedCall(init)) throw FaultHere{};
  });
  G__value v = frames.back().value;
  frames.pop_back();
  if (top) cancel = false;
  if (lastCopy) forgetKeptIn(reusedNs);
  return ok ? v : null;
}

// Joins a relative path to the working folder without tidying it, so a.c and ./a.c stay two names
// for the list of loaded files.
std::string Engine::absolute(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return p;
  return std::string(cwd) + "/" + p;
}

// Loads a file into the scope its caller implies. The first file of a run becomes the prelude at
// global scope; others at top level go into the run's namespace, and those loaded from a built-in
// go into a scope that the next text of that built-in joins.
int Engine::loadfile(const char* filename) {
  if (!filename || !ensure() || faulted) return G__LOADFILE_FAILURE;
  std::string path = absolute(filename);
  bool top = frames.empty();
  if (top) {
    lastErrorLine = 0;
    markRunStart();
  }
  for (const std::string& l : loaded)
    if (l == path) return G__LOADFILE_DUPLICATE;
  std::string text;
  if (!readFile(path, text)) {
    report(std::string("Error: cannot open file \"") + filename + "\"");
    return G__LOADFILE_FAILURE;
  }
  if (top) setStackLimit();
  if (top && loaded.empty()) {
    int r = loadFirst(path, text);
    if (r == G__LOADFILE_SUCCESS) loaded.push_back(path);
    return r;
  }
  cint_src::Wrapped w =
      cint_src::wrap(cint_src::fixText(text), false, counter, resolver(dirOf(path)));
  hoist(w.hoisted);
  flushBuiltins();
  std::string head = lineHead(path);
  std::string ns;
  if (top) {
    ns = runNs();
    forgetKeptIn(ns);
    nsTouched = true;
  } else {
    Frame& p = frames.back();
    // The first file opens the scope and the following ones find it open, so they see each other's
    // declarations.
    if (p.pendingUnit.empty()) p.pendingUnit = newUnit(p.ns);
    ns = p.pendingUnit;
  }
  frames.push_back(Frame{ns, std::string(), G__value{}});
  bool ok;
  {
    RunCode inRun(inRunCode, true);
    ok = parseAndRun(openNs(ns) + "\n" + head + w.code + "\n" + closeNs(ns), top);
  }
  frames.pop_back();
  if (top) cancel = false;
  if (!ok) return G__LOADFILE_FAILURE;
  // Entered only after success, so that a file that failed can be loaded again in the same run.
  loaded.push_back(path);
  return G__LOADFILE_SUCCESS;
}

// Marks the functions and variables in the code as having no line information. Their frames then
// give lineAt no answer, and an error inside them is placed at the script line that led there.
std::string Engine::withoutLineTables(const std::string& code) {
  return "#pragma clang attribute push (__attribute__((nodebug)), "
         "apply_to = any(hasType(functionType), variable(unless(is_parameter))))\n" +
         code + "\n#pragma clang attribute pop\n";
}

// Quotes and backslashes would end or change the name in the directive, so a"b is written as a\"b.
std::string Engine::lineHead(const std::string& path) {
  std::string quoted;
  for (char c : path) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "#line 1 \"" + quoted + "\"\n";
}

// Reuses the prelude if the text is the same, whatever its path, and sets its globals back.
// Messages held from an earlier load of it are passed on now, once.
int Engine::loadFirst(const std::string& path, const std::string& text) {
  if (prelude.valid && prelude.text == text && !dirty) {
    for (const std::string& m : firstMessages) deliver(m);
    firstMessages.clear();
    resetPrelude();
    return G__LOADFILE_SUCCESS;
  }
  firstMessages.clear();
  // Another prelude gets a new interpreter before its system headers are
  // parsed, or they would be parsed into the one it replaces.
  if (prelude.valid || dirty) {
    rebuild(false);
    if (!interp) return G__LOADFILE_FAILURE;
  }
  cint_src::Wrapped w =
      cint_src::wrap(cint_src::fixText(text), false, counter, resolver(dirOf(path)));
  hoist(w.hoisted);
  flushBuiltins();
  return loadPrelude(path, text, withoutLineTables(lineHead(path) + w.code + "\n"));
}

// Compiles the prelude at global scope and records how to set its globals back. The order matters:
// stubs for the built-ins it declares are defined before its own code is linked, and the globals
// are copied after its initialisers have run.
int Engine::loadPrelude(const std::string& path, const std::string& text, const std::string& code) {
  if (prelude.valid && prelude.text == text) {
    resetPrelude();
    return G__LOADFILE_SUCCESS;
  }
  if (prelude.valid || dirty) {
    rebuild(false);
    if (!interp) return G__LOADFILE_FAILURE;
  }
  Trace t("prelude", code);
  // Code compiled while this is alive may be kept for later processes; the destructor ends that on
  // every return.
  struct Keeping {
    bool& on;
    explicit Keeping(bool& o) : on(o) { on = true; }
    ~Keeping() { on = false; }
  } keeping(keepCompiled);
  diag.firstErrorLine = -1;
  diag.errors = 0;
  long deepest = 0;
  cint_src::NestingIssue deep;
  // A text beyond the nesting bounds gets a need of 0, which compiling treats as unknown and sends
  // to the larger stack.
  NeedScope need(*this, cint_src::withinNesting(code, deep, &deepest) ? stackNeedFor(deepest) : 0);
  KeptByText kept = keptByText(code);
  auto ptu = parseKept(code, false, kept);
  if (!ptu) {
    llvm::consumeError(ptu.takeError());
    restoreDiagnostics();
    if (diag.errors == 0) report("Error: the file could not be parsed");
    lastErrorLine = diag.firstErrorLine > 0 ? diag.firstErrorLine : 0;
    dirty = true;  // its partial declarations sit at global scope
    return G__LOADFILE_FAILURE;
  }
  // Built-ins the prelude declares get their definitions now, so that its
  // own code links; registration later only points them at the host.
  if (ptu->TUPart) {
    std::string stubs = builtinStubs(ptu->TUPart);
    if (!stubs.empty() && !parseAndRun(withoutLineTables(stubs), false)) {
      if (keptFailed) return loadAgain(path, text);
      dirty = true;
      return G__LOADFILE_FAILURE;
    }
  }
  if (ptu->TheModule) {
    runLateInstances(ptu->TheModule.get());
    // The prelude is compiled at every interpreter start and holds thin
    // wrappers: optimising it would double that cost for nothing.
    const int mode = optMode;
    prepareModule(*ptu->TheModule, mode >= 0 ? mode : 0);
  }
  t.mark("parsed");
  // Initialisers of the prelude may call built-ins or store values, and both look for a frame.
  frames.push_back(Frame{std::string(), std::string(), G__value{}});
  bool ok = !ptu->TheModule || executeKept(*ptu, true, kept);
  if (ok) reuseCompiled(ptu->TUPart);
  frames.pop_back();
  t.mark("executed");
  cancel = false;
  if (keptFailed) return loadAgain(path, text);
  if (!ok) {
    dirty = true;
    return G__LOADFILE_FAILURE;
  }
  prelude = Prelude();
  prelude.path = path;
  prelude.text = text;
  prelude.valid = capturePrelude(*ptu);
  if (keptFailed) return loadAgain(path, text);
  if (!prelude.valid) dirty = true;
  return G__LOADFILE_SUCCESS;
}

// The dirty mark makes loadFirst build a new interpreter, because the attempt has left
// declarations at global scope.
int Engine::loadAgain(const std::string& path, const std::string& text) {
  dirty = true;
  return withoutKeptCode([&] { return loadFirst(path, text); });
}

// Looks for code kept under a key made of the text. It counts as found only if the functions it
// defines can be listed too, as jitDefined has to learn of them.
Engine::KeptByText Engine::keptByText(const std::string& code) {
  KeptByText k;
  k.key = textKey(code);
  k.found = !k.key.empty() && objcache::load(cacheDir, k.key, k.object) && definedFunctions(k.object, k.defines);
  return k;
}

// While the mark is on, parse switches off the generation of all declarations. The input still has
// to be parsed, since later inputs need what it declares.
llvm::Expected<clang::PartialTranslationUnit&> Engine::parseKept(const std::string& code, bool system,
                                                                 const KeptByText& kept) {
  struct Marking {
    const clang::ASTContext* ctx;
    Marking(const clang::ASTContext* c, bool on) : ctx(on ? c : nullptr) {
      if (ctx) setCodeKept(ctx, true);
    }
    ~Marking() {
      if (ctx) setCodeKept(ctx, false);  // whichever way the parse ends
    }
  } marking(&interp->getCompilerInstance()->getASTContext(), kept.found);
  return parse(code, system);
}

// Runs start-up code, kept or new. Messages are held back for kept code, because a failure there
// is followed by another try with fresh code. Its function names come from the object, as the
// module was parsed without generating them.
bool Engine::executeKept(clang::PartialTranslationUnit& ptu, bool top, KeptByText& kept) {
  const bool wasQuiet = quiet;
  quiet = quiet || kept.found;
  const bool ok = execute(ptu, top, nullptr, &kept);
  quiet = wasQuiet;
  if (ok && kept.found) jitDefined.insert(kept.defines.begin(), kept.defines.end());
  // The file that did not link is deleted, so that the next process does not meet it, and
  // keptFailed tells the callers to start over.
  if (!ok && kept.found) {
    ::unlink((cacheDir + "/" + kept.key + ".o").c_str());
    keptFailed = true;
  }
  return ok;
}

// Makes the key from everything the code follows from: the generator, the level, the headers, the
// inputs before it and the text itself. An empty key means that the text cannot be kept this way.
std::string Engine::textKey(const std::string& code) {
  if (noCodeKept || headersId.empty() || cacheDir.empty() || !interp) return std::string();
  // Such words make the result depend on other files, the time of compiling or an order the text
  // alone does not show, so equal text would not mean equal code.
  for (const char* w : {"#include", "#import", "__has_include", "#embed", "__DATE__", "__TIME__", "__TIMESTAMP__",
                        "init_priority"})
    if (code.find(w) != std::string::npos) return std::string();
  const int mode = optMode;
  const int level = mode >= 0 ? mode : 0;
  // The first input, which makes the executor, goes clang's own way.
  llvm::TargetMachine* tm = interp->getExecutionEngine() ? targetFor(level) : nullptr;
  if (!tm) return std::string();
  return "p" + hashOf("text|" + objcache::generator(*tm) + "|" + std::to_string(level) + "|" + headersId + "|" +
                      inputs + "|" + code);
}

// Reads the names of the functions an object defines from its symbol table. False means that the
// object could not be read and is not to be used.
bool Engine::definedFunctions(const llvm::SmallVector<char, 0>& obj, std::vector<std::string>& out) {
  auto file = llvm::object::ObjectFile::createObjectFile(
      llvm::MemoryBufferRef(llvm::StringRef(obj.data(), obj.size()), "cint"));
  if (!file) {
    llvm::consumeError(file.takeError());
    return false;
  }
  for (const llvm::object::SymbolRef& sym : (*file)->symbols()) {
    auto flags = sym.getFlags();
    auto type = sym.getType();
    auto name = sym.getName();
    // LLVM wants each error looked at before it is destroyed, so all three are consumed before
    // leaving.
    if (!flags || !type || !name) {
      if (!flags) llvm::consumeError(flags.takeError());
      if (!type) llvm::consumeError(type.takeError());
      if (!name) llvm::consumeError(name.takeError());
      return false;
    }
    if (!(*flags & llvm::object::SymbolRef::SF_Undefined) && *type == llvm::object::SymbolRef::ST_Function)
      out.push_back(name->str());
  }
  return true;
}

// Returns the number for a key of name and argument kinds, adding a slot if there is none.
// Compiled stubs contain the number as a constant, so slots are not removed or moved; a new run
// only switches them off.
int Engine::slotFor(const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> lock(sharedLock);
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].key == key) return (int)i;
  slots.push_back(Slot{});
  slots.back().key = key;
  slots.back().name = name;
  return (int)slots.size() - 1;
}

// Writes the script-side function of a built-in. For int jmessage(const char*, int) with slot 3
// the arguments are packed as {67, (long)(__p0), 0} and {105, (long)(__p1), 0}, the codes of 'C'
// and 'i', and passed on by ::__cint::call(3, 2, __a, &__d). Without parameters the array gets one
// empty entry, as it cannot have none.
std::string Engine::builtinDef(const std::string& ret, const std::string& name,
                               const std::vector<std::pair<std::string, char>>& params,
                               const std::vector<std::string>& defaults, int slot) {
  std::string def = ret + " " + name + "(";
  std::string pack;
  for (size_t i = 0; i < params.size(); ++i) {
    std::string an = "__p" + std::to_string(i);
    def += (i ? ", " : "") + params[i].first + " " + an;
    if (i < defaults.size() && !defaults[i].empty()) def += " = " + defaults[i];
    char letter = params[i].second;
    std::string l = std::to_string((int)letter);
    if (letter == 'd' || letter == 'f') pack += "{" + l + ", 0, (double)(" + an + ")}, ";
    else pack += "{" + l + ", (long)(" + an + "), 0}, ";
  }
  def += ") {\n  ::__cint::Arg __a[" + std::to_string(params.empty() ? 1 : params.size()) +
         "] = {" + (params.empty() ? std::string("{0, 0, 0}") : pack) +
         "};\n  double __d = 0;\n  long __r = ::__cint::call(" + std::to_string(slot) + ", " +
         std::to_string(params.size()) + ", __a, &__d);\n";
  if (ret == "void") def += "  (void)__r;\n";
  else if (ret == "double" || ret == "float") def += "  (void)__r;\n  return (" + ret + ")__d;\n";
  else def += "  return (" + ret + ")__r;\n";
  return def + "}\n";
}

// Gives two answers about a type: the letter the host sees and the coarser kind used in a slot's
// key. const char* has letter 'C' and void* has 'Y', but both are of kind 'p'. Zero means that the
// type cannot be passed, as with a class or a reference.
char Engine::kindOf(clang::QualType t, char& letter) {
  t = t.getCanonicalType();
  if (t->isRealFloatingType()) {
    letter = 'd';
    return 'd';
  }
  if (t->isPointerType()) {
    clang::QualType pt = t->getPointeeType().getUnqualifiedType();
    letter = pt->isCharType() ? 'C' : 'Y';
    return 'p';
  }
  if (t->isIntegralOrEnumerationType()) {
    letter = 'i';
    return 'i';
  }
  return 0;
}

// Finds functions the prelude declares but does not define and writes stubs for them. Their keys
// are formed as in registerFunction, which then finds the slot and the definition in place and
// only has to enter the host's function.
std::string Engine::builtinStubs(clang::TranslationUnitDecl* tu) {
  const clang::CompilerInstance* ci = interp->getCompilerInstance();
  clang::ASTContext& ctx = ci->getASTContext();
  const clang::SourceManager& sm = ci->getSourceManager();
  std::unique_ptr<clang::MangleContext> mc(ctx.createMangleContext());
  clang::PrintingPolicy pp = ctx.getPrintingPolicy();
  std::string out;
  std::set<const clang::FunctionDecl*> seen;
  for (clang::Decl* d : tu->decls()) {
    auto* fd = llvm::dyn_cast<clang::FunctionDecl>(d);
    if (!fd || llvm::isa<clang::CXXMethodDecl>(fd) || fd->isDefined() || fd->isVariadic() ||
        !fd->getIdentifier() || fd->isTemplated() || fd->isExternC() ||
        sm.isInSystemHeader(fd->getLocation()))
      continue;
    // A function may be declared several times, and two definitions of it would not compile.
    if (!seen.insert(fd->getCanonicalDecl()).second) continue;
    std::string mangled;
    {
      llvm::raw_string_ostream os(mangled);
      if (mc->shouldMangleDeclName(fd)) mc->mangleName(clang::GlobalDecl(fd), os);
      else os << fd->getName();
    }
    // The process has a function of that name already, so the prelude links to it directly.
    if (dlsym(RTLD_DEFAULT, mangled.c_str())) continue;
    std::vector<std::pair<std::string, char>> params;
    std::string kinds;
    bool ok = true;
    for (clang::ParmVarDecl* p : fd->parameters()) {
      char letter = 0;
      char k = kindOf(p->getType(), letter);
      if (!k) ok = false;
      kinds += k;
      params.push_back({p->getType().getAsString(pp), letter});
    }
    clang::QualType rt = fd->getReturnType();
    char rl = 0;
    if (!ok || (!rt->isVoidType() && !kindOf(rt, rl))) continue;
    std::string name = fd->getName().str();
    std::string key = name + "/" + kinds;
    int slot = slotFor(key, name);
    defined.insert(key);
    out += builtinDef(rt.getAsString(pp), name, params, {}, slot);
  }
  return out;
}

// Collects the variables that a run can change. Constants and references are left out, the first
// because they keep their value and the second because they cannot be bound again.
void Engine::collectVars(clang::DeclContext* dc, std::vector<clang::VarDecl*>& out) {
  for (clang::Decl* d : dc->decls()) {
    if (auto* ns = llvm::dyn_cast<clang::NamespaceDecl>(d)) {
      collectVars(ns, out);
    } else if (auto* ls = llvm::dyn_cast<clang::LinkageSpecDecl>(d)) {
      collectVars(ls, out);
    } else if (auto* v = llvm::dyn_cast<clang::VarDecl>(d)) {
      if (v->hasGlobalStorage() && !v->isStaticDataMember() &&
          v->isThisDeclarationADefinition() == clang::VarDecl::Definition &&
          !v->getType().isConstQualified() && !v->getType()->isReferenceType() &&
          !v->getDeclContext()->isDependentContext())
        out.push_back(v);
    }
  }
}

// Records how each global of the prelude gets its first value back. Trivially copyable ones are
// saved as bytes; for others a function is compiled that assigns a new object made from the
// initialiser in the source.
bool Engine::capturePrelude(clang::PartialTranslationUnit& ptu) {
  if (!ptu.TUPart) return true;
  std::vector<clang::VarDecl*> vars;
  collectVars(ptu.TUPart, vars);
  const clang::CompilerInstance* ci = interp->getCompilerInstance();
  clang::ASTContext& ctx = ci->getASTContext();
  const clang::SourceManager& sm = ci->getSourceManager();
  const clang::LangOptions& lo = ci->getLangOpts();
  std::string resetBody;
  for (clang::VarDecl* v : vars) {
    clang::QualType t = v->getType();
    std::string name = "::" + v->getQualifiedNameAsString();
    if (t.isTriviallyCopyableType(ctx)) {
      auto addr = interp->getSymbolAddress(clang::GlobalDecl(v));
      if (!addr) {
        llvm::consumeError(addr.takeError());
        continue;
      }
      Snapshot s;
      s.addr = reinterpret_cast<void*>(static_cast<uintptr_t>(*addr));
      if (v->getDeclContext()->getRedeclContext()->isTranslationUnit() && v->getIdentifier()) {
        clang::QualType c = t.getCanonicalType();
        char letter = ctx.hasSameType(c, ctx.IntTy)      ? 'i'
                      : ctx.hasSameType(c, ctx.LongTy)   ? 'l'
                      : ctx.hasSameType(c, ctx.DoubleTy) ? 'd'
                                                         : 0;
        // Only variables directly at global scope and of exactly these three types are offered to
        // G__cint_preludeglobal, since the host writes through the address without a conversion.
        if (letter) prelude.globals[v->getName().str()] = PreludeGlobal{s.addr, letter};
      }
      size_t size = (size_t)ctx.getTypeSizeInChars(t).getQuantity();
      s.bytes.assign((char*)s.addr, (char*)s.addr + size);
      prelude.snaps.push_back(std::move(s));
      continue;
    }
    if (t->isArrayType()) continue;
    // What stands between the variable's name and the end of its declaration is its initialiser. S
    // s("a") gives ("a"), S s = "a" becomes ("a") as well, S s = {1, 2} gives {1, 2}, and a plain
    // S s turns into ().
    clang::SourceLocation nameEnd =
        clang::Lexer::getLocForEndOfToken(sm.getFileLoc(v->getLocation()), 0, sm, lo);
    clang::SourceLocation declEnd =
        clang::Lexer::getLocForEndOfToken(sm.getFileLoc(v->getEndLoc()), 0, sm, lo);
    std::string init;
    if (nameEnd.isValid() && declEnd.isValid() && sm.isBeforeInTranslationUnit(nameEnd, declEnd)) {
      init = clang::Lexer::getSourceText(clang::CharSourceRange::getCharRange(nameEnd, declEnd),
                                         sm, lo)
                 .str();
    }
    size_t b = init.find_first_not_of(" \t\r\n");
    init = b == std::string::npos ? std::string() : init.substr(b);
    if (init.empty()) {
      init = "()";
    } else if (init[0] == '=') {
      std::string rest = init.substr(1);
      size_t r = rest.find_first_not_of(" \t\r\n");
      rest = r == std::string::npos ? std::string() : rest.substr(r);
      init = !rest.empty() && rest[0] == '{' ? rest : "(" + rest + ")";
    } else if (init[0] != '(' && init[0] != '{') {
      continue;
    }
    // Each variable gets a block of its own, so that __T can be declared anew: for s above it
    // reads { using __T = decltype(::s); ::s = __T("a"); }.
    resetBody += "{ using __T = decltype(" + name + "); " + name + " = __T" + init + "; }\n";
  }
  if (resetBody.empty()) return true;
  // A global that cannot be assigned keeps its value from run to run; the
  // prelude stays usable.
  std::string fn = "__cint_prelude_reset" + std::to_string(++counter);
  const bool wasQuiet = quiet;
  quiet = true;
  bool ok = parseAndRun(withoutLineTables("extern \"C\" void " + fn + "() {\n" + resetBody + "}\n"), false);
  quiet = wasQuiet;
  if (!ok) return true;
  auto addr = interp->getSymbolAddress(llvm::StringRef(fn));
  if (!addr) {
    llvm::consumeError(addr.takeError());
    return false;
  }
  prelude.reset = reinterpret_cast<void (*)()>(static_cast<uintptr_t>(*addr));
  return true;
}

// The saved bytes go back first, because the compiled function may read plain globals while it
// makes the others. If it fails, the interpreter is marked for replacement.
void Engine::resetPrelude() {
  for (Snapshot& s : prelude.snaps) std::memcpy(s.addr, s.bytes.data(), s.bytes.size());
  if (!prelude.reset) return;
  setStackLimit();
  frames.push_back(Frame{std::string(), std::string(), G__value{}});
  try {
    if (!guardedCall(prelude.reset)) throw FaultHere{};
  } catch (...) {
    report("Error: the prelude's globals could not be set up again");
    dirty = true;
  }
  frames.pop_back();
}

// Only the first load or text of a run sets the time, so the limit covers the run as a whole and
// not each text.
void Engine::markRunStart() {
  if (runStarted) return;
  runStarted = true;
  runStart = std::chrono::steady_clock::now();
}

// Ends a run and leaves a clean table for the next. What belongs to the run is emptied, while
// code, slot numbers and the prelude stay. It does nothing while script code runs, as the frames
// in use refer to that state.
void Engine::scratch() {
  if (!frames.empty()) return;
  ++run;
  runStarted = false;
  ZkClearCancel();
  g_pollWord = 0;
  loaded.clear();
  calledUnits.clear();
  {
    std::lock_guard<std::mutex> lock(sharedLock);
    for (Slot& s : slots) s.active = false;
  }
  lastErrorLine = 0;
  cancel = false;
  hostFailure.clear();
  runObjects.clear();
  reusedNs.clear();
  nsTouched = false;
  // Macros a script defined are not bound to a namespace and would reach the next run, so they are
  // taken back here.
  if (interp && runPreprocessing) runPreprocessing->undo();
  // After a fault the interpreter's state cannot be trusted.
  if (faulted) dirty = true;
  if (interp && includesChanged()) dirty = true;
  faulted = false;
}

void Engine::markBase() {
  baseFree = heapFreeKB();
  baseRss = rssKB();
}

// Adds the growth in resident memory and the free heap used up since markBase. With 8000 KB more
// resident and the free heap down from 5000 to 1000 KB the sum is 12000 KB, which is under a bound
// of 16384.
bool Engine::overBound() {
  const long base = baseRss;
  if (base <= 0) return false;
  const long resident = rssKB() - base;
  if (resident > boundKB) return true;
  // Reading the heap's free space walks its free lists under each arena's
  // lock (0.1 to 0.3 ms, longer while the worker holds one): every eighth
  // run is enough for a bound hundreds of runs away.
  if (++boundChecks % 8 != 0) return false;
  return resident + std::max(0L, baseFree - heapFreeKB()) > boundKB;
}

// Calls the exit functions the scripts registered, latest first, as the language asks for objects
// built one after another. Faults and exceptions are noted and the next one is called all the
// same.
void Engine::runAtExits() {
  if (atExits.empty() || !interp) {
    atExits.clear();
    return;
  }
  Trace t("exits", std::to_string(atExits.size()));
  // The ways the process's work went (G__cint_pathcount), for a run traced.
  if (std::getenv("ZK_CINT_TRACE"))
    std::fprintf(stderr, "[cint] paths: compiled here %ld, handed over %ld, kept code found %ld, compiled %ld, headers %s, texts run again %ld, first prepared %ld\n",
                 g_paths[G__CINT_COMPILED_HERE].load(), g_paths[G__CINT_HANDED_OVER].load(),
                 g_paths[G__CINT_KEPT_FOUND].load(),
                 g_paths[G__CINT_KEPT_MADE].load() + g_paths[G__CINT_KEPT_NOWHERE].load(),
                 g_paths[G__CINT_HEADERS_PRECOMPILED] == 1 ? "precompiled" : "parsed",
                 g_paths[G__CINT_TEXT_REUSED].load(), g_paths[G__CINT_FIRST_PREPARED].load());
  Engine* const wasEngine = t_engine;
  // engine() has to answer with this engine while its code runs, even if another one is already
  // serving.
  t_engine = this;
  exiting = true;
  setStackLimit();
  frames.push_back(Frame{std::string(), std::string(), G__value{}});
  GuardHold hold;
  // One that registers others as it runs gets them run too, within bounds.
  size_t budget = atExits.size() + 4096;
  while (!atExits.empty() && budget-- > 0) {
    t_atExit = atExits.back();
    atExits.pop_back();
    // Reset for each call, so that one that faulted or was stopped does not hinder those after it.
    faulted = false;
    cancel = false;
    try {
      if (!guardedCall(callAtExit)) t.mark(faultText(g_fault).c_str());
    } catch (...) {
      t.mark("threw");
    }
  }
  atExits.clear();
  frames.pop_back();
  faulted = false;
  cancel = false;
  exiting = false;
  t_engine = wasEngine;
}

// guardedCall takes a function without arguments, so the entry comes by way of a thread variable.
void Engine::callAtExit() {
  if (t_atExit.plain) t_atExit.plain();
  else if (t_atExit.fn) t_atExit.fn(t_atExit.arg);
}

// The handle is compared with the lists known to exist before it is used as a pointer to one. Any
// other handle, null included, leads to the list of the engine in charge.
std::vector<AtExit>* Engine::exitListFor(void* dso) {
  {
    std::lock_guard<std::mutex> lock(exitListsLock);
    if (dso && exitLists.count(dso)) return static_cast<std::vector<AtExit>*>(dso);
  }
  return &engine().atExits;
}

// Works out the address below which script code counts as having used up its stack. The value
// belongs to the thread and is worked out once for each, then copied into whichever engine runs
// there.
void Engine::setStackLimit() {
  static thread_local char* cached = nullptr;
  if (cached) {
    stackLimit = cached;
    return;
  }
  pthread_attr_t a;
  if (pthread_getattr_np(pthread_self(), &a) != 0) return;
  void* addr = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&a, &addr, &size);
  pthread_attr_destroy(&a);
  if (!addr || size == 0) return;
  // The margin leaves room for the host's functions and for the unwinding: a quarter of the stack,
  // at most 1 MB. A stack of 8 MB keeps 1 MB and one of 512 KB keeps 128 KB. Stacks grow
  // downwards, so it is added to the lowest address.
  size_t margin = size / 4 < (1u << 20) ? size / 4 : (1u << 20);
  stackLimit = cached = static_cast<char*>(addr) + margin;
}

// Enters a host function in its slot and writes the definition scripts call it by. A definition is
// produced only if this interpreter has none for the key; when a later run registers the same
// built-in, filling in the slot is enough.
int Engine::registerFunction(const char* name, int hash, G__InterfaceMethod fn, int type, int count,
                             const char* paras) {
  if (!name || !*name || !fn) return -1;
  // The name is pasted into source text, so it has to be an identifier.
  for (const char* c = name; *c; ++c)
    if (!(std::isalnum((unsigned char)*c) || *c == '_') || (c == name && std::isdigit((unsigned char)*c))) {
      report(std::string("Error: invalid built-in name ") + name);
      return -1;
    }
  bool ok = false;
  std::vector<cint_src::Param> ps = cint_src::parseDescriptor(paras, count, ok);
  if (!ok) {
    report(std::string("Error: invalid parameter descriptor for ") + name + ": \"" +
           (paras ? paras : "") + "\"");
    return -1;
  }
  // A return type letter without a C++ type is treated as int.
  char ret = cint_src::cppType((char)type, 0).empty() ? 'i' : (char)type;
  std::string key = std::string(name) + "/";
  for (const cint_src::Param& p : ps) key += cint_src::argKind(p.type);
  int index = slotFor(key, name);
  {
    std::lock_guard<std::mutex> lock(sharedLock);
    Slot& s = slots[index];
    s.name = name;
    s.fn = fn;
    s.hash = hash;
    s.ret = ret;
    s.active = true;
  }
  if (defined.count(key)) return 0;
  defined.insert(key);
  std::vector<std::pair<std::string, char>> params;
  std::vector<std::string> defaults;
  for (const cint_src::Param& p : ps) {
    params.push_back({cint_src::cppType(p.type, p.reftype), p.type});
    defaults.push_back(p.def);
  }
  std::string def = builtinDef(cint_src::cppType(ret, 0), name, params, defaults, index);
  {
    std::lock_guard<std::mutex> lock(sharedLock);
    registeredDefs[key] = def;
  }
  // Definitions are only collected here and compiled together by flushBuiltins, since one input
  // for many functions costs far less than one for each.
  pendingDefs += def;
  pendingKeys.push_back(key);
  return 0;
}

// Gives an interpreter the definitions of built-ins registered with others before it. Without them
// it would lack those a run registers anew, as compiling them then would delay that run.
void Engine::defineRegistered() {
  std::map<std::string, std::string> defs;
  {
    std::lock_guard<std::mutex> lock(sharedLock);
    defs = registeredDefs;
  }
  for (const auto& d : defs) {
    if (defined.count(d.first)) continue;
    defined.insert(d.first);
    pendingDefs += d.second;
    pendingKeys.push_back(d.first);
  }
  flushBuiltins();
}

// Rebuilds the list the host reads. The nodes get their final number before any address of them is
// taken, so the links stay valid. Pointers the host got earlier do not survive this.
void Engine::rebuildIpathList() {
  ipathText.clear();
  ipathNodes.assign(ipaths.size(), G__includepath{});
  for (size_t i = 0; i < ipaths.size(); ++i) {
    ipathText.emplace_back(new char[ipaths[i].size() + 1]);
    std::memcpy(ipathText.back().get(), ipaths[i].c_str(), ipaths[i].size() + 1);
    ipathNodes[i].pathname = ipathText.back().get();
    ipathNodes[i].next = i + 1 < ipaths.size() ? &ipathNodes[i + 1] : nullptr;
  }
}

// The interpreter that serves the host's calls; never destroyed at exit, as
// code of it may still be referenced then. On the worker thread, the one
// being prepared there (t_engine).
Engine* g_serving = nullptr;

// Picks the engine for a call: the one bound to this thread if there is one, otherwise the serving
// one. That one is taken from the early preparation if possible and otherwise made on the first
// call.
Engine& engine() {
  if (t_engine) return *t_engine;
  if (!g_serving) g_serving = takeFirst();
  if (!g_serving) g_serving = new Engine;
  return *g_serving;
}

// Called by compiled code once an object with a destructor has been built. The handle says which
// engine's code that was.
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

// Turns a message of clang into one line for the host. Notes and remarks are dropped, and so are
// warnings about system headers, which the script's writer cannot change.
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
    // The presumed place follows #line directives, so the line is the one in the script and not in
    // the wrapped text.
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
    // The first error is the one worth pointing at, as those after it often follow from it.
    if (firstErrorLine < 0) firstErrorLine = line;
  } else {
    ++warnings;
  }
  engine().report(text);
}

}  // namespace cint_engine

int G__getcintready() { return engine().initialised && engine().interp ? 1 : 0; }

// A repeated call finds the interpreter there and succeeds at once. The flag is set before create
// and taken back if that fails, so that ensure does not try on an engine that never started.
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

// Ends the run and looks after the change of interpreters. A ready successor takes over here,
// between runs, when no script code refers to the current one.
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

// A path already in the list is not added again; the order of adding is the order of searching.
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

// A floating value loses its fraction, so 2.9 gives 2 and -2.9 gives -2. Everything else, pointers
// included, is read as the integer in the union.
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

// Only notes the message; the exception is thrown by stopIfAsked when the built-in has returned,
// so the host's own code is not unwound.
void G__cint_failrun(const char* message) {
  Engine& e = engine();
  if (e.frames.empty() || !e.hostFailure.empty()) return;
  e.hostFailure = message && *message ? message : "the run was ended by a built-in";
}

// A tag that has a number keeps it. Otherwise the name is looked up or added, and the number is
// written back into the host's structure, so that the next call is answered without a search.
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

// Of the descriptor only the name, hash, function, return type, parameter count and parameter text
// are used. The others are accepted for the sake of the call's form.
int G__memfunc_setup(const char* funcname, int hash, G__InterfaceMethod funcp, int type, int,
                     int, int, int para_nu, int, int, int, const char* paras, const char*, void*,
                     int) {
  return serving().registerFunction(funcname, hash, funcp, type, para_nu, paras);
}

// Closes the class tag and compiles what was registered under it, so that the cost does not fall
// on the first text.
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

// The type must match exactly, because the host writes through the address: a double written to an
// int would run over what lies behind it.
void* G__cint_preludeglobal(const char* name, int type) {
  if (!name) return nullptr;
  Engine& e = engine();
  if (!e.interp || !e.prelude.valid) return nullptr;
  auto it = e.prelude.globals.find(std::string_view(name));
  if (it == e.prelude.globals.end() || it->second.type != type) return nullptr;
  return it->second.addr;
}

int G__cint_lastoptlevel() { return engine().lastLevel; }

// A number outside the table gives 0.
long G__cint_pathcount(int which) {
  return which >= 0 && which < (int)std::size(g_paths) ? g_paths[which].load() : 0;
}

const CintCalls* cint_engine_calls() {
  static const CintCalls calls = [] {
    CintCalls c;
// The cast to the member's type chooses among overloads: G__set_errmsgcallback also exists with a
// void* parameter, and its bare name would be ambiguous.
#define CINT_TAKE(ret, name, ...) c.name = static_cast<decltype(c.name)>(&::name);
    CINT_CALLS(CINT_TAKE, CINT_TAKE, CINT_TAKE)
#undef CINT_TAKE
    return c;
  }();
  return &calls;
}
