#pragma once
// CViewDict: the dictionary editor's right pane. A grid over the list view
// shows the entries of the dictionary file chosen in the frame's folder
// tree, in the layout of the file's own kind, with a trailing placeholder
// row for new entries; it offers to save edits before another file is shown
// and when the frame closes.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "GridCtrl.h"
#include "TurnText.h"

class CORVASET_API CViewDict : public CListView {
  DECLARE_DYNCREATE(CViewDict)
 public:
  CViewDict();
  ~CViewDict() override;

  enum { IDC_GRID = 50868, IDR_MENU = 14610, ROW_HEIGHT = 25 };
  enum { ID_DICT_NEW = 32772, ID_DICT_CUT = 32773, ID_DICT_COPY = 32774, ID_DICT_DEL = 32775, ID_DICT_PASTE = 32776,
         ID_DICT_SEND = 32778 };
  static const wchar_t* PlaceholderText();  // "(新建词)"

  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = NULL) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

  // Asks before the edits are written over the file shown.
  void DoSaveDict();
  void UpdateViewFromData(const CTurnTextArray& dict);
  void UpdateDataFromView(CTurnTextArray& dict);
  void SetRowToFontShxBigShx(int nRow);
  void OnNew();
  void OnDel();
  void OnReset();
  void boardToText(CString& text);
  void textToBoard(CString text);

  CGridCtrl& GetGrid() { return m_Grid; }
  CString GetFile() const { return m_sFile; }
  int GetType() const { return m_nType; }
  const CTurnTextArray& GetLoaded() const { return m_arrDict; }

  CGridCtrl m_Grid;
  CStringArray m_arrShxFonts;
  CStringArray m_arrBigFonts;

 protected:
  // After an edit: a used last row gets a placeholder after it, and the
  // rows are numbered again when their count changed.
  void EndEdit();
  int IsLastRowUsed();
  int ColumnCount() const;

  CTurnTextArray m_arrDict;  // as last read: what edits are told against
  CString m_sFile;
  int m_nType;
  int m_nLastRows;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
