#pragma once
// DXF harness pieces: read a drawing from bytes, save it, and the seeds
// made by the suite's own drawing writer.
#include <dbents.h>
#include <dbmain.h>
#include <dbsymtb.h>

#include <memory>

#include "harness.h"

namespace zkfuzz {

// The drawing read from the bytes, or null when the reader refuses them.
inline std::unique_ptr<AcDbDatabase> ReadDxf(const std::string& bytes) {
  TempFile in(bytes, ".dxf");
  std::unique_ptr<AcDbDatabase> db(new AcDbDatabase(false, true));
  if (db->readDwgFile(in.wpath().c_str()) != Acad::eOk) return nullptr;
  return db;
}

// The drawing saved as DXF (without a backup).
inline std::string SaveDxf(AcDbDatabase& db) {
  TempFile out("", ".dxf");
  ZK_FUZZ_EXPECT(db.saveAs(out.wpath().c_str(), false) == Acad::eOk);
  return out.read();
}

inline void AddToModel(AcDbDatabase& db, AcDbEntity* e) {
  AcDbBlockTable* table = nullptr;
  db.getBlockTable(table, AcDb::kForRead);
  AcDbBlockTableRecord* model = nullptr;
  table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
  table->close();
  AcDbObjectId id;
  model->appendAcDbEntity(id, e);
  e->close();
  model->close();
}

inline void DxfSeeds(std::vector<std::string>& seeds) {
  AcDbDatabase empty(true, true);
  seeds.push_back(SaveDxf(empty));
  AcDbDatabase db(true, true);
  AddToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0)));
  AddToModel(db, new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2.5));
  AcDbText* t = new AcDbText(AcGePoint3d(2, 2, 0), L"标高", AcDbObjectId::kNull, 3.5, 0);
  AddToModel(db, t);
  seeds.push_back(SaveDxf(db));
}

}  // namespace zkfuzz
