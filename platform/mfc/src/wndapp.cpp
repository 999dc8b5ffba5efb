// The thread and application objects, modules and module state.
#include "wndimpl.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)
IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

namespace {
CWinApp* g_app = nullptr;
CWinThread* g_thread = nullptr;
HINSTANCE g_instance = nullptr;
CDynLinkLibrary* g_firstDll = nullptr;
AFX_MODULE_STATE g_state{nullptr, nullptr, nullptr};
}  // namespace

// --- CWinThread -----------------------------------------------------------------------------
CWinThread::CWinThread()
    : m_pMainWnd(nullptr), m_pActiveWnd(nullptr), m_bAutoDelete(TRUE), m_hThread(nullptr), m_nThreadID(1),
      m_msgCur{} {
  if (!g_thread) g_thread = this;
}

CWinThread::~CWinThread() {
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
int CWinThread::ExitInstance() { return (int)m_msgCur.wParam; }
CWnd* CWinThread::GetMainWnd() { return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd; }
BOOL CWinThread::OnIdle(LONG) { return FALSE; }
BOOL CWinThread::IsIdleMessage(MSG* m) { return m->message != WM_PAINT && m->message != WM_TIMER; }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::WalkPreTranslateTree(nullptr, pMsg)) return TRUE;
  CWnd* main = GetMainWnd();
  if (main && main->m_hWnd && pMsg->hwnd != main->m_hWnd && main->PreTranslateMessage(pMsg)) return TRUE;
  return FALSE;
}

BOOL CWinThread::PumpMessage() {
  if (!GetMessageW(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  LONG idle = 0;
  for (;;) {
    MSG m;
    while (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idle++)) break;
    }
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) break;  // nothing left to do
    if (!PumpMessage()) break;
    idle = 0;
  }
  return ExitInstance();
}

// --- CWinApp ------------------------------------------------------------------------------------
CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(nullptr), m_pszExeName(nullptr), m_pszProfileName(nullptr), m_pszRegistryKey(nullptr),
      m_pszHelpFilePath(nullptr), m_hInstance(g_instance), m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL) {
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName;
  }
  g_app = this;
  g_thread = this;
}

CWinApp::~CWinApp() {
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
  CWnd* main = GetMainWnd();
  return ::MessageBoxW(main ? main->m_hWnd : nullptr, p, m_pszAppName ? m_pszAppName : L"", t);
}
void CWinApp::SetRegistryKey(LPCTSTR k) {
  m_strRegistryKey = k ? k : L"";
  m_pszRegistryKey = m_strRegistryKey.IsEmpty() ? nullptr : (LPCTSTR)m_strRegistryKey;
  if (!m_pszProfileName && m_pszAppName) {
    m_strProfileName = m_pszAppName;
    m_pszProfileName = m_strProfileName;
  }
}

CString CWinApp::ProfileFile() {
  if (m_pszProfileName && *m_pszProfileName) return m_pszProfileName;
  return CString(m_pszAppName ? m_pszAppName : L"App") + L".INI";
}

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
  wchar_t buf[16];
  swprintf(buf, 16, L"%d", value);
  return WritePrivateProfileStringW(section, entry, buf, ProfileFile());
}

CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR def) {
  if (m_pszRegistryKey) {
    HKEY k = SectionKey(section, FALSE);
    if (!k) return def ? def : L"";
    DWORD type = 0, size = 0;
    LSTATUS r = RegQueryValueExW(k, entry, nullptr, &type, nullptr, &size);
    CString out = def ? def : L"";
    if (r == ERROR_SUCCESS && type == REG_SZ && size < (1u << 24)) {
      std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
      if (RegQueryValueExW(k, entry, nullptr, &type, (LPBYTE)&buf[0], &size) == ERROR_SUCCESS) out = buf.c_str();
    }
    RegCloseKey(k);
    return out;
  }
  std::wstring buf(4096, L'\0');
  GetPrivateProfileStringW(section, entry, def ? def : L"", &buf[0], (DWORD)buf.size(), ProfileFile());
  return CString(buf.c_str());
}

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
  return w && w->m_hWnd && ZkWin(w->m_hWnd) ? w : nullptr;
}
HINSTANCE AFXAPI AfxGetInstanceHandle() { return g_app && g_app->m_hInstance ? g_app->m_hInstance : g_instance; }
void AFXAPI AfxSetInstanceHandle(HINSTANCE h) {
  g_instance = h;
  if (g_app) g_app->m_hInstance = h;
}
LPCTSTR AFXAPI AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L""; }

// --- extension modules ---------------------------------------------------------------------------
BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& s, HMODULE h) {
  if (s.bInitialized) return TRUE;
  s.hModule = h;
  s.hResource = h;
  s.pFirstSharedClass = nullptr;
  s.bInitialized = TRUE;
  return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& s, BOOL) {
  for (CDynLinkLibrary* p = g_firstDll; p;) {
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
  CDynLinkLibrary** pp = &g_firstDll;
  while (*pp && *pp != this) pp = &(*pp)->m_pNextDLL;
  if (*pp) *pp = m_pNextDLL;
}

CDynLinkLibrary* AFXAPI ZkFirstDynLinkLibrary() { return g_firstDll; }

// --- module state ------------------------------------------------------------------------------------
AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
  g_state.m_hCurrentInstanceHandle = AfxGetInstanceHandle();
  g_state.m_hCurrentResourceHandle = AfxGetResourceHandle();
  g_state.m_lpszCurrentAppName = AfxGetAppName();
  return &g_state;
}
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState() { return AfxGetModuleState(); }
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() { return AfxGetModuleState(); }

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE*) : m_hSavedResource(AfxGetResourceHandle()) {}
AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { AfxSetResourceHandle(m_hSavedResource); }
