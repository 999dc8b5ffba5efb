// The grid and the table model: filling, reading back, headings, sizes kept
// per grid name, undo and redo.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "DataFile.h"
#include "STDGlobeInfo.h"
#include "GridCellCheck.h"
#include "GridCellCombo.h"
#include "GridCtrl.h"
#include "TableGlobeInfo.h"
#include "grid_test_util.h"
#include "test_util.h"

namespace {

using grid_test::GridOnWindow;

// Builds a model whose texts name their own place: column letter, then row counted from 1, so row
// 1, column 1 holds "b2". Tests use this to see where a model cell landed in the grid. The counts
// are set before ReviseParam, and the per-row, per-column and per-cell entries are touched after
// it. Heights and widths are in drawing units, not pixels.
CTableParam Table(int rows, int cols, double h = 10.0, double w = 30.0) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = cols;
  t.ReviseParam();
  for (int r = 0; r < rows; r++) {
    t.arRowHeight[r] = h;
    for (int c = 0; c < cols; c++) {
      sCellText* p = t.GetItemPtr(r, c);
      p->sText.Format(L"%c%d", L'a' + c, r + 1);
      p->dTextHeight = 3.0;
      p->m_nHAlign = 0;
      p->m_nVAlign = 1;
    }
  }
  for (int c = 0; c < cols; c++) t.arColWidth[c] = w;
  return t;
}

// In heading mode the grid gains one fixed row and one fixed column, so a 2 x 3 table gives 3 x 4
// cells and model cell (r, c) sits at grid cell (r + 1, c + 1).
TEST(GridExchange, HeadingModeFillWithAMergedFirstRow) {
  GridOnWindow w;
  CTableParam t = Table(2, 3);
  // Row 0, columns 0 to 2 of the model. With the heading offset this is the grid range (1, 1) to
  // (1, 3) expected below.
  t.arHorUnion.Add(sUnion(0, 0, 2));
  w.grid->m_bTableTitle = 1;
  w.grid->UpdateViewFromData(t);
  ASSERT_EQ(3, w.grid->GetRowCount());
  ASSERT_EQ(4, w.grid->GetColumnCount());
  EXPECT_EQ(1, w.grid->GetFixedRowCount());
  EXPECT_EQ(1, w.grid->GetFixedColumnCount());
  CCellRange m = w.grid->GetCell(1, 1)->GetMergeRange();
  EXPECT_EQ(CCellRange(1, 1, 1, 3), m);
  const wchar_t* heads[] = {L"A", L"B", L"C"};
  for (int c = 1; c <= 3; c++) EXPECT_STREQ(heads[c - 1], (LPCTSTR)w.grid->GetItemText(0, c));
  EXPECT_STREQ(L"1", (LPCTSTR)w.grid->GetItemText(1, 0));
  EXPECT_STREQ(L"2", (LPCTSTR)w.grid->GetItemText(2, 0));
  // DT_SINGLELINE (0x20), DT_VCENTER (4) and DT_CENTER (1) together.
  EXPECT_EQ(0x25u, w.grid->GetItemFormat(0, 2));
  // The heading row and column have pixel sizes of their own. The table's 10.0 and 30.0 units
  // would give 50 and 150 pixels at zoom 1, so the 30 on the next line is not the model's width.
  EXPECT_EQ(17, w.grid->GetRowHeight(0, 1));
  EXPECT_EQ(30, w.grid->GetColumnWidth(0, 1));
  EXPECT_STREQ(L"b2", (LPCTSTR)w.grid->GetItemText(2, 2));
  // A row of -1 means the fill leaves no cell selected.
  EXPECT_EQ(-1, w.grid->GetSelectedCellRange().GetMinRow());
}

// Pixels are value * zoom * 5: 7.3 at zoom 2 gives 73, while 0.09 at zoom 1 gives 0.45 and ends as
// 0.
TEST(GridExchange, UnitsBetweenDrawingUnitsAndPixels) {
  struct {
    double zoom, value;
    int pixels;
  } cases[] = {{1.0, 10.0, 50}, {1.5, 10.0, 75}, {2.0, 7.3, 73}, {1.0, 0.09, 0}};
  for (const auto& c : cases) {
    GridOnWindow w;
    w.grid->m_dZoom = c.zoom;
    CTableParam t = Table(1, 1, c.value, c.value);
    w.grid->UpdateViewFromData(t);
    EXPECT_EQ(c.pixels, w.grid->GetRowHeight(0, 1)) << c.zoom << " " << c.value;
    EXPECT_EQ(c.pixels, w.grid->GetColumnWidth(0, 1)) << c.zoom << " " << c.value;
    CTableParam back;
    w.grid->UpdateDataFromView(back);
    ASSERT_EQ(1, back.arRowHeight.GetSize());
    // The way back starts from the whole pixels, not from the value first filled in. 75 pixels at
    // zoom 1.5 give 75 / 7.5 = 10, but the 0.09 case comes back as 0, so a size too small for a
    // pixel is lost.
    EXPECT_DOUBLE_EQ(c.pixels / (c.zoom * 5), back.arRowHeight[0]);
  }
}

// The fill writes to the model as well as to the grid: 3.3 becomes 3.5 in the caller's table too,
// so a table passed in may come back changed.
TEST(GridExchange, TextHeightsGoToHalfUnitsInGridAndModel) {
  GridOnWindow w;
  CTableParam t = Table(1, 2);
  t.GetItemPtr(0, 0)->dTextHeight = 3.3;
  t.GetItemPtr(0, 1)->dTextHeight = 0.0;
  w.grid->SetItemFormat(0, 1, DT_RIGHT);
  w.grid->SetColumnCount(2);
  w.grid->SetRowCount(1);
  w.grid->SetItemFormat(0, 1, DT_RIGHT);
  w.grid->UpdateViewFromData(CCellRange(0, 0, 0, 0), t);
  EXPECT_DOUBLE_EQ(3.5, t.GetItemPtr(0, 0)->dTextHeight);
  EXPECT_DOUBLE_EQ(3.5, w.grid->GetCell(0, 0)->GetTextHeight());
  // 3.5 units at 5 pixels a unit are 17.5, held as 18.
  EXPECT_EQ(18, w.grid->GetItemFont(0, 0)->lfHeight);
  EXPECT_EQ(4u, w.grid->GetItemFormat(0, 0));  // left, middle
  EXPECT_EQ((UINT)DT_RIGHT, w.grid->GetItemFormat(0, 1));  // height 0: format kept
}

// The flag changes what the cell shows, not what the model gets back: both settings must return
// the source text. The literals are plain strings and not formats, so both percent signs are
// really in the text.
TEST(GridExchange, SymbolTranslationFollowsTheFlag) {
  for (int turn : {1, 0}) {
    GridOnWindow w;
    w.grid->m_bTurnText = turn;
    CTableParam t = Table(1, 1);
    t.GetItemPtr(0, 0)->sText = L"45%%d";
    w.grid->UpdateViewFromData(t);
    EXPECT_STREQ(turn ? L"45(d)" : L"45%%d", (LPCTSTR)w.grid->GetItemText(0, 0));
    CTableParam back;
    w.grid->UpdateDataFromView(back);
    EXPECT_STREQ(L"45%%d", (LPCTSTR)back.GetItemPtr(0, 0)->sText);
  }
}

// The model has no rectangles, just runs along one row or one column, given as line, first, last.
// A block of 3 rows by 2 columns therefore reads as three horizontal runs over columns 0 to 1 and
// two vertical runs over rows 0 to 2.
TEST(GridExchange, MergedBlockReadsAsRunsAndFillsAsOneBlock) {
  GridOnWindow w(4, 3);
  w.grid->MergeCells(0, 0, 2, 1);
  CTableParam t;
  w.grid->UpdateDataFromView(CCellRange(0, 0, 3, 2), t);
  ASSERT_EQ(3, t.arHorUnion.GetSize());
  ASSERT_EQ(2, t.arVerUnion.GetSize());
  for (int k = 0; k < 3; k++) EXPECT_TRUE(t.arHorUnion[k] != sUnion(k, 0, 1)) << k;  // != tests equality
  for (int k = 0; k < 2; k++) EXPECT_TRUE(t.arVerUnion[k] != sUnion(k, 0, 2)) << k;

  GridOnWindow other(4, 3);
  // The range names a single cell, yet the whole block arrives: its top left corner is where the
  // fill starts, and it does not clip the table.
  other.grid->UpdateViewFromData(CCellRange(0, 0, 0, 0), t);
  EXPECT_EQ(CCellRange(0, 0, 2, 1), other.grid->GetCell(0, 0)->GetMergeRange());
  EXPECT_FALSE(other.grid->GetCell(1, 0)->IsMerged());
}

// The start cell plus the table's size sets the grid's size: 3 + 2 = 5 rows and columns, so the
// other five of each are dropped. Model cell (1, 1) lands at (4, 4).
TEST(GridExchange, CellFormGrowsOrShrinksTheGridToTheTable) {
  GridOnWindow w(10, 10);
  CTableParam t = Table(2, 2);
  w.grid->UpdateViewFromData(CCellID(3, 3), t);
  EXPECT_EQ(5, w.grid->GetRowCount());
  EXPECT_EQ(5, w.grid->GetColumnCount());
  EXPECT_STREQ(L"b2", (LPCTSTR)w.grid->GetItemText(4, 4));
}

// Sizes still convert at 5 pixels a unit, 8.0 to 40 and 12.0 to 60, and the merge is applied,
// while the old text and the empty cell stay as they were.
TEST(GridExchange, ANonEditableGridTakesSizesAndMergesOnly) {
  GridOnWindow w(2, 2);
  w.grid->SetItemText(0, 0, L"old");
  w.grid->SetEditable(FALSE);
  CTableParam t = Table(2, 2, 8.0, 12.0);
  t.arHorUnion.Add(sUnion(1, 0, 1));
  w.grid->UpdateViewFromData(t);
  EXPECT_STREQ(L"old", (LPCTSTR)w.grid->GetItemText(0, 0));
  EXPECT_TRUE(w.grid->GetItemText(1, 1).IsEmpty());
  EXPECT_EQ(40, w.grid->GetRowHeight(1, 1));
  EXPECT_EQ(60, w.grid->GetColumnWidth(0, 1));
  EXPECT_EQ(CCellRange(1, 0, 1, 1), w.grid->GetCell(1, 0)->GetMergeRange());
}

// The model counts 0, 1, 2 for left, centre, right and for top, middle, bottom. A format of 0 is
// left and top, and DT_VCENTER reads as middle even without DT_SINGLELINE.
TEST(GridExchange, AlignmentsReadBackFromFormats) {
  struct {
    UINT format;
    int h, v;
  } cases[] = {{0, 0, 0}, {DT_RIGHT | DT_BOTTOM, 2, 2}, {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 1, 1}, {DT_VCENTER, 0, 1}};
  GridOnWindow w(1, 4);
  for (int c = 0; c < 4; c++) w.grid->SetItemFormat(0, c, cases[c].format);
  CTableParam t;
  w.grid->UpdateDataFromView(t);
  for (int c = 0; c < 4; c++) {
    EXPECT_EQ(cases[c].h, t.GetItemPtr(0, c)->m_nHAlign) << c;
    EXPECT_EQ(cases[c].v, t.GetItemPtr(0, c)->m_nVAlign) << c;
  }
}

// The grid here is never given a window; storing and fetching a cell's extra record must work
// without one.
TEST(GridExchange, ExtraDataRidesInTheParameterRecord) {
  CGridCtrl grid(2, 2);
  BillRecord rec;
  BillItem item(L"k", L"v", L"i");
  rec.Add(item);
  EXPECT_EQ(1, grid.SetItemXData(1, 1, rec));
  BillRecord out = grid.GetItemXData(1, 1);
  ASSERT_EQ(1, out.GetSize());
  EXPECT_STREQ(L"v", (LPCTSTR)out[0].m_sValue);
}

// --- sizes kept in Table.ini ------------------------------------------------------------
// The settings folder in a private folder of the test.
struct OwnSettings : TempDir {
  // The settings root is shared by the whole process, so the old path is saved before it is
  // replaced. The base folder is constructed before this body runs and destroyed after the
  // destructor's body, so the root is put back while the private folder still exists.
  OwnSettings() : saved(STDGlobeInfo()->m_sRootPath) { STDGlobeInfo()->SetRootPath(Folder()); }
  ~OwnSettings() { STDGlobeInfo()->SetRootPath(saved); }
  // Binary mode keeps the \r\n pairs, so tests compare exact bytes. A file that can't be opened
  // reads as an empty string.
  std::string Read() {
    std::ifstream in(ZkNativePath((LPCWSTR)TableGlobeInfo()->GetSettFile()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces the whole file. The stream closes at the end of the method, so the bytes are in place
  // before the grid loads them.
  void Write(const std::string& bytes) {
    std::ofstream out(ZkNativePath((LPCWSTR)TableGlobeInfo()->GetSettFile()), std::ios::binary);
    out << bytes;
  }
  CString saved;
};

TEST(GridSizes, SavedUnderTheGridsNameInTableIni) {
  OwnSettings own;
  GridOnWindow w(1, 2);
  w.grid->SetColumnWidth(0, 30);
  w.grid->SetColumnWidth(1, 64);
  w.grid->SetRowHeight(0, 25);
  // The two flags choose columns and rows. Widths are stored in pixels, joined by colons, under
  // the given name plus _COL.
  w.grid->SaveRowColumSize(L"grid", 1, 0);
  EXPECT_EQ("[TABLESIZE]\r\ngrid_COL=30:64\r\n", own.Read());
  // Saving the rows adds a second key and must leave the column key from the first call alone.
  w.grid->SaveRowColumSize(L"grid", 0, 1);
  EXPECT_EQ("[TABLESIZE]\r\ngrid_COL=30:64\r\ngrid_ROW=25\r\n", own.Read());
}

TEST(GridSizes, LoadedFromAHandMadeFile) {
  OwnSettings own;
  // Covers uneven input: 44.9 loses its fraction and becomes 44, 70 has no second column to go to,
  // and x, which is no number, gives a height of 0 without stopping the 33 after it.
  own.Write("[TABLESIZE]\r\nview_COL=44.9:70\r\nview_ROW=x:33\r\n");
  GridOnWindow w(2, 1);
  w.grid->SetColumnWidth(0, 20);
  w.grid->SetRowHeight(0, 20);
  w.grid->SetRowHeight(1, 20);
  w.grid->LoadRowColumSize(L"view", 1, 1);
  EXPECT_EQ(44, w.grid->GetColumnWidth(0, 1));
  EXPECT_EQ(0, w.grid->GetRowHeight(0, 1));
  EXPECT_EQ(33, w.grid->GetRowHeight(1, 1));
  // A missing key changes nothing.
  w.grid->LoadRowColumSize(L"other", 1, 1);
  EXPECT_EQ(44, w.grid->GetColumnWidth(0, 1));
  EXPECT_EQ(33, w.grid->GetRowHeight(1, 1));
}

// --- undo and redo -----------------------------------------------------------------------
struct UndoGrid : GridOnWindow {
  UndoGrid(int rows = 3, int cols = 3) : GridOnWindow(rows, cols) { grid->m_bEnableUndo = 1; }
  // Calls the handler for the end of a cell edit, which records an undo step. SetItemText called
  // directly records none, so tests use it to prepare cells.
  void Edit(int r, int c, LPCTSTR text) { grid->OnEndEditCell(r, c, text); }
  CString Text(int r, int c) { return grid->GetItemText(r, c); }
};

TEST(GridUndo, SequencesOfEditsUndosAndRedos) {
  struct Step {
    char op;  // e edit, u undo, r redo
    const wchar_t* text;
    const wchar_t* expect;
    int canUndo, canRedo;
  };
  // The second sequence shows that a new edit ends the redo chain. After 1, 2, 3 and two undos the
  // cell holds 1; editing it to x leaves nothing to redo, so the redo changes nothing, and two
  // more undos go back through 1 to the empty start.
  const std::vector<std::vector<Step>> cases = {
      {{'e', L"one", L"one", 1, 0}, {'e', L"two", L"two", 1, 0}, {'u', 0, L"one", 1, 1}, {'r', 0, L"two", 1, 0},
       {'u', 0, L"one", 1, 1}},
      {{'e', L"1", L"1", 1, 0}, {'e', L"2", L"2", 1, 0}, {'e', L"3", L"3", 1, 0}, {'u', 0, L"2", 1, 1},
       {'u', 0, L"1", 1, 1}, {'e', L"x", L"x", 1, 0}, {'r', 0, L"x", 1, 0}, {'u', 0, L"1", 1, 1}, {'u', 0, L"", 0, 1}},
  };
  for (size_t i = 0; i < cases.size(); i++) {
    UndoGrid g;
    for (size_t s = 0; s < cases[i].size(); s++) {
      const Step& st = cases[i][s];
      if (st.op == 'e') g.Edit(1, 1, st.text);
      else if (st.op == 'u') g.grid->Undo();
      else g.grid->Redo();
      EXPECT_STREQ(st.expect, (LPCTSTR)g.Text(1, 1)) << i << ":" << s;
      EXPECT_EQ(st.canUndo, g.grid->EnableUndo()) << i << ":" << s;
      EXPECT_EQ(st.canRedo, g.grid->EnableRedo()) << i << ":" << s;
    }
  }
}

TEST(GridUndo, APasteIsOneStepTakenBeforeIt) {
  UndoGrid g(2, 2);
  g.grid->SetItemText(0, 0, L"keep");
  ASSERT_TRUE(::OpenClipboard(NULL));
  ::EmptyClipboard();
  // Three lines, the last with one field, so the paste at (0, 0) makes the 2 x 2 grid 3 x 3. The
  // array's size includes the final null that CF_TEXT needs.
  const char text[] = "a\tb\tc\nd\te\tf\ng";
  // The clipboard takes moveable memory and owns the block once SetClipboardData succeeds, so the
  // test does not free it.
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  memcpy(::GlobalLock(h), text, sizeof text);
  ::GlobalUnlock(h);
  ::SetClipboardData(CF_TEXT, h);
  ::CloseClipboard();
  g.grid->SetSelectedRange(0, 0, 0, 0);
  g.grid->OnEditPaste();
  ASSERT_EQ(3, g.grid->GetRowCount());
  ASSERT_EQ(3, g.grid->GetColumnCount());
  EXPECT_EQ(1, g.grid->m_arUndo.GetSize());
  // The record was taken before the paste grew the grid, so undoing it restores the 2 x 2 size as
  // well as the text that "a" replaced.
  g.grid->Undo();
  EXPECT_EQ(2, g.grid->GetRowCount());
  EXPECT_EQ(2, g.grid->GetColumnCount());
  EXPECT_STREQ(L"keep", (LPCTSTR)g.Text(0, 0));
  g.grid->Redo();
  EXPECT_EQ(3, g.grid->GetRowCount());
  EXPECT_STREQ(L"f", (LPCTSTR)g.Text(1, 2));
}

// Merging and unmerging are a step each. Going back and forth over the second one three times
// shows that applying a record does not use up its merges.
TEST(GridUndo, AKeptRecordPutsItsMergesBackEveryTime) {
  UndoGrid g(4, 4);
  g.grid->MergeCells(0, 0, 1, 1);
  g.grid->UnMergeCells(0, 0, 1, 1);
  for (int k = 0; k < 3; k++) {
    g.grid->Undo();
    EXPECT_EQ(CCellRange(0, 0, 1, 1), g.grid->GetCell(0, 0)->GetMergeRange()) << k;
    g.grid->Redo();
    EXPECT_FALSE(g.grid->GetCell(0, 0)->IsMerged()) << k;
  }
  // The first undo takes back the unmerging, the second the merging itself.
  g.grid->Undo();
  g.grid->Undo();
  EXPECT_FALSE(g.grid->GetCell(0, 0)->IsMerged());
}

// With the switch off the edit still changes the cell but leaves no record, so the later undo
// stops at "a" and has nothing before it.
TEST(GridUndo, RecordingFollowsTheSwitch) {
  UndoGrid g;
  g.grid->m_bEnableUndo = 0;
  g.Edit(0, 0, L"a");
  EXPECT_EQ(0, g.grid->EnableUndo());
  g.grid->m_bEnableUndo = 1;
  g.Edit(0, 0, L"b");
  g.grid->Undo();
  EXPECT_STREQ(L"a", (LPCTSTR)g.Text(0, 0));
  EXPECT_EQ(0, g.grid->EnableUndo());
}

TEST(GridUndo, ARowInsertionIsUndoneInAndOutOfHeadingMode) {
  for (int title : {1, 0}) {
    UndoGrid g(0, 0);
    g.grid->m_bTableTitle = title;
    CTableParam t = Table(3, 2);
    {
      // Keeps the fill out of the history, so that the row insertion is the step Undo takes back.
      GridNoDoing quiet(g.grid.get());
      g.grid->UpdateViewFromData(t);
    }
    const int rows = g.grid->GetRowCount();
    g.grid->InsertRow(L"new", 2);
    ASSERT_EQ(rows + 1, g.grid->GetRowCount());
    g.grid->Undo();
    EXPECT_EQ(rows, g.grid->GetRowCount()) << title;
    // title doubles as the column index: in heading mode column 0 holds row numbers and the
    // model's first column is grid column 1. The last row holds a3 again once the inserted row is
    // gone.
    EXPECT_STREQ(L"a3", (LPCTSTR)g.Text(rows - 1, title)) << title;
    g.grid->Redo();
    EXPECT_EQ(rows + 1, g.grid->GetRowCount()) << title;
  }
}

// The table model holds texts and kinds, not the cells' classes: undo and
// redo of a row insertion put combo and check cells back in their rows,
// with their own state.
TEST(GridUndo, ARowInsertionUndoneKeepsComboAndCheckCellsInTheirRows) {
  UndoGrid g(5, 3);
  // As used here, type 1 is a combo cell, 3 a check cell and 0 a plain one.
  g.grid->SetCellType(2, 1, 1);
  g.grid->SetItemText(2, 1, L"choice");
  auto* combo = dynamic_cast<CGridCellCombo*>(g.grid->GetCell(2, 1));
  ASSERT_TRUE(combo != nullptr);
  combo->SetStyle(0x1234);
  g.grid->SetCellType(3, 1, 3);
  auto* check = dynamic_cast<CGridCellCheck*>(g.grid->GetCell(3, 1));
  ASSERT_TRUE(check != nullptr);
  check->SetCheck(1);
  g.grid->SetItemText(3, 1, L"ticked");
  auto at = [&](int r) { return g.grid->GetCellType(r, 1); };

  // Inserting at row 2 moves the combo from 2 to 3 and the check from 3 to 4. The rounds below
  // look cells up by position again instead of using the pointers taken above.
  g.grid->InsertRow(L"new", 2);
  ASSERT_EQ(6, g.grid->GetRowCount());
  ASSERT_EQ(1, at(3));
  ASSERT_EQ(3, at(4));
  // The second round starts from what a redo produced, so state lost on the way through undo and
  // redo would show up here.
  for (int round = 0; round < 2; round++) {
    g.grid->Undo();
    ASSERT_EQ(5, g.grid->GetRowCount());
    EXPECT_EQ(1, at(2)) << round;
    EXPECT_EQ(3, at(3)) << round;
    EXPECT_EQ(0, at(4)) << round;
    EXPECT_EQ(L"choice", g.Text(2, 1));
    EXPECT_EQ(L"ticked", g.Text(3, 1));
    // The type checks above already report a wrong class; the test on the pointer keeps such a
    // failure from becoming a null dereference.
    if (auto* c = dynamic_cast<CGridCellCombo*>(g.grid->GetCell(2, 1))) EXPECT_EQ(0x1234u, c->GetStyle());
    if (auto* c = dynamic_cast<CGridCellCheck*>(g.grid->GetCell(3, 1))) EXPECT_EQ(1, c->GetCheck());
    g.grid->Redo();
    ASSERT_EQ(6, g.grid->GetRowCount());
    EXPECT_EQ(0, at(2)) << round;
    EXPECT_EQ(1, at(3)) << round;
    EXPECT_EQ(3, at(4)) << round;
    EXPECT_EQ(L"choice", g.Text(3, 1));
  }
}

// Only an edit that changes the text is a step: the same text, a text the
// cell refuses, and an edit left with Escape add none.
TEST(GridUndo, AnEditThatChangesNothingIsNoStep) {
  UndoGrid g;
  g.grid->SetItemText(1, 1, L"same");
  struct Case {
    const char* what;
    std::function<void()> edit;
    INT_PTR steps;
  } cases[] = {
      {"same text", [&] { g.Edit(1, 1, L"same"); }, 0},
      {"same text, checked", [&] { g.grid->ValidateAndModifyCellContents(1, 1, L"same"); }, 0},
      {"escape",
       [&] {
         g.grid->SetFocusCell(1, 1);
         g.grid->OnEditCell(1, 1, CPoint(-1, -1), VK_LBUTTON);
         ZkTypeText(L"typed");
         ZkPressKey(VK_ESCAPE);
         // Lets the queued key messages run, so that the edit is over before the history is
         // counted.
         ZkPumpMessages();
       },
       0},
      {"new text", [&] { g.Edit(1, 1, L"other"); }, 1},
  };
  for (const Case& c : cases) {
    const INT_PTR before = g.grid->m_arUndo.GetSize();
    c.edit();
    EXPECT_EQ(before + c.steps, g.grid->m_arUndo.GetSize()) << c.what;
  }
  EXPECT_EQ(L"other", g.Text(1, 1));
  g.grid->Undo();
  EXPECT_EQ(L"same", g.Text(1, 1));  // one undo goes back past the walk through the cell
  ZkResetInput();
}

// Whole-grid steps copy the whole table: the history keeps the latest
// hundred and drops the oldest.
TEST(GridUndo, TheHistoryKeepsTheLatestHundredSteps) {
  // Each record holds the state before its edit. Of 130 edits the records for 31 to 130 remain,
  // and the oldest of them holds "30", so undoing everything ends there and not at the empty cell.
  // One redo then gives "31".
  UndoGrid g;
  for (int i = 1; i <= 130; i++) g.Edit(0, 0, CString(std::to_wstring(i).c_str()));
  EXPECT_EQ(100, g.grid->m_arUndo.GetSize());
  int undone = 0;
  while (g.grid->EnableUndo()) {
    g.grid->Undo();
    undone++;
  }
  EXPECT_EQ(100, undone);
  EXPECT_EQ(L"30", g.Text(0, 0));
  g.grid->Redo();
  EXPECT_EQ(L"31", g.Text(0, 0));
}

TEST(GridUndo, NestedNoDoingKeepsTheActionOneStep) {
  UndoGrid g;
  {
    // Opens one record for the whole grid and closes it at the end of the block. The inner
    // GridNoDoing must put back the state it found when it ends; clearing it would leave the outer
    // action without its bracket.
    GridDoing action(g.grid.get());
    g.grid->SetItemText(0, 0, L"a");
    { GridNoDoing quiet(g.grid.get()); }
    g.grid->SetColumnWidth(1, 40);  // would open a second step if the bracket were lost
    g.grid->SetItemText(0, 1, L"b");
  }
  EXPECT_EQ(1, g.grid->m_arUndo.GetSize());
  g.grid->Undo();
  EXPECT_TRUE(g.Text(0, 0).IsEmpty());
  EXPECT_TRUE(g.Text(0, 1).IsEmpty());
  EXPECT_EQ(0, g.grid->m_bDoing);
}

TEST(GridUndo, RedoWaitsForAnOpenRecordAndOutsideRectanglesAreRefused) {
  UndoGrid g;
  g.Edit(0, 0, L"a");
  g.grid->Undo();
  {
    // While the bracket is open m_bDoing is 1 and Redo does nothing. The redo record must survive
    // the refused call, since the same redo works after the block.
    GridNoDoing quiet(g.grid.get());
    g.grid->Redo();
    EXPECT_TRUE(g.Text(0, 0).IsEmpty());
    EXPECT_EQ(1, g.grid->m_bDoing);
  }
  g.grid->Redo();
  EXPECT_STREQ(L"a", (LPCTSTR)g.Text(0, 0));
  // On a 3 x 3 grid this rectangle starts inside but ends outside, and it is refused whole, not
  // cut to fit. A refused start must leave m_bDoing at 0, or a bracket nobody closes would stay
  // open.
  EXPECT_EQ(0, g.grid->StartDoing(CCellRange(2, 2, 5, 5)));
  EXPECT_EQ(0, g.grid->StartDoing(-1, 0));
  EXPECT_EQ(0, g.grid->m_bDoing);
}

TEST(GridUndo, AReadOnlyCellIsLeftAlone) {
  UndoGrid g;
  {
    // The record covers row 0, columns 0 to 1, so both texts belong to one step.
    GridDoing action(g.grid.get(), 0, 0, 0, 1);
    g.grid->SetItemText(0, 0, L"a");
    g.grid->SetItemText(0, 1, L"b");
  }
  // Set after the step, so the record includes this cell. Undo then restores its neighbour and
  // skips this one, leaving the step partly undone.
  g.grid->SetItemState(0, 1, GVIS_READONLY);
  g.grid->Undo();
  EXPECT_TRUE(g.Text(0, 0).IsEmpty());
  EXPECT_STREQ(L"b", (LPCTSTR)g.Text(0, 1));
}

}  // namespace
