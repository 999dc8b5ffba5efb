// Test plug-in looking at what the core module's drawing commands leave in
// the host (it links the module): ZKDRAWCUR opens a folder tab on a typed
// folder and makes a typed file its current item; ZKDRAWTREE prints the
// tab's top items; ZKDRAWCLIP prints the clipboard's metafile bounds, saves
// it, played on white at its frame's size, as a typed PNG and prints that
// frame in pixels; ZKDRAWWMF prints the picture
// window's state; ZKDRAWVIEW prints the view, two system variables and
// whether the drawing is changed; ZKDRAWPANEL prints the layer
// panel's rows, ZKDRAWTICK ticks a typed row and ZKDRAWPICK presses its
// button.
#include <afxwin.h>  // the window layer before the ADS names

#include <algorithm>
#include <cmath>
#include <string>

#include "DlgLayerLock.h"
#include "DlgWmfout.h"
#include "GridCellCheck.h"
#include "JPicture.h"
#include "PravikGlobeInfo.h"
#include "ProjFrame.h"
#include "ViewDirTree.h"
#include "aced.h"
#include "acedads.h"
#include "arxHeaders.h"
#include "rxmfcapi.h"

namespace {

bool Ask(const wchar_t* prompt, CString& out) {
  ACHAR text[1024] = {0};
  if (acedGetString(1, prompt, text, 1024) != RTNORM) return false;
  out = text;
  return true;
}

void Current() {
  CString folder, file;
  if (!Ask(L"\nFolder: ", folder) || !Ask(L"\nFile: ", file)) return;
  CProjFrame* frame = DYNAMIC_DOWNCAST(CProjFrame, PravikGlobeInfo()->GetProjFrame());
  if (!frame) {
    acutPrintf(L"\ncurfile: no panel");
    return;
  }
  frame->SetLeftView(L"Drawings", folder, 1);
  if (CViewDirTree* tree = frame->GetViewLeft()) tree->m_sCurFile = file;
  acutPrintf(L"\ncurfile: %ls", CProjFrame::GetCurFile().GetString());
}

void Tree() {
  CProjFrame* frame = DYNAMIC_DOWNCAST(CProjFrame, PravikGlobeInfo()->GetProjFrame());
  CViewDirTree* tree = frame ? frame->GetViewLeft() : NULL;
  std::wstring names;
  if (tree)
    for (HTREEITEM top = tree->m_wndTree.GetRootItem(); top; top = tree->m_wndTree.GetNextSiblingItem(top))
      names += L" " + std::wstring(tree->m_wndTree.GetItemText(top).GetString());
  acutPrintf(L"\ntree:%ls", names.c_str());
}

void Clip() {
  CString png;
  if (!Ask(L"\nPNG: ", png)) return;
  if (!OpenClipboard(NULL)) return;
  HENHMETAFILE emf = (HENHMETAFILE)GetClipboardData(CF_ENHMETAFILE);
  ENHMETAHEADER h = {};
  if (!emf || !GetEnhMetaFileHeader(emf, sizeof h, &h)) {
    CloseClipboard();
    acutPrintf(L"\nclip: none");
    return;
  }
  const int w = h.rclBounds.right - h.rclBounds.left + 1, hh = h.rclBounds.bottom - h.rclBounds.top + 1;
  // Played over its frame (hundredths of a millimetre; in pixels at 96 an inch).
  const int fw = (int)std::lround((h.rclFrame.right - h.rclFrame.left) * 96 / 2540.0);
  const int fh = (int)std::lround((h.rclFrame.bottom - h.rclFrame.top) * 96 / 2540.0);
  // at its size on screen (no wider than 1600 pixels)
  const int pw = std::min(std::max(fw, 1), 1600), ph = fw > 0 ? std::max(1, (int)std::lround(1.0 * pw * fh / fw)) : 1;
  CDC mem;
  mem.CreateCompatibleDC(NULL);
  CBitmap bmp;
  CClientDC screen(NULL);
  bmp.CreateCompatibleBitmap(&screen, pw, ph);
  CBitmap* old = mem.SelectObject(&bmp);
  mem.FillSolidRect(0, 0, pw, ph, RGB(255, 255, 255));
  RECT all = {0, 0, pw, ph};
  PlayEnhMetaFile(mem.GetSafeHdc(), emf, &all);
  mem.SelectObject(old);
  CloseClipboard();
  CExBitmap out;
  out.FromHandle((HBITMAP)bmp.GetSafeHandle());
  acutPrintf(L"\nclip: %d %d saved %d frame %d %d", w, hh, out.SaveFile(png), fw, fh);
}

void Wmf() {
  CDlgWmfout* dlg = PravikWmfout();
  if (!dlg) {
    acutPrintf(L"\nwmf: none");
    return;
  }
  CRect rc;
  dlg->GetWindowRect(&rc);
  acutPrintf(L"\nwmf: window %d visible %d extents %d rect %d %d %d %d", dlg->GetSafeHwnd() != NULL,
             dlg->GetSafeHwnd() && dlg->IsWindowVisible(), dlg->m_bExtents, rc.left, rc.top, rc.right, rc.bottom);
}

void View() {
  resbuf c, s;
  acedGetVar(L"VIEWCTR", &c);
  acedGetVar(L"VIEWSIZE", &s);
  CView* view = acedGetAcadDwgView();
  CRect rc;
  if (view) view->GetWindowRect(&rc);
  resbuf bk, echo, changed;
  acedGetVar(L"WMFBKGND", &bk);
  acedGetVar(L"CMDECHO", &echo);
  acedGetVar(L"DBMOD", &changed);
  acutPrintf(L"\nview: %.3f %.3f %.3f window %d %d %d %d vars %d %d changed %d", c.resval.rpoint[0], c.resval.rpoint[1],
             s.resval.rreal, rc.left, rc.top, rc.right, rc.bottom, bk.resval.rint, echo.resval.rint, changed.resval.rint);
}

CDlgLayerLock* Panel() { return PravikLayerLock(); }

void PanelRows() {
  CDlgLayerLock* panel = Panel();
  if (!panel || !panel->GetSafeHwnd()) {
    acutPrintf(L"\npanel: none");
    return;
  }
  CStringArray names;
  CIntArray locks;
  panel->GetLockLayers(names, locks);
  std::wstring rows;
  for (INT_PTR i = 0; i < names.GetSize(); i++) rows += L" " + std::wstring(names[i].GetString()) + L"=" + std::to_wstring(locks[i]);
  CRect rc, view;
  panel->GetWindowRect(&rc);
  if (CView* v = acedGetAcadDwgView()) v->GetWindowRect(&view);
  acutPrintf(L"\npanel:%ls", rows.c_str());
  acutPrintf(L"\npanel place: %d %d %d %d view %d %d %d %d", rc.left, rc.top, rc.right, rc.bottom, view.left, view.top,
             view.right, view.bottom);
}

void Tick() {
  CString name;
  if (!Ask(L"\nLayer: ", name)) return;
  CDlgLayerLock* panel = Panel();
  if (!panel || !panel->GetSafeHwnd()) return;
  for (int row = 0; row < panel->m_wndGrid.GetRowCount(); row++)
    if (panel->m_wndGrid.GetItemText(row, 1) == name)
      if (CGridCellCheck* tick = DYNAMIC_DOWNCAST(CGridCellCheck, panel->m_wndGrid.GetCell(row, 0))) tick->SetCheck(1);
}

void Pick() {
  CDlgLayerLock* panel = Panel();
  if (panel && panel->GetSafeHwnd())
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgLayerLock::IDC_PICK, BN_CLICKED),
                       (LPARAM)panel->GetDlgItem(CDlgLayerLock::IDC_PICK)->GetSafeHwnd());
}

// Enter pressed in the panel's grid, as the window layer delivers it.
void PanelEnter() {
  CDlgLayerLock* panel = Panel();
  if (!panel || !panel->GetSafeHwnd()) return;
  MSG msg = {panel->m_wndGrid.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  if (!panel->PreTranslateMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  acutPrintf(L"\npanel after enter: %d", Panel() && Panel()->GetSafeHwnd() ? 1 : 0);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
  if (msg == AcRx::kInitAppMsg) {
    const struct {
      const wchar_t* name;
      void (*fn)();
    } commands[] = {{L"ZKDRAWCUR", Current}, {L"ZKDRAWTREE", Tree},      {L"ZKDRAWCLIP", Clip},
                    {L"ZKDRAWWMF", Wmf},     {L"ZKDRAWVIEW", View},      {L"ZKDRAWPANEL", PanelRows},
                    {L"ZKDRAWTICK", Tick},   {L"ZKDRAWPICK", Pick},      {L"ZKDRAWENTER", PanelEnter}};
    for (const auto& c : commands)
      acedRegCmds->addCommand(L"ZK_SHELL_DRAW", c.name, c.name, ACRX_CMD_MODAL | ACRX_CMD_TRANSPARENT, c.fn);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_SHELL_DRAW");
  }
  return AcRx::kRetOK;
}
