// The script editor frame inside AutoCAD, the commands that open it and draw
// its runs, and the named functions that open a script in it and a picture
// menu under AutoCAD's main frame.
#include "FrmACAD.h"

#include <JButtonParam.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include "AcJScript.h"
#include "AcOpr.h"
#include "DlgImgMenu.h"
#include "FrameDrawStep.h"
#include "ImgMenu.h"
#include "PravikGlobeInfo.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "acutads.h"
#include "rxmfcapi.h"

namespace frm_script_2acad {

// Loading watches the slot it is given, so it has to outlive the frame; the
// module's typed pointer follows it.
CFrameScript* g_loadSlot = NULL;

CFrmScript2ACAD* LiveFrame() {
  CFrmScript2ACAD* frame = QnGlobeInfo()->m_pFrameScript;
  return frame && frame->GetSafeHwnd() ? frame : NULL;
}

}  // namespace frm_script_2acad

CFrmScript2ACAD::CFrmScript2ACAD() : m_bOutDrawn(0), m_aEditIds(0, 8), m_bEditGraphic(0), m_nEditAct(-1) {}

CFrmScript2ACAD::~CFrmScript2ACAD() {}

int CFrmScript2ACAD::OnDrawimage(CRunJScriptOut& out) {
  m_cFrameOut = out;
  m_bOutDrawn = 0;
  // Queued to the host's next idle point: this frame is still here now.
  CAcOpr::ExecuteCommand(L"QN_SCRIPT_DRAW");
  if (QnGlobeInfo()->m_pFrameScript != this) return 0;
  out = m_cFrameOut;
  return 1;
}

void CFrmScript2ACAD::OnEditimage() { CAcOpr::ExecuteCommand(L"QN_SCRIPT_EDIT"); }

void CFrmScript2ACAD::OnCloseFrame() {
  // The frame deletes itself once its window is gone; only the pointer goes.
  if (QnGlobeInfo()->m_pFrameScript == this) QnGlobeInfo()->m_pFrameScript = NULL;
  if (frm_script_2acad::g_loadSlot == this) frm_script_2acad::g_loadSlot = NULL;
}

void CFrmScript2ACAD::OnCodeImage() { CAcOpr::ExecuteCommand(L"QN_CODE"); }

void CFrmScript2ACAD::AdditionalScript() {
  m_script.m_aExtraLine.RemoveAll();
  AcJScript::AddOnlyACADScript(m_script.m_aExtraLine);
}

CViewDrawBase* CFrmScript2ACAD::GetNewViewDrawBase() { return QnNewDrawView(); }

void ShowScriptFrame(CWnd* pParent) { ShowModuleFrame(QnGlobeInfo()->m_pFrameScript, frm_script_2acad::g_loadSlot, pParent); }

void QnScriptCommand() {
  PravikGlobeInfo()->InitDwgSetting();
  ShowScriptFrame(acedGetAcadFrame());
  QnActivateMainFrame();
}

void QnScriptDrawCommand() {
  CFrmScript2ACAD* frame = frm_script_2acad::LiveFrame();
  // The editor's drawing run ends in OnDrawimage, which queues this command
  // again.
  QnDrawFrameRun(QnGlobeInfo()->m_pFrameScript, frame && frame->m_bEditGraphic,
                 [](CFrmScript2ACAD* f) { f->RunScript(); });
}

void QN_OpenFrameScript() {
  const CString path = STDGlobeInfo()->GetParameter(0);
  PravikGlobeInfo()->InitDwgSetting();
  ShowScriptFrame(acedGetAcadFrame());
  if (CFrmScript2ACAD* frame = frm_script_2acad::LiveFrame()) frame->SetFilePath(path);
  QnActivateMainFrame();
}

void QN_OpenMniMenu() {
  CJButtonParam button;
  button.SetString(STDGlobeInfo()->GetParameter(0));
  const CString path = button.m_sName;
  if (path.IsEmpty() || !CStringOpr::FindFile(path)) {
    acutPrintf(L"找不到文件%ls!", static_cast<LPCWSTR>(path));
    return;
  }
  JImgMenuArray menu;
  if (!menu.LoadToolbarFile(path)) {
    acutPrintf(L"无法打开文件%ls!", static_cast<LPCWSTR>(path));
    return;
  }
  CDlgImgMenu::OpenDlgDoNoModal(acedGetAcadFrame(), path);
  QnActivateMainFrame();
}
