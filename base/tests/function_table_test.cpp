// The named-function table: registration rules, calls, holders.
#include <gtest/gtest.h>

#include <vector>

#include "STDFunctionTable.h"
#include "test_util.h"

namespace {

// The registered functions take no arguments, so they reach the table under test through this
// pointer and leave what they saw in the globals below it. SetUp resets these four before a test
// body runs.
CSTDFunctionTable* g_table = nullptr;
std::vector<CString> g_seen;
void* g_seenObject = nullptr;
int g_tableCalls = 0;

// Takes a snapshot while the call is still running, so a test can tell what the callee saw from
// what the table holds afterwards. Indices 0 to 6 are read whatever was passed; an index with no
// parameter adds an empty text, so g_seen has seven entries after a call.
void Record() {
  g_tableCalls++;
  g_seen.clear();
  for (int i = 0; i < 7; i++) g_seen.push_back(g_table->GetParameter(i));
  g_seenObject = g_table->GetObjectW();
}
void F1() { g_table->SetResult(CString(L"f1")); }
void F2() { g_table->SetResult(CString(L"f2")); }
void F3() { g_table->SetResult(CString(L"f3")); }
void Silent() { g_tableCalls++; }
void Answer() {
  // SetResult replaces the whole result list and AddResult appends to it, so this order is needed.
  // Called as "QN_A,p" it leaves "1" at index 0 and "p" at index 1.
  g_table->SetResult(CString(L"1"));
  g_table->AddResult(g_table->GetParameter(0));
}

class FunctionTable : public ::testing::Test {
 protected:
  // The fixture owns a table of its own, separate from the one STDFunctionTable() returns, so
  // names added here do not reach the process-wide tests further down.
  void SetUp() override {
    g_table = &table;
    g_seen.clear();
    g_seenObject = nullptr;
    g_tableCalls = 0;
  }
  CSTDFunctionTable table;
};

TEST_F(FunctionTable, ReplaceAndKeep) {
  EXPECT_EQ(1, table.AddFunction(L"QN_F", F1, 0));
  // With 0 as the last argument a taken name is replaced; with 1 the existing entry is kept and
  // the call returns 0. So F2 replaces F1, F3 is refused, and the run answers "f2".
  EXPECT_EQ(1, table.AddFunction(L"QN_F", F2, 0));
  EXPECT_EQ(0, table.AddFunction(L"QN_F", F3, 1));
  EXPECT_EQ(1, table.RunFunction(L"QN_F"));
  EXPECT_EQ(CString(L"f2"), table.GetResult(0));
  // The keep flag matters only for a taken name: QN_G is free, so it is added and 1 comes back.
  EXPECT_EQ(1, table.AddFunction(L"QN_G", F3, 1));
  // A null function is refused and leaves no entry behind under its name.
  EXPECT_EQ(0, table.AddFunction(L"QN_H", NULL, 0));
  EXPECT_EQ(0, table.HasFunction(L"QN_H"));
}

TEST_F(FunctionTable, NamesAreExact) {
  table.AddFunction(L"QN_Test", Silent, 0);
  EXPECT_NE(0, table.HasFunction(L"QN_Test"));
  EXPECT_EQ(0, table.HasFunction(L"qn_test"));
  // Blanks are part of the name. Neither the trailing one here nor the leading one in the command
  // below is trimmed, so both miss and the callee is not run.
  EXPECT_EQ(0, table.HasFunction(L"QN_Test "));
  CStringArray none;
  EXPECT_EQ(0, table.RunFunction(L" QN_Test", none, NULL));
  EXPECT_EQ(0, g_tableCalls);
}

TEST_F(FunctionTable, CommandTextParameters) {
  table.AddFunction(L"QN_X", Record, 0);
  CStringArray list;
  list.Add(L"c");
  int obj = 0;
  // The command is split at its commas: the name first, then "a", "" and "b" as parameters 0 to 2.
  // The list is appended after them, which puts "c" at index 3. The empty piece keeps its place,
  // otherwise "b" would move to index 1.
  EXPECT_EQ(1, table.RunFunction(L"QN_X,a,,b", list, &obj));
  EXPECT_EQ((std::vector<CString>{L"a", L"", L"b", L"c"}), std::vector<CString>(g_seen.begin(), g_seen.begin() + 4));
  EXPECT_EQ(&obj, g_seenObject);
  // Parameters stay readable after the call returns. An index past the end or below zero gives an
  // empty text.
  EXPECT_EQ(CString(L"c"), table.GetParameter(3));
  EXPECT_EQ(CString(L""), table.GetParameter(4));
  EXPECT_EQ(CString(L""), table.GetParameter(-1));
  // A trailing comma gives a last empty parameter.
  CStringArray empty;
  EXPECT_EQ(1, table.RunFunction(L"QN_X,a,", empty, NULL));
  EXPECT_EQ(CString(L"a"), table.GetParameter(0));
  EXPECT_EQ(CString(L""), table.GetParameter(1));
  // The NULL of this call replaces the &obj held since the first one.
  EXPECT_EQ(NULL, table.GetObjectW());
}

TEST_F(FunctionTable, SixTextForm) {
  table.AddFunction(L"F", Record, 0);
  int obj = 0;
  CStringArray none;
  // This call exists to leave &obj in the holder. The text form below takes no object, and the
  // last check shows that it sets the holder to NULL instead of leaving the old pointer.
  table.RunFunction(L"F", none, &obj);
  // "x" from the command becomes parameter 0 and the first text argument parameter 1. The text
  // arguments left out read as empty.
  EXPECT_EQ(1, table.RunFunction(L"F,x", L"1"));
  EXPECT_EQ((std::vector<CString>{L"x", L"1", L"", L"", L"", L"", L""}), g_seen);
  EXPECT_EQ(CString(L""), table.GetParameter(7));
  EXPECT_EQ(NULL, table.GetObjectW());
}

TEST_F(FunctionTable, MissesChangeNothing) {
  table.AddFunction(L"QN_A", Answer, 0);
  table.AddFunction(L"QN_S", Silent, 0);
  int obj = 0;
  CStringArray none;
  // Fills the three holders, object, parameters and results, so that the misses below have
  // something they could wrongly overwrite.
  EXPECT_EQ(1, table.RunFunction(L"QN_A,p", none, &obj));
  EXPECT_EQ(CString(L"1"), table.GetResult(0));
  EXPECT_EQ(CString(L"p"), table.GetResult(1));
  EXPECT_EQ(CString(L""), table.GetResult(100));
  // Unknown name and empty command: 0, holders untouched.
  EXPECT_EQ(0, table.RunFunction(L"QN_None,q", none, NULL));
  EXPECT_EQ(0, table.RunFunction(L"", none, NULL));
  EXPECT_EQ(&obj, table.GetObjectW());
  // The "q" of the failed command was not stored: parameters change only once the name has been
  // found.
  EXPECT_EQ(CString(L"p"), table.GetParameter(0));
  // Results are never cleared by a call: a silent callee leaves them.
  EXPECT_EQ(1, table.RunFunction(L"QN_S,z", none, NULL));
  EXPECT_EQ(CString(L"1"), table.GetResult(0));
  // The silent call did replace the parameters, "p" by "z", although the results are still those
  // of QN_A.
  EXPECT_EQ(CString(L"z"), table.GetParameter(0));
}

TEST_F(FunctionTable, DeleteByNameAndPrefix) {
  table.AddFunction(L"QN_A", Silent, 0);
  table.AddFunction(L"QN_B", Silent, 0);
  table.AddFunction(L"qn_c", Silent, 0);
  table.AddFunction(L"ZK_D", Silent, 0);
  // With 1 as the last argument the text is a prefix, matched with case. QN_A and QN_B both go,
  // yet the return is 1: it tells that something was removed, not how many. The repeat finds
  // nothing and returns 0.
  EXPECT_EQ(1, table.DelFunction(L"QN_", 1));
  EXPECT_EQ(0, table.DelFunction(L"QN_", 1));
  EXPECT_EQ(0, table.HasFunction(L"QN_A"));
  EXPECT_NE(0, table.HasFunction(L"qn_c"));
  // With 0 the whole name must match, so "ZK_" does not remove ZK_D.
  EXPECT_EQ(0, table.DelFunction(L"ZK_", 0));
  EXPECT_EQ(1, table.DelFunction(L"ZK_D", 0));
  EXPECT_EQ(0, table.DelFunction(L"ZK_D", 0));
  CStringArray names;
  names.Add(L"kept");
  // Names are appended to the array, so a caller's earlier entries keep their places: "kept" stays
  // at 0 and qn_c, the one name left, follows at 1.
  table.GetAllFunction(names);
  ASSERT_EQ(2, names.GetSize());
  EXPECT_EQ(CString(L"kept"), names[0]);
  EXPECT_EQ(CString(L"qn_c"), names[1]);
}

TEST_F(FunctionTable, ModuleRemovesItsNames) {
  // Every function here lives in this test program: removing the module of
  // any of its addresses removes them all.
  table.AddFunction(L"QN_A", Silent, 0);
  table.AddFunction(L"QN_B", F1, 0);
  // Unlike DelFunction, this returns the number of names removed. Record is not registered itself;
  // its address only tells which module is meant.
  EXPECT_EQ(2, table.DelModuleFunctions(reinterpret_cast<const void*>(&Record)));
  EXPECT_EQ(0, table.HasFunction(L"QN_A"));
  EXPECT_EQ(0, table.DelModuleFunctions(NULL));
}

TEST_F(FunctionTable, ResultsSetAsList) {
  CStringArray r;
  r.Add(L"1");
  r.Add(L"x");
  EXPECT_EQ(1, table.SetResult(r));
  EXPECT_EQ(CString(L"x"), table.GetResult(1));
  // A single text replaces the whole list, so the "x" at index 1 is gone and reads as empty.
  EXPECT_EQ(1, table.SetResult(CString(L"only")));
  EXPECT_EQ(CString(L""), table.GetResult(1));
}

// Every module reaches the same table: a name added in one is found in the
// other, both ways.
TEST(FunctionTableProcess, OneTable) {
  CSTDFunctionTable* t = STDFunctionTable();
  TestPlugin p;
  ASSERT_TRUE(p.Open()) << dlerror();
  ASSERT_EQ(1, t->AddFunction(L"BASE_SEEN_ELSEWHERE", [] {}, 0));
  EXPECT_EQ(1, p.hasFunction(L"BASE_SEEN_ELSEWHERE"));
  ASSERT_EQ(1, t->DelFunction(L"BASE_SEEN_ELSEWHERE", 0));
  EXPECT_EQ(0, p.hasFunction(L"BASE_SEEN_ELSEWHERE"));
  p.reg();
  EXPECT_EQ(1, t->HasFunction(L"PLUGIN_Again"));
  // The return counts the names the plug-in took out. This has to come before dlclose, so that the
  // process-wide table keeps no entry pointing into unloaded code.
  EXPECT_EQ(2, p.unreg());
  dlclose(p.handle);
}

TEST(FunctionTableModules, UnloadingModuleRemovesItsNames) {
  CSTDFunctionTable* t = STDFunctionTable();
  TestPlugin p;
  ASSERT_TRUE(p.Open()) << dlerror();
  p.reg();
  EXPECT_EQ(1, t->RunFunction(L"PLUGIN_Hello"));
  EXPECT_EQ(CString(L"hello"), t->GetResult(0));
  // The module removes its names as it unloads.
  EXPECT_EQ(2, p.unreg());
  EXPECT_EQ(0, t->HasFunction(L"PLUGIN_Hello"));
  EXPECT_EQ(0, t->HasFunction(L"PLUGIN_Again"));
  dlclose(p.handle);
}

TEST(FunctionTableModules, NameOfAnUnloadedModuleIsNotCalled) {
  CSTDFunctionTable* t = STDFunctionTable();
  TestPlugin p;
  ASSERT_TRUE(p.Open()) << dlerror();
  p.reg();
  // The address is kept only to ask dladdr about it and is not called. dlclose merely gives up one
  // reference, so the module may stay mapped, and then the case under test does not arise.
  void* address = reinterpret_cast<void*>(p.reg);
  dlclose(p.handle);
  Dl_info info;
  if (dladdr(address, &info)) GTEST_SKIP() << "the module stayed loaded";
  // It forgot to remove its names: the table drops them instead of calling.
  t->SetResult(CString(L"before"));
  EXPECT_EQ(0, t->RunFunction(L"PLUGIN_Hello"));
  EXPECT_EQ(0, t->HasFunction(L"PLUGIN_Hello"));
  EXPECT_EQ(CString(L"before"), t->GetResult(0));
}

}  // namespace

namespace {

// Copies of the test plug-in loaded side by side: each copy is a module of
// its own, answering its own tag.
class ReplacedEntries : public ::testing::Test {
 protected:
  // The arguments are the name, the tag it will answer, and the keep flag as AddFunction takes it.
  typedef int (*RegisterTagged)(const wchar_t*, const wchar_t*, int);
  struct Module {
    void* handle = nullptr;
    RegisterTagged reg = nullptr;
    int (*unreg)() = nullptr;
  };
  void SetUp() override {
    for (const char* tag : {"A", "B", "C"}) {
      const std::string path = dir.native() + "/module_" + tag + ".so";
      // Opening one path several times would give the same module again, so the plug-in is copied
      // to a path of its own for each tag.
      std::filesystem::copy_file(ZK_TEST_PLUGIN, path);
      Module m;
      m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(nullptr, m.handle) << dlerror();
      m.reg = reinterpret_cast<RegisterTagged>(dlsym(m.handle, "ZkTestRegisterTagged"));
      m.unreg = reinterpret_cast<int (*)()>(dlsym(m.handle, "ZkTestUnregister"));
      ASSERT_TRUE(m.reg && m.unreg);
      modules.push_back(m);
    }
  }
  void TearDown() override {
    for (Module& m : modules) {
      // The names go first, while the code they point to is still loaded. The prefix delete after
      // the loop clears STACK_ names left in the table the other tests share.
      m.unreg();
      dlclose(m.handle);
    }
    t->DelFunction(L"STACK_", 1);
  }
  // The tag the name answers with, or "-" when it is not registered.
  CString Answer(const wchar_t* name) {
    // A call does not clear earlier results, so "-" is put in first. Otherwise a callee that sets
    // nothing would appear to give the previous answer.
    t->SetResult(CString(L"-"));
    if (!t->RunFunction(name)) return L"-";
    return t->GetResult(0);
  }
  CSTDFunctionTable* t = STDFunctionTable();
  TempDir dir;
  std::vector<Module> modules;
};

TEST_F(ReplacedEntries, UnloadingGivesTheEntryBeneathBack) {
  Module& a = modules[0];
  Module& b = modules[1];
  Module& c = modules[2];
  // Three modules register one name, each replacing the last. The entries pile up as A, B, C with
  // C on top, and the top one answers.
  ASSERT_EQ(1, a.reg(L"STACK_F", L"A", 0));
  ASSERT_EQ(1, b.reg(L"STACK_F", L"B", 0));
  ASSERT_EQ(1, c.reg(L"STACK_F", L"C", 0));
  EXPECT_EQ(CString(L"C"), Answer(L"STACK_F"));
  // A keep registration is refused under a replaced name.
  EXPECT_EQ(0, a.reg(L"STACK_F", L"A2", 1));
  EXPECT_EQ(CString(L"C"), Answer(L"STACK_F"));

  struct Step {
    int module;
    const wchar_t* answer;
  };
  // B leaves from the middle, so C still answers. When C goes, the answer is A, since B is no
  // longer between them. When A goes, the name is gone.
  const Step steps[] = {{1, L"C"}, {2, L"A"}, {0, L"-"}};
  for (const Step& s : steps) {
    // (at least one: a module unloaded earlier without removing its names may
    // have stood at the same address)
    EXPECT_LE(1, modules[s.module].unreg());
    EXPECT_EQ(CString(s.answer), Answer(L"STACK_F")) << "after module " << s.module;
  }
  EXPECT_EQ(0, t->HasFunction(L"STACK_F"));
}

TEST_F(ReplacedEntries, AModuleReplacingItsOwnEntryKeepsOnePlace) {
  Module& a = modules[0];
  Module& b = modules[1];
  a.reg(L"STACK_G", L"A", 0);
  b.reg(L"STACK_G", L"B", 0);
  // B already has the top entry, so "B2" takes its place and "B" is not kept beneath. The stack is
  // now A, B2.
  b.reg(L"STACK_G", L"B2", 0);
  EXPECT_EQ(CString(L"B2"), Answer(L"STACK_G"));
  // A comes back on top, once: its unload leaves B, not another A.
  a.reg(L"STACK_G", L"A2", 0);
  EXPECT_EQ(CString(L"A2"), Answer(L"STACK_G"));
  a.unreg();
  EXPECT_EQ(CString(L"B2"), Answer(L"STACK_G"));
  b.unreg();
  EXPECT_EQ(0, t->HasFunction(L"STACK_G"));
}

TEST_F(ReplacedEntries, DeletingANameDropsItsWholeStack) {
  modules[0].reg(L"STACK_H", L"A", 0);
  modules[1].reg(L"STACK_H", L"B", 0);
  modules[0].reg(L"STACK_I", L"A", 0);
  // Were only the top entry deleted, the next call would answer "A" from beneath.
  EXPECT_EQ(1, t->DelFunction(L"STACK_H", 0));
  EXPECT_EQ(CString(L"-"), Answer(L"STACK_H"));
  modules[1].unreg();
  // Other names of the module stay until it unloads.
  EXPECT_EQ(CString(L"A"), Answer(L"STACK_I"));
  modules[0].unreg();
  EXPECT_EQ(0, t->HasFunction(L"STACK_I"));
}

TEST_F(ReplacedEntries, AGoneModuleOnTopGivesWayToTheEntryBeneath) {
  modules[0].reg(L"STACK_J", L"A", 0);
  modules[1].reg(L"STACK_J", L"B", 0);
  // B goes without taking its names out.
  dlclose(modules[1].handle);
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(modules[1].reg), &info)) GTEST_SKIP() << "the module stayed loaded";
  // The old handle is closed and the old unreg address lies in unloaded code, yet TearDown uses
  // both. They are renewed here from a fresh load.
  modules[1].handle = dlopen(ZK_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);  // keeps TearDown simple
  ASSERT_NE(nullptr, modules[1].handle);
  modules[1].unreg = reinterpret_cast<int (*)()>(dlsym(modules[1].handle, "ZkTestUnregister"));
  // The table finds that B's function is no longer loaded, drops that entry and calls the one
  // beneath it.
  EXPECT_EQ(CString(L"A"), Answer(L"STACK_J"));
}

}  // namespace
