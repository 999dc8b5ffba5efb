// Archive pieces, the scrambler, byte files and the colour indexes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "StringOpr.h"
#include "test_util.h"

namespace {

// The stored form is a 32-bit little-endian count followed by the bytes as they are.
TEST(ArchivePieces, ByteArrayLayout) {
  CByteArray b;
  b.Add(1);
  b.Add(2);
  b.Add(3);
  const Bytes stored = Store([&](CArchive& ar) { EXPECT_EQ(1, CStringOpr::ESerialize(ar, b)); });
  EXPECT_EQ((Bytes{3, 0, 0, 0, 1, 2, 3}), stored);
  CByteArray back;
  // The old 9 must be replaced, not kept in front of the loaded bytes.
  back.Add(9);
  Load(stored, [&](CArchive& ar) { EXPECT_EQ(1, CStringOpr::ESerialize(ar, back)); });
  ASSERT_EQ(3, back.GetSize());
  EXPECT_EQ(3, back[2]);
  // A count of 0 or less reads nothing more and empties the array.
  Load(Bytes{0xFE, 0xFF, 0xFF, 0xFF, 7}, [&](CArchive& ar) { CStringOpr::ESerialize(ar, back); });
  // The stored count 0xFFFFFFFE reads as -2 when signed.
  EXPECT_EQ(0, back.GetSize());
}

TEST(ArchivePieces, StringArrayLayout) {
  CStringArray empty;
  EXPECT_EQ((Bytes{0, 0, 0, 0}), Store([&](CArchive& ar) { CStringOpr::ESerialize(ar, empty); }));
  CStringArray s;
  s.Add(L"ab");
  // This is U+4E2D, a single UTF-16 unit, which appears low byte first as 2D 4E in the expected
  // bytes.
  s.Add(L"中");
  const Bytes stored = Store([&](CArchive& ar) { CStringOpr::ESerialize(ar, s); });
  // MFC's wide string form: FF FE FF tag, a one-byte length, UTF-16LE.
  EXPECT_EQ((Bytes{2, 0, 0, 0, 0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b', 0, 0xFF, 0xFE, 0xFF, 1, 0x2D, 0x4E}), stored);
  CStringArray back;
  back.Add(L"junk");
  Load(stored, [&](CArchive& ar) { CStringOpr::ESerialize(ar, back); });
  EXPECT_EQ(Items(s), Items(back));
  // Strings stored without the tag are 8-bit text in the ANSI code page.
  Load(Bytes{1, 0, 0, 0, 2, 0xD6, 0xD0}, [&](CArchive& ar) { CStringOpr::ESerialize(ar, back); });
  EXPECT_EQ(std::vector<CString>{L"中"}, Items(back));
  Load(Bytes{0, 0, 0, 0}, [&](CArchive& ar) { CStringOpr::ESerialize(ar, back); });
  EXPECT_EQ(0, back.GetSize());
}

// The count 0x7FFFFFFF claims 2147483647 items with only a few bytes behind it. The load must
// throw, and the array must still hold its old items afterwards.
TEST(ArchivePieces, HostileCountsFailCleanly) {
  CByteArray b;
  b.Add(5);
  EXPECT_TRUE(LoadThrows(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, [&](CArchive& ar) { CStringOpr::ESerialize(ar, b); }));
  ASSERT_EQ(1, b.GetSize());
  EXPECT_EQ(5, b[0]);
  CStringArray s;
  s.Add(L"keep");
  EXPECT_TRUE(LoadThrows(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFE, 0xFF, 1, 'a', 0},
                         [&](CArchive& ar) { CStringOpr::ESerialize(ar, s); }));
  EXPECT_EQ(std::vector<CString>{L"keep"}, Items(s));
  // A truncated string array.
  EXPECT_TRUE(LoadThrows(Bytes{2, 0, 0, 0, 1, 'a'}, [&](CArchive& ar) { CStringOpr::ESerialize(ar, s); }));
}

// Each byte value appears three times in a row, so it meets all three key bytes: i = 5 holds the
// value 1 and falls on key[2]. Together that covers all 768 pairs of value and key byte.
TEST(Scrambler, SelfInverseAndMovesEveryByte) {
  const BYTE key[3] = {0x00, 0x5A, 0xFF};
  std::vector<BYTE> all(256 * 3);
  for (size_t i = 0; i < all.size(); i++) all[i] = static_cast<BYTE>(i / 3);
  std::vector<BYTE> s = all;
  CStringOpr::EncryptByteData(s.data(), static_cast<DWORD>(s.size()), key, 3);
  for (size_t i = 0; i < s.size(); i++) EXPECT_NE(all[i], s[i]) << i;
  // One-to-one per key byte: 256 different results for each position class.
  for (int k = 0; k < 3; k++) {
    // A repeated result would mean that two values scramble to the same byte under one key byte,
    // which could not be undone.
    std::vector<bool> seen(256, false);
    for (size_t i = k; i < s.size(); i += 3) {
      EXPECT_FALSE(seen[s[i]]);
      seen[s[i]] = true;
    }
  }
  // The same call with the same key restores the input; there is no separate unscrambling step.
  CStringOpr::EncryptByteData(s.data(), static_cast<DWORD>(s.size()), key, 3);
  EXPECT_EQ(all, s);
}

TEST(ByteFiles, RoundTripAndDifferFromPlainBytes) {
  TempDir dir;
  const CString path = dir.win() + L"data.bin";
  CByteArray plain;
  // 31 is odd, so the low byte runs through all 256 values before it repeats; i = 9 gives 286,
  // stored as 30.
  for (int i = 0; i < 5000; i++) plain.Add(static_cast<BYTE>(i * 31 + 7));
  EXPECT_EQ(1, CStringOpr::SaveByteArrayToFile(plain, path));
  std::ifstream in(dir.native() + "/data.bin", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string onDisk = ss.str();
  // The length equals the input's, so the file carries no header or padding.
  ASSERT_EQ(5000u, onDisk.size());
  for (int i = 0; i < 5000; i++) ASSERT_NE(static_cast<char>(plain[i]), onDisk[i]) << i;
  EXPECT_EQ(static_cast<BYTE>(7), plain[0]);  // the caller's array is untouched
  CByteArray back;
  EXPECT_EQ(1, CStringOpr::ReadFileToByteArray(path, back));
  ASSERT_EQ(plain.GetSize(), back.GetSize());
  EXPECT_EQ(0, std::memcmp(plain.GetData(), back.GetData(), 5000));
  // The pointer form leaves the caller's buffer scrambled, as documented.
  std::vector<BYTE> raw(plain.GetData(), plain.GetData() + 5000);
  // onDisk still holds the bytes of the first save, so the comparison also shows that the same
  // input scrambles to the same bytes again.
  EXPECT_EQ(1, CStringOpr::SaveByteArrayToFile(raw.data(), 5000, path));
  EXPECT_EQ(0, std::memcmp(raw.data(), onDisk.data(), 5000));
  // Missing files leave the array alone; empty arrays write nothing.
  CByteArray kept;
  kept.Add(1);
  EXPECT_EQ(0, CStringOpr::ReadFileToByteArray(dir.win() + L"none.bin", kept));
  EXPECT_EQ(1, kept.GetSize());
  CByteArray none;
  CStringOpr::SaveByteArrayToFile(none, dir.win() + L"empty.bin");
  EXPECT_FALSE(std::filesystem::exists(dir.native() + "/empty.bin"));
  // A file that cannot be written raises the file exception.
  bool thrown = false;
  try {
    CStringOpr::SaveByteArrayToFile(plain, dir.win() + L"no\\such\\folder\\x.bin");
  } catch (CFileException* e) {
    // MFC throws its exceptions by pointer, and the catcher frees them with Delete.
    e->Delete();
    thrown = true;
  }
  EXPECT_TRUE(thrown);
}

TEST(ByteFiles, MemoryFiles) {
  CByteArray plain;
  for (int i = 0; i < 3000; i++) plain.Add(static_cast<BYTE>(i % 251));
  CMemFile mem;
  EXPECT_EQ(1, CStringOpr::SaveByteArrayToFile(plain, mem));
  ASSERT_EQ(3000u, mem.GetLength());
  // Saving leaves the position at the end, so the data can be read back only after a rewind.
  mem.SeekToBegin();
  CByteArray back;
  EXPECT_EQ(1, CStringOpr::ReadFileToByteArray(mem, back));
  ASSERT_EQ(3000, back.GetSize());
  EXPECT_EQ(0, std::memcmp(plain.GetData(), back.GetData(), 3000));
}

// The stored form pins the fixed key and substitution table: files written
// by earlier builds must stay readable.
TEST(ByteFiles, FixedKeyFixture) {
  // Zero input shows what the key and table alone produce at each position; 18 bytes cover one
  // 16-byte round of the key and the first two positions of the next.
  CByteArray zeros;
  zeros.SetSize(18);
  std::memset(zeros.GetData(), 0, 18);
  CMemFile mem;
  CStringOpr::SaveByteArrayToFile(zeros, mem);
  mem.SeekToBegin();
  unsigned char got[18];
  ASSERT_EQ(18u, mem.Read(got, 18));
  EXPECT_EQ(0xD7, got[0]);
  EXPECT_EQ(0xFF, got[1]);
  EXPECT_EQ(0xD7, got[16]);  // the key repeats every 16 bytes
  EXPECT_EQ(0xFF, got[17]);
}

TEST(ColourIndexes, SampleRows) {
  struct Row {
    int index, r, g, b;
  } rows[] = {{1, 255, 0, 0},     {2, 255, 255, 0},   {3, 0, 255, 0},     {4, 0, 255, 255},   {5, 0, 0, 255},
              {6, 255, 0, 255},   {8, 128, 128, 128}, {9, 192, 192, 192}, {10, 255, 0, 0},    {11, 255, 127, 127},
              {12, 204, 0, 0},    {13, 204, 102, 102}, {17, 127, 63, 63}, {19, 76, 38, 38},   {20, 255, 63, 0},
              {30, 255, 127, 0},  {100, 0, 255, 63},  {101, 127, 255, 159}, {170, 0, 0, 255}, {249, 76, 38, 47},
              {250, 51, 51, 51},  {251, 91, 91, 91},  {254, 214, 214, 214}, {255, 255, 255, 255}};
  for (const Row& r : rows) EXPECT_EQ(RGB(r.r, r.g, r.b), GetRGBByIndex(r.index, 4)) << r.index;
  EXPECT_EQ(RGB(255, 0, 0), GetRGBByIndex(1, 0));
  // Index 7 is white with a second argument of 0 and black with 1 or 3; with 2, even index 1 comes
  // out white.
  EXPECT_EQ(RGB(255, 255, 255), GetRGBByIndex(7, 0));
  EXPECT_EQ(RGB(0, 0, 0), GetRGBByIndex(7, 1));
  EXPECT_EQ(RGB(0, 0, 0), GetRGBByIndex(0, 1));
  EXPECT_EQ(RGB(255, 255, 255), GetRGBByIndex(300, 0));
  EXPECT_EQ(RGB(255, 255, 255), GetRGBByIndex(1, 2));
  EXPECT_EQ(RGB(0, 0, 0), GetRGBByIndex(7, 3));
  // Red stands at both 1 and 10 in the rows above; the lower index is expected.
  EXPECT_EQ(1, GetIndexByRGB(RGB(255, 0, 0), 0));
  EXPECT_EQ(7, GetIndexByRGB(RGB(255, 255, 255), 0));
  EXPECT_EQ(8, GetIndexByRGB(RGB(128, 128, 128), 0));
  // A colour without a match gives 7, the same answer as white.
  EXPECT_EQ(7, GetIndexByRGB(RGB(1, 2, 3), 0));
  EXPECT_EQ(7, GetIndexByRGB(RGB(255, 0, 0), 2));
  // Setting index 300 must change nothing, so the colour is still not found and gives 7.
  SetRGBByIndex(300, RGB(1, 2, 3));
  EXPECT_EQ(7, GetIndexByRGB(RGB(1, 2, 3), 0));
  // The colour table outlives this test, so entry 42 is saved here and put back at the end to keep
  // the change from reaching other tests.
  const COLORREF old = GetRGBByIndex(42, 0);
  SetRGBByIndex(42, RGB(1, 2, 3));
  EXPECT_EQ(42, GetIndexByRGB(RGB(1, 2, 3), 0));
  SetRGBByIndex(42, old);
}

}  // namespace
