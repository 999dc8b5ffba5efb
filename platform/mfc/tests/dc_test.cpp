// Device contexts: GDI's pixel rules, mapping, regions, clipping, memory DCs
// and blits, metrics and DrawText, update regions and WM_PRINT.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <cairo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dc_fixture.h"
#include "zktext.h"

namespace {

// Checks GDI drawing against pixel values worked out by hand. Most tests use the fixture's memory
// DC over a 120 by 80 white bitmap: they draw with a GDI call, then read the bitmap through Pixel,
// InkBox or Snapshot. Tables of cases run through one loop, and SCOPED_TRACE tells which row
// failed. The rows of a table share one DC, so a loop sets the picture or the DC state anew before
// each row. Region and clipboard tests need no DC and stand outside the fixture.
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

}  // namespace

// --- pixel rules --------------------------------------------------------------------------------
TEST_F(DcTest, FilledShapesLeaveOutRightAndBottomEdges) {
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
  };
  // each shape covers (10, 10)-(30, 20): pixels x 10..29, y 10..19
  std::vector<Case> cases = {
      {"FillRect", [](HDC h) { RECT r{10, 10, 30, 20}; FillRect(h, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)); }},
      {"Rectangle", [](HDC h) { SelectObject(h, GetStockObject(BLACK_BRUSH)); Rectangle(h, 10, 10, 30, 20); }},
      {"RoundRect", [](HDC h) { SelectObject(h, GetStockObject(BLACK_BRUSH)); RoundRect(h, 10, 10, 30, 20, 4, 4); }},
      {"FillSolidRect", [](HDC h) { CDC::FromHandle(h)->FillSolidRect(10, 10, 20, 10, RGB(0, 0, 0)); }},
  };
  // FillSolidRect takes a width and height, 20 by 10, where the others take the right and bottom
  // edges, so all of them describe the same box.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    c.draw(dc);
    // The probes lie along the middle of the edges, because RoundRect cuts its corners.
    EXPECT_EQ(Pixel(10, 15), kBlack);  // left edge in
    EXPECT_EQ(Pixel(29, 15), kBlack);  // last column in
    EXPECT_EQ(Pixel(30, 15), kWhite);  // right edge out
    EXPECT_EQ(Pixel(20, 19), kBlack);  // last row in
    EXPECT_EQ(Pixel(20, 20), kWhite);  // bottom edge out
    EXPECT_EQ(Pixel(9, 15), kWhite);
    EXPECT_EQ(Pixel(20, 9), kWhite);
  }
}

TEST_F(DcTest, RectangleFramesWithPenAndFillsInside) {
  // The pen and the brush differ in colour, so a pixel tells which of the two painted it.
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH br = CreateSolidBrush(kBlue);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, br);
  EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));  // SelectObject answers the previous object
  EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, 10, 10, 20, 20);
  // The box ends before 20, so the frame's right column and bottom row are at 19.
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(19, 10), kRed);
  EXPECT_EQ(Pixel(19, 19), kRed);
  EXPECT_EQ(Pixel(15, 15), kBlue);
  EXPECT_EQ(Pixel(20, 15), kWhite);
  // a null pen: the interior alone, one pixel smaller on the right and bottom
  SelectObject(dc, GetStockObject(NULL_PEN));
  Clear();
  Rectangle(dc, 10, 10, 20, 20);
  EXPECT_EQ(Pixel(10, 10), kBlue);
  EXPECT_EQ(Pixel(18, 18), kBlue);
  EXPECT_EQ(Pixel(19, 15), kWhite);
  // The old objects go back first, since a pen or brush should not be deleted while a DC still has
  // it selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(br);
}

TEST_F(DcTest, LineToLeavesOutItsEndPoint) {
  struct Case { POINT a, b; };
  // The lines run right, down, diagonally, and up to the left from (25, 20) to (5, 8), so the rule
  // is tested in more than one direction.
  for (Case c : {Case{{5, 5}, {25, 5}}, Case{{5, 5}, {5, 25}}, Case{{5, 5}, {25, 25}}, Case{{25, 20}, {5, 8}}}) {
    Clear();
    MoveToEx(dc, c.a.x, c.a.y, nullptr);
    LineTo(dc, c.b.x, c.b.y);
    EXPECT_EQ(Pixel(c.a.x, c.a.y), kBlack);
    EXPECT_EQ(Pixel(c.b.x, c.b.y), kWhite);
    // The current position moves to the end point although that pixel is not drawn, so a following
    // LineTo would start there and ink it.
    POINT cur;
    GetCurrentPositionEx(dc, &cur);
    EXPECT_EQ(cur.x, c.b.x);
    EXPECT_EQ(cur.y, c.b.y);
  }
  // a polyline closes on itself without a gap when drawn back to its start
  Clear();
  POINT tri[] = {{10, 10}, {30, 10}, {30, 30}, {10, 10}};
  // Each segment leaves out its end, but the next one starts there; the last ends at (10, 10),
  // which the first has already inked.
  Polyline(dc, tri, 4);
  EXPECT_EQ(Pixel(10, 10), kBlack);
  EXPECT_EQ(Pixel(30, 10), kBlack);
}

TEST_F(DcTest, InvertingTwiceRestoresTheBand) {
  Fill(RGB(12, 200, 77));
  RECT band{5, 5, 40, 12};
  InvertRect(dc, &band);
  // Each channel becomes 255 minus itself: 255 - 12 = 243, 255 - 200 = 55, 255 - 77 = 178.
  EXPECT_EQ(Pixel(6, 6), RGB(243, 55, 178));
  InvertRect(dc, &band);
  EXPECT_EQ(Pixel(6, 6), RGB(12, 200, 77));
  // the focus rectangle is XORed: drawing it twice leaves nothing
  std::vector<COLORREF> before = Snapshot();
  DrawFocusRect(dc, &band);
  // Without this check a DrawFocusRect that draws nothing would pass the comparison after the
  // second call.
  EXPECT_NE(Snapshot(), before);
  DrawFocusRect(dc, &band);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(DcTest, Rop2CombinesPenAndScreen) {
  // The modes work bit by bit on each channel. XOR of red and green gives (255, 255, 0), and
  // NOTXORPEN is its inverse, (0, 0, 255); AND finds no common bits and gives black.
  struct Case { int rop; COLORREF expect; };
  // pen red on a screen of RGB(0, 255, 0)
  const Case cases[] = {{R2_COPYPEN, RGB(255, 0, 0)},
                        {R2_NOT, RGB(255, 0, 255)},
                        {R2_XORPEN, RGB(255, 255, 0)},
                        {R2_NOTXORPEN, RGB(0, 0, 255)},
                        {R2_NOP, RGB(0, 255, 0)},
                        {R2_MERGEPEN, RGB(255, 255, 0)},
                        {R2_MASKPEN, RGB(0, 0, 0)}};
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(dc, pen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    Fill(RGB(0, 255, 0));
    EXPECT_EQ(SetROP2(dc, c.rop), c.rop == R2_COPYPEN ? R2_COPYPEN : R2_COPYPEN);
    MoveToEx(dc, 2, 20, nullptr);
    LineTo(dc, 40, 20);
    EXPECT_EQ(Pixel(10, 20), c.expect);
    // SetROP2 answers the previous mode, so the check at the top of the next pass needs the
    // default back here.
    SetROP2(dc, R2_COPYPEN);
  }
  // XOR twice restores
  Fill(RGB(10, 20, 30));
  SetROP2(dc, R2_XORPEN);
  // The first pass turns the red channel from 10 into 245, the second turns 245 back into 10.
  for (int i = 0; i < 2; ++i) {
    MoveToEx(dc, 2, 20, nullptr);
    LineTo(dc, 40, 20);
  }
  EXPECT_EQ(Pixel(10, 20), RGB(10, 20, 30));
  SetROP2(dc, R2_COPYPEN);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(DcTest, PenStylesAndHatchBrushes) {
  // Counts the black pixels among the first 60 of a row, which is the length of the test line,
  // since its end point at 60 is not drawn.
  auto inked = [&](int y) {
    int n = 0;
    for (int x = 0; x < 60; ++x) n += Pixel(x, y) == kBlack;
    return n;
  };
  // A solid line inks all 60 pixels and a null pen none. Broken lines get a range, so the exact
  // length of a dash or dot is left open.
  struct Case { int style; int minInk, maxInk; };
  for (Case c : {Case{PS_SOLID, 60, 60}, Case{PS_DASH, 40, 50}, Case{PS_DOT, 28, 32}, Case{PS_NULL, 0, 0}}) {
    SCOPED_TRACE(c.style);
    Clear();
    HPEN p = CreatePen(c.style, 1, kBlack);
    SelectObject(dc, p);
    // In transparent mode the gaps of a broken line leave the picture as it was; opaque mode would
    // paint them in the background colour.
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, 10, nullptr);
    LineTo(dc, 60, 10);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(p);
    EXPECT_GE(inked(10), c.minInk);
    EXPECT_LE(inked(10), c.maxInk);
  }
  // a hatch brush: lines in the brush colour, the background colour between (opaque mode)
  Clear();
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kBlue);
  HBRUSH h = CreateHatchBrush(HS_HORIZONTAL, kRed);
  RECT r{0, 0, 16, 16};
  FillRect(dc, &r, h);
  int red = 0, blue = 0;
  for (int y = 0; y < 16; ++y) {
    red += Pixel(3, y) == kRed;
    blue += Pixel(3, y) == kBlue;
  }
  // The hatch repeats every 8 rows with one line in each, so 16 rows give 2 red and 14 blue.
  EXPECT_EQ(red, 2);
  EXPECT_EQ(blue, 14);
  DeleteObject(h);
}

TEST_F(DcTest, EllipseStaysInsideItsBox) {
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, 10, 10, 40, 30);
  EXPECT_EQ(Pixel(25, 20), kBlack);
  EXPECT_EQ(Pixel(10, 10), kWhite);  // corners stay out
  EXPECT_EQ(Pixel(39, 29), kWhite);
  // Columns 9 and 40 are the first ones outside the box, and each is checked over the full height
  // of the picture.
  for (int y = 0; y < H; ++y) {
    EXPECT_EQ(Pixel(40, y), kWhite);
    EXPECT_EQ(Pixel(9, y), kWhite);
  }
}

TEST_F(DcTest, SetPixelAndGetPixel) {
  EXPECT_EQ(SetPixel(dc, 3, 4, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 3, 4), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, -1, 4), CLR_INVALID);
  // Valid columns run from 0 to W - 1, so W is the first one outside.
  EXPECT_EQ(GetPixel(dc, W, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel((HDC)0x12345, 0, 0), CLR_INVALID);
}

// --- mapping ------------------------------------------------------------------------------------
TEST_F(DcTest, MapModesMapLogicalToDevice) {
  // In the metric and English modes y grows upwards, so a negative logical y lands below the
  // origin: -1270 HIMETRIC is half an inch, 48 dots down.
  struct Case { int mode; POINT lp; POINT dp; };
  // 96 dots an inch: 1 inch = 254 LOMETRIC = 2540 HIMETRIC = 100 LOENGLISH = 1000 HIENGLISH = 1440 TWIPS
  const Case cases[] = {{MM_TEXT, {10, 20}, {10, 20}},
                        {MM_LOMETRIC, {254, -254}, {96, 96}},
                        {MM_HIMETRIC, {2540, -1270}, {96, 48}},
                        {MM_LOENGLISH, {100, -200}, {96, 192}},
                        {MM_HIENGLISH, {500, -1000}, {48, 96}},
                        {MM_TWIPS, {1440, -720}, {96, 48}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetMapMode(dc, c.mode);
    POINT p = c.lp;
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, c.dp.x);
    EXPECT_EQ(p.y, c.dp.y);
    // The way back starts from whole dots, so it comes close to the first point. For a point
    // between dots it could miss by more, as one dot is about 26 HIMETRIC units.
    DPtoLP(dc, &p, 1);
    EXPECT_NEAR(p.x, c.lp.x, 2);
    EXPECT_NEAR(p.y, c.lp.y, 2);
  }
  SetMapMode(dc, MM_TEXT);
}

TEST_F(DcTest, OriginsExtentsAndIsotropicAspect) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  // The negative height turns the y axis round, so a larger logical y gives a smaller device y.
  SetViewportExtEx(dc, 200, -50, nullptr);
  SetWindowOrgEx(dc, 10, 10, nullptr);
  SetViewportOrgEx(dc, 5, 60, nullptr);
  POINT p{60, 30};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 105);  // (60 - 10) * 2 + 5
  EXPECT_EQ(p.y, 50);   // (30 - 10) * -0.5 + 60
  // isotropic: one unit is as wide as it is high, the smaller scale wins
  SetMapMode(dc, MM_ISOTROPIC);
  // In this mode the window extent has to be set before the viewport extent, which is then fitted
  // to it. The scales would be 2 and 0.5; 0.5 wins, so the width shrinks from 200 to 50 and the
  // height keeps its sign.
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 200, -50, nullptr);
  SIZE v;
  GetViewportExtEx(dc, &v);
  EXPECT_EQ(v.cx, 50);
  EXPECT_EQ(v.cy, -50);
  // fixed modes ignore extents
  SetMapMode(dc, MM_TEXT);
  SetWindowExtEx(dc, 7, 7, nullptr);
  // Origins count in MM_TEXT too, so those set above must be cleared before (3, 4) can map to
  // itself.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  p = POINT{3, 4};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 3);
  // drawing follows the mapping
  SetViewportOrgEx(dc, 20, 20, nullptr);
  RECT r{0, 0, 2, 2};
  FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(Pixel(20, 20), kBlack);
  EXPECT_EQ(Pixel(0, 0), kWhite);
  // Pixel reads the bitmap by device position, so only the drawing was moved by the origin, not
  // the probes.
  SetViewportOrgEx(dc, 0, 0, nullptr);
}

TEST_F(DcTest, HimetricAndDeviceCaps) {
  CDC* p = CDC::FromHandle(dc);
  EXPECT_EQ(p->GetDeviceCaps(LOGPIXELSX), 96);
  CSize s(2540, 1270);
  p->HIMETRICtoLP(&s);
  // 2540 HIMETRIC is one inch, so 96 dots; the size stays positive in MM_TEXT.
  EXPECT_EQ(s.cx, 96);
  EXPECT_EQ(s.cy, 48);
  ZkSetScreenDpi(120);
  // The DC is created after the change, so it must report the new value. The resolution then goes
  // back to 96, which other tests here count on.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(other, LOGPIXELSY), 120);
  DeleteDC(other);
  ZkSetScreenDpi(96);
  HDC prn = CreateDCW(L"WINSPOOL", L"Zarnek PDF", nullptr, nullptr);
  ASSERT_TRUE(prn);
  EXPECT_EQ(GetDeviceCaps(prn, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(prn, HORZSIZE), 210);
  EXPECT_EQ(GetDeviceCaps(prn, VERTSIZE), 297);
  // The page is A4 at 600 dots an inch: 210 / 25.4 * 600 = 4960.6, rounded to 4961.
  EXPECT_EQ(GetDeviceCaps(prn, PHYSICALWIDTH), 4961);
  EXPECT_EQ(GetDeviceCaps(prn, TECHNOLOGY), DT_RASPRINTER);
  DeleteDC(prn);
}

// --- regions and clipping ---------------------------------------------------------------------------
TEST(Regions, CombineModes) {
  // CombineRgn writes into a region that already exists, so d is created empty just to receive the
  // results.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  struct Case { int mode; POINT in, out; int kind; };
  // The overlap is the one rectangle from 5 to 10, hence SIMPLEREGION; the other results are not
  // rectangles. For OR, (12, 2) lies inside the bounding box but in neither square.
  const Case cases[] = {{RGN_AND, {7, 7}, {2, 2}, SIMPLEREGION},
                        {RGN_OR, {12, 12}, {12, 2}, COMPLEXREGION},
                        {RGN_XOR, {2, 2}, {7, 7}, COMPLEXREGION},
                        {RGN_DIFF, {2, 2}, {7, 7}, COMPLEXREGION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind);
    EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y));
    EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y));
  }
  RECT box;
  CombineRgn(d, a, b, RGN_OR);
  EXPECT_EQ(GetRgnBox(d, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 15);
  EXPECT_EQ(box.bottom, 15);
  // A region minus itself is empty, and GetRgnBox reports that as NULLREGION.
  CombineRgn(d, a, a, RGN_DIFF);
  EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
  // RGN_AND needs two sources, so a null second one is an error. The region d was empty before the
  // call and must not contain (0, 0) afterwards.
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), ERROR);
  EXPECT_FALSE(PtInRegion(d, 0, 0));
  // edges: right and bottom are out
  EXPECT_TRUE(PtInRegion(a, 9, 9));
  EXPECT_FALSE(PtInRegion(a, 10, 9));
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(d);
}

TEST(Regions, PolygonFillModes) {
  // a five-pointed star drawn in one stroke: its centre is outside in
  // alternate mode (crossed twice) and inside in winding mode
  POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 50, 50));
  EXPECT_TRUE(PtInRegion(wind, 50, 50));
  // The point lies in the top tip, which the outline goes round once, so both modes count it as
  // inside.
  EXPECT_TRUE(PtInRegion(alt, 50, 10));
  EXPECT_TRUE(PtInRegion(wind, 50, 10));
  EXPECT_FALSE(PtInRegion(wind, 5, 80));
  EXPECT_EQ(CreatePolygonRgn(star, 1, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(star, 5, 7), nullptr);
  CRgn r;
  ASSERT_TRUE(r.CreateRectRgn(0, 0, 4, 4));
  // The square 0 to 4 moves to 10 to 14 and stays a single rectangle, so (12, 12) is inside.
  EXPECT_EQ(r.OffsetRgn(10, 10), SIMPLEREGION);
  EXPECT_TRUE(r.PtInRegion(CPoint(12, 12)));
  DeleteObject(alt);
  DeleteObject(wind);
}

TEST_F(DcTest, ClippingLimitsDrawing) {
  IntersectClipRect(dc, 10, 10, 20, 20);
  // The order matters: the first call leaves the square 10 to 20, and this one cuts a hole from 12
  // to 14 out of it, which makes the clip complex.
  ExcludeClipRect(dc, 12, 12, 14, 14);
  RECT all{0, 0, W, H};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(Pixel(11, 11), kBlack);
  EXPECT_EQ(Pixel(12, 12), kWhite);
  EXPECT_EQ(Pixel(9, 11), kWhite);
  EXPECT_EQ(Pixel(20, 11), kWhite);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right, 20);
  EXPECT_TRUE(PtVisible(dc, 15, 15));
  EXPECT_FALSE(PtVisible(dc, 13, 13));
  // A null region removes the clip, so the box grows back to the whole picture.
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, W);
}

TEST_F(DcTest, SaveAndRestoreNest) {
  SetTextColor(dc, kRed);
  // SaveDC answers the level of the saved state, which RestoreDC takes later as a positive number.
  int one = SaveDC(dc);
  SetTextColor(dc, kBlue);
  IntersectClipRect(dc, 0, 0, 5, 5);
  int two = SaveDC(dc);
  SetTextColor(dc, kBlack);
  EXPECT_EQ(two, one + 1);
  // A negative number counts back from the newest save, so -1 returns to the blue text and the
  // small clip.
  EXPECT_TRUE(RestoreDC(dc, -1));  // the last one
  EXPECT_EQ(GetTextColor(dc), kBlue);
  // Only the first save is left now; restoring it pops it too, so both later calls find nothing to
  // restore.
  EXPECT_TRUE(RestoreDC(dc, one));
  EXPECT_EQ(GetTextColor(dc), kRed);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right, W);  // the clip came back too
  EXPECT_FALSE(RestoreDC(dc, one));  // popped already
  EXPECT_FALSE(RestoreDC(dc, -1));
}

// --- memory DCs and blits -------------------------------------------------------------------------
TEST_F(DcTest, BitBltRasterOperations) {
  HDC src = CreateCompatibleDC(dc);
  // This local bmp hides the fixture's member. Pixel still reads the fixture's bitmap, which is
  // the one dc draws on.
  HBITMAP bmp = CreateCompatibleBitmap(dc, 8, 8);
  HGDIOBJ old = SelectObject(src, bmp);
  ASSERT_TRUE(old);
  RECT r{0, 0, 8, 8};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(src, &r, red);
  struct Case { DWORD rop; COLORREF dst, expect; };
  // The source is red throughout. SRCINVERT, for example, gives (255 ^ 255, 0 ^ 255, 0 ^ 0) = (0,
  // 255, 0), and SRCPAINT over blue gives (255, 0, 255).
  const Case cases[] = {{SRCCOPY, RGB(0, 255, 0), RGB(255, 0, 0)},
                        {SRCINVERT, RGB(255, 255, 0), RGB(0, 255, 0)},
                        {SRCAND, RGB(255, 255, 0), RGB(255, 0, 0)},
                        {SRCPAINT, RGB(0, 0, 255), RGB(255, 0, 255)},
                        {NOTSRCCOPY, RGB(0, 0, 0), RGB(0, 255, 255)},
                        {DSTINVERT, RGB(0, 255, 0), RGB(255, 0, 255)},
                        {BLACKNESS, RGB(0, 255, 0), RGB(0, 0, 0)},
                        {WHITENESS, RGB(0, 255, 0), RGB(255, 255, 255)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    Fill(c.dst);
    EXPECT_TRUE(BitBlt(dc, 4, 4, 8, 8, src, 0, 0, c.rop));
    EXPECT_EQ(Pixel(5, 5), c.expect);
    // The copy covers 4 to 11, so (12, 12) is the first pixel past its corner and keeps the fill
    // colour.
    EXPECT_EQ(Pixel(12, 12), c.dst);
  }
  // PATCOPY paints the destination's brush
  Clear();
  SelectObject(dc, red);
  PatBlt(dc, 0, 0, 3, 3, PATCOPY);
  EXPECT_EQ(Pixel(2, 2), kRed);
  EXPECT_EQ(Pixel(3, 3), kWhite);
  // The red brush leaves the DC here so that it can be deleted at the end of the test.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // stretching doubles every source pixel
  SetPixel(src, 0, 0, kBlue);
  Clear();
  // Source pixel (0, 0) covers 0 and 1 in both directions, so (1, 1) is blue, while (2, 2) comes
  // from source pixel (1, 1) and is red.
  StretchBlt(dc, 0, 0, 16, 16, src, 0, 0, 8, 8, SRCCOPY);
  EXPECT_EQ(Pixel(1, 1), kBlue);
  EXPECT_EQ(Pixel(2, 2), kRed);
  // a bitmap sits in one DC at a time and cannot be deleted while selected
  HDC third = CreateCompatibleDC(dc);
  EXPECT_EQ(SelectObject(third, bmp), nullptr);
  EXPECT_FALSE(DeleteObject(bmp));
  // Selecting the old bitmap into src releases bmp, so the third DC can now take it.
  SelectObject(src, old);
  EXPECT_TRUE(SelectObject(third, bmp));
  DeleteDC(third);
  DeleteDC(src);
  // Deleting the third DC released the bitmap, so the same call that failed above now succeeds.
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteObject(red);
}

// A same-size copy between two pictures: every pixel where it lands, black
// where the source rectangle leaves the source, nothing outside the clip.
TEST_F(DcTest, SameSizeCopiesKeepTheirPixelsAndReadBlackOutsideTheSource) {
  HDC src = CreateCompatibleDC(dc);
  HBITMAP pic = CreateCompatibleBitmap(dc, 8, 8);
  HGDIOBJ old = SelectObject(src, pic);
  // Each source pixel gets its own colour, made from its position, so a copy that is off by one
  // pixel cannot match.
  auto colour = [](int x, int y) { return RGB(10 + x * 20, 10 + y * 20, 7); };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(src, x, y, colour(x, y));
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, 3, 0, 11, 30);
  // The source origin is -2, so destination x reads source x - 2. Destination column 10 would read
  // column 8, one past the source, and turns black.
  EXPECT_TRUE(BitBlt(dc, 0, 0, 12, 12, src, -2, -2, SRCCOPY));
  RestoreDC(dc, saved);
  // The loops run to 12, one row and column past the 12 by 12 copy, to see that nothing lands
  // there.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const int sx = x - 2, sy = y - 2;
      COLORREF want = kWhite;
      // Across, the clip from 3 to 11 sets the limit. Downwards the clip reaches 30, so the copy's
      // own height of 12 does.
      if (x >= 3 && x < 11 && y < 12)
        want = sx >= 0 && sx < 8 && sy >= 0 && sy < 8 ? colour(sx, sy) : RGB(0, 0, 0);
      EXPECT_EQ(want, Pixel(x, y));
    }
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(pic);
}

// --- text -------------------------------------------------------------------------------------------
TEST_F(DcTest, HeightSignSelectsCharacterOrCellHeight) {
  struct Case { LONG height; };
  for (const wchar_t* face : {L"Arial", L"Courier New", L"\u5B8B\u4F53"}) {
    for (LONG hgt : {-12L, -20L, 16L, 30L}) {
      SCOPED_TRACE(hgt);
      LOGFONTW lf{};
      lf.lfHeight = hgt;
      wcscpy(lf.lfFaceName, face);
      HFONT f = CreateFontIndirectW(&lf);
      HGDIOBJ old = SelectObject(dc, f);
      TEXTMETRICW tm;
      ASSERT_TRUE(GetTextMetricsW(dc, &tm));
      // For -12 the cell is 12 plus the internal leading; for 16 the leading is already part of
      // the 16.
      if (hgt < 0) EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -hgt);  // the character height
      else EXPECT_EQ(tm.tmHeight, hgt);                                  // the cell height
      EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
      EXPECT_GE(tm.tmInternalLeading, 0);
      EXPECT_LT(tm.tmInternalLeading, tm.tmHeight / 2);
      EXPECT_GE(tm.tmExternalLeading, 0);
      EXPECT_EQ(tm.tmOverhang, 0);
      EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth / 2);
      EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
      SIZE sz;
      GetTextExtentPoint32W(dc, L"X", 1, &sz);
      // The extent's height is the cell height and does not depend on which characters are
      // measured.
      EXPECT_EQ(sz.cy, tm.tmHeight);
      SelectObject(dc, old);
      DeleteObject(f);
    }
  }
}

TEST_F(DcTest, TextExtentsAddUp) {
  UseFont(L"Arial", -13);
  SIZE a, b, ab, empty;
  GetTextExtentPoint32W(dc, L"Wi", 2, &a);
  GetTextExtentPoint32W(dc, L"ll", 2, &b);
  GetTextExtentPoint32W(dc, L"Will", 4, &ab);
  // Widths are plain sums of advances: no kerning is applied where the i of "Wi" meets the l of
  // "ll".
  EXPECT_EQ(ab.cx, a.cx + b.cx);
  GetTextExtentPoint32W(dc, L"", 0, &empty);
  EXPECT_EQ(empty.cx, 0);
  int w[3];
  // The range includes both ends, so it fills three widths for i, j and k, and w needs room for
  // all of them.
  ASSERT_TRUE(GetCharWidthW(dc, L'i', L'k', w));
  EXPECT_LT(w[0], w[2]);  // i is narrower than k
  // a mono face: every character as wide as the next
  UseFont(L"Courier New", -13);
  SIZE i, m;
  GetTextExtentPoint32W(dc, L"iii", 3, &i);
  GetTextExtentPoint32W(dc, L"MMM", 3, &m);
  EXPECT_EQ(i.cx, m.cx);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // the bit means variable pitch
  // ideographs are wider than Latin letters
  UseFont(L"\u5B8B\u4F53", -16);
  SIZE zh, la;
  GetTextExtentPoint32W(dc, L"\u4E2D\u6587", 2, &zh);
  GetTextExtentPoint32W(dc, L"ab", 2, &la);
  EXPECT_GT(zh.cx, la.cx);
  // Each ideograph is about one em wide, so two at 16 pixels make about 32.
  EXPECT_NEAR(zh.cx, 32, 2);
  // 8-bit text through the ANSI code page (GBK)
  SIZE ansi;
  // The count is in bytes: four bytes form two characters, so the width must equal that of the
  // wide string.
  GetTextExtentPoint32A(dc, "\xD6\xD0\xCE\xC4", 4, &ansi);
  EXPECT_EQ(ansi.cx, zh.cx);
  wchar_t face[LF_FACESIZE];
  GetTextFaceW(dc, LF_FACESIZE, face);
  EXPECT_STREQ(face, L"\u5B8B\u4F53");
}

TEST_F(DcTest, TextOutInksInsideItsExtent) {
  UseFont(L"Arial", -16);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 10, 10, L"Hello", 5);
  SIZE sz;
  GetTextExtentPoint32W(dc, L"Hello", 5, &sz);
  RECT ink = InkBox();
  ASSERT_FALSE(IsRectEmpty(&ink));
  // The ink lies inside the cell, not on its edges, so the checks are limits; the right one allows
  // one extra pixel.
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.right, 10 + sz.cx + 1);
  EXPECT_LE(ink.bottom, 10 + sz.cy);
  // alignment: right and baseline
  Clear();
  // The point (60, 30) now marks the right end of the text on its baseline. "Hello" has no
  // descenders, so its ink ends close to row 30.
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  TextOutW(dc, 60, 30, L"Hello", 5);
  ink = InkBox();
  EXPECT_LE(ink.right, 61);
  EXPECT_LE(ink.bottom, 30 + 4);
  EXPECT_LT(ink.top, 30);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  // opaque: the cell is filled with the background colour
  Clear();
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kBlue);
  TextOutW(dc, 0, 0, L"i", 1);
  // This is the bottom left pixel of the cell, below the letter, so only the background fill can
  // have coloured it. The font is unchanged, so sz.cy still holds.
  EXPECT_EQ(Pixel(0, sz.cy - 1), kBlue);
  // ETO_OPAQUE fills the rectangle, ETO_CLIPPED keeps the text inside it
  Clear();
  RECT box{0, 0, 6, 6};
  // The background colour is still blue, so the rectangle is filled with it. The text is wider
  // than 6 pixels and must be cut.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, L"WWWW", 4, nullptr);
  EXPECT_EQ(Pixel(5, 5), kBlue);
  ink = InkBox();  // nothing outside the rectangle
  EXPECT_LE(ink.right, 6);
  EXPECT_LE(ink.bottom, 6);
}

// Text on a memory DC is the text engine's drawing of the same run on the
// picture: the origin, the clip region, ETO_CLIPPED and per-character
// advances all give the pixels cairo gives (the renderer and the desktop
// are compared pixel for pixel).
TEST_F(DcTest, TextOnAPictureIsTheTextEnginesDrawing) {
  struct Case {
    const char* name;
    const wchar_t* face;
    const wchar_t* text;
    bool clipped, spaced;
  };
  const Case cases[] = {
      {"plain", L"Arial", L"Grid cell 12.5", false, false},
      {"CJK through the fallback face", L"\u5B8B\u4F53", L"\u5355\u5143 7-3", false, false},
      {"ETO_CLIPPED", L"Courier New", L"int v = Draw(x);", true, false},
      {"advances given", L"Arial", L"W i d e", false, true},
  };
  // The negative y makes sure that the origin can move text up as well as down.
  const POINT org{7, -3};
  const POINT at{4, 20};
  const RECT box{10, 18, 70, 34};
  const COLORREF ink = RGB(20, 90, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    UseFont(c.face, -16);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    SetViewportOrgEx(dc, org.x, org.y, nullptr);
    // a clip of two bands, in device coordinates
    HRGN a = CreateRectRgn(0, 0, W, 25), b = CreateRectRgn(30, 25, 90, H);
    CombineRgn(a, a, b, RGN_OR);
    // A clip region is in device units and is not moved by the viewport origin. The ETO_CLIPPED
    // box is in logical units, so the cairo side adds the origin to it.
    ExtSelectClipRgn(dc, a, RGN_COPY);
    const std::wstring text = c.text;
    std::vector<INT> dx(text.size(), 11);
    ExtTextOutW(dc, at.x, at.y, c.clipped ? ETO_CLIPPED : 0, c.clipped ? &box : nullptr, text.c_str(),
                (UINT)text.size(), c.spaced ? dx.data() : nullptr);
    // The metrics are read while the font is selected, because the ascent is needed for the
    // baseline further down.
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectClipRgn(dc, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    // the same run drawn by the text engine on a white picture
    std::vector<uint32_t> want((size_t)W * H, 0xFFFFFF);
    cairo_surface_t* s = cairo_image_surface_create_for_data((unsigned char*)want.data(), CAIRO_FORMAT_RGB24, W, H,
                                                             W * 4);
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, 0, 0, W, 25);
    cairo_rectangle(cr, 30, 25, 60, H - 25);
    // Both rectangles are in one path, so this clip is their union; a second cairo_clip would only
    // narrow it further.
    cairo_clip(cr);
    if (c.clipped) {
      cairo_rectangle(cr, box.left + org.x, box.top + org.y, box.right - box.left, box.bottom - box.top);
      cairo_clip(cr);
    }
    cairo_set_source_rgb(cr, GetRValue(ink) / 255.0, GetGValue(ink) / 255.0, GetBValue(ink) / 255.0);
    zktext::FontSpec spec;
    spec.face = c.face;
    spec.em = 16;
    // GDI places the text by the top of its cell and the text engine by its baseline, so y is
    // lowered by the ascent.
    const double x = at.x + org.x, y = at.y + org.y + tm.tmAscent;
    if (c.spaced) {
      // Given advances replace the font's own, so each character is drawn alone, 11 pixels after
      // the one before.
      for (size_t i = 0; i < text.size(); ++i) zktext::DrawFontText(cr, spec, text.substr(i, 1), x + 11.0 * i, y, 0);
    } else {
      zktext::DrawFontText(cr, spec, text, x, y, 0);
    }
    // The context and the surface are finished with before want is read, so the drawing is
    // complete in the buffer.
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    int cx = 0, cy = 0;
    const DWORD* got = ZkBitmapPixels(bmp, &cx, &cy);
    ASSERT_EQ(cx, W);
    size_t diff = 0, inked = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      diff += got[i] != want[i];
      inked += (want[i] & 0xFFFFFF) != 0xFFFFFF;
    }
    // Two blank pictures would also be equal, so the expected one must hold some ink.
    EXPECT_GT(inked, 20u);
    EXPECT_EQ(diff, 0u);
    DeleteObject(a);
    DeleteObject(b);
  }
}

TEST_F(DcTest, VerticalTextRunsUpwards) {
  LOGFONTW lf{};
  lf.lfHeight = -16;
  // Escapement is in tenths of a degree, counter-clockwise: 900 turns the baseline to run straight
  // up from (30, 60).
  lf.lfEscapement = 900;
  wcscpy(lf.lfFaceName, L"Arial");
  HFONT f = CreateFontIndirectW(&lf);
  SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 30, 60, L"Hello", 5);
  RECT ink = InkBox();
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);  // taller than wide
  EXPECT_LE(ink.bottom, 61);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST_F(DcTest, DrawTextFlags) {
  UseFont(L"Arial", -13);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SIZE one;
  GetTextExtentPoint32W(dc, L"Save", 4, &one);
  // DT_CALCRECT computes and draws nothing
  std::vector<COLORREF> before = Snapshot();
  RECT calc{5, 5, 5, 5};
  int h = DrawTextW(dc, L"Save", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(h, tm.tmHeight);
  EXPECT_EQ(calc.right - calc.left, one.cx);
  EXPECT_EQ(calc.bottom - calc.top, tm.tmHeight);
  // word breaks: two lines in a narrow box, the box keeps the widest line
  RECT wrap{0, 0, one.cx + 4, 0};
  // The box has room for one "Save" and 4 pixels more, so the second word moves to a new line and
  // the height is two cells.
  h = DrawTextW(dc, L"Save Save", -1, &wrap, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h, 2 * tm.tmHeight);
  EXPECT_LE(wrap.right, one.cx + 4);
  // only single lines centre vertically
  SetBkMode(dc, TRANSPARENT);
  RECT box{0, 0, 100, 40};
  DrawTextW(dc, L"Save", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  RECT ink = InkBox();
  int mid = (ink.top + ink.bottom) / 2;
  // The middle of the box is at 20. The cell is centred, not the ink, so the ink may be a few
  // pixels off.
  EXPECT_NEAR(mid, 20, 4);
  EXPECT_NEAR((ink.left + ink.right) / 2, 50, 3);
  Clear();
  DrawTextW(dc, L"Save\nSave", -1, &box, DT_VCENTER);
  ink = InkBox();
  EXPECT_LT(ink.top, 4);  // multi-line text stays at the top
  // prefixes: "&S" underlines S; "&&" draws one "&"; DT_NOPREFIX draws them as they are
  RECT p1{0, 0, 200, 20}, p2{0, 0, 200, 20}, p3{0, 0, 200, 20};
  DrawTextW(dc, L"&Save", -1, &p1, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(dc, L"A&&B", -1, &p2, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(dc, L"&Save", -1, &p3, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SIZE amp;
  GetTextExtentPoint32W(dc, L"A&B", 3, &amp);
  // The prefix takes no width, so "&Save" measures the same as "Save", and with DT_NOPREFIX it is
  // wider by the ampersand.
  EXPECT_EQ(p1.right, one.cx);
  EXPECT_EQ(p2.right, amp.cx);
  EXPECT_GT(p3.right, one.cx);
  Clear();
  RECT u{0, 0, 200, 20};
  DrawTextW(dc, L"&Save", -1, &u, DT_SINGLELINE);
  int underline = 0;
  // The row just below the baseline is counted. "Save" has no descenders, so black pixels there
  // can only be the underline, and the DT_NOPREFIX run below must find none.
  for (int x = 0; x < 30; ++x) underline += Pixel(x, tm.tmAscent + 1) == kBlack;
  EXPECT_GE(underline, 3);
  Clear();
  DrawTextW(dc, L"Save", -1, &u, DT_SINGLELINE | DT_NOPREFIX);
  underline = 0;
  for (int x = 0; x < 30; ++x) underline += Pixel(x, tm.tmAscent + 1) == kBlack;
  EXPECT_EQ(underline, 0);
  // an end ellipsis cuts the text to the box with "..."
  RECT narrow{0, 0, one.cx * 2, 20};
  Clear();
  DrawTextW(dc, L"Save the drawing now", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
  ink = InkBox();
  EXPECT_LE(ink.right, narrow.right);
  wchar_t buf[64] = L"Save the drawing now";
  RECT mod{0, 0, one.cx * 2, 20};
  // DT_MODIFYSTRING writes the shortened text back, so buf must be a writable array and not a
  // literal. DT_CALCRECT keeps this call from drawing.
  DrawTextExW(dc, buf, -1, &mod, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT, nullptr);
  std::wstring cut = buf;
  EXPECT_EQ(cut.substr(cut.size() - 3), L"...");
  SIZE cutSize;
  GetTextExtentPoint32W(dc, buf, (int)cut.size(), &cutSize);
  // The ellipsis counts towards the width, so the cut text with its dots must still fit the box.
  EXPECT_LE(cutSize.cx, narrow.right);
}

TEST_F(DcTest, FontEnumerationReportsTrueTypeFaces) {
  struct Found { std::vector<std::wstring> faces; DWORD types = 0; } found;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // The callback is a plain function pointer and cannot capture, so the results travel through the
  // LPARAM. It answers 1 to go on; 0 would end the enumeration at the first face.
  EnumFontFamiliesExW(dc, &lf, [](const LOGFONTW* f, const TEXTMETRICW*, DWORD type, LPARAM p) {
    ((Found*)p)->faces.push_back(f->lfFaceName);
    ((Found*)p)->types |= type;
    return 1;
  }, (LPARAM)&found, 0);
  EXPECT_TRUE(found.types & TRUETYPE_FONTTYPE);
  auto has = [&](const wchar_t* f) { return std::find(found.faces.begin(), found.faces.end(), f) != found.faces.end(); };
  EXPECT_TRUE(has(L"Arial"));
  EXPECT_TRUE(has(L"\u5B8B\u4F53"));
  EXPECT_TRUE(has(L"WenQuanYi Zen Hei"));
  int n = 0;
  // With a face name only that family is listed, and one callback is expected for it.
  EnumFontsW(dc, L"Courier New", [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) { ++*(int*)p; return 1; }, (LPARAM)&n);
  EXPECT_EQ(n, 1);
}

TEST(ClipboardDrawing, BitmapsBecomeDibsAndBack) {
  const DWORD px[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  HBITMAP b = CreateBitmap(2, 2, 1, 32, px);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // From here the clipboard owns b, so the test does not delete it.
  ASSERT_TRUE(SetClipboardData(CF_BITMAP, b));
  // Only CF_BITMAP was stored, so the DIB has to be made from it on request.
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_TRUE(dib);
  HBITMAP back = ZkBitmapFromPackedDib(GlobalLock((HGLOBAL)dib), GlobalSize((HGLOBAL)dib));
  // The new bitmap is built before the unlock, while the DIB's memory is still held in place.
  GlobalUnlock((HGLOBAL)dib);
  ASSERT_TRUE(back);
  int cx, cy;
  DWORD* q = ZkBitmapPixels(back, &cx, &cy);
  ASSERT_EQ(cx, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], px[i]);
  DeleteObject(back);
  EmptyClipboard();  // the clipboard deletes the bitmap it owned
  EXPECT_EQ(GetObjectType(b), 0u);
  CloseClipboard();
}
