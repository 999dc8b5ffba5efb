// The paged picture grid and its child-window twin driven through their
// owners' buttons, the grid's drag of pictures and double clicks.
#include <afxole.h>
#include <afxwin.h>
#include <gtest/gtest.h>
#include <wndzk.h>
#include <zkwin.h>

#include <memory>
#include <string>
#include <vector>

#include "JImage.h"
#include "ViewGorsel.h"
#include "run_command.h"
#include "script_frame_test_util.h"

namespace views_grid_gorsel_test {

// A picture named name: a square with its diagonal.
ImageSetup Picture(const CString& name) {
  // Five JLine entries make up the picture, so an m_aImage size of 5 in the tests below shows that
  // it arrived whole, and 0 that a cell was emptied.
  ImageSetup p;
  p.m_sName = name;
  p.m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(10, 0)));
  p.m_aImage.Add(new JLine(JPoint3d(10, 0), JPoint3d(10, 10)));
  p.m_aImage.Add(new JLine(JPoint3d(10, 10), JPoint3d(0, 10)));
  p.m_aImage.Add(new JLine(JPoint3d(0, 10), JPoint3d(0, 0)));
  p.m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(10, 10)));
  return p;
}

// Names count from 1 while list indexes count from 0, so the picture at index 9 is P10.
CString Name(int i) {
  CString n;
  n.Format(L"P%d", i);
  return n;
}

// Stands in for the parent window and counts the WM_USER + 10 messages it gets; each message still
// goes on to CWnd, so the count changes nothing in its handling.
class Owner : public CWnd {
 public:
  int userTen = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 10) userTen++;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// An owner window with the page buttons, the page text and the grid.
struct Host {
  // Declared first, so that the owner object is destroyed after the controls and the grid that
  // live in its window.
  Owner owner;
  CButton prev, next;
  CStatic text;
  CViewGorsel grid;

  explicit Host(int nPictures, int rows = 3, int cols = 3) {
    ZkResetInput();
    EXPECT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    prev.Create(L"<", WS_CHILD | WS_VISIBLE, CRect(0, 500, 30, 520), &owner, 1);
    next.Create(L">", WS_CHILD | WS_VISIBLE, CRect(40, 500, 70, 520), &owner, 2);
    text.Create(L"", WS_CHILD | WS_VISIBLE, CRect(80, 500, 300, 520), &owner, 3);
    EXPECT_TRUE(grid.Create(CRect(10, 10, 200, 200), &owner, 100));
    // The grid reports its page through these pointers, enabling the buttons and writing the text,
    // so they are set before the sizing and Init below.
    grid.m_pBtnPrev = &prev;
    grid.m_pBtnNext = &next;
    grid.m_pPageText = &text;
    for (int i = 1; i <= nPictures; i++) grid.m_arrImages.Add(Picture(Name(i)));
    grid.OnUpdateRowCol(rows, cols);
    grid.Init();
  }
  ~Host() {
    // The grid's window goes first, while its parent still exists; the buttons and the text are
    // child windows and go with the owner.
    if (::IsWindow(grid.m_hWnd)) grid.DestroyWindow();
    if (::IsWindow(owner.m_hWnd)) owner.DestroyWindow();
  }
  CString Text() {
    CString t;
    text.GetWindowText(t);
    return t;
  }
};

TEST(PictureGrid, PagesOfTenOnThreeByThree) {
  Host h(10);
  // Nine cells to a page put 10 pictures on 2 pages. The first is full, its last cell (2,2)
  // holding index 2 * 3 + 2 = 8, which is P9.
  EXPECT_EQ(h.grid.m_nPageCount, 2);
  EXPECT_EQ(h.Text(), CString(L"第1页, 共2页"));
  EXPECT_FALSE(h.prev.IsWindowEnabled());
  EXPECT_TRUE(h.next.IsWindowEnabled());
  EXPECT_EQ(h.grid.GetItemText(2, 2), CString(L"P9"));

  // Setting the page number alone shows nothing; UpdatePageInfo brings the text, the buttons and
  // the cells in line with it. The number counts from 0, the text from 1.
  h.grid.m_nCurPage = 1;
  h.grid.UpdatePageInfo();
  EXPECT_EQ(h.Text(), CString(L"第2页, 共2页"));
  EXPECT_TRUE(h.prev.IsWindowEnabled());
  EXPECT_FALSE(h.next.IsWindowEnabled());
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      CGridCellBase* cell = h.grid.GetCell(r, c);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->GetType(), GVK_IMAGE) << r << "," << c;
      const bool first = r == 0 && c == 0;
      // P10 is alone on this page. The other eight cells must have lost the pictures of page 1,
      // name and lines both, yet stay picture cells.
      EXPECT_EQ(cell->PreImage().m_sName, first ? CString(L"P10") : CString()) << r << "," << c;
      EXPECT_EQ(cell->PreImage().m_aImage.GetSize(), first ? 5 : 0) << r << "," << c;
      // The index runs over the whole list: page 1 * 9 cells + cell 0 = 9. A cell without a
      // picture answers -1.
      EXPECT_EQ(h.grid.GetCurSel(r, c), first ? 9 : -1);
    }
  // A page past the end is clamped to the last.
  h.grid.m_nCurPage = 7;
  h.grid.UpdatePageInfo();
  EXPECT_EQ(h.grid.m_nCurPage, 1);
}

TEST(PictureGrid, OnePageListsAndBadSizes) {
  struct Case {
    int pictures, rows, cols;
    const wchar_t* text;
  } cases[] = {{0, 3, 3, L"第1页, 共1页"}, {0, 1, 1, L"第1页, 共1页"}, {9, 3, 3, L"第1页, 共1页"}, {1, 1, 1, L"第1页, 共1页"}};
  // An empty list still counts as one page, and 9 pictures on 9 cells fill one page exactly
  // without opening an empty second one.
  for (const Case& c : cases) {
    Host h(c.pictures, c.rows, c.cols);
    EXPECT_EQ(h.Text(), CString(c.text)) << c.pictures << " on " << c.rows;
    EXPECT_FALSE(h.prev.IsWindowEnabled());
    EXPECT_FALSE(h.next.IsWindowEnabled());
  }
  // Rows or columns below 1 change nothing.
  Host h(4, 2, 2);
  // One bad value rejects the pair: the valid 3 columns and 2 rows are not taken on their own
  // either.
  h.grid.OnUpdateRowCol(0, 3);
  h.grid.OnSizeByRowCol(2, -1);
  EXPECT_EQ(h.grid.GetRowCount(), 2);
  EXPECT_EQ(h.grid.GetColumnCount(), 2);
}

TEST(PictureGrid, SelectionAcrossPages) {
  Host h(10);
  // 12 is past the end of 10 pictures and is clamped to index 9, which lies on page 9 / 9 = 1 in
  // cell 9 % 9 = 0; the grid turns to that page by itself.
  EXPECT_EQ(h.grid.SetCurSel(12), 1);
  EXPECT_EQ(h.grid.GetCurSel(), 9);
  EXPECT_EQ(h.grid.m_nCurPage, 1);
  EXPECT_EQ(h.grid.GetCurPageSel(), 0);
  h.grid.SetCurSel(4);
  EXPECT_EQ(h.grid.m_nCurPage, 0);
  EXPECT_EQ(h.grid.GetCurPageSel(), 4);
  EXPECT_EQ(h.grid.GetCurSel(), 4);
  // This selection counts within the page shown, so 40 is clamped to 8, the last cell of the full
  // first page, and -3 to 0.
  h.grid.SetCurPageSel(40);
  EXPECT_EQ(h.grid.GetCurPageSel(), 8);
  h.grid.SetCurPageSel(-3);
  EXPECT_EQ(h.grid.GetCurPageSel(), 0);
  h.grid.SetCurSel(-5);
  EXPECT_EQ(h.grid.GetCurSel(), 0);
}

TEST(PictureGrid, RowsSpreadOverTheWindow) {
  struct Case {
    int height;
    std::vector<int> rows;
  } cases[] = {{93, {29, 29, 29}}, {94, {30, 29, 29}}, {90, {28, 28, 28}}};
  for (const Case& c : cases) {
    Host h(3);
    // With this flag the cells follow the window's size; without it, as in the next test, the
    // window follows the cells. The window therefore gets its size before OnUpdateRowCol shares it
    // out.
    h.grid.m_bResizeByClient = 1;
    h.grid.MoveWindow(10, 10, 101, c.height);
    h.grid.OnUpdateRowCol(3, 3);
    // The rows share the height less 6: 93 gives 87, or 29 each; 94 gives 88, and the pixel left
    // over goes to row 0; 90 gives 84, or 28 each.
    for (int r = 0; r < 3; r++) EXPECT_EQ(h.grid.GetRowHeight(r), c.rows[r]) << c.height << " row " << r;
    // 101 - 7 = 94 over 3: 31.33, every third column from 0 one wider.
    EXPECT_EQ(h.grid.GetColumnWidth(0), 32);
    EXPECT_EQ(h.grid.GetColumnWidth(1), 31);
    EXPECT_EQ(h.grid.GetColumnWidth(2), 31);
  }
}

TEST(PictureGrid, WindowTakesTheCellsWithinTheScreen) {
  struct Case {
    int rows, cols;
    double cell;
    int cx, cy;
  } cases[] = {
      {3, 3, 25.0, 86, 81},      // width raised to 86
      {4, 5, 30.0, 156, 126},    // as the cells need
      {100, 100, 25.0, 1820, 880},  // 1920 x 1080 less 100 and 200
  };
  for (const Case& c : cases) {
    Host h(3);
    h.grid.m_dCellHeight = c.cell;
    h.grid.m_dCellWidth = c.cell;
    // Applies the cell size set above. Four rows of 30 need 120 + 6 = 126 in height and five
    // columns 150 + 6 = 156 in width.
    h.grid.OnUpdateRowCol(c.rows, c.cols);
    CRect rc;
    h.grid.GetWindowRect(&rc);
    // The grid was created at (10, 10) in the owner's client coordinates, so the rectangle is
    // turned back into those to show that resizing leaves the corner in place.
    h.owner.ScreenToClient(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(10, 10));
    EXPECT_EQ(rc.Width(), c.cx) << c.rows;
    EXPECT_EQ(rc.Height(), c.cy) << c.rows;
  }
}

TEST(PictureGrid, BlockOrderAfterADrag) {
  Host h(5, 3, 3);
  h.grid.m_dCellHeight = 40;
  h.grid.m_dCellWidth = 40;
  h.grid.OnUpdateRowCol(3, 3);
  // Drag picture 1 (cell 0,0) onto the empty cell (2,2).
  CRect from, to;
  ASSERT_TRUE(h.grid.GetCellRect(0, 0, &from));
  ASSERT_TRUE(h.grid.GetCellRect(2, 2, &to));
  h.grid.SetSelectedRange(0, 0, 0, 0);
  const CPoint a = from.CenterPoint(), b = to.CenterPoint();
  // Moves the clock past the double-click time, so that the press below cannot pair with an
  // earlier click.
  ZkAdvanceClock(::GetDoubleClickTime() + 1);
  ZkMouseMoveTo(h.grid.m_hWnd, a.x, a.y);
  ZkMouseDown(h.grid.m_hWnd, a.x, a.y);
  // The drag's steps are queued before the one-pixel move with the button down, so they are ready
  // when that move starts the drag.
  ZkScriptDrag({ZkDragMove(h.grid.m_hWnd, a.x, a.y), ZkDragMove(h.grid.m_hWnd, b.x, b.y),
                ZkDragDrop(h.grid.m_hWnd, b.x, b.y)});
  ZkMouseMoveTo(h.grid.m_hWnd, a.x + 1, a.y);
  ZkMouseUp(h.grid.m_hWnd, a.x + 1, a.y);
  ZkPumpMessages();
  ZkResetInput();
  ASSERT_EQ(h.grid.GetCell(2, 2)->PreImage().m_sName, CString(L"P1")) << "the drag moved the picture";
  // Rebuilds the picture list from the cells, row by row and skipping empty ones. P1 now sits in
  // the last cell, so it comes after P5.
  h.grid.OnGetBlockOrder();
  const wchar_t* order[] = {L"P2", L"P3", L"P4", L"P5", L"P1"};
  ASSERT_EQ(h.grid.m_arrImages.GetSize(), 5);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(h.grid.m_arrImages[i].m_sName, CString(order[i])) << i;
    EXPECT_EQ(h.grid.m_arrImages[i].m_aImage.GetSize(), 5) << i;
  }
  // The cells are filled again from the new list without gaps: P2 moves up into the emptied first
  // cell, and P1 at index 4 lands in row 1, column 1.
  EXPECT_EQ(h.grid.GetCell(0, 0)->PreImage().m_sName, CString(L"P2"));
  EXPECT_EQ(h.grid.GetCell(1, 1)->PreImage().m_sName, CString(L"P1"));
}

TEST(PictureGrid, ModelExchangeKeepsPictures) {
  Host h(4, 2, 2);
  CTableParam t;
  h.grid.UpdateDataFromView(t);
  ASSERT_EQ(t.nRow, 2);
  ASSERT_EQ(t.nCol, 2);
  EXPECT_EQ(t.arRowHeight[0], 25.0);
  // Row 1, column 0 of two columns is index 2, the third picture.
  EXPECT_EQ(t.GetItem(1, 0).m_sName, CString(L"P3"));
  EXPECT_EQ(t.GetItem(1, 0).nKind, GVK_IMAGE);
  EXPECT_EQ(t.GetItem(1, 0).m_aImage.GetSize(), 5);
  EXPECT_EQ(t.GetItem(1, 0).dTextHeight, 15.0);  // 3 units x 5
  // A text cell's height goes to the nearest half.
  sCellText* text = t.GetItemPtr(0, 1);
  text->nKind = GVK_TEXT;
  text->m_sName = L"label";
  text->dTextHeight = 12.3;
  // The call also writes to the table passed in: 12.3 becomes 12.5 in t itself, while the cell's
  // font gets the whole height 12. The text shown comes from m_sName.
  h.grid.UpdateViewFromData(t);
  EXPECT_EQ(t.GetItem(0, 1).dTextHeight, 12.5);
  EXPECT_EQ(h.grid.GetItemText(0, 1), CString(L"label"));
  EXPECT_EQ(h.grid.GetCell(0, 1)->GetFont()->lfHeight, 12);
  EXPECT_EQ(h.grid.GetCell(0, 0)->GetImageColor(), 1);
  EXPECT_EQ(h.grid.GetCell(0, 0)->GetImageWOrB(), 0);
}

TEST(PictureGrid, DoubleClickOpensThePreview) {
  Host h(2, 1, 2);
  CRect rc;
  ASSERT_TRUE(h.grid.GetCellRect(0, 1, &rc));
  CString shown;
  CZkUiScript ui;
  // The answer is registered before the double click, since the preview is a dialog that must be
  // closed from within; IDCANCEL does that.
  ui.OnDialog([&](CWnd*) {
    shown = L"open";
    return IDCANCEL;
  });
  h.grid.OnLButtonDblClk(0, rc.CenterPoint());
  EXPECT_EQ(shown, CString(L"open"));
}

// Puts a CImageTable of 2 rows and 3 columns into an Owner window. Seven pictures on six cells
// give a second page that holds P7 alone, which the paging and pixel tests rely on.
class ImageTableTest : public frametest::StagedTree {
 protected:
  Owner owner;
  std::unique_ptr<CImageTable> table;
  void SetUp() override {
    StagedTree::SetUp();
    ZkResetInput();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    table.reset(new CImageTable);
    ASSERT_TRUE(table->Create(CRect(0, 0, 300, 220), &owner, 7));
    table->CreateButtons();
    for (int i = 1; i <= 7; i++) table->m_arrImages.Add(Picture(Name(i)));
    table->OnUpdateRowCol(2, 3);
    table->UpdatePageInfo();
  }
  void TearDown() override {
    // The table is destroyed before the owner's window, which is its parent.
    table.reset();
    if (::IsWindow(owner.m_hWnd)) owner.DestroyWindow();
    StagedTree::TearDown();
  }
  CString PageText() {
    CString t;
    table->GetDlgItem(CImageTable::IDC_PAGETEXT)->GetWindowText(t);
    return t;
  }
  // Gives a child's rectangle in the table's client coordinates, so the expected values do not
  // depend on where the owner stands on the screen.
  CRect ChildRect(int id) {
    CRect rc;
    table->GetDlgItem(id)->GetWindowRect(&rc);
    table->ScreenToClient(&rc);
    return rc;
  }
};

TEST_F(ImageTableTest, ButtonsStripAndPaging) {
  // The bottom 20 of the 220 pixels are the strip, and the grid takes the 200 above. Both buttons
  // are 18 wide and set from the right edge: 300 - 18 = 282, then 282 - 18 = 264. The text ends 2
  // pixels before them.
  EXPECT_EQ(ChildRect(CImageTable::IDC_NEXT), CRect(282, 202, 300, 218));
  EXPECT_EQ(ChildRect(CImageTable::IDC_PREV), CRect(264, 202, 282, 218));
  EXPECT_EQ(ChildRect(CImageTable::IDC_PAGETEXT), CRect(2, 202, 262, 218));
  EXPECT_EQ(ChildRect(CImageTable::IDC_GRID), CRect(0, 0, 300, 200));
  // The grid fills its window by integer division.
  EXPECT_EQ(table->m_Grid.GetRowHeight(0), 100);
  EXPECT_EQ(table->m_Grid.GetColumnWidth(2), 100);
  EXPECT_FALSE(table->m_Grid.IsEditable());
  EXPECT_EQ(table->m_Grid.m_bDragPicture, 1);
  EXPECT_EQ(PageText(), CString(L"第1页, 共2页"));
  ZkClickWindow(table->GetDlgItem(CImageTable::IDC_NEXT)->m_hWnd);
  ZkPumpMessages();
  EXPECT_EQ(PageText(), CString(L"第2页, 共2页"));
  EXPECT_EQ(table->m_Grid.GetCell(0, 0)->PreImage().m_sName, CString(L"P7"));
  EXPECT_FALSE(table->GetDlgItem(CImageTable::IDC_NEXT)->IsWindowEnabled());
  ZkClickWindow(table->GetDlgItem(CImageTable::IDC_PREV)->m_hWnd);
  ZkPumpMessages();
  EXPECT_EQ(PageText(), CString(L"第1页, 共2页"));
  // A second call, with the buttons already there, still answers 1.
  EXPECT_EQ(table->CreateButtons(), 1);
}

TEST_F(ImageTableTest, WindowLimitsWhenSizedByCells) {
  // The window now follows its cells, within limits: a single cell is raised to 120 by 120, and 60
  // by 60 cells are held to 660 by 880 on the 1920 x 1080 screen.
  table->SetResizeByClient(0);
  table->OnUpdateRowCol(1, 1);
  CRect rc;
  table->GetWindowRect(&rc);
  EXPECT_EQ(rc.Width(), 120);
  EXPECT_EQ(rc.Height(), 120);
  table->OnUpdateRowCol(60, 60);
  table->GetWindowRect(&rc);
  EXPECT_EQ(rc.Width(), 1920 / 2 - 300);
  EXPECT_EQ(rc.Height(), 1080 - 200);
}

TEST_F(ImageTableTest, DoubleClickPreviewsAndTellsTheParent) {
  CRect cell;
  ASSERT_TRUE(table->m_Grid.GetCellRect(0, 1, &cell));
  std::vector<CString> captions;
  CZkUiScript ui;
  ui.OnDialog([&](CWnd*) {
    captions.push_back(L"preview");
    return IDCANCEL;
  });
  ZkDoubleClick(table->m_Grid.m_hWnd, cell.CenterPoint().x, cell.CenterPoint().y);
  ZkPumpMessages();
  ZkResetInput();
  EXPECT_EQ(captions.size(), 1u);
  EXPECT_EQ(owner.userTen, 1);
  // Turns off the preview alone: the second double click opens no dialog, so the captions stay at
  // one, but the parent is told again.
  table->m_bOpenImageDlg = 0;
  ZkDoubleClick(table->m_Grid.m_hWnd, cell.CenterPoint().x, cell.CenterPoint().y);
  ZkPumpMessages();
  ZkResetInput();
  EXPECT_EQ(captions.size(), 1u);
  EXPECT_EQ(owner.userTen, 2);
}

TEST_F(ImageTableTest, PagePngHasPicturesInItsCells) {
  const std::string png = Native("page.png");
  ASSERT_TRUE(ZkWindowToPng(table->m_Grid.m_hWnd, CString(png.c_str())));
  // Dark pixels inside cell (0,0) (a picture) and none in an empty cell of page 2.
  auto dark = [&](int l, int t, int r, int b) {
    // Starts at -1 so that a command that never sets the status fails the check below instead of
    // passing as 0.
    int status = -1;
    std::string out = ZkRunCommand(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('L'); "
        "l,t,r,b=map(int,sys.argv[2:]); print(sum(1 for x in range(l,r) for y in range(t,b) if im.getpixel((x,y))<100))\" '" +
            png + "' " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b),
        &status);
    EXPECT_EQ(status, 0) << out;
    return std::atoi(out.c_str());
  };
  // The cells are 100 by 100, so the rectangle keeps 10 pixels or more from the cell's edges and
  // grid lines are not counted as picture.
  EXPECT_GT(dark(10, 10, 90, 70), 20);
  table->m_nCurPage = 1;
  table->UpdatePageInfo();
  // The page has changed, so the window is drawn again into the same file, which dark reads anew
  // at each call.
  ASSERT_TRUE(ZkWindowToPng(table->m_Grid.m_hWnd, CString(png.c_str())));
  EXPECT_GT(dark(10, 10, 90, 70), 20);
  // Column 1 spans 100 to 200, so this looks inside cell (0,1), where P2 stood on the first page;
  // a single dark pixel would mean that it was not cleared.
  EXPECT_EQ(dark(110, 10, 190, 70), 0);
}

}  // namespace views_grid_gorsel_test
