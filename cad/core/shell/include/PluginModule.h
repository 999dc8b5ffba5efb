#pragma once
// What every plug-in's module file does alike: its MFC extension module
// (its resources in the chain) while the file is loaded, and the host's
// load and unload messages with the plug-in's command table.
#include <afxwin.h>

#include <aced.h>
#include <rxmfcapi.h>
#include <rxregsvc.h>
#include <zkwin.h>

#include "STDGlobeInfo.h"

class ZkPluginModule {
 public:
  // marker: a function of the module; its address names the module file.
  explicit ZkPluginModule(const void* marker) {
    m_hInstance = ZkModuleOf(marker);
    if (AfxInitExtensionModule(m_module, m_hInstance)) {
      new CDynLinkLibrary(m_module);
      m_bInitialised = true;
    }
    InitAcUiDLL();
  }
  ~ZkPluginModule() {
    // The module's windows go before its code and data do.
    STDGlobeInfo()->WndCloseModule(m_hInstance);
    if (m_bInitialised) AfxTermExtensionModule(m_module);
    m_bInitialised = false;
  }
  ZkPluginModule(const ZkPluginModule&) = delete;
  ZkPluginModule& operator=(const ZkPluginModule&) = delete;

  // Null until the module's static objects are being made.
  HINSTANCE Instance() const { return m_hInstance; }

 private:
  HINSTANCE m_hInstance = NULL;
  AFX_EXTENSION_MODULE m_module = {FALSE, NULL, NULL, NULL};
  bool m_bInitialised = false;
};

// A plug-in's answer to the host's application messages. On load: the module
// may be unloaded by command, works in every document, registers its
// commands (global and local name alike) in group, then start runs. On
// unload: the group goes, then stop runs.
template <class Command>
AcRx::AppRetCode ZkPluginEntryPoint(AcRx::AppMsgCode msg, void* appId, const wchar_t* group,
                                    const Command* commands, int count, void (*start)(), void (*stop)()) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxDynamicLinker->unlockApplication(appId);
      acrxDynamicLinker->registerAppMDIAware(appId);
      for (int i = 0; i < count; i++)
        acedRegCmds->addCommand(group, commands[i].name, commands[i].name, ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET,
                                commands[i].handler);
      if (start) start();
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(group);
      if (stop) stop();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
