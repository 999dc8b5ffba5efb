// Opening the options frame with five pages (each a page dialog), the saved
// tree position restored, and closing it, on a private install root.
#include <benchmark/benchmark.h>

#include <afxwin.h>
#include <wndzk.h>

#include "BillRecord.h"
#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "FrameOptions.h"
#include "STDGlobeInfo.h"
#include "ViewOptions.h"
#include "bench_temp_folder.h"

namespace {

const wchar_t* const kPages[] = {L"基础设置", L"用户图层", L"用户文字样式", L"标注样式", L"简化命令"};
const UINT kPageDialog = 9885;

struct PageDlg : public CDlgOptions {
  PageDlg() : CDlgOptions(kPageDialog) {}
};

template <int N>
void AddPage() {
  auto* frame = DYNAMIC_DOWNCAST(CFrameOptions, FrameGlobeInfo()->m_pOptionFrame);
  if (!frame) return;
  auto* view = new CViewOptions;
  view->m_sPageName = kPages[N];
  frame->AddView(nullptr, kPages[N], kPages[N], -1, view);
  auto* dlg = new PageDlg;
  dlg->Create(kPageDialog, view);
  view->SetDialog(dlg);
  dlg->ShowWindow(SW_SHOW);
  view->SizeView();
}

void BM_OpenAndCloseOptionsWithFivePages(benchmark::State& state) {
  BenchTempFolder root("zk-editor-frame");
  CSTDGlobeInfo* base = STDGlobeInfo();
  const CString savedRoot = base->m_sRootPath;
  base->SetRootPath(CString(root.path.c_str()) + L"/");
  const CFrameGlobeInfo saved = *FrameGlobeInfo();
  ZkDlgTemplate t(kPageDialog, L"", 0, 0, 240, 160, DS_SETFONT | DS_CONTROL | WS_CHILD, L"宋体", 9);
  t.GroupBox(L"比例", 1001, 6, 6, 220, 60);
  for (int i = 0; i < 6; i++) t.AutoCheckBox(L"选项", 1002 + i, 14, 20 + 12 * (i % 3), 80, 12);
  t.EditText(1010, 14, 80, 120, 14);
  AfxRegisterDialog(NULL, t);
  void (*adders[])() = {AddPage<0>, AddPage<1>, AddPage<2>, AddPage<3>, AddPage<4>};
  BillRecord& pages = FrameGlobeInfo()->m_OptionBinding.m_arrOpsLoad;
  pages.RemoveAll();
  for (int i = 0; i < 5; i++) {
    CString fn;
    fn.Format(L"BENCH_OPTIONS_ADD_%d", i);
    base->AddFunction(fn, adders[i], 0);
    BillItem item(kPages[i], L"TRUE", fn);
    pages.Add(item);
  }
  FrameGlobeInfo()->m_OptionBinding.m_bBindingFile = 1;
  CDataFile(FrameGlobeInfo()->GetSettFile()).SetData(L"FRAMEOPTIONS", L"TREEPOS", L"标注样式");
  for (auto _ : state) {
    CFrameOptions* frame = CFrameOptions::CreateFrame(FrameGlobeInfo()->m_pOptionFrame, nullptr);
    if (!frame) {
      state.SkipWithError("the frame did not open");
      break;
    }
    ZkPumpMessages();
    frame->DestroyWindow();
    ZkPumpMessages();
  }
  for (int i = 0; i < 5; i++) {
    CString fn;
    fn.Format(L"BENCH_OPTIONS_ADD_%d", i);
    base->DelFunction(fn, 0);
  }
  *FrameGlobeInfo() = saved;
  base->SetRootPath(savedRoot);
}
BENCHMARK(BM_OpenAndCloseOptionsWithFivePages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
