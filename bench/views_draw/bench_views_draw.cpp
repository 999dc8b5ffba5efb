// Goals: a 1024 x 768 drawing view of 5,000 images (lines, polylines, arcs,
// Chinese texts): full repaint <= 50 ms, one wheel step <= 50 ms, ObjectAt
// missing all of 10,000 images <= 5 ms; ParseLine over 10,000 lines of C
// <= 20 ms; SetScript of 5,000 lines <= 50 ms; paste of long lines (10 KB to
// 10 MB) in the script view, linear in their length, and their repaint.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "ViewDraw.h"
#include "ViewScript.h"
#include "../support/bench_long_lines.h"
#include "peak_memory.h"

namespace {

void Fill(CViewDraw* view, int count) {
  for (int i = 0; i < count; ++i) {
    const double x = (i % 100) * 20.0, y = (i / 100) * 15.0;
    switch (i % 4) {
      case 0:
        view->Add(new JLine(JPoint3d(x, y), JPoint3d(x + 15, y + (i % 7))));
        break;
      case 1: {
        JPoint3dArray pts;
        for (int k = 0; k < 5; ++k) pts.Add(JPoint3d(x + k * 3, y + (k % 2) * 4));
        view->Add(new JPolyLine(pts));
        break;
      }
      case 2:
        view->Add(new JArc(JPoint3d(x + 5, y + 5), 5, 0.0, 3.0));
        break;
      default:
        view->Add(new JText(JPoint3d(x, y), L"标注 A1", 0, 3, L"", 2.5, 1.0));
    }
  }
}

// A 1024 x 768 drawing view in a window of its own.
struct DrawHost {
  CWnd host;
  CViewDraw* view = nullptr;
  explicit DrawHost(int count) {
    host.CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1100, 850), nullptr, 0);
    view = new CViewDraw;
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1024, 768), &host, AFX_IDW_PANE_FIRST);
    Fill(view, count);
    view->Init();
  }
  ~DrawHost() { host.DestroyWindow(); }
};

void BM_FullRepaint(benchmark::State& state) {
  DrawHost h(5000);
  for (auto _ : state) h.view->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_WheelStep(benchmark::State& state) {
  DrawHost h(5000);
  h.view->SetFocus();
  int i = 0;
  for (auto _ : state) h.view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (i++ % 2) ? 120 : -120), MAKELPARAM(500, 400));
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);

void BM_ObjectAtMiss(benchmark::State& state) {
  DrawHost h(10000);
  const JPoint3d away(-5000, -5000, 0);
  for (auto _ : state) benchmark::DoNotOptimize(h.view->ObjectAt(away));
}
BENCHMARK(BM_ObjectAtMiss)->Unit(benchmark::kMillisecond);

struct ScriptHost {
  CFrameWnd* frame = nullptr;
  CViewScript* view = nullptr;
  ScriptHost() {
    frame = new CFrameWnd;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CViewScript);
    frame->Create(NULL, L"Script", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), NULL, NULL, 0, &ctx);
    view = static_cast<CViewScript*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    frame->InitialUpdateFrame(NULL, TRUE);
  }
  ~ScriptHost() { frame->DestroyWindow(); }
};

void CLines(CStringArray& a, int n) {
  const wchar_t* kinds[] = {
      L"#include <stdio.h>", L"int main(int argc, char** argv) { // 入口", L"  double x = 1.5e+3 * argc;",
      L"  /* 说明 */ const char* s = \"文字\\n\";", L"  for (int i = 0x10; i < 100; ++i) x += i;",
      L"  return (int)x; }"};
  a.RemoveAll();
  for (int i = 0; i < n; ++i) a.Add(kinds[i % 6]);
}

void BM_ParseLine(benchmark::State& state) {
  ScriptHost h;
  CStringArray lines;
  CLines(lines, 10000);
  h.view->SetScript(lines);
  std::vector<CCrystalTextView::TEXTBLOCK> buf(4096);
  for (auto _ : state) {
    DWORD cookie = 0;
    for (int i = 0; i < 10000; ++i) {
      int n = 0;
      cookie = h.view->ParseLine(cookie, i, buf.data(), n);
    }
    benchmark::DoNotOptimize(cookie);
  }
}
BENCHMARK(BM_ParseLine)->Unit(benchmark::kMillisecond);

void BM_SetScript(benchmark::State& state) {
  ScriptHost h;
  CStringArray lines;
  CLines(lines, 5000);
  for (auto _ : state) h.view->SetScript(lines);
}
BENCHMARK(BM_SetScript)->Unit(benchmark::kMillisecond);

// The script editor's own view (C/C++ colouring) given a paste of one long
// line of C of 10 KB to 10 MB, or of 10 MB as 100 lines of 100,000 bytes,
// painted as the next pump would; the line scrolled to its middle and
// painted again. The paste goes with the text's length, the repaint with
// the screen's width; the resident peak of the paste (the clipboard's text
// in both forms, the lines, the undo record, the layout) per byte.
void BM_ScriptViewPasteLongLines(benchmark::State& state) {
  const size_t length = (size_t)state.range(0);
  const int lines = (int)state.range(1);
  const std::string text =
      JoinedLines(RepeatedToLength("x = Draw(\"a\", 0x1F, 2.5e+3); /* b */ ", length), lines);
  ScriptHost h;
  h.frame->ShowWindow(SW_SHOW);
  h.view->OnNewDocument();
  h.view->SetFocus();
  h.view->PutToClipboard(text.c_str());
  h.view->UpdateWindow();
  CCrystalTextBuffer* b = h.view->GetTextBuffer();
  double repaintMs = 0, peakBytes = 0;
  for (auto _ : state) {
    ZkPeakMemory peak;
    const bool measured = peak.Start();
    h.view->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    h.view->UpdateWindow();
    state.PauseTiming();
    if (measured) peakBytes = peak.Bytes();
    if (b->GetLineCount() != lines || b->GetLineLength(lines - 1) != (int)length)
      state.SkipWithError("the pasted text is not whole");
    h.view->ScrollToChar(h.view->CalculateActualOffset(lines - 1, (int)length / 2));
    const auto t0 = std::chrono::steady_clock::now();
    h.view->Invalidate(FALSE);
    h.view->UpdateWindow();
    repaintMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    h.view->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    h.view->UpdateWindow();
    state.ResumeTiming();
  }
  state.counters["ns_per_byte"] = PerByte((double)text.size());
  state.counters["repaint_ms"] = repaintMs;
  state.counters["peak_bytes_per_byte"] = peakBytes / (double)text.size();
}
BENCHMARK(BM_ScriptViewPasteLongLines)->Apply(LongLineSizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
