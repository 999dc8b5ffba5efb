#pragma once
// A frame with two tool bars and a drop-down combo box, shown on the private
// X server at whatever scale the test program runs, and what the server's
// pixels say of them: the width of a drop-down button's arrow, the picture
// a button shows and where a combo's text ink lies. The pictures are the
// test's own (a grey square whose larger form is a chequer board, a picture
// half black and half white), so what must show follows from them and the
// screen's factor, never from the window layer's rendering.
#include <afxext.h>
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "screen_fixture.h"

namespace zkbars {

enum : UINT {
  IDR_LARGE = 9410, IDR_PLAIN = 9411, ID_GREY = 9420, ID_DROP = 9421, ID_HALVES = 9422, IDC_SCALE = 9430, IDC_TICK = 9431,
  IDC_ROWS = 9432
};

const DWORD kKey = 0xC0C0C0;  // shows the button face

// Registers the two bars: IDR_LARGE's strip has its pictures at twice the
// size too, IDR_PLAIN's has not.
inline void RegisterBarPictures() {
  const int cx = 16, cy = 15;
  ZkToolBarTemplate large;
  large.nID = IDR_LARGE;
  large.ids = {ID_GREY, ID_DROP};
  large.strip.assign((size_t)cx * 2 * cy, kKey);
  large.strip2x.assign((size_t)4 * cx * 2 * cy, kKey);
  for (int y = 2; y < 13; ++y)
    for (int x = 2; x < 14; ++x) large.strip[(size_t)y * 2 * cx + x] = 0x808080;
  // the same square at twice the size as a chequer board of single pixels, which no enlargement of the grey makes
  for (int y = 4; y < 26; ++y)
    for (int x = 4; x < 28; ++x) large.strip2x[(size_t)y * 4 * cx + x] = (x + y) % 2 ? 0x000000 : 0xFFFFFF;
  AfxRegisterToolBar(NULL, large);
  ZkToolBarTemplate plain;
  plain.nID = IDR_PLAIN;
  plain.ids = {ID_HALVES};
  plain.strip.assign((size_t)cx * cy, kKey);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) plain.strip[(size_t)y * cx + x] = x < cx / 2 ? 0x000000 : 0xFFFFFF;
  AfxRegisterToolBar(NULL, plain);
}

class CBarPictureFrame : public CFrameWnd {
 public:
  CToolBar m_large, m_plain;
  CComboBox m_combo;
  CButton m_check;  // a check box without a text: only its box shows
  // a tree whose pictures are the screen's size (a blue square filling each), two items with one under the first
  CTreeCtrl m_tree;
  CImageList m_images;
  bool Make(const wchar_t* title, const CRect& rc) {
    RegisterBarPictures();
    if (!Create(NULL, title, WS_OVERLAPPEDWINDOW, rc)) return false;
    const DWORD top = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP;
    if (!m_large.CreateEx(this, TBSTYLE_FLAT, top, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) || !m_large.LoadToolBar(IDR_LARGE))
      return false;
    m_large.SetButtonStyle(1, TBSTYLE_DROPDOWN);
    if (!m_plain.CreateEx(this, TBSTYLE_FLAT, top, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR + 1) ||
        !m_plain.LoadToolBar(IDR_PLAIN))
      return false;
    RecalcLayout();
    // the combo below the bars, in the screen's units (a fifth of an inch from the left)
    CRect bars;
    m_plain.GetWindowRect(&bars);
    ScreenToClient(&bars);
    const int dpi = ZkScreenDpi(), x = MulDiv(20, dpi, 96), w = MulDiv(120, dpi, 96);
    if (!m_combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, CRect(x, bars.bottom + x, x + w, bars.bottom + x + w),
                        this, IDC_SCALE))
      return false;
    m_combo.SetFont(CFont::FromHandle((HFONT)GetStockObject(DEFAULT_GUI_FONT)));
    m_combo.AddString(L"1:100");
    m_combo.SetCurSel(0);
    const int cx = x + w + x;
    if (!m_check.Create(L"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(cx, bars.bottom + x, cx + w / 2, bars.bottom + x + w / 3),
                        this, IDC_TICK))
      return false;
    const int side = MulDiv(16, dpi, 96);
    std::vector<DWORD> blue((size_t)side * side, 0x2050C0);
    HBITMAP square = ::CreateBitmap(side, side, 1, 32, blue.data());
    if (!m_images.Create(side, side, ILC_COLOR32, 1, 1) || m_images.Add(CBitmap::FromHandle(square), (CBitmap*)nullptr) < 0)
      return false;
    ::DeleteObject(square);
    const int ty = bars.bottom + x + w / 2;
    if (!m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(x, ty, x + w * 2, ty + w), this,
                       IDC_ROWS))
      return false;
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    HTREEITEM first = m_tree.InsertItem(L"Hg 1", 0, 0);
    m_tree.InsertItem(L"Hg 2", 0, 0, first);
    m_tree.InsertItem(L"Hg 3", 0, 0);
    m_tree.Expand(first, TVE_EXPAND);
    return true;
  }
  // A button's rectangle on the screen.
  static CRect ButtonOnScreen(CToolBar& bar, int i) {
    CRect rc;
    bar.GetItemRect(i, &rc);
    bar.ClientToScreen(&rc);
    return rc;
  }
};

inline DWORD At(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s)) return 0xFFFFFFFF;
  return *(const uint32_t*)(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) + (size_t)x * 4) &
         0xFFFFFF;
}
inline bool Dark(DWORD p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; }
inline int Grey(DWORD p) { return (int)(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3; }

// The bounding box of the pixels of a rectangle that are not the face colour: a button's picture.
inline CRect NotFace(cairo_surface_t* s, const CRect& in, DWORD face) {
  CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x)
      if (At(s, x, y) != face) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box.left == INT_MAX ? CRect() : box;
}

// The widest run of dark pixels in one row of a rectangle: an arrow's base.
inline int WidestDarkRun(cairo_surface_t* s, const CRect& in) {
  int widest = 0;
  for (int y = in.top; y < in.bottom; ++y) {
    int run = 0;
    for (int x = in.left; x < in.right; ++x) {
      run = Dark(At(s, x, y)) ? run + 1 : 0;
      widest = std::max(widest, run);
    }
  }
  return widest;
}

// The rows (first, last) of a rectangle holding dark pixels; (-1, -1) when none.
inline std::pair<int, int> DarkRows(cairo_surface_t* s, const CRect& in) {
  std::pair<int, int> rows(-1, -1);
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x)
      if (Dark(At(s, x, y))) {
        if (rows.first < 0) rows.first = y;
        rows.second = y;
        break;
      }
  return rows;
}

// Shows the frame on the server and checks, at the screen's factor f (1 or 2):
// the drop-down arrow is 5 pixels wide times f (give or take one at 2); the
// grey square shows as itself at 1 and as its chequer board at 2; the halves
// meet sharply at 1 and through greys at 2 (enlarged smoothly, not pixel
// blocks); the combo's text ink lies inside its field with room above and
// below; a check box's box is 13 pixels square times f; a tree's pictures
// of the screen's size each have a row of their own with the label beside.
inline void CheckBarPictures(int f) {
  using namespace zkscreen;
  // a frame deletes itself as its window goes
  CBarPictureFrame& frame = *new CBarPictureFrame;
  ASSERT_TRUE(frame.Make(L"Bar pictures", CRect(80, 80, 80 + 400 * f, 80 + 300 * f)));
  frame.ShowWindow(SW_SHOW);
  const std::string xid = WaitXWindow("Bar pictures");
  ASSERT_FALSE(xid.empty());
  CRect client;
  frame.GetClientRect(&client);
  frame.ClientToScreen(&client);
  ASSERT_TRUE(PumpUntil([&] { return XGeometry(xid) == client; }));
  const DWORD faceRef = ::GetSysColor(COLOR_BTNFACE);
  const DWORD face = (DWORD)GetRValue(faceRef) << 16 | (DWORD)GetGValue(faceRef) << 8 | GetBValue(faceRef);
  const CRect grey = CBarPictureFrame::ButtonOnScreen(frame.m_large, 0);
  const CRect drop = CBarPictureFrame::ButtonOnScreen(frame.m_large, 1);
  const CRect halves = CBarPictureFrame::ButtonOnScreen(frame.m_plain, 0);
  // what the server shows once the frame has painted: the grey square's picture
  cairo_surface_t* shot = nullptr;
  PumpUntil([&] {
    if (shot) cairo_surface_destroy(shot);
    shot = Server()->Screenshot();
    return shot && NotFace(shot, grey, face).Width() > 0 && NotFace(shot, halves, face).Width() > 0;
  }, 10000);
  ASSERT_NE(shot, nullptr);
  const std::string where = "; the server's picture in " + Server()->Folder() + "/bar-pictures.png";
  cairo_surface_write_to_png(shot, (Server()->Folder() + "/bar-pictures.png").c_str());

  // the grey square: 12 x 11 pixels at 1, its larger form's 24 x 22 chequer board at 2
  const CRect square = NotFace(shot, grey, face);
  EXPECT_EQ(square.Size(), CSize(12 * f, 11 * f)) << where;
  int chequered = 0, flat = 0, all = 0;
  for (int y = square.top; y < square.bottom; ++y)
    for (int x = square.left; x < square.right; ++x) {
      const DWORD p = At(shot, x, y), right = At(shot, x + 1, y);
      ++all;
      flat += p == 0x808080;
      chequered += x + 1 < square.right && (p == 0 || p == 0xFFFFFF) && (p ^ right) == 0xFFFFFF;
    }
  if (f == 1) {
    EXPECT_EQ(flat, all) << "the square is not its own grey" << where;
  } else {
    EXPECT_EQ(flat, 0) << "the square is the small picture enlarged" << where;
    EXPECT_GE(chequered, all * 9 / 10) << "the larger picture does not show pixel for pixel" << where;
  }

  // the halves: 16 x 15 times f; between the black and the white, greys only at 2
  const CRect pic = NotFace(shot, halves, face);
  EXPECT_EQ(pic.Size(), CSize(16 * f, 15 * f)) << where;
  int greys = 0, blackLeft = 0, whiteRight = 0;
  for (int y = pic.top; y < pic.bottom; ++y) {
    for (int x = pic.left; x < pic.right; ++x) {
      const int g = Grey(At(shot, x, y));
      greys += g > 40 && g < 215;
    }
    blackLeft += Grey(At(shot, pic.left + 2 * f, y)) < 10;
    whiteRight += Grey(At(shot, pic.right - 1 - 2 * f, y)) > 245;
  }
  EXPECT_EQ(blackLeft, pic.Height()) << where;
  EXPECT_EQ(whiteRight, pic.Height()) << where;
  if (f == 1) EXPECT_EQ(greys, 0) << "the halves do not meet sharply" << where;
  else EXPECT_GE(greys, pic.Height()) << "the halves meet in steps, as pixel blocks" << where;

  // the drop-down arrow, right of the (bare) picture of its button
  const int arrow = WidestDarkRun(shot, drop);
  if (f == 1) EXPECT_EQ(arrow, 5) << where;
  else {
    EXPECT_GE(arrow, 9) << "the arrow is as small as at the usual scale" << where;
    EXPECT_LE(arrow, 12) << where;
  }

  // the combo's text inside its field, away from the edges
  CRect combo;
  frame.m_combo.GetWindowRect(&combo);
  const int edge = GetSystemMetrics(SM_CXEDGE);
  const CRect field(combo.left + edge, combo.top + edge, combo.right - edge - GetSystemMetrics(SM_CXVSCROLL),
                    combo.bottom - edge);
  const std::pair<int, int> ink = DarkRows(shot, field);
  ASSERT_GE(ink.first, 0) << "the combo shows no text" << where;
  EXPECT_GE(ink.first - field.top, 2) << "the combo's text is cut at the top" << where;
  EXPECT_GE(field.bottom - 1 - ink.second, 2) << "the combo's text is cut at the bottom" << where;
  EXPECT_GE(ink.second - ink.first + 1, 7 * f) << "the combo's digits are not their height" << where;

  CRect check;
  frame.m_check.GetWindowRect(&check);
  EXPECT_EQ(NotFace(shot, check, face).Size(), CSize(13 * f, 13 * f)) << "the check box's box" << where;

  // the tree: in each item's row a blue square 16 pixels (times f) wide and
  // high, whole, and the item's label right of it
  int rows = 0;
  for (HTREEITEM it = frame.m_tree.GetRootItem(); it; it = frame.m_tree.GetNextVisibleItem(it), ++rows) {
    CRect row;
    ASSERT_TRUE(frame.m_tree.GetItemRect(it, &row, FALSE));
    frame.m_tree.ClientToScreen(&row);
    CRect q(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = row.top; y < row.bottom; ++y)
      for (int x = row.left; x < row.right; ++x)
        if (At(shot, x, y) == 0x2050C0) {
          q.left = std::min<LONG>(q.left, x), q.top = std::min<LONG>(q.top, y);
          q.right = std::max<LONG>(q.right, x + 1), q.bottom = std::max<LONG>(q.bottom, y + 1);
        }
    SCOPED_TRACE(testing::Message() << "row " << rows << " at " << row.top << ".." << row.bottom);
    EXPECT_EQ(q.Size(), CSize(16 * f, 16 * f)) << "the row's picture is not whole" << where;
    int leftmost = INT_MAX;
    for (int y = row.top; y < row.bottom; ++y)
      for (int x = row.left; x < row.right; ++x)
        if (x > q.left && Dark(At(shot, x, y)) && At(shot, x, y) != 0x2050C0) leftmost = std::min(leftmost, x);
    EXPECT_NE(leftmost, INT_MAX) << "no label beside the picture" << where;
    EXPECT_GE(leftmost, q.right) << "the label runs over the picture" << where;
  }
  EXPECT_EQ(rows, 3);
  cairo_surface_destroy(shot);
  frame.DestroyWindow();
  PumpUntil([] { return XWindowOf("Bar pictures").empty(); });
}

}  // namespace zkbars
