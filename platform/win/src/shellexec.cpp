// The shell's execute over the desktop's opener and ZkSpawn.
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include "internal.h"

namespace {
// Starts programs and opens documents, folders and web addresses for ShellExecuteExW, which
// ShellExecuteW wraps. An installed recorder takes the call first and nothing is started.
// Otherwise the file is tried as an Explorer command, then a web address, then a program, and last
// as a document for xdg-open. The result goes into hInstApp, where 33 stands for success because
// callers test for values above 32. The mutex guards just the recorder pointer.
std::mutex g_lock;
ZkShellCallRecorder g_recorder;

// A variable that is set but empty counts as no display.
bool hasDesktop() {
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (d && *d) || (w && *w);
}

bool isFolder(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The program to start for `file`, or "" when it is a document or folder.
std::string programOf(const std::wstring& file, const std::string& native) {
  // Folders carry execute permission too, so they are ruled out before any executable test.
  if (isFolder(native)) return std::string();
  if (file.find_first_of(L"\\/") != std::wstring::npos) return zkw::findProgram(native);
  // A bare name: a file of that name in the current folder is a document
  // unless executable; else a program on PATH.
  struct stat st;
  // The "./" makes the bare name a path, so it is not looked up on PATH. An executable "run.sh"
  // gives "./run.sh"; a plain "notes.txt" gives "" and is opened as a document.
  if (stat(native.c_str(), &st) == 0) return access(native.c_str(), X_OK) == 0 && S_ISREG(st.st_mode) ? "./" + native : "";
  return zkw::findProgram(ZkToUtf8(file));
}
// A web address the desktop's browser opens as it stands; other schemes are
// not handed on.
bool isWebAddress(const std::wstring& file) {
  for (const wchar_t* scheme : {L"http://", L"https://", L"mailto:"}) {
    const size_t n = wcslen(scheme);
    if (file.size() > n && ZkCompareNoCase(file.substr(0, n), scheme) == 0) return true;
  }
  return false;
}
// Explorer's command lines ("explorer.exe [/select,]PATH") are the desktop's
// file manager here.
bool isExplorer(const std::wstring& file) {
  const size_t cut = file.find_last_of(L"\\/");
  const std::wstring name = cut == std::wstring::npos ? file : file.substr(cut + 1);
  return ZkCompareNoCase(name, L"explorer.exe") == 0 || ZkCompareNoCase(name, L"explorer") == 0;
}
std::string fileUri(const std::string& native) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The unsigned type keeps bytes from 0x80 up from becoming negative indexes into hex. A space,
  // 0x20, becomes "%20".
  for (unsigned char c : native) {
    if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}
// The file manager's own interface (org.freedesktop.FileManager1 on the
// session bus) shows the folder with the item selected; false when no file
// manager answers.
bool showItemInFileManager(const std::string& native) {
  if (zkw::findProgram("gdbus").empty()) return false;
  // The item goes inside a quoted list literal. fileUri turns a quote in the name into %27, so a
  // name cannot end the literal early.
  HANDLE h = ZkSpawn({"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                      "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
                      "['" + fileUri(native) + "']", ""});
  if (!h) return false;
  // Starts as a failure, so an exit code that cannot be read does not count as shown.
  DWORD code = 1;
  // The caller blocks here for at most five seconds; a timeout counts as not shown, and the folder
  // is opened instead.
  const bool ended = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0;
  if (ended) GetExitCodeProcess(h, &code);
  CloseHandle(h);
  return ended && code == 0;
}
}  // namespace

// Returns the previous recorder so that a caller can put it back; null brings real starts back.
ZkShellCallRecorder ZkSetShellCallRecorder(ZkShellCallRecorder recorder) {
  std::lock_guard<std::mutex> g(g_lock);
  ZkShellCallRecorder old = g_recorder;
  g_recorder = recorder;
  return old;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info) return zkw::fail(ERROR_INVALID_PARAMETER);
  // Cleared first, so the caller finds no stale handle on the paths that do not hand one out.
  info->hProcess = nullptr;
  // Sets both error channels: the small code in hInstApp and the last error through zkw::fail.
  auto failWith = [&](int code, DWORD error) {
    info->hInstApp = (HINSTANCE)(intptr_t)code;
    return zkw::fail(error);
  };
  const bool keep = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
  ZkShellCallRecorder recorder;
  {
    // The pointer is copied under the lock and called after it is released, so a recorder may
    // itself call ZkSetShellCallRecorder without a deadlock.
    std::lock_guard<std::mutex> g(g_lock);
    recorder = g_recorder;
  }
  const std::wstring file = info->lpFile ? info->lpFile : L"";
  if (recorder) {
    recorder(ZkShellCallW{info->lpVerb ? info->lpVerb : L"", file, info->lpParameters ? info->lpParameters : L"",
                          info->lpDirectory ? info->lpDirectory : L"", info->nShow, keep ? 1 : 0});
    info->hInstApp = (HINSTANCE)(intptr_t)33;
    return TRUE;
  }
  if (file.empty()) return failWith(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  if (isExplorer(file)) {
    std::wstring target = info->lpParameters ? info->lpParameters : L"";
    const bool select = ZkCompareNoCase(target.substr(0, 8), L"/select,") == 0;
    // "/select," is 8 characters long. With the trimming below, /select,"C:\a b.txt" leaves C:\a
    // b.txt.
    if (select) target = target.substr(8);
    while (!target.empty() && (target.back() == L' ' || target.back() == L'"')) target.pop_back();
    while (!target.empty() && (target.front() == L' ' || target.front() == L'"')) target.erase(0, 1);
    if (target.empty()) return failWith(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    std::string shown = ZkNativePath(target);
    struct stat st;
    // Tested before the desktop, so a missing path reports "not found" even where there is no
    // display.
    if (stat(shown.c_str(), &st) != 0) return failWith(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    if (!hasDesktop()) return failWith(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    if (select && showItemInFileManager(shown)) {
      info->hInstApp = (HINSTANCE)(intptr_t)33;
      return TRUE;
    }
    // No file manager to ask: its folder is opened.
    if (select && !S_ISDIR(st.st_mode)) shown = shown.substr(0, shown.find_last_of('/') == 0 ? 1 : shown.find_last_of('/'));
    // For a selected file, shown is now its parent: "/home/a.txt" gives "/home", and "/a.txt"
    // gives "/". A selected folder is opened itself.
    HANDLE h = ZkSpawn({"xdg-open", shown}, ZkSpawnOptions());
    if (!h) return failWith(SE_ERR_FNF, GetLastError());
    info->hInstApp = (HINSTANCE)(intptr_t)33;
    CloseHandle(h);
    return TRUE;
  }
  const std::string native = ZkNativePath(file);
  ZkSpawnOptions options;
  if (info->lpDirectory && *info->lpDirectory) options.folder = ZkNativePath(info->lpDirectory);
  std::vector<std::string> argv;
  const bool web = isWebAddress(file);
  const std::string program = web ? std::string() : programOf(file, native);
  if (web) {
    if (!hasDesktop()) return failWith(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    argv = {"xdg-open", ZkToUtf8(file)};
  } else if (!program.empty()) {
    argv.push_back(program);
    // Parameters reach programs alone; documents and web addresses are opened without them.
    for (const std::wstring& a : ZkSplitCommandLine(info->lpParameters ? info->lpParameters : L"", false))
      argv.push_back(ZkToUtf8(a));
  } else {
    struct stat st;
    if (stat(native.c_str(), &st) != 0) return failWith(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    if (!hasDesktop()) return failWith(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    argv = {"xdg-open", native};  // one argument, whatever it holds
  }
  HANDLE h = ZkSpawn(argv, options);
  if (!h) return failWith(SE_ERR_FNF, GetLastError());
  info->hInstApp = (HINSTANCE)(intptr_t)33;
  // With SEE_MASK_NOCLOSEPROCESS the caller owns the handle and must close it.
  if (keep) info->hProcess = h;
  else CloseHandle(h);  // reaped when it ends
  return TRUE;
}

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.hwnd = hwnd;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  info.nShow = show;
  // The BOOL is dropped because hInstApp already tells success from failure. fMask stays 0, so no
  // process handle is handed out.
  ShellExecuteExW(&info);
  return info.hInstApp;
}
