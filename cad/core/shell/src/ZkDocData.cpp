// Records of the open drawings, the module's reactors and the entity tips.
#include "ZkDocData.h"

#include <acedads.h>
#include <dbapserv.h>
#include <dbblkref.h>
#include <rxregsvc.h>

#include <vector>

#include "AcEntOpr.h"
#include "AcJScript.h"
#include "AcJScript3D.h"
#include "AcLayerOpr.h"
#include "AcOpr.h"
#include "BillRecord.h"
#include "DlgTabPanel.h"
#include "JScript.h"
#include "JStyle.h"
#include "JVariable.h"
#include "PravikGlobeInfo.h"

namespace {

// Keeps one record per open drawing and passes events from the host on to the tab panel's buttons
// and to the tips under the cursor. The data manager owns the records, creates them on first
// request and deletes them when their drawing closes. A cursor monitor registers itself in its
// drawing's record, and the record deletes it in turn. The last highlighted entity is shared by
// the monitors, so it is dropped when its drawing goes. Entity tips join class, layer, bill data
// and the variables of any script found through the entity's group.
const wchar_t kScriptKey[] = L"QuennitXDict";

// The entity the monitors highlighted last, and its drawing.
AcDbObjectId g_highlighted;
const AcDbDatabase* g_highlightedDb = nullptr;

// Compares pointers only and never follows doc, so it can be asked about a drawing that has
// already closed.
bool IsOpenDocument(AcApDocument* doc) {
  if (!doc) return false;
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  bool found = false;
  for (; it && !it->done() && !found; it->step()) found = it->document() == doc;
  delete it;
  return found;
}

void Highlight(AcDbObjectId id, bool on) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) return;
  if (on)
    entity->highlight();
  else
    entity->unhighlight();
  entity->close();
}

// The script of a script owner found by its kind; 0 when none reads.
int ReadOwnerScript(AcDbObjectId owner, int kind, JScript& script) {
  // Kinds 1 and 2 keep the script as text under the owner's dictionary key. Text that is missing
  // or makes the reader throw counts as no script.
  if (kind == 1 || kind == 2) {
    CString text;
    CAcOpr::GetXDict(owner, kScriptKey, text);
    if (text.IsEmpty() && kind == 2) {
      // Drawn groups keep the script on the group itself.
      AcDbObjectId group;
      if (CAcEntOpr::GetGroup(group, owner, nullptr, CString()) && !group.isNull())
        CAcOpr::GetXDict(group, kScriptKey, text);
    }
    if (text.IsEmpty()) return 0;
    try {
      return script.ReadString(text) ? 1 : 0;
    } catch (...) {
      return 0;
    }
  }
  if (kind == 3) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, owner, AcDb::kForRead) != Acad::eOk) return 0;
    int read = 0;
    if (AcDbJScript3D* scripted = AcDbJScript3D::cast(entity)) {
      try {
        // Taken while the entity is open. A throw is caught here, so the close below is reached
        // either way.
        script = scripted->GetScript();
        read = 1;
      } catch (...) {
        read = 0;
      }
    }
    entity->close();
    return read;
  }
  return 0;
}

}  // namespace

// ---- records ------------------------------------------------------------------
CZkDocData::~CZkDocData() {
  // The monitor's destructor may look this record up again through the manager. With the pointer
  // cleared first, it finds nothing to reset and the record is not touched further.
  CViewIPM* monitor = m_pIPM;
  m_pIPM = nullptr;
  delete monitor;
}

// ---- the data manager -----------------------------------------------------------
template <class T>
ZarnekDataManager<T>::ZarnekDataManager() : m_pDbReactor(nullptr), m_pEditorReactor(nullptr) {
  acDocManager->addReactor(this);
  m_pDbReactor = new CDbReactor;
  m_pEditorReactor = new CEditorReactor;
  acedEditor->addReactor(m_pEditorReactor);
}

template <class T>
ZarnekDataManager<T>::~ZarnekDataManager() {
  // Always detached: nothing of the host may keep pointers into this module
  // once its file is gone, current drawing or not.
  acDocManager->removeReactor(this);
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  for (; it && !it->done(); it->step())
    if (AcDbDatabase* db = it->document()->database()) db->removeReactor(m_pDbReactor);
  delete it;
  acedEditor->removeReactor(m_pEditorReactor);
  delete m_pDbReactor;
  delete m_pEditorReactor;
  for (auto& entry : m_mapData) delete entry.second;
  m_mapData.clear();
}

// Finds the record of a drawing, making one when there is none yet; a null doc means the current
// drawing. The result is null only when there is no drawing at all. The manager keeps ownership,
// so callers must not delete it.
template <class T>
T* ZarnekDataManager<T>::docData(AcApDocument* doc) {
  if (!doc) doc = acDocManager->curDocument();
  if (!doc) return nullptr;
  auto at = m_mapData.find(doc);
  if (at != m_mapData.end()) return at->second;
  T* data = new T;
  m_mapData[doc] = data;
  return data;
}

template <class T>
T* ZarnekDataManager<T>::docData() {
  return docData(acDocManager->curDocument());
}

template <class T>
void ZarnekDataManager<T>::documentToBeDestroyed(AcApDocument* doc) {
  auto at = m_mapData.find(doc);
  if (at != m_mapData.end()) {
    T* data = at->second;
    // Out of the map before the delete: the record's destructor deletes its monitor, which asks
    // the manager for this drawing and must no longer find it.
    m_mapData.erase(at);
    delete data;
  }
  // The next cursor move would otherwise try to unhighlight an entity of a database that has gone.
  if (doc && g_highlightedDb && doc->database() == g_highlightedDb) {
    g_highlighted = AcDbObjectId();
    g_highlightedDb = nullptr;
  }
  if (CDlgTabPanel* panel = PravikTabPanel()) panel->RemoveDocument(doc);
}

template <class T>
void ZarnekDataManager<T>::documentBecameCurrent(AcApDocument* doc) {
  if (CDlgTabPanel* panel = PravikTabPanel()) panel->SelectDocument(doc);
}

template <class T>
void ZarnekDataManager<T>::documentToBeActivated(AcApDocument* doc) {
  if (!doc) return;
  if (CDlgTabPanel* panel = PravikTabPanel()) panel->SelectDocument(doc);
  if (AcDbDatabase* db = doc->database()) db->addReactor(m_pDbReactor);
}

// The member bodies are in this source file, so this instantiation is what other sources link
// against.
template class ZarnekDataManager<CZkDocData>;

CZkDocData* PravikDocData(AcApDocument* doc) { return PravikDocManager()->docData(doc); }

int PravikGroupSelectionOn() {
  int pick = 0;
  CAcOpr::GetVar(L"PICKSTYLE", pick);
  // PICKSTYLE 1 and 3 include group selection, while 0 and 2 do not: 2 gives 0, 3 gives 1.
  return pick == 1 || pick == 3 ? 1 : 0;
}

// Null while the panel has not been made, after its window is destroyed, or if the pointer holds
// another class. Callers test for this, as drawing events can come at such times.
CDlgTabPanel* PravikTabPanel() {
  CWnd* wnd = PravikGlobeInfo()->m_pTabPanel;
  if (!wnd || !wnd->GetSafeHwnd()) return nullptr;
  return dynamic_cast<CDlgTabPanel*>(wnd);
}

// ---- reactors ---------------------------------------------------------------------
void CDbReactor::objectModified(const AcDbDatabase*, const AcDbObject* obj) {
  // Called for every changed object of a watched database, so all but the wipeout settings object
  // leave at once.
  if (!obj || CString(obj->isA()->name()) != L"AcDbWipeoutVariables") return;
  ads_name name;
  int frame = 0;
  // Group code 70 holds the frame setting. If the name can't be had, frame stays 0 and the button
  // is shown unchecked.
  if (acdbGetAdsName(name, obj->objectId()) == Acad::eOk) CAcOpr::GetEntValue(name, 70, frame);
  if (CDlgTabPanel* panel = PravikTabPanel()) {
    panel->m_btnWipeout.SetCheck(frame == 1 ? 1 : 0, TRUE);
    panel->UpdateButtonTips();
  }
}

void CEditorReactor::sysVarChanged(const ACHAR* name, Adesk::Boolean success) {
  if (!success || !name || CString(name).CompareNoCase(L"PICKSTYLE") != 0) return;
  const int on = PravikGroupSelectionOn();
  if (CDlgTabPanel* panel = PravikTabPanel()) {
    panel->m_btnGroup.SetCheck(on, TRUE);
    panel->UpdateButtonTips();
  }
}

void CDocReactor::documentActivated(AcApDocument* doc) {
  // The panel is shared by all drawings, so its buttons are set again from the newly active one.
  if (CDlgTabPanel* panel = PravikTabPanel()) {
    CZkDocData* data = PravikDocData();
    panel->m_btnDynView.SetCheck(data ? data->m_bAttViewTip : 0, TRUE);
    panel->m_btnGroup.SetCheck(PravikGroupSelectionOn(), TRUE);
    panel->m_btnWipeout.SetCheck(CAcOpr::GetWipeFrameState(doc ? doc->database() : nullptr), TRUE);
    panel->UpdateButtonTips();
  }
  PravikGlobeInfo()->RefleshScaleDlg();
}

// ---- the cursor monitor -------------------------------------------------------------
CViewIPM::CViewIPM(bool attach, AcApDocument* doc) : m_pDoc(nullptr) {
  // Without attach or a drawing, m_pDoc stays null and the destructor has nothing to undo.
  if (!attach || !doc) return;
  m_pDoc = doc;
  doc->inputPointManager()->addPointMonitor(this);
  // The record of the drawing watched, which need not be the current one.
  if (CZkDocData* data = PravikDocData(doc)) data->m_pIPM = this;
}

CViewIPM::~CViewIPM() {
  if (!m_pDoc) return;
  // The drawing may have closed before the monitor, so the pointer is checked against the open
  // ones before it is followed.
  if (IsOpenDocument(m_pDoc)) m_pDoc->inputPointManager()->removePointMonitor(this);
  ZarnekDataManager<CZkDocData>* manager = PravikDocManager();
  // HasData is asked first because docData would create a record for a drawing that has none.
  if (manager->HasData(m_pDoc)) {
    CZkDocData* data = manager->docData(m_pDoc);
    // A later monitor may have taken the place in the record; its pointer is left alone.
    if (data->m_pIPM == this) data->m_pIPM = nullptr;
  }
}

AcDbObjectId CViewIPM::HighlightedEntity() { return g_highlighted; }

// Builds one text for all entities under the cursor. Those that can't be opened are skipped, and
// with no ids only the heading line is returned.
CString CViewIPM::TipText(const AcDbObjectIdArray& ids) {
  CString tip = L"\t\t\t[Zarnek Zarnek软件]";
  std::vector<AcDbObjectId> shown;
  for (int i = 0; i < ids.length(); i++) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    CString line;
    line.Format(L"\n  %s", entity->isA()->name());
    tip += line;
    JLayer layer;
    AcDbDatabase* db = entity->database();
    CAcLayerOpr::GetLayer(layer, entity->layerId(), db);
    // Layer 0 with line type Continuous gives " <图层: 0 Continuous>".
    line.Format(L"%s%s %s%s", L" <图层: ", layer.m_sName.GetString(), layer.m_sLineType.GetString(), L">");
    tip += line;
    if (AcDbBlockReference::cast(entity)) {
      BillRecord bill;
      CAcOpr::GetXdata(bill, entity);
      for (INT_PTR k = 0; k < bill.GetSize(); k++) {
        line.Format(L"\n  %s:%s", bill[k].m_sName.GetString(), bill[k].m_sValue.GetString());
        tip += line;
      }
    }
    // Saved before the close, after which the entity pointer must not be used.
    const AcDbObjectId id = entity->objectId();
    entity->close();

    AcArray<AcDbObjectId> members;
    CAcEntOpr::GetGroup(members, id, acdbHostApplicationServices()->workingDatabase(), CString());
    if (members.length() == 0) continue;
    AcDbObjectId owner;
    const int kind = AcJScript::GetScriptXData(members, owner);
    if (kind == 0 || owner.isNull()) continue;
    // Several members of one group can lie under the cursor. Two lines with the same script owner
    // each get their class and layer, but the variables are listed once.
    bool seen = false;
    for (const AcDbObjectId& s : shown) seen = seen || s == owner;
    if (seen) continue;
    JScript script;
    if (!ReadOwnerScript(owner, kind, script)) continue;
    // Noted only after a successful read, so an owner whose script failed is tried again at its
    // next member.
    shown.push_back(owner);
    for (INT_PTR v = 0; v < script.m_aVariable.GetSize(); v++) {
      const JVariable& var = script.m_aVariable[v];
      line.Format(L"\n  %s:%s", var.GetViewInfo().GetString(), var.GetValue().GetString());
      tip += line;
    }
  }
  return tip;
}

Acad::ErrorStatus CViewIPM::monitorInputPoint(bool& appendToTooltipStr, ACHAR*& additionalTooltipString, AcApDocument*,
                                              bool pointComputed, const AcGePoint3d&, const AcGePoint3d&,
                                              const AcDbObjectIdArray& apertureEntities, const ACHAR* tooltipString) {
  CZkDocData* data = PravikDocData();
  const bool tips = data && data->m_bAttViewTip == 1;
  m_sTip.Empty();
  AcDbObjectId target;
  if (pointComputed && tips) {
    m_sTip = TipText(apertureEntities);
    // Only the first entity is highlighted, though the tip covers them all.
    if (apertureEntities.length() > 0) target = apertureEntities[0];
  }
  // Nothing is redrawn while the cursor stays on the same entity. When tips are off or the cursor
  // is over empty space, target is null and the old highlight is removed.
  if (target != g_highlighted) {
    if (!g_highlighted.isNull()) Highlight(g_highlighted, false);
    g_highlighted = AcDbObjectId();
    g_highlightedDb = nullptr;
    AcDbEntity* entity = nullptr;
    if (!target.isNull() && acdbOpenAcDbEntity(entity, target, AcDb::kForRead) == Acad::eOk) {
      entity->highlight();
      g_highlightedDb = entity->database();
      entity->close();
      // Set only once the entity has been opened and highlighted. After a failed open it stays
      // null, so the next move tries again.
      g_highlighted = target;
    }
  }
  if (tips) {
    if (!tooltipString || !*tooltipString) {
      appendToTooltipStr = true;
      // The host reads this buffer after the call returns, so the text lives in a member and not
      // in a local string. It holds until the next call empties it.
      additionalTooltipString = const_cast<ACHAR*>(m_sTip.GetString());
    } else {
      appendToTooltipStr = false;
    }
  }
  return Acad::eOk;
}
