#pragma once
// CGlobeInfo: the drawing-tools module's one global object: its folder, its
// language texts and its five single-instance windows. Other plug-ins have
// a class of this name: it stays inside this library.
#include <afxwin.h>

#include "Language.h"

class CDlgTrimDwg;
class CDlgBatchRange;
class CDlgBatchPlot;

class CGlobeInfo {
 public:
  CGlobeInfo();
  virtual ~CGlobeInfo();

  // Module folder and language; after the commands are registered.
  void Init();
  // Destroys the windows still open: library frame, quick look, sheet split,
  // print area, batch plot; deletes what did not delete itself.
  void Close();
  CString GetSettFile();
  CString GetTrimDwgFile();
  // A window going away clears the field that holds it.
  void Forget(CWnd* wnd);

  CString m_sModulePath;
  CLanguage m_Language;
  // The library frame and the quick look come with the library's item.
  CWnd* m_pFrameAcLib;
  CWnd* m_pDlgQuickLook;
  CDlgTrimDwg* m_pDlgTrimDwg;
  CDlgBatchRange* m_pDlgBatchRange;
  CDlgBatchPlot* m_pDlgBatchPlot;
};

CGlobeInfo* VlGlobeInfo();
