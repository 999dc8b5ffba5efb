// The control library's entry: an extension library whose handle goes into
// the base library's global object, and the resource switch of its dialogs.
#include "CtrlDll.h"

#include <afxwin.h>

#include "CCrystalTextBuffer.h"
#include "CRichEditBaseCtrl.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "WndOpr.h"

namespace {

HINSTANCE g_hCtrlInstance = NULL;
AFX_EXTENSION_MODULE g_dunmorrowModule = {FALSE, NULL, NULL, NULL};

// The byte-file reader's transformation, applied in place; it is its own
// inverse, so bytes read by ReadFileToByteArray become the file's bytes.
void ByteFileTransform(BYTE* data, size_t length) {
  CMemFile scratch;
  CStringOpr::SaveByteArrayToFile(data, static_cast<DWORD>(length), scratch);
}

// Init and Close in a fixed order; the base library is loaded first.
struct ModuleEntry {
  bool loaded = false;
  ModuleEntry() {
    HMODULE self = ZkModuleOf(reinterpret_cast<const void*>(&DunmorrowInstance));
    if (!AfxInitExtensionModule(g_dunmorrowModule, self)) return;
    g_hCtrlInstance = self;
    STDGlobeInfo()->m_hCtrlInstance = self;
    RegisterCrystalEditResources(self);
    new CDynLinkLibrary(g_dunmorrowModule);
    CRichEditBaseCtrl::SetBytesTransform(&ByteFileTransform);
    loaded = true;
  }
  ~ModuleEntry() {
    if (!loaded) return;
    STDGlobeInfo()->WndCloseModule(g_hCtrlInstance);
    CRichEditBaseCtrl::SetBytesTransform(nullptr);
    // The library's own windows go before its code does.
    CWndOpr::LeaveFullScreen();
    STDGlobeInfo()->m_hCtrlInstance = NULL;
    AfxRemoveStrings(g_hCtrlInstance);
    g_hCtrlInstance = NULL;
    AfxTermExtensionModule(g_dunmorrowModule);
  }
};
ModuleEntry g_entry;

}  // namespace

HINSTANCE DunmorrowInstance() { return g_hCtrlInstance; }

int OpenDlgDoModal(CDialog* pDlg) {
  if (!pDlg) return -1;
  CResourceSwitch use(g_hCtrlInstance);
  return static_cast<int>(pDlg->DoModal());
}
