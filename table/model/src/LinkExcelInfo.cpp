// The Excel link record and its text and archive forms.
#include "LinkExcelInfo.h"

#include <StringOpr.h>

#include <cwchar>

#include "ArchiveGuard.h"

namespace {

const wchar_t kMarker[] = L"Morlacke_Link_Excel";
const wchar_t kSeparator[] = L"=|=";

// Reading stops at the first character that is no digit, and a text without digits gives 0, not
// the unset value -1.
int ToInt(const CString& text) { return (int)std::wcstol(text, NULL, 10); }

}  // namespace

CLinkExcelInfo& CLinkExcelInfo::operator=(const CLinkExcelInfo& o) {
  if (this == &o) return *this;
  sFilePath = o.sFilePath;
  nSheet = o.nSheet;
  nExtra1 = o.nExtra1;
  nExtra2 = o.nExtra2;
  nExtra3 = o.nExtra3;
  nExtra4 = o.nExtra4;
  nStartRow = o.nStartRow;
  nEndRow = o.nEndRow;
  nStartCol = o.nStartCol;
  nEndCol = o.nEndCol;
  return *this;
}

CLinkExcelInfo::~CLinkExcelInfo() { Reset(); }

// In the numbers -1 means not set; IsSelectRange depends on this value.
void CLinkExcelInfo::Reset() {
  sFilePath.Empty();
  nSheet = nExtra1 = nExtra2 = nExtra3 = nExtra4 = -1;
  nStartRow = nEndRow = nStartCol = nEndCol = -1;
}

int CLinkExcelInfo::IsLinkExcel() const { return sFilePath.IsEmpty() ? 0 : 1; }

// All four bounds must be set and neither end may lie before its start. Equal start and end count
// as a range of one row or column.
int CLinkExcelInfo::IsSelectRange() const {
  if (nStartRow == -1 || nEndRow == -1 || nStartCol == -1 || nEndCol == -1) return 0;
  return nEndRow >= nStartRow && nEndCol >= nStartCol ? 1 : 0;
}

// The order is marker, path, sheet, start row, end row, start column, end column, and LoadString
// reads by position. The four extra numbers are not written.
CString CLinkExcelInfo::SaveString() const {
  CString text(kMarker);
  text += kSeparator;
  text += sFilePath;
  const int numbers[] = {nSheet, nStartRow, nEndRow, nStartCol, nEndCol};
  for (int n : numbers) {
    text += kSeparator;
    text += CStringOpr::TrimZero((double)n, -1, 1);
  }
  return text;
}

// Fields whose parts are missing keep their old values, so Reset the record first when it is
// reused. The result is 0 only when the text splits into no parts at all.
int CLinkExcelInfo::LoadString(CString text) {
  CStringArray parts;
  CStringOpr::SpliteStrToAry(text, kSeparator, parts);
  if (parts.GetSize() == 0) return 0;
  int* numbers[] = {&nSheet, &nStartRow, &nEndRow, &nStartCol, &nEndCol, &nExtra1, &nExtra2, &nExtra3, &nExtra4};
  // Part 0 is the marker, which is not checked.
  if (parts.GetSize() > 1) sFilePath = parts[1];
  // Part i goes to number i - 2, and the limit of 11 matches the nine pointers above; change both
  // together.
  for (INT_PTR i = 2; i < parts.GetSize() && i < 11; i++) *numbers[i - 2] = ToInt(parts[i]);
  return 1;
}

// The four extra numbers are not stored either, so a load leaves them alone.
int CLinkExcelInfo::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)0 << sFilePath << nSheet << nStartRow << nEndRow << nStartCol << nEndCol;
      return true;
    }
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    ar >> sFilePath >> nSheet >> nStartRow >> nEndRow >> nStartCol >> nEndCol;
    return true;
  });
}
