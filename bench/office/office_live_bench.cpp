// A 100,000-cell selection read from a live LibreOffice sheet into a block
// and written back, in one call each way. Starts its own headless
// LibreOffice on a private pipe (skips without one).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <live_office_process.h>

#include <excel.h>

#include "officelive.h"
#include "xlauto.h"

namespace {

struct Office {
  std::string folder;
  zktest::LiveOfficeProcess process;
  zklive::Doc book;
  zklive::Area area{1, 1, 1000, 100};  // 100,000 cells
  Office() {
    char tmpl[] = "/tmp/zklivebenchXXXXXX";
    folder = mkdtemp(tmpl);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);  // a pipe of our own
    if (zklive::Program().empty() || !process.Start(zklive::Program(), zklive::AcceptString(), folder + "/office"))
      return;
    std::string why;
    if (!process.WaitUntil([] { return zklive::Attach(false); }, &why)) fprintf(stderr, "%s\n", why.c_str());
    book = zklive::NewWorkbook(true);
    zklive::Block b;
    b.Resize(area.Rows(), area.Cols());
    for (long r = 0; r < b.rows; r++)
      for (long c = 0; c < b.cols; c++) {
        zklive::Cell& cell = b.At(r, c);
        if ((r + c) % 3) {
          cell.isNumber = true;
          cell.number = r * 0.5 + c;
        } else {
          cell.text = L"格" + std::to_wstring(r) + L"," + std::to_wstring(c);
        }
      }
    if (book) book.Write(1, area.firstRow, area.firstCol, b);
  }
  ~Office() {
    if (book) book.Close();
    zklive::Detach();
    process.Stop();
    std::string rm = "rm -rf '" + folder + "'";
    if (system(rm.c_str())) {
    }
  }
};

Office& Shared() {
  static Office office;
  return office;
}

void BM_LiveReadSelection100k(benchmark::State& state) {
  Office& o = Shared();
  if (!o.book) {
    state.SkipWithError("no LibreOffice");
    return;
  }
  o.book.Select(1, o.area);
  for (auto _ : state) {
    long sheet = 0;
    zklive::Area sel;
    zklive::Block b;
    if (!o.book.Selection(&sheet, &sel) || !o.book.Read(sheet, sel, &b)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(b.cells.data());
  }
  state.counters["cells"] = double(o.area.Rows() * o.area.Cols());
}
BENCHMARK(BM_LiveReadSelection100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LiveWriteBack100k(benchmark::State& state) {
  Office& o = Shared();
  if (!o.book) {
    state.SkipWithError("no LibreOffice");
    return;
  }
  zklive::Block b;
  o.book.Read(1, o.area, &b);
  for (auto _ : state) {
    if (!o.book.Write(1, o.area.firstRow, o.area.firstCol, b)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_LiveWriteBack100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// What a reader of the running Excel pays to see the user's workbook (a
// copy of its cells, its sheet and selection).
void BM_LiveAttachAsExcel100k(benchmark::State& state) {
  Office& o = Shared();
  if (!o.book) {
    state.SkipWithError("no LibreOffice");
    return;
  }
  for (auto _ : state) {
    IDispatch* app = ZkXlAttachLive();
    if (!app) {
      state.SkipWithError("attach failed");
      break;
    }
    _Application xl(app);
    _Worksheet sheet(xl.GetActiveSheet());  // the cells are taken here
    benchmark::DoNotOptimize(sheet.m_lpDispatch);
  }
}
BENCHMARK(BM_LiveAttachAsExcel100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
