// Drawing a script's output: CAcJImage::DrawScriptOut of 10,000 images -
// 7,890 lines, 1,000 polylines with bulges, 1,000 texts, 100 dimensions and
// 10 block references - into the working drawing, styles first. Each run
// starts from a new drawing holding the referenced block and a fresh copy
// of the output (the conversion rewrites the output's scale names). The
// settings tree is a temporary folder of the benchmark's own.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>

#include "AcJImage.h"
#include "JDatabase.h"
#include "STDGlobeInfo.h"
#include "arxHeaders.h"

namespace {
const int kTexts = 1000;
const int kPolylines = 1000;
const int kDims = 100;
const int kBlocks = 10;
// What is left of 10,000 after the other kinds: 10000 - 1000 - 1000 - 100 - 10 = 7890. Changing
// another count shifts this one and keeps the total.
const int kLines = 10000 - kTexts - kPolylines - kDims - kBlocks;

// Drops the drawings of the run before, then makes the new one the current document. The block
// record joins the table before its line is appended, and table, line and record are each closed,
// since an object left open for write would block later opens.
AcDbDatabase* freshDrawing() {
  acDocManager->closeAll();
  auto* db = new AcDbDatabase(true, true);
  acDocManager->addDocument(db, L"bench.dwg");
  acDocManager->lockDocument(curDoc());
  AcDbBlockTable* bt = nullptr;
  db->getBlockTable(bt, AcDb::kForWrite);
  auto* rec = new AcDbBlockTableRecord;
  rec->setName(L"SEAT");
  bt->add(rec);
  bt->close();
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 5, 0));
  rec->appendAcDbEntity(line);
  line->close();
  rec->close();
  return db;
}

JDatabase makeOutput() {
  JDatabase out;
  out.m_aLayer.Add(JLayer(L"轮廓", L"轮廓", 1));
  out.m_aLayer.Add(JLayer(L"标注", L"标注", 3));
  out.m_aFont.Add(JFont(L"正文", L"ZKBODY", L"宋体", 3, 0.8));
  out.m_aDimScale.Add(JDimScale(L"标注0", L"ZKD", 1, 100, 1));
  for (int i = 0; i < kLines; ++i) {
    double x = (i % 100) * 10.0, y = (i / 100) * 10.0;
    out.AddImgToDb(new JLine(JPoint3d(x, y, 0), JPoint3d(x + 3, y + 4, 0), L"轮廓"));
  }
  for (int i = 0; i < kPolylines; ++i) {
    JPoint3dArray pts;
    double x = (i % 50) * 20.0, y = 2000 + (i / 50) * 20.0;
    pts.Add(JPoint3d(x, y, 0));
    pts.Add(JPoint3d(x + 10, y, 0));
    pts.Add(JPoint3d(x + 10, y + 10, 0));
    pts.Add(JPoint3d(x, y + 10, 0));
    auto* p = new JPolyLine(pts, 0.0, 1);
    p->m_aBulge.Add(0.4);
    p->m_aBulge.Add(0);
    p->m_aBulge.Add(-0.4);
    p->m_sLayer = L"轮廓";
    out.AddImgToDb(p);
  }
  for (int i = 0; i < kTexts; ++i) {
    double x = (i % 50) * 30.0, y = 3000 + (i / 50) * 10.0;
    out.AddImgToDb(new JText(JPoint3d(x, y, 0), L"文字 Text 12", 0, 3, L"ZKBODY", 3, 0.8));
  }
  for (int i = 0; i < kDims; ++i) {
    auto* d = new JDimLinear(0, JPoint3d(i * 20.0, -50, 0), JPoint3d(i * 20.0 + 15, -50, 0),
                             JPoint3d(i * 20.0, -60, 0), 0.0);
    // Names the dimension scale added to m_aDimScale above; the two strings have to stay the same,
    // as do the layer names and the ZKBODY of the texts.
    d->m_sSymbol = L"标注0";
    d->m_sLayer = L"标注";
    out.AddImgToDb(d);
  }
  // SEAT is the block record freshDrawing puts into each new drawing, so the name must match
  // there.
  for (int i = 0; i < kBlocks; ++i) out.AddImgToDb(new JBlock(L"SEAT", JPoint3d(i * 10.0, -100, 0), 0.0));
  return out;
}

struct SettingsRoot {
  SettingsRoot() {
    char pattern[] = "/tmp/zk_bench_draw_XXXXXX";
    dir = mkdtemp(pattern);
    STDGlobeInfo()->SetRootPath((dir + "/").c_str());
  }
  ~SettingsRoot() { (void)!system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

void BM_DrawScriptOut(benchmark::State& state) {
  SettingsRoot root;
  // Built once and const: each run converts its own copy, made while the timer is paused.
  const JDatabase model = makeOutput();
  for (auto _ : state) {
    state.PauseTiming();
    freshDrawing();
    JDatabase output(model);
    AcArray<AcDbObjectId> ids;
    state.ResumeTiming();
    CAcJImage::DrawScriptOut(ids, output, nullptr);
    benchmark::DoNotOptimize(ids.length());
    // Overwritten in each run, so the figure reported is the number of ids the last run gave back.
    state.counters["entities"] = ids.length();
  }
  // Closes the last run's drawing while the settings folder still exists; root removes it on
  // return.
  acDocManager->closeAll();
}
BENCHMARK(BM_DrawScriptOut)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}  // namespace

BENCHMARK_MAIN();
