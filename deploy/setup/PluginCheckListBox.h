#pragma once
// The start-options dialog's right list: the plug-ins of "Acad.rx" that the
// user may switch on and off, renamed in place.
#include <afxwin.h>

// CCaptionEdit -> its list: wParam 1 keeps the text, 0 discards it.
#define WM_CAPTION_EDIT_END (WM_APP + 0x841)
// The list -> its parent (notify style only): wParam the row, lParam the old text (LPCTSTR).
#define WM_CAPTION_RENAMED (WM_APP + 0x840)

class CCaptionEdit : public CEdit {
 protected:
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CPluginCheckListBox : public CCheckListBox {
 public:
  CPluginCheckListBox() = default;
  ~CPluginCheckListBox() override;
  // Rows of the listed entries of the set-up's plug-in list.
  void FillPluginCheckList();
  // Checks and captions back into the listed entries; others stay as they are.
  void ReadPluginCheckList();
  // Starts editing the selected row's caption; false without a selected row.
  BOOL BeginCaptionEdit();
  int GetEditedRow() const { return m_editRow; }
  CCaptionEdit* GetCaptionEdit() { return m_edit.GetSafeHwnd() ? &m_edit : nullptr; }
  void SetAll(int check);

 protected:
  int SelectedRow() const;
  void EndCaptionEdit(BOOL keep);
  afx_msg LRESULT OnCaptionEditEnd(WPARAM wParam, LPARAM lParam);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  DECLARE_MESSAGE_MAP()

  CCaptionEdit m_edit;
  int m_editRow = -1;
};
