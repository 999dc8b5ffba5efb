// The parameter frame inside AutoCAD, the commands that open it and draw its
// runs, and the named functions that open scripts in it.
#include "FrmACAD.h"

#include <JButtonParam.h>
#include <JSysVar.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "AcOpr.h"
#include "DlgScriptParam.h"
#include "DrawRunOutput.h"
#include "FrameDrawStep.h"
#include "PravikGlobeInfo.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "RunJScript.h"
#include "TabView.h"
#include "ViewAcDraw.h"
#include "ViewDirTree.h"
#include "ViewDraw.h"
#include "axlock.h"
#include "rxmfcapi.h"

namespace frm_param_2acad {

// Loading watches the slot it is given, so it has to outlive the frame; the
// module's typed pointer follows it.
CFrameParam* g_loadSlot = NULL;

// Reads parameter 0 of the named-function call as a button definition. The openers below take the
// script path from m_sName, the action's button number from m_sShortcut and the run mode from
// m_sOption.
CJButtonParam Button() {
  CJButtonParam button;
  button.SetString(STDGlobeInfo()->GetParameter(0));
  return button;
}

void ActivateMainFrame() { QnActivateMainFrame(); }

// Null when the module has no frame or the frame has no window, so a caller needs just one test
// before using it.
CFrmParam2ACAD* LiveFrame() {
  CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam;
  return frame && frame->GetSafeHwnd() ? frame : NULL;
}

}  // namespace frm_param_2acad

void QnActivateMainFrame() {
  if (CWnd* main = acedGetAcadFrame())
    if (main->GetSafeHwnd()) main->SetActiveWindow();
}

// Starts with no run waiting and no edited graphic; -1 stands for no action because 0 could be a
// real index.
CFrmParam2ACAD::CFrmParam2ACAD() : m_bOutDrawn(0), m_aEditIds(0, 8), m_nEditAct(-1) {
  m_cFrameOut.Reset();
}

CFrmParam2ACAD::~CFrmParam2ACAD() {}

BOOL CFrmParam2ACAD::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameParam::PreCreateWindow(cs)) return FALSE;
  // After the base class has filled cs, so that a menu set there is dropped as well.
  cs.hMenu = NULL;
  return TRUE;
}

// Keeps a copy of the run and queues the command that draws it. m_bOutDrawn has to be 0 by then:
// QnDrawFrameRun takes 1 as a repeat of the command and would run the script again instead of
// drawing this output.
int CFrmParam2ACAD::OnRunScript(CRunJScriptOut& out) {
  m_cFrameOut = out;
  m_bOutDrawn = 0;
  // Queued to the host's next idle point: this frame is still here now.
  CAcOpr::ExecuteCommand(L"QN_DRAW_DRAW");
  // Compares the pointer before reading a member again; on 0, out is left as the caller passed it.
  if (QnGlobeInfo()->m_pFrameParam != this) return 0;
  out = m_cFrameOut;
  return 1;
}

void CFrmParam2ACAD::OnCloseFrame() {
  // The frame deletes itself once its window is gone; only the pointer goes.
  if (QnGlobeInfo()->m_pFrameParam == this) QnGlobeInfo()->m_pFrameParam = NULL;
  // ShowModuleFrame compares this slot with the frame it has just made; finding it cleared tells
  // it that loading failed, and it then drops the module's pointer too.
  if (frm_param_2acad::g_loadSlot == this) frm_param_2acad::g_loadSlot = NULL;
}

// Any nonzero mode gives the host-drawn view, whereas OnWizardPreview below takes its picture from
// the view for mode 1 alone.
CViewDrawBase* QnNewDrawView() {
  if (CJSysVar::GetVar(L"DWG_PREVIEW_MODE") != 0) return new CViewAcDraw;
  return new CViewDraw;
}

CViewDrawBase* CFrmParam2ACAD::GetNewViewDrawBase() { return QnNewDrawView(); }

// Hands the dialog's script to the script editor frame. An editor already open first settles its
// own unsaved text, and a cancel there leaves both frames as they were.
void CFrmParam2ACAD::EditScriptByFrameScript() {
  CQnGlobeInfo* qn = QnGlobeInfo();
  if (CFrmScript2ACAD* editor = qn->m_pFrameScript) {
    if (editor->GetSafeHwnd()) {
      // Typed text is brought into m_script first, so that the save question deals with what the
      // editor shows now.
      editor->UpdateDataFromView(editor->m_script, 1);
      if (!editor->SaveNoSaveCancel()) return;
    }
  }
  ShowScriptFrame(acedGetAcadFrame());
  // Read again because ShowScriptFrame may have made a new frame, or none if loading failed.
  CFrmScript2ACAD* editor = qn->m_pFrameScript;
  CDlgScriptParam* dlg = GetDialog();
  if (!editor || !editor->GetSafeHwnd() || !m_pViewParams || !dlg) return;
  if (!dlg->m_sFilePath.IsEmpty() && CStringOpr::FindFile(dlg->m_sFilePath)) {
    // The question was asked just now: opening the file does not ask again.
    if (dlg->m_sFilePath != editor->m_sFilePath) editor->SetModified(0);
    editor->SetFilePath(dlg->m_sFilePath);
    // File dialogs start in the folder chosen in the folder tree.
    CString folder;
    if (CViewDirTree* tree = GetViewLeft()) folder = tree->GetCurSelPath();
    // With no folder chosen in the tree, the script file's own folder serves.
    if (folder.IsEmpty()) CStringOpr::getPath(dlg->m_sFilePath, folder);
    editor->m_sInitDir = folder;
  } else {
    // A script without a file: the editor must not save it over the file it
    // showed before, and closing it asks to save.
    editor->m_script = dlg->m_script;
    editor->m_sFilePath.Empty();
    editor->UpdateTitle();
    editor->UpdateViewFromData(editor->m_script, 1);
    editor->SetModified(1);
  }
}

// Replaces the script's preview with a picture of entities selected in the drawing, then saves the
// script. The frame is hidden during the selection so that it does not cover the drawing.
void CFrmParam2ACAD::OnImportPreview() {
  CDlgScriptParam* dlg = GetDialog();
  if (dlg) {
    dlg->UpdateDataFromView();
    if (dlg->m_script.havePreview() &&
        MessageBox(L"示意图已存在，是否替换？", L"Quennit", MB_YESNO | MB_ICONQUESTION) == IDNO)
      return;
  }
  ShowWindow(SW_HIDE);
  CAcOpr::EnableCAD();
  AcArray<AcDbObjectId> ids;
  CAcEntOpr::GetSelIdArray(ids, CString());
  ShowWindow(SW_SHOW);
  // Fetched again because the user worked in the drawing meanwhile; the pointer from before the
  // selection may no longer hold.
  dlg = GetDialog();
  if (ids.length() == 0 || !dlg) return;
  // This runs from a frame window, not from a command, so the document is locked before its
  // entities are read.
  AcAxDocLock lock;
  JScript& script = dlg->m_script;
  script.m_cPreview.Reset();
  CAcJImage::getIdArrayPreview(script.m_cPreview.m_aImage, ids);
  if (!script.havePreview()) return;
  // The old rectangle belonged to the replaced picture.
  script.m_cPreview.m_rect.clear();
  script.SaveFile(dlg->m_sFilePath, 0);
  dlg->UpdateViewFromData(0);
  if (m_pTabView && m_pTabView->GetSafeHwnd()) m_pTabView->SetCurView(0);
}

// Makes the current drawing the script's preview. It goes ahead for a drawing action (kind 0), or
// for another kind if a preview exists and tab 0 is selected; kind 1 with tab 1 selected, for
// instance, does nothing.
void CFrmParam2ACAD::OnWizardPreview() {
  CDlgScriptParam* dlg = GetDialog();
  if (!m_pViewParams || !dlg) return;
  JScript& script = dlg->m_script;
  int go = script.GetAction(-1).m_nKind == 0;
  if (!go)
    go = script.havePreview() && m_pTabView && m_pTabView->GetSafeHwnd() && m_pTabView->m_ctrlTab.GetCurSel() == 0;
  if (!go) return;
  if (CJSysVar::GetVar(L"DWG_PREVIEW_MODE") != 1) {
    CFrameParam::OnWizardPreview();
    return;
  }
  CViewDrawBase* view = m_pTabView ? DYNAMIC_DOWNCAST(CViewDrawBase, m_pTabView->GetActiveView()) : NULL;
  if (!view) return;
  JDatabase db;
  view->GetImages(db);
  // Tested before the old preview is reset, so an empty view leaves that preview in place.
  if (db.m_aImage.GetSize() == 0) return;
  db.JImageForDatabase(0);
  ImageSetup& picture = script.m_cPreview;
  picture.m_aImage.Reset();  // the list owns the earlier preview's images
  db.explode(picture.m_aImage);
  picture.m_rect.clear();
  script.SaveFile(dlg->m_sFilePath, 0);
  dlg->UpdateViewFromData(0);
  m_pTabView->SetCurView(0);
}

void CFrmParam2ACAD::AdditionalScript() {
  CDlgScriptParam* dlg = GetDialog();
  if (!dlg) return;
  // Emptied first, or repeated calls would pile up the same declarations.
  dlg->m_script.m_aExtraLine.RemoveAll();
  AcJScript::AddOnlyACADScript(dlg->m_script.m_aExtraLine);
}

int CFrmParam2ACAD::EnableImportPreview() { return 1; }

void ShowParamFrame(CWnd* pParent) { ShowModuleFrame(QnGlobeInfo()->m_pFrameParam, frm_param_2acad::g_loadSlot, pParent); }

void QnDrawCommand() {
  PravikGlobeInfo()->InitDwgSetting();
  ShowParamFrame(acedGetAcadFrame());
  frm_param_2acad::ActivateMainFrame();
}

void QnDrawDrawCommand() {
  // Without a live frame the edit flag is 0, which does no harm: QnDrawFrameRun makes the same
  // window test and returns.
  CDlgScriptParam* dlg = frm_param_2acad::LiveFrame() ? QnGlobeInfo()->m_pFrameParam->GetDialog() : NULL;
  // For a repeated command the lambda runs the script again, and OnRunScript then queues this
  // command anew with the fresh output.
  QnDrawFrameRun(QnGlobeInfo()->m_pFrameParam, dlg && dlg->m_bEditGraphic, [](CFrmParam2ACAD* f) { f->RunScript(); });
}

void QN_OpenFrameParam() {
  const CJButtonParam button = frm_param_2acad::Button();
  PravikGlobeInfo()->InitDwgSetting();
  ShowParamFrame(acedGetAcadFrame());
  if (CFrmParam2ACAD* frame = frm_param_2acad::LiveFrame()) frame->LoadFile(button.m_sName);
  frm_param_2acad::ActivateMainFrame();
}

// Opens the button's script in one of two ways: option "1" runs it at once without a frame, and
// any other option shows it in the parameter frame with the button's action.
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
  // Set before out is constructed from script, so that the output carries the same action. An
  // empty shortcut text converts to 0.
  script.m_nCurAct = script.m_aAction.GetActByButton(_wtoi(button.m_sShortcut));
  CRunJScriptOut out(script);
  // An entity-drawing action is not run here: DrawRunOutput gives the script to a script entity,
  // which runs it itself.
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
  // An action of another kind ends here: it has run, but has nothing to draw.
  if (script.GetAction(-1).m_nKind == 0) {
    // The queued command starts after this function has returned, so the output is kept in the
    // global object rather than in the local variable.
    QnGlobeInfo()->m_cMenuOut = out;
    CAcOpr::ExecuteCommand(L"QN_MENU_DRAW");
  }
}

void QnMenuDrawCommand() {
  CRunJScriptOut& out = QnGlobeInfo()->m_cMenuOut;
  // Once: a direct run may have added the same declarations already.
  out.m_aExtraLine.RemoveAll();
  // The point jig and its final run execute the script again from this output, so it needs the
  // declarations itself.
  AcJScript::AddOnlyACADScript(out.m_aExtraLine);
  DrawRunOutput(out, 0);
}
