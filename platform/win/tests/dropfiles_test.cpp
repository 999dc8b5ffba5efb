// The dropped-files block: made for drops, read by the shell's query calls,
// and read safely when its bytes are not ours.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> AllFiles(HDROP h) {
  std::vector<std::wstring> out;
  UINT n = DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < n; ++i) {
    std::wstring s(DragQueryFileW(h, i, nullptr, 0), L'\0');
    std::vector<wchar_t> buf(s.size() + 1);
    EXPECT_EQ(DragQueryFileW(h, i, buf.data(), (UINT)buf.size()), s.size());
    out.emplace_back(buf.data());
  }
  return out;
}

HDROP Block(const void* bytes, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(h), bytes, n);
  GlobalUnlock(h);
  return (HDROP)h;
}

TEST(DroppedFiles, PathsAndPointComeBackAsMade) {
  const std::vector<std::wstring> files{L"/tmp/图纸 1.dxf", L"/home/u/a b/c.lsp", L"/x"};
  HDROP h = ZkMakeDropFiles(files, POINT{12, 34}, FALSE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(AllFiles(h), files);
  EXPECT_EQ(ZkDroppedFiles(h), files);
  POINT pt{};
  EXPECT_TRUE(DragQueryPoint(h, &pt));
  EXPECT_EQ(pt.x, 12);
  EXPECT_EQ(pt.y, 34);
  EXPECT_EQ(DragQueryFileW(h, 3, nullptr, 0), 0u);  // past the last
  // a short buffer takes what fits and a zero
  wchar_t small[5];
  EXPECT_EQ(DragQueryFileW(h, 0, small, 5), 4u);
  EXPECT_STREQ(small, L"/tmp");
  EXPECT_EQ(DragQueryFileW(h, 0, small, 0), 0u);
  DragFinish(h);
  HDROP nc = ZkMakeDropFiles({L"/y"}, POINT{500, 600}, TRUE);
  EXPECT_FALSE(DragQueryPoint(nc, &pt));  // outside the client area: the screen's point
  EXPECT_EQ(pt.x, 500);
  DragFinish(nc);
}

TEST(DroppedFiles, AnAnsiBlockMadeByHandIsRead) {
  // header: pFiles 20, pt (7, 8), fNC 0, fWide 0; then "C:\\a.txt", "b", and the list's end
  std::vector<unsigned char> b(20, 0);
  b[0] = 20;
  b[4] = 7;
  b[8] = 8;
  for (char c : std::string("C:\\a.txt")) b.push_back((unsigned char)c);
  b.push_back(0);
  b.push_back('b');
  b.push_back(0);
  b.push_back(0);
  HDROP h = Block(b.data(), b.size());
  EXPECT_EQ(AllFiles(h), (std::vector<std::wstring>{L"C:\\a.txt", L"b"}));
  char a[16];
  EXPECT_EQ(DragQueryFileA(h, 0, a, sizeof a), 8u);
  EXPECT_STREQ(a, "C:\\a.txt");
  EXPECT_EQ(DragQueryFileA(h, 1, nullptr, 0), 1u);
  POINT pt{};
  EXPECT_TRUE(DragQueryPoint(h, &pt));
  EXPECT_EQ(pt.y, 8);
  DragFinish(h);
}

TEST(DroppedFiles, BlocksNotOfOursAreReadWithinTheirSize) {
  EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_FALSE(DragQueryPoint(nullptr, nullptr));
  EXPECT_TRUE(ZkDroppedFiles(nullptr).empty());
  DragFinish(nullptr);
  // shorter than the header
  unsigned char tiny[6] = {20, 0, 0, 0, 1, 0};
  HDROP h = Block(tiny, sizeof tiny);
  EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0), 0u);
  DragFinish(h);
  // the paths' offset past the end, and inside the header
  for (unsigned off : {4000u, 4u}) {
    std::vector<unsigned char> b(40, 'x');
    memcpy(b.data(), &off, 4);
    h = Block(b.data(), b.size());
    EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0), 0u) << off;
    DragFinish(h);
  }
  // wide paths without their ending zeros: the block's end ends them
  std::vector<unsigned char> b(20, 0);
  b[0] = 20;
  b[16] = 1;
  for (wchar_t c : std::wstring(L"abc")) {
    b.resize(b.size() + sizeof c);
    memcpy(&b[b.size() - sizeof c], &c, sizeof c);
  }
  b.push_back(0x41);  // half a character
  h = Block(b.data(), b.size());
  EXPECT_EQ(AllFiles(h), std::vector<std::wstring>{L"abc"});
  DragFinish(h);
  // a long block of one unending path is read once, in linear time
  std::vector<unsigned char> big(20 + 4 * 2000000, 'a');
  memset(big.data(), 0, 20);
  big[0] = 20;
  big[16] = 1;
  h = Block(big.data(), big.size());
  EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0), 1u);
  DragFinish(h);
}

}  // namespace
