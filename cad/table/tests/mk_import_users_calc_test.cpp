// The editor's Excel import from the user's own Calc: the workbook open in
// the LibreOffice started from the desktop's menu entry, a range selected
// there with real mouse drags; the panel's "导入选择区" puts exactly that
// range into the editor's grid, with its link.
#include "mk_support.h"

#include <wndzk.h>

#include <fstream>

#include "DlgExcelImport.h"
#include "MKCommands.h"
#include "excel_test_support.h"
#include "run_command.h"
#include "users_calc.h"

namespace mk_import_users_calc_test {

// Sheet "Data", A1:F8: every cell its own label ("C5"), but for D3 长度 and
// D4 the number 4.5. Fills on the cells the user drags between.
const char* const kMakeBook = R"(
import sys, openpyxl
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
for r in range(1, 9):
    for c in 'ABCDEF':
        ws[c + str(r)] = c + str(r)
ws['D3'] = '长度'
ws['D4'] = 4.5
for ref, rgb in [('C3', 'FF0000'), ('E5', '0000FF'), ('B6', '00FF00'), ('D7', 'FF00FF'), ('F2', '00FFFF')]:
    ws[ref].fill = PatternFill(fill_type='solid', start_color='FF' + rgb, end_color='FF' + rgb)
wb.save(sys.argv[1])
)";

// The fills, in the order the cells are found.
enum Fill { C3, E5, B6, D7, F2 };
const std::vector<uint32_t> kFills = {0xFF0000, 0x0000FF, 0x00FF00, 0xFF00FF, 0x00FFFF};

// What a cell of the sheet shows.
std::wstring Shown(int row, int col) {
  if (row == 3 && col == 4) return L"长度";
  if (row == 4 && col == 4) return L"4.5";
  return std::wstring(1, wchar_t(L'A' + col - 1)) + std::to_wstring(row);
}

// One Calc for the suite: started once, its workbook kept open between the
// cases.
class ImportFromTheUsersCalc : public mk::Drawing {
 public:
  static void SetUpTestSuite() {
    if (!zktest::UsersCalc::Missing().empty()) return;
    folder_ = new ZkTestFolder("zk-mk-calc.");
    book_ = *folder_ / "table.xlsx";
    std::ofstream(*folder_ / "make.py") << kMakeBook;
    int status = -1;
    const std::string made =
        ZkRunCommand("/usr/bin/python3 -W ignore '" + *folder_ / "make.py" + "' '" + book_ + "' 2>&1", &status);
    if (status != 0) {
      why_ = "openpyxl could not write the workbook: " + made;
      return;
    }
    calc_ = new zktest::UsersCalc;
    if (!calc_->Start(book_, kFills, &why_)) return;
    started_ = true;
  }
  static void TearDownTestSuite() {
    delete calc_;
    calc_ = nullptr;
    delete folder_;
    folder_ = nullptr;
    started_ = false;
  }

 protected:
  void SetUp() override {
    const std::string missing = zktest::UsersCalc::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(started_) << why_;
    mk::Drawing::SetUp();
  }
  void TearDown() override {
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
  // The grid holds exactly the cells of rows r1..r2 and columns c1..c2, and
  // the link names that range of the user's workbook.
  void ExpectRange(int r1, int c1, int r2, int c2) {
    CTableParam grid;
    CLinkExcelInfo link;
    ImportSelection(grid, link);
    const std::string shot = calc_->Shot("imported");
    ASSERT_EQ(r2 - r1 + 1, grid.nRow) << shot;
    ASSERT_EQ(c2 - c1 + 1, grid.nCol) << shot;
    for (int r = r1; r <= r2; r++)
      for (int c = c1; c <= c2; c++)
        EXPECT_EQ(CString(Shown(r, c).c_str()), grid[r - r1][c - c1].sText) << "row " << r << " column " << c;
    EXPECT_EQ(0, CString(book_.c_str()).CompareNoCase(link.sFilePath)) << CStringA(link.sFilePath).GetString();
    EXPECT_EQ(1, link.nSheet);
    EXPECT_EQ(r1, link.nStartRow);
    EXPECT_EQ(c1, link.nStartCol);
    EXPECT_EQ(r2, link.nEndRow);
    EXPECT_EQ(c2, link.nEndCol);
  }

  static ZkTestFolder* folder_;
  static std::string book_, why_;
  static zktest::UsersCalc* calc_;
  static bool started_;
};
ZkTestFolder* ImportFromTheUsersCalc::folder_ = nullptr;
std::string ImportFromTheUsersCalc::book_, ImportFromTheUsersCalc::why_;
zktest::UsersCalc* ImportFromTheUsersCalc::calc_ = nullptr;
bool ImportFromTheUsersCalc::started_ = false;

TEST_F(ImportFromTheUsersCalc, TheRangeDraggedByMouseBecomesTheEditorsGrid) {
  ExcelSizes sizes(0, 2.0);
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  ExpectRange(3, 3, 5, 5);
}

TEST_F(ImportFromTheUsersCalc, ASecondDragReplacesTheFirstSelection) {
  ExcelSizes sizes(0, 2.0);
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  calc_->Drag(calc_->Cell(D7), calc_->Cell(B6));  // dragged up and to the left
  ExpectRange(6, 2, 7, 4);
}

TEST_F(ImportFromTheUsersCalc, ASingleClickedCellIsAOneCellGrid) {
  ExcelSizes sizes(0, 2.0);
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  calc_->Drag(calc_->Cell(F2), calc_->Cell(F2));
  ExpectRange(2, 6, 2, 6);
}

}  // namespace mk_import_users_calc_test
