// Test plug-in: ZKPARAMPICK fills a parameter grid's cell with a 3D-point
// variable, presses the cell's pick button as a mouse click would and
// prints the variable's value after the click ("[point <click> <value>]").
#include <afxwin.h>

#include <GridBtnCell.h>
#include <GridCtrl.h>

#include "DlgScriptParam.h"
#include "aced.h"
#include "arxHeaders.h"

namespace {

void pick() {
  CWnd host;
  host.CreateEx(0, AfxRegisterWndClass(0), L"params", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0);
  CGridCtrl grid;
  grid.Create(CRect(0, 0, 400, 200), &host, 1);
  grid.SetRowCount(1);
  grid.SetColumnCount(1);
  grid.SetColumnWidth(0, 300);
  CBtnDataBase data;
  data.SetGrid(&grid);
  JVariableArray vars;
  JVariable point;
  point.m_nType = 1;
  point.m_nStat = 1;
  point.m_nCust = 0;
  point.m_sValue = L"0,0,0";
  vars.Add(point);
  CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 0, 0, vars.ElementAt(0), &data);
  // A click near the cell's right edge lands on the pick button.
  CRect rc;
  grid.GetCellRect(0, 0, &rc);
  const LPARAM at = MAKELPARAM(rc.right - 5, rc.top + rc.Height() / 2);
  grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  grid.SendMessage(WM_LBUTTONUP, 0, at);
  const int changed = CDlgScriptParam::ScriptParamOnGridClick(&grid, 0, 0, 0, vars, &data, nullptr);
  acutPrintf(L"\n[point %d %ls]", changed, static_cast<const wchar_t*>(vars.GetAt(0).m_sValue));
  host.DestroyWindow();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    acedRegCmds->addCommand(L"ZK_PARAMS_PLUGIN", L"ZKPARAMPICK", L"ZKPARAMPICK", ACRX_CMD_MODAL, pick);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_PARAMS_PLUGIN");
  }
  return AcRx::kRetOK;
}
