// The drawing commands over 10,000 entities: ZK_SAVESVG of model space
// (goal: at most 500 ms) and ZK_DWGINS of the project's drawing up to the
// drag (goal: at most 300 ms; the drag is cancelled outside the timing).
#include <benchmark/benchmark.h>

#include "../support/bench_stop_main.h"

#include <filesystem>
#include <string>

#include <afxwin.h>
#include <zkwin.h>

#include "../support/bench_temp_folder.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "ProjFrame.h"
#include "STDGlobeInfo.h"
#include "ViewDirTree.h"
#include "arxHeaders.h"
#include "rxmfcapi.h"

namespace {

// Fills model space with rows of 100 entities, 10 units apart, starting at (at, at). Every fourth
// one is a circle: 10,000 entities make 7,500 lines and 2,500 circles in a 100 x 100 grid. With at
// = 0, i = 107 is a circle at (70, 10).
void AddEntities(AcDbDatabase* db, int count, double at) {
  AcDbBlockTable* table = nullptr;
  db->getBlockTable(table, AcDb::kForRead);
  AcDbBlockTableRecord* model = nullptr;
  table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
  table->close();
  for (int i = 0; i < count; i++) {
    const double x = at + (i % 100) * 10, y = at + (i / 100) * 10;
    AcDbEntity* e = i % 4 == 3 ? static_cast<AcDbEntity*>(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, 3))
                               : new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 8, y + (i % 3), 0));
    AcDbObjectId id;
    model->appendAcDbEntity(id, e);
    // The block table record owns the entity after the append, so it is closed here and not
    // deleted.
    e->close();
  }
  model->close();
}

// Prepares one drawing to save and one file to insert. ok becomes true only once the module has
// started, the project view is filled and the part is the current file.
struct Suite {
  BenchTempFolder root{"zk_bench_drawing_commands"};
  bool ok = false;
  std::string svg, folder, part;
  AcDbDatabase* db = nullptr;
  Suite() {
    if (root.path.empty()) return;
    setenv("ZK_REGISTRY_DIR", (root.path / "registry").c_str(), 1);
    STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/");
    svg = (root.path / "model.svg").string();
    folder = (root.path / "project").string();
    std::filesystem::create_directories(folder);
    part = folder + "/part.dwg";
    // the drawing to insert: 10,000 entities far from the origin
    AcDbDatabase source(true, true);
    AddEntities(&source, 10000, 10000);
    if (source.saveAs(CString(part.c_str())) != Acad::eOk) return;
    ZkSetScreenSize(1920, 1080);
    // Leaves bench.dwg as the only document, so the commands work on the filled database.
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    AddEntities(db, 10000, 0);
    acDocManager->addDocument(db, L"bench.dwg");
    ok = acrxEntryPoint(AcRx::kInitAppMsg, nullptr) == AcRx::kRetOK;
    if (!ok) return;
    acedGetAcadFrame()->ShowWindow(SW_SHOW);
    PravikGlobeInfo()->CreateProjDockBar(1);
    CProjFrame* frame = DYNAMIC_DOWNCAST(CProjFrame, PravikGlobeInfo()->GetProjFrame());
    if (!frame || frame->SetLeftView(L"project", CString(folder.c_str()), 1) < 0 || !frame->GetViewLeft()) {
      ok = false;
      return;
    }
    frame->GetViewLeft()->m_sCurFile = CString(part.c_str());
    // Setting the view's member stands in for picking the file in the tree; this confirms that
    // GetCurFile reports the same path.
    ok = CProjFrame::GetCurFile() == CString(part.c_str());
  }
  void Stop() {
    if (ok) acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr);
    ok = false;
  }
};

Suite& TheSuite() {
  static Suite suite;
  return suite;
}

// The lookup result is used unchecked, so the command must be registered; the benchmarks test
// suite.ok first. The lookup is part of the measured time.
void Run(const wchar_t* command) { acedRegCmds->lookupCmd(command)->functionAddr()(); }

void BM_SaveSvgOfTenThousandEntities(benchmark::State& state) {
  Suite& suite = TheSuite();
  if (!suite.ok) {
    state.SkipWithError("the module did not start");
    return;
  }
  // Every prompt during the loop gets OK and the same path, so each run writes to the same file.
  // The earlier answerer is put back after the loop.
  ZkAnswerer before = ZkSetAnswerer([&](const ZkPrompt&) {
    ZkAnswer a;
    a.id = IDOK;
    a.text = std::wstring(CString(suite.svg.c_str()).GetString());
    return a;
  });
  for (auto _ : state) Run(L"ZK_SAVESVG");
  ZkSetAnswerer(before);
  std::error_code ec;
  const auto size = std::filesystem::file_size(suite.svg, ec);
  // The error code form does not throw when the file is missing. 100,000 bytes is 10 per entity, a
  // floor that catches a nearly empty picture.
  if (ec || size < 100000) state.SkipWithError("no SVG of the model space");
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_DwgInsOfTenThousandEntitiesUpToTheDrag(benchmark::State& state) {
  Suite& suite = TheSuite();
  if (!suite.ok) {
    state.SkipWithError("the module did not start");
    return;
  }
  int drags = 0;
  // The drag's question stops the clock; Escape takes the insertion back.
  acedSetInputReader([&](std::wstring& line) {
    state.PauseTiming();
    ++drags;
    line = L"ESC";
    return true;
  });
  for (auto _ : state) {
    Run(L"ZK_DWGINS");
    // The clock was stopped inside the command by the reader, so it restarts only after the
    // command has returned and the cancelling is over.
    state.ResumeTiming();
  }
  // The reader holds references to state and drags, so it must be removed before this function
  // returns.
  acedSetInputReader(nullptr);
  // Each run must ask at least once: fewer than 5 drags in 5 iterations means that some run ended
  // before its drag and its time counts for nothing.
  if (drags < static_cast<int>(state.iterations())) state.SkipWithError("the drag was not reached");
}

}  // namespace

BENCHMARK(BM_SaveSvgOfTenThousandEntities)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DwgInsOfTenThousandEntitiesUpToTheDrag)->Unit(benchmark::kMillisecond)->Iterations(5);
// The module stops before the program's own objects go.
int main(int argc, char** argv) {
  return RunBenchmarksThenStop(argc, argv, [] { TheSuite().Stop(); });
}
