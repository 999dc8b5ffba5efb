// CAcOpr: entities exported as a metafile through the host's automation
// objects, as AutoCAD's own Export does it.
#include <afxwin.h>  // the window layer before the ADS names
#include <afxdisp.h>

#include "AcOpr.h"
#include "acaxapp.h"

namespace {
const wchar_t kSetName[] = L"WMF";

// The set "WMF" an earlier export (of any program) left behind goes first,
// so that the export works on exactly the entities it is given.
void dropSet(COleDispatchDriver& sets) {
  try {
    const COleVariant name(kSetName);  // freed also when the lookup throws
    LPDISPATCH old = nullptr;
    static const BYTE params[] = VTS_VARIANT;
    sets.InvokeHelper(kAcAxSetsItem, DISPATCH_METHOD, VT_DISPATCH, &old, params, static_cast<const VARIANT*>(&name));
    if (old) {
      COleDispatchDriver set(old);
      set.InvokeHelper(kAcAxSetDelete, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_NONE);
    }
  } catch (COleDispatchException* e) {
    e->Delete();  // none there
  }
}

// Steps 2 to 6 of the export: ids null means the current selection.
int exportSet(const CStringArray* handles, const CString& file, const CString& extension) {
  CWinApp* app = acedGetAcadWinApp();
  LPDISPATCH appDisp = app ? app->GetIDispatch(FALSE) : nullptr;
  if (!appDisp) return 0;
  IDispatch* acad = nullptr;
  if (FAILED(appDisp->QueryInterface(IID_IAcadApplication, (void**)&acad)) || !acad) return 0;
  COleDispatchDriver application(acad);  // released at the end
  try {
    LPDISPATCH docDisp = nullptr;
    application.GetProperty(kAcAxAppActiveDocument, VT_DISPATCH, &docDisp);
    if (!docDisp) return 0;
    COleDispatchDriver doc(docDisp);
    LPDISPATCH setDisp = nullptr;
    COleDispatchDriver sets;
    if (handles) {
      LPDISPATCH setsDisp = nullptr;
      doc.GetProperty(kAcAxDocSelectionSets, VT_DISPATCH, &setsDisp);
      if (!setsDisp) return 0;
      sets.AttachDispatch(setsDisp);
      dropSet(sets);
      static const BYTE addParams[] = VTS_BSTR;
      sets.InvokeHelper(kAcAxSetsAdd, DISPATCH_METHOD, VT_DISPATCH, &setDisp, addParams, kSetName);
    } else {
      doc.GetProperty(kAcAxDocActiveSelectionSet, VT_DISPATCH, &setDisp);
    }
    if (!setDisp) return 0;
    COleDispatchDriver set(setDisp);
    for (INT_PTR i = 0; handles && i < handles->GetSize(); ++i) {
      LPDISPATCH object = nullptr;
      try {
        static const BYTE params[] = VTS_BSTR;
        doc.InvokeHelper(kAcAxDocHandleToObject, DISPATCH_METHOD, VT_DISPATCH, &object, params,
                         (LPCWSTR)handles->GetAt(i));
      } catch (COleDispatchException* e) {
        e->Delete();  // a handle that names nothing is skipped
        continue;
      }
      if (!object) continue;
      VARIANT one;
      VariantInit(&one);
      one.vt = VT_DISPATCH;
      one.pdispVal = object;
      static const BYTE params[] = VTS_VARIANT;
      set.InvokeHelper(kAcAxSetAddItems, DISPATCH_METHOD, VT_EMPTY, nullptr, params, &one);
      VariantClear(&one);
    }
    int result = 1;
    try {
      static const BYTE params[] = VTS_BSTR VTS_BSTR VTS_DISPATCH;
      doc.InvokeHelper(kAcAxDocExport, DISPATCH_METHOD, VT_EMPTY, nullptr, params, (LPCWSTR)file,
                       (LPCWSTR)extension, (LPDISPATCH)set);
    } catch (COleDispatchException* e) {
      e->ReportError();
      e->Delete();
      result = 0;
    }
    // The set goes again, so that the next export can make its own.
    if (handles) set.InvokeHelper(kAcAxSetDelete, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_NONE);
    return result;
  } catch (COleDispatchException* e) {
    e->ReportError();
    e->Delete();
    return 0;
  }
}
}  // namespace

int CAcOpr::ExportWMFFile(AcDbObjectIdArray ids, CString file, CString extension, int, int) {
  CStringArray handles;
  ObjectIdToHandleStrs(ids, handles);
  return exportSet(&handles, file, extension);
}

int CAcOpr::ExportWMFFile(CString file, CString extension, int, int) {
  return exportSet(nullptr, file, extension);
}
