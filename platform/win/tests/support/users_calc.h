#pragma once
// The user's own LibreOffice Calc with its windows, for tests of what reads
// the user's selection: a private X server with a window manager, a home
// folder of the test's own whose LibreOffice profile carries the set-up's
// setting, and Calc started as the desktop's menu entry starts it (its
// command line, the workbook as the file it opens). Cells are found by
// their fill in the server's pixels and selected with real mouse drags.
// One start serves a whole suite: the home folder and its variables stay
// until Stop.
#include <cairo.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "officelive.h"
#include "run_command.h"
#include "scoped_env.h"
#include "test_children.h"
#include "test_folder.h"
#include "xserver.h"

namespace zktest {

struct ScreenPoint {
  int x = -1, y = -1;
  bool Found() const { return x >= 0; }
};

// A cell of the workbook filled with a colour (0xRRGGBB) for Start to find.
struct FilledCell {
  const char* ref;
  uint32_t rgb;
};

// Runs a Python program under the system interpreter with openpyxl on book;
// false with what it printed in why.
inline bool OpenpyxlOn(const std::string& book, const std::string& program, std::string* why) {
  const std::string script = book + ".py";
  std::ofstream(script) << program;
  int status = -1;
  const std::string said = ZkRunCommand("/usr/bin/python3 -W ignore '" + script + "' '" + book + "' 2>&1", &status);
  unlink(script.c_str());
  if (status == 0) return true;
  if (why) *why = "openpyxl failed on " + book + ": " + said;
  return false;
}

// Fills those cells of the workbook's sheet, keeping the rest as it is.
inline bool FillCells(const std::string& book, const std::string& sheet, const std::vector<FilledCell>& cells,
                      std::string* why) {
  std::string program =
      "import sys, openpyxl\n"
      "from openpyxl.styles import PatternFill\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "ws = wb['" + sheet + "']\n";
  for (const FilledCell& c : cells) {
    char argb[16];
    snprintf(argb, sizeof argb, "FF%06X", c.rgb);
    program += std::string("ws['") + c.ref + "'].fill = PatternFill(fill_type='solid', start_color='" + argb +
               "', end_color='" + argb + "')\n";
  }
  return OpenpyxlOn(book, program + "wb.save(sys.argv[1])\n", why);
}

// A workbook of labels: sheet "Data", A1:F8, each cell its own reference
// ("C5") but D3 长度 and D4 the number 4.5; sheet "More", A1:F8, each cell
// "More " and its reference.
inline bool WriteLabels(const std::string& book, std::string* why) {
  return OpenpyxlOn(book,
                    "import sys, openpyxl\n"
                    "wb = openpyxl.Workbook()\n"
                    "ws = wb.active\n"
                    "ws.title = 'Data'\n"
                    "for r in range(1, 9):\n"
                    "    for c in 'ABCDEF':\n"
                    "        ws[c + str(r)] = c + str(r)\n"
                    "ws['D3'] = '长度'\n"
                    "ws['D4'] = 4.5\n"
                    "more = wb.create_sheet('More')\n"
                    "for r in range(1, 9):\n"
                    "    for c in 'ABCDEF':\n"
                    "        more[c + str(r)] = 'More ' + c + str(r)\n"
                    "wb.save(sys.argv[1])\n",
                    why);
}

// What a cell of that workbook shows (sheet, row and column from 1).
inline std::wstring Label(int row, int col, int sheet = 1) {
  const std::wstring ref = std::wstring(1, wchar_t(L'A' + col - 1)) + std::to_wstring(row);
  if (sheet == 2) return L"More " + ref;
  if (row == 3 && col == 4) return L"长度";
  if (row == 4 && col == 4) return L"4.5";
  return ref;
}

class UsersCalc {
 public:
  ~UsersCalc() { Stop(); }

  // Why such a test cannot run here; empty when it can.
  static std::string Missing() {
    if (zklive::Program().empty()) return "LibreOffice is not installed";
    if (!ZkXServer::Installed() || !ZkXServer::WindowManagerInstalled())
      return "Xvfb and openbox are not installed (scripts/setup)";
    return std::string();
  }

  // The command of the desktop's entry for Calc (the full suite's own entry,
  // else the start centre's Calc action), its file field the given file.
  static std::vector<std::string> CalcEntry(const std::string& file) {
    const struct {
      const char *desktop, *group;
    } entries[] = {{"/usr/share/applications/libreoffice-calc.desktop", "[Desktop Entry]"},
                   {"/usr/share/applications/libreoffice-startcenter.desktop", "[Desktop Action Calc]"}};
    for (const auto& e : entries) {
      std::ifstream in(e.desktop);
      std::string line, group;
      while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') group = line;
        if (group != e.group || line.compare(0, 5, "Exec=") != 0) continue;
        std::vector<std::string> words;
        std::istringstream split(line.substr(5));
        for (std::string w; split >> w;) {
          if (w == "%U" || w == "%u" || w == "%F" || w == "%f") words.push_back(file);
          else if (w.size() != 2 || w[0] != '%') words.push_back(w);
        }
        return words;
      }
    }
    return {};
  }

  // Starts Calc on book and waits until its window shows every fill colour
  // asked for (their places then in Cell) and it answers on the profile's
  // pipe. The first start in a new profile restarts once; a busy machine is
  // slow. false: why says what failed, with what the office printed.
  bool Start(const std::string& book, const std::vector<FilledCell>& fills, std::string* why) {
    book_ = book;
    folder_ = ZkMakeTestFolder("zk-users-calc.");
    if (folder_.empty()) return Fail(why, "no test folder");
    if (!x_.Start() || !x_.StartWindowManager()) return Fail(why, "no X server with a window manager");
    const std::string home = folder_ + "/home";
    mkdir(home.c_str(), 0700);
    env_.emplace_back(new ZkScopedEnv("HOME", home));
    env_.emplace_back(new ZkScopedEnv("XDG_CONFIG_HOME", home + "/.config"));
    zklive::Detach();
    std::wstring said;
    if (!zklive::ConnectUsersOffice(&said))  // the set-up's step
      return Fail(why, "the profile setting was refused: " + std::string(said.begin(), said.end()));
    pipe_ = zklive::PipeName();
    const std::vector<std::string> entry = CalcEntry(book);
    if (entry.empty()) return Fail(why, "no desktop entry for Calc");
    Launch(entry);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    const std::string name = book.substr(book.rfind('/') + 1);
    while ((window_ = x_.Run("xdotool search --onlyvisible --name '" + name + "'")).empty() && Running() &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (window_.empty()) return Fail(why, "Calc showed no window of the workbook; it printed: " + Printed());
    window_ = window_.substr(0, window_.find('\n'));
    CloseTipOfTheDay();
    x_.Run("xdotool windowactivate --sync " + window_);
    cells_.assign(fills.size(), ScreenPoint());
    for (int look = 0; look < 100; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      cairo_surface_t* shot = x_.Screenshot();
      if (!shot) continue;
      bool all = true;
      for (size_t i = 0; i < fills.size(); ++i) all &= (cells_[i] = Patch(shot, fills[i].rgb)).Found();
      cairo_surface_write_to_png(shot, (folder_ + "/calc.png").c_str());
      cairo_surface_destroy(shot);
      if (all) break;
    }
    for (size_t i = 0; i < fills.size(); ++i)
      if (!cells_[i].Found()) {
        return Fail(why, std::string("no filled cell ") + fills[i].ref + " on screen; see " + folder_ + "/calc.png");
      }
    bool attached = false;
    while (!(attached = zklive::Attach(false)) && Running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!attached) return Fail(why, "LibreOffice did not answer on " + pipe_ + "; it printed: " + Printed());
    if (zklive::PipeName() != pipe_) return Fail(why, "the pipe changed to " + zklive::PipeName());
    return true;
  }

  // Ends the office (its launcher and what it started), the server, and
  // puts the variables back.
  void Stop() {
    zklive::Detach();
    if (office_ > 0) {
      kill(-office_, SIGTERM);
      for (int i = 0; i < 100 && waitpid(office_, nullptr, WNOHANG) == 0; i++) usleep(50000);
      kill(-office_, SIGKILL);
      waitpid(office_, nullptr, 0);
      office_ = -1;
    }
    if (!pipe_.empty()) unlink(zklive::PipeSocket(pipe_).c_str());
    pipe_.clear();
    x_.Stop();
    env_.clear();
    ZkRemoveTestFolder(folder_);
    folder_.clear();
  }

  // Where the i-th filled cell asked for at Start showed.
  ScreenPoint Cell(size_t i) const { return i < cells_.size() ? cells_[i] : ScreenPoint(); }

  // The user presses the left button on from, drags to to and lets go. (A
  // press inside the selection moves its cells instead, as Calc does.)
  void Drag(ScreenPoint from, ScreenPoint to) {
    Xdo("mousemove " + At(from));
    Xdo("mousedown 1");
    Xdo("mousemove " + std::to_string((from.x + to.x) / 2) + " " + std::to_string((from.y + to.y) / 2));
    Xdo("mousemove " + At(to));
    Xdo("mouseup 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // A click: that cell alone is selected, wherever the selection was.
  void Click(ScreenPoint at) {
    Xdo("mousemove " + At(at));
    Xdo("click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Keys pressed on Calc's window, as xdotool names them ("ctrl+Next").
  void Keys(const std::string& keys) {
    Xdo("key " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Types text into the cell at, as the user does, ending with Enter.
  void TypeInto(ScreenPoint at, const std::string& text) {
    Click(at);
    Xdo("type --delay 20 '" + text + "'");
    Xdo("key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Waits until the workbook's selection in Calc is that range of that
  // sheet: on a busy machine Calc handles the input in its own time. false
  // when it still is not after 20 s.
  bool WaitForSelection(long sheet, const zklive::Area& want) const {
    const std::wstring path(book_.begin(), book_.end());
    for (int look = 0; look < 200; ++look) {
      for (const zklive::Doc& d : zklive::Documents()) {
        long s = 0;
        zklive::Area a;
        if (d.Path() == path && d.Selection(&s, &a) && s == sheet && a.firstRow == want.firstRow &&
            a.firstCol == want.firstCol && a.lastRow == want.lastRow && a.lastCol == want.lastCol)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Saves the screen as name.png in the folder, for a failure's message.
  std::string Shot(const std::string& name) {
    const std::string file = folder_ + "/" + name + ".png";
    if (cairo_surface_t* shot = x_.Screenshot()) {
      cairo_surface_write_to_png(shot, file.c_str());
      cairo_surface_destroy(shot);
    }
    return file;
  }
  // The office's launcher still runs.
  bool Running() const { return office_ > 0 && waitpid(office_, nullptr, WNOHANG) == 0; }
  // The workbook's window still shows.
  bool Shows(const std::string& name) const {
    return !x_.Run("xdotool search --onlyvisible --name '" + name + "'").empty();
  }
  ZkXServer& Server() { return x_; }

  // The middle of the screen's pixels of exactly this colour, or none when
  // fewer than 20 are.
  static ScreenPoint Patch(cairo_surface_t* shot, uint32_t rgb) {
    cairo_surface_flush(shot);
    const unsigned char* data = cairo_image_surface_get_data(shot);
    const int stride = cairo_image_surface_get_stride(shot);
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < cairo_image_surface_get_height(shot); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(shot); ++x)
        if ((*(const uint32_t*)(data + (size_t)y * stride + 4 * x) & 0xFFFFFF) == rgb) sx += x, sy += y, ++n;
    ScreenPoint p;
    if (n >= 20) p.x = (int)(sx / n), p.y = (int)(sy / n);
    return p;
  }

 private:
  static bool Fail(std::string* why, const std::string& what) {
    if (why) *why = what;
    return false;
  }
  static std::string At(ScreenPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
  void Xdo(const std::string& what) {
    x_.Run("xdotool " + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  std::string Printed() const {
    std::ifstream in(folder_ + "/office.log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().empty() ? "nothing" : s.str();
  }
  void Launch(const std::vector<std::string>& command) {
    const std::string log = folder_ + "/office.log", tmp = folder_ + "/tmp";
    mkdir(tmp.c_str(), 0700);
    const pid_t parent = getpid();
    office_ = fork();
    if (office_ != 0) return;
    // its own process group: the launcher and the office it starts
    setpgid(0, 0);
    ZkEndWithParent(parent, SIGKILL);
    setenv("DISPLAY", x_.Display().c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("ZK_HEADLESS");
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // A first start shows its tip of the day over the sheet: closed as the
  // user closes it (its OK is the default button).
  void CloseTipOfTheDay() {
    std::string tip;
    for (int look = 0; look < 30 && tip.empty(); ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      tip = x_.Run("xdotool search --onlyvisible --name '^Tip of the Day'");
    }
    if (tip.empty()) return;
    x_.Run("xdotool windowactivate --sync " + tip.substr(0, tip.find('\n')) + " key Return");
    for (int look = 0; look < 50 && !x_.Run("xdotool search --onlyvisible --name '^Tip of the Day'").empty(); ++look)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  ZkXServer x_;
  std::string book_, folder_, pipe_, window_;
  pid_t office_ = -1;
  std::vector<ScreenPoint> cells_;
  std::vector<std::unique_ptr<ZkScopedEnv>> env_;
};

// One such Calc for a test suite on the workbook of labels with those cells
// filled; the suites that use it hold the run's "LiveOffice" lock.
class UsersCalcSuite {
 public:
  static void SetUp(const std::vector<FilledCell>& fills) {
    Why().clear();
    if (!UsersCalc::Missing().empty()) return;
    Folder() = ZkMakeTestFolder("zk-calc-book.");
    Book() = Folder() + "/labels.xlsx";
    Calc() = new UsersCalc;
    if (!WriteLabels(Book(), &Why()) || !FillCells(Book(), "Data", fills, &Why())) return;
    if (!Calc()->Start(Book(), fills, &Why()) && Why().empty()) Why() = "Calc did not start";
  }
  static void TearDown() {
    delete Calc();
    Calc() = nullptr;
    ZkRemoveTestFolder(Folder());
    Folder().clear();
  }
  // In a test's set-up: the suite's Calc, else null with the test skipped
  // (nothing to run it with) or failed (it did not start).
  static void ForTest(UsersCalc** calc) {
    *calc = nullptr;
    const std::string missing = UsersCalc::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    if (!Why().empty() || !Calc()) FAIL() << Why();
    *calc = Calc();
  }
  static std::string& Book() {
    static std::string book;
    return book;
  }

 private:
  static UsersCalc*& Calc() {
    static UsersCalc* calc = nullptr;
    return calc;
  }
  static std::string& Folder() {
    static std::string folder;
    return folder;
  }
  static std::string& Why() {
    static std::string why;
    return why;
  }
};

}  // namespace zktest
