// The parameter frame inside the CAD program: its preview view by the
// drawing preview mode, one frame at a time reached through the module's
// pointer (cleared, never deleted twice, when the window goes), and the
// module's named functions that replace the framework's openers.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include "FrmACAD.h"
#include "JSysVar.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "ViewAcDraw.h"
#include "ViewDraw.h"
#include "qn_support.h"

namespace qn_frames_param_test {

class ParamFrame : public QnDrawing {
 protected:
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

TEST(QnFramesNamedFunctions, OpenersFollowTheCadInputNamesAndReplaceTheDefaults) {
  int count = 0;
  const QnNamedFunction* f = QnNamedFunctions(count);
  ASSERT_GE(count, 10);
  EXPECT_STREQ(L"QN_scriptEdit", f[7].name);
  EXPECT_STREQ(L"QN_OpenRunScript", f[8].name);
  EXPECT_EQ(&QN_OpenRunScript, f[8].handler);
  EXPECT_STREQ(L"QN_OpenFrameParam", f[9].name);
  EXPECT_EQ(&QN_OpenFrameParam, f[9].handler);
}

}  // namespace qn_frames_param_test
