// The plug-in list read by every reader: the loader, the set-up, the
// configurator's rules and the base library, line by line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <STDGlobeInfo.h>

#include "PluginList.h"
#include "deploy_support.h"

namespace {

struct Row {
  std::string caption;
  bool checked;
};

// What the configurator shows of a list, and what confirming it unchanged does.
std::vector<Row> ConfiguratorRows(const PluginList& list) {
  std::vector<Row> rows;
  for (const PluginEntry& e : list.m_entries)
    if (PluginList::IsListedEntry(e)) rows.push_back({Utf8(e.caption), e.flag > 0});
  return rows;
}
// Listed flags collapse to 1 or 0, so 99 and 50 become 1 and -3 becomes 0. Entries that
// IsListedEntry rejects, such as flags 2, 100 and 101, keep their numbers and survive the save.
void ConfirmConfigurator(PluginList& list) {
  for (PluginEntry& e : list.m_entries)
    if (PluginList::IsListedEntry(e)) e.flag = e.flag > 0 ? 1 : 0;
}

// Flattens the list so that one string comparison checks order, count, flag and text together. A
// line naming two files stays one entry with its comma, as in a.arx,b.dll|1|Both, with comma;
std::string Entries(const PluginList& list) {
  std::string out;
  for (const PluginEntry& e : list.m_entries)
    out += Utf8(e.files) + "|" + std::to_string(e.flag) + "|" + Utf8(e.caption) + ";";
  return out;
}

// The root path sits in an object that other tests use too, so the old value is copied before the
// switch and put back before returning.
std::vector<std::string> BaseNames(const CString& root) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  const CString saved = info->m_sRootPath;
  info->SetRootPath(root);
  CStringArray names;
  info->GetAllArxFile(names);
  info->SetRootPath(saved);
  return Utf8List(names);
}

// The table below fills these fields by position, so a new or moved field must be followed in each
// row.
struct Case {
  const char* name;
  std::string bytes;                 // the file
  std::vector<std::string> loader;   // the loader's and the base library's names
  std::string setup;                 // the set-up's entries: files|flag|caption;
  std::vector<Row> rows;             // the configurator's rows
  std::vector<std::string> resaved;  // the loader's names after the configurator saved
};

const std::string kGbk = "\xD6\xD0\xCE\xC4";  // "中文" in GBK

class PluginListLines : public ::testing::TestWithParam<Case> {};

TEST_P(PluginListLines, EveryReader) {
  const Case& c = GetParam();
  DeployTempDir dir;
  dir.write("Acad.rx", c.bytes);
  const CString path = dir.win() + L"Acad.rx";

  // Both reads of the original bytes must come before the save further down, which overwrites the
  // same file.
  CStringArray loader;
  EXPECT_EQ(1, ReadLoadedModuleNames(path, loader));
  EXPECT_EQ(c.loader, Utf8List(loader));
  EXPECT_EQ(c.loader, BaseNames(dir.win()));

  PluginList list;
  ASSERT_EQ(1, list.LoadPluginListSetup(path));
  EXPECT_EQ(c.setup, Entries(list));
  const std::vector<Row> rows = ConfiguratorRows(list);
  // Fatal on a mismatch, since the loop indexes both vectors with one counter.
  ASSERT_EQ(c.rows.size(), rows.size());
  for (size_t i = 0; i < rows.size(); i++) {
    EXPECT_EQ(c.rows[i].caption, rows[i].caption) << i;
    EXPECT_EQ(c.rows[i].checked, rows[i].checked) << i;
  }

  ConfirmConfigurator(list);
  ASSERT_EQ(1, list.SavePluginList(path));
  CStringArray after;
  EXPECT_EQ(1, ReadLoadedModuleNames(path, after));
  EXPECT_EQ(c.resaved, Utf8List(after));
}

// The loader and the set-up can judge one flag differently. For a.arx=00,A the loader lists a.arx,
// while the set-up parses 0 and the box is clear; confirming writes 0 and the loader then drops
// the module. With 99 it is the reverse: not loaded at first, shown checked, saved as 1 and then
// loaded. Without a comma after the equals sign the whole line becomes the caption and the flag is
// 1. A line with no file name gives no entry.
INSTANTIATE_TEST_SUITE_P(
    Lines, PluginListLines,
    ::testing::Values(
        Case{"BareName", "a.arx\r\n", {"a.arx"}, "a.arx|1|a.arx;", {{"a.arx", true}}, {"a.arx"}},
        Case{"FlagWithoutComma", "a.arx=0\r\n", {"a.arx"}, "a.arx|1|a.arx=0;", {{"a.arx=0", true}}, {"a.arx"}},
        Case{"Off", "a.arx=0,A\r\n", {}, "a.arx|0|A;", {{"A", false}}, {}},
        Case{"DoubleZeroLoadsUntilSaved", "a.arx=00,A\r\n", {"a.arx"}, "a.arx|0|A;", {{"A", false}}, {}},
        Case{"BlankZeroLoads", "a.arx= 0,A\n", {"a.arx"}, "a.arx|0|A;", {{"A", false}}, {}},
        Case{"TwoFiles", "a.arx,b.dll=1,Both, with comma\r\n", {"a.arx", "b.dll"}, "a.arx,b.dll|1|Both, with comma;",
             {{"Both, with comma", true}}, {"a.arx", "b.dll"}},
        Case{"TrailingComma", "a.arx,=1,X\r\n", {"a.arx", ""}, "a.arx,|1|X;", {{"X", true}}, {"a.arx", ""}},
        Case{"EmptyName", "=1,Nothing\r\n", {}, "", {}, {}},
        Case{"Flag99ShownCheckedLoadedAfterSave", "a.arx=99,A\r\n", {}, "a.arx|99|A;", {{"A", true}}, {"a.arx"}},
        Case{"HiddenFlagsSurvive",
             "k.arx=2,Kept\r\nZarnekCAD=100,Name\r\nFennrow.arx=101,Loader\r\nm.arx=1,M\r\n",
             {"k.arx", "m.arx"},
             "k.arx|2|Kept;ZarnekCAD|100|Name;Fennrow.arx|101|Loader;m.arx|1|M;",
             {{"M", true}},
             {"k.arx", "m.arx"}},
        Case{"NegativeAndMiddleFlags", "a.arx=-3,A\r\nb.arx=50,B\r\n", {"a.arx", "b.arx"}, "a.arx|-3|A;b.arx|50|B;",
             {{"A", false}, {"B", true}}, {"b.arx"}},
        Case{"NoDigits", "a.arx=x,A\r\n", {"a.arx"}, "a.arx|0|A;", {{"A", false}}, {}},
        Case{"BlankLines", "\r\na.arx\r\n   \r\n", {"a.arx", "   "}, "a.arx|1|a.arx;", {{"a.arx", true}}, {"a.arx"}},
        Case{"LeadingBlanksTrailingTab", "  x.arx=1,X\t\r\n", {"  x.arx"}, "x.arx|1|X;", {{"X", true}}, {"x.arx"}},
        Case{"LeadingTabStays", "\tx.arx=1,X \r\n", {"\tx.arx"}, "\tx.arx|1|X ;", {{"X ", true}}, {"\tx.arx"}},
        Case{"GbkCaption", "a.arx=1," + kGbk + "\r\n", {"a.arx"}, "a.arx|1|中文;", {{"中文", true}}, {"a.arx"}},
        Case{"NoFinalLineBreak", "a.arx=1,A\r\nb.arx=1,B", {"a.arx", "b.arx"}, "a.arx|1|A;b.arx|1|B;",
             {{"A", true}, {"B", true}}, {"a.arx", "b.arx"}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// An empty caption still leaves the comma after the flag. A comma inside a caption is written as
// it stands, because on reading the flag ends at the first comma after the equals sign.
TEST(PluginList, SavedLinesAreGbkWithCrLf) {
  DeployTempDir dir;
  PluginList list;
  // Members go in as files, caption, flag, while the file's order is files, flag, caption.
  list.m_entries.push_back({L"a.arx,b.dll", L"中文,x", 1});
  list.m_entries.push_back({L"ZarnekCAD", L"", 100});
  ASSERT_EQ(1, list.SavePluginList(dir.win() + L"Acad.rx"));
  EXPECT_EQ("a.arx,b.dll=1," + kGbk + ",x\r\nZarnekCAD=100,\r\n", dir.read("Acad.rx"));
}

TEST(PluginList, MissingFileKeepsTheList) {
  DeployTempDir dir;
  PluginList list;
  list.m_entries.push_back({L"a.arx", L"A", 1});
  // Starts at a value neither outcome uses, so the 0 below proves that the load wrote it.
  int why = 7;
  EXPECT_EQ(0, list.LoadPluginListSetup(dir.win() + L"Acad.rx", &why));
  EXPECT_EQ(0, why);
  EXPECT_EQ(1u, list.m_entries.size());
  CStringArray names;
  // The seeded name shows that a missing list neither clears nor extends the caller's array.
  names.Add(L"kept");
  EXPECT_EQ(0, ReadLoadedModuleNames(dir.win() + L"Acad.rx", names));
  EXPECT_EQ(std::vector<std::string>{"kept"}, Utf8List(names));
}

TEST(PluginList, UnreadableFileIsAReadError) {
  DeployTempDir dir;
  dir.mkdir("Acad.rx");  // opens, but gives no text
  PluginList list;
  list.m_entries.push_back({L"a.arx", L"A", 1});
  // The load returns 0 here just as for a missing file; why tells them apart, -1 for a read error
  // and 0 for no file. ReadLoadedModuleNames puts the same difference in its return value.
  int why = 7;
  EXPECT_EQ(0, list.LoadPluginListSetup(dir.win() + L"Acad.rx", &why));
  EXPECT_EQ(-1, why);
  CStringArray names;
  EXPECT_EQ(-1, ReadLoadedModuleNames(dir.win() + L"Acad.rx", names));
}

TEST(PluginList, AFileThatCannotBeCreatedIsToldAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::wstring file;
  };
  DeployTempDir dir;
  dir.mkdir("Taken.rx");  // a folder stands where the file goes
  for (const Case& c : {Case{"missing folder", L"no/such/Acad.rx"}, Case{"folder in the way", L"Taken.rx"}}) {
    SCOPED_TRACE(c.what);
    // Made anew in each pass and before the save, so the one message counted below belongs to this
    // case.
    ZkScriptedAnswers answers;
    PluginList list;
    list.m_entries.push_back({L"a.arx", L"A", 1});
    const CString path = dir.win() + c.file.c_str();
    EXPECT_EQ(0, list.SavePluginList(path));
    const std::vector<ZkPrompt> shown = answers.shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"Could not open file " + std::wstring(path.GetString()) + L".\n", shown[0].text);
  }
  // The failed save must not have created the missing parent folder either.
  EXPECT_FALSE(std::filesystem::exists(dir.native() + "/no"));
}

TEST(PluginList, LookUps) {
  PluginList list;
  list.m_entries = {{L"k.arx", L"K", 2},        {L"A.arx,B.DLL", L"AB", 1}, {L"Name1", L"", 100},
                    {L"h.arx", L"H", 150},      {L"Loader.arx", L"", 101},  {L"Name2", L"", 100},
                    {L"c.arx", L"C", 0}};
  // Rows count listed entries only. Entry 0 has flag 2 and is skipped, so row 0 is entry 1;
  // entries 2 to 5 have flags 100, 150, 101 and 100 and are skipped too, so row 1 is entry 6. Row
  // 2 is past the end and gives -1, as does a negative row.
  EXPECT_EQ(1, list.EntryIndexOfRow(0));
  EXPECT_EQ(6, list.EntryIndexOfRow(1));
  EXPECT_EQ(-1, list.EntryIndexOfRow(2));
  EXPECT_EQ(-1, list.EntryIndexOfRow(-1));
  // The match ignores case and looks at each name of a comma-separated entry, but needs the whole
  // name: b does not find B.DLL.
  EXPECT_EQ(1, list.FindEntryByFileName(L"b.dll"));
  EXPECT_EQ(-1, list.FindEntryByFileName(L"b"));
  // The first entry with flag 100 wins, so Name2 is ignored; flag 101 marks the loader file.
  EXPECT_EQ(L"Name1", list.GetApplicationNameEntry());
  EXPECT_EQ(L"Loader.arx", list.GetLoaderFileEntry());
  EXPECT_EQ(L"", PluginList().GetApplicationNameEntry());
}

TEST(PluginList, BaseLibrarySoftName) {
  DeployTempDir dir;
  CSTDGlobeInfo* info = STDGlobeInfo();
  const CString saved = info->m_sRootPath;
  info->SetRootPath(dir.win());
  EXPECT_EQ(L"ZarnekCAD", info->GetSoftName(100));  // no list
  dir.write("Acad.rx", "a.arx=1,A\r\nFirst=100,N\r\nSecond=100,N\r\n");
  EXPECT_EQ(L"First", info->GetSoftName(100));
  // A list without an entry for the flag gives the same default as no list at all.
  EXPECT_EQ(L"ZarnekCAD", info->GetSoftName(101));
  // The checks above are non-fatal, so a failed one still reaches this restore.
  info->SetRootPath(saved);
}

struct SupportCase {
  const char* name;
  std::string line;      // with @ for the install folder
  std::string expected;  // "" when dropped; @ for the install folder
};

class SupportPathLines : public ::testing::TestWithParam<SupportCase> {};

std::string Subst(std::string s, const std::string& root) {
  // The search resumes after the inserted root, so an @ inside the root itself is not replaced
  // again.
  for (size_t p = s.find('@'); p != std::string::npos; p = s.find('@', p + root.size())) s.replace(p, 1, root);
  return s;
}

TEST_P(SupportPathLines, Kept) {
  const SupportCase& c = GetParam();
  DeployTempDir dir;
  // Only these two folders exist, which is why the line Support\Nothing is dropped.
  dir.mkdir("Support/Lisp");
  dir.mkdir("abs");
  const std::string root = dir.native() + "/";
  dir.write("SupportPath.ini", Subst(c.line, root) + "\r\n");
  CStringArray folders;
  // True means the file was read, even when its one line is dropped and no folder is added.
  ASSERT_TRUE(ReadSupportFolders(dir.win(), folders));
  std::vector<std::string> expected;
  if (!c.expected.empty()) expected.push_back(Subst(c.expected, root));
  EXPECT_EQ(expected, Utf8List(folders));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SupportPathLines,
    ::testing::Values(SupportCase{"Relative", "Support\\Lisp", "@Support\\Lisp"},
                      SupportCase{"RelativeTrailingBackslash", "Support\\Lisp\\", "@Support\\Lisp"},
                      SupportCase{"Absolute", "@abs", "@abs"},
                      SupportCase{"AbsoluteTrailingBackslash", "@abs\\", "@abs"},
                      SupportCase{"Missing", "Support\\Nothing", ""},
                      SupportCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<SupportCase>& i) { return std::string(i.param.name); });

TEST(SupportPathList, MissingFileAddsNothing) {
  DeployTempDir dir;
  CStringArray folders;
  EXPECT_FALSE(ReadSupportFolders(dir.win(), folders));
  EXPECT_EQ(0, folders.GetSize());
}

}  // namespace

// The list the build stages is the set-up's own kind of file: 8-bit GBK text
// with CR LF, its captions read back as written and its modules in order.
TEST(PluginList, TheStagedListIsGbkText) {
  const CString path = CString(ZkFromNative(std::string(ZK_STAGE_ROOT) + "/Acad.rx").c_str());
  // Binary mode keeps the CR LF pairs intact for the byte searches below.
  std::ifstream in(std::string(ZK_STAGE_ROOT) + "/Acad.rx", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, bytes.find("Pravik.arx=2,Zarnek \xBA\xCB\xD0\xC4\xC4\xA3\xBF\xE9\r\n"));  // 核心模块
  EXPECT_NE(std::string::npos, bytes.find("Fennrow.arx=101,\xBC\xD3\xD4\xD8\xC6\xF7\r\n"));      // 加载器
  EXPECT_EQ(std::string::npos, bytes.find("\xE6\xA0\xB8"));  // no UTF-8 text of 核
  PluginList list;
  ASSERT_EQ(1, list.LoadPluginListSetup(path));
  // Guards front and back, and makes sure they are two different entries with at least one between
  // them.
  ASSERT_GE(list.m_entries.size(), 3u);
  // Comparing just the two ends leaves the modules between them free to change.
  PluginList ends;
  ends.m_entries.push_back(list.m_entries.front());
  ends.m_entries.push_back(list.m_entries.back());
  EXPECT_EQ("Pravik.arx|2|Zarnek 核心模块;Fennrow.arx|101|加载器;", Entries(ends));
  CStringArray names;
  ASSERT_EQ(1, ReadLoadedModuleNames(path, names));
  ASSERT_FALSE(names.IsEmpty());
  EXPECT_EQ("Pravik.arx", Utf8(names[0]));
}
