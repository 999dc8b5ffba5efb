// CWndOpr: telling controls, dialogs and the framework's own windows apart
// by their class names.
#include <afxext.h>
#include <afxwin.h>
#include <wndbars.h>
#include <wndsplit.h>

#include "WndOpr.h"

// Sorts windows into kinds by their registered class name and, where that name says too little, by
// the permanent CWnd object behind the handle. GetClass supplies the lower-cased name that the
// handle overloads start from. GetClassEx and IsClassEx then ask the object for its run-time class
// by walking kKinds. The map defined here is shared state: the first IsControlClass call fills it,
// and later calls just look names up.
CMapStringToPtr CWndOpr::s_mapCtrlClasses;

namespace {

const wchar_t* const kControlClasses[] = {
    L"Button", L"Static", L"Edit", L"ComboBox", L"ComboLBox", L"ListBox", L"ScrollBar", L"toolbarwindow32",
    L"msctls_updown32", L"msctls_progress32", L"msctls_trackbar32", L"msctls_hotkey32", L"SHELLDLL_DefView",
    L"msctls_statusbar32", L"SysAnimate32", L"Richedit", L"RichEdit20W", L"SysDateTimePick32", L"SysMonthCal32",
    L"ReBarWindow32", L"tooltips_class32", L"ThumbnailVwExtWnd32", L"Internet Explorer_Server",
    L"Shell DocObject View", L"Shell Embedding"};

const wchar_t* const kRichEditClasses[] = {L"Richedit", L"RichEdit20W", L"RichEdit50W"};

// The framework's kinds, the most derived first: an MDI frame is named as
// such before it would be named a frame.
struct FrameworkKind {
  const wchar_t* name;
  CRuntimeClass* (*cls)();
};
// GetClassEx returns the first row that fits, so a base class placed above a class derived from it
// would hide it: with CControlBar above CDialogBar, a dialog bar would come back as AfxControlBar.
const FrameworkKind kKinds[] = {
    {L"MfcView", [] { return RUNTIME_CLASS(CView); }},
    {L"MfcFrameMDI", [] { return RUNTIME_CLASS(CMDIFrameWnd); }},
    {L"MfcFrameMDIChild", [] { return RUNTIME_CLASS(CMDIChildWnd); }},
    {L"MfcFrameMiniDock", [] { return RUNTIME_CLASS(CMiniDockFrameWnd); }},
    {L"MfcFrameMini", [] { return RUNTIME_CLASS(CMiniFrameWnd); }},
    {L"MfcFrame", [] { return RUNTIME_CLASS(CFrameWnd); }},
    {L"MfcSplitter", [] { return RUNTIME_CLASS(CSplitterWnd); }},
    {L"MfcDialogBar", [] { return RUNTIME_CLASS(CDialogBar); }},
    {L"AfxControlBar", [] { return RUNTIME_CLASS(CControlBar); }},
};

}  // namespace

CString CWndOpr::GetClass(HWND hWnd) {
  static wchar_t buffer[128];
  buffer[0] = 0;
  // A null handle and a failed call both end as an empty string, which equals no name in the
  // tables.
  if (hWnd && !::GetClassName(hWnd, buffer, 127)) buffer[0] = 0;
  buffer[127] = 0;
  CString str(buffer);
  str.MakeLower();
  return str;
}

int CWndOpr::IsClass(HWND hWnd, CString strClass) {
  if (!hWnd) return FALSE;
  return GetClass(hWnd).CompareNoCase(strClass) == 0;
}

int CWndOpr::IsClass(CString strClass1, CString strClass2) { return strClass1.CompareNoCase(strClass2) == 0; }

CString CWndOpr::GetClassEx(HWND hWnd) {
  CString str = GetClass(hWnd);
  // The framework makes up names with this prefix when it registers a class, so they don't tell
  // the C++ type. Without a permanent object the raw name goes back; an object that fits no row is
  // MfcWnd.
  if (str.Left(3) == L"afx") {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd) return str;
    for (const FrameworkKind& kind : kKinds)
      if (pWnd->IsKindOf(kind.cls())) return kind.name;
    return L"MfcWnd";
  }
  // A check list box is registered as an ordinary list box; the object alone tells them apart.
  if (str == L"listbox") {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CCheckListBox))) return L"CheckListBox";
  }
  return str;
}

// With two texts there is no object to ask, so MfcFrame is the one base name that accepts derived
// kinds: (MfcFrameMini, MfcFrame) is TRUE, the reverse is FALSE.
int CWndOpr::IsClassEx(CString strClassEx, CString strClass) {
  if (strClassEx.CompareNoCase(strClass) == 0) return TRUE;
  if (strClass.CompareNoCase(L"MfcFrame") != 0) return FALSE;
  for (const wchar_t* frame : {L"MfcFrameMDI", L"MfcFrameMDIChild", L"MfcFrameMiniDock", L"MfcFrameMini"})
    if (strClassEx.CompareNoCase(frame) == 0) return TRUE;
  return FALSE;
}

int CWndOpr::IsClassEx(HWND hWnd, CString strClass) {
  if (!hWnd) return FALSE;
  // GetClassEx gives the most derived kind alone. An MDI frame asked about MfcFrame therefore
  // fails here and passes by IsKindOf below.
  if (GetClassEx(hWnd).CompareNoCase(strClass) == 0) return TRUE;
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (!pWnd) return FALSE;
  if (strClass == L"MfcWnd") return TRUE;
  for (const FrameworkKind& kind : kKinds)
    if (strClass.CompareNoCase(kind.name) == 0) return pWnd->IsKindOf(kind.cls());
  return FALSE;
}

int CWndOpr::IsControlClass(CString strClass) {
  if (s_mapCtrlClasses.IsEmpty()) {
    for (const wchar_t* name : kControlClasses) {
      // Lookup is case-sensitive, so keys and the asked name must both be lower-cased. The values
      // stay null; being present is the answer.
      CString key(name);
      key.MakeLower();
      s_mapCtrlClasses.SetAt(key, nullptr);
    }
  }
  strClass.MakeLower();
  void* unused = nullptr;
  return s_mapCtrlClasses.Lookup(strClass, unused) ? TRUE : FALSE;
}

int CWndOpr::IsControlClass(HWND hWnd) { return hWnd ? IsControlClass(GetClass(hWnd)) : FALSE; }

int CWndOpr::IsRichEditControl(CString strClass) {
  for (const wchar_t* name : kRichEditClasses)
    if (strClass.CompareNoCase(name) == 0) return TRUE;
  return FALSE;
}

int CWndOpr::IsRichEditControl(HWND hWnd) { return hWnd ? IsRichEditControl(GetClass(hWnd)) : FALSE; }

int CWndOpr::IsEditControl(HWND hWnd) {
  if (!hWnd) return FALSE;
  return IsRichEditControl(hWnd) || IsClass(hWnd, L"Edit");
}

int CWndOpr::IsDialog(HWND hWnd) { return IsClass(hWnd, L"#32770"); }
