// Goals: GetWindowBitmap of a 400 x 600 window with ten children <= 10 ms;
// GradientFill of a 300-pixel band <= 2 ms.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "WndOpr.h"

namespace {

void BM_WindowBitmapWithTenChildren(benchmark::State& state) {
  CWnd host;
  host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 400, 600, nullptr,
                nullptr);
  std::vector<std::unique_ptr<CButton>> kids;
  for (int i = 0; i < 10; ++i) {
    kids.push_back(std::make_unique<CButton>());
    // Buttons are 50 pixels high at a pitch of 55, so the last spans 505 to 555 and all ten fit in
    // the 600-pixel host.
    kids.back()->Create(L"Child", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10 + 55 * i, 380, 60 + 55 * i),
                        &host, 100 + i);
  }
  for (auto _ : state) {
    // A new bitmap for each pass: its destructor deletes the GDI object, so handles do not pile
    // up, and that deletion is part of the time.
    CBitmap bmp;
    CWndOpr::GetWindowBitmap(&host, &bmp);
    benchmark::DoNotOptimize(bmp.GetSafeHandle());
  }
  // Destroys the button windows through their own objects while the parent still exists.
  kids.clear();
  host.DestroyWindow();
}
BENCHMARK(BM_WindowBitmapWithTenChildren)->Unit(benchmark::kMillisecond);

void BM_GradientBand300(benchmark::State& state) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(CDC::FromHandle(dc.m_hDC), 300, 24);
  CBitmap* old = dc.SelectObject(&bmp);
  for (auto _ : state) CWndOpr::GradientFill(&dc, CRect(0, 0, 300, 24), RGB(212, 208, 200), RGB(128, 128, 128), 0);
  // GDI does not delete a bitmap that is selected into a DC, and bmp is destructed before dc, so
  // the old bitmap goes back first.
  dc.SelectObject(old);
}
BENCHMARK(BM_GradientBand300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
