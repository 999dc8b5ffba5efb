#pragma once
// A stand-in for the table editor frame: a frame class named CFrameTable
// with the file and edit bars and their zoom and text-size boxes, as the
// table design view finds them. Include in one source file per program.
#include <afxext.h>

#include "MainToolBar.h"
#include "ViewTable.h"

namespace views_grid_table_frame {

inline const UINT kFileButtons[] = {32787, 32790, 0, 32954, 32867, 32956, 32960, 0, 32958, 0, 32949, 32951};
inline const UINT kEditButtons[] = {32953, 32955, 32957, 0, 32927, 32929, 32931, 0, 32933, 32936, 32937, 0, 32940};
inline const wchar_t* const kZooms[] = {L"10%", L"25%", L"50%", L"75%", L"100%", L"125%", L"150%", L"175%", L"200%", L"400%", L"800%"};
inline const wchar_t* const kSizes[] = {L"2", L"2.5", L"3", L"3.5", L"4", L"4.5", L"5", L"5.5", L"6",
                                 L"6.5", L"7", L"7.5", L"8", L"8.5", L"9", L"9.5", L"10"};

// Stands for the table editor frame: its file and edit bars with the zoom
// and text-size boxes.
class CFrameTable : public CFrameWnd {
  DECLARE_DYNCREATE(CFrameTable)
 public:
  CMainToolBar m_wndToolBarFile, m_wndToolBarEdit;

 protected:
  static bool Bar(CFrameWnd* frame, CMainToolBar& bar, UINT id, const UINT* buttons, int n, UINT box,
                  const wchar_t* const* items, int nItems, const wchar_t* text) {
    if (!bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, id) || !bar.SetButtons(buttons, n)) return false;
    CRect rc;
    bar.GetItemRect(bar.CommandToIndex(box), &rc);
    rc.right = rc.left + 60;
    rc.bottom += 300;
    if (!bar.m_wndComboBox.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, rc, &bar, box)) return false;
    for (int i = 0; i < nItems; i++) bar.m_wndComboBox.AddString(items[i]);
    bar.m_wndComboBox.SetWindowText(text);
    return true;
  }
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!Bar(this, m_wndToolBarFile, CViewTable::IDW_BAR_FILE, kFileButtons, 12, 32958, kZooms, 11, L"100%")) return -1;
    if (!Bar(this, m_wndToolBarEdit, CViewTable::IDW_BAR_EDIT, kEditButtons, 13, 32940, kSizes, 17, L"3")) return -1;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CFrameTable, CFrameWnd)
BEGIN_MESSAGE_MAP(CFrameTable, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

}  // namespace views_grid_table_frame
