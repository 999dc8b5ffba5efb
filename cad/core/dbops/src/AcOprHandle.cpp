// CAcOpr: handle texts, selection sets and chains of connected curves.
#include <cwctype>
#include <deque>
#include <set>
#include <vector>

#include "AcOpr.h"
#include "acedads.h"
#include "dbents.h"

// The text is emptied first, so an object that does not open gives an empty text rather than an
// old one.
void CAcOpr::ObjectIdToHandleStr(AcDbObjectId id, CString& text) {
  text.Empty();
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return;
  // A handle has at most 16 hex digits, which with the closing null takes 17 of the 20 places.
  ACHAR buf[20] = {0};
  obj->handle().getIntoAsciiBuffer(buf, sizeof buf / sizeof buf[0]);
  obj->close();
  text = buf;
}

// An id that does not open adds an empty text, so texts[i] belongs to ids[i].
void CAcOpr::ObjectIdToHandleStrs(AcDbObjectIdArray& ids, CStringArray& texts) {
  texts.RemoveAll();
  for (int i = 0; i < ids.length(); ++i) {
    CString text;
    ObjectIdToHandleStr(ids[i], text);
    texts.Add(text);
  }
}

// Accepts hex digits only, with blanks around them trimmed: " 1A3 " is looked up as 1A3, while
// "1G" is refused. The id is null whenever the result is 0. The search covers the working database
// alone.
int CAcOpr::HandleStrToObjectId(CString text, AcDbObjectId& id) {
  id.setNull();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  text.Trim();
  if (!db || text.IsEmpty()) return 0;
  for (int i = 0; i < text.GetLength(); ++i)
    if (!iswxdigit(text[i])) return 0;
  // Sixteen hex digits are 64 bits, the full width of a handle; longer texts cannot name one.
  if (text.GetLength() > 16) return 0;
  AcDbHandle handle((LPCWSTR)text);
  AcDbObjectId found;
  if (handle.isNull() || db->getAcDbObjectId(found, false, handle) != Acad::eOk || found.isNull()) return 0;
  if (found.isErased()) return 0;  // an erased object is no longer there to name
  id = found;
  return 1;
}

// Texts that name no live object are dropped, so the ids need not line up with the texts. The
// result is 1 even when none was found.
int CAcOpr::HandleStrToObjectIds(CStringArray& texts, AcDbObjectIdArray& ids) {
  ids.setLogicalLength(0);
  for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
    AcDbObjectId id;
    if (HandleStrToObjectId(texts[i], id)) ids.append(id);
  }
  return 1;
}

void CAcOpr::GetAdsName(const AcDbObjectIdArray& ids, ads_name set) {
  // Starts a new empty set. The caller has to release it with acedSSFree, as SearchNearEnts does
  // with its own.
  acedSSAdd(nullptr, nullptr, set);
  for (int i = 0; i < ids.length(); ++i) {
    if (ids[i].isNull()) continue;
    ads_name ent;
    if (acdbGetAdsName(ent, ids[i]) == Acad::eOk) acedSSAdd(ent, set, set);
  }
}

int CAcOpr::GetIdArray(ads_name set, AcDbObjectIdArray& ids) {
  ids.setLogicalLength(0);
  Adesk::Int32 n = 0;
  if (acedSSLength(set, &n) != RTNORM) return 0;
  for (Adesk::Int32 i = 0; i < n; ++i) {
    ads_name ent;
    AcDbObjectId id;
    if (acedSSName(set, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) ids.append(id);
  }
  // An empty set gives 0, just like a set that cannot be read.
  return ids.isEmpty() ? 0 : 1;
}

namespace {
// Opens a curve; gives its ends with z at 0 and whether it is closed.
bool curveEnds(AcDbObjectId id, AcGePoint3d& start, AcGePoint3d& end, bool& closed, CString* layer = nullptr) {
  AcDbCurve* curve = nullptr;
  if (acdbOpenObject(curve, id, AcDb::kForRead) != Acad::eOk) return false;
  closed = curve->isClosed();
  curve->getStartPoint(start);
  curve->getEndPoint(end);
  if (layer) *layer = (const ACHAR*)curve->layer();
  curve->close();
  // Flattened so that curves at different heights can still meet in plan.
  start.z = 0;
  end.z = 0;
  return true;
}
}  // namespace

// Finds open curves with an end at the point, other than the given curve. A rough selection around
// the point comes first, then an exact test of the ends. Gives the number found, or -1 if the
// curve does not open. The ends are compared with z at 0, so the point should have z at 0 too.
int CAcOpr::SearchNearEnts(AcGePoint3d point, AcDbObjectId curve, CString types, int sameLayer,
                           AcDbObjectIdArray& found) {
  found.setLogicalLength(0);
  AcGePoint3d s, e;
  bool closed = false;
  CString layer;
  if (!curveEnds(curve, s, e, closed, &layer)) return -1;

  resbuf* filter = nullptr;
  resbuf* tail = nullptr;
  auto add = [&](int code, const CString& text) {
    resbuf* rb = acutNewRb(code);
    // The string is copied into the node, so that acutRelRb can later free the node and its text
    // together.
    acutNewString((LPCWSTR)text, rb->resval.rstring);
    (tail ? tail->rbnext : filter) = rb;
    tail = rb;
  };
  if (!types.IsEmpty()) add(0, types);
  if (sameLayer) add(8, layer);

  const double x = point.x, y = point.y;
  // A square of side 1 around the point, with the first corner repeated to close it: for (10, 5)
  // it runs from 9.5 to 10.5 and from 4.5 to 5.5.
  const double corners[5][2] = {{x - 0.5, y + 0.5}, {x - 0.5, y - 0.5}, {x + 0.5, y - 0.5}, {x + 0.5, y + 0.5}, {x - 0.5, y + 0.5}};
  resbuf* fence = nullptr;
  resbuf* last = nullptr;
  for (const auto& c : corners) {
    resbuf* rb = acutNewRb(RTPOINT);
    rb->resval.rpoint[0] = c[0];
    rb->resval.rpoint[1] = c[1];
    rb->resval.rpoint[2] = 0;
    (last ? last->rbnext : fence) = rb;
    last = rb;
  }
  ads_name set;
  int rc = acedSSGet(L"F", fence, nullptr, filter, set);
  // Both lists are released before the result is looked at, so the early return leaks nothing.
  acutRelRb(fence);
  acutRelRb(filter);
  if (rc != RTNORM) return 0;

  AcDbObjectIdArray selected;
  GetIdArray(set, selected);
  acedSSFree(set);
  for (int i = 0; i < selected.length(); ++i) {
    if (selected[i] == curve) continue;
    AcGePoint3d a, b;
    bool shut = false;
    // A closed curve has no free end to connect to.
    if (!curveEnds(selected[i], a, b, shut) || shut) continue;
    if (point.distanceTo(a) <= 0.0001 || point.distanceTo(b) <= 0.0001) found.append(selected[i]);
  }
  return found.length();
}

// Walks the chain with a work list rather than by recursion, so a chain of
// any length needs no deeper stack.
void CAcOpr::FindConCurve(AcDbObjectIdArray& chain, AcDbObjectId curve) {
  const CString types = L"LINE,*POLYLINE,CIRCLE,ARC,SPLINE";
  std::deque<AcDbObjectId> order;
  for (int i = 0; i < chain.length(); ++i) order.push_back(chain[i]);
  // Seeded with the chain as passed in, so curves already in it are not added again.
  std::set<AcDbObjectId> held(order.begin(), order.end());
  // The recursion searched the start's branch to its end before the end
  // point of the same curve: a stack of (curve, which end) does the same.
  struct Frame {
    AcDbObjectId id;
    AcGePoint3d start, end;
    int stage;  // 0: search at the start, 1: at the end, 2: done
  };
  std::vector<Frame> stack;
  auto push = [&](AcDbObjectId id) {
    AcGePoint3d s, e;
    bool closed = false;
    if (!curveEnds(id, s, e, closed) || closed) return;
    stack.push_back({id, s, e, 0});
  };
  // The starting curve is only searched from, not added; the caller should already have it in
  // chain.
  push(curve);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.stage >= 2) {
      stack.pop_back();
      continue;
    }
    const bool atStart = f.stage == 0;
    // Advanced before the push, because a push can move the stack's storage and leave f dangling.
    // The id and the point are copied for the same reason.
    f.stage++;
    AcDbObjectIdArray near;
    AcDbObjectId from = f.id;
    AcGePoint3d at = atStart ? f.start : f.end;
    // The chain goes on only where exactly one neighbour meets the end: a fork with two or more
    // stops that branch. A neighbour already held stops it too, which is what ends the walk round
    // a closed ring.
    if (SearchNearEnts(at, from, types, 1, near) != 1 || held.count(near[0])) continue;
    AcDbObjectId next = near[0];
    held.insert(next);
    // With A in the chain, B starting at A's end and C starting at B's end, the result is A, B, C;
    // a curve found at a start goes to the front instead.
    if (atStart)
      order.push_front(next);
    else
      order.push_back(next);
    push(next);  // f may move; not used after this
  }
  chain.setLogicalLength(0);
  for (const AcDbObjectId& id : order) chain.append(id);
}
