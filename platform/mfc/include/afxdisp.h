#pragma once
// Automation of the window layer: COleVariant, the dispatch driver
// (late binding by dispatch id) and the OLE exceptions.
//
// InvokeHelper's parameter list is a NUL-ended string of VTS_ codes; the
// arguments follow as C varargs: VTS_I2/VTS_BOOL/VTS_I4/VTS_UI1 an int,
// VTS_R4/VTS_R8 a double, VTS_BSTR a const wchar_t* (NULL: an empty text),
// VTS_DISPATCH/VTS_UNKNOWN a pointer, VTS_SCODE a SCODE, VTS_VARIANT a
// const VARIANT* (VT_ERROR with DISP_E_PARAMNOTFOUND omits an argument), and the
// VTS_P… forms a pointer to the value, passed by reference. The result goes
// to pvRet: VT_EMPTY none, VT_I2 short*, VT_I4 LONG* (32 bits), VT_R4 float*, VT_R8
// double*, VT_BOOL BOOL*, VT_BSTR CString*, VT_DISPATCH LPDISPATCH* (a
// reference the caller releases), VT_VARIANT VARIANT* (cleared first),
// VT_ERROR SCODE*, VT_UI1 BYTE*, VT_UNKNOWN LPUNKNOWN*.
// A failing call throws COleDispatchException (the server's code and
// description) when the server raised an exception, else COleException.
#include <cstdarg>

#include <oleauto.h>

#include "afx.h"
#include "afxcoll.h"

#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_DATE "\x07"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"
#define VT_MFCBYREF 0x40
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR4 "\x44"
#define VTS_PR8 "\x45"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"
#define VTS_PUI1 "\x51"
#define VT_BSTRT VT_BSTR

typedef const VARIANT* LPCVARIANT;

class MFC_API COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(SCODE sc = S_OK) : m_sc(sc) {}
  // The SCODE an exception stands for (E_OUTOFMEMORY, E_UNEXPECTED …).
  static SCODE PASCAL Process(const CException* pAnyException);
  SCODE m_sc;

 protected:
  CString ZkMessage() const override;
};

class MFC_API COleDispatchException : public CException {
  DECLARE_DYNAMIC(COleDispatchException)
 public:
  COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode);
  static void PASCAL Process(EXCEPINFO* pInfo, const CException* pAnyException);

  WORD m_wCode;
  SCODE m_scError;
  CString m_strSource;
  CString m_strDescription;
  CString m_strHelpFile;
  DWORD m_dwHelpContext;

 protected:
  CString ZkMessage() const override;
};

[[noreturn]] MFC_API void AFXAPI AfxThrowOleException(SCODE sc);
[[noreturn]] MFC_API void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID = 0);
// The text of an automation or component error code.
MFC_API CString ZkComErrorText(HRESULT hr);

// The automation object CCmdTarget::GetIDispatch answers for target (null:
// none). The target keeps a reference until it is given another, or none.
MFC_API void ZkSetAutomationObject(CCmdTarget* target, IDispatch* object);

class MFC_API COleVariant : public VARIANT {
 public:
  COleVariant();
  COleVariant(const VARIANT& varSrc);
  COleVariant(LPCVARIANT pSrc);
  COleVariant(const COleVariant& varSrc);
  COleVariant(LPCTSTR lpszSrc);
  COleVariant(LPCTSTR lpszSrc, VARTYPE vtSrc);  // VT_BSTR
  COleVariant(const CString& strSrc);
  COleVariant(BYTE nSrc);
  COleVariant(short nSrc, VARTYPE vtSrc = VT_I2);  // VT_I2 or VT_BOOL
  COleVariant(long lSrc, VARTYPE vtSrc = VT_I4);   // VT_I4, VT_ERROR or VT_BOOL
  COleVariant(int nSrc, VARTYPE vtSrc = VT_I4);
  COleVariant(float fltSrc);
  COleVariant(double dblSrc);
  COleVariant(const CByteArray& arrSrc);  // VT_ARRAY | VT_UI1
  ~COleVariant();

  void Clear();
  // Converts in place (or from pSrc); throws COleException when it cannot.
  void ChangeType(VARTYPE vartype, LPVARIANT pSrc = NULL);
  void Attach(VARIANT& varSrc);  // takes over varSrc, which becomes VT_EMPTY
  VARIANT Detach();
  // Bytes of a VT_ARRAY | VT_UI1 (or VT_UI1 array by reference); throws
  // COleException for anything else.
  void GetByteArrayFromVariantArray(CByteArray& bytes);

  const COleVariant& operator=(const VARIANT& varSrc);
  const COleVariant& operator=(LPCVARIANT pSrc);
  const COleVariant& operator=(const COleVariant& varSrc);
  const COleVariant& operator=(LPCTSTR lpszSrc);
  const COleVariant& operator=(const CString& strSrc);
  const COleVariant& operator=(BYTE nSrc);
  const COleVariant& operator=(short nSrc);
  const COleVariant& operator=(long lSrc);
  const COleVariant& operator=(int nSrc);
  const COleVariant& operator=(float fltSrc);
  const COleVariant& operator=(double dblSrc);
  const COleVariant& operator=(const CByteArray& arrSrc);
  BOOL operator==(const VARIANT& varSrc) const;
  BOOL operator==(LPCVARIANT pSrc) const;

  operator LPVARIANT() { return this; }
  operator LPCVARIANT() const { return this; }
};

class MFC_API COleDispatchDriver {
 public:
  COleDispatchDriver();
  explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
  // A copy shares the object: it adds a reference of its own.
  COleDispatchDriver(const COleDispatchDriver& dispatchSrc);
  virtual ~COleDispatchDriver();
  const COleDispatchDriver& operator=(const COleDispatchDriver& dispatchSrc);

  // FALSE (with pError->m_sc) when the class is unknown or cannot be made.
  BOOL CreateDispatch(REFCLSID clsid, COleException* pError = NULL);
  BOOL CreateDispatch(LPCTSTR lpszProgID, COleException* pError = NULL);
  void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
  LPDISPATCH DetachDispatch();
  void ReleaseDispatch();

  void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);
  void InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                     va_list argList);
  void SetProperty(DISPID dwDispID, VARTYPE vtProp, ...);
  void GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const;

  operator LPDISPATCH() { return m_lpDispatch; }

  LPDISPATCH m_lpDispatch;
  BOOL m_bAutoRelease;
};
