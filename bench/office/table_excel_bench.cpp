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
  CTableParam table = MakeTable(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    if (!CTableParam::WriteExcelFile(table)) state.SkipWithError("the write failed");
  }
}
BENCHMARK(BM_WriteTable)->Args({100, 100})->Args({400, 250})->Unit(benchmark::kMillisecond);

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

// The workbook file opened and read into a table, closed again: what
// openpyxl's figure below does for the same sheet.
void BM_OpenAndReadTable(benchmark::State& state) {
  Env();
  std::string file;
  {
    Staged xl(int(state.range(0)), int(state.range(1)));
    file = Env().dir + "/staged.xlsx";
  }
  _Application app;
  app.CreateDispatch(L"Excel.Application");
  for (auto _ : state) {
    COleVariant o = Omitted();
    Workbooks books(app.GetWorkbooks());
    _Workbook book(books.Open(CString(file.c_str()), o, o, o, o, o, o, o, o, o, o, o, o));
    CLinkExcelInfo link;
    CTableParam table;
    if (!CTableParam::ReadExcelFile(app, link, table)) state.SkipWithError("the read failed");
    book.Close(COleVariant(short(FALSE), VT_BOOL), Omitted(), Omitted());
  }
  app.Quit();
}
BENCHMARK(BM_OpenAndReadTable)->Args({400, 250})->Unit(benchmark::kMillisecond);

// The peer: openpyxl under the system Python reading the same sheet's
// cells (with their fonts, alignments and merges) and writing a workbook
// of the same texts, timed inside Python so that its start is left out.
void Openpyxl(benchmark::State& state, const char* what) {
  Env();
  std::string file;
  {
    Staged xl(int(state.range(0)), int(state.range(1)));
    file = Env().dir + "/staged.xlsx";
  }
  std::string script = Env().dir + "/peer.py";
  std::string text =
          "import sys, time, openpyxl\n"
          "src, what, n = sys.argv[1], sys.argv[2], int(sys.argv[3])\n"
          "for _ in range(n):\n"
          "    t = time.perf_counter()\n"
          "    if what == 'read':\n"
          "        ws = openpyxl.load_workbook(src).active\n"
          "        cells = [(c.value, c.font.sz, c.alignment.horizontal) for row in ws.iter_rows() for c in row]\n"
          "        merged = list(ws.merged_cells.ranges)\n"
          "    else:\n"
          "        wb = openpyxl.Workbook(); ws = wb.active\n"
          "        for r in range(1, ROWS + 1):\n"
          "            ws.row_dimensions[r].height = 23\n"
          "            for c in range(1, COLS + 1):\n"
          "                cell = ws.cell(r, c, '钢板%d' % (r * COLS + c))\n"
          "                cell.font = openpyxl.styles.Font(size=10)\n"
          "                cell.alignment = openpyxl.styles.Alignment(horizontal='center', vertical='center')\n"
          "        wb.save(src + '.out.xlsx')\n"
          "    print(time.perf_counter() - t)\n";
  for (size_t at; (at = text.find("ROWS")) != std::string::npos;) text.replace(at, 4, std::to_string(state.range(0)));
  for (size_t at; (at = text.find("COLS")) != std::string::npos;) text.replace(at, 4, std::to_string(state.range(1)));
  FILE* f = fopen(script.c_str(), "w");
  if (!f || fputs(text.c_str(), f) < 0) state.SkipWithError("cannot write the peer's script");
  if (f) fclose(f);
  for (auto _ : state) {
    FILE* p = popen(("/usr/bin/python3 '" + script + "' '" + file + "' " + what + " 1").c_str(), "r");
    double seconds = -1;
    if (!p || fscanf(p, "%lf", &seconds) != 1) seconds = -1;
    if (p) pclose(p);
    if (seconds < 0) {
      state.SkipWithError("openpyxl did not run");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
void BM_OpenpyxlRead(benchmark::State& state) { Openpyxl(state, "read"); }
void BM_OpenpyxlWrite(benchmark::State& state) { Openpyxl(state, "write"); }
BENCHMARK(BM_OpenpyxlRead)->Args({400, 250})->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenpyxlWrite)->Args({400, 250})->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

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
