// The host's menu group, tool bars and support path through its automation
// objects, bound late by member name.
#include "AcComOpr.h"

#include <afxdisp.h>
#include <afxwin.h>

#include "JButtonParam.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "acaxapp.h"
#include "acutads.h"

namespace {
// Drives the host through late-bound automation: it creates, fills, hides and deletes tool bars of
// the "Acad" menu group and reads or rewrites the support path. The small helpers each wrap one
// property or method around Call, which finds the member by name and throws on failure, while
// getApplication and getAcadMenuGroup supply the starting objects. Object pointers travel in
// COleDispatchDriver values, which release them on leaving scope. g_initialized is the state kept
// between calls: initialize sets it, and uninitialize does nothing unless it is set.
bool g_initialized = false;

const short kDockRight = 3;          // acToolbarDockRight
const short kMenuFileCompiled = 0;   // acMenuFileCompiled

// One late-bound call; a failing call throws as COleDispatchDriver does.
void Call(COleDispatchDriver& d, const wchar_t* name, WORD flags, VARTYPE ret, void* out, const char* params, ...) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR n = const_cast<LPOLESTR>(name);
  // The id is looked up again on each call. A driver holding no object and a member the object
  // does not know both end in a COleException before any argument is read.
  if (!d.m_lpDispatch || FAILED(d.m_lpDispatch->GetIDsOfNames(IID_NULL, &n, 1, 0, &id)))
    AfxThrowOleException(DISP_E_UNKNOWNNAME);
  va_list args;
  va_start(args, params);
  try {
    // ret decides how InvokeHelperV writes to out: VT_BSTR fills a CString, VT_BOOL a BOOL, VT_I4
    // a long and VT_DISPATCH a raw pointer that the caller then owns. The variable behind out must
    // match, because it is passed as void*.
    d.InvokeHelperV(id, flags, ret, out, (const BYTE*)params, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}
// The returned driver takes over the reference in out and releases it when destroyed. A property
// that yields no object gives a driver with a null m_lpDispatch, and the next Call on that driver
// throws.
COleDispatchDriver Get(COleDispatchDriver& d, const wchar_t* name) {
  LPDISPATCH out = nullptr;
  Call(d, name, DISPATCH_PROPERTYGET, VT_DISPATCH, &out, VTS_NONE);
  return COleDispatchDriver(out);
}
CString Text(COleDispatchDriver& d, const wchar_t* name) {
  CString s;
  Call(d, name, DISPATCH_PROPERTYGET, VT_BSTR, &s, VTS_NONE);
  return s;
}
long Count(COleDispatchDriver& d) {
  LONG n = 0;
  Call(d, L"Count", DISPATCH_PROPERTYGET, VT_I4, &n, VTS_NONE);
  return n;
}
COleDispatchDriver Item(COleDispatchDriver& d, long i) {
  LPDISPATCH out = nullptr;
  COleVariant index(i);
  Call(d, L"Item", DISPATCH_METHOD, VT_DISPATCH, &out, VTS_VARIANT, (const VARIANT*)&index);
  return COleDispatchDriver(out);
}
void SetText(COleDispatchDriver& d, const wchar_t* name, const CString& value) {
  Call(d, name, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR, (LPCWSTR)value);
}

// Both file names are appended straight to icons, so the folder must end in a separator. m_sBitmap
// supplies the small picture and m_sOption the large one.
void SetBitmaps(COleDispatchDriver& item, const CJButtonParam& button, const CString& icons) {
  CString small = icons + button.m_sBitmap, large = icons + button.m_sOption;
  Call(item, L"SetBitmaps", DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR VTS_BSTR, (LPCWSTR)small, (LPCWSTR)large);
}

// The support path's owner: the application's preferences' files section.
// False when the host offers no application.
bool Files(COleDispatchDriver& files) {
  IDispatch* app = nullptr;
  if (!CAcComOpr::getApplication(&app)) return false;
  COleDispatchDriver driver(app);
  COleDispatchDriver prefs = Get(driver, L"Preferences");
  files = Get(prefs, L"Files");
  return true;
}
}  // namespace

CAcComOpr::~CAcComOpr() {}

void CAcComOpr::initialize() {
  if (g_initialized) return;
  g_initialized = true;
  UpdateUserInterfaceForZKMA();
}

// Bars are hidden here, not deleted, so they remain in the menu group. The flag drops before the
// work starts, so a failure is reported once and a second call returns at once.
void CAcComOpr::uninitialize() {
  if (!g_initialized) return;
  g_initialized = false;
  try {
    CleanUpToolbars(1);
  } catch (CException* e) {
    e->Delete();
    acutPrintf(L"\nToolMenuTest: uninitialize failed!!!\n");
  }
}

bool CAcComOpr::isInitialized() { return g_initialized; }

bool CAcComOpr::getApplication(IDispatch** out) {
  if (!out) return false;
  *out = nullptr;
  CWinApp* app = acedGetAcadWinApp();
  // GetIDispatch(FALSE) adds no reference, so d is only borrowed. The reference the caller
  // receives, and must release, is the one QueryInterface adds below.
  IDispatch* d = app ? app->GetIDispatch(FALSE) : nullptr;
  if (!d) return false;
  void* found = nullptr;
  if (FAILED(d->QueryInterface(IID_IAcadApplication, &found)) || !found) return false;
  *out = static_cast<IDispatch*>(found);
  return true;
}

bool CAcComOpr::getAcadMenuGroup(IDispatch** out) {
  if (!out) return false;
  *out = nullptr;
  IDispatch* app = nullptr;
  if (!getApplication(&app)) return false;
  try {
    COleDispatchDriver driver(app);
    COleDispatchDriver groups = Get(driver, L"MenuGroups");
    for (long i = 0, n = Count(groups); i < n; i++) {
      COleDispatchDriver group = Item(groups, i);
      // Case is ignored in the comparison. On a match DetachDispatch passes the reference to the
      // caller; otherwise the destructor of group would release the object being returned.
      if (Text(group, L"Name").CompareNoCase(L"Acad") == 0) {
        *out = group.DetachDispatch();
        return true;
      }
    }
  } catch (CException* e) {
    // a failing lookup ends the search
    e->Delete();
  }
  return false;
}

int CAcComOpr::ADDToolbarButton(CJToolBarParam& all) {
  for (INT_PTR i = 0; i < all.GetSize(); i++) ADDToolbarButton(all[i]);
  return 1;
}

// Brings one host tool bar in line with bar: find it by name or create it, delete the items no
// button names, update matching items in place, add the others, then save the group. The name is
// the key, so a renamed button is deleted and added anew. Only a bar created here gets docked; an
// existing one keeps its place.
int CAcComOpr::ADDToolbarButton(JButtonArray& bar) {
  IDispatch* found = nullptr;
  if (!getAcadMenuGroup(&found)) return 0;
  COleDispatchDriver group(found);
  COleDispatchDriver bars = Get(group, L"Toolbars");

  COleDispatchDriver toolbar;
  for (long i = 0, n = Count(bars); i < n && !toolbar.m_lpDispatch; i++) {
    COleDispatchDriver one = Item(bars, i);
    if (Text(one, L"Name").CompareNoCase(bar.m_sGroupName) == 0) toolbar = one;
  }
  const bool added = toolbar.m_lpDispatch == nullptr;
  if (added) {
    LPDISPATCH made = nullptr;
    try {
      Call(bars, L"Add", DISPATCH_METHOD, VT_DISPATCH, &made, VTS_BSTR, (LPCWSTR)bar.m_sGroupName);
    } catch (CException* e) {
      e->Delete();
      return 0;
    }
    if (!made) return 0;
    toolbar.AttachDispatch(made);
  } else {
    Call(toolbar, L"Visible", DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, TRUE);
  }

  // Items no button names any more go, last first so indexes stay valid.
  for (long i = Count(toolbar) - 1; i >= 0; i--) {
    COleDispatchDriver item = Item(toolbar, i);
    CString name = Text(item, L"Name");
    bool named = false;
    for (INT_PTR b = 0; b < bar.GetSize() && !named; b++) named = bar[b].m_sName.CompareNoCase(name) == 0;
    if (!named) Call(item, L"Delete", DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
  }

  const CString icons = STDGlobeInfo()->GetMenuICONPath();
  for (INT_PTR b = 0; b < bar.GetSize(); b++) {
    const CJButtonParam& button = bar[b];
    COleDispatchDriver item;
    // Count is read again for every button, because the previous round may have added an item.
    for (long i = 0, n = Count(toolbar); i < n && !item.m_lpDispatch; i++) {
      COleDispatchDriver one = Item(toolbar, i);
      if (Text(one, L"Name").CompareNoCase(button.m_sName) == 0) item = one;
    }
    if (item.m_lpDispatch) {
      SetText(item, L"Name", button.m_sName);
      SetText(item, L"HelpString", button.m_sTip);
      SetText(item, L"Macro", button.m_sCommand);
      SetBitmaps(item, button, icons);
      continue;
    }
    // New buttons go in front, so one call leaves them in reverse order.
    LPDISPATCH made = nullptr;
    // A button the host refuses is skipped and the next ones are still tried. Each new one is
    // inserted at index 0, so A, B and C added to an empty bar end up as C, B, A.
    try {
      Call(toolbar, L"AddToolbarButton", DISPATCH_METHOD, VT_DISPATCH, &made, VTS_I4 VTS_BSTR VTS_BSTR VTS_BSTR VTS_BOOL, 0,
           (LPCWSTR)button.m_sName, (LPCWSTR)button.m_sTip, (LPCWSTR)button.m_sCommand, FALSE);
    } catch (CException* e) {
      e->Delete();
      made = nullptr;
    }
    if (!made) continue;
    COleDispatchDriver fresh(made);
    SetBitmaps(fresh, button, icons);
  }

  if (added) Call(toolbar, L"Dock", DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4, (int)kDockRight);
  Call(group, L"Save", DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4, (int)kMenuFileCompiled);
  return 1;
}

// Touches only bars whose names occur in the list from LoadToolbar; other bars of the group stay
// as they are. A nonzero hideOnly hides them and 0 deletes them. The loop runs downwards because a
// deletion shifts the later indexes.
void CAcComOpr::CleanUpToolbars(int hideOnly) {
  IDispatch* found = nullptr;
  if (!getAcadMenuGroup(&found)) return;
  COleDispatchDriver group(found);
  COleDispatchDriver bars = Get(group, L"Toolbars");
  CJToolBarParam defined;
  CJToolBarParam::LoadToolbar(defined);
  for (long i = Count(bars) - 1; i >= 0; i--) {
    COleDispatchDriver toolbar = Item(bars, i);
    CString name = Text(toolbar, L"Name");
    for (INT_PTR d = 0; d < defined.GetSize(); d++) {
      if (defined[d].m_sGroupName.CompareNoCase(name) != 0) continue;
      if (hideOnly) Call(toolbar, L"Visible", DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, FALSE);
      else Call(toolbar, L"Delete", DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
      break;
    }
  }
}

void CAcComOpr::UpdateUserInterfaceForZKMA() {}

void CAcComOpr::CleanUpUserInterfaceForZKMA() { CleanUpToolbars(0); }

// The support-path operations answer 0 when the host offers no application
// (nothing could be read or changed) and when the host raises an error,
// which the user is shown.
template <class Body>
static int WithSupportPath(Body body) {
  try {
    COleDispatchDriver files;
    if (!Files(files)) return 0;
    body(files);
    return 1;
  } catch (COleDispatchException* e) {
    e->ReportError();
    e->Delete();
    return 0;
  }
}

int CAcComOpr::GetSupportPath(CStringArray& folders) {
  return WithSupportPath([&](COleDispatchDriver& files) {
    CStringOpr::SpliteStrToAry(Text(files, L"SupportPath"), L";", folders);
  });
}

// Appends every folder without looking for duplicates: path "a" with folders b and c becomes
// "a;b;c".
int CAcComOpr::AddSupportPath(CStringArray& folders) {
  return WithSupportPath([&](COleDispatchDriver& files) {
    CString path = Text(files, L"SupportPath");
    for (INT_PTR i = 0; i < folders.GetSize(); i++) path += L";" + folders[i];
    SetText(files, L"SupportPath", path);
  });
}

// Appends only folders missing from the present path and reports them in added, which is extended
// and not emptied first. With path "a;b" and folders b and c, the path becomes "a;b;c" and added
// gains c.
int CAcComOpr::AddSupportPath(CStringArray& folders, CStringArray& added) {
  return WithSupportPath([&](COleDispatchDriver& files) {
    CString path = Text(files, L"SupportPath");
    CStringArray before;
    CStringOpr::SpliteStrToAry(path, L";", before);
    for (INT_PTR i = 0; i < folders.GetSize(); i++) {
      if (CStringOpr::FindArs(before, folders[i], 0) >= 0) continue;
      path += L";" + folders[i];
      added.Add(folders[i]);
    }
    SetText(files, L"SupportPath", path);
  });
}

int CAcComOpr::SetSupportPath(CStringArray& folders) {
  return WithSupportPath([&](COleDispatchDriver& files) {
    SetText(files, L"SupportPath", CStringOpr::MergeAryToStr(folders, L";", 1));
  });
}

namespace {
// Each tool bar of the "Acad" menu group in collection order; 0 without it.
template <class Visit>
int ForEachAcadToolbar(Visit visit) {
  IDispatch* group = nullptr;
  if (!CAcComOpr::getAcadMenuGroup(&group)) return 0;
  // An exception from the host or from visit ends the walk, yet the answer stays 1. So 1 means
  // that the group was found, not that each bar was visited.
  try {
    COleDispatchDriver driver(group);
    COleDispatchDriver bars = Get(driver, L"Toolbars");
    for (long i = 0, n = Count(bars); i < n; i++) {
      COleDispatchDriver bar = Item(bars, i);
      visit(bar);
    }
  } catch (CException* e) {
    e->Delete();
  }
  return 1;
}
}  // namespace

// Sets every bar, not just the named ones: a bar absent from shown is hidden, so an empty list
// hides them all. Names must match in case too.
int CAcComOpr::ShowAcadToolbars(const CStringArray& shown) {
  return ForEachAcadToolbar([&](COleDispatchDriver& bar) {
    const CString name = Text(bar, L"Name");
    BOOL show = FALSE;
    for (INT_PTR k = 0; k < shown.GetSize() && !show; k++) show = shown[k] == name;
    Call(bar, L"Visible", DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, show);
  });
}

int CAcComOpr::GetAcadToolbars(CStringArray& names, CDWordArray& visible) {
  names.RemoveAll();
  visible.RemoveAll();
  return ForEachAcadToolbar([&](COleDispatchDriver& bar) {
    BOOL shown = FALSE;
    // Both properties are read before either array grows. If the host throws on one of them, names
    // and visible still have the same length, and callers index them in parallel.
    Call(bar, L"Visible", DISPATCH_PROPERTYGET, VT_BOOL, &shown, VTS_NONE);
    names.Add(Text(bar, L"Name"));
    visible.Add(shown ? 1 : 0);
  });
}
