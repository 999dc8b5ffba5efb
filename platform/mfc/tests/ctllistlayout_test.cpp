// The list control's icon, small-icon and list layouts: cells, hit tests,
// positions kept across view types, arrange, keys and painting.
#include <afxcmn.h>
#include <ctllayout.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "dc_fixture.h"
#include "zktext.h"

namespace lvlayout {

class CParent : public CWnd {};

// A 32-bit strip of n solid images, each cx x cy, in the given colours (0x00RRGGBB).
HBITMAP Strip(int cx, int cy, const std::vector<DWORD>& colours) {
  int n = (int)colours.size();
  std::vector<DWORD> px((size_t)cx * n * cy);
  for (int y = 0; y < cy; ++y)
    for (int k = 0; k < n; ++k)
      for (int x = 0; x < cx; ++x) px[(size_t)y * cx * n + k * cx + x] = colours[k];
  return CreateBitmap(cx * n, cy, 1, 32, px.data());
}

class ListLayout : public ::testing::Test {
 protected:
  CParent parent;
  CListCtrl list;
  CImageList big;
  void SetUp() override {
    ZkUseTestFonts();
    ZkResetInput();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr));
    ASSERT_TRUE(big.Create(170, 101, ILC_COLOR32, 0, 0));
    CBitmap bm;
    bm.Attach(Strip(170, 101, {0xFF0000, 0x00FF00, 0x0000FF}));
    ASSERT_EQ(big.Add(&bm, (CBitmap*)nullptr), 0);
  }
  void TearDown() override {
    if (list.m_hWnd) list.DestroyWindow();
    parent.DestroyWindow();
    big.DeleteImageList();
  }
  void Make(DWORD style, int cx = 600, int cy = 400) {
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, cx, cy), &parent, 7));
    list.SetImageList(&big, LVSIL_NORMAL);
    for (int i = 0; i < 3; ++i) list.InsertItem(i, (L"item" + std::to_wstring(i)).c_str(), i);
  }
  CPoint Pos(int i) {
    CPoint p(-1, -1);
    EXPECT_TRUE(list.GetItemPosition(i, &p));
    return p;
  }
};

}  // namespace lvlayout

using lvlayout::ListLayout;

TEST_F(ListLayout, IconsAlignedToTheTopFillARowOf170PixelCellsAndLabelsHit) {
  Make(LVS_ICON | LVS_ALIGNTOP);
  EXPECT_EQ(Pos(0), CPoint(0, 0));
  EXPECT_EQ(Pos(1), CPoint(170, 0));
  EXPECT_EQ(Pos(2), CPoint(340, 0));
  CRect icon, label;
  ASSERT_TRUE(list.GetItemRect(1, &icon, LVIR_ICON));
  ASSERT_TRUE(list.GetItemRect(1, &label, LVIR_LABEL));
  EXPECT_EQ(icon, CRect(170, 2, 340, 103));
  EXPECT_GE(label.top, icon.bottom);  // the label below its picture, centred in the cell
  EXPECT_EQ(label.left - 170, 340 - label.right);
  UINT flags = 0;
  EXPECT_EQ(list.HitTest(label.CenterPoint(), &flags), 1);
  EXPECT_EQ(flags, (UINT)LVHT_ONITEMLABEL);
  EXPECT_EQ(list.HitTest(icon.CenterPoint(), &flags), 1);
  EXPECT_EQ(flags, (UINT)LVHT_ONITEMICON);
  EXPECT_EQ(list.HitTest(CPoint(label.left - 2, label.top + 2), &flags), -1);  // beside a short label
  EXPECT_EQ(list.HitTest(CPoint(560, 20), &flags), -1);                        // past the last cell
  // a click on the second's label selects it
  ZkClick(list.m_hWnd, label.CenterPoint().x, label.CenterPoint().y);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
}

TEST_F(ListLayout, CellsFlowByTheAlignmentAndTheWindowSize) {
  struct Case {
    DWORD style;
    int cx, cy;
    CPoint third;  // where item 2 lands
  } cases[] = {
      {LVS_ICON | LVS_ALIGNTOP, 400, 400, CPoint(0, 1)},    // two per row: the third starts row 2
      {LVS_ICON | LVS_ALIGNLEFT, 600, 300, CPoint(170, 0)},  // two per column in 300 pixels
  };
  for (const Case& c : cases) {
    Make(c.style, c.cx, c.cy);
    DWORD spacing = (DWORD)list.SendMessage(LVM_GETITEMSPACING);
    int cellCy = HIWORD(spacing);
    EXPECT_EQ(LOWORD(spacing), 170);
    CPoint want = c.third;
    if (want.y) want.y = cellCy;
    EXPECT_EQ(Pos(2), want) << c.style;
    if (c.style & LVS_ALIGNLEFT) EXPECT_EQ(Pos(1), CPoint(0, cellCy));
    else EXPECT_EQ(Pos(1), CPoint(170, 0));
    list.DestroyWindow();
  }
}

TEST_F(ListLayout, SmallIconAndListLayoutsFlowAcrossAndDown) {
  CImageList small;
  ASSERT_TRUE(small.Create(16, 16, ILC_COLOR32, 0, 0));
  CBitmap bm;
  bm.Attach(lvlayout::Strip(16, 16, {0x808080}));
  small.Add(&bm, (CBitmap*)nullptr);
  Make(LVS_SMALLICON);
  list.SetImageList(&small, LVSIL_SMALL);
  DWORD sp = (DWORD)list.SendMessage(LVM_GETITEMSPACING);
  int cx = LOWORD(sp), cy = HIWORD(sp);
  EXPECT_GE(cy, 16);
  EXPECT_EQ(Pos(1), CPoint(cx, 0));
  CRect icon;
  list.GetItemRect(1, &icon, LVIR_ICON);
  EXPECT_EQ(icon.Width(), 16);
  // the list view goes down a column first, its column as wide as set
  list.ModifyStyle(LVS_TYPEMASK, LVS_LIST);
  EXPECT_EQ(Pos(1), CPoint(0, cy));
  EXPECT_EQ(Pos(2), CPoint(0, 2 * cy));
  EXPECT_TRUE(list.SetColumnWidth(0, 90));
  EXPECT_EQ(list.GetColumnWidth(0), 90);
  list.MoveWindow(0, 0, 600, cy * 2);  // two rows: the third item opens a second column
  EXPECT_EQ(Pos(2), CPoint(90, 0));
  CRect label;
  list.GetItemRect(2, &label, LVIR_LABEL);
  EXPECT_EQ(list.HitTest(label.CenterPoint()), 2);
  // keys: right moves a column over, down the next item
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetFocus();
  ZkPressKey(VK_RIGHT);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  ZkPressKey(VK_LEFT);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
  ZkPressKey(VK_DOWN);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  small.DeleteImageList();
}

TEST_F(ListLayout, PlacedItemsKeepTheirPlaceThroughTheReportAndArrangeReflows) {
  Make(LVS_ICON);
  EXPECT_TRUE(list.SetItemPosition(2, CPoint(30, 250)));
  EXPECT_EQ(Pos(2), CPoint(30, 250));
  CRect icon;
  list.GetItemRect(2, &icon, LVIR_ICON);
  EXPECT_EQ(list.HitTest(icon.CenterPoint()), 2);
  // report: rows under a shown header
  list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  list.InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
  ASSERT_TRUE(list.GetHeaderCtrl());
  EXPECT_TRUE(list.GetHeaderCtrl()->IsWindowVisible());
  CPoint r1 = Pos(1), r2 = Pos(2);
  EXPECT_EQ(r1.x, 0);
  EXPECT_GT(r2.y, r1.y);
  EXPECT_TRUE(list.SetItemPosition(0, CPoint(300, 300)));  // no place of its own in a report
  EXPECT_EQ(Pos(0).x, 0);
  // back to icons: where they were
  list.ModifyStyle(LVS_TYPEMASK, LVS_ICON);
  EXPECT_FALSE(list.GetHeaderCtrl()->IsWindowVisible());
  EXPECT_EQ(Pos(0), CPoint(0, 0));
  EXPECT_EQ(Pos(1), CPoint(170, 0));
  EXPECT_EQ(Pos(2), CPoint(30, 250));
  // arrange puts the moved one back into the flow; the report refuses to arrange
  EXPECT_TRUE(list.Arrange(LVA_ALIGNTOP));
  EXPECT_EQ(Pos(2), CPoint(340, 0));
  EXPECT_TRUE(list.Arrange(LVA_ALIGNLEFT));
  EXPECT_EQ(Pos(1).x, 0);
  EXPECT_GT(Pos(1).y, 0);
  list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  EXPECT_FALSE(list.Arrange(LVA_DEFAULT));
}

TEST_F(ListLayout, ScrollingAndEnsureVisibleMoveTheOrigin) {
  Make(LVS_ICON, 200, 150);  // one cell across, one down
  EXPECT_EQ(Pos(2).y, 2 * HIWORD((DWORD)list.SendMessage(LVM_GETITEMSPACING)));
  EXPECT_TRUE(list.EnsureVisible(2, FALSE));
  CPoint org;
  list.GetOrigin(&org);
  EXPECT_GT(org.y, 0);
  CRect b;
  list.GetItemRect(2, &b, LVIR_BOUNDS);
  EXPECT_GE(b.top, 0);
  EXPECT_LE(b.bottom, 150);
  list.Scroll(CSize(0, -100000));
  list.GetOrigin(&org);
  EXPECT_EQ(org, CPoint(0, 0));
  EXPECT_EQ(Pos(0), CPoint(0, 0));
}

TEST_F(ListLayout, EachPictureIsPaintedInItsCell) {
  Make(LVS_ICON | LVS_ALIGNTOP);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zk_lvlayout_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path png = dir / "icons.png";
  ASSERT_TRUE(ZkWindowToPng(list.m_hWnd, png.wstring().c_str()));
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.string().c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  auto at = [&](CPoint p) { return *(const uint32_t*)(data + (size_t)p.y * stride + (size_t)p.x * 4) & 0xFFFFFF; };
  const uint32_t want[] = {0xFF0000, 0x00FF00, 0x0000FF};
  // window border: the client starts where the window's render puts it
  CRect wr, cr;
  list.GetWindowRect(&wr);
  CPoint o(0, 0);
  list.ClientToScreen(&o);
  CPoint off = o - wr.TopLeft();
  for (int i = 0; i < 3; ++i) {
    CRect icon;
    list.GetItemRect(i, &icon, LVIR_ICON);
    EXPECT_EQ(at(icon.CenterPoint() + off), want[i]) << i;
    EXPECT_EQ(at(icon.TopLeft() + off), want[i]) << i;
    EXPECT_EQ(at(CPoint(icon.right - 1, icon.bottom - 1) + off), want[i]) << i;
  }
  EXPECT_EQ(at(CPoint(520, 50) + off), 0xFFFFFFu);  // no fourth cell
  cairo_surface_destroy(s);
  std::filesystem::remove_all(dir);
}

TEST(ImageListShares, ASharedImageDrawsTheSamePixelsAndAWriteSeparatesIt) {
  CImageList il;
  ASSERT_TRUE(il.Create(4, 4, ILC_COLOR32, 0, 0));
  CBitmap bm;
  bm.Attach(lvlayout::Strip(4, 4, {0x112233}));
  ASSERT_EQ(il.Add(&bm, (CBitmap*)nullptr), 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(ZkImageListAddShared(il.GetSafeHandle(), 0), k);
  EXPECT_EQ(ZkImageListAddShared(il.GetSafeHandle(), 9), -1);
  EXPECT_EQ(il.GetImageCount(), 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 20, 4);
  HGDIOBJ old = SelectObject(dc, canvas);
  CDC* p = CDC::FromHandle(dc);
  ASSERT_TRUE(il.Draw(p, 3, CPoint(0, 0), ILD_NORMAL));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x11, 0x22, 0x33));
  // pixels copied over share 2 leave the others alone
  CBitmap red;
  red.Attach(lvlayout::Strip(4, 4, {0xFF0000}));
  CImageList other;
  other.Create(4, 4, ILC_COLOR32, 0, 0);
  other.Add(&red, (CBitmap*)nullptr);
  ASSERT_TRUE(ImageList_Copy(il.GetSafeHandle(), 2, other.GetSafeHandle(), 0, 0));
  il.Draw(p, 2, CPoint(5, 0), ILD_NORMAL);
  il.Draw(p, 1, CPoint(10, 0), ILD_NORMAL);
  EXPECT_EQ(GetPixel(dc, 6, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 11, 1), RGB(0x11, 0x22, 0x33));
  // removing the first keeps the shares drawable
  EXPECT_TRUE(il.Remove(0));
  il.Draw(p, 0, CPoint(15, 0), ILD_NORMAL);
  EXPECT_EQ(GetPixel(dc, 16, 1), RGB(0x11, 0x22, 0x33));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(canvas);
  other.DeleteImageList();
  il.DeleteImageList();
}

// A bitmap wider than the list's images is cut into as many whole images as
// it holds; one narrower or lower leaves the rest of its image empty, and
// with a mask colour the pixels of that colour (and the empty ones, black)
// let the background through.
TEST(ImageListStrips, AStripIsCutIntoImagesAndTheMaskColourIsSeeThrough) {
  struct Case {
    int bx, by;
    int images;
    // image, x, y and the colour drawn there over white
    std::vector<std::tuple<int, int, int, COLORREF>> seen;
  } cases[] = {
      {9, 4, 2, {{0, 0, 0, RGB(0x10, 0, 0)}, {0, 1, 1, RGB(255, 255, 255)}, {1, 3, 3, RGB(0x20, 0, 0)}}},
      {3, 3, 1, {{0, 2, 2, RGB(0x10, 0, 0)}, {0, 3, 0, RGB(255, 255, 255)}, {0, 0, 3, RGB(255, 255, 255)}}},
  };
  for (const Case& c : cases) {
    std::vector<DWORD> px((size_t)c.bx * c.by);
    for (int y = 0; y < c.by; ++y)
      for (int x = 0; x < c.bx; ++x) px[(size_t)y * c.bx + x] = (DWORD)(0x10 * (x / 4 + 1)) << 16;
    px[(size_t)1 * c.bx + 1] = 0;  // the mask colour
    HBITMAP bm = CreateBitmap(c.bx, c.by, 1, 32, px.data());
    CImageList il;
    ASSERT_TRUE(il.Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 0));
    EXPECT_EQ(0, ImageList_AddMasked(il.GetSafeHandle(), bm, RGB(0, 0, 0))) << c.bx;
    EXPECT_EQ(c.images, il.GetImageCount()) << c.bx;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, canvas);
    for (const auto& [image, x, y, want] : c.seen) {
      PatBlt(dc, 0, 0, 4, 4, WHITENESS);
      ASSERT_TRUE(il.Draw(CDC::FromHandle(dc), image, CPoint(0, 0), ILD_TRANSPARENT));
      EXPECT_EQ(want, GetPixel(dc, x, y)) << c.bx << " " << image << " " << x << "," << y;
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    DeleteObject(bm);
    il.DeleteImageList();
  }
}
