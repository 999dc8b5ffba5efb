// A text laid out as glyphs of one face, each glyph's outline kept once and
// placed at its pen, covers what cairo's own outline of the whole text covers:
// CJK and Latin, turned, widened and narrowed, a pixel high and large.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "zktext.h"

namespace {

const int kW = 640, kH = 400;

// Coverage (0..255) of each pixel of a path filled on an empty picture.
std::vector<int> Coverage(const cairo_path_t* path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, kW, kH);
  cairo_t* cr = cairo_create(s);
  cairo_append_path(cr, path);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  std::vector<int> v;
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) v.push_back(d[(size_t)y * stride + x]);
  cairo_surface_destroy(s);
  return v;
}

}  // namespace

TEST(GlyphRun, GlyphsPlacedAtTheirPensCoverWhatTheTextsOutlineCovers) {
  struct Case {
    const char* name;
    const wchar_t* face;
    const wchar_t* text;
    double height, widthFactor, angle;
    int least;  // pixels the text covers at least
  } cases[] = {
      {"CJK", L"宋体", L"房间12 中文", 30, 1, 0, 2000},
      {"Latin, turned", L"Arial", L"Latin Text 0.5 g", 20, 1, 0.5, 1500},
      {"widened, control codes", L"Arial", L"Wide %%c50 宽", 24, 1.8, -0.3, 2000},
      {"narrowed, upside down", L"宋体", L"窄字 Narrow", 28, 0.6, 3.1, 1200},
      {"the default face, on end", L"", L"AaBb 123", 26, 0.8, M_PI / 2, 1000},
      {"a pixel high", L"宋体", L"房间51999", 1, 1, 0, 3},
      {"large", L"Arial", L"Hg", 180, 1, 0.05, 10000},
  };
  cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
  cairo_t* cr = cairo_create(rec);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double x = 320, y = 220;
    // As cairo outlines the whole text.
    cairo_new_path(cr);
    ASSERT_TRUE(zktext::TrueTypeTextPath(cr, c.face, c.text, x, y, c.height, c.widthFactor, c.angle));
    cairo_path_t* whole = cairo_copy_path(cr);
    const std::vector<int> expected = Coverage(whole);
    cairo_path_destroy(whole);
    // Glyph by glyph, each outline made about its own pen and moved there.
    zktext::GlyphRun run;
    ASSERT_TRUE(zktext::TrueTypeGlyphRun(cr, c.face, c.text, c.height, c.widthFactor, c.angle, run));
    ASSERT_FALSE(run.glyphs.empty());
    ASSERT_EQ(run.glyphs.size(), run.x.size());
    cairo_surface_t* pic = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* placed = cairo_create(pic);
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      cairo_new_path(cr);
      ASSERT_TRUE(zktext::TrueTypeGlyphPath(cr, run.face, run.glyphs[i], run.em, c.widthFactor, c.angle));
      cairo_path_t* glyph = cairo_copy_path(cr);
      // The pen along the turned, widened baseline.
      const double along = run.x[i] * c.widthFactor;
      cairo_save(placed);
      cairo_translate(placed, x + along * std::cos(c.angle), y - along * std::sin(c.angle));
      cairo_append_path(placed, glyph);
      cairo_restore(placed);
      cairo_path_destroy(glyph);
    }
    cairo_path_t* all = cairo_copy_path(placed);
    const std::vector<int> got = Coverage(all);
    cairo_path_destroy(all);
    cairo_destroy(placed);
    cairo_surface_destroy(pic);
    int covered = 0, off = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      covered += expected[i] > 0;
      off += std::abs(expected[i] - got[i]) > 16;
    }
    EXPECT_GE(covered, c.least);
    EXPECT_LE(off, covered / 200) << covered;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(rec);
}
