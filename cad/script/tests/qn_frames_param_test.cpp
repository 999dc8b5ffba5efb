// The parameter frame inside the CAD program: its preview view by the
// drawing preview mode, one frame at a time reached through the module's
// pointer (cleared, never deleted twice, when the window goes).
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <set>

#include "AcEntOpr.h"
#include "DlgScriptParam.h"
#include "FrmACAD.h"
#include "RunJScript.h"
#include "JSysVar.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "ViewAcDraw.h"
#include "ViewDraw.h"
#include "qn_support.h"

namespace qn_frames_param_test {

const char kTwoLines[] =
    "action 绘制\n"
    "line(point(0, 0), point(10, 0), \"轮廓\", 1);\n"
    "line(point(0, 0), point(0, 5), \"轮廓\", 1);\n";

class ParamFrame : public QnDrawing {
 protected:
  // A run of the two lines, as the dialog hands it over.
  CRunJScriptOut run() {
    JScript script = scriptFrom(kTwoLines);
    script.m_aAction.ElementAt(0).m_bDragEnd = 0;
    CRunJScriptOut out(script);
    EXPECT_EQ(1, CRunJScript::ExecuteScript(script, out)) << u8(out.m_sError);
    return out;
  }
  // The run handed over and QN_DRAW_DRAW at the host's idle point.
  void drawRun(CFrmParam2ACAD* frame) {
    frame->m_cFrameOut = run();
    frame->m_bOutDrawn = 0;
    TypedInput in({});
    QnDrawDrawCommand();
  }
  void TearDown() override {
    if (CFrmParam2ACAD* f = QnGlobeInfo()->m_pFrameParam) {
      if (f->GetSafeHwnd()) f->DestroyWindow();
      QnGlobeInfo()->m_pFrameParam = nullptr;
    }
    QnDrawing::TearDown();
  }
};

TEST_F(ParamFrame, PreviewViewFollowsTheDrawingPreviewMode) {
  const struct {
    int mode;
    bool hostDrawn;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& c : cases) {
    CJSysVar::SetVar(L"DWG_PREVIEW_MODE", c.mode);
    CFrmParam2ACAD frame;
    CViewDrawBase* view = frame.GetNewViewDrawBase();
    ASSERT_NE(nullptr, view) << c.mode;
    EXPECT_EQ(c.hostDrawn, view->IsKindOf(RUNTIME_CLASS(CViewAcDraw)) != 0) << c.mode;
    EXPECT_EQ(!c.hostDrawn, view->IsKindOf(RUNTIME_CLASS(CViewDraw)) != 0) << c.mode;
    delete view;
  }
  CJSysVar::SetVar(L"DWG_PREVIEW_MODE", 0);
}

TEST_F(ParamFrame, OneFrameKeptInTheModulePointerAndForgottenWhenItsWindowGoes) {
  ASSERT_EQ(nullptr, QnGlobeInfo()->m_pFrameParam);
  ShowParamFrame(nullptr);
  CFrmParam2ACAD* first = QnGlobeInfo()->m_pFrameParam;
  ASSERT_NE(nullptr, first);
  ASSERT_TRUE(first->GetSafeHwnd());
  EXPECT_EQ(1, first->EnableImportPreview());
  // A second opening restores the same frame.
  first->ShowWindow(SW_MINIMIZE);
  ShowParamFrame(nullptr);
  EXPECT_EQ(first, QnGlobeInfo()->m_pFrameParam);
  // The frame deletes itself with its window; the module only forgets it.
  first->DestroyWindow();
  EXPECT_EQ(nullptr, QnGlobeInfo()->m_pFrameParam);
  // Drawing without a frame does nothing.
  QnDrawDrawCommand();
  ShowParamFrame(nullptr);
  EXPECT_NE(nullptr, QnGlobeInfo()->m_pFrameParam);
}

TEST_F(ParamFrame, DrawingARunLeavesTheFrameHiddenUntilItsCommandAndAnEditReplacesTheGraphicAndClosesTheFrame) {
  ShowParamFrame(nullptr);
  CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam;
  ASSERT_NE(nullptr, frame);
  drawRun(frame);
  std::vector<AcDbObjectId> first = live();
  EXPECT_EQ(2u, first.size());
  EXPECT_EQ(frame, QnGlobeInfo()->m_pFrameParam);
  EXPECT_FALSE(frame->IsWindowVisible()) << "what was drawn stays in sight";
  EXPECT_EQ(1, frame->m_bOutDrawn);
  ShowParamFrame(nullptr);
  EXPECT_EQ(frame, QnGlobeInfo()->m_pFrameParam);
  EXPECT_TRUE(frame->IsWindowVisible());

  // Edit mode with the same action: the old graphic goes, the new one is
  // drawn in its place and the finished edit closes the frame.
  CDlgScriptParam* dlg = frame->GetDialog();
  ASSERT_NE(nullptr, dlg);
  dlg->m_bEditGraphic = 1;
  frame->m_aEditIds.removeAll();
  for (AcDbObjectId id : first) frame->m_aEditIds.append(id);
  frame->m_nEditAct = 0;
  drawRun(frame);
  std::vector<AcDbObjectId> second = live();
  EXPECT_EQ(2u, second.size());
  for (AcDbObjectId id : first) EXPECT_TRUE(std::find(second.begin(), second.end(), id) == second.end());
  EXPECT_EQ(nullptr, QnGlobeInfo()->m_pFrameParam);
}

}  // namespace qn_frames_param_test
