// A frame with a tool bar, a status bar, a rebar band and docked bars: the
// layout, floating and docking again, the dock state on another screen size,
// the command UI at idle time, and clicks and menu choices that reach their
// handlers through the frame's routing.
#include <afxext.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <zkframeleast.h>
#include <wndzk.h>

namespace {

const UINT IDR_BARS = 3300;
const UINT ID_INDICATOR_LINE = 3301;
const UINT ID_TOOL2 = AFX_IDW_TOOLBAR + 0x20;
const UINT ID_LEFT = AFX_IDW_TOOLBAR + 0x21;
const UINT ID_BAND = AFX_IDW_TOOLBAR + 0x22;

class CBarFrame : public CFrameWnd {
 public:
  CToolBar m_tool, m_tool2, m_left, m_band;
  CStatusBar m_status;
  CReBar m_rebar;
  CWnd m_pane;
  int m_saves = 0, m_drops = 0;
  BOOL m_canPaste = FALSE;
  afx_msg void OnSave() { ++m_saves; }
  afx_msg void OnPaste() {}
  afx_msg void OnUpdatePaste(CCmdUI* p) { p->Enable(m_canPaste); }
  afx_msg void OnUpdateSave(CCmdUI* p) {
    if (p->m_pMenu) return;  // a menu item would take the text
    p->SetCheck(1);
    p->SetText(L"not for a button");
  }
  afx_msg void OnUpdateLine(CCmdUI* p) { p->SetText(L"LN 3"); }
  afx_msg void OnDropDown(NMHDR* nm, LRESULT* r) {
    if (((NMTOOLBARW*)nm)->iItem == ID_EDIT_CUT) ++m_drops;
    *r = TBDDRET_DEFAULT;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
  ON_COMMAND(ID_FILE_SAVE, &CBarFrame::OnSave)
  ON_COMMAND(ID_EDIT_PASTE, &CBarFrame::OnPaste)
  ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CBarFrame::OnUpdatePaste)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CBarFrame::OnUpdateSave)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_LINE, &CBarFrame::OnUpdateLine)
  ON_NOTIFY(TBN_DROPDOWN, ID_TOOL2, &CBarFrame::OnDropDown)
END_MESSAGE_MAP()

void RegisterResources() {
  ZkToolBarTemplate tb;
  tb.nID = IDR_BARS;
  tb.ids = {ID_FILE_NEW, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_PASTE};
  tb.strip.assign(16 * 3 * 15, 0x00FF0000);
  AfxRegisterToolBar(NULL, tb);
  AfxAddString(NULL, ID_FILE_SAVE, L"Save the active document\nSave");
  AfxAddString(NULL, ID_INDICATOR_LINE, L"LN 00");
  AfxAddString(NULL, AFX_IDS_IDLEMESSAGE, L"Ready");
  ZkMenuTemplate menu;
  menu.nID = IDR_BARS;
  ZkMenuItem file{L"&File", 0, MF_POPUP, {}};
  file.sub.push_back({L"&Save\tCtrl+S", ID_FILE_SAVE, 0, {}});
  file.sub.push_back({L"&Paste", ID_EDIT_PASTE, 0, {}});
  menu.items = {file};
  AfxRegisterMenu(NULL, menu);
}

CRect InFrame(CWnd* frame, CWnd* w) {
  CRect rc;
  w->GetWindowRect(&rc);
  frame->ScreenToClient(&rc);
  return rc;
}

class BarsTest : public ::testing::Test {
 protected:
  CBarFrame* f = nullptr;
  CFrameWnd* watched = nullptr;
  void SetUp() override {
    RegisterResources();
    f = new CBarFrame;
    ZkWatchFrame(f, &watched);
    ASSERT_TRUE(f->Create(NULL, L"Bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), NULL, MAKEINTRESOURCE(IDR_BARS)));
    f->ShowWindow(SW_SHOW);
    const DWORD top = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS;
    ASSERT_TRUE(f->m_tool.CreateEx(f, TBSTYLE_FLAT, top));
    ASSERT_TRUE(f->m_tool.LoadToolBar(IDR_BARS));
    ASSERT_TRUE(f->m_tool2.CreateEx(f, TBSTYLE_FLAT, top, CRect(0, 0, 0, 0), ID_TOOL2));
    const UINT two[] = {ID_EDIT_CUT, ID_EDIT_COPY};
    ASSERT_TRUE(f->m_tool2.SetButtons(two, 2));
    ASSERT_TRUE(f->m_left.CreateEx(f, TBSTYLE_FLAT, top, CRect(0, 0, 0, 0), ID_LEFT));
    const UINT three[] = {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_FIND};
    ASSERT_TRUE(f->m_left.SetButtons(three, 3));
    ASSERT_TRUE(f->m_status.Create(f));
    const UINT panes[] = {ID_SEPARATOR, ID_INDICATOR_LINE};
    ASSERT_TRUE(f->m_status.SetIndicators(panes, 2));
    ASSERT_TRUE(f->m_rebar.Create(f, RBS_FIXEDORDER, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM));
    ASSERT_TRUE(f->m_band.CreateEx(f, TBSTYLE_FLAT, top, CRect(0, 0, 0, 0), ID_BAND));
    const UINT one[] = {ID_APP_ABOUT};
    ASSERT_TRUE(f->m_band.SetButtons(one, 1));
    ASSERT_TRUE(f->m_rebar.AddBar(&f->m_band, NULL, NULL, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP));
    ASSERT_TRUE(f->m_pane.CreateEx(0, AFX_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), f, AFX_IDW_PANE_FIRST));
    f->EnableDocking(CBRS_ALIGN_ANY);
    for (CToolBar* b : {&f->m_tool, &f->m_tool2, &f->m_left}) b->EnableDocking(CBRS_ALIGN_ANY);
    f->DockControlBar(&f->m_tool);
    // the second bar just right of the first, in its row
    f->RecalcLayout();
    CRect rc;
    f->m_tool.GetWindowRect(&rc);
    rc.OffsetRect(1, 0);
    f->DockControlBar(&f->m_tool2, AFX_IDW_DOCKBAR_TOP, &rc);
    f->DockControlBar(&f->m_left, AFX_IDW_DOCKBAR_LEFT);
  }
  void TearDown() override {
    ZkSetScreenSize(1920, 1080);
    if (watched) watched->DestroyWindow();
    EXPECT_EQ(watched, nullptr);
  }
};

TEST_F(BarsTest, RecalcLayoutGivesEachBarItsSideAndTheViewTheRest) {
  CRect client;
  f->GetClientRect(&client);
  const int W = client.Width(), H = client.Height();
  // status bar: the bottom line; rebar above it (one band); the dock bars; the pane.
  EXPECT_EQ(InFrame(f, &f->m_status), CRect(0, H - 21, W, H));
  EXPECT_EQ(InFrame(f, &f->m_rebar), CRect(0, H - 47, W, H - 21));
  EXPECT_EQ(InFrame(f, &f->m_tool), CRect(0, 0, 77, 22));
  EXPECT_EQ(InFrame(f, &f->m_tool2), CRect(77, 0, 123, 22));
  EXPECT_EQ(InFrame(f, &f->m_left), CRect(0, 22, 23, 88));
  EXPECT_EQ(InFrame(f, &f->m_pane), CRect(23, 22, W, H - 47));
  EXPECT_EQ(f->GetControlBar(AFX_IDW_TOOLBAR), &f->m_tool);
  EXPECT_EQ(f->GetControlBar(AFX_IDW_STATUS_BAR), &f->m_status);
  // status panes: the message pane stretches, the indicator keeps its text's width
  CRect p0, p1;
  f->m_status.GetItemRect(0, &p0);
  f->m_status.GetItemRect(1, &p1);
  EXPECT_EQ(p1.Width(), 35);
  EXPECT_EQ(p1.right, W);
  EXPECT_EQ(p0.left, 0);
  UINT id, style;
  int width;
  f->m_status.GetPaneInfo(1, id, style, width);
  EXPECT_EQ(id, ID_INDICATOR_LINE);
  f->m_status.SetPaneInfo(1, ID_INDICATOR_LINE, SBPS_NORMAL, 80);
  f->m_status.GetItemRect(1, &p1);
  EXPECT_EQ(p1.Width(), 80);
  // rebar: one band holding the bar
  REBARBANDINFO rb{};
  rb.cbSize = sizeof rb;
  rb.fMask = RBBIM_STYLE | RBBIM_CHILD;
  ASSERT_EQ(f->m_rebar.GetReBarCtrl().GetBandCount(), 1u);
  ASSERT_TRUE(f->m_rebar.GetReBarCtrl().GetBandInfo(0, &rb));
  EXPECT_EQ(rb.hwndChild, f->m_band.m_hWnd);
  EXPECT_EQ(rb.fStyle, (UINT)(RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP));
  EXPECT_EQ(f->m_band.GetParent(), &f->m_rebar);
  // hiding a bar gives its room to the view
  f->ShowControlBar(&f->m_left, FALSE, FALSE);
  EXPECT_EQ(InFrame(f, &f->m_pane), CRect(0, 22, W, H - 47));
  f->ShowControlBar(&f->m_left, TRUE, FALSE);
  EXPECT_EQ(InFrame(f, &f->m_pane).left, 23);
}

// At twice the resolution a tool bar's buttons are twice the size they were
// given and each picture is drawn twice as large.
TEST_F(BarsTest, ButtonsAndTheirPicturesGrowWithTheScreensResolution) {
  struct Restore {
    ~Restore() { ZkSetScreenDpi(96); }
  } restore;
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    ZkSetScreenDpi(96 * k);
    f->RecalcLayout();
    CRect button;
    f->m_tool.GetItemRect(0, &button);
    EXPECT_EQ(button.Size(), CSize(23 * k, 22 * k));
    CRect bar;
    f->m_tool.GetClientRect(&bar);
    EXPECT_GE(bar.Height(), 22 * k);
    HBITMAP shot = ZkRenderWindow(f->m_tool.m_hWnd);
    ASSERT_NE(shot, nullptr);
    int cx = 0, cy = 0;
    const DWORD* px = ZkBitmapPixels(shot, &cx, &cy);
    ASSERT_NE(px, nullptr);
    // the strip is all red: the picture is what differs from the bar's face
    const COLORREF faceRef = ::GetSysColor(COLOR_BTNFACE);
    const DWORD face = (DWORD)GetRValue(faceRef) << 16 | (DWORD)GetGValue(faceRef) << 8 | GetBValue(faceRef);
    int ink = 0;
    for (int y = std::max<LONG>(0, button.top); y < std::min<LONG>(cy, button.bottom); ++y)
      for (int x = std::max<LONG>(0, button.left); x < std::min<LONG>(cx, button.right); ++x) ink += (px[(size_t)y * cx + x] & 0xFFFFFF) != face;
    EXPECT_EQ(ink, 16 * 15 * k * k);
    ::DeleteObject(shot);
  }
}

TEST_F(BarsTest, FloatRedockAndTheDockStateOnAnotherScreen) {
  f->FloatControlBar(&f->m_tool2, CPoint(400, 200));
  EXPECT_TRUE(f->m_tool2.IsFloating());
  CWnd* mini = f->m_tool2.GetParent()->GetParent();
  ASSERT_TRUE(mini && mini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
  CRect mr;
  mini->GetWindowRect(&mr);
  EXPECT_EQ(mr.TopLeft(), CPoint(400, 200));
  EXPECT_EQ(InFrame(f, &f->m_tool), CRect(0, 0, 77, 22));  // the row keeps the first bar
  // docked again: a row of its own under the first
  f->DockControlBar(&f->m_tool2, AFX_IDW_DOCKBAR_TOP);
  EXPECT_FALSE(f->m_tool2.IsFloating());
  EXPECT_EQ(InFrame(f, &f->m_tool2), CRect(0, 22, 46, 44));
  EXPECT_EQ(InFrame(f, &f->m_pane).top, 44);

  // Record: the second bar floating, the left bar hidden.
  f->FloatControlBar(&f->m_tool2, CPoint(400, 200));
  f->ShowControlBar(&f->m_left, FALSE, FALSE);
  CDockState state;
  f->GetDockState(state);
  EXPECT_EQ(state.GetScreenSize(), CSize(1920, 1080));
  CControlBarInfo* info2 = nullptr;
  CControlBarInfo* top = nullptr;
  for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
    CControlBarInfo* p = (CControlBarInfo*)state.m_arrBarInfo[i];
    if (p->m_nBarID == ID_TOOL2) info2 = p;
    if (p->m_nBarID == AFX_IDW_DOCKBAR_TOP) top = p;
  }
  ASSERT_NE(info2, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(info2->m_bFloating);
  EXPECT_EQ(info2->m_pointPos, CPoint(400, 200));
  EXPECT_TRUE(info2->m_bDocking);
  ASSERT_EQ(top->m_arrBarID.GetSize(), 3);  // row start, the bar, row end
  EXPECT_EQ((UINT)(UINT_PTR)top->m_arrBarID[1], (UINT)AFX_IDW_TOOLBAR);

  // Everything back in place, then the state applied on a screen half as large.
  f->DockControlBar(&f->m_tool2, AFX_IDW_DOCKBAR_TOP);
  f->ShowControlBar(&f->m_left, TRUE, FALSE);
  ZkSetScreenSize(960, 540);
  f->SetDockState(state);
  EXPECT_TRUE(f->m_tool2.IsFloating());
  mini = f->m_tool2.GetParent()->GetParent();
  mini->GetWindowRect(&mr);
  EXPECT_EQ(mr.TopLeft(), CPoint(200, 100));
  EXPECT_FALSE(f->m_left.IsVisible());
  EXPECT_FALSE(f->m_tool.IsFloating());
}

TEST_F(BarsTest, IdleCommandUiClicksMenusPromptsAndTips) {
  ZkIdleUpdate(f);
  const int save = f->m_tool.CommandToIndex(ID_FILE_SAVE);
  const int paste = f->m_tool.CommandToIndex(ID_EDIT_PASTE);
  const int fnew = f->m_tool.CommandToIndex(ID_FILE_NEW);
  EXPECT_EQ(f->m_tool.GetItemID(2), (UINT)ID_SEPARATOR);
  EXPECT_TRUE(f->m_tool.GetButtonStyle(paste) & TBBS_DISABLED);
  EXPECT_TRUE(f->m_tool.GetButtonStyle(fnew) & TBBS_DISABLED);  // no handler anywhere
  EXPECT_FALSE(f->m_tool.GetButtonStyle(save) & TBBS_DISABLED);
  EXPECT_TRUE(f->m_tool.GetButtonStyle(save) & TBBS_CHECKED);
  EXPECT_EQ(f->m_tool.GetButtonText(save), CString());  // a button takes no text
  EXPECT_EQ(f->m_status.GetPaneText(1), CString(L"LN 3"));  // a pane does
  EXPECT_EQ(f->m_tool.GetToolBarCtrl().GetState(ID_EDIT_PASTE) & TBSTATE_ENABLED, 0);
  f->m_canPaste = TRUE;
  ZkIdleUpdate(f);
  EXPECT_FALSE(f->m_tool.GetButtonStyle(paste) & TBBS_DISABLED);

  // A click on a button runs the frame's handler; a disabled one does nothing.
  CRect r;
  f->m_tool.GetItemRect(save, &r);
  ZkClick(f->m_tool.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
  EXPECT_EQ(f->m_saves, 1);
  f->m_tool.GetItemRect(fnew, &r);
  ZkClick(f->m_tool.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
  EXPECT_EQ(f->m_saves, 1);
  // The menu: the same handler through routing; an update handler that refuses greys it.
  EXPECT_TRUE(ZkChooseMenu(f, L"File/Save"));
  EXPECT_EQ(f->m_saves, 2);
  f->m_canPaste = FALSE;
  EXPECT_FALSE(ZkChooseMenu(f, L"File/Paste"));
  EXPECT_TRUE(ZkChooseMenuCommand(f, ID_FILE_SAVE));
  EXPECT_EQ(f->m_saves, 3);
  // Highlighting an item shows its prompt in the message pane; closing the menu says "Ready".
  CMenu* file = f->GetMenu()->GetSubMenu(0);
  f->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FILE_SAVE, 0), (LPARAM)file->m_hMenu);
  EXPECT_EQ(f->m_status.GetPaneText(0), CString(L"Save the active document"));
  f->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(f->m_status.GetPaneText(0), CString(L"Ready"));
  EXPECT_EQ(ZkToolTipText(&f->m_tool, ID_FILE_SAVE), CString(L"Save"));
  // A drop-down button tells its owner instead of sending a command.
  f->m_tool2.SetButtonInfo(0, ID_EDIT_CUT, TBBS_DROPDOWN, 0);
  f->m_tool2.GetItemRect(0, &r);
  ZkClick(f->m_tool2.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
  EXPECT_EQ(f->m_drops, 1);
  // The bar's view menu item shows and hides it.
  f->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
  EXPECT_FALSE(f->m_tool.IsVisible());
  f->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
  EXPECT_TRUE(f->m_tool.IsVisible());
}

// The least size summed from the bars and the pane stays within the
// desktop's work area, wherever the area lies: a frame told more would open
// with its bottom off the screen and out of the user's reach.
TEST_F(BarsTest, TheFramesLeastSizeNeverExceedsTheWorkArea) {
  RECT kept{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &kept, 0);
  const auto least = [&](CSize pane) {
    MINMAXINFO mmi{};
    ZkFrameLeastSize(f, pane, &mmi);
    return CSize(mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y);
  };
  const struct {
    const char* name;
    RECT work;
    CSize pane;
  } cases[] = {{"a large screen, a small pane", {0, 0, 1920, 1080}, {50, 50}},
               {"a large screen, a pane larger than it", {0, 0, 1920, 1080}, {3000, 2000}},
               {"a small screen, a small pane", {0, 0, 486, 343}, {50, 50}},
               {"a small screen, a pane larger than it", {0, 0, 486, 343}, {3000, 2000}},
               {"a work area below a panel, a pane larger", {40, 30, 526, 373}, {3000, 2000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZkSetWorkArea(RECT{0, 0, 100000, 100000});
    const CSize whole = least(c.pane);
    ZkSetWorkArea(c.work);
    const CSize capped = least(c.pane);
    const LONG cx = c.work.right - c.work.left, cy = c.work.bottom - c.work.top;
    EXPECT_EQ(std::min<LONG>(whole.cx, cx), capped.cx);
    EXPECT_EQ(std::min<LONG>(whole.cy, cy), capped.cy);
    EXPECT_GT(whole.cx, c.pane.cx) << "the side bar's width beside the pane";
    EXPECT_GT(whole.cy, c.pane.cy) << "the top and bottom bars above and below the pane";
  }
  ZkSetWorkArea(kept);
}

TEST_F(BarsTest, AnIdleUpdateThatChangesNothingPaintsNothing) {
  // Else every idle pass would paint, the paint end the idle time, and a
  // program's message loop never rest.
  ZkIdleUpdate(f);
  ZkPumpMessages();
  for (CWnd* bar : {static_cast<CWnd*>(&f->m_tool), static_cast<CWnd*>(&f->m_status)}) bar->ValidateRect(NULL);
  ZkIdleUpdate(f);
  EXPECT_FALSE(f->m_tool.GetUpdateRect(NULL));
  EXPECT_FALSE(f->m_status.GetUpdateRect(NULL));
  // A change is painted.
  f->m_canPaste = TRUE;
  ZkIdleUpdate(f);
  EXPECT_TRUE(f->m_tool.GetUpdateRect(NULL));
  f->m_status.SetPaneText(1, L"LN 4");
  EXPECT_TRUE(f->m_status.GetUpdateRect(NULL));
}

TEST(ToolBarResource, RegisteredPerModuleAndRemovedWithIt) {
  HINSTANCE mod = (HINSTANCE)0x5150;
  ZkToolBarTemplate tb;
  tb.nID = 3400;
  tb.cx = 20;
  tb.cy = 18;
  tb.ids = {1, 0, 2};
  AfxRegisterToolBar(mod, tb);
  HINSTANCE found = nullptr;
  const ZkToolBarTemplate* t = ZkFindToolBar(MAKEINTRESOURCE(3400), &found);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(found, mod);
  EXPECT_EQ(t->ids.size(), 3u);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(3400), RT_TOOLBAR), mod);
  AfxRemoveResources(mod);
  EXPECT_EQ(ZkFindToolBar(MAKEINTRESOURCE(3400)), nullptr);
  CToolBar bar;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AFX_WND, L"p", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, 0));
  ASSERT_TRUE(bar.Create(&parent));
  EXPECT_FALSE(bar.LoadToolBar(3400));
  parent.DestroyWindow();
}

}  // namespace
