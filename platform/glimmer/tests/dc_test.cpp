// Images drawn into device contexts of the window layer: lists, selection
// marks, the properties dialog and bitmap files.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// A red square, a text in colour 7 and a blue diagonal.
JImageArray Picture() {
  // Add hands the image over to the array, so nothing here deletes what new made.
  JImageArray a;
  // The square spans 0 to 40 on both axes. The diagonal ends on its corners and the text lies
  // within it, so the square alone decides the ink box measured in the test below.
  JPolyLine* p = Outline({JPoint3d(0, 0), JPoint3d(40, 0), JPoint3d(40, 40), JPoint3d(0, 40)});
  p->m_nColor = 1;
  a.Add(p);
  JLine* l = new JLine(JPoint3d(0, 0), JPoint3d(40, 40));
  l->m_nColor = 5;
  a.Add(l);
  JText* t = new JText(JPoint3d(5, 20), L"AB", 0, 3, L"", 6.0, 1.0);
  t->m_nColor = 7;
  a.Add(t);
  return a;
}

}  // namespace

// Draws one picture through the CDC form and the cairo form of Draw and compares the pixels, then
// measures the result of the CDC form against values worked out by hand.
TEST(DcDraw, DeviceContextEqualsCairoAtEachScaleAndColourMode) {
  const JImageArray a = Picture();
  // Left, top, right, bottom with y upwards: 100 by 100 units about (20, 20), the centre of the
  // square.
  const JRect window(-30, 70, 70, -30);
  for (double scale : {1.0, 2.0}) {
    for (int mode = 0; mode < 4; ++mode) {
      SCOPED_TRACE("scale " + std::to_string(scale) + " mode " + std::to_string(mode));
      // Both bitmaps are larger than the target of 140 by 90 pixels, which leaves room to shift it
      // by (10, 5).
      MemDc viaDc(160, 100), viaCairo(160, 100);
      // the DC form maps the target through the DC's viewport origin
      viaDc.dc.SetViewportOrg(10, 5);
      // Starts at a value other than 0, so that the check below fails if Draw leaves it unset.
      int again = -1;
      ASSERT_EQ(1, a.Draw(&viaDc.dc, JRect(0, 0, 140, 90), window, 1, 1, scale, 1000.0, mode, &again));
      EXPECT_EQ(0, again);
      // This DC keeps its default viewport origin, so the offset has to go into the rectangle
      // instead: (0, 0, 140, 90) becomes (10, 5, 150, 95).
      void* cr = ZkDcCairoContext(viaCairo.dc.GetSafeHdc(), nullptr);
      ASSERT_NE(nullptr, cr);
      ASSERT_EQ(1, a.Draw(cr, JRect(10, 5, 150, 95), window, 1, 1, scale, 1000.0, mode, nullptr));
      // Comparing inside ASSERT_TRUE keeps 16000 pixel values out of the failure message.
      ASSERT_TRUE(viaDc.Pixels() == viaCairo.Pixels());

      // Modes 0 and 2 draw on black, 1 and 3 on white; 0 and 1 are in colour, 2 and 3 are not.
      const bool dark = mode == 0 || mode == 2;
      const COLORREF bg = dark ? RGB(0, 0, 0) : RGB(255, 255, 255);
      // The probe sits two pixels inside the target's corner (10, 5) and clear of the square,
      // whose ink starts at about x = 44 even at scale 2.
      EXPECT_EQ(bg, viaDc.Pixel(12, 7));  // the target is painted
      bool coloured = false;
      // The pixel words hold red in bits 16 to 23 and blue in the lowest byte, the reverse of a
      // COLORREF, so the channels are split by hand. A single pixel with unequal channels proves
      // colour.
      for (DWORD v : viaDc.Pixels()) {
        int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        if (r != g || g != b) coloured = true;
      }
      EXPECT_EQ(mode < 2, coloured);  // black-and-white modes draw no colour
      // window 100 units fitted into 90 pixels, enlarged by the scale,
      // centred on the square's centre (20, 20)
      InkBox ink = viaDc.Ink(NotColour(bg), RECT{10, 5, 150, 95});
      // The smaller ratio decides the fit: 90 / 100 = 0.9 pixels a unit, not 140 / 100. At scale 1
      // the square's half side is 18 pixels, so the ink runs from 62 to 98 across and 32 to 68
      // down; at scale 2 it runs from 44 to 116 and 14 to 86.
      double s = 0.9 * scale, cx = 10 + 70, cy = 5 + 45;
      // The tolerance of 1.5 pixels leaves room for the width of the outline and for rounding to
      // whole pixels.
      EXPECT_NEAR(cx - 20 * s, ink.left, 1.5);
      EXPECT_NEAR(cx + 20 * s, ink.right, 1.5);
      EXPECT_NEAR(cy - 20 * s, ink.top, 1.5);
      EXPECT_NEAR(cy + 20 * s, ink.bottom, 1.5);
    }
  }
}

TEST(DcDraw, NoDcDrawsNothing) {
  const JImageArray a = Picture();
  // A value other than 0 shows that Draw resets the flag even when it has nothing to draw on.
  int again = 7;
  // The cast picks the CDC form; a bare nullptr would fit the void* form for cairo contexts as
  // well.
  EXPECT_EQ(0, a.Draw((CDC*)nullptr, JRect(0, 0, 10, 10), JRect(), 1, 1, 1.0, 1.0, 1, &again));
  EXPECT_EQ(0, again);
}

TEST(DcDraw, TrackersSitOnTheHandles) {
  // window 0..100 x 0..50 into 200 x 100 pixels: 2 pixels a unit, y down
  JImageArray a;
  JLine* l = new JLine(JPoint3d(10, 10), JPoint3d(90, 40));
  a.Add(l);
  // Half a circle, from angle 0 to pi, so that handles on a curve are tried as well as the ends of
  // a line.
  JArc* arc = new JArc(JPoint3d(50, 25), 10, 0, kPi);
  a.Add(arc);
  MemDc m(200, 100);
  // Draw has to come first on this DC, because DrawTracker is given neither window nor target
  // rectangle. Mode 3 is black on white, so blue pixels can come only from the marks.
  ASSERT_EQ(1, a.Draw(&m.dc, JRect(0, 0, 200, 100), JRect(0, 50, 100, 0), 0, 0, 1.0, 1.0, 3, nullptr));
  const COLORREF mark = RGB(0, 0, 255);
  // The casts give the list one element type; JLine* and JArc* alone would not deduce.
  for (JImage* img : {(JImage*)l, (JImage*)arc}) {
    // The two factors are reciprocals that match the scale here: 0.5 units a pixel and 2 pixels a
    // unit.
    ASSERT_EQ(1, img->DrawTracker(&m.dc, 1, 0.5, 2.0, 0));
    // Handles are numbered from 1 up to and including the count.
    for (int i = 1; i <= img->GetHandleCount(); ++i) {
      JPoint3d p = img->GetHandle(i);
      // Pixel rows grow downwards, hence 100 - y * 2: the handle at (10, 10) lands on pixel (20,
      // 80) and the one at (90, 40) on (180, 20).
      int x = (int)std::lround(p.x * 2), y = (int)std::lround(100 - p.y * 2);
      SCOPED_TRACE(img->IsA() + CString(L" handle ") + std::to_wstring(i).c_str());
      EXPECT_EQ(mark, m.Pixel(x, y));
      // Blue at 3 pixels out on both corners but not at 4 pins the size of the mark: it reaches
      // exactly 3 pixels to the right of its centre.
      EXPECT_EQ(mark, m.Pixel(x - 3, y - 3));
      EXPECT_EQ(mark, m.Pixel(x + 3, y + 3));
      EXPECT_NE(mark, m.Pixel(x + 4, y));
    }
  }
  // hollow marks leave the handle's own pixel alone
  MemDc h(200, 100);
  // A second bitmap is needed, since the first already carries solid marks at these places.
  a.Draw(&h.dc, JRect(0, 0, 200, 100), JRect(0, 50, 100, 0), 0, 0, 1.0, 1.0, 3, nullptr);
  ASSERT_EQ(1, l->DrawTracker(&h.dc, 2, 0.5, 2.0, 0));
  // State 2 still colours the left edge of the mark at x = 17, while the pixel just above the
  // handle stays free of blue.
  EXPECT_EQ(mark, h.Pixel(20 - 3, 80));
  EXPECT_NE(mark, h.Pixel(20, 80 - 1));
  // state 0 and no DC draw nothing
  EXPECT_EQ(0, l->DrawTracker(&h.dc, 0, 0.5, 2.0, 0));
  EXPECT_EQ(0, l->DrawTracker(nullptr, 1, 0.5, 2.0, 0));
}

TEST(DcDraw, EditPropertiesAppliesTheAnswerOrNothing) {
  struct Case {
    const char* name;
    const wchar_t* start;  // new text of key 10 (null: cancel)
    int result;
    JPoint3d want;
  } cases[] = {
      {"applied", L"3,4,0", 1, JPoint3d(3, 4, 0)},
      {"cancelled", nullptr, 0, JPoint3d(1, 2, 0)},
      {"malformed point", L"3;4", 0, JPoint3d(1, 2, 0)},
  };
  // Each row builds its own line, because an accepted answer changes the line it was given to.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JLine line(JPoint3d(1, 2), JPoint3d(5, 6), L"WALL");
    // The script must exist before EditProperties runs, as it answers the dialog in place of a
    // user.
    CZkUiScript ui;
    CString described;
    if (c.start) {
      // The callback runs while EditProperties is waiting, so the locals it captures by reference
      // are still alive.
      ui.OnDialog([&](CWnd* dlg) {
        // Taken before any text is entered, so it shows the values the dialog was opened with.
        described = ZkDescribeDialog(dlg);
        // the field of a key sits 1000 ids below its label
        for (int id = 2000; id < 2040; ++id) {
          CWnd* label = dlg->GetDlgItem(id);
          // Label ids run on without a gap from 2000, so the first missing one ends the search.
          if (!label) break;
          CString key;
          label->GetWindowText(key);
          // The label's text is the key itself; key 10 is the start point. If its label were 2003,
          // the field to fill would be 1003.
          if (key == L"10") ZkEnterText(dlg->GetDlgItem(id - 1000)->GetSafeHwnd(), c.start);
        }
        return IDOK;
      });
    } else {
      ui.Cancel();
    }
    // In the malformed row the dialog does end with OK, yet "3;4" is no point, so the result is 0
    // and the line stays as it was.
    EXPECT_EQ(c.result, line.EditProperties());
    // Exactly one dialog is logged, so a malformed answer does not open it a second time.
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_EQ(CString(L"dialog LINE"), ui.m_log[0]);
    // On cancel the callback is not installed and the description stays empty.
    if (c.start) {
      EXPECT_NE(-1, described.Find(L"'WALL'"));  // the attributes are shown
      EXPECT_NE(-1, described.Find(L"'5,6,0'"));
    }
    EXPECT_TRUE(line.m_ptStart == c.want);
    // These fields were left untouched in the dialog and must come through unchanged even when the
    // answer is applied.
    EXPECT_TRUE(line.m_ptEnd == JPoint3d(5, 6));
    EXPECT_EQ(CString(L"WALL"), line.m_sLayer);
  }
}

TEST(BitmapFile, BitmapObjectWrittenAsBmpReadsBackElsewhere) {
  TempFolder dir;
  ASSERT_FALSE(dir.path.empty());
  const int w = 7, h = 5;  // odd width: rows are padded
  // Red follows x, green y and blue their sum, so no two pixels are alike and swapped rows,
  // columns or channels would show. The largest values are 180, 200 and 100, which fit a byte.
  std::vector<DWORD> px((size_t)w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[(size_t)y * w + x] = (DWORD)((x * 30) << 16 | (y * 50) << 8 | (x + y) * 10);
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateBitmap(w, h, 1, 32, px.data()));
  CString path = dir.File("pic.bmp");
  ASSERT_EQ(1, JImageOpr::SaveBitmapToFile(bmp, path, nullptr));
  // Pillow serves as an independent reader. It prints the format, the size and then the pixels row
  // by row from the top, so the test needs /usr/bin/python3 with that library.
  std::string out = ZkRunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
                                 "print(im.format, im.size[0], im.size[1]); "
                                 "print(' '.join('%02x%02x%02x' % im.convert('RGB').getpixel((x,y)) "
                                 "for y in range(im.size[1]) for x in range(im.size[0])))\" '" +
                                 dir.path + "/pic.bmp'");
  // Built in the exact layout of the Python output: pixels parted by blanks, with a line end after
  // the last.
  std::string want = "BMP 7 5\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The top byte of a pixel word is 0 here, so six digits and the terminator fit.
      char b[8];
      snprintf(b, sizeof b, "%06x", (unsigned)px[(size_t)y * w + x]);
      want += b;
      want += (y == h - 1 && x == w - 1) ? "\n" : " ";
    }
  EXPECT_EQ(want, out);
  // our own reader agrees
  CDibData dib;
  std::vector<unsigned char> bytes;
  {
    std::ifstream in(dir.path + "/pic.bmp", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Guards the subtraction below, which must not go under zero, and ends the test early if the
  // file was not written.
  ASSERT_GT(bytes.size(), 14u);
  // CDibData takes the bitmap without the 14-byte file header. The array must be sized before its
  // data pointer is fetched for the copy.
  dib.m_aData.SetSize((INT_PTR)bytes.size() - 14);
  memcpy(dib.m_aData.GetData(), bytes.data() + 14, bytes.size() - 14);
  CExBitmap back;
  ASSERT_EQ(1, dib.ToBitmap(back));
  // The last pixel of the last row: with the rows upside down, green would be 0 instead of 200.
  EXPECT_EQ(RGB(6 * 30, 4 * 50, 100), back.GetPixel(6, 4));
  // no bitmap, no file
  EXPECT_EQ(0, JImageOpr::SaveBitmapToFile((CBitmap*)nullptr, dir.File("none.bmp")));
  // A failed save must not leave an empty file behind either.
  EXPECT_NE(0, access((dir.path + "/none.bmp").c_str(), F_OK));
}

TEST(BitmapFile, ImageListWritesTheFormatItsExtensionNames) {
  TempFolder dir;
  const JImageArray a = Picture();
  struct Case {
    const char* name;
    const char* format;
  } cases[] = {{"a.bmp", "BMP"}, {"b.BMP", "BMP"}, {"c.png", "PNG"}, {"d.pic", "PNG"}};
  // "b.BMP" shows that the case of the extension does not matter, and "d.pic" that an extension it
  // does not know gives a PNG.
  for (const Case& c : cases) {
    ASSERT_EQ(1, JImageOpr::SaveBitmapToFile(a, dir.File(c.name), 64, 48, 1)) << c.name;
    std::string out = ZkRunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
                                   "print(im.format, im.size[0], im.size[1])\" '" + dir.path + "/" + c.name + "'");
    EXPECT_EQ(std::string(c.format) + " 64 48\n", out) << c.name;
  }
}

TEST(Rotation, QuarterTurnAndItsReverseGiveTheImagesBack) {
  JImageArray a = Picture();
  // Coordinates such as 3.3 and 0.1 have no exact binary form, so a rotation that added even
  // slight rounding would show in the exact comparison below.
  a.Add(new JArc(JPoint3d(3.3, -7.1), 2.5, 0.3, 2.0));
  a.Add(new JCircle(JPoint3d(-1.7, 9.9), 4.0));
  JDimLinear* d = new JDimLinear(0, JPoint3d(0.1, 0.2), JPoint3d(30.7, 0.2), JPoint3d(15, 8.3));
  a.Add(d);
  const JImageArray original = a;
  struct Turn {
    // 4.71238898038469 is three quarters of a turn written with 15 digits. The points must still
    // come back exactly, so Rotating has to treat such an angle as a true quarter turn.
    double there, back;
  } turns[] = {{kPi / 2, 4.71238898038469}, {4.71238898038469, kPi / 2}, {kPi, kPi}};
  for (const Turn& t : turns) {
    // Starts again from the unturned images, so rounding cannot build up from one row to the next.
    JImageArray b = original;
    JMatrix m1, m2;
    m1.Rotating(JPoint3d(0, 0), t.there);
    m2.Rotating(JPoint3d(0, 0), t.back);
    b.transformBy(m1);
    // Makes sure the first turn had an effect; otherwise the comparison after the second would
    // prove nothing.
    EXPECT_FALSE(b.IsEqual(original));
    b.transformBy(m2);
    for (INT_PTR i = 0; i < b.GetSize(); ++i) {
      JPoint3dArray p, q;
      b[i]->GetPoints(p);
      original[i]->GetPoints(q);
      ASSERT_EQ(q.GetSize(), p.GetSize());
      // points exactly; an arc keeps its angles, which carry rounding
      const double tol = b[i]->IsA() == L"ARC" ? 1e-12 : 0.0;
      for (INT_PTR k = 0; k < p.GetSize(); ++k)
        EXPECT_TRUE(tol ? p[k].isEqualTo(q[k], tol) : p[k] == q[k]) << t.there << " image " << i;
    }
    // the pictures of both are the same, pixel for pixel
    MemDc x(90, 90), y(90, 90);
    // Drawing also covers what the point lists may leave out, such as the rotation of the text. 60
    // units go into 90 pixels, or 1.5 pixels a unit.
    b.Draw(&x.dc, JRect(0, 0, 90, 90), JRect(-10, 50, 50, -10), 1, 1, 1.0, 1.0, 1, nullptr);
    original.Draw(&y.dc, JRect(0, 0, 90, 90), JRect(-10, 50, 50, -10), 1, 1, 1.0, 1.0, 1, nullptr);
    EXPECT_TRUE(x.Pixels() == y.Pixels()) << t.there;
  }
}

TEST(DatabaseStyle, DimensionStyleIsCopiedButNotStored) {
  JDatabase db;
  db.m_DimStyle.m_sName = L"RUN";
  db.m_DimStyle.m_dTextHeight = 3.75;
  db.AddImgToDb(new JLine(JPoint3d(0, 0), JPoint3d(1, 1)));
  // Copy construction and assignment are separate paths, so both are tried.
  JDatabase copy(db), assigned;
  assigned = db;
  EXPECT_TRUE(copy.m_DimStyle == db.m_DimStyle);
  EXPECT_TRUE(assigned.m_DimStyle == db.m_DimStyle);
  // the stored form is the same with any style, and reading keeps the target's
  JDatabase plain;
  // The same single line under a default style; equal bytes below then prove that the style leaves
  // no trace in the stream.
  plain.AddImgToDb(new JLine(JPoint3d(0, 0), JPoint3d(1, 1)));
  Bytes styled = StoreBytes([&](CArchive& ar) { db.ESerialize(ar); });
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { plain.ESerialize(ar); }), styled);
  JDatabase target;
  // A name of its own shows whether reading overwrites the style with a default.
  target.m_DimStyle.m_sName = L"KEEP";
  ASSERT_EQ(1, LoadBytes(styled, [&](CArchive& ar) { return target.ESerialize(ar); }));
  EXPECT_EQ(1, target.m_aImage.GetSize());
  EXPECT_EQ(CString(L"KEEP"), target.m_DimStyle.m_sName);
  // Unlike reading, Reset does put the style back to its defaults.
  target.Reset();
  EXPECT_TRUE(target.m_DimStyle == JDimStyle());
}

TEST(BitmapFile, ExBitmapHandsOutABitmapObjectOfItsPixels) {
  CExBitmap bmp;
  // An empty bitmap has no handle to give.
  EXPECT_EQ(nullptr, bmp.GetSafeHandle());
  ASSERT_EQ(1, bmp.Create(3, 2, RGB(10, 20, 30)));
  // The corner farthest from the origin, so that swapped axes or flipped rows would be noticed.
  bmp.SetPixel(2, 1, RGB(200, 100, 50));
  HBITMAP h = bmp.GetSafeHandle();
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(h, (HBITMAP)bmp);  // held until a change
  EXPECT_EQ(RGB(10, 20, 30), BitmapPixel(h, 0, 0));
  EXPECT_EQ(RGB(200, 100, 50), BitmapPixel(h, 2, 1));
  // After a change the handle must be asked for again, as h may no longer stand for the current
  // pixels.
  bmp.SetPixel(0, 0, RGB(1, 2, 3));
  EXPECT_EQ(RGB(1, 2, 3), BitmapPixel(bmp.GetSafeHandle(), 0, 0));
  CExBitmap back;
  ASSERT_EQ(1, back.FromHandle(bmp.GetSafeHandle()));
  EXPECT_EQ(3, back.GetWidth());
  EXPECT_EQ(RGB(200, 100, 50), back.GetPixel(2, 1));
  EXPECT_EQ(0, back.FromHandle(nullptr));
}
