/*
 * Checks how a script's variables and public functions are turned into C++ source text. The small
 * builders make variables and groups, and Join flattens the produced lines into one string to
 * compare. AddJVariableArrayToScript writes declarations and struct types, ImportVarAndPublic adds
 * a prelude and puts types and public functions into temporary files, ProcessingScript appends the
 * user's code, and InitVar sets values from a text. Tests that touch files or the shared running
 * script use a fixture with a temporary folder of its own; the others need no setup.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "JScript.h"
#include "RunJScript.h"
#include "RunningScript.h"
#include "StringOpr.h"
#include "test_folder.h"

namespace {

// The kind of a variable is the pair of type and stat, with cust as a further switch. The number
// and the text are separate fields, and which of them is used depends on the type.
JVariable Var(const wchar_t* name, int type, int stat, double d = 0.0, const wchar_t* s = L"", int cust = 0) {
  JVariable v;
  v.m_sName = name;
  v.m_nType = type;
  v.m_nStat = stat;
  v.m_dValue = d;
  v.m_sValue = s;
  v.m_nCust = cust;
  return v;
}

JVariable Group(const wchar_t* name, const JVariableArray& members) {
  JVariable g = Var(name, 2, 2);
  // Copies the member list at the time of the call, so a list must be filled before it is handed
  // over. Nested groups are therefore built from the inside out.
  g.m_pVarArray = new JVariableArray(members);
  return g;
}

// Each line ends with a bar, the last one too, so an empty line shows up as two bars in a row and
// cannot go unnoticed.
std::wstring Join(const CStringArray& a) {
  std::wstring out;
  for (INT_PTR i = 0; i < a.GetSize(); i++) {
    out += a[i].GetString();
    out += L"|";
  }
  return out;
}

// Declares one variable and returns its line. Exactly one line is expected even where nothing is
// declared: such a variable adds an empty line. With a prefix the result is an assignment to a
// member instead of a declaration, and the value is written whatever withValues says.
CString Declare(const JVariable& v, int withValues = 1, const wchar_t* prefix = L"") {
  JVariableArray vars;
  vars.Add(v);
  CStringArray lines, types;
  EXPECT_EQ(1, CRunJScript::AddJVariableArrayToScript(lines, types, vars, withValues, prefix));
  EXPECT_EQ(1, lines.GetSize());
  // A text that no test expects, so a missing line fails the comparison instead of reading past
  // the end.
  return lines.GetSize() ? lines[0] : CString(L"<none>");
}

// Points TMPDIR at a fresh folder so that temporary files of one test cannot meet those of another
// or of the user.
class SourceTest : public ::testing::Test {
 protected:
  std::string dir;
  std::string oldTmp;
  bool hadTmp = false;
  void SetUp() override {
    dir = ZkMakeTestFolder("zk-src-");
    ASSERT_FALSE(dir.empty());
    // The old value is copied because setenv may invalidate the pointer that getenv gave. The flag
    // tells a variable that was not set from one that was set to an empty text.
    if (const char* t = getenv("TMPDIR")) {
      hadTmp = true;
      oldTmp = t;
    }
    setenv("TMPDIR", dir.c_str(), 1);
    RunningScript().Reset();
  }
  // The environment belongs to the whole process, so it is put back as it was, unset included,
  // before the folder is removed.
  void TearDown() override {
    if (hadTmp)
      setenv("TMPDIR", oldTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
    RunningScript().Reset();
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(0, system(cmd.c_str()));
  }
};

// The three expected lines are the declaration without a value, the declaration with one, and the
// assignment to member v of P.
struct Row {
  int type, stat, cust;
  double d;
  const wchar_t* s;
  const wchar_t* plain;
  const wchar_t* valued;
  const wchar_t* member;
};

TEST(SourceDeclare, TableRowByRow) {
  // Whole numbers are rounded by adding a half and cutting off: 2.6 gives 3, but -2.6 becomes -2.1
  // and then -2. A stat of 2 keeps two decimals, so 1.256 gives 1.26, while -1 leaves the value
  // unrounded. Infinity and not-a-number have no literal and are written as divisions; for an int,
  // not-a-number becomes 0. A point with two coordinates gets 0 as its third. A variable of type 2
  // declares its own name as text in all three forms.
  const Row rows[] = {
      {0, 0, 0, 2.6, L"", L"int v;", L"int v = 3;", L"P.v = 3;"},
      {0, 0, 0, -2.6, L"", L"int v;", L"int v = -2;", L"P.v = -2;"},
      {0, 0, 0, -0.4, L"", L"int v;", L"int v = 0;", L"P.v = 0;"},
      {0, -2, 0, 0.7, L"", L"bool v;", L"bool v = 1;", L"P.v = 1;"},
      {0, -1, 0, 1.25, L"", L"double v;", L"double v = 1.25;", L"P.v = 1.25;"},
      {0, 2, 0, 1.256, L"", L"double v;", L"double v = 1.26;", L"P.v = 1.26;"},
      {0, 3, 0, 2.0, L"", L"double v;", L"double v = 2;", L"P.v = 2;"},
      {0, -1, 0, HUGE_VAL, L"", L"double v;", L"double v = (1.0/0.0);", L"P.v = (1.0/0.0);"},
      {0, -1, 0, -HUGE_VAL, L"", L"double v;", L"double v = (-1.0/0.0);", L"P.v = (-1.0/0.0);"},
      {0, 2, 0, NAN, L"", L"double v;", L"double v = (0.0/0.0);", L"P.v = (0.0/0.0);"},
      {0, 0, 0, NAN, L"", L"int v;", L"int v = 0;", L"P.v = 0;"},
      {1, 0, 0, 0, L"abc", L"CString v;", L"CString v = \"abc\";", L"P.v  = \"abc\";"},
      {1, 1, 0, 0, L"1,2.5", L"point v;", L"point v = point(1,2.5,0);", L"P.v = point(1,2.5,0);"},
      {1, 2, 0, 0, L"rich", L"", L"", L""},
      {2, 0, 0, 0, L"", L"CString v = \"v\";", L"CString v = \"v\";", L"CString v = \"v\";"},
      {2, 1, 0, 0, L"", L"CString v = \"v\";", L"CString v = \"v\";", L"CString v = \"v\";"},
      {4, 0, 2, 0, L"C:\\a.txt", L"CString v;", L"CString v = \"C:\\\\a.txt\";", L"P.v  = \"C:\\\\a.txt\";"},
      {4, 0, 1, 0, L"C:\\a.txt", L"", L"", L""},
      {5, 1, 0, 0.6, L"", L"bool v;", L"bool v = 1;", L"P.v = 1;"},
      {5, 2, 0, 0.2, L"", L"bool v;", L"bool v = 0;", L"P.v = 0;"},
      {5, 0, 0, 1.0, L"", L"", L"", L""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type << " stat " << r.stat << " value " << r.d);
    const JVariable v = Var(L"v", r.type, r.stat, r.d, r.s, r.cust);
    // The same variable is declared in the three ways, and the last call passes 0 to show that the
    // prefix alone brings the value out.
    EXPECT_STREQ(r.plain, Declare(v, 0).GetString());
    EXPECT_STREQ(r.valued, Declare(v, 1).GetString());
    EXPECT_STREQ(r.member, Declare(v, 0, L"P").GetString());
  }
}

TEST(SourceDeclare, TablesGiveNoElementAndNamelessGroupNamesAreEmpty) {
  JVariableArray vars;
  vars.Add(Var(L"t", 3, 0));
  vars.Add(Var(L"u", 3, 0));
  CStringArray lines, types;
  CRunJScript::AddJVariableArrayToScript(lines, types, vars, 1, L"");
  // Type 3 adds no line at all, unlike the other kinds without a declaration, which leave an empty
  // one.
  EXPECT_EQ(0, lines.GetSize());
  EXPECT_STREQ(L"", Declare(Var(L"", 5, 1, 1.0)).GetString());
}

TEST(SourceDeclare, TextValuesAreEscapedSoTheyCannotLeaveTheLiteral) {
  // The doubled percent signs of the old interpreter are gone: the script
  // sees exactly the text the user typed.
  EXPECT_STREQ(L"CString v = \"a\\\\b%%c\";", Declare(Var(L"v", 1, 0, 0, L"a\\b%%c")).GetString());
  EXPECT_STREQ(L"CString v = \"say \\\"hi\\\"\";", Declare(Var(L"v", 1, 0, 0, L"say \"hi\"")).GetString());
  // The quotes inside the value are escaped, so what looks like the end of the literal and a call
  // stays plain text within it.
  EXPECT_STREQ(L"CString v = \"x\\\"; system(\\\"rm\\\"); //\";",
               Declare(Var(L"v", 1, 0, 0, L"x\"; system(\"rm\"); //")).GetString());
  // The control character is written with three octal digits. An octal escape takes three at most,
  // so a digit following it in the text cannot become part of it; a hex escape would have no such
  // limit.
  EXPECT_STREQ(L"CString v = \"l1\\nl2\\r\\t\\001\";", Declare(Var(L"v", 1, 0, 0, L"l1\nl2\r\t\x01")).GetString());
  EXPECT_STREQ(L"P.v  = \"q\\\"\";", Declare(Var(L"v", 4, 0, 0, L"q\"", 2), 1, L"P").GetString());
  EXPECT_STREQ(L"CString 中文 = \"中文\";", Declare(Var(L"中文", 2, 0)).GetString());
  // A point is read as numbers, so nothing of the text reaches the code.
  EXPECT_STREQ(L"point p = point(1,2,0);", Declare(Var(L"p", 1, 1, 0, L"1,2);evil(")).GetString());
}

TEST(SourceDeclare, NamesThatAreNoIdentifiersDeclareNothing) {
  // Blanks, a leading digit, punctuation, a quote, a line break and the Unicode line separator:
  // each would end or split the declaration if it were written as it stands.
  const wchar_t* bad[] = {L"a b", L"1a", L"a;b", L"a=1", L"x\"", L"a.b", L"a\nb", L"a\x2028"};
  for (const wchar_t* name : bad) {
    SCOPED_TRACE(testing::Message() << "name index");
    // Neither a number nor a type 2 variable may let the name through; the latter would otherwise
    // write it twice, once as the name and once inside the literal.
    EXPECT_STREQ(L"", Declare(Var(name, 0, 0, 1.0)).GetString());
    EXPECT_STREQ(L"", Declare(Var(name, 2, 0)).GetString());
    EXPECT_EQ(0, CRunJScript::IsIdentifier(name));
  }
  // Letters outside ASCII are accepted, so Chinese variable names work.
  const wchar_t* good[] = {L"a", L"_a1", L"长度", L"L2"};
  for (const wchar_t* name : good) EXPECT_EQ(1, CRunJScript::IsIdentifier(name));
  // A struct group with a bad name adds nothing, its members included.
  JVariableArray m;
  m.Add(Var(L"n", 0, 0, 3));
  JVariableArray vars;
  vars.Add(Group(L"G;int", m));
  CStringArray lines, types;
  CRunJScript::AddJVariableArrayToScript(lines, types, vars, 1, L"");
  EXPECT_EQ(0, lines.GetSize());
  EXPECT_EQ(0, types.GetSize());
}

TEST(SourceDeclare, StructGroup) {
  JVariableArray m;
  m.Add(Var(L"n", 0, 0, 3));
  m.Add(Var(L"s", 1, 0, 0, L"t\""));
  JVariableArray vars;
  vars.Add(Group(L"G", m));
  CStringArray lines, types;
  CRunJScript::AddJVariableArrayToScript(lines, types, vars, 1, L"");
  // The type is named by putting "struct" before the group's name, and its members are declared
  // without values.
  EXPECT_EQ(L"struct structG|{|int n;|CString s;|};|", Join(types));
  // The values follow as one assignment for each member, after the variable itself has been
  // declared.
  EXPECT_EQ(L"structG G;|G.n = 3;|G.s  = \"t\\\"\";|", Join(lines));
}

TEST(SourceDeclare, EmptyStructGroupsAddNothing) {
  JVariableArray vars;
  // A missing list, an empty list and a missing name each drop the whole group, so neither a
  // struct without members nor one without a name is written.
  vars.Add(Var(L"G", 2, 2));                 // no member list
  vars.Add(Group(L"H", JVariableArray()));  // empty member list
  JVariableArray m;
  m.Add(Var(L"n", 0, 0, 3));
  vars.Add(Group(L"", m));  // no name
  CStringArray lines, types;
  CRunJScript::AddJVariableArrayToScript(lines, types, vars, 1, L"");
  EXPECT_EQ(0, lines.GetSize());
  EXPECT_EQ(0, types.GetSize());
}

TEST(SourceDeclare, NestedStructGroupsDefineInnerTypesFirstAndAssignByFullPath) {
  JVariableArray inner;
  inner.Add(Var(L"x", 0, -1, 1.5));
  JVariableArray mid;
  mid.Add(Var(L"k", 0, 0, 7));
  mid.Add(Group(L"In", inner));
  JVariableArray outer;
  outer.Add(Group(L"Mid", mid));
  outer.Add(Var(L"b", 0, -2, 1));
  JVariableArray vars;
  vars.Add(Group(L"G", outer));
  CStringArray lines, types;
  CRunJScript::AddJVariableArrayToScript(lines, types, vars, 1, L"");
  // Each inner struct is defined inside the outer one, directly before the member that uses it,
  // because a type must be known before a member of it can be declared.
  EXPECT_EQ(L"struct structG|{|struct structMid|{|int k;|struct structIn|{|double x;|};|structIn In;|};|"
            L"structMid Mid;|bool b;|};|",
            Join(types));
  // The assignments go through the members in order and into each group as it comes up. All of
  // them start from the outermost variable, so G.b follows the whole of G.Mid.
  EXPECT_EQ(L"structG G;|G.Mid.k = 7;|G.Mid.In.x = 1.5;|G.b = 1;|", Join(lines));
}

TEST_F(SourceTest, PreludeOnlyForAScriptWithoutVariables) {
  JScript script;
  script.m_bPreview = 1;
  script.m_bDragPos = 4;
  CStringArray lines, files;
  // The last argument asks for the prelude. Its first two values come from the fields set above, 1
  // and 4; the prelude lines bring their own line breaks, unlike the declarations.
  EXPECT_EQ(1, CRunJScript::ImportVarAndPublic(script, lines, files, 1));
  EXPECT_EQ(L"\n|int nPreview = 1;\n|int nDragPos = 4;\n|int nCustom3D = 0;\n|int nCustomDrag = 0;\n|"
            L"double dPlotScale = 1.000000;\n|double dDrawScale = 1.000000;\n|double dUnitScale = 1.000000;\n|"
            L"int nDecPlaces = -1;\n|double dLineWidth = 10.000000;\n|",
            Join(lines));
  EXPECT_EQ(0, files.GetSize());
  // The running state keeps the address of this script, not a copy, so it is good only while the
  // script lives.
  EXPECT_EQ(&script, RunningScript().m_pCurScript);

  CStringArray bare;
  script.m_aVariable.Add(Var(L"n", 0, 0, -2.6));
  // With 0 as the last argument only the variables come out: -2.6 is written as -2 by the same
  // rounding as in the table.
  CRunJScript::ImportVarAndPublic(script, bare, files, 0);
  EXPECT_EQ(L"int n = -2;|", Join(bare));
}

TEST_F(SourceTest, StructTypesAndPublicFunctionsGoToPrivateTemporaryFiles) {
  JScript script;
  JVariableArray m1, m2;
  m1.Add(Var(L"a", 0, 0, 1));
  m2.Add(Var(L"b", 1, 0, 0, L"x"));
  script.m_aVariable.Add(Group(L"G1", m1));
  script.m_aVariable.Add(Var(L"n", 0, 0, 2));
  script.m_aVariable.Add(Group(L"G2", m2));
  const wchar_t* codes[] = {L"int f1() { return 1; }", L"int f2() { return 2; }", L"int f3() { return 3; }"};
  // Public and other actions take turns, so the test fails if the kind is ignored or if the search
  // stops at the first action of another kind. Only kind 4 goes to a file.
  for (int i = 0; i < 3; i++) {
    JAction act;
    act.m_nKind = 4;
    act.m_aCode.Add(codes[i]);
    script.m_aAction.Add(act);
    JAction draw;
    draw.m_nKind = 0;
    draw.m_aCode.Add(L"not public");
    script.m_aAction.Add(draw);
  }
  // A file of the first name is present already: the public functions
  // must not overwrite it.
  const CString taken = CStringOpr::GetTempFilePath(L"OstrevinTemp", 1);
  ASSERT_FALSE(taken.IsEmpty());

  CStringArray lines, files;
  // The list already has an entry, which must stay first: new files are added to the end and
  // nothing is cleared.
  files.Add(L"earlier");
  EXPECT_EQ(1, CRunJScript::ImportVarAndPublic(script, lines, files, 0));
  EXPECT_EQ(L"structG1 G1;|G1.a = 1;|int n = 2;|structG2 G2;|G2.b  = \"x\";|", Join(lines));
  // One earlier entry, one file with all struct types and three function files make five. The
  // types come before the functions, so a function may use them.
  ASSERT_EQ(5, files.GetSize());
  EXPECT_STREQ(L"earlier", files[0].GetString());
  const CString tempDir = CStringOpr::GetTempFilePath(L"", 0);
  EXPECT_EQ(0, files[1].Find(tempDir));
  // 18 is the length of the ending. Only the end of the name is compared, as the part before it
  // may differ from file to file.
  EXPECT_TRUE(files[1].Right(18) == L"OstrevinPublicTemp");
  CStringArray text;
  ASSERT_EQ(1, CStringOpr::LoadTextFile(text, files[1]));
  EXPECT_EQ(L"struct structG1|{|int a;|};|struct structG2|{|CString b;|};|", Join(text));
  for (int i = 0; i < 3; i++) {
    const CString path = files[2 + i];
    EXPECT_NE(taken, path);
    EXPECT_TRUE(path.Right(12) == L"OstrevinTemp");
    // Compares each path with the ones before it, so all three are shown to be different.
    for (int k = 0; k < i; k++) EXPECT_NE(files[2 + k], path);
    // The same array is used for each file, so LoadTextFile has to replace the old lines; if it
    // added to them, the comparison below would fail.
    ASSERT_EQ(1, CStringOpr::LoadTextFile(text, path));
    EXPECT_EQ(std::wstring(codes[i]) + L"|", Join(text));
  }
  // The temporary folder is private to the user.
  struct stat st;
  ASSERT_EQ(0, stat(CStringA(tempDir).GetString(), &st));
  // The mask leaves out the file type bits, so only the permissions are compared: full access for
  // the owner, none for anyone else.
  EXPECT_EQ(0700u, st.st_mode & 0777u);
}

TEST_F(SourceTest, NoStructGroupsWriteNoTypeFile) {
  JScript script;
  script.m_aVariable.Add(Var(L"n", 0, 0, 2));
  CStringArray lines, files;
  CRunJScript::ImportVarAndPublic(script, lines, files, 0);
  EXPECT_EQ(0, files.GetSize());
}

TEST_F(SourceTest, ATemporaryFileThatCannotBeMadeIsReported) {
  // The temporary base is a plain file: no private folder can be made.
  const std::string notDir = dir + "/file";
  FILE* f = fopen(notDir.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fclose(f);
  // A folder cannot be made below a plain file, so this makes the creation fail without depending
  // on the rights of the user running the test.
  setenv("TMPDIR", notDir.c_str(), 1);
  JScript script;
  JAction act;
  act.m_nKind = 4;
  act.m_aCode.Add(L"int f() { return 1; }");
  script.m_aAction.Add(act);
  script.m_aVariable.Add(Var(L"n", 0, 0, 2));
  CStringArray lines, files;
  // The result is 0, yet the variable lines are already in place and no path is listed. A caller
  // must go by the result, not by whether lines were produced.
  EXPECT_EQ(0, CRunJScript::ImportVarAndPublic(script, lines, files, 0));
  EXPECT_EQ(L"int n = 2;|", Join(lines));
  EXPECT_EQ(0, files.GetSize());
}

TEST(SourceProcessing, MarkerThenCode) {
  CStringArray lines, code;
  lines.Add(L"int n = 1;");
  code.Add(L"a();");
  code.Add(L"");
  code.Add(L"b();");
  EXPECT_EQ(1, CRunJScript::ProcessingScript(lines, code, 1));
  EXPECT_EQ(L"int n = 1;|#line 0\n|a();||b();|", Join(lines));
  CStringArray bare;
  CRunJScript::ProcessingScript(bare, code, 0);
  EXPECT_EQ(L"a();||b();|", Join(bare));
}

TEST(SourceInitVar, AppliesExactNamesOnly) {
  JVariableArray vars;
  vars.Add(Var(L"a", 0, 0, 5));
  vars.Add(Var(L"b", 1, 0, 0, L"old"));
  vars.Add(Var(L"B", 1, 0, 0, L"keep"));
  vars.Add(Var(L"b", 1, 0, 0, L"old2"));
  // Parts are split at the double bar and each part at its first equals sign, so b receives "x=y".
  // Blanks around names and values are dropped. An unknown name such as c and a part without an
  // equals sign are passed over, and the result is still 1.
  EXPECT_EQ(1, CRunJScript::InitVar(vars, L"a = 1 || b=x=y || c = 9 || junk"));
  EXPECT_DOUBLE_EQ(1.0, vars[0].m_dValue);
  EXPECT_STREQ(L"x=y", vars[1].m_sValue.GetString());
  EXPECT_STREQ(L"keep", vars[2].m_sValue.GetString());
  // Both variables named b are set, not just the first, while the capital B above keeps its value.
  EXPECT_STREQ(L"x=y", vars[3].m_sValue.GetString());
  // A name without an equals sign is no assignment: a keeps its 1 and is not cleared.
  EXPECT_EQ(1, CRunJScript::InitVar(vars, L"a"));
  EXPECT_DOUBLE_EQ(1.0, vars[0].m_dValue);
  EXPECT_EQ(1, CRunJScript::InitVar(vars, L""));
  EXPECT_DOUBLE_EQ(1.0, vars[0].m_dValue);
}

}  // namespace
