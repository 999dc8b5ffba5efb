// Goals: the parameter dialog's refresh and its read-back of a script of
// 300 variables in three column pairs, each <= 30 ms (the automatic preview
// does both after every edit); the variable value dialog's fill with a
// 1,000 x 10 group table <= 100 ms.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "DlgScriptDefVar.h"
#include "DlgScriptParam.h"
#include "EditorResources.h"
#include "STDGlobeInfo.h"

namespace {

// Settings go to a private tree.
void PrivateRoot() {
  static std::string root;
  if (!root.empty()) return;
  char pattern[] = "/tmp/zk_bench_params_XXXXXX";
  if (!mkdtemp(pattern)) return;
  root = pattern;
  STDGlobeInfo()->SetRootPath(CString(root.c_str()) + L"/");
}

JScript BigScript() {
  JScript s;
  for (int i = 0; i < 300; i++) {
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
    PrivateRoot();
    host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), nullptr, 0);
    dlg = new CDlgScriptParam(&host);
    {
      CEditorResourceScope use;
      dlg->Create(CDlgScriptParam::IDD, &host);
    }
    dlg->MoveWindow(0, 0, 1000, 700);
    dlg->m_comboListCols.SetWindowText(L"3");
    JScript script = BigScript();
    dlg->SetEditScript(script, L"/nonexistent/bench.qnf", 0);
  }
  ~ParamHost() {
    dlg->DestroyWindow();
    delete dlg;
    host.DestroyWindow();
  }
};

void BM_ParamRefresh(benchmark::State& state) {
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
  CTableParam& table = dlg.m_aVariable.m_cDefault;
  for (int r = 0; r < 1000; r++) {
    RowCell row;
    for (int c = 0; c < 10; c++) {
      sCellText cell;
      cell.sText.Format(L"%d", r * 10 + c);
      row.Add(cell);
    }
    table.Add(row);
  }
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

}  // namespace

BENCHMARK_MAIN();
