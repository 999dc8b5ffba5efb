// The choice of display driver, and the headless one.
#include "wnddisplay.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "wndimpl.h"
#include "zkoptional.h"

namespace {

// Windows in memory only: painting waits for a renderer, input for a test or
// a typed line.
struct HeadlessDisplay : ZkDisplay {
  // The answer that tells callers there is no real screen; ZkStartScreen may still replace this
  // driver later.
  bool OnScreen() const override { return false; }
  void Damage(HWND, const RECT&) override {}
  void Poll() override {}
  void Wait(int) override {}
  void Wake() override {}
};

HeadlessDisplay g_headless;
// Null until a driver is first needed or started. Drivers are not freed when replaced.
std::atomic<ZkDisplay*> g_driver{nullptr};

// A variable that is set but empty counts as not set.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The desktop's driver from its module, opened once; without the module (or
// GTK, which it links) the windows stay in memory, and the user is told once.
ZkDisplay* OpenDesktop(const char* display, bool* opened = nullptr) {
  using Entry = ZkDisplay* (*)(const char*);
  static Entry entry = nullptr;
  static std::once_flag once;
  static const ZkOptionalLibrary kModule{ZK_DESKTOP_MODULE, "The desktop's display driver",
                                         "windows are kept in memory", reinterpret_cast<const void*>(&ZkOnScreen)};
  std::call_once(once, [] {
    std::string why;
    const ZkOptionalName names[] = {{"ZkOpenDesktopDisplay", ZkSlot(entry)}};
    if (!ZkOpenOptional(kModule, names, &why)) ZkSayUnavailable(kModule, why);
  });
  // Tells a missing module, already reported above, from a module that is there but could not open
  // the display, which the caller reports.
  if (opened) *opened = entry != nullptr;
  return entry ? entry(display) : nullptr;
}

}  // namespace

// Reads the arguments from the system, so it needs nothing from main. They are separated by zero
// bytes, and only a whole argument matches: "--headless=1" does not. An unreadable file gives
// false.
bool ZkHeadlessSwitch() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t start = all.find('\0');  // past the program's name
  while (start != std::string::npos && start + 1 < all.size()) {
    size_t end = all.find('\0', start + 1);
    if (all.compare(start + 1, end == std::string::npos ? std::string::npos : end - start - 1, "--headless") == 0)
      return true;
    start = end;
  }
  return false;
}

// May be null: unlike ZkDisplayDriver, this does not choose a driver.
ZkDisplay* ZkChosenDisplay() { return g_driver.load(); }

ZkDisplay& ZkDisplayDriver() {
  if (ZkDisplay* d = g_driver.load()) return *d;
  // Set before anything is opened, so a request for the driver made during the opening gets this
  // one instead of starting a second choice.
  g_driver = &g_headless;
  const char* asked = std::getenv("ZK_HEADLESS");
  // ZK_HEADLESS counts unless it is empty or exactly "0".
  bool headless = (asked && *asked && std::strcmp(asked, "0") != 0) || ZkHeadlessSwitch();
  if (!headless && (Set("WAYLAND_DISPLAY") || Set("DISPLAY"))) {
    bool opened = false;
    if (ZkDisplay* d = OpenDesktop(nullptr, &opened)) {
      g_driver = d;
      ZkTellDisplayAll();
    } else if (opened) {
      std::fprintf(stderr, "The display could not be opened: windows are kept in memory.\n");
    }
  }
  return *g_driver.load();
}

BOOL ZkOnScreen() { return ZkDisplayDriver().OnScreen() ? TRUE : FALSE; }

BOOL ZkStartScreen(LPCSTR lpszDisplay) {
  // A headless driver does not end the call here, so a program can go on screen later. If opening
  // fails, the present driver stays.
  if (g_driver.load() && g_driver.load()->OnScreen()) return TRUE;
  ZkDisplay* d = OpenDesktop(lpszDisplay);
  if (!d) return FALSE;
  g_driver = d;
  ZkTellDisplayAll();
  return TRUE;
}

void ZkAnswerOnConsoleWhenHeadless() {
  // Asking ZkOnScreen chooses the driver if none is set yet.
  if (!ZkOnScreen()) ZkSetAnswerer(ZkMakeStdioAnswerer());
}

BOOL ZkHostNativeChild(HWND hWnd, void* pWidget) {
  ZkDisplay& d = ZkDisplayDriver();
  return d.OnScreen() && d.HostNative(hWnd, pWidget) ? TRUE : FALSE;
}

void ZkSetProgramIcon(LPCSTR lpszPngFile, LPCSTR lpszThemeName) {
  ZkDisplay& d = ZkDisplayDriver();
  if (d.OnScreen()) d.ProgramIcon(lpszPngFile, lpszThemeName);
}
