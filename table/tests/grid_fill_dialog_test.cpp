// The fill dialog: a scripted drag of the fill corner, the preview's piece
// buttons and steps, the directions, the undo steps, restoring and closing,
// reuse, moving the dialog by its background, and its picture.
#include <gtest/gtest.h>

#include <afxole.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DlgNumOpr.h"
#include "GridCtrl.h"
#include "grid_test_util.h"
#include "test_folder.h"

namespace grid_fill_dialog_test {

using grid_test::GridOnWindow;

// 8 x 6 cells, one heading row (20 px) and column (60 px): cell (r, c) spans
// x 60c..60c+59, y 20r..20r+19.
struct FillGrid : GridOnWindow {
  FillGrid() : GridOnWindow(8, 6, 1, 1, 500, 300) {
    Sizes(20, 60);
    grid->EnableDragAndDrop(TRUE);
    grid->m_bDragAtBorder = 1;
    grid->m_bEnableUndo = 1;
    ZkSetClockOverride(133000000000000000ULL, 1000000ULL);
    ZkResetInput();
  }
  ~FillGrid() {
    ZkResetInput();
    grid->CloseDlgNumOper();
    ZkClearClockOverride();
  }
  HWND h() { return grid->GetSafeHwnd(); }
  // Drags the fill corner of the selected cell (r, c) to the middle of cell (r2, c2).
  void FillDrag(int r, int c, int r2, int c2) {
    grid->SetSelectedRange(r, c, r, c);
    grid->SetFocusCell(r, c);
    const int x = 60 * c + 57, y = 20 * r + 18;
    const int x2 = 60 * c2 + 30, y2 = 20 * r2 + 10;
    ZkAdvanceClock(::GetDoubleClickTime() + 1);
    ZkMouseMoveTo(h(), x, y);
    ZkMouseDown(h(), x, y);
    ZkScriptDrag({ZkDragMove(h(), x, y), ZkDragMove(h(), x2, y2), ZkDragDrop(h(), x2, y2)});
    ZkMouseMoveTo(h(), x - 1, y);
    ZkMouseUp(h(), x - 1, y);
  }
  CDlgNumOpr* Dlg() { return grid->m_pDlgNumOpr; }
  std::wstring Text(int r, int c) { return std::wstring(grid->GetItemText(r, c, 1).GetString()); }
  // A click on the preview's piece button in preview column c.
  void TogglePiece(int c) {
    if (!Dlg()->m_bExpanded) Press(CDlgNumOpr::IDC_EXPAND);
    CGridCtrl& preview = Dlg()->m_Grid;
    CRect rect;
    ASSERT_TRUE(preview.GetCellRect(2, c, rect));
    ZkAdvanceClock(::GetDoubleClickTime() + 1);
    ZkClick(preview.GetSafeHwnd(), rect.CenterPoint().x, rect.CenterPoint().y);
  }
  // Types a step into preview row 3, column c, as a user would.
  void EnterStep(int c, const wchar_t* step) {
    if (!Dlg()->m_bExpanded) Press(CDlgNumOpr::IDC_EXPAND);
    CGridCtrl& preview = Dlg()->m_Grid;
    preview.SetFocus();
    preview.SetFocusCell(3, c);
    ZkTypeText(step);
    ZkPressKey(VK_RETURN);
    ZkPumpMessages();
  }
  void Press(int nID) {
    CWnd* pButton = Dlg()->GetDlgItem(nID);
    ASSERT_NE(nullptr, pButton);
    ZkClickWindow(pButton->GetSafeHwnd());
  }
};

TEST(GridFillDialog, AFillDragCopiesThenPiecesBecomeSeriesWithTheirSteps) {
  FillGrid g;
  g.grid->SetItemText(1, 1, L"第1层");
  const INT_PTR undoBefore = g.grid->m_arUndo.GetSize();
  g.FillDrag(1, 1, 4, 1);
  ASSERT_NE(nullptr, g.Dlg());
  EXPECT_TRUE(g.Dlg()->IsWindowVisible());
  for (int r = 2; r <= 4; r++) EXPECT_EQ(L"第1层", g.Text(r, 1)) << r;
  EXPECT_EQ(undoBefore + 1, g.grid->m_arUndo.GetSize());  // the fill is one step
  // the preview: name, source, one button for the piece "1", step 1
  CGridCtrl& preview = g.Dlg()->m_Grid;
  EXPECT_EQ(8, preview.GetRowCount());
  EXPECT_EQ(2, preview.GetColumnCount());
  EXPECT_STREQ(L"A1 - A4", (LPCTSTR)preview.GetItemText(0, 1));
  EXPECT_STREQ(L"第1层", (LPCTSTR)preview.GetItemText(1, 1));
  EXPECT_STREQ(L"1", (LPCTSTR)preview.GetItemText(3, 1));
  CGridBtnCell* pBtn = dynamic_cast<CGridBtnCell*>(preview.GetCell(2, 1));
  ASSERT_NE(nullptr, pBtn);
  EXPECT_STREQ(L"1", pBtn->GetDrawCtlBtnText(0));
  // the dialog sits at the far corner of the filled area
  CRect dlg;
  g.Dlg()->GetWindowRect(dlg);
  CPoint corner(120, 100);
  g.grid->ClientToScreen(&corner);
  EXPECT_EQ(corner, dlg.TopLeft());

  g.TogglePiece(1);
  EXPECT_EQ(L"第2层", g.Text(2, 1));
  EXPECT_EQ(L"第3层", g.Text(3, 1));
  EXPECT_EQ(L"第4层", g.Text(4, 1));
  EXPECT_STREQ(L"第2层", (LPCTSTR)preview.GetItemText(4, 1));
  EXPECT_STREQ(L"第3层", (LPCTSTR)preview.GetItemText(5, 1));
  EXPECT_STREQ(L"...", (LPCTSTR)preview.GetItemText(6, 1));
  EXPECT_STREQ(L"第4层", (LPCTSTR)preview.GetItemText(7, 1));
  EXPECT_EQ(undoBefore + 2, g.grid->m_arUndo.GetSize());
  g.EnterStep(1, L"2");
  EXPECT_EQ(L"第3层", g.Text(2, 1));
  EXPECT_EQ(L"第5层", g.Text(3, 1));
  EXPECT_EQ(L"第7层", g.Text(4, 1));
  // 关闭 keeps the fill and clears the grid's pointer
  g.Press(CDlgNumOpr::IDC_CLOSE_FILL);
  ZkPumpMessages();
  EXPECT_EQ(nullptr, g.Dlg());
  EXPECT_EQ(L"第7层", g.Text(4, 1));
}

TEST(GridFillDialog, DirectionsAndPieces) {
  struct Case {
    const char* name;
    const wchar_t* source;
    int r, c, r2, c2;
    std::vector<int> press;  // preview columns pressed in
    std::vector<std::pair<CCellID, const wchar_t*>> want;
  } cases[] = {
      {"letters and digits to the right", L"B-09", 1, 1, 1, 3, {1, 2},
       {{CCellID(1, 2), L"C-10"}, {CCellID(1, 3), L"D-11"}}},
      {"to the left counts down", L"5", 1, 3, 1, 1, {1}, {{CCellID(1, 2), L"4"}, {CCellID(1, 1), L"3"}}},
      {"upwards counts down", L"a9", 4, 2, 2, 2, {2}, {{CCellID(3, 2), L"a8"}, {CCellID(2, 2), L"a7"}}},
      {"no piece: copied, no button", L"+-", 1, 1, 3, 1, {}, {{CCellID(2, 1), L"+-"}, {CCellID(3, 1), L"+-"}}},
      {"letters past Z", L"az", 1, 1, 1, 2, {1}, {{CCellID(1, 2), L"ba"}}},
  };
  for (const Case& c : cases) {
    FillGrid g;
    g.grid->SetItemText(c.r, c.c, c.source);
    g.FillDrag(c.r, c.c, c.r2, c.c2);
    ASSERT_NE(nullptr, g.Dlg()) << c.name;
    for (int col : c.press) g.TogglePiece(col);
    if (c.press.empty())
      EXPECT_EQ(nullptr, dynamic_cast<CGridBtnCell*>(g.Dlg()->m_Grid.GetCell(2, 1))) << c.name;
    for (auto& w : c.want) EXPECT_EQ(std::wstring(w.second), g.Text(w.first.row, w.first.col)) << c.name;
  }
}

TEST(GridFillDialog, RestoringAfterTwoTogglesADropOnTheStartAndReuse) {
  FillGrid g;
  g.grid->SetItemText(1, 1, L"x1");
  g.grid->SetItemText(3, 1, L"old");
  g.FillDrag(1, 1, 3, 1);
  ASSERT_NE(nullptr, g.Dlg());
  g.TogglePiece(2);
  g.TogglePiece(2);
  EXPECT_EQ(L"x1", g.Text(3, 1));
  g.Press(CDlgNumOpr::IDC_RESTORE);
  ZkPumpMessages();
  EXPECT_EQ(nullptr, g.Dlg());
  EXPECT_EQ(L"", g.Text(2, 1));
  EXPECT_EQ(L"old", g.Text(3, 1));
  EXPECT_EQ(L"x1", g.Text(1, 1));

  // a drop on the start cell writes nothing; a later fill reuses the open dialog
  g.grid->SetSelectedRange(1, 1, 1, 1);
  g.grid->m_idCopyDragStart = CCellID(1, 1);
  g.grid->m_idDragOver = CCellID(1, 1);
  CDlgNumOpr* first = g.grid->GetDlgNumOper();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(L"", g.Text(2, 1));
  EXPECT_EQ(L"old", g.Text(3, 1));
  EXPECT_STREQ(L"", (LPCTSTR)first->m_Grid.GetItemText(5, 1));  // a single cell: no second value
  g.grid->m_idDragOver = CCellID(2, 1);
  EXPECT_EQ(first, g.grid->GetDlgNumOper());
  EXPECT_EQ(L"x1", g.Text(2, 1));
  // a radio option writes again and collapses
  g.Press(CDlgNumOpr::IDC_EXPAND);
  EXPECT_TRUE(first->m_bExpanded);
  first->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgNumOpr::IDC_FILL_SERIES, BN_CLICKED), 0);
  EXPECT_FALSE(first->m_bExpanded);
  EXPECT_FALSE(first->GetDlgItem(CDlgNumOpr::IDC_COLLAPSE)->IsWindowVisible());
}

TEST(GridFillDialog, TheDialogMovesByABackgroundPressAndExpandedShowsThePreview) {
  FillGrid g;
  g.grid->SetItemText(1, 1, L"第1层");
  g.FillDrag(1, 1, 3, 1);
  ASSERT_NE(nullptr, g.Dlg());
  CRect collapsed, expanded;
  g.Dlg()->GetWindowRect(collapsed);
  g.Press(CDlgNumOpr::IDC_EXPAND);
  g.Dlg()->GetWindowRect(expanded);
  EXPECT_EQ(collapsed.TopLeft(), expanded.TopLeft());
  EXPECT_GT(expanded.Width(), collapsed.Width() * 3);
  EXPECT_TRUE(g.Dlg()->GetDlgItem(CDlgNumOpr::IDC_COLLAPSE)->IsWindowVisible());
  EXPECT_FALSE(g.Dlg()->GetDlgItem(CDlgNumOpr::IDC_EXPAND)->IsWindowVisible());
  // the picture of the expanded dialog
  const ZkTestFolder temp("grid-fill-");
  ASSERT_FALSE(temp.path().empty());
  CString png = CString(temp.path().c_str()) + L"/fill.png";
  ASSERT_TRUE(ZkWindowToPng(g.Dlg()->GetSafeHwnd(), png));
  FILE* f = fopen(CStringA(png), "rb");
  ASSERT_NE(nullptr, f);
  unsigned char sig[8] = {};
  EXPECT_EQ(8u, fread(sig, 1, 8, f));
  fclose(f);
  EXPECT_EQ(0x89, sig[0]);
  EXPECT_EQ('P', sig[1]);
  // a press on the background between the buttons drags the dialog
  CRect gap(30, 3, 30, 3);
  g.Dlg()->MapDialogRect(gap);
  HWND d = g.Dlg()->GetSafeHwnd();
  ZkMouseMoveTo(d, gap.left, gap.top);
  ZkMouseDown(d, gap.left, gap.top);
  ZkMouseMoveTo(d, gap.left + 30, gap.top + 20);
  // the same screen point, now at the press's place in the moved dialog
  ZkMouseUp(d, gap.left, gap.top);
  CRect moved;
  g.Dlg()->GetWindowRect(moved);
  EXPECT_EQ(expanded.TopLeft() + CSize(30, 20), moved.TopLeft());
  EXPECT_EQ(expanded.Size(), moved.Size());
  EXPECT_EQ(nullptr, ::GetCapture());
  // moves after the release leave it in place
  ZkMouseMoveTo(d, 5, 5);
  CRect after;
  g.Dlg()->GetWindowRect(after);
  EXPECT_EQ(moved, after);
}

// A top-level window with a caption moves when its caption is dragged.
TEST(GridFillDialog, ACaptionDragMovesAWindow) {
  ZkResetInput();
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"frame", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 100, 100,
                             300, 200, nullptr, nullptr));
  CRect before;
  frame.GetWindowRect(before);
  // a point on the caption, in client coordinates (above the client area)
  const int y = -::GetSystemMetrics(SM_CYCAPTION) / 2;
  ZkMouseMoveTo(frame.GetSafeHwnd(), 40, y);
  ZkMouseDown(frame.GetSafeHwnd(), 40, y);
  ZkMouseMoveTo(frame.GetSafeHwnd(), 90, y + 30);
  ZkMouseUp(frame.GetSafeHwnd(), 40, y);
  CRect after;
  frame.GetWindowRect(after);
  EXPECT_EQ(before.TopLeft() + CSize(50, 30), after.TopLeft());
  frame.DestroyWindow();
  ZkResetInput();
}

}  // namespace grid_fill_dialog_test
