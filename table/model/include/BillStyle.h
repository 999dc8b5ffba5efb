#pragma once
// Bill styles: the columns in which bill records are shown and exchanged.
// BillColStyle is one column, BillStyle the ordered columns, CBillParam a
// whole bill (table name, records, style). Names compare exactly; lookups
// take the first match in order. XML forms as those of the bill records.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "BillRecord.h"
#include "GorselExport.h"

class GORSEL_API BillColStyle {
 public:
  int nDType;              // 1 check box, 2 choice from arsCmbItem, else text
  CString sDbName;
  CString sName;           // display name = name of the record items shown
  double dWidth;
  CString m_sDefault;
  int bExportExcel;        // 1
  CStringArray arsCmbItem; // choice texts
  int nColPosShowImage;    // -1

  BillColStyle();
  BillColStyle(const BillColStyle& o);
  BillColStyle& operator=(const BillColStyle& o);
  virtual ~BillColStyle() {}

  // Type, names, and widths within 0.0001; nothing else counts.
  int operator==(const BillColStyle& o) const;
  int operator!=(const BillColStyle& o) const { return !(*this == o); }

  void Reset();
  // The choice at index; empty outside the choices.
  CString GetView(int index) const;
  // The value read as a decimal integer (blanks and a sign allowed, 0 when
  // no digits), then its choice.
  CString GetView(CString value) const;
  // The index of the first choice equal to text, as "%d"; "-1" for none.
  CString GetValue(CString text) const;
  // "name|type|choice|choice...": sets the name (sDbName when the text is
  // empty) and the type, and appends the choices.
  void InitByCString(CString text);

  // Keys P+"nDType", "sDbName", "sName", "dWidth", "m_sDefault",
  // "bExportExcel", "nColPosShowImage", then the choices under
  // P+"arsCmbItem" ("nCount", "Item"+i). A missing key keeps the value; the
  // choices are replaced (reading stops at the first missing one).
  template <class XmlFile>
  int SaveAllDataToXML(CString section, CString prefix, XmlFile file) {
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nDType"), nDType);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"sDbName"), (LPCWSTR)sDbName);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"sName"), (LPCWSTR)sName);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"dWidth"), dWidth);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sDefault"), (LPCWSTR)m_sDefault);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"bExportExcel"), bExportExcel);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nColPosShowImage"), nColPosShowImage);
    const CString key = prefix + L"arsCmbItem";
    file.SetData((LPCWSTR)section, (LPCWSTR)(key + L"nCount"), (int)arsCmbItem.GetSize());
    for (INT_PTR i = 0; i < arsCmbItem.GetSize(); i++)
      file.SetData((LPCWSTR)section, (LPCWSTR)gorsel_bill::ItemPrefix(key, i), (LPCWSTR)arsCmbItem[i]);
    return 1;
  }
  template <class XmlFile>
  int LoadAllDataToXML(CString section, CString prefix, XmlFile file) {
    nDType = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nDType"), nDType);
    sDbName = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"sDbName"), sDbName);
    sName = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"sName"), sName);
    dWidth = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"dWidth"), dWidth);
    m_sDefault = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sDefault"), m_sDefault);
    bExportExcel = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"bExportExcel"), bExportExcel);
    nColPosShowImage = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nColPosShowImage"), nColPosShowImage);
    const CString key = prefix + L"arsCmbItem";
    const int count = file.GetData((LPCWSTR)section, (LPCWSTR)(key + L"nCount"), 0);
    arsCmbItem.RemoveAll();
    for (int i = 0; i < count; i++) {
      const CString item = gorsel_bill::ItemPrefix(key, i);
      if (!gorsel_bill::HasKey(file, section, item)) break;
      arsCmbItem.Add(file.GetData((LPCWSTR)section, (LPCWSTR)item, CString()));
    }
    return 1;
  }
  // Whether the file holds any key of a column under prefix.
  template <class File>
  static bool IsStored(File& file, const CString& section, const CString& prefix) {
    static const wchar_t* const keys[] = {L"nDType", L"sDbName", L"sName", L"dWidth", L"m_sDefault",
                                          L"bExportExcel", L"nColPosShowImage", L"arsCmbItemnCount"};
    for (const wchar_t* k : keys)
      if (gorsel_bill::HasKey(file, section, prefix + k)) return true;
    return false;
  }
};

class GORSEL_API BillStyle : public CArray<BillColStyle, const BillColStyle&> {
 public:
  BillStyle() {}
  BillStyle(const BillStyle& o);
  BillStyle& operator=(const BillStyle& o);
  virtual ~BillStyle() {}

  int operator==(const BillStyle& o) const;
  int operator!=(const BillStyle& o) const { return !(*this == o); }

  void Reset() { RemoveAll(); }
  // A copy of the first column of that name; a default column when none.
  BillColStyle GetStyleByName(CString name) const;
  BillColStyle GetStyleByDbName(CString dbName) const;
  void GetAllColName(CStringArray& names) const;
  // Part i of the value text becomes the item of column i; parts beyond
  // the columns are dropped.
  BillRecord GetBillRecordByValueString(CString values, CString separator) const;
  // The record's value of every column, joined by separator.
  CString SetBillRecordToValueString(BillRecord& record, CString separator) const;

  // P+"/nCount", then column i under P+"Item"+i. A stored count beyond the
  // columns present stops at the first column without any key.
  template <class XmlFile>
  int SaveAllDataToXML(CString section, CString prefix, XmlFile file) {
    gorsel_bill::SaveListXML(*this, section, prefix, file);
    return 1;
  }
  template <class XmlFile>
  int LoadAllDataToXML(CString section, CString prefix, XmlFile file) {
    gorsel_bill::LoadListXML<BillColStyle>(*this, section, prefix, file, BillColStyle::IsStored<XmlFile>);
    return 1;
  }
};

class GORSEL_API CBillParam {
 public:
  BillRecordArray arBillRecord;
  BillStyle stBillStyle;
  CString m_sTableName;

  CBillParam() {}
  CBillParam(const CBillParam& o);
  CBillParam& operator=(const CBillParam& o);
  virtual ~CBillParam() {}

  // Records and styles; the table name takes no part.
  int operator==(const CBillParam& o) const;
  int operator!=(const CBillParam& o) const { return !(*this == o); }

  void Reset();  // records and columns; the table name stays
  // Appends a column for every item name no column has yet.
  void GetStyleByRecord();

  // P+"m_sTableName", the records under P+"arBillRecord", the style under
  // P+"stBillStyle".
  template <class XmlFile>
  int SaveAllDataToXML(CString section, CString prefix, XmlFile file) {
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sTableName"), (LPCWSTR)m_sTableName);
    arBillRecord.SaveAllDataToXML(section, prefix + L"arBillRecord", file);
    stBillStyle.SaveAllDataToXML(section, prefix + L"stBillStyle", file);
    return 1;
  }
  template <class XmlFile>
  int LoadAllDataToXML(CString section, CString prefix, XmlFile file) {
    m_sTableName = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sTableName"), m_sTableName);
    arBillRecord.LoadAllDataToXML(section, prefix + L"arBillRecord", file);
    stBillStyle.LoadAllDataToXML(section, prefix + L"stBillStyle", file);
    return 1;
  }
};
