// The selection and rectangle jigs.
#include "AcJig.h"

#include "aced.h"
#include "acedads.h"
#include "acgi.h"

namespace {

const wchar_t kDefaultPrompt[] = L"\n请选择实体 <退出>";

// Steps 1 and 2 of a sample: pick box, ortho, Enter and 3D points allowed.
void PrepareSample(AcEdJig& jig) {
  // The cursor type is set anew at each sample, so a sampler that wants another one must set it
  // after calling PrepareSample, as CJigRect does in its second phase.
  jig.setSpecialCursorType(AcEdJig::kEntitySelect);
  jig.setUserInputControls((AcEdJig::UserInputControls)(AcEdJig::kGovernedByOrthoMode | AcEdJig::kNullResponseAccepted |
                                                        AcEdJig::kAccept3dCoordinates));
}

// Makes p the host's LASTPOINT, the base from which relative input such as "@10,0" is measured.
// The buffer is a single stack node, so rbnext must be null or the host would walk on into
// garbage.
void SetLastPoint(const AcGePoint3d& p) {
  resbuf rb;
  rb.restype = RTPOINT;
  rb.rbnext = nullptr;
  rb.resval.rpoint[0] = p.x;
  rb.resval.rpoint[1] = p.y;
  rb.resval.rpoint[2] = p.z;
  acedSetVar(L"lastpoint", &rb);
}

// The same sample as before is no change, unless the host ended the drag.
AcEdJig::DragStatus AgainstPrevious(const AcGePoint3d& point, AcGePoint3d& previous, AcEdJig::DragStatus status) {
  // An unmoved point turns kNormal into kNoChange, which spares the host an update and a redraw.
  // Other codes, such as a cancel, pass through; if they were swallowed here the drag could not
  // end.
  if (point.isEqualTo(previous)) return status != AcEdJig::kNormal ? status : AcEdJig::kNoChange;
  previous = point;
  return status;
}

// Runs the phases of a jig; the entity lives for the run only.
template <class Jig, class Ent>
AcEdJig::DragStatus RunPhases(Jig& jig, int lastPhase) {
  // The entity must exist before drag() is called, because the host asks entity() for it while
  // dragging.
  jig.m_pEnt = new Ent;
  if (jig.m_sPrompt.IsEmpty()) jig.m_sPrompt = kDefaultPrompt;
  jig.setDispPrompt(static_cast<LPCWSTR>(jig.m_sPrompt));
  AcEdJig::DragStatus status = AcEdJig::kNormal;
  for (int phase = 0; phase <= lastPhase; phase++) {
    jig.m_nPhase = phase;
    status = jig.drag();
    // A cancel or an empty Enter in one phase skips the later ones, and doIt hands that status to
    // its caller.
    if (status != AcEdJig::kNormal) break;
  }
  delete jig.m_pEnt;
  // Cleared so that entity() gives no dangling pointer and the jig's destructor does not delete
  // the same entity again.
  jig.m_pEnt = nullptr;
  return status;
}

}  // namespace

// Takes over the entities: each one is deleted here whether it was drawn or not. Callers must
// therefore pass freshly made objects that are in no database and must not touch them afterwards.
Adesk::Boolean DrawTemporaryEntities(AcGiWorldDraw* draw, AcArray<void*> entities) {
  if (!draw || draw->regenAbort()) {
    for (int i = 0; i < entities.length(); i++) delete static_cast<AcDbEntity*>(entities[i]);
    return Adesk::kTrue;
  }
  for (int i = 0; i < entities.length(); i++) {
    AcDbEntity* e = static_cast<AcDbEntity*>(entities[i]);
    if (!e) continue;
    AcGiSubEntityTraits& traits = draw->subEntityTraits();
    // The traits belong to the draw context, not to the entity, so they are copied over before the
    // entity draws itself.
    traits.setLayer(e->layerId());
    // Line type and line weight go together: an entity with an empty line type name sets neither,
    // and the context keeps what it had.
    if (!e->linetype().isEmpty()) {
      traits.setLineType(e->linetypeId());
      traits.setLineWeight(e->lineWeight());
    }
    traits.setLineTypeScale(e->linetypeScale());
    traits.setColor(e->colorIndex());
    e->worldDraw(draw);
    delete e;
  }
  return Adesk::kTrue;
}

// ---- the entities ----------------------------------------------------------

CJigSelectEnt::~CJigSelectEnt() {}
// An empty list, so subWorldDraw has nothing to draw when this Create is the one that runs.
AcArray<void*> CJigSelectEnt::Create() const { return AcArray<void*>(); }
Adesk::Boolean CJigSelectEnt::subWorldDraw(AcGiWorldDraw* draw) { return DrawTemporaryEntities(draw, Create()); }

CJigRectEnt::~CJigRectEnt() {}
AcArray<void*> CJigRectEnt::Create() const { return AcArray<void*>(); }
Adesk::Boolean CJigRectEnt::subWorldDraw(AcGiWorldDraw* draw) { return DrawTemporaryEntities(draw, Create()); }

// ---- CJigSelect ------------------------------------------------------------

AcGePoint3d CJigSelect::s_ptPrev;

CJigSelect::CJigSelect() : m_pEnt(nullptr), m_nPhase(0) {}
CJigSelect::~CJigSelect() { delete m_pEnt; }

AcEdJig::DragStatus CJigSelect::doIt() { return RunPhases<CJigSelect, CJigSelectEnt>(*this, 0); }

AcEdJig::DragStatus CJigSelect::sampler() {
  if (m_nPhase != 0) return kNormal;
  PrepareSample(*this);
  DragStatus status = acquirePoint(m_ptPick);
  SetLastPoint(m_ptPick);
  // s_ptPrev is static: all objects of this class share it, and it outlasts a run.
  return AgainstPrevious(m_ptPick, s_ptPrev, status);
}

Adesk::Boolean CJigSelect::update() {
  if (m_nPhase == 0 && m_pEnt) {
    m_pEnt->m_ptSecond = m_ptPick;
    // Both points follow the pick, so the entity has no extent of its own.
    m_pEnt->m_ptFirst = m_pEnt->m_ptSecond;
  }
  return Adesk::kTrue;
}

AcDbEntity* CJigSelect::entity() const { return m_pEnt; }

// ---- CJigRect --------------------------------------------------------------

AcGePoint3d CJigRect::s_ptPrev;

CJigRect::CJigRect() : m_pEnt(nullptr), m_nPhase(0) {}
CJigRect::~CJigRect() { delete m_pEnt; }

// Last phase 1 means two drags: phase 0 takes the first corner and phase 1 the opposite one.
AcEdJig::DragStatus CJigRect::doIt() { return RunPhases<CJigRect, CJigRectEnt>(*this, 1); }

AcEdJig::DragStatus CJigRect::sampler() {
  PrepareSample(*this);
  AcGePoint3d* target = nullptr;
  DragStatus status;
  if (m_nPhase == 0) {
    status = acquirePoint(m_ptFirst);
    // Only the first corner becomes LASTPOINT, so relative input for the second corner is measured
    // from the first.
    SetLastPoint(m_ptFirst);
    target = &m_ptFirst;
  } else {
    // Must come after PrepareSample, which has just chosen the pick box cursor.
    setSpecialCursorType(kRectCursor);
    status = acquirePoint(m_ptSecond);
    target = &m_ptSecond;
  }
  return AgainstPrevious(*target, s_ptPrev, status);
}

Adesk::Boolean CJigRect::update() {
  // Only phase 0 writes to the entity; the second corner stays in m_ptSecond.
  if (m_nPhase == 0 && m_pEnt) m_pEnt->m_ptCorner = m_ptFirst;
  return Adesk::kTrue;
}

AcDbEntity* CJigRect::entity() const { return m_pEnt; }
