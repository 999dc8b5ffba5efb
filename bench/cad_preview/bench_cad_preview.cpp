// The script output view in the host. SetImages of a run of 2,000 images
// (lines, circles, closed polylines: drawn into the drawing, copied into the
// preview, erased again), goal 300 ms. One orbit step and one pan step of an
// 800 x 600 preview showing 10,000 entities, as a drag makes them at every
// mouse sample: the mouse move and the repaint it asks for, goal 50 ms each.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "STDGlobeInfo.h"
#include "ViewAcDraw.h"
#include "arxHeaders.h"

namespace {

struct Scene {
  std::string root;
  AcDbDatabase* db = nullptr;
  CWnd parent;
  CViewAcDraw* view = new CViewAcDraw;
  Scene() {
    char tmpl[] = "/tmp/zk-bench-preview-XXXXXX";
    root = mkdtemp(tmpl);
    STDGlobeInfo()->SetRootPath(CString(root.c_str()) + L"/");
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"bench.dwg");
    acDocManager->lockDocument(curDoc());
    parent.CreateEx(0, AfxRegisterWndClass(0), L"output", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), NULL, 0);
    view->Create(NULL, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &parent, AFX_IDW_PANE_FIRST);
    ZkPumpMessages();
  }
  ~Scene() {
    parent.DestroyWindow();
    acDocManager->closeAll();
    (void)!system(("rm -rf '" + root + "'").c_str());
  }
};
Scene& scene() {
  static Scene s;
  return s;
}

JPoint3d J(double x, double y) { return JPoint3d(x, y, 0); }

// n images on a grid, a third each of lines, circles and closed polylines.
void run(JDatabase& images, int n) {
  images.m_aLayer.Add(JLayer(L"BenchRun", L"BenchRun", 3));
  for (int i = 0; i < n; ++i) {
    const double x = (i % 100) * 10.0, y = (i / 100) * 10.0;
    JImage* image = nullptr;
    if (i % 3 == 0) {
      image = new JLine(J(x, y), J(x + 6, y + 4));
    } else if (i % 3 == 1) {
      image = new JCircle(J(x + 5, y + 5), 3);
    } else {
      JPoint3dArray pts;
      for (JPoint3d p : {J(x, y), J(x + 8, y), J(x + 8, y + 6), J(x, y + 6)}) pts.Add(p);
      image = new JPolyLine(pts, 0, 1);
    }
    image->m_sLayer = L"BenchRun";
    image->m_nColor = 256;
    images.AddImgToDb(image);
  }
}

void BM_SetImages2000(benchmark::State& state) {
  Scene& s = scene();
  JDatabase images;
  run(images, 2000);
  for (auto _ : state) {
    state.PauseTiming();
    JDatabase copy = images;
    state.ResumeTiming();
    s.view->SetImages(copy, 1);
  }
  state.counters["drawables"] = s.view->m_preview.view()->drawableCount();
}
BENCHMARK(BM_SetImages2000)->Unit(benchmark::kMillisecond);

// 10,000 copies in the preview, fitted.
void showTenThousand(Scene& s) {
  static bool shown = false;
  if (shown) return;
  shown = true;
  JDatabase images;
  run(images, 10000);
  s.view->SetImages(images, 1);
}

void drag(benchmark::State& state, int button) {
  Scene& s = scene();
  showTenThousand(s);
  HWND preview = s.view->m_preview.GetSafeHwnd();
  ZkMouseDown(preview, 400, 300, button);
  int k = 0;
  for (auto _ : state) {
    // Small steps back and forth, as a hand drags.
    const int dx = (k++ % 20) < 10 ? 3 : -3;
    ZkMouseMoveTo(preview, 400 + dx * (k % 10), 300 + (k % 7));
    ZkPumpMessages();   // the move, then the repaint it asked for
  }
  ZkMouseUp(preview, 400, 300, button);
  ZkPumpMessages();
  state.counters["drawables"] = s.view->m_preview.view()->drawableCount();
}
void BM_OrbitStep10000(benchmark::State& state) { drag(state, ZkLeft); }
void BM_PanStep10000(benchmark::State& state) { drag(state, ZkMiddle); }
BENCHMARK(BM_OrbitStep10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanStep10000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
