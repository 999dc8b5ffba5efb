// The readers of text from outside, each at 1, 10 and 100 times a typical
// input: a ".mni" picture menu (a typical one: 5 groups of 30 buttons), the
// store's local list (100 installed packages), the Lisp translator (300 forms,
// about 17 KB), the grid's text load and text paste (100 rows of 10 fields)
// and a table's delimited text (500 rows of 5 cells). Each run is a child
// process of its own, so its time and its peak memory above what it held
// before are its alone; the counters say "MB" (that peak), "us_per_unit"
// (the time per button, entry, form, line or row) and "cpu_us_per_unit" (the
// processor time of it, which a loaded machine disturbs less).
#include <benchmark/benchmark.h>

#include <afxole.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <STDGlobeInfo.h>
#include <zkwin.h>

#include "GridCtrl.h"
#include "ImgMenu.h"
#include "LispTranslator.h"
#include "QnsArray.h"
#include "TableParam.h"
#include "../support/bench_files.h"

namespace bench_readers {

std::string g_root;

bool Setup() {
  if (!g_root.empty()) return true;
  char pattern[] = "/tmp/zk_bench_readers_XXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_root = pattern;
  // The inputs go with the program (the measured children leave by _exit).
  atexit([] {
    if (system(("rm -rf '" + g_root + "'").c_str()) != 0) {}
  });
  if (system(("mkdir -p '" + g_root + "/Support/Location' '" + g_root + "/Support/QnStore'").c_str()) != 0)
    return false;
  STDGlobeInfo()->SetRootPath(CString(g_root.c_str()) + L"/");
  ZkSetAnswerer([](const ZkPrompt& p) { return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""}; });
  return true;
}

CString W(const std::string& rel) { return CString((g_root + "/" + rel).c_str()); }

long Kb(const char* field) {
  FILE* f = fopen("/proc/self/status", "r");
  long kb = 0;
  char line[256];
  const size_t n = strlen(field);
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, field, n) == 0) kb = atol(line + n);
  if (f) fclose(f);
  return kb;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs work in a child; its seconds (wall and processor) and its peak memory
// (MB) above what it held when work began.
bool InChild(const std::function<void()>& work, double& seconds, double& cpu, double& mb) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    // The peak starts again from what the process holds now.
    const int clear = open("/proc/self/clear_refs", O_WRONLY);
    if (clear >= 0) {
      if (write(clear, "5", 1) != 1) _exit(3);
      close(clear);
    }
    const long before = Kb("VmRSS:");
    const double c0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double c = CpuSeconds() - c0;
    const double m = (Kb("VmHWM:") - before) / 1024.0;
    double out[3] = {s, c, m};
    if (write(fds[1], out, sizeof out) != sizeof out) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  double in[3] = {0, 0, 0};
  const bool ok = read(fds[0], in, sizeof in) == sizeof in;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  seconds = in[0];
  cpu = in[1];
  mb = in[2];
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs one reader at a scale: prepare (in this process) makes the input and
// answers the units it holds; work reads it in a child.
void Measure(benchmark::State& state, const std::function<long(int)>& prepare,
             const std::function<void()>& work) {
  if (!Setup()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const int scale = (int)state.range(0);
  const long units = prepare(scale);
  double seconds = 0, cpu = 0, mb = 0;
  for (auto _ : state) {
    if (!InChild(work, seconds, cpu, mb)) {
      state.SkipWithError("the child failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["MB"] = mb;
  state.counters["us_per_unit"] = seconds * 1e6 / (double)units;
  state.counters["cpu_us_per_unit"] = cpu * 1e6 / (double)units;
}

// --- the readers ----------------------------------------------------------------------

void Mni(benchmark::State& state) {
  Measure(
      state,
      [](int scale) {
        // Half the buttons name scripts not there in a folder of 200 others
        // (in other case, so it is looked up without case), half scripts in
        // a folder that is not there.
        static bool made = false;
        if (!made) {
          if (system(("mkdir -p '" + g_root + "/Scripts'").c_str()) != 0) return 0L;
          for (int i = 0; i < 200; i++) WriteAll(g_root + "/Scripts/other" + std::to_string(i) + ".qnf", "x");
          made = true;
        }
        std::string menu = "m,0\r\n";
        const int groups = 5 * scale;
        for (int g = 0; g < groups; g++) {
          menu += "***g" + std::to_string(g) + "|t|5|6|40|40\r\n";
          for (int b = 0; b < 30; b++)
            menu += std::string(b % 2 ? "scripts" : "gone") + "\\s" + std::to_string(g) + "_" + std::to_string(b) +
                    ".qnf?cap|tip " + std::to_string(b) + "|1|0|1\r\n";
        }
        WriteAll(g_root + "/m.mni", menu);
        return (long)groups * 30;
      },
      [] {
        JImgMenuArray menu;
        benchmark::DoNotOptimize(menu.LoadToolbarFile(W("m.mni")));
      });
}

void StoreList(benchmark::State& state) {
  Measure(
      state,
      [](int scale) {
        std::string list;
        const int n = 100 * scale;
        for (int i = 0; i < n; i++)
          list += std::to_string(i) + "|Package " + std::to_string(i) + "|2014-5-20 9:30|" + g_root +
                  "/Download/P" + std::to_string(i) + "/a.qnf?" + g_root + "/Download/P" + std::to_string(i) +
                  "/\r\n";
        WriteAll(g_root + "/Support/QnStore/QnStore.lst", list);
        return (long)n;
      },
      [] {
        QnsArray local;
        QnsArray::GetLocalQnsList(local);
        benchmark::DoNotOptimize(local.Find(L"7"));
      });
}

CString g_lisp;

void Lisp(benchmark::State& state) {
  Measure(
      state,
      [](int scale) {
        g_lisp.Empty();
        const int forms = 100 * scale;
        for (int i = 0; i < forms; i++)
          g_lisp.AppendFormat(
              L"(setq p%d (polar p1 (* a%d 2) (+ d 3)))\n(if (> x%d 1) (command \"line\" p1 p%d \"c\") (princ))\n"
              L"(setq s%d (strcat \"n\" (itoa %d)))\n",
              i, i, i, i, i, i);
        return (long)forms * 3;
      },
      [] { benchmark::DoNotOptimize(ConvertLispToScript(g_lisp).GetLength()); });
}

std::string GridText(int scale) {
  std::string text;
  for (int r = 0; r < 100 * scale; r++) {
    for (int c = 0; c < 10; c++) text += (c ? "\t" : "") + std::string("cell ") + std::to_string(r * 10 + c);
    text += "\r\n";
  }
  return text;
}

void GridLoad(benchmark::State& state) {
  Measure(
      state,
      [](int scale) {
        WriteAll(g_root + "/grid.txt", GridText(scale));
        return 100L * scale;
      },
      [] {
        CGridCtrl grid(1, 1);
        benchmark::DoNotOptimize(grid.Load(W("grid.txt"), L'\t'));
      });
}

// The text on the clipboard as its 8-bit text.
void PutText(const std::string& text) {
  if (!::OpenClipboard(NULL)) return;
  ::EmptyClipboard();
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(::GlobalLock(h), text.c_str(), text.size() + 1);
  ::GlobalUnlock(h);
  ::SetClipboardData(CF_TEXT, h);
  ::CloseClipboard();
}

std::string g_paste;

void GridPaste(benchmark::State& state) {
  Measure(
      state,
      [](int scale) {
        g_paste = GridText(scale);
        return 100L * scale;
      },
      [] {
        PutText(g_paste);
        CGridCtrl grid(2, 2);
        COleDataObject data;
        if (data.AttachClipboard()) benchmark::DoNotOptimize(grid.PasteTextToGrid(CCellID(0, 0), &data, 0));
      });
}

// A paste at the grid's cell limit: 1024 lines of 512 short fields (1 MB of
// text). Arg 0 pastes it once; arg 1 then copies the pasted block and pastes
// it into a second grid, as a user copying between two grids would. The
// counter "bytes_per_cell" is the peak over the cells pasted.
void GridPasteLarge(benchmark::State& state) {
  const int nRows = 1024, nCols = 512;
  const bool bCopy = state.range(0) != 0;
  if (!Setup()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string text;
  text.reserve((size_t)nRows * nCols * 2);
  for (int r = 0; r < nRows; r++) {
    for (int c = 0; c < nCols; c++) text += (c ? "\t" : "") + std::string(1, (char)('a' + (r + c) % 26));
    text += "\n";
  }
  double seconds = 0, cpu = 0, mb = 0;
  for (auto _ : state) {
    const bool ok = InChild(
        [&] {
          PutText(text);
          CGridCtrl first(1, 1);
          COleDataObject data;
          if (!data.AttachClipboard() || !first.PasteTextToGrid(CCellID(0, 0), &data, 1)) _exit(4);
          if (!bCopy) return;
          first.OnEditCopy();
          CGridCtrl second(1, 1);
          COleDataObject again;
          if (!again.AttachClipboard() || !second.PasteTextToGrid(CCellID(0, 0), &again, 1)) _exit(5);
        },
        seconds, cpu, mb);
    if (!ok) {
      state.SkipWithError("the child failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["MB"] = mb;
  state.counters["bytes_per_cell"] = mb * (1 << 20) / ((double)nRows * nCols);
  state.counters["cpu_s"] = cpu;
}
BENCHMARK(GridPasteLarge)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void DelimitedText(benchmark::State& state) {
  size_t bytes = 0;
  Measure(
      state,
      [&](int scale) {
        std::string text;
        const int rows = 500 * scale;
        for (int r = 0; r < rows; r++) text += "A" + std::to_string(r) + "\t10.5\tplate\t" + std::to_string(r % 7) + "\tQ235\r\n";
        WriteAll(g_root + "/table.txt", text);
        bytes = text.size();
        return (long)rows;
      },
      [] {
        CTableParam table;
        benchmark::DoNotOptimize(table.LoadTxtFile(W("table.txt"), L"\t"));
      });
  // The file's size beside the memory, and the speed in MB/s.
  state.counters["file_MB"] = (double)bytes / (1 << 20);
  state.SetBytesProcessed((int64_t)bytes * state.iterations());
}

#define ZK_READER(f) BENCHMARK(f)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
ZK_READER(Mni);
ZK_READER(StoreList);
ZK_READER(Lisp);
ZK_READER(GridLoad);
ZK_READER(GridPaste);
ZK_READER(DelimitedText);

}  // namespace bench_readers

BENCHMARK_MAIN();
