// The system's printers through CUPS. libcups is opened on first use, so a
// machine without it still prints to files through the layer's PDF printer.
#include <cups/cups.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <mutex>
#include <string>

#include "dcimpl.h"
#include "wndprinter.h"

namespace {

struct Cups {
  decltype(&cupsGetDests) getDests = nullptr;
  decltype(&cupsFreeDests) freeDests = nullptr;
  decltype(&cupsGetOption) getOption = nullptr;
  decltype(&cupsAddOption) addOption = nullptr;
  decltype(&cupsFreeOptions) freeOptions = nullptr;
  decltype(&cupsPrintFile) printFile = nullptr;
  decltype(&cupsLastErrorString) lastError = nullptr;
  decltype(&cupsSetServer) setServer = nullptr;
  bool ok = false;
};

const Cups& Library() {
  static Cups cups;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    auto get = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(lib, name)); };
    get(cups.getDests, "cupsGetDests");
    get(cups.freeDests, "cupsFreeDests");
    get(cups.getOption, "cupsGetOption");
    get(cups.addOption, "cupsAddOption");
    get(cups.freeOptions, "cupsFreeOptions");
    get(cups.printFile, "cupsPrintFile");
    get(cups.lastError, "cupsLastErrorString");
    get(cups.setServer, "cupsSetServer");
    cups.ok = cups.setServer && cups.getDests && cups.freeDests && cups.getOption && cups.addOption && cups.freeOptions &&
              cups.printFile && cups.lastError;
  });
  return cups;
}

// libcups keeps the server it first found; a CUPS_SERVER set later (a test's
// private server, a changed session) is taken at each call instead.
void FollowServer(const Cups& cups) {
  static std::mutex lock;
  static std::string applied;
  std::lock_guard<std::mutex> g(lock);
  const char* env = getenv("CUPS_SERVER");
  const std::string now = env ? env : "";
  if (now == applied) return;
  cups.setServer(now.empty() ? nullptr : now.c_str());
  applied = now;
}

std::mutex g_errorLock;
CString g_lastError;
BOOL Fail(const CString& why) {
  std::lock_guard<std::mutex> g(g_errorLock);
  g_lastError = why;
  return FALSE;
}

}  // namespace

std::vector<ZkSystemPrinter> ZkSystemPrinters() {
  std::vector<ZkSystemPrinter> out;
  const Cups& cups = Library();
  if (!cups.ok) return out;
  FollowServer(cups);
  cups_dest_t* dests = nullptr;
  const int n = cups.getDests(&dests);
  for (int i = 0; i < n; ++i) {
    if (dests[i].instance) continue;  // instances are option sets of a queue, not printers
    const char* info = cups.getOption("printer-info", dests[i].num_options, dests[i].options);
    out.push_back(ZkSystemPrinter{CString(ZkFromUtf8(dests[i].name).c_str()),
                                  CString(ZkFromUtf8(info ? info : "").c_str()), dests[i].is_default ? TRUE : FALSE});
  }
  cups.freeDests(n, dests);
  return out;
}

BOOL ZkPrintOnSystemPrinter(LPCTSTR lpszPrinter, const std::vector<unsigned char>& pdf, LPCTSTR lpszTitle, int copies) {
  const Cups& cups = Library();
  if (!cups.ok) return Fail(L"CUPS is not installed");
  if (!lpszPrinter || !*lpszPrinter) return Fail(L"no printer named");
  FollowServer(cups);
  // The job is read from a file of the user's own temporary folder.
  wchar_t folder[MAX_PATH] = {0}, file[MAX_PATH] = {0};
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"prn", 0, file) || !ZkSaveFileBytes(file, pdf)) {
    if (file[0]) DeleteFileW(file);
    return Fail(L"the print job could not be written");
  }
  const std::string path = ZkNativePath(file);
  cups_option_t* options = nullptr;
  int count = 0;
  count = cups.addOption("copies", std::to_string(copies > 0 ? copies : 1).c_str(), count, &options);
  count = cups.addOption("document-format", "application/pdf", count, &options);
  const std::string title = ZkToUtf8(lpszTitle && *lpszTitle ? lpszTitle : L"Document");
  const int job = cups.printFile(ZkToUtf8(lpszPrinter).c_str(), path.c_str(), title.c_str(), count, options);
  cups.freeOptions(count, options);
  DeleteFileW(file);
  if (job <= 0) {
    const char* why = cups.lastError();
    return Fail(CString(ZkFromUtf8(why ? why : "the printer refused the job").c_str()));
  }
  return TRUE;
}

CString ZkLastPrintError() {
  std::lock_guard<std::mutex> g(g_errorLock);
  return g_lastError;
}
