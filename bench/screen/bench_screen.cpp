// Goals: a full repaint of a 1920 x 1080 frame with a grid and an editor
// <= 8 ms; a key typed into the script editor holding a 100,000-line script
// reaches the pixels (the damaged area repainted) <= 16 ms, and a character
// typed into a grid cell the same. The last two are measured twice: in the
// process (the renderer alone) and on a private X server, from the key sent
// through XTest to the server's pixels read back. On the private X server
// too: the processor time this process spends on a caret blink in the
// script editor and on one edited grid cell, everything they set off
// included (at load 22-27 on 8 cores: blink 0.67 ms, cell 1.78 ms while the
// desktop printed every child of the frame for any damage; 0.44 ms and
// 0.61 ms once children outside the damage are passed over and a child
// paints only what the damage lets through; at load 4-10, taken in turns
// with the build before: blink 0.61-0.69 ms and cell 0.67-0.80 ms while the
// desktop printed the damage afresh beside the windows' own painting,
// 0.41-0.49 ms and 0.59-0.68 ms once it copies the kept surface, a change
// painted there once and the caret drawn over the copy; at load 1-2 the same
// way: 0.73-0.74 and 0.85-0.87 ms before, 0.50-0.52 and 0.63-0.70 ms after).
// A key typed into the editor through XTest and the program moving its frame
// cost, while the desktop's windows followed the model by a walk over every
// window at each look at the queue: key 1.34-1.37 ms, move 0.41-0.43 ms
// (blink 0.41-0.43 ms; medians of 5, load 2-22). Once the window layer tells
// the driver of each change instead, taken in turns with the build before at
// load 3-10: key 1.33-1.61 ms (before 1.40-1.70), move 0.38-0.43 ms
// (0.36-0.50), blink 0.36-0.51 ms (0.37-0.44): the same within the noise for
// these few windows, the walk having cost little with three top-level ones.
// Beside 40 more top-level windows, taken in turns with the build before at
// load 0.2-1.3 (medians of 9, three rounds): blink 0.60-0.73 ms (before
// 0.60-0.70), alone 0.62-0.79 ms (0.55-0.74): still within the noise.
#include <afxext.h>
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CCrystalTextBuffer.h"
#include "CCrystalEditView.h"
#include "GridCtrl.h"
#include "xserver.h"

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

// --- on a real X server --------------------------------------------------------------------------
// A private Xvfb the windows go on, and a connection of the "user's" that
// types through XTest and reads the server's pixels.
struct XScreen {
  ZkXServer server;
  Display* dpy = nullptr;
  std::string error;
  XScreen() {
    if (!ZkXServer::Installed() || !server.Start(1920, 1200)) {
      error = "no private X server (Xvfb)";
      return;
    }
    // a caret that does not blink: the pixels change only with what is typed
    std::string config = server.Folder() + "/config";
    mkdir(config.c_str(), 0700);
    mkdir((config + "/gtk-3.0").c_str(), 0700);
    std::ofstream(config + "/gtk-3.0/settings.ini") << "[Settings]\ngtk-cursor-blink = false\n";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    if (!ZkStartScreen(server.Display().c_str()) || !(dpy = XOpenDisplay(server.Display().c_str())))
      error = "the display did not open";
  }
  ~XScreen() {
    if (dpy) XCloseDisplay(dpy);
  }
  // The server's pixels of a screen rectangle.
  std::vector<char> Pixels(const CRect& r) {
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), r.left, r.top, (unsigned)r.Width(), (unsigned)r.Height(),
                            AllPlanes, ZPixmap);
    if (!img) return {};
    std::vector<char> px(img->data, img->data + (size_t)img->bytes_per_line * img->height);
    XDestroyImage(img);
    return px;
  }
  void Key(KeySym k) {
    KeyCode c = XKeysymToKeycode(dpy, k);
    XTestFakeKeyEvent(dpy, c, True, 0);
    XTestFakeKeyEvent(dpy, c, False, 0);
    XFlush(dpy);
  }
  // Pumps the layer until the pixels of r differ from before (false after 3 s).
  bool PumpUntilChanged(const CRect& r, const std::vector<char>& before) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      ZkPumpMessages();
      if (Pixels(r) != before) return true;
    }
    return false;
  }
  void Settle(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) ZkPumpMessages();
  }
};

// The private X server, or null (the benchmark skipped, saying why).
XScreen* OnScreen(benchmark::State& state) {
  static XScreen* s = nullptr;
  if (!s) {
    // registered before the screen starts, so stopped after the program's own end steps
    std::atexit([] { delete s; });
    s = new XScreen;
  }
  if (s->error.empty()) return s;
  state.SkipWithError(s->error.c_str());
  return nullptr;
}

// Sends keys (alternately one that types and one that takes it back) to the
// focused window over r and times each from XTest to changed server pixels.
void KeysToServerPixels(benchmark::State& state, XScreen& x, CWnd& focus, const CRect& r, KeySym type, KeySym undo) {
  focus.SetFocus();
  XTestFakeMotionEvent(x.dpy, -1, r.CenterPoint().x, r.CenterPoint().y, 0);  // the keyboard follows the pointer
  XFlush(x.dpy);
  x.Settle(300);
  int i = 0;
  for (auto _ : state) {
    std::vector<char> before = x.Pixels(r);
    auto t0 = std::chrono::steady_clock::now();
    x.Key(i++ % 2 ? undo : type);
    if (!x.PumpUntilChanged(r, before)) {
      state.SkipWithError("the key did not reach the server's pixels");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    x.Settle(20);  // what follows the first change (the caret) is not the next key's
  }
}

void BM_KeyIntoEditorOf100000LinesThroughXTestToServerPixels(benchmark::State& state) {
  XScreen* screen = OnScreen(state);
  if (!screen) return;
  XScreen& x = *screen;
  Desk d(100000);
  d.view->SetFocus();
  d.view->SetCursorPos(CPoint(0, 50000));
  d.view->EnsureVisible(CPoint(0, 50000));
  x.Settle(500);
  CPoint caret = d.view->TextToClient(CPoint(0, 50000));
  d.view->ClientToScreen(&caret);
  CRect r(caret.x - 4, caret.y, caret.x + 60, caret.y + d.view->GetLineHeight());
  KeysToServerPixels(state, x, *d.view, r, XK_a, XK_BackSpace);
}
BENCHMARK(BM_KeyIntoEditorOf100000LinesThroughXTestToServerPixels)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_KeyIntoGridCellThroughXTestToServerPixels(benchmark::State& state) {
  XScreen* screen = OnScreen(state);
  if (!screen) return;
  XScreen& x = *screen;
  Desk d(10);
  d.grid.SetFocus();
  d.grid.SetFocusCell(5, 5);
  x.Settle(500);
  CRect r;
  d.grid.GetCellRect(5, 5, &r);
  d.grid.ClientToScreen(&r);
  KeysToServerPixels(state, x, d.grid, r, XK_7, XK_BackSpace);
  x.Key(XK_Escape);
  x.Settle(50);
}
BENCHMARK(BM_KeyIntoGridCellThroughXTestToServerPixels)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- processor time on the desktop ---------------------------------------------------------------
// What one change costs this process on screen, everything it sets off
// included (the model's paint, the desktop's draw): the process's processor
// time from the change until the model's loop, waiting without spinning,
// has been quiet for a while, less what the loop costs over that while
// with nothing to do (idle_us, the median of as many quiet waits).
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Runs the model's loop for ms milliseconds (a timer of the frame's ends it).
void RunLoopFor(HWND frame, int ms) {
  const UINT_PTR kEnd = 0x5A5A;
  SetTimer(frame, kEnd, (UINT)ms, nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    if (m.message == WM_TIMER && m.hwnd == frame && m.wParam == kEnd) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  KillTimer(frame, kEnd);
}

const int kQuietMs = 60;

// Times each change made by change(i) as the processor time it costs.
void ChangeProcessorTime(benchmark::State& state, HWND frame, const std::function<void(int)>& change) {
  RunLoopFor(frame, 500);
  std::vector<double> idle;
  for (int i = 0; i < 5; ++i) {
    const double t0 = ProcessSeconds();
    RunLoopFor(frame, kQuietMs);
    idle.push_back(ProcessSeconds() - t0);
  }
  std::sort(idle.begin(), idle.end());
  const double quiet = idle[idle.size() / 2];
  int i = 0;
  for (auto _ : state) {
    const double t0 = ProcessSeconds();
    change(i++);
    RunLoopFor(frame, kQuietMs);
    state.SetIterationTime(std::max(0.0, ProcessSeconds() - t0 - quiet));
  }
  state.counters["idle_us"] = quiet * 1e6;
}

// The caret of the script editor going off and on, as it blinks (the
// desktop's blink and a hidden caret damage the caret's rectangle alike).
void CaretBlinkProcessorTime(benchmark::State& state) {
  Desk d(2000);
  d.view->SetFocus();
  d.view->SetCursorPos(CPoint(4, 10));
  d.view->EnsureVisible(CPoint(4, 10));
  ChangeProcessorTime(state, d.frame.m_hWnd, [&](int i) {
    if (i % 2) d.view->ShowCaret();
    else d.view->HideCaret();
  });
  if (state.iterations() % 2) d.view->ShowCaret();
}

void BM_CaretBlinkInTheScriptEditorProcessorTime(benchmark::State& state) {
  if (OnScreen(state)) CaretBlinkProcessorTime(state);
}
BENCHMARK(BM_CaretBlinkInTheScriptEditorProcessorTime)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// One cell of the grid beside the editor given a new text, its rectangle
// invalidated (drawn at once with the grid's own DC instead, RedrawCell, it
// would not reach the desktop: only invalidated areas do).
void BM_OneEditedGridCellProcessorTime(benchmark::State& state) {
  XScreen* screen = OnScreen(state);
  if (!screen) return;
  Desk d(2000);
  ChangeProcessorTime(state, d.frame.m_hWnd, [&](int i) {
    d.grid.SetItemText(5, 5, i % 2 ? L"单元 5-5" : L"改过的单元");
    d.grid.InvalidateCellRect(5, 5);
  });
}
BENCHMARK(BM_OneEditedGridCellProcessorTime)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);


// A key typed into the script editor through XTest, alternately one that
// types and one that takes it back: the desktop's key event, the way to the
// buffer, the repaint and the desktop's draw.
void BM_KeyInTheScriptEditorProcessorTime(benchmark::State& state) {
  XScreen* screen = OnScreen(state);
  if (!screen) return;
  XScreen& x = *screen;
  Desk d(2000);
  d.view->SetFocus();
  d.view->SetCursorPos(CPoint(4, 10));
  d.view->EnsureVisible(CPoint(4, 10));
  CRect r;
  d.view->GetWindowRect(&r);
  XTestFakeMotionEvent(x.dpy, -1, r.CenterPoint().x, r.CenterPoint().y, 0);  // the keyboard follows the pointer
  XFlush(x.dpy);
  ChangeProcessorTime(state, d.frame.m_hWnd, [&](int i) { x.Key(i % 2 ? XK_BackSpace : XK_a); });
}
BENCHMARK(BM_KeyInTheScriptEditorProcessorTime)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// The program moving its frame by a few pixels and back (no window manager:
// the desktop window goes where it is asked).
void BM_WindowMoveProcessorTime(benchmark::State& state) {
  XScreen* screen = OnScreen(state);
  if (!screen) return;
  Desk d(2000);
  d.frame.SetWindowPos(nullptr, 0, 0, 1600, 900, SWP_NOZORDER | SWP_NOACTIVATE);
  ChangeProcessorTime(state, d.frame.m_hWnd, [&](int i) {
    const int at = i % 2 ? 0 : 40;
    d.frame.SetWindowPos(nullptr, at, at, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  });
}
BENCHMARK(BM_WindowMoveProcessorTime)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// The caret blink again beside 40 more top-level windows, as a host has them
// (bars, strips, tips, frames and dialogs kept hidden, a few shown): what a
// look at the queue costs grows with them when it walks every window.
void BM_CaretBlinkBeside40TopLevelWindowsProcessorTime(benchmark::State& state) {
  XScreen* screen = OnScreen(state);
  if (!screen) return;
  std::vector<std::unique_ptr<CWnd>> others;
  for (int i = 0; i < 40; ++i) {
    others.emplace_back(new CWnd);
    others.back()->CreateEx(0, AfxRegisterWndClass(0), L"Other", WS_POPUP | WS_BORDER,
                            CRect(1700 + i % 4 * 40, 100 + i * 20, 1740 + i % 4 * 40, 120 + i * 20), nullptr, 0);
    if (i % 8 == 0) others.back()->ShowWindow(SW_SHOWNOACTIVATE);
  }
  CaretBlinkProcessorTime(state);
  for (auto& w : others) w->DestroyWindow();
}
BENCHMARK(BM_CaretBlinkBeside40TopLevelWindowsProcessorTime)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
