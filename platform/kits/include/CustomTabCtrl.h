#pragma once
// An owner-drawn strip of tabs, each with a text, an item-data value and a
// tool tip, with optional buttons: first, previous, next, last (they scroll
// the tabs) and close. The strip tells its parent of clicks (NM_CLICK with
// the tab index or the negative button id) and of selection changes made by
// the user (code CTCN_SELCHANGE); selecting from code tells nothing. In a
// frame it lays itself out as a bar along the bottom (the top with
// CTCS_TOP) of the space the other bars leave.
#include <afxcmn.h>
#include <afxext.h>

#include <vector>

#include "kits_export.h"

// Style bits (with WS_CHILD | WS_VISIBLE).
#define CTCS_FOURBUTTONS 0x0002     // first, previous, next and last buttons
#define CTCS_AUTOHIDEBUTTONS 0x0004 // the four buttons only when the tabs do not fit
#define CTCS_TOOLTIPS 0x0008        // tool tips for tabs and buttons
#define CTCS_EDITLABELS 0x0020      // labels editable in place by double click
#define CTCS_DRAGMOVE 0x0040        // tabs can be dragged to a new place
#define CTCS_TOP 0x0100             // along the top
#define CTCS_CLOSEBUTTON 0x0200     // close button
#define CTCS_BUTTONSAFTER 0x0400    // buttons after the tabs

// Notification codes and the hit values of the buttons.
#define CTCN_SELCHANGE 0
#define CTCHT_FIRST (-1)
#define CTCHT_PREV (-2)
#define CTCHT_NEXT (-3)
#define CTCHT_LAST (-4)
#define CTCHT_CLOSE (-5)

// The notification record: the item field follows the standard header.
struct CTC_NMHDR {
  NMHDR hdr;
  int nItem;  // tab index, or a negative button id
};

class KITS_API CCustomTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CCustomTabCtrl)

 public:
  CCustomTabCtrl();
  ~CCustomTabCtrl() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The new tab's index (an index past the end appends); -1 for a negative
  // index or a strip without a window. The selection stays on its tab.
  int InsertItem(int nItem, LPCTSTR lpszItem, LPARAM lParam = 0);
  // Removes a tab; when it was current the following tab becomes current,
  // or the preceding one when it was the last, or none.
  BOOL DeleteItem(int nItem);
  void DeleteAllItems();
  // The previous selection; -1 and no change for an index out of range.
  int SetCurSel(int nItem);
  int GetCurSel() const { return m_nSel; }
  int GetItemCount() const { return (int)m_items.size(); }
  BOOL GetItemData(int nItem, DWORD_PTR& dwData) const;
  // A tab's text; empty outside the tabs.
  CString GetItemText(int nItem) const;
  // Retitles a tab (measured again); FALSE outside the tabs.
  BOOL SetItemText(int nItem, LPCTSTR lpszItem);
  // A tab's tip, or with a negative index a button's (CTCHT_FIRST … CTCHT_CLOSE).
  BOOL SetItemTooltipText(int nItem, LPCTSTR lpszText);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Height of the strip.
  static constexpr int kHeight = 20;
  // The strip's tool tip (CTCS_TOOLTIPS): one tool per shown tab (id: index
  // + 1) and per shown button (id: 100 - button id, 101 … 105).
  CToolTipCtrl m_ctrlToolTip;

 private:
  struct Item {
    CString text;
    DWORD_PTR data;
    CString tip;
    CRect rect;
    bool shown;
    int width;  // measured once; -1 until then
  };
  struct Button {
    int id;
    CRect rect;
  };
  std::vector<Item> m_items;
  std::vector<Button> m_buttons;
  CString m_buttonTips[5];
  int m_nSel;
  int m_nFirst;  // first tab shown (the scroll position)
  bool m_bFits;
  std::vector<UINT_PTR> m_toolIds;  // the tools the tool tip holds now
  DWORD m_dwLaidOut;                // the style the layout was made for

  void RecalcLayout();
  // Lays out again when the style changed since (callers drop bits later).
  void FollowStyle();
  void UpdateTips();
  int HitTest(CPoint pt) const;
  void Notify(UINT code, int nItem);
  void OnButton(int id);
  void Paint(CDC* pDC);
  int TabWidth(CDC* pDC, const CString& text) const;
  bool ButtonsShown(int tabsWidth, int room) const;
};
