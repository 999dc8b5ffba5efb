// The edit view as a user types into it: characters (Chinese ones whole),
// overwrite mode, Enter with automatic indentation, Delete and Backspace,
// Tab and Shift+Tab on blocks, cut and paste, undo and redo with their menu
// texts, a read-only text, and script files opened and saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "ctrl_test_util.h"
#include "editor_view_fixture.h"

namespace editor_test {

// Drives the edit view by simulated keys, typed text and menu commands, then compares the text,
// cursor, selection and undo history with what is expected. Each test first calls Reset, which
// refills the buffer and opens the view on its first call, then Place to set cursor and selection.
// Edits go through the view into the fixture's buffer, and Text() reads that buffer back with its
// lines joined by '|'. Positions are (byte offset, line), so a Chinese character in GBK moves x by
// two.
IMPLEMENT_DYNCREATE(CEditProbeView, CCrystalEditView)

namespace {

// GBK: 中 D6D0, 文 CEC4.
const char kZhongGbk[] = "\xD6\xD0";

// Holds either text or a key: Run looks at typed first and uses vk and mods only when it is empty,
// so a step with empty text would press key 0.
struct Step {
  std::wstring typed;  // characters typed, or else a key
  UINT vk;
  UINT mods;
};
Step T(const wchar_t* text) { return Step{text, 0, 0}; }
Step K(UINT vk, UINT mods = 0) { return Step{L"", vk, mods}; }

// One row of the table test. The cursor may lie before the anchor, as in {3, 0}, {1, 0}, to cover
// a selection made backwards.
struct EditCase {
  const char* name;
  std::string text;  // lines separated by CR
  CPoint anchor, cursor;
  bool overwrite;
  std::vector<Step> steps;
  // A literal '|' in the text would look like a line break here, so the inputs must not contain
  // one.
  std::string expect;  // lines joined by '|'
  CPoint expectCursor;
  // Has to list the whole history: after the last entry the test demands that nothing is left to
  // undo. An empty list therefore states that the steps recorded no edit.
  std::vector<std::string> undone;  // the text after each Ctrl+Z
  // The default (-1, -1) means the selection is not checked; only rows about block indentation
  // fill these in.
  CPoint expectSelStart = CPoint(-1, -1), expectSelEnd = CPoint(-1, -1);
};

}  // namespace

// Both helpers use the view, which is null until the first Reset, so a test must call Reset before
// them.
class EditViewTyping : public EditViewTest {
 protected:
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (!s.typed.empty())
        ZkTypeText(s.typed.c_str());
      else
        ZkPressKey(s.vk, s.mods);
    }
  }
  // The text of a menu item after its update handler ran; enabled in *pEnabled.
  CString MenuText(UINT nID, BOOL* pEnabled) {
    // Builds a one-item popup, lets the view's update handler work on it as if the menu were
    // opening, and reads the result back from the item.
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, nID, L"item");
    CCmdUI ui;
    ui.m_nID = nID;
    ui.m_nIndex = 0;
    ui.m_nIndexMax = 1;
    ui.m_pMenu = &menu;
    // FALSE keeps the item enabled when no handler takes the command, so an enabled result alone
    // does not prove that a handler ran.
    ui.DoUpdate(view, FALSE);
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    if (pEnabled) *pEnabled = !(menu.GetMenuState(0, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
    menu.DestroyMenu();
    return text;
  }
};

// Undo groups as the rows show them: "ab c" is undone to "ab" and then to "", because the space
// begins a new group. Enter after "\t\tx" first adds the line break and then the two TABs, so the
// first Ctrl+Z removes only the TABs and the second the break.
TEST_F(EditViewTyping, KeysAndCharactersChangeTheTextAndUndoInGroups) {
  const std::string zh = std::string("a") + kZhongGbk + "b";
  const EditCase cases[] = {
      {"a Chinese character goes in whole", "ab", {2, 0}, {2, 0}, false, {T(L"中")},
       std::string("ab") + kZhongGbk, {4, 0}, {"ab"}},
      {"one Backspace removes both of its bytes", "ab", {2, 0}, {2, 0}, false, {T(L"中"), K(VK_BACK)}, "ab", {2, 0},
       {std::string("ab") + kZhongGbk, "ab"}},
      {"typing after a space is a new undo step", "", {0, 0}, {0, 0}, false, {T(L"ab c")}, "ab c", {4, 0},
       {"ab", ""}},
      {"Enter copies the indentation as a step of its own", "\t\tx", {3, 0}, {3, 0}, false, {T(L"\n")},
       "\t\tx|\t\t", {2, 1}, {"\t\tx|", "\t\tx"}},
      {"Enter without indentation", "x", {1, 0}, {1, 0}, false, {T(L"\n")}, "x|", {0, 1}, {"x"}},
      {"Enter replaces the selection in one step", "abcd", {1, 0}, {3, 0}, false, {T(L"\n")}, "a|d", {0, 1},
       {"abcd"}},
      {"Enter in overwrite mode moves to the next line", "  ab\rcd", {1, 0}, {1, 0}, true, {T(L"\n")}, "  ab|cd",
       {0, 1}, {}},
      {"Enter in overwrite mode on the last line breaks it", "ab\r  cd", {3, 1}, {3, 1}, true, {T(L"\n")},
       "ab|  c|d", {0, 2}, {"ab|  cd"}},
      {"a letter in overwrite mode replaces a Chinese character", zh, {1, 0}, {1, 0}, true, {T(L"x")}, "axb",
       {2, 0}, {zh}},
      {"overwrite at the line end appends", "ab", {2, 0}, {2, 0}, true, {T(L"c")}, "abc", {3, 0}, {"ab"}},
      {"typing replaces the selection", "abcd", {3, 0}, {1, 0}, false, {T(L"x")}, "axd", {2, 0}, {"abcd"}},
      {"control characters are ignored", "ab", {1, 0}, {1, 0}, false, {T(L"\x01\x1b")}, "ab", {1, 0}, {}},
      {"Delete at the end of the text does nothing", "a\rb", {1, 1}, {1, 1}, false, {K(VK_DELETE)}, "a|b", {1, 1},
       {}},
      {"Backspace at the start of the text does nothing", "a\rb", {0, 0}, {0, 0}, false, {K(VK_BACK)}, "a|b",
       {0, 0}, {}},
      {"Delete at a line end joins the lines", "a\rb", {1, 0}, {1, 0}, false, {K(VK_DELETE)}, "ab", {1, 0}, {"a|b"}},
      {"Delete before a Chinese character removes it whole", zh, {1, 0}, {1, 0}, false, {K(VK_DELETE)}, "ab",
       {1, 0}, {zh}},
      {"Backspace at a line start joins the lines", "a\rb", {0, 1}, {0, 1}, false, {K(VK_BACK)}, "ab", {1, 0},
       {"a|b"}},
      {"Backspace with a selection deletes it", "abcd", {1, 0}, {3, 0}, false, {K(VK_BACK)}, "ad", {1, 0}, {"abcd"}},
      {"Tab inserts a TAB over the selection", "abcd", {1, 0}, {3, 0}, false, {K(VK_TAB)}, "a\td", {2, 0},
       {"abcd"}},
      {"Tab in overwrite mode moves to the next tab stop", "abcdefgh", {1, 0}, {1, 0}, true, {K(VK_TAB)},
       "abcdefgh", {4, 0}, {}},
      {"Tab in overwrite mode stops after a TAB", "a\tbcdefgh", {0, 0}, {0, 0}, true, {K(VK_TAB), K(VK_TAB)},
       "a\tbcdefgh", {6, 0}, {}},
      {"Shift+Tab moves back to the tab stop before", "abcdefghij", {6, 0}, {6, 0}, false, {K(VK_TAB, MK_SHIFT)},
       "abcdefghij", {4, 0}, {}},
      {"Shift+Tab from a tab stop goes one tab back", "abcdefghij", {8, 0}, {8, 0}, false, {K(VK_TAB, MK_SHIFT)},
       "abcdefghij", {4, 0}, {}},
      {"Shift+Tab across a TAB", "\tabcdef", {4, 0}, {4, 0}, false, {K(VK_TAB, MK_SHIFT)}, "\tabcdef", {1, 0}, {}},
      {"block indent over lines 2 to 4", "l0\rl1\rline2\rl3\rl4\rl5\rl6", {3, 2}, {0, 5}, false, {K(VK_TAB)},
       "l0|l1|\tline2|\tl3|\tl4|l5|l6", {0, 5}, {"l0|l1|line2|l3|l4|l5|l6"}, {0, 2}, {0, 5}},
      {"block indent up to the end of the last line", "ab\rcd", {1, 0}, {1, 1}, false, {K(VK_TAB)}, "\tab|\tcd",
       {3, 1}, {"ab|cd"}, {0, 0}, {3, 1}},
      {"block outdent of six spaces and of two spaces and a TAB", "      a\r  \tb\rc", {2, 0}, {1, 1}, false,
       {K(VK_TAB, MK_SHIFT)}, "  a|b|c", {0, 2}, {"      a|  \tb|c"}, {0, 0}, {0, 2}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comes first because it opens the view in the first round. Later rounds reuse that view,
    // which is why the overwrite mode is set for each row, also when it is false.
    Reset(c.text);
    view->SetOverwriteMode(c.overwrite);
    Place(c.anchor, c.cursor);
    Run(c.steps);
    EXPECT_EQ(c.expect, Text());
    EXPECT_EQ(c.expectCursor, view->GetCursorPos());
    // Looks at x alone, as a real position never has a negative one.
    if (c.expectSelStart.x >= 0) {
      EXPECT_EQ(c.expectSelStart, Sel0());
      EXPECT_EQ(c.expectSelEnd, Sel1());
    }
    for (const std::string& t : c.undone) {
      ZkPressKey('Z', MK_CONTROL);
      EXPECT_EQ(t, Text());
    }
    // Catches an edit split into more undo steps than the row lists.
    EXPECT_FALSE(buf.CanUndo());
  }
}

// Both bytes must share one record; with a record per byte, a single Undo could leave half a
// character in the text.
TEST_F(EditViewTyping, AChineseCharacterIsOneUndoRecord) {
  Reset("");
  ZkTypeText(L"中");
  // Stops the test on failure, since the next lines read record 0.
  ASSERT_EQ(1, buf.GetUndoRecordCount());
  EXPECT_STREQ(kZhongGbk, buf.GetUndoRecord(0).GetText());
  EXPECT_EQ(CE_ACTION_TYPING, buf.GetUndoRecord(0).m_nAction);
  // Redo puts back what Undo took.
  ZkPressKey('Z', MK_CONTROL);
  EXPECT_EQ("", Text());
  ZkPressKey('Y', MK_CONTROL);
  EXPECT_EQ(kZhongGbk, Text());
  EXPECT_EQ(CPoint(2, 0), view->GetCursorPos());
}

TEST_F(EditViewTyping, BackspaceAtALineStartCanBeSwitchedOff) {
  Reset("a\rb");
  view->SetDisableBSAtSOL(TRUE);
  Place({0, 1}, {0, 1});
  ZkPressKey(VK_BACK);
  EXPECT_EQ("a|b", Text());
  view->SetDisableBSAtSOL(FALSE);
  // Switched off before Reset on purpose, to show that Reset brings it back.
  view->SetAutoIndent(FALSE);
  Reset("  a");
  Place({3, 0}, {3, 0});
  ZkTypeText(L"\n");
  EXPECT_EQ("  a|  ", Text());  // a reset turns automatic indentation on again
  view->SetAutoIndent(FALSE);
  ZkTypeText(L"\n");
  EXPECT_EQ("  a|  |", Text());
}

TEST_F(EditViewTyping, TheInsertKeyTogglesOverwriteAndItsIndicators) {
  Reset("ab");
  EXPECT_FALSE(view->GetOverwriteMode());
  ZkPressKey(VK_INSERT);
  EXPECT_TRUE(view->GetOverwriteMode());
  BOOL enabled = FALSE;
  // An indicator counts as lit when its update handler enables it, so MenuText can probe status
  // bar panes as well as menu items.
  MenuText(ID_INDICATOR_OVR, &enabled);
  EXPECT_TRUE(enabled);
  // MenuText does not report check marks, so this item gets a menu that outlives the update and
  // can be read afterwards.
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ID_EDIT_SWITCH_OVRMODE, L"Overwrite");
  CCmdUI ui;
  ui.m_nID = ID_EDIT_SWITCH_OVRMODE;
  ui.m_nIndex = 0;
  ui.m_pMenu = &menu;
  ui.DoUpdate(view, FALSE);
  EXPECT_TRUE(menu.GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
  ZkPressKey(VK_INSERT);
  // The check mark changes only when the update runs again, not by the key press itself.
  ui.DoUpdate(view, FALSE);
  EXPECT_FALSE(menu.GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
  MenuText(ID_INDICATOR_OVR, &enabled);
  EXPECT_FALSE(enabled);
  MenuText(ID_EDIT_INDICATOR_COL, &enabled);
  EXPECT_FALSE(enabled);
  MenuText(ID_EDIT_INDICATOR_READ, &enabled);
  EXPECT_FALSE(enabled);
  buf.SetReadOnly(TRUE);
  MenuText(ID_EDIT_INDICATOR_READ, &enabled);
  EXPECT_TRUE(enabled);
}

TEST_F(EditViewTyping, UndoAndRedoItemsSayWhatTheyDo) {
  Reset("one two");
  // Starts as TRUE so that the first EXPECT_FALSE can hold only if MenuText wrote the value.
  BOOL enabled = TRUE;
  EXPECT_EQ(CString(L"&Undo\tCtrl+Z"), MenuText(ID_EDIT_UNDO, &enabled));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(CString(L"&Redo\tCtrl+Y"), MenuText(ID_EDIT_REDO, &enabled));
  EXPECT_FALSE(enabled);

  Place({7, 0}, {7, 0});
  ZkTypeText(L"x");
  EXPECT_EQ(CString(L"&Undo Typing\tCtrl+Z"), MenuText(ID_EDIT_UNDO, &enabled));
  EXPECT_TRUE(enabled);

  // Cut: the selection goes to the clipboard as GBK text.
  Place({0, 0}, {3, 0});
  MenuText(ID_EDIT_CUT, &enabled);
  EXPECT_TRUE(enabled);
  // Cutting bytes 0 to 3 of "one twox" leaves " twox" and no selection, which is why Cut is
  // disabled below while Paste is enabled.
  ZkPressKey('X', MK_CONTROL);
  EXPECT_EQ(" twox", Text());
  EXPECT_EQ(CString(L"&Undo Cut\tCtrl+Z"), MenuText(ID_EDIT_UNDO, nullptr));
  MenuText(ID_EDIT_CUT, &enabled);
  EXPECT_FALSE(enabled);
  MenuText(ID_EDIT_PASTE, &enabled);
  EXPECT_TRUE(enabled);

  // Paste over a selection: its group starts with the deletion.
  Place({1, 0}, {4, 0});
  ZkPressKey('V', MK_CONTROL);
  // "two" at bytes 1 to 4 gives way to "one". Deletion and insertion form one group, so the single
  // Ctrl+Z below restores " twox", and the menu names the group by its first record.
  EXPECT_EQ(" onex", Text());
  EXPECT_EQ(CPoint(4, 0), view->GetCursorPos());
  EXPECT_EQ(CString(L"&Undo Delete Selection\tCtrl+Z"), MenuText(ID_EDIT_UNDO, nullptr));
  ZkPressKey('Z', MK_CONTROL);
  EXPECT_EQ(" twox", Text());
  EXPECT_EQ(CString(L"&Redo Delete Selection\tCtrl+Y"), MenuText(ID_EDIT_REDO, &enabled));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(CString(L"&Undo Cut\tCtrl+Z"), MenuText(ID_EDIT_UNDO, nullptr));
  ZkPressKey('Y', MK_CONTROL);
  EXPECT_EQ(" onex", Text());
  // Paste where nothing is selected is described as a paste.
  Place({0, 0}, {0, 0});
  ZkPressKey(VK_INSERT, MK_SHIFT);
  EXPECT_EQ("one onex", Text());
  EXPECT_EQ(CString(L"&Undo Paste\tCtrl+Z"), MenuText(ID_EDIT_UNDO, nullptr));
  // Alt+Backspace undoes too.
  ZkPressKey(VK_BACK, 0x20);
  EXPECT_EQ(" onex", Text());
}

// What other programs put on the clipboard ends its lines with LF, CR LF or
// CR: each gives the same lines, and one Undo takes the paste back.
TEST_F(EditViewTyping, PastedTextBreaksAtEveryKindOfLineEnd) {
  const struct {
    const char* name;
    const wchar_t* clip;
  } cases[] = {
      {"lf", L"abc\ndef\n\u4e2dhi\n"},
      {"crlf", L"abc\r\ndef\r\n\u4e2dhi\r\n"},
      {"cr", L"abc\rdef\r\u4e2dhi\r"},
      {"mixed", L"abc\ndef\r\n\u4e2dhi\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset("<>");
    Place({1, 0}, {1, 0});
    // Fills the clipboard directly through the Windows calls, so that the line ends reach the
    // paste exactly as written in the table.
    ASSERT_TRUE(::OpenClipboard(NULL));
    ::EmptyClipboard();
    // Counts bytes and includes the terminating zero, which marks the end of CF_UNICODETEXT data.
    const size_t n = (std::wcslen(c.clip) + 1) * sizeof(wchar_t);
    // SetClipboardData requires memory allocated as moveable.
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(::GlobalLock(h), c.clip, n);
    ::GlobalUnlock(h);
    // Once this succeeds the system owns the memory, so the test must not free it.
    ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, h), nullptr);
    ::CloseClipboard();
    ZkPressKey('V', MK_CONTROL);
    EXPECT_EQ(std::string("<abc|def|") + kZhongGbk + "hi|>", Text());
    EXPECT_EQ(CPoint(0, 3), view->GetCursorPos());
    ZkPressKey('Z', MK_CONTROL);
    EXPECT_EQ("<>", Text());
  }
}

// A typed LF (an input method's line, Ctrl+Enter) breaks the line as Enter does.
TEST_F(EditViewTyping, ATypedLineFeedBreaksTheLine) {
  Reset("ab");
  Place({1, 0}, {1, 0});
  ZkTypeText(L"x\ny");
  EXPECT_EQ("ax|yb", Text());
  EXPECT_EQ(CPoint(1, 1), view->GetCursorPos());
}

TEST_F(EditViewTyping, TheMenuTextsComeFromTheViewsResourcesAndTheHandleIsPutBack) {
  Reset("ab");
  HINSTANCE before = AfxGetResourceHandle();
  MenuText(ID_EDIT_UNDO, nullptr);
  EXPECT_EQ(before, AfxGetResourceHandle());
  // A view whose resources lie in another module reads the texts there.
  HINSTANCE own = (HINSTANCE)&kZhongGbk;
  AfxAddString(own, IDS_EDIT_UNDO_NONE, L"撤销(&U)\tCtrl+Z");
  HINSTANCE saved = CCrystalTextView::s_hResourceInst;
  CCrystalTextView::s_hResourceInst = own;
  CString text = MenuText(ID_EDIT_UNDO, nullptr);
  // The member is static and thus shared by all views, so it is put back before the checks.
  CCrystalTextView::s_hResourceInst = saved;
  AfxRemoveStrings(own);
  EXPECT_EQ(CString(L"撤销(&U)\tCtrl+Z"), text);
  // Unchanged although the text came from another module: the update must not leave the global
  // resource handle switched.
  EXPECT_EQ(before, AfxGetResourceHandle());
}

TEST_F(EditViewTyping, AReadOnlyTextRefusesEveryEditWhileCopyWorks) {
  Reset("abc\r  def");
  Place({2, 1}, {2, 1});
  ZkTypeText(L"x");  // one record to undo
  ASSERT_EQ("abc|  xdef", Text());
  buf.SetReadOnly(TRUE);
  EXPECT_FALSE(view->QueryEditable());
  // Has no answers queued; its log would show a dialog that opened.
  CZkUiScript ui;
  Place({0, 0}, {2, 0});
  const std::vector<Step> edits = {T(L"q"),       T(L"\n"),        K(VK_DELETE), K(VK_BACK),  K(VK_TAB),
                                   K(VK_TAB, MK_SHIFT), K('X', MK_CONTROL),       K('V', MK_CONTROL),    K('H', MK_CONTROL),   K('Z', MK_CONTROL),
                                   K(VK_BACK, 0x20)};
  Run(edits);
  // A selection reaching into a second line makes Tab and Shift+Tab act as block indent and
  // outdent, which the first run did not cover.
  Place({0, 0}, {0, 1});
  Run({K(VK_TAB), K(VK_TAB, MK_SHIFT)});
  EXPECT_EQ("abc|  xdef", Text());
  EXPECT_EQ(1, buf.GetUndoRecordCount());
  // The position matters beside the count: an Undo that got through would move it to 0 and leave
  // the record in place.
  EXPECT_EQ(1, buf.GetUndoPosition());
  EXPECT_TRUE(ui.m_log.empty());  // no replace dialog
  BOOL enabled = TRUE;
  MenuText(ID_EDIT_UNDO, &enabled);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(view->ReplaceSelection("zz"));
  // Copy still works.
  Place({0, 0}, {3, 0});
  ZkPressKey('C', MK_CONTROL);
  CString clip;
  ASSERT_TRUE(view->GetFromClipboard(clip));
  EXPECT_EQ(CString(L"abc"), clip);
  buf.SetReadOnly(FALSE);
  ZkPressKey('Z', MK_CONTROL);
  // The record made before the text became read-only is still there and can be undone once editing
  // is allowed.
  EXPECT_EQ("abc|  def", Text());
}

TEST_F(EditViewTyping, ReplaceSelectionSelectsWhatItInserted) {
  Reset("one two");
  // Without a selection there is nothing to replace, and the call reports failure.
  EXPECT_FALSE(view->ReplaceSelection("x"));
  Place({4, 0}, {7, 0});
  EXPECT_TRUE(view->ReplaceSelection("\xD6\xD0\xCE\xC4!"));
  EXPECT_EQ("one \xD6\xD0\xCE\xC4!", Text());
  EXPECT_EQ(CPoint(4, 0), Sel0());
  // Two characters of two bytes and the "!" make five bytes, from 4 to 9.
  EXPECT_EQ(CPoint(9, 0), Sel1());
  EXPECT_EQ(CPoint(9, 0), view->GetCursorPos());
  // Two undo steps: the insertion, then the deletion.
  ZkPressKey('Z', MK_CONTROL);
  // Differs from typing or pasting over a selection, where one Undo takes back both parts.
  EXPECT_EQ("one ", Text());
  ZkPressKey('Z', MK_CONTROL);
  EXPECT_EQ("one two", Text());
}

TEST_F(EditViewTyping, TypingWithAMouseButtonHeldDoesNothing) {
  Reset("ab");
  Place({2, 0}, {2, 0});
  CPoint far(400, 200);
  ZkMouseDown(view->m_hWnd, far.x, far.y, ZkRight);
  ZkTypeText(L"x");
  ZkMouseUp(view->m_hWnd, far.x, far.y, ZkRight);
  EXPECT_EQ("ab", Text());
  ZkTypeText(L"x");
  // One x, not two: the character typed while the button was down is dropped, not held back until
  // its release.
  EXPECT_EQ("abx", Text());
}

TEST_F(EditViewTyping, TheLongestLineIsKeptAcrossEdits) {
  Reset("aaaa\rbb\raaaa");
  struct Edit {
    CPoint at;
    Step step;
    int longest;
  };
  // The edits build on one another, so their order matters. After the second the lines are
  // "aaa|bb|aaa", longest 3; "xyz" makes "bbxyz", 5; a TAB before it adds four columns, 9.
  const Edit edits[] = {
      {{4, 0}, K(VK_BACK), 4},      // one of two longest lines shrinks
      {{4, 2}, K(VK_BACK), 3},      // the last one does
      {{2, 1}, T(L"xyz"), 5},       // another line grows past it
      {{0, 1}, K(VK_TAB), 9},       // a TAB counts to its tab stop
      {{1, 1}, K(VK_BACK), 5},
      {{3, 0}, T(L"\n"), 5},       // lines come and go
      {{0, 1}, K(VK_BACK), 5},
      {{0, 0}, K(VK_DELETE), 5},
  };
  ASSERT_EQ(4, view->GetMaxLineLength());
  for (const Edit& e : edits) {
    Place(e.at, e.at);
    Run({e.step});
    int expect = 0;
    // Measures each line afresh, with an offset far beyond its end. The view's own figure is then
    // compared with this one, and this one with the table's.
    for (int i = 0; i < buf.GetLineCount(); ++i) expect = std::max(expect, view->CalculateActualOffset(i, 1 << 20));
    EXPECT_EQ(e.longest, expect) << Text();
    EXPECT_EQ(expect, view->GetMaxLineLength()) << Text();
  }
}

// --- files ---------------------------------------------------------------------------------------
TEST_F(EditViewTyping, AScriptFileOpensAndSavesBackByteForByte) {
  ctrl_test::TempDir dir;
  // A packed script's bytes: binary data with NULs, lone CRs and LFs, GBK text and high bytes.
  const char raw[] = "QNF\x01\x00\x02\r\n\xD6\xD0\xCE\xC4 script\r\n\x80\xFF\xFE\x0a\x0d\x0d\x0a"
                    "\x00\x00\x1f\x8b\x08" "file.dat\r\n\r\n\x7f end";
  // The length is given because the data holds NULs, and the -1 drops the literal's terminator.
  // The literal is split after \x08 because the "f" of "file" would otherwise be read as another
  // hex digit.
  const std::string bytes(raw, sizeof(raw) - 1);
  ctrl_test::WriteFile(dir / "packed.qnf", bytes);
  Reset("old text");
  CZkUiScript ui;
  // Queued before the command, as SendMessage returns only when the command, dialog included, is
  // done. Pending() at 0 then shows that the answer was used.
  ui.FileAnswer(dir.W("packed.qnf").GetString());
  view->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  ASSERT_EQ(0, ui.Pending());
  EXPECT_NE("old text", Text());
  EXPECT_FALSE(buf.CanUndo());
  ui.FileAnswer(dir.W("saved.qnf").GetString());
  view->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
  ASSERT_EQ(0, ui.Pending());
  EXPECT_EQ(bytes, ctrl_test::ReadFile(dir / "saved.qnf"));
  EXPECT_FALSE(buf.IsModified());
  // Exactly one prompt per command, so neither an error message nor a question about the old text
  // came up.
  ASSERT_EQ(2u, ui.m_log.size());
  EXPECT_EQ(0, ui.m_log[0].Find(L"open"));
  EXPECT_EQ(0, ui.m_log[1].Find(L"save"));
}

TEST_F(EditViewTyping, OpenAndSaveAsOfferScriptFilesAndReportFailures) {
  ctrl_test::TempDir dir;
  Reset("keep me");
  std::map<std::wstring, std::wstring> fields;
  // Cancels whatever is asked and keeps the fields of a file dialog. It refers to the local map,
  // so the previous answerer must be back in place before the test ends.
  ZkAnswerer prev = ZkSetAnswerer([&](const ZkPrompt& p) {
    ZkAnswer a;
    a.id = IDCANCEL;
    if (p.kind == ZkPromptKind::FileDialog) fields = p.fields;
    return a;
  });
  view->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  ZkSetAnswerer(prev);
  EXPECT_EQ(L"open", fields[L"mode"]);
  EXPECT_NE(std::wstring::npos, fields[L"filter"].find(L"Zarnek脚本文件 (*.qnf)"));
  EXPECT_NE(std::wstring::npos, fields[L"filter"].find(L"*.qnf"));
  EXPECT_EQ("keep me", Text());

  // A file that cannot be read: a message names it and the text stays.
  {
    CZkUiScript ui;
    ui.FileAnswer(dir.W("missing.qnf").GetString());
    // Two answers are queued and Pending() is not checked, so the test accepts one message or two.
    ui.MessageAnswer(IDOK);
    ui.MessageAnswer(IDOK);
    view->SendMessage(WM_COMMAND, ID_FILE_OPEN);
    // Set when a log line starts with "message" and has the file name further on.
    bool named = false;
    for (const CString& line : ui.m_log)
      if (line.Find(L"message") == 0 && line.Find(L"missing.qnf") > 0) named = true;
    EXPECT_TRUE(named);
  }
  EXPECT_EQ("keep me", Text());
  // A save into a folder that is not there is reported.
  {
    CZkUiScript ui;
    // The missing folders make the write fail even though the dialog accepted the name.
    ui.FileAnswer(dir.W("no/such/folder/out.qnf").GetString());
    ui.MessageAnswer(IDOK);
    ui.MessageAnswer(IDOK);
    view->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    bool named = false;
    for (const CString& line : ui.m_log)
      if (line.Find(L"message") == 0 && line.Find(L"out.qnf") > 0) named = true;
    EXPECT_TRUE(named);
  }
  // New does nothing.
  view->SendMessage(WM_COMMAND, ID_FILE_NEW);
  EXPECT_EQ("keep me", Text());
}

}  // namespace editor_test
