/*
 * Maps names to functions that modules register, and carries their arguments and results through
 * shared slots, since the functions are called with none. RunFunction splits the command, finds
 * the name, stores the parameters and object and calls the top entry of that name's stack. The
 * function reads them with GetParameter and GetObjectW and answers through SetResult or AddResult,
 * and the caller then takes GetResult. The slots belong to the table, so a nested run overwrites
 * the parameters, and results stay until SetResult replaces them.
 */
#include "STDFunctionTable.h"

#include <dlfcn.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "StringOpr.h"

namespace {
// The loaded object that holds a function, so that a name whose module has
// gone is never called.
struct Owner {
  const void* base = nullptr;
  std::string file;
};

Owner OwnerOf(const void* address) {
  Owner o;
  Dl_info info;
  if (address && dladdr(address, &info) && info.dli_fbase) {
    o.base = info.dli_fbase;
    if (info.dli_fname) o.file = info.dli_fname;
  }
  return o;
}

struct Entry {
  ZKSTD_FUNCTION function;
  Owner owner;
};
}  // namespace

// Per name, the entries that replaced one another, the answering one last.
// A module's unload takes out its own entries wherever they sit, so a name it
// had replaced answers with the entry beneath again.
typedef std::vector<Entry> Stack;

struct CSTDFunctionTable::Impl {
  std::unordered_map<std::wstring, Stack> table;
  CStringArray parameters;
  CStringArray results;
  // Handed through to the function by RunFunction and never freed here.
  void* object = nullptr;
};

CSTDFunctionTable::CSTDFunctionTable() : m_pImpl(new Impl) {}
CSTDFunctionTable::~CSTDFunctionTable() { delete m_pImpl; }

int CSTDFunctionTable::AddFunction(CString name, ZKSTD_FUNCTION function, int failIfExists) {
  if (!function) return 0;
  const std::wstring key(name.GetString(), name.GetLength());
  auto it = m_pImpl->table.find(key);
  if (it != m_pImpl->table.end() && failIfExists) return 0;
  Entry e{function, OwnerOf(reinterpret_cast<const void*>(function))};
  Stack& stack = m_pImpl->table[key];
  // A module replacing its own entry keeps one place in the stack, on top.
  if (e.owner.base) {
    // With entries A, B and a new one from A's module, the stack becomes B, A.
    for (auto s = stack.begin(); s != stack.end();) {
      if (s->owner.base == e.owner.base) {
        s = stack.erase(s);
      } else {
        ++s;
      }
    }
  } else if (!stack.empty() && !stack.back().owner.base) {
    // Entries of no known module cannot be told apart, so the new one takes the place of such an
    // entry on top.
    stack.pop_back();
  }
  stack.push_back(e);
  return 1;
}

int CSTDFunctionTable::HasFunction(CString name) {
  return m_pImpl->table.count(std::wstring(name.GetString(), name.GetLength())) ? 1 : 0;
}

// Drops the name's whole stack, so nothing beneath answers afterwards. With prefix set, "AB"
// removes "AB" and "ABC" but not "A", and an empty name removes everything.
int CSTDFunctionTable::DelFunction(CString name, int prefix) {
  const std::wstring key(name.GetString(), name.GetLength());
  if (!prefix) return m_pImpl->table.erase(key) ? 1 : 0;
  int removed = 0;
  for (auto it = m_pImpl->table.begin(); it != m_pImpl->table.end();) {
    if (it->first.compare(0, key.size(), key) == 0) {
      it = m_pImpl->table.erase(it);
      removed++;
    } else {
      ++it;
    }
  }
  return removed ? 1 : 0;
}

// Call it while the module is still loaded, because dladdr must find the address; otherwise it
// returns 0. The count is of entries, not names.
int CSTDFunctionTable::DelModuleFunctions(const void* addressInModule) {
  const Owner owner = OwnerOf(addressInModule);
  if (!owner.base) return 0;
  int removed = 0;
  for (auto it = m_pImpl->table.begin(); it != m_pImpl->table.end();) {
    Stack& stack = it->second;
    for (auto s = stack.begin(); s != stack.end();) {
      if (s->owner.base == owner.base) {
        s = stack.erase(s);
        removed++;
      } else {
        ++s;
      }
    }
    if (stack.empty()) {
      it = m_pImpl->table.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

// Parameters in the command come before those in list: "F,a" with b in the list gives a, b. A
// return of 1 means the function was called, not that it succeeded.
int CSTDFunctionTable::RunFunction(CString command, CStringArray& list, void* object) {
  CStringArray pieces;
  if (!CStringOpr::SpliteStrToAry(command, L",", pieces) || pieces.GetSize() == 0) return 0;
  const CString name = pieces[0];
  auto it = m_pImpl->table.find(std::wstring(name.GetString(), name.GetLength()));
  if (it == m_pImpl->table.end()) return 0;
  // A function whose module was unloaded (or replaced by another at the same
  // place) is dropped instead of called; the entry beneath answers instead.
  Stack& stack = it->second;
  while (!stack.empty()) {
    const Entry& top = stack.back();
    const Owner now = OwnerOf(reinterpret_cast<const void*>(top.function));
    if (now.base == top.owner.base && now.file == top.owner.file) break;
    stack.pop_back();
  }
  if (stack.empty()) {
    m_pImpl->table.erase(it);
    return 0;
  }
  // A copy, because the function may add or delete entries while it runs and so move or destroy
  // the stack.
  const Entry entry = stack.back();
  CStringArray params;
  for (INT_PTR i = 1; i < pieces.GetSize(); i++) params.Add(pieces[i]);
  for (INT_PTR i = 0; i < list.GetSize(); i++) params.Add(list[i]);
  m_pImpl->parameters.Copy(params);
  m_pImpl->object = object;
  entry.function();
  return 1;
}

// All six are passed on even when empty, so GetParameterCount gives at least 6.
int CSTDFunctionTable::RunFunction(CString name, CString p1, CString p2, CString p3, CString p4, CString p5,
                                   CString p6) {
  CStringArray list;
  list.Add(p1);
  list.Add(p2);
  list.Add(p3);
  list.Add(p4);
  list.Add(p5);
  list.Add(p6);
  return RunFunction(name, list, NULL);
}

CString CSTDFunctionTable::GetParameter(int index) {
  if (index < 0 || index >= m_pImpl->parameters.GetSize()) return CString();
  return m_pImpl->parameters[index];
}

int CSTDFunctionTable::GetParameterCount() { return static_cast<int>(m_pImpl->parameters.GetSize()); }

void* CSTDFunctionTable::GetObjectW() { return m_pImpl->object; }

int CSTDFunctionTable::SetResult(CString text) {
  m_pImpl->results.RemoveAll();
  m_pImpl->results.Add(text);
  return 1;
}

int CSTDFunctionTable::SetResult(const CStringArray& texts) {
  if (&texts != &m_pImpl->results) m_pImpl->results.Copy(texts);
  return 1;
}

int CSTDFunctionTable::AddResult(CString text) {
  m_pImpl->results.Add(text);
  return 1;
}

CString CSTDFunctionTable::GetResult(int index) {
  if (index < 0 || index >= m_pImpl->results.GetSize()) return CString();
  return m_pImpl->results[index];
}

void CSTDFunctionTable::GetAllFunction(CStringArray& names) {
  for (const auto& e : m_pImpl->table) names.Add(CString(e.first.c_str(), static_cast<int>(e.first.size())));
}

CSTDFunctionTable* STDFunctionTable() {
  // Built on the first call, so it is ready when ModuleEntry registers the finder during static
  // initialisation.
  static CSTDFunctionTable table;
  return &table;
}
