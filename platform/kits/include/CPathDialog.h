#pragma once
// The folder dialog: a title, a start folder and a parent; the chosen folder
// after OK.
#include <afxwin.h>
#include "kits_export.h"

class KITS_API CPathDialog {
 public:
  explicit CPathDialog(LPCTSTR lpszTitle = NULL, LPCTSTR lpszInitialPath = NULL, CWnd* pParent = NULL);
  virtual ~CPathDialog() = default;

  // IDOK with a folder chosen, IDCANCEL otherwise.
  virtual INT_PTR DoModal();
  // The chosen folder (empty before an OK).
  CString GetPathName() const { return m_strPath; }

 private:
  CString m_strTitle;
  CString m_strInitialPath;
  CWnd* m_pParent;
  CString m_strPath;
};
