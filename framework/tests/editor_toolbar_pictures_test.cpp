// The frames' tool bars as a user sees them: a picture on every button,
// drawn from the icon theme at build time and painted by the bar, and a tip
// for each; probed in the rendered window's pixels.
#include "editor_frameparam_util.h"

#include <wndbars.h>

#include "FrameDict.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace editor_toolbar_pictures_test {

using namespace editor_frameparam_util;

// The pixels of a window as it is rendered.
struct Shot {
  int cx = 0, cy = 0;
  std::vector<DWORD> px;
  int Luma(int x, int y) const {
    const DWORD p = px[static_cast<size_t>(y) * cx + x];
    return static_cast<int>(((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
  }
};

Shot Render(CWnd* w) {
  Shot s;
  HBITMAP bmp = ZkRenderWindow(w->GetSafeHwnd());
  const DWORD* px = bmp ? ZkBitmapPixels(bmp, &s.cx, &s.cy) : nullptr;
  if (px) s.px.assign(px, px + static_cast<size_t>(s.cx) * s.cy);
  if (bmp) DeleteObject(bmp);
  return s;
}

// Pixels of the rectangle that stand out from the button face: a picture's ink.
int Ink(const Shot& s, const CRect& r) {
  const COLORREF f = GetSysColor(COLOR_BTNFACE);
  const int face = (GetRValue(f) * 30 + GetGValue(f) * 59 + GetBValue(f) * 11) / 100;
  int n = 0;
  for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(s.cy, static_cast<int>(r.bottom)); y++)
    for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(s.cx, static_cast<int>(r.right)); x++)
      n += std::abs(s.Luma(x, y) - face) > 40 ? 1 : 0;
  return n;
}

// Checks every button of a rendered bar for a picture and a tip, every gap
// for the bare face; the number of buttons.
int ExpectPicturesAndTips(CToolBar& bar) {
  const Shot shot = Render(&bar);
  EXPECT_GT(shot.cx, 0);
  int buttons = 0;
  for (int i = 0; shot.cx > 0 && i < bar.GetCount(); i++) {
    const UINT id = bar.GetItemID(i);
    CRect r;
    bar.GetItemRect(i, &r);
    if (id == ID_SEPARATOR) {
      EXPECT_EQ(0, Ink(shot, r)) << "gap " << i;
      continue;
    }
    buttons++;
    EXPECT_GT(Ink(shot, r), 12) << "button " << id << " shows no picture";
    EXPECT_FALSE(ZkToolTipText(&bar, id).IsEmpty()) << "button " << id << " has no tip";
  }
  return buttons;
}

class ToolBarPictures : public FrameParamTest {};

TEST_F(ToolBarPictures, EveryButtonOfTheParameterFramesBarsShowsAPictureAndATip) {
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  ZkPumpMessages();
  EXPECT_EQ(11, ExpectPicturesAndTips(frame->m_wndToolBar));
  EXPECT_EQ(7, ExpectPicturesAndTips(frame->m_wndPictureBar));
}

// Buttons of one picture look alike, buttons of two differ: each shows its
// own command's picture, not the first of the strip.
TEST_F(ToolBarPictures, TwoCommandsOfTheBarShowTheirOwnPictures) {
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  ZkPumpMessages();
  CMainToolBar& bar = frame->m_wndToolBar;
  const Shot shot = Render(&bar);
  auto picture = [&](UINT id) {
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    std::vector<int> lumas;
    for (int y = r.top; y < r.bottom && y < shot.cy; y++)
      for (int x = r.left; x < r.right && x < shot.cx; x++) lumas.push_back(shot.Luma(x, y));
    return lumas;
  };
  // Open a file (43017) and refresh (43016): two icons of the theme.
  EXPECT_NE(picture(43017), picture(43016));
}

// A plain tool bar (the dictionary frame's) paints its pictures too, greyed
// where its commands are not served.
class PlainBarPictures : public frametest::StagedTree {
 protected:
  void TearDown() override {
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    ZkPumpMessages();
    StagedTree::TearDown();
  }
  CFrameDict* frame = nullptr;
};

TEST_F(PlainBarPictures, TheDictionaryFramesBarShowsAPictureOnEveryButton) {
  CFrameDict::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  ZkPumpMessages();
  EXPECT_EQ(6, ExpectPicturesAndTips(frame->m_wndToolBar));
}

}  // namespace editor_toolbar_pictures_test
