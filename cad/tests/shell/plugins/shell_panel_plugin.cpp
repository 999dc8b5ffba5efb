// Test plug-in acting as the user at the project panel's dock bar, on the
// host's libraries only: ZKPANEL prints whether the bar exists, is shown and
// where it sits; ZKPANELTOP and ZKPANELRIGHT drag it to a side; ZKPANELFLOAT
// floats it and shrinks its frame; ZKPANELKEYS presses Enter and Escape in
// the panel; ZKPANELCLOSE clicks its close button; ZKPANELPNG asks for a path
// and writes the host's frame there.
#include "rxmfcapi.h"  // the window layer first: the ADS headers define X, Y and Z
#include <windows.h>

#include <string>

#include "aced.h"
#include "acedads.h"
#include "aduiDock.h"
#include "arxHeaders.h"
#include "wnddc.h"
#include "wndzk.h"

namespace {

CAdUiDockControlBar* Bar() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame) return nullptr;
  POSITION pos = frame->m_listControlBars.GetHeadPosition();
  while (pos) {
    CControlBar* b = static_cast<CControlBar*>(frame->m_listControlBars.GetNext(pos));
    if (CAdUiDockControlBar* d = DYNAMIC_DOWNCAST(CAdUiDockControlBar, b)) {
      CString title;
      d->GetWindowText(title);
      if (title == L"Zarnek设计中心") return d;
    }
  }
  return nullptr;
}

const wchar_t* Side(CAdUiDockControlBar* b) {
  if (!b->m_pDockBar) return L"none";
  switch (b->m_pDockBar->GetDlgCtrlID()) {
    case AFX_IDW_DOCKBAR_LEFT: return L"left";
    case AFX_IDW_DOCKBAR_RIGHT: return L"right";
    case AFX_IDW_DOCKBAR_TOP: return L"top";
    case AFX_IDW_DOCKBAR_BOTTOM: return L"bottom";
    case AFX_IDW_DOCKBAR_FLOAT: return L"float";
    default: return L"other";
  }
}

void Panel() {
  CAdUiDockControlBar* b = Bar();
  if (!b) {
    acutPrintf(L"\npanel: none");
    return;
  }
  acutPrintf(L"\npanel: shown %d at %ls", b->IsVisible() ? 1 : 0, Side(b));
}

void Top() {
  CAdUiDockControlBar* b = Bar();
  acutPrintf(L"\ndock top: %d", b && b->DockAt(AFX_IDW_DOCKBAR_TOP) ? 1 : 0);
}

void Right() {
  CAdUiDockControlBar* b = Bar();
  acutPrintf(L"\ndock right: %d", b && b->DockAt(AFX_IDW_DOCKBAR_RIGHT) ? 1 : 0);
}

void Float() {
  CAdUiDockControlBar* b = Bar();
  if (!b) return;
  b->FloatAt(CPoint(400, 200));
  b->SetFloatingSize(CSize(120, 150));
  CRect mini;
  b->GetParentFrame()->GetClientRect(&mini);
  acutPrintf(L"\nfloating: %d %dx%d", b->IsFloating() ? 1 : 0, mini.Width(), mini.Height());
}

void Keys() {
  CAdUiDockControlBar* b = Bar();
  CWnd* dlg = b ? b->GetWindow(GW_CHILD) : nullptr;
  if (!dlg) return;
  for (UINT key : {VK_RETURN, VK_ESCAPE}) {
    MSG msg = {dlg->GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
    if (!dlg->PreTranslateMessage(&msg)) dlg->SendMessage(WM_KEYDOWN, key, 0);
    dlg->SendMessage(WM_COMMAND, key == VK_RETURN ? IDOK : IDCANCEL, 0);
  }
  acutPrintf(L"\npanel after keys: %d", dlg->GetSafeHwnd() && (dlg->GetStyle() & WS_VISIBLE) ? 1 : 0);
}

void Close() {
  CAdUiDockControlBar* b = Bar();
  if (!b) return;
  const CRect c = b->GetCloseButtonRect();
  b->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.CenterPoint().x, c.CenterPoint().y));
  b->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.CenterPoint().x, c.CenterPoint().y));
}

HWND Find(HWND parent, int id) {
  for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(h) == id) return h;
    if (HWND inner = Find(h, id)) return inner;
  }
  return nullptr;
}

// A window's rectangle against the host frame's window.
void PrintRect(const wchar_t* what, HWND h) {
  CRect r, f;
  if (!h) return;
  ::GetWindowRect(h, &r);
  acedGetAcadFrame()->GetWindowRect(&f);
  r.OffsetRect(-f.left, -f.top);
  acutPrintf(L"\n%ls: %d %d %d %d", what, r.left, r.top, r.right, r.bottom);
}

void Png() {
  ACHAR path[1024] = {0};
  if (acedGetString(1, L"\nPNG: ", path) != RTNORM) return;
  ZkPumpMessages();
  acutPrintf(L"\npng: %d", ZkWindowToPng(acedGetAcadFrame()->GetSafeHwnd(), path) ? 1 : 0);
  if (CAdUiDockControlBar* b = Bar()) {
    PrintRect(L"bar", b->GetSafeHwnd());
    PrintRect(L"folder bar", Find(b->GetSafeHwnd(), 59399));
    PrintRect(L"slider", Find(b->GetSafeHwnd(), 59659));
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    const struct {
      const wchar_t* name;
      void (*fn)();
    } commands[] = {{L"ZKPANEL", Panel}, {L"ZKPANELTOP", Top},     {L"ZKPANELRIGHT", Right}, {L"ZKPANELFLOAT", Float},
                    {L"ZKPANELKEYS", Keys}, {L"ZKPANELCLOSE", Close}, {L"ZKPANELPNG", Png}};
    for (const auto& c : commands) acedRegCmds->addCommand(L"ZK_SHELL_PANEL", c.name, c.name, ACRX_CMD_MODAL, c.fn);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_SHELL_PANEL");
  }
  return AcRx::kRetOK;
}
