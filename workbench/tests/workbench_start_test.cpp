// The workbench's start: the command line decided through InitInstance on a
// private install tree and registry store, with a fake CAD program that is
// running (or none), the "OpenExe" switch, the release module folders, the
// "/dde" folder texts and files, and "/pt" runs with extra source lines.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DlgImgMenu.h"
#include "FrameScript.h"
#include "ViewScript.h"
#include "WorkbenchApp.h"
#include "editor_frameparam_util.h"

namespace workbench_start_test {

using editor_frameparam_util::FrameParamTest;

// The key sits under the local machine root. The fixture writes and deletes it in the 32-bit view,
// and one test also writes the 64-bit view to show that a value there has no effect.
const wchar_t kSuiteKey[] = L"Software\\Zarnek\\ZarnekCAD";

// Each test drives one CWorkbenchApp through Start and then asks MainClass and MainFile what came
// up. The install tree, the registry value and the fake CAD program must be arranged before Start,
// because InitInstance takes its decision during that call.
class WorkbenchStart : public FrameParamTest {
 protected:
  // The base set-up comes first because the install tree written here lies in the private root it
  // provides. The shared "Sys" folder is made for every test but "Sys17x64" is not, so by default
  // no release folder exists.
  void SetUp() override {
    FrameParamTest::SetUp();
    WriteFile("Acad.rx", "Pravik.arx=2,Core\r\nZarnekCAD=100,Zarnek\r\n");
    Native("Sys/x");
    savedModule_ = STDGlobeInfo()->m_sModulePath;
    // The module path is process-wide state, so the old value is kept for TearDown. It ends in a
    // separator and names "Sys17x64" even while that folder is absent; relative script names
    // resolve against it.
    STDGlobeInfo()->m_sModulePath = W("Sys17x64") + L"/";
  }
  // The program closes first, while its module path and private tree are still in place. The
  // command line and module path are put back next, so nothing of this test leaks into the
  // following one.
  void TearDown() override {
    CloseApp();
    ZkSetCommandLine(L"");
    STDGlobeInfo()->m_sModulePath = savedModule_;
    FrameParamTest::TearDown();
  }
  // Can be called repeatedly: with no program it does nothing. The window is destroyed and the
  // messages this leaves are pumped while the application object still exists; releasing the
  // object first would let them arrive without it.
  void CloseApp() {
    if (!app) return;
    if (CWnd* main = app->m_pMainWnd) {
      if (main->GetSafeHwnd()) main->DestroyWindow();
    }
    ZkPumpMessages();
    app.reset();
  }
  // The program started with these arguments; InitInstance's answer.
  BOOL Start(const std::wstring& arguments) {
    // MFC expects one application object at a time, so the previous program is gone before the
    // next is constructed. This also lets a test call Start several times in a row.
    CloseApp();
    app = std::make_unique<CWorkbenchApp>();
    // The arguments are supplied twice: the process command line has the program's path in front,
    // as the "/dde" text is cut from the whole line, while MFC's m_lpCmdLine holds the arguments
    // alone.
    ZkSetCommandLine(L"/opt/zk/Sys/Ostrevin.exe " + arguments);
    app->m_strCmdLine = arguments.c_str();
    // The pointer leads into m_strCmdLine's own buffer, so it stays good only while that string
    // lives and isn't changed. Keeping the string in the application object gives both the same
    // lifetime.
    app->m_lpCmdLine = app->m_strCmdLine.GetBuffer();
    return app->InitInstance();
  }
  void ReleaseFolder() { Native("Sys17x64/x"); }
  // A null value creates the key but writes nothing in it; it does not remove a value written
  // earlier. To get back to "no value", delete the key first, as the decision table does.
  void OpenExe(const wchar_t* value) {
    HKEY k = nullptr;
    // A failed ASSERT here leaves this helper only, and the calling test carries on with the
    // registry as it was.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSuiteKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &k, nullptr));
    if (value)
      RegSetValueExW(k, L"OpenExe", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                     static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }
  CString Drawing(const std::string& rel) { return Save(Lines(), rel); }
  // Writes a script whose current action has kind 1 where a drawing action has kind 0. That
  // difference is what makes IsNeedCadScript answer no, so such a script stays here even with a
  // release folder present.
  CString Report(const std::string& rel) {
    JScript s;
    s.m_aAction.Add(Act(L"计算书", 1, {L"int n = 1;"}));
    s.m_nCurAct = 0;
    return Save(s, rel);
  }
  // Names the main window by class so that a table can compare plain text. "none" covers both no
  // program and a program without a window, and "other" makes an unexpected window fail the
  // comparison instead of passing unnoticed.
  std::string MainClass() {
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    if (!main) return "none";
    if (DYNAMIC_DOWNCAST(CFrameScript, main)) return "CFrameScript";
    if (DYNAMIC_DOWNCAST(CFrameParam, main)) return "CFrameParam";
    if (dynamic_cast<CDlgImgMenu*>(main)) return "CDlgImgMenu";
    return "other";
  }
  // The file the main window holds.
  CString MainFile() {
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    if (auto* editor = DYNAMIC_DOWNCAST(CFrameScript, main)) return editor->m_sFilePath;
    // The parameter frame keeps its path in its dialog. A frame without a dialog yields "?", which
    // can't be mistaken for the empty path of a frame opened without a file.
    if (auto* param = DYNAMIC_DOWNCAST(CFrameParam, main)) return param->GetDialog() ? param->GetDialog()->m_sFilePath : L"?";
    if (auto* menu = dynamic_cast<CDlgImgMenu*>(main)) return menu->m_sFilePath;
    return CString();
  }
  // Adds the outer quotes and escapes nothing, so it suits paths that hold no quote themselves.
  // The test with a quote in the name builds its arguments with ZkJoinCommandLine instead.
  static std::wstring Quoted(const CString& path) { return L"\"" + std::wstring(path.GetString()) + L"\""; }
  std::unique_ptr<CWorkbenchApp> app;
  CString savedModule_;
};

// --- the settings --------------------------------------------------------------------------------

TEST_F(WorkbenchStart, OpenExeIsOnlyOffForATextNotLeadingWithOne) {
  EXPECT_TRUE(CWorkbenchApp::IsOpenExeMode());  // no key
  OpenExe(nullptr);
  EXPECT_TRUE(CWorkbenchApp::IsOpenExeMode());  // no value
  const struct {
    // The answers fit a leading number that must equal 1, with blanks before it skipped: "1x" and
    // " 1" give 1 and are on, "10" gives 10 and is off, "abc" gives no 1 and is off. The empty
    // text is on as a case of its own.
    const wchar_t* value;
    bool opensHere;
  } cases[] = {{L"", true},   {L"1", true},   {L"0", false}, {L"-1", false}, {L"2", false},
               {L"1x", true}, {L" 1", true},  {L"abc", false}, {L"10", false}};
  for (const auto& c : cases) {
    OpenExe(c.value);
    EXPECT_EQ(c.opensHere, CWorkbenchApp::IsOpenExeMode() != FALSE) << ZkToUtf8(c.value);
  }
  // The switch the set-up writes is read in its view only.
  HKEY k = nullptr;
  // The loop left "10" in the 32-bit view, which means off. Writing "1" to the 64-bit view must
  // not change that; if the two views were mixed up, the last check would turn true.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSuiteKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                                           nullptr, &k, nullptr));
  RegSetValueExW(k, L"OpenExe", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 2 * sizeof(wchar_t));
  RegCloseKey(k);
  EXPECT_FALSE(CWorkbenchApp::IsOpenExeMode());
}

TEST_F(WorkbenchStart, OnlyADrawingScriptWithAReleaseFolderGoesToTheCadProgram) {
  const CString drawing = Drawing("s/draw.qnf"), report = Report("s/report.qnf");
  WriteFile("s/broken.qnf", "not a script");
  const CString broken = W("s/broken.qnf"), missing = W("s/missing.qnf");
  EXPECT_FALSE(CWorkbenchApp::IsNeedCadScript(drawing));  // only the shared "Sys"
  Native("system32/x");  // begins with "sys": a release folder by name
  EXPECT_TRUE(CWorkbenchApp::IsNeedCadScript(drawing));
  // Removed again so that "SYS18" alone accounts for the answers below. Its capitals also show
  // that the folder name is matched without regard to case.
  std::filesystem::remove_all(Native("system32"));
  Native("SYS18/x");
  CZkUiScript ui;
  const struct {
    CString path;
    // A script stays here only if it can be read and turns out not to be a drawing. The missing
    // and the broken file give no such proof and count as drawings.
    bool cad;
  } cases[] = {{drawing, true}, {report, false}, {missing, true}, {broken, true}};
  for (const auto& c : cases) EXPECT_EQ(c.cad, CWorkbenchApp::IsNeedCadScript(c.path) != FALSE) << ZkToUtf8(c.path.GetString());
  // The streamed text is evaluated only when the check fails, and then the log has an entry, so
  // front() is never called on an empty log.
  EXPECT_TRUE(ui.m_log.empty()) << ZkToUtf8(ui.m_log.front().GetString());  // the opener tells about a bad file
}

// --- the decision table --------------------------------------------------------------------------

TEST_F(WorkbenchStart, WithoutArgumentsTheParameterFrameOpensEmpty) {
  ReleaseFolder();
  OpenExe(L"0");
  // Release folder, switch off and a running CAD program: all that a hand-over needs is there. The
  // empty frame therefore shows that a start without a file is never sent over.
  RunAcad();
  EXPECT_TRUE(Start(L""));
  EXPECT_EQ("CFrameParam", MainClass());
  EXPECT_TRUE(app->m_pMainWnd->IsWindowVisible());
  EXPECT_TRUE(app->m_pMainWnd->IsWindowEnabled());
  EXPECT_EQ(CString(), MainFile());
  EXPECT_TRUE(acad.commands.empty());
  // The program's profile key with four recent files.
  EXPECT_EQ(CString(L"Local AppWizard-Generated Applications"), CString(app->m_pszRegistryKey));
}

TEST_F(WorkbenchStart, FilesOpenHereOrGoToTheCadProgram) {
  const CString drawing = Drawing("s/draw.qnf"), report = Report("s/report.qnf");
  const CString bare = Drawing("s/draw");
  WriteFile("m/menu.MNI", "m,0\r\n***g|t|2|2\r\nb0.qnf|tip0|0|1|\r\n");
  const CString menu = W("m/menu.MNI"), missing = W("s/missing.qnf");
  const CString noAcad = L"message \u65e0\u6cd5\u542f\u52a8AutoCAD";  // "无法启动AutoCAD"
  // The first fields set the scene: release folder, switch, CAD program, arguments. The rest is
  // expected: InitInstance's answer, the main window and its file, the commands typed to the CAD
  // program, and the messages shown to the user.
  struct Case {
    const char* what;
    bool release;
    const wchar_t* openExe;  // null: no value
    bool acadRuns;
    std::wstring arguments;
    BOOL keep;
    std::string window;
    CString file;
    std::vector<CString> sent;
    std::vector<CString> shown;
  };
  const std::wstring d = Quoted(drawing), r = Quoted(report), m = Quoted(menu), x = Quoted(missing), b = Quoted(bare);
  auto text = [](const std::wstring& s) { return CString(s.c_str()); };
  // Two rows traced: a drawing with "0" and a running CAD program gives FALSE, no window and
  // QN_OPEN with the quoted path, a quoted blank for the second prompt and a closing blank. The
  // same row without a CAD program gives TRUE, one message, and the file opens in the parameter
  // frame.
  const Case cases[] = {
      {"a menu written in capitals opens its window", true, L"1", true, m, TRUE, "CDlgImgMenu", menu, {}, {}},
      {"a file without extension opens as a script", true, L"1", true, b, TRUE, "CFrameParam", bare, {}, {}},
      {"a file without extension goes over as a script", true, L"0", true, b, FALSE, "none", L"",
       {L"QN_OPEN " + text(b) + L" \" \" "}, {}},
      {"a report script is edited here", true, L"0", true, L"/p " + r, TRUE, "CFrameScript", report, {}, {}},
      {"-p edits as /p does", true, L"0", true, L"-p " + r, TRUE, "CFrameScript", report, {}, {}},
      {"a drawing script to edit goes over", true, L"0", true, L"/p " + d, FALSE, "none", L"",
       {L"QN_MODIFY " + text(d) + L" "}, {}},
      {"-p hands over as /p does", true, L"0", true, L"-p " + d, FALSE, "none", L"", {L"QN_MODIFY " + text(d) + L" "}, {}},
      {"a missing script counts as a drawing", true, L"0", true, x, FALSE, "none", L"",
       {L"QN_OPEN " + text(x) + L" \" \" "}, {}},
      {"a missing script to edit goes over", true, L"0", true, L"/p " + x, FALSE, "none", L"",
       {L"QN_MODIFY " + text(x) + L" "}, {}},
      {"no script to edit: an empty one here", true, L"0", true, L"/p", TRUE, "CFrameScript", L"", {}, {}},
      {"a drawing script to run goes over", true, L"0", true, d, FALSE, "none", L"", {L"QN_OPEN " + text(d) + L" \" \" "}, {}},
      {"only Sys: scripts stay", false, L"0", true, d, TRUE, "CFrameParam", drawing, {}, {}},
      {"only Sys: scripts to edit stay", false, L"0", true, L"/p " + d, TRUE, "CFrameScript", drawing, {}, {}},
      {"only Sys: menus still go over", false, L"0", true, m, FALSE, "none", L"", {L"QN_MENU " + text(m) + L"  "}, {}},
      {"OpenExe 1 keeps scripts", true, L"1", true, d, TRUE, "CFrameParam", drawing, {}, {}},
      {"OpenExe empty keeps menus", true, L"", true, m, TRUE, "CDlgImgMenu", menu, {}, {}},
      {"no OpenExe keeps scripts to edit", true, nullptr, true, L"/p " + d, TRUE, "CFrameScript", drawing, {}, {}},
      {"no CAD program: the script opens here", true, L"0", false, d, TRUE, "CFrameParam", drawing, {}, {noAcad}},
      {"no CAD program: the menu opens here", true, L"0", false, m, TRUE, "CDlgImgMenu", menu, {}, {noAcad}},
      {"no CAD program: the script is edited here", true, L"0", false, L"/p " + d, TRUE, "CFrameScript", drawing, {},
       {noAcad}},
      {"/P is no switch of ours: the file opens", true, L"1", true, L"/P " + d, TRUE, "CFrameParam", drawing, {}, {}},
      {"the last switch decides", true, L"0", true, L"/dde /p " + r, TRUE, "CFrameScript", report, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous row's program is closed before its folder and registry key are taken away.
    // Start would close it too, but only after the new scene was laid.
    CloseApp();
    std::filesystem::remove_all(Native("Sys17x64"));
    if (c.release) ReleaseFolder();
    // Deleting the whole key is what makes a null openExe mean "no value"; otherwise the text of
    // the row before would still be read.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSuiteKey, KEY_WOW64_32KEY, 0);
    if (c.openExe) OpenExe(c.openExe);
    acad.commands.clear();
    // A nonzero cookie means the fake is registered, so it is registered once and kept across
    // rows. Rows that want no CAD program revoke it and clear the cookie, and the next row that
    // needs it, the "/P" one, registers it anew.
    if (c.acadRuns && !cookie) RunAcad();
    if (!c.acadRuns && cookie) {
      RevokeActiveObject(cookie, nullptr);
      CoUninitialize();
      cookie = 0;
    }
    CZkUiScript ui;
    EXPECT_EQ(c.keep, Start(c.arguments));
    EXPECT_EQ(c.window, MainClass());
    EXPECT_EQ(c.file, MainFile());
    EXPECT_EQ(c.sent, acad.commands);
    EXPECT_EQ(c.shown, ui.m_log);
    // Rows that hand the file over have no window to look at; wherever one was kept it must be
    // showing.
    if (app->m_pMainWnd) EXPECT_TRUE(app->m_pMainWnd->IsWindowVisible());
  }
}

TEST_F(WorkbenchStart, RelativeNamesAreTakenAgainstTheProgramFolder) {
  ReleaseFolder();
  OpenExe(L"1");
  const CString report = Report("Sys17x64/r.qnf");
  EXPECT_TRUE(Start(L"/p r.qnf"));
  EXPECT_EQ("CFrameScript", MainClass());
  EXPECT_EQ(report, MainFile());
  // The path climbs out of "Sys17x64" and back in, yet the window must hold the same text as the
  // report's full path. The ".." is thus resolved and not merely appended to the program folder.
  EXPECT_TRUE(Start(L"\"../Sys17x64/r.qnf\""));
  EXPECT_EQ("CFrameParam", MainClass());
  EXPECT_EQ(report, MainFile());
}

TEST_F(WorkbenchStart, APathWithADoubleQuoteIsKeptHereAndTheUserToldWhy) {
  ReleaseFolder();
  OpenExe(L"0");
  RunAcad();
  // A quote would end the quoted path and type the rest as commands. (The
  // file layer keeps Windows' rule that no name holds a quote, so the window
  // opened here cannot read it either and says so after.)
  const std::wstring script(W("s/a\"b.qnf").GetString()), menu(W("m/a\"b.mni").GetString());
  const struct {
    std::vector<std::wstring> arguments;
    std::string window;
    std::wstring path;
  } cases[] = {{{L"/p", script}, "CFrameScript", script}, {{script}, "CFrameParam", script}, {{menu}, "", menu}};
  for (const auto& c : cases) {
    CZkUiScript ui;
    // ZkJoinCommandLine escapes the inner quote so that it reaches the program as part of the
    // name. The answer is TRUE in all three cases because the file is kept here although the
    // switch says to hand it over.
    EXPECT_TRUE(Start(ZkJoinCommandLine(c.arguments)));
    if (*c.window.c_str()) EXPECT_EQ(c.window, MainClass());  // the menu window's own failure is its business
    EXPECT_TRUE(acad.commands.empty());
    // Stops the test before the first entry is read from an empty log. Only that entry is checked,
    // since the window's own failure to read the file may add more after it.
    ASSERT_FALSE(ui.m_log.empty());
    EXPECT_NE(-1, ui.m_log[0].Find(L"\u53cc\u5f15\u53f7")) << ZkToUtf8(ui.m_log[0].GetString());  // "双引号"
    EXPECT_NE(-1, ui.m_log[0].Find(c.path.c_str()));
  }
}

// --- /dde ------------------------------------------------------------------------------------------

TEST_F(WorkbenchStart, TheDdeFolderTextComesFromTheWholeCommandLine) {
  // Each row gives the whole line, the file name as argument parsing leaves it, and the text
  // expected. In the second row parsing turns the final \" into a quote and loses the backslash;
  // the expected text keeps the backslash, without which folder B would be cut back to its parent.
  const struct {
    const wchar_t* line;
    const wchar_t* fileName;
    const wchar_t* text;
  } cases[] = {
      {L"C:\\Z\\Sys\\Ostrevin.exe /dde C:\\a\\|D:\\b\\", L"C:\\a\\|D:\\b\\", L"C:\\a\\|D:\\b\\"},
      // Taken as written: the C runtime would read \" as a quote.
      {L"Ostrevin.exe /dde \"C:\\a b\\|D:\\b\\\"", L"C:\\a b\\|D:\\b\"", L"C:\\a b\\|D:\\b\\"},
      {L"Ostrevin.exe /dde    \"\"C:\\a\"\"", L"C:\\a", L"C:\\a"},
      {L"Ostrevin.exe /DDE x|y", L"x|y", L"x|y"},
      {L"Ostrevin.exe /dde", L"", L""},
      {L"Ostrevin.exe -dde C:\\a|C:\\b", L"C:\\a|C:\\b", L"C:\\a|C:\\b"},
      // The program's own path may hold the text of the switch.
      {L"/opt/dde/Ostrevin -dde /m/a", L"/m/a", L"/m/a"},
      {L"\"/opt/x /dde/Ostrevin\" -dde /m/a", L"/m/a", L"/m/a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CString(c.text), CWorkbenchApp::GetDdeFolderText(c.line, c.fileName)) << ZkToUtf8(c.line);
}

TEST_F(WorkbenchStart, DdeFilesAreMenusThenScriptsFoundAgainInFolderB) {
  for (const char* f : {"A/a.mni", "A/sub/c.mni", "A/sub/b.qnf", "A/z.qnf", "A/x.txt", "A/sub/deep/d.MNI"})
    WriteFile(f, "x");
  // B lacks "sub/c.mni" and "z.qnf", which A has, so these two must drop out when both folders are
  // given. P does hold "z.qnf", which would show up if a third folder were searched.
  for (const char* f : {"B/a.mni", "B/sub/b.qnf", "B/sub/deep/d.MNI", "B/x.txt", "P/a.mni", "P/z.qnf"}) WriteFile(f, "x");
  const std::string a = root_ + "/A/", bFolder = root_ + "/B/";
  auto files = [](const std::string& text) {
    CStringArray found;
    CWorkbenchApp::GetDdeFiles(CString(text.c_str()), found);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < found.GetSize(); i++) out.push_back(ZkToUtf8(found[i].GetString()));
    return out;
  };
  // All menus of the tree precede all scripts, and within each kind the folder's own files precede
  // those of its subfolders. "d.MNI" counts as a menu despite its capitals, and "x.txt" is left
  // out.
  const std::vector<std::string> one = {a + "a.mni", a + "sub/c.mni", a + "sub/deep/d.MNI", a + "z.qnf", a + "sub/b.qnf"};
  EXPECT_EQ(one, files(a));
  // The names are looked up from folder A but the paths returned lie in folder B. "x.txt" is in
  // both folders and still doesn't qualify.
  const std::vector<std::string> two = {bFolder + "a.mni", bFolder + "sub/deep/d.MNI", bFolder + "sub/b.qnf"};
  EXPECT_EQ(two, files(a + "|" + bFolder));
  // Folder B is its text up to the last separator: without one at its end, its parent.
  const std::vector<std::string> parent = {root_ + "/a.mni"};
  // Written just before its use: "root/B" is cut to "root/", and of A's relative names only
  // "a.mni" then exists there.
  WriteFile("a.mni", "x");
  EXPECT_EQ(parent, files(a + "|" + root_ + "/B"));
  // An absent folder B yields nothing; the list does not fall back to folder A's own files.
  EXPECT_EQ(std::vector<std::string>(), files(a + "|" + root_ + "/none/"));
  EXPECT_EQ(std::vector<std::string>(), files(""));
  EXPECT_EQ(two, files(a + "|" + bFolder + "|" + root_ + "/P/"));  // further pieces are ignored
}

TEST_F(WorkbenchStart, DdeEndsWithoutAWindowAndTouchesNothingWhenNoFileQualifies) {
  WriteFile("A/x.txt", "x");
  EXPECT_FALSE(Start(L"/dde " + std::wstring(W("A/").GetString())));
  EXPECT_EQ("none", MainClass());
  EXPECT_FALSE(Exists("Support/Menu/Quennit\xe8\x8f\x9c\xe5\x8d\x95.mns"));
}

// --- /pt ---------------------------------------------------------------------------------------------

TEST_F(WorkbenchStart, PrintToRunsTheScriptWithTheTextFilesLinesAndHandsTheRunOver) {
  // The switch keeps files here and no release folder is made, yet QN_RUN is expected below:
  // neither of the two holds back the hand-over of a "/pt" run.
  OpenExe(L"1");
  RunAcad();
  const std::string mark = Native("out/ran.txt");
  JScript s;
  // kMark is declared nowhere in the script. It comes from the text file's line, so the mark file
  // can appear only if that line was put into the run ahead of this code.
  s.m_aAction.Add(Act(L"绘制", 0, {L"FILE* f = fopen(kMark, \"w\");", L"if (f) { fputs(\"ran\", f); fclose(f); }"}));
  s.m_nCurAct = 0;
  const CString script = Save(s, "s/run.qnf");
  WriteFile("s/lines.txt", "const char* kMark = \"" + mark + "\";\r\n");
  const std::wstring sq = Quoted(script), lq = Quoted(W("s/lines.txt"));
  EXPECT_TRUE(Start(L"/pt " + sq + L" " + lq));
  EXPECT_EQ("none", MainClass());
  EXPECT_TRUE(std::filesystem::exists(mark));
  EXPECT_EQ(std::vector<CString>{L"QN_RUN " + CString(sq.c_str()) + L" \" \" "}, acad.commands);

  // Without the text file the run has no extra lines (and so no mark); it is handed over all the same.
  std::filesystem::remove(mark);
  acad.commands.clear();
  EXPECT_TRUE(Start(L"/pt " + sq + L" " + std::wstring(Quoted(W("s/none.txt")))));
  EXPECT_FALSE(std::filesystem::exists(mark));
  EXPECT_EQ(std::vector<CString>{L"QN_RUN " + CString(sq.c_str()) + L" \" \" "}, acad.commands);

  // A missing script runs empty; the run goes over as a run file.
  acad.commands.clear();
  EXPECT_TRUE(Start(L"/pt " + std::wstring(Quoted(W("s/none.qnf")))));
  EXPECT_EQ("none", MainClass());
  ASSERT_EQ(1u, acad.commands.size());
  const CString sent = acad.commands[0];
  EXPECT_EQ(0, sent.Find(L"QN_RUN \""));
  // QN_RUN, a blank and the opening quote take 8 characters, so the path starts at index 8. With
  // the closing quote at index 30, for instance, the length is 30 - 8 = 22.
  const CString runFile = sent.Mid(8, sent.Find(L'"', 8) - 8);
  EXPECT_EQ(L"QN_RUN", runFile.Right(6));
  EXPECT_TRUE(std::filesystem::exists(ZkNativePath(runFile.GetString())));
}

}  // namespace workbench_start_test

namespace workbench_start_test {

// --- the tools in the main window's menu --------------------------------------------------------

// The program ends with its main window: closing the parameter frame asks a
// script editor opened beside it about its changed script, as the editor's
// own close would; Cancel keeps the program, the editor and the change, No
// lets the program end.
TEST_F(WorkbenchStart, ClosingTheMainWindowAsksAnotherWindowAboutItsChangedScript) {
  for (int answer : {IDCANCEL, IDNO}) {
    SCOPED_TRACE(answer == IDCANCEL ? "Cancel" : "No");
    ASSERT_TRUE(Start(L""));
    CWnd* main = app->m_pMainWnd;
    ASSERT_NE(nullptr, main);
    // Both handles are taken before the close, because the frame objects may be gone afterwards. A
    // handle can still be put to IsWindow then, while a stale frame pointer could not be used.
    const HWND mainWnd = main->GetSafeHwnd();
    CFrameScript* editor = CFrameScript::OpenNewFrame(NULL);
    ASSERT_NE(nullptr, editor);
    const HWND editorWnd = editor->GetSafeHwnd();
    editor->SetFilePath(Report("s/closing.qnf"));
    CViewScript* view = editor->GetViewScript();
    ASSERT_NE(nullptr, view);
    view->SetFocus();
    view->SetCursorPos(CPoint(0, 0));
    ZkTypeText(L"int kept = 1;\r");
    ZkPumpMessages();
    CZkUiScript ui;
    // The answer is set before the close is posted, since the question comes up while the messages
    // are being pumped and must find its reply waiting.
    ui.MessageAnswer(answer);
    // the window manager's close, as its close button and Alt+F4 send it
    ::PostMessageW(mainWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    ZkPumpMessages();
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_EQ(CString(L"message 脚本已修改，是否保存?"), ui.m_log[0]);
    // Cancel must leave the main window standing and No must let it go. The editor's window is
    // expected to exist either way, so its text can be checked in both rounds.
    EXPECT_EQ(answer == IDCANCEL, ::IsWindow(mainWnd) != FALSE);
    ASSERT_TRUE(::IsWindow(editorWnd));
    // Brings the view's text back into the script object; until then the typed line need not be in
    // m_script. The line must be there after No as well, as the answer discards nothing in the
    // open editor.
    editor->UpdateDataFromView(editor->m_script, 1);
    ASSERT_GT(editor->m_script.m_aAction.GetSize(), 0);
    EXPECT_EQ(CString(L"int kept = 1;"), editor->m_script.m_aAction[0].m_aCode[0]);
    editor->SetModified(0);
    // CloseApp destroys the main window alone, so this second window has to be taken down here
    // before the next round.
    editor->DestroyWindow();
  }
}

TEST_F(WorkbenchStart, TheToolsOpenFromTheMainWindowsMenuOnceEach) {
  OpenExe(L"1");
  const CString report = Report("s/report.qnf");
  // The script editor: the tools' menu ends its menu bar.
  ASSERT_TRUE(Start(L"/p " + Quoted(report)));
  auto* editor = DYNAMIC_DOWNCAST(CFrameScript, app->m_pMainWnd);
  ASSERT_NE(nullptr, editor);
  CMenu* bar = editor->m_wndMenuBar.GetMenu();
  ASSERT_NE(nullptr, bar);
  const int last = static_cast<int>(bar->GetMenuItemCount()) - 1;
  CString title;
  bar->GetMenuString(last, title, MF_BYPOSITION);
  EXPECT_EQ(CString(L"工具(&T)"), title);
  CMenu* tools = bar->GetSubMenu(last);
  ASSERT_NE(nullptr, tools);
  std::vector<CString> items;
  for (int i = 0; i < static_cast<int>(tools->GetMenuItemCount()); i++) {
    CString text;
    tools->GetMenuString(i, text, MF_BYPOSITION);
    items.push_back(text);
  }
  EXPECT_EQ((std::vector<CString>{L"Excel 到脚本", L"Lisp 到脚本", L"解释器测试"}), items);
  {
    CZkUiScript ui;
    // Sets which entry the popup will return before it is opened, so TrackPopup ends by itself
    // instead of waiting for a user.
    ui.MenuAnswer(CWorkbenchApp::ID_TOOL_EXCEL2SCRIPT);
    EXPECT_TRUE(editor->m_wndMenuBar.TrackPopup(last));
    ZkPumpMessages();  // the chosen command is posted
  }
  const HWND strip = app->m_hExcelStrip;
  ASSERT_TRUE(::IsWindow(strip));
  // GetParent gives no owner for an owned window that is neither a child nor a popup, so the owner
  // is asked for separately. Either way the strip must belong to the editor.
  EXPECT_EQ(editor->GetSafeHwnd(), ::GetParent(strip) ? ::GetParent(strip) : ::GetWindow(strip, GW_OWNER));
  // A second choice shows the same strip.
  editor->SendMessage(WM_COMMAND, CWorkbenchApp::ID_TOOL_EXCEL2SCRIPT);
  EXPECT_EQ(strip, app->m_hExcelStrip);
  ::DestroyWindow(strip);

  // The parameter frame gets a menu bar for the tools; the strip needs the script editor.
  ASSERT_TRUE(Start(L""));
  CWnd* frame = app->m_pMainWnd;
  ASSERT_NE(nullptr, frame->GetMenu());
  EXPECT_FALSE(ZkChooseMenuCommand(frame, CWorkbenchApp::ID_TOOL_EXCEL2SCRIPT));
  // Accepts a null handle as well as one that no longer names a window; a live strip would fail
  // the check.
  EXPECT_EQ(nullptr, app->m_hExcelStrip && ::IsWindow(app->m_hExcelStrip) ? app->m_hExcelStrip : nullptr);
  EXPECT_TRUE(ZkChooseMenuCommand(frame, CWorkbenchApp::ID_TOOL_LISP2SCRIPT));
  const HWND lisp = app->m_hLispDialog;
  ASSERT_TRUE(::IsWindow(lisp));
  EXPECT_TRUE(ZkChooseMenuCommand(frame, CWorkbenchApp::ID_TOOL_LISP2SCRIPT));
  EXPECT_EQ(lisp, app->m_hLispDialog);
  ::DestroyWindow(lisp);
  // The interpreter's test bench is modal.
  CZkUiScript ui;
  int shown = 0;
  // The handler runs while the dialog is up and its IDCANCEL closes it; without it the modal call
  // below would not return. The flag becomes 1 only if a dialog with the expected caption
  // appeared.
  ui.OnDialog([&](CWnd* dlg) {
    CString caption;
    dlg->GetWindowText(caption);
    shown = caption == L"Dialog";
    return IDCANCEL;
  });
  EXPECT_TRUE(ZkChooseMenuCommand(frame, CWorkbenchApp::ID_TOOL_INTERPRETER));
  EXPECT_EQ(1, shown);
}

}  // namespace workbench_start_test
