#pragma once
// Drawing-sheet sizes and sheet-frame settings: value classes with their
// INI forms (through CDataFile, on a path the caller gives). Keys: prefix +
// "Dis"/"Len" for an extra size; prefix + "Count" and numbered prefixes
// ("%s%d", from 1) for a list of them; "L", "B", "c", "a" and the extra
// sizes under prefix "Add" for a size; section "PaperSize" with "count"
// and "Size1"… for the list of size names.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "TableParam.h"
#include "VellitorExport.h"

class VELLITOR_API CPaperAddSize {
 public:
  CPaperAddSize();
  CPaperAddSize(const CPaperAddSize& other);
  CPaperAddSize& operator=(const CPaperAddSize& other);
  virtual ~CPaperAddSize();
  // Missing keys leave the fields as they were.
  void SaveAllDataToINI(CString section, CString prefix, CString path);
  void LoadAllDataToINI(CString section, CString prefix, CString path);

  CString Dis;
  double Len;
};

class VELLITOR_API PaperAddSizeArray : public CArray<CPaperAddSize, CPaperAddSize&> {
 public:
  PaperAddSizeArray();
  PaperAddSizeArray(const PaperAddSizeArray& other);
  PaperAddSizeArray& operator=(const PaperAddSizeArray& other);
  virtual ~PaperAddSizeArray();
  void SaveAllDataToINI(CString section, CString prefix, CString path);
  // Empties the array, then reads prefix + "Count" entries.
  void LoadAllDataToINI(CString section, CString prefix, CString path);
};

class VELLITOR_API CPaperSize {
 public:
  CPaperSize();
  CPaperSize(const CPaperSize& other);
  CPaperSize& operator=(const CPaperSize& other);
  virtual ~CPaperSize();
  void SaveAllDataToINI(CString section, CString path);
  void LoadAllDataToINI(CString section, CString path);
  // Appends the names "Size1"… "Size<count>" of section "PaperSize".
  static void LoadAllPaperSize(CStringArray& names, CString path);

  double L;
  double B;
  double c;
  double a;
  PaperAddSizeArray Add;
};

class VELLITOR_API CPaperFrameParam {
 public:
  CPaperFrameParam();
  CPaperFrameParam(const CPaperFrameParam& other);
  // Copies every field.
  CPaperFrameParam& operator=(const CPaperFrameParam& other);
  virtual ~CPaperFrameParam();

  CPaperSize m_cPaperSize;
  CTableParam m_cTable;
  CString m_sText1;
  CString m_sText2;
  int m_nValue1;
  int m_nValue2;
  int m_nValue3;
  double m_dValue1;
  double m_dValue2;
  double m_dValue3;
  double m_dValue4;
  double m_dValue5;
  double m_dValue6;
  double m_dValue7;
  double m_dValue8;
  double m_dValue9;
};

class VELLITOR_API CPaperParam : public CPaperFrameParam {
 public:
  CPaperParam();
  CPaperParam(const CPaperParam& other);
  CPaperParam& operator=(const CPaperParam& other);
  ~CPaperParam() override;

  double m_dWidth;
  double m_dHeight;
};

class VELLITOR_API CPaperParamArray : public CArray<CPaperParam, CPaperParam&> {
 public:
  CPaperParamArray();
  CPaperParamArray(const CPaperParamArray& other);
  CPaperParamArray& operator=(const CPaperParamArray& other);
  virtual ~CPaperParamArray();
  void Reset();
};
