// The window layer on a screen of twice the usual resolution (a monitor
// scale factor of 2): the model lives in the screen's own pixels, as a
// program aware of the resolution does on Windows, and its pictures reach the
// server pixel for pixel instead of being enlarged by the desktop.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bar_pictures.h"
#include "screen_fixture.h"

namespace {

using namespace zkscreen;

// Before the desktop opens: GTK reads its scale factor once.
const bool kScaled = setenv("GDK_SCALE", "2", 1) == 0;

// A frame painting one-pixel lines and a 12-point text.
class CSharpFrame : public CWnd {
 public:
  std::atomic<int> m_downX{-1}, m_downY{-1};
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_PAINT) {
      CPaintDC paint(this);
      CDC* dc = &paint;
      CRect c;
      GetClientRect(&c);
      dc->FillSolidRect(&c, RGB(255, 255, 255));
      dc->FillSolidRect(41, 10, 1, 100, RGB(0, 0, 0));   // a vertical line one pixel wide
      dc->FillSolidRect(60, 121, 200, 1, RGB(0, 0, 0));  // a horizontal one
      CFont f;
      f.CreateFont(-MulDiv(12, dc->GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                   0, 0, L"DejaVu Sans");
      CFont* old = dc->SelectObject(&f);
      dc->SetBkMode(TRANSPARENT);
      dc->TextOut(60, 140, L"Sharp 文字");
      dc->SelectObject(old);
      return 0;
    }
    if (m == WM_LBUTTONDOWN) {
      m_downX = GET_X_LPARAM(l);
      m_downY = GET_Y_LPARAM(l);
    }
    return CWnd::WindowProc(m, w, l);
  }
};

class DesktopScaled : public Desktop {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kScaled);
    Desktop::SetUp();
  }
  // Shows the frame; its X window ("" if none showed) and its client area on the screen.
  static std::string Show(CSharpFrame& f, const wchar_t* title, const CRect& rc, CRect* client) {
    if (!f.CreateEx(0, AfxRegisterWndClass(0), title, WS_OVERLAPPEDWINDOW, rc, nullptr, 0)) return std::string();
    f.ShowWindow(SW_SHOW);
    std::string xid = WaitXWindow(std::string(CW2A(title)));
    f.GetClientRect(client);
    f.ClientToScreen(client);
    return xid;
  }
};

// The model's screen is the server's in pixels, at 192 dots an inch, and the
// sizes a program asks for grow with it.
TEST_F(DesktopScaled, TheScreenIsInItsOwnPixelsAtTwiceTheResolution) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  HDC dc = ::GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 192);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 192);
  ::ReleaseDC(nullptr, dc);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 46);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 34);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1) << "counts do not scale";
  LOGFONT lf{};
  ASSERT_TRUE(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf));
  EXPECT_EQ(lf.lfHeight, -22);
  CFont point;
  ASSERT_TRUE(point.CreatePointFont(90, L"DejaVu Sans"));
  point.GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -24) << "9 points at 192 dots an inch";
}

// The desktop window is the model's client area in the screen's pixels (not
// twice its size), its pixels are the model's own rendering, and a line one
// pixel wide stays one pixel wide.
TEST_F(DesktopScaled, AFrameIsDrawnInTheScreensPixelsLineForLine) {
  CSharpFrame f;
  CRect client;
  std::string xid = Show(f, L"Sharp frame", CRect(100, 100, 500, 400), &client);
  ASSERT_FALSE(xid.empty());
  CRect shown;
  EXPECT_TRUE(PumpUntil([&] { return (shown = XGeometry(xid)) == client; }))
      << "desktop " << shown.left << "," << shown.top << " " << shown.Width() << "x" << shown.Height() << ", model "
      << client.left << "," << client.top << " " << client.Width() << "x" << client.Height();
  CRect wr;
  f.GetWindowRect(&wr);
  RECT inset{client.left - wr.left, client.top - wr.top, wr.right - client.right, wr.bottom - client.bottom};
  EXPECT_LT(SettledMismatch(f.m_hWnd, inset), 0.005) << "share of pixels that differ from the model's rendering";
  cairo_surface_t* shot = Server()->Screenshot();
  ASSERT_NE(shot, nullptr);
  for (int y : {20, 60, 100}) {
    EXPECT_TRUE(ZkXServer::DarkNear(shot, client.left + 41, client.top + y, 0)) << y;
    EXPECT_FALSE(ZkXServer::DarkNear(shot, client.left + 40, client.top + y, 0)) << "left of the line, " << y;
    EXPECT_FALSE(ZkXServer::DarkNear(shot, client.left + 42, client.top + y, 0)) << "right of the line, " << y;
  }
  for (int x : {80, 150, 240}) {
    EXPECT_TRUE(ZkXServer::DarkNear(shot, client.left + x, client.top + 121, 0)) << x;
    EXPECT_FALSE(ZkXServer::DarkNear(shot, client.left + x, client.top + 120, 0)) << "above the line, " << x;
    EXPECT_FALSE(ZkXServer::DarkNear(shot, client.left + x, client.top + 122, 0)) << "below the line, " << x;
  }
  cairo_surface_destroy(shot);
  f.DestroyWindow();
}

// A click reaches the model at the pixel it was made at, odd ones included
// (half of one of GTK's units).
TEST_F(DesktopScaled, AClickArrivesAtThePixelItWasMadeAt) {
  CSharpFrame f;
  CRect client;
  std::string xid = Show(f, L"Click frame", CRect(60, 60, 460, 360), &client);
  ASSERT_FALSE(xid.empty());
  ASSERT_TRUE(PumpUntil([&] { return XGeometry(xid) == client; }));
  for (CPoint at : {CPoint(123, 77), CPoint(40, 150)}) {
    f.m_downX = -1;
    RunPumping("xdotool mousemove " + std::to_string(client.left + at.x) + " " + std::to_string(client.top + at.y) +
               " click 1");
    EXPECT_TRUE(PumpUntil([&] { return f.m_downX >= 0; }));
    EXPECT_EQ(CPoint(f.m_downX, f.m_downY), at);
  }
  f.DestroyWindow();
}

// A frame hearing the sizes it is given.
class CSizedFrame : public CSharpFrame {
 public:
  std::vector<CSize> m_sizes;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_SIZE) m_sizes.emplace_back(LOWORD(l), HIWORD(l));
    return CSharpFrame::WindowProc(m, w, l);
  }
};

// A client area of an odd number of pixels (half of one of GTK's units) is
// shown one pixel larger, never smaller, and the model hears the size shown;
// asked for again, the size stays; sized on the desktop, the model follows.
TEST_F(DesktopScaled, AnOddSizeIsShownWholeAndTheModelHearsTheSizeShown) {
  const CSize cases[] = {{401, 300}, {400, 301}, {401, 301}, {357, 233}};
  for (const CSize& asked : cases) {
    SCOPED_TRACE(testing::Message() << asked.cx << "x" << asked.cy);
    CSizedFrame f;
    CRect client;
    std::string xid = Show(f, L"Odd frame", CRect(100, 100, 500, 400), &client);
    ASSERT_FALSE(xid.empty());
    ASSERT_TRUE(PumpUntil([&] { return XGeometry(xid) == client; }));
    CRect wr, cr;
    f.GetWindowRect(&wr);
    f.GetClientRect(&cr);
    const CSize frame = wr.Size() - cr.Size();
    auto now = [&] {
      CRect c;
      f.GetClientRect(&c);
      f.ClientToScreen(&c);
      return c;
    };
    f.m_sizes.clear();
    f.SetWindowPos(nullptr, 0, 0, asked.cx + frame.cx, asked.cy + frame.cy, SWP_NOZORDER | SWP_NOMOVE);
    const CSize shown((asked.cx + 1) / 2 * 2, (asked.cy + 1) / 2 * 2);
    CRect desk;
    EXPECT_TRUE(PumpUntil([&] { return (desk = XGeometry(xid)) == now() && now().Size() == shown; }))
        << "desktop " << desk.Width() << "x" << desk.Height() << ", model " << now().Width() << "x" << now().Height();
    ASSERT_FALSE(f.m_sizes.empty());
    EXPECT_EQ(f.m_sizes.back(), shown) << "the last WM_SIZE is the size shown";
    // asked for again (what it has now), nothing moves
    f.GetWindowRect(&wr);
    f.m_sizes.clear();
    f.SetWindowPos(nullptr, 0, 0, wr.Width(), wr.Height(), SWP_NOZORDER | SWP_NOMOVE);
    PumpFor(300);
    EXPECT_EQ(XGeometry(xid), now());
    EXPECT_EQ(now().Size(), shown);
    // moved to an odd pixel: the desktop and the model agree where it is
    f.SetWindowPos(nullptr, 151, 133, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    EXPECT_TRUE(PumpUntil([&] { return (desk = XGeometry(xid)) == now(); }, 3000))
        << "desktop " << desk.left << "," << desk.top << ", model " << now().left << "," << now().top;
    // the desktop sizes it: the model has what the desktop has, to the pixel
    f.m_sizes.clear();
    RunPumping("xdotool windowsize " + xid + " 322 246");
    EXPECT_TRUE(PumpUntil([&] { return now().Size() == CSize(322, 246) && XGeometry(xid) == now(); }))
        << "model " << now().Width() << "x" << now().Height();
    EXPECT_FALSE(f.m_sizes.empty() || f.m_sizes.back() != CSize(322, 246));
    f.DestroyWindow();
    PumpUntil([] { return XWindowOf("Odd frame").empty(); });
  }
}

// A dialog grows by the screen's factor exactly: its units come from its
// font, which is twice as many pixels as at 96 dots an inch.
TEST_F(DesktopScaled, ADialogIsTwiceItsSizeAt96DotsAnInch) {
  enum { IDD_SCALED = 9300, IDC_SCALED_TEXT = 9301 };
  ZkDlgTemplate t(IDD_SCALED, L"Scaled dialog", 20, 20, 200, 80);
  t.LText(L"Name:", IDC_STATIC, 7, 9, 30, 8).EditText(IDC_SCALED_TEXT, 40, 7, 150, 14).DefPushButton(L"OK", IDOK, 85, 58, 50, 14);
  AfxRegisterDialog((HINSTANCE)0x7930, t);
  CDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_SCALED, nullptr));
  dlg.ShowWindow(SW_SHOW);
  CRect client;
  dlg.GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(600, 260)) << "200 x 80 units: 300 x 130 pixels at 96 dots an inch";
  CRect edit;
  dlg.GetDlgItem(IDC_SCALED_TEXT)->GetWindowRect(&edit);
  dlg.ScreenToClient(&edit);
  EXPECT_EQ(edit, CRect(120, 22, 570, 67));
  CRect units(0, 0, 4, 8);
  dlg.MapDialogRect(&units);
  EXPECT_EQ(units, CRect(0, 0, 12, 26));
  std::string xid = WaitXWindow("Scaled dialog");
  ASSERT_FALSE(xid.empty());
  dlg.ClientToScreen(&client);
  EXPECT_TRUE(PumpUntil([&] { return XGeometry(xid) == client; }));
  dlg.DestroyWindow();
}

// Tool-bar buttons show their pictures at twice the size: the larger form
// where the bar has one, else the small one enlarged smoothly; a drop-down
// button's arrow is twice as wide, and a combo box's text lies whole inside
// its field.
TEST_F(DesktopScaled, ToolBarPicturesArrowsAndComboTextGrowWithTheScreen) { zkbars::CheckBarPictures(2); }

}  // namespace
