// The drawing-tools plug-in's entry: module start-up and unload, the
// command table, the global object and the single-instance windows.
#include "VellitorEntry.h"

#include <afxwin.h>

#include "DlgBatchPlot.h"
#include "DlgBatchRange.h"
#include "DlgQuickLook.h"
#include "DlgTrimDwg.h"
#include "FrameAcLib.h"
#include "GlobeInfo.h"
#include "LibrarySource.h"
#include "PluginModule.h"
#include "STDGlobeInfo.h"
#include "TrimDwgCut.h"
#include "ViewAcBmp.h"
#include "WndOpr.h"
#include "acdocman.h"
#include "rxmfcapi.h"

namespace {

// Connects the drawing tools to AutoCAD: acrxEntryPoint passes the command table and the start-up
// and unload callbacks to ZkPluginEntryPoint. The window commands share one global object, whose
// fields hold at most one window of each kind. A command shows the window its field points to or
// creates it, and Forget clears the field of a window that is going. Init fills in the module path
// that VlModuleFolder returns, so it has to run first. At unload, Close destroys the windows that
// are left.
ZkPluginModule g_module(reinterpret_cast<const void*>(&VellitorInstance));

CGlobeInfo g_globe;

// Shows a dialog again, or creates it from its template with this module's
// resources and AutoCAD's frame as parent; then AutoCAD's frame is active.
template <class Dialog>
void OpenDialog(Dialog*& field) {
  // With no drawing open nothing is created or shown, and the field stays as it is.
  if (!acDocManager || !acDocManager->curDocument()) return;
  if (field && field->GetSafeHwnd()) {
    CWndOpr::ShowDialog(field);
    // one hidden by OK or Cancel comes back too
    if (!field->IsWindowVisible()) field->ShowWindow(SW_SHOW);
  } else {
    // an object whose window went without clearing its field
    delete field;
    // Cleared before the constructor runs, so that nothing called from there finds the deleted
    // object through the field.
    field = nullptr;
    // The pop at the end of this branch has to be reached whether Create succeeds or not;
    // otherwise AutoCAD would go on looking for its own resources in this module.
    acDocManager->pushResourceHandle(g_module.Instance());
    field = new Dialog(acedGetAcadFrame());
    if (field->Create(Dialog::IDD, acedGetAcadFrame()))
      field->ShowWindow(SW_SHOW);
    else if (field) {
      // Reached only if the field is still set: one cleared during Create means that the dialog is
      // already gone, and deleting it again would be an error.
      delete field;
      field = nullptr;
    }
    acDocManager->popResourceHandle();
  }
  VlActivateAcad();
}

void RdSpliteCommand() { OpenDialog(g_globe.m_pDlgTrimDwg); }
void RdPrtAreaCommand() { OpenDialog(g_globe.m_pDlgBatchRange); }
void RdPrintCommand() { OpenDialog(g_globe.m_pDlgBatchPlot); }
void RdLibCommand() {
  // A set field is taken for a living window here, without a look at its handle, so it must be
  // cleared when the frame goes.
  if (g_globe.m_pFrameAcLib) {
    CWndOpr::ShowDialog(g_globe.m_pFrameAcLib);
    return;
  }
  acDocManager->pushResourceHandle(g_module.Instance());
  CFrameAcLib* frame = new CFrameAcLib;
  // Set before LoadFrame, so code that runs while the frame is being built can already find it
  // through VlWindow.
  g_globe.m_pFrameAcLib = frame;
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CListView);
  if (!frame->LoadFrame(CFrameAcLib::IDR_MENU, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, acedGetAcadFrame(), &context)) {
    // a frame that fails to load has deleted itself
    g_globe.m_pFrameAcLib = nullptr;
    acDocManager->popResourceHandle();
    return;
  }
  frame->SetTitle(L"图库浏览器");
  frame->SetWindowText(L"图库浏览器");
  frame->SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)STDGlobeInfo()->GetCompanyIcon(-1));
  // The stored place is applied while the frame is still hidden, so it does not appear elsewhere
  // first and then jump.
  CWndOpr::LoadWindowPlace(frame, L"FrameAcLib", g_globe.GetSettFile());
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  acDocManager->popResourceHandle();
}
void RdQLookCommand() {
  CWnd*& field = g_globe.m_pDlgQuickLook;
  // The field is a plain CWnd pointer that VlSetWindow can fill with a window of another class;
  // the cast then gives null while the field is set.
  CDlgQuickLook* dlg = dynamic_cast<CDlgQuickLook*>(field);
  if (field && !dlg) {
    // a window put there by someone else is only shown again
    if (field->GetSafeHwnd()) {
      CWndOpr::ShowDialog(field);
      return;
    }
    delete field;
    field = nullptr;
  }
  OpenDialog(dlg);
  // OpenDialog worked on the local pointer, so its outcome, a new dialog or null after a failed
  // creation, has to be copied back.
  field = dlg;
}
void RdNothingCommand() {}

// The names are also used as text elsewhere: the library list runs RD_LIB_INS and RD_LIB_REP by
// name, so renaming a row here would break its menu.
const VlCommand kCommands[] = {
    {L"RD_LIB", &RdLibCommand},
    {L"RD_SPLITE", &RdSpliteCommand},
    {L"RD_PRTAREA", &RdPrtAreaCommand},
    {L"RD_PRINT", &RdPrintCommand},
    {L"RD_FRAME", &RdNothingCommand},
    {L"RD_DIR", &RdNothingCommand},
    {L"RD_COPY", &RdNothingCommand},
    {L"RD_MOVE", &RdNothingCommand},
    {L"RD_LAYERME", &RdNothingCommand},
    {L"RD_WIPENEW", &RdNothingCommand},
    {L"RD_WIPEEDIT", &RdNothingCommand},
    {L"RD_SPLITE_DEF", &RdSpliteDefCommand},
    {L"RD_SPLITE_TRIM", &RdSpliteTrimCommand},
    {L"RD_QLOOK", &RdQLookCommand},
    {L"RD_REFLASH", &RdReflashCommand},
    {L"RD_LIB_DEF", &RdLibDefCommand},
    {L"RD_LIB_INS", &RdLibInsCommand},
    {L"RD_LIB_REP", &RdLibRepCommand},
};

}  // namespace

CGlobeInfo* VlGlobeInfo() { return &g_globe; }

CGlobeInfo::CGlobeInfo()
    : m_pFrameAcLib(nullptr), m_pDlgQuickLook(nullptr), m_pDlgTrimDwg(nullptr), m_pDlgBatchRange(nullptr),
      m_pDlgBatchPlot(nullptr) {}

CGlobeInfo::~CGlobeInfo() {}

void CGlobeInfo::Init() {
  m_sModulePath = VlFolderOf(acedGetAppName());
  m_Language.m_sLangPath = STDGlobeInfo()->GetLangPath() + L"Vellitor\\";
  // This fails when the folder already exists, as it does after the first run, so the result is
  // not examined.
  CreateDirectoryW(m_Language.m_sLangPath, NULL);
  m_Language.LoadLanguage(L"");
}

namespace {
template <class Window>
void DestroyField(Window*& field) {
  if (!field) return;
  // The field is a reference to the member, which Forget may set to null during DestroyWindow. The
  // copy keeps the pointer for the calls, and the field tells afterwards whether the object still
  // has to be deleted.
  Window* wnd = field;
  if (wnd->GetSafeHwnd()) wnd->DestroyWindow();
  // a window that did not delete itself
  if (field) delete field;
  field = nullptr;
}
}  // namespace

void CGlobeInfo::Close() {
  DestroyField(m_pFrameAcLib);
  DestroyField(m_pDlgQuickLook);
  DestroyField(m_pDlgTrimDwg);
  DestroyField(m_pDlgBatchRange);
  DestroyField(m_pDlgBatchPlot);
}

// Compares addresses only and does not use the window, so it can be called while the window is
// being destroyed. A window held by no field changes nothing.
void CGlobeInfo::Forget(CWnd* wnd) {
  if (!wnd) return;
  if (m_pFrameAcLib == wnd) m_pFrameAcLib = nullptr;
  if (m_pDlgQuickLook == wnd) m_pDlgQuickLook = nullptr;
  if (static_cast<CWnd*>(m_pDlgTrimDwg) == wnd) m_pDlgTrimDwg = nullptr;
  if (static_cast<CWnd*>(m_pDlgBatchRange) == wnd) m_pDlgBatchRange = nullptr;
  if (static_cast<CWnd*>(m_pDlgBatchPlot) == wnd) m_pDlgBatchPlot = nullptr;
}

CString CGlobeInfo::GetSettFile() { return STDGlobeInfo()->GetLocaPath() + L"Vellitor.ini"; }

CString CGlobeInfo::GetTrimDwgFile() { return STDGlobeInfo()->GetLOtherPath() + L"TrimDwg.xml"; }

HINSTANCE VellitorInstance() { return g_module.Instance(); }

const VlCommand* VellitorCommands(int& count) {
  // Counted from the array, so a new row is registered without a change here.
  count = static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0]));
  return kCommands;
}

// Null means either that no window of this kind is held or that the kind is unknown.
CWnd* VlWindow(int kind) {
  switch (kind) {
    case kVlLibFrame: return g_globe.m_pFrameAcLib;
    case kVlQuickLook: return g_globe.m_pDlgQuickLook;
    case kVlTrimDwg: return g_globe.m_pDlgTrimDwg;
    case kVlBatchRange: return g_globe.m_pDlgBatchRange;
    case kVlBatchPlot: return g_globe.m_pDlgBatchPlot;
    default: return nullptr;
  }
}

// Only the two fields typed as plain CWnd can be set; the other kinds are refused with false. The
// window held before is neither destroyed nor deleted.
bool VlSetWindow(int kind, CWnd* wnd) {
  if (kind == kVlLibFrame) g_globe.m_pFrameAcLib = wnd;
  else if (kind == kVlQuickLook) g_globe.m_pDlgQuickLook = wnd;
  else return false;
  return true;
}

void VlForgetWindow(CWnd* wnd) { g_globe.Forget(wnd); }

CDlgTrimDwg* VlOpenTrimDwg() {
  CDlgTrimDwg* dlg = g_globe.m_pDlgTrimDwg;
  // A dialog that is hidden but still has its window counts as open.
  return dlg && dlg->GetSafeHwnd() ? dlg : nullptr;
}

CString VlModuleFolder() { return g_globe.m_sModulePath; }

// The separator stays, so a file name can be appended directly: "C:\Tools\app.arx" gives
// "C:\Tools\". A path without a separator comes back whole.
CString VlFolderOf(const CString& path) {
  // Both separators: the host names modules with either.
  const int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  return cut >= 0 ? path.Left(cut + 1) : path;
}

CString VlSettFile() { return g_globe.GetSettFile(); }

CString VlTrimDwgFile() { return g_globe.GetTrimDwgFile(); }

void VlActivateAcad() {
  if (CWnd* frame = acedGetAcadFrame()) frame->SetActiveWindow();
}

AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  int count = 0;
  const VlCommand* commands = VellitorCommands(count);
  return ZkPluginEntryPoint(
      msg, appId, VELLITOR_COMMAND_GROUP, commands, count, [] { g_globe.Init(); }, [] {
        // The windows go first, so their lists withdraw what they asked for; then the reading
        // threads are joined while the module's code is still loaded.
        g_globe.Close();
        CViewAcBmp::EndThumbnailReading();
      });
}
