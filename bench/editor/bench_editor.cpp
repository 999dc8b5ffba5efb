// The script editor's speed goals: a 100,000-line GBK script of 5 MB loaded,
// 10,000 one-character insertions with undo and two attached views, a full
// paint of a 1280 x 1024 view of coloured lines, the keyword help looked up
// among 2,000 records at a caret placement, a 10,000-line selection copied
// and a 1,000-line script printed to PDF; in the edit view, Replace All of
// 10,000 words in 50,000 lines and of 20,000 in 100,000 (goals: the double
// text within 2.2 times the time, and within 3 times Python's per-line
// replace of the same text, measured in the same run), F3 through 100,000 lines without a match and
// one typed character with two attached views; paste and paint of long
// lines of 10 KB to 10 MB.
#include <afxext.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CCrystalEditView.h"
#include "CCrystalTextBuffer.h"
#include "CFindTextDlg.h"
#include "CCrystalTextView.h"
#include "ScriptKeyWord.h"

#include "../support/bench_long_lines.h"
#include "../support/bench_temp_folder.h"

namespace {

struct Buffer : CCrystalTextBuffer {
  ~Buffer() override { FreeAll(); }
};

// One line of script: Latin code with a Chinese comment, about 50 bytes.
std::string ScriptLine(int i) {
  return "  int v" + std::to_string(i) + " = Draw(x, y, " + std::to_string(i % 97) +
         "); // \xCD\xBC\xB2\xE3\xC7\xBD\xCC\xE5\xD6\xF9\xC1\xBA\xB0\xE5";
}

struct ScriptFile {
  BenchTempFolder tmp{"zkeditor"};
  const std::filesystem::path& dir = tmp.path;
  std::filesystem::path file = dir / "big.qnf";
  ScriptFile() {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 100000; ++i) out << ScriptLine(i) << "\r\n";
  }
};

void BM_LoadScript(benchmark::State& state) {
  ScriptFile f;
  for (auto _ : state) {
    Buffer b;
    if (!b.LoadFromFile(f.file.wstring().c_str())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(b.GetLineCount());
  }
  state.counters["bytes"] = (double)std::filesystem::file_size(f.file);
}
BENCHMARK(BM_LoadScript)->Unit(benchmark::kMillisecond);

// Views without windows: they hear every change as attached views do.
class QuietView : public CCrystalTextView {};

void BM_TypeWithUndo(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Buffer b;
    b.InitNew();
    QuietView v1, v2;
    b.AddView(&v1);
    b.AddView(&v2);
    state.ResumeTiming();
    int line = 0, pos = 0;
    for (int i = 0; i < 10000; ++i) {
      int el, ec;
      b.BeginUndoGroup(TRUE);
      b.InsertText(&v1, line, pos, i % 80 == 79 ? "\r" : "a", el, ec, CE_ACTION_TYPING);
      b.FlushUndoGroup(&v1);
      line = el;
      pos = ec;
    }
    state.PauseTiming();
    b.RemoveView(&v1);
    b.RemoveView(&v2);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TypeWithUndo)->Unit(benchmark::kMillisecond);

CCrystalTextBuffer* g_paintBuffer = nullptr;

// A run every four bytes, cycling through the script colours.
DWORD RunEveryFourBytes(CCrystalTextView& view, DWORD cookie, int line, CCrystalTextView::TEXTBLOCK* blocks,
                        int& count) {
  count = 0;
  if (!blocks) return cookie;
  const int n = view.GetLineLength(line);
  for (int i = 0; i < n; i += 4) blocks[count++] = {i, 6 + (i / 4) % 6};
  return cookie;
}

class CColourView : public CCrystalTextView {
  DECLARE_DYNCREATE(CColourView)

 public:
  CCrystalTextBuffer* LocateTextBuffer() override { return g_paintBuffer; }
  DWORD ParseLine(DWORD cookie, int line, TEXTBLOCK* blocks, int& count) override {
    return RunEveryFourBytes(*this, cookie, line, blocks, count);
  }
};
IMPLEMENT_DYNCREATE(CColourView, CCrystalTextView)

// A view of a text in a frame of its own, focused.
template <class View>
struct OpenViewOf {
  Buffer b;
  CFrameWnd* frame = nullptr;
  View* view = nullptr;
  explicit OpenViewOf(const std::string& text, const CRect& rc = CRect(0, 0, 800, 600)) {
    b.InitNew();
    int el, ec;
    b.InternalInsertText(nullptr, 0, 0, text.c_str(), el, ec);
    g_paintBuffer = &b;
    frame = new CFrameWnd;
    CCreateContext ctx;
    ctx.m_pNewViewClass = View::GetThisClass();
    frame->Create(NULL, L"Editor", WS_POPUP, rc, NULL, NULL, 0, &ctx);
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    frame->InitialUpdateFrame(NULL, TRUE);
    view = static_cast<View*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    frame->SetActiveView(view);
    view->SetFocus();
  }
  ~OpenViewOf() {
    frame->DestroyWindow();
    g_paintBuffer = nullptr;
  }
};
using OpenView = OpenViewOf<CColourView>;

// Script lines joined by CR.
std::string ScriptLines(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += ScriptLine(i) + (i + 1 < lines ? "\r" : "");
  return text;
}

void BM_PaintColouredView(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += ScriptLine(i) + (i % 3 ? "\t// more" : "") + "\r";
  OpenView o(text, CRect(0, 0, 1280, 1024));
  o.view->UpdateWindow();
  for (auto _ : state) {
    o.view->Invalidate(FALSE);
    o.view->UpdateWindow();
  }
}
BENCHMARK(BM_PaintColouredView)->Unit(benchmark::kMillisecond);

void BM_ShowToolTip2000Records(benchmark::State& state) {
  OpenView o(ScriptLines(10));
  CScriptKeyArray* keys = o.view->GetKeyArray();
  keys->RemoveAll();
  for (int i = 0; i < 2000; ++i) {
    CScriptKeyWord k;
    k.m_strKeyWord.Format(L"Draw%04d", i);
    k.m_strSecond = L"draws";
    k.m_strDescription = L"one<br>two";
    keys->Add(k);
  }
  CScriptKeyWord exact;
  exact.m_strKeyWord = L"Draw";
  exact.m_strSecond = L"the drawing call";
  keys->Add(exact);
  // The caret right after "Draw" of line 0: the exact record alone.
  o.view->SetCursorPos(CPoint(15, 0));
  for (auto _ : state) o.view->ShowToolTip();
}
BENCHMARK(BM_ShowToolTip2000Records)->Unit(benchmark::kMicrosecond);

void BM_Copy10000Lines(benchmark::State& state) {
  OpenView o(ScriptLines(10000));
  o.view->SelectAll();
  for (auto _ : state) o.view->Copy();
}
BENCHMARK(BM_Copy10000Lines)->Unit(benchmark::kMillisecond);

void BM_Print1000LinesToPdf(benchmark::State& state) {
  BenchTempFolder tmp{"zkprint"};
  OpenView o(ScriptLines(1000));
  std::wstring out = (tmp.path / "script.pdf").wstring();
  CZkUiScript ui;
  for (auto _ : state) {
    ui.PrintAnswer(out.c_str());
    o.view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  }
  state.counters["bytes"] = std::filesystem::exists(tmp.path / "script.pdf")
                                ? (double)std::filesystem::file_size(tmp.path / "script.pdf")
                                : 0;
}
BENCHMARK(BM_Print1000LinesToPdf)->Unit(benchmark::kMillisecond);

class CEditBenchView : public CCrystalEditView {
  DECLARE_DYNCREATE(CEditBenchView)

 public:
  CCrystalTextBuffer* LocateTextBuffer() override { return g_paintBuffer; }
};
IMPLEMENT_DYNCREATE(CEditBenchView, CCrystalEditView)

using OpenEditView = OpenViewOf<CEditBenchView>;

// Script lines, every fifth holding the word "Target".
std::string ReplaceText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += ScriptLine(i) + (i % 5 == 0 ? " Target" : "") + (i + 1 < lines ? "\r" : "");
  return text;
}

// The peer: Python's per-line replace of the same text (/usr/bin/python3,
// timed inside Python, the median of five runs); milliseconds, 0 when it
// cannot run.
double PythonPerLineReplaceMs(const std::string& text) {
  BenchTempFolder tmp{"zkreplace"};
  const std::filesystem::path file = tmp.path / "text.txt", script = tmp.path / "replace.py";
  std::ofstream(file, std::ios::binary) << text;
  std::ofstream(script) << "import sys, time\n"
                           "text = open(sys.argv[1], 'rb').read().decode('latin-1')\n"
                           "runs = []\n"
                           "for _ in range(5):\n"
                           "    t = time.perf_counter()\n"
                           "    out = [l.replace('Target', 'Goal') for l in text.split('\\r')]\n"
                           "    runs.append(time.perf_counter() - t)\n"
                           "print(sorted(runs)[2] * 1000)\n";
  const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  double ms = 0;
  if (fscanf(p, "%lf", &ms) != 1) ms = 0;
  pclose(p);
  return ms;
}

// Replace All of every fifth line's word in 50,000 and 100,000 lines, with
// the Python peer of each text; the second reports its time over the first's.
double g_replaceAll50000Ms = 0;
void BM_ReplaceAllWords(benchmark::State& state) {
  const int lines = (int)state.range(0);
  const std::string text = ReplaceText(lines);
  OpenEditView o(text);
  CZkUiScript ui;
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    o.b.FreeAll();
    o.b.InitNew();
    int el, ec;
    o.b.InternalInsertText(nullptr, 0, 0, text.c_str(), el, ec);
    o.view->SetCursorPos(CPoint(0, 0));
    // The time is the button's: opening and closing the dialog are not counted.
    double ms = 0;
    ui.OnDialog([&](CWnd* pDlg) {
      ZkEnterText(pDlg->GetDlgItem(IDC_EDIT_TEXT)->m_hWnd, L"Target");
      ZkEnterText(pDlg->GetDlgItem(IDC_EDIT_REPLACE_WITH)->m_hWnd, L"Goal");
      state.ResumeTiming();
      auto t0 = std::chrono::steady_clock::now();
      ZkPressButton(pDlg, IDC_EDIT_REPLACE_ALL);
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      state.PauseTiming();
      return IDCANCEL;
    });
    o.view->SendMessage(WM_COMMAND, ID_EDIT_REPLACE);
    times.push_back(ms);
    state.ResumeTiming();
  }
  int replaced = 0;
  for (int i = 0; i < o.b.GetLineCount(); ++i) {
    std::string line(o.b.GetLineChars(i), o.b.GetLineLength(i));
    if (line.find("Goal") != std::string::npos) ++replaced;
  }
  state.counters["replaced"] = replaced;
  if (replaced != lines / 5) state.SkipWithError("not every word was replaced");
  std::sort(times.begin(), times.end());
  const double ms = times.empty() ? 0 : times[times.size() / 2];
  const double python = PythonPerLineReplaceMs(text);
  state.counters["median_ms"] = ms;
  state.counters["python_ms"] = python;
  state.counters["ratio_to_python"] = python > 0 ? ms / python : 0;
  if (lines == 50000) g_replaceAll50000Ms = ms;
  if (lines == 100000 && g_replaceAll50000Ms > 0) state.counters["growth_from_50000"] = ms / g_replaceAll50000Ms;
}
BENCHMARK(BM_ReplaceAllWords)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_F3Through100000LinesWithoutMatch(benchmark::State& state) {
  OpenEditView o(ScriptLines(100000));
  CZkUiScript ui;
  ui.OnDialog([](CWnd* pDlg) {
    ZkEnterText(pDlg->GetDlgItem(IDC_EDIT_TEXT)->m_hWnd, L"NoSuchWord");
    return IDCANCEL;
  });
  o.view->SendMessage(WM_COMMAND, ID_EDIT_FIND);
  if (!o.view->HasLastSearch()) state.SkipWithError("no search");
  for (auto _ : state) o.view->SendMessage(WM_COMMAND, ID_EDIT_REPEAT);
}
BENCHMARK(BM_F3Through100000LinesWithoutMatch)->Unit(benchmark::kMillisecond);

// One typed character in a view with a second view attached; with the
// argument 1 the view also paints what changed, as the next pump would.
void BM_TypeCharacterTwoViews(benchmark::State& state) {
  OpenEditView o(ScriptLines(1000));
  QuietView second;
  o.b.AddView(&second);
  const CPoint at(10, 5);
  o.view->SetCursorPos(at);
  o.view->UpdateWindow();
  const bool paint = state.range(0) != 0;
  int typed = 0;
  for (auto _ : state) {
    o.view->SendMessage(WM_CHAR, 'a', 1);
    if (paint) o.view->UpdateWindow();
    // Lines stay script-sized: every 60 characters the line gets its text
    // back, outside the time.
    if (++typed % 60 == 0) {
      state.PauseTiming();
      o.b.InternalDeleteText(nullptr, at.y, at.x, at.y, at.x + 60);
      o.view->SetCursorPos(at);
      o.view->UpdateWindow();
      state.ResumeTiming();
    }
  }
  o.b.RemoveView(&second);
}
BENCHMARK(BM_TypeCharacterTwoViews)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Long lines: a paste of one line of 10 KB to 10 MB (and of 10 MB as 100
// lines of 100,000 bytes) into a coloured edit view, painted as the next
// pump would; then the first paint of the line scrolled to its middle, and
// a repaint there. Paste and first paint go with the line's length, the
// repaint with the screen's width.
class CColourEditView : public CCrystalEditView {
  DECLARE_DYNCREATE(CColourEditView)

 public:
  CCrystalTextBuffer* LocateTextBuffer() override { return g_paintBuffer; }
  DWORD ParseLine(DWORD cookie, int line, TEXTBLOCK* blocks, int& count) override {
    return RunEveryFourBytes(*this, cookie, line, blocks, count);
  }
};
IMPLEMENT_DYNCREATE(CColourEditView, CCrystalEditView)

// Letters with a tab every 64 bytes.
std::string LongLine(size_t n) {
  return RepeatedToLength("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk\t", n);
}

void BM_PasteLongLines(benchmark::State& state) {
  const size_t length = (size_t)state.range(0);
  const int lines = (int)state.range(1);
  const std::string text = JoinedLines(LongLine(length), lines);
  OpenViewOf<CColourEditView> o("", CRect(0, 0, 1280, 1024));
  o.view->PutToClipboard(text.c_str());
  o.view->UpdateWindow();
  for (auto _ : state) {
    o.view->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    o.view->UpdateWindow();
    state.PauseTiming();
    if (o.b.GetLineCount() != lines || o.b.GetLineLength(lines - 1) != (int)length)
      state.SkipWithError("the pasted text is not whole");
    o.view->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    o.view->UpdateWindow();
    state.ResumeTiming();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
  state.counters["ns_per_byte"] = PerByte((double)text.size());
}
BENCHMARK(BM_PasteLongLines)->Apply(LongLineSizes)->Unit(benchmark::kMillisecond);

// Argument 0: the first paint after a change of the line (its layout made);
// 1: a repaint of the same line.
void BM_PaintLongLine(benchmark::State& state) {
  const size_t length = (size_t)state.range(0);
  const bool repaint = state.range(1) != 0;
  OpenViewOf<CColourEditView> o(LongLine(length), CRect(0, 0, 1280, 1024));
  o.view->ScrollToChar(o.view->CalculateActualOffset(0, (int)length / 2));
  o.view->UpdateWindow();
  for (auto _ : state) {
    if (!repaint) {
      state.PauseTiming();
      int el, ec;
      o.b.InsertText(o.view, 0, 0, "x", el, ec);
      o.b.DeleteText(o.view, 0, 0, 0, 1);
      state.ResumeTiming();
    }
    o.view->Invalidate(FALSE);
    o.view->UpdateWindow();
  }
  state.counters["ns_per_byte"] = PerByte((double)length);
}
BENCHMARK(BM_PaintLongLine)
    ->ArgsProduct({{10000, 100000, 1000000, 10000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
