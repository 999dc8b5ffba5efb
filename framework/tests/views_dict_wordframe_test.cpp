// The rich-text editor frame: its bars and boxes, hiding and showing again,
// the settings written when its window goes, the picture hooks, and a tab
// strip that works without a ruler.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <fstream>
#include <sstream>
#include <string>

#include "FrameGlobeInfo.h"
#include "FrameWord.h"
#include "ViewWord.h"
#include "script_frame_test_util.h"

namespace views_dict_wordframe_test {

// A frame whose ruler can fail; it counts the hooks it is given.
class TestFrame : public CFrameWord {
 public:
  // Counted per frame, so these must be read before the window is destroyed, which is why the
  // close count below is static.
  int draws = 0, edits = 0;
  static int closes;  // the frame is gone when it is counted
  // Static so that it can be set before the frame exists, as the ruler is made while the frame is
  // being loaded.
  static bool failRuler;
  void OnDrawimage() override { draws++; }
  void OnEditimage() override { edits++; }
  void OnCloseFrame() override { closes++; }

 protected:
  CControlBar* CreateRulerBar(UINT nID) override { return failRuler ? NULL : CFrameWord::CreateRulerBar(nID); }
};
bool TestFrame::failRuler = false;
int TestFrame::closes = 0;

class WordFrame : public frametest::StagedTree {
 protected:
  // Both pointers are watched and turn null when their windows go, so each frame is destroyed once
  // at most. The static flag is put back because it would otherwise carry over into the next test.
  void TearDown() override {
    if (frame) frame->DestroyWindow();
    if (test) test->DestroyWindow();
    TestFrame::failRuler = false;
    StagedTree::TearDown();
  }
  // CreateFrame would make a plain CFrameWord, so the test frame is made, watched and loaded step
  // by step. It is watched before loading, and the member is returned rather than a copy, so a
  // frame that went away meanwhile comes back as null.
  TestFrame* OpenTest() {
    test = new TestFrame;
    ZkWatchFrame(test, reinterpret_cast<CFrameWnd**>(&test));
    CFrameWord* as = test;
    CFrameWord::LoadInitFrame(as, NULL);
    return test;
  }
  // Gives the raw bytes of the settings file, or an empty string if there is none.
  std::string Sett() {
    std::ifstream in(ZkNativePath(FrameGlobeInfo()->GetSettFile().GetString()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CFrameWord* frame = nullptr;
  TestFrame* test = nullptr;
};

TEST_F(WordFrame, BarsAndBoxesAsCreated) {
  CFrameWord::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsWindowVisible());
  CString caption;
  frame->GetWindowText(caption);
  EXPECT_TRUE(caption.IsEmpty());
  // MFC keeps saved bar states by control ID, so changing one of these numbers would part a bar
  // from its stored place.
  EXPECT_EQ(frame->m_wndMenuBar.GetDlgCtrlID(), 59398);
  EXPECT_EQ(frame->m_wndToolBarFile.GetDlgCtrlID(), 59399);
  EXPECT_EQ(frame->m_wndToolBarEdit.GetDlgCtrlID(), 59400);
  EXPECT_EQ(frame->m_wndStatusBar.GetDlgCtrlID(), 59393);
  EXPECT_EQ(frame->m_wndToolBarPicture.GetDlgCtrlID(), 59403);
  EXPECT_TRUE(frame->m_wndMenuBar.GetMenu() != NULL);
  // The boxes stand over their buttons, turned into gaps of 60 and 50 pixels.
  CRect sizeGap, factorGap;
  frame->m_wndToolBarFile.GetItemRect(10, &sizeGap);
  frame->m_wndToolBarEdit.GetItemRect(21, &factorGap);
  EXPECT_EQ(sizeGap.Width(), 60);
  EXPECT_EQ(factorGap.Width(), 50);
  // Twenty sizes from "0.5" to "10", "3" shown.
  CComboBox& sizes = frame->m_wndToolBarFile.m_wndComboBox;
  ASSERT_TRUE(sizes.GetSafeHwnd());
  EXPECT_EQ(sizes.GetDlgCtrlID(), 32833);
  ASSERT_EQ(sizes.GetCount(), 20);
  CString text;
  for (int i = 0; i < 20; i++) {
    sizes.GetLBText(i, text);
    // Index 0 gives 0.5, index 5 gives 3 and index 19 gives 10. Halves are exact in binary, so
    // comparing for equality works.
    const double want = 0.5 * (i + 1);
    EXPECT_EQ(_wtof(text), want);
    // Whole sizes sit at the odd indexes and must be written "1", not "1.0".
    EXPECT_EQ(text.Find(L'.') >= 0, (i % 2) == 0) << text.GetString();
  }
  sizes.GetWindowText(text);
  EXPECT_EQ(std::wstring(text), L"3");
  CEdit& factor = frame->m_wndToolBarEdit.m_wndEdit;
  ASSERT_TRUE(factor.GetSafeHwnd());
  EXPECT_EQ(factor.GetDlgCtrlID(), 32861);
  factor.GetWindowText(text);
  EXPECT_EQ(std::wstring(text), L"0.67");
  EXPECT_EQ(frame->m_wndStatusBar.GetCount(), 3);
  // No view until one is added.
  EXPECT_EQ(frame->GetTabCount(), 0);
  EXPECT_EQ(frame->GetActiveView(), nullptr);
}

TEST_F(WordFrame, CloseHidesAndCreateFrameShowsTheSameFrameAgain) {
  CFrameWord::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  CFrameWord* first = frame;
  // This command only hides the window, so the pointer stays set, unlike with the close box in the
  // next test.
  ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameWord::ID_FILE_CLOSE_FRAME));
  ASSERT_EQ(frame, first);
  EXPECT_FALSE(frame->IsWindowVisible());
  CFrameWord::CreateFrame(frame, NULL);
  EXPECT_EQ(frame, first);
  EXPECT_TRUE(frame->IsWindowVisible());
}

TEST_F(WordFrame, TheCloseBoxDestroysItAndWritesPlacementAndBars) {
  CFrameWord::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  frame->MoveWindow(20, 10, 1000, 700);  // wider than its bars side by side
  ZkClickCloseBox(frame->GetSafeHwnd());
  ZkPumpMessages();
  EXPECT_EQ(frame, nullptr);
  // Read once the window is gone, since that is when the settings are written.
  const std::string sett = Sett();
  EXPECT_NE(sett.find("[FrameWord]"), std::string::npos) << sett;
  EXPECT_NE(sett.find("WORD.BarState"), std::string::npos) << sett;
  CFrameWord::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  CRect rc;
  frame->GetWindowRect(&rc);
  // The edges follow from the position and size given above: 20 + 1000 and 10 + 700.
  EXPECT_EQ(rc, CRect(20, 10, 1020, 710));
}

TEST_F(WordFrame, WithoutARulerTheTabsStillWork) {
  for (bool ruler : {true, false}) {
    SCOPED_TRACE(ruler);
    // Must be set before OpenTest, which creates the bars.
    TestFrame::failRuler = !ruler;
    ASSERT_NE(OpenTest(), nullptr);
    EXPECT_EQ(test->GetRulerBarWnd() != NULL, ruler);
    // Without a ruler the pointer is null, so its ID can be asked for only in the first round.
    if (ruler) {
      EXPECT_EQ(test->GetRulerBarWnd()->GetDlgCtrlID(), 59401);
    }
    ASSERT_TRUE(test->GetTabCtrl().GetSafeHwnd());
    EXPECT_EQ(test->GetTabCtrl().GetDlgCtrlID(), 30033);
    CViewWord* one = test->AddNewView(L"1", L"1");
    CViewWord* two = test->AddNewView(L"2", L"2");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The views find the frame's bars.
    EXPECT_EQ(one->m_bWordFrame, 1);
    EXPECT_EQ(one->GetToolBarFile(), &test->m_wndToolBarFile);
    EXPECT_EQ(two->GetToolBarEdit(), &test->m_wndToolBarEdit);
    EXPECT_EQ(two->GetRulerBar() != NULL, ruler);
    EXPECT_EQ(test->GetTabCount(), 2);
    // The view added last becomes the active one.
    EXPECT_EQ(test->GetActiveView(), two);
    test->SetCurView(0);
    EXPECT_EQ(test->GetActiveView(), one);
    // The picture commands reach the hooks; closing the window the last one.
    test->SendMessage(WM_COMMAND, CFrameWord::ID_DRAWIMAGE);
    test->SendMessage(WM_COMMAND, CFrameWord::ID_EDITIMAGE);
    test->SendMessage(WM_COMMAND, CFrameWord::ID_EDITIMAGE);
    EXPECT_EQ(test->draws, 1);
    EXPECT_EQ(test->edits, 2);
    // The count is static and would otherwise carry over from the first round to the second.
    TestFrame::closes = 0;
    test->DestroyWindow();
    // The null pointer also lets the next round open a new frame without losing this one.
    EXPECT_EQ(test, nullptr);
    EXPECT_EQ(TestFrame::closes, 1);
  }
}

}  // namespace views_dict_wordframe_test
