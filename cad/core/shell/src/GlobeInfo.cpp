#include "GlobeInfo.h"

#include <acedads.h>
#include <adscodes.h>
#include <zkwin.h>

#include "AcEntityHooks.h"
#include "AcJScript.h"
#include "FrameGlobeInfo.h"
#include "JImage.h"
#include "OptionPages.h"
#include "STDGlobeInfo.h"

namespace {

// The option pages and their context-menu actions are handlers of the
// options part of the shell; until it registers its own they answer nothing.
void NoOptionPage() {}

const wchar_t* const kFindFile = L"ZKSTD_PLATFORM_FUNCTION_FINDFILE";
const wchar_t* const kReflashMenu = L"ZKSTD_PLATFORM_REFLASH_ZARNMENU";

// One row of the registrations: a name kept if present, and the option
// pages (tree text, adding function) appended right after it.
struct KeepRow {
  const wchar_t* name;
  const wchar_t* page;        // null: no page entry
  const wchar_t* systemPage;  // a page without its own function that follows
};
const KeepRow kKeepRows[] = {
    {L"OPTION_FRAME_ADD_BASE", L"基础设置", nullptr},
    {L"OPTION_FRAME_ADD_LAYER", L"用户图层", L"系统图层"},
    {L"FUN_OPTION_LAYER_RMENU_0", nullptr, nullptr},
    {L"FUN_OPTION_LAYER_RMENU_1", nullptr, nullptr},
    {L"FUN_OPTION_LAYER_RMENU_2", nullptr, nullptr},
    {L"FUN_OPTION_LAYER_RMENU_3", nullptr, nullptr},
    {L"FUN_OPTION_LAYER_RMENU_4", nullptr, nullptr},
    {L"FUN_OPTION_LAYER_RMENU_5", nullptr, nullptr},
    {L"OPTION_FRAME_ADD_FONT", L"用户文字样式", L"系统文字样式"},
    {L"FUN_OPTION_FONT_RMENU_0", nullptr, nullptr},
    {L"FUN_OPTION_FONT_RMENU_1", nullptr, nullptr},
    {L"FUN_OPTION_FONT_RMENU_2", nullptr, nullptr},
    {L"FUN_OPTION_FONT_RMENU_3", nullptr, nullptr},
    {L"FUN_OPTION_FONT_RMENU_4", nullptr, nullptr},
    {L"FUN_OPTION_FONT_RMENU_5", nullptr, nullptr},
    {L"OPTION_FRAME_ADD_DIMSTYLE", L"标注样式", nullptr},
    {L"OPTION_FRAME_ADD_SIMCMD", L"简化命令", nullptr},
};

// A reload must not list a page twice: the framework keeps its lists while
// this module comes and goes. The options frame builds its pages from the
// binding's list, so the page goes there as well.
void AppendOnce(BillRecord& pages, BillItem& item) {
  for (INT_PTR i = 0; i < pages.GetSize(); i++)
    if (pages[i].m_sName == item.m_sName && pages[i].m_sInfo == item.m_sInfo) return;
  pages.Add(item);
}

void AppendPage(BillItem& item, const wchar_t* name, const wchar_t* info) {
  item.m_sName = name;
  item.m_sInfo = info;
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  AppendOnce(frame->m_arrOptionPage, item);
  AppendOnce(frame->m_OptionBinding.m_arrOpsLoad, item);
}

// The host's own file search: "1" and the full path, or "0".
void FindFileInAcad() {
  CSTDGlobeInfo* base = STDGlobeInfo();
  const CString name = base->GetParameter(0);
  ACHAR found[1024] = {0};
  if (!name.IsEmpty() && acedFindFile(name, found) == RTNORM) {
    CStringArray result;
    result.Add(L"1");
    result.Add(found);
    base->SetResult(result);
  } else {
    base->SetResult(CString(L"0"));
  }
}

void DestroyHeld(CWnd*& window) {
  if (!window) return;
  CWnd* w = window;
  window = NULL;
  if (w->GetSafeHwnd()) w->DestroyWindow();
}

}  // namespace

CGlobeInfo::CGlobeInfo() : m_pDlgWmfout(NULL), m_pDlgLayerLock(NULL), m_pProjDockBar(NULL), m_hStartMutex(NULL) {}

CGlobeInfo::~CGlobeInfo() {}

void CGlobeInfo::Init() {
  CSTDGlobeInfo* base = STDGlobeInfo();
  BillItem item(L"", L"TRUE", L"");
  for (const KeepRow& row : kKeepRows) {
    OptionFunction handler = PravikOptionFunction(row.name);
    base->AddFunction(row.name, handler ? handler : NoOptionPage, 1);
    if (row.page) AppendPage(item, row.page, row.name);
    if (row.systemPage) AppendPage(item, row.systemPage, L"");
  }
  base->AddFunction(kFindFile, FindFileInAcad, 0);
  base->AddFunction(kReflashMenu, PravikRebarCommand, 0);
  AcJScript::init();
  // Images copied by scripts carry their entities through these.
  JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
  // Last: a process waiting for this name finds the suite complete.
  m_hStartMutex = CreateMutexW(NULL, FALSE, PRAVIK_READY_MUTEX);
  GetLastError();
}

void CGlobeInfo::Close() {
  // The frame's pages run this module's code: they go with it.
  DestroyHeld(FrameGlobeInfo()->m_pOptionFrame);
  DestroyHeld(m_pDlgWmfout);
  DestroyHeld(m_pDlgLayerLock);
  JImage::SetEntityHooks(nullptr, nullptr);
  // Names of an unloaded module must not stay callable; a framework entry
  // this module replaced answers again.
  AcJScript::uninit();
  STDFunctionTable()->DelModuleFunctions(reinterpret_cast<const void*>(&FindFileInAcad));
  if (m_hStartMutex) {
    ReleaseMutex(m_hStartMutex);
    // Closed, so that other processes see the suite gone.
    CloseHandle(m_hStartMutex);
    m_hStartMutex = NULL;
  }
}
