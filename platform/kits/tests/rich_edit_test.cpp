// The rich edit kit: RTF files in and out with their formats, whole texts as
// RTF or plain, typing, and a long text printed page by page to PDF.
#include <gtest/gtest.h>

#include <run_command.h>

#include <string>

#include "CRichEditBaseCtrl.h"
#include "CRulerRichEdit.h"
#include "kits_temp.h"

namespace {

using kits_test::TempDir;

// Each test gets its own host window, edit control, temporary folder and script of message box
// answers. The control is a child of the host, so destroying the host takes it down too, along
// with any further controls a test made there.
class RichKit : public ::testing::Test {
 protected:
  CWnd host;
  CRichEditBaseCtrl re;
  TempDir dir;
  CZkUiScript ui;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(re.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | ES_NOHIDESEL, CRect(0, 0, 300, 200),
                          &host, 30339));
  }
  void TearDown() override { host.DestroyWindow(); }
  // A paragraph mark reads as \r\n here but counts as one position in selections and formats, so
  // indexes into this string run ahead of the control's after the first mark.
  std::wstring Text() {
    CString t;
    re.GetWindowText(t);
    return (LPCTSTR)t;
  }
};

TEST_F(RichKit, FileLoadedFormattedWrittenAndReadAgain) {
  // a hand-made file: GBK text in a Chinese font, one paragraph mark
  const std::string fixture =
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
      "\\pard\\f0\\fs24 \\'d6\\'d0\\'ce\\'c4 report\\par second line}";
  // The escaped bytes are in code page 936, two to a character, so the first line has the word
  // "report" at positions 3 to 8. \fs24 counts half points: 12 points, or the 240 twips checked
  // below.
  kits_test::WriteFile(dir / "in.rtf", fixture);
  ASSERT_TRUE(re.LoadRTF(dir.W("in.rtf").c_str()));
  EXPECT_EQ(Text(), L"中文 report\r\nsecond line");

  re.SetSel(3, 9);  // "report"
  CHARFORMAT cf{};
  cf.cbSize = sizeof cf;
  // The mask limits the change to bold and colour, so size and face must come through as the file
  // gave them.
  cf.dwMask = CFM_BOLD | CFM_COLOR;
  cf.dwEffects = CFE_BOLD;
  cf.crTextColor = RGB(255, 0, 0);
  ASSERT_TRUE(re.SetSelectionCharFormat(cf));
  ASSERT_TRUE(re.WriteRTF(dir.W("out.rtf").c_str()));
  std::string written = kits_test::ReadFile(dir / "out.rtf");
  EXPECT_EQ(written.compare(0, 6, "{\\rtf1"), 0);

  CRichEditBaseCtrl again;
  ASSERT_TRUE(again.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 100, 100), &host, 2));
  ASSERT_TRUE(again.LoadRTF(dir.W("out.rtf").c_str()));
  CString t;
  again.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"中文 report\r\nsecond line");
  // Positions just outside and just inside both ends of the selection, whose end, 9, is not part
  // of it.
  struct {
    long at;
    bool bold;
    COLORREF colour;
  } cases[] = {{2, false, RGB(0, 0, 0)}, {3, true, RGB(255, 0, 0)}, {8, true, RGB(255, 0, 0)}, {9, false, RGB(0, 0, 0)}};
  for (auto& c : cases) {
    CHARFORMAT2 at{};
    ASSERT_TRUE(ZkRichEditCharFormatAt(again.m_hWnd, c.at, &at));
    EXPECT_EQ((at.dwEffects & CFE_BOLD) != 0, c.bold) << c.at;
    if (c.bold) {
      EXPECT_EQ(at.crTextColor, c.colour) << c.at;
    }
    EXPECT_EQ(at.yHeight, 240) << c.at;
    EXPECT_STREQ(at.szFaceName, L"宋体") << c.at;
  }
  // Equal RTF from both controls covers the formats that the samples above do not look at.
  EXPECT_EQ(again.GetRTF(), re.GetRTF());
}

// Each failure must raise one message box. An answer is queued before the call, and nothing
// pending after it shows that the box came up and took it.
TEST_F(RichKit, UnreadableFilesAreReportedAndChangeNothing) {
  re.SetRTF(L"kept");
  kits_test::WriteFile(dir / "plain.rtf", "not rich text at all");
  kits_test::WriteFile(dir / "broken.rtf", "{\\rtf1 " + std::string(3000, '{'));
  for (const char* name : {"missing.rtf", "plain.rtf", "broken.rtf"}) {
    ui.MessageAnswer(IDOK);
    EXPECT_FALSE(re.LoadRTF(dir.W(name).c_str())) << name;
    EXPECT_EQ(Text(), L"kept") << name;
    EXPECT_EQ(ui.Pending(), 0) << name << ": reported";
  }
  // a save into a missing folder fails without leaving anything behind
  ui.MessageAnswer(IDOK);
  EXPECT_FALSE(re.WriteRTF(dir.W("no/such/folder/x.rtf").c_str()));
  EXPECT_EQ(ui.Pending(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "no"));
  // a save that fails at the last step keeps the old file
  kits_test::WriteFile(dir / "old.rtf", "old");
  ZkFailNextSaves(1);
  ui.MessageAnswer(IDOK);
  EXPECT_FALSE(re.WriteRTF(dir.W("old.rtf").c_str()));
  EXPECT_EQ(kits_test::ReadFile(dir / "old.rtf"), "old");
  // The three are plain.rtf, broken.rtf and old.rtf. A partly written or temporary file left by
  // the failed saves would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 3);
}

// SetRTF takes RTF and plain text alike, and what does not parse as RTF is shown literally, braces
// and backslashes included. GetRTF(TRUE) gives the plain text, GetRTF() the markup.
TEST_F(RichKit, WholeTextsAsRtfOrPlain) {
  struct {
    std::wstring in;
    std::wstring shown;
    bool bold0;
  } cases[] = {
      {L"plain {text} with \\b markup", L"plain {text} with \\b markup", false},
      {L"{\\rtf1\\ansi {\\b bold}\\par next}", L"bold\r\nnext", true},
      // nesting too deep to parse: shown as typed
      {L"{\\rtf1 " + std::wstring(3000, L'{'), L"{\\rtf1 " + std::wstring(3000, L'{'), false},
      {L"", L"", false},
      {L"两行\r\n文字", L"两行\r\n文字", false},
  };
  for (auto& c : cases) {
    re.SetRTF(c.in.c_str());
    EXPECT_EQ(Text(), c.shown) << c.in.substr(0, 20);
    EXPECT_EQ(std::wstring((LPCTSTR)re.GetRTF(TRUE)), c.shown) << c.in.substr(0, 20);
    CString rtf = re.GetRTF();
    EXPECT_EQ(rtf.Left(6), L"{\\rtf1") << c.in.substr(0, 20);
    // An empty text has no first character whose format could be asked for.
    if (!c.shown.empty()) {
      CHARFORMAT2 at{};
      ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 0, &at));
      EXPECT_EQ((at.dwEffects & CFE_BOLD) != 0, c.bold0) << c.in.substr(0, 20);
    }
    // the RTF handed out comes back as the same text and formats
    CRichEditBaseCtrl copy;
    ASSERT_TRUE(copy.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 50, 50), &host, 3));
    copy.SetRTF(rtf);
    EXPECT_EQ(std::wstring((LPCTSTR)copy.GetRTF(TRUE)), c.shown) << c.in.substr(0, 20);
    // Written out a second time the RTF must be identical, so loading and saving again does not
    // alter a text.
    EXPECT_EQ(copy.GetRTF(), rtf) << c.in.substr(0, 20);
    copy.DestroyWindow();
  }
}

TEST_F(RichKit, DefaultFormatFontAndTypingAsTheGridCellUsesThem) {
  CHARFORMAT cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_FACE | CFM_SIZE;
  cf.yHeight = 300;  // twips
  wcscpy(cf.szFaceName, L"Arial");
  ASSERT_TRUE(re.SetDefaultCharFormat(cf));
  re.SetBackgroundColor(FALSE, RGB(200, 200, 255));
  // Setting an empty text must not drop the default format: what is typed next is checked for 300
  // twips, or 15 points, and the face.
  re.SetRTF(L"");
  // Typed keys go to the window with the focus, so this has to come before them.
  re.SetFocus();
  ZkTypeText(L"ab");
  ZkPressKey(VK_BACK);
  ZkTypeText(L"c");
  EXPECT_EQ(Text(), L"ac");
  CHARFORMAT2 at{};
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 1, &at));
  EXPECT_EQ(at.yHeight, 300);
  EXPECT_STREQ(at.szFaceName, L"Arial");
  // select all and delete the selection
  re.SetSel(0, -1);
  re.Clear();
  EXPECT_EQ(Text(), L"");

  CRulerRichEdit ruler;
  ASSERT_TRUE(ruler.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_NOHIDESEL | ES_WANTRETURN, CRect(0, 0, 200, 100),
                           &host, 50869));
  EXPECT_TRUE(ruler.GetEventMask() & ENM_LINK);
  ruler.SetRTF(L"one\r\ntwo");
  // The paragraph mark counts one, so "two" covers positions 4 to 6 and the caret at 5 is inside
  // the second paragraph.
  ruler.SetSel(5, 5);
  PARAFORMAT pf{};
  pf.dwMask = PFM_STARTINDENT | PFM_TABSTOPS;
  pf.dxStartIndent = 720;
  pf.cTabCount = 40;  // more than a paragraph holds
  // Fills only as many stops as the array holds, although the count above claims 40. The control
  // has to cut the count down to MAX_TAB_STOPS.
  for (int i = 0; i < MAX_TAB_STOPS; ++i) pf.rgxTabs[i] = 360 * (i + 1);
  ASSERT_TRUE(ruler.SetRulerFormat(pf));
  PARAFORMAT got = ruler.GetRulerFormat();
  EXPECT_EQ(got.dxStartIndent, 720);
  EXPECT_EQ(got.cTabCount, MAX_TAB_STOPS);
  // The first paragraph must still have no indent, as the format belongs to the paragraph of the
  // caret alone.
  ruler.SetSel(0, 0);
  EXPECT_EQ(ruler.GetRulerFormat().dxStartIndent, 0);
}

TEST_F(RichKit, LongTextPrintsOverTwoPages) {
  std::wstring text;
  // A mark is a single \r here, so an index into this string is also a position in the control.
  // With \r\n the page ends found below would drift by one for each line.
  for (int i = 0; i < 80; ++i) text += L"Line" + std::to_wstring(i) + L" text\r";
  text += L"End";
  re.SetRTF(text.c_str());
  std::string pdf = dir / "print.pdf";
  CDC dc;
  ASSERT_TRUE(dc.CreateDC(L"WINSPOOL", L"Zarnek PDF", nullptr, nullptr));
  CString out(pdf.c_str());
  DOCINFO di{sizeof(DOCINFO), L"report", out, nullptr, 0};
  ASSERT_GT(dc.StartDoc(&di), 0);
  // FormatRange works in twips, 1440 to the inch, so device pixels are converted by the printer's
  // resolution: 4960 pixels at 600 to the inch make 11904. The 1440 taken off each side below is a
  // margin of one inch.
  int cx = dc.GetDeviceCaps(PHYSICALWIDTH) * 1440 / dc.GetDeviceCaps(LOGPIXELSX);
  int cy = dc.GetDeviceCaps(PHYSICALHEIGHT) * 1440 / dc.GetDeviceCaps(LOGPIXELSY);
  FORMATRANGE fr{};
  fr.hdc = fr.hdcTarget = dc.m_hDC;
  fr.rcPage = RECT{0, 0, cx, cy};
  fr.rc = RECT{1440, 1440, cx - 1440, cy - 1440};
  fr.chrg = CHARRANGE{0, -1};
  LONG len = (LONG)text.size(), firstEnd = -1;  // paragraph marks count one
  int pages = 0;
  // The limit of five pages ends the loop should the text never run out.
  while (fr.chrg.cpMin < len && pages < 5) {
    ASSERT_GT(dc.StartPage(), 0);
    // Returns the position of the first character that did not fit, which is where the next page
    // starts. It has to move forward each time, or the same page would be printed again.
    LONG next = re.FormatRange(&fr, TRUE);
    if (firstEnd < 0) firstEnd = next;
    ASSERT_GT(dc.EndPage(), 0);
    ++pages;
    ASSERT_GT(next, fr.chrg.cpMin);
    fr.chrg.cpMin = next;
  }
  // A null range makes the control drop the layout it cached for this printer.
  re.FormatRange(nullptr, FALSE);
  ASSERT_GT(dc.EndDoc(), 0);
  ASSERT_EQ(pages, 2);
  ASSERT_GT(firstEnd, 0);
  ASSERT_LT(firstEnd, len);

  std::string info = ZkRunCommand("pdfinfo '" + pdf + "' 2>&1");
  size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  // Skips the six characters of "Pages:"; atoi passes over the blanks before the number.
  EXPECT_EQ(atoi(info.c_str() + at + 6), 2) << info;
  std::string page1 = ZkRunCommand("pdftotext -f 1 -l 1 '" + pdf + "' - 2>&1");
  std::string page2 = ZkRunCommand("pdftotext -f 2 -l 2 '" + pdf + "' - 2>&1");
  // the line holding the first character of page two starts page two
  const std::wstring& plain = text;
  std::wstring rest = plain.substr((size_t)firstEnd);
  std::string lastOfFirst = ZkToUtf8(plain.substr(plain.rfind(L"Line", (size_t)firstEnd - 1), 6));
  std::string firstOfSecond = ZkToUtf8(rest.substr(0, rest.find(L' ')));
  EXPECT_NE(page1.find(lastOfFirst), std::string::npos) << page1;
  // The space after the word keeps a shorter number from matching the start of a longer one, as
  // "Line5" would in "Line53".
  EXPECT_EQ(page1.find(firstOfSecond + " "), std::string::npos) << page1;
  // The word has to be the first thing on page two that is not blank, not merely be somewhere on
  // it.
  EXPECT_EQ(page2.find(firstOfSecond), page2.find_first_not_of(" \n\f")) << page2;
  EXPECT_NE(page2.find("End"), std::string::npos) << page2;
}

}  // namespace
