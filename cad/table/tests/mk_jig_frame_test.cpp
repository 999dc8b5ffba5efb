// The image-table frame: opened once and restored, its draw command handing
// "PW_DRAW" to the command line, and gone with the module's close.
#include "mk_support.h"

#include "FrmTable2ACAD.h"
#include "ViewTable.h"

namespace mk_jig_frame_test {

struct Enabled : public CCmdUI {
  int enabled = -1;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
};

class ImageFrame : public mk::Drawing {
 protected:
  void TearDown() override {
    CFrmTable2ACAD*& frame = MKGlobeInfo()->m_pFrmTable;
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    ZkPumpMessages();
    frame = nullptr;
    mk::Drawing::TearDown();
  }
};

TEST_F(ImageFrame, OpensOnceDrawsThroughTheCommandLineAndGoesWithTheModule) {
  CFrmTable2ACAD*& held = MKGlobeInfo()->m_pFrmTable;
  ASSERT_EQ(nullptr, held);
  CFrmTable2ACAD::CreateFrame(held, nullptr);
  ASSERT_NE(nullptr, held);
  CFrmTable2ACAD* first = held;
  ASSERT_TRUE(::IsWindow(first->GetSafeHwnd()));
  ASSERT_NE(nullptr, first->GetActiveTableView());
  first->ShowWindow(SW_MINIMIZE);
  CFrmTable2ACAD::CreateFrame(held, nullptr);
  EXPECT_EQ(first, held);
  EXPECT_FALSE(first->IsIconic());

  // the draw item is served here (the table frame leaves it to its heirs)
  Enabled probe;
  probe.m_nID = CFrmTable2ACAD::ID_IMAGE_DRAW;
  probe.DoUpdate(first, TRUE);
  EXPECT_EQ(1, probe.enabled);

  acedHostIdle();
  std::wstring log;
  {
    TypedInput none({}, &log);
    acedRunInput();
  }
  first->SendMessage(WM_COMMAND, CFrmTable2ACAD::ID_IMAGE_DRAW);
  EXPECT_EQ(2, acedHostQueuedInput());  // the cancel and the line
  {
    TypedInput none({}, &log);
    acedRunInput();
  }
  // nothing of the suite answers it
  EXPECT_NE(std::wstring::npos, log.find(L"Unknown command \"PW_DRAW\".")) << std::string(log.begin(), log.end());

  // the module's close takes the window; the pointer is cleared, the object freed once
  MKGlobeInfo()->Close();
  ZkPumpMessages();
  EXPECT_EQ(nullptr, held);
}

}  // namespace mk_jig_frame_test
