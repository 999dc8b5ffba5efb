#pragma once
// CSTDGlobeInfo: the base library's one global object. It knows the install
// root (the parent of the folder holding the library), hands out the folders
// and settings files of the install tree (creating folders on demand), reads
// the plug-in list "Acad.rx", holds the window registry and the lists other
// modules share, and forwards the named-function table.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "BasaluneExport.h"
#include "Language.h"
#include "STDFunctionTable.h"

class CWnd;

class BASALUNE_API CSTDGlobeInfo {
 public:
  CSTDGlobeInfo();
  virtual ~CSTDGlobeInfo();

  // Called by the library's entry as it loads and unloads.
  void Init();
  void Close();
  // Points the object at another install root (tests, staged trees); the
  // language folder follows.
  void SetRootPath(CString root);
  // The module folder and install root of a module file name.
  static void ComputeRoot(CString moduleFile, CString& modulePath, CString& rootPath);

  CString GetSysPath();
  CString GetHelpPath();
  CString GetScriptHelpPath();
  CString GetLibsPath();
  CString GetLDrawsPath();
  CString GetLBlockPath();
  CString GetLDictsPath();
  CString GetLDictCommPath();
  CString GetLDictReplPath();
  CString GetLDictTranPath();
  CString GetLOtherPath();
  CString GetLScripPath();
  CString GetLSettsPath();
  CString GetLTablePath();
  CString GetSuppPath();
  CString GetFontPath();
  CString GetLangPath();
  CString GetLocaPath();
  CString GetMenuPath();
  CString GetMenuICONPath();
  CString GetSampPath();
  CString GetQnStore();
  CString GetScriPath();
  CString GetShxsPath();

  CString GetSettFile();
  CString GetCfgsFile();
  CString GetDefaultCfgsFile();
  CString GetHelpFile(int n);
  CString GetDownload();
  void SetDownload(CString path);
  HICON GetCompanyIcon(int size);

  // Plug-in list readers.
  CString GetSoftName(int n);
  int GetAllArxFile(CStringArray& files);
  static int FindFilePath(CString name, CString& path);

  // The named-function table (process-wide; see STDFunctionTable.h).
  int AddFunction(CString name, ZKSTD_FUNCTION function, int failIfExists);
  int HasFunction(CString name);
  int DelFunction(CString name, int prefix);
  int RunFunction(CString command, CStringArray& list, void* object);
  int RunFunction(CString name, CString p1 = CString(), CString p2 = CString(), CString p3 = CString(), CString p4 = CString(),
                  CString p5 = CString(), CString p6 = CString());
  CString GetParameter(int index);
  void* GetObjectW();
  int SetResult(CString text);
  int SetResult(const CStringArray& texts);
  int AddResult(CString text);
  CString GetResult(int index);
  void GetAllFunction(CStringArray& names);

  // The window registry: keys "k1_k2", compared with case.
  CString WndGetKey(CString k1, CString k2, int unique);
  void WndSetAt(CString k1, CString k2, CWnd* window);
  CWnd* WndLookUp(CString k1, CString k2);
  void WndRemoveKey(CString k1, CString k2);
  void WndDestroy(CString k1, CString k2);
  // Destroys the registered windows whose class is code of that module (all
  // of them for NULL): a module's windows go before its code and data do.
  // Every module's entry calls it first as it unloads, and the program's
  // end calls it for all while every module still lives.
  void WndCloseModule(HMODULE hModule);

  CMap<CString, LPCWSTR, CWnd*, CWnd*> m_mapWnd;
  HINSTANCE m_hModule[6];
  // The control library's handle: the same slot as m_hModule[3].
  HINSTANCE& m_hCtrlInstance;
  CString m_sRootPath;
  CString m_sModulePath;
  CLanguage m_Language;
  CStringArray m_arsShxFont;
  CStringArray m_arsBigFont;
  CStringArray m_arsSysFont;
  CString m_sSelectFolder;
  CStringArray m_arsSelectFile;
  HANDLE m_hMutex;

 private:
  CSTDGlobeInfo(const CSTDGlobeInfo&) = delete;
  CSTDGlobeInfo& operator=(const CSTDGlobeInfo&) = delete;
  CString Folder(const CString& parent, const wchar_t* name);
};

BASALUNE_API CSTDGlobeInfo* STDGlobeInfo();
BASALUNE_API int IsWow64();
BASALUNE_API int GetOSVerIs64Bit();
