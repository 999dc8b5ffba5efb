#pragma once
// Script variables: typed values with captions, display and input kinds and
// default values, and the ordered list with its named default-value sets.
#include "JArray.h"

#include <Glimmerdock.h>
#include <IntArray.h>
#include <TableParam.h>

class JVariableArray;

class CORVASET_API JVariable {
 public:
  int m_nCust;            // input kind
  CString m_sReserve1;
  CString m_sReserve2;
  CString m_sName;
  CString m_sCaption;
  CString m_sUnit;
  int m_nType;            // 0 number, 1 text, 2 group, 3 table, 4 file, 5 group name
  int m_nStat;            // display kind, -1 after reset
  double m_dValue;
  CString m_sValue;
  CByteArray m_aByte;
  CString m_sReserve3;
  CString m_sReserve4;
  CString m_sReserve5;
  CTableParam m_cTable;
  JImageArray m_aImage;
  JVariableArray* m_pVarArray;  // owned: group members or default values
  int m_nReserve;
  int m_nCell[4];         // value cell of the grid; not stored
  int m_nMarker;          // not stored
  int m_nDisp1, m_nDisp2; // not stored
  JRect m_rcDisp;         // not stored
  int m_nID;              // not stored

  JVariable();
  JVariable(const JVariable& other);
  ~JVariable();
  JVariable& operator=(const JVariable& other);
  int operator==(const JVariable& other) const;
  int operator!=(const JVariable& other) const { return !(*this == other); }

  void Reset();
  // Writes version 4; reads 0 to 4.
  int ESerialize(CArchive& ar);

  CString GetValue() const;
  void SetValue(CString text);
  CString GetViewInfo() const;
  void GetDefaultValue(CStringArray& values) const;
  JVariableArray GetVarArray() const;
  void SetVarArray(const JVariableArray& list);

  static CString GetType(int code, CStringArray* names = NULL);
  static int GetType(CString text);
  static CString GetStat(int type, int code, CStringArray* names = NULL);
  static int GetStat(int type, CString text);
  static CString GetCust(int type, int code, CStringArray* names = NULL);
  static int GetCust(int type, CString text);
};

class CORVASET_API JVariableArray : public JArray<JVariable> {
 public:
  CString m_sTitle;
  CTableParam m_cDefault;   // named default-value sets, one per row
  int m_bBindFile;
  CString m_sBindPath;
  int m_nOption;            // 1 after reset
  CIntArray m_aStored;
  CIntArray m_aWork;        // not stored

  JVariableArray();
  JVariableArray(const JVariableArray& other);
  virtual ~JVariableArray();
  JVariableArray& operator=(const JVariableArray& other);

  void Reset();
  // Writes version 2; reads 0 to 2.
  int ESerialize(CArchive& ar);

  void GetDefaultValue(CStringArray& values, int mode) const;
  void SetDefaultValueByName(CString name);
  void AddDefaultValueByName(CString name);
  void DelDefaultValueByName(CString name);
  int FindVariableByValue(CString text, int cust) const;
  int GetVariableLastType(int type, int stat, int cust) const;
  int GetVariableByID(int id) const;
  void SetPointVarValue(const JPoint3dArray& points);
  int GetPointVarCount() const;
  void LoadDefaultFile(CString path);
  void SaveDefaultFile(CString path);
};
