#pragma once
// Compiler COM support: _bstr_t and _com_error, as the suite catches them.
#include <oleauto.h>

#include "mfc_export.h"

class MFC_API _bstr_t {
 public:
  _bstr_t() : m_str(nullptr) {}
  _bstr_t(const wchar_t* s) : m_str(s ? SysAllocString(s) : nullptr) {}
  _bstr_t(const _bstr_t& o) : m_str(o.m_str ? SysAllocStringLen(o.m_str, SysStringLen(o.m_str)) : nullptr) {}
  _bstr_t& operator=(const _bstr_t& o) {
    if (this != &o) {
      BSTR b = o.m_str ? SysAllocStringLen(o.m_str, SysStringLen(o.m_str)) : nullptr;
      SysFreeString(m_str);
      m_str = b;
    }
    return *this;
  }
  ~_bstr_t() { SysFreeString(m_str); }
  // The text; an empty one for a NULL string.
  operator const wchar_t*() const { return m_str ? m_str : L""; }
  unsigned int length() const { return SysStringLen(m_str); }
  BSTR GetBSTR() const { return m_str; }

 private:
  BSTR m_str;
};

class MFC_API _com_error {
 public:
  explicit _com_error(HRESULT hr, const wchar_t* description = nullptr, const wchar_t* source = nullptr);
  _com_error(const _com_error& that);
  _com_error& operator=(const _com_error& that);
  virtual ~_com_error();

  HRESULT Error() const { return m_hr; }
  WORD WCode() const;
  // The system's text for the code.
  const wchar_t* ErrorMessage() const;
  _bstr_t Description() const { return m_description; }
  _bstr_t Source() const { return m_source; }
  // Shows the description (else the code's text) through AfxMessageBox, that
  // is through the one answerer; answers the box's result.
  int ReportError(UINT nType = 0 /* MB_OK */) const;

 private:
  HRESULT m_hr;
  _bstr_t m_description;
  _bstr_t m_source;
  mutable wchar_t* m_message;
};

[[noreturn]] MFC_API void _com_issue_error(HRESULT hr);
[[noreturn]] MFC_API void _com_raise_error(HRESULT hr, void* perrinfo = nullptr);
