/*
 * Builds small pictures, texts and settings, sends them through PNG, cairo, WMF, bitmap or ini
 * output, and judges the result by pixels, coordinates or values read back. A drawing test places
 * its shapes so that the expected device position can be worked out by hand, then counts ink there
 * with DarkPixels or reads the surface directly. The metafile and settings tests are round trips
 * that save, load into a fresh object and compare. The shape font is written by WriteShx, so its
 * stroke geometry is known exactly. The font folder and the Excel setup are set through static
 * calls and outlive the objects that use them.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "test_util.h"

namespace {

// The result is a temporary at most call sites here, so its c_str() is good only until the end of
// the full expression. It may be passed straight to fopen, stat or cairo, but the pointer must not
// be kept.
std::string A(const CString& s) { return std::string(CStringA(s).GetString()); }

// Counts pixels darker than mid grey in a region of a PNG.
int DarkPixels(const CString& png, int x0, int y0, int x1, int y1) {
  // Returns -1 when the PNG cannot be loaded, which keeps an unreadable file apart from a blank
  // picture with its count of 0. The region is half open, x0 <= x < x1, and is clipped to the
  // image, so callers may ask for more than the picture holds.
  cairo_surface_t* s = cairo_image_surface_create_from_png(A(png).c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // Cairo hands back a surface object even when loading fails, so it has to be destroyed on this
    // path too.
    cairo_surface_destroy(s);
    return -1;
  }
  // Pending drawing must be flushed before the pixel memory is read directly.
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
      // Rows are stride bytes apart, which may be more than 4 * w. The first three bytes of a
      // pixel are summed and the fourth is left out, so the limit is 3 * 128 = 384 whatever the
      // order of the colours.
      const unsigned char* p = d + y * stride + x * 4;
      if (p[0] + p[1] + p[2] < 3 * 128) ++n;
    }
  cairo_surface_destroy(s);
  return n;
}

// A shapes 1.0 font of our own with 'I' (a stroke up) and 'L'.
void WriteShx(const std::string& path) {
  // The file is laid out as the signature, the lowest code, the highest code, the shape count, a
  // table of code and length pairs, and then the bodies. Bodies carry no code of their own, so
  // both loops must walk the shapes in the same order.
  struct Shape { unsigned code; std::string name; std::vector<unsigned char> spec; };
  std::vector<Shape> shapes = {
      {0, "T", {8, 2, 0, 0}},
      {'I', "I", {1, 0x84, 2, 0x8C, 0x40, 0}},
      {'L', "L", {2, 0x84, 1, 0x8C, 0x60, 2, 0x20, 0}},
  };
  std::vector<unsigned char> d;
  std::string head = "AutoCAD-86 shapes 1.0\r\n\x1a";
  d.insert(d.end(), head.begin(), head.end());
  // The 16-bit values are stored low byte first.
  auto u16 = [&](unsigned v) { d.push_back(v & 0xFF); d.push_back((v >> 8) & 0xFF); };
  u16(0);
  u16('L');
  u16((unsigned)shapes.size());
  for (auto& s : shapes) {
    u16(s.code);
    // The length covers the name, its closing zero and the spec bytes. For 'I' that is 1 + 1 + 6 =
    // 8; a wrong length would shift every body after it.
    u16((unsigned)(s.name.size() + 1 + s.spec.size()));
  }
  for (auto& s : shapes) {
    d.insert(d.end(), s.name.begin(), s.name.end());
    d.push_back(0);
    d.insert(d.end(), s.spec.begin(), s.spec.end());
  }
  // The stream is a temporary that closes at the end of this statement, so the font is complete on
  // disk when the function returns.
  std::ofstream(path, std::ios::binary).write((const char*)d.data(), d.size());
}
}  // namespace

TEST(Render, PngOfLinesArcAndChineseText) {
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(100, 0)));    // bottom edge
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(0, 100)));    // left edge
  a.Add(new JArc(JPoint3d(50, 50), 40, 0, kPi));        // upper half circle
  JText* t = new JText(JPoint3d(50, 20), L"中文标注", 1, 1, L"宋体", 12, 1.0);
  t->m_nColor = 1;
  a.Add(t);
  CString png = TempPath("render.png");
  ASSERT_EQ(a.SaveToPng(png, 200, 200), 1);
  // the window is the extent plus 2%: x 0..100 maps to about 4..196
  EXPECT_GT(DarkPixels(png, 0, 185, 200, 200), 150);  // the bottom line
  // With 2% added on each side the scale is 200 / 104, about 1.92 pixels a unit. Drawing y points
  // up and image rows run down, so y = 90 lands near row 196 - 173 = 23.
  EXPECT_GT(DarkPixels(png, 0, 0, 12, 200), 150);     // the left line
  EXPECT_GT(DarkPixels(png, 90, 15, 110, 30), 3);     // top of the arc, near y=90
  // the text in the middle band, around y=20 (device about 150..175)
  int text = DarkPixels(png, 40, 140, 160, 180);
  EXPECT_GT(text, 60);
  // These pixels cover roughly x 60..76 and y 50..71. The farthest corner is about 33 from the
  // arc's centre, inside its radius of 40, so a filled arc would show up here.
  EXPECT_EQ(DarkPixels(png, 120, 60, 150, 100), 0);  // inside the arc: empty
  // hidden images are not drawn
  t->m_nHide = 1;
  // The array holds the very object t points to, so the flag reaches the next drawing. Neither the
  // lines nor the arc enter the text band, and the count must fall to exactly 0.
  ASSERT_EQ(a.SaveToPng(png, 200, 200), 1);
  EXPECT_EQ(DarkPixels(png, 40, 140, 160, 180), 0);
}

TEST(Render, DrawFitsWindowIntoTarget) {
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(10, 0)));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 50);
  cairo_t* cr = cairo_create(s);
  // A new ARGB32 surface is all zero bytes, which would read as dark in the checks below, so it is
  // painted white first.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  int result = -1;
  // window 0..10 x -5..5 into a 100x50 target: scale 5, centred
  ASSERT_EQ(a.Draw(cr, JRect(0, 0, 100, 50), JRect(0, 5, 10, -5), 1, 1, 0, 1000.0, 1, &result), 1);
  EXPECT_EQ(result, 0);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  EXPECT_LT(d[25 * stride + 50 * 4], 128);  // the line crosses the middle row
  EXPECT_GT(d[10 * stride + 50 * 4], 200);
  EXPECT_GT(d[25 * stride + 10 * 4], 200);  // x 0..10 maps to 25..75
  cairo_surface_destroy(s);
}

TEST(Render, PolylineWidthsAreDrawn) {
  JImageArray a;
  JPolyLine* p = new JPolyLine;
  p->m_aPoint.Add(JPoint3d(0, 0));
  p->m_aPoint.Add(JPoint3d(100, 0));
  p->m_aStartWidth.Add(20);
  p->m_aEndWidth.Add(0);
  a.Add(p);
  a.Add(new JLine(JPoint3d(0, -50), JPoint3d(0, 50)));  // gives the window height
  CString png = TempPath("widths.png");
  ASSERT_EQ(a.SaveToPng(png, 204, 204), 1);
  // a wedge: thick at the start, thin at the end
  int start = DarkPixels(png, 10, 80, 20, 124);
  // Both strips are 10 columns wide. At about 1.96 pixels a unit the wedge is some 37 pixels high
  // in the first and 1 to 3 in the second. The vertical line sits near column 4, left of both.
  int end = DarkPixels(png, 185, 80, 195, 124);
  EXPECT_GT(start, 150);
  EXPECT_LT(end, start / 3);
}

TEST(Text, ExtentFollowsFontAndAlignment) {
  // With vertical alignment 3 the text stands on its point, so a height of 5 from y = 10 puts the
  // top near 15.
  JText t(JPoint3d(10, 10), L"ABC", 0, 3, L"宋体", 5, 1.0);
  JRect r = t.GetRect();
  ASSERT_TRUE(r.isValid());
  EXPECT_NEAR(r.left, 10, 1.0);
  EXPECT_GT(r.Width(), 7.5);
  EXPECT_NEAR(r.top, 15, 1.0);
  t.m_nHAlign = 2;  // right: the text ends at the point
  JRect rr = t.GetRect();
  EXPECT_NEAR(rr.right, 10, 1.0);
  t.m_nHAlign = 1;
  t.m_nVAlign = 1;  // centred both ways
  JRect rc = t.GetRect();
  EXPECT_NEAR((rc.left + rc.right) / 2, 10, 1.0);
  t.m_dRotation = kPi / 2;
  JRect rot = t.GetRect();
  // A quarter turn swaps the sides of the same box, so the tolerance can be far tighter than for
  // the font-dependent sizes above.
  EXPECT_NEAR(rot.Height(), rc.Width(), 1e-6);
  t.m_dWidthFactor = 2.0;
  t.m_dRotation = 0;
  EXPECT_NEAR(t.GetRect().Width(), 2 * rc.Width(), 0.6);
  EXPECT_EQ(t.UpdateRect(), t.GetRect());
  // a turned text is hit on its box, not on the corners of its extent
  JText diag(JPoint3d(0, 0), L"ABCDEFGHIJ", 0, 3, L"宋体", 2, 1.0);
  diag.m_dRotation = kPi / 4;
  JRect ext = diag.GetRect();
  EXPECT_TRUE(diag.IsIntersect(JRect(ext.CenterPoint(), ext.CenterPoint() + JPoint3d(0.1, 0.1))));
  // At 45 degrees the text is a strip from lower left to upper right. The lower right corner of
  // its extent is empty, and testing the extent alone would report a false hit there.
  EXPECT_FALSE(diag.IsIntersect(JRect(ext.right - 1, ext.bottom + 1, ext.right, ext.bottom)));
  EXPECT_TRUE(diag.IsIntersect(JRect(-100, 100, 100, -100)));  // the box inside the rectangle
  // fitted and aligned texts fill the span to the alignment point
  JText fit(JPoint3d(0, 0), L"ABC", 5, 3, L"宋体", 5, 1.0);
  // Mode 5 stretches the width to the alignment point and keeps the height of 5. Mode 3, set on
  // the copy below, scales the height by the same factor as the width.
  fit.m_ptAlign = JPoint3d(40, 0);
  JRect fr = fit.GetRect();
  EXPECT_NEAR(fr.right, 40, 0.5);
  EXPECT_NEAR(fr.top, 5, 1.0);
  JText al(fit);
  al.m_nHAlign = 3;
  JRect ar = al.GetRect();
  EXPECT_NEAR(ar.right, 40, 0.5);
  EXPECT_GT(ar.top, 10);  // grown with the width
  JText empty;
  // An empty text may report either an invalid rectangle or one without width; both pass.
  EXPECT_FALSE(empty.GetRect().isValid() && empty.GetRect().Width() > 0);
}

TEST(Shx, TextBecomesLines) {
  std::string dir = TempDir();
  WriteShx(dir + "/mytest.shx");
  // The folder is static state and stays in force for later lookups, so the test clears it at its
  // end.
  IShxDraw::SetFontPath(CString(dir.c_str()));
  JImageArray out;
  // The font is asked for in upper case and without an extension, and must still find mytest.shx.
  int n = IShxDraw::DrawShxText(out, L"IL", JPoint3d(10, 0), 4.0, 1.0, 0, L"MYTEST");
  ASSERT_EQ(n, 3);  // I: one stroke; L: two segments
  JLine* i = dynamic_cast<JLine*>(out[0]);
  ASSERT_TRUE(i);
  EXPECT_NEAR(i->m_ptStart.x, 10, 1e-9);
  EXPECT_NEAR(i->m_ptEnd.y, 4, 1e-9);  // 8 shape units up at height 4 over "above" 8
  // Height 4 over 8 units gives a scale of 0.5, so a width of 6 stands for 12 shape units of
  // advance.
  EXPECT_NEAR(IShxDraw::GetShxTextWidth(L"IL", 4.0, 1.0, L"mytest.shx"), 6.0, 1e-9);
  // rotated a quarter turn and right aligned
  JImageArray rot;
  // The lone 'I' is 2 wide, so right alignment starts it at (-2, 0) and its stroke ends at (-2,
  // 4). Turning a quarter about the origin takes these to (0, -2) and (-4, -2).
  IShxDraw::DrawShxText(rot, L"I", JPoint3d(0, 0), 4.0, 1.0, kPi / 2, L"mytest.shx", L"", 2, 3);
  ASSERT_EQ(rot.GetSize(), 1);
  JLine* r = static_cast<JLine*>(rot[0]);
  EXPECT_NEAR(r->m_ptStart.x, 0, 1e-9);
  EXPECT_NEAR(r->m_ptStart.y, -2, 1e-9);
  EXPECT_NEAR(r->m_ptEnd.x, -4, 1e-9);
  JImageArray none;
  EXPECT_EQ(IShxDraw::DrawShxText(none, L"I", JPoint3d(), 1, 1, 0, L"nofont.shx"), 0);
  // a text image in that font measures and draws with it
  JText t(JPoint3d(0, 0), L"IL", 0, 3, L"S", 4.0, 1.0);
  // The font file set here takes the place of the face name S: the extent matches the 6 measured
  // above, with the height of 4 as its top.
  t.m_font.m_sFontFile = L"mytest.shx";
  JRect tr = t.GetRect();
  EXPECT_NEAR(tr.right, 6, 1e-9);
  EXPECT_NEAR(tr.top, 4, 1e-9);
  IShxDraw::SetFontPath(L"");
}

TEST(Wmf, WritesAPlaceableMetafileThatReadsBack) {
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(100, 50)));
  JPolyLine* p = new JPolyLine;
  p->m_aPoint.Add(JPoint3d(0, 50));
  p->m_aPoint.Add(JPoint3d(50, 50));
  p->m_aPoint.Add(JPoint3d(50, 0));
  a.Add(p);
  a.Add(new JArc(JPoint3d(50, 25), 10, 0, kPi));
  a.Add(new JText(JPoint3d(10, 10), L"表格", 0, 3, L"宋体", 5, 1));
  CString path = TempPath("t.wmf");
  ASSERT_EQ(JImageOpr::SaveWmfToFile(a, path), 1);
  FILE* f = fopen(A(path).c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char head[22];
  ASSERT_EQ(fread(head, 1, 22, f), 22u);
  fclose(f);
  EXPECT_EQ(head[0], 0xD7);
  EXPECT_EQ(head[3], 0x9A);
  // The header's checksum is the XOR of its first ten 16-bit words, stored in the eleventh at
  // bytes 20 and 21.
  unsigned short sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= (unsigned short)(head[i * 2] | (head[i * 2 + 1] << 8));
  EXPECT_EQ(sum, (unsigned short)(head[20] | (head[21] << 8)));
  CMetaFile mf;
  ASSERT_EQ(mf.Read(path), 1);
  EXPECT_NE(mf.m_hEmf, nullptr);
  // The longer side of the 100 x 50 extent becomes 10000 units and the other keeps the proportion,
  // giving 5000.
  EXPECT_EQ(mf.m_rcBounds.right, 10000);
  EXPECT_EQ(mf.m_rcBounds.bottom, 5000);
  JImageArray back;
  // One image comes back for each one saved, in the saved order, which the indexes below rely on.
  // Their coordinates are metafile units, so the width is 10000 and not 100.
  ASSERT_EQ(mf.GetImages(back), 4);
  EXPECT_EQ(back[0]->IsA(), CString(L"LINE"));
  EXPECT_EQ(back[3]->IsA(), CString(L"TEXT"));
  EXPECT_EQ(static_cast<JText*>(back[3])->m_sText, CString(L"表格"));
  JRect r = back.GetRect(0);
  EXPECT_NEAR(r.Width(), 10000, 1);
  // cut and damaged metafiles read without harm
  CByteArray bytes;
  ASSERT_EQ(JImageOpr::SaveWmfToBytes(a, bytes), 1);
  CString cutPath = TempPath("cut.wmf");
  // The step of 7 gives odd and even lengths, starting with an empty file. The second pass also
  // overwrites the middle byte; n > 60 puts it at index 31 or later, past the 22-byte placeable
  // header. Read may accept or refuse a piece, so no result is checked, only that both calls
  // return.
  for (INT_PTR n = 0; n < bytes.GetSize(); n += 7) {
    for (int damage = 0; damage < 2; ++damage) {
      std::string part((const char*)bytes.GetData(), (size_t)n);
      if (damage && n > 60) part[n / 2] = (char)0xFF;
      FILE* w = fopen(A(cutPath).c_str(), "wb");
      fwrite(part.data(), 1, part.size(), w);
      fclose(w);
      CMetaFile cut;
      JImageArray got;
      if (cut.Read(cutPath)) cut.GetImages(got);
    }
  }
  // junk is refused
  CString junk = TempPath("junk.wmf");
  f = fopen(A(junk).c_str(), "wb");
  fputs("this is no metafile at all....", f);
  fclose(f);
  // mf still holds the good picture from above, so this also shows that a failed Read drops the
  // old handle.
  EXPECT_EQ(mf.Read(junk), 0);
  EXPECT_EQ(mf.m_hEmf, nullptr);
}

TEST(ImageSetup, BytesToTemporaryFiles) {
  ImageSetup s;
  EXPECT_EQ(s.m_nHAlign, 1);
  s.m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(10, 10)));
  CString wmf = s.GetByteFilePath(L".wmf");
  ASSERT_FALSE(wmf.IsEmpty());
  CMetaFile mf;
  EXPECT_EQ(mf.Read(wmf), 1);
  // The extension works with or without its dot. While m_aBytes is empty, the file is made from
  // the images.
  CString png = s.GetByteFilePath(L"png");
  ASSERT_FALSE(png.IsEmpty());
  EXPECT_GT(DarkPixels(png, 0, 0, 800, 600), 100);
  EXPECT_NE(wmf, s.GetByteFilePath(L".wmf"));  // a new file each time
  s.m_aBytes.Add('P');
  s.m_aBytes.Add('K');
  // Once bytes are present they are written out unchanged, ahead of the images still held; exactly
  // two bytes must come back.
  CString raw = s.GetByteFilePath(L".xlsx");
  FILE* f = fopen(A(raw).c_str(), "rb");
  ASSERT_TRUE(f);
  char buf[4] = {0};
  EXPECT_EQ(fread(buf, 1, 4, f), 2u);
  fclose(f);
  EXPECT_EQ(std::string(buf), "PK");
  // An extension holding path separators could lead out of the temporary folder, so it yields an
  // empty path and not a file name.
  EXPECT_TRUE(s.GetByteFilePath(L"a/../../x").IsEmpty());
  s.Reset();
  EXPECT_TRUE(s.IsEmpty());
}

TEST(Settings, SectionsSaveAndLoad) {
  CString ini = TempPath("glimmer.ini");
  remove(A(ini).c_str());
  JFontArray fa;
  fa.Add(JFont(L"标注", L"DIM", L"simplex.shx", 2.5, 0.7));
  fa.Add(JFont(L"文字", L"HZ", L"宋体", 3.5, 1));
  ASSERT_EQ(fa.SaveAllData(L"FKEY_FONT_USER", L"", ini), 1);
  JFontArray fb;
  ASSERT_EQ(fb.LoadAllData(L"FKEY_FONT_USER", L"", ini), 1);
  EXPECT_EQ(fb, fa);
  fa.RemoveAt(1);
  // Saving the shorter list over the longer one must not leave the second font behind, or the load
  // below would return two.
  ASSERT_EQ(fa.SaveAllData(L"FKEY_FONT_USER", L"", ini), 1);
  ASSERT_EQ(fb.LoadAllData(L"FKEY_FONT_USER", L"", ini), 1);
  EXPECT_EQ(fb, fa);
  JLayerArray la;
  la.Add(JLayer(L"墙", L"WALL", 1, L"DASHED"));
  ASSERT_EQ(la.SaveAllData(L"FKEY_LAYER_USER", L"P_", ini), 1);
  JLayerArray lb;
  ASSERT_EQ(lb.LoadAllData(L"FKEY_LAYER_USER", L"P_", ini), 1);
  EXPECT_EQ(lb, la);
  // A missing section returns 0 and leaves the list as it was, so callers keep their present
  // values.
  EXPECT_EQ(lb.LoadAllData(L"NO_SECTION", L"", ini), 0);
  EXPECT_EQ(lb, la);
  JDimStyle ds;
  ds.m_sArrowBlock = L"_ARCHTICK";
  ds.m_dTextHeight = 3.5;
  ASSERT_EQ(ds.SaveAllData(L"FKEY_DIMSTYLE_SYSTEM", ini), 1);
  JDimStyle d2;
  ASSERT_EQ(d2.LoadAllData(L"FKEY_DIMSTYLE_SYSTEM", ini), 1);
  EXPECT_EQ(d2, ds);
  CExcelSetup ex;
  ex.nFixedSize = 1;
  ex.dScale = 2.5;
  ASSERT_EQ(ex.SaveAllData(L"FKEY_EXCEL_CFG", ini), 1);
  CExcelSetup ex2;
  ASSERT_EQ(ex2.LoadAllData(L"FKEY_EXCEL_CFG", ini), 1);
  EXPECT_TRUE(ex2 == ex);
  EXPECT_DOUBLE_EQ(ex2.GetJHeight(30), 10);
  JOfficeSet::SetExcelSetup(ex2);
  EXPECT_TRUE(JOfficeSet::GetExcelSetup() == ex2);
  EXPECT_EQ(JOfficeSet::GetJHAlign(-4108), 1);
  EXPECT_EQ(JOfficeSet::GetJVAlign(-4160), 0);
  JDimScaleArray sa;
  sa.Add(JDimScale(L"1:100", L"ZK", 100, 100, 1));
  ASSERT_EQ(sa.SaveAllData(L"SCALES", L"", ini), 1);
  JDimScaleArray sb;
  ASSERT_EQ(sb.LoadAllData(L"SCALES", L"", ini), 1);
  EXPECT_EQ(sb, sa);
}

// A list saved again as it stands leaves its file alone; one item changed
// replaces the file with every other key kept.
TEST(Settings, SavingAnUnchangedListLeavesTheFileAlone) {
  CString ini = TempPath("unchanged.ini");
  remove(A(ini).c_str());
  JLayerArray la;
  la.Add(JLayer(L"墙", L"WALL", 1, L"DASHED"));
  la.Add(JLayer(L"门", L"DOOR", 3, L"Continuous"));
  ASSERT_EQ(la.SaveAllData(L"FKEY_LAYER_SYSTEM", L"", ini), 1);
  JDimStyle ds;
  ASSERT_EQ(ds.SaveAllData(L"FKEY_DIMSTYLE_SYSTEM", ini), 1);
  // The file is dated far back so that any rewrite shows in its time, even one made within the
  // same clock tick as the first save.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, A(ini).c_str(), old, 0));
  struct stat st0, st1;
  ASSERT_EQ(0, stat(A(ini).c_str(), &st0));
  ASSERT_EQ(la.SaveAllData(L"FKEY_LAYER_SYSTEM", L"", ini), 1);
  ASSERT_EQ(ds.SaveAllData(L"FKEY_DIMSTYLE_SYSTEM", ini), 1);
  ASSERT_EQ(0, stat(A(ini).c_str(), &st1));
  // The two checks complement each other: a new inode would reveal a file swapped in by renaming,
  // a new time one rewritten in place.
  EXPECT_EQ(st0.st_ino, st1.st_ino);
  EXPECT_EQ(1000000000, st1.st_mtim.tv_sec);
  la[1].m_nColor = 5;
  ASSERT_EQ(la.SaveAllData(L"FKEY_LAYER_SYSTEM", L"", ini), 1);
  ASSERT_EQ(0, stat(A(ini).c_str(), &st1));
  EXPECT_NE(1000000000, st1.st_mtim.tv_sec);
  JLayerArray lb;
  ASSERT_EQ(lb.LoadAllData(L"FKEY_LAYER_SYSTEM", L"", ini), 1);
  EXPECT_EQ(lb, la);
  // The dimension style was not saved again after the layer changed, so loading it shows that the
  // rewrite carried the other section over.
  JDimStyle d2;
  ASSERT_EQ(d2.LoadAllData(L"FKEY_DIMSTYLE_SYSTEM", ini), 1);
  EXPECT_EQ(d2, ds);
}

TEST(Pictures, BitmapsDibsAndViewControl) {
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(10, 10)));
  CExBitmap bmp;
  ASSERT_EQ(bmp.Create(40, 40), 1);
  EXPECT_EQ(bmp.GetPixel(5, 5), RGB(255, 255, 255));
  ASSERT_EQ(bmp.DrawImages(a), 1);
  // The exact pixels depend on smoothing and rounding, so the darkest of a 5 x 5 block is taken.
  int darkest = 255;  // the diagonal passes near the middle
  for (int y = 18; y <= 22; ++y)
    for (int x = 18; x <= 22; ++x) darkest = std::min(darkest, (int)GetRValue(bmp.GetPixel(x, y)));
  EXPECT_LT(darkest, 128);
  CDibData dib;
  ASSERT_EQ(dib.CreateFromBitmap(bmp), 1);
  EXPECT_EQ(dib.GetWidth(), 40);
  CExBitmap back;
  ASSERT_EQ(dib.ToBitmap(back), 1);
  EXPECT_EQ(back.GetPixel(20, 20), bmp.GetPixel(20, 20));
  EXPECT_EQ(back.GetPixel(0, 39), bmp.GetPixel(0, 39));
  CString bmpPath = TempPath("x.bmp");
  EXPECT_EQ(dib.SaveFile(bmpPath), 1);
  CString pngPath = TempPath("x.png");
  ASSERT_EQ(bmp.SaveFile(pngPath), 1);
  CExBitmap loaded;
  ASSERT_EQ(loaded.LoadFile(pngPath), 1);
  // PNG is lossless, so the pixel must match exactly.
  EXPECT_EQ(loaded.GetPixel(20, 20), bmp.GetPixel(20, 20));
  CDibData bad;
  // Forty bytes are only the size of a bare BITMAPINFOHEADER, with nothing left for pixels, so the
  // conversion has to refuse them.
  bad.m_aData.SetSize(40);
  EXPECT_EQ(bad.ToBitmap(back), 0);

  CViewCtrl v;
  v.SetClientRect(100, 100);
  v.SetImages(a);
  double z = v.GetZoomLevel();
  // Ten units across 100 pixels allow at most 10 pixels a unit; a level above 8 leaves room for a
  // margin.
  EXPECT_GT(z, 8);
  v.SetZoomLevel(z * 2);
  EXPECT_NEAR(v.GetZoomLevel(), z * 2, 1e-9);
  // Zooming works about the middle of the view, so the centre stays at 5.
  EXPECT_NEAR(v.m_rectView.CenterPoint().x, 5, 1e-9);
  CString vp = TempPath("view.png");
  ASSERT_EQ(v.SavePng(vp), 1);
  EXPECT_GT(DarkPixels(vp, 0, 0, 100, 100), 50);
}
