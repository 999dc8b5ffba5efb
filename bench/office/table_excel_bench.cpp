// A 100 × 100 table with 200 merged areas written into a workbook through
// the automation objects and read back into a table, the 100000-cell read
// at the limit, and what the progress window's pumping costs on its own.
#include <benchmark/benchmark.h>

#include <ProgressWnd.h>
#include <afxole.h>
#include <excel.h>
#include <shellapi.h>
#include <unistd.h>

#include <JStyle.h>

#include <cstdlib>
#include <string>

#include "LinkExcelInfo.h"
#include "TableParam.h"
#include "xlbook.h"

using namespace zkxl;

namespace {

COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

// Hand-overs are recorded, not opened; temporary files go to a folder of
// the run's own.
struct Quiet {
  std::string dir;
  Quiet() {
    char tmpl[] = "/tmp/zktblbenchXXXXXX";
    dir = mkdtemp(tmpl);
    setenv("TMPDIR", dir.c_str(), 1);
    ZkSetShellCallRecorder([](const ZkShellCallW&) {});
    AfxOleInit();
  }
  ~Quiet() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

Quiet& Env() {
  static Quiet q;
  return q;
}

CTableParam MakeTable(int rows, int cols) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = cols;
  for (int r = 0; r < rows; r++) {
    RowCell row;
    for (int c = 0; c < cols; c++) row.Add(sCellText(CString((L"钢板" + std::to_wstring(r * cols + c)).c_str())));
    t.Add(row);
    t.arRowHeight.Add(8.0);
  }
  for (int c = 0; c < cols; c++) t.arColWidth.Add(25.0);
  // 200 areas of two cells: one pair at each row's start, one in its middle
  for (int r = 0; r < rows && t.arHorUnion.GetSize() < 200; r++) {
    t.arHorUnion.Add(sUnion(r, 0, 1));
    t.arHorUnion.Add(sUnion(r, cols / 2, cols / 2 + 1));
  }
  return t;
}

// A workbook of rows × cols texts with 200 merged pairs, open in an Excel.
struct Staged {
  _Application app;
  Staged(int rows, int cols) {
    XlWorkbook wb;
    XlSheet& s = wb.AddSheet(L"S");
    for (int r = 1; r <= rows; r++)
      for (int c = 1; c <= cols; c++) {
        XlCell& cell = s.At(r, c);
        cell.type = XlType::Text;
        cell.text = L"钢板" + std::to_wstring(r * cols + c);
      }
    for (int r = 1; r <= rows && s.merges.size() < 200; r++) {
      s.Merge(XlRect{r, 1, r, 2});
      s.Merge(XlRect{r, cols / 2, r, cols / 2 + 1});
    }
    std::string file = Env().dir + "/staged.xlsx";
    wb.Save(file);
    app.CreateDispatch(L"Excel.Application");
    COleVariant o = Omitted();
    _Workbook book(Workbooks(app.GetWorkbooks()).Open(CString(file.c_str()), o, o, o, o, o, o, o, o, o, o, o, o));
  }
  ~Staged() { app.Quit(); }
};

void BM_WriteTable(benchmark::State& state) {
  Env();
  CTableParam table = MakeTable(100, 100);
  for (auto _ : state) {
    if (!CTableParam::WriteExcelFile(table)) state.SkipWithError("the write failed");
  }
}
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);

void BM_ReadTable(benchmark::State& state) {
  Env();
  Staged xl(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    CLinkExcelInfo link;
    CTableParam table;
    if (!CTableParam::ReadExcelFile(xl.app, link, table)) state.SkipWithError("the read failed");
  }
}
BENCHMARK(BM_ReadTable)->Args({100, 100})->Args({400, 250})->Unit(benchmark::kMillisecond);

// The progress steps of a 100 × 100 read alone (10000 cell steps and 200
// merge steps), to tell the pumping's share.
void BM_ProgressSteps(benchmark::State& state) {
  Env();
  for (auto _ : state) {
    CProgressWnd wnd;
    wnd.Create(NULL, L"正在读取 Excel...", TRUE);
    wnd.GoModal(L"正在读取 Excel...", TRUE);
    wnd.SetRange(0, 100, 1);
    for (int k = 0; k < int(state.range(0)); k++) {
      CString text;
      text.Format(L"正在读取 Excel...第 %d 行, 第 %d 列\n\n点击Cancel按钮或按Esc键停止！", k / 100 + 1, k % 100 + 1);
      wnd.SetText(text);
      wnd.SetPos(k * 80 / int(state.range(0)));
      wnd.PeekAndPump(TRUE);
    }
    wnd.DestroyWindow();
  }
}
BENCHMARK(BM_ProgressSteps)->Arg(10200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
