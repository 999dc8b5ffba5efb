// Destroying a frame: the bars it owns as their command target are still
// there when the frame hears WM_DESTROY (it saves their layout then), while
// top-level windows it owns go before it.
#include <afxext.h>
#include <gtest/gtest.h>

namespace destroy_order_test {

class CStateFrame : public CFrameWnd {
 public:
  CToolBar m_tool;
  CToolTipCtrl m_tip;
  int m_barsAtDestroy = -1;
  BOOL m_tipAtDestroy = TRUE;
  afx_msg void OnDestroy() {
    CDockState state;
    GetDockState(state);
    m_barsAtDestroy = (int)state.m_arrBarInfo.GetSize();
    m_tipAtDestroy = m_tip.GetSafeHwnd() != NULL;
    CFrameWnd::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CStateFrame, CFrameWnd)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(DestroyOrder, BarsOutliveTheFramesDestroyAndOwnedPopupsGoFirst) {
  CStateFrame frame;
  frame.m_bAutoDelete = FALSE;
  ASSERT_TRUE(frame.Create(NULL, L"bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400)));
  ASSERT_TRUE(frame.m_tool.Create(&frame));
  frame.m_tool.SetOwner(&frame);
  ASSERT_TRUE(frame.m_tip.Create(&frame));
  frame.EnableDocking(CBRS_ALIGN_ANY);
  frame.m_tool.EnableDocking(CBRS_ALIGN_ANY);
  frame.DockControlBar(&frame.m_tool, AFX_IDW_DOCKBAR_LEFT);
  CDockState before;
  frame.GetDockState(before);
  ASSERT_GT(before.m_arrBarInfo.GetSize(), 1);
  frame.DestroyWindow();
  EXPECT_EQ((int)before.m_arrBarInfo.GetSize(), frame.m_barsAtDestroy);
  EXPECT_FALSE(frame.m_tipAtDestroy);
  EXPECT_EQ(nullptr, frame.m_tool.GetSafeHwnd());
}

}  // namespace destroy_order_test
