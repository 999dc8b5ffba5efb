// The document/view architecture driven as a user drives it: a small SDI and
// MDI application with templates, menus, file dialogs and message boxes
// answered by a script; the command line and the program entry.
#include <afxext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include "test_folder.h"

namespace {

const UINT IDR_NOTE = 3100;

class CNoteDoc : public CDocument {
  DECLARE_DYNCREATE(CNoteDoc)
 public:
  CString m_text;
  int m_count = 0;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << m_text << m_count;
    else ar >> m_text >> m_count;
  }
  void DeleteContents() override {
    m_text.Empty();
    m_count = 0;
  }
};
IMPLEMENT_DYNCREATE(CNoteDoc, CDocument)

int g_updates = 0;
int g_viewCommands = 0;
class CNoteView : public CView {
  DECLARE_DYNCREATE(CNoteView)
 public:
  void OnDraw(CDC*) override {}
  void OnUpdate(CView*, LPARAM, CObject*) override { ++g_updates; }
  afx_msg void OnEditClear() { ++g_viewCommands; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CNoteView, CView)
BEGIN_MESSAGE_MAP(CNoteView, CView)
  ON_COMMAND(ID_EDIT_CLEAR, &CNoteView::OnEditClear)
END_MESSAGE_MAP()

class CNoteApp : public CWinApp {
 public:
  CNoteApp() : CWinApp(L"NoteTest") {}
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNoteApp, CWinApp)
  ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
END_MESSAGE_MAP()

void RegisterNoteResources() {
  AfxAddString(NULL, IDR_NOTE, L"Notes\n\nNote\nNote files (*.znt)\n.znt\nNote.Document\nNote Document");
  ZkMenuTemplate menu;
  menu.nID = IDR_NOTE;
  ZkMenuItem file{L"&File", 0, MF_POPUP, {}};
  file.sub.push_back({L"&New\tCtrl+N", ID_FILE_NEW, 0, {}});
  file.sub.push_back({L"&Open...", ID_FILE_OPEN, 0, {}});
  file.sub.push_back({L"&Save", ID_FILE_SAVE, 0, {}});
  file.sub.push_back({L"Save &As...", ID_FILE_SAVE_AS, 0, {}});
  ZkMenuItem edit{L"&Edit", 0, MF_POPUP, {}};
  edit.sub.push_back({L"Cle&ar", ID_EDIT_CLEAR, 0, {}});
  edit.sub.push_back({L"&Undo", ID_EDIT_UNDO, 0, {}});
  menu.items = {file, edit};
  AfxRegisterMenu(NULL, menu);
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class DocViewTest : public ::testing::Test {
 protected:
  std::string dir;
  std::wstring wdir;
  void SetUp() override {
    dir = ZkMakeTestFolder("zkdoc");
    ASSERT_FALSE(dir.empty());
    wdir = std::wstring(dir.begin(), dir.end());
    RegisterNoteResources();
    g_updates = g_viewCommands = 0;
  }
  void TearDown() override {
    ZkFailNextSaves(0);
    std::string cmd = "rm -rf '" + dir + "'";
    (void)system(cmd.c_str());
  }
  std::wstring Title(CWnd* w) {
    CString t;
    w->GetWindowText(t);
    return (LPCTSTR)t;
  }
};

TEST_F(DocViewTest, SdiNewEditSaveReopenAndAFailedSaveThatKeepsTheFrame) {
  CNoteApp app;
  app.AddDocTemplate(
      new CSingleDocTemplate(IDR_NOTE, RUNTIME_CLASS(CNoteDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CNoteView)));
  CZkUiScript script;
  ASSERT_TRUE(ZkChooseMenu(nullptr, L"File/New") == FALSE);  // no window, no menu
  app.OnFileNew();
  CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, app.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  CFrameWnd* watched = nullptr;
  ZkWatchFrame(frame, &watched);
  CNoteDoc* doc = DYNAMIC_DOWNCAST(CNoteDoc, frame->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Title(frame), std::wstring(L"Untitled - Notes"));
  EXPECT_EQ(g_updates, 1);  // the initial update
  CString ext;
  EXPECT_TRUE(doc->GetDocTemplate()->GetDocString(ext, CDocTemplate::filterExt));
  EXPECT_EQ(ext, CString(L".znt"));

  // A command of the view and one without a handler anywhere (greyed, not run).
  EXPECT_TRUE(ZkChooseMenu(frame, L"Edit/Clear"));
  EXPECT_EQ(g_viewCommands, 1);
  EXPECT_FALSE(ZkChooseMenu(frame, L"Edit/Undo"));
  EXPECT_FALSE(ZkChooseMenu(frame, L"Edit/Nothing"));

  // Edit, save through the save dialog: the file is the archive, byte for byte.
  doc->m_text = L"hello";
  doc->m_count = 42;
  doc->SetModifiedFlag();
  const std::wstring path = wdir + L"/first.znt";
  script.FileAnswer(path.c_str());
  EXPECT_TRUE(ZkChooseMenu(frame, L"File/Save"));
  const std::string fixture("\xFF\xFE\xFF\x05h\0e\0l\0l\0o\0\x2A\0\0\0", 18);
  EXPECT_EQ(ReadAll(dir + "/first.znt"), fixture);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(Title(frame), std::wstring(L"first.znt - Notes"));
  EXPECT_EQ(doc->GetPathName(), CString(path.c_str()));

  // A failed save reports, keeps the old file and the modified flag.
  doc->m_text = L"changed";
  doc->SetModifiedFlag();
  ZkFailNextSaves(1);
  script.MessageAnswer(IDOK);
  EXPECT_TRUE(ZkChooseMenu(frame, L"File/Save"));
  EXPECT_EQ(ReadAll(dir + "/first.znt"), fixture);
  EXPECT_TRUE(doc->IsModified());

  // Closing asks; "Yes" with a failing save cancels the close, so does "Cancel".
  script.m_log.clear();
  ZkFailNextSaves(1);
  script.MessageAnswer(IDYES);
  script.MessageAnswer(IDOK);
  frame->SendMessage(WM_CLOSE);
  ASSERT_NE(watched, nullptr);
  EXPECT_TRUE(::IsWindow(frame->m_hWnd));
  ASSERT_GE(script.m_log.size(), 1u);
  // one language, the buttons' own
  EXPECT_EQ(script.m_log[0], CString(L"message 是否将改动保存到 ") + path.c_str() + L"?");
  script.MessageAnswer(IDCANCEL);
  frame->SendMessage(WM_CLOSE);
  EXPECT_NE(watched, nullptr);
  // "No" closes: the frame goes and the watcher hears of it.
  script.MessageAnswer(IDNO);
  frame->SendMessage(WM_CLOSE);
  EXPECT_EQ(watched, nullptr);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(script.Pending(), 0);

  // Reopen: a new frame shows what was saved.
  CNoteDoc* again = DYNAMIC_DOWNCAST(CNoteDoc, app.OpenDocumentFile(path.c_str()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::wstring((LPCTSTR)again->m_text), L"hello");
  EXPECT_EQ(again->m_count, 42);
  EXPECT_FALSE(again->IsModified());
  ASSERT_NE(app.m_pMainWnd, nullptr);
  EXPECT_EQ(Title(app.m_pMainWnd), std::wstring(L"first.znt - Notes"));
  // The same file again is the document already open.
  EXPECT_EQ(app.OpenDocumentFile(path.c_str()), again);
  app.m_pMainWnd->DestroyWindow();
  ZkUnwatchFrame(&watched);
}

TEST_F(DocViewTest, OpeningAHostileFileFailsCleanlyAndOpenGoesThroughTheDialog) {
  CNoteApp app;
  app.AddDocTemplate(
      new CSingleDocTemplate(IDR_NOTE, RUNTIME_CLASS(CNoteDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CNoteView)));
  // A string that claims more characters than there are.
  {
    std::ofstream f(dir + "/bad.znt", std::ios::binary);
    f.write("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\x7F" "ab", 10);
  }
  CZkUiScript script;
  script.MessageAnswer(IDOK);
  EXPECT_EQ(app.OpenDocumentFile((wdir + L"/bad.znt").c_str()), nullptr);
  EXPECT_EQ(app.m_pMainWnd, nullptr);  // the frame made for it went
  script.MessageAnswer(IDOK);
  EXPECT_EQ(app.OpenDocumentFile((wdir + L"/missing.znt").c_str()), nullptr);

  // File/Open through the application's handler and the open dialog.
  {
    std::ofstream f(dir + "/good.znt", std::ios::binary);
    f.write("\xFF\xFE\xFF\x02o\0k\0\x07\0\0\0", 12);
  }
  app.OnFileNew();
  ASSERT_NE(app.m_pMainWnd, nullptr);
  script.FileAnswer((wdir + L"/good.znt").c_str());
  EXPECT_TRUE(ZkChooseMenu(app.m_pMainWnd, L"File/Open..."));
  CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, app.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  CNoteDoc* doc = DYNAMIC_DOWNCAST(CNoteDoc, frame->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_text, CString(L"ok"));
  EXPECT_EQ(doc->m_count, 7);
  frame->DestroyWindow();
}

TEST_F(DocViewTest, ViewsComeAndGoWithTheirDocument) {
  CNoteDoc* doc = new CNoteDoc;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AFX_WND, L"p", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, 0));
  CCreateContext ctx;
  ctx.m_pCurrentDoc = doc;
  CNoteView* a = new CNoteView;
  CNoteView* b = new CNoteView;
  ASSERT_TRUE(a->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent, 1, &ctx));
  ASSERT_TRUE(b->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent, 2, &ctx));
  EXPECT_EQ(a->GetDocument(), doc);
  int n = 0;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
    doc->GetNextView(pos);
    ++n;
  }
  EXPECT_EQ(n, 2);
  g_updates = 0;
  doc->UpdateAllViews(a);  // the sender is left out
  EXPECT_EQ(g_updates, 1);
  a->DestroyWindow();
  b->DestroyWindow();  // the last view takes the auto-deleting document (ASan would see a leak or a double free)
  parent.DestroyWindow();
}

TEST_F(DocViewTest, MdiChildrenActivateTileCascadeMinimiseAndRestore) {
  CNoteApp app;
  CMDIFrameWnd* main = new CMDIFrameWnd;
  ASSERT_TRUE(main->LoadFrame(IDR_NOTE));
  app.m_pMainWnd = main;
  main->ShowWindow(SW_SHOW);
  app.AddDocTemplate(new CMultiDocTemplate(IDR_NOTE, RUNTIME_CLASS(CNoteDoc), RUNTIME_CLASS(CMDIChildWnd),
                                           RUNTIME_CLASS(CNoteView)));
  app.OnFileNew();
  app.OnFileNew();
  CPtrArray kids;
  main->GetChildFrames(kids);
  ASSERT_EQ(kids.GetSize(), 2);
  CMDIChildWnd* second = (CMDIChildWnd*)kids[0];
  CMDIChildWnd* first = (CMDIChildWnd*)kids[1];
  EXPECT_EQ(main->MDIGetActive(), second);
  EXPECT_EQ(Title(first), std::wstring(L"Untitled1"));
  EXPECT_EQ(Title(second), std::wstring(L"Untitled2"));
  EXPECT_EQ(Title(main), std::wstring(L"Untitled2 - Notes"));
  // Commands go to the active child's view.
  EXPECT_TRUE(ZkChooseMenu(main, L"Edit/Clear"));
  EXPECT_EQ(g_viewCommands, 1);

  main->MDIActivate(first);
  EXPECT_EQ(main->MDIGetActive(), first);
  main->GetChildFrames(kids);
  EXPECT_EQ(kids[0], first);
  EXPECT_EQ(Title(main), std::wstring(L"Untitled1 - Notes"));

  CRect client;
  main->GetClientRect(&client);
  // Tile side by side (ID_WINDOW_TILE_VERT), then one above the other.
  main->SendMessage(WM_COMMAND, 57652);
  CRect r1, r2;
  first->GetWindowRect(&r1);
  second->GetWindowRect(&r2);
  main->ScreenToClient(&r1);
  main->ScreenToClient(&r2);
  EXPECT_EQ(r1, CRect(0, 0, client.Width() / 2, client.bottom));
  EXPECT_EQ(r2, CRect(client.Width() / 2, 0, client.right, client.bottom));
  main->SendMessage(WM_COMMAND, 57651);
  first->GetWindowRect(&r1);
  second->GetWindowRect(&r2);
  main->ScreenToClient(&r1);
  main->ScreenToClient(&r2);
  EXPECT_EQ(r1, CRect(0, 0, client.right, client.Height() / 2));
  EXPECT_EQ(r2.top, client.Height() / 2);
  // Cascade: a stair, the active child on top and last.
  main->SendMessage(WM_COMMAND, 57650);
  first->GetWindowRect(&r1);
  second->GetWindowRect(&r2);
  EXPECT_LT(r2.left, r1.left);
  EXPECT_LT(r2.top, r1.top);
  EXPECT_EQ(main->MDIGetActive(), first);

  // Minimise the active child: the other becomes active; restore brings it back where it was.
  CRect before;
  first->GetWindowRect(&before);
  first->ActivateFrame(SW_MINIMIZE);
  EXPECT_TRUE(first->IsIconic());
  EXPECT_EQ(main->MDIGetActive(), second);
  first->ActivateFrame(SW_RESTORE);
  EXPECT_FALSE(first->IsIconic());
  CRect after;
  first->GetWindowRect(&after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(main->MDIGetActive(), first);
  second->MDIMaximize();
  EXPECT_TRUE(second->IsZoomed());
  BOOL maximised = FALSE;
  main->MDIActivate(second);
  EXPECT_EQ(main->MDIGetActive(&maximised), second);
  EXPECT_TRUE(maximised);
  second->MDIRestore();
  EXPECT_FALSE(second->IsZoomed());

  // Closing a child activates the other; closing the main frame closes both documents.
  first->SendMessage(WM_CLOSE);
  EXPECT_EQ(main->MDIGetActive(), second);
  main->SendMessage(WM_CLOSE);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

struct ParseCase {
  const wchar_t* line;
  int command;
  const wchar_t* file;
  const wchar_t* printer;
};

TEST(CommandLine, SwitchesAndNamesAsTheShellGivesThem) {
  const ParseCase cases[] = {
      {L"", CCommandLineInfo::FileNew, L"", L""},
      {L"plain.znt", CCommandLineInfo::FileOpen, L"plain.znt", L""},
      {L"\"with blank.znt\"", CCommandLineInfo::FileOpen, L"with blank.znt", L""},
      {L"/p doc.znt", CCommandLineInfo::FilePrint, L"doc.znt", L""},
      {L"-p doc.znt", CCommandLineInfo::FilePrint, L"doc.znt", L""},
      {L"/pt doc.znt \"Office Printer\" drv port", CCommandLineInfo::FilePrintTo, L"doc.znt", L"Office Printer"},
      {L"/dde", CCommandLineInfo::FileDDE, L"", L""},
      {L"/p /dde doc.znt", CCommandLineInfo::FileDDE, L"doc.znt", L""},  // the last switch wins
      {L"/dde -p doc.znt", CCommandLineInfo::FilePrint, L"doc.znt", L""},
      {L"/P doc.znt", CCommandLineInfo::FileOpen, L"doc.znt", L""},  // switches are case-sensitive
      // A path from the root is a name, not a switch.
      {L"/home/u/doc.znt", CCommandLineInfo::FileOpen, L"/home/u/doc.znt", L""},
      {L"/p \"/home/u/my doc.znt\"", CCommandLineInfo::FilePrint, L"/home/u/my doc.znt", L""},
      {L"/pt /a/b.znt /a/lines.txt", CCommandLineInfo::FilePrintTo, L"/a/b.znt", L"/a/lines.txt"},
      {L"/Unregister", CCommandLineInfo::AppUnregister, L"", L""},
  };
  for (const ParseCase& c : cases) {
    CWinApp app(L"Parse");
    app.m_strCmdLine = c.line;
    app.m_lpCmdLine = app.m_strCmdLine.GetBuffer();
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ((int)info.m_nShellCommand, c.command) << c.line;
    EXPECT_EQ(info.m_strFileName, CString(c.file)) << c.line;
    EXPECT_EQ(info.m_strPrinterName, CString(c.printer)) << c.line;
  }
}

class CEntryApp : public CWinApp {
 public:
  explicit CEntryApp(BOOL init) : CWinApp(L"Entry"), m_init(init) {}
  BOOL m_init;
  int m_ran = 0;
  CCommandLineInfo m_info;
  BOOL InitInstance() override {
    ParseCommandLine(m_info);
    return m_init;
  }
  int Run() override {
    ++m_ran;
    return CWinApp::Run();
  }
  int ExitInstance() override { return 7; }
};

TEST(CommandLine, TheProgramEntryParsesAndEndsWithoutAMainWindow) {
  {
    CEntryApp app(TRUE);
    EXPECT_EQ(AfxWinMain(L"/pt a.znt \"P 1\""), 7);
    EXPECT_EQ((int)app.m_info.m_nShellCommand, (int)CCommandLineInfo::FilePrintTo);
    EXPECT_EQ(app.m_info.m_strPrinterName, CString(L"P 1"));
    EXPECT_EQ(app.m_ran, 0);  // TRUE without a main window ends at once
  }
  {
    CEntryApp app(FALSE);
    EXPECT_EQ(AfxWinMain(L"x.znt"), 7);
    EXPECT_EQ((int)app.m_info.m_nShellCommand, (int)CCommandLineInfo::FileOpen);
    EXPECT_EQ(app.m_ran, 0);
  }
}

TEST(Frames, AMainWindowThatIsNoFrameLeavesNoPointerBehindWhenItGoes) {
  // A program's main window may be a dialog (a palette, say); it deletes
  // itself when it goes, so the application must not keep it.
  CWinApp app(L"Palette");
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, L"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  app.m_pMainWnd = &main;
  EXPECT_EQ(AfxGetMainWnd(), &main);
  main.DestroyWindow();
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(Frames, AFrameThatFailsToLoadIsDeletedAndItsCreatorGetsNull) {
  class CRefusingFrame : public CFrameWnd {
   public:
    BOOL PreCreateWindow(CREATESTRUCT&) override { return FALSE; }
  };
  CFrameWnd* slot = nullptr;
  CRefusingFrame* f = new CRefusingFrame;
  ZkWatchFrame(f, &slot);
  EXPECT_FALSE(f->LoadFrame(IDR_NOTE));
  EXPECT_EQ(slot, nullptr);  // deleted (ASan checks that nothing touches it again)

  // A template whose frame fails gives null and leaves no document behind.
  CWinApp app(L"Failing");
  CSingleDocTemplate* t =
      new CSingleDocTemplate(IDR_NOTE, RUNTIME_CLASS(CNoteDoc), RUNTIME_CLASS(CFrameWnd), nullptr);
  app.AddDocTemplate(t);
  t->m_pFrameClass = nullptr;
  EXPECT_EQ(t->OpenDocumentFile(nullptr), nullptr);
  EXPECT_EQ(t->GetFirstDocPosition(), nullptr);
}

}  // namespace

namespace {
// A frame naming itself while it creates, as frames that build their caption
// from their own state do.
class CSelfNamedFrame : public CFrameWnd {
 public:
  int OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    m_strTitle = L"Named in OnCreate";
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfNamedFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(DocViewTest, ATitleSetWhileTheFrameCreatesItselfStays) {
  CSelfNamedFrame* f = new CSelfNamedFrame;
  ASSERT_TRUE(f->LoadFrame(IDR_NOTE, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
  EXPECT_EQ(std::wstring((LPCTSTR)f->GetTitle()), L"Named in OnCreate");
  CString text;
  f->GetWindowText(text);
  EXPECT_EQ(std::wstring((LPCTSTR)text), L"Named in OnCreate");
  f->DestroyWindow();
}
}  // namespace
