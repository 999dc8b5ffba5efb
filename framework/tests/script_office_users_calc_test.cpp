// A script's Excel functions on the workbook the user has open in the Calc
// started from the desktop's menu entry: the range the user dragged with the
// mouse, as the suite reads the selection, handed to a script run through
// the interpreter, whose QN_excelGet reads exactly those cells as Calc shows
// them, a value typed and not saved included; the user's workbook stays
// open as it was.
#include <gtest/gtest.h>

#include <afxole.h>
#include <excel.h>
#include <zkwin.h>

#include <string>
#include <vector>

#include "LinkExcelInfo.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "TableParam.h"
#include "officelive.h"
#include "script_frame_test_util.h"
#include "users_calc.h"

namespace script_office_users_calc_test {
namespace {

// The cells the user drags between, filled so that they are found; in the
// order of the fills given.
enum Fill { C3, E5, F2 };

// One Calc for the suite, its workbook of labels open between the cases.
class ExcelFromTheUsersCalc : public frametest::PreludeTree {
 public:
  static void SetUpTestSuite() {
    zktest::UsersCalcSuite::SetUp({{"C3", 0xFF0000}, {"E5", 0x0000FF}, {"F2", 0x00FFFF}});
  }
  static void TearDownTestSuite() { zktest::UsersCalcSuite::TearDown(); }

 protected:
  void SetUp() override {
    zktest::UsersCalcSuite::ForTest(&calc_);
    if (!calc_) return;
    book_ = zktest::UsersCalcSuite::Book();
    PreludeTree::SetUp();
    AfxOleInit();
    // on the first sheet, away from the ranges dragged: a press inside the
    // selection would move its cells
    calc_->Keys("ctrl+Prior");
    calc_->Click(calc_->Cell(F2));
  }
  void TearDown() override {
    if (calc_) PreludeTree::TearDown();  // not when skipped or failed before it was made
  }
  // Runs a script that reads rows r1..r2 and columns c1..c2 of the active
  // sheet of the user's workbook with QN_excelGet, cell by cell; what it
  // read, each cell's text followed by "|".
  std::wstring ReadByScript(int r1, int c1, int r2, int c2) {
    JScript script = WithCode({
        L"CString got;",
        L"char args[2048];",
        L"for (int r = (int)r1; r <= (int)r2; r++)",
        L"  for (int c = (int)c1; c <= (int)c2; c++) {",
        L"    sprintf(args, \"%s=|=0=|=%d=|=%d=|=0\", book.GetBuffer(), r, c);",
        L"    JCallFunction(\"excelGet\", args, \"s\");",
        L"    got += g_sJResult0;",
        L"    got += \"|\";",
        L"  }",
        L"cells = got;",
    });
    script.m_aVariable.Add(Text(L"book", CString(book_.c_str())));
    script.m_aVariable.Add(Number(L"r1", r1));
    script.m_aVariable.Add(Number(L"c1", c1));
    script.m_aVariable.Add(Number(L"r2", r2));
    script.m_aVariable.Add(Number(L"c2", c2));
    script.m_aVariable.Add(Text(L"cells", L"", 2));
    {
      CRunJScriptOut out;
      EXPECT_EQ(1, CRunJScript::ExecuteScript(script, out)) << ZkToUtf8(out.m_sError.GetString());
      // attached to the user's office, not one of its own
      EXPECT_EQ(0, out.m_bExcelStarted);
    }
    return std::wstring(script.m_aVariable[5].m_sValue.GetString());
  }
  // The user's selection as the suite reads it from the running office.
  zklive::Area Selected() {
    _Application app;
    CLinkExcelInfo link;
    EXPECT_EQ(1, CTableParam::OpenExcelApp(app, nullptr));
    EXPECT_EQ(1, CTableParam::GetExcelSelect(app, link, 0));
    EXPECT_EQ(0, CString(book_.c_str()).CompareNoCase(link.sFilePath)) << ZkToUtf8(link.sFilePath.GetString());
    return zklive::Area{link.nStartRow, link.nStartCol, link.nEndRow, link.nEndCol};
  }
  // The script's reading of the selected cells, once Calc has the range
  // of that sheet selected.
  std::wstring ReadSelectionByScript(long sheet, const zklive::Area& dragged) {
    EXPECT_TRUE(calc_->WaitForSelection(sheet, dragged)) << calc_->Shot("selected");
    const zklive::Area a = Selected();
    return ReadByScript(a.firstRow, a.firstCol, a.lastRow, a.lastCol);
  }
  // What the script should read of rows r1..r2 and columns c1..c2 of the
  // sheet; "typed" in the cell the user typed into.
  static std::wstring Expected(int r1, int c1, int r2, int c2, int sheet = 1, int typedRow = 0, int typedCol = 0) {
    std::wstring s;
    for (int r = r1; r <= r2; r++)
      for (int c = c1; c <= c2; c++)
        s += (r == typedRow && c == typedCol ? L"typed" : zktest::Label(r, c, sheet)) + L"|";
    return s;
  }
  // The user's workbook as open in Calc.
  zklive::Doc UsersBook() {
    for (const zklive::Doc& d : zklive::Documents())
      if (d.Path() == std::wstring(book_.begin(), book_.end())) return d;
    return zklive::Doc();
  }

  zktest::UsersCalc* calc_ = nullptr;
  std::string book_;
};

TEST_F(ExcelFromTheUsersCalc, TheScriptReadsTheDraggedRangeAsCalcShowsIt) {
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  EXPECT_EQ(Expected(3, 3, 5, 5), ReadSelectionByScript(1, {3, 3, 5, 5})) << calc_->Shot("read");
  // a second selection, a single cell clicked: that one is read
  calc_->Click(calc_->Cell(F2));
  EXPECT_EQ(Expected(2, 6, 2, 6), ReadSelectionByScript(1, {2, 6, 2, 6})) << calc_->Shot("second");
}

TEST_F(ExcelFromTheUsersCalc, SheetZeroIsTheSheetTheUserTurnedTo) {
  calc_->Keys("ctrl+Next");
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  EXPECT_EQ(Expected(3, 3, 5, 5, 2), ReadSelectionByScript(2, {3, 3, 5, 5})) << calc_->Shot("more");
}

TEST_F(ExcelFromTheUsersCalc, AValueTypedAndNotSavedIsReadAndTheWorkbookStaysOpen) {
  // E5 changed by the user, as the user types it
  calc_->TypeInto(calc_->Cell(E5), "typed");
  calc_->Drag(calc_->Cell(C3), calc_->Cell(E5));
  EXPECT_EQ(Expected(3, 3, 5, 5, 1, 5, 5), ReadSelectionByScript(1, {3, 3, 5, 5})) << calc_->Shot("typed");
  // the run neither closed the user's workbook nor lost the change
  const zklive::Doc book = UsersBook();
  ASSERT_TRUE(book) << calc_->Shot("after");
  EXPECT_EQ(L"typed", book.ShownText(1, 5, 5));
  EXPECT_TRUE(calc_->Shows("labels.xlsx"));
}

}  // namespace
}  // namespace script_office_users_calc_test
