/*
 * Checks that generated UUIDs carry the marks of random ones and differ from each other, then that
 * one known value keeps its digits through formatting and parsing.
 */
#include <gtest/gtest.h>
#include <cwctype>
#include <set>
#include "testutil.h"

namespace {

TEST(Uuid, RandomVersion4AndText) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 200; ++i) {
    UUID u;
    ASSERT_EQ(RPC_S_OK, UuidCreate(&u));
    // The top four bits of Data3 hold the version, 4 for random, and the top two bits of Data4[0]
    // hold the variant, binary 10.
    EXPECT_EQ(0x4000, u.Data3 & 0xF000);
    EXPECT_EQ(0x80, u.Data4[0] & 0xC0);
    std::wstring t = ZkUuidText(u);
    ASSERT_EQ(36u, t.size());
    for (size_t j = 0; j < t.size(); ++j) {
      if (j == 8 || j == 13 || j == 18 || j == 23) EXPECT_EQ(L'-', t[j]);
      else EXPECT_TRUE(iswxdigit(t[j]) && !iswupper(t[j])) << ZkToUtf8(t);
    }
    // Index 14 is the first digit of the third group (8 + 1 + 4 + 1), where the version shows.
    EXPECT_EQ(L'4', t[14]);
    EXPECT_TRUE(seen.insert(t).second);
  }
}

TEST(Uuid, KnownLayoutAndParse) {
  UUID u{0x0123abcd, 0x4567, 0x89ef, {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}};
  EXPECT_EQ(L"0123abcd-4567-89ef-fedc-ba9876543210", ZkUuidText(u));
  RPC_WSTR s = nullptr;
  ASSERT_EQ(RPC_S_OK, UuidToStringW(&u, &s));
  EXPECT_STREQ(L"0123abcd-4567-89ef-fedc-ba9876543210", s);
  UUID back{};
  EXPECT_EQ(RPC_S_OK, UuidFromStringW(s, &back));
  EXPECT_EQ(0, memcmp(&u, &back, sizeof u));
  RpcStringFreeW(&s);
  EXPECT_EQ(nullptr, s);
  wchar_t bad[] = L"0123abcd-4567-89ef-fedc-ba987654321g";
  EXPECT_EQ(RPC_S_INVALID_STRING_UUID, UuidFromStringW(bad, &back));
  wchar_t braces[40];
  // 36 characters, two braces and the terminator make 39, so room for 40 is enough and room for 38
  // gives 0.
  EXPECT_EQ(39, StringFromGUID2(u, braces, 40));
  EXPECT_STREQ(L"{0123ABCD-4567-89EF-FEDC-BA9876543210}", braces);
  EXPECT_EQ(0, StringFromGUID2(u, braces, 38));
}

}  // namespace
