// Sizing bars in a frame: their sizes per side, resizing by dragging the
// edge within the minimums, floating and docking again, the gripper's close
// button and double click, and what the caption band draws.
#include <gtest/gtest.h>

#include "SizingControlBarCF.h"
#include "kits_render.h"

using namespace kits_test;

namespace {

const UINT ID_LEFTBAR = 59681, ID_BOTTOMBAR = 59682;

class CSizingFrame : public CFrameWnd {
 public:
  CSizingControlBarCF m_left;
  CSizingControlBarG m_bottom;
  CWnd m_pane;
};

class SizingBarTest : public ::testing::Test {
 protected:
  CSizingFrame* f = nullptr;
  CFrameWnd* watched = nullptr;
  int W = 0, H = 0;
  void SetUp() override {
    f = OpenFrame<CSizingFrame>(watched, L"Sizing", CRect(0, 0, 900, 700));
    ASSERT_TRUE(f);
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
    ASSERT_TRUE(f->m_left.Create(L"文件管理器", f, ID_LEFTBAR, style));
    ASSERT_TRUE(f->m_bottom.Create(L"调试信息", f, ID_BOTTOMBAR, style));
    ASSERT_TRUE(f->m_pane.CreateEx(0, AFX_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), f, AFX_IDW_PANE_FIRST));
    f->EnableDocking(CBRS_ALIGN_ANY);
    f->m_left.EnableDocking(CBRS_ALIGN_ANY);
    f->m_bottom.EnableDocking(CBRS_ALIGN_ANY);
    f->DockControlBar(&f->m_left, AFX_IDW_DOCKBAR_LEFT);
    f->DockControlBar(&f->m_bottom, AFX_IDW_DOCKBAR_BOTTOM);
    CRect client;
    f->GetClientRect(&client);
    W = client.Width();
    H = client.Height();
  }
  void TearDown() override {
    CloseFrame(watched);
    EXPECT_EQ(watched, nullptr);
  }
  // Drags from a point in a bar's client coordinates by (dx, dy), the
  // pointer moving in screen coordinates while the bar moves under it.
  void Drag(CWnd* bar, CPoint from, CSize by) {
    ZkAdvanceAndPump(2000);  // a pause: no double click with the last press
    bar->ClientToScreen(&from);
    ZkMouseMoveTo(NULL, from.x, from.y);
    ZkMouseDown(NULL, from.x, from.y);
    ZkMouseMoveTo(NULL, from.x + by.cx / 2, from.y + by.cy / 2);
    ZkMouseUp(NULL, from.x + by.cx, from.y + by.cy);
  }
};

TEST_F(SizingBarTest, DockedBarsTakeTheSizeOfTheirSideAndTheFullLength) {
  // The bottom dock bar is laid out before the left one: the left bar runs
  // down to the bottom bar, the bottom bar across the whole frame.
  EXPECT_EQ(InClient(f, &f->m_bottom), CRect(0, H - 150, W, H));
  EXPECT_EQ(InClient(f, &f->m_left), CRect(0, 0, 200, H - 150));
  EXPECT_EQ(InClient(f, &f->m_pane), CRect(200, 0, W, H - 150));
  EXPECT_FALSE(f->m_left.IsFloating());
  CString title;
  f->m_left.GetWindowText(title);
  EXPECT_EQ(title, CString(L"文件管理器"));
  // The caption band (top) and the sizing edge (towards the pane) are not client area.
  CRect c;
  f->m_left.GetClientRect(&c);
  EXPECT_EQ(c.Size(), CSize(200 - CSizingControlBar::kEdge, H - 150 - CSizingControlBarCF::kCaption));
  CPoint o(0, 0);
  f->m_left.ClientToScreen(&o);
  f->ScreenToClient(&o);
  EXPECT_EQ(o, CPoint(0, CSizingControlBarCF::kCaption));
  // The bottom bar: gripper at its left end, edge on top.
  f->m_bottom.GetClientRect(&c);
  EXPECT_EQ(c.Size(), CSize(W - CSizingControlBarG::kGripper, 150 - CSizingControlBar::kEdge));
  // The frame lists both as its bars.
  int sizing = 0;
  for (POSITION pos = f->m_listControlBars.GetHeadPosition(); pos;)
    sizing += ((CObject*)f->m_listControlBars.GetNext(pos))->IsKindOf(RUNTIME_CLASS(CSizingControlBar)) ? 1 : 0;
  EXPECT_EQ(sizing, 2);
}

TEST_F(SizingBarTest, DraggingTheEdgeResizesWithinTheMinimumAndTheFrame) {
  struct Case {
    bool left;   // the left bar (its right edge) or the bottom bar (its top edge)
    int by;      // drag distance away from the bar's side
    int expect;  // across size afterwards
  };
  const Case cases[] = {
      {true, 60, 260},     {true, -100, 100},   {true, -1000, 33}, {true, 5000, 0 /* frame width */},
      {false, 40, 190},    {false, -1000, 32},  {false, 5000, 0 /* frame height */},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.left ? "left " : "bottom ") << k.by);
    f->m_left.m_szVert.cx = 200;
    f->m_bottom.m_szHorz.cy = 150;
    f->RecalcLayout();
    CSizingControlBar* bar = k.left ? (CSizingControlBar*)&f->m_left : &f->m_bottom;
    CRect c;
    bar->GetClientRect(&c);
    // on the edge: right of the left bar's client area, above the bottom bar's
    CPoint at = k.left ? CPoint(c.right + 2, c.Height() / 2) : CPoint(c.Width() / 2, -3);
    Drag(bar, at, k.left ? CSize(k.by, 0) : CSize(0, -k.by));
    int want = k.expect ? k.expect : (k.left ? W : H);
    if (k.left) {
      EXPECT_EQ(f->m_left.m_szVert.cx, want);
      EXPECT_EQ(InClient(f, &f->m_left).Width(), want);
      if (want < W) {
        EXPECT_EQ(InClient(f, &f->m_pane).left, want);
      }
    } else {
      EXPECT_EQ(f->m_bottom.m_szHorz.cy, want);
      EXPECT_EQ(InClient(f, &f->m_bottom).Height(), want);
      if (want < H) {
        EXPECT_EQ(InClient(f, &f->m_pane).bottom, H - want);
      }
    }
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
  }
  // A press inside the client area resizes nothing.
  f->m_left.m_szVert.cx = 200;
  f->RecalcLayout();
  Drag(&f->m_left, CPoint(50, 50), CSize(80, 0));
  EXPECT_EQ(f->m_left.m_szVert.cx, 200);
}

TEST_F(SizingBarTest, FloatingKeepsItsOwnSizeAndDocksBackWithTheDockedOne) {
  f->m_left.m_szVert.cx = 240;
  f->FloatControlBar(&f->m_left, CPoint(300, 200), CBRS_ALIGN_LEFT);
  ASSERT_TRUE(f->m_left.IsFloating());
  CRect wr;
  f->m_left.GetWindowRect(&wr);
  EXPECT_EQ(wr.Size(), f->m_left.m_szFloat);
  CWnd* mini = f->m_left.GetParent()->GetParent();
  ASSERT_TRUE(mini && mini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
  CString caption;
  mini->GetWindowText(caption);
  EXPECT_EQ(caption, CString(L"文件管理器"));
  EXPECT_EQ(InClient(f, &f->m_pane).left, 0);  // its room went to the pane
  // Floating, the right and bottom edges size it; no gripper band.
  CRect c;
  f->m_left.GetClientRect(&c);
  EXPECT_EQ(c.Size(), CSize(200 - CSizingControlBar::kEdge, 200 - CSizingControlBar::kEdge));
  Drag(&f->m_left, CPoint(c.right + 2, c.bottom + 2), CSize(50, 30));
  EXPECT_EQ(f->m_left.m_szFloat, CSize(250, 230));
  f->m_left.GetWindowRect(&wr);
  EXPECT_EQ(wr.Size(), CSize(250, 230));
  f->m_left.GetClientRect(&c);
  Drag(&f->m_left, CPoint(c.right + 2, c.bottom + 2), CSize(-1000, -1000));
  EXPECT_EQ(f->m_left.m_szFloat, f->m_left.m_szMinFloat);
  f->m_left.GetClientRect(&c);
  Drag(&f->m_left, CPoint(c.Width() / 2, c.bottom + 2), CSize(0, 68));
  EXPECT_EQ(f->m_left.m_szFloat, CSize(f->m_left.m_szMinFloat.cx, f->m_left.m_szMinFloat.cy + 68));
  // Docked again on the right: the vertical size it had, its edge now on its left.
  f->DockControlBar(&f->m_left, AFX_IDW_DOCKBAR_RIGHT);
  EXPECT_FALSE(f->m_left.IsFloating());
  EXPECT_EQ(InClient(f, &f->m_left), CRect(W - 240, 0, W, H - 150));
  EXPECT_EQ(InClient(f, &f->m_pane), CRect(0, 0, W - 240, H - 150));
  Drag(&f->m_left, CPoint(-3, 40), CSize(-30, 0));
  EXPECT_EQ(f->m_left.m_szVert.cx, 270);
  EXPECT_EQ(InClient(f, &f->m_left).left, W - 270);
}

TEST_F(SizingBarTest, BarsInOneRowShareItsLength) {
  // the bottom bar docked on the left too, in the left bar's row
  CRect rc;
  f->m_left.GetWindowRect(&rc);
  rc.OffsetRect(0, 1);
  f->m_bottom.m_szVert.cy = 100;
  f->m_left.m_szVert.cy = 300;
  f->DockControlBar(&f->m_bottom, AFX_IDW_DOCKBAR_LEFT, &rc);
  CRect a = InClient(f, &f->m_left), b = InClient(f, &f->m_bottom);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(b.bottom, H);
  EXPECT_EQ(a.bottom, b.top);
  EXPECT_EQ(a.Height(), H * 3 / 4);  // in the ratio of their own lengths
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(InClient(f, &f->m_pane).left, 200);
}

TEST_F(SizingBarTest, TheBandsCloseButtonHidesAndItsDoubleClickFloats) {
  // the close button: right end of the caption band, above the client area
  CRect c;
  f->m_left.GetClientRect(&c);
  int y = -CSizingControlBarCF::kCaption / 2;
  ZkClick(f->m_left.m_hWnd, c.right - 7, y);
  EXPECT_FALSE(f->m_left.IsVisible());
  EXPECT_EQ(InClient(f, &f->m_pane).left, 0);
  f->ShowControlBar(&f->m_left, TRUE, FALSE);
  EXPECT_EQ(InClient(f, &f->m_pane).left, 200);
  // a double click on the band (not the button) floats the bar where it was
  CRect before;
  f->m_left.GetWindowRect(&before);
  ZkDoubleClick(f->m_left.m_hWnd, 20, y);
  ASSERT_TRUE(f->m_left.IsFloating());
  CRect mr;
  f->m_left.GetParent()->GetParent()->GetWindowRect(&mr);
  EXPECT_EQ(mr.TopLeft(), before.TopLeft());
  // a bar that may not dock anywhere stays docked
  f->DockControlBar(&f->m_left, AFX_IDW_DOCKBAR_LEFT);
  f->m_left.EnableDocking(0);
  ZkDoubleClick(f->m_left.m_hWnd, 20, y);
  EXPECT_FALSE(f->m_left.IsFloating());
}

TEST_F(SizingBarTest, TheBandDrawsTitleAndButtonInsideItsRectangle) {
  f->m_left.SetFocus();
  Rendered r;
  Render(f->m_hWnd, r);
  ASSERT_TRUE(r.bmp);
  CRect win = InTop(f->m_hWnd, f->m_left.m_hWnd);
  CRect band(win.left, win.top, win.right - CSizingControlBar::kEdge, win.top + CSizingControlBarCF::kCaption);
  auto title = Find(r, f->m_left.m_hWnd, L"DrawText", L"文件管理器");
  ASSERT_EQ(title.size(), 1u);
  CRect tr = title[0]->rect;
  EXPECT_TRUE(band.PtInRect(tr.TopLeft())) << tr.left << "," << tr.top;
  EXPECT_LE(tr.bottom, band.bottom);
  auto close = Find(r, f->m_left.m_hWnd, L"DrawFrameControl");
  ASSERT_FALSE(close.empty());
  CRect cr = close.back()->rect;
  EXPECT_TRUE(band.PtInRect(cr.TopLeft()));
  EXPECT_LE(cr.right, band.right);
  EXPECT_GT(cr.left, tr.left);
  // the focus is inside: the band in the active caption colour, the text inked on it
  EXPECT_EQ(At(r.bmp, band.left + 1, band.top + 1), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_GT(Inked(r.bmp, CRect(tr.left, band.top, cr.left, band.bottom), GetSysColor(COLOR_ACTIVECAPTION)), 10);
  // the bottom bar's gripper: ridges and a button in the band at its left end
  CRect bw = InTop(f->m_hWnd, f->m_bottom.m_hWnd);
  CRect grip(bw.left, bw.top + CSizingControlBar::kEdge, bw.left + CSizingControlBarG::kGripper, bw.bottom);
  auto gb = Find(r, f->m_bottom.m_hWnd, L"DrawFrameControl");
  ASSERT_FALSE(gb.empty());
  EXPECT_TRUE(grip.PtInRect(CRect(gb.back()->rect).TopLeft()));
  EXPECT_GT(Inked(r.bmp, grip, GetSysColor(COLOR_BTNFACE)), 20);
}

// A bar that holds one window filling its client area, as the view bar
// holds its inner frame.
class CHoldingBar : public CSizingControlBarCF {
 public:
  CWnd m_inner;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT r = CSizingControlBarCF::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE && m_inner.m_hWnd) {
      CRect c;
      GetClientRect(&c);
      m_inner.MoveWindow(&c);
    }
    return r;
  }
};

TEST_F(SizingBarTest, AHeldWindowFillsTheClientAreaWhereverTheBarGoes) {
  CHoldingBar holder;
  ASSERT_TRUE(holder.Create(L"参数", f, 59690, WS_CHILD | WS_VISIBLE | CBRS_TOP));
  ASSERT_TRUE(holder.m_inner.CreateEx(0, AFX_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), &holder, 1));
  holder.EnableDocking(CBRS_ALIGN_ANY);
  auto check = [&](const char* where) {
    SCOPED_TRACE(where);
    CRect c;
    holder.GetClientRect(&c);
    EXPECT_EQ(InClient(&holder, &holder.m_inner), c);
    // the band and the edge stay outside the client area
    CRect win;
    holder.GetWindowRect(&win);
    EXPECT_LT(c.Width() * c.Height(), win.Width() * win.Height());
  };
  f->DockControlBar(&holder, AFX_IDW_DOCKBAR_RIGHT);
  check("right");
  f->DockControlBar(&holder, AFX_IDW_DOCKBAR_TOP);
  check("top");
  f->FloatControlBar(&holder, CPoint(100, 100));
  check("floating");
  f->DockControlBar(&holder, AFX_IDW_DOCKBAR_LEFT);
  check("left");
  holder.DestroyWindow();
}

TEST_F(SizingBarTest, TheEdgeBetweenTwoBarsOfARowMovesTheirShare) {
  // the left bar docked on the bottom bar's row, to its right
  f->m_left.m_szHorz.cx = 200;
  f->m_bottom.m_szHorz.cx = 200;
  CRect rc;
  f->m_bottom.GetWindowRect(&rc);
  rc.OffsetRect(1, 0);
  f->DockControlBar(&f->m_left, AFX_IDW_DOCKBAR_BOTTOM, &rc);
  CRect a = InClient(f, &f->m_bottom), b = InClient(f, &f->m_left);
  ASSERT_EQ(a.top, b.top);
  EXPECT_EQ(a.right, b.left);
  EXPECT_EQ(a.Width() + b.Width(), W);
  // the first bar's client area stops short of its end edge; the last one has none
  CRect c;
  f->m_bottom.GetClientRect(&c);
  EXPECT_EQ(c.Width(), a.Width() - CSizingControlBarG::kGripper - CSizingControlBar::kEdge);
  f->m_left.GetClientRect(&c);
  EXPECT_EQ(c.Width(), b.Width() - CSizingControlBarCF::kCaption);
  struct Case {
    int by;
    int first;  // the first bar's width afterwards (0: the second at its minimum)
  };
  const int half = a.Width();
  const Case cases[] = {{50, half + 50}, {-120, half - 70}, {-5000, 33}, {5000, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.by);
    f->m_bottom.GetClientRect(&c);
    Drag(&f->m_bottom, CPoint(c.right + 2, c.Height() / 2), CSize(k.by, 0));
    int want = k.first ? k.first : W - f->m_left.m_szMinHorz.cx;
    a = InClient(f, &f->m_bottom);
    b = InClient(f, &f->m_left);
    EXPECT_EQ(a.Width(), want);
    EXPECT_EQ(a.right, b.left);
    EXPECT_EQ(b.right, W);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
  }
  // back to two rows: the bar that was first has no end edge any more
  f->DockControlBar(&f->m_left, AFX_IDW_DOCKBAR_LEFT);
  f->m_bottom.GetClientRect(&c);
  EXPECT_EQ(c.Width(), W - CSizingControlBarG::kGripper);
}

}  // namespace
