// Dialog data exchange and validation (DDX_ / DDV_), with MFC's parsing
// rules: a number that does not parse shows a message, focuses the control
// and keeps the dialog open.
#include "wndimpl.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <algorithm>

namespace {

// MFC's own texts for the parse failures (its Chinese resources).
const wchar_t* ParseMessage(UINT id) {
  switch (id) {
    case AFX_IDP_PARSE_INT: return L"请输入一个整数。";
    case AFX_IDP_PARSE_REAL: return L"请输入一个数字。";
    case AFX_IDP_PARSE_UINT: return L"请输入一个正整数。";
    case AFX_IDP_PARSE_BYTE: return L"请输入一个 0 到 255 之间的整数。";
    case AFX_IDP_PARSE_RADIO_BUTTON: return L"请选择一个按钮。";
  }
  return L"数据无效。";
}

// Shows one message and then leaves by exception, because Fail throws in both directions. Callers
// rely on this: the statement after a FailWith call runs only when the check passed, so a scan
// result that was never set is not read.
void FailWith(CDataExchange* pDX, UINT id, const CString& text = CString()) {
  CString msg;
  // The text is chosen in order: the caller's own text, then a string resource with this id, then
  // the built-in ParseMessage text.
  if (!text.IsEmpty()) msg = text;
  else if (!ZkFindString(nullptr, id, msg)) msg = ParseMessage(id);
  AfxMessageBox(msg, MB_ICONEXCLAMATION, id);
  // Must come after the message box. Fail moves the focus back to the field and throws, so nothing
  // placed below it would run.
  pDX->Fail();
}

CString CtrlText(HWND h) {
  CString s;
  CWnd::FromHandle(h)->GetWindowText(s);
  return s;
}

// "%d"-style scan: blanks, optional sign, digits, blanks, end.
bool ScanSigned(const CString& s, long long lo, long long hi, long long& out) {
  const wchar_t* p = s;
  while (iswspace(*p)) ++p;
  bool neg = false;
  // Consumes the sign and tests it in one step. Digits must follow directly: " -5 " is accepted,
  // while "- 5" and a lone "-" fail at the digit test below.
  if (*p == L'+' || *p == L'-') neg = *p++ == L'-';
  if (!iswdigit(*p)) return false;
  unsigned long long v = 0;
  while (iswdigit(*p)) {
    v = v * 10 + (unsigned)(*p++ - L'0');
    if (v > (unsigned long long)LLONG_MAX + 1) return false;
  }
  while (iswspace(*p)) ++p;
  if (*p) return false;
  long long r;
  if (neg) {
    if (v > (unsigned long long)LLONG_MAX + 1) return false;
    // The magnitude of LLONG_MIN is one more than LLONG_MAX, so it can't be cast to long long and
    // negated like the other values and gets its own case.
    r = v == (unsigned long long)LLONG_MAX + 1 ? LLONG_MIN : -(long long)v;
  } else {
    if (v > (unsigned long long)LLONG_MAX) return false;
    r = (long long)v;
  }
  if (r < lo || r > hi) return false;
  out = r;
  return true;
}

bool ScanUnsigned(const CString& s, unsigned long long hi, unsigned long long& out) {
  const wchar_t* p = s;
  while (iswspace(*p)) ++p;
  // Only a plus sign is skipped, so "-1" fails at the digit test and doesn't wrap round to a huge
  // unsigned value.
  if (*p == L'+') ++p;
  if (!iswdigit(*p)) return false;
  unsigned long long v = 0;
  while (iswdigit(*p)) {
    unsigned d = (unsigned)(*p++ - L'0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With v =
    // 1844674407370955161, a next digit of 5 passes and gives exactly the 64-bit maximum; a 6
    // lowers the quotient to ...160 and is rejected.
    if (v > (~0ull - d) / 10) return false;
    v = v * 10 + d;
  }
  while (iswspace(*p)) ++p;
  if (*p || v > hi) return false;
  out = v;
  return true;
}

bool ScanDouble(const CString& s, double& out) {
  const wchar_t* p = s;
  while (iswspace(*p)) ++p;
  // Empty or all-blank text is a failure, not zero.
  if (!*p) return false;
  wchar_t* end = nullptr;
  errno = 0;
  double v = wcstod(p, &end);
  if (end == p) return false;
  while (iswspace(*end)) ++end;
  // Rejects trailing text such as "1.5x". The finite test catches overflow, as in "1e999", and
  // also the words "inf" and "nan", which wcstod accepts as numbers.
  if (*end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Shared body of the signed integer DDX_Text overloads. lo and hi have to fit T, because the
// scan's range test is what keeps the cast to T from truncating. On a failed scan the exception
// leaves value as it was.
template <class T> void TextSigned(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi, UINT msg) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long v;
    if (!ScanSigned(CtrlText(h), lo, hi, v)) FailWith(pDX, msg);
    value = (T)v;
  } else {
    CString s;
    s.Format(L"%lld", (long long)value);
    SetWindowTextW(h, s);
  }
}

// Unsigned counterpart of TextSigned. Only an upper limit is needed, as the scan accepts no minus
// sign.
template <class T> void TextUnsigned(CDataExchange* pDX, int nIDC, T& value, unsigned long long hi, UINT msg) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    unsigned long long v;
    if (!ScanUnsigned(CtrlText(h), hi, v)) FailWith(pDX, msg);
    value = (T)v;
  } else {
    CString s;
    s.Format(L"%llu", (unsigned long long)value);
    SetWindowTextW(h, s);
  }
}


}  // namespace

// --- CDataExchange --------------------------------------------------------------------------------
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_idLastControl_h(nullptr),
      m_hWndLastControl(nullptr), m_bEditLastControl(FALSE), m_idLastControl(0) {}

// Records the control being exchanged. Fail uses this record to place the focus and DDV_MaxChars
// to set a limit, so a DDV_ call belongs directly after the DDX_ call for the same control.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (!h) {
    // a missing control is a programming error in MFC; here the exchange fails cleanly
    AfxThrowNotSupportedException();
  }
  m_hWndLastControl = h;
  m_idLastControl = nIDC;
  // Cleared on each call so that a button or list following an edit control isn't treated as an
  // edit. PrepareEditCtrl therefore sets the flag after calling this method, not before.
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return h;
}

void CDataExchange::Fail() {
  // While loading there is no user input to correct, so the exchange is aborted without moving the
  // focus.
  if (!m_bSaveAndValidate) {
    AfxThrowUserException();
  }
  if (m_hWndLastControl && ZkWin(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    // Selects the whole text, so that typing replaces the rejected entry.
    if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

// --- DDX_Text -------------------------------------------------------------------------------------------
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& v) { TextUnsigned(pDX, nIDC, v, 255, AFX_IDP_PARSE_BYTE); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& v) {
  TextSigned(pDX, nIDC, v, SHRT_MIN, SHRT_MAX, AFX_IDP_PARSE_INT);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& v) { TextSigned(pDX, nIDC, v, INT_MIN, INT_MAX, AFX_IDP_PARSE_INT); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& v) { TextUnsigned(pDX, nIDC, v, UINT_MAX, AFX_IDP_PARSE_UINT); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& v) {
  TextSigned(pDX, nIDC, v, INT_MIN, INT_MAX, AFX_IDP_PARSE_INT);  // 32 bits, as on Windows
}
// The limit is the full 64-bit range, so only the overflow test in ScanUnsigned can reject a
// number for its size.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& v) {
  TextUnsigned(pDX, nIDC, v, ~0ull, AFX_IDP_PARSE_UINT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double d;
    if (!ScanDouble(CtrlText(h), d)) FailWith(pDX, AFX_IDP_PARSE_REAL);
    value = d;
  } else {
    wchar_t buf[64];
    // DBL_DIG (15) significant digits keep binary rounding noise off the screen: 0.1 appears as
    // "0.1", not "0.10000000000000001".
    swprintf(buf, 64, L"%.*g", DBL_DIG, value);
    SetWindowTextW(h, buf);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double d;
    // d is read only if the scan succeeded, thanks to the short circuit. The FLT_MAX test rejects
    // input such as "1e39", which is finite as a double but doesn't fit a float.
    if (!ScanDouble(CtrlText(h), d) || std::fabs(d) > FLT_MAX) FailWith(pDX, AFX_IDP_PARSE_REAL);
    value = (float)d;
  } else {
    wchar_t buf[64];
    swprintf(buf, 64, L"%.*g", FLT_DIG, (double)value);
    SetWindowTextW(h, buf);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = CtrlText(h);
  else
    SetWindowTextW(h, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, LPTSTR value, int nMaxLen) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    GetWindowTextW(h, value, nMaxLen);
  else
    SetWindowTextW(h, value);
}

// --- buttons ------------------------------------------------------------------------------------------------
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = (int)::SendMessageW(h, BM_GETCHECK, 0, 0);
  else
    ::SendMessageW(h, BM_SETCHECK, (WPARAM)(value < 0 || value > 2 ? 0 : value), 0);
}

// Walks the dialog's children from nIDC onwards, so the index depends on their order in that list
// and not on their ids. With three radio buttons and value 1, the second is checked and the other
// two are cleared; -1 clears all three.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  // nIDC is the first button of a group; the value is the index of the checked one (-1: none)
  HWND h = pDX->PrepareCtrl(nIDC);
  ZkWindow* first = ZkWin(h);
  ZkWindow* dlg = ZkWin(first->parent);
  // Preset so that a group with nothing checked yields -1.
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  auto& v = dlg->children;
  auto it = std::find(v.begin(), v.end(), h);
  for (; it != v.end(); ++it) {
    ZkWindow* w = ZkWin(*it);
    // The next control with WS_GROUP starts another group and ends the walk. The first button is
    // exempt, since it normally carries that style itself.
    if (it != std::find(v.begin(), v.end(), h) && (w->style & WS_GROUP)) break;
    UINT code = (UINT)ZkSend(*it, WM_GETDLGCODE, 0, 0);
    // Other controls between the buttons are passed over without using up an index.
    if (!(code & DLGC_RADIOBUTTON)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (ZkSend(*it, BM_GETCHECK, 0, 0)) value = index;
    } else {
      ZkSend(*it, BM_SETCHECK, index == value, 0);
    }
    ++index;
  }
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Attaching happens once; later exchanges in either direction return here, before PrepareCtrl,
  // and leave the last-control record unchanged.
  if (rControl.m_hWnd) return;  // already attached
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

// --- combo and list boxes --------------------------------------------------------------------------------------
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessageW(h, CB_GETCURSEL, 0, 0);
  else
    ::SendMessageW(h, CB_SETCURSEL, (WPARAM)(INT_PTR)index, 0);
}

// CB_SELECTSTRING matches by prefix, so loading "10" can select "100". Use DDX_CBStringExact where
// that matters.
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = CtrlText(h);
  } else {
    // select the first item starting with the text, else put it into the edit part
    if (::SendMessageW(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCTSTR)value) == CB_ERR)
      if ((ZkWin(h)->style & 3) != CBS_DROPDOWNLIST) SetWindowTextW(h, value);
  }
}

void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = CtrlText(h);
  } else {
    int i = (int)::SendMessageW(h, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCTSTR)value);
    // With no exact match, the text goes into the edit part. A drop-down list has none, so its
    // selection stays as it is.
    if (i >= 0)
      ::SendMessageW(h, CB_SETCURSEL, (WPARAM)i, 0);
    else if ((ZkWin(h)->style & 3) != CBS_DROPDOWNLIST)
      SetWindowTextW(h, value);
  }
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessageW(h, LB_GETCURSEL, 0, 0);
  else
    ::SendMessageW(h, LB_SETCURSEL, (WPARAM)(INT_PTR)index, 0);
}

void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int i = (int)::SendMessageW(h, LB_GETCURSEL, 0, 0);
    // Emptied first, so that a list without a selection yields an empty string and not the
    // previous value.
    value.Empty();
    if (i >= 0) ((CListBox*)CWnd::FromHandle(h))->GetText(i, value);
  } else {
    ::SendMessageW(h, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCTSTR)value);
  }
}

void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    DDX_LBString(pDX, nIDC, value);
  } else {
    // When nothing matches, the result is LB_ERR (-1), and passing -1 on to LB_SETCURSEL clears
    // the selection.
    int i = (int)::SendMessageW(h, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCTSTR)value);
    ::SendMessageW(h, LB_SETCURSEL, (WPARAM)(INT_PTR)i, 0);
  }
}

void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = GetScrollPos(h, SB_CTL);
  else
    SetScrollPos(h, SB_CTL, value, TRUE);
}

void AFXAPI DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = (int)::SendMessageW(h, WM_USER, 0, 0);  // TBM_GETPOS
  else
    ::SendMessageW(h, WM_USER + 5, TRUE, value);  // TBM_SETPOS
}

// --- validation -----------------------------------------------------------------------------------------------
static void RangeFail(CDataExchange* pDX, UINT id, const CString& lo, const CString& hi) {
  // FailWith would throw while loading too, so without this return a variable that starts out of
  // range would keep the dialog from being filled.
  if (!pDX->m_bSaveAndValidate) return;  // only while saving, as MFC
  CString msg;
  if (id == AFX_IDP_PARSE_REAL_RANGE)
    msg.Format(L"请输入一个介于 %s 和 %s 之间的数字。", (LPCTSTR)lo, (LPCTSTR)hi);
  else
    msg.Format(L"请输入一个介于 %s 和 %s 之间的整数。", (LPCTSTR)lo, (LPCTSTR)hi);
  FailWith(pDX, id, msg);
}

// Both bounds are inclusive: with 0 and 100, 100 passes and 101 fails. Converting to long long
// lets one format serve signed and unsigned types, so a UINT bound of 4294967295 isn't printed as
// -1.
template <class T> static void IntRange(CDataExchange* pDX, T v, T lo, T hi) {
  if (v < lo || v > hi) {
    CString a, b;
    a.Format(L"%lld", (long long)lo);
    b.Format(L"%lld", (long long)hi);
    RangeFail(pDX, AFX_IDP_PARSE_INT_RANGE, a, b);
  }
}

void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE v, BYTE a, BYTE b) { IntRange(pDX, v, a, b); }
void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short v, short a, short b) { IntRange(pDX, v, a, b); }
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int v, int a, int b) { IntRange(pDX, v, a, b); }
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long v, long a, long b) { IntRange(pDX, v, a, b); }
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT v, UINT a, UINT b) { IntRange(pDX, v, a, b); }
void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD const& v, DWORD a, DWORD b) { IntRange(pDX, v, a, b); }

// digits affects only how the bounds are printed in the message; the comparison uses the full
// double values.
static void RealRange(CDataExchange* pDX, double v, double lo, double hi, int digits) {
  if (v < lo || v > hi) {
    CString a, b;
    a.Format(L"%.*g", digits, lo);
    b.Format(L"%.*g", digits, hi);
    RangeFail(pDX, AFX_IDP_PARSE_REAL_RANGE, a, b);
  }
}
void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& v, float a, float b) { RealRange(pDX, v, a, b, FLT_DIG); }
void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& v, double a, double b) {
  RealRange(pDX, v, a, b, DBL_DIG);
}

// Works in both directions: loading limits what can be typed into the edit control prepared last,
// and saving checks the length of the stored string again.
void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      CString msg;
      msg.Format(L"请输入不超过 %d 个字符。", nChars);
      FailWith(pDX, AFX_IDP_PARSE_STRING_SIZE, msg);
    }
  } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
    ::SendMessageW(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
  }
}
