#pragma once
// CViewAcBmp: the drawing library's list of the drawings of one folder, as
// the previews stored in the files, the maker's icon, a list or a table of
// sizes and dates; the library's file operations and the start of the
// insertion and replacement commands. The listing, the details texts and
// the checked renames, pastes and deletes are the library panes' shared
// ones (CLibFiles).
#include <afxcmn.h>
#include <afxwin.h>

#include "VellitorExport.h"

class VELLITOR_API CViewAcBmp : public CListView {
  DECLARE_DYNCREATE(CViewAcBmp)

 public:
  enum { IDB_NO_PREVIEW = 470, IDR_MENU = 471 };
  enum {
    ID_OPEN = 32768,
    ID_DELETE = 32816,
    ID_RENAME = 32821,
    ID_INSERT = 32822,
    ID_REPLACE = 32823,
    ID_CUT = 32824,
    ID_COPY = 32825,
    ID_PASTE = 32826,
    ID_SELECT_ALL = 32839,
    ID_INVERT = 32840
  };
  CViewAcBmp();
  ~CViewAcBmp() override;

  CImageList m_ImageList;
  int m_nThumbCx, m_nThumbCy;  // the thumbnails' size
  BOOL m_bThumbnail;           // items show the drawings' own previews
  int m_nNotify;               // 0: the next selection change is ignored

  // The name and full path of the last single file selected.
  static CString s_sSelName;
  static CString s_sSelPath;
  // Previews read from files and refreshes, by the lists of this process (for checks).
  static int s_nPreviewsRead;
  static int s_nRefreshes;

  // Lists the drawings of the path's folder (a file: the folder holding it,
  // the file selected afterwards). A drawing's stored preview is read once
  // for each state of its file (write and change time to the nanosecond,
  // the file itself, its size), then kept for later refreshes, within
  // s_nKeptThumbnailBytes of pictures.
  // Previews not kept are read by worker threads; the refresh waits for them
  // at most s_nThumbnailWait milliseconds, so a folder read in that time is
  // listed with every picture. The others show the no-preview picture when
  // the refresh returns and are painted as they arrive (the window's own
  // thread puts them into the list).
  void Refresh(const CString& path);
  static DWORD s_nThumbnailWait;
  // Bytes of previews read and not yet taken by the lists beyond which the
  // readers wait for the lists (a window busy elsewhere).
  static size_t s_nThumbnailBytes;
  // Bytes of kept pictures beyond which the store of kept previews starts
  // afresh (as it does past 4096 drawings).
  static size_t s_nKeptThumbnailBytes;
  // Puts every thumbnail the last refresh asked for into the list before
  // returning, for callers that need the pictures in place (no other
  // message is handled meanwhile; the calling thread reads beside the
  // workers); FALSE when the time ran out first.
  BOOL WaitForThumbnails(DWORD msTimeout = 30000);
  // Thumbnails the last refresh asked for that are not in the list yet.
  int GetPendingThumbnails();
  // Drops the kept previews.
  static void ForgetThumbnails();
  // Drops the kept previews and ends the reading threads (the module's unload).
  static void EndThumbnailReading();
  // The full paths of the selected items in list order; FALSE when none.
  BOOL GetChosenDrawings(CStringArray& paths);
  // The folder the items are in: the active folder tree's, else the one listed.
  CString GetCurFolder();
  // Adds a thumbnail so that it takes exactly one image (the one-image rule);
  // a null bitmap or one the list refuses gives the no-preview picture.
  int AddThumbnail(HBITMAP bitmap);

  void OnDraw(CDC* pDC) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg void OnOpen();
  afx_msg void OnRename();
  afx_msg void OnDelete();
  afx_msg void OnInsert();
  afx_msg void OnReplace();
  afx_msg void OnCut();
  afx_msg void OnCopy();
  afx_msg void OnPaste();
  afx_msg void OnSelectAll();
  afx_msg void OnInvert();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnThumbnailsRead(WPARAM, LPARAM);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  int AddNoPreview();
  void CutOrCopy(int copy);
  void RefreshTree();
  void TakeThumbnails();
  CString m_sFolder;  // the folder last listed
  // This list's key with the reading threads, and the refresh whose
  // thumbnails are wanted: a result of an earlier one is never shown.
  unsigned long long m_nThumbOwner;
  unsigned long long m_nThumbEpoch;
};
