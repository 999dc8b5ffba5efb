// An edit box on the desktop as a user meets it: typed text shows, a
// selection made by keys or by a drag shows in the desktop's highlight
// colour, and leaves when the selection does.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <functional>

#include "screen_fixture.h"

namespace {

using namespace zkscreen;

long Rgb(COLORREF c) { return ((long)GetRValue(c) << 16) | ((long)GetGValue(c) << 8) | GetBValue(c); }

// Pixels the server shows inside a rectangle of the screen that pass a test.
int ServerCount(const CRect& r, const std::function<bool(uint32_t)>& is) {
  cairo_surface_t* shot = Server()->Screenshot();
  if (!shot) return -1;
  cairo_surface_flush(shot);
  const int w = cairo_image_surface_get_width(shot), h = cairo_image_surface_get_height(shot);
  int n = 0;
  for (int y = std::max<int>(0, r.top); y < std::min<int>(h, r.bottom); ++y)
    for (int x = std::max<int>(0, r.left); x < std::min<int>(w, r.right); ++x)
      if (is(*(const uint32_t*)(cairo_image_surface_get_data(shot) + (size_t)y * cairo_image_surface_get_stride(shot) +
                                (size_t)x * 4) & 0xFFFFFF))
        ++n;
  cairo_surface_destroy(shot);
  return n;
}

struct EditCase {
  const char* name;
  DWORD style;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditOnDesktop : public Desktop, public ::testing::WithParamInterface<EditCase> {
 protected:
  CWnd frame;
  CEdit edit;
  void TearDown() override {
    if (frame.m_hWnd) frame.DestroyWindow();
    Desktop::TearDown();
  }
};

TEST_P(EditOnDesktop, TypedTextAndItsSelectionShowAndTheSelectionLeavesWithIt) {
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_BTNFACE + 1)), L"Edit on the desktop",
                             WS_OVERLAPPEDWINDOW, CRect(100, 100, 520, 300), nullptr, 0));
  ASSERT_TRUE(edit.CreateEx(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | GetParam().style,
                            CRect(20, 20, 300, 44 + ((GetParam().style & ES_MULTILINE) ? 40 : 0)), &frame, 5));
  edit.SetFont(CFont::FromHandle((HFONT)GetStockObject(DEFAULT_GUI_FONT)));
  frame.ShowWindow(SW_SHOW);
  const std::string xid = WaitXWindow("Edit on the desktop");
  ASSERT_FALSE(xid.empty());
  CRect box;
  edit.GetClientRect(&box);
  edit.ClientToScreen(&box);
  const uint32_t band = (uint32_t)Rgb(GetSysColor(COLOR_HIGHLIGHT));
  auto highlight = [band](uint32_t p) { return p == band; };
  // a click puts the keyboard there; typing shows the text in the window's ink
  RunPumping("xdotool mousemove " + std::to_string(box.left + 10) + " " + std::to_string(box.top + 8) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit.m_hWnd; }, 10000));
  RunPumping("xdotool type --delay 20 'select me please'");
  ASSERT_TRUE(PumpUntil([&] { return edit.GetWindowTextLength() == 16; }, 10000));
  // dark pixels: the letters' strokes, whatever their smoothing
  auto ink = [](uint32_t p) { return (p >> 16) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
  EXPECT_TRUE(PumpUntil([&] { return ServerCount(box, ink) > 30; }, 10000)) << "the typed text shows";
  EXPECT_EQ(ServerCount(box, highlight), 0);
  // Ctrl+A selects it all: the desktop shows the band
  RunPumping("xdotool key ctrl+a");
  EXPECT_TRUE(PumpUntil([&] { return ServerCount(box, highlight) > 100; }, 10000)) << "Ctrl+A's selection shows";
  // the caret moved to the end takes the selection away
  RunPumping("xdotool key End");
  EXPECT_TRUE(PumpUntil([&] { return ServerCount(box, highlight) == 0; }, 10000)) << "the selection stays drawn";
  // a press, a drag and a release select what the pointer passed over
  RunPumping("xdotool mousemove " + std::to_string(box.left + 3) + " " + std::to_string(box.top + 8) +
             " mousedown 1 mousemove " + std::to_string(box.left + 60) + " " + std::to_string(box.top + 8) +
             " mousemove " + std::to_string(box.left + 90) + " " + std::to_string(box.top + 8) + " mouseup 1");
  int a = -1, b = -1;
  EXPECT_TRUE(PumpUntil([&] {
    edit.GetSel(a, b);
    return a == 0 && b > 3;
  }, 10000)) << a << "-" << b;
  EXPECT_TRUE(PumpUntil([&] { return ServerCount(box, highlight) > 50; }, 10000)) << "the dragged selection shows";
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditOnDesktop,
                         ::testing::Values(EditCase{"single_line", ES_AUTOHSCROLL},
                                           EditCase{"multi_line", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN}),
                         [](const ::testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

}  // namespace
