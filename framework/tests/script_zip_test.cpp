// The base library's zip functions, as packed scripts and store packages
// use them.
#include <gtest/gtest.h>

#include <ZipUtil.h>

#include "ScriptTestUtil.h"

// Writes zip archives through the base library and reads them back, once through a file on disk
// and once through memory. Entries are added to an open handle, the handle is closed, and a second
// handle then lists, finds and unpacks them by index. Refused input is checked alongside: a
// missing source, names that climb out of the base folder, a short buffer and bytes that are no
// archive.
TEST(ZipKitTest, CreateOnFileThenOpenListAndUnpack) {
  st::TempDir dir;
  const CString zipPath = dir.File("pack.zip");
  const CString source = dir.File("src.txt");
  st::PutFile(source, st::Bytes{'h', 'i'});
  HZIP hz = CreateZip(zipPath, NULL);
  ASSERT_NE(nullptr, hz);
  char text[] = "内容";
  EXPECT_EQ(ZR_OK, ZipAdd(hz, L"文件夹\\a.txt", text, (unsigned)strlen(text)));
  EXPECT_EQ(ZR_OK, ZipAdd(hz, L"b.txt", source));
  EXPECT_EQ(ZR_OK, ZipAddFolder(hz, L"empty"));
  // The failed add leaves no entry behind: the count read below is 3.
  EXPECT_EQ(ZR_NOFILE, ZipAdd(hz, L"c.txt", dir.File("missing")));
  EXPECT_EQ(ZR_OK, CloseZip(hz));

  hz = OpenZip(zipPath, NULL);
  ASSERT_NE(nullptr, hz);
  ZIPENTRY ze;
  // Index -1 asks for the archive as a whole, and ze.index then holds the number of entries, here
  // 3 for indexes 0 to 2.
  ASSERT_EQ(ZR_OK, GetZipItem(hz, -1, &ze));
  ASSERT_EQ(3, ze.index);
  ASSERT_EQ(ZR_OK, GetZipItem(hz, 0, &ze));
  // The name went in with a backslash and is stored with a forward slash.
  EXPECT_EQ(CString(L"文件夹/a.txt"), CString(ze.name));
  EXPECT_EQ((long)strlen(text), ze.unc_size);
  ASSERT_EQ(ZR_OK, GetZipItem(hz, 2, &ze));
  EXPECT_TRUE(ze.attr & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_NE(ZR_OK, GetZipItem(hz, 3, &ze));
  int index = -1;
  EXPECT_EQ(ZR_OK, FindZipItem(hz, L"B.TXT", true, &index, &ze));
  EXPECT_EQ(1, index);
  EXPECT_EQ(ZR_NOTFOUND, FindZipItem(hz, L"B.TXT", false, &index, &ze));

  const CString out = CString(dir.path.c_str()) + L"\\out";
  EXPECT_EQ(ZR_OK, SetUnzipBaseDir(hz, out));
  EXPECT_EQ(ZR_OK, UnzipItem(hz, 0, L"文件夹\\a.txt"));
  EXPECT_EQ(ZR_OK, UnzipItem(hz, 1, L"b.txt"));
  EXPECT_EQ(st::Bytes(text, text + strlen(text)), st::FileBytes(out + L"\\文件夹\\a.txt"));
  EXPECT_EQ((st::Bytes{'h', 'i'}), st::FileBytes(out + L"\\b.txt"));
  // Names that would leave the base folder are refused.
  EXPECT_EQ(ZR_ARGS, UnzipItem(hz, 1, L"..\\escape.txt"));
  EXPECT_EQ(ZR_ARGS, UnzipItem(hz, 1, L"sub/../../escape.txt"));
  char small[1];
  // "hi" needs two bytes, so one is too few; the next call still gets the text from its start.
  EXPECT_EQ(ZR_MORE, UnzipItem(hz, 1, small, 1));
  char whole[8] = {0};
  EXPECT_EQ(ZR_OK, UnzipItem(hz, 1, whole, sizeof whole));
  EXPECT_STREQ("hi", whole);
  EXPECT_EQ(ZR_OK, CloseZip(hz));
}

TEST(ZipKitTest, MemoryArchivesAndRefusals) {
  HZIP hz = CreateZip(nullptr, 0, NULL);
  ASSERT_NE(nullptr, hz);
  char data[] = "abcabcabcabc";
  ASSERT_EQ(ZR_OK, ZipAdd(hz, L"file.dat", data, 12));
  void* buffer = nullptr;
  unsigned long length = 0;
  ASSERT_EQ(ZR_OK, ZipGetMemory(hz, &buffer, &length));
  // Copied while the archive is open; the rest of the test works on the copy.
  std::vector<char> copy((char*)buffer, (char*)buffer + length);
  EXPECT_EQ(ZR_OK, CloseZip(hz));

  CByteArray member;
  CStringA name;
  ASSERT_EQ(1, ZipUnpackFirst((const BYTE*)copy.data(), copy.size(), member, 100, &name));
  EXPECT_EQ(CStringA("file.dat"), name);
  EXPECT_EQ(12, member.GetSize());

  hz = OpenZip(copy.data(), (unsigned)copy.size(), NULL);
  ASSERT_NE(nullptr, hz);
  CloseZip(hz);
  // Starts with the letters PK, so a look at those two alone would accept it.
  char junk[] = "PK not a zip at all";
  EXPECT_EQ(nullptr, OpenZip(junk, sizeof junk, NULL));
  EXPECT_EQ(0, ZipUnpackFirst((const BYTE*)junk, sizeof junk, member, 100));
  st::TempDir dir;
  EXPECT_EQ(nullptr, OpenZip(dir.File("none.zip"), NULL));
}
