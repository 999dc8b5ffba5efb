// The Excel functions of scripts. They work on the Excel of the run's output
// and its current workbook; without Excel they do nothing, except that a
// value set into the current workbook goes to the plain output text.
#include <afxole.h>
#include <afxwin.h>

#include "ExcelAuto.h"
#include "OfficeFunctionsCommon.h"

namespace office_functions {

using excelauto::Borrowed;
using excelauto::CellAt;
using excelauto::NumberOf;
using excelauto::Omitted;

namespace {

// A switch as Excel's type library takes it: a 16-bit integer.
COleVariant Switch(bool on) { return COleVariant(short(on ? 1 : 0)); }

// A sheet, row or column number: 16 bits where it fits.
COleVariant Index(long n) { return n <= 32767 && n >= -32768 ? COleVariant(short(n)) : COleVariant(n); }

// Row and column parameters count from 1; anything below means 1.
long RowOrColumn(int i) { return Integer(i) < 1 ? 1 : Integer(i); }

CString Text(VARIANT v) {
  COleVariant held;
  held.Attach(v);
  if (held.vt == VT_NULL || held.vt == VT_EMPTY) return CString();
  held.ChangeType(VT_BSTR);
  return CString(held.bstrVal);
}

bool SameName(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

bool IsFile(const CString& path) {
  if (!CStringOpr::FindFile(path)) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Unlist(CRunJScriptOut& out, const CString& name) {
  for (INT_PTR i = out.m_aExcelBooks.GetSize() - 1; i >= 0; i--)
    if (SameName(out.m_aExcelBooks[i], name)) out.m_aExcelBooks.RemoveAt(i);
}

bool IsCurrent(CRunJScriptOut& out, _Workbook& book) {
  if (!out.m_cExcelBook.m_lpDispatch) return false;
  _Workbook current = excelauto::Share<_Workbook>(out.m_cExcelBook);
  return SameName(current.GetFullName(), book.GetFullName());
}

// The workbook of path: an open one of that full name, else the file
// opened read-only (and listed among the run's workbooks), else - when no
// file is there - the current workbook. What is found becomes current.
_Workbook FindBook(CRunJScriptOut& out, const CString& given) {
  const CString path = AbsolutePath(given);
  _Application app = out.GetExcelApp();
  if (!app.m_lpDispatch) return _Workbook();
  Workbooks books(app.GetWorkbooks());
  _Workbook found;
  const long count = books.GetCount();
  for (long i = 1; i <= count && !found.m_lpDispatch; i++) {
    _Workbook book(books.GetItem(COleVariant(i)));
    if (SameName(book.GetFullName(), path)) found = book;
  }
  if (!found.m_lpDispatch) {
    if (given.IsEmpty() || !IsFile(path)) return out.GetExcelBook();
    const COleVariant none = Omitted();
    found.AttachDispatch(books.Open(path, COleVariant(short(0)), Switch(true), none, none, none, none, none, none,
                                    none, none, none, none));
    if (!found.m_lpDispatch) return _Workbook();
    out.m_aExcelBooks.Add(path);
  }
  out.m_cExcelBook = found;
  return found;
}

// Closes book without saving; the run has no current workbook when it was
// the current one.
void CloseBook(CRunJScriptOut& out, _Workbook& book) {
  if (!out.m_cExcelApp.m_lpDispatch || !book.m_lpDispatch) return;
  const CString name = book.GetFullName();
  if (IsCurrent(out, book)) out.m_cExcelBook.ReleaseDispatch();
  Unlist(out, name);
  book.Close(Switch(false), COleVariant(L""), Switch(false));
}

void CloseIfAsked(CRunJScriptOut& out, _Workbook& book, int flag) {
  if (flag == 1) CloseBook(out, book);
}

// Sheet n of book (its active sheet when n is 0 or less); false when the
// book has fewer than n sheets.
bool ChooseSheet(_Workbook& book, int n, _Worksheet& sheet) {
  Worksheets sheets(book.GetWorksheets());
  if (sheets.GetCount() < n) return false;
  if (n > 0) sheet.AttachDispatch(sheets.GetItem(Index(n)));
  else sheet.AttachDispatch(book.GetActiveSheet());
  return sheet.m_lpDispatch != nullptr;
}

Range Cell(_Worksheet& sheet, long row, long column) { return CellAt(sheet, Index(row), Index(column)); }

void EmptyClipboardNow() {
  if (OpenClipboard(NULL)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

// Saves book under path after the user agreed to replace a file there; the
// old file stays until the new one is written. The run's list of its
// workbooks follows the new name.
void SaveBookAs(CRunJScriptOut& out, _Workbook& book, const CString& path) {
  const CString before = book.GetFullName();
  const COleVariant none = Omitted();
  book.SaveAs(COleVariant(path), none, none, none, none, none, 0, none, none, none, none);
  const CString after = book.GetFullName();
  for (INT_PTR i = 0; i < out.m_aExcelBooks.GetSize(); i++)
    if (SameName(out.m_aExcelBooks[i], before)) out.m_aExcelBooks[i] = after;
}

// Copies the used part (from A1) of sheet n of source to the active sheet
// of target at (row, column), with the rows' heights and the columns'
// widths when sizes.
void CopySheet(_Workbook& source, int n, _Workbook& target, long row, long column, bool sizes) {
  _Worksheet from;
  if (!ChooseSheet(source, n, from)) return;
  long lastRow = 1, lastColumn = 1;
  excelauto::LastUsed(from, lastRow, lastColumn);
  const Range first = CellAt(from, 1, 1);
  const Range last = CellAt(from, lastRow, lastColumn);
  Range copied(from.GetRange(Borrowed(first), Borrowed(last)));
  copied.Copy(Omitted());
  _Worksheet to(target.GetActiveSheet());
  to.Activate();
  Cell(to, row, column).Select();
  to.Paste(Omitted(), Switch(false));
  if (sizes) {
    for (long r = 1; r <= lastRow; r++)
      CellAt(to, row + r - 1, 1).SetRowHeight(COleVariant(NumberOf(CellAt(from, r, 1).GetRowHeight())));
    for (long c = 1; c <= lastColumn; c++)
      CellAt(to, 1, column + c - 1).SetColumnWidth(COleVariant(NumberOf(CellAt(from, 1, c).GetColumnWidth())));
  }
  EmptyClipboardNow();
}

void SetCell(_Worksheet& sheet, long row, long column, const CString& value) {
  Range cells(sheet.GetCells());
  cells.SetItem(Index(row), Index(column), COleVariant(value));
}

// What the functions on a sheet share: find the workbook of the path
// parameter, choose the sheet of the sheet parameter, work on it when it
// is there, and close the workbook when the close parameter asks.
template <typename Work>
void OnSheet(int pathParam, int sheetParam, int closeParam, Work work) {
  Guarded([&](CRunJScriptOut& out) {
    const CString path = Param(pathParam);
    const int sheetNo = Integer(sheetParam), close = Integer(closeParam);
    _Workbook book = FindBook(out, path);
    if (!book.m_lpDispatch) return;
    _Worksheet sheet;
    if (ChooseSheet(book, sheetNo, sheet)) work(sheet);
    CloseIfAsked(out, book, close);
  });
}

}  // namespace

void ExcelOpen() {
  Guarded([](CRunJScriptOut& out) {
    const CString path = Param(0);
    const int sheetNo = Integer(1);
    const long row = RowOrColumn(2), column = RowOrColumn(3);
    const int sizes = Integer(4);
    if (!out.GetExcelApp().m_lpDispatch) return;
    _Workbook target = out.GetExcelBook();
    if (!target.m_lpDispatch) return;
    _Workbook source = FindBook(out, path);
    if (!source.m_lpDispatch) return;
    // A path that names nothing gives the target itself: it is neither
    // copied onto itself nor closed.
    if (!SameName(source.GetFullName(), target.GetFullName())) {
      try {
        CopySheet(source, sheetNo, target, row, column, sizes == 1);
      } catch (CException*) {
        // Whatever failed, the source goes and the target stays current.
        EmptyClipboardNow();
        try {
          CloseBook(out, source);
        } catch (CException* e) {
          e->Delete();
        }
        out.m_cExcelBook = target;
        throw;
      }
      CloseBook(out, source);
    }
    // The workbook the script worked on before is current again.
    out.m_cExcelBook = target;
  });
}

void ExcelSave() {
  Guarded([](CRunJScriptOut& out) {
    const CString path = AbsolutePath(Param(0));
    if (!out.GetExcelApp().m_lpDispatch) return;
    if (!CStringOpr::AskReplaceFile(path)) return;
    _Workbook book = out.GetExcelBook();
    if (book.m_lpDispatch) SaveBookAs(out, book, path);
  });
}

void ExcelSaveAs() {
  Guarded([](CRunJScriptOut& out) {
    const CString path = Param(0);
    const CString newPath = AbsolutePath(Param(1));
    if (!out.GetExcelApp().m_lpDispatch) return;
    if (!CStringOpr::AskReplaceFile(newPath)) return;
    _Workbook book = FindBook(out, path);
    if (book.m_lpDispatch) SaveBookAs(out, book, newPath);
  });
}

void ExcelGet() {
  const long row = RowOrColumn(2), column = RowOrColumn(3);
  OnSheet(0, 1, 4, [&](_Worksheet& sheet) { Base()->SetResult(Text(Cell(sheet, row, column).GetText())); });
}

void ExcelSet() {
  const CString value = Param(0);
  const long row = RowOrColumn(3), column = RowOrColumn(4);
  OnSheet(1, 2, 5, [&](_Worksheet& sheet) { SetCell(sheet, row, column, value); });
}

void ExcelSetCur() {
  Guarded([](CRunJScriptOut& out) {
    const CString value = Param(0);
    const long row = RowOrColumn(1), column = RowOrColumn(2);
    if (!out.GetExcelApp().m_lpDispatch) {
      out.m_sPlainOut += value;
      return;
    }
    _Workbook book = out.GetExcelBook();
    if (!book.m_lpDispatch) return;
    _Worksheet sheet(book.GetActiveSheet());
    SetCell(sheet, row, column, value);
  });
}

void ExcelImage() {
  // Read first: making the picture runs another function of the table.
  const CString ids = Param(0);
  const long row = RowOrColumn(3), column = RowOrColumn(4);
  OnSheet(1, 2, 5, [&](_Worksheet& sheet) {
    sheet.Activate();
    Range cell = Cell(sheet, row, column);
    cell.Activate();
    Range area(cell.GetMergeArea());
    const double left = NumberOf(area.GetLeft()), top = NumberOf(area.GetTop());
    const double width = NumberOf(area.GetWidth()), height = NumberOf(area.GetHeight());
    const TempPicture made(ids, width);
    if (!made.made || !IsFile(made.path)) return;
    Pictures pictures(sheet.Pictures(Omitted()));
    CPicture picture(pictures.Insert(made.path, Omitted()));
    picture.BringToFront();
    picture.SetLeft(left);
    picture.SetTop(top);
    if (width > 1e-4 && height > 1e-4 && made.width > 1e-4 && made.height > 1e-4) {
      // Scaled to fit the area, keeping its proportions.
      if (made.width / width > made.height / height) {
        picture.SetWidth(width);
        picture.SetHeight(width * made.height / made.width);
      } else {
        picture.SetHeight(height);
        picture.SetWidth(height * made.width / made.height);
      }
    }
  });
}

void ExcelRange() {
  OnSheet(0, 1, 2, [&](_Worksheet& sheet) {
    long lastRow = 1, lastColumn = 1;
    excelauto::LastUsed(sheet, lastRow, lastColumn);
    Base()->SetResult(Number(lastRow));
    Base()->AddResult(Number(lastColumn));
  });
}

void ExcelFind() {
  const int startRow = Integer(0), startColumn = Integer(1);
  const CString text = Param(2);
  OnSheet(3, 4, 5, [&](_Worksheet& sheet) {
    Range cells(sheet.GetCells());
    Range start;
    if (startRow > 0 && startColumn > 0) start = CellAt(sheet, long(startRow), long(startColumn));
    const COleVariant omitted = Omitted();
    VARIANT after = omitted;
    if (start.m_lpDispatch) after = Borrowed(start);
    Range found(cells.Find(COleVariant(text), after, COleVariant(-4123L), COleVariant(2L), COleVariant(2L), 1,
                           COleVariant(0L)));
    if (found.m_lpDispatch) {
      Base()->SetResult(Number(found.GetRow()));
      Base()->AddResult(Number(found.GetColumn()));
      Base()->AddResult(Text(found.GetText()));
    } else {
      Base()->SetResult(L"-1");
      Base()->AddResult(L"-1");
      Base()->AddResult(CString());
    }
  });
}

}  // namespace office_functions
