/*
 * Drives the Win32 file calls against real files in a temporary folder and checks both the result
 * and the last error, often looking at the same file through native calls as well. The last error
 * is read straight after the call it belongs to, since a later call may replace it. Openers that
 * might hang on a FIFO or socket run in child processes with a time limit, so a blocked one fails
 * its check and does not stop the run. The closing tests cover the native readers: which names
 * they take, and how a size bound acts.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include "testutil.h"

namespace {

// Short form for ordinary opens with default security and no special flags. Tests that need other
// flags call CreateFileW themselves, and native opens are written `::open` to tell the two apart.
// A share of 0 lets nobody else in while the handle is open.
HANDLE open(const std::wstring& p, DWORD access, DWORD share, DWORD disp) {
  return CreateFileW(p.c_str(), access, share, nullptr, disp, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(FileHandles, Dispositions) {
  TempDir t;
  std::wstring f = t.w("a.bin");
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(f, GENERIC_READ, 0, OPEN_EXISTING));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  // A missing folder on the way is told apart from a missing file in a folder that exists.
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(t.w("no/a.bin"), GENERIC_READ, 0, OPEN_EXISTING));
  EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
  // Creating a file does not create its folder.
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(t.w("no/a.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS));
  EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(f, GENERIC_WRITE, 0, TRUNCATE_EXISTING));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());

  // The five bytes written here serve the steps below: OPEN_ALWAYS has to keep them and
  // CREATE_ALWAYS has to cut them to none.
  HANDLE h = open(f, GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
  EXPECT_EQ(5u, n);
  EXPECT_TRUE(CloseHandle(h));
  // A handle closed twice is reported as invalid, not taken for a valid one.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());

  EXPECT_EQ(INVALID_HANDLE_VALUE, open(f, GENERIC_WRITE, 0, CREATE_NEW));
  EXPECT_EQ((DWORD)ERROR_FILE_EXISTS, GetLastError());

  h = open(f, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // The open succeeded and still sets an error code; this is how a caller learns that the file was
  // there already. It has to be read before GetFileSize.
  EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
  EXPECT_EQ(5u, GetFileSize(h, nullptr));
  CloseHandle(h);

  h = open(f, GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
  EXPECT_EQ(0u, GetFileSize(h, nullptr));
  CloseHandle(h);

  h = open(t.w("b.bin"), GENERIC_WRITE, 0, OPEN_ALWAYS);
  // A newly made file must clear the code, otherwise the ERROR_ALREADY_EXISTS of the step before
  // would be taken for this one.
  EXPECT_EQ(0u, GetLastError());
  CloseHandle(h);
}

TEST(FileHandles, ReadWriteSeekTruncate) {
  TempDir t;
  HANDLE h = open(t.w("f.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(4u, SetFilePointer(h, 4, nullptr, FILE_BEGIN));
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
  EXPECT_EQ(std::string("456"), std::string(buf, n));
  // Reading three bytes from 4 left the position at 7, and two back is 5. Two before the end of
  // ten bytes is 8.
  EXPECT_EQ(5u, SetFilePointer(h, -2, nullptr, FILE_CURRENT));
  EXPECT_EQ(8u, SetFilePointer(h, -2, nullptr, FILE_END));
  // This would land at 10 - 20 = -10. The refused move leaves the position at 8, which is why the
  // next read gets exactly two bytes.
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -20, nullptr, FILE_END));
  EXPECT_EQ((DWORD)ERROR_NEGATIVE_SEEK, GetLastError());
  ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));  // short read at the end is success
  EXPECT_EQ(2u, n);
  // At the end of the file a read succeeds with a count of 0; callers tell the end by the count
  // and not by a failure.
  ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
  EXPECT_EQ(0u, n);
  LARGE_INTEGER to, now;
  to.QuadPart = 6;
  ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
  EXPECT_EQ(6, now.QuadPart);
  // Cuts the file at the current position, so the move to 6 has to come first: ten bytes become
  // "012345".
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(6, size.QuadPart);
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
  EXPECT_EQ("012345", readBytes(t / "f.bin"));
}

TEST(FileHandles, AccessRightsAndReadOnly) {
  TempDir t;
  writeBytes(t / "r.txt", "data");
  HANDLE h = open(t.w("r.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  DWORD n;
  // The refusal comes from the access the handle was opened with; the file itself is still
  // writable at this point.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
  CloseHandle(h);
  chmod((t / "r.txt").c_str(), 0444);
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(t.w("r.txt"), GENERIC_WRITE, 0, OPEN_EXISTING));
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(t.w("r.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS));
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
  // A folder needs backup semantics and no write access.
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(t.w(), GENERIC_READ, 0, OPEN_EXISTING));
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
  // A wildcard is no valid name for opening, so the error is about the name, although "r.txt"
  // would match the pattern.
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(t.w("*.txt"), GENERIC_READ, 0, OPEN_EXISTING));
  EXPECT_EQ((DWORD)ERROR_INVALID_NAME, GetLastError());
}

TEST(FileHandles, ShareModes) {
  TempDir t;
  std::wstring f = t.w("s.txt");
  writeBytes(t / "s.txt", "abc");
  HANDLE a = open(f, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, a);
  HANDLE b = open(f, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(INVALID_HANDLE_VALUE, b);
  // Sharing has to hold for every open handle: both allow others to read only, so a request to
  // write is turned down although it is itself willing to share reading.
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(f, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
  // CREATE_ALWAYS must not truncate a file it may not share.
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(f, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
  EXPECT_EQ("abc", readBytes(t / "s.txt"));
  // Both readers must be gone before the next open, which wants to write and shares nothing.
  CloseHandle(a);
  CloseHandle(b);
  HANDLE c = open(f, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, c);
  // The newcomer shares reading and writing, but the open handle shares nothing, and that decides.
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(f, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
  CloseHandle(c);
}

TEST(FileHandles, CaseInsensitiveOpenAndDeleteOnClose) {
  TempDir t;
  writeBytes(t / "Mixed.Txt", "m");
  // The name on disk is "Mixed.Txt"; the lookup has to find it although the native file system may
  // tell case apart.
  HANDLE h = open(t.w("MIXED.TXT"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  h = CreateFileW(t.w("tmp.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // The file is there under its name while the handle is open and goes when that handle is closed.
  EXPECT_TRUE(exists(t / "tmp.bin"));
  CloseHandle(h);
  EXPECT_FALSE(exists(t / "tmp.bin"));
}

}  // namespace

namespace {

TEST(FileHandles, LargeFileSizesAndInformation) {
  TempDir t;
  int fd = ::open((t / "big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Chosen to need more than 32 bits: 5368709120 = 1 * 4294967296 + 1073741824, so the high half
  // is 1 and the low half 1073741824. Being sparse, it takes next to no disk space.
  ASSERT_EQ(0, ftruncate(fd, 5368709120LL));  // 5 GiB, sparse
  ::close(fd);
  HANDLE h = CreateFileW(t.w("big.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD high = 0;
  EXPECT_EQ(1073741824u, GetFileSize(h, &high));
  EXPECT_EQ(1u, high);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(1u, info.nFileSizeHigh);
  EXPECT_EQ(1073741824u, info.nFileSizeLow);
  EXPECT_EQ(1u, info.nNumberOfLinks);
  // Goes in as the high half of the distance and comes back as the high half of the new position.
  // With 16 below it the target is 4294967312, still inside the file; the call itself returns only
  // the low half.
  LONG moveHigh = 1;
  EXPECT_EQ(16u, SetFilePointer(h, 16, &moveHigh, FILE_BEGIN));
  EXPECT_EQ(1, moveHigh);
  FILETIME w;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &w));
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA d;
  ASSERT_TRUE(GetFileAttributesExW(t.w("BIG.BIN").c_str(), GetFileExInfoStandard, &d));
  EXPECT_EQ(1u, d.nFileSizeHigh);
  EXPECT_EQ(1073741824u, d.nFileSizeLow);
  // The write time read through the handle and the one read by name must be the same value, or
  // code that compares the two would see a change where there is none.
  EXPECT_EQ(0, CompareFileTime(&w, &d.ftLastWriteTime));
  EXPECT_FALSE(GetFileAttributesExW(t.w("none").c_str(), GetFileExInfoStandard, &d));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}

}  // namespace

// --- names that are no files ------------------------------------------------------------------
namespace {

// Runs f in a child process: its result, or -1 when it did not end within
// ms (it blocked) and was killed.
int InChildWithin(int ms, const std::function<int()>& f) {
  // The child works on a copy of the process, so the last error, errno and variables it sets are
  // not seen here. The function must judge the outcome itself and hand it back as its result.
  const pid_t pid = fork();
  // `_exit` leaves without running the parent's exit handlers or flushing its copied output
  // buffers. Only the low eight bits of the result get through, so it should be a small
  // non-negative number.
  if (pid == 0) _exit(f());
  for (int waited = 0; waited < ms; waited += 5) {
    int status = 0;
    // 100 marks a child ended by a signal, apart from the 0 and 1 the openers return and the -1
    // for a blocked one.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    usleep(5000);
  }
  kill(pid, SIGKILL);
  // Collects the killed child so that no zombie stays behind; SIGKILL cannot be caught, so this
  // wait is short.
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace

// A FIFO (with or without a writer), a socket or a device under a file's
// name is refused at once by every opener: none blocks, none reads or
// writes it, and the opener says "access denied" as Windows does for what
// is no file.
TEST(FileHandles, NamesThatAreNoFilesAreRefusedWithoutBlocking) {
  TempDir t;
  ASSERT_EQ(0, mkfifo((t / "fifo").c_str(), 0600));
  ASSERT_EQ(0, mkfifo((t / "fed").c_str(), 0600));
  // On Linux, opening a FIFO for both reading and writing does not wait for another end. Held
  // open, it also keeps the four bytes below in the pipe for the check after the loop.
  const int feeder = ::open((t / "fed").c_str(), O_RDWR | O_NONBLOCK);  // a writer that stays
  ASSERT_GE(feeder, 0);
  ASSERT_EQ(4, write(feeder, "data", 4));
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (t / "sock").c_str());
  ASSERT_EQ(0, bind(sock, (sockaddr*)&addr, sizeof addr));
  ASSERT_EQ(0, listen(sock, 1));
  const struct {
    const char* name;
    std::function<int(const std::string&)> open;  // 0: refused as it should be
  } openers[] = {
      {"CreateFileW read", [](const std::string& p) {
         HANDLE h = CreateFileW(ZkFromNative(p).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
         return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
       }},
      {"CreateFileW write, created always", [](const std::string& p) {
         HANDLE h = CreateFileW(ZkFromNative(p).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
         return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
       }},
      {"CreateFileW read and write, open always", [](const std::string& p) {
         HANDLE h = CreateFileW(ZkFromNative(p).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
         return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
       }},
      {"ZkOpenRegular", [](const std::string& p) {
         const int fd = ZkOpenRegular(p, O_RDONLY);
         return fd < 0 && errno == ZK_ENOTREGULAR ? 0 : 1;
       }},
      {"ZkReadNativeFile", [](const std::string& p) {
         // Starts with text in it so the check can see that a failed read empties the string and
         // does not hand back old content.
         std::string bytes = "old";
         return !ZkReadNativeFile(p, bytes) && GetLastError() == ERROR_ACCESS_DENIED && bytes.empty() ? 0 : 1;
       }},
      {"a profile", [](const std::string& p) {
         wchar_t out[16] = L"";
         // This call has no failure result for a file it cannot read; getting the default back is
         // the sign that nothing was read.
         GetPrivateProfileStringW(L"s", L"k", L"none", out, 16, ZkFromNative(p).c_str());
         return std::wstring(out) == L"none" ? 0 : 1;
       }},
      {"a copy's source", [&t](const std::string& p) {
         const std::string to = t / "copy";
         const BOOL ok = CopyFileW(ZkFromNative(p).c_str(), ZkFromNative(to).c_str(), FALSE);
         // Besides the error, the target must not have been created: a refused source leaves no
         // empty copy.
         return !ok && GetLastError() == ERROR_ACCESS_DENIED && access(to.c_str(), F_OK) != 0 ? 0 : 1;
       }},
  };
  for (const char* name : {"fifo", "fed", "sock", "/dev/null"}) {
    // The device is an absolute path and is used as it stands; the other names lie in the
    // temporary folder.
    const std::string path = name[0] == '/' ? std::string(name) : t / name;
    for (const auto& o : openers) {
      SCOPED_TRACE(std::string(name) + ", " + o.name);
      EXPECT_EQ(0, InChildWithin(2000, [&] { return o.open(path); })) << "-1: blocked";
    }
  }
  char left[8] = {};
  // All four bytes must still be there, so no opener took any. The descriptor does not block, so a
  // drained FIFO would fail this check and not hang it.
  EXPECT_EQ(4, read(feeder, left, sizeof left)) << "a refused open read the FIFO";
  close(feeder);
  close(sock);
  // A regular file still opens and reads.
  writeBytes(t / "plain", "plain");
  std::string bytes;
  EXPECT_TRUE(ZkReadNativeFile(t / "plain", bytes));
  EXPECT_EQ("plain", bytes);
  const int fd = ZkOpenRegular(t / "plain", O_RDONLY);
  ASSERT_GE(fd, 0);
  // The descriptor handed back must be in ordinary blocking mode, as the caller asked only for
  // O_RDONLY, and must close on exec so that programs started later do not inherit it.
  EXPECT_EQ(0, fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_NE(0, fcntl(fd, F_GETFD) & FD_CLOEXEC);
  close(fd);
  EXPECT_EQ(-1, ZkOpenRegular(t.path, O_RDONLY));
  // A folder has its own error, apart from the ZK_ENOTREGULAR given for FIFOs, sockets and
  // devices.
  EXPECT_EQ(EISDIR, errno);
}

// A whole file read with a bound: a larger one fails, or gives its start when asked to.
TEST(FileHandles, AWholeFileIsReadWithinItsBound) {
  TempDir t;
  writeBytes(t / "ten", "0123456789");
  std::string bytes;
  // Ten bytes against a bound of nine: without a flag to report a cut, a file over the bound is an
  // error and no part of it is given.
  EXPECT_FALSE(ZkReadNativeFile(t / "ten", bytes, 9));
  EXPECT_EQ((DWORD)ERROR_FILE_TOO_LARGE, GetLastError());
  EXPECT_TRUE(bytes.empty());
  BOOL cut = FALSE;
  EXPECT_TRUE(ZkReadNativeFile(t / "ten", bytes, 4, &cut));
  EXPECT_EQ("0123", bytes);
  EXPECT_TRUE(cut);
  // A file exactly as long as the bound is whole. The flag is still TRUE from the call before, so
  // this also shows that it is written on every success and not only on a cut.
  EXPECT_TRUE(ZkReadNativeFile(t / "ten", bytes, 10, &cut));
  EXPECT_EQ("0123456789", bytes);
  EXPECT_FALSE(cut);
  EXPECT_FALSE(ZkReadNativeFile(t / "none", bytes));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}
