// The table's access to Excel: finding or starting the application,
// opening the linked workbook and reading the user's selection.
#include <afxdisp.h>
#include <afxole.h>
#include <afxwin.h>
#include <excel.h>
#include <wordauto.h>
#include <wndwait.h>
#include <windows.h>

#include "LinkExcelInfo.h"
#include "TableParam.h"

namespace {

COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

bool InitOle() { return AfxOleInit() != FALSE; }

}  // namespace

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
  return FindApplication(L"Excel.Application");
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
