// Opening the options frame with five pages (each a page dialog), the saved
// tree position restored, and closing it, on a private install root. The
// script editor frame: creating it with its eleven views, opening a script
// of 10 actions x 2,000 lines, and reading its texts back (as before every
// run and save).
#include <benchmark/benchmark.h>

#include <afxwin.h>
#include <wndzk.h>

#include "BillRecord.h"
#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "FrameOptions.h"
#include "FrameScript.h"
#include "JScript.h"
#include "STDGlobeInfo.h"
#include "ViewOptions.h"
#include "bench_temp_folder.h"

namespace {

// The names double as view labels, as page names in the options record, and as the saved tree
// position, so that position must be spelled exactly as one of them.
const wchar_t* const kPages[] = {L"基础设置", L"用户图层", L"用户文字样式", L"标注样式", L"简化命令"};
const UINT kPageDialog = 9885;

struct PageDlg : public CDlgOptions {
  PageDlg() : CDlgOptions(kPageDialog) {}
};

// The adders array holds plain functions without arguments, so the page index comes in as a
// template argument and the frame is found through the global pointer. A null pointer or a frame
// of another class makes the call do nothing.
template <int N>
void AddPage() {
  auto* frame = DYNAMIC_DOWNCAST(CFrameOptions, FrameGlobeInfo()->m_pOptionFrame);
  if (!frame) return;
  auto* view = new CViewOptions;
  view->m_sPageName = kPages[N];
  frame->AddView(nullptr, kPages[N], kPages[N], -1, view);
  auto* dlg = new PageDlg;
  // The dialog's parent is the view, so AddView has to be given the view before this call.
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
  // Taken before the page list and the binding flag change, so assigning it back at the end undoes
  // both.
  const CFrameGlobeInfo saved = *FrameGlobeInfo();
  // Registered under the id that PageDlg passes to its base, and styled as a child so that it can
  // sit inside a view. The registration has to come before the first AddPage call.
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
    // Ties a page to its adder by name: BENCH_OPTIONS_ADD_3 stands for AddPage<3>, the page of
    // kPages[3]. The cleanup builds the names with the same format, so both must change together.
    fn.Format(L"BENCH_OPTIONS_ADD_%d", i);
    base->AddFunction(fn, adders[i], 0);
    BillItem item(kPages[i], L"TRUE", fn);
    pages.Add(item);
  }
  FrameGlobeInfo()->m_OptionBinding.m_bBindingFile = 1;
  // The position is kPages[3], so restoring it has to go past the first page. It is written after
  // the root was switched.
  CDataFile(FrameGlobeInfo()->GetSettFile()).SetData(L"FRAMEOPTIONS", L"TREEPOS", L"标注样式");
  for (auto _ : state) {
    CFrameOptions* frame = CFrameOptions::CreateFrame(FrameGlobeInfo()->m_pOptionFrame, nullptr);
    if (!frame) {
      // Leaves the loop rather than the function, so the cleanup below still runs.
      state.SkipWithError("the frame did not open");
      break;
    }
    ZkPumpMessages();
    frame->DestroyWindow();
    // Both pumps are inside the timed part, so messages posted by opening and by closing count
    // towards the result.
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

// A private install root for one benchmark.
class ScopedRoot {
 public:
  // The globals are copied in the initializer list, before the body switches the root.
  explicit ScopedRoot(const char* prefix) : m_folder(prefix), m_saved(*FrameGlobeInfo()) {
    m_savedRoot = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(CString(m_folder.path.c_str()) + L"/");
  }
  // The body runs before the members are destroyed, so the old root is back in place before the
  // folder object goes.
  ~ScopedRoot() {
    *FrameGlobeInfo() = m_saved;
    STDGlobeInfo()->SetRootPath(m_savedRoot);
  }
  CString File(const char* name) const { return CString((m_folder.path / name).c_str()); }

 private:
  BenchTempFolder m_folder;
  CFrameGlobeInfo m_saved;
  CString m_savedRoot;
};

// 10 actions of 2,000 lines of ordinary script code each.
JScript LargeScript() {
  JScript script;
  for (int a = 0; a < 10; a++) {
    JAction action;
    action.m_sName.Format(L"动作%d", a);
    for (int i = 0; i < 2000; i++) {
      CString line;
      line.Format(L"double v%d = width * %d + height / 3.5; // 第%d行", i, i, i);
      action.m_aCode.Add(line);
    }
    script.m_aAction.Add(action);
  }
  script.m_nCurAct = 0;
  return script;
}

void BM_ScriptEditorCreateWithElevenViews(benchmark::State& state) {
  ScopedRoot root("zk-editor-frame");
  for (auto _ : state) {
    // Cleared every round, so the null check below cannot pass on the pointer of the round before.
    CFrameScript* frame = nullptr;
    CFrameScript::CreateFrame(frame, nullptr);
    if (!frame) {
      state.SkipWithError("the editor did not open");
      break;
    }
    // Closing is kept out of the time; the loop measures creation alone.
    state.PauseTiming();
    frame->DestroyWindow();
    ZkPumpMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScriptEditorCreateWithElevenViews)->Unit(benchmark::kMillisecond);

void BM_ScriptEditorOpenTenActionsOf2000Lines(benchmark::State& state) {
  ScopedRoot root("zk-editor-frame");
  // Two files of the same script: opening the file that is open does nothing.
  const CString paths[2] = {root.File("a.qnf"), root.File("b.qnf")};
  for (const CString& path : paths) {
    JScript script = LargeScript();
    script.SaveFile(path, 0);
  }
  CFrameScript* frame = nullptr;
  CFrameScript::CreateFrame(frame, nullptr);
  if (!frame) {
    state.SkipWithError("the editor did not open");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    // The index runs 0, 1, 0, 1, so each call names the file that is not open.
    frame->SetFilePath(paths[n++ % 2]);
    // One tab per action is expected, so a count other than 10 means the load failed.
    if (frame->GetTabCount() != 10) {
      state.SkipWithError("the script was not opened");
      break;
    }
  }
  frame->DestroyWindow();
  ZkPumpMessages();
}
BENCHMARK(BM_ScriptEditorOpenTenActionsOf2000Lines)->Unit(benchmark::kMillisecond);

void BM_ScriptEditorReadTextsBack(benchmark::State& state) {
  ScopedRoot root("zk-editor-frame");
  CFrameScript* frame = nullptr;
  CFrameScript::CreateFrame(frame, nullptr);
  if (!frame) {
    state.SkipWithError("the editor did not open");
    return;
  }
  JScript script = LargeScript();
  frame->SetEditScript(script, CString());
  for (auto _ : state) {
    // Nothing is edited between rounds, so each one reads the same texts into the frame's own
    // script.
    frame->UpdateDataFromView(frame->m_script, 1);
    // Index 9 is the last action and relies on LargeScript making ten.
    benchmark::DoNotOptimize(frame->m_script.m_aAction[9].m_aCode.GetSize());
  }
  frame->SetModified(0);
  frame->DestroyWindow();
  ZkPumpMessages();
}
BENCHMARK(BM_ScriptEditorReadTextsBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
