// The sheet grid's arithmetic as a table of cases, and the preview's
// recorded drawing.
#include <cmath>
#include <set>

#include "vl_support.h"

namespace {

// Checks SheetGrid's counts, centres and outlines as plain numbers, then lets TrimDwgPoly and
// DefinePoly draw into a recorder and examines the primitives. In a case, start and end go to
// Build with the type, rows and cols are the counts it must reach, and cell (i, j) is row i,
// column j. Build has to succeed before Centre, Outline or Count are asked. The preview tests use
// the same 25 x 40 grid, which lets them work a cell's row and column back from its marker.
struct GridCase {
  const char* what;
  CTrimDwgParam type;
  AcGePoint3d start, end;
  int64_t rows, cols;
  // a cell and its expected centre
  int64_t i, j;
  double cx, cy;
};

TEST(SheetGrid, RowsColumnsAndCentres) {
  // The first sheet is centred on the start and so covers only half a step towards the end. The
  // expected counts are therefore the distance over the step, rounded, plus one: 1000 / 420 = 2.38
  // gives 3 columns, and 150 / 100 = 1.5 also gives 3. Going left or down changes the sign of the
  // centres, while the counts stay positive.
  const GridCase cases[] = {
      {"start equal to end: one sheet centred there", vl::Rect(420, 297), {5, 7, 0}, {5, 7, 0}, 1, 1, 0, 0, 5, 7},
      {"420 x 297 along x", vl::Rect(420, 297), {0, 0, 0}, {1000, 0, 0}, 1, 3, 0, 2, 840, 0},
      {"left of and below the start grows negatively", vl::Rect(420, 297), {0, 0, 0}, {-1000, -500, 0}, 3, 3, 1, 1,
       -420, -297},
      {"overlaps shorten the steps", vl::Rect(100, 50, 1, 0, 10, 5), {0, 0, 0}, {200, 100, 0}, 3, 3, 2, 2, 180, 90},
      {"the scale multiplies the steps", vl::Rect(100, 50, 2), {0, 0, 0}, {250, 0, 0}, 1, 2, 0, 1, 200, 0},
      {"a 30 degree grid turns its cells about the start", vl::Rect(100, 50, 1, 30), {0, 0, 0}, {200, 0, 0}, 3, 3, 0, 1,
       100 * std::cos(M_PI / 6), 100 * std::sin(M_PI / 6)},
      {"an outline away from the origin", vl::Type(L"o", {{1000, 1000}, {1100, 1000}, {1100, 1050}, {1000, 1050}}),
       {0, 0, 0}, {150, 0, 0}, 1, 3, 0, 1, 100, 0},
  };
  for (const auto& c : cases) {
    SheetGrid grid;
    ASSERT_TRUE(grid.Build(c.type, c.start, c.end)) << c.what;
    EXPECT_EQ(c.rows, grid.rows) << c.what;
    EXPECT_EQ(c.cols, grid.cols) << c.what;
    const AcGePoint3d centre = grid.Centre(c.i, c.j);
    EXPECT_NEAR(c.cx, centre.x, 1e-6) << c.what;
    EXPECT_NEAR(c.cy, centre.y, 1e-6) << c.what;
    // every outline is the type's, scaled and turned, centred on its sheet
    const AcGePoint3dArray q = grid.Outline(c.i, c.j);
    ASSERT_EQ(c.type.m_arrPoint.GetSize(), q.length()) << c.what;
    // The middle of the diagonal is the centre of a rectangle however it is turned, so one formula
    // serves the 30 degree case too.
    AcGePoint3d mid((q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2, 0);
    EXPECT_NEAR(c.cx, mid.x, 1e-6) << c.what;
    EXPECT_NEAR(c.cy, mid.y, 1e-6) << c.what;
    // Turning leaves the diagonal's length alone, so this isolates the scale: a 100 x 50 sheet at
    // scale 2 must measure 2 * 111.80 = 223.61.
    EXPECT_NEAR(c.type.m_arrPoint[0].distanceTo(c.type.m_arrPoint[2]) * c.type.m_dScale, q[0].distanceTo(q[2]), 1e-6)
        << c.what;
  }
}

TEST(SheetGrid, TheThreeSheetsOfA420By297TypeAndATurnedOutline) {
  SheetGrid grid;
  ASSERT_TRUE(grid.Build(vl::Rect(420, 297), AcGePoint3d(0, 0, 0), AcGePoint3d(1000, 0, 0)));
  // Without overlap, neighbours share an edge: sheet 0 ends at x = 210, where sheet 1 begins.
  for (int j = 0; j < 3; j++) {
    const AcGePoint3dArray q = grid.Outline(0, j);
    expectPt(q[0], 420.0 * j - 210, -148.5, 0, 1e-6);
    expectPt(q[2], 420.0 * j + 210, 148.5, 0, 1e-6);
  }
  ASSERT_TRUE(grid.Build(vl::Rect(100, 50, 1, 30), AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0)));
  const AcGePoint3dArray q = grid.Outline(0, 0);
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  // This is the corner (-50, -25) turned by 30 degrees about the centre, about (-30.80, -46.65).
  expectPt(q[0], -50 * c + 25 * s, -50 * s - 25 * c, 0, 1e-6);
}

TEST(SheetGrid, StepsThatAreNotPositiveAndHugeAreasAreRefused) {
  SheetGrid grid;
  // An overlap of 100 on a width of 100 leaves a step of 0; the next case leaves 50 - 60 = -10
  // vertically.
  EXPECT_FALSE(grid.Build(vl::Rect(100, 50, 1, 0, 100, 0), AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0)));
  EXPECT_FALSE(grid.Build(vl::Rect(100, 50, 1, 0, 0, 60), AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0)));
  EXPECT_FALSE(grid.Build(CTrimDwgParam(), AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0)));
  // a count past 64 bits saturates instead of wrapping below the limit
  ASSERT_TRUE(grid.Build(vl::Rect(1, 1, 1, 0, 0.999999, 0.999999), AcGePoint3d(0, 0, 0), AcGePoint3d(1e12, 1e12, 0)));
  // The step is about 0.000001, so each direction has about 1e18 sheets. That still fits 64 bits,
  // but their product of 1e36 does not. Build accepts such a grid, so the size has to be judged by
  // Count.
  EXPECT_GT(grid.Count(), 1000);
  EXPECT_EQ(INT64_MAX, grid.Count());
}

// The preview of a 40 x 25 grid: what a redraw records.
std::vector<AcGiPrimitive> Preview(AcGiRegenType type, bool abort = false, double width = 10) {
  TrimDwgPoly poly;
  poly.m_cType = vl::Rect(width, 10);
  poly.m_ptStart = AcGePoint3d(0, 0, 0);
  // Ends short of the last sheet's far edge so that rounding cannot tip the counts: for width 10,
  // 394 / 10 = 39.4 gives 40 columns and 244 / 10 = 24.4 gives 25 rows.
  poly.m_ptEnd = AcGePoint3d(width * 40 - width / 2 - 1, 10 * 25 - 5 - 1, 0);
  AcGiRecordingDraw rec(type);
  rec.setAbort(abort);
  poly.subWorldDraw(&rec);
  return rec.primitives();
}

TEST(SheetGridPreview, AtMostAHundredCellsInAlternatingColoursWithTheirMarkers) {
  SheetGrid grid;
  // Same area as Preview's default, so the counts asserted here hold for the recorded drawing.
  ASSERT_TRUE(grid.Build(vl::Rect(10, 10), AcGePoint3d(0, 0, 0), AcGePoint3d(399 - 5, 249 - 5, 0)));
  ASSERT_EQ(25, grid.rows);
  ASSERT_EQ(40, grid.cols);
  const std::vector<AcGiPrimitive> prims = Preview(kAcGiStandardDisplay);
  std::set<long> markers;
  int cells = 0;
  // The limit applies to the product of the one-based row and column. Rows 0 and 1 keep all 40
  // columns, row 2 keeps 33 (3 * 33 = 99) and row 24 keeps 4 (25 * 4 = 100).
  for (int64_t i = 0; i < 25; i++)
    for (int64_t j = 0; j < 40; j++)
      if ((i + 1) * (j + 1) <= 100) cells++;
  // Each cell is recorded as four separate edges of two points.
  ASSERT_EQ((size_t)cells * 4, prims.size());
  for (const auto& p : prims) {
    ASSERT_EQ(AcGiPrimitive::kPolyline, p.kind);
    ASSERT_EQ(2, p.points.length());
    // Markers count from 1, row by row: marker 41 gives m = 40, hence row 1, column 0.
    const long m = (long)p.marker - 1;
    const long i = m / 40, j = m % 40;
    EXPECT_LE((i + 1) * (j + 1), 100) << m;
    EXPECT_EQ((i + j) % 2 == 0 ? 86 : 56, p.color) << m;
    // the cell's edges lie around its centre
    const double cx = j * 10.0, cy = i * 10.0;
    // The middle of an edge of a 10 x 10 cell is 5 from the centre along one axis and 0 along the
    // other.
    EXPECT_NEAR(cx, (p.points[0].x + p.points[1].x) / 2, 5 + 1e-9);
    EXPECT_NEAR(cy, (p.points[0].y + p.points[1].y) / 2, 5 + 1e-9);
    markers.insert(m + 1);
  }
  // The four edges of a cell share its marker, so the set holds one entry per cell.
  EXPECT_EQ((size_t)cells, markers.size());
  // the first row whole, the second from its start; never the far corner
  EXPECT_TRUE(markers.count(1) && markers.count(40) && markers.count(41));
  // Marker 1000 would be row 24, column 39, whose product is 25 * 40 = 1000.
  EXPECT_FALSE(markers.count(1000));
}

TEST(SheetGridPreview, OtherRegenerationsAndAbortsDrawNothing) {
  EXPECT_FALSE(Preview(kAcGiForExplode).empty());
  EXPECT_FALSE(Preview(kAcGiSaveWorldDrawForProxy).empty());
  EXPECT_TRUE(Preview(kAcGiHideOrShadeCommand).empty());
  EXPECT_TRUE(Preview(kAcGiStandardDisplay, true).empty());
  // an overlap as large as the outline has no grid to show
  TrimDwgPoly poly;
  // The horizontal step is 10 - 10 = 0, which Build refuses, so there are no cells to draw.
  poly.m_cType = vl::Rect(10, 10, 1, 0, 10, 0);
  poly.m_ptEnd = AcGePoint3d(100, 100, 0);
  AcGiRecordingDraw rec;
  poly.subWorldDraw(&rec);
  EXPECT_TRUE(rec.primitives().empty());
}

TEST(DefinePolyDrawing, EdgesByTheNumberOfPoints) {
  // Two points give one line, not the same line there and back; from three on the outline is
  // closed, so edges equal points.
  const struct {
    int points;
    size_t lines;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 3}, {5, 5}};
  for (const auto& c : cases) {
    DefinePoly poly;
    // Points on a parabola never coincide and no three lie on a line, so no edge can vanish or
    // merge with another.
    for (int k = 0; k < c.points; k++) poly.m_arrPoint.append(AcGePoint3d(k, k * k, 0));
    AcGiRecordingDraw rec;
    poly.subWorldDraw(&rec);
    EXPECT_EQ(c.lines, rec.primitives().size()) << c.points;
    AcGiRecordingDraw other(kAcGiHideOrShadeCommand);
    poly.subWorldDraw(&other);
    EXPECT_TRUE(other.primitives().empty());
  }
}

}  // namespace
