#include <gtest/gtest.h>
#include <sys/stat.h>
#include "testutil.h"
#include "zklistings.h"

namespace {

struct DriveGuard {
  ~DriveGuard() { ZkSetDriveMap(L'D', ""); ZkSetDriveMap(L'C', ""); }
};

TEST(PlainFileName, NamesThatStayInTheirFolder) {
  struct Case { const wchar_t* name; BOOL plain; } cases[] = {
    {L"part", TRUE}, {L"新图.dwg", TRUE}, {L"a b", TRUE}, {L".hidden", TRUE},
    {L"", FALSE}, {L".", FALSE}, {L"..", FALSE}, {L"..\\x", FALSE}, {L"a..b", FALSE},
    {L"a/b", FALSE}, {L"a\\b", FALSE}, {L"c:x", FALSE}, {L"a*", FALSE}, {L"a?", FALSE},
    {L"a\"b", FALSE}, {L"<a>", FALSE}, {L"a|b", FALSE}, {L"a\tb", FALSE}, {L"a\x7f", FALSE},
    {L"name.", FALSE}, {L"name ", FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.plain, ZkIsPlainFileName(c.name)) << (const char*)ZkToUtf8(c.name).c_str();
}

TEST(NativePath, SeparatorsDrivesAndDots) {
  DriveGuard g;
  struct Case { const wchar_t* in; const char* out; } cases[] = {
    {L"C:\\zk-none\\a\\b.txt", "/zk-none/a/b.txt"},
    {L"c:/zk-none/a/", "/zk-none/a/"},
    {L"C:\\", "/"},
    {L"\\zk-none\\x", "/zk-none/x"},
    {L"/zk-none//x\\\\y", "/zk-none/x/y"},
    {L"C:\\zk-none\\a\\..\\b\\.\\c", "/zk-none/b/c"},
    {L"C:\\..\\..\\zk-none", "/zk-none"},
    {L"zk-none\\rel\\..\\f", "zk-none/f"},
    {L"..\\zk-none", "../zk-none"},
    {L"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(c.out, ZkNativePath(c.in)) << ZkToUtf8(c.in);
  ZkSetDriveMap(L'd', "/zk-drive-d");
  EXPECT_EQ("/zk-drive-d/x/y", ZkNativePath(L"D:\\x\\y"));
  EXPECT_EQ("/zk-drive-d/", ZkNativePath(L"d:\\"));
  ZkSetDriveMap(L'D', "");
  EXPECT_EQ("/x", ZkNativePath(L"D:\\x"));
}

TEST(NativePath, FindsComponentsWithoutCase) {
  TempDir t;
  mkdir((t / "Support").c_str(), 0755);
  mkdir((t / "Support/Location").c_str(), 0755);
  writeBytes(t / "Support/Location/Settings.INI", "x");
  writeBytes(t / "中文.txt", "y");
  std::wstring base = t.w();
  EXPECT_EQ(t / "Support/Location/Settings.INI", ZkNativePath(base + L"\\support\\LOCATION\\settings.ini"));
  EXPECT_EQ(t / "中文.txt", ZkNativePath(base + L"/中文.TXT"));
  // Missing tail is kept as written after the part that was found.
  EXPECT_EQ(t / "Support/NewDir/New.txt", ZkNativePath(base + L"\\SUPPORT\\NewDir\\New.txt"));
  // Exact name wins over a case variant.
  writeBytes(t / "support.ini", "z");
  writeBytes(t / "SUPPORT.INI", "z");
  EXPECT_EQ(t / "support.ini", ZkNativePath(base + L"\\support.ini"));
  EXPECT_EQ(t / "SUPPORT.INI", ZkNativePath(base + L"\\Support.Ini"));  // first in name order
}

TEST(NativePath, DriveMapFindsWithoutCase) {
  DriveGuard g;
  TempDir t;
  mkdir((t / "Data").c_str(), 0755);
  ZkSetDriveMap(L'D', t.path);
  EXPECT_EQ(t / "Data/f.txt", ZkNativePath(L"D:\\DATA\\f.txt"));
}

TEST(NativePath, FromNativeRoundTripsOddBytes) {
  std::string odd = "/tmp/x\xFF\xC3y/中";
  std::wstring w = ZkFromNative(odd);
  EXPECT_EQ(odd, ZkNativePath(w));
  EXPECT_EQ(L"/a/中", ZkFromNative("/a/中"));
}

}  // namespace

namespace {

// What a file look-up answers: the native path and FindFirstFileW's name or error.
struct LookUp {
  std::string native;
  std::wstring found;
  DWORD error = 0;
  bool operator==(const LookUp& o) const { return native == o.native && found == o.found && error == o.error; }
};

LookUp Look(const std::wstring& path) {
  LookUp r;
  r.native = ZkNativePath(path);
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(path.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) {
    r.error = GetLastError();
  } else {
    r.found = fd.cFileName;
    FindClose(h);
  }
  return r;
}

TEST(FolderListings, KeptListingsAnswerAsTheDiskDoes) {
  TempDir t;
  mkdir((t / "Sub").c_str(), 0755);
  writeBytes(t / "Sub/Rect.qnf", "x");
  writeBytes(t / "Sub/twice.txt", "x");
  writeBytes(t / "Sub/TWICE.txt", "x");
  writeBytes(t / "Sub/中文.QNF", "x");
  const std::wstring base = t.w();
  const std::wstring cases[] = {
      base + L"\\Sub\\Rect.qnf",      // as written
      base + L"\\SUB\\rect.QNF",      // folder and name in other case
      base + L"/sub/中文.qnf",         // beyond ASCII
      base + L"\\Sub\\twice.txt",     // the exact one of two
      base + L"\\Sub\\Twice.TXT",     // the first of two in name order
      base + L"\\Sub\\none.qnf",      // missing in a folder that is there
      base + L"\\gone\\x.qnf",        // in a missing folder
      base + L"\\gone\\deeper\\x",    // below a missing folder
      base + L"\\Sub\\Rect.qnf\\x",   // below a file
      base + L"\\sub\\",              // a folder with a trailing separator
      base + L"\\Sub\\..\\sub\\.\\RECT.qnf",
  };
  std::vector<LookUp> plain;
  for (const auto& c : cases) plain.push_back(Look(c));
  ASSERT_EQ(plain[1].native, t / "Sub/Rect.qnf");
  ASSERT_EQ(plain[6].error, (DWORD)ERROR_PATH_NOT_FOUND);
  ASSERT_EQ(plain[5].error, (DWORD)ERROR_FILE_NOT_FOUND);
  ZkFolderListings kept;
  for (int round = 0; round < 2; round++)  // the first lists, the second reuses
    for (size_t i = 0; i < std::size(cases); i++)
      EXPECT_TRUE(Look(cases[i]) == plain[i]) << round << " " << ZkToUtf8(cases[i]) << " -> " << Look(cases[i]).native;
  // Relative paths are not kept (the current folder may change).
  EXPECT_EQ(ZkNativePath(L"zk-none\\x"), "zk-none/x");
}

// What the thread makes, moves, copies and removes through the file layer
// is seen at once while listings are kept, without listing a folder again.
TEST(FolderListings, ChangesMadeThroughTheFileLayerAreSeenWithoutReadingAgain) {
  TempDir t;
  mkdir((t / "Sub").c_str(), 0755);
  const std::wstring sub = t.w() + L"\\Sub\\", other = t.w() + L"\\SUB\\";
  ZkFolderListings kept;
  EXPECT_EQ(Look(other + L"a.txt").error, (DWORD)ERROR_FILE_NOT_FOUND);
  const size_t listed = ZkFolderListings::FoldersRead();
  HANDLE h = CreateFileW((sub + L"A.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(Look(other + L"a.TXT").found, L"A.txt");
  EXPECT_EQ(ZkNativePath(other + L"a.txt"), t / "Sub/A.txt");
  ASSERT_TRUE(MoveFileExW((other + L"a.txt").c_str(), (sub + L"B.txt").c_str(), 0));
  EXPECT_EQ(Look(other + L"a.txt").error, (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Look(other + L"b.TXT").found, L"B.txt");
  ASSERT_TRUE(CopyFileW((sub + L"b.txt").c_str(), (sub + L"C.txt").c_str(), TRUE));
  EXPECT_EQ(Look(other + L"c.txt").found, L"C.txt");
  ASSERT_TRUE(DeleteFileW((other + L"B.TXT").c_str()));
  EXPECT_EQ(Look(other + L"b.txt").error, (DWORD)ERROR_FILE_NOT_FOUND);
  // a folder made, a file made in it under another case, the folder gone
  EXPECT_EQ(Look(other + L"New\\x.txt").error, (DWORD)ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(CreateDirectoryW((sub + L"New").c_str(), nullptr));
  h = CreateFileW((other + L"NEW\\x.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  struct stat st;
  EXPECT_EQ(stat((t / "Sub/New/x.txt").c_str(), &st), 0);
  EXPECT_EQ(Look(other + L"new\\X.TXT").found, L"x.txt");
  ASSERT_TRUE(DeleteFileW((sub + L"New\\x.txt").c_str()));
  ASSERT_TRUE(RemoveDirectoryW((other + L"new").c_str()));
  EXPECT_EQ(Look(other + L"new\\x.txt").error, (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_LE(ZkFolderListings::FoldersRead() - listed, 2u);  // the new folder, listed again after it went
}

TEST(FolderListings, ListedOnceUntilForgottenOrGone) {
  TempDir t;
  mkdir((t / "Sub").c_str(), 0755);
  const std::wstring wanted = t.w() + L"\\SUB\\New.QNF";
  {
    ZkFolderListings kept;
    EXPECT_EQ(Look(wanted).error, (DWORD)ERROR_FILE_NOT_FOUND);
    writeBytes(t / "Sub/new.qnf", "x");
    // The listing taken before the file came is what answers...
    EXPECT_EQ(Look(wanted).error, (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ZkNativePath(wanted), t / "Sub/New.QNF");
    {
      ZkFolderListings inner;  // an inner one shares the outer listings
      EXPECT_EQ(Look(wanted).error, (DWORD)ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(Look(wanted).error, (DWORD)ERROR_FILE_NOT_FOUND);
    // ...until the caller forgets it.
    ZkFolderListings::Forget();
    EXPECT_EQ(Look(wanted).found, L"new.qnf");
    EXPECT_EQ(ZkNativePath(wanted), t / "Sub/new.qnf");
    writeBytes(t / "Sub/later.qnf", "x");
    EXPECT_EQ(Look(t.w() + L"\\Sub\\LATER.qnf").error, (DWORD)ERROR_FILE_NOT_FOUND);
  }
  // Without listings every look-up sees the disk.
  EXPECT_EQ(Look(t.w() + L"\\Sub\\LATER.qnf").found, L"later.qnf");
}

}  // namespace
