// The thread and application objects, modules and module state.
#include "wndimpl.h"
#include "afxdlgs.h"

#include <algorithm>
#include <fstream>
#include <vector>
#if __has_include(<winproc.h>)
#include <winproc.h>
#define ZK_HAVE_GETCOMMANDLINE 1
#endif

// Carries a program from start to exit. The CWinApp constructor puts its object into the file's
// globals, and AfxWinMain later finds it there, gives it the command line, initialises it, runs
// the message loop while there is a main window, and ends with ExitInstance and the registered end
// steps. The loop in CWinThread::Run alternates idle passes with PumpMessage. The application also
// owns its document templates and recent files, kept in ZkAppDocs, and reads and writes settings
// either under a registry key or in an INI file, depending on whether SetRegistryKey was given a
// name.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)
IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

// The application's templates and recent files.
struct ZkAppDocs {
  // Owned: AddDocTemplate takes the pointer and ~CWinApp deletes it. The order of adding matters,
  // because OnFileNew uses the first one and OpenDocumentFile lets the earlier one win a tie.
  std::vector<CDocTemplate*> templates;
  // Newest first; index 0 is stored as "File1" in the profile.
  std::vector<CString> recent;
  // Stays 0 until LoadStdProfileSettings runs, and while it is 0 AddToRecentFileList records
  // nothing.
  UINT maxRecent = 0;
  bool loaded = false;
};

namespace {
CWinApp* g_app = nullptr;
CWinThread* g_thread = nullptr;
HINSTANCE g_instance = nullptr;
// Head of a singly linked list threaded through m_pNextDLL. Constructors push at the front, so the
// module registered last is found first.
CDynLinkLibrary* g_firstDll = nullptr;
// One shared object, refilled by each call of AfxGetModuleState; the static and application
// variants return this same address.
AFX_MODULE_STATE g_state{nullptr, nullptr, nullptr};
}  // namespace

// --- CWinThread -----------------------------------------------------------------------------
CWinThread::CWinThread()
    : m_pMainWnd(nullptr), m_pActiveWnd(nullptr), m_bAutoDelete(TRUE), m_hThread(nullptr), m_nThreadID(1),
      m_msgCur{} {
  // Only the first thread object claims the slot. A CWinApp built later still takes it over, as
  // its own constructor assigns g_thread without asking.
  if (!g_thread) g_thread = this;
}

CWinThread::~CWinThread() {
  // When a secondary thread object that was current goes away, the application becomes current
  // again. The comparison with this keeps a dying application from being handed back as its own
  // successor.
  if (g_thread == this) g_thread = g_app && g_app != (CWinApp*)this ? g_app : nullptr;
}

const AFX_MSGMAP* CWinThread::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* PASCAL CWinThread::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, ZkSig_end, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
  return &map;
}

BOOL CWinThread::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) {
  return ZkDispatchCmdMsg(this, GetMessageMap(), nID, nCode, pExtra, pInfo);
}

BOOL CWinThread::InitInstance() { return FALSE; }
// After the loop m_msgCur holds the WM_QUIT message, whose wParam is the code given to
// PostQuitMessage. If no loop ever ran, the structure is still zeroed by the constructor and the
// exit code is 0.
int CWinThread::ExitInstance() { return (int)m_msgCur.wParam; }
CWnd* CWinThread::GetMainWnd() { return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd; }
BOOL CWinThread::OnIdle(LONG lCount) {
  // The first idle pass brings the command UI of the main window up to date.
  if (lCount <= 0) {
    CWnd* main = GetMainWnd();
    if (main && main->m_hWnd && ::IsWindowVisible(main->m_hWnd)) ZkIdleUpdate(main);
    // Asks for one more pass only after count 0 and only with a main window. Run therefore calls
    // with 0, gets TRUE, calls with 1, gets FALSE and stops idling.
    return lCount == 0 && main != nullptr;
  }
  return FALSE;
}
BOOL CWinThread::IsIdleMessage(MSG* m) { return m->message != WM_PAINT && m->message != WM_TIMER; }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) { return ZkPreTranslate(pMsg, nullptr, GetMainWnd()); }

BOOL CWinThread::PumpMessage() {
  // GetMessageW returns 0 for WM_QUIT, which is how Run learns that it must end. The message is
  // kept in the member, not in a local, because ExitInstance reads the exit code from it.
  if (!GetMessageW(&m_msgCur, nullptr, 0, 0)) return FALSE;
  ZkWatchMessage(m_msgCur);
  // TRUE means the message was used up, for instance as an accelerator; translating or dispatching
  // it as well would handle it twice.
  if (!PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

namespace {
// Counts nested calls of Run rather than holding a flag, so that an inner loop's end does not
// report the outer one as finished.
int g_runDepth = 0;
}  // namespace
bool ZkRunLoopActive() { return g_runDepth > 0; }

int CWinThread::Run() {
  // A local object does the counting, so the depth also falls again when a handler throws out of
  // the loop.
  struct Depth {
    Depth() { ++g_runDepth; }
    ~Depth() { --g_runDepth; }
  } depth;
  LONG idle = 0;
  for (;;) {
    MSG m;
    // PM_NOREMOVE only looks: the message stays queued for PumpMessage to fetch. Idle passes go on
    // until one returns FALSE or a message arrives, whichever comes first.
    while (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idle++)) break;
    }
    // On screen the user has the next word; headless GetMessage waits for
    // the program's input. WM_QUIT, or nothing left to come, ends the loop.
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE) && ZkWaitOnScreen()) continue;
    if (!PumpMessage()) break;
    // A message may have changed what the command UI shows, so the next quiet spell starts again
    // at count 0, the count for which OnIdle updates the main window.
    idle = 0;
  }
  return ExitInstance();
}

// --- CWinApp ------------------------------------------------------------------------------------
CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(nullptr), m_pszExeName(nullptr), m_pszProfileName(nullptr), m_pszRegistryKey(nullptr),
      m_pszHelpFilePath(nullptr), m_hInstance(g_instance), m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL),
      m_hDevMode(nullptr), m_hDevNames(nullptr), m_pDocs(new ZkAppDocs) {
  // The name is copied and m_pszAppName points into that copy. Whoever assigns m_strAppName later
  // must set the pointer again.
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName;
  }
  g_app = this;
  g_thread = this;
}

CWinApp::~CWinApp() {
  // The templates go before the ZkAppDocs that lists them. The global pointers are cleared further
  // down, before the base destructor runs, so ~CWinThread no longer finds this object as the
  // current thread.
  for (CDocTemplate* t : m_pDocs->templates) delete t;
  delete m_pDocs;
  if (m_hDevNames) GlobalFree(m_hDevNames);
  if (m_hDevMode) GlobalFree(m_hDevMode);
  if (g_app == this) g_app = nullptr;
  if (g_thread == this) g_thread = nullptr;
}

HICON CWinApp::LoadIcon(LPCTSTR n) const { return ::LoadIconW(AfxFindResourceHandle(n, MAKEINTRESOURCE(14)), n); }
HICON CWinApp::LoadIcon(UINT id) const { return LoadIcon(MAKEINTRESOURCE(id)); }
HICON CWinApp::LoadStandardIcon(LPCTSTR n) const { return ::LoadIconW(nullptr, n); }
HICON CWinApp::LoadOEMIcon(UINT id) const { return ::LoadIconW(nullptr, MAKEINTRESOURCE(id)); }
HCURSOR CWinApp::LoadCursor(LPCTSTR n) const {
  return ::LoadCursorW(AfxFindResourceHandle(n, MAKEINTRESOURCE(12)), n);
}
HCURSOR CWinApp::LoadCursor(UINT id) const { return LoadCursor(MAKEINTRESOURCE(id)); }
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR n) const { return ::LoadCursorW(nullptr, n); }
HCURSOR CWinApp::LoadOEMCursor(UINT id) const { return ::LoadCursorW(nullptr, MAKEINTRESOURCE(id)); }
void CWinApp::WinHelp(DWORD_PTR, UINT) {}
int CWinApp::DoMessageBox(LPCTSTR p, UINT t, UINT) {
  CWnd* owner = CWnd::GetSafeOwner(nullptr, nullptr);  // the frame whose command asks, else the main window
  return ::MessageBoxW(owner ? owner->m_hWnd : nullptr, p, m_pszAppName ? m_pszAppName : L"", t);
}
void CWinApp::SetRegistryKey(LPCTSTR k) {
  m_strRegistryKey = k ? k : L"";
  // A null or empty name leaves the pointer null, and that pointer is what every profile function
  // tests to choose between registry and INI file.
  m_pszRegistryKey = m_strRegistryKey.IsEmpty() ? nullptr : (LPCTSTR)m_strRegistryKey;
  // The profile name falls back to the application's name, but a name set earlier is kept. In the
  // registry this gives a path such as Software\Key\Draw\Section.
  if (!m_pszProfileName && m_pszAppName) {
    m_strProfileName = m_pszAppName;
    m_pszProfileName = m_strProfileName;
  }
}

CString CWinApp::ProfileFile() {
  // The result serves two ends: the INI file's name, and one level of the registry path built by
  // SectionKey. Without a profile name an application called Draw gets "Draw.INI".
  if (m_pszProfileName && *m_pszProfileName) return m_pszProfileName;
  return CString(m_pszAppName ? m_pszAppName : L"App") + L".INI";
}

// Needs a non-null m_pszRegistryKey. The caller closes the returned key; null means it could not
// be opened or created. With create FALSE a missing section is not made, so reading a setting
// leaves no trace in the registry.
HKEY CWinApp::SectionKey(LPCTSTR section, BOOL create) {
  CString path = CString(L"Software\\") + m_pszRegistryKey + L"\\" + ProfileFile() + L"\\" + section;
  HKEY k = nullptr;
  LSTATUS r = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_WRITE, nullptr, &k, nullptr)
                     : RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &k);
  return r == ERROR_SUCCESS ? k : nullptr;
}

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int def) {
  if (m_pszRegistryKey) {
    HKEY k = SectionKey(section, FALSE);
    if (!k) return (UINT)def;
    DWORD v = 0, type = 0, size = sizeof v;
    LSTATUS r = RegQueryValueExW(k, entry, nullptr, &type, (LPBYTE)&v, &size);
    RegCloseKey(k);
    // A value of another type, or one too large for the DWORD, counts as absent and gives the
    // default. Negative numbers come back as their unsigned bit pattern, so callers cast the
    // result to int.
    return (r == ERROR_SUCCESS && type == REG_DWORD) ? v : (UINT)def;
  }
  return GetPrivateProfileIntW(section, entry, def, ProfileFile());
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  if (m_pszRegistryKey) {
    HKEY k = SectionKey(section, TRUE);
    if (!k) return FALSE;
    DWORD v = (DWORD)value;
    LSTATUS r = RegSetValueExW(k, entry, 0, REG_DWORD, (const BYTE*)&v, sizeof v);
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
  }
  // Sixteen characters are enough: the longest int, -2147483648, takes 11 and the terminator.
  wchar_t buf[16];
  swprintf(buf, 16, L"%d", value);
  return WritePrivateProfileStringW(section, entry, buf, ProfileFile());
}

CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR def) {
  if (m_pszRegistryKey) {
    HKEY k = SectionKey(section, FALSE);
    if (!k) return def ? def : L"";
    DWORD type = 0, size = 0;
    // The first query asks only for the size and type; the data is fetched by a second one once a
    // buffer of the right size exists.
    LSTATUS r = RegQueryValueExW(k, entry, nullptr, &type, nullptr, &size);
    CString out = def ? def : L"";
    // Only plain strings below 16 MiB are accepted (1 << 24 is 16777216 bytes); otherwise the
    // default stands.
    if (r == ERROR_SUCCESS && type == REG_SZ && size < (1u << 24)) {
      // One element more than the data needs, filled with zeros, so that the text is terminated
      // even if it was stored without its terminator. With a two-byte wchar_t, 10 bytes give 5 + 1
      // = 6 elements.
      std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
      if (RegQueryValueExW(k, entry, nullptr, &type, (LPBYTE)&buf[0], &size) == ERROR_SUCCESS) out = buf.c_str();
    }
    RegCloseKey(k);
    return out;
  }
  // The INI branch has a fixed buffer, so a text longer than 4095 characters comes back cut short.
  std::wstring buf(4096, L'\0');
  GetPrivateProfileStringW(section, entry, def ? def : L"", &buf[0], (DWORD)buf.size(), ProfileFile());
  return CString(buf.c_str());
}

// Follows the conventions of WritePrivateProfileStringW in both branches: a null entry stands for
// the whole section and a null value for removal of the entry. SaveStdProfileSettings relies on
// the second to clear slots.
BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  if (m_pszRegistryKey) {
    HKEY k = SectionKey(section, TRUE);
    if (!k) return FALSE;
    LSTATUS r;
    if (!entry) {
      r = RegDeleteTreeW(k, nullptr);
    } else if (!value) {
      r = RegDeleteValueW(k, entry);
    } else {
      r = RegSetValueExW(k, entry, 0, REG_SZ, (const BYTE*)value, (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
  }
  return WritePrivateProfileStringW(section, entry, value, ProfileFile());
}
BOOL CWinApp::InitApplication() { return TRUE; }

CWinApp* AFXAPI AfxGetApp() { return g_app; }
CWinThread* AFXAPI AfxGetThread() { return g_thread; }
CWnd* AFXAPI AfxGetMainWnd() {
  CWinThread* t = g_thread;
  if (!t) return nullptr;
  CWnd* w = t->GetMainWnd();
  // A window object whose handle is gone counts as no main window. AfxWinMain and
  // ProcessShellCommand depend on this when they decide whether anything is left to run or to
  // close.
  return w && w->m_hWnd && ZkWin(w->m_hWnd) ? w : nullptr;
}
HINSTANCE AFXAPI AfxGetInstanceHandle() { return g_app && g_app->m_hInstance ? g_app->m_hInstance : g_instance; }
void AFXAPI AfxSetInstanceHandle(HINSTANCE h) {
  g_instance = h;
  // The application copied g_instance when it was built, so an existing object has to be told of
  // the new handle as well.
  if (g_app) g_app->m_hInstance = h;
}
LPCTSTR AFXAPI AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L""; }

// --- extension modules ---------------------------------------------------------------------------
BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& s, HMODULE h) {
  // A second call is harmless and keeps the handles of the first one.
  if (s.bInitialized) return TRUE;
  s.hModule = h;
  s.hResource = h;
  s.pFirstSharedClass = nullptr;
  s.bInitialized = TRUE;
  return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& s, BOOL) {
  for (CDynLinkLibrary* p = g_firstDll; p;) {
    // Deleting p unlinks and frees it, so its successor is read beforehand.
    CDynLinkLibrary* next = p->m_pNextDLL;
    if (p->m_hModule == s.hModule) delete p;
    p = next;
  }
  AfxRemoveResources(s.hResource);
  s.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& s, BOOL bSystem)
    : m_hModule(s.hModule), m_hResource(s.hResource), m_bSystem(bSystem), m_pNextDLL(g_firstDll) {
  g_firstDll = this;
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource)
    : m_hModule(hModule), m_hResource(hResource), m_bSystem(FALSE), m_pNextDLL(g_firstDll) {
  g_firstDll = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
  // Walks the links themselves instead of the objects, so removing the head needs no special case.
  // An object not found in the list leaves it unchanged.
  CDynLinkLibrary** pp = &g_firstDll;
  while (*pp && *pp != this) pp = &(*pp)->m_pNextDLL;
  if (*pp) *pp = m_pNextDLL;
}

CDynLinkLibrary* AFXAPI ZkFirstDynLinkLibrary() { return g_firstDll; }

// --- module state ------------------------------------------------------------------------------------
AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
  // The fields are refreshed on each call. A caller that keeps the pointer sees them change when
  // someone else asks for the state later.
  g_state.m_hCurrentInstanceHandle = AfxGetInstanceHandle();
  g_state.m_hCurrentResourceHandle = AfxGetResourceHandle();
  g_state.m_lpszCurrentAppName = AfxGetAppName();
  return &g_state;
}
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState() { return AfxGetModuleState(); }
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() { return AfxGetModuleState(); }

// The state argument is ignored; what is saved, and restored at the end of the scope, is the
// resource handle alone.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE*) : m_hSavedResource(AfxGetResourceHandle()) {}
AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { AfxSetResourceHandle(m_hSavedResource); }

// --- documents of the application -------------------------------------------------------------------
int CWinApp::ExitInstance() {
  if (m_pDocs->loaded) SaveStdProfileSettings();
  return CWinThread::ExitInstance();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  // Adding a template twice must not list it twice, since ~CWinApp would then delete the same
  // object two times.
  if (pTemplate && std::find(m_pDocs->templates.begin(), m_pDocs->templates.end(), pTemplate) == m_pDocs->templates.end())
    m_pDocs->templates.push_back(pTemplate);
}
POSITION CWinApp::GetFirstDocTemplatePosition() const {
  return m_pDocs->templates.empty() ? nullptr : (POSITION)(UINT_PTR)1;
}
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
  // A position is the index plus one, so that null can mean the end. With three templates,
  // position 1 gives index 0 and moves on to 2; position 3 gives index 2 and, as 3 < 3 fails,
  // becomes null.
  size_t i = (size_t)(UINT_PTR)pos - 1;
  CDocTemplate* t = i < m_pDocs->templates.size() ? m_pDocs->templates[i] : nullptr;
  pos = i + 1 < m_pDocs->templates.size() ? (POSITION)(UINT_PTR)(i + 2) : nullptr;
  return t;
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
  if (!lpszFileName || !*lpszFileName) return nullptr;
  // The template that claims the file most strongly; an open document is activated.
  CDocTemplate* best = nullptr;
  // Starting from noAttempt means that a template which does not recognise the file at all is
  // never chosen.
  CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
  for (CDocTemplate* t : m_pDocs->templates) {
    CDocument* open = nullptr;
    CDocTemplate::Confidence c = t->MatchDocType(lpszFileName, open);
    if (c == CDocTemplate::yesAlreadyOpen && open) {
      POSITION pos = open->GetFirstViewPosition();
      if (pos)
        if (CFrameWnd* f = open->GetNextView(pos)->GetParentFrame()) f->ActivateFrame();
      return open;
    }
    // Strictly greater, so among equally sure templates the one added first wins.
    if (c > bestMatch) {
      bestMatch = c;
      best = t;
    }
  }
  return best ? best->OpenDocumentFile(lpszFileName) : nullptr;
}

BOOL CWinApp::SaveAllModified() {
  for (CDocTemplate* t : m_pDocs->templates)
    if (!t->SaveAllModified()) return FALSE;
  return TRUE;
}
void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  for (CDocTemplate* t : m_pDocs->templates) t->CloseAllDocuments(bEndSession);
}

void CWinApp::OnFileNew() {
  if (m_pDocs->templates.empty()) return;
  m_pDocs->templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  // One filter per template, then all files.
  CString filter;
  for (CDocTemplate* t : m_pDocs->templates) {
    CString name, ext;
    if (t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt))
      filter += name + L"|*" + ext + L"|";
  }
  // The filter is pairs of description and pattern split by bars, for example "Text|*.txt|", and
  // the double bar ends the list.
  filter += L"All Files (*.*)|*.*||";
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, AfxGetMainWnd());
  if (dlg.DoModal() != IDOK) return;
  OpenDocumentFile(dlg.GetPathName());
}

void CWinApp::OnAppExit() {
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
  int i = (int)nID - ID_FILE_MRU_FILE1;
  if (i < 0 || i >= GetRecentFileCount()) return FALSE;
  // A copy, not a reference: the removal below compares each entry with it while remove_if shifts
  // the entries about.
  CString path = m_pDocs->recent[i];
  // A file that no longer opens leaves the list.
  if (!OpenDocumentFile(path)) {
    auto& r = m_pDocs->recent;
    r.erase(std::remove_if(r.begin(), r.end(), [&](const CString& s) { return s.CompareNoCase(path) == 0; }), r.end());
  }
  // TRUE even if the file could not be opened: the command belonged to this handler and must not
  // be routed further.
  return TRUE;
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CWinThread::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  m_pDocs->maxRecent = std::min<UINT>(nMaxMRU, 16);
  m_pDocs->recent.clear();
  m_pDocs->loaded = true;
  for (UINT i = 1; i <= m_pDocs->maxRecent; ++i) {
    CString key;
    key.Format(L"File%u", i);
    CString path = GetProfileString(L"Recent File List", key, L"");
    // Empty slots are skipped, so gaps between the stored entries close up when the list is
    // loaded.
    if (!path.IsEmpty()) m_pDocs->recent.push_back(path);
  }
}

void CWinApp::SaveStdProfileSettings() {
  for (UINT i = 1; i <= m_pDocs->maxRecent; ++i) {
    CString key;
    key.Format(L"File%u", i);
    // Slots beyond the present list are deleted, otherwise dropped files would return at the next
    // start. With a maximum of 4 and two files, File1 and File2 are written and File3 and File4
    // removed.
    if (i <= m_pDocs->recent.size()) WriteProfileString(L"Recent File List", key, m_pDocs->recent[i - 1]);
    else WriteProfileString(L"Recent File List", key, nullptr);
  }
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName) {
  if (!lpszPathName || !*lpszPathName || m_pDocs->maxRecent == 0) return;
  auto& r = m_pDocs->recent;
  // A path already listed, in whatever case, is taken out first, so reopening a file moves it to
  // the top instead of listing it twice. Only then is the list cut to its maximum, which drops the
  // oldest entry.
  r.erase(std::remove_if(r.begin(), r.end(), [&](const CString& s) { return s.CompareNoCase(lpszPathName) == 0; }),
          r.end());
  r.insert(r.begin(), CString(lpszPathName));
  if (r.size() > m_pDocs->maxRecent) r.resize(m_pDocs->maxRecent);
}
int CWinApp::GetRecentFileCount() const { return (int)m_pDocs->recent.size(); }
CString CWinApp::GetRecentFile(int i) const {
  return i >= 0 && i < GetRecentFileCount() ? m_pDocs->recent[i] : CString();
}

// --- the command line ----------------------------------------------------------------------------------
CCommandLineInfo::CCommandLineInfo()
    : m_bShowSplash(TRUE), m_bRunEmbedded(FALSE), m_bRunAutomated(FALSE), m_nShellCommand(FileNew), m_nPrintToArgs(0) {}

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
  if (bFlag) {
    CStringA flag(pszParam);
    ParseParamFlag(flag);
  } else {
    ParseParamNotFlag(pszParam);
  }
  ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const char* p) {
  // Switches are case-sensitive; the last one decides the command.
  if (strcmp(p, "pt") == 0) m_nShellCommand = FilePrintTo;
  else if (strcmp(p, "p") == 0) m_nShellCommand = FilePrint;
  else if (strcmp(p, "Unregister") == 0 || strcmp(p, "unregserver") == 0) m_nShellCommand = AppUnregister;
  else if (strcmp(p, "Register") == 0 || strcmp(p, "regserver") == 0) m_nShellCommand = AppRegister;
  else if (strcmp(p, "dde") == 0) m_nShellCommand = FileDDE;
  else if (strcmp(p, "Embedding") == 0) {
    m_bRunEmbedded = TRUE;
    m_bShowSplash = FALSE;
  } else if (strcmp(p, "Automation") == 0) {
    m_bRunAutomated = TRUE;
    m_bShowSplash = FALSE;
  }
}

// Arguments are placed by what has been seen so far, so "/pt" must come before the printer's name.
// Without it, plain arguments after the first are dropped.
void CCommandLineInfo::ParseParamNotFlag(LPCTSTR p) {
  // The file first; after "/pt": printer, driver and port.
  if (m_strFileName.IsEmpty()) m_strFileName = p;
  else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) m_strPrinterName = p;
  else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty()) m_strDriverName = p;
  else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty()) m_strPortName = p;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
  if (!bLast) return;
  // A bare file name means open, but an explicit switch such as "/p" keeps its command. This waits
  // for the last argument because a switch may follow the file's name.
  if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
  m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

namespace {
// The arguments of a command line as the C runtime splits them: blanks
// separate, quotes group, 2n backslashes before a quote are n, 2n+1 are n and
// a literal quote.
std::vector<CString> SplitArgs(LPCTSTR line) {
  std::vector<CString> out;
  if (!line) return out;
  const wchar_t* p = line;
  for (;;) {
    while (*p == L' ' || *p == L'\t') ++p;
    if (!*p) break;
    CString arg;
    bool quoted = false;
    while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
      int slashes = 0;
      while (*p == L'\\') {
        ++slashes;
        ++p;
      }
      if (*p == L'"') {
        // Three backslashes and a quote give one backslash and a literal quote: 3 / 2 is 1 and the
        // remainder is 1. With two backslashes the result is one backslash, and the quote opens or
        // closes a group.
        for (int i = 0; i < slashes / 2; ++i) arg += L'\\';
        if (slashes % 2) {
          arg += L'"';
        } else if (quoted && p[1] == L'"') {
          arg += L'"';  // "" inside quotes is a quote
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
      } else {
        for (int i = 0; i < slashes; ++i) arg += L'\\';
        // After a run of backslashes the next character may be a blank or the end; it is then left
        // for the loop condition, which ends the argument there.
        if (*p && (quoted || (*p != L' ' && *p != L'\t'))) arg += *p++;
      }
    }
    // An argument written as "" is kept as an empty string.
    out.push_back(arg);
  }
  return out;
}

// The program's own arguments (after its name).
// The display switch is the window layer's, not the program's.
static CString WithoutHeadlessSwitch(const wchar_t* args) {
  std::wstring s = args;
  const std::wstring sw = L"--headless";
  for (size_t at = s.find(sw); at != std::wstring::npos; at = s.find(sw, at)) {
    size_t end = at + sw.size();
    // The switch counts only as a whole word: "--headless a.txt" becomes "a.txt", while
    // "--headless2" is left alone and the search goes on behind it.
    bool word = (at == 0 || s[at - 1] == L' ' || s[at - 1] == L'\t') && (end == s.size() || s[end] == L' ' || s[end] == L'\t');
    if (!word) {
      at = end;
      continue;
    }
    while (end < s.size() && (s[end] == L' ' || s[end] == L'\t')) ++end;
    s.erase(at, end - at);
  }
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t')) s.pop_back();
  return CString(s.c_str());
}

CString ProgramArguments() {
#ifdef ZK_HAVE_GETCOMMANDLINE
  LPCWSTR line = GetCommandLineW();
  if (!line) return CString();
  // Skip the program's name: up to the next blank, or between quotes.
  const wchar_t* p = line;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return WithoutHeadlessSwitch(p);
#else
  // Here the arguments are separated by zero bytes, the program's name first. They are joined
  // again with blanks, quoting empty ones and those holding a blank, so that SplitArgs later finds
  // the same boundaries: the arguments a b and c become "a b" c.
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  CString out;
  size_t start = all.find('\0');
  while (start != std::string::npos && start + 1 < all.size()) {
    size_t end = all.find('\0', start + 1);
    std::string arg = all.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    CString w((LPCWSTR)CA2W(arg.c_str(), CP_UTF8));
    if (!out.IsEmpty()) out += L' ';
    out += (w.Find(L' ') >= 0 || w.IsEmpty()) ? L"\"" + w + L"\"" : w;
    start = end;
  }
  return out;
#endif
}
}  // namespace

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  std::vector<CString> args = SplitArgs(m_lpCmdLine);
  for (size_t i = 0; i < args.size(); ++i) {
    const CString& a = args[i];
    BOOL flag = !a.IsEmpty() && (a[0] == L'/' || a[0] == L'-');
    // A POSIX path begins with a slash too; no switch's name holds one.
    if (flag && a[0] == L'/' && a.Find(L'/', 1) >= 0) flag = FALSE;
    // The switch character is left out. An argument such as /home/a.txt has been reclassified
    // above and keeps its slash as part of the file's name.
    rCmdInfo.ParseParam(flag ? (LPCTSTR)a + 1 : (LPCTSTR)a, flag, i + 1 == args.size());
  }
}

// The result tells InitInstance whether to carry on: FALSE after printing, after a registration
// switch and when the file cannot be opened.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // The command is routed first, so an application that maps ID_FILE_NEW to its own handler
      // gets it; OnFileNew is the fallback when nobody answers.
      if (!OnCmdMsg(ID_FILE_NEW, 0, nullptr, nullptr)) OnFileNew();
      return AfxGetMainWnd() != nullptr;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
      // Printed without showing, then the program ends.
      m_nCmdShow = SW_HIDE;
      if (!OpenDocumentFile(rCmdInfo.m_strFileName)) return FALSE;
      if (CWnd* main = AfxGetMainWnd()) {
        main->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        // Asked for again, since handling the print command may already have closed the window.
        if (CWnd* still = AfxGetMainWnd()) still->SendMessage(WM_CLOSE);
      }
      return FALSE;
    }
    case CCommandLineInfo::FileDDE:
      // The shell's DDE conversation would say what to open; wait hidden.
      m_nCmdShow = SW_HIDE;
      return TRUE;
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister:
      return FALSE;
    default:
      return TRUE;
  }
}

namespace {
std::vector<void (*)()>& ProgramEndSteps() {
  // A local static is built on first use, so a step can be registered from another file's static
  // constructor.
  static std::vector<void (*)()> steps;
  return steps;
}
}  // namespace

void ZkAtProgramEnd(void (*pfn)()) {
  if (pfn) ProgramEndSteps().push_back(pfn);
}

void ZkRunProgramEnd() {
  auto& steps = ProgramEndSteps();
  while (!steps.empty()) {
    void (*pfn)() = steps.back();
    // Taken off before it is called. A step may therefore register a further one, which runs next,
    // and the steps run in the reverse order of registration.
    steps.pop_back();
    pfn();
  }
}

int AFXAPI AfxWinMain(LPCTSTR lpszCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_strCmdLine = lpszCmdLine ? CString(lpszCmdLine) : ProgramArguments();
  // m_lpCmdLine points into the buffer of m_strCmdLine, and ParseCommandLine reads it from there;
  // the string has to stay unchanged for as long as the pointer is used.
  app->m_lpCmdLine = app->m_strCmdLine.GetBuffer();
  app->m_nCmdShow = nCmdShow;
  int code;
  if (!app->InitApplication() || !app->InitInstance()) {
    if (CWnd* main = AfxGetMainWnd()) main->DestroyWindow();
    // ExitInstance also runs after a failed start, and its return value becomes the program's exit
    // code.
    code = app->ExitInstance();
  } else if (!AfxGetMainWnd()) {
    code = app->ExitInstance();  // without a main window there is nothing to run
  } else {
    code = app->Run();
  }
  ZkRunProgramEnd();
  return code;
}

// --- printer ---------------------------------------------------------------------------------------
BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLGW* pPrintDlg) {
  if (!pPrintDlg) return FALSE;
  // The default printer is looked up once and then kept. The handles passed out still belong to
  // the application, which frees them in its destructor, so a caller must not free them.
  if (!m_hDevNames) {
    CPrintDialog dlg(FALSE);
    m_hDevNames = ZkMakeDevNames(dlg.GetDriverName(), dlg.GetDeviceName(), L"");
    if (!m_hDevNames) return FALSE;
  }
  pPrintDlg->hDevNames = m_hDevNames;
  pPrintDlg->hDevMode = m_hDevMode;
  return TRUE;
}

BOOL CWinApp::CreatePrinterDC(CDC& dc) {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  if (!GetPrinterDeviceDefaults(&pd)) return FALSE;
  CPrintDialog dlg(FALSE);
  dlg.m_pd.hDevNames = m_hDevNames;
  if (!dlg.GetDefaults()) return FALSE;
  // The device context changes hands here: dc now owns it and deletes it.
  return dc.Attach(dlg.m_pd.hDC);
}

INT_PTR CWinApp::DoPrintDialog(CPrintDialog* pPD) {
  if (!pPD) return IDCANCEL;
  PRINTDLG pd{};
  GetPrinterDeviceDefaults(&pd);
  pPD->m_pd.hDevNames = m_hDevNames;
  pPD->m_pd.hDevMode = m_hDevMode;
  INT_PTR r = pPD->DoModal();
  if (r == IDOK) {
    // the choice is remembered for the next job
    HGLOBAL names = ZkMakeDevNames(pPD->GetDriverName(), pPD->GetDeviceName(), pPD->GetPortName());
    // The old handle is freed only once the new one exists, so a failure keeps the previous
    // choice.
    if (names) {
      if (m_hDevNames) GlobalFree(m_hDevNames);
      m_hDevNames = names;
    }
  }
  // The dialog was given the old handle, which may just have been freed, so it is pointed at the
  // current one.
  pPD->m_pd.hDevNames = m_hDevNames;
  return r;
}

void CWinApp::OnFilePrintSetup() {
  CPrintDialog dlg(TRUE);
  DoPrintDialog(&dlg);
  // set-up only: the printer's DC is not wanted
  if (dlg.m_pd.hDC) {
    ::DeleteDC(dlg.m_pd.hDC);
    dlg.m_pd.hDC = nullptr;
  }
}
