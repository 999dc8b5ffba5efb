// The parameter frame inside AutoCAD, the commands that open it and draw its
// runs, and the named functions that open scripts in it.
#include "FrmACAD.h"

#include <JButtonParam.h>
#include <JSysVar.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include "AcEntOpr.h"
#include "AcJScript.h"
#include "AcOpr.h"
#include "DlgScriptParam.h"
#include "DrawRunOutput.h"
#include "PravikGlobeInfo.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "RunJScript.h"
#include "ViewAcDraw.h"
#include "ViewDraw.h"
#include "rxmfcapi.h"

namespace frm_param_2acad {

// Loading watches the slot it is given, so it has to outlive the frame; the
// module's typed pointer follows it.
CFrameParam* g_loadSlot = NULL;

CJButtonParam Button() {
  CJButtonParam button;
  button.SetString(STDGlobeInfo()->GetParameter(0));
  return button;
}

void ActivateMainFrame() {
  if (CWnd* main = acedGetAcadFrame())
    if (main->GetSafeHwnd()) main->SetActiveWindow();
}

CFrmParam2ACAD* LiveFrame() {
  CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam;
  return frame && frame->GetSafeHwnd() ? frame : NULL;
}

}  // namespace frm_param_2acad

CFrmParam2ACAD::CFrmParam2ACAD() : m_bOutDrawn(0), m_aEditIds(0, 8), m_nEditAct(-1) {
  m_cFrameOut.Reset();
}

CFrmParam2ACAD::~CFrmParam2ACAD() {}

BOOL CFrmParam2ACAD::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameParam::PreCreateWindow(cs)) return FALSE;
  cs.hMenu = NULL;
  return TRUE;
}

int CFrmParam2ACAD::OnRunScript(CRunJScriptOut& out) {
  m_cFrameOut = out;
  m_bOutDrawn = 0;
  // Queued to the host's next idle point: this frame is still here now.
  CAcOpr::ExecuteCommand(L"QN_DRAW_DRAW");
  if (QnGlobeInfo()->m_pFrameParam != this) return 0;
  out = m_cFrameOut;
  return 1;
}

void CFrmParam2ACAD::OnCloseFrame() {
  // The frame deletes itself once its window is gone; only the pointer goes.
  if (QnGlobeInfo()->m_pFrameParam == this) QnGlobeInfo()->m_pFrameParam = NULL;
  if (frm_param_2acad::g_loadSlot == this) frm_param_2acad::g_loadSlot = NULL;
}

CViewDrawBase* CFrmParam2ACAD::GetNewViewDrawBase() {
  if (CJSysVar::GetVar(L"DWG_PREVIEW_MODE") != 0) return new CViewAcDraw;
  return new CViewDraw;
}

void CFrmParam2ACAD::AdditionalScript() {
  CDlgScriptParam* dlg = GetDialog();
  if (!dlg) return;
  dlg->m_script.m_aExtraLine.RemoveAll();
  AcJScript::AddOnlyACADScript(dlg->m_script.m_aExtraLine);
}

int CFrmParam2ACAD::EnableImportPreview() { return 1; }

void ShowParamFrame(CWnd* pParent) {
  CQnGlobeInfo* qn = QnGlobeInfo();
  if (qn->m_pFrameParam && qn->m_pFrameParam->GetSafeHwnd()) {
    qn->m_pFrameParam->ShowWindow(SW_RESTORE);
  } else {
    CFrmParam2ACAD* frame = new CFrmParam2ACAD;
    qn->m_pFrameParam = frame;
    frm_param_2acad::g_loadSlot = frame;
    CFrameParam::LoadInitFrame(frm_param_2acad::g_loadSlot, pParent);
    // A frame that failed to load is gone already.
    if (frm_param_2acad::g_loadSlot != frame) qn->m_pFrameParam = NULL;
  }
  if (qn->m_pFrameParam) qn->m_pFrameParam->ShowWindow(SW_RESTORE);
}

void QnDrawCommand() {
  PravikGlobeInfo()->InitDwgSetting();
  ShowParamFrame(acedGetAcadFrame());
  frm_param_2acad::ActivateMainFrame();
}

void QnDrawDrawCommand() {
  CFrmParam2ACAD* frame = frm_param_2acad::LiveFrame();
  if (!frame) return;
  // A repeat of the command runs the script again; that run posts the
  // drawing anew.
  if (frame->m_bOutDrawn) {
    frame->RunScript();
    frame->m_bOutDrawn = 0;
    return;
  }
  frame->ShowWindow(SW_HIDE);
  CDlgScriptParam* dlg = frame->GetDialog();
  const int editing = dlg && dlg->m_bEditGraphic;
  CRunJScriptOut& out = frame->m_cFrameOut;
  if (editing) {
    if (out.m_nCurAct == frame->m_nEditAct)
      CAcEntOpr::ClearEntity(frame->m_aEditIds);
    else if (!out.GetAction(frame->m_nEditAct).m_bEntityDraw)
      UpdateTaggedScript(frame->m_aEditIds, out);
  }
  out.m_ptInsert = frame->m_ptEditInsert;
  if (!DrawRunOutput(out, editing)) {
    if (editing) CAcEntOpr::CancelClearEntity(frame->m_aEditIds);
  } else if (editing) {
    // The edit is finished: the frame goes and deletes itself.
    frame->DestroyWindow();
    QnGlobeInfo()->m_pFrameParam = NULL;
    return;
  }
  frame->m_bOutDrawn = 1;
  frame->ShowWindow(SW_SHOW);
}

void QN_OpenFrameParam() {
  const CJButtonParam button = frm_param_2acad::Button();
  PravikGlobeInfo()->InitDwgSetting();
  ShowParamFrame(acedGetAcadFrame());
  if (CFrmParam2ACAD* frame = frm_param_2acad::LiveFrame()) frame->LoadFile(button.m_sName);
  frm_param_2acad::ActivateMainFrame();
}

void QN_OpenRunScript() {
  const CJButtonParam button = frm_param_2acad::Button();
  const CString path = button.m_sName;
  const int exists = !path.IsEmpty() && CStringOpr::FindFile(path);
  if (button.m_sOption != L"1") {
    PravikGlobeInfo()->InitDwgSetting();
    ShowParamFrame(acedGetAcadFrame());
    CFrmParam2ACAD* frame = frm_param_2acad::LiveFrame();
    if (!frame || !frame->GetDialog() || !exists) return;
    frame->ShowGivenScript(path, _wtoi(button.m_sShortcut));
    frm_param_2acad::ActivateMainFrame();
    return;
  }
  JScript script;
  int read = 0;
  if (exists) {
    read = script.ReadFile(path);
    if (!read)
      script.Reset();
    else
      script.m_sFilePath = path;
  }
  script.m_nCurAct = script.m_aAction.GetActByButton(_wtoi(button.m_sShortcut));
  CRunJScriptOut out(script);
  if (!script.GetAction(-1).m_bEntityDraw) {
    script.m_aExtraLine.RemoveAll();
    AcJScript::AddOnlyACADScript(script.m_aExtraLine);
    if (!CRunJScript::ExecuteScript(script, out)) {
      CString text = L"\n运行失败，请修改Quennit源代码文件！";
      if (read) text += L"\n" + path;
      AfxMessageBox(text, MB_OK);
      return;
    }
  }
  if (script.GetAction(-1).m_nKind == 0) {
    QnGlobeInfo()->m_cMenuOut = out;
    CAcOpr::ExecuteCommand(L"QN_MENU_DRAW");
  }
}
