/*
 * Checks the ini-file calls by writing raw bytes to a file in a fresh temporary folder, calling
 * the API and comparing either the value read back or the whole file byte for byte. Comparing
 * bytes is what shows that line ends, comments, encodings and undecodable text survive a write.
 * The grouped writes are tested against the single ones: the same changes are made to two files
 * both ways and the results must match. The ANSI code page, the count of saves to fail and the
 * pending flushes are shared across the process, so tests that set the code page to 936 end by
 * setting it to 0 again.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstring>
#include "testutil.h"

namespace {

std::wstring get(const std::wstring& file, const wchar_t* app, const wchar_t* key, const wchar_t* def = L"DEF",
                 DWORD size = 256, DWORD* count = nullptr) {
  // The filler makes unwritten places visible: the result is cut by the returned count, so a count
  // that runs past the text brings a NUL or '#' into the string and the comparison fails.
  std::vector<wchar_t> buf(size + 1, L'#');
  DWORD n = GetPrivateProfileStringW(app, key, def, buf.data(), size, file.c_str());
  if (count) *count = n;
  return std::wstring(buf.data(), n);
}

// Files (not folders) in the folder.
int filesIn(const TempDir& t) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((t.w() + L"/*").c_str(), &fd);
  int files = 0;
  // FindFirstFileW has already filled fd with the first entry, so it is tested before the next one
  // is fetched. The attribute check leaves out folders, "." and ".." among them.
  do if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return files;
}

TEST(Profile, ReadRules) {
  TempDir t;
  // Needed for the Name line, whose bytes become 中文 only when they are decoded as GBK.
  ZkSetAnsiCodePage(936);
  // GBK bytes for 中文 are D6 D0 CE C4.
  writeBytes(t / "s.ini",
             "; comment\r\n"
             "orphan=1\r\n"
             "[Main]\r\n"
             "  Size =  12abc  \r\n"
             "Quoted=\"  padded  \"\r\n"
             "Single='x'\r\n"
             "Half=\"open\r\n"
             ";Size=99\r\n"
             "Name=\xD6\xD0\xCE\xC4\r\n"
             "Empty=\r\n"
             "[ Other ]\r\n"
             "size=7\r\n");
  // Spelled in capitals although the file on disk is s.ini: file names are matched without regard
  // to case.
  std::wstring f = t.w("S.INI");
  // Names and values lose the blanks around them, then one matching pair of quotes goes, which is
  // why the padding inside "  padded  " stays and the unpaired quote of Half is kept. A line
  // starting with ';' is no key, so Size stays 12abc rather than 99. A key above the first
  // section, like orphan, belongs to none and cannot be found.
  struct Case { const wchar_t *app, *key, *want; } cases[] = {
    {L"Main", L"Size", L"12abc"},
    {L"MAIN", L"size", L"12abc"},
    {L"Main", L"Quoted", L"  padded  "},
    {L"Main", L"Single", L"x"},
    {L"Main", L"Half", L"\"open"},
    {L"Main", L"Name", L"中文"},
    {L"Main", L"Empty", L""},
    {L"other", L"SIZE", L"7"},
    {L"Main", L"orphan", L"DEF"},
    {L"Main", L"Missing", L"DEF"},
    {L"Nowhere", L"Size", L"DEF"},
  };
  for (auto& c : cases) EXPECT_EQ(c.want, get(f, c.app, c.key)) << c.app << L"/" << c.key;
  // The default loses its trailing blanks too, and a null default, on the next line, counts as
  // empty text.
  EXPECT_EQ(L"dflt", get(t.w("missing.ini"), L"Main", L"Size", L"dflt  "));
  EXPECT_EQ(L"", get(f, L"Main", L"Missing", nullptr));
  // Digits are read up to the first other character, so 12abc gives 12. A missing key gives the
  // default 5, but a key that is there without digits, like Single with x, gives 0.
  EXPECT_EQ(12u, GetPrivateProfileIntW(L"Main", L"Size", 5, f.c_str()));
  EXPECT_EQ(5u, GetPrivateProfileIntW(L"Main", L"Missing", 5, f.c_str()));
  EXPECT_EQ(0u, GetPrivateProfileIntW(L"Main", L"Single", 5, f.c_str()));
  ZkSetAnsiCodePage(0);
}

TEST(Profile, TruncationCounts) {
  TempDir t;
  writeBytes(t / "t.ini", "[A]\nkey=abcdefgh\nk2=v\n[B]\n[C]\n");
  std::wstring f = t.w("t.ini");
  DWORD n;
  // Five places hold four characters and the NUL; the count leaves the NUL out.
  EXPECT_EQ(L"abcd", get(f, L"A", L"key", L"", 5, &n));
  EXPECT_EQ(4u, n);
  wchar_t buf[32];
  // Section names: "A\0B\0C\0\0" is 7 characters.
  n = GetPrivateProfileSectionNamesW(buf, 32, f.c_str());
  // The count covers the NUL after each name but not the extra one that closes the list, hence 6
  // of the 7 characters.
  EXPECT_EQ(6u, n);
  EXPECT_EQ(0, std::wmemcmp(L"A\0B\0C\0\0", buf, 7));
  // With five places "A\0B\0" and the closing NUL just fit and C is dropped. A cut list reports
  // the size less two, here 3, which is how a caller can tell that it was cut.
  n = GetPrivateProfileSectionNamesW(buf, 5, f.c_str());
  EXPECT_EQ(3u, n);
  EXPECT_EQ(0, std::wmemcmp(L"A\0B\0\0", buf, 5));
  // A null key asks for the key names of the section: "key\0" is 4 and "k2\0" is 3, together 7.
  n = GetPrivateProfileStringW(L"a", nullptr, L"", buf, 32, f.c_str());
  EXPECT_EQ(7u, n);
  EXPECT_EQ(0, std::wmemcmp(L"key\0k2\0\0", buf, 8));
  // The section is there but has no keys, so the list is empty and begins with its NUL.
  n = GetPrivateProfileStringW(L"B", nullptr, L"", buf, 32, f.c_str());
  EXPECT_EQ(0u, n);
  EXPECT_EQ(0, buf[0]);
  // Whole lines this time: "key=abcdefgh\0" is 13 and "k2=v\0" is 5, so the count is 18, and the
  // comparison takes in the closing NUL as the 19th.
  n = GetPrivateProfileSectionW(L"A", buf, 32, f.c_str());
  EXPECT_EQ(0, std::wmemcmp(L"key=abcdefgh\0k2=v\0\0", buf, 19));
  EXPECT_EQ(18u, n);
}

TEST(Profile, WritesPlaceKeysAndSections) {
  TempDir t;
  std::wstring f = t.w("w.ini");
  ASSERT_TRUE(WritePrivateProfileStringW(L"Main", L"A", L"1", f.c_str()));
  // A file made by a write gets CRLF line ends and no blank line before its first section.
  EXPECT_EQ("[Main]\r\nA=1\r\n", readBytes(t / "w.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Second", L"X", L"中文", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"main", L"B", L"2", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"MAIN", L"a", L"one", f.c_str()));
  // B goes to the end of its own section, not to the end of the file, and the names keep the
  // spelling they were first written with, although later calls used main, MAIN and a. No code
  // page is set in this test, so the GBK bytes come from the one in force without a setting.
  EXPECT_EQ("[Main]\r\nA=one\r\nB=2\r\n[Second]\r\nX=\xD6\xD0\xCE\xC4\r\n", readBytes(t / "w.ini"));
  // Deleting a key, then a section; deleting what is missing changes nothing.
  ASSERT_TRUE(WritePrivateProfileStringW(L"Main", L"A", nullptr, f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Main", L"Nope", nullptr, f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Second", nullptr, nullptr, f.c_str()));
  EXPECT_EQ("[Main]\r\nB=2\r\n", readBytes(t / "w.ini"));
  // Deleting from a file that does not exist succeeds and must not create it.
  EXPECT_TRUE(WritePrivateProfileStringW(L"X", nullptr, nullptr, t.w("none.ini").c_str()));
  EXPECT_FALSE(exists(t / "none.ini"));
  // A missing file is created by a write, a missing folder is not.
  EXPECT_FALSE(WritePrivateProfileStringW(L"X", L"k", L"v", t.w("nodir/x.ini").c_str()));
}

TEST(Profile, NamesWithBlanksAroundThemAreTheirTrimmedNames) {
  TempDir t;
  std::wstring f = t.w("b.ini");
  // written twice: one entry, found under either spelling
  ASSERT_TRUE(WritePrivateProfileStringW(L"View", L"m_sCurFile ", L"one", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"View", L"m_sCurFile ", L"two", f.c_str()));
  // Now the blanks are around the section name; this must still land in the entry made above and
  // not open a second View.
  ASSERT_TRUE(WritePrivateProfileStringW(L" View ", L"m_sCurFile", L"three", f.c_str()));
  EXPECT_EQ(L"three", get(f, L"View", L"m_sCurFile "));
  EXPECT_EQ(L"three", get(f, L"View", L" m_sCurFile"));
  EXPECT_EQ(L"three", get(f, L" View", L"m_sCurFile"));
  const std::string text = readBytes(t / "b.ini");
  EXPECT_EQ(std::string::npos, text.find("one")) << text;
  // The first and the last place found are the same exactly when the name occurs once; the reads
  // above have shown that it is there at all.
  EXPECT_EQ(text.find("m_sCurFile"), text.rfind("m_sCurFile")) << text;
  EXPECT_EQ(text.find("View"), text.rfind("View")) << text;
}

TEST(Profile, NewKeyGoesBeforeBlankLinesAndCommentsStay) {
  TempDir t;
  writeBytes(t / "c.ini", "[A]\n; keep me\nk=1\n\n[B]\nz=0\n");
  std::wstring f = t.w("c.ini");
  ASSERT_TRUE(WritePrivateProfileStringW(L"a", L"new", L"v", f.c_str()));
  // The new key follows the last line of the section that has text, so the blank line goes on
  // separating it from [B].
  EXPECT_EQ("[A]\n; keep me\nk=1\nnew=v\n\n[B]\nz=0\n", readBytes(t / "c.ini"));  // LF file stays LF
}

TEST(Profile, SimulatedFailureKeepsOldFile) {
  TempDir t;
  writeBytes(t / "f.ini", "[A]\r\nk=old\r\n");
  // Makes just the next save fail. The second write below goes through without a reset, as the
  // count is used up by then.
  ZkFailNextSaves(1);
  EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"k", L"new", t.w("f.ini").c_str()));
  EXPECT_EQ("[A]\r\nk=old\r\n", readBytes(t / "f.ini"));
  // No temporary file is left behind.
  EXPECT_EQ(1, filesIn(t));
  EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"k", L"new", t.w("f.ini").c_str()));
  EXPECT_EQ("[A]\r\nk=new\r\n", readBytes(t / "f.ini"));
}

// A write is complete and readable the moment it returns, its flush to the
// disk still to come: a flag written 1 then 0 again and again, as a script
// run does, and the other forms of write, each read back at once.
TEST(Profile, WritesAreWholeAndReadableAtOnce) {
  // Flushes of earlier tests' saves (in this process) are theirs to report.
  ZkFlushPendingSaves();
  TempDir t;
  const std::wstring f = t.w("Frame.ini");
  writeBytes(t / "Frame.ini", "[Main]\r\nName=x\r\n");
  for (int i = 0; i < 50; ++i) {
    // Even rounds write 1 and odd ones 0. The last round is 49, so the file ends with 0, which the
    // final check relies on.
    const wchar_t* value = i % 2 ? L"0" : L"1";
    ASSERT_TRUE(WritePrivateProfileStringW(L"RunJScriptState", L"IsBulidScript", value, f.c_str()));
    ASSERT_EQ(value, get(f, L"RunJScriptState", L"IsBulidScript"));
    // The bytes are compared as well as the value, since a second copy of the key or section would
    // go unnoticed by a read that finds the right one first.
    ASSERT_EQ(std::string("[Main]\r\nName=x\r\n[RunJScriptState]\r\nIsBulidScript=") + (i % 2 ? "0" : "1") + "\r\n",
              readBytes(t / "Frame.ini"));
  }
  // The cases share one file and each starts from what the one before left, so their order
  // matters: the key that is deleted was put there by the section write.
  struct Case {
    const char* name;
    BOOL (*write)(const std::wstring& f);
    const char* after;
  } cases[] = {
      {"key in a new file", [](const std::wstring& f) { return WritePrivateProfileStringW(L"A", L"k", L"v", f.c_str()); },
       "[A]\r\nk=v\r\n"},
      {"section", [](const std::wstring& f) { return WritePrivateProfileSectionW(L"B", L"x=1\0y=2\0", f.c_str()); },
       "[A]\r\nk=v\r\n[B]\r\nx=1\r\ny=2\r\n"},
      {"deleted key", [](const std::wstring& f) { return WritePrivateProfileStringW(L"B", L"x", nullptr, f.c_str()); },
       "[A]\r\nk=v\r\n[B]\r\ny=2\r\n"},
      {"deleted section",
       [](const std::wstring& f) { return WritePrivateProfileStringW(L"A", nullptr, nullptr, f.c_str()); },
       "[B]\r\ny=2\r\n"},
  };
  const std::wstring g = t.w("new.ini");
  // One pass over the same new.ini, with no fresh folder per case as in other tests.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.write(g));
    EXPECT_EQ(c.after, readBytes(t / "new.ini"));
  }
  EXPECT_EQ(L"2", get(g, L"B", L"y"));
  // Only the two files: no temporary of a save is left beside them.
  EXPECT_EQ(2, filesIn(t));
  // The flushes that followed changed nothing.
  EXPECT_TRUE(ZkFlushPendingSaves());
  EXPECT_EQ("[B]\r\ny=2\r\n", readBytes(t / "new.ini"));
  EXPECT_EQ(L"0", get(f, L"RunJScriptState", L"IsBulidScript"));
}

// A write that leaves the file's bytes as they are does not replace the file
// (same inode, same time); one that changes them replaces it whole.
TEST(Profile, UnchangedWritesLeaveTheFileAlone) {
  // The write is a plain function pointer, so the lambdas can capture nothing and get the file
  // name as their argument.
  struct Case {
    const char* name;
    BOOL (*write)(const std::wstring& f);
    bool changes;
    const char* after;
  };
  const char* before = "[A]\r\nk=1\r\nm=two\r\n[B]\r\nz=0\r\n";
  const Case cases[] = {
      {"same value", [](const std::wstring& f) { return WritePrivateProfileStringW(L"A", L"k", L"1", f.c_str()); },
       false, nullptr},
      {"same value, other case of names",
       [](const std::wstring& f) { return WritePrivateProfileStringW(L"a", L"M", L"two", f.c_str()); }, false,
       nullptr},
      {"same section", [](const std::wstring& f) { return WritePrivateProfileSectionW(L"B", L"z=0\0", f.c_str()); },
       false, nullptr},
      {"new value", [](const std::wstring& f) { return WritePrivateProfileStringW(L"A", L"k", L"2", f.c_str()); },
       true, "[A]\r\nk=2\r\nm=two\r\n[B]\r\nz=0\r\n"},
      {"new key", [](const std::wstring& f) { return WritePrivateProfileStringW(L"B", L"y", L"1", f.c_str()); },
       true, "[A]\r\nk=1\r\nm=two\r\n[B]\r\nz=0\r\ny=1\r\n"},
      {"keys written together, same values",
       [](const std::wstring& f) {
         // K finds the existing k, and removing gone, which is not there, counts as no change. The
         // entry order differs from the file's and must not cause a rewrite either.
         return ZkWriteProfileStrings(L"A", {{L"m", L"two"}, {L"K", L"1"}, {L"gone", L"", true}}, f.c_str());
       },
       false, nullptr},
      {"keys written together, one changed",
       [](const std::wstring& f) { return ZkWriteProfileStrings(L"A", {{L"k", L"1"}, {L"m", L"2"}}, f.c_str()); },
       true, "[A]\r\nk=1\r\nm=2\r\n[B]\r\nz=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    writeBytes(t / "u.ini", before);
    struct stat st0;
    // The inode is taken before the time is set back; changing a file's times leaves its inode as
    // it is, so it can still be compared afterwards.
    ASSERT_EQ(0, stat((t / "u.ini").c_str(), &st0));
    // Old enough that a rewrite shows in the time as well.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (t / "u.ini").c_str(), old, 0));
    // Each write must report success, also when nothing had to be saved.
    ASSERT_TRUE(c.write(t.w("u.ini")));
    struct stat st1;
    ASSERT_EQ(0, stat((t / "u.ini").c_str(), &st1));
    if (!c.changes) {
      EXPECT_EQ(before, readBytes(t / "u.ini"));
      EXPECT_EQ(st0.st_ino, st1.st_ino);
      // The old time is still there, so the file was not even rewritten in place, which the inode
      // alone would not show.
      EXPECT_EQ(1000000000, st1.st_mtim.tv_sec);
    } else {
      const std::string after = c.after;
      EXPECT_EQ(after, readBytes(t / "u.ini"));
      EXPECT_NE(st0.st_ino, st1.st_ino);  // a new file renamed over the old
    }
  }
}

// Keys written together leave the file as the same writes one by one would,
// and every reader sees them at once.
TEST(Profile, KeysWrittenTogetherMatchWritesOneByOne) {
  ZkSetAnsiCodePage(936);
  // Some cases hinge on the order of entries: k is written as 2 and then 3, and 3 must stay. In
  // the UTF-8 case a is written before the text that GBK cannot hold and c after it, so both must
  // come out right although the encoding changes between them.
  struct Case {
    const char* name;
    std::string before;  // empty: no file
    const wchar_t* app;
    std::vector<ZkProfileEntry> entries;
  } cases[] = {
      {"list into a new file", "", L"FKEY_LAYER_SYSTEM",
       {{L"Count", L"2"}, {L"0_Name", L"墙"}, {L"0_Color", L"1"}, {L"1_Name", L"门"}, {L"1_Color", L"3"}}},
      {"list shrinking: old items removed", "[L]\r\nCount=3\r\n0_N=a\r\n1_N=b\r\n2_N=c\r\n\r\n[M]\r\nx=1\r\n", L"l",
       {{L"Count", L"1"}, {L"0_N", L"A"}, {L"1_N", L"", true}, {L"2_N", L"", true}}},
      {"new section, LF file without a last line end", "[A]\nk=1", L"B", {{L"y", L"2"}, {L"z", L"3"}}},
      {"a key written twice, the last one stays", "[A]\r\nk=1\r\n", L"A", {{L"k", L"2"}, {L"k", L"3"}}},
      {"removals only, nothing there", "[A]\r\nk=1\r\n", L"A", {{L"x", L"", true}, {L"y", L"", true}}},
      {"removals only, no file", "", L"A", {{L"x", L"", true}}},
      {"a value beyond the code page turns the file UTF-8", "[A]\r\nk=\xD6\xD0\r\n", L"A",
       {{L"a", L"x"}, {L"b", L"Größe"}, {L"c", L"中"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    // An empty text stands for no file at all, so neither copy is created.
    if (!c.before.empty()) {
      writeBytes(t / "one.ini", c.before);
      writeBytes(t / "all.ini", c.before);
    }
    // one.ini takes the entries by single calls and serves as the model for all.ini, which gets
    // them in one call. No expected bytes are spelled out, so a fault shared by both ways would
    // not show here.
    for (const ZkProfileEntry& e : c.entries)
      ASSERT_TRUE(WritePrivateProfileStringW(c.app, e.key.c_str(), e.remove ? nullptr : e.value.c_str(),
                                             t.w("one.ini").c_str()));
    ASSERT_TRUE(ZkWriteProfileStrings(c.app, c.entries, t.w("all.ini").c_str()));
    // Removals alone must not create a file, so it is checked separately that both ways agree on
    // whether there is one.
    EXPECT_EQ(exists(t / "one.ini"), exists(t / "all.ini"));
    EXPECT_EQ(readBytes(t / "one.ini"), readBytes(t / "all.ini"));
    for (const ZkProfileEntry& e : c.entries)
      EXPECT_EQ(get(t.w("one.ini"), c.app, e.key.c_str()), get(t.w("all.ini"), c.app, e.key.c_str()));
  }
  ZkSetAnsiCodePage(0);
  // Without a section name the call is refused before it gets to any file.
  EXPECT_FALSE(ZkWriteProfileStrings(nullptr, {{L"k", L"v"}}, L"/tmp/x.ini"));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

// Writes into several sections together leave the file as the same calls one
// after the other would (sections replaced whole keep their comments, removed
// ones go), and the file is written once.
TEST(Profile, SectionsWrittenTogetherMatchWritesOneByOne) {
  using S = ZkProfileSection;
  struct Case {
    const char* name;
    std::string before;  // empty: no file
    // KEYS changes the listed keys and leaves the rest of the section, WHOLE replaces the keys of
    // the section, and REMOVE drops it with its entries unused. The order counts: N0 is removed
    // and then written whole, so its old note and Floating must not come back.
    std::vector<S> writes;
  } cases[] = {
      {"a bar family into a new file", "",
       {{L"N", {{L"Ver", L"3"}}, S::KEYS},
        {L"N0", {{L"BarID", L"59500"}, {L"XPos", L"0"}}, S::WHOLE},
        {L"N1", {{L"BarID", L"59501"}}, S::WHOLE},
        {L"N", {{L"Bars", L"2"}, {L"ScreenCX", L"1920"}}, S::KEYS}}},
      {"stale sections removed, others and comments kept",
       "; head\r\n[Other]\r\nkeep=1\r\n[N]\r\nVer=3\r\nBars=3\r\n[N0]\r\n; note\r\nBarID=1\r\nFloating=1\r\n"
       "[N1]\r\nBarID=2\r\n[N2]\r\nBarID=3\r\n[Tail]\r\nz=9\r\n",
       {{L"N0", {}, S::REMOVE},
        {L"N1", {}, S::REMOVE},
        {L"N2", {}, S::REMOVE},
        {L"N9", {}, S::REMOVE},
        {L"N", {{L"Ver", L"3"}}, S::KEYS},
        {L"N0", {{L"BarID", L"7"}}, S::WHOLE},
        {L"Other", {{L"k2", L"v"}}, S::WHOLE},
        {L"N", {{L"Bars", L"1"}, {L"gone", L"", true}}, S::KEYS}}},
      {"LF file without a last line end, Chinese values", "[A]\nk=1",
       {{L"A", {{L"k", L"甲"}}, S::KEYS}, {L"B", {{L"t", L"乙"}}, S::WHOLE}, {L"A", {}, S::REMOVE}}},
      {"removals only, no file", "", {{L"A", {}, S::REMOVE}, {L"B", {{L"x", L"", true}}, S::KEYS}}},
  };
  ZkSetAnsiCodePage(936);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    if (!c.before.empty()) {
      writeBytes(t / "one.ini", c.before);
      writeBytes(t / "all.ini", c.before);
    }
    const std::wstring one = t.w("one.ini");
    for (const S& w : c.writes) {
      // The single-call counterpart of KEYS is one write per entry, with a null value standing for
      // a removal.
      if (w.kind == S::KEYS) {
        for (const ZkProfileEntry& e : w.entries)
          ASSERT_TRUE(WritePrivateProfileStringW(w.app.c_str(), e.key.c_str(), e.remove ? nullptr : e.value.c_str(),
                                                 one.c_str()));
        continue;
      }
      // Builds the form the section call expects, each line ended by a NUL and one more NUL at the
      // end: N1 gives "BarID=59501\0\0". The string keeps embedded NULs, so c_str() hands over the
      // whole list.
      std::wstring list;
      for (const ZkProfileEntry& e : w.entries) list += e.key + L"=" + e.value + L'\0';
      list += L'\0';
      // A null list deletes the section, which makes it the counterpart of REMOVE.
      ASSERT_TRUE(WritePrivateProfileSectionW(w.app.c_str(), w.kind == S::WHOLE ? list.c_str() : nullptr, one.c_str()));
    }
    // Written once: a failing save leaves the file as it was.
    ZkFailNextSaves(1);
    ZkWriteProfileStrings(c.writes, t.w("all.ini").c_str());
    // Takes back a failure that was not used. A case with nothing to save may leave it armed, and
    // it would then hit the real write below. The result of the call above is not checked for the
    // same reason.
    ZkFailNextSaves(0);
    // A missing file is compared as empty text, which is how the table writes it.
    EXPECT_EQ(c.before, exists(t / "all.ini") ? readBytes(t / "all.ini") : std::string());
    ASSERT_TRUE(ZkWriteProfileStrings(c.writes, t.w("all.ini").c_str()));
    EXPECT_EQ(exists(t / "one.ini"), exists(t / "all.ini"));
    EXPECT_EQ(readBytes(t / "one.ini"), readBytes(t / "all.ini"));
  }
  ZkSetAnsiCodePage(0);
  EXPECT_FALSE(ZkWriteProfileStrings(std::vector<ZkProfileSection>{}, nullptr));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

// A failed save of keys written together changes none of them.
TEST(Profile, KeysWrittenTogetherFailWhole) {
  TempDir t;
  const std::string before = "[A]\r\nk=1\r\nm=2\r\n";
  writeBytes(t / "f.ini", before);
  ZkFailNextSaves(1);
  // One key exists and the other is new; neither the changed value nor the added line may reach
  // the file when the save fails.
  EXPECT_FALSE(ZkWriteProfileStrings(L"A", {{L"k", L"9"}, {L"n", L"new"}}, t.w("f.ini").c_str()));
  EXPECT_EQ(before, readBytes(t / "f.ini"));
  // The temporary file of the failed save must be gone as well.
  EXPECT_EQ(1, filesIn(t));
  ASSERT_TRUE(ZkWriteProfileStrings(L"A", {{L"k", L"9"}, {L"n", L"new"}}, t.w("f.ini").c_str()));
  EXPECT_EQ(L"9", get(t.w("f.ini"), L"A", L"k"));
  EXPECT_EQ(L"new", get(t.w("f.ini"), L"A", L"n"));
}

TEST(Profile, Utf16FileKeepsItsEncoding) {
  TempDir t;
  std::string bytes = "\xFF\xFE";
  // Writes each character low byte first, to match the FF FE mark: 4E2D becomes 2D 4E. Two bytes
  // are enough because no character in this text lies above FFFF.
  for (wchar_t c : std::wstring(L"[S]\r\nk=\x4E2D\r\n")) { bytes.push_back((char)(c & 0xFF)); bytes.push_back((char)(c >> 8)); }
  writeBytes(t / "u.ini", bytes);
  std::wstring f = t.w("u.ini");
  EXPECT_EQ(L"中", get(f, L"S", L"k"));
  // This character lies above FFFF and takes two UTF-16 units, so writing and reading both have to
  // handle the pair.
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"e", L"\U0001F600", f.c_str()));
  std::string after = readBytes(t / "u.ini");
  // The new key goes at the end of the last section, so what was there before, mark included, must
  // be an unchanged beginning of the new file.
  EXPECT_EQ(0, after.compare(0, bytes.size(), bytes));
  EXPECT_EQ(L"\U0001F600", get(f, L"S", L"e"));
}

// A value the ANSI code page cannot hold ("ß", an emoji) would be written
// as '?': the file turns UTF-8 after a signature, keeping what it held, and
// every value reads back whole. A file whose bytes are no clean ANSI text
// keeps its encoding (its other lines stay byte for byte).
TEST(Profile, TextsBeyondTheCodePageTurnTheFileUtf8) {
  ZkSetAnsiCodePage(936);
  // Where after is empty, the content of before picks the check used below. In the first case the
  // literal is split before "e" because a hex escape would otherwise take that letter in as
  // another digit.
  struct Case {
    const char* name;
    std::string before;
    const wchar_t* value;
    std::string after;  // empty: only the value is checked
  } cases[] = {
      {"German into GBK", "[A]\r\nk=\xD6\xD0\r\n", L"Größe",
       "\xEF\xBB\xBF[A]\r\nk=\xE4\xB8\xAD\r\nv=Gr\xC3\xB6\xC3\x9F" "e\r\n"},
      {"emoji into a new file", "", L"\U0001F600", "\xEF\xBB\xBF[A]\r\nv=\xF0\x9F\x98\x80\r\n"},
      {"Cyrillic stays GBK", "[A]\r\n", L"Лестница", ""},
      {"bytes no GBK decodes", "[A]\r\nbad=\xFE\xFE\r\n", L"Größe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    if (!c.before.empty()) writeBytes(t / "x.ini", c.before);
    ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"v", c.value, t.w("x.ini").c_str()));
    const std::string bytes = readBytes(t / "x.ini");
    // Three outcomes: the file turned UTF-8 and is compared whole, it held undecodable bytes and
    // must still begin with them, or the code page could hold the value and no signature may
    // appear.
    if (!c.after.empty()) {
      EXPECT_EQ(c.after, bytes);
      EXPECT_EQ(c.value, get(t.w("x.ini"), L"A", L"v"));
    } else if (c.before.find('\xFE') != std::string::npos) {
      // The value is not read back here, since ö and ß have no place in the GBK encoding that this
      // file keeps.
      EXPECT_EQ(0, bytes.compare(0, c.before.size(), c.before));
    } else {
      // GBK includes Cyrillic letters, so a text that is neither ASCII nor Chinese is no reason by
      // itself to change the encoding.
      EXPECT_NE(0, bytes.compare(0, 3, "\xEF\xBB\xBF"));
      EXPECT_EQ(c.value, get(t.w("x.ini"), L"A", L"v"));
    }
  }
  ZkSetAnsiCodePage(0);
}

TEST(Profile, AnsiForms) {
  TempDir t;
  ZkSetAnsiCodePage(936);
  std::string f = t / "a.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("Sec", "Key", "\xD6\xD0\xCE\xC4", f.c_str()));
  char buf[16];
  // The ANSI calls count bytes, not characters: two characters of two bytes each give 4.
  EXPECT_EQ(4u, GetPrivateProfileStringA("sec", "key", "", buf, sizeof buf, f.c_str()));
  EXPECT_STREQ("\xD6\xD0\xCE\xC4", buf);
  // Three bytes of room: the second character does not fit whole.
  EXPECT_EQ(2u, GetPrivateProfileStringA("sec", "key", "", buf, 4, f.c_str()));
  EXPECT_STREQ("\xD6\xD0", buf);
  EXPECT_EQ(L"中文", get(ZkFromNative(f), L"Sec", L"Key"));
  WritePrivateProfileStringA("Sec", "K2", "v", f.c_str());
  WritePrivateProfileStringA("\xB5\xDA\xB6\xFE", "x", "y", f.c_str());  // 第二
  char list[32];
  // "Sec\0" is 4 bytes and the second name is 4 with its NUL as the fifth, which makes 9; the
  // tenth byte compared is the closing NUL.
  EXPECT_EQ(9u, GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, f.c_str()));
  EXPECT_EQ(0, memcmp("Sec\0\xB5\xDA\xB6\xFE\0\0", list, 10));
  // A cut list behaves differently from a cut value: it is cut at the byte, so 7 less two gives 5
  // and the second name is left with the first half of a character.
  EXPECT_EQ(5u, GetPrivateProfileStringA(nullptr, nullptr, "", list, 7, f.c_str()));
  EXPECT_EQ(0, memcmp("Sec\0\xB5\0\0", list, 7));
  EXPECT_EQ(7u, GetPrivateProfileStringA("sec", nullptr, "", list, sizeof list, f.c_str()));
  EXPECT_EQ(0, memcmp("Key\0K2\0\0", list, 8));
  ZkSetAnsiCodePage(0);
}

// Bytes the code page cannot decode (a GBK user-defined area, a stray lead
// byte, broken UTF-8) stay as they were on lines a write does not touch.
TEST(Profile, UntouchedLinesKeepTheirBytes) {
  // Before and after differ in the digit of k and nowhere else. That can hold only if untouched
  // lines are copied as bytes, because decoding and encoding them again would replace what the
  // code page does not know.
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"gbk user area", "[A]\r\nu=\xAA\xA1\xFE\xFE\r\nk=1\r\n", "[A]\r\nu=\xAA\xA1\xFE\xFE\r\nk=2\r\n"},
      {"stray lead byte", "[A]\nk=1\nbad=\x81\n", "[A]\nk=2\nbad=\x81\n"},
      {"broken utf-8", "\xEF\xBB\xBF[A]\r\nbad=\xC3\x28\xFF\r\nk=1\r\n", "\xEF\xBB\xBF[A]\r\nbad=\xC3\x28\xFF\r\nk=2\r\n"},
      {"cr ends the last line", "[A]\r\nk=1\r\n;x\r", "[A]\r\nk=2\r\n;x\r"},
      {"section removed before", "[X]\nbad=\xFE\xFE\n[A]\nk=1\n", "[X]\nbad=\xFE\xFE\n[A]\nk=2\n"},
  };
  ZkSetAnsiCodePage(936);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    writeBytes(t / "b.ini", c.before);
    // The same write for each case: k goes from 1 to 2 while the odd bytes stand before or after
    // it, in the same section or another.
    ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"k", L"2", t.w("b.ini").c_str()));
    EXPECT_EQ(c.after, readBytes(t / "b.ini"));
  }
  // a deleted line takes only its own bytes; the ones after it stay
  TempDir t;
  writeBytes(t / "d.ini", "[A]\nk=1\nbad=\xFE\xFE\n");
  // The line after the deleted one holds undecodable bytes, which would show a cut that is too
  // long or too short.
  ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"k", nullptr, t.w("d.ini").c_str()));
  EXPECT_EQ("[A]\nbad=\xFE\xFE\n", readBytes(t / "d.ini"));
  ZkSetAnsiCodePage(0);
}

TEST(Profile, WriteSectionReplacesKeys) {
  TempDir t;
  writeBytes(t / "s.ini", "[A]\r\n;note\r\nx=1\r\ny=2\r\n[B]\r\nb=1\r\n");
  std::wstring f = t.w("s.ini");
  // Replacing a section swaps its keys but keeps its comment, which stays above the new ones. The
  // literal ends in an explicit NUL, and the one the compiler adds closes the list.
  ASSERT_TRUE(WritePrivateProfileSectionW(L"A", L"p=9\0q=8\0", f.c_str()));
  EXPECT_EQ("[A]\r\n;note\r\np=9\r\nq=8\r\n[B]\r\nb=1\r\n", readBytes(t / "s.ini"));
  ASSERT_TRUE(WritePrivateProfileSectionW(L"C", L"c=3\0", f.c_str()));
  EXPECT_EQ(L"3", get(f, L"C", L"c"));
}

}  // namespace

namespace {

TEST(Profile, HostileFilesReadCleanly) {
  TempDir t;
  static const char raw[] = "\xFF\xFE[\0S\0]\0\n\0k\0=\0v\0\n";
  // Built with a length, as the text is full of NULs. Leaving out the literal's own NUL makes 17
  // bytes: the mark, seven whole units and a single byte left over.
  std::string odd(raw, sizeof raw - 1);  // UTF-16 cut in the middle of a unit
  writeBytes(t / "odd.ini", odd);
  EXPECT_EQ(L"v", get(t.w("odd.ini"), L"S", L"k"));
  static const char junk[] = "[S]\nk=\x01\x02\x00\xFF\xFE\n[";
  // The value holds a NUL, control characters and bytes that are no text, and the last header has
  // no closing bracket.
  std::string garbage(junk, sizeof junk - 1);
  // Adds 262144 characters to the open header, far more than the buffers used below can hold.
  garbage += std::string(1 << 18, 'x');  // a very long header line
  writeBytes(t / "junk.ini", garbage);
  DWORD n;
  get(t.w("junk.ini"), L"S", L"k", L"", 256, &n);
  // What the value decodes to is left open; what counts is that the result stays within the 256
  // places with its NUL.
  EXPECT_LE(n, 255u);
  wchar_t names[16];
  n = GetPrivateProfileSectionNamesW(names, 16, t.w("junk.ini").c_str());
  // "S\0" takes 2 of the 16 places and the last two are kept for NULs, so 12 characters of the
  // long name fit and the count is 14. A header without its bracket still counts as a section.
  EXPECT_EQ(14u, n);  // "S", then the long name cut to fit with two NULs
  EXPECT_EQ(0, names[14]);
  EXPECT_EQ(0, names[15]);
}

}  // namespace
