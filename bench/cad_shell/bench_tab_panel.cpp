// The entity tips and the document tab panel: the cursor monitor over 50
// entities under the aperture, 10 of them in two script groups of 20
// variables each (goal: at most 3 ms a call, it runs on every cursor move),
// and a tab click switching between two of ten open drawings (goal: at most
// 20 ms).
#include <benchmark/benchmark.h>

#include "../support/bench_stop_main.h"

#include <string>

#include <afxwin.h>
#include <zkwin.h>

#include "../support/bench_temp_folder.h"
#include "AcEntAdd.h"
#include "AcOpr.h"
#include "DlgTabPanel.h"
#include "JScript.h"
#include "JVariable.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "ZkDocData.h"
#include "arxHeaders.h"
#include "rxmfcapi.h"

namespace {

AcDbObjectId AddLine(AcDbDatabase* db, double y) {
  AcDbBlockTable* table = nullptr;
  db->getBlockTable(table, AcDb::kForRead);
  AcDbBlockTableRecord* model = nullptr;
  table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
  table->close();
  AcDbLine* line = new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0));
  AcDbObjectId id;
  model->appendAcDbEntity(id, line);
  line->close();
  model->close();
  return id;
}

// Builds a script with variables v0 to v19, all set to 12.5, and returns it in the string form
// that SaveString produces, ready to be stored on a group.
CString ScriptOfTwentyVariables() {
  JScript script;
  for (int i = 0; i < 20; i++) {
    JVariable var;
    var.m_sName.Format(L"v%d", i);
    var.m_sCaption.Format(L"变量%d", i);
    var.SetValue(L"12.5");
    script.m_aVariable.Add(var);
  }
  CString hex;
  script.SaveString(hex, 0);
  return hex;
}

// Fixture built once for both benchmarks: it fills the first drawing with lines and groups, opens
// the panel, then adds nine more drawings. The ids in under belong to that first drawing, so the
// tip benchmark has to make it current again.
struct Suite {
  BenchTempFolder root{"zk_bench_tab_panel"};
  bool ok = false;
  AcDbObjectIdArray under;
  CDlgTabPanel* panel = nullptr;
  Suite() {
    if (root.path.empty()) return;
    setenv("ZK_REGISTRY_DIR", (root.path / "registry").c_str(), 1);
    STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/");
    ZkSetScreenSize(1920, 1080);
    acDocManager->closeAll();
    AcDbDatabase* db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"bench.dwg");
    ok = acrxEntryPoint(AcRx::kInitAppMsg, nullptr) == AcRx::kRetOK;
    if (!ok) return;
    // The drawing is changed from outside any command, so its document has to be locked for as
    // long as entities and dictionaries are written.
    acDocManager->lockDocument(curDoc());
    const CString script = ScriptOfTwentyVariables();
    for (int g = 0; g < 2; g++) {
      AcDbObjectIdArray members;
      // Heights 0 to 4 for the first group and 5 to 9 for the second. The loose lines start at 20,
      // so no two lines coincide.
      for (int i = 0; i < 5; i++) members.append(AddLine(db, g * 5 + i));
      AcDbObjectId group = CAcEntAdd::AddGroup(members, db, g ? L"S2" : L"S1");
      CAcOpr::SetXDict(group, L"QuennitXDictRunPath", CString(L"C:\\s\\a.qnf"));
      // Both groups get the same text, so their variables share names and values and differ only
      // in the group they hang on.
      CAcOpr::SetXDict(group, L"QuennitXDict", script);
      under.append(members);
    }
    // Forty ungrouped lines bring the list to 50, after the 10 group members.
    for (int i = 0; i < 40; i++) under.append(AddLine(db, 20 + i));
    acDocManager->unlockDocument(curDoc());
    PravikGlobeInfo()->SetAttViewTip(1);

    acedGetAcadFrame()->ShowWindow(SW_SHOW);
    PravikGlobeInfo()->OpenPrjPanel();
    panel = PravikTabPanel();
    // Added once the panel is open, so it takes them in one by one. With bench.dwg they make the
    // ten drawings the click benchmark insists on.
    for (int i = 1; i < 10; i++) {
      std::wstring name = L"C:\\b\\drawing" + std::to_wstring(i) + L".dwg";
      acDocManager->addDocument(new AcDbDatabase(true, true), name.c_str());
    }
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

void BM_TipOfFiftyEntities(benchmark::State& state) {
  Suite& suite = TheSuite();
  if (!suite.ok) {
    state.SkipWithError("the module did not start");
    return;
  }
  // Adding drawings can leave another one current, so the first in the panel's list is activated.
  // Without a panel the current document is used as it is.
  acDocManager->setCurDocument(suite.panel ? suite.panel->m_arrDocs[0] : curDoc(), AcAp::kNone, true);
  CViewIPM monitor(false, nullptr);
  // Only the line at height 0 passes through this point. The monitor is handed all 50 ids as a
  // list, so the position does not limit how many it gets.
  const AcGePoint3d at(5, 0, 0);
  size_t length = 0;
  for (auto _ : state) {
    // Both outputs are reset on each pass, so a call that sets no tip leaves a length of 0 and not
    // the one before.
    bool append = false;
    ACHAR* tip = nullptr;
    monitor.monitorInputPoint(append, tip, curDoc(), true, at, at, suite.under, L"");
    length = tip ? wcslen(tip) : 0;
    benchmark::DoNotOptimize(tip);
  }
  // Header, 50 entity lines and the 40 variables once each.
  if (length < 1000) state.SkipWithError("the tip is too short");
  state.counters["chars"] = static_cast<double>(length);
}

void BM_TabClickBetweenTwoOfTen(benchmark::State& state) {
  Suite& suite = TheSuite();
  if (!suite.ok || !suite.panel || suite.panel->m_arrDocs.GetSize() != 10) {
    state.SkipWithError("no panel with ten drawings");
    return;
  }
  CTabCtrl& tabs = suite.panel->m_tabDocs;
  // The clicks go back and forth between tabs 3 and 7, so each one after the first aims at a tab
  // that is not current.
  int tab = 3;
  for (auto _ : state) {
    // The rectangle is in the tab control's client coordinates, matching the window handle the
    // click is sent to, and is fetched anew in case the tabs have moved.
    CRect r;
    tabs.GetItemRect(tab, &r);
    ZkClick(tabs.GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y);
    // The messages are handled inside the timed part, so the work the click sets off is counted
    // with it.
    ZkPumpMessages();
    state.PauseTiming();
    // Compared with the clock stopped. The break is needed because SkipWithError does not leave a
    // range-based loop by itself.
    if (curDoc() != suite.panel->m_arrDocs[tab]) {
      state.SkipWithError("the click did not switch");
      break;
    }
    tab = tab == 3 ? 7 : 3;
    ZkAdvanceAndPump(1000);  // no double click
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_TipOfFiftyEntities)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_TabClickBetweenTwoOfTen)->Unit(benchmark::kMillisecond)->Iterations(50);
// The module stops before the program's own objects go.
int main(int argc, char** argv) {
  return RunBenchmarksThenStop(argc, argv, [] { TheSuite().Stop(); });
}
