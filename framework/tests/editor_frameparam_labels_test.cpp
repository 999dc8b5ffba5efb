// The parameter frame's folder labels: restored in order with the active
// one and paths made absolute, first-time defaults from "FrameDefault.ini",
// and new, delete and set with the user's answers scripted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "STDGlobeInfo.h"
#include "ViewDirTree.h"
#include "WndSliderView.h"
#include "editor_frameparam_util.h"

namespace editor_frameparam_labels_test {

using namespace editor_frameparam_util;

// Tests put label settings in place, call Open, then compare the slider's views and buttons with
// what has been saved back.
class FrameLabels : public FrameParamTest {
 protected:
  std::vector<CString> Titles() {
    std::vector<CString> out;
    for (int i = 0; i < frame->m_pSliderView->GetViewCount(); i++)
      out.push_back(frame->m_pSliderView->GetButton(i)->GetButtonTitle());
    return out;
  }
  CViewDirTree* Tree(int i) { return DYNAMIC_DOWNCAST(CViewDirTree, frame->m_pSliderView->GetView(i)); }
  int Active() { return frame->m_pSliderView->GetActiveView(); }
  // Writes the three keys of one label, for i = 1 LEFTVIEWSTATE_1_sStartPath and its two
  // companions. LEFTVIEW_COUNT is left to the caller, and a label at or above that count is
  // ignored.
  void SaveLabel(CDataFile& f, int i, const CString& root, const CString& cur, const CString& title) {
    CString k;
    k.Format(L"LEFTVIEWSTATE_%d_", i);
    f.SetData(L"FrameParam", k + L"sStartPath", root);
    f.SetData(L"FrameParam", k + L"sCurFile", cur);
    f.SetData(L"FrameParam", k + L"sTitle", title);
  }
  // A failed ASSERT in here returns only from Open, not from the test that called it.
  void Open() {
    CFrameParam::CreateFrame(frame, nullptr);
    ASSERT_NE(nullptr, frame);
  }
  // Tests append folder names directly, so the expected paths count on the root ending in a
  // separator.
  CString Root() { return STDGlobeInfo()->m_sRootPath; }
};

TEST_F(FrameLabels, SavedLabelsComeBackInOrderWithTheActiveOneAndAbsolutePaths) {
  JScript script = Lines();
  const CString qnf = Save(script, "lib/sub/a.qnf");
  Native("other/x");
  CDataFile sett = Sett();
  sett.SetData(L"FrameParam", L"LEFTVIEW_COUNT", 2);
  sett.SetData(L"FrameParam", L"LEFTVIEW_CurView", 0);
  // Stored relative on purpose: the tree must come back with Root() + "lib".
  SaveLabel(sett, 0, L"lib", L"lib\\sub\\a.qnf", L"图库");
  SaveLabel(sett, 1, W("other"), L"", L"其它");
  // Labels of higher indexes than the count are not read.
  SaveLabel(sett, 2, W("other"), L"", L"旧的");
  Open();
  EXPECT_EQ((std::vector<CString>{L"图库", L"其它"}), Titles());
  EXPECT_EQ(0, Active());
  EXPECT_EQ(Root() + L"lib", Tree(0)->m_sStartPath);
  // Both sides pass through ZkNativePath, so the check is on the native path and not on how the
  // tree spells it.
  EXPECT_EQ(CString(ZkNativePath((Root() + L"lib\\sub\\a.qnf").GetString()).c_str()),
            CString(ZkNativePath(Tree(0)->m_sCurFile.GetString()).c_str()))
      << "the saved path selected again";
  EXPECT_TRUE(Dlg()->m_sFilePath.IsEmpty()) << "restoring loads nothing";
  // Closing the frame writes the labels back, so the settings are read only after this; the start
  // path stored as "lib" has become absolute by then.
  frame->DestroyWindow();
  EXPECT_EQ(Root() + L"lib", SettText(L"LEFTVIEWSTATE_0_sStartPath")) << "saved back absolute";
  EXPECT_EQ(2, Sett().GetData(L"FrameParam", L"LEFTVIEW_COUNT", -1));
}

TEST_F(FrameLabels, FirstTimeDefaultsComeFromTheDefaultsFileAndCountAbove64IsRead64) {
  Native("lib/x");
  // The user's settings hold no labels at this point, which is what makes the frame turn to this
  // file.
  CDataFile defaults(STDGlobeInfo()->GetLocaPath() + L"FrameDefault.ini");
  defaults.SetData(L"FrameParam", L"LEFTVIEW_COUNT", 1);
  SaveLabel(defaults, 0, L"lib", L"", L"默认");
  Open();
  EXPECT_EQ((std::vector<CString>{L"默认"}), Titles());
  EXPECT_EQ(Root() + L"lib", Tree(0)->m_sStartPath);
  frame->DestroyWindow();
  // Destroying the window must also clear the pointer, which Open then fills again.
  ASSERT_EQ(nullptr, frame);
  // A huge count is bounded: 64 labels at most.
  Sett().SetData(L"FrameParam", L"LEFTVIEW_COUNT", 1000000);
  Open();
  // Only one label was ever described, so the others up to 64 are made without saved data of their
  // own.
  EXPECT_EQ(64, frame->m_pSliderView->GetViewCount());
}

TEST_F(FrameLabels, NewDeleteAndSetAskAndSave) {
  const CString qnf = Save(Lines(), "lib/sub/a.qnf");
  Native("lib/sub2/x");
  Open();
  // With neither saved labels nor a defaults file, the frame starts with its three built-in ones,
  // so the label added next gets index 3.
  ASSERT_EQ(3u, Titles().size());
  ASSERT_EQ(3, frame->SetLeftView(L"lib", W("lib"), 1));
  CViewDirTree* tree = frame->GetViewLeft();
  ASSERT_EQ(Tree(3), tree);
  // A file selected: the new label is its folder's.
  ASSERT_NE(nullptr, tree->m_wndTree.PopulateTree(qnf));
  // SendMessage returns only after the command has run, so titles and settings can be checked
  // right away.
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_NEWLABEL);
  ASSERT_EQ(5u, Titles().size());
  EXPECT_EQ(CString(L"sub"), Titles()[4]);
  EXPECT_EQ(4, Active());
  EXPECT_EQ(CString(ZkNativePath(W("lib/sub").GetString()).c_str()),
            CString(ZkNativePath(Tree(4)->m_sStartPath.GetString()).c_str()));
  // The command saves by itself; the frame is still open here.
  EXPECT_EQ(5, Sett().GetData(L"FrameParam", L"LEFTVIEW_COUNT", -1));
  EXPECT_EQ(CString(L"sub"), SettText(L"LEFTVIEWSTATE_4_sTitle"));

  // Set: No keeps the label, Yes re-roots and re-titles it.
  frame->m_pSliderView->SetActiveView(3);
  // Set works on the active label and takes its new root from the folder selected in that label's
  // tree.
  ASSERT_NE(nullptr, Tree(3)->m_wndTree.PopulateTree(W("lib/sub2")));
  {
    CZkUiScript ui;
    // The answer has to be queued before the command is sent, because the question comes up inside
    // SendMessage. Each block has its own script, so its log starts empty and the first question
    // is entry 0.
    ui.MessageAnswer(IDNO);
    frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_SETLABEL);
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_NE(-1, ui.m_log[0].Find(L"确定只显示本文件夹吗？"));
    EXPECT_EQ(CString(L"lib"), Titles()[3]);
    ui.MessageAnswer(IDYES);
    frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_SETLABEL);
    EXPECT_EQ(CString(L"sub2"), Titles()[3]);
    EXPECT_EQ(CString(L"sub2"), SettText(L"LEFTVIEWSTATE_3_sTitle"));
  }
  // Delete: No keeps it; Yes removes the active label.
  {
    CZkUiScript ui;
    ui.MessageAnswer(IDNO);
    frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_DELLABEL);
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_NE(-1, ui.m_log[0].Find(L"确定移除 [sub2] 标签吗？"));
    EXPECT_EQ(5u, Titles().size());
    ui.MessageAnswer(IDYES);
    frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_DELLABEL);
    // Index 3 is gone, so "sub" moves down from 4 to 3 and the saved count falls from 5 to 4.
    EXPECT_EQ((std::vector<CString>{L"网络", L"用户", L"例子", L"sub"}), Titles());
    EXPECT_EQ(4, Sett().GetData(L"FrameParam", L"LEFTVIEW_COUNT", -1));
  }
  // Deleting every label brings the defaults back at once.
  {
    CZkUiScript ui;
    // One answer for each of the four labels left: three built-in and "sub".
    for (int i = 0; i < 4; i++) ui.MessageAnswer(IDYES);
    for (int i = 0; i < 4; i++) {
      // The remaining labels shift down after each removal, so index 0 is the next to go. The
      // fourth removal empties the list and brings back the three defaults; a fifth would already
      // eat into those.
      frame->m_pSliderView->SetActiveView(0);
      frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_DELLABEL);
    }
  }
  EXPECT_EQ((std::vector<CString>{L"网络", L"用户", L"例子"}), Titles());
  EXPECT_EQ(3, Sett().GetData(L"FrameParam", L"LEFTVIEW_COUNT", -1));
}

TEST_F(FrameLabels, WithNothingSelectedNewAndSetMeanTheDesktop) {
  Open();
  CViewDirTree* tree = frame->GetViewLeft();
  ASSERT_NE(nullptr, tree);
  // Clears the selection, so the command has no folder to take a title or path from.
  tree->m_wndTree.SelectItem(nullptr);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_NEWLABEL);
  ASSERT_EQ(4u, Titles().size());
  EXPECT_EQ(CString(L"桌面"), Titles()[3]);
  EXPECT_EQ(CString(), Tree(3)->m_sStartPath);
  // The new label was added at the end, so the first one is made active again before Set is tried
  // on it.
  frame->m_pSliderView->SetActiveView(0);
  Tree(0)->m_wndTree.SelectItem(nullptr);
  CZkUiScript ui;
  ui.MessageAnswer(IDYES);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_SETLABEL);
  ASSERT_EQ(1u, ui.m_log.size());
  // The question differs from the one asked for a folder, so the desktop case is told apart before
  // the user answers.
  EXPECT_NE(-1, ui.m_log[0].Find(L"确定重置显示[桌面]吗？"));
  EXPECT_EQ(CString(L"桌面"), Titles()[0]);
  EXPECT_EQ(CString(), Tree(0)->m_sStartPath);
  EXPECT_EQ(CString(L"桌面"), SettText(L"LEFTVIEWSTATE_0_sTitle"));
}

}  // namespace editor_frameparam_labels_test
