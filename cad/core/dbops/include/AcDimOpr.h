#pragma once
// CAcDimOpr: dimension style records from JDimStyle values and drawing
// scales, arrow blocks, and lookups by name and prefix. A null database is
// the working database.
#include <afx.h>

#include "AcTextStyle.h"
#include "JStyle.h"
#include "PravikExport.h"
#include "acarray.h"
#include "dbmain.h"

class AcDbDimStyleTableRecord;

class PRAVIK_API CAcDimOpr {
public:
  CAcDimOpr() {}
  virtual ~CAcDimOpr();

  // A block of that name, else the host's predefined arrow, else the
  // drawing's user arrow of that name (an anonymous block holding a diagonal
  // stroke, made once per name and drawing). Null when the block table does
  // not open.
  static AcDbObjectId AddArrowId(const wchar_t* name, AcDbDatabase* db);
  // Writes the style's variables into a record open for write (lengths ×
  // scale); the record stays open.
  static void SetDimStyle(AcDbDimStyleTableRecord* record, const JDimStyle& style, double scale, AcDbDatabase* db);
  // The style named for the scale (or by a non-empty *name; an empty one
  // receives the composed name), made when absent: DIMLFAC f1/f2/f3 (a zero
  // divisor counts as 1), lengths × f2. created: 1 when made.
  static AcDbObjectId addDimStyle(JDimStyle& style, CAcTextStyle textStyle, double f1, double f2, double f3,
                                  AcDbDatabase* db, CString* name, int* created);
  // Styles whose names begin with the prefix (case counts); all for "".
  static AcArray<AcDbObjectId> GetDatabaseDimStyle(CString prefix, AcDbDatabase* db);
  static AcDbObjectId GetDimStyleId(const wchar_t* name, AcDbDatabase* db);
};
