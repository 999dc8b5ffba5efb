// Test plug-in acting as a user who opens every window the loaded plug-ins'
// commands open, changes what each holds and closes the host. Linked to the
// host's own libraries only: it knows no window of the suite. ZKCLOSEPROBE
// (answered with the loader's module file, whose commands load and unload
// the suite) runs every command of every other plug-in as the command
// tables hold them now, every prompt cancelled and every dialog answered
// Cancel, keeps the captioned top-level windows that stay open, clicks into
// each and types, then closes the host:
// - once with every question answered No, a window of its own at the back
//   of the windows keeping the host (so every window is asked);
// - once with the first question answered Cancel (the host and that window stay);
// and then closes each window alone as the window manager does, with Cancel.
// It prints one line a window: "window <command> host:<asked at the host's
// close> own:<asked at its own close> kept:<still there with its change
// after Cancel> title:<its title>", then "cancel: host <1 kept> window <1
// kept> asked <1 asked again>" for the Cancel at the host's close.
#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rxmfcapi.h"  // the window layer first: the ADS headers define X, Y and Z
#include <windows.h>
#include <wndzk.h>
#include <zkwin.h>

#include "aced.h"
#include "arxHeaders.h"

namespace {

const wchar_t kGroup[] = L"ZK_CLOSE_PROBE";

std::vector<HWND> TopLevel() {
  std::vector<HWND> tops;
  ::EnumWindows([](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&tops));
  return tops;
}

HWND RootOf(HWND h) {
  HWND root = h ? ::GetAncestor(h, GA_ROOT) : nullptr;
  return root ? root : h;
}

std::wstring TitleOf(HWND h) {
  wchar_t text[256] = {0};
  ::GetWindowTextW(h, text, 255);
  return text;
}

// The module file a function lives in.
std::string ModuleOf(const void* address) {
  Dl_info info;
  if (!address || !dladdr(address, &info) || !info.dli_fname) return std::string();
  char real[4096];
  return realpath(info.dli_fname, real) ? std::string(real) : std::string(info.dli_fname);
}

// Answers every prompt as a user who wants nothing done: dialogs, file
// choosers and menus cancelled, a question answered by onQuestion (a box
// with a Cancel button, its owner's top-level window given), any other box
// by its default.
class Answers {
 public:
  explicit Answers(std::function<int(HWND)> onQuestion) : m_onQuestion(onQuestion) {
    m_previous = ZkSetAnswerer([this](const ZkPrompt& p) {
      ZkAnswer a;
      switch (p.kind) {
        case ZkPromptKind::MessageBox:
          if (std::find(p.choices.begin(), p.choices.end(), IDCANCEL) != p.choices.end() && p.choices.size() > 1) {
            a.id = m_onQuestion(RootOf(p.owner ? p.owner : ::GetActiveWindow()));
            return a;
          }
          return ZkDefaultAnswer(p);
        case ZkPromptKind::Dialog: a.id = IDCANCEL; return a;
        case ZkPromptKind::Menu: a.id = 0; return a;
        default: a.id = IDCANCEL; return a;
      }
    });
  }
  ~Answers() { ZkSetAnswerer(m_previous); }

 private:
  std::function<int(HWND)> m_onQuestion;
  ZkAnswerer m_previous;
};

// A hidden window the host asks last, keeping it: the host's close asks
// every window before it and stays.
class CKeepHost : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_QUERYENDSESSION) return FALSE;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A click at a third of the largest window inside top (where the user's
// work sits: a grid, a text view) and two characters typed there.
void ChangeWhatItHolds(HWND top) {
  if (::IsIconic(top) || !::IsWindowVisible(top)) ::ShowWindow(top, SW_RESTORE);
  ::SetForegroundWindow(top);
  ZkPumpMessages();
  HWND largest = top;
  long most = -1;
  std::vector<HWND> inside;
  ::EnumChildWindows(top, [](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&inside));
  for (HWND h : inside) {
    if (!::IsWindowVisible(h)) continue;
    RECT rc;
    ::GetClientRect(h, &rc);
    const long area = (long)(rc.right - rc.left) * (rc.bottom - rc.top);
    if (area >= most) {
      most = area;
      largest = h;
    }
  }
  RECT rc;
  ::GetClientRect(largest, &rc);
  ZkClick(largest, (rc.right - rc.left) / 3, (rc.bottom - rc.top) / 3);
  ZkPumpMessages();
  ZkTypeText(L"zk");
  ZkPumpMessages();
}

// The window manager's close of one window; whether it asked.
bool AskedAtItsClose(HWND h, int answer) {
  bool asked = false;
  Answers answers([&](HWND owner) {
    if (owner == h) asked = true;
    return answer;
  });
  ::PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  ZkPumpMessages();
  return asked;
}

void Probe() {
  ACHAR loader[1024] = {0};
  if (acedGetString(1, L"\nThe loader's module: ", loader, 1024) != RTNORM) return;
  char real[4096];
  const std::string skip = realpath(ZkToUtf8(loader).c_str(), real) ? real : ZkToUtf8(loader);
  const std::string self = ModuleOf(reinterpret_cast<const void*>(&Probe));
  // The host's own commands live in its program and its library, not in a plug-in.
  const std::string hostLibrary = ModuleOf(reinterpret_cast<const void*>(&acedRunCommandLine));
  const std::string hostProgram = realpath("/proc/self/exe", real) ? real : "";
  CWnd* host = acedGetAcadFrame();
  if (!host) return;
  const HWND hostWnd = host->GetSafeHwnd();

  // The plug-ins' commands as the command stack holds them now.
  std::vector<std::wstring> commands;
  AcEdCommandIterator* it = acedRegCmds->iterator();
  for (; !it->done(); it->next()) {
    const AcEdCommand* cmd = it->command();
    const std::string module = ModuleOf(reinterpret_cast<const void*>(cmd->functionAddr()));
    if (!cmd->m_owner || module.empty() || module == self || module == skip || module == hostLibrary ||
        module == hostProgram)
      continue;
    commands.push_back(cmd->globalName());
  }
  delete it;

  // Each command run with its prompts cancelled; the captioned windows it leaves open.
  std::vector<std::pair<HWND, std::wstring>> opened;
  {
    Answers cancelAll([](HWND) { return IDCANCEL; });
    for (const std::wstring& name : commands) {
      const std::vector<HWND> before = TopLevel();
      acedRunCommandLine(name);
      ZkPumpMessages();
      for (HWND h : TopLevel())
        if (std::find(before.begin(), before.end(), h) == before.end() &&
            (::GetWindowLongW(h, GWL_STYLE) & WS_CAPTION) == WS_CAPTION && h != hostWnd)
          opened.emplace_back(h, name);
    }
    acutPrintf(L"\ncommands run: %d", (int)commands.size());
    for (auto& o : opened)
      if (::IsWindow(o.first)) ChangeWhatItHolds(o.first);
  }

  // The host's close, every question answered No: the window at the back keeps the host.
  std::set<HWND> askedAtHost;
  CKeepHost keep;
  keep.CreateEx(0, AfxRegisterWndClass(0), L"keeps the host", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
  ::SetWindowPos(keep.GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  {
    Answers no([&](HWND owner) {
      askedAtHost.insert(owner);
      return IDNO;
    });
    ::PostMessageW(hostWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    ZkPumpMessages();
  }
  keep.DestroyWindow();

  // The host's close again, the first question answered Cancel.
  HWND cancelled = nullptr;
  {
    Answers cancel([&](HWND owner) {
      if (!cancelled) cancelled = owner;
      return IDCANCEL;
    });
    ::PostMessageW(hostWnd, WM_CLOSE, 0, 0);
    ZkPumpMessages();
  }
  const bool hostKept = ::IsWindow(hostWnd) != FALSE;
  const bool windowKept = cancelled && ::IsWindow(cancelled);
  const bool askedAgain = windowKept && AskedAtItsClose(cancelled, IDCANCEL);
  acutPrintf(L"\ncancel: host %d window %d asked %d title:%ls", hostKept ? 1 : 0, windowKept ? 1 : 0,
             askedAgain ? 1 : 0, cancelled ? TitleOf(cancelled).c_str() : L"");

  // Each window's own close: Cancel keeps it and what it holds (it asks again).
  for (auto& o : opened) {
    if (!::IsWindow(o.first)) {
      acutPrintf(L"\nwindow %ls gone", o.second.c_str());
      continue;
    }
    const std::wstring title = TitleOf(o.first);
    const bool own = AskedAtItsClose(o.first, IDCANCEL);
    const bool kept = ::IsWindow(o.first) && (!own || AskedAtItsClose(o.first, IDCANCEL));
    acutPrintf(L"\nwindow %ls host:%d own:%d kept:%d title:%ls", o.second.c_str(),
               askedAtHost.count(o.first) ? 1 : 0, own ? 1 : 0, kept ? 1 : 0, title.c_str());
  }
  // What was typed goes: every window closed with No.
  for (auto& o : opened)
    if (::IsWindow(o.first)) AskedAtItsClose(o.first, IDNO);
  acutPrintf(L"\nprobe done");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    acedRegCmds->addCommand(kGroup, L"ZKCLOSEPROBE", L"ZKCLOSEPROBE", ACRX_CMD_MODAL, Probe);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(kGroup);
  }
  return AcRx::kRetOK;
}
