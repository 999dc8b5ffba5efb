/*
 * Keeps a script with its actions, variables, fonts, layers and preview, and reads and writes it
 * in a versioned archive format. A script lists calls to other scripts, and each call record
 * embeds a whole script, so copying and storing run recursively through both types. Actions of
 * kind 4 are public sections and are kept apart from ordinary ones by the index checks.
 */
#include "JScript.h"

#include <Path.h>
#include <StringOpr.h>

#include <cstdlib>

#include "Nesting.h"

// ---------------------------------------------------------------- arrays

CallJScriptArray::CallJScriptArray() { Reset(); }
CallJScriptArray::CallJScriptArray(const CallJScriptArray& other) : JArray<CallJScript>(other) {}
CallJScriptArray::~CallJScriptArray() {}
CallJScriptArray& CallJScriptArray::operator=(const CallJScriptArray& other) {
  JArray<CallJScript>::operator=(other);
  return *this;
}

JScriptArray::JScriptArray() {}
JScriptArray::JScriptArray(const JScriptArray& other) : JArray<JScript>(other) {}
JScriptArray::~JScriptArray() {}
JScriptArray& JScriptArray::operator=(const JScriptArray& other) {
  JArray<JScript>::operator=(other);
  return *this;
}

// ---------------------------------------------------------------- JScript

static const wchar_t kAuthorInfo[] =
    L"<b>Quennit</b> 脚本 - <a href=\"mailto:support@zarnek.com\">support@zarnek.com</a> "
    L"<a href=\"https://www.zarnek.com\">www.zarnek.com</a>";

// A new script's counter starts at a draw from 0 to 32767 divided by 100,
// whatever the C library's RAND_MAX, so it is far from the wrap at 32000.
JScript::JScript() : m_bPacked(0), m_nSaveCount((rand() % 32768) / 100), m_bPreview(0), m_bDragPos(0) { Reset(); }

// The counter is initialised here because Reset does not touch it.
JScript::JScript(const JScript& other) : m_bPacked(0), m_nSaveCount(0), m_bPreview(0), m_bDragPos(0) {
  Reset();
  *this = other;
}

JScript::~JScript() { Reset(); }

JScript& JScript::operator=(const JScript& o) {
  // Without this check, Reset would wipe the source before it is copied.
  if (this == &o) return *this;
  Reset();
  m_bPacked = o.m_bPacked;
  m_nSaveCount = o.m_nSaveCount;
  m_aAction = o.m_aAction;
  m_aVariable = o.m_aVariable;
  m_aFont = o.m_aFont;
  m_aLayer = o.m_aLayer;
  m_cTable = o.m_cTable;
  m_aString.Copy(o.m_aString);
  m_nCurAct = o.m_nCurAct;
  m_aFileCall = o.m_aFileCall;
  m_bPreview = o.m_bPreview;
  m_bDragPos = o.m_bDragPos;
  m_aRunCall = o.m_aRunCall;
  m_ptInsert = o.m_ptInsert;
  m_bAutoPreview = o.m_bAutoPreview;
  m_sReserve1 = o.m_sReserve1;
  m_sAuthor = o.m_sAuthor;
  m_sReserve3 = o.m_sReserve3;
  m_sReserve4 = o.m_sReserve4;
  m_sReserve5 = o.m_sReserve5;
  m_cPreview = o.m_cPreview;
  m_aExtraLine.Copy(o.m_aExtraLine);
  m_sFilePath = o.m_sFilePath;
  m_ptStart = o.m_ptStart;
  return *this;
}

void JScript::Reset() {
  m_bPacked = 0;
  m_aAction.Reset();
  m_aVariable.Reset();
  m_aFont.RemoveAll();
  m_aLayer.RemoveAll();
  m_cTable.ResetParam(1);
  m_aString.RemoveAll();
  m_nCurAct = -1;
  m_bPreview = 0;
  m_bDragPos = 0;
  m_bAutoPreview = 0;
  m_sReserve1.Empty();
  m_sAuthor = kAuthorInfo;
  m_sReserve3.Empty();
  m_sReserve4.Empty();
  m_sReserve5.Empty();
  m_cPreview.Reset();
  m_aExtraLine.RemoveAll();
  m_sFilePath.Empty();
  m_ptStart = JPoint3d();
}

// Writes version 5 and reads versions 0 to 5. The order of fields is the format, so a new field
// needs a higher version and a matching test on reading. Returns 0 when the version is unknown or
// a checked part fails, which can leave the script partly read.
int JScript::ESerialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (int)5;
    m_nSaveCount++;
    // Saving changes the script itself: a count of 31999 becomes 32000 and is written as 0.
    if (m_nSaveCount >= 32000) m_nSaveCount = 0;
    ar << m_nSaveCount;
    m_cTable.ESerialize(ar);
    m_aRunCall.ESerialize(ar);
    m_aFileCall.ESerialize(ar);
    ar << m_bAutoPreview << m_nCurAct;
    m_aAction.ESerialize(ar);
    m_aVariable.ESerialize(ar);
    m_aFont.ESerialize(ar);
    m_aLayer.ESerialize(ar);
    CStringOpr::ESerialize(ar, m_aString);
    m_cPreview.ESerialize(ar);
    ar << m_sReserve1 << m_sAuthor << m_sReserve3 << m_sReserve4 << m_sReserve5 << m_bPacked;
    return 1;
  }
  // A called-script record embeds a whole script: bound the depth.
  zkscript::NestingGuard guard;
  if (!guard.ok()) return 0;
  int version = 0;
  ar >> version;
  if (version < 0 || version > 5) return 0;
  // Version 0 starts straight at the current action. A version 2 archive, for example, has the
  // counter, table, run calls and file calls, then the current action with no preview flag before
  // it. Fields an older version lacks keep the values they had.
  if (version >= 1) {
    ar >> m_nSaveCount;
    if (!m_cTable.ESerialize(ar)) return 0;
    if (!m_aRunCall.ESerialize(ar)) return 0;
  }
  if (version >= 2) m_aFileCall.ESerialize(ar);
  if (version >= 3) ar >> m_bAutoPreview;
  ar >> m_nCurAct;
  if (!m_aAction.ESerialize(ar)) return 0;
  if (!m_aVariable.ESerialize(ar)) return 0;
  if (!m_aFont.ESerialize(ar)) return 0;
  if (!m_aLayer.ESerialize(ar)) return 0;
  if (!CStringOpr::ESerialize(ar, m_aString)) return 0;
  if (version >= 4) {
    if (!m_cPreview.ESerialize(ar)) return 0;
    ar >> m_sReserve1 >> m_sAuthor >> m_sReserve3 >> m_sReserve4 >> m_sReserve5;
  }
  if (version >= 5) ar >> m_bPacked;
  return 1;
}

// Short form with just the current action and the variables. Its version number is separate from
// that of ESerialize, so the two formats cannot be read for each other.
int JScript::ESerializeMin(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (int)0 << m_nCurAct;
    m_aVariable.ESerialize(ar);
    return 1;
  }
  int version = 0;
  ar >> version;
  if (version != 0) return 0;
  ar >> m_nCurAct;
  return m_aVariable.ESerialize(ar);
}

// -1 stands for the current action. If that is -1 as well, as after Reset, the range test fails
// and the answer is 0.
int JScript::IsValidAct(int index) const {
  if (index == -1) index = m_nCurAct;
  return index >= 0 && index < m_aAction.GetSize() && m_aAction[index].m_nKind != 4;
}

int JScript::IsValidPublic(int index) const {
  if (index == -1) index = m_nCurAct;
  return index >= 0 && index < m_aAction.GetSize() && m_aAction[index].m_nKind == 4;
}

// An invalid index, or one of kind 4, gives a default action rather than an error, so callers who
// need to tell the difference must ask IsValidAct first.
JAction JScript::GetAction(int index) const {
  if (!IsValidAct(index)) return JAction();
  return m_aAction[index == -1 ? m_nCurAct : index];
}

JAction JScript::GetPublic(int index) const { return GetAction(index); }

int JScript::havePreview() const { return m_cPreview.m_aImage.GetSize() > 0 ? 1 : 0; }

int JScript::delPreview() {
  m_cPreview.m_aImage.Reset();
  return 1;
}

// One call that needs a path is enough; both call lists are looked through.
int JScript::IsNeedFilePath() const {
  for (INT_PTR i = 0; i < m_aFileCall.GetSize(); i++)
    if (m_aFileCall[i].IsNeedFilePath()) return 1;
  for (INT_PTR i = 0; i < m_aRunCall.GetSize(); i++)
    if (m_aRunCall[i].IsNeedFilePath()) return 1;
  return 0;
}

// ---------------------------------------------------------------- CallJScript

CallJScript::CallJScript() : m_nCount(0) { Reset(); }
// Reset leaves m_nCount alone, so it gets its value in the initialiser.
CallJScript::CallJScript(const CallJScript& other) : m_nCount(0) {
  Reset();
  *this = other;
}
CallJScript::~CallJScript() {}

CallJScript& CallJScript::operator=(const CallJScript& o) {
  if (this != &o) {
    m_sPath = o.m_sPath;
    m_nCount = o.m_nCount;
    m_bFailed = o.m_bFailed;
    m_sGivenPath = o.m_sGivenPath;
    m_nAction = o.m_nAction;
    m_cScript = o.m_cScript;
  }
  return *this;
}

void CallJScript::Reset() {
  m_sPath.Empty();
  m_bFailed = 0;
  m_sGivenPath.Empty();
  m_nAction = -1;
  m_cScript.Reset();
}

int CallJScript::ESerialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (int)2 << m_sPath << m_nCount << m_bFailed << m_sGivenPath << m_nAction;
    return m_cScript.ESerialize(ar) ? 1 : 0;
  }
  // Clears first, so that fields missing from an older record hold their defaults and not
  // leftovers.
  Reset();
  int version = 0;
  ar >> version;
  if (version < 0 || version > 2) return 0;
  ar >> m_sPath >> m_nCount >> m_bFailed;
  if (version >= 1) ar >> m_sGivenPath >> m_nAction;
  // Versions 0 and 1 end here, without an embedded script.
  if (version < 2) return 1;
  // Reading the embedded script passes through JScript's nesting guard, so a chain of calls that
  // goes too deep fails here with 0.
  return m_cScript.ESerialize(ar) ? 1 : 0;
}

int CallJScript::IsNeedFilePath() const {
  // The marker must stand at the very start; found later in the path, or not at all, it does not
  // count.
  if (m_sGivenPath.Find(L"[$ins]") != 0) return 0;
  CPath path(m_sGivenPath);
  return path.IsRelativePath() ? 1 : 0;
}
