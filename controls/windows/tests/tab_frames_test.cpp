// Tabbed frames and views driven as a user would: tabs added, clicked and
// closed on a test frame with strip 30033, the MDI frame's strip following
// its children, and a tab view filled, switched, laid out and emptied.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TabMDIFrameWnd.h"
#include "TabSDIFrameWnd.h"
#include "TabView.h"
#include "ZKDocument.h"
#include "kits_render.h"

namespace tab_frames_test {

using namespace kits_test;

// The message maps below route notifications by this id, and the frames create their strips with
// it. A strip made under another id would show, but its clicks would not reach the handlers.
const UINT ID_STRIP = 30033;

// Views that count their initial updates and their destruction by name.
std::map<std::wstring, int>& Destroyed() {
  // The map outlives any one test, so counts from an earlier test stay in it until a fixture's
  // SetUp or the test itself clears it.
  static std::map<std::wstring, int> m;
  return m;
}

// It is dynamically creatable because the MDI test hands its runtime class to a create context,
// while the other tests make it through MakeView.
class CCountView : public CView {
  DECLARE_DYNCREATE(CCountView)
 public:
  std::wstring m_name = L"?";
  int m_nInitial = 0;
  int m_nActivated = 0;
  bool m_bThrowOnActivate = false;
  // The count goes under the name held at the moment of destruction. A name not yet in the map
  // starts at zero, so one destruction gives 1 and a repeated one would show as 2.
  ~CCountView() override { ++Destroyed()[m_name]; }
  void OnDraw(CDC* pDC) override {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, RGB(200, 230, 255));
    pDC->TextOut(4, 4, m_name.c_str());
  }
  void OnInitialUpdate() override {
    ++m_nInitial;
    CView::OnInitialUpdate();
  }
  void OnActivateView(BOOL bActivate, CView* a, CView* d) override {
    if (bActivate) {
      ++m_nActivated;
      // The throw comes after the count and before the base class call, so an activation that
      // fails is still counted but does not reach CView.
      if (m_bThrowOnActivate) AfxThrowUserException();
    }
    CView::OnActivateView(bActivate, a, d);
  }
};
IMPLEMENT_DYNCREATE(CCountView, CView)

CCountView* MakeView(CWnd* parent, const wchar_t* name, UINT id = ZK_TABVIEW_ID_CURRENT,
                     DWORD style = WS_CHILD | WS_VISIBLE) {
  // The view is allocated on the heap because a CView deletes itself once its window is destroyed.
  // Callers keep only a plain pointer, which must not be used after that.
  CCountView* v = new CCountView;
  // The name is set before the window exists, so a view that dies early is still counted under its
  // own name.
  v->m_name = name;
  if (!v->Create(NULL, NULL, style, CRect(0, 0, 10, 10), parent, id)) return nullptr;
  return v;
}

// A document that writes down its views each time the list changes.
class CRecDoc : public CDocument {
 public:
  std::vector<std::vector<CView*>> m_lists;
  // The list is written down before the base class is called, because CDocument deletes an
  // auto-delete document once its last view is gone. After that call the object may no longer
  // exist.
  void OnChangedViewList() override {
    std::vector<CView*> now;
    POSITION pos = GetFirstViewPosition();
    while (pos) now.push_back(GetNextView(pos));
    m_lists.push_back(now);
    CDocument::OnChangedViewList();
  }
};

// The suite's kind of tabbed frame: strip 30033, a fixed caption, both
// notifications mapped, and a switch to refuse closing the current tab.
class CTestTabFrame : public CTabSDIFrameWnd {
 public:
  BOOL m_bVeto = FALSE;
  CTestTabFrame() {
    // Both members are set in the constructor because OnCreate runs during Create and builds the
    // strip from there. Setting them after Create would be too late for the strip's id.
    m_strCaption = L"参数表";
    m_nTabCtrlID = ID_STRIP;
  }
  // A return of FALSE keeps the current tab, and TRUE lets the close button remove it.
  BOOL OnDeleteActiveView() override { return !m_bVeto; }
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    // The base class goes first, since the strip is made as a part of an already working frame.
    // Returning -1 makes the window's creation fail, and Open then gives null.
    if (CTabSDIFrameWnd::OnCreate(lpcs) == -1) return -1;
    CreateTabCtrl();
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestTabFrame, CTabSDIFrameWnd)
  ON_WM_CREATE()
  ON_NOTIFY(CTCN_SELCHANGE, ID_STRIP, &CTestTabFrame::OnSelchangeTabctrl)
  ON_NOTIFY(NM_CLICK, ID_STRIP, &CTestTabFrame::OnClickTabctrl)
END_MESSAGE_MAP()

template <class F>
F* Open(CFrameWnd*& watched, DWORD style = WS_OVERLAPPEDWINDOW) {
  ZkResetInput();
  F* f = new F;
  // The watch is set before Create and takes the address of the caller's pointer, so that variable
  // must outlive the frame. The tests expect it to be null once the frame has gone, which is how
  // they see destruction without touching the deleted object.
  ZkWatchFrame(f, &watched);
  if (!f->Create(NULL, L"窗口", style, CRect(0, 0, 640, 480))) return nullptr;
  f->ShowWindow(SW_SHOW);
  return f;
}

CView* TabData(CCustomTabCtrl& tabs, int i) {
  DWORD_PTR d = 0;
  // The strip keeps each tab's view pointer as its item data. An index the strip refuses gives
  // null here instead of a cast of whatever the variable held.
  return tabs.GetItemData(i, d) ? (CView*)d : nullptr;
}

// Clicks the strip: a tab by its label, or the close button.
void ClickStrip(CWnd* top, CCustomTabCtrl& tabs, const wchar_t* label) {
  Rendered r;
  // The place to click is taken from what the strip really drew, so the helper needs no knowledge
  // of tab widths or of where the buttons lie.
  Render(top->m_hWnd, r);
  CRect hit;
  if (label) {
    auto v = Find(r, tabs.m_hWnd, L"DrawText", label);
    // A fatal failure leaves only this helper, not the test that called it. The test goes on
    // without the click, and its later checks then fail as well.
    ASSERT_FALSE(v.empty()) << "no tab " << label;
    hit = v[0]->rect;
  } else {
    // The frame control's type sits in the high word of the flags and its state in the low word,
    // so the shift picks out caption buttons whatever their state. If several match, the last one
    // drawn is taken.
    for (auto* b : Find(r, tabs.m_hWnd, L"DrawFrameControl"))
      if ((b->flags >> 16) == DFC_CAPTION) hit = b->rect;
    ASSERT_FALSE(hit.IsRectEmpty()) << "no close button";
  }
  CRect c = InTop(top->m_hWnd, tabs.m_hWnd, true);
  // The drawn rectangle is in the top window's picture, while a click needs the strip's own client
  // coordinates. With the strip's client area starting at (0, 450), a hit centred on (30, 460)
  // becomes (30, 10).
  hit.OffsetRect(-c.left, -c.top);
  ZkAdvanceAndPump(2000);
  ZkClick(tabs.m_hWnd, hit.CenterPoint().x, hit.CenterPoint().y);
}

class TabSDIFrameTest : public ::testing::Test {
 protected:
  CFrameWnd* watched = nullptr;
  CTestTabFrame* f = nullptr;
  void SetUp() override {
    Destroyed().clear();
    // With FWS_ADDTOTITLE, MFC works the document's title into the frame's caption, so the caption
    // checks can tell the frame's own fixed text from the usual one.
    f = Open<CTestTabFrame>(watched, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
    ASSERT_TRUE(f);
  }
  void TearDown() override {
    ZkResetInput();
    // A test may have destroyed the frame already. The watched pointer is null then, and a second
    // DestroyWindow on the deleted object is avoided. The member f is not cleared and must not be
    // asked instead.
    if (watched) watched->DestroyWindow();
    EXPECT_EQ(watched, nullptr);
  }
  // Views named "0", "1" … added in order; the first one stays current
  // unless `last` is set (then the last added is).
  std::vector<CCountView*> Fill(int n) {
    std::vector<CCountView*> v;
    for (int i = 0; i < n; ++i) {
      CCountView* view = MakeView(f, std::to_wstring(i).c_str());
      // These are EXPECT checks because the function returns a value, and the fatal ASSERT forms
      // compile only in functions returning void.
      EXPECT_TRUE(view);
      // The label equals the view's name, so ClickStrip can find view 1 by the label "1". Each
      // call also switches to the view it adds, leaving index n - 1 current.
      EXPECT_EQ(f->AddView(CString(std::to_wstring(i).c_str()), view, L"tip"), 1);
      v.push_back(view);
    }
    return v;
  }
  CString Text() {
    CString s;
    f->GetWindowText(s);
    return s;
  }
};

TEST_F(TabSDIFrameTest, CreationSetsTheStripAndTheCaption) {
  EXPECT_EQ(f->GetTitle(), CString(L"参数表"));
  ASSERT_TRUE(f->GetTabCtrl().GetSafeHwnd());
  EXPECT_EQ((UINT)f->GetTabCtrl().GetDlgCtrlID(), ID_STRIP);
  // The mask keeps the low word, where a control's own style bits live. The general window styles
  // such as WS_CHILD are in the high word and are left out of the comparison.
  EXPECT_EQ(f->GetTabCtrl().GetStyle() & 0xFFFF, (DWORD)0x26E);
  EXPECT_EQ(f->GetTabCount(), 0);
  // The frame reports 0 for an empty strip as well as for the first tab, so a caller has to look
  // at GetTabCount to tell the two apart.
  EXPECT_EQ(f->GetCurView(), 0);  // none
  // the button tips, as the strip's tool tip holds them
  CString tip;
  f->GetTabCtrl().m_ctrlToolTip.GetText(tip, &f->GetTabCtrl(), 105);
  EXPECT_EQ(tip, CString(L"关闭"));
}

TEST_F(TabSDIFrameTest, FirstViewMakesAPlainDocumentAndSecondSwitches) {
  EXPECT_EQ(f->AddView(L"null", nullptr, L""), 0);
  EXPECT_EQ(f->GetTabCount(), 0);
  // The caption is read before the first view arrives, because the document made for that view
  // takes its title from it and the caption may change afterwards.
  CString before = Text();
  CCountView* a = MakeView(f, L"a");
  ASSERT_EQ(f->AddView(L"A", a, L"tip A"), 1);
  CDocument* doc = f->GetActiveDocument();
  ASSERT_TRUE(doc);
  EXPECT_TRUE(dynamic_cast<CZKDocument*>(doc));
  EXPECT_EQ(doc->GetTitle(), before);
  EXPECT_EQ(a->m_nInitial, 1);
  EXPECT_EQ(f->GetActiveView(), a);
  EXPECT_EQ(f->GetCurView(), 0);

  CCountView* b = MakeView(f, L"b");
  ASSERT_EQ(f->AddView(L"B", b, L"tip B"), 1);
  EXPECT_EQ(f->GetActiveDocument(), doc);  // the same document
  EXPECT_EQ(f->GetActiveView(), b);
  EXPECT_EQ(b->GetDocument(), doc);
  // Only the current view is attached to the document. The one switched away from keeps its window
  // and its tab but loses the document, its visibility and the current id.
  EXPECT_EQ(a->GetDocument(), nullptr);
  EXPECT_EQ(b->GetDlgCtrlID(), ZK_TABVIEW_ID_CURRENT);
  EXPECT_EQ(a->GetDlgCtrlID(), ZK_TABVIEW_ID_OTHER);
  EXPECT_TRUE(b->IsWindowVisible());
  EXPECT_FALSE(a->IsWindowVisible());
  EXPECT_EQ(f->GetCurView(), 1);
  EXPECT_EQ(f->GetTabCount(), 2);
  EXPECT_EQ(Text(), CString(L"参数表"));
  // the current view fills what the strip leaves
  CRect client, view, strip;
  f->GetClientRect(&client);
  b->GetWindowRect(&view);
  // GetWindowRect answers in screen coordinates, so the rectangle is moved into the frame's client
  // area before it is compared with sizes taken there.
  f->ScreenToClient(&view);
  strip = InClient(f, &f->GetTabCtrl());
  // The strip lies along the bottom and the view gets the rest. With a client area 450 high and a
  // strip 20 high, the view runs from 0 to 430 and the strip from 430 to 450.
  EXPECT_EQ(view, CRect(0, 0, client.right, client.bottom - strip.Height()));
  EXPECT_EQ(strip.bottom, client.bottom);
  CString tip;
  // Tips are numbered from one, so the tab at index 1 answers to id 2.
  f->GetTabCtrl().m_ctrlToolTip.GetText(tip, &f->GetTabCtrl(), 2);
  EXPECT_EQ(tip, CString(L"tip B"));
}

TEST_F(TabSDIFrameTest, ASwitchAttachesTheNewViewBeforeDetachingTheOld) {
  CRecDoc* doc = new CRecDoc;
  CCountView* a = MakeView(f, L"a");
  doc->AddView(a);
  // The view is made active without notification, which gives the frame an active document before
  // AddView is called. AddView therefore makes no document and sends no initial update.
  f->SetActiveView(a, FALSE);
  ASSERT_EQ(f->AddView(L"A", a, L""), 1);  // a document already: only added
  EXPECT_EQ(a->m_nInitial, 0);
  CCountView* b = MakeView(f, L"b", ZK_TABVIEW_ID_OTHER, WS_CHILD);
  // Adding the first view has already written an entry, so the record is emptied to leave just
  // what the switch does.
  doc->m_lists.clear();
  ASSERT_EQ(f->AddView(L"B", b, L""), 1);
  ASSERT_EQ(doc->m_lists.size(), 2u);
  EXPECT_EQ(doc->m_lists[0], (std::vector<CView*>{a, b}));
  // The order matters for the document's life: if the old view left first, the list would be empty
  // for a moment and an auto-delete document would delete itself in the middle of the switch.
  EXPECT_EQ(doc->m_lists[1], (std::vector<CView*>{b}));
  doc->m_lists.clear();
  EXPECT_EQ(f->SetCurView(0), 1);
  // Going back gives the mirror image: a joins behind b, and then b leaves.
  EXPECT_EQ(doc->m_lists, (std::vector<std::vector<CView*>>{{b, a}, {a}}));
  EXPECT_EQ(Text(), CString(L"参数表"));
}

TEST_F(TabSDIFrameTest, SetCurViewOnTheCurrentTabOrOutOfRangeChangesNothing) {
  auto v = Fill(3);  // the last added is current
  CDocument* doc = f->GetActiveDocument();
  EXPECT_EQ(f->GetCurView(), 2);
  // The count is noted after filling, so the check below shows that choosing the current tab again
  // returns success without a second activation.
  int activated = v[2]->m_nActivated;
  EXPECT_EQ(f->SetCurView(2), 1);
  EXPECT_EQ(f->GetActiveView(), v[2]);
  EXPECT_EQ(v[2]->m_nActivated, activated);
  EXPECT_EQ(f->GetActiveDocument(), doc);
  EXPECT_EQ(v[2]->GetDlgCtrlID(), ZK_TABVIEW_ID_CURRENT);
  EXPECT_TRUE(v[2]->IsWindowVisible());
  // These are one below the first index, one past the last of three tabs, and one far outside.
  for (int bad : {-1, 3, 100}) {
    EXPECT_EQ(f->SetCurView(bad), 0) << bad;
    EXPECT_EQ(f->GetCurView(), 2);
    EXPECT_EQ(f->GetActiveView(), v[2]);
  }
  EXPECT_EQ(f->SetCurView(0), 1);
  EXPECT_EQ(f->GetCurView(), 0);  // the first tab, as for none
  EXPECT_EQ(f->GetActiveView(), v[0]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v[i]->IsWindowVisible() != FALSE, i == 0) << i;
    EXPECT_EQ(v[i]->GetDlgCtrlID(), i == 0 ? ZK_TABVIEW_ID_CURRENT : ZK_TABVIEW_ID_OTHER) << i;
    EXPECT_EQ(v[i]->GetDocument(), i == 0 ? doc : nullptr) << i;
  }
}

TEST_F(TabSDIFrameTest, ClickingATabSwitchesAndKeepsTheCaption) {
  auto v = Fill(3);
  // The document gets a title unlike the frame's caption, so a caption rebuilt from the document
  // after the switch would be noticed.
  f->GetActiveDocument()->SetTitle(L"文档");
  ClickStrip(f, f->GetTabCtrl(), L"1");
  EXPECT_EQ(f->GetActiveView(), v[1]);
  EXPECT_EQ(f->GetTabCtrl().GetCurSel(), 1);
  EXPECT_EQ(Text(), CString(L"参数表"));
  // an exception from the switch is dropped; the strip has moved already
  v[0]->m_bThrowOnActivate = true;
  ClickStrip(f, f->GetTabCtrl(), L"0");
  EXPECT_EQ(f->GetTabCtrl().GetCurSel(), 0);
  v[0]->m_bThrowOnActivate = false;
  // A further click shows that the frame can still switch after the failed activation, though the
  // strip and the active view may have disagreed in between.
  ClickStrip(f, f->GetTabCtrl(), L"2");
  EXPECT_EQ(f->GetActiveView(), v[2]);
}

// After a removal the tab that slides into the same index is shown, or the new last one if the end
// was removed. Of three tabs, closing index 1 shows "2" and closing index 2 shows "1". A sole tab
// stays, and so does one the frame refuses to give up.
TEST_F(TabSDIFrameTest, TheCloseButtonRemovesTheCurrentTab) {
  struct Case {
    int tabs, current;
    bool veto;
    std::vector<std::wstring> left;  // the tabs' views afterwards
    std::wstring shown;
  };
  const Case cases[] = {
      {1, 0, false, {L"0"}, L"0"},
      {3, 1, false, {L"0", L"2"}, L"2"},
      {3, 2, false, {L"0", L"1"}, L"1"},
      {3, 0, false, {L"1", L"2"}, L"1"},
      {3, 1, true, {L"0", L"1", L"2"}, L"1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.tabs << " tabs, current " << k.current << (k.veto ? ", vetoed" : ""));
    // Every row needs a fresh frame and an empty destruction count, so the fixture's two halves
    // are run by hand. The first pass discards the frame the framework opened, and the last row's
    // frame is left for the framework to close.
    TearDown();
    SetUp();
    auto v = Fill(k.tabs);
    f->SetCurView(k.current);
    f->m_bVeto = k.veto;
    ClickStrip(f, f->GetTabCtrl(), nullptr);
    std::vector<std::wstring> left;
    // The cast to CCountView holds because Fill puts no other kind of view on this strip.
    for (int i = 0; i < f->GetTabCount(); ++i) left.push_back(((CCountView*)TabData(f->GetTabCtrl(), i))->m_name);
    EXPECT_EQ(left, k.left);
    CCountView* shown = (CCountView*)f->GetActiveView();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->m_name, k.shown);
    EXPECT_EQ(shown->GetDlgCtrlID(), ZK_TABVIEW_ID_CURRENT);
    EXPECT_TRUE(shown->IsWindowVisible());
    EXPECT_TRUE(shown->GetDocument());
    // The map has one entry for each destroyed name: 3 tabs with 2 left gives 1, and a refused
    // close gives 3 - 3 = 0.
    EXPECT_EQ(Destroyed().size(), (size_t)(k.tabs - (int)k.left.size()));
    if (k.tabs > 1) EXPECT_EQ(Text(), CString(L"参数表"));  // a switch happened
  }
}

TEST_F(TabSDIFrameTest, ClosingTheFrameDestroysEveryViewOnce) {
  auto v = Fill(4);
  f->SetCurView(1);
  // From here on f points at a deleted frame. The checks use only the watched pointer and the map.
  // Hidden and detached views must go too, since they are still child windows of the frame.
  f->DestroyWindow();
  EXPECT_EQ(watched, nullptr);
  EXPECT_EQ(Destroyed(), (std::map<std::wstring, int>{{L"0", 1}, {L"1", 1}, {L"2", 1}, {L"3", 1}}));
}

// --- the MDI frame --------------------------------------------------------------------------------
class CTestMDIFrame : public CTabMDIFrameWnd {
 public:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    // The call goes straight to CMDIFrameWnd, and the strip is then made here with the id the
    // message map expects. A failed strip fails the whole window.
    if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
    return m_ctrlTab.Create(WS_CHILD | WS_VISIBLE | 0x26E, CRect(0, 0, 20, 20), this, ID_STRIP) ? 0 : -1;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestMDIFrame, CTabMDIFrameWnd)
  ON_WM_CREATE()
  ON_NOTIFY(CTCN_SELCHANGE, ID_STRIP, &CTestMDIFrame::OnSelchangeTabctrl)
  ON_NOTIFY(NM_CLICK, ID_STRIP, &CTestMDIFrame::OnClickTabctrl)
END_MESSAGE_MAP()

TEST(TabMDIFrameTest, TheStripActivatesChildrenAndFollowsThem) {
  // This test has no fixture, so it clears the shared counts itself.
  Destroyed().clear();
  CFrameWnd* watched = nullptr;
  CTestMDIFrame* f = Open<CTestMDIFrame>(watched);
  ASSERT_TRUE(f);
  CCountView* views[2] = {};
  CFrameWnd* kids[2] = {};
  for (int i = 0; i < 2; ++i) {
    CMDIChildWnd* c = new CMDIChildWnd;
    ZkWatchFrame(c, &kids[i]);
    CCreateContext ctx;
    // MFC's child frame creates its view from this class while its own window is being created, so
    // the view can be fetched as the first pane right after Create.
    ctx.m_pNewViewClass = RUNTIME_CLASS(CCountView);
    ASSERT_TRUE(c->Create(NULL, i ? L"two" : L"one", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                          CRect(10, 10, 300, 200), f, &ctx));
    views[i] = (CCountView*)c->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    ASSERT_TRUE(views[i]);
    // MFC made this view, so it had no name until now. Left alone, both would be counted under
    // "?".
    views[i]->m_name = i ? L"two" : L"one";
  }
  EXPECT_EQ(f->MDIGetActive(), kids[1]);  // the last one made
  EXPECT_EQ(f->AddView(L"one", views[0], L"first"), 1);
  // Adding a view also activates the child that holds it: the second child was active before, and
  // the first is now.
  EXPECT_EQ(f->MDIGetActive(), kids[0]);
  EXPECT_EQ(f->AddView(L"two", views[1], L"second"), 1);
  EXPECT_EQ(f->MDIGetActive(), kids[1]);
  EXPECT_EQ(f->GetTabCtrl().GetCurSel(), 1);
  // the strip follows; nothing is activated
  EXPECT_EQ(f->OnActivateView(views[0]), 1);
  EXPECT_EQ(f->GetTabCtrl().GetCurSel(), 0);
  // The strip now marks tab 0 while the second child is still active. That split shows
  // OnActivateView moves only the strip, and it leaves the next click a tab change to make.
  EXPECT_EQ(f->MDIGetActive(), kids[1]);
  EXPECT_EQ(f->OnActivateView(nullptr), 0);
  EXPECT_EQ(f->SetCurView(2), 0);
  EXPECT_EQ(f->SetCurView(-1), 0);
  // a click on a tab activates its child
  ClickStrip(f, f->GetTabCtrl(), L"two");
  EXPECT_EQ(f->GetTabCtrl().GetCurSel(), 1);
  EXPECT_EQ(f->MDIGetActive(), kids[1]);
  ClickStrip(f, f->GetTabCtrl(), L"one");
  // This click is the one that proves activation, because the second child was active already when
  // its tab was clicked.
  EXPECT_EQ(f->MDIGetActive(), kids[0]);
  // the close button closes the active child
  ClickStrip(f, f->GetTabCtrl(), nullptr);
  // Pending messages are handled before the check, so a close that was posted rather than carried
  // out at once has also taken effect.
  ZkPumpMessages();
  EXPECT_EQ(kids[0], nullptr);
  ASSERT_TRUE(kids[1]);
  EXPECT_EQ(Destroyed()[L"one"], 1);
  EXPECT_EQ(f->DeleteView(views[1]), 1);
  // The tab went with the first call, so the same view is no longer found and the answer is 0.
  EXPECT_EQ(f->DeleteView(views[1]), 0);
  EXPECT_EQ(f->GetTabCtrl().GetItemCount(), 1);  // the closed child's tab is its owner's to remove
  f->DestroyWindow();
  EXPECT_EQ(watched, nullptr);
  EXPECT_EQ(Destroyed()[L"two"], 1);
}

// --- the tab view -----------------------------------------------------------------------------------
class TabViewTest : public ::testing::Test {
 protected:
  CFrameWnd* watched = nullptr;
  CFrameWnd* f = nullptr;
  CTabView* tv = nullptr;
  std::vector<CCountView*> v;
  void SetUp() override {
    Destroyed().clear();
    f = Open<CFrameWnd>(watched);
    ASSERT_TRUE(f);
    tv = new CTabView;
    // Under the first pane's id the frame's layout stretches the tab view over its client area, so
    // the tiny rectangle given here does not last.
    ASSERT_TRUE(tv->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), f, AFX_IDW_PANE_FIRST));
    f->RecalcLayout();
  }
  void TearDown() override {
    ZkResetInput();
    if (watched) watched->DestroyWindow();
    EXPECT_EQ(watched, nullptr);
  }
  void Fill(std::initializer_list<const wchar_t*> names) {
    v.clear();
    for (const wchar_t* n : names) {
      // The views are children of the frame, not of the tab view, and start hidden under ids of
      // their own. Their places are therefore measured against the frame in the layout test.
      CCountView* view = MakeView(f, n, 100 + (UINT)v.size(), WS_CHILD);
      ASSERT_TRUE(view);
      ASSERT_EQ(tv->AddView(n, view, L"unused"), 1);
      v.push_back(view);
    }
  }
};

TEST_F(TabViewTest, AddingShowsNothingAndSetCurViewShowsOne) {
  // An empty tab view answers -1, unlike the tabbed frame, which answers 0.
  EXPECT_EQ(tv->GetCurViewIndex(), -1);
  EXPECT_EQ(tv->GetActiveView(), nullptr);
  EXPECT_EQ(tv->AddView(L"none", nullptr, L""), 0);
  EXPECT_EQ((UINT)tv->m_ctrlTab.GetDlgCtrlID(), 33333u);
  EXPECT_EQ(tv->m_ctrlTab.GetStyle() & 0xFFFF, (DWORD)0x48);
  Fill({L"out", L"watch", L"vars"});
  EXPECT_EQ(tv->GetViewCount(), 3);
  EXPECT_EQ(tv->GetCurViewIndex(), 2);  // the last added is selected
  // Adding moves the strip's selection but shows no view. Until SetCurView or a click, the
  // selected index and what is on screen do not match.
  for (auto* view : v) EXPECT_FALSE(view->IsWindowVisible());
  EXPECT_EQ(tv->SetCurView(1), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i]->IsWindowVisible() != FALSE, i == 1) << i;
  EXPECT_EQ(CWnd::GetFocus(), v[1]);
  EXPECT_EQ(tv->GetActiveView(), v[1]);
  EXPECT_EQ(tv->GetCurViewIndex(), 1);
  EXPECT_EQ(tv->SetCurView(3), 0);
  EXPECT_EQ(tv->SetCurView(-1), 0);
  EXPECT_EQ(tv->GetCurViewIndex(), 1);
  // no tool tip for the tab view's tabs
  CString tip;
  tv->m_ctrlTab.m_ctrlToolTip.GetText(tip, &tv->m_ctrlTab, 2);
  EXPECT_EQ(tip, CString());
  // a click on a tab shows its view
  ClickStrip(f, tv->m_ctrlTab, L"vars");
  EXPECT_TRUE(v[2]->IsWindowVisible());
  EXPECT_FALSE(v[1]->IsWindowVisible());
}

TEST_F(TabViewTest, RepositionPutsTheViewsOverTheTabViewAndTheStripBelow) {
  Fill({L"a", L"b"});
  tv->SetCurView(0);
  for (CRect place : {CRect(0, 0, 400, 300), CRect(30, 40, 330, 250)}) {
    tv->MoveWindow(&place);  // WM_SIZE lays out again
    CRect client;
    tv->GetClientRect(&client);
    CRect at = InClient(f, tv);
    // Hidden views are placed as well as the shown one. For a client area of 400 by 300 at (30,
    // 40), each view covers (30, 40) to (430, 320), and the strip runs from 278 to 298 inside the
    // tab view.
    for (auto* view : v) EXPECT_EQ(InClient(f, view), CRect(at.left, at.top, at.left + client.Width(), at.top + client.Height() - 20));
    EXPECT_EQ(InClient(tv, &tv->m_ctrlTab), CRect(0, client.Height() - 22, client.Width(), client.Height() - 2));
  }
}

TEST_F(TabViewTest, DeleteAllViewDestroysEachOnceAndTheViewFillsAgain) {
  Fill({L"a", L"b", L"c"});
  tv->SetCurView(0);
  CZKDocument* doc = new CZKDocument;
  // Destroying the views empties the document's list, which would make it delete itself. With
  // auto-delete off it survives for the check on that list and is deleted by hand.
  doc->m_bAutoDelete = FALSE;
  for (auto* view : v) doc->AddView(view);
  tv->DeleteView(7);  // nothing
  EXPECT_EQ(tv->GetViewCount(), 3);
  tv->DeleteAllView();
  EXPECT_EQ(tv->GetViewCount(), 0);
  EXPECT_EQ(tv->GetCurViewIndex(), -1);
  EXPECT_EQ(Destroyed(), (std::map<std::wstring, int>{{L"a", 1}, {L"b", 1}, {L"c", 1}}));
  EXPECT_EQ(doc->GetFirstViewPosition(), nullptr);
  delete doc;
  Fill({L"d", L"e"});
  EXPECT_EQ(tv->SetCurView(0), 1);
  EXPECT_TRUE(v[0]->IsWindowVisible());
  // The three earlier names must still stand at 1 afterwards, which shows that the tab view kept
  // no hold on the views it had deleted.
  f->DestroyWindow();
  EXPECT_EQ(Destroyed(), (std::map<std::wstring, int>{{L"a", 1}, {L"b", 1}, {L"c", 1}, {L"d", 1}, {L"e", 1}}));
}

}  // namespace tab_frames_test
