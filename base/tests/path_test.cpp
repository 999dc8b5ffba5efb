// The path object and the file-name helper.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "Path.h"
#include "StringOpr.h"
#include "test_util.h"

namespace {

// Follows paths through CPath, which splits a text into drive, folders, title, extension and
// arguments and builds new texts from these parts. Most tests work on the text alone; the one for
// file system queries uses a temporary folder on disk. CFileNameHelper and CStringOpr::SplitPath
// are covered as well, and they differ from CPath in details such as keeping forward slashes. An
// empty text is the usual answer when a part is absent or a conversion is not possible.
TEST(Path, DriveFolderTitleExtension) {
  CPath p(CString(L"C:\\Data\\Sub\\file.txt"));
  EXPECT_EQ(CString(L"C:"), p.GetDrive());
  // With -1 the whole folder part is returned, with a slash at both ends. An index from 0 gives
  // one bare folder name, and an index past the last gives an empty text.
  EXPECT_EQ(CString(L"\\Data\\Sub\\"), p.GetDir(-1));
  ASSERT_EQ(2, p.GetDirCount());
  EXPECT_EQ(CString(L"Data"), p.GetDir(0));
  EXPECT_EQ(CString(L"Sub"), p.GetDir(1));
  EXPECT_EQ(CString(L""), p.GetDir(2));
  EXPECT_EQ(CString(L"file"), p.GetFileTitle());
  EXPECT_EQ(CString(L"txt"), p.GetExtName());
  EXPECT_EQ(CString(L".txt"), p.GetExtension());
  EXPECT_EQ(CString(L"file.txt"), p.GetFileName());
  EXPECT_EQ(CString(L"C:\\Data\\Sub\\"), p.GetLocation());
  EXPECT_EQ(CString(L"C:\\Data\\Sub\\file.txt"), p.GetPath());
  EXPECT_EQ(0, p.IsRelativePath());
  EXPECT_NE(0, p.IsLocalPath());
  EXPECT_NE(0, p.IsFilePath());
  EXPECT_EQ(0, p.IsFileName());
  EXPECT_STREQ(L"C:\\Data\\Sub\\file.txt", static_cast<const wchar_t*>(p));
}

TEST(Path, FolderFormsAndBareNames) {
  // The closing slash alone marks this as a folder, and forward slashes come back as backslashes
  // from GetDir.
  CPath folder(CString(L"C:/Data/Sub/"));
  EXPECT_EQ(CString(L"\\Data\\Sub\\"), folder.GetDir(-1));
  EXPECT_EQ(0, folder.IsFilePath());
  // Without a closing slash, Sub would be taken for a file name. The second argument says that the
  // text is a folder.
  CPath asFolder(CString(L"C:\\Data\\Sub"), 1, 0);
  EXPECT_EQ(CString(L"\\Data\\Sub\\"), asFolder.GetDir(-1));
  EXPECT_EQ(0, asFolder.IsFilePath());
  CPath name(CString(L"file.txt"));
  EXPECT_EQ(1, name.IsFileName());
  // A name without any folder is a class of its own, not a relative path, and so it gets no
  // absolute path either.
  EXPECT_EQ(0, name.IsRelativePath());
  EXPECT_EQ(0, name.IsLocalPath());
  EXPECT_EQ(CString(L""), name.GetAbsolutePath(L"C:\\Root"));
  CPath rel(CString(L"a\\b\\f.txt"));
  EXPECT_EQ(1, rel.IsRelativePath());
  ASSERT_EQ(2, rel.GetDirCount());
  EXPECT_EQ(CString(L"a"), rel.GetDir(0));
  CPath quoted(CString(L"\"C:\\Program Files\\x.exe\""));
  EXPECT_EQ(CString(L"x"), quoted.GetFileTitle());
  // The quotes are left out when the path is split, and the second argument of GetPath puts them
  // back.
  EXPECT_EQ(CString(L"\"C:\\Program Files\\x.exe\""), quoted.GetPath(0, 1));
  CPath dots(CString(L"C:\\a\\archive.tar.gz"));
  EXPECT_EQ(CString(L"archive.tar"), dots.GetFileTitle());
  EXPECT_EQ(CString(L"gz"), dots.GetExtName());
  // One object serves several paths.
  dots = L"D:\\x\\y.dat";
  EXPECT_EQ(CString(L"D:\\x\\y.dat"), dots.GetPath());
  EXPECT_EQ(1, dots.GetDirCount());
}

TEST(Path, RootedPathsWithoutDriveAreAbsolute) {
  // Paths here are rooted at "/" as well as at a drive.
  CPath p(CString(L"/srv/data/f.txt"));
  EXPECT_EQ(0, p.IsRelativePath());
  EXPECT_EQ(CString(L"\\srv\\data\\"), p.GetDir(-1));
  ASSERT_EQ(2, p.GetDirCount());
  EXPECT_EQ(CString(L"srv"), p.GetDir(0));
  // The relative path keeps the slashes of the original text, unlike GetDir above. The base needs
  // no closing slash.
  EXPECT_EQ(CString(L"data/f.txt"), p.GetRelativePath(L"/srv"));
}

TEST(Path, AbsoluteAndRelative) {
  struct Case {
    const wchar_t* path;
    const wchar_t* base;
    const wchar_t* absolute;
  } abs[] = {
      {L"Data\\file.txt", L"C:\\Root", L"C:\\Root\\Data\\file.txt"},
      {L"..\\file.txt", L"C:\\Root\\Sub", L"C:\\Root\\file.txt"},
      {L"Data\\file.txt", L"", L""},
      {L"C:\\Abs\\file.txt", L"C:\\Root", L""},
  };
  // Each ".." takes one folder off the base, so C:\Root\Sub becomes C:\Root. An empty base or a
  // path that is already absolute gives an empty text.
  for (const Case& c : abs) EXPECT_EQ(CString(c.absolute), CPath(CString(c.path)).GetAbsolutePath(c.base)) << c.path;
  EXPECT_EQ(CString(L"Data\\file.txt"), CPath(CString(L"C:\\Root\\Data\\file.txt")).GetRelativePath(L"C:\\Root"));
  // The two paths share only the drive, so the result first leaves Root with one ".." and then
  // goes down into Other.
  EXPECT_EQ(CString(L"..\\Other\\file.txt"), CPath(CString(L"C:\\Other\\file.txt")).GetRelativePath(L"C:\\Root"));
  EXPECT_EQ(CString(L""), CPath(CString(L"Data\\file.txt")).GetRelativePath(L"C:\\Root"));
}

TEST(Path, Arguments) {
  // The third argument tells the object that arguments follow the path. Without it, the text is
  // not meant to be cut at the first blank.
  CPath p(CString(L"app.exe -a 5 /b \"x y\" c"), 0, 1);
  EXPECT_EQ(CString(L"app"), p.GetFileTitle());
  // A switch and the value after it form one entry, so the six words make three: a with 5, b with
  // "x y", and c without a switch.
  ASSERT_EQ(3, p.GetArgCount());
  // The second argument picks the half of the entry: 1 gives the switch name without its mark, 0
  // gives the value.
  EXPECT_EQ(CString(L"a"), p.GetArgument(0, 1));
  EXPECT_EQ(CString(L"5"), p.GetArgument(0, 0));
  EXPECT_EQ(CString(L"b"), p.GetArgument(1, 1));
  EXPECT_EQ(CString(L"x y"), p.GetArgument(1, 0));
  EXPECT_EQ(CString(L""), p.GetArgument(2, 1));
  EXPECT_EQ(CString(L"c"), p.GetArgument(2, 0));
  EXPECT_EQ(CString(L""), p.GetArgument(3, 0));
  // Case does not matter, and the mark in front may be left out.
  EXPECT_EQ(0, p.FindArgument(L"-A"));
  EXPECT_EQ(0, p.FindArgument(L"A"));
  EXPECT_EQ(1, p.FindArgument(L"/b"));
  EXPECT_EQ(-1, p.FindArgument(L"--"));
  EXPECT_EQ(-1, p.FindArgument(L"zz"));

  // Rebuilt from the list, the text comes back.
  CPath q;
  q.SetArguments(L"-a 5 /b \"x y\" c");
  ASSERT_EQ(3, q.GetArgCount());
  q.AddSetArgument(L"a", L"5");
  // Index -1 gives the complete text. The value with a blank in it gets its quotes back, and each
  // switch keeps the mark it came with.
  EXPECT_EQ(CString(L"-a 5 /b \"x y\" c"), q.GetArgument(-1, 0));
  // The entry is found in spite of the capital letter. Only its value changes, so the text still
  // says -a.
  q.AddSetArgument(L"-A", L"6");
  EXPECT_EQ(CString(L"-a 6 /b \"x y\" c"), q.GetArgument(-1, 0));
  q.AddSetArgument(L"-new", L"v");
  EXPECT_EQ(CString(L"-a 6 /b \"x y\" c -new v"), q.GetArgument(-1, 0));
  q.RemoveArgument(1);
  // There is no entry 9; the call must leave the list alone.
  q.RemoveArgument(9);
  EXPECT_EQ(CString(L"-a 6 c -new v"), q.GetArgument(-1, 0));
}

TEST(Path, BackSlashes) {
  EXPECT_EQ(CString(L"a\\"), CPath::AddBackSlash(L"a"));
  // The second argument chooses a forward slash, but a text that ends in either kind of slash is
  // left as it is.
  EXPECT_EQ(CString(L"a/"), CPath::AddBackSlash(L"a", 1));
  EXPECT_EQ(CString(L"a/"), CPath::AddBackSlash(L"a/"));
  // An empty text must stay empty, since a lone slash would mean the root folder.
  EXPECT_EQ(CString(L""), CPath::AddBackSlash(L""));
  // Only one slash is taken off, not all of them.
  EXPECT_EQ(CString(L"a\\"), CPath::RemoveBackSlash(L"a\\\\"));
  EXPECT_EQ(CString(L"a"), CPath::RemoveBackSlash(L"a/"));
}

TEST(Path, FileSystemQueries) {
  TempDir dir;
  const CString root = dir.win();
  CPath deep(root + L"A\\B\\C\\x.txt");
  EXPECT_EQ(0, deep.ExistLocation());
  // Makes the three missing folders in one call but not the file, which is why ExistFile still
  // gives 0.
  EXPECT_EQ(1, deep.CreateDirectorys());
  EXPECT_TRUE(std::filesystem::is_directory(dir.native() + "/A/B/C"));
  EXPECT_EQ(1, deep.ExistLocation());
  EXPECT_EQ(0, deep.ExistFile());
  // Starts at 7 to show that a failed query sets the size to 0 instead of leaving it alone.
  __int64 size = 7;
  EXPECT_EQ(0, deep.GetFileSize(size));
  EXPECT_EQ(0, size);

  // A sparse file of 5 GiB.
  const std::string big = dir.native() + "/A/B/C/x.txt";
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // ftruncate sets the length without writing data. The size is more than 32 bits can hold; cut to
  // 32 bits it would read as 1073741824.
  ASSERT_EQ(0, ::ftruncate(fd, 5368709120LL));
  ::close(fd);
  EXPECT_EQ(1, deep.ExistFile());
  EXPECT_EQ(1, deep.GetFileSize(size));
  EXPECT_EQ(5368709120LL, size);
  CTime t;
  EXPECT_EQ(1, deep.GetFileTime(t, 2));
  // The file is only moments old. An hour of slack is allowed, but a mistaken time zone of several
  // hours would still be noticed.
  EXPECT_LT(std::llabs(static_cast<long long>(t.GetTime() - CTime::GetCurrentTime().GetTime())), 3600LL);
  // A folder has no size; in folder form its location is the folder itself.
  CPath folder(root + L"A", 1, 0);
  EXPECT_EQ(1, folder.ExistLocation());
  EXPECT_EQ(0, folder.ExistFile());
  EXPECT_EQ(0, folder.GetFileSize(size));
  EXPECT_EQ(0, size);
  // The same folder without the folder form: the path now looks like a file named A, and still has
  // no size.
  EXPECT_EQ(0, CPath(root + L"A").GetFileSize(size));
  EXPECT_EQ(0, CPath(root + L"Z", 1, 0).ExistLocation());
}

TEST(FileNameHelper, SplitsNames) {
  CFileNameHelper h;
  CString out;
  h.setFullName(L"\\\\srv\\share\\dir\\f.txt");
  h.getPath(out);
  EXPECT_EQ(CString(L"\\\\srv\\share\\dir\\"), out);
  h.getNameWithoutPath(out);
  EXPECT_EQ(CString(L"f"), out);
  h.getNameExtWithoutPath(out);
  EXPECT_EQ(CString(L"f.txt"), out);
  h.getExt(out);
  EXPECT_EQ(CString(L".txt"), out);
  h.setFullName(L"C:\\a\\b.c.d");
  h.getPath(out);
  EXPECT_EQ(CString(L"C:\\a\\"), out);
  h.getExt(out);
  EXPECT_EQ(CString(L".d"), out);
  // A server name alone has no file part, so the whole text counts as the path.
  h.setFullName(L"\\\\srv");
  h.getPath(out);
  EXPECT_EQ(CString(L"\\\\srv"), out);
}

TEST(FileNameHelper, PartsAtTheLastSeparatorAndDot) {
  // With 1100 letters the split fails and all parts are empty, while the row with 1023 letters
  // still works.
  const std::wstring longName(1100, L'n');
  // Where name is null, the loop checks only that the name has 1023 characters.
  struct Case { std::wstring full; const wchar_t *path, *name, *ext; } cases[] = {
    {L"a.b\\c", L"a.b\\", L"c", L""},         // a dot in the folder is no extension
    {L"D:", L"D:", L"", L""},
    {L"D:x.y", L"D:", L"x", L".y"},
    {L"dir/.hidden", L"dir/", L"", L".hidden"},
    {L"a\\b\\", L"a\\b\\", L"", L""},
    {L"名字\\文件.图纸", L"名字\\", L"文件", L".图纸"},
    {L"C:\\" + longName + L".txt", L"", L"", L""},  // a part too long for the runtime's split: nothing
    {L"C:\\d\\" + longName.substr(0, 1023) + L".txt", L"C:\\d\\", nullptr, L".txt"},
  };
  for (const auto& c : cases) {
    CFileNameHelper h;
    h.setFullName(CString(c.full.c_str()));
    CString path, name, ext;
    h.getPath(path);
    h.getNameWithoutPath(name);
    h.getExt(ext);
    EXPECT_EQ(CString(c.path), path) << c.full.size();
    if (c.name) EXPECT_EQ(CString(c.name), name) << c.full.size();
    else EXPECT_EQ(name.GetLength(), 1023);
    EXPECT_EQ(CString(c.ext), ext) << c.full.size();
  }
}

TEST(SplitPath, RuntimeRules) {
  CString drive, dir, name, ext;
  CStringOpr::SplitPath(L"C:\\a\\b\\c.txt", &drive, &dir, &name, &ext);
  EXPECT_EQ(CString(L"C:"), drive);
  EXPECT_EQ(CString(L"\\a\\b\\"), dir);
  EXPECT_EQ(CString(L"c"), name);
  EXPECT_EQ(CString(L".txt"), ext);
  // The variables still hold the parts of the path before, so the missing folder and extension
  // have to be emptied by the call. Parts passed as NULL are skipped.
  CStringOpr::SplitPath(L"noext", NULL, &dir, &name, &ext);
  EXPECT_EQ(CString(L""), dir);
  EXPECT_EQ(CString(L"noext"), name);
  EXPECT_EQ(CString(L""), ext);
  CStringOpr::SplitPath(L"/usr/lib/x.so", &drive, &dir, NULL, NULL);
  EXPECT_EQ(CString(L""), drive);
  EXPECT_EQ(CString(L"/usr/lib/"), dir);
}

}  // namespace

namespace {

TEST(Path, TheProgramsCommandLineComesFromThePlatform) {
  ZkSetCommandLine(L"\"C:\\Program Files\\Zarnek\\Quennit.exe\" /open \"a b.dxf\"");
  CPath p;
  // Given 0u instead of a text, the object takes its path and arguments from the command line set
  // above.
  p.SetPath(0u);
  // The command line is shared by the whole process, so it is cleared at once. The checks below
  // work on what p has already stored.
  ZkSetCommandLine(L"");
  EXPECT_EQ(CString(L"Quennit"), p.GetFileTitle());
  EXPECT_EQ(CString(L"C:\\Program Files\\Zarnek\\"), p.GetLocation());
  ASSERT_EQ(1, p.GetArgCount());
  EXPECT_EQ(CString(L"a b.dxf"), p.GetArgument(0));
  EXPECT_EQ(CString(L"open"), p.GetArgument(0, 1));
}

}  // namespace
