// The module's entry in process: its command table, the module folder, the
// single-instance windows and what unloading destroys.
#include "vl_support.h"

#include "DlgBatchPlot.h"
#include "DlgBatchRange.h"
#include "rxmfcapi.h"
#include "standin_window.h"

namespace {

// Runs the module's commands and its load and unload messages inside the test process and watches
// the window registry, where VlWindow gives the open window of a kind or null. This vector
// collects the titles of destroyed windows in order; LogDestroyed fills it once the unload test
// has installed it as a hook. Tests ask the registry again after each step that may close a
// window, because the objects delete themselves and old pointers go stale. The tests that close
// the document or unload the module put it back before they end.
std::vector<std::wstring> g_destroyed;

void LogDestroyed(CWnd* wnd) {
  // Controls inside the dialogs are destroyed as well and would crowd the log, so child windows
  // are passed over, as are windows without a title below.
  if (wnd->GetStyle() & WS_CHILD) return;
  CString text;
  wnd->GetWindowText(text);
  if (!text.IsEmpty()) g_destroyed.push_back(std::wstring(text));
}

class VellitorEntry : public vl::Module {};

TEST(VellitorTable, EighteenCommandsInOrder) {
  int count = 0;
  const VlCommand* commands = VellitorCommands(count);
  std::vector<std::wstring> names;
  for (int i = 0; i < count; i++) names.push_back(commands[i].name);
  // The positions matter for the check that follows: index 4 is RD_FRAME and index 10 is
  // RD_WIPEEDIT.
  EXPECT_EQ((std::vector<std::wstring>{L"RD_LIB", L"RD_SPLITE", L"RD_PRTAREA", L"RD_PRINT", L"RD_FRAME", L"RD_DIR",
                                       L"RD_COPY", L"RD_MOVE", L"RD_LAYERME", L"RD_WIPENEW", L"RD_WIPEEDIT",
                                       L"RD_SPLITE_DEF", L"RD_SPLITE_TRIM", L"RD_QLOOK", L"RD_REFLASH", L"RD_LIB_DEF",
                                       L"RD_LIB_INS", L"RD_LIB_REP"}),
            names);
  // the seven that do nothing share one handler
  for (int i = 5; i <= 10; i++) EXPECT_EQ(commands[4].handler, commands[i].handler);
}

TEST(VellitorTable, TheModuleFolderKeepsItsSeparator) {
  const struct {
    const wchar_t* path;
    const wchar_t* folder;
  } cases[] = {{L"D:\\Tools\\Vellitor.arx", L"D:\\Tools\\"},
               {L"/opt/zk/Sys17x64/Vellitor.arx", L"/opt/zk/Sys17x64/"},
               {L"Vellitor.arx", L"Vellitor.arx"}};
  // The folder keeps everything up to the last separator of either kind, and a path without one
  // comes back whole.
  for (const auto& c : cases) EXPECT_EQ(std::wstring(c.folder), std::wstring(VlFolderOf(c.path))) << c.folder;
}

TEST_F(VellitorEntry, CommandsAreRegisteredAndTheEmptyOnesDoNothing) {
  int count = 0;
  const VlCommand* commands = VellitorCommands(count);
  for (int i = 0; i < count; i++) {
    AcEdCommand* cmd = acedRegCmds->lookupCmd(commands[i].name);
    ASSERT_NE(nullptr, cmd) << std::wstring(commands[i].name);
    EXPECT_EQ(std::wstring(L"ZK_VELLITOR"), std::wstring(cmd->groupName()));
    EXPECT_EQ(3, cmd->commandFlags());
  }
  // Counted before the commands run, so an entity added by any of them shows in the comparison
  // afterwards.
  const int before = (int)modelIds(db).size();
  for (const wchar_t* name : {L"RD_FRAME", L"RD_DIR", L"RD_COPY", L"RD_MOVE", L"RD_LAYERME", L"RD_WIPENEW",
                              L"RD_WIPEEDIT"}) {
    EXPECT_EQ(RTNORM, Run(name)) << std::wstring(name);
    EXPECT_EQ(std::wstring(), log) << std::wstring(name);
  }
  EXPECT_EQ(before, (int)modelIds(db).size());
  for (int k = 0; k < kVlWindowKinds; k++) EXPECT_EQ(nullptr, VlWindow(k));
}

TEST_F(VellitorEntry, OpeningTwiceLeavesOneRestoredDialogAndGivesTheActivationBack) {
  CDlgTrimDwg* first = OpenSplit();
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->IsWindowVisible());
  // The dialog is visible but the frame is the active window, so typing goes on in AutoCAD.
  EXPECT_EQ(acedGetAcadFrame()->GetSafeHwnd(), ::GetActiveWindow());
  // Minimized so that the second command has something to restore; without this, returning the
  // open window untouched would pass.
  first->ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(first->IsIconic());
  CDlgTrimDwg* second = OpenSplit();
  EXPECT_EQ(first, second);
  EXPECT_FALSE(second->IsIconic());
  EXPECT_TRUE(second->IsWindowVisible());
  EXPECT_EQ(acedGetAcadFrame()->GetSafeHwnd(), ::GetActiveWindow());
  // closed by the user: the window and its object go, the next command makes one anew
  second->SendMessage(WM_CLOSE);
  // Both pointers are stale from here on, so the registry is asked instead.
  EXPECT_EQ(nullptr, VlWindow(kVlTrimDwg));
  // The new pointer is only checked for null; comparing it with the old one would prove nothing,
  // as the address may be used again.
  EXPECT_NE(nullptr, OpenSplit());
}

TEST_F(VellitorEntry, WithoutADocumentTheWindowsStayClosed) {
  // The lock is released before the documents are closed and taken again on the new one at the
  // end, so a locked current document is in place after the test.
  acDocManager->unlockDocument(curDoc());
  acDocManager->closeAll();
  for (const wchar_t* name : {L"RD_SPLITE", L"RD_PRTAREA", L"RD_PRINT"}) Run(name);
  for (int k = 0; k < kVlWindowKinds; k++) EXPECT_EQ(nullptr, VlWindow(k));
  db = new AcDbDatabase(true, true);
  acDocManager->addDocument(db, L"again.dwg");
  acDocManager->lockDocument(curDoc());
}

TEST_F(VellitorEntry, UnloadDestroysTheFiveWindowsInOrderNoneTwice) {
  const wchar_t* titles[] = {L"图库浏览器", L"快速浏览"};
  for (int k = 0; k < 2; k++) {
    // Never deleted here: StandIn deletes itself in PostNcDestroy, and a second delete would free
    // it twice.
    StandIn* wnd = new StandIn;
    ASSERT_TRUE(wnd->CreateEx(0, AfxRegisterWndClass(0), titles[k], WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50),
                              nullptr, 0));
    VlSetWindow(k, wnd);
  }
  Run(L"RD_SPLITE");
  Run(L"RD_PRTAREA");
  Run(L"RD_PRINT");
  // Every kind must be open before the unload, or the order checked below would cover only some of
  // them.
  for (int k = 0; k < kVlWindowKinds; k++) ASSERT_NE(nullptr, VlWindow(k)) << k;
  // the print area hidden by OK stays for the next command
  VlWindow(kVlBatchRange)->SendMessage(WM_COMMAND, IDOK);
  // OK only hides this window, so it is still registered and must be destroyed by the unload too.
  EXPECT_FALSE(VlWindow(kVlBatchRange)->IsWindowVisible());
  Run(L"RD_PRTAREA");
  EXPECT_TRUE(VlWindow(kVlBatchRange)->IsWindowVisible());

  // an open library frame is shown again by its command
  VlWindow(kVlLibFrame)->ShowWindow(SW_MINIMIZE);
  Run(L"RD_LIB");
  EXPECT_FALSE(VlWindow(kVlLibFrame)->IsIconic());
  // The counter and the log last for the whole process, so both start afresh right before the
  // unload.
  StandIn::deleted = 0;
  g_destroyed.clear();
  // The hook is added once per process. Adding it again when the test is repeated would log each
  // title twice.
  static bool hooked = false;
  if (!hooked) ZkAddNcDestroyHook(&LogDestroyed);
  hooked = true;
  acrxEntryPoint(AcRx::kUnloadAppMsg, this);
  // Comparing the whole vector checks the order and the number at once, as a window destroyed
  // twice would add an entry.
  EXPECT_EQ((std::vector<std::wstring>{L"图库浏览器", L"快速浏览", L"裁减图纸", L"表格分析过程", L"批量打印"}),
            g_destroyed);
  EXPECT_EQ(2, StandIn::deleted);
  for (int k = 0; k < kVlWindowKinds; k++) EXPECT_EQ(nullptr, VlWindow(k)) << k;
  EXPECT_EQ(nullptr, acedRegCmds->lookupCmd(L"RD_SPLITE"));
  // the fixture's unload finds nothing left
  ASSERT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kInitAppMsg, this));
}

}  // namespace
