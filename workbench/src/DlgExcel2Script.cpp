// The Excel-to-script strip.
#include "DlgExcel2Script.h"

#include <afxdisp.h>
#include <excel.h>
#include <wndzk.h>

#include <algorithm>
#include <cwchar>

#include "CCrystalTextBuffer.h"
#include "CellID.h"
#include "DataFile.h"
#include "FrameScript.h"
#include "GridCtrl.h"
#include "LinkExcelInfo.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "TableParam.h"
#include "ViewScript.h"
#include "WndOpr.h"

// Reads cells of the running Excel and turns them into lines of script source or a script variable
// for the main script frame. The button handlers go through WithExcel, which opens a fresh session
// for each piece of work, so nothing of Excel is held between presses. The results land in two
// notes and an expression, which the commit buttons pass on to the editor. m_nFocusField remembers
// which of these the next single read fills, and the offset boxes say where the notes lie relative
// to the current cell.
const wchar_t* const CDlgExcel2Script::kExcelMessage = L"Excel 格式需规整，如设置文字字高不为空！";
const wchar_t* const CDlgExcel2Script::kNoWorkbookMessage =
    L"没有打开的 Excel 工作簿：请先在 Excel（LibreOffice Calc）中打开工作簿并选中单元格。";

namespace excel2script {

void Anchor() {}

// Registers the strip's template from a constructor that runs with the globals, so the IDD is
// known before the first dialog is created.
struct Resources {
  Resources() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    typedef CDlgExcel2Script D;
    ZkDlgTemplate t(D::IDD, L"", 0, 0, 363, 70, DS_SETFONT | WS_POPUP | WS_BORDER | WS_VISIBLE, L"Tahoma", 8);
    const DWORD combo = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
    t.LText(L"注释一(&W)", IDC_STATIC, 4, 8, 36, 10);
    t.ComboBox(D::IDC_OFFSET1, 42, 6, 36, 60, combo);
    t.EditText(D::IDC_NOTE1, 80, 6, 150, 13);
    t.PushButton(L"(&S)", D::IDC_PICK1, 232, 6, 18, 13);
    t.LText(L"二(&E)", IDC_STATIC, 4, 24, 36, 10);
    t.ComboBox(D::IDC_OFFSET2, 42, 22, 36, 60, combo);
    t.EditText(D::IDC_NOTE2, 80, 22, 150, 13);
    t.PushButton(L"(&D)", D::IDC_PICK2, 232, 22, 18, 13);
    t.LText(L"表达式(&Q)", IDC_STATIC, 4, 40, 36, 10);
    t.EditText(D::IDC_EXPRESSION, 42, 38, 188, 13);
    t.PushButton(L"(&A)", D::IDC_READ, 232, 38, 18, 13);
    t.DefPushButton(L"提取单元格 (Enter)", D::IDC_EXTRACT, 254, 6, 54, 13);
    t.PushButton(L"提交代码 (Space)", D::IDC_COMMIT_CODE, 254, 22, 54, 13);
    t.PushButton(L"提交变量 (&Variable)", D::IDC_COMMIT_VARIABLE, 254, 38, 54, 13);
    t.PushButton(L"<", D::IDC_LEFT, 42, 54, 20, 12);
    t.PushButton(L"/\\", D::IDC_UP, 64, 54, 20, 12);
    t.PushButton(L"\\/", D::IDC_DOWN, 86, 54, 20, 12);
    t.PushButton(L">", D::IDC_RIGHT, 108, 54, 20, 12);
    t.PushButton(L"WO&RD(\"\",\"\")", D::IDC_WORD, 310, 6, 49, 13);
    t.PushButton(L"SetExcel&Name", D::IDC_SET_NAME, 310, 22, 49, 13);
    t.PushButton(L"取消(&C)", IDCANCEL, 310, 38, 49, 13);
    AfxRegisterDialog(self, t);
  }
};
const Resources g_resources;

// The cells an operation covers (rows and columns from 1, inclusive).
struct CellRect {
  int row1, col1, row2, col2;
};

// A failure of Excel met on the way (thrown as the dispatch drivers do).
[[noreturn]] void Fail() { AfxThrowOleDispatchException(0, L"Excel did not answer as expected."); }

// Takes v over: the by-value copy shares its BSTR or object with the caller, who must not clear it
// again. Empty, null and unconvertible values give an empty text.
CString VariantText(VARIANT v) {
  CString s;
  if (v.vt == VT_BSTR) {
    s = v.bstrVal;
  } else if (v.vt != VT_EMPTY && v.vt != VT_NULL) {
    VARIANT t;
    VariantInit(&t);
    if (SUCCEEDED(VariantChangeType(&t, &v, 0, VT_BSTR))) s = t.bstrVal;
    VariantClear(&t);
  }
  VariantClear(&v);
  return s;
}

// The selection clipped to the used range of the sheet; the whole used range
// when there is no valid selection.
CellRect SelectionRect(_Worksheet& sheet, const CLinkExcelInfo& sel) {
  Range used(sheet.GetUsedRange());
  const int r0 = int(used.GetRow()), c0 = int(used.GetColumn());
  const int nr = int(Range(used.GetRows()).GetCount()), nc = int(Range(used.GetColumns()).GetCount());
  CellRect r{r0, c0, r0 + nr - 1, c0 + nc - 1};
  if (sel.IsSelectRange()) {
    r.row2 = std::min(sel.nEndRow, r0 + nr - 1);
    r.col2 = std::min(sel.nEndCol, c0 + nc - 1);
    // With used rows 2 to 10, a selection of rows 4 to 20 gives 4 to 10. One starting at row 15
    // lies below the data, so the start falls back to 2. One ending at row 1 leaves row2 less than
    // row1, and a loop over it visits nothing.
    r.row1 = sel.nStartRow > r0 && sel.nStartRow <= r.row2 ? sel.nStartRow : r0;
    r.col1 = sel.nStartCol > c0 && sel.nStartCol <= r.col2 ? sel.nStartCol : c0;
  }
  return r;
}

// The cell (row, col) of the sheet, for a Range driver to take over.
LPDISPATCH CellAt(_Worksheet& sheet, int row, int col) {
  Range cells(sheet.GetCells());
  VARIANT v = cells.GetItem(COleVariant(long(row)), COleVariant(long(col)));
  // On success the reference inside v passes to the caller, so v is cleared only on the failing
  // path.
  if (v.vt != VT_DISPATCH || !v.pdispVal) {
    VariantClear(&v);
    Fail();
  }
  return v.pdispVal;
}

// The cell's defined name (of a sheet-level name the part after "!"), else
// its reference such as "A1". A name that cannot be read leaves the
// reference.
CString CellLabel(Range& cell, int row, int col) {
  // The reference stands until a name proves readable, so each way out of the try leaves a usable
  // label. A name text of Sheet1!width gives width.
  CString label = CGridCtrl::GetCellNo(CCellID(row, col));
  try {
    VARIANT v = cell.GetName();
    if (v.vt == VT_DISPATCH && v.pdispVal) {
      Name name(v.pdispVal);
      CString text = name.GetName();
      const int bang = text.Find(L'!');
      if (bang >= 0) text = text.Mid(bang + 1);
      if (!text.IsEmpty()) label = text;
    } else {
      VariantClear(&v);
    }
  } catch (CException* e) {
    // Excel raises an error when an unnamed cell is asked for its name, so this is an ordinary
    // path and needs no message.
    e->Delete();
  }
  return label;
}

// Text placed between double quotes of script source.
CString Literal(CString text) {
  // Backslashes first: in the reverse order the backslash put before a quote would itself be
  // doubled, and the quote would end the literal.
  text.Replace(L"\\", L"\\\\");
  text.Replace(L"\"", L"\\\"");
  return text;
}

// One Excel operation: attached afresh, the selection read, the active sheet
// taken; everything is released when it ends.
struct ExcelSession {
  _Application app;
  CLinkExcelInfo sel;
  _Worksheet sheet;
  enum Outcome { kOpen, kNoExcel, kNoWorkbook };
  // kNoExcel when Excel cannot be reached (said where it failed); kNoWorkbook
  // when none is open: an Excel started here has only its own empty
  // workbook, which is not the user's, and it is let go again. Failures
  // while the sheet is taken are thrown.
  Outcome Open() {
    int created = 0;
    if (!CTableParam::OpenExcelApp(app, &created)) return kNoExcel;
    if (created) {
      app.Quit();
      return kNoWorkbook;
    }
    LPDISPATCH active = app.GetActiveSheet();
    if (!active) return kNoWorkbook;
    sheet.AttachDispatch(active);
    CTableParam::GetExcelSelect(app, sel, 0);
    return kOpen;
  }
};

// One press of a button: a missing workbook is said once, however many
// cells the button reads.
int g_actionDepth = 0;
// Reset by the outermost UserAction only. MoveAndExtract holds one action while OnExtract opens a
// second, so a press that opens up to four sessions still gives one message.
bool g_toldNoWorkbook = false;
struct UserAction {
  UserAction() {
    if (g_actionDepth++ == 0) g_toldNoWorkbook = false;
  }
  ~UserAction() { g_actionDepth--; }
  UserAction(const UserAction&) = delete;
  UserAction& operator=(const UserAction&) = delete;
};

// Runs work(session) on the active sheet under the wait cursor, when Excel
// can be reached; a failure of Excel's automation gives the Excel message,
// a missing workbook says so.
template <class Work>
void WithExcel(Work&& work) {
  // work has finished when WithExcel returns, so callers may capture locals by reference. After a
  // failure those locals keep what they held, which is why callers set an empty or false result
  // first.
  ExcelSession xl;
  CWaitCursor wait;
  try {
    switch (xl.Open()) {
      case ExcelSession::kOpen: work(xl); return;
      case ExcelSession::kNoExcel: return;
      case ExcelSession::kNoWorkbook: break;
    }
  } catch (CException* e) {
    e->Delete();
    AfxMessageBox(CDlgExcel2Script::kExcelMessage);
    return;
  }
  if (!g_toldNoWorkbook) AfxMessageBox(CDlgExcel2Script::kNoWorkbookMessage, MB_OK | MB_ICONINFORMATION);
  g_toldNoWorkbook = g_actionDepth > 0;
}

// visit(cell, row, col) for every cell of the selection, row by row.
template <class Visit>
void ForEachSelectedCell(Visit&& visit) {
  // The whole pass is one session. An MFC exception from visit ends it at that cell, while the
  // work done on earlier cells stays.
  WithExcel([&](ExcelSession& xl) {
    const CellRect r = SelectionRect(xl.sheet, xl.sel);
    for (int row = r.row1; row <= r.row2; row++)
      for (int col = r.col1; col <= r.col2; col++) {
        Range cell(CellAt(xl.sheet, row, col));
        visit(cell, row, col);
      }
  });
}

// Looked up at each use, so the strip stores no pointer to the editor; NULL when the main window
// is another kind of frame.
CFrameScript* MainScriptFrame() { return dynamic_cast<CFrameScript*>(AfxGetMainWnd()); }

CViewScript* MainScriptView() {
  CFrameScript* frame = MainScriptFrame();
  return frame ? frame->GetViewScript() : NULL;
}

}  // namespace excel2script

using namespace excel2script;

BEGIN_MESSAGE_MAP(CDlgExcel2Script, CDialog)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_EXTRACT, &CDlgExcel2Script::OnExtract)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_COMMIT_CODE, &CDlgExcel2Script::OnCommitCode)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_COMMIT_VARIABLE, &CDlgExcel2Script::OnCommitVariable)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_WORD, &CDlgExcel2Script::OnWordLines)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_SET_NAME, &CDlgExcel2Script::OnSetExcelName)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_PICK1, &CDlgExcel2Script::OnPick1)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_PICK2, &CDlgExcel2Script::OnPick2)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_READ, &CDlgExcel2Script::OnReadCell)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_LEFT, &CDlgExcel2Script::OnMoveLeft)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_UP, &CDlgExcel2Script::OnMoveUp)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_DOWN, &CDlgExcel2Script::OnMoveDown)
  ON_BN_CLICKED(CDlgExcel2Script::IDC_RIGHT, &CDlgExcel2Script::OnMoveRight)
  ON_EN_SETFOCUS(CDlgExcel2Script::IDC_NOTE1, &CDlgExcel2Script::OnFocusNote1)
  ON_EN_SETFOCUS(CDlgExcel2Script::IDC_NOTE2, &CDlgExcel2Script::OnFocusNote2)
  ON_EN_SETFOCUS(CDlgExcel2Script::IDC_EXPRESSION, &CDlgExcel2Script::OnFocusExpression)
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_LBUTTONDOWN()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgExcel2Script::CDlgExcel2Script(CWnd* pParent)
    : CDialog(IDD, pParent), m_nFocusField(3), m_bAutoDelete(FALSE) {}

CDlgExcel2Script::~CDlgExcel2Script() {}

BOOL CDlgExcel2Script::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

void CDlgExcel2Script::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_NOTE1, m_sNote1);
  DDX_Text(pDX, IDC_NOTE2, m_sNote2);
  DDX_Text(pDX, IDC_EXPRESSION, m_sExpression);
  DDX_Control(pDX, IDC_OFFSET1, m_cbOffset1);
  DDX_Control(pDX, IDC_OFFSET2, m_cbOffset2);
}

BOOL CDlgExcel2Script::OnInitDialog() {
  CDialog::OnInitDialog();
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  const CString saved[2] = {sett.GetData(L"EXCEL2SCRIPT", L"sContent0", CString()),
                            sett.GetData(L"EXCEL2SCRIPT", L"sContent1", CString())};
  CComboBox* boxes[2] = {&m_cbOffset1, &m_cbOffset2};
  for (int i = 0; i < 2; i++) {
    for (const wchar_t* entry : {L"0, -1", L"0, 1", L"-1,0", L"1,0"}) boxes[i]->AddString(entry);
    CWndOpr::SetComboString(boxes[i], saved[i]);
  }
  // Over the editor it serves, at the top of its client area: its title bar
  // and menus stay free. Owned by the editor, it stays above the editor only,
  // not above other programs the user turns to. Without an editor: centred
  // across the screen near the top (the pinning keeps it there).
  CRect rect;
  GetWindowRect(&rect);
  const int screenCx = GetSystemMetrics(SM_CXSCREEN);
  int x = (screenCx - rect.Width()) / 2, y = kPinnedTop;
  CWnd* owner = GetOwner() ? GetOwner() : GetParent();
  if (owner && owner->GetSafeHwnd() && owner->IsWindowVisible()) {
    CRect client;
    owner->GetClientRect(&client);
    owner->ClientToScreen(&client);
    x = client.CenterPoint().x - rect.Width() / 2;
    y = client.top;
  }
  x = std::max(0, std::min(x, screenCx - rect.Width()));
  SetWindowPos(nullptr, x, std::max(0, y), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  m_nFocusField = 3;
  GotoDlgCtrl(GetDlgItem(IDC_EXPRESSION));
  // FALSE because the focus is already set; TRUE would make the dialog manager move it to the
  // first control that takes input.
  return FALSE;
}

void CDlgExcel2Script::OnOK() {
  // Enter extracts; the strip never closes on it.
  OnExtract();
}

void CDlgExcel2Script::OnCancel() {
  // EndDialog, which the base OnCancel calls, only hides a modeless window, so outside a modal
  // loop the window is destroyed instead, which leads on to PostNcDestroy.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
    CDialog::OnCancel();
  else
    DestroyWindow();
}

void CDlgExcel2Script::PostNcDestroy() {
  CDialog::PostNcDestroy();
  // Has to stay last, as no member may be touched afterwards. m_bAutoDelete may be set only for a
  // strip made with new.
  if (m_bAutoDelete) delete this;
}

// --- Excel ------------------------------------------------------------------------------

CString CDlgExcel2Script::ExtractCellText(int nMode, int nRowOffset, int nColOffset) {
  CString result;
  WithExcel([&](ExcelSession& xl) {
    const CellRect r = SelectionRect(xl.sheet, xl.sel);
    // Offsets count from the top left cell of the clipped selection: from B2, row 0 and column -1
    // lead to A2. Off the sheet's edge the text stays empty.
    const int row = r.row1 + nRowOffset, col = r.col1 + nColOffset;
    if (row < 1 || col < 1) return;
    Range cell(CellAt(xl.sheet, row, col));
    CString formula = VariantText(cell.GetFormula());
    formula.Replace(L"\n", L"\r\n");
    // Modes 1 and 2 give the bare formula for a note. The expression gets the label in front: B2
    // holding =A1*2 gives B2=A1*2, and B2 holding 5 gives B2=5.
    const CString label = CellLabel(cell, row, col);
    if (nMode == 1 || nMode == 2)
      result = formula;
    else if (formula.Left(1) == L"=")
      result = label + formula;
    else
      result = label + L"=" + formula;
  });
  return result;
}

void CDlgExcel2Script::SelectExcelCell(int nRowStep, int nColStep) {
  WithExcel([&](ExcelSession& xl) {
    if (!xl.sel.IsSelectRange()) return;
    // Steps count from the start of the selection, so a larger range shrinks to one cell. At row
    // or column 1 a step back stays there.
    const int row = std::max(1, xl.sel.nStartRow + nRowStep);
    const int col = std::max(1, xl.sel.nStartCol + nColStep);
    Range cell(CellAt(xl.sheet, row, col));
    VARIANT done = cell.Select();
    VariantClear(&done);
  });
}

// Turns the extent of the selection into an offset text and leaves one cell current. For B2:C2 the
// spans are 0 and 1. With nSign -1 the text is "0, -1" and C2 becomes current, from where the
// offset leads back to B2; with nSign 1 it is "0, 1" and B2 is current.
CString CDlgExcel2Script::GetSelectionOffset(int nSign) {
  CString text;
  int rowSpan = 0, colSpan = 0;
  bool selected = false;
  WithExcel([&](ExcelSession& xl) {
    if (!xl.sel.IsSelectRange()) return;
    const CellRect r = SelectionRect(xl.sheet, xl.sel);
    rowSpan = r.row2 - r.row1;
    colSpan = r.col2 - r.col1;
    selected = true;
  });
  if (!selected) return text;
  // The longer direction decides and a tie goes to the columns, so a single cell gives "0, 0".
  if (colSpan < rowSpan)
    text.Format(L"%d,0", nSign * rowSpan);
  else
    text.Format(L"0, %d", nSign * colSpan);
  if (nSign < 0)
    SelectExcelCell(rowSpan, colSpan);
  else
    SelectExcelCell(0, 0);
  return text;
}

// --- buttons ----------------------------------------------------------------------------

void CDlgExcel2Script::OnExtract() {
  UserAction action;
  // Loads the typed texts first; otherwise UpdateData(FALSE) at the end would put an older value
  // over a note that has no offset and is not read again.
  if (!UpdateData(TRUE)) return;
  m_sExpression = ExtractCellText(0, 0, 0);
  CComboBox* boxes[2] = {&m_cbOffset1, &m_cbOffset2};
  CString* notes[2] = {&m_sNote1, &m_sNote2};
  for (int i = 0; i < 2; i++) {
    CString offset;
    boxes[i]->GetWindowText(offset);
    if (offset.IsEmpty()) continue;
    CString cols;
    // "0, -1" gives row 0 and column -1, as _wtoi skips the blank. Mode i + 1 asks for the bare
    // formula.
    const CString rows = CStringOpr::SpliteString(offset, L",", &cols);
    *notes[i] = ExtractCellText(i + 1, _wtoi(rows), _wtoi(cols));
  }
  UpdateData(FALSE);
}

void CDlgExcel2Script::MoveAndExtract(int nRowStep, int nColStep) {
  UserAction action;
  // Selects before extracting, since OnExtract reads Excel's selection anew.
  SelectExcelCell(nRowStep, nColStep);
  OnExtract();
}

void CDlgExcel2Script::OnMoveLeft() { MoveAndExtract(0, -1); }
void CDlgExcel2Script::OnMoveUp() { MoveAndExtract(-1, 0); }
void CDlgExcel2Script::OnMoveDown() { MoveAndExtract(1, 0); }
void CDlgExcel2Script::OnMoveRight() { MoveAndExtract(0, 1); }

void CDlgExcel2Script::OnPick1() {
  UserAction action;
  // Aims the next single read at note 1. The offset below is negative because this note lies
  // before the cell that is current afterwards.
  m_nFocusField = 1;
  const CString offset = GetSelectionOffset(-1);
  // An old list choice must not stand for a typed offset at closing.
  m_cbOffset1.SetCurSel(-1);
  CWndOpr::SetComboString(&m_cbOffset1, offset);
}

void CDlgExcel2Script::OnPick2() {
  UserAction action;
  m_nFocusField = 2;
  const CString offset = GetSelectionOffset(1);
  m_cbOffset2.SetCurSel(-1);
  CWndOpr::SetComboString(&m_cbOffset2, offset);
}

void CDlgExcel2Script::OnReadCell() {
  UserAction action;
  // The field the user last worked in (or picked for) takes the current
  // cell; the next read goes to the expression again.
  const int field = m_nFocusField;
  m_nFocusField = 3;
  if (!UpdateData(TRUE)) return;
  if (field == 1)
    m_sNote1 = ExtractCellText(1, 0, 0);
  else if (field == 2)
    m_sNote2 = ExtractCellText(2, 0, 0);
  else
    m_sExpression = ExtractCellText(0, 0, 0);
  UpdateData(FALSE);
}

void CDlgExcel2Script::OnFocusNote1() { m_nFocusField = 1; }
void CDlgExcel2Script::OnFocusNote2() { m_nFocusField = 2; }
void CDlgExcel2Script::OnFocusExpression() { m_nFocusField = 3; }

bool CDlgExcel2Script::InsertScriptLine(const CString& line) {
  CViewScript* view = MainScriptView();
  CCrystalTextBuffer* buffer = view ? view->LocateTextBuffer() : NULL;
  if (!buffer) return false;
  const int at = view->GetCursorPos().y + 1;
  const CStringA bytes = WCharToChar(line);
  buffer->InsertLine(bytes.GetString(), bytes.GetLength(), std::min(at, buffer->GetLineCount()));
  // The frame must ask before the inserted lines are lost.
  buffer->SetModified(TRUE);
  if (CFrameScript* frame = MainScriptFrame()) frame->SetModified(1);
  buffer->UpdateViews(NULL, NULL, UPDATE_HORZRANGE | UPDATE_VERTRANGE);
  view->SetCursorPos(CPoint(0, std::min(at, buffer->GetLineCount() - 1)));
  return true;
}

void CDlgExcel2Script::ShowScriptCaret(bool bInserted) {
  CViewScript* view = MainScriptView();
  CCrystalTextBuffer* buffer = view ? view->LocateTextBuffer() : NULL;
  if (!buffer) return;
  int line = view->GetCursorPos().y + (bInserted ? 0 : 1);
  line = std::max(0, std::min(line, buffer->GetLineCount() - 1));
  view->EnsureVisible(CPoint(0, line));
  view->UpdateWindow();
  view->Invalidate(TRUE);
}

// With the notes width and mm and the expression B2=5, two lines go in: //width mm and, below it,
// double B2=5;. The notes are cleared afterwards while the expression stays.
void CDlgExcel2Script::OnCommitCode() {
  if (!UpdateData(TRUE)) return;
  UpdateData(FALSE);
  if (!MainScriptView()) return;
  bool inserted = false;
  if (!m_sNote1.IsEmpty() || !m_sNote2.IsEmpty()) {
    CString line;
    line.Format(L"//%s %s", m_sNote1.GetString(), m_sNote2.GetString());
    inserted = InsertScriptLine(line) || inserted;
  }
  if (!m_sExpression.IsEmpty()) {
    CString line;
    line.Format(L"double %s;", m_sExpression.GetString());
    // The call stands before ||; the other way round, an inserted comment line would short-circuit
    // and this line would never go in.
    inserted = InsertScriptLine(line) || inserted;
  }
  ShowScriptCaret(inserted);
  if (UpdateData(TRUE)) {
    m_sNote1.Empty();
    m_sNote2.Empty();
    UpdateData(FALSE);
    m_nFocusField = 3;
  }
}

void CDlgExcel2Script::OnCommitVariable() {
  if (!UpdateData(TRUE)) return;
  UpdateData(FALSE);
  CFrameScript* frame = MainScriptFrame();
  if (!frame) return;
  // Works on a copy: it is filled from the views, gets the variable appended and goes back to the
  // views, while frame->m_script itself is only read here.
  JScript copy = frame->m_script;
  frame->UpdateDataFromView(copy, 1);
  JVariable var;
  var.m_nType = 0;
  CString value;
  // The first equals sign divides name and value: B2=2*B1 gives the name B2 and the value 2*B1.
  // Without one the whole text is the name and the value stays empty.
  const int eq = m_sExpression.Find(L'=');
  var.m_sName = eq >= 0 ? m_sExpression.Left(eq) : m_sExpression;
  if (eq >= 0) value = m_sExpression.Mid(eq + 1);
  var.m_sValue = value;
  // Only a whole number text counts; "2*B1" is no number.
  CString trimmed = value;
  trimmed.Trim();
  wchar_t* end = NULL;
  const double number = trimmed.IsEmpty() ? 0.0 : std::wcstod(trimmed.GetString(), &end);
  // wcstod stops at the * of 2*B1, so end is short of the terminator and the number is 0. For an
  // empty value end is still NULL, which gives 0 too.
  var.m_dValue = end && *end == L'\0' ? number : 0.0;
  var.m_sCaption = m_sNote1;
  var.m_sUnit = m_sNote2;
  copy.m_aVariable.Add(var);
  frame->UpdateViewFromData(copy, 1);
}

void CDlgExcel2Script::OnWordLines() {
  UserAction action;
  if (!MainScriptView()) return;
  ForEachSelectedCell([&](Range& cell, int row, int col) {
    const CString label = CellLabel(cell, row, col);
    CString line;
    // For B2 this gives word("[/B2]", X2S(B2)); with the label escaped inside the quotes and bare
    // as the argument.
    line.Format(L"word(\"[/%s]\", X2S(%s));", Literal(label).GetString(), label.GetString());
    const bool inserted = InsertScriptLine(line);
    ShowScriptCaret(inserted);
  });
}

void CDlgExcel2Script::OnSetExcelName() {
  UserAction action;
  ForEachSelectedCell([&](Range& cell, int row, int col) {
    CString text;
    text.Format(L"[/%s]", CellLabel(cell, row, col).GetString());
    // Replaces the cell's content, formulas included, with its label as a mark, such as [/B2].
    // Without a valid selection this covers the whole used range.
    cell.SetValue(COleVariant(text));
  });
}

// --- the window -------------------------------------------------------------------------

CPoint CDlgExcel2Script::PinnedPosition(const CRect& proposed, const CRect& taskBar) {
  // proposed.top plays no part, so the strip slides sideways only. With a task bar at top 1040 and
  // right 1920 and a strip 600 by 120, a left of 1500 becomes 1320. A task bar along the upper
  // edge has top 0, which gives -120 and then 0.
  const int width = proposed.Width(), height = proposed.Height();
  int top = kPinnedTop;
  if (height + kPinnedTop > taskBar.top) top = taskBar.top - height;
  if (top < 0) top = 0;
  int left = proposed.left;
  if (left + width > taskBar.right) left = std::max(0, int(taskBar.right) - width);
  return CPoint(left, top);
}

void CDlgExcel2Script::OnWindowPosChanging(WINDOWPOS* pPos) {
  CDialog::OnWindowPosChanging(pPos);
  CWnd* bar = CWnd::FindWindow(L"Shell_TrayWnd", NULL);
  if (!bar) return;
  CRect barRect, rect;
  bar->GetWindowRect(&barRect);
  GetWindowRect(&rect);
  // With SWP_NOMOVE or SWP_NOSIZE set, the matching members of pPos do not count, so the present
  // rectangle fills in.
  const int x = (pPos->flags & SWP_NOMOVE) ? rect.left : pPos->x;
  const int y = (pPos->flags & SWP_NOMOVE) ? rect.top : pPos->y;
  const int cx = (pPos->flags & SWP_NOSIZE) ? rect.Width() : pPos->cx;
  const int cy = (pPos->flags & SWP_NOSIZE) ? rect.Height() : pPos->cy;
  const CPoint pinned = PinnedPosition(CRect(x, y, x + cx, y + cy), barRect);
  if (pinned.x == x && pinned.y == y) return;
  // Any change of place or size keeps the strip pinned.
  pPos->x = pinned.x;
  pPos->y = pinned.y;
  // With the flag left set, the corrected x and y would be ignored for a request that only changes
  // the size.
  pPos->flags &= ~SWP_NOMOVE;
}

void CDlgExcel2Script::OnLButtonDown(UINT nFlags, CPoint point) {
  // No caption bar: a press anywhere in the strip drags it.
  CPoint screen = point;
  // WM_NCLBUTTONDOWN carries screen coordinates; HTCAPTION starts the system's move loop, whose
  // steps pass through OnWindowPosChanging.
  ClientToScreen(&screen);
  SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  (void)nFlags;
}

void CDlgExcel2Script::OnDestroy() {
  // The controls still exist here, since WM_DESTROY reaches the parent before its children; later
  // their texts could no longer be read.
  if (UpdateData(TRUE)) {
    UpdateData(FALSE);
    CWndOpr::SetComboSelOKData(&m_cbOffset1);
    CWndOpr::SetComboSelOKData(&m_cbOffset2);
    CString first, second;
    m_cbOffset1.GetWindowText(first);
    m_cbOffset2.GetWindowText(second);
    CDataFile sett(STDGlobeInfo()->GetSettFile());
    sett.SetData(L"EXCEL2SCRIPT", L"sContent0", first.GetString());
    sett.SetData(L"EXCEL2SCRIPT", L"sContent1", second.GetString());
  }
  CDialog::OnDestroy();
}
