/*
 * Holds a record of named option values together with a switch and three file names, and moves
 * them as one unit between memory and an INI file. Saving and loading share section, prefix and
 * key names, so a key changed on one side must change on the other. Loading works on top of the
 * current state: a name must already be in the record to take a stored value.
 */
#include "OptionBinding.h"

#include "DataFile.h"

COptionBinding::COptionBinding() : m_bBindingFile(0) {}

// Fields are listed by hand here and in the assignment; a field added to the class has to go into
// both.
COptionBinding::COptionBinding(const COptionBinding& other)
    : m_arrOpsLoad(other.m_arrOpsLoad),
      m_bBindingFile(other.m_bBindingFile),
      m_sBindingFile(other.m_sBindingFile),
      m_sSystemFile(other.m_sSystemFile),
      m_sDefaultFile(other.m_sDefaultFile) {}

COptionBinding& COptionBinding::operator=(const COptionBinding& other) {
  if (this != &other) {
    m_arrOpsLoad = other.m_arrOpsLoad;
    m_bBindingFile = other.m_bBindingFile;
    m_sBindingFile = other.m_sBindingFile;
    m_sSystemFile = other.m_sSystemFile;
    m_sDefaultFile = other.m_sDefaultFile;
  }
  return *this;
}

COptionBinding::~COptionBinding() {}

// A cleared switch, an unknown page and a value other than TRUE all give the same 0.
int COptionBinding::IsOpsBinding(CString page) {
  if (!m_bBindingFile) return 0;
  const int i = m_arrOpsLoad.FindByName(page);
  if (i < 0) return 0;
  BillItem& item = m_arrOpsLoad.ElementAt(i);
  // Upper-cases the stored item itself, not a copy, so "true" matches and stays "TRUE" in the
  // record.
  item.m_sValue.MakeUpper();
  return item.m_sValue == L"TRUE" ? 1 : 0;
}

int COptionBinding::SaveDataToINI(CString section, CString prefix, CString file) {
  m_arrOpsLoad.SaveDataToINI(section, prefix + L"OPTIONSLOAD", file);
  CDataFile data(file);
  data.SetData(section, prefix + L"m_bBindingFile", m_bBindingFile);
  data.SetData(section, prefix + L"m_sBindingFile", (LPCWSTR)m_sBindingFile);
  data.SetData(section, prefix + L"m_sSystemFile", (LPCWSTR)m_sSystemFile);
  data.SetData(section, prefix + L"m_sDefaultFile", (LPCWSTR)m_sDefaultFile);
  return 1;
}

int COptionBinding::LoadDataToINI(CString section, CString prefix, CString file) {
  BillRecord stored;
  stored.LoadDataToINI(section, prefix + L"OPTIONSLOAD", file);
  // Names found only in the file are dropped, and names missing from the file keep their present
  // value.
  for (INT_PTR i = 0; i < m_arrOpsLoad.GetSize(); i++) {
    BillItem& item = m_arrOpsLoad.ElementAt(i);
    CString value;
    if (stored.GetValueByName(item.m_sName, value)) item.m_sValue = value;
  }
  CDataFile data(file);
  m_bBindingFile = data.GetData(section, prefix + L"m_bBindingFile", m_bBindingFile);
  m_sBindingFile = data.GetData(section, prefix + L"m_sBindingFile", m_sBindingFile);
  m_sSystemFile = data.GetData(section, prefix + L"m_sSystemFile", m_sSystemFile);
  m_sDefaultFile = data.GetData(section, prefix + L"m_sDefaultFile", m_sDefaultFile);
  return 1;
}
