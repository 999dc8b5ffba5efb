// The shell's execute over the desktop's opener and ZkSpawn.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <mutex>
#include "internal.h"

namespace {
std::mutex g_lock;
ZkShellCallRecorder g_recorder;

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
  if (isFolder(native)) return std::string();
  if (file.find_first_of(L"\\/") != std::wstring::npos) return zkw::findProgram(native);
  // A bare name: a file of that name in the current folder is a document
  // unless executable; else a program on PATH.
  struct stat st;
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
}  // namespace

ZkShellCallRecorder ZkSetShellCallRecorder(ZkShellCallRecorder recorder) {
  std::lock_guard<std::mutex> g(g_lock);
  ZkShellCallRecorder old = g_recorder;
  g_recorder = recorder;
  return old;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info) return zkw::fail(ERROR_INVALID_PARAMETER);
  info->hProcess = nullptr;
  auto failWith = [&](int code, DWORD error) {
    info->hInstApp = (HINSTANCE)(intptr_t)code;
    return zkw::fail(error);
  };
  const bool keep = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
  ZkShellCallRecorder recorder;
  {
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
  ShellExecuteExW(&info);
  return info.hInstApp;
}
