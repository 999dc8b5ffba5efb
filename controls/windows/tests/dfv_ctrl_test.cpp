// A document, frame and view inside a test dialog: the frame over the
// placeholder, New and Open reusing frame and document, the template's file
// dialogs, saving under a proposed name, a failed save, a frame that cannot
// load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DFVCtrl.h"
#include "ctrl_test_util.h"

namespace dfv_ctrl_test {

// Puts an MFC document template inside a dialog. CHostDialog registers its resources on
// construction, and its OnInitDialog passes the placeholder id and three runtime classes to the
// control, which builds the template and, given a view class, the frame, view and document. Tests
// change those members before dlg.Create, since creation uses them at once, then reach the results
// through the template. Prompts are answered by a script or answerer that must be in place before
// the key press or save that raises them.
const UINT kDialog = 34210;
const UINT kResource = 34211;
const UINT kPlaceholder = 229;

// Counts destructions across the whole process, so a test compares against a value taken
// beforehand rather than against zero.
int& DocsDeleted() {
  static int n = 0;
  return n;
}

class CNoteDoc : public CDFVDocument {
  DECLARE_DYNCREATE(CNoteDoc)
 public:
  CString m_text;
  ~CNoteDoc() override { ++DocsDeleted(); }
  BOOL OnNewDocument() override {
    // The base class may refuse; the text is then left as it was.
    if (!CDFVDocument::OnNewDocument()) return FALSE;
    // New reuses the same object, so the old text has to be emptied here; a constructor would not
    // run again.
    m_text.Empty();
    return TRUE;
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_text;
    else
      ar >> m_text;
  }
};
IMPLEMENT_DYNCREATE(CNoteDoc, CDFVDocument)

class CNoteView : public CView {
  DECLARE_DYNCREATE(CNoteView)
 public:
  // Pure virtual in CView, so it needs a body even with nothing to draw.
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CNoteView, CView)

class CNoteFrame : public CDFVFrameWnd {
  DECLARE_DYNCREATE(CNoteFrame)
};
IMPLEMENT_DYNCREATE(CNoteFrame, CDFVFrameWnd)

// A frame whose window cannot be made.
class CBrokenFrame : public CDFVFrameWnd {
  DECLARE_DYNCREATE(CBrokenFrame)
 protected:
  // Answering -1 to WM_CREATE makes Windows destroy the window, so creating the frame fails.
  afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBrokenFrame, CDFVFrameWnd)
BEGIN_MESSAGE_MAP(CBrokenFrame, CDFVFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

void RegisterResources() {
  static bool done = false;
  // Each host dialog calls this from its constructor, but the registrations are for the process
  // and are made once.
  if (done) return;
  done = true;
  ZkDlgTemplate t(kDialog, L"Project", 10, 10, 240, 160, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE);
  t.LText(L"", kPlaceholder, 20, 16, 150, 100);
  AfxRegisterDialog(NULL, t);
  // Newline-separated parts for the document template. The tests below rely on the first as the
  // frame's title, and on "Note files (*.nte)" and ".nte" for the file dialogs.
  AfxAddString(NULL, kResource, L"Notes\n\nNote\nNote files (*.nte)\n.nte\nNote.Document\nNote Document");
  ZkMenuTemplate m;
  m.nID = kResource;
  m.items.push_back(ZkMenuItem{L"&File", 0, MF_POPUP, {ZkMenuItem{L"&New", ID_FILE_NEW, 0, {}},
                                                       ZkMenuItem{L"&Open...", ID_FILE_OPEN, 0, {}}}});
  AfxRegisterMenu(NULL, m);
  // String, menu and accelerators share one id, because the control is given a single resource id
  // for them.
  AfxRegisterAccelerators(NULL, kResource, {ACCEL{FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
                                            ACCEL{FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN}});
}

class CHostDialog : public CDialog {
 public:
  CDFVCtrl m_ctrl;
  UINT m_item = kPlaceholder;
  CRuntimeClass* m_doc = RUNTIME_CLASS(CNoteDoc);
  CRuntimeClass* m_frame = RUNTIME_CLASS(CNoteFrame);
  CRuntimeClass* m_view = RUNTIME_CLASS(CNoteView);
  // Registered here so that the template exists by the time dlg.Create(kDialog) looks it up.
  CHostDialog() : CDialog(kDialog) { RegisterResources(); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Created at this point because the placeholder item does not exist before the dialog's own
    // controls do.
    return m_ctrl.Create(this, m_item, kResource, m_doc, m_frame, m_view, WS_CHILD | WS_VISIBLE | WS_BORDER, 0);
  }
};

class DFVCtrlTest : public ::testing::Test {
 protected:
  ctrl_test::TempDir tmp;
  CHostDialog dlg;
  void TearDown() override {
    // The window goes first: its frame and document still refer to the template deleted next.
    if (dlg.m_hWnd) dlg.DestroyWindow();
    delete dlg.m_ctrl.m_pDocTemplate;  // the control leaves its template to the owner
    ZkResetInput();
  }
  CDFVDocTemplate* Tmpl() { return dlg.m_ctrl.m_pDocTemplate; }
  // The template's first document, or null when it has none; the cast relies on m_doc being
  // CNoteDoc.
  CNoteDoc* Doc() {
    POSITION pos = Tmpl()->GetFirstDocPosition();
    return pos ? (CNoteDoc*)Tmpl()->GetNextDoc(pos) : nullptr;
  }
  CFrameWnd* Frame() { return Tmpl()->m_pHostedFrame; }
  // A key pressed with Ctrl in the view, as the user presses it.
  void CtrlKey(UINT vk) {
    // Keys go to the focused window, so the view needs the focus for the frame's accelerators to
    // see them. Pumping afterwards lets the command finish before the test goes on.
    Frame()->GetActiveView()->SetFocus();
    ZkPressKey(vk, MK_CONTROL);
    ZkPumpMessages();
  }
  std::wstring Write(const std::string& name, const wchar_t* text) {
    // Saved through the document's own Serialize, so Open reads back the same archive format. The
    // object belongs to no template and is deleted here, which also raises DocsDeleted.
    CNoteDoc* doc = (CNoteDoc*)RUNTIME_CLASS(CNoteDoc)->CreateObject();
    doc->m_text = text;
    std::wstring path = tmp.W(name).GetString();
    EXPECT_TRUE(doc->OnSaveDocument(path.c_str()));
    delete doc;
    return path;
  }
};

TEST_F(DFVCtrlTest, TheFrameCoversThePlaceholderWithItsDocumentAndView) {
  ASSERT_TRUE(dlg.Create(kDialog));
  CWnd* placeholder = dlg.GetDlgItem(kPlaceholder);
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->m_hWnd, dlg.m_ctrl.m_hWnd);  // the control took the item
  CRect want;
  placeholder->GetWindowRect(&want);
  // Compared in the dialog's client coordinates, the system in which a child frame is placed.
  dlg.ScreenToClient(&want);
  ASSERT_TRUE(Frame());
  CRect got;
  Frame()->GetWindowRect(&got);
  dlg.ScreenToClient(&got);
  EXPECT_EQ(want, got);
  EXPECT_EQ(want, Tmpl()->m_rectFrame);
  EXPECT_EQ(&dlg, Frame()->GetParent());
  EXPECT_TRUE(Frame()->IsKindOf(RUNTIME_CLASS(CNoteFrame)));
  ASSERT_TRUE(Frame()->GetActiveView());
  EXPECT_TRUE(Frame()->GetActiveView()->IsKindOf(RUNTIME_CLASS(CNoteView)));
  ASSERT_TRUE(Doc());
  EXPECT_EQ(Doc(), Frame()->GetActiveDocument());
  EXPECT_EQ(Tmpl(), Doc()->GetDocTemplate());
  EXPECT_EQ(&dlg, Tmpl()->m_pHostWnd);
  EXPECT_EQ(DWORD(WS_CHILD | WS_VISIBLE | WS_BORDER), Tmpl()->m_dwFrameStyle);
  CString title;
  Frame()->GetWindowText(title);
  EXPECT_EQ(CString(L"Notes"), Frame()->GetTitle());
  EXPECT_EQ(kResource, Frame()->m_nIDHelp);
  EXPECT_TRUE(Frame()->m_hMenuDefault);
  EXPECT_TRUE(Frame()->m_hAccelTable);
}

TEST_F(DFVCtrlTest, WithoutAViewClassNoDocumentIsOpened) {
  dlg.m_view = nullptr;
  ASSERT_TRUE(dlg.Create(kDialog));
  ASSERT_TRUE(Tmpl());
  // The template is still made and tied to its host; just the opening of a first document is left
  // out.
  EXPECT_EQ(nullptr, Doc());
  EXPECT_EQ(nullptr, Frame());
  EXPECT_EQ(&dlg, Tmpl()->m_pHostWnd);
}

TEST_F(DFVCtrlTest, AMissingPlaceholderLeavesTheRectangleEmpty) {
  // No item has this id, so there is no window to take over and no rectangle to copy.
  dlg.m_item = 999;
  ASSERT_TRUE(dlg.Create(kDialog));
  EXPECT_EQ(nullptr, dlg.m_ctrl.m_hWnd);
  EXPECT_TRUE(Tmpl()->m_rectFrame.IsRectNull());
  ASSERT_TRUE(Frame());  // the owner places it later
  EXPECT_TRUE(Doc());
}

TEST_F(DFVCtrlTest, OpenAndNewReuseTheFrameAndTheDocument) {
  std::wstring file = Write("first.nte", L"hello");
  ASSERT_TRUE(dlg.Create(kDialog));
  CNoteDoc* doc = Doc();
  CFrameWnd* frame = Frame();
  CZkUiScript script;
  std::map<std::wstring, std::wstring> fields;
  // Replaces the script's answerer so the prompt can be recorded as well as answered; the one
  // returned is put back after the key.
  ZkAnswerer inner = ZkSetAnswerer([&](const ZkPrompt& p) {
    fields = p.fields;
    fields[L"caption"] = p.caption;
    ZkAnswer a;
    a.id = IDOK;
    a.text = file;
    return a;
  });
  CtrlKey('O');
  ZkSetAnswerer(inner);
  // The template's own filter comes first, then all files. The extension ".nte" becomes the
  // pattern "*.nte" and, without its dot, the default extension.
  EXPECT_EQ(L"Note files (*.nte)|*.nte|所有文件 (*.*)|*.*||", fields[L"filter"]);
  EXPECT_EQ(L"1", fields[L"filterindex"]);
  EXPECT_EQ(L"nte", fields[L"defext"]);
  EXPECT_EQ(L"打开", fields[L"caption"]);
  // Equal pointers show reuse: the file was read into the existing document.
  EXPECT_EQ(doc, Doc());
  EXPECT_EQ(frame, Frame());
  EXPECT_EQ(CString(L"hello"), doc->m_text);
  EXPECT_EQ(CString(file.c_str()), doc->GetPathName());
  // The document now has a path and text, so New has something to clear; being unmodified, it
  // raises no save question.
  CtrlKey('N');
  EXPECT_EQ(doc, Doc());
  EXPECT_EQ(frame, Frame());
  EXPECT_TRUE(doc->m_text.IsEmpty());
  EXPECT_TRUE(doc->GetPathName().IsEmpty());
}

TEST_F(DFVCtrlTest, CancelAtTheSaveQuestionKeepsTheFirstDocument) {
  std::wstring file = Write("other.nte", L"other");
  ASSERT_TRUE(dlg.Create(kDialog));
  CNoteDoc* doc = Doc();
  doc->m_text = L"typed";
  // Without the flag Open would replace the text unasked and the queued message answer would stay
  // unused.
  doc->SetModifiedFlag(TRUE);
  CZkUiScript script;
  script.FileAnswer(file.c_str());
  script.MessageAnswer(IDCANCEL);
  CtrlKey('O');
  // Nothing pending means both the file dialog and the question really came up.
  EXPECT_EQ(0, script.Pending());
  EXPECT_EQ(doc, Doc());
  EXPECT_EQ(CString(L"typed"), doc->m_text);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(doc->GetPathName().IsEmpty());
}

TEST_F(DFVCtrlTest, SavingProposesTheTitleUpToTheFirstStopCharacterWithTheExtension) {
  ASSERT_TRUE(dlg.Create(kDialog));
  struct Case {
    const wchar_t* title;
    BOOL replace;
    const wchar_t* proposed;
    const wchar_t* caption;
  } cases[] = {
      {L"a#b", TRUE, L"a.nte", L"另存为"},
      {L"plan 2;x", TRUE, L"plan.nte", L"另存为"},
      {L"a#b", FALSE, L"", L"副本另存为"},  // a copy proposes no name
  };
  for (const Case& c : cases) {
    CNoteDoc* doc = Doc();
    // The loop reuses one document, and a save with replace leaves its path there; it is cleared
    // so each case starts unnamed.
    doc->SetPathName(L"", FALSE);
    doc->SetTitle(c.title);
    doc->m_text = L"saved";
    std::wstring proposed, caption;
    // The suffix keeps the two "a#b" cases on separate files, so the copy does not meet one that
    // already exists.
    std::wstring target = tmp.W(CStringA(c.title).GetString() + std::string(c.replace ? "-r" : "-c") + ".nte").GetString();
    ZkAnswerer inner = ZkSetAnswerer([&](const ZkPrompt& p) {
      proposed = p.fields.at(L"file");
      caption = p.caption;
      ZkAnswer a;
      a.id = IDOK;
      a.text = target;
      return a;
    });
    EXPECT_TRUE(doc->DoSave(NULL, c.replace)) << CStringA(c.title).GetString();
    ZkSetAnswerer(inner);
    EXPECT_EQ(c.proposed, proposed) << CStringA(c.title).GetString();
    EXPECT_EQ(c.caption, caption);
    EXPECT_TRUE(std::filesystem::exists(target));
    // A save makes the target the document's path, while a copy leaves the document unnamed.
    EXPECT_EQ(c.replace ? CString(target.c_str()) : CString(), doc->GetPathName());
  }
}

TEST_F(DFVCtrlTest, AFailedSaveLeavesTheFileTheUserChoseToReplace) {
  ASSERT_TRUE(dlg.Create(kDialog));
  std::string path = tmp / "kept.nte";
  ctrl_test::WriteFile(path, "old bytes");
  CZkUiScript script;
  script.FileAnswer(tmp.W("kept.nte"));
  script.MessageAnswer(IDYES);  // replace it
  // Makes the next save fail after the user has agreed to replace the file, when the old bytes are
  // most at risk.
  ZkFailNextSaves(1);
  EXPECT_FALSE(Doc()->DoSave(NULL, TRUE));
  // Reset so that no failure is left over for a later save.
  ZkFailNextSaves(0);
  EXPECT_EQ("old bytes", ctrl_test::ReadFile(path));
  EXPECT_TRUE(Doc()->GetPathName().IsEmpty());
}

TEST_F(DFVCtrlTest, AFrameThatCannotLoadIsReportedAndTheDocumentDeleted) {
  dlg.m_frame = RUNTIME_CLASS(CBrokenFrame);
  CZkUiScript script;
  int before = DocsDeleted();
  // Creating the dialog succeeds all the same; the failure shows in the messages and in the empty
  // template.
  ASSERT_TRUE(dlg.Create(kDialog));
  EXPECT_EQ(before + 1, DocsDeleted());
  EXPECT_EQ(nullptr, Doc());
  EXPECT_EQ(nullptr, Frame());
  // Order matters: the frame's failure is reported first, then the empty document that could not
  // be made because of it.
  EXPECT_EQ((std::vector<CString>{L"message cannot load create the frame", L"message 未能创建空文档。"}), script.m_log);
}

}  // namespace dfv_ctrl_test
