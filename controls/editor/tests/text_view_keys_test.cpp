// The text view's cursor and selection as a user moves them with the keys of
// its accelerator table: double-byte characters kept whole, word, line and
// page moves, the position in the status bar, the caret, and the mapping
// between client points and text positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_view_fixture.h"

namespace editor_test {

// The macro defines the class's static runtime data, so it belongs in one source file of the test
// program. A second copy would give duplicate symbols at link time.
IMPLEMENT_DYNCREATE(CProbeView, CCrystalTextView)
BEGIN_MESSAGE_MAP(CStatusFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

// GBK: 中 D6D0, 文 CEC4; "，" A3AC.
const char kZhong[] = "\xD6\xD0";
const char kWen[] = "\xCE\xC4";

struct Key {
  UINT vk;
  UINT mods;
};
const UINT S = MK_SHIFT, C = MK_CONTROL;

// Points are zero-based, with x a byte offset in the line and y the line. In "a中b" the position
// after 中 is therefore x 3, not 2.
struct MoveCase {
  const char* name;
  std::string text;
  // Where the case starts: the loop puts the cursor, the anchor and both selection ends here.
  CPoint cursor;
  std::vector<Key> keys;
  CPoint expectCursor;
  // The ends are in text order, whichever way the cursor went: shift+left from byte 3 over 中
  // leaves the cursor at 1 and the selection at 1 to 3. After a move without shift both equal the
  // cursor.
  CPoint expectSelStart, expectSelEnd;
};


}  // namespace

class TextViewKeys : public EditorViewTest {};

TEST_F(TextViewKeys, MovesThroughTheAcceleratorTable) {
  // The pieces are joined at run time because a hex escape takes every hex digit that follows: in
  // a single literal, \xD0b would be read as one escape.
  const std::string zh = std::string("a") + kZhong + "b";  // a 中 b: bytes 0, 1-2, 3
  // Byte offsets used by the word cases: int 0-2, x 5, = 6, a_b1 7-10, the semicolon 11, the
  // slashes 14-15, c 17.
  const std::string words = "int  x=a_b1;  // c";
  // Where a case presses several keys, the result depends on state kept between them. In the ideal
  // column case the first down is cut to x 2 by "ab", and the second returns to x 5. In the case
  // that moves up into a character, x 1 would fall on the second byte of 中, so the cursor lands at
  // 2.
  const MoveCase cases[] = {
      {"left over a Chinese character", zh, {3, 0}, {{VK_LEFT, 0}}, {1, 0}, {1, 0}, {1, 0}},
      {"right over a Chinese character", zh, {1, 0}, {{VK_RIGHT, 0}}, {3, 0}, {3, 0}, {3, 0}},
      {"shift+right selects it whole", zh, {1, 0}, {{VK_RIGHT, S}}, {3, 0}, {1, 0}, {3, 0}},
      {"shift+left selects it whole", zh, {3, 0}, {{VK_LEFT, S}}, {1, 0}, {1, 0}, {3, 0}},
      {"left at a line start goes up", "ab\rcd", {0, 1}, {{VK_LEFT, 0}}, {2, 0}, {2, 0}, {2, 0}},
      {"right at a line end goes down", "ab\rcd", {2, 0}, {{VK_RIGHT, 0}}, {0, 1}, {0, 1}, {0, 1}},
      {"left at the text start stays", "ab", {0, 0}, {{VK_LEFT, 0}}, {0, 0}, {0, 0}, {0, 0}},
      {"right at the text end stays", "ab", {2, 0}, {{VK_RIGHT, 0}}, {2, 0}, {2, 0}, {2, 0}},
      {"left with a selection goes to its start", "abcdef", {1, 0}, {{VK_RIGHT, S}, {VK_RIGHT, S}, {VK_LEFT, 0}},
       {1, 0}, {1, 0}, {1, 0}},
      {"right with a selection goes to its end", "abcdef", {4, 0}, {{VK_LEFT, S}, {VK_LEFT, S}, {VK_RIGHT, 0}},
       {4, 0}, {4, 0}, {4, 0}},
      {"up into the middle of a character lands after it", std::string(kZhong) + kWen + "\rabc", {1, 1},
       {{VK_UP, 0}}, {2, 0}, {2, 0}, {2, 0}},
      {"down keeps the ideal column over a short line", "abcdef\rab\rabcdef", {5, 0}, {{VK_DOWN, 0}, {VK_DOWN, 0}},
       {5, 2}, {5, 2}, {5, 2}},
      {"down from the last line clears the selection", "ab\rcd", {0, 1}, {{VK_RIGHT, S}, {VK_DOWN, 0}}, {1, 1},
       {1, 1}, {1, 1}},
      {"shift+down extends by a line", "abc\rdef", {1, 0}, {{VK_DOWN, S}}, {1, 1}, {1, 0}, {1, 1}},
      {"home goes to the first non-blank", "    abc", {6, 0}, {{VK_HOME, 0}}, {4, 0}, {4, 0}, {4, 0}},
      {"home twice goes to byte 0", "    abc", {6, 0}, {{VK_HOME, 0}, {VK_HOME, 0}}, {0, 0}, {0, 0}, {0, 0}},
      {"home three times is back at the first non-blank", "    abc", {6, 0},
       {{VK_HOME, 0}, {VK_HOME, 0}, {VK_HOME, 0}}, {4, 0}, {4, 0}, {4, 0}},
      {"home on a blank line goes to byte 0", "   ", {2, 0}, {{VK_HOME, 0}}, {0, 0}, {0, 0}, {0, 0}},
      {"shift+end selects to the line end", "abc\rd", {1, 0}, {{VK_END, S}}, {3, 0}, {1, 0}, {3, 0}},
      {"ctrl+end and ctrl+home", "abc\rde", {1, 0}, {{VK_END, C}}, {2, 1}, {2, 1}, {2, 1}},
      {"ctrl+shift+home selects to the start", "abc\rde", {1, 1}, {{VK_HOME, C | S}}, {0, 0}, {0, 0}, {1, 1}},
      {"ctrl+backspace does nothing", "abc", {1, 0}, {{VK_RIGHT, S}, {VK_BACK, C}}, {2, 0}, {1, 0}, {2, 0}},
      // Words: letters, digits and underscores; other bytes (Chinese included); blanks.
      {"word right over a word and its blanks", words, {0, 0}, {{VK_RIGHT, C}}, {5, 0}, {5, 0}, {5, 0}},
      {"word right over punctuation stops at a word", words, {6, 0}, {{VK_RIGHT, C}}, {7, 0}, {7, 0}, {7, 0}},
      {"word right over punctuation and blanks", words, {11, 0}, {{VK_RIGHT, C}}, {14, 0}, {14, 0}, {14, 0}},
      {"word left over blanks and punctuation", words, {14, 0}, {{VK_LEFT, C}}, {11, 0}, {11, 0}, {11, 0}},
      {"word left over a word with underscores", words, {11, 0}, {{VK_LEFT, C}}, {7, 0}, {7, 0}, {7, 0}},
      {"word right over Chinese text", std::string(kZhong) + kWen + " abc", {0, 0}, {{VK_RIGHT, C}}, {5, 0},
       {5, 0}, {5, 0}},
      {"word left over Chinese text", std::string("ab ") + kZhong + kWen, {7, 0}, {{VK_LEFT, C}}, {3, 0}, {3, 0},
       {3, 0}},
      {"word right at a line end goes to the next line", "ab\r  cd", {2, 0}, {{VK_RIGHT, C}}, {2, 1}, {2, 1},
       {2, 1}},
      {"word right into an empty line goes past it", "ab\r\rcd", {2, 0}, {{VK_RIGHT, C}}, {0, 2}, {0, 2}, {0, 2}},
      {"word left at a line start goes up", "ab cd\rx", {0, 1}, {{VK_LEFT, C}}, {3, 0}, {3, 0}, {3, 0}},
      {"ctrl+shift+right extends by a word", "abc def", {0, 0}, {{VK_RIGHT, C | S}}, {4, 0}, {0, 0}, {4, 0}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is emptied and started anew for each case, while the view opened in the first
    // case stays and is used again.
    buf.FreeAll();
    buf.InitNew();
    SetText(c.text);
    if (!view) Open();
    view->SetFocus();
    // A copy, because SetSelection takes its points by reference and may change them, and the
    // table is const.
    CPoint at = c.cursor;
    view->SetCursorPos(at);
    // Shifted moves extend from the anchor, so one left over from the previous case would give a
    // wrong selection start.
    view->SetAnchor(at);
    view->SetSelection(at, at);
    for (const Key& k : c.keys) ZkPressKey(k.vk, k.mods);
    EXPECT_EQ(c.expectCursor, view->GetCursorPos());
    EXPECT_EQ(c.expectSelStart, Sel0());
    EXPECT_EQ(c.expectSelEnd, Sel1());
    // Moving must not edit the text, which matters most for ctrl+backspace. Only the first line is
    // compared; without a \r, find gives npos and substr takes the whole text.
    EXPECT_EQ(c.text.substr(0, c.text.find('\r')), std::string(buf.GetLineChars(0), buf.GetLineLength(0)));
  }
}

TEST_F(TextViewKeys, PageMovesScrollAndCarryTheCursor) {
  SetText(Lines(100));
  Open();
  int page = view->GetScreenLines();
  ASSERT_GT(page, 3);
  view->SetCursorPos(CPoint(3, 2));
  ZkPressKey(VK_NEXT);
  EXPECT_EQ(page - 1, view->GetTopLine());
  EXPECT_EQ(CPoint(3, 2 + page - 1), view->GetCursorPos());
  ZkPressKey(VK_NEXT, S);
  EXPECT_EQ(CPoint(3, 2 + 2 * (page - 1)), view->GetCursorPos());
  EXPECT_EQ(CPoint(3, 2 + page - 1), Sel0());
  EXPECT_EQ(CPoint(3, 2 + 2 * (page - 1)), Sel1());
  ZkPressKey(VK_PRIOR);
  EXPECT_EQ(page - 1, view->GetTopLine());
  EXPECT_EQ(CPoint(3, 2 + page - 1), view->GetCursorPos());
  EXPECT_FALSE(view->IsSelection());
  ZkPressKey(VK_PRIOR);
  ZkPressKey(VK_PRIOR);
  EXPECT_EQ(0, view->GetTopLine());
  EXPECT_EQ(CPoint(3, 0), view->GetCursorPos());
  // Near the end: neither the top line nor the cursor passes the last line.
  view->SetCursorPos(CPoint(0, 98));
  view->ScrollToLine(97);
  ZkPressKey(VK_NEXT);
  EXPECT_EQ(99, view->GetTopLine());
  EXPECT_EQ(CPoint(0, 99), view->GetCursorPos());
  // Into a shorter line, x is limited to its length.
  buf.FreeAll();
  buf.InitNew();
  SetText(Lines(50) + "\rxy");
  view->SetCursorPos(CPoint(6, 50 - page + 1));
  ZkPressKey(VK_NEXT);
  EXPECT_EQ(CPoint(2, 50), view->GetCursorPos());
}

TEST_F(TextViewKeys, TheSelectionReadsBackInTextOrderAndShowsItsEnd) {
  SetText("abcdef\rabcdef\rabcdef");
  Open();
  // The first point lies after the second in the text. The second is the moving end: the status
  // bar shows it, counted from one, and shift+right later moves it to column 2.
  CPoint from(5, 2), to(0, 0);
  view->SetSelection(from, to);
  EXPECT_EQ(CPoint(0, 0), Sel0());
  EXPECT_EQ(CPoint(5, 2), Sel1());
  EXPECT_EQ(CString(L"行:1,列:1"), Pane3());
  CStatusBar* bar = DYNAMIC_DOWNCAST(CStatusBar, frame->GetDlgItem(AFX_IDW_STATUS_BAR));
  UINT id, style;
  int width;
  bar->GetPaneInfo(3, id, style, width);
  EXPECT_EQ(100, width);
  ZkPressKey(VK_RIGHT, S);
  EXPECT_EQ(CString(L"行:1,列:2"), Pane3());
  // Ends are moved off the middle of a character: the start back, the end on.
  buf.FreeAll();
  buf.InitNew();
  SetText(std::string(kZhong) + kWen + kZhong);
  // The characters take bytes 0-1, 2-3 and 4-5, so 3 and 5 are both second bytes. SetSelection
  // writes the corrected points, 2 and 6, back into its arguments.
  CPoint a(3, 0), b(5, 0);
  view->SetSelection(a, b);
  EXPECT_EQ(CPoint(2, 0), a);
  EXPECT_EQ(CPoint(6, 0), b);
  EXPECT_EQ(CPoint(2, 0), Sel0());
  EXPECT_EQ(CPoint(6, 0), Sel1());
  // The selection is half open: its start is inside, its end is not.
  EXPECT_TRUE(view->IsInsideSelection(CPoint(2, 0)));
  EXPECT_FALSE(view->IsInsideSelection(CPoint(6, 0)));
}

TEST_F(TextViewKeys, WithoutAStatusBarNoMessageBoxAppears) {
  CZkUiScript ui;
  SetText("abc\rdef");
  Open(false);
  ZkPressKey(VK_RIGHT);
  ZkPressKey(VK_DOWN, S);
  CPoint a(0, 0), b(2, 1);
  view->SetSelection(a, b);
  EXPECT_EQ(CPoint(2, 1), Sel1());
  // The temporary CStringA lives until the end of the full expression, so the pointer stays valid
  // while the message is streamed.
  EXPECT_TRUE(ui.m_log.empty()) << (ui.m_log.empty() ? "" : CStringA(ui.m_log[0]).GetString());
}

TEST_F(TextViewKeys, SelectAllWordsAndIndicators) {
  SetText("abc def\r  ghi_2 ;");
  Open();
  view->SetCursorPos(CPoint(1, 0));
  view->SetAnchor(CPoint(1, 0));
  ZkPressKey('A', C);
  EXPECT_EQ(CPoint(0, 0), Sel0());
  EXPECT_EQ(CPoint(9, 1), Sel1());
  EXPECT_EQ(CPoint(9, 1), view->GetCursorPos());
  // Select all moves the cursor to the end of the text but leaves the anchor where it was.
  EXPECT_EQ(CPoint(1, 0), view->GetAnchor());

  struct {
    CPoint at;
    const wchar_t* word;
  } words[] = {{{1, 0}, L"abc"}, {{3, 0}, L"abc"}, {{4, 0}, L"def"}, {{5, 1}, L"ghi_2"}, {{1, 1}, L""},
               {{7, 1}, L"ghi_2"}, {{8, 1}, L""}, {{9, 1}, L""}};
  // A cursor right behind a word still counts as on it, as at byte 7 after ghi_2. At byte 8,
  // between a blank and a semicolon, the answer is empty.
  for (auto& w : words) {
    view->SetCursorPos(w.at);
    EXPECT_EQ(CString(w.word), view->GetSelectionWord(TRUE, FALSE)) << w.at.x << "," << w.at.y;
  }
  view->SetCursorPos(CPoint(4, 1));
  EXPECT_EQ(CString(L"ghi_2"), view->GetSelectionWord(TRUE, TRUE));
  EXPECT_EQ(CPoint(2, 1), Sel0());
  EXPECT_EQ(CPoint(7, 1), Sel1());

  // The status indicators: the position and the buffer's line-break mode.
  ZkIdleUpdate(frame);
  CStatusBar* bar = DYNAMIC_DOWNCAST(CStatusBar, frame->GetDlgItem(AFX_IDW_STATUS_BAR));
  EXPECT_EQ(CString(L"Ln 2, Col 5"), bar->GetPaneText(2));
  const wchar_t* modes[] = {L"DOS", L"UNIX", L"MAC"};
  for (int m = 0; m < 3; ++m) {
    // The names follow the mode numbers: 0 is DOS, 1 UNIX and 2 MAC. The pane is read after an
    // idle update, which brings it up to date.
    buf.SetCRLFMode(m);
    ZkIdleUpdate(frame);
    EXPECT_EQ(CString(modes[m]), bar->GetPaneText(1));
  }
  view->DetachFromBuffer();
  ZkIdleUpdate(frame);
  EXPECT_EQ(CString(L""), bar->GetPaneText(1));
}

TEST_F(TextViewKeys, TheCaretFollowsTheCursorAndHidesWithFocus) {
  SetText(std::string("ab") + kZhong + "\r\tx");
  Open();
  view->SetCursorPos(CPoint(2, 0));
  HWND owner = nullptr;
  RECT rc{};
  BOOL visible = FALSE;
  ASSERT_TRUE(ZkGetCaret(&owner, &rc, &visible));
  EXPECT_EQ(view->m_hWnd, owner);
  EXPECT_TRUE(visible);
  EXPECT_EQ(2, rc.right - rc.left);
  EXPECT_EQ(view->GetLineHeight(), rc.bottom - rc.top);
  EXPECT_EQ(view->TextToClient(CPoint(2, 0)), CPoint(rc.left, rc.top));
  // A cursor inside a character shows the caret after it.
  view->SetCursorPos(CPoint(3, 0));
  ASSERT_TRUE(ZkGetCaret(&owner, &rc, &visible));
  EXPECT_EQ(view->TextToClient(CPoint(4, 0)), CPoint(rc.left, rc.top));
  view->SetCursorPos(CPoint(1, 1));
  ASSERT_TRUE(ZkGetCaret(&owner, &rc, &visible));
  // The tab at byte 0 fills four columns, so byte 1 is drawn at column 4.
  EXPECT_EQ(view->MarginWidth() + 4 * view->GetCharWidthW(), rc.left);
  view->HideCursor();
  ASSERT_TRUE(ZkGetCaret(&owner, &rc, &visible));
  EXPECT_FALSE(visible);
  view->ShowCursor();
  ASSERT_TRUE(ZkGetCaret(&owner, &rc, &visible));
  EXPECT_TRUE(visible);
  // Scrolled so that the cursor's column is left of the screen: hidden.
  view->SetCursorPos(CPoint(0, 1));
  // Column 2 becomes the leftmost one on screen, while the cursor stays in column 0.
  view->ScrollToChar(2);
  view->UpdateCaret();
  ASSERT_TRUE(ZkGetCaret(&owner, &rc, &visible));
  EXPECT_FALSE(visible);
}

TEST_F(TextViewKeys, ClientAndTextPositionsRoundTripOverTabsAndChineseText) {
  SetText(std::string("\tab\t") + kZhong + "x" + kWen + "\r" + kZhong + "\t\ty");
  Open();
  for (int line = 0; line < 2; ++line) {
    int len = buf.GetLineLength(line);
    const char* p = buf.GetLineChars(line);
    for (int x = 0; x <= len; ++x) {
      CPoint pt = view->TextToClient(CPoint(x, line));
      // One pixel right and down puts the point inside the cell instead of on its edge.
      CPoint back = view->ClientToText(CPoint(pt.x + 1, pt.y + 1));
      EXPECT_EQ(CPoint(x, line), back) << "x " << x << " line " << line;
      if (x < len && (unsigned char)p[x] >= 0x81) ++x;  // the second byte is no position
    }
  }
  // The tab at byte 0 spans columns 0-3: a click anywhere on it is byte 0,
  // nearest to its right half is byte 1 once adjusted.
  int w = view->GetCharWidthW(), m = view->MarginWidth();
  EXPECT_EQ(CPoint(0, 0), view->ClientToText(CPoint(m + 3 * w + 1, 2)));
  CPoint adjusted(m + w / 2, 2);
  view->AdjustTextPoint(adjusted);
  // AdjustTextPoint adds half a character width, so that ClientToText, which takes the cell a
  // point lies in, then finds the nearest boundary.
  EXPECT_EQ(m + w / 2 + w / 2, adjusted.x);
  // Past the line end, below the last line, left of the text.
  EXPECT_EQ(CPoint(buf.GetLineLength(1), 1), view->ClientToText(CPoint(m + 200 * w, 40 * view->GetLineHeight())));
  EXPECT_EQ(CPoint(0, 0), view->ClientToText(CPoint(0, 0)));
  // A point on the right half of a Chinese character's first cell is after it.
  CPoint zh = view->TextToClient(CPoint(4, 0));
  // 中 takes bytes 4-5 and two columns. One cell plus a pixel reaches its second column, which
  // gives byte 6, whereas a pixel into the first gave 4 in the loop.
  EXPECT_EQ(CPoint(6, 0), view->ClientToText(CPoint(zh.x + w + 1, zh.y)));
}

}  // namespace editor_test
