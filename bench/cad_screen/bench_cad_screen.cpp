// The CAD host on screen with the benchmarks' big drawing (1 M lines, as the
// DXF benchmark makes them; drawing_MB gives the file's size as the host
// writes it), driven through a private Xvfb by X events as a person
// drives it and timed to the pixels: each benchmark's time comes from
// XGetImage polls of the screen after the event, so it counts everything the
// user waits for (the host, the window layer, GTK and the X server).
// Goals: opening the drawing to its first painted view <= 1.0 s, beside
// LibreCAD opening the same file under the same Xvfb until its title names
// the file (librecad_title_s); a pan step and a wheel notch to a new frame on
// screen within 33 ms (median and worst of the steps: frame_ms, worst_ms);
// the view settled after a zoom of 10 notches, full re-render included, within
// 1 s; a point click to the rubber band's pixels <= 16 ms.
#include <benchmark/benchmark.h>

// the drawing's headers before X's, whose macros (Bool, Status) they would meet
#include "arxHeaders.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/mfc/tests/screen/xserver.h"

namespace {
const int kBigLines = 1000000;
using Clock = std::chrono::steady_clock;
double since(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// The private X server, the drawing and the folders of this run.
struct Stage {
  ZkXServer x;
  Display* d = nullptr;
  std::string dir, big, error;
  Stage() {
    char tmpl[] = "/tmp/zk-bench-cad-screen-XXXXXX";
    dir = mkdtemp(tmpl);
    big = dir + "/big.dxf";
    if (!ZkXServer::Installed() || !x.Start(1280, 1024)) {
      error = "no Xvfb";
      return;
    }
    d = XOpenDisplay(x.Display().c_str());
    int ev, er, maj, min;
    if (!d || !XTestQueryExtension(d, &ev, &er, &maj, &min)) {
      error = "no XTest on the private X server";
      return;
    }
    auto db = std::make_unique<AcDbDatabase>(true, true);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
    for (int i = 0; i < kBigLines; ++i) {
      auto* l = new AcDbLine(AcGePoint3d(i * 0.5, i % 100, 0), AcGePoint3d(i * 0.5 + 3, i % 100 + 4, 0));
      ms->appendAcDbEntity(l);
      l->close();
    }
    ms->close();
    std::wstring w(big.begin(), big.end());
    if (db->saveAs(w.c_str(), false, AcDb::kDHL_1027) != Acad::eOk) error = "cannot save the drawing";
    for (const char* sub : {"/reg", "/rt", "/home"}) mkdir((dir + sub).c_str(), 0700);
  }
  ~Stage() {
    if (d) XCloseDisplay(d);
    x.Stop();
    (void)!system(("rm -rf '" + dir + "'").c_str());
  }

  // Pixels of a screen rectangle, 0xRRGGBB each.
  std::vector<uint32_t> grab(int x0, int y0, int w, int h) {
    std::vector<uint32_t> px;
    // inside the screen (X refuses a rectangle reaching out of it)
    const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    if (x0 < 0) w += x0, x0 = 0;
    if (y0 < 0) h += y0, y0 = 0;
    w = std::min(w, sw - x0), h = std::min(h, sh - y0);
    if (w <= 0 || h <= 0) return px;
    XImage* im = XGetImage(d, DefaultRootWindow(d), x0, y0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!im) return px;
    px.reserve((size_t)w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px.push_back((uint32_t)XGetPixel(im, x, y) & 0xFFFFFF);
    XDestroyImage(im);
    return px;
  }
  static bool dark(uint32_t p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; }
  // The view shows ink: the column between two rows is mostly light (the
  // window is up, not the server's black) with a dark pixel in it.
  bool inkInView(int x0, int y0, int y1) {
    std::vector<uint32_t> px = grab(x0, y0, 1, y1 - y0 + 1);
    size_t light = 0, ink = 0;
    for (uint32_t p : px) {
      light += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
      ink += dark(p);
    }
    return ink > 0 && light * 2 > px.size();
  }
  // The first dark row of a column between two rows, or -1.
  int darkRow(int x0, int y0, int y1) {
    std::vector<uint32_t> px = grab(x0, y0, 1, y1 - y0 + 1);
    for (size_t i = 0; i < px.size(); ++i)
      if (dark(px[i])) return y0 + (int)i;
    return -1;
  }
  // Polls until done() or the time runs out; the seconds from start, or -1.
  double until(Clock::time_point start, const std::function<bool()>& done, double most = 60) {
    while (since(start) < most) {
      if (done()) return since(start);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return -1;
  }
  // A top-level window whose name holds the text.
  bool titled(const std::string& text) {
    Window root = DefaultRootWindow(d), parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return false;
    bool found = false;
    for (unsigned i = 0; i < n && !found; ++i) {
      XTextProperty p;
      if (XGetWMName(d, kids[i], &p) && p.value) {
        found = std::string((const char*)p.value, p.nitems).find(text) != std::string::npos;
        XFree(p.value);
      }
    }
    if (kids) XFree(kids);
    return found;
  }
  void move(int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XFlush(d);
  }
  void button(unsigned b, bool down) {
    XTestFakeButtonEvent(d, b, down ? True : False, 0);
    XFlush(d);
  }
  void xdo(const std::string& args) { x.Run("xdotool " + args); }

  // A program on the private X server with its own registry store, runtime
  // folder and home; its output in a log.
  pid_t start(const std::vector<std::string>& argv, const std::string& log) {
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      x.BecomeClient(parent);
      setenv("ZK_REGISTRY_DIR", (dir + "/reg").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (dir + "/rt").c_str(), 1);
      setenv("TMPDIR", (dir + "/rt").c_str(), 1);
      setenv("HOME", (dir + "/home").c_str(), 1);
      int in = open("/dev/null", O_RDONLY), out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0) _exit(126);
      dup2(in, 0), dup2(out, 1), dup2(out, 2);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    return pid;
  }
  static void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  static std::string text(const std::string& file) {
    std::ifstream f(file);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};
Stage& stage() {
  static Stage* s = new Stage;   // the X server lives until the benchmarks end
  return *s;
}

// Where the drawing's band of lines lies in the view: the first dark row of
// the screen's middle column below the menus and above the command line.
const int kColumn = 640, kTop = 120, kBottom = 820;

// The host with the big drawing, until the view shows it; its pid or -1.
struct Host {
  pid_t pid = -1;
  double titleSecs = -1, paintSecs = -1;
  std::string log;
  explicit Host(Stage& s) {
    log = s.dir + "/host.log";
    const auto t0 = Clock::now();
    pid = s.start({ZK_CADHOST_EXE, "--drawing", s.big}, log);
    titleSecs = s.until(t0, [&] { return s.titled("big.dxf"); });
    paintSecs = s.until(t0, [&] { return s.inkInView(kColumn, kTop, kBottom); });
  }
  ~Host() { Stage::stop(pid); }
  // Until the band of lines stays on one row for a while (the window settled).
  bool settle(Stage& s) {
    int row = -2;
    auto since = Clock::now();
    const auto t0 = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - since).count() < 0.5) {
      if (std::chrono::duration<double>(Clock::now() - t0).count() > 20) return false;
      const int now = s.darkRow(kColumn, kTop, kBottom);
      if (now != row || now < 0) row = now, since = Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool waitLog(Stage& s, const std::string& what, size_t from) {
    return s.until(Clock::now(), [&] { return Stage::text(log).find(what, from) != std::string::npos; }, 20) >= 0;
  }
};

void BM_OpenToFirstPaint53MB(benchmark::State& state) {
  Stage& s = stage();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  std::vector<double> titles;
  for (auto _ : state) {
    Host h(s);
    if (h.paintSecs < 0) return state.SkipWithError(("the view never showed the drawing: " + Stage::text(h.log)).c_str());
    state.SetIterationTime(h.paintSecs);
    titles.push_back(h.titleSecs);
  }
  state.counters["title_s"] = median(titles);
  struct stat st;
  state.counters["drawing_MB"] = stat(s.big.c_str(), &st) == 0 ? st.st_size / 1e6 : 0;
  // LibreCAD opening the same file under the same X server, once: until its
  // title names the file.
  if (access("/usr/bin/librecad", X_OK) == 0) {
    // its first start's welcome dialog answered as its OK does
    mkdir((s.dir + "/home/.config").c_str(), 0700);
    mkdir((s.dir + "/home/.config/LibreCAD").c_str(), 0700);
    std::ofstream(s.dir + "/home/.config/LibreCAD/LibreCAD.conf")
        << "[Appearance]\nLanguage=en\nLanguageCmd=en\n[Defaults]\nUnit=Millimeter\n[Startup]\nFirstLoad=0\n";
    const auto t0 = Clock::now();
    pid_t pid = s.start({"/usr/bin/librecad", s.big}, s.dir + "/librecad.log");
    const double secs = s.until(t0, [&] { return s.titled("big.dxf"); }, 120);
    Stage::stop(pid);
    state.counters["librecad_title_s"] = secs;
  }
}
BENCHMARK(BM_OpenToFirstPaint53MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Middle-button pan: 30 steps of 4 pixels down, each timed from the motion
// event to the band of lines drawn at its new row.
void BM_PanFrame53MB(benchmark::State& state) {
  Stage& s = stage();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  Host h(s);
  if (h.paintSecs < 0 || !h.settle(s)) return state.SkipWithError("the view never showed the drawing");
  std::vector<double> frames;
  for (auto _ : state) {
    // past the double-click time: a second press at the same place within it
    // would be a double click, which zooms to the extents
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    int row = s.darkRow(kColumn, kTop, kBottom);
    s.move(kColumn + 100, 400);
    s.button(2, true);
    for (int i = 0; i < 30; ++i) {
      const int want = row + 4;
      const auto t0 = Clock::now();
      s.move(kColumn + 100, 400 + 4 * (i + 1));
      const double secs = s.until(t0, [&] { return s.darkRow(kColumn, want - 1, want + 1) >= 0 && s.darkRow(kColumn, row - 1, row + 1) < 0; }, 2);
      if (secs < 0) {
        s.button(2, false);
        return state.SkipWithError("a pan step never reached the screen");
      }
      frames.push_back(secs);
      row = want;
    }
    s.button(2, false);
    state.SetIterationTime(median(frames));
  }
  state.counters["frame_ms"] = median(frames) * 1e3;
  state.counters["worst_ms"] = worst(frames) * 1e3;
}
BENCHMARK(BM_PanFrame53MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Wheel zoom: a notch at a time in and out about a point above the band,
// each timed to the band drawn at its new row; then 10 notches at once about
// a point of the band, timed from the last to the band drawn again at its
// size (the scaled picture shows it thick meanwhile).
void BM_WheelZoom53MB(benchmark::State& state) {
  Stage& s = stage();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  Host h(s);
  if (h.paintSecs < 0 || !h.settle(s)) return state.SkipWithError("the view never showed the drawing");
  std::vector<double> frames, settles;
  for (auto _ : state) {
    if (!h.settle(s)) return state.SkipWithError("the view lost the drawing");
    const int row = s.darkRow(kColumn, kTop, kBottom);
    // a notch about a point 150 pixels above the band moves the band by
    // 37 pixels (in) or 30 (out): timed to the band at its new row (its
    // lines, less than a pixel each, are darkest in the middle column)
    const int ax = kColumn - 200;
    s.move(ax, row - 150);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int at = row;
    for (int i = 0; i < 8; ++i) {
      const bool in = i % 2 == 0;
      const int want = in ? row + 38 : row;
      const auto t0 = Clock::now();
      s.button(in ? 4 : 5, true);
      s.button(in ? 4 : 5, false);
      const double secs = s.until(t0, [&] { return s.darkRow(kColumn, want - 3, want + 3) >= 0 && s.darkRow(kColumn, at - 1, at + 1) < 0; }, 2);
      if (secs < 0) return state.SkipWithError("a wheel notch never reached the screen");
      frames.push_back(secs);
      at = s.darkRow(kColumn, want - 3, want + 3);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    // 10 notches in about a point of the band: the scaled picture shows a
    // thick band until the lines are drawn again at their size
    const int ay = s.darkRow(kColumn, kTop, kBottom);
    s.move(ax, ay);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 10; ++i) {
      s.button(4, true);
      s.button(4, false);
    }
    const auto t0 = Clock::now();
    // the band's thickness in the middle column: scaled with the picture
    // first (about nine pixels), then a few pixels once drawn again
    auto thickness = [&] {
      std::vector<uint32_t> px = s.grab(kColumn, ay - 60, 1, 121);
      return (int)std::count_if(px.begin(), px.end(), Stage::dark);
    };
    const double scaled = s.until(t0, [&] { return thickness() >= 7; }, 5);
    const double drawn = scaled < 0 ? -1 : s.until(t0, [&] { return thickness() > 0 && thickness() <= 4; }, 10);
    if (drawn < 0) return state.SkipWithError("the zoomed view was never drawn again");
    settles.push_back(drawn);
    state.SetIterationTime(settles.back());
  }
  state.counters["frame_ms"] = median(frames) * 1e3;
  state.counters["worst_ms"] = worst(frames) * 1e3;
  state.counters["settled_s"] = median(settles);
}
BENCHMARK(BM_WheelZoom53MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A point click at a line's prompt, the mouse moved on at once: from the
// click to the rubber band's pixels between the point and the cursor.
void BM_ClickToRubberBand53MB(benchmark::State& state) {
  Stage& s = stage();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  Host h(s);
  if (h.paintSecs < 0 || !h.settle(s)) return state.SkipWithError("the view never showed the drawing");
  s.xdo("mousemove 600 300 click 1");
  s.xdo(std::string("type --delay 5 'ARXLOAD ") + ZK_LINE_PLUGIN + "'");
  s.xdo("key Return");
  if (!h.waitLog(s, "loaded.", 0)) return state.SkipWithError("the line plug-in did not load");
  std::vector<double> clicks;
  for (auto _ : state) {
    const size_t from = Stage::text(h.log).size();
    s.xdo("type --delay 5 ZKLINE");
    s.xdo("key Return");
    if (!h.waitLog(s, "From point: ", from)) return state.SkipWithError("no point prompt");
    s.move(400, 250);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = Clock::now();
    s.button(1, true);
    s.button(1, false);
    s.move(700, 350);
    // the band's pixels a quarter and three quarters of the way (off the crosshair's lines)
    const double secs = s.until(t0, [&] { return s.darkRow(475, 274, 276) >= 0 && s.darkRow(625, 324, 326) >= 0; }, 5);
    if (secs < 0) return state.SkipWithError("no rubber band");
    clicks.push_back(secs);
    state.SetIterationTime(secs);
    s.xdo("key Escape");
    if (!h.waitLog(s, "*Cancel*", from)) return state.SkipWithError("Escape did not end the prompt");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  state.counters["worst_ms"] = worst(clicks) * 1e3;
}
BENCHMARK(BM_ClickToRubberBand53MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace

BENCHMARK_MAIN();
