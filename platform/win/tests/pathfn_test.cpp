#include <gtest/gtest.h>
#include <cstring>
#include "testutil.h"

namespace {

TEST(SplitPath, Table) {
  struct Case { const wchar_t *in, *drive, *dir, *fname, *ext; } cases[] = {
    {L"C:\\Data\\Sub\\file.txt", L"C:", L"\\Data\\Sub\\", L"file", L".txt"},
    {L"C:/Data/Sub/", L"C:", L"/Data/Sub/", L"", L""},
    {L"file.tar.gz", L"", L"", L"file.tar", L".gz"},
    {L"\\\\srv\\share\\f", L"", L"\\\\srv\\share\\", L"f", L""},
    {L"/home/u/.bashrc", L"", L"/home/u/", L"", L".bashrc"},
    {L"C:name", L"C:", L"", L"name", L""},
    {L"a.b\\c", L"", L"a.b\\", L"c", L""},
    {L"", L"", L"", L"", L""},
  };
  for (auto& c : cases) {
    wchar_t d[_MAX_DRIVE], p[_MAX_DIR], f[_MAX_FNAME], e[_MAX_EXT];
    _wsplitpath(c.in, d, p, f, e);
    EXPECT_STREQ(c.drive, d) << c.in;
    EXPECT_STREQ(c.dir, p) << c.in;
    EXPECT_STREQ(c.fname, f) << c.in;
    EXPECT_STREQ(c.ext, e) << c.in;
  }
  wchar_t d[3], f[4];
  EXPECT_EQ(ERANGE, _wsplitpath_s(L"C:\\x\\long.txt", d, 3, nullptr, 0, f, 4, nullptr, 0));
  EXPECT_STREQ(L"", d);
  EXPECT_EQ(EINVAL, _wsplitpath_s(L"x", d, 0, nullptr, 0, nullptr, 0, nullptr, 0));
  wchar_t d2[3], f2[8];
  EXPECT_EQ(0, _wsplitpath_s(L"C:\\x\\abc.txt", d2, 3, nullptr, 0, f2, 8, nullptr, 0));
  EXPECT_STREQ(L"abc", f2);
  wchar_t out[MAX_PATH];
  _wmakepath(out, L"D", L"\\dir", L"name", L"txt");
  EXPECT_STREQ(L"D:\\dir\\name.txt", out);
  _wmakepath(out, L"", L"a/", L"n", L".e");
  EXPECT_STREQ(L"a/n.e", out);
  EXPECT_EQ(ERANGE, _wmakepath_s(out, 4, L"C:", L"\\abc\\", L"x", nullptr));
}

std::wstring canon(const wchar_t* in) {
  wchar_t b[MAX_PATH];
  if (!PathCanonicalizeW(b, in)) return L"<fail>";
  return b;
}

TEST(ShellPath, CanonicalizeCombineAppend) {
  struct C { const wchar_t *in, *out; } cases[] = {
    {L"A:\\name_1\\.\\name_2\\..\\name_3", L"A:\\name_1\\name_3"},
    {L"C:\\Root\\..\\..\\x", L"C:\\x"},
    {L"C:\\a\\b\\", L"C:\\a\\b\\"},
    {L"C:\\a\\b\\..", L"C:\\a"},
    {L"C:\\a\\..", L"C:\\"},
    {L"/home/u/../v/./w", L"/home/v/w"},
    {L"/home/u\\Data\\..\\f.txt", L"/home/u/f.txt"},
    {L"a\\..\\..\\b", L"..\\b"},
    {L"", L"\\"},
    {L"C:\\a\\.\\", L"C:\\a"},  // a trailing "." or ".." leaves no separator
    {L"a\\b\\..\\", L"a"},
    {L"..\\..\\x\\", L"..\\..\\x\\"},
    {L"\\\\srv\\share\\x\\..\\y", L"\\\\srv\\share\\y"},
    {L"/a/b/../../..", L"/"},
    {L"a\\..", L""},
    {L"x\\\\\\y\\", L"x\\y\\"},
  };
  for (auto& c : cases) EXPECT_EQ(std::wstring(c.out), canon(c.in)) << c.in;

  wchar_t b[MAX_PATH];
  struct K { const wchar_t *dir, *file, *out; } combos[] = {
    {L"C:\\Root", L"Data\\file.txt", L"C:\\Root\\Data\\file.txt"},
    {L"C:\\Root\\Sub\\", L"..\\file.txt", L"C:\\Root\\file.txt"},
    {L"C:\\Root", L"\\abs.txt", L"C:\\abs.txt"},
    {L"C:\\Root", L"D:\\x", L"D:\\x"},
    {L"/home/u", L"f.txt", L"/home/u/f.txt"},
    {L"/home/u", L"", L"/home/u"},
  };
  for (auto& k : combos) {
    ASSERT_NE(nullptr, PathCombineW(b, k.dir, k.file)) << k.dir;
    EXPECT_STREQ(k.out, b) << k.dir << L" + " << k.file;
  }
  wcscpy(b, L"C:\\Root");
  EXPECT_TRUE(PathAppendW(b, L"\\sub\\f.txt"));
  EXPECT_STREQ(L"C:\\Root\\sub\\f.txt", b);
  std::wstring longName(MAX_PATH, L'x');
  EXPECT_FALSE(PathAppendW(b, longName.c_str()));
  EXPECT_STREQ(L"C:\\Root\\sub\\f.txt", b);
}

TEST(ShellPath, RelativePathTo) {
  struct C { const wchar_t* from; DWORD fa; const wchar_t* to; const wchar_t* out; } cases[] = {
    {L"C:\\Root", FILE_ATTRIBUTE_DIRECTORY, L"C:\\Root\\Data\\file.txt", L".\\Data\\file.txt"},
    {L"C:\\Root", FILE_ATTRIBUTE_DIRECTORY, L"C:\\Other\\file.txt", L"..\\Other\\file.txt"},
    {L"C:\\Root\\a.txt", 0, L"c:\\root\\b\\c.txt", L".\\b\\c.txt"},
    {L"C:\\A\\B\\C", FILE_ATTRIBUTE_DIRECTORY, L"C:\\A\\X", L"..\\..\\X"},
    {L"/home/u/p", FILE_ATTRIBUTE_DIRECTORY, L"/home/u/q/f", L"../q/f"},
  };
  wchar_t b[MAX_PATH];
  for (auto& c : cases) {
    ASSERT_TRUE(PathRelativePathToW(b, c.from, c.fa, c.to, 0)) << c.from;
    EXPECT_STREQ(c.out, b) << c.from << L" → " << c.to;
  }
  EXPECT_FALSE(PathRelativePathToW(b, L"C:\\a", FILE_ATTRIBUTE_DIRECTORY, L"D:\\a", 0));
}

TEST(ShellPath, PiecesTable) {
  struct C { const wchar_t *in, *fileName, *ext, *noSpec, *noExt; BOOL relative, root; } cases[] = {
    {L"C:\\a\\b.txt", L"b.txt", L".txt", L"C:\\a", L"C:\\a\\b", FALSE, FALSE},
    {L"C:\\a", L"a", L"", L"C:\\", L"C:\\a", FALSE, FALSE},
    {L"C:\\", L"C:\\", L"", L"C:\\", L"C:\\", FALSE, TRUE},
    {L"\\a.b\\c", L"c", L"", L"\\a.b", L"\\a.b\\c", FALSE, FALSE},
    {L"name.tar.gz", L"name.tar.gz", L".gz", L"", L"name.tar", TRUE, FALSE},
    {L"/home/u/f.cxx", L"f.cxx", L".cxx", L"/home/u", L"/home/u/f", FALSE, FALSE},
    {L"/", L"/", L"", L"/", L"/", FALSE, TRUE},
    {L"dir\\my file.x y", L"my file.x y", L"", L"dir", L"dir\\my file.x y", TRUE, FALSE},
  };
  for (auto& c : cases) {
    EXPECT_STREQ(c.fileName, PathFindFileNameW(c.in)) << c.in;
    EXPECT_STREQ(c.ext, PathFindExtensionW(c.in)) << c.in;
    wchar_t b[MAX_PATH];
    wcscpy(b, c.in);
    PathRemoveFileSpecW(b);
    EXPECT_STREQ(c.noSpec, b) << c.in;
    wcscpy(b, c.in);
    PathRemoveExtensionW(b);
    EXPECT_STREQ(c.noExt, b) << c.in;
    EXPECT_EQ(c.relative, PathIsRelativeW(c.in)) << c.in;
    EXPECT_EQ(c.root, PathIsRootW(c.in)) << c.in;
  }
  EXPECT_TRUE(PathIsRootW(L"\\\\server\\share"));
  EXPECT_TRUE(PathIsRootW(L"\\\\server\\share\\"));
  EXPECT_FALSE(PathIsRootW(L"\\\\server\\share\\x"));
  EXPECT_STREQ(L"b\\", PathFindFileNameW(L"C:\\a\\b\\"));
}

TEST(ShellPath, BackslashesExtensionsArgsAndSpecs) {
  wchar_t b[MAX_PATH];
  wcscpy(b, L"C:\\a");
  EXPECT_EQ(b + 5, PathAddBackslashW(b));
  EXPECT_STREQ(L"C:\\a\\", b);
  PathAddBackslashW(b);
  EXPECT_STREQ(L"C:\\a\\", b);
  PathRemoveBackslashW(b);
  EXPECT_STREQ(L"C:\\a", b);
  wcscpy(b, L"C:\\");
  PathRemoveBackslashW(b);
  EXPECT_STREQ(L"C:\\", b);
  wcscpy(b, L"/tmp/x");
  PathAddBackslashW(b);
  EXPECT_STREQ(L"/tmp/x/", b);
  wcscpy(b, L"C:\\a\\f.txt");
  EXPECT_TRUE(PathRenameExtensionW(b, L".dwg"));
  EXPECT_STREQ(L"C:\\a\\f.dwg", b);
  PathStripPathW(b);
  EXPECT_STREQ(L"f.dwg", b);
  wcscpy(b, L"\"C:\\Program Files\\x.exe\" -a \"b c\"");
  EXPECT_STREQ(L"-a \"b c\"", PathGetArgsW(b));
  PathRemoveArgsW(b);
  EXPECT_STREQ(L"\"C:\\Program Files\\x.exe\"", b);
  PathUnquoteSpacesW(b);
  EXPECT_STREQ(L"C:\\Program Files\\x.exe", b);
  struct M { const wchar_t *file, *spec; BOOL hit; } specs[] = {
    {L"C:\\dir\\A.DWG", L"*.dwg", TRUE},
    {L"C:\\dir\\a.dwg", L"*.dxf;*.dwg", TRUE},
    {L"C:\\dir\\a.dwg", L"*.dxf; *.DWG", TRUE},
    {L"C:\\dir\\a1.dwg", L"a?.dwg", TRUE},
    {L"C:\\dir\\a12.dwg", L"a?.dwg", FALSE},
    {L"noext", L"*.*", TRUE},
    {L"x.txt", L"*.dwg", FALSE},
  };
  for (auto& m : specs) EXPECT_EQ(m.hit, PathMatchSpecW(m.file, m.spec)) << m.file << L" " << m.spec;
}

TEST(ShellPath, ExistenceAndDirectories) {
  TempDir t;
  writeBytes(t / "File.txt", "x");
  EXPECT_TRUE(PathFileExistsW(t.w("file.TXT").c_str()));
  EXPECT_FALSE(PathFileExistsW(t.w("nope").c_str()));
  EXPECT_EQ((BOOL)FILE_ATTRIBUTE_DIRECTORY, PathIsDirectoryW(t.w().c_str()));
  EXPECT_FALSE(PathIsDirectoryW(t.w("File.txt").c_str()));
  EXPECT_TRUE(PathIsDirectoryW(L"C:\\"));
}

}  // namespace
