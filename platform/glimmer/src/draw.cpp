// Text measuring and drawing of images onto cairo surfaces.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "JImage.h"
#include "JPicture.h"
#include "archive_util.h"
#include "draw_context.h"
#include "tempfile.h"
#include "zktext.h"

using namespace glimmer;

namespace {
const double kPi = 3.14159265358979323846;

std::wstring W(const CString& s) { return std::wstring((LPCWSTR)s); }

// AutoCAD colour index to RGB (0..1). 1-9 fixed, 10-249 by hue, 250-255 greys.
void AciToRgb(int aci, double& r, double& g, double& b) {
  // Entries 0 and 7 are placeholders in black: SetColour replaces both by the ink that shows on
  // the background.
  static const double base[10][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1},
                                     {0, 0, 1}, {1, 0, 1}, {0, 0, 0}, {0.5, 0.5, 0.5}, {0.75, 0.75, 0.75}};
  if (aci >= 1 && aci <= 9) {
    r = base[aci][0]; g = base[aci][1]; b = base[aci][2];
    return;
  }
  if (aci >= 250 && aci <= 255) {
    // Six even steps of grey: 250 gives 0.2 and 255 gives 1.0.
    double v = 0.2 + (aci - 250) * 0.16;
    r = g = b = v;
    return;
  }
  if (aci >= 10 && aci <= 249) {
    // Each group of ten indexes shares a hue, 15 degrees apart. The last digit picks the
    // brightness in pairs, and an odd digit halves the saturation. Index 34: hue 30, brightness
    // 0.6, full saturation, so c = 0.6, x = 0.3, m = 0 and the colour is (0.6, 0.3, 0).
    double hue = ((aci - 10) / 10) * 15.0;
    int sub = aci % 10;
    static const double val[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
    double v = val[sub / 2];
    double s = (sub % 2) ? 0.5 : 1.0;
    double c = v * s, x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2) - 1)), m = v - c;
    double rr = 0, gg = 0, bb = 0;
    if (hue < 60) { rr = c; gg = x; }
    else if (hue < 120) { rr = x; gg = c; }
    else if (hue < 180) { gg = c; bb = x; }
    else if (hue < 240) { gg = x; bb = c; }
    else if (hue < 300) { rr = x; bb = c; }
    else { rr = c; bb = x; }
    r = rr + m; g = gg + m; b = bb + m;
    return;
  }
  r = g = b = 0;  // by layer, by block, 7: black on the white page
}

// Colour modes: 0 colour on black, 1 colour on white, 2 white on black,
// 3 black on white.
bool ColourModeIsDark(int mode) { return mode == 0 || mode == 2; }

// The length test keeps a bare ".shx" without a name from counting as a font file.
bool IsShxName(const CString& f) {
  CString l(f);
  l.MakeLower();
  return l.GetLength() > 4 && l.Right(4) == L".shx";
}

}  // namespace

// ---- drawing context ------------------------------------------------------------

JPoint3d JDrawContext::Dev(const JPoint3d& p) const { return toDevice.transformPoint(p); }

// The colour stays set in the sink until the next call, so a Draw method calls this before its
// strokes and fills.
void JDrawContext::SetColour(const JImage& img) {
  double r, g, b;
  const bool dark = ColourModeIsDark(colourMode);
  if (colourMode == 2 || colourMode == 3) {
    r = g = b = dark ? 1.0 : 0.0;  // monochrome: one ink, no colour
  } else {
    int aci = img.m_nColor;
    AciToRgb(aci, r, g, b);
    // white/black (7) and the unresolved by-layer and by-block colours take
    // the ink that shows on the background
    if (aci == 7 || aci == 0 || aci == 256 || aci < 0 || aci > 256) r = g = b = dark ? 1.0 : 0.0;
  }
  sink->Colour(r, g, b);
}

// Takes points and width in drawing units and passes both on in device units: a width of 0.5 at
// scale 10 becomes 5. A width of 0 is legal and leaves the minimum to the sink. Fewer than two
// points draw nothing.
void JDrawContext::Stroke(const JPoint3dArray& pts, bool closed, double width) {
  if (pts.GetSize() < 2) return;
  std::vector<JPoint3d> d;
  for (INT_PTR i = 0; i < pts.GetSize(); ++i) d.push_back(Dev(pts[i]));
  sink->Polyline(d, closed, width * scale);
}

void JDrawContext::Fill(const JPoint3dArray& pts) {
  if (pts.GetSize() < 3) return;
  std::vector<JPoint3d> d;
  for (INT_PTR i = 0; i < pts.GetSize(); ++i) d.push_back(Dev(pts[i]));
  sink->Polygon(d);
}

namespace {
// Between calls the current path of the cairo context holds the lines not yet stroked. Whatever
// changes the colour, changes the width or starts another path must call Flush first, and whoever
// made the sink must call it once more at the end.
struct CairoSink : JDrawSink {
  cairo_t* c;
  // Strokes of one colour and width are gathered into one path and stroked
  // at once: a stroke per line costs a pass over the picture each.
  // Only a few at a time: the cost of one path grows faster than its length.
  static const int kBatch = 32;
  // Counts polylines, not points; 0 means the path holds nothing to stroke.
  int pending = 0;
  double pendingWidth = 0;
  // Drops any path the caller left in the context, which would otherwise be stroked with the first
  // batch.
  explicit CairoSink(cairo_t* cr) : c(cr) { cairo_new_path(c); }
  void Flush() {
    if (!pending) return;
    cairo_set_line_width(c, pendingWidth);
    // A one-pixel line looks the same with plain ends, which stroke much
    // faster; wider ones keep their round ends and corners.
    const bool thin = pendingWidth <= 1.0;
    cairo_set_line_cap(c, thin ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(c, thin ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    // cairo_stroke also clears the path, which is why the count can go back to 0.
    cairo_stroke(c);
    pending = 0;
  }
  void Colour(double r, double g, double b) override {
    double cr = 0, cg = 0, cb = 0, ca = 0;
    // Images in a row often share a colour; when lines are waiting and the source already has it,
    // the batch goes on growing.
    if (pending && cairo_pattern_get_rgba(cairo_get_source(c), &cr, &cg, &cb, &ca) == CAIRO_STATUS_SUCCESS &&
        cr == r && cg == g && cb == b)
      return;
    // cairo takes the source colour at the moment of stroking, so the waiting lines have to be
    // drawn before it changes.
    Flush();
    cairo_set_source_rgb(c, r, g, b);
  }
  void Path(const std::vector<JPoint3d>& pts) {
    for (size_t i = 0; i < pts.size(); ++i) {
      if (i == 0) cairo_move_to(c, pts[i].x, pts[i].y);
      else cairo_line_to(c, pts[i].x, pts[i].y);
    }
  }
  // Lines are never thinner than one device unit. As a path is stroked with a single width, a
  // different one ends the batch.
  void Polyline(const std::vector<JPoint3d>& pts, bool closed, double width) override {
    const double w = std::max(1.0, width);
    if (pending && w != pendingWidth) Flush();
    Path(pts);
    if (closed) cairo_close_path(c);
    pendingWidth = w;
    if (++pending >= kBatch) Flush();
  }
  void Polygon(const std::vector<JPoint3d>& pts) override {
    // Without this the gathered lines would be lost when the path is cleared below.
    Flush();
    cairo_new_path(c);
    Path(pts);
    cairo_close_path(c);
    cairo_fill(c);
  }
  bool Text(const CString& face, const CString& text, double x, double y, double h, double wf,
            double angle) override {
    Flush();
    cairo_new_path(c);
    return zktext::DrawTrueType(c, W(face), W(text), x, y, h, wf, angle);
  }
};
}  // namespace

// ---- text measuring ----------------------------------------------------------------

namespace glimmer {

// Resolves an SHX file name against the font folders.
std::string FindShxFile(const CString& name);

// Measures a text in its own unturned frame: dx and dy lead from the insertion point to the start
// of the baseline, and left, right, bottom and top are relative to that start. GetBox and Draw
// both build on it, so the box fits what is drawn. ok stays false for an empty text, a height not
// above zero or a text with nothing to measure.
TextLayout LayoutText(const JText& t) {
  TextLayout L;
  if (t.m_sText.IsEmpty() || !(t.m_dHeight > 0)) return L;
  double height = t.m_dHeight;
  double wf = t.m_dWidthFactor > 0 ? t.m_dWidthFactor : 1.0;
  CString file = t.m_font.m_sFontFile.IsEmpty() ? t.m_sFont : t.m_font.m_sFontFile;
  // A big font alone is enough to try SHX. If the file has no SHX name, main stays empty and the
  // strokes are sought in the big font.
  bool useShx = IsShxName(file) || IsShxName(t.m_font.m_sBigFont);
  std::string main = useShx && IsShxName(file) ? FindShxFile(file) : std::string();
  std::string big = useShx && !t.m_font.m_sBigFont.IsEmpty() ? FindShxFile(t.m_font.m_sBigFont) : std::string();
  // May run twice, so it clears the strokes first. SHX strokes are preferred; when neither file is
  // found or no strokes can be made, the text is measured with a TrueType face instead.
  auto measure = [&](zktext::Extents& e) {
    L.strokes.clear();
    L.shx = false;
    double adv = 0;
    if ((!main.empty() || !big.empty()) &&
        zktext::ShxTextStrokes(main, big, W(t.m_sText), height, wf, L.strokes, adv)) {
      L.shx = true;
      e = zktext::Extents();
      e.advance = adv;
      e.right = adv;
      // The box is at least as high as the text height; strokes above it or below the baseline
      // widen it.
      e.top = height;
      for (auto& st : L.strokes)
        for (auto& p : st) {
          e.bottom = std::min(e.bottom, p.y);
          e.top = std::max(e.top, p.y);
        }
      e.empty = false;
      return;
    }
    e = zktext::MeasureTrueType(W(t.GetFaceName()), W(t.m_sText), height, wf);
  };
  zktext::Extents e;
  measure(e);
  if (e.empty) return L;
  double width = std::max(e.advance, e.right);
  // Aligned (3) and fitted (5) texts fill the span from the insertion point
  // to the alignment point: aligned ones grow in both directions, fitted
  // ones only in width.
  double span = CGeometry3D::GetLength(t.m_ptInsert, t.m_ptAlign, 0);
  // A span or width close to zero would make the ratio useless, so such a text is placed like an
  // ordinary one.
  bool fill = (t.m_nHAlign == 3 || t.m_nHAlign == 5) && span > 1e-9 && width > 1e-12;
  if (fill) {
    // A text 40 wide with a span of 60: a fitted one has its width factor multiplied by 1.5, an
    // aligned one its height, so 10 becomes 15 and the width grows along with it.
    if (t.m_nHAlign == 5)
      wf *= span / width;
    else
      height *= span / width;
    // The strokes and extents still belong to the old size, so they are made again with the new
    // height or factor.
    measure(e);
    if (e.empty) return L;
    width = std::max(e.advance, e.right);
  }
  L.height = height;
  L.widthFactor = wf;
  // A filled text starts at the insertion point itself, so it needs no shift.
  switch (fill ? 0 : t.m_nHAlign) {
    case 1: case 4: L.dx = -width / 2; break;
    case 2: L.dx = -width; break;
    default: L.dx = 0;
  }
  if (fill) {
    L.dy = 0;
  } else if (t.m_nHAlign == 4) {
    L.dy = -height / 2;
  } else {
    // 0 hangs the text below the point, 1 centres its height, 2 rests its lowest part on the
    // point, and other values put the baseline there. With height 10 and a lowest part at -3, dy
    // is -10, -5, 3 and 0.
    switch (t.m_nVAlign) {
      case 0: L.dy = -height; break;
      case 1: L.dy = -height / 2; break;
      case 2: L.dy = -std::min(0.0, e.bottom); break;
      default: L.dy = 0;
    }
  }
  // The box takes in the start of the baseline and the full text height, even where the glyphs
  // cover less.
  L.left = std::min(0.0, e.left);
  L.right = std::max(width, e.right);
  L.bottom = std::min(0.0, e.bottom);
  L.top = std::max(height, e.top);
  L.ok = true;
  return L;
}

}  // namespace glimmer

// SHX names are passed over because they name no TrueType face. LayoutText relies on the fixed
// last choice when a text has SHX names but its strokes cannot be made.
CString JText::GetFaceName() const {
  if (!m_font.m_sFontFile.IsEmpty() && !IsShxName(m_font.m_sFontFile)) return m_font.m_sFontFile;
  if (!m_sFont.IsEmpty() && !IsShxName(m_sFont)) return m_sFont;
  return L"宋体";
}

// Gives the corners in the order lower left, lower right, upper right, upper left as seen before
// turning. A text without a layout collapses to its insertion point, so callers still get a
// position.
void JText::GetBox(JPoint3d c[4]) const {
  TextLayout L = LayoutText(*this);
  double x0 = L.dx + L.left, x1 = L.dx + L.right, y0 = L.dy + L.bottom, y1 = L.dy + L.top;
  if (!L.ok) x0 = x1 = y0 = y1 = 0;
  double cs = std::cos(m_dRotation), sn = std::sin(m_dRotation);
  JPoint3d local[4] = {JPoint3d(x0, y0), JPoint3d(x1, y0), JPoint3d(x1, y1), JPoint3d(x0, y1)};
  for (int i = 0; i < 4; ++i)
    c[i] = JPoint3d(m_ptInsert.x + local[i].x * cs - local[i].y * sn,
                    m_ptInsert.y + local[i].x * sn + local[i].y * cs, m_ptInsert.z);
}

// The upright rectangle around the turned box, measured anew on each call; for a slanted text it
// is larger than the text.
JRect JText::GetRect() const {
  JPoint3d c[4];
  GetBox(c);
  JRect r;
  for (auto& p : c) r.add(p);
  return r;
}

// Refreshes the stored m_rect, which goes stale when the text, its font or its position changes.
JRect JText::UpdateRect() {
  m_rect = GetRect();
  return m_rect;
}

// Tests the turned box itself, so a rectangle that touches just an empty corner of a slanted
// text's upright rectangle does not count. An invalid rectangle hits nothing.
int JText::IsIntersect(const JRect& r) const {
  if (!r.isValid()) return 0;
  JPoint3d c[4];
  GetBox(c);
  // the turned box against the rectangle: an edge crossing or one inside the other
  for (int i = 0; i < 4; ++i) {
    if (r.IsPtIn(c[i])) return 1;
    JPoint3d e[4] = {JPoint3d(r.left, r.bottom), JPoint3d(r.right, r.bottom), JPoint3d(r.right, r.top),
                     JPoint3d(r.left, r.top)};
    for (int k = 0; k < 4; ++k) {
      JPoint3d x;
      if (CGeometry3D::GetLineInterSect(c[i], c[(i + 1) % 4], e[k], e[(k + 1) % 4], x) == 1) return 1;
    }
  }
  // No corner of the text lies in the rectangle and no edges cross, so what remains is a rectangle
  // wholly inside the text. Its centre decides: an odd number of box edges to its right means
  // inside. The y comparison lets through only edges with differing y, so the division never meets
  // zero.
  JPoint3d p = r.CenterPoint();
  bool in = false;
  for (int i = 0, j = 3; i < 4; j = i++)
    if (((c[i].y > p.y) != (c[j].y > p.y)) && (p.x < (c[j].x - c[i].x) * (p.y - c[i].y) / (c[j].y - c[i].y) + c[i].x))
      in = !in;
  return in ? 1 : 0;
}

// ---- kinds ----------------------------------------------------------------------------

void JLine::Draw(JDrawContext& dc) const {
  JPoint3dArray pts;
  pts.Add(m_ptStart);
  pts.Add(m_ptEnd);
  dc.SetColour(*this);
  dc.Stroke(pts, false, m_dWidth);
}

void JPolyLine::Draw(JDrawContext& dc) const {
  JPoint3dArray pts;
  Flatten(pts);
  dc.SetColour(*this);
  // A filled polyline is painted as an area, and its widths play no part.
  if (m_bFill) {
    dc.Fill(pts);
    return;
  }
  bool perVertex = false;
  // One width above zero in either list is enough for drawing segment by segment; lists of zeros
  // fall back to a single stroke with m_dWidth.
  for (INT_PTR i = 0; i < m_aStartWidth.GetSize() && !perVertex; ++i) perVertex = m_aStartWidth[i] > 0;
  for (INT_PTR i = 0; i < m_aEndWidth.GetSize() && !perVertex; ++i) perVertex = m_aEndWidth[i] > 0;
  if (!perVertex) {
    dc.Stroke(pts, m_bClosed != 0, m_dWidth);
    return;
  }
  // Segments with widths of their own: straight ones as tapered quadrilaterals,
  // arcs stroked with their mean width.
  INT_PTR n = m_aPoint.GetSize();
  // A closed polyline of 3 or more points has one segment more, from the last point back to the
  // first; with two points it would only run over the same line again.
  INT_PTR segs = m_bClosed && n > 2 ? n : n - 1;
  for (INT_PTR i = 0; i < segs; ++i) {
    const JPoint3d& a = m_aPoint[i];
    const JPoint3d& b = m_aPoint[(i + 1) % n];
    // The width lists may be shorter than the point list: a missing start width is m_dWidth, a
    // missing end width equals the start width.
    double w0 = i < m_aStartWidth.GetSize() ? m_aStartWidth[i] : m_dWidth;
    double w1 = i < m_aEndWidth.GetSize() ? m_aEndWidth[i] : w0;
    // A polyline of this one segment lets Flatten work out the arc from the bulge.
    JPolyLine one;
    one.m_aPoint.Add(a);
    one.m_aPoint.Add(b);
    one.m_aBulge.Add(GetBulge(i));
    JPoint3dArray seg;
    one.Flatten(seg);
    double len = CGeometry3D::GetLength(a, b, 0);
    // A segment without length has no normal to work with, and one with both widths 0 would fill
    // an area nobody can see, so these are stroked as well.
    if (GetBulge(i) != 0 || len < 1e-12 || (w0 <= 0 && w1 <= 0)) {
      dc.Stroke(seg, false, (w0 + w1) / 2);
      continue;
    }
    // The unit normal, to the left of the direction of travel. From (0,0) to (10,0) with widths 2
    // and 4 it is (0,1), and the corners are (0,1), (10,2), (10,-2) and (0,-1).
    double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
    JPoint3dArray quad;
    quad.Add(JPoint3d(a.x + nx * w0 / 2, a.y + ny * w0 / 2));
    quad.Add(JPoint3d(b.x + nx * w1 / 2, b.y + ny * w1 / 2));
    quad.Add(JPoint3d(b.x - nx * w1 / 2, b.y - ny * w1 / 2));
    quad.Add(JPoint3d(a.x - nx * w0 / 2, a.y - ny * w0 / 2));
    dc.Fill(quad);
  }
}

void JArc::Draw(JDrawContext& dc) const {
  JPoint3dArray pts;
  double sw = GetSweep();
  // Steps of at most 5 degrees, and never fewer than 4: a sweep of 88 degrees gives 18 pieces and
  // 19 points.
  int n = std::max(4, (int)std::ceil(sw / (kPi / 36)));
  for (int i = 0; i <= n; ++i) {
    double a = m_dStartAngle + sw * i / n;
    pts.Add(JPoint3d(m_ptCenter.x + m_dRadius * std::cos(a), m_ptCenter.y + m_dRadius * std::sin(a)));
  }
  dc.SetColour(*this);
  dc.Stroke(pts, false, m_dWidth);
}

void JCircle::Draw(JDrawContext& dc) const {
  JPoint3dArray pts;
  // 72 points 5 degrees apart; the closed stroke joins the last to the first, so no point is
  // doubled.
  for (int i = 0; i < 72; ++i) {
    double a = 2 * kPi * i / 72;
    pts.Add(JPoint3d(m_ptCenter.x + m_dRadius * std::cos(a), m_ptCenter.y + m_dRadius * std::sin(a)));
  }
  dc.SetColour(*this);
  dc.Stroke(pts, true, m_dWidth);
}

void JText::Draw(JDrawContext& dc) const {
  TextLayout L = LayoutText(*this);
  if (!L.ok) {
    // An empty text or one without height has nothing to show and is not reported; the flag is for
    // texts that should have appeared.
    if (!m_sText.IsEmpty() && m_dHeight > 0) dc.textFailed = 1;
    return;
  }
  dc.SetColour(*this);
  double cs = std::cos(m_dRotation), sn = std::sin(m_dRotation);
  // Turns a point of the layout frame about the insertion point and moves it into drawing
  // coordinates.
  auto world = [&](double x, double y) {
    return JPoint3d(m_ptInsert.x + x * cs - y * sn, m_ptInsert.y + x * sn + y * cs);
  };
  if (L.shx) {
    for (auto& s : L.strokes) {
      JPoint3dArray pts;
      for (auto& p : s) pts.Add(world(L.dx + p.x, L.dy + p.y));
      // SHX letters are pen lines, and width 0 gives them the sink's thinnest stroke at any scale.
      dc.Stroke(pts, false, 0);
    }
    return;
  }
  // Mapping three points, the start, one text height up and one unit along, yields the height and
  // angle as they appear on the device, whatever scale toDevice holds.
  JPoint3d base = dc.Dev(world(L.dx, L.dy));
  JPoint3d up = dc.Dev(world(L.dx, L.dy + L.height));
  JPoint3d along = dc.Dev(world(L.dx + 1.0, L.dy));
  double h = std::hypot(up.x - base.x, up.y - base.y);
  // Device y runs downwards, so it is negated to keep angles counterclockwise.
  double angle = std::atan2(-(along.y - base.y), along.x - base.x);
  if (h < 0.5) return;  // below half a pixel: nothing to see
  if (!dc.sink->Text(GetFaceName(), m_sText, base.x, base.y, h, L.widthFactor, angle))
    dc.textFailed = 1;
}

namespace glimmer {
const double kDimTextHeight = 2.5;

// The dimension's text height: the default one at its scale's size.
double DimTextHeight(const JDimLinear& d) {
  // A scale that is zero, negative or not finite counts as 1; 100 makes the text 250 high.
  double k = d.m_dSizeScale;
  return kDimTextHeight * (std::isfinite(k) && k > 0 ? k : 1.0);
}

// The measurement text of a dimension, placed and turned; false for kinds
// without text or a dimension without direction.
bool DimLabel(const JDimLinear& d, JText& t) {
  // Kind 4 measures an angle, in radians until here. The %%c and %%d added below are AutoCAD's
  // codes for the diameter and degree signs.
  CString value = JFormatTrim(d.m_nDimKind == 4 ? d.GetMeasurement() * 180 / kPi : d.GetMeasurement(), 2);
  CString text = d.m_sText;
  if (text.IsEmpty()) text = L"<>";
  if (d.m_nDimKind == 2) value = L"R" + value;
  if (d.m_nDimKind == 3) value = L"%%c" + value;
  if (d.m_nDimKind == 4) value += L"%%d";
  // "<>" stands for the measured value, so "2x<>" keeps its prefix in front of the number. A text
  // without "<>" replaces the measurement altogether.
  text.Replace(L"<>", value);
  JPoint3d at;
  double rot = 0;
  switch (d.m_nDimKind) {
    case 0:
    case 1: {
      // Kind 0 measures along its rotation, kind 1 along the line between its two points, which
      // has no direction when they coincide.
      JPoint3d dir = d.m_nDimKind == 0 ? JPoint3d(std::cos(d.m_dRotation), std::sin(d.m_dRotation)) : d.m_pt[1] - d.m_pt[0];
      double l = std::hypot(dir.x, dir.y);
      if (l < 1e-12) return false;
      dir = JPoint3d(dir.x / l, dir.y / l);
      // The foot of p on the dimension line, which runs through m_pt[2] in direction dir; the
      // label sits midway between the two feet.
      auto proj = [&](const JPoint3d& p) {
        double k = (p.x - d.m_pt[2].x) * dir.x + (p.y - d.m_pt[2].y) * dir.y;
        return JPoint3d(d.m_pt[2].x + dir.x * k, d.m_pt[2].y + dir.y * k);
      };
      JPoint3d q1 = proj(d.m_pt[0]), q2 = proj(d.m_pt[1]);
      at = JPoint3d((q1.x + q2.x) / 2, (q1.y + q2.y) / 2);
      rot = std::atan2(dir.y, dir.x);
      // Keeps the label readable from below or from the right: directions pointing left are turned
      // by half a circle, so 135 degrees becomes 315 and straight down becomes straight up.
      if (rot > kPi / 2 + 1e-9 || rot <= -kPi / 2 + 1e-9) rot += kPi;
      break;
    }
    case 2:
    case 3: at = d.m_pt[4]; break;
    case 4: at = d.m_pt[2]; break;
    default: return false;
  }
  t = JText(at, text, 1, 2, L"", DimTextHeight(d), 1.0);
  t.m_dRotation = CGeometry3D::FixAngle(rot);
  t.m_nColor = d.m_nColor;
  return true;
}

JRect DimLabelRect(const JDimLinear& d) {
  JText t;
  return DimLabel(d, t) ? t.GetRect() : JRect();
}
}  // namespace glimmer

// Repeats the geometry of DimLabel for the lines: a change to the direction or the feet here has
// to be made there too, or the label leaves its line.
void JDimLinear::Draw(JDrawContext& dc) const {
  dc.SetColour(*this);
  const double th = glimmer::DimTextHeight(*this);
  auto line = [&](const JPoint3d& a, const JPoint3d& b) {
    JPoint3dArray p;
    p.Add(a);
    p.Add(b);
    dc.Stroke(p, false, 0);
  };
  switch (m_nDimKind) {
    case 0:
    case 1: {
      JPoint3d d = m_nDimKind == 0 ? JPoint3d(std::cos(m_dRotation), std::sin(m_dRotation)) : m_pt[1] - m_pt[0];
      double l = std::hypot(d.x, d.y);
      if (l < 1e-12) return;
      d = JPoint3d(d.x / l, d.y / l);
      auto proj = [&](const JPoint3d& p) {
        double t = (p.x - m_pt[2].x) * d.x + (p.y - m_pt[2].y) * d.y;
        return JPoint3d(m_pt[2].x + d.x * t, m_pt[2].y + d.y * t);
      };
      JPoint3d q1 = proj(m_pt[0]), q2 = proj(m_pt[1]);
      line(m_pt[0], q1);
      line(m_pt[1], q2);
      line(q1, q2);
      for (const JPoint3d& q : {q1, q2}) {  // oblique ticks
        // The direction turned by 45 degrees and sized by the text height: for a horizontal
        // dimension with text 2.5 high it is (0.75, 0.75), drawn to both sides of the foot.
        JPoint3d t(th * 0.3 * (d.x - d.y), th * 0.3 * (d.y + d.x));
        line(q - t, q + t);
      }
      break;
    }
    case 2:
    case 3: {
      // For kind 3, m_pt[4] is mirrored through m_pt[3], so the line runs right across; kind 2
      // draws just the half between the two points.
      JPoint3d a = m_nDimKind == 3 ? m_pt[3] * 2.0 - m_pt[4] : m_pt[3];
      line(a, m_pt[4]);
      break;
    }
    case 4: {
      // The arc lies around m_pt[3] and passes at the distance of m_pt[2], where DimLabel puts the
      // text. It runs from the direction of m_pt[1] to that of m_pt[4] in 36 pieces whatever its
      // sweep.
      double r = CGeometry3D::GetLength(m_pt[3], m_pt[2], 0);
      double a0 = CGeometry3D::GetAngle(m_pt[3], m_pt[1]);
      double sw = CGeometry3D::FixAngle(CGeometry3D::GetAngle(m_pt[3], m_pt[4]) - a0);
      JPoint3dArray pts;
      for (int i = 0; i <= 36; ++i)
        pts.Add(JPoint3d(m_pt[3].x + r * std::cos(a0 + sw * i / 36), m_pt[3].y + r * std::sin(a0 + sw * i / 36)));
      dc.Stroke(pts, false, 0);
      break;
    }
    default: {
      // Other kinds are marked by a cross one text height wide. They return here because DimLabel
      // has no text for them.
      JPoint3d p = m_pt[0];
      line(p - JPoint3d(th / 2, 0), p + JPoint3d(th / 2, 0));
      line(p - JPoint3d(0, th / 2), p + JPoint3d(0, th / 2));
      return;
    }
  }
  JText t;
  if (DimLabel(*this, t)) t.Draw(dc);
}

void JBlock::Draw(JDrawContext& dc) const {
  // The depth is kept in the context shared by nested blocks, so it must be counted down again
  // before returning; blocks beyond the limit are left out.
  if (dc.depth >= kMaxDepth) return;
  JMatrix m = GetBlockTransform();
  ++dc.depth;
  for (INT_PTR i = 0; i < m_aImage.GetSize(); ++i) {
    const JImage* img = m_aImage[i];
    if (!img || img->m_nHide == 1) continue;
    // Contents are placed on a clone, as the stored images are const and keep the block's own
    // coordinates.
    JImage* c = img->Clone();
    c->transformBy(m);
    // Done on the clone before drawing, so a nested block with colour 0 hands the outer block's
    // colour down to its own contents.
    if (c->m_nColor == 0) c->m_nColor = m_nColor;  // by block
    c->Draw(dc);
    delete c;
  }
  --dc.depth;
}

void JEntityImage::Draw(JDrawContext&) const {}

// ---- lists ------------------------------------------------------------------------------

namespace glimmer {
// Fits the window into the target, places it by the alignments and draws the visible images in
// list order. Without a valid window the extent of the images serves; if that is invalid too,
// nothing is drawn and pToDevice stays as the caller set it.
void DrawImages(const JImageArray& images, JDrawSink& sink, const JRect& target, const JRect& window,
                int hAlign, int vAlign, double scale, double unit, int colourMode, int* pResult,
                JMatrix* pToDevice) {
  if (pResult) *pResult = 0;
  JRect win = window.isValid() ? window : images.GetRect();
  if (!win.isValid()) return;
  double tl = std::min(target.left, target.right), tr = std::max(target.left, target.right);
  double tt = std::min(target.top, target.bottom), tb = std::max(target.top, target.bottom);
  double tw = tr - tl, tht = tb - tt;
  double ww = win.Width(), wh = win.Height();
  // the window fitted into the target, then enlarged by the scale
  double sx = ww > 0 ? tw / ww : 1e300, sy = wh > 0 ? tht / wh : 1e300;
  // The smaller factor makes both directions fit. A window of no width or height leaves its
  // direction out through the 1e300 mark, and a mere point gets factor 1. A target of 200 x 100
  // and a window of 50 x 50 give 4 and 2, so s is 2.
  double s = std::min(sx, sy);
  if (s >= 1e300) s = 1.0;
  // A scale of 0 or below, or one that is not finite, means the plain fit.
  if (scale > 0 && std::isfinite(scale)) s *= scale;
  double ox = tl, oy = tt;
  // The room left over: 100 across in that example, so centring starts 50 further right. Enlarging
  // can make it negative, and centring then cuts equally on both sides.
  double ex = tw - ww * s, ey = tht - wh * s;
  if (hAlign == 1) ox += ex / 2;
  else if (hAlign == 2) ox += ex;
  if (vAlign == 1) oy += ey / 2;
  else if (vAlign == 2) oy += ey;
  JDrawContext dc;
  dc.sink = &sink;
  dc.scale = s;
  dc.unit = unit;
  dc.colourMode = colourMode;
  // drawing -> device: x' = ox + (x - win.left) s, y' = oy + (win.top - y) s
  dc.toDevice.entry[0][0] = s;
  dc.toDevice.entry[0][3] = ox - win.left * s;
  dc.toDevice.entry[1][1] = -s;
  dc.toDevice.entry[1][3] = oy + win.top * s;
  if (pToDevice) *pToDevice = dc.toDevice;
  for (INT_PTR i = 0; i < images.GetSize(); ++i) {
    const JImage* img = images[i];
    if (img && img->m_nHide != 1) img->Draw(dc);
  }
  // One flag for the whole list: it tells that some text could not be drawn, not which one.
  if (pResult) *pResult = dc.textFailed;
}
}  // namespace glimmer

namespace glimmer {
// Paints the background and the images within the target, leaving the context's state as it was.
// The result 1 means that the target was painted, even for an empty list; texts that failed are
// reported through pResult.
int DrawOnCairo(const JImageArray& images, void* cairo, const JRect& target, const JRect& window, int hAlign,
                int vAlign, double scale, double unit, int colourMode, int* pResult, JMatrix* pToDevice) {
  if (pResult) *pResult = 0;
  cairo_t* cr = (cairo_t*)cairo;
  if (!cr) return 0;
  double tl = std::min(target.left, target.right), tt = std::min(target.top, target.bottom);
  cairo_save(cr);
  cairo_rectangle(cr, tl, tt, std::fabs(target.right - target.left), std::fabs(target.bottom - target.top));
  cairo_clip(cr);
  // the whole target is painted: callers do not erase beforehand
  const double bg = ColourModeIsDark(colourMode) ? 0.0 : 1.0;
  cairo_set_source_rgb(cr, bg, bg, bg);
  cairo_paint(cr);
  CairoSink sink(cr);
  DrawImages(images, sink, target, window, hAlign, vAlign, scale, unit, colourMode, pResult, pToDevice);
  // Draws the last gathered lines. It must come before the restore, which takes away the clip and
  // the colour they need.
  sink.Flush();
  cairo_restore(cr);
  return 1;
}
}  // namespace glimmer

int JImageArray::Draw(void* cairo, const JRect& target, const JRect& window, int hAlign, int vAlign,
                      double scale, double unit, int colourMode, int* pResult) const {
  return DrawOnCairo(*this, cairo, target, window, hAlign, vAlign, scale, unit, colourMode, pResult, nullptr);
}

// Renders the whole extent, centred, into a bitmap of the given pixels; sizes outside 1 to 20000
// are refused.
int JImageArray::SaveToPng(const CString& path, int width, int height, int colourMode) const {
  if (width <= 0 || height <= 0 || width > 20000 || height > 20000) return 0;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // cairo returns an object even on failure, and it has to be released all the same.
    cairo_surface_destroy(s);
    return 0;
  }
  cairo_t* cr = cairo_create(s);
  JRect win = GetRect();
  // A margin of 2% of the longer side keeps lines on the edge from being cut; the tiny addend
  // gives a single point some extent.
  win.Inflate(std::max(win.Width(), win.Height()) * 0.02 + 1e-9);
  Draw(cr, JRect(0, 0, width, height), win, 1, 1, 0, 1.0, colourMode, nullptr);
  cairo_destroy(cr);
  const int saved = glimmer::SavePng(s, path);
  cairo_surface_destroy(s);
  return saved;
}

// The extension decides: ".bmp" in any case goes through a device bitmap, any other is written as
// PNG whatever its name says. The bitmap chain stops at the first step that fails and then returns
// 0.
int JImageOpr::SaveBitmapToFile(const JImageArray& images, const CString& path, int width, int height,
                                int colourMode) {
  CString ext = path.Right(4);
  if (ext.CompareNoCase(L".bmp") != 0) return images.SaveToPng(path, width, height, colourMode);
  CExBitmap bmp;
  CDibData dib;
  return bmp.Create(width, height) && bmp.DrawImages(images, colourMode) && dib.CreateFromBitmap(bmp) &&
         dib.SaveFile(path);
}
