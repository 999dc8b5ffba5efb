#pragma once
// The grid views' tests: a view of a class in a frame of its own, and a
// grid driven as a user would (typing into a cell, clicking one).
#include <afxext.h>
#include <wndzk.h>
#include <zkwin.h>

#include <functional>

#include "GridCtrl.h"
#include "script_frame_test_util.h"

namespace views_grid_util {

// Creates the frame with a view of class T as its pane; prepare sets the
// view up before the initial update; the frame is shown and the view made
// active. The view, or null when the frame could not be created.
template <class T>
T* OpenInFrame(CFrameWnd* frame, const wchar_t* title, const CRect& rc,
               const std::function<void(T*)>& prepare = nullptr) {
  CCreateContext ctx;
  ctx.m_pNewViewClass = T::GetThisClass();
  if (!frame->Create(NULL, title, WS_OVERLAPPEDWINDOW, rc, NULL, NULL, 0, &ctx)) return nullptr;
  T* view = static_cast<T*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
  if (!view) return nullptr;
  if (prepare) prepare(view);
  frame->ShowWindow(SW_SHOW);
  frame->RecalcLayout();
  frame->InitialUpdateFrame(NULL, TRUE);
  frame->SetActiveView(view);
  return view;
}

// Types text into a cell and ends the edit with Enter.
inline void TypeInto(CGridCtrl* grid, int r, int c, const wchar_t* text) {
  grid->SetFocusCell(r, c);
  grid->SetSelectedRange(r, c, r, c);
  grid->SetFocus();
  ZkTypeText(text);
  ZkPumpMessages();
  ZkPressKey(VK_RETURN);
  ZkPumpMessages();
}

// A fresh click (no double click) on a cell, at x within it (its middle
// when x is -1); false when the cell is not shown.
inline bool ClickCell(CGridCtrl* grid, int r, int c, int x = -1) {
  CRect rc;
  if (!grid->GetCellRect(r, c, &rc)) return false;
  ZkAdvanceClock(::GetDoubleClickTime() + 1);
  ZkClick(grid->m_hWnd, x < 0 ? rc.CenterPoint().x : x, rc.CenterPoint().y);
  ZkPumpMessages();
  return true;
}

// A test with one view of class T in a frame of its own over a staged tree;
// Open makes a fresh one (after the last was destroyed).
template <class T>
class ViewInFrameTest : public frametest::StagedTree {
 protected:
  ViewInFrameTest(const wchar_t* title, const CRect& rc) : title_(title), rc_(rc) {}
  CFrameWnd* frame = nullptr;
  HWND hFrame = nullptr;
  T* view = nullptr;

  void SetUp() override {
    StagedTree::SetUp();
    ZkResetInput();
    Open();
  }
  void Open() {
    frame = new CFrameWnd;
    view = OpenInFrame<T>(frame, title_, rc_);
    ASSERT_NE(view, nullptr);
    hFrame = frame->m_hWnd;
  }
  void TearDown() override {
    if (hFrame && ::IsWindow(hFrame)) ::DestroyWindow(hFrame);
    ZkResetInput();
    StagedTree::TearDown();
  }

 private:
  const wchar_t* title_;
  CRect rc_;
};

}  // namespace views_grid_util
