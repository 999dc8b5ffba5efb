#pragma once
// CFrameAcOption: the suite's options frame inside the CAD host. It keeps
// the keyboard focus while the host polls its modeless windows. The core
// module's page factories and the layer and text-style pages' menu
// operations live beside it.
#include <afxwin.h>

#include "FrameOptions.h"
#include "PravikExport.h"

class CDlgOptions;

class PRAVIK_API CFrameAcOption : public CFrameOptions {
  DECLARE_DYNCREATE(CFrameAcOption)
 public:
  CFrameAcOption();
  ~CFrameAcOption() override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  afx_msg LRESULT OnAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// Nothing when rpFrame holds a frame; else a CFrameAcOption made into it
// and loaded with pParent as parent.
PRAVIK_API void OpenAcOptionFrame(CWnd*& rpFrame, CWnd* pParent);
// One top-level page hosting a modeless option dialog in the frame the
// framework holds.
PRAVIK_API void AddOptionDialogPage(int nIcon, CString strPageName, CString strTitle, CString strBinding,
                                    CDlgOptions* pDlg);
