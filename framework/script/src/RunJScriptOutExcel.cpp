// The run result's Excel part: the Excel it attaches to or starts, its
// workbooks, and a table action's presentation.
#include <afxwin.h>
#include <afxole.h>

#include <JStyle.h>
#include <TableParam.h>

#include "ExcelAuto.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"

using excelauto::CellAt;
using excelauto::NumberOf;
using excelauto::Omitted;
using excelauto::Share;

namespace {

// Ignores case; an empty list matches nothing.
bool Listed(const CStringArray& names, const CString& name) {
  for (INT_PTR i = 0; i < names.GetSize(); i++)
    if (names[i].CompareNoCase(name) == 0) return true;
  return false;
}

}  // namespace

// Prefers the held Excel, then one already running, then a new one. m_bExcelStarted records which
// it was, and CloseExcel relies on it to tell the user's Excel from our own. On failure the
// returned object has no dispatch.
_Application CRunJScriptOut::GetExcelApp() {
  if (m_cExcelApp.m_lpDispatch) return Share<_Application>(m_cExcelApp);
  bool have = false;
  if (AfxOleInit()) {
    if (IDispatch* running = CTableParam::FindExcelApp()) {
      // AttachDispatch takes over the reference without adding one, so it is released together
      // with m_cExcelApp.
      m_cExcelApp.AttachDispatch(running);
      m_bExcelStarted = 0;
      have = true;
    } else if (m_cExcelApp.CreateDispatch(L"Excel.Application")) {
      m_bExcelStarted = 1;
      have = true;
    }
  }
  if (!have) {
    WarnOnce(RunningScript().m_bExcelWarned, L"请检查是否正确安装了Microsoft Office Excel软件!");
    return _Application();
  }
  RunningScript().m_bExcelWarned = 0;
  _Application app = Share<_Application>(m_cExcelApp);
  if (!m_bExcelStarted) CTableParam::ShowExcelApp(app, 1, 0);
  return app;
}

// Adds a workbook on the first call and shares it afterwards. It does not start Excel, so
// GetExcelApp has to come first.
_Workbook CRunJScriptOut::GetExcelBook() {
  if (!m_cExcelBook.m_lpDispatch && m_cExcelApp.m_lpDispatch) {
    _Application app = Share<_Application>(m_cExcelApp);
    Workbooks books(app.GetWorkbooks());
    _Workbook book(books.Add(Omitted()));
    // The name is noted so that CloseExcel can find this book among the user's own.
    m_aExcelBooks.Add(book.GetFullName());
    m_cExcelBook = book;
  }
  return Share<_Workbook>(m_cExcelBook);
}

void CRunJScriptOut::CloseExcel() {
  m_cExcelBook.ReleaseDispatch();
  if (m_cExcelApp.m_lpDispatch) {
    try {
      _Application app = Share<_Application>(m_cExcelApp);
      Workbooks books(app.GetWorkbooks());
      // From the last, as closing renumbers the ones after it.
      for (long i = books.GetCount(); i >= 1; i--) {
        _Workbook book(books.GetItem(COleVariant(i)));
        // An Excel started here loses all its books, an attached one only those listed. With three
        // books open and the second listed, i runs 3, 2, 1 and only the second closes, without
        // saving.
        if (m_bExcelStarted || Listed(m_aExcelBooks, book.GetFullName()))
          book.Close(COleVariant(0L), Omitted(), COleVariant(0L));
      }
      if (m_bExcelStarted) app.Quit();
    } catch (CException* e) {
      // Excel is going away whatever it answered.
      e->Delete();
    }
    // Outside the try, so the handle is dropped even when a call above failed.
    m_cExcelApp.ReleaseDispatch();
  }
  m_bExcelStarted = 0;
  m_aExcelBooks.RemoveAll();
}

// In any other mode Excel stays held until the next Reset. Exceptions from ReadExcelTable are
// reported here, as it catches none itself.
void CRunJScriptOut::ShowExcelResult() {
  try {
    _Application app = GetExcelApp();
    if (!app.m_lpDispatch) return;
    if (m_nOutMode == 1) {
      ReadExcelTable();
    } else if (m_nOutMode == 0) {
      // The user keeps Excel and what the run left in it.
      app.SetUserControl(TRUE);
      app.SetVisible(TRUE);
      app.ReleaseDispatch();
      m_cExcelBook.ReleaseDispatch();
      m_cExcelApp.ReleaseDispatch();
      // With the handles, this flag and the book list cleared, a later CloseExcel has nothing to
      // close.
      m_bExcelStarted = 0;
      m_aExcelBooks.RemoveAll();
    }
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
}

void CRunJScriptOut::ReadExcelTable() {
  const CExcelSetup setup = JOfficeSet::GetExcelSetup();
  _Workbook book = GetExcelBook();
  _Worksheet sheet(book.GetActiveSheet());
  long lastRow = 1, lastColumn = 1;
  excelauto::LastUsed(sheet, lastRow, lastColumn);
  // From A1, so that table cells keep their sheet positions.
  const Range first = CellAt(sheet, 1, 1);
  const Range last = CellAt(sheet, lastRow, lastColumn);
  Range area(sheet.GetRange(excelauto::Borrowed(first), excelauto::Borrowed(last)));
  const long firstRow = area.GetRow();
  const long firstColumn = area.GetColumn();
  const long rows = Range(area.GetRows()).GetCount();
  const long columns = Range(area.GetColumns()).GetCount();
  // Without a destination, Copy puts the range on the clipboard.
  area.Copy(Omitted());
  m_cTableOut.ResetParam(1);
  // The counts can serve as last indexes because the area starts at A1: with cells used up to C4,
  // r runs 1 to 4 and c runs 1 to 3.
  for (long r = firstRow; r <= rows; r++) {
    for (long c = firstColumn; c <= columns; c++) {
      Range cell = CellAt(sheet, r, c);
      const double height = NumberOf(cell.GetRowHeight());
      // Each row height is added once, in the first column, and each column width once, in the
      // first row; an area up to C4 gives four heights and three widths.
      if (c == firstColumn) m_cTableOut.arRowHeight.Add(setup.GetJHeight(height));
      if (r == firstRow) m_cTableOut.arColWidth.Add(setup.GetJWidth(NumberOf(cell.GetWidth()), height));
      // Excel counts from 1 and the table from 0, so A1 becomes item (0, 0).
      sCellText* item = m_cTableOut.GetItemPtr(int(r - 1), int(c - 1));
      item->m_nHAlign = JOfficeSet::GetJHAlign(int(NumberOf(cell.GetHorizontalAlignment())));
      item->m_nVAlign = JOfficeSet::GetJVAlign(int(NumberOf(cell.GetVerticalAlignment())));
    }
  }
  m_cTableOut.Paste(int(firstRow - 1), int(firstColumn - 1));
  // Takes the copied range off the clipboard again; if the clipboard cannot be opened, it stays
  // there.
  if (OpenClipboard(NULL)) {
    EmptyClipboard();
    CloseClipboard();
  }
}
