// Bitmaps loaded from ".bmp" files (LoadImage with LR_LOADFROMFILE): the
// usual depths and row orders give their pixels; files whose numbers do not
// fit load as nothing.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>
#include "test_folder.h"

namespace bmp_file_test {

void Put32(std::vector<unsigned char>& b, size_t at, long v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)((unsigned long)v >> (8 * i));
}

// A file of w x h pixels at bpp bits: header, palette (BGR0 entries), rows.
std::vector<unsigned char> Bmp(int w, int h, int bpp, const std::vector<unsigned long>& palette,
                               const std::vector<std::vector<unsigned char>>& rows, int compression = 0) {
  size_t masks = compression == 3 ? 12 : 0;
  size_t off = 14 + 40 + masks + palette.size() * 4;
  size_t stride = ((size_t)w * bpp + 31) / 32 * 4;
  std::vector<unsigned char> b(off + stride * rows.size(), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, (long)b.size());
  Put32(b, 10, (long)off);
  Put32(b, 14, 40);
  Put32(b, 18, w);
  Put32(b, 22, h);
  b[26] = 1;
  b[28] = (unsigned char)bpp;
  Put32(b, 30, compression);
  Put32(b, 46, (long)palette.size());
  if (masks) {
    Put32(b, 54, 0xFF0000);
    Put32(b, 58, 0xFF00);
    Put32(b, 62, 0xFF);
  }
  for (size_t i = 0; i < palette.size(); ++i) Put32(b, 54 + masks + i * 4, (long)palette[i]);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t k = 0; k < rows[r].size() && k < stride; ++k) b[off + r * stride + k] = rows[r][k];
  return b;
}

class BmpFile : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = ZkMakeTestFolder("zkbmp");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { (void)system(("rm -rf '" + dir + "'").c_str()); }
  CString Write(const char* name, const std::vector<unsigned char>& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
      if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return CString(path.c_str());
  }
  // The pixels (0x00RRGGBB, top-down) of the file, or empty when it loads as nothing.
  std::vector<DWORD> Load(const CString& path, int* cx = nullptr, int* cy = nullptr) {
    HBITMAP h = (HBITMAP)::LoadImageW(NULL, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!h) return {};
    int w = 0, hh = 0;
    DWORD* px = ZkBitmapPixels(h, &w, &hh);
    std::vector<DWORD> out(px, px + (size_t)w * hh);
    if (cx) *cx = w;
    if (cy) *cy = hh;
    ::DeleteObject(h);
    return out;
  }
};

TEST_F(BmpFile, DepthsAndRowOrdersGiveTheirPixels) {
  // 24 bits, bottom-up: the last row in the file is the top one.
  CString p24 = Write("a.bmp", Bmp(2, 2, 24, {}, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}}));
  int cx = 0, cy = 0;
  EXPECT_EQ((std::vector<DWORD>{0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}), Load(p24, &cx, &cy));
  EXPECT_EQ(2, cx);
  EXPECT_EQ(2, cy);
  // 8 bits with a palette, top-down (negative height).
  CString p8 = Write("b.bmp", Bmp(3, -1, 8, {0x000000, 0x0000FF, 0x00FF00}, {{2, 1, 0}}));
  EXPECT_EQ((std::vector<DWORD>{0x00FF00, 0x0000FF, 0x000000}), Load(p8));
  // 4 and 1 bits: the high bits are the left pixels.
  CString p4 = Write("c.bmp", Bmp(3, 1, 4, {0x000000, 0xFFFFFF}, {{0x10, 0x10}}));
  EXPECT_EQ((std::vector<DWORD>{0xFFFFFF, 0x000000, 0xFFFFFF}), Load(p4));
  CString p1 = Write("d.bmp", Bmp(9, 1, 1, {0x000000, 0xFF0000}, {{0xA0, 0x80}}));
  EXPECT_EQ((std::vector<DWORD>{0xFF0000, 0, 0xFF0000, 0, 0, 0, 0, 0, 0xFF0000}), Load(p1));
  // 32 bits, plain and with the usual bit fields.
  CString p32 = Write("e.bmp", Bmp(1, 1, 32, {}, {{0x11, 0x22, 0x33, 0xFF}}));
  EXPECT_EQ((std::vector<DWORD>{0x332211}), Load(p32));
  CString p32f = Write("f.bmp", Bmp(1, 1, 32, {}, {{0x11, 0x22, 0x33, 0xFF}}, 3));
  EXPECT_EQ((std::vector<DWORD>{0x332211}), Load(p32f));
  // Without the flag a file name is a resource name, and there is none.
  EXPECT_EQ(nullptr, ::LoadImageW(NULL, p24, IMAGE_BITMAP, 0, 0, 0));
}

TEST_F(BmpFile, FilesWhoseNumbersDoNotFitLoadAsNothing) {
  const std::vector<unsigned char> good = Bmp(4, 4, 24, {}, std::vector<std::vector<unsigned char>>(4));
  ASSERT_FALSE(Load(Write("good.bmp", good)).empty());
  struct Case {
    const char* name;
    size_t at;
    long value;  // -1: cut the file at `at`
  } cases[] = {
      {"truncated rows", 60, -1},
      {"truncated header", 20, -1},
      {"bad magic", 0, 0x4D41},
      {"zero width", 18, 0},
      {"negative width", 18, -4},
      {"huge width", 18, 0x7FFFFFFF},
      {"huge height", 22, 0x40000000},
      {"most negative height", 22, (long)0x80000000},
      {"offset past the end", 10, 0x7FFFFFF0},
      {"header size past the end", 14, 0x7FFFFFF0},
      {"odd depth", 28, 16},
      {"compressed", 30, 1},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> b = good;
    if (c.value == -1) {
      b.resize(c.at);
    } else if (c.at == 0) {
      b[0] = 'X';
    } else if (c.at == 28) {
      b[28] = (unsigned char)c.value;
    } else {
      Put32(b, c.at, c.value);
    }
    EXPECT_TRUE(Load(Write("bad.bmp", b)).empty()) << c.name;
  }
  // A palette of more than 256 colours, and one past the end of the file.
  std::vector<unsigned char> pal = Bmp(2, 1, 8, {0, 0}, {{0, 1}});
  Put32(pal, 46, 300);
  EXPECT_TRUE(Load(Write("pal.bmp", pal)).empty());
  Put32(pal, 46, 200);
  EXPECT_TRUE(Load(Write("pal2.bmp", pal)).empty());
  EXPECT_TRUE(Load(Write("empty.bmp", {})).empty());
  EXPECT_TRUE(Load(CString((dir + "/missing.bmp").c_str())).empty());
}

}  // namespace bmp_file_test
