// The script editor frame's side of editing: a drawn graphic's script opened
// there, a script file opened there, and selected graphics turned into a new
// action of code.
#include "QnEdit.h"

#include <STDGlobeInfo.h>

#include "AcDb2JsCode.h"
#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "CCrystalTextView.h"
#include "FrmACAD.h"
#include "PravikGlobeInfo.h"
#include "QnAsk.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "ViewScript.h"
#include "acedads.h"

namespace qn_script_edit {

// Lets three commands feed one shared script editor frame, whose pointer lives in the plug-in's
// global object. The commands that pick in the drawing first hide the frame, then bring it back on
// the way out, also when the pick is given up. ShowScriptFrame may create the frame, so a pointer
// taken before it cannot be relied on and LiveScriptFrame is asked again afterwards. That lookup
// demands a window handle as well as a pointer, since the object can outlast its window.
CFrmScript2ACAD* LiveScriptFrame() {
  CFrmScript2ACAD* frame = QnGlobeInfo()->m_pFrameScript;
  return frame && frame->GetSafeHwnd() ? frame : NULL;
}

// Does nothing when no frame lives, so the early exits can call it without a check.
void ShowAgain() {
  if (CFrmScript2ACAD* frame = LiveScriptFrame()) frame->ShowWindow(SW_SHOW);
}

}  // namespace qn_script_edit

using namespace qn_script_edit;

void QnScriptEditCommand() {
  if (CFrmScript2ACAD* frame = LiveScriptFrame()) frame->ShowWindow(SW_HIDE);
  JScript script;
  CString path;
  AcArray<AcDbObjectId> ids;
  if (PickScriptGraphic(script, path, ids)) {
    ShowScriptFrame(acedGetAcadFrame());
    if (CFrmScript2ACAD* frame = LiveScriptFrame()) {
      frame->SetEditScript(script, path);
      frame->m_ptEditInsert = script.m_ptInsert;
      frame->m_aEditIds = ids;
      frame->m_bEditGraphic = 1;
      frame->m_nEditAct = script.m_nCurAct;
    }
    qn_ask::ActivateMainFrame();
  }
  // Reached after a failed pick too, where it undoes the hiding at the top.
  ShowAgain();
}

void QnModifyCommand() {
  const CString path = AskScriptFileFor(L"QN_MODIFY");
  if (path.IsEmpty()) return;
  PravikGlobeInfo()->InitDwgSetting();
  ShowScriptFrame(acedGetAcadFrame());
  if (CFrmScript2ACAD* frame = LiveScriptFrame()) frame->SetFilePath(path);
  qn_ask::ActivateMainFrame();
}

void QnCodeCommand() {
  if (CFrmScript2ACAD* frame = LiveScriptFrame()) frame->ShowWindow(SW_HIDE);
  acutPrintf(L"\n请选择图形：");
  AcArray<AcDbObjectId> selected;
  CAcEntOpr::GetSelIdArray(selected, CString());
  if (selected.isEmpty()) {
    acutPrintf(L"\n未有生成代码！");
    ShowAgain();
    return;
  }
  const CString baseText = QnGlobeInfo()->GetSetting(L"QN_CODE", L"sPtBase");
  CString prompt;
  prompt.Format(L"\n请输入基准点<%s>:", static_cast<LPCWSTR>(baseText));
  ads_point picked;
  if (acedGetPoint(NULL, prompt, picked) != RTNORM) {
    ShowAgain();
    return;
  }
  const AcGePoint3d base(picked[0], picked[1], picked[2]);
  // Stored as text, to be offered as the base point in the next prompt.
  QnGlobeInfo()->SetSetting(L"QN_CODE", L"sPtBase", CAcGeo3D::SetAcGePoint3D(base));

  CJsCode code;
  code.m_ptBase = base;
  AcDbObjectIdArray ids;
  for (int i = 0; i < selected.length(); i++) ids.append(selected[i]);
  CAcDb2JsCode::AcDb2JScriptCode(code, ids);

  CFrmScript2ACAD* frame = LiveScriptFrame();
  JScript script;
  if (frame) {
    script = frame->m_script;
    // Works on a copy: the frame's own script stays as it was until the new code is complete.
    frame->UpdateDataFromView(script, 1);
  }
  // The code comes as an action of its own after those there.
  script.m_aAction.Add(JAction());
  // Index of the action just added: with two there before, the size is now 3 and the index 2.
  script.m_nCurAct = static_cast<int>(script.m_aAction.GetSize() - 1);
  code.Add2JScript(script);

  PravikGlobeInfo()->InitDwgSetting();
  ShowScriptFrame(acedGetAcadFrame());
  // The frame the script was copied from is still live, so it takes the result back and keeps its
  // other state. Otherwise the frame made just now gets the script with an empty path.
  if (frame && frame == LiveScriptFrame()) {
    frame->m_script = script;
    frame->UpdateViewFromData(frame->m_script, 1);
    if (CCrystalTextView* view = frame->GetViewScript())
      view->EnsureVisible(CPoint(0, view->GetLineCount()));
  } else if (CFrmScript2ACAD* made = LiveScriptFrame()) {
    made->SetEditScript(script, CString());
  }
  qn_ask::ActivateMainFrame();
}
