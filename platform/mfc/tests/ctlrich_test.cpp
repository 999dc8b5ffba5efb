// The rich edit model: formats per range, selection, typing, find and RTF.
#include <afxcmn.h>
#include <gtest/gtest.h>

#include <string>

#include "rich_streams.h"

namespace {

using rich_streams::Collect;
using rich_streams::Feed;
using rich_streams::Source;

// Drives a rich edit control through its selection, formats, search, streaming and undo, and
// checks the model it keeps. Each test starts with a new popup host and an empty control as its
// child; destroying the host at the end takes the control with it. Out and In move the whole
// content through stream callbacks to and from a string, so tests can compare bytes as well as
// text. Format calls act on the current selection, so a SetSel comes before them. The notification
// test builds a second host of its own, because it must see the control's commands.
class RichTest : public ::testing::Test {
 protected:
  CWnd host;
  CRichEditCtrl re;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(re.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(0, 0, 300, 200), &host, 1));
  }
  void TearDown() override { host.DestroyWindow(); }
  std::string Out(int fmt) {
    std::string s;
    // The address of s is the callback's cookie, so s has to stay alive until StreamOut returns.
    EDITSTREAM es{(DWORD_PTR)&s, 0, Collect};
    re.StreamOut(fmt, es);
    return s;
  }
  void In(int fmt, const std::string& data) {
    Source r{data, 0};
    // The error field of es is not handed back, so a caller learns of refused input only from the
    // control's text afterwards.
    EDITSTREAM es{(DWORD_PTR)&r, 0, Feed};
    re.StreamIn(fmt, es);
  }
};

TEST_F(RichTest, FormatsApplyToRangesAndSelectionReportsCommonOnes) {
  re.SetWindowText(L"Hello world");
  re.SetSel(0, 5);
  CHARFORMAT2 cf{};
  cf.dwMask = CFM_BOLD | CFM_COLOR;
  cf.dwEffects = CFE_BOLD;
  cf.crTextColor = RGB(255, 0, 0);
  re.SetSelectionCharFormat(cf);
  // The end of a selection is exclusive: 0 to 5 formats characters 0 to 4, so the space at 5 keeps
  // the old format.
  CHARFORMAT2 at{};
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 4, &at));
  EXPECT_TRUE(at.dwEffects & CFE_BOLD);
  EXPECT_EQ(at.crTextColor, RGB(255, 0, 0));
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 5, &at));
  EXPECT_FALSE(at.dwEffects & CFE_BOLD);
  // over a mixed range the bold bit is not common
  re.SetSel(3, 8);
  // Characters 3 and 4 are bold and 5 to 7 are not, so the mask drops the bold bit; the size is
  // the same throughout and stays in it.
  CHARFORMAT2 got{};
  re.GetSelectionCharFormat(got);
  EXPECT_FALSE(got.dwMask & CFM_BOLD);
  EXPECT_TRUE(got.dwMask & CFM_SIZE);
  // typing after an empty-selection format change uses that format
  re.SetSel(11, 11);
  CHARFORMAT2 it{};
  it.dwMask = CFM_ITALIC;
  it.dwEffects = CFE_ITALIC;
  re.SetSelectionCharFormat(it);
  // ZkTypeText names no window, so the control needs the focus first.
  re.SetFocus();
  ZkTypeText(L"!");
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 11, &at));
  EXPECT_TRUE(at.dwEffects & CFE_ITALIC);
  CString t;
  re.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"Hello world!");
}

TEST_F(RichTest, ParagraphsAndReplaceSel) {
  re.SetWindowText(L"one\r\ntwo");
  EXPECT_EQ(re.GetLineCount(), 2);
  EXPECT_EQ(re.LineIndex(1), 4);  // the paragraph mark counts one
  // The length counts the mark as two characters, 3 + 2 + 3 = 8, while positions count it as one,
  // so the last position is 7.
  EXPECT_EQ(re.GetTextLength(), 8);
  re.SetSel(4, 4);
  PARAFORMAT pf{};
  pf.dwMask = PFM_ALIGNMENT;
  pf.wAlignment = PFA_CENTER;
  re.SetParaFormat(pf);
  re.SetSel(4, 7);
  re.ReplaceSel(L"TWO");
  EXPECT_EQ(re.GetSelText(), L"");
  re.SetSel(0, 0);
  PARAFORMAT got{};
  re.GetParaFormat(got);
  EXPECT_EQ(got.wAlignment, PFA_LEFT);
  // Replacing 4 to 7 swapped only the letters, so the paragraph keeps its centring.
  re.SetSel(5, 5);
  re.GetParaFormat(got);
  EXPECT_EQ(got.wAlignment, PFA_CENTER);
  FINDTEXTEX ft{{0, -1}, L"two", {0, 0}};
  EXPECT_EQ(re.FindText(FR_DOWN, &ft), 4);
  EXPECT_EQ(ft.chrgText.cpMax, 7);
  EXPECT_EQ(re.FindText(FR_DOWN | FR_MATCHCASE, &ft), -1);  // the text now says TWO
  // Without FR_DOWN the range runs backwards, from 8 to 0. TWO has no n, so the match is the one
  // in "one", at 1.
  FINDTEXTEX up{{8, 0}, L"n", {0, 0}};                        // searching up from the end
  EXPECT_EQ(re.FindText(FR_MATCHCASE, &up), 1);
}

TEST_F(RichTest, RtfRoundTripKeepsTextAndFormats) {
  re.SetWindowText(L"粗体 and plain\r\nsecond {x}");
  re.SetSel(0, 2);
  CHARFORMAT2 cf{};
  cf.dwMask = CFM_BOLD | CFM_SIZE | CFM_COLOR | CFM_FACE;
  cf.dwEffects = CFE_BOLD;
  // Heights are in twips, twenty to a point, so 240 is 12 points.
  cf.yHeight = 240;
  cf.crTextColor = RGB(0, 0, 255);
  wcscpy(cf.szFaceName, L"Arial");
  re.SetSelectionCharFormat(cf);
  // The first line has 12 characters and its mark is at 12, so 15 lies in the second paragraph.
  re.SetSel(15, 15);
  PARAFORMAT pf{};
  pf.dwMask = PFM_ALIGNMENT;
  pf.wAlignment = PFA_RIGHT;
  re.SetParaFormat(pf);
  std::string rtf = Out(SF_RTF);
  EXPECT_EQ(rtf.compare(0, 6, "{\\rtf1"), 0);
  EXPECT_NE(rtf.find("\\qr"), std::string::npos);
  // Braces delimit groups in RTF, so literal ones must be written escaped.
  EXPECT_NE(rtf.find("\\{x\\}"), std::string::npos);
  re.SetWindowText(L"");
  In(SF_RTF, rtf);
  CString t;
  re.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"粗体 and plain\r\nsecond {x}");
  CHARFORMAT2 at{};
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 1, &at));
  EXPECT_TRUE(at.dwEffects & CFE_BOLD);
  EXPECT_EQ(at.yHeight, 240);
  EXPECT_EQ(at.crTextColor, RGB(0, 0, 255));
  EXPECT_STREQ(at.szFaceName, L"Arial");
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 4, &at));
  EXPECT_FALSE(at.dwEffects & CFE_BOLD);
  re.SetSel(16, 16);
  PARAFORMAT got{};
  re.GetParaFormat(got);
  EXPECT_EQ(got.wAlignment, PFA_RIGHT);
  EXPECT_EQ(Out(SF_RTF), rtf);  // stable
}

TEST_F(RichTest, RtfReaderTakesAnsiBytesAndSkipsWhatItDoesNotShow) {
  // GBK bytes for 中文, a skipped destination, a colour table and \u escapes
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Msftedit;}"
      "\\pard\\f0\\fs20 \\'d6\\'d0\\'ce\\'c4 \\cf1\\b red\\b0\\cf0  \\u8364?\\par last}";
  In(SF_RTF, rtf);
  CString t;
  re.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"中文 red €\r\nlast");
  CHARFORMAT2 at{};
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 3, &at));
  EXPECT_TRUE(at.dwEffects & CFE_BOLD);
  EXPECT_EQ(at.crTextColor, RGB(255, 0, 0));
  // \fs counts half points: 20 is 10 points, or 200 twips.
  EXPECT_EQ(at.yHeight, 200);
  EXPECT_STREQ(at.szFaceName, L"宋体");
  // input that is not RTF changes nothing; hostile nesting fails cleanly
  In(SF_RTF, "plain text");
  re.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"中文 red €\r\nlast");
  In(SF_RTF, "{\\rtf1 " + std::string(5000, '{'));
  re.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"中文 red €\r\nlast");
  // plain text streams in the ANSI code page
  In(SF_TEXT, "\xd6\xd0\r\nb");
  re.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"中\r\nb");
  EXPECT_EQ(Out(SF_TEXT), "\xd6\xd0\r\nb");
}

TEST_F(RichTest, ChangeNotificationsFollowTheEventMask) {
  class CHostLog : public CWnd {
   public:
    int changes = 0;
    BOOL OnCommand(WPARAM w, LPARAM) override {
      // The high word of wParam carries the notification code.
      if (HIWORD(w) == EN_CHANGE) ++changes;
      return TRUE;
    }
  } h2;
  ASSERT_TRUE(h2.CreateEx(0, nullptr, L"h2", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  CRichEditCtrl r2;
  ASSERT_TRUE(r2.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 50, 50), &h2, 2));
  r2.ReplaceSel(L"a");
  EXPECT_EQ(h2.changes, 0);
  r2.SetEventMask(ENM_CHANGE);
  // TRUE makes this replacement undoable; the first one was not, so Undo stops at "a".
  r2.ReplaceSel(L"b", TRUE);
  EXPECT_EQ(h2.changes, 1);
  EXPECT_TRUE(r2.CanUndo());
  r2.Undo();
  CString t;
  r2.GetWindowText(t);
  EXPECT_EQ(std::wstring((LPCTSTR)t), L"a");
  EXPECT_TRUE(r2.CanRedo());
  h2.DestroyWindow();
}

}  // namespace
