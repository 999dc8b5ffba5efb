#pragma once
// Shared test helpers: archives stored into and loaded from bytes, points.
#include <afx.h>
#include <gtest/gtest.h>
#include <afxwin.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Glimmerdock.h"
#include "run_command.h"
#include "test_folder.h"

const double kPi = 3.14159265358979323846;

inline void ExpectPt(const JPoint3d& p, double x, double y, double z = 0) {
  EXPECT_NEAR(p.x, x, 1e-9) << "y=" << p.y;
  EXPECT_NEAR(p.y, y, 1e-9) << "x=" << p.x;
  EXPECT_NEAR(p.z, z, 1e-9);
}

typedef std::vector<BYTE> Bytes;

template <class F>
Bytes StoreBytes(F f) {
  CMemFile mf;
  {
    CArchive ar(&mf, CArchive::store);
    f(ar);
    ar.Close();
  }
  Bytes out((size_t)mf.GetLength());
  mf.SeekToBegin();
  if (!out.empty()) mf.Read(out.data(), (UINT)out.size());
  return out;
}

// Runs f on a loading archive over the bytes; f's result, or 0 when the
// archive itself threw.
template <class F>
int LoadBytes(const Bytes& b, F f) {
  Bytes copy(b);
  if (copy.empty()) copy.reserve(1);
  CMemFile mf(copy.empty() ? nullptr : copy.data(), (UINT)copy.size());
  try {
    CArchive ar(&mf, CArchive::load);
    int r = f(ar);
    return r;
  } catch (CException* e) {
    e->Delete();
    return -1;  // an exception escaped: the tests treat this as a failure
  }
}

// A folder of the program's own, removed at its end: a second copy of the
// suite writes the same names.
inline std::string TempDir() {
  static const ZkTestFolder folder("zkglimmer-");
  return folder.path();
}

inline CString TempPath(const char* name) { return CString((TempDir() + "/" + name).c_str()); }

// A polyline through the points (closed unless said).
inline JPolyLine* Outline(std::initializer_list<JPoint3d> pts, int bClosed = 1) {
  JPoint3dArray a;
  for (const JPoint3d& p : pts) a.Add(p);
  return new JPolyLine(a, 0.0, bClosed);
}

// A folder of the test's own, removed with everything in it.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string t = TempDir() + "/glimmer-XXXXXX";
    std::vector<char> b(t.begin(), t.end());
    b.push_back(0);
    if (mkdtemp(b.data())) path = b.data();
  }
  ~TempFolder() {
    if (!path.empty()) ZkRunCommand("rm -rf '" + path + "'");
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Native(const char* name) const { return path + "/" + name; }
  CString File(const char* name) const { return CString(Native(name).c_str()); }
  CString Write(const char* name, const std::vector<BYTE>& b) const {
    std::ofstream(Native(name), std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    return File(name);
  }
};

// A bitmap object's pixel as a COLORREF.
inline COLORREF BitmapPixel(HBITMAP b, int x, int y) {
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(b, &cx, &cy);
  if (!px || x < 0 || y < 0 || x >= cx || y >= cy) return CLR_INVALID;
  DWORD v = px[(size_t)y * cx + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The box of the pixels inside `in` that count as ink, with their number.
struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0, count = 0;
  double cx() const { return (left + right) / 2.0; }
  double cy() const { return (top + bottom) / 2.0; }
  int w() const { return right - left; }
  int h() const { return bottom - top; }
};
inline InkBox FindInk(HBITMAP b, RECT in, const std::function<bool(COLORREF)>& isInk) {
  InkBox r;
  r.left = in.right;
  r.top = in.bottom;
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x)
      if (isInk(BitmapPixel(b, x, y))) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
        ++r.count;
      }
  return r;
}
inline std::function<bool(COLORREF)> NotColour(COLORREF bg) {
  return [bg](COLORREF c) { return c != bg; };
}

// A memory DC over a bitmap of its own, filled with a colour.
struct MemDc {
  CDC dc;
  CBitmap bmp;
  CBitmap* old = nullptr;
  int w, h;
  MemDc(int cx, int cy, COLORREF fill = RGB(255, 255, 255)) : w(cx), h(cy) {
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateBitmap(cx, cy, 1, 32, nullptr);
    old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, cx, cy, fill);
  }
  ~MemDc() { dc.SelectObject(old); }
  HBITMAP Handle() const { return (HBITMAP)bmp.GetSafeHandle(); }
  COLORREF Pixel(int x, int y) const { return BitmapPixel(Handle(), x, y); }
  std::vector<DWORD> Pixels() const {
    int cx, cy;
    const DWORD* px = ZkBitmapPixels(Handle(), &cx, &cy);
    return std::vector<DWORD>(px, px + (size_t)cx * cy);
  }
  InkBox Ink(const std::function<bool(COLORREF)>& isInk, RECT in) const { return FindInk(Handle(), in, isInk); }
  InkBox Ink(const std::function<bool(COLORREF)>& isInk) const { return Ink(isInk, RECT{0, 0, w, h}); }
};
