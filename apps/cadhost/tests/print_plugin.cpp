// Test plug-in: ZKPRINT prints a two-page view of a frame through the print
// command, as a plug-in's window does; the print dialog is answered from the
// host's input (an output file, or "cancel").
#include <afxwin.h>
#include <windows.h>
#include "aced.h"
#include "arxHeaders.h"

namespace {
bool g_printed = false;

class CPagesView : public CView {
 public:
  void OnDraw(CDC*) override {}
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    pInfo->SetMaxPage(2);
    return DoPreparePrinting(pInfo);
  }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    g_printed = true;
    CString text;
    text.Format(L"Plug-in page %u", pInfo->m_nCurPage);
    pDC->TextOut(600, 600, text);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPagesView, CView)
  ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
END_MESSAGE_MAP()

void print() {
  CFrameWnd* frame = new CFrameWnd;
  CFrameWnd* watched = nullptr;
  ZkWatchFrame(frame, &watched);
  if (!frame->Create(NULL, L"Pages", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300))) return;
  CPagesView* view = new CPagesView;
  if (!view->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), frame, AFX_IDW_PANE_FIRST)) {
    frame->DestroyWindow();
    return;
  }
  frame->SetActiveView(view);
  g_printed = false;
  frame->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  acutPrintf(g_printed ? L"\nPrinted." : L"\nNothing printed.");
  if (watched) watched->DestroyWindow();
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    acedRegCmds->addCommand(L"ZK_PRINT_PLUGIN", L"ZKPRINT", L"ZKPRINT", ACRX_CMD_MODAL, print);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_PRINT_PLUGIN");
  }
  return AcRx::kRetOK;
}
