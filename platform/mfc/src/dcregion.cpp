// Region arithmetic on bands of rectangles.
#include "dcregion.h"

#include <afxwin.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zkrgn {
namespace {

// Each pair is half open: the first x belongs to the span, the second does not.
typedef std::vector<std::pair<LONG, LONG>> Spans;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The x spans of a region within the band [y0, y1) (the band never cuts a
// rectangle: its edges are among the rectangles' edges).
Spans SpansIn(const ZkRgn& a, LONG y0) {
  // Testing the band's top row is enough, because no rectangle begins or ends inside the band. The
  // spans come out sorted from left to right.
  Spans s;
  for (const RECT& r : a)
    if (r.top <= y0 && r.bottom > y0) s.push_back({r.left, r.right});
  std::sort(s.begin(), s.end());
  return s;
}

bool Inside(const Spans& s, LONG x) {
  for (auto& p : s)
    if (x >= p.first && x < p.second) return true;
  return false;
}

// Adds the band's spans, merging with the band above when they are equal.
void Emit(ZkRgn& out, size_t& lastBandStart, LONG y0, LONG y1, const Spans& spans) {
  if (spans.empty()) return;
  // The last band is the tail of the region from lastBandStart on. It grows downwards only if it
  // ends exactly at y0 and has the same spans: rows 0 and 1, both with {2, 8}, become the one
  // rectangle (2, 0, 8, 2). An empty row adds nothing and so separates bands.
  size_t n = out.size() - lastBandStart;
  bool same = lastBandStart < out.size() && n == spans.size() && out[lastBandStart].bottom == y0;
  for (size_t i = 0; same && i < n; ++i)
    same = out[lastBandStart + i].left == spans[i].first && out[lastBandStart + i].right == spans[i].second;
  if (same) {
    for (size_t i = lastBandStart; i < out.size(); ++i) out[i].bottom = y1;
    return;
  }
  lastBandStart = out.size();
  for (auto& p : spans) out.push_back(RECT{p.first, y0, p.second, y1});
}

// Rows of pixel spans to a region.
ZkRgn FromRows(LONG top, const std::vector<Spans>& rows) {
  ZkRgn out;
  size_t band = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    Spans s = rows[i];
    std::sort(s.begin(), s.end());
    Spans merged;
    for (auto& p : s) {
      // Empty spans are dropped, and those that overlap or touch are joined: {1, 4} and {4, 6}
      // become {1, 6}. Emit can then recognise equal rows by comparing them span by span.
      if (p.second <= p.first) continue;
      if (!merged.empty() && p.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, p.second);
      else
        merged.push_back(p);
    }
    Emit(out, band, top + (LONG)i, top + (LONG)i + 1, merged);
  }
  return out;
}

const LONG kMaxRows = 1 << 16;  // a region taller than this is cut

}  // namespace

ZkRgn FromRect(const RECT& r0) {
  // Swapped sides are put in order first; a rectangle without width or height gives the empty
  // region.
  RECT r{std::min(r0.left, r0.right), std::min(r0.top, r0.bottom), std::max(r0.left, r0.right),
         std::max(r0.top, r0.bottom)};
  if (Empty(r)) return {};
  return {r};
}

ZkRgn FromPolygons(const POINT* pts, const int* counts, int nPolys, int fillMode) {
  struct Edge { double x0, y0, x1, y1; int dir; };
  std::vector<Edge> edges;
  LONG top = INT_MAX, bottom = INT_MIN;
  const POINT* p = pts;
  for (int k = 0; k < nPolys; ++k) {
    int n = counts[k];
    if (n < 0) return {};
    for (int i = 0; i < n; ++i) {
      // The last point connects back to the first, so polygons need not be closed by the caller.
      POINT a = p[i], b = p[(i + 1) % n];
      top = std::min(top, a.y);
      bottom = std::max(bottom, a.y);
      // A horizontal edge never crosses a row's centre line. The others are stored from top to
      // bottom, with their original direction kept for the winding count.
      if (a.y == b.y) continue;
      if (a.y < b.y) edges.push_back({(double)a.x, (double)a.y, (double)b.x, (double)b.y, 1});
      else edges.push_back({(double)b.x, (double)b.y, (double)a.x, (double)a.y, -1});
    }
    p += n;
  }
  if (edges.empty() || bottom <= top) return {};
  bottom = std::min(bottom, top + kMaxRows);
  std::vector<Spans> rows((size_t)(bottom - top));
  std::vector<std::pair<double, int>> xs;
  for (LONG y = top; y < bottom; ++y) {
    // Rows are sampled at their pixel centres. An edge counts from its upper end up to but not
    // including its lower one, so a vertex shared by two edges is not counted twice.
    double cy = y + 0.5;
    xs.clear();
    for (const Edge& e : edges)
      if (cy >= e.y0 && cy < e.y1) xs.push_back({e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    std::sort(xs.begin(), xs.end());
    Spans& row = rows[(size_t)(y - top)];
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // WINDING adds up directions and fills where the sum is not zero; otherwise crossings are
      // counted and odd ones are inside.
      wind += fillMode == WINDING ? xs[i].second : 1;
      bool in = fillMode == WINDING ? wind != 0 : (wind & 1) != 0;
      if (!in) continue;
      // A pixel belongs to the span when its centre does: crossings at 2.5 and 6.2 give 2 and 6,
      // the pixels 2 to 5.
      LONG x0 = (LONG)std::ceil(xs[i].first - 0.5), x1 = (LONG)std::ceil(xs[i + 1].first - 0.5);
      if (x1 > x0) row.push_back({x0, x1});
    }
  }
  return FromRows(top, rows);
}

ZkRgn FromRoundRect(const RECT& r0, int w, int h) {
  ZkRgn box = FromRect(r0);
  if (box.empty()) return box;
  RECT r = box[0];
  // The corner ellipse is limited to the box, and half of it is the radius: a width of 20 in a box
  // 10 wide gives 5.
  double rx = std::min<double>(std::abs(w), r.right - r.left) / 2.0;
  double ry = std::min<double>(std::abs(h), r.bottom - r.top) / 2.0;
  if (rx <= 0 || ry <= 0) return box;
  LONG rows = std::min<LONG>(r.bottom - r.top, kMaxRows);
  std::vector<Spans> out((size_t)rows);
  for (LONG i = 0; i < rows; ++i) {
    double cy = r.top + i + 0.5;
    // The distance of the row from the centre of the corner arc, zero in the straight part between
    // the corners.
    double dy = 0;
    if (cy < r.top + ry) dy = r.top + ry - cy;
    else if (cy > r.bottom - ry) dy = cy - (r.bottom - ry);
    // Half the width of the ellipse at this row. In a 10 x 10 box with radii of 5, row 0 has dy
    // 4.5 and dx about 2.18, so the pixels 3 to 6 are set. The max keeps rounding from giving a
    // negative root.
    double dx = dy > 0 ? rx * std::sqrt(std::max(0.0, 1 - (dy / ry) * (dy / ry))) : rx;
    double l = r.left + rx - dx, rr = r.right - rx + dx;
    LONG x0 = (LONG)std::ceil(l - 0.5), x1 = (LONG)std::ceil(rr - 0.5);
    if (x1 > x0) out[(size_t)i].push_back({x0, x1});
  }
  return FromRows(r.top, out);
}

ZkRgn FromEllipse(const RECT& r) {
  // An ellipse is a rounded rectangle whose corners take up the whole box.
  return FromRoundRect(r, std::abs(r.right - r.left), std::abs(r.bottom - r.top));
}

ZkRgn Combine(const ZkRgn& a, const ZkRgn& b, int mode) {
  // a clip narrowed to a rectangle, the common case of every paint: no bands to merge
  if (mode == RGN_AND && a.size() == 1 && b.size() == 1) return Intersect(a, b[0]);
  if (mode == RGN_AND && (a.empty() || b.empty())) return ZkRgn{};
  // Between two neighbouring edges no rectangle of either region begins or ends, so each such band
  // is settled by its spans alone.
  std::vector<LONG> ys;
  for (const RECT& r : a) { ys.push_back(r.top); ys.push_back(r.bottom); }
  for (const RECT& r : b) { ys.push_back(r.top); ys.push_back(r.bottom); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  ZkRgn out;
  size_t band = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    LONG y0 = ys[i], y1 = ys[i + 1];
    Spans sa = SpansIn(a, y0), sb = SpansIn(b, y0);
    std::vector<LONG> xs;
    for (auto& p : sa) { xs.push_back(p.first); xs.push_back(p.second); }
    for (auto& p : sb) { xs.push_back(p.first); xs.push_back(p.second); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans res;
    for (size_t j = 0; j + 1 < xs.size(); ++j) {
      // Membership cannot change between two neighbouring x edges, so the left one speaks for the
      // whole piece.
      bool ia = Inside(sa, xs[j]), ib = Inside(sb, xs[j]);
      // A mode other than AND, OR and XOR is taken as a minus b.
      bool in = mode == RGN_AND ? (ia && ib) : mode == RGN_OR ? (ia || ib) : mode == RGN_XOR ? (ia != ib) : (ia && !ib);
      if (!in) continue;
      // Neighbouring pieces are joined, so that equal bands compare as equal in Emit.
      if (!res.empty() && res.back().second == xs[j]) res.back().second = xs[j + 1];
      else res.push_back({xs[j], xs[j + 1]});
    }
    Emit(out, band, y0, y1, res);
  }
  return out;
}

ZkRgn Intersect(const ZkRgn& a, const RECT& r) {
  if (a.size() == 1) {
    RECT c{std::max(a[0].left, r.left), std::max(a[0].top, r.top), std::min(a[0].right, r.right),
           std::min(a[0].bottom, r.bottom)};
    return Empty(c) ? ZkRgn{} : ZkRgn{c};
  }
  return Combine(a, FromRect(r), RGN_AND);
}

void Offset(ZkRgn& a, int dx, int dy) {
  for (RECT& r : a) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

RECT Box(const ZkRgn& a) {
  if (a.empty()) return RECT{0, 0, 0, 0};
  RECT b = a[0];
  for (const RECT& r : a) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// A lone rectangle counts as simple, which works because Emit joins equal bands that follow each
// other.
int Kind(const ZkRgn& a) { return a.empty() ? NULLREGION : a.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }

bool Contains(const ZkRgn& a, int x, int y) {
  for (const RECT& r : a)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// The overlap must have an area; rectangles that merely share an edge do not touch here.
bool Touches(const ZkRgn& a, const RECT& q) {
  for (const RECT& r : a)
    if (std::max(r.left, q.left) < std::min(r.right, q.right) && std::max(r.top, q.top) < std::min(r.bottom, q.bottom))
      return true;
  return false;
}

}  // namespace zkrgn
