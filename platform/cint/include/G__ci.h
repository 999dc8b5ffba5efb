// The C/C++ script interpreter: the CINT-style calls the suite makes,
// implemented on clang's incremental interpreter. This header is light on
// purpose; nothing of LLVM or clang shows through it.
//
// Model (what callers may rely on):
// - One interpreter serves the process, created by G__init_cint; it is
//   replaced by itself when its memory passes a bound (G__cint_setrebuildbound)
//   and after script code faulted, by one prepared on a worker thread.
// - Faults: while compiled script code runs (not a built-in of the host),
//   SIGSEGV, SIGBUS, SIGFPE and SIGILL on the running thread, and calls of
//   exit, _exit, _Exit, quick_exit, abort and std::terminate from script
//   code, end the run with "Error: <what> FILE:f LINE:n" (the script's line
//   from the line tables of the run's code); nothing more runs until the next
//   G__scratch_all, which rebuilds the interpreter. The host's handlers are
//   in place again after every run; faults in the host's own code stay the
//   host's. Exceptions thrown by script code report the line of the throw.
// - A run lasts from one G__scratch_all to the next. Texts executed and files
//   loaded at top level in a run share one scope (a namespace of the run), so
//   globals of one text are seen by later texts of the same run and by nothing
//   of a later run.
// - The first file loaded in a run is the prelude: it is parsed once at
//   global scope and reused while later runs load the same text (its globals
//   are put back to their initial values at every reuse). A run whose first
//   file has another text rebuilds the interpreter. The prelude should declare
//   the built-ins it wraps (for example `int jmessage(const char*, int);`),
//   because the built-ins are registered after the files are loaded.
// - The C library (stdio, stdlib, string, ctype, time, limits, float, stdarg,
//   stdint and the C functions of math.h) is declared before anything else,
//   so the prelude needs no includes for it. Including <cmath> or <math.h>
//   pulls in the C++ overloads and costs about 0.1 to 0.2 s once per
//   interpreter; other standard headers are parsed once at global scope
//   whichever text includes them.
// - Texts and files loaded from inside a built-in (nested) that declare
//   something get a scope of their own inside the caller's, so a called script
//   may declare the names its caller declared; nested statements that declare
//   nothing (such as "g_nJResult0 = 6;") run in the caller's scope. The files
//   loaded in one built-in call and the text executed after them share that
//   scope. A later nested text whose code after its "#line 0" marker equals
//   that of such a call (the same script called again, its files not loaded
//   again) gets a scope inside that call's, so it sees those files.
// - "static" and "inline" are dropped from top-level declarations of texts
//   and files, so that later inputs can link to what one input defined.
// - Messages go to the error callback as 8-bit lines "Error: ... FILE:f LINE:n"
//   or "Warning: ...", each ending in a line feed. Lines count from 1 after a
//   "#line 0" marker (the line after "#line N" is line N + 1).
// - Script text and files are 8-bit (the ANSI code page, GBK; a file with a
//   UTF-8 byte-order mark is taken as UTF-8); clang gets them as UTF-8, so
//   names may be Chinese. Narrow string literals pass through byte for byte
//   (the script's texts stay in the code page); messages come back in the
//   code page.
#pragma once

#include "cint_export.h"

#include <cstddef>

// A value of the interpreter. type is the type letter ('i' int, 'l' long,
// 'd' double, 'C' 8-bit text pointer, 'Y' pointer, 'u' an object, 0 none).
struct G__value {
  union {
    double d;
    long i;
    void* p;
  } obj;
  int type;
  int tagnum;
  int typenum;
  int ref;
};

#define G__MAXFUNCPARA 40

// The arguments a built-in receives.
struct G__param {
  int paran;
  G__value para[G__MAXFUNCPARA];
};

// A built-in: gets the result slot and the arguments; sets the result
// (G__setnull, G__letint, G__letdouble) and returns 1.
typedef int (*G__InterfaceMethod)(G__value* result, const char* funcname,
                                  G__param* libp, int hash);

// Receives every message of the interpreter, one 8-bit line at a time.
typedef void (*G__ErrMsgCallback)(const char* msg);

struct G__linked_taginfo {
  const char* tagname;
  char tagtype;
  short tagnum;
};

// The include-path list; the last entry's next is null.
struct G__includepath {
  char* pathname;
  G__includepath* next;
};

#define G__INIT_CINT_FAILURE (-1)
#define G__INIT_CINT_SUCCESS 0

#define G__LOADFILE_SUCCESS 0
#define G__LOADFILE_DUPLICATE 1
#define G__LOADFILE_FAILURE (-1)

#define G__PUBLIC 1

// 1 once G__init_cint has succeeded.
CINT_API int G__getcintready();
// Creates the interpreter (the argument, a command line, is not used).
// G__INIT_CINT_SUCCESS or G__INIT_CINT_FAILURE.
CINT_API int G__init_cint(const char* command);
// Starts a new run: nothing of earlier runs stays visible, built-ins are
// unregistered, the loaded-file list is emptied. Ignored while script code runs.
CINT_API void G__scratch_all();
CINT_API void G__set_errmsgcallback(G__ErrMsgCallback callback);
inline void G__set_errmsgcallback(void* callback) {
  G__set_errmsgcallback(reinterpret_cast<G__ErrMsgCallback>(callback));
}

// Loads a source file (8-bit path): 0 after success, 1 when it is already
// loaded in this run, -1 after failure (the messages went to the callback).
CINT_API int G__loadfile(const char* filename);
// Forgets a file of this run (its declarations stay until the next run):
// 0, or -1 when it was not loaded.
CINT_API int G__unloadfile(const char* filename);

// Include paths, searched for #include "..." and #include <...>; they are kept
// across runs.
CINT_API void G__add_ipath(const char* path);
CINT_API int G__delete_ipath(const char* path);
CINT_API G__includepath* G__getipathentry();

// Runs statements and declarations; the value is that of the last expression
// statement (a built-in call whose host set no value gives 1), a null value
// when the text ends in something else, and a null value after an error.
CINT_API G__value G__exec_text(const char* text);
CINT_API long G__int(G__value value);
CINT_API double G__double(G__value value);
// Line of the error that ended the last top-level text or load (0 if none).
CINT_API int G__lasterror_linenum();

CINT_API void G__setnull(G__value* result);
CINT_API void G__letint(G__value* result, int type, long value);
CINT_API void G__letdouble(G__value* result, int type, double value);

// Break: G__breakkey while script code runs asks the run to stop; it stops at
// the next built-in call (or when the current built-in returns) with
// "Error: Break" and the host stays usable.
CINT_API void G__stepmode(int on);
CINT_API void G__breakkey(int signal);
// Called by a built-in while script code runs: once the built-in returns the
// run ends, and the top-level text fails with "Error: <message> FILE:(text)
// LINE:n", n the line of its statement that led to the call (texts run from
// built-ins in between end quietly). The first message of a run counts.
CINT_API void G__cint_failrun(const char* message);

// Registration of built-ins: a class tag opened with G__tag_memfunc_setup; a
// member function registered with G__memfunc_setup becomes callable from
// script text as Name(arguments). The descriptor has six fields per parameter
// (type letter, class tag, type tag, reference/const code, default value or
// "-", name or "-"). Registrations last until the next G__scratch_all.
CINT_API int G__get_linked_tagnum(G__linked_taginfo* tag);
CINT_API int G__tag_memfunc_setup(int tagnum);
CINT_API int G__memfunc_setup(const char* funcname, int hash,
                              G__InterfaceMethod funcp, int type, int tagnum,
                              int typenum, int reftype, int para_nu, int ansi,
                              int accessin, int isconst, const char* paras,
                              const char* comment, void* truep2f,
                              int isvirtual);
CINT_API int G__tag_memfunc_reset();

// This library's own settings and figures.
// Memory growth (KB) since the interpreter took over that makes it be
// replaced: resident memory gained plus free heap space taken into use (the
// space a replaced interpreter freed is used before new pages are); default
// 16384 (16 MB). The G__scratch_all that finds the
// bound passed starts preparing the next interpreter, with the prelude the
// run used, on a worker thread, and the current one goes on serving; the
// first G__scratch_all after the new one is ready lets it take over (so the
// next run starts warm) and releases the old one on the worker, giving its
// memory back. After a fault the run's G__scratch_all starts the
// preparation too, and the next run waits for it (or, when it failed,
// rebuilds there). A preparation that fails leaves the current one serving
// until the memory has grown by the bound again.
CINT_API void G__cint_setrebuildbound(long kilobytes);
// Optimisation of script code: -1 (default) optimises inputs that hold a
// loop and no others (never the prelude), 0 none, 1 or 2 that level for
// every input.
CINT_API void G__cint_setoptimize(int mode);
// Optimisation level the last script input (a text or a file) was compiled
// at: 0, 1 or 2. With mode -1 it is 2 exactly when the parsed input holds a
// for, while or do statement or a backward goto (comments and literals
// never count).
CINT_API int G__cint_lastoptlevel();
// How the engine went about its work in this process so far, so that a test
// or a benchmark can tell which way a run went; 0 before the engine is loaded.
enum {
  G__CINT_COMPILED_HERE = 0,    // compiler work done on the calling thread
  G__CINT_HANDED_OVER = 1,      // compiler work handed to the large-stack thread
  G__CINT_KEPT_FOUND = 2,       // start-up code found kept by an earlier process
  G__CINT_KEPT_MADE = 3,        // start-up code compiled and kept for later ones
  G__CINT_KEPT_NOWHERE = 4,     // start-up code compiled with no folder to keep it
  G__CINT_HEADERS_PRECOMPILED = 5,  // last start: 1 precompiled headers read, 2 parsed
  G__CINT_TEXT_REUSED = 6,  // a run's text run again from the code compiled for an earlier run
  G__CINT_FIRST_PREPARED = 7  // the first interpreter taken ready from G__cint_preparefirst
};
CINT_API long G__cint_pathcount(int which);
// Number of interpreters created in this process so far (one being
// prepared counts).
CINT_API int G__cint_interpretercount();
// Serial number of the interpreter serving now: 1 for the first of the
// process, then 2 … in the order they were started.
CINT_API int G__cint_interpreterserial();
// While hold is non-zero a preparation of the next interpreter waits before
// it begins, so the current one keeps serving (for tests that must see that
// whatever the machine's speed); 0 lets it go on.
CINT_API void G__cint_holdpreparation(int hold);
// Waits until an interpreter being prepared is ready (it takes over at the
// next G__scratch_all that wants it) and a replaced one has been released;
// a held preparation is let go first.
CINT_API void G__cint_settle();
// Address of a global variable the prelude defines at global scope, so that
// the host can set it without compiling a statement: type is 'i' (int), 'l'
// (long) or 'd' (double) and must be the variable's exact type. Null when the
// prelude of the current interpreter has no such variable (or none loaded).
// The address is valid until the next G__scratch_all or G__loadfile of a
// run's first file (which may rebuild the interpreter or replace the
// prelude); ask again after those. The lookup is cheap.
CINT_API void* G__cint_preludeglobal(const char* name, int type);
// Starts making the process's first interpreter on a thread of its own,
// with the file its first run will load first (the prelude) parsed and run,
// while the program goes on starting; the first call that needs an
// interpreter waits for it and takes it. A file that no longer reads the
// same then, or that failed to load, is loaded there as without this. Does
// nothing once an interpreter was asked for.
CINT_API void G__cint_preparefirst(const char* filename);
