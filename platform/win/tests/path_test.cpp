#include <gtest/gtest.h>
#include <sys/stat.h>
#include "testutil.h"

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
