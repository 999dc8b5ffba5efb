// The module's Excel writer and reader: the table library's with their
// progress windows over AutoCAD's frame, the reader opening a workbook file
// itself and offering the choice of worksheet.
#include <afxdisp.h>
#include <afxdlgs.h>
#include <afxole.h>
#include <afxwin.h>
#include <excel.h>
#include <wndwait.h>

#include "MKDialogs.h"
#include "MorlackeEntry.h"
#include "PickCADTable.h"
#include "TableExcelRange.h"
#include "aced.h"
#include "rxmfcapi.h"

namespace {

COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

}  // namespace

int CPickCADTable::WriteExcelFile(CTableParam& table) {
  // A failing call ends quietly with 0; a first row under one unit high
  // sizes the columns by the scale (no division by its height).
  return ZkWriteExcelTable(table, acedGetAcadFrame(), 1, 1);
}

int CPickCADTable::ReadExcelFile(CTableParam& table, CString path, int sheetIndex) {
  if (path.IsEmpty()) {
    CFileDialog dlg(TRUE, L"xls", L"*.xls", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    L"EXCEL 文件(*.xls,*.xlsx)|*.xls;*.xlsx||", NULL);
    if (dlg.DoModal() != IDOK) return 0;
    path = dlg.GetPathName();
  }
  CWaitCursor wait;
  _Application app;
  if (!ZkStartExcel(app)) return 0;
  Workbooks books;
  _Workbook book;
  // Excel goes whatever happened: the workbook, the workbooks, the program.
  auto quit = [&]() {
    try {
      if (book.m_lpDispatch) book.Close(COleVariant(short(FALSE), VT_BOOL), COleVariant(path), Omitted());
      if (books.m_lpDispatch) books.Close();
      app.Quit();
    } catch (CException* e) {
      e->Delete();
    }
    book.ReleaseDispatch();
    books.ReleaseDispatch();
    app.ReleaseDispatch();
  };
  try {
    books.AttachDispatch(app.GetWorkbooks());
    const COleVariant o = Omitted();
    book.AttachDispatch(books.Open(path, o, o, o, o, o, o, o, o, o, o, o, o));
    Worksheets sheets(book.GetWorksheets());
    const long count = sheets.GetCount();
    long index = sheetIndex;
    if (sheetIndex == -1) {
      CExcelSheetChooseDlg dlg(acedGetAcadFrame());
      for (long k = 1; k <= count; k++) dlg.m_arSheets.Add(_Worksheet(sheets.GetItem(COleVariant(k))).GetName());
      INT_PTR answer;
      {
        CMKResource resource;
        answer = dlg.DoModal();
      }
      if (answer != IDOK) {
        // cancelled: nothing read, nothing left open
        quit();
        return 0;
      }
      index = dlg.m_nSel;
    }
    if (index < 0 || index >= count) {
      quit();
      return 0;
    }
    _Worksheet sheet(sheets.GetItem(COleVariant(long(index + 1))));
    long firstRow, firstCol, rows, cols;
    ZkUsedRange(sheet, firstRow, firstCol, rows, cols);
    table.nRow = int(rows);
    table.nCol = int(cols);
    if (rows < 1 || cols < 1) {
      quit();
      return 0;
    }
    if (rows * cols > 100000) {
      acutPrintf(L"Table is Large!Software can read maximum cell is 100000.");
      quit();
      return 0;
    }
    const int read = ZkReadExcelSheet(sheet.m_lpDispatch, firstRow, firstCol, rows, cols, table, acedGetAcadFrame(), 1);
    quit();
    return read == 1 ? 1 : 0;
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  } catch (CException* e) {
    e->Delete();
  }
  quit();
  return 0;
}
