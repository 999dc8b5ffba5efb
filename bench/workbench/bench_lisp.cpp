// "TURN" of a 2,000-line Lisp file (goal: 300 ms or less): the conversion
// alone, and the dialog's button, which also fills the form tree and the
// two edits.
#include <benchmark/benchmark.h>

#include <afxwin.h>
#include <stdlib.h>
#include <unistd.h>
#include <wndzk.h>

#include <string>

#include "DlgLisp2Script.h"
#include "LispTranslator.h"

// Four kinds of line take turns by i % 4, so 2,000 lines hold 500 of each: an assignment with
// nested arithmetic, a command with a trailing comment, a conditional and a distance.
static CString MakeLispFile(int lines) {
  CString text;
  for (int i = 0; i < lines; ++i) {
    switch (i % 4) {
      case 0: text.AppendFormat(L"(setq p%d (polar p1 (dtr %d) (* (+ a %d) 2)))\n", i, i, i); break;
      case 1: text.AppendFormat(L"(command \"line\" p1 p%d \"c\") ; edge %d\n", i, i); break;
      case 2: text.AppendFormat(L"(if (> a %d) (setq b (strcat \"x\" (itoa %d))) (princ))\n", i, i); break;
      default: text.AppendFormat(L"(setq d%d (distance (list 0 %d 0) p1))\n", i, i); break;
    }
  }
  return text;
}

static void BM_TurnLispFile(benchmark::State& state) {
  // The text is built before the loop, so only the conversion is timed.
  const CString text = MakeLispFile(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ConvertLispToScript(text));
}
BENCHMARK(BM_TurnLispFile)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_TurnInTheDialog(benchmark::State& state) {
  CString text = MakeLispFile(static_cast<int>(state.range(0)));
  // A multi-line edit control breaks lines at CR LF, not at a lone LF.
  text.Replace(L"\n", L"\r\n");
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char dir[] = "/tmp/zk_workbench_bench_XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string kept = std::string(dir) + "/kept.txt";
  {
    // The inner block ends the dialog's life before the file and folder are removed.
    CDlgLisp2Script dlg;
    dlg.m_sFilePath = CString(kept.c_str());
    if (!dlg.Create(NULL)) {
      state.SkipWithError("the dialog was not made");
      return;
    }
    dlg.SetDlgItemText(CDlgLisp2Script::IDC_LISP_TEXT, text);
    // The text is set once, so every press converts the same input.
    for (auto _ : state) ZkPressButton(&dlg, CDlgLisp2Script::IDC_TURN);
    state.counters["tree items"] = dlg.m_treeForms.GetCount();
    dlg.DestroyWindow();
  }
  // rmdir only removes an empty folder, so the file has to go first.
  unlink(kept.c_str());
  rmdir(dir);
}
BENCHMARK(BM_TurnInTheDialog)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
