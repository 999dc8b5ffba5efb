// CFile, CStdioFile, CMemFile and CFileFind on a temporary folder.
#include <afx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "test_folder.h"

namespace {

// Exercises the file classes mostly on real files in a test folder, which the fixture obtains
// before each test and removes with its contents afterwards. Tests put bytes in place and check
// results through standard streams rather than the classes under test, so a wrong conversion in
// both reading and writing cannot cancel itself out. Files are often reopened with other letter
// case or with backslashes, since both spellings must reach the same file. The memory-file test
// stands apart and needs no folder.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, which would otherwise build paths such
    // as "/a.txt" from an empty folder name.
    m_dir = ZkMakeTestFolder("zkfile");
    ASSERT_FALSE(m_dir.empty());
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + m_dir + "'";
    (void)std::system(cmd.c_str());
  }
  CString Path(const char* name) const { return CString((m_dir + "/" + name).c_str()); }
  // The same path written the Windows way.
  CString WinPath(const char* name) const {
    CString p = Path(name);
    // Replaces each slash, the folder's own included, but adds no drive letter: "/d/x.txt" becomes
    // "\d\x.txt".
    p.Replace(L'/', L'\\');
    return p;
  }
  std::string ReadBytes(const char* name) const {
    std::ifstream f(m_dir + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  void WriteBytes(const char* name, const std::string& bytes) const {
    std::ofstream f(m_dir + "/" + name, std::ios::binary);
    f << bytes;
  }
  std::string m_dir;
};

typedef TempDir FileTest;

}  // namespace

TEST_F(FileTest, OpenFailuresReportTheirCause) {
  CFile f;
  CFileException e;
  EXPECT_FALSE(f.Open(Path("missing.txt"), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_lOsError, 2);
  EXPECT_TRUE(e.m_strFileName == Path("missing.txt"));

  CFileException e2;
  // modeCreate may make a missing file but not its missing folder, so the cause differs from that
  // of a missing file.
  EXPECT_FALSE(f.Open(Path("nodir/x.txt"), CFile::modeCreate | CFile::modeWrite, &e2));
  EXPECT_EQ(e2.m_cause, CFileException::badPath);

  // A constructor cannot return FALSE, so it throws a CFileException pointer that the catcher must
  // release with Delete(). The starting -1 matches no cause, so the check also fails if nothing is
  // thrown.
  int cause = -1;
  try {
    CFile g(Path("missing.txt"), CFile::modeRead);
  } catch (CFileException* pe) {
    cause = pe->m_cause;
    pe->Delete();
  }
  EXPECT_EQ(cause, CFileException::fileNotFound);

  CStdioFile s;
  CFileException e3;
  EXPECT_FALSE(s.Open(Path("missing.txt"), CFile::modeRead | CFile::typeText, &e3));
  EXPECT_EQ(e3.m_cause, CFileException::fileNotFound);
  EXPECT_FALSE(f.Open(L"", CFile::modeRead));
}

TEST_F(FileTest, ReadWriteSeekLengthAndCaseInsensitivePath) {
  {
    // The inner block ends the writer's life, closing the file before it is opened again below.
    CFile f(Path("Data.BIN"), CFile::modeCreate | CFile::modeWrite);
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_TRUE(f.GetFileName() == L"Data.BIN");
    EXPECT_TRUE(f.GetFileTitle() == L"Data");
  }
  CFile f;
  ASSERT_TRUE(f.Open(WinPath("data.bin"), CFile::modeReadWrite | CFile::shareDenyNone));
  char buf[16] = {};
  EXPECT_EQ(f.Seek(6, CFile::begin), 6u);
  // Sixteen bytes are asked for, but from offset 6 of 11 only 5 remain. The zero-filled buffer
  // supplies the terminator that Read does not add.
  EXPECT_EQ(f.Read(buf, 16), 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(f.Read(buf, 16), 0u);
  f.SeekToBegin();
  // Writing overwrites in place: "hello world" becomes "Jello world", still 11 bytes long, until
  // SetLength(5) cuts it to "Jello".
  f.Write("J", 1);
  EXPECT_EQ(f.GetPosition(), 1u);
  EXPECT_EQ(f.SeekToEnd(), 11u);
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);
  f.Close();
  EXPECT_EQ(ReadBytes("Data.BIN"), "Jello");

  // modeNoTruncate keeps what is there; plain modeCreate empties it.
  {
    CFile g(Path("Data.BIN"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    EXPECT_EQ(g.GetLength(), 5u);
  }
  {
    CFile g(Path("Data.BIN"), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(g.GetLength(), 0u);
  }
}

TEST_F(FileTest, StaticRenameRemoveAndStatus) {
  WriteBytes("a.txt", "12345");
  CFileStatus st;
  ASSERT_TRUE(CFile::GetStatus(Path("A.TXT"), st));
  EXPECT_EQ(st.m_size, 5u);
  EXPECT_EQ(st.m_attribute & CFile::directory, 0);
  EXPECT_GT(st.m_mtime.GetTime(), 0);
  EXPECT_FALSE(CFile::GetStatus(Path("none.txt"), st));

  CFile::Rename(Path("a.txt"), Path("b.txt"));
  EXPECT_TRUE(CFile::GetStatus(Path("b.txt"), st));
  CFile::Remove(Path("b.txt"));
  EXPECT_FALSE(CFile::GetStatus(Path("b.txt"), st));
  int cause = -1;
  try {
    CFile::Remove(Path("b.txt"));
  } catch (CFileException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CFileException::fileNotFound);
}

TEST_F(FileTest, StdioTextModeConvertsLineEndsAndGbk) {
  {
    CStdioFile f(Path("t.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    // In text mode each "\n" goes out as CR LF, and each of the three Chinese characters as two
    // GBK bytes.
    f.WriteString(L"第一行\n");
    f.WriteString(L"two\n\nlast");
  }
  EXPECT_EQ(ReadBytes("t.txt"), std::string("\xB5\xDA\xD2\xBB\xD0\xD0\r\ntwo\r\n\r\nlast"));

  CStdioFile f;
  ASSERT_TRUE(f.Open(WinPath("T.TXT"), CFile::modeRead | CFile::typeText));
  CString line;
  std::vector<std::wstring> lines;
  while (f.ReadString(line)) lines.push_back(line.GetString());
  // The blank line comes back as an empty string with a TRUE result, so only the return value
  // marks the end. The last line counts although no line break follows it.
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"第一行", L"two", L"", L"last"}));
  EXPECT_FALSE(f.ReadString(line));
  EXPECT_TRUE(line.IsEmpty());
}

// A lead byte without its trail byte reads as one unknown character; the
// line break after it is not swallowed into the line.
TEST_F(FileTest, StdioStrayLeadBytesKeepTheLineBreaks) {
  // A decoder that took two bytes after each lead byte would eat the "\n" in the first case and
  // join both lines. The other cases put the stray byte before CR LF, after a complete character
  // and at the end of the file.
  struct Case {
    std::string bytes;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"a\xF8\n**b\n", {L"a\xFFFD", L"**b"}},
      {"a\xF8\r\nb", {L"a\xFFFD", L"b"}},
      {"\xB5\xDA\xF8\r\n\xB5\xDA", {L"第\xFFFD", L"第"}},
      {"x\xB5", {L"x\xFFFD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteBytes("s.txt", c.bytes);
    CStdioFile f(Path("s.txt"), CFile::modeRead | CFile::typeText);
    CString line;
    std::vector<std::wstring> lines;
    while (f.ReadString(line)) lines.push_back(line.GetString());
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(FileTest, StdioReadingEdgeCases) {
  WriteBytes("e.txt", std::string("a\rb\r\nend\n"));
  {
    CStdioFile f(Path("e.txt"), CFile::modeRead | CFile::typeText);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_TRUE(line == L"a\rb");  // a lone CR stays
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_TRUE(line == L"end");
    EXPECT_FALSE(f.ReadString(line));  // nothing after the last line end
  }
  {
    CStdioFile f(Path("e.txt"), CFile::modeRead | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_TRUE(line == L"end");
  }
  {
    CStdioFile f(Path("e.txt"), CFile::modeRead | CFile::typeBinary);
    CString line;
    f.ReadString(line);
    EXPECT_TRUE(line == L"a\rb\r");  // binary keeps the CR
  }
  {
    // The buffer form keeps the line feed and stops at nMax - 1 characters.
    CStdioFile f(Path("e.txt"), CFile::modeRead | CFile::typeText);
    // Room for three characters includes the terminator, so "a\rb\r\n" arrives in two pieces,
    // "a\r" and "b\n", the CR of the pair dropped.
    wchar_t buf[3];
    ASSERT_NE(f.ReadString(buf, 3), nullptr);
    EXPECT_STREQ(buf, L"a\r");
    ASSERT_NE(f.ReadString(buf, 3), nullptr);
    EXPECT_STREQ(buf, L"b\n");
    wchar_t big[16];
    ASSERT_NE(f.ReadString(big, 16), nullptr);
    EXPECT_STREQ(big, L"end\n");
    EXPECT_EQ(f.ReadString(big, 16), nullptr);
  }
  {
    CStdioFile f(Path("bin.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    f.WriteString(L"x\n");
  }
  EXPECT_EQ(ReadBytes("bin.txt"), "x\n");
  {
    // Text-mode Read folds CR LF as well.
    CStdioFile f(Path("e.txt"), CFile::modeRead);
    char buf[32] = {};
    // The file holds 9 bytes; the one CR LF pair loses its CR, giving 8, while the lone CR stays.
    EXPECT_EQ(f.Read(buf, 32), 8u);
    EXPECT_STREQ(buf, "a\rb\nend\n");
  }
}

TEST(MemFile, GrowsAttachesAndDetaches) {
  CMemFile mf(16);
  for (int i = 0; i < 100; i++) mf.Write(&i, sizeof(i));
  EXPECT_EQ(mf.GetLength(), 400u);
  // 400 - 8 = 392, which is the start of the int at index 98.
  mf.Seek(-8, CFile::end);
  int v = 0;
  EXPECT_EQ(mf.Read(&v, 4), 4u);
  EXPECT_EQ(v, 98);
  int cause = -1;
  try {
    mf.Seek(-1, CFile::begin);
  } catch (CFileException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CFileException::badSeek);
  // The read ended at 396, beyond the new length, so the position must come back to 8.
  mf.SetLength(8);
  EXPECT_EQ(mf.GetPosition(), 8u);
  // Detach hands the buffer to the caller, who must free it, and leaves the file empty.
  BYTE* p = mf.Detach();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(((int*)p)[1], 1);
  EXPECT_EQ(mf.GetLength(), 0u);
  free(p);

  BYTE fixed[4] = {1, 2, 3, 4};
  CMemFile attached(fixed, 4);
  EXPECT_EQ(attached.GetLength(), 4u);
  // The attached buffer counts as 4 bytes of content from the start, and writing overwrites it
  // from position 0. After "ab" the position is 2, so three more bytes would need 5 and must
  // throw.
  attached.Write("ab", 2);
  EXPECT_EQ(fixed[0], 'a');
  bool memErr = false;
  try {
    attached.Write("xyz", 3);  // a fixed buffer does not grow
  } catch (CMemoryException* e) {
    memErr = true;
    e->Delete();
  }
  EXPECT_TRUE(memErr);
}

TEST_F(FileTest, FindFileListsMatchesWithPaths) {
  WriteBytes("one.txt", "1");
  WriteBytes("Two.TXT", "22");
  WriteBytes("three.dat", "333");
  ASSERT_EQ(mkdir((m_dir + "/sub").c_str(), 0700), 0);

  CFileFind ff;
  std::set<std::wstring> names;
  // FindFile only starts the search; FindNextFile must run before the first match's details are
  // read. Its result tells whether another match follows, so the final match is handled in the
  // pass where it returns FALSE.
  BOOL more = ff.FindFile(WinPath("*.txt"));
  ASSERT_TRUE(more);
  while (more) {
    more = ff.FindNextFile();
    names.insert(ff.GetFileName().GetString());
    EXPECT_TRUE(ff.GetFilePath() == WinPath("") + ff.GetFileName());
    EXPECT_FALSE(ff.IsDirectory());
    if (ff.GetFileName() == L"Two.TXT") {
      EXPECT_EQ(ff.GetLength(), 2u);
      EXPECT_TRUE(ff.GetFileTitle() == L"Two");
      CTime t;
      EXPECT_TRUE(ff.GetLastWriteTime(t));
      EXPECT_GT(t.GetTime(), 0);
    }
  }
  // A set is compared because the order of the matches is not part of the check.
  EXPECT_EQ(names, (std::set<std::wstring>{L"one.txt", L"Two.TXT"}));

  bool sawSub = false, sawDots = false;
  more = ff.FindFile(Path("*"));
  while (more) {
    more = ff.FindNextFile();
    // Whether the dot entries are listed is noted but not required.
    if (ff.IsDots()) sawDots = true;
    if (ff.GetFileName() == L"sub") sawSub = ff.IsDirectory() != 0;
  }
  EXPECT_TRUE(sawSub);
  (void)sawDots;
  EXPECT_FALSE(ff.FindFile(Path("*.none")));
}
