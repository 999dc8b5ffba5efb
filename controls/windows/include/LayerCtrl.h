#pragma once
// The layer list: an owner-drawn report list editing JLayer records in four
// columns (item name, layer name in place, colour index through the colour
// picker, linetype through the linetype dialog); and the in-place editors
// the layer and text-style lists place over a cell.
#include <afxcmn.h>
#include <afxwin.h>

#include "DunmorrowExport.h"
#include "JStyle.h"
#include "Language.h"

// The code of the editor's notification to its parent; the item field of
// the list-view record after the header carries the key (VK_DOWN, VK_UP,
// VK_RETURN) or LISTEDIT_LOSTFOCUS.
#define LISTEDIT_NOTIFY 1126
#define LISTEDIT_LOSTFOCUS 512

class DUNMORROW_API CListCtrlEdit : public CEdit {
 public:
  CListCtrlEdit();
  ~CListCtrlEdit() override = default;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void NotifyParent(int nValue);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()
};

// An edit field showing a colour index as a swatch; a click opens the picker.
class DUNMORROW_API CCadColorEdit : public CListCtrlEdit {
 public:
  CCadColorEdit() = default;
  ~CCadColorEdit() override = default;
  CString m_strText;
  CBrush m_brush;
  COLORREF m_color = 0xFFFFFF;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class DUNMORROW_API CLayerCtrl : public CListCtrl {
 public:
  CLayerCtrl();
  ~CLayerCtrl() override;

  JLayerArray m_layers;
  JLayerArray m_linetypes;
  // Column captions; the folder is the library's own language folder unless the owner sets another.
  CLanguage m_language;
  CListCtrlEdit* m_pEdit;
  int m_nEditColumn;
  int m_bEditing;
  int m_nItemHeight;

  void OninitList();
  void UpdateCtrl();
  // Commits a pending edit and rebuilds m_layers from the rows (the four
  // shown fields; the others those of a new record).
  void UpdateParam();
  int EditData();
  void SetItemHeight(int nHeight);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  void CreatereSource();

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnPaint();
  afx_msg void OnBeginlabeledit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
