// Split types and their list in "TrimDwg.xml".
#include "TrimDwgParam.h"

#include "VellitorEntry.h"
#include "XMLFile.h"

namespace {

// Keeps the settings of a split type, and separately the list of names, in the XML file named by
// VlTrimDwgFile. A type's values share one section with those of the other types and are told
// apart by a key prefix made from its name, so saving and loading must build that prefix alike.
// Saving sets the values in an opened CXMLFile and then calls save. Saving a type does not enter
// its name in the list; SaveTrimList does that.
const wchar_t kRoot[] = L"xmlRoot";
const wchar_t kTypes[] = L"Zarnek";
const wchar_t kList[] = L"TrimList";

// A character XML allows in an element name after its first one.
bool NameChar(unsigned c) {
  if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) return true;
  if (c == L'-' || c == L'.' || c == L'_') return true;
  if (c < 0x80) return false;
  return c == 0xB7 || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x203F && c <= 0x2040) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// A result other than 2 makes the callers return false before they read or set a value.
bool Open(CXMLFile& file) { return file.load(VlTrimDwgFile(), kRoot) == 2; }

}  // namespace

CString TrimKeyPrefix(const CString& name) {
  // XML does not let a name begin with a digit, a dash or a dot, hence the letter in front: "1:50"
  // becomes "A1_x003A_50".
  CString key = L"A";
  for (int i = 0; i < name.GetLength(); i++) {
    const unsigned c = (unsigned)name[i];
    if (NameChar(c)) {
      key += name[i];
    } else {
      CString code;
      // Where wchar_t has 16 bits, the halves of a surrogate pair fail NameChar and are written as
      // two separate codes.
      code.Format(c > 0xFFFF ? L"_x%08X_" : L"_x%04X_", c);
      key += code;
    }
  }
  return key;
}

CTrimDwgParam::CTrimDwgParam() : m_dScale(1.0), m_dAngle(0), m_dVer(0), m_dHor(0) {}

CTrimDwgParam::CTrimDwgParam(const CTrimDwgParam& other) { *this = other; }

CTrimDwgParam& CTrimDwgParam::operator=(const CTrimDwgParam& other) {
  if (this == &other) return *this;
  m_sName = other.m_sName;
  m_dScale = other.m_dScale;
  m_dAngle = other.m_dAngle;
  m_dVer = other.m_dVer;
  m_dHor = other.m_dHor;
  m_arrPoint.Copy(other.m_arrPoint);
  return *this;
}

CTrimDwgParam::~CTrimDwgParam() {}

bool CTrimDwgParam::SaveToXml() {
  CXMLFile file;
  if (!Open(file)) return false;
  const CString key = TrimKeyPrefix(m_sName);
  file.SetData(kTypes, key + L"m_dAngle", m_dAngle);
  file.SetData(kTypes, key + L"m_dScale", m_dScale);
  file.SetData(kTypes, key + L"m_dVer", m_dVer);
  file.SetData(kTypes, key + L"m_dHor", m_dHor);
  m_arrPoint.SaveAllDataToXML(kTypes, key + L"PointArray", file);
  return file.save(L"");
}

// True tells that the file was opened, not that the type was found in it; m_sName is left as it
// was.
bool CTrimDwgParam::LoadFromXml(CString name) {
  CXMLFile file;
  if (!Open(file)) return false;
  const CString key = TrimKeyPrefix(name);
  m_dAngle = file.GetData(kTypes, key + L"m_dAngle", m_dAngle);
  m_dScale = file.GetData(kTypes, key + L"m_dScale", m_dScale);
  m_dVer = file.GetData(kTypes, key + L"m_dVer", m_dVer);
  m_dHor = file.GetData(kTypes, key + L"m_dHor", m_dHor);
  std::wstring count, attr;
  // Without a stored count the points are not loaded, and m_arrPoint keeps what it held.
  if (file.GetNodeValue(kTypes, key + L"PointArraynCount", L"", count, L"", L"", attr) == 0)
    m_arrPoint.LoadAllDataToXML(kTypes, key + L"PointArray", file);
  return true;
}

bool SaveTrimList(CStringArray& names) {
  CXMLFile file;
  if (!Open(file)) return false;
  file.SaveAllDataToXML(names, kList, kList);
  return file.save(L"");
}

bool LoadTrimList(CStringArray& names) {
  // Emptied before the file is opened, so a failed load leaves an empty list rather than the old
  // names.
  names.RemoveAll();
  CXMLFile file;
  if (!Open(file)) return false;
  file.LoadAllDataToXML(names, kList, kList);
  return true;
}
