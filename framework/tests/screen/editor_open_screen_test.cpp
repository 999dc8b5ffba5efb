// The script editor's Open on a private X server: the desktop's file chooser
// typed into by xdotool opens the script in the editor.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "CCrystalTextBuffer.h"
#include "FrameScript.h"
#include "JScript.h"
#include "GridCtrl.h"
#include "TabView.h"
#include "ViewScript.h"
#include "ViewVariable.h"
#include "screen_fixture.h"
#include "screen_user.h"
#include "script_frame_test_util.h"

namespace {

using namespace zkscreen;

class EditorOpenScreen : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup)";
    ASSERT_NE(Server(), nullptr);
    ASSERT_TRUE(ZkOnScreen());
    PreludeTree::SetUp();
    UsePrivateUserFolders();
  }
  void TearDown() override {
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    PumpFor(50);
    PreludeTree::TearDown();
  }
  CFrameScript* frame = nullptr;
};

// The lines of the editor's text view (8-bit text of the code page), CR apart.
std::wstring ViewText(CViewScript* view) {
  CCrystalTextBuffer* buf = view ? view->LocateTextBuffer() : nullptr;
  std::wstring out;
  for (int i = 0; buf && i < buf->GetLineCount(); ++i) {
    if (i) out += L"\r";
    out += (LPCTSTR)CString(std::string(buf->GetLineChars(i), buf->GetLineLength(i)).c_str());
  }
  return out;
}

// A script of one action of code, the current one.
JScript OneAction(const wchar_t* name, std::initializer_list<const wchar_t*> code) {
  JScript script;
  JAction act;
  act.m_sName = name;
  act.m_nKind = 0;
  for (const wchar_t* line : code) act.m_aCode.Add(line);
  script.m_aAction.Add(act);
  script.m_nCurAct = 0;
  return script;
}

TEST_F(EditorOpenScreen, APathTypedIntoTheOpenChooserOpensTheScriptInTheEditor) {
  JScript script = OneAction(L"开门", {L"int typed = 42;", L"// 中文 note"});
  const std::string typed = "My scripts/门 door.qnf";
  const std::string path = Native(typed);
  ASSERT_EQ(1, script.SaveFile(CString(ZkFromUtf8(path).c_str()), 0));

  CFrameScript::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  // the editor opens in the scripts' folder, as it does when the parameter
  // window starts it, and the path is typed from there: typed from the root,
  // it has the chooser's completion list and watch the machine's /tmp, which
  // a busy machine keeps changing, and the chooser falls minutes behind the keys
  frame->m_sInitDir = CString(ZkFromUtf8(root_).c_str());
  frame->ShowWindow(SW_SHOW);
  PumpFor(100);
  EXPECT_EQ(ViewText(frame->GetViewScript()).find(L"int typed"), std::wstring::npos);
  // the editor's own Open, as the menu gives it; the chooser takes the typed path
  std::string typing = "the chooser did not show";
  User user("打开", [&](const std::string& xid) { typing = TypePath(xid, typed); });
  ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameScript::ID_SCRIPT_OPEN));
  user.Done();
  PumpFor(100);
  EXPECT_EQ(ViewText(frame->GetViewScript()), L"int typed = 42;\r// 中文 note") << typing;
  CString title;
  frame->GetWindowText(title);
  EXPECT_NE(std::wstring((LPCTSTR)title).find(L"门 door"), std::wstring::npos) << ZkToUtf8((LPCTSTR)title);
}

// Text another program puts on the clipboard (xclip, offered as UTF8_STRING
// and text/plain) and pasted with Ctrl+V shows as lines on screen whatever
// its line ends: LF (as every Linux program writes), CR LF or CR. Each of
// the three lines has its ink on a row of its own, and nothing lies below.
TEST_F(EditorOpenScreen, TextPastedFromAnotherProgramShowsAsLinesWhateverItsLineEnds) {
  JScript script = OneAction(L"paste", {L""});
  CFrameScript::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  frame->SetEditScript(script, CString());
  frame->ShowWindow(SW_SHOW);
  PumpFor(300);
  CViewScript* view = frame->GetViewScript();
  ASSERT_NE(view, nullptr);
  const struct {
    const char* name;
    const char* text;
  } cases[] = {{"lf", "WWW\nMMM\nHHH\n"}, {"crlf", "WWW\r\nMMM\r\nHHH\r\n"}, {"cr", "WWW\rMMM\rHHH\r"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CStringArray empty;
    empty.Add(L"");
    view->SetScript(empty);
    const std::string file = Native(std::string("clip-") + c.name + ".txt");
    {
      FILE* f = fopen(file.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fputs(c.text, f);
      fclose(f);
    }
    RunPumping("xclip -selection clipboard -i '" + file + "' >/dev/null 2>&1");
    CRect client;
    view->GetClientRect(&client);
    view->ClientToScreen(&client);
    const CPoint first = view->TextToClient(CPoint(0, 0));
    RunPumping("xdotool mousemove " + std::to_string(client.left + first.x + 2) + " " +
               std::to_string(client.top + first.y + 2) + " click 1");
    PumpFor(100);
    RunPumping("xdotool key ctrl+v");
    EXPECT_TRUE(PumpUntil([&] { return ViewText(view) == L"WWW\rMMM\rHHH\r"; }, 10000))
        << ZkToUtf8(ViewText(view));
    PumpFor(200);
    // The server's pixels: ink in the band of each of the three lines, none in the band below them.
    const int lineHeight = view->GetLineHeight();
    cairo_surface_t* shot = Server()->Screenshot();
    ASSERT_NE(shot, nullptr);
    auto inkIn = [&](int line) {
      const int top = client.top + first.y + line * lineHeight;
      for (int y = top + 1; y < top + lineHeight - 1; ++y)
        for (int x = client.left + first.x; x < client.left + first.x + 6 * lineHeight; ++x)
          if (ZkXServer::DarkNear(shot, x, y, 0)) return true;
      return false;
    };
    EXPECT_TRUE(inkIn(0));
    EXPECT_TRUE(inkIn(1)) << "the second line is not shown";
    EXPECT_TRUE(inkIn(2)) << "the third line is not shown";
    EXPECT_FALSE(inkIn(4));
    cairo_surface_destroy(shot);
  }
}

// The editor's parameter grid as a user meets it on the desktop: a name
// typed into the new row's placeholder (its editor opened by a click) is the
// name; rows chosen and copied with Ctrl+C are what another program pastes,
// without trailing separators; the keyboard then still runs the editor's keys.
TEST_F(EditorOpenScreen, TheParameterGridTakesANameAndCopiesRowsToTheDesktop) {
  JScript script = OneAction(L"绘制", {});
  JVariable w;
  w.m_sName = L"W";
  w.m_sCaption = L"宽度";
  script.m_aVariable.Add(w);
  CFrameScript::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  frame->SetEditScript(script, CString());
  frame->ShowWindow(SW_SHOW);
  ASSERT_NE(frame->m_pViewVariable, nullptr);
  if (!frame->m_barQuick.IsVisible()) frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_VIEWVAR);
  frame->m_pTabQuick->SetCurView(0);
  CGridCtrl* grid = frame->m_pViewVariable->GetGrid();
  ASSERT_NE(grid, nullptr);
  PumpFor(300);
  ASSERT_TRUE(grid->IsWindowVisible());
  auto click = [&](int row, int col, const char* keys = "") {
    CRect cell;
    grid->GetCellRect(row, col, &cell);
    grid->ClientToScreen(&cell);
    RunPumping(std::string("xdotool mousemove ") + std::to_string(cell.CenterPoint().x) + " " +
               std::to_string(cell.CenterPoint().y) + (*keys ? std::string(" keydown ") + keys : "") + " click 1" +
               (*keys ? std::string(" keyup ") + keys : ""));
    PumpFor(150);
  };
  ASSERT_EQ(grid->GetItemText(2, 0), CString(L"<新增>"));
  click(1, 1);
  click(2, 0);
  click(2, 0);  // the placeholder's editor
  RunPumping("xdotool type --delay 30 'H'");
  RunPumping("xdotool key Tab");
  RunPumping("xdotool type --delay 30 'Hi'");
  RunPumping("xdotool key Return");
  EXPECT_TRUE(PumpUntil([&] { return grid->GetItemText(2, 0) == L"H"; })) << CStringA(grid->GetItemText(2, 0)).GetString();
  // two rows' names and captions chosen and copied
  click(1, 0);
  click(2, 1, "shift");
  RunPumping("xdotool key ctrl+c");
  std::string pasted;
  EXPECT_TRUE(PumpUntil([&] {
    pasted = RunPumping("xclip -o -selection clipboard");
    return pasted == "W\t\xE5\xAE\xBD\xE5\xBA\xA6\t\nH\tHi\t";  // "W\t宽度\t\nH\tHi\t"
  })) << pasted;
  // the editor's own keys still come: Ctrl+S asks where to save the new script
  std::string asked;
  User user("另存为", [&](const std::string& xid) {
    asked = xid;
    Server()->Run("xdotool key --window " + xid + " Escape");
  });
  RunPumping("xdotool key ctrl+s");
  user.Done();
  EXPECT_FALSE(asked.empty()) << "Ctrl+S asked nothing after the grid's clicks";
}

}  // namespace
