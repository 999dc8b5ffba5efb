#pragma once
// A current drawing of its own for one benchmark: a new database made the
// locked current document, every document closed again afterwards.
#include "acdocman.h"

struct BenchDrawing {
  AcDbDatabase* db;
  BenchDrawing() {
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"bench.dwg");
    acDocManager->lockDocument(curDoc());
  }
  ~BenchDrawing() {
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
  }
  BenchDrawing(const BenchDrawing&) = delete;
  BenchDrawing& operator=(const BenchDrawing&) = delete;
};
