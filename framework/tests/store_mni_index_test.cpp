// The index picture menu of a folder: the file it writes against a hand-made
// GBK fixture, the question before overwriting, a folder under a drive root,
// and the menu window it opens.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DlgImgMenu.h"
#include "FrameParam.h"
#include "ImgMenu.h"
#include "JScript.h"
#include "STDGlobeInfo.h"
#include "editor_frameparam_util.h"
#include "script_frame_test_util.h"

namespace store_mni_index_test {

using frametest::GbkBytes;
using frametest::WideText;

// Text expected after the first line of each written index. It opens with a line break of its own,
// so an empty line follows "Tools,0", and each doubled backslash is a single one in the file.
// Comparisons pass it through GbkBytes, so a changed character here fails the byte checks.
const char* const kHead =
    "\r\n//说明\r\n//文件第一行表示菜单窗口名称，上次选择的分组\r\n"
    "//***分组名称|分组提示文字|行数|列数|行宽|列高|当前选择项|白底0\\黑底1|黑白0\\彩色1|显示提示\r\n"
    "//文件路径（可为菜单未见的相对路径，如：..\\例子\\x.qnf）|文件提示文字|运行第几个动作[默认1]|是否直接运行|是否关闭菜单\r\n"
    "\r\n";

// Answers and records each prompt, so a test steers the index builder by setting folder_ and
// overwrite_ before calling it, then checks prompts_, the written file and the registered windows.
class MniIndex : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    // The lambda holds this, so it must not outlive the fixture; the answerer it replaces is kept
    // for TearDown.
    prev_ = ZkSetAnswerer([this](const ZkPrompt& p) {
      prompts_.push_back(p);
      if (p.kind == ZkPromptKind::FolderDialog) return ZkAnswer{folder_.empty() ? IDCANCEL : IDOK, folder_};
      // The low four bits of a message box type hold its button set. Masking them out recognises a
      // Yes/No question whatever icon or default button flags come with it.
      if (p.kind == ZkPromptKind::MessageBox && (p.type & 0x0F) == MB_YESNO) return ZkAnswer{overwrite_, L""};
      return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""};
    });
  }
  // Windows go first, while the answerer and the folder tree still exist for whatever closing them
  // may need. Windows() hands back its own list, so destroying a window does not disturb the loop.
  void TearDown() override {
    for (CDlgImgMenu* dlg : Windows()) dlg->DestroyWindow();
    ZkSetAnswerer(prev_);
    StagedTree::TearDown();
  }
  // The open menu windows of the registry.
  std::vector<CDlgImgMenu*> Windows() {
    std::vector<CDlgImgMenu*> found;
    // Windows registered under other names are not seen here, neither by the counts nor by the
    // clean-up. The cast below relies on "IMGMENU" entries being CDlgImgMenu.
    for (const wchar_t* name : {L"索引菜单", L"索引菜单_0", L"索引菜单_1"})
      if (CWnd* w = STDGlobeInfo()->WndLookUp(L"IMGMENU", name)) found.push_back(static_cast<CDlgImgMenu*>(w));
    return found;
  }
  // A script with the given number of variables.
  void Script(const std::string& rel, int variables) {
    // The variable count decides the fourth field of the script's button line: none gives 1, as in
    // "a.qnf|a||1|0", while one or two give 0, as in "c.qnf|c||0|0".
    JScript s;
    JAction act;
    act.m_aCode.Add(L"int x = 1;");
    s.m_aAction.Add(act);
    for (int i = 0; i < variables; i++) {
      JVariable v;
      v.m_sName.Format(L"v%d", i);
      v.m_dValue = i;
      s.m_aVariable.Add(v);
    }
    ASSERT_EQ(s.SaveNoEncryptFile(WideText(Native(rel))), 1);
  }
  std::string Read(const std::string& rel) {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Prompts are kept in the order asked and are not cleared between runs, so counts add up within
  // one test.
  std::vector<ZkPrompt> Asked(ZkPromptKind kind) {
    std::vector<ZkPrompt> out;
    for (const ZkPrompt& p : prompts_)
      if (p.kind == kind) out.push_back(p);
    return out;
  }

  ZkAnswerer prev_;
  std::vector<ZkPrompt> prompts_;
  // Empty means the folder dialog is cancelled.
  std::wstring folder_;
  int overwrite_ = IDYES;
};

TEST_F(MniIndex, OneGroupPerFolderWrittenAsTheFixtureAndOpened) {
  Script("Work/Tools/a.qnf", 0);
  Script("Work/Tools/Sub/b.qnf", 2);
  Script("Work/Tools/Scripts/c.qnf", 1);
  Script("Work/Tools/Scripts2/d.qnf", 0);  // shares "Script" with its neighbour
  Script("Work/Tools/Sub/深/e.qnf", 0);
  WriteFile("Work/Tools/Sub/bad.qnf", "not a script");  // counts as one without variables
  WriteFile("Work/Tools/notes.txt", "x");
  folder_ = WideText(root_ + "/Work/Tools");
  CFrameParam::BulidMniMenu();

  const std::vector<ZkPrompt> folders = Asked(ZkPromptKind::FolderDialog);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].caption, L"选择目录制作索引图像菜单");
  EXPECT_EQ(folders[0].fields.at(L"folder"), std::wstring(STDGlobeInfo()->GetDownload().GetString()));
  // In the column order given in kHead: 4 rows, 3 columns, 100 by 100 cells, selection 0, then 1
  // for black ground, colour and tips.
  const std::string group = "|4|3|100|100|0|1|1|1\r\n";
  // Paths are relative to the chosen folder, and the nested folder 深 gets a group of its own
  // rather than joining Sub. notes.txt appears nowhere.
  const std::string fixture = "Tools,0\r\n" + std::string(kHead) +                 //
                              "***Tools|Tools" + group + "a.qnf|a||1|0\r\n\r\n" +  //
                              "***Script|Script" + group +                          //
                              "Scripts\\c.qnf|c||0|0\r\n" +                         //
                              "Scripts2\\d.qnf|d||1|0\r\n\r\n" +                    //
                              "***Sub|Sub" + group +                                //
                              "Sub\\b.qnf|b||0|0\r\n" +                             //
                              "Sub\\bad.qnf|bad||1|0\r\n\r\n" +                     //
                              "***深|深" + group + "Sub\\深\\e.qnf|e||1|0\r\n\r\n";
  EXPECT_EQ(Read("Work/Tools/索引菜单.mni"), GbkBytes(fixture));

  // The menu opens at once, modeless, under its file's name.
  const std::vector<CDlgImgMenu*> shown = Windows();
  ASSERT_EQ(shown.size(), 1u);
  CDlgImgMenu* dlg = shown[0];
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(dlg->m_aMenu.m_sMenuName, L"Tools");
  ASSERT_EQ(dlg->m_aMenu.GetSize(), 4);
  EXPECT_EQ(dlg->m_Tab.GetItemCount(), 4);
  // Group 1 is "Script". Its first button was written as "Scripts\c.qnf" and must come back as a
  // full path; separators are evened out before comparing.
  CString c = dlg->m_aMenu[1].m_aButtons[0].m_sName;
  c.Replace(L'\\', L'/');
  EXPECT_EQ(c, WideText(root_ + "/Work/Tools/Scripts/c.qnf"));
}

TEST_F(MniIndex, AnExistingIndexIsReplacedOnlyAfterYes) {
  Script("Work/Tools/a.qnf", 0);
  WriteFile("Work/Tools/索引菜单.mni", "old");
  folder_ = WideText(root_ + "/Work/Tools");
  overwrite_ = IDNO;
  CFrameParam::BulidMniMenu();
  std::vector<ZkPrompt> asked = Asked(ZkPromptKind::MessageBox);
  ASSERT_EQ(asked.size(), 1u);
  std::wstring file = WideText(root_ + "/Work/Tools").GetString();
  // The question's text is the file's path, a line break, then the question. These three checks
  // take the part from the break on, the file name, and the folder at position 0.
  EXPECT_EQ(asked[0].text.substr(asked[0].text.find(L'\n')), L"\n索引菜单文件已经存在，是否覆盖？");
  EXPECT_NE(asked[0].text.find(L"索引菜单.mni"), std::wstring::npos);
  EXPECT_EQ(asked[0].text.find(file), 0u);
  EXPECT_EQ(Read("Work/Tools/索引菜单.mni"), "old");
  EXPECT_TRUE(Windows().empty());

  overwrite_ = IDYES;
  CFrameParam::BulidMniMenu();
  // Two in total: one from the refused run and one from this run.
  EXPECT_EQ(Asked(ZkPromptKind::MessageBox).size(), 2u);
  EXPECT_NE(Read("Work/Tools/索引菜单.mni").find("a.qnf|a||1|0"), std::string::npos);
  EXPECT_EQ(Windows().size(), 1u);

  // Cancelling the folder dialog writes and opens nothing.
  for (CDlgImgMenu* dlg : Windows()) dlg->DestroyWindow();
  // The old text is put back so that an unwanted write after cancelling would show.
  WriteFile("Work/Tools/索引菜单.mni", "old");
  folder_.clear();
  CFrameParam::BulidMniMenu();
  EXPECT_EQ(Read("Work/Tools/索引菜单.mni"), "old");
  EXPECT_TRUE(Windows().empty());
}

// Directly under a drive root, the menu is named 索引图像菜单 and its top group 索引, where the deeper
// folder of the first test gave "Tools" for both. The subfolder More still names its own group.
TEST_F(MniIndex, AFolderUnderADriveRootKeepsTheDefaultNames) {
  Script("drive/Tools/a.qnf", 0);
  Script("drive/Tools/More/b.qnf", 0);
  // The name ends in .txt, so it does not count as a script although its content is one.
  Script("drive/Empty/readme.qnf.txt", 0);
  ZkSetDriveMap(L'Q', root_ + "/drive");
  folder_ = L"Q:\\Tools";
  CFrameParam::BulidMniMenu();
  // A folder without scripts still gets its (empty) index, saved and opened.
  for (CDlgImgMenu* dlg : Windows()) dlg->DestroyWindow();
  folder_ = L"Q:\\Empty";
  CFrameParam::BulidMniMenu();
  // The mapping is removed before the checks, which read the files through root_ instead of Q:.
  ZkSetDriveMap(L'Q', "");
  EXPECT_EQ(Read("drive/Tools/索引菜单.mni"), GbkBytes("索引图像菜单,0\r\n" + std::string(kHead) +
                                               "***索引|索引|4|3|100|100|0|1|1|1\r\na.qnf|a||1|0\r\n\r\n"
                                               "***More|More|4|3|100|100|0|1|1|1\r\nMore\\b.qnf|b||1|0\r\n\r\n"));
  // Without scripts the file is just the first line and the fixed text, with no group line.
  EXPECT_EQ(Read("drive/Empty/索引菜单.mni"), GbkBytes("索引图像菜单,0\r\n" + std::string(kHead)));
  // The window for Tools was closed above, so the one left belongs to Empty.
  EXPECT_EQ(Windows().size(), 1u);
}

}  // namespace store_mni_index_test

namespace store_mni_index_frame {

class MniIndexFrame : public editor_frameparam_util::FrameParamTest {};

// Goes through the frame's command instead of calling BulidMniMenu directly, so it covers the link
// from the tool to the builder.
TEST_F(MniIndexFrame, TheFramesToolBuildsTheIndex) {
  JScript s;
  JAction act;
  act.m_aCode.Add(L"int x = 1;");
  s.m_aAction.Add(act);
  ASSERT_EQ(s.SaveNoEncryptFile(CString(Native("Lib/a.qnf").c_str())), 1);
  const std::wstring folder = CString((root_ + "/Lib").c_str()).GetString();
  ZkAnswerer prev = ZkSetAnswerer([&](const ZkPrompt& p) {
    if (p.kind == ZkPromptKind::FolderDialog) return ZkAnswer{IDOK, folder};
    return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""};
  });
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(frame, nullptr);
  // SendMessage returns only after the command is handled, so the file and the window can be
  // checked straight away.
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_MNIMENU);
  ZkSetAnswerer(prev);
  std::ifstream in(root_ + "/Lib/索引菜单.mni", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_NE(bytes.str().find("a.qnf|a||1|0"), std::string::npos);
  CWnd* menu = STDGlobeInfo()->WndLookUp(L"IMGMENU", L"索引菜单");
  ASSERT_NE(menu, nullptr);
  menu->DestroyWindow();
}

}  // namespace store_mni_index_frame
