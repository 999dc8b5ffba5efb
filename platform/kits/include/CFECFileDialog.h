#pragma once
// The suite's file dialog: a CFileDialog whose name buffer grows to hold a
// multiple selection of any size, so the caller never meets
// FNERR_BUFFERTOOSMALL; the paths come back in the dialog's order through
// GetStartPosition / GetNextPathName.
#include <afxdlgs.h>

#include <vector>

#include "kits_export.h"

class KITS_API CFECFileDialog : public CFileDialog {
  DECLARE_DYNAMIC(CFECFileDialog)
 public:
  explicit CFECFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = NULL, LPCTSTR lpszFileName = NULL,
                          DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = NULL,
                          CWnd* pParentWnd = NULL);
  ~CFECFileDialog() override;

  // The user is asked once; when the selection does not fit the buffer, the
  // buffer grows and the same answer is taken again.
  INT_PTR DoModal() override;

 private:
  std::vector<wchar_t> m_bigBuffer;
};
