// The Excel-to-script strip against a running Excel of the office layer
// holding a workbook written by openpyxl, with a script editor frame as the
// program's main window: extracting cells, the arrow and pick buttons, the
// code, variable and report lines, placeholders read back by openpyxl,
// Excel failures, the pinned place and the settings kept at closing.
#include <gtest/gtest.h>

#include <afxdisp.h>
#include <afxole.h>
#include <afxwin.h>
#include <excel.h>
#include <wndzk.h>
#include <zkwin.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCrystalTextBuffer.h"
#include "DataFile.h"
#include "DlgExcel2Script.h"
#include "FrameScript.h"
#include "JScript.h"
#include "LinkExcelInfo.h"
#include "TableParam.h"
#include "ViewScript.h"
#include "live_office_process.h"
#include "officelive.h"
#include "scoped_env.h"
#include "screen_place_support.h"
#include "users_calc.h"
#include "workbench_test_util.h"
#include "../../platform/mfc/tests/wayland/compositor.h"

namespace excel2script_test {

COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

// Sheet "Data": A1 =B1*2, B1 3.5, C1 mm, D1 w named \Len; A2 长度, B2 3.5
// named Width, C2 mm; A3 高度, B3 =B2+1 named Height on the sheet only, C3
// two lines. Sheet
// "Offset": cells C3:D4 only.
const char* const kMakeBook = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
ws['A1'] = '=B1*2'
ws['B1'] = 3.5
ws['C1'] = 'mm'
ws['A2'] = '长度'
ws['B2'] = 3.5
ws['C2'] = 'mm'
ws['A3'] = '高度'
ws['B3'] = '=B2+1'
ws['C3'] = 'm\nm'
wb.defined_names.append(DefinedName(name='Width', attr_text='Data!$B$2'))
wb.defined_names.append(DefinedName(name='Height', localSheetId=0, attr_text='Data!$B$3'))
ws['D1'] = 'w'
wb.defined_names.append(DefinedName(name='\\Len', attr_text='Data!$D$1'))
o = wb.create_sheet('Offset')
o['C3'] = 1
o['D3'] = 'x'
o['C4'] = 2
o['D4'] = 'y'
wb.save(sys.argv[1])
)";

// Excel "running" with the workbook open, the way the user left it.
struct RunningExcel {
  _Application app;
  explicit RunningExcel(const std::string& file) {
    AfxOleInit();
    EXPECT_TRUE(app.CreateDispatch(L"Excel.Application"));
    Workbooks books(app.GetWorkbooks());
    COleVariant o = Omitted();
    _Workbook book(books.Open(CString(file.c_str()), o, o, o, o, o, o, o, o, o, o, o, o));
    EXPECT_TRUE(ZkXlMakeRunning(app.m_lpDispatch));
  }
  ~RunningExcel() { app.Quit(); }
  _Worksheet Sheet(const wchar_t* name) {
    _Workbook book(app.GetActiveWorkbook());
    Worksheets sheets(book.GetWorksheets());
    return _Worksheet(sheets.GetItem(COleVariant(name)));
  }
  // Activates the sheet and selects ref on it.
  void Select(const wchar_t* ref, const wchar_t* sheet = L"Data") {
    _Worksheet s = Sheet(sheet);
    s.Activate();
    Range r(s.GetRange(COleVariant(ref), Omitted()));
    VARIANT v = r.Select();
    VariantClear(&v);
  }
  // The selection as "first row, first col, last row, last col".
  std::vector<int> Selection() {
    CLinkExcelInfo link;
    EXPECT_EQ(1, CTableParam::GetExcelSelect(app, link, 0));
    return {link.nStartRow, link.nStartCol, link.nEndRow, link.nEndCol};
  }
  void Save() { _Workbook(app.GetActiveWorkbook()).Save(); }
};

class StripTest : public wbtest::StagedRoot {
 protected:
  void SetUp() override {
    StagedRoot::SetUp();
    book_ = File("book.xlsx");
    int status = -1;
    const std::string out = Python(kMakeBook, book_, &status);
    ASSERT_EQ(0, status) << out;
  }
  void TearDown() override {
    CloseStrip();
    if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
    frame_ = nullptr;
    ZkPumpMessages();
    StagedRoot::TearDown();
  }
  // The script editor frame as the program's main window.
  void OpenEditor(CWinApp& app) {
    CFrameScript::CreateFrame(frame_, NULL);
    ASSERT_NE(nullptr, frame_);
    app.m_pMainWnd = frame_;
  }
  CDlgExcel2Script* OpenStrip() {
    strip_ = new CDlgExcel2Script;
    EXPECT_TRUE(strip_->Create(NULL));
    return strip_;
  }
  void CloseStrip() {
    if (strip_) {
      if (strip_->GetSafeHwnd()) strip_->DestroyWindow();
      delete strip_;
      strip_ = nullptr;
    }
  }
  CString Text(int id) {
    CString s;
    strip_->GetDlgItemText(id, s);
    return s;
  }
  void SetText(int id, const wchar_t* text) { strip_->GetDlgItem(id)->SetWindowText(text); }
  std::vector<CString> ScriptLines() {
    CStringArray lines;
    frame_->GetViewScript()->GetScript(lines);
    std::vector<CString> out;
    for (INT_PTR i = 0; i < lines.GetSize(); i++) out.push_back(lines[i]);
    return out;
  }
  int CaretLine() { return frame_->GetViewScript()->GetCursorPos().y; }
  // The report lines button with B1:C2 of the sample book selected: one
  // line a cell, after the script's first line.
  void ExpectReportLinesOfB1ToC2() {
    ZkPressButton(strip_, CDlgExcel2Script::IDC_WORD);
    const std::vector<CString> words = {L"word(\"[/B1]\", X2S(B1));", L"word(\"[/C1]\", X2S(C1));",
                                        L"word(\"[/Width]\", X2S(Width));", L"word(\"[/C2]\", X2S(C2));"};
    std::vector<CString> lines = ScriptLines();
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(std::vector<CString>(lines.begin() + 1, lines.end()), words);
  }

  std::string book_;
  CFrameScript* frame_ = nullptr;
  CDlgExcel2Script* strip_ = nullptr;
};

TEST_F(StripTest, ExtractReadsTheValueCellAndItsNotesByTheOffsets) {
  RunningExcel xl(book_);
  CWinApp app(L"wb");
  OpenEditor(app);
  OpenStrip();
  struct Case {
    const wchar_t* sheet;
    const wchar_t* select;
    const wchar_t *offset1, *offset2;
    const wchar_t *expression, *note1, *note2;
  } cases[] = {
      {L"Data", L"A1", L"", L"", L"A1=B1*2", L"", L""},
      {L"Data", L"B1", L"0, -1", L"0, 1", L"B1=3.5", L"=B1*2", L"mm"},
      // a defined name labels the cell; a sheet's own name loses "Data!"
      {L"Data", L"B2", L"0, -1", L"0, 1", L"Width=3.5", L"长度", L"mm"},
      {L"Data", L"B3", L"0, -1", L"", L"Height=B2+1", L"高度", L""},
      // column A has nothing to its left: the first note is empty
      {L"Data", L"A2", L"0, -1", L"1,0", L"A2=长度", L"", L"高度"},
      // several cells: the first one counts
      {L"Data", L"B2:C3", L"0, -1", L"-1,0", L"Width=3.5", L"长度", L"3.5"},
      // a selection starting left of and above the used range starts at it
      {L"Offset", L"A1:D4", L"0, 1", L"", L"C3=1", L"x", L""},
      {L"Offset", L"B3:D3", L"1,0", L"", L"C3=1", L"2", L""},
      // a selection wholly before the used range gives its first cell
      {L"Offset", L"A1", L"", L"", L"C3=1", L"", L""},
  };
  for (const Case& c : cases) {
    xl.Select(c.select, c.sheet);
    SetText(CDlgExcel2Script::IDC_NOTE1, L"old");
    SetText(CDlgExcel2Script::IDC_NOTE2, L"old");
    SetText(CDlgExcel2Script::IDC_OFFSET1, c.offset1);
    SetText(CDlgExcel2Script::IDC_OFFSET2, c.offset2);
    ZkPressButton(strip_, CDlgExcel2Script::IDC_EXTRACT);
    const std::wstring at = std::wstring(c.sheet) + L"!" + c.select;
    EXPECT_EQ(CString(c.expression), Text(CDlgExcel2Script::IDC_EXPRESSION)) << at;
    // an empty offset box leaves its note as it was
    EXPECT_EQ(CString(*c.offset1 ? c.note1 : L"old"), Text(CDlgExcel2Script::IDC_NOTE1)) << at;
    EXPECT_EQ(CString(*c.offset2 ? c.note2 : L"old"), Text(CDlgExcel2Script::IDC_NOTE2)) << at;
  }
  // line breaks of a cell come as "\r\n"
  xl.Select(L"B3");
  EXPECT_EQ(CString(L"m\r\nm"), strip_->ExtractCellText(2, 0, 1));
}

TEST_F(StripTest, ArrowsMoveTheSelectionNeverBeforeTheFirstRowOrColumnThenExtract) {
  RunningExcel xl(book_);
  OpenStrip();
  struct Case {
    const wchar_t* select;
    int button;
    std::vector<int> selection;
    const wchar_t* expression;
  } cases[] = {
      {L"B2", CDlgExcel2Script::IDC_RIGHT, {2, 3, 2, 3}, L"C2=mm"},
      {L"B2", CDlgExcel2Script::IDC_DOWN, {3, 2, 3, 2}, L"Height=B2+1"},
      {L"B1", CDlgExcel2Script::IDC_UP, {1, 2, 1, 2}, L"B1=3.5"},
      {L"A1", CDlgExcel2Script::IDC_LEFT, {1, 1, 1, 1}, L"A1=B1*2"},
      // from the selection's first cell
      {L"B2:C3", CDlgExcel2Script::IDC_LEFT, {2, 1, 2, 1}, L"A2=长度"},
  };
  for (const Case& c : cases) {
    xl.Select(c.select);
    ZkPressButton(strip_, c.button);
    EXPECT_EQ(c.selection, xl.Selection()) << c.select << " " << c.button;
    EXPECT_EQ(CString(c.expression), Text(CDlgExcel2Script::IDC_EXPRESSION)) << c.select << " " << c.button;
  }
  // Enter extracts and leaves the strip open
  xl.Select(L"C1");
  strip_->GetDlgItem(CDlgExcel2Script::IDC_EXPRESSION)->SetFocus();
  ZkPressKey(VK_RETURN);
  EXPECT_EQ(CString(L"C1=mm"), Text(CDlgExcel2Script::IDC_EXPRESSION));
  EXPECT_TRUE(strip_->IsWindowVisible());
}

TEST_F(StripTest, PickButtonsWriteTheOffsetAndLeaveTheValueCellSelected) {
  RunningExcel xl(book_);
  OpenStrip();
  struct Case {
    const wchar_t* select;
    int button;
    const wchar_t* offset;
    int listEntry;  // the entry of the box's list selected, -1 none
    std::vector<int> selection;
  } cases[] = {
      // a note left of the value: the value cell is selected afterwards
      {L"A2:B2", CDlgExcel2Script::IDC_PICK1, L"0, -1", 0, {2, 2, 2, 2}},
      {L"B1:B2", CDlgExcel2Script::IDC_PICK1, L"-1,0", 2, {2, 2, 2, 2}},
      // a note right of or below the value: the first cell is selected
      {L"B1:C1", CDlgExcel2Script::IDC_PICK2, L"0, 1", 1, {1, 2, 1, 2}},
      {L"B1:B3", CDlgExcel2Script::IDC_PICK2, L"2,0", -1, {1, 2, 1, 2}},
      // only the used range counts (it ends at row 3)
      {L"B2:B9", CDlgExcel2Script::IDC_PICK2, L"1,0", 3, {2, 2, 2, 2}},
      {L"C2", CDlgExcel2Script::IDC_PICK1, L"0, 0", -1, {2, 3, 2, 3}},
  };
  for (const Case& c : cases) {
    xl.Select(c.select);
    ZkPressButton(strip_, c.button);
    CComboBox& box = c.button == CDlgExcel2Script::IDC_PICK1 ? strip_->m_cbOffset1 : strip_->m_cbOffset2;
    CString text;
    box.GetWindowText(text);
    EXPECT_EQ(CString(c.offset), text) << c.select;
    EXPECT_EQ(c.listEntry, box.GetCurSel()) << c.select;
    EXPECT_EQ(c.selection, xl.Selection()) << c.select;
    EXPECT_EQ(c.button == CDlgExcel2Script::IDC_PICK1 ? 1 : 2, strip_->m_nFocusField) << c.select;
  }
}

TEST_F(StripTest, ReadCellFillsTheFieldLastWorkedInThenTheExpression) {
  RunningExcel xl(book_);
  OpenStrip();
  xl.Select(L"C2");
  strip_->GetDlgItem(CDlgExcel2Script::IDC_NOTE2)->SetFocus();
  EXPECT_EQ(2, strip_->m_nFocusField);
  ZkPressButton(strip_, CDlgExcel2Script::IDC_READ);
  EXPECT_EQ(CString(L"mm"), Text(CDlgExcel2Script::IDC_NOTE2));
  EXPECT_EQ(CString(L""), Text(CDlgExcel2Script::IDC_EXPRESSION));
  xl.Select(L"B2");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_READ);
  EXPECT_EQ(CString(L"Width=3.5"), Text(CDlgExcel2Script::IDC_EXPRESSION));
  EXPECT_EQ(CString(L"mm"), Text(CDlgExcel2Script::IDC_NOTE2));
  // after a pick the read goes to that pick's note
  xl.Select(L"A2:B2");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_PICK1);
  xl.Select(L"A2");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_READ);
  EXPECT_EQ(CString(L"长度"), Text(CDlgExcel2Script::IDC_NOTE1));
  EXPECT_EQ(3, strip_->m_nFocusField);
}

TEST_F(StripTest, CommitCodeInsertsTheNotesAndTheDeclarationAfterTheCaret) {
  CWinApp app(L"wb");
  OpenEditor(app);
  JScript script;
  JAction act;
  act.m_aCode.RemoveAll();
  act.m_aCode.Add(L"int a;");
  act.m_aCode.Add(L"int b;");
  script.m_aAction.Add(act);
  script.m_nCurAct = 0;
  frame_->SetEditScript(script, CString());
  frame_->GetViewScript()->SetCursorPos(CPoint(3, 0));
  OpenStrip();
  SetText(CDlgExcel2Script::IDC_NOTE1, L"长度");
  SetText(CDlgExcel2Script::IDC_NOTE2, L"mm");
  SetText(CDlgExcel2Script::IDC_EXPRESSION, L"Width=3.5");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_COMMIT_CODE);
  EXPECT_EQ((std::vector<CString>{L"int a;", L"//长度 mm", L"double Width=3.5;", L"int b;"}), ScriptLines());
  EXPECT_EQ(2, CaretLine());
  EXPECT_EQ(0, frame_->GetViewScript()->GetCursorPos().x);
  EXPECT_EQ(CString(L""), Text(CDlgExcel2Script::IDC_NOTE1));
  EXPECT_EQ(CString(L""), Text(CDlgExcel2Script::IDC_NOTE2));
  EXPECT_EQ(CString(L"Width=3.5"), Text(CDlgExcel2Script::IDC_EXPRESSION));
  EXPECT_EQ(3, strip_->m_nFocusField);
  // the inserted lines are a change the editor asks about
  EXPECT_EQ(1, frame_->m_bModified);
  // one note alone still makes the comment line
  SetText(CDlgExcel2Script::IDC_NOTE2, L"m");
  SetText(CDlgExcel2Script::IDC_EXPRESSION, L"");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_COMMIT_CODE);
  EXPECT_EQ((std::vector<CString>{L"int a;", L"//长度 mm", L"double Width=3.5;", L"// m", L"int b;"}),
            ScriptLines());
  EXPECT_EQ(3, CaretLine());
  // nothing to insert: the lines stay, and so does the caret
  ZkPressButton(strip_, CDlgExcel2Script::IDC_COMMIT_CODE);
  EXPECT_EQ(5u, ScriptLines().size());
  EXPECT_EQ(3, CaretLine());
  // at the last line too
  frame_->GetViewScript()->SetCursorPos(CPoint(0, 4));
  ZkPressButton(strip_, CDlgExcel2Script::IDC_COMMIT_CODE);
  EXPECT_EQ(5u, ScriptLines().size());
  SetText(CDlgExcel2Script::IDC_EXPRESSION, L"x=1");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_COMMIT_CODE);
  EXPECT_EQ(CString(L"double x=1;"), ScriptLines().back());
  EXPECT_EQ(5, CaretLine());
}

TEST_F(StripTest, CommitVariableAddsANumberVariableKeepingWhatWasTyped) {
  CWinApp app(L"wb");
  OpenEditor(app);
  JScript script;
  script.m_aAction.Add(JAction());
  script.m_nCurAct = 0;
  frame_->SetEditScript(script, CString());
  OpenStrip();
  // typed into the editor, not yet in the frame's script
  CCrystalTextBuffer* buffer = frame_->GetViewScript()->LocateTextBuffer();
  buffer->InsertLine("int typed;", -1, 0);
  struct Case {
    const wchar_t *expression, *note1, *note2;
    const wchar_t *name, *value;
    double number;
  } cases[] = {
      {L"A1=abc", L"说明", L"mm", L"A1", L"abc", 0.0},
      {L"Width=3.5", L"长度", L"", L"Width", L"3.5", 3.5},
      {L"B1=2*B1", L"", L"", L"B1", L"2*B1", 0.0},
      {L"Count", L"", L"", L"Count", L"", 0.0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SetText(CDlgExcel2Script::IDC_EXPRESSION, c.expression);
    SetText(CDlgExcel2Script::IDC_NOTE1, c.note1);
    SetText(CDlgExcel2Script::IDC_NOTE2, c.note2);
    ZkPressButton(strip_, CDlgExcel2Script::IDC_COMMIT_VARIABLE);
    n++;
    JScript now = frame_->m_script;
    frame_->UpdateDataFromView(now, 1);
    ASSERT_EQ(n, now.m_aVariable.GetSize()) << c.expression;
    const JVariable& v = now.m_aVariable[n - 1];
    EXPECT_EQ(0, v.m_nType) << c.expression;
    EXPECT_EQ(CString(c.name), v.m_sName) << c.expression;
    EXPECT_EQ(CString(c.value), v.m_sValue) << c.expression;
    EXPECT_DOUBLE_EQ(c.number, v.m_dValue) << c.expression;
    EXPECT_EQ(CString(c.note1), v.m_sCaption) << c.expression;
    EXPECT_EQ(CString(c.note2), v.m_sUnit) << c.expression;
    ASSERT_EQ(1, now.m_aAction.GetSize());
    EXPECT_EQ(CString(L"int typed;"), now.m_aAction[0].m_aCode[0]) << c.expression;
  }
}

TEST_F(StripTest, ReportLinesAndPlaceholdersCoverTheSelectionRowByRow) {
  RunningExcel xl(book_);
  CWinApp app(L"wb");
  OpenEditor(app);
  OpenStrip();
  xl.Select(L"B1:C2");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_WORD);
  const std::vector<CString> words = {L"word(\"[/B1]\", X2S(B1));", L"word(\"[/C1]\", X2S(C1));",
                                      L"word(\"[/Width]\", X2S(Width));", L"word(\"[/C2]\", X2S(C2));"};
  std::vector<CString> lines = ScriptLines();
  ASSERT_EQ(5u, lines.size());  // after the empty first line
  EXPECT_EQ(std::vector<CString>(lines.begin() + 1, lines.end()), words);
  EXPECT_EQ(4, CaretLine());
  // a single cell
  xl.Select(L"A3");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_WORD);
  lines = ScriptLines();
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ(CString(L"word(\"[/A3]\", X2S(A3));"), lines[5]);
  // a name's backslash stays a backslash inside the script's string
  xl.Select(L"D1");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_WORD);
  EXPECT_EQ(CString(L"word(\"[/\\\\Len]\", X2S(\\Len));"), ScriptLines().back());

  xl.Select(L"B1:D2");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_SET_NAME);
  xl.Select(L"B3");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_SET_NAME);
  xl.Save();
  int status = -1;
  const std::string seen = Python(
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1])['Data']\n"
      "for ref in ['A1', 'B1', 'C1', 'D1', 'B2', 'C2', 'B3', 'C3']: print(ref, ws[ref].value)\n",
      book_, &status);
  EXPECT_EQ(0, status) << seen;
  EXPECT_EQ("A1 =B1*2\nB1 [/B1]\nC1 [/C1]\nD1 [/\\Len]\nB2 [/Width]\nC2 [/C2]\nB3 [/Height]\nC3 m\nm\n", seen);
}

TEST_F(StripTest, ExcelFailuresGiveTheMessageAndKeepWhatWasDone) {
  RunningExcel xl(book_);
  CWinApp app(L"wb");
  OpenEditor(app);
  OpenStrip();
  const CString message = CString(L"message ") + CDlgExcel2Script::kExcelMessage;
  auto messages = [&](CZkUiScript& ui) {
    int n = 0;
    for (const CString& line : ui.m_log) n += line == message;
    return n;
  };
  {
    // the formula cannot be read
    CZkUiScript ui;
    xl.Select(L"B2");
    SetText(CDlgExcel2Script::IDC_EXPRESSION, L"old");
    ZkXlFailCalls(XLID_RANGE_FORMULA, 0, 1);
    ZkPressButton(strip_, CDlgExcel2Script::IDC_EXTRACT);
    EXPECT_EQ(1, messages(ui));
    EXPECT_EQ(CString(L""), Text(CDlgExcel2Script::IDC_EXPRESSION));
  }
  {
    // an offset past the sheet's last row
    CZkUiScript ui;
    SetText(CDlgExcel2Script::IDC_OFFSET1, L"2000000,0");
    ZkPressButton(strip_, CDlgExcel2Script::IDC_EXTRACT);
    EXPECT_EQ(1, messages(ui));
    EXPECT_EQ(CString(L"Width=3.5"), Text(CDlgExcel2Script::IDC_EXPRESSION));
    EXPECT_EQ(CString(L""), Text(CDlgExcel2Script::IDC_NOTE1));
    SetText(CDlgExcel2Script::IDC_OFFSET1, L"");
  }
  {
    // the third placeholder cannot be written: the first two stay
    CZkUiScript ui;
    xl.Select(L"B1:C2");
    ZkXlFailCalls(XLID_RANGE_VALUE, 2, 1);
    ZkPressButton(strip_, CDlgExcel2Script::IDC_SET_NAME);
    EXPECT_EQ(1, messages(ui));
  }
  {
    // a name that cannot be read leaves the reference, without a message
    CZkUiScript ui;
    xl.Select(L"B3");
    ZkXlFailCalls(XLID_RANGE_NAME, 0, 100);
    ZkPressButton(strip_, CDlgExcel2Script::IDC_SET_NAME);
    ZkXlFailCalls(XLID_RANGE_NAME, 0, 0);
    EXPECT_EQ(0, messages(ui));
  }
  {
    // the report stops at the failing cell; the lines before it stay
    CZkUiScript ui;
    xl.Select(L"B1:C1");
    ZkXlFailCalls(XLID_RANGE_ITEM, 1, 1);
    ZkPressButton(strip_, CDlgExcel2Script::IDC_WORD);
    EXPECT_EQ(1, messages(ui));
    EXPECT_EQ((std::vector<CString>{L"", L"word(\"[/B1]\", X2S(B1));"}), ScriptLines());
  }
  ZkXlFailCalls(0, 0, 0);
  xl.Save();
  int status = -1;
  const std::string seen = Python(
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1])['Data']\n"
      "for ref in ['B1', 'C1', 'B2', 'C2', 'B3']: print(ref, ws[ref].value)\n",
      book_, &status);
  EXPECT_EQ(0, status) << seen;
  EXPECT_EQ("B1 [/B1]\nC1 [/C1]\nB2 3.5\nC2 mm\nB3 [/B3]\n", seen);
}

TEST_F(StripTest, WithoutExcelNothingIsReadOrInserted) {
  ZkScopedEnv off("ZK_OFFICE_OFF", "1");
  CWinApp app(L"wb");
  OpenEditor(app);
  OpenStrip();
  CZkUiScript ui;
  SetText(CDlgExcel2Script::IDC_EXPRESSION, L"old");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_EXTRACT);
  EXPECT_EQ(CString(L""), Text(CDlgExcel2Script::IDC_EXPRESSION));
  ZkPressButton(strip_, CDlgExcel2Script::IDC_WORD);
  ZkPressButton(strip_, CDlgExcel2Script::IDC_SET_NAME);
  EXPECT_EQ(1u, ScriptLines().size());
  for (const CString& line : ui.m_log) EXPECT_EQ(-1, line.Find(CDlgExcel2Script::kExcelMessage)) << line;
}

// No workbook open (no Excel at all, or one without workbooks): every button
// that reads or writes cells says so once, reads nothing and inserts nothing.
TEST_F(StripTest, WithNoWorkbookOpenEveryButtonSaysSoOnceAndReadsNothing) {
  CWinApp app(L"wb");
  OpenEditor(app);
  const int buttons[] = {CDlgExcel2Script::IDC_EXTRACT, CDlgExcel2Script::IDC_READ,  CDlgExcel2Script::IDC_LEFT,
                         CDlgExcel2Script::IDC_UP,      CDlgExcel2Script::IDC_DOWN,  CDlgExcel2Script::IDC_RIGHT,
                         CDlgExcel2Script::IDC_PICK1,   CDlgExcel2Script::IDC_PICK2, CDlgExcel2Script::IDC_WORD,
                         CDlgExcel2Script::IDC_SET_NAME};
  const CString said = CString(L"message ") + CDlgExcel2Script::kNoWorkbookMessage;
  for (bool running : {false, true}) {
    // an Excel the user left without workbooks
    std::unique_ptr<_Application> empty;
    if (running) {
      AfxOleInit();
      empty.reset(new _Application);
      ASSERT_TRUE(empty->CreateDispatch(L"Excel.Application"));
      ASSERT_TRUE(ZkXlMakeRunning(empty->m_lpDispatch));
    }
    OpenStrip();
    SetText(CDlgExcel2Script::IDC_OFFSET1, L"0, -1");
    SetText(CDlgExcel2Script::IDC_OFFSET2, L"0, 1");
    for (int button : buttons) {
      CZkUiScript ui;
      SetText(CDlgExcel2Script::IDC_EXPRESSION, L"");
      ZkPressButton(strip_, button);
      EXPECT_EQ(std::vector<CString>{said}, ui.m_log) << "button " << button << (running ? " (Excel running)" : "");
      EXPECT_EQ(CString(L""), Text(CDlgExcel2Script::IDC_EXPRESSION)) << "button " << button;
    }
    EXPECT_EQ(1u, ScriptLines().size());
    CloseStrip();
    if (empty) empty->Quit();
  }
}

// The workbook open in a headless LibreOffice on this program's private pipe,
// its cells selected there: the strip reads exactly that selection.
class StripLiveTest : public StripTest {
 public:
  static void SetUpTestSuite() {
    zktest::LiveOfficeSuite::SetUp();
    runtime_ = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  }
  static void TearDownTestSuite() { zktest::LiveOfficeSuite::TearDown(); }

 protected:
  void SetUp() override {
    if (!zktest::LiveOfficeSuite::Available()) GTEST_SKIP() << "LibreOffice is not installed";
    StripTest::SetUp();
    ASSERT_TRUE(zklive::Attached()) << zktest::LiveOfficeSuite::NotAnswering();
    // hidden: a headless LibreOffice does not draw a Calc view
    doc_ = zklive::Open(std::wstring(book_.begin(), book_.end()), true);
    ASSERT_TRUE(doc_);
  }
  void TearDown() override {
    doc_.Close();
    StripTest::TearDown();
  }
  // Selects a range in LibreOffice, as the user would.
  void Select(long sheet, long r1, long c1, long r2, long c2) {
    ASSERT_TRUE(doc_.Select(sheet, zklive::Area{r1, c1, r2, c2}));
  }
  zklive::Area LiveSelection() {
    long sheet = 0;
    zklive::Area a;
    EXPECT_TRUE(doc_.Selection(&sheet, &a));
    return a;
  }
  zklive::Doc doc_;
  static std::string runtime_;  // the suite's: each test gets one of its own
};
std::string StripLiveTest::runtime_;

TEST_F(StripLiveTest, ReportLinesCoverExactlyTheLiveSelection) {
  CWinApp app(L"wb");
  OpenEditor(app);
  OpenStrip();
  Select(1, 1, 2, 2, 3);  // B1:C2
  ExpectReportLinesOfB1ToC2();
  // the user selects another cell: the strip follows
  Select(1, 3, 1, 3, 1);
  ZkPressButton(strip_, CDlgExcel2Script::IDC_WORD);
  EXPECT_EQ(CString(L"word(\"[/A3]\", X2S(A3));"), ScriptLines().back());
  // placeholders written into the selected cells land in LibreOffice's sheet
  Select(1, 1, 2, 2, 3);
  ZkPressButton(strip_, CDlgExcel2Script::IDC_SET_NAME);
  zklive::Block b;
  ASSERT_TRUE(doc_.Read(1, zklive::Area{1, 2, 2, 3}, &b));
  EXPECT_EQ(b.At(0, 0).text, L"[/B1]");
  EXPECT_EQ(b.At(0, 1).text, L"[/C1]");
  EXPECT_EQ(b.At(1, 0).text, L"[/Width]");
  EXPECT_EQ(b.At(1, 1).text, L"[/C2]");
}

TEST_F(StripLiveTest, ExtractReadsTheLiveCellAndTheArrowsMoveTheLiveSelection) {
  CWinApp app(L"wb");
  OpenEditor(app);
  OpenStrip();
  Select(1, 2, 2, 2, 2);  // B2, named Width
  SetText(CDlgExcel2Script::IDC_OFFSET1, L"0, -1");
  SetText(CDlgExcel2Script::IDC_OFFSET2, L"0, 1");
  ZkPressButton(strip_, CDlgExcel2Script::IDC_EXTRACT);
  EXPECT_EQ(CString(L"Width=3.5"), Text(CDlgExcel2Script::IDC_EXPRESSION));
  EXPECT_EQ(CString(L"长度"), Text(CDlgExcel2Script::IDC_NOTE1));
  EXPECT_EQ(CString(L"mm"), Text(CDlgExcel2Script::IDC_NOTE2));
  // a value changed in LibreOffice is read as it is now
  zklive::Block b;
  b.Resize(1, 1);
  b.At(0, 0).text = L"=B2*4";
  ASSERT_TRUE(doc_.Write(1, 1, 2, b));
  Select(1, 1, 2, 1, 2);
  ZkPressButton(strip_, CDlgExcel2Script::IDC_EXTRACT);
  EXPECT_EQ(CString(L"B1=B2*4"), Text(CDlgExcel2Script::IDC_EXPRESSION));
  // "\/" moves LibreOffice's selection one row down, then extracts
  ZkPressButton(strip_, CDlgExcel2Script::IDC_DOWN);
  const zklive::Area a = LiveSelection();
  EXPECT_EQ(2, a.firstRow);
  EXPECT_EQ(2, a.firstCol);
  EXPECT_EQ(CString(L"Width=3.5"), Text(CDlgExcel2Script::IDC_EXPRESSION));
}

TEST_F(StripLiveTest, WithoutLibreOfficeTheStripFallsBackToFilesWithOneMessage) {
  zklive::Detach();
  {
    ZkScopedEnv path("PATH", "/nonexistent");
    CWinApp app(L"wb");
    OpenEditor(app);
    OpenStrip();
    CZkUiScript ui;
    testing::internal::CaptureStderr();
    ZkPressButton(strip_, CDlgExcel2Script::IDC_EXTRACT);
    ZkPressButton(strip_, CDlgExcel2Script::IDC_EXTRACT);
    const std::string said = testing::internal::GetCapturedStderr();
    // no workbook is open anywhere: said on screen, nothing read
    EXPECT_EQ(CString(L""), Text(CDlgExcel2Script::IDC_EXPRESSION));
    EXPECT_EQ((std::vector<CString>(2, CString(L"message ") + CDlgExcel2Script::kNoWorkbookMessage)), ui.m_log);
    // the office layer said once why it works on files
    EXPECT_NE(std::string::npos, said.find("office: LibreOffice")) << said;
    EXPECT_EQ(said.find("office: "), said.rfind("office: ")) << said;
  }
  // back on the pipe of the program's runtime folder (each test has its own)
  ZkScopedEnv runtime("XDG_RUNTIME_DIR", runtime_);
  EXPECT_TRUE(zklive::Attach(false));
}

// The user's own LibreOffice with its windows, started from the desktop's
// menu entry with the workbook; a range is selected with a real mouse drag
// between two cells found by their fill in the server's pixels; the strip
// reads exactly that selection, on the pipe the profile names.
class StripUsersOfficeTest : public StripTest {
 protected:
  void SetUp() override {
    const std::string missing = zktest::UsersCalc::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    StripTest::SetUp();
  }
  void TearDown() override {
    calc_.Stop();
    StripTest::TearDown();
  }
  zktest::UsersCalc calc_;
};

TEST_F(StripUsersOfficeTest, TheStripReadsTheRangeSelectedByMouseInTheUsersOwnCalc) {
  // B1 red and C2 blue, as the user's workbook happens to have them
  const std::vector<zktest::FilledCell> fills = {{"B1", 0xFF0000}, {"C2", 0x0000FF}};
  std::string why;
  ASSERT_TRUE(zktest::FillCells(book_, "Data", fills, &why)) << why;
  ASSERT_TRUE(calc_.Start(book_, fills, &why)) << why;
  const zktest::ScreenPoint b1 = calc_.Cell(0), c2 = calc_.Cell(1);
  ASSERT_LT(b1.x, c2.x);
  ASSERT_LT(b1.y, c2.y);
  // B1 to C2 dragged with the mouse, as the user selects
  calc_.Drag(b1, c2);
  ASSERT_TRUE(calc_.WaitForSelection(1, zklive::Area{1, 2, 2, 3})) << calc_.Shot("selected");
  CWinApp app(L"wb");
  OpenEditor(app);
  OpenStrip();
  ExpectReportLinesOfB1ToC2();
}

// On a private X server with a window manager, the strip opened over the
// editor beside the user's own Calc: it is a window the window manager
// keeps (no override-redirect), transient for the editor, so that Calc
// activated by the user comes above it, and the editor activated brings it
// back above the editor. What the window manager does is read from its own
// properties once it has handled everything asked of it before.
class StripOnScreenTest : public StripTest {
 protected:
  void SetUp() override {
    const std::string missing = zktest::UsersCalc::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    StripTest::SetUp();
  }
  void TearDown() override {
    StripTest::TearDown();
    calc_.Stop();
  }
  std::string X(const std::string& command) { return calc_.Server().Run(command); }
  unsigned long ActiveOnDesktop() { return calc_.Server().WindowProperty(0, "_NET_ACTIVE_WINDOW"); }
  bool Ours(unsigned long id) { return calc_.Server().CardinalProperty(id, "_NET_WM_PID") == long(getpid()); }
  // Waits with this program's messages going on.
  bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    for (int waited = 0; waited < ms; waited += 100) {
      ZkPumpMessages();
      if (done()) return true;
      usleep(100000);
    }
    return done();
  }
  // Waits until the program has taken in where the keyboard went (active
  // here, or gone to another program when active is null), the window
  // manager has handled what the program asked meanwhile, and it shows
  // `top` active with the windows stacked bottom to top as `order`.
  bool Settles(HWND active, unsigned long top, const std::vector<unsigned long>& order, std::string* seen) {
    return WaitFor([&] {
      const ZkXServer& x = calc_.Server();
      if (GetActiveWindow() != active || !x.WindowManagerCaughtUp()) return false;
      ZkPumpMessages();
      if (GetActiveWindow() != active || !x.WindowManagerCaughtUp()) return false;
      *seen = X("xprop -root _NET_CLIENT_LIST_STACKING _NET_ACTIVE_WINDOW");
      return ActiveOnDesktop() == top && ZkXServer::StackedInOrder(x.Stacking(), order);
    });
  }
  zktest::UsersCalc calc_;
};

TEST_F(StripOnScreenTest, TheStripIsTheEditorsOwnWindowAndStaysBelowCalcWhenTheUserTurnsToCalc) {
  const std::vector<zktest::FilledCell> fills = {{"B1", 0xFF0000}};
  std::string why;
  ASSERT_TRUE(zktest::FillCells(book_, "Data", fills, &why)) << why;
  ASSERT_TRUE(calc_.Start(book_, fills, &why)) << why;
  ASSERT_TRUE(ZkStartScreen(calc_.Server().Display().c_str()));
  CWinApp app(L"wb");
  OpenEditor(app);
  frame_->SetWindowPos(NULL, 40, 20, 900, 600, SWP_NOZORDER);
  frame_->ShowWindow(SW_SHOW);
  ZkPumpMessages();
  // as 工具 › Excel 到脚本 opens it
  strip_ = new CDlgExcel2Script(frame_);
  ASSERT_TRUE(strip_->Create(frame_));
  strip_->ShowWindow(SW_SHOW);
  // the editor and the strip, managed by the window manager: the strip is
  // the one transient for the other
  unsigned long editor = 0, strip = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (unsigned long id : calc_.Server().Stacking()) {
      const unsigned long owner = calc_.Server().WindowProperty(id, "WM_TRANSIENT_FOR");
      if (owner && Ours(id) && Ours(owner)) strip = id, editor = owner;
    }
    return strip != 0;
  })) << "the strip is no window the window manager keeps, or has no owner: " << X("xprop -root _NET_CLIENT_LIST_STACKING");
  EXPECT_NE(std::string::npos, X("xwininfo -id " + std::to_string(strip)).find("Override Redirect State: no"));
  EXPECT_EQ(std::string::npos, X("xprop -id " + std::to_string(strip) + " _NET_WM_STATE").find("ABOVE"));
  const std::string name = book_.substr(book_.rfind('/') + 1);
  const std::string calcIds = X("xdotool search --onlyvisible --name '" + name + "'");
  ASSERT_FALSE(calcIds.empty());
  const unsigned long calc = strtoul(calcIds.c_str(), nullptr, 10);
  const HWND here = strip_->GetSafeHwnd(), away = NULL;
  std::string seen;
  ASSERT_TRUE(Settles(here, strip, {calc, editor, strip}, &seen)) << seen;
  const struct Turn {
    const char* what;
    // the windows the user activates in turn; busy: the program takes in
    // none of it until the last one is active
    std::vector<unsigned long> activated;
    bool busy;
    HWND active;
    unsigned long top;
    std::vector<unsigned long> order;
  } turns[] = {
      {"to Calc", {calc}, false, away, calc, {editor, strip, calc}},
      {"back to the editor", {editor}, false, frame_->GetSafeHwnd(), editor, {calc, editor, strip}},
      {"to the strip, then to Calc while the program is busy", {strip, calc}, true, away, calc, {editor, strip, calc}},
      {"to the editor, then to Calc while the program is busy", {editor, calc}, true, away, calc, {editor, strip, calc}},
  };
  for (const Turn& turn : turns) {
    for (unsigned long id : turn.activated) {
      X("xdotool windowactivate --sync " + std::to_string(id));
      if (!turn.busy) ZkPumpMessages();
    }
    EXPECT_TRUE(Settles(turn.active, turn.top, turn.order, &seen))
        << turn.what << ": " << seen << " editor " << editor << " strip " << strip << " calc " << calc
        << " active here " << GetActiveWindow();
  }
}

// Under weston, where the program places no window itself, the strip
// opened over the editor shows above it, at the top of its client area and
// centred on it: the compositor's pixels change from the editor's to the
// strip's in a box of the strip's size inside the editor's, its controls'
// ink in it.
class StripOnWaylandTest : public StripTest {
 protected:
  void SetUp() override {
    if (!ZkWaylandServer::Installed()) GTEST_SKIP() << "weston is not installed (scripts/setup)";
    ASSERT_NE(nullptr, ZkTestCompositor()) << "the private compositor or the window layer did not start";
    StripTest::SetUp();
  }
  // The compositor's pixels once two in a row are the same, the pointer off
  // its output (the caller's to destroy); null after a while.
  static cairo_surface_t* StillPixels() {
    ZkWaylandServer* w = ZkTestCompositor();
    w->Xdo("mousemove --sync 1032 776");
    cairo_surface_t* last = nullptr;
    for (int i = 0; i < 100; ++i) {
      ZkPumpMessages();
      usleep(100000);
      ZkPumpMessages();
      cairo_surface_t* now = w->Screenshot();
      if (!now) continue;
      const size_t bytes = (size_t)cairo_image_surface_get_stride(now) * cairo_image_surface_get_height(now);
      if (last && cairo_image_surface_get_height(last) == cairo_image_surface_get_height(now) &&
          memcmp(cairo_image_surface_get_data(last), cairo_image_surface_get_data(now), bytes) == 0) {
        cairo_surface_destroy(last);
        return now;
      }
      if (last) cairo_surface_destroy(last);
      last = now;
    }
    if (last) cairo_surface_destroy(last);
    return nullptr;
  }
  // The box of the pixels that differ between two pictures, and the dark ones among them.
  static CRect Changed(cairo_surface_t* a, cairo_surface_t* b, int* dark = nullptr) {
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (dark) *dark = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        auto at = [&](cairo_surface_t* s) {
          return *(const unsigned*)(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) +
                                    (size_t)x * 4) & 0xFFFFFF;
        };
        const unsigned now = at(b);
        if (at(a) == now) continue;
        box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
        if (dark && ((now >> 16) & 0xFF) < 100 && ((now >> 8) & 0xFF) < 100 && (now & 0xFF) < 100) ++*dark;
      }
    return box.left == INT_MAX ? CRect() : box;
  }
};

TEST_F(StripOnWaylandTest, TheStripShowsAboveTheEditorAtTheTopOfItsClientArea) {
  cairo_surface_t* bare = StillPixels();
  ASSERT_NE(nullptr, bare);
  CWinApp app(L"wb");
  OpenEditor(app);
  frame_->SetWindowPos(NULL, 40, 20, 900, 600, SWP_NOZORDER);
  frame_->ShowWindow(SW_SHOW);
  cairo_surface_t* editor = StillPixels();
  ASSERT_NE(nullptr, editor);
  const CRect editorBox = Changed(bare, editor);
  ASSERT_FALSE(editorBox.IsRectEmpty()) << "the editor does not show";
  // as 工具 › Excel 到脚本 opens it
  strip_ = new CDlgExcel2Script(frame_);
  ASSERT_TRUE(strip_->Create(frame_));
  strip_->ShowWindow(SW_SHOW);
  cairo_surface_t* opened = StillPixels();
  ASSERT_NE(nullptr, opened);
  int dark = 0;
  const CRect box = Changed(editor, opened, &dark);
  CRect strip;
  strip_->GetWindowRect(&strip);
  auto rect = [](const CRect& r) { return testing::Message() << r.left << "," << r.top << " to " << r.right << "," << r.bottom; };
  SCOPED_TRACE(rect(box) << " changed over the editor at " << rect(editorBox));
  EXPECT_LE(std::abs(box.Width() - strip.Width()), 4) << "the strip is " << strip.Width() << " wide";
  EXPECT_LE(std::abs(box.Height() - strip.Height()), 4) << "the strip is " << strip.Height() << " high";
  EXPECT_TRUE((box & editorBox) == box) << "the strip lies beside the editor";
  EXPECT_LE(std::abs(box.CenterPoint().x - editorBox.CenterPoint().x), 4) << "the strip is not centred on the editor";
  EXPECT_LE(box.top - editorBox.top, 100) << "the strip is not at the editor's top";
  EXPECT_GE(dark, 100) << "the strip shows no controls' ink";
  cairo_surface_destroy(bare);
  cairo_surface_destroy(editor);
  cairo_surface_destroy(opened);
}

TEST(StripPlace, PinnedThirtyPixelsDownWithinTheTaskBar) {
  struct Case {
    CRect proposed, bar;
    CPoint pinned;
  } cases[] = {
      {CRect(100, 500, 500, 560), CRect(0, 1040, 1920, 1080), CPoint(100, 30)},
      // the right edge stays within the task bar's
      {CRect(1700, 10, 2100, 70), CRect(0, 1040, 1920, 1080), CPoint(1520, 30)},
      {CRect(-50, 10, 350, 70), CRect(0, 1040, 1920, 1080), CPoint(-50, 30)},
      // a task bar too near the top: the strip sits on it, never above the screen
      {CRect(100, 500, 500, 560), CRect(0, 80, 1920, 120), CPoint(100, 20)},
      {CRect(100, 500, 500, 560), CRect(0, 50, 1920, 90), CPoint(100, 0)},
      {CRect(100, 500, 500, 560), CRect(0, 0, 1920, 40), CPoint(100, 0)},
      // a task bar narrower than the strip
      {CRect(100, 500, 500, 560), CRect(0, 1040, 300, 1080), CPoint(0, 30)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.pinned, CDlgExcel2Script::PinnedPosition(c.proposed, c.bar))
        << c.proposed.left << "," << c.proposed.top << " / " << c.bar.top;
}

TEST_F(StripTest, TheStripIsDraggedSidewaysButStaysPinned) {
  {
    TaskBar bar(1920, 1080, 40);
    OpenStrip();
    const CRect opened = WindowRect(strip_);
    ASSERT_GT(opened.Width(), 0);
    EXPECT_EQ(30, opened.top);
    EXPECT_EQ((1920 - opened.Width()) / 2, opened.left);
    DragBy(strip_, -300, 400);
    EXPECT_EQ(CPoint(opened.left - 300, 30), WindowRect(strip_).TopLeft());
    DragBy(strip_, 3000, -100);
    EXPECT_EQ(CPoint(1920 - opened.Width(), 30), WindowRect(strip_).TopLeft());
    // a resize keeps it pinned as well
    strip_->SetWindowPos(NULL, 0, 0, opened.Width(), 1030, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(CRect(1920 - opened.Width(), 10, 1920, 1040), WindowRect(strip_));
    CloseStrip();
  }
  // without a task bar it goes where it is dragged
  OpenStrip();
  const CRect opened = WindowRect(strip_);
  DragBy(strip_, 10, 200);
  EXPECT_EQ(CPoint(opened.left + 10, opened.top + 200), WindowRect(strip_).TopLeft());
}

TEST_F(StripTest, TheStripOpensOverTheEditorsClientAreaAndStaysAboveTheEditorOnly) {
  CWinApp app(L"wb");
  OpenEditor(app);
  frame_->SetWindowPos(NULL, 40, 20, 900, 600, SWP_NOZORDER);
  frame_->ShowWindow(SW_SHOW);
  ZkPumpMessages();
  strip_ = new CDlgExcel2Script;
  ASSERT_TRUE(strip_->Create(frame_));
  CRect client;
  frame_->GetClientRect(&client);
  frame_->ClientToScreen(&client);
  const CRect at = WindowRect(strip_);
  EXPECT_GE(at.top, client.top) << "over the editor's title bar or menus";
  EXPECT_LE(std::abs(at.CenterPoint().x - client.CenterPoint().x), 1);
  // another program activated comes above it: it is the editor's, not everybody's
  EXPECT_FALSE(strip_->GetExStyle() & WS_EX_TOPMOST);
  EXPECT_EQ(::GetWindow(strip_->GetSafeHwnd(), GW_OWNER), frame_->GetSafeHwnd());
}

TEST_F(StripTest, ClosingKeepsTheOffsetBoxesAndOpeningRestoresThem) {
  OpenStrip();
  EXPECT_EQ(strip_->GetDlgItem(CDlgExcel2Script::IDC_EXPRESSION), CWnd::GetFocus());
  EXPECT_EQ(3, strip_->m_nFocusField);
  for (CComboBox* box : {&strip_->m_cbOffset1, &strip_->m_cbOffset2}) {
    ASSERT_EQ(4, box->GetCount());
    std::vector<CString> entries;
    for (int i = 0; i < 4; i++) {
      CString e;
      box->GetLBText(i, e);
      entries.push_back(e);
    }
    EXPECT_EQ((std::vector<CString>{L"0, -1", L"0, 1", L"-1,0", L"1,0"}), entries);
    EXPECT_EQ(-1, box->GetCurSel());
  }
  ZkComboPick(strip_->m_cbOffset1.GetSafeHwnd(), 2);
  SetText(CDlgExcel2Script::IDC_OFFSET2, L"3,1");
  strip_->DestroyWindow();
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  EXPECT_EQ(CString(L"-1,0"), sett.GetData(L"EXCEL2SCRIPT", L"sContent0", CString(L"?")));
  EXPECT_EQ(CString(L"3,1"), sett.GetData(L"EXCEL2SCRIPT", L"sContent1", CString(L"?")));
  CloseStrip();
  OpenStrip();
  EXPECT_EQ(2, strip_->m_cbOffset1.GetCurSel());
  CString second;
  strip_->m_cbOffset2.GetWindowText(second);
  EXPECT_EQ(CString(L"3,1"), second);
  EXPECT_EQ(-1, strip_->m_cbOffset2.GetCurSel());
}

}  // namespace excel2script_test
