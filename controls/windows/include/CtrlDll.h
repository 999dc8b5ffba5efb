#pragma once
// The control library's module: its handle (also in the base library's
// global object as m_hCtrlInstance, slot 3 of m_hModule) and the modal run
// of its dialogs on behalf of other modules.
#include <afxwin.h>

#include "DunmorrowExport.h"

class CDialog;

// The library's module handle; null before load and after unload.
DUNMORROW_API HINSTANCE DunmorrowInstance();

// Switches the module's resource handle for a scope and puts the saved one
// back however the scope is left (an exception included).
class CResourceSwitch {
 public:
  explicit CResourceSwitch(HINSTANCE to) : m_saved(AfxGetResourceHandle()) { AfxSetResourceHandle(to); }
  ~CResourceSwitch() { AfxSetResourceHandle(m_saved); }
  CResourceSwitch(const CResourceSwitch&) = delete;
  CResourceSwitch& operator=(const CResourceSwitch&) = delete;

 private:
  HINSTANCE m_saved;
};

// Runs the dialog modally with this library as the resource source, and
// gives the calling module its resource handle back however the dialog ends
// (a result or an exception). The shared body of the pickers' OpenDlgDoModal.
DUNMORROW_API int OpenDlgDoModal(CDialog* pDlg);
