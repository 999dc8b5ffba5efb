// The table jig, its preview and DragTable.
#include "JigTable.h"

#include <algorithm>
#include <cmath>

#include "AcDwgSet.h"
#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcJig.h"
#include "AcOpr.h"
#include "DrawCADTable.h"
#include "aced.h"
#include "acedads.h"
#include "gegbl.h"

namespace jig_table {

// The last sample of the table jig, kept while the module is loaded: a
// sample at the same place is no change.
AcGePoint3d g_lastSample(0, 0, 0);

// Indexed by m_nState: 0 places a part, 1 places a part that is to be split, 2 picks the split
// point. The order must match the states.
const wchar_t* const kPrompts[] = {
    L"\n指定放置点或[表头行列数(C)/拆分表(S)/退出(X)] <退出>",
    L"\n指定放置点或[表头行列数(C)/放弃拆分表(S)/退出(X)] <退出>",
    L"\n指定拆分点或[表头行列数(C)/放弃拆分表(S)/退出(X)] <退出>",
};

}  // namespace jig_table

// ---- preview --------------------------------------------------------------------

CJigTableEnt::CJigTableEnt()
    : m_bLenFromCursor(0),
      m_dLength(0),
      m_nStart(0),
      m_nNext(1),
      m_bSideways(0),
      m_bDirFromCursor(1),
      m_bMirrorFromCursor(0),
      m_bMirrorLeft(0),
      m_bMirrorUp(0) {}

CJigTableEnt::~CJigTableEnt() {}

// Works out the current part from the base and cursor points and builds its entities. It also
// leaves m_cPart, m_ptOrigin and m_nNext behind, which DrawPart relies on.
AcArray<void*> CJigTableEnt::Create() {
  const double dx = std::fabs(m_ptCur.x - m_ptBase.x);
  const double dy = std::fabs(m_ptCur.y - m_ptBase.y);
  // The split runs sideways only for a clearly flat drag: 600 across and 100 down is sideways, 400
  // across and 100 down is not.
  if (m_bDirFromCursor) m_bSideways = dx > 5 * dy;
  if (m_bMirrorFromCursor) {
    m_bMirrorLeft = m_ptBase.x > m_ptCur.x;
    m_bMirrorUp = m_ptCur.y > m_ptBase.y;
  }
  const double scale = m_cDrawer.m_dScale > 0 ? m_cDrawer.m_dScale : 1.0;
  // Table sizes are in millimetres, so the cursor distance is divided by the plot scale: 5000 at
  // scale 100 is a length of 50.
  if (m_bLenFromCursor) m_dLength = (m_bSideways ? dx : dy) / scale;
  m_cPart.ResetParam(1);
  m_nNext = CTableParam::SpliteTable(m_cPart, m_cTable, m_dLength, m_bSideways, m_nStart);
  m_ptOrigin = m_ptBase;
  // With the cursor left of the base, the part is turned and its origin moved by its width, so
  // that it reaches from the base towards the cursor. The next block does the same upwards.
  if (m_bMirrorLeft) {
    m_cPart.TurnHorData();
    m_ptOrigin.x -= m_cPart.GetTotalWidth() * scale;
  }
  if (m_bMirrorUp) {
    m_cPart.TurnVerData();
    m_ptOrigin.y += m_cPart.GetTotalHeight() * scale;
  }
  AcArray<void*> entities;
  CTableParam shown = m_cPart;
  JImageArray images = m_cDrawer.DrawTable(shown, JPoint3d(m_ptOrigin.x, m_ptOrigin.y, m_ptOrigin.z), 0, 1, 0, 0);
  CAcJImage::DrawImageByImageArray(entities, images);
  CAcOpr::Ucs2Wcs(entities, nullptr);
  return entities;
}

Adesk::Boolean CJigTableEnt::subWorldDraw(AcGiWorldDraw* draw) {
  if (draw->regenAbort()) return Adesk::kTrue;
  return DrawTemporaryEntities(draw, Create());
}

// ---- jig -------------------------------------------------------------------------

CJigTable::CJigTable() : m_pEnt(nullptr), m_nState(0), m_bUpdated(false) {}

CJigTable::~CJigTable() { delete m_pEnt; }

AcEdJig::DragStatus CJigTable::sampler() {
  setSpecialCursorType(kCrosshair);
  setUserInputControls(static_cast<UserInputControls>(kAccept3dCoordinates | kDontUpdateLastPoint |
                                                      kNullResponseAccepted));
  // drag() reports these keywords as kKW1, kKW2 and kKW3 in this order; doIt depends on it.
  setKeywordList(L"C S X");
  AcGePoint3d point;
  DragStatus status = acquirePoint(point);
  if (status != kNormal) return status;
  CAcOpr::Wcs2Ucs(point, 0);
  if (m_nState == 2) {
    m_ptSplit = point;
    if (m_pEnt) m_pEnt->m_bLenFromCursor = 1;
  } else {
    m_ptPlace = point;
    if (m_pEnt) m_pEnt->m_bLenFromCursor = 0;
  }
  // The point has been stored above already, so it is current even when no change is reported.
  if (point.isEqualTo(jig_table::g_lastSample, AcGeContext::gTol)) return kNoChange;
  jig_table::g_lastSample = point;
  return status;
}

Adesk::Boolean CJigTable::update() {
  m_bUpdated = true;
  if (!m_pEnt) return Adesk::kTrue;
  // While a split point is picked the base stays where the part was placed; otherwise base and
  // cursor move together.
  if (m_nState == 2) {
    m_pEnt->m_ptCur = m_ptSplit;
  } else {
    m_pEnt->m_ptCur = m_ptPlace;
    m_pEnt->m_ptBase = m_ptPlace;
  }
  return Adesk::kTrue;
}

AcDbEntity* CJigTable::entity() const { return m_pEnt; }

void CJigTable::DrawPart() {
  // The part as the user saw it last.
  CAcEntOpr::DeleteEntity(m_pEnt->Create());
  CDrawCADTable drawer;
  drawer.m_cLink = m_cLink;
  drawer.InitLayerAndScale(nullptr);
  CTableParam part = m_pEnt->m_cPart;
  part.arByte.Copy(m_cTable.arByte);
  const AcDbObjectIdArray ids = drawer.DrawTable(m_pEnt->m_ptOrigin, part, nullptr, 0, 0);
  CAcOpr::Ucs2Wcs(ids, nullptr);
  // The next part starts where this one ended. This must follow the drawing, as Create reads
  // m_nStart.
  m_pEnt->m_nStart = m_pEnt->m_nNext;
}

AcEdJig::DragStatus CJigTable::doIt() {
  delete m_pEnt;
  m_pEnt = new CJigTableEnt;
  m_pEnt->m_cTable = m_cTable;
  m_pEnt->m_cLink = m_cLink;
  m_pEnt->m_cDrawer.m_dScale = CAcDwgSet::GetPlotScale(nullptr);
  // Longer than the table in either direction, so without a split the first part holds all of it.
  m_pEnt->m_dLength = std::max(m_cTable.GetTotalHeight(), m_cTable.GetTotalWidth()) + 100;
  DragStatus status = kNormal;
  do {
    setDispPrompt(jig_table::kPrompts[std::clamp(m_nState, 0, 2)]);
    m_bUpdated = false;
    status = drag();
    if (status == kKW1) {
      int count = m_cTable.GetTitleCount();
      CString prompt;
      prompt.Format(L"\n请输入表头行列数:<%d>", count);
      if (acedGetInt(prompt, &count) == RTNORM) {
        m_cTable.SetTitleCount(count);
        // The preview has its own copy of the table, so the count is set in both.
        m_pEnt->m_cTable.SetTitleCount(count);
      }
      // continue in a do-while goes to the loop condition, so the status must be kNormal again or
      // the jig would end.
      status = kNormal;
      continue;
    }
    if (status == kKW2) {
      m_nState = m_nState == 0 ? 1 : 0;
      status = kNormal;
      continue;
    }
    if (status == kKW3) break;
    if (status != kNormal && status != kNull) {
      delete m_pEnt;
      m_pEnt = nullptr;
      return status;
    }
    // A pick where the last sample already was is no change to the sampler:
    // the preview has not been told, so it is told now.
    if (status == kNormal && !m_bUpdated) update();
    // This pick only fixes the place; nothing is drawn until the next round has supplied the split
    // point.
    if (m_nState == 1) {
      m_pEnt->m_bMirrorFromCursor = 1;
      m_nState = 2;
      continue;
    }
    // Freezes direction and mirroring as picked, so the parts that follow keep them and the split
    // length.
    if (m_nState == 2) {
      m_pEnt->m_bDirFromCursor = 0;
      m_pEnt->m_bMirrorFromCursor = 0;
      m_nState = 0;
    }
    DrawPart();
    // No next start means the table is used up; a status other than kNormal ends the loop.
    if (m_pEnt->m_nNext < 1) status = kOther;
  } while (status == kNormal);
  delete m_pEnt;
  m_pEnt = nullptr;
  return status;
}

// The jig works on copies, so a title count typed during the drag does not reach the caller's
// table.
int CDrawCADTable::DragTable(CTableParam& table, CLinkExcelInfo& link) {
  CJigTable* jig = new CJigTable;
  jig->m_cTable = table;
  jig->m_cLink = link;
  jig->doIt();
  delete jig;
  return RTNORM;
}
