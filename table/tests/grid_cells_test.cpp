// Numeric, date-time and link cells.
#include <gtest/gtest.h>

#include <shellapi.h>

#include <vector>

#include "GridCellDateTime.h"
#include "GridCellNumeric.h"
#include "GridCtrl.h"
#include "InPlaceDateTime.h"
#include "grid_test_util.h"

namespace {

using grid_test::GridOnWindow;

struct CellGrid : GridOnWindow {
  CellGrid() : GridOnWindow(4, 3, 1, 1) {
    Sizes(20, 100);
    ZkResetInput();
  }
  ~CellGrid() { ZkResetInput(); }
  // Keys go to the window with the focus and from there to the focus cell, so both are set; the
  // selection is brought to the same cell.
  void Focus(int row, int col) {
    grid->SetFocusCell(row, col);
    grid->SetSelectedRange(row, col, row, col);
    grid->SetFocus();
  }
  // The messages are run before returning, so a test can check the result right after the key.
  void Press(UINT vk) {
    ZkPressKey(vk);
    ZkPumpMessages();
  }
};

TEST(GridNumeric, TheEditorTakesDigitsOnly) {
  CellGrid g;
  ASSERT_TRUE(g.grid->SetCellType(1, 1, 2));
  EXPECT_EQ(2, g.grid->GetCellType(1, 1));
  g.grid->SetItemText(1, 1, L"42");
  g.Focus(1, 1);
  ZkTypeText(L"x");  // a letter starts the edit but is refused
  ZkPumpMessages();
  CWnd* edit = g.grid->GetCell(1, 1)->GetEditWnd();
  ASSERT_NE(nullptr, edit);
  // The edit control itself is told to take digits only, by its window style.
  EXPECT_TRUE(edit->GetStyle() & ES_NUMBER);
  ZkTypeText(L"-7a1");
  ZkPumpMessages();
  g.Press(VK_RETURN);
  // Of "x" and "-7a1" only the 7 and the 1 get through. The old "42" does not come back: the edit
  // began with a character, which replaces the text even though the character is refused.
  EXPECT_EQ(L"71", g.grid->GetItemText(1, 1));
  EXPECT_FALSE(g.grid->GetCell(1, 1)->IsEditing());
}

// Day 5 and month 3 differ, so a text with the two swapped would be noticed.
CTime Noon() { return CTime(2024, 3, 5, 12, 0, 0); }

TEST(GridDateTime, TextsByStyle) {
  struct Case {
    DWORD style;
    const wchar_t* text;
  } cases[] = {{DTS_SHORTDATEFORMAT, L"05/03/2024"}, {DTS_TIMEFORMAT, L"12:00:00"}, {DTS_LONGDATEFORMAT, L"before"}};
  for (const auto& c : cases) {
    CGridCellDateTime cell(c.style);
    EXPECT_EQ((DWORD)0x8825, cell.GetFormat());
    // A known text goes in first to show which styles write one. SetTime replaces it for the short
    // date and the time style, but leaves it for the long date, while the time is stored in each
    // case.
    cell.SetText(L"before");
    cell.SetTime(Noon());
    EXPECT_EQ(c.text, CString(cell.GetText())) << c.style;
    EXPECT_EQ(Noon(), *cell.GetTime());
  }
  CGridCellDateTime plain;
  EXPECT_EQ(L"", CString(plain.GetText()));
  CGridCellDateTime copy;
  CGridCellDateTime source(DTS_TIMEFORMAT);
  source.SetTime(Noon());
  // The cast picks the assignment that takes any CGridCellBase, as used by code that does not know
  // the exact class; the time must come along that way too.
  copy = *static_cast<CGridCellBase*>(&source);
  EXPECT_EQ(Noon(), *copy.GetTime());
}

TEST(GridDateTime, ThePickerStoresItsValueAndEscapeKeepsTheTime) {
  // Both ways to end the edit start from the same cell and the same new value, so the key alone
  // makes the difference.
  for (UINT endKey : {(UINT)VK_RETURN, (UINT)VK_ESCAPE}) {
    CellGrid g;
    ASSERT_TRUE(g.grid->SetCellType(1, 1, 6));
    CGridCellDateTime* cell = dynamic_cast<CGridCellDateTime*>(g.grid->GetCell(1, 1));
    ASSERT_NE(nullptr, cell);
    // The cell was made by its type number, which carries no style, so the style is set afterwards
    // and before the first text is made.
    cell->Init(DTS_SHORTDATEFORMAT);
    cell->SetTime(Noon());
    g.grid->SetItemText(1, 1, cell->GetText());
    g.Focus(1, 1);
    g.Press(VK_RETURN);
    CInPlaceDateTime* picker = dynamic_cast<CInPlaceDateTime*>(cell->GetEditWnd());
    ASSERT_NE(nullptr, picker);
    CTime later(2025, 7, 9, 8, 30, 0);
    // The value is changed in the picker only; the cell keeps noon until the edit ends.
    picker->SetTime(&later);
    g.Press(endKey);
    EXPECT_FALSE(cell->IsEditing());
    if (endKey == VK_ESCAPE) {
      EXPECT_EQ(Noon(), *cell->GetTime());
      EXPECT_EQ(L"05/03/2024", g.grid->GetItemText(1, 1));
    } else {
      // Year and day are compared, not the whole time.
      EXPECT_EQ(later.GetYear(), cell->GetTime()->GetYear());
      EXPECT_EQ(later.GetDay(), cell->GetTime()->GetDay());
      EXPECT_NE(L"05/03/2024", g.grid->GetItemText(1, 1));
    }
  }
}

TEST(GridLink, TheWordUnderThePointerIsOpenedAsOneArgument) {
  CellGrid g;
  std::vector<ZkShellCallW> calls;
  // Shell calls are collected in the vector. The recorder refers to this local vector, so the
  // former recorder has to be put back before the test returns.
  ZkShellCallRecorder old = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  ASSERT_TRUE(g.grid->SetCellType(1, 1, RUNTIME_CLASS(CGridURLCell)));
  // A class set directly, not by a type number, reads back as type 0.
  EXPECT_EQ(0, g.grid->GetCellType(1, 1));
  CGridURLCell* cell = dynamic_cast<CGridURLCell*>(g.grid->GetCell(1, 1));
  // Left-aligned text on a single line lets a click's x be worked out from a character's position.
  cell->SetFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  cell->SetText(L"see www.example.org;rm now");
  g.grid->UpdateWindow();
  EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), cell->GetTextClr());
  CSize all = cell->GetTextExtent(cell->GetText());
  // The average width turns a character index into an x. The address takes characters 4 to 21, so
  // index 8 stays inside it even though the letters differ in width, and index 1 stays within
  // "see".
  double avg = (double)all.cx / CString(cell->GetText()).GetLength();
  // over "see": nothing; over the address: opened whole, as one argument
  cell->OnClick(CPoint((int)(1 * avg), 5));
  EXPECT_TRUE(calls.empty());
  {
    CPoint probe((int)(8 * avg), 5);
    CString word;
    EXPECT_TRUE(cell->OverURL(probe, word)) << avg << " " << all.cx;
    EXPECT_EQ(L"www.example.org;rm", word);
  }
  cell->OnClick(CPoint((int)(8 * avg), 5));
  ASSERT_EQ(1u, calls.size());
  // Blanks bound the word and a semicolon does not, so ";rm" remains part of the one name handed
  // to the shell.
  EXPECT_EQ(L"www.example.org;rm", CString(calls[0].file.c_str()));
  EXPECT_EQ(L"open", CString(calls[0].verb.c_str()));
  // beyond the text: nothing
  cell->OnClick(CPoint(all.cx + 30, 5));
  EXPECT_EQ(1u, calls.size());
  // markers are case-sensitive; the link colour stays
  EXPECT_FALSE(CGridURLCell::HasUrl(L"WWW.EXAMPLE.ORG"));
  EXPECT_TRUE(CGridURLCell::HasUrl(L"x mailto:a@b"));
  cell->SetText(L"plain words");
  g.grid->UpdateWindow();
  EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), cell->GetTextClr());
  // no editor
  g.Focus(1, 1);
  g.Press(VK_RETURN);
  EXPECT_FALSE(cell->IsEditing());
  EXPECT_EQ(nullptr, cell->GetEditWnd());
  cell->SetAutoLaunchUrl(FALSE);
  cell->SetText(L"www.a.b");
  cell->OnClick(CPoint(3, 5));
  // With launching turned off a click on an address adds no call: the count is still the one from
  // before.
  EXPECT_EQ(1u, calls.size());
  ZkSetShellCallRecorder(old);
}

TEST(GridLink, TheHandCursorShowsOverAnAddress) {
  CellGrid g;
  ASSERT_TRUE(g.grid->SetCellType(1, 1, RUNTIME_CLASS(CGridURLCell)));
  EXPECT_EQ(0, g.grid->GetCellType(1, 1));
  CGridURLCell* cell = dynamic_cast<CGridURLCell*>(g.grid->GetCell(1, 1));
  cell->SetFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  cell->SetText(L"http://x.y");
  g.grid->UpdateWindow();
  EXPECT_EQ(::LoadCursor(NULL, IDC_HAND), CGridURLCell::g_hLinkCursor);
  // The cell starts at x 100, so this is 5 pixels into the address, and 195 further down is past
  // its end. OnSetCursor gets no point, so the pointer must be moved before it is called.
  ZkMouseMoveTo(g.grid->GetSafeHwnd(), 105, 30);
  ZkPumpMessages();
  EXPECT_TRUE(cell->OnSetCursor());
  EXPECT_EQ(::LoadCursor(NULL, IDC_HAND), ::GetCursor());
  ZkMouseMoveTo(g.grid->GetSafeHwnd(), 195, 30);
  ZkPumpMessages();
  cell->OnSetCursor();
  EXPECT_NE(::LoadCursor(NULL, IDC_HAND), ::GetCursor());
}

}  // namespace
