#pragma once
// Hosts for the layer and text-style lists: a window that records the
// notifications it hears, a language folder with the lists' captions and
// cell positions for clicks.
#include <afxcmn.h>
#include <afxwin.h>

#include <string>
#include <vector>

#include "ctrl_test_util.h"

// Texts compared so that a failure shows them.
#define EXPECT_TEXT(want, got) EXPECT_STREQ((LPCWSTR)CString(want), (LPCWSTR)CString(got))

namespace list_ctrl_test {

struct Heard {
  UINT code;
  int item, subItem;
  CString text;
};

class CNotifyHost : public CWnd {
 public:
  std::vector<Heard> m_heard;
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
    // Only the lists' own two codes carry the item; others (focus) send a bare header.
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->code == 1125 || hdr->code == 1126) {
      const NMLVDISPINFO* info = reinterpret_cast<const NMLVDISPINFO*>(lParam);
      Heard h{info->hdr.code, info->item.iItem, info->item.iSubItem, CString()};
      if (info->hdr.code == 1125 && info->item.pszText) h.text = info->item.pszText;
      m_heard.push_back(h);
    }
    if (pResult) *pResult = 0;
    return TRUE;
  }
};

// Language files (both languages alike) with the lists' texts.
inline CString WriteLanguage(const ctrl_test::TempDir& dir) {
  const std::string text =
      "\xEF\xBB\xBF[String]\r\n"
      "IDS_LAYER_ITEM_NAME=Item\r\nIDS_LAYER_NAME=Layer\r\nIDS_LAYER_COLOR=Color\r\nIDS_LAYER_LINE_TYPE=Linetype\r\n"
      "IDS_FONT_ITEM_NAME=Item\r\nIDS_FONT_STYLE_NAME=Style\r\nIDS_FONT_NAME=Font\r\nIDS_FONT_BIG_NAME=Big font\r\n"
      "IDS_FONT_HEIGHT=Height\r\nIDS_FONT_WFACTOR=Width\r\n"
      "IDS_B_BIG_FONT_INFO=(TrueType: no big font)\r\nIDS_B_BIG_FONT_INFO_SEL=(choose a big font)\r\n";
  ctrl_test::WriteFile(dir / "Chinese.ini", text);
  ctrl_test::WriteFile(dir / "English.ini", text);
  return dir.Folder();
}

// The middle of a cell, in the list's client coordinates.
inline CPoint CellPoint(CListCtrl& list, int row, int col) {
  CRect head, r;
  list.GetHeaderCtrl()->GetItemRect(col, &head);
  list.GetItemRect(row, &r, LVIR_BOUNDS);
  return CPoint((head.left + head.right) / 2, (r.top + r.bottom) / 2);
}

inline void ClickCell(CListCtrl& list, int row, int col, int button = ZkLeft) {
  const CPoint p = CellPoint(list, row, col);
  ZkClick(list.m_hWnd, p.x, p.y, button);
  ZkPumpMessages();
}

inline bool Shown(CWnd* w) { return w && w->GetSafeHwnd() && (w->GetStyle() & WS_VISIBLE); }

inline DWORD PixelOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

}  // namespace list_ctrl_test
