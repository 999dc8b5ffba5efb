// The frame openers "QN_OpenRunScript" and "QN_OpenFrameParam": a button
// definition names the script, the run switch and the action's button.
#include <JButtonParam.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <TabView.h>

#include "DlgImgMenu.h"
#include "DlgScriptParam.h"
#include "FrameParam.h"
#include "FrameScript.h"
#include "RunJImage.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"

namespace run_jimage_openers {

CJButtonParam Button() {
  CJButtonParam button;
  button.SetString(STDGlobeInfo()->GetParameter(0));
  return button;
}

}  // namespace run_jimage_openers

// Called at the end of init, so these names are registered together with the others.
void CRunJImage::InitOpeners() {
  CSTDGlobeInfo* base = STDGlobeInfo();
  base->AddFunction(L"QN_OpenRunScript", &CRunJImage::OpenRunScript, 0);
  base->AddFunction(L"QN_OpenFrameParam", &CRunJImage::OpenFrameParam, 0);
  base->AddFunction(L"QN_OpenFrameScript", &CRunJImage::OpenFrameScript, 0);
  base->AddFunction(L"QN_OpenMniMenu", &CRunJImage::OpenMniMenu, 0);
}

// A new editor each call, opened on the path given.
void CRunJImage::OpenFrameScript() {
  CFrameScript* frame = CFrameScript::OpenNewFrame(NULL);
  if (frame) frame->SetFilePath(STDGlobeInfo()->GetParameter(0));
}

// Option "1" runs the script directly; another option opens the parameter frame, which shows the
// script only if its file exists.
void CRunJImage::OpenRunScript() {
  const CJButtonParam button = run_jimage_openers::Button();
  const CString path = button.m_sName;
  const int exists = !path.IsEmpty() && CStringOpr::FindFile(path);
  if (button.m_sOption != L"1") {
    CFrameParam* frame = CFrameParam::OpenNewFrame(AfxGetMainWnd());
    if (!frame) return;
    if (exists) frame->ShowGivenScript(path, _wtoi(button.m_sShortcut));
    frame->ActivateFrame();
    return;
  }
  JScript script;
  int read = 0;
  if (exists) {
    read = script.ReadFile(path);
    // A failed read may leave the script partly filled, so it is reset and the run goes on with an
    // empty one.
    if (!read) script.Reset();
    else script.m_sFilePath = path;
  }
  // Has to follow the read, because the button is looked up among the actions that came from the
  // file.
  script.m_nCurAct = script.m_aAction.GetActByButton(_wtoi(button.m_sShortcut));
  CRunJScriptOut out(script);
  // An entity-drawing action is not executed here; it goes straight to RunScriptOutExeMethods
  // below.
  if (!script.GetAction(-1).m_bEntityDraw) {
    if (!CRunJScript::ExecuteScript(script, out)) {
      CString text = L"\n运行失败，请修改Quennit源代码文件！";
      if (read) text += L"\n" + path;
      AfxMessageBox(text, MB_OK | MB_ICONWARNING);
      return;
    }
  }
  // Saved only when the script came from the file, so a file that could not be read is not
  // overwritten by the reset script.
  if (read) {
    script.SaveFile(path, 0);
    out.m_sFilePath = path;
  }
  out.m_sScriptPath = read ? path : CString();
  CFrameParam::RunScriptOutExeMethods(out);
}

void CRunJImage::OpenFrameParam() {
  const CJButtonParam button = run_jimage_openers::Button();
  CFrameParam* frame = CFrameParam::OpenNewFrame(NULL);
  if (!frame) return;
  frame->LoadFile(button.m_sName);
  frame->ActivateFrame();
}

void CRunJImage::OpenMniMenu() {
  const CString path = run_jimage_openers::Button().m_sName;
  if (path.IsEmpty() || !CStringOpr::FindFile(path)) return;
  // Loaded only as a test, so that no dialog opens on a file that is no menu; the dialog itself is
  // given the path.
  JImgMenuArray trial;
  if (!trial.LoadToolbarFile(path)) return;
  CDlgImgMenu dlg(NULL);
  dlg.m_sFilePath = path;
  dlg.OpenDlgDoModal();
}
