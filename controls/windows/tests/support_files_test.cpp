// AutoCAD support files: SHX fonts sorted by their first line, linetype
// files read with "Continuous" first, command-alias files loaded and saved
// with every other line unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include "AcSysFileOpr.h"
#include "ctrl_test_util.h"

using namespace ctrl_test;

namespace {

// Copies the names out and sorts them by character code, so the tests don't depend on the order in
// which the folder is listed. Capitals sort before small letters, which is why "Upper.SHX" comes
// ahead of "caps.shx" in the expected list.
std::vector<CString> Names(const CStringArray& a) {
  std::vector<CString> v;
  for (INT_PTR i = 0; i < a.GetSize(); i++) v.push_back(a[i]);
  std::sort(v.begin(), v.end(), [](const CString& x, const CString& y) { return wcscmp(x, y) < 0; });
  return v;
}

TEST(ShxFonts, SortedByTheFirstLineWithNamesAsOnDisk) {
  TempDir dir;
  // The explicit length of 34 takes in the bytes after the line end, including a "bigfont" on the
  // second line. The file must still count as a normal font, since only the first line decides.
  WriteFile(dir / "txt.shx", std::string("AutoCAD-86 shapes 1.0\r\n\x1a\x01\x02 bigfont", 34));
  // The length is given because the data holds a zero byte, at which a plain C string would stop.
  WriteFile(dir / "hztxt.shx", std::string("AutoCAD-86 bigfont 1.0\r\n\x1a\x00\x10", 28));
  // The match on "bigfont" is case-sensitive: this file is expected among the normal fonts.
  WriteFile(dir / "caps.shx", "AutoCAD-86 BIGFONT 1.0\r\n");
  WriteFile(dir / "Upper.SHX", "AutoCAD-86 unifont 1.0\r\n");
  // With no line end, or no content at all as in the next file, a font still has to be listed, as
  // a normal one.
  WriteFile(dir / "nolf.shx", "shapes without an end of line");
  WriteFile(dir / "empty.shx", "");
  WriteFile(dir / ".shx", "AutoCAD-86 shapes 1.0\r\n");   // a name of only the extension
  // Has the keyword but not the extension, so it must appear in neither list.
  WriteFile(dir / "readme.txt", "bigfont");
  // A name the folder lists but that cannot be opened.
  ASSERT_EQ(0, symlink((dir / "nowhere").c_str(), (dir / "gone.shx").c_str()));
  CStringArray normal, big;
  // Entries put in beforehand show that the call empties both lists before filling them.
  normal.Add(L"left over");
  big.Add(L"left over");
  EXPECT_EQ(1, CAcSysFileOpr::EnumerateShxFonts(normal, big, dir.Folder()));
  EXPECT_EQ(Names(normal), (std::vector<CString>{L"Upper.SHX", L"caps.shx", L"empty.shx", L"nolf.shx", L"txt.shx"}));
  EXPECT_EQ(Names(big), (std::vector<CString>{L"gone.shx", L"hztxt.shx"}));
}

TEST(ShxFonts, AMissingFolderGivesEmptyLists) {
  TempDir dir;
  CStringArray normal, big;
  normal.Add(L"x");
  big.Add(L"y");
  // A missing folder still returns 1, so the result can't tell it from a folder without fonts.
  EXPECT_EQ(1, CAcSysFileOpr::EnumerateShxFonts(normal, big, dir.W("missing/")));
  EXPECT_EQ(0, normal.GetSize());
  EXPECT_EQ(0, big.GetSize());
}

TEST(LineTypes, ContinuousFirstThenTheHeadersInFileOrder) {
  TempDir dir;
  // A header needs the star as its first character and a comma after it. The first line has both,
  // but the star comes last; "*NOCOMMA" has no comma; in "x,before *the star" the star is not in
  // front. Only DASHED and BORDER2 remain.
  WriteFile(dir / "acad.lin",
            ";; comment, with a comma *\r\n"
            "*DASHED,Dashed __ __ __ __\r\n"
            "A,.5,-.25\r\n"
            "*NOCOMMA no description\r\n"
            "x,before *the star\r\n"
            "\r\n"
            "*BORDER2, Border (.5x) __.__ \r\n"
            "A,.25,-.125,.25,-.125,0,-.125\r\n");
  JLayerArray layers;
  JLayer earlier;
  earlier.m_sLineType = L"EARLIER";
  layers.Add(earlier);
  EXPECT_EQ(1, CAcSysFileOpr::ReadLineTypeFile(layers, dir.W("acad.lin")));
  // The earlier record, Continuous and the two headers found.
  ASSERT_EQ(4, layers.GetSize());
  EXPECT_EQ(CString(L"EARLIER"), layers[0].m_sLineType);  // appended, not emptied
  EXPECT_EQ(CString(L"Continuous"), layers[1].m_sLineType);
  EXPECT_EQ(CString(L'_', 39), layers[1].m_sLineTypeDesc);
  EXPECT_EQ(CString(L"DASHED"), layers[2].m_sLineType);
  EXPECT_EQ(CString(L"Dashed __ __ __ __"), layers[2].m_sLineTypeDesc);
  // Neither part is trimmed.
  EXPECT_EQ(CString(L"BORDER2"), layers[3].m_sLineType);
  EXPECT_EQ(CString(L" Border (.5x) __.__ "), layers[3].m_sLineTypeDesc);
  // Other fields are those of a new record.
  JLayer fresh;
  EXPECT_EQ(fresh.m_sDesc, layers[2].m_sDesc);
  EXPECT_EQ(fresh.m_sLineTypeFile, layers[2].m_sLineTypeFile);
}

TEST(LineTypes, AMissingFileStillAddsContinuous) {
  TempDir dir;
  JLayerArray layers;
  // Failure is reported with 0, yet the list still grows by one, so a caller can't take 0 to mean
  // that nothing was added.
  EXPECT_EQ(0, CAcSysFileOpr::ReadLineTypeFile(layers, dir.W("missing.lin")));
  ASSERT_EQ(1, layers.GetSize());
  EXPECT_EQ(CString(L"Continuous"), layers[0].m_sLineType);
}

// The accepted rows have a name before a single comma, a star and no semicolon. A second comma is
// enough to refuse "A,B,*ARC".
TEST(Aliases, LineRule) {
  const struct {
    const wchar_t* line;
    int valid;
  } cases[] = {
      {L"3A,\t*3DARRAY", 1},
      {L"3A,        *3DARRAY", 1},
      {L"A,*ARC", 1},
      {L"*ARC,A", 1},  // no test that the star follows the comma
      {L",\t*ARC", 0},
      {L"A,B,*ARC", 0},
      {L"A,\t*ARC ; note", 0},
      {L";A,\t*ARC", 0},
      {L"A,\tARC", 0},
      {L"", 0},
      {L"NOTEPAD,  NOTEPAD,     1,*File to edit: ,", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.valid, CAcSysFileOpr::IsValidSimCmdString(CString(c.line))) << c.line;
}

// The overload for a button checks the two parts before they are joined: the alias must not be
// empty, and neither part may hold a comma or semicolon. An empty command passes.
TEST(Aliases, DefinitionRule) {
  const struct {
    const wchar_t* alias;
    const wchar_t* command;
    int valid;
  } cases[] = {
      {L"A", L"ARC", 1},  {L"A", L"", 1},       {L"", L"ARC", 0},    {L"A;", L"ARC", 0},
      {L"A", L"AR;C", 0}, {L"A,B", L"ARC", 0}, {L"A", L"A,RC", 0},
  };
  for (const auto& c : cases) {
    CJButtonParam b;
    b.m_sShortcut = c.alias;
    b.m_sCommand = c.command;
    EXPECT_EQ(c.valid, CAcSysFileOpr::IsValidSimCmdString(b)) << c.alias << "|" << c.command;
  }
}

TEST(Aliases, SplittingALine) {
  CString command = L"before", alias = L"before";
  EXPECT_EQ(1, CAcSysFileOpr::GetCmdAndSimCmd(L"3A,        *3DARRAY", command, alias));
  EXPECT_EQ(CString(L"3DARRAY"), command);
  EXPECT_EQ(CString(L"3A"), alias);
  command = alias = L"before";
  // Without a comma both outputs keep their old values.
  EXPECT_EQ(0, CAcSysFileOpr::GetCmdAndSimCmd(L"no comma *here", command, alias));
  EXPECT_EQ(CString(L"before"), command);
  EXPECT_EQ(CString(L"before"), alias);
  // The alias is set before the missing star is noticed.
  EXPECT_EQ(0, CAcSysFileOpr::GetCmdAndSimCmd(L"AB,CD", command, alias));
  EXPECT_EQ(CString(L"before"), command);
  EXPECT_EQ(CString(L"AB"), alias);
  // Nothing is trimmed.
  EXPECT_EQ(1, CAcSysFileOpr::GetCmdAndSimCmd(L" L , * LINE ", command, alias));
  EXPECT_EQ(CString(L" LINE "), command);
  EXPECT_EQ(CString(L" L "), alias);
}

TEST(Aliases, PgpRoundTripKeepsEveryOtherLine) {
  TempDir dir;
  const std::string original =
      ";  Program Parameters File\r\n"
      "\r\n"
      "NOTEPAD,  NOTEPAD,     1,*File to edit: ,\r\n"
      "3A,        *3DARRAY\r\n"
      "  ; indented comment\r\n"
      "C,*CIRCLE\r\n"
      "\xb0\xb4,\t*ARC\r\n";  // a GBK alias
  WriteFile(dir / "acad.pgp", original);
  JButtonArray buttons;
  CJButtonParam stale;
  buttons.Add(stale);
  ASSERT_EQ(1, CAcSysFileOpr::LoadPgpFile(buttons, dir.W("acad.pgp")));
  // One button per line, blank line included. The stale entry is gone, and the final line end adds
  // no eighth button.
  ASSERT_EQ(7, buttons.GetSize());
  // A line that isn't an alias is kept whole in the command, with an empty shortcut and flag 0.
  // The GBK bytes of the last line arrive as a Unicode character.
  const struct {
    const wchar_t* command;
    const wchar_t* alias;
    int flag;
  } want[] = {
      {L";  Program Parameters File", L"", 0},
      {L"", L"", 0},
      {L"NOTEPAD,  NOTEPAD,     1,*File to edit: ,", L"", 0},
      {L"3DARRAY", L"3A", 1},
      {L"  ; indented comment", L"", 0},
      {L"CIRCLE", L"C", 1},
      {L"ARC", L"按", 1},
  };
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(CString(want[i].command), buttons[i].m_sCommand) << i;
    EXPECT_EQ(CString(want[i].alias), buttons[i].m_sShortcut) << i;
    EXPECT_EQ(want[i].flag, buttons[i].m_bFlag) << i;
  }
  ASSERT_EQ(1, CAcSysFileOpr::SavePgpFile(buttons, dir.W("out.pgp")));
  // Alias lines are rebuilt with comma, tab and star, so the eight blanks after "3A," become one
  // tab. The other lines come back byte for byte, and the last alias is GBK again.
  EXPECT_EQ(ReadFile(dir / "out.pgp"),
            ";  Program Parameters File\r\n"
            "\r\n"
            "NOTEPAD,  NOTEPAD,     1,*File to edit: ,\r\n"
            "3A,\t*3DARRAY\r\n"
            "  ; indented comment\r\n"
            "C,\t*CIRCLE\r\n"
            "\xb0\xb4,\t*ARC\r\n");
  // Saved again it stays the same.
  ASSERT_EQ(1, CAcSysFileOpr::LoadPgpFile(buttons, dir.W("out.pgp")));
  ASSERT_EQ(1, CAcSysFileOpr::SavePgpFile(buttons, dir.W("again.pgp")));
  EXPECT_EQ(ReadFile(dir / "out.pgp"), ReadFile(dir / "again.pgp"));
}

// Both flags are set contrary to the content. The empty shortcut makes the first button a plain
// line, and the filled one makes the second an alias line.
TEST(Aliases, SavingIgnoresTheFlag) {
  TempDir dir;
  JButtonArray buttons;
  CJButtonParam plain;
  plain.m_sCommand = L"; just text";
  plain.m_bFlag = 1;
  CJButtonParam alias;
  alias.m_sCommand = L"LINE";
  alias.m_sShortcut = L"L";
  alias.m_bFlag = 0;
  buttons.Add(plain);
  buttons.Add(alias);
  ASSERT_EQ(1, CAcSysFileOpr::SavePgpFile(buttons, dir.W("x.pgp")));
  EXPECT_EQ(ReadFile(dir / "x.pgp"), "; just text\r\nL,\t*LINE\r\n");
}

TEST(Aliases, AMissingFileEmptiesTheListAndFails) {
  TempDir dir;
  JButtonArray buttons;
  CJButtonParam b;
  buttons.Add(b);
  // Unlike the linetype reader, which appends, loading aliases drops the old entries even when it
  // fails.
  EXPECT_EQ(0, CAcSysFileOpr::LoadPgpFile(buttons, dir.W("missing.pgp")));
  EXPECT_EQ(0, buttons.GetSize());
}

}  // namespace
