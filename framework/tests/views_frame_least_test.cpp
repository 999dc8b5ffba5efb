// The framework's frames asked for their least size and made that small
// (the window manager's drag towards nothing): every tool bar button lies
// whole inside its bar and the frame, no bar, pane or tab strip lies over
// another, and the pane keeps room for both its scroll bars; at the usual
// scale and at twice it.
#include <gtest/gtest.h>

#include <afxext.h>
#include <afxwin.h>
#include <wndzk.h>
#include <zkframeleast.h>
#include <zkwin.h>

#include <functional>
#include <string>
#include <vector>

#include "FrameDict.h"
#include "FrameImage.h"
#include "FrameLib.h"
#include "FrameTable.h"
#include "FrameWord.h"
#include "screen_dpi.h"
#include "script_frame_test_util.h"

namespace views_frame_least_test {

std::string Text(const CRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

std::string NameOf(HWND h) {
  CWnd* w = CWnd::FromHandlePermanent(h);
  const CRuntimeClass* c = w ? w->GetRuntimeClass() : nullptr;
  return std::string(c && c->m_lpszClassName ? c->m_lpszClassName : "window") + " " +
         std::to_string(::GetDlgCtrlID(h));
}

// What the frame's client part holds side by side: its shown children, a
// dock bar's shown bars in its place.
std::vector<HWND> Parts(CFrameWnd* frame) {
  std::vector<HWND> parts;
  for (HWND h = ::GetWindow(frame->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(h)) continue;
    CControlBar* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(h));
    if (bar && bar->IsDockBar()) {
      for (HWND b = ::GetWindow(h, GW_CHILD); b; b = ::GetWindow(b, GW_HWNDNEXT))
        if (::IsWindowVisible(b)) parts.push_back(b);
    } else {
      parts.push_back(h);
    }
  }
  return parts;
}

// What the frame cuts or lays over something else at its size now; its pane
// too when it should show one.
std::vector<std::string> Faults(CFrameWnd* frame, bool paned) {
  std::vector<std::string> faults;
  CRect client;
  frame->GetClientRect(&client);
  const std::vector<HWND> parts = Parts(frame);
  std::vector<CRect> at;
  for (HWND h : parts) {
    CRect r;
    ::GetWindowRect(h, &r);
    frame->ScreenToClient(&r);
    at.push_back(r);
    if (r.IsRectEmpty()) continue;
    if ((r & client) != r) faults.push_back(NameOf(h) + " at " + Text(r) + " cut by the frame " + Text(client));
    CToolBar* bar = DYNAMIC_DOWNCAST(CToolBar, CWnd::FromHandlePermanent(h));
    if (!bar) continue;
    CRect inside;
    bar->GetClientRect(&inside);
    for (int i = 0; i < bar->GetToolBarCtrl().GetButtonCount(); ++i) {
      if (bar->GetButtonStyle(i) & TBBS_SEPARATOR) continue;
      CRect b;
      bar->GetItemRect(i, &b);
      if ((b & inside) != b)
        faults.push_back(NameOf(h) + " button " + std::to_string(i) + " at " + Text(b) + " cut by its bar " +
                         Text(inside));
    }
  }
  for (size_t i = 0; i < parts.size(); ++i)
    for (size_t j = i + 1; j < parts.size(); ++j)
      if (!(at[i] & at[j]).IsRectEmpty())
        faults.push_back(NameOf(parts[i]) + " at " + Text(at[i]) + " over " + NameOf(parts[j]) + " at " +
                         Text(at[j]));
  // each shown view inside at the least size it names
  std::function<void(HWND)> walk = [&](HWND parent) {
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(h)) continue;
      if (DYNAMIC_DOWNCAST(CView, CWnd::FromHandlePermanent(h))) {
        const CSize least = ZkLeastSizeOf(h);
        CRect r;
        ::GetWindowRect(h, &r);
        if (r.Width() < least.cx || r.Height() < least.cy)
          faults.push_back(NameOf(h) + " " + Text(r) + " below its least " + std::to_string(least.cx) + "x" +
                           std::to_string(least.cy));
      }
      walk(h);
    }
  };
  walk(frame->m_hWnd);
  CWnd* pane = frame->GetDlgItem(AFX_IDW_PANE_FIRST);
  if (!paned) {
    if (pane && pane->IsWindowVisible()) faults.push_back("a pane shown");
  } else if (!pane || !pane->IsWindowVisible()) {
    faults.push_back("no pane shown");
  } else {
    CRect r;
    pane->GetWindowRect(&r);
    const int across = 2 * ::GetSystemMetrics(SM_CXVSCROLL), down = 2 * ::GetSystemMetrics(SM_CYHSCROLL);
    if (r.Width() < across || r.Height() < down)
      faults.push_back("the pane " + Text(r) + " too small for its scroll bars");
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class FrameLeast : public frametest::StagedTree, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // room for every frame's bars side by side at twice the scale
    ZkSetScreenSize(5000, 4000);
    ZkSetWorkArea(RECT{0, 0, 5000, 4000});
  }
  void TearDown() override {
    for (CFrameWnd* f : {(CFrameWnd*)table, (CFrameWnd*)word, (CFrameWnd*)image, (CFrameWnd*)lib, (CFrameWnd*)dict})
      if (f && f->GetSafeHwnd()) f->DestroyWindow();
    ZkPumpMessages();
    ZkSetScreenSize(1920, 1080);
    ZkSetWorkArea(work);
    StagedTree::TearDown();
  }
  RECT work{};
  CFrameTable* table = nullptr;
  CFrameWord* word = nullptr;
  CFrameImage* image = nullptr;
  CFrameLib* lib = nullptr;
  CFrameDict* dict = nullptr;
};

TEST_P(FrameLeast, EachFrameAtItsLeastSizeShowsItsBarsWholeBesideItsPane) {
  const int dpi = GetParam();
  ZkScreenDpiForTest scale(dpi);
  // the tabbed frames with a tab, as their callers open them, and one before
  // its first tab
  const struct {
    const char* name;
    std::function<CFrameWnd*()> open;
    bool paned;
  } frames[] = {
      {"the table editor", [&] { return CFrameTable::CreateFrame(table, NULL), (CFrameWnd*)table; }, true},
      {"the rich-text editor",
       [&] {
         CFrameWord::CreateFrame(word, NULL);
         if (word) word->AddNewView(L"1", L"");
         return (CFrameWnd*)word;
       },
       true},
      {"the image frame before its first tab",
       [&] { return CFrameImage::CreateFrame(image, NULL), (CFrameWnd*)image; }, false},
      {"the image frame",
       [&] {
         if (!image) return (CFrameWnd*)nullptr;
         image->AddNewView(L"1", L"");
         image->MoveWindow(0, 0, 1600, 1200);  // out of the case before
         return (CFrameWnd*)image;
       },
       true},
      {"the drawing library", [&] { return CFrameLib::CreateFrame(lib, NULL), (CFrameWnd*)lib; }, true},
      {"the dictionary editor", [&] { return CFrameDict::CreateFrame(dict, NULL), (CFrameWnd*)dict; }, true},
  };
  {
    for (const auto& c : frames) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dots an inch");
      CFrameWnd* frame = c.open();
      ASSERT_NE(nullptr, frame);
      frame->ShowWindow(SW_SHOW);
      ZkPumpMessages();
      CRect opened;
      frame->GetWindowRect(&opened);
      MINMAXINFO least{};
      frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
      EXPECT_LT(least.ptMinTrackSize.x, opened.Width()) << "the user may make it narrower than it opened";
      EXPECT_LT(least.ptMinTrackSize.y, opened.Height()) << "the user may make it lower than it opened";
      // dragged towards nothing, the frame stops at its least size
      frame->MoveWindow(opened.left, opened.top, 50, 50);
      ZkPumpMessages();
      CRect now;
      frame->GetWindowRect(&now);
      EXPECT_GE(now.Width(), least.ptMinTrackSize.x);
      EXPECT_GE(now.Height(), least.ptMinTrackSize.y);
      EXPECT_EQ("", Joined(Faults(frame, c.paned))) << "at " << Text(now);
      // the image frame is kept for its first tab
      if (frame == image && !c.paned) continue;
      frame->DestroyWindow();
      ZkPumpMessages();
    }
  }
}

// Each scale in a tree of its own: a frame keeps its place when it closes.
INSTANTIATE_TEST_SUITE_P(Scales, FrameLeast, ::testing::Values(96, 192),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 96 ? "Usual" : "Twice"; });

}  // namespace views_frame_least_test
