// CAcEntRad: the entity flasher. Entities are changed and restored directly
// under the document lock, without a transaction: an open transaction would
// outlive the request and aborting it could undo unrelated work.
#include "rxmfcapi.h"  // the window layer before the ADS names

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "AcEntOpr.h"
#include "AcEntRad.h"
#include "AcOpr.h"
#include "aced.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"

namespace {

// Makes entities blink for a set time by alternately blanking and redrawing them, with colour,
// linetype and polyline width changed meanwhile. RadianceEnt saves the old properties in a record
// and starts the timer if it is not running. Each tick flips one draw state shared by all flashers
// and passes it to Step, which redraws the entities and restores those whose time is up. The timer
// ends on the first tick that finds no records, or sooner through EndAllRadiance or a destructor.
// The globals have no lock of their own, so calls belong on the thread that receives the timer
// messages.
const unsigned int kDefaultDuration = 3000;

// The one timer of all flashers and the draw state of its last step.
int g_timerRunning = 0;
// SetTimer without a window ignores the id it is given and returns a new one, which must be kept
// to stop the timer.
UINT_PTR g_timerId = 0;
// 1 means drawn and 2 blanked. It is flipped at the start of a tick, so the first tick ever
// blanks.
int g_drawState = 1;

std::vector<CAcEntRad*>& flashers() {
  static auto* v = new std::vector<CAcEntRad*>();  // outlives the module's statics
  return *v;
}

bool anyRecords() {
  for (CAcEntRad* f : flashers())
    if (f->GetCount() > 0) return true;
  return false;
}

void killTimer(UINT_PTR id) {
  // The state changes only if the timer was really stopped; otherwise it still counts as running
  // and no second one is started.
  if (KillTimer(nullptr, id)) {
    g_timerRunning = 0;
    if (id == g_timerId) g_timerId = 0;
  }
}

// The current document locked for writing while the value lives; without
// a document manager, or when the lock is refused, nothing is locked.
class DocLock {
public:
  DocLock() {
    AcApDocManager* m = acDocManager;
    AcApDocument* d = m ? m->curDocument() : nullptr;
    // doc_ is set only when the lock was granted, so the destructor releases just what was taken,
    // and on the same document even if another has become current.
    if (d && m->lockDocument(d, AcAp::kWrite, nullptr, nullptr, true) == Acad::eOk) doc_ = d;
  }
  ~DocLock() {
    if (doc_) acDocManager->unlockDocument(doc_);
  }
  DocLock(const DocLock&) = delete;
  DocLock& operator=(const DocLock&) = delete;

private:
  AcApDocument* doc_ = nullptr;
};

void copyText(wchar_t (&to)[256], const wchar_t* from) {
  // wcsncpy writes no terminator when the source has 255 characters or more, hence the explicit
  // zero in the last place. A null source gives an empty string.
  wcsncpy(to, from ? from : L"", 255);
  to[255] = 0;
}

// The entity still exists and opens for write (closed again at once).
bool opensForWrite(const ads_name name) {
  AcDbObjectId id;
  if (acdbGetObjectId(id, name) != Acad::eOk || id.isNull()) return false;
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite) != Acad::eOk) return false;
  e->close();
  return true;
}

std::vector<double> vertexWidths(AcDbPolyline* pl) {
  std::vector<double> w;
  // Start and end widths alternate, so three vertices give six numbers; setVertexWidths checks for
  // that length.
  for (unsigned int i = 0; i < pl->numVerts(); ++i) {
    double s = 0, e = 0;
    pl->getWidthsAt(i, s, e);
    w.push_back(s);
    w.push_back(e);
  }
  return w;
}

// The default widths first, then each vertex's.
std::vector<double> vertexWidths(AcDb2dPolyline* pl) {
  std::vector<double> w{pl->defaultStartWidth(), pl->defaultEndWidth()};
  AcDbObjectIterator* it = pl->vertexIterator();
  if (!it) return w;
  for (it->start(); !it->done(); it->step()) {
    AcDb2dVertex* v = nullptr;
    if (acdbOpenObject(v, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    w.push_back(v->startWidth());
    w.push_back(v->endWidth());
    v->close();
  }
  delete it;
  return w;
}

void setVertexWidths(AcDbPolyline* pl, const std::vector<double>& w) {
  if (w.size() != 2 * (size_t)pl->numVerts()) return;  // the polyline changed meanwhile
  for (unsigned int i = 0; i < pl->numVerts(); ++i) pl->setWidthsAt(i, w[2 * i], w[2 * i + 1]);
}

void setVertexWidths(AcDb2dPolyline* pl, const std::vector<double>& w) {
  if (w.size() < 2) return;
  pl->setDefaultStartWidth(w[0]);
  pl->setDefaultEndWidth(w[1]);
  AcDbObjectIterator* it = pl->vertexIterator();
  if (!it) return;
  size_t k = 2;
  // Stops when either the vertices or the saved pairs run out. Eight saved numbers are two
  // defaults and three pairs, so a fourth vertex would keep its width.
  for (it->start(); !it->done() && k + 1 < w.size(); it->step()) {
    AcDb2dVertex* v = nullptr;
    if (acdbOpenObject(v, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
    v->setStartWidth(w[k]);
    v->setEndWidth(w[k + 1]);
    k += 2;
    v->close();
  }
  delete it;
}

// Saves the entity's colour, linetype and polyline width in the record and
// gives it the record's flash properties.
void applyFlash(CAcEntRadInfo& r, AcDbObjectId id) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite) == Acad::eOk) {
    // A negative colour leaves the entity's own in place. The saved fields are filled only after a
    // successful change, so a property never altered is not restored later.
    if (r.m_nColor >= 0) {
      AcCmColor before = e->color();
      int index = e->colorIndex();
      // Limited before the cast: 70000 becomes 65535 instead of wrapping round to 4464.
      if (e->setColorIndex((Adesk::UInt16)std::min(r.m_nColor, 0xFFFF), true) == Acad::eOk) {
        r.m_nSavedColor = index;
        // The whole colour is kept because an index alone cannot bring back a true colour.
        r.m_savedFullColor = before;
      }
    }
    if (r.m_szLineType[0]) {
      AcString before = e->linetype();
      if (e->setLinetype(r.m_szLineType, true) == Acad::eOk) copyText(r.m_szSavedLineType, before.kwszPtr());
    }
    // Must be closed before the polyline part, which opens the same object for write again.
    e->close();
  }
  if (r.m_nEntType != CAcEntRadInfo::kPolyline || !(r.m_dWidth > 0.0)) return;
  AcDbPolyline* pl = nullptr;
  if (acdbOpenObject(pl, id, AcDb::kForWrite) == Acad::eOk) {
    double w = 0;
    // Fails when the widths differ between vertices. The saved width then stays at -1 and the list
    // of vertex widths, read before the change below, does the restoring.
    if (pl->getConstantWidth(w) == Acad::eOk) r.m_dSavedWidth = w;
    r.m_savedVertexWidths = vertexWidths(pl);
    pl->setConstantWidth(r.m_dWidth);
    pl->close();
    return;
  }
  // Both polyline names in GetEntType lead here, so the older class is tried second. A 3D polyline
  // is neither class and keeps its look.
  AcDb2dPolyline* p2 = nullptr;
  if (acdbOpenObject(p2, id, AcDb::kForWrite) == Acad::eOk) {
    r.m_dSavedWidth = p2->defaultStartWidth();
    r.m_savedVertexWidths = vertexWidths(p2);
    double w = r.m_dWidth;
    CAcEntOpr::SetCurveLinewidth(p2, w);
    p2->close();
  }
}

}  // namespace

// ---- CAcEntRadInfo ------------------------------------------------------------
void CAcEntRadInfo::Init() {
  m_nRefCount = 1;
  ads_name_clear(m_entName);
  m_nId = 0;
  m_nDrawState = 0;
  m_nDuration = 0;
  m_nStart = 0;
  m_nColor = 0;
  // To RestoreEntProperty 0 is a valid saved colour, and likewise a valid width. RadianceEnt
  // therefore sets both to -1 before applyFlash runs.
  m_nSavedColor = 0;
  m_szLineType[0] = 0;
  m_szSavedLineType[0] = 0;
  m_dWidth = 0;
  m_dSavedWidth = 0;
  m_nEntType = kOther;
  m_savedFullColor = AcCmColor();
  m_savedVertexWidths.clear();
}

// ---- CAcEntRad ----------------------------------------------------------------
CAcEntRad::CAcEntRad() : m_nNextId(1), m_dRate(3.0) { flashers().push_back(this); }

// Records left at this point are dropped without restoring their entities, so EndAllRadiance has
// to come first if anything may still be flashing.
CAcEntRad::~CAcEntRad() {
  auto& all = flashers();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  m_records.clear();
  // The timer procedure lives in this module: it must not outlive it.
  if (g_timerRunning && !anyRecords()) killTimer(g_timerId);
}

CAcEntRad& CAcEntRad::Instance() {
  static CAcEntRad flasher;
  return flasher;
}

// Half a period in milliseconds, as one blink takes two ticks. A rate of 3 gives 333 and returns
// 166; a rate of 20 gives 50, which is too short, so 600 is used and 300 returned.
unsigned int CAcEntRad::TimerInterval(double rate) {
  int period = 600;
  if (rate > 0.0001) {
    double p = 1000.0 / rate;
    period = p < 2e9 ? (int)p : 600;
    if (period <= 50) period = 600;
  }
  return (unsigned int)(period / 2);
}

int CAcEntRad::IsTimerRunning() { return g_timerRunning; }

CAcEntRadInfo::EntType CAcEntRad::GetEntType(ads_name entity) {
  resbuf* list = acdbEntGet(entity);
  CAcEntRadInfo::EntType type = CAcEntRadInfo::kOther;
  for (resbuf* rb = list; rb; rb = rb->rbnext) {
    // Group 0 carries the type name; the loop ends at the first one. With no list the type stays
    // kOther.
    if (rb->restype != 0) continue;
    const wchar_t* name = rb->resval.rstring ? rb->resval.rstring : L"";
    if (wcscasecmp(name, L"insert") == 0)
      type = CAcEntRadInfo::kBlockReference;
    else if (wcscasecmp(name, L"LWPOLYLINE") == 0 || wcscasecmp(name, L"POLYLINE") == 0)
      type = CAcEntRadInfo::kPolyline;
    break;
  }
  if (list) acutRelRb(list);
  return type;
}

// For a known entity, raises the stored count and sets index to its record. Otherwise index is
// untouched, so the caller's -1 marks a new entity.
int CAcEntRad::AddEntRef(ads_name entity, int& index) {
  for (size_t i = 0; i < m_records.size(); ++i) {
    if (!ads_name_equal(m_records[i].m_entName, entity)) continue;
    index = (int)i;
    return ++m_records[i].m_nRefCount;
  }
  return 1;
}

int CAcEntRad::RadianceEnt(ads_name entity, int colour, const wchar_t* linetype, double width, unsigned long duration) {
  AcDbObjectId id;
  if (!entity || acdbGetObjectId(id, entity) != Acad::eOk || id.isNull()) return 0;
  DocLock lock;
  CAcEntRadInfo r;
  int index = -1;
  r.m_nRefCount = AddEntRef(entity, index);
  // Step takes a stored duration of 0 as no expiry, so 0 is replaced by the default of 3000 ms.
  r.m_nDuration = duration ? (unsigned int)duration : kDefaultDuration;
  r.m_nStart = (unsigned int)GetTickCount();
  r.m_nDrawState = 1;
  r.m_nColor = colour;
  r.m_dWidth = width;
  copyText(r.m_szLineType, linetype);
  if (index < 0) {
    ads_name_set(entity, r.m_entName);
    r.m_nSavedColor = -1;
    r.m_dSavedWidth = -1.0;
    r.m_szSavedLineType[0] = 0;
    r.m_nEntType = GetEntType(entity);
    applyFlash(r, id);
  } else {
    // Already flashing: what was saved stays; the entity is not changed again.
    const CAcEntRadInfo& old = m_records[index];
    ads_name_set(old.m_entName, r.m_entName);
    r.m_nSavedColor = old.m_nSavedColor;
    r.m_savedFullColor = old.m_savedFullColor;
    r.m_dSavedWidth = old.m_dSavedWidth;
    r.m_savedVertexWidths = old.m_savedVertexWidths;
    copyText(r.m_szSavedLineType, old.m_szSavedLineType);
    r.m_nEntType = old.m_nEntType;
  }
  if (!g_timerRunning) {
    // The interval comes from the flasher that starts the timer; others joining later blink at
    // that rate.
    g_timerId = SetTimer(nullptr, 1, TimerInterval(m_dRate), RadianceTimerProc);
    if (g_timerId) g_timerRunning = 1;
  }
  // A repeated call gets a new number, which replaces the old one in the record. Numbers start at
  // 1, leaving 0 for failure.
  r.m_nId = m_nNextId++;
  if (index < 0)
    m_records.push_back(r);
  else
    m_records[index] = r;
  return r.m_nId;
}

int CAcEntRad::RadianceObj(ads_name name, int isSelectionSet, int colour, const wchar_t* linetype, double width,
                           unsigned long duration) {
  if (!isSelectionSet) return RadianceEnt(name, colour, linetype, width, duration);
  Adesk::Int32 length = 0;
  // For a set the result is -1 when it cannot be read and otherwise 0, even if some members could
  // not be flashed; a single entity returns its record number.
  if (!name || acedSSLength(name, &length) != RTNORM) return -1;
  for (Adesk::Int32 i = length - 1; i >= 0; --i) {
    ads_name member;
    if (acedSSName(name, i, member) == RTNORM) RadianceEnt(member, colour, linetype, width, duration);
  }
  return 0;
}

void CAcEntRad::RestoreEntProperty(CAcEntRadInfo record) {
  AcDbObjectId id;
  if (acdbGetObjectId(id, record.m_entName) != Acad::eOk) id.setNull();
  if (id.isNull()) return;  // nothing to bring to the front either
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite) == Acad::eOk) {
    if (record.m_nSavedColor >= 0) e->setColor(record.m_savedFullColor, true);
    if (record.m_szSavedLineType[0]) e->setLinetype(record.m_szSavedLineType, true);
    e->close();
  }
  bool widths = record.m_dSavedWidth >= 0.0 || !record.m_savedVertexWidths.empty();
  if (record.m_nEntType == CAcEntRadInfo::kPolyline && widths) {
    AcDbPolyline* pl = nullptr;
    AcDb2dPolyline* p2 = nullptr;
    if (acdbOpenObject(pl, id, AcDb::kForWrite) == Acad::eOk) {
      // The constant width goes first and the vertex widths refine it. If the vertex count has
      // changed, setVertexWidths does nothing and the constant width remains.
      if (record.m_dSavedWidth >= 0.0) pl->setConstantWidth(record.m_dSavedWidth);
      setVertexWidths(pl, record.m_savedVertexWidths);
      pl->close();
    } else if (acdbOpenObject(p2, id, AcDb::kForWrite) == Acad::eOk) {
      if (record.m_dSavedWidth >= 0.0) {
        double w = record.m_dSavedWidth;
        CAcEntOpr::SetCurveLinewidth(p2, w);
      }
      setVertexWidths(p2, record.m_savedVertexWidths);
      p2->close();
    }
  }
  // To the front by the host's reordering itself: no command runs from here.
  AcDbObjectIdArray one;
  one.append(id);
  acedHostDrawOrder(one, L'F');
}

void CAcEntRad::StopAllRadiance() {
  DocLock lock;
  bool done = true;
  try {
    for (const CAcEntRadInfo& r : m_records) {
      RestoreEntProperty(r);
      // An entity caught in the blanked phase is drawn again, or it would stay invisible after its
      // record is gone.
      if (r.m_nDrawState == 2 && opensForWrite(r.m_entName)) acedRedraw(r.m_entName, 1);
    }
  } catch (...) {
    acutPrintf(L"\nError0x01009: Stop all twinkle error.  ");
    done = false;
  }
  // After an exception the records are kept, as some entities may not have been restored yet.
  if (done) m_records.clear();
  CAcOpr::EnableCAD();
}

void CAcEntRad::EndAllRadiance() {
  StopAllRadiance();
  m_records.clear();
  // Other flashers share the timer, so it stops only when none of them has records.
  if (g_timerRunning && !anyRecords()) killTimer(g_timerId);
}

void CAcEntRad::Step(DWORD tick, int state) {
  DocLock lock;
  CAcOpr::EnableCAD();
  // Indices are only collected in the first loop, because erasing there would shift the records
  // still to be visited.
  std::vector<size_t> expired;
  for (size_t i = 0; i < m_records.size(); ++i) {
    CAcEntRadInfo& r = m_records[i];
    // Unsigned difference: the wrap of the tick count is harmless.
    if (r.m_nDuration != 0 && (unsigned int)((unsigned int)tick - r.m_nStart) >= r.m_nDuration) expired.push_back(i);
    if (r.m_nDrawState == state || !opensForWrite(r.m_entName)) continue;
    if (acedRedraw(r.m_entName, state == 1 ? 1 : 2) == RTNORM) {
      acedRedraw(r.m_entName, 4);
      // Set only after a successful redraw, so the record keeps matching what is on the screen.
      r.m_nDrawState = state;
    }
  }
  // Highest index first: with 1 and 3 expired, erasing 3 leaves 1 valid.
  for (auto it = expired.rbegin(); it != expired.rend(); ++it) {
    CAcEntRadInfo& r = m_records[*it];
    --r.m_nRefCount;
    // A count of 1 or 2 falls to 1 or less and the record ends now. A count of 3 falls to 2 and
    // stays; its start time is unchanged, so it is due again on the next step.
    if (r.m_nRefCount <= 1) RestoreEntProperty(r);
    if (r.m_nDrawState == 2) acedRedraw(r.m_entName, 1);
    if (r.m_nRefCount <= 1) m_records.erase(m_records.begin() + (long)*it);
  }
  acedRedraw(nullptr, 0);
  if (!expired.empty()) CAcOpr::EnableCAD();
}

void RadianceTimerProc(HWND, UINT, UINT_PTR timerId, DWORD tick) {
  g_drawState = g_drawState == 1 ? 2 : 1;
  if (!anyRecords()) {
    killTimer(timerId);
    return;
  }
  try {
    // A copy, so that a change to the registered list during a step cannot invalidate this loop.
    std::vector<CAcEntRad*> all = flashers();
    for (CAcEntRad* f : all)
      if (f->GetCount() > 0) f->Step(tick, g_drawState);
  } catch (...) {
    // Exceptions must not pass into the system's timer dispatch. The flashers are stopped and the
    // timer ended; a later RadianceEnt starts a new one.
    for (CAcEntRad* f : std::vector<CAcEntRad*>(flashers())) f->StopAllRadiance();
    killTimer(timerId);
  }
}
