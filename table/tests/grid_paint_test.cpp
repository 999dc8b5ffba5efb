// Cell drawing, grid painting and automatic sizing, read back from the
// recording DC and from the pixels of rendered windows.
#include <gtest/gtest.h>

#include <afxcmn.h>

#include <vector>

#include "GridCtrl.h"
#include "MemDC.h"
#include "StringOpr.h"
#include "grid_test_util.h"
#include "screen_dpi.h"

namespace {

using grid_test::GridOnWindow;

// A bitmap DC of a given size, white, recording its calls.
struct Canvas {
  CDC dc;
  CBitmap bmp;
  CBitmap* old = nullptr;
  Canvas(int cx = 300, int cy = 200) {
    CClientDC screen(nullptr);
    dc.CreateCompatibleDC(&screen);
    bmp.CreateCompatibleBitmap(&screen, cx, cy);
    // The old bitmap is kept for the destructor. Members are destroyed in reverse order, so bmp
    // goes before dc, and a bitmap still selected into a DC cannot be deleted.
    old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, cx, cy, RGB(255, 255, 255));
    // Recording starts after the white fill, so a cell that draws nothing leaves an empty record
    // list.
    ZkDcSetRecording(dc.m_hDC, TRUE);
  }
  ~Canvas() { dc.SelectObject(old); }
  // The pixels hold red in the high colour byte, COLORREF holds it in the low one, so 0x00FF0000
  // comes back as RGB(255, 0, 0). The stride counts DWORDs, not bytes.
  COLORREF Pixel(int x, int y) {
    int cx, cy, stride;
    const DWORD* p = ZkDcPixels(dc.m_hDC, &cx, &cy, &stride);
    DWORD v = p[y * stride + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  std::vector<ZkDcRecord> Records() { return ZkDcRecords(dc.m_hDC); }
};

// Keeps the drawing order, on which the sort arrow test relies when it counts back from the last
// line.
std::vector<ZkDcRecord> Ops(const std::vector<ZkDcRecord>& recs, const wchar_t* op) {
  std::vector<ZkDcRecord> out;
  for (auto& r : recs)
    if (r.op == op) out.push_back(r);
  return out;
}

// Returns the first match, or null when the text was not drawn as one piece. The pointer leads
// into recs, so the caller must keep that vector alive while using it.
const ZkDcRecord* TextRecord(const std::vector<ZkDcRecord>& recs, const std::wstring& text) {
  for (auto& r : recs)
    if (r.text == text) return &r;
  return nullptr;
}

struct Rendered {
  std::vector<DWORD> px;
  int cx = 0, cy = 0;
  POINT off{0, 0};  // the client area's origin in the window
  explicit Rendered(HWND h) {
    RECT wr;
    ::GetWindowRect(h, &wr);
    ::ClientToScreen(h, &off);
    off.x -= wr.left;
    off.y -= wr.top;
    HBITMAP b = ZkRenderWindow(h);
    DWORD* p = ZkBitmapPixels(b, &cx, &cy);
    // The rows lie one after another with no padding, so a single copy of cx * cy values takes
    // them all. It has to happen before the bitmap is deleted.
    px.assign(p, p + cx * cy);
    DeleteObject(b);
  }
  // Takes client coordinates, as GetCellRect gives them, and adds the offset of the client area
  // because the rendered image covers the whole window.
  COLORREF At(int x, int y) const {
    DWORD v = px[(y + off.y) * cx + x + off.x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

TEST(GridCellDraw, FocusAndSelectionTreatments) {
  GridOnWindow g(4, 4, 1, 1);
  g.Sizes(30, 60);
  // The blocks below share this cell, and each builds on the settings of the one before: the text
  // colour set in the second is still there in the third. Their order matters.
  CGridCellBase* cell = g.grid->GetCell(2, 2);
  CRect r(10, 10, 69, 39);

  // A focused image cell: a two-pixel frame in 0x80FF00 around the cell.
  {
    Canvas c;
    cell->SetType(GVK_IMAGE);
    cell->SetState(GVIS_FOCUSED);
    cell->Draw(&c.dc, 2, 2, r, FALSE);
    // A COLORREF is read as blue, green, red, so 0x80FF00 is RGB(0, 255, 128). The frame covers
    // the pixel outside the left edge and the one on it.
    EXPECT_EQ(RGB(0, 255, 128), c.Pixel(r.left - 1, 20));
    EXPECT_EQ(RGB(0, 255, 128), c.Pixel(r.left, 20));
    EXPECT_NE(RGB(0, 255, 128), c.Pixel(r.left + 1, 20));
  }
  // A focused text cell: a one-pixel frame in its text colour.
  {
    Canvas c;
    cell->SetType(GVK_TEXT);
    cell->SetTextClr(RGB(200, 0, 0));
    cell->Draw(&c.dc, 2, 2, r, FALSE);
    EXPECT_EQ(RGB(200, 0, 0), c.Pixel(r.left, 20));
    EXPECT_EQ(RGB(255, 255, 255), c.Pixel(r.left - 1, 20));
    EXPECT_NE(RGB(200, 0, 0), c.Pixel(r.left + 1, 20));
  }
  // Selected, not focused: the highlight despite its own background.
  {
    Canvas c;
    // Replaces the whole state, so the focus set in the first block is gone and no frame is
    // expected.
    cell->SetState(GVIS_SELECTED);
    cell->SetBackClr(RGB(0, 0, 255));
    cell->Draw(&c.dc, 2, 2, r, FALSE);
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), c.Pixel(30, 20));
  }
  // A hidden covered cell draws nothing but keeps the place.
  {
    Canvas c;
    g.grid->MergeCells(1, 1, 2, 2);
    CGridCellBase* covered = g.grid->GetCell(2, 2);
    ASSERT_FALSE(covered->IsShow());
    EXPECT_TRUE(covered->Draw(&c.dc, 2, 2, r, TRUE));
    EXPECT_TRUE(c.Records().empty());
    EXPECT_TRUE(covered->GetRect() == r);
  }
}

TEST(GridCellDraw, DiagonalHeadings) {
  GridOnWindow g(3, 3, 1, 1);
  CGridCellBase* cell = g.grid->GetCell(1, 1);
  const CRect r(0, 0, 90, 60);
  // The mark -||- separates the parts. Two parts need one dividing line and three need two; four
  // parts are not split, so the text appears whole with no line. The formats are DrawText bits: 6
  // is right and vertically centred (2 + 4), 5 is centred both ways (1 + 4), 8 is bottom.
  struct Case {
    const wchar_t* text;
    int lines;
    std::vector<std::pair<std::wstring, CRect>> parts;
    std::vector<UINT> formats;
  } cases[] = {
      {L"项目-||-序号", 1, {{L"项目", CRect(30, 0, 87, 40)}, {L"序号", CRect(4, 20, 60, 60)}}, {6, 4}},
      {L"a-||-b-||-c", 2, {{L"a", CRect(30, 2, 87, 30)}, {L"b", CRect(36, 20, 90, 60)}, {L"c", CRect(4, 24, 45, 56)}},
       {2, 5, 8}},
      {L"a-||-b-||-c-||-d", 0, {}, {}},
  };
  for (auto& tc : cases) {
    Canvas c;
    cell->SetText(tc.text);
    cell->Draw(&c.dc, 1, 1, r, TRUE);
    auto recs = c.Records();
    EXPECT_EQ((size_t)tc.lines, Ops(recs, L"LineTo").size()) << (LPCTSTR)CString(tc.text);
    for (size_t i = 0; i < tc.parts.size(); i++) {
      const ZkDcRecord* t = TextRecord(recs, tc.parts[i].first);
      ASSERT_TRUE(t) << (LPCTSTR)CString(tc.text);
      // The low byte also contains DT_SINGLELINE (0x20), so equality shows that it is not set.
      // DrawText ignores vertical alignment without it, which is why the height has to be worked
      // out by the cell.
      EXPECT_EQ(tc.formats[i], t->flags & 0xFF);
      // Vertically placed by hand inside the part's rectangle.
      EXPECT_GE(t->rect.left, tc.parts[i].second.left - 8);
      // The 8 pixels of slack match the widening that DrawPartText gives a narrow rectangle on
      // each side, as the next test shows.
      EXPECT_LE(t->rect.right, tc.parts[i].second.right + 8);
      EXPECT_GE(t->rect.top, tc.parts[i].second.top);
      EXPECT_LE(t->rect.bottom, tc.parts[i].second.bottom);
    }
    if (tc.parts.empty()) EXPECT_TRUE(TextRecord(recs, tc.text));
  }
}

TEST(GridCellDraw, PartTextPlacement) {
  GridOnWindow g(3, 3, 1, 1);
  CGridCellBase* cell = g.grid->GetCell(1, 1);
  Canvas c;
  SIZE line;
  ::GetTextExtentPoint32(c.dc.m_hAttribDC, L"ab", 2, &line);
  // The expectations use the measured line height, so they hold for whatever font is selected.
  // With a height of 16, two lines centred in 100 take y 34 to 66, and one line at the bottom of
  // 40 takes y 24 to 40. Two lines in a rectangle 16 high are held to that rectangle.
  struct Case {
    const wchar_t* text;
    int format;
    CRect rect;
    CRect expect;
  } cases[] = {
      // Two lines in a rectangle lower than two lines stay inside it.
      {L"ab\r\ncd", 5, CRect(0, 10, 100, 10 + line.cy), CRect(0, 10, 100, 10 + line.cy)},
      // Two lines centred in a tall rectangle.
      {L"ab\r\ncd", 4, CRect(0, 0, 100, 100), CRect(0, 50 - line.cy, 100, 50 + line.cy)},
      // A narrow rectangle is widened by 8 on each side.
      {L"x", 6, CRect(20, 0, 25, 40), CRect(12, 20 - line.cy / 2, 33, 20 + (line.cy + 1) / 2)},
      // Bottom-aligned: ends at the bottom.
      {L"ab", 8, CRect(0, 0, 50, 40), CRect(0, 40 - line.cy, 50, 40)},
  };
  for (auto& tc : cases) {
    // Discards the records of the passes before, so that the single DrawText expected below comes
    // from this case.
    c.Records();
    cell->DrawPartText(&c.dc, tc.text, tc.format, tc.rect);
    auto recs = Ops(c.Records(), L"DrawText");
    ASSERT_EQ(1u, recs.size());
    EXPECT_EQ(tc.expect.left, recs[0].rect.left) << (LPCTSTR)CString(tc.text);
    EXPECT_EQ(tc.expect.right, recs[0].rect.right);
    // Centring halves a height that may be odd, so the vertical limits may be off by one. The
    // horizontal limits are exact.
    EXPECT_NEAR(tc.expect.top, recs[0].rect.top, 1);
    EXPECT_NEAR(tc.expect.bottom, recs[0].rect.bottom, 1);
  }
}

TEST(GridCellDraw, ColourIndexCells) {
  GridOnWindow g(3, 3, 1, 1);
  CGridCellBase* cell = g.grid->GetCell(1, 1);
  cell->SetType(GVK_COLORINDEX);
  // The indexes 256 and 0 are shown as words with a white swatch. Text that is no number is
  // treated like 0.
  struct Case {
    const wchar_t* text;
    const wchar_t* shown;
    COLORREF swatch;
  } cases[] = {
      {L"256", L"随层", RGB(255, 255, 255)},
      {L"0", L"随块", RGB(255, 255, 255)},
      {L"abc", L"随块", RGB(255, 255, 255)},
      {L"1", L"1", GetRGBByIndex(1, 0)},
  };
  for (auto& tc : cases) {
    Canvas c;
    // A dark ground instead of the canvas's white; otherwise a white swatch could not be told from
    // one that was never drawn.
    c.dc.FillSolidRect(0, 0, 300, 200, RGB(10, 10, 10));
    cell->SetText(tc.text);
    cell->Draw(&c.dc, 1, 1, CRect(0, 0, 100, 30), FALSE);
    auto recs = c.Records();
    EXPECT_TRUE(TextRecord(recs, tc.shown)) << (LPCTSTR)CString(tc.text);
    EXPECT_EQ(tc.swatch, c.Pixel(10, 15)) << (LPCTSTR)CString(tc.text);
    EXPECT_EQ(RGB(0, 0, 0), c.Pixel(3, 15));  // the frame
  }
}

// At twice the scale the swatch is twice as wide and its text starts past it.
TEST(GridCellDraw, AtTwiceTheScaleTheColourSwatchIsTwiceAsWide) {
  GridOnWindow g(3, 3, 1, 1);
  CGridCellBase* cell = g.grid->GetCell(1, 1);
  cell->SetType(GVK_COLORINDEX);
  cell->SetText(L"1");
  const COLORREF red = GetRGBByIndex(1, 0);
  for (const int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    ZkScreenDpiForTest scale(dpi);
    Canvas c;
    c.dc.FillSolidRect(0, 0, 300, 200, RGB(10, 10, 10));
    cell->Draw(&c.dc, 1, 1, CRect(0, 0, 120, 40), FALSE);
    const auto recs = c.Records();
    const ZkDcRecord* t = TextRecord(recs, L"1");
    ASSERT_TRUE(t);
    int right = 0;  // the swatch's last red column on its middle row
    // Walks the row at y 20, the middle of the 40-pixel cell, and keeps the last red column. The
    // expected edge is 17 at 96 dpi and 34 at 192, with a tolerance of 2 and 4.
    for (int x = 0; x < 120; ++x)
      if (c.Pixel(x, 20) == red) right = x;
    const int f = dpi / 96;
    EXPECT_NEAR(17 * f, right, 2 * f);
    // The text start comes from the record's points when it has them and from its rectangle
    // otherwise.
    EXPECT_GT(t->points.empty() ? t->rect.left : t->points.front().x, right);
  }
}

TEST(GridCellDraw, SortArrowNarrowsTheText) {
  GridOnWindow g(3, 3, 1, 1);
  g.Sizes(24, 80);
  g.grid->SetSortColumn(1);
  CGridCellBase* cell = g.grid->GetCell(0, 1);
  cell->SetText(L"Name");
  cell->SetFormat(DT_RIGHT | DT_SINGLELINE);
  const CRect r(0, 0, 79, 23);
  Canvas c;
  // The arrow's size depends on the height of an M in the cell's own font, so that font must be
  // selected before measuring.
  c.dc.SelectObject(cell->GetFontObject());
  SIZE m;
  ::GetTextExtentPoint32(c.dc.m_hAttribDC, L"M", 1, &m);
  for (BOOL ascending : {TRUE, FALSE}) {
    g.grid->SetSortAscending(ascending);
    cell->Draw(&c.dc, 0, 1, r, TRUE);
    auto recs = c.Records();
    auto lines = Ops(recs, L"LineTo");
    ASSERT_GE(lines.size(), 6u);
    // The dark triangle: apex up (ascending) or down.
    const int s = m.cy - 4;
    // The last three lines are the dark triangle, and the first of them ends at the apex. With an
    // M 16 high the side is 12 and base is 23 - 3 - 12 = 8, so the apex is at y 8 when ascending
    // and y 20 when descending. The text must then end by 79 - 2 - 12 = 65.
    auto& apex = lines[lines.size() - 3].points;
    ASSERT_FALSE(apex.empty());
    int base = r.bottom - 1 - 2 - s;
    EXPECT_EQ(ascending ? base : base + s, apex.back().y) << ascending;
    const ZkDcRecord* t = TextRecord(recs, L"Name");
    ASSERT_TRUE(t);
    EXPECT_LE(t->rect.right, r.right - 1 - 1 - s);
  }
}

TEST(GridCellDraw, FontNameIcons) {
  GridOnWindow g(3, 3, 1, 1);
  CGridCellBase* cell = g.grid->GetCell(1, 1);
  cell->SetType(GVK_SHXFONT);
  // (text, icon on screen is the SHX one, TrueType face selected when printed)
  struct Case {
    const wchar_t* text;
    bool shxOnScreen;
    bool shxOnPaper;
  } cases[] = {{L"txt.shx", true, true}, {L"<未使用>", true, false}, {L"宋体", false, false}};
  for (auto& tc : cases) {
    Canvas c;
    cell->SetText(tc.text);
    cell->Draw(&c.dc, 1, 1, CRect(0, 0, 100, 20), FALSE);
    auto screen = c.Records();
    const ZkDcRecord* t = TextRecord(screen, tc.text);
    ASSERT_TRUE(t);
    // A face equal to the text means that the name is written in the font it names. An SHX name
    // never is; the middle case differs between screen and paper, so both are drawn.
    EXPECT_EQ(!tc.shxOnScreen, t->face == tc.text) << (LPCTSTR)CString(tc.text);
    EXPECT_GE(t->rect.left, 18);
    cell->PrintCell(&c.dc, 1, 1, CRect(0, 0, 100, 20));
    auto paper = c.Records();
    t = TextRecord(paper, tc.text);
    ASSERT_TRUE(t);
    EXPECT_EQ(!tc.shxOnPaper, t->face == tc.text) << (LPCTSTR)CString(tc.text);
  }
}

// A preview rendered once and reused until it turns stale.
TEST(GridCellDraw, PreviewRenderedOnce) {
  GridOnWindow g(3, 3, 1, 1);
  CGridCellBase* cell = g.grid->GetCell(1, 1);
  ImageSetup setup;
  setup.m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(10, 10)));
  cell->SetPreImage(setup);
  cell->SetType(GVK_IMAGE);
  Canvas c;
  EXPECT_TRUE(cell->IsPreviewStale());
  cell->Draw(&c.dc, 1, 1, CRect(0, 0, 60, 40), TRUE);
  EXPECT_FALSE(cell->IsPreviewStale());
  // The bitmap handle serves as proof of reuse: a second drawing in the same size must leave it
  // unchanged. Setting the image again marks the preview stale, even though it is the same image.
  HGDIOBJ first = cell->m_bmpPreview.GetSafeHandle();
  ASSERT_TRUE(first);
  cell->Draw(&c.dc, 1, 1, CRect(0, 0, 60, 40), TRUE);
  EXPECT_EQ(first, cell->m_bmpPreview.GetSafeHandle());
  cell->SetPreImage(setup);
  EXPECT_TRUE(cell->IsPreviewStale());
}

TEST(GridPaint, HeadingsMergesSelectionAndLabel) {
  GridOnWindow g(8, 6, 1, 1, 400, 300);
  g.Sizes(20, 50);
  g.grid->m_bTableTitle = 1;
  g.grid->SetItemBkColour(3, 5, RGB(0, 200, 0));
  g.grid->SetSelectedRange(2, 2, 4, 4);
  Canvas c(400, 300);
  g.grid->OnDraw(&c.dc);
  auto recs = c.Records();
  const ZkDcRecord* label = TextRecord(recs, L"B2:D4");
  ASSERT_TRUE(label);
  CRect rcMax, rcMin;
  g.grid->GetCellRect(4, 4, rcMax);
  g.grid->GetCellRect(2, 2, rcMin);
  ASSERT_FALSE(label->points.empty());
  // The label is placed three pixels to the right of the selection's last column and level with
  // its first row, so it needs the corners of both cells.
  EXPECT_EQ(rcMax.right + 3, label->points[0].x);
  EXPECT_EQ(rcMin.top, label->points[0].y);

  Rendered px(g.grid->m_hWnd);
  // Grid lines at the right edge of each body column, in the line colour.
  CRect c1;
  g.grid->GetCellRect(6, 1, c1);
  EXPECT_EQ(RGB(192, 192, 192), px.At(c1.right, c1.top + 5));
  EXPECT_EQ(RGB(192, 192, 192), px.At(c1.left + 5, c1.bottom));
  // A cell's own colour, and the selection highlight.
  CRect own;
  // Column 5 lies outside the selected columns 2 to 4, so the cell's own colour shows; inside the
  // selection the highlight would cover it.
  g.grid->GetCellRect(3, 5, own);
  EXPECT_EQ(RGB(0, 200, 0), px.At(own.left + 10, own.top + 5));
  CRect sel;
  g.grid->GetCellRect(3, 3, sel);
  EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), px.At(sel.left + 10, sel.top + 5));
}

// The dotted frame of a fill-handle drag follows the larger distance.
TEST(GridPaint, FillHandleDragFrame) {
  // Sets the drag area directly, so the painting can be tested without any mouse input.
  struct CDragGrid : CGridCtrl {
    using CGridCtrl::CGridCtrl;
    void Press(int area) { m_nDragArea = area; }
  };
  // The frame grows in one direction. C3 to C8 is five rows down; C3 to F4 is three columns across
  // and one row down, so the columns win and the frame ends at F3, not F4.
  struct Case {
    const wchar_t* over;
    const wchar_t* from;
    const wchar_t* to;
  } cases[] = {{L"C8", L"C3", L"C8"}, {L"F4", L"C3", L"F3"}};
  for (auto& tc : cases) {
    grid_test::NotifyOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr));
    CDragGrid grid(12, 8, 1, 1);
    ASSERT_TRUE(grid.Create(CRect(0, 0, 400, 300), &owner, 1, WS_CHILD | WS_VISIBLE));
    for (int r = 0; r < 12; r++) grid.SetRowHeight(r, 20);
    for (int c = 0; c < 8; c++) grid.SetColumnWidth(c, 40);
    CCellID c3 = CGridCtrl::GetCellID(L"C3");
    grid.SetSelectedRange(c3.row, c3.col, c3.row, c3.col);
    grid.Press(1);
    grid.m_idCopyDragStart = c3;
    grid.m_idDragOver = CGridCtrl::GetCellID(tc.over);
    // Asks for the frame in the next drawing. OnDraw clears it again, so whoever wants another
    // frame must set it anew.
    grid.m_bDragOver = 1;
    Canvas c(400, 300);
    grid.OnDraw(&c.dc);
    EXPECT_EQ(0, grid.m_bDragOver) << "drawn once";
    CRect first, last;
    grid.GetCellRect(CGridCtrl::GetCellID(tc.from), first);
    grid.GetCellRect(CGridCtrl::GetCellID(tc.to), last);
    bool found = false;
    // Looks for the blue top edge of the frame: from the top left corner of the first cell to one
    // pixel short of the last cell's right edge, both ends at the same height.
    for (auto& r : Ops(c.Records(), L"LineTo"))
      if (r.color == RGB(0, 0, 255) && r.points.size() >= 2 && r.points[0].x == first.left &&
          r.points[0].y == first.top && r.points[1].x == last.right - 1 && r.points[1].y == first.top)
        found = true;
    EXPECT_TRUE(found) << (LPCTSTR)CString(tc.over);
    // The child goes first, because destroying the owner would take the grid's window with it.
    grid.DestroyWindow();
    owner.DestroyWindow();
  }
}

TEST(GridPaint, GridLineSettings) {
  struct Case {
    int setting;
    bool horz, vert;
  } cases[] = {{GVL_BOTH, true, true}, {GVL_HORZ, true, false}, {GVL_VERT, false, true}, {GVL_NONE, false, false}};
  for (auto& tc : cases) {
    GridOnWindow g(6, 5, 1, 1, 300, 200);
    g.Sizes(20, 50);
    g.grid->SetGridLines(tc.setting);
    Rendered px(g.grid->m_hWnd);
    CRect r;
    g.grid->GetCellRect(3, 2, r);
    // The lines lie on the right and bottom limits of the cell rectangle. The samples are taken 5
    // and 10 pixels away from the corner, so that a crossing line of the other direction is not
    // mistaken for the one tested.
    EXPECT_EQ(tc.vert, px.At(r.right, r.top + 5) == RGB(192, 192, 192)) << tc.setting;
    EXPECT_EQ(tc.horz, px.At(r.left + 10, r.bottom) == RGB(192, 192, 192)) << tc.setting;
  }
}

TEST(GridPaint, BlockWithMasterScrolledAwayAndZeroSizeRows) {
  GridOnWindow g(40, 5, 1, 1, 300, 200);
  g.Sizes(20, 50);
  g.grid->SetItemText(2, 2, L"block");
  g.grid->SetItemBkColour(2, 2, RGB(250, 200, 0));
  g.grid->MergeCells(2, 2, 6, 3);
  g.grid->SetRowHeight(8, 0);
  g.grid->SetScrollPos32(SB_VERT, 60);  // rows 1..3 scrolled away
  CCellID tl = g.grid->GetTopleftNonFixedCell(TRUE);
  // Scrolling by 60 passes three rows of 20, so row 4 should be on top. The checks make sure that
  // the block's first row is out of sight while the block, which ends at row 6, is still partly
  // visible; its text must be drawn even so.
  ASSERT_GT(tl.row, 2);
  ASSERT_LE(tl.row, 6);
  Canvas c(300, 200);
  g.grid->OnDraw(&c.dc);
  auto recs = c.Records();
  EXPECT_TRUE(TextRecord(recs, L"block"));
  // Row 8 (zero height) gets no grid line of its own: lines are one row height apart.
  std::vector<int> ys;
  for (auto& r : Ops(recs, L"LineTo"))
    if (!r.points.empty() && r.points.size() >= 2 && r.points[0].y == r.points[1].y && r.color == RGB(192, 192, 192))
      ys.push_back(r.points[0].y);
  // A zero-height row would put its line at the same y as the row before it, so two equal
  // neighbours would give it away.
  for (size_t i = 1; i < ys.size(); i++) EXPECT_NE(ys[i - 1], ys[i]);
}

TEST(GridPaint, RedrawSwitchAndColourScheme) {
  GridOnWindow g(5, 5, 1, 1);
  g.Sizes(20, 50);
  g.grid->SetRedraw(FALSE, FALSE);
  // While redrawing is off, both calls report FALSE, which tells the caller that nothing was
  // redrawn or invalidated.
  EXPECT_FALSE(g.grid->RedrawCell(2, 2));
  EXPECT_FALSE(g.grid->InvalidateCellRect(2, 2));
  g.grid->SetRedraw(TRUE, TRUE);
  EXPECT_TRUE(g.grid->RedrawCell(2, 2));

  COLORREF oldWindow = ::GetSysColor(COLOR_WINDOW);
  // A default cell whose background equals the old window colour follows the system change. The
  // heading cell gets a colour of its own, which must survive.
  g.grid->GetDefaultCell(FALSE, FALSE)->SetBackClr(oldWindow);
  g.grid->GetDefaultCell(TRUE, FALSE)->SetBackClr(RGB(1, 2, 3));
  ZkSetSysColor(COLOR_WINDOW, RGB(250, 250, 200));
  g.grid->SendMessage(WM_SYSCOLORCHANGE);
  EXPECT_EQ(RGB(250, 250, 200), g.grid->GetDefaultCell(FALSE, FALSE)->GetBackClr());
  EXPECT_EQ(RGB(1, 2, 3), g.grid->GetDefaultCell(TRUE, FALSE)->GetBackClr());
  // Puts the system colour back, since later tests read it too.
  ZkSetSysColor(COLOR_WINDOW, oldWindow);
}

TEST(GridSize, StyleTable) {
  GridOnWindow g(3, 2, 1, 0);
  g.grid->SetItemText(0, 0, L"a very long heading text");
  g.grid->SetItemText(1, 0, L"body");
  CSize head = g.grid->GetTextExtent(0, 0, L"a very long heading text");
  CSize body = g.grid->GetTextExtent(1, 0, L"body");
  CSize empty = g.grid->GetCell(2, 0)->GetCellExtent(nullptr);
  (void)empty;
  // The heading text is wider than the body text, so both styles that include the heading give its
  // width. With GVS_DATA the column may shrink, but not below the body text.
  struct Case {
    UINT style;
    int width;
  } cases[] = {{GVS_HEADER, head.cx}, {GVS_BOTH, head.cx}};
  for (auto& tc : cases) {
    ASSERT_TRUE(g.grid->AutoSizeColumn(0, tc.style));
    EXPECT_EQ(tc.width, g.grid->GetColumnWidth(0, 1)) << tc.style;
  }
  ASSERT_TRUE(g.grid->AutoSizeColumn(0, GVS_DATA));
  EXPECT_LT(g.grid->GetColumnWidth(0, 1), head.cx);
  EXPECT_GE(g.grid->GetColumnWidth(0, 1), body.cx);
  EXPECT_FALSE(g.grid->AutoSizeColumn(5));
  // A row of height 0 is hidden. Neither AutoSizeRow nor AutoSize may bring it back, although
  // AutoSize still sizes the others.
  g.grid->SetRowHeight(2, 0);
  EXPECT_FALSE(g.grid->AutoSizeRow(2));
  g.grid->AutoSize();
  EXPECT_EQ(0, g.grid->GetRowHeight(2, 1));
  EXPECT_EQ(head.cx, g.grid->GetColumnWidth(0, 1));
  EXPECT_GE(g.grid->GetRowHeight(1, 1), 1);
}

// The hint names the row's cells up to the last column, not one past it.
TEST(GridSize, AutoSizeRowHintsTheRowsCells) {
  GridOnWindow g(5, 4, 1, 1);
  g.grid->SetVirtualMode(TRUE);
  g.grid->SetRowCount(5);
  g.grid->SetColumnCount(4);
  // Forgets the notices of the set-up, so that just the hints sent by AutoSizeRow are counted.
  g.owner.notices.clear();
  ASSERT_TRUE(g.grid->AutoSizeRow(2));
  std::vector<CCellRange> hints;
  for (auto& n : g.owner.notices)
    if (n.code == GVN_ODCACHEHINT) hints.push_back(n.hint);
  ASSERT_EQ(2u, hints.size());
  // With four columns the last index is 3. A second hint with -1 in all four places follows the
  // one for the row.
  EXPECT_TRUE(hints[0] == CCellRange(2, 0, 2, 3));
  EXPECT_TRUE(hints[1] == CCellRange(-1, -1, -1, -1));
}

TEST(GridSize, SpareRoomSpread) {
  struct Case {
    int spare;
    std::vector<int> widths;
  } cases[] = {{10, {54, 53, 53}}, {-10, {46, 47, 47}}};
  for (auto& tc : cases) {
    GridOnWindow g(3, 4, 1, 1, 400, 300);
    CRect client;
    g.grid->GetClientRect(client);
    int fixed = 30;
    g.grid->SetColumnWidth(0, fixed);
    for (int c = 1; c < 4; c++) g.grid->SetColumnWidth(c, 50);
    // Make the client exactly 10 wider (or narrower) than the columns.
    g.grid->SetColumnWidth(0, client.Width() - 150 - tc.spare);
    // Ten spare pixels over three columns give 3 each, and the first column takes the remaining
    // one: 54, 53, 53. Ten too few give 46, 47, 47 in the same way. The heading column is left
    // alone, and the total then equals the client width, so no scroll bar is needed.
    g.grid->ExpandColumnsToFit(FALSE);
    for (int c = 1; c < 4; c++) EXPECT_EQ(tc.widths[c - 1], g.grid->GetColumnWidth(c, 1)) << tc.spare << " " << c;
    EXPECT_EQ(client.Width(), g.grid->GetVirtualWidth());
    EXPECT_FALSE(g.grid->IsVisibleHScroll());
  }
}

TEST(GridSize, ExpandLastColumnRefusals) {
  {
    GridOnWindow g(3, 3, 1, 1, 400, 300);
    g.grid->SetColumnWidth(1, 0);
    g.grid->SetColumnWidth(2, 0);
    int before = g.grid->GetColumnWidth(0, 1);
    g.grid->ExpandLastColumn();  // only column 0 is visible
    EXPECT_EQ(before, g.grid->GetColumnWidth(0, 1));
  }
  {
    GridOnWindow g(3, 3, 1, 1, 100, 100);
    g.Sizes(20, 80);
    g.grid->ExpandLastColumn();  // already wider than the window
    EXPECT_EQ(80, g.grid->GetColumnWidth(2, 1));
  }
  {
    GridOnWindow g(3, 3, 1, 1, 400, 300);
    g.Sizes(20, 80);
    CRect client;
    g.grid->GetClientRect(client);
    g.grid->ExpandLastColumn();
    // Columns 0 and 1 keep their 80 pixels each, and the last column takes all that remains.
    EXPECT_EQ(client.Width() - 160, g.grid->GetColumnWidth(2, 1));
  }
}

}  // namespace
