// Texts of any size and place: one far too large for the font engine (a
// deep zoom into a drawing's text) draws its glyphs' insides and gaps where
// they fall, and the face and the context go on drawing ordinary texts.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <string>

#include "zktext.h"

namespace {

const int kSide = 200;

cairo_surface_t* WhitePicture() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// Pixels of the picture that are dark, and whether the centre is one.
int DarkPixels(cairo_surface_t* s, bool* centre = nullptr) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int n = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const uint32_t p = *(const uint32_t*)(d + (size_t)y * stride + (size_t)x * 4) & 0xFFFFFF;
      const bool dark = ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
      n += dark;
      if (centre && x == kSide / 2 && y == kSide / 2) *centre = dark;
    }
  return n;
}

// A point inside the left stem of "H" and one in the gap between its stems,
// at mid height, for a capital height of 1000 (baseline start at the origin,
// y down): found on the glyph's outline as cairo gives it at that size.
struct Spots {
  double inX = 0, gapX = 0, y = -500;
};
Spots SpotsOfH() {
  cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
  cairo_t* cr = cairo_create(s);
  EXPECT_TRUE(zktext::TrueTypeTextPath(cr, L"", L"H", 0, 0, 1000, 1, 0));
  Spots spots;
  bool inStem = false, passed = false;
  for (double x = 0; x < 1500; x += 1) {
    const bool in = cairo_in_fill(cr, x, spots.y);
    if (in && !inStem && !passed) spots.inX = x, inStem = true;
    if (inStem && in) spots.inX = (spots.inX + x) / 2;
    if (inStem && !in) inStem = false, passed = true, spots.gapX = x + 20;
    if (passed && !in && spots.gapX > 0 && x > spots.gapX + 20) break;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  EXPECT_GT(spots.gapX, spots.inX);
  return spots;
}

// Whether an ordinary text draws on a new picture through a new context.
bool OrdinaryTextDraws() {
  cairo_surface_t* s = WhitePicture();
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const bool drawn = zktext::DrawTrueType(cr, L"", L"1200.00", 20, 120, 20, 1, 0) && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  const int dark = DarkPixels(s);
  cairo_surface_destroy(s);
  return drawn && dark > 40;
}

}  // namespace

TEST(LargeText, AGlyphFarLargerThanTheFontEngineTakesDrawsWhereItFallsAndTextsAfterItDraw) {
  const Spots spots = SpotsOfH();
  struct Case {
    const char* name;
    double height;  // capital height, pixels
    double angle, widthFactor;
  } cases[] = {
      {"past what FreeType takes", 1e5, 0, 1},
      {"a deep zoom, turned", 3e6, 0.3, 1},
      {"wider than high", 1e9, 0, 2},
      {"a view scale of 1e12", 1e12, -1.1, 0.8},
  };
  for (const Case& c : cases) {
    for (bool inside : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (inside ? ", the stem" : ", the gap"));
      // The baseline start placed so that the spot falls on the picture's centre.
      const double s = c.height / 1000, X = (inside ? spots.inX : spots.gapX) * s * c.widthFactor, Y = spots.y * s;
      const double ca = std::cos(c.angle), sa = std::sin(c.angle);
      const double x0 = kSide / 2.0 + 0.5 - (X * ca + Y * sa), y0 = kSide / 2.0 + 0.5 - (-X * sa + Y * ca);
      cairo_surface_t* pic = WhitePicture();
      cairo_t* cr = cairo_create(pic);
      cairo_set_source_rgb(cr, 0, 0, 0);
      EXPECT_TRUE(zktext::DrawTrueType(cr, L"", L"H", x0, y0, c.height, c.widthFactor, c.angle));
      EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
      bool centre = false;
      const int dark = DarkPixels(pic, &centre);
      // A stem thousands of pixels across covers the whole picture; the gap leaves it white.
      EXPECT_EQ(centre, inside);
      EXPECT_EQ(dark, inside ? kSide * kSide : 0);
      // The same context draws on.
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      EXPECT_TRUE(zktext::DrawTrueType(cr, L"", L"1200.00", 20, 120, 20, 1, 0));
      EXPECT_GT(DarkPixels(pic), 40);
      cairo_destroy(cr);
      cairo_surface_destroy(pic);
      EXPECT_TRUE(OrdinaryTextDraws());
    }
  }
}

TEST(LargeText, WindowTextOfAnyEmAndTextsFarOffLeaveTheFaceDrawing) {
  struct Case {
    const char* name;
    double em, x, y;
  } cases[] = {
      {"an em of 200000 pixels", 2e5, -5e4, 1e5},
      {"an em of 1e10 pixels", 1e10, -1e9, 5e9},
      {"an ordinary em far off", 12, 1e13, -4e12},
      {"a large em far off", 1e6, -3e14, 2e14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* pic = WhitePicture();
    cairo_t* cr = cairo_create(pic);
    cairo_set_source_rgb(cr, 0, 0, 0);
    zktext::FontSpec spec;
    spec.face = L"Tahoma";
    spec.em = c.em;
    zktext::DrawFontText(cr, spec, L"OK 1200.00", c.x, c.y, 0);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    spec.em = 16;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    EXPECT_TRUE(zktext::DrawFontText(cr, spec, L"OK 1200.00", 10, 100, 0));
    EXPECT_GT(DarkPixels(pic), 40);
    cairo_destroy(cr);
    cairo_surface_destroy(pic);
    // Measured at any size, too.
    zktext::FontMetrics m;
    spec.em = c.em;
    EXPECT_TRUE(zktext::MeasureFont(spec, m));
    EXPECT_TRUE(OrdinaryTextDraws());
  }
}

TEST(LargeText, ATextAtNoPlaceDrawsNothingAndLeavesTheContextDrawing) {
  const double inf = HUGE_VAL, nan = std::nan("");
  struct Case {
    const char* name;
    double x, y, height, widthFactor, angle;
  } cases[] = {
      {"x not a number", nan, 50, 20, 1, 0},
      {"y infinite", 10, -inf, 20, 1, 0},
      {"the turn not a number", 10, 50, 20, 1, nan},
      {"the height infinite", 10, 50, inf, 1, 0},
      {"the width infinite", 10, 50, 20, inf, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* pic = WhitePicture();
    cairo_t* cr = cairo_create(pic);
    cairo_set_source_rgb(cr, 0, 0, 0);
    zktext::DrawTrueType(cr, L"", L"1200.00", c.x, c.y, c.height, c.widthFactor, c.angle);
    cairo_new_path(cr);
    zktext::TrueTypeTextPath(cr, L"", L"1200.00", c.x, c.y, c.height, c.widthFactor, c.angle);
    cairo_new_path(cr);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(zktext::DrawTrueType(cr, L"", L"1200.00", 20, 120, 20, 1, 0));
    EXPECT_GT(DarkPixels(pic), 40);
    cairo_destroy(cr);
    cairo_surface_destroy(pic);
  }
}
