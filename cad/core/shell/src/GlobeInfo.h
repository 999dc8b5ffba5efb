#pragma once
// CGlobeInfo: the core module's second global object. It registers the
// module's named functions and option-page entries, the script language's
// CAD built-ins and, last, the ready mutex; it holds the module's three
// single-instance windows that the main global object does not own. Other
// plug-ins have a class of this name: it stays inside this library.
#include <afxwin.h>

class CGlobeInfo {
public:
  CGlobeInfo();
  virtual ~CGlobeInfo();

  void Init();
  // Destroys the windows, takes this module's names out of the table and
  // closes the ready mutex.
  void Close();

  CWnd* m_pDlgWmfout;
  CWnd* m_pDlgLayerLock;
  CWnd* m_pProjDockBar;
  HANDLE m_hStartMutex;
};

CGlobeInfo* PravikSecondGlobeInfo();

// The name of the ready mutex other processes wait for.
#define PRAVIK_READY_MUTEX L"ZarnekForAutoCADStart"

// The handler of "ZK_REBAR", also the named function
// "ZKSTD_PLATFORM_REFLASH_ZARNMENU".
void PravikRebarCommand();

class CPravikWindowHooks;
// The shell's own windows, used while no other hooks are set.
CPravikWindowHooks* PravikShellWindowHooks();

// The maker's contact block of the interface settings dialog, in the
// tool tips' HTML: product, version and the addresses set for the install.
CString PravikContactHtml();

// The project dock bar behind the global object's hooks.
CWnd* PravikCreateProjDockBar(CWnd* frame);
void PravikShowProjDockBar(CWnd* bar, int show);
CWnd* PravikProjFrameOf(CWnd* bar);
void PravikRefreshProjCommands(CWnd* projFrame);
// The window and its parents up to the host's frame are shown (the host's
// frame itself may be hidden, as when the host runs without a screen).
bool PravikShownInHost(CWnd* wnd);
