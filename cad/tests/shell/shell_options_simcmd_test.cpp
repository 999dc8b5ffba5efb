// The short-command page on hand-made "acad.pgp" files: rows, merged
// comments, typing, duplicates, the suite's commands, backup and restore,
// save-as, a failed save and re-reading on activation.
#include <afxcmn.h>

#include <fstream>
#include <sstream>

#include "AcOpr.h"
#include "DlgOpSimCMD.h"
#include "PravikEntry.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "host_support.h"
#include "shell_options_support.h"
#include "zkwin.h"

namespace shell_options_simcmd_test {

// Drives the short-command page through its grid and its command messages, then compares the bytes
// left in a temporary support folder. Every fixture test calls Start() first. Open then writes
// "acad.pgp" and points ACAD at its folder before the dialog exists, so the page finds both while
// it is being created. Grid row 0 is the header, so entry i of m_arrCmds is shown in row i + 1.
// Typed text stays in the grid until a save collects it. The SimCmdHost test does without the page
// and runs the host as a separate process.
class SimCmdPage : public OptionPageTest<CDlgOpSimCMD> {
 protected:
  // The file on the host's support path, then the page.
  CDlgOpSimCMD* Open(const std::string& pgp) {
    writeText(support.file("acad.pgp"), pgp);
    EXPECT_EQ(RTNORM, acedSetEnv(L"ACAD", support.wfile("").c_str()));
    return OpenPage();
  }
  std::string Stored(const char* name = "acad.pgp") {
    // Binary mode keeps "\r\n" as stored on any platform, so the comparisons also cover the line
    // ends.
    std::ifstream in(support.file(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CGridCtrl& Grid() { return page->m_Grid; }
  // A merged first cell marks a comment row; a cell that does not exist counts as not merged.
  bool Merged(int row) {
    CGridCellBase* cell = Grid().GetCell(row, 0);
    return cell && cell->IsMerged();
  }
  void SelectRow(int row) { Grid().SetSelectedRange(row, 0, row, 2); }
  static int ReInit() {
    // The start value differs from 0 and 16, the two values the tests expect.
    int v = -1;
    CAcOpr::GetVar(L"RE-INIT", v);
    return v;
  }
  TempDir support;
};

TEST_F(SimCmdPage, ACommentAndAnAliasSaveBackByteForByte) {
  Start();
  Open(ZkToAnsi(L"; 注释 line, with *star\r\nCO,*COPY\r\n"));
  ASSERT_EQ(3, Grid().GetRowCount());
  EXPECT_EQ(CString(L"命令"), Grid().GetItemText(0, 0));
  EXPECT_EQ(CString(L"简化命令"), Grid().GetItemText(0, 1));
  EXPECT_EQ(CString(L"说明"), Grid().GetItemText(0, 2));
  EXPECT_TRUE(Merged(1));
  EXPECT_EQ(CString(L"; 注释 line, with *star"), Grid().GetItemText(1, 0));
  EXPECT_FALSE(Merged(2));
  EXPECT_EQ(CString(L"COPY"), Grid().GetItemText(2, 0));
  EXPECT_EQ(CString(L"CO"), Grid().GetItemText(2, 1));
  EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_VCENTER), Grid().GetItemFormat(2, 0));
  EXPECT_EQ(CString(support.wfile("acad.pgp").c_str()), page->GetPgpPath());
  page->OnOK();
  // The comment comes back unchanged, while the alias line gains a tab after its comma.
  EXPECT_EQ(ZkToAnsi(L"; 注释 line, with *star\r\nCO,\t*COPY\r\n"), Stored());
}

TEST_F(SimCmdPage, AnAliasTypedIntoACommentRowIsSavedAsAnAlias) {
  Start();
  Open("; first\r\n; second\r\n");
  // Row 2 is still a merged comment row, so the whole line goes into column 0 and saving has to
  // split it into alias and command.
  Grid().SetItemText(2, 0, L"L,*LINE");
  page->OnOK();
  EXPECT_EQ("; first\r\nL,\t*LINE\r\n", Stored());
  ASSERT_EQ(2, page->m_arrCmds.GetSize());
  EXPECT_EQ(1, page->m_arrCmds[1].m_bFlag);
  EXPECT_EQ(CString(L"L"), page->m_arrCmds[1].m_sShortcut);
  EXPECT_EQ(CString(L"LINE"), page->m_arrCmds[1].m_sCommand);
}

TEST_F(SimCmdPage, DuplicatesShareAGroupAndItsColour) {
  Start();
  // Case is ignored: COPY and copy form command group 0, L and l form alias group 0, numbered
  // apart from each other. The last line is a comment, so its CP does not pair with the first
  // alias.
  Open("CP,*COPY\r\nC2,*copy\r\nL,*LINE\r\nl,*PLINE\r\n; CP,*ERASE\r\n");
  page->CheckDuplicates();
  struct Case {
    int index;
    const wchar_t* commandGroup;
    const wchar_t* aliasGroup;
  } cases[] = {{0, L"0", L""}, {1, L"0", L""}, {2, L"", L"0"}, {3, L"", L"0"}, {4, L"", L""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(CString(c.commandGroup), page->m_arrCmds[c.index].m_sOption);
    EXPECT_EQ(CString(c.aliasGroup), page->m_arrCmds[c.index].m_sBitmap);
  }
  // Colour index 11 is used for command groups in column 0 and 10 for alias groups in column 1. A
  // cell without a group stays white, even when its neighbour in the row is coloured.
  EXPECT_EQ(GetRGBByIndex(11, 0), Grid().GetItemBkColour(1, 0));
  EXPECT_EQ(GetRGBByIndex(11, 0), Grid().GetItemBkColour(2, 0));
  EXPECT_EQ(GetRGBByIndex(10, 0), Grid().GetItemBkColour(3, 1));
  EXPECT_EQ(static_cast<COLORREF>(0xFFFFFF), Grid().GetItemBkColour(3, 0));
  EXPECT_EQ(static_cast<COLORREF>(0xFFFFFF), Grid().GetItemBkColour(1, 1));
}

TEST_F(SimCmdPage, TheSuitesCommandsDescribeOrAddAliases) {
  const std::wstring menu =
      L"***列一|绘图||||\r\n"
      L"复制图|COPY|||||\r\n"
      L"新命令|ZK_NEW|||||\r\n"
      L"带空格|QN_RUN a.qnf|||||\r\n";
  Start();
  const std::wstring folder = STDGlobeInfo()->GetMenuPath().GetString();
  CreateDirectoryW(folder.c_str(), NULL);
  // The menu file has to be in place before AddZarnekCommands, and its folder is asked for only
  // after Start().
  writeText(ZkNativePath(folder + L"zk.mns"), ZkToAnsi(menu));
  Open("CO,*COPY\r\n");
  page->AddZarnekCommands();
  // COPY already has an alias, so its entry only takes the menu title as description. ZK_NEW has
  // none and is appended with its own name as alias. "QN_RUN a.qnf" contains a space and adds
  // nothing.
  ASSERT_EQ(2, page->m_arrCmds.GetSize());
  EXPECT_EQ(CString(L"复制图"), page->m_arrCmds[0].m_sName);
  EXPECT_EQ(CString(L"ZK_NEW"), page->m_arrCmds[1].m_sCommand);
  EXPECT_EQ(CString(L"ZK_NEW"), page->m_arrCmds[1].m_sShortcut);
  EXPECT_EQ(CString(L"新命令"), Grid().GetItemText(2, 2));
}

TEST_F(SimCmdPage, TheBackupIsMadeOnceAndRestoreReadsIt) {
  Start();
  Open("CO,*COPY\r\n");
  Grid().SetItemText(1, 1, L"CP");
  page->OnOK();
  EXPECT_EQ("CO,*COPY\r\n", Stored("acad.pgp.BakByZK"));
  EXPECT_EQ("CP,\t*COPY\r\n", Stored());
  // Saving leaves 16 in RE-INIT, the host's request to read the PGP file again.
  EXPECT_EQ(16, ReInit());
  Grid().SetItemText(1, 1, L"CQ");
  page->OnOK();
  // The second save finds a backup and leaves it alone; otherwise it would now hold CP instead of
  // the original CO.
  EXPECT_EQ("CO,*COPY\r\n", Stored("acad.pgp.BakByZK"));
  page->OnReset();
  EXPECT_EQ(CString(L"CO"), Grid().GetItemText(1, 1));
  EXPECT_EQ("CQ,\t*COPY\r\n", Stored());  // restoring writes nothing
}

TEST_F(SimCmdPage, SaveAsRightAfterTypingKeepsTheTyping) {
  Start();
  Open("CO,*COPY\r\n");
  Grid().SetItemText(1, 1, L"CC");
  CZkUiScript script;
  // The answer must be queued before the button is pressed, because the file prompt takes it
  // during the press.
  script.FileAnswer(support.wfile("other.pgp").c_str());
  ZkPressButton(page, CDlgOpSimCMD::IDC_SAVEAS);
  EXPECT_EQ("CC,\t*COPY\r\n", Stored("other.pgp"));
  EXPECT_EQ("CO,*COPY\r\n", Stored());
}

TEST_F(SimCmdPage, AFailedSaveIsReportedAndTheHostKeepsItsAliases) {
  Start();
  Open("CO,*COPY\r\n");
  page->OnOK();  // the backup is there: only the file's own save fails below
  // The successful save above has already set RE-INIT, so it is cleared to let the check below
  // show that a failed save does not set it.
  CAcOpr::SetVar(L"RE-INIT", 0);
  Grid().SetItemText(1, 1, L"CC");
  CZkUiScript script;
  ZkFailNextSaves(1);
  page->OnOK();
  // Clears any failure not yet used up, so that it cannot hit a later save.
  ZkFailNextSaves(0);
  EXPECT_EQ(0, ReInit());
  // The tab comes from the first, successful save; the typed CC never reached the file.
  EXPECT_EQ("CO,\t*COPY\r\n", Stored());
  bool reported = false;
  for (const CString& line : script.m_log) reported = reported || line.Find(L"message") == 0;
  EXPECT_TRUE(reported);
}

// A global because addCommand takes a plain function pointer, which cannot carry a test's own
// state.
int g_aliasedRuns = 0;
void AliasedCommand() { ++g_aliasedRuns; }

TEST_F(SimCmdPage, AfterOkATypedAliasRunsItsCommand) {
  Start();
  ASSERT_EQ(Acad::eOk, acedRegCmds->addCommand(L"ZK_SIMCMD_TEST", L"ZKALIASED", L"ZKALIASED", ACRX_CMD_MODAL,
                                               AliasedCommand));
  Open("; aliases\r\n");
  // Shows that the alias is unknown before the save, so the later success can only come from OnOK.
  EXPECT_EQ(RTERROR, acedRunCommandLine(L"ZA"));
  Grid().SetItemText(1, 0, L"ZA,*ZKALIASED");
  page->OnOK();
  g_aliasedRuns = 0;
  // Typed in lower case although the alias was stored as ZA: the lookup ignores case.
  EXPECT_EQ(RTNORM, acedRunCommandLine(L"za"));
  EXPECT_EQ(1, g_aliasedRuns);
  // The registration belongs to the host and not to the page, so it has to be removed here.
  acedRegCmds->removeGroup(L"ZK_SIMCMD_TEST");
}

TEST(SimCmdHost, ATypedAliasOfThePgpRunsItsCommandInTheHost) {
  TempDir t;
  writeText(t.file("acad.pgp"), ";\r\nQS,\t*QSAVE\r\n");
  PrivateHostEnv env;
  writeText(t.file("run.scr"), "QS\n");
  int status = -1;
  // The host starts in the folder that holds "acad.pgp". Its error stream is joined to the output,
  // so the search for "Unknown command" covers both.
  const std::string out = ZkRunCommand("cd '" + t.path + "' && " + env.prefix() + "'" + ZK_CADHOST_EXE +
                                           "' --drawing '" + t.file("plan.dxf") + "' --script '" + t.file("run.scr") +
                                           "' 2>&1",
                                       &status);
  EXPECT_EQ(0, status) << out;
  EXPECT_EQ(std::string::npos, out.find("Unknown command")) << out;
  // The test itself never writes "plan.dxf", so any content in it comes from the QSAVE behind QS.
  EXPECT_FALSE(readText(t.file("plan.dxf")).empty()) << out;
}

TEST_F(SimCmdPage, ReEnteringThePageShowsTheFileAsStored) {
  Start();
  Open("CO,*COPY\r\n");
  Grid().SetItemText(1, 1, L"XX");
  // Activation reads the file again, which drops the unsaved XX.
  page->OnSetActive();
  EXPECT_EQ(CString(L"CO"), Grid().GetItemText(1, 1));
  // Typing a path that names no file leaves only the header.
  page->m_wndBrowse.SetPathName(support.wfile("none.pgp").c_str());
  EXPECT_EQ(1, Grid().GetRowCount());
}

TEST_F(SimCmdPage, RowsInsertedToggledAndDeleted) {
  Start();
  Open("A,*AA\r\nB,*BB\r\n");
  // No selection: the new command row goes to the end, the header stays first.
  page->SendMessage(WM_COMMAND, CDlgOpSimCMD::IDC_ADD);
  ASSERT_EQ(4, Grid().GetRowCount());
  EXPECT_EQ(CString(L"命令"), Grid().GetItemText(0, 0));
  SelectRow(1);
  // The note goes in above the selected row, which moves AA from row 1 to row 2.
  page->SendMessage(WM_COMMAND, CDlgOpSimCMD::ID_INSERT_NOTE);
  ASSERT_EQ(5, Grid().GetRowCount());
  EXPECT_TRUE(Merged(1));
  EXPECT_EQ(CString(L"AA"), Grid().GetItemText(2, 0));
  SelectRow(2);
  page->SendMessage(WM_COMMAND, CDlgOpSimCMD::ID_TOGGLE);
  EXPECT_TRUE(Merged(2));
  // Sent without selecting again: the row stays selected through the first toggle, and the second
  // turns it back into a command row.
  page->SendMessage(WM_COMMAND, CDlgOpSimCMD::ID_TOGGLE);
  EXPECT_FALSE(Merged(2));
  {
    CZkUiScript script;
    script.MessageAnswer(IDNO);
    page->SendMessage(WM_COMMAND, CDlgOpSimCMD::ID_DELETE);
    EXPECT_EQ(5, Grid().GetRowCount());
  }
  {
    CZkUiScript script;
    script.MessageAnswer(IDYES);
    page->SendMessage(WM_COMMAND, CDlgOpSimCMD::ID_DELETE);
    EXPECT_EQ(4, Grid().GetRowCount());
    // With AA gone from row 2, BB moves up from row 3.
    EXPECT_EQ(CString(L"BB"), Grid().GetItemText(2, 0));
  }
}

}  // namespace shell_options_simcmd_test
