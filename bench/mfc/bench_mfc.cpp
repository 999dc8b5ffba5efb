// A 1024 x 768 window of 1,500 framed and filled cells of short mixed
// Chinese and Latin text, painted through a memory DC and blitted; and the
// text extent of a short text in a cached face.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Integer division in Paint makes each cell 1024 / 30 = 34 by 768 / 50 = 15 pixels, so the cells
// cover 1020 x 750; the blit still copies the full window size.
const int kW = 1024, kH = 768, kCols = 30, kRows = 50;

struct Grid {
  HWND wnd = nullptr;
  HDC mem = nullptr;
  HBITMAP bmp = nullptr;
  HFONT font = nullptr;
  HBRUSH frame = nullptr;
  std::vector<std::wstring> texts;

  Grid() {
    wnd = CreateWindowExW(0, L"AfxWnd", L"grid", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
    HDC win = GetDC(wnd);
    mem = CreateCompatibleDC(win);
    // Made from the window's DC, since a new memory DC holds a monochrome bitmap and one
    // compatible with it would have no colours.
    bmp = CreateCompatibleBitmap(win, kW, kH);
    SelectObject(mem, bmp);
    ReleaseDC(wnd, win);
    LOGFONTW lf{};
    lf.lfHeight = -12;
    wcscpy(lf.lfFaceName, L"\u5B8B\u4F53");
    font = CreateFontIndirectW(&lf);
    SelectObject(mem, font);
    SetBkMode(mem, TRANSPARENT);
    frame = CreateSolidBrush(RGB(128, 128, 128));
    const wchar_t* words[] = {L"\u56FE\u5C42", L"A-", L"\u5899", L"B", L"\u67F1", L"12", L"\u6881", L"x"};
    // One text per cell in row order; i = 9 gives "A-" + "9" + "A-".
    for (int i = 0; i < kCols * kRows; ++i)
      texts.push_back(std::wstring(words[i % 8]) + std::to_wstring(i % 97) + words[(i / 8) % 8]);
  }
  ~Grid() {
    // The DC goes first, because the bitmap and font are still selected into it and cannot be
    // deleted while they are.
    DeleteDC(mem);
    DeleteObject(bmp);
    DeleteObject(font);
    DeleteObject(frame);
    DestroyWindow(wnd);
  }
  void Paint() {
    int cw = kW / kCols, ch = kH / kRows;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        // Right and bottom edges are exclusive, so neighbouring cells meet without overlapping.
        RECT rc{c * cw, r * ch, (c + 1) * cw, (r + 1) * ch};
        CDC::FromHandle(mem)->FillSolidRect(&rc, (r + c) % 2 ? RGB(255, 255, 255) : RGB(240, 244, 250));
        FrameRect(mem, &rc, frame);
        const std::wstring& t = texts[(size_t)r * kCols + c];
        DrawTextW(mem, t.c_str(), (int)t.size(), &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      }
    HDC win = GetDC(wnd);
    BitBlt(win, 0, 0, kW, kH, mem, 0, 0, SRCCOPY);
    ReleaseDC(wnd, win);
  }
};

void BM_GridRepaint(benchmark::State& state) {
  Grid g;
  g.Paint();  // faces and widths measured once, as after the first paint
  for (auto _ : state) g.Paint();
  // Counts cells rather than paints: 30 x 50 = 1,500 items per iteration.
  state.SetItemsProcessed(state.iterations() * kCols * kRows);
}
BENCHMARK(BM_GridRepaint)->Unit(benchmark::kMillisecond);

void BM_GetTextExtent(benchmark::State& state) {
  Grid g;
  SIZE sz;
  // Measured once before timing, so the loop sees the face already in use; 5 counts two Chinese
  // characters and "A12".
  GetTextExtentPoint32W(g.mem, L"\u56FE\u5C42A12", 5, &sz);
  for (auto _ : state) {
    GetTextExtentPoint32W(g.mem, L"\u56FE\u5C42A12", 5, &sz);
    benchmark::DoNotOptimize(sz);
  }
}
BENCHMARK(BM_GetTextExtent);

}  // namespace

BENCHMARK_MAIN();
