// Find and replace as a user meets them: the search itself (case, whole
// words, upward, blocks, double-byte text), the find and replace dialogs
// driven through the answerer, F3 and Shift+F3, the options kept in the
// profile, and the numbered and plain bookmarks with their margin icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "CEditReplaceDlg.h"
#include "CFindTextDlg.h"
#include "ctrl_test_util.h"
#include "edit_history_compare.h"
#include "editor_view_fixture.h"
#include "run_command.h"
#include "screen_dpi.h"

namespace editor_test {

namespace {


struct SearchCase {
  const char* name;
  std::string text;
  const char* what;
  CPoint start;
  DWORD flags;
  BOOL wrap;
  bool found;
  CPoint at;
};

}  // namespace

class FindReplace : public EditViewTest {
 protected:
  PrivateRegistry registry;
  // Clicks a button a second after any click before, so that no two clicks
  // make a double click.
  static void Press(CWnd* pDlg, int nID) {
    ZkAdvanceAndPump(1000);
    ZkPressButton(pDlg, nID);
  }
  // Replace All of what by with through the replace dialog.
  void ReplaceAll(const wchar_t* what, const wchar_t* with) {
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* pDlg) {
      Enter(pDlg, IDC_EDIT_TEXT, what);
      Enter(pDlg, IDC_EDIT_REPLACE_WITH, with);
      Press(pDlg, IDC_EDIT_REPLACE_ALL);
      return IDCANCEL;
    });
    ZkPressKey('H', MK_CONTROL);
    EXPECT_EQ(0, ui.Pending());
  }
  static BOOL Enabled(CWnd* pDlg, int nID) { return pDlg->GetDlgItem(nID)->IsWindowEnabled(); }
  static void Enter(CWnd* pDlg, int nID, const wchar_t* text) { ZkEnterText(pDlg->GetDlgItem(nID)->m_hWnd, text); }
  static BOOL Checked(CWnd* pDlg, int nID) { return ((CButton*)pDlg->GetDlgItem(nID))->GetCheck() == BST_CHECKED; }
  BOOL UpdateEnabled(UINT nID) {
    CCmdUI ui;
    ui.m_nID = nID;
    struct Probe : CCmdUI {
      BOOL on = FALSE;
      void Enable(BOOL b) override {
        on = b;
        m_bEnableChanged = TRUE;
      }
    } probe;
    probe.m_nID = nID;
    probe.DoUpdate(view, FALSE);
    return probe.on;
  }
};

TEST_F(FindReplace, TheSearchFindsBytesByItsRules) {
  // GBK: 中 D6D0; 丄 8141 and 乤 8161 end in the bytes of "A" and "a".
  const std::string zhA = "\x81\x41", zha = "\x81\x61";
  const SearchCase cases[] = {
      {"whole word skips a word's tail", "xab ab", "ab", {0, 0}, FIND_WHOLE_WORD, FALSE, true, {4, 0}},
      {"without whole word the first bytes match", "xab ab", "ab", {0, 0}, 0, FALSE, true, {1, 0}},
      {"whole word rejects a word before or after", "ab_ a1b ab2", "ab", {0, 0}, FIND_WHOLE_WORD, FALSE, false, {}},
      {"whole word next to Chinese text", "\xD6\xD0" "ab", "ab", {0, 0}, FIND_WHOLE_WORD, FALSE, true, {2, 0}},
      {"case folded", "x fOO", "Foo", {0, 0}, 0, FALSE, true, {2, 0}},
      {"case kept", "x fOO Foo", "Foo", {0, 0}, FIND_MATCH_CASE, FALSE, true, {6, 0}},
      {"case kept, no match", "x fOO", "Foo", {0, 0}, FIND_MATCH_CASE, TRUE, false, {}},
      {"no match starts on a trail byte", zhA + "A", "A", {0, 0}, FIND_MATCH_CASE, FALSE, true, {2, 0}},
      {"nor without match case", zhA + "a", "a", {0, 0}, 0, FALSE, true, {2, 0}},
      {"folding leaves double-byte characters alone", zha + " " + zhA, zhA.c_str(), {0, 0}, 0, FALSE, true, {3, 0}},
      {"Chinese text found", "ab\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4", {0, 0}, 0, FALSE, true, {2, 0}},
      {"downward from the start position", "ab ab\rab", "ab", {1, 0}, 0, FALSE, true, {3, 0}},
      {"downward to the next line", "ab ab\rxab", "ab", {4, 0}, 0, FALSE, true, {1, 1}},
      {"downward without wrap", "ab\rx", "ab", {1, 0}, 0, FALSE, false, {}},
      {"downward wraps once", "ab\rx", "ab", {1, 0}, 0, TRUE, true, {0, 0}},
      {"upward finds right of the start on its line first", "ab\rxx ab ab", "ab", {4, 1}, FIND_DIRECTION_UP, FALSE,
       true, {6, 1}},
      {"upward goes to the line above", "ab ab\rxx ab", "ab", {4, 1}, FIND_DIRECTION_UP, FALSE, true, {0, 0}},
      {"upward without wrap", "x\rab", "ab", {1, 1}, FIND_DIRECTION_UP, FALSE, false, {}},
      {"upward wraps to the last line", "x\rab", "ab", {1, 0}, FIND_DIRECTION_UP, TRUE, true, {0, 1}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(c.text);
    CPoint at(-1, -1);
    EXPECT_EQ(c.found, view->FindTextW(c.what, c.start, c.flags, c.wrap, &at) != FALSE);
    if (c.found) EXPECT_EQ(c.at, at);
  }
}

TEST_F(FindReplace, ABlockSearchStopsAtItsEdges) {
  Reset("ab ab ab\rab ab");
  CPoint at;
  EXPECT_FALSE(view->FindTextInBlock("ab", {0, 0}, {2, 0}, {2, 0}, 0, TRUE, &at));  // an empty block
  ASSERT_TRUE(view->FindTextInBlock("ab", {0, 0}, {2, 0}, {3, 1}, 0, FALSE, &at));  // from the block's begin
  EXPECT_EQ(CPoint(3, 0), at);
  ASSERT_TRUE(view->FindTextInBlock("ab", {7, 0}, {2, 0}, {3, 1}, 0, FALSE, &at));
  EXPECT_EQ(CPoint(0, 1), at);
  // A match at or after the block end's byte is outside.
  EXPECT_FALSE(view->FindTextInBlock("ab", {1, 1}, {2, 0}, {3, 1}, 0, FALSE, &at));
  ASSERT_TRUE(view->FindTextInBlock("ab", {1, 1}, {2, 0}, {3, 1}, 0, TRUE, &at));
  EXPECT_EQ(CPoint(3, 0), at);
}

TEST_F(FindReplace, FindNextFollowsTheFindText) {
  Reset("abc");
  CZkUiScript ui;
  BOOL atStart = TRUE, afterOne = FALSE, afterClear = TRUE;
  CString caption;
  ui.OnDialog([&](CWnd* pDlg) {
    pDlg->GetWindowText(caption);
    atStart = Enabled(pDlg, IDOK);
    Enter(pDlg, IDC_EDIT_TEXT, L"b");
    afterOne = Enabled(pDlg, IDOK);
    ZkPressKey(VK_BACK);
    afterClear = Enabled(pDlg, IDOK);
    return IDCANCEL;
  });
  ZkPressKey('F', MK_CONTROL);
  EXPECT_EQ(0, ui.Pending());
  EXPECT_EQ(CString(L"Find"), caption);
  EXPECT_FALSE(atStart);
  EXPECT_TRUE(afterOne);
  EXPECT_FALSE(afterClear);
}

TEST_F(FindReplace, TheFindDialogSelectsTheMatchAndRemembersTheSearch) {
  CWinApp app(L"EditorFindTest");
  app.SetRegistryKey(L"ZarnekTest");
  const wchar_t* section = L"CrystalEdit\\Find";
  app.WriteProfileInt(section, L"MatchCase", 1);
  app.WriteProfileString(section, L"FindWhat", L"Ab");
  Reset("ab\rxx Ab ab Ab");
  Place({4, 1}, {4, 1});
  // The first search takes its options from the profile; the direction is down.
  CString text;
  BOOL matchCase = FALSE, down = FALSE, inactive = FALSE;
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* pDlg) {
    pDlg->GetDlgItem(IDC_EDIT_TEXT)->GetWindowText(text);
    matchCase = Checked(pDlg, IDC_EDIT_MATCH_CASE);
    down = Checked(pDlg, IDC_EDIT_DIRECTION_DOWN);
    inactive = view->ShowsInactiveSelection();
    return IDOK;
  });
  ZkPressKey('F', MK_CONTROL);
  EXPECT_EQ(CString(L"Ab"), text);
  EXPECT_TRUE(matchCase);
  EXPECT_TRUE(down);
  EXPECT_TRUE(inactive);
  EXPECT_FALSE(view->ShowsInactiveSelection());
  EXPECT_EQ(CPoint(9, 1), Sel0());
  EXPECT_EQ(CPoint(11, 1), Sel1());
  EXPECT_EQ(CPoint(11, 1), view->GetCursorPos());

  // Upward with case folded: the match right of the cursor on its line comes first.
  Place({4, 1}, {4, 1});
  ui.OnDialog([&](CWnd* pDlg) {
    Press(pDlg, IDC_EDIT_MATCH_CASE);
    Press(pDlg, IDC_EDIT_DIRECTION_UP);
    return IDOK;
  });
  ZkPressKey('F', MK_CONTROL);
  EXPECT_EQ(CPoint(6, 1), Sel0());
  EXPECT_EQ(CPoint(8, 1), Sel1());
  EXPECT_EQ(FIND_DIRECTION_UP, view->GetLastSearchFlags());
  EXPECT_EQ(0u, app.GetProfileInt(section, L"MatchCase", 7));

  // The next time the dialog starts from the last search.
  BOOL up = FALSE;
  ui.OnDialog([&](CWnd* pDlg) {
    up = Checked(pDlg, IDC_EDIT_DIRECTION_UP);
    pDlg->GetDlgItem(IDC_EDIT_TEXT)->GetWindowText(text);
    return IDCANCEL;
  });
  Place({0, 0}, {0, 0});
  ZkPressKey('F', MK_CONTROL);
  EXPECT_TRUE(up);
  EXPECT_EQ(CString(L"Ab"), text);
}

// In the CAD program the editor is not the program's main window: the find
// dialog belongs to the editor, which has the keys again when it closes
// (they went to the main window, the user's typing with them).
TEST_F(FindReplace, TheFindDialogBelongsToTheEditorWhichHasTheKeysAfterIt) {
  CWinApp app(L"EditorFindOwnerTest");
  CFrameWnd* host = new CFrameWnd;
  ASSERT_TRUE(host->Create(NULL, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200)));
  app.m_pMainWnd = host;
  Reset("ab\rab");
  Place({0, 1}, {0, 1});
  ASSERT_EQ(frame->m_hWnd, ::GetActiveWindow());
  HWND owner = nullptr;
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* pDlg) {
    owner = ::GetWindow(pDlg->m_hWnd, GW_OWNER);
    Enter(pDlg, IDC_EDIT_TEXT, L"ab");
    return IDOK;
  });
  ZkPressKey('F', MK_CONTROL);
  EXPECT_EQ(0, ui.Pending());
  EXPECT_EQ(frame->m_hWnd, owner);
  EXPECT_EQ(frame->m_hWnd, ::GetActiveWindow());
  EXPECT_EQ(view->m_hWnd, ::GetFocus());
  EXPECT_EQ(CPoint(0, 1), Sel0());
  app.m_pMainWnd = nullptr;
  host->DestroyWindow();
}

TEST_F(FindReplace, WithoutAMatchTheDialogStaysAndStartsAgainAtTheTop) {
  Reset("abc\rx\rabc");
  Place({0, 1}, {0, 1});
  CZkUiScript ui;
  CPoint afterMiss(-1, -1);
  ui.OnDialog([&](CWnd* pDlg) {
    Enter(pDlg, IDC_EDIT_TEXT, L"zzz");
    return IDOK;
  });
  ui.OnDialog([&](CWnd* pDlg) {  // still open: asked again
    afterMiss = static_cast<CFindTextDlg*>(pDlg)->m_ptCurrentPos;
    Enter(pDlg, IDC_EDIT_TEXT, L"abc");
    return IDOK;
  });
  ZkPressKey('F', MK_CONTROL);
  EXPECT_EQ(0, ui.Pending());
  EXPECT_EQ(CPoint(0, 0), afterMiss);
  EXPECT_EQ(CPoint(0, 0), Sel0());  // from the top, not from the cursor's line
  EXPECT_EQ(CPoint(3, 0), Sel1());
}

TEST_F(FindReplace, AOneLineSelectionIsTheFindTextAndCancelStillRemembers) {
  CWinApp app(L"EditorFindCancelTest");
  app.SetRegistryKey(L"ZarnekTest");
  const wchar_t* section = L"CrystalEdit\\Find";
  Reset("\xD6\xD0\xCE\xC4 two\rthree");
  Place({0, 0}, {4, 0});
  CString text;
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* pDlg) {
    pDlg->GetDlgItem(IDC_EDIT_TEXT)->GetWindowText(text);
    Press(pDlg, IDC_EDIT_WHOLE_WORD);
    return IDCANCEL;
  });
  ZkPressKey('F', MK_CONTROL);
  EXPECT_EQ(CString(L"中文"), text);
  EXPECT_TRUE(view->HasLastSearch());
  EXPECT_STREQ("\xD6\xD0\xCE\xC4", view->GetLastSearchText());
  EXPECT_EQ(FIND_WHOLE_WORD, view->GetLastSearchFlags());
  EXPECT_EQ(1u, app.GetProfileInt(section, L"WholeWord", 0));
  EXPECT_EQ(0u, app.GetProfileInt(section, L"MatchCase", 7));
  EXPECT_EQ(CString(L"中文"), app.GetProfileString(section, L"FindWhat", L""));
  // A selection over two lines is not taken.
  Place({0, 0}, {2, 1});
  ui.OnDialog([&](CWnd* pDlg) {
    pDlg->GetDlgItem(IDC_EDIT_TEXT)->GetWindowText(text);
    return IDCANCEL;
  });
  ZkPressKey('F', MK_CONTROL);
  EXPECT_EQ(CString(L"中文"), text);
}

TEST_F(FindReplace, F3RepeatsTheSearchAndWrapsAndShiftF3GoesBack) {
  Reset("ab x\rab y ab\rzz");
  // Nothing searched yet: F3 does nothing and is disabled.
  Place({0, 2}, {0, 2});
  EXPECT_FALSE(UpdateEnabled(ID_EDIT_REPEAT));
  EXPECT_FALSE(UpdateEnabled(ID_EDIT_FIND_PREVIOUS));
  ZkPressKey(VK_F3);
  EXPECT_EQ(CPoint(0, 2), view->GetCursorPos());
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* pDlg) {
    Enter(pDlg, IDC_EDIT_TEXT, L"ab");
    return IDCANCEL;
  });
  Place({0, 0}, {0, 0});
  ZkPressKey('F', MK_CONTROL);
  EXPECT_TRUE(UpdateEnabled(ID_EDIT_REPEAT));
  EXPECT_TRUE(UpdateEnabled(ID_EDIT_FIND_PREVIOUS));
  const CPoint order[] = {{0, 0}, {0, 1}, {5, 1}, {0, 0}};
  Place({1, 2}, {1, 2});
  ZkPressKey(VK_F3);  // from the last line: wraps to the first match
  EXPECT_EQ(order[0], Sel0());
  for (int i = 1; i < 4; ++i) {
    ZkPressKey(VK_F3);
    EXPECT_EQ(order[i], Sel0()) << i;
    EXPECT_EQ(CPoint(order[i].x + 2, order[i].y), Sel1());
  }
  // Shift+F3 searches upward: first the rest of the cursor's line, then the
  // lines above; the flags stay.
  Place({5, 1}, {5, 1});
  ZkPressKey(VK_F3, MK_SHIFT);
  EXPECT_EQ(CPoint(5, 1), Sel0());
  ZkPressKey(VK_F3, MK_SHIFT);
  EXPECT_EQ(CPoint(0, 0), Sel0());
  EXPECT_EQ(0u, view->GetLastSearchFlags());
  // A text without a match: nothing changes.
  Reset("zz\rzz");
  Place({1, 1}, {1, 1});
  ZkPressKey(VK_F3);
  EXPECT_EQ(CPoint(1, 1), view->GetCursorPos());
  EXPECT_EQ(CPoint(1, 1), Sel0());
}

// --- replace -------------------------------------------------------------------------------------
struct ReplaceCase {
  const char* name;
  std::string text;
  CPoint anchor, cursor;
  const wchar_t* what;
  const wchar_t* with;
  bool selectionScope;
  std::vector<int> presses;
  std::string expect;
};

TEST_F(FindReplace, ReplaceActsOnWholeCharactersAndEnds) {
  const ReplaceCase cases[] = {
      {"two Chinese characters by a Latin word", "x\xD6\xD0\xCE\xC4y\xD6\xD0\xCE\xC4", {0, 0}, {0, 0}, L"中文", L"ab",
       false, {IDC_EDIT_REPLACE_ALL}, "xabyab"},
      {"a word by a text containing it, one pass", "ab ab\rab", {0, 0}, {0, 0}, L"ab", L"abab", false,
       {IDC_EDIT_REPLACE_ALL}, "abab abab|abab"},
      {"the first Replace only finds", "ab ab", {0, 0}, {0, 0}, L"ab", L"x", false, {IDC_EDIT_REPLACE}, "ab ab"},
      {"the second replaces", "ab ab", {0, 0}, {0, 0}, L"ab", L"x", false, {IDC_EDIT_REPLACE, IDC_EDIT_REPLACE},
       "x ab"},
      {"Find Next, then Replace", "ab ab", {0, 0}, {0, 0}, L"ab", L"x", false,
       {IDC_EDIT_FINDNEXT, IDC_EDIT_FINDNEXT, IDC_EDIT_REPLACE}, "ab x"},
      {"whole file from the cursor", "ab ab ab", {4, 0}, {4, 0}, L"ab", L"c", false, {IDC_EDIT_REPLACE_ALL},
       "ab ab c"},
      {"the selection scope follows its shrinking block", "ab ab ab ab", {3, 0}, {8, 0}, L"ab", L"c", true,
       {IDC_EDIT_REPLACE_ALL}, "ab c c ab"},
      {"the selection scope follows its growing block", "ab ab ab ab", {3, 0}, {8, 0}, L"ab", L"xyz", true,
       {IDC_EDIT_REPLACE_ALL}, "ab xyz xyz ab"},
      {"matches on many lines, none on some", "ab\rx\rab ab\r\rab", {0, 0}, {0, 0}, L"ab", L"c", false,
       {IDC_EDIT_REPLACE_ALL}, "c|x|c c||c"},
      {"a match found first is replaced with the rest", "ab ab ab", {0, 0}, {0, 0}, L"ab", L"c", false,
       {IDC_EDIT_FINDNEXT, IDC_EDIT_FINDNEXT, IDC_EDIT_REPLACE_ALL}, "ab c c"},
      {"nothing to replace", "xy\rz", {0, 0}, {0, 0}, L"ab", L"c", false, {IDC_EDIT_REPLACE_ALL}, "xy|z"},
      // Whole word stays on from here (the dialog keeps its options): after a
      // replacement the search goes on at its end as at a word's start.
      {"whole word resumes right after a replacement", "-a-a -ab", {0, 0}, {0, 0}, L"-a", L"X", false,
       {IDC_EDIT_WHOLE_WORD, IDC_EDIT_REPLACE_ALL}, "XX -ab"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(c.text);
    Place(c.anchor, c.cursor);
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* pDlg) {
      Enter(pDlg, IDC_EDIT_TEXT, c.what);
      Enter(pDlg, IDC_EDIT_REPLACE_WITH, c.with);
      if (c.selectionScope) Press(pDlg, IDC_EDIT_SCOPE_SELECTION);
      for (int id : c.presses) Press(pDlg, id);
      return IDCANCEL;
    });
    ZkPressKey('H', MK_CONTROL);
    EXPECT_EQ(0, ui.Pending());
    EXPECT_EQ(c.expect, Text());
  }
}

TEST_F(FindReplace, AnEmptyFindTextDisablesTheThreeButtons) {
  Reset("  ");
  Place({0, 0}, {0, 0});
  CZkUiScript ui;
  std::vector<BOOL> states;
  ui.OnDialog([&](CWnd* pDlg) {
    for (int id : {IDC_EDIT_FINDNEXT, IDC_EDIT_REPLACE, IDC_EDIT_REPLACE_ALL}) states.push_back(Enabled(pDlg, id));
    // Even pressed through their commands they do nothing.
    for (int id : {IDC_EDIT_FINDNEXT, IDC_EDIT_REPLACE, IDC_EDIT_REPLACE_ALL})
      pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    Enter(pDlg, IDC_EDIT_TEXT, L"x");
    for (int id : {IDC_EDIT_FINDNEXT, IDC_EDIT_REPLACE, IDC_EDIT_REPLACE_ALL}) states.push_back(Enabled(pDlg, id));
    return IDCANCEL;
  });
  ZkPressKey('H', MK_CONTROL);
  EXPECT_EQ((std::vector<BOOL>{FALSE, FALSE, FALSE, TRUE, TRUE, TRUE}), states);
  EXPECT_EQ("  ", Text());
}

TEST_F(FindReplace, EnterInTheReplaceDialogFindsTheNextMatchAndOnlyCancelCloses) {
  Reset("ab ab");
  Place({0, 0}, {0, 0});
  CZkUiScript ui;
  CPoint selStart(-1, -1), selEnd(-1, -1);
  ui.OnDialog([&](CWnd* pDlg) {
    Enter(pDlg, IDC_EDIT_TEXT, L"ab");
    ZkPressKey(VK_RETURN);
    ZkPressKey(VK_RETURN);
    selStart = Sel0();
    selEnd = Sel1();
    return 0;
  });
  ZkPressKey('H', MK_CONTROL);
  EXPECT_EQ(CPoint(3, 0), selStart);
  EXPECT_EQ(CPoint(5, 0), selEnd);
  int asked = 0;
  for (const CString& line : ui.m_log)
    if (line.Find(L"dialog") == 0) asked++;
  EXPECT_EQ(2, asked);  // still open after Enter; the default answer cancelled it
  EXPECT_EQ("ab ab", Text());
}

TEST_F(FindReplace, TheReplaceDialogOpensOnTheSelectionOrTheWordAndKeepsItsOptions) {
  CWinApp app(L"EditorReplaceTest");
  app.SetRegistryKey(L"ZarnekTest");
  const wchar_t* section = L"CrystalEdit\\Replace";
  app.WriteProfileString(section, L"ReplaceWith", L"new");
  app.WriteProfileInt(section, L"WholeWord", 1);
  Reset("one two\rthree");
  // Without a selection: the word at the cursor, no selection scope.
  Place({5, 0}, {5, 0});
  CString text, with;
  BOOL selectionEnabled = TRUE, wholeFile = FALSE, wholeWord = FALSE;
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* pDlg) {
    pDlg->GetDlgItem(IDC_EDIT_TEXT)->GetWindowText(text);
    pDlg->GetDlgItem(IDC_EDIT_REPLACE_WITH)->GetWindowText(with);
    selectionEnabled = Enabled(pDlg, IDC_EDIT_SCOPE_SELECTION);
    wholeFile = Checked(pDlg, IDC_EDIT_SCOPE_WHOLE_FILE);
    wholeWord = Checked(pDlg, IDC_EDIT_WHOLE_WORD);
    Press(pDlg, IDC_EDIT_MATCH_CASE);
    Enter(pDlg, IDC_EDIT_REPLACE_WITH, L"2");
    return IDCANCEL;
  });
  ZkPressKey('H', MK_CONTROL);
  EXPECT_EQ(CString(L"two"), text);
  EXPECT_EQ(CString(L"new"), with);
  EXPECT_FALSE(selectionEnabled);
  EXPECT_TRUE(wholeFile);
  EXPECT_TRUE(wholeWord);
  // Cancel handed the options back to the profile.
  EXPECT_EQ(1u, app.GetProfileInt(section, L"MatchCase", 0));
  EXPECT_EQ(1u, app.GetProfileInt(section, L"WholeWord", 0));
  EXPECT_EQ(CString(L"two"), app.GetProfileString(section, L"FindWhat", L""));
  EXPECT_EQ(CString(L"2"), app.GetProfileString(section, L"ReplaceWith", L""));

  // With a selection: its text, the scope enabled yet on the whole file; the
  // selection is shown meanwhile, follows the edits and comes back.
  Place({0, 0}, {3, 0});
  BOOL pushed = FALSE, inactive = FALSE;
  ui.OnDialog([&](CWnd* pDlg) {
    pDlg->GetDlgItem(IDC_EDIT_TEXT)->GetWindowText(text);
    selectionEnabled = Enabled(pDlg, IDC_EDIT_SCOPE_SELECTION);
    wholeFile = Checked(pDlg, IDC_EDIT_SCOPE_WHOLE_FILE);
    pushed = view->SelectionPushed();
    inactive = view->ShowsInactiveSelection();
    Press(pDlg, IDC_EDIT_WHOLE_WORD);  // off
    Enter(pDlg, IDC_EDIT_TEXT, L"t");
    Enter(pDlg, IDC_EDIT_REPLACE_WITH, L"TT");
    Press(pDlg, IDC_EDIT_REPLACE_ALL);
    return IDCANCEL;
  });
  ZkPressKey('H', MK_CONTROL);
  EXPECT_EQ(CString(L"one"), text);
  EXPECT_TRUE(selectionEnabled);
  EXPECT_TRUE(wholeFile);
  EXPECT_TRUE(pushed);
  EXPECT_TRUE(inactive);
  EXPECT_FALSE(view->SelectionPushed());
  EXPECT_FALSE(view->ShowsInactiveSelection());
  EXPECT_EQ("one TTwo|TThree", Text());
  EXPECT_EQ(CPoint(0, 0), Sel0());
  EXPECT_EQ(CPoint(3, 0), Sel1());
  // Each of the two replacements is undone in two steps, the last first.
  ZkPressKey('Z', MK_CONTROL);
  EXPECT_EQ("one TTwo|hree", Text());
  ZkPressKey('Z', MK_CONTROL);
  EXPECT_EQ("one TTwo|three", Text());
  ZkPressKey('Z', MK_CONTROL);
  ZkPressKey('Z', MK_CONTROL);
  EXPECT_EQ("one two|three", Text());
}

// Replace All leaves the history that Replace pressed once per match leaves:
// each replacement is two undo steps, the removal ("Delete Selection") and
// the insertion ("Replace"); the lines it passes keep their bookmarks, and
// the last replacement is selected.
TEST_F(FindReplace, ReplaceAllIsTwoUndoStepsPerMatchAndKeepsTheLinesBookmarks) {
  struct Case {
    const char* name;
    std::string text;  // lines ended by "|"
    const wchar_t* with;
    std::string expect;
    int matches;
    int markedBefore, markedAfter;  // the line of bookmark 3, before and after
    CPoint selStart, selEnd;
  } cases[] = {
      {"one line for one", "ab|x|ab ab|ab", L"cd", "cd|x|cd cd|cd", 4, 1, 1, {0, 3}, {2, 3}},
      {"to a longer text", "ab|x|yab", L"long", "long|x|ylong", 2, 1, 1, {1, 2}, {5, 2}},
      {"bytes no code page knows stay as they were", "ab|\xFF\xFE\x80|ab", L"c", "c|\xFF\xFE\x80|c", 2, 1, 1, {0, 2}, {1, 2}},
      {"a zero byte in between", std::string("ab|x\0y|ab ab", 12), L"c", std::string("c|x\0y|c c", 9), 3, 1, 1, {2, 2}, {3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    for (char& ch : text)
      if (ch == '|') ch = '\r';
    // A zero byte comes into its line after the text, as Reset takes a C string.
    std::string placed = text;
    for (char& ch : placed)
      if (!ch) ch = '#';
    Reset(placed);
    for (int y = 0, from = 0; y < buf.GetLineCount(); from += buf.GetLineLength(y++) + 1)
      std::memcpy(buf.GetLineChars(y), text.data() + from, (size_t)buf.GetLineLength(y));
    buf.SetLineFlag(c.markedBefore, LF_BOOKMARK(3), TRUE);
    Place({0, 0}, {0, 0});
    ReplaceAll(L"ab", c.with);
    EXPECT_EQ(c.expect, Text());
    EXPECT_EQ(c.markedAfter, buf.GetLineWithFlag(LF_BOOKMARK(3)));
    EXPECT_EQ(c.selStart, Sel0());
    EXPECT_EQ(c.selEnd, Sel1());
    EXPECT_EQ(c.selEnd, view->GetCursorPos());
    ASSERT_EQ(2 * c.matches, buf.GetUndoRecordCount());
    char description[64] = "";
    char* p = description;
    buf.GetUndoDescription(p);
    EXPECT_STREQ("Replace", description);
    // The first Undo takes the last new text away; the second brings its match back.
    ZkPressKey('Z', MK_CONTROL);
    buf.GetUndoDescription(p);
    EXPECT_STREQ("Delete Selection", description);
    ZkPressKey('Z', MK_CONTROL);
    for (int i = 2; i < 2 * c.matches; ++i) {
      EXPECT_TRUE(buf.CanUndo());
      ZkPressKey('Z', MK_CONTROL);
    }
    EXPECT_EQ(c.text, Text());
    EXPECT_FALSE(buf.CanUndo());
    for (int i = 0; i < 2 * c.matches; ++i) ZkPressKey('Y', MK_CONTROL);
    EXPECT_EQ(c.expect, Text());
    EXPECT_FALSE(buf.CanRedo());
  }
  // The records of the first case, as the presses one by one make them.
  Reset("ab\rx\rab ab");
  Place({0, 0}, {0, 0});
  ReplaceAll(L"ab", L"cde");
  std::vector<std::string> records;
  for (int i = 0; i < buf.GetUndoRecordCount(); ++i) {
    const CCrystalTextBuffer::SUndoRecord& ur = buf.GetUndoRecord(i);
    char line[96];
    std::snprintf(line, sizeof line, "%03lx %d,%d-%d,%d %d %s", (unsigned long)ur.m_dwFlags, (int)ur.m_ptStartPos.x,
                  (int)ur.m_ptStartPos.y, (int)ur.m_ptEndPos.x, (int)ur.m_ptEndPos.y, ur.m_nAction, ur.GetText());
    records.push_back(line);
  }
  EXPECT_EQ((std::vector<std::string>{"100 0,0-2,0 2 ab", "101 0,0-3,0 8 cde", "100 0,2-2,2 2 ab",
                                      "101 0,2-3,2 8 cde", "100 4,2-6,2 2 ab", "101 4,2-7,2 8 cde"}),
            records);
  EXPECT_EQ(6, buf.GetUndoPosition());
  EXPECT_TRUE(buf.IsModified());
}

// Replace All over more matches than the history holds: the limit drops the
// oldest replacements' records as the presses one by one would, and Undo
// goes back through the last ones.
TEST_F(FindReplace, ReplaceAllOverManyLinesKeepsTheUndoLimit) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "v" + std::to_string(i) + " = Target;" + (i + 1 < 3000 ? "\r" : "");
  Reset(text);
  Place({0, 0}, {0, 0});
  ReplaceAll(L"Target", L"Goal");
  EXPECT_EQ("v2999 = Goal;", std::string(buf.GetLineChars(2999), buf.GetLineLength(2999)));
  EXPECT_EQ(std::string::npos, Text().find("Target"));
  // 1024 records: the last 512 replacements.
  ASSERT_EQ(1024, buf.GetUndoRecordCount());
  EXPECT_EQ(CPoint(8, 2488), buf.GetUndoRecord(0).m_ptStartPos);
  for (int i = 0; i < 1024; ++i) {
    CPoint caret;
    ASSERT_TRUE(buf.CanUndo());
    buf.Undo(caret);
  }
  EXPECT_FALSE(buf.CanUndo());
  EXPECT_EQ("v2487 = Goal;", std::string(buf.GetLineChars(2487), buf.GetLineLength(2487)));
  EXPECT_EQ("v2488 = Target;", std::string(buf.GetLineChars(2488), buf.GetLineLength(2488)));
  EXPECT_EQ("v2999 = Target;", std::string(buf.GetLineChars(2999), buf.GetLineLength(2999)));
}

namespace {

// The replace dialog with a new text that holds line breaks, which its
// one-line field cannot take: opened as the edit view opens it.
class CBreakingReplaceDlg : public CEditReplaceDlg {
 public:
  CBreakingReplaceDlg(CCrystalEditView* pView, const wchar_t* with) : CEditReplaceDlg(pView), m_sWith(with) {}

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CEditReplaceDlg::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate) m_sNewText = m_sWith;
  }
  CString m_sWith;
};

struct ReplaceAllCase {
  const char* name;
  std::string text;
  const wchar_t* what;
  const wchar_t* with;
  CPoint anchor, cursor;
  bool matchCase, wholeWord, selectionScope;
  std::vector<int> before;  // buttons pressed first
  std::vector<std::pair<int, DWORD>> marks;
  int history;  // 0 none; 1 two groups of three records, saved; 2 the same with the second undone
};

}  // namespace

// Replace All against Replace pressed again and again: the text, the lines'
// flags, every undo record, the undo and saved positions, the modified flag,
// the dialog's positions and block, the selection, places held by another
// view, and the texts after each Undo and then each Redo all come out the same.
TEST_F(FindReplace, ReplaceAllLeavesWhatReplacePressedForEachMatchLeaves) {
  const std::string zh = "\xD6\xD0\xCE\xC4";  // 中文
  std::string manyLines;
  for (int i = 0; i < 700; ++i) manyLines += std::string(i ? "\r" : "") + "ab ab";
  const std::vector<int> none;
  const ReplaceAllCase cases[] = {
      {"one line, several matches", "ab xab ab abab", L"ab", L"cd", {0, 0}, {0, 0}, false, false, false, none, {}, 0},
      {"many lines, a longer text", "ab\rx\rab ab\r\rxx ab", L"ab", L"long text", {0, 0}, {0, 0}, false, false,
       false, none, {}, 0},
      {"a shorter text", "abc abc\rzabc", L"abc", L"q", {0, 0}, {0, 0}, false, false, false, none, {}, 0},
      {"an empty text", "abc abcabc\rabc", L"abc", L"", {0, 0}, {0, 0}, false, false, false, none, {}, 0},
      {"Chinese text", zh + " x" + zh + "\r" + zh + zh + "y", L"中文", L"ab", {0, 0}, {0, 0}, false, false, false,
       none, {}, 0},
      {"Latin text into Chinese, trail bytes that look Latin", "\x81\x41" "a A\x81\x61" "a\rA", L"a", L"中文",
       {0, 0}, {0, 0}, false, false, false, none, {}, 0},
      {"the new text holds the find text", "ab ab\rabab", L"ab", L"xabx", {0, 0}, {0, 0}, false, false, false, none,
       {}, 0},
      {"whole words", "ab ab_ab ab\rxab ab", L"ab", L"c", {0, 0}, {0, 0}, false, true, false, none, {}, 0},
      {"whole word resumes after a replacement", "-a-a -ab", L"-a", L"X", {0, 0}, {0, 0}, false, true, false, none,
       {}, 0},
      {"case kept", "Ab ab AB ab", L"ab", L"c", {0, 0}, {0, 0}, true, false, false, none, {}, 0},
      {"case folded", "Ab ab AB aB", L"ab", L"c", {0, 0}, {0, 0}, false, false, false, none, {}, 0},
      {"from the cursor on", "ab ab\rab ab\rab", L"ab", L"cd", {3, 1}, {3, 1}, false, false, false, none, {}, 0},
      {"a match found first", "ab ab ab\rab", L"ab", L"c", {0, 0}, {0, 0}, false, false, false,
       {IDC_EDIT_FINDNEXT, IDC_EDIT_FINDNEXT}, {}, 0},
      {"a selection scope that shrinks", "ab ab ab ab\rab", L"ab", L"c", {3, 0}, {8, 0}, false, false, true, none,
       {}, 0},
      {"a selection scope over lines that grows", "ab ab\rab ab\rab ab\rab", L"ab", L"xyz", {3, 0}, {4, 2}, false,
       false, true, none, {}, 0},
      {"a selection scope that ends where a match starts", "ab ab ab ab", L"ab", L"c", {0, 0}, {6, 0}, false, false,
       true, none, {}, 0},
      {"a line break in the new text brings a match to the block's end", "ab ab ab\rzz\rzzzz", L"ab", L"1\r\n2",
       {0, 0}, {2, 2}, false, false, true, none, {}, 0},
      {"a selection scope that ends inside a match", "ab ab ab", L"ab", L"c", {0, 0}, {4, 0}, false, false, true,
       none, {}, 0},
      {"the whole file with a selection", "ab ab ab\rab ab", L"ab", L"xyz", {3, 0}, {4, 1}, false, false, false, none,
       {}, 0},
      {"a line break in the new text", "ab ab\rx ab\rab", L"ab", L"1\r\n2", {0, 0}, {0, 0}, false, false, false, none,
       {}, 0},
      {"a line break in the new text, selection scope", "ab ab ab\rab ab\rab", L"ab", L"1\r\n2", {0, 0}, {5, 1},
       false, false, true, none, {}, 0},
      {"bookmarks and flags on the lines", "ab\rx ab ab\rab\ry", L"ab", L"1\r\n2", {0, 0}, {0, 0}, false, false, false,
       none, {{0, LF_BOOKMARKS}, {1, LF_BOOKMARK(3)}, {2, LF_BREAKPOINT}, {3, LF_BOOKMARKS}}, 0},
      {"no match", "xy\rz", L"ab", L"c", {0, 0}, {0, 0}, false, false, false, none, {}, 0},
      {"past the undo limit, after a saved history", manyLines, L"ab", L"c", {0, 0}, {0, 0}, false, false, false,
       none, {}, 1},
      {"just past the undo limit, where the oldest group goes", manyLines.substr(0, 255 * 6 - 1), L"ab", L"c", {0, 0},
       {0, 0}, false, false, false, none, {}, 1},
      {"a redo history goes", "ab ab\rab", L"ab", L"cd", {0, 0}, {0, 0}, false, false, false, none, {}, 2},
  };
  auto run = [&](const ReplaceAllCase& c, bool stepByStep) {
    std::vector<std::string> out;
    Reset(c.text);
    for (const auto& m : c.marks) buf.SetLineFlag(m.first, m.second, TRUE, FALSE);
    if (c.history) {
      for (int g = 0; g < 2; ++g) {
        int el, ec;
        buf.BeginUndoGroup();
        for (int i = 0; i < 3; ++i) buf.InsertText(view, 0, 0, "#", el, ec, CE_ACTION_TYPING);
        buf.FlushUndoGroup(view);
      }
      CStringArray saved;
      buf.Save(saved, TRUE);
      CPoint caret;
      if (c.history == 2) buf.Undo(caret);
    }
    Place(c.anchor, c.cursor);
    edit_history::PlaceWatcher watcher;
    watcher.Watch(buf);
    buf.AddView(&watcher);
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* pDlg) {
      CEditReplaceDlg* dlg = dynamic_cast<CEditReplaceDlg*>(pDlg);
      if (!dlg) {
        ADD_FAILURE() << "not the replace dialog";
        return IDCANCEL;
      }
      auto check = [&](int id, bool on) { ((CButton*)pDlg->GetDlgItem(id))->SetCheck(on ? BST_CHECKED : BST_UNCHECKED); };
      auto click = [&](int id) { pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
      Enter(pDlg, IDC_EDIT_TEXT, c.what);
      Enter(pDlg, IDC_EDIT_REPLACE_WITH, c.with);
      check(IDC_EDIT_MATCH_CASE, c.matchCase);
      check(IDC_EDIT_WHOLE_WORD, c.wholeWord);
      check(IDC_EDIT_SCOPE_SELECTION, c.selectionScope);
      check(IDC_EDIT_SCOPE_WHOLE_FILE, !c.selectionScope);
      for (int id : c.before) click(id);
      if (stepByStep) {
        if (!dlg->m_bFound) click(IDC_EDIT_REPLACE);
        for (int n = 0; dlg->m_bFound && n < 10000; ++n) click(IDC_EDIT_REPLACE);
      } else {
        click(IDC_EDIT_REPLACE_ALL);
      }
      out.push_back("found " + std::to_string(dlg->m_bFound) + " at " + edit_history::Pt(dlg->m_ptFoundAt) + " current " +
                    edit_history::Pt(dlg->m_ptCurrentPos) + " block " + edit_history::Pt(dlg->m_ptBlockBegin) + " " + edit_history::Pt(dlg->m_ptBlockEnd));
      out.push_back("selection " + edit_history::Pt(Sel0()) + " " + edit_history::Pt(Sel1()) + " cursor " + edit_history::Pt(view->GetCursorPos()) +
                    " anchor " + edit_history::Pt(view->GetAnchor()));
      return IDCANCEL;
    });
    if (std::wcschr(c.with, L'\r')) {
      CBreakingReplaceDlg dlg(view, c.with);
      dlg.m_nScope = 1;
      dlg.m_bEnableScopeSelection = view->IsSelection();
      dlg.m_ptCurrentPos = view->IsSelection() ? Sel0() : view->GetCursorPos();
      dlg.m_ptBlockBegin = Sel0();
      dlg.m_ptBlockEnd = Sel1();
      dlg.DoModal();
    } else {
      ZkPressKey('H', MK_CONTROL);
    }
    buf.RemoveView(&watcher);
    EXPECT_EQ(0, ui.Pending());
    out.push_back("after " + edit_history::Pt(Sel0()) + " " + edit_history::Pt(Sel1()) + " cursor " + edit_history::Pt(view->GetCursorPos()));
    edit_history::Describe(buf, watcher, out);
    return out;
  };
  for (const ReplaceAllCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> stepwise = run(c, true);
    const std::vector<std::string> all = run(c, false);
    // The presses did replace (the loop is a real reference), except where nothing matches.
    const bool replaced = std::any_of(stepwise.begin(), stepwise.end(), [](const std::string& s) {
      return s.compare(0, 7, "record ") == 0 && s.find(" 8 ") != std::string::npos;
    });
    EXPECT_EQ(std::string(c.name) != "no match", replaced);
    edit_history::ExpectSame(stepwise, all);
  }
}

// --- bookmarks -------------------------------------------------------------------------------------
TEST_F(FindReplace, NumberedBookmarksMoveAndAreVisited) {
  Reset(Lines(30));
  Place({2, 10}, {2, 10});
  ZkPressKey('3', MK_CONTROL);
  EXPECT_EQ(10, buf.GetLineWithFlag(LF_BOOKMARK(3)));
  Place({1, 20}, {1, 20});
  ZkPressKey('3', MK_CONTROL);
  EXPECT_EQ(20, buf.GetLineWithFlag(LF_BOOKMARK(3)));
  EXPECT_FALSE(buf.GetLineFlags(10) & LF_BOOKMARK(3));
  ZkPressKey('5', MK_CONTROL);
  Place({0, 0}, {0, 0});
  ZkPressKey('3', 0x20);
  EXPECT_EQ(CPoint(0, 20), view->GetCursorPos());
  EXPECT_EQ(CPoint(0, 20), Sel0());
  EXPECT_EQ(CPoint(0, 20), Sel1());
  ZkPressKey('4', 0x20);  // not set: nothing happens
  EXPECT_EQ(CPoint(0, 20), view->GetCursorPos());
  // Toggling on its own line removes it.
  ZkPressKey('3', MK_CONTROL);
  EXPECT_EQ(-1, buf.GetLineWithFlag(LF_BOOKMARK(3)));
  ZkPressKey('3', MK_CONTROL);
  view->SendMessage(WM_COMMAND, ID_EDIT_CLEAR_BOOKMARKS);
  EXPECT_EQ(-1, buf.GetLineWithFlag(LF_BOOKMARK(3)));
  EXPECT_EQ(-1, buf.GetLineWithFlag(LF_BOOKMARK(5)));
}

// At twice the usual scale the margin's pin is twice as large: its ink
// reaches past the usual pin's width.
TEST_F(FindReplace, AtTwiceTheScaleTheBookmarksPinIsTwiceAsLarge) {
  ZkScreenDpiForTest twice(192);
  Reset(Lines(8));
  Place({1, 2}, {1, 2});
  ZkPressKey(VK_F2, MK_CONTROL);
  ASSERT_TRUE(view->HasPlainBookmarks());
  HBITMAP shot = ZkRenderWindow(view->m_hWnd);
  int w = 0, h = 0;
  const DWORD* px = ZkBitmapPixels(shot, &w, &h);
  ASSERT_NE(nullptr, px);
  const int line = view->GetLineHeight();
  int within = 0, beyond = 0;  // the pin's blue within the usual pin's width (and the border) and past it
  for (int y = 2 * line; y < 3 * line && y < h; ++y)
    for (int x = 0; x < 24 && x < w; ++x)
      if ((px[(size_t)y * w + x] & 0xFFFFFF) == 0x1F4FBF) ++(x < 12 ? within : beyond);
  DeleteObject(shot);
  EXPECT_GT(within, 0);
  EXPECT_GT(beyond, 0) << "the pin at twice its width";
}

TEST_F(FindReplace, PlainBookmarksAreToggledVisitedWithWrapAndCleared) {
  Reset(Lines(8));
  EXPECT_FALSE(UpdateEnabled(ID_EDIT_GOTO_NEXT_BOOKMARK));
  for (int line : {2, 5}) {
    Place({1, line}, {1, line});
    ZkPressKey(VK_F2, MK_CONTROL);
  }
  EXPECT_TRUE(view->HasPlainBookmarks());
  EXPECT_TRUE(UpdateEnabled(ID_EDIT_GOTO_NEXT_BOOKMARK));
  EXPECT_TRUE(UpdateEnabled(ID_EDIT_GOTO_PREV_BOOKMARK));
  EXPECT_TRUE(UpdateEnabled(ID_EDIT_CLEAR_ALL_BOOKMARKS));
  Place({0, 0}, {0, 0});
  std::vector<int> visited;
  for (int i = 0; i < 3; ++i) {
    ZkPressKey(VK_F2);
    visited.push_back(view->GetCursorPos().y);
  }
  EXPECT_EQ((std::vector<int>{2, 5, 2}), visited);
  visited.clear();
  for (int i = 0; i < 2; ++i) {
    ZkPressKey(VK_F2, MK_SHIFT);
    visited.push_back(view->GetCursorPos().y);
  }
  EXPECT_EQ((std::vector<int>{5, 2}), visited);
  EXPECT_EQ(0, view->GetCursorPos().x);

  // The margin shows the pin on both lines.
  ctrl_test::TempDir dir;
  ASSERT_TRUE(ZkWindowToPng(view->m_hWnd, dir.W("bookmarks.png")));
  int h = view->GetLineHeight();
  std::string count = ZkRunCommand(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('RGB'); "
      "h=int(sys.argv[2]); print(' '.join(str(sum(1 for x in range(0,9) for y in range(l*h,(l+1)*h) "
      "if im.getpixel((x,y))==(0x1F,0x4F,0xBF))) for l in range(6)))\" '" +
      (dir / "bookmarks.png") + "' " + std::to_string(h));
  std::vector<int> ink;
  for (size_t p = 0, q; p < count.size(); p = q + 1) {
    q = count.find_first_of(" \n", p);
    if (q == std::string::npos) q = count.size();
    if (q > p) ink.push_back(std::stoi(count.substr(p, q - p)));
  }
  ASSERT_EQ(6u, ink.size()) << count;
  EXPECT_EQ(0, ink[0]);
  EXPECT_GT(ink[2], 20);
  EXPECT_EQ(0, ink[3]);
  EXPECT_GT(ink[5], 20);

  // Toggling one off keeps the other; clearing all disables the commands.
  Place({0, 2}, {0, 2});
  ZkPressKey(VK_F2, MK_CONTROL);
  EXPECT_TRUE(view->HasPlainBookmarks());
  EXPECT_EQ(5, buf.FindNextBookmarkLine(0));
  ZkPressKey(VK_F2, MK_CONTROL | MK_SHIFT);
  EXPECT_FALSE(view->HasPlainBookmarks());
  EXPECT_FALSE(buf.GetLineFlags(5) & LF_BOOKMARKS);
  EXPECT_FALSE(UpdateEnabled(ID_EDIT_GOTO_NEXT_BOOKMARK));
  EXPECT_FALSE(UpdateEnabled(ID_EDIT_CLEAR_ALL_BOOKMARKS));
}

}  // namespace editor_test
