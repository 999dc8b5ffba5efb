#pragma once
// CAcBlockOpr: operations on the block table. The name members live here;
// a block made under a made-up name takes it from getBlockName.
#include <afx.h>

#include "PravikExport.h"
#include "dbmain.h"

class PRAVIK_API CAcBlockOpr {
public:
  CAcBlockOpr() {}
  virtual ~CAcBlockOpr();

  // 1 when the block table holds the name; 0 otherwise or when it does not open.
  static int hasBlockName(CString name, AcDbDatabase* database);
  // The record's id; null when the name is absent or the table does not open.
  static AcDbObjectId getBlockID(CString name, AcDbDatabase* database);
  // The prefix, else prefix1, prefix2 ...: the first the table does not
  // hold. Empty for a null database; the prefix when the table does not open.
  static CString getBlockName(CString prefix, AcDbDatabase* database);
};
