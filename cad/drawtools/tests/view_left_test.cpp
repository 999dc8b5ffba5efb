// A folder tree of the drawing library in a stand-in frame, driven as a user
// would: selections driving the list, preview and status; new folders,
// deletion with its question, renames (names leaving the folder refused),
// files copied in, the settings written when the tab goes.
#include "vl_support.h"

#include <sys/stat.h>

#include "CShellPidl.h"
#include "DataFile.h"
#include "ViewLeft.h"
#include "acedads.h"
#include "sysvar_scope.h"
#include "wndzk.h"

namespace {

// Takes the frame's place for the view: it is the real parent window and also implements the
// CVlLibraryPanes callbacks, which it only records. All three overrides append to one list, so a
// test can check the order of the calls between them as well as their arguments.
class StandInFrame : public CFrameWnd, public CVlLibraryPanes {
 public:
  // Entries read "list path", "preview path" with " reload" added when asked for, and "status"
  // followed by both texts joined by a bar. Tests clear the list just before the selection they
  // check, so calls made while the view opened don't count.
  std::vector<std::wstring> calls;
  void RefreshList(const CString& path) override { calls.push_back(L"list " + std::wstring(path)); }
  void ShowPreview(const CString& path, BOOL reload) override {
    calls.push_back(L"preview " + std::wstring(path) + (reload ? L" reload" : L""));
  }
  void SetStatus(const CString& a, const CString& b) override {
    // No space is added after "status": the one in the expected "status 当前目录|..." has to come from
    // the first argument itself.
    calls.push_back(L"status" + std::wstring(a) + L"|" + std::wstring(b));
  }
};

using vl::Exists;

// Each test gets its own library folder on disk, holding a.dwg, notes.txt and sub/b.dwg, and a
// shown frame to put a view in. The view itself is made by Open, so a test can still change the
// files first.
class FolderTree : public vl::Module {
 protected:
  void SetUp() override {
    vl::Module::SetUp();
    lib = files.path + "/lib";
    mkdir(lib.c_str(), 0755);
    mkdir((lib + "/sub").c_str(), 0755);
    writeText(lib + "/a.dwg", "a");
    writeText(lib + "/sub/b.dwg", "b");
    writeText(lib + "/notes.txt", "");
    // Lies beside lib, not in it, so it can serve as the source of the copies into the library.
    writeText(files.path + "/outside.dwg", "outside");
    frame = new StandInFrame;
    ASSERT_TRUE(frame->Create(NULL, L"图库浏览器", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 500)));
    frame->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // The frame and its child view go before the base class unloads the module. The checks cover a
    // SetUp that stopped before the window existed; a destroyed CFrameWnd deletes itself, so there
    // is no delete here.
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    vl::Module::TearDown();
  }
  CViewLeft* Open(const std::string& start) {
    CViewLeft* view = new CViewLeft;
    // Has to be set before Create, because tests look for the folder's items as soon as Open
    // returns.
    view->m_sStartPath = CString(start.c_str());
    // EXPECT, since gtest's ASSERT macros return without a value and can't be used in a function
    // that returns one.
    EXPECT_TRUE(view->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), frame, AFX_IDW_PANE_FIRST,
                             nullptr));
    return view;
  }
  // Searches one level only. With a null parent that is the top level, where a view opened on lib
  // shows the folder's contents rather than lib itself.
  HTREEITEM Find(CViewLeft* view, HTREEITEM parent, const wchar_t* text) { return vl::FindItem(view, parent, text); }
  std::wstring W(const std::string& s) { return vl::W(s); }
  TempDir files;
  std::string lib;
  StandInFrame* frame = nullptr;
};

TEST_F(FolderTree, SelectingADrawingListsItsFolderAndPreviewsIt) {
  CViewLeft* view = Open(lib);
  HTREEITEM a = Find(view, nullptr, L"a.dwg");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(nullptr, Find(view, nullptr, L"notes.txt"));
  frame->calls.clear();
  view->m_cTree.SelectItem(a);
  EXPECT_EQ(W(lib + "/a.dwg"), std::wstring(view->m_sCurFile));
  EXPECT_EQ(W(lib), std::wstring(view->GetCurFolder()));
  // The whole sequence is compared, so the order preview, list, status matters. The list call
  // carries the drawing's path, although GetCurFolder gives the folder.
  EXPECT_EQ((std::vector<std::wstring>{L"preview " + W(lib + "/a.dwg") + L" reload", L"list " + W(lib + "/a.dwg"),
                                       L"status 当前目录|" + W(lib + "/a.dwg")}),
            frame->calls);
  // a folder: listed, not previewed
  frame->calls.clear();
  view->m_cTree.SelectItem(Find(view, nullptr, L"sub"));
  EXPECT_EQ(W(lib + "/sub"), std::wstring(view->GetCurFolder()));
  ASSERT_FALSE(frame->calls.empty());
  // Only the first call is checked: a preview before the list would fail here, while later calls
  // are left open.
  EXPECT_EQ(L"list " + W(lib + "/sub"), frame->calls[0]);
  // with no drawing open only the path is recorded
  acDocManager->unlockDocument(curDoc());
  acDocManager->closeAll();
  frame->calls.clear();
  view->m_cTree.SelectItem(Find(view, nullptr, L"a.dwg"));
  EXPECT_EQ(W(lib + "/a.dwg"), std::wstring(view->m_sCurFile));
  EXPECT_TRUE(frame->calls.empty());
  // Puts an open, locked document back and points the fixture's db at its database, so TearDown
  // again runs with a current drawing.
  db = new AcDbDatabase(true, true);
  acDocManager->addDocument(db, L"again.dwg");
  acDocManager->lockDocument(curDoc());
}

TEST_F(FolderTree, NewFolderTwiceSelectsTheExistingOneAndDeletingAsksWithTheFullPath) {
  CViewLeft* view = Open(lib);
  view->m_cTree.SelectItem(Find(view, nullptr, L"sub"));
  view->SendMessage(WM_COMMAND, CViewLeft::ID_NEW_FOLDER);
  EXPECT_TRUE(Exists(lib + "/sub/新建图库"));
  HTREEITEM made = view->m_cTree.GetSelectedItem();
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(std::wstring(L"新建图库"), std::wstring(view->m_cTree.GetItemText(made)));
  ASSERT_NE(nullptr, view->m_cTree.GetEditControl());
  // Escape ends the label edit and leaves the default name, which the second run below needs in
  // order to meet an existing folder.
  ZkPressKey(VK_ESCAPE);
  // again without renaming: the same folder is selected
  view->m_cTree.SelectItem(Find(view, nullptr, L"sub"));
  view->SendMessage(WM_COMMAND, CViewLeft::ID_NEW_FOLDER);
  EXPECT_EQ(CString(L"新建图库"), view->m_cTree.GetItemText(view->m_cTree.GetSelectedItem()));
  ZkPressKey(VK_ESCAPE);
  // deleting a folder with content asks with its full path
  writeText(lib + "/sub/新建图库/c.dwg", "c");
  view->m_cTree.SelectItem(Find(view, nullptr, L"sub"));
  CZkUiScript ui;
  // Answers are queued ahead and used in order: the first delete gets No and must leave the
  // folder, the second gets Yes and must remove it with its contents.
  ui.MessageAnswer(IDNO);
  ui.MessageAnswer(IDYES);
  view->SendMessage(WM_COMMAND, CViewLeft::ID_DELETE_FOLDER);
  EXPECT_TRUE(Exists(lib + "/sub"));
  view->SendMessage(WM_COMMAND, CViewLeft::ID_DELETE_FOLDER);
  EXPECT_FALSE(Exists(lib + "/sub"));
  ASSERT_EQ(2u, ui.m_log.size());
  EXPECT_EQ(CString((L"message 确定要删除[" + W(lib + "/sub") + L"]吗?").c_str()), ui.m_log[1]);
}

// In a tree taller than its pane a new folder below the pane's foot is
// scrolled into view, its name ready to be typed.
TEST_F(FolderTree, ANewFolderBelowThePaneComesIntoView) {
  // f100 to f139 are made before the view opens. With sub and a.dwg that makes 42 rows, which a
  // pane under 400 high could hold only if rows were less than 10 high.
  for (int i = 0; i < 40; i++) mkdir((lib + "/f" + std::to_string(100 + i)).c_str(), 0755);
  CViewLeft* view = Open(lib);
  HTREEITEM last = Find(view, nullptr, L"sub");
  ASSERT_NE(nullptr, last);
  view->m_cTree.SelectItem(last);
  view->SendMessage(WM_COMMAND, CViewLeft::ID_NEW_FOLDER);
  ZkPumpMessages();
  HTREEITEM made = view->m_cTree.GetSelectedItem();
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(CString(L"新建图库"), view->m_cTree.GetItemText(made));
  CRect row, pane;
  // FALSE asks for the whole row instead of just its text. The result is in the tree's client
  // coordinates, so it compares directly with the client rectangle.
  ASSERT_TRUE(view->m_cTree.GetItemRect(made, &row, FALSE));
  view->m_cTree.GetClientRect(&pane);
  EXPECT_GE(row.top, 0);
  EXPECT_LE(row.bottom, pane.bottom) << "the new folder is below the pane";
  // Shows that the tree really overflows its pane; otherwise the two position checks would pass
  // without any scrolling.
  EXPECT_TRUE(view->m_cTree.GetStyle() & WS_VSCROLL);
  ZkPressKey(VK_ESCAPE);
}

// A drawing the tree cannot delete (read-only) says why; the tree still lists it.
TEST_F(FolderTree, ADrawingThatCannotBeDeletedSaysWhy) {
  chmod((lib + "/a.dwg").c_str(), 0444);
  CViewLeft* view = Open(lib);
  view->m_cTree.SelectItem(Find(view, nullptr, L"a.dwg"));
  CZkUiScript ui;
  ui.MessageAnswer(IDYES);
  view->SendMessage(WM_COMMAND, CViewLeft::ID_DELETE);
  vl::ExpectDeleteRefused(ui, lib + "/a.dwg");
  EXPECT_NE(nullptr, Find(view, nullptr, L"a.dwg"));
  chmod((lib + "/a.dwg").c_str(), 0644);
}

TEST_F(FolderTree, RenamingMovesAndNamesLeavingTheFolderAreRefused) {
  CViewLeft* view = Open(lib);
  // Both result paths are relative to lib: exists must be there after the rename, gone must not,
  // and null skips that check. The cases share one tree and run in order, so the refused names
  // must leave a.dwg in place for the last case.
  struct Case {
    const wchar_t* from;
    const wchar_t* to;
    const char* exists;
    const char* gone;
  } cases[] = {
      {L"sub", L"sub2", "/sub2/b.dwg", "/sub"},
      {L"a.dwg", L"../escaped.dwg", "/a.dwg", nullptr},
      {L"a.dwg", L"x/y.dwg", "/a.dwg", nullptr},
      {L"a.dwg", L"新图.dwg", "/新图.dwg", "/a.dwg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(CStringA(c.to)));
    HTREEITEM item = Find(view, nullptr, c.from);
    ASSERT_NE(nullptr, item);
    view->m_cTree.SelectItem(item);
    view->SendMessage(WM_COMMAND, CViewLeft::ID_RENAME);
    CEdit* edit = view->m_cTree.GetEditControl();
    ASSERT_NE(nullptr, edit);
    ZkEnterText(edit->GetSafeHwnd(), c.to);
    ZkPressKey(VK_RETURN);
    EXPECT_TRUE(Exists(lib + c.exists));
    if (c.gone) {
      EXPECT_FALSE(Exists(lib + c.gone));
    }
    // Expected after refused names as well as accepted ones.
    EXPECT_EQ(1, view->m_nNotify);
  }
  // Where "../escaped.dwg" would land when resolved from lib.
  EXPECT_FALSE(Exists(files.path + "/escaped.dwg"));
  EXPECT_NE(nullptr, Find(view, nullptr, L"sub2"));
}

TEST_F(FolderTree, FilesComeIntoTheLibraryAndTheSecondCopyOverwrites) {
  CViewLeft* view = Open(lib);
  view->m_cTree.SelectItem(Find(view, nullptr, L"a.dwg"));
  // With FILEDIA at 0 file prompts go to the command line, where TypedInput can answer them.
  ShortSysVarScope noDialog(L"FILEDIA", 0);
  {
    TypedInput in({W(files.path + "/outside.dwg")}, &log);
    view->SendMessage(WM_COMMAND, CViewLeft::ID_FILE_IN);
  }
  EXPECT_EQ("outside", readText(lib + "/outside.dwg"));
  // New contents tell an overwritten copy from one left as it was.
  writeText(files.path + "/outside.dwg", "changed");
  {
    TypedInput in({W(files.path + "/outside.dwg")}, &log);
    view->SendMessage(WM_COMMAND, CViewLeft::ID_FILE_IN);
  }
  EXPECT_EQ("changed", readText(lib + "/outside.dwg"));
  // a copy that fails is told on the command line
  view->m_cTree.SelectItem(Find(view, nullptr, L"a.dwg"));
  // Set after the selection, which writes m_sCurFile itself. The folder "gone" doesn't exist, so
  // the copy has no place to go.
  view->m_sCurFile = CString((files.path + "/gone/a.dwg").c_str());
  {
    TypedInput in({W(files.path + "/outside.dwg")}, &log);
    view->SendMessage(WM_COMMAND, CViewLeft::ID_FILE_IN);
  }
  EXPECT_NE(std::wstring::npos, log.find(L"无法复制文件<")) << log;
}

TEST_F(FolderTree, AnEmptyStartShowsTheDesktopAndTheKeysAreWrittenWhenTheTabGoes) {
  CViewLeft* view = Open("");
  HTREEITEM root = view->m_cTree.GetRootItem();
  ASSERT_NE(nullptr, root);
  EXPECT_TRUE(view->m_cTree.GetItemIDList(root).IsRoot());
  view->m_sCurFile = CString((lib + "/a.dwg").c_str());
  view->DestroyWindow();
  // Opened only after DestroyWindow, since the view writes its settings as it goes.
  CDataFile settings(VlSettFile());
  CString start, current;
  settings.GetData(L"ViewLeft", L"m_sStartPath", CString(L"<none>"), start);
  settings.GetData(L"ViewLeft", L"m_sCurFile ", CString(L"<none>"), current);
  EXPECT_EQ(CString(), start);
  EXPECT_EQ(W(lib + "/a.dwg"), std::wstring(current)) << readText(vl::Path(VlSettFile()));
}

}  // namespace
