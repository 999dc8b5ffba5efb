// Header-template list files: the table library's signatures and reader,
// the script model's list archive.
#include <TableFile.h>

#include "RunJScriptOut.h"

int CJTableArray::ReadFile(const wchar_t* path) {
  CJTableArray read;
  read.m_sName = m_sName;  // a table or a template leaves the name as it was
  const int ok = CTableFile::Read(path, "XPQ", [&](BYTE first, CArchive& ar) {
    if (first == 'X') return read.ESerialize(ar);
    CTableTitleParam title;
    const int done = first == 'P' ? title.CTableParam::ESerialize(ar) : title.ESerialize(ar);
    if (done) read.Add(title);
    return done;
  });
  if (!ok) return 0;
  *this = read;
  return 1;
}

int CJTableArray::SaveFile(const wchar_t* path) {
  return CTableFile::Save(path, CTableFile::KIND_TITLE_LIST, [&](CArchive& ar) { return ESerialize(ar); });
}
