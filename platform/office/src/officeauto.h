#pragma once
// What the office layer's automation objects share: arguments as the
// dispatch layer passes them, results, failures raised as dispatch
// exceptions, full file names and the clipboard.
#include <cmath>
#include <cstring>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <oleauto.h>
#include <shellapi.h>
#include <shlobj.h>
#include <unistd.h>
#include <cstdio>
#include <windows.h>
#include <winclip.h>
#include <wndzk.h>
#include <zkwin.h>

#include "officelive.h"

namespace zkoffice {

// A failure raised to the caller as a dispatch exception.
struct Fail {
  std::wstring text;
  SCODE sc;
};
[[noreturn]] inline void Raise(const std::wstring& text, SCODE sc = DISP_E_EXCEPTION) { throw Fail{text, sc}; }

class Args {
 public:
  Args(DISPPARAMS* dp, WORD flags) {
    UINT n = dp ? dp->cArgs : 0;
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    for (UINT i = 0; i < n; i++) {
      bool named = false;
      for (UINT k = 0; k < dp->cNamedArgs; k++)
        if (i == k && dp->rgdispidNamedArgs[k] == DISPID_PROPERTYPUT) named = true;
      VARIANT* v = &dp->rgvarg[i];
      if (named || (put && i == 0 && !dp->cNamedArgs)) put_ = v;
      else pos_.insert(pos_.begin(), v);
    }
  }
  size_t Count() const { return pos_.size(); }
  // The argument or null when left out.
  const VARIANT* At(size_t i) const {
    if (i >= pos_.size()) return nullptr;
    const VARIANT* v = pos_[i];
    while (v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
    if (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND) return nullptr;
    if (v->vt == VT_EMPTY) return nullptr;
    return v;
  }
  const VARIANT* Put() const {
    if (!put_) Raise(L"A value is needed.", DISP_E_PARAMNOTOPTIONAL);
    const VARIANT* v = put_;
    while (v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
    return v;
  }
  static double Num(const VARIANT* v) {
    VARIANT out;
    VariantInit(&out);
    if (FAILED(VariantChangeType(&out, v, 0, VT_R8))) Raise(L"Type mismatch.", DISP_E_TYPEMISMATCH);
    return out.dblVal;
  }
  static long Long(const VARIANT* v) {
    double d = Num(v);
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) Raise(L"Overflow.", DISP_E_OVERFLOW);
    return long(std::floor(d + 0.5));
  }
  static bool Bool(const VARIANT* v) { return Num(v) != 0; }
  static std::wstring Text(const VARIANT* v) {
    VARIANT out;
    VariantInit(&out);
    if (FAILED(VariantChangeType(&out, v, 0, VT_BSTR))) Raise(L"Type mismatch.", DISP_E_TYPEMISMATCH);
    std::wstring s(out.bstrVal ? out.bstrVal : L"", SysStringLen(out.bstrVal));
    VariantClear(&out);
    return s;
  }
  double NumAt(size_t i, double def) const { return At(i) ? Num(At(i)) : def; }
  long LongAt(size_t i, long def) const { return At(i) ? Long(At(i)) : def; }
  bool BoolAt(size_t i, bool def) const { return At(i) ? Bool(At(i)) : def; }
  std::wstring TextAt(size_t i, const std::wstring& def = std::wstring()) const { return At(i) ? Text(At(i)) : def; }

 private:
  std::vector<VARIANT*> pos_;
  VARIANT* put_ = nullptr;
};

inline void SetR8(VARIANT* r, double d) {
  if (r) r->vt = VT_R8, r->dblVal = d;
}
inline void SetI4(VARIANT* r, long l) {
  if (r) r->vt = VT_I4, r->lVal = LONG(l);
}
inline void SetBool(VARIANT* r, bool b) {
  if (r) r->vt = VT_BOOL, r->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}
inline void SetText(VARIANT* r, const std::wstring& s) {
  if (r) r->vt = VT_BSTR, r->bstrVal = SysAllocStringLen(s.data(), UINT(s.size()));
}
inline void SetDisp(VARIANT* r, IDispatch* d) {
  if (!r) {
    if (d) d->Release();
    return;
  }
  r->vt = VT_DISPATCH;
  r->pdispVal = d;
}

// A file name made absolute against dir (the current folder when empty),
// keeping the caller's separators and drive.
inline std::wstring FullPath(const std::wstring& given, std::wstring dir = std::wstring()) {
  bool absolute = (given.size() > 2 && given[1] == L':') || (!given.empty() && (given[0] == L'\\' || given[0] == L'/'));
  if (absolute) return given;
  if (dir.empty()) {
    wchar_t buf[4096];
    DWORD n = GetCurrentDirectoryW(4096, buf);
    dir.assign(buf, n < 4096 ? n : 0);
  }
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += dir.find(L'\\') != std::wstring::npos ? L'\\' : L'/';
  return dir + given;
}

// Clipboard data of one format; the clipboard must be open.
inline void PutClipboard(UINT fmt, const void* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) Raise(L"Out of memory.");
  memcpy(GlobalLock(h), data, size);
  GlobalUnlock(h);
  if (!SetClipboardData(fmt, h)) {
    GlobalFree(h);
    Raise(L"The clipboard refused the data.");
  }
}

// The clipboard's content replaced by the application's own format and
// the same as plain text.
inline void CopyToClipboard(UINT fmt, const std::string& bytes, const std::wstring& text) {
  if (!OpenClipboard(nullptr)) Raise(L"The clipboard cannot be opened.");
  try {
    EmptyClipboard();
    PutClipboard(fmt, bytes.data(), bytes.size());
    PutClipboard(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  } catch (...) {
    CloseClipboard();
    throw;
  }
  CloseClipboard();
}

inline std::string GetClipboardBytes(UINT fmt) {
  HANDLE h = GetClipboardData(fmt);
  if (!h) return std::string();
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string out(p ? p : "", p ? GlobalSize(h) : 0);
  GlobalUnlock(h);
  return out;
}

// Invoke's answer to a failure, with the caller's exception information
// filled: the application as source, code for the object's own failures.
inline HRESULT Failure(const std::wstring& text, SCODE sc, VARIANT* result, EXCEPINFO* info, const wchar_t* source,
                       HRESULT code) {
  if (result) VariantClear(result);
  if (sc != DISP_E_EXCEPTION && !info) return sc;
  if (info) {
    memset(info, 0, sizeof *info);
    info->bstrSource = SysAllocString(source);
    info->bstrDescription = SysAllocString(text.c_str());
    info->scode = sc == DISP_E_EXCEPTION ? code : sc;
  }
  return DISP_E_EXCEPTION;
}

// The automation objects' Invoke: the arguments read, the member called
// (Call: false when there is no such member), and failures answered as the
// application answers them. App names the application: its model's failure
// type (Error), the exceptions' source (kSource) and code (kCode), and what
// runs before every call (Before).
template <class App>
class AutoObject : public ZkDispatchObject {
 public:
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* dp, VARIANT* result, EXCEPINFO* info,
                 UINT*) override {
    if (result) VariantInit(result);
    std::wstring text;
    SCODE sc = DISP_E_EXCEPTION;
    try {
      App::Before(id);
      Args args(dp, flags);
      bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
      if (!Call(id, put, args, result)) return DISP_E_MEMBERNOTFOUND;
      return S_OK;
    } catch (const Fail& f) {
      text = f.text;
      sc = f.sc;
    } catch (const typename App::Error& e) {
      text = ZkFromUtf8(e.what());
    } catch (const std::bad_alloc&) {
      if (result) VariantClear(result);
      return E_OUTOFMEMORY;
    }
    return Failure(text, sc, result, info, App::kSource, App::kCode);
  }

 protected:
  virtual bool Call(DISPID id, bool put, const Args& a, VARIANT* r) = 0;
};

// An open document's names and state.
struct OpenFile {
  std::wstring fullName;  // as given to Open or SaveAs; empty: never saved
  std::wstring untitled;  // "Document<n>", "Book<n>"
  bool readOnly = false, dirty = false, closed = false;

  std::wstring Name() const {
    if (fullName.empty()) return untitled;
    size_t s = fullName.find_last_of(L"\\/");
    return s == std::wstring::npos ? fullName : fullName.substr(s + 1);
  }
  std::wstring FullName() const { return fullName.empty() ? untitled : fullName; }
};

// Closes a document and takes it from the application's list; the last one
// left becomes the active one.
template <class File>
void CloseOpenFile(std::vector<std::shared_ptr<File>>& files, std::shared_ptr<File>& active,
                   const std::shared_ptr<File>& f) {
  f->closed = true;
  files.erase(std::remove(files.begin(), files.end(), f), files.end());
  if (active == f) active = files.empty() ? nullptr : files.back();
}

inline bool EndsWithNoCase(const std::wstring& path, const wchar_t* ext) {
  size_t n = wcslen(ext);
  return path.size() >= n && ZkCompareNoCase(path.substr(path.size() - n), ext) == 0;
}

// A new application object for a class factory; the class is not
// registered while the layer is switched off.
template <class AppObject>
HRESULT CreateAutoApp(bool available, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!available) return REGDB_E_CLASSNOTREG;
  AppObject* app = new AppObject;
  HRESULT hr = app->QueryInterface(riid, ppv);
  app->Release();
  return hr;
}

// On screen: shows the file in LibreOffice on a thread of its own (it may
// start one, and the office may wait for this program's windows meanwhile),
// then runs then(shown) on this thread (zklive::PresentLater); copy: as a
// new unsaved document made from the file.
void PresentOnScreen(const std::wstring& nativePath, bool copy, std::function<void(bool shown)> then);

// Shows a file to the user: in LibreOffice when it runs or (on screen) can
// be started, as the documents the user works with live there; else through
// the shell's opener.
inline void ShowToUser(const std::wstring& path) {
  const std::wstring native = ZkFromUtf8(ZkNativePath(path));
  if (ZkOnScreen()) {
    PresentOnScreen(native, false, [path](bool shown) {
      if (!shown) ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    });
    return;
  }
  if (zklive::Present(native, false)) return;
  ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// A name of the folder not taken yet: name (less any extension) plus ext,
// else with " (2)", " (3)" ... before the extension.
inline std::wstring FreeName(const std::wstring& dir, std::wstring name, const std::wstring& ext) {
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name = name.substr(0, dot);
  std::wstring path = dir + name + ext;
  for (int k = 2; GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; k++)
    path = dir + name + L" (" + std::to_wstring(k) + L")" + ext;
  return path;
}
inline bool SaveBytes(const std::wstring& path, const std::function<std::string()>& bytes) {
  try {
    std::string data = bytes();
    return ZkSaveFile(path, data.data(), data.size()) != FALSE;
  } catch (const std::exception&) {
    return false;
  }
}

// A document no LibreOffice could show: saved in the user's documents
// folder under its name, the user told where, and given to the shell's
// opener.
void KeepInDocuments(const std::wstring& name, const std::wstring& ext, const std::function<std::string()>& bytes);

// Gives a document to the user (ShowToUser): its own file when unchanged.
// A changed or new one, on screen, becomes a new unsaved document of the
// user's LibreOffice (its bytes pass through a temporary file that goes
// once the office has read it: nothing of it stays in a folder that is
// removed); where no LibreOffice can show it, it is kept in the user's
// documents folder (KeepInDocuments). Either way the program goes on with
// its messages meanwhile. Off screen its bytes are saved under its name in
// the private temporary folder and shown from there. A document that
// cannot be saved is not handed over.
void HandOverFile(bool unchanged, const std::wstring& fullName, std::wstring name, const std::wstring& ext,
                  const std::function<std::string()>& bytes);

// An application as the running object of its class (rot: its cookie, 0
// while not registered).
inline BOOL RegisterRunning(IDispatch* app, REFCLSID clsid, DWORD* rot) {
  if (*rot) return FALSE;
  DWORD cookie = 0;
  if (FAILED(RegisterActiveObject(app, clsid, ACTIVEOBJECT_STRONG, &cookie))) return FALSE;
  *rot = cookie;
  return TRUE;
}
inline void RevokeRunning(DWORD* rot) {
  DWORD cookie = *rot;
  *rot = 0;
  if (cookie) RevokeActiveObject(cookie, nullptr);
}

}  // namespace zkoffice
