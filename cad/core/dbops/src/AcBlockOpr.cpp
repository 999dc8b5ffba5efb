// CAcBlockOpr: block names.
#include "AcBlockOpr.h"

#include "dbsymtb.h"

// Looks names up in a database's block table and finds a free one by counting up; each method
// opens the table for read and closes it again, and a null database gives 0, a null id or an empty
// name.
CAcBlockOpr::~CAcBlockOpr() {}

int CAcBlockOpr::hasBlockName(CString name, AcDbDatabase* database) {
  AcDbBlockTable* table = nullptr;
  if (!database || database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return 0;
  bool has = table->has(name);
  table->close();
  return has ? 1 : 0;
}

AcDbObjectId CAcBlockOpr::getBlockID(CString name, AcDbDatabase* database) {
  AcDbBlockTable* table = nullptr;
  if (!database || database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  if (table->getAt(name, id) != Acad::eOk) id.setNull();
  table->close();
  return id;
}

CString CAcBlockOpr::getBlockName(CString prefix, AcDbDatabase* database) {
  if (!database) return CString();
  CString candidate;
  candidate.Format(L"%s", (LPCWSTR)prefix);
  AcDbBlockTable* table = nullptr;
  if (database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return candidate;
  // The bare prefix is tried first: with Door and Door1 taken, the answer is Door2.
  for (int n = 1; table->has(candidate); ++n) candidate.Format(L"%s%d", (LPCWSTR)prefix, n);
  table->close();
  return candidate;
}
