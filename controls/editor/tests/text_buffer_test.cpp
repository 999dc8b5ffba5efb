// The editor's text buffer: files byte for byte with their line-end modes,
// editing and the positions it moves, notifications of attached views, line
// flags and bookmarks, and the undo history.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CCrystalTextBuffer.h"
#include "CCrystalTextView.h"
#include "ctrl_test_util.h"
#include "edit_history_compare.h"
#include "zkwin.h"

namespace text_buffer_test {

using ctrl_test::ReadFile;
using ctrl_test::TempDir;
using ctrl_test::WriteFile;

// Each line is copied by its stored length rather than up to a NUL, so a line such as "a\0b"
// compares as three bytes. A line without storage comes back as a null pointer and becomes an
// empty string here.
std::vector<std::string> Lines(const CCrystalTextBuffer& b) {
  std::vector<std::string> out;
  for (int i = 0; i < b.GetLineCount(); ++i) {
    const char* p = b.GetLineChars(i);
    out.emplace_back(p ? p : "", (size_t)b.GetLineLength(i));
  }
  return out;
}

// A buffer that frees its lines when it goes, as its owners do.
struct Buffer : CCrystalTextBuffer {
  ~Buffer() override { FreeAll(); }
};

// A view without a window that records what the buffer tells it.
struct Note {
  // The view named as the origin of the change; null when the edit named none.
  CCrystalTextView* source;
  DWORD hint;
  int line;
  bool context;
  CPoint moved;  // (5, 1) through the context
};
// Keeps what it is told in call order, so a test can match the calls one by one. Neither override
// calls its base, so no window is needed.
class RecordingView : public CCrystalTextView {
 public:
  std::vector<Note> notes;
  std::vector<std::pair<int, std::string>> edits;
  void UpdateView(CCrystalTextView* src, CUpdateContext* ctx, DWORD hint, int line) override {
    CPoint p(5, 1);
    if (ctx) ctx->AdjustPoint(p);
    notes.push_back({src, hint, line, ctx != nullptr, p});
  }
  // Called on the view an edit names as its source, with the action code and the inserted text;
  // the text is copied into the list.
  void OnEditOperation(int action, const char* text) override { edits.emplace_back(action, text); }
};

// --- files ----------------------------------------------------------------------------------------
struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  // The mode detection should find. In these tests CRLF_STYLE_DOS goes with CR LF, CRLF_STYLE_MAC
  // with a lone LF and CRLF_STYLE_UNIX with LF CR. A text without any LF expects CRLF_STYLE_DOS.
  int mode;
};

TEST(CrystalTextBufferFile, LoadsLinesAndModeAndSavesTheSameBytes) {
  // Longer than one 32,768-byte block, so a line end after it is out of reach of the first block.
  std::string longLine(40000, 'x');
  // One byte short of a block: in acrossBlocks + "\r\n" the CR is the last byte of the first block
  // and the LF the first byte of the second. With one more "y" in front, a lone LF starts the
  // second block.
  std::string acrossBlocks(32767, 'y');
  const FileCase cases[] = {
      {"crlf", "a\r\nb\r\n", {"a", "b", ""}, CRLF_STYLE_DOS},
      {"lf", "a\nb", {"a", "b"}, CRLF_STYLE_MAC},
      // The first LF tells the mode wherever it is.
      {"first LF past the first block", longLine + "\nb", {longLine, "b"}, CRLF_STYLE_MAC},
      {"first LF at the start of the second block", acrossBlocks + "y\nb", {acrossBlocks + "y", "b"}, CRLF_STYLE_MAC},
      {"first CR LF across the blocks", acrossBlocks + "\r\nb\nc", {acrossBlocks, "b\nc"}, CRLF_STYLE_DOS},
      {"first LF CR across later blocks", std::string(3 * 32768 - 1, 'z') + "\n\rb",
       {std::string(3 * 32768 - 1, 'z'), "b"}, CRLF_STYLE_UNIX},
      {"no LF in a long file", longLine + "\rb", {longLine + "\rb"}, CRLF_STYLE_DOS},
      {"lfcr", "a\n\rb", {"a", "b"}, CRLF_STYLE_UNIX},
      {"empty", "", {""}, CRLF_STYLE_DOS},
      // The CR that breaks a partial match starts the line end itself.
      {"cr cr lf", "a\r\r\nb", {"a\r", "b"}, CRLF_STYLE_DOS},
      {"lone cr and lf stay", "a\r\nb\rc\nd", {"a", "b\rc\nd"}, CRLF_STYLE_DOS},
      {"line end across blocks", acrossBlocks + "\r\nz", {acrossBlocks, "z"}, CRLF_STYLE_DOS},
      {"gbk", "\xD6\xD0\xCE\xC4\r\nx", {"\xD6\xD0\xCE\xC4", "x"}, CRLF_STYLE_DOS},
      {"nul bytes", std::string("a\0b\r\n\0", 6), {std::string("a\0b", 3), std::string(1, '\0')}, CRLF_STYLE_DOS},
  };
  TempDir dir;
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "in.txt", c.bytes);
    Buffer b;
    ASSERT_TRUE(b.LoadFromFile(dir.W("in.txt")));
    EXPECT_EQ(c.lines, Lines(b));
    EXPECT_EQ(c.mode, b.GetCRLFMode());
    EXPECT_FALSE(b.IsModified());
    EXPECT_FALSE(b.GetReadOnly());
    // The automatic style writes the mode found while loading, which is what makes the round trip
    // exact. Line ends go between lines and not after the last one, so a file ending in CR LF has
    // to load with an empty last line to get its final break back.
    ASSERT_TRUE(b.SaveToFile(dir.W("out.txt"), CRLF_STYLE_AUTOMATIC));
    EXPECT_EQ(c.bytes, ReadFile(dir / "out.txt"));
  }
}

TEST(CrystalTextBufferFile, AGivenModeWinsOverDetectionAndSavesConvert) {
  TempDir dir;
  WriteFile(dir / "in.txt", "a\nb\r\nc");
  Buffer b;
  ASSERT_TRUE(b.LoadFromFile(dir.W("in.txt"), CRLF_STYLE_MAC));
  // With LF as the line end, the CR in front of the second LF is ordinary text and stays at the
  // end of its line.
  EXPECT_EQ((std::vector<std::string>{"a", "b\r", "c"}), Lines(b));
  ASSERT_TRUE(b.SaveToFile(dir.W("dos.txt"), CRLF_STYLE_DOS));
  // Saving changes the breaks between lines, not the bytes within them: "b\r" keeps its CR and
  // then gets the CR LF of the new mode, hence two CRs in a row.
  EXPECT_EQ("a\r\nb\r\r\nc", ReadFile(dir / "dos.txt"));
  ASSERT_TRUE(b.SaveToFile(dir.W("unix.txt"), CRLF_STYLE_UNIX));
  EXPECT_EQ("a\n\rb\r\n\rc", ReadFile(dir / "unix.txt"));
}

TEST(CrystalTextBufferFile, AMissingFileLeavesTheBufferEmpty) {
  TempDir dir;
  Buffer b;
  EXPECT_FALSE(b.LoadFromFile(dir.W("none.txt")));
  // Zero lines, not the single empty line that InitNew gives: after a failed load the buffer has
  // no text to edit until it is initialised or loaded.
  EXPECT_EQ(0, b.GetLineCount());
  EXPECT_FALSE(b.LoadFromFile(dir.path.wstring().c_str()));  // a folder
  EXPECT_EQ(0, b.GetLineCount());
}

TEST(CrystalTextBufferFile, AReadOnlyFileLoadsReadOnlyAndRefusesSaveAndEdits) {
  TempDir dir;
  std::string path = dir / "ro.txt";
  WriteFile(path, "keep\r\nme");
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  Buffer b;
  ASSERT_TRUE(b.LoadFromFile(dir.W("ro.txt")));
  // The buffer takes its read-only state from the file's permissions.
  EXPECT_TRUE(b.GetReadOnly());
  int el = -1, ec = -1;
  // A read-only buffer answers FALSE and records nothing; this differs from a bad position, which
  // throws.
  EXPECT_FALSE(b.InsertText(nullptr, 0, 0, "x", el, ec, CE_ACTION_TYPING));
  EXPECT_FALSE(b.DeleteText(nullptr, 0, 0, 1, 0, CE_ACTION_DELETE));
  EXPECT_FALSE(b.CanUndo());
  // Lifts the guard of the buffer alone. The edit then goes through, but the file on disk is still
  // read-only, so the save is refused and the buffer has to stay modified.
  b.SetReadOnly(FALSE);
  ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "x", el, ec, CE_ACTION_TYPING));
  EXPECT_FALSE(b.SaveToFile(dir.W("ro.txt")));
  EXPECT_TRUE(b.IsModified());
  EXPECT_EQ("keep\r\nme", ReadFile(path));
  // Counts the directory's entries: the one file, so the refused save left no temporary file
  // behind.
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path), {}));
}

TEST(CrystalTextBufferFile, AFailedSaveLeavesTheOldFileAndNothingBesideIt) {
  TempDir dir;
  WriteFile(dir / "s.txt", "old");
  Buffer b;
  ASSERT_TRUE(b.LoadFromFile(dir.W("s.txt")));
  int el, ec;
  ASSERT_TRUE(b.InsertText(nullptr, 0, 3, " new", el, ec, CE_ACTION_TYPING));
  // Makes just the next save fail, so the one after it can show that a retry from the same buffer
  // works.
  ZkFailNextSaves(1);
  EXPECT_FALSE(b.SaveToFile(dir.W("s.txt")));
  // The flag may be cleared only after the file is written; otherwise a failed save would pass for
  // a finished one and the user could lose the change.
  EXPECT_TRUE(b.IsModified());
  EXPECT_EQ("old", ReadFile(dir / "s.txt"));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path), {}));
  ASSERT_TRUE(b.SaveToFile(dir.W("s.txt")));
  EXPECT_FALSE(b.IsModified());
  EXPECT_EQ("old new", ReadFile(dir / "s.txt"));
}

TEST(CrystalTextBufferFile, StringArraysGoThroughTheCodePage) {
  Buffer b;
  CStringArray in;
  in.Add(L"中文");
  in.Add(L"");
  in.Add(L"x\ty");
  ASSERT_TRUE(b.Load(in));
  // Wide strings are held as GBK bytes, two for each Chinese character, so lengths and columns in
  // the buffer count bytes, not characters.
  EXPECT_EQ((std::vector<std::string>{"\xD6\xD0\xCE\xC4", "", "x\ty"}), Lines(b));
  b.SetModified(TRUE);
  CStringArray out;
  // Save replaces what the array held: afterwards it has the buffer's three lines and not four
  // entries.
  out.Add(L"stale");
  ASSERT_TRUE(b.Save(out));
  ASSERT_EQ(3, out.GetSize());
  EXPECT_EQ(CString(L"中文"), out[0]);
  EXPECT_EQ(CString(L"x\ty"), out[2]);
  EXPECT_FALSE(b.IsModified());
}

// --- lines ----------------------------------------------------------------------------------------
TEST(CrystalTextBufferLines, OutsideTheTableAnswersEmptyAndCapacityGrowsBySixteen) {
  Buffer b;
  b.InitNew();
  EXPECT_EQ(1, b.GetLineCount());
  for (int line : {-1, 1, 100}) {
    EXPECT_EQ(0, b.GetLineLength(line));
    EXPECT_EQ(nullptr, b.GetLineChars(line));
    EXPECT_EQ(0u, b.GetLineFlags(line));
  }
  b.AppendLine(0, "0123456789abcdef", 16);
  // Neither a null text nor a length of 0 adds anything; the line stays at 16 bytes although "zz"
  // was passed.
  b.AppendLine(0, nullptr, -1);
  b.AppendLine(0, "zz", 0);
  EXPECT_EQ(16, b.GetLineLength(0));
  // The last argument is the place of the new line: 0 puts it in front, -1 at the end. A length of
  // -1 takes the whole text, and a null text gives an empty line.
  b.InsertLine("first", -1, 0);
  b.InsertLine(nullptr, -1, -1);
  EXPECT_EQ((std::vector<std::string>{"first", "0123456789abcdef", ""}), Lines(b));
  // Growing the count from three to five adds empty lines at the end.
  b.SetLineCount(5);
  EXPECT_EQ(5, b.GetLineCount());
  EXPECT_EQ(0, b.GetLineLength(4));
  CString text;
  // Arguments run start line, start column, end line, end column, with the end column left out.
  // From column 2 of "first" to column 4 of the next line this gives "rst", the default CR LF,
  // then "0123".
  b.GetText(0, 2, 1, 4, text);
  EXPECT_EQ(CString(L"rst\r\n0123"), text);
  b.GetText(0, 1, 2, 0, text, "|");
  EXPECT_EQ(CString(L"irst|0123456789abcdef|"), text);
  b.GetText(1, 3, 1, 6, text);
  EXPECT_EQ(CString(L"345"), text);
  b.GetText(1, 3, 1, 3, text);
  EXPECT_TRUE(text.IsEmpty());
  b.GetText(2, 0, 4, 0, text, "\n");
  EXPECT_EQ(CString(L"\n\n"), text);
}

struct InsertCase {
  const char* name;
  const char* text;
  std::vector<std::string> lines;
  int endLine, endChar;
  // A change within one line reports that line alone; as soon as lines are added, the vertical
  // range is reported too, since everything below moves.
  DWORD hint;
};

TEST(CrystalTextBufferEdit, CrAndCrLfSplitLinesALoneLfDoesNot) {
  const InsertCase cases[] = {
      {"lf", "x\ny", {"ax\nyb"}, 0, 4, UPDATE_SINGLELINE | UPDATE_HORZRANGE},
      {"cr", "x\ry", {"ax", "yb"}, 1, 1, UPDATE_HORZRANGE | UPDATE_VERTRANGE},
      {"crlf", "x\r\ny", {"ax", "yb"}, 1, 1, UPDATE_HORZRANGE | UPDATE_VERTRANGE},
      {"two breaks", "\r\n\r", {"a", "", "b"}, 2, 0, UPDATE_HORZRANGE | UPDATE_VERTRANGE},
      {"nothing", "", {"ab"}, 0, 1, UPDATE_SINGLELINE | UPDATE_HORZRANGE},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b;
    b.InitNew();
    b.AppendLine(0, "ab");
    RecordingView v;
    b.AddView(&v);
    int el = -1, ec = -1;
    ASSERT_TRUE(b.InternalInsertText(&v, 0, 1, c.text, el, ec));
    EXPECT_EQ(c.lines, Lines(b));
    EXPECT_EQ(c.endLine, el);
    EXPECT_EQ(c.endChar, ec);
    // One notification for each insertion however many breaks it holds. Empty text is no
    // exception: it too notifies once and marks the buffer modified.
    ASSERT_EQ(1u, v.notes.size());
    EXPECT_EQ(c.hint, v.notes[0].hint);
    EXPECT_EQ(0, v.notes[0].line);
    EXPECT_EQ(&v, v.notes[0].source);
    EXPECT_TRUE(b.IsModified());
    b.RemoveView(&v);
  }
}

TEST(CrystalTextBufferEdit, DeletingJoinsLines) {
  Buffer b;
  b.InitNew();
  int el, ec;
  ASSERT_TRUE(b.InternalInsertText(nullptr, 0, 0, "one\r\ntwo\r\nthree", el, ec));
  // Runs from column 2 of "one" to column 1 of "three": "on" and "hree" are joined, and the line
  // between goes entirely.
  ASSERT_TRUE(b.InternalDeleteText(nullptr, 0, 2, 2, 1));
  EXPECT_EQ((std::vector<std::string>{"onhree"}), Lines(b));
  ASSERT_TRUE(b.InternalDeleteText(nullptr, 0, 1, 0, 3));
  EXPECT_EQ((std::vector<std::string>{"oree"}), Lines(b));
}

// Tells a rejected argument from a plain FALSE: true only if the call throws CInvalidArgException.
// Other exceptions pass through and fail the test.
template <class F>
bool Refused(F fn) {
  try {
    fn();
  } catch (CInvalidArgException* e) {
    // MFC exceptions are thrown as pointers, so whoever catches one must release it with Delete.
    e->Delete();
    return true;
  }
  return false;
}

// Positions outside the text are refused before any byte moves.
TEST(CrystalTextBufferEdit, PositionsOutsideTheTextAreRefusedUntouched) {
  Buffer b;
  b.InitNew();
  b.AppendLine(0, "abc");
  b.InsertLine("de");
  int el, ec;
  // Points are (column, line). The lines are "abc" and "de", so columns 0 to 3 and 0 to 2 are
  // valid, the end of the line included; (4, 0) and (3, 1) are each one column too far.
  const CPoint inserts[] = {{4, 0}, {-1, 0}, {0, 2}, {0, -1}, {3, 1}};
  for (const CPoint& p : inserts)
    EXPECT_TRUE(Refused([&] { b.InsertText(nullptr, p.y, p.x, "x\r\ny", el, ec, CE_ACTION_PASTE); }))
        << p.x << "," << p.y;
  const CRect deletes[] = {{0, 0, 4, 0}, {2, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 2}, {0, 0, 3, 1}, {-1, 0, 1, 0}};
  for (const CRect& r : deletes) {
    EXPECT_TRUE(Refused([&] { b.DeleteText(nullptr, r.top, r.left, r.bottom, r.right, CE_ACTION_CUT); }))
        << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    EXPECT_TRUE(Refused([&] { b.InternalDeleteText(nullptr, r.top, r.left, r.bottom, r.right); }));
  }
  EXPECT_EQ((std::vector<std::string>{"abc", "de"}), Lines(b));
  EXPECT_FALSE(b.IsModified());
  // Checks must come before the undo record as well as before the text; a record of a refused edit
  // would make Undo remove text that was never put in.
  EXPECT_FALSE(b.CanUndo());
}

struct AdjustCase {
  CPoint in, out;
};

TEST(CrystalTextBufferEdit, InsertContextMovesPositionsAfterTheStart) {
  CCrystalTextBuffer::CInsertContext ctx;
  ctx.m_ptStart = CPoint(3, 2);
  ctx.m_ptEnd = CPoint(4, 4);
  const AdjustCase cases[] = {
      {{9, 1}, {9, 1}},  // an earlier line
      {{3, 2}, {3, 2}},  // at the start column
      {{1, 2}, {1, 2}},  // before it
      {{5, 2}, {6, 4}},  // after it on the start line
      {{7, 3}, {7, 5}},  // a later line
  };
  for (const AdjustCase& c : cases) {
    CPoint p = c.in;
    ctx.AdjustPoint(p);
    EXPECT_EQ(c.out, p) << c.in.x << "," << c.in.y;
  }
}

TEST(CrystalTextBufferEdit, DeleteContextPullsPositionsToTheStart) {
  CCrystalTextBuffer::CDeleteContext ctx;
  ctx.m_ptStart = CPoint(3, 2);
  ctx.m_ptEnd = CPoint(4, 4);
  const AdjustCase cases[] = {
      {{9, 1}, {9, 1}},  // an earlier line
      {{2, 2}, {2, 2}},  // before the start on its line
      {{8, 2}, {3, 2}},  // right of the start on its line
      {{0, 3}, {3, 2}},  // inside the range
      {{1, 4}, {3, 2}},  // end line before the end column
      {{4, 4}, {3, 2}},  // at the end
      {{6, 4}, {5, 2}},  // after the end on its line
      {{7, 6}, {7, 4}},  // a later line
  };
  for (const AdjustCase& c : cases) {
    CPoint p = c.in;
    ctx.AdjustPoint(p);
    EXPECT_EQ(c.out, p) << c.in.x << "," << c.in.y;
  }
}

TEST(CrystalTextBufferViews, EveryViewHearsHintsContextsAndLines) {
  Buffer b;
  RecordingView v1, v2;
  b.AddView(&v1);
  b.AddView(&v2);
  // Called with both views attached, so the reset is the first note each of them gets.
  b.InitNew();
  int el, ec;
  ASSERT_TRUE(b.InsertText(&v1, 0, 0, "ab\r\ncd", el, ec, CE_ACTION_PASTE));
  ASSERT_TRUE(b.InsertText(&v1, 1, 0, "x", el, ec, CE_ACTION_TYPING));
  // Names no source: both views still get the note, but no view gets OnEditOperation, which is why
  // v1 ends with two edits.
  ASSERT_TRUE(b.DeleteText(nullptr, 0, 1, 1, 0, CE_ACTION_DELETE));
  b.SetLineFlag(0, LF_BREAKPOINT, TRUE);
  // Detached before the last flag change, so v2 has five notes and v1 six.
  b.RemoveView(&v2);
  b.SetLineFlag(0, LF_BREAKPOINT, FALSE);
  struct {
    DWORD hint;
    int line;
    bool context;
    CPoint moved;
    CCrystalTextView* source;
  } want[] = {
      {UPDATE_RESET, -1, false, CPoint(5, 1), nullptr},
      {UPDATE_HORZRANGE | UPDATE_VERTRANGE, 0, true, CPoint(5, 2), &v1},
      {UPDATE_SINGLELINE | UPDATE_HORZRANGE, 1, true, CPoint(6, 1), &v1},
      {UPDATE_HORZRANGE | UPDATE_VERTRANGE, 0, true, CPoint(6, 0), nullptr},
      {UPDATE_SINGLELINE | UPDATE_FLAGSONLY, 0, false, CPoint(5, 1), nullptr},
  };
  for (RecordingView* v : {&v1, &v2}) {
    size_t n = v == &v1 ? 6 : 5;
    ASSERT_EQ(n, v->notes.size());
    for (size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(want[i].hint, v->notes[i].hint);
      EXPECT_EQ(want[i].line, v->notes[i].line);
      EXPECT_EQ(want[i].context, v->notes[i].context);
      EXPECT_EQ(want[i].moved, v->notes[i].moved);
      EXPECT_EQ(want[i].source, v->notes[i].source);
    }
  }
  EXPECT_EQ(UPDATE_SINGLELINE | UPDATE_FLAGSONLY, v1.notes[5].hint);
  // Each edit of the view ends its group with the view's follow-up.
  ASSERT_EQ(2u, v1.edits.size());
  EXPECT_EQ(std::make_pair((int)CE_ACTION_PASTE, std::string("ab\r\ncd")), v1.edits[0]);
  EXPECT_EQ(std::make_pair((int)CE_ACTION_TYPING, std::string("x")), v1.edits[1]);
  EXPECT_TRUE(v2.edits.empty());
}

// --- flags ----------------------------------------------------------------------------------------
TEST(CrystalTextBufferFlags, OnlyOneBitChangesAnything) {
  Buffer b;
  b.InitNew();
  b.InsertLine("x");
  RecordingView v;
  b.AddView(&v);
  // Two bits at once, or none, are ignored: no flag changes and no view is told. The same goes for
  // clearing a bit that is not set.
  b.SetLineFlag(1, LF_BREAKPOINT | LF_EXECUTION, TRUE);
  b.SetLineFlag(1, 0, TRUE);
  b.SetLineFlag(0, LF_BREAKPOINT, FALSE);  // already clear
  b.SetLineFlag(-1, LF_BREAKPOINT, FALSE);  // no line has it
  EXPECT_EQ(0u, b.GetLineFlags(1));
  EXPECT_TRUE(v.notes.empty());
  EXPECT_EQ(-1, b.GetLineWithFlag(LF_BREAKPOINT | LF_EXECUTION));
  b.SetLineFlag(1, LF_BREAKPOINT, TRUE);
  EXPECT_EQ(1, b.GetLineWithFlag(LF_BREAKPOINT));
  // Line -1 with FALSE clears the bit on whichever line has it.
  b.SetLineFlag(-1, LF_BREAKPOINT, FALSE);
  EXPECT_EQ(-1, b.GetLineWithFlag(LF_BREAKPOINT));
  // Flags are not part of the text: changing them neither marks the buffer modified nor enters the
  // undo history.
  EXPECT_FALSE(b.IsModified());
  EXPECT_FALSE(b.CanUndo());
  b.RemoveView(&v);
}

TEST(CrystalTextBufferFlags, ANumberedBookmarkMovesWhenAsked) {
  Buffer b;
  b.InitNew();
  for (int i = 0; i < 4; ++i) b.InsertLine("l");
  RecordingView v;
  b.AddView(&v);
  b.SetLineFlag(1, LF_BOOKMARK(3), TRUE);
  b.SetLineFlag(3, LF_BOOKMARK(3), TRUE, TRUE);
  EXPECT_EQ(0u, b.GetLineFlags(1));
  EXPECT_EQ((DWORD)LF_BOOKMARK(3), b.GetLineFlags(3));
  ASSERT_EQ(3u, v.notes.size());
  EXPECT_EQ(1, v.notes[1].line);
  EXPECT_EQ(3, v.notes[2].line);
  // With FALSE the bit is simply added, so two lines hold the same number.
  b.SetLineFlag(0, LF_BOOKMARK(3), TRUE, FALSE);
  EXPECT_EQ((DWORD)LF_BOOKMARK(3), b.GetLineFlags(0));
  EXPECT_EQ((DWORD)LF_BOOKMARK(3), b.GetLineFlags(3));
  b.RemoveView(&v);
}

TEST(CrystalTextBufferFlags, BookmarkSearchesWrapOnce) {
  Buffer b;
  b.InitNew();
  for (int i = 0; i < 5; ++i) b.InsertLine("l");  // six lines
  EXPECT_EQ(-1, b.FindNextBookmarkLine(2));
  EXPECT_EQ(-1, b.FindPrevBookmarkLine(2));
  b.SetLineFlag(3, LF_BOOKMARKS, TRUE, FALSE);
  EXPECT_EQ(3, b.FindNextBookmarkLine(3));  // alone: found again after the wrap
  EXPECT_EQ(3, b.FindPrevBookmarkLine(3));
  b.SetLineFlag(1, LF_BOOKMARKS, TRUE, FALSE);
  struct {
    int from, next, prev;
  } cases[] = {{0, 1, 3}, {1, 3, 3}, {2, 3, 1}, {3, 1, 1}, {5, 1, 3}};
  for (auto& c : cases) {
    EXPECT_EQ(c.next, b.FindNextBookmarkLine(c.from)) << c.from;
    EXPECT_EQ(c.prev, b.FindPrevBookmarkLine(c.from)) << c.from;
  }
}

// --- undo -----------------------------------------------------------------------------------------
std::string Undesc(CCrystalTextBuffer& b) {
  char text[64] = "junk";
  char* p = text;
  b.GetUndoDescription(p);
  return text;
}
std::string Redesc(CCrystalTextBuffer& b) {
  char text[64] = "junk";
  char* p = text;
  b.GetRedoDescription(p);
  return text;
}

TEST(CrystalTextBufferUndo, MergedTypingGoesAtOnceWithTheCaretWhereItBegan) {
  TempDir dir;
  WriteFile(dir / "t.txt", "xy");
  Buffer b;
  ASSERT_TRUE(b.LoadFromFile(dir.W("t.txt")));
  RecordingView v;
  int el, ec;
  // TRUE asks to join the group before, which is how typed characters become a single undo step.
  b.BeginUndoGroup(TRUE);  // nothing before it: a group of its own
  ASSERT_TRUE(b.InsertText(&v, 0, 1, "a", el, ec, CE_ACTION_TYPING));
  b.FlushUndoGroup(&v);
  b.BeginUndoGroup(TRUE);
  ASSERT_TRUE(b.InsertText(&v, 0, 2, "b", el, ec, CE_ACTION_TYPING));
  b.FlushUndoGroup(&v);
  EXPECT_EQ((std::vector<std::string>{"xaby"}), Lines(b));
  // Merging joins groups, not records: each character keeps a record of its own, and one Undo
  // takes back both.
  EXPECT_EQ(2, b.GetUndoRecordCount());
  EXPECT_STREQ("b", b.GetUndoRecord(1).GetText());
  EXPECT_EQ("Typing", Undesc(b));
  CPoint caret(-1, -1);
  ASSERT_TRUE(b.Undo(caret));
  EXPECT_EQ((std::vector<std::string>{"xy"}), Lines(b));
  EXPECT_EQ(CPoint(1, 0), caret);
  EXPECT_FALSE(b.CanUndo());
  // Loading the file set the saved position to 0, and the undo has returned there.
  EXPECT_FALSE(b.IsModified());
  ASSERT_TRUE(b.Redo(caret));
  EXPECT_EQ((std::vector<std::string>{"xaby"}), Lines(b));
  // Redo leaves the caret after the last inserted character, Undo where the first one went in.
  EXPECT_EQ(CPoint(3, 0), caret);
  EXPECT_TRUE(b.IsModified());
}

TEST(CrystalTextBufferUndo, ModifiedFollowsTheSavedPosition) {
  TempDir dir;
  Buffer b;
  b.InitNew();
  int el, ec;
  ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "one", el, ec, CE_ACTION_TYPING));
  ASSERT_TRUE(b.InsertText(nullptr, 0, 3, "\r\ntwo", el, ec, CE_ACTION_PASTE));
  // Two records exist, so the saved position is 2. Whether the buffer is modified follows from
  // comparing the current position with it: undoing "!" returns to 2 and is unmodified, one more
  // undo gives 1 and is modified, and redo reaches 2 again.
  ASSERT_TRUE(b.SaveToFile(dir.W("s.txt")));
  EXPECT_FALSE(b.IsModified());
  ASSERT_TRUE(b.InsertText(nullptr, 1, 3, "!", el, ec, CE_ACTION_TYPING));
  EXPECT_TRUE(b.IsModified());
  CPoint caret;
  b.Undo(caret);
  EXPECT_FALSE(b.IsModified());
  b.Undo(caret);
  EXPECT_TRUE(b.IsModified());
  EXPECT_EQ((std::vector<std::string>{"one"}), Lines(b));
  b.Redo(caret);
  EXPECT_FALSE(b.IsModified());
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), Lines(b));
}

TEST(CrystalTextBufferUndo, ANewChangeDropsTheRedoHistoryAndTheStateSavedThere) {
  TempDir dir;
  Buffer b;
  b.InitNew();
  int el, ec;
  ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "a", el, ec, CE_ACTION_TYPING));
  ASSERT_TRUE(b.InsertText(nullptr, 0, 1, "b", el, ec, CE_ACTION_TYPING));
  ASSERT_TRUE(b.SaveToFile(dir.W("s.txt")));  // "ab" saved at position 2
  CPoint caret;
  b.Undo(caret);
  EXPECT_TRUE(b.CanRedo());
  EXPECT_EQ("Typing", Redesc(b));
  // Cuts off the undone "b" record before adding its own. The count is 2 again, the same number as
  // the saved position, so that position has to be given up when its record goes; comparing
  // numbers alone would call "ac" saved.
  ASSERT_TRUE(b.InsertText(nullptr, 0, 1, "c", el, ec, CE_ACTION_PASTE));
  EXPECT_FALSE(b.CanRedo());
  EXPECT_EQ("", Redesc(b));
  EXPECT_EQ(2, b.GetUndoRecordCount());
  // "ac" at position 2 is not the saved "ab".
  EXPECT_TRUE(b.IsModified());
  ASSERT_TRUE(b.InsertText(nullptr, 0, 2, "d", el, ec, CE_ACTION_TYPING));
  b.Undo(caret);
  EXPECT_EQ((std::vector<std::string>{"ac"}), Lines(b));
  EXPECT_TRUE(b.IsModified());
}

TEST(CrystalTextBufferUndo, APasteOverASelectionIsDescribedByItsFirstRecord) {
  Buffer b;
  b.InitNew();
  int el, ec;
  ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "hello world", el, ec, CE_ACTION_TYPING));
  // Without TRUE a new group begins, so the typing before stays a separate step while the deletion
  // and the paste are undone together.
  b.BeginUndoGroup();
  ASSERT_TRUE(b.DeleteText(nullptr, 0, 0, 0, 5, CE_ACTION_DELSEL));
  ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "bye", el, ec, CE_ACTION_PASTE));
  b.FlushUndoGroup(nullptr);
  EXPECT_EQ("Delete Selection", Undesc(b));
  char text[64];
  char* p = text;
  // The returned position leads to the next older group; passing it back gives that group's text,
  // and null means there is none left.
  POSITION pos = b.GetUndoDescription(p);
  ASSERT_NE(nullptr, pos);
  pos = b.GetUndoDescription(p, pos);
  EXPECT_STREQ("Typing", text);
  EXPECT_EQ(nullptr, pos);
  CPoint caret;
  b.Undo(caret);
  EXPECT_EQ((std::vector<std::string>{"hello world"}), Lines(b));
  // The deletion is undone last, and the caret goes to the end of the text it brings back.
  EXPECT_EQ(CPoint(5, 0), caret);
  EXPECT_EQ("Delete Selection", Redesc(b));
}

TEST(CrystalTextBufferUndo, ActionCodesAndTheirTexts) {
  Buffer b;
  // Indexed by action code, 0 to 10, so the order here must match the CE_ACTION values.
  const char* want[] = {"Unknown", "Paste",         "Delete Selection", "Cut",
                        "Typing",  "Backspace",     "Indent",           "Drag And Drop",
                        "Replace", "Delete",        "Auto Indent"};
  char text[64];
  char* p = text;
  for (int code = 0; code <= 10; ++code) {
    ASSERT_TRUE(b.GetActionDescription(code, p)) << code;
    EXPECT_STREQ(want[code], text);
  }
  for (int code : {-1, 11, 100}) {
    std::strcpy(text, "junk");
    // An unknown code is refused, yet the text is emptied, so a caller ignoring the result does
    // not show an old description.
    EXPECT_FALSE(b.GetActionDescription(code, p));
    EXPECT_STREQ("", text);
  }
}

TEST(CrystalTextBufferUndo, DeletedTextComesBackWithItsLineBreaks) {
  Buffer b;
  b.InitNew();
  int el, ec;
  ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "ab\r\n\xD6\xD0x\rcd", el, ec, CE_ACTION_PASTE));
  ASSERT_TRUE(b.DeleteText(nullptr, 0, 1, 2, 1, CE_ACTION_CUT));
  EXPECT_EQ((std::vector<std::string>{"ad"}), Lines(b));
  // Lines do not remember which break made them: the lone CR that was inserted comes back as CR LF
  // in the record.
  EXPECT_STREQ("b\r\n\xD6\xD0x\r\nc", b.GetUndoRecord(1).GetText());
  CPoint caret;
  b.Undo(caret);
  EXPECT_EQ((std::vector<std::string>{"ab", "\xD6\xD0x", "cd"}), Lines(b));
  EXPECT_EQ(CPoint(1, 2), caret);
}

// NUL bytes are bytes of the text like any other: a deleted range holding
// them comes back whole, and goes again on redo.
TEST(CrystalTextBufferUndo, DeletedNulBytesComeBackOnUndo) {
  struct Case {
    std::string line;
    int from, to;
    std::string left;
  } cases[] = {
      {std::string("x\0y", 3), 0, 3, ""},
      {std::string("ax\0y", 4), 1, 4, "a"},
      {std::string("a\0b", 3), 1, 2, "ab"},  // one NUL byte alone
      {std::string("\0\0z", 3), 0, 2, "z"},
  };
  for (const Case& c : cases) {
    Buffer b;
    b.InitNew();
    int el, ec;
    // The length is passed because the text would otherwise end at its first NUL. This call writes
    // no undo record, so the deletion below is record 0.
    ASSERT_TRUE(b.InternalInsertText(nullptr, 0, 0, c.line.data(), el, ec, (int)c.line.size()));
    ASSERT_EQ(c.line, Lines(b)[0]);
    ASSERT_TRUE(b.DeleteText(nullptr, 0, c.from, 0, c.to, CE_ACTION_DELETE));
    EXPECT_EQ(c.left, Lines(b)[0]);
    // The record has to keep its own length: measured as a C string, the case with one deleted NUL
    // would give 0 and undo would restore nothing.
    EXPECT_EQ(c.to - c.from, b.GetUndoRecord(0).GetTextLength());
    CPoint caret;
    b.Undo(caret);
    EXPECT_EQ(c.line, Lines(b)[0]) << c.from;
    EXPECT_EQ(CPoint(c.to, 0), caret);
    b.Redo(caret);
    EXPECT_EQ(c.left, Lines(b)[0]) << c.from;
  }
}

// The oldest group goes whole at the limit, and the saved position follows.
TEST(CrystalTextBufferUndo, TheLimitDropsTheOldestGroupAndKeepsTheSavedStateRight) {
  TempDir dir;
  Buffer b;
  b.InitNew();
  int el, ec;
  b.BeginUndoGroup();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(b.InsertText(nullptr, 0, i, "g", el, ec, CE_ACTION_INDENT));
  b.FlushUndoGroup(nullptr);
  for (int i = 3; i < 1024; ++i) ASSERT_TRUE(b.InsertText(nullptr, 0, i, "t", el, ec, CE_ACTION_TYPING));
  ASSERT_EQ(1024, b.GetUndoRecordCount());
  ASSERT_TRUE(b.SaveToFile(dir.W("s.txt")));
  EXPECT_EQ(1024, b.GetSyncPosition());
  // The 1,025th record exceeds the limit of 1,024, so the whole oldest group of three goes: 1024 -
  // 3 + 1 = 1022 records. The saved position drops by the same three to 1021, which one Undo then
  // reaches.
  ASSERT_TRUE(b.InsertText(nullptr, 0, 1024, "n", el, ec, CE_ACTION_TYPING));
  EXPECT_EQ(1022, b.GetUndoRecordCount());
  EXPECT_EQ(1021, b.GetSyncPosition());
  EXPECT_EQ(0x100u, b.GetUndoRecord(0).m_dwFlags & 0x100);
  EXPECT_TRUE(b.IsModified());
  CPoint caret;
  b.Undo(caret);
  EXPECT_FALSE(b.IsModified());
  b.Redo(caret);
  EXPECT_TRUE(b.IsModified());

  // A saved state that was itself dropped is never reached again.
  Buffer c;
  c.InitNew();
  // Saved while empty, at position 0. The 1,025 insertions push out the first record, so undoing
  // everything still leaves one "t"; position 0 now stands for that text and must not count as
  // saved.
  ASSERT_TRUE(c.SaveToFile(dir.W("c.txt")));
  for (int i = 0; i < 1025; ++i) ASSERT_TRUE(c.InsertText(nullptr, 0, i, "t", el, ec, CE_ACTION_TYPING));
  EXPECT_EQ(1024, c.GetUndoRecordCount());
  while (c.CanUndo()) {
    c.Undo(caret);
    EXPECT_TRUE(c.IsModified()) << c.GetUndoPosition();
  }
  EXPECT_EQ(1, c.GetLineLength(0));
}

}  // namespace text_buffer_test

namespace text_buffer_test {

// --- many stretches replaced at once ----------------------------------------------------------------
namespace {

struct EachCase {
  const char* name;
  std::string text;
  // Start of each stretch as (column, line) in the text before any change, in ascending order and
  // without overlap; all have the same length.
  std::vector<CPoint> starts;
  int length;
  const char* with;
  std::vector<std::pair<int, DWORD>> flags;
  int history;       // records typed before, in groups of three
  int group;         // 0 none open; 1 a group opened before; 2 opened to merge with the one before
  bool source;       // the changes name a view
};

}  // namespace

// ReplaceEach against DeleteText and InsertText of every stretch, one after
// the other: the lines with their flags, every record, the undo and saved
// positions, the group state, the modified flag, places held by a view, and
// every Undo and then every Redo come out the same.
TEST(CrystalTextBufferEdit, ReplaceEachIsADeletionAndAnInsertionForEveryStretchInTurn) {
  // The two limit cases cross 1,024 records midway, each stretch adding a deletion and an
  // insertion: 1017 + 7 * 2 = 1031 and 1020 + 4 * 2 = 1028. Old groups are therefore dropped while
  // the replacement is under way.
  const EachCase cases[] = {
      {"one line", "ab ab ab", {{0, 0}, {3, 0}, {6, 0}}, 2, "xyz", {}, 0, 0, true},
      {"stretches side by side, to less", "ababab\rab", {{0, 0}, {2, 0}, {4, 0}, {0, 1}}, 2, "c", {}, 0, 0, false},
      {"stretches side by side, to nothing", "ababab", {{0, 0}, {2, 0}, {4, 0}}, 2, "", {}, 0, 0, true},
      {"line breaks in the new text, lines keep their flags", "ab ab\rx\rab\ry",
       {{0, 0}, {3, 0}, {0, 2}}, 2, "1\r\n2\r3", {{0, LF_BOOKMARKS}, {1, LF_BOOKMARK(3)}, {2, LF_BREAKPOINT},
                                                   {3, LF_BOOKMARKS}}, 0, 0, true},
      {"a line break at the new text's end", "ab\rab", {{0, 0}, {0, 1}}, 2, "x\r", {}, 0, 0, false},
      {"bytes no code page knows", "\xFF\xFE" "a\ra\x81\x41", {{0, 0}, {1, 1}}, 2, "\xD6\xD0", {}, 0, 0, true},
      {"after a history, inside an open group", "ab ab", {{0, 0}, {3, 0}}, 2, "c", {}, 6, 1, true},
      {"merged with the group before", "ab ab", {{0, 0}, {3, 0}}, 2, "c", {}, 6, 2, false},
      {"past the undo limit", "ab ab ab ab ab\rab ab", {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {12, 0}, {0, 1}, {3, 1}}, 2,
       "cd", {}, 1017, 0, true},
      {"past the undo limit inside an open group", "ab ab ab\rab", {{0, 0}, {3, 0}, {6, 0}, {0, 1}}, 2, "cd", {},
       1020, 1, true},
  };
  // Builds the same buffer from scratch for either way of replacing and returns its state as lines
  // of text, so two runs can be compared directly.
  auto run = [](const EachCase& c, bool oneByOne) {
    std::vector<std::string> out;
    Buffer b;
    b.InitNew();
    int el, ec;
    b.InternalInsertText(nullptr, 0, 0, c.text.c_str(), el, ec);
    for (const auto& f : c.flags) b.SetLineFlag(f.first, f.second, TRUE, FALSE);
    for (int i = 0; i < c.history; ++i) {
      if (i % 3 == 0) b.BeginUndoGroup();
      // History is typed at the very end of the text, where it does not move the stretches.
      b.InsertText(nullptr, b.GetLineCount() - 1, b.GetLineLength(b.GetLineCount() - 1), "#", el, ec, CE_ACTION_TYPING);
      if (i % 3 == 2 || i + 1 == c.history) b.FlushUndoGroup(nullptr);
    }
    CStringArray saved;
    // Saves for the effect on the buffer, giving it a saved position behind the history; the
    // strings are not looked at.
    b.Save(saved, TRUE);
    edit_history::PlaceWatcher view;
    view.Watch(b);
    b.AddView(&view);
    CCrystalTextView* source = c.source ? &view : nullptr;
    if (c.group) b.BeginUndoGroup(c.group == 2);
    if (oneByOne) {
      // Each stretch keeps its distance from the end of its line and of the text until its turn.
      std::vector<CPoint> fromEnd;
      // Distances from the end stay true because earlier replacements lie in front. In "ab ab ab"
      // the second stretch is 8 - 3 = 5 from the end; once the first has become "xyz" the line has
      // 9 bytes, and 9 - 5 = 4 is where it now starts.
      for (const CPoint& s : c.starts)
        fromEnd.push_back(CPoint(b.GetLineLength(s.y) - s.x, b.GetLineCount() - 1 - s.y));
      for (const CPoint& e : fromEnd) {
        const int y = b.GetLineCount() - 1 - e.y, x = b.GetLineLength(y) - e.x;
        EXPECT_TRUE(b.DeleteText(source, y, x, y, x + c.length, CE_ACTION_DELSEL));
        EXPECT_TRUE(b.InsertText(source, y, x, c.with, el, ec, CE_ACTION_REPLACE));
      }
    } else {
      EXPECT_TRUE(b.ReplaceEach(source, c.starts, c.length, c.with, CE_ACTION_DELSEL, CE_ACTION_REPLACE));
    }
    // Noted before the flush below: a group the caller opened must still be open after the
    // replacement, and one it did not open must not be.
    out.push_back("open " + std::to_string(b.IsUndoGroup()));
    if (c.group) b.FlushUndoGroup(source);
    b.RemoveView(&view);
    // The next record shows whether it would start a group of its own.
    b.AddUndoRecord(TRUE, CPoint(0, 0), CPoint(0, 0), "", CE_ACTION_UNKNOWN);
    edit_history::Describe(b, view, out);
    return out;
  };
  for (const EachCase& c : cases) {
    SCOPED_TRACE(c.name);
    edit_history::ExpectSame(run(c, true), run(c, false));
  }
}

TEST(CrystalTextBufferEdit, ReplaceEachRefusesAReadOnlyBufferAndStretchesOutOfOrder) {
  Buffer b;
  b.InitNew();
  int el, ec;
  b.InternalInsertText(nullptr, 0, 0, "ab ab\rab", el, ec);
  // Filling the buffer marked it modified; cleared so the check at the end speaks for the refused
  // calls alone.
  b.SetModified(FALSE);
  // In turn: wrong order, overlap (the first stretch covers columns 0 and 1), an end at column 6
  // of a five-byte line, a line that does not exist, a negative column, and a later line listed
  // first. The valid first stretch of the overlapping pair must stay unreplaced too, so the whole
  // list is checked before anything changes.
  const std::vector<std::vector<CPoint>> refused = {
      {{3, 0}, {0, 0}}, {{0, 0}, {1, 0}}, {{4, 0}}, {{0, 2}}, {{-1, 0}}, {{0, 1}, {3, 0}}};
  for (const auto& starts : refused)
    EXPECT_TRUE(Refused([&] { b.ReplaceEach(nullptr, starts, 2, "x", CE_ACTION_DELSEL, CE_ACTION_REPLACE); }))
        << edit_history::Pt(starts[0]);
  b.SetReadOnly(TRUE);
  EXPECT_FALSE(b.ReplaceEach(nullptr, {{0, 0}}, 2, "x", CE_ACTION_DELSEL, CE_ACTION_REPLACE));
  EXPECT_EQ((std::vector<std::string>{"ab ab", "ab"}), Lines(b));
  EXPECT_FALSE(b.IsModified());
  EXPECT_FALSE(b.CanUndo());
}

}  // namespace text_buffer_test
