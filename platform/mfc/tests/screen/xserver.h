#pragma once
// A private X server for one group of screen tests: Xvfb on a display
// number it picks itself (never a fixed one), its own runtime folder, and the
// X tools (xdotool, xclip, import) run against it, and a window manager
// when a test asks for one. Tests skip when Xvfb is not installed.
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "test_children.h"
#include "test_folder.h"

// Ends a test server started by the harness and removes its private folder.
inline void ZkStopServerProcess(pid_t& pid, std::string& dir) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ZkRemoveTestFolder(dir);
  dir.clear();
}

// Ends a program a test started: SIGTERM, up to graceMs for it to go, then SIGKILL.
inline void ZkStopChild(pid_t& pid, int graceMs) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int waited = 0; waited < graceMs && waitpid(pid, nullptr, WNOHANG) == 0; waited += 50) usleep(50 * 1000);
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

// A grip's blue within two pixels of (x, y) on a screenshot.
inline bool ZkGripBlueNear(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int yy = y - 2; yy <= y + 2; ++yy)
    for (int xx = x - 2; xx <= x + 2; ++xx) {
      const unsigned p = *(const unsigned*)(d + (size_t)yy * stride + (size_t)xx * 4);
      if ((p & 0xFF) > 180 && ((p >> 16) & 0xFF) < 60) return true;
    }
  return false;
}

class ZkXServer {
 public:
  ~ZkXServer() { Stop(); }

  static bool Installed() { return access("/usr/bin/Xvfb", X_OK) == 0 || Which("Xvfb"); }

  bool Start(int cx = 1280, int cy = 1024) {
    dir_ = ZkMakeTestFolder("zk-screen.");
    if (dir_.empty()) return false;
    // a display number of its own: tried from a random one far from :0, the
    // next when another server has it
    srand((unsigned)getpid() ^ (unsigned)time(nullptr));
    for (int attempt = 0; attempt < 30; ++attempt)
      if (StartOn(100 + rand() % 30000, cx, cy)) return true;
    return false;
  }

  void Stop() {
    ZkStopChild(wm_, 2000);
    ZkStopServerProcess(pid_, dir_);
  }

  static bool WindowManagerInstalled() { return Which("openbox"); }
  // The window manager's process (-1 when none runs): a test may hold it
  // still (SIGSTOP) so that what it sent before stays the last it said.
  pid_t WindowManager() const { return wm_; }
  // A window manager on the server (openbox with its own settings folder),
  // once it has taken the screen: windows get title bars and buttons, are
  // placed and stacked as on a desktop. False when it is not installed or
  // does not come up.
  bool StartWindowManager() {
    if (wm_ > 0) return true;
    if (!WindowManagerInstalled()) return false;
    const pid_t parent = getpid();
    wm_ = fork();
    if (wm_ == 0) {
      ZkEndWithParent(parent);
      setenv("DISPLAY", display_.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (dir_ + "/wm-config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (dir_ + "/wm-cache").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execlp("openbox", "openbox", "--sm-disable", (char*)nullptr);
      _exit(127);
    }
    if (wm_ < 0) return false;
    for (int i = 0; i < 200; ++i) {
      if (Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return true;
      if (waitpid(wm_, nullptr, WNOHANG) == wm_) break;
      usleep(50 * 1000);
    }
    ZkStopChild(wm_, 1000);
    return false;
  }

  const std::string& Display() const { return display_; }
  // In a forked child before exec: the program ends with `parent` and shows its
  // windows on this server, never on a Wayland desktop or headless.
  void BecomeClient(pid_t parent) const {
    ZkEndWithParent(parent);
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("ZK_HEADLESS");
  }
  const std::string& Folder() const { return dir_; }
  pid_t Pid() const { return pid_; }

  // Runs an X tool against this server; its standard output.
  std::string Run(const std::string& command, int* status = nullptr) const {
    std::string line = "DISPLAY=" + display_ + " XDG_RUNTIME_DIR='" + dir_ + "' " + command + " 2>/dev/null";
    std::string out;
    FILE* p = popen(line.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
  }

  // Where an X window's client part is on the screen: left, top, width and
  // height as xdotool tells them (-1 where it tells none).
  std::vector<int> Geometry(const std::string& xid) const {
    const std::string geo = Run("xdotool getwindowgeometry " + xid);
    std::vector<int> g(4, -1);
    size_t at = geo.find("Position: ");
    if (at != std::string::npos) std::sscanf(geo.c_str() + at, "Position: %d,%d", &g[0], &g[1]);
    at = geo.find("Geometry: ");
    if (at != std::string::npos) std::sscanf(geo.c_str() + at, "Geometry: %dx%d", &g[2], &g[3]);
    return g;
  }

  // The windows the window manager keeps, bottom to top as it stacks them.
  std::vector<unsigned long> Stacking() const {
    const std::string said = Run("xprop -root _NET_CLIENT_LIST_STACKING");
    std::vector<unsigned long> ids;
    for (size_t at = said.find("0x"); at != std::string::npos; at = said.find("0x", at + 2))
      ids.push_back(strtoul(said.c_str() + at, nullptr, 16));
    return ids;
  }
  // A WINDOW property of a window (of the root for id 0), 0 when unset.
  unsigned long WindowProperty(unsigned long id, const char* name) const {
    const std::string said = Run((id ? "xprop -id " + std::to_string(id) : std::string("xprop -root")) + " " + name);
    const size_t at = said.find("# 0x");
    return at == std::string::npos ? 0 : strtoul(said.c_str() + at + 2, nullptr, 16);
  }
  // A CARDINAL property of a window (_NET_WM_PID), -1 when unset.
  long CardinalProperty(unsigned long id, const char* name) const {
    const std::string said = Run("xprop -id " + std::to_string(id) + " " + name);
    const size_t eq = said.find("= ");
    return eq == std::string::npos ? -1 : atol(said.c_str() + eq + 2);
  }
  // The window manager has handled what reached it before this call: it
  // answers a change of the number of desktops, asked after it, in its
  // property (one more desktop, then as many as before).
  bool WindowManagerCaughtUp() const {
    const int desktops = atoi(Run("xdotool get_num_desktops").c_str());
    if (desktops < 1) return false;
    for (int want : {desktops + 1, desktops}) {
      Run("xdotool set_num_desktops " + std::to_string(want));
      bool told = false;
      for (int look = 0; look < 300 && !told; look++) {
        told = atoi(Run("xdotool get_num_desktops").c_str()) == want;
        if (!told) usleep(100 * 1000);
      }
      if (!told) return false;
    }
    return true;
  }
  // Whether the windows lie in the window manager's stacking in this order,
  // bottom to top.
  static bool StackedInOrder(const std::vector<unsigned long>& stack, const std::vector<unsigned long>& order) {
    auto place = [&](unsigned long id) {
      for (size_t i = 0; i < stack.size(); i++)
        if (stack[i] == id) return int(i);
      return -1;
    };
    for (size_t i = 0; i < order.size(); i++)
      if (place(order[i]) < 0 || (i && place(order[i - 1]) > place(order[i]))) return false;
    return true;
  }

  // Whether a dark pixel (each channel below 100) lies within r pixels of (x, y) of a screenshot.
  static bool DarkNear(cairo_surface_t* s, int x, int y, int r = 2) {
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    for (int yy = y - r; yy <= y + r; ++yy)
      for (int xx = x - r; xx <= x + r; ++xx) {
        if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
        unsigned p = *(const unsigned*)(d + (size_t)yy * stride + (size_t)xx * 4);
        if (((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100) return true;
      }
    return false;
  }

  // The server's pixels (the whole screen), or null.
  cairo_surface_t* Screenshot() const {
    std::string file = dir_ + "/shot.png";
    Run("import -window root -depth 8 'png24:" + file + "'");
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    return s;
  }

 private:
  bool StartOn(int number, int cx, int cy) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::string geometry = std::to_string(cx) + "x" + std::to_string(cy) + "x24";
    std::string name = ":" + std::to_string(number);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      ZkEndWithParent(parent);
      close(fds[0]);
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten",
             "tcp", "-noreset", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string n;
    char c;
    // the server writes its number once it takes connections; it ends at once when the number is taken
    while (read(fds[0], &c, 1) == 1 && c != '\n') n += c;
    close(fds[0]);
    if (n.empty()) {
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return false;
    }
    display_ = ":" + n;
    return true;
  }

  static bool Which(const char* tool) {
    std::string c = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(c.c_str()) == 0;
  }
  pid_t pid_ = -1;
  pid_t wm_ = -1;
  std::string display_;
  std::string dir_;
};
