/*
 * Runs the Win32 calls for finding files, handling folders, copying, moving, modules and shell
 * folders against real temporary folders on a host with libwin.so and libc.so.6. A test builds its
 * tree with mkdir and writeBytes, drives it through the wide-character calls, and checks the
 * result with exists, readBytes or another such call. Many paths are given in another case than
 * the one on disk, so lookup without case is tested along with the main subject. GetLastError is
 * read right after the call it belongs to, because a later call may change it. The current
 * directory and HOME are shared by the whole process, so changing them in a test reaches beyond
 * that test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>
#include "testutil.h"
#include "zkmodname.h"

namespace {

// Names come back in the order the search yields them, so callers can test sorting too. When the
// search cannot start, the result is empty and the reason stays in GetLastError for the caller to
// check.
std::vector<std::wstring> listing(const std::wstring& spec) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(spec.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  // FindFirstFileW has already filled fd with the first match, so the body must run before
  // FindNextFileW, or that match would be lost.
  do out.push_back(fd.cFileName);
  while (FindNextFileW(h, &fd));
  // FindNextFileW returns FALSE both at the end and on failure; only the last error tells them
  // apart, and it must be read before FindClose can change it.
  EXPECT_EQ((DWORD)ERROR_NO_MORE_FILES, GetLastError());
  EXPECT_TRUE(FindClose(h));
  return out;
}

TEST(Find, SortedWithoutCaseAndWildcards) {
  TempDir t;
  for (const char* n : {"b.TXT", "A.txt", "c.dwg", "_x.txt", "B2.txt", "noext", "中.txt"}) writeBytes(t / n, "1");
  mkdir((t / "Sub").c_str(), 0755);
  std::wstring dir = t.w();
  using V = std::vector<std::wstring>;
  // The order fits a comparison in lower case: '_' (0x5F) comes after 'A' (0x41) but before 'a'
  // (0x61), so _x.txt leads the letters. b.TXT precedes B2.txt because '.' sorts below '2'.
  EXPECT_EQ((V{L".", L"..", L"_x.txt", L"A.txt", L"b.TXT", L"B2.txt", L"c.dwg", L"noext", L"Sub", L"中.txt"}),
            listing(dir + L"\\*"));
  // As on Windows, *.* also takes names without a dot, so noext and Sub must appear in both lists.
  EXPECT_EQ(listing(dir + L"\\*"), listing(dir + L"\\*.*"));
  EXPECT_EQ((V{L"_x.txt", L"A.txt", L"b.TXT", L"B2.txt", L"中.txt"}), listing(dir + L"\\*.TXT"));
  // The question mark stands for exactly one character: _x.txt and B2.txt have two before the dot
  // and drop out, while 中 counts as one although it takes three bytes in UTF-8. The forward slash
  // works as a separator here.
  EXPECT_EQ((V{L"A.txt", L"b.TXT", L"中.txt"}), listing(dir + L"/?.txt"));
  // A pattern ending in a dot picks names without an extension, and the two dot entries count
  // among them.
  EXPECT_EQ((V{L".", L"..", L"noext", L"Sub"}), listing(dir + L"\\*."));
  EXPECT_EQ((V{L"Sub"}), listing(dir + L"\\sub"));  // exact name, found without case
  EXPECT_TRUE(listing(dir + L"\\*.xyz").empty());
  // The folder exists but nothing in it matches. A missing folder, checked next, gives
  // ERROR_PATH_NOT_FOUND instead.
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_TRUE(listing(dir + L"\\missing\\*").empty());
  EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
}

TEST(Find, EntryData) {
  TempDir t;
  writeBytes(t / "f.bin", std::string(1234, 'x'));
  mkdir((t / "d").c_str(), 0755);
  WIN32_FIND_DATAW fd;
  // The file is asked for as F.BIN, yet the entry must carry the name as stored on disk, f.bin.
  HANDLE h = FindFirstFileW((t.w() + L"\\F.BIN").c_str(), &fd);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_STREQ(L"f.bin", fd.cFileName);
  EXPECT_EQ(1234u, fd.nFileSizeLow);
  EXPECT_FALSE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFileW((t.w() + L"\\d").c_str(), &fd);
  EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

// The steps depend on each other: one folder and one file inside it go through each refusal in
// turn, and only the last steps really remove them.
TEST(Folders, CreateRemoveDeleteErrors) {
  TempDir t;
  std::wstring d = t.w("New");
  EXPECT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW((t.w() + L"\\NEW").c_str(), nullptr));
  EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
  // Only the last level is created, so with the parent "a" missing the call fails instead of
  // making both.
  EXPECT_FALSE(CreateDirectoryW(t.w("a/b").c_str(), nullptr));
  EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
  writeBytes(t / "New/f.txt", "x");
  EXPECT_FALSE(RemoveDirectoryW(d.c_str()));
  EXPECT_EQ((DWORD)ERROR_DIR_NOT_EMPTY, GetLastError());
  EXPECT_FALSE(RemoveDirectoryW(t.w("New/f.txt").c_str()));
  EXPECT_EQ((DWORD)ERROR_DIRECTORY, GetLastError());
  // A folder handed to DeleteFileW is refused as access denied, not reported as missing.
  EXPECT_FALSE(DeleteFileW(d.c_str()));
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
  // Set through F.TXT and read back through f.txt, so both spellings must reach the same file.
  EXPECT_TRUE(SetFileAttributesW(t.w("New/F.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesW(t.w("New/f.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(DeleteFileW(t.w("New/f.txt").c_str()));
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
  // The read-only mark has to go first, so that the next refusal comes from the open handle and
  // not from the attribute.
  EXPECT_TRUE(SetFileAttributesW(t.w("New/f.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(GetFileAttributesW(t.w("New/f.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  // The handle shares reading but not deletion, which is why DeleteFileW reports a sharing
  // violation until CloseHandle.
  HANDLE h = CreateFileW(t.w("New/f.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(DeleteFileW(t.w("New/f.txt").c_str()));
  EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
  CloseHandle(h);
  EXPECT_TRUE(DeleteFileW(t.w("New/f.txt").c_str()));
  EXPECT_FALSE(DeleteFileW(t.w("New/f.txt").c_str()));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_TRUE(RemoveDirectoryW(d.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(d.c_str()));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(t.w().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Folders, CopyAndMove) {
  TempDir t;
  writeBytes(t / "a.txt", "AAA");
  writeBytes(t / "b.txt", "BBB");
  // TRUE as the last argument means fail if the target exists, and B.TXT counts as the existing
  // b.txt.
  EXPECT_FALSE(CopyFileW(t.w("a.txt").c_str(), t.w("B.TXT").c_str(), TRUE));
  EXPECT_EQ((DWORD)ERROR_FILE_EXISTS, GetLastError());
  EXPECT_TRUE(CopyFileW(t.w("A.TXT").c_str(), t.w("b.txt").c_str(), FALSE));
  EXPECT_EQ("AAA", readBytes(t / "b.txt"));
  EXPECT_TRUE(CopyFileW(t.w("a.txt").c_str(), t.w("c.txt").c_str(), TRUE));
  EXPECT_EQ("AAA", readBytes(t / "c.txt"));
  EXPECT_FALSE(CopyFileW(t.w("zz.txt").c_str(), t.w("d.txt").c_str(), FALSE));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());

  // A plain move does not replace a target. The code is ERROR_ALREADY_EXISTS here, while the
  // refused copy above gave ERROR_FILE_EXISTS.
  EXPECT_FALSE(MoveFileW(t.w("a.txt").c_str(), t.w("b.txt").c_str()));
  EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
  EXPECT_TRUE(MoveFileExW(t.w("c.txt").c_str(), t.w("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(exists(t / "c.txt"));
  // Renaming to another case of the same name changes the case.
  EXPECT_TRUE(MoveFileW(t.w("a.txt").c_str(), t.w("A.TXT").c_str()));
  EXPECT_TRUE(exists(t / "A.TXT"));
  // Together with the check before it, this shows that the entry itself was renamed, not merely
  // found without case.
  EXPECT_FALSE(exists(t / "a.txt"));
  mkdir((t / "dir").c_str(), 0755);
  EXPECT_TRUE(MoveFileW(t.w("dir").c_str(), t.w("dir2").c_str()));
  EXPECT_TRUE(exists(t / "dir2"));
}

TEST(Folders, CurrentAndFullPath) {
  TempDir t;
  mkdir((t / "Work").c_str(), 0755);
  wchar_t old[1024];
  // Kept so that the last line can leave the temporary folder again; the working directory belongs
  // to the process, not to the test.
  ASSERT_GT(GetCurrentDirectoryW(1024, old), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(t.w("work").c_str()));
  wchar_t buf[1024];
  DWORD n = GetCurrentDirectoryW(1024, buf);
  // Entered as "work", reported as "Work": the current directory takes the spelling on disk.
  EXPECT_EQ(t.w("Work"), std::wstring(buf));
  EXPECT_EQ(n, wcslen(buf));
  // On success the return value leaves out the terminator; with a buffer of 3 it is the size
  // needed including it, hence n + 1.
  EXPECT_EQ(n + 1, GetCurrentDirectoryW(3, buf));  // too small: the size needed
  LPWSTR part = nullptr;
  n = GetFullPathNameW(L"sub\\..\\x.txt", 1024, buf, &part);
  // "sub\.." cancels out as text, though no folder sub was made. A path under the host's folders
  // gets a forward slash, while the drive path below keeps its backslashes.
  EXPECT_EQ(t.w("Work") + L"/x.txt", std::wstring(buf));
  ASSERT_NE(nullptr, part);
  // part points into buf at the last component, so it is valid only as long as buf is unchanged.
  EXPECT_STREQ(L"x.txt", part);
  GetFullPathNameW(L"C:\\a\\.\\b\\..\\c.txt", 1024, buf, nullptr);
  EXPECT_STREQ(L"C:\\a\\c.txt", buf);
  EXPECT_FALSE(SetCurrentDirectoryW(t.w("none").c_str()));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  SetCurrentDirectoryW(old);
}

TEST(Modules, PathsHandlesAndSymbols) {
  // The address of a function inside the library is enough to find its module. This handle is the
  // reference that the lookups by name must agree with.
  HMODULE self = ZkModuleOf((const void*)&GetACP);
  ASSERT_NE(nullptr, self);
  wchar_t buf[1024];
  DWORD n = GetModuleFileNameW(self, buf, 1024);
  ASSERT_GT(n, 0u);
  std::wstring lib(buf);
  EXPECT_NE(std::wstring::npos, lib.find(L"libwin.so"));
  EXPECT_EQ(L'/', lib[0]);
  EXPECT_EQ(self, GetModuleHandleW(L"libwin.so"));
  EXPECT_EQ(self, GetModuleHandleW(L"WIN.DLL"));
  EXPECT_EQ(nullptr, GetModuleHandleW(L"nothing-like-this.dll"));
  EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
  // The program itself.
  n = GetModuleFileNameW(nullptr, buf, 1024);
  EXPECT_NE(std::wstring::npos, std::wstring(buf).find(L"win_tests"));
  // listing is compiled into the test program, so its address must lead to the same module as a
  // null name.
  EXPECT_EQ(GetModuleHandleW(nullptr), ZkModuleOf((const void*)&listing));
  // Cut names: size returned, terminated, error set.
  wchar_t small[5];
  // Room for 5 holds 4 characters and the terminator; the return value is the buffer size, 5, not
  // the length stored.
  EXPECT_EQ(5u, GetModuleFileNameW(self, small, 5));
  EXPECT_EQ(4u, wcslen(small));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());

  // The library is already loaded, so the same handle must come back. FreeLibrary below balances
  // this load.
  HMODULE m = LoadLibraryW(lib.c_str());
  EXPECT_EQ(self, m);
  EXPECT_EQ(nullptr, GetProcAddress(m, "NoSuchFunction"));
  EXPECT_EQ((DWORD)ERROR_PROC_NOT_FOUND, GetLastError());
  HMODULE libc = GetModuleHandleW(L"libc.so.6");
  ASSERT_NE(nullptr, libc);
  EXPECT_EQ((FARPROC)(void*)&getpid, GetProcAddress(libc, "getpid"));
  // Still the code from the failed lookup of NoSuchFunction: a successful GetProcAddress does not
  // clear the last error.
  EXPECT_EQ((DWORD)ERROR_PROC_NOT_FOUND, GetLastError());
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(nullptr, LoadLibraryW(L"/nonexistent/x.dll"));
  EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
}

// A plug-in staged as "X.arx", built as libX.so or asked for as "X.dll" is
// one module, whichever name it was opened under.
TEST(Modules, FileNamesOfOneModule) {
  // The leading "lib", the ending and the case do not count, and the first two rows swap the sides
  // to show that order does not matter either. An empty name matches no module, and libc.so.6
  // differs from libc.so.
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } cases[] = {
      {L"Pravik.arx", L"libPravik.so", true},  {L"libPravik.so", L"Pravik.arx", true},
      {L"Pravik.arx", L"PRAVIK.ARX", true},    {L"Pravik.arx", L"Pravik.dll", true},
      {L"Pravik.arx", L"Pravik", true},        {L"Pravik.so", L"pravik.arx", true},
      {L"Pravik.arx", L"Quennit.arx", false},  {L"Pravik.arx", L"libQuennit.so", false},
      {L"Pravik.arx", L"Pravik2.arx", false},  {L"Pravik.arx", L"", false},
      {L"libc.so.6", L"libc.so.6", true},      {L"libc.so.6", L"libc.so", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.same, ZkSameModuleName(c.a, c.b)) << ZkToUtf8(c.a) << " / " << ZkToUtf8(c.b);
  // the library of this layer under the names the suite may use
  HMODULE self = ZkModuleOf((const void*)&GetACP);
  // The last name carries a Windows folder, which must not keep it from matching.
  for (const wchar_t* name : {L"libwin.so", L"win.dll", L"WIN.ARX", L"win", L"C:\\Sys17x64\\win.arx"})
    EXPECT_EQ(self, GetModuleHandleW(name)) << ZkToUtf8(name);
}

TEST(ShellFolders, XdgMappingAndCreateTree) {
  TempDir t;
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", t.path.c_str(), 1);
  // With this variable gone, the application data folder has to be derived from HOME, giving
  // .config under the temporary folder.
  unsetenv("XDG_CONFIG_HOME");
  wchar_t buf[MAX_PATH];
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, buf, CSIDL_APPDATA, TRUE));
  EXPECT_EQ(t.w(".config"), std::wstring(buf));
  EXPECT_TRUE(exists(t / ".config"));
  // S_FALSE means that the path was filled in but the folder does not exist. With
  // CSIDL_FLAG_CREATE the same request makes it and returns S_OK.
  EXPECT_EQ(S_FALSE, SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, buf));
  EXPECT_EQ(t.w("Documents"), std::wstring(buf));
  EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, buf));
  setenv("HOME", oldHome.c_str(), 1);

  // Unlike CreateDirectoryW, this makes all the missing levels at once, and it returns the error
  // code itself.
  EXPECT_EQ(ERROR_SUCCESS, SHCreateDirectoryExW(nullptr, t.w("x\\y\\z").c_str(), nullptr));
  EXPECT_TRUE(exists(t / "x/y/z"));
  EXPECT_EQ(ERROR_ALREADY_EXISTS, SHCreateDirectoryExW(nullptr, t.w("X\\Y").c_str(), nullptr));
  EXPECT_EQ(ERROR_BAD_PATHNAME, SHCreateDirectoryExW(nullptr, L"rel\\dir", nullptr));
}

TEST(ShellFolders, FileOperationTrees) {
  TempDir t;
  mkdir((t / "src").c_str(), 0755);
  mkdir((t / "src/sub").c_str(), 0755);
  writeBytes(t / "src/a.txt", "a");
  writeBytes(t / "src/sub/b.txt", "b");
  // pFrom is a list of names closed by an empty one, so it needs two terminators: one added here
  // and one from c_str(). The strings must also outlive the calls, as op only points at them.
  std::wstring from = t.w("src") + L'\0';
  std::wstring to = t.w("dst") + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT;
  EXPECT_EQ(0, SHFileOperationW(&op));
  EXPECT_EQ("b", readBytes(t / "dst/sub/b.txt"));
  std::wstring pattern = t.w("dst") + L"\\*.txt" + L'\0';
  op.wFunc = FO_DELETE;
  op.pFrom = pattern.c_str();
  op.pTo = nullptr;
  EXPECT_EQ(0, SHFileOperationW(&op));
  EXPECT_FALSE(exists(t / "dst/a.txt"));
  EXPECT_TRUE(exists(t / "dst/sub/b.txt"));
  // The same doubly terminated string that was the copy target now names the whole tree to delete.
  op.pFrom = to.c_str();
  EXPECT_EQ(0, SHFileOperationW(&op));
  EXPECT_FALSE(exists(t / "dst"));
}

}  // namespace
