// Goals: a full repaint of a 1920 x 1080 frame with a grid and an editor
// <= 8 ms; a key typed into the script editor holding a 100,000-line script
// reaches the pixels (the damaged area repainted) <= 16 ms, and a character
// typed into a grid cell the same.
#include <afxext.h>
#include <benchmark/benchmark.h>

#include <string>

#include "CCrystalTextBuffer.h"
#include "CCrystalEditView.h"
#include "GridCtrl.h"

namespace {

CCrystalTextBuffer* g_buffer = nullptr;

class CScreenView : public CCrystalEditView {
  DECLARE_DYNCREATE(CScreenView)

 public:
  CCrystalTextBuffer* LocateTextBuffer() override { return g_buffer; }
};
IMPLEMENT_DYNCREATE(CScreenView, CCrystalEditView)

struct Buffer : CCrystalTextBuffer {
  ~Buffer() override { FreeAll(); }
};

std::string Script(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "  int v" + std::to_string(i) + " = Draw(x, y, " + std::to_string(i % 97) + ");" +
            (i + 1 < lines ? "\r" : "");
  return text;
}

// A 1920 x 1080 frame: a 100 x 15 grid on the left, the script editor on the right.
struct Desk {
  Buffer buffer;
  CWnd frame;
  CGridCtrl grid;
  CScreenView* view = new CScreenView;
  explicit Desk(int lines) {
    buffer.InitNew();
    int el, ec;
    std::string text = Script(lines);
    buffer.InternalInsertText(nullptr, 0, 0, text.c_str(), el, ec);
    g_buffer = &buffer;
    frame.CreateEx(0, AfxRegisterWndClass(0), L"Desk", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CRect(0, 0, 1920, 1080),
                   nullptr, 0);
    CRect c;
    frame.GetClientRect(&c);
    grid.Create(CRect(0, 0, c.Width() / 2, c.Height()), &frame, 100);
    grid.SetRowCount(100);
    grid.SetColumnCount(15);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int r = 0; r < 100; ++r)
      for (int col = 0; col < 15; ++col) grid.SetItemTextFmt(r, col, L"单元 %d-%d", r, col);
    view->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                 CRect(c.Width() / 2, 0, c.Width(), c.Height()), &frame, 101, nullptr);
    view->AttachToBuffer(&buffer);
    frame.ShowWindow(SW_SHOW);
    ZkPumpMessages();
  }
  ~Desk() {
    frame.DestroyWindow();
    g_buffer = nullptr;
  }
};

void BM_FullRepaint1920x1080GridAndEditor(benchmark::State& state) {
  Desk d(2000);
  for (auto _ : state) {
    HBITMAP b = ZkRenderWindow(d.frame.m_hWnd);
    benchmark::DoNotOptimize(b);
    DeleteObject(b);
  }
}
BENCHMARK(BM_FullRepaint1920x1080GridAndEditor)->Unit(benchmark::kMillisecond);

// The damaged part of a window, rendered as the display driver renders it.
void RenderDamage(HWND top, HWND child) {
  CRect r, w;
  GetWindowRect(child, &r);
  GetWindowRect(top, &w);
  r.OffsetRect(-w.left, -w.top);
  HBITMAP bmp = CreateBitmap(r.Width(), r.Height(), 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  SetViewportOrgEx(dc, -r.left, -r.top, nullptr);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  SendMessage(top, WM_PRINT, (WPARAM)dc, PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_NONCLIENT);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
}

void BM_KeyIntoEditorOf100000LinesToPixels(benchmark::State& state) {
  Desk d(100000);
  d.view->SetFocus();
  d.view->SetCursorPos(CPoint(0, 50000));
  d.view->EnsureVisible(CPoint(0, 50000));
  int i = 0;
  for (auto _ : state) {
    ZkTypeText(i++ % 2 ? L"a" : L"\b");
    RenderDamage(d.frame.m_hWnd, d.view->m_hWnd);
  }
}
BENCHMARK(BM_KeyIntoEditorOf100000LinesToPixels)->Unit(benchmark::kMillisecond);

void BM_KeyIntoGridCellToPixels(benchmark::State& state) {
  Desk d(10);
  d.grid.SetFocus();
  d.grid.SetFocusCell(5, 5);
  int i = 0;
  for (auto _ : state) {
    ZkTypeText(i++ % 2 ? L"7" : L"8");
    RenderDamage(d.frame.m_hWnd, d.grid.m_hWnd);
  }
  ZkPressKey(VK_ESCAPE);
}
BENCHMARK(BM_KeyIntoGridCellToPixels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
