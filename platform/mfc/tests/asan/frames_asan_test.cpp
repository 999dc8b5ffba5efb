// Frames made, refused, closed and made again under AddressSanitizer: the
// ownership rule (a frame deletes itself; watchers are cleared first) must
// leave nothing dangling.
#include <afxext.h>
#include <gtest/gtest.h>

namespace {

// Takes frames, documents and views through creation, refusal and closing, so that
// AddressSanitizer can report one that is freed twice or used after it is gone. Frames come from
// new and are not deleted here, because each deletes itself when its window is destroyed or cannot
// be made. ZkWatchFrame ties a slot pointer to a frame, and the tests expect null in it once the
// frame is gone.
const UINT IDR_A = 3500;

class CPlainDoc : public CDocument {
  DECLARE_DYNCREATE(CPlainDoc)
};
IMPLEMENT_DYNCREATE(CPlainDoc, CDocument)
class CPlainView : public CView {
  DECLARE_DYNCREATE(CPlainView)
 public:
  // Pure virtual in CView, so the class needs a body before the template can create it.
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPlainView, CView)

class CNoClientFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CNoClientFrame)
 public:
  // Refuses while the window is being created, so a window already exists and has to be torn down.
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override { return FALSE; }
};
IMPLEMENT_DYNCREATE(CNoClientFrame, CFrameWnd)

class CRefusingFrame : public CFrameWnd {
 public:
  // Refuses before any window exists, so no window message can trigger the deletion.
  BOOL PreCreateWindow(CREATESTRUCT&) override { return FALSE; }
};

class CBarsFrame : public CFrameWnd {
 public:
  CToolBar m_tool;
  CStatusBar m_status;
};

TEST(FramesAsan, CreateCloseAndCreateAgain) {
  for (int i = 0; i < 3; ++i) {
    CFrameWnd* slot = nullptr;
    CFrameWnd* f = new CFrameWnd;
    ZkWatchFrame(f, &slot);
    ASSERT_TRUE(f->LoadFrame(IDR_A));
    // SendMessage returns after the close has been handled, so f is already invalid here and only
    // slot may be looked at.
    f->SendMessage(WM_CLOSE);
    EXPECT_EQ(slot, nullptr);
  }
}

TEST(FramesAsan, FramesThatFailToLoadAreDeletedOnce) {
  CFrameWnd* slot = nullptr;
  CRefusingFrame* a = new CRefusingFrame;
  ZkWatchFrame(a, &slot);
  EXPECT_FALSE(a->Create(nullptr, L"a"));
  EXPECT_EQ(slot, nullptr);
  CNoClientFrame* b = new CNoClientFrame;
  ZkWatchFrame(b, &slot);
  EXPECT_FALSE(b->LoadFrame(IDR_A));  // the window is made and destroyed again
  EXPECT_EQ(slot, nullptr);
  // a template with such a frame gives null and no document
  CWinApp app(L"AsanFail");
  CMultiDocTemplate* t = new CMultiDocTemplate(IDR_A, RUNTIME_CLASS(CPlainDoc), RUNTIME_CLASS(CNoClientFrame),
                                               RUNTIME_CLASS(CPlainView));
  app.AddDocTemplate(t);
  EXPECT_EQ(t->OpenDocumentFile(nullptr), nullptr);
  // The document is made before its frame, so the failed open has to remove it again.
  EXPECT_EQ(t->GetFirstDocPosition(), nullptr);
}

TEST(FramesAsan, DocumentsViewsAndFramesGoTogether) {
  CWinApp app(L"AsanDocs");
  CMDIFrameWnd* main = new CMDIFrameWnd;
  ASSERT_TRUE(main->LoadFrame(IDR_A));
  app.m_pMainWnd = main;
  CMultiDocTemplate* t = new CMultiDocTemplate(IDR_A, RUNTIME_CLASS(CPlainDoc), RUNTIME_CLASS(CMDIChildWnd),
                                               RUNTIME_CLASS(CPlainView));
  app.AddDocTemplate(t);
  for (int i = 0; i < 3; ++i) ASSERT_NE(t->OpenDocumentFile(nullptr), nullptr);
  CMDIChildWnd* active = main->MDIGetActive();
  ASSERT_NE(active, nullptr);
  active->SendMessage(WM_CLOSE);  // its document goes with its only view
  int docs = 0;
  for (POSITION pos = t->GetFirstDocPosition(); pos; t->GetNextDoc(pos)) ++docs;
  EXPECT_EQ(docs, 2);
  // Closing the main frame takes the two remaining documents with it.
  main->SendMessage(WM_CLOSE);
  EXPECT_EQ(t->GetFirstDocPosition(), nullptr);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST(FramesAsan, AFrameWithAFloatingBarGoesWithItsMiniFrame) {
  for (int i = 0; i < 2; ++i) {
    CFrameWnd* slot = nullptr;
    CBarsFrame* f = new CBarsFrame;
    ZkWatchFrame(f, &slot);
    ASSERT_TRUE(f->Create(nullptr, L"bars"));
    ASSERT_TRUE(f->m_tool.Create(f));
    const UINT ids[] = {ID_FILE_NEW, ID_FILE_SAVE};
    f->m_tool.SetButtons(ids, 2);
    ASSERT_TRUE(f->m_status.Create(f));
    f->EnableDocking(CBRS_ALIGN_ANY);
    f->m_tool.EnableDocking(CBRS_ALIGN_ANY);
    f->DockControlBar(&f->m_tool);
    f->FloatControlBar(&f->m_tool, CPoint(100, 100));
    // The first pass closes the frame with the bar still floating, the second after it has left
    // its mini frame for the left side.
    if (i == 1) f->DockControlBar(&f->m_tool, AFX_IDW_DOCKBAR_LEFT);
    f->SendMessage(WM_CLOSE);
    EXPECT_EQ(slot, nullptr);
    // Runs messages still queued after the close, so that one reaching a freed window shows up in
    // this pass.
    ZkPumpMessages();
  }
}

}  // namespace
