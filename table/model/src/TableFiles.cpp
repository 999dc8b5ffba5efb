// Table files (".mkf") and the delimited text form of a table.
#include <StringOpr.h>

#include "TableFile.h"
#include "TableParam.h"

int CTableParam::LoadFile(const wchar_t* path) {
  // An old table archive leaves these three as they were.
  CTableParam read;
  read.nReserve = nReserve;
  read.ptBase = ptBase;
  read.rcRect = rcRect;
  if (!CTableFile::Read(path, "P", [&](BYTE, CArchive& ar) { return read.CTableParam::ESerialize(ar); }))
    return 0;
  SwapContent(read);
  return 1;
}

int CTableParam::SaveFile(const wchar_t* path) {
  return CTableFile::Save(path, CTableFile::KIND_TABLE, [&](CArchive& ar) { return CTableParam::ESerialize(ar); });
}

int CTableParam::LoadTxtFile(const wchar_t* path, const wchar_t* separator) {
  ResetParam(1);
  CStringArray lines;
  CStringOpr::LoadTextFile(lines, CString(path));
  const CString sep(separator);
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    CStringArray parts;
    CStringOpr::SpliteStrToAry(lines[i], sep, parts);
    RowCell row;
    for (INT_PTR k = 0; k < parts.GetSize(); k++) row.Add(sCellText(parts[k]));
    Add(row);
  }
  nRow = (int)lines.GetSize();
  nCol = GetMaxCol();
  return 1;
}

int CTableParam::SaveTxtFile(const wchar_t* path, const wchar_t* separator) {
  CStringArray lines;
  for (INT_PTR r = 0; r < GetSize(); r++) {
    const RowCell& row = GetAt(r);
    CStringArray texts;
    for (INT_PTR c = 0; c < row.GetSize(); c++) texts.Add(row[c].sText);
    lines.Add(CStringOpr::MergeAryToStr(texts, CString(separator), 1));
  }
  return CStringOpr::SaveTextFile(lines, CString(path)) ? 1 : 0;
}
