#pragma once
// A memory DC over a white bitmap, with the tests' own fonts.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "run_command.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// A bitmap's pixel as a COLORREF; CLR_INVALID outside it.
inline COLORREF At(HBITMAP b, int x, int y) {
  int cx, cy;
  DWORD* px = ZkBitmapPixels(b, &cx, &cy);
  if (!px || x < 0 || y < 0 || x >= cx || y >= cy) return CLR_INVALID;
  DWORD v = px[y * cx + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Pins the faces text is measured with (see data/fonts.conf) before the
// first font is loaded.
inline bool ZkUseTestFonts() {
  static bool done = [] {
    std::string conf = std::string(ZK_MFC_TEST_DATA) + "/fonts.conf";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    return true;
  }();
  return done;
}

class DcTest : public ::testing::Test {
 protected:
  static constexpr int W = 120, H = 80;
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ oldBmp = nullptr;
  HFONT font = nullptr;

  void SetUp() override {
    ZkUseTestFonts();
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateCompatibleBitmap(dc, W, H);
    oldBmp = SelectObject(dc, bmp);
    Clear();
  }
  void TearDown() override {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (font) DeleteObject(font);
    SelectObject(dc, oldBmp);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  void Fill(COLORREF c) {
    int cx, cy;
    DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
    DWORD v = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    for (int i = 0; i < cx * cy; ++i) px[i] = v;
  }
  void Clear() { Fill(RGB(255, 255, 255)); }
  COLORREF Pixel(int x, int y) { return At(bmp, x, y); }
  std::vector<COLORREF> Snapshot() {
    std::vector<COLORREF> v;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) v.push_back(Pixel(x, y));
    return v;
  }
  // The box of pixels that differ from the background (empty when none).
  RECT InkBox(COLORREF bg = RGB(255, 255, 255)) {
    RECT r{W, H, 0, 0};
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (Pixel(x, y) != bg) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.right == 0) r = RECT{0, 0, 0, 0};
    return r;
  }
  void UseFont(const wchar_t* face, LONG height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    wcscpy(lf.lfFaceName, face);
    HFONT f = CreateFontIndirectW(&lf);
    SelectObject(dc, f);
    if (font) DeleteObject(font);
    font = f;
  }
};
