/*
 * Checks the translation of Lisp text into script text, from whole conversions down to the single
 * steps. ConvertLispToScript is compared with a table of inputs and exact outputs, line breaks and
 * blanks included, while ParseLispForm, SplitLispList, ShiftLispLevels and GuessVariableType are
 * called directly to pin down the tree and the type choice. Declared names start afresh with each
 * conversion, but the spelling of a token lasts for the whole process, so a new case that reuses a
 * name in other letter case can change the output of later ones.
 */
#include <gtest/gtest.h>

#include "LispTranslator.h"

#include <string>

namespace lisp_translator {

std::string Narrow(const CString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) {
    const wchar_t c = s[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
  }
  return out;
}

struct Case {
  const wchar_t* lisp;
  const wchar_t* script;
};

// Each text as a user types it, ending with a line break unless stated.
const Case kCases[] = {
    {L"(setq a 1 b 2)\n", L"double a = 1;\r\ndouble b = 2;\r\n"},
    {L"(setq p1 (getpoint \"Pick\"))\n", L"point p1 = point(); //getpoint(\"Pick\");\r\n"},
    {L"(setq d (distance p1 p2))\n", L"double d = GetLength(p1, p2);\r\n"},
    {L"(setq pt (polar p1 a d))\n", L"point pt = polar(p1, a, d);\r\n"},
    {L"(command \"line\" p1 p2 p3 \"c\")\n", L"line(p1, p2);\r\nline(p2, p3);\r\nline(p3, p1);\r\n"},
    {L"(command \"LINE\" p1 \"\" p2 \"line\" p5 p6)\n", L"line(p1, p2);\r\nline(p5, p6);\r\n"},
    {L"(command \"circle\" p1 5)\n", L"//accmd(\"circle\" p1 5);\r\n"},
    {L"(if (> a b) (setq c 1) (setq c 2))\n", L"\r\nif(a > b)\r\n{\r\n\tdouble c = 1;\r\n c = 2;\r\n}\r\n"},
    {L"(if t 1 2)\n", L"(t) ? 1 : 2"},
    {L"(nth 1 p)\n", L"p.y"},
    {L"(nth 3 lst)\n", L"lst[3]"},
    {L"(nth 0 p)\n(nth 2 p)\n", L"p.xp.z"},
    // grouping of nested arithmetic is kept
    {L"(* (+ a b) c)\n", L"(a + b) * c"},
    {L"(- x (/ y 2) 1)\n", L"x - (y / 2) - 1"},
    {L"(foo x)\n", L"0.0;//foo x"},
    {L"(setq v (foo x))\n", L"double v = 0.0;//foo x;\r\n"},
    {L"(setq a 1)\n(setq a 5)\n", L"double a = 1;\r\n a = 5;\r\n"},
    {L"(setq a 1 ;note\nb 2)\n", L"double a = 1  //note b 2;\r\n"},
    {L"(setq s nil)\n(setq s2 NiL)\n", L"CString s = \"\";\r\nCString s2 = \"\";\r\n"},
    {L"(princ)\n", L""},
    {L"()\n", L""},
    {L"(defun c:x () (setq a 1) (princ))\n",
     L"\r\n//---------------------------------------------------------------------------------\r\n"
     L"//\u5f00\u59cb\u51fd\u6570c:x\r\ndouble a = 1;\r\n"},
    {L"(setvar \"osmode\" 0)\n", L"//setvar(\"osmode\", 0);"},
    {L"(strcat a b)\n", L"a + b"},
    {L"(prompt \"Hello world\")\n", L"//acprint(\"Hello world\");"},
    {L"(atof s)\n", L"atof(s)"},
    {L"(setq n (atoi s))\n", L"int n = atoi(s);\r\n"},
    // the value no longer names itoa
    {L"(setq s (itoa n))\n", L"double s = X2S(n);\r\n"},
    {L"(setq w (float n))\n", L"double w = double(n);;\r\n"},
    {L"(setq nm (getstring \"Name\"))\n", L"CString nm = \"\"; //getstring(\"Name\");\r\n"},
    {L"(setq r (getreal \"R\"))\n", L"double r = 0.0; //getreal(\"R\");\r\n"},
    {L"(dtr a)\n", L"a / 180.0 * PI"},
    {L"(and a b c)\n", L"a && b&& c"},
    {L"(or a b)\n", L"a || b"},
    {L"(while (< i n) (setq i (+ i 1)))\n", L"\r\nwhile(i < n)\r\n{\r\n\tdouble i = i + 1;\r\n}\r\n"},
    {L"(progn a b)\n", L"\ta\r\nb\r\n"},
    {L"(sslength ss)\n", L"ss.getSize()"},
    {L"(ssname ss i)\n", L"getEnt(ss, X2S(i))"},
    {L"(assoc 10 ed)\n", L"ed //10"},
    {L"(cdr x)\n", L"x"},
    {L"(car q)\n(cadr q)\n(caddr q)\n", L"q.xq.yq.z"},
    {L"(< a b)\n(<= a b)\n(>= a b)\n(= a b)\n(/= a b)\n", L"a < ba <= ba >= ba == ba != b"},
    {L"(sqrt x)\n", L"pow(x, 0.5)"},
    {L"(angle p1 p2)\n", L"GetAngle(p1, p2)"},
    {L"(list 1 2 0)\n", L"point(1,2,0)"},
    // a single setq element is a declaration
    {L"(setq k)\n", L"double k;"},
    // tabs and every kind of line break count as blanks
    {L"(setq\ta\r\n1\rb\n\r2)\n", L"double a = 1;\r\ndouble b = 2;\r\n"},
    // the last form is kept when nothing follows its ")"
    {L"(setq a 1)", L"double a = 1;\r\n"},
    {L"(setq a 1)\n(setq b 2)", L"double a = 1;\r\ndouble b = 2;\r\n"},
    // ")" only before "(": the rest is kept as a comment and the conversion ends
    {L") x (", L"//) x (\r\n"},
    {L"(setq a 1)\n) (b\n", L"double a = 1;\r\n//) (b\r\n"},
    // an unclosed form ends the conversion, what came before stays
    {L"(setq a 1)\n(setq b (foo)\n", L"double a = 1;\r\n"},
    {L"no lisp here", L""},
};

// Every row is a conversion of its own, which is why so many of them can declare a as a double;
// only a second setq within one text, as in "(setq a 1)\n(setq a 5)", turns into a plain
// assignment.
TEST(LispTranslator, ConvertsTheKnownForms) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Narrow(ConvertLispToScript(c.lisp)), Narrow(c.script)) << Narrow(c.lisp);
  }
}

TEST(LispTranslator, TokenCaseFollowsTheFirstSighting) {
  // Has to run before the next conversion, since it fixes the spelling as QW7. No other test in
  // this file uses the name, so the order of the tests does not matter.
  EXPECT_EQ(Narrow(ConvertLispToScript(L"(setq QW7 1)\n")), "double QW7 = 1;\r\n");
  // declared names are per conversion, their letter case for the whole run
  EXPECT_EQ(Narrow(ConvertLispToScript(L"(setq b qw7)\n(setq qw7 2)\n")), "double b = QW7;\r\ndouble QW7 = 2;\r\n");
}

TEST(LispTranslator, ParseBuildsTheTreeWithLevelsAndParents) {
  CString text = L"x (setq p1 (getpoint \"Pick\") k 2) (setq a 1)";
  LispNode node;
  ASSERT_TRUE(ParseLispForm(text, node));
  // The parsed form is cut out of the caller's string and the rest closes up: the blank before the
  // form and the one after it now stand side by side.
  EXPECT_EQ(Narrow(text), "x  (setq a 1)");
  EXPECT_EQ(Narrow(LispNodeLabel(node)), "1.setq - ");
  ASSERT_EQ(node.children.size(), 4u);
  // A label is level, name, then text. An atom has only text ("2. - p1"), a nested form only a
  // name ("2.getpoint - ").
  const char* labels[] = {"2. - p1", "2.getpoint - ", "2. - k", "2. - 2"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Narrow(LispNodeLabel(node.children[i])), labels[i]);
    EXPECT_EQ(Narrow(node.children[i].parentName), "setq");
  }
  const LispNode& pick = node.children[1];
  ASSERT_EQ(pick.children.size(), 1u);
  EXPECT_EQ(Narrow(LispNodeLabel(pick.children[0])), "3. - \"Pick\"");
  EXPECT_EQ(Narrow(pick.children[0].parentName), "getpoint");

  // The shift reaches the whole subtree: the root goes from 1 to 3, "Pick" from 3 to 5. pick
  // refers into node, so it sees the new levels.
  ShiftLispLevels(node, 2);
  EXPECT_EQ(node.level, 3);
  EXPECT_EQ(pick.children[0].level, 5);
}

TEST(LispTranslator, ParseFailures) {
  struct Row {
    const wchar_t* text;
    bool ok;
    const wchar_t* left;
  };
  // The result alone does not tell how far the parser got. Text without parentheses succeeds and
  // stays as it is; an unclosed form or a stray ")" fails and also stays; "(princ)" and "()" fail,
  // yet are removed from the text.
  const Row rows[] = {
      {L"no form", true, L"no form"},
      {L"(setq a 1", false, L"(setq a 1"},
      {L") (a", false, L") (a"},
      {L"(princ) (a b)", false, L" (a b)"},
      {L"() x", false, L" x"},
  };
  for (const Row& r : rows) {
    // A fresh copy, because the parser changes the string it is given.
    CString text = r.text;
    LispNode node;
    EXPECT_EQ(ParseLispForm(text, node), r.ok) << Narrow(r.text);
    EXPECT_EQ(Narrow(text), Narrow(r.left)) << Narrow(r.text);
  }
}

TEST(LispTranslator, SplitOneForm) {
  LispNode node;
  // The name is found after leading blanks and lowercased, and the quoted text stays one element
  // despite its blank.
  ASSERT_TRUE(SplitLispList(L"( SETQ a \"two words\" ;c d\n(e)", node));
  EXPECT_EQ(Narrow(node.name), "setq");
  ASSERT_EQ(node.children.size(), 3u);
  EXPECT_EQ(Narrow(node.children[0].text), "a");
  // the comment joins the element before it; "(e" turns elements back on
  EXPECT_EQ(Narrow(node.children[1].text), "\"two words\"  //c d");
  // The last ")" is dropped as the end of the outer list, while the nested "(" stays with its
  // element.
  EXPECT_EQ(Narrow(node.children[2].text), "(e");
  LispNode word;
  // A bare word without parentheses counts as a form that has a name and no children.
  EXPECT_TRUE(SplitLispList(L"Defun", word));
  EXPECT_EQ(Narrow(word.name), "defun");
  LispNode lone;
  // a comment with no element before it has nothing to join
  EXPECT_FALSE(SplitLispList(L"(f ;x)", lone));
}

TEST(LispTranslator, GuessesTypes) {
  struct Row {
    const wchar_t* name;
    const wchar_t* value;
    const char* type;
  };
  // The value is weighed before the name: P1 set to 1 is a point by its name, but p set to
  // GetAngle(a, b) is a double. With neither hint the type falls back to double.
  const Row rows[] = {
      {L"a", L"1", "double"},
      {L"P1", L"1", "point"},
      {L"a", L"\"x\"", "CString"},
      {L"a", L"//STRCAT", "CString"},
      {L"a", L"getvar(x)", "CString"},
      {L"a", L"read-line f", "CString"},
      {L"a", L"polar(p, 1, 2)", "point"},
      {L"p", L"GetAngle(a, b)", "double"},
      {L"p", L"GetLength(a, b)", "double"},
      {L"a", L"atof(\"1\")", "double"},
      {L"a", L"atoi(s)", "int"},
      {L"a", L"X2S(n) itoa", "CString"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Narrow(GuessVariableType(r.name, r.value)), r.type) << Narrow(r.name) << " " << Narrow(r.value);
  }
}

TEST(LispTranslator, TooDeepNestingIsKeptAsComment) {
  CString deep = L"(setq a 1)\n";
  // Opening and closing parentheses match in number, so it is the depth that stops the conversion,
  // not an unclosed form.
  for (int i = 0; i < 5000; ++i) deep += L"(f ";
  for (int i = 0; i < 5000; ++i) deep += L")";
  const CString script = ConvertLispToScript(deep);
  // 22 characters are the 15 of the first statement with its line end plus the 7 of "//(f (f": the
  // form before the deep one is still translated.
  EXPECT_EQ(Narrow(script.Left(22)), "double a = 1;\r\n//(f (f");
  EXPECT_EQ(script.Right(3), CString(L")\r\n"));
}

// Long texts: a list of 100,000 arguments and many forms are read once (a
// benchmark keeps the time); a text beyond the size limit is refused with a
// message instead of being parsed.
TEST(LispTranslator, LongTextsTranslateAndOversizedTextsAreRefused) {
  CString wide = L"(list";
  for (int i = 0; i < 100000; ++i) wide.AppendFormat(L" a%d", i);
  wide += L")\n";
  const CString point = ConvertLispToScript(wide);
  // Only the two ends are compared, 14 characters each, enough to show that the first and the last
  // arguments arrived in order.
  EXPECT_EQ(Narrow(point.Left(14)), "point(a0,a1,a2");
  EXPECT_EQ(Narrow(point.Right(14)), "a99998,a99999)");
  CString many;
  for (int i = 0; i < 20000; ++i) many.AppendFormat(L"(setq v%d (+ a (* b %d)))\n", i, i);
  const CString script = ConvertLispToScript(many);
  EXPECT_EQ(Narrow(script.Left(24)), "double v0 = a + (b * 0);");
  EXPECT_NE(script.Find(L"double v19999 = a + (b * 19999);"), -1);
  // 4 << 20 is 4194304, so this text is one character over the limit. The "(" in front keeps it
  // from being a text without any form, which would give an empty result.
  CString huge(L' ', (4 << 20) + 1);
  huge.SetAt(0, L'(');
  const CString refused = ConvertLispToScript(huge);
  EXPECT_EQ(refused.Left(2), CString(L"//"));
  // The refusal comes as a script comment that names the limit.
  EXPECT_NE(refused.Find(L"4194304"), -1);
}

TEST(LispTranslator, FormsAreReportedForTheTree) {
  std::vector<LispNode> forms;
  ConvertLispToScript(L"(princ)\n(setq a 1)\n(foo)(bar b)", &forms);
  // Of four forms two are reported: "(princ)" and "(foo)" have a name but no elements and are left
  // out.
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(Narrow(forms[0].name), "setq");
  EXPECT_EQ(Narrow(forms[1].name), "bar");
}

}  // namespace lisp_translator
