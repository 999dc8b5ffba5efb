// The grid's construction, window, cells and cell classes.
#include <gtest/gtest.h>
#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <set>
#include <vector>

#include "GridCtrl.h"
#include "TableGlobeInfo.h"
#include "grid_test_util.h"

namespace {

using grid_test::GridOnWindow;

// A cell class of the tests, derived from the plain cell.
class CTestDerivedCell : public CGridCell {
  // Gives the class the run-time information and the object creation that SetCellType needs to
  // build a cell from a RUNTIME_CLASS.
  DECLARE_DYNCREATE(CTestDerivedCell)
};
IMPLEMENT_DYNCREATE(CTestDerivedCell, CGridCell)

// A cell class outside the plain cell's family.
class CTestBareCell : public CGridCellBase {
  // It derives from the base directly, so it is no CGridCell at run time, and GetCellType must
  // answer -1 for it.
  DECLARE_DYNCREATE(CTestBareCell)
 public:
  CString text;
  // The text is copied, so the pointer from GetText does not depend on the caller's buffer.
  void SetText(LPCTSTR s) override { text = s; }
  // Apart from the text and the grid pointer, the setters drop their values and the getters return
  // fixed ones.
  void SetImage(int) override {}
  void SetData(LPARAM) override {}
  void SetFormat(DWORD) override {}
  void SetTextClr(COLORREF) override {}
  void SetBackClr(COLORREF) override {}
  void SetFont(const LOGFONT*) override {}
  void SetMargin(UINT) override {}
  void SetGrid(CGridCtrl* p) override { grid = p; }
  void SetCoords(int, int) override {}
  LPCTSTR GetText() const override { return text; }
  int GetImage() const override { return -1; }
  LPARAM GetData() const override { return 0; }
  DWORD GetFormat() const override { return 0; }
  COLORREF GetTextClr() const override { return 0; }
  COLORREF GetBackClr() const override { return 0; }
  LOGFONT* GetFont() const override { return nullptr; }
  CFont* GetFontObject() const override { return nullptr; }
  CGridCtrl* GetGrid() const override { return grid; }
  CWnd* GetEditWnd() const override { return nullptr; }
  UINT GetMargin() const override { return 0; }
  BOOL IsDefaultFont() const override { return TRUE; }
  BOOL IsEditing() const override { return FALSE; }
  CGridCtrl* grid = nullptr;
};
IMPLEMENT_DYNCREATE(CTestBareCell, CGridCellBase)

TEST(GridStructure, EmptyConstruction) {
  GridOnWindow w;
  EXPECT_EQ(0, w.grid->GetRowCount());
  EXPECT_EQ(0, w.grid->GetColumnCount());
  EXPECT_FALSE(w.grid->GetModified());
  // A position outside the grid gives a null pointer, for an empty grid already at (0, 0).
  EXPECT_EQ(nullptr, w.grid->GetCell(0, 0));
  EXPECT_EQ(nullptr, w.grid->GetCell(-1, 0));
  wchar_t cls[64] = {0};
  ::GetClassName(w.grid->GetSafeHwnd(), cls, 64);
  EXPECT_STREQ(L"MFCGridCtrl", cls);
  // The window above already uses the class, so registering it again must count as success.
  EXPECT_TRUE(w.grid->RegisterWindowClass());
}

TEST(GridStructure, FixedFlagsAndModified) {
  CGridCtrl grid(3, 4, 1, 1);
  // A grid built with cells starts as modified, while the empty one above does not.
  EXPECT_TRUE(grid.GetModified());
  int cells = 0;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) {
      CGridCellBase* cell = grid.GetCell(r, c);
      ASSERT_NE(nullptr, cell);
      cells++;
      // The two masks share a bit and add up in the corner: (0, 2) has 0x30, (2, 0) has 0x50, (0,
      // 0) has 0x70 and a body cell has none of these bits.
      UINT want = (r == 0 ? 0x30u : 0u) | (c == 0 ? 0x50u : 0u);
      EXPECT_EQ(want, grid.GetItemState(r, c) & 0x70u) << r << "," << c;
    }
  EXPECT_EQ(12, cells);
  // An index equal to the count is already outside.
  EXPECT_EQ(nullptr, grid.GetCell(3, 0));
  EXPECT_EQ(nullptr, grid.GetCell(0, 4));
  EXPECT_TRUE(grid.IsCellFixed(0, 2));
  EXPECT_FALSE(grid.IsCellFixed(1, 1));
  EXPECT_EQ(1, grid.GetModified(-1, -1));
}

TEST(GridStructure, CreateResetsSizesToTheDefaultCell) {
  grid_test::NotifyOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"o", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr));
  CGridCtrl grid(3, 2, 1, 1);
  // Sizes set before the window exists are lost: Create puts every row and column back to the
  // default cell's size.
  grid.SetRowHeight(1, 77);
  grid.SetColumnWidth(1, 99);
  ASSERT_TRUE(grid.Create(CRect(0, 0, 200, 200), &owner, 5));
  for (int r = 0; r < 3; r++) EXPECT_EQ(grid.GetDefCellHeight(), grid.GetRowHeight(r, 1));
  for (int c = 0; c < 2; c++) EXPECT_EQ(grid.GetDefCellWidth(), grid.GetColumnWidth(c, 1));
  // Without a parent font the grid takes 9-point "宋体".
  const LOGFONT* lf = grid.GetItemFont(1, 1);
  ASSERT_NE(nullptr, lf);
  EXPECT_STREQ(L"宋体", lf->lfFaceName);
  HDC screen = ::GetDC(NULL);
  int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(NULL, screen);
  // A negative height asks for the character height in pixels: 9 points at 96 dpi are 9 * 96 / 72
  // = 12, stored as -12.
  EXPECT_EQ(-MulDiv(9, dpi, 72), lf->lfHeight);
  // The child window goes before its owner, while both C++ objects are still alive.
  grid.DestroyWindow();
  owner.DestroyWindow();
}

TEST(GridStructure, AttachedToADialogControl) {
  grid_test::NotifyOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"o", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
  CGridCtrl grid(2, 2);
  // The window is made by class name alone, the way a dialog template makes its controls, so the
  // class has to be registered by now.
  HWND h = ::CreateWindowEx(0, L"MFCGridCtrl", L"", WS_CHILD | WS_VISIBLE, 10, 20, 100, 80, owner.GetSafeHwnd(),
                            (HMENU)77, GorselInstance(), NULL);
  ASSERT_NE(nullptr, h);
  EXPECT_FALSE(::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // Attaching adds the client edge that the bare window lacked. The outer rectangle must not move
  // with it: 10 + 100 = 110 and 20 + 80 = 100.
  ASSERT_TRUE(grid.SubclassWindow(h));
  EXPECT_TRUE(grid.GetExStyle() & WS_EX_CLIENTEDGE);
  CRect r;
  grid.GetWindowRect(r);
  owner.ScreenToClient(r);
  EXPECT_EQ(CRect(10, 20, 110, 100), r);
  EXPECT_EQ(77, grid.GetDlgCtrlID());
  grid.DestroyWindow();
  owner.DestroyWindow();
}

TEST(GridStructure, SetCellTypeKeepsContentsAndRefusesUnknownNumbers) {
  CGridCtrl grid(3, 3, 1, 1);
  grid.SetItemText(1, 1, L"keep");
  grid.SetItemBkColour(1, 1, RGB(1, 2, 3));
  grid.SetItemFormat(1, 1, DT_LEFT);
  // The address is kept to show that a refused type number leaves the very same cell object in
  // place.
  CGridCellBase* before = grid.GetCell(1, 1);
  EXPECT_FALSE(grid.SetCellType(1, 1, 8));
  EXPECT_FALSE(grid.SetCellType(1, 1, -1));
  EXPECT_EQ(before, grid.GetCell(1, 1));

  // Changing the class puts a new object into the grid and carries text, colour, format and grid
  // pointer over. Pointers from an earlier GetCell no longer lead to the grid's cell.
  EXPECT_TRUE(grid.SetCellType(1, 1, RUNTIME_CLASS(CTestDerivedCell)));
  CGridCellBase* after = grid.GetCell(1, 1);
  EXPECT_NE(before, after);
  EXPECT_TRUE(after->IsKindOf(RUNTIME_CLASS(CTestDerivedCell)));
  EXPECT_STREQ(L"keep", after->GetText());
  EXPECT_EQ(RGB(1, 2, 3), after->GetBackClr());
  EXPECT_EQ((DWORD)DT_LEFT, after->GetFormat());
  EXPECT_EQ(&grid, after->GetGrid());
  // A derived class of the plain cell counts as plain; a cell of another
  // family as none.
  EXPECT_EQ(0, grid.GetCellType(1, 1));
  EXPECT_TRUE(grid.SetCellType(1, 2, RUNTIME_CLASS(CTestBareCell)));
  EXPECT_EQ(-1, grid.GetCellType(1, 2));
  // A position outside the grid also gives -1, so this value alone does not tell a foreign cell
  // class from a missing cell.
  EXPECT_EQ(-1, grid.GetCellType(5, 5));
  // CWnd is a run-time class but no cell class, so it is refused.
  EXPECT_FALSE(grid.SetCellType(1, 1, RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(grid.SetCellType(2, 2, 0));
  EXPECT_EQ(0, grid.GetCellType(2, 2));
}

TEST(GridStructure, SetCellLeavesTheOldCellToTheCaller) {
  CGridCtrl grid(2, 2);
  // The pointer must be taken before SetCell, since afterwards the grid no longer gives it out and
  // the caller has to delete it.
  CGridCellBase* old = grid.GetCell(1, 1);
  grid.SetItemText(1, 1, L"old");
  // This cell is handed over to the grid, so the test does not delete it.
  CGridCell* fresh = new CGridCell;
  EXPECT_TRUE(grid.SetCell(1, 1, fresh));
  EXPECT_EQ(fresh, grid.GetCell(1, 1));
  EXPECT_STREQ(L"old", old->GetText());  // still alive
  delete old;
  CGridCell outside;
  // Row 2 is outside the 2 x 2 grid. The refused cell is a local object and must not be taken
  // over.
  EXPECT_FALSE(grid.SetCell(2, 0, &outside));
}

// Cells are carved from shared blocks of about 9,700 cells: cells of several
// blocks, of the derived class and of a larger class, die one by one in a
// scattered order while others are made, and every live cell keeps its own
// contents and address.
TEST(GridStructure, CellsLiveAndDieOneByOneAcrossBlocks) {
  // At about 9,700 cells a block, 30,000 cells need more than three blocks.
  const int n = 30000;
  std::vector<CGridCellBase*> cells;
  for (int i = 0; i < n; i++) {
    // The first matching rule decides: 21 gives a derived cell, 14 a default cell and 10 a plain
    // one. The cast gives the mixed pointer types a common base type.
    CGridCellBase* cell = i % 3 == 0 ? new CTestDerivedCell : i % 7 == 0 ? static_cast<CGridCellBase*>(new CGridDefaultCell) : new CGridCell;
    // The index serves as the cell's own mark. Default cells ignore SetData, which is why the
    // check below passes over them.
    cell->SetData(i);
    cells.push_back(cell);
  }
  // A failed ASSERT leaves only this lambda, not the test, which then goes on with the next step.
  auto check = [&](const char* when) {
    std::set<CGridCellBase*> seen;
    for (size_t i = 0; i < cells.size(); i++) {
      if (!cells[i]) continue;
      // The insertion fails when an address is already in the set, that is, when two live cells
      // share memory.
      ASSERT_TRUE(seen.insert(cells[i]).second) << when << ": two cells at one address";
      if (!dynamic_cast<CGridDefaultCell*>(cells[i])) ASSERT_EQ(LPARAM(i), cells[i]->GetData()) << when << " " << i;
    }
  };
  // Every block loses most of its cells, then the first block all of them.
  for (int i = 0; i < n; i++)
    if ((i * 7919) % 5 != 0 || i < 9000) {
      // 7919 leaves 4 when divided by 5, so the product is divisible by 5 just when i is. The
      // cells left are the multiples of 5 from 9000 on, 4,200 of them, spread over the later
      // blocks.
      delete cells[i];
      // Null marks the slot as free for the check and the refill, and makes the final delete do
      // nothing there.
      cells[i] = nullptr;
    }
  check("after deleting");
  // Only free even slots are refilled, so new cells live beside older ones while free odd slots
  // stay empty.
  for (int i = 0; i < n; i += 2)
    if (!cells[i]) {
      cells[i] = new CGridCell;
      cells[i]->SetData(i);
    }
  check("after refilling");
  for (int i = n - 1; i >= 0; i--) delete cells[i];

  // A grid after that builds and reads as usual.
  CGridCtrl grid(300, 40, 1, 1);
  for (int r = 0; r < 300; r++) grid.GetCell(r, 39)->SetData(r);
  for (int r = 0; r < 300; r++) EXPECT_EQ(r, grid.GetCell(r, 39)->GetData());
}

TEST(GridStructure, DefaultCellClassAndDefaults) {
  CGridCtrl grid(2, 2, 1, 1);
  EXPECT_FALSE(grid.SetDefaultCellType(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(grid.SetDefaultCellType(RUNTIME_CLASS(CTestDerivedCell)));
  // The new default class applies to cells made from now on: row 2 gets it, while the existing (1,
  // 1) keeps its class.
  grid.SetRowCount(3);
  EXPECT_TRUE(grid.GetCell(2, 1)->IsKindOf(RUNTIME_CLASS(CTestDerivedCell)));
  EXPECT_FALSE(grid.GetCell(1, 1)->IsKindOf(RUNTIME_CLASS(CTestDerivedCell)));
  // There are four default cells, chosen by whether the cell lies in a heading row and in a
  // heading column; (0, 1) is in a heading row only and gets (TRUE, FALSE).
  EXPECT_EQ(grid.GetDefaultCell(TRUE, TRUE), grid.GetCell(0, 0)->GetDefaultCell());
  EXPECT_EQ(grid.GetDefaultCell(TRUE, FALSE), grid.GetCell(0, 1)->GetDefaultCell());
  EXPECT_EQ(grid.GetDefaultCell(FALSE, TRUE), grid.GetCell(1, 0)->GetDefaultCell());
  EXPECT_EQ(grid.GetDefaultCell(FALSE, FALSE), grid.GetCell(1, 1)->GetDefaultCell());
  EXPECT_EQ(::GetSysColor(COLOR_3DFACE), grid.GetFixedBkColor());
  EXPECT_EQ(::GetSysColor(COLOR_WINDOW), grid.GetTextBkColor());
  EXPECT_EQ(::GetSysColor(COLOR_3DSHADOW), grid.GetGridBkColor());
  EXPECT_EQ(RGB(192, 192, 192), grid.GetGridLineColor());
}

// --- cells ---------------------------------------------------------------------

TEST(GridCells, PlaceholderText) {
  // The formula is the pattern and the text is the value. The value replaces the marked part, and
  // an empty value shows the marked name as [@name]. Without an opening marker followed by a
  // closing one, GetText returns the plain text.
  struct Case {
    const wchar_t* formula;
    const wchar_t* text;
    const wchar_t* shown;
  } cases[] = {
      {L"Total<<<qty>>>pcs", L"", L"Total[@qty]pcs"},
      {L"Total<<<qty>>>pcs", L"12", L"Total12pcs"},
      {L"<<<>>>", L"", L"[@]"},
      {L"no markers", L"t", L"t"},
      {L">>>x<<<", L"t", L"t"},
      {L"a<<<b", L"t", L"t"},
  };
  for (const Case& c : cases) {
    CGridCell cell;
    cell.SetFormula(CellParam(c.formula), FALSE);
    cell.SetText(c.text);
    cell.SetType(GVK_PLACEHOLDER);
    EXPECT_STREQ(c.shown, cell.GetText()) << CStringA(c.formula).GetString();
  }
}

TEST(GridCells, SetTypeSwapsTextAndFormula) {
  CGridCell a;
  a.SetText(L"text");
  a.SetFormula(CellParam(L"A1+1"), FALSE);
  // Turning into a text cell moves the formula into the text, overwriting what was there, and
  // empties the formula.
  a.SetType(GVK_TEXT);
  EXPECT_STREQ(L"A1+1", a.GetText());
  EXPECT_TRUE(a.GetFormula().sFormula.IsEmpty());

  CGridCell b;
  b.SetText(L"B2*2");
  // With no formula yet, the text becomes the formula.
  b.SetType(GVK_FORMULA);
  EXPECT_STREQ(L"B2*2", (LPCTSTR)b.GetFormula().sFormula);
  EXPECT_EQ(GVK_FORMULA, b.GetType());

  CGridCell c;
  c.SetText(L"shown");
  c.SetFormula(CellParam(L"C3"), FALSE);
  // Both are filled here, so neither is overwritten.
  c.SetType(GVK_FORMULA);
  EXPECT_STREQ(L"shown", c.GetText());
  EXPECT_STREQ(L"C3", (LPCTSTR)c.GetFormula().sFormula);

  // This change of kind is not accepted, and the cell stays a formula cell.
  c.SetType(GVK_RICHTEXT);
  EXPECT_EQ(GVK_FORMULA, c.GetType());
}

TEST(GridCells, AssignmentStoresResolvedValuesAndKeepsKind) {
  CGridCtrl grid(2, 2);
  grid.SetDefCellMargin(7);
  CGridCellBase* src = grid.GetCell(1, 1);
  src->SetText(L"copy");
  // -1 stands for "use the default", for the format here and the margin below, and the getters
  // look up the real value.
  src->SetFormat((DWORD)-1);
  src->SetMargin((UINT)-1);
  src->SetData(42);
  src->SetMergeRange(CCellRange(1, 1, 1, 1));
  CGridCell target;
  target.SetType(GVK_COLORINDEX);
  // The copy stores what the getters return, margin 7 instead of -1, so it holds real values and
  // no default markers. The kind is not copied: the target stays a colour index cell.
  target = *(CGridCell*)src;
  EXPECT_STREQ(L"copy", target.GetText());
  EXPECT_EQ(42, target.GetData());
  EXPECT_EQ(7u, target.GetMargin());
  EXPECT_EQ(grid.GetDefaultCell(FALSE, FALSE)->GetFormat(), target.GetFormat());
  EXPECT_EQ(GVK_COLORINDEX, target.GetType());
  EXPECT_EQ(&grid, target.GetGrid());
  // Reset gives the plain format back, not the default marker.
  target.Reset();
  EXPECT_EQ(5u, target.GetFormat());
  // Reset also cuts the link to the grid that the assignment had copied.
  EXPECT_EQ(nullptr, target.GetGrid());
  EXPECT_EQ(0u, target.GetMargin());
}

TEST(GridCells, DefaultCellIsReadOnly) {
  CGridDefaultCell cell;
  // Clearing all states must not remove the read-only flag.
  cell.SetState(0);
  EXPECT_TRUE(cell.GetState() & GVIS_READONLY);
  EXPECT_TRUE(cell.IsReadOnly());
  cell.SetData(99);
  EXPECT_EQ(0, cell.GetData());
  EXPECT_EQ(5u, cell.GetFormat());
  EXPECT_EQ(CLR_DEFAULT, cell.GetTextClr());
  ASSERT_NE(nullptr, cell.GetFont());
  // The system message font; a negative height becomes 15.
  EXPECT_EQ(15, cell.GetFont()->lfHeight);
}

TEST(GridCells, DefaultSizeAndMarginFollowTheFont) {
  CGridDefaultCell cell;
  LOGFONT lf = *cell.GetFont();
  lf.lfHeight = 20;
  cell.SetFont(&lf);
  CFont font;
  font.CreateFontIndirect(&lf);
  HDC screen = ::GetDC(NULL);
  ASSERT_NE(nullptr, screen);
  // The same font is measured directly on a screen context, which gives the expected sizes
  // independently of the cell.
  HGDIOBJ old = ::SelectObject(screen, (HFONT)font);
  SIZE blank, xs;
  ::GetTextExtentPoint32(screen, L" ", 1, &blank);
  ::GetTextExtentPoint32(screen, L" XXXXXXXXXXXX ", 14, &xs);
  ::SelectObject(screen, old);
  ::ReleaseDC(NULL, screen);
  EXPECT_GT(blank.cx, 0);
  EXPECT_EQ((UINT)blank.cx, cell.GetMargin());
  EXPECT_EQ(xs.cx, cell.GetWidth());
  // The height is one and a half lines in whole numbers, multiplied before dividing: 15 gives 45 /
  // 2 = 22.
  EXPECT_EQ(xs.cy * 3 / 2, cell.GetHeight());
}

TEST(GridCells, TextExtentWithWordBreakAndVerticalText) {
  GridOnWindow w(3, 3, 1, 1);
  CGridCtrl& grid = *w.grid;
  CGridCellBase* cell = grid.GetCell(1, 1);
  // Without a text: the default cell's size.
  CSize none = cell->GetTextExtent(nullptr);
  EXPECT_EQ(grid.GetDefCellWidth(), none.cx);
  EXPECT_EQ(grid.GetDefCellHeight(), none.cy);

  int margin = (int)cell->GetMargin();
  cell->SetFormat(DT_LEFT | DT_SINGLELINE);
  CSize one = cell->GetTextExtent(L"abc");
  cell->SetFormat(DT_LEFT | DT_WORDBREAK);
  // The line break makes two lines of the same text: equal width, greater height.
  CSize two = cell->GetTextExtent(L"abc\nabc");
  EXPECT_EQ(one.cx, two.cx);
  EXPECT_GT(two.cy, one.cy);
  EXPECT_GT(one.cx, 4 * margin);

  LOGFONT lf = *cell->GetFont();
  // The escapement counts tenths of a degree, so 900 turns the text upright by 90 degrees.
  lf.lfEscapement = 900;
  cell->SetFont(&lf);
  cell->SetFormat(DT_LEFT | DT_SINGLELINE);
  CSize flat;
  {
    // The same font without the turn gives the flat size, so the two measurements differ in the
    // angle alone. The turned font is put back afterwards.
    LOGFONT plain = lf;
    plain.lfEscapement = 0;
    cell->SetFont(&plain);
    flat = cell->GetTextExtent(L"abcdef");
    cell->SetFont(&lf);
  }
  CSize vertical = cell->GetTextExtent(L"abcdef");
  EXPECT_EQ(flat.cy, vertical.cx);
  // Width and height change places, and four margins are added along the text: a flat size of 60 x
  // 20 with margin 4 becomes 20 x 76.
  EXPECT_EQ(flat.cx + 4 * margin, vertical.cy);
}

TEST(GridCells, ColourIndexEditRunsThePickerAndSendsOneEndOfEdit) {
  // Index 256 is accepted with the flag "1" but becomes 255 with "0". Cancelling keeps the old 5.
  struct Case {
    const wchar_t* typed;  // into the picker's index field; null: cancelled
    int answer;
    const wchar_t* flag;   // the formula text: ByLayer/ByBlock allowed
    const wchar_t* after;
  } cases[] = {{L"42", IDOK, L"", L"42"},
               {L"256", IDOK, L"1", L"256"},
               {L"256", IDOK, L"0", L"255"},
               {nullptr, IDCANCEL, L"", L"5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    GridOnWindow w(3, 3, 1, 1);
    CGridCtrl& grid = *w.grid;
    CGridCellBase* cell = grid.GetCell(1, 2);
    cell->SetText(L"5");
    cell->SetFormula(CellParam(c.flag), FALSE);
    cell->SetType(GVK_COLORINDEX);
    CString shown;
    CZkUiScript ui;
    // The handler plays the user while Edit is running: it reads the field as first shown, types
    // the new index if there is one, and returns the button that closes the dialog.
    ui.OnDialog([&](CWnd* dlg) {
      dlg->GetDlgItemText(1104, shown);
      if (c.typed) dlg->SetDlgItemText(1104, c.typed);
      return c.answer;
    });
    // Drops whatever was recorded during the setup, so the single notice counted below comes from
    // Edit.
    w.owner.notices.clear();
    EXPECT_TRUE(cell->Edit(1, 2, CRect(0, 0, 10, 10), CPoint(0, 0), 8, L'x'));
    EXPECT_STREQ(L"5", (LPCTSTR)shown);
    EXPECT_STREQ(c.after, cell->GetText());
    // A cancelled picker sends the end of edit as well, carrying the unchanged text.
    ASSERT_EQ(1u, w.owner.notices.size());
    const grid_test::Notice& n = w.owner.notices[0];
    EXPECT_EQ(GVN_ENDLABELEDIT, n.code);
    EXPECT_EQ(1234u, n.id);
    EXPECT_EQ(1, n.row);
    EXPECT_EQ(2, n.col);
    EXPECT_EQ((UINT)(GVIF_TEXT | GVIF_PARAM), n.mask);
    EXPECT_STREQ(c.after, (LPCTSTR)n.text);
    // The character passed to Edit comes back as the parameter of the notice.
    EXPECT_EQ((LPARAM)L'x', n.lParam);
    EXPECT_FALSE(cell->IsEditing());
  }
}

TEST(GridCells, ImageAndFontKindsDoNotEdit) {
  GridOnWindow w(2, 2);
  for (int kind : {GVK_IMAGE, GVK_SHXFONT}) {
    CGridCellBase* cell = w.grid->GetCell(1, 1);
    cell->SetType(kind);
    w.owner.notices.clear();
    // Edit reports success although it opens nothing and sends no notice, so its result does not
    // tell whether an edit took place.
    EXPECT_TRUE(cell->Edit(1, 1, CRect(0, 0, 10, 10), CPoint(), 8, 0));
    EXPECT_TRUE(w.owner.notices.empty());
    EXPECT_FALSE(cell->IsEditing());
  }
}

TEST(GridCells, CursorsAndFontIconsAreTheLibrarysResources) {
  HINSTANCE lib = GorselInstance();
  for (int id = 5000; id <= 5003; id++) EXPECT_NE(nullptr, ::LoadCursor(lib, MAKEINTRESOURCE(id))) << id;
  HBITMAP icons = ::LoadBitmap(lib, MAKEINTRESOURCE(217));
  ASSERT_NE(nullptr, icons);
  BITMAP bm;
  ASSERT_TRUE(::GetObject(icons, sizeof(bm), &bm));
  EXPECT_EQ(30, bm.bmWidth);
  EXPECT_EQ(13, bm.bmHeight);
  ::DeleteObject(icons);

  CGridCtrl grid(3, 3, 1, 1);
  // One cell from the heading row, one from the heading column and one from the body. The cursor
  // is cleared before each, so a cursor found afterwards was set by OnSetCursor.
  for (CCellID id : {CCellID(0, 1), CCellID(1, 0), CCellID(1, 1)}) {
    ::SetCursor(NULL);
    EXPECT_TRUE(grid.GetCell(id)->OnSetCursor());
    EXPECT_NE(nullptr, ::GetCursor());
  }
}

TEST(GridCells, MergeMembersAndUnmerge) {
  CGridCell cell;
  EXPECT_FALSE(cell.IsMerged());
  // The cell belongs to no grid here: the merge members work on its own data alone.
  cell.SetMergeRange(CCellRange(1, 1, 2, 1));
  EXPECT_TRUE(cell.IsMerged());
  cell.SetMergeCellID(CCellID(0, 0));
  EXPECT_TRUE(cell.IsMergeWithOthers());
  // A negative row is enough to mean "no master", even with a valid column.
  cell.SetMergeCellID(CCellID(-1, 3));
  EXPECT_FALSE(cell.IsMergeWithOthers());
  // Hides the cell as a covered one would be. UnMerge must show it again, clear its range and mark
  // its preview stale.
  cell.Show(false);
  cell.UnMerge();
  EXPECT_TRUE(cell.IsShow());
  EXPECT_FALSE(cell.IsMerged());
  EXPECT_TRUE(cell.IsPreviewStale());
}

}  // namespace
