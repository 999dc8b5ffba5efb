// Ways out of a drawing: SaveSVGFile of 100,000 lines into a temporary
// folder (goal: within 1 s); AcDb2JScriptCode of 10,000 entities (lines,
// circles, texts and polylines on a grid) of the working drawing;
// StatDatabaseBlock over 10,000 references of 20 blocks (the entries and
// bill records of one call; peak memory reported by the counter "rss_mb").
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "AcDb2JsCode.h"
#include "AcJImage.h"
#include "BillStyle.h"
#include "JDatabase.h"
#include <sys/resource.h>
#include "arxHeaders.h"

namespace {
struct TempFolder {
  std::string path;
  // mkdtemp fills in the X's in place, so the template must be a writable array; the name is then
  // copied into path.
  TempFolder() {
    char tmpl[] = "/tmp/zk-bench-XXXXXX";
    path = mkdtemp(tmpl);
  }
  // Removes the folder with whatever the benchmark wrote there. The ! uses the result of system,
  // since a cast to void alone does not quiet GCC's unused-result warning.
  ~TempFolder() { (void)!system(("rm -rf '" + path + "'").c_str()); }
};

// A working drawing of its own for one benchmark, closed again at the end.
struct WorkingDrawing {
  // Not deleted here: the drawing is handed to the document manager, and the pointer is good only
  // while this object lives.
  AcDbDatabase* db;
  explicit WorkingDrawing(const wchar_t* name) {
    acDocManager->closeAll();
    // The first true fills in the default tables and model space, the second leaves the drawing
    // without a document until addDocument gives it one.
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, name);
    acDocManager->lockDocument(curDoc());
  }
  ~WorkingDrawing() {
    // Pairs with the lock taken in the constructor, and must come before the document is closed.
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
  }
};

void BM_SaveSVGFile_100000Lines(benchmark::State& state) {
  // Owns the lines, which are in no drawing; list holds only their addresses, so this vector must
  // outlive the timed loop.
  std::vector<std::unique_ptr<AcDbLine>> lines;
  AcArray<void*> list;
  for (int i = 0; i < 100000; ++i) {
    // A grid of 1000 x 100 short lines: i = 12345 starts at (345, 12).
    lines.emplace_back(new AcDbLine(AcGePoint3d(i % 1000, i / 1000, 0), AcGePoint3d(i % 1000 + 0.5, i / 1000 + 0.25, 0)));
    // Cycles through 1..255, keeping clear of 0 (by block) and 256 (by layer).
    lines.back()->setColorIndex(i % 255 + 1);
    list.append(lines.back().get());
  }
  TempFolder t;
  std::string file = t.path + "/lines.svg";
  CString path(std::wstring(file.begin(), file.end()).c_str());
  for (auto _ : state) {
    if (CAcJImage::SaveSVGFile(list, path) != 1) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveSVGFile_100000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AcDb2JScriptCode_10000Entities(benchmark::State& state) {
  WorkingDrawing drawing(L"bench.dwg");
  AcDbDatabase* db = drawing.db;
  AcDbBlockTable* bt = nullptr;
  db->getBlockTable(bt, AcDb::kForRead);
  AcDbBlockTableRecord* ms = nullptr;
  bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
  bt->close();
  AcDbObjectIdArray ids;
  for (int i = 0; i < 10000; ++i) {
    double x = (i % 100) * 7.5, y = (i / 100) * 5.25;
    AcDbEntity* e = nullptr;
    // The four kinds take turns, 2500 of each. As rows are 100 long, a column holds one kind: i =
    // 250 is a text at (375, 10.5).
    switch (i % 4) {
      case 0: e = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 3, y + 1.5, 0)); break;
      case 1: e = new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, 1 + i % 7); break;
      case 2: e = new AcDbText(AcGePoint3d(x, y, 0), L"标注 text", AcDbObjectId::kNull, 2.5, 0); break;
      default: {
        auto* p = new AcDbPolyline;
        p->addVertexAt(0, AcGePoint2d(x, y));
        p->addVertexAt(1, AcGePoint2d(x + 2, y));
        p->addVertexAt(2, AcGePoint2d(x + 2, y + 2), 0.5);
        e = p;
      }
    }
    AcDbObjectId id;
    ms->appendAcDbEntity(id, e);
    // The drawing owns the entity once appended; after the close only its id is used.
    e->close();
    ids.append(id);
  }
  // Model space and its entities must be closed before the timed loop, or opening them again by id
  // would be refused.
  ms->close();
  size_t lines = 0;
  for (auto _ : state) {
    // A new object in each pass, so the line count is that of one conversion.
    CJsCode code;
    code.m_ptBase = AcGePoint3d(1, 1, 0);
    CAcDb2JsCode::AcDb2JScriptCode(code, ids);
    lines = size_t(code.m_aCode.GetSize());
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_AcDb2JScriptCode_10000Entities)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StatDatabaseBlock_10000References(benchmark::State& state) {
  WorkingDrawing drawing(L"stat.dwg");
  AcDbDatabase* db = drawing.db;
  AcDbBlockTable* bt = nullptr;
  db->getBlockTable(bt, AcDb::kForWrite);
  AcDbObjectId blocks[20];
  for (int b = 0; b < 20; ++b) {
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(CString(L"B") + std::to_wstring(b).c_str());
    // The record goes into the table before it gets its lines, as entities can be appended only to
    // a record that is in a drawing; this also yields the id the references use.
    bt->add(blocks[b], rec);
    for (int k = 0; k < 3; ++k) {
      // Three upright lines at x = 0, 1 and 2, as high as b + 1, so the blocks differ in size: B4
      // is 2 wide and 5 high.
      auto* l = new AcDbLine(AcGePoint3d(k, 0, 0), AcGePoint3d(k, b + 1, 0));
      rec->appendAcDbEntity(l);
      l->close();
    }
    rec->close();
  }
  AcDbBlockTableRecord* ms = nullptr;
  bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
  bt->close();
  for (int i = 0; i < 10000; ++i) {
    // Each block gets 500 references; i = 1234 puts B14 at (340, 120).
    auto* r = new AcDbBlockReference(AcGePoint3d(i % 100 * 10, i / 100 * 10, 0), blocks[i % 20]);
    ms->appendAcDbEntity(r);
    r->close();
  }
  ms->close();
  int entries = 0;
  for (auto _ : state) {
    ImageSetupArray setups;
    CBillParam bill;
    CAcJImage::StatDatabaseBlock(setups, bill, db, 0);
    entries = int(setups.GetSize());
  }
  struct rusage use;
  getrusage(RUSAGE_SELF, &use);
  state.counters["entries"] = entries;
  // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process, so benchmarks run
  // earlier in the same process count too.
  state.counters["rss_mb"] = double(use.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_StatDatabaseBlock_10000References)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
