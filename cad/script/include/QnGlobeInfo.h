#pragma once
// CQnGlobeInfo: the script plug-in's one global object. It holds the
// module's language texts and folder, the output of the last script a
// picture menu ran directly, and the module's two frames (null while they do
// not exist); it registers the module's named functions and names its
// settings file "Quennit.ini".
#include <afxwin.h>

#include "Language.h"
#include "QuennitExport.h"
#include "RunJScriptOut.h"

class CFrmScript2ACAD;
class CFrmParam2ACAD;

class QUENNIT_API CQnGlobeInfo {
 public:
  CQnGlobeInfo();
  virtual ~CQnGlobeInfo();

  // At the module's start: folders, language texts, named functions.
  void Init();
  // At its unload: the script frame's window goes, then the parameter
  // frame's; then this module's named functions, so that nothing calls into
  // the module once it is gone (a name it replaced answers with the entry
  // beneath again).
  void Close();

  // The base library's settings folder followed by "Quennit.ini".
  CString GetSettFile();
  // A key of "Quennit.ini", or its default when the file lacks it ("0,0,0"
  // for [QN_CODE] sPtBase, else empty). Handlers read their key and write
  // the new value back at once; the first write creates the file.
  CString GetSetting(const wchar_t* section, const wchar_t* key);
  void SetSetting(const wchar_t* section, const wchar_t* key, const CString& value);

  CLanguage m_Language;             // texts from <language folder>\Quennit\ .
  CString m_sModulePath;            // the module file's folder, with its separator
  CRunJScriptOut m_cMenuOut;        // the last direct picture-menu run
  CFrmScript2ACAD* m_pFrameScript;  // the script editor frame
  CFrmParam2ACAD* m_pFrameParam;    // the parameter and run frame
};

QUENNIT_API CQnGlobeInfo* QnGlobeInfo();

// One key of "Quennit.ini" with its default.
struct QnSetting {
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* defaultValue;
};
// The keys the module's handlers keep, in the file's order.
QUENNIT_API const QnSetting* QnSettings(int& count);

// One named function of the module: the name and its handler.
struct QnNamedFunction {
  const wchar_t* name;
  void (*handler)();
};
// The module's named functions in registration order.
QUENNIT_API const QnNamedFunction* QnNamedFunctions(int& count);
