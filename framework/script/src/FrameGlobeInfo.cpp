/*
 * Holds the library's global drawing settings and its entry and exit. Constructing g_entry at load
 * registers the module, then runs Init of both global objects, which list the SHX fonts, load the
 * dimension styles and add the script functions, resources and drawing tools; its destructor
 * undoes this in reverse. The two script functions read their parameters from the STD global
 * object and lead to FrameTextWidth and OpenXFile. OpenXFile picks a way to open a file by its
 * extension, with the desktop's opener as the fallback.
 */
#include "FrameGlobeInfo.h"

#include <afxwin.h>
#include <excel.h>
#include <word.h>
#include <zkwin.h>
#include <zktext.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "DlgImage.h"
#include "DlgImgMenu.h"
#include "ImgMenu.h"
#include "EditorResources.h"
#include "JButtonParam.h"
#include "JImage.h"
#include "JPicture.h"
#include "LinkExcelInfo.h"
#include "TableParam.h"
#include "ViewDraw.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"

#include "RunJImage.h"
#include "OfficeFunctions.h"

namespace {

const wchar_t* const kTextWidthFunction = L"QN_GetTextWidth";
const wchar_t* const kOpenFileFunction = L"ZK_OPEN_X_FILE";

// An SHX file's header names its kind: "AutoCAD-86 bigfont 1.0" for a big
// font, "shapes"/"unifont" for a shape font.
bool IsBigFontFile(const CString& path) {
  // At most 31 bytes are asked for, so that the closing 0 still fits into head. A file that cannot
  // be read counts as a shape font.
  std::string bytes;
  BOOL cut = FALSE;
  if (!ZkReadNativeFile(ZkNativePath(std::wstring(path.GetString())), bytes, 31, &cut)) return false;
  char head[32] = {0};
  const size_t n = bytes.size();
  std::memcpy(head, bytes.data(), n);
  head[n] = 0;
  return std::strstr(head, "bigfont") != nullptr;
}

void ListShxFonts(CSTDGlobeInfo* base) {
  const CString folder = base->GetShxsPath();
  // the font dialogs offer the suite's SHX fonts beside the TrueType faces
  zktext::AddShxFolder(ZkNativePath(std::wstring(folder.GetString())));
  // and pictures find a style's SHX font by its bare name ("txt.shx") there
  const CString path = IShxDraw::GetFontPath();
  // Semicolons around both sides make the search match whole entries: "/s" is found in "/f;/s" as
  // ";/s;" but not in "/f;/shx". So a second call does not add the folder again.
  if ((L";" + path + L";").Find(L";" + folder + L";") < 0) IShxDraw::SetFontPath(path.IsEmpty() ? folder : path + L";" + folder);
  // Once shape fonts are listed the folder is not scanned again, which would enter each name
  // twice.
  if (base->m_arsShxFont.GetSize() > 0) return;
  CStringArray files;
  CStringOpr::getFilesInFolder(folder, files, 0, L"*.shx");
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    CString name;
    CStringOpr::getNameExtWithoutPath(files[i], name);
    if (IsBigFontFile(files[i]))
      base->m_arsBigFont.Add(name);
    else
      base->m_arsShxFont.Add(name);
  }
}

// The parameters are text, style, height and width factor, in this order. All arrive as strings,
// and _wtof turns one that is no number into 0.
void GetTextWidthFunction() {
  CSTDGlobeInfo* base = STDGlobeInfo();
  const CString text = base->GetParameter(0);
  const CString style = base->GetParameter(1);
  const double height = _wtof(base->GetParameter(2));
  const double widthFactor = _wtof(base->GetParameter(3));
  base->SetResult(CStringOpr::TrimZero(FrameTextWidth(text, style, height, widthFactor), -1, 1));
}

void OpenFileFunction() {
  CSTDGlobeInfo* base = STDGlobeInfo();
  const CString path = base->GetParameter(0);
  const int mode = _wtoi(base->GetParameter(1));
  CFrameGlobeInfo::OpenXFile(path, mode);
}

// A regular file the system would run as a program.
bool IsProgramFile(const CString& path) {
  // stat follows links, so a link to a program counts as one. The test for a regular file is
  // needed because folders usually carry the execute bit too.
  const std::string native = ZkNativePath(std::wstring(path.GetString()));
  struct stat st;
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return access(native.c_str(), X_OK) == 0;
}

// The comparison is exact, so ext must come in lower case and with its dot, as FrameIsProgramFile
// prepares it.
bool IsProgramExtension(const CString& ext) {
  static const wchar_t* const kPrograms[] = {L".exe", L".com", L".bat", L".cmd", L".msi", L".scr", L".pif",
                                             L".vbs", L".vbe", L".js",  L".jse", L".wsf", L".wsh", L".ps1",
                                             L".sh",  L".lnk", L".cpl", L".hta", L".jar", L".desktop"};
  for (const wchar_t* p : kPrograms)
    if (ext == p) return true;
  return false;
}

// The shell's "OPEN" of a document; program files are never handed on.
void ShellOpenDocument(const CString& path, const CString&) {
  // The refusal is silent: no message appears, and OpenXFile still answers 1.
  if (FrameIsProgramFile(path)) return;
  CStringOpr::ShellExecuteExW(NULL, L"OPEN", path, NULL, NULL, SW_SHOW, 0);
}

}  // namespace

// Either sign is enough. "A.EXE" matches by its extension even if no such file exists, and a file
// "run.txt" with the execute bit set matches by its mode.
int FrameIsProgramFile(CString path) {
  CString ext = CStringOpr::getExt(path);
  ext.MakeLower();
  return IsProgramExtension(ext) || IsProgramFile(path) ? 1 : 0;
}

// Measures by building a text object at the origin and taking the width of its bounding rectangle,
// so nothing has to be drawn.
double FrameTextWidth(CString text, CString style, double height, double widthFactor) {
  JText image(JPoint3d(0, 0, 0), text, 1, 1, style, height, widthFactor);
  // A text style the framework knows measures with its own font files; any
  // other name is taken as a font.
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  // User styles come before system styles, so a user style wins over a system style of the same
  // name. Once found is set, the inner loop stops at once for the remaining list too.
  const JFontArray* lists[] = {&frame->m_arrUserFont, &frame->m_arrSysFont};
  bool found = false;
  for (const JFontArray* list : lists) {
    for (INT_PTR i = 0; i < list->GetSize() && !found; i++) {
      if (!style.IsEmpty() && list->GetAt(i).m_sStyleName.CompareNoCase(style) == 0) {
        image.m_font = list->GetAt(i);
        found = true;
      }
    }
  }
  const JRect extent = image.GetRect();
  const double width = extent.right - extent.left;
  return width > 0 ? width : 0.0;
}

CFrameGlobeInfo::CFrameGlobeInfo() : m_pOptionFrame(NULL), m_bDwgSetInit(0), m_bSysFontsOwed(0), m_pOptionView(NULL) {}

// The frame and view pointers are copied as they are, so both objects refer to the same windows. A
// new member has to be added here and in operator=, or copies will lack it.
CFrameGlobeInfo::CFrameGlobeInfo(const CFrameGlobeInfo& other)
    : m_Language(other.m_Language),
      m_pOptionFrame(other.m_pOptionFrame),
      m_OptionBinding(other.m_OptionBinding),
      m_arrLineType(other.m_arrLineType),
      m_arrUserLayer(other.m_arrUserLayer),
      m_arrSysLayer(other.m_arrSysLayer),
      m_arrUserFont(other.m_arrUserFont),
      m_arrSysFont(other.m_arrSysFont),
      m_SysDimStyle(other.m_SysDimStyle),
      m_arrDefLayer(other.m_arrDefLayer),
      m_arrDefFont(other.m_arrDefFont),
      m_bDwgSetInit(other.m_bDwgSetInit),
      m_bSysFontsOwed(other.m_bSysFontsOwed),
      m_pOptionView(other.m_pOptionView) {
  m_arrOptionPage = other.m_arrOptionPage;
}

CFrameGlobeInfo& CFrameGlobeInfo::operator=(const CFrameGlobeInfo& other) {
  if (this != &other) {
    m_Language = other.m_Language;
    m_pOptionFrame = other.m_pOptionFrame;
    m_OptionBinding = other.m_OptionBinding;
    m_arrLineType = other.m_arrLineType;
    m_arrUserLayer = other.m_arrUserLayer;
    m_arrSysLayer = other.m_arrSysLayer;
    m_arrUserFont = other.m_arrUserFont;
    m_arrSysFont = other.m_arrSysFont;
    m_SysDimStyle = other.m_SysDimStyle;
    m_arrDefLayer = other.m_arrDefLayer;
    m_arrDefFont = other.m_arrDefFont;
    m_bDwgSetInit = other.m_bDwgSetInit;
    m_bSysFontsOwed = other.m_bSysFontsOwed;
    m_pOptionView = other.m_pOptionView;
    m_arrOptionPage = other.m_arrOptionPage;
  }
  return *this;
}

CFrameGlobeInfo::~CFrameGlobeInfo() {}

void CFrameGlobeInfo::Init() {
  CSTDGlobeInfo* base = STDGlobeInfo();
  ListShxFonts(base);
  m_Language.m_sLangPath = base->GetLangPath() + L"Corvaset\\";
  // When the folder is already there the call merely fails, so its result is not looked at.
  CreateDirectoryW(m_Language.m_sLangPath, NULL);
  // Dimension styles come from the binding file when their page is bound, otherwise from the
  // general configuration file.
  const CString dimFile = m_OptionBinding.IsOpsBinding(L"标注样式") ? m_OptionBinding.m_sBindingFile : base->GetCfgsFile();
  m_SysDimStyle.LoadAllData(L"FKEY_DIMSTYLE_SYSTEM", dimFile);
  base->AddFunction(kTextWidthFunction, GetTextWidthFunction, 0);
  base->AddFunction(kOpenFileFunction, OpenFileFunction, 0);
}

// The options window is destroyed while the library's code is still loaded, and the pointer is
// cleared so that a second call does not destroy it again.
void CFrameGlobeInfo::Close() {
  if (m_pOptionFrame) {
    m_pOptionFrame->DestroyWindow();
    m_pOptionFrame = NULL;
  }
  // Nothing of an unloaded library may stay callable.
  STDFunctionTable()->DelModuleFunctions(reinterpret_cast<const void*>(&GetTextWidthFunction));
}

CString CFrameGlobeInfo::GetSettFile() { return STDGlobeInfo()->GetLocaPath() + L"Frame.ini"; }

// Keeps the present system layers and fonts as the defaults; a later call replaces them.
void CFrameGlobeInfo::SaveDefaultValue() {
  m_arrDefLayer = m_arrSysLayer;
  m_arrDefFont = m_arrSysFont;
}

// The extension is compared in lower case. The mode matters only for .qnf files, where 1 opens the
// script and any other value its parameters. The result is 1 whichever branch runs, so it does not
// tell whether the file opened.
int CFrameGlobeInfo::OpenXFile(CString path, int mode) {
  CString ext = CStringOpr::getExt(path);
  ext.MakeLower();
  CSTDGlobeInfo* base = STDGlobeInfo();
  if (ext == L".qnf") {
    if (mode == 1) {
      base->RunFunction(L"QN_OpenFrameScript", path, L"", L"", L"", L"", L"");
    } else {
      CJButtonParam button;
      button.m_sName = path;
      base->RunFunction(L"QN_OpenFrameParam", button.GetString(), L"", L"", L"", L"", L"");
    }
  } else if (ext == L".xls" || ext == L".xlsx") {
    CLinkExcelInfo link;
    link.sFilePath = path;
    _Application app;
    int created = 0;
    if (CTableParam::OpenExcelApp(app, link, &created, NULL)) CTableParam::ShowExcelApp(app, 1, created);
    else ShellOpenDocument(path, ext);
    // Gives up this function's reference to Excel; with nothing attached, after a failed start,
    // the call does nothing.
    app.ReleaseDispatch();
  } else if (ext == L".doc" || ext == L".docx") {
    _WordApplication app;
    if (CTableParam::OpenWordApp(app, path, NULL, NULL)) {
      // The document is already open here, so a failure to show Word is swallowed instead of
      // opening the file a second time. MFC exceptions caught by pointer must be deleted.
      try {
        app.SetVisible(TRUE);
        app.Activate();
      } catch (CException* e) {
        e->Delete();
      }
    } else {
      ShellOpenDocument(path, ext);
    }
    app.ReleaseDispatch();
  } else if (ext == L".mni") {
    // A menu that does not load has said why: no empty window is left behind.
    JImgMenuArray trial;
    // The trial array only proves that the file loads; the window is given the path, not the
    // array.
    if (trial.LoadToolbarFile(path)) CDlgImgMenu::OpenDlgDoNoModal(NULL, path);
  } else {
    // Documents go to the desktop's opener.
    ShellOpenDocument(path, ext);
  }
  return 1;
}

void FrameRegisterLibraryFunctions() {
  RegisterOfficeFunctions();
  CRunJImage::init();
}

// --- the library's entry ----------------------------------------------------------
namespace {

// The second global object of the library; it holds nothing of its own.
class CGlobeInfo {
 public:
  void Init() {
    EditorRegisterResources();
    FrameRegisterLibraryFunctions();
    CViewDraw::RegisterFormats();
    CDrawTool::CreateTools();
  }
  // The library's own windows go before its code does.
  void Close() {
    CDlgImage::DestroyNoModal();
    CDrawTool::DestroyTools();
  }
};

// Globals of one source file are constructed from top to bottom and destroyed in reverse. g_entry
// must stay below these three, because its constructor and destructor use them.
CFrameGlobeInfo g_frameGlobeInfo;
CGlobeInfo g_globeInfo;
AFX_EXTENSION_MODULE g_corvasetModule = {FALSE, NULL, NULL, NULL};

struct ModuleEntry {
  bool loaded = false;
  ModuleEntry() {
    // The address of a function in this library serves to find the library's own module handle.
    HMODULE self = ZkModuleOf(reinterpret_cast<const void*>(&GetTextWidthFunction));
    if (!AfxInitExtensionModule(g_corvasetModule, self)) return;
    STDGlobeInfo()->m_hModule[5] = self;
    // The object links itself into MFC's chain of modules searched for resources and classes;
    // AfxTermExtensionModule deletes it, so no pointer is kept.
    new CDynLinkLibrary(g_corvasetModule);
    g_frameGlobeInfo.Init();
    g_globeInfo.Init();
    loaded = true;
  }
  ~ModuleEntry() {
    // If the module could not be registered, neither Init ran and there is nothing to close.
    if (!loaded) return;
    STDGlobeInfo()->WndCloseModule(g_corvasetModule.hModule);
    g_globeInfo.Close();
    g_frameGlobeInfo.Close();
    AfxTermExtensionModule(g_corvasetModule);
  }
};
ModuleEntry g_entry;

}  // namespace

// The object belongs to the library and lives as long as it is loaded; callers must not delete it.
CFrameGlobeInfo* FrameGlobeInfo() { return &g_frameGlobeInfo; }
