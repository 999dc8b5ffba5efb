#pragma once
// The two frames the module opens inside AutoCAD: the script editor frame
// and the parameter and run frame. One of each exists at a time, reached
// through the module's global object; a frame deletes itself when its window
// goes, and the module's pointer is only cleared then.
#include <afxwin.h>

#include "FrameParam.h"
#include "FrameScript.h"
#include "JGeometry.h"
#include "QuennitExport.h"
#include "RunJScriptOut.h"
#include "acarray.h"
#include "dbid.h"

class CViewDrawBase;

// The script editor inside AutoCAD: F8 hands its run to the command
// QN_SCRIPT_DRAW, which draws it (in place of an edited graphic while
// editing); editing a graphic and turning graphics into code are handed to
// QN_SCRIPT_EDIT and QN_CODE.
class QUENNIT_API CFrmScript2ACAD : public CFrameScript {
 public:
  CFrmScript2ACAD();
  ~CFrmScript2ACAD() override;

  CRunJScriptOut m_cFrameOut;            // the last run waiting to be drawn
  int m_bOutDrawn;                       // 1 once m_cFrameOut was drawn
  JPoint3d m_ptEditInsert;               // the edited graphic's insertion point
  AcArray<AcDbObjectId> m_aEditIds;      // the edited graphic's entities
  int m_bEditGraphic;                    // 1 while a drawn graphic is edited
  int m_nEditAct;                        // the action that drew it, -1 none

  int OnDrawimage(CRunJScriptOut& out) override;
  void OnEditimage() override;
  void OnCloseFrame() override;
  void OnCodeImage() override;
  void AdditionalScript() override;
  CViewDrawBase* GetNewViewDrawBase() override;
};

// The parameter frame inside AutoCAD: a run for drawing is handed to the
// command QN_DRAW_DRAW, which draws it into the drawing (in place of an
// edited graphic in edit mode).
class QUENNIT_API CFrmParam2ACAD : public CFrameParam {
 public:
  CFrmParam2ACAD();
  ~CFrmParam2ACAD() override;

  CRunJScriptOut m_cFrameOut;            // the last run waiting to be drawn
  int m_bOutDrawn;                       // 1 once m_cFrameOut was drawn
  JPoint3d m_ptEditInsert;               // the edited graphic's insertion point
  AcArray<AcDbObjectId> m_aEditIds;      // the edited graphic's entities
  int m_nEditAct;                        // the action that drew it, -1 none

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnRunScript(CRunJScriptOut& out) override;
  void OnCloseFrame() override;
  CViewDrawBase* GetNewViewDrawBase() override;
  void EditScriptByFrameScript() override;
  void AdditionalScript() override;
  void OnImportPreview() override;
  int EnableImportPreview() override;
  void OnWizardPreview() override;
};

// Restores the module's frame held in `held`, or makes a Frame and loads it
// under pParent through `slot`, the pointer the frame clears when it fails
// to load (it is gone then, and `held` is cleared too).
template <class Frame, class Base>
void ShowModuleFrame(Frame*& held, Base*& slot, CWnd* pParent) {
  if (held && held->GetSafeHwnd()) {
    held->ShowWindow(SW_RESTORE);
  } else {
    Frame* frame = new Frame;
    held = frame;
    slot = frame;
    Base::LoadInitFrame(slot, pParent);
    if (slot != frame) held = NULL;
  }
  if (held) held->ShowWindow(SW_RESTORE);
}

// Restores the module's parameter frame, or makes and loads one under pParent.
QUENNIT_API void ShowParamFrame(CWnd* pParent);
// The same for the module's script editor frame.
QUENNIT_API void ShowScriptFrame(CWnd* pParent);

// The named functions through which the framework and picture menus open
// scripts inside AutoCAD (parameter 0: a button definition text).
QUENNIT_API void QN_OpenFrameParam();
QUENNIT_API void QN_OpenRunScript();
// Parameter 0: a script file path, opened in the script editor frame.
QUENNIT_API void QN_OpenFrameScript();
// Parameter 0: a button definition naming a picture menu file.
QUENNIT_API void QN_OpenMniMenu();
