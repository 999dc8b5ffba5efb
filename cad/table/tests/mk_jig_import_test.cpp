// The Excel import panel: its place above the task bar, moving it, the
// workbook the project panel asked for, the import of a selection, and
// Cancel when Excel cannot be reached.
#include "mk_support.h"

#include <afxole.h>
#include <excel.h>
#include <wndzk.h>

#include "DlgExcelImport.h"
#include "MKCommands.h"
#include "TableGlobeInfo.h"
#include "excel_test_support.h"
#include "screen_place_support.h"
#include "xlbook.h"

namespace mk_jig_import_test {

// Runs the panel's dialogs through fn, which answers the button to press;
// message boxes are recorded and get their default.
struct Panel {
  // The answerer in force before this one. The destructor puts it back, so these objects have to
  // end in the reverse order of their making, as nested scopes do.
  ZkAnswerer before;
  std::vector<std::wstring> messages;
  explicit Panel(std::function<int(CWnd*)> fn) {
    // The handler keeps this object's address and writes into its messages, so the object must
    // stay where it is until the destructor has taken the handler out again. The copy of fn lives
    // in the handler too.
    before = ZkSetAnswerer([this, fn](const ZkPrompt& p) {
      ZkAnswer a;
      if (p.kind == ZkPromptKind::Dialog)
        a.id = fn(CWnd::FromHandle(p.owner));
      else {
        messages.push_back(p.text);
        // A prompt without a default button gives 0 here, which is answered with OK instead.
        a.id = p.defaultId ? p.defaultId : IDOK;
      }
      return a;
    });
  }
  ~Panel() { ZkSetAnswerer(before); }
};

// The bar leaves a work area of 1920 x 1040. The panel stands 30 from the right edge, so a width
// of 160 gives x = 1920 - 160 - 30 = 1730. Dragging may change its top between 0 and 1040 minus
// its height, but not its left edge.
TEST(MKImportPanel, ItSitsAtTheRightEdgeAboveTheTaskBarAndSlidesOnlyUpAndDown) {
  EXPECT_EQ(1730, CDlgExcelImport::PanelX(1920, 160));
  TaskBar bar(1920, 1080, 40);
  ExcelSizes sizes(0, 2.0);
  TempDir dir;
  HandOver over(dir.path);
  CRect opened, sideways, down, up;
  // The drags run while DoModal waits for the panel's answer, so the four rectangles hold values
  // only after it has returned. Each drag starts where the one before ended: 500 down reaches the
  // lower limit, and 1000 up from there passes the screen's top and is stopped at 0.
  Panel panel([&](CWnd* dlg) {
    opened = WindowRect(dlg);
    DragBy(dlg, -300, 0);
    sideways = WindowRect(dlg);
    DragBy(dlg, 0, 500);
    down = WindowRect(dlg);
    DragBy(dlg, 0, -1000);
    up = WindowRect(dlg);
    return IDCANCEL;
  });
  CDlgExcelImport dlg;
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  const int w = opened.Width(), h = opened.Height();
  ASSERT_GT(w, 0);
  EXPECT_EQ(1920 - w - 30, opened.left);
  EXPECT_EQ((1040 - h) / 2, opened.top);
  EXPECT_EQ(opened.TopLeft(), sideways.TopLeft());
  EXPECT_EQ(1920 - w - 30, down.left);
  EXPECT_EQ(1040, down.bottom);
  EXPECT_EQ(1920 - w - 30, up.left);
  EXPECT_EQ(0, up.top);
}

// The same workbook is imported twice, through the selection button and through the sheet button.
// The selection gives 3 x 3 cells from B2 to D4 and a link naming that range. The whole sheet
// gives 5 x 5 cells and a link whose four range fields are -1.
TEST(MKImportPanel, TheAskedWorkbooksSelectionBecomesTheEditorsTableAndLink) {
  TaskBar bar(1920, 1080, 40);
  ExcelSizes sizes(0, 2.0);
  TempDir dir;
  HandOver over(dir.path);
  const std::string file = dir.file("asked.xlsx");
  {
    zkxl::XlWorkbook wb;
    zkxl::XlSheet& s = wb.AddSheet(L"Data");
    for (int r = 1; r <= 5; r++)
      for (int c = 1; c <= 5; c++) {
        zkxl::XlCell& cell = s.At(r, c);
        cell.type = zkxl::XlType::Text;
        // Each text is its own address, row 2 and column 4 holding "D2", so the grid's first and
        // last cell show which range was read.
        cell.text = std::wstring(1, wchar_t(L'A' + c - 1)) + std::to_wstring(r);
      }
    s.selection = zkxl::XlRect{2, 2, 4, 4};
    s.activeRow = 2, s.activeCol = 2;
    wb.Save(file);
  }
  struct Case {
    int button;
    int rows, cols;
    const wchar_t *first, *last;
    int startRow, endRow, startCol, endCol;
  } cases[] = {
      {CDlgExcelImport::IDC_IMPORT_SELECT, 3, 3, L"B2", L"D4", 2, 4, 2, 4},
      {CDlgExcelImport::IDC_IMPORT_SHEET, 5, 5, L"A1", L"E5", -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    // The panel uses the request up, so it has to be set anew for each button.
    TableGlobeInfo()->m_LinkExcel.Reset();
    TableGlobeInfo()->m_LinkExcel.sFilePath = file.c_str();
    CDlgExcelImport dlg;
    Panel panel([&](CWnd*) {
      // the request is used up once Excel has the workbook open
      EXPECT_FALSE(TableGlobeInfo()->m_LinkExcel.IsLinkExcel());
      return c.button;
    });
    ASSERT_EQ(IDOK, dlg.DoModal()) << c.button;
    ASSERT_EQ(c.rows, dlg.m_cTable.nRow) << c.button;
    ASSERT_EQ(c.cols, dlg.m_cTable.nCol) << c.button;
    EXPECT_EQ(CString(c.first), dlg.m_cTable[0][0].sText) << c.button;
    EXPECT_EQ(CString(c.last), dlg.m_cTable[c.rows - 1][c.cols - 1].sText) << c.button;
    EXPECT_EQ(CString(file.c_str()), dlg.m_cLink.sFilePath) << c.button;
    EXPECT_EQ(1, dlg.m_cLink.nSheet) << c.button;
    EXPECT_EQ(c.startRow, dlg.m_cLink.nStartRow) << c.button;
    EXPECT_EQ(c.endRow, dlg.m_cLink.nEndRow) << c.button;
    EXPECT_EQ(c.startCol, dlg.m_cLink.nStartCol) << c.button;
    EXPECT_EQ(c.endCol, dlg.m_cLink.nEndCol) << c.button;
  }
}

// The editor's import (MK_EXCEL_IMPORT) with Excel out of reach: the panel
// ends with Cancel and the editor keeps its table.
class ImportIntoTheEditor : public mk::Drawing {};

TEST_F(ImportIntoTheEditor, ExcelOutOfReachEndsWithCancelAndTheEditorKeepsItsTable) {
  MKOpenCommand();
  CTableParam before;
  ASSERT_EQ(1, MKGlobeInfo()->Editors()->EditorTable(before));
  ASSERT_EQ(6, before.nRow);
  // Set for the import alone. No ASSERT stands between here and the unsetenv, so a failing check
  // cannot return early and leave Excel switched off for later tests.
  setenv("ZK_OFFICE_OFF", "1", 1);
  std::vector<std::wstring> said;
  int panels = 0;
  {
    Panel panel([&](CWnd* dlg) {
      panels += dlg->GetDlgCtrlID() == 0 && dlg->GetDlgItem(CDlgExcelImport::IDC_IMPORT_SHEET) != nullptr;
      return (int)CDlgExcelImport::IDC_IMPORT_SHEET;
    });
    MKExcelImportCommand();
    // Copied out because the panel object and its messages end with this block.
    said = panel.messages;
  }
  unsetenv("ZK_OFFICE_OFF");
  EXPECT_EQ(1, panels);
  CTableParam after;
  ASSERT_EQ(1, MKGlobeInfo()->Editors()->EditorTable(after));
  EXPECT_EQ(6, after.nRow);
  EXPECT_EQ(6, after.nCol);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(L"Initializtion Excel failing!", said[0]);
  MKGlobeInfo()->Editors()->Close();
}

}  // namespace mk_jig_import_test
