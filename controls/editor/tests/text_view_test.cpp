// The editor's text view in a frame, rendered with the installed faces and
// probed pixel by pixel: margin, numbers and icons, line colours, colour runs,
// the selection, the cell grid of double-byte text; and its scrolling: bars,
// scroll codes, the wheel, EnsureVisible and panes of a 2 x 2 splitter.
#include <afxext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CCrystalTextBuffer.h"
#include "CCrystalTextView.h"
#include "ScriptKeyWord.h"
#include "ctrl_test_util.h"
#include "kits_render.h"
#include "screen_dpi.h"

namespace text_view_test {

using kits_test::At;
using kits_test::InTop;
using kits_test::Rendered;

struct Buffer : CCrystalTextBuffer {
  ~Buffer() override { FreeAll(); }
};

CCrystalTextBuffer* g_buffer = nullptr;

// Colours "int" as a keyword, counts parses and paints.
class CTestTextView : public CCrystalTextView {
  DECLARE_DYNCREATE(CTestTextView)

 public:
  static bool s_colourKeywords;
  std::vector<int> parsedForCookie;  // lines parsed without blocks (cookie walks)
  std::vector<int> parsedToDraw;     // lines parsed with blocks (painting)
  int paints = 0;
  CCrystalTextBuffer* LocateTextBuffer() override { return g_buffer; }
  DWORD ParseLine(DWORD cookie, int line, TEXTBLOCK* blocks, int& count) override {
    (blocks ? parsedToDraw : parsedForCookie).push_back(line);
    count = 0;
    const char* p = GetLineChars(line);
    int n = GetLineLength(line);
    if (blocks && n >= 4 && std::string(p, 4) == "runs") {
      // Three runs a byte, as many as a line may have.
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) blocks[count++] = {i, k == 2 ? COLORINDEX_STRING : COLORINDEX_NORMALTEXT};
      return cookie + 1;
    }
    // A line starting with "ZkDraw" colours it while the keyword help has it.
    if (blocks && n >= 6 && std::string(p, 6) == "ZkDraw" && HasHelpKeyword(L"ZkDraw")) {
      blocks[0] = {0, COLORINDEX_KEYWORD};
      blocks[1] = {6, COLORINDEX_NORMALTEXT};
      count = 2;
      return cookie + 1;
    }
    if (s_colourKeywords && blocks && n >= 3 && std::string(p, 3) == "int") {
      blocks[0] = {0, COLORINDEX_KEYWORD};
      blocks[1] = {3, COLORINDEX_NORMALTEXT};
      count = 2;
    }
    return cookie + 1;
  }
  bool HasHelpKeyword(const wchar_t* word) {
    CScriptKeyArray* keys = GetKeyArray();
    for (INT_PTR i = 0; keys && i < keys->GetSize(); ++i)
      if (keys->ElementAt(i).m_strKeyWord == word) return true;
    return false;
  }
  void OnDraw(CDC* pDC) override {
    ++paints;
    CCrystalTextView::OnDraw(pDC);
  }
  int MarginWidth() { return GetMarginWidth(); }
};
bool CTestTextView::s_colourKeywords = true;
IMPLEMENT_DYNCREATE(CTestTextView, CCrystalTextView)

// A frame whose one view shows g_buffer.
class TextViewTest : public ::testing::Test {
 protected:
  Buffer buf;
  CFrameWnd* frame = nullptr;
  CFrameWnd* watched = nullptr;
  CTestTextView* view = nullptr;

  void SetUp() override {
    g_buffer = &buf;
    buf.InitNew();
  }
  void TearDown() override {
    if (watched) watched->DestroyWindow();
    g_buffer = nullptr;
  }
  void SetText(const std::string& text) {
    int el, ec;
    buf.InternalInsertText(nullptr, 0, 0, text.c_str(), el, ec);
  }
  void Open(int cx = 480, int cy = 320) {
    frame = new CFrameWnd;
    ZkWatchFrame(frame, &watched);
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CTestTextView);
    ASSERT_TRUE(frame->Create(NULL, L"Script", WS_OVERLAPPEDWINDOW, CRect(0, 0, cx, cy), NULL, NULL, 0, &ctx));
    view = static_cast<CTestTextView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    frame->InitialUpdateFrame(NULL, TRUE);
    ASSERT_EQ(&buf, view->GetTextBuffer());
  }
  // The view rendered; x and y of the probes are client coordinates.
  std::unique_ptr<Rendered> shot;
  CRect client;
  void Shoot() {
    shot.reset(new Rendered);
    kits_test::Render(frame->m_hWnd, *shot);
    client = InTop(frame->m_hWnd, view->m_hWnd, true);
  }
  COLORREF Px(int x, int y) { return At(shot->bmp, client.left + x, client.top + y); }
  // Pixels of a colour in a client rectangle.
  int Count(const CRect& r, COLORREF c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += Px(x, y) == c ? 1 : 0;
    return n;
  }
  int Ink(const CRect& r, COLORREF ground) { return r.Width() * r.Height() - Count(r, ground); }
  int H() { return view->GetLineHeight(); }
  int W() { return view->GetCharWidthW(); }
  // Cell (column, row) of the text area.
  CRect Cell(int col, int row, int cells = 1) {
    int x = view->MarginWidth() + col * W();
    return CRect(x, row * H(), x + cells * W(), (row + 1) * H());
  }
  CRect Margin(int row) { return CRect(0, row * H(), view->MarginWidth(), (row + 1) * H()); }
};

const COLORREF kWindow = RGB(255, 255, 255);

std::string Numbered(int lines, int width = 0) {
  std::string s;
  for (int i = 0; i < lines; ++i) {
    if (i) s += "\r";
    s += "line " + std::to_string(i);
    if (i == 3) s += std::string(width, 'w');
  }
  return s;
}


TEST_F(TextViewTest, AnEmptyBufferShowsTheMarginWithTheNumberOne) {
  Open();
  ::SetFocus(NULL);  // no caret
  Shoot();
  ASSERT_GT(H(), 4);
  ASSERT_GT(W(), 2);
  int mid = H() / 2;
  EXPECT_EQ(RGB(0xE1, 0xE1, 0xE1), Px(0, mid));
  EXPECT_EQ(RGB(0xE1, 0xE1, 0xE1), Px(10, mid));
  EXPECT_EQ(RGB(0xFA, 0xFA, 0xFA), Px(11, mid));
  EXPECT_EQ(RGB(0, 0, 0), Px(37, mid));
  EXPECT_EQ(RGB(0xFA, 0xFA, 0xFA), Px(38, mid));
  EXPECT_EQ(kWindow, Px(39, mid));
  // "1" in teal, right-aligned before the black line; rows below have no number.
  CRect number(11, 0, 37, H());
  EXPECT_GT(Ink(number, RGB(0xFA, 0xFA, 0xFA)), 3);
  EXPECT_GT(Count(number, RGB(0, 0x80, 0x80)), 0);
  EXPECT_EQ(0, Ink(CRect(11, 0, 20, H()), RGB(0xFA, 0xFA, 0xFA)));
  EXPECT_EQ(0, Ink(CRect(11, H(), 37, 3 * H()), RGB(0xFA, 0xFA, 0xFA)));
  CRect rc;
  view->GetClientRect(&rc);
  EXPECT_EQ(0, Ink(CRect(39, 0, rc.right, rc.bottom), kWindow));
  ctrl_test::TempDir dir;
  ASSERT_TRUE(ZkWindowToPng(view->m_hWnd, dir.W("view.png")));
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n"), ctrl_test::ReadFile(dir / "view.png").substr(0, 8));
}

struct LineLook {
  const char* name;
  DWORD flags;
  COLORREF background;
  COLORREF iconInk;  // CLR_NONE: no icon
};

TEST_F(TextViewTest, LineStatesColourTheRowAndShowTheirIcon) {
  const LineLook cases[] = {
      {"breakpoint", LF_BREAKPOINT, RGB(255, 0, 0), RGB(0xD0, 0x10, 0x10)},
      {"execution wins", LF_EXECUTION | LF_BREAKPOINT, RGB(0, 128, 0), RGB(0x20, 0xA0, 0x20)},
      {"invalid breakpoint", LF_INVALID_BREAKPOINT, RGB(128, 128, 0), CLR_NONE},
      {"bookmark", LF_BOOKMARKS, kWindow, RGB(0x1F, 0x4F, 0xBF)},
  };
  SetText("ab\rcd");
  Open();
  for (const LineLook& c : cases) {
    SCOPED_TRACE(c.name);
    buf.SetLineFlag(1, LF_BREAKPOINT, FALSE);
    buf.SetLineFlag(1, LF_EXECUTION, FALSE);
    buf.SetLineFlag(1, LF_INVALID_BREAKPOINT, FALSE);
    buf.SetLineFlag(1, LF_BOOKMARKS, FALSE);
    for (DWORD bit = 1; bit; bit <<= 1)
      if (c.flags & bit) buf.SetLineFlag(1, bit, TRUE);
    Shoot();
    CRect rc;
    view->GetClientRect(&rc);
    EXPECT_EQ(c.background, Px(rc.right - 3, H() + H() / 2));
    EXPECT_EQ(c.background, Px(view->MarginWidth() + 5 * W(), H() + 1));
    if (c.background != kWindow) {
      // White text on the coloured row.
      EXPECT_GT(Count(Cell(0, 1, 2), RGB(255, 255, 255)), 0);
    }
    CRect icon(1, H(), 9, 2 * H());
    if (c.iconInk == CLR_NONE)
      EXPECT_EQ(0, Ink(icon, RGB(0xE1, 0xE1, 0xE1)));
    else
      EXPECT_GT(Count(icon, c.iconInk), 4);
    // Row 0 keeps its plain look.
    EXPECT_EQ(kWindow, Px(rc.right - 3, H() / 2));
    EXPECT_EQ(0, Ink(CRect(1, 0, 9, H()), RGB(0xE1, 0xE1, 0xE1)));
  }
}

TEST_F(TextViewTest, NumberedBookmarksShowTheirOwnPins) {
  SetText("a\rb\rc");
  buf.SetLineFlag(0, LF_BOOKMARK(0), TRUE);
  buf.SetLineFlag(1, LF_BOOKMARK(1), TRUE);
  buf.SetLineFlag(2, LF_BOOKMARK(1) | 0, TRUE);  // moves bookmark 1 to line 2
  Open();
  Shoot();
  EXPECT_EQ(0, Ink(CRect(1, H(), 9, 2 * H()), RGB(0xE1, 0xE1, 0xE1)));
  auto icon = [&](int row) {
    std::vector<COLORREF> px;
    for (int y = row * H(); y < (row + 1) * H(); ++y)
      for (int x = 1; x < 9; ++x) px.push_back(Px(x, y));
    return px;
  };
  EXPECT_GT(Count(CRect(1, 0, 9, H()), RGB(0x1F, 0x4F, 0xBF)), 10);
  EXPECT_GT(Count(CRect(1, 2 * H(), 9, 3 * H()), RGB(0x1F, 0x4F, 0xBF)), 10);
  EXPECT_NE(icon(0), icon(2));  // the digits differ
}

TEST_F(TextViewTest, ParsedRunsGiveTheirColours) {
  SetText("int x;\rint");
  Open();
  Shoot();
  const COLORREF blue = RGB(0, 0, 255);
  EXPECT_GT(Count(Cell(0, 0, 3), blue), 3);
  EXPECT_EQ(0, Count(Cell(3, 0, 3), blue));
  EXPECT_GT(Ink(Cell(4, 0), kWindow), 0);  // "x" in the normal colour
  EXPECT_GT(Count(Cell(0, 1, 3), blue), 3);
  // Painting parsed each shown line with blocks, in order.
  ASSERT_GE(view->parsedToDraw.size(), 2u);
  EXPECT_EQ(0, view->parsedToDraw[0]);
  EXPECT_EQ(1, view->parsedToDraw[1]);
}

// The runs of a very long line do not live on the stack.
TEST_F(TextViewTest, AVeryLongLineTakesItsRunsFromTheHeap) {
  SetText("runs" + std::string(400000, 'q'));
  Open();
  Shoot();
  EXPECT_GT(Count(Cell(4, 0, 3), RGB(255, 0, 0)), 3);  // each byte's last run wins
}

TEST_F(TextViewTest, OnlyTheChangedLineOnwardsIsParsedAgain) {
  SetText("a\rb\rc\rd\re");
  Open();
  EXPECT_EQ(5u, view->GetParseCookie(4));  // cookies count the lines before
  view->parsedForCookie.clear();
  EXPECT_EQ(5u, view->GetParseCookie(4));
  EXPECT_TRUE(view->parsedForCookie.empty());
  int el, ec;
  ASSERT_TRUE(buf.InsertText(view, 2, 1, "x", el, ec, CE_ACTION_TYPING));
  EXPECT_EQ(5u, view->GetParseCookie(4));
  EXPECT_EQ((std::vector<int>{2, 3, 4}), view->parsedForCookie);
  view->parsedForCookie.clear();
  ASSERT_TRUE(buf.InsertText(view, 3, 0, "\r", el, ec, CE_ACTION_TYPING));
  EXPECT_EQ(6u, view->GetParseCookie(5));
  EXPECT_EQ((std::vector<int>{3, 4, 5}), view->parsedForCookie);
}

// A line of a million bytes: "runs" colours each byte red; a tab every
// thousand bytes moves the columns off the bytes.
std::string MillionByteLine() {
  std::string line = "runs";
  while (line.size() < 1000000) line += line.size() % 1000 == 999 ? '\t' : 'q';
  return line;
}

// The column where a byte starts, tabs every four columns.
int ColumnOf(const std::string& line, size_t x) {
  int c = 0;
  for (size_t i = 0; i < x; ++i) c += line[i] == '\t' ? 4 - c % 4 : 1;
  return c;
}

// A long line is parsed once per change, however often or wherever it is
// painted, and its far columns show their runs where the columns say.
TEST_F(TextViewTest, ALongLineIsParsedOncePerChangeAndPaintedWhereItIsShown) {
  const std::string line = MillionByteLine();
  SetText(line + "\rint x");
  Open();
  ::SetFocus(NULL);  // no caret
  auto parses = [&] { return std::count(view->parsedToDraw.begin(), view->parsedToDraw.end(), 0); };
  Shoot();
  EXPECT_EQ(1, parses());
  EXPECT_GT(Count(Cell(0, 1, 3), RGB(0, 0, 255)), 3);  // the short line's keyword
  const COLORREF red = RGB(255, 0, 0);
  for (size_t x : {size_t(5), size_t(600001), size_t(999990)}) {
    SCOPED_TRACE(x);
    ASSERT_NE('\t', line[x]);
    view->ScrollToChar(ColumnOf(line, x));
    Shoot();
    EXPECT_EQ(ColumnOf(line, x), view->GetOffsetChar());
    EXPECT_GT(Count(Cell(0, 0), red), 3);
    // The tab before the next thousandth byte shows as blank cells.
    const size_t tab = line.find('\t', x);
    const int blank = ColumnOf(line, tab) - ColumnOf(line, x);
    if (tab + 1 < line.size() && blank + 8 < view->GetScreenChars()) {
      EXPECT_EQ(0, Count(Cell(blank, 0), red));
      EXPECT_GT(Count(Cell(ColumnOf(line, tab + 1) - ColumnOf(line, x), 0), red), 3);
    }
  }
  EXPECT_EQ(1, parses());
  // A change, painted twice: one parse more.
  int el, ec;
  ASSERT_TRUE(buf.InsertText(view, 0, 7, "q", el, ec, CE_ACTION_TYPING));
  Shoot();
  Shoot();
  EXPECT_EQ(2, parses());
}

// Far into a long line of Chinese text, at a character's start and between
// its two bytes, the screen shows the same pixels as the same text shown
// near the start of a short line scrolled alike.
TEST_F(TextViewTest, AFarPartOfALongChineseLineLooksAsTheSameTextNearTheStart) {
  std::string zh;
  while (zh.size() < 1000000) zh += "\xD6\xD0\xCE\xC4";  // 中文
  SetText(zh + "\r" + zh.substr(0, 400));
  Open();
  ::SetFocus(NULL);
  CRect rc;
  view->GetClientRect(&rc);
  for (int far : {600000, 600001, 600002}) {
    SCOPED_TRACE(far);
    view->ScrollToChar(far);
    Shoot();
    std::vector<COLORREF> farRow, nearRow;
    for (int y = 0; y < H(); ++y)
      for (int x = view->MarginWidth(); x < rc.right; ++x) farRow.push_back(Px(x, y));
    view->ScrollToChar(far % 4);
    Shoot();
    for (int y = H(); y < 2 * H(); ++y)
      for (int x = view->MarginWidth(); x < rc.right; ++x) nearRow.push_back(Px(x, y));
    EXPECT_GT(Ink(Cell(2, 1, 8), kWindow), 20);
    EXPECT_TRUE(farRow == nearRow);
  }
}

// A keyword the help gains after a long line was laid out colours it at the
// next paint, though the line itself did not change.
TEST_F(TextViewTest, ALongLineTakesTheColourOfAKeywordAddedLater) {
  SetText("ZkDraw(" + std::string(5000, 'q') + ")");
  Open();
  ::SetFocus(NULL);
  view->GetKeyArray()->RemoveAll();
  view->Invalidate();
  Shoot();
  const COLORREF blue = RGB(0, 0, 255);
  EXPECT_EQ(0, Count(Cell(0, 0, 6), blue));
  CScriptKeyWord key;
  key.m_strKeyWord = L"ZkDraw";
  view->GetKeyArray()->Add(key);
  view->Invalidate();
  Shoot();
  EXPECT_GT(Count(Cell(0, 0, 6), blue), 3);
  EXPECT_EQ(0, Count(Cell(6, 0, 4), blue));
}

// A selection that starts left of what a long line shows (the line scrolled
// far to the right) and ends on the next line: the shown selected cells are
// black up to the end, the unselected ones not.
TEST_F(TextViewTest, ASelectionAcrossTheLeftEdgeOfALongLineIsShown) {
  std::string line(300000, 'x');
  SetText(line + "\rabcdef");
  Open(480, 320);
  view->SetShowInactiveSelection(TRUE);
  ::SetFocus(NULL);
  view->ScrollToChar(250000);
  CPoint from(200000, 0), to(250005, 0);
  view->SetSelection(from, to);
  Shoot();
  const COLORREF black = RGB(0, 0, 0);
  auto share = [&](const CRect& r) { return (double)Count(r, black) / (r.Width() * r.Height()); };
  EXPECT_GT(share(Cell(0, 0, 5)), 0.6);
  EXPECT_LT(share(Cell(5, 0, 5)), 0.4);
  // Across the line end to the next line: every shown cell of the line,
  // and the one past its end.
  from = CPoint(249990, 0);
  to = CPoint(2, 1);
  view->SetSelection(from, to);
  Shoot();
  EXPECT_GT(share(Cell(0, 0, 20)), 0.6);
  view->ScrollToChar(299995);
  Shoot();
  ASSERT_EQ(299995, view->GetOffsetChar());
  EXPECT_GT(share(Cell(0, 0, 5)), 0.6);
  EXPECT_EQ(1.0, share(Cell(5, 0)));
  EXPECT_EQ(0.0, share(Cell(6, 0)));
}

TEST_F(TextViewTest, SelectedCellsAreBlackWithOneCellPastTheLineEnd) {
  SetText("abc\rdefgh");
  Open();
  view->SetShowInactiveSelection(TRUE);
  CPoint from(1, 0), to(1, 1);
  view->SetSelection(from, to);
  Shoot();
  const COLORREF black = RGB(0, 0, 0);
  auto share = [&](const CRect& r) { return (double)Count(r, black) / (r.Width() * r.Height()); };
  EXPECT_LT(share(Cell(0, 0)), 0.4);
  EXPECT_GT(share(Cell(1, 0, 2)), 0.6);
  EXPECT_EQ(1.0, share(Cell(3, 0)));  // past the end of the selected line
  EXPECT_EQ(0.0, share(Cell(4, 0)));
  EXPECT_GT(share(Cell(0, 1)), 0.6);
  EXPECT_LT(share(Cell(1, 1)), 0.4);
  EXPECT_EQ(0.0, share(Cell(5, 1)));
  // Light text on the black cells.
  int light = 0;
  CRect sel = Cell(1, 0, 2);
  for (int y = sel.top; y < sel.bottom; ++y)
    for (int x = sel.left; x < sel.right; ++x) light += GetGValue(Px(x, y)) > 0xC0 ? 1 : 0;
  EXPECT_GT(light, 3);
  // Unfocused without the inactive selection: nothing shows.
  ::SetFocus(NULL);
  view->SetShowInactiveSelection(FALSE);
  view->Invalidate();
  Shoot();
  EXPECT_LT(share(Cell(1, 0, 2)), 0.4);
  EXPECT_EQ(0.0, share(Cell(3, 0)));
}

// At twice the scale the margin looks as at the usual one twice as large: a
// three-digit line number lies where it lay, twice as far in, whole and
// clear of the margin's left edge.
TEST_F(TextViewTest, AtTwiceTheScaleAThreeDigitLineNumberLiesInTheMarginAsAtTheUsualOne) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "x\r\n";
  SetText(text);
  int left[2] = {-1, -1}, right[2] = {-1, -1};
  for (int k : {1, 2}) {
    SCOPED_TRACE(std::to_string(k) + " times the scale");
    ZkScreenDpiForTest scale(96 * k);
    Open(480 * k, 320 * k);
    view->ScrollToLine(99);  // line 100 on top
    Shoot();
    // the number's teal ink across the margin
    for (int y = 0; y < H(); ++y)
      for (int x = 0; x < view->MarginWidth(); ++x) {
        const COLORREF c = Px(x, y);
        if (GetGValue(c) < GetRValue(c) + 40 || GetBValue(c) < GetRValue(c) + 40) continue;
        if (left[k - 1] < 0 || x < left[k - 1]) left[k - 1] = x;
        right[k - 1] = std::max(right[k - 1], x);
      }
    EXPECT_GT(left[k - 1], 0) << "the number cut at the margin's left edge";
    watched->DestroyWindow();
  }
  EXPECT_NEAR(left[1], 2 * left[0], 3) << "where the number starts";
  EXPECT_NEAR(right[1], 2 * right[0], 3) << "where the number ends";
}

TEST_F(TextViewTest, WithoutTheMarginTextStartsOnePixelIn) {
  SetText("XX");
  Open();
  view->SetSelectionMargin(FALSE);
  Shoot();
  EXPECT_EQ(1, view->MarginWidth());
  EXPECT_EQ(kWindow, Px(0, H() / 2));
  EXPECT_EQ(0, Ink(CRect(0, 0, 1, H()), kWindow));
  EXPECT_GT(Ink(CRect(1, 0, 1 + W(), H()), kWindow), 0);
  EXPECT_EQ(0, Ink(CRect(1 + 2 * W(), 0, 1 + 4 * W(), H()), kWindow));
}

TEST_F(TextViewTest, AChineseCharacterTakesTwoCells) {
  SetText("\xD6\xD0X\r\xD6\xD0");
  Open();
  Shoot();
  EXPECT_GT(Ink(Cell(0, 0, 2), kWindow), 0);
  EXPECT_GT(Ink(Cell(2, 0), kWindow), 0);  // X in the third cell
  EXPECT_EQ(0, Ink(Cell(3, 0, 3), kWindow));
  // X's ink sits inside its own cell, as the lone "X" of a plain line would.
  EXPECT_EQ(2, view->GetLineActualLength(1));
}

TEST_F(TextViewTest, ViewTabsMarkTabsAndSpaces) {
  SetText("\t\tx y");
  Open();
  char* out = nullptr;
  view->ExpandChars(buf.GetLineChars(0), 0, 5, out);
  EXPECT_EQ(std::string("        x y"), out);
  delete[] out;
  view->SetViewTabs(TRUE);
  view->ExpandChars(buf.GetLineChars(0), 0, 5, out);
  EXPECT_EQ(std::string("\xBB   \xBB   x\x95y"), out);
  delete[] out;
  view->ExpandChars(buf.GetLineChars(0), 1, 2, out);  // from column 4
  EXPECT_EQ(std::string("\xBB   x"), out);
  delete[] out;
  view->ExpandChars(buf.GetLineChars(0), 1, 0, out);
  EXPECT_EQ(std::string(), out);
  delete[] out;
  Shoot();
  // The markers are drawn in their cells, the spaces of a tab stay empty.
  EXPECT_GT(Ink(Cell(0, 0), kWindow), 0);
  EXPECT_EQ(0, Ink(Cell(1, 0, 3), kWindow));
  EXPECT_GT(Ink(Cell(4, 0), kWindow), 0);
  EXPECT_GT(Ink(Cell(9, 0), kWindow), 0);
  EXPECT_EQ(8, view->CalculateActualOffset(0, 2));
  struct {
    int column, index;
  } approx[] = {{0, 0}, {1, 0}, {3, 1}, {4, 1}, {6, 1}, {8, 2}, {9, 3}, {40, 5}};
  for (auto& a : approx) EXPECT_EQ(a.index, view->ApproxActualOffset(0, a.column)) << a.column;
}

TEST_F(TextViewTest, ColoursMetricsAndTabSize) {
  SetText("a\tb\rxy");
  Open();
  struct {
    int index;
    COLORREF colour;
  } colours[] = {{0, ::GetSysColor(COLOR_WINDOW)}, {1, ::GetSysColor(COLOR_WINDOW)},
                 {2, ::GetSysColor(COLOR_WINDOWTEXT)}, {3, 0xE1E1E1}, {4, 0x000000}, {5, 0xFFFFFF},
                 {6, 0xFF0000}, {7, 0x808080}, {8, 0x000080}, {9, 0x000000}, {10, 0x0000FF},
                 {11, 0xC08000}, {12, 0x0000FF}, {-1, 0x0000FF}};
  for (auto& c : colours) EXPECT_EQ(c.colour, view->GetColor(c.index)) << c.index;
  CRect rc;
  view->GetClientRect(&rc);
  EXPECT_EQ(rc.Height() / H(), view->GetScreenLines());
  EXPECT_EQ((rc.Width() - 39) / W(), view->GetScreenChars());
  EXPECT_EQ(5, view->GetLineActualLength(0));
  EXPECT_EQ(5, view->GetMaxLineLength());
  view->SetTabSize(8);
  EXPECT_EQ(9, view->GetLineActualLength(0));
  EXPECT_EQ(9, view->GetMaxLineLength());
  EXPECT_EQ(0, view->GetLineActualLength(2));
  view->SetSelectionMargin(FALSE);
  EXPECT_EQ((rc.Width() - 1) / W(), view->GetScreenChars());
  LOGFONT lf;
  view->GetFont(lf);
  EXPECT_STREQ(L"FixedSys", lf.lfFaceName);
  EXPECT_EQ(1, lf.lfCharSet);
  int before = H();
  lf.lfHeight = -40;
  view->SetFont(lf);
  EXPECT_GT(view->GetLineHeight(), before);
  EXPECT_NE(nullptr, view->GetFont(TRUE, TRUE));
  EXPECT_NE(view->GetFont(FALSE, FALSE), view->GetFont(FALSE, TRUE));
}

TEST_F(TextViewTest, EditsMoveTheCursorSelectionAndTopLine) {
  SetText(Numbered(80));
  Open();
  view->SetCursorPos(CPoint(3, 40));
  CPoint from(2, 40), to(4, 41);
  view->SetSelection(from, to);
  view->ScrollToLine(30);
  int el, ec;
  ASSERT_TRUE(buf.InsertText(nullptr, 10, 0, "new\r\r", el, ec, CE_ACTION_PASTE));
  EXPECT_EQ(CPoint(3, 42), view->GetCursorPos());
  CPoint a, b;
  view->GetSelection(a, b);
  EXPECT_EQ(CPoint(2, 42), a);
  EXPECT_EQ(CPoint(4, 43), b);
  EXPECT_EQ(32, view->GetTopLine());
  ASSERT_TRUE(buf.DeleteText(nullptr, 41, 1, 42, 5, CE_ACTION_CUT));
  EXPECT_EQ(CPoint(1, 41), view->GetCursorPos());
  view->GetSelection(a, b);
  EXPECT_EQ(CPoint(1, 41), a);
  EXPECT_EQ(CPoint(4, 42), b);
  // A reset forgets positions.
  buf.FreeAll();
  buf.InitNew();
  EXPECT_EQ(CPoint(0, 0), view->GetCursorPos());
  EXPECT_EQ(0, view->GetTopLine());
  EXPECT_EQ(1, view->GetLineCount());
}

// --- scrolling ------------------------------------------------------------------------------------
DWORD BarState(CWnd* w, LONG id) {
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof(sbi);
  EXPECT_TRUE(::GetScrollBarInfo(w->m_hWnd, id, &sbi));
  return sbi.rgstate[0];
}

TEST_F(TextViewTest, BarsAreDisabledNotHiddenWhenTheTextFits) {
  SetText(Numbered(3));
  Open();
  EXPECT_EQ((DWORD)STATE_SYSTEM_UNAVAILABLE, BarState(view, OBJID_VSCROLL));
  EXPECT_EQ((DWORD)STATE_SYSTEM_UNAVAILABLE, BarState(view, OBJID_HSCROLL));
  int el, ec;
  ASSERT_TRUE(buf.InsertText(nullptr, 2, 6, ("\r" + Numbered(200, 300)).c_str(), el, ec, CE_ACTION_PASTE));
  EXPECT_EQ(0u, BarState(view, OBJID_VSCROLL));
  EXPECT_EQ(0u, BarState(view, OBJID_HSCROLL));
  SCROLLINFO si{};
  view->GetScrollInfo(SB_VERT, &si);
  EXPECT_EQ(202, si.nMax);
  EXPECT_EQ((UINT)view->GetScreenLines(), si.nPage);
  view->ScrollToLine(50);
  view->ScrollToChar(20);
  EXPECT_EQ(50, view->GetScrollPos(SB_VERT));
  // The long lines go again: both positions are back at the start.
  ASSERT_TRUE(buf.DeleteText(nullptr, 2, 6, el, ec, CE_ACTION_CUT));
  EXPECT_EQ(3, buf.GetLineCount());
  EXPECT_EQ(0, view->GetTopLine());
  EXPECT_EQ(0, view->GetOffsetChar());
  EXPECT_EQ((DWORD)STATE_SYSTEM_UNAVAILABLE, BarState(view, OBJID_VSCROLL));
  EXPECT_EQ((DWORD)STATE_SYSTEM_UNAVAILABLE, BarState(view, OBJID_HSCROLL));
}

TEST_F(TextViewTest, VerticalScrollCodes) {
  SetText(Numbered(100));
  Open();
  int page = view->GetScreenLines();
  ASSERT_GT(page, 3);
  struct {
    UINT code;
    int from, to;
  } cases[] = {
      {SB_LINEDOWN, 10, 11},
      {SB_LINEUP, 10, 9},
      {SB_LINEUP, 0, 0},
      {SB_PAGEDOWN, 10, 10 + page - 1},
      {SB_PAGEUP, 2 * page, page + 1},
      {SB_PAGEUP, 1, 0},
      {SB_TOP, 10, 0},
      {SB_BOTTOM, 10, 100 - page + 1},
      {SB_LINEDOWN, 99, 99},
      {SB_ENDSCROLL, 10, 10},
  };
  for (auto& c : cases) {
    view->ScrollToLine(c.from);
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, 0), 0);
    EXPECT_EQ(c.to, view->GetTopLine()) << "code " << c.code << " from " << c.from;
  }
  ASSERT_TRUE(ZkDragScrollThumb(view->m_hWnd, SB_VERT, 42));
  EXPECT_EQ(42, view->GetTopLine());
  EXPECT_EQ(42, view->GetScrollPos(SB_VERT));
}

TEST_F(TextViewTest, HorizontalScrollCodes) {
  SetText(Numbered(5, 400));
  Open();
  int page = view->GetScreenChars();
  int longest = view->GetMaxLineLength();
  ASSERT_EQ(406, longest);
  struct {
    UINT code;
    int from, to;
  } cases[] = {
      {SB_LINERIGHT, 10, 11},   {SB_LINELEFT, 0, 0},       {SB_PAGERIGHT, 10, 10 + page - 1},
      {SB_PAGELEFT, 10, 0},     {SB_LEFT, 30, 0},          {SB_RIGHT, 0, longest - page + 1},
      {SB_LINERIGHT, longest - 1, longest - 1},
  };
  for (auto& c : cases) {
    view->ScrollToChar(c.from);
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, 0), 0);
    EXPECT_EQ(c.to, view->GetOffsetChar()) << "code " << c.code << " from " << c.from;
  }
}

TEST_F(TextViewTest, ThePageScrollsSmoothlyTheThumbNever) {
  SetText(Numbered(300));
  Open();
  view->SetSmoothScroll(TRUE);
  int page = view->GetScreenLines();
  view->UpdateWindow();
  view->paints = 0;
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(page - 1, view->GetTopLine());
  EXPECT_EQ((page - 1) / ((page - 1) / 6 + 1) + ((page - 1) % ((page - 1) / 6 + 1) ? 1 : 0), view->paints);
  EXPECT_GT(view->paints, 1);
  view->paints = 0;
  ASSERT_TRUE(ZkDragScrollThumb(view->m_hWnd, SB_VERT, 200));
  EXPECT_EQ(200, view->GetTopLine());
  EXPECT_EQ(1, view->paints);
  view->paints = 0;
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
  EXPECT_EQ(199, view->GetTopLine());
  EXPECT_EQ(1, view->paints);
}

TEST_F(TextViewTest, TheWheelScrollsOneLinePerMessage) {
  SetText(Numbered(100));
  Open();
  struct {
    short delta;
    int to;
  } cases[] = {{-120, 1}, {-480, 2}, {-1, 3}, {120, 2}, {960, 1}, {0, 0}};
  for (auto& c : cases) {
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)c.delta), MAKELPARAM(10, 10));
    EXPECT_EQ(c.to, view->GetTopLine()) << c.delta;
  }
}

TEST_F(TextViewTest, EnsureVisibleBringsAPositionOnScreen) {
  SetText(Numbered(100, 300));
  Open();
  int lines = view->GetScreenLines(), chars = view->GetScreenChars();
  struct {
    CPoint pos;
    int top, column;
  } cases[] = {
      {{0, 5}, 0, 0},                                  // already shown
      {{0, lines}, 1, 0},                              // one row below the last
      {{0, 60}, 60 - lines + 1, 0},                    // far below
      {{0, 10}, 10, 0},                                // above the top
      {{chars + 5, 3}, 3, 5},                          // right of the screen
      {{2, 3}, 3, 2},                                  // left of the first column
      {{0, 99}, 99 - lines + 1, 0},
  };
  for (auto& c : cases) {
    view->EnsureVisible(c.pos);
    EXPECT_EQ(c.top, view->GetTopLine()) << c.pos.x << "," << c.pos.y;
    EXPECT_EQ(c.column, view->GetOffsetChar()) << c.pos.x << "," << c.pos.y;
  }
}

TEST_F(TextViewTest, ScrollUpAndDownByCommandAndAccelerator) {
  SetText(Numbered(50));
  Open();
  view->SendMessage(WM_COMMAND, ID_EDIT_SCROLL_DOWN, 0);
  view->SendMessage(WM_COMMAND, ID_EDIT_SCROLL_DOWN, 0);
  EXPECT_EQ(2, view->GetTopLine());
  view->SendMessage(WM_COMMAND, ID_EDIT_SCROLL_UP, 0);
  EXPECT_EQ(1, view->GetTopLine());
  view->ScrollUp();
  view->ScrollUp();
  EXPECT_EQ(0, view->GetTopLine());
  view->SetFocus();
  ZkPressKey(VK_DOWN, MK_CONTROL);
  ZkPressKey(VK_DOWN, MK_CONTROL);
  ZkPressKey(VK_UP, MK_CONTROL);
  EXPECT_EQ(1, view->GetTopLine());
}

// --- split panes ----------------------------------------------------------------------------------
class CSplitFrame : public CFrameWnd {
 public:
  CSplitterWnd split;
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* ctx) override {
    if (!split.CreateStatic(this, 2, 2, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL)) return FALSE;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        if (!split.CreateView(r, c, RUNTIME_CLASS(CTestTextView), CSize(200, 150), ctx)) return FALSE;
    return TRUE;
  }
};

TEST_F(TextViewTest, SplitPanesKeepRowsAndColumnsInStep) {
  SetText(Numbered(200, 300));
  CSplitFrame* f = new CSplitFrame;
  ZkWatchFrame(f, &watched);
  CCreateContext ctx;
  ctx.m_pNewViewClass = RUNTIME_CLASS(CTestTextView);
  ASSERT_TRUE(f->Create(NULL, L"Split", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), NULL, NULL, 0, &ctx));
  f->ShowWindow(SW_SHOW);
  f->RecalcLayout();
  f->InitialUpdateFrame(NULL, TRUE);
  CCrystalTextView* p[2][2];
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      p[r][c] = dynamic_cast<CCrystalTextView*>(f->split.GetPane(r, c));
      ASSERT_NE(nullptr, p[r][c]);
      EXPECT_EQ(&buf, p[r][c]->GetTextBuffer());
      EXPECT_EQ(0, p[r][c]->GetStyle() & (WS_HSCROLL | WS_VSCROLL));  // the splitter's bars serve
    }
  EXPECT_EQ(p[0][1], p[0][0]->GetSiblingView(0, 1));
  EXPECT_EQ(nullptr, p[0][0]->GetSiblingView(3, 3));
  for (int i = 0; i < 3; ++i) p[0][0]->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(3, p[0][0]->GetTopLine());
  EXPECT_EQ(3, p[0][1]->GetTopLine());
  EXPECT_EQ(0, p[1][0]->GetTopLine());
  EXPECT_EQ(0, p[1][1]->GetTopLine());
  p[1][1]->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
  EXPECT_EQ(1, p[1][1]->GetOffsetChar());
  EXPECT_EQ(1, p[0][1]->GetOffsetChar());
  EXPECT_EQ(0, p[0][0]->GetOffsetChar());
  EXPECT_EQ(0, p[1][0]->GetOffsetChar());
  p[1][0]->EnsureVisible(CPoint(0, 120));
  EXPECT_EQ(p[1][0]->GetTopLine(), p[1][1]->GetTopLine());
  EXPECT_EQ(3, p[0][0]->GetTopLine());
  // A view made later in a pane takes its siblings' positions.
  f->split.DeleteView(1, 1);
  ASSERT_TRUE(f->split.CreateView(1, 1, RUNTIME_CLASS(CTestTextView), CSize(200, 150), &ctx));
  CCrystalTextView* fresh = dynamic_cast<CCrystalTextView*>(f->split.GetPane(1, 1));
  ASSERT_NE(nullptr, fresh);
  fresh->OnInitialUpdate();
  EXPECT_EQ(p[1][0]->GetTopLine(), fresh->GetTopLine());
  EXPECT_EQ(p[0][1]->GetOffsetChar(), fresh->GetOffsetChar());
}

}  // namespace text_view_test
