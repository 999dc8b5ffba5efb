// The table's access to Word: attaching or starting it and finding or
// opening a document.
#include <afxdisp.h>
#include <afxole.h>
#include <afxwin.h>
#include <word.h>
#include <windows.h>

#include "TableParam.h"

// Attaches app to a running Word or starts a new one, then makes sure the document at path is open
// there. app must arrive unattached. pCreated and pOpened may be null; otherwise they tell the
// caller whether Word was started and the document opened here. pCreated is set before the
// document step, so it holds even if that step fails.
int CTableParam::OpenWordApp(_WordApplication& app, CString path, int* pCreated, int* pOpened) {
  if (app.m_lpDispatch) return 0;
  if (!AfxOleInit()) {
    AfxMessageBox(L"Initializtion COM DLL failing!");
    return 0;
  }
  if (IDispatch* running = FindWordApp()) {
    app.AttachDispatch(running);
    if (pCreated) *pCreated = 0;
  } else {
    if (!app.CreateDispatch(L"Word.Application")) {
      AfxMessageBox(L"Initializtion Word failing!");
      return 0;
    }
    if (pCreated) *pCreated = 1;
  }
  try {
    WordDocuments docs(app.GetDocuments());
    long count = docs.GetCount();
    // Word collections count from 1, hence the inclusive upper bound.
    for (long i = 1; i <= count; i++) {
      COleVariant index(i);
      _WordDocument doc(docs.Item(&index));
      if (doc.GetFullName().CompareNoCase(path) == 0) {
        if (pOpened) *pOpened = 0;
        return 1;
      }
    }
    COleVariant file(path), no(short(0)), empty(L"");
    _WordDocument doc(docs.Open(&file, &no, &no, &no, &empty, &empty, &no, &empty, &empty, &no));
    if (pOpened) *pOpened = 1;
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  return 1;
}
