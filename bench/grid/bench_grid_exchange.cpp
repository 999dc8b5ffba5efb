// The grid and the table model at scale: filling 1,000 x 12 with merged
// blocks and formula cells, reading it back, copying, pasting its text, and
// undoing a whole-grid step (with that step's memory).
#include <afxole.h>
#include <afxwin.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "GridCtrl.h"
#include "grid_view.h"

namespace {

const int kRows = 1000, kCols = 12;

// 50 merged 2 x 2 blocks and 200 formula cells reading their left neighbour.
CTableParam BigTable() {
  CTableParam t;
  t.nRow = kRows;
  t.nCol = kCols;
  t.ReviseParam();
  for (int r = 0; r < kRows; r++)
    for (int c = 0; c < kCols; c++) {
      sCellText* p = t.GetItemPtr(r, c);
      p->sText.Format(L"%d", r * kCols + c);
      p->dTextHeight = 3.0;
    }
  for (int b = 0; b < 50; b++) {
    const int r = b * 20, c = (b % 5) * 2;
    for (int k = 0; k < 2; k++) {
      t.arHorUnion.Add(sUnion(r + k, c, c + 1));
      t.arVerUnion.Add(sUnion(c + k, r, r + 1));
    }
  }
  for (int f = 0; f < 200; f++) {
    sCellText* p = t.GetItemPtr(f * 5 + 2, 11);
    p->nKind = 6;
    p->cParam.sFormula = L"=J2+1";
    p->sText = L"=J2+1";
  }
  return t;
}

struct Filled {
  GridView view{0, 0};
  CTableParam table = BigTable();
  Filled() {
    view.grid->m_bTableTitle = 1;
    CTableParam copy = table;
    view.grid->UpdateViewFromData(copy);
  }
};

void BM_UpdateViewFromData1000x12(benchmark::State& state) {
  Filled f;
  for (auto _ : state) {
    state.PauseTiming();
    CTableParam copy = f.table;
    state.ResumeTiming();
    f.view.grid->UpdateViewFromData(copy);
  }
}
BENCHMARK(BM_UpdateViewFromData1000x12)->Unit(benchmark::kMillisecond);

void BM_UpdateDataFromView1000x12(benchmark::State& state) {
  Filled f;
  for (auto _ : state) {
    CTableParam back;
    f.view.grid->UpdateDataFromView(back);
    benchmark::DoNotOptimize(back.nRow);
  }
}
BENCHMARK(BM_UpdateDataFromView1000x12)->Unit(benchmark::kMillisecond);

void BM_Copy1000x12(benchmark::State& state) {
  Filled f;
  f.view.grid->SelectAllCells();
  for (auto _ : state) {
    COleDataSource* p = f.view.grid->CopyTextFromGrid();
    delete p;
  }
}
BENCHMARK(BM_Copy1000x12)->Unit(benchmark::kMillisecond);

// A text from elsewhere of the grid's size, pasted at the top-left cell.
void BM_TextPaste1000x12(benchmark::State& state) {
  Filled f;
  CString text;
  for (int r = 0; r < kRows; r++) {
    for (int c = 0; c < kCols; c++) {
      CString field;
      field.Format(L"p%d\t", (r + c) % 97);
      text += field;
    }
    if (r + 1 < kRows) text += L"\n";
  }
  std::string ansi = ZkToAnsi(std::wstring((LPCTSTR)text));
  for (auto _ : state) {
    state.PauseTiming();
    COleDataSource* source = new COleDataSource;
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    memcpy(::GlobalLock(h), ansi.c_str(), ansi.size() + 1);
    ::GlobalUnlock(h);
    source->CacheGlobalData(CF_TEXT, h);
    COleDataObject data;
    data.Attach((LPDATAOBJECT)source->GetInterface(&IID_IDataObject), FALSE);
    state.ResumeTiming();
    f.view.grid->PasteTextToGrid(CCellID(1, 1), &data, 0);
    state.PauseTiming();
    data.Release();
    delete source;
    CTableParam copy = f.table;
    f.view.grid->UpdateViewFromData(copy);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TextPaste1000x12)->Unit(benchmark::kMillisecond);

// The undo of a row insertion (a whole-grid step); the counter is the bytes
// the step's record holds, measured as the heap grows when it is taken.
void BM_UndoWholeGridStep(benchmark::State& state) {
  Filled f;
  CGridCtrl& grid = *f.view.grid;
  grid.m_bEnableUndo = 1;
  for (auto _ : state) {
    state.PauseTiming();
    grid.InsertRow(L"", 500);
    state.ResumeTiming();
    grid.Undo();
  }
  const size_t before = mallinfo2().uordblks;
  {
    CTablePartParam record;
    grid.CaptureRecord(record, grid.WholeGridRange(), 1);
    state.counters["step_bytes"] = (double)(mallinfo2().uordblks - before);
  }
}
BENCHMARK(BM_UndoWholeGridStep)->Unit(benchmark::kMillisecond);

}  // namespace
