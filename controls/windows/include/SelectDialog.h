#pragma once
// CSelectDialog: an open dialog in which the user may choose folders as well
// as files, several at once, confirmed with "选 定". The chosen paths
// (folders first, in list order, then files) and the folder last shown are
// left in the base library's global object: m_arsSelectFile and
// m_sSelectFolder. One such dialog can be open at a time (the replaced
// window procedure is kept in a static).
#include <afxdlgs.h>

#include "DunmorrowExport.h"

class DUNMORROW_API CSelectDialog : public CFileDialog {
  DECLARE_DYNAMIC(CSelectDialog)
 public:
  CSelectDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = NULL, LPCTSTR lpszFileName = NULL,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = NULL,
                CWnd* pParentWnd = NULL);
  ~CSelectDialog() override;

  // The dialog window's procedure once it is shown: OK is handled here.
  static LRESULT CALLBACK WindowProcNew(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static WNDPROC m_wndProc;  // the procedure replaced

 protected:
  void OnInitDone() override;
  void OnFolderChange() override;
  BOOL OnFileNameOK() override;
};
