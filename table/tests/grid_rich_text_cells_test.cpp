// Rich-text cells: the rich-text path of the grid's items, drawing through the
// hidden control, editing and the character formats.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <richedit.h>

#include <vector>

#include "CRichEditBaseCtrl.h"
#include "GridCellRich.h"
#include "GridCtrl.h"
#include "InPlaceEdit.h"
#include "grid_test_util.h"

namespace grid_rich_text_cells_test {

using grid_test::GridOnWindow;

const wchar_t* kBoldThenPlain = L"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 {\\b WWWW}WWWW}";

struct RichGrid : GridOnWindow {
  RichGrid() : GridOnWindow(3, 3, 1, 1) {
    Sizes(40, 200);
    ZkResetInput();
  }
  ~RichGrid() { ZkResetInput(); }
  CGridCellRich* Rich(int r, int c) { return dynamic_cast<CGridCellRich*>(grid->GetCell(r, c)); }
};

// Plain text of an RTF text, through a control of its own.
CString PlainOf(CWnd* pParent, const CString& rtf) {
  CRichEditBaseCtrl ctrl;
  EXPECT_TRUE(ctrl.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 10, 10), pParent, 4321));
  ctrl.SetRTF(rtf);
  CString plain = ctrl.GetRTF(TRUE);
  ctrl.DestroyWindow();
  return plain;
}

TEST(GridRichTextCells, AnRtfTextMakesTheCellRichAndReadsBackAsRtf) {
  RichGrid g;
  // exactly the header: stays a plain cell
  g.grid->SetItemText(1, 2, L"{\\rtf");
  EXPECT_EQ(0, g.grid->GetCellType(1, 2));
  g.grid->SetItemText(1, 1, kBoldThenPlain);
  EXPECT_EQ(7, g.grid->GetCellType(1, 1));
  CGridCellRich* rich = g.Rich(1, 1);
  ASSERT_NE(nullptr, rich);
  EXPECT_EQ(GVK_RICHTEXT, rich->GetType());
  // flag 1: the text as stored; flag 0: the control's RTF of it
  EXPECT_EQ(CString(kBoldThenPlain), g.grid->GetItemText(1, 1, 1));
  CString rtf = g.grid->GetItemText(1, 1, 0);
  EXPECT_EQ(0, rtf.Left(5).CompareNoCase(L"{\\rtf"));
  EXPECT_EQ(CString(L"WWWWWWWW"), PlainOf(&g.owner, rtf).Trim());
  // another rich text keeps the cell (and its drawing control)
  g.grid->SetItemText(1, 1, kBoldThenPlain);
  EXPECT_EQ(rich, g.Rich(1, 1));
  // a plain text in a rich cell stays the cell's text
  g.grid->SetItemText(1, 1, L"plain");
  EXPECT_EQ(7, g.grid->GetCellType(1, 1));
  EXPECT_EQ(CString(L"plain"), g.grid->GetItemText(1, 1, 1));
}

TEST(GridRichTextCells, ABoldRunIsDrawnHeavier) {
  RichGrid g;
  g.grid->SetItemText(1, 1, kBoldThenPlain);
  CRect rect;
  ASSERT_TRUE(g.grid->GetCellRect(1, 1, rect));
  CClientDC screen(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&screen, 600, 200);
  CBitmap* old = dc.SelectObject(&bmp);
  dc.FillSolidRect(0, 0, 600, 200, RGB(255, 255, 255));
  ZkDcSetRecording(dc.m_hDC, TRUE);
  CRect at(0, 0, rect.Width(), rect.Height());
  ASSERT_TRUE(g.Rich(1, 1)->Draw(&dc, 1, 1, at, TRUE));
  // the two runs as drawn: the bold one first
  std::vector<ZkDcRecord> runs;
  for (auto& r : ZkDcRecords(dc.m_hDC))
    if (r.text.find(L"WWWW") != std::wstring::npos) runs.push_back(r);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_TRUE(runs[0].bold);
  EXPECT_FALSE(runs.back().bold);
  // darker pixels under the bold run than under the plain one
  int cx, cy, stride;
  const DWORD* px = ZkDcPixels(dc.m_hDC, &cx, &cy, &stride);
  ASSERT_NE(nullptr, px);
  auto inkIn = [&](const RECT& r) {
    int n = 0;
    for (int y = std::max((LONG)0, r.top); y < std::min((LONG)cy, r.bottom); y++)
      for (int x = std::max((LONG)0, r.left); x < std::min((LONG)cx, r.right); x++)
        if ((px[y * stride + x] & 0xFF) < 128) n++;
    return n;
  };
  int bold = inkIn(runs[0].rect), plain = inkIn(runs.back().rect);
  EXPECT_GT(plain, 0);
  EXPECT_GT(bold, plain);
  // nothing without a rectangle
  EXPECT_FALSE(g.Rich(1, 1)->Draw(&dc, 1, 1, CRect(0, 0, 0, 10), TRUE));
  dc.SelectObject(old);
}

TEST(GridRichTextCells, SelectedButNotFocusedIsLightBlueWithAHighlightEdge) {
  RichGrid g;
  g.grid->SetItemText(1, 1, kBoldThenPlain);
  g.grid->SetItemState(1, 1, g.grid->GetItemState(1, 1) | GVIS_SELECTED);
  CClientDC screen(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&screen, 300, 100);
  CBitmap* old = dc.SelectObject(&bmp);
  ASSERT_TRUE(g.Rich(1, 1)->Draw(&dc, 1, 1, CRect(0, 0, 200, 40), TRUE));
  int cx, cy, stride;
  const DWORD* px = ZkDcPixels(dc.m_hDC, &cx, &cy, &stride);
  auto at = [&](int x, int y) {
    DWORD v = px[y * stride + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  };
  EXPECT_EQ(RGB(200, 200, 255), at(190, 3));
  EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), at(199, 20));
  EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), at(100, 39));
  dc.SelectObject(old);
}

TEST(GridRichTextCells, EditingSetBoldOnlyWhileEditingAndTheTextComesBack) {
  RichGrid g;
  g.grid->SetItemText(1, 1, L"{\\rtf1\\ansi abc}");
  CGridCellRich* rich = g.Rich(1, 1);
  ASSERT_NE(nullptr, rich);
  rich->SetBold();  // not editing: nothing
  EXPECT_FALSE(rich->IsEditing());
  g.grid->SetFocusCell(1, 1);
  CRect rect;
  ASSERT_TRUE(g.grid->GetCellRect(1, 1, rect));
  EXPECT_TRUE(rich->Edit(1, 1, rect, CPoint(-1, -1), 8, VK_LBUTTON));
  ASSERT_TRUE(rich->IsEditing());
  CInPlaceRichEdit* pEdit = dynamic_cast<CInPlaceRichEdit*>(rich->GetEditWnd());
  ASSERT_NE(nullptr, pEdit);
  pEdit->SetSel(0, -1);
  rich->SetBold();
  CHARFORMAT cf;
  memset(&cf, 0, sizeof(cf));
  cf.cbSize = sizeof(cf);
  pEdit->GetSelectionCharFormat(cf);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  g.grid->EndEditing();
  ZkPumpMessages();
  EXPECT_FALSE(rich->IsEditing());
  CString stored = g.grid->GetItemText(1, 1, 1);
  EXPECT_EQ(0, stored.Left(5).CompareNoCase(L"{\\rtf"));
  EXPECT_NE(-1, stored.Find(L"\\b"));
  EXPECT_EQ(CString(L"abc"), PlainOf(&g.owner, stored).Trim());
}

TEST(GridRichTextCells, FontsGoToTheControlAndCopiesTakeTheControlsText) {
  RichGrid g;
  g.grid->SetItemText(1, 1, kBoldThenPlain);
  LOGFONT lf = {};
  lf.lfHeight = -20;
  lf.lfWeight = FW_NORMAL;
  wcscpy(lf.lfFaceName, L"Courier New");
  EXPECT_TRUE(g.grid->SetItemFont(1, 1, &lf));
  CRichEditBaseCtrl* ctrl = g.Rich(1, 1)->GetRichEdit();
  ASSERT_NE(nullptr, ctrl);
  EXPECT_EQ(30339, ctrl->GetDlgCtrlID());
  CHARFORMAT cf;
  memset(&cf, 0, sizeof(cf));
  cf.cbSize = sizeof(cf);
  ctrl->GetDefaultCharFormat(cf);
  EXPECT_STREQ(L"Courier New", cf.szFaceName);
  EXPECT_EQ(300, cf.yHeight);
  g.Rich(1, 1)->SetTextHeight(240);
  ctrl->GetDefaultCharFormat(cf);
  EXPECT_EQ(240, cf.yHeight);

  // a copy takes the drawing control's content; a copy of a rich cell that
  // never made its control takes no text
  g.grid->GetItemText(1, 1, 0);  // loads the control
  CGridCell copy;
  copy.SetText(L"old");
  copy = *g.grid->GetCell(1, 1);
  EXPECT_EQ(CString(L"WWWWWWWW"), PlainOf(&g.owner, copy.GetText()).Trim());
  CGridCellRich lone;
  lone.SetText(kBoldThenPlain);
  CGridCell other;
  other.SetText(L"kept");
  other = lone;
  EXPECT_STREQ(L"kept", other.GetText());
  // a rich copy of a rich cell makes its own control
  ASSERT_TRUE(g.grid->SetCellType(2, 2, 7));
  *g.grid->GetCell(2, 2) = *g.grid->GetCell(1, 1);
  EXPECT_NE(ctrl, g.Rich(2, 2)->GetRichEdit());
}

}  // namespace grid_rich_text_cells_test

namespace grid_rich_text_cells_test {

TEST(GridRichTextCells, MakingARichCellRichAgainKeepsItsText) {
  RichGrid g;
  ASSERT_TRUE(g.grid->SetCellType(1, 1, 7));  // the font step makes the control; nothing drawn yet
  g.grid->SetItemText(1, 1, L"gate");
  g.grid->SetItemText(2, 1, kBoldThenPlain);
  ASSERT_TRUE(g.grid->SetCellType(1, 1, 7));
  ASSERT_TRUE(g.grid->SetCellType(2, 1, 7));
  EXPECT_EQ(CString(L"gate"), g.grid->GetItemText(1, 1, 1));
  EXPECT_EQ(CString(L"WWWWWWWW"), PlainOf(&g.owner, g.grid->GetItemText(2, 1, 1)).Trim());
}

}  // namespace grid_rich_text_cells_test
