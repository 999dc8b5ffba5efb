#pragma once
// An input method for the tests on a Wayland compositor: a private ibus
// daemon and a small engine of our own that composes the Latin letters typed
// (shown as the pre-edit) and commits the Chinese word they spell on Space or
// Return, as a pinyin method does. GTK's ibus module brings what it commits
// into the program's input-method contexts on any compositor (weston's own
// text-input protocol is one GTK 3 does not speak), and the nested
// compositor's keymap, fixed at its start, need only type Latin letters.
// A program using it calls Start before its first window.
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../screen/xserver.h"

// The engine: words by their spellings; letters of no word are committed as typed.
const char kZkTestEngine[] = R"(
import os, sys, gi
gi.require_version('IBus', '1.0')
from gi.repository import IBus, GLib, GObject

WORDS = {'zhongwen': '中文', 'shuru': '输入', 'tuzhi': '图纸'}

class Engine(IBus.Engine):
    __gtype_name__ = 'ZkTestEngine'
    def __init__(self):
        super().__init__()
        self.typed = ''
    def do_focus_in(self):
        # a line for each context that takes the keys: the tests type once it came
        with open(sys.argv[2], 'a') as f:
            f.write('in\n')
    def show(self):
        self.update_preedit_text(IBus.Text.new_from_string(self.typed), len(self.typed), bool(self.typed))
    def do_process_key_event(self, keyval, keycode, state):
        if state & (IBus.ModifierType.RELEASE_MASK | IBus.ModifierType.CONTROL_MASK | IBus.ModifierType.MOD1_MASK):
            return False
        if IBus.KEY_a <= keyval <= IBus.KEY_z:
            self.typed += chr(keyval)
            self.show()
            return True
        if self.typed and keyval in (IBus.KEY_space, IBus.KEY_Return):
            text = WORDS.get(self.typed, self.typed)
            self.typed = ''
            self.show()
            self.commit_text(IBus.Text.new_from_string(text))
            return True
        if self.typed and keyval == IBus.KEY_BackSpace:
            self.typed = self.typed[:-1]
            self.show()
            return True
        return False

# The bus object is one per process and does not connect again: it is made
# once the daemon (started beside this) answers.
from gi.repository import Gio
for i in range(600):
    try:
        probe = Gio.DBusConnection.new_for_address_sync(
            os.environ['IBUS_ADDRESS'],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        probe.close_sync(None)
        break
    except GLib.Error:
        GLib.usleep(50000)
else:
    sys.exit(2)
bus = IBus.Bus()
if not bus.is_connected():
    sys.exit(2)
factory = IBus.Factory.new(bus.get_connection())
factory.add_engine('zk-test', GObject.type_from_name('ZkTestEngine'))
component = IBus.Component.new('org.zk.TestEngine', 'Test engine', '1.0', 'LGPL', 'zk', '', '', 'zk')
component.add_engine(IBus.EngineDesc.new('zk-test', 'Test engine', 'Chinese words by their spellings', 'zh', 'LGPL',
                                         'zk', '', 'us'))
bus.register_component(component)

def engine_set(b, result):
    if b.set_global_engine_async_finish(result):
        open(sys.argv[1], 'w').close()
    else:
        sys.exit(3)

# (the daemon asks this process for the engine: not with a call that blocks it)
GLib.idle_add(lambda: bus.set_global_engine_async('zk-test', -1, None, engine_set) and False)
GLib.MainLoop().run()
)";

class ZkTestInputMethod {
 public:
  ~ZkTestInputMethod() { Stop(); }

  static bool Installed() {
    return access("/usr/bin/ibus-daemon", X_OK) == 0 && GtkHasIbus() &&
           std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"IBus\", \"1.0\")' >/dev/null 2>&1") == 0;
  }

  // Whether GTK 3 lists the ibus module among its input methods (ibus-gtk3):
  // without it nothing the engine commits reaches the program.
  static bool GtkHasIbus() {
    std::vector<std::string> caches;
    if (const char* file = std::getenv("GTK_IM_MODULE_FILE")) {
      caches.push_back(file);
    } else {
      for (const char* pattern : {"/usr/lib/*/gtk-3.0/3.0.0/immodules.cache", "/usr/lib/gtk-3.0/3.0.0/immodules.cache"}) {
        glob_t found{};
        if (glob(pattern, 0, nullptr, &found) == 0)
          for (size_t i = 0; i < found.gl_pathc; ++i) caches.push_back(found.gl_pathv[i]);
        globfree(&found);
      }
    }
    for (const std::string& cache : caches) {
      std::ifstream in(cache);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find("\"ibus\"") != std::string::npos) return true;
    }
    return false;
  }

  // Starts the daemon and the engine in a folder of the caller's (a short
  // path: the daemon's socket is there) and points this process's GTK at them.
  bool Start(const std::string& folder) {
    const std::string address = "unix:path=" + folder + "/ibus";
    const std::string ready = folder + "/ibus-engine-ready";
    const std::string script = folder + "/zk_engine.py";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
      std::fputs(kZkTestEngine, f);
      std::fclose(f);
    } else {
      return false;
    }
    std::remove(ready.c_str());
    // the daemon keeps its settings and caches in the folder, and ends with this process
    daemon_ = Spawn(folder, {"ibus-daemon", "--panel=disable", "--emoji-extension=disable", "--config=disable",
                             "--cache=none", "--address=" + address},
                    address);
    focus_ = folder + "/ibus-focus";
    std::remove(focus_.c_str());
    engine_ = Spawn(folder, {"/usr/bin/python3", script, ready, focus_}, address);
    if (daemon_ <= 0 || engine_ <= 0) return false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st;
    while (stat(ready.c_str(), &st) != 0) {
      if (std::chrono::steady_clock::now() > end || waitpid(engine_, nullptr, WNOHANG) == engine_ ||
          waitpid(daemon_, nullptr, WNOHANG) == daemon_)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    setenv("IBUS_ADDRESS", address.c_str(), 1);
    setenv("GTK_IM_MODULE", "ibus", 1);
    return true;
  }

  // How many times a program's input context took the focus with the
  // engine: keys typed before it come to the program past the input method.
  int FocusIns() const {
    std::ifstream in(focus_);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }

  void Stop() {
    ZkStopChild(engine_, 2000);
    ZkStopChild(daemon_, 2000);
  }

 private:
  static pid_t Spawn(const std::string& folder, const std::vector<std::string>& args, const std::string& address) {
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    // a test program killed (its time out) takes the daemon and the engine with it
    ZkEndWithParent(parent);
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("IBUS_ADDRESS", address.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    unsetenv("DISPLAY");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }

  pid_t daemon_ = -1;
  pid_t engine_ = -1;
  std::string focus_;
};
