// The table's access to Excel: finding or starting the application,
// opening the linked workbook, reading the user's selection, reading a sheet
// into a table and writing a table into a new workbook.
#include <ProgressWnd.h>
#include <afxdisp.h>
#include <afxole.h>
#include <afxwin.h>
#include <excel.h>
#include <wordauto.h>
#include <wndwait.h>
#include <windows.h>

#include <JStyle.h>
#include <xlauto.h>
#include <xlbook.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "LinkExcelInfo.h"
#include "TableParam.h"
#include "TableExcelRange.h"

namespace {

COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

bool InitOle() { return AfxOleInit() != FALSE; }

// --- values of automation calls -----------------------------------------------------
// A variant a call answered, converted; a value that does not convert raises
// as a failing call would.
double Number(VARIANT v) {
  COleVariant c;
  c.Attach(v);
  c.ChangeType(VT_R8);
  return c.dblVal;
}

long Whole(VARIANT v) {
  COleVariant c;
  c.Attach(v);
  c.ChangeType(VT_I4);
  return c.lVal;
}

CString Text(VARIANT v) {
  COleVariant c;
  c.Attach(v);
  c.ChangeType(VT_BSTR);
  return CString(c.bstrVal);
}

// VT_BOOL true or false; VT_NULL (mixed) is neither.
bool IsTrue(const VARIANT& v) { return v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE; }

// The range a variant carries (Cells.Item answers one).
LPDISPATCH Dispatch(VARIANT v) {
  if (v.vt != VT_DISPATCH || !v.pdispVal) {
    VariantClear(&v);
    AfxThrowOleException(DISP_E_TYPEMISMATCH);
  }
  return v.pdispVal;  // the variant's reference goes to the caller
}

LPDISPATCH CellAt(Range& cells, long row, long col) {
  return Dispatch(cells.GetItem(COleVariant(row), COleVariant(col)));
}

long CountOf(LPDISPATCH rowsOrColumns) { return Range(rowsOrColumns).GetCount(); }

// Excel's alignments and the table's codes (0 left/top, 1 centre, 2 right/bottom).
int HAlignCode(long excel, int code) {
  switch (excel) {
    case -4131:
    case 1: return 0;
    case -4108: return 1;
    case -4152: return 2;
    default: return code;
  }
}

int VAlignCode(long excel, int code) {
  switch (excel) {
    case -4160: return 0;
    case -4108: return 1;
    case -4107: return 2;
    default: return code;
  }
}

long ExcelHAlign(int code) { return code == 0 ? -4131 : code == 1 ? -4108 : code == 2 ? -4152 : 1; }
long ExcelVAlign(int code) { return code == 0 ? -4160 : code == 1 ? -4108 : code == 2 ? -4107 : 1; }

// The progress window of a read or a write: modal, 0 to 100.
class Progress {
 public:
  // owner: the window disabled meanwhile (null: the thread's main window)
  Progress(const wchar_t* caption, CWnd* owner) {
    m_wnd.Create(owner, caption, TRUE);
    m_wnd.GoModal(caption, TRUE);
    m_wnd.SetRange(0, 100, 1);
  }
  ~Progress() { m_wnd.DestroyWindow(); }
  // Shows the step and pumps; false once the user cancelled.
  bool Step(int pos, const CString& text) {
    m_wnd.SetText(text);
    m_wnd.SetPos(pos);
    m_wnd.PeekAndPump(TRUE);
    m_last = pos;
    m_since = 0;
    return !m_wnd.Cancelled();
  }
  // Whether a step at pos is worth showing: the first, one that moves the
  // bar, and one in every thousand, so that a large sheet is not held up
  // by its window while Escape is still seen at once.
  bool Due(int pos) { return pos != m_last || ++m_since >= 1024; }

 private:
  CProgressWnd m_wnd;
  int m_last = -1, m_since = 0;
};

// One run of superscript characters is one "{{up|" … "}}".
struct UpMarks {
  bool open = false;
  void Add(CString& text, bool up, const CString& ch) {
    if (up && !open) text += L"{{up|";
    else if (!up && open) text += L"}}";
    open = up;
    text += ch;
  }
  void End(CString& text) {
    if (open) text += L"}}";
    open = false;
  }
};

const wchar_t kCancelHint[] = L"\n\n点击Cancel按钮或按Esc键停止！";

// Sizes a read appends when Excel cannot give them, as a revised table
// would make them.
const double kDefaultRowHeight = 10.0;
const double kDefaultColWidth = 30.0;

}  // namespace

namespace {

// --- the workbook model, read and written directly -----------------------------------
// A sheet of the office layer is read and written through its model: the
// same values as the automation calls give, without a call per cell.

const wchar_t kReadMerges[] = L"正在读取 Excel...合并单元格";

bool Mixed(const zkxl::XlWorkbook& wb, const zkxl::XlCell* c, bool superscript, double* size) {
  const zkxl::XlStyle& st = wb.styles[size_t(c ? c->style : 0)];
  double firstSize = st.fontSize;
  bool firstUp = st.superscript, mixed = false;
  if (c) {
    double sz;
    bool up;
    for (size_t k = 0; ZkXlLookAt(wb, *c, k, &sz, &up); k++) {
      if (k == 0) firstSize = sz, firstUp = up;
      else if (superscript ? up != firstUp : sz != firstSize) mixed = true;
      if (mixed) break;
    }
  }
  if (size) *size = firstSize;
  return mixed;
}

// Reads rows x cols cells from (firstRow, firstCol) into table; 0 when cancelled.
int ReadModel(const zkxl::XlWorkbook& wb, const zkxl::XlSheet& s, const CExcelSetup& setup, long firstRow,
              long firstCol, long rows, long cols, CTableParam& table, Progress& progress, int scaleRule) {
  std::vector<bool> merged;
  merged.reserve(size_t(rows * cols));
  // rows and cells are made in their places, never copied
  table.SetSize(table.GetSize(), rows);
  table.arRowHeight.SetSize(table.arRowHeight.GetSize(), rows);
  for (long i = firstRow; i < firstRow + rows; i++) {
    const INT_PTR at = table.Add(RowCell());
    RowCell& row = table[at];
    row.SetSize(cols);
    auto it = s.cells.lower_bound(zkxl::XlSheet::Key(int(i), int(firstCol)));
    for (long j = firstCol; j < firstCol + cols; j++) {
      const zkxl::XlCell* c = nullptr;
      while (it != s.cells.end() && it->first < zkxl::XlSheet::Key(int(i), int(j))) ++it;
      if (it != s.cells.end() && it->first == zkxl::XlSheet::Key(int(i), int(j))) c = &it->second;
      sCellText& cell = row[j - firstCol];
      CString text = ZkXlShownText(wb, c).c_str();
      if (Mixed(wb, c, true, nullptr)) {
        // one run of superscript characters is one "{{up|" … "}}"
        text.Empty();
        UpMarks marks;
        double sz;
        bool up;
        for (size_t k = 0; ZkXlLookAt(wb, *c, k, &sz, &up); k++) marks.Add(text, up, CString(c->text[k]));
        marks.End(text);
      }
      text.Replace(L"\n", L"\r\n");
      cell.sText = text;
      const double height = s.RowHeight(int(i));
      if (j == firstCol)
        table.arRowHeight.Add(setup.nFixedSize ? double(setup.nRowHeight) : double(int(height / setup.dScale + 0.5)));
      if (i == firstRow) {
        const double width = zkxl::ZkXlCharsToPoints(s.ColWidth(int(j)));
        if (setup.nFixedSize && height <= 0 && scaleRule) {
          // no proportion to a row without height: the scale's rule
          table.arColWidth.Add(double(int(width / setup.dScale + 0.5)));
        } else if (setup.nFixedSize && height <= 0) {
          // no proportion to a row without height: the previous width
          INT_PTR n = table.arColWidth.GetSize();
          table.arColWidth.Add(n ? table.arColWidth[n - 1] : kDefaultColWidth);
        } else {
          table.arColWidth.Add(setup.nFixedSize ? double(int(width * setup.nRowHeight / height + 0.5))
                                                : double(int(width / setup.dScale + 0.5)));
        }
      }
      const zkxl::XlRect area = s.MergeAreaOf(int(i), int(j));
      merged.push_back(area.row1 != area.row2 || area.col1 != area.col2);
      double size;
      if (setup.nFixedSize) cell.dTextHeight = int(setup.dTextHeight * 2 + 0.5) / 2.0;
      else if (!Mixed(wb, c, false, &size)) cell.dTextHeight = int(size / (setup.dScale / 2) + 0.5) / 2.0;
      const zkxl::XlStyle& st = wb.styles[size_t(c ? c->style : 0)];
      cell.m_nHAlign = HAlignCode(st.hAlign, cell.m_nHAlign);
      cell.m_nVAlign = VAlignCode(st.vAlign, cell.m_nVAlign);
      const int pos = int(((i - firstRow) * cols + (j - firstCol) + 1) * 80 / rows / cols);
      if (progress.Due(pos)) {
        CString step;
        step.Format(L"正在读取 Excel...第 %d 行, 第 %d 列", int(i), int(j));
        if (!progress.Step(pos, step + kCancelHint)) {
          table.RemoveAt(at);  // the row being read is dropped
          return 0;
        }
      }
    }
  }
  const CString mergeText = CString(kReadMerges) + kCancelHint;
  for (int across = 1; across >= 0; across--) {
    const long lines = across ? rows : cols, along = across ? cols : rows;
    for (long p = 0; p < lines; p++) {
      for (long q = 0; q < along;) {
        const long r = across ? p : q, c = across ? q : p;
        const int pos = int((p * along + q + 1) * 10 / rows / cols + (across ? 80 : 90));
        if (progress.Due(pos) && !progress.Step(pos, mergeText)) return 0;
        long n = 1;
        if (merged[size_t(r * cols + c)]) {
          const zkxl::XlRect area = s.MergeAreaOf(int(firstRow + r), int(firstCol + c));
          n = across ? area.col2 - area.col1 + 1 : area.row2 - area.row1 + 1;
          if (n != 1) (across ? table.arHorUnion : table.arVerUnion).Add(sUnion(int(p), int(q), int(q + n - 1)));
        }
        q += n > 0 ? n : 1;
      }
    }
  }
  return 1;
}

// A value the automation call would refuse, refused the same way.
void Check(double v, double lo, double hi, const wchar_t* what) {
  if (v < lo || v > hi) AfxThrowOleDispatchException(0, what);
}

// Writes cell (i, j) of t into s as the automation calls of the export do.
void WriteCell(zkxl::XlWorkbook& wb, zkxl::XlSheet& s, const CTableParam& t, const CExcelSetup& setup, int h0, int i,
               int j, const sCellText& cell, const CString& text, int scaleRule) {
  const int row = i + 1, col = j + 1;
  if (j == 0 && !setup.nFixedSize) {
    const double h = int(t.arRowHeight[i] * setup.dScale + 0.5);
    Check(h, 0, 409, L"Unable to set the RowHeight property of the Range class");
    s.rowHeights[row] = h;
  }
  if (i == 0 && (!setup.nFixedSize || h0 > 0 || scaleRule)) {
    const double w = setup.nFixedSize && h0 > 0 ? int(t.arColWidth[j] * s.RowHeight(row) * zkxl::kCharsPerPoint / h0 + 0.5)
                                      : int(t.arColWidth[j] * zkxl::kCharsPerPoint * setup.dScale + 0.5);
    Check(w, 0, 255, L"Unable to set the ColumnWidth property of the Range class");
    s.colWidths[col] = w;
  }
  zkxl::XlCell& c = s.At(row, col);
  zkxl::XlStyle st = wb.styles[size_t(c.style)];
  if (!setup.nFixedSize) {
    // a single-precision size keeps the decimal it was written as
    char buf[32];
    snprintf(buf, sizeof buf, "%.7g", double(float((cell.dTextHeight * 2 * setup.dScale + 0.5) / 2)));
    st.fontSize = strtod(buf, nullptr);
    Check(st.fontSize, 1, 409, L"Unable to set the Size property of the Font class.");
  }
  st.hAlign = int(ExcelHAlign(cell.m_nHAlign));
  st.vAlign = int(ExcelVAlign(cell.m_nVAlign));
  c.style = wb.StyleIndex(st);
  ZkXlPutText(wb, s, row, col, std::wstring(LPCWSTR(text)));
}

}  // namespace

// Reads rows x cols cells of sheet from (firstRow, firstCol) into table: 1
// read, 0 cancelled; a failing call raises. scaleRule: a fixed-size width
// next to a row without height follows the scale.
static int ReadRange(_Worksheet& sheet, const CExcelSetup& setup, long firstRow, long firstCol, long rows, long cols,
              CTableParam& table, Progress& progress, int scaleRule) {
  zkxl::XlWorkbook* wb = nullptr;
  if (const zkxl::XlSheet* model = ZkXlSheetOf(sheet.m_lpDispatch, &wb, false))
    return ReadModel(*wb, *model, setup, firstRow, firstCol, rows, cols, table, progress, scaleRule);
  Range cells(sheet.GetCells());
  std::vector<bool> merged;
  merged.reserve(size_t(rows * cols));
  for (long i = firstRow; i < firstRow + rows; i++) {
    RowCell row;
    for (long j = firstCol; j < firstCol + cols; j++) {
      Range c(CellAt(cells, i, j));
      sCellText cell;
      CString text = Text(c.GetText());
      Font font(c.GetFont());
      {
        VARIANT sup = font.GetSuperscript();
        bool mixed = sup.vt == VT_NULL;
        VariantClear(&sup);
        if (mixed) {
          // one run of superscript characters is one "{{up|" … "}}"
          text.Empty();
          UpMarks marks;
          Characters all(c.GetCharacters(Omitted(), Omitted()));
          long count = all.GetCount();
          for (long k = 1; k <= count; k++) {
            Characters one(c.GetCharacters(COleVariant(k), COleVariant(1L)));
            VARIANT s = Font(one.GetFont()).GetSuperscript();
            bool up = IsTrue(s);
            VariantClear(&s);
            marks.Add(text, up, one.GetText());
          }
          marks.End(text);
        }
      }
      text.Replace(L"\n", L"\r\n");
      cell.sText = text;
      // Sizes: a call that fails leaves the previous size (or the
      // default) for this row or column, so each keeps its own place.
      bool rowDone = j != firstCol, colDone = i != firstRow;
      try {
        if (!rowDone) {
          table.arRowHeight.Add(setup.nFixedSize ? double(setup.nRowHeight)
                                                 : double(int(Number(c.GetHeight()) / setup.dScale + 0.5)));
          rowDone = true;
        }
        if (!colDone) {
          double width = Number(c.GetWidth());
          const double rowHeight = setup.nFixedSize ? Number(c.GetRowHeight()) : 0;
          if (setup.nFixedSize && rowHeight > 0)
            table.arColWidth.Add(double(int(width * setup.nRowHeight / rowHeight + 0.5)));
          else if (!setup.nFixedSize || scaleRule)  // no proportion to a row without height: the scale's rule
            table.arColWidth.Add(double(int(width / setup.dScale + 0.5)));
          else
            AfxThrowOleException(DISP_E_TYPEMISMATCH);
          colDone = true;
        }
      } catch (CException* e) {
        e->Delete();
      }
      if (!rowDone) {
        INT_PTR n = table.arRowHeight.GetSize();
        table.arRowHeight.Add(n ? table.arRowHeight[n - 1] : kDefaultRowHeight);
      }
      if (!colDone) {
        INT_PTR n = table.arColWidth.GetSize();
        table.arColWidth.Add(n ? table.arColWidth[n - 1] : kDefaultColWidth);
      }
      {
        VARIANT m = c.GetMergeCells();
        bool flag = IsTrue(m);
        VariantClear(&m);
        merged.push_back(flag);
      }
      try {
        if (setup.nFixedSize) {
          cell.dTextHeight = int(setup.dTextHeight * 2 + 0.5) / 2.0;
        } else {
          double size = font.m_lpDispatch ? Number(font.GetSize()) : Number(c.GetRowHeight()) - 2;
          cell.dTextHeight = int(size / (setup.dScale / 2) + 0.5) / 2.0;
        }
      } catch (CException* e) {
        e->Delete();  // mixed sizes: the default height stays
      }
      try {
        cell.m_nHAlign = HAlignCode(Whole(c.GetHorizontalAlignment()), cell.m_nHAlign);
        cell.m_nVAlign = VAlignCode(Whole(c.GetVerticalAlignment()), cell.m_nVAlign);
      } catch (CException* e) {
        e->Delete();
      }
      row.Add(cell);
      CString step;
      step.Format(L"正在读取 Excel...第 %d 行, 第 %d 列", int(i), int(j));
      if (!progress.Step(int(((i - firstRow) * cols + (j - firstCol) + 1) * 80 / rows / cols), step + kCancelHint))
        return 0;
    }
    table.Add(row);
  }
  // The merge walks: along each row, then down each column; a merged
  // area counts whole, even where it starts outside the range.
  const CString mergeText = CString(L"正在读取 Excel...合并单元格") + kCancelHint;
  for (int across = 1; across >= 0; across--) {
    const long lines = across ? rows : cols, along = across ? cols : rows;
    for (long p = 0; p < lines; p++) {
      for (long q = 0; q < along;) {
        const long r = across ? p : q, c = across ? q : p;
        if (!progress.Step(int((p * along + q + 1) * 10 / rows / cols + (across ? 80 : 90)), mergeText)) return 0;
        long n = 1;
        if (merged[size_t(r * cols + c)]) {
          Range area(Range(CellAt(cells, firstRow + r, firstCol + c)).GetMergeArea());
          n = CountOf(across ? area.GetColumns() : area.GetRows());
          if (n != 1) (across ? table.arHorUnion : table.arVerUnion).Add(sUnion(int(p), int(q), int(q + n - 1)));
        }
        q += n > 0 ? n : 1;
      }
    }
  }
  return 1;
}

IDispatch* CTableParam::FindApplication(const wchar_t* progId) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return NULL;
  IUnknown* unk = NULL;
  IDispatch* disp = NULL;
  for (int i = 0; i < 5; i++) {
    if (SUCCEEDED(GetActiveObject(clsid, NULL, &unk)) && unk) {
      if (FAILED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)))) disp = NULL;
      break;
    }
    Sleep(10);
  }
  if (unk) unk->Release();
  return disp;
}

IDispatch* CTableParam::FindExcelApp() {
  ZkXlAvailable();  // the application's class lives in the office library
  if (IDispatch* app = FindApplication(L"Excel.Application")) return app;
  // On Linux the spreadsheet the user has open is LibreOffice's.
  return ZkXlAttachLive();
}

IDispatch* CTableParam::FindWordApp() {
  ZkWdAvailable();  // the application's class lives in the office library
  return FindApplication(L"Word.Application");
}

CWnd* CTableParam::GetExcelWnd() {
  // No process list to walk here: a running Excel answers for its window.
  IDispatch* disp = FindExcelApp();
  if (!disp) return NULL;
  _Application app(disp);
  CWnd* wnd = NULL;
  try {
    HWND h = reinterpret_cast<HWND>(static_cast<intptr_t>(app.GetHwnd()));
    CWnd* w = h ? CWnd::FromHandle(h) : NULL;
    if (w && w->IsWindowVisible() && !w->GetParent()) wnd = w;
  } catch (CException* e) {
    e->Delete();
  }
  return wnd;
}

int CTableParam::ShowExcelApp(_Application app, int show, int byAutomation) {
  if (!app.m_lpDispatch) return 0;
  if (byAutomation) {
    app.SetUserControl(show);
    app.SetVisible(show);
    HWND h = reinterpret_cast<HWND>(static_cast<intptr_t>(app.GetHwnd()));
    if (CWnd* w = h ? CWnd::FromHandle(h) : NULL) {
      CWnd* top = w->GetTopLevelParent();
      if (!top) top = w;
      top->SetActiveWindow();
      top->BringWindowToTop();
    }
  } else if (CWnd* w = GetExcelWnd()) {
    CWnd* top = w->GetTopLevelParent();
    if (!top) top = w;
    top->SetActiveWindow();
    top->BringWindowToTop();
    // ends a cell edit in progress, so that automation calls are accepted
    w->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  }
  return 1;
}

int CTableParam::OpenExcelApp(_Application& app, int* pCreated) {
  if (app.m_lpDispatch) return 1;
  CWaitCursor wait;
  if (!InitOle()) {
    AfxMessageBox(L"Initializtion COM DLL failing!");
    return 0;
  }
  if (IDispatch* running = FindExcelApp()) {
    app.AttachDispatch(running);
    if (pCreated) *pCreated = 0;
    return 1;
  }
  if (!app.CreateDispatch(L"Excel.Application")) {
    AfxMessageBox(L"Initializtion Excel failing!");
    return 0;
  }
  try {
    Workbooks books(app.GetWorkbooks());
    _Workbook book(books.Add(Omitted()));
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  if (pCreated) *pCreated = 1;
  return 1;
}

int CTableParam::OpenExcelApp(_Application& app, CLinkExcelInfo& link, int* pCreated, int* pOpened) {
  if (app.m_lpDispatch || !link.IsLinkExcel()) return 0;
  if (!InitOle()) {
    AfxMessageBox(L"Initializtion COM DLL failing!");
    return 0;
  }
  if (IDispatch* running = FindExcelApp()) {
    app.AttachDispatch(running);
    if (pCreated) *pCreated = 0;
    ShowExcelApp(app, 1, 0);
  } else {
    if (!app.CreateDispatch(L"Excel.Application")) {
      AfxMessageBox(L"Initializtion Excel failing!");
      return 0;
    }
    if (pCreated) *pCreated = 1;
  }
  try {
    Workbooks books(app.GetWorkbooks());
    _Workbook book;
    long count = books.GetCount();
    for (long i = 1; i <= count; i++) {
      _Workbook candidate(books.GetItem(COleVariant(i)));
      if (candidate.GetFullName().CompareNoCase(link.sFilePath) == 0) {
        book = candidate;
        break;
      }
    }
    if (book.m_lpDispatch) {
      if (pOpened) *pOpened = 0;
    } else {
      COleVariant o = Omitted();
      book.AttachDispatch(books.Open(link.sFilePath, COleVariant(short(0)), COleVariant(short(0)), o, o, o, o, o, o,
                                     o, o, o, o));
      if (pOpened) *pOpened = 1;
    }
    book.Activate();
    Worksheets sheets(book.GetWorksheets());
    if (link.nSheet != -1 && link.nSheet <= sheets.GetCount()) {
      _Worksheet sheet(sheets.GetItem(COleVariant(long(link.nSheet))));
      sheet.Activate();
    }
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  return 1;
}

int CTableParam::GetExcelSelect(_Application app, CLinkExcelInfo& link, int wholeSheet) {
  if (!app.m_lpDispatch) return 0;
  // Without an active workbook or sheet the calls raise: nothing to record.
  try {
    IDispatch* bookDisp = app.GetActiveWorkbook();
    IDispatch* sheetDisp = app.GetActiveSheet();
    if (!bookDisp || !sheetDisp) {
      if (bookDisp) bookDisp->Release();
      if (sheetDisp) sheetDisp->Release();
      return 0;
    }
    _Workbook book(bookDisp);
    _Worksheet sheet(sheetDisp);
    CString path = book.GetFullName();
    long index = sheet.GetIndex();
    if (wholeSheet) {
      link.sFilePath = path;
      link.nSheet = int(index);
      link.nStartRow = -1;
      return 1;
    }
    Range range(sheet.GetUsedRange());
    if (IDispatch* winDisp = app.GetActiveWindow()) {
      Window win(winDisp);
      range.AttachDispatch(win.GetRangeSelection());
    }
    long row = range.GetRow(), col = range.GetColumn();
    Range rows(range.GetRows()), cols(range.GetColumns());
    long nRows = rows.GetCount(), nCols = cols.GetCount();
    link.sFilePath = path;
    link.nSheet = int(index);
    link.nStartRow = int(row);
    link.nStartCol = int(col);
    link.nEndRow = int(row + nRows - 1);
    link.nEndCol = int(col + nCols - 1);
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  return 1;
}

int CTableParam::ReadExcelFile(_Application app, CLinkExcelInfo& link, CTableParam& table) {
  const CExcelSetup setup = JOfficeSet::GetExcelSetup();
  CWaitCursor wait;
  _Worksheet sheet;
  try {
    sheet.AttachDispatch(app.GetActiveSheet());
  } catch (CException* e) {
    e->Delete();
  }
  if (!sheet.m_lpDispatch) return 1;

  std::unique_ptr<Progress> progress;
  try {
    long firstRow, firstCol, rows, cols;
    ZkUsedRange(sheet, firstRow, firstCol, rows, cols);
    if (link.IsSelectRange()) {
      // A link's range cuts the used range, never widens it; one that
      // misses it leaves no rows or no columns, wherever it lies.
      long lastRow = std::min<long>(firstRow + rows - 1, link.nEndRow);
      long lastCol = std::min<long>(firstCol + cols - 1, link.nEndCol);
      firstRow = std::max<long>(firstRow, link.nStartRow);
      firstCol = std::max<long>(firstCol, link.nStartCol);
      rows = lastRow - firstRow + 1;
      cols = lastCol - firstCol + 1;
    }
    if (rows < 1 || cols < 1) {
      // a range that misses the used range: no table
      table.nRow = table.nCol = 0;
      return 0;
    }
    table.nRow = int(rows);
    table.nCol = int(cols);
    if (rows * cols > 100000) {
      AfxMessageBox(L"表格过大！软件最多读取100000单元格，请选择区域导入！");
      return 0;
    }
    progress.reset(new Progress(L"正在读取 Excel...", NULL));
    return ReadRange(sheet, setup, firstRow, firstCol, rows, cols, table, *progress, 0);
  } catch (CException* e) {
    e->Delete();
    progress.reset();
    AfxMessageBox(L"Excel 格式需规整，如设置文字字高不为空！");
    return 0;
  }
  return 1;
}

int CTableParam::WriteExcelFile(CTableParam& source) { return ZkWriteExcelTable(source, NULL, 0, 0); }

int ZkStartExcel(_Application& app) {
  if (!InitOle()) {
    AfxMessageBox(L"Initializtion COM DLL failing!");
    return 0;
  }
  if (!app.CreateDispatch(L"Excel.Application")) {
    AfxMessageBox(L"Initializtion Excel failing!");
    return 0;
  }
  return 1;
}

void ZkUsedRange(_Worksheet& sheet, long& firstRow, long& firstCol, long& rows, long& cols) {
  Range used(sheet.GetUsedRange());
  firstRow = used.GetRow();
  firstCol = used.GetColumn();
  rows = CountOf(used.GetRows());
  cols = CountOf(used.GetColumns());
}

int ZkWriteExcelTable(CTableParam& source, CWnd* owner, int quiet, int scaleRule) {
  const CExcelSetup setup = JOfficeSet::GetExcelSetup();
  CWaitCursor wait;
  _Application app;
  if (!ZkStartExcel(app)) return 0;
  // A table whose sizes or rows fall short of its counts is written from a
  // revised copy instead of failing half-way.
  CTableParam revised;
  const CTableParam* table = &source;
  if (!source.IsNormalised()) {
    revised = source;
    revised.ReviseParam();
    table = &revised;
  }
  Workbooks books;
  _Workbook book;
  std::unique_ptr<Progress> progress;
  // Ends the new instance: the workbook discarded, Excel quit.
  auto discard = [&](bool closeBook) {
    try {
      if (closeBook && book.m_lpDispatch) book.Close(COleVariant(short(FALSE), VT_BOOL), COleVariant(L""), COleVariant(short(FALSE), VT_BOOL));
      if (books.m_lpDispatch) books.Close();
      app.Quit();
    } catch (CException* e) {
      e->Delete();
    }
    progress.reset();
  };
  try {
    books.AttachDispatch(app.GetWorkbooks());
    book.AttachDispatch(books.Add(COleVariant(1L)));
    Worksheets sheets(book.GetWorksheets());
    _Worksheet sheet(book.GetActiveSheet());
    Range cells(sheet.GetCells());
    progress.reset(new Progress(L"正在保存到 Excel...", owner));
    zkxl::XlWorkbook* wb = nullptr;
    zkxl::XlSheet* model = ZkXlSheetOf(sheet.m_lpDispatch, &wb, true);

    const int nHor = int(table->arHorUnion.GetSize()), nVer = int(table->arVerUnion.GetSize());
    const CString mergeText = CString(L"正在保存到 Excel...合并单元格") + kCancelHint;
    const COleVariant across(short(FALSE), VT_BOOL);
    for (int k = 0; k < nHor + nVer; k++) {
      int pos = k < nHor ? k * 10 / (nHor + nVer) : k * 10 / (nHor + nVer) + 10;
      if (!progress->Step(pos, mergeText)) {
        discard(true);
        return 0;
      }
      const sUnion& u = k < nHor ? table->arHorUnion[k] : table->arVerUnion[k - nHor];
      long span = u.nEnd - u.nStart + 1;
      const long far = u.nStart + span, place = u.nPlace + 1;
      if (model && span >= 1 && u.nPlace >= 0 && u.nStart >= 0 &&
          (k < nHor ? far <= zkxl::kMaxCols && place <= zkxl::kMaxRows : far <= zkxl::kMaxRows && place <= zkxl::kMaxCols)) {
        model->Merge(k < nHor ? zkxl::XlRect{u.nPlace + 1, u.nStart + 1, u.nPlace + 1, int(u.nStart + span)}
                              : zkxl::XlRect{u.nStart + 1, u.nPlace + 1, int(u.nStart + span), u.nPlace + 1});
        continue;
      }
      Range first = k < nHor ? Range(CellAt(cells, u.nPlace + 1, u.nStart + 1)) : Range(CellAt(cells, u.nStart + 1, u.nPlace + 1));
      Range area(k < nHor ? first.GetResize(COleVariant(1L), COleVariant(span))
                          : first.GetResize(COleVariant(span), COleVariant(1L)));
      area.Merge(across);
    }

    const int h0 = table->nRow > 0 ? int(table->arRowHeight[0]) : 0;
    for (int i = 0; i < table->nRow; i++) {
      for (int j = 0; j < table->nCol; j++) {
        // a normalised table holds every cell: read in place, not copied
        static const sCellText kBlank;
        const sCellText& cell = i < table->GetSize() && j < (*table)[i].GetSize() ? (*table)[i][j] : kBlank;
        CString text = cell.sText;
        text.Replace(L"\r\n", L"\n");
        const int pos = int((long long)(i * table->nCol + j) * 80 / table->nRow / table->nCol + 20);
        if (model && cell.nKind != 1) {
          WriteCell(*wb, *model, *table, setup, h0, i, j, cell, text, scaleRule);
          if (progress->Due(pos)) {
            CString step;
            step.Format(L"正在保存到 Excel...第 %d 行, 第 %d 列", i + 1, j + 1);
            if (!progress->Step(pos, step + kCancelHint)) {
              discard(false);
              return 0;
            }
          }
          continue;
        }
        Range c(CellAt(cells, i + 1, j + 1));
        if (j == 0 && !setup.nFixedSize)
          c.SetRowHeight(COleVariant(long(int(table->arRowHeight[i] * setup.dScale + 0.5))));
        if (i == 0) {
          if (!setup.nFixedSize)
            c.SetColumnWidth(COleVariant(long(int(table->arColWidth[j] * zkxl::kCharsPerPoint * setup.dScale + 0.5))));
          else if (h0 > 0)  // a first row under one unit high gives no proportion
            c.SetColumnWidth(COleVariant(
                long(int(table->arColWidth[j] * Number(c.GetHeight()) * zkxl::kCharsPerPoint / h0 + 0.5))));
          else if (scaleRule)
            c.SetColumnWidth(COleVariant(long(int(table->arColWidth[j] * zkxl::kCharsPerPoint * setup.dScale + 0.5))));
        }
        if (!setup.nFixedSize) Font(c.GetFont()).SetSize(COleVariant(float((cell.dTextHeight * 2 * setup.dScale + 0.5) / 2)));
        c.SetHorizontalAlignment(COleVariant(ExcelHAlign(cell.m_nHAlign)));
        c.SetVerticalAlignment(COleVariant(ExcelVAlign(cell.m_nVAlign)));
        if (cell.nKind == 1) {
          VARIANT done = c.Activate();
          VariantClear(&done);
          Range area(c.GetMergeArea());
          double w = Number(area.GetWidth()), h = Number(area.GetHeight());
          CString file = cell.GetByteFilePath(L".wmf");
          if (!file.IsEmpty() && GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) {
            // the workbook keeps the picture's bytes: the file can go
            struct Remove {
              CString path;
              ~Remove() { DeleteFileW(path); }
            } remove{file};
            Pictures pictures(sheet.Pictures(Omitted()));
            CPicture picture(pictures.Insert(file, Omitted()));
            VARIANT front = picture.BringToFront();
            VariantClear(&front);
            picture.SetWidth(double(int(w)));
            picture.SetHeight(double(int(h)));
          }
        } else {
          cells.SetItem(COleVariant(long(i + 1)), COleVariant(long(j + 1)), COleVariant(text));
        }
        CString step;
        step.Format(L"正在保存到 Excel...第 %d 行, 第 %d 列", i + 1, j + 1);
        if (!progress->Step(int((long long)(i * table->nCol + j) * 80 / table->nRow / table->nCol + 20),
                            step + kCancelHint)) {
          discard(false);
          return 0;
        }
      }
    }
    app.SetVisible(TRUE);
    app.SetUserControl(TRUE);
  } catch (CException* e) {
    // nothing of a failed export stays behind: the user hears why
    TCHAR message[512] = {0};
    e->GetErrorMessage(message, 512);
    e->Delete();
    discard(true);
    if (!quiet) AfxMessageBox(message[0] ? message : L"Excel failed.");
    return 0;
  }
  progress.reset();
  return 1;
}

int ZkReadExcelSheet(IDispatch* sheetDispatch, long firstRow, long firstCol, long rows, long cols,
                                CTableParam& table, CWnd* owner, int scaleRule) {
  if (!sheetDispatch || rows < 1 || cols < 1) return -1;
  const CExcelSetup setup = JOfficeSet::GetExcelSetup();
  _Worksheet sheet;
  sheet.AttachDispatch(sheetDispatch, FALSE);
  std::unique_ptr<Progress> progress;
  try {
    progress.reset(new Progress(L"正在读取 Excel...", owner));
    return ReadRange(sheet, setup, firstRow, firstCol, rows, cols, table, *progress, scaleRule);
  } catch (CException* e) {
    e->Delete();
    return -1;
  }
}
