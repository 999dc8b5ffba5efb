/*
 * Tests saving a file so that the target holds either the old or the new content whole. The save
 * functions pass a writer a handle to a temporary beside the target, and a writer that reports
 * success has its file put in the target's place. One form flushes before it returns; the
 * flush-later form makes the content visible at once and leaves the flush to a settling thread
 * that ZkFlushPendingSaves waits for. Tests compare content, mode, error code and the folder's
 * listing, since a leftover temporary would show there.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <stdexcept>
#include <vector>
#include "testutil.h"

namespace {

// Includes names starting with a dot, because the save's temporaries are hidden files. Sorted,
// since readdir gives no fixed order. The folder must exist.
std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) out.push_back(e->d_name);
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type.
mode_t modeOf(const std::string& p) {
  struct stat st;
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// The writer reports success only if all bytes went out; a short write thus counts as a failed
// save. An empty backup name means no backup.
BOOL save(const std::string& path, const std::string& data, const std::string& backup = "") {
  return ZkSaveNativeFile(path, [&](HANDLE h) {
    DWORD done = 0;
    return WriteFile(h, data.data(), (DWORD)data.size(), &done, nullptr) && done == data.size();
  }, backup);
}

BOOL saveLater(const std::string& path, const std::string& data) {
  return ZkSaveNativeFileFlushLater(path, [&](HANDLE h) {
    DWORD done = 0;
    return WriteFile(h, data.data(), (DWORD)data.size(), &done, nullptr) && done == data.size();
  });
}

}  // namespace

TEST(AtomicSave, NewFileAndReplacedFileKeepNothingButTheTarget) {
  TempDir t;
  // The mask is fixed so that the mode of a new file is known: 0666 without 022 is 0644. It
  // belongs to the process, hence the restore.
  mode_t um = umask(022);
  ASSERT_TRUE(save(t / "a.txt", "one"));
  EXPECT_EQ(0644u, modeOf(t / "a.txt"));
  umask(um);
  chmod((t / "a.txt").c_str(), 0640);
  ASSERT_TRUE(ZkSaveFile(t.w("a.txt"), "two!", 4));
  EXPECT_EQ("two!", readBytes(t / "a.txt"));
  EXPECT_EQ(0640u, modeOf(t / "a.txt"));  // the old file's mode is kept
  EXPECT_EQ(std::vector<std::string>{"a.txt"}, names(t.path));
}

TEST(AtomicSave, WideNamesAndEmptyContent) {
  TempDir t;
  ASSERT_TRUE(ZkSaveFile(t.w("图纸.dxf"), "", 0));
  EXPECT_TRUE(exists(t / "图纸.dxf"));
  EXPECT_EQ("", readBytes(t / "图纸.dxf"));
  EXPECT_FALSE(ZkSaveFile(L"", "x", 1));
  // Missing folders are not created; the save fails with the path error.
  EXPECT_FALSE(ZkSaveFile(t.w("no/such/folder/x.txt"), "x", 1));
  EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
}

// Replacing a file by its name would turn a link into a plain file, so the save has to follow the
// link first. The dangling link shows that its missing target is created. Both links are relative
// and resolve from their own folder; lstat looks at the link itself.
TEST(AtomicSave, SymbolicLinkStaysALinkAndItsTargetIsWritten) {
  TempDir t;
  writeBytes(t / "real.txt", "old");
  ASSERT_EQ(0, symlink("real.txt", (t / "link.txt").c_str()));
  ASSERT_EQ(0, symlink("missing.txt", (t / "dangling.txt").c_str()));
  ASSERT_TRUE(save(t / "link.txt", "new"));
  ASSERT_TRUE(save(t / "dangling.txt", "made"));
  struct stat st;
  ASSERT_EQ(0, lstat((t / "link.txt").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ("new", readBytes(t / "real.txt"));
  EXPECT_EQ("made", readBytes(t / "missing.txt"));
  ASSERT_EQ(0, lstat((t / "dangling.txt").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Replacing a file needs write permission on its folder, not on the file, so a read-only target is
// not refused by the system on its own. The same goes for a pipe or a socket, which a rename would
// simply displace. The listing before and after shows that a refusal leaves no temporary.
TEST(AtomicSave, TargetsThatAreNotWritableFilesAreRefused) {
  TempDir t;
  writeBytes(t / "ro.txt", "keep");
  chmod((t / "ro.txt").c_str(), 0444);
  mkdir((t / "folder").c_str(), 0755);
  mkfifo((t / "fifo").c_str(), 0644);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (t / "sock").c_str());
  ASSERT_EQ(0, bind(sock, (sockaddr*)&addr, sizeof addr));
  for (const char* name : {"ro.txt", "folder", "fifo", "sock"}) {
    SCOPED_TRACE(name);
    auto before = names(t.path);
    EXPECT_FALSE(save(t / name, "x"));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(before, names(t.path));
  }
  close(sock);
  EXPECT_EQ("keep", readBytes(t / "ro.txt"));
}

TEST(AtomicSave, FailuresLeaveTheOldFileAndNoTemporary) {
  struct Case {
    const char* what;
    std::function<BOOL(const std::string& path, const std::string& bak)> run;
    DWORD error;
  };
  const Case cases[] = {
      {"failure hook", [](const std::string& p, const std::string& b) { ZkFailNextSaves(1); return save(p, "new", b); },
       ERROR_WRITE_FAULT},
      {"flush later, failure hook",
       [](const std::string& p, const std::string&) { ZkFailNextSaves(1); return saveLater(p, "new"); },
       ERROR_WRITE_FAULT},
      {"flush later, writer gives up",
       [](const std::string& p, const std::string&) {
         // Writes a part and then gives up without setting an error, so the save supplies
         // ERROR_WRITE_FAULT. The half-written temporary must go.
         return ZkSaveNativeFileFlushLater(p, [](HANDLE h) { DWORD d; WriteFile(h, "ne", 2, &d, nullptr); return false; });
       },
       ERROR_WRITE_FAULT},
      {"writer gives up",
       [](const std::string& p, const std::string& b) {
         return ZkSaveNativeFile(p, [](HANDLE h) { DWORD d; WriteFile(h, "ne", 2, &d, nullptr); return false; }, b);
       },
       ERROR_WRITE_FAULT},
      {"writer sets its own error",
       [](const std::string& p, const std::string& b) {
         // An error set by the writer must reach the caller and not be replaced by the general
         // write fault.
         return ZkSaveNativeFile(p, [](HANDLE) { SetLastError(ERROR_DISK_FULL); return false; }, b);
       },
       ERROR_DISK_FULL},
      {"writer throws",
       [](const std::string& p, const std::string& b) {
         try {
           // The exception passes through the save to the caller, and cleanup must happen on that
           // way out too.
           return ZkSaveNativeFile(p, [](HANDLE) -> bool { throw std::runtime_error("boom"); }, b);
         } catch (const std::runtime_error&) {
           // Gives this case an error code to compare, so that the loop below can treat it like
           // the others.
           SetLastError(ERROR_GEN_FAILURE);
           return FALSE;
         }
       },
       ERROR_GEN_FAILURE},
  };
  for (const Case& c : cases) {
    // The flush-later cases ignore the backup name and simply run twice. A fresh folder for each
    // run keeps the listings independent.
    for (bool withBackup : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (withBackup ? " (backup)" : ""));
      TempDir t;
      writeBytes(t / "d.dxf", "old");
      EXPECT_FALSE(c.run(t / "d.dxf", withBackup ? t / "d.bak" : ""));
      EXPECT_EQ(c.error, GetLastError());
      EXPECT_EQ("old", readBytes(t / "d.dxf"));
      // Also proves that a failed save with a backup name makes no backup.
      EXPECT_EQ(std::vector<std::string>{"d.dxf"}, names(t.path));
      EXPECT_TRUE(save(t / "d.dxf", "new"));  // the hook is used up
      EXPECT_EQ("new", readBytes(t / "d.dxf"));
    }
  }
}

TEST(AtomicSave, TheTargetHoldsTheOldFileWhileTheWriterRuns) {
  TempDir t;
  writeBytes(t / "f.txt", "old");
  std::string seen;
  std::vector<std::string> during;
  ASSERT_TRUE(ZkSaveNativeFile(t / "f.txt", [&](HANDLE h) {
    seen = readBytes(t / "f.txt");
    // Two names are expected while the writer runs. The temporary sorts first, because a dot comes
    // before the letter f.
    during = names(t.path);
    DWORD d;
    return WriteFile(h, "new", 3, &d, nullptr) != FALSE;
  }));
  EXPECT_EQ("old", seen);
  ASSERT_EQ(2u, during.size());
  // rfind with position 0 can match only at the start, so 0 means that the name begins with this
  // prefix.
  EXPECT_EQ(0u, during[0].rfind(".f.txt~zksave.", 0)) << during[0];  // recognisable temporary beside it
  EXPECT_EQ("new", readBytes(t / "f.txt"));
}

TEST(AtomicSave, BackupKeepsTheOldFileAndReplacesAnOlderBackup) {
  TempDir t;
  // With no old file the backup name is left unused and the save still succeeds.
  ASSERT_TRUE(save(t / "d.dxf", "v1", t / "d.bak"));  // nothing to back up yet
  EXPECT_FALSE(exists(t / "d.bak"));
  chmod((t / "d.dxf").c_str(), 0640);
  ASSERT_TRUE(save(t / "d.dxf", "v2", t / "d.bak"));
  EXPECT_EQ("v1", readBytes(t / "d.bak"));
  // The backup carries the old file's mode as well as its content.
  EXPECT_EQ(0640u, modeOf(t / "d.bak"));
  ASSERT_TRUE(ZkSaveFile(t.w("d.dxf"), "v3", 2, t.w("d.bak")));
  EXPECT_EQ("v2", readBytes(t / "d.bak"));
  EXPECT_EQ("v3", readBytes(t / "d.dxf"));
  EXPECT_EQ((std::vector<std::string>{"d.bak", "d.dxf"}), names(t.path));
  // A backup name that is a folder fails the save before anything changes.
  mkdir((t / "x.bak").c_str(), 0755);
  EXPECT_FALSE(save(t / "d.dxf", "v4", t / "x.bak"));
  EXPECT_EQ("v3", readBytes(t / "d.dxf"));
}

TEST(AtomicSave, BackupOnAnotherFileSystemIsACopy) {
  struct stat a, b;
  // The test needs two different devices: neither a rename nor a hard link can cross between file
  // systems, so the old content has to be copied there.
  if (stat("/dev/shm", &a) != 0 || stat("/tmp", &b) != 0 || a.st_dev == b.st_dev) GTEST_SKIP() << "no second file system";
  TempDir t;
  char tmpl[] = "/dev/shm/zkwin-bak-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  std::string bak = std::string(tmpl) + "/d.bak";
  writeBytes(t / "d.dxf", "old");
  ASSERT_TRUE(save(t / "d.dxf", "new", bak));
  EXPECT_EQ("old", readBytes(bak));
  EXPECT_EQ("new", readBytes(t / "d.dxf"));
  // The copy must not leave a temporary in the backup's folder either.
  EXPECT_EQ(std::vector<std::string>{"d.bak"}, names(tmpl));
  unlink(bak.c_str());
  rmdir(tmpl);
}

TEST(AtomicSave, TemporaryOfAKilledSaveIsRemovedButOneInUseStays) {
  TempDir t;
  writeBytes(t / "f.txt", "old");
  // A stale temporary that is a second name of another file.
  writeBytes(t / "f.old", std::string(2 << 20, 'o'));
  // The contents are shared between both names. If the cleanup emptied the stale temporary instead
  // of unlinking its name, f.old would lose its 2 MiB.
  ASSERT_EQ(0, link((t / "f.old").c_str(), (t / ".f.txt~zksave.00000000000000aa").c_str()));
  const std::string killed = ".f.txt~zksave.0123456789abcdef";
  const std::string busy = ".f.txt~zksave.fedcba9876543210";
  const std::string other = ".g.txt~zksave.0123456789abcdef";
  for (const std::string& n : {killed, busy, other}) writeBytes(t / n, "partial");
  int held = open((t / busy).c_str(), O_RDONLY);
  // The lock marks a temporary as in use. flock belongs to the open file, so it also holds against
  // another open in this same process.
  ASSERT_EQ(0, flock(held, LOCK_EX));  // a save still writing it
  ASSERT_TRUE(save(t / "f.txt", "new"));
  EXPECT_FALSE(exists(t / killed));
  EXPECT_FALSE(exists(t / ".f.txt~zksave.00000000000000aa"));
  EXPECT_EQ(std::string(2 << 20, 'o'), readBytes(t / "f.old"));  // only the name goes
  EXPECT_TRUE(exists(t / busy));
  EXPECT_TRUE(exists(t / other));  // another target's
  // Closing drops the lock, so the next save may treat the file as abandoned and remove it.
  close(held);
  ASSERT_TRUE(save(t / "f.txt", "again"));
  EXPECT_FALSE(exists(t / busy));
}

TEST(AtomicSave, FlushLaterIsVisibleAtOnceAndWhole) {
  TempDir t;
  writeBytes(t / "p.ini", "old");
  chmod((t / "p.ini").c_str(), 0640);
  // Quick successive saves of one file and of several: each reader sees the
  // last complete content at once, before any flush.
  for (int round = 0; round < 20; ++round) {
    // The body grows from a few bytes to about 76 KiB, so a mix of old and new content would show
    // in the comparison.
    std::string body = "[s]\nv=" + std::to_string(round) + "\n" + std::string(4096 * round, 'x');
    ASSERT_TRUE(saveLater(t / "p.ini", body));
    EXPECT_EQ(body, readBytes(t / "p.ini"));
    ASSERT_TRUE(ZkSaveFileFlushLater(t.w("q" + std::to_string(round % 3) + ".ini"), body.data(), body.size()));
    EXPECT_EQ(body, readBytes(t / ("q" + std::to_string(round % 3) + ".ini")));
  }
  EXPECT_EQ(0640u, modeOf(t / "p.ini"));
  EXPECT_TRUE(ZkFlushPendingSaves());
  EXPECT_EQ((std::vector<std::string>{"p.ini", "q0.ini", "q1.ini", "q2.ini"}), names(t.path));
  // The file is the target's own, not a temporary still locked by the save.
  int fd = open((t / "p.ini").c_str(), O_RDONLY);
  // LOCK_NB turns a lock still held by the save into a failure instead of a hang.
  EXPECT_EQ(0, flock(fd, LOCK_EX | LOCK_NB));
  close(fd);
  // Refusals are those of the synchronous save.
  chmod((t / "p.ini").c_str(), 0444);
  EXPECT_FALSE(saveLater(t / "p.ini", "new"));
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_FALSE(ZkSaveFileFlushLater(L"", "x", 1));
}

TEST(AtomicSave, FlushLaterCleansATemporaryOfAKilledSave) {
  TempDir t;
  writeBytes(t / "p.ini", "old");
  const std::string killed = ".p.ini~zksave.0123456789abcdef";
  writeBytes(t / killed, "partial");
  ASSERT_TRUE(saveLater(t / "p.ini", "new"));
  // Listed before the flush is waited for, so the stale temporary must be gone when the save
  // returns.
  EXPECT_EQ((std::vector<std::string>{"p.ini"}), names(t.path));
  EXPECT_EQ("new", readBytes(t / "p.ini"));
  EXPECT_TRUE(ZkFlushPendingSaves());
}

TEST(AtomicSave, ExitWithFlushesPendingLeavesCompleteFiles) {
  TempDir t;
  const int count = 12;
  // The child's stderr goes to a file so that the test can check that it stayed empty. The handle
  // is closed before the file is read.
  HANDLE err = CreateFileW(t.w("stderr").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ZkSpawnOptions opt;
  opt.error = err;
  HANDLE h = ZkSpawn({ZK_CHILD_EXE, "savelater", t.path, std::to_string(count)}, opt);
  ASSERT_NE(nullptr, h);
  // The limit of 60000 ms turns a child stuck at exit into a failure.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 60000));  // exit must not hang
  DWORD code = 1;
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(0u, code);
  CloseHandle(h);
  CloseHandle(err);
  // Sizes and letters differ per file, so swapped or cut contents show: file 3 is 65539 times the
  // letter d.
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(std::string(65536 + i, (char)('a' + i % 26)), readBytes(t / ("f" + std::to_string(i) + ".ini"))) << i;
  // A save during the teardown, after the settling thread stopped, flushes itself.
  EXPECT_EQ("flushed=1 late=1", readBytes(t / "report"));
  EXPECT_EQ("late", readBytes(t / "late.ini"));
  EXPECT_EQ("", readBytes(t / "stderr"));
  for (const std::string& n : names(t.path)) EXPECT_EQ(std::string::npos, n.find("~zksave.")) << n;
}

// A large file replaced is freed later by the settling thread; meanwhile and
// afterwards the target holds the old or the new file whole, an older backup
// replaced goes the same way, and nothing stays behind under any name.
TEST(AtomicSave, ALargeReplacedFileIsFreedLaterAndLeavesNothing) {
  const std::string big(3 << 20, 'b'), bigger(4 << 20, 'c');
  struct Case {
    const char* what;
    bool backup, later, fail;
  };
  const Case cases[] = {
      {"plain", false, false, false},  {"with backup", true, false, false}, {"flush later", false, true, false},
      {"failed", false, false, true},  {"failed with backup", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string bak = c.backup ? t / "d.bak" : "";
    writeBytes(t / "d.dxf", big);
    if (c.backup) writeBytes(t / "d.bak", std::string(2 << 20, 'a'));  // an older backup, large too
    // Set just before the save, because the hook hits whichever save comes next.
    if (c.fail) ZkFailNextSaves(1);
    BOOL ok = c.later ? saveLater(t / "d.dxf", bigger) : save(t / "d.dxf", bigger, bak);
    EXPECT_EQ(!c.fail, ok != FALSE);
    EXPECT_EQ(c.fail ? big : bigger, readBytes(t / "d.dxf"));
    // A failed save must leave the older backup alone; a good one replaces it with the former
    // target.
    if (c.backup) EXPECT_EQ(c.fail ? std::string(2 << 20, 'a') : big, readBytes(t / "d.bak"));
    // Waits for the settling thread, so the listing below is taken after the replaced files have
    // been freed.
    EXPECT_TRUE(ZkFlushPendingSaves());
    std::vector<std::string> want{"d.dxf"};
    // Put in front because names returns a sorted list.
    if (c.backup) want.insert(want.begin(), "d.bak");
    EXPECT_EQ(want, names(t.path));
    // Clears the hook so that it cannot leak into the next case.
    ZkFailNextSaves(0);
  }
}

TEST(AtomicSave, SyncFilesFlushesWhatWasWrittenPlainly) {
  TempDir t;
  mkdir((t / "a").c_str(), 0700);
  mkdir((t / "a/b").c_str(), 0700);
  writeBytes(t / "a/one.txt", "1");
  writeBytes(t / "a/b/two.txt", "22");
  EXPECT_TRUE(ZkSyncFiles({t.w("a/one.txt"), t.w("a/b/two.txt")}, t.w()));
  // An empty list is a success, not an error.
  EXPECT_TRUE(ZkSyncFiles({}, t.w()));
  // A missing file fails the whole, after the others were flushed.
  SetLastError(0);
  EXPECT_FALSE(ZkSyncFiles({t.w("a/one.txt"), t.w("a/gone.txt"), t.w("a/b/two.txt")}));
  EXPECT_EQ((DWORD)ERROR_WRITE_FAULT, GetLastError());
  EXPECT_EQ("1", readBytes(t / "a/one.txt"));
  EXPECT_EQ("22", readBytes(t / "a/b/two.txt"));
}
