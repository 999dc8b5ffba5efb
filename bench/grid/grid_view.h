#pragma once
// An owner window and a 1024 x 768 grid on it, for the grid benchmarks.
#include <afxwin.h>

#include <memory>

#include "GridCtrl.h"

struct GridView {
  CWnd owner;
  std::unique_ptr<CGridCtrl> grid;
  GridView(int rows, int cols) {
    owner.CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 900, nullptr, nullptr);
    grid.reset(new CGridCtrl(rows, cols, 1, 1));
    grid->Create(CRect(0, 0, 1024, 768), &owner, 1);
  }
  ~GridView() {
    grid.reset();
    owner.DestroyWindow();
  }
};
