// Sheet sizes and frame settings in INI files.
#include "PaperSize.h"

#include <cwchar>

#include "DataFile.h"

namespace {

// Passed as the default so that an absent key can be told from one stored with empty text: an
// empty text differs from this mark and is taken over as a value.
const wchar_t kMissing[] = L"\x01";

CString Numbered(const CString& prefix, int i) {
  CString s;
  s.Format(L"%s%d", (LPCWSTR)prefix, i);
  return s;
}

// A missing key leaves the value as it was.
void Read(CDataFile& file, const CString& section, const CString& key, double& value) {
  const CString text = file.GetData(section, key, CString(kMissing));
  // wcstod takes the leading number only, so "12.5mm" gives 12.5. Text that does not begin with a
  // number gives 0 and does replace the old value; only an absent key keeps it.
  if (text != kMissing) value = wcstod(text, nullptr);
}

void Read(CDataFile& file, const CString& section, const CString& key, CString& value) {
  const CString text = file.GetData(section, key, CString(kMissing));
  if (text != kMissing) value = text;
}

}  // namespace

// ---- extra sizes

CPaperAddSize::CPaperAddSize() : Len(0) {}
CPaperAddSize::CPaperAddSize(const CPaperAddSize& other) : Dis(other.Dis), Len(other.Len) {}
CPaperAddSize& CPaperAddSize::operator=(const CPaperAddSize& other) {
  Dis = other.Dis;
  Len = other.Len;
  return *this;
}
CPaperAddSize::~CPaperAddSize() {}

// The prefix keeps several entries apart in one section: with the prefix Add1 the keys are Add1Dis
// and Add1Len.
void CPaperAddSize::SaveAllDataToINI(CString section, CString prefix, CString path) {
  CDataFile file(path);
  file.SetData(section, prefix + L"Dis", (LPCWSTR)Dis);
  file.SetData(section, prefix + L"Len", Len);
}

void CPaperAddSize::LoadAllDataToINI(CString section, CString prefix, CString path) {
  CDataFile file(path);
  Read(file, section, prefix + L"Dis", Dis);
  Read(file, section, prefix + L"Len", Len);
}

PaperAddSizeArray::PaperAddSizeArray() {}
// The CArray base cannot be copied, so it starts empty and the assignment fills it entry by entry.
PaperAddSizeArray::PaperAddSizeArray(const PaperAddSizeArray& other) : CArray() { *this = other; }
PaperAddSizeArray& PaperAddSizeArray::operator=(const PaperAddSizeArray& other) {
  // Without this test RemoveAll would empty the source of a self-assignment before the loop reads
  // it.
  if (this == &other) return *this;
  RemoveAll();
  for (INT_PTR i = 0; i < other.GetSize(); i++) {
    CPaperAddSize entry = other[i];
    Add(entry);
  }
  return *this;
}
PaperAddSizeArray::~PaperAddSizeArray() {}

// Entries are numbered from 1: two entries under the prefix Add give AddCount=2, then Add1Dis,
// Add1Len, Add2Dis and Add2Len. Keys left by a longer earlier list are not removed here; loading
// ignores them because it stops at the count.
void PaperAddSizeArray::SaveAllDataToINI(CString section, CString prefix, CString path) {
  CDataFile(path).SetData(section, prefix + L"Count", (int)GetSize());
  for (INT_PTR i = 0; i < GetSize(); i++) ElementAt(i).SaveAllDataToINI(section, Numbered(prefix, (int)i + 1), path);
}

// Replaces the current entries. A missing or negative count leaves the array empty, and a number
// without keys still adds an entry, with empty Dis and Len 0.
void PaperAddSizeArray::LoadAllDataToINI(CString section, CString prefix, CString path) {
  RemoveAll();
  const int count = CDataFile(path).GetData(section, prefix + L"Count", 0);
  for (int i = 1; i <= count; i++) {
    CPaperAddSize entry;
    entry.LoadAllDataToINI(section, Numbered(prefix, i), path);
    Add(entry);
  }
}

// ---- sizes

CPaperSize::CPaperSize() : L(0), B(0), c(0), a(0) {}
// The numbers have no value until the assignment sets them, so a new field must be added to
// operator= as well.
CPaperSize::CPaperSize(const CPaperSize& other) { *this = other; }
CPaperSize& CPaperSize::operator=(const CPaperSize& other) {
  if (this == &other) return *this;
  L = other.L;
  B = other.B;
  c = other.c;
  a = other.a;
  Add = other.Add;
  return *this;
}
CPaperSize::~CPaperSize() {}

void CPaperSize::SaveAllDataToINI(CString section, CString path) {
  CDataFile file(path);
  file.SetData(section, L"L", L);
  file.SetData(section, L"B", B);
  file.SetData(section, L"c", c);
  file.SetData(section, L"a", a);
  Add.SaveAllDataToINI(section, L"Add", path);
}

// The four numbers keep their present values when their keys are missing, but the extra sizes do
// not: without an AddCount key the list ends up empty.
void CPaperSize::LoadAllDataToINI(CString section, CString path) {
  CDataFile file(path);
  Read(file, section, L"L", L);
  Read(file, section, L"B", B);
  Read(file, section, L"c", c);
  Read(file, section, L"a", a);
  Add.LoadAllDataToINI(section, L"Add", path);
}

// Names are appended and the array is not cleared first. A missing SizeN adds an empty name, so in
// an array that began empty Size3 is at index 2 whatever the file lacks.
void CPaperSize::LoadAllPaperSize(CStringArray& names, CString path) {
  CDataFile file(path);
  const int count = file.GetData(L"PaperSize", L"count", 0);
  for (int i = 1; i <= count; i++) names.Add(file.GetData(L"PaperSize", Numbered(L"Size", i), CString()));
}

// ---- frame settings

CPaperFrameParam::CPaperFrameParam()
    : m_nValue1(0), m_nValue2(0), m_nValue3(0), m_dValue1(0), m_dValue2(0), m_dValue3(0), m_dValue4(6.0),
      m_dValue5(6.0), m_dValue6(6.0), m_dValue7(6.0), m_dValue8(0), m_dValue9(0) {}

// The default constructor runs first, then operator= copies field by field. A field left out there
// would silently keep its default in each copy.
CPaperFrameParam::CPaperFrameParam(const CPaperFrameParam& other) : CPaperFrameParam() { *this = other; }

CPaperFrameParam& CPaperFrameParam::operator=(const CPaperFrameParam& other) {
  if (this == &other) return *this;
  m_cPaperSize = other.m_cPaperSize;
  m_cTable = other.m_cTable;
  m_sText1 = other.m_sText1;
  m_sText2 = other.m_sText2;
  m_nValue1 = other.m_nValue1;
  m_nValue2 = other.m_nValue2;
  m_nValue3 = other.m_nValue3;
  m_dValue1 = other.m_dValue1;
  m_dValue2 = other.m_dValue2;
  m_dValue3 = other.m_dValue3;
  m_dValue4 = other.m_dValue4;
  m_dValue5 = other.m_dValue5;
  m_dValue6 = other.m_dValue6;
  m_dValue7 = other.m_dValue7;
  m_dValue8 = other.m_dValue8;
  m_dValue9 = other.m_dValue9;
  return *this;
}

CPaperFrameParam::~CPaperFrameParam() {}

CPaperParam::CPaperParam() : m_dWidth(500.0), m_dHeight(500.0) {}
CPaperParam::CPaperParam(const CPaperParam& other) : CPaperFrameParam(other) {
  m_dWidth = other.m_dWidth;
  m_dHeight = other.m_dHeight;
}
// Needs no self-assignment test of its own: the base part returns early and copying the two sizes
// onto themselves changes nothing.
CPaperParam& CPaperParam::operator=(const CPaperParam& other) {
  CPaperFrameParam::operator=(other);
  m_dWidth = other.m_dWidth;
  m_dHeight = other.m_dHeight;
  return *this;
}
CPaperParam::~CPaperParam() {}

CPaperParamArray::CPaperParamArray() {}
CPaperParamArray::CPaperParamArray(const CPaperParamArray& other) : CArray() { *this = other; }
CPaperParamArray& CPaperParamArray::operator=(const CPaperParamArray& other) {
  if (this == &other) return *this;
  RemoveAll();
  for (INT_PTR i = 0; i < other.GetSize(); i++) {
    CPaperParam entry = other[i];
    Add(entry);
  }
  return *this;
}
CPaperParamArray::~CPaperParamArray() {}
void CPaperParamArray::Reset() { RemoveAll(); }
