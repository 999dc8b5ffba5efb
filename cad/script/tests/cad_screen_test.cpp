// The README's command for working in the CAD host on a private X server:
// the host shows with the suite loaded (the class tool bar beside the
// drawing view), QN_RUN of the triangle sample typed in its command line
// takes the sample's three points by clicks in the view, the drawing is
// placed, its lines show between the clicked pixels and U takes the run back.
// Drawn as a script entity, a dragged grip runs the script again: the
// result follows the cursor and is saved where the grip was let go.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/mfc/tests/screen/session_manager.h"
#include "../../../platform/mfc/tests/screen/xserver.h"
#include "scripts_cad.h"
#include "JScript.h"
#include "SampleScripts.h"
#include "test_support.h"

namespace {

class CadOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_TRUE(x_.Start());
  }
  void TearDown() override { Stop(); }
  // A screen of the given size under a window manager (openbox), as a desktop has it.
  void StartDesktop(int cx, int cy) {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
    ASSERT_TRUE(x_.Start(cx, cy));
    ASSERT_TRUE(x_.StartWindowManager());
  }
  // scripts/cad stops its host on SIGTERM
  void Stop() { ZkStopChild(pid_, 10000); }
  // scripts/cad with the drawing, until the suite's welcome and the prompt show.
  ::testing::AssertionResult StartCad(const std::string& drawing, const std::string& titleName) {
    pid_ = ZkStartScriptsCad(x_, dir_.file(home_), tmp_.path, dir_.file("cad.err"), drawing);
    if (pid_ <= 0) return ::testing::AssertionFailure() << "no fork";
    // The first start makes the install: it may take a while.
    if (!WaitFor([&] { return !x_.Run("xdotool search --onlyvisible --name '^AutoCAD - \\[" + titleName + "\\]$'").empty(); },
                 120000))
      return ::testing::AssertionFailure() << readText(dir_.file("cad.err")) << HostLog();
    // The loader's welcome, then the prompt.
    if (!WaitFor([&] { return Count("Command: ") >= 1 && HostLog().find("Zarnek") != std::string::npos; }, 60000))
      return ::testing::AssertionFailure() << HostLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return ::testing::AssertionSuccess();
  }
  // StartCad with the host at the desktop's scale and text scale given (it
  // inherits them; this process keeps its own).
  ::testing::AssertionResult StartCadScaled(const std::string& drawing, const std::string& titleName, const char* scale,
                                            const char* text) {
    std::vector<std::pair<const char*, std::string>> kept;
    for (const char* name : {"GDK_SCALE", "GDK_DPI_SCALE"}) {
      const char* was = getenv(name);
      kept.emplace_back(name, was ? std::string(1, 'v') + was : std::string());
    }
    setenv("GDK_SCALE", scale, 1);
    setenv("GDK_DPI_SCALE", text, 1);
    ::testing::AssertionResult started = StartCad(drawing, titleName);
    for (const auto& k : kept) k.second.empty() ? unsetenv(k.first) : setenv(k.first, k.second.c_str() + 1, 1);
    return started;
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  // The host's log in the folder scripts/cad names on its first line.
  std::string HostLog() {
    std::string said = readText(dir_.file("cad.err"));
    std::string folder = said.substr(0, said.find('\n'));
    return folder.empty() ? std::string() : readText(folder + "/cad.log");
  }
  size_t Count(const std::string& what) {
    std::string log = HostLog();
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }
  void Xdo(const std::string& args) { x_.Run("xdotool " + args); }
  // QN_RUN of a script file typed in the command line, its three points
  // clicked at the pixels, the result placed where it was drawn.
  void RunClicking(const std::string& script, const int (*px)[2]) {
    Xdo("mousemove 800 500 click 1");
    Xdo("type --delay 10 QN_RUN");
    Xdo("key Return");
    Xdo("type --delay 10 '\"" + script + "\"'");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return Count("TXT") >= 1; })) << HostLog();
    Xdo("type --delay 10 '\" \"'");
    Xdo("key Return");
    // The sample's three points by the point jig, each a click (the jig shows
    // its prompt with the pick).
    const std::string pointPrompt = "\xE8\xAF\xB7\xE7\x82\xB9\xE6\x94\xBE\xE7\xBD\xAE\xE7\x82\xB9";   // "请点放置点"
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const size_t prompts = Count(pointPrompt);
    for (int i = 0; i < 3; ++i) {
      Xdo("mousemove " + std::to_string(px[i][0] + 20) + " " + std::to_string(px[i][1] + 20));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      Xdo("mousemove " + std::to_string(px[i][0]) + " " + std::to_string(px[i][1]) + " click 1");
      ASSERT_TRUE(WaitFor([&] { return Count(pointPrompt) >= prompts + i + 1; })) << HostLog();
    }
    // The drawing placed where it was drawn: typed at the placement prompt
    // (typing works at any prompt).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const size_t commandsBefore = Count("Command: ");
    Xdo("type --delay 10 0,0");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return Count("Command: ") > commandsBefore; })) << HostLog();
  }
  // QN_OPEN of a script of the test's folder typed in the command line; the
  // parameter frame's X window once it shows.
  void OpenInParameterFrame(const std::string& name, std::string& frame) {
    Xdo("mousemove 800 500 click 1");
    Xdo("type --delay 10 QN_OPEN");
    Xdo("key Return");
    Xdo("type --delay 10 '\"" + dir_.file(name) + "\"'");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] {
      frame = x_.Run("xdotool search --onlyvisible --name 'Quennit Ostrevin.*" + name + "'");
      return !frame.empty();
    })) << HostLog();
    frame = frame.substr(0, frame.find('\n'));
  }
  // A typed command, up to the next "Command:".
  void Type(const std::string& command) {
    const size_t before = Count("Command: ");
    Xdo("type --delay 10 '" + command + "'");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return Count("Command: ") > before; })) << HostLog();
  }
  // The whole drawing in view, then ZK_COPYWMF with its corners clicked about
  // the middle of the view (its jig shows its prompt with the pick).
  void CopyTheMiddle() {
    Xdo("mousemove 800 500 click 1");
    ASSERT_NO_FATAL_FAILURE(Type("ZOOM E"));
    Xdo("type --delay 10 ZK_COPYWMF");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return Count("ZK_COPYWMF") > 0; })) << HostLog();
    Xdo("mousemove 200 350 click 1");
    Xdo("mousemove 1100 650");
    Xdo("mousemove 1100 651 click 1");
  }
  // The screen rectangle of an X window: left, top, right, bottom.
  std::vector<int> Geometry(const std::string& xid) {
    const std::string info = x_.Run("xwininfo -id " + xid);
    auto field = [&](const std::string& name) {
      const size_t at = info.find(name);
      return at == std::string::npos ? -1 : atoi(info.c_str() + at + name.size());
    };
    const int x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
    return std::vector<int>{x, y, x + field("Width:"), y + field("Height:")};
  }
  // The middle of the close button at the right end of the window manager's
  // title bar over an X window; false while the window has no title bar.
  bool CloseButtonOf(const std::string& xid, int& x, int& y) {
    int titleHigh = 0, rightEdge = 0;
    if (!WaitFor([&] {
          const std::string said = x_.Run("xprop -id " + xid + " _NET_FRAME_EXTENTS");
          const size_t at = said.find('=');
          return at != std::string::npos && sscanf(said.c_str() + at + 1, " %*d, %d, %d", &rightEdge, &titleHigh) == 2;
        }) ||
        titleHigh <= 4)
      return false;
    const std::vector<int> at = Geometry(xid);
    x = at[2] + rightEdge - titleHigh / 2 - 2;
    y = at[1] - titleHigh / 2;
    return true;
  }
  bool HostEnded() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_; }
  // A line typed at the top of the script's text in the editor (X window
  // editor), once the editor shows it: the screenshot from before it was
  // typed (the caller's to destroy), NULL when the line does not show.
  cairo_surface_t* TypeAtTheTopOfTheScript(const std::string& editor, const std::string& line);
  // Whether the line typed at the top shows, compared with the screenshot before it.
  bool TopLineShows(cairo_surface_t* blank);
  // The class tool bar's top-left corner against the client area of the
  // host's window of drawing name, as the server shows them, the screenshot
  // written as shotName in the test's folder (and kept in *shot, the
  // caller's to destroy, when asked); false while no bar shows.
  bool ClassBarAgainstHost(const std::string& name, int& x, int& y, const std::string& shotName,
                           cairo_surface_t** shot = nullptr);
  // The class bar at x, y against the host's client area dragged by its grip
  // into the drawing; its place there once the desktop has told the host all.
  ::testing::AssertionResult DragClassBar(const std::string& name, int x, int y, int& movedX, int& movedY);
  // The host ended as the user ends it: the close button of its title bar.
  ::testing::AssertionResult CloseByTitleBar(const std::string& name) {
    const std::string host = AwaitWindow("^AutoCAD - \\[" + name + "\\]$");
    int x = 0, y = 0;
    if (host.empty() || !CloseButtonOf(host, x, y)) return ::testing::AssertionFailure() << "no title bar";
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    if (!WaitFor([&] { return HostEnded(); }, 60000)) return ::testing::AssertionFailure() << "the host stays; " << HostLog();
    pid_ = -1;
    return ::testing::AssertionSuccess();
  }
  // The first X window whose title matches, once one shows; "" after a while.
  std::string AwaitWindow(const std::string& title) {
    std::string xid;
    WaitFor([&] { return !(xid = x_.Run("xdotool search --onlyvisible --name '" + title + "'")).empty(); }, 30000);
    return xid.substr(0, xid.find('\n'));
  }
  // A key pressed with window xid active until the window goes (a window
  // just shown may miss its first keys).
  bool KeyUntilGone(const std::string& xid, const std::string& key) {
    auto gone = [&] { return ("\n" + x_.Run("xdotool search --onlyvisible --name '.'")).find("\n" + xid + "\n") == std::string::npos; };
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (gone()) return true;
      Xdo("windowactivate --sync " + xid);
      Xdo("key " + key);
      if (WaitFor(gone, 10000)) return true;
    }
    return gone();
  }
  ZkXServer x_;
  TempDir dir_, tmp_;
  pid_t pid_ = -1;
  std::string home_ = "home";  // the user's home folder within dir_: their install lasts there
};

TEST_F(CadOnScreen, TheReadmeCommandShowsTheSuiteAndQnRunTakesClickedPoints) {
  const std::string drawing = dir_.file("tri.dxf");
  // The run saves the script back: a copy of the staged sample.
  ASSERT_EQ(0, system(("cp '" + std::string(ZK_STAGED_SAMPLES) + "/triangle.qnf' '" + dir_.file("triangle.qnf") + "' && chmod u+w '" +
                       dir_.file("triangle.qnf") + "'").c_str()));
  ASSERT_TRUE(StartCad(drawing, "tri.dxf"));

  // The class tool bar: a bar of the suite on the screen beside the host's window.
  std::string bars;
  for (const std::string& w : {std::string("cadhost")}) bars += x_.Run("xdotool search --onlyvisible --name '^" + w + "$'");
  EXPECT_FALSE(bars.empty()) << "no class tool bar shows";
  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  cairo_surface_write_to_png(shot, dir_.file("started.png").c_str());
  // The drawing view is white in the middle, the crosshair aside.
  EXPECT_FALSE(ZkXServer::DarkNear(shot, 800, 250, 3));
  cairo_surface_destroy(shot);

  const int px[3][2] = {{500, 700}, {1000, 700}, {700, 300}};
  ASSERT_NO_FATAL_FAILURE(RunClicking(dir_.file("triangle.qnf"), px));
  Xdo("mousemove 1200 150");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  cairo_surface_write_to_png(shot, dir_.file("drawn.png").c_str());
  // The triangle's sides pass the middles between the clicked pixels.
  for (int i = 0; i < 3; ++i) {
    const int* a = px[i];
    const int* b = px[(i + 1) % 3];
    for (double t : {0.3, 0.5, 0.7})
      EXPECT_TRUE(ZkXServer::DarkNear(shot, (int)(a[0] + (b[0] - a[0]) * t), (int)(a[1] + (b[1] - a[1]) * t), 3))
          << "side " << i << " at " << t << "; screenshots in " << dir_.path;
  }
  cairo_surface_destroy(shot);

  // U takes the whole run back.
  Xdo("mousemove 800 500");
  ASSERT_NO_FATAL_FAILURE(Type("U"));
  Xdo("mousemove 1200 150");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  for (int i = 0; i < 3; ++i) {
    const int* a = px[i];
    const int* b = px[(i + 1) % 3];
    EXPECT_FALSE(ZkXServer::DarkNear(shot, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 3)) << "side " << i << " after U";
  }
  cairo_surface_destroy(shot);
}

// The row of the project panel's title strip (bluish, at the given column)
// between two rows, or -1.
int TitleStripRow(cairo_surface_t* s, int x, int y0, int y1) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = y0; y <= y1; ++y) {
    const unsigned p = *(const unsigned*)(d + (size_t)y * stride + (size_t)x * 4);
    const int r = (p >> 16) & 0xFF, b = p & 0xFF;
    if (b > r + 25 && b > 120) return y;
  }
  return -1;
}

// The suite's project panel docks at the left of the host's frame; its
// title strip dragged to the frame's right edge docks it there, the drawing
// view takes the room it left, and the next start shows it at the right.
TEST_F(CadOnScreen, TheProjectPanelDocksWhereItIsDraggedAndStaysThereInTheNextRun) {
  ASSERT_TRUE(StartCad(dir_.file("p.dxf"), "p.dxf"));
  Xdo("mousemove 700 500");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  const int row = TitleStripRow(shot, 60, 40, 300);
  cairo_surface_write_to_png(shot, dir_.file("left.png").c_str());
  cairo_surface_destroy(shot);
  ASSERT_GT(row, 0) << "no title strip at the left; screenshot in " << dir_.path;
  auto step = [&](const std::string& what) {
    Xdo(what);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  };
  step("mousemove 60 " + std::to_string(row) + " mousedown 1");
  step("mousemove 600 400");
  step("mousemove 1275 400");
  step("mouseup 1");
  step("mousemove 690 500");
  step("mousemove 700 500");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  cairo_surface_write_to_png(shot, dir_.file("right.png").c_str());
  EXPECT_EQ(row, TitleStripRow(shot, 1200, row - 2, row + 2)) << "no title strip at the right; screenshots in " << dir_.path;
  EXPECT_EQ(-1, TitleStripRow(shot, 60, row - 2, row + 2)) << "the strip is still at the left";
  // the drawing view reaches the left edge again: its (grey) crosshair crosses there
  cairo_surface_flush(shot);
  const unsigned at = *(const unsigned*)(cairo_image_surface_get_data(shot) + 500 * cairo_image_surface_get_stride(shot) + 60 * 4);
  EXPECT_LT(at & 0xFF, 160u) << "no drawing view at the left";
  cairo_surface_destroy(shot);

  Stop();
  ASSERT_TRUE(StartCad(dir_.file("p.dxf"), "p.dxf"));
  Xdo("mousemove 700 500");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  cairo_surface_write_to_png(shot, dir_.file("again.png").c_str());
  EXPECT_EQ(row, TitleStripRow(shot, 1200, row - 2, row + 2)) << "the next run lost the place; screenshots in " << dir_.path;
  EXPECT_EQ(-1, TitleStripRow(shot, 60, row - 2, row + 2));
  cairo_surface_destroy(shot);
}

// Scripts drawn as script entities: one grip per point variable where the
// point shows. A grip dragged runs the script again as a grip drag (the
// drawing untouched until it is let go), the result follows the cursor,
// the release moves it for good in one step of U, and the saved drawing's
// script entity holds the new result.
TEST_F(CadOnScreen, AGripOfAScriptEntityDraggedRunsTheScriptAgain) {
  // The triangle sample drawn as one script entity.
  std::string source = readText(std::string(ZK_SOURCE_DIR) + "/framework/script/samples/triangle.txt");
  const std::string plain = "action \xE7\xBB\x98\xE5\x88\xB6 0 GR";   // "action 绘制 0 GR"
  ASSERT_NE(source.find(plain), std::string::npos);
  source.replace(source.find(plain), plain.size(), plain + "C");
  writeText(dir_.file("tri3d.txt"), source);
  CString error;
  ASSERT_EQ(1, MakeSampleFile(CString(dir_.file("tri3d.txt").c_str()), CString(dir_.path.c_str()), error));
  const std::string drawing = dir_.file("grip.dxf");
  ASSERT_TRUE(StartCad(drawing, "grip.dxf"));
  const int px[3][2] = {{500, 700}, {1000, 700}, {700, 300}};
  ASSERT_NO_FATAL_FAILURE(RunClicking(dir_.file("tri3d.qnf"), px));
  ASSERT_NO_FATAL_FAILURE(Type("QSAVE"));
  ASSERT_EQ(0, system(("cp '" + drawing + "' '" + dir_.file("before.dxf") + "'").c_str()));

  // Selected by a click on its first side: a grip at each clicked point.
  Xdo("mousemove 750 700 click 1");
  Xdo("mousemove 1150 900");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  cairo_surface_write_to_png(shot, dir_.file("selected.png").c_str());
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(ZkGripBlueNear(shot, px[i][0], px[i][1])) << "no grip at point " << i << "; screenshots in " << dir_.path;
  cairo_surface_destroy(shot);

  // The third point's grip held and dragged: the result follows before the
  // release; the release moves it (one step of U), in a second drag too.
  size_t from = 0;
  for (int drag = 0; drag < 2; ++drag) {
    SCOPED_TRACE(drag ? "dragged again after U" : "dragged");
    from = HostLog().size();
    Xdo("mousemove 700 300 mousedown 1");
    Xdo("mousemove 750 280");
    Xdo("mousemove 850 250");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    shot = x_.Screenshot();
    ASSERT_NE(shot, nullptr);
    cairo_surface_write_to_png(shot, dir_.file("dragging.png").c_str());
    // the sides to the cursor drawn by the run
    EXPECT_TRUE(ZkXServer::DarkNear(shot, 925, 475, 3) && ZkXServer::DarkNear(shot, 675, 475, 3))
        << "the dragged result does not follow";
    cairo_surface_destroy(shot);
    EXPECT_EQ(HostLog().find("ZKGRIPMOVE", from), std::string::npos) << "moved before the release";

    Xdo("mouseup 1");
    ASSERT_TRUE(WaitFor([&] {
      const std::string log = HostLog();
      const size_t at = log.find("ZKGRIPMOVE", from);
      return at != std::string::npos && log.find("Command: ", at) != std::string::npos;
    })) << HostLog();
    Xdo("mousemove 1150 900");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    shot = x_.Screenshot();
    ASSERT_NE(shot, nullptr);
    cairo_surface_write_to_png(shot, dir_.file("moved.png").c_str());
    EXPECT_TRUE(ZkXServer::DarkNear(shot, 925, 475, 3) && ZkXServer::DarkNear(shot, 675, 475, 3))
        << "the sides do not run to the grip's new place";
    EXPECT_FALSE(ZkXServer::DarkNear(shot, 850, 500, 2) || ZkXServer::DarkNear(shot, 600, 500, 2))
        << "the old sides are still there";
    EXPECT_TRUE(ZkXServer::DarkNear(shot, 750, 700, 2)) << "the first side went";
    cairo_surface_destroy(shot);
    if (drag) break;
    // One U takes the grip move back.
    ASSERT_NO_FATAL_FAILURE(Type("U"));
    Xdo("mousemove 1150 900");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    shot = x_.Screenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(ZkXServer::DarkNear(shot, 850, 500, 2) && ZkXServer::DarkNear(shot, 600, 500, 2))
        << "U does not bring the old sides back\n" << HostLog().substr(from);
    EXPECT_FALSE(ZkXServer::DarkNear(shot, 925, 475, 2)) << "U leaves the moved side";
    cairo_surface_destroy(shot);
  }
  ASSERT_NO_FATAL_FAILURE(Type("QSAVE"));

  // The grip's offset as the view typed it.
  const std::string log = HostLog();
  const size_t at = log.find("ZKGRIPMOVE", from);
  ASSERT_NE(at, std::string::npos);
  const std::string typed = log.substr(at, log.find("Command: ", at) - at);
  // ezdxf reads both drawings clean; the script entity's stream after the
  // move holds a vertex of the old result moved by the grip's offset (and
  // not the old one): the cached result is the re-run's.
  const std::string check = R"PY(
import ezdxf, struct, sys, math, re
typed = open(sys.argv[3], encoding='utf-8').read()
dx, dy = [float(v) for v in re.search(r'Grip:\s*3\s.*?Offset:\s*([-+.\deE]+),([-+.\deE]+)', typed, re.S).groups()]
def pairs(path):
    d = ezdxf.readfile(path)
    if d.audit().errors: print('audit', path, [str(e.message) for e in d.audit().errors]); sys.exit(1)
    ents = [e for e in d.modelspace() if e.dxftype().upper() == 'ACDBJSCRIPT3D']
    if len(ents) != 1: print('script entities', len(ents), [e.dxftype() for e in d.modelspace()]); sys.exit(1)
    data = b''
    for sub in ents[0].xtags.subclasses:
        for t in sub:
            if t.code == 310: data += t.value if isinstance(t.value, bytes) else bytes.fromhex(t.value)
    out = set()
    for i in range(len(data) - 15):
        x, y = struct.unpack_from('<dd', data, i)
        if all(math.isfinite(v) and (v == 0 or 1e-3 < abs(v) < 1e7) for v in (x, y)) and (x, y) != (0, 0):
            out.add((round(x, 3), round(y, 3)))
    return out
a = pairs(sys.argv[1]); b = pairs(sys.argv[2])
def near(p, s): return any(abs(p[0] - q[0]) < 0.01 and abs(p[1] - q[1]) < 0.01 for q in s)
moved = [p for p in a if not near(p, b) and near((p[0] + dx, p[1] + dy), b) and not near((p[0] + dx, p[1] + dy), a)]
print('moved' if moved else 'unchanged', dx, dy)
)PY";
  TempDir py;
  writeText(py.file("c.py"), check);
  writeText(py.file("typed.txt"), typed);
  const std::string said = ZkRunCommand("/usr/bin/python3 '" + py.file("c.py") + "' '" + dir_.file("before.dxf") + "' '" + drawing + "' '" +
                                        py.file("typed.txt") + "' 2>&1");
  EXPECT_EQ(said.substr(0, 6), "moved ") << said << "\n" << typed;
}

// Pixels of ink (not the white page, not the crosshair's grey) in a box of
// a screenshot that are not so in a reference screenshot.
int InkIn(cairo_surface_t* s, cairo_surface_t* reference, int x0, int y0, int x1, int y1) {
  auto ink = [](cairo_surface_t* shot, int x, int y) {
    const unsigned p = *(const unsigned*)(cairo_image_surface_get_data(shot) + (size_t)y * cairo_image_surface_get_stride(shot) +
                                          (size_t)x * 4) & 0xFFFFFF;
    const unsigned r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return (r < 200 || g < 200 || b < 200) && p != 0x6E6E6E;
  };
  cairo_surface_flush(s);
  cairo_surface_flush(reference);
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += ink(s, x, y) && !ink(reference, x, y);
  return n;
}

cairo_surface_t* CadOnScreen::TypeAtTheTopOfTheScript(const std::string& editor, const std::string& line) {
  Xdo("windowactivate --sync " + editor);
  Xdo("windowmove --sync " + editor + " 0 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Xdo("mousemove 150 250 click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdo("key ctrl+Home");
  Xdo("key Return");
  Xdo("key ctrl+Home");
  cairo_surface_t* blank = x_.Screenshot();
  if (!blank) return nullptr;
  Xdo("type --delay 20 '" + line + "'");
  if (WaitFor([&] { return TopLineShows(blank); })) return blank;
  cairo_surface_destroy(blank);
  return nullptr;
}

bool CadOnScreen::TopLineShows(cairo_surface_t* blank) {
  cairo_surface_t* now = x_.Screenshot();
  const int ink = now ? InkIn(now, blank, 45, 44, 400, 66) : 0;
  if (now) cairo_surface_destroy(now);
  return ink > 80;
}

struct At {
  int x, y;
};

// The cursor taken to two places in turn (each from a little before it)
// while something follows it: ink[i][k] is what box measures near place k
// with the cursor at place i. The screenshots are kept as name0/1.png in
// folder. False when the server gave no screenshot.
bool InkWhileFollowing(ZkXServer& x, const std::string& folder, const At (&at)[2], const std::string& name,
                       const std::function<int(cairo_surface_t*, const At&)>& box, int ink[2][2]) {
  for (int i = 0; i < 2; ++i) {
    x.Run("xdotool mousemove " + std::to_string(at[i].x - 30) + " " + std::to_string(at[i].y - 30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.Run("xdotool mousemove " + std::to_string(at[i].x) + " " + std::to_string(at[i].y));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    cairo_surface_t* shot = x.Screenshot();
    if (!shot) return false;
    cairo_surface_write_to_png(shot, (folder + "/" + name + std::to_string(i) + ".png").c_str());
    for (int k = 0; k < 2; ++k) ink[i][k] = box(shot, at[k]);
    cairo_surface_destroy(shot);
  }
  return true;
}

// The table jig follows the cursor on screen: the editor's table drawn at
// the cursor as it moves, then placed by a click.
TEST_F(CadOnScreen, TheTableJigFollowsTheCursor) {
  ASSERT_TRUE(StartCad(dir_.file("t.dxf"), "t.dxf"));
  Xdo("mousemove 800 500 click 1");
  // the editor with its new table of six rows 5 high and six columns 15 wide
  ASSERT_NO_FATAL_FAILURE(Type("MK_OPEN"));
  // the editor (opened centred on the host) moved to the screen's top left, clear of the places below
  const std::string editor = AwaitWindow("^Morlacke$");
  ASSERT_FALSE(editor.empty()) << HostLog();
  Xdo("windowmove --sync " + editor + " 0 0");
  ASSERT_TRUE(WaitFor([&] { return Geometry(editor)[0] == 0 && Geometry(editor)[1] == 0; })) << "the editor stays in the way";
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  Xdo("mousemove 800 500 click 1");
  // a twentieth of the empty drawing's scale: the table shows whole
  ASSERT_NO_FATAL_FAILURE(Type("ZOOM 0.05"));
  // the screen without the table (and whatever the editor shows), once it
  // has settled: two looks a while apart alike
  Xdo("mousemove 1279 1023");
  cairo_surface_t* reference = nullptr;
  for (int look = 0; look < 15; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    cairo_surface_t* now = x_.Screenshot();
    ASSERT_NE(now, nullptr);
    const bool settled = reference && InkIn(now, reference, 0, 0, 1279, 1023) == 0 && InkIn(reference, now, 0, 0, 1279, 1023) == 0;
    if (reference) cairo_surface_destroy(reference);
    reference = now;
    if (settled) break;
  }
  Xdo("mousemove 800 500");
  const size_t before = HostLog().size();
  Xdo("type --delay 10 MK_TABLE_DRAW");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return HostLog().size() > before; })) << HostLog();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // two places of the drawing clear of the editor, which stays open at the
  // screen's top left while the table is placed
  const At at[] = {{650, 450}, {900, 650}};
  int ink[2][2] = {};
  // right of and below the cursor, the crosshair's row and column left out
  const bool shots = InkWhileFollowing(
      x_, dir_.path, at, "jig",
      [&](cairo_surface_t* shot, const At& a) { return InkIn(shot, reference, a.x + 5, a.y + 5, a.x + 200, a.y + 60); }, ink);
  if (!shots) cairo_surface_destroy(reference);
  ASSERT_TRUE(shots);
  EXPECT_GT(ink[0][0], 200) << "no table at the cursor; screenshots in " << dir_.path;
  EXPECT_LT(ink[0][1], 20) << "a table where the cursor has not been";
  EXPECT_GT(ink[1][1], 200) << "the table does not follow the cursor";
  EXPECT_LT(ink[1][0], 20) << "the table stays where the cursor was";
  // A click places it there: drawn in the drawing when the cursor has gone.
  const size_t commands = Count("Command: ");
  Xdo("click 1");
  ASSERT_TRUE(WaitFor([&] { return Count("Command: ") > commands; })) << HostLog();
  Xdo("mousemove 300 200");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_GT(InkIn(shot, reference, at[1].x + 5, at[1].y + 5, at[1].x + 200, at[1].y + 60), 200) << "the table is not placed at the click";
  cairo_surface_destroy(shot);
  cairo_surface_destroy(reference);
}

// ZK_COPYWMF's picture reaches the desktop's clipboard: another program
// pastes it as a PNG that decodes, the drawing's cross on white, at the size
// of the window picked on screen (900 pixels wide) and with the lines as thin
// as the view draws them, as PIL measures them.
TEST_F(CadOnScreen, ACopiedPictureIsPastedByAnotherProgramAsPng) {
  const std::string drawing = dir_.file("wmf.dxf");
  ASSERT_EQ(0, system(("/usr/bin/python3 -c 'import ezdxf, sys; d = ezdxf.new(); m = d.modelspace(); "
                       "m.add_line((0, 0), (200, 100)); m.add_line((0, 100), (200, 0)); m.add_line((0, 20), (200, 20)); "
                       "d.saveas(sys.argv[1])' '" +
                       drawing + "'").c_str()));
  ASSERT_TRUE(StartCad(drawing, "wmf.dxf"));
  ASSERT_NO_FATAL_FAILURE(CopyTheMiddle());
  ASSERT_TRUE(WaitFor([&] { return HostLog().find("图片到剪贴板") != std::string::npos; }, 30000)) << HostLog();
  const std::string png = dir_.file("pasted.png");
  std::string targets;
  ASSERT_TRUE(WaitFor([&] {
    targets = x_.Run("xclip -selection clipboard -t TARGETS -o");
    return targets.find("image/png") != std::string::npos;
  })) << targets;
  EXPECT_NE(targets.find("image/svg+xml"), std::string::npos) << targets;
  x_.Run("xclip -selection clipboard -t image/png -o > '" + png + "'");
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << "the pasted bytes are no PNG: " << png;
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  EXPECT_GT(w, 50);
  EXPECT_GT(h, 25);
  // the cross's lines on white: dark pixels and white ones
  int dark = 0, white = 0;
  cairo_surface_flush(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = *(const uint32_t*)(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) + 4 * x);
      if ((p & 0xFFFFFF) == 0xFFFFFF) ++white;
      else if (ZkXServer::DarkNear(s, x, y, 0)) ++dark;
    }
  EXPECT_GT(dark, w / 2) << png;
  EXPECT_GT(white, w * h / 2) << png;
  cairo_surface_destroy(s);
  // PIL's measure: the width, the height, and how many rows the level line
  // takes (rows with ink, darker than 200, across more than half the width).
  const std::string measured = x_.Run(
      "/usr/bin/python3 -c \"import sys; from PIL import Image\n"
      "im = Image.open(sys.argv[1]).convert('L'); w, h = im.size; px = im.load()\n"
      "rows = sum(1 for y in range(h) if sum(1 for x in range(w) if px[x, y] < 200) > w // 2)\n"
      "print(w, h, rows)\" '" + png + "'");
  std::istringstream in(measured);
  int pw = 0, ph = 0, stroke = 0;
  ASSERT_TRUE(in >> pw >> ph >> stroke) << measured;
  EXPECT_LE(pw, 2 * 900) << "the picture is blown up past the window picked: " << png;
  EXPECT_GE(pw, 900 / 2) << png;
  EXPECT_GE(stroke, 1) << "no level line in the picture: " << png;
  EXPECT_LE(stroke, 2) << "the lines are drawn wider than on screen: " << png;
  EXPECT_LE(ph, pw) << "the picture keeps the window's proportions (900 by 300): " << png;
}

// A copied picture is what the view shows: a filled SOLID drawn over a line
// covers it, in the picture another program pastes as PNG and in the SVG it
// pastes as rsvg-convert renders it (the solid's box all red, the line blue
// beside it). Copying leaves no step for U.
TEST_F(CadOnScreen, ACopiedPictureIsFilledAsTheViewShowsIt) {
  const std::string drawing = dir_.file("fill.dxf");
  ASSERT_EQ(0, system(("/usr/bin/python3 -c 'import ezdxf, sys; d = ezdxf.new(); m = d.modelspace(); "
                       "m.add_line((0, 50), (200, 50), dxfattribs={\"color\": 5}); "
                       "m.add_solid([(60, 35), (140, 35), (60, 65), (140, 65)], dxfattribs={\"color\": 1}); "
                       "d.saveas(sys.argv[1])' '" +
                       drawing + "'").c_str()));
  ASSERT_TRUE(StartCad(drawing, "fill.dxf"));
  // the picture in colour on white, as the picture window's options keep it
  const std::string settings = dir_.file(home_) + "/data/zarnek/cad/Zarnek/Support/Location/Pravik.ini";
  std::string text = readText(settings);
  ASSERT_EQ(std::string::npos, text.find("[Wmfout]")) << text;
  writeText(settings, text + "\r\n[Wmfout]\r\nBGColore=1\r\nBKBlack=0\r\n");
  // the solid and the line's middle lie about the middle of the view
  ASSERT_NO_FATAL_FAILURE(CopyTheMiddle());
  ASSERT_TRUE(WaitFor([&] { return HostLog().find("复制 白底彩色 图片到剪贴板") != std::string::npos; }, 30000)) << HostLog();
  ASSERT_TRUE(WaitFor([&] { return x_.Run("xclip -selection clipboard -t TARGETS -o").find("image/svg+xml") != std::string::npos; }));
  const std::string png = dir_.file("pasted.png"), svg = dir_.file("pasted.svg"), svgPng = dir_.file("pasted-svg.png");
  x_.Run("xclip -selection clipboard -t image/png -o > '" + png + "'");
  x_.Run("xclip -selection clipboard -t image/svg+xml -o > '" + svg + "'");
  int status = -1;
  const std::string rendered = ZkRunCommand("rsvg-convert -b white '" + svg + "' -o '" + svgPng + "' 2>&1", &status);
  ASSERT_EQ(0, status) << rendered;
  // PIL's reading: the red box, the share of it that is red, the pixel at
  // its middle (where the line runs under it) and the line beside it.
  const std::string probe = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
w, h = im.size
px = im.load()
red = lambda p: p[0] > 165 and p[1] < 90 and p[2] < 90
blue = lambda p: p[2] > 165 and p[0] < 90 and p[1] < 90
xs = [x for x in range(w) for y in range(0, h, 2) if red(px[x, y])]
ys = [y for y in range(h) for x in range(0, w, 2) if red(px[x, y])]
if not xs: print("box none"); sys.exit()
x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
inner = [(x, y) for x in range(x0 + 2, x1 - 1, 3) for y in range(y0 + 2, y1 - 1, 3)]
share = sum(1 for p in inner if red(px[p])) / float(len(inner))
mx, my = (x0 + x1) // 2, (y0 + y1) // 2
rows = [r for r in range(h) if blue(px[max(0, x0 - 6), r]) or blue(px[min(w - 1, x1 + 6), r])]
print("box", "filled" if share > 0.97 else "share %.2f" % share)
print("middle", "red" if all(red(px[mx, r]) for r in range(y0 + 2, y1 - 1)) else "not red")
print("line", "beside" if rows and y0 < rows[0] < y1 else "none")
)";
  for (const std::string& picture : {png, svgPng}) {
    writeText(dir_.file("probe.py"), probe);
    const std::string seen = ZkRunCommand("/usr/bin/python3 '" + dir_.file("probe.py") + "' '" + picture + "' 2>&1");
    EXPECT_NE(std::string::npos, seen.find("box filled")) << picture << "\n" << seen;
    EXPECT_NE(std::string::npos, seen.find("middle red")) << picture << "\n" << seen;
    EXPECT_NE(std::string::npos, seen.find("line beside")) << picture << "\n" << seen;
  }
  // That the copy leaves no undo step is pinned headless
  // (DrawingCommandsInHost): here the keys typed after the pastes need not
  // reach the host, whose window the pasting programs may have left unfocused.
}

// The parameter frame's F8 with the keyboard in its grid, as a user runs a
// script from it on a desktop with a window manager: one run reaches the
// host, the 1500-wide rectangle follows the cursor in view while it is
// placed, is drawn where it is clicked and stays in sight (the frame out of
// its way), with no error line; the saved drawing holds it 1500 wide.
TEST_F(CadOnScreen, TheParameterFramesF8DrawsTheRectangleInView) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  std::string source = readText(std::string(ZK_SOURCE_DIR) + "/framework/script/samples/rectangle.txt");
  const std::string width = "var W double 1000";
  ASSERT_NE(source.find(width), std::string::npos);
  source.replace(source.find(width), width.size(), "var W double 1500");
  writeText(dir_.file("rect.txt"), source);
  CString error;
  ASSERT_EQ(1, MakeSampleFile(CString(dir_.file("rect.txt").c_str()), CString(dir_.path.c_str()), error));
  const std::string drawing = dir_.file("rect.dxf");
  ASSERT_TRUE(StartCad(drawing, "rect.dxf"));

  // QN_OPEN shows the script in the parameter frame
  std::string frame;
  ASSERT_NO_FATAL_FAILURE(OpenInParameterFrame("rect.qnf", frame));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // the grid's first name cell ("宽度"), at its place from the frame's right edge
  const std::string info = x_.Run("xwininfo -id " + frame);
  auto field = [&](const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -1 : atoi(info.c_str() + at + name.size());
  };
  const int left = field("Absolute upper-left X:"), top = field("Absolute upper-left Y:"), wide = field("Width:");
  ASSERT_GT(wide, 400) << info;
  Xdo("mousemove " + std::to_string(left + wide - 152) + " " + std::to_string(top + 89) + " click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Xdo("key F8");
  // the run queued to the host, which hides the frame while it is placed
  ASSERT_TRUE(WaitFor([&] {
    return Count("QN_DRAW_DRAW") > 0 && x_.Run("xdotool search --onlyvisible --name 'Quennit Ostrevin.*rect.qnf'").empty();
  })) << HostLog();
  // the screen at the prompt, the cursor off the drawing
  Xdo("mousemove 1279 1023");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  cairo_surface_t* reference = x_.Screenshot();
  ASSERT_NE(reference, nullptr);
  cairo_surface_write_to_png(reference, dir_.file("prompt.png").c_str());
  // while it is being placed only the drag shows the rectangle: with the
  // cursor off the view no copy of it stays where the run drew it
  {
    cairo_surface_t* blank = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 1024);
    cairo_t* cr = cairo_create(blank);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_LT(InkIn(reference, blank, 300, 150, 1100, 650), 40) << "a copy of the rectangle stays in the view; screenshots in " << dir_.path;
    cairo_surface_destroy(blank);
  }
  // the rectangle's corner follows the cursor: its top side lies right of
  // and above it, wherever it goes
  const At at[] = {{450, 450}, {750, 650}};
  auto above = [&](cairo_surface_t* shot, const At& a) { return InkIn(shot, reference, a.x + 5, a.y - 140, a.x + 250, a.y - 5); };
  int ink[2][2] = {};
  const bool shots = InkWhileFollowing(x_, dir_.path, at, "placing", above, ink);
  if (!shots) cairo_surface_destroy(reference);
  ASSERT_TRUE(shots);
  EXPECT_GT(ink[0][0], 60) << "no outline at the cursor; screenshots in " << dir_.path;
  EXPECT_LT(ink[0][1], 20) << "an outline where the cursor has not been";
  EXPECT_GT(ink[1][1], 60) << "the outline does not follow the cursor";
  EXPECT_LT(ink[1][0], 20) << "the outline stays where the cursor was";
  // a click places it; it stays in sight, the frame gone out of its way
  const size_t commands = Count("Command: ");
  Xdo("click 1");
  ASSERT_TRUE(WaitFor([&] { return Count("Command: ") > commands; })) << HostLog();
  Xdo("mousemove 300 200");
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  cairo_surface_write_to_png(shot, dir_.file("placed.png").c_str());
  EXPECT_GT(above(shot, at[1]), 60) << "the rectangle is not in sight where it was placed; screenshots in " << dir_.path;
  // the drawing's white page around it: the CAD window is shown, not an empty desktop
  EXPECT_FALSE(ZkXServer::DarkNear(shot, 1100, 300, 3) || ZkXServer::DarkNear(shot, 300, 600, 3)) << "no drawing view";
  cairo_surface_destroy(shot);
  cairo_surface_destroy(reference);
  EXPECT_EQ("", x_.Run("xdotool search --onlyvisible --name 'Quennit Ostrevin.*rect.qnf'")) << "the frame covers the drawing";
  const std::string log = HostLog();
  EXPECT_EQ(std::string::npos, log.find("keyword required")) << log;
  EXPECT_EQ(std::string::npos, log.find("Error")) << log;
  EXPECT_EQ(1u, Count("QN_DRAW_DRAW")) << log;

  // the host's keyboard back by a click in its drawing view (and Escape for
  // the selection window the click starts)
  Xdo("mousemove 300 300 click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Xdo("key Escape");
  Xdo("mousemove 800 500");
  ASSERT_NO_FATAL_FAILURE(Type("QSAVE"));
  const std::string said = ZkRunCommand(
      "/usr/bin/python3 -c \"import ezdxf, sys\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "xs = [x for e in d.modelspace().query('LINE') for x in (e.dxf.start.x, e.dxf.end.x)]\n"
      "print('%g' % (max(xs) - min(xs)) if xs else 'no lines')\" '" + drawing + "' 2>&1");
  EXPECT_EQ("1500\n", said);
}

// The host's panels without a caption (the class tool bar, the layer panel
// ZK_LAYERSW opens while it asks for entities) are windows the window
// manager keeps, each transient for the host's frame, that leave the
// keyboard at the prompt: another program the user turns to comes above them
// all and stays there, and the host turned to again brings them back above it.
TEST_F(CadOnScreen, TheHostsPanelsGoBelowAnotherProgramTheUserTurnsTo) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  if (x_.Run("command -v xlogo").empty()) GTEST_SKIP() << "xlogo is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  ASSERT_TRUE(StartCad(dir_.file("panels.dxf"), "panels.dxf"));
  const unsigned long host = strtoul(AwaitWindow("^AutoCAD - \\[panels.dxf\\]$").c_str(), nullptr, 10);
  ASSERT_NE(0ul, host) << HostLog();
  const long hostPid = x_.CardinalProperty(host, "_NET_WM_PID");
  // the host's windows the window manager keeps as transient for its frame
  auto owned = [&] {
    std::vector<unsigned long> ids;
    for (unsigned long id : x_.Stacking())
      if (id != host && x_.CardinalProperty(id, "_NET_WM_PID") == hostPid && x_.WindowProperty(id, "WM_TRANSIENT_FOR") == host)
        ids.push_back(id);
    return ids;
  };
  Xdo("mousemove 800 500 click 1");
  const size_t before = owned().size();
  Xdo("type --delay 10 ZK_LAYERSW");
  Xdo("key Return");
  std::vector<unsigned long> panels;
  ASSERT_TRUE(WaitFor([&] { return (panels = owned()).size() > before; }, 30000))
      << "the layer panel is no window the window manager keeps, transient for the host: "
      << x_.Run("xprop -root _NET_CLIENT_LIST_STACKING") << HostLog();
  for (unsigned long id : panels)
    EXPECT_NE(std::string::npos, x_.Run("xwininfo -id " + std::to_string(id)).find("Override Redirect State: no")) << id;
  EXPECT_TRUE(WaitFor([&] { return x_.WindowManagerCaughtUp() && x_.WindowProperty(0, "_NET_ACTIVE_WINDOW") == host; }))
      << "the panel took the keyboard from the prompt: " << x_.Run("xprop -root _NET_ACTIVE_WINDOW");
  x_.Run("setsid xlogo -geometry 700x700+200+150 >/dev/null 2>&1 &");
  std::string logo;
  ASSERT_TRUE(WaitFor([&] { return !(logo = x_.Run("xdotool search --onlyvisible --class xlogo")).empty(); }, 30000));
  const unsigned long other = strtoul(logo.c_str(), nullptr, 10);
  // each panel between the frame it belongs to and the window on top, twice
  // running once the window manager has handled all asked of it
  auto settles = [&](unsigned long active, unsigned long bottom, unsigned long top, bool panelsOnTop) {
    int held = 0;
    return WaitFor([&] {
      bool in = x_.WindowManagerCaughtUp() && x_.WindowProperty(0, "_NET_ACTIVE_WINDOW") == active;
      const std::vector<unsigned long> stack = x_.Stacking();
      for (unsigned long panel : panels)
        in = in && ZkXServer::StackedInOrder(stack, panelsOnTop ? std::vector<unsigned long>{bottom, top, panel}
                                                                : std::vector<unsigned long>{bottom, panel, top});
      held = in ? held + 1 : 0;
      return held >= 2;
    }, 30000);
  };
  Xdo("windowactivate --sync " + std::to_string(other));
  EXPECT_TRUE(settles(other, host, other, false)) << x_.Run("xprop -root _NET_CLIENT_LIST_STACKING _NET_ACTIVE_WINDOW")
                                                  << " host " << host << " other " << other;
  Xdo("windowactivate --sync " + std::to_string(host));
  EXPECT_TRUE(settles(host, other, host, true)) << x_.Run("xprop -root _NET_CLIENT_LIST_STACKING _NET_ACTIVE_WINDOW")
                                                << " host " << host << " other " << other;
  // the keyboard is back at the prompt: Escape gives up the selection
  const size_t commands = Count("Command: ");
  Xdo("key Escape");
  EXPECT_TRUE(WaitFor([&] { return Count("Command: ") > commands; })) << HostLog();
}

// The class tool bar over the parameter frame's title buttons: the frame,
// clicked, comes above it, and a click on its close button closes it.
TEST_F(CadOnScreen, AFrameUnderTheClassBarTakesClicksOnItsCloseButton) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  CString error;
  ASSERT_EQ(1, MakeSampleFile(CString((std::string(ZK_SOURCE_DIR) + "/framework/script/samples/rectangle.txt").c_str()),
                              CString(dir_.path.c_str()), error));
  ASSERT_TRUE(StartCad(dir_.file("bar.dxf"), "bar.dxf"));
  std::string bar = x_.Run("xdotool search --onlyvisible --name '^cadhost$'");
  ASSERT_FALSE(bar.empty()) << "no class tool bar shows";
  bar = bar.substr(0, bar.find('\n'));
  auto geometry = [&](const std::string& xid) { return Geometry(xid); };
  const std::vector<int> barAt = geometry(bar);

  std::string frame;
  ASSERT_NO_FATAL_FAILURE(OpenInParameterFrame("rectangle.qnf", frame));
  // the window manager's close button at the right end of the title bar
  int closeX = 0, closeY = 0;
  ASSERT_TRUE(CloseButtonOf(frame, closeX, closeY)) << "the frame has no title bar";
  const std::vector<int> frameAt = geometry(frame);
  // where each window is in the window manager's stacking, bottom to top
  auto stacked = [&](const std::string& xid) {
    std::string order = x_.Run("xprop -root _NET_CLIENT_LIST_STACKING");
    order = order.substr(order.find('#') == std::string::npos ? order.size() : order.find('#') + 1);
    for (char& c : order)
      if (c == ',') c = ' ';
    std::istringstream in(order);
    long seen = 0;
    for (std::string id; in >> id; ++seen)
      if (strtoul(id.c_str(), nullptr, 0) == strtoul(xid.c_str(), nullptr, 10)) return seen;
    return -1L;
  };
  // the bar dragged over the frame's close button, and raised
  const int barWide = barAt[2] - barAt[0], barHigh = barAt[3] - barAt[1];
  Xdo("windowmove " + bar + " " + std::to_string(closeX - barWide / 2) + " " + std::to_string(closeY - barHigh / 2));
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<int> at = geometry(bar);
    return at[0] < closeX && closeX < at[2] && at[1] < closeY && closeY < at[3];
  })) << "the bar did not go over the frame's close button at " << closeX << "," << closeY;
  Xdo("windowraise " + bar);
  ASSERT_TRUE(WaitFor([&] { return stacked(bar) > stacked(frame); })) << "the bar did not come above the frame";
  // a click in the frame: it comes above the bar
  Xdo("mousemove " + std::to_string(frameAt[0] + 40) + " " + std::to_string(frameAt[3] - 20) + " click 1");
  ASSERT_TRUE(WaitFor([&] { return stacked(bar) >= 0 && stacked(frame) > stacked(bar); }))
      << "the class bar stays above the clicked frame";
  Xdo("mousemove " + std::to_string(closeX) + " " + std::to_string(closeY) + " click 1");
  EXPECT_TRUE(WaitFor([&] { return x_.Run("xdotool search --onlyvisible --name 'Quennit Ostrevin.*rectangle.qnf'").empty(); }))
      << "the click on the frame's close button did not reach it; " << HostLog();
  EXPECT_FALSE(x_.Run("xdotool search --onlyvisible --name '^cadhost$'").empty()) << "the class bar went";
}

// The runs of rows (first, last) between y0 and y1 that hold black ink in
// the columns x0..x1: lines of text, edges.
std::vector<std::pair<int, int>> InkBands(cairo_surface_t* s, int x0, int x1, int y0, int y1) {
  std::vector<std::pair<int, int>> bands;
  for (int y = y0; y < y1; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = ZkXServer::DarkNear(s, x, y, 0);
    if (!ink) continue;
    if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
    else bands.emplace_back(y, y);
  }
  return bands;
}

// Ink (not the white page, not the crosshair's grey) of a screenshot in a
// box: its bounding box, left, top, right, bottom; all -1 when there is none.
std::vector<int> InkExtents(cairo_surface_t* s, int x0, int y0, int x1, int y1) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<int> box{-1, -1, -1, -1};
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const unsigned p = *(const unsigned*)(d + (size_t)y * stride + (size_t)x * 4) & 0xFFFFFF;
      const unsigned r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (!((r < 200 || g < 200 || b < 200) && p != 0x6E6E6E)) continue;
      if (box[0] < 0 || x < box[0]) box[0] = x;
      if (box[1] < 0 || y < box[1]) box[1] = y;
      box[2] = std::max(box[2], x);
      box[3] = std::max(box[3], y);
    }
  return box;
}

// Right after scripts/cad starts, with the keyboard in the command line and
// no button pressed in the view, a wheel notch over the drawing zooms the
// view about the pointer: the drawing's ink shrinks by the notch's factor
// toward the pointer. It does so again after the script editor had the
// keyboard.
TEST_F(CadOnScreen, AWheelNotchZoomsTheViewRightAfterTheStartWhereverTheKeyboardIs) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  // a square with its diagonals, written by ezdxf
  const std::string drawing = dir_.file("wheel.dxf");
  ASSERT_EQ("", ZkRunCommand("/usr/bin/python3 -c \"import ezdxf, sys\n"
                             "d = ezdxf.new()\n"
                             "m = d.modelspace()\n"
                             "for a, b in [((0, 0), (100, 0)), ((100, 0), (100, 100)), ((100, 100), (0, 100)),\n"
                             "             ((0, 100), (0, 0)), ((0, 0), (100, 100)), ((0, 100), (100, 0))]:\n"
                             "    m.add_line(a, b)\n"
                             "d.saveas(sys.argv[1])\" '" + drawing + "' 2>&1"));
  ASSERT_TRUE(StartCad(drawing, "wheel.dxf"));
  const std::string host = x_.Run("xdotool search --onlyvisible --name '^AutoCAD - \\[wheel.dxf\\]$'");
  ASSERT_FALSE(host.empty());
  // the ink of the drawing, the pointer off the view
  auto extents = [&](const std::string& name) {
    Xdo("mousemove 1279 1023");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cairo_surface_t* shot = x_.Screenshot();
    if (!shot) return std::vector<int>{-1, -1, -1, -1};
    cairo_surface_write_to_png(shot, dir_.file(name + ".png").c_str());
    // the drawing view: right of the suite's panel, between the tabs and the status bar
    const std::vector<int> box = InkExtents(shot, 195, 75, 1270, 860);
    cairo_surface_destroy(shot);
    return box;
  };
  // one notch toward the user at a point of the drawing: every pixel of it
  // comes toward the pointer by 1 / 1.25
  auto notch = [&](const std::vector<int>& before, const std::string& name) {
    const int px = (before[0] + 3 * before[2]) / 4, py = (before[1] + before[3]) / 2;
    Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Xdo("click 5");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<int> after = extents(name);
    for (int k = 0; k < 4; ++k) {
      const int from = k % 2 ? py : px;
      EXPECT_NEAR(from + (before[k] - from) / 1.25, after[k], 3)
          << "edge " << k << " of the ink; screenshots in " << dir_.path;
    }
    return after;
  };
  const std::vector<int> started = extents("started");
  ASSERT_GT(started[2] - started[0], 200) << "no drawing in view; screenshot in " << dir_.path;
  ASSERT_GT(started[3] - started[1], 200) << "no drawing in view; screenshot in " << dir_.path;
  const std::vector<int> once = notch(started, "notched");

  // the script editor takes the keyboard (a click in its text), then the wheel over the drawing
  Xdo("type --delay 10 QN_SCRIPT");
  Xdo("key Return");
  const std::string editor = AwaitWindow("^Quennit\xE7\xBC\x96\xE8\xBE\x91\xE5\x99\xA8");   // "Quennit编辑器"
  ASSERT_FALSE(editor.empty()) << HostLog();
  Xdo("windowmove --sync " + editor + " 0 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Xdo("mousemove 150 250 click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(editor + "\n", x_.Run("xdotool getactivewindow")) << "the editor is not the active window";
  // out of the drawing's way, the keyboard still its
  Xdo("windowmove --sync " + editor + " 1000 900");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(editor + "\n", x_.Run("xdotool getactivewindow")) << "the editor is not the active window";
  notch(once, "notched-again");
}

// Closing the host with a line typed into the script editor asks the
// editor's question, whichever way the host is closed: Alt+F4 (the window
// manager's close) and Cancel keep the host and the editor with the text;
// then, for a new script, No ends the host with no file written; for one
// opened from its file (F4 in the parameter frame), the close button and Yes
// save the line into that file and end the host.
TEST_F(CadOnScreen, ClosingTheHostWithAChangedScriptAsksAndCancelKeepsBoth) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  CString error;
  ASSERT_EQ(1, MakeSampleFile(CString((std::string(ZK_SOURCE_DIR) + "/framework/script/samples/rectangle.txt").c_str()),
                              CString(dir_.path.c_str()), error));
  const std::string script = dir_.file("rectangle.qnf");
  const std::string line = "int kept = 1;";
  const std::string question = "^Zarnek\xE8\xBD\xAF\xE4\xBB\xB6$";   // "Zarnek软件"
  const std::string editorTitle = "^Quennit\xE7\xBC\x96\xE8\xBE\x91\xE5\x99\xA8";   // "Quennit编辑器"
  struct Case {
    const char* name;
    bool fromFile;  // the script opened from its file (else a new one)
  } cases[] = {{"new", false}, {"opened", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("closing-") + c.name;
    ASSERT_TRUE(StartCad(dir_.file(name + ".dxf"), name + ".dxf"));
    const std::string host = AwaitWindow("^AutoCAD - \\[" + name + ".dxf\\]$");
    ASSERT_FALSE(host.empty());
    if (c.fromFile) {
      std::string frame;
      ASSERT_NO_FATAL_FAILURE(OpenInParameterFrame("rectangle.qnf", frame));
      const std::vector<int> at = Geometry(frame);
      Xdo("mousemove " + std::to_string(at[2] - 152) + " " + std::to_string(at[1] + 89) + " click 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      Xdo("key F4");
    } else {
      Xdo("type --delay 10 QN_SCRIPT");
      Xdo("key Return");
    }
    const std::string editor = AwaitWindow(editorTitle);
    ASSERT_FALSE(editor.empty()) << HostLog();
    // a line typed at the top of the script's text, once the editor shows it
    cairo_surface_t* blank = TypeAtTheTopOfTheScript(editor, line);
    ASSERT_NE(blank, nullptr) << "the typed line does not show in the editor; " << HostLog();
    auto lineShows = [&] { return TopLineShows(blank); };

    // Alt+F4 on the host: the editor's question; Cancel keeps both
    Xdo("windowactivate --sync " + host);
    Xdo("key alt+F4");
    std::string asked = AwaitWindow(question);
    ASSERT_FALSE(asked.empty()) << "no question at Alt+F4; " << HostLog();
    EXPECT_TRUE(KeyUntilGone(asked, "Escape")) << "Cancel left the question";
    EXPECT_FALSE(WaitFor([&] { return HostEnded(); }, 2000)) << "Cancel ended the host";
    EXPECT_FALSE(AwaitWindow("^AutoCAD - \\[" + name + ".dxf\\]$").empty()) << "the host's window went";
    EXPECT_FALSE(AwaitWindow(editorTitle).empty()) << "the editor went";
    Xdo("windowactivate --sync " + editor);
    EXPECT_TRUE(WaitFor(lineShows)) << "the editor lost the typed line";
    cairo_surface_destroy(blank);

    const std::string before = readText(script);
    if (c.fromFile) {
      // the close button: Yes saves the line into the script's file
      int x = 0, y = 0;
      ASSERT_TRUE(CloseButtonOf(host, x, y)) << "the host has no title bar";
      Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
      asked = AwaitWindow(question);
      ASSERT_FALSE(asked.empty()) << "no question at the close button; " << HostLog();
      EXPECT_TRUE(KeyUntilGone(asked, "alt+y")) << "the question stays";
      ASSERT_TRUE(WaitFor([&] { return HostEnded(); }, 30000)) << "the host stays after Yes; " << HostLog();
      pid_ = -1;
      JScript saved;
      ASSERT_EQ(1, saved.ReadFile(CString(ZkFromUtf8(script).c_str()), 0));
      ASSERT_GT(saved.m_aAction.GetSize(), 0);
      ASSERT_GT(saved.m_aAction[0].m_aCode.GetSize(), 0);
      EXPECT_EQ(line, ZkToUtf8((LPCWSTR)saved.m_aAction[0].m_aCode[0]));
    } else {
      // Alt+F4 again: No ends the host, no script written anywhere
      writeText(dir_.file("closing.mark"), "");
      Xdo("windowactivate --sync " + host);
      Xdo("key alt+F4");
      asked = AwaitWindow(question);
      ASSERT_FALSE(asked.empty()) << "no question at the second Alt+F4; " << HostLog();
      EXPECT_TRUE(KeyUntilGone(asked, "alt+n")) << "the question stays";
      ASSERT_TRUE(WaitFor([&] { return HostEnded(); }, 30000)) << "the host stays after No; " << HostLog();
      pid_ = -1;
      EXPECT_EQ(before, readText(script));
      EXPECT_EQ("", ZkRunCommand("find '" + dir_.path + "' '" + tmp_.path + "' -name '*.qnf' -newer '" + dir_.file("closing.mark") +
                                 "' 2>&1"));
    }
  }
}

// The table module's editor opened by its typed command, a cell typed into
// and left in its editing: closing the host through the window manager
// (Alt+F4) asks the editor's question; Cancel keeps the host, the editor
// and the typed cell. The window manager's close of the editor alone asks
// the same; No at the host's close ends the host.
TEST_F(CadOnScreen, ClosingTheHostWithATypedTableCellAsksAndCancelKeepsBoth) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  const std::string question = "^Zarnek\xE8\xBD\xAF\xE4\xBB\xB6$";   // "Zarnek软件"
  ASSERT_TRUE(StartCad(dir_.file("table.dxf"), "table.dxf"));
  const std::string host = AwaitWindow("^AutoCAD - \\[table.dxf\\]$");
  ASSERT_FALSE(host.empty());
  Xdo("mousemove 800 500 click 1");
  ASSERT_NO_FATAL_FAILURE(Type("MK_OPEN"));
  const std::string editor = AwaitWindow("^Morlacke$");
  ASSERT_FALSE(editor.empty()) << HostLog();
  Xdo("windowactivate --sync " + editor);
  Xdo("windowmove --sync " + editor + " 0 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // a cell of the new table's third row: the typed text shows in it
  const std::vector<int> at = Geometry(editor);
  const int x = at[0] + 200, y = at[1] + 150;
  Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The clicked cell's inside: as far as the selection's colour reaches from the click.
  auto pixel = [](cairo_surface_t* shot, int px, int py) {
    return *(const unsigned*)(cairo_image_surface_get_data(shot) + (size_t)py * cairo_image_surface_get_stride(shot) +
                              (size_t)px * 4) & 0xFFFFFF;
  };
  cairo_surface_t* selected = x_.Screenshot();
  ASSERT_NE(selected, nullptr);
  cairo_surface_flush(selected);
  const unsigned fill = pixel(selected, x, y);
  int left = x, right = x, top = y, bottom = y;
  while (left > 0 && pixel(selected, left - 1, y) == fill) --left;
  while (right < 1279 && pixel(selected, right + 1, y) == fill) ++right;
  while (top > 0 && pixel(selected, x, top - 1) == fill) --top;
  while (bottom < 1023 && pixel(selected, x, bottom + 1) == fill) ++bottom;
  cairo_surface_destroy(selected);
  ASSERT_GT(right - left, 30) << "no selected cell at the click";
  ASSERT_GT(bottom - top, 10) << "no selected cell at the click";
  // Text in that cell, whatever its colours: pixels unlike the cell's own
  // background (its most common colour), its border left out.
  auto typedShows = [&] {
    cairo_surface_t* now = x_.Screenshot();
    if (!now) return false;
    cairo_surface_flush(now);
    std::map<unsigned, int> colours;
    for (int py = top + 2; py <= bottom - 2; ++py)
      for (int px = left + 2; px <= right - 2; ++px) colours[pixel(now, px, py)]++;
    unsigned background = 0;
    int most = 0;
    for (const auto& c : colours)
      if (c.second > most) most = c.second, background = c.first;
    int glyph = 0;
    for (int py = top + 2; py <= bottom - 2; ++py)
      for (int px = left + 2; px <= right - 2; ++px) {
        const unsigned p = pixel(now, px, py);
        int far = 0;
        for (int shift : {0, 8, 16}) far = std::max(far, std::abs((int)((p >> shift) & 0xFF) - (int)((background >> shift) & 0xFF)));
        glyph += far > 80;
      }
    cairo_surface_destroy(now);
    return glyph > 20;
  };
  ASSERT_FALSE(typedShows()) << "the empty cell shows text";
  Xdo("type --delay 30 kept");
  ASSERT_TRUE(WaitFor(typedShows)) << "the typed text does not show in the cell; " << HostLog();

  // Alt+F4 on the host, then on the editor alone: the editor's question,
  // Cancel keeping the host, the editor and the cell; then on the host with No.
  const struct {
    const std::string& window;
    const char* where;
    const char* answer;
  } closes[] = {{host, "the host", "Escape"}, {editor, "the editor", "Escape"}, {host, "the host", "alt+n"}};
  for (const auto& c : closes) {
    SCOPED_TRACE(std::string("Alt+F4 on ") + c.where + ", " + c.answer);
    Xdo("windowactivate --sync " + c.window);
    Xdo("key alt+F4");
    const std::string asked = AwaitWindow(question);
    ASSERT_FALSE(asked.empty()) << "no question; " << HostLog();
    EXPECT_TRUE(KeyUntilGone(asked, c.answer)) << "the question stays";
    if (std::string(c.answer) != "Escape") break;
    EXPECT_FALSE(WaitFor([&] { return HostEnded(); }, 2000)) << "Cancel ended the host";
    EXPECT_FALSE(AwaitWindow("^AutoCAD - \\[table.dxf\\]$").empty()) << "the host's window went";
    EXPECT_FALSE(AwaitWindow("^Morlacke$").empty()) << "the editor went";
    EXPECT_TRUE(WaitFor(typedShows)) << "the editor lost the typed cell";
  }
  ASSERT_TRUE(WaitFor([&] { return HostEnded(); }, 30000)) << "the host stays after No; " << HostLog();
  pid_ = -1;
}

// At twice the desktop's scale (GDK_SCALE=2), and at the usual scale with
// the desktop's text twice as large (GDK_DPI_SCALE=2), the host and the
// parameter frame grow as a whole: the rows of the frame's parameter grid are
// as far apart as their text is high, so no row's text is cut by the next
// row, the command pane holds as many whole lines as at the usual scale and
// the menu bar's items are whole, clear of the docked bars.
TEST_F(CadOnScreen, AtTwiceTheDesktopScaleOrTextScaleTheGridRowsTheCommandPaneAndTheMenuBarAreWhole) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  writeText(dir_.file("rectangle.txt"), readText(std::string(ZK_SOURCE_DIR) + "/framework/script/samples/rectangle.txt"));
  CString error;
  ASSERT_EQ(1, MakeSampleFile(CString(dir_.file("rectangle.txt").c_str()), CString(dir_.path.c_str()), error));
  struct Case {
    const char* scale;
    const char* text;
  } const cases[] = {{"2", "1"}, {"1", "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "GDK_SCALE=" << c.scale << " GDK_DPI_SCALE=" << c.text);
    const std::string name = std::string("scaled") + c.scale + c.text + ".dxf";
    ASSERT_TRUE(StartCadScaled(dir_.file(name), name, c.scale, c.text));
    // the host's menu bar: its items' text whole and clear of the bars below
    {
      const std::string host = AwaitWindow("^AutoCAD - \\[" + name + "\\]$");
      ASSERT_FALSE(host.empty());
      const std::vector<int> at = Geometry(host);
      // left of the class tool bar, which floats over the frame's top edge (here over
      // the window manager's title bar, which does not grow with the scale)
      int right = at[0] + 700;
      const std::string bar = AwaitWindow("^cadhost$");
      if (!bar.empty()) right = std::min(right, Geometry(bar)[0] - 1);
      cairo_surface_t* shot = x_.Screenshot();
      ASSERT_NE(shot, nullptr);
      cairo_surface_write_to_png(shot, dir_.file(name + "-host.png").c_str());
      const std::vector<std::pair<int, int>> bands = InkBands(shot, at[0] + 4, right, std::max(0, at[1]), at[1] + 150);
      cairo_surface_destroy(shot);
      // the items' text (lines of a pixel or two are the bar's edges) and the docked bars below it
      std::vector<std::pair<int, int>> thick;
      for (const auto& b : bands)
        if (b.second - b.first >= 8) thick.push_back(b);
      ASSERT_GE(thick.size(), 2u) << "no menu bar over the docked bars; screenshots in " << dir_.path;
      EXPECT_GT(thick[0].first, at[1]) << "the menu bar's text is cut at its top";
      EXPECT_GE(thick[0].second - thick[0].first + 1, 18) << "the menu bar's text is cut; screenshots in " << dir_.path;
      EXPECT_GE(thick[1].first - thick[0].second, 4) << "the menu bar's text runs into the docked bars; screenshots in " << dir_.path;
    }
    std::string frame;
    ASSERT_NO_FATAL_FAILURE(OpenInParameterFrame("rectangle.qnf", frame));
    // it opens at its layout's size, which on this small screen is all of it:
    // sized by the user to leave the command pane in view
    Xdo("windowsize " + frame + " 1008 706");
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<int> now = Geometry(frame);
      return now[2] - now[0] == 1008 && now[3] - now[1] == 706;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cairo_surface_t* shot = x_.Screenshot();
    ASSERT_NE(shot, nullptr);
    cairo_surface_write_to_png(shot, dir_.file(name + ".png").c_str());
    const std::vector<int> at = Geometry(frame);
    // the text's bands: black ink, scan line by scan line
    auto bandsIn = [&](int x0, int x1, int y0, int y1) { return InkBands(shot, x0, x1, y0, y1); };
    // in the grid's name column
    const std::vector<std::pair<int, int>> bands = bandsIn(at[0] + 100, at[0] + 300, at[1], at[3]);
    // the command pane at the screen's bottom: the command typed, the prompts
    // and the open prompt, each line whole (about 24 pixels of ink at 192 dots an inch)
    int lines = 0;
    for (const auto& b : bandsIn(0, 300, 1024 - 200, 1024)) lines += b.second - b.first + 1 >= 18;
    EXPECT_GE(lines, 4) << "the command pane shows fewer lines than at 96 dots an inch; screenshots in " << dir_.path;
    cairo_surface_destroy(shot);
    // below the tool bar: the rows' names, each its text's whole height (9
    // points at 192 dots an inch, about 21 pixels of ink) and apart from the next
    std::vector<std::pair<int, int>> names;
    for (const auto& b : bands)
      if (b.first - at[1] > 100 && b.second - b.first >= 8) names.push_back(b);
    ASSERT_GE(names.size(), 3u) << "screenshots in " << dir_.path;
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << "row " << i << " at " << names[i].first - at[1] << ".." << names[i].second - at[1]);
      EXPECT_GE(names[i].second - names[i].first + 1, 18) << "the row's text is cut; screenshots in " << dir_.path;
      if (i > 0) EXPECT_GE(names[i].first - names[i - 1].second, 8) << "the rows overlap; screenshots in " << dir_.path;
    }
    Stop();
    ASSERT_TRUE(WaitFor([&] { return x_.Run("xdotool search --onlyvisible --name '^AutoCAD - '").empty(); }));
  }
}

// The white fields (left, top, right, bottom, inclusive) of a part of a
// screenshot that are between 20 and 200 pixels wide and 8 and 40 high,
// times the scale f: the fields of combo boxes and the like, each a white
// area whose holes are its text's dark ink.
std::vector<std::vector<int>> WhiteFields(cairo_surface_t* s, int x0, int y0, int x1, int y1, int f) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s), w = x1 - x0, h = y1 - y0;
  auto px = [&](int x, int y) { return *(const unsigned*)(d + (size_t)y * stride + (size_t)x * 4) & 0xFFFFFF; };
  std::vector<char> seen((size_t)w * h, 0);
  std::vector<std::vector<int>> fields;
  for (int sy = y0; sy < y1; ++sy)
    for (int sx = x0; sx < x1; ++sx) {
      if (seen[(size_t)(sy - y0) * w + sx - x0] || px(sx, sy) != 0xFFFFFF) continue;
      std::vector<std::pair<int, int>> todo{{sx, sy}};
      seen[(size_t)(sy - y0) * w + sx - x0] = 1;
      long count = 0;
      int l = sx, t = sy, r = sx, b = sy;
      while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        ++count;
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        for (const auto& [nx, ny] : {std::pair<int, int>{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) {
          if (nx < x0 || ny < y0 || nx >= x1 || ny >= y1) continue;
          char& was = seen[(size_t)(ny - y0) * w + nx - x0];
          if (was || px(nx, ny) != 0xFFFFFF) continue;
          was = 1;
          todo.emplace_back(nx, ny);
        }
      }
      const int fw = r - l + 1, fh = b - t + 1;
      if (fw < 20 * f || fw > 200 * f || fh < 8 * f || fh > 40 * f) continue;
      long ink = 0;
      for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) ink += px(x, y) != 0xFFFFFF;
      if ((count + ink) * 10 >= (long)fw * fh * 9) fields.push_back({l, t, r, b});
    }
  return fields;
}

// A pixel's grey (the mean of its channels), -1 outside the screenshot.
int ServerGrey(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s)) return -1;
  const unsigned p = *(const unsigned*)(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) +
                                        (size_t)x * 4);
  return (int)(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
}

// Whether each page's picture (the picture files the suite ships, at the
// scale f's size) shows with all its ink between the top and bottom borders
// of the class bar whose top-left corner is at left, top: a picture the
// bar's edge cuts misses ink there. Its files turned into PNG in folder.
::testing::AssertionResult PicturesWholeInClassBar(const ZkXServer& x, cairo_surface_t* s, int left, int top, int f,
                                                   const std::string& folder) {
  auto dark = [](cairo_surface_t* p, int px, int py) {
    if (px < 0 || py < 0 || px >= cairo_image_surface_get_width(p) || py >= cairo_image_surface_get_height(p)) return false;
    const unsigned v = *(const unsigned*)(cairo_image_surface_get_data(p) + (size_t)py * cairo_image_surface_get_stride(p) +
                                          (size_t)px * 4);
    return std::max({(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF}) < 150;
  };
  cairo_surface_flush(s);
  const int bottom = top + 18 * f - 1;  // the bottom border's row
  for (const char* name : {"QN_MAIN", "MK_MAIN", "RD_MAIN", "ZK_MAIN"}) {
    const std::string bmp = std::string(ZK_BINARY_DIR) + "/stage/Support/Menu/Images/" + name + (f == 2 ? "@2x" : "") + ".bmp";
    const std::string png = folder + "/" + name + std::to_string(f) + ".png";
    x.Run("convert '" + bmp + "' '" + png + "'");
    cairo_surface_t* pic = cairo_image_surface_create_from_png(png.c_str());
    std::vector<std::pair<int, int>> ink;
    int inkTop = 1 << 20, inkBottom = -1;
    if (cairo_surface_status(pic) == CAIRO_STATUS_SUCCESS)
      for (int py = 0; py < cairo_image_surface_get_height(pic); ++py)
        for (int px = 0; px < cairo_image_surface_get_width(pic); ++px)
          if (dark(pic, px, py)) {
            ink.emplace_back(px, py);
            inkTop = std::min(inkTop, py), inkBottom = std::max(inkBottom, py);
          }
    cairo_surface_destroy(pic);
    if (ink.empty()) return ::testing::AssertionFailure() << "no picture in " << bmp;
    // the most of its ink found at one place between the borders
    size_t best = 0;
    for (int oy = top + 1 - inkTop; oy + inkBottom < bottom; ++oy)
      for (int ox = left; ox < left + 340 * f; ++ox) {
        size_t found = 0;
        for (const auto& p : ink) found += dark(s, ox + p.first, oy + p.second);
        best = std::max(best, found);
      }
    if (best * 100 < ink.size() * 97)
      return ::testing::AssertionFailure() << name << ": " << best << " of its " << ink.size()
                                           << " ink pixels show between the bar's borders";
  }
  return ::testing::AssertionSuccess();
}

// At twice the desktop's scale the class tool bar is twice as high, each
// page button's label (its text, wider than a picture) inside the bar with
// room above and below, the project panel's section buttons are higher
// than their titles, the docked tab panel's scale boxes show their text
// whole inside their white fields and its toggles' pictures are twice as
// large, as at the usual scale, where the bar keeps the height it had.
TEST_F(CadOnScreen, TheClassBarsPagesAndTheScaleBoxesHoldTheirTextWholeAtEitherScale) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  for (const int f : {2, 1}) {
    SCOPED_TRACE(testing::Message() << "GDK_SCALE=" << f);
    const std::string name = "pages" + std::to_string(f) + ".dxf";
    // an install of its own at each scale
    home_ = "home" + std::to_string(f);
    ASSERT_TRUE(StartCadScaled(dir_.file(name), name, f == 2 ? "2" : "1", "1"));
    std::string bar = AwaitWindow("^cadhost$");
    ASSERT_FALSE(bar.empty()) << "no class tool bar shows";
    const std::vector<int> at = Geometry(bar);
    Xdo("mousemove 1200 600");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    cairo_surface_t* shot = x_.Screenshot();
    ASSERT_NE(shot, nullptr);
    const std::string where = "; screenshots in " + dir_.path;
    cairo_surface_write_to_png(shot, dir_.file(name + ".png").c_str());
    EXPECT_EQ(at[3] - at[1], 18 * f) << "the bar's height" << where;
    // the bar's inside (within its one-pixel border): columns with dark ink,
    // grouped where they are at most 3 pixels (times f) apart
    const int top = at[1] + 1, bottom = at[3] - 2;
    std::vector<std::pair<int, int>> groups;
    for (int x = at[0] + 1; x < at[2] - 1; ++x) {
      bool ink = false;
      for (int y = top; y <= bottom && !ink; ++y) ink = ZkXServer::DarkNear(shot, x, y, 0);
      if (!ink) continue;
      if (!groups.empty() && x - groups.back().second <= 3 * f) groups.back().second = x;
      else groups.emplace_back(x, x);
    }
    int labels = 0;
    for (const auto& g : groups) {
      if (g.second - g.first + 1 <= 17 * f) continue;  // a picture (16 pixels), the grip or the close mark
      ++labels;
      const std::vector<std::pair<int, int>> rows = InkBands(shot, g.first, g.second + 1, top, bottom + 1);
      ASSERT_FALSE(rows.empty());
      const int first = rows.front().first, last = rows.back().second;
      SCOPED_TRACE(testing::Message() << "label at " << g.first << ".." << g.second << ", ink rows " << first - at[1]
                                      << ".." << last - at[1] << " of a bar " << at[3] - at[1] << " high");
      EXPECT_GE(last - first + 1, 9 * f) << "the label is cut" << where;
      EXPECT_GE(first - top, f) << "the label touches the bar's top" << where;
      EXPECT_GE(bottom - last, f) << "the label touches the bar's bottom" << where;
    }
    EXPECT_GE(labels, 3) << "the bar shows fewer page labels than it has pages" << where;
    EXPECT_TRUE(PicturesWholeInClassBar(x_, shot, at[0], at[1], f, dir_.path)) << where;
    // the project panel's section buttons at the left: between the grey
    // lines that part them, each title with room above and below
    {
      const int x0 = 12 * f, x1 = 170 * f;
      std::vector<int> lines;
      for (int y = 100; y < 1024; ++y) {
        int grey = 0;
        for (int x = x0; x < x1; ++x) {
          const unsigned p = (unsigned)ServerGrey(shot, x, y);
          grey += p >= 80 && p <= 170;
        }
        if (grey * 10 >= (x1 - x0) * 9) lines.push_back(y);
      }
      int titles = 0;
      for (size_t i = 1; i < lines.size(); ++i) {
        const int a = lines[i - 1] + 1, b = lines[i] - 1;
        if (b - a + 1 < 10 * f || b - a + 1 > 40 * f) continue;
        const std::vector<std::pair<int, int>> rows = InkBands(shot, x0, x1, a, b + 1);
        if (rows.empty()) continue;
        ++titles;
        SCOPED_TRACE(testing::Message() << "button " << a << ".." << b << ", title " << rows.front().first << ".."
                                        << rows.back().second);
        EXPECT_GE(rows.front().first - a, 3 * f) << "the title fills the button" << where;
        EXPECT_GE(b - rows.back().second, 3 * f) << "the title fills the button" << where;
      }
      EXPECT_GE(titles, 5) << "the panel shows fewer section buttons" << where;
    }
    // the scale boxes beside 图戳 and 打印, in the lower half right of the
    // project panel (whose tree's scroll arrows are white fields too)
    const std::vector<std::vector<int>> fields = WhiteFields(shot, 190 * f, 512, 1280, 1024, f);
    int boxes = 0;
    for (const std::vector<int>& box : fields) {
      const std::vector<std::pair<int, int>> rows = InkBands(shot, box[0], box[2] + 1, box[1], box[3] + 1);
      if (rows.empty()) continue;
      ++boxes;
      SCOPED_TRACE(testing::Message() << "field " << box[0] << "," << box[1] << " to " << box[2] << "," << box[3]);
      EXPECT_GE(rows.front().first - box[1], 2) << "the text is cut at the field's top" << where;
      EXPECT_GE(box[3] - rows.back().second, 2) << "the text is cut at the field's bottom" << where;
      EXPECT_GE(rows.back().second - rows.front().first + 1, 7 * f) << "the text is not its height" << where;
    }
    EXPECT_GE(boxes, 2) << "the two scale boxes show no text" << where;
    // the panel's toggles at its right end: a ticked one's picture is a blue
    // square 12 pixels wide (times f) on white, marked in white
    {
      auto blue = [&](int x, int y) {
        cairo_surface_flush(shot);
        const unsigned p = *(const unsigned*)(cairo_image_surface_get_data(shot) +
                                              (size_t)y * cairo_image_surface_get_stride(shot) + (size_t)x * 4);
        return std::abs((int)((p >> 16) & 0xFF) - 0x30) < 40 && std::abs((int)((p >> 8) & 0xFF) - 0x70) < 40 &&
               std::abs((int)(p & 0xFF) - 0xD0) < 40;
      };
      std::vector<std::vector<int>> squares;  // left, top, right, bottom
      for (int x = 640; x < 1280; ++x)
        for (int y = 512; y < 1024; ++y) {
          if (!blue(x, y)) continue;
          if (squares.empty() || x - squares.back()[2] > 4 * f) squares.push_back({x, y, x, y});
          std::vector<int>& q = squares.back();
          q[1] = std::min(q[1], y), q[2] = x, q[3] = std::max(q[3], y);
        }
      ASSERT_FALSE(squares.empty()) << "no ticked toggle shows" << where;
      for (const std::vector<int>& q : squares) {
        SCOPED_TRACE(testing::Message() << "toggle picture " << q[0] << "," << q[1] << " to " << q[2] << "," << q[3]);
        EXPECT_GE(q[2] - q[0] + 1, 11 * f - 1) << where;
        EXPECT_LE(q[2] - q[0] + 1, 12 * f + 1) << where;
        EXPECT_GE(q[3] - q[1] + 1, 11 * f - 1) << where;
        EXPECT_LE(q[3] - q[1] + 1, 12 * f + 1) << where;
      }
    }
    cairo_surface_destroy(shot);
    Stop();
    ASSERT_TRUE(WaitFor([&] { return x_.Run("xdotool search --onlyvisible --name '^AutoCAD - '").empty(); }));
  }
}

// The class tool bar found by what a user reads on it: its page labels
// 脚本, 表格, 绘图工具 and 设置 (two, two, four and two characters) on page
// buttons one step (68 pixels) apart, inside the bar's black border. Its
// top-left corner (the border's), or false when no such labels show.
bool ClassBarOnScreen(cairo_surface_t* s, int& left, int& top) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  auto pixel = [&](int x, int y) { return *(const unsigned*)(d + (size_t)y * stride + (size_t)x * 4) & 0xFFFFFF; };
  auto dark = [&](int x, int y) {
    const unsigned p = pixel(x, y);
    return std::max({p >> 16, (p >> 8) & 0xFF, p & 0xFF}) < 150;
  };
  // dark pixels per column above each row, so a band's inked columns come at once
  std::vector<int> above((size_t)(h + 1) * w, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) above[(size_t)(y + 1) * w + x] = above[(size_t)y * w + x] + (dark(x, y) ? 1 : 0);
  const int band = 10, step = 68;
  for (int y0 = 0; y0 + band <= h; ++y0) {
    // runs of inked columns at most 4 apart: a label, a picture, an edge
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < w; ++x) {
      if (above[(size_t)(y0 + band) * w + x] == above[(size_t)y0 * w + x]) continue;
      if (!runs.empty() && x - runs.back().second <= 4) runs.back().second = x;
      else runs.emplace_back(x, x);
    }
    auto near = [&](double centre, int wide, int slack) -> const std::pair<int, int>* {
      for (const auto& r : runs)
        if (std::abs((r.first + r.second) / 2.0 - centre) <= 3 && std::abs(r.second - r.first + 1 - wide) <= slack) return &r;
      return nullptr;
    };
    for (const auto& first : runs) {
      const int wide = first.second - first.first + 1;
      if (wide < 14 || wide > 40) continue;
      const double c = (first.first + first.second) / 2.0;
      if (!near(c + step, wide, 4) || !near(c + 2 * step, 2 * wide, 8) || !near(c + 3 * step, wide, 4)) continue;
      // the border above the labels: a black row, and along it to its left end
      const int x = (int)c;
      for (int y = y0; y >= 0 && y > y0 - 14; --y) {
        if (pixel(x, y) != 0) continue;
        int l = x;
        while (l > 0 && pixel(l - 1, y) == 0) --l;
        if (x - l < 20) break;
        left = l;
        top = y;
        return true;
      }
    }
  }
  return false;
}

bool CadOnScreen::ClassBarAgainstHost(const std::string& name, int& x, int& y, const std::string& shotName,
                                      cairo_surface_t** keep) {
  const std::string host = AwaitWindow("^AutoCAD - \\[" + name + "\\]$");
  if (host.empty()) return false;
  const std::vector<int> client = Geometry(host);
  cairo_surface_t* shot = x_.Screenshot();
  if (!shot) return false;
  int left = 0, top = 0;
  const bool found = ClassBarOnScreen(shot, left, top);
  cairo_surface_write_to_png(shot, dir_.file(shotName).c_str());
  if (keep) *keep = shot;
  else cairo_surface_destroy(shot);
  x = left - client[0];
  y = top - client[1];
  return found;
}

::testing::AssertionResult CadOnScreen::DragClassBar(const std::string& name, int x, int y, int& movedX, int& movedY) {
  int gripX = x, gripY = y;
  const std::vector<int> client = Geometry(AwaitWindow("^AutoCAD - \\[" + name + "\\]$"));
  auto step = [&](const std::string& what) {
    Xdo(what);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  };
  // a press the host took too late to start the drag is pressed again
  bool moved = false;
  for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
    int againX = 0, againY = 0;
    if (attempt > 0 && ClassBarAgainstHost(name, againX, againY, "again.png")) gripX = againX, gripY = againY;
    step("mousemove " + std::to_string(client[0] + gripX + 4) + " " + std::to_string(client[1] + gripY + 9) + " mousedown 1");
    step("mousemove " + std::to_string(client[0] + 300) + " " + std::to_string(client[1] + 300));
    step("mousemove " + std::to_string(client[0] + 250) + " " + std::to_string(client[1] + 420));
    step("mouseup 1");
    Xdo("mousemove 40 900");
    moved = WaitFor([&] { return ClassBarAgainstHost(name, movedX, movedY, "moved.png") && movedY > y + 200; }, 15000);
  }
  if (!moved)
    return ::testing::AssertionFailure() << "the drag did not take the bar into the drawing (" << movedX << "," << movedY << ")";
  // held there once the desktop has told the host all
  if (!WaitFor([&] {
        int nowX = 0, nowY = 0;
        const bool held = x_.WindowManagerCaughtUp() && ClassBarAgainstHost(name, nowX, nowY, "moved.png") &&
                          nowX == movedX && nowY == movedY;
        movedX = nowX, movedY = nowY;
        return held;
      }, 30000))
    return ::testing::AssertionFailure() << "the bar does not stay where it was dragged";
  return ::testing::AssertionSuccess();
}

// The class tool bar opens below the host's title bar; dragged elsewhere by
// its grip, it is there again at each of the next two starts, at the same
// place against the host's client area.
TEST_F(CadOnScreen, TheClassBarKeepsItsPlaceAgainstTheHostAcrossStartsBelowTheTitleBar) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  const std::string name = "place.dxf";
  const std::string where = "; screenshots in " + dir_.path;
  ASSERT_TRUE(StartCad(dir_.file(name), name));
  Xdo("mousemove 40 900");
  int x = 0, y = 0;
  ASSERT_TRUE(WaitFor([&] { return ClassBarAgainstHost(name, x, y, "opened.png") && y >= 0; }, 30000))
      << "the bar shows nowhere below the title bar (" << x << "," << y << " in the client area)" << where;

  // dragged by its grip into the drawing
  int movedX = 0, movedY = 0;
  ASSERT_TRUE(DragClassBar(name, x, y, movedX, movedY)) << where;

  for (int start = 2; start <= 3; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    Stop();
    ASSERT_TRUE(WaitFor([&] { return x_.Run("xdotool search --onlyvisible --name '^AutoCAD - '").empty(); }));
    ASSERT_TRUE(StartCad(dir_.file(name), name));
    Xdo("mousemove 40 900");
    const std::string shot = "start" + std::to_string(start) + ".png";
    int atX = 0, atY = 0;
    EXPECT_TRUE(WaitFor([&] { return ClassBarAgainstHost(name, atX, atY, shot) && atX == movedX && atY == movedY; }, 30000))
        << "the bar is at " << atX << "," << atY << " in the client area, it was left at " << movedX << "," << movedY
        << where;
    EXPECT_GE(atY, 0) << "the bar lies over the title bar" << where;
  }
}

// The host on a screen of 1600 by 900 pixels with a window manager: wider
// than the frame the host makes before it is maximised.
class CadOnAWideScreen : public CadOnScreen {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
    ASSERT_TRUE(x_.Start(1600, 900));
    ASSERT_TRUE(x_.StartWindowManager());
  }
};

// The user closes the host by its title bar each time: the class bar comes
// back where it first appeared at each start, then where the user dragged
// it, always at the same place against the host's client area, its pages'
// pictures whole between its borders.
TEST_F(CadOnAWideScreen, TheClassBarComesBackWhereTheUserLeftItAfterEachCloseWithItsPicturesWhole) {
  const std::string name = "wide.dxf";
  const std::string where = "; screenshots in " + dir_.path;
  int firstX = 0, firstY = 0, movedX = 0, movedY = 0;
  for (int start = 1; start <= 4; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    ASSERT_TRUE(StartCad(dir_.file(name), name));
    Xdo("mousemove 40 880");
    const std::string shotName = "start" + std::to_string(start) + ".png";
    int x = 0, y = 0;
    ASSERT_TRUE(WaitFor([&] { return ClassBarAgainstHost(name, x, y, shotName); }, 30000)) << "no class bar shows" << where;
    if (start == 1) {
      firstX = x, firstY = y;
      EXPECT_GE(y, 0) << "the bar lies over the title bar" << where;
    }
    // where it was left: it may still be on its way there from where it opened
    const int wantX = start == 4 ? movedX : firstX, wantY = start == 4 ? movedY : firstY;
    cairo_surface_t* shot = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      if (shot) cairo_surface_destroy(shot);
      shot = nullptr;
      return ClassBarAgainstHost(name, x, y, shotName, &shot) && x == wantX && y == wantY;
    }, 30000)) << "the bar is at " << x << "," << y << " in the client area, it was left at " << wantX << "," << wantY << where;
    const std::vector<int> client = Geometry(AwaitWindow("^AutoCAD - \\[" + name + "\\]$"));
    if (shot) {
      EXPECT_TRUE(PicturesWholeInClassBar(x_, shot, client[0] + x, client[1] + y, 1, dir_.path)) << where;
      cairo_surface_destroy(shot);
    }
    if (start == 3) {
      ASSERT_TRUE(DragClassBar(name, x, y, movedX, movedY)) << where;
    }
    ASSERT_TRUE(CloseByTitleBar(name)) << where;
  }
}

// The host on a small screen (972 by 686 pixels) with a window manager.
class CadOnASmallScreen : public CadOnScreen {
 protected:
  void SetUp() override { StartDesktop(kWide, kHigh); }
  static constexpr int kWide = 972, kHigh = 686;
  // The rows between y0 and y1 where two screenshots differ in the columns x0..x1.
  static std::pair<int, int> ChangedRows(cairo_surface_t* a, cairo_surface_t* b, int x0, int x1, int y0, int y1) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* da = cairo_image_surface_get_data(a);
    const unsigned char* db = cairo_image_surface_get_data(b);
    std::pair<int, int> rows(-1, -1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const size_t at = (size_t)y * stride + (size_t)x * 4;
        if ((*(const unsigned*)(da + at) & 0xFFFFFF) == (*(const unsigned*)(db + at) & 0xFFFFFF)) continue;
        if (rows.first < 0) rows.first = y;
        rows.second = y;
        break;
      }
    return rows;
  }
};

// Un-maximised by its title bar, the host's frame lies within the screen and
// the command pane's last line, where typing shows, is whole on the screen.
TEST_F(CadOnASmallScreen, TheUnmaximisedFrameLiesOnTheScreenWithItsCommandLineWhole) {
  ASSERT_TRUE(StartCad(dir_.file("small.dxf"), "small.dxf"));
  const std::string host = AwaitWindow("^AutoCAD - \\[small.dxf\\]$");
  ASSERT_FALSE(host.empty());
  int closeX = 0, titleY = 0;
  ASSERT_TRUE(CloseButtonOf(host, closeX, titleY));
  const std::vector<int> maximised = Geometry(host);
  // clear of the class tool bar, which shows over the title bar's middle
  Xdo("mousemove " + std::to_string(maximised[0] + 120) + " " + std::to_string(titleY) +
      " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WaitFor([&] { return x_.Run("xprop -id " + host + " _NET_WM_STATE").find("MAXIMIZED") == std::string::npos; }))
      << "the double click on the title bar did not un-maximise the frame";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::vector<int> at = Geometry(host);
  int left = 0, right = 0, top = 0, bottom = 0;
  const std::string extents = x_.Run("xprop -id " + host + " _NET_FRAME_EXTENTS");
  ASSERT_EQ(4, sscanf(extents.c_str() + extents.find('=') + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom)) << extents;
  EXPECT_GE(at[0] - left, 0);
  EXPECT_GE(at[1] - top, 0);
  EXPECT_LE(at[2] + right, kWide);
  EXPECT_LE(at[3] + bottom, kHigh) << "the frame reaches below the screen";

  // text typed shows in the command pane's last line: the rows it changes
  // end above the frame's and the screen's bottom edge
  Xdo("windowactivate --sync " + host);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  cairo_surface_t* before = x_.Screenshot();
  ASSERT_NE(before, nullptr);
  Xdo("type --delay 20 ZOOMWXYZ");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  cairo_surface_t* typed = x_.Screenshot();
  ASSERT_NE(typed, nullptr);
  cairo_surface_write_to_png(typed, dir_.file("typed.png").c_str());
  const std::pair<int, int> rows =
      ChangedRows(before, typed, std::max(0, at[0]), std::min(kWide, at[2]), std::max(0, at[1]), std::min(kHigh, at[3]));
  cairo_surface_destroy(before);
  cairo_surface_destroy(typed);
  ASSERT_GE(rows.first, 0) << "the typed text shows nowhere; screenshot in " << dir_.path;
  EXPECT_GE(rows.second - rows.first + 1, 8) << "the typed text is cut; screenshot in " << dir_.path;
  EXPECT_LT(rows.second, std::min(kHigh, at[3]) - 2) << "the command line's last row is cut; screenshot in " << dir_.path;
  Xdo("key Escape");
}

// The project panel on the small screen, maximised and un-maximised: it
// ends above the command pane, and each of its slider buttons (the six
// below the tree) shows its label whole inside the panel; the tree shrinks.
TEST_F(CadOnASmallScreen, TheProjectPanelsButtonsAreWholeInsideThePanel) {
  ASSERT_TRUE(StartCad(dir_.file("panel.dxf"), "panel.dxf"));
  const std::string host = AwaitWindow("^AutoCAD - \\[panel.dxf\\]$");
  ASSERT_FALSE(host.empty());
  for (const bool maximised : {true, false}) {
    SCOPED_TRACE(maximised ? "maximised" : "un-maximised");
    if (!maximised) {
      int closeX = 0, titleY = 0;
      ASSERT_TRUE(CloseButtonOf(host, closeX, titleY));
      Xdo("mousemove " + std::to_string(Geometry(host)[0] + 120) + " " + std::to_string(titleY) +
          " click --repeat 2 --delay 80 1");
      ASSERT_TRUE(WaitFor([&] { return x_.Run("xprop -id " + host + " _NET_WM_STATE").find("MAXIMIZED") == std::string::npos; }));
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    const std::vector<int> at = Geometry(host);
    Xdo("mousemove " + std::to_string(at[0] + 600) + " " + std::to_string(at[1] + 300));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cairo_surface_t* shot = x_.Screenshot();
    ASSERT_NE(shot, nullptr);
    const std::string png = dir_.file(maximised ? "maximised.png" : "restored.png");
    cairo_surface_write_to_png(shot, png.c_str());
    const int left = std::max(0, at[0]);
    const int title = TitleStripRow(shot, left + 60, std::max(0, at[1]), std::min(kHigh - 1, at[1] + 200));
    ASSERT_GT(title, 0) << "no project panel; screenshot " << png;
    // the panel's right edge: the first column right of the title strip's
    // middle that is dark all the way from below the strip to the buttons
    auto dark = [&](int x, int y) { return ZkXServer::DarkNear(shot, x, y, 0); };
    int edge = -1;
    for (int x = left + 120; x < left + 320 && edge < 0; ++x) {
      bool line = true;
      for (int y = title + 30; y < title + 200 && line; ++y) line = dark(x, y);
      if (line) edge = x;
    }
    ASSERT_GT(edge, 0) << "no right edge of the panel; screenshot " << png;
    // the panel's bottom: where that edge ends
    int bottom = title + 200;
    while (bottom + 1 < kHigh && dark(edge, bottom + 1)) ++bottom;
    EXPECT_LT(bottom, std::min(kHigh, at[3]) - 60) << "the panel reaches into the command pane; screenshot " << png;
    // lines of label ink in the buttons' middle, from the strip to the bottom
    const std::vector<std::pair<int, int>> bands = InkBands(shot, left + 40, edge - 40, title + 10, bottom + 1);
    cairo_surface_destroy(shot);
    std::vector<std::pair<int, int>> labels;
    for (const auto& b : bands)
      if (b.second - b.first + 1 >= 9) labels.push_back(b);
    ASSERT_GE(labels.size(), 6u) << "screenshot " << png;
    // the six lowest are the buttons': whole, a button's height apart, the
    // last inside the panel with room below it
    for (size_t i = labels.size() - 6; i < labels.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "label at " << labels[i].first << ".." << labels[i].second);
      EXPECT_LE(labels[i].second - labels[i].first + 1, 20) << "two labels run together; screenshot " << png;
      if (i + 1 < labels.size()) EXPECT_GE(labels[i + 1].first - labels[i].second, 6) << "screenshot " << png;
    }
    EXPECT_GE(bottom - labels.back().second, 4) << "the last button's label is cut by the panel's end; screenshot " << png;
  }
}

// The desktop session's end, asked by a session manager with the host in
// it, asks the script editor's question about a changed script as closing
// the host does: Cancel cancels the shutdown (the manager is told so) and
// keeps the host and the editor with the text; at the next shutdown No lets
// the host agree, and it ends when the manager tells it to, writing no
// script.
TEST_F(CadOnScreen, TheSessionsEndAsksAboutAChangedScriptAndCancelKeepsTheHost) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
  ASSERT_TRUE(x_.StartWindowManager());
  ZkTestSessionManager manager;
  ASSERT_TRUE(manager.Start()) << "no session manager listens";
  setenv("SESSION_MANAGER", manager.NetworkIds().c_str(), 1);
  const bool started = StartCad(dir_.file("session.dxf"), "session.dxf");
  unsetenv("SESSION_MANAGER");
  ASSERT_TRUE(started);
  // programs the start runs before the host may join and go
  ASSERT_TRUE(WaitFor([&] { return manager.registered >= 1; })) << "the host did not join the session; " << HostLog();
  const std::string host = AwaitWindow("^AutoCAD - \\[session.dxf\\]$");
  ASSERT_FALSE(host.empty());
  const std::string question = "^Zarnek\xE8\xBD\xAF\xE4\xBB\xB6$";   // "Zarnek软件"
  const std::string editorTitle = "^Quennit\xE7\xBC\x96\xE8\xBE\x91\xE5\x99\xA8";   // "Quennit编辑器"

  // a line typed into a new script in the editor
  Xdo("mousemove 800 500 click 1");
  Xdo("type --delay 10 QN_SCRIPT");
  Xdo("key Return");
  const std::string editor = AwaitWindow(editorTitle);
  ASSERT_FALSE(editor.empty()) << HostLog();
  cairo_surface_t* blank = TypeAtTheTopOfTheScript(editor, "int kept = 1;");
  ASSERT_NE(blank, nullptr) << "the typed line does not show in the editor; " << HostLog();
  auto lineShows = [&] { return TopLineShows(blank); };

  // the session ends: the editor's question; Cancel cancels the shutdown
  manager.AskShutdown();
  std::string asked = AwaitWindow(question);
  ASSERT_FALSE(asked.empty()) << "no question at the session's end; " << HostLog();
  EXPECT_EQ(1, manager.interactions.load()) << "the host asked no interaction";
  EXPECT_TRUE(KeyUntilGone(asked, "Escape")) << "Cancel left the question";
  EXPECT_TRUE(WaitFor([&] { return manager.cancels == 1 && manager.cancelsSent == 1; }))
      << "the manager was not told the shutdown is cancelled";
  EXPECT_EQ(0, manager.agreements.load());
  EXPECT_FALSE(WaitFor([&] { return HostEnded(); }, 2000)) << "Cancel ended the host";
  EXPECT_FALSE(AwaitWindow("^AutoCAD - \\[session.dxf\\]$").empty()) << "the host's window went";
  EXPECT_FALSE(AwaitWindow(editorTitle).empty()) << "the editor went";
  Xdo("windowactivate --sync " + editor);
  EXPECT_TRUE(WaitFor(lineShows)) << "the editor lost the typed line";
  cairo_surface_destroy(blank);

  // the session ends again: No lets the host agree, and it ends at the manager's word
  writeText(dir_.file("session.mark"), "");
  manager.AskShutdown();
  asked = AwaitWindow(question);
  ASSERT_FALSE(asked.empty()) << "no question at the second end of the session; " << HostLog();
  EXPECT_TRUE(KeyUntilGone(asked, "alt+n")) << "the question stays";
  EXPECT_TRUE(WaitFor([&] { return manager.agreements == 1 && manager.dies == 1; })) << "the host did not agree";
  ASSERT_TRUE(WaitFor([&] { return HostEnded(); }, 30000)) << "the host stays after No; " << HostLog();
  pid_ = -1;
  EXPECT_EQ(1, manager.cancels.load());
  EXPECT_EQ("", ZkRunCommand("find '" + dir_.path + "' '" + tmp_.path + "' -name '*.qnf' -newer '" +
                             dir_.file("session.mark") + "' 2>&1"));
}

// The host on a screen of 3000 by 1900 pixels with a window manager.
class CadOnALargeScreen : public CadOnScreen {
 protected:
  void SetUp() override { StartDesktop(3000, 1900); }
  // ZK_OPTIONS typed in the command line: the options frame's X window once it shows.
  std::string OpenOptions() {
    Xdo("mousemove 1200 800 click 1");
    Xdo("type --delay 10 ZK_OPTIONS");
    Xdo("key Return");
    return AwaitWindow("^初始设置");
  }
};

// The options frame sized by the user at twice the desktop's scale opens in
// the next run, at the usual scale, at the same look: half the pixels each
// way, as the place it keeps is as at 96 dots an inch.
TEST_F(CadOnALargeScreen, AFrameSizedAtTwiceTheScaleOpensAtTheSameLookAtTheUsualScale) {
  ASSERT_TRUE(StartCadScaled(dir_.file("twice.dxf"), "twice.dxf", "2", "1"));
  std::string frame = OpenOptions();
  ASSERT_FALSE(frame.empty()) << HostLog();
  const int wide = 2600, high = 1700;
  Xdo("windowsize " + frame + " " + std::to_string(wide) + " " + std::to_string(high));
  std::vector<int> at;
  ASSERT_TRUE(WaitFor([&] {
    at = Geometry(frame);
    return at[2] - at[0] == wide && at[3] - at[1] == high;
  })) << "sized to " << at[2] - at[0] << "x" << at[3] - at[1];
  int cx = 0, cy = 0;
  ASSERT_TRUE(CloseButtonOf(frame, cx, cy));
  Xdo("mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
  ASSERT_TRUE(WaitFor([&] { return x_.Run("xdotool search --onlyvisible --name '^初始设置'").empty(); }))
      << "the frame stays after its close button";
  Stop();
  pid_ = -1;
  // the next run, at the usual scale, on the same install
  ASSERT_TRUE(StartCadScaled(dir_.file("usual.dxf"), "usual.dxf", "1", "1"));
  frame = OpenOptions();
  ASSERT_FALSE(frame.empty()) << HostLog();
  EXPECT_TRUE(WaitFor([&] {
    at = Geometry(frame);
    return std::abs(at[2] - at[0] - wide / 2) <= 2 && std::abs(at[3] - at[1] - high / 2) <= 2;
  })) << "opens at " << at[2] - at[0] << "x" << at[3] - at[1] << ", not about " << wide / 2 << "x" << high / 2;
}

// The host on a desktop's screen (1600 by 900 pixels) with a window manager.
class CadOnADesktop : public CadOnScreen {
 protected:
  void SetUp() override { StartDesktop(1600, 900); }
  // The X windows of the suite's class bar and its pages' strips (untitled
  // windows of the host's own name): the shortest first.
  std::vector<std::string> BarWindows() {
    std::vector<std::pair<int, std::string>> found;
    std::istringstream ids(x_.Run("xdotool search --onlyvisible --name '^cadhost$'"));
    for (std::string id; std::getline(ids, id);) {
      const std::vector<int> at = Geometry(id);
      found.emplace_back(at[3] - at[1], id);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> bars;
    for (const auto& f : found) bars.push_back(f.second);
    return bars;
  }
};

// A panel's item or a class bar's button that starts a command asking at
// the command line gives the command line the keyboard, as AutoCAD's
// command line takes it when a command prompts: QN_OPEN's path typed at
// once, with no click on the command line, opens the script in the
// parameter frame. The project panel's item runs at its first click, so the
// second press of a double click lands in the panel after the prompt began.
TEST_F(CadOnADesktop, APanelItemOrAClassBarButtonThatAsksAtTheCommandLineGivesItTheKeyboard) {
  CString error;
  ASSERT_EQ(1, MakeSampleFile(CString((std::string(ZK_SOURCE_DIR) + "/framework/script/samples/rectangle.txt").c_str()),
                              CString(dir_.path.c_str()), error));
  for (const char* name : {"bar.qnf", "panel.qnf"})
    ASSERT_EQ(0, system(("cp '" + dir_.file("rectangle.qnf") + "' '" + dir_.file(name) + "'").c_str()));
  ASSERT_TRUE(StartCad(dir_.file("keys.dxf"), "keys.dxf"));
  const std::string asked = "QuennitQNF\xE6\x96\x87\xE4\xBB\xB6\xE8\xB7\xAF\xE5\xBE\x84";   // "QuennitQNF文件路径"
  const struct Door {
    const char* what;
    const char* script;
    std::function<void()> press;
  } doors[] = {
      // 打开脚本 on the strip of the class bar's first page (脚本), shown
      // while the pointer rests on the page: the strip's third row, first
      // of its columns
      {"the class bar's strip button", "bar.qnf",
       [&] {
         const std::vector<std::string> bars = BarWindows();
         ASSERT_FALSE(bars.empty()) << "no class bar";
         const std::vector<int> bar = Geometry(bars[0]);
         Xdo("mousemove " + std::to_string(bar[0] + 74) + " " + std::to_string((bar[1] + bar[3]) / 2));
         Xdo("mousemove " + std::to_string(bar[0] + 76) + " " + std::to_string((bar[1] + bar[3]) / 2));
         std::vector<std::string> shown;
         ASSERT_TRUE(WaitFor([&] { return (shown = BarWindows()).size() >= 2; })) << "no strip under the page";
         const std::vector<int> strip = Geometry(shown.back());
         Xdo("mousemove " + std::to_string(strip[0] + (strip[2] - strip[0]) / 6) + " " +
             std::to_string(strip[1] + (strip[3] - strip[1]) * 5 / 12) + " click 1");
       }},
      // 打开脚本 in the project panel's command tree, double-clicked where
      // a fresh install shows it on this screen
      {"the project panel's item", "panel.qnf", [&] { Xdo("mousemove 83 270 click --repeat 2 --delay 80 1"); }},
  };
  for (const Door& door : doors) {
    SCOPED_TRACE(door.what);
    const size_t before = Count(asked);
    ASSERT_NO_FATAL_FAILURE(door.press());
    ASSERT_TRUE(WaitFor([&] { return Count(asked) > before; })) << "QN_OPEN does not ask; screenshot in " << dir_.path
                                                                << HostLog();
    Xdo("type --delay 10 '" + dir_.file(door.script) + "'");
    Xdo("key Return");
    EXPECT_FALSE(AwaitWindow("Quennit Ostrevin.*" + std::string(door.script)).empty())
        << "the typed path went elsewhere: " << HostLog();
  }
}

// The table editor and the frames that leave their place open (the
// parameter frame, the options) open centred on the host's frame, wholly
// inside it and clear of its title bar; the editor, moved and closed, opens
// where it was left.
TEST_F(CadOnADesktop, TheTableEditorAndFramesOpenCentredOnTheHostAndTheEditorComesBackWhereItWasLeft) {
  ASSERT_TRUE(StartCad(dir_.file("table.dxf"), "table.dxf"));
  const std::string host = AwaitWindow("^AutoCAD - \\[table.dxf\\]$");
  ASSERT_FALSE(host.empty());
  auto titleHigh = [&](const std::string& xid) {
    int left = 0, right = 0, top = 0;
    const std::string said = x_.Run("xprop -id " + xid + " _NET_FRAME_EXTENTS");
    const size_t at = said.find('=');
    return at != std::string::npos && sscanf(said.c_str() + at + 1, " %d, %d, %d", &left, &right, &top) == 3 ? top : -1;
  };
  const std::vector<int> frame = Geometry(host);
  const int wide = frame[2] - frame[0], high = frame[3] - frame[1];
  const struct {
    const char* command;
    const char* title;
  } windows[] = {{"MK_OPEN", "^Morlacke$"},
                 {"QN_DRAW", "^Quennit Ostrevin"},
                 {"ZK_OPTIONS", "^\xE5\x88\x9D\xE5\xA7\x8B\xE8\xAE\xBE\xE7\xBD\xAE"}};   // "初始设置"
  std::string editor;
  std::vector<int> at;
  for (const auto& w : windows) {
    SCOPED_TRACE(w.command);
    // the drawing view right of the centred windows
    Xdo("windowactivate --sync " + host);
    Xdo("mousemove " + std::to_string(frame[2] - 100) + " 300 click 1");
    ASSERT_NO_FATAL_FAILURE(Type(w.command));
    const std::string shown = AwaitWindow(w.title);
    ASSERT_FALSE(shown.empty()) << HostLog();
    if (editor.empty()) editor = shown;
    int title = -1;
    ASSERT_TRUE(WaitFor([&] { return (title = titleHigh(shown)) > 0; })) << "no title bar";
    at = Geometry(shown);
    EXPECT_GE(at[0], frame[0]);
    EXPECT_LE(at[2], frame[2]);
    EXPECT_GE(at[1] - title, frame[1]) << "it lies over the host's title bar";
    EXPECT_LE(at[3], frame[3]);
    EXPECT_LE(std::abs((at[0] + at[2]) / 2 - (frame[0] + frame[2]) / 2), wide / 10) << "not centred across the host";
    EXPECT_LE(std::abs((at[1] - title + at[3]) / 2 - (frame[1] + frame[3]) / 2), high / 10) << "not centred down the host";
  }

  // moved by the window manager and closed there, it comes back there
  const int movedX = frame[0] + 300, movedY = frame[1] + 150;
  Xdo("windowmove --sync " + editor + " " + std::to_string(movedX) + " " + std::to_string(movedY));
  ASSERT_TRUE(WaitFor([&] {
    at = Geometry(editor);
    return at[0] == movedX && at[1] == movedY;
  })) << "the window manager left the editor at " << at[0] << "," << at[1];
  ASSERT_TRUE(KeyUntilGone(editor, "alt+F4")) << "the editor stays";
  Xdo("windowactivate --sync " + host);
  Xdo("mousemove " + std::to_string(frame[2] - 100) + " 300 click 1");
  ASSERT_NO_FATAL_FAILURE(Type("MK_OPEN"));
  editor = AwaitWindow("^Morlacke$");
  ASSERT_FALSE(editor.empty()) << HostLog();
  EXPECT_TRUE(WaitFor([&] {
    at = Geometry(editor);
    return std::abs(at[0] - movedX) <= 2 && std::abs(at[1] - movedY) <= 2;
  })) << "opens at " << at[0] << "," << at[1] << ", it was left at " << movedX << "," << movedY;
}

}  // namespace
