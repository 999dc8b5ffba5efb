#pragma once
// CTableHeaderMangerDlg: the header template manager (template 239). A tree
// of the templates by category, a preview grid and deletion.
#include <afxcmn.h>
#include <afxwin.h>

#include "GridCtrl.h"
#include "MorlackeExport.h"
#include "ResizingDialog.h"
#include "TableTitleParam.h"

class MORLACKE_API CTableHeaderMangerDlg : public CResizingDialog {
 public:
  enum { IDD = 239 };
  enum { IDC_TREE = 242, IDC_FRAME = 245, IDC_DELETE = 244, IDC_OK = 258, IDC_CLOSE = 246, IDC_PREVIEW = 50890 };
  explicit CTableHeaderMangerDlg(CWnd* pParent = NULL);
  ~CTableHeaderMangerDlg() override;

  CButton m_cOK;
  CTreeCtrl m_cTree;
  CStatic m_cFrame;
  int m_bHideOK;
  double m_dScale;            // preview pixels = scale x 5 x millimetres
  CTableTitleParam m_cTitle;  // the template previewed
  CString m_sType;            // category of the last selected item
  CString m_sName;            // text of the last selected item; preselected
  CGridCtrl* m_pGridCtrl;     // the preview, owned

  // The template's merge runs as the preview merges them: the remaining
  // horizontal runs, the remaining vertical runs, and the rectangles a
  // horizontal and a vertical run starting in the same cell make.
  static void MergeBlocks(const CTableParam& table, UnionArray& hor, UnionArray& ver,
                          CArray<CCellRange, const CCellRange&>& blocks);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void FillTree();
  void Preview();
  int MakePreviewGrid();
  // Deletes the template file of a tree item (up to 100 tries); the item goes anyway.
  void DeleteTemplate(HTREEITEM item);

  afx_msg void OnSelchangedTree(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDelete();
  afx_msg void OnOK2();
  afx_msg void OnClose2();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  HTREEITEM m_hLast;
};
