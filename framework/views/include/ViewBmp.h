#pragma once
// CViewBmp: the drawing library's list of the ".dwg" files of one folder, as
// placeholder thumbnails or a report of size, date and place; renames,
// deletes, copies, cuts and pastes drawings and reports the chosen one
// through two process-wide strings.
#include <afxcmn.h>
#include <afxwin.h>

#include "CorvasetExport.h"

class CFrameLib;

class CORVASET_API CViewBmp : public CListView {
  DECLARE_DYNCREATE(CViewBmp)
 public:
  CViewBmp();
  ~CViewBmp() override;

  enum { IDR_MENU = 472, IDB_PLACEHOLDER = 470, THUMB_CX = 170, THUMB_CY = 101 };
  enum {
    ID_BMP_INSERT = 32901, ID_BMP_DEL = 32889, ID_BMP_REPLACE = 32902, ID_BMP_RENAME = 32898, ID_BMP_CUT = 32905,
    ID_BMP_COPY = 32908, ID_BMP_PASTE = 32910, ID_BMP_PROPERTY = 32912, ID_BMP_SELALL = 32938, ID_BMP_SELINVERT = 32941
  };

  void FormatList();                    // the folder of the frame's active tree
  void FormatList(CString path);        // a folder, or a drawing standing for its folder (selected)
  // Append one image to the list's pictures: a packed bitmap of nSize bytes
  // (header, then the pixels), a bitmap, or a packed 8-bit bitmap whose
  // index 0 shows black and 225 and 255 white. The image's index, or -1 for
  // a bitmap the memory does not hold. The caller keeps the memory.
  int AddBmp(const void* pDib, size_t nSize);
  int AddBmp(HBITMAP hBitmap);
  int AddWmf(const void* pDib, size_t nSize);
  void DeleteAllItems();

  afx_msg void OnInsert();
  afx_msg void OnReplace();
  afx_msg void OnRename();
  afx_msg void OnDel();
  afx_msg void OnCut();
  afx_msg void OnCopy();
  afx_msg void OnPaste();
  afx_msg void OnSelAll();
  afx_msg void OnSelInver();

  CImageList m_ImageList;
  CString m_strCopyFile;
  CString m_strCutFile;
  CString m_strPasteTarget;
  int m_bThumbnail;
  CFrameLib* m_pFrame;
  static CString m_strPathCurDwg;
  static CString m_strFileCurDwg;

 protected:
  CString TreeFolder();
  CString SelectedName();
  void Choose();
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnDblclk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndlabeledit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnItemchanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnUpdateProperty(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

  CString m_strFolder;  // the folder last listed
};
