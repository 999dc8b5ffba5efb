// The script view's colouring, its text in and out through the ANSI code
// page and its document operations; the output view's double clicks under
// a frame whose active view is a script view.
#include <afxext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "STDGlobeInfo.h"
#include "ScriptKeyWord.h"
#include "StringOpr.h"
#include "ViewOutput.h"
#include "ViewScript.h"
#include "test_folder.h"

namespace views_script_test {

// Pairs of start column and colour index; a block reaches to the start of the next. In the tables
// below 2 is ordinary text, 6 a keyword, 7 a comment, 8 a number, 10 a string or character literal
// and 11 a preprocessor line.
typedef std::vector<std::pair<int, int>> Blocks;

// Holds a real frame with a script view as its main pane, so the tests work on a view with a
// window and a text buffer. Lines() puts text in, Parse() and Bytes() read colours and stored
// bytes back, and a temporary folder serves the document tests.
class ScriptViewTest : public ::testing::Test {
 protected:
  HWND hFrame = nullptr;
  CFrameWnd* frame = nullptr;
  CViewScript* view = nullptr;
  std::string dir;

  void SetUp() override {
    ZkResetInput();
    dir = ZkMakeTestFolder("views_script_");
    frame = new CFrameWnd;
    CCreateContext ctx;
    // The frame creates the view itself from this runtime class while it is being created, so the
    // view is fetched by its pane id afterwards.
    ctx.m_pNewViewClass = RUNTIME_CLASS(CViewScript);
    ASSERT_TRUE(frame->Create(NULL, L"Script", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), NULL, NULL, 0, &ctx));
    // The handle is kept because the frame object deletes itself when its window goes. TearDown
    // can then ask IsWindow without touching the pointer.
    hFrame = frame->m_hWnd;
    view = static_cast<CViewScript*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    // Makes the frame send the initial update to its view, which a frame created by hand does not
    // get otherwise.
    frame->InitialUpdateFrame(NULL, TRUE);
    ASSERT_EQ(view->LocateTextBuffer(), view->GetTextBuffer());
  }
  void TearDown() override {
    if (hFrame && ::IsWindow(hFrame)) ::DestroyWindow(hFrame);
    // With an error code remove_all does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Sets 8-bit lines as they stand.
  void Lines(const std::vector<std::string>& lines) {
    CStringArray a;
    // The bytes are widened through the code page here and SetScript turns them back, so GBK bytes
    // in a test reach the buffer as the same bytes.
    for (const std::string& l : lines) a.Add(CharToWChar(CStringA(l.c_str())));
    view->SetScript(a);
  }
  DWORD Parse(DWORD cookie, int line, Blocks* out) {
    std::vector<CCrystalTextView::TEXTBLOCK> buf(4 * (view->GetTextBuffer()->GetLineLength(line) + 4));
    int n = 0;
    // The cookie is the state left by the line before, and the return value is the state for the
    // next one. ParseLine counts the blocks in n, which has to start at 0.
    DWORD r = view->ParseLine(cookie, line, out ? buf.data() : nullptr, n);
    if (out) {
      out->clear();
      for (int i = 0; i < n; ++i) out->push_back({buf[i].m_nCharPos, buf[i].m_nColorIndex});
    }
    return r;
  }
  std::string Bytes(int line) {
    CCrystalTextBuffer* b = view->GetTextBuffer();
    // Built with the length, so the result does not depend on a terminator after the line's
    // characters.
    return std::string(b->GetLineChars(line), b->GetLineLength(line));
  }
};

TEST_F(ScriptViewTest, ParseLineTable) {
  struct Case {
    const char* name;
    std::string text;
    DWORD in, out;
    Blocks blocks;
  };
  // In the first case "int" starts at 0, ordinary text resumes at 3, the number runs from 8 to 11,
  // the semicolon is at 12 and the comment starts at 14. Two blocks at one column mean that the
  // first is empty. Among the cookies, 1 continues a line comment, 4 a block comment and 8 a
  // string.
  const Case cases[] = {
      {"keyword, hex number, line comment", "int x = 0x1F; // c", 0, 0,
       {{0, 2}, {0, 6}, {3, 2}, {5, 2}, {8, 8}, {12, 2}, {14, 7}}},
      {"preprocessor opening a block comment", "#define N 10 /* a", 0, 4, {{0, 2}, {0, 11}, {13, 7}}},
      {"block comment closed, then a keyword", " still */ int", 4, 0, {{0, 7}, {9, 2}, {10, 6}}},
      {"string continued by a backslash", "s = \"abc\\", 0, 8, {{0, 2}, {1, 2}, {4, 10}}},
      {"continued string ends", "def\" x", 8, 0, {{0, 10}, {4, 2}}},
      {"character literal", "c='a';", 0, 0, {{0, 2}, {1, 2}, {2, 10}, {5, 2}}},
      {"escaped quote stays inside", "\"a\\\"b\" int", 0, 0, {{0, 2}, {0, 10}, {6, 2}, {7, 6}}},
      {"GBK bytes do not end a word", "int\xD6\xD0;", 0, 0, {{0, 2}, {5, 2}}},
      {"plain keyword before a semicolon", "int;", 0, 0, {{0, 2}, {0, 6}, {3, 2}}},
      {"GBK bytes do not begin one", "\xD6\xD0int", 0, 0, {{0, 2}, {2, 6}}},
      {"exponent sign ends the word", "1e+5", 0, 0, {{0, 2}, {0, 8}, {2, 2}, {3, 8}}},
      {"0x alone is no number", "0x", 0, 0, {{0, 2}}},
      {"digits with a point", "3.25", 0, 0, {{0, 2}, {0, 8}}},
      {"a letter after a digit", "3a", 0, 0, {{0, 2}}},
      {"preprocessor numbers stay preprocessor", "#if 1", 0, 0, {{0, 2}, {0, 11}}},
      {"number sign after code", "x #y", 0, 0, {{0, 2}, {1, 2}}},
      {"line comment continued", "// x\\", 0, 1, {{0, 2}, {0, 7}}},
      {"continued line comment", "int y", 1, 0, {{0, 7}, {0, 7}}},
      {"open block comment continues", "/* a", 0, 4, {{0, 2}, {0, 7}}},
      {"keyword inside a block comment", "int */", 4, 0, {{0, 7}, {6, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One line is enough for the continued cases too, because the state of the line before is
    // passed in as the cookie.
    Lines({c.text});
    Blocks got;
    EXPECT_EQ(c.out, Parse(c.in, 0, &got));
    EXPECT_EQ(c.blocks, got);
    // without an output array the cookie is the same
    EXPECT_EQ(c.out, Parse(c.in, 0, nullptr));
  }
}

TEST_F(ScriptViewTest, EmptyLinesKeepOnlyABlockComment) {
  Lines({""});
  struct {
    DWORD in, out;
  } cases[] = {{0, 0}, {4, 4}, {6, 4}, {8, 0}, {1, 0}, {0x1F, 4}};
  // The results equal the cookie masked with 4: 6 and 0x1F give 4, while 1 and 8 give 0. A
  // continued string or line comment therefore ends at an empty line.
  for (auto c : cases) {
    Blocks got;
    EXPECT_EQ(c.out, Parse(c.in, 0, &got)) << c.in;
    EXPECT_TRUE(got.empty());
  }
}

TEST_F(ScriptViewTest, KeywordsHelpFirstAtExactLength) {
  EXPECT_TRUE(view->IsCppKeyword("interface", 9));
  EXPECT_TRUE(view->IsCppKeyword("__multiple_inheritance", 22));
  // Needs the full length to match: "int" is a keyword, but neither the longer "integer" nor the
  // shorter "in" counts as one.
  EXPECT_FALSE(view->IsCppKeyword("integer", 7));
  EXPECT_TRUE(view->IsCppKeyword("integer", 3));  // the first three bytes are "int"
  EXPECT_FALSE(view->IsCppKeyword("in", 2));
  EXPECT_FALSE(view->IsCppKeyword("Int", 3));
  EXPECT_FALSE(view->IsCppKeyword("DrawLine", 8));
  ASSERT_NE(view->GetKeyArray(), nullptr);
  CScriptKeyWord k;
  k.m_strKeyWord = L"DrawLine";
  // The array holds further words that count as keywords. DrawLine was refused just before, so its
  // acceptance below comes from this entry.
  view->GetKeyArray()->Add(k);
  k.m_strKeyWord = L"画线";
  view->GetKeyArray()->Add(k);
  EXPECT_TRUE(view->IsCppKeyword("DrawLine", 8));
  EXPECT_FALSE(view->IsCppKeyword("DrawLines", 9));  // longer word
  EXPECT_FALSE(view->IsCppKeyword("DrawLine", 4));   // shorter
  // The array holds wide text while the view asks with bytes of the code page: 画线 is two
  // characters but four bytes, and the length passed must be the byte count.
  CStringA gbk = WCharToChar(CString(L"画线"));
  EXPECT_TRUE(view->IsCppKeyword(gbk.GetString(), gbk.GetLength()));
  Lines({"DrawLine(a);"});
  Blocks got;
  Parse(0, 0, &got);
  // An added word gets the same colour 6 as a built-in keyword, over columns 0 to 7.
  EXPECT_EQ((Blocks{{0, 2}, {0, 6}, {8, 2}, {10, 2}}), got);
}

TEST_F(ScriptViewTest, TextRoundTripsByteExactThroughTheAnsiCodePage) {
  CStringArray in;
  in.Add(L"int 长度 = 3; // 注释");
  in.Add(L"");
  in.Add(L"\t\"中文\"");
  ASSERT_EQ(1, view->SetScript(in));
  ASSERT_EQ(3, view->GetTextBuffer()->GetLineCount());
  // The buffer stores code page bytes, two for each Chinese character, so columns in it are byte
  // positions.
  EXPECT_EQ(std::string("int \xB3\xA4\xB6\xC8 = 3; // \xD7\xA2\xCA\xCD"), Bytes(0));
  EXPECT_EQ(std::string(""), Bytes(1));
  EXPECT_EQ(std::string("\t\"\xD6\xD0\xCE\xC4\""), Bytes(2));
  // Loading a text is not an edit: the buffer must count as unmodified, with the cursor and the
  // top line back at the start.
  EXPECT_FALSE(view->GetTextBuffer()->IsModified());
  EXPECT_EQ(CPoint(0, 0), view->GetCursorPos());
  EXPECT_EQ(0, view->GetTopLine());
  CStringArray out;
  // Sets an error mark that GetScript has to clear while it collects the lines, as the flag check
  // after it shows.
  view->GetTextBuffer()->SetLineFlag(2, CViewScript::LF_SCRIPT_ERROR, TRUE, TRUE);
  ASSERT_EQ(1, view->GetScript(out));
  ASSERT_EQ(3, out.GetSize());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(in[i], out[i]);
  EXPECT_EQ(0u, view->GetTextBuffer()->GetLineFlags(2) & CViewScript::LF_SCRIPT_ERROR);
  // as one string
  CString s = view->GetString();
  // Each line gets a line end, the last one included, so three lines give three pairs of CR and
  // LF.
  EXPECT_EQ(CString(L"int 长度 = 3; // 注释\r\n\r\n\t\"中文\"\r\n"), s);
  view->SetString(L"甲\r\n乙");
  ASSERT_EQ(2, view->GetTextBuffer()->GetLineCount());
  EXPECT_EQ(std::string("\xBC\xD7"), Bytes(0));
  EXPECT_EQ(std::string("\xD2\xD2"), Bytes(1));
  EXPECT_FALSE(view->GetTextBuffer()->IsModified());
}

TEST_F(ScriptViewTest, EmptyTextsGiveOneEmptyLine) {
  CStringArray none, out;
  view->SetScript(none);
  // A text never has zero lines: an empty array becomes one empty line, and reading it back gives
  // one empty string instead of an empty array.
  ASSERT_EQ(1, view->GetTextBuffer()->GetLineCount());
  view->GetScript(out);
  ASSERT_EQ(1, out.GetSize());
  EXPECT_TRUE(out[0].IsEmpty());
  view->SetString(L"");
  EXPECT_EQ(1, view->GetTextBuffer()->GetLineCount());
  EXPECT_EQ(CString(L"\r\n"), view->GetString());
  // The contents are cleared first so that OnNewDocument has to build the one-line text again.
  view->DeleteContents();
  EXPECT_TRUE(view->OnNewDocument());
  view->GetScript(out);
  ASSERT_EQ(1, out.GetSize());
}

TEST_F(ScriptViewTest, DocumentsOpenSaveAndAFailingSave) {
  CStringArray in;
  in.Add(L"a = 1;");
  in.Add(L"中");
  view->SetScript(in);
  std::string path = dir + "/s.txt";
  EXPECT_TRUE(view->OnSaveDocument(CString(path.c_str())));
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // On disk the line ends stand between the lines only, so nothing follows the last one, unlike in
  // GetString.
  EXPECT_EQ(std::string("a = 1;\r\n\xD6\xD0"), bytes);
  // The folder does not exist, so the file cannot be created, and the save has to report that by
  // its return value.
  EXPECT_FALSE(view->OnSaveDocument(CString((dir + "/no/such/dir/s.txt").c_str())));
  // Emptied before opening, so the two lines found afterwards can only come from the file.
  view->DeleteContents();
  EXPECT_TRUE(view->OnOpenDocument(CString(path.c_str())));
  CStringArray out;
  view->GetScript(out);
  ASSERT_EQ(2, out.GetSize());
  EXPECT_EQ(CString(L"中"), out[1]);
  view->DeleteContents();
  EXPECT_FALSE(view->OnOpenDocument(CString((dir + "/missing.txt").c_str())));
}

TEST_F(ScriptViewTest, FontIsCourier) {
  LOGFONT lf;
  view->GetFont(lf);
  EXPECT_EQ(CString(L"Courier"), CString(lf.lfFaceName));
  EXPECT_EQ(FW_NORMAL, lf.lfWeight);
  // A height of 0 leaves the choice of the default size to GDI.
  EXPECT_EQ(0, lf.lfHeight);
}

// --- the output view ------------------------------------------------------------------------------

std::vector<std::vector<CString>> g_opened;
// Stands in for the function that opens a script and copies the six parameters at the time of the
// call, so a test can look at them later. It is a plain function without an object, so the calls
// are kept in a global.
void RecordOpen() {
  std::vector<CString> p;
  for (int i = 0; i < 6; ++i) p.push_back(STDGlobeInfo()->GetParameter(i));
  g_opened.push_back(p);
}

// A frame whose active view is a script view, and the output view four
// windows below it.
class OutputViewTest : public ScriptViewTest {
 protected:
  // the output in a frame of its own (as a docked bar holds it), three
  // levels below the script view's frame
  CWnd levels[2];
  // A frame between the output and the script view's frame, so the nearest parent frame of the
  // output is not the one with the active script view.
  CFrameWnd* barFrame = nullptr;
  CViewOutput* out = nullptr;
  void SetUp() override {
    ScriptViewTest::SetUp();
    g_opened.clear();
    // Registered under the name looked up for opening scripts, so a file reference is recorded and
    // no real frame opens.
    STDGlobeInfo()->AddFunction(L"QN_OpenFrameScript", &RecordOpen, 0);
    // the script view above, the output below it
    view->MoveWindow(0, 0, 480, 150);
    CWnd* parent = frame;
    // Nests the windows: the first lies in the main frame, the second in the first. The bar frame
    // then goes into the second and the output into the bar frame.
    for (CWnd& w : levels) {
      CRect r = parent == frame ? CRect(0, 160, 400, 330) : CRect(0, 0, 400, 170);
      ASSERT_TRUE(w.Create(NULL, L"", WS_CHILD | WS_VISIBLE, r, parent, 0x100));
      parent = &w;
    }
    barFrame = new CFrameWnd;
    ASSERT_TRUE(barFrame->Create(NULL, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 170), parent));
    parent = barFrame;
    out = static_cast<CViewOutput*>(RUNTIME_CLASS(CViewOutput)->CreateObject());
    // Created with both scroll bar styles on purpose, so that their absence afterwards shows that
    // the view removed them.
    ASSERT_TRUE(out->Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE,
                            CRect(0, 0, 400, 170), parent, 0x101));
    // Called by hand, since no InitialUpdateFrame is run for this view.
    out->OnInitialUpdate();
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) lines.push_back("line " + std::to_string(i));
    Lines(lines);
    frame->SetActiveView(view);
  }
  void TearDown() override {
    // Removed after each test so that RecordOpen does not stay registered for tests that follow.
    STDGlobeInfo()->DelFunction(L"QN_OpenFrameScript", 0);
    ScriptViewTest::TearDown();
  }
  // Puts text in the output and double-clicks its first line.
  void DoubleClick(const CString& text) {
    out->SetWindowText(text);
    // Takes the position of the first character from the edit control; two pixels further in, the
    // click lands on the text itself and not on its edge.
    CPoint p = out->GetEditCtrl().PosFromChar(0);
    ZkAdvanceAndPump(1000);
    ZkDoubleClick(out->m_hWnd, p.x + 2, p.y + 2);
    ZkPumpMessages();
  }
  // Returns the index of the marked line, -1 for no mark and -2 for more than one, so a single
  // comparison also catches a mark left from an earlier click.
  int Marked() {
    CCrystalTextBuffer* b = view->GetTextBuffer();
    int found = -1, count = 0;
    for (int i = 0; i < b->GetLineCount(); ++i)
      if (b->GetLineFlags(i) & CViewScript::LF_SCRIPT_ERROR) {
        found = i;
        ++count;
      }
    return count > 1 ? -2 : found;
  }
};

TEST_F(OutputViewTest, ScrollBarsRemoved) {
  EXPECT_EQ(0u, out->GetStyle() & (WS_VSCROLL | WS_HSCROLL));
}

TEST_F(OutputViewTest, LineReferencesMarkAndCentreTheLine) {
  const int half = view->GetScreenLines() / 2;
  struct Case {
    const wchar_t* text;
    int line;
  } cases[] = {
      {L"Error: syntax error LINE:12", 11},
      {L"LINE:60 in main", 59},
      {L"LINE:100000", 99},  // past the end: the last line
      {L"LINE:0", 0},        // below 1: the first line
      {L"LINE:-7", 0},
      {L"LINE:30 FILE:/tmp/x.qnf", 29},  // both: a line reference
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringA(c.text).GetString());
    DoubleClick(c.text);
    EXPECT_EQ(c.line, Marked());  // one line only
    // The line goes to the middle of the window, but the top never falls below 0. With 10 visible
    // lines, half is 5: LINE:60 gives 59 - 5 = 54 and LINE:0 gives 0.
    EXPECT_EQ(std::max(0, c.line - half), view->GetTopLine());
  }
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(OutputViewTest, LineReferenceNeedsAScriptViewActive) {
  CStringArray none;
  view->GetScript(none);
  // The script view still exists but is no longer active, so the reference must leave its lines
  // alone.
  frame->SetActiveView(nullptr);
  DoubleClick(L"LINE:12");
  EXPECT_EQ(-1, Marked());
}

TEST_F(OutputViewTest, FileReferencesOpenOnlyExistingScripts) {
  // Each refused reference fails on one point: s.txt exists but has another extension, and
  // missing.qnf has the right one but no file. The upper-case s.QNF shows that the extension's
  // case does not matter.
  std::string qnf = dir + "/s.QNF", txt = dir + "/s.txt";
  std::ofstream(qnf) << "x";
  std::ofstream(txt) << "x";
  DoubleClick(CString(("FILE:" + txt).c_str()));
  DoubleClick(CString(("FILE:" + dir + "/missing.qnf").c_str()));
  EXPECT_TRUE(g_opened.empty());
  DoubleClick(CString(("Error: FILE:" + qnf).c_str()));
  ASSERT_EQ(1u, g_opened.size());
  // The path is the first parameter, without the text before FILE:, and the other five must be
  // empty.
  EXPECT_EQ(CString(qnf.c_str()), g_opened[0][0]);
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(g_opened[0][i].IsEmpty());
  EXPECT_EQ(-1, Marked());
}

TEST_F(OutputViewTest, OtherLinesGetTheEditsWordSelection) {
  DoubleClick(L"hello world");
  int a = -1, b = -1;
  out->GetEditCtrl().GetSel(a, b);
  // Without a reference the double click falls through to the edit control, which selects the word
  // "hello", positions 0 to 5, without the space after it.
  EXPECT_EQ(0, a);
  EXPECT_EQ(5, b);
  EXPECT_EQ(-1, Marked());
  EXPECT_TRUE(g_opened.empty());
}

}  // namespace views_script_test
