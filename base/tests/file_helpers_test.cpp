// File and folder helpers: text files, listings, trees, temporary names,
// the clipboard's file lists, the shell, and saves that lose nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "BasaluneShell.h"
#include "StringOpr.h"
#include <zkwin.h>
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, because an ofstream cannot open a file in a folder that does
// not exist and would report nothing here.
void WriteNativeMakingFolders(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Directory order is unspecified, so the names are sorted before any comparison. Hidden files are
// listed too, so a temporary file left behind by a save would show up.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> v;
  for (auto& e : fs::directory_iterator(folder)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(TextFiles, RoundTripWithCrLfInTheAnsiCodePage) {
  TempDir dir;
  const CString path = dir.win() + L"list.txt";
  CStringArray lines;
  lines.Add(L"x");
  lines.Add(L"");
  lines.Add(L"尺寸 y");
  lines.Add(L"");
  ASSERT_EQ(1, CStringOpr::SaveTextFile(lines, path));
  // GBK bytes, CR LF after every line, no byte-order mark.
  EXPECT_EQ(std::string("x\r\n\r\n\xB3\xDF\xB4\xE7 y\r\n\r\n"), ReadNative(dir.native() + "/list.txt"));
  CStringArray back;
  // An element from before the load, which must not survive it.
  back.Add(L"old");
  ASSERT_EQ(1, CStringOpr::LoadTextFile(back, path));
  EXPECT_EQ(Items(lines), Items(back));
}

// A line the code page cannot hold turns the whole file into UTF-8 after a
// signature, which reading takes back; lines GBK holds stay GBK bytes.
TEST(TextFiles, CharactersBeyondTheCodePageComeBackWhole) {
  TempDir dir;
  const CString path = dir.win() + L"beyond.txt";
  struct Case {
    const char* what;
    std::vector<CString> lines;
    std::string bytes;  // empty: UTF-8 with its signature, checked by reading
  } cases[] = {
      {"German", {L"Straße?x", L"Größe-1|G|2014-5-20 9:30|"}, ""},
      {"emoji", {L"a", L"\U0001F600", L""}, ""},
      {"Cyrillic and Chinese (GBK holds both)", {L"Лестница", L"楼梯"},
       "\xA7\xAD\xA7\xD6\xA7\xE3\xA7\xE4\xA7\xDF\xA7\xDA\xA7\xE8\xA7\xD1\r\n\xC2\xA5\xCC\xDD\r\n"},
  };
  for (const Case& c : cases) {
    CStringArray lines;
    for (const CString& l : c.lines) lines.Add(l);
    ASSERT_EQ(1, CStringOpr::SaveTextFile(lines, path)) << c.what;
    const std::string bytes = ReadNative(dir.native() + "/beyond.txt");
    if (c.bytes.empty()) {
      // The expected bytes are built from the lines themselves: the signature, then each line in
      // UTF-8 with CR LF. The plain ASCII line in the emoji case goes the same way, since the
      // encoding is chosen for the whole file.
      std::string utf8 = "\xEF\xBB\xBF";
      for (const CString& l : c.lines) utf8 += ZkToUtf8(std::wstring(l.GetString(), l.GetLength())) + "\r\n";
      EXPECT_EQ(utf8, bytes) << c.what;
    } else {
      EXPECT_EQ(c.bytes, bytes) << c.what;
    }
    CStringArray back;
    ASSERT_EQ(1, CStringOpr::LoadTextFile(back, path)) << c.what;
    EXPECT_EQ(c.lines, Items(back)) << c.what;
  }
  // A hand-made UTF-8 file with its signature.
  WriteNativeMakingFolders(dir.native() + "/hand.txt", "\xEF\xBB\xBF" "Gr\xC3\xB6\xC3\x9F" "e\r\n\xF0\x9F\x98\x80");
  // The last line of this file has no line break and still has to come back as a line.
  CStringArray hand;
  ASSERT_EQ(1, CStringOpr::LoadTextFile(hand, dir.win() + L"hand.txt"));
  EXPECT_EQ((std::vector<CString>{L"Größe", L"\U0001F600"}), Items(hand));
}

TEST(TextFiles, ReadingRules) {
  TempDir dir;
  // A line feed ends a line and does not open another, so "a\n" is one line and "\n" is one empty
  // line. A CR is dropped only in front of a line feed; alone, as in "a\rb", it stays part of the
  // text.
  struct Case {
    std::string bytes;
    std::vector<CString> lines;
  } cases[] = {
      {"", {}},
      {"a", {L"a"}},
      {"a\n", {L"a"}},
      {"a\r\nb", {L"a", L"b"}},
      {"a\rb\n\n", {L"a\rb", L""}},
      {"\n", {L""}},
  };
  for (const Case& c : cases) {
    WriteNativeMakingFolders(dir.native() + "/t.txt", c.bytes);
    CStringArray out;
    out.Add(L"old");
    EXPECT_EQ(1, CStringOpr::LoadTextFile(out, dir.win() + L"t.txt"));
    EXPECT_EQ(c.lines, Items(out)) << c.bytes;
  }
  CStringArray kept;
  kept.Add(L"keep");
  // A failed load leaves the caller's array alone, while a successful one replaces its contents.
  EXPECT_EQ(0, CStringOpr::LoadTextFile(kept, dir.win() + L"missing.txt"));
  EXPECT_EQ(std::vector<CString>{L"keep"}, Items(kept));
  // An element holding a line feed comes back as two.
  CStringArray two;
  two.Add(L"a\nb");
  ASSERT_EQ(1, CStringOpr::SaveTextFile(two, dir.win() + L"n.txt"));
  CStringArray back;
  CStringOpr::LoadTextFile(back, dir.win() + L"n.txt");
  EXPECT_EQ((std::vector<CString>{L"a", L"b"}), Items(back));
  CStringArray none;
  ASSERT_EQ(1, CStringOpr::SaveTextFile(none, dir.win() + L"e.txt"));
  // No lines give a file of no bytes, without even a signature.
  EXPECT_EQ("", ReadNative(dir.native() + "/e.txt"));
}

// A save whose writing fails part-way (the file-size limit stops it) leaves
// the old file as it was and no stray file beside it.
TEST(TextFiles, InterruptedSaveKeepsTheOldFile) {
  TempDir dir;
  const std::string native = dir.native() + "/keep.txt";
  WriteNativeMakingFolders(native, "old line\r\n");
  const CString path = dir.win() + L"keep.txt";
  // The size limit applies to a whole process, so the saves run in a child and the test process
  // keeps its own limits.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal would kill the child at the limit. Ignored, it lets the write fail
    // with an error that the save has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // Each line is 49 characters plus CR LF, so 2000 of them need 102,000 bytes, and the byte
    // array needs 100,000. Both saves therefore fail part-way rather than at the start.
    struct rlimit lim = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    CStringArray big;
    for (int i = 0; i < 2000; i++) big.Add(L"a line that is long enough to pass the limit soon");
    const int textResult = CStringOpr::SaveTextFile(big, path);
    // A value that marks the save as not yet answered; both a return and an exception overwrite
    // it.
    int byteResult = 2;
    std::vector<BYTE> bytes(100000, 7);
    try {
      byteResult = CStringOpr::SaveByteArrayToFile(bytes.data(), static_cast<DWORD>(bytes.size()), path);
    } catch (CFileException* e) {
      // MFC throws exceptions by pointer, and the handler has to release them with Delete. A throw
      // counts as a failed save, like a result of 0.
      e->Delete();
      byteResult = 0;
    }
    // Leaves without unwinding, so the child does not run the TempDir destructor on the folder the
    // parent still checks. Both results share the exit code: 10 would mean that only the text save
    // claimed success, 1 only the byte save.
    _exit(textResult * 10 + byteResult);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ("old line\r\n", ReadNative(native));
  EXPECT_EQ(std::vector<std::string>{"keep.txt"}, Names(dir.native()));
}

TEST(PathParts, CombineAndSplit) {
  // A separator at the end of the first part and one at the start of the second shrink to one.
  EXPECT_EQ(CString(L"C:\\a\\b.txt"), CStringOpr::combinePathString(L"C:\\a\\", L"\\b.txt"));
  // An empty first part still gets the separator, so the result begins with a backslash.
  EXPECT_EQ(CString(L"\\b"), CStringOpr::combinePathString(L"", L"b"));
  CString out;
  CStringOpr::getPath(L"C:\\a\\b.txt", out);
  EXPECT_EQ(CString(L"C:\\a\\"), out);
  CStringOpr::getNameWithoutPath(L"C:\\a\\b.txt", out);
  EXPECT_EQ(CString(L"b"), out);
  CStringOpr::getNameExtWithoutPath(L"C:\\a\\b.txt", out);
  EXPECT_EQ(CString(L"b.txt"), out);
  EXPECT_EQ(CString(L".txt"), CStringOpr::getExt(L"C:\\a\\b.txt"));
  // Extensions compare without case. An empty extension accepts a name without one, but a path
  // ending in a separator is no file.
  EXPECT_EQ(1, CStringOpr::IsFile(L"C:\\a\\b.DWG", L".dwg"));
  EXPECT_EQ(0, CStringOpr::IsFile(L"C:\\a\\b.dxf", L".dwg"));
  EXPECT_EQ(0, CStringOpr::IsFile(L"C:\\a\\", L""));
  EXPECT_EQ(1, CStringOpr::IsFile(L"C:\\a\\b", L""));
}

TEST(PathParts, AbsoluteAndRelativeHelpers) {
  EXPECT_EQ(CString(L"C:\\Root\\Data\\f.txt"), CStringOpr::GetAbsolutePath(L"Data\\f.txt", L"C:\\Root\\x.dwg"));
  EXPECT_EQ(CString(L"C:\\Root\\f.txt"), CStringOpr::GetAbsolutePath(L"f.txt", L"C:\\Root\\"));
  EXPECT_EQ(CString(L"D:\\x.txt"), CStringOpr::GetAbsolutePath(L"D:\\x.txt", L"C:\\Root\\"));
  // The base folder works without a trailing separator, and the result does not start with one.
  EXPECT_EQ(CString(L"Data\\f.txt"), CStringOpr::GetRelativePath(L"C:\\Root\\Data\\f.txt", L"C:\\Root"));
}

TEST(FileSystem, ExistenceAndFolders) {
  TempDir dir;
  WriteNativeMakingFolders(dir.native() + "/f.txt", "x");
  fs::create_directories(dir.native() + "/sub");
  // A path with nothing behind it counts as a folder path; among these cases only the existing
  // file and the empty text give 0.
  EXPECT_EQ(1, CStringOpr::IsDirPath(dir.win() + L"missing"));
  EXPECT_EQ(0, CStringOpr::IsDirPath(dir.win() + L"f.txt"));
  EXPECT_EQ(1, CStringOpr::IsDirPath(dir.win() + L"sub"));
  EXPECT_EQ(1, CStringOpr::IsDirPath(L"C:\\"));
  EXPECT_EQ(0, CStringOpr::IsDirPath(L""));
  // Names match without case even on a case-sensitive file system, and wildcards are allowed.
  EXPECT_EQ(1, CStringOpr::FindFile(dir.win() + L"F.TXT"));
  EXPECT_EQ(1, CStringOpr::FindFile(dir.win() + L"*.txt"));
  EXPECT_EQ(0, CStringOpr::FindFile(dir.win() + L"*.dwg"));
  // The result 1 means the name is free to write. For an existing file a second argument of 0
  // gives 0 and leaves the file in place.
  EXPECT_EQ(1, CStringOpr::JustFileIsExsit(dir.win() + L"new.txt", 1));
  EXPECT_EQ(0, CStringOpr::JustFileIsExsit(dir.win() + L"f.txt", 0));
  EXPECT_TRUE(fs::exists(dir.native() + "/f.txt"));
}

TEST(FileSystem, AskBeforeOverwriting) {
  TempDir dir;
  WriteNativeMakingFolders(dir.native() + "/f.txt", "x");
  const CString path = dir.win() + L"f.txt";
  ZkScriptedAnswers answers;
  // The answer must be queued before the call that shows the prompt.
  answers.push(IDNO);
  EXPECT_EQ(0, CStringOpr::JustFileIsExsit(path, 1));
  EXPECT_TRUE(fs::exists(dir.native() + "/f.txt"));
  answers.push(IDYES);
  // Yes deletes the old file at once, so the caller finds the name free; No returns 0 and keeps
  // it.
  EXPECT_EQ(1, CStringOpr::JustFileIsExsit(path, 1));
  EXPECT_FALSE(fs::exists(dir.native() + "/f.txt"));
  const std::vector<ZkPrompt> shown = answers.shown();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(std::wstring((path + L"已存在，覆盖吗？").GetString()), shown[0].text);
  // The masks leave just the button set and the icon, so other message box flags do not matter
  // here.
  EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL | MB_ICONWARNING), shown[0].type & (MB_TYPEMASK | MB_ICONMASK));
}

TEST(TextFiles, SaveIntoAMissingFolderSaysSo) {
  TempDir dir;
  ZkScriptedAnswers answers;
  CStringArray lines;
  lines.Add(L"x");
  const CString path = dir.win() + L"none\\x.txt";
  EXPECT_EQ(0, CStringOpr::SaveTextFile(lines, path));
  // No answer was queued, yet the prompt is recorded with its text.
  const std::vector<ZkPrompt> shown = answers.shown();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(std::wstring((L"Could not open file " + path + L".\n").GetString()), shown[0].text);
}

TEST(TextFiles, ReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string native = dir.native() + "/ro.txt";
  WriteNativeMakingFolders(native, "kept\r\n");
  // On POSIX a rename over a file needs write permission on the folder, not on the file. A save
  // that writes a new file and renames it would get through unless the old file's own mode is
  // respected.
  chmod(native.c_str(), 0444);
  ZkScriptedAnswers answers;
  CStringArray lines;
  lines.Add(L"new");
  EXPECT_EQ(0, CStringOpr::SaveTextFile(lines, dir.win() + L"ro.txt"));
  EXPECT_EQ(1u, answers.shown().size());
  EXPECT_EQ("kept\r\n", ReadNative(native));
  // The refused save must not leave a second file next to the old one either.
  EXPECT_EQ(std::vector<std::string>{"ro.txt"}, Names(dir.native()));
}

TEST(Listings, SortedWithFilters) {
  TempDir dir;
  for (const char* f : {"b.dwg", "A.DWG", "c.dxf", "d.txt", "sub/e.dwg", "sub/deeper/f.DXF", "Sub2/g.dwg"})
    WriteNativeMakingFolders(dir.native() + "/" + f, "x");
  const CString root = dir.native().c_str();
  CStringArray files;
  files.Add(L"kept");
  // The result is the size of the array: six matches plus the element that was there before.
  // Filters are separated by a bar, work with or without the star and ignore case.
  EXPECT_EQ(7, CStringOpr::getFilesInFolder(root, files, 1, L"*.dwg|.dxf"));
  const CString r = root + L"\\";
  // The files of a folder come before those of its subfolders, both ordered without case.
  // Separators come out as backslashes although the root was given in native form.
  EXPECT_EQ((std::vector<CString>{L"kept", r + L"A.DWG", r + L"b.dwg", r + L"c.dxf", r + L"sub\\e.dwg",
                                   r + L"sub\\deeper\\f.DXF", r + L"Sub2\\g.dwg"}),
            Items(files));
  CStringArray flat;
  // Without recursion an empty filter lets all four files of the top folder through.
  EXPECT_EQ(4, CStringOpr::getFilesInFolder(root, flat, 0, L""));
  EXPECT_EQ(r + L"d.txt", flat[3]);
  CStringArray only;
  CStringArray filters;
  filters.Add(L".txt");
  EXPECT_EQ(1, CStringOpr::getFilesInFolder(root, only, filters, 1));
  CStringArray folders;
  folders.Add(L"junk");
  // This list is cleared first, unlike the file list, and holds direct children only, so "deeper"
  // is missing.
  EXPECT_EQ(2, CStringOpr::getSubFolderInFolder(root, folders));
  EXPECT_EQ((std::vector<CString>{r + L"sub", r + L"Sub2"}), Items(folders));
}

TEST(Trees, DeleteCopyAndPrune) {
  TempDir dir;
  // A name ending in a slash becomes an empty folder; the others become files holding their own
  // name, so a copy shows which source it came from.
  for (const char* f : {"src/a.txt", "src/d1/b.txt", "src/d1/d2/c.txt", "src/empty/x/"}) {
    if (std::string(f).back() == '/')
      fs::create_directories(dir.native() + "/" + f);
    else
      WriteNativeMakingFolders(dir.native() + "/" + f, f);
  }
  // Read-only, to check two things: the copy has to be writable, and deleting the original has to
  // work all the same.
  chmod((dir.native() + "/src/a.txt").c_str(), 0444);
  const CString src = dir.win() + L"src\\";
  const CString dst = dir.win() + L"dst\\";
  CStringArray list;
  list.Add(L"a.txt");
  list.Add(L"d1\\d2\\c.txt");
  // The trailing separator marks an entry as a folder.
  list.Add(L"empty\\");
  CStringOpr::CopyFilesAndDirs(list, src, dst);
  EXPECT_EQ("src/a.txt", ReadNative(dir.native() + "/dst/a.txt"));
  EXPECT_EQ("src/d1/d2/c.txt", ReadNative(dir.native() + "/dst/d1/d2/c.txt"));
  EXPECT_TRUE(fs::is_directory(dir.native() + "/dst/empty"));
  // d1 was created on the way to c.txt, but its other file was not in the list and stays behind.
  EXPECT_FALSE(fs::exists(dir.native() + "/dst/d1/b.txt"));
  EXPECT_NE(fs::perms::none, fs::status(dir.native() + "/dst/a.txt").permissions() & fs::perms::owner_write);

  // Files go; folders go only when empty.
  CStringArray del;
  del.Add(L"a.txt");
  del.Add(L"d1\\");
  del.Add(L"empty\\");
  CStringOpr::DeleteFilesAndDirs(del, src);
  EXPECT_FALSE(fs::exists(dir.native() + "/src/a.txt"));
  // d1 still holds files, so its entry in the list removes nothing.
  EXPECT_TRUE(fs::exists(dir.native() + "/src/d1/b.txt"));
  EXPECT_FALSE(fs::exists(dir.native() + "/src/empty"));

  // A link inside a deleted tree goes, its target stays.
  WriteNativeMakingFolders(dir.native() + "/outside/keep.txt", "k");
  fs::create_directory_symlink(dir.native() + "/outside", dir.native() + "/src/d1/link");
  // Pruning runs on a tree with files in it and must keep them; only the delete that follows takes
  // the whole tree.
  CStringOpr::DeleteEmptyDirectory(dir.win() + L"src");
  EXPECT_TRUE(fs::exists(dir.native() + "/src/d1/b.txt"));
  CStringOpr::DeleteDirectory(dir.win() + L"src");
  EXPECT_FALSE(fs::exists(dir.native() + "/src"));
  EXPECT_EQ("k", ReadNative(dir.native() + "/outside/keep.txt"));
}

// A link named as the folder to delete or prune is the link alone: deleting
// removes the link, pruning leaves it, and the folder it points to keeps
// every file and empty subfolder, with or without a trailing separator.
TEST(Trees, ALinkNamedAsTheFolderIsNeverFollowed) {
  TempDir dir;
  WriteNativeMakingFolders(dir.native() + "/outside/keep.txt", "k");
  WriteNativeMakingFolders(dir.native() + "/outside/sub/deeper.txt", "d");
  fs::create_directories(dir.native() + "/outside/empty");
  for (const wchar_t* name : {L"alias", L"alias\\", L"alias/"}) {
    SCOPED_TRACE(ZkToUtf8(name));
    // Each pass ends with the link deleted, so it is made anew for the next spelling of the name.
    fs::create_directory_symlink(dir.native() + "/outside", dir.native() + "/alias");
    CStringOpr::DeleteEmptyDirectory(dir.win() + name);
    EXPECT_TRUE(fs::is_symlink(dir.native() + "/alias"));
    EXPECT_TRUE(fs::is_directory(dir.native() + "/outside/empty"));
    CStringOpr::DeleteDirectory(dir.win() + name);
    // symlink_status looks at the link itself. A plain exists would follow it and could not tell a
    // removed link from a dangling one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.native() + "/alias")));
    EXPECT_EQ("k", ReadNative(dir.native() + "/outside/keep.txt"));
    EXPECT_EQ("d", ReadNative(dir.native() + "/outside/sub/deeper.txt"));
    EXPECT_TRUE(fs::is_directory(dir.native() + "/outside/empty"));
  }
}

TEST(TempFiles, PrivateFolderAndExclusiveNames) {
  // An empty name returns the temporary folder itself, with its trailing separator.
  const CString folder = CStringOpr::GetTempFilePath(L"", 1);
  ASSERT_FALSE(folder.IsEmpty());
  const wchar_t last = folder[folder.GetLength() - 1];
  EXPECT_TRUE(last == L'\\' || last == L'/');
  // A fresh GUID keeps files from earlier or parallel runs from taking the name and shifting the
  // numbers expected below.
  const CString name = L"zkbase-" + CStringOpr::GetGUID() + L".cxx";
  // With 0 the path is only put together. With 1 the file is created as well, which is why the
  // next request for the same name gets a 1 in front and the one after that a 2.
  EXPECT_EQ(folder + name, CStringOpr::GetTempFilePath(name, 0));
  const CString first = CStringOpr::GetTempFilePath(name, 1);
  EXPECT_EQ(folder + name, first);
  EXPECT_EQ(1, CStringOpr::FindFile(first));  // taken at once
  const CString second = CStringOpr::GetTempFilePath(name, 1);
  EXPECT_EQ(folder + L"1" + name, second);
  const CString third = CStringOpr::GetTempFilePath(name, 1);
  EXPECT_EQ(folder + L"2" + name, third);
  // The names lie in a folder that is not a TempDir of this test, so they are removed by hand.
  for (const CString& p : {first, second, third}) DeleteFileW(p);
}

TEST(Clipboard, FileListsRoundTrip) {
  CStringArray paths;
  paths.Add(L"C:\\a\\one.dwg");
  paths.Add(L"C:\\图纸\\two.dwg");
  // A second argument of 0 is a cut and 1 a copy; CheckClipboard hands the same value back.
  CStringOpr::CutOrCopyFiles(paths, 0);
  CStringArray got;
  got.Add(L"junk");
  int copy = 7;
  EXPECT_EQ(1, CStringOpr::CheckClipboard(NULL, got, copy));
  EXPECT_EQ(Items(paths), Items(got));
  EXPECT_EQ(0, copy);
  CStringOpr::CutOrCopyFiles(paths, 1);
  EXPECT_EQ(1, CStringOpr::CheckClipboard(NULL, got, copy));
  EXPECT_EQ(1, copy);
  // The ANSI list form: GBK paths, each ended by a NUL.
  const char list[] = "C:\\\xCD\xBC\\a.dwg\0D:\\b.dwg\0";
  // sizeof counts the terminator the compiler adds after the written \0, so one is taken off and
  // the length ends with the NUL of the second path.
  CStringOpr::CutOrCopyFiles(list, sizeof list - 1, 0);
  EXPECT_EQ(1, CStringOpr::CheckClipboard(NULL, got, copy));
  EXPECT_EQ((std::vector<CString>{L"C:\\图\\a.dwg", L"D:\\b.dwg"}), Items(got));
  EXPECT_EQ(0, copy);
  // A list longer than the old 4096-character buffer is kept whole.
  CStringArray many;
  // Each path has at least 46 characters, so 300 of them come to 13,800 or more.
  for (int i = 0; i < 300; i++) {
    CString p;
    p.Format(L"C:\\a rather long folder name\\file number %d.dwg", i);
    many.Add(p);
  }
  CStringOpr::CutOrCopyFiles(many, 1);
  EXPECT_EQ(1, CStringOpr::CheckClipboard(NULL, got, copy));
  EXPECT_EQ(Items(many), Items(got));
}

// A global, because RecordCall is a plain function without a place to keep the calls.
std::vector<ZkShellCall> g_calls;
void RecordCall(const ZkShellCall& c) { g_calls.push_back(c); }

TEST(Shell, OpenFolderOrSelectFileIsRecorded) {
  TempDir dir;
  WriteNativeMakingFolders(dir.native() + "/f.txt", "x");
  g_calls.clear();
  // The old recorder is put back before the first ASSERT, so a failing check cannot leave this one
  // installed for later tests.
  ZkShellRecorder old = ZkSetShellRecorder(RecordCall);
  EXPECT_EQ(1, CStringOpr::OpenDirSelectFile(dir.win() + L"f.txt", 1));
  EXPECT_EQ(1, CStringOpr::OpenDirSelectFile(dir.win(), 1));
  EXPECT_EQ(1, CStringOpr::OpenDirSelectFile(dir.win() + L"missing\\x", 1));
  // With 0 nothing is opened although the result is still 1. Of the five calls here four are
  // recorded, and the last one is prog.exe.
  EXPECT_EQ(1, CStringOpr::OpenDirSelectFile(dir.win() + L"f.txt", 0));
  CStringOpr::ShellExecuteExW(NULL, L"open", L"prog.exe", L"a \"b c\"", L"C:\\w", 5, 1);
  ZkSetShellRecorder(old);
  ASSERT_EQ(4u, g_calls.size());
  EXPECT_EQ(CString(L"explorer.exe"), g_calls[0].file);
  // An existing file is shown by asking Explorer to select it; a folder is opened directly.
  EXPECT_EQ(L"/select," + dir.win() + L"f.txt", g_calls[0].parameters);
  EXPECT_EQ(CString(L"OPEN"), g_calls[1].verb);
  EXPECT_EQ(dir.win(), g_calls[1].file);
  // The file does not exist, so its folder is opened instead, without checking that the folder
  // exists.
  EXPECT_EQ(dir.win() + L"missing\\", g_calls[2].file);
  EXPECT_EQ(CString(L"prog.exe"), g_calls[3].file);
  EXPECT_EQ(CString(L"a \"b c\""), g_calls[3].parameters);
  EXPECT_EQ(1, g_calls[3].wait);
}

}  // namespace
