#pragma once
// A grid on a top-level owner window that records the grid's WM_NOTIFY
// records, for the grid tests.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "GridCtrl.h"

namespace grid_test {

struct Notice {
  UINT id;
  int code;
  int row, col;
  CString text;
  UINT mask;
  LPARAM lParam;
  CCellRange hint;  // a cache hint's range
};

class NotifyOwner : public CWnd {
 public:
  std::vector<Notice> notices;
  // Fills a display request (code -177) of a virtual grid.
  std::function<void(GV_DISPINFO*)> fill;
  // The answer to a notification code (0 when unset).
  std::function<LRESULT(int code)> reply;
  // WM_COMMAND messages received (wParam, lParam).
  std::vector<std::pair<WPARAM, LPARAM>> commands;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back({wParam, lParam});
    return TRUE;
  }

  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    NMHDR* hdr = (NMHDR*)lParam;
    Notice n{(UINT)wParam, (int)hdr->code, -1, -1, CString(), 0, 0, CCellRange(-1, -1, -1, -1)};
    if ((int)hdr->code == GVN_ODCACHEHINT) n.hint = ((GV_CACHEHINT*)lParam)->range;
    if ((int)hdr->code == GVN_GETDISPINFO || ((int)hdr->code == GVN_ENDLABELEDIT && ((GV_DISPINFO*)lParam)->item.mask)) {
      GV_DISPINFO* info = (GV_DISPINFO*)lParam;
      n.row = info->item.row;
      n.col = info->item.col;
      n.text = info->item.strText;
      n.mask = info->item.mask;
      n.lParam = info->item.lParam;
      if ((int)hdr->code == GVN_GETDISPINFO && fill) fill(info);
    } else if ((int)hdr->code != GVN_ODCACHEHINT) {
      NM_GRIDVIEW* nm = (NM_GRIDVIEW*)lParam;
      n.row = nm->iRow;
      n.col = nm->iColumn;
    }
    notices.push_back(n);
    *pResult = reply ? reply((int)hdr->code) : 0;
    return TRUE;
  }
};

// An owner window of the given client size and a grid created on it.
struct GridOnWindow {
  NotifyOwner owner;
  std::unique_ptr<CGridCtrl> grid;

  explicit GridOnWindow(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0, int cx = 400,
                        int cy = 300) {
    EXPECT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, cx + 100, cy + 100, nullptr,
                               nullptr));
    grid.reset(new CGridCtrl(rows, cols, fixedRows, fixedCols));
    EXPECT_TRUE(grid->Create(CRect(0, 0, cx, cy), &owner, 1234, WS_CHILD | WS_VISIBLE));
  }
  ~GridOnWindow() {
    grid.reset();
    if (::IsWindow(owner.GetSafeHwnd())) owner.DestroyWindow();
  }
  // Stored sizes of every row and column.
  void Sizes(int rowHeight, int colWidth) {
    for (int r = 0; r < grid->GetRowCount(); r++) grid->SetRowHeight(r, rowHeight);
    for (int c = 0; c < grid->GetColumnCount(); c++) grid->SetColumnWidth(c, colWidth);
  }
};

inline CCellRange Range(const CCellRange& r) { return r; }

}  // namespace grid_test
