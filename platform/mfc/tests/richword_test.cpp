// Rich edit pieces a word processor needs: tab stops, lists and background
// colour in RTF, several undo steps, the formatting rectangle and line
// width, and the font and colour dialogs answered as a user would.
#include <afxcmn.h>
#include <richmodel.h>
#include <afxdlgs.h>
#include <gtest/gtest.h>
#include <zkwin.h>

#include <string>
#include <vector>

#include "rich_streams.h"

namespace richword_test {

using rich_streams::Collect;
using rich_streams::Feed;
using rich_streams::Source;

// Gives each test a new host window with an empty control in it. The helpers work on the control's
// whole text, except ParaAt, which moves the selection, and Type, which writes at it.
class RichWord : public ::testing::Test {
 protected:
  CWnd host;
  CRichEditCtrl re;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr));
    ASSERT_TRUE(re.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(0, 0, 500, 300), &host, 1));
  }
  // Destroying the host destroys the control too, as its child.
  void TearDown() override { host.DestroyWindow(); }
  std::string Rtf() {
    std::string s;
    EDITSTREAM es{(DWORD_PTR)&s, 0, Collect};
    re.StreamOut(SF_RTF, es);
    return s;
  }
  // Without SFF_SELECTION the stream replaces the whole content. StreamIn reads through the
  // pointer to s before it returns, so a local is enough.
  void Load(const std::string& rtf) {
    Source s{rtf, 0};
    EDITSTREAM es{(DWORD_PTR)&s, 0, Feed};
    re.StreamIn(SF_RTF, es);
  }
  CString Text() {
    CString t;
    re.GetWindowText(t);
    return t;
  }
  // Reads the format of the paragraph at pos by putting the caret there, so a selection made
  // earlier is lost. cbSize tells the control that the longer PARAFORMAT2 is meant.
  PARAFORMAT2 ParaAt(long pos) {
    re.SetSel(pos, pos);
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    re.GetParaFormat(pf);
    return pf;
  }
  // Sends each character as WM_CHAR, the way the keyboard delivers it, so the text goes through
  // the control's typing path and not through ReplaceSel.
  void Type(const wchar_t* s) {
    for (; *s; ++s) re.SendMessage(WM_CHAR, *s, 0);
  }
};

// Lengths are in twips. start is the indent of the first line and offset is what later lines add
// to it: 720 with -360 puts the first line at 720 and the others at 360.
struct ParaCase {
  const char* name;
  LONG start, offset;
  std::vector<LONG> tabs;
  WORD numbering, numberingStart, numberingStyle;
};

TEST_F(RichWord, TabStopsListsAndIndentsSurviveRtf) {
  const ParaCase cases[] = {
      {"tab stops", 0, 0, {568, 1136, 2840}, 0, 0, 0},
      {"bullet", 0, 300, {}, PFN_BULLET, 0, 0},
      {"numbered with a period", 0, 300, {}, PFN_ARABIC, 1, PFNS_PERIOD},
      {"numbered in parentheses from 4", 0, 300, {720}, PFN_ARABIC, 4, PFNS_PARENS},
      {"upper-case letters with a parenthesis", 0, 300, {}, PFN_UCLETTER, 1, PFNS_PAREN},
      {"hanging indent", 720, -360, {}, 0, 0, 0},
  };
  for (const ParaCase& c : cases) {
    SCOPED_TRACE(c.name);
    re.SetWindowText(L"first\r\nsecond\r\nthird");
    re.SetSel(7, 8);  // the second paragraph
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    // Fields outside the mask are ignored. The numbering fields are in it for every case, so a 0
    // there is applied as "no list".
    pf.dwMask = PFM_STARTINDENT | PFM_OFFSET | PFM_TABSTOPS | PFM_NUMBERING | PFM_NUMBERINGSTART | PFM_NUMBERINGSTYLE;
    pf.dxStartIndent = c.start;
    pf.dxOffset = c.offset;
    pf.cTabCount = (SHORT)c.tabs.size();
    for (size_t i = 0; i < c.tabs.size(); ++i) pf.rgxTabs[i] = c.tabs[i];
    pf.wNumbering = c.numbering;
    pf.wNumberingStart = c.numberingStart;
    pf.wNumberingStyle = c.numberingStyle;
    ASSERT_TRUE(re.SetParaFormat(pf));
    std::string rtf = Rtf();
    // Emptied first, so that what is compared below can come from the RTF alone.
    re.SetWindowText(L"");
    Load(rtf);
    // A number or bullet that the reader took into the text would show up here.
    EXPECT_EQ(std::wstring((LPCTSTR)Text()), L"first\r\nsecond\r\nthird") << rtf;
    PARAFORMAT2 got = ParaAt(8);
    EXPECT_EQ(got.dxStartIndent, c.start) << rtf;
    EXPECT_EQ(got.dxOffset, c.offset);
    ASSERT_EQ(got.cTabCount, (SHORT)c.tabs.size());
    for (size_t i = 0; i < c.tabs.size(); ++i) EXPECT_EQ(got.rgxTabs[i], c.tabs[i]);
    EXPECT_EQ(got.wNumbering, c.numbering);
    // A bullet has no start number or style to compare; the values above PFN_BULLET are the
    // numbers and letters.
    if (c.numbering > PFN_BULLET) {
      EXPECT_EQ(got.wNumberingStart, c.numberingStart);
      // The mask keeps the bits of the PFNS_ punctuation styles and drops higher flags such as
      // PFNS_NEWNUMBER.
      EXPECT_EQ(got.wNumberingStyle & 0x0F00, c.numberingStyle);
    }
    // the paragraphs around keep the plain format
    for (long pos : {2L, 15L}) {
      // Positions 2 and 15 lie in the first and third paragraphs whether a paragraph break counts
      // as one character or two.
      PARAFORMAT2 other = ParaAt(pos);
      EXPECT_EQ(other.cTabCount, 0);
      EXPECT_EQ(other.wNumbering, 0);
      EXPECT_EQ(other.dxStartIndent, 0);
    }
    EXPECT_EQ(Rtf(), rtf);  // written again the same
  }
}

TEST_F(RichWord, BackgroundColourIsWrittenAndRead) {
  re.SetWindowText(L"marked plain");
  re.SetSel(0, 6);
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  // CFM_BACKCOLOR and CFE_AUTOBACKCOLOR are the same bit, so leaving dwEffects at 0 under this
  // mask turns the automatic background off and lets crBackColor count.
  cf.dwMask = CFM_BACKCOLOR;
  cf.crBackColor = RGB(255, 255, 0);
  re.SetSelectionCharFormat(cf);
  std::string rtf = Rtf();
  EXPECT_NE(rtf.find("\\highlight"), std::string::npos) << rtf;
  re.SetWindowText(L"");
  Load(rtf);
  CHARFORMAT2 at{};
  // Character 2 is inside "marked" and character 8 inside "plain", so both sides of the colour
  // change are checked.
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 2, &at));
  EXPECT_FALSE(at.dwEffects & CFE_AUTOBACKCOLOR);
  EXPECT_EQ(at.crBackColor, RGB(255, 255, 0));
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 8, &at));
  EXPECT_TRUE(at.dwEffects & CFE_AUTOBACKCOLOR);
}

// What a word processor writes: RTF's own indents (left indent of the body
// lines, first line relative to it), a numbering group with its fallback
// text, tab stops and a highlight.
TEST_F(RichWord, HandMadeRtfOfAWordProcessor) {
  Load("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
       "{\\colortbl ;\\red255\\green255\\blue0;}\n"
       "\\pard\\li720\\fi-360\\tx1440\\tqr\\tx2880{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart3\\pndec{\\pntxta .}}"
       "{\\pntext 3.\\tab}\\f0\\fs20\\highlight1 Item\\highlight0  rest\\par"
       "\\pard{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}{\\pntext\\f1\\'b7\\tab}Dot\\par"
       "\\pard Plain}");
  // The \pntext groups are fallback for readers without lists and must not reach the text. Of the
  // two spaces after \highlight0, the first ends the keyword and the second is text.
  EXPECT_EQ(std::wstring((LPCTSTR)Text()), L"Item rest\r\nDot\r\nPlain");
  PARAFORMAT2 p = ParaAt(1);
  // RTF counts the first line from the body, the control counts the body from the first line: 720
  // - 360 = 360 for the start, then 720 - 360 = 360 for the offset.
  EXPECT_EQ(p.dxStartIndent, 360);
  EXPECT_EQ(p.dxOffset, 360);
  ASSERT_EQ(p.cTabCount, 2);
  EXPECT_EQ(p.rgxTabs[0], 1440);
  // \tqr asks for a right-aligned stop, but the value expected is the bare position, with no
  // alignment in the upper bits of rgxTabs.
  EXPECT_EQ(p.rgxTabs[1], 2880);
  EXPECT_EQ(p.wNumbering, PFN_ARABIC);
  EXPECT_EQ(p.wNumberingStart, 3);
  // The period comes from the text after the number, \pntxta, and the start of 3 from \pnstart3.
  EXPECT_EQ(p.wNumberingStyle & 0x0F00, PFNS_PERIOD);
  EXPECT_EQ(ParaAt(12).wNumbering, PFN_BULLET);
  // \pard ends the list, so the last paragraph has none.
  EXPECT_EQ(ParaAt(16).wNumbering, 0);
  CHARFORMAT2 at{};
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 0, &at));
  // \highlight1 picks entry 1 of the colour table; the empty entry before the first semicolon is
  // entry 0.
  EXPECT_EQ(at.crBackColor, RGB(255, 255, 0));
  EXPECT_FALSE(at.dwEffects & CFE_AUTOBACKCOLOR);
  ASSERT_TRUE(ZkRichEditCharFormatAt(re.m_hWnd, 6, &at));
  EXPECT_TRUE(at.dwEffects & CFE_AUTOBACKCOLOR);
}

TEST_F(RichWord, ASnapshotPutsTextFormatsAndSelectionBack) {
  re.SetWindowText(L"keep this\r\nsecond");
  re.SetSel(0, 4);
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_COLOR;
  cf.crTextColor = RGB(255, 0, 0);
  re.SetSelectionCharFormat(cf);
  re.SetSel(2, 3);
  std::shared_ptr<const ZkRichSnapshot> snap = ZkRichEditSnapshot(re.m_hWnd);
  ASSERT_TRUE(snap);
  // Rtf() does not carry the selection, which is why GetSel is checked separately after the
  // restore.
  std::string before = Rtf();
  re.SetSel(0, 9);
  re.ReplaceSel(L"gone", TRUE);
  re.SetWindowText(L"");  // even a new text with new formats
  Load("{\\rtf1{\\colortbl ;\\red0\\green0\\blue255;}\\cf1 blue\\par more}");
  ASSERT_TRUE(ZkRichEditRestore(re.m_hWnd, snap));
  EXPECT_EQ(Rtf(), before);
  long s = 0, e = 0;
  re.GetSel(s, e);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 3);
  // Neither the steps from before nor the restore itself can be undone afterwards.
  EXPECT_FALSE(re.CanUndo());
  // a snapshot belongs to its control
  CRichEditCtrl other;
  ASSERT_TRUE(other.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 50, 50), &host, 2));
  EXPECT_FALSE(ZkRichEditRestore(other.m_hWnd, snap));
  EXPECT_FALSE(ZkRichEditRestore(re.m_hWnd, nullptr));
}

// LibreOffice carries a raised run on through \plain unless it is ended.
TEST_F(RichWord, ARaisedRunIsEndedBeforeTheNextRun) {
  re.SetWindowText(L"x2 y");
  re.SetSel(1, 2);
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_SUPERSCRIPT;
  // The mask covers subscript as well as superscript, so this sets one and clears the other.
  cf.dwEffects = CFE_SUPERSCRIPT;
  re.SetSelectionCharFormat(cf);
  std::string rtf = Rtf();
  size_t up = rtf.find("\\super 2");
  ASSERT_NE(up, std::string::npos) << rtf;
  // "\super 2" is 8 characters long, so up + 8 means that the ending keyword follows the raised
  // character at once, with nothing between them.
  EXPECT_EQ(rtf.find("\\nosupersub\\plain", up), up + 8) << rtf;
}

TEST_F(RichWord, UndoAndRedoWalkBackThroughSeveralSteps) {
  re.SetWindowText(L"base");
  // Setting the whole text leaves no step to undo, so the four steps below are counted from here.
  EXPECT_FALSE(re.CanUndo());
  re.SetSel(4, 4);
  Type(L" one");  // typing one after another is one step
  re.SetSel(0, 4);
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_BOLD;
  cf.dwEffects = CFE_BOLD;
  re.SetSelectionCharFormat(cf);  // a format change is a step
  re.SetSel(0, 0);
  re.ReplaceSel(L"Line\r\n", TRUE);  // a new paragraph
  PARAFORMAT2 pf{};
  pf.cbSize = sizeof pf;
  pf.dwMask = PFM_ALIGNMENT;
  pf.wAlignment = PFA_CENTER;
  // Position 7 is in the second paragraph, "base one", now that a line stands before it.
  re.SetSel(7, 7);
  re.SetParaFormat(pf);
  EXPECT_EQ(std::wstring((LPCTSTR)Text()), L"Line\r\nbase one");
  CHARFORMAT2 at{};
  auto bold = [&](long i) { return ZkRichEditCharFormatAt(re.m_hWnd, i, &at) && (at.dwEffects & CFE_BOLD); };
  ASSERT_TRUE(re.Undo());  // alignment
  // ParaAt moves the caret between the undo steps. That must not drop what can be redone, or the
  // four Redo calls below would fail.
  EXPECT_EQ(ParaAt(7).wAlignment, PFA_LEFT);
  ASSERT_TRUE(re.Undo());  // the inserted line
  EXPECT_EQ(std::wstring((LPCTSTR)Text()), L"base one");
  EXPECT_TRUE(bold(0));
  ASSERT_TRUE(re.Undo());  // bold
  EXPECT_FALSE(bold(0));
  ASSERT_TRUE(re.Undo());  // the typing
  EXPECT_EQ(std::wstring((LPCTSTR)Text()), L"base");
  EXPECT_FALSE(re.CanUndo());
  EXPECT_FALSE(re.Undo());
  // Steps come back in the order they were made: typing, bold, the inserted line, the alignment.
  // Bold is therefore checked after the second Redo.
  ASSERT_TRUE(re.Redo());
  ASSERT_TRUE(re.Redo());
  EXPECT_TRUE(bold(0));
  ASSERT_TRUE(re.Redo());
  ASSERT_TRUE(re.Redo());
  EXPECT_EQ(std::wstring((LPCTSTR)Text()), L"Line\r\nbase one");
  EXPECT_EQ(ParaAt(7).wAlignment, PFA_CENTER);
  EXPECT_FALSE(re.CanRedo());
  // a change after undoing ends what could be redone
  re.Undo();
  re.SetSel(0, 0);
  Type(L"x");
  // The Undo above left the alignment to be redone; typing has to discard it.
  EXPECT_FALSE(re.CanRedo());
  // a change that cannot be undone forgets the steps before it
  re.ReplaceSel(L"y", FALSE);
  EXPECT_FALSE(re.CanUndo());
}

TEST_F(RichWord, UndoKeepsTheLastHundredSteps) {
  re.SetWindowText(L"");
  for (int i = 0; i < 130; ++i) {
    re.SetSel(i, i);  // a caret move ends a run of typing
    re.ReplaceSel(L"a", TRUE);
  }
  int steps = 0;
  while (re.Undo()) ++steps;
  // Of 130 steps the oldest 30 are dropped and can no longer be undone, so their 30 letters
  // remain. A different limit changes both numbers.
  EXPECT_EQ(steps, 100);
  EXPECT_EQ(Text().GetLength(), 30);
}

TEST_F(RichWord, FormattingRectangleAndLineWidthPlaceTheText) {
  CRect client;
  re.GetClientRect(&client);
  CRect r;
  re.GetRect(&r);
  EXPECT_EQ(r, client);  // no rectangle set: the client area
  CRect set(15, 4, 300, 250);
  re.SetRect(&set);
  re.GetRect(&r);
  EXPECT_EQ(r, set);
  // The first character sits exactly in the corner of the rectangle, with no margin added.
  EXPECT_EQ(re.PosFromChar(0), CPoint(15, 4));
  EXPECT_EQ(re.CharFromPos(CPoint(16, 6)), 0);
  // a long paragraph wraps within the rectangle, at a given width, or not at all
  CString longText;
  for (int i = 0; i < 60; ++i) longText += L"word ";
  re.SetWindowText(longText);
  // 60 times "word " is 300 characters, so this is index 299, the space at the end of the last
  // line.
  long last = longText.GetLength() - 1;
  EXPECT_GT(re.PosFromChar(last).y, 4);
  ASSERT_TRUE(re.SetTargetDevice(nullptr, 1));  // no wrapping
  // The last character has the same top as the first line, so the text is on one line.
  EXPECT_EQ(re.PosFromChar(last).y, 4);
  ASSERT_TRUE(re.SetTargetDevice(nullptr, 1440));  // one inch: 96 pixels a line
  long lineOf100 = re.PosFromChar(100).y;
  ASSERT_TRUE(re.SetTargetDevice(nullptr, 0));  // the rectangle's width again
  // The rectangle is 300 - 15 = 285 pixels wide. Lines of 96 pixels hold fewer words, so character
  // 100 lies further down than it does at the full width.
  EXPECT_GT(lineOf100, re.PosFromChar(100).y);
  re.SendMessage(EM_SETRECT, 0, 0);  // back to the client area
  re.GetRect(&r);
  EXPECT_EQ(r, client);
}

TEST(RichWordDialogs, TheFontDialogShowsItsStartAndTakesTheAnswer) {
  CHARFORMAT cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_COLOR | CFM_ITALIC;
  cf.dwEffects = CFE_BOLD;
  cf.yHeight = 240;  // 12 points
  cf.crTextColor = RGB(0, 0, 255);
  wcscpy(cf.szFaceName, L"宋体");
  ZkScriptedAnswers answers;
  // The answer is queued before DoModal, which takes it in place of a user's input.
  answers.push(IDOK, L"face=Arial;size=150;bold=0;italic=1;underline=1;color=255,0,0");
  CFontDialog dlg(cf, CF_SCREENFONTS | CF_EFFECTS);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(answers.shown().size(), 1u);
  ZkPrompt p = answers.shown()[0];
  EXPECT_EQ(p.fields[L"template"], L"fontdialog");
  EXPECT_EQ(p.fields[L"face"], L"宋体");
  // The dialog counts tenths of a point and the format twips, 20 to a point: 240 twips are 12
  // points, so 120.
  EXPECT_EQ(p.fields[L"size"], L"120");
  EXPECT_EQ(p.fields[L"bold"], L"1");
  EXPECT_EQ(p.fields[L"color"], L"0,0,255");
  EXPECT_EQ(dlg.GetFaceName(), CString(L"Arial"));
  EXPECT_EQ(dlg.GetSize(), 150);
  EXPECT_FALSE(dlg.IsBold());
  EXPECT_TRUE(dlg.IsItalic());
  EXPECT_TRUE(dlg.IsUnderline());
  EXPECT_FALSE(dlg.IsStrikeOut());
  EXPECT_EQ(dlg.GetColor(), RGB(255, 0, 0));
  CHARFORMAT out{};
  dlg.GetCharFormat(out);
  // 150 tenths are 15 points, or 15 * 20 = 300 twips.
  EXPECT_EQ(out.yHeight, 300);
  EXPECT_STREQ(out.szFaceName, L"Arial");
  EXPECT_EQ(out.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), (DWORD)(CFE_ITALIC | CFE_UNDERLINE));
}

TEST(RichWordDialogs, AnswersNoDialogCouldGiveLeaveTheChoice) {
  LOGFONT lf{};
  // A negative lfHeight is the character height in pixels: 16 * 72 / 96 = 12 points, which is the
  // size of 120 expected below.
  lf.lfHeight = -16;  // 12 points on the screen
  wcscpy(lf.lfFaceName, L"Arial");
  struct Case {
    const wchar_t* answer;
    int id;
  } cases[] = {
      {L"size=0;face=;bold=7;color=300,0,0", IDOK},
      {L"size=99999999999;color=1,2", IDOK},
      {L"garbage without fields", IDOK},
      {L"face=Courier", IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.answer)));
    ZkScriptedAnswers answers;
    answers.push(c.id, c.answer);
    CFontDialog dlg(&lf, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT);
    // An unusual colour set before DoModal, so that a fall back to black or another default would
    // be noticed.
    dlg.m_cf.rgbColors = RGB(1, 2, 3);
    INT_PTR r = dlg.DoModal();
    EXPECT_EQ(r, c.id);
    // After a cancel just the return value is checked.
    if (r != IDOK) continue;
    EXPECT_EQ(dlg.GetFaceName(), CString(L"Arial"));
    // A size of 0, a size too large for 32 bits and no size at all each leave the starting one.
    // Face, weight and colour likewise keep their start when the answer is empty, out of range or
    // incomplete.
    EXPECT_EQ(dlg.GetSize(), 120);
    EXPECT_FALSE(dlg.IsBold());
    EXPECT_EQ(dlg.GetColor(), RGB(1, 2, 3));
  }
}

TEST(RichWordDialogs, TheColourDialogPresetsAndReturnsAColour) {
  {
    ZkScriptedAnswers answers;
    answers.push(IDOK, L"192,192,192");
    CColorDialog dlg(RGB(0, 0, 255));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(answers.shown().at(0).fields.at(L"template"), L"colordialog");
    EXPECT_EQ(answers.shown().at(0).fields.at(L"color"), L"0,0,255");
    EXPECT_EQ(dlg.GetColor(), RGB(192, 192, 192));
  }
  {
    ZkScriptedAnswers answers;
    // OK still closes the dialog with IDOK here; text that cannot be read as a colour does not
    // turn into a cancel.
    answers.push(IDOK, L"not a colour");  // the preset stays
    CColorDialog dlg(RGB(10, 20, 30));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(10, 20, 30));
  }
  {
    ZkScriptedAnswers answers;
    answers.push(IDCANCEL);
    CColorDialog dlg(RGB(10, 20, 30));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
}

}  // namespace richword_test
