#pragma once
// CTrimDwgParam: one sheet split type (name, scale, angle, the two overlaps
// and the outline), kept in "TrimDwg.xml" under root "xmlRoot": the list of
// names in section "TrimList", the values in section "Zarnek" under keys
// "A" + name + field. A name that cannot stand in an element name (a blank,
// markup, "/") has those characters written as "_xHHHH_" in its keys; names
// that can stand there are kept as they are.
#include <afx.h>
#include <afxcoll.h>

#include "JGeometry.h"
#include "VellitorExport.h"

class VELLITOR_API CTrimDwgParam {
 public:
  CTrimDwgParam();
  CTrimDwgParam(const CTrimDwgParam& other);
  CTrimDwgParam& operator=(const CTrimDwgParam& other);
  virtual ~CTrimDwgParam();

  // Loads the file, writes the four values and the outline under this
  // type's name and saves the file; false (nothing written) when it cannot
  // be loaded.
  bool SaveToXml();
  // Reads what is stored under name; values not stored stay as they were
  // and the name field is not changed. False when the file cannot be loaded.
  bool LoadFromXml(CString name);

  CString m_sName;
  double m_dScale;
  double m_dAngle;
  double m_dVer;
  double m_dHor;
  JPoint3dArray m_arrPoint;
};

// The list of type names.
VELLITOR_API bool SaveTrimList(CStringArray& names);
VELLITOR_API bool LoadTrimList(CStringArray& names);
// The key prefix of a type: "A" + the name, characters an element name
// cannot hold written as "_xHHHH_".
VELLITOR_API CString TrimKeyPrefix(const CString& name);
