#pragma once
// CSelLinetypeDlg: the modal picker of a linetype from a list of names and
// descriptions, the caller's or one read from a ".lin" file. Other modules
// open it with OpenDlgDoModal.
#include <afxcmn.h>
#include <afxwin.h>

#include "CBrowseCtrl.h"
#include "DunmorrowExport.h"
#include "JStyle.h"

class DUNMORROW_API CSelLinetypeDlg : public CDialog {
 public:
  enum { IDD = 7000 };
  explicit CSelLinetypeDlg(CWnd* pParent = NULL);
  ~CSelLinetypeDlg() override = default;

  CBrowseCtrl m_browse;
  CListCtrl m_list;
  CString m_strLinetype;
  CString m_strDescription;
  // In: the current linetype and a ".lin" file; out: the chosen linetype,
  // its description and the path of the browse field.
  JLayer m_curLinetype;
  JLayerArray m_linetypes;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnItemchangedListLineType(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblclkListLineType(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
