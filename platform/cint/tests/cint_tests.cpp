// Behaviour of the script interpreter as the script runtime uses it: one
// process-wide interpreter, a run per G__scratch_all, built-ins registered
// for every run, messages through the error callback.
#include "G__ci.h"
#include <zkcancel.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <setjmp.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A death test's child is forked from a process running the interpreter's
// threads, which the child lacks: LeakSanitizer cannot stop them for its
// check at exit and aborts, so that child turns its check off (a hook only
// LeakSanitizer builds read).
namespace {
volatile int g_noLeakCheckAtExit = 0;
}  // namespace
extern "C" __attribute__((visibility("default"), used)) int __lsan_is_turned_off() { return g_noLeakCheckAtExit; }

namespace {

std::vector<std::string> g_msgs;
std::vector<std::string> g_out;
std::vector<std::string> g_argTypes;
int g_ticks = 0;

void OnMessage(const char* m) { g_msgs.push_back(m); }

std::string Messages() {
  std::string s;
  for (const std::string& m : g_msgs) s += m;
  return s;
}

bool AnyError() {
  for (const std::string& m : g_msgs)
    if (m.rfind("Error:", 0) == 0) return true;
  return false;
}

const char* Text(G__param* p, int i) { return reinterpret_cast<const char*>(G__int(p->para[i])); }

int HostOutput(G__value* r, const char*, G__param* p, int) {
  g_out.push_back(Text(p, 0));
  G__setnull(r);
  return 1;
}

// Like the runtime's jmessage: answers through an assignment executed while
// the script runs.
int HostMessage(G__value* r, const char*, G__param* p, int) {
  g_out.push_back(std::string("msg:") + Text(p, 0));
  G__exec_text(G__int(p->para[1]) == 4 ? "g_nJResult0 = 6;" : "g_nJResult0 = 1;");
  G__setnull(r);
  return 1;
}

// A stand-in for jcall: loads the called script's file (when one is given),
// runs its source, then assigns a result in the caller's scope.
int HostCall(G__value* r, const char*, G__param* p, int) {
  const char* file = Text(p, 0);
  if (file && *file) G__loadfile(file);
  G__exec_text(Text(p, 2));
  G__exec_text("g_nCalls = g_nCalls + 1;");
  G__setnull(r);
  return 1;
}

int HostBreak(G__value* r, const char*, G__param*, int) {
  G__stepmode(1);
  G__breakkey(0);
  G__stepmode(0);
  G__setnull(r);
  return 1;
}

int HostTick(G__value* r, const char*, G__param*, int) {
  ++g_ticks;
  G__setnull(r);
  return 1;
}

int HostAnswer(G__value* r, const char*, G__param* p, int) {
  g_argTypes.clear();
  for (int i = 0; i < p->paran; ++i) g_argTypes.push_back(std::string(1, (char)p->para[i].type));
  G__letint(r, 'i', 40 + p->paran);
  return 1;
}

int HostHalf(G__value* r, const char*, G__param* p, int) {
  G__letdouble(r, 'd', G__double(p->para[0]) / 2);
  return 1;
}

int Register(const char* name, G__InterfaceMethod f, int n, const char* desc, int type = 'i') {
  G__linked_taginfo tag = {name, 'c', -1};
  int t = G__get_linked_tagnum(&tag);
  G__tag_memfunc_setup(t);
  int hash = 0;
  for (const char* c = name; *c; ++c) hash += *c;
  int rc = G__memfunc_setup(name, hash, f, type, -1, -1, 0, n, 1, 1, 0, desc, nullptr, nullptr, 0);
  G__tag_memfunc_reset();
  return rc;
}

const char* kPrelude =
    "#include <cstdio>\n"
    "#include <cstring>\n"
    "int jmessage(const char* text, int flags);\n"
    "int joutputscript(const char* text);\n"
    "int g_nJResult0 = 0;\n"
    "double g_dJResult0 = 0;\n"
    "int g_nCalls = 0;\n"
    "int g_nCount = 5;\n"
    "struct CString {\n"
    "  char buf[256];\n"
    "  CString() { buf[0] = 0; }\n"
    "  CString(const char* s) { std::snprintf(buf, sizeof buf, \"%s\", s); }\n"
    "  char* GetBuffer() { return buf; }\n"
    "};\n"
    "CString g_sJResult0(\"init\");\n"
    "CString X2S(double d) { char b[64]; std::snprintf(b, sizeof b, \"%g\", d); return CString(b); }\n"
    "inline int Twice(int x) { return 2 * x; }\n"
    "static int Thrice(int x) { return 3 * x; }\n"
    "void Output(const char* s) { joutputscript(s); }\n";

class Cint : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    char tmpl[] = "/tmp/cint_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(G__INIT_CINT_SUCCESS, G__init_cint("cint"));
    ASSERT_EQ(1, G__getcintready());
    G__set_errmsgcallback(OnMessage);
    G__scratch_all();
    g_msgs.clear();
    g_out.clear();
    g_ticks = 0;
    ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str())) << Messages();
    ASSERT_EQ(0, Register("jmessage", HostMessage, 2, "C - - 0 - - i - - 0 - -"));
    ASSERT_EQ(0, Register("joutputscript", HostOutput, 1, "C - - 0 - -"));
    ASSERT_EQ(0, Register("jcall", HostCall, 3, "C - - 0 - - i - - 10 - - C - - 0 - -"));
    ASSERT_EQ(0, Register("JBreak", HostBreak, 0, ""));
    ASSERT_EQ(0, Register("JTick", HostTick, 1, "i - - 0 - -"));
    ASSERT_TRUE(g_msgs.empty()) << Messages();
  }

  void TearDown() override {
    // Nothing of this test may still be prepared when its folder goes.
    G__cint_settle();
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  long Int(const char* text) {
    g_msgs.clear();
    G__value v = G__exec_text(text);
    EXPECT_FALSE(AnyError()) << text << "\n" << Messages();
    return G__int(v);
  }
};

TEST_F(Cint, StatementsRunAndGiveTheLastValue) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {
      {"1 + 2", 3},
      {"int a = 4; a * 2;", 8},
      {"int s = 0; for (int i = 0; i < 4; ++i) s += i; s", 6},
      {"double d = 2.5; if (d > 2) { d = d * 4; } d", 10},
      {"printf(\"\\n\");", 1},
      {"Twice(3)", 6},
      {"Thrice(3)", 9},
      {"CString t(\"abc\"); strlen(t.GetBuffer())", 3},
      {"joutputscript(\"x\")", 1},
      {"int b = 1; b = 7; int c = b + 1; c", 8},
      {"int F(int a) { return a + 1; } F(2)", 3},
      {"int k = 0; do { k++; } while (k < 3); k", 3},
      {"int m = 0; if (m) m = 1; else m = 5; m", 5},
      {"auto sq = [](int v) { return v * v; }; sq(4)", 16},
      {"struct Q { int v; }; Q q{7}; q.v", 7},
      {"std::size_t z = 2; z * 3", 6},
      {"CString* pc = new CString(\"ab\"); int len = strlen(pc->GetBuffer()); delete pc; len", 2},
      {"enum Color { Red, Green }; Color col = Green; col", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, Int(c.text)) << c.text;
  G__value v = G__exec_text("double h = 3.0; h / 4");
  EXPECT_EQ('d', v.type);
  EXPECT_DOUBLE_EQ(0.75, G__double(v));
  v = G__exec_text("int declaredOnly = 1;");
  EXPECT_EQ(0, v.type);
}

TEST_F(Cint, GlobalsStayVisibleForLaterTextsOfTheRun) {
  EXPECT_EQ(3, Int("double x = 2.5; CString s(\"abcd\"); int n; n = 3;"));
  EXPECT_EQ(5, Int("(int)(x * 2)"));
  EXPECT_EQ(4, Int("strlen(s.GetBuffer())"));
  EXPECT_EQ(3, Int("n"));
  std::string f = Write("unit.cxx", "int fileVar = 42;\nint FileFn() { return fileVar + 1; }\n");
  ASSERT_EQ(0, G__loadfile(f.c_str())) << Messages();
  EXPECT_EQ(43, Int("FileFn()"));
  EXPECT_EQ(G__LOADFILE_DUPLICATE, G__loadfile(f.c_str()));
  EXPECT_EQ(0, G__unloadfile(f.c_str()));
  EXPECT_EQ(-1, G__unloadfile(f.c_str()));
}

TEST_F(Cint, BuiltinsMayExecuteAndLoadWhileTheScriptRuns) {
  EXPECT_EQ(6, Int("int r = 0; jmessage(\"ask\", 4); r = g_nJResult0; r"));
  ASSERT_EQ(1u, g_out.size());
  EXPECT_EQ("msg:ask", g_out[0]);
  std::string lib = Write("called.cxx", "int CalledHelper(int v) { return v * 10; }\n");
  std::string text = "int before = g_nCalls; jcall(\"" + lib +
                     "\", 1, \"g_dJResult0 = CalledHelper(4);\"); g_nCalls - before";
  EXPECT_EQ(1, Int(text.c_str()));
  EXPECT_EQ(40, Int("(int)g_dJResult0"));
}

TEST_F(Cint, ACalledScriptMayRedeclareItsCallersNames) {
  EXPECT_EQ(5, Int("int x = 1; struct P { int a; }; P p; p.a = 5;"));
  std::string lib = Write("lib.cxx", "struct P { double b; };\nint Helper() { return 2; }\n");
  // The called source as the runtime builds it: declarations, the marker,
  // the action's code.
  const std::string code = "#line 0\\nint x = Helper(); P q; q.b = b; g_dJResult0 = x + q.b;";
  std::string text = "jcall(\"" + lib + "\", 1, \"double b = 1.5;\\n" + code + "\");";
  Int(text.c_str());
  EXPECT_DOUBLE_EQ(3.5, G__double(G__exec_text("g_dJResult0")));
  EXPECT_EQ(1, Int("x"));
  EXPECT_EQ(5, Int("p.a"));
  // The same script called again, its files not loaded this time, still
  // sees what they declared.
  Int(("jcall(\"\", 1, \"double b = 2.5;\\n" + code + "\");").c_str());
  EXPECT_DOUBLE_EQ(4.5, G__double(G__exec_text("g_dJResult0")));
  EXPECT_EQ(1, Int("x"));
  // Without files: a called text that declares gets its own scope as well.
  Int("jcall(\"\", 2, \"int x = 9; struct P { char c; }; P r; r.c = 'z'; g_nJResult0 = x;\");");
  EXPECT_EQ(9, Int("g_nJResult0"));
  EXPECT_EQ(1, Int("x"));
}

TEST_F(Cint, ErrorsAreReportedWithTheLineAfterTheMarker) {
  g_msgs.clear();
  G__value v = G__exec_text("int a = 1;\n#line 0\nint b = 2;\nb = undefined_name;\nb = 3;\n");
  EXPECT_EQ(0, G__int(v));
  ASSERT_TRUE(AnyError());
  std::string first = g_msgs[0];
  EXPECT_EQ(0u, first.rfind("Error:", 0)) << first;
  EXPECT_NE(std::string::npos, first.find("undefined_name"));
  EXPECT_NE(std::string::npos, first.find("LINE:2")) << first;
  EXPECT_EQ('\n', first.back());
  EXPECT_EQ(2, G__lasterror_linenum());

  // Warnings go to the callback but do not fail the run.
  g_msgs.clear();
  v = G__exec_text("int w = 3.7; w + 1");
  EXPECT_EQ(4, G__int(v));
  EXPECT_FALSE(AnyError()) << Messages();
  EXPECT_NE(std::string::npos, Messages().find("Warning:"));

  struct Bad {
    const char* text;
    const char* expect;
  } bad[] = {
      {"int = ;", "Error:"},
      {"undefined_call(1);", "undefined_call"},
      {"void NotDefinedAnywhere(); NotDefinedAnywhere();", "NotDefinedAnywhere"},
      {"int k = \"text\";", "Error:"},
  };
  for (const Bad& b : bad) {
    g_msgs.clear();
    v = G__exec_text(b.text);
    EXPECT_EQ(0, G__int(v)) << b.text;
    EXPECT_NE(std::string::npos, Messages().find(b.expect)) << b.text << "\n" << Messages();
    EXPECT_EQ(12, Int("int afterwards = 6; afterwards * 2")) << "after " << b.text;
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str()));
  }

  std::string broken = Write("broken.cxx", "int ok1;\n\nint broken( {\n");
  g_msgs.clear();
  EXPECT_EQ(G__LOADFILE_FAILURE, G__loadfile(broken.c_str()));
  EXPECT_NE(std::string::npos, Messages().find("FILE:" + broken + " LINE:3")) << Messages();
  EXPECT_EQ(G__LOADFILE_FAILURE, G__loadfile((dir + "/missing.cxx").c_str()));
}

TEST_F(Cint, BadTextEndsTheRunAndLeavesTheInterpreterUsable) {
  std::string deep(600, '(');
  deep += "1" + std::string(600, ')');
  std::string garbage;
  for (int i = 0; i < 4000; ++i) garbage += "}{)(;\"'#<>"[i % 11];
  const std::string bad[] = {
      "{",
      "}",
      "} int escaped = 1; namespace again {",
      "(((",
      "\"unterminated",
      "#include <no_such_header_here.h>\nint y = 1;",
      "int x = ;",
      "template <class T> struct",
      deep,
      garbage,
      "\xB1\xED = 3;",
  };
  for (const std::string& text : bad) {
    g_msgs.clear();
    G__value v = G__exec_text(text.c_str());
    EXPECT_EQ(0, G__int(v)) << text.substr(0, 40);
    EXPECT_TRUE(AnyError()) << text.substr(0, 40);
    EXPECT_EQ(4, Int("2 + 2")) << "after " << text.substr(0, 40);
  }
  EXPECT_EQ(0, G__int(G__exec_text(nullptr)));
  EXPECT_EQ(0, G__exec_text("").type);
  EXPECT_EQ(G__LOADFILE_FAILURE, G__loadfile(nullptr));
}

TEST_F(Cint, ScratchStartsCleanWithoutANewInterpreter) {
  int interpreters = G__cint_interpretercount();
  EXPECT_EQ(0, Int("int onlyInRunOne = 5; g_nCount = 99; g_sJResult0 = CString(\"changed\"); 0"));
  EXPECT_EQ(99, Int("g_nCount"));
  G__scratch_all();
  g_msgs.clear();
  ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str())) << Messages();
  EXPECT_EQ(0, G__int(G__exec_text("onlyInRunOne")));
  EXPECT_TRUE(AnyError());
  EXPECT_EQ(5, Int("g_nCount"));
  EXPECT_EQ(0, Int("strcmp(g_sJResult0.GetBuffer(), \"init\")"));
  // Built-ins are registered per run.
  g_msgs.clear();
  G__exec_text("joutputscript(\"x\");");
  EXPECT_NE(std::string::npos, Messages().find("joutputscript is not registered")) << Messages();
  ASSERT_EQ(0, Register("joutputscript", HostOutput, 1, "C - - 0 - -"));
  EXPECT_EQ(1, Int("joutputscript(\"y\")"));
  EXPECT_EQ(interpreters, G__cint_interpretercount());
}

TEST_F(Cint, BreakStopsAtTheNextBuiltinAndUnwindsScriptFrames) {
  g_msgs.clear();
  G__value v = G__exec_text(
      "struct Guard { ~Guard() { g_nCount = 77; } };\n"
      "void Work() { Guard g; for (int i = 0; i < 1000000; ++i) { JTick(i); if (i == 5) JBreak(); } }\n"
      "Work();\n"
      "g_nCount = 1;\n");
  EXPECT_EQ(0, G__int(v));
  EXPECT_EQ(6, g_ticks);
  EXPECT_NE(std::string::npos, Messages().find("Error: Break")) << Messages();
  EXPECT_EQ(77, Int("g_nCount"));
  EXPECT_EQ(2, Int("1 + 1"));
  // A break inside a called script ends the caller too.
  g_ticks = 0;
  g_msgs.clear();
  G__exec_text("jcall(\"\", 1, \"JBreak(); JTick(0);\"); JTick(1);");
  EXPECT_EQ(0, g_ticks);
  EXPECT_EQ(3, Int("3"));
}

TEST_F(Cint, DeepRecursionEndsTheRunNotTheProcess) {
  Int("int Deep(int n) { volatile char pad[256]; pad[0] = (char)n; return n <= 0 ? 0 : Deep(n - 1) + pad[0] % 2; }");
  g_msgs.clear();
  G__value v = G__exec_text("Deep(100000000)");
  EXPECT_EQ(0, G__int(v));
  EXPECT_NE(std::string::npos, Messages().find("Stack overflow")) << Messages();
  EXPECT_EQ(0, Int("Deep(10) - 5"));
}

TEST_F(Cint, GbkLiteralsPassUnchanged) {
  // 中文, a character whose second byte is a backslash, then 表.
  const std::string gbk = "\xD6\xD0\xCE\xC4\x84\x5C\xB1\xED";
  std::string text = "joutputscript(\"" + gbk + "\"); // \xD6\xD0\x84\x5C\nint after = 1;";
  g_msgs.clear();
  G__exec_text(text.c_str());
  EXPECT_TRUE(g_msgs.empty()) << Messages();
  ASSERT_EQ(1u, g_out.size());
  EXPECT_EQ(gbk, g_out[0]);
  EXPECT_EQ(1, Int("after"));
  EXPECT_EQ(8, Int(("strlen(\"" + gbk + "\")").c_str()));
}

TEST_F(Cint, SystemAndUserIncludesAreFound) {
  EXPECT_EQ(3, Int("#include <vector>\n#include <string>\n#include <stdarg.h>\n#include <float.h>\n"
                   "std::vector<int> v; v.push_back(1); v.push_back(2); std::string s(\"abc\");"
                   " (int)(v.size() + s.size()) - 2 + (DBL_DIG > 0 ? 0 : 9)"));
  // The C math functions come without includes; <cmath> adds its overloads.
  EXPECT_EQ(2, Int("(int)sqrt(4.0)"));
  EXPECT_EQ(5, Int("#include <cmath>\n(int)(std::abs(-2.5) * 2)"));
  std::string hdir = dir + "/inc";
  mkdir(hdir.c_str(), 0700);
  std::ofstream(hdir + "/myhdr.h") << "int HeaderValue() { return 31; }\n";
  g_msgs.clear();
  EXPECT_EQ(0, G__int(G__exec_text("#include \"myhdr.h\"\nHeaderValue()")));
  EXPECT_TRUE(AnyError());
  G__add_ipath(hdir.c_str());
  bool listed = false;
  for (G__includepath* p = G__getipathentry(); p; p = p->next)
    listed = listed || (p->pathname && hdir == p->pathname);
  EXPECT_TRUE(listed);
  G__scratch_all();
  ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str()));
  EXPECT_EQ(31, Int("#include <myhdr.h>\nHeaderValue()"));
  EXPECT_EQ(0, G__delete_ipath(hdir.c_str()));
  EXPECT_EQ(-1, G__delete_ipath(hdir.c_str()));
  for (G__includepath* p = G__getipathentry(); p; p = p->next)
    EXPECT_NE(hdir, p->pathname ? p->pathname : "");
}

// Each run declares into a namespace of its own: a guarded header included
// again in a later run (a text changed between preview and drawing) must be
// read again there, and still only once within one run.
TEST_F(Cint, GuardedHeadersAreReadAgainInEachRun) {
  const std::string body =
      "struct Size { int w; };\n"
      "const int kWidth = 7;\n"
      "#define GUARD_UNIT 3\n"
      "int Area(Size s) { return s.w * kWidth; }\n";
  const struct {
    const char* what;
    const char* header;
    std::string text;
  } guards[] = {
      {"#ifndef", "guarded.h", "#ifndef GUARDED_H\n#define GUARDED_H\n" + body + "#endif\n"},
      {"#pragma once", "once.h", "#pragma once\n" + body},
  };
  G__add_ipath(dir.c_str());
  auto begin = [&] {
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile((dir + "/script.cxx").c_str())) << Messages();
  };
  for (const auto& g : guards) {
    SCOPED_TRACE(g.what);
    Write(g.header, g.text);
    const std::string inc = std::string("#include \"") + g.header + "\"\n";
    Write("user.cxx", inc + "int FromFile() { return Area(Size{1}) + GUARD_UNIT; }\n");
    begin();
    const int interpreters = G__cint_interpretercount();
    EXPECT_EQ(14, Int((inc + inc + "Area(Size{2})").c_str()));
    // Included again in the same run: the declarations are already there.
    EXPECT_EQ(15, Int((inc + "Area(Size{2}) + 1").c_str()));
    begin();
    EXPECT_EQ(31, Int((inc + "Area(Size{3}) + kWidth + GUARD_UNIT").c_str()));
    begin();
    EXPECT_EQ(0, G__loadfile((dir + "/user.cxx").c_str())) << Messages();
    EXPECT_EQ(10, Int("FromFile()"));
    EXPECT_EQ(28, Int((inc + "Area(Size{4})").c_str()));
    // The first run's text again: its kept code runs, and the header stays
    // read for the rest of that run as it was when the text was compiled.
    begin();
    const long reused = G__cint_pathcount(G__CINT_TEXT_REUSED);
    EXPECT_EQ(14, Int((inc + inc + "Area(Size{2})").c_str()));
    EXPECT_EQ(reused + 1, G__cint_pathcount(G__CINT_TEXT_REUSED));
    EXPECT_EQ(18, Int((inc + "Area(Size{2}) + GUARD_UNIT + 1").c_str()));
    // All in one interpreter, as a frame's runs are.
    EXPECT_EQ(interpreters, G__cint_interpretercount());
  }
  // A macro a run defined goes with its declarations.
  begin();
  const int interpreters = G__cint_interpretercount();
  EXPECT_EQ(5, Int("#define RUN_ONLY 5\nRUN_ONLY"));
  begin();
  EXPECT_EQ(9, Int("int RUN_ONLY = 9;\nRUN_ONLY"));
  EXPECT_EQ(interpreters, G__cint_interpretercount());
}

TEST_F(Cint, RegisteredBuiltinsGetTheirArguments) {
  ASSERT_EQ(0, Register("JAnswer", HostAnswer, 3, "C - - 0 - - C - - 0 - - i - - 10 - - "));
  EXPECT_EQ(43, Int("JAnswer(\"a\", \"b\", 2.9)"));
  EXPECT_EQ((std::vector<std::string>{"C", "C", "i"}), g_argTypes);
  ASSERT_EQ(0, Register("JHalf", HostHalf, 1, "d - - 0 - -", 'd'));
  EXPECT_DOUBLE_EQ(1.25, G__double(G__exec_text("JHalf(2.5)")));
  // The prelude's wrapper reaches a built-in registered after it was parsed.
  g_out.clear();
  Int("Output(\"via prelude\");");
  ASSERT_EQ(1u, g_out.size());
  EXPECT_EQ("via prelude", g_out[0]);
  // Bad registrations are refused with a message.
  g_msgs.clear();
  EXPECT_EQ(-1, Register("JBad", HostAnswer, 2, "C - - 0 - -"));
  EXPECT_EQ(-1, Register("JBad", HostAnswer, 1, "Q - - 0 - -"));
  EXPECT_EQ(-1, Register("bad name", HostAnswer, 0, ""));
  EXPECT_TRUE(AnyError());
}

TEST_F(Cint, AnotherPreludeRebuildsTheInterpreter) {
  int before = G__cint_interpretercount();
  G__scratch_all();
  // Its system headers are parsed into the new interpreter.
  ASSERT_EQ(0, G__loadfile(Write("other.cxx", "#include <vector>\nstd::vector<int> OtherList(2);\n"
                                              "int OtherPrelude = 3;\n")
                               .c_str()))
      << Messages();
  EXPECT_EQ(before + 1, G__cint_interpretercount());
  EXPECT_EQ(3, Int("OtherPrelude"));
  EXPECT_EQ(2, Int("(int)OtherList.size()"));
  G__scratch_all();
  ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str())) << Messages();
  EXPECT_EQ(0, G__int(G__exec_text("OtherPrelude")));
}

}  // namespace

namespace {

// Built-ins of the unwinding test: an output that asks for a break (as the
// progress window's Cancel button does from inside joutputscript), and a
// message whose answer is a statement executed from inside the built-in.
int HostOutputThenBreak(G__value* r, const char*, G__param* p, int) {
  g_out.push_back(Text(p, 0));
  G__breakkey(0);
  G__setnull(r);
  return 1;
}

// A prelude whose code is larger than a page, in several sections (the big
// inline function has one of its own); exceptions unwind through the big
// function and the small ones.
std::string UnwindPrelude() {
  std::string big = "int joutputscript(const char* text);\n"
                    "struct Big {\n  static double f(double x, const char* s) {\n";
  for (int i = 0; i < 600; ++i) big += "    x = x * 1.0001 + " + std::to_string(i) + ";\n";
  big += "    if (s) joutputscript(s);\n    return x;\n  }\n};\n";
  return big +
         "int jmessage(const char* text, int flags);\n"
         "int jnever(int n);\n"
         "int g_nJResult0 = 0;\n"
         "int g_nDone = 0;\n"
         "struct Line {\n"
         "  const char* s;\n"
         "  Line(const char* t) : s(t) {}\n"
         "  ~Line() { ++g_nDone; }\n"
         "  int out() { return joutputscript(s); }\n"
         "};\n"
         "int Draw(const char* s) { Line l(s); Big::f(1.0, s); return l.out(); }\n"
         "int DrawTwice(const char* s) { Line l(\"outer\"); return Draw(s) + Draw(s); }\n"
         "int Never(int n) { Line l(\"never\"); return jnever(n); }\n"
         "int Deep(int n) { volatile char pad[256]; pad[0] = (char)n; return n <= 0 ? 0 : Deep(n - 1) + pad[0] % 2; }\n";
}

}  // namespace

// Exceptions that end a run (break, stack overflow, a built-in not registered
// in this run) are thrown by the host inside built-in calls and unwind through
// the prelude's frames. Every compiled input must stay findable by the
// unwinder, whatever was compiled, run and thrown before in the process: in
// particular after statements executed from inside built-ins added modules.
TEST_F(Cint, ExceptionsFromBuiltinsUnwindThroughThePreludeRunAfterRun) {
  const std::string prelude = Write("unwind.cxx", UnwindPrelude());
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    G__scratch_all();
    g_msgs.clear();
    g_out.clear();
    ASSERT_EQ(0, G__loadfile(prelude.c_str())) << Messages();
    ASSERT_EQ(0, Register("jmessage", HostMessage, 2, "C - - 0 - - i - - 0 - -"));
    ASSERT_EQ(0, Register("joutputscript", HostOutputThenBreak, 1, "C - - 0 - -"));
    // Statements executed from inside a built-in, in a few inputs.
    EXPECT_EQ(6, Int("jmessage(\"ask\", 4); g_nJResult0"));
    EXPECT_EQ(1, Int("int a = 1;\njmessage(\"ask\", 0);\ng_nJResult0 + a - 1"));
    EXPECT_EQ(2, Int("struct Local { int v = 2; }; Local().v"));
    // A break asked inside the drawing built-in, two prelude frames down.
    g_msgs.clear();
    g_out.clear();
    G__value v = G__exec_text("int n = DrawTwice(\"first\");\ng_nDone = 100;\n");
    EXPECT_EQ(0, G__int(v));
    EXPECT_NE(std::string::npos, Messages().find("Error: Break")) << Messages();
    EXPECT_EQ(std::vector<std::string>{"first"}, g_out);
    // The Line objects of Draw and DrawTwice were destroyed on the way out.
    EXPECT_EQ(2, Int("g_nDone"));
    // A built-in the prelude declares but this run never registered.
    g_msgs.clear();
    G__exec_text("Never(3);");
    EXPECT_NE(std::string::npos, Messages().find("jnever is not registered")) << Messages();
    EXPECT_EQ(3, Int("g_nDone"));
    // Stack overflow inside a prelude function.
    g_msgs.clear();
    G__exec_text("Deep(100000000);");
    EXPECT_NE(std::string::npos, Messages().find("Stack overflow")) << Messages();
    EXPECT_EQ(0, Int("Deep(10) - 5"));
    EXPECT_GT(Int("(int)Big::f(1.0, nullptr)"), 0);
  }
}

// An input whose symbols cannot be resolved must not spoil exception
// handling (the shared personality routine) for the inputs after it.
TEST_F(Cint, AnInputThatFailsToLinkLeavesLaterInputsWorking) {
  const std::string prelude = Write("script.cxx", kPrelude);
  const char* unresolved[] = {
      "void NotDefinedAnywhere(); NotDefinedAnywhere();",
      "extern int g_notDefinedAnywhere; g_notDefinedAnywhere = 1;",
      "struct Half { void f(); }; int r = 0; try { Half().f(); } catch (...) { r = 1; } r",
  };
  for (const char* text : unresolved) {
    SCOPED_TRACE(text);
    for (int run = 0; run < 2; ++run) {
      G__scratch_all();
      g_msgs.clear();
      ASSERT_EQ(0, G__loadfile(prelude.c_str())) << Messages();
      G__exec_text(text);
      EXPECT_TRUE(AnyError()) << Messages();
      EXPECT_EQ(7, Int("int caught = 0; try { throw 7; } catch (int e) { caught = e; } caught"))
          << Messages();
      EXPECT_EQ(4, Int("struct Guard { ~Guard() {} }; int n = 0; try { Guard g; throw n + 4; } catch (int e) { n = e; } n"))
          << Messages();
    }
  }
}

// Code shared between inputs (the exception personality's reference, inline
// functions, template instances) is compiled once, by the first input that
// uses it. When that input fails to link in a fresh interpreter, its copy
// must not stay behind for later inputs to link against.
TEST_F(Cint, SharedCodeFirstCompiledByAnInputThatFailsToLinkStaysUsable) {
  struct Case {
    const char* failing;
    const char* later;
    int want;
  };
  const Case cases[] = {
      {"struct Half { void f(); }; int r = 0; try { Half().f(); } catch (...) { r = 1; } r",
       "[] { int c = 0; try { throw 7; } catch (int e) { c = e; } return c; }()", 7},
      {"inline int Twice(int x) { return 2 * x; } void Missing(); int r = Twice(3); Missing(); r",
       "Twice(4)", 8},
      {"template <class T> T Thrice(T v) { return 3 * v; } void Missing(); int r = Thrice(2); Missing(); r",
       "Thrice(5)", 15},
      {"struct Box { int v = 6; int get() const { return v; } }; void Missing(); Box b; Missing(); b.get()",
       "Box().get() + 1", 7},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // A prelude of its own: a fresh interpreter, which has compiled none of it.
    G__scratch_all();
    G__cint_settle();
    const int before = G__cint_interpretercount();
    const std::string name = "fresh" + std::to_string(++n) + ".cxx";
    ASSERT_EQ(0, G__loadfile(Write(name, "int FreshPrelude" + std::to_string(n) + " = 1;\n").c_str()))
        << Messages();
    ASSERT_GT(G__cint_interpretercount(), before);
    g_msgs.clear();
    G__exec_text(c.failing);
    EXPECT_TRUE(AnyError()) << Messages();
    for (int again = 0; again < 2; ++again) {
      g_msgs.clear();
      EXPECT_EQ(c.want, Int(c.later)) << Messages();
    }
  }
  G__scratch_all();
  ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str())) << Messages();
}

// The host sets prelude globals in place instead of compiling assignments.
TEST_F(Cint, PreludeGlobalsCanBeSetInPlace) {
  int* calls = static_cast<int*>(G__cint_preludeglobal("g_nCalls", 'i'));
  ASSERT_NE(nullptr, calls);
  double* d = static_cast<double*>(G__cint_preludeglobal("g_dJResult0", 'd'));
  ASSERT_NE(nullptr, d);
  // Only the exact type, only globals of the prelude, only variables.
  EXPECT_EQ(nullptr, G__cint_preludeglobal("g_nCalls", 'd'));
  EXPECT_EQ(nullptr, G__cint_preludeglobal("g_nCalls", 'l'));
  EXPECT_EQ(nullptr, G__cint_preludeglobal("g_sJResult0", 'i'));
  EXPECT_EQ(nullptr, G__cint_preludeglobal("Twice", 'i'));
  EXPECT_EQ(nullptr, G__cint_preludeglobal("nothing", 'i'));
  EXPECT_EQ(nullptr, G__cint_preludeglobal(nullptr, 'i'));
  EXPECT_EQ(0, Int("int runOwn = 4; 0"));
  EXPECT_EQ(nullptr, G__cint_preludeglobal("runOwn", 'i'));
  // Written by the host, read by the script; also from inside a built-in.
  *calls = 41;
  *d = 2.5;
  EXPECT_EQ(41, Int("g_nCalls"));
  EXPECT_EQ(5, Int("(int)(g_dJResult0 * 2)"));
  EXPECT_EQ(42, Int("jcall(\"\", 0, \"\");\ng_nCalls"));
  EXPECT_EQ(42, *calls);
  // The next run of the same prelude keeps the address and resets the value.
  G__scratch_all();
  ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str())) << Messages();
  EXPECT_EQ(calls, G__cint_preludeglobal("g_nCalls", 'i'));
  EXPECT_EQ(0, *calls);
  // Another prelude: its own globals only.
  G__scratch_all();
  ASSERT_EQ(0, G__loadfile(Write("other.cxx", "int OtherPrelude = 3;\nlong OtherLong = 4;\n").c_str()))
      << Messages();
  EXPECT_EQ(nullptr, G__cint_preludeglobal("g_nCalls", 'i'));
  long* l = static_cast<long*>(G__cint_preludeglobal("OtherLong", 'l'));
  ASSERT_NE(nullptr, l);
  *l = 9;
  EXPECT_EQ(9, Int("OtherLong"));
  G__scratch_all();
  ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str())) << Messages();
  EXPECT_EQ(nullptr, G__cint_preludeglobal("OtherLong", 'l'));
  calls = static_cast<int*>(G__cint_preludeglobal("g_nCalls", 'i'));
  ASSERT_NE(nullptr, calls);
  *calls = 7;
  EXPECT_EQ(7, Int("g_nCalls"));
}

namespace {

// Unchecked by UBSan: the fault itself must reach the signal handlers.
__attribute__((no_sanitize("null"))) int HostCrash(G__value* r, const char*, G__param*, int) {
  volatile int* p = nullptr;
  *p = 1;  // the host's own fault
  G__setnull(r);
  return 1;
}

void HostSegvHandler(int) {}

// A host handler that recovers from its own thread's faults; a fault it was
// not waiting for ends the process with 7.
thread_local sigjmp_buf* t_hostJump = nullptr;
std::atomic<int> g_hostRecovered{0};
void RecoveringHostHandler(int, siginfo_t*, void*) {
  if (t_hostJump) siglongjmp(*t_hostJump, 1);
  _exit(7);
}

__attribute__((no_sanitize("null"))) void FaultAndRecover() {
  sigjmp_buf env;
  t_hostJump = &env;
  if (sigsetjmp(env, 1) == 0) {
    volatile int* p = nullptr;
    *p = 1;
  } else {
    g_hostRecovered++;
  }
  t_hostJump = nullptr;
}

// Called by script code: a thread of the host faults and its handler
// recovers, while the script waits.
int OtherThreadFaults(G__value* r, const char*, G__param*, int) {
  std::thread(FaultAndRecover).join();
  G__setnull(r);
  return 1;
}

// AddressSanitizer (its runtime is linked in when present) keeps freed memory
// mapped and script code is not instrumented: a freed block's write cannot fault.
extern "C" void __asan_init() __attribute__((weak));

}  // namespace

// Faults in script code end the run with a CINT-form error on the script's
// line; the interpreter is rebuilt before the next run and the host lives on.
TEST_F(Cint, FaultsInScriptCodeEndTheRunNotTheHost) {
  struct sigaction mine {};
  mine.sa_handler = HostSegvHandler;
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(0, sigaction(SIGSEGV, &mine, &before));

  struct Case {
    const char* code;  // after the marker; its first line is LINE:1
    const char* error;
    int line;
    bool needsFreedPagesUnmapped = false;
  } cases[] = {
      {"int a = 1;\nint* p = 0;\n*p = 3;", "Error: segmentation violation", 3},
      {"char* b = (char*)malloc(64 << 20);\nfree(b);\nb[4096] = 1;", "Error: segmentation violation", 3, true},
      {"int z = 0;\nint q = 7 / z;", "Error: division by zero", 2},
      {"int zero = 0;\nvoid Inner(int d) { printf(\"%d\", 5 % d); }\nInner(zero);", "Error: division by zero", 2},
      {"exit(3);", "script called exit(3)", 1},
      {"#include <unistd.h>\n_exit(4);", "script called _exit(4)", 2},
      {"quick_exit(5);", "script called quick_exit(5)", 1},
      {"abort();", "script called abort()", 1},
      {"#include <exception>\nstd::terminate();", "script called std::terminate()", 2},
      {"__builtin_trap();", "Error: illegal instruction", 1},
      {"const char* none = 0;\nsize_t n = strlen(none);", "Error: segmentation violation", 2},
      // Compiled code and constants cannot be written where script code sees them.
      {"void Own() {}\nchar* code = (char*)(void*)&Own;\ncode[0] = 0;", "Error: segmentation violation", 3},
      {"char* lit = (char*)\"abc\";\nlit[0] = 'x';", "Error: segmentation violation", 2},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.needsFreedPagesUnmapped && __asan_init) {
      skipped = true;
      continue;
    }
    const int serial = G__cint_interpreterserial();
    g_msgs.clear();
    g_out.clear();
    G__value v = G__exec_text((std::string("#line 0\n") + c.code + "\njoutputscript(\"after\");").c_str());
    EXPECT_EQ(0, G__int(v));
    const std::string m = Messages();
    EXPECT_NE(std::string::npos, m.find(c.error)) << m;
    EXPECT_EQ(0u, m.rfind("Error:", 0)) << m;
    EXPECT_NE(std::string::npos, m.find("LINE:" + std::to_string(c.line))) << m;
    EXPECT_EQ(c.line, G__lasterror_linenum());
    EXPECT_TRUE(g_out.empty());
    // Nothing more runs on the faulted interpreter in this run.
    EXPECT_EQ(0, G__int(G__exec_text("1 + 1")));

    G__scratch_all();
    g_msgs.clear();
    ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str())) << Messages();
    EXPECT_NE(serial, G__cint_interpreterserial());
    ASSERT_EQ(0, Register("joutputscript", HostOutput, 1, "C - - 0 - -"));
    EXPECT_EQ(1, Int("joutputscript(\"good\")"));
    ASSERT_EQ(1u, g_out.size());
    EXPECT_EQ("good", g_out[0]);
  }

  // The host's own handler is back after every run.
  struct sigaction now {};
  ASSERT_EQ(0, sigaction(SIGSEGV, nullptr, &now));
  EXPECT_EQ(reinterpret_cast<void*>(&HostSegvHandler), reinterpret_cast<void*>(now.sa_handler));
  sigaction(SIGSEGV, &before, nullptr);
  if (skipped)
    GTEST_SKIP() << "the write to a freed block was not tried: AddressSanitizer keeps freed "
                    "memory mapped, so it cannot fault in uninstrumented script code";
}

// No page of the process is writable and executable at once, however much
// script code was compiled.
TEST_F(Cint, CompiledCodeIsNeverWritableWhereItRuns) {
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(i + 1, Int(("int W" + n + "(int v) { static const int t[] = {1, 2}; return v + t[0]; }\nW" + n +
                          "(" + n + ")").c_str()));
  }
  std::ifstream maps("/proc/self/maps");
  std::string line;
  int lines = 0;
  while (std::getline(maps, line)) {
    ++lines;
    std::string perms = line.substr(line.find(' ') + 1, 4);
    EXPECT_FALSE(perms[1] == 'w' && perms[2] == 'x') << line;
  }
  EXPECT_GT(lines, 0);
}

TEST_F(Cint, ThrowAndStackOverflowReportTheirLines) {
  struct Case {
    const char* code;
    const char* error;
    int line;
  } cases[] = {
      {"throw 5;", "Error: Exception thrown by the script", 1},
      {"int a = 2;\n\nif (a > 1) throw std::runtime_error(\"too big\");",
       "Error: Exception thrown by the script: too big", 3},
      {"void Thrower() {\n  throw 1;\n}\nThrower();", "Error: Exception thrown by the script", 2},
      {"int R(int n) { return R(n + 1) + 1; }\nR(0);", "Stack overflow", 1},
      {"int x = 1;\nJBreak();\nx = 2;", "Error: Break", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    g_msgs.clear();
    std::string text = std::string("#include <stdexcept>\n#line 0\n") + c.code;
    EXPECT_EQ(0, G__int(G__exec_text(text.c_str())));
    const std::string m = Messages();
    EXPECT_NE(std::string::npos, m.find(c.error)) << m;
    EXPECT_NE(std::string::npos, m.find("LINE:" + std::to_string(c.line))) << m;
    EXPECT_EQ(c.line, G__lasterror_linenum());
    EXPECT_EQ(4, Int("2 + 2"));
  }
  // A script that catches its own exception runs on.
  EXPECT_EQ(7, Int("int caught = 0; try { throw 3; } catch (int v) { caught = v + 4; } caught"));
}

namespace {
// A built-in that ends the run, as jcall does for a called script it cannot find.
int HostFail(G__value* r, const char*, G__param* p, int) {
  G__cint_failrun(Text(p, 0));
  G__setnull(r);
  return 1;
}
}  // namespace

// The built-in's message is the run's error at the line of the top-level
// statement that led to the call, however deep it was called; nothing after
// it runs and the next text runs as usual.
TEST_F(Cint, ABuiltinThatFailsTheRunEndsItAtTheCallersLine) {
  ASSERT_EQ(0, Register("JFail", HostFail, 1, "C - - 0 - -"));
  struct Case {
    const char* code;
    int line, ticks;
  } cases[] = {
      {"JTick(1);\nJFail(\"called script not found: a.qnf\");\nJTick(2);", 2, 1},
      {"JTick(1);\n\njcall(\"\", 1, \"#line 0\\nJTick(3);\\nJFail(\\\"called script not found: a.qnf\\\");\\nJTick(4);\");\nJTick(2);", 3, 2},
      {"void Draw() {\n  JFail(\"called script not found: a.qnf\");\n}\nDraw();\nJTick(2);", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    g_msgs.clear();
    g_ticks = 0;
    const std::string text = std::string("#line 0\n") + c.code;
    EXPECT_EQ(0, G__int(G__exec_text(text.c_str())));
    EXPECT_EQ(c.ticks, g_ticks);
    int errors = 0;
    for (const std::string& m : g_msgs)
      if (m.find("called script not found") != std::string::npos) {
        errors++;
        EXPECT_EQ(0u, m.rfind("Error: called script not found: a.qnf", 0)) << m;
        EXPECT_NE(std::string::npos, m.find("LINE:" + std::to_string(c.line))) << m;
      }
    EXPECT_EQ(1, errors) << Messages();
    EXPECT_EQ(c.line, G__lasterror_linenum());
    EXPECT_EQ(4, Int("2 + 2"));
  }
  // Outside a run it does nothing.
  G__cint_failrun("not running");
  EXPECT_EQ(5, Int("JTick(0); 5"));
}

TEST_F(Cint, AFaultInScriptCalledFromABuiltinEndsTheCaller) {
  g_msgs.clear();
  g_ticks = 0;
  EXPECT_EQ(0, G__int(G__exec_text(
                   "#line 0\nJTick(1);\njcall(\"\", 1, \"#line 0\\nint* q = 0;\\n*q = 1;\");\nJTick(2);")));
  EXPECT_EQ(1, g_ticks);
  const std::string m = Messages();
  EXPECT_NE(std::string::npos, m.find("Error: segmentation violation")) << m;
  EXPECT_NE(std::string::npos, m.find("LINE:2")) << m;
  // The error line of the run is the call in the caller's text.
  EXPECT_EQ(2, G__lasterror_linenum());
}

TEST_F(Cint, AFaultInTheHostsOwnCodeIsTheHosts) {
  G__cint_settle();  // no worker thread at the fork
  ASSERT_EQ(0, Register("HostCrash", HostCrash, 0, ""));
  if (__asan_init)  // its handler takes the signal, reports it and ends the process its own way
    EXPECT_DEATH(G__exec_text("HostCrash();"), "SEGV on unknown address");
  else
    EXPECT_EXIT(G__exec_text("HostCrash();"), ::testing::KilledBySignal(SIGSEGV), "");
}

// A fault of another thread, which the host's handler recovers from, goes
// to that handler and leaves the running script's fault recovery in place.
TEST_F(Cint, AnotherThreadsFaultLeavesTheScriptsRecoveryInPlace) {
  G__cint_settle();  // no worker thread at the fork
  ASSERT_EQ(0, Register("OtherThreadFaults", OtherThreadFaults, 0, ""));
  EXPECT_EXIT(
      {
        struct sigaction host {};
        host.sa_sigaction = RecoveringHostHandler;
        host.sa_flags = SA_SIGINFO;
        sigemptyset(&host.sa_mask);
        sigaction(SIGSEGV, &host, nullptr);
        g_msgs.clear();
        G__value v = G__exec_text("#line 0\nOtherThreadFaults();\nint* p = 0;\n*p = 3;");
        const std::string m = Messages();
        int code = 0;
        if (G__int(v) != 0) code |= 1;
        if (g_hostRecovered != 1) code |= 2;
        if (m.find("Error: segmentation violation") == std::string::npos || G__lasterror_linenum() != 3) code |= 4;
        // The host's handler is back once the script is over.
        struct sigaction now {};
        sigaction(SIGSEGV, nullptr, &now);
        if (now.sa_sigaction != RecoveringHostHandler) code |= 8;
        _exit(code ? 10 + code : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The level comes from the parsed code: words in comments and literals do
// not make a loop, statements do.
TEST_F(Cint, OptimisationFollowsTheLoopsOfTheParsedCode) {
  struct Case {
    const char* text;
    int level;
  } cases[] = {
      {"int a = 1; // for each side, while we can\na + 1", 0},
      {"/* do { } while (1); for (;;) */ int b = 2; b", 0},
      {"const char* s = \"for (int i = 0; i < 9; ++i) while\"; int c = 3; c", 0},
      {"int form = 1, whilst = 2, done = 3; form + whilst + done", 0},
      {"int t = 0; for (int i = 0; i < 4; ++i) t += i; t", 2},
      {"int w = 0; while (w < 3) ++w; w", 2},
      {"int d = 0; do { ++d; } while (d < 2); d", 2},
      {"int Sum(int n) { int s = 0; for (int i = 1; i <= n; ++i) s += i; return s; } Sum(4)", 2},
      {"int G() { int g = 0; again: ++g; if (g < 3) goto again; return g; } G()", 2},
      {"int F() { int f = 0; if (f == 0) goto skip; f = 9; skip: return f; } F()", 0},
  };
  for (const Case& c : cases) {
    g_msgs.clear();
    G__exec_text(c.text);
    EXPECT_FALSE(AnyError()) << c.text << "\n" << Messages();
    EXPECT_EQ(c.level, G__cint_lastoptlevel()) << c.text;
  }
}

// Script text is in the ANSI code page (GBK): Chinese names, comments and
// texts run; texts reach the host in GBK and messages come back in GBK.
TEST_F(Cint, ChineseNamesTextsAndCommentsRun) {
  const std::string width = "\xBF\xED\xB6\xC8";    // 宽度
  const std::string height = "\xB8\xDF\xB6\xC8";   // 高度
  const std::string comment = "\xD7\xA2\xCA\xCD";  // 注释
  // 表, a character whose second byte is a backslash, 格.
  const std::string text = "\xB1\xED\x84\x5C\xB8\xF1";
  const std::string code = "#line 0\n"
                           "double " + width + " = 3; // " + comment + "\n"
                           "double " + height + " = 4; /* " + comment + " */\n"
                           "joutputscript(\"" + text + "\");\n"
                           "wchar_t wide[] = L\"" + width + "\";\n"
                           "int n = sizeof(wide) / sizeof(wchar_t) - 1;\n"
                           "n * 100 + (int)(" + width + " * " + height + ")";
  g_msgs.clear();
  EXPECT_EQ(212, G__int(G__exec_text(code.c_str()))) << Messages();
  EXPECT_TRUE(g_msgs.empty()) << Messages();
  ASSERT_EQ(1u, g_out.size());
  EXPECT_EQ(text, g_out[0]);

  // A file in GBK declaring a Chinese name; another marked as UTF-8.
  std::string gbkFile = Write("gbk.cxx", "int " + width + "2 = 7; // " + comment + "\n");
  std::string utf8File = Write("utf8.cxx", "\xEF\xBB\xBFint \xE9\xAB\x98\xE5\xBA\xA6" "2 = 8;\n");  // 高度2
  ASSERT_EQ(0, G__loadfile(gbkFile.c_str())) << Messages();
  ASSERT_EQ(0, G__loadfile(utf8File.c_str())) << Messages();
  EXPECT_EQ(15, Int((width + "2 + " + height + "2").c_str()));

  // An error names the Chinese identifier in GBK.
  g_msgs.clear();
  EXPECT_EQ(0, G__int(G__exec_text(("#line 0\n" + width + "3 = 1;").c_str())));
  EXPECT_NE(std::string::npos, Messages().find("'" + width + "3'")) << Messages();
  EXPECT_NE(std::string::npos, Messages().find("LINE:1")) << Messages();
}

namespace {

// A global of a run that keeps memory of its own, touched, until its
// interpreter goes: the process grows by it whatever the allocator does with
// what was freed (it reuses that, so a small run need not grow the process).
// AddressSanitizer's allocator also gives freed memory back to the system in
// the background, several megabytes at a time: there the run keeps more.
std::string Growth() {
  const std::string size = __asan_init ? "(16 << 20)" : "(1 << 20)";
  return "#include <sys/mman.h>\n"
         "struct Keep {\n"
         "  char* p = (char*)mmap(0, " + size + ", PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);\n"
         "  Keep() { memset(p, 1, " + size + "); }\n"
         "  ~Keep() { munmap(p, " + size + "); }\n"
         "} keep;\n";
}

long RssKB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

// Past the bound the interpreter is replaced, the prelude already parsed for
// the next run, and the old one's memory is released: the memory after each
// replacement stays near the first interpreter's and does not grow with the
// number of replacements.
TEST_F(Cint, RebuildsGiveTheirMemoryBackAndTheNextRunStartsWarm) {
  const std::string prelude = Write("script.cxx", kPrelude);
  // Under AddressSanitizer the runs keep memory to reach the bound.
  const std::string keep = __asan_init ? Growth() : "";
  auto run = [&] {
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(prelude.c_str())) << Messages();
    ASSERT_EQ(0, Register("joutputscript", HostOutput, 1, "C - - 0 - -"));
    EXPECT_EQ(11, Int((keep +
                       "#line 0\nCString s(\"x\");\nint w = 5, h = 6;\njoutputscript(s.GetBuffer());\nw + h")
                          .c_str()));
    EXPECT_EQ(5, Int("w"));
    G__scratch_all();
  };
  run();
  G__cint_settle();
  const long fresh = RssKB();
  // Compiled code is packed: a run adds little, so the bound is small. Under
  // AddressSanitizer a run keeps 16 MB: the second run after a replacement
  // passes the bound.
  G__cint_setrebuildbound(__asan_init ? 24 * 1024 : 640);
  std::vector<long> afterRebuild;
  // Bytes of the heap in use once a rebuild has given the old one back.
  std::vector<size_t> heapAfterRebuild;
  // The most heap each interpreter had in use before it was replaced: space
  // the one before it freed counts towards its bound like new pages.
  std::vector<size_t> heapAtRebuild;
  size_t heapMost = 0;
  int serial = G__cint_interpreterserial();
  for (int i = 0; i < 1500 && afterRebuild.size() < 6; ++i) {
    heapMost = std::max(heapMost, mallinfo2().uordblks);
    run();
    // The host idles between runs: the next interpreter gets ready and a
    // replaced one is released.
    G__cint_settle();
    if (G__cint_interpreterserial() == serial) continue;
    serial = G__cint_interpreterserial();
    heapAtRebuild.push_back(heapMost);
    heapMost = 0;
    afterRebuild.push_back(RssKB());
    heapAfterRebuild.push_back(mallinfo2().uordblks);
    // The new one came with the prelude parsed: the next run reuses it.
    const int interpreters = G__cint_interpretercount();
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(prelude.c_str()));
    EXPECT_EQ(interpreters, G__cint_interpretercount());
    EXPECT_EQ(serial, G__cint_interpreterserial());
  }
  G__cint_setrebuildbound(16 * 1024);
  ASSERT_EQ(6u, afterRebuild.size());
  if (__asan_init)
    GTEST_SKIP() << "memory figures not checked: AddressSanitizer holds freed memory back (quarantine)";
  for (long kb : afterRebuild) EXPECT_LT(kb, fresh + 16 * 1024) << "fresh " << fresh << " KB";
  EXPECT_LT(afterRebuild.back(), afterRebuild[1] + 3 * 1024);
  // Nothing of a released interpreter stays on the heap: four rebuilds
  // later it holds about what it held after the second.
  EXPECT_LT(heapAfterRebuild.back(), heapAfterRebuild[1] + 256 * 1024)
      << "after the second rebuild " << heapAfterRebuild[1] << " bytes";
  // Nor does each interpreter grow further than the one before it (counted
  // from the third: the first two start from less freed space).
  EXPECT_LT(heapAtRebuild.back(), heapAtRebuild[2] + 256 * 1024)
      << "before the third rebuild " << heapAtRebuild[2] << " bytes";
}

// Inline functions, constructors and destructors, virtual functions and
// template instances a prelude compiled are used from there by later runs:
// the runs see the prelude's own code and state, run after run, whatever
// variants of a constructor exist (a class with a virtual base has two).
TEST_F(Cint, LaterRunsUseThePreludesCompiledInlineCode) {
  G__scratch_all();
  const std::string prelude =
      "int g_nDtors = 0;\n"
      "struct Base { virtual ~Base() { ++g_nDtors; } virtual int Get() const { return 1; } };\n"
      "struct Mid : virtual Base { Mid() : m(2) {} int Get() const override { return m; } int m; };\n"
      "struct Pair { Pair(int a, int b) : a(a), b(b) {} ~Pair() { ++g_nDtors; }\n"
      "  int Sum() const { return a + b; } int a, b; };\n"
      "template <class T> T Twice(T v) { return v + v; }\n"
      "inline int Add(int a, int b) { return a + b; }\n"
      "inline int UseAll() { Pair p(1, 2); Mid m; return p.Sum() + m.Get() + Twice(3) + Add(1, 1); }\n"
      "int g_nFirst = UseAll();\n";
  const std::string path = Write("reuse.cxx", prelude);
  const struct {
    const char* text;
    long want;
  } cases[] = {
      {"Pair p1(3, 4); p1.Sum()", 7},
      {"Mid m2; Base& b2 = m2; b2.Get()", 2},
      {"Base* b3 = new Mid; int v3 = b3->Get(); delete b3; v3", 2},
      {"int (Pair::*f4)() const = &Pair::Sum; Pair p4(5, 6); (p4.*f4)()", 11},
      {"Twice(21) + Add(0, 0)", 42},
      {"Twice(1.5) == 3.0", 1},
      {"UseAll() + g_nFirst", 26},
  };
  for (int round = 0; round < 3; ++round) {
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(path.c_str())) << Messages();
    for (const auto& c : cases) EXPECT_EQ(c.want, Int(c.text)) << c.text << " (run " << round << ")";
    // Two when the prelude ran (its globals are set back to that), one by
    // delete, two in UseAll: the prelude's destructors ran.
    EXPECT_EQ(5, Int("g_nDtors")) << round;
  }
  G__scratch_all();
  ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str())) << Messages();
}

namespace {

// Past the bound the next interpreter is prepared on a worker thread: runs
// meanwhile are served by the current one, the new one takes over at the
// end of a run once ready (its prelude parsed, the host's globals set up
// again), and a preparation that fails leaves the current one serving.
TEST_F(Cint, TheNextInterpreterIsPreparedWhileTheCurrentOneServes) {
  Write("part.h", "inline int PartValue() { return 7; }\n");
  const std::string prelude =
      Write("script.cxx", std::string(kPrelude) + "#include \"part.h\"\nint g_nRuns = 0;\n");
  auto run = [&](int want) {
    G__scratch_all();
    g_msgs.clear();
    ASSERT_EQ(0, G__loadfile(prelude.c_str())) << Messages();
    ASSERT_EQ(0, Register("joutputscript", HostOutput, 1, "C - - 0 - -"));
    // The run grows the process: it passes a low bound.
    EXPECT_EQ(want, Int((Growth() +
                         "#line 0\nCString s(\"x\");\ng_nRuns = g_nRuns + 1;\njoutputscript(s.GetBuffer());\n"
                         "PartValue() + g_nRuns")
                            .c_str()));
  };
  // No growth starts a preparation until the bound is lowered below: one
  // started meanwhile would take over at the start of the first run with the
  // low bound, and that run would then start none. (Under AddressSanitizer
  // freed memory stays resident, so a few runs pass the default bound.)
  const long never = 1L << 30;
  G__cint_setrebuildbound(never);
  // One prepared for an earlier test takes over here, if any.
  G__cint_settle();
  run(8);
  G__cint_settle();
  const int first = G__cint_interpreterserial();
  const int count = G__cint_interpretercount();

  // Any growth passes a bound of 1 KB: the end of the next run starts the
  // preparation; the run after it is served by the current interpreter.
  // (Held, so that it cannot be ready before that run however fast it is.)
  G__cint_holdpreparation(1);
  G__cint_setrebuildbound(1);
  run(8);
  G__scratch_all();
  EXPECT_EQ(count + 1, G__cint_interpretercount());
  run(8);
  EXPECT_EQ(first, G__cint_interpreterserial());
  G__cint_holdpreparation(0);

  // Ready: the next run's start lets it take over, the prelude already
  // parsed there and its globals as the prelude left them.
  G__cint_settle();
  G__cint_setrebuildbound(never);
  run(8);
  EXPECT_EQ(count + 1, G__cint_interpretercount());
  const int second = G__cint_interpreterserial();
  EXPECT_GT(second, first);
  run(8);
  EXPECT_EQ(second, G__cint_interpreterserial());

  // The included file is gone: the next preparation fails on the worker,
  // without a message, and the current interpreter keeps serving.
  ASSERT_EQ(0, std::remove((dir + "/part.h").c_str()));
  G__cint_setrebuildbound(1);
  run(8);
  G__scratch_all();
  G__cint_settle();
  g_out.clear();
  run(8);
  EXPECT_EQ(second, G__cint_interpreterserial());
  EXPECT_EQ(std::vector<std::string>{"x"}, g_out);

  // Another prelude replaces the interpreter: the failure no longer holds
  // back the preparation of the next one.
  G__scratch_all();
  G__cint_settle();
  ASSERT_EQ(0, G__loadfile(Write("other.cxx", std::string(kPrelude) + "int g_nOther = 2;\n").c_str()))
      << Messages();
  const int third = G__cint_interpreterserial();
  EXPECT_NE(second, third);
  const int before = G__cint_interpretercount();
  EXPECT_EQ(2, Int((Growth() + "g_nOther").c_str()));
  G__scratch_all();
  EXPECT_EQ(before + 1, G__cint_interpretercount());
  G__cint_settle();
  G__cint_setrebuildbound(16 * 1024);
  G__scratch_all();
  EXPECT_NE(third, G__cint_interpreterserial());
  G__cint_settle();
}

}  // namespace


namespace {

// Live heap bytes: AddressSanitizer's own count when it is present (its
// allocator replaces malloc's arenas).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

size_t HeapInUse() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return s;
}

// A prelude whose objects note their end in a file: "p" for its own global.
// The variant differs in text only, so loading it replaces the interpreter.
std::string EndsPrelude(const std::string& ends, bool variant) {
  return std::string(kPrelude) +
         "const char* const kEnds = \"" + ends + "\";\n"
         "struct Rec {\n"
         "  const char* n;\n"
         "  Rec(const char* s) : n(s) {}\n"
         "  ~Rec() { if (FILE* f = fopen(kEnds, \"a\")) { fputs(n, f); fclose(f); } }\n"
         "  static Rec last;\n"
         "};\n"
         "Rec Rec::last(\"p\");\n" +
         (variant ? "// the other one\n" : "");
}

// Globals of a run, an atexit callback and a function's static, made in
// this order: a b e l.
const char* kEndsRun =
    "Rec a(\"a\");\n"
    "Rec b(\"b\");\n"
    "void Bye() { Rec r(\"e\"); }\n"
    "int reg = atexit(Bye);\n"
    "Rec& Later() { static Rec l(\"l\"); return l; }\n"
    "Later();\n"
    "reg + 1";

}  // namespace

// What the prelude and the runs made is destroyed when their interpreter
// goes, latest first, as a program's globals are at its exit: not at the end
// of a run, and once, however the interpreter goes.
TEST_F(Cint, GlobalsAreDestroyedWhenTheirInterpreterGoes) {
  const std::string ends = dir + "/ends.txt";
  const std::string preludeA = Write("ends_a.cxx", EndsPrelude(ends, false));
  const std::string preludeB = Write("ends_b.cxx", EndsPrelude(ends, true));
  bool useB = false;
  // Replaced only where the bound is lowered.
  const long never = 1L << 30;
  G__cint_setrebuildbound(never);
  // A fresh interpreter with the prelude, then two runs of globals.
  auto start = [&] {
    useB = !useB;
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile((useB ? preludeB : preludeA).c_str())) << Messages();
    G__cint_settle();
    std::remove(ends.c_str());
    for (int run = 0; run < 2; ++run) {
      if (run) {
        G__scratch_all();
        ASSERT_EQ(0, G__loadfile((useB ? preludeB : preludeA).c_str())) << Messages();
      }
      EXPECT_EQ(1, Int(kEndsRun));
    }
    G__scratch_all();
    G__cint_settle();
    EXPECT_EQ("", ReadAll(ends)) << "destroyed before their interpreter went";
  };
  const std::string both = "lebalebap";

  struct Case {
    const char* how;
    void (*drop)(const std::string& prelude, const std::string& other, const std::string& dir);
  } cases[] = {
      {"another prelude replaces it at once",
       [](const std::string&, const std::string& other, const std::string&) {
         ASSERT_EQ(0, G__loadfile(other.c_str())) << Messages();
       }},
      {"past the memory bound the prepared one takes over",
       [](const std::string& prelude, const std::string&, const std::string&) {
         G__cint_setrebuildbound(1);
         ASSERT_EQ(0, G__loadfile(prelude.c_str())) << Messages();
         EXPECT_EQ(2, G__int(G__exec_text((Growth() + "1 + 1").c_str())));
         G__scratch_all();  // starts the preparation
         G__cint_settle();
         G__cint_setrebuildbound(1L << 30);
         G__scratch_all();  // takes over
       }},
      {"a fault retires it",
       [](const std::string& prelude, const std::string&, const std::string&) {
         ASSERT_EQ(0, G__loadfile(prelude.c_str())) << Messages();
         g_msgs.clear();
         G__exec_text("int* none = 0;\n*none = 1;");
         EXPECT_NE(std::string::npos, Messages().find("segmentation violation")) << Messages();
         G__scratch_all();
         G__cint_settle();
         ASSERT_EQ(0, G__loadfile(prelude.c_str())) << Messages();  // the next run takes over
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    start();
    const int serial = G__cint_interpreterserial();
    c.drop(useB ? preludeB : preludeA, useB ? preludeA : preludeB, dir);
    G__cint_settle();
    EXPECT_NE(serial, G__cint_interpreterserial());
    EXPECT_EQ(both, ReadAll(ends));
    // The new one's runs make and keep their own.
    std::remove(ends.c_str());
    G__scratch_all();
    G__cint_settle();
    EXPECT_EQ("", ReadAll(ends));
  }

  // At the process's exit.
  start();
  EXPECT_EXIT(
      {
        ASSERT_EQ(0, G__loadfile((useB ? preludeB : preludeA).c_str()));
        Int(kEndsRun);
        g_noLeakCheckAtExit = 1;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ("leba" + both, ReadAll(ends));
  G__cint_setrebuildbound(16 * 1024);
}

// Script code at an interpreter's end is script code: a destructor that
// faults, throws or ends the process ends itself, not the host, and the
// others still run; built-ins are not called from there.
TEST_F(Cint, AGlobalsDestructorThatFailsEndsOnlyItself) {
  const std::string ends = dir + "/ends.txt";
  const std::string prelude[2] = {Write("ends_a.cxx", EndsPrelude(ends, false)),
                                  Write("ends_b.cxx", EndsPrelude(ends, true))};
  const char* bodies[] = {
      "*(volatile int*)0 = 1;",
      "volatile int z = 0; volatile int q = 1 / z; (void)q;",
      "throw 1;",
      "exit(3);",
      "abort();",
      "joutputscript(\"from the end\");",
  };
  int which = 0;
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(prelude[which].c_str())) << Messages();
    ASSERT_EQ(0, Register("joutputscript", HostOutput, 1, "C - - 0 - -"));
    G__cint_settle();
    std::remove(ends.c_str());
    g_out.clear();
    EXPECT_EQ(1, Int((std::string("Rec one(\"1\");\n"
                                  "struct Bad { ~Bad() { ") + body + " } };\n"
                                  "Bad bad;\n"
                                  "struct Throws { ~Throws() noexcept(false) { throw 2; } };\n"
                                  "Throws throws;\n"
                                  "Rec two(\"2\");\n"
                                  "1").c_str()));
    G__scratch_all();
    which = 1 - which;
    g_msgs.clear();
    ASSERT_EQ(0, G__loadfile(prelude[which].c_str())) << Messages();
    EXPECT_EQ("21p", ReadAll(ends));
    EXPECT_TRUE(g_out.empty());
    ASSERT_EQ(0, Register("joutputscript", HostOutput, 1, "C - - 0 - -"));
    EXPECT_EQ(1, Int("joutputscript(\"next\")"));
  }
}

// What globals hold goes with their interpreter: the heap does not grow with
// the number of replaced interpreters.
TEST_F(Cint, TheHeapStaysFlatOverReplacedInterpretersWhoseGlobalsHoldMemory) {
  const std::string prelude = Write(
      "held.cxx", std::string("#include <string>\n#include <vector>\n") + kPrelude +
                      "std::vector<std::string> g_held(2000, std::string(200, 'p'));\n");
  auto run = [&] {
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(prelude.c_str())) << Messages();
    EXPECT_EQ(4000, Int("std::vector<std::string> held(4000, std::string(200, 'r'));\n"
                        "(int)held.size()"));
  };
  std::vector<size_t> heap;
  // Replaced after a fault only (the process's size is no trigger here).
  const long never = 1L << 30;
  G__cint_setrebuildbound(never);
  for (int i = 0; i < 6; ++i) {
    run();
    run();
    const int serial = G__cint_interpreterserial();
    g_msgs.clear();
    G__exec_text("int* none = 0;\n*none = 1;");
    ASSERT_NE(std::string::npos, Messages().find("segmentation violation")) << Messages();
    G__scratch_all();  // starts the preparation
    G__cint_settle();
    run();  // the prepared one took over at its start
    ASSERT_NE(serial, G__cint_interpreterserial());
    G__scratch_all();
    G__cint_settle();
    heap.push_back(HeapInUse());
  }
  G__cint_setrebuildbound(16 * 1024);
  // Each replaced interpreter held about 3.5 MB.
  EXPECT_LT(heap.back(), heap[1] + 1024 * 1024) << "after the second replacement " << heap[1];
}

// ---- Runs stopped from outside, and texts too deep to compile ----

namespace {

// The host's polls are counted only while the text under test runs: on a
// loaded machine the prelude and the built-ins of a new run are polled too.
std::atomic<int> g_polls{0};
std::atomic<bool> g_armed{false};
void CountPolls() {
  if (g_armed) ++g_polls;
}

void CountPollsThenCancel() {
  if (g_armed && ++g_polls == 5) ZkRequestCancel(kZkCancelled);
}

void CancelAtTheThirdPoll() {
  if (g_armed && ++g_polls == 3) ZkRequestCancel(kZkCancelled);
}

// Until the loop under test runs: the second poll of the text comes from it.
void WaitForTheLoop() {
  for (int i = 0; i < 60000 && g_polls < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CancelOnSignal(int) { ZkRequestCancel(kZkCancelled); }

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

class CintStop : public Cint {
 protected:
  // A new run with the prelude and built-ins, as the runtime starts one.
  void NewRun() {
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(Write("script.cxx", kPrelude).c_str())) << Messages();
    ASSERT_EQ(0, Register("joutputscript", HostOutput, 1, "C - - 0 - -"));
    ASSERT_EQ(0, Register("JTick", HostTick, 1, "i - - 0 - -"));
    g_msgs.clear();
  }

  // Runs text (numbered from line 1), with a time limit when one is given,
  // and expects it to fail with error at line.
  void ExpectStopped(const std::string& code, const std::string& error, int line, double limit = 0) {
    SCOPED_TRACE(code.substr(0, 80));
    NewRun();
    const auto t0 = std::chrono::steady_clock::now();
    g_polls = 0;
    g_armed = true;
    ZkSetScriptTimeLimit(limit);
    G__value v = G__exec_text(("#line 0\n" + code).c_str());
    ZkSetScriptTimeLimit(0);
    g_armed = false;
    EXPECT_EQ(0, v.type);
    const std::string m = Messages();
    EXPECT_NE(std::string::npos, m.find(error)) << m;
    EXPECT_NE(std::string::npos, m.find("LINE:" + std::to_string(line))) << m;
    EXPECT_EQ(line, G__lasterror_linenum());
    // Stopped, not run to the end of the test's time.
    EXPECT_LT(SecondsSince(t0), 60.0);
    // The interpreter serves the next run.
    NewRun();
    EXPECT_EQ(4, Int("2 + 2"));
  }
};

TEST_F(CintStop, LoopsWithoutCallsStopWithTheirLine) {
  // The host cancels at its third look: by then the endless loop runs.
  struct Case {
    const char* code;
    int line;
  } cases[] = {
      {"int n = 0;\nfor (;;) { n = n + 1; }", 2},
      {"int w = 0;\nwhile (true)\n  w++;", 3},
      {"int d = 0;\ndo { d ^= 1; } while (d < 2);", 2},
      {"void Spin() {\n  for (unsigned i = 0;; ++i) {}\n}\nSpin();", 2},
      {"int g = 0;\nagain: g++;\ngoto again;", 2},
      {"for (int i = 0; i < 10; ++i) {\n  int k = 0;\n  while (k >= 0) k = (k + 1) & 0xfff;\n}", 3},
  };
  ZkAddCancelPoll(CancelAtTheThirdPoll);
  for (const Case& c : cases) ExpectStopped(c.code, "Error: cancelled", c.line);
  ZkRemoveCancelPoll(CancelAtTheThirdPoll);
}

// The limit counts from the run's start, its prelude included: it is one a
// loaded machine does not reach before the text under test runs.
TEST_F(CintStop, TheTimeLimitStopsALoopAndARecursion) {
  ExpectStopped("int n = 0;\nfor (;;) { n = n + 1; }", "Error: time limit of 2.5 s", 2, 2.5);
  ExpectStopped("long Fib(long n) { return n < 2 ? n : Fib(n - 1) + Fib(n - 2); }\nFib(90);",
                "Error: time limit of 2.5 s", 1, 2.5);
}

TEST_F(CintStop, ACancelFromAnotherThreadOrASignalStopsALoop) {
  ZkAddCancelPoll(CountPolls);
  // Each helper waits for polls of its own loop: the count of an earlier
  // run would let it cancel before the run begins, which forgets the cancel.
  g_polls = 0;
  {
    std::thread canceller([] {
      WaitForTheLoop();
      ZkRequestCancel(kZkCancelled);
    });
    ExpectStopped("long s = 0;\nfor (long i = 0;; ++i) s += i;", "Error: cancelled", 2);
    canceller.join();
  }
  struct sigaction sa {}, old {};
  sa.sa_handler = CancelOnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR1, &sa, &old);
  const pthread_t runner = pthread_self();
  g_polls = 0;
  std::thread signaller([runner] {
    WaitForTheLoop();
    pthread_kill(runner, SIGUSR1);
  });
  ExpectStopped("double x = 1;\nwhile (x > 0) x = x * 1.0000001;", "Error: cancelled", 2);
  signaller.join();
  sigaction(SIGUSR1, &old, nullptr);
  ZkRemoveCancelPoll(CountPolls);
}

TEST_F(CintStop, TheHostsPollRunsDuringALoopAndMayCancelIt) {
  ZkAddCancelPoll(CountPollsThenCancel);
  ExpectStopped("int spin = 0;\n\nwhile (spin >= 0) spin = (spin + 3) % 1000;", "Error: cancelled", 3);
  ZkRemoveCancelPoll(CountPollsThenCancel);
  EXPECT_EQ(5, g_polls.load());  // the run ended at the poll that cancelled it
  // A cancel asked for ends the rest of its run too, at the first built-in.
  NewRun();
  ZkRequestCancel(kZkCancelled);
  g_ticks = 0;
  G__exec_text("JTick(1);");
  EXPECT_EQ(0, g_ticks);
  EXPECT_NE(std::string::npos, Messages().find("Error: cancelled")) << Messages();
  // A new run forgets it.
  NewRun();
  EXPECT_EQ(1, Int("JTick(2)"));
  EXPECT_EQ(1, g_ticks);
}

TEST_F(CintStop, TextsTooDeepToCompileAreRefusedWithTheirLine) {
  struct Case {
    std::string what, code, error;
    int line;
  } cases[] = {
      {"an expression of 100,000 terms", "int a = 1;\nint b = 2;\nint c = 1" + Repeat(" + a", 100000) + ";",
       "too deep to compile", 3},
      {"50,000 ifs nested without braces", "int x = 1;\n" + Repeat("if (x) ", 50000) + "x = 2;", "too deep to compile",
       2},
      {"100,000 unary minus signs", "int y = " + Repeat("- ", 100000) + "1;", "too deep to compile", 1},
      {"an else-if chain of 20,000", "int e = 0;\nif (e == 0) e = 1;\n" + Repeat("else if (e == 2) e = 3;\n", 20000),
       "else-if chain", 5003},
      {"50,000 ifs nested in braces", "int z = 1;\n" + Repeat("if (z) {\n", 50000) + Repeat("}", 50000),
       "bracket nesting level", 256},
      {"100,000 nested parentheses", "int p = " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + ";",
       "too deep to compile", 1},
      {"300 nested parentheses", "int p = 1;\nint r = " + Repeat("(", 300) + "p" + Repeat(")", 300) + ";",
       "bracket nesting level", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectStopped(c.code, c.error, c.line);
  }
}

TEST_F(CintStop, LongTextsWithinTheBoundsCompileAndRun) {
  NewRun();
  EXPECT_EQ(20000, Int(("int one = 1;\nint sum = 0" + Repeat(" + one", 20000) + ";\nsum").c_str()));
  EXPECT_EQ(4000, Int(("int v = 3999;\nif (v == -1) v = 0;\n" + [] {
                        std::string s;
                        for (int i = 0; i < 4000; ++i)
                          s += "else if (v == " + std::to_string(i) + ") v = " + std::to_string(i + 1) + ";\n";
                        return s;
                      }() + "v")
                          .c_str()));
  EXPECT_EQ(3, Int(("int q = 1;\n" + Repeat("if (q) {\n", 200) + "q = 3;\n" + Repeat("}", 200) + "\nq").c_str()));
}

// Runs fn on a thread of its own with a stack of the given size.
void OnStackOf(size_t bytes, const std::function<void()>& fn) {
  pthread_attr_t a;
  ASSERT_EQ(0, pthread_attr_init(&a));
  ASSERT_EQ(0, pthread_attr_setstacksize(&a, bytes));
  pthread_t t;
  auto call = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  ASSERT_EQ(0, pthread_create(&t, &a, call, const_cast<std::function<void()>*>(&fn)));
  pthread_join(t, nullptr);
  pthread_attr_destroy(&a);
}

// A text is compiled on the calling thread when its stack has room for how
// deep the text goes, else on a thread with a large one: texts of every
// depth the bounds allow compile from threads of every stack size.
TEST_F(CintStop, TextsCompileWhateverTheCallingThreadsStack) {
  const struct Case {
    std::string what, code;
    long value;
  } cases[] = {
      {"a short statement", "int s = 2;\ns * 3", 6},
      {"an expression of 300 terms", "int a = 1;\nint b = 0" + Repeat(" + a", 300) + ";\nb", 300},
      {"250 nested parentheses", "int p = 4;\nint r = " + Repeat("(", 250) + "p" + Repeat(")", 250) + ";\nr", 4},
      {"an else-if chain of 300", "int e = 299;\nif (e < 0) e = 0;\n" + [] {
         std::string t;
         for (int i = 0; i < 300; ++i) t += "else if (e == " + std::to_string(i) + ") e = " + std::to_string(i + 7) + ";\n";
         return t;
       }() + "e", 306},
      {"200 ifs nested in braces", "int q = 1;\n" + Repeat("if (q) {\n", 200) + "q = 5;\n" + Repeat("}", 200) + "\nq", 5},
      {"an expression of 20,000 terms", "int o = 1;\nint m = 0" + Repeat(" + o", 20000) + ";\nm", 20000},
  };
  for (size_t stack : {size_t(1) << 20, size_t(3) << 20, size_t(8) << 20, size_t(24) << 20}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + " on a stack of " + std::to_string(stack >> 20) + " MB");
      NewRun();
      long got = -1;
      OnStackOf(stack, [&] { got = Int(c.code.c_str()); });
      EXPECT_EQ(c.value, got);
    }
  }
}

// A short text from a thread with an ordinary stack is compiled right there
// (handing it to another thread and back cost most of a small run); only a
// stack too small for it hands it over.
TEST_F(CintStop, AShortTextIsCompiledOnTheCallingThreadWhenItsStackAllows) {
  const struct Case {
    size_t stack;
    bool here;
  } cases[] = {{size_t(1) << 20, false}, {size_t(8) << 20, true}, {size_t(64) << 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stack >> 20) + " MB");
    NewRun();
    const long here = G__cint_pathcount(G__CINT_COMPILED_HERE);
    const long handed = G__cint_pathcount(G__CINT_HANDED_OVER);
    long got = -1;
    // A text of its own each time: a text run before is not compiled again.
    const std::string text = "int s = 2; // " + std::to_string(c.stack) + "\ns * 3";
    OnStackOf(c.stack, [&] { got = Int(text.c_str()); });
    EXPECT_EQ(6, got);
    EXPECT_EQ(c.here, G__cint_pathcount(G__CINT_COMPILED_HERE) > here);
    EXPECT_EQ(!c.here, G__cint_pathcount(G__CINT_HANDED_OVER) > handed);
  }
}

// The compiled code every interpreter starts with, kept in a private folder
// of the user's own from one interpreter (and process) to the next.
class CintKept : public CintStop {
 protected:
  std::string kept;

  void SetUp() override {
    char tmpl[] = "/tmp/cint_keptXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    kept = tmpl;
    setenv("ZK_CINT_CACHE", kept.c_str(), 1);
    Cint::SetUp();
  }

  void TearDown() override {
    Cint::TearDown();
    unsetenv("ZK_CINT_CACHE");
    std::system(("rm -rf '" + kept + "'").c_str());
  }

  struct Entry {
    std::string name;
    ino_t inode;
    off_t size;
  };
  std::vector<Entry> Objects() {
    std::vector<Entry> out;
    for (const auto& e : std::filesystem::directory_iterator(kept)) {
      struct stat st;
      if (e.path().extension() == ".o" && lstat(e.path().c_str(), &st) == 0)
        out.push_back({e.path().filename().string(), st.st_ino, st.st_size});
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return out;
  }

  // A new interpreter (another prelude, then the test's again) whose start
  // may take the kept code; it must serve as a compiled one does: values,
  // built-ins, the stack limit and the loop polls of this interpreter.
  void Restart() {
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(Write("other.cxx", "int OtherPrelude = 3;\n").c_str())) << Messages();
    EXPECT_EQ(3, Int("OtherPrelude"));
    const int before = G__cint_interpretercount();
    NewRun();
    ASSERT_EQ(before + 1, G__cint_interpretercount());
  }

  void ExpectServes() {
    NewRun();
    EXPECT_EQ(10, Int("Twice(5)"));
    g_out.clear();
    EXPECT_EQ(42, Int("Output(X2S(4.5).GetBuffer()); 42"));
    ASSERT_EQ(1u, g_out.size());
    EXPECT_EQ("4.5", g_out[0]);
    NewRun();
    Int("int Deep(int n) { volatile char pad[256]; pad[0] = (char)n; return n <= 0 ? 0 : Deep(n - 1) + pad[0] % 2; }");
    g_msgs.clear();
    G__exec_text("Deep(100000000)");
    EXPECT_NE(std::string::npos, Messages().find("Stack overflow")) << Messages();
    ExpectStopped("int n = 0;\nfor (;;) { n = n + 1; }", "Error: time limit of 0.5 s", 2, 0.5);
  }
};

// A process started in another folder finds the same kept code: nothing of
// the working folder goes into compiled code.
TEST_F(CintKept, TheKeptCodeIsFoundFromAnyWorkingFolder) {
  Restart();  // the other prelude's code kept too
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  char tmpl[] = "/tmp/cint_elsewhereXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  ASSERT_EQ(0, chdir(tmpl));
  const long found = G__cint_pathcount(G__CINT_KEPT_FOUND), made = G__cint_pathcount(G__CINT_KEPT_MADE);
  Restart();
  EXPECT_GE(G__cint_pathcount(G__CINT_KEPT_FOUND), found + 2);
  EXPECT_EQ(made, G__cint_pathcount(G__CINT_KEPT_MADE));
  ExpectServes();
  EXPECT_EQ(0, chdir(here));
  rmdir(tmpl);
}

TEST_F(CintKept, ANewInterpreterStartsFromTheKeptCode) {
  const std::vector<Entry> first = Objects();
  // The engine's own code and the prelude's, in a folder nobody else reads.
  ASSERT_GE(first.size(), 2u);
  struct stat st;
  ASSERT_EQ(0, stat(kept.c_str(), &st));
  EXPECT_EQ(0u, st.st_mode & 077);
  for (const Entry& e : first) {
    ASSERT_EQ(0, stat((kept + "/" + e.name).c_str(), &st));
    EXPECT_EQ(0u, st.st_mode & 077) << e.name;
  }
  Restart();  // the other prelude's code kept too
  const long found = G__cint_pathcount(G__CINT_KEPT_FOUND), made = G__cint_pathcount(G__CINT_KEPT_MADE);
  Restart();
  EXPECT_GE(G__cint_pathcount(G__CINT_KEPT_FOUND), found + 2);
  EXPECT_EQ(made, G__cint_pathcount(G__CINT_KEPT_MADE));
  EXPECT_EQ(0, G__cint_pathcount(G__CINT_KEPT_NOWHERE));
  // The headers are read precompiled when the build made them.
  Dl_info info;
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&G__init_cint), &info) && info.dli_fname);
  const std::string pch = std::filesystem::path(info.dli_fname).parent_path() / "cint_headers.pch";
  EXPECT_EQ(std::filesystem::exists(pch) ? 1 : 2, G__cint_pathcount(G__CINT_HEADERS_PRECOMPILED)) << pch;
  ExpectServes();
  // Nothing was compiled again for them: the same files, none written anew.
  const std::vector<Entry> after = Objects();
  for (const Entry& e : first) {
    auto it = std::find_if(after.begin(), after.end(), [&](const Entry& a) { return a.name == e.name; });
    ASSERT_NE(it, after.end()) << e.name;
    EXPECT_EQ(e.inode, it->inode) << e.name;
  }
}

// A prelude started from kept code gets no code of its own for what it
// defines: the kept code serves instead, with its classes, statics and
// initialisers as compiled. A file it includes is read each time: its change
// shows in the next interpreter.
TEST_F(CintKept, APreludeStartedFromKeptCodeServesAsTheCompiledOne) {
  const std::string path = Write(
      "kept.cxx",
      "int g_nDtors = 0;\n"
      "struct Base { virtual ~Base() { ++g_nDtors; } virtual int Get() const; };\n"
      "int Base::Get() const { return 1; }\n"
      "struct Mid : virtual Base { Mid(); int Get() const override { return m; } int m; };\n"
      "Mid::Mid() : m(2) {}\n"
      "template <class T> T Twice(T v) { return v + v; }\n"
      "inline int Add(int a, int b) { return a + b; }\n"
      "int Count() { static int n = 0; return ++n; }\n"
      "namespace geo { double Half(double v) { return v / 2; } }\n"
      "extern \"C\" int Plain(int v) { return v * 3; }\n"
      "int UseAll() { Mid m; return m.Get() + Twice(3) + Add(1, 1) + (int)geo::Half(8) + Plain(1); }\n"
      "int g_nFirst = UseAll();\n");
  const struct {
    const char* text;
    long want;
  } cases[] = {
      {"Base* b = new Mid; int v = b->Get(); delete b; v", 2},
      {"Base b0; b0.Get()", 1},
      {"Twice(21) + Add(0, 0)", 42},
      {"geo::Half(5.0) == 2.5", 1},
      {"Plain(2)", 6},
      {"Count(); Count() - Count() + 1", 0},
      {"UseAll() + g_nFirst", 34},
  };
  auto other = [&] {
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(Write("other.cxx", "int OtherPrelude = 3;\n").c_str())) << Messages();
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    other();
    const long found = G__cint_pathcount(G__CINT_KEPT_FOUND), made = G__cint_pathcount(G__CINT_KEPT_MADE);
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(path.c_str())) << Messages();
    if (round == 2) {
      EXPECT_GT(G__cint_pathcount(G__CINT_KEPT_FOUND), found);
      EXPECT_EQ(made, G__cint_pathcount(G__CINT_KEPT_MADE));
    }
    for (const auto& c : cases) EXPECT_EQ(c.want, Int(c.text)) << c.text;
    // One in UseAll, one by delete, one for b0.
    EXPECT_EQ(3, Int("g_nDtors"));
  }
  Write("part.h", "int Part() { return 1; }\n");
  const std::string whole = Write("whole.cxx", "#include \"part.h\"\nint Whole() { return Part() + 10; }\n");
  for (int part = 1; part <= 3; ++part) {
    SCOPED_TRACE(part);
    Write("part.h", "int Part() { return " + std::to_string(part) + "; }\n");
    other();
    G__scratch_all();
    ASSERT_EQ(0, G__loadfile(whole.c_str())) << Messages();
    EXPECT_EQ(10 + part, Int("Whole()"));
  }
}

TEST_F(CintKept, DamagedOrForeignFilesAreNeverRun) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    bool replaced;  // a sound file takes its place
  } cases[] = {
      {"cut short", [](const std::string& p) { ASSERT_EQ(0, truncate(p.c_str(), 100)); }, true},
      {"empty", [](const std::string& p) { ASSERT_EQ(0, truncate(p.c_str(), 0)); }, true},
      {"one byte changed",
       [](const std::string& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekg(-20, std::ios::end);
         char c = 0;
         f.get(c);
         f.seekp(-20, std::ios::end);
         f.put(static_cast<char>(c ^ 0x5a));
       },
       true},
      {"a huge length",
       [](const std::string& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(8);
         const uint64_t n = ~0ull;
         f.write(reinterpret_cast<const char*>(&n), 8);
       },
       true},
      {"writable by others", [](const std::string& p) { ASSERT_EQ(0, chmod(p.c_str(), 0666)); }, true},
      {"a link to a sound copy",
       [](const std::string& p) {
         const std::string copy = p + ".copy";
         std::filesystem::copy_file(p, copy);
         ASSERT_EQ(0, unlink(p.c_str()));
         ASSERT_EQ(0, symlink(copy.c_str(), p.c_str()));
       },
       true},
      {"a pipe",
       [](const std::string& p) {
         ASSERT_EQ(0, unlink(p.c_str()));
         ASSERT_EQ(0, mkfifo(p.c_str(), 0600));
       },
       true},
      {"a folder",
       [](const std::string& p) {
         ASSERT_EQ(0, unlink(p.c_str()));
         ASSERT_EQ(0, mkdir(p.c_str(), 0700));
       },
       false},
  };
  // What a restart compiles and keeps.
  std::filesystem::remove_all(kept);
  ASSERT_EQ(0, mkdir(kept.c_str(), 0700));
  Restart();
  const std::vector<Entry> sound = Objects();
  ASSERT_GE(sound.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Entry& e : sound) c.damage(kept + "/" + e.name);
    Restart();
    ExpectServes();
    for (const Entry& e : sound) {
      const std::string p = kept + "/" + e.name;
      struct stat st;
      ASSERT_EQ(0, lstat(p.c_str(), &st));
      EXPECT_EQ(c.replaced, S_ISREG(st.st_mode)) << e.name;
      if (c.replaced) {
        EXPECT_EQ(e.size, st.st_size) << e.name;
        EXPECT_EQ(0u, st.st_mode & 077) << e.name;
      } else {
        std::filesystem::remove_all(p);
      }
    }
    if (!c.replaced) Restart();  // written again
  }
}

// Without a folder named, the code is kept in the user's cache folder,
// which outlives a session; one that others could write to or replace is
// passed over for the runtime folder.
TEST_F(CintKept, TheUsersCacheFolderKeepsTheCodeWhenItIsTheirsAlone) {
  unsetenv("ZK_CINT_CACHE");
  const char* keep[] = {"HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
  std::vector<std::pair<std::string, std::string>> was;
  for (const char* k : keep) was.push_back({k, getenv(k) ? getenv(k) : ""});
  const std::string home = kept + "/home", run = kept + "/run", open = kept + "/open";
  ASSERT_EQ(0, std::system(("mkdir -m 700 '" + home + "' '" + run + "' && mkdir -m 777 '" + open + "'").c_str()));
  ASSERT_EQ(0, chmod(open.c_str(), 0777));
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  auto count = [](const std::string& d) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(d, ec)) n += e.path().extension() == ".o";
    return n;
  };
  const struct Case {
    const char* what;
    std::string cache;   // XDG_CACHE_HOME ("": unset)
    std::string folder;  // where the code goes
  } cases[] = {
      {"named cache folder", kept + "/cache", kept + "/cache/zarnek/cint"},
      {"home's cache folder", "", home + "/.cache/zarnek/cint"},
      {"a relative name is no cache folder", "cache", home + "/.cache/zarnek/cint"},
      {"cache folder under one others may write to", open + "/cache", run + "/zk-cint-objects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.cache.empty()) unsetenv("XDG_CACHE_HOME");
    else setenv("XDG_CACHE_HOME", c.cache.c_str(), 1);
    Restart();
    EXPECT_EQ(10, Int("Twice(5)"));
    EXPECT_GE(count(c.folder), 2u);
    struct stat st;
    ASSERT_EQ(0, stat(c.folder.c_str(), &st));
    EXPECT_EQ(0u, st.st_mode & 077);
    std::system(("rm -rf '" + c.folder + "'").c_str());
  }
  EXPECT_EQ(0u, count(open + "/cache/zarnek/cint"));
  for (const auto& [k, v] : was) {
    if (v.empty()) unsetenv(k.c_str());
    else setenv(k.c_str(), v.c_str(), 1);
  }
}

TEST_F(CintKept, AFolderOthersMayWriteIsNotUsed) {
  std::system(("rm -rf '" + kept + "'/*").c_str());
  ASSERT_EQ(0, chmod(kept.c_str(), 0777));
  const long nowhere = G__cint_pathcount(G__CINT_KEPT_NOWHERE);
  Restart();
  EXPECT_GT(G__cint_pathcount(G__CINT_KEPT_NOWHERE), nowhere);
  ExpectServes();
  EXPECT_TRUE(Objects().empty());
  // Nor with keeping turned off.
  ASSERT_EQ(0, chmod(kept.c_str(), 0700));
  setenv("ZK_CINT_CACHE", "", 1);
  Restart();
  EXPECT_EQ(10, Int("Twice(5)"));
  EXPECT_TRUE(Objects().empty());
}

bool Mapped(const char* library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

// A program that runs no script never loads clang and LLVM: the engine comes
// with the first call that needs it, and questions asked before have the
// answers of a program without an interpreter.
TEST(CintFront, TheEngineIsLoadedOnlyWhenNeeded) {
  ASSERT_FALSE(Mapped("libcint_engine.so"));
  EXPECT_EQ(0, G__getcintready());
  EXPECT_EQ(0, G__cint_interpretercount());
  EXPECT_EQ(0, G__lasterror_linenum());
  EXPECT_EQ(nullptr, G__cint_preludeglobal("g_nCount", 'i'));
  EXPECT_EQ(nullptr, G__getipathentry());
  G__cint_settle();
  G__breakkey(2);
  EXPECT_FALSE(Mapped("libcint_engine.so"));
  EXPECT_FALSE(Mapped("libLLVM"));
  ASSERT_EQ(G__INIT_CINT_SUCCESS, G__init_cint("cint"));
  // LLVM comes with the engine: inside it when linked statically.
  EXPECT_TRUE(Mapped("libcint_engine.so"));
  // Nor does it bring what it never uses: the HTTP client's libcurl and,
  // linked statically, the analyzer's Z3 solver.
  EXPECT_FALSE(Mapped("libcurl"));
  if (!Mapped("libLLVM")) EXPECT_FALSE(Mapped("libz3"));
  EXPECT_EQ(1, G__getcintready());
  EXPECT_EQ(1, G__cint_interpretercount());
  EXPECT_EQ(7, G__int(G__exec_text("3 + 4")));
}

namespace {

int g_hostValue = 0;

int HostValue(G__value* r, const char*, G__param*, int) {
  G__letint(r, 'i', g_hostValue);
  return 1;
}

}  // namespace

// A run's text run again in a later run runs the code compiled for it when
// only values of plain globals changed; each run sees its own values and
// fresh statics. Anything the code was compiled against that changed makes
// it compile again.
TEST_F(CintStop, ARunsTextRunAgainSeesOnlyItsOwnRunsValues) {
  const std::string bumps =
      "int n = 1;\nn = n * 2;\nstatic int k = 0;\nint Bump() { static int c = 0; return ++c; }\n"
      "Bump() * 100 + n + k++";
  const std::string kPoints =
      "struct point { double x, y, z; point(double a, double b, double c = 0) : x(a), y(b), z(c) {} };\n";
  const std::string kinds = "int w = 3;\ndouble h = 1.5;\nbool b = 1;\nlong big = -4000000000;\nfloat f = 0.25;\n"
                            "(int)(w * h * 10) + (b ? 1 : 0) + (big < 0 ? 7 : 0) + (int)(f * 4)";
  struct Case {
    const char* what;
    std::string first, second;
    long value;  // of the second run
    bool reused;
    std::function<void()> between;
  } cases[] = {
      {"the same text", bumps, bumps, 102, true, nullptr},
      {"other values", kinds,
       "int w = 5;\ndouble h = -2.5;\nbool b = 0;\nlong big = 4000000000;\nfloat f = 1e1;\n"
       "(int)(w * h * 10) + (b ? 1 : 0) + (big < 0 ? 7 : 0) + (int)(f * 4)",
       -85, true, nullptr},
      {"other points", kPoints + "point P = point(1, 2.5, 0.5);\n(int)(P.x * 10 + P.y * 2 + P.z)",
       kPoints + "point P = point(-3, 4, 5);\n(int)(P.x * 10 + P.y * 2 + P.z)", -17, true, nullptr},
      {"values laid out otherwise", "int w = 3;\nw * 2", "int w =\n  12;\nw * 2", 24, false, nullptr},
      {"another text", "int w = 3;\nw * 2", "int w = 3;\nw * 4", 12, false, nullptr},
      {"a value from the host", "int v = JValue();\nv * 2", "int v = JValue();\nv * 2", 8, true,
       [] { g_hostValue = 4; }},
      {"a changed prelude", "g_nCount + 1", "g_nCount + 1", 9, false,
       [this] {
         std::string p = kPrelude;
         p.replace(p.find("g_nCount = 5"), 12, "g_nCount = 8");
         Write("script.cxx", p);
       }},
      {"a changed include", "#include \"kept.h\"\nIncluded()", "#include \"kept.h\"\nIncluded()", 22, false,
       [this] { Write("kept.h", "int Included() { return 22; }\n"); }},
      {"an include found elsewhere", "#include \"kept.h\"\nIncluded()", "#include \"kept.h\"\nIncluded()", 33, false,
       [this] {
         mkdir((dir + "/other").c_str(), 0700);
         Write("other/kept.h", "int Included() { return 33; }\n");
         G__delete_ipath(dir.c_str());
         G__add_ipath((dir + "/other").c_str());
       }},
      {"a global with a destructor", "struct Ends { int n = 3; ~Ends() { n = 0; } };\nEnds e;\ne.n",
       "struct Ends { int n = 3; ~Ends() { n = 0; } };\nEnds e;\ne.n", 3, true, nullptr},
      {"a global with a destructor that throws and catches",
       "struct Ends { int n = 3; ~Ends() { try { throw 1; } catch (int) {} } };\nEnds e;\n"
       "int Caught() { try { throw 5; } catch (int v) { return v; } return 0; }\ne.n + Caught()",
       "struct Ends { int n = 3; ~Ends() { try { throw 1; } catch (int) {} } };\nEnds e;\n"
       "int Caught() { try { throw 5; } catch (int v) { return v; } return 0; }\ne.n + Caught()",
       8, true, nullptr},
      {"a warning", "int NoValue(int a) { if (a) return 1; }\n2", "int NoValue(int a) { if (a) return 1; }\n2", 2,
       false, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_hostValue = 3;
    Write("kept.h", "int Included() { return 1; }\n");
    G__add_ipath(dir.c_str());
    auto run = [&](const std::string& text) {
      G__scratch_all();
      g_msgs.clear();
      EXPECT_EQ(0, G__loadfile((dir + "/script.cxx").c_str())) << Messages();
      Register("JValue", HostValue, 0, "");
      return Int(text.c_str());
    };
    Write("script.cxx", kPrelude);
    run(c.first);
    if (c.between) c.between();
    const long reused = G__cint_pathcount(G__CINT_TEXT_REUSED);
    EXPECT_EQ(c.value, run(c.second));
    EXPECT_EQ(c.reused, G__cint_pathcount(G__CINT_TEXT_REUSED) > reused);
    // And once more, now from the second's code.
    EXPECT_EQ(c.value, run(c.second));
    if (std::string(c.what) == "a warning") EXPECT_NE(std::string::npos, Messages().find("Warning:")) << Messages();
    G__delete_ipath(dir.c_str());
    G__delete_ipath((dir + "/other").c_str());
  }
}

// What the run does after its text, in the namespace of the kept code:
// declarations a later text made there do not clash with the next run's.
TEST_F(CintStop, TextsAfterAKeptTextDeclareTheirNamesAfresh) {
  const char* text = "int w = 3;\nw * 2";
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    NewRun();
    EXPECT_EQ(6, Int(text));
    EXPECT_EQ(6, Int("w * 2"));
    EXPECT_EQ(r, Int(("int extra = " + std::to_string(r) + ";\nextra").c_str()));
  }
  // A file loaded into the run before the text: compiled every time.
  const std::string file = Write("before.cxx", "int Before() { return 4; }\n");
  for (int r = 1; r <= 2; ++r) {
    NewRun();
    ASSERT_EQ(0, G__loadfile(file.c_str())) << Messages();
    const long reused = G__cint_pathcount(G__CINT_TEXT_REUSED);
    EXPECT_EQ(10, Int("int w = 3;\nw * 2 + Before()"));
    EXPECT_EQ(reused, G__cint_pathcount(G__CINT_TEXT_REUSED));
  }
}

// Kept code still stops: a throw names its line, an endless loop is
// cancelled by the time limit at its line.
TEST_F(CintStop, KeptCodeStopsWithItsLine) {
  auto run = [&](int value, const std::string& text) {
    NewRun();
    Register("JValue", HostValue, 0, "");
    g_hostValue = value;
    return G__exec_text(("#line 0\n" + text).c_str());
  };
  const std::string throws = "int v = JValue();\nif (v > 5) throw 1;\nv";
  EXPECT_EQ(1, G__int(run(1, throws)));
  const long reused = G__cint_pathcount(G__CINT_TEXT_REUSED);
  EXPECT_EQ(0, run(9, throws).type);
  EXPECT_GT(G__cint_pathcount(G__CINT_TEXT_REUSED), reused);
  EXPECT_NE(std::string::npos, Messages().find("Exception thrown by the script")) << Messages();
  EXPECT_EQ(2, G__lasterror_linenum()) << Messages();
  // Its globals destroyed with the interpreter: a copy of its code each run.
  const std::string copied = "struct D { ~D() {} };\nD d;\nint v = JValue();\nif (v > 5) throw 1;\nv";
  EXPECT_EQ(1, G__int(run(1, copied)));
  for (int value : {9, 1, 9}) {
    const long before = G__cint_pathcount(G__CINT_TEXT_REUSED);
    g_msgs.clear();
    const G__value v = run(value, copied);
    EXPECT_GT(G__cint_pathcount(G__CINT_TEXT_REUSED), before);
    if (value > 5) {
      EXPECT_EQ(0, v.type);
      EXPECT_NE(std::string::npos, Messages().find("Exception thrown by the script")) << Messages();
      EXPECT_EQ(4, G__lasterror_linenum()) << Messages();
    } else {
      EXPECT_EQ(1, G__int(v)) << Messages();
    }
  }
  const std::string loops = "int v = JValue();\nwhile (v > 0) { v = v + 1; if (v > 1000000) v = 1; }\nv";
  EXPECT_EQ(0, G__int(run(0, loops)));
  ZkSetScriptTimeLimit(0.05);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(0, run(1, loops).type);
  ZkSetScriptTimeLimit(0);
  EXPECT_LT(SecondsSince(t0), 60.0);
  EXPECT_NE(std::string::npos, Messages().find("time limit")) << Messages();
  EXPECT_EQ(2, G__lasterror_linenum()) << Messages();
}

// Runs of one shape, each with its own number: the global gets what its
// literal gives its type, whether the run compiled the text or ran the
// code kept from the one before.
TEST_F(CintStop, HeldValuesAreWhatTheirLiteralsGive) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {
      {"double z = -0;\n(1 / z < 0) * 10 + (z == 0) + (z == 0.1) * 2 + (z > 1e300) * 4", 1},
      {"double z = -0.0;\n(1 / z < 0) * 10 + (z == 0) + (z == 0.1) * 2 + (z > 1e300) * 4", 11},
      {"double z = 0.1;\n(1 / z < 0) * 10 + (z == 0) + (z == 0.1) * 2 + (z > 1e300) * 4", 2},
      {"double z = 1e301;\n(1 / z < 0) * 10 + (z == 0) + (z == 0.1) * 2 + (z > 1e300) * 4", 4},
      {"double z = .5;\n(1 / z < 0) * 10 + (z == 0) + (z == 0.1) * 2 + (z > 1e300) * 4", 0},
      {"double z = 12345678901234567;\n(long)(z - 12345678901234566.0)", 2},
      {"int n = -2147483648;\nn == -2147483647 - 1 ? 1 : n", 1},
      {"int n = 7;\nn == -2147483647 - 1 ? 1 : n", 7},
      {"int n = 010;\nn == -2147483647 - 1 ? 1 : n", 8},
      {"int n = 0x10;\nn == -2147483647 - 1 ? 1 : n", 16},
      {"float f = 0.1;\nf == 0.1f ? 1 : 2", 1},
      {"float f = 0.2;\nf == 0.1f ? 1 : 2", 2},
      {"bool b = 1;\nb ? 3 : 4", 3},
      {"bool b = 0;\nb ? 3 : 4", 4},
      {"long l = -4000000000;\nl / 1000000000", -4},
      {"long l = 9000000000;\nl / 1000000000", 9},
      {"struct point { double x, y; point(double a, double b) : x(a), y(b) {} };\n"
       "point p = point(-0, 2.5);\n(int)(p.x * 10 + p.y * 2) + (1 / p.x < 0) * 100",
       5},
      {"struct point { double x, y; point(double a, double b) : x(a), y(b) {} };\n"
       "point p = point(-0.0, 1e1);\n(int)(p.x * 10 + p.y * 2) + (1 / p.x < 0) * 100",
       120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NewRun();
    EXPECT_EQ(c.value, Int(c.text));
  }
}

// The first interpreter made beside the program's start with the file its
// first run loads first: taken ready when that file still reads the same,
// else (changed, broken, or asked for too late) the file is loaded as
// without it, its errors said as usual. One process per test: each starts
// with no interpreter.
TEST(CintFirst, TheFirstRunTakesThePreparedInterpreterOrLoadsItsFileItself) {
  struct Case {
    const char* name;
    const char* prepared;  // the file when the preparation is asked for
    const char* loaded;    // the file when the first run loads it
    bool askedLate;        // an interpreter was wanted before the preparation
    long taken;            // first interpreters taken prepared
    int loads;             // G__loadfile's answer
    long value;            // of Next(Start) after the load
    int interpreters;      // made in the process (a failed preparation counts)
  } cases[] = {
      {"unchanged", "int Start = 41;\nint Next(int v) { return v + 1; }\n", nullptr, false, 1, 0, 42, 1},
      {"changed", "int Start = 41;\nint Next(int v) { return v + 1; }\n", "int Start = 9;\nint Next(int v) { return v * 2; }\n",
       false, 1, 0, 18, 2},
      {"broken", "int Start = 41;\nint Next(int v) { return v + }\n", nullptr, false, 0, -1, 0, 2},
      {"asked late", "int Start = 41;\nint Next(int v) { return v + 1; }\n", nullptr, true, 0, 0, 42, 1},
      // Its warning is said at the first load, as when loaded there.
      {"warned", "int Start = 41;\nint Next(int v) { if (v) return v + 1; }\n", nullptr, false, 1, 0, 42, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      // Checked here, told by the exit status: 0 all as expected.
      char tmpl[] = "/tmp/cint_firstXXXXXX";
      if (!mkdtemp(tmpl)) _exit(10);
      const std::string path = std::string(tmpl) + "/script.cxx";
      std::ofstream(path, std::ios::binary) << c.prepared;
      if (c.askedLate && G__init_cint("cint") != G__INIT_CINT_SUCCESS) _exit(11);
      G__cint_preparefirst(path.c_str());
      if (c.loaded) std::ofstream(path, std::ios::binary) << c.loaded;
      G__set_errmsgcallback(OnMessage);
      if (G__init_cint("cint") != G__INIT_CINT_SUCCESS) _exit(12);
      G__scratch_all();
      const int loads = G__loadfile(path.c_str());
      int status = 0;
      if (loads != c.loads) status = 13;
      else if (G__cint_pathcount(G__CINT_FIRST_PREPARED) != c.taken) status = 14;
      else if (loads == 0 && G__int(G__exec_text("Next(Start)")) != c.value) status = 15;
      else if (loads != 0 && Messages().find("LINE:2") == std::string::npos) status = 16;
      else if (loads == 0 && AnyError()) status = 17;
      else if (loads == 0 && (std::string(c.name) == "warned") != (Messages().find("Warning: ") != std::string::npos))
        status = 19;
      else if (std::string(c.name) == "warned" && Messages().find("LINE:2") == std::string::npos) status = 20;
      else if (G__cint_interpretercount() != c.interpreters) status = 18;
      G__cint_settle();
      std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
      if (status) std::fprintf(stderr, "%s\n", Messages().c_str());
      _exit(status);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
  }
}

// Without the engine beside the front (a partial install), every call says
// why through the callback and fails cleanly: no crash, no run. (The
// front's calls are C++ names.)
TEST(CintFront, AMissingEngineIsReportedAndCallsFail) {
  Dl_info info;
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&G__init_cint), &info) && info.dli_fname);
  char tmpl[] = "/tmp/cint_front_XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string copy = std::string(tmpl) + "/libcint.so";
  std::filesystem::copy_file(info.dli_fname, copy);
  void* h = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  std::filesystem::remove_all(tmpl);
  ASSERT_NE(nullptr, h) << dlerror();
  using SetCallback = void (*)(G__ErrMsgCallback);
  using Init = int (*)(const char*);
  using Load = int (*)(const char*);
  auto setCallback = reinterpret_cast<SetCallback>(dlsym(h, "_Z21G__set_errmsgcallbackPFvPKcE"));
  auto init = reinterpret_cast<Init>(dlsym(h, "_Z12G__init_cintPKc"));
  auto load = reinterpret_cast<Load>(dlsym(h, "_Z11G__loadfilePKc"));
  ASSERT_TRUE(setCallback && init && load);
  g_msgs.clear();
  setCallback(OnMessage);
  EXPECT_EQ(G__INIT_CINT_FAILURE, init("cint"));
  EXPECT_EQ(-1, load("/nonexistent/script.cxx"));
  ASSERT_FALSE(g_msgs.empty());
  EXPECT_EQ(0u, g_msgs[0].rfind("Error: cannot start the interpreter: ", 0)) << g_msgs[0];
  EXPECT_NE(std::string::npos, g_msgs[0].find("libcint_engine.so")) << g_msgs[0];
}
