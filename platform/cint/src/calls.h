// The calls of the interpreter, as the front (front.cpp) finds them in the
// engine (engine.cpp): one table, so that the two always agree.
#pragma once

#include "G__ci.h"

// Every call: the ones marked QUERY need no engine to answer; OWN ones are
// written out below.
#define CINT_CALLS(CALL, QUERY, OWN)                                                                 \
  QUERY(int, G__getcintready, (), (), 0)                                                        \
  CALL(int, G__init_cint, (const char* command), (command))                                     \
  CALL(void, G__scratch_all, (), ())                                                            \
  OWN(void, G__set_errmsgcallback, (G__ErrMsgCallback callback), (callback))                    \
  CALL(int, G__loadfile, (const char* filename), (filename))                                    \
  CALL(int, G__unloadfile, (const char* filename), (filename))                                  \
  CALL(void, G__add_ipath, (const char* path), (path))                                          \
  CALL(int, G__delete_ipath, (const char* path), (path))                                        \
  QUERY(G__includepath*, G__getipathentry, (), (), nullptr)                                     \
  CALL(G__value, G__exec_text, (const char* text), (text))                                      \
  CALL(long, G__int, (G__value value), (value))                                                 \
  CALL(double, G__double, (G__value value), (value))                                           \
  QUERY(int, G__lasterror_linenum, (), (), 0)                                                   \
  CALL(void, G__setnull, (G__value * result), (result))                                         \
  CALL(void, G__letint, (G__value * result, int type, long value), (result, type, value))       \
  CALL(void, G__letdouble, (G__value * result, int type, double value), (result, type, value))  \
  CALL(void, G__stepmode, (int on), (on))                                                       \
  QUERY(void, G__breakkey, (int signal), (signal), )                                            \
  QUERY(void, G__cint_failrun, (const char* message), (message), )                              \
  CALL(int, G__get_linked_tagnum, (G__linked_taginfo * tag), (tag))                             \
  CALL(int, G__tag_memfunc_setup, (int tagnum), (tagnum))                                       \
  CALL(int, G__memfunc_setup,                                                                   \
       (const char* funcname, int hash, G__InterfaceMethod funcp, int type, int tagnum,         \
        int typenum, int reftype, int para_nu, int ansi, int accessin, int isconst,             \
        const char* paras, const char* comment, void* truep2f, int isvirtual),                  \
       (funcname, hash, funcp, type, tagnum, typenum, reftype, para_nu, ansi, accessin, isconst, \
        paras, comment, truep2f, isvirtual))                                                    \
  CALL(int, G__tag_memfunc_reset, (), ())                                                       \
  CALL(void, G__cint_setrebuildbound, (long kilobytes), (kilobytes))                            \
  CALL(void, G__cint_setoptimize, (int mode), (mode))                                           \
  QUERY(int, G__cint_lastoptlevel, (), (), 0)                                                   \
  QUERY(long, G__cint_pathcount, (int which), (which), 0)                                       \
  QUERY(int, G__cint_interpretercount, (), (), 0)                                               \
  QUERY(int, G__cint_interpreterserial, (), (), 0)                                              \
  CALL(void, G__cint_holdpreparation, (int hold), (hold))                                       \
  QUERY(void, G__cint_settle, (), (), )                                                         \
  QUERY(void*, G__cint_preludeglobal, (const char* name, int type), (name, type), nullptr)        \
  CALL(void, G__cint_preparefirst, (const char* filename), (filename))

// Spells the list of interpreter calls out as a struct of function pointers, each member named
// after the call it points to, so that code which does not link to the engine can still call it
// through one pointer. The list takes its per-entry macros as arguments: here an entry becomes a
// member, and in engine.cpp the same list becomes the assignments that fill the members. A call
// added to the list therefore gets its slot and its filling together. The order of the entries is
// the layout of the struct, so both sides must be built from the same list, or a call would go
// through another call's slot.
struct CintCalls {
// The variadic tail swallows the fallback value that QUERY entries carry as a fifth argument and
// the other kinds lack, so one macro fits them. For example QUERY(int, G__getcintready, (), (), 0)
// becomes a member of type int (*)() named G__getcintready. The null default makes a slot that was
// not filled testable before it is called.
#define CINT_SLOT(ret, name, params, args, ...) ret(*name) params = nullptr;
  // The kinds CALL, QUERY and OWN make no difference to the table, so the same macro is passed for
  // all three; code that must treat them differently passes different macros to the same list.
  CINT_CALLS(CINT_SLOT, CINT_SLOT, CINT_SLOT)
#undef CINT_SLOT
};

// The engine's table (the one name the front looks up).
extern "C" CINT_API const CintCalls* cint_engine_calls();
