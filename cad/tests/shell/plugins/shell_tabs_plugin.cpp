// Test plug-in acting as the user at the core module's document tab panel,
// linked to the host's own libraries only (the module can be unloaded while
// it is there). It finds the panel among the windows of the host's frame.
// ZKTABS prints the tabs ("tabs: a|b|c sel 1"), the toggles ("toggles: dyn
// group wipeout full") and whether the buttons are enabled; ZKPICK sets
// PICKSTYLE; ZKTAB L|R|D <index> posts a left click, right click or double
// click on a tab, handled at the host's next idle point as the user's;
// ZKTIPS clicks the attribute-tip toggle the same way.
#include "rxmfcapi.h"  // the window layer first: the ADS headers define X, Y and Z
#include <commctrl.h>
#include <windows.h>

#include <string>

#include "aced.h"
#include "arxHeaders.h"

namespace {

HWND Panel() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame) return NULL;
  for (HWND bar = ::GetWindow(frame->GetSafeHwnd(), GW_CHILD); bar; bar = ::GetWindow(bar, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(bar) != 0xE804) continue;
    for (HWND p = ::GetWindow(bar, GW_CHILD); p; p = ::GetWindow(p, GW_HWNDNEXT))
      if (::GetDlgItem(p, 278)) return p;
  }
  return NULL;
}

int Check(HWND panel, int id) { return (int)::SendMessageW(::GetDlgItem(panel, id), BM_GETCHECK, 0, 0); }

void Tabs() {
  HWND panel = Panel();
  if (!panel) {
    acutPrintf(L"\ntabs: no panel");
    return;
  }
  HWND tabs = ::GetDlgItem(panel, 278);
  std::wstring titles;
  const int n = (int)::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    wchar_t text[256] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    ::SendMessageW(tabs, TCM_GETITEMW, i, (LPARAM)&item);
    titles += (i ? L"|" : L"") + std::wstring(text);
  }
  acutPrintf(L"\ntabs: %ls sel %d", titles.c_str(), (int)::SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
  acutPrintf(L"\ntoggles: %d %d %d %d enabled %d", Check(panel, 212), Check(panel, 213), Check(panel, 214),
             Check(panel, 216), ::IsWindowEnabled(::GetDlgItem(panel, 213)) ? 1 : 0);
}

void Pick() {
  int value = 0;
  if (acedGetInt(L"\nPICKSTYLE: ", &value) != RTNORM) return;
  resbuf rb;
  rb.restype = RTSHORT;
  rb.resval.rint = (short)value;
  rb.rbnext = nullptr;
  acedSetVar(L"PICKSTYLE", &rb);
}

void Tab() {
  ACHAR kind[16] = {};
  int index = 0;
  if (acedGetString(0, L"\nL, R or D: ", kind, 16) != RTNORM || acedGetInt(L"\nTab: ", &index) != RTNORM) return;
  HWND panel = Panel();
  if (!panel) return;
  HWND tabs = ::GetDlgItem(panel, 278);
  RECT r = {};
  ::SendMessageW(tabs, TCM_GETITEMRECT, index, (LPARAM)&r);
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  const std::wstring k = kind;
  if (k == L"L") {
    ::PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(tabs, WM_LBUTTONUP, 0, at);
  } else if (k == L"R") {
    ::PostMessageW(tabs, WM_RBUTTONDOWN, MK_RBUTTON, at);
    ::PostMessageW(tabs, WM_RBUTTONUP, 0, at);
  } else if (k == L"D") {
    ::PostMessageW(tabs, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  }
}

void Tips() {
  if (HWND panel = Panel()) ::PostMessageW(::GetDlgItem(panel, 212), BM_CLICK, 0, 0);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    acedRegCmds->addCommand(L"ZK_SHELL_TABS", L"ZKTABS", L"ZKTABS", ACRX_CMD_MODAL, Tabs);
    acedRegCmds->addCommand(L"ZK_SHELL_TABS", L"ZKPICK", L"ZKPICK", ACRX_CMD_MODAL, Pick);
    acedRegCmds->addCommand(L"ZK_SHELL_TABS", L"ZKTAB", L"ZKTAB", ACRX_CMD_MODAL, Tab);
    acedRegCmds->addCommand(L"ZK_SHELL_TABS", L"ZKTIPS", L"ZKTIPS", ACRX_CMD_MODAL, Tips);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_SHELL_TABS");
  }
  return AcRx::kRetOK;
}
