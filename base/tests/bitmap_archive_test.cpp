// The BITMAP archive piece.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <cstdlib>
#include <cstring>

#include "StringOpr.h"
#include "test_util.h"

namespace {

TEST(ArchivePieces, BitmapRoundTrip) {
  // Two 32-bit pixels fill a row of 8 bytes exactly, so three rows make the 24 bytes expected
  // after the header.
  unsigned char pixels[3 * 8];
  // The largest value is 23 * 7 = 161, so no byte wraps and no two are equal; a shifted or swapped
  // byte shows in the comparison.
  for (int i = 0; i < 24; i++) pixels[i] = static_cast<unsigned char>(i * 7);
  BITMAP bm;
  bm.bmType = 0;
  bm.bmWidth = 2;
  bm.bmHeight = 3;
  bm.bmWidthBytes = 8;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = 32;
  bm.bmBits = pixels;
  const Bytes stored = Store([&](CArchive& ar) { EXPECT_EQ(1, CStringOpr::ESerialize(ar, bm)); });
  ASSERT_EQ(20u + 24u, stored.size());
  // Four 4-byte fields and two 2-byte fields, low byte first; the bmBits address itself is not
  // stored.
  EXPECT_EQ((Bytes{0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 1, 0, 32, 0}), Bytes(stored.begin(), stored.begin() + 20));
  BITMAP back;
  std::memset(&back, 0, sizeof back);
  Load(stored, [&](CArchive& ar) { EXPECT_EQ(1, CStringOpr::ESerialize(ar, back)); });
  EXPECT_EQ(2, back.bmWidth);
  EXPECT_EQ(3, back.bmHeight);
  EXPECT_EQ(8, back.bmWidthBytes);
  EXPECT_EQ(1, back.bmPlanes);
  EXPECT_EQ(32, back.bmBitsPixel);
  ASSERT_NE(nullptr, back.bmBits);
  EXPECT_EQ(0, std::memcmp(pixels, back.bmBits, 24));
  // The loaded block belongs to the caller. The stale address stays in back, so the null check
  // further down proves that loading writes the field.
  std::free(back.bmBits);
  // No rows: no pixels, no block.
  BITMAP flat = bm;
  flat.bmHeight = 0;
  const Bytes s2 = Store([&](CArchive& ar) { CStringOpr::ESerialize(ar, flat); });
  EXPECT_EQ(20u, s2.size());
  Load(s2, [&](CArchive& ar) { CStringOpr::ESerialize(ar, back); });
  EXPECT_EQ(nullptr, back.bmBits);
}

TEST(ArchivePieces, BitmapClaimingGigabytesFailsCleanly) {
  // A bitmap claiming gigabytes of pixels.
  BITMAP bm;
  std::memset(&bm, 0, sizeof bm);
  // 0xFFFF rows of 0xFFFF bytes claim 4,294,836,225 bytes, while three follow the header.
  Bytes header{0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 32, 0, 1, 2, 3};
  EXPECT_TRUE(LoadThrows(header, [&](CArchive& ar) { CStringOpr::ESerialize(ar, bm); }));
  EXPECT_EQ(nullptr, bm.bmBits);
  EXPECT_EQ(0, bm.bmHeight);
}

}  // namespace
