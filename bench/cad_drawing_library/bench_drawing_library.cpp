// The drawing library's heavy paths: the thumbnails of a folder of 200
// drawings read from the previews stored in the files (no drawing read) and
// put into a 170 x 120 image list, one after another on one thread; the
// file list's refresh of that folder (previews read by worker threads); and
// a drawing of 20,000 entities read, fitted and painted in the preview.
#include <afxwin.h>  // the window layer before the ADS names

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "DlgQuickLook.h"
#include "ViewAcBmp.h"
#include "acdocman.h"
#include "commctrl.h"
#include "dbents.h"
#include "dbsymtb.h"

#include "../support/bench_drawing.h"

namespace {

struct Folder {
  std::string path;
  Folder() {
    char tmpl[] = "/tmp/zk-lib-bench-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Folder() { (void)!system(("rm -rf '" + path + "'").c_str()); }
  CString File(int i) const { return CString((path + "/d" + std::to_string(i) + ".dwg").c_str()); }
};

// A drawing of lines over a square, with its preview when asked.
void SaveDrawing(const CString& file, int lines, bool preview) {
  AcDbDatabase db;
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  for (int k = 0; k < lines; k++) {
    const double x = (k % 200) * 5.0, y = (k / 200) * 5.0;
    AcDbLine* line = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 3, y + 2, 0));
    ms->appendAcDbEntity(line);
    line->close();
  }
  ms->close();
  if (preview) acdbMakePreviewBitmap(&db);
  db.saveAs(file, false);
}

void BM_ThumbnailsOfTwoHundredDrawings(benchmark::State& state) {
  BenchDrawing drawing;
  Folder folder;
  for (int i = 0; i < 200; i++) SaveDrawing(folder.File(i), 2000, true);
  int added = 0;
  for (auto _ : state) {
    HIMAGELIST list = ImageList_Create(170, 120, ILC_COLOR8, 0, 200);
    added = 0;
    for (int i = 0; i < 200; i++) {
      HBITMAP bmp = nullptr;
      HPALETTE pal = nullptr;
      if (acdbGetPreviewBitmapFromDwg(folder.File(i), &bmp, &pal)) {
        added += ImageList_AddMasked(list, bmp, 0) >= 0;
        DeleteObject(bmp);
      }
    }
    ImageList_Destroy(list);
  }
  state.counters["thumbnails"] = added;
}
BENCHMARK(BM_ThumbnailsOfTwoHundredDrawings)->Unit(benchmark::kMillisecond);

// The same folder through the file list's own refresh: listing, previews,
// items; the previews kept from the refresh before (unchanged files), or
// read again from every file (cold). A cold refresh waits for the previews
// a short while (as the window does); the "listed" runs return without
// waiting (the pictures come afterwards, outside the timing), and the
// "every picture" ones wait until the last is in the list.
enum class Refreshed { kKept, kCold, kColdListed, kColdEveryPicture };
void ListRefresh(benchmark::State& state, Refreshed how) {
  BenchDrawing drawing;
  Folder folder;
  for (int i = 0; i < 200; i++) SaveDrawing(folder.File(i), 2000, true);
  CFrameWnd* frame = new CFrameWnd;
  frame->Create(NULL, L"library", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600));
  CViewAcBmp* list = new CViewAcBmp;
  list->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), frame, AFX_IDW_PANE_FIRST, NULL);
  const CString path(folder.path.c_str());
  const DWORD wait = CViewAcBmp::s_nThumbnailWait;
  if (how == Refreshed::kColdListed || how == Refreshed::kColdEveryPicture) CViewAcBmp::s_nThumbnailWait = 0;
  int items = 0, pending = 0;
  for (auto _ : state) {
    if (how != Refreshed::kKept) {
      state.PauseTiming();
      CViewAcBmp::ForgetThumbnails();
      state.ResumeTiming();
    }
    list->Refresh(path);
    items = list->GetListCtrl().GetItemCount();
    if (how == Refreshed::kColdListed) {
      state.PauseTiming();
      pending = list->GetPendingThumbnails();
      list->WaitForThumbnails();
      state.ResumeTiming();
    } else if (how == Refreshed::kColdEveryPicture) {
      list->WaitForThumbnails();
    }
  }
  CViewAcBmp::s_nThumbnailWait = wait;
  frame->DestroyWindow();
  state.counters["items"] = items;
  if (how == Refreshed::kColdListed) state.counters["pending_at_return"] = pending;
}
void BM_ListRefreshOfTwoHundredDrawings(benchmark::State& state) { ListRefresh(state, Refreshed::kKept); }
void BM_ListRefreshOfTwoHundredDrawingsCold(benchmark::State& state) { ListRefresh(state, Refreshed::kCold); }
void BM_ListRefreshOfTwoHundredDrawingsColdListed(benchmark::State& state) {
  ListRefresh(state, Refreshed::kColdListed);
}
void BM_ListRefreshOfTwoHundredDrawingsColdEveryPicture(benchmark::State& state) {
  ListRefresh(state, Refreshed::kColdEveryPicture);
}
BENCHMARK(BM_ListRefreshOfTwoHundredDrawings)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListRefreshOfTwoHundredDrawingsCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListRefreshOfTwoHundredDrawingsColdListed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListRefreshOfTwoHundredDrawingsColdEveryPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewOfTwentyThousandEntities(benchmark::State& state) {
  BenchDrawing drawing;
  Folder folder;
  SaveDrawing(folder.File(0), 20000, false);
  CViewCtrl view;
  view.SetClientRect(600, 300);
  CDC dc;
  dc.CreateCompatibleDC(NULL);
  CBitmap bitmap;
  bitmap.CreateBitmap(600, 300, 1, 32, NULL);
  CBitmap* old = dc.SelectObject(&bitmap);
  int images = 0;
  for (auto _ : state) {
    ImageSetup picture;
    VlLoadModelSpace(folder.File(0), picture);
    VlTakePicture(view.m_ImageSetup, picture);
    view.Init();
    view.Draw(&dc);
    images = (int)view.m_ImageSetup.m_aImage.GetSize();
  }
  dc.SelectObject(old);
  state.counters["images"] = images;
}
BENCHMARK(BM_PreviewOfTwentyThousandEntities)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
