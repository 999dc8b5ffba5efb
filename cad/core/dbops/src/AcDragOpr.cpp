// Drag loops and the point and rectangle picks.
#include "AcDragOpr.h"

#include <algorithm>

#include "AcEntOpr.h"
#include "AcJig.h"
#include "AcOpr.h"
#include "aced.h"
#include "acedads.h"
#include "actrans.h"

namespace {

// Written by SSDraggen before each drag, read by dragmove.
ads_point g_dragOffset = {0, 0, 0};

// Pending changes are drawn before a drag starts and after the move, so the screen matches the
// database at both moments.
void FlushGraphics() {
  actrTransactionManager->queueForGraphicsFlush();
  actrTransactionManager->flushGraphics();
}

void Translation(ads_matrix m, const AcGeVector3d& move) {
  // The shift belongs in the fourth column, the one xformpt adds after the rotation part.
  CAcDragOpr::ident_init(m);
  m[0][3] = move.x;
  m[1][3] = move.y;
  m[2][3] = move.z;
}

// A cursor point of the current UCS as a WCS point; unchanged when the host
// cannot convert it.
AcGePoint3d CursorToWcs(const ads_point cursor) {
  AcGePoint3d p(cursor[0], cursor[1], cursor[2]);
  CAcOpr::Ucs2Wcs(p, 0);
  return p;
}

}  // namespace

CAcDragOpr::~CAcDragOpr() {}

void CAcDragOpr::BuildSet(const AcDbObjectIdArray& ids, ads_name set) {
  // Creates an empty set in the caller's variable. The caller owns it and has to release it with
  // acedSSFree.
  acedSSAdd(nullptr, nullptr, set);
  for (int i = 0; i < ids.length(); i++) {
    ads_name ent;
    if (acdbGetAdsName(ent, ids[i]) != Acad::eOk) continue;
    // Mode 2 blanks the entity on screen, so that only the dragged image is seen during the drag.
    acedRedraw(ent, 2);
    acedSSAdd(ent, set, set);
  }
}

int CAcDragOpr::Draggen(const wchar_t* prompt, AcDbObjectIdArray& ids, AcGePoint3d& point) {
  FlushGraphics();
  // Changes the caller's list as well: ids of erased entities are gone from it afterwards.
  CAcEntOpr::RemoveErasedEntity(ids);
  ads_name set;
  CAcDragOpr::BuildSet(ids, set);
  // Kept because point is overwritten below. Its negative is the drag offset: with the reference
  // at (10,5) and the cursor at (14,5), dragmove shifts by (4,0), the same as the final move.
  const AcGePoint3d reference = point;
  // The preview puts the reference point under the cursor, as the final
  // move does.
  ads_point offset = {-reference.x, -reference.y, -reference.z};
  ads_point picked = {0, 0, 0};
  AcGePoint3d start = reference;
  // The drag works in UCS coordinates, so the start point is converted; if that fails it stays at
  // the origin.
  if (CAcOpr::Wcs2Ucs(start, 0)) picked[0] = start.x, picked[1] = start.y, picked[2] = start.z;
  const int status = SSDraggen(set, prompt ? prompt : L"", offset, picked, 0);
  // Happens for every status, so a caller must test the result before relying on point.
  point = CursorToWcs(picked);
  if (status == RTNORM) {
    ads_matrix m;
    Translation(m, point - reference);
    acedXformSS(set, m);
    acedSSFree(set);
    FlushGraphics();
  } else {
    acedSSFree(set);
  }
  return status;
}

int CAcDragOpr::SSDraggen(ads_name set, CString prompt, ads_point offset, ads_point picked, int cursor) {
  Adesk::Int32 length = 0;
  if (acedSSLength(set, &length) != RTNORM) return -1;
  // The callback receives just a point and a matrix, so the offset has to travel through this
  // global. Drags that use dragmove therefore cannot be nested.
  g_dragOffset[0] = offset[0];
  g_dragOffset[1] = offset[1];
  g_dragOffset[2] = offset[2];
  return acedDragGen(set, static_cast<LPCWSTR>(prompt), cursor, dragmove, picked);
}

// Like Draggen, but the preview matrix comes from the caller's callback, and any outcome other
// than RTNORM is returned as -1.
int CAcDragOpr::CustumDraggen(const wchar_t* prompt, AcDbObjectIdArray& ids, int, int (*callback)(ads_point, ads_matrix),
                              AcGePoint3d& point) {
  FlushGraphics();
  ads_name set;
  CAcDragOpr::BuildSet(ids, set);
  const AcGePoint3d reference = point;
  Adesk::Int32 length = 0;
  if (acedSSLength(set, &length) != RTNORM) {
    acedSSFree(set);
    return -1;
  }
  ads_point picked = {reference.x, reference.y, reference.z};
  if (acedDragGen(set, prompt ? prompt : L"", 0, callback, picked) != RTNORM) {
    acedSSFree(set);
    return -1;
  }
  const AcGePoint3d at(picked[0], picked[1], picked[2]);
  ads_matrix m;
  Translation(m, at - reference);
  acedXformSS(set, m);
  acedSSFree(set);
  // Set only after a completed drag; on the failure paths above the caller's point is unchanged.
  point = at;
  FlushGraphics();
  return RTNORM;
}

int CAcDragOpr::dragmove(ads_point cursor, ads_matrix result) {
  const AcGePoint3d p = CursorToWcs(cursor);
  cursor[0] = p.x + g_dragOffset[0];
  cursor[1] = p.y + g_dragOffset[1];
  cursor[2] = p.z + g_dragOffset[2];
  // The matrix is reset on each call, so the shift is measured from the original position and does
  // not add up from one cursor move to the next.
  ident_init(result);
  result[0][3] = cursor[0];
  result[1][3] = cursor[1];
  result[2][3] = cursor[2];
  return RTNORM;
}

void CAcDragOpr::ident_init(ads_matrix m) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m[i][j] = 0;
  for (int i = 0; i < 4; i++) m[i][i] = 1;
}

void CAcDragOpr::xformpt(ads_matrix m, ads_point in, ads_point out) {
  double r[3];
  // Collected in a temporary so that in and out may be the same array.
  for (int i = 0; i < 3; i++) r[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2] + m[i][3];
  out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

int CAcDragOpr::SelectRect(AcGePoint3d& corner1, AcGePoint3d& corner2, CString prompt) {
  CJigRect jig;
  jig.m_sPrompt = prompt;
  if (jig.doIt() != AcEdJig::kNormal) return 0;
  const AcGePoint3d a = jig.m_ptFirst, b = jig.m_ptSecond;
  // The corners come back sorted in x and y whichever way the rectangle was drawn: picks (5,1) and
  // (2,8) give (2,1) and (5,8). The z values are not sorted.
  corner1.set(std::min(a.x, b.x), std::min(a.y, b.y), a.z);
  corner2.set(std::max(a.x, b.x), std::max(a.y, b.y), b.z);
  return 1;
}

int CAcDragOpr::SelectRect(AcGePoint3d& point, CString prompt) {
  CJigSelect jig;
  jig.m_sPrompt = prompt;
  // On a cancelled pick the result is 0 and the caller's point is not touched.
  if (jig.doIt() != AcEdJig::kNormal) return 0;
  point = jig.m_ptPick;
  return 1;
}
