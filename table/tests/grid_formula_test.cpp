// Formula cells: templates, references, error texts, loops and the order in
// which a change reaches the cells that read it.
#include <gtest/gtest.h>

#include "GridCtrl.h"
#include "grid_test_util.h"

namespace {

// A 1-based grid (heading row and column) so that A1 is (1, 1).
struct Sheet {
  CGridCtrl grid;
  explicit Sheet(int rows = 12, int cols = 6) : grid(rows, cols, 1, 1) {}
  void Formula(const wchar_t* name, const wchar_t* text) {
    CCellID id = CGridCtrl::GetCellID(name);
    grid.GetCell(id)->SetType(GVK_FORMULA);
    grid.SetItemText(id.row, id.col, text);
  }
  void Text(const wchar_t* name, const wchar_t* text) {
    CCellID id = CGridCtrl::GetCellID(name);
    grid.SetItemText(id.row, id.col, text);
    grid.GetCell(id)->FlashFormula(0);  // as the end of an edit does
  }
  CString Shown(const wchar_t* name) {
    CCellID id = CGridCtrl::GetCellID(name);
    return grid.GetCell(id)->GetText();
  }
  CellIDArray Referring(const wchar_t* name) { return grid.GetCell(CGridCtrl::GetCellID(name))->GetFormula().arRefCell; }
};

bool Holds(const CellIDArray& ids, const wchar_t* name) { return ids.HasID(CGridCtrl::GetCellID(name)) != 0; }

TEST(GridFormula, TemplatesAndErrorTexts) {
  struct Case {
    const wchar_t* a1;
    const wchar_t* a2;
    const wchar_t* formula;
    const wchar_t* shown;
  } cases[] = {
      {L"2", L"", L"=A1+A2", L"2"},
      {L"2", L"3.5", L"=A1+A2=", L"5.5"},
      {L"4", L"", L"Total = A1 = mm", L"Total4mm"},
      {L"", L"", L"x==1", L"x=1"},
      {L"", L"", L"A=", L"A#!空值"},
      {L"1", L"abc", L"=A2*2", L"!A2#非法值"},
      {L"1", L"2", L"=A1/3", L"0.333333"},
      {L"1", L"2", L"=(A1", L"括号不匹配"},
      {L"1", L"2", L"=A1/0", L"!#执行错误"},
      {L"1", L"2", L"=Z9+1", L""},  // a name no cell holds stays free: nothing to show
      {L"1", L"2", L"plain text", L"plaintext"},
      {L"1", L"2", L"=SUM(A1:A2)*2", L"6"},
  };
  for (auto& tc : cases) {
    Sheet s;
    s.Text(L"A1", tc.a1);
    s.Text(L"A2", tc.a2);
    s.Formula(L"A3", tc.formula);
    EXPECT_STREQ(tc.shown, (LPCTSTR)s.Shown(L"A3")) << (LPCTSTR)CString(tc.formula);
    EXPECT_STREQ(tc.formula, (LPCTSTR)s.grid.GetItemText(3, 1)) << "the formula text stays";
  }
}

TEST(GridFormula, ChangesReachReadersAndListsFollow) {
  Sheet s;
  s.Text(L"A1", L"2");
  s.Formula(L"A3", L"=A1+A2");
  EXPECT_STREQ(L"2", (LPCTSTR)s.Shown(L"A3"));
  s.Text(L"A2", L"3.5");
  EXPECT_STREQ(L"5.5", (LPCTSTR)s.Shown(L"A3"));

  s.Formula(L"A4", L"=SUM(A1:A3)");
  EXPECT_STREQ(L"11", (LPCTSTR)s.Shown(L"A4"));
  for (auto name : {L"A1", L"A2", L"A3"}) EXPECT_TRUE(Holds(s.Referring(name), L"A4")) << (LPCTSTR)CString(name);
  CellIDArray read = s.grid.GetItemFormula(4, 1).arRefByCell;
  EXPECT_EQ(3, read.GetSize());

  // A changed template forgets the cells it no longer reads.
  s.Formula(L"A4", L"=A1*10");
  EXPECT_STREQ(L"20", (LPCTSTR)s.Shown(L"A4"));
  EXPECT_FALSE(Holds(s.Referring(L"A2"), L"A4"));
  EXPECT_TRUE(Holds(s.Referring(L"A1"), L"A4"));

  // A formula cell with an empty template keeps its text and passes changes on.
  s.Formula(L"B1", L"=A1+1");
  CellParam empty = s.grid.GetItemFormula(1, 1);
  empty.sFormula = L"";
  s.grid.GetCell(1, 1)->SetType(GVK_FORMULA);
  s.grid.GetCell(1, 1)->SetText(L"7");
  s.grid.SetItemFormula(1, 1, empty);
  EXPECT_STREQ(L"7", (LPCTSTR)s.Shown(L"A1"));
  EXPECT_STREQ(L"8", (LPCTSTR)s.Shown(L"B1"));
}

TEST(GridFormula, Loops) {
  {
    Sheet s;
    s.Formula(L"A1", L"=B1");
    s.Formula(L"B1", L"=A1");
    EXPECT_STREQ(L"!#死循环", (LPCTSTR)s.Shown(L"B1"));
  }
  {
    // A cell reading itself would drift on every evaluation.
    Sheet s;
    s.Formula(L"A1", L"=A1+1");
    EXPECT_STREQ(L"!#死循环", (LPCTSTR)s.Shown(L"A1"));
    EXPECT_EQ(0, s.grid.GetCell(1, 1)->FlashFormula(0));
    EXPECT_STREQ(L"!#死循环", (LPCTSTR)s.Shown(L"A1"));
  }
}

// A plain chain of 250 formula cells is no loop (the old visit cap of 200 said it was).
TEST(GridFormula, LongChainEvaluates) {
  CGridCtrl grid(252, 2, 1, 1);
  grid.SetItemText(1, 1, L"1");
  for (int row = 2; row <= 251; row++) {
    grid.GetCell(row, 1)->SetType(GVK_FORMULA);
    CString f;
    f.Format(L"=A%d+1", row - 1);
    grid.SetItemText(row, 1, f);
  }
  EXPECT_STREQ(L"251", (LPCTSTR)CString(grid.GetCell(251, 1)->GetText()));
  grid.SetItemText(1, 1, L"10");
  long before = CGridCellBase::GetEvaluationCount();
  EXPECT_EQ(1, grid.GetCell(1, 1)->FlashFormula(0));
  EXPECT_EQ(250, CGridCellBase::GetEvaluationCount() - before);
  EXPECT_STREQ(L"260", (LPCTSTR)CString(grid.GetCell(251, 1)->GetText()));
  CellIDArray visited;
  int count = 0;
  EXPECT_EQ(0, grid.GetCell(1, 1)->FindFormulaLoopCell(CCellID(1, 1), visited, count));
  EXPECT_EQ(251, count);
}

// Shared readers are evaluated once, after every cell they read.
TEST(GridFormula, DiamondEvaluatesEachCellOnce) {
  const int n = 12;
  CGridCtrl grid(n + 1, n + 1, 1, 1);
  for (int c = 1; c <= n; c++) grid.SetItemText(1, c, L"1");
  for (int r = 2; r <= n; r++)
    for (int c = 1; c <= n; c++) {
      grid.GetCell(r, c)->SetType(GVK_FORMULA);
      CString f;
      CString up = CGridCtrl::GetCellNo(CCellID(r - 1, c));
      CString upRight = CGridCtrl::GetCellNo(CCellID(r - 1, c == n ? c : c + 1));
      f.Format(L"=%s+%s", (LPCTSTR)up, (LPCTSTR)upRight);
      grid.SetItemText(r, c, f);
    }
  long before = CGridCellBase::GetEvaluationCount();
  grid.SetItemText(1, 1, L"2");
  grid.GetCell(1, 1)->FlashFormula(0);
  // Only the readers of A1, directly or not, each once.
  EXPECT_EQ(n - 1, CGridCellBase::GetEvaluationCount() - before);
  EXPECT_STREQ(L"2049", (LPCTSTR)CString(grid.GetCell(n, 1)->GetText()));  // 2^11 + 1
}

TEST(GridFormula, ListsFollowInsertedAndDeletedRows) {
  Sheet s;
  s.Text(L"A1", L"2");
  s.Formula(L"A3", L"=A1*3");
  ASSERT_TRUE(Holds(s.Referring(L"A1"), L"A3"));
  s.grid.InsertRow(L"", 2);  // A3 moves to A4
  EXPECT_STREQ(L"=A1*3", (LPCTSTR)s.grid.GetItemText(4, 1));
  EXPECT_TRUE(Holds(s.Referring(L"A1"), L"A4"));
  EXPECT_FALSE(Holds(s.Referring(L"A1"), L"A3"));
  s.Text(L"A1", L"5");
  EXPECT_STREQ(L"15", (LPCTSTR)s.Shown(L"A4"));
  s.grid.DeleteRow(2);  // back to A3
  EXPECT_TRUE(Holds(s.Referring(L"A1"), L"A3"));
  EXPECT_EQ(1, s.grid.GetItemFormula(3, 1).arRefByCell.GetSize());
}

}  // namespace
