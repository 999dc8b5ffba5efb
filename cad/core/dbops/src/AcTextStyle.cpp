// CAcTextStyle: text style values bound to a text style record.
#include "AcTextStyle.h"

#include "dbsymtb.h"

namespace {
// Reads the record's X scale and fixed height; false when it does not open.
bool readRecord(AcDbObjectId id, double& xScale, double& fixedHeight) {
  // Both outputs are written only after the record opens, so callers keep their own values on
  // false.
  AcDbTextStyleTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return false;
  xScale = rec->xScale();
  fixedHeight = rec->textSize();
  rec->close();
  return true;
}
}  // namespace

// Takes both values as given, without reading the record, so they may differ from it.
CAcTextStyle::CAcTextStyle(double height, double widthFactor, AcDbObjectId id) : m_idTextStyle(id) {
  m_dHeight = height;
  m_dWidthFactor = widthFactor;
}

// Keeps the caller's height even if the style has a fixed one; only the width factor comes from
// the record.
CAcTextStyle::CAcTextStyle(double height, AcDbObjectId id) : m_idTextStyle(id) {
  m_dHeight = height;
  double xScale = 0, fixedHeight = 0;
  if (readRecord(id, xScale, fixedHeight)) m_dWidthFactor = xScale;
}

CAcTextStyle::CAcTextStyle(AcDbObjectId id) : m_idTextStyle(id) {
  double xScale = 0, fixedHeight = 0;
  if (readRecord(id, xScale, fixedHeight)) {
    m_dWidthFactor = xScale;
    // This is 0 for a style without a fixed height.
    m_dHeight = fixedHeight;
  }
}

CAcTextStyle::~CAcTextStyle() {}

CAcTextStyle CAcTextStyle::GetTextStyle(const wchar_t* name, AcDbDatabase* db) {
  if (!db) db = acdbHostApplicationServices()->workingDatabase();
  AcDbObjectId id;
  AcDbTextStyleTable* table = nullptr;
  if (db && name && db->getTextStyleTable(table, AcDb::kForRead) == Acad::eOk) {
    if (table->getAt(name, id) != Acad::eOk) id.setNull();
    table->close();
  }
  // The table is already closed here. An unknown name arrives as a null id, which opens no record,
  // so neither value is set from one.
  return CAcTextStyle(id);
}
