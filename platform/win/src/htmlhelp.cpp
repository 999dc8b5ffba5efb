// HTML Help over the shell's opener.
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include "../include/htmlhelp.h"
#include "../include/shellapi.h"
#include "internal.h"

namespace {
std::mutex g_helpLock;
ZkHtmlHelpRecorder g_helpRecorder;
}  // namespace

ZkHtmlHelpRecorder ZkSetHtmlHelpRecorder(ZkHtmlHelpRecorder recorder) {
  std::lock_guard<std::mutex> g(g_helpLock);
  ZkHtmlHelpRecorder old = g_helpRecorder;
  g_helpRecorder = recorder;
  return old;
}

HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
  const std::wstring path = file ? file : L"";
  std::wstring word;
  // Only this command's data is read as a string; for others it may be no pointer to text at all.
  if (command == HH_DISPLAY_INDEX && data) word = reinterpret_cast<LPCWSTR>(data);
  ZkHtmlHelpRecorder recorder;
  {
    std::lock_guard<std::mutex> g(g_helpLock);
    // Copied under the lock but called after its release, so a recorder can itself call
    // ZkSetHtmlHelpRecorder without deadlock.
    recorder = g_helpRecorder;
  }
  // Null means failure to the caller, so a success without a caller window returns 1.
  const HWND done = caller ? caller : reinterpret_cast<HWND>(static_cast<intptr_t>(1));
  if (recorder) {
    recorder(ZkHtmlHelpCallW{path, command, word});
    return done;
  }
  if (path.empty()) return nullptr;
  // A help file is a document: an executable one is never started.
  const std::string native = ZkNativePath(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(native.c_str(), X_OK) == 0) return nullptr;
  const HINSTANCE h = ShellExecuteW(caller, L"open", path.c_str(), nullptr, nullptr, 1 /* SW_SHOWNORMAL */);
  // ShellExecuteW signals success with a value above 32; lower ones are error codes.
  return reinterpret_cast<intptr_t>(h) > 32 ? done : nullptr;
}
