// Pravik's entry: the module file's load and release, the host's
// application messages and the twelve commands of "ZK_PRAVIK".
#include "PravikEntry.h"

#include <acdocman.h>
#include <aced.h>
#include <rxmfcapi.h>
#include <zkwin.h>

#include "AcEntRad.h"
#include "AcJImage.h"
#include "AcJScript3D.h"
#include "AcPlan3D.h"
#include "DrawingCommands.h"
#include "FrameGlobeInfo.h"
#include "GlobeInfo.h"
#include "JSysVar.h"
#include "PluginModule.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "ViewImage.h"
#include "WndOpr.h"
#include "ZkDocData.h"
#include <wndscale.h>

namespace {

// A function of this module, whose address names the module file.
void ModuleMarker() {}

void OptionsCommand();
void ConfigCommand();
void LoadBarCommand();
void PanelCommand();
void ProjectBarCommand();

const PravikCommand kCommands[] = {
    {L"ZK_OPTIONS", OptionsCommand},  {L"ZK_DLGCFG", ConfigCommand},   {L"ZK_REBAR", PravikRebarCommand},
    {L"ZK_LOADBAR", LoadBarCommand},  {L"ZARNEK", PanelCommand},       {L"ZK_COPYWMF", PravikCopyWmfCommand},
    {L"ZK_LAYERSW", PravikLayerShowCommand}, {L"ZK_LAYERHI", PravikLayerHideCommand},
    {L"ZK_SAVESVG", PravikSaveSvgCommand}, {L"ZARN", ProjectBarCommand}, {L"ZK_SAVEDWG", PravikSaveDwgCommand},
    {L"ZK_DWGINS", PravikDwgInsCommand},
};

// The module's static objects, built in this order when the file loads and
// destroyed in the reverse order when it is released.
ZarnekDataManager<CZkDocData> g_docManager;
CPravikGlobeInfo g_pravikGlobeInfo;
CGlobeInfo g_globeInfo;

CDocReactor* g_pDocReactor = NULL;
CProfileReactor* g_pProfileReactor = NULL;

// The library's attach and detach, after the static objects above.
ZkPluginModule g_module(reinterpret_cast<const void*>(&ModuleMarker));

CWnd* MainFrame() { return acedGetAcadFrame(); }

void OptionsCommand() {
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  if (frame->m_pOptionFrame && frame->m_pOptionFrame->GetSafeHwnd()) {
    CWndOpr::ShowDialog(frame->m_pOptionFrame);
    return;
  }
  PravikGlobeInfo()->InitDwgSetting();
  CPravikModelessResource resource;
  frame->m_pOptionFrame = PravikGlobeInfo()->WindowHooks()->CreateOptionsFrame(MainFrame());
}

void ConfigCommand() { PravikGlobeInfo()->OnMenuitemWincfg(); }

void LoadBarCommand() {
  CPravikGlobeInfo* info = PravikGlobeInfo();
  if (info->m_pClassBar && info->m_pClassBar->GetSafeHwnd()) info->WindowHooks()->LoadClassBarPosition(info->m_pClassBar);
}

void PanelCommand() { PravikGlobeInfo()->OpenPrjPanel(); }

void ProjectBarCommand() {
  CPravikGlobeInfo* info = PravikGlobeInfo();
  CWnd* project = info->GetProjFrame();
  if (project)
    info->CreateProjDockBar(PravikShownInHost(project) ? 0 : 1);
  else
    info->CreateProjDockBar(1);
}

// The script entity's grips as the host's drawing view asks for them: its
// own grip query (centre, then the point variables), not getGripPoints.
class ScriptEntityGrips : public ZkEdGripPoints {
 public:
  Acad::ErrorStatus gripPoints(const AcDbEntity* entity, AcGePoint3dArray& points) const override {
    const AcDbJScript3D* script = AcDbJScript3D::cast(entity);
    if (!script) return Acad::eWrongObjectType;
    AcDbIntArray modes, geometry;
    return script->subGripPoints(points, modes, geometry);
  }
};
ScriptEntityGrips g_scriptGrips;

// The custom entity classes and their services.
void RegisterClasses() {
  AcDbPlan3D::rxInit();
  if (!acrxServiceIsRegistered(ACDBPLAN3D_DBXSERVICE)) acrxRegisterService(ACDBPLAN3D_DBXSERVICE);
  AcDbJScript3D::rxInit();
  if (!acrxServiceIsRegistered(ACDBJSCRIPT3D_DBXSERVICE)) acrxRegisterService(ACDBJSCRIPT3D_DBXSERVICE);
  acrxBuildClassHierarchy();
  AcDbJScript3D::desc()->addX(ZkEdGripPoints::desc(), &g_scriptGrips);
}

void RemoveClass(AcRxClass*& desc, const wchar_t* service) {
  deleteAcRxClass(desc);
  // The next registration makes a new description.
  desc = nullptr;
  delete acrxServiceDictionary->remove(service);
}

// The library's preview pane shows a drawing file's model space.
int LoadPreviewPicture(const CString& path, ImageSetup& picture) {
  ImageSetupArray setups;
  CAcJImage::LoadDwgFileImage(setups, path, 1, 1, 0);
  for (INT_PTR i = 0; i < setups.GetSize(); ++i) {
    CString name = setups[i].m_sName;
    if (name.CompareNoCase(L"*Model_Space") != 0) continue;
    picture = setups[i];
    return 1;
  }
  return 0;
}

void StartUp() {
  int count = 0;
  const PravikCommand* commands = PravikCommands(count);
  for (int i = 0; i < count; i++)
    RegisterArxCommand(PRAVIK_COMMAND_GROUP, commands[i].name, commands[i].name,
                       ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET, commands[i].handler, -1);
  g_pravikGlobeInfo.Init();
  g_globeInfo.Init();
  g_pDocReactor = new CDocReactor;
  acDocManager->addReactor(g_pDocReactor);
  g_pProfileReactor = new CProfileReactor;
  acProfileManager->addReactor(g_pProfileReactor);
  RegisterClasses();
  CViewImage::SetPreviewLoader(LoadPreviewPicture);
}

void Unload() {
  acedRegCmds->removeGroup(PRAVIK_COMMAND_GROUP);
  CViewImage::SetPreviewLoader(NULL);
  g_pravikGlobeInfo.Close();
  g_globeInfo.Close();
  // No flashing entity may call back into this module.
  CAcEntRad::Instance().EndAllRadiance();
  if (AcDbJScript3D::gpDesc) AcDbJScript3D::gpDesc->delX(ZkEdGripPoints::desc());
  RemoveClass(AcDbJScript3D::gpDesc, ACDBJSCRIPT3D_DBXSERVICE);
  RemoveClass(AcDbPlan3D::gpDesc, ACDBPLAN3D_DBXSERVICE);
  if (g_pDocReactor) {
    acDocManager->removeReactor(g_pDocReactor);
    delete g_pDocReactor;
    g_pDocReactor = NULL;
  }
  if (g_pProfileReactor) {
    acProfileManager->removeReactor(g_pProfileReactor);
    delete g_pProfileReactor;
    g_pProfileReactor = NULL;
  }
}

}  // namespace

void PravikRebarCommand() {
  CPravikGlobeInfo* info = PravikGlobeInfo();
  if (CJSysVar::GetVar(L"SYS_B_CLASSISTOOLBAR")) {
    const CString page = STDGlobeInfo()->GetParameter(0);
    info->CloseClassBar();
    info->OpenClassBar(page.IsEmpty() ? -1 : _wtoi(page));
  }
  if (CJSysVar::GetVar(L"SYS_B_PROFRM"))
    if (CWnd* project = info->GetProjFrame()) info->WindowHooks()->RefreshProjCommands(project);
}

HINSTANCE PravikInstance() { return g_module.Instance(); }

int PravikOnScreen(int px96) { return ZkScreenFromLogical(px96); }

HBITMAP PravikScreenPicture(const CString& file, int size, COLORREF key) {
  const int shown = PravikOnScreen(size);
  HBITMAP bitmap = NULL;
  int drawnAt = 1;
  if (2 * shown >= 3 * size) {  // nearer twice the usual resolution than once
    const int dot = file.ReverseFind(L'.');
    const bool hasExt = dot > file.ReverseFind(L'/') && dot > file.ReverseFind(L'\\');
    const CString large = hasExt ? file.Left(dot) + L"@2x" + file.Mid(dot) : file + L"@2x";
    if (GetFileAttributesW(large) != INVALID_FILE_ATTRIBUTES)
      bitmap = static_cast<HBITMAP>(LoadImageW(NULL, large, IMAGE_BITMAP, 2 * size, 2 * size, LR_LOADFROMFILE));
    if (bitmap) drawnAt = 2;
  }
  if (!bitmap) bitmap = static_cast<HBITMAP>(LoadImageW(NULL, file, IMAGE_BITMAP, size, size, LR_LOADFROMFILE));
  BITMAP info{};
  if (bitmap && shown != size && GetObjectW(bitmap, sizeof info, &info)) {
    const int cx = MulDiv(info.bmWidth, shown, size * drawnAt), cy = MulDiv(info.bmHeight, shown, size * drawnAt);
    if (cx != info.bmWidth || cy != info.bmHeight) {
      HBITMAP scaled = ZkScaleBitmapSmooth(bitmap, cx, cy, key);
      DeleteObject(bitmap);
      bitmap = scaled;
    }
  }
  return bitmap;
}

CPravikGlobeInfo* PravikGlobeInfo() { return &g_pravikGlobeInfo; }

CGlobeInfo* PravikSecondGlobeInfo() { return &g_globeInfo; }

ZarnekDataManager<CZkDocData>* PravikDocManager() { return &g_docManager; }

const PravikCommand* PravikCommands(int& count) {
  count = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);
  return kCommands;
}

int RegisterArxCommand(const wchar_t* group, const wchar_t* globalName, const wchar_t* localName, int flags,
                       void (*handler)(), int stringId) {
  CString local = localName;
  if (stringId != -1) {
    local.Empty();
    local.LoadString(g_module.Instance(), static_cast<UINT>(stringId));
    // The name is read into a buffer of 64 characters.
    if (local.GetLength() > 63) local = local.Left(63);
  }
  return acedRegCmds->addCommand(group, globalName, local, flags, handler, nullptr, -1, nullptr, nullptr) == Acad::eOk;
}

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxDynamicLinker->unlockApplication(appId);
      acrxDynamicLinker->registerAppMDIAware(appId);
      StartUp();
      break;
    case AcRx::kUnloadAppMsg:
      Unload();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

CPravikModelessResource::CPravikModelessResource() {
  g_pravikGlobeInfo.m_hOldResource = AfxGetResourceHandle();
  AfxSetResourceHandle(g_module.Instance());
}

CPravikModelessResource::~CPravikModelessResource() { AfxSetResourceHandle(g_pravikGlobeInfo.m_hOldResource); }

CPravikModalResource::CPravikModalResource() : m_bPushed(false) {
  if (acDocManager) {
    acDocManager->pushResourceHandle(g_module.Instance());
    m_bPushed = true;
  }
}

CPravikModalResource::~CPravikModalResource() {
  if (m_bPushed) acDocManager->popResourceHandle();
}
