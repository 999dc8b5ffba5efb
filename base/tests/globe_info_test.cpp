// The global object: install root, folders, settings paths, the plug-in
// list, the support-file finder, the window registry and the named mutex.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <fstream>

#include "STDGlobeInfo.h"
#include "test_util.h"

namespace {

// Points the global object at a fresh install root for one test.
class GlobeInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global object is shared by the whole process, so its root is saved here and put back in
    // TearDown, which runs before root_ is destroyed.
    saved_ = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(root_.win());
  }
  void TearDown() override { STDGlobeInfo()->SetRootPath(saved_); }
  // For std::filesystem and streams, which need forward slashes. Tests compare the object's own
  // paths with root_.win(), to which they append backslashed parts directly.
  std::string Native(const std::string& rel) const { return root_.native() + "/" + rel; }
  // Writes the plug-in list into the current test root, replacing an earlier one. Binary mode
  // keeps the line ends as given.
  void WriteArx(const std::string& text) {
    std::ofstream out(Native("Acad.rx"), std::ios::binary);
    out << text;
  }
  TempDir root_;
  CString saved_;
};

bool IsDir(const std::string& p) { return std::filesystem::is_directory(p); }

}  // namespace

TEST(GlobeInfo, RootIsParentOfTheLibraryFolder) {
  // The module folder is the file path up to and including its last separator; the root is that
  // without its last folder. In the third case the doubled backslash stays in the module folder
  // but does not count as an empty folder name, so the root is D:\Suite\. With no separator the
  // whole text is the module folder and the root is empty.
  struct Case {
    const wchar_t* file;
    const wchar_t* module;
    const wchar_t* root;
  } cases[] = {{L"C:\\A\\B\\lib.dll", L"C:\\A\\B\\", L"C:\\A\\"},
               {L"/work/build/stage/Sys17x64/libBasalune.so", L"/work/build/stage/Sys17x64/", L"/work/build/stage/"},
               {L"D:\\Suite\\Sys\\\\lib.dll", L"D:\\Suite\\Sys\\\\", L"D:\\Suite\\"},
               {L"lib.dll", L"lib.dll", L""}};
  for (const Case& c : cases) {
    CString module, root;
    CSTDGlobeInfo::ComputeRoot(c.file, module, root);
    EXPECT_EQ(CString(c.module), module);
    EXPECT_EQ(CString(c.root), root);
  }
}

TEST(GlobeInfo, LoadedLibraryKnowsItsStagedTree) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  ASSERT_NE(nullptr, info->m_hModule[1]);
  // The library sits in the release module folder <stage>/Sys17x64, so the root is <stage>.
  EXPECT_TRUE(info->m_sModulePath.Right(9) == L"Sys17x64/") << ZkToUtf8(info->m_sModulePath.GetString());
  // "Sys17x64/" has nine characters. Cutting them from /work/build/stage/Sys17x64/ leaves
  // /work/build/stage/, which must be the root.
  EXPECT_EQ(info->m_sModulePath.Left(info->m_sModulePath.GetLength() - 9), info->m_sRootPath);
  // The company icon comes from the library's own resources.
  HICON icon = info->GetCompanyIcon(48);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ZkIconSize(icon, &cx, &cy));
  EXPECT_EQ(48, cx);
  EXPECT_EQ(48, cy);
  DestroyIcon(icon);
  EXPECT_NE(nullptr, info->GetCompanyIcon(-1));
}

TEST_F(GlobeInfoTest, FoldersAreMadeOnDemand) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  // Checked before the getter runs, since the folder check after it proves creation only if
  // nothing was there. One call makes the whole chain Library, Dict, Common.
  EXPECT_FALSE(IsDir(Native("Library")));
  EXPECT_EQ(root_.win() + L"Library\\Dict\\Common\\", info->GetLDictCommPath());
  EXPECT_TRUE(IsDir(Native("Library/Dict/Common")));
  struct Case {
    // A pointer to a member function, so one loop can call the getters in turn. The folder is
    // relative to the root and has forward slashes, for use with Native.
    CString (CSTDGlobeInfo::*getter)();
    const char* folder;
  } cases[] = {{&CSTDGlobeInfo::GetSysPath, "Sys"},
               {&CSTDGlobeInfo::GetScriptHelpPath, "Help/ScriptHelp"},
               {&CSTDGlobeInfo::GetLDrawsPath, "Library"},
               {&CSTDGlobeInfo::GetLBlockPath, "Library/Block"},
               {&CSTDGlobeInfo::GetLDictReplPath, "Library/Dict/Replace"},
               {&CSTDGlobeInfo::GetLDictTranPath, "Library/Dict/Translation"},
               {&CSTDGlobeInfo::GetLOtherPath, "Library/Other"},
               {&CSTDGlobeInfo::GetLScripPath, "Library/Script"},
               {&CSTDGlobeInfo::GetLSettsPath, "Library/Setting"},
               {&CSTDGlobeInfo::GetLTablePath, "Library/Table"},
               {&CSTDGlobeInfo::GetFontPath, "Support/Fonts"},
               {&CSTDGlobeInfo::GetLocaPath, "Support/Location"},
               {&CSTDGlobeInfo::GetMenuICONPath, "Support/Menu/Images"},
               {&CSTDGlobeInfo::GetSampPath, "Support/Sample"},
               {&CSTDGlobeInfo::GetQnStore, "Support/QnStore"},
               {&CSTDGlobeInfo::GetScriPath, "Support/Script"},
               {&CSTDGlobeInfo::GetShxsPath, "Support/ShxFonts"}};
  for (const Case& c : cases) {
    CString path = (info->*c.getter)();
    CString expected = root_.win() + CString(c.folder) + L"\\";
    // This also turns the slashes inside the root part. The next line therefore cuts that part off
    // by its length and puts the untouched root back, so only the folder part, such as
    // Support\Menu\Images\, ends up with backslashes.
    expected.Replace(L"/", L"\\");
    expected = root_.win() + expected.Mid(root_.win().GetLength());
    EXPECT_EQ(expected, path);
    EXPECT_TRUE(IsDir(Native(c.folder))) << c.folder;
  }
  // The language folder of the library comes with the root.
  EXPECT_TRUE(IsDir(Native("Support/Language/Basalune")));
  EXPECT_EQ(root_.win() + L"Support\\Language\\Basalune\\", info->m_Language.m_sLangPath);
  EXPECT_EQ(root_.win() + L"Support\\Location\\ZarnekCADCfg.ini", info->GetCfgsFile());
  EXPECT_EQ(root_.win() + L"Support\\Location\\Basalune.ini", info->GetSettFile());
  EXPECT_EQ(root_.win() + L"Support\\Location\\ZKDefaultCfg.ini", info->GetDefaultCfgsFile());
  // The file getters above only build a path; asking for it does not create the file.
  EXPECT_FALSE(std::filesystem::exists(Native("Support/Location/ZarnekCADCfg.ini")));
  EXPECT_EQ(root_.win() + L"Help\\Zarnek.chm", info->GetHelpFile(0));
  // 3 has no help file of its own and gets the one that 0 gives.
  EXPECT_EQ(root_.win() + L"Help\\Zarnek.chm", info->GetHelpFile(3));
  EXPECT_EQ(root_.win() + L"Help\\Morlacke.chm", info->GetHelpFile(1));
  EXPECT_EQ(root_.win() + L"Help\\Quennit.chm", info->GetHelpFile(2));
}

TEST_F(GlobeInfoTest, DownloadFolder) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  EXPECT_EQ(root_.win() + L"Support\\Download\\", info->GetDownload());
  EXPECT_TRUE(IsDir(Native("Support/Download")));
  // The trailing separators are reduced to one: the folder dl/x is made, and the getter returns
  // the path ending in a single backslash.
  info->SetDownload(root_.win() + L"dl\\x\\\\");
  EXPECT_TRUE(IsDir(Native("dl/x")));
  EXPECT_EQ(root_.win() + L"dl\\x\\", info->GetDownload());
}

TEST_F(GlobeInfoTest, PluginListModules) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  CStringArray files;
  files.Add(L"kept");
  // Without a list the call returns 0 and leaves the caller's array as it was.
  EXPECT_EQ(0, info->GetAllArxFile(files));  // no list
  ASSERT_EQ(1, files.GetSize());
  // A line is names, then "=", a number and a title, with several names parted by commas. Numbers
  // 0, 99 and 100 keep c.arx, d.arx and Suite out, while 98 is let in. A missing number, as for
  // e.arx, or one that is not a number, as for g.arx, does not exclude the name.
  WriteArx("a.arx,b.arx=1,Title\nc.arx=0,Title\nd.arx=99,Title\ne.arx\nf.arx=98,T\ng.arx=x,T\n"
           "h.arx=5\n=1,Empty\nSuite=100,Caption\n i.arx ,=2,T\n");
  EXPECT_EQ(1, info->GetAllArxFile(files));
  // Names are appended behind "kept" and not trimmed, so " i.arx " keeps its blanks and the comma
  // after it yields an empty last entry. The line "=1,Empty" has nothing before its "=" and adds
  // nothing.
  const wchar_t* expected[] = {L"kept", L"a.arx", L"b.arx", L"e.arx", L"f.arx", L"g.arx", L"h.arx", L" i.arx ", L""};
  ASSERT_EQ(9, files.GetSize());
  for (int i = 0; i < 9; i++) EXPECT_EQ(CString(expected[i]), files[i]) << i;
}

TEST_F(GlobeInfoTest, SoftwareName) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  EXPECT_EQ(CString(L"ZarnekCAD"), info->GetSoftName(100));
  WriteArx("a.arx=1,A\nSuite=100,Caption\nOther=100,Second\n");
  // Two lines carry the number 100 and the first one wins. A number that no line has, like 7
  // below, gives the built-in name, as does a missing list.
  EXPECT_EQ(CString(L"Suite"), info->GetSoftName(100));
  EXPECT_EQ(CString(L"a.arx"), info->GetSoftName(1));
  EXPECT_EQ(CString(L"ZarnekCAD"), info->GetSoftName(7));
}

// Another module reaches the same object: what it sets is seen here.
TEST(GlobeInfo, OneObjectForEveryModule) {
  TestPlugin p;
  ASSERT_TRUE(p.Open()) << dlerror();
  CSTDGlobeInfo* info = STDGlobeInfo();
  const CString saved = info->m_sSelectFolder;
  p.setSelectFolder(L"/from/the/plug-in/");
  EXPECT_EQ(CString(L"/from/the/plug-in/"), info->m_sSelectFolder);
  info->m_sSelectFolder = saved;
  dlclose(p.handle);
}

TEST_F(GlobeInfoTest, FindsSupportFilesThroughTheNamedFunction) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  // Called for its side effect: it makes Support/ShxFonts, without which the stream below could
  // not create the file.
  info->GetShxsPath();
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the search starts.
  std::ofstream(Native("Support/ShxFonts/txt.shx").c_str()) << "x";
  CString path;
  // The folder given does not exist here; the file is found by its bare name in the font folder.
  EXPECT_EQ(1, CSTDGlobeInfo::FindFilePath(L"elsewhere\\txt.shx", path));
  EXPECT_EQ(info->GetShxsPath() + L"txt.shx", path);
  EXPECT_EQ(0, CSTDGlobeInfo::FindFilePath(L"none.shx", path));
  // On a miss the path is set to the name asked for, so the hit of the previous call does not
  // linger in it.
  EXPECT_EQ(CString(L"none.shx"), path);
  // A file found as given is not looked up further.
  const CString direct = root_.win() + L"Acad.rx";
  WriteArx("x");
  EXPECT_EQ(1, CSTDGlobeInfo::FindFilePath(direct, path));
  EXPECT_EQ(direct, path);
  EXPECT_TRUE(info->HasFunction(L"ZKSTD_PLATFORM_FUNCTION_FINDFILE"));
}

TEST_F(GlobeInfoTest, WithoutAFinderNothingIsFound) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  // A finder registered later (a CAD plug-in's) answers instead.
  ASSERT_EQ(1, info->AddFunction(L"ZKSTD_PLATFORM_FUNCTION_FINDFILE", [] {
    CStringArray results;
    results.Add(L"1");
    results.Add(L"/cad/support/" + STDGlobeInfo()->GetParameter(0));
    STDGlobeInfo()->SetResult(results);
  }, 0));
  CString path;
  EXPECT_EQ(1, CSTDGlobeInfo::FindFilePath(L"a.shx", path));
  EXPECT_EQ(CString(L"/cad/support/a.shx"), path);
  // Its module gone, the results of that call are no answer to the next.
  ASSERT_EQ(1, info->DelFunction(L"ZKSTD_PLATFORM_FUNCTION_FINDFILE", 0));
  EXPECT_EQ(0, CSTDGlobeInfo::FindFilePath(L"b.shx", path));
  EXPECT_EQ(CString(L"b.shx"), path);
  info->Init();  // the base library's own finder again
  // Set again so that the search below runs in the test folder, whatever root Init leaves.
  info->SetRootPath(root_.win());
  EXPECT_EQ(0, CSTDGlobeInfo::FindFilePath(L"b.shx", path));
  EXPECT_EQ(CString(L"b.shx"), path);
}

TEST(GlobeInfo, NamedFunctionsGoToTheProcessTable) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  // Static because the lambda must capture nothing: only then does it convert to the plain
  // function pointer that AddFunction takes.
  static int calls = 0;
  ASSERT_EQ(1, info->AddFunction(L"BASE3_TEST_FN", [] {
    calls++;
    // "a" from the command is parameter 0 and the text argument "b" is parameter 1, so "b" becomes
    // the result.
    STDGlobeInfo()->SetResult(STDGlobeInfo()->GetParameter(1));
  }, 0));
  EXPECT_TRUE(STDFunctionTable()->HasFunction(L"BASE3_TEST_FN"));
  EXPECT_EQ(1, info->RunFunction(L"BASE3_TEST_FN,a", L"b"));
  EXPECT_EQ(CString(L"b"), info->GetResult(0));
  EXPECT_EQ(1, info->DelFunction(L"BASE3_TEST_FN", 0));
  EXPECT_EQ(1, calls);
}

namespace {
// A window that closes itself: it removes its key and deletes itself.
class SelfClosingWnd : public CWnd {
 public:
  explicit SelfClosingWnd(int* deleted) : deleted_(deleted) {}
  ~SelfClosingWnd() override { (*deleted_)++; }
  // MFC calls this last while a window is being destroyed. Here it changes the registry from
  // inside that destruction, so whoever walks the registry must cope with an entry vanishing.
  // Nothing may touch the object after the delete.
  void PostNcDestroy() override {
    STDGlobeInfo()->WndRemoveKey(L"SELF", L"x");
    delete this;
  }
  int* deleted_;
};
class CountedWnd : public CWnd {
 public:
  // This window does not delete itself, so the counter separates a destroyed window from a deleted
  // object.
  explicit CountedWnd(int* deleted) : deleted_(deleted) {}
  ~CountedWnd() override { (*deleted_)++; }
  int* deleted_;
};
CWnd* MakeWindow(CWnd* w) {
  w->CreateEx(0, AfxRegisterWndClass(0), L"w", WS_OVERLAPPED, CRect(0, 0, 10, 10), NULL, 0);
  return w;
}
}  // namespace

TEST(GlobeInfo, WindowRegistry) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  int deleted = 0;
  CWnd* a = MakeWindow(new CountedWnd(&deleted));
  CWnd* b = MakeWindow(new CountedWnd(&deleted));
  EXPECT_EQ(CString(L"IMGMENU_a"), info->WndGetKey(L"IMGMENU", L"a", 1));
  EXPECT_EQ(CString(L"K_"), info->WndGetKey(L"K", L"", 0));
  info->WndSetAt(L"IMGMENU", L"a", a);
  // Takes the key IMGMENU_a_0, as the two parts are joined by an underscore. With IMGMENU_a taken
  // as well, a request for a free key must pass over both and give IMGMENU_a_1. With 0 as the last
  // argument the plain key comes back even though it is in use.
  info->WndSetAt(L"IMGMENU_a", L"0", b);
  EXPECT_EQ(CString(L"IMGMENU_a_1"), info->WndGetKey(L"IMGMENU", L"a", 1));
  EXPECT_EQ(CString(L"IMGMENU_a"), info->WndGetKey(L"IMGMENU", L"a", 0));
  // A null window is ignored: it neither replaces nor removes the entry.
  info->WndSetAt(L"IMGMENU", L"a", NULL);
  EXPECT_EQ(a, info->WndLookUp(L"IMGMENU", L"a"));
  info->WndSetAt(L"IMGMENU", L"a", b);  // replaces; a stays open
  EXPECT_EQ(b, info->WndLookUp(L"IMGMENU", L"a"));
  EXPECT_TRUE(::IsWindow(a->GetSafeHwnd()));
  EXPECT_EQ(nullptr, info->WndLookUp(L"imgmenu", L"a"));
  // Destroys the window and removes its key but does not delete the C++ object, so b can still be
  // asked for its handle and the counter stays 0.
  info->WndDestroy(L"IMGMENU", L"a");
  EXPECT_EQ(nullptr, info->WndLookUp(L"IMGMENU", L"a"));
  EXPECT_EQ(nullptr, b->GetSafeHwnd());
  EXPECT_EQ(0, deleted);
  // b was also entered under this second key. That has to go before b is deleted, or Close would
  // later meet a pointer to a deleted object. Unknown keys are simply ignored by both calls below.
  info->WndRemoveKey(L"IMGMENU_a", L"0");
  info->WndRemoveKey(L"unknown", L"");
  info->WndDestroy(L"unknown", L"");
  delete b;
  // Close destroys and deletes what is left, once.
  CWnd* self = MakeWindow(new SelfClosingWnd(&deleted));
  // Entered under the same key that its PostNcDestroy removes, so this entry disappears while
  // Close is at work.
  info->WndSetAt(L"SELF", L"x", self);
  info->WndSetAt(L"K", L"a", a);
  const CString root = info->m_sRootPath;
  info->Close();
  // One for b, deleted above, one for self, which deletes itself, and one for a, deleted by Close.
  // Close must not delete self a second time.
  EXPECT_EQ(3, deleted);
  EXPECT_EQ(0, info->m_mapWnd.GetCount());
  // Later tests use the same object, so it is brought up again; Init arrives at the same root as
  // before.
  info->Init();
  EXPECT_EQ(root, info->m_sRootPath);
}

namespace {
// Files of this process that hold the named object (other processes of the
// suite may hold it too, so the test looks at its own only).
int HeldByThisProcess(const std::string& name) {
  int n = 0;
  // The entries here are links to the files this process has open. Those whose target ends in
  // "/mutex/" and the name are counted.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // With an error code an unreadable link is skipped instead of throwing.
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    const std::string tail = "/mutex/" + name;
    // The length is compared first because the subtraction is unsigned: for a target shorter than
    // the tail it would wrap to a huge position, and compare would throw.
    if (!ec && target.size() >= tail.size() && target.compare(target.size() - tail.size(), tail.size(), tail) == 0)
      n++;
  }
  return n;
}
}  // namespace

TEST(GlobeInfo, MutexLivesWithTheLibrary) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  ASSERT_NE(nullptr, info->m_hMutex);
  // OpenMutexW does not create anything, so a handle proves that the name already exists. It is
  // closed at once so that the count below sees only the library's own.
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, L"ZarnekForAutoCAD");
  ASSERT_NE(nullptr, h);
  CloseHandle(h);
  EXPECT_EQ(1, HeldByThisProcess("ZarnekForAutoCAD"));
  // Copied before Close sets the member to null, since the old value is needed to show that the
  // handle is no longer valid.
  HANDLE old = info->m_hMutex;
  info->Close();
  EXPECT_EQ(nullptr, info->m_hMutex);
  // The handle is closed, not only released, so the name goes with it.
  EXPECT_FALSE(CloseHandle(old));
  EXPECT_EQ(0, HeldByThisProcess("ZarnekForAutoCAD"));
  info->Init();
  EXPECT_NE(nullptr, info->m_hMutex);
  // Init makes the mutex again, and exactly one handle is open, so the round through Close and
  // Init leaves no extra one.
  EXPECT_EQ(1, HeldByThisProcess("ZarnekForAutoCAD"));
}
