#pragma once
// CDlgTurnText: the list of texts replaced on output (a text as typed in
// dialogs and tables, the text written to the drawing, a note), edited in a
// grid whose last row takes new entries. The list itself lives in the table
// library's settings object; OK saves it there, "默认值" restores the defaults.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "GridCtrl.h"

class CORVASET_API CDlgTurnText : public CDialog {
 public:
  enum { IDD = 228 };
  enum { IDC_GRID = 50102, IDC_PLACE = 210, IDC_DEL = 126, IDC_RESET = 127 };

  explicit CDlgTurnText(CWnd* pParent = NULL);
  ~CDlgTurnText() override;

  // Runs the dialog modally with the framework's resources current, then
  // gives the caller's back.
  int OpenDlgDoModal();

  // The three headings with their format and sizes.
  void DrawTableTitle();
  // The grid refilled from the settings object's list, plus the entry row.
  void UpdateViewFromData();
  // The grid's entries (every row between the heading and the entry row)
  // made the settings object's list, which is saved.
  void UpdateDataFromView();
  // One entry row added at the bottom.
  void OnNew();

  CGridCtrl m_Grid;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 public:
  afx_msg void OnDel();
  afx_msg void OnReset();
  afx_msg void OnGridStartEdit(NMHDR* pNotifyStruct, LRESULT* pResult);
  afx_msg void OnGridEndEdit(NMHDR* pNotifyStruct, LRESULT* pResult);
  afx_msg void OnGridClick(NMHDR* pNotifyStruct, LRESULT* pResult);
  afx_msg void OnGridRClick(NMHDR* pNotifyStruct, LRESULT* pResult);
  afx_msg void OnGridDblClick(NMHDR* pNotifyStruct, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void SetRowLook(int nRow);
  void SetCellLook(int nRow, int nCol);
};

// An empty frame class kept for what creates frames by class name; it
// handles no message of its own (CFrameWnd's map serves it).
class CORVASET_API CFrameBlock : public CFrameWnd {
  DECLARE_DYNCREATE(CFrameBlock)

 public:
  CFrameBlock();
  ~CFrameBlock() override;
};
