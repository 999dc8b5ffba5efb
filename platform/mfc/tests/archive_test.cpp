// CArchive against hand-made bytes of MFC's layout, and hostile input.
#include <afx.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include "test_folder.h"

namespace {

// Checks CArchive in both directions against byte sequences written out by hand. Store runs a
// callback on a storing archive over a memory file and returns the bytes that came out, while
// Loader puts a loading archive over given bytes. Tests that go both ways check the written bytes
// as well as the values read back, so an error that writing and reading share still shows.
// Malformed input goes through ArchiveCause, which turns the thrown exception into a code that a
// table of cases can compare.
typedef std::vector<BYTE> Bytes;

// Runs fn on a storing archive over a memory file and returns the bytes.
template <class F>
Bytes Store(F fn) {
  CMemFile mf;
  {
    CArchive ar(&mf, CArchive::store);
    fn(ar);
    // Flushes the archive's own buffer into mf. Before this, GetLength could miss bytes that are
    // still buffered.
    ar.Close();
  }
  Bytes out((size_t)mf.GetLength());
  // Writing left the position at the end, so a read without this would return nothing.
  mf.SeekToBegin();
  if (!out.empty()) mf.Read(out.data(), (UINT)out.size());
  return out;
}

// A loading archive over a copy of the bytes.
struct Loader {
  explicit Loader(const Bytes& b) : data(b), mf(data.empty() ? nullptr : data.data(), (UINT)data.size()), ar(&mf, CArchive::load) {}
  // The declaration order matters: mf is attached to data's buffer and ar points to mf, so each
  // must be built after the one it uses and destroyed before it. Keeping a copy also lets a test
  // pass a temporary.
  Bytes data;
  CMemFile mf;
  CArchive ar;
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Gives n copies of c as little-endian 16-bit units, so L'x' becomes 78 00. The casts drop
// anything above 16 bits, so c must fit in one unit.
Bytes Utf16Units(size_t n, wchar_t c) {
  Bytes b;
  for (size_t i = 0; i < n; i++) {
    b.push_back((BYTE)(c & 0xFF));
    b.push_back((BYTE)(c >> 8));
  }
  return b;
}

// Returns the cause of the CArchiveException that read throws, or -1 when it finishes normally. An
// exception of another type is not caught here and fails the calling test.
int ArchiveCause(const Bytes& data, void (*read)(CArchive&)) {
  Loader l(data);
  try {
    read(l.ar);
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    // MFC throws exceptions by pointer, and the handler that ends one has to free it, so the cause
    // is copied out first.
    e->Delete();
    return cause;
  }
  return -1;
}

}  // namespace

TEST(ArchiveNumbers, WindowsWidthsLittleEndian) {
  Bytes b = Store([](CArchive& ar) {
    // The casts pick the overload and with it the width: bool takes one byte but BOOL four, and a
    // wchar_t is stored as two bytes whatever its size in memory.
    ar << (BYTE)0x12 << (WORD)0x3456 << (int)-2 << (LONG)0x01020304 << (DWORD)0xA0B0C0D0u << (short)-3
       << 1.5f << 2.0 << (LONGLONG)-1 << (ULONGLONG)0x0102030405060708ULL << true << (BOOL)TRUE << L'中' << 'z';
  });
  // Low byte first throughout: -2 as an int is FE FF FF FF, and 1.5f, whose bits are 0x3FC00000,
  // is 00 00 C0 3F.
  Bytes expected = {0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0,
                    0xFD, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0x40,
                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1,
                    0x01, 0x01, 0x00, 0x00, 0x00, 0x2D, 0x4E, 'z'};
  EXPECT_EQ(b, expected);

  Loader l(b);
  BYTE by; WORD w; int i; LONG lg; DWORD dw; short s; float f; double d; LONGLONG ll; ULONGLONG ull; bool bo; BOOL bb; wchar_t wc; char ch;
  // The bytes carry no type marks, so the variables must be read in the order and widths in which
  // they were written.
  l.ar >> by >> w >> i >> lg >> dw >> s >> f >> d >> ll >> ull >> bo >> bb >> wc >> ch;
  EXPECT_EQ(by, 0x12);
  EXPECT_EQ(w, 0x3456);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(lg, 0x01020304);
  EXPECT_EQ(dw, 0xA0B0C0D0u);
  EXPECT_EQ(s, -3);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, 2.0);
  EXPECT_EQ(ll, -1);
  EXPECT_EQ(ull, 0x0102030405060708ULL);
  EXPECT_TRUE(bo);
  EXPECT_EQ(bb, TRUE);
  EXPECT_EQ(wc, L'中');
  EXPECT_EQ(ch, 'z');
}

TEST(ArchiveNumbers, CountsUseWordOrEscapedDword) {
  struct Case { DWORD_PTR count; Bytes bytes; };
  // A count up to 0xFFFE is a single WORD. The WORD 0xFFFF announces a DWORD, so the count 0xFFFF
  // itself already needs six bytes.
  const Case cases[] = {
      {0, {0x00, 0x00}},
      {0xFFFE, {0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
    Loader l(c.bytes);
    EXPECT_EQ(l.ar.ReadCount(), c.count);
  }
}

TEST(ArchiveStrings, UnicodeLengthForms) {
  struct Case { size_t length; Bytes prefix; };
  // The tag is an FF byte followed by the WORD 0xFFFE. The length proper starts after it: one byte
  // up to 254, then FF and a WORD up to 65533, then FF FF FF and a DWORD. For example, 70000 is
  // 0x11170, stored as 70 11 01 00.
  const Bytes tag = {0xFF, 0xFE, 0xFF};
  const Case cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {65533, {0xFF, 0xFD, 0xFF}},
      // 0xFFFE as a WORD would read as the Unicode tag, so it takes the long form.
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    CString s(L'x', (int)c.length);
    Bytes expected = Cat({tag, c.prefix, Utf16Units(c.length, L'x')});
    Bytes got = Store([&](CArchive& ar) { ar << s; });
    ASSERT_EQ(got.size(), expected.size()) << c.length;
    EXPECT_TRUE(got == expected) << c.length;
    Loader l(expected);
    CString back;
    l.ar >> back;
    EXPECT_EQ(back.GetLength(), (int)c.length);
    EXPECT_TRUE(back == s) << c.length;
  }
}

TEST(ArchiveStrings, CharactersAboveBmpBecomeSurrogatePairs) {
  CString s(L"a\U0001F600中");
  // The length byte counts UTF-16 units, here four for three characters. U+1F600 less 0x10000 is
  // 0xF600; its top bits give D83D and its low ten bits DE00.
  Bytes expected = {0xFF, 0xFE, 0xFF, 0x04, 'a', 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x2D, 0x4E};
  EXPECT_EQ(Store([&](CArchive& ar) { ar << s; }), expected);
  Loader l(expected);
  CString back;
  l.ar >> back;
  EXPECT_TRUE(back == s);
  // In memory the character is one wchar_t again, so the pair must be joined on loading.
  EXPECT_EQ(back.GetLength(), 3);
}

TEST(ArchiveStrings, ReadsUntaggedGbkText) {
  // MFC's 8-bit form: the length straight away, then ANSI (GBK) bytes.
  Bytes data = {0x06, 0xD6, 0xD0, 0xCE, 0xC4, 'a', 'b'};
  Loader l(data);
  CString s;
  l.ar >> s;
  EXPECT_TRUE(s == L"中文ab");

  Loader l2(data);
  CStringA a;
  l2.ar >> a;
  // The narrow string keeps the six bytes as they are, while the wide one above decodes the two
  // GBK pairs and has four characters.
  EXPECT_EQ(a.GetLength(), 6);
}

TEST(ArchiveStrings, CStringAIsWrittenEightBitAndReadsTaggedText) {
  CStringA a("abc");
  EXPECT_EQ(Store([&](CArchive& ar) { ar << a; }), (Bytes{0x03, 'a', 'b', 'c'}));
  // Two UTF-16 units, which loading into a CStringA converts to two GBK characters of two bytes
  // each.
  Bytes tagged = {0xFF, 0xFE, 0xFF, 0x02, 0x2D, 0x4E, 0x87, 0x65};  // 中文
  Loader l(tagged);
  CStringA back;
  l.ar >> back;
  EXPECT_EQ(std::string(back.GetString()), std::string("\xD6\xD0\xCE\xC4"));
}

TEST(ArchiveStrings, TextPointerIsWrittenAsString) {
  // A pointer converts to bool ahead of any user-defined conversion to CString, so text needs
  // handling of its own here or a single byte would be written.
  EXPECT_EQ(Store([](CArchive& ar) { ar << L"ab"; }), (Bytes{0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0}));
}

TEST(ArchiveErrors, ShortInputThrowsEndOfFile) {
  struct Case { const char* name; Bytes data; void (*read)(CArchive&); };
  // Each input stops inside a different part of a value. The last one announces a new class with
  // schema 1 and a name of eight letters, but holds only two of them.
  const Case cases[] = {
      {"int from two bytes", {0x01, 0x02}, [](CArchive& ar) { int i; ar >> i; }},
      {"double from seven", {1, 2, 3, 4, 5, 6, 7}, [](CArchive& ar) { double d; ar >> d; }},
      {"string body cut", {0xFF, 0xFE, 0xFF, 0x05, 'A', 0x00}, [](CArchive& ar) { CString s; ar >> s; }},
      {"string tag cut", {0xFF, 0xFE}, [](CArchive& ar) { CString s; ar >> s; }},
      {"empty", {}, [](CArchive& ar) { BYTE b; ar >> b; }},
      {"class name cut", {0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'C', 'Z'}, [](CArchive& ar) { CObject* p; ar >> p; }},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveCause(c.data, c.read), CArchiveException::endOfFile) << c.name;
}

TEST(ArchiveErrors, HostileLengthsFailBeforeAllocating) {
  struct Case { const char* name; Bytes data; void (*read)(CArchive&); };
  // Each length claims far more than the bytes that follow. 60 EA, for example, is a map count of
  // 60000 with no pairs at all. Running out of memory would not surface as endOfFile, so the
  // expected cause also tells the two apart.
  const Case cases[] = {
      {"string of 2^31-1 units", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},
       [](CArchive& ar) { CString s; ar >> s; }},
      {"string with 64-bit length", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8},
       [](CArchive& ar) { CString s; ar >> s; }},
      {"8-bit string of 4e9 bytes", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF0},
       [](CArchive& ar) { CStringA s; ar >> s; }},
      {"string array of 2^28", {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10, 0x00},
       [](CArchive& ar) { CStringArray a; a.Serialize(ar); }},
      {"byte array of 2^31", {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x01, 0x02},
       [](CArchive& ar) { CByteArray a; a.Serialize(ar); }},
      {"dword array of 65535", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04},
       [](CArchive& ar) { CDWordArray a; a.Serialize(ar); }},
      {"string map of 60000", {0x60, 0xEA}, [](CArchive& ar) { CMapStringToString m; m.Serialize(ar); }},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveCause(c.data, c.read), CArchiveException::endOfFile) << c.name;
}

TEST(ArchiveErrors, DirectionIsChecked) {
  CMemFile mf;
  CArchive st(&mf, CArchive::store);
  int i = 0;
  try {
    st >> i;
    // Reached only if the operator did not throw.
    FAIL();
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
    e->Delete();
  }
  st.Close();
  Bytes data = {1, 2, 3, 4};
  Loader l(data);
  try {
    l.ar << 5;
    FAIL();
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
    e->Delete();
  }
}

TEST(ArchiveCollections, StringByteAndDwordArraysAsMfcLaysThemOut) {
  CStringArray sa;
  sa.Add(L"a");
  sa.Add(L"");
  CByteArray ba;
  ba.Add(1);
  ba.Add(2);
  CDWordArray da;
  da.Add(0x01020304);
  CWordArray wa;
  wa.Add(0xBEEF);
  Bytes b = Store([&](CArchive& ar) {
    sa.Serialize(ar);
    ba.Serialize(ar);
    da.Serialize(ar);
    wa.Serialize(ar);
  });
  // Each array is a count followed by its elements with no padding. An empty string still takes
  // four bytes, the tag and a zero length.
  Bytes expected = {0x02, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0x00, 0xFF, 0xFE, 0xFF, 0x00,
                    0x02, 0x00, 0x01, 0x02,
                    0x01, 0x00, 0x04, 0x03, 0x02, 0x01,
                    0x01, 0x00, 0xEF, 0xBE};
  EXPECT_EQ(b, expected);

  Loader l(expected);
  CStringArray sa2;
  // Loading must replace what the array held: the size expected below is 2, not 3.
  sa2.Add(L"old");
  CByteArray ba2;
  CDWordArray da2;
  CWordArray wa2;
  sa2.Serialize(l.ar);
  ba2.Serialize(l.ar);
  da2.Serialize(l.ar);
  wa2.Serialize(l.ar);
  ASSERT_EQ(sa2.GetSize(), 2);
  EXPECT_TRUE(sa2[0] == L"a");
  EXPECT_TRUE(sa2[1].IsEmpty());
  ASSERT_EQ(ba2.GetSize(), 2);
  EXPECT_EQ(ba2[1], 2);
  ASSERT_EQ(da2.GetSize(), 1);
  EXPECT_EQ(da2[0], 0x01020304u);
  EXPECT_EQ(wa2[0], 0xBEEF);
}

TEST(ArchiveCollections, LargeStringArrayCountUsesEscape) {
  CStringArray sa;
  sa.SetSize(0xFFFF);
  Bytes b = Store([&](CArchive& ar) { sa.Serialize(ar); });
  ASSERT_GE(b.size(), 6u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
  // Each empty string takes four bytes after the six-byte count, 262146 bytes in all.
  EXPECT_EQ(b.size(), 6u + 0xFFFF * 4);
  Loader l(b);
  CStringArray back;
  back.Serialize(l.ar);
  EXPECT_EQ(back.GetSize(), 0xFFFF);
}

TEST(ArchiveLines, WriteStringAndReadStringUseUtf16Lines) {
  // WriteString stores the bare units, without tag, length or terminator, so the line ends are all
  // that ReadString has to go by.
  Bytes b = Store([](CArchive& ar) { ar.WriteString(L"ab\r\n中\nlast"); });
  EXPECT_EQ(b, (Bytes{'a', 0, 'b', 0, '\r', 0, '\n', 0, 0x2D, 0x4E, '\n', 0, 'l', 0, 'a', 0, 's', 0, 't', 0}));
  Loader l(b);
  CString line;
  ASSERT_TRUE(l.ar.ReadString(line));
  EXPECT_TRUE(line == L"ab");
  ASSERT_TRUE(l.ar.ReadString(line));
  EXPECT_TRUE(line == L"中");
  // The last line has no newline and still counts as read; only the call after it reports the end.
  ASSERT_TRUE(l.ar.ReadString(line));
  EXPECT_TRUE(line == L"last");
  EXPECT_FALSE(l.ar.ReadString(line));
}

TEST(ArchiveFiles, LoadingOverCFileLeavesPositionAfterLastByteUsed) {
  const ZkTestFolder temp("zkarch");
  ASSERT_FALSE(temp.path().empty());
  CString path = CString(temp.path().c_str()) + L"/data.bin";
  {
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    // Declared after f, so it is destroyed first and flushes its buffer while the file is still
    // open.
    CArchive ar(&f, CArchive::store);
    ar << 7 << CString(L"名字") << 9;
  }
  CFile f(path, CFile::modeRead);
  int a = 0;
  CString s;
  {
    CArchive ar(&f, CArchive::load);
    ar >> a >> s;
    // A loading archive reads ahead into its buffer. Close moves the file back over the bytes not
    // used, so that f can be read directly afterwards.
    ar.Close();
  }
  EXPECT_EQ(a, 7);
  EXPECT_TRUE(s == L"名字");
  // Four bytes for the int, then eight for the string: tag 3, length 1 and two units of 2.
  EXPECT_EQ(f.GetPosition(), 4u + 8u);
  int b = 0;
  f.Read(&b, 4);
  EXPECT_EQ(b, 9);
  f.Close();
}
