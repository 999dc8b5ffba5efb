// Goals: the parameter dialog's refresh and its read-back of a script of
// 300 variables in three column pairs, each <= 30 ms (the automatic preview
// does both after every edit); the variable value dialog's fill with a
// 1,000 x 10 group table <= 100 ms. The parameter frame: from CreateFrame
// with three saved labels and a last script of 100 variables to the filled
// grid <= 300 ms; LoadFile with its refresh <= 50 ms.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "DataFile.h"
#include "DlgScriptDefVar.h"
#include "DlgScriptParam.h"
#include "EditorResources.h"
#include "FrameGlobeInfo.h"
#include "FrameParam.h"
#include "STDGlobeInfo.h"

namespace {

// Settings go to a private tree.
void PrivateRoot() {
  // Shared by the benchmarks of this process: the first successful call makes the folder and later
  // calls return at once. It stays empty when the folder can't be made, so the next call tries
  // again.
  static std::string root;
  if (!root.empty()) return;
  // A writable array, because mkdtemp puts the final name into it.
  char pattern[] = "/tmp/zk_bench_params_XXXXXX";
  if (!mkdtemp(pattern)) return;
  root = pattern;
  STDGlobeInfo()->SetRootPath(CString(root.c_str()) + L"/");
}

// Cycles through six kinds of variable, so 300 gives 50 of each, while 100 gives 17 of the first
// four kinds and 16 of the last two.
JScript BigScript(int count = 300) {
  JScript s;
  for (int i = 0; i < count; i++) {
    JVariable v;
    CString name;
    name.Format(L"v%d", i);
    v.m_sName = name;
    v.m_sCaption = name;
    switch (i % 6) {
      case 0: v.m_nType = 5; v.m_nStat = 0; v.m_nCust = 0; break;
      case 1: v.m_nType = 0; v.m_nStat = -2; v.m_dValue = 1; break;
      case 2: v.m_nType = 1; v.m_nStat = 0; v.m_sValue = L"文字"; break;
      case 3: {
        // The variable's own value is its index, while its list holds 0 to 4: v3 has a value from
        // the list, v9 does not.
        v.m_nType = 0; v.m_nStat = 2; v.m_dValue = i;
        JVariableArray list;
        for (int k = 0; k < 5; k++) {
          JVariable e;
          e.m_nType = 0;
          e.m_dValue = k;
          list.Add(e);
        }
        v.SetVarArray(list);
        break;
      }
      case 4: v.m_nType = 4; v.m_nStat = 2; v.m_nCust = 3; v.m_sValue = L"a.txt"; break;
      // Half the index gives values with a fraction here, such as 2.5 for v5.
      default: v.m_nType = 0; v.m_nStat = -1; v.m_dValue = i * 0.5; break;
    }
    s.m_aVariable.Add(v);
  }
  return s;
}

struct ParamHost {
  CWnd host;
  CDlgScriptParam* dlg = nullptr;
  ParamHost() {
    // Comes first, so that the dialog is created with the private root already set.
    PrivateRoot();
    host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), nullptr, 0);
    dlg = new CDlgScriptParam(&host);
    {
      // Lives just for the Create call and is gone before the dialog is sized and filled.
      CEditorResourceScope use;
      dlg->Create(CDlgScriptParam::IDD, &host);
    }
    dlg->MoveWindow(0, 0, 1000, 700);
    // Set before the script is handed over, so the three column pairs are already chosen when it
    // arrives.
    dlg->m_comboListCols.SetWindowText(L"3");
    JScript script = BigScript();
    // The script is passed in memory; the path is only a name and no file is put there.
    dlg->SetEditScript(script, L"/nonexistent/bench.qnf", 0);
  }
  ~ParamHost() {
    // The child window goes before its host, and the dialog object is deleted only once its window
    // is gone.
    dlg->DestroyWindow();
    delete dlg;
    host.DestroyWindow();
  }
};

void BM_ParamRefresh(benchmark::State& state) {
  // Built outside the loop, so creating the dialog and handing it the script are not timed.
  ParamHost h;
  for (auto _ : state) benchmark::DoNotOptimize(h.dlg->UpdateViewFromData(1));
}
BENCHMARK(BM_ParamRefresh)->Unit(benchmark::kMillisecond);

void BM_ParamReadBack(benchmark::State& state) {
  ParamHost h;
  for (auto _ : state) benchmark::DoNotOptimize(h.dlg->UpdateDataFromView());
}
BENCHMARK(BM_ParamReadBack)->Unit(benchmark::kMillisecond);

// The value dialog as a modeless window, filled again and again.
void BM_DefVarFillTable(benchmark::State& state) {
  PrivateRoot();
  CWnd host;
  host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), nullptr, 0);
  CDlgScriptDefVar dlg(&host);
  dlg.m_variable.m_nType = 2;
  dlg.m_variable.m_nStat = 0;
  dlg.m_bGroup = 1;
  // A reference into the dialog's own data, so the rows added below are what the timed call shows.
  CTableParam& table = dlg.m_aVariable.m_cDefault;
  for (int r = 0; r < 1000; r++) {
    RowCell row;
    for (int c = 0; c < 10; c++) {
      sCellText cell;
      // Every cell gets its own number: row 2, column 3 holds 23, and the last cell 9999.
      cell.sText.Format(L"%d", r * 10 + c);
      row.Add(cell);
    }
    table.Add(row);
  }
  // The counts are set by hand and must match the loops above before ReviseParam runs.
  table.nRow = 1000;
  table.nCol = 10;
  table.ReviseParam();
  {
    CEditorResourceScope use;
    dlg.Create(CDlgScriptDefVar::IDD, &host);
  }
  for (auto _ : state) benchmark::DoNotOptimize(dlg.UpdateViewFromData(dlg.m_aVariable, -1, 0));
  dlg.DestroyWindow();
  host.DestroyWindow();
}
BENCHMARK(BM_DefVarFillTable)->Unit(benchmark::kMillisecond);

// Sets the private root first, so the path returned is never one read before the switch.
std::string RootFolder() {
  PrivateRoot();
  return ZkNativePath(STDGlobeInfo()->m_sRootPath.GetString());
}

// A script of 100 variables saved in the private tree; its path.
CString FrameScript() {
  const std::string folder = RootFolder() + "/lib";
  // The -p lets the second benchmark find the folder already there, and the quotes keep a path
  // with spaces in one piece. A failing command gives an empty path.
  std::string mk = "mkdir -p '" + folder + "'";
  if (system(mk.c_str()) != 0) return CString();
  const CString path = CString(folder.c_str()) + L"/frame.qnf";
  JScript s = BigScript(100);
  JAction a;
  a.m_nKind = 3;
  s.m_aAction.Add(a);
  // Points at the single action added above.
  s.m_nCurAct = 0;
  s.m_bAutoPreview = 0;
  s.SaveFile(path, 0);
  return path;
}

// Three saved labels on the private tree, and the last script.
void SaveFrameState(const CString& script) {
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  // The count must match the loop below, and the current view must stay under it.
  sett.SetData(L"FrameParam", L"LEFTVIEW_COUNT", 3);
  sett.SetData(L"FrameParam", L"LEFTVIEW_CurView", 1);
  const CString root = STDGlobeInfo()->m_sRootPath;
  for (int i = 0; i < 3; i++) {
    CString k;
    // Serves as key prefix and title: label 0 has the key LEFTVIEWSTATE_0_sStartPath and the title
    // LEFTVIEWSTATE_0_.
    k.Format(L"LEFTVIEWSTATE_%d_", i);
    sett.SetData(L"FrameParam", k + L"sStartPath", root);
    sett.SetData(L"FrameParam", k + L"sCurFile", CString());
    sett.SetData(L"FrameParam", k + L"sTitle", k);
  }
  sett.SetData(L"FrameParam", L"Last_FilePath", script);
}

void BM_FrameParamOpen(benchmark::State& state) {
  const CString script = FrameScript();
  for (auto _ : state) {
    state.PauseTiming();
    // Written again every round, untimed, so each opening starts from the same state whatever the
    // last one left.
    SaveFrameState(script);
    CFrameParam* frame = nullptr;
    state.ResumeTiming();
    CFrameParam::CreateFrame(frame, nullptr);
    // Reads the grid inside the timed part, and gives 0 when there is no frame or no dialog.
    benchmark::DoNotOptimize(frame && frame->GetDialog() ? frame->GetDialog()->m_grid.GetRowCount() : 0);
    state.PauseTiming();
    if (frame) frame->DestroyWindow();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FrameParamOpen)->Unit(benchmark::kMillisecond);

void BM_FrameParamLoadFile(benchmark::State& state) {
  const CString script = FrameScript();
  CFrameParam* frame = nullptr;
  CFrameParam::CreateFrame(frame, nullptr);
  if (!frame) {
    state.SkipWithError("no frame");
    return;
  }
  for (auto _ : state) {
    // The same file is loaded every round into one frame opened beforehand, so the time leaves out
    // creating the window.
    frame->LoadFile(script);
    benchmark::DoNotOptimize(frame->GetDialog()->m_grid.GetRowCount());
  }
  frame->DestroyWindow();
}
BENCHMARK(BM_FrameParamLoadFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
