// The module's Excel writer and reader: workbooks written and checked by
// openpyxl, workbooks staged and read back with the worksheet choice, the
// size limit and sizes of rows without height; and the two small dialogs.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <afxole.h>
#include <excel.h>
#include <shellapi.h>
#include <wndzk.h>
#include <zkwin.h>

#include <JStyle.h>

#include <fstream>
#include <string>

#include "MKDialogs.h"
#include "PickCADTable.h"
#include "run_command.h"
#include "test_support.h"
#include "xlbook.h"

namespace mk_excel_test {

using namespace zkxl;

// The Excel settings for one test, the previous ones back afterwards.
struct ExcelSizes {
  CExcelSetup before = JOfficeSet::GetExcelSetup();
  explicit ExcelSizes(int fixed, double scale, int rowHeight = 10, double textHeight = 3.0) {
    CExcelSetup s;
    s.nFixedSize = fixed;
    s.dScale = scale;
    s.nRowHeight = rowHeight;
    s.dTextHeight = textHeight;
    JOfficeSet::SetExcelSetup(s);
  }
  ~ExcelSizes() { JOfficeSet::SetExcelSetup(before); }
};

// The workbooks handed to the user while alive; temporary files in dir.
struct HandOver {
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder before;
  std::string oldTmp;
  bool hadTmp;
  explicit HandOver(const TempDir& dir) {
    const char* t = getenv("TMPDIR");
    hadTmp = t != nullptr;
    if (t) oldTmp = t;
    setenv("TMPDIR", dir.path.c_str(), 1);
    before = ZkSetShellCallRecorder([this](const ZkShellCallW& c) { calls.push_back(c); });
  }
  ~HandOver() {
    ZkSetShellCallRecorder(before);
    if (hadTmp) setenv("TMPDIR", oldTmp.c_str(), 1);
    else unsetenv("TMPDIR");
  }
};

// Answers dialogs from a list while alive: template id and the button to press.
struct Answers {
  ZkAnswerer before;
  std::vector<std::wstring> asked;
  explicit Answers(std::function<int(CWnd*, int)> answer) {
    before = ZkSetAnswerer([this, answer](const ZkPrompt& p) {
      ZkAnswer a;
      if (p.kind != ZkPromptKind::Dialog) {
        asked.push_back(p.text);
        a.id = p.defaultId ? p.defaultId : IDOK;
        return a;
      }
      a.id = answer(CWnd::FromHandle(p.owner), _wtoi(p.fields.at(L"template").c_str()));
      return a;
    });
  }
  ~Answers() { ZkSetAnswerer(before); }
};

CTableParam Merged2x2() {
  CTableParam t;
  t.nRow = t.nCol = 2;
  t.arRowHeight.Add(10);
  t.arRowHeight.Add(0.5);
  t.arColWidth.Add(30);
  t.arColWidth.Add(20);
  t.ReviseParam();
  t.arHorUnion.Add(sUnion(0, 0, 1));
  t[0][0].sText = L"Title";
  t[0][0].dTextHeight = 3.5;
  t[0][0].m_nHAlign = 0;
  t[0][0].m_nVAlign = 0;
  t[1][0].sText = L"a\r\nb";
  t[1][0].m_nHAlign = 2;
  t[1][0].m_nVAlign = 2;
  t[1][1].sText = L"c";
  return t;
}

std::string Python(const TempDir& dir, const std::string& script) {
  writeText(dir.file("check.py"), script);
  return ZkRunCommand("/usr/bin/python3 -W ignore '" + dir.file("check.py") + "' 2>&1");
}

TEST(MKExcelWrite, AWorkbookOpenpyxlReadsWithMergesSizesAndAlignments) {
  struct Case {
    const char* name;
    int fixed;
    std::string expect;
  } cases[] = {
      // (bottom is the sheet's default alignment: openpyxl shows none)
      // scale 2: a 10 mm row is 20 points, a 30 mm column (int)(30 x 0.16335 x 2 + 0.5) = 10 characters, 3.5 mm text 7.25 points
      {"by the scale", 0,
       "merged ['A1:B1']\nA1 Title 7.25 left top\nA2 a\nb right None\nB2 c\nrow1 20.0\ncol A 10.0\ncol B 7.0\n"},
      // fixed sizes with a first row under one unit: the columns follow the scale
      {"fixed, no height", 1, "col A 10.0\ncol B 7.0\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ExcelSizes sizes(c.fixed, 2.0);
    CTableParam t = Merged2x2();
    if (c.fixed) t.arRowHeight[0] = 0.5;
    std::string file;
    {
      HandOver over(dir);
      ASSERT_EQ(1, CPickCADTable::WriteExcelFile(t)) << c.name;
      ASSERT_EQ(1u, over.calls.size()) << c.name;
      file = ZkNativePath(over.calls[0].file);
    }
    const std::string seen = Python(dir, R"(
import openpyxl
ws = openpyxl.load_workbook(')" + file + R"(').active
if )" + std::to_string(1 - c.fixed) + R"(:
    print("merged", [str(r) for r in ws.merged_cells.ranges])
    a1 = ws["A1"]
    print("A1", a1.value, a1.font.sz, a1.alignment.horizontal, a1.alignment.vertical)
    a2 = ws["A2"]
    print("A2", a2.value, a2.alignment.horizontal, a2.alignment.vertical)
    print("B2", ws["B2"].value)
    print("row1", ws.row_dimensions[1].height)
print("col A", ws.column_dimensions["A"].width)
print("col B", ws.column_dimensions["B"].width)
)");
    EXPECT_EQ(c.expect, seen) << c.name;
  }
}

// A workbook of two sheets: "Empty" and "Data" with a range from C5, a merged
// block and superscripts.
std::string StageBook(const TempDir& dir, int bigRows = 0, int bigCols = 0) {
  XlWorkbook wb;
  wb.AddSheet(L"Empty");
  XlSheet& s = wb.AddSheet(L"Data");
  auto put = [&](int r, int c, const wchar_t* text) {
    XlCell& cell = s.At(r, c);
    cell.type = XlType::Text;
    cell.text = text;
  };
  if (bigRows) {
    for (int r = 1; r <= bigRows; r++) put(r, bigCols, L"x");
    put(1, 1, L"x");
  } else {
    put(5, 3, L"first");
    put(5, 4, L"m3");
    put(6, 3, L"block");
    put(7, 5, L"end");
    s.Merge(XlRect{6, 3, 7, 4});
  }
  const std::string file = dir.file("book.xlsx");
  wb.Save(file);
  return file;
}

TEST(MKExcelRead, TheChosenSheetFromItsUsedRangeWithMerges) {
  TempDir dir;
  ExcelSizes sizes(0, 2.0);
  const std::string file = StageBook(dir);
  // named by index
  CTableParam t;
  ASSERT_EQ(1, CPickCADTable::ReadExcelFile(t, CString(file.c_str()), 1));
  ASSERT_EQ(3, t.nRow);
  ASSERT_EQ(3, t.nCol);
  EXPECT_EQ(CString(L"first"), t[0][0].sText);
  EXPECT_EQ(CString(L"block"), t[1][0].sText);
  EXPECT_EQ(CString(L"end"), t[2][2].sText);
  ASSERT_EQ(2, t.arHorUnion.GetSize());
  EXPECT_EQ(sUnion(1, 0, 1).nEnd, t.arHorUnion[0].nEnd);
  EXPECT_EQ(1, t.arHorUnion[0].nPlace);
  EXPECT_EQ(2, t.arHorUnion[1].nPlace);
  ASSERT_EQ(2, t.arVerUnion.GetSize());
  EXPECT_EQ(0, t.arVerUnion[0].nPlace);
  EXPECT_EQ(1, t.arVerUnion[0].nStart);
  EXPECT_EQ(2, t.arVerUnion[0].nEnd);

  // chosen in the dialog: the list holds the sheets, the second is picked
  std::vector<std::wstring> listed;
  {
    Answers answers([&](CWnd* dlg, int id) {
      EXPECT_EQ(240, id);
      CListBox* list = static_cast<CListBox*>(dlg->GetDlgItem(CExcelSheetChooseDlg::IDC_LIST));
      for (int i = 0; list && i < list->GetCount(); i++) {
        CString s;
        list->GetText(i, s);
        listed.push_back(std::wstring(s));
      }
      if (list) list->SetCurSel(1);
      return IDOK;
    });
    CTableParam chosen;
    ASSERT_EQ(1, CPickCADTable::ReadExcelFile(chosen, CString(file.c_str()), -1));
    EXPECT_EQ(3, chosen.nRow);
  }
  EXPECT_EQ((std::vector<std::wstring>{L"Empty", L"Data"}), listed);
  // cancelled: 0 and the table as it was
  {
    Answers answers([](CWnd*, int) { return IDCANCEL; });
    CTableParam cancelled;
    EXPECT_EQ(0, CPickCADTable::ReadExcelFile(cancelled, CString(file.c_str()), -1));
    EXPECT_EQ(0, cancelled.GetSize());
  }
  // a sheet that is not there
  CTableParam missing;
  EXPECT_EQ(0, CPickCADTable::ReadExcelFile(missing, CString(file.c_str()), 5));
}

TEST(MKExcelRead, TooManyCellsAreRefusedOnTheCommandLine) {
  TempDir dir;
  ExcelSizes sizes(0, 2.0);
  const std::string file = StageBook(dir, 400, 300);
  CTableParam t;
  std::wstring log;
  {
    TypedInput input({}, &log);
    EXPECT_EQ(0, CPickCADTable::ReadExcelFile(t, CString(file.c_str()), 1));
  }
  EXPECT_NE(std::wstring::npos, log.find(L"Table is Large!Software can read maximum cell is 100000.")) << std::string(log.begin(), log.end());
  EXPECT_EQ(0, t.GetSize());
}

TEST(MKExcelRead, FixedSizesBesideRowsWithoutHeightFollowTheScale) {
  TempDir dir;
  XlWorkbook wb;
  XlSheet& sheet = wb.AddSheet(L"S");
  XlCell& cell = sheet.At(1, 1);
  cell.type = XlType::Text;
  cell.text = L"x";
  sheet.rowHeights[1] = 0;
  sheet.colWidths[1] = ZkXlPointsToChars(40);
  const std::string file = dir.file("flat.xlsx");
  wb.Save(file);
  ExcelSizes sizes(1, 2.0, 10, 3.0);
  CTableParam t;
  ASSERT_EQ(1, CPickCADTable::ReadExcelFile(t, CString(file.c_str()), 0));
  ASSERT_EQ(1, t.arColWidth.GetSize());
  EXPECT_NEAR(int(ZkXlCharsToPoints(sheet.ColWidth(1)) / 2.0 + 0.5), t.arColWidth[0], 1e-9);
  EXPECT_DOUBLE_EQ(10, t.arRowHeight[0]);
  EXPECT_DOUBLE_EQ(3.0, t[0][0].dTextHeight);
}

TEST(MKDialogs, RowHeightSpinsNoLowerThanOneAndSheetChoiceDefaultsToTheFirst) {
  {
    Answers answers([](CWnd* dlg, int id) {
      EXPECT_EQ(225, id);
      CWnd* spin = dlg->GetDlgItem(CSetupRowColDlg::IDC_SPIN);
      for (int i = 0; spin && i < 5; i++) ZkSpinStep(spin->GetSafeHwnd(), -1);
      return IDOK;
    });
    CSetupRowColDlg dlg;
    dlg.m_nValue = 3;
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, dlg.m_nValue);
  }
  {
    Answers answers([](CWnd*, int) { return IDOK; });
    CExcelSheetChooseDlg dlg;
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(0, dlg.m_nSel);
  }
}

}  // namespace mk_excel_test
