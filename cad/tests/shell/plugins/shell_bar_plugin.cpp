// Test plug-in acting as the user at the class tool bar inside the host:
// ZKBAR tells whether the bar is open and its pages, ZKBARHOVER moves the
// mouse onto a page (its strip opens), ZKBARCLICK clicks a button of the
// open strip, ZKBARLOGO clicks the logo button and ZKBARPNG writes the bar
// and the open strip as pictures; ZKLINETYPES tells the line types the
// layer pages offer.
#include <afxwin.h>

#include "CADCmdButton.h"
#include "DlgMainToolBar.h"
#include "DlgSubToolBar.h"
#include "FrameGlobeInfo.h"
#include "PravikGlobeInfo.h"
#include "aced.h"
#include "arxHeaders.h"

namespace {

CDlgMainToolBar* Bar() {
  CWnd* bar = PravikGlobeInfo()->m_pClassBar;
  return bar && bar->GetSafeHwnd() ? static_cast<CDlgMainToolBar*>(bar) : nullptr;
}

void Middle(CWnd* w) {
  CRect r;
  w->GetClientRect(&r);
  ZkMouseMoveTo(w->GetSafeHwnd(), r.Width() / 2, r.Height() / 2);
}

void State() {
  CDlgMainToolBar* bar = Bar();
  acutPrintf(L"\nbar: %d pages %d", bar ? 1 : 0, bar ? static_cast<int>(bar->m_arrButton.GetSize()) : 0);
  if (!bar) return;
  for (INT_PTR i = 0; i < bar->m_arrButton.GetSize(); i++) {
    CString caption;
    bar->m_arrButton[i]->GetWindowText(caption);
    CDlgSubToolBar* strip = dynamic_cast<CDlgSubToolBar*>(bar->m_arrButton[i]->m_pPartnerWnd);
    CRect place;
    bar->m_arrButton[i]->GetWindowRect(&place);
    bar->ScreenToClient(&place);
    acutPrintf(L"\npage %d: %ls (%d) at %d-%d", static_cast<int>(i), caption.GetString(),
               strip ? static_cast<int>(strip->m_arrButton.GetSize()) : -1, static_cast<int>(place.left),
               static_cast<int>(place.right));
  }
}

void Hover() {
  int page = 0;
  if (acedGetInt(L"\nPage: ", &page) != RTNORM) return;
  CDlgMainToolBar* bar = Bar();
  if (!bar || page < 0 || page >= bar->m_arrButton.GetSize()) return;
  Middle(bar->m_arrButton[page]);
  CWnd* strip = bar->m_arrButton[page]->m_pPartnerWnd;
  acutPrintf(L"\nstrip open: %d", strip && strip->IsWindowVisible() ? 1 : 0);
}

void Click() {
  int index = 0;
  if (acedGetInt(L"\nButton: ", &index) != RTNORM) return;
  CDlgMainToolBar* bar = Bar();
  CCADCmdButton* page = bar ? bar->GetCurPage() : nullptr;
  CDlgSubToolBar* strip = page ? static_cast<CDlgSubToolBar*>(page->m_pPartnerWnd) : nullptr;
  if (!strip || index < 0 || index >= strip->m_arrButton.GetSize()) {
    acutPrintf(L"\nno strip button %d", index);
    return;
  }
  CWnd* button = strip->m_arrButton[index];
  Middle(button);
  ZkClickWindow(button->GetSafeHwnd());
  acutPrintf(L"\nclicked; strip open: %d", strip->IsWindowVisible() ? 1 : 0);
}

void Logo() {
  CDlgMainToolBar* bar = Bar();
  if (!bar) return;
  ZkClickWindow(bar->m_btnLogo.GetSafeHwnd());
  std::wstring queued;
  for (const std::wstring& line : acedHostQueuedLines()) queued += (queued.empty() ? L"" : L",") + line;
  acutPrintf(L"\nqueued: %ls", queued.c_str());
}

// The bar to the file asked for, the open strip (when one is) beside it as "<file>.strip.png".
void Picture() {
  ACHAR path[1024] = {0};
  if (acedGetString(1, L"\nFile: ", path) != RTNORM) return;
  CDlgMainToolBar* bar = Bar();
  if (!bar) return;
  const BOOL written = ZkWindowToPng(bar->GetSafeHwnd(), path);
  CCADCmdButton* page = bar->GetCurPage();
  CWnd* strip = page ? page->m_pPartnerWnd : nullptr;
  const BOOL stripWritten = strip && ZkWindowToPng(strip->GetSafeHwnd(), CString(path) + L".strip.png");
  acutPrintf(L"\npictures: %d %d", written ? 1 : 0, stripWritten ? 1 : 0);
}

void LineTypes() {
  const JLayerArray& types = FrameGlobeInfo()->m_arrLineType;
  CString names;
  for (INT_PTR i = 0; i < types.GetSize() && i < 4; i++) names += (i ? L"," : L"") + types[i].m_sLineType;
  acutPrintf(L"\nline types: %d %ls", static_cast<int>(types.GetSize()), names.GetString());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    acedRegCmds->addCommand(L"ZK_SHELL_BAR", L"ZKBAR", L"ZKBAR", ACRX_CMD_MODAL, State);
    acedRegCmds->addCommand(L"ZK_SHELL_BAR", L"ZKBARHOVER", L"ZKBARHOVER", ACRX_CMD_MODAL, Hover);
    acedRegCmds->addCommand(L"ZK_SHELL_BAR", L"ZKBARCLICK", L"ZKBARCLICK", ACRX_CMD_MODAL, Click);
    acedRegCmds->addCommand(L"ZK_SHELL_BAR", L"ZKBARLOGO", L"ZKBARLOGO", ACRX_CMD_MODAL, Logo);
    acedRegCmds->addCommand(L"ZK_SHELL_BAR", L"ZKBARPNG", L"ZKBARPNG", ACRX_CMD_MODAL, Picture);
    acedRegCmds->addCommand(L"ZK_SHELL_BAR", L"ZKLINETYPES", L"ZKLINETYPES", ACRX_CMD_MODAL, LineTypes);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_SHELL_BAR");
  }
  return AcRx::kRetOK;
}
