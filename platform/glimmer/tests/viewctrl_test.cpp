// The preview control as a window: painted in a dialog, zoomed and panned
// by synthetic input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// The ink of a window as it renders.
InkBox InkOf(HWND h, COLORREF bg) {
  HBITMAP b = ZkRenderWindow(h);
  int cx = 0, cy = 0;
  ZkBitmapPixels(b, &cx, &cy);
  InkBox r = FindInk(b, RECT{0, 0, cx, cy}, NotColour(bg));
  DeleteObject(b);
  return r;
}

// A square outline 0..40 with a diagonal.
JImageArray Square() {
  JImageArray a;
  a.Add(Outline({JPoint3d(0, 0), JPoint3d(40, 0), JPoint3d(40, 40), JPoint3d(0, 40)}));
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(40, 40)));
  return a;
}

class ViewCtrlTest : public ::testing::TestWithParam<bool> {
 protected:
  CDialog dlg;
  CViewCtrl view;
  void SetUp() override {
    ZkResetInput();
    ZkDlgTemplate t(0, L"预览", 0, 0, 200, 150, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE);
    t.Control(L"", 200, L"Static", SS_BLACKFRAME | WS_VISIBLE, 10, 10, 150, 100);
    ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
    CWnd* frame = dlg.GetDlgItem(200);
    ASSERT_NE(nullptr, frame);
    if (GetParam()) {
      ASSERT_TRUE(view.SubclassDlgItem(200, &dlg));  // attached to the static
    } else {
      CRect rc;
      frame->GetWindowRect(&rc);
      dlg.ScreenToClient(&rc);
      frame->ShowWindow(SW_HIDE);
      ASSERT_TRUE(view.Create(L"", WS_VISIBLE | 0xC000, rc, &dlg, 50101));
      EXPECT_EQ(&view, dlg.GetDlgItem(50101));
      EXPECT_TRUE(view.GetStyle() & WS_CHILD);
    }
    ZkPumpMessages();
  }
  void TearDown() override {
    if (view.GetSafeHwnd()) view.DestroyWindow();
    dlg.DestroyWindow();
    ZkPumpMessages();
    ZkResetInput();
  }
};

}  // namespace

TEST_P(ViewCtrlTest, ZoomDoublesTheInkAboutItsCentreAndInputMovesIt) {
  view.m_ImageSetup.m_aImage = Square();
  view.m_nColourMode = 3;  // black on white
  view.Init();
  ZkPumpMessages();
  const COLORREF white = RGB(255, 255, 255);
  CRect client;
  view.GetClientRect(&client);
  InkBox fit = InkOf(view.GetSafeHwnd(), white);
  ASSERT_GT(fit.count, 100);
  // the square fills the shorter side less the margin, centred
  EXPECT_NEAR(std::min(client.Width(), client.Height()) / 1.1, fit.h(), 3.0);
  EXPECT_NEAR(client.Width() / 2.0, fit.cx(), 1.5);
  EXPECT_NEAR(client.Height() / 2.0, fit.cy(), 1.5);

  // half the zoom, then twice that: the ink doubles about the same centre
  const double z = view.GetZoomLevel();
  ASSERT_EQ(1, view.SetZoomLevel(z / 2));
  view.Invalidate();
  ZkPumpMessages();
  InkBox half = InkOf(view.GetSafeHwnd(), white);
  ASSERT_EQ(1, view.SetZoomLevel(view.GetZoomLevel() * 2));
  view.Invalidate();
  ZkPumpMessages();
  InkBox twice = InkOf(view.GetSafeHwnd(), white);
  EXPECT_NEAR(2.0 * half.w(), twice.w(), 2.0);
  EXPECT_NEAR(2.0 * half.h(), twice.h(), 2.0);
  EXPECT_NEAR(half.cx(), twice.cx(), 1.0);
  EXPECT_NEAR(half.cy(), twice.cy(), 1.0);
  EXPECT_EQ(0, view.SetZoomLevel(0));

  // the wheel over the view: away from the user zooms in by 1.5, towards zooms out
  ASSERT_EQ(1, view.SetZoomLevel(z / 2));
  view.SetFocus();
  ZkMouseMoveTo(view.GetSafeHwnd(), client.Width() / 2, client.Height() / 2);
  ZkMouseWheel(120);
  EXPECT_NEAR(z / 2 * 1.5, view.GetZoomLevel(), 1e-9);
  InkBox wheeled = InkOf(view.GetSafeHwnd(), white);
  EXPECT_NEAR(1.5 * half.w(), wheeled.w(), 2.0);
  ZkMouseWheel(-120);
  EXPECT_NEAR(z / 2, view.GetZoomLevel(), 1e-9);
  InkBox back = InkOf(view.GetSafeHwnd(), white);
  EXPECT_NEAR(half.w(), back.w(), 1.0);

  // a left drag moves the drawing with the cursor
  HWND h = view.GetSafeHwnd();
  ZkMouseDown(h, 60, 40);
  ZkMouseMoveTo(h, 75, 48);
  ZkMouseMoveTo(h, 80, 50);
  ZkMouseUp(h, 80, 50);
  InkBox moved = InkOf(h, white);
  EXPECT_NEAR(half.cx() + 20, moved.cx(), 1.0);
  EXPECT_NEAR(half.cy() + 10, moved.cy(), 1.0);
  // so does a middle drag
  ZkMouseDown(h, 80, 50, ZkMiddle);
  ZkMouseMoveTo(h, 60, 40);
  ZkMouseUp(h, 60, 40, ZkMiddle);
  InkBox again = InkOf(h, white);
  EXPECT_NEAR(half.cx(), again.cx(), 1.0);
  EXPECT_NEAR(half.cy(), again.cy(), 1.0);
}

TEST_P(ViewCtrlTest, RangeSelectionShowsThePickedRectangle) {
  view.m_ImageSetup.m_aImage = Square();
  view.Init();
  ZkPumpMessages();
  view.m_bSelectRange = 1;
  // pick the middle quarter of the client area
  CRect c;
  view.GetClientRect(&c);
  HWND h = view.GetSafeHwnd();
  const double z = view.GetZoomLevel();
  ZkMouseDown(h, c.Width() / 4, c.Height() / 4);
  ZkMouseMoveTo(h, c.Width() * 3 / 4, c.Height() * 3 / 4);
  ZkMouseUp(h, c.Width() * 3 / 4, c.Height() * 3 / 4);
  EXPECT_EQ(0, view.m_bSelectRange);
  EXPECT_NEAR(2 * z, view.GetZoomLevel(), z * 0.05);
  JPoint3d m = view.m_rectView.CenterPoint();
  EXPECT_NEAR(20, m.x, 0.5);
  EXPECT_NEAR(20, m.y, 0.5);
}

TEST_P(ViewCtrlTest, ColourModesPaintTheirBackgroundAndThePathIsKept) {
  view.m_ImageSetup.m_aImage = Square();
  view.Init();
  struct Case {
    int mode;
    COLORREF bg;
  } cases[] = {{0, RGB(0, 0, 0)}, {1, RGB(255, 255, 255)}, {2, RGB(0, 0, 0)}, {3, RGB(255, 255, 255)}};
  for (const Case& k : cases) {
    view.m_nColourMode = k.mode;
    view.UpdatePreview(CString(L"/drawings/a.dwg"), 1);
    InkBox ink = InkOf(view.GetSafeHwnd(), k.bg);
    EXPECT_GT(ink.count, 100) << k.mode;
    CRect c;
    view.GetClientRect(&c);
    EXPECT_LT(ink.w(), c.Width()) << k.mode;  // the corners show the background
  }
  EXPECT_EQ(CString(L"/drawings/a.dwg"), view.m_strPreviewFile);
}

TEST_P(ViewCtrlTest, DialogRenderedToPngShowsThePicture) {
  view.m_ImageSetup.m_aImage = Square();
  view.m_nColourMode = 0;
  view.Init();
  ZkPumpMessages();
  TempFolder dir;
  std::string png = dir.Native("dlg.png");
  ASSERT_TRUE(ZkWindowToPng(dlg.GetSafeHwnd(), CString(png.c_str())));
  // the control's area is black (colour on black) with white ink, seen by PIL
  CRect rc;
  view.GetWindowRect(&rc);
  CRect dr;
  dlg.GetWindowRect(&dr);
  int x = rc.left - dr.left + 2, y = rc.top - dr.top + 2;
  std::string out = ZkRunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('RGB'); "
                                 "x,y=int(sys.argv[2]),int(sys.argv[3]); print(im.getpixel((x,y)))\" '" + png + "' " +
                                 std::to_string(x) + " " + std::to_string(y));
  EXPECT_EQ("(0, 0, 0)\n", out);
}

INSTANTIATE_TEST_SUITE_P(Attached, ViewCtrlTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "SubclassedStatic" : "CreatedChild"; });
