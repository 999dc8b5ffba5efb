// Test plug-in beside the drawing-tools plug-in in the host (it links the
// module and so shares its global object). ZKVLPRESS asks for a control id
// and presses that button of the sheet-split dialog as a user would;
// ZKVLSHOW prints the open dialog, whether AutoCAD's frame is active and
// the current type's outline.
#include <afxwin.h>  // the window layer first: the ADS headers define X, Y and Z

#include "DlgTrimDwg.h"
#include "VellitorEntry.h"
#include "aced.h"
#include "acedads.h"
#include "arxHeaders.h"
#include "rxmfcapi.h"

namespace {

void Press() {
  int id = 0;
  if (acedGetInt(L"\nControl: ", &id) != RTNORM) return;
  if (CDlgTrimDwg* dlg = VlOpenTrimDwg()) ZkPressButton(dlg, id);
}

void Show() {
  static CDlgTrimDwg* first = nullptr;
  CDlgTrimDwg* dlg = VlOpenTrimDwg();
  if (!first) first = dlg;
  acutPrintf(L"\nsplit dialog: %ls visible %d", !dlg ? L"none" : dlg == first ? L"first" : L"another",
             dlg && dlg->IsWindowVisible() ? 1 : 0);
  acutPrintf(L"\nactive frame: %d", ::GetActiveWindow() == acedGetAcadFrame()->GetSafeHwnd() ? 1 : 0);
  if (!dlg) return;
  std::wstring outline;
  const JPoint3dArray& pts = dlg->m_cCurType.m_arrPoint;
  for (INT_PTR i = 0; i < pts.GetSize(); i++)
    outline += (i ? L";" : L"") + std::to_wstring((int)pts[i].x) + L"," + std::to_wstring((int)pts[i].y);
  acutPrintf(L"\noutline: %ls scale %g", outline.c_str(), dlg->m_cCurType.m_dScale);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxDynamicLinker->unlockApplication(appId);
      acedRegCmds->addCommand(L"ZK_VLPROBE", L"ZKVLPRESS", L"ZKVLPRESS", ACRX_CMD_MODAL, &Press);
      acedRegCmds->addCommand(L"ZK_VLPROBE", L"ZKVLSHOW", L"ZKVLSHOW", ACRX_CMD_MODAL, &Show);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(L"ZK_VLPROBE");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
