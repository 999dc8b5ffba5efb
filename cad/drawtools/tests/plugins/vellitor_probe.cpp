// Test plug-in beside the drawing-tools plug-in in the host (it links the
// module and so shares its global object). ZKVLPRESS asks for a control id
// and presses that button of the sheet-split dialog as a user would;
// ZKVLSHOW prints the open dialog, whether AutoCAD's frame is active and
// the current type's outline. ZKVLLIB opens a stand-in library frame over
// a folder with chosen drawings and a current file (one line each, the
// chosen ones separated by "|"); ZKVLLIBSTATE prints it; ZKVLLIBCLOSE
// (transparent, so a pick can be interrupted) destroys it.
#include <afxwin.h>  // the window layer first: the ADS headers define X, Y and Z

#include "DlgTrimDwg.h"
#include "LibrarySource.h"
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

class ProbeLibFrame : public CFrameWnd, public CVlLibrarySource {
 public:
  CString folder, current;
  CStringArray chosen;
  BOOL GetChosenDrawings(CStringArray& paths) override {
    paths.RemoveAll();
    for (INT_PTR i = 0; i < chosen.GetSize(); i++) paths.Add(folder + L"\\" + chosen[i]);
    return paths.GetSize() > 0;
  }
  CString GetCurFile() override { return current; }
  CString GetCurFolder() override { return folder; }
  void RefreshCurView() override { acutPrintf(L"\nlibrary refreshed"); }

 protected:
  void PostNcDestroy() override {
    VlForgetWindow(this);
    CFrameWnd::PostNcDestroy();
  }
};

CString Line(const wchar_t* prompt) {
  wchar_t text[2048] = {0};
  if (acedGetString(1, prompt, text, 2048) != RTNORM) return L"";
  return text;
}

void OpenLib() {
  if (CWnd* old = VlWindow(kVlLibFrame)) old->DestroyWindow();
  auto* frame = new ProbeLibFrame;
  frame->folder = Line(L"\nFolder: ");
  CString chosen = Line(L"\nChosen: ");
  for (int at = 0; !chosen.IsEmpty() && at >= 0;) {
    const CString part = chosen.Tokenize(L"|", at);
    if (at >= 0 && !part.IsEmpty()) frame->chosen.Add(part);
  }
  frame->current = Line(L"\nCurrent: ");
  frame->Create(NULL, L"图库浏览器", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, acedGetAcadFrame());
  frame->ShowWindow(SW_SHOW);
  VlSetWindow(kVlLibFrame, frame);
}

void LibState() {
  CWnd* frame = VlWindow(kVlLibFrame);
  acutPrintf(L"\nlibrary: %ls visible %d iconic %d", frame && frame->GetSafeHwnd() ? L"open" : L"closed",
             frame && frame->GetSafeHwnd() && frame->IsWindowVisible() ? 1 : 0,
             frame && frame->GetSafeHwnd() && frame->IsIconic() ? 1 : 0);
}

void CloseLib() {
  if (CWnd* frame = VlWindow(kVlLibFrame)) frame->DestroyWindow();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxDynamicLinker->unlockApplication(appId);
      acedRegCmds->addCommand(L"ZK_VLPROBE", L"ZKVLPRESS", L"ZKVLPRESS", ACRX_CMD_MODAL, &Press);
      acedRegCmds->addCommand(L"ZK_VLPROBE", L"ZKVLSHOW", L"ZKVLSHOW", ACRX_CMD_MODAL, &Show);
      acedRegCmds->addCommand(L"ZK_VLPROBE", L"ZKVLLIB", L"ZKVLLIB", ACRX_CMD_MODAL, &OpenLib);
      acedRegCmds->addCommand(L"ZK_VLPROBE", L"ZKVLLIBSTATE", L"ZKVLLIBSTATE", ACRX_CMD_TRANSPARENT, &LibState);
      acedRegCmds->addCommand(L"ZK_VLPROBE", L"ZKVLLIBCLOSE", L"ZKVLLIBCLOSE", ACRX_CMD_TRANSPARENT, &CloseLib);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(L"ZK_VLPROBE");
      // the stand-in frame's code goes with this module
      CloseLib();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
