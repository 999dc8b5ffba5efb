// The framework's frames asked for their least size and made that small
// (the window manager's drag towards nothing): every tool bar button lies
// whole inside its bar and the frame, no bar, pane or tab strip lies over
// another, and the pane keeps room for both its scroll bars; at the usual
// scale and at twice it.
#include <gtest/gtest.h>

#include <afxext.h>
#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <functional>
#include <string>
#include <vector>

#include "FrameDict.h"
#include "FrameImage.h"
#include "FrameLib.h"
#include "FrameTable.h"
#include "FrameWord.h"
#include "frame_least_check.h"
#include "screen_dpi.h"
#include "script_frame_test_util.h"

namespace views_frame_least_test {

using zkleast::Faults;
using zkleast::Joined;
using zkleast::Text;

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
