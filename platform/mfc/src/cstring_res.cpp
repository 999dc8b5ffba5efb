// String resources (a process-wide table per module) and the ATL-style
// conversion classes.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "afxstr.h"
#include "cstring_internal.h"

namespace {

// Holds every module's string resources in one locked table and turns text between wide and narrow
// forms. Modules register strings with AfxAddString. LoadString and the AfxFormatString helpers
// read them back through ZkFindString, which copies the text out under the lock and builds the
// CString after releasing it. The conversion classes each own a malloc'd copy from CopyOut, while
// ZkTempW2A and ZkTempA2W hand out pointers that a per-thread ring frees later.
struct StringTable {
  std::mutex lock;
  std::vector<HINSTANCE> order;  // modules in the order they first registered
  std::map<std::pair<HINSTANCE, UINT>, std::wstring> texts;
  HINSTANCE current = nullptr;
  bool currentSet = false;
};

StringTable& Table() {
  static StringTable* t = new StringTable;  // outlives every static CString
  return *t;
}

// The caller must already hold t.lock, which is not recursive. The text is copied into out so that
// it outlives the lock; a miss leaves out untouched.
bool FindLocked(StringTable& t, HINSTANCE h, UINT id, std::wstring& out) {
  auto it = t.texts.find(std::make_pair(h, id));
  if (it == t.texts.end()) return false;
  out = it->second;
  return true;
}

// The framework's own string resources, found after every module's (a
// module may register its own text for one of these ids).
const wchar_t* FrameworkString(UINT id) {
  switch (id) {
    case 0xF000: return L"打开";               // AFX_IDS_OPENFILE
    case 0xF001: return L"另存为";             // AFX_IDS_SAVEFILE
    case 0xF002: return L"所有文件 (*.*)";     // AFX_IDS_ALLFILTER
    case 0xF003: return L"无标题";             // untitled
    case 0xF004: return L"副本另存为";         // AFX_IDS_SAVEFILECOPY
    case 0xF104: return L"未能创建空文档。";   // AFX_IDP_FAILED_TO_CREATE_DOC
  }
  return nullptr;
}

}  // namespace

MFC_API void AfxAddString(HINSTANCE hModule, UINT nID, const wchar_t* pszText) {
  StringTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  bool known = false;
  for (HINSTANCE h : t.order) known = known || h == hModule;
  // The order list decides which module wins when several define the same id, so a module that
  // registers again keeps its first place.
  if (!known) t.order.push_back(hModule);
  t.texts[std::make_pair(hModule, nID)] = pszText ? pszText : L"";
}

MFC_API void AfxRemoveStrings(HINSTANCE hModule) {
  StringTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  for (auto it = t.texts.begin(); it != t.texts.end();) {
    if (it->first.first == hModule) it = t.texts.erase(it);
    else ++it;
  }
  for (size_t i = 0; i < t.order.size(); ++i) {
    if (t.order[i] == hModule) {
      t.order.erase(t.order.begin() + static_cast<long>(i));
      break;
    }
  }
  // A removed module must not stay the first place searched, so lookups return to plain
  // registration order.
  if (t.currentSet && t.current == hModule) {
    t.current = nullptr;
    t.currentSet = false;
  }
}

MFC_API HINSTANCE AfxGetResourceHandle() {
  StringTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  return t.current;
}

MFC_API void AfxSetResourceHandle(HINSTANCE hModule) {
  StringTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  t.current = hModule;
  // Tells an explicitly set null handle from one never set; AfxGetResourceHandle returns null for
  // both.
  t.currentSet = true;
}

MFC_API BOOL ZkFindString(HINSTANCE hModule, UINT nID, CStringW& out) {
  StringTable& t = Table();
  std::wstring text;
  {
    std::lock_guard<std::mutex> g(t.lock);
    bool found = false;
    // A given module is searched alone, with no fallback. With null the order is the current
    // module, then the others as registered, then the framework's own texts, and the first hit
    // wins.
    if (hModule) {
      found = FindLocked(t, hModule, nID, text);
    } else {
      if (t.currentSet) found = FindLocked(t, t.current, nID, text);
      for (size_t i = 0; !found && i < t.order.size(); ++i) found = FindLocked(t, t.order[i], nID, text);
      if (!found && FrameworkString(nID)) {
        text = FrameworkString(nID);
        found = true;
      }
    }
    if (!found) return FALSE;
  }
  out = CStringW(text.data(), static_cast<int>(text.size()));
  return TRUE;
}

template <typename T> BOOL CStringT<T>::LoadString(UINT nID) { return LoadString(nullptr, nID); }

template <typename T> BOOL CStringT<T>::LoadString(HINSTANCE hInstance, UINT nID) {
  CStringW text;
  // On a miss the string keeps its old contents; only a hit assigns.
  if (!ZkFindString(hInstance, nID, text)) return FALSE;
  *this = text;
  return TRUE;
}

template <typename T> BOOL CStringT<T>::LoadString(HINSTANCE hInstance, UINT nID, WORD) {
  return LoadString(hInstance, nID);
}

// The bodies live in this source file, so both character widths are instantiated here for other
// files to link against.
template BOOL CStringT<wchar_t>::LoadString(UINT);
template BOOL CStringT<wchar_t>::LoadString(HINSTANCE, UINT);
template BOOL CStringT<wchar_t>::LoadString(HINSTANCE, UINT, WORD);
template BOOL CStringT<char>::LoadString(UINT);
template BOOL CStringT<char>::LoadString(HINSTANCE, UINT);
template BOOL CStringT<char>::LoadString(HINSTANCE, UINT, WORD);

// --- conversion classes ------------------------------------------------------------

namespace {
// Uses malloc because the destructors and TempRing release with std::free. The extra element holds
// the terminator, so n must not count it.
template <typename C> C* CopyOut(const C* p, int n) {
  C* r = static_cast<C*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(C)));
  if (!r) throw std::bad_alloc();
  if (n > 0) std::memcpy(r, p, static_cast<size_t>(n) * sizeof(C));
  r[n] = 0;
  return r;
}
}  // namespace

CW2A::CW2A(const wchar_t* psz, UINT nCodePage) : m_psz(nullptr) {
  if (!psz) return;  // a null text converts to a null pointer, as ATL's
  CStringA a;
  zk_str::NarrowFromWide(nCodePage, psz, static_cast<int>(std::wcslen(psz)), a);
  m_psz = CopyOut(a.GetString(), a.GetLength());
}
CW2A::~CW2A() { std::free(m_psz); }

CA2W::CA2W(const char* psz, UINT nCodePage) : m_psz(nullptr) {
  if (!psz) return;
  CStringW w;
  zk_str::WideFromNarrow(nCodePage, psz, static_cast<int>(std::strlen(psz)), w);
  m_psz = CopyOut(w.GetString(), w.GetLength());
}
CA2W::~CA2W() { std::free(m_psz); }

CW2W::CW2W(const wchar_t* psz, UINT) : m_psz(nullptr) {
  // No conversion is needed, yet the text is copied so that the object owns its buffer like the
  // other two classes.
  if (psz) m_psz = CopyOut(psz, static_cast<int>(std::wcslen(psz)));
}
CW2W::~CW2W() { std::free(m_psz); }

// --- ATL conversion macros ---------------------------------------------------------

namespace {
// The last conversions of this thread; each slot frees its older text.
struct TempRing {
  // A returned pointer stays valid until the same thread makes 1024 further conversions, counting
  // both directions together, or ends. Callers must not free it.
  static const int kSize = 1024;
  void* slots[kSize] = {};
  int next = 0;
  ~TempRing() {
    for (void* p : slots) std::free(p);
  }
  template <typename C> C* Keep(C* p) {
    std::free(slots[next]);
    slots[next] = p;
    next = (next + 1) % kSize;
    return p;
  }
};
thread_local TempRing tempRing;
}  // namespace

MFC_API char* ZkTempW2A(const wchar_t* psz, UINT nCodePage) {
  if (!psz) return nullptr;
  CStringA a;
  zk_str::NarrowFromWide(nCodePage, psz, static_cast<int>(std::wcslen(psz)), a);
  return tempRing.Keep(CopyOut(a.GetString(), a.GetLength()));
}

MFC_API wchar_t* ZkTempA2W(const char* psz, UINT nCodePage) {
  if (!psz) return nullptr;
  CStringW w;
  zk_str::WideFromNarrow(nCodePage, psz, static_cast<int>(std::strlen(psz)), w);
  return tempRing.Keep(CopyOut(w.GetString(), w.GetLength()));
}

// --- MFC string helpers --------------------------------------------------------------

MFC_API BOOL AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString, TCHAR chSep) {
  // Cleared first, so every FALSE return leaves an empty string.
  rString.Empty();
  if (!lpszFullString || iSubString < 0) return FALSE;
  const wchar_t* p = lpszFullString;
  while (iSubString--) {
    p = std::wcschr(p, chSep);
    if (!p) return FALSE;
    ++p;
  }
  // For "a,b,c" and index 1 the loop leaves p at "b,c" and end at the second comma, giving "b".
  // For "a," index 1 succeeds with an empty piece, while index 2 returns FALSE.
  const wchar_t* end = std::wcschr(p, chSep);
  rString = CString(p, end ? static_cast<int>(end - p) : static_cast<int>(std::wcslen(p)));
  return TRUE;
}

MFC_API void AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz, int nString) {
  // Built apart from rString, so the target may also be the format or one of the arguments.
  CString out;
  for (const wchar_t* p = lpszFormat; p && *p;) {
    wchar_t c = p[1];
    if (*p == L'%' && ((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z'))) {
      // Maps %1 to index 0, %9 to 8, %A to 9 and %Z to 34. %0 gives -1 and so prints a question
      // mark.
      int i = c > L'9' ? 9 + static_cast<int>(c - L'A') : static_cast<int>(c - L'1');
      p += 2;
      // An index without an argument shows as a question mark, but a null argument within range
      // adds nothing.
      if (i < 0 || i >= nString || !rglpsz) out += L'?';
      else if (rglpsz[i]) out += rglpsz[i];
    } else {
      out += *p++;
    }
  }
  rString = out;
}

MFC_API void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1) {
  CString fmt;
  // If the id is unknown, fmt stays empty and so does the result.
  fmt.LoadString(nIDS);
  LPCTSTR args[1] = {lpsz1};
  AfxFormatStrings(rString, fmt, args, 1);
}

MFC_API void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2) {
  CString fmt;
  fmt.LoadString(nIDS);
  LPCTSTR args[2] = {lpsz1, lpsz2};
  AfxFormatStrings(rString, fmt, args, 2);
}
