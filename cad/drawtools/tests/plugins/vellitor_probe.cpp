// Test plug-in beside the drawing-tools plug-in in the host (it links the
// module and so shares its global object). ZKVLPRESS asks for a control id
// and presses that button of the sheet-split dialog as a user would;
// ZKVLSHOW prints the open dialog, whether AutoCAD's frame is active and
// the current type's outline. ZKVLLIB puts the library frame RD_LIB opened
// over a folder with chosen drawings and a current file (one line each, the
// chosen ones separated by "|", "-" for no current file); ZKVLLIBSTATE prints it with the list's
// refreshes since and its items; ZKVLLIBCLOSE (transparent, so a pick can
// be interrupted) destroys it.
#include <afxwin.h>  // the window layer first: the ADS headers define X, Y and Z

#include "DlgTrimDwg.h"
#include "FrameAcLib.h"
#include "LibrarySource.h"
#include "VellitorEntry.h"
#include "ViewAcBmp.h"
#include "dbmain.h"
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

CString Line(const wchar_t* prompt) {
  wchar_t text[2048] = {0};
  if (acedGetString(1, prompt, text, 2048) != RTNORM) return L"";
  return text;
}

int g_refreshesBefore = 0;

// The library frame RD_LIB opened, its active tab over a folder, the tree's
// last selection the current file (the folder itself when none is given),
// the chosen drawings selected in the list.
void OpenLib() {
  CFrameAcLib* frame = dynamic_cast<CFrameAcLib*>(VlWindow(kVlLibFrame));
  const CString folder = Line(L"\nFolder: ");
  const CString chosen = Line(L"\nChosen: ");
  const CString current = Line(L"\nCurrent: ");
  if (!frame || !frame->GetSafeHwnd()) {
    acutPrintf(L"\nlibrary: no frame");
    return;
  }
  frame->SetLeftView(L"lib", folder, FALSE);
  if (CViewLeft* tree = frame->GetViewLeft()) tree->m_sCurFile = current == L"-" ? CString() : current.IsEmpty() ? folder : current;
  frame->RefreshList(folder);
  CListCtrl& list = frame->m_pViewBmp->GetListCtrl();
  for (int i = 0; i < list.GetItemCount(); i++) list.SetItemState(i, 0, LVIS_SELECTED);
  CString rest = chosen;
  for (int at = 0; !rest.IsEmpty() && at >= 0;) {
    const CString part = rest.Tokenize(L"|", at);
    if (at < 0 || part.IsEmpty()) continue;
    LVFINDINFO find{};
    find.flags = LVFI_STRING;
    find.psz = part;
    const int item = list.FindItem(&find);
    if (item >= 0) list.SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
  }
  g_refreshesBefore = CViewAcBmp::s_nRefreshes;
}

void LibState() {
  CWnd* frame = VlWindow(kVlLibFrame);
  acutPrintf(L"\nlibrary: %ls visible %d iconic %d", frame && frame->GetSafeHwnd() ? L"open" : L"closed",
             frame && frame->GetSafeHwnd() && frame->IsWindowVisible() ? 1 : 0,
             frame && frame->GetSafeHwnd() && frame->IsIconic() ? 1 : 0);
  CFrameAcLib* lib = dynamic_cast<CFrameAcLib*>(frame);
  if (!lib || !lib->GetSafeHwnd()) return;
  // the list's items, those with their own preview marked "+"
  CString items;
  CListCtrl& list = lib->m_pViewBmp->GetListCtrl();
  for (int i = 0; i < list.GetItemCount(); i++) {
    HBITMAP bmp = nullptr;
    const CString path = lib->GetCurFolder() + L"\\" + list.GetItemText(i, 0);
    const bool own = acdbGetPreviewBitmapFromDwg(path, &bmp, nullptr) && bmp;
    if (bmp) DeleteObject(bmp);
    items += (i ? L"|" : L"") + list.GetItemText(i, 0) + (own ? L"+" : L"");
  }
  acutPrintf(L"\nlibrary refreshes %d items %ls", CViewAcBmp::s_nRefreshes - g_refreshesBefore, (LPCWSTR)items);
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
