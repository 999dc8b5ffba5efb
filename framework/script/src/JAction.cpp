/*
 * Holds the settings and code lines of a single action, stores them in an archive, and translates
 * between positions in an action list and numbers counted over part of it. Kinds 0 to 2 count as
 * views and kinds 0 to 3 as buttons; other kinds are passed over. The lookups count afresh on each
 * call, so their numbers hold until the list changes.
 */
#include "JAction.h"

#include <StringOpr.h>

JAction::JAction() { Reset(); }
JAction::JAction(const JAction& other) { *this = other; }
JAction::~JAction() {}

JAction& JAction::operator=(const JAction& o) {
  if (this != &o) {
    m_sName = o.m_sName;
    m_nKind = o.m_nKind;
    m_bDragEnd = o.m_bDragEnd;
    m_bDragDraw = o.m_bDragDraw;
    m_bEntityDraw = o.m_bEntityDraw;
    m_b3DView = o.m_b3DView;
    m_bSpecFile = o.m_bSpecFile;
    m_bTimeStamp = o.m_bTimeStamp;
    m_sFilePath = o.m_sFilePath;
    m_sText2 = o.m_sText2;
    m_bMessage = o.m_bMessage;
    m_sMessage = o.m_sMessage;
    m_aCode.Copy(o.m_aCode);
  }
  return *this;
}

void JAction::Reset() {
  m_sName = L"绘制";
  m_nKind = 0;
  m_bDragEnd = 1;
  m_bDragDraw = m_bEntityDraw = m_b3DView = m_bSpecFile = m_bTimeStamp = 0;
  m_sFilePath.Empty();
  m_sText2.Empty();
  m_bMessage = 0;
  m_sMessage.Empty();
  m_aCode.RemoveAll();
}

// The field order is the stored format, so writing and reading must change together. Reading
// returns 0 for a negative version or when the code lines fail.
int JAction::ESerialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (int)0 << m_sName << m_nKind << m_bDragEnd << m_bDragDraw << m_bEntityDraw << m_b3DView
       << m_bSpecFile << m_bTimeStamp << m_sFilePath << m_sText2 << m_bMessage << m_sMessage;
    CStringOpr::ESerialize(ar, m_aCode);
    return 1;
  }
  int version = 0;
  ar >> version;
  if (version < 0) return 0;
  ar >> m_sName >> m_nKind >> m_bDragEnd >> m_bDragDraw >> m_bEntityDraw >> m_b3DView >> m_bSpecFile >>
      m_bTimeStamp >> m_sFilePath >> m_sText2 >> m_bMessage >> m_sMessage;
  return CStringOpr::ESerialize(ar, m_aCode) ? 1 : 0;
}

JActionArray::JActionArray() {}
JActionArray::JActionArray(const JActionArray& other) : JArray<JAction>(other) {}
JActionArray::~JActionArray() {}
JActionArray& JActionArray::operator=(const JActionArray& other) {
  JArray<JAction>::operator=(other);
  return *this;
}

static bool HasView(int kind) { return kind >= 0 && kind <= 2; }
static bool HasButton(int kind) { return kind >= 0 && kind <= 3; }

// For kinds 4, 0, 3, 1, view 1 is index 3. A nonzero `extra` means one view precedes the actions,
// so views 0 and 1 both lead to the first. A view past the end gives 0.
int JActionArray::GetActByView(int view, int extra) const {
  if (extra) view = view - 1 < 0 ? 0 : view - 1;
  int counter = -1;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    if (HasView(GetAt(i).m_nKind)) counter++;
    if (counter == view) return (int)i;
  }
  return 0;
}

// An action without a view gets the number of the last view before it: index 2 in kinds 4, 0, 3, 1
// gives 0, or 1 with `extra`.
int JActionArray::GetViewByAct(int index, int extra) const {
  int counter = extra ? 0 : -1;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    if (HasView(GetAt(i).m_nKind)) counter++;
    if (i == index) return counter;
  }
  return 0;
}

// As GetActByView, but kind 3 counts too: button 1 in kinds 4, 0, 3, 1 is index 2.
int JActionArray::GetActByButton(int button) const {
  int counter = -1;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    if (HasButton(GetAt(i).m_nKind)) counter++;
    if (counter == button) return (int)i;
  }
  return 0;
}

int JActionArray::GetButtonByAct(int index) const {
  int counter = -1;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    if (HasButton(GetAt(i).m_nKind)) counter++;
    if (i == index) return counter;
  }
  return 0;
}
