/*
 * Keeps the variables of a script and the lists they form: copying, archiving, access to values
 * and display names. A variable may own a list of further variables through m_pVarArray, so
 * copying, comparing and archiving recurse between the two classes. Values travel as text through
 * GetValue and SetValue, whose effect depends on m_nType; a list uses them to fill its variables
 * from a named row of m_cDefault and to store current values as such a row. The static lookups
 * translate codes to names and back by position in fixed lists, so the order of those lists
 * carries meaning.
 */
#include "JVariable.h"

#include <StringOpr.h>

#include <cmath>
#include <cwchar>

#include "JScript.h"
#include "Nesting.h"

// ---------------------------------------------------------------- JVariable

JVariable::JVariable() : m_pVarArray(NULL) { Reset(); }
// The pointer has to be NULL before the assignment, which deletes whatever list it finds there.
JVariable::JVariable(const JVariable& other) : m_pVarArray(NULL) { *this = other; }
JVariable::~JVariable() { delete m_pVarArray; }

JVariable& JVariable::operator=(const JVariable& o) {
  if (this == &o) return *this;
  m_nCust = o.m_nCust;
  m_sReserve1 = o.m_sReserve1;
  m_sReserve2 = o.m_sReserve2;
  m_sName = o.m_sName;
  m_sCaption = o.m_sCaption;
  m_sUnit = o.m_sUnit;
  m_nType = o.m_nType;
  m_nStat = o.m_nStat;
  m_dValue = o.m_dValue;
  m_sValue = o.m_sValue;
  m_aByte.Copy(o.m_aByte);
  m_sReserve3 = o.m_sReserve3;
  m_sReserve4 = o.m_sReserve4;
  m_sReserve5 = o.m_sReserve5;
  m_cTable = o.m_cTable;
  m_aImage = o.m_aImage;
  // The member list is copied in depth, so no two variables share one. The copy is made before the
  // old list goes; if it throws, m_pVarArray still points to a live list.
  JVariableArray* members = o.m_pVarArray ? new JVariableArray(*o.m_pVarArray) : NULL;
  delete m_pVarArray;
  m_pVarArray = members;
  m_nReserve = o.m_nReserve;
  for (int i = 0; i < 4; i++) m_nCell[i] = o.m_nCell[i];
  m_nMarker = o.m_nMarker;
  m_nDisp1 = o.m_nDisp1;
  m_nDisp2 = o.m_nDisp2;
  m_rcDisp = o.m_rcDisp;
  m_nID = o.m_nID;
  return *this;
}

// Bytes, images, m_sReserve4, m_sReserve5, the cell, marker and display fields and the ID do not
// take part in the comparison. Numbers are compared exactly, without a tolerance.
int JVariable::operator==(const JVariable& o) const {
  if (m_nCust != o.m_nCust || m_sReserve1 != o.m_sReserve1 || m_sReserve2 != o.m_sReserve2 ||
      m_sReserve3 != o.m_sReserve3 || m_sName != o.m_sName || m_sCaption != o.m_sCaption ||
      m_sUnit != o.m_sUnit || m_nType != o.m_nType || m_nStat != o.m_nStat || m_dValue != o.m_dValue ||
      m_sValue != o.m_sValue || m_cTable != o.m_cTable || m_nReserve != o.m_nReserve)
    return 0;
  // With a list missing on either side, the two are equal just when both are missing; an empty
  // list differs from none.
  if (!m_pVarArray || !o.m_pVarArray) return m_pVarArray == o.m_pVarArray;
  return *m_pVarArray == *o.m_pVarArray;
}

void JVariable::Reset() {
  delete m_pVarArray;
  m_pVarArray = NULL;
  m_nCust = 0;
  m_sReserve1.Empty();
  m_sReserve2.Empty();
  m_sName.Empty();
  m_sCaption.Empty();
  m_sUnit.Empty();
  m_nType = 0;
  // For a number, -1 is the code of the first stat name, a plain decimal.
  m_nStat = -1;
  m_dValue = 0.0;
  m_sValue.Empty();
  m_aByte.RemoveAll();
  m_sReserve3.Empty();
  m_sReserve4.Empty();
  m_sReserve5.Empty();
  m_cTable.ResetParam(1);
  m_aImage.Reset();
  m_nReserve = 0;
  for (int i = 0; i < 4; i++) m_nCell[i] = -1;
  m_nMarker = -1;
  m_nDisp1 = m_nDisp2 = 0;
  m_rcDisp = JRect();
  m_nID = 0;
}

// Fields added by later versions stand before the name, in the order they were added, so the
// writer's order must match the version checks of the reader. Cells, marker, display fields and ID
// are not archived and come back with their Reset values.
int JVariable::ESerialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (int)4 << m_sReserve1 << m_sReserve2 << m_sReserve3 << m_sReserve4 << m_sReserve5 << m_nCust
       << m_sName << m_sCaption << m_sUnit << m_nType << m_nStat << m_dValue << m_sValue << m_nReserve;
    if (!CStringOpr::ESerialize(ar, m_aByte)) return 0;
    if (!m_cTable.ESerialize(ar)) return 0;
    if (!m_aImage.ESerialize(ar)) return 0;
    if (!m_pVarArray) {
      ar << (int)0;
      return 1;
    }
    ar << (int)1;
    return m_pVarArray->ESerialize(ar);
  }
  Reset();
  int version = 0;
  ar >> version;
  if (version < 0 || version > 4) return 0;
  // Each step reads what that version added. An archive of version 2 holds the first three reserve
  // strings and goes straight on to the name, leaving m_nCust at 0.
  if (version >= 1) ar >> m_sReserve1 >> m_sReserve2;
  if (version >= 2) ar >> m_sReserve3;
  if (version >= 3) ar >> m_sReserve4 >> m_sReserve5;
  if (version >= 4) ar >> m_nCust;
  ar >> m_sName >> m_sCaption >> m_sUnit >> m_nType >> m_nStat >> m_dValue >> m_sValue >> m_nReserve;
  if (!CStringOpr::ESerialize(ar, m_aByte)) return 0;
  if (!m_cTable.ESerialize(ar)) return 0;
  if (!m_aImage.ESerialize(ar)) return 0;
  int flag = 0;
  ar >> flag;
  if (flag != 1) return 1;
  // Members hold variables that may hold members again: bound the depth.
  zkscript::NestingGuard guard;
  // The guard lives until the return, so it counts this level during the nested read. More than 16
  // levels, scripts in called-script records included, fail the read.
  if (!guard.ok()) return 0;
  m_pVarArray = new JVariableArray;
  return m_pVarArray->ESerialize(ar);
}

CString JVariable::GetValue() const {
  switch (m_nType) {
    case 0: return CStringOpr::TrimZero(m_dValue, -1, 1);
    case 1:
    case 2:
    case 4: return m_sValue;
    default: return CString();
  }
}

// Types other than 0, 1, 2 and 4 ignore the text. For type 0 wcstod takes the leading number, so
// "12mm" gives 12 and text without a number gives 0.
void JVariable::SetValue(CString text) {
  switch (m_nType) {
    case 0: m_dValue = wcstod(text.GetString(), NULL); break;
    case 1:
    case 4: m_sValue = text; break;
    case 2:
      // Hands the comma-separated parts to the members in order. With two members, "5,ab,7" sets
      // them from "5" and "ab" and drops "7"; with too few parts the remaining members keep their
      // values.
      if (m_pVarArray) {
        CStringArray parts;
        CStringOpr::SpliteStrToAry(text, L",", parts);
        for (INT_PTR i = 0; i < parts.GetSize() && i < m_pVarArray->GetSize(); i++)
          m_pVarArray->ElementAt(i).SetValue(parts[i]);
      }
      break;
    default: break;
  }
}

// Caption "Width" and unit "mm" give "Width(mm)". The name steps in when caption and unit are both
// empty.
CString JVariable::GetViewInfo() const {
  CString info = m_sCaption;
  if (!m_sUnit.IsEmpty()) info.Format(L"%s(%s)", m_sCaption.GetString(), m_sUnit.GetString());
  if (info.IsEmpty()) info = m_sName;
  return info;
}

void JVariable::GetDefaultValue(CStringArray& values) const {
  values.RemoveAll();
  // The variable's type doubles as the mode: type 2 lists the names of the default rows, other
  // types the current values of the members.
  if (m_pVarArray) m_pVarArray->GetDefaultValue(values, m_nType);
}

JVariableArray JVariable::GetVarArray() const { return m_pVarArray ? *m_pVarArray : JVariableArray(); }

// A list is kept when it has variables, default rows or a bound file that exists; otherwise the
// variable drops its list, so that m_pVarArray stays NULL instead of pointing to an empty one.
void JVariable::SetVarArray(const JVariableArray& list) {
  bool keep = list.m_cDefault.GetSize() > 0 || list.GetSize() > 0;
  if (!keep && list.m_bBindFile && CStringOpr::FindFile(list.m_sBindPath)) keep = true;
  if (keep) {
    if (m_pVarArray) {
      // GetVarArray hands out copies, but a caller inside the class could pass the owned list
      // itself, which needs no copying.
      if (m_pVarArray != &list) *m_pVarArray = list;
    } else {
      m_pVarArray = new JVariableArray(list);
    }
  } else {
    delete m_pVarArray;
    m_pVarArray = NULL;
  }
}

// ---------------------------------------------------------------- name tables

namespace {

void FillList(CStringArray& list, std::initializer_list<const wchar_t*> names) {
  list.RemoveAll();
  for (const wchar_t* n : names) list.Add(n);
}

// The position in this list is the type code, from 0 to 5, so reordering or inserting names would
// change what m_nType means.
void TypeList(CStringArray& list) { FillList(list, {L"数字", L"文字", L"组", L"表格", L"文件", L"组名"}); }

void StatList(int type, CStringArray& list) {
  switch (type) {
    case 1: FillList(list, {L"文字", L"3D点", L"富文本"}); break;
    case 2: FillList(list, {L"数字", L"文字", L"自定义", L"3D点"}); break;
    case 3: FillList(list, {L"数字", L"文字"}); break;
    case 4: FillList(list, {L"Word文件", L"Excel文件", L"文本文件", L"Dwg文件"}); break;
    case 5: FillList(list, {L"提示词名", L"显示/隐藏", L"是否可用"}); break;
    case 6: list.RemoveAll(); break;
    default:
      FillList(list, {L"小数", L"整数", L"是/否", L"1位小数", L"2位小数", L"3位小数", L"4位小数", L"5位小数",
                      L"6位小数", L"7位小数", L"8位小数", L"9位小数", L"10位小数"});
      break;
  }
}

// True for the types that fall to the default case of StatList. The two must stay in step, because
// GetStat shifts codes just for that list.
bool NumberLike(int type) { return type != 1 && type != 2 && type != 3 && type != 4 && type != 5 && type != 6; }

void CustList(int type, CStringArray& list) {
  switch (type) {
    case 0:
    case 1: FillList(list, {L"用户输入", L"不显示", L"结果显示", L"偏移距离", L"两点角度", L"拾取文字"}); break;
    case 4: FillList(list, {L"内部文件", L"用户文件", L"固定路径", L"用户路径"}); break;
    case 5: FillList(list, {L"字体加粗", L"正常字体", L"字体斜体", L"加粗斜体"}); break;
    default: FillList(list, {L"用户输入", L"不显示", L"结果显示"}); break;
  }
}

// An index outside the list falls back to the first name, and an empty list gives an empty string.
// The full list goes to out in either case.
CString Pick(const CStringArray& list, int index, CStringArray* out) {
  if (out) out->Copy(list);
  if (index >= 0 && index < list.GetSize()) return list[index];
  return list.GetSize() ? list[0] : CString();
}

int Find(const CStringArray& list, const CString& text) {
  for (INT_PTR i = 0; i < list.GetSize(); i++)
    if (list[i] == text) return (int)i;
  return -1;
}

}  // namespace

CString JVariable::GetType(int code, CStringArray* names) {
  CStringArray list;
  TypeList(list);
  return Pick(list, code, names);
}

int JVariable::GetType(CString text) {
  CStringArray list;
  TypeList(list);
  return Find(list, text);
}

// Number types do not use the position as code: -1, 0 and -2 stand for the first three names, and
// a positive code is the number of decimals. Code 3 becomes index 5, the name for three decimals;
// codes outside the list end at the first name through Pick.
CString JVariable::GetStat(int type, int code, CStringArray* names) {
  CStringArray list;
  StatList(type, list);
  int index = code;
  if (NumberLike(type)) {
    if (code == -1) index = 0;
    else if (code == 0) index = 1;
    else if (code == -2) index = 2;
    else if (code >= 1) index = code + 2;
    else index = -1;
  }
  return Pick(list, index, names);
}

int JVariable::GetStat(int type, CString text) {
  CStringArray list;
  StatList(type, list);
  const int i = Find(list, text);
  if (i < 0 || !NumberLike(type)) return i;
  if (i == 0) return -1;
  if (i == 1) return 0;
  if (i == 2) return -2;
  // Undoes the shift of the other GetStat: index 12, ten decimals, gives code 10.
  return i - 2;
}

CString JVariable::GetCust(int type, int code, CStringArray* names) {
  CStringArray list;
  CustList(type, list);
  return Pick(list, code, names);
}

int JVariable::GetCust(int type, CString text) {
  CStringArray list;
  CustList(type, list);
  return Find(list, text);
}

// ---------------------------------------------------------------- JVariableArray

JVariableArray::JVariableArray() { Reset(); }
JVariableArray::JVariableArray(const JVariableArray& other) : JArray<JVariable>() {
  Reset();
  *this = other;
}
JVariableArray::~JVariableArray() {}

// Copies the working data in m_aWork too, although ESerialize does not store it.
JVariableArray& JVariableArray::operator=(const JVariableArray& o) {
  if (this == &o) return *this;
  RemoveAll();
  for (INT_PTR i = 0; i < o.GetSize(); i++) Add(o.GetAt(i));
  // A group's name (set in the group dialog) travels with its members.
  m_sName = o.m_sName;
  m_sTitle = o.m_sTitle;
  m_cDefault = o.m_cDefault;
  m_bBindFile = o.m_bBindFile;
  m_sBindPath = o.m_sBindPath;
  m_nOption = o.m_nOption;
  m_aStored = o.m_aStored;
  m_aWork = o.m_aWork;
  return *this;
}

void JVariableArray::Reset() {
  m_sTitle.Empty();
  RemoveAll();
  m_cDefault.ResetParam(1);
  m_bBindFile = 0;
  m_sBindPath.Empty();
  m_nOption = 1;
  m_aStored.Reset();
  m_aWork.Reset();
}

int JVariableArray::ESerialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (int)2 << m_sTitle << (int)GetSize();
    for (INT_PTR i = 0; i < GetSize(); i++) {
      JVariable copy(GetAt(i));
      if (!copy.ESerialize(ar)) return 0;
    }
    if (!m_cDefault.ESerialize(ar)) return 0;
    ar << m_bBindFile << m_sBindPath << m_nOption;
    return m_aStored.ESerialize(ar);
  }
  int version = 0;
  ar >> version;
  // Version 0 holds title and variables, version 1 adds the default rows, version 2 the file
  // binding, the option and m_aStored. Newer versions are refused, as their layout is unknown
  // here.
  if (version < 0 || version > 2) return 0;
  ar >> m_sTitle;
  // Clears just the variables. Fields that an older version lacks keep what the list held before,
  // which in a fresh list are the Reset values.
  RemoveAll();
  int count = 0;
  ar >> count;
  // Each variable starts with its int version: a count the bytes left
  // cannot hold is refused before anything is made.
  if (count > 0) ar.ZkCheckCount((ULONGLONG)count, 4);
  ZkReadElements(*this, count, [&](JVariable& v) { return v.ESerialize(ar); });
  // Fewer variables than announced means that the reading stopped early; the fields behind them
  // could not be found then.
  if (count > 0 && GetSize() != count) return 0;
  if (version >= 1 && !m_cDefault.ESerialize(ar)) return 0;
  if (version >= 2) {
    ar >> m_bBindFile >> m_sBindPath >> m_nOption;
    if (!m_aStored.ESerialize(ar)) return 0;
  }
  if (m_bBindFile) LoadDefaultFile(m_sBindPath);
  return 1;
}

void JVariableArray::GetDefaultValue(CStringArray& values, int mode) const {
  values.RemoveAll();
  if (mode == 2) {
    for (INT_PTR r = 0; r < m_cDefault.GetSize(); r++) {
      const RowCell& row = m_cDefault.GetAt(r);
      // A row without cells still adds an empty name, so that positions in values equal row
      // numbers. AddDefaultValueByName relies on this to replace the right row.
      values.Add(row.GetSize() ? row.GetAt(0).sText : CString());
    }
    return;
  }
  for (INT_PTR i = 0; i < GetSize(); i++) values.Add(GetAt(i).GetValue());
}

// Cell 0 of a default row is its name and cell j + 1 belongs to variable j. The search does not
// stop at a match, so with repeated names the last row has the final say.
void JVariableArray::SetDefaultValueByName(CString name) {
  for (INT_PTR r = 0; r < m_cDefault.GetSize(); r++) {
    const RowCell& row = m_cDefault.GetAt(r);
    if (row.GetSize() < 1 || row.GetAt(0).sText != name) continue;
    for (INT_PTR j = 0; j < GetSize(); j++) {
      JVariable& v = ElementAt(j);
      // Variables beyond the end of a short row, and types without a settable value, keep what
      // they have.
      if (j + 1 < row.GetSize() && v.m_nType >= 0 && v.m_nType <= 2) v.SetValue(row.GetAt(j + 1).sText);
    }
  }
}

// Writes the current values as a row in the layout SetDefaultValueByName reads, replacing the row
// found for the name or adding one. For name "M8" and variables of types 1, 3 and 1, the outer
// ones holding "a" and "b", the row is "M8", "a", "a", "b".
void JVariableArray::AddDefaultValueByName(CString name) {
  CStringArray names;
  GetDefaultValue(names, 2);
  const int found = CStringOpr::FindArs(names, name, 1);
  RowCell row;
  row.Add(sCellText(name));
  CString last = name;
  for (INT_PTR j = 0; j < GetSize(); j++) {
    const JVariable& v = GetAt(j);
    // Types without a settable value keep their cell so that later
    // variables keep their positions; it repeats the cell before it.
    if (v.m_nType >= 0 && v.m_nType <= 2) last = v.GetValue();
    row.Add(sCellText(last));
  }
  if (found >= 0 && found < m_cDefault.GetSize()) m_cDefault.SetAt(found, row);
  else m_cDefault.Add(row);
  m_cDefault.nRow = (int)m_cDefault.GetSize();
  // The column count grows with the longest row and is not reduced when a shorter one replaces it.
  if (m_cDefault.nCol < row.GetSize()) m_cDefault.nCol = (int)row.GetSize();
}

void JVariableArray::DelDefaultValueByName(CString name) {
  // Runs backwards so that a removal does not shift rows still to be checked; every row of that
  // name goes.
  for (INT_PTR r = m_cDefault.GetSize() - 1; r >= 0; r--) {
    const RowCell& row = m_cDefault.GetAt(r);
    if (row.GetSize() >= 1 && row.GetAt(0).sText == name) m_cDefault.RemoveAt(r);
  }
  m_cDefault.nRow = (int)m_cDefault.GetSize();
}

int JVariableArray::FindVariableByValue(CString text, int cust) const {
  for (INT_PTR i = 0; i < GetSize(); i++) {
    const JVariable& v = GetAt(i);
    if (v.m_nCust != cust) continue;
    if (v.m_nType != 0) {
      if (v.GetValue() == text) return (int)i;
    } else if (std::fabs(v.m_dValue - wcstod(text.GetString(), NULL)) < 0.0001) {
      return (int)i;
    }
  }
  return -1;
}

int JVariableArray::GetVariableLastType(int type, int stat, int cust) const {
  for (INT_PTR i = GetSize() - 1; i >= 0; i--) {
    const JVariable& v = GetAt(i);
    if (v.m_nType == type && v.m_nStat == stat && v.m_nCust == cust) return (int)i;
  }
  return -1;
}

// The last match wins. Reset gives every variable ID 0, so asking for 0 finds the last one that
// was not given another.
int JVariableArray::GetVariableByID(int id) const {
  for (INT_PTR i = GetSize() - 1; i >= 0; i--)
    if (GetAt(i).m_nID == id) return (int)i;
  return -1;
}

// A text variable whose stat is 1, the 3D point in the type 1 list of StatList.
static bool IsPointVar(const JVariable& v) { return v.m_nType == 1 && v.m_nStat == 1; }

void JVariableArray::SetPointVarValue(const JPoint3dArray& points) {
  INT_PTR at = 0;
  JPoint3d current;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    // Once the points run out, current keeps the last one: two points and three point variables
    // give first, second, second. Without points each of them gets a default JPoint3d.
    if (at < points.GetSize()) current = points.GetAt(at);
    JVariable& v = ElementAt(i);
    if (IsPointVar(v)) {
      v.SetValue(current.GetDataToString());
      at++;
    }
  }
}

int JVariableArray::GetPointVarCount() const {
  int n = 0;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (IsPointVar(GetAt(i))) n++;
  return n;
}

void JVariableArray::LoadDefaultFile(CString) {}
void JVariableArray::SaveDefaultFile(CString) {}
