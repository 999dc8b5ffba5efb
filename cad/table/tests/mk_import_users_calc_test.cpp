// The editor's Excel import from the user's own Calc: the workbook open in
// the LibreOffice started from the desktop's menu entry, a range selected
// there with real mouse drags; the panel's "导入选择区" puts exactly that
// range into the editor's grid, with its link.
#include "mk_support.h"

#include <wndzk.h>

#include "DlgExcelImport.h"
#include "MKCommands.h"
#include "excel_test_support.h"
#include "users_calc.h"

namespace mk_import_users_calc_test {

// The cells the user drags between, filled so that they are found; in the
// order of kFills.
enum Fill { C3, E5, B6, D7, F2 };
const std::vector<zktest::FilledCell> kFills = {
    {"C3", 0xFF0000}, {"E5", 0x0000FF}, {"B6", 0x00FF00}, {"D7", 0xFF00FF}, {"F2", 0x00FFFF}};

// One Calc for the suite: started once, its workbook of labels kept open
// between the cases.
class ImportFromTheUsersCalc : public mk::Drawing {
 public:
  static void SetUpTestSuite() { zktest::UsersCalcSuite::SetUp(kFills); }
  static void TearDownTestSuite() { zktest::UsersCalcSuite::TearDown(); }

 protected:
  void SetUp() override {
    zktest::UsersCalcSuite::ForTest(&calc_);
    if (!calc_) return;
    mk::Drawing::SetUp();
    // on the first sheet, away from the ranges dragged: a press inside the
    // selection would move its cells
    calc_->Keys("ctrl+Prior");
    calc_->Click(calc_->Cell(F2));
  }
  void TearDown() override {
    if (!calc_) return;  // skipped or failed before the drawing was made
    if (MKGlobeInfo()->Editors()) MKGlobeInfo()->Editors()->Close();
    mk::Drawing::TearDown();
  }
  // The editor's import with the panel's select button pressed; the table
  // in the editor's grid afterwards and the editor's link.
  void ImportSelection(CTableParam& grid, CLinkExcelInfo& link) {
    MKOpenCommand();
    int panels = 0;
    const ZkAnswerer before = ZkSetAnswerer([&](const ZkPrompt& p) {
      ZkAnswer a;
      a.id = p.defaultId ? p.defaultId : IDOK;
      if (p.kind == ZkPromptKind::Dialog && CWnd::FromHandle(p.owner)->GetDlgItem(CDlgExcelImport::IDC_IMPORT_SELECT)) {
        panels++;
        a.id = CDlgExcelImport::IDC_IMPORT_SELECT;
      } else {
        ADD_FAILURE() << "asked: " << CStringA(p.text.c_str()).GetString();
      }
      return a;
    });
    MKExcelImportCommand();
    ZkSetAnswerer(before);
    EXPECT_EQ(1, panels);
    ASSERT_EQ(1, MKGlobeInfo()->Editors()->EditorTable(grid));
    ASSERT_EQ(1, MKGlobeInfo()->Editors()->EditorLink(link));
  }
  // The grid holds exactly the cells of rows r1..r2 and columns c1..c2 of
  // the sheet, and the link names that range of the user's workbook.
  void ExpectRange(int r1, int c1, int r2, int c2, int sheet = 1) {
    ASSERT_TRUE(calc_->WaitForSelection(sheet, zklive::Area{r1, c1, r2, c2})) << calc_->Shot("selected");
    CTableParam grid;
    CLinkExcelInfo link;
    ImportSelection(grid, link);
    ASSERT_EQ(r2 - r1 + 1, grid.nRow) << calc_->Shot("imported");
    ASSERT_EQ(c2 - c1 + 1, grid.nCol) << calc_->Shot("imported");
    for (int r = r1; r <= r2; r++)
      for (int c = c1; c <= c2; c++)
        EXPECT_EQ(CString(zktest::Label(r, c, sheet).c_str()), grid[r - r1][c - c1].sText)
            << "row " << r << " column " << c;
    const std::string book = zktest::UsersCalcSuite::Book();
    EXPECT_EQ(0, CString(book.c_str()).CompareNoCase(link.sFilePath)) << CStringA(link.sFilePath).GetString();
    EXPECT_EQ(sheet, link.nSheet);
    EXPECT_EQ(r1, link.nStartRow);
    EXPECT_EQ(c1, link.nStartCol);
    EXPECT_EQ(r2, link.nEndRow);
    EXPECT_EQ(c2, link.nEndCol);
  }

  zktest::UsersCalc* calc_ = nullptr;
  ExcelSizes sizes_{0, 2.0};
};

TEST_F(ImportFromTheUsersCalc, TheRangeDraggedByMouseBecomesTheEditorsGrid) {
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  ExpectRange(3, 3, 5, 5);
}

TEST_F(ImportFromTheUsersCalc, ASecondDragReplacesTheFirstSelection) {
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  calc_->Drag(calc_->Cell(D7), calc_->Cell(B6));  // dragged up and to the left
  ExpectRange(6, 2, 7, 4);
}

TEST_F(ImportFromTheUsersCalc, ASingleClickedCellIsAOneCellGrid) {
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  calc_->Click(calc_->Cell(F2));
  ExpectRange(2, 6, 2, 6);
}

TEST_F(ImportFromTheUsersCalc, TheSelectionOnTheSheetTheUserTurnedToIsImported) {
  calc_->Keys("ctrl+Next");
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  ExpectRange(3, 3, 5, 5, 2);
}

}  // namespace mk_import_users_calc_test
