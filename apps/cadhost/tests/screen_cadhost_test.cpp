// The host on a private X server, driven by real X events: its window shows,
// typed commands reach its command line, clicks in the drawing view answer
// point prompts, the wheel zooms about the cursor.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../../platform/mfc/tests/screen/screen_keys.h"
#include "../../../platform/mfc/tests/screen/xserver.h"
#include "run_command.h"

#include <X11/Xlib.h>

namespace {

// Whether a pixel within r of (x, y) has a colour that pleases `is` (red, green, blue).
template <class Colour>
bool PixelNear(cairo_surface_t* s, int x, int y, int r, Colour is) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int yy = y - r; yy <= y + r; ++yy)
    for (int xx = x - r; xx <= x + r; ++xx) {
      const unsigned p = *(const unsigned*)(d + (size_t)yy * stride + (size_t)xx * 4);
      if (is((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) return true;
    }
  return false;
}

// Whether a pixel of the selection prompt's highlight (a light blue) lies near (x, y).
bool HighlightNear(cairo_surface_t* s, int x, int y, int r = 3) {
  return PixelNear(s, x, y, r, [](unsigned red, unsigned green, unsigned blue) {
    return blue > 200 && red < 40 && green > 90 && green < 150;
  });
}

// A pixel of a selection's band within two pixels of (x, y): black (a
// window) or the crossing's blue dots (not the highlight's lighter blue).
bool BandNear(cairo_surface_t* s, int x, int y) {
  return PixelNear(s, x, y, 2, [](unsigned r, unsigned g, unsigned b) {
    return (r < 60 && g < 60 && b < 60) || (r < 40 && g > 60 && g < 110 && b > 160 && b < 215);
  });
}

// A selection window or crossing from (x0, y0) to (x1, y1).
struct Corners {
  int x0, y0, x1, y1;
};
// Whether the band's edges from the pressed corner show, away from the
// lines and the crosshair.
bool BandShows(cairo_surface_t* s, const Corners& c) {
  const int dy = c.y1 > c.y0 ? 1 : -1;
  return BandNear(s, c.x0, c.y0 + 20 * dy) || BandNear(s, (c.x0 + c.x1) / 2, c.y0) || BandNear(s, c.x1, c.y0 + 20 * dy);
}

// Lines by the ezdxf check: audit errors, then the number of LINE entities.
std::string AuditAndLines(const std::string& file) {
  return ZkRunCommand("/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
                "print(len(a.errors), len(d.modelspace().query('LINE')))\" '" + file + "' 2>&1");
}

class HostOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_TRUE(x_.Start());
    zkscreen::UseXServer(&x_);
    dir_ = x_.Folder() + "/host";
    ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "/reg' '" + dir_ + "/rt' && chmod 700 '" + dir_ + "/rt'").c_str()), 0);
  }
  void TearDown() override {
    StopHost();
    zkscreen::UseXServer(nullptr);
  }
  void StopHost() { ZkStopChild(pid_, 5000); }
  // The host with these arguments on the test's server, in the test's
  // folders, standard input the null device (as from a menu), both its
  // streams into log: its process id.
  pid_t StartCadhost(const std::string& log, std::vector<const char*> args) {
    args.insert(args.begin(), ZK_CADHOST_EXE);
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      x_.BecomeClient(parent);
      setenv("ZK_REGISTRY_DIR", (dir_ + "/reg").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (dir_ + "/rt").c_str(), 1);
      setenv("TMPDIR", (dir_ + "/rt").c_str(), 1);
      if (!freopen("/dev/null", "r", stdin) || !freopen(log.c_str(), "w", stdout)) _exit(126);
      dup2(1, 2);
      execv(ZK_CADHOST_EXE, (char* const*)args.data());
      _exit(127);
    }
    return pid;
  }
  // The host with a new drawing.
  void StartHost(const std::string& drawing, const char* option = nullptr) {
    const std::string path = dir_ + "/" + drawing;
    std::vector<const char*> args = {"--drawing", path.c_str()};
    if (option) args.push_back(option);
    pid_ = StartCadhost(dir_ + "/host.log", args);
  }
  // The host with a new drawing on screen and the test plug-in loaded by a
  // typed ARXLOAD (a click first gives the view the keyboard).
  ::testing::AssertionResult StartWithLinePlugin(const std::string& drawing) {
    StartHost(drawing);
    const std::string title = "^AutoCAD - \\[" + drawing + "\\]$";
    if (!WaitFor([&] { return !x_.Run("xdotool search --onlyvisible --name '" + title + "'").empty(); }))
      return ::testing::AssertionFailure() << "no window " << title << "\n" << Log();
    if (!WaitLog("Command: ")) return ::testing::AssertionFailure() << Log();
    Xdo("mousemove 600 500 click 1");
    Xdo(std::string("type --delay 10 'ARXLOAD ") + ZK_LINE_PLUGIN + "'");
    Xdo("key Return");
    if (!WaitLog("loaded.")) return ::testing::AssertionFailure() << Log();
    // the menu bar takes the plug-in's group at the idle point before the next prompt
    const size_t loaded = Log().find("loaded.");
    if (!WaitFor([&] { return Log().find("Command: ", loaded) != std::string::npos; }))
      return ::testing::AssertionFailure() << Log();
    return ::testing::AssertionSuccess();
  }
  // As StartWithLinePlugin, with a line drawn by the plug-in: the drawing
  // is modified.
  ::testing::AssertionResult StartWithALineDrawn(const std::string& drawing) {
    if (::testing::AssertionResult started = StartWithLinePlugin(drawing); !started) return started;
    Xdo("type --delay 10 'ZKLINE 1,1 5,5'");
    Xdo("key Return");
    if (!WaitLog("drawn by")) return ::testing::AssertionFailure() << Log();
    return ::testing::AssertionSuccess();
  }
  std::string Log() {
    std::ifstream f(dir_ + "/host.log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }
  bool WaitLog(const std::string& text) {
    return WaitFor([&] { return Log().find(text) != std::string::npos; });
  }
  void Xdo(const std::string& args) { x_.Run("xdotool " + args); }
  // Alt with the menu's key on the host's window, the item's key once the
  // menu shows: the window of the title the item opens, "" when none came.
  // The keys are pressed again should a loaded desktop have lost them.
  std::string ThroughMenu(const std::string& host, const std::string& menu, const std::string& item,
                          const std::string& opens) {
    auto shown = [&] { return x_.Run("xdotool search --onlyvisible --name '.' | sort"); };
    std::string xid;
    for (int attempt = 0; attempt < 3 && xid.empty(); ++attempt) {
      if (attempt) Xdo("key Escape");
      if (!zkscreen::FocusXWindow(host)) continue;
      const std::string before = shown();
      Xdo("key alt+" + menu);
      WaitFor([&] { return shown() != before; }, 15000);
      Xdo("key " + item);
      WaitFor([&] { return !(xid = zkscreen::XWindowOf(opens)).empty(); }, 30000);
    }
    return xid;
  }
  // ZKLINE typed, its two points clicked at the pixels given.
  ::testing::AssertionResult LineByClicks(int x0, int y0, int x1, int y1) {
    const size_t from = Log().size();
    auto wait = [&](const char* text) { return WaitFor([&] { return Log().find(text, from) != std::string::npos; }); };
    Xdo("type --delay 10 ZKLINE");
    Xdo("key Return");
    if (!wait("From point: ")) return ::testing::AssertionFailure() << Log().substr(from);
    Xdo("mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " click 1");
    if (!wait("To point: ")) return ::testing::AssertionFailure() << Log().substr(from);
    Xdo("mousemove " + std::to_string(x1) + " " + std::to_string(y1) + " click 1");
    if (!wait("drawn by")) return ::testing::AssertionFailure() << Log().substr(from);
    return ::testing::AssertionSuccess();
  }
  static bool DarkNear(cairo_surface_t* s, int x, int y, int r = 2) { return ZkXServer::DarkNear(s, x, y, r); }
  // Press at one corner, drag to the other and release; while the button is
  // down the band runs from the press to the cursor: its edges from the
  // pressed corner end where the cursor is.
  ::testing::AssertionResult DragSelection(const Corners& c);
  // The view's client area on the screen, from the crosshair at (640, 500).
  ::testing::AssertionResult LocateView(int& left, int& top, int& width, int& height);
  // No band left on the screen, the cursor aside.
  bool BandGone(const Corners& c) {
    Xdo("mousemove 600 700");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    cairo_surface_t* shot = x_.Screenshot();
    if (!shot) return false;
    const bool band = BandShows(shot, c);
    cairo_surface_destroy(shot);
    return !band;
  }
  ZkXServer x_;
  std::string dir_;
  pid_t pid_ = -1;
};

::testing::AssertionResult HostOnScreen::DragSelection(const Corners& c) {
  Xdo("mousemove " + std::to_string(c.x0) + " " + std::to_string(c.y0) + " mousedown 1");
  Xdo("mousemove " + std::to_string((c.x0 + c.x1) / 2) + " " + std::to_string((c.y0 + c.y1) / 2));
  Xdo("mousemove " + std::to_string(c.x1) + " " + std::to_string(c.y1));
  const int dx = c.x1 > c.x0 ? 1 : -1, dy = c.y1 > c.y0 ? 1 : -1;
  const bool followed = WaitFor([&] {
    cairo_surface_t* shot = x_.Screenshot();
    const bool band = shot && BandNear(shot, c.x0, c.y0 + 20 * dy) && BandNear(shot, c.x1 - 4 * dx, c.y0) &&
                      !BandNear(shot, c.x1 + 6 * dx, c.y0) && BandNear(shot, c.x0, c.y1 - 4 * dy) &&
                      !BandNear(shot, c.x0, c.y1 + 6 * dy);
    if (shot) cairo_surface_destroy(shot);
    return band;
  });
  Xdo("mouseup 1");
  if (!followed) return ::testing::AssertionFailure() << "no band from the press to the cursor";
  return ::testing::AssertionSuccess();
}

TEST_F(HostOnScreen, TypedCommandTakesClickedPointsAndTheWheelZoomsAboutTheCursor) {
  ASSERT_TRUE(StartWithLinePlugin("a.dxf"));
  Xdo("type --delay 10 ZKLINE");
  Xdo("key Return");
  ASSERT_TRUE(WaitLog("From point: ")) << Log();
  Xdo("mousemove 300 300 click 1");
  ASSERT_TRUE(WaitLog("To point: ")) << Log();
  // The rubber band runs from the first point to the cursor.
  Xdo("mousemove 500 400");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  cairo_surface_t* band = x_.Screenshot();
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(DarkNear(band, 350, 325, 1) && DarkNear(band, 450, 375, 1)) << "no rubber band";
  EXPECT_FALSE(DarkNear(band, 600, 500, 3)) << "the band goes past the cursor";
  cairo_surface_destroy(band);
  Xdo("mousemove 900 700 click 1");
  ASSERT_TRUE(WaitLog("drawn by")) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  // The line runs between the clicked pixels, nothing beside it.
  for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
    EXPECT_TRUE(DarkNear(shot, (int)(300 + 600 * t), (int)(300 + 400 * t))) << "at t=" << t;
  EXPECT_FALSE(DarkNear(shot, 900, 300, 4));
  EXPECT_FALSE(DarkNear(shot, 300, 700, 4));
  cairo_surface_destroy(shot);

  // One notch up at (300, 700): every pixel moves away from the cursor by 1.25.
  Xdo("mousemove 300 700 click 4");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(DarkNear(shot, 300, 200)) << "the line's start moved from (300,300) to (300,200)";
  EXPECT_FALSE(DarkNear(shot, 300, 300, 3)) << "nothing left where the start was";
  EXPECT_TRUE(DarkNear(shot, 1050, 700)) << "the end moved from (900,700) to (1050,700)";
  EXPECT_TRUE(DarkNear(shot, 675, 450));
  cairo_surface_destroy(shot);

  // Undo takes the line back off the view.
  size_t before = Log().size();
  Xdo("type --delay 10 U");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Command: ", before) != std::string::npos; })) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_FALSE(DarkNear(shot, 675, 450, 3)) << Log().substr(before);
  cairo_surface_destroy(shot);
}

// Closing the window with a modified drawing asks: Cancel keeps it open
// (its title still marked), No closes without a file, Yes saves a drawing
// ezdxf reads and audits clean.
TEST_F(HostOnScreen, ClosingAModifiedDrawingAsksToSave) {
  struct Case {
    const char* answer;
    bool saved;
  } cases[] = {{"alt+n", false}, {"alt+y", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string name = std::string("close-") + (c.saved ? "yes" : "no") + ".dxf";
    ASSERT_TRUE(StartWithALineDrawn(name));
    const std::string marked = "^AutoCAD - \\[" + name + "\\*\\]$";
    ASSERT_TRUE(WaitFor([&] { return !x_.Run("xdotool search --onlyvisible --name '" + marked + "'").empty(); }))
        << "the title does not mark the change";
    const std::string host = zkscreen::XWindowOf("AutoCAD - \\[" + name + "\\*\\]");
    auto ask = [&] { return ThroughMenu(host, "f", "x", "AutoCAD"); };
    std::string question = ask();
    ASSERT_FALSE(question.empty()) << "no save question";
    EXPECT_TRUE(zkscreen::KeyUntilGone(question, "Escape")) << "Cancel left the question";
    EXPECT_FALSE(WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) != 0; }, 1000)) << "Cancel ended the host";
    EXPECT_FALSE(x_.Run("xdotool search --onlyvisible --name '" + marked + "'").empty());
    question = ask();
    ASSERT_FALSE(question.empty()) << "no save question";
    EXPECT_TRUE(zkscreen::KeyUntilGone(question, c.answer)) << "the question stays";
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) << Log();
    pid_ = -1;
    const std::string file = dir_ + "/" + name;
    EXPECT_EQ(access(file.c_str(), F_OK) == 0, c.saved);
    if (c.saved) EXPECT_EQ(AuditAndLines(file), "0 1\n");
  }
}

// A saved drawing closes without the question; with the last drawing gone
// the frame is the bare workspace under the plain title, nothing of the
// drawing's picture left on it.
TEST_F(HostOnScreen, ClosingTheLastSavedDrawingLeavesTheBareWorkspace) {
  ASSERT_TRUE(StartWithLinePlugin("last.dxf"));
  ASSERT_TRUE(LineByClicks(300, 300, 900, 700));
  for (const char* command : {"QSAVE", "CLOSE"}) {
    const size_t before = Log().size();
    Xdo(std::string("type --delay 10 ") + command);
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] {
      const std::string log = Log();
      const size_t at = log.find(command, before);
      return at != std::string::npos && log.find("Command: ", at) != std::string::npos;
    })) << Log().substr(before);
  }
  EXPECT_EQ(Log().find("是否将改动保存到"), std::string::npos) << Log();
  EXPECT_TRUE(WaitFor([&] { return !x_.Run("xdotool search --onlyvisible --name '^AutoCAD$'").empty(); }))
      << "the title still names the closed drawing";
  Xdo("mousemove 1200 150");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  for (double t : {0.25, 0.5, 0.75})
    EXPECT_FALSE(DarkNear(shot, (int)(300 + 600 * t), (int)(300 + 400 * t), 2)) << "the closed drawing's line at t=" << t;
  cairo_surface_destroy(shot);
}

#ifdef ZK_ENTITY_PLUGIN
// A drag of a selection set shows its prompt on the command line while the
// cursor moves, before the pick: the open line no longer reads the
// selection's "Select objects:".
TEST_F(HostOnScreen, ADraggedSelectionShowsItsPromptWhileTheDragRuns) {
  ASSERT_TRUE(StartWithLinePlugin("drag.dxf"));
  auto type = [&](const std::string& line, const std::string& until) {
    const size_t before = Log().size();
    Xdo("type --delay 10 '" + line + "'");
    Xdo("key Return");
    return WaitFor([&] { return Log().find(until, before) != std::string::npos; });
  };
  ASSERT_TRUE(type(std::string("ARXLOAD ") + ZK_ENTITY_PLUGIN, "loaded.")) << Log();
  ASSERT_TRUE(type("ZKLINE 1,1 5,5", "drawn by")) << Log();
  ASSERT_TRUE(type("ZKPLACE", "Select objects: ")) << Log();
  ASSERT_TRUE(type("L", "found")) << Log();
  // the open line at the bottom of the command line, as a row of pixels
  auto openLine = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<unsigned> row;
    cairo_surface_t* s = x_.Screenshot();
    if (!s) return row;
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s), h = cairo_image_surface_get_height(s);
    for (int y = h - 24; y < h; ++y)
      for (int x = 0; x < 400; ++x) row.push_back(*(const unsigned*)(d + (size_t)y * stride + (size_t)x * 4));
    cairo_surface_destroy(s);
    return row;
  };
  const std::vector<unsigned> selecting = openLine();
  ASSERT_FALSE(selecting.empty());
  Xdo("key Return");
  Xdo("mousemove 700 400");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Xdo("mousemove 720 420");
  EXPECT_NE(openLine(), selecting) << "the command line still shows the selection's prompt during the drag";
  EXPECT_EQ(Log().find("placed at"), std::string::npos) << "the drag ended before the pick";
  Xdo("click 1");
  EXPECT_TRUE(WaitLog("1 placed at")) << Log();
}
#endif

// At the "Command:" prompt a click selects a line and shows its grips; a
// grip dragged moves the line's end through its grip protocol; Delete
// erases the selection.
TEST_F(HostOnScreen, GripsOfTheSelectionMoveItsPointsAndDeleteErasesIt) {
  ASSERT_TRUE(StartWithLinePlugin("g.dxf"));
  ASSERT_TRUE(LineByClicks(400, 300, 800, 300));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Selected by a click on it: grips at its ends.
  Xdo("mousemove 600 300 click 1");
  Xdo("mousemove 600 600");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(ZkGripBlueNear(shot, 400, 300) && ZkGripBlueNear(shot, 800, 300)) << "no grips at the line's ends";
  cairo_surface_destroy(shot);
  // The end grip dragged down to (800, 500).
  size_t before = Log().size();
  Xdo("mousemove 800 300 mousedown 1");
  Xdo("mousemove 800 400");
  Xdo("mousemove 800 500 mouseup 1");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Command: ", Log().find("ZKGRIPMOVE", before)) != std::string::npos &&
                                   Log().find("ZKGRIPMOVE", before) != std::string::npos; }))
      << Log().substr(before);
  Xdo("mousemove 1100 700");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(DarkNear(shot, 500, 350) && DarkNear(shot, 700, 450)) << "the line does not run to the grip's new place";
  EXPECT_FALSE(DarkNear(shot, 700, 300, 3)) << "the line still runs to its old end";
  cairo_surface_destroy(shot);
  // Delete erases what is selected.
  before = Log().size();
  Xdo("key Delete");
  ASSERT_TRUE(WaitFor([&] { return Log().find("1 found", before) != std::string::npos; })) << Log().substr(before);
  ASSERT_TRUE(WaitFor([&] { return Log().rfind("Command: ") > Log().find("1 found", before); })) << Log().substr(before);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_FALSE(DarkNear(shot, 500, 350, 3) || DarkNear(shot, 700, 450, 3)) << "the line is still there";
  cairo_surface_destroy(shot);
}

// Window (left to right) and crossing (right to left) selections, by two
// clicks or by press, drag and release (the band follows the cursor and goes
// with the release), clicks on an entity and on nothing, at ERASE's prompt,
// what they picked highlighted
// while the prompt runs; Escape cancels each.
TEST_F(HostOnScreen, WindowAndCrossingSelectWhatTheyShould) {
  ASSERT_TRUE(StartWithLinePlugin("s.dxf"));
  // Two short lines: (400,300)-(500,300) and (700,300)-(800,300).
  for (int x : {400, 700}) {
    ASSERT_TRUE(LineByClicks(x, 300, x + 100, 300));
  }
  struct Case {
    const char* what;
    Corners at;   // x1 < 0: one click at (x0, y0)
    bool dragged;
    int found;
    bool first, second;   // which lines show highlighted
  } cases[] = {
      {"a window around the first line", {380, 250, 520, 350}, false, 1, true, false},
      {"a window over half of each line", {450, 250, 750, 350}, false, 0, false, false},
      {"a window around both", {380, 250, 820, 350}, false, 2, true, true},
      {"a crossing over half of the first line", {520, 350, 450, 250}, false, 1, true, false},
      {"a crossing over half of each line", {750, 350, 450, 250}, false, 2, true, true},
      {"a crossing touching nothing", {650, 350, 550, 250}, false, 0, false, false},
      {"a click on the second line", {750, 300, -1, -1}, false, 1, false, true},
      {"a dragged window around the first line", {380, 250, 520, 350}, true, 1, true, false},
      {"a dragged window over half of each line", {450, 250, 750, 350}, true, 0, false, false},
      {"a dragged crossing over half of each line", {750, 350, 450, 250}, true, 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = Log().size();
    Xdo("type --delay 10 ERASE");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return Log().find("Select objects: ", before) != std::string::npos; })) << Log();
    if (c.dragged) {
      EXPECT_TRUE(DragSelection(c.at));
    } else {
      Xdo("mousemove " + std::to_string(c.at.x0) + " " + std::to_string(c.at.y0) + " click 1");
      if (c.at.x1 >= 0) Xdo("mousemove " + std::to_string(c.at.x1) + " " + std::to_string(c.at.y1) + " click 1");
    }
    const std::string want = std::to_string(c.found) + " found";
    ASSERT_TRUE(WaitFor([&] { return Log().find(" found", before) != std::string::npos; })) << Log().substr(before);
    EXPECT_NE(Log().find(want, before), std::string::npos) << Log().substr(before);
    // the prompt asks again with the picked lines highlighted
    ASSERT_TRUE(WaitFor([&] { return Log().find("Select objects: ", Log().find(" found", before)) != std::string::npos; }))
        << Log().substr(before);
    if (c.at.x1 >= 0) EXPECT_TRUE(BandGone(c.at)) << "the band stays";
    Xdo("mousemove 600 700");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    cairo_surface_t* picked = x_.Screenshot();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(HighlightNear(picked, 430, 300), c.first) << "the first line";
    EXPECT_EQ(HighlightNear(picked, 770, 300), c.second) << "the second line";
    cairo_surface_destroy(picked);
    Xdo("key Escape");
    ASSERT_TRUE(WaitFor([&] { return Log().find("*Cancel*", before) != std::string::npos; })) << Log().substr(before);
    ASSERT_TRUE(WaitFor([&] { return Log().rfind("Command: ") > Log().find("*Cancel*", before); })) << Log().substr(before);
  }
  // Enter (a right click) ends the selection: what was selected goes.
  size_t before = Log().size();
  Xdo("type --delay 10 ERASE");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Select objects: ", before) != std::string::npos; }));
  Xdo("mousemove 380 250 click 1 mousemove 520 350 click 1");
  ASSERT_TRUE(WaitFor([&] { return Log().find("1 found", before) != std::string::npos; })) << Log().substr(before);
  Xdo("click 3");
  ASSERT_TRUE(WaitFor([&] { return Log().rfind("Command: ") > Log().find("1 found", before); })) << Log().substr(before);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Xdo("mousemove 600 700");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_FALSE(DarkNear(shot, 450, 300, 1)) << "the erased line still shows";
  EXPECT_TRUE(DarkNear(shot, 750, 300, 1)) << "the other line went too";
  EXPECT_FALSE(HighlightNear(shot, 770, 300)) << "the highlight outlives its prompt";
  cairo_surface_destroy(shot);
}

// The row of the first dark pixel in a column between two rows, or -1.
int DarkRowIn(cairo_surface_t* s, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y)
    if (ZkXServer::DarkNear(s, x, y, 0)) return y;
  return -1;
}

// The menu bar works as the commands do: a plug-in's command group is a menu
// of its own (its first command chosen by the keyboard draws a line), Undo
// and Redo take it away and bring it back, Zoom window fits the clicked
// window to the view and Pan moves the drawing by the clicked points.
TEST_F(HostOnScreen, TheMenuBarRunsThePlugInsGroupUndoRedoZoomWindowAndPan) {
  ASSERT_TRUE(StartWithLinePlugin("m.dxf"));
  // The plug-in's group is the last menu: F10 opens the first, Left wraps round.
  size_t before = Log().size();
  Xdo("key F10");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdo("key Left");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdo("key Down Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("From point: ", before) != std::string::npos; })) << Log().substr(before);
  Xdo("mousemove 300 400 click 1");
  ASSERT_TRUE(WaitFor([&] { return Log().find("To point: ", before) != std::string::npos; })) << Log().substr(before);
  Xdo("mousemove 700 400 click 1");
  ASSERT_TRUE(WaitFor([&] { return Log().find("drawn by", before) != std::string::npos; })) << Log().substr(before);
  auto shotAfter = [&](const std::string& menuKeys, const std::string& waitFor) {
    const size_t from = Log().size();
    Xdo("mousemove 600 600");
    Xdo("key " + menuKeys.substr(0, menuKeys.find(' ')));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Xdo("key " + menuKeys.substr(menuKeys.find(' ') + 1));
    EXPECT_TRUE(WaitFor([&] { return Log().find(waitFor, from) != std::string::npos; })) << Log().substr(from);
    EXPECT_TRUE(WaitFor([&] { return Log().rfind("Command: ") > Log().find(waitFor, from); })) << Log().substr(from);
    EXPECT_EQ(Log().find("GROUP", from), std::string::npos) << "the undo group's inner name is shown";
    Xdo("mousemove 1270 10");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return x_.Screenshot();
  };
  cairo_surface_t* shot = shotAfter("alt+e u", "U\n");
  ASSERT_NE(shot, nullptr);
  EXPECT_FALSE(DarkNear(shot, 500, 400, 2)) << "Undo left the line";
  cairo_surface_destroy(shot);
  shot = shotAfter("alt+e r", "REDO\n");
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(DarkNear(shot, 500, 400, 1)) << "Redo did not bring the line back";
  EXPECT_EQ(-1, DarkRowIn(shot, 1100, 150, 850)) << "the line ends at x 700";
  cairo_surface_destroy(shot);

  // A View menu item by its key, its two prompts answered by clicks; the
  // screen after it, the cursor aside.
  auto viewByClicks = [&](const std::string& key, const std::string& first, int x0, int y0, const std::string& second,
                          int x1, int y1) -> cairo_surface_t* {
    const size_t from = Log().size();
    Xdo("mousemove 600 600 key alt+v");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Xdo("key " + key);
    EXPECT_TRUE(WaitFor([&] { return Log().find(first, from) != std::string::npos; })) << Log().substr(from);
    Xdo("mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return Log().find(second, from) != std::string::npos; })) << Log().substr(from);
    Xdo("mousemove " + std::to_string(x1) + " " + std::to_string(y1) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return Log().rfind("Command: ") > Log().find(second, from); })) << Log().substr(from);
    Xdo("mousemove 1270 10");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return x_.Screenshot();
  };
  // Zoom window round the line's left half: the window's middle comes to the
  // view's middle, its width (200 pixels) to the view's width or more.
  shot = viewByClicks("w", "first corner", 300, 380, "opposite corner", 500, 420);
  ASSERT_NE(shot, nullptr);
  const int row = DarkRowIn(shot, 1100, 150, 850);
  EXPECT_NE(-1, row) << "the zoomed line does not reach x 1100";
  EXPECT_TRUE(row >= 0 && DarkNear(shot, 100, row, 1)) << "nor x 100 on the same row";
  EXPECT_FALSE(DarkNear(shot, 500, 400, 2) && row != 400) << "the line stays where it was";
  cairo_surface_destroy(shot);

  // Pan from (600, 600) to (600, 500): everything goes up 100 pixels.
  shot = viewByClicks("p", "base point", 600, 600, "second point", 600, 500);
  ASSERT_NE(shot, nullptr);
  const int panned = DarkRowIn(shot, 1100, 100, 850);
  EXPECT_NEAR(row - 100, panned, 1) << "the line was at row " << row;
  cairo_surface_destroy(shot);
}


// One drawing window per open drawing, chosen by its tab: New adds a tab
// showing the new drawing, a click on the first tab shows the first drawing
// again and makes it current (a typed command draws into it), Close closes
// it after the save question and the other drawing shows.
TEST_F(HostOnScreen, EachDrawingHasATabAndTheTabChoosesTheCurrentDrawing) {
  ASSERT_TRUE(StartWithLinePlugin("t1.dxf"));
  auto clickedLine = [&](int x0, int y0, int x1, int y1) {
    EXPECT_TRUE(LineByClicks(x0, y0, x1, y1));
  };
  auto shot = [&] {
    Xdo("mousemove 1270 1000");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return x_.Screenshot();
  };
  clickedLine(300, 300, 900, 700);
  size_t before = Log().size();
  Xdo("mousemove 600 500");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdo("key alt+f");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdo("key n");
  ASSERT_TRUE(WaitFor([&] { return Log().find("NEW", before) != std::string::npos; })) << Log();
  ASSERT_TRUE(WaitFor([&] { return Log().rfind("Command: ") > Log().find("NEW", before); }));
  Xdo("mousemove 600 500 click 1");
  clickedLine(300, 700, 900, 300);
  cairo_surface_t* s = shot();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(DarkNear(s, 450, 600, 1)) << "the new drawing's line";
  EXPECT_FALSE(DarkNear(s, 450, 400, 2)) << "the first drawing's line shows in the new one's window";
  cairo_surface_destroy(s);

  // The first tab, at the left end of the bar under the menus.
  int tabY = -1;
  for (int y = 60; y < 110 && tabY < 0; y += 2) {
    Xdo("mousemove 20 " + std::to_string(y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s = shot();
    ASSERT_NE(s, nullptr);
    if (DarkNear(s, 450, 400, 1)) tabY = y;
    cairo_surface_destroy(s);
  }
  ASSERT_GT(tabY, 0) << "no click under the menu bar showed the first drawing again";
  s = shot();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(DarkNear(s, 450, 600, 2)) << "the second drawing's line still shows";
  cairo_surface_destroy(s);

  // Typed input goes to the drawing of the chosen tab.
  Xdo("mousemove 600 500");
  before = Log().size();
  Xdo("type --delay 10 'ZKLINE 1,1 2,2'");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("drawn by", before) != std::string::npos; })) << Log().substr(before);
  before = Log().size();
  Xdo("key alt+f");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdo("key c");
  std::string question;
  ASSERT_TRUE(WaitFor([&] {
    question = x_.Run("xdotool search --onlyvisible --name '^AutoCAD$'");
    return !question.empty();
  })) << "no save question " << Log().substr(before);
  Xdo("windowfocus " + question.substr(0, question.find('\n')));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Xdo("key alt+y");
  ASSERT_TRUE(WaitFor([&] { return access((dir_ + "/t1.dxf").c_str(), F_OK) == 0; })) << Log().substr(before);
  ASSERT_TRUE(WaitFor([&] { return Log().rfind("Command: ") > Log().find("CLOSE", before); })) << Log().substr(before);
  EXPECT_EQ("0 2\n", AuditAndLines(dir_ + "/t1.dxf"));
  // The other drawing is current and shows.
  s = shot();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(DarkNear(s, 450, 600, 1)) << "the second drawing does not show after the first closed";
  EXPECT_FALSE(DarkNear(s, 450, 400, 2));
  cairo_surface_destroy(s);
  EXPECT_FALSE(x_.Run("xdotool search --onlyvisible --name '^AutoCAD - \\[Drawing2.dwg\\*\\]$'").empty());
}

// The view draws what the pictures draw: lines take their lineweights when
// the drawing displays them (1 mm four pixels wide, the default one pixel),
// every line one pixel when it does not; a solid hatch is filled. After a
// wheel zoom the view is rendered again at the new scale.
TEST_F(HostOnScreen, TheViewDrawsLineweightsAndHatchesAsThePicturesDo) {
  struct Case {
    int display;
    int thinnest, thickest;   // rows of the 1 mm line (3.8 pixels at 96 dpi)
  } cases[] = {{1, 3, 5}, {0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display ? "LWDISPLAY 1" : "LWDISPLAY 0");
    const std::string name = "lw" + std::to_string(c.display) + ".dxf";
    const std::string make = "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.new('R2010'); d.header['\\$LWDISPLAY']=int(sys.argv[2]); "
                             "m=d.modelspace(); m.add_line((0,0),(100,0),dxfattribs={'lineweight':100}); m.add_line((0,20),(100,20)); "
                             "h=m.add_hatch(color=7); h.paths.add_polyline_path([(120,30),(160,30),(160,70),(120,70)],is_closed=True); "
                             "d.saveas(sys.argv[1])\" '" + dir_ + "/" + name + "' " + std::to_string(c.display) + " 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    StartHost(name);
    const std::string title = "^AutoCAD - \\[" + name + "\\]$";
    ASSERT_TRUE(WaitFor([&] { return !x_.Run("xdotool search --onlyvisible --name '" + title + "'").empty(); })) << Log();
    ASSERT_TRUE(WaitLog("Command: ")) << Log();
    // The runs of rows with a line across (their first row and height) and
    // the rows of the fill, of the view's part of the screen: a line's rows
    // hold hundreds of dark pixels, the hatch's fewer, text rows a few.
    struct Rows {
      std::vector<std::pair<int, int>> lines;
      int filled = 0;
      int middle = 0;   // a column of the lines
    };
    auto rows = [&](Rows& r) {
      cairo_surface_t* shot = x_.Screenshot();
      ASSERT_NE(shot, nullptr);
      std::vector<int> dark(cairo_image_surface_get_height(shot), 0), first(dark.size(), -1), last(dark.size(), -1);
      for (int y = 100; y < (int)dark.size() - 150; ++y)
        for (int x = 0; x < cairo_image_surface_get_width(shot); ++x)
          if (ZkXServer::DarkNear(shot, x, y, 0)) {
            ++dark[y];
            if (first[y] < 0) first[y] = x;
            last[y] = x;
          }
      cairo_surface_destroy(shot);
      const int most = *std::max_element(dark.begin(), dark.end());
      for (size_t y = 0; y < dark.size(); ++y) {
        if (dark[y] > most / 2) {
          if (y == 0 || dark[y - 1] <= most / 2) r.lines.push_back({(int)y, 0});
          ++r.lines.back().second;
          r.middle = (first[y] + last[y]) / 2;
        } else if (dark[y] > most / 6) {
          ++r.filled;
        }
      }
    };
    Xdo("mousemove 1279 1023");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Rows r;
    ASSERT_NO_FATAL_FAILURE(rows(r));
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].second, 1) << "the default line";
    EXPECT_TRUE(r.lines[1].second >= c.thinnest && r.lines[1].second <= c.thickest)
        << "the 1 mm line is " << r.lines[1].second << " rows wide";
    EXPECT_GT(r.filled, 100) << "the hatch is not filled";
    // Zoomed in two notches between the lines: drawn again at the new scale
    // (not the kept picture stretched), their widths as before.
    const int between = (r.lines[0].first + r.lines[1].first) / 2;
    Xdo("mousemove " + std::to_string(r.middle) + " " + std::to_string(between) + " click 4 click 4");
    Xdo("mousemove 1279 1023");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Rows z;
    ASSERT_NO_FATAL_FAILURE(rows(z));
    ASSERT_EQ(z.lines.size(), 2u);
    EXPECT_GT(z.lines[1].first - z.lines[0].first, (r.lines[1].first - r.lines[0].first) * 3 / 2) << "not zoomed";
    EXPECT_EQ(z.lines[0].second, 1) << "the default line after the zoom";
    EXPECT_TRUE(z.lines[1].second >= c.thinnest && z.lines[1].second <= c.thickest)
        << "the 1 mm line is " << z.lines[1].second << " rows wide after the zoom";
    StopHost();
  }
}

// A drawing whose file gives extents that do not hold its entities (written
// by another program) opens fitted to its entities once they are checked;
// extents that hold them, even loosely, keep the view they give.
TEST_F(HostOnScreen, StaleExtentsInTheFileAreFittedToTheEntitiesOnce) {
  // Two lines 100 units long, 50 apart, at (1000, 1000).
  auto dxf = [](double x0, double y0, double x1, double y1) {
    std::ostringstream s;
    s << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n"
      << "9\n$EXTMIN\n10\n" << x0 << "\n20\n" << y0 << "\n30\n0.0\n"
      << "9\n$EXTMAX\n10\n" << x1 << "\n20\n" << y1 << "\n30\n0.0\n0\nENDSEC\n"
      << "0\nSECTION\n2\nENTITIES\n";
    for (int y : {1000, 1050})
      s << "0\nLINE\n8\n0\n10\n1000.0\n20\n" << y << ".0\n30\n0.0\n11\n1100.0\n21\n" << y << ".0\n31\n0.0\n";
    s << "0\nENDSEC\n0\nEOF\n";
    return s.str();
  };
  struct Case {
    const char* name;
    std::string text;
    int shortest, longest;   // the lines' length on screen, pixels
  } cases[] = {
      {"stale.dxf", dxf(0, 0, 10, 10), 500, 1280},
      {"loose.dxf", dxf(-1000, -1000, 3000, 3000), 5, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ + "/" + c.name) << c.text;
    StartHost(c.name);
    const std::string title = std::string("^AutoCAD - \\[") + c.name + "\\]$";
    ASSERT_TRUE(WaitFor([&] { return !x_.Run("xdotool search --onlyvisible --name '" + title + "'").empty(); })) << Log();
    ASSERT_TRUE(WaitLog("Command: ")) << Log();
    Xdo("mousemove 1279 1023");
    // The rows of the view's part of the screen holding a run of dark
    // pixels, and the longest run: the two lines, as long as they show.
    std::vector<int> rows;
    int longest = 0;
    auto look = [&] {
      rows.clear();
      longest = 0;
      cairo_surface_t* shot = x_.Screenshot();
      if (!shot) return false;
      const int w = cairo_image_surface_get_width(shot), h = cairo_image_surface_get_height(shot);
      for (int y = 100; y < h - 150; ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < w; ++x) {
          run = ZkXServer::DarkNear(shot, x, y, 0) ? run + 1 : 0;
          best = std::max(best, run);
        }
        if (best >= c.shortest && best <= c.longest && (rows.empty() || rows.back() < y - 1)) rows.push_back(y);
        if (best >= c.shortest && best <= c.longest) longest = std::max(longest, best);
      }
      cairo_surface_destroy(shot);
      return rows.size() == 2;
    };
    EXPECT_TRUE(WaitFor(look, 5000)) << rows.size() << " lines of " << c.shortest << " to " << c.longest
                                     << " pixels; the longest " << longest << "\n" << Log();
    // It stays that way: the view is fitted once.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(look()) << rows.size() << " lines after a while";
    StopHost();
  }
}

// File > Save As shows the desktop's file chooser; the path typed there
// (Enter) gets a DXF that ezdxf reads and audits clean, and the title names it.
TEST_F(HostOnScreen, SaveAsThroughTheFileChooserWritesADxfThatAuditsClean) {
  ASSERT_TRUE(StartWithALineDrawn("before.dxf"));
  const std::string host = zkscreen::AwaitXWindow("AutoCAD - \\[before.dxf\\*\\]");
  ASSERT_FALSE(host.empty()) << "the title does not mark the change";
  const std::string chooser = ThroughMenu(host, "f", "a", "\xE5\x8F\xA6\xE5\xAD\x98\xE4\xB8\xBA");  // "另存为"
  ASSERT_FALSE(chooser.empty()) << "no file chooser " << Log();
  const std::string target = dir_ + "/saved as.dxf";
  EXPECT_EQ("", zkscreen::TypePath(chooser, target, true));
  WaitFor([&] { return access(target.c_str(), F_OK) == 0; }, 30000);
  ASSERT_EQ(0, access(target.c_str(), F_OK)) << Log();
  EXPECT_TRUE(WaitFor([&] { return !x_.Run("xdotool search --onlyvisible --name '^AutoCAD - \\[saved as.dxf\\]$'").empty(); }))
      << "the title does not name the saved drawing";
  EXPECT_EQ("0 1\n", AuditAndLines(target));
}

// The view's client area on the screen, from the crosshair it draws across
// itself at the cursor (a grey of 110): false when none shows at (x, y).
bool ViewArea(cairo_surface_t* s, int x, int y, int& left, int& top, int& width, int& height) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s),
            h = cairo_image_surface_get_height(s);
  auto grey = [&](int xx, int yy) {
    return xx >= 0 && yy >= 0 && xx < w && yy < h &&
           (*(const unsigned*)(d + (size_t)yy * stride + (size_t)xx * 4) & 0xFFFFFF) == 0x6E6E6E;
  };
  int x0 = x, x1 = x, y0 = y, y1 = y;
  while (grey(x0 - 1, y)) --x0;
  while (grey(x1 + 1, y)) ++x1;
  while (grey(x, y0 - 1)) --y0;
  while (grey(x, y1 + 1)) ++y1;
  left = x0, top = y0, width = x1 - x0 + 1, height = y1 - y0 + 1;
  return width > 100 && height > 100;
}

::testing::AssertionResult HostOnScreen::LocateView(int& left, int& top, int& width, int& height) {
  const bool found = WaitFor([&] {
    Xdo("mousemove 640 500");
    cairo_surface_t* shot = x_.Screenshot();
    const bool seen = shot && ViewArea(shot, 640, 500, left, top, width, height);
    if (shot) cairo_surface_destroy(shot);
    return seen;
  });
  if (!found) return ::testing::AssertionFailure() << "no crosshair at the cursor";
  return ::testing::AssertionSuccess();
}

// The LINE entities of a drawing as ezdxf reads them: "x0 y0 x1 y1" a line, at full precision.
std::string LinesOf(const std::string& file) {
  return ZkRunCommand("/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                "[print(repr(l.dxf.start.x), repr(l.dxf.start.y), repr(l.dxf.end.x), repr(l.dxf.end.y)) "
                "for l in d.modelspace().query('LINE')]\" '" + file + "' 2>&1");
}

// A site plan lies millions of units from the origin: a click there answers
// the prompt with the point under the cursor to the last digit the view
// gives, not rounded to six figures (3,526,147.3 became 3.52615e+06).
TEST_F(HostOnScreen, AClickFarFromTheOriginAnswersThePromptAtFullPrecision) {
  ASSERT_TRUE(StartWithLinePlugin("far.dxf"));
  // The view fitted to 100 by 100 units round (3,526,147.3, 2,000,001.7).
  const double ax = 3526097.3, ay = 1999951.7, bx = 3526197.3, by = 2000051.7;
  size_t before = Log().size();
  Xdo("type --delay 10 'ZOOM W 3526097.3,1999951.7 3526197.3,2000051.7'");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Command: ", Log().find("opposite corner", before)) != std::string::npos; }))
      << Log().substr(before);
  // Where the view lies, from its crosshair.
  int left = 0, top = 0, w = 0, h = 0;
  ASSERT_TRUE(LocateView(left, top, w, h));
  const double cx = (ax + bx) / 2, cy = (ay + by) / 2, scale = std::min(w / (bx - ax), h / (by - ay));
  auto world = [&](int px, int py) {
    return std::make_pair(cx + (px - left - w / 2.0) / scale, cy - (py - top - h / 2.0) / scale);
  };
  // From the pixel nearest the target to one 37 pixels right and 23 up.
  const int px = left + w / 2, py = top + h / 2;
  const auto from = world(px, py), to = world(px + 37, py - 23);
  ASSERT_NEAR(from.first, 3526147.3, 1 / scale);
  ASSERT_NEAR(from.second, 2000001.7, 1 / scale);
  ASSERT_TRUE(LineByClicks(px, py, px + 37, py - 23)) << Log();
  before = Log().size();
  Xdo("type --delay 10 QSAVE");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Command: ", Log().find("QSAVE", before)) != std::string::npos; }))
      << Log().substr(before);
  std::istringstream line(LinesOf(dir_ + "/far.dxf"));
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(line >> x0 >> y0 >> x1 >> y1) << LinesOf(dir_ + "/far.dxf");
  EXPECT_NEAR(x0, from.first, 1e-6);
  EXPECT_NEAR(y0, from.second, 1e-6);
  EXPECT_NEAR(x1, to.first, 1e-6);
  EXPECT_NEAR(y1, to.second, 1e-6);
}

// At the "Command:" prompt press, drag and release selects by window (the
// band follows the cursor and goes with the release): the entities inside
// show their grips, and Delete erases them.
TEST_F(HostOnScreen, APressDragAndReleaseAtTheCommandPromptSelectsWhatTheWindowHolds) {
  ASSERT_TRUE(StartWithLinePlugin("drag.dxf"));
  for (int x : {400, 700}) ASSERT_TRUE(LineByClicks(x, 300, x + 100, 300));
  const Corners around{380, 250, 520, 350};
  EXPECT_TRUE(DragSelection(around));
  EXPECT_TRUE(BandGone(around)) << "the band stays after the release";
  cairo_surface_t* shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(ZkGripBlueNear(shot, 400, 300) && ZkGripBlueNear(shot, 500, 300)) << "the first line's grips";
  EXPECT_FALSE(ZkGripBlueNear(shot, 700, 300)) << "the second line was not in the window";
  cairo_surface_destroy(shot);
  const size_t before = Log().size();
  Xdo("key Delete");
  ASSERT_TRUE(WaitFor([&] { return Log().find("1 found", before) != std::string::npos; })) << Log().substr(before);
  ASSERT_TRUE(WaitFor([&] { return Log().rfind("Command: ") > Log().find("1 found", before); })) << Log().substr(before);
  Xdo("mousemove 600 700");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  shot = x_.Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_FALSE(DarkNear(shot, 450, 300, 1)) << "the first line is still there";
  EXPECT_TRUE(DarkNear(shot, 750, 300, 1)) << "the second line went too";
  cairo_surface_destroy(shot);
}

// The command line pane's text lines at the foot of the screen, bottom
// last: for each, the right end of its ink (the open line's cursor included).
std::vector<int> PaneLines(cairo_surface_t* s) {
  std::vector<int> lines;
  const int h = cairo_image_surface_get_height(s);
  int lastInk = -100;   // rows of one line lie at most two blank rows apart (an i's dot, an underscore)
  for (int y = h - 100; y < h; ++y) {
    int right = -1;
    for (int x = 0; x < 700; ++x)
      if (ZkXServer::DarkNear(s, x, y, 0)) right = x;
    if (right < 0) continue;
    if (y - lastInk > 3) lines.push_back(right);
    lines.back() = std::max(lines.back(), right);
    lastInk = y;
  }
  return lines;
}

// The command line shows what the user typed and what the host says on
// lines of their own, each clicked point after the prompt it answered, and
// nothing of the host's own input: a cancel, a selection window, a grip placed.
TEST_F(HostOnScreen, TheCommandLineShowsTheUsersEchoAndTheHostsMessagesOnLinesOfTheirOwn) {
  ASSERT_TRUE(StartWithLinePlugin("echo.dxf"));
  auto pane = [&] {
    Xdo("mousemove 600 600");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    cairo_surface_t* shot = x_.Screenshot();
    std::vector<int> lines = shot ? PaneLines(shot) : std::vector<int>();
    if (shot) cairo_surface_destroy(shot);
    return lines;
  };
  auto untilCommand = [&](size_t before, const std::string& after) {
    return WaitFor([&] {
      const size_t at = Log().find(after, before);
      return at != std::string::npos && Log().find("Command: ", at + after.size()) != std::string::npos;
    });
  };
  // Clicked points: "From point: " and "To point: " with the points.
  ASSERT_TRUE(LineByClicks(400, 300, 800, 300));
  std::vector<int> shown = pane();
  ASSERT_GE(shown.size(), 4u);
  const int open = shown.back();   // "Command: _"
  const int to = shown[shown.size() - 3], from = shown[shown.size() - 4];
  EXPECT_GT(to, open + 30) << "no clicked point after \"To point: \"";
  EXPECT_GT(from, open + 45) << "no clicked point after \"From point: \"";
  // A message printed without a line break before it starts a line of its own.
  size_t before = Log().size();
  Xdo("type --delay 10 ZKSAY");
  Xdo("key Return");
  ASSERT_TRUE(untilCommand(before, "Said."));
  shown = pane();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_GT(shown[shown.size() - 3], open) << "\"Command: ZKSAY\" is wider than \"Command: _\"";
  EXPECT_LT(shown[shown.size() - 2], open) << "\"Said.\" runs on after the echo";
  // Escape at the "Command:" prompt, a click selecting the line, its grip
  // dragged: the host's own input, of which the pane shows nothing.
  const std::vector<int> still = shown;
  Xdo("key Escape");
  EXPECT_EQ(still, pane()) << "the cancel is echoed";
  Xdo("mousemove 600 300 click 1");
  before = Log().size();
  Xdo("mousemove 800 300 mousedown 1");
  Xdo("mousemove 800 400");
  Xdo("mousemove 800 500 mouseup 1");
  ASSERT_TRUE(untilCommand(before, "ZKGRIPMOVE")) << Log().substr(before);
  EXPECT_EQ(still, pane()) << "the grip's move is echoed";
  // A selection window: the prompt, then what it found, nothing between.
  before = Log().size();
  Xdo("type --delay 10 ERASE");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Select objects: ", before) != std::string::npos; }));
  Xdo("mousemove 380 250 mousedown 1 mousemove 600 400 mousemove 820 550 mouseup 1");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Select objects: ", Log().find("1 found", before)) != std::string::npos; }))
      << Log().substr(before);
  shown = pane();
  ASSERT_GE(shown.size(), 4u);
  const int select = shown.back();   // "Select objects: _"
  EXPECT_LT(shown[shown.size() - 2], select) << "\"1 found\"";
  EXPECT_LT(shown[shown.size() - 3], select) << "the window's corners are shown after \"Select objects: \"";
  EXPECT_GT(shown[shown.size() - 4], open) << "\"Command: ERASE\"";
  Xdo("key Escape");
}

// The pane's text lines at the foot of the screen, bottom last: the rows each takes.
std::vector<std::pair<int, int>> PaneRows(cairo_surface_t* s) {
  std::vector<std::pair<int, int>> rows;
  const int h = cairo_image_surface_get_height(s);
  int lastInk = -100;
  for (int y = h - 100; y < h; ++y) {
    bool ink = false;
    for (int x = 0; x < 700 && !ink; ++x) ink = ZkXServer::DarkNear(s, x, y, 0);
    if (!ink) continue;
    if (y - lastInk > 3) rows.emplace_back(y, y);
    rows.back().second = y;
    lastInk = y;
  }
  return rows;
}

// Whether the rows of two screenshots hold the same pixels over their first 700 columns.
bool SameRows(cairo_surface_t* s, std::pair<int, int> a, cairo_surface_t* t, std::pair<int, int> b) {
  if (a.second - a.first != b.second - b.first) return false;
  cairo_surface_flush(s);
  cairo_surface_flush(t);
  const unsigned char *d = cairo_image_surface_get_data(s), *e = cairo_image_surface_get_data(t);
  const int ds = cairo_image_surface_get_stride(s), es = cairo_image_surface_get_stride(t);
  for (int i = 0; i <= a.second - a.first; ++i)
    if (memcmp(d + (size_t)(a.first + i) * ds, e + (size_t)(b.first + i) * es, 700 * 4) != 0) return false;
  return true;
}

// A point prompt answered by a click stays on its line with the point, as
// it reads when the same point is typed: "From point: 100,100". The view is
// set to one unit a pixel, so the clicked pixels are those points exactly.
TEST_F(HostOnScreen, AClickedPointStaysOnThePromptsLineAsATypedOneWould) {
  ASSERT_TRUE(StartWithLinePlugin("clicked.dxf"));
  int left = 0, top = 0, w = 0, h = 0;
  ASSERT_TRUE(LocateView(left, top, w, h));
  // Client pixel (w/2, h/2) rounded down is (100, 100); a pixel is a unit.
  const int px = w / 2, py = h / 2;
  const double cx = 100 + w / 2.0 - px, cy = 100 + py - h / 2.0;
  std::ostringstream zoom;
  zoom.precision(17);
  zoom << "ZOOM W " << cx - w / 2.0 << "," << cy - h / 2.0 << " " << cx + w / 2.0 << "," << cy + h / 2.0;
  size_t before = Log().size();
  Xdo("type --delay 10 '" + zoom.str() + "'");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Command: ", Log().find("opposite corner", before)) != std::string::npos; }))
      << Log().substr(before);
  // Typed first, then clicked at the same points; the pane after each, the cursor aside.
  auto pane = [&](std::vector<std::pair<int, int>>& rows) {
    Xdo("mousemove 600 600");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cairo_surface_t* shot = x_.Screenshot();
    if (shot) rows = PaneRows(shot);
    return shot;
  };
  before = Log().size();
  Xdo("type --delay 10 'ZKLINE 100,100 200,200'");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Command: ", Log().find("drawn by", before)) != std::string::npos; }))
      << Log().substr(before);
  std::vector<std::pair<int, int>> typedRows, clickedRows;
  cairo_surface_t* typed = pane(typedRows);
  ASSERT_NE(typed, nullptr);
  before = Log().size();
  EXPECT_TRUE(LineByClicks(left + px, top + py, left + px + 100, top + py - 100)) << Log().substr(before);
  EXPECT_NE(Log().find("From point: 100,100", before), std::string::npos) << Log().substr(before);
  EXPECT_NE(Log().find("To point: 200,200", before), std::string::npos) << Log().substr(before);
  cairo_surface_t* clicked = pane(clickedRows);
  // Bottom up: "Command: _", "Line … drawn by …", "To point: …", "From point: …".
  if (clicked && typedRows.size() >= 4 && clickedRows == typedRows) {
    const size_t n = typedRows.size();
    EXPECT_TRUE(SameRows(typed, typedRows[n - 3], clicked, clickedRows[n - 3])) << "\"To point: 200,200\" reads otherwise clicked";
    EXPECT_TRUE(SameRows(typed, typedRows[n - 4], clicked, clickedRows[n - 4])) << "\"From point: 100,100\" reads otherwise clicked";
    EXPECT_FALSE(SameRows(typed, typedRows[n - 3], clicked, clickedRows[n - 4])) << "the rows are not the prompts' lines";
  } else {
    ADD_FAILURE() << "the pane's lines differ: " << typedRows.size() << " typed, " << clickedRows.size() << " clicked";
  }
  if (HasFailure()) {
    cairo_surface_write_to_png(typed, (dir_ + "/typed.png").c_str());
    if (clicked) cairo_surface_write_to_png(clicked, (dir_ + "/clicked.png").c_str());
  }
  cairo_surface_destroy(typed);
  if (clicked) cairo_surface_destroy(clicked);
}

// A drawing of one line from (x0, y0) to (x1, y1), as another program writes it.
std::string OneLineDxf(double x0, double y0, double x1, double y1) {
  std::ostringstream s;
  s << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n" << x0 << "\n20\n" << y0 << "\n30\n0.0\n11\n" << x1 << "\n21\n" << y1
    << "\n31\n0.0\n0\nENDSEC\n0\nEOF\n";
  return s.str();
}

// Starts from the desktop (hand-overs, simultaneous opens, failing starts) form a
// suite of their own, so each suite stays well inside its time on a loaded machine.
class HostFromTheDesktopOnScreen : public HostOnScreen {};

// A second drawing opened from the desktop while the host runs (the command
// its desktop entry runs: the program, the profile switch and the file)
// opens in the running host, in a tab of its own, and that host comes in
// front of the window that covered it, on a bare X server and under a window
// manager (which gives it the keyboard too); the second program ends at once.
TEST_F(HostFromTheDesktopOnScreen, ADrawingOpenedFromTheDesktopOpensInANewTabOfTheRunningHost) {
  ASSERT_EQ(0, std::system(("ZK_REGISTRY_DIR='" + dir_ + "/reg' '" + ZK_FAKE_ACAD + "' >/dev/null").c_str()));
  std::ofstream(dir_ + "/first.dxf") << OneLineDxf(0, 0, 100, 0);
  std::ofstream(dir_ + "/second.dxf") << OneLineDxf(0, 0, 0, 100);
  const pid_t parent = getpid();
  // Starts a program on the server, ended with the case.
  auto client = [&](std::vector<const char*> argv) {
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      x_.BecomeClient(parent);
      execvp(argv[0], (char* const*)argv.data());
      _exit(127);
    }
    return pid;
  };
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under a window manager" : "on a bare X server");
    pid_t wm = -1, cover = -1;
    struct End {
      pid_t &wm, &cover;
      ~End() {
        ZkStopChild(cover, 2000);
        ZkStopChild(wm, 2000);
      }
    } end{wm, cover};
    if (managed) {
      wm = client({"openbox", "--sm-disable"});
      ASSERT_TRUE(WaitFor([&] { return x_.Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; }))
          << "no window manager (openbox)";
    }
    StartHost("first.dxf", "--listen");
    ASSERT_FALSE(zkscreen::AwaitXWindow("^AutoCAD - \\[first.dxf\\]$").empty()) << Log();
    ASSERT_TRUE(WaitLog("Command: ")) << Log();
    // Another program's window over the whole screen, with the keyboard.
    cover = client({"xlogo", "-geometry", "1280x1024+0+0", "-name", "cover"});
    const std::string xlogo = zkscreen::AwaitXWindow("^cover$|^xlogo$");
    ASSERT_FALSE(xlogo.empty()) << "no covering window (x11-apps)";
    Xdo(managed ? "windowactivate --sync " + xlogo : "windowraise " + xlogo + " windowfocus " + xlogo);

    int status = -1;
    const std::string said = ZkRunCommand("cd '" + dir_ + "' && DISPLAY=" + x_.Display() + " ZK_REGISTRY_DIR='" + dir_ +
                                    "/reg' XDG_RUNTIME_DIR='" + dir_ + "/rt' TMPDIR='" + dir_ + "/rt' timeout 20 '" +
                                    ZK_CADHOST_EXE + "' --listen /p '' '" + dir_ + "/second.dxf' </dev/null 2>&1",
                                    &status);
    EXPECT_EQ(0, status) << said;
    EXPECT_EQ("", said);
    // The running host shows the second drawing, above the cover.
    const std::string host = zkscreen::AwaitXWindow("^AutoCAD - \\[second.dxf\\]$");
    ASSERT_FALSE(host.empty()) << Log();
    auto hex = [](const std::string& xid) {
      char text[32];
      snprintf(text, sizeof text, "0x%lx", std::stoul(xid));
      return std::string(text);
    };
    // the window manager's list of its windows goes bottom first, the
    // server's list of the root's children (xwininfo) top first
    auto above = [&] {
      std::string order = managed ? x_.Run("xprop -root _NET_CLIENT_LIST_STACKING") : x_.Run("xwininfo -root -children");
      if (managed) order.replace(order.find_last_not_of("\n") + 1, std::string::npos, ",");
      const std::string tail = managed ? "," : " ";
      const size_t h = order.find(" " + hex(host) + tail), c = order.find(" " + hex(xlogo) + tail);
      return h != std::string::npos && c != std::string::npos && (managed ? h > c : h < c);
    };
    EXPECT_TRUE(WaitFor(above)) << x_.Run(managed ? "xprop -root _NET_CLIENT_LIST_STACKING" : "xwininfo -root -children");
    if (managed) EXPECT_TRUE(WaitFor([&] { return x_.Run("xdotool getactivewindow") == host + "\n"; })) << "the cover keeps the keyboard";
    // the host's windows show the picture of its menu entry
    EXPECT_NE(x_.Run("xprop -id " + host + " _NET_WM_ICON").find("_NET_WM_ICON(CARDINAL) = "), std::string::npos)
        << "the host's window has no icon";
    // Both drawings are open in the one host.
    const std::string count = ZkRunCommand("ZK_REGISTRY_DIR='" + dir_ + "/reg' XDG_RUNTIME_DIR='" + dir_ + "/rt' timeout 20 '" +
                                     ZK_AXCLIENT_EXE + "' active AutoCAD.Application '' 2>&1");
    EXPECT_EQ(0u, count.find("count 2\n")) << count;
    EXPECT_EQ(Log().find("Another CAD host"), std::string::npos) << Log();
    StopHost();
  }
}

// Four drawings selected in the file manager and opened together: the
// desktop starts the host once for each at the same moment; one host comes
// on screen with all four as tabs, and the other starts end (0) without a
// word.
TEST_F(HostFromTheDesktopOnScreen, DrawingsOpenedTogetherFromTheDesktopAllOpenInOneHostOnScreen) {
  ASSERT_EQ(0, std::system(("ZK_REGISTRY_DIR='" + dir_ + "/reg' '" + ZK_FAKE_ACAD + "' >/dev/null").c_str()));
  std::vector<std::string> paths;
  std::vector<pid_t> starts;
  struct End {
    std::vector<pid_t>& pids;
    ~End() {
      for (pid_t p : pids) ZkStopChild(p, 5000);
    }
  } end{starts};
  for (const char* name : {"a.dxf", "b.dxf", "c.dxf", "d.dxf"}) {
    paths.push_back(dir_ + "/" + name);
    std::ofstream(paths.back()) << OneLineDxf(0, 0, 100, paths.size() * 10);
  }
  for (const std::string& path : paths) starts.push_back(StartCadhost(path + ".log", {"--listen", path.c_str()}));
  std::vector<bool> ended(starts.size(), false);
  size_t running = starts.size();
  auto handedOver = [&] {
    for (size_t i = 0; i < starts.size(); ++i) {
      int status = 0;
      if (ended[i] || waitpid(starts[i], &status, WNOHANG) != starts[i]) continue;
      ended[i] = true;
      --running;
      std::ifstream said(paths[i] + ".log");
      std::stringstream text;
      text << said.rdbuf();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << paths[i] << ": " << text.str();
      EXPECT_EQ("", text.str()) << paths[i];
    }
    return running == 1;
  };
  const bool oneLeft = WaitFor(handedOver, 60000);
  EXPECT_TRUE(oneLeft) << running << " starts still running";
  ASSERT_FALSE(zkscreen::AwaitXWindow("^AutoCAD - \\[[abcd].dxf\\]$").empty());
  std::string count;
  EXPECT_TRUE(WaitFor([&] {
    count = ZkRunCommand("ZK_REGISTRY_DIR='" + dir_ + "/reg' XDG_RUNTIME_DIR='" + dir_ + "/rt' timeout 20 '" + ZK_AXCLIENT_EXE +
                         "' active AutoCAD.Application '' 2>&1");
    return count.find("count 4\n") == 0;
  })) << count;
}

// A start from the desktop that fails has no terminal to say so on: a FIFO
// named as a drawing, handed to the running host, is refused at once, the
// reason shows on the desktop in a message box, and the start ends (2) once
// it is closed; the running host goes on with its drawing.
TEST_F(HostFromTheDesktopOnScreen, ADesktopStartThatFailsSaysWhyInAMessageBox) {
  StartHost("first.dxf", "--listen");
  ASSERT_FALSE(zkscreen::AwaitXWindow("^AutoCAD - \\[first.dxf\\]$").empty()) << Log();
  ASSERT_TRUE(WaitLog("Command: ")) << Log();
  ASSERT_EQ(0, mkfifo((dir_ + "/fifo.dxf").c_str(), 0600));
  const std::string fifo = dir_ + "/fifo.dxf";
  const pid_t start = StartCadhost(dir_ + "/start.log", {"--listen", fifo.c_str()});
  const std::string box = zkscreen::AwaitXWindow("^AutoCAD$");
  EXPECT_FALSE(box.empty()) << "no message box";
  int status = -1;
  if (!box.empty()) EXPECT_TRUE(zkscreen::KeyUntilGone(box, "Return"));
  EXPECT_TRUE(WaitFor([&] { return waitpid(start, &status, WNOHANG) == start; }, 20000)) << "the start did not end";
  if (waitpid(start, nullptr, WNOHANG) == 0) {
    kill(start, SIGKILL);
    waitpid(start, nullptr, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  std::ifstream said(dir_ + "/start.log");
  std::stringstream text;
  text << said.rdbuf();
  EXPECT_NE(text.str().find("not a regular file"), std::string::npos) << text.str();
  // The host still takes commands.
  const size_t before = Log().size();
  Xdo("mousemove 600 500 click 1");
  Xdo("type --delay 10 REGEN");
  Xdo("key Return");
  EXPECT_TRUE(WaitFor([&] { return Log().find("Command: ", before) != std::string::npos; })) << Log().substr(before);
}

// A start that can only say why it fails, in a message box (a second host
// of the user started from the desktop's menu while one listens), ends when
// it is sent SIGTERM, as the session's end sends it, without waiting for the
// box's OK.
TEST_F(HostFromTheDesktopOnScreen, AStartSayingWhyItFailsEndsOnSigtermWhileItsBoxIsUp) {
  StartHost("first.dxf", "--listen");
  ASSERT_FALSE(zkscreen::AwaitXWindow("^AutoCAD - \\[first.dxf\\]$").empty()) << Log();
  ASSERT_TRUE(WaitLog("Command: ")) << Log();
  const pid_t start = StartCadhost(dir_ + "/start.log", {"--listen"});
  struct End {
    pid_t pid;
    ~End() {
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } end{start};
  const std::string box = zkscreen::AwaitXWindow("^AutoCAD$");
  ASSERT_FALSE(box.empty()) << "no message box";
  ASSERT_EQ(0, kill(start, SIGTERM));
  int status = -1;
  EXPECT_TRUE(WaitFor([&] { return waitpid(start, &status, WNOHANG) == start; }, 20000)) << "the start outlived SIGTERM";
  std::ifstream said(dir_ + "/start.log");
  std::stringstream text;
  text << said.rdbuf();
  EXPECT_NE(text.str().find("Another CAD host is listening"), std::string::npos) << text.str();
  EXPECT_TRUE(WaitFor([&] { return zkscreen::XWindowOf("^AutoCAD$").empty(); })) << "the box stayed";
}

// A frame whose desktop window another client destroys (as a window manager
// that crashed may): the host forgets that desktop window without touching
// it again and asks the frame to close, as its close button does. A modified
// drawing asks first: Cancel keeps the frame, shown in a new desktop window
// that takes commands; no GTK warning is printed.
TEST_F(HostFromTheDesktopOnScreen, AFrameTheDesktopDestroysIsAskedToCloseWithoutAGtkWarning) {
  ASSERT_TRUE(StartWithALineDrawn("gone.dxf"));
  const std::string frame = zkscreen::AwaitXWindow("^AutoCAD - \\[gone.dxf\\*\\]$");
  ASSERT_FALSE(frame.empty()) << Log();
  Display* d = XOpenDisplay(x_.Display().c_str());
  ASSERT_NE(d, nullptr);
  XDestroyWindow(d, (Window)std::stoul(frame));
  XCloseDisplay(d);
  // the save question, the frame's own
  std::string question;
  ASSERT_TRUE(WaitFor([&] { return !(question = zkscreen::XWindowOf("^AutoCAD$")).empty(); }, 20000)) << Log();
  EXPECT_TRUE(zkscreen::KeyUntilGone(question, "Escape")) << "Cancel left the question";
  const std::string again = zkscreen::AwaitXWindow("^AutoCAD - \\[gone.dxf\\*\\]$");
  ASSERT_FALSE(again.empty()) << "the kept frame does not show again\n" << Log();
  EXPECT_NE(frame, again);
  // it takes clicks and commands
  const size_t before = Log().size();
  Xdo("mousemove 600 500 click 1");
  Xdo("type --delay 10 ZKLINE");
  Xdo("key Return");
  EXPECT_TRUE(WaitFor([&] { return Log().find("From point: ", before) != std::string::npos; })) << Log().substr(before);
  Xdo("key Escape");
  for (const char* warning : {"Gtk-CRITICAL", "Gtk-WARNING", "GLib-GObject", "invalid unclassed pointer"})
    EXPECT_EQ(Log().find(warning), std::string::npos) << warning << "\n" << Log();
}

}  // namespace

// A host on screen that listens serves automation while it waits for the
// user: another process finds it, counts its drawings and has a command
// typed, which runs at the idle point as typed input would.
TEST_F(HostFromTheDesktopOnScreen, AListeningHostOnScreenServesAutomationWhileItWaits) {
  ASSERT_EQ(0, std::system(("ZK_REGISTRY_DIR='" + dir_ + "/reg' '" + ZK_FAKE_ACAD + "' >/dev/null").c_str()));
  StartHost("ax.dxf", "--listen");
  ASSERT_TRUE(WaitFor([&] { return !x_.Run("xdotool search --onlyvisible --name '^AutoCAD - '").empty(); })) << Log();
  ASSERT_TRUE(WaitLog("Command: ")) << Log();
  const std::string client = "ZK_REGISTRY_DIR='" + dir_ + "/reg' XDG_RUNTIME_DIR='" + dir_ + "/rt' timeout 20 '" +
                             ZK_AXCLIENT_EXE + "' active AutoCAD.Application 'ARXLOAD " + ZK_LINE_PLUGIN + "\n' 2>&1";
  int status = -1;
  const std::string said = ZkRunCommand(client, &status);
  EXPECT_EQ(0, status) << said;
  EXPECT_EQ("count 1\nsent\n", said);
  EXPECT_TRUE(WaitLog("loaded.")) << Log();
  // the window still takes the user's commands
  const size_t before = Log().size();
  Xdo("mousemove 600 500 click 1");
  Xdo("type --delay 10 ZKLINE");
  Xdo("key Return");
  EXPECT_TRUE(WaitFor([&] { return Log().find("From point: ", before) != std::string::npos; })) << Log().substr(before);
}

namespace {
// The pixels of a rectangle of a screenshot, 0xRRGGBB.
struct Area {
  int left = 0, top = 0, width = 0, height = 0;
};
std::vector<unsigned> PixelsOf(cairo_surface_t* s, const Area& a) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<unsigned> out;
  out.reserve((size_t)a.width * a.height);
  for (int y = a.top; y < a.top + a.height; ++y)
    for (int x = a.left; x < a.left + a.width; ++x) out.push_back(*(const unsigned*)(d + (size_t)y * stride + (size_t)x * 4) & 0xFFFFFF);
  return out;
}
bool Dark(unsigned p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; }

// What the triangle drawing shows of itself in a view's pixels: its base and
// the dimension line below it run across most of the width, the dimension's
// text lies between them, the triangle's sides rise above the base.
::testing::AssertionResult ShowsTriangleAndDimension(const std::vector<unsigned>& px, int w, int h) {
  std::vector<int> rows;
  for (int y = 0; y < h; ++y) {
    int n = 0;
    for (int x = 0; x < w; ++x) n += Dark(px[(size_t)y * w + x]);
    if (n > w / 3) rows.push_back(y);
  }
  if (rows.size() < 2) return ::testing::AssertionFailure() << "no base and dimension line";
  const int base = rows.front(), line = rows.back();
  if (line - base < 20) return ::testing::AssertionFailure() << "the dimension line hugs the base";
  int text = 0, sides = 0;
  for (int y = base + 3; y < line - 2; ++y)
    for (int x = w / 3; x < 2 * w / 3; ++x) text += Dark(px[(size_t)y * w + x]);
  for (int y = 0; y < base - 2; ++y) {
    int n = 0;
    for (int x = 0; x < w; ++x) n += Dark(px[(size_t)y * w + x]);
    sides += n >= 1;
  }
  if (text < 40) return ::testing::AssertionFailure() << "no text between the base and the dimension line (" << text << " dark pixels)";
  if (sides < (base - 2) / 2) return ::testing::AssertionFailure() << "no sides above the base";
  return ::testing::AssertionSuccess();
}
}  // namespace

// A deep zoom and back, typed as a user types it, then 40 wheel notches in
// and out over the dimension's text: after each step the view shows what a
// host that never went so deep shows for the same window onto the drawing,
// and at the end the triangle with its dimension "1200.00".
TEST_F(HostOnScreen, TheViewShowsTheWholeDrawingAgainAfterADeepZoom) {
  if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed: the test places windows as a desktop does";
  ASSERT_TRUE(x_.StartWindowManager());
  ASSERT_EQ(0, std::system(("cp '" ZK_CADHOST_TEST_DATA "/triangle_dimension.dxf' '" + dir_ + "/tri.dxf'").c_str()));
  Area view;
  // The view's pixels once they have settled (the mouse outside the view).
  auto settled = [&](std::vector<unsigned>& px) {
    Xdo("mousemove " + std::to_string(view.left + view.width / 2) + " " + std::to_string(view.top + view.height + 25));
    std::vector<unsigned> last;
    return WaitFor([&] {
      cairo_surface_t* shot = x_.Screenshot();
      if (!shot) return false;
      px = PixelsOf(shot, view);
      cairo_surface_destroy(shot);
      const bool same = px == last;
      last = px;
      return same;
    });
  };
  auto typed = [&](const std::vector<std::string>& words) {
    const size_t before = Log().size();
    for (const std::string& w : words) {
      Xdo("type --delay 10 '" + w + "'");
      Xdo("key Return");
    }
    return WaitFor([&] {
      const size_t last = Log().find(words.back(), before);
      return last != std::string::npos && Log().find("Command: ", last) != std::string::npos;
    });
  };
  const std::vector<std::string> window = {"ZOOM", "W", "12.8076,12.0576", "12.8176,12.0676"}, extents = {"ZOOM", "E"};
  auto start = [&] {
    StartHost("tri.dxf");
    if (!WaitFor([&] { return !x_.Run("xdotool search --onlyvisible --name '^AutoCAD - \\[tri.dxf\\]$'").empty(); }) ||
        !WaitLog("Command: "))
      return false;
    // where the view lies, from its crosshair; a click gives it the keyboard
    Xdo("mousemove 640 450 click 1");
    return (bool)LocateView(view.left, view.top, view.width, view.height);
  };

  // A fresh host's views of the two windows: the pictures to match.
  ASSERT_TRUE(start()) << Log();
  std::vector<unsigned> wholeView, deepView;
  ASSERT_TRUE(typed(extents)) << Log();
  ASSERT_TRUE(settled(wholeView));
  ASSERT_TRUE(ShowsTriangleAndDimension(wholeView, view.width, view.height));
  ASSERT_TRUE(typed(window)) << Log();
  ASSERT_TRUE(settled(deepView));
  StopHost();

  ASSERT_TRUE(start()) << Log();
  std::vector<unsigned> now;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    ASSERT_TRUE(typed(window)) << Log();
    EXPECT_TRUE(WaitFor([&] { return settled(now) && now == deepView; })) << "the deep view differs";
    ASSERT_TRUE(typed(extents)) << Log();
    EXPECT_TRUE(WaitFor([&] { return settled(now) && now == wholeView; })) << "the whole view differs";
  }
  // Forty notches in over the dimension's text and forty out, then the extents.
  int textX = 0, textY = 0;
  {
    // the text's middle: the dark pixels between the base and the dimension line, about the view's middle column
    std::vector<int> rows;
    for (int y = 0; y < view.height; ++y) {
      int n = 0;
      for (int x = 0; x < view.width; ++x) n += Dark(wholeView[(size_t)y * view.width + x]);
      if (n > view.width / 3) rows.push_back(y);
    }
    ASSERT_GE(rows.size(), 2u);
    textX = view.left + view.width / 2, textY = view.top + (rows.front() + rows.back()) / 2;
  }
  Xdo("mousemove " + std::to_string(textX) + " " + std::to_string(textY));
  Xdo("click --repeat 40 --delay 30 4");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Xdo("click --repeat 40 --delay 30 5");
  ASSERT_TRUE(typed(extents)) << Log();
  ASSERT_TRUE(WaitFor([&] { return settled(now) && now == wholeView; })) << "the whole view differs after the wheel";
  EXPECT_TRUE(ShowsTriangleAndDimension(now, view.width, view.height));
}

// Millions of units from the origin, zoomed until a unit spans hundreds of
// billions of pixels: each line shows where its coordinates put it (the
// lines lie a few units in the last place apart, so each pixel of their
// place counts), not where the rounding of the view's own offset would.
TEST_F(HostOnScreen, LinesFarFromTheOriginShowWhereTheyLieAtADeepZoom) {
  ASSERT_TRUE(StartWithLinePlugin("far.dxf"));
  // Where the view lies, from its crosshair over the empty drawing.
  int left = 0, top = 0, w = 0, h = 0;
  ASSERT_TRUE(LocateView(left, top, w, h));
  // About (3526147.25, 2000001.5), where one unit in the last place is 2^-31 across and 2^-32 up.
  const double cx = 3526147.25, cy = 2000001.5, u = std::ldexp(1.0, -32);
  struct Line {
    const char* typed;
    bool across;
    double at;   // y of a line across, x of one up
  } lines[] = {
      {"ZKLINE 3525147.25,2000001.5000000005 3527147.25,2000001.5000000005", true, cy + 2 * u},
      {"ZKLINE 3525147.25,2000001.4999999995 3527147.25,2000001.4999999995", true, cy - 2 * u},
      {"ZKLINE 3526147.25,2000000.5 3526147.25,2000002.5", false, cx},
      {"ZKLINE 3526147.250000001,2000000.5 3526147.250000001,2000002.5", false, cx + 4 * u},
  };
  for (const Line& l : lines) {
    const size_t before = Log().size();
    Xdo(std::string("type --delay 10 '") + l.typed + "'");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return Log().find("drawn by", before) != std::string::npos; })) << Log().substr(before);
  }
  const size_t before = Log().size();
  Xdo("type --delay 10 'ZOOM W 3526147.2499999986,2000001.4999999993 3526147.2500000014,2000001.5000000007'");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Command: ", Log().find("opposite corner", before)) != std::string::npos; }))
      << Log().substr(before);
  Xdo("mousemove " + std::to_string(left + w / 2) + " " + std::to_string(top + h + 25));
  // The window is 12 by 6 units in the last place of x: the lines of each
  // pair lie 4 units of 2^-32 apart, and the first line up through the middle.
  const double apart = 4 * u * std::min(w / (12 * u), h / (6 * u));
  // The dark runs along a row (or a column) of the view: their middles.
  auto runs = [&](cairo_surface_t* shot, bool alongRow, int at) {
    std::vector<double> found;
    int start = -1;
    const int n = alongRow ? w : h;
    for (int i = 0; i <= n; ++i) {
      const bool dark = i < n && (alongRow ? DarkNear(shot, left + i, at, 0) : DarkNear(shot, at, top + i, 0));
      if (dark && start < 0) start = i;
      if (!dark && start >= 0) found.push_back((start + i - 1) / 2.0), start = -1;
    }
    return found;
  };
  std::vector<double> across, up;
  cairo_surface_t* shot = nullptr;
  const bool placed = WaitFor([&] {
    if (shot) cairo_surface_destroy(shot);
    shot = x_.Screenshot();
    if (!shot) return false;
    across = runs(shot, false, left + w / 5);
    up = runs(shot, true, top + h / 5);
    return across.size() == 2 && up.size() == 2 && std::fabs(across[1] - across[0] - apart) <= 2 &&
           std::fabs(up[1] - up[0] - apart) <= 2 && std::fabs(up[0] - w / 2.0) <= 2;
  });
  if (shot) cairo_surface_destroy(shot);
  ASSERT_EQ(across.size(), 2u) << "lines across";
  ASSERT_EQ(up.size(), 2u) << "lines up";
  EXPECT_TRUE(placed) << "across at " << across[0] << " and " << across[1] << ", up at " << up[0] << " and " << up[1]
                      << ": " << apart << " pixels apart, the first up at " << w / 2.0;
}
