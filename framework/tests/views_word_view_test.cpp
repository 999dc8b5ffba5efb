// The word view in a tabbed frame with the word frame's bars, driven by its
// commands and by typed keys: formats, buttons following the selection, the
// size box, the ruler's tab stops, the status panes, protected fields, the
// font and colour dialogs, RTF files and a report shown from bytes.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <richmodel.h>
#include <unistd.h>
#include <wndzk.h>
#include <zkwin.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FrameDict.h"
#include "FrameWord.h"
#include "MainToolBar.h"
#include "RulerBar.h"
#include "StringOpr.h"
#include "ViewWord.h"
#include "script_frame_test_util.h"

namespace views_word_view_test {

// Top-level dictionary frames now open.
BOOL CALLBACK CountDictFrames(HWND h, LPARAM lp) {
  // FromHandlePermanent finds just the windows that already have a lasting CWnd object, so windows
  // of other kinds give null and are skipped. The match goes into the vector whose address travels
  // in lp.
  CWnd* w = CWnd::FromHandlePermanent(h);
  if (w && w->IsKindOf(RUNTIME_CLASS(CFrameDict))) ((std::vector<CWnd*>*)lp)->push_back(w);
  // TRUE keeps the enumeration going; FALSE would stop it at the first frame found.
  return TRUE;
}
// The frames are gathered into a vector first, so a caller can destroy them in a loop without
// changing the window list while EnumWindows walks it.
std::vector<CWnd*> DictFrames() {
  std::vector<CWnd*> found;
  EnumWindows(CountDictFrames, (LPARAM)&found);
  return found;
}

// The word frame over a staged install, with its first document view.
class WordViewTest : public frametest::StagedTree {
 protected:
  // CreateFrame takes this pointer by reference, and it goes back to null when the frame's window
  // is destroyed. It must therefore outlive the window, which TearDown sees to.
  CFrameWord* frame = nullptr;
  // Points at the view in the frame's first tab. The fixture does not delete it, and it must not
  // be used once the frame is destroyed.
  CViewWord* view = nullptr;

  // The staged tree must stand before the frame is made. The checks run in the order of use:
  // Ruler() reads through frame, so frame is tested for null first.
  void SetUp() override {
    StagedTree::SetUp();
    CFrameWord::CreateFrame(frame, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(Ruler(), nullptr);
    view = dynamic_cast<CViewWord*>(frame->AddNewView(L"1", L"1"));
    ASSERT_NE(view, nullptr);
    // The initial update is sent by hand and the layout then recalculated, so each test starts
    // with a view that has its formats and its final size.
    view->SendMessage(WM_INITIALUPDATE);
    frame->RecalcLayout();
  }
  // The frame goes first because its closing writes settings into the installed files, which must
  // still be there. Dictionary frames opened by commands have no pointer kept here, so they are
  // looked up among the top-level windows.
  void TearDown() override {
    if (frame) frame->DestroyWindow();
    for (CWnd* w : DictFrames()) w->DestroyWindow();
    StagedTree::TearDown();
  }
  CRulerBar* Ruler() { return dynamic_cast<CRulerBar*>(frame->m_pRulerBar); }
  CMainToolBar& FileBar() { return frame->m_wndToolBarFile; }
  CMainToolBar& EditBar() { return frame->m_wndToolBarEdit; }
  CStatusBar& Status() { return frame->m_wndStatusBar; }
  CRulerRichEdit& re() { return view->GetRichEditCtrl(); }
  // The command enters at the frame, as one from a menu or button would, so the way from the frame
  // to the active view is tested as well as the handler.
  void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }
  // SendMessage returns after the character is handled, so each one meets the text and caret left
  // by the one before. A '\r' in the string acts as Enter.
  void Type(const wchar_t* s) {
    for (; *s; ++s) re().SendMessage(WM_CHAR, *s, 0);
  }
  CString Text() {
    CString t;
    re().GetWindowText(t);
    return t;
  }
  // A failed lookup is reported with its index but does not stop the test; the caller then goes on
  // with the structure as it stands.
  CHARFORMAT2 At(long i) {
    CHARFORMAT2 cf{};
    EXPECT_TRUE(ZkRichEditCharFormatAt(re().m_hWnd, i, &cf)) << i;
    return cf;
  }
  bool Checked(CMainToolBar& bar, UINT id) { return bar.IsButtonChecked((int)id) != 0; }
  CString SizeBox() {
    CString s;
    FileBar().m_wndComboBox.GetWindowText(s);
    return s;
  }
  // Builds the notification a combo box sends its parent: control id in the low word, code in the
  // high word, window handle in lParam. Changing the box from code does not send these, so the
  // tests must do it after setting a text or a list entry.
  void SizeBoxSays(UINT code) {
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(CViewWord::ID_WORD_SIZEBOX, code), (LPARAM)FileBar().m_wndComboBox.m_hWnd);
  }
  std::string Path(const char* name) { return root_ + "/" + name; }
  // Sets effects or a colour on the characters [a, b) through the view.
  void Format(long a, long b, DWORD mask, DWORD effects, COLORREF colour = 0) {
    // The selection stays on [a, b) afterwards, so a test that goes on to type or issue a command
    // sets its own first. The colour counts only when mask holds CFM_COLOR; with CFE_AUTOCOLOR
    // absent from effects it replaces the automatic colour.
    re().SetSel(a, b);
    CHARFORMAT2 cf{};
    cf.dwMask = mask;
    cf.dwEffects = effects;
    cf.crTextColor = colour;
    view->SetCharFormat(cf);
  }
};

TEST_F(WordViewTest, CreatedWithTheDefaultFormatAndTheFramesPanes) {
  EXPECT_EQ(view->GetToolBarFile(), &FileBar());
  EXPECT_EQ(view->GetToolBarEdit(), &EditBar());
  EXPECT_EQ(view->m_bWordFrame, 1);
  EXPECT_EQ(view->GetRulerBar(), Ruler());
  EXPECT_EQ(view->HasWordWrap(), 1);
  EXPECT_EQ(view->GetPaperSize(), CSize(12240, 15840));
  EXPECT_EQ(view->GetMargins(), CRect(0, 0, 0, 0));
  CHARFORMAT2 def{};
  def.cbSize = sizeof def;
  re().GetDefaultCharFormat(def);
  EXPECT_EQ(def.yHeight, 250);
  EXPECT_STREQ(def.szFaceName, L"宋体");
  // the formatting rectangle: the view's client area less 15 pixels on the
  // left, 18 on the right and at the bottom; UpdateEditRect takes the
  // control's own client area
  CRect client, fmt;
  view->GetClientRect(&client);
  re().GetRect(&fmt);
  EXPECT_EQ(fmt, CRect(15, 0, client.right - 18, client.bottom - 18));
  view->UpdateEditRect();
  re().GetClientRect(&client);
  re().GetRect(&fmt);
  EXPECT_EQ(fmt, CRect(15, 0, client.right - 18, client.bottom - 18));
  // with the caret at the start both numbers are 0
  re().SetSel(0, 0);
  view->FlashStateBarPane();
  EXPECT_EQ(Status().GetPaneText(1), CString(L"行:0,列:0"));
  EXPECT_EQ(Status().GetPaneText(2), CString(L"所选字数:0"));
  // a view outside a word frame has no bars and its commands do nothing
  CViewWord* loose = new CViewWord();
  // Made directly as a child of the frame, not through AddNewView, so it is given no bars even
  // though its parent is a word frame.
  ASSERT_TRUE(loose->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), frame, 1234));
  EXPECT_EQ(loose->GetToolBarFile(), nullptr);
  EXPECT_EQ(loose->GetRulerBar(), nullptr);
  // Nothing is checked after these two calls; the test passes if they return with no bars to work
  // on.
  loose->DoBold();
  loose->UpdateToolbarButtons();
  loose->DestroyWindow();
}

TEST_F(WordViewTest, BoldWithNothingSelectedSetsTheTypingFormat) {
  // With no selection the command has no characters to change, so the format must wait for the
  // next typed ones: a and b come out bold, and c, typed after the second press, does not.
  Command(CViewWord::ID_WORD_BOLD);
  EXPECT_TRUE(Checked(EditBar(), CViewWord::ID_WORD_BOLD));
  Type(L"ab");
  Command(CViewWord::ID_WORD_BOLD);
  EXPECT_FALSE(Checked(EditBar(), CViewWord::ID_WORD_BOLD));
  Type(L"c");
  EXPECT_EQ(Text(), CString(L"abc"));
  EXPECT_TRUE(At(0).dwEffects & CFE_BOLD);
  EXPECT_TRUE(At(1).dwEffects & CFE_BOLD);
  EXPECT_FALSE(At(2).dwEffects & CFE_BOLD);
  // the button follows the selection
  re().SetSel(0, 1);
  EXPECT_TRUE(Checked(EditBar(), CViewWord::ID_WORD_BOLD));
  re().SetSel(2, 3);
  EXPECT_FALSE(Checked(EditBar(), CViewWord::ID_WORD_BOLD));
}

TEST_F(WordViewTest, ButtonsFollowTheSelection) {
  // The control counts a paragraph break as one position. "blue" is 6 to 10, "silver" 11 to 17,
  // the break is 17, and "right" runs from 18 to 23.
  re().SetWindowText(L"plain blue silver\r\nright");
  Format(6, 10, CFM_COLOR, 0, CViewWord::kBlue);
  Format(11, 17, CFM_COLOR, 0, CViewWord::kSilver);
  Format(0, 5, CFM_ITALIC | CFM_UNDERLINE | CFM_SUPERSCRIPT, CFE_ITALIC | CFE_UNDERLINE | CFE_SUPERSCRIPT);
  // A caret inside "right" is enough, since paragraph formats cover the whole paragraph that holds
  // the selection.
  re().SetSel(19, 19);
  PARAFORMAT2 pf{};
  pf.dwMask = PFM_ALIGNMENT | PFM_NUMBERING;
  pf.wAlignment = PFA_RIGHT;
  pf.wNumbering = PFN_BULLET;
  view->SetParaFormat(pf);
  struct Case {
    long a, b;
    // The complete set of lit buttons for the selection; a button left out of the list must be
    // off.
    std::vector<UINT> on;
  } cases[] = {
      {1, 3, {CViewWord::ID_WORD_ITALIC, CViewWord::ID_WORD_UNDERLINE, CViewWord::ID_WORD_SUPERSCRIPT, CViewWord::ID_WORD_LEFT}},
      {7, 9, {CViewWord::ID_WORD_BLUE, CViewWord::ID_WORD_LEFT}},
      {12, 14, {CViewWord::ID_WORD_SILVER, CViewWord::ID_WORD_LEFT}},
      {20, 21, {CViewWord::ID_WORD_RIGHT, CViewWord::ID_WORD_BULLET}},
  };
  // Indent and outdent are in the list although no case lights them, which checks that they stay
  // off.
  const UINT all[] = {CViewWord::ID_WORD_BOLD,   CViewWord::ID_WORD_ITALIC,      CViewWord::ID_WORD_UNDERLINE,
                      CViewWord::ID_WORD_STRIKEOUT, CViewWord::ID_WORD_SUPERSCRIPT, CViewWord::ID_WORD_SUBSCRIPT,
                      CViewWord::ID_WORD_BLUE,   CViewWord::ID_WORD_SILVER,      CViewWord::ID_WORD_BULLET,
                      CViewWord::ID_WORD_NUMBER, CViewWord::ID_WORD_LEFT,        CViewWord::ID_WORD_CENTER,
                      CViewWord::ID_WORD_RIGHT,  CViewWord::ID_WORD_INDENT,      CViewWord::ID_WORD_OUTDENT};
  for (const Case& c : cases) {
    re().SetSel(c.a, c.b);
    for (UINT id : all) {
      bool want = std::find(c.on.begin(), c.on.end(), id) != c.on.end();
      // The three alignment buttons sit on the file bar and the others in the list on the edit
      // bar; asking the wrong bar would look up an id it does not hold.
      CMainToolBar& bar = (id == CViewWord::ID_WORD_LEFT || id == CViewWord::ID_WORD_CENTER || id == CViewWord::ID_WORD_RIGHT)
                              ? FileBar()
                              : EditBar();
      EXPECT_EQ(Checked(bar, id), want) << "selection " << c.a << " button " << id;
    }
  }
}

TEST_F(WordViewTest, AlignmentIndentsAndLists) {
  re().SetWindowText(L"paragraph");
  re().SetSel(2, 2);
  EXPECT_TRUE(Checked(FileBar(), CViewWord::ID_WORD_LEFT));
  // left alignment on a left-aligned paragraph changes nothing
  re().EmptyUndoBuffer();
  Command(CViewWord::ID_WORD_LEFT);
  // The undo buffer was emptied just before the command, so anything to undo here could only have
  // come from it.
  EXPECT_FALSE(re().CanUndo());
  Command(CViewWord::ID_WORD_CENTER);
  EXPECT_EQ(view->GetParaFormatSelection().wAlignment, PFA_CENTER);
  EXPECT_TRUE(Checked(FileBar(), CViewWord::ID_WORD_CENTER));
  EXPECT_FALSE(Checked(FileBar(), CViewWord::ID_WORD_LEFT));
  // without tab stops indent moves by 320 each time; outdent returns to 0
  struct Step {
    UINT cmd;
    LONG indent;
  } steps[] = {{CViewWord::ID_WORD_INDENT, 320}, {CViewWord::ID_WORD_INDENT, 640}, {CViewWord::ID_WORD_OUTDENT, 0}};
  // The steps build on each other: 0 + 320 = 320, 320 + 320 = 640, then one outdent goes straight
  // to 0 and not back to 320.
  for (auto& s : steps) {
    Command(s.cmd);
    EXPECT_EQ(view->GetParaFormatSelection().dxStartIndent, s.indent) << s.cmd;
  }
  // with tab stops indent goes to the next one
  PARAFORMAT2 tabs{};
  tabs.dwMask = PFM_TABSTOPS;
  tabs.cTabCount = 2;
  tabs.rgxTabs[0] = 700;
  tabs.rgxTabs[1] = 1500;
  // The indent is 0 at this point. The first stop beyond 0 is 700 and the first beyond 700 is
  // 1500; past the last stop the fixed step applies again, 1500 + 320 = 1820.
  view->SetParaFormat(tabs);
  Command(CViewWord::ID_WORD_INDENT);
  EXPECT_EQ(view->GetParaFormatSelection().dxStartIndent, 700);
  Command(CViewWord::ID_WORD_INDENT);
  EXPECT_EQ(view->GetParaFormatSelection().dxStartIndent, 1500);
  Command(CViewWord::ID_WORD_INDENT);
  EXPECT_EQ(view->GetParaFormatSelection().dxStartIndent, 1820);
  // lists: bullet, then numbers from 1 with a period, each with a 300-twip offset
  Command(CViewWord::ID_WORD_BULLET);
  PARAFORMAT2 pf = view->GetParaFormatSelection();
  EXPECT_EQ(pf.wNumbering, PFN_BULLET);
  EXPECT_EQ(pf.dxOffset, 300);
  // The same command again takes the list off, and its offset must go too or the text would stay
  // shifted.
  Command(CViewWord::ID_WORD_BULLET);
  pf = view->GetParaFormatSelection();
  EXPECT_EQ(pf.wNumbering, 0);
  EXPECT_EQ(pf.dxOffset, 0);
  Command(CViewWord::ID_WORD_NUMBER);
  pf = view->GetParaFormatSelection();
  EXPECT_EQ(pf.wNumbering, PFN_ARABIC);
  EXPECT_EQ(pf.wNumberingStart, 1);
  EXPECT_EQ(pf.wNumberingStyle, PFNS_PERIOD);
  EXPECT_EQ(pf.dxOffset, 300);
}

TEST_F(WordViewTest, TheSizeBoxSetsAndShowsTheHeight) {
  re().SetWindowText(L"some text");
  re().SetSel(0, 4);
  FileBar().m_wndComboBox.SetWindowText(L"3");
  SizeBoxSays(CBN_KILLFOCUS);
  // The box shows the height in twips divided by 100, so "3" becomes 300. Character 5 lies outside
  // the selection and keeps the default 250.
  EXPECT_EQ(At(0).yHeight, 300);
  EXPECT_EQ(At(5).yHeight, 250);
  EXPECT_EQ(SizeBox(), CString(L"3"));
  // choosing from the list
  FileBar().m_wndComboBox.SetCurSel(0);  // "0.5"
  SizeBoxSays(CBN_SELCHANGE);
  EXPECT_EQ(At(0).yHeight, 50);
  // the box follows the selection
  struct {
    long a, b;
    const wchar_t* shown;
  } cases[] = {{6, 8, L"2.5"}, {1, 2, L"0.5"}};
  // Read the other way, 250 shows as 2.5 and 50 as 0.5. Moving the selection alone must refresh
  // the box.
  for (auto& c : cases) {
    re().SetSel(c.a, c.b);
    EXPECT_EQ(SizeBox(), CString(c.shown));
  }
  // nonsense in the box changes nothing
  re().SetSel(6, 8);
  FileBar().m_wndComboBox.SetWindowText(L"abc");
  SizeBoxSays(CBN_KILLFOCUS);
  EXPECT_EQ(At(6).yHeight, 250);
}

TEST_F(WordViewTest, TheCircleLeavesTheCaretBetweenRedParenthesesAndTypingIsBlack) {
  Type(L"x");
  Command(CViewWord::ID_WORD_CIRCLE);
  // The pair goes in at position 1, after the x, so the parentheses are characters 1 and 2 and the
  // caret between them is at 2.
  EXPECT_EQ(Text(), CString(L"x()"));
  long s = 0, e = 0;
  re().GetSel(s, e);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 2);
  EXPECT_EQ(At(1).crTextColor, CViewWord::kRed);
  EXPECT_EQ(At(2).crTextColor, CViewWord::kRed);
  Type(L"ab");
  EXPECT_EQ(Text(), CString(L"x(ab)"));
  // Position 2 held the red closing parenthesis before the typing and now holds the a. The black
  // must be a set colour, not the automatic one, hence the next check.
  EXPECT_EQ(At(2).crTextColor, RGB(0, 0, 0));
  EXPECT_FALSE(At(2).dwEffects & CFE_AUTOCOLOR);
  EXPECT_STREQ(At(2).szFaceName, L"宋体");
}

// Fields between red parentheses hold at most three characters; a change
// that makes one longer is taken back exactly.
TEST_F(WordViewTest, ProtectedFieldsKeepAtMostThreeCharacters) {
  struct Case {
    const char* name;
    const wchar_t* before;  // '[' and ']' stand for red parentheses
    long caret;
    const wchar_t* typed;
    const wchar_t* after;
  } cases[] = {
      {"a third character is kept", L"[ab]", 3, L"c", L"(abc)"},
      {"a fourth is taken back", L"[abc]", 4, L"d", L"(abc)"},
      {"a fourth in a followed field", L"[abc] and [x]", 2, L"d", L"(abc) and (x)"},
      {"typing in front of a field is free", L"[abc]", 0, L"zz", L"zz(abc)"},
      {"typing after a field is free", L"[abc]", 5, L"zz", L"(abc)zz"},
      {"black parentheses are free", L"(abc)", 4, L"defg", L"(abcdefg)"},
      {"one red parenthesis is no field", L"[abc)", 4, L"d", L"(abcd)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The marked and the shown text have the same length and no line breaks, so an index into one
    // is also a character position in the control.
    CString before(c.before);
    CString shown = before;
    shown.Replace(L'[', L'(');
    shown.Replace(L']', L')');
    re().SetWindowText(shown);
    for (int i = 0; i < before.GetLength(); ++i)
      if (before[i] == L'[' || before[i] == L']') Format(i, i + 1, CFM_COLOR, 0, CViewWord::kRed);
    // Set after the colouring, because Format moves the selection.
    re().SetSel(c.caret, c.caret);
    Type(c.typed);
    EXPECT_EQ(Text(), CString(c.after));
    // the parentheses keep their colour
    for (int i = 0; i < before.GetLength(); ++i)
      if (before[i] == L'[' || before[i] == L']') {
        // A parenthesis at or after the caret moves right by the typed length: with "zz" typed at
        // 0 in front of "(abc)", the parentheses go from 0 and 4 to 2 and 6.
        long at = i + (c.caret <= i ? (long)wcslen(c.typed) : 0);
        // When the change was taken back nothing moved. For "d" typed at 4 in "(abc)" the shift
        // would give 5, past the closing parenthesis at 4.
        if (CString(c.after) == CString(shown)) at = i;
        EXPECT_EQ(At(at).crTextColor, CViewWord::kRed) << at;
      }
  }
  // a refused change leaves the caret where the typing was
  re().SetWindowText(L"");
  Command(CViewWord::ID_WORD_CIRCLE);
  Type(L"abcd");
  EXPECT_EQ(Text(), CString(L"(abc)"));
  long s = 0, e = 0;
  re().GetSel(s, e);
  // The opening parenthesis and three letters fill positions 0 to 3, so the caret after the c is
  // 4. The next key must meet the same limit there.
  EXPECT_EQ(e, 4);
  Type(L"e");
  EXPECT_EQ(Text(), CString(L"(abc)"));
}

TEST_F(WordViewTest, FixupTabStopsFillsAfterTheLastSetStop) {
  struct Case {
    std::vector<LONG> tabs;
    // 1 when free slots were filled, 0 when all 32 were already set.
    int result;
    std::vector<LONG> first;  // the first stops after filling
  } cases[] = {
      {{}, 1, {320, 640, 960}},
      {{500, 900}, 1, {500, 900, 1220, 1540}},
  };
  for (auto& c : cases) {
    PARAFORMAT pf{};
    pf.cTabCount = (SHORT)c.tabs.size();
    for (size_t i = 0; i < c.tabs.size(); ++i) pf.rgxTabs[i] = c.tabs[i];
    EXPECT_EQ(view->FixupTabStops(pf), c.result);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(pf.rgxTabs[i], c.first[i]) << i;
    // Slot 31 shows that the filling reaches the end. With no stops it is 32 * 320 = 10240; with
    // two, slots 2 to 31 are 30 steps past 900, giving 10500.
    EXPECT_EQ(pf.rgxTabs[31], c.tabs.empty() ? 32 * 320 : 900 + 30 * 320);
    EXPECT_EQ(pf.cTabCount, (SHORT)c.tabs.size());  // the count stays
  }
  PARAFORMAT full{};
  full.cTabCount = 32;
  for (int i = 0; i < 32; ++i) full.rgxTabs[i] = (i + 1) * 100;
  EXPECT_EQ(view->FixupTabStops(full), 0);
  EXPECT_EQ(full.rgxTabs[31], 3200);
  // the ruler shows a paragraph's own stops after a selection change
  PARAFORMAT2 pf{};
  pf.dwMask = PFM_TABSTOPS;
  pf.cTabCount = 1;
  pf.rgxTabs[0] = 1420;
  re().SetWindowText(L"tabbed");
  re().SetSel(0, 0);
  view->SetParaFormat(pf);
  // The caret moves after the format is set, because the selection change is what brings the ruler
  // up to date. Its slots beyond the paragraph's own stops read 0.
  re().SetSel(2, 2);
  EXPECT_EQ(Ruler()->m_pTabItems[0].GetPos(), 1420);
  EXPECT_EQ(Ruler()->m_pTabItems[1].GetPos(), 0);
}

TEST_F(WordViewTest, StatusPanesShowLineColumnAndSelectedCount) {
  re().SetWindowText(L"第一行\r\nsecond line");
  // The first line takes positions 0 to 2 and its break 3, so the second starts at 4. The column
  // counts from the line start to the end of the selection: 9 - 4 = 5. Lines count from 0.
  re().SetSel(6, 9);  // "con" on line 1
  EXPECT_EQ(Status().GetPaneText(1), CString(L"行:1,列:5"));
  EXPECT_EQ(Status().GetPaneText(2), CString(L"所选字数:3"));
  re().SetSel(0, 2);  // two Chinese characters, one word count each
  EXPECT_EQ(Status().GetPaneText(1), CString(L"行:0,列:2"));
  EXPECT_EQ(Status().GetPaneText(2), CString(L"所选字数:2"));
}

TEST_F(WordViewTest, FontAndColourDialogsApplyToTheSelection) {
  re().SetWindowText(L"styled text");
  re().SetSel(0, 6);
  {
    ZkScriptedAnswers answers;
    // The answer is queued before the call, since DoFont does not return until its dialog is
    // answered. The size is in tenths of a point: 160 is 16 points, or 320 twips.
    answers.push(IDOK, L"face=Arial;size=160;bold=1;underline=1;color=0,128,0");
    view->DoFont();
    ASSERT_EQ(answers.shown().size(), 1u);
    auto fields = answers.shown()[0].fields;
    EXPECT_EQ(fields[L"face"], L"宋体");
    // At 96 dots an inch 250 twips is 16.67 pixels, rounded to 17; 17 pixels is 12.75 points, or
    // 127.5 tenths, rounded to 128.
    EXPECT_EQ(fields[L"size"], L"128");  // 250 twips as 17 pixels of the screen
  }
  CHARFORMAT2 cf = At(2);
  EXPECT_STREQ(cf.szFaceName, L"Arial");
  EXPECT_EQ(cf.yHeight, 320);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  EXPECT_TRUE(cf.dwEffects & CFE_UNDERLINE);
  EXPECT_EQ(cf.crTextColor, RGB(0, 128, 0));
  EXPECT_EQ(At(8).yHeight, 250);
  {
    ZkScriptedAnswers answers;
    answers.push(IDOK, L"0,0,255");
    view->DoColor();
    // The dialog must open with the colour the selection has now, which is the green the font
    // dialog just gave it.
    EXPECT_EQ(answers.shown().at(0).fields.at(L"color"), L"0,128,0");
  }
  EXPECT_EQ(At(2).crTextColor, RGB(0, 0, 255));
  {
    ZkScriptedAnswers answers;
    answers.push(IDCANCEL);
    view->DoColor();
  }
  EXPECT_EQ(At(2).crTextColor, RGB(0, 0, 255));
  // the colour buttons toggle blue and silver
  Command(CViewWord::ID_WORD_SILVER);
  EXPECT_EQ(At(2).crTextColor, CViewWord::kSilver);
  // A second press gives black, not the blue the text had before silver.
  Command(CViewWord::ID_WORD_SILVER);
  EXPECT_EQ(At(2).crTextColor, RGB(0, 0, 0));
}

TEST_F(WordViewTest, NewViewsAndDictionaryFramesOpenEachTime) {
  Command(CViewWord::ID_WORD_NEW);
  EXPECT_EQ(frame->GetTabCount(), 2);
  CViewWord* second = dynamic_cast<CViewWord*>(frame->GetActiveView());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, view);
  EXPECT_EQ(second->m_bWordFrame, 1);
  // Makes sure no dictionary frame was open, so the two counted below come from the two commands;
  // the second must not reuse the first's frame.
  ASSERT_EQ(DictFrames().size(), 0u);
  Command(CViewWord::ID_WORD_OUTPUT_REPLACE);
  Command(CViewWord::ID_WORD_OUTPUT_REPLACE);
  EXPECT_EQ(DictFrames().size(), 2u);
}

TEST_F(WordViewTest, RtfSavedAndOpenedAgainKeepsItsFormats) {
  re().SetWindowText(L"bold red x2\r\nitem\r\nnumbered");
  // "bold" is 0 to 4, "red" 5 to 8 and the 2 of "x2" is character 10. With one position for each
  // break, "item" starts at 12 and "numbered" at 17, so the carets at 13 and 19 fall inside them.
  Format(0, 4, CFM_BOLD, CFE_BOLD);
  Format(5, 8, CFM_COLOR, 0, CViewWord::kRed);
  Format(10, 11, CFM_SUPERSCRIPT, CFE_SUPERSCRIPT);
  re().SetSel(0, 0);
  PARAFORMAT2 tabs{};
  tabs.dwMask = PFM_TABSTOPS;
  tabs.cTabCount = 2;
  tabs.rgxTabs[0] = 568;
  tabs.rgxTabs[1] = 1704;
  view->SetParaFormat(tabs);
  re().SetSel(13, 13);
  Command(CViewWord::ID_WORD_BULLET);
  re().SetSel(19, 19);
  Command(CViewWord::ID_WORD_NUMBER);
  std::string saved = Path("doc.rtf");
  {
    ZkScriptedAnswers answers;
    answers.push(IDOK, CString(saved.c_str()).GetString());
    Command(CViewWord::ID_WORD_SAVE);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].kind, ZkPromptKind::FileDialog);
  }
  // Emptied so that the text and formats checked below can only come from the file.
  re().SetWindowText(L"");
  {
    ZkScriptedAnswers answers;
    answers.push(IDOK, CString(saved.c_str()).GetString());
    Command(CViewWord::ID_WORD_OPEN);
  }
  EXPECT_EQ(Text(), CString(L"bold red x2\r\nitem\r\nnumbered"));
  EXPECT_TRUE(At(1).dwEffects & CFE_BOLD);
  EXPECT_FALSE(At(5).dwEffects & CFE_BOLD);
  EXPECT_EQ(At(6).crTextColor, CViewWord::kRed);
  EXPECT_TRUE(At(10).dwEffects & CFE_SUPERSCRIPT);
  re().SetSel(1, 1);
  PARAFORMAT2 p = view->GetParaFormatSelection();
  // Stops the test if the count is wrong, as the next line reads the second stop.
  ASSERT_EQ(p.cTabCount, 2);
  EXPECT_EQ(p.rgxTabs[1], 1704);
  re().SetSel(14, 14);
  EXPECT_EQ(view->GetParaFormatSelection().wNumbering, PFN_BULLET);
  re().SetSel(20, 20);
  p = view->GetParaFormatSelection();
  EXPECT_EQ(p.wNumbering, PFN_ARABIC);
  EXPECT_EQ(p.wNumberingStyle, PFNS_PERIOD);
  // saved again under another name: the same file
  std::string again = Path("again.rtf");
  {
    ZkScriptedAnswers answers;
    answers.push(IDOK, CString(again.c_str()).GetString());
    Command(CViewWord::ID_WORD_SAVE);
  }
  // The document was read back before the second save, so equal bytes show that reading and
  // writing lose nothing between them. Binary mode keeps the comparison exact.
  std::ifstream a(saved, std::ios::binary), b(again, std::ios::binary);
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());

  // LibreOffice reads the file: as .docx, python-docx sees the bold and superscript runs
  if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  // Without both programs the test ends as skipped, though the checks above have already run by
  // then.
  const std::string& dir = root_;
  // HOME and the user profile point into the staged tree, so the conversion neither reads nor
  // changes the real user's LibreOffice settings. The result takes the name of its source,
  // doc.docx.
  std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' /usr/bin/soffice --headless -env:UserInstallation=file://" + dir +
                    "/lo --convert-to docx --outdir '" + dir + "' '" + saved + "' >/dev/null 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::string py = Path("runs.py");
  // The stream is a temporary, closed at the end of the statement, so the script is complete on
  // disk before Python starts. It prints text|bold|superscript for each run that is not blank; an
  // unset property counts as 0.
  std::ofstream(py) << "import docx, sys\n"
                       "d = docx.Document(sys.argv[1])\n"
                       "for p in d.paragraphs:\n"
                       "    for r in p.runs:\n"
                       "        if r.text.strip():\n"
                       "            print('%s|%d|%d' % (r.text, bool(r.bold), bool(r.font.superscript)))\n";
  std::string out = Path("runs.txt");
  cmd = "/usr/bin/python3 '" + py + "' '" + Path("doc.docx") + "' > '" + out + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::ifstream in(out);
  std::string line, runs;
  while (std::getline(in, line)) runs += line + "\n";
  // A run "bold" with flags 1 and 0, then the superscript 2 of "x2" as a run of its own with 0 and
  // 1. On failure the full list of runs is printed.
  EXPECT_NE(runs.find("bold|1|0"), std::string::npos) << runs;
  EXPECT_NE(runs.find("2|0|1"), std::string::npos) << runs;
}

TEST_F(WordViewTest, ClosingTheFrameLeavesTheTableViewsZoomAlone) {
  re().SetWindowText(L"text");
  // With frame cleared by this, TearDown skips its own DestroyWindow.
  frame->DestroyWindow();
  EXPECT_EQ(frame, nullptr);  // the frame's pointer is cleared with its window
  std::ifstream in(ZkNativePath(FrameGlobeInfo()->GetSettFile().GetString()), std::ios::binary);
  std::stringstream sett;
  sett << in.rdbuf();
  // This also proves the file was written and read; on an empty file the two checks for missing
  // keys would pass without meaning anything.
  EXPECT_NE(sett.str().find("FrameWord"), std::string::npos);  // the frame's own keys are there
  EXPECT_EQ(sett.str().find("ZoomView"), std::string::npos);
  EXPECT_EQ(sett.str().find("Pallowen_View"), std::string::npos);
}

TEST_F(WordViewTest, AReportHeldAsBytesShowsItsText) {
  // The space straight after an RTF control word ends it and is not text, so of the two after \b0
  // one remains, giving "Report total 42". "total" starts at 7, which puts character 8 inside the
  // bold run.
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 Report \\b total\\b0  42\\par}";
  // As the byte-file reader gives them (the control undoes its transform);
  // the process-wide transform itself is left in place for later tests.
  CMemFile file;
  file.Write(rtf.data(), (UINT)rtf.size());
  // Writing leaves the position at the end of the file, so it goes back to the start before the
  // reader takes the bytes.
  file.SeekToBegin();
  CByteArray bytes;
  CStringOpr::ReadFileToByteArray(file, bytes);
  re().LoadRTF(bytes);
  EXPECT_EQ(Text(), CString(L"Report total 42"));
  EXPECT_TRUE(At(8).dwEffects & CFE_BOLD);
}

TEST_F(WordViewTest, EscapeAndEnterReachTheControl) {
  MSG msg{};
  msg.hwnd = re().m_hWnd;
  msg.message = WM_KEYDOWN;
  for (WPARAM key : {(WPARAM)VK_ESCAPE, (WPARAM)VK_RETURN}) {
    msg.wParam = key;
    // FALSE means the view did not take the key, so it goes on to the control. Dialog-style
    // handling would use up Escape and Enter here.
    EXPECT_FALSE(view->PreTranslateMessage(&msg)) << key;
  }
  Type(L"a\rb");
  // The single '\r' that was typed comes back from the window text as a CR LF pair.
  EXPECT_EQ(Text(), CString(L"a\r\nb"));
  EXPECT_EQ(view->SendMessage(WM_HELP), TRUE);
  // the view's window text is the control's
  view->SetWindowText(L"via the view");
  EXPECT_EQ(Text(), CString(L"via the view"));
  EXPECT_EQ(view->GetWindowTextLength(), 12);
}

}  // namespace views_word_view_test
