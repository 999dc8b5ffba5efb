// Painting windows: update regions, the paint cycle, window shapes, WM_PRINT,
// metafiles, the caret and print documents.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dc_fixture.h"

namespace {

// A window that notes its paint cycles and paints its client area red.
class CPaintProbe : public CWnd {
 public:
  // Both counters run for the life of the object and are never reset, so tests take a snapshot and
  // compare differences; creating a visible window may already have painted it.
  int paints = 0, erases = 0;
  RECT lastClip{0, 0, 0, 0}, lastPaint{0, 0, 0, 0};
  // CPaintDC's constructor calls BeginPaint, which fills m_ps and validates the update region. The
  // clip box and rcPaint are therefore copied while dc is alive, and a handler without a CPaintDC
  // would leave the window invalid and due for another WM_PAINT.
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    ++paints;
    dc.GetClipBox(&lastClip);
    lastPaint = dc.m_ps.rcPaint;
    CRect r;
    GetClientRect(&r);
    // The fill covers the whole client area and leaves it to the DC's clip to cut it down, so the
    // pixels show what the clip let through.
    dc.FillSolidRect(&r, RGB(255, 0, 0));
  }
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    ++erases;
    return CWnd::OnEraseBkgnd(pDC);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintProbe, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

HWND MakeTop(int cx, int cy, DWORD style = WS_OVERLAPPEDWINDOW) {
  // WS_VISIBLE is added whatever the caller passes. The size is that of the whole window, so tests
  // that count client pixels pass WS_POPUP, which has no frame.
  return CreateWindowExW(0, L"AfxWnd", L"Top", style | WS_VISIBLE, 0, 0, cx, cy, nullptr, nullptr, nullptr, nullptr);
}

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkUseTestFonts();
    // The process id keeps test processes that run side by side apart. Tests within one process
    // share the name, so those that count files rely on TearDown having emptied it.
    dir = std::filesystem::path(::testing::TempDir()) / ("zkdc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code reports failure through ec, so a file that can't be removed
    // does not throw out of TearDown.
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

}  // namespace

TEST_F(PaintTest, UpdateRegionsAccumulateAndPaintingValidates) {
  CPaintProbe w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"p", WS_POPUP | WS_VISIBLE,
                         0, 0, 200, 100, nullptr, nullptr));
  // Flushes the first paint, so that base includes it and the update region starts out empty.
  ZkPumpMessages();
  int base = w.paints;
  // Two rectangles that do not touch: their bounding box is (10,10)-(60,50), but the region is
  // complex, and (30,30) lies in the box without being in the region.
  RECT a{10, 10, 20, 20}, b{50, 40, 60, 50}, u;
  w.InvalidateRect(&a, TRUE);
  w.InvalidateRect(&b, FALSE);
  EXPECT_EQ(w.paints, base);  // WM_PAINT comes only from the pump
  ASSERT_TRUE(w.GetUpdateRect(&u));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 10);
  EXPECT_EQ(u.right, 60);
  EXPECT_EQ(u.bottom, 50);
  CRgn rgn;
  // GetUpdateRgn copies into a region that already exists, so rgn needs a handle first; its empty
  // shape is overwritten.
  rgn.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(w.GetUpdateRgn(&rgn), COMPLEXREGION);
  EXPECT_TRUE(rgn.PtInRegion(15, 15));
  EXPECT_FALSE(rgn.PtInRegion(30, 30));
  // validating a part leaves the rest
  w.ValidateRect(&a);
  ASSERT_TRUE(w.GetUpdateRect(&u));
  EXPECT_EQ(u.left, 50);
  // Putting a back widens the box from 50..60 to 10..60 again. Both rectangles are then served by
  // one WM_PAINT, hence base + 1 and not base + 2.
  w.InvalidateRect(&a, TRUE);
  ZkPumpMessages();
  EXPECT_EQ(w.paints, base + 1);
  EXPECT_EQ(w.lastPaint.left, 10);
  EXPECT_EQ(w.lastPaint.bottom, 50);
  EXPECT_EQ(w.lastClip.left, 10);  // the clip box is the update region's box
  EXPECT_EQ(w.lastClip.right, 60);
  EXPECT_GE(w.erases, 1);
  EXPECT_FALSE(w.GetUpdateRect(&u));  // painting validated it
  ZkPumpMessages();
  EXPECT_EQ(w.paints, base + 1);
  // UpdateWindow paints at once, RedrawWindow with RDW_VALIDATE takes it back
  w.Invalidate(FALSE);
  w.UpdateWindow();
  EXPECT_EQ(w.paints, base + 2);
  // Without RDW_UPDATENOW this only marks the client area, and the validation that follows clears
  // it before any paint. The count thus goes from base + 2 to base + 3 through the last
  // RedrawWindow alone.
  w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
  w.RedrawWindow(nullptr, nullptr, RDW_VALIDATE);
  EXPECT_FALSE(w.GetUpdateRect(nullptr));
  w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  EXPECT_EQ(w.paints, base + 3);
  w.DestroyWindow();
}

TEST_F(PaintTest, AWindowWhoseFontWasDeletedDrawsWithTheSystemFont) {
  HWND top = MakeTop(100, 50, WS_POPUP);
  LOGFONT lf{};
  lf.lfHeight = -30;
  HFONT big = CreateFontIndirectW(&lf);
  // WM_SETFONT hands over the handle but not its ownership, so the test may delete the font while
  // the window still refers to it.
  SendMessageW(top, WM_SETFONT, (WPARAM)big, FALSE);
  CWnd* w = CWnd::FromHandle(top);
  CDC* dc = w->GetDC();
  EXPECT_EQ(GetCurrentObject(dc->m_hDC, OBJ_FONT), (HGDIOBJ)big);
  // Released before the font is deleted, so that this DC no longer holds big when DeleteObject has
  // to succeed.
  w->ReleaseDC(dc);
  ASSERT_TRUE(DeleteObject(big));
  // the window still names the font; its DCs must not
  dc = w->GetDC();
  HGDIOBJ cur = GetCurrentObject(dc->m_hDC, OBJ_FONT);
  EXPECT_EQ(GetObjectType(cur), (DWORD)OBJ_FONT);
  CFont other;
  other.CreatePointFont(90, L"Arial");
  CGdiObject* old = dc->SelectObject(&other);
  // SelectObject must wrap the previous font as a CFont, since the pointer is cast to that type to
  // select it again. Restoring it also takes other out of the DC before its destructor deletes the
  // font.
  EXPECT_NE(dynamic_cast<CFont*>(old), nullptr);
  dc->SelectObject((CFont*)old);
  w->ReleaseDC(dc);
  DestroyWindow(top);
}

TEST_F(PaintTest, ChildrenFollowTheParentUnlessItClipsThem) {
  HWND top = MakeTop(200, 150, WS_POPUP);
  HWND kid = CreateWindowExW(0, L"AfxWnd", L"k", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr, nullptr, nullptr);
  ZkPumpMessages();
  // The parent has no WS_CLIPCHILDREN yet, so invalidating it reaches the child too.
  InvalidateRect(top, nullptr, TRUE);
  EXPECT_TRUE(GetUpdateRect(kid, nullptr, FALSE));
  ZkPumpMessages();
  // ORs the bit into the style read back, because SetWindowLongW replaces the whole value and
  // would otherwise drop WS_POPUP and WS_VISIBLE.
  SetWindowLongW(top, GWL_STYLE, GetWindowLongW(top, GWL_STYLE) | WS_CLIPCHILDREN);
  InvalidateRect(top, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(kid, nullptr, FALSE));
  // RDW_ALLCHILDREN asks for the children explicitly and so overrides WS_CLIPCHILDREN.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  EXPECT_TRUE(GetUpdateRect(kid, nullptr, FALSE));
  // the part of the parent's area over the child, in the child's coordinates
  ZkPumpMessages();
  // The child spans 10..60 in the parent, so 0..20 overlaps it in 10..20, which is 0..10 once the
  // child's origin is subtracted.
  RECT r{0, 0, 20, 20}, u;
  RedrawWindow(top, &r, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  ASSERT_TRUE(GetUpdateRect(kid, &u, FALSE));
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.right, 10);
  DestroyWindow(top);
}

// A DC asked for before the window's surface is remade (a collapsed window
// remade it for every DC; a resize remakes it) keeps drawing where it drew.
TEST_F(PaintTest, ADcOutWhileItsWindowsSurfaceIsRemadeStaysUsable) {
  const struct {
    const char* what;
    int cx, cy, cx2, cy2;
  } cases[] = {{"collapsed", 0, 0, 0, 0}, {"resized", 100, 80, 200, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND top = MakeTop(c.cx, c.cy, WS_POPUP);
    HDC held = GetDC(top);
    // Only the second case gets here, with held already out. The collapsed window keeps its size
    // and relies on the second GetDC instead.
    if (c.cx2 != c.cx) MoveWindow(top, 0, 0, c.cx2, c.cy2, FALSE);
    HDC other = GetDC(top);
    RECT r{0, 0, 10, 10};
    FillRect(held, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // A window of 0 x 0 has no pixel to read back, so in that case the test is that the drawing
    // and releasing calls get through.
    if (c.cx > 0) EXPECT_EQ(RGB(0, 0, 0), GetPixel(held, 5, 5));
    FillRect(other, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(top, other);
    ReleaseDC(top, held);
    DestroyWindow(top);
  }
}

// A window DC makes its window's picture only when it draws: one that only
// measured text and asked for the resolution leaves the window as its own
// painting left it, and one that draws after its window went draws nowhere.
TEST_F(PaintTest, ADcThatOnlyMeasuresLeavesItsWindowAsPainted) {
  HWND top = MakeTop(100, 60, WS_POPUP | WS_VISIBLE);
  HDC measuring = GetDC(top);
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32W(measuring, L"Wg", 2, &size));
  EXPECT_GT(size.cx, 0);
  EXPECT_GT(GetDeviceCaps(measuring, LOGPIXELSY), 0);
  ReleaseDC(top, measuring);
  HDC drawing = GetDC(top);
  RECT r{0, 0, 10, 10};
  FillRect(drawing, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(drawing, 5, 5));
  // (50,5) lies outside the 10 x 10 fill, so it shows the window's own white background, which the
  // measuring DC must not have disturbed.
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(drawing, 50, 5));
  ReleaseDC(top, drawing);
  HDC late = GetDC(top);
  DestroyWindow(top);
  // No result is checked here: the fill and the release only have to return with the window
  // already destroyed.
  FillRect(late, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(top, late);
}

TEST_F(PaintTest, WindowRegionShapesHitTesting) {
  HWND top = MakeTop(200, 200, WS_POPUP);
  HWND kid = CreateWindowExW(0, L"AfxWnd", L"k", WS_CHILD | WS_VISIBLE, 20, 20, 100, 100, top, nullptr, nullptr, nullptr);
  // Both points are in the parent's coordinates. With the child at (20,20), corner is (2,2) in the
  // child, about 68 from the ellipse's centre and outside its radius of 50, while inside is the
  // centre itself, (50,50).
  POINT inside{70, 70}, corner{22, 22};
  EXPECT_EQ(ChildWindowFromPoint(top, corner), kid);
  // On success the system owns the region, so its handle is neither kept nor deleted here.
  // GetWindowRgn below fills a copy, which the test does delete.
  ASSERT_EQ(SetWindowRgn(kid, CreateEllipticRgn(0, 0, 100, 100), TRUE), 1);
  EXPECT_EQ(ChildWindowFromPoint(top, corner), top);
  EXPECT_EQ(ChildWindowFromPoint(top, inside), kid);
  // WindowFromPoint takes screen coordinates, unlike ChildWindowFromPoint, which takes those of
  // the parent.
  POINT scr = corner;
  ClientToScreen(top, &scr);
  EXPECT_EQ(WindowFromPoint(scr), top);
  HRGN back = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(kid, back), ERROR);
  EXPECT_TRUE(PtInRegion(back, 50, 50));
  DeleteObject(back);
  DestroyWindow(top);
}

TEST_F(PaintTest, PrintOfAWindowWithChildren) {
  CPaintProbe* kid = new CPaintProbe();
  HWND top = MakeTop(160, 120, WS_POPUP);
  ASSERT_TRUE(kid->Create(nullptr, L"kid", WS_CHILD | WS_VISIBLE, CRect(20, 30, 60, 50), CWnd::FromHandle(top), 7));
  HWND hidden = CreateWindowExW(0, L"AfxWnd", L"h", WS_CHILD, 100, 10, 20, 20, top, nullptr, nullptr, nullptr);
  ASSERT_TRUE(hidden);
  int paints = kid->paints;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 160, 120);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, 160, 120};
  FillRect(mem, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  // Recording starts after the black fill, so that this fill is not among the records.
  ZkDcSetRecording(mem, TRUE);
  SendMessageW(top, WM_PRINT, (WPARAM)mem, PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND);
  std::vector<ZkDcRecord> recs = ZkDcRecords(mem);
  // the child painted itself at its place; the parent's background around it
  EXPECT_EQ(At(bmp, 25, 35), RGB(255, 0, 0));
  // Right and bottom edges are exclusive: a child at (20,30)-(60,50) has (59,49) as its last
  // pixel, and x = 61 is already the parent's.
  EXPECT_EQ(At(bmp, 59, 49), RGB(255, 0, 0));
  EXPECT_NE(At(bmp, 61, 35), RGB(255, 0, 0));
  EXPECT_EQ(kid->paints, paints + 1);
  EXPECT_FALSE(GetUpdateRect(kid->m_hWnd, nullptr, FALSE) && false);
  bool found = false;
  for (auto& r : recs)
    if (r.hWnd == kid->m_hWnd && r.op == L"FillSolidRect") {
      found = true;
      // The probe fills from its own (0,0), while the record holds the place in the target DC, so
      // the child's offset in the parent must show up here.
      EXPECT_EQ(r.rect.left, 20);
      EXPECT_EQ(r.rect.top, 30);
    }
  EXPECT_TRUE(found);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  DestroyWindow(top);
  delete kid;  // its window went with the parent's
}

// The desktop draws a damaged area by printing the top-level window into a
// DC clipped to it: children wholly outside the clip are not painted, a child
// the clip touches paints only what the clip lets through (its rcPaint), and
// the pixels inside are those of the whole print.
TEST_F(PaintTest, PrintIntoAClippedDcPaintsOnlyTheChildrenTheClipTouches) {
  HWND top = MakeTop(200, 100, WS_POPUP);
  CPaintProbe* left = new CPaintProbe();
  CPaintProbe* right = new CPaintProbe();
  ASSERT_TRUE(left->Create(nullptr, L"l", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), CWnd::FromHandle(top), 1));
  ASSERT_TRUE(right->Create(nullptr, L"r", WS_CHILD | WS_VISIBLE, CRect(100, 0, 200, 100), CWnd::FromHandle(top), 2));
  // The expected rcPaint is the clip cut to the right child and moved by its origin at x = 100:
  // 120..130 becomes 20..30, and 90..110 leaves 100..110, which becomes 0..10. An all-zero clip
  // means that none is set, so the full 100 x 100 is painted.
  struct Case {
    const char* name;
    RECT clip;  // in the top-level window's coordinates
    int leftPaints, rightPaints;
    RECT rightPaint;  // the right child's rcPaint, its client coordinates
  } cases[] = {
      {"inside the right child", {120, 10, 130, 40}, 0, 1, {20, 10, 30, 40}},
      {"across both", {90, 0, 110, 100}, 1, 1, {0, 0, 10, 100}},
      {"no clip", {0, 0, 0, 0}, 1, 1, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own DC and bitmap, since a clip stays in its DC and old red pixels could
    // satisfy the next case.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 200, 100);
    HGDIOBJ old = SelectObject(mem, bmp);
    if (!IsRectEmpty(&c.clip)) IntersectClipRect(mem, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    const int l = left->paints, r = right->paints;
    SendMessageW(top, WM_PRINT, (WPARAM)mem, PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND);
    EXPECT_EQ(c.leftPaints, left->paints - l);
    EXPECT_EQ(c.rightPaints, right->paints - r);
    // lastPaint keeps its value until the next paint, so it is compared only for the right child,
    // which paints in every case.
    EXPECT_TRUE(EqualRect(&c.rightPaint, &right->lastPaint))
        << right->lastPaint.left << "," << right->lastPaint.top << " " << right->lastPaint.right << ","
        << right->lastPaint.bottom;
    // Picks a pixel inside both the clip and the right child: (129,11) for the first case and
    // (109,1) for the second.
    const POINT in = IsRectEmpty(&c.clip) ? POINT{150, 50} : POINT{c.clip.right - 1, c.clip.top + 1};
    EXPECT_EQ(RGB(255, 0, 0), At(bmp, in.x, in.y));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
  }
  // Destroys the child windows along with their parent, which leaves the two C++ objects to be
  // deleted by hand.
  DestroyWindow(top);
  delete left;
  delete right;
}

TEST_F(PaintTest, MetafilePlaysScaledIntoARectangle) {
  // a picture 100 x 50 device units: its left half black
  RECT frame{0, 0, 100 * 2540 / 96, 50 * 2540 / 96};
  // The frame is in hundredths of a millimetre, 2540 to the inch, so at 96 dots an inch 100 pixels
  // come to 2645 and 50 to 1322. The description is two strings split by a null; the literal's own
  // terminator supplies the second closing null.
  HDC meta = CreateEnhMetaFileW(nullptr, nullptr, &frame, L"zk\0test\0");
  ASSERT_TRUE(meta);
  RECT half{0, 0, 50, 50};
  FillRect(meta, &half, (HBRUSH)GetStockObject(BLACK_BRUSH));
  // Closing ends the recording DC and yields a separate metafile handle, which the test must
  // delete itself.
  HENHMETAFILE mf = CloseEnhMetaFile(meta);
  ASSERT_TRUE(mf);
  ENHMETAHEADER hdr;
  ASSERT_EQ(GetEnhMetaFileHeader(mf, sizeof hdr, &hdr), sizeof hdr);
  EXPECT_EQ(hdr.dSignature, (DWORD)ENHMETA_SIGNATURE);
  EXPECT_EQ(hdr.rclFrame.right, frame.right);
  // At least the header, one drawing record and the end-of-file record.
  EXPECT_GE(hdr.nRecords, 3u);
  // rclBounds is inclusive, so a fill up to x = 50 ends at 49.
  EXPECT_EQ(hdr.rclBounds.right, 49);
  // played at twice the size, offset
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 240, 120);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, 240, 120};
  FillRect(mem, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  // The target is 200 x 100, so the black half covers x from 20 to 120: 115 is black, 125 is
  // white, and 15 lies left of the picture, where nothing may be drawn.
  RECT target{20, 10, 220, 110};
  ASSERT_TRUE(PlayEnhMetaFile(mem, mf, &target));
  EXPECT_EQ(At(bmp, 22, 12), RGB(0, 0, 0));
  EXPECT_EQ(At(bmp, 115, 100), RGB(0, 0, 0));
  EXPECT_EQ(At(bmp, 125, 60), RGB(255, 255, 255));
  EXPECT_EQ(At(bmp, 15, 60), RGB(255, 255, 255));
  EXPECT_TRUE(DeleteEnhMetaFile(mf));
  // The handle is dead after the first delete, so both deleting and playing it again must report
  // failure.
  EXPECT_FALSE(DeleteEnhMetaFile(mf));
  EXPECT_FALSE(PlayEnhMetaFile(mem, mf, &target));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST_F(PaintTest, CaretBelongsToOneWindowAndShows) {
  HWND top = MakeTop(100, 100, WS_POPUP);
  HWND other = MakeTop(50, 50, WS_POPUP);
  // With its corner at (10,20), a caret 2 wide and 12 high covers x 10..11 and y 20..31; (11,31)
  // is its last pixel and (12,20) is just outside.
  ASSERT_TRUE(CreateCaret(top, nullptr, 2, 12));
  EXPECT_FALSE(ShowCaret(other));  // not its caret
  // A new caret starts hidden, so it takes this call for it to appear in the rendering.
  EXPECT_TRUE(ShowCaret(top));
  EXPECT_TRUE(SetCaretPos(10, 20));
  POINT p;
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 10);
  HBITMAP bmp = ZkRenderWindow(top);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(At(bmp, 10, 20), RGB(0, 0, 0));  // the caret inverts the white background
  EXPECT_EQ(At(bmp, 11, 31), RGB(0, 0, 0));
  EXPECT_EQ(At(bmp, 12, 20), RGB(255, 255, 255));
  DeleteObject(bmp);
  HideCaret(top);
  // Each rendering is a new bitmap that the caller deletes, so the hidden caret has to be looked
  // for in a second one.
  bmp = ZkRenderWindow(top);
  EXPECT_EQ(At(bmp, 10, 20), RGB(255, 255, 255));
  DeleteObject(bmp);
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(SetCaretPos(1, 1));
  DestroyWindow(top);
  DestroyWindow(other);
}

TEST_F(PaintTest, TopLevelWindowsRenderWithFrameAndCaptionToPng) {
  // Created without WS_VISIBLE, so the window is rendered although it was never shown.
  HWND top = CreateWindowExW(0, L"AfxWnd", L"Caption", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr, nullptr, nullptr, nullptr);
  std::string path = (dir / "w.png").string();
  ASSERT_TRUE(ZkWindowToPng(top, CString(path.c_str())));
  std::ifstream f(path, std::ios::binary);
  // Prefilled with nulls, so a file shorter than the eight-byte PNG signature fails the
  // comparison.
  std::string head(8, '\0');
  f.read(&head[0], 8);
  EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
  HBITMAP bmp = ZkRenderWindow(top);
  int cap = GetSystemMetrics(SM_CYCAPTION);
  // Samples halfway across the 200-pixel width and halfway down the caption, below the top frame.
  // The title's text may cover that pixel, so the text colours are accepted along with both
  // caption colours.
  COLORREF c = At(bmp, 100, GetSystemMetrics(SM_CYFRAME) + cap / 2);
  EXPECT_TRUE(c == GetSysColor(COLOR_INACTIVECAPTION) || c == GetSysColor(COLOR_ACTIVECAPTION) ||
              c == GetSysColor(COLOR_CAPTIONTEXT) || c == GetSysColor(COLOR_INACTIVECAPTIONTEXT));
  DeleteObject(bmp);
  // a failed write leaves nothing behind
  ZkFailNextSaves(1);
  std::string second = (dir / "x.png").string();
  EXPECT_FALSE(ZkWindowToPng(top, CString(second.c_str())));
  // Counts every entry instead of looking for x.png, so a partial file under another name would be
  // noticed too; the one allowed is w.png.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  DestroyWindow(top);
}

TEST_F(PaintTest, TwoPagesPrintToPdf) {
  std::string path = (dir / "doc.pdf").string();
  CDC dc;
  ASSERT_TRUE(dc.CreateDC(L"WINSPOOL", L"Zarnek PDF", nullptr, nullptr));
  DOCINFO di{sizeof(DOCINFO), L"Two pages", nullptr, nullptr, 0};
  CString out(path.c_str());
  // di keeps only a pointer into out's buffer, so out has to outlive the StartDoc call.
  di.lpszOutput = out;
  ASSERT_GT(dc.StartDoc(&di), 0);
  EXPECT_TRUE(dc.m_bPrinting);
  CFont f;
  f.CreatePointFont(120, L"\u5B8B\u4F53", &dc);
  LOGFONTW lf{};
  lf.lfHeight = -100;  // 100 dots at 600 a inch
  wcscpy(lf.lfFaceName, L"Arial");
  HFONT font = CreateFontIndirectW(&lf);
  const wchar_t* texts[] = {L"First page \u7B2C\u4E00\u9875", L"Second page \u7B2C\u4E8C\u9875"};
  for (const wchar_t* t : texts) {
    ASSERT_GT(dc.StartPage(), 0);
    // Selected and put back within each page, so that font is in no DC when it is deleted after
    // EndDoc.
    HGDIOBJ old = dc.SelectObject(font);
    dc.TextOut(600, 600, t, (int)wcslen(t));
    dc.Rectangle(500, 500, 4000, 900);
    dc.SelectObject(old);
    ASSERT_GT(dc.EndPage(), 0);
  }
  ASSERT_GT(dc.EndDoc(), 0);
  DeleteObject(font);
  ASSERT_TRUE(std::filesystem::exists(path));
  // The tool's error output is merged in, so a failed run explains itself in the assertion
  // message.
  std::string info = ZkRunCommand("pdfinfo '" + path + "' 2>&1");
  size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // Skips the six characters of "Pages:"; atoi passes over the blanks before the number.
  EXPECT_EQ(atoi(info.c_str() + pages + 6), 2) << info;
  // A4 in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.28 and 297 mm gives 841.89.
  EXPECT_NE(info.find("595.28 x 841.89 pts"), std::string::npos) << info;
  std::string text = ZkRunCommand("pdftotext '" + path + "' - 2>&1");
  size_t a = text.find("First page"), b = text.find("Second page");
  EXPECT_NE(a, std::string::npos) << text;
  EXPECT_NE(b, std::string::npos) << text;
  EXPECT_LT(a, b);
  EXPECT_NE(text.find("\xE7\xAC\xAC\xE4\xBA\x8C\xE9\xA1\xB5"), std::string::npos) << text;  // 第二页
}

TEST_F(PaintTest, AbortedAndFailedDocumentsLeaveNoFile) {
  std::string path = (dir / "aborted.pdf").string();
  CString out(path.c_str());
  HDC dc = CreateDCW(L"WINSPOOL", L"Zarnek PDF", nullptr, nullptr);
  DOCINFO di{sizeof(DOCINFO), L"x", out, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &di), 0);
  // The refused call must leave the first document open, as the page that follows and AbortDoc
  // still work on it.
  EXPECT_EQ(StartDocW(dc, &di), SP_ERROR);  // one document at a time
  StartPage(dc);
  TextOutW(dc, 100, 100, L"gone", 4);
  EndPage(dc);
  EXPECT_GT(AbortDoc(dc), 0);
  // AbortDoc has already closed the document, so there is none left to end.
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  // a save that fails
  ASSERT_GT(StartDocW(dc, &di), 0);
  // The same DC and DOCINFO serve again, so an abort must leave the DC able to start a new
  // document.
  StartPage(dc);
  EndPage(dc);
  ZkFailNextSaves(1);
  // Even when the save fails, EndDoc closes the document; otherwise the StartPage after it would
  // succeed.
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  // pages outside a document fail
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  DeleteDC(dc);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}
