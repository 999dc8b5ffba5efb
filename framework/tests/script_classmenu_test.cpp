// Class menu entries: script and picture-menu files become buttons of the
// class tool bar's menu file, grouped by folder, and the CAD module is asked
// to rebuild the bar.
#include <gtest/gtest.h>

#include <afx.h>
#include <zkwin.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "JButtonParam.h"
#include "JScript.h"
#include "STDGlobeInfo.h"
#include "script_frame_test_util.h"

namespace script_classmenu_test {

const wchar_t* const kReflash = L"ZKSTD_PLATFORM_REFLASH_ZARNMENU";

// What the CAD module's rebuild was handed.
std::vector<std::vector<CString>> g_reflashCalls;
// Takes its arguments from the STDGlobeInfo parameter slots and copies all six, so a test can
// check them after the call has returned.
void Reflash() {
  std::vector<CString> params;
  for (int i = 0; i < 6; i++) params.push_back(STDGlobeInfo()->GetParameter(i));
  g_reflashCalls.push_back(params);
  // Leaves a result that is not empty, so that the tests' later check for an empty result shows it
  // was cleared after the rebuild.
  STDGlobeInfo()->SetResult(L"rebuilt");
}

// Each test works in a staged folder tree with an empty call record. Paths are written here in
// UTF-8, while the menu file's own bytes are GBK, so the two spell the same Chinese name
// differently.
class ClassMenu : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    g_reflashCalls.clear();
    ASSERT_EQ(1, STDGlobeInfo()->AddFunction(kReflash, Reflash, 0));
    // Names both modules the menu files refer to, tools.arx and Quennit.arx, so that their bars
    // count towards the index handed to the rebuild.
    Put("Acad.rx", "Pravik.arx,Quennit.arx,tools.arx=1,Zarnek\r\n");
  }
  void TearDown() override {
    STDGlobeInfo()->DelFunction(kReflash, 0);
    StagedTree::TearDown();
  }
  static CString W(const std::string& utf8) { return CString(ZkFromUtf8(utf8).c_str()); }
  // Without the base fixture's shell calls: forking this large test program
  // costs more than the work under test.
  std::string At(const std::string& rel) const { return root_ + "/" + rel; }
  CString Path(const std::string& rel) const { return W(At(rel)); }
  // Writes the bytes as given, so GBK text and CR LF ends reach the disk unchanged. A file already
  // there is replaced, not added to.
  void Put(const std::string& rel, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(At(rel)).parent_path());
    std::ofstream out(At(rel), std::ios::binary);
    out << bytes;
  }
  std::string MenuFile() const { return At("Support/Menu/Quennit\xe8\x8f\x9c\xe5\x8d\x95.mns"); }
  // A file that cannot be opened reads as empty text, so a menu file that was not written shows up
  // as a failed comparison.
  std::string Read(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The number of variables decides the button's command: a script with none is run (QN_RUN), one
  // with variables is opened (QN_OPEN).
  void SaveScript(const std::string& rel, int variables) {
    JScript script;
    for (int i = 0; i < variables; i++) {
      JVariable v;
      v.m_sName.Format(L"L%d", i);
      script.m_aVariable.Add(v);
    }
    std::filesystem::create_directories(std::filesystem::path(At(rel)).parent_path());
    // A failed ASSERT leaves only this helper; the calling test goes on without the script.
    ASSERT_EQ(1, script.SaveFile(Path(rel), 0));
  }
  // The buttons of the class bar as "group|name|command", in file order.
  std::vector<std::string> Buttons() {
    CJToolBarParam set;
    set.LoadToolbarFile(W(MenuFile()));
    std::vector<std::string> out;
    for (INT_PTR g = 0; g < set.GetSize(); g++) {
      // Groups of other bars are passed over; several groups may share the class bar's name, and
      // each adds its buttons.
      if (set[g].m_sBarName != L"\u81ea\u5b9a\u4e49") continue;
      for (INT_PTR b = 0; b < set[g].GetSize(); b++) {
        const CString line = set[g].m_sGroupName + L"|" + set[g][b].m_sName + L"|" + set[g][b].m_sCommand;
        out.push_back(ZkToUtf8(std::wstring(line)));
      }
    }
    return out;
  }
  // Splits at LF only, so a CR would stay in its line. Empty text gives no lines, and a final LF
  // adds no empty one.
  static std::vector<std::string> Lines(const std::wstring& text) {
    std::vector<std::string> out;
    std::wstringstream ss(text);
    std::wstring line;
    while (std::getline(ss, line)) out.push_back(ZkToUtf8(line));
    return out;
  }
};

// A mixed list over a menu file that has other bars and the group already:
// the file written matches a hand-made GBK file byte for byte.
TEST_F(ClassMenu, MixedListWritesTheHandMadeFile) {
  // The group Stai starts with two buttons: Plain, whose old path is to be replaced, and Other,
  // which must come through untouched.
  Put("Support/Menu/Quennit\xe8\x8f\x9c\xe5\x8d\x95.mns",
            "***Draw|Main|tools.arx|Drawing tools|draw.bmp|Ctrl+D\r\n"
            "Line|LINE|Draw a line|line.bmp||\r\n"
            "\r\n"
            "***Stai|\xd7\xd4\xb6\xa8\xd2\xe5|Quennit.arx|\xd7\xd4\xb6\xa8\xd2\xe5 - Stai|QN_MAIN.bmp|0\r\n"
            "Plain|QN_RUN \"old/Plain.qnf\" \" \"|Plain|QN_SCRIPT.bmp|QN_SCRIPT.bmp|\r\n"
            "Other|QN_RUN \"Stairs/Other.qnf\" \" \"|Other|QN_SCRIPT.bmp|QN_SCRIPT.bmp|\r\n"
            "\r\n");
  // Another menu file listed before it: its bar comes first.
  Put("Support/Menu/a.mns", "***A|Alpha\r\nOne|ONE\r\n");
  // Six characters long, so the button's name is cut to the first five while its command keeps the
  // whole file name. Its two variables call for QN_OPEN.
  SaveScript("Stairs/\xe6\xa5\xbc\xe6\xa2\xaf\xe6\x89\xb6\xe6\x89\x8b\xe8\xae\xbe\xe8\xae\xa1.qnf", 2);
  SaveScript("Stairs/Plain.qnf", 0);
  Put("notes.txt", "x");
  CStringArray list;
  list.Add(Path("Stairs/\xe6\xa5\xbc\xe6\xa2\xaf\xe6\x89\xb6\xe6\x89\x8b\xe8\xae\xbe\xe8\xae\xa1.qnf"));
  list.Add(Path("Stairs/Plain.qnf"));
  list.Add(Path("notes.txt"));
  // This test writes no such file. Its folder name of six characters is cut to four for a new
  // group, just as Stairs becomes Stai.
  list.Add(Path("\xe8\x8f\x9c\xe5\x8d\x95\xe7\x9b\xae\xe5\xbd\x95\xe9\x9b\x86\xe5\x90\x88/"
                "\xe5\x9b\xbe\xe5\xba\x93\xe8\x8f\x9c\xe5\x8d\x95.mni"));
  // A command puts its path between quotes and a menu line parts its fields with bars, so a path
  // holding either character could not be read back.
  list.Add(Path("Stairs/say \"x\".qnf"));
  list.Add(Path("Stairs/a|b.mni"));
  // Has to exist before the call, since it records the message box that the call brings up.
  ZkScriptedAnswers answers;
  JScript::AddQnfMni2ZarnekClassMenu(list);

  // Plain keeps its place and gets the new path, Other stays, and the new script's button goes to
  // the end of the same group. The new group follows, and an empty line closes each group.
  const std::string expected =
      "***Draw|Main|tools.arx|Drawing tools|draw.bmp|Ctrl+D\r\n"
      "Line|LINE|Draw a line|line.bmp||\r\n"
      "\r\n"
      "***Stai|\xd7\xd4\xb6\xa8\xd2\xe5|Quennit.arx|\xd7\xd4\xb6\xa8\xd2\xe5 - Stai|QN_MAIN.bmp|0\r\n"
      "Plain|QN_RUN \"Stairs/Plain.qnf\" \" \"|Plain|QN_SCRIPT.bmp|QN_SCRIPT.bmp|\r\n"
      "Other|QN_RUN \"Stairs/Other.qnf\" \" \"|Other|QN_SCRIPT.bmp|QN_SCRIPT.bmp|\r\n"
      "\xc2\xa5\xcc\xdd\xb7\xf6\xca\xd6\xc9\xe8|QN_OPEN \"Stairs/\xc2\xa5\xcc\xdd\xb7\xf6\xca\xd6\xc9\xe8\xbc\xc6.qnf\" "
      "\" \"|\xc2\xa5\xcc\xdd\xb7\xf6\xca\xd6\xc9\xe8|QN_SCRIPT.bmp|QN_SCRIPT.bmp|\r\n"
      "\r\n"
      "***\xb2\xcb\xb5\xa5\xc4\xbf\xc2\xbc|\xd7\xd4\xb6\xa8\xd2\xe5|Quennit.arx|\xd7\xd4\xb6\xa8\xd2\xe5 - "
      "\xb2\xcb\xb5\xa5\xc4\xbf\xc2\xbc|QN_MAIN.bmp|0\r\n"
      "\xcd\xbc\xbf\xe2\xb2\xcb\xb5\xa5|QN_MENU \"\xb2\xcb\xb5\xa5\xc4\xbf\xc2\xbc\xbc\xaf\xba\xcf/"
      "\xcd\xbc\xbf\xe2\xb2\xcb\xb5\xa5.mni\" \" \"|\xcd\xbc\xbf\xe2\xb2\xcb\xb5\xa5|PX_MAIN.bmp|PX_MAIN.bmp|\r\n"
      "\r\n";
  EXPECT_EQ(expected, Read(MenuFile()));

  // Our own reader gives the buttons' members back.
  CJToolBarParam set;
  set.LoadToolbarFile(W(MenuFile()));
  // Three groups but two bars: Draw belongs to Main, the other two to the class bar.
  ASSERT_EQ(3, set.GetSize());
  const JButtonArray& menus = set[2];
  EXPECT_EQ(CString(L"\u83dc\u5355\u76ee\u5f55"), menus.m_sGroupName);
  EXPECT_EQ(CString(L"\u81ea\u5b9a\u4e49"), menus.m_sBarName);
  EXPECT_EQ(CString(L"Quennit.arx"), menus.m_sModule);
  EXPECT_EQ(CString(L"\u81ea\u5b9a\u4e49 - \u83dc\u5355\u76ee\u5f55"), menus.m_sTip);
  EXPECT_EQ(CString(L"QN_MAIN.bmp"), menus.m_sBitmap);
  EXPECT_EQ(CString(L"0"), menus.m_sShortcut);
  ASSERT_EQ(1, menus.GetSize());
  EXPECT_EQ(CString(L"\u56fe\u5e93\u83dc\u5355"), menus[0].m_sName);
  EXPECT_EQ(CString(L"\u56fe\u5e93\u83dc\u5355"), menus[0].m_sTip);
  EXPECT_EQ(CString(L"PX_MAIN.bmp"), menus[0].m_sOption);
  EXPECT_EQ(CString(L"PX_MAIN.bmp"), menus[0].m_sBitmap);
  EXPECT_EQ(CString(), menus[0].m_sShortcut);
  ASSERT_EQ(3, set[1].GetSize());
  // The third button is the one just added, behind Plain and Other.
  EXPECT_EQ(CString(L"QN_SCRIPT.bmp"), set[1][2].m_sOption);

  // One message lists the unknown kind and the two refused paths, in order.
  const std::vector<ZkPrompt> shown = answers.shown();
  ASSERT_EQ(1u, shown.size());
  // The low four bits of a message box's type hold its set of buttons; the mask drops the icon and
  // other flags.
  EXPECT_EQ(static_cast<UINT>(MB_OK), shown[0].type & 0xF);
  const std::vector<std::string> lines = Lines(shown[0].text);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("\xe6\x9c\xaa\xe7\x9f\xa5\xe6\x96\x87\xe4\xbb\xb6\xe7\xb1\xbb\xe5\x9e\x8b\xef\xbc\x9atxt, " +
                At("notes.txt"),
            lines[0]);
  EXPECT_NE(std::string::npos, lines[1].find(At("Stairs/say \"x\".qnf")));
  EXPECT_NE(std::string::npos, lines[2].find(At("Stairs/a|b.mni")));

  // The rebuild gets the class bar's index among all bars of the menu folder
  // (Alpha, Main, then the class bar) and five empty texts.
  ASSERT_EQ(1u, g_reflashCalls.size());
  // Alpha's group in a.mns names no module and still counts, which makes Main 1 and the class bar
  // 2.
  EXPECT_EQ(CString(L"2"), g_reflashCalls[0][0]);
  for (int i = 1; i < 6; i++) EXPECT_EQ(CString(), g_reflashCalls[0][i]) << i;
  // Reflash left "rebuilt" here, so an empty result means the caller cleared it afterwards.
  EXPECT_EQ(CString(), STDGlobeInfo()->GetResult(0));
}

// The index handed to the rebuild counts only the bars of loaded modules.
TEST_F(ClassMenu, ReflashIndexFollowsThePluginList) {
  struct Case {
    const char* arx;
    const wchar_t* index;
  } const cases[] = {
      {"Pravik.arx,Quennit.arx,tools.arx=1,Zarnek\r\n", L"1"},
      {"Pravik.arx,Quennit.arx=1,Zarnek\r\n", L"0"},
      {"Pravik.arx=1,Zarnek\r\n", L"-1"},
  };
  // With tools.arx listed, Main is 0 and the class bar 1; without it Main drops out and the class
  // bar is 0. With Quennit.arx unlisted too, the class bar itself does not count and the index is
  // -1, yet the rebuild is still asked for.
  for (const Case& c : cases) {
    Put("Acad.rx", c.arx);
    // Written anew each round, because the call before has added the class bar's group to it.
    Put("Support/Menu/Quennit\xe8\x8f\x9c\xe5\x8d\x95.mns", "***Draw|Main|tools.arx|t|d.bmp|\r\nLine|LINE\r\n");
    g_reflashCalls.clear();
    ZkScriptedAnswers answers;
    JScript::AddQnfMni2ZarnekClassMenu(Path("Stairs/pic.mni"));
    ASSERT_EQ(1u, g_reflashCalls.size()) << c.arx;
    EXPECT_EQ(CString(c.index), g_reflashCalls[0][0]) << c.arx;
    EXPECT_TRUE(answers.shown().empty());
  }
}

// The Part's cases and the refused paths, each from a missing menu file.
TEST_F(ClassMenu, ButtonsGroupsAndReports) {
  struct Case {
    const char* name;
    std::vector<std::string> files;   // under the root unless absolute
    const char* garbage;              // a file written with bytes no reader takes
    std::vector<std::string> buttons; // group|name|command; empty: nothing saved
    // Lines in the last box shown; 0 leaves the text unchecked, as for the unreadable script,
    // which does bring up a box.
    size_t messageLines;
    size_t boxes;
  };
  // The group for a file with no folder to name it and no group before it. Its five characters
  // stay whole, unlike a folder's name, which is cut to four.
  const std::string user = "\xe7\x94\xa8\xe6\x88\xb7\xe8\x87\xaa\xe5\xae\x9a\xe4\xb9\x89";  // 用户自定义
  // ABCDEfirst and ABCDEsecond both shorten to ABCDE, so the later file takes over the one button.
  // The expected "../../zk_none" holds only while the staged root lies two folders below "/".
  const std::vector<Case> cases = {
      {"same first five characters replace",
       {"Stairs/ABCDEfirst.mni", "Stairs/ABCDEsecond.mni"},
       nullptr,
       {"Stai|ABCDE|QN_MENU \"Stairs/ABCDEsecond.mni\" \" \""},
       0,
       0},
      {"only a text file", {"notes.txt"}, nullptr, {}, 1, 1},
      {"upper-case extensions",
       {"Stairs/UP.QNF", "Stairs/PIC.MNI"},
       nullptr,
       {"Stai|UP|QN_RUN \"Stairs/UP.QNF\" \" \"", "Stai|PIC|QN_MENU \"Stairs/PIC.MNI\" \" \""},
       0,
       0},
      {"a root-level file takes the group before it",
       {"Stairs/a.mni", "C:\\top.mni"},
       nullptr,
       {"Stai|a|QN_MENU \"Stairs/a.mni\" \" \"", "Stai|top|QN_MENU \"C:\\top.mni\" \" \""},
       0,
       0},
      {"a root-level file first", {"C:\\top.mni"}, nullptr, {user + "|top|QN_MENU \"C:\\top.mni\" \" \""}, 0, 0},
      {"one folder level keeps the group", {"Stairs/a.mni", "/zk_none/b.mni"}, nullptr,
       {"Stai|a|QN_MENU \"Stairs/a.mni\" \" \"", "Stai|b|QN_MENU \"../../zk_none/b.mni\" \" \""}, 0, 0},
      {"quotes, bars and control characters are refused",
       {"Stairs/q\"x.mni", "Stairs/p|x.qnf", "Stairs/t\tx.mni"},
       nullptr,
       {},
       3,
       1},
      {"an unreadable script still gets a run button",
       {"Stairs/bad.qnf"},
       "Stairs/bad.qnf",
       {"Stai|bad|QN_RUN \"Stairs/bad.qnf\" \" \""},
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a menu file, so buttons of the case before cannot show up in this
    // one. The first round may have nothing to remove, hence the unchecked result.
    std::remove(MenuFile().c_str());
    if (c.garbage) Put(c.garbage, "not a script at all");
    CStringArray list;
    // A first letter C marks a drive path, so a case's relative file must not begin with a capital
    // C.
    for (const std::string& f : c.files) list.Add(f[0] == '/' || f[0] == 'C' ? W(f) : Path(f));
    g_reflashCalls.clear();
    // A marker to tell the two outcomes apart: it survives when nothing is saved and is cleared
    // when the bar is rebuilt.
    STDGlobeInfo()->SetResult(L"earlier");
    ZkScriptedAnswers answers;
    JScript::AddQnfMni2ZarnekClassMenu(list);
    const std::vector<ZkPrompt> shown = answers.shown();
    ASSERT_EQ(c.boxes, shown.size());
    if (c.messageLines) {
      EXPECT_EQ(c.messageLines, Lines(shown.back().text).size());
    }
    // When every file is refused, the call must leave no trace but its message: no menu file, no
    // rebuild and the earlier result still in place.
    if (c.buttons.empty()) {
      EXPECT_FALSE(std::ifstream(MenuFile()).good());
      EXPECT_TRUE(g_reflashCalls.empty());
      EXPECT_EQ(CString(L"earlier"), STDGlobeInfo()->GetResult(0));
    } else {
      EXPECT_EQ(c.buttons, Buttons());
      EXPECT_EQ(1u, g_reflashCalls.size());
      EXPECT_EQ(CString(), STDGlobeInfo()->GetResult(0));
    }
  }
}

}  // namespace script_classmenu_test
