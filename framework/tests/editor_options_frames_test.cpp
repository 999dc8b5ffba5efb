// The framework's image and library frames: tabs of drawing views, what the
// frames keep in "Frame.ini", the library list's display styles and
// command states, and the library frame's sides.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>
#include <wndzk.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "FrameImage.h"
#include "FrameLib.h"
#include "ST_SplitterWnd.h"
#include "ViewBmp.h"
#include "ViewDraw.h"
#include "ViewImage.h"
#include "ViewLibLeft.h"
#include "WndSliderView.h"
#include "script_frame_test_util.h"
#include "screen_dpi.h"

namespace editor_options_frames_test {

// What an update handler did with its command.
struct Probe : public CCmdUI {
  // -1 means that the handler did not make this call at all, which is different from calling it
  // with 0. The overrides only record, so no menu or button is needed.
  int enabled = -1, checked = -1, radio = -1;
  void Enable(BOOL bOn) override { enabled = bOn ? 1 : 0; }
  void SetCheck(int n) override { checked = n; }
  void SetRadio(BOOL bOn) override { radio = bOn ? 1 : 0; }
};

// Routes the command through the frame as an idle update would. FALSE keeps the framework from
// disabling a command that has no handler, so such a command leaves `enabled` at -1.
Probe Update(CWnd* frame, UINT id) {
  Probe p;
  p.m_nID = id;
  p.DoUpdate(frame, FALSE);
  return p;
}

// Both pointers start as null and each test makes the frames it needs. The frames reset them when
// their windows are destroyed, so TearDown closes just what is still open.
class Frames : public frametest::StagedTree {
 protected:
  void TearDown() override {
    if (image && image->GetSafeHwnd()) image->DestroyWindow();
    if (lib && lib->GetSafeHwnd()) lib->DestroyWindow();
    ZkPumpMessages();
    StagedTree::TearDown();
  }
  // Returns the raw bytes of the file, or an empty string if it cannot be opened.
  std::string ReadAll(const CString& path) {
    std::ifstream in(ZkNativePath(path.GetString()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CString Title(CWnd* w) {
    CString t;
    w->GetWindowText(t);
    return t;
  }
  CFrameImage* image = nullptr;
  CFrameLib* lib = nullptr;
};

TEST_F(Frames, TwoNewViewsGiveTwoTabsTheSecondActive) {
  CFrameImage::CreateFrame(image, nullptr);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(CString(L"[Zarnek软件]"), Title(image));
  EXPECT_EQ((UINT)CFrameImage::IDC_TABCTRL, (UINT)image->GetTabCtrl().GetDlgCtrlID());
  ASSERT_TRUE(image->m_wndMenuBar.GetSafeHwnd());
  EXPECT_EQ(4u, image->m_wndMenuBar.GetMenu()->GetMenuItemCount());
  EXPECT_EQ(14, image->m_wndToolBar.GetToolBarCtrl().GetButtonCount());
  CViewDraw* first = image->AddNewView(L"图一", L"第一张");
  CViewDraw* second = image->AddNewView(L"图二", L"第二张");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(2, image->GetTabCount());
  // Tabs count from 0: the view added last is in front and the other one is hidden.
  EXPECT_EQ(1, image->GetCurView());
  EXPECT_EQ(second, image->GetActiveView());
  EXPECT_TRUE(second->IsWindowVisible());
  EXPECT_FALSE(first->IsWindowVisible());
  // The strip's selection change brings the first tab back.
  CTC_NMHDR hdr{{image->GetTabCtrl().m_hWnd, (UINT_PTR)CFrameImage::IDC_TABCTRL, 0}, 0};
  image->GetTabCtrl().SetCurSel(0);
  image->SendMessage(WM_NOTIFY, CFrameImage::IDC_TABCTRL, (LPARAM)&hdr);
  EXPECT_EQ(first, image->GetActiveView());
  // A second CreateFrame restores this frame and makes no other.
  CFrameImage* same = image;
  // Minimised first, so that the second CreateFrame has something to restore.
  image->ShowWindow(SW_MINIMIZE);
  CFrameImage::CreateFrame(image, nullptr);
  EXPECT_EQ(same, image);
  EXPECT_FALSE(image->IsIconic());
  image->DestroyWindow();
  EXPECT_EQ(nullptr, image) << "the creator's pointer goes with the window";
}

TEST_F(Frames, TheImageFrameKeepsItsPlacementAndBars) {
  CFrameImage::CreateFrame(image, nullptr);
  ASSERT_NE(nullptr, image);
  image->MoveWindow(60, 40, 700, 500);
  // Moves the toolbar away from its usual side, so that finding it on the left later can only come
  // from the stored bar state.
  image->DockControlBar(&image->m_wndToolBar, AFX_IDW_DOCKBAR_LEFT);
  image->RecalcLayout();
  image->DestroyWindow();
  ASSERT_EQ(nullptr, image);
  const CString sett = FrameGlobeInfo()->GetSettFile();
  const std::string text = ReadAll(sett);
  EXPECT_NE(std::string::npos, text.find("[FrameImage]"));
  EXPECT_NE(std::string::npos, text.find("[IMAGE.BarState]"));
  CFrameImage::CreateFrame(image, nullptr);
  ASSERT_NE(nullptr, image);
  CRect r;
  image->GetWindowRect(&r);
  // The stored placement comes back as edges: 60 + 700 = 760 and 40 + 500 = 540.
  EXPECT_EQ(CRect(60, 40, 760, 540), r);
  // A docked bar is a child of the dock bar on its side, so the parent's id tells where it is. The
  // menu bar was not moved and stays at the top.
  EXPECT_EQ(AFX_IDW_DOCKBAR_LEFT, image->m_wndToolBar.GetParent()->GetDlgCtrlID());
  EXPECT_EQ(AFX_IDW_DOCKBAR_TOP, image->m_wndMenuBar.GetParent()->GetDlgCtrlID());
}

TEST_F(Frames, TitlesEndWithTheMakersAddressWhenOneIsSet) {
  // Set before the frames are made, because the titles are read right after creation.
  CDataFile(FrameGlobeInfo()->GetSettFile()).SetData(L"FRAME", L"MakerAddress", L"www.example.org");
  CFrameImage::CreateFrame(image, nullptr);
  CFrameLib::CreateFrame(lib, nullptr);
  ASSERT_TRUE(image && lib);
  EXPECT_EQ(CString(L"[Zarnek软件] www.example.org"), Title(image));
  EXPECT_EQ(CString(L"图库 - [Zarnek软件] www.example.org"), Title(lib));
}

TEST_F(Frames, TheLibraryFrameIsBuiltFromItsPanes) {
  CFrameLib::CreateFrame(lib, nullptr);
  ASSERT_NE(nullptr, lib);
  EXPECT_EQ(CString(L"图库 - [Zarnek软件]"), Title(lib));
  ASSERT_TRUE(lib->m_pSliderView && lib->m_pViewBmp && lib->m_pViewImage && lib->m_pSplitter && lib->m_pSplitterRight);
  ASSERT_EQ(3, lib->m_pSliderView->GetViewCount());
  const wchar_t* titles[] = {L"桌面", L"桌面1", L"桌面2"};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(CString(titles[i]), lib->m_pSliderView->GetButton(i)->GetButtonTitle());
    // Each pane on the left must be a library tree that points back to this frame.
    auto* tree = dynamic_cast<CViewLibLeft*>(lib->m_pSliderView->GetView(i));
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(lib, tree->m_pFrame);
  }
  // GetViewLeft follows the slider: it gives pane 0 at first and pane 2 once that one is active,
  // so its result should not be kept across a change.
  EXPECT_EQ(lib->m_pSliderView->GetView(0), lib->GetViewLeft());
  lib->m_pSliderView->SetActiveView(2);
  EXPECT_EQ(lib->m_pSliderView->GetView(2), lib->GetViewLeft());
  EXPECT_EQ(lib, lib->m_pViewBmp->m_pFrame);
  EXPECT_EQ(lib->m_pViewImage, lib->GetViewPreview());
  // The right splitter has the list in row 0 and the preview in row 1; its sides are hidden by the
  // same numbers.
  EXPECT_EQ(lib->m_pViewBmp, lib->m_pSplitterRight->GetPane(0, 0));
  EXPECT_EQ(lib->m_pViewImage, lib->m_pSplitterRight->GetPane(1, 0));
  EXPECT_EQ(16, lib->m_wndToolBar.GetToolBarCtrl().GetButtonCount());
  EXPECT_EQ(3, lib->m_wndToolBar2.GetToolBarCtrl().GetButtonCount());
  CFrameLib* same = lib;
  lib->ShowWindow(SW_MINIMIZE);
  CFrameLib::CreateFrame(lib, nullptr);
  EXPECT_EQ(same, lib);
  EXPECT_FALSE(lib->IsIconic());
}

// At twice the usual scale the list's icons are twice as large in each
// style that shows them, as the names beside them.
TEST_F(Frames, AtTwiceTheScaleTheLibraryListsIconsAreTwiceAsLarge) {
  CFrameLib::CreateFrame(lib, nullptr);
  ASSERT_NE(nullptr, lib);
  // 192 is twice the usual 96 dots per inch. The scale changes after the frame was made, so the
  // sizes below depend on each style command working them out anew: 16 becomes 32 and 32 becomes
  // 64.
  ZkScreenDpiForTest twice(192);
  const struct {
    UINT cmd;
    int size;
  } styles[] = {{ID_VIEW_DETAILS, 32}, {ID_VIEW_LIST, 32}, {ID_VIEW_LARGEICON, 64}, {ID_VIEW_SMALLICON, 32}};
  for (const auto& s : styles) {
    lib->SendMessage(WM_COMMAND, s.cmd);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(lib->m_pViewBmp->m_ImageList.GetSafeHandle(), &cx, &cy)) << s.cmd;
    EXPECT_EQ(s.size, cx) << s.cmd;
    EXPECT_EQ(s.size, cy) << s.cmd;
  }
}

TEST_F(Frames, DisplayStylesOfTheLibraryList) {
  CFrameLib::CreateFrame(lib, nullptr);
  ASSERT_NE(nullptr, lib);
  CListCtrl& list = lib->m_pViewBmp->GetListCtrl();
  // Asked anew at each call, as the style changes with every command. The column count below is 0
  // when the list has no header.
  auto type = [&] { return lib->m_pViewBmp->GetStyle() & LVS_TYPEMASK; };
  auto columns = [&] { return list.GetHeaderCtrl() ? list.GetHeaderCtrl()->GetItemCount() : 0; };
  // Thumbnails at the start.
  Probe thumb = Update(lib, CFrameLib::ID_VIEW_THUMBNAIL);
  EXPECT_EQ(1, thumb.enabled);
  EXPECT_EQ(1, thumb.checked);
  // The steps build on each other. Details comes twice to show that the columns stay at 4 and are
  // not added again; by name and line up must leave the style set by the step before them.
  struct Step {
    UINT cmd;
    DWORD type;
    int columns;
    int image;  // the image size, 0: unchanged
  } steps[] = {{ID_VIEW_DETAILS, LVS_REPORT, 4, 16}, {ID_VIEW_DETAILS, LVS_REPORT, 4, 16},
               {ID_VIEW_BYNAME, LVS_REPORT, 4, 0},   {ID_VIEW_LIST, LVS_LIST, 0, 16},
               {ID_VIEW_LARGEICON, LVS_ICON, 0, 32}, {ID_VIEW_SMALLICON, LVS_SMALLICON, 0, 16},
               {ID_VIEW_LINEUP, LVS_SMALLICON, 0, 0}};
  for (const Step& s : steps) {
    lib->SendMessage(WM_COMMAND, s.cmd);
    EXPECT_EQ(s.type, type()) << s.cmd;
    EXPECT_EQ(s.columns, columns()) << s.cmd;
    EXPECT_EQ(0, lib->m_pViewBmp->m_bThumbnail) << s.cmd;
    if (s.image) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(lib->m_pViewBmp->m_ImageList.GetSafeHandle(), &cx, &cy);
      EXPECT_EQ(s.image, cx) << s.cmd;
    }
  }
  EXPECT_EQ(CString(L"名称"), [&] {
    // Goes back to details first, as the last step left small icons, which have no header to read.
    // The header copies the caption into `text`, up to the 32 characters given.
    lib->SendMessage(WM_COMMAND, ID_VIEW_DETAILS);
    HDITEM item{};
    wchar_t text[32] = {0};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 32;
    list.GetHeaderCtrl()->GetItem(0, &item);
    return CString(text);
  }());
  // Command states in each style: line up only with icons, the style's own
  // command marked, by name never marked.
  struct State {
    UINT style;
    int lineup;
  } states[] = {{ID_VIEW_DETAILS, 0}, {ID_VIEW_LIST, 0}, {ID_VIEW_LARGEICON, 1}, {ID_VIEW_SMALLICON, 1}};
  for (const State& st : states) {
    lib->SendMessage(WM_COMMAND, st.style);
    EXPECT_EQ(st.lineup, Update(lib, ID_VIEW_LINEUP).enabled) << st.style;
    for (UINT other : {ID_VIEW_SMALLICON, ID_VIEW_LARGEICON, ID_VIEW_LIST, ID_VIEW_DETAILS}) {
      Probe p = Update(lib, other);
      EXPECT_EQ(1, p.enabled);
      // Exactly the style now shown carries the mark; with details on, the other three report 0.
      EXPECT_EQ(other == st.style ? 1 : 0, p.radio) << st.style << " " << other;
    }
    Probe byName = Update(lib, ID_VIEW_BYNAME);
    EXPECT_EQ(1, byName.enabled);
    // -1 and not 0: the handler for sorting by name enables the command but does not touch the
    // mark.
    EXPECT_EQ(-1, byName.radio);
    EXPECT_EQ(0, Update(lib, CFrameLib::ID_VIEW_THUMBNAIL).checked);
  }
  // Back to thumbnails: 170 x 101 pictures in the icon style.
  lib->SendMessage(WM_COMMAND, CFrameLib::ID_VIEW_THUMBNAIL);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(lib->m_pViewBmp->m_ImageList.GetSafeHandle(), &cx, &cy);
  EXPECT_EQ(170, cx);
  EXPECT_EQ(101, cy);
  EXPECT_EQ((DWORD)LVS_ICON, type());
  EXPECT_EQ(1, Update(lib, CFrameLib::ID_VIEW_THUMBNAIL).checked);
  // Thumbnails and large icons share LVS_ICON, so the list's style alone cannot tell them apart.
  // The large icon command must still be unmarked here.
  EXPECT_EQ(0, Update(lib, ID_VIEW_LARGEICON).radio);
  // Without a list nothing is offered.
  CFrameLib bare;
  // This frame is a local variable, so it must not delete itself. It has no window and no panes,
  // and the handlers must cope with that: they answer 0, which shows that they ran.
  bare.m_bAutoDelete = FALSE;
  EXPECT_EQ(0, Update(&bare, ID_VIEW_LIST).enabled);
  EXPECT_EQ(0, Update(&bare, CFrameLib::ID_VIEW_THUMBNAIL).enabled);
}

TEST_F(Frames, AHiddenSideStaysHiddenOnTheNextOpen) {
  CFrameLib::CreateFrame(lib, nullptr);
  ASSERT_NE(nullptr, lib);
  struct Side {
    UINT cmd;
  } sides[] = {{CFrameLib::ID_FRAME_TREE}, {CFrameLib::ID_FRAME_BMPVIEW}, {CFrameLib::ID_FRAME_DWGVIEW}};
  for (const Side& s : sides) EXPECT_EQ(1, Update(lib, s.cmd).checked) << s.cmd;
  // Each of these commands turns its side over: shown becomes hidden, and the list between them is
  // not affected.
  lib->SendMessage(WM_COMMAND, CFrameLib::ID_FRAME_TREE);
  lib->SendMessage(WM_COMMAND, CFrameLib::ID_FRAME_DWGVIEW);
  EXPECT_EQ(0, Update(lib, CFrameLib::ID_FRAME_TREE).checked);
  EXPECT_EQ(1, Update(lib, CFrameLib::ID_FRAME_BMPVIEW).checked);
  EXPECT_EQ(0, Update(lib, CFrameLib::ID_FRAME_DWGVIEW).checked);
  EXPECT_FALSE(lib->m_pSliderView->IsWindowVisible());
  lib->MoveWindow(10, 20, 800, 600);
  lib->DestroyWindow();
  ASSERT_EQ(nullptr, lib);
  CFrameLib::CreateFrame(lib, nullptr);
  ASSERT_NE(nullptr, lib);
  // Side 0 of the main splitter is the tree and side 1 of the right one is the preview. Both were
  // hidden before closing, while the list on side 0 of the right splitter was not.
  EXPECT_TRUE(lib->m_pSplitter->IsSideHidden(0));
  EXPECT_TRUE(lib->m_pSplitterRight->IsSideHidden(1));
  EXPECT_FALSE(lib->m_pSplitterRight->IsSideHidden(0));
  EXPECT_FALSE(lib->m_pSliderView->IsWindowVisible());
  CRect r;
  lib->GetWindowRect(&r);
  // From 10, 20 and the size 800 x 600 the edges are 810 and 620, so hiding sides does not upset
  // the stored placement.
  EXPECT_EQ(CRect(10, 20, 810, 620), r);
  // Shown again, and so kept.
  lib->SendMessage(WM_COMMAND, CFrameLib::ID_FRAME_TREE);
  EXPECT_EQ(1, Update(lib, CFrameLib::ID_FRAME_TREE).checked);
}

}  // namespace editor_options_frames_test
