// Dictionary files: hand-made bytes of each kind, round trips, the reader's
// answers to old, foreign and damaged files, and saves that keep the old file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zkwin.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TurnText.h"
#include "views_dict_util.h"
#include "test_folder.h"

namespace views_dict_file_test {

// Checks dictionary saving and loading against byte sequences built here by hand, so the writer
// and the reader are each tested without trusting the other. Head lays down the signature, version
// and header text; a test then adds an entry count with PutInt and the texts with PutWide or
// PutNarrow. The fixture writes those bytes into a folder made for the test, and reads saved files
// back raw. Tests of failed reads start from the Marker dictionary and compare with a new Marker
// afterwards, which shows whether the entries were touched.
typedef std::vector<unsigned char> Bytes;

// Archive form of a string: UTF-16 tagged (the writer's) or untagged 8-bit.
void PutWide(Bytes& b, const std::u16string& s) {
  b.push_back(0xFF);
  b.push_back(0xFE);
  b.push_back(0xFF);
  const size_t n = s.size();
  // The length takes the shortest form that fits: 254 is the single byte FE, 255 becomes FF FF 00,
  // and 65534 becomes FF FF FF FE FF 00 00. The last limit is 0xFFFE because the two-byte form of
  // that length would be FF FE FF, the same bytes as the tag above.
  if (n < 0xFF) {
    b.push_back((unsigned char)n);
  } else if (n < 0xFFFE) {
    b.push_back(0xFF);
    b.push_back(n & 0xFF);
    b.push_back(n >> 8);
  } else {
    b.push_back(0xFF);
    b.push_back(0xFF);
    b.push_back(0xFF);
    for (int i = 0; i < 4; i++) b.push_back((n >> (8 * i)) & 0xFF);
  }
  // Units go out low byte first, and the length counts UTF-16 units, so a character outside the
  // basic plane counts as two.
  for (char16_t c : s) {
    b.push_back(c & 0xFF);
    b.push_back(c >> 8);
  }
}
void PutNarrow(Bytes& b, const std::string& s) {
  // One length byte is all this form has, so the text must stay under 255 bytes; FF would announce
  // a longer length.
  b.push_back((unsigned char)s.size());
  b.insert(b.end(), s.begin(), s.end());
}
void PutInt(Bytes& b, uint32_t v) {
  // Low byte first: 10 is stored as 0A 00 00 00.
  for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 0xFF);
}
// Signature block, version, header text.
Bytes Head(const std::u16string& head, uint32_t version = 10) {
  Bytes b;
  b.push_back(0x56);
  for (int i = 0; i < 5; i++) b.push_back(0x19);
  // Zeros fill the block up to 40 bytes, which puts the version at offset 40 and the header text
  // at 44.
  b.resize(40, 0);
  PutInt(b, version);
  PutWide(b, head);
  return b;
}
// The position in this array is the kind number given to SaveFile and expected back from ReadFile,
// so the order matters.
const std::u16string kHeads[] = {u"Zarnek软件常用词典文件 1.0", u"Zarnek软件对照词典 1.0", u"Zarnek软件替换词典 1.0"};

using dicttest::Entry;

class DictFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ZkMakeTestFolder("zk_dictfile_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // Done here rather than at the end of a test, so that it also runs when an assertion has ended
    // the test early.
    ZkFailNextSaves(0);
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  CString Path(const char* name) { return CString((dir_ + "/" + name).c_str()); }
  void Write(const char* name, const Bytes& b) {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out.write((const char*)b.data(), (std::streamsize)b.size());
  }
  Bytes Read(const char* name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string t = s.str();
    return Bytes(t.begin(), t.end());
  }
  // A dictionary of two entries marking what a failed read must leave.
  static CTurnTextArray Marker() {
    CTurnTextArray a;
    CTurnText x = Entry(L"留下", L"keep");
    a.Add(x);
    CTurnText y = Entry(L"second");
    a.Add(y);
    return a;
  }
  std::string dir_;
};

TEST_F(DictFile, SavedBytesMatchHandMadeFilesOfEachKind) {
  // `stored` lists the texts a kind writes, in file order: one for kind 0, two for kind 1, six for
  // kind 2. The texts named "dropped" must not turn up in the bytes.
  struct Case {
    int type;
    CTurnText entry;
    std::vector<std::u16string> stored;
  } cases[] = {
      {0, Entry(L"常用", L"dropped"), {u"常用"}},
      {1, Entry(L"门", L"door", L"dropped"), {u"门", u"door"}},
      {2, Entry(L"直径", L"%%c", L"宋体", L"txt.shx", L"hztxt.shx", L"直径符号"),
       {u"直径", u"%%c", u"宋体", u"txt.shx", u"hztxt.shx", u"直径符号"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    Bytes want = Head(kHeads[c.type]);
    PutInt(want, 2);
    for (int i = 0; i < 2; i++)
      for (auto& s : c.stored) PutWide(want, s);
    CTurnTextArray dict;
    dict.Add(c.entry);
    dict.Add(c.entry);
    ASSERT_EQ(dict.SaveFile(Path("out.dat"), c.type), 1);
    EXPECT_EQ(Read("out.dat"), want);

    // The hand-made file reads back; texts the kind does not keep stay empty.
    Write("in.dat", want);
    // Starting with two entries proves that a read replaces: appending would give four.
    CTurnTextArray back = Marker();
    int type = -1;
    ASSERT_EQ(back.ReadFile(Path("in.dat"), type), 1);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(back.GetSize(), 2);
    for (int i = 0; i < 2; i++) {
      CTurnText got = back[i];
      EXPECT_EQ(std::wstring(got.sText), std::wstring(c.entry.sText));
      if (c.type == 0) {
        EXPECT_TRUE(got.sTurn.IsEmpty());
      }
      if (c.type == 1) {
        EXPECT_TRUE(got.sFont.IsEmpty());
      }
      if (c.type >= 1) {
        EXPECT_EQ(std::wstring(got.sTurn), std::wstring(c.entry.sTurn));
      }
      if (c.type == 2) {
        EXPECT_TRUE(got == c.entry);
      }
    }
  }
}

TEST_F(DictFile, RoundTripsOfEachKindWithEmptyAndLongTexts) {
  // 255 and 65534 are the first lengths of the two longer length forms, and 70000 lies well inside
  // the last. Kind 0 stores only the first of these texts, kind 1 adds the second and kind 2 the
  // third.
  const CString t255(L'字', 255), t65534(L'x', 65534), t70000(L'长', 70000);
  for (int type = 0; type < 3; type++) {
    SCOPED_TRACE(type);
    CTurnTextArray empty;
    ASSERT_EQ(empty.SaveFile(Path("e.dat"), type), 1);
    CTurnTextArray back = Marker();
    int got = -1;
    ASSERT_EQ(back.ReadFile(Path("e.dat"), got), 1);
    EXPECT_EQ(got, type);
    EXPECT_EQ(back.GetSize(), 0);

    CTurnTextArray dict;
    CTurnText a = Entry(t255, t65534, L"黑体", L"a.shx", L"", t70000);
    CTurnText b = Entry(L"", L"", L"", L"", L"", L"");
    CTurnText c = Entry(L"𠀀 surrogate, Größe, Лестница, 😀", L"tab\tand\r\nline");
    dict.Add(a);
    dict.Add(b);
    dict.Add(c);
    ASSERT_EQ(dict.SaveFile(Path("d.dat"), type), 1);
    CTurnTextArray read;
    ASSERT_EQ(read.ReadFile(Path("d.dat"), got), 1);
    EXPECT_EQ(got, type);
    // What the kind does not keep is lost on the way.
    CTurnTextArray want;
    for (INT_PTR i = 0; i < dict.GetSize(); i++) {
      CTurnText e = dict[i];
      if (type < 1) e.sTurn.Empty();
      if (type < 2) e.sFont.Empty(), e.sShxFont.Empty(), e.sBigFont.Empty(), e.sTip.Empty();
      want.Add(e);
    }
    EXPECT_TRUE(read == want);
    EXPECT_EQ(read[0].sText.GetLength(), 255);
    if (type >= 1) {
      EXPECT_EQ(read[0].sTurn.GetLength(), 65534);
    }
    if (type == 2) {
      EXPECT_EQ(read[0].sTip.GetLength(), 70000);
    }
  }
}

TEST_F(DictFile, EightBitTextsAreWidenedThroughTheCodePage) {
  Bytes b = Head(kHeads[1]);
  PutInt(b, 1);
  PutNarrow(b, "\xD6\xD0\xCE\xC4");  // "中文" in GBK
  // The second text is tagged while the first is not, so the reader has to choose the form for
  // each string, not once for the file.
  PutWide(b, u"Chinese");
  Write("gbk.dat", b);
  CTurnTextArray dict;
  int type = 0;
  ASSERT_EQ(dict.ReadFile(Path("gbk.dat"), type), 1);
  EXPECT_EQ(type, 1);
  ASSERT_EQ(dict.GetSize(), 1);
  EXPECT_EQ(std::wstring(dict[0].sText), L"中文");
  EXPECT_EQ(std::wstring(dict[0].sTurn), L"Chinese");
}

TEST_F(DictFile, OldVersionsForeignHeadersAndOtherSignatures) {
  // Only the first signature byte counts.
  Bytes odd = Head(kHeads[0]);
  for (int i = 1; i < 40; i++) odd[i] = (unsigned char)(0xA0 + i);
  PutInt(odd, 1);
  PutWide(odd, u"词");
  Write("odd.dat", odd);
  CTurnTextArray dict;
  int type = -1;
  EXPECT_EQ(dict.ReadFile(Path("odd.dat"), type), 1);
  EXPECT_EQ(type, 0);
  ASSERT_EQ(dict.GetSize(), 1);

  // Version 9 reads nothing: the entries and the caller's type stay.
  Bytes v9 = Head(kHeads[2], 9);
  PutInt(v9, 1);
  PutWide(v9, u"x");
  Write("v9.dat", v9);
  // The file's header is that of kind 2, yet a caller passing 1 still has 1 afterwards. An answer
  // of 1 therefore does not prove that anything was read; passing -1 gives 0.
  struct { int typeIn, result; } v9cases[] = {{1, 1}, {2, 1}, {-1, 0}};
  for (auto& c : v9cases) {
    CTurnTextArray kept = Marker();
    type = c.typeIn;
    EXPECT_EQ(kept.ReadFile(Path("v9.dat"), type), c.result);
    EXPECT_EQ(type, c.typeIn);
    EXPECT_TRUE(kept == Marker());
  }

  // A header differing in any character names no kind.
  const std::u16string changed[] = {u"zarnek软件对照词典 1.0", u"Zarnek软件对照词典 1.1", u"Zarnek软件对照词典 1.0 ",
                                    u"Zarnek软件对照词典", u""};
  for (auto& h : changed) {
    Bytes b = Head(h);
    PutInt(b, 0);
    Write("h.dat", b);
    CTurnTextArray kept = Marker();
    type = 1;
    EXPECT_EQ(kept.ReadFile(Path("h.dat"), type), 0);
    // Unlike the version 9 case, an unknown header does overwrite the caller's type, with -1.
    EXPECT_EQ(type, -1);
    EXPECT_TRUE(kept == Marker());
  }
  EXPECT_EQ(CTurnTextArray::GetFileType(L"Zarnek软件替换词典 1.0"), 2);
  EXPECT_TRUE(CTurnTextArray::GetFileHeadString(3).IsEmpty());
  EXPECT_TRUE(CTurnTextArray::GetFileHeadString(-1).IsEmpty());
}

TEST_F(DictFile, AnUnknownKindIsWrittenWithAnEmptyHeaderAndNoTexts) {
  CTurnTextArray dict = Marker();
  ASSERT_EQ(dict.SaveFile(Path("t3.dat"), 3), 1);
  Bytes want = Head(u"");
  // The count of 2 is still written although no texts follow it. Saving answers 1, but the file
  // cannot be loaded again.
  PutInt(want, 2);
  EXPECT_EQ(Read("t3.dat"), want);
  CTurnTextArray back;
  int type = 0;
  EXPECT_EQ(back.ReadFile(Path("t3.dat"), type), 0);
  EXPECT_EQ(type, -1);
}

TEST_F(DictFile, DamagedFilesAnswerZeroAndLeaveTheEntries) {
  Bytes good = Head(kHeads[2]);
  PutInt(good, 2);
  // Twelve texts are two full entries of six, matching the count.
  for (int i = 0; i < 12; i++) PutWide(good, u"文字");
  std::vector<std::pair<std::string, Bytes>> bad;
  // Every proper prefix is tried, from the empty file to the one lacking only its last byte, so a
  // cut falls inside each field.
  for (size_t n = 0; n < good.size(); n++) bad.push_back({"cut at " + std::to_string(n), Bytes(good.begin(), good.begin() + n)});
  // Two of these are negative as signed 32-bit numbers. A count of 3 is the closest miss: it needs
  // 18 texts and finds 12.
  const uint32_t counts[] = {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 3u, 1000000u};
  for (uint32_t c : counts) {
    Bytes b = Head(kHeads[2]);
    PutInt(b, c);
    for (int i = 0; i < 12; i++) PutWide(b, u"文字");
    bad.push_back({"count " + std::to_string(c), b});
  }
  Bytes sig = good;
  sig[0] = 0x57;
  bad.push_back({"signature", sig});
  Bytes huge = Head(kHeads[0]);
  PutInt(huge, 1);
  huge.insert(huge.end(), {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0});
  bad.push_back({"string of 2^31 units", huge});
  for (auto& c : bad) {
    SCOPED_TRACE(c.first);
    Write("bad.dat", c.second);
    CTurnTextArray kept = Marker();
    int type = 1;
    // Only the answer and the entries are checked here; what `type` holds after such a failure is
    // left open.
    EXPECT_EQ(kept.ReadFile(Path("bad.dat"), type), 0);
    EXPECT_TRUE(kept == Marker());
  }
  CTurnTextArray kept = Marker();
  int type = 0;
  EXPECT_EQ(kept.ReadFile(Path("missing.dat"), type), 0);
  ASSERT_EQ(mkdir((dir_ + "/folder.dat").c_str(), 0700), 0);
  EXPECT_EQ(kept.ReadFile(Path("folder.dat"), type), 0);
  EXPECT_EQ(type, 0);
  EXPECT_TRUE(kept == Marker());
}

TEST_F(DictFile, AFailedSaveLeavesTheOldFile) {
  CTurnTextArray dict = Marker();
  ASSERT_EQ(dict.SaveFile(Path("keep.dat"), 1), 1);
  const Bytes before = Read("keep.dat");
  CTurnText more = Entry(L"more");
  // A third entry makes the new content differ from the old, so a save that went through would
  // show in the bytes.
  dict.Add(more);
  ZkFailNextSaves(1);
  EXPECT_EQ(dict.SaveFile(Path("keep.dat"), 1), 0);
  EXPECT_EQ(Read("keep.dat"), before);
  EXPECT_EQ(dict.SaveFile(Path("no/such/folder/x.dat"), 1), 0);
  // A folder already holding the target's name must make the save fail too.
  ASSERT_EQ(mkdir((dir_ + "/dir.dat").c_str(), 0700), 0);
  EXPECT_EQ(dict.SaveFile(Path("dir.dat"), 1), 0);
}

TEST_F(DictFile, EntriesAndDictionariesCompareAndCopyByValue) {
  CTurnText a = Entry(L"a", L"b", L"c", L"d", L"e", L"f");
  CTurnText b = a;
  EXPECT_TRUE(a == b);
  // One field is changed per pass and then restored, so a comparison that overlooked a field would
  // fail on exactly that pass.
  CString* fields[] = {&b.sText, &b.sTurn, &b.sFont, &b.sShxFont, &b.sBigFont, &b.sTip};
  for (CString* f : fields) {
    CString old = *f;
    *f = f->MakeUpper();
    EXPECT_TRUE(a != b);
    *f = old;
  }
  CTurnTextArray x = Marker();
  CTurnTextArray y(x);
  EXPECT_TRUE(x == y);
  y[1].sTip = L"changed";
  EXPECT_TRUE(x != y);
  EXPECT_EQ(std::wstring(x[1].sTip), L"");
  y = x;
  EXPECT_TRUE(x == y);
  // Self-assignment must keep both entries; clearing the target before copying would lose them.
  y = y;
  EXPECT_EQ(y.GetSize(), 2);
  y.RemoveAt(1);
  EXPECT_TRUE(x != y);
  y.Reset();
  EXPECT_EQ(y.GetSize(), 0);
}

}  // namespace views_dict_file_test
