// The parameter frame's picture tools: the preview kept as the script's
// picture (asking before replacing one), clearing it, and the current file
// the class-menu tools take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JButtonParam.h"
#include "JImage.h"
#include "STDGlobeInfo.h"
#include "RunningScript.h"
#include "TabView.h"
#include "ViewDirTree.h"
#include "ViewDraw.h"
#include "editor_frameparam_util.h"

namespace editor_frameparam_tools_test {

using namespace editor_frameparam_util;

// Sends the picture, menu and explorer commands to an open frame and checks their effect in the
// files written, in the tabs and in the calls to the shell. Each test saves its scripts first,
// opens a frame and then loads a script or sets the tree's selection, since the commands work on
// what is current there. Results are read back from disk through Read and MenuButtons, so a change
// kept just in memory does not count. Questions and dialogs are answered from a queue that must be
// filled before the command is sent.
class FrameTools : public FrameParamTest {
 protected:
  // A new script object is read on every call, so the caller sees the file as it is now. A failed
  // read is recorded, but the test goes on with whatever was read.
  JScript Read(const CString& path) {
    JScript s;
    EXPECT_EQ(1, s.ReadFile(path, 0));
    return s;
  }
  // The class menu's buttons, group by group, as "group:name".
  std::vector<CString> MenuButtons() {
    // A menu file that does not exist leaves the set empty, so the result is an empty list and not
    // an error.
    CJToolBarParam set;
    const CString file = STDGlobeInfo()->GetMenuPath() + L"Quennit菜单.mns";
    if (CStringOpr::FindFile(file)) set.LoadToolbarFile(file);
    std::vector<CString> out;
    for (INT_PTR g = 0; g < set.GetSize(); g++)
      for (INT_PTR b = 0; b < set[g].GetSize(); b++) out.push_back(set[g].m_sGroupName + L":" + set[g][b].m_sName);
    return out;
  }
  // Makes the list readable in a failure message, as UTF-8 text.
  std::string Joined() {
    std::string out;
    for (const CString& s : MenuButtons()) out += ZkToUtf8(s.GetString()) + " ";
    return out;
  }
  CString FirstTab() {
    return frame->m_pTabView->m_ctrlTab.GetItemCount() ? frame->m_pTabView->m_ctrlTab.GetItemText(0) : CString();
  }
};

TEST_F(FrameTools, ThePreviewBecomesThePictureAndAnExistingOneIsReplacedOnlyOnYes) {
  JScript script = Lines();
  // Switched off so that loading draws nothing and the first try really meets an empty preview.
  script.m_bAutoPreview = 0;
  const CString path = Save(script, "s/a.qnf");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  frame->LoadFile(path);
  // Nothing drawn yet: nothing is saved.
  const int start = Read(path).m_nSaveCount;
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_WIZARD);
  // The counter is read from the file and goes up with a save, so an equal number means that the
  // file was not written.
  EXPECT_EQ(start, Read(path).m_nSaveCount);
  Key(VK_F5);
  CZkUiScript ui;
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_WIZARD);
  EXPECT_TRUE(ui.m_log.empty()) << "no picture yet: no question";
  JScript saved = Read(path);
  ASSERT_TRUE(saved.havePreview()) << CStringA(RunningScript().m_sError).GetString();
  EXPECT_EQ(1, saved.m_cPreview.m_aImage.GetSize());
  EXPECT_LT(saved.m_cPreview.m_rect.left, saved.m_cPreview.m_rect.right) << "the view's rectangle";
  EXPECT_EQ(CString(L"示意图"), FirstTab());
  EXPECT_EQ(0, frame->m_pTabView->GetCurViewIndex());

  // A picture exists: No keeps it and saves nothing.
  const int count = saved.m_nSaveCount;
  // The picture now takes tab 0, so the drawing action's view is at 1.
  frame->m_pTabView->SetCurView(1);
  // Queued in advance, because the question is asked and answered inside the SendMessage call.
  ui.MessageAnswer(IDNO);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_WIZARD);
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_NE(-1, ui.m_log[0].Find(L"示意图已存在，是否替换？"));
  EXPECT_EQ(count, Read(path).m_nSaveCount);
  // Yes with a drawing shown replaces it (a view that shows nothing saves nothing).
  ui.MessageAnswer(IDYES);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_WIZARD);
  EXPECT_EQ(count, Read(path).m_nSaveCount);
  Key(VK_F5);  // saves the script before it runs
  ASSERT_EQ(1, frame->m_pTabView->GetCurViewIndex()) << "the drawing action's view after the picture's";
  // Read again after F5, because that key saves the script too and would otherwise be counted as
  // the picture's save.
  const int previewed = Read(path).m_nSaveCount;
  ui.MessageAnswer(IDYES);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_WIZARD);
  // The counter starts again at 32000: after 31999 the next save gives 0, so a plain + 1 would
  // fail there.
  EXPECT_EQ((previewed + 1) % 32000, Read(path).m_nSaveCount);
}

TEST_F(FrameTools, ClearingThePictureSavesAtOnce) {
  JScript script = Lines();
  script.m_bAutoPreview = 0;
  script.m_cPreview.m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(5, 5)));
  const CString path = Save(script, "s/a.qnf");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  frame->LoadFile(path);
  ASSERT_EQ(CString(L"示意图"), FirstTab());
  CZkUiScript ui;
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_IMGNULL);
  EXPECT_TRUE(ui.m_log.empty());
  EXPECT_FALSE(Read(path).havePreview());
  // With the picture gone its tab goes too, and the drawing action's tab is first again.
  EXPECT_EQ(CString(L"绘制"), FirstTab());
}

TEST_F(FrameTools, TheCurrentFileIsTheTreesScriptOrMenuElseTheDialogsFile) {
  const CString qnf = Save(Lines(), "lib/a.qnf");
  WriteFile("lib/b.MNI", "x");
  WriteFile("lib/c.txt", "x");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  CViewDirTree* tree = frame->GetViewLeft();
  ASSERT_NE(nullptr, tree);
  // A menu file in the tree wins, even with its extension in capitals. A text file gives way to
  // the dialog's script if that exists on disk; with a missing script or none at all, the tree's
  // entry is returned, be it a file or a folder.
  struct Case {
    CString tree, dialog, expected;
  } cases[] = {
      {W("lib/b.MNI"), qnf, W("lib/b.MNI")},
      {W("lib/c.txt"), qnf, qnf},
      {W("lib/c.txt"), W("lib/none.qnf"), W("lib/c.txt")},
      {W("lib"), CString(), W("lib")},
  };
  for (const Case& c : cases) {
    tree->m_sCurFile = c.tree;
    Dlg()->m_sFilePath = c.dialog;
    EXPECT_EQ(c.expected, frame->GetCurSelectFilePath());
  }
}

TEST_F(FrameTools, TheClassMenuTakesTheCurrentFileTheChosenFilesInOrderOrAFoldersMenusFirst) {
  JScript script = Lines();
  Save(script, "dl/pack/beta.qnf");
  Save(script, "dl/pack/sub/gamma.qnf");
  WriteFile("dl/pack/alpha.mni", "x");
  WriteFile("dl/pack/sub/delta.mni", "x");
  // Lies outside the folder chosen later, so it must not appear in that folder's result.
  const CString alpha = Save(script, "lib/alpha.qnf");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  // No answer is queued yet, so the first two dialogs come back as cancelled.
  CZkUiScript ui;
  // Cancelled dialogs change nothing.
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_BATCHADDMENU);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_DIRADDMENU);
  EXPECT_TRUE(MenuButtons().empty());
  // The current file.
  frame->LoadFile(alpha);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_ADDMENU);
  // The group takes the name of the file's folder and the button that of the file without its
  // extension: lib/alpha.qnf gives "lib:alpha".
  EXPECT_EQ((std::vector<CString>{L"lib:alpha"}), MenuButtons());
  // Chosen files (of one folder, as the dialog gives them), in the dialog's order.
  ui.FileAnswer(std::vector<CString>{W("dl/pack/beta.qnf"), W("dl/pack/alpha.mni")});
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_BATCHADDMENU);
  // beta stays before alpha, which shows that chosen files are neither sorted nor put menus first,
  // and the earlier entry is kept.
  EXPECT_EQ((std::vector<CString>{L"lib:alpha", L"pack:beta", L"pack:alpha"}), MenuButtons()) << Joined();
  // A folder: its menus, then its scripts, each folder's own before its subfolder's.
  const std::string menu = ZkNativePath((STDGlobeInfo()->GetMenuPath() + L"Quennit菜单.mns").GetString());
  // Removing the menu file empties the set, so the next list holds only what the folder adds.
  ASSERT_EQ(0, remove(menu.c_str()));
  ui.FolderAnswer(W("dl/pack"));
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_DIRADDMENU);
  EXPECT_EQ((std::vector<CString>{L"pack:alpha", L"pack:beta", L"sub:delta", L"sub:gamma"}), MenuButtons()) << Joined();
  std::vector<CString> asked;
  for (const CString& line : ui.m_log)
    if (line.Find(L"folder") == 0 || line.Find(L"open") == 0) asked.push_back(line);
  // Two cancelled dialogs and two answered ones. The first two entries come from the cancelled
  // pair, files before folder.
  ASSERT_EQ(4u, asked.size());
  EXPECT_NE(-1, asked[0].Find(L"选择文件添加到Zarnek经典菜单"));
  EXPECT_NE(-1, asked[1].Find(L"选择目录，将目录内全部(*.qnf)、(*.mni)文件添加到Zarnek经典菜单"));
}

TEST_F(FrameTools, TheExplorerSelectsTheScriptOrOpensTheTreesFolder) {
  const CString qnf = Save(Lines(), "lib/a.qnf");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder before = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  frame->LoadFile(qnf);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_EXPLORER);
  // Without a script file: the active tree's folder.
  Dlg()->m_sFilePath.Empty();
  // Set directly to a folder; with the dialog's path emptied above, this is what the command has
  // left to open.
  frame->GetViewLeft()->m_sCurFile = W("lib");
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_EXPLORER);
  ZkSetShellCallRecorder(before);
  ASSERT_EQ(2u, calls.size());
  // The explorer selects the file (the desktop's file manager does it); a folder is opened.
  EXPECT_EQ(L"explorer.exe", calls[0].file);
  EXPECT_EQ(L"/select," + std::wstring(qnf.GetString()), calls[0].parameters);
  // The folder itself is the thing opened, whereas the script was passed as a parameter to the
  // explorer.
  EXPECT_EQ(std::wstring(W("lib").GetString()), calls[1].file);
}

}  // namespace editor_frameparam_tools_test
