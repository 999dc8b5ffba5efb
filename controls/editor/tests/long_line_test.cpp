// Long lines in the edit view: a paste of megabytes of long lines keeps every
// byte and its undo gives the text back exactly; the caret, the ideal column
// and clicks land on the right byte at far columns, tabs and double-byte
// characters included; the layout a long line keeps goes when it changes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor_view_fixture.h"
#include "peak_memory.h"

namespace editor_test {

namespace {

// The column where a byte starts, tabs every four columns.
int ColumnIn(const std::string& line, size_t x) {
  int c = 0;
  for (size_t i = 0; i < x && i < line.size(); ++i) c += line[i] == '\t' ? 4 - c % 4 : 1;
  return c;
}

// A line of n bytes: words of "q", a tab every 997 bytes and GBK "中文"
// pairs every 1,009 bytes.
std::string MixedLine(size_t n) {
  std::string line;
  while (line.size() < n) {
    if (line.size() % 997 == 996)
      line += '\t';
    else if (line.size() % 1009 == 1000)
      line += "\xD6\xD0\xCE\xC4";
    else
      line += line.size() % 7 == 6 ? ' ' : 'q';
  }
  return line;
}

// The buffer's whole text as bytes, lines joined by CR LF.
std::string Bytes(CCrystalTextBuffer& b) {
  const int last = b.GetLineCount() - 1;
  CStringA s = b.GetTextBytes(0, 0, last, b.GetLineLength(last));
  return std::string(s.GetString(), (size_t)s.GetLength());
}

}  // namespace

class LongLines : public EditViewTest {};

// The pasted text arrives whole, the caret after it, and one undo brings the
// text back byte for byte (redo the paste again); the window is painted at
// each step.
TEST_F(LongLines, APasteOfLongLinesKeepsEveryByteAndUndoRestoresTheText) {
  struct Case {
    const char* what;
    int lines;
    size_t length;
  } cases[] = {
      {"one line of a million bytes", 1, 1000000},
      {"twenty lines of 100,000", 20, 100000},
      {"a thousand lines of 2,000", 1000, 2000},
  };
  Open(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset("ab\rcd");
    std::string pasted;
    for (int i = 0; i < c.lines; ++i) pasted += (i ? "\r\n" : "") + MixedLine(c.length + i);
    ASSERT_TRUE(view->PutToClipboard(pasted.c_str()));
    view->SetCursorPos(CPoint(1, 0));
    view->SetAnchor(CPoint(1, 0));
    CPoint at(1, 0);
    view->SetSelection(at, at);
    ZkPeakMemory peak;
    const bool measured = peak.Start();
    ZkPressKey('V', MK_CONTROL);
    view->UpdateWindow();
    // The text, its copy for undo and its wide form on the way in: some
    // times the text, not hundreds.
    if (measured) EXPECT_LT(peak.Bytes(), 40.0 * (double)pasted.size() + 32.0 * (1 << 20));
    EXPECT_EQ("a" + pasted + "b\r\ncd", Bytes(buf));
    const std::string last = MixedLine(c.length + c.lines - 1);
    EXPECT_EQ(CPoint((int)last.size() + (c.lines == 1 ? 1 : 0), c.lines - 1), view->GetCursorPos());
    ZkPressKey('Z', MK_CONTROL);
    view->UpdateWindow();
    EXPECT_EQ("ab\r\ncd", Bytes(buf));
    EXPECT_EQ(2, buf.GetLineCount());
    ZkPressKey('Y', MK_CONTROL);
    view->UpdateWindow();
    EXPECT_EQ("a" + pasted + "b\r\ncd", Bytes(buf));
  }
}

// At far columns of a line of a million bytes the caret sits where the
// byte's column is, a click there finds the byte again (in a tab's cells:
// the tab), and moving down keeps the column.
TEST_F(LongLines, TheCaretAndClicksLandOnTheirByteAtFarColumns) {
  const std::string line = MixedLine(1000003);
  const std::string below(1100000, 'z');
  SetText(line + "\r" + below);
  Open(false);
  const int W = view->GetCharWidthW(), H = view->GetLineHeight();
  std::vector<size_t> places = {0, 511, 512, 513, 996, 997, 4095, 500000, 777777, 999999, line.size()};
  for (size_t x = 600000; x < 600000 + 3000; ++x)
    if (line[x] == '\t' || (unsigned char)line[x] == 0xD6) places.push_back(x);
  for (size_t x : places) {
    SCOPED_TRACE(x);
    const CPoint pt((int)x, 0);
    view->EnsureVisible(pt);
    const int column = ColumnIn(line, x);
    EXPECT_EQ(column, view->CalculateActualOffset(0, (int)x));
    const CPoint client = view->TextToClient(pt);
    EXPECT_EQ((column - view->GetOffsetChar()) * W + view->MarginWidth(), client.x);
    if (x == line.size()) continue;
    EXPECT_EQ(pt, view->ClientToText(CPoint(client.x + 1, client.y + H / 2)));
    // The last cell of a tab is the tab; that of a double-byte character
    // is its second byte, and a click there goes past the character.
    const bool lead = (unsigned char)line[x] == 0xD6 || (unsigned char)line[x] == 0xCE;
    const int cells = lead ? 2 : ColumnIn(line, x + 1) - column;
    EXPECT_EQ(CPoint((int)x + (lead ? 2 : 0), 0),
              view->ClientToText(CPoint(client.x + (cells - 1) * W + 1, client.y + H / 2)));
    if (line[x] != '\t') EXPECT_EQ((int)x, view->ApproxActualOffset(0, column));
    // Down to the line of "z": the same column, a byte per column there.
    view->SetCursorPos(pt);
    view->MoveDown(FALSE);
    EXPECT_EQ(CPoint(column, 1), view->GetCursorPos());
  }
}

// Between the two bytes of a double-byte character far into a line the
// caret and the selection move off it, as they do at the line's start.
TEST_F(LongLines, PlacesInsideADoubleByteCharacterMoveOffItFarIntoTheLine) {
  std::string line = "a";
  while (line.size() < 700001) line += "\xD6\xD0";
  SetText(line);
  Open(false);
  for (int x : {2, 1000, 514, 699998}) {
    SCOPED_TRACE(x);
    CPoint a(x, 0), b(x, 0);
    view->SetSelection(a, b);
    EXPECT_EQ(x - 1, a.x);
    EXPECT_EQ(x + 1, b.x);
    CPoint c(x + 1, 0);
    view->NoSelectChsMid(c, TRUE);
    EXPECT_EQ(x + 1, c.x);
  }
}

// What a long line keeps of its layout goes when it changes: a deletion, an
// insertion of the same length and a new tab size give new columns.
TEST_F(LongLines, AChangedLongLineIsLaidOutAgain) {
  std::string line(5000, 'q');
  SetText(line);
  Open(false);
  EXPECT_EQ(4000, view->CalculateActualOffset(0, 4000));
  int el, ec;
  ASSERT_TRUE(buf.DeleteText(view, 0, 10, 0, 11));
  ASSERT_TRUE(buf.InsertText(view, 0, 10, "\t", el, ec));
  EXPECT_EQ(4001, view->CalculateActualOffset(0, 4000));
  EXPECT_EQ(CPoint(11, 0), view->ClientToText(CPoint(view->MarginWidth() + 12 * view->GetCharWidthW() + 1, 2)));
  view->SetTabSize(8);
  EXPECT_EQ(4005, view->CalculateActualOffset(0, 4000));
}

// The stamp a line's layout is kept under changes with every change of the
// line's text, and only of that line's; no two lines share one.
TEST(LineStamps, EveryChangeOfALineGivesItANewStamp) {
  Buffer b;
  b.InitNew();
  int el, ec;
  ASSERT_TRUE(b.InternalInsertText(nullptr, 0, 0, "one\rtwo\rthree", el, ec));
  struct Case {
    const char* what;
    std::function<void()> edit;
    int changed;  // the line whose stamp changes; the others keep theirs
  } cases[] = {
      {"insert in a line", [&] { b.InternalInsertText(nullptr, 1, 1, "x", el, ec); }, 1},
      {"delete in a line", [&] { b.InternalDeleteText(nullptr, 2, 0, 2, 2); }, 2},
      {"break a line", [&] { b.InternalInsertText(nullptr, 1, 1, "\r", el, ec); }, 1},
      {"join two lines", [&] { b.InternalDeleteText(nullptr, 0, 3, 1, 0); }, 0},
      {"undo an insertion", [&] { CPoint pt; b.Undo(pt); }, 0},
  };
  b.AddUndoRecord(TRUE, CPoint(0, 0), CPoint(1, 0), "o");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DWORD> before;
    for (int i = 0; i < b.GetLineCount(); ++i) before.push_back(b.GetLineRevision(i));
    c.edit();
    EXPECT_NE(before[(size_t)c.changed], b.GetLineRevision(c.changed));
    for (int i = 0; i < c.changed; ++i) EXPECT_EQ(before[(size_t)i], b.GetLineRevision(i)) << i;
    std::set<DWORD> seen;
    for (int i = 0; i < b.GetLineCount(); ++i) EXPECT_TRUE(seen.insert(b.GetLineRevision(i)).second) << i;
  }
  Buffer other;
  other.InitNew();
  EXPECT_NE(b.GetLineRevision(0), other.GetLineRevision(0));
  EXPECT_EQ(0u, b.GetLineRevision(99));
}

}  // namespace editor_test
