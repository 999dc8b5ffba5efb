#pragma once
// A private Wayland compositor for one group of tests: weston with its own
// runtime folder and socket, drawing with pixman so that its screenshooter
// reads the pixels back. With Xvfb installed it runs as a window of a private
// X server, whose keyboard and mouse (driven by xdotool) are its seat; else
// on its headless back end, which has no seat: no input reaches the clients.
// Tests skip when weston is not installed.
#include <cairo.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <zkwin.h>

#include "../screen/xserver.h"
#include "input_method.h"

class ZkWaylandServer {
 public:
  ~ZkWaylandServer() { Stop(); }

  static bool Installed() { return access("/usr/bin/weston", X_OK) == 0 || std::system("command -v weston >/dev/null 2>&1") == 0; }

  bool Start(int cx = 1024, int cy = 768) {
    dir_ = ZkMakeTestFolder("zk-wayland.");
    if (dir_.empty()) return false;
    socket_ = dir_ + "/zk-wayland-0";
    if (ZkXServer::Installed()) {
      x_ = new ZkXServer();
      // a margin beyond the compositor's window, for the pointer to leave it by
      if (!x_->Start(cx + kMargin, cy + kMargin)) return false;
    }
    std::string w = "--width=" + std::to_string(cx), h = "--height=" + std::to_string(cy);
    std::string log = "--log=" + dir_ + "/weston.log";
    std::string backend = x_ ? "--backend=x11-backend.so" : "--backend=headless-backend.so";
    // no panel: nothing of the compositor's own to click by mistake
    std::string config = "--config=" + dir_ + "/weston.ini";
    if (FILE* f = std::fopen((dir_ + "/weston.ini").c_str(), "w")) {
      std::fputs("[shell]\npanel-position=none\nlocking=false\n[core]\nidle-time=0\n", f);
      std::fclose(f);
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      ZkEndWithParent(parent);
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      if (x_) setenv("DISPLAY", x_->Display().c_str(), 1);
      else unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      if (chdir(dir_.c_str()) != 0) _exit(127);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      // --debug lets the screenshooter read the pixels back; the log has what the clients asked for
      execlp("weston", "weston", backend.c_str(), "--use-pixman", "--debug", config.c_str(), "--idle-time=0",
             "--socket=zk-wayland-0", "--logger-scopes=log,proto", w.c_str(), h.c_str(), log.c_str(),
             (char*)nullptr);
      _exit(127);
    }
    // ready once its socket is there (its lock file comes first); a loaded machine may take many seconds
    for (int i = 0; i < 2400; ++i) {
      struct stat st;
      if (stat(socket_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its shell's own clients
        // The compositor's pointer follows the X pointer by its moves, from where
        // it last entered the window: a move it missed at its start (its window
        // still coming up) would leave every later point off by that move. The
        // pointer leaves and enters again, so that both agree.
        Xdo("mousemove --sync " + std::to_string(cx + kMargin / 2) + " " + std::to_string(cy + kMargin / 2));
        Xdo("mousemove --sync 10 10");
        return true;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  void Stop() {
    ZkStopServerProcess(pid_, dir_);
    delete x_;
    x_ = nullptr;
  }

  // Whether a seat takes input: keys and clicks through Xdo.
  bool Input() const { return x_ != nullptr; }
  // xdotool on the X server under the compositor: its screen's points are the compositor's.
  std::string Xdo(const std::string& args) const { return x_ ? x_->Run("xdotool " + args) : std::string(); }
  // Moves the pointer there and waits until the compositor has it, then clicks.
  void Click(int x, int y, int button = 1) const {
    // (a move to where the pointer already is would wait for a motion that never comes)
    Xdo("mousemove " + std::to_string(x + 1) + " " + std::to_string(y + 1));
    Xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Xdo("click " + std::to_string(button));
  }

  // The socket's full path: what WAYLAND_DISPLAY names.
  const std::string& Socket() const { return socket_; }
  const std::string& Folder() const { return dir_; }

  // Runs a Wayland tool against this compositor in its folder; its standard output.
  std::string Run(const std::string& command, int* status = nullptr) const {
    std::string line = "cd '" + dir_ + "' && WAYLAND_DISPLAY='" + socket_ + "' XDG_RUNTIME_DIR='" + dir_ +
                       "' DISPLAY= " + command + " 2>/dev/null";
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

  // What the clients told the compositor (its protocol log): the title of the
  // window that the live window of a title belongs to; "" when it belongs to
  // none, "?" when no such window is there.
  std::string ParentTitle(const std::string& title) const {
    struct Toplevel {
      std::string title, parent;
    };
    std::map<std::string, Toplevel> live;  // by object ("xdg_toplevel@14")
    std::ifstream in(dir_ + "/weston.log");
    std::string line;
    auto object = [](const std::string& l, size_t at) {
      size_t e = l.find_first_of(".,)", at);
      return l.substr(at, e - at);
    };
    while (std::getline(in, line)) {
      if (line.find("[proto]") == std::string::npos) continue;
      size_t at = line.find("get_toplevel(new id xdg_toplevel@");
      if (at != std::string::npos) {
        live[object(line, line.find("xdg_toplevel@", at))] = Toplevel{};
        continue;
      }
      at = line.find(" rq xdg_toplevel@");
      if (at == std::string::npos) continue;
      std::string id = object(line, at + 4);
      size_t call = at + 4 + id.size();
      if (line.compare(call, 11, ".set_title(") == 0) {
        size_t q = line.find('"', call), e = line.rfind('"');
        if (q != std::string::npos && e > q) live[id].title = line.substr(q + 1, e - q - 1);
      } else if (line.compare(call, 12, ".set_parent(") == 0) {
        live[id].parent = line.compare(call + 12, 3, "nil") == 0 ? "" : object(line, call + 12);
      } else if (line.compare(call, 9, ".destroy(") == 0) {
        live.erase(id);
      }
    }
    for (auto& kv : live)
      if (kv.second.title == title) {
        if (kv.second.parent.empty()) return "";
        auto p = live.find(kv.second.parent);
        return p == live.end() ? "?" : p->second.title;
      }
    return "?";
  }

  // The compositor's pixels (its whole output), or null.
  cairo_surface_t* Screenshot() const {
    std::string gone = "rm -f wayland-screenshot-*.png";
    Run(gone);
    int status = -1;
    Run("weston-screenshooter", &status);
    if (status != 0) return nullptr;
    std::string file;
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).compare(0, 19, "wayland-screenshot-") == 0) file = dir_ + "/" + e->d_name;
      closedir(d);
    }
    if (file.empty()) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    std::remove(file.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    return s;
  }

 private:
  static constexpr int kMargin = 16;
  pid_t pid_ = -1;
  std::string dir_;
  std::string socket_;
  ZkXServer* x_ = nullptr;
};

// The test input method of the process's compositor, null when none runs.
inline ZkTestInputMethod*& ZkTestCompositorInputMethod() {
  static ZkTestInputMethod* im = nullptr;
  return im;
}

// The process's compositor, started at the first call, with the window layer
// on it; null when none started. Asked for at that first call, the test input
// method runs too, and the layer's windows take their text through it.
inline ZkWaylandServer* ZkTestCompositor(bool inputMethod = false) {
  static ZkWaylandServer* w = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!ZkWaylandServer::Installed()) return nullptr;
    setenv("GSETTINGS_BACKEND", "memory", 1);
    w = new ZkWaylandServer();
    // stopped after the program's own steps at its end, which still talk to the compositor
    std::atexit([] { delete w; });
    bool up = w->Start();
    if (up) {
      // the programs' own way to a compositor: the environment
      setenv("WAYLAND_DISPLAY", w->Socket().c_str(), 1);
      setenv("GDK_BACKEND", "wayland", 1);
      unsetenv("DISPLAY");
      // the client library wants a runtime folder even for a socket named by its path
      if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", w->Folder().c_str(), 1);
    }
    if (up && inputMethod) {
      ZkTestInputMethod*& im = ZkTestCompositorInputMethod();
      im = new ZkTestInputMethod();
      std::atexit([] { delete ZkTestCompositorInputMethod(); });  // (before the compositor's folder goes)
      up = im->Start(w->Folder());
    }
    if (!up || !ZkStartScreen(nullptr)) {
      delete w;
      w = nullptr;
    }
  }
  return w;
}
