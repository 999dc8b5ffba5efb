// Tool-bar definition files.
#include "JButtonParam.h"

#include <afxwin.h>

#include <string>

#include "STDGlobeInfo.h"
#include "SafeSave.h"
#include "StringOpr.h"
#include "TextLines.h"

namespace {

int Split(const CString& text, CStringArray& fields) {
  fields.RemoveAll();
  CStringOpr::SpliteStrToAry(text, L"|", fields);
  return static_cast<int>(fields.GetSize());
}

// Header fields 1 to 6 by number.
CString& HeaderField(JButtonArray& group, int k) {
  // The reference leads into the group itself, so callers read, fill and clear fields through it.
  // Numbers other than 1 to 5 select the shortcut.
  switch (k) {
    case 1: return group.m_sGroupName;
    case 2: return group.m_sBarName;
    case 3: return group.m_sModule;
    case 4: return group.m_sTip;
    case 5: return group.m_sBitmap;
    default: return group.m_sShortcut;
  }
}

}  // namespace

// --- CJButtonParam ---------------------------------------------------------------

CJButtonParam::CJButtonParam() : m_nIndex(-1), m_bFlag(1) {}

CJButtonParam::CJButtonParam(CString name, CString tip, CString command, CString option, CString bitmap,
                             CString shortcut, int index)
    : m_sName(name), m_sTip(tip), m_sCommand(command), m_sOption(option), m_sBitmap(bitmap),
      m_sShortcut(shortcut), m_nIndex(index), m_bFlag(1) {}

CJButtonParam::CJButtonParam(const CJButtonParam& other) { *this = other; }

// The copy constructor relies on this, so a new field must be added here or copies lose it.
CJButtonParam& CJButtonParam::operator=(const CJButtonParam& other) {
  m_sName = other.m_sName;
  m_sTip = other.m_sTip;
  m_sCommand = other.m_sCommand;
  m_sOption = other.m_sOption;
  m_sBitmap = other.m_sBitmap;
  m_sShortcut = other.m_sShortcut;
  m_nIndex = other.m_nIndex;
  m_bFlag = other.m_bFlag;
  m_sSourceFile = other.m_sSourceFile;
  return *this;
}

CJButtonParam::~CJButtonParam() {}

// Shortcut, index, flag and source file do not count: buttons that differ only in these are equal.
bool CJButtonParam::operator==(const CJButtonParam& other) const {
  return m_sName == other.m_sName && m_sTip == other.m_sTip && m_sCommand == other.m_sCommand &&
         m_sOption == other.m_sOption && m_sBitmap == other.m_sBitmap;
}

// The order is name, command, tip, bitmap, option, shortcut, unlike the constructor's, and must
// stay in step with SetString. Nothing escapes a '|' inside a field.
CString CJButtonParam::GetString() const {
  CString text;
  text.Format(L"%s|%s|%s|%s|%s|%s", (LPCWSTR)m_sName, (LPCWSTR)m_sCommand, (LPCWSTR)m_sTip, (LPCWSTR)m_sBitmap,
              (LPCWSTR)m_sOption, (LPCWSTR)m_sShortcut);
  return text;
}

// Text with fewer than two fields changes nothing. Fields missing at the end keep their former
// values.
void CJButtonParam::SetString(CString text) {
  CStringArray fields;
  const int n = Split(text, fields);
  if (n < 2) return;
  m_sName = fields[0];
  m_sCommand = fields[1];
  m_sCommand.TrimRight(L' ');
  if (n > 2) m_sTip = fields[2];
  if (n > 3) m_sBitmap = fields[3];
  if (n > 4) m_sOption = fields[4];
  if (n > 5) m_sShortcut = fields[5];
}

// --- JButtonArray ------------------------------------------------------------------

JButtonArray::JButtonArray() {}

JButtonArray::JButtonArray(const JButtonArray& other) : CArray<CJButtonParam, CJButtonParam&>() { *this = other; }

JButtonArray& JButtonArray::operator=(const JButtonArray& other) {
  if (this == &other) return *this;
  Copy(other);
  m_sGroupName = other.m_sGroupName;
  m_sBarName = other.m_sBarName;
  m_sModule = other.m_sModule;
  m_sTip = other.m_sTip;
  m_sBitmap = other.m_sBitmap;
  m_sShortcut = other.m_sShortcut;
  return *this;
}

JButtonArray::~JButtonArray() {}

// Compares the buttons in order; the six header fields are left out.
bool JButtonArray::operator==(const JButtonArray& other) const {
  if (GetSize() != other.GetSize()) return false;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i) != other.GetAt(i)) return false;
  return true;
}

void JButtonArray::Reset() {
  RemoveAll();
  for (int k = 1; k <= 6; k++) HeaderField(*this, k).Empty();
}

// The three stars mark a header line for LoadToolbarFile, which cuts them off before
// GetNameByCString reads the rest.
CString JButtonArray::GetString() const {
  CString text;
  text.Format(L"***%s|%s|%s|%s|%s|%s", (LPCWSTR)m_sGroupName, (LPCWSTR)m_sBarName, (LPCWSTR)m_sModule,
              (LPCWSTR)m_sTip, (LPCWSTR)m_sBitmap, (LPCWSTR)m_sShortcut);
  return text;
}

// Returns the number of fields found, which may exceed 6. Header fields beyond it keep their
// values, so the caller can tell a field left out from an empty one.
int JButtonArray::GetNameByCString(CString text) {
  CStringArray fields;
  const int n = Split(text, fields);
  for (int k = 1; k <= 6 && k <= n; k++) HeaderField(*this, k) = CStringOpr::TrimSpace(fields[k - 1], 0);
  return n;
}

// Returns a copy of the first match, or a default button with index -1 if there is none.
CJButtonParam JButtonArray::GetValueByName(CString name) {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).m_sName == name) return GetAt(i);
  return CJButtonParam();
}

// Replaces the whole first match, its name included, and returns 1; without a match it returns 0.
int JButtonArray::SetValueByName(CString name, CJButtonParam& button) {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).m_sName == name) {
      ElementAt(i) = button;
      return 1;
    }
  return 0;
}

// --- CJToolBarParam ----------------------------------------------------------------

CJToolBarParam::CJToolBarParam() {}

CJToolBarParam::CJToolBarParam(const CJToolBarParam& other) : CArray<JButtonArray, JButtonArray&>() {
  *this = other;
}

CJToolBarParam& CJToolBarParam::operator=(const CJToolBarParam& other) {
  // Without this check, self-assignment would empty the set before copying from it.
  if (this == &other) return *this;
  m_sText = other.m_sText;
  RemoveAll();
  for (INT_PTR i = 0; i < other.GetSize(); i++) Add(const_cast<JButtonArray&>(other.GetAt(i)));
  return *this;
}

CJToolBarParam::~CJToolBarParam() {}

bool CJToolBarParam::operator==(const CJToolBarParam& other) const {
  if (GetSize() != other.GetSize()) return false;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i) != other.GetAt(i)) return false;
  return true;
}

void CJToolBarParam::Reset() {
  RemoveAll();
  m_sText.Empty();
}

// Returns the position of the first group with both names. On -1 the caller's group is untouched.
int CJToolBarParam::GetToolBarByName(CString barName, CString groupName, JButtonArray& group) {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).m_sBarName == barName && GetAt(i).m_sGroupName == groupName) {
      group = GetAt(i);
      return static_cast<int>(i);
    }
  return -1;
}

// Collects the groups of one bar and returns the position of the last match, or -1. If first is
// set, the position counts in the list reduced to one group per bar: for bars A, A, B a search for
// B gives 1, although B stands at 2 here.
int CJToolBarParam::GetToolBarByName(CString barName, CJToolBarParam& set, int first) {
  // Searching a copy lets the caller pass this same object as set.
  CJToolBarParam copy(*this);
  if (first) GetAllGrpName(copy);
  set.RemoveAll();
  int last = -1;
  for (INT_PTR i = 0; i < copy.GetSize(); i++)
    if (copy[i].m_sBarName == barName) {
      set.Add(copy[i]);
      last = static_cast<int>(i);
    }
  return last;
}

// Keeps the first group of each bar name, in order. The result is gathered in a local list because
// set may be this object.
void CJToolBarParam::GetAllGrpName(CJToolBarParam& set) {
  CJToolBarParam out;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    bool seen = false;
    for (INT_PTR j = 0; j < out.GetSize() && !seen; j++) seen = out[j].m_sBarName == GetAt(i).m_sBarName;
    if (!seen) out.Add(ElementAt(i));
  }
  set.RemoveAll();
  for (INT_PTR i = 0; i < out.GetSize(); i++) set.Add(out[i]);
}

// Appends the file's groups to those already held. If reading fails, a message is shown and the
// set stays as it was.
void CJToolBarParam::LoadToolbarFile(CString path) {
  // Read as every text file of lines: a save falls back to UTF-8 after a
  // signature once a name leaves the code page.
  std::string bytes;
  switch (zkbase::ReadWholeFile(path, bytes)) {
    case zkbase::kRead: break;
    case zkbase::kReadOpenFailed: {
      CString msg;
      msg.Format(L"Could not open file %s.\n", (LPCWSTR)path);
      AfxMessageBox(msg, MB_OK);
      return;
    }
    default:
      AfxMessageBox(L"Unable to load Toolbar list", MB_OK);
      return;
  }
  CStringArray lines;
  zkbase::DecodeTextLines(bytes, lines);
  for (INT_PTR i = 0; i < lines.GetSize(); i++) lines[i].TrimRight(L"\r\n");

  JButtonArray current;
  bool open = false;
  bool alias = false;
  // A header may leave out trailing fields and take them from the header before it. After
  // ***G1|Bar|Mod, the header ***G2|Bar also gets the module Mod, whereas ***G2|Other starts with
  // an empty one, because a new bar name clears the memory.
  CString remembered[7];  // header fields 2 to 6
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    const CString& line = lines[i];
    if (line.Left(3) == L"***") {
      if (open && current.GetSize() > 0) Add(current);
      // Every header ends the aliases of the group before it.
      alias = false;
      // Needed before parsing, since GetNameByCString leaves absent fields alone and the old bar
      // name would pass for a new one.
      current.Reset();
      const int n = current.GetNameByCString(line.Mid(3));
      if (!current.m_sBarName.IsEmpty() && current.m_sBarName != remembered[2])
        for (int k = 2; k <= 6; k++) remembered[k].Empty();
      for (int k = 2; k <= 6; k++) {
        if (n >= k)
          remembered[k] = HeaderField(current, k);
        else
          HeaderField(current, k) = remembered[k];
      }
      open = true;
    } else if (!open) {
      continue;
    } else if (line.Left(2) == L"**") {
      // Each ** line names a bar under which the buttons read so far are stored, in place of the
      // header's bar name. The group is added when the next such line, header or end of file
      // arrives: buttons followed by **B and **C give two groups, B and C.
      if (alias && current.GetSize() > 0) Add(current);
      alias = true;
      CString bar = line;
      bar.TrimLeft(L'*');
      current.m_sBarName = bar;
    } else if (alias) {
      // Once a ** line has come, other lines are ignored up to the next header.
      continue;
    } else {
      CStringArray fields;
      // Lines with fewer than two fields are not buttons and are passed over.
      if (Split(line, fields) < 2) continue;
      CJButtonParam button;
      button.m_sSourceFile = path;
      button.SetString(line);
      current.Add(button);
    }
  }
  // The last group has no header after it that would store it.
  if (open && current.GetSize() > 0) Add(current);
}

// Writes each group with a full header of its own, its buttons and an empty line. A group without
// buttons is written too, but loading skips it.
void CJToolBarParam::SaveToolbarFile(CString path) {
  CStringArray lines;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    const JButtonArray& group = GetAt(i);
    lines.Add(group.GetString());
    for (INT_PTR j = 0; j < group.GetSize(); j++) lines.Add(group.GetAt(j).GetString());
    lines.Add(CString());
  }
  CStringOpr::SaveTextFile(lines, path);
}

// Adds the groups of every *.mns file in the menu folder to set, not to this object. The module
// filter then runs over the whole set, including groups the caller had put there before.
int CJToolBarParam::LoadToolbar(CJToolBarParam& set) {
  CStringArray files;
  CStringOpr::getFilesInFolder(STDGlobeInfo()->GetMenuPath(), files, 0, L"*.mns");
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    CJToolBarParam one;
    one.LoadToolbarFile(files[i]);
    for (INT_PTR j = 0; j < one.GetSize(); j++) set.Add(one[j]);
  }
  GetToolbarByLoadMoudle(set);
  return 1;
}

// Removes groups whose module is not in the list from GetAllArxFile, ignoring case. Groups that
// name no module stay.
int CJToolBarParam::GetToolbarByLoadMoudle(CJToolBarParam& set) {
  CStringArray modules;
  STDGlobeInfo()->GetAllArxFile(modules);
  // Runs from the end because RemoveAt moves the later groups down; going upwards would skip the
  // one after each removal.
  for (INT_PTR i = set.GetSize() - 1; i >= 0; i--) {
    const CString& module = set[i].m_sModule;
    if (module.IsEmpty()) continue;
    bool listed = false;
    for (INT_PTR j = 0; j < modules.GetSize() && !listed; j++) listed = module.CompareNoCase(modules[j]) == 0;
    if (!listed) set.RemoveAt(i);
  }
  return 1;
}
