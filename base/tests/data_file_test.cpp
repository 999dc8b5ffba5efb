// The settings file: typed values, lists, the tokenizer and the two removal
// operations with their case rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "DataFile.h"
#include "test_util.h"

namespace {

void WriteNative(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class DataFile : public ::testing::Test {
 protected:
  std::string native() const { return dir.native() + "/s.ini"; }
  CString path() const { return dir.win() + L"s.ini"; }
  TempDir dir;
};

TEST_F(DataFile, TypedValues) {
  CDataFile f(path());
  EXPECT_EQ(1, f.SetData(L"Main", L"Text", L"中文 value"));
  EXPECT_EQ(1, f.SetData(L"Main", L"Int", 42));
  EXPECT_EQ(1, f.SetData(L"Main", L"Pi", 3.14159));
  EXPECT_EQ(CString(L"中文 value"), f.GetData(L"MAIN", L"text", CString(L"def")));
  EXPECT_EQ(42, f.GetData(L"Main", L"Int", 0));
  EXPECT_EQ(3.14, f.GetData(L"Main", L"Pi", 0.0));
  CString pi;
  EXPECT_EQ(4u, f.GetData(L"Main", L"Pi", CString(), pi));
  EXPECT_EQ(CString(L"3.14"), pi);
  // Missing keys give the default (a double rounded to two places).
  EXPECT_EQ(0.5, f.GetData(L"Main", L"None", 0.5));
  EXPECT_EQ(1.23, f.GetData(L"Main", L"None", 1.234));
  EXPECT_EQ(-7, f.GetData(L"Other", L"None", -7));
  EXPECT_EQ(CString(L"def"), f.GetData(L"Main", L"None", CString(L"def")));
  int v = 0;
  EXPECT_EQ(2u, f.GetData(L"Main", L"None", 17, v));
  EXPECT_EQ(17, v);
  // Texts that are no numbers read as far as their digits go.
  f.SetData(L"Main", L"Mixed", L"12abc");
  f.SetData(L"Main", L"Word", L"abc");
  EXPECT_EQ(12, f.GetData(L"Main", L"Mixed", 0));
  EXPECT_EQ(0, f.GetData(L"Main", L"Word", 5));
  // Only the first 31 characters of an int value are read.
  f.SetData(L"Main", L"Long", L"0000000000000000000000000000001234");
  EXPECT_EQ(1, f.GetData(L"Main", L"Long", 0));
  // A second accessor on the same path sees the writes at once.
  CDataFile g;
  g.SetPath(path());
  EXPECT_EQ(42, g.GetData(L"main", L"INT", 0));
}

TEST_F(DataFile, Lists) {
  CDataFile f(path());
  CStringArray three;
  three.Add(L"a");
  three.Add(L"");
  three.Add(L"c");
  EXPECT_EQ(1, f.SetData(L"L", L"Item", three));
  CStringArray back;
  back.Add(L"junk");
  EXPECT_EQ(1, f.GetData(L"L", L"Item", back));
  EXPECT_EQ(Items(three), Items(back));
  CStringArray one;
  one.Add(L"only");
  f.SetData(L"L", L"Item", one);
  f.GetData(L"L", L"Item", back);
  EXPECT_EQ(std::vector<CString>{L"only"}, Items(back));
  EXPECT_EQ(CString(L"c"), f.GetData(L"L", L"Item3", CString()));  // left behind, ignored
  // A count of 3 with item 2 missing reads three elements.
  f.SetData(L"M", L"XCount", 3);
  f.SetData(L"M", L"X1", L"p");
  f.SetData(L"M", L"X3", L"r");
  f.GetData(L"M", L"X", back);
  EXPECT_EQ((std::vector<CString>{L"p", L"", L"r"}), Items(back));
  f.SetData(L"M", L"YCount", -2);
  f.GetData(L"M", L"Y", back);
  EXPECT_EQ(0, back.GetSize());
  // A count beyond what the section can hold ends at the first missing item.
  f.SetData(L"N", L"ZCount", 5000);
  f.SetData(L"N", L"Z1", L"p");
  f.SetData(L"N", L"Z2", L"q");
  f.SetData(L"N", L"Z4", L"s");
  f.GetData(L"N", L"Z", back);
  ASSERT_EQ((std::vector<CString>{L"p", L"q"}), Items(back));
  f.SetData(L"N", L"ZCount", 2000000000);
  f.GetData(L"N", L"Z", back);
  EXPECT_EQ(2, back.GetSize());
}

TEST(DataFileTokens, ChangeStrToArr) {
  wchar_t text[] = L"a,,b,";
  CStringArray out;
  out.Add(L"junk");
  EXPECT_EQ(2, CDataFile::ChangeStrToArr(text, L",", out));
  EXPECT_EQ((std::vector<CString>{L"a", L"b"}), Items(out));
  wchar_t t2[] = L" x; y ;;z";
  EXPECT_EQ(3, CDataFile::ChangeStrToArr(t2, L"; ", out));
  EXPECT_EQ((std::vector<CString>{L"x", L"y", L"z"}), Items(out));
  wchar_t t3[] = L",,,";
  EXPECT_EQ(0, CDataFile::ChangeStrToArr(t3, L",", out));
  EXPECT_EQ(0, out.GetSize());
}

TEST_F(DataFile, RemoveSection) {
  struct Case {
    const char* before;
    const wchar_t* section;
    const char* after;
  } cases[] = {
      {"[Main]\r\na=1\r\n[x\r\nb=2\r\n[Next]\r\nc=3\r\n", L"Main", "[Next]\r\nc=3\r\n"},
      {"[main]\r\na=1\r\n", L"Main", "[main]\r\na=1\r\n"},
      {"[Main] \r\na=1\r\n", L"Main", "[Main] \r\na=1\r\n"},
      {"\r\n[A]\r\nk=1\r\n\r\n[Main]\r\nz=0\r\n[B]\r\nq=2\r\n[Main]\r\ny=9\r\n", L"Main", "\r\n[A]\r\nk=1\r\n[B]\r\nq=2\r\n"},
      {"top=1\n[Main]\nx=1\n", L"Main", "top=1\r\n"},
      // GBK bytes of "[节]", "键=值".
      {"[\xBD\xDA]\r\n\xBC\xFC=\xD6\xB5\r\n[Main]\r\n", L"节", "[Main]\r\n"},
      {"\xEF\xBB\xBF[Main]\r\nk=1\r\n[B]\r\n", L"Main", "\xEF\xBB\xBF[B]\r\n"},
  };
  for (const Case& c : cases) {
    WriteNative(native(), c.before);
    EXPECT_EQ(1, CDataFile(path()).delAppParam(c.section));
    EXPECT_EQ(c.after, ReadNative(native())) << c.before;
  }
}

TEST_F(DataFile, RemoveKey) {
  WriteNative(native(),
              "; comment\r\n[Main]\r\nSize=3\r\nSize =3\r\nsize=3\r\nplain line\r\n\r\nOther=1\r\n[Two]\r\nSize=3\r\n"
              "[Main]\r\nSize=4\r\n");
  EXPECT_EQ(1, CDataFile(path()).delKeyParam(L"Main", L"Size"));
  EXPECT_EQ(
      "; comment\r\n[Main]\r\nSize =3\r\nsize=3\r\nplain line\r\nOther=1\r\n[Two]\r\nSize=3\r\n[Main]\r\n",
      ReadNative(native()));
  // The profile functions still read what is left, without case.
  EXPECT_EQ(3, CDataFile(path()).GetData(L"two", L"size", 0));
}

TEST_F(DataFile, RemovalOfAMissingFileFailsCleanly) {
  EXPECT_EQ(0, CDataFile(path()).delAppParam(L"Main"));
  EXPECT_EQ(0, CDataFile(path()).delKeyParam(L"Main", L"k"));
  EXPECT_FALSE(std::filesystem::exists(native()));
}

}  // namespace
