#pragma once
// The named-function table: one process-wide map from a name (exact, case
// sensitive) to a function without parameters, with the holders through
// which a call passes its parameters, object and results. The global object
// forwards its AddFunction ... GetAllFunction to the process-wide table.
#include <afx.h>
#include <afxcoll.h>
#include "BasaluneExport.h"

typedef void (*ZKSTD_FUNCTION)();

class BASALUNE_API CSTDFunctionTable {
 public:
  CSTDFunctionTable();
  virtual ~CSTDFunctionTable();

  // failIfExists nonzero and name present: 0, nothing changes. Otherwise the
  // entry is set or replaced: 1. A null function is refused (0). A replaced
  // entry is kept beneath the new one (a module's own earlier entry is not).
  int AddFunction(CString name, ZKSTD_FUNCTION function, int failIfExists);
  int HasFunction(CString name);
  // prefix 0: removes name; nonzero: every name beginning with it (case kept),
  // with every entry it had replaced.
  int DelFunction(CString name, int prefix);
  // Removes every entry whose function lives in the module (shared library or
  // program) that holds address, wherever it sits among a name's replaced
  // entries; the name then answers with the entry beneath, or is gone when
  // none is left. A module calls it with any address of its own as it
  // unloads. Returns the number of entries removed.
  int DelModuleFunctions(const void* addressInModule);

  // The command text is cut at every comma: piece 0 names the function, the
  // other pieces and then list are the parameters. 0 when not registered
  // (parameters, object and results then keep their contents). Results are
  // not cleared before the call.
  int RunFunction(CString command, CStringArray& list, void* object);
  // Always passes all six texts and a null object.
  int RunFunction(CString name, CString p1 = CString(), CString p2 = CString(), CString p3 = CString(),
                  CString p4 = CString(), CString p5 = CString(), CString p6 = CString());

  CString GetParameter(int index);
  // The parameters of the call under way (the table's pieces and the list).
  int GetParameterCount();
  void* GetObjectW();
  int SetResult(CString text);
  int SetResult(const CStringArray& texts);
  int AddResult(CString text);
  CString GetResult(int index);
  // Appends every name, in the table's own order; names is not cleared.
  void GetAllFunction(CStringArray& names);

 private:
  CSTDFunctionTable(const CSTDFunctionTable&) = delete;
  CSTDFunctionTable& operator=(const CSTDFunctionTable&) = delete;
  struct Impl;
  Impl* m_pImpl;
};

// The process's table.
BASALUNE_API CSTDFunctionTable* STDFunctionTable();
