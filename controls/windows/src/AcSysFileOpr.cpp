// AutoCAD support files: SHX fonts, linetype files and command aliases.
// Alias definitions use a button's command (command text), shortcut (alias
// text) and flag (1: an alias line that was split).
#include "AcSysFileOpr.h"

#include <cstring>
#include <string>

#include "STDGlobeInfo.h"
#include "StringOpr.h"

namespace {

// The first text line of a file, as bytes; false when it cannot be opened.
bool ReadFirstLine(const CString& path, std::string& line) {
  // The file object closes itself on each way out of this function.
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  char block[512];
  line.clear();
  // A line longer than this is not the header of a font file.
  while (line.size() < 64 * 1024) {
    const UINT got = file.Read(block, sizeof block);
    if (got == 0) break;
    // Only the bytes before the line feed are kept. A header that spans two blocks is joined by
    // the next append, and a carriage return stays at its end.
    const char* end = static_cast<const char*>(std::memchr(block, '\n', got));
    line.append(block, end ? static_cast<size_t>(end - block) : got);
    if (end) break;
  }
  // An empty file also ends here, with an empty line and true.
  return true;
}

// The alias L with the command LINE gives "L,", a tab and "*LINE", which GetCmdAndSimCmd splits
// again.
CString AliasLine(const CString& alias, const CString& command) {
  CString line;
  line.Format(L"%s,\t*%s", (LPCTSTR)alias, (LPCTSTR)command);
  return line;
}

}  // namespace

// Clears both arrays, then sorts the folder's fonts by their first line. A font that cannot be
// read counts as a big font. The folder must end with a backslash, because the pattern is appended
// to it directly.
int CAcSysFileOpr::EnumerateShxFonts(CStringArray& normal, CStringArray& big, CString folder) {
  normal.RemoveAll();
  big.RemoveAll();
  if (folder.IsEmpty()) folder = STDGlobeInfo()->GetShxsPath();
  CString pattern;
  pattern.Format(L"%s*.shx", (LPCTSTR)folder);
  CFileFind finder;
  BOOL more = finder.FindFile(pattern);
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDirectory()) continue;
    const CString name = finder.GetFileName();
    // The wildcard can also match longer extensions through short file names, so the ending is
    // checked again. Five characters leave at least one before ".shx".
    if (name.GetLength() < 5 || name.Right(4).CompareNoCase(L".shx") != 0) continue;
    std::string first;
    if (!ReadFirstLine(finder.GetFilePath(), first) || first.find("bigfont") != std::string::npos)
      big.Add(name);
    else
      normal.Add(name);
  }
  return 1;
}

// Appends to layers without clearing it. The Continuous entry is added first, so it is there even
// when the result is 0.
int CAcSysFileOpr::ReadLineTypeFile(JLayerArray& layers, CString path) {
  JLayer continuous;
  continuous.m_sLineType = L"Continuous";
  continuous.m_sLineTypeDesc = CString(L'_', 39);
  layers.Add(continuous);
  CStringArray lines;
  if (path.IsEmpty() || !CStringOpr::LoadTextFile(lines, path)) return 0;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    const CString& line = lines[i];
    const int star = line.Find(L'*');
    const int comma = line.Find(L',');
    // Only definition heads pass: "*DASHED,Dashed __ __" gives the name DASHED and the description
    // after the comma. Pattern rows such as "A,.5,-.25" have no star and are skipped.
    if (star < 0 || comma < 0 || star > comma) continue;
    JLayer layer;
    layer.m_sLineType = line.Mid(star + 1, comma - star - 1);
    layer.m_sLineTypeDesc = line.Mid(comma + 1);
    layers.Add(layer);
  }
  return 1;
}

int CAcSysFileOpr::IsValidSimCmdString(CString line) {
  if (line.Find(L';') >= 0 || line.Find(L'*') < 0) return 0;
  const int comma = line.Find(L',');
  if (comma <= 0) return 0;
  return line.Find(L',', comma + 1) < 0 ? 1 : 0;
}

// Tests the very line SavePgpFile would write, so an extra comma in either field makes it invalid.
int CAcSysFileOpr::IsValidSimCmdString(CJButtonParam& button) {
  return IsValidSimCmdString(AliasLine(button.m_sShortcut, button.m_sCommand));
}

// The command is everything after the first star, untrimmed. The alias may already be set when the
// result is 0.
int CAcSysFileOpr::GetCmdAndSimCmd(CString line, CString& command, CString& alias) {
  const int comma = line.Find(L',');
  if (comma < 0) return 0;
  alias = line.Left(comma);
  const int star = line.Find(L'*');
  if (star < 0) return 0;
  command = line.Mid(star + 1);
  return 1;
}

int CAcSysFileOpr::LoadPgpFile(JButtonArray& buttons, CString path) {
  buttons.Reset();
  CStringArray lines;
  if (!CStringOpr::LoadTextFile(lines, path)) return 0;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    CJButtonParam button;
    if (IsValidSimCmdString(lines[i]) && GetCmdAndSimCmd(lines[i], button.m_sCommand, button.m_sShortcut)) {
      button.m_bFlag = 1;
    } else {
      // Other lines, comments and blanks included, are kept whole and in order so that saving can
      // write them back.
      button.m_sCommand = lines[i];
      button.m_sShortcut.Empty();
      button.m_bFlag = 0;
    }
    buttons.Add(button);
  }
  return 1;
}

int CAcSysFileOpr::SavePgpFile(JButtonArray& buttons, CString path) {
  CStringArray lines;
  for (INT_PTR i = 0; i < buttons.GetSize(); i++) {
    const CJButtonParam& button = buttons[i];
    // The empty shortcut, not the flag, marks a line to be written as it was read.
    lines.Add(button.m_sShortcut.IsEmpty() ? button.m_sCommand : AliasLine(button.m_sShortcut, button.m_sCommand));
  }
  return CStringOpr::SaveTextFile(lines, path);
}
