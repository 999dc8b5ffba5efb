// CAcEntOpr: joining lightweight polylines whose ends meet, closing them and
// reversing them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "AcEntOpr.h"
#include "AcPlineScan.h"
#include "dbents.h"

namespace {

const double kPlaneTol = 1e-4;

double dist2(const AcGePoint3d& a, const AcGePoint3d& b) {
  double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool ends(const AcDbPolyline* pl, AcGePoint3d& s, AcGePoint3d& e) {
  return pl->getStartPoint(s) == Acad::eOk && pl->getEndPoint(e) == Acad::eOk;
}

// Vertices are copied as 2D points: only polylines of one plane may join.
bool samePlane(const AcDbPolyline* a, const AcDbPolyline* b) {
  return a->normal().isEqualTo(b->normal()) && std::fabs(a->elevation() - b->elevation()) <= kPlaneTol;
}

// Which end test holds (1 start-start, 2 start-end, 3 end-start, 4 end-end),
// the first in that order; 0 when none does.
int endTest(const AcDbPolyline* base, const AcDbPolyline* cand, double tol2) {
  AcGePoint3d bS, bE, cS, cE;
  if (!samePlane(base, cand) || !ends(base, bS, bE) || !ends(cand, cS, cE)) return 0;
  if (dist2(bS, cS) <= tol2) return 1;
  if (dist2(bS, cE) <= tol2) return 2;
  if (dist2(bE, cS) <= tol2) return 3;
  if (dist2(bE, cE) <= tol2) return 4;
  return 0;
}

// The candidate's first vertex lies on the base's last: the joint takes the
// candidate's first bulge, the rest of its vertices follow with default widths.
void append(AcDbPolyline* base, const AcDbPolyline* cand) {
  unsigned int n = cand->numVerts();
  for (unsigned int k = 0; k < n; ++k) {
    AcGePoint2d pt;
    double bulge = 0;
    cand->getPointAt(k, pt);
    cand->getBulgeAt(k, bulge);
    unsigned int nb = base->numVerts();
    if (k == 0) {
      if (nb > 0) base->setBulgeAt(nb - 1, bulge);
    } else {
      base->addVertexAt(nb, pt, bulge, -1, -1);
    }
  }
}

// Reverses as the test asks, appends; the test that held, 0 for none.
int mergeInto(AcDbPolyline* base, AcDbPolyline* cand, double tol2) {
  int test = endTest(base, cand, tol2);
  if (test == 1 || test == 2) CAcEntOpr::Reverse(base);
  if (test == 2 || test == 4) CAcEntOpr::Reverse(cand);
  if (test) append(base, cand);
  return test;
}

// Ends closer than the tolerance (strictly) close the polyline.
void closeIfMeets(AcDbPolyline* pl, double tol2) {
  unsigned int n = pl->numVerts();
  // the only vertex is no pair of ends: removing it would lose the polyline
  if (n < 2) return;
  AcGePoint2d p0, pn;
  pl->getPointAt(0, p0);
  pl->getPointAt(n - 1, pn);
  double dx = p0.x - pn.x, dy = p0.y - pn.y;
  if (dx * dx + dy * dy < tol2) {
    pl->removeVertexAt(n - 1);
    pl->setClosed(true);
  }
}

AcDbPolyline* openPline(AcDbObjectId id) {
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk) return nullptr;
  AcDbPolyline* pl = AcDbPolyline::cast(obj);
  if (!pl) obj->close();
  return pl;
}

AcDbPolyline* asPline(void* p) { return p ? AcDbPolyline::cast(static_cast<AcDbObject*>(p)) : nullptr; }

// A repeated id or pointer names the same polyline: joining it twice would
// double its vertices (or free it twice). Later repeats are dropped.
template <class T>
void dropRepeats(AcArray<T>& items) {
  std::unordered_set<T> seen;
  AcArray<T> kept;
  for (int i = 0; i < items.length(); ++i)
    if (seen.insert(items[i]).second) kept.append(items[i]);
  if (kept.length() != items.length()) items = kept;
}

struct IdHash {
  size_t operator()(const AcDbObjectId& id) const { return std::hash<const void*>()(id.stub()); }
};

void dropRepeatedIds(AcArray<AcDbObjectId>& ids) {
  std::unordered_set<AcDbObjectId, IdHash> seen;
  AcArray<AcDbObjectId> kept;
  for (int i = 0; i < ids.length(); ++i)
    if (seen.insert(ids[i]).second) kept.append(ids[i]);
  if (kept.length() != ids.length()) ids = kept;
}

// End points of the candidates by grid cell, at least as wide as the
// tolerance: ends within the tolerance lie in the same or a neighbouring
// cell. Points too far out for a cell (or not finite) are always offered.
class EndIndex {
public:
  explicit EndIndex(double tol) {
    double t = std::fabs(tol);
    m_cell = 1.5 * (t > 1e-6 && std::isfinite(t) ? t : 1e-6);
    if (!std::isfinite(tol)) m_all = true;
  }
  void add(int key, const AcGePoint3d& p) {
    Cell c;
    if (m_all || !cellOf(p, c))
      m_wild.push_back(key);
    else
      m_cells[c].push_back(key);
  }
  // Keys whose ends may lie within the tolerance of p (with repeats).
  void near(const AcGePoint3d& p, std::vector<int>& out) const {
    out.insert(out.end(), m_wild.begin(), m_wild.end());
    Cell c;
    if (m_all || !cellOf(p, c)) {
      for (auto& kv : m_cells) out.insert(out.end(), kv.second.begin(), kv.second.end());
      return;
    }
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          auto it = m_cells.find(Cell{c.x + dx, c.y + dy, c.z + dz});
          if (it != m_cells.end()) out.insert(out.end(), it->second.begin(), it->second.end());
        }
  }

private:
  struct Cell {
    int64_t x, y, z;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct CellHash {
    size_t operator()(const Cell& c) const {
      uint64_t h = (uint64_t)c.x * 0x9E3779B97F4A7C15ull;
      h ^= (uint64_t)c.y * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
      h ^= (uint64_t)c.z * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
      return (size_t)h;
    }
  };
  bool cellOf(const AcGePoint3d& p, Cell& c) const {
    const double lim = 1e17;
    double q[3] = {std::floor(p.x / m_cell), std::floor(p.y / m_cell), std::floor(p.z / m_cell)};
    for (double v : q)
      if (!(std::fabs(v) < lim)) return false;
    c = Cell{(int64_t)q[0], (int64_t)q[1], (int64_t)q[2]};
    return true;
  }
  double m_cell = 1;
  bool m_all = false;
  std::unordered_map<Cell, std::vector<int>, CellHash> m_cells;
  std::vector<int> m_wild;
};

// What the two forms differ in: how an element is taken as a polyline and
// let go again.
struct Elements {
  virtual ~Elements() {}
  virtual int size() const = 0;
  // The polyline at k, or null when it is none (or cannot be opened).
  virtual AcDbPolyline* take(int k) = 0;
  // Done with the polyline at k; merged tells whether it joined a base.
  virtual void release(int k, AcDbPolyline* pl, bool merged) = 0;
};

// One base at key k: passes over the candidates after it, in key order,
// until a pass joins nothing. The scan's order is kept: within a pass the
// next joined candidate is the first key after the last one tried that
// passes an end test against the base as it is then. closeEveryPass runs the
// closing test after each pass (by id) instead of once at the end (memory).
class Merger {
public:
  Merger(Elements& el, double tol, bool closeEveryPass)
      : m_el(el), m_tol2(tol * tol), m_index(tol), m_closeEveryPass(closeEveryPass),
        m_alive(el.size(), true), m_usable(el.size(), false) {
    for (int k = 0; k < el.size(); ++k) {
      AcDbPolyline* pl = el.take(k);
      if (!pl) continue;
      m_usable[k] = true;
      // one without vertices has no ends to meet: it is only ever a base
      AcGePoint3d s, e;
      if (ends(pl, s, e)) {
        m_index.add(k, s);
        m_index.add(k, e);
      }
      el.release(k, pl, false);
    }
  }
  bool usable(int k) const { return m_usable[k]; }
  bool alive(int k) const { return m_alive[k]; }
  void drop(int k) { m_alive[k] = false; }

  // Joins candidates into the open base at key k.
  void run(int k, AcDbPolyline* base) {
    m_alive[k] = false;  // a base is never its own candidate
    for (;;) {
      bool merged = false;
      int after = k;
      while (joinNext(base, after)) merged = true;
      if (m_closeEveryPass || !merged) closeIfMeets(base, m_tol2);
      if (!merged) break;
    }
  }

private:
  // Finds and joins the first candidate after key `after` that meets the
  // base; after moves past every candidate tried.
  bool joinNext(AcDbPolyline* base, int& after) {
    AcGePoint3d bS, bE;
    if (!ends(base, bS, bE)) return false;
    m_near.clear();
    m_index.near(bS, m_near);
    m_index.near(bE, m_near);
    std::vector<int> keys;
    for (int key : m_near)
      if (key > after && m_alive[key] && m_usable[key]) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (int key : keys) {
      AcDbPolyline* cand = m_el.take(key);
      after = key;
      if (!cand) continue;
      bool merged = mergeInto(base, cand, m_tol2) != 0;
      if (merged) m_alive[key] = false;
      m_el.release(key, cand, merged);
      if (merged) return true;
    }
    return false;
  }

  Elements& m_el;
  double m_tol2;
  EndIndex m_index;
  bool m_closeEveryPass;
  std::vector<bool> m_alive, m_usable;
  std::vector<int> m_near;
};

struct IdElements : Elements {
  IdElements(const AcArray<AcDbObjectId>& ids, bool erase) : ids(ids), erase(erase) {}
  int size() const override { return ids.length(); }
  AcDbPolyline* take(int k) override { return openPline(ids[k]); }
  void release(int, AcDbPolyline* pl, bool merged) override {
    if (merged && erase) pl->erase(true);
    pl->close();
  }
  const AcArray<AcDbObjectId>& ids;
  bool erase;
};

struct MemElements : Elements {
  explicit MemElements(AcArray<void*>& items) : items(items) {}
  int size() const override { return items.length(); }
  AcDbPolyline* take(int k) override { return asPline(items[k]); }
  void release(int k, AcDbPolyline* pl, bool merged) override {
    if (merged) {
      delete pl;
      items[k] = nullptr;
    }
  }
  AcArray<void*>& items;
};

}  // namespace

// ---- Reversing ----------------------------------------------------------------

int CAcEntOpr::Reverse(AcDbPolyline* pline) {
  if (!pline) return 0;
  unsigned int n = pline->numVerts();
  if (n == 0) return 1;
  std::vector<AcGePoint2d> pts(n);
  std::vector<double> bulges(n), sw(n), ew(n);
  for (unsigned int i = 0; i < n; ++i) {
    pline->getPointAt(i, pts[i]);
    pline->getBulgeAt(i, bulges[i]);
    pline->getWidthsAt(i, sw[i], ew[i]);
  }
  // Segment i of the reversed polyline is old segment n-2-i run backwards
  // (the closing segment n-1 stays last): its bulge negated, its widths
  // swapped.
  for (unsigned int i = 0; i < n; ++i) {
    unsigned int from = i + 1 < n ? n - 2 - i : n - 1;
    pline->setPointAt(i, pts[n - 1 - i]);
    pline->setBulgeAt(i, -bulges[from]);
    pline->setWidthsAt(i, ew[from], sw[from]);
  }
  return 1;
}

// ---- Merging by id --------------------------------------------------------------

AcArray<AcDbObjectId> CAcEntOpr::MergePline(AcArray<AcDbObjectId> ids, double tolerance, int eraseMerged) {
  if (ids.length() == 1) return ids;
  dropRepeatedIds(ids);
  IdElements el(ids, eraseMerged != 0);
  Merger merger(el, tolerance, true);
  AcArray<AcDbObjectId> result;
  for (int k = 0; k < ids.length(); ++k) {
    if (!merger.alive(k)) continue;
    AcDbPolyline* base = merger.usable(k) ? el.take(k) : nullptr;
    if (!base) {
      merger.drop(k);
      continue;
    }
    merger.run(k, base);
    result.append(ids[k]);
    base->close();
  }
  return result;
}

AcArray<AcDbObjectId> CAcPlineScan::MergePline(AcArray<AcDbObjectId> ids, double tolerance, int eraseMerged) {
  if (ids.length() == 1) return ids;
  dropRepeatedIds(ids);
  double tol2 = tolerance * tolerance;
  AcArray<AcDbObjectId> result;
  while (!ids.isEmpty()) {
    AcDbPolyline* base = openPline(ids[0]);
    if (!base) {
      ids.removeAt(0);
      continue;
    }
    bool merged = false;
    for (int j = 1; j < ids.length(); ++j) {
      AcDbPolyline* cand = openPline(ids[j]);
      if (!cand) continue;
      if (mergeInto(base, cand, tol2)) {
        ids.removeAt(j);
        --j;
        if (eraseMerged) cand->erase(true);
        merged = true;
      }
      cand->close();
    }
    closeIfMeets(base, tol2);
    if (!merged) {
      result.append(ids[0]);
      ids.removeAt(0);
    }
    base->close();
  }
  return result;
}

// ---- Merging in memory ----------------------------------------------------------

void CAcEntOpr::MergePline(AcArray<void*>& polylines, double tolerance) {
  if (polylines.length() == 1) return;
  dropRepeats(polylines);
  MemElements el(polylines);
  Merger merger(el, tolerance, false);
  for (int k = 0; k < polylines.length(); ++k) {
    if (!merger.alive(k) || !merger.usable(k)) continue;
    merger.run(k, asPline(polylines[k]));
  }
  // merged ones were deleted: their places go
  AcArray<void*> kept;
  for (int k = 0; k < polylines.length(); ++k)
    if (polylines[k] || merger.alive(k) || !merger.usable(k)) kept.append(polylines[k]);
  polylines = kept;
}

void CAcPlineScan::MergePline(AcArray<void*>& polylines, double tolerance) {
  if (polylines.length() == 1) return;
  dropRepeats(polylines);
  double tol2 = tolerance * tolerance;
  for (int i = 0; i < polylines.length(); ++i) {
    AcDbPolyline* base = asPline(polylines[i]);
    if (!base) continue;
    bool merged = false;
    do {
      merged = false;
      for (int j = i + 1; j < polylines.length(); ++j) {
        AcDbPolyline* cand = asPline(polylines[j]);
        if (!cand) continue;
        if (mergeInto(base, cand, tol2)) {
          polylines.removeAt(j);
          --j;
          delete cand;
          merged = true;
        }
      }
    } while (merged);
    closeIfMeets(base, tol2);
  }
}
