// Entities to images: getArrayAndImage over 30,000 entities of mixed kinds
// (lines, polylines with arcs, texts, a few block references and solid
// hatches) in one drawing, by the list form without the progress window and
// by the whole-list form in place (inside a transaction that is aborted).
// Goal: the list form within 150 ms.
#include <benchmark/benchmark.h>

#include "AcJImage.h"
#include "arxHeaders.h"

namespace {
const int kEntities = 30000;

AcDbObjectId addTo(AcDbBlockTableRecord* space, AcDbEntity* e) {
  AcDbObjectId id;
  space->appendAcDbEntity(id, e);
  e->close();
  return id;
}

// 30,000 entities: per 100, 40 lines, 30 polylines with an arc, 26 texts,
// 2 block references (of a block of three entities) and 2 solid hatches.
struct Drawing {
  AcDbDatabase* db = nullptr;
  AcDbObjectIdArray ids;
  Drawing() {
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"bench.dwg");
    acDocManager->lockDocument(curDoc());
    AcDbBlockTable* bt = nullptr;
    db->getBlockTable(bt, AcDb::kForWrite);
    auto* blk = new AcDbBlockTableRecord;
    blk->setName(L"SEAT");
    AcDbObjectId blkId;
    bt->add(blkId, blk);
    addTo(blk, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)));
    addTo(blk, new AcDbCircle(AcGePoint3d(2, 2, 0), AcGeVector3d::kZAxis, 1));
    addTo(blk, new AcDbArc(AcGePoint3d(2, 2, 0), 2, 0, 3));
    blk->close();
    AcDbBlockTableRecord* ms = nullptr;
    bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
    bt->close();
    for (int i = 0; i < kEntities; ++i) {
      double x = (i % 200) * 10.0, y = (i / 200) * 10.0;
      int k = i % 100;
      AcDbEntity* e = nullptr;
      if (k < 40) {
        e = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 3, y + 4, 0));
      } else if (k < 70) {
        auto* p = new AcDbPolyline;
        p->addVertexAt(0, AcGePoint2d(x, y));
        p->addVertexAt(1, AcGePoint2d(x + 4, y), 0.5);
        p->addVertexAt(2, AcGePoint2d(x + 4, y + 4));
        p->addVertexAt(3, AcGePoint2d(x, y + 4));
        e = p;
      } else if (k < 96) {
        e = new AcDbText(AcGePoint3d(x, y, 0), L"Text 中文 12", AcDbObjectId(), 2.5, 0);
      } else if (k < 98) {
        e = new AcDbBlockReference(AcGePoint3d(x, y, 0), blkId);
      } else {
        auto* h = new AcDbHatch;
        h->setPattern(AcDbHatch::kPreDefined, L"SOLID");
        AcGePoint2dArray pts;
        pts.append(AcGePoint2d(x, y));
        pts.append(AcGePoint2d(x + 5, y));
        pts.append(AcGePoint2d(x + 5, y + 5));
        h->appendLoop(AcDbHatch::kExternal, pts, AcGeDoubleArray());
        e = h;
      }
      ids.append(addTo(ms, e));
    }
    ms->close();
  }
  ~Drawing() { acDocManager->closeAll(); }
};

Drawing& drawing() {
  static Drawing d;
  return d;
}

void BM_ListWithoutProgress(benchmark::State& state) {
  Drawing& d = drawing();
  for (auto _ : state) {
    JImageArray images;
    AcDbObjectIdArray out;
    CAcJImage::getArrayAndImage(out, images, d.ids, d.db, 0);
    benchmark::DoNotOptimize(images.GetSize());
    state.counters["images"] = (double)images.GetSize();
  }
}
BENCHMARK(BM_ListWithoutProgress)->Unit(benchmark::kMillisecond);

void BM_WholeListInPlace(benchmark::State& state) {
  Drawing& d = drawing();
  for (auto _ : state) {
    JImageArray images;
    CAcJImage::getArrayAndImage(images, d.ids, d.db, 0, 0);
    benchmark::DoNotOptimize(images.GetSize());
  }
}
BENCHMARK(BM_WholeListInPlace)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
