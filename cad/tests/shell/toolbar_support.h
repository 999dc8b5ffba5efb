#pragma once
// The class tool bar's tests: hand-made definition files in the test's menu
// folder (GBK, as the suite writes them), the core module started on them,
// and what reaches the host's command line, the opener and the answerer.
#include <afxwin.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "CADCmdButton.h"
#include "DlgMainToolBar.h"
#include "DlgSubToolBar.h"
#include "JSysVar.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "shell_support.h"
#include "zkwin.h"
#include "rxmfcapi.h"

#include <cstdio>
#include <fstream>

// Calls of the platform's opener, kept instead of run.
class OpenerCalls {
public:
  OpenerCalls() {
    before = ZkSetShellCallRecorder([this](const ZkShellCallW& c) { calls.push_back(c); });
  }
  ~OpenerCalls() { ZkSetShellCallRecorder(before); }
  std::vector<ZkShellCallW> calls;

private:
  ZkShellCallRecorder before;
};

// What the command line is given while the object lives.
class PrintedText {
public:
  PrintedText() {
    Text().clear();
    before = acutSetPrintSink([](const ACHAR* text) { Text() += text; });
  }
  ~PrintedText() { acutSetPrintSink(before); }
  static std::wstring& Text() {
    static std::wstring text;
    return text;
  }

private:
  AcutPrintSink before;
};

// Every prompt answered with its default (or by `answer`) and kept.
class SeenPrompts {
public:
  explicit SeenPrompts(std::function<ZkAnswer(const ZkPrompt&)> answer = nullptr) {
    before = ZkSetAnswerer([this, answer](const ZkPrompt& p) {
      seen.push_back(p);
      return answer ? answer(p) : ZkDefaultAnswer(p);
    });
  }
  ~SeenPrompts() { ZkSetAnswerer(before); }
  std::vector<ZkPrompt> seen;

private:
  ZkAnswerer before;
};

class ToolBarTest : public ShellStarted {
protected:
  void SetUp() override {
    ShellStarted::SetUp();
    ZkSetScreenSize(1920, 1080);
    PravikGlobeInfo()->SetWindowHooks(nullptr);
  }
  void TearDown() override {
    ZkResetInput();
    ShellStarted::TearDown();
  }
  // A definition file of the menu folder, given as UTF-8, stored as GBK.
  void Menu(const std::string& name, const std::wstring& text) {
    const std::wstring folder = STDGlobeInfo()->GetMenuPath().GetString();
    writeText(ZkNativePath(folder + std::wstring(name.begin(), name.end())), ZkToAnsi(text));
  }
  CDlgMainToolBar* Bar() { return dynamic_cast<CDlgMainToolBar*>(static_cast<CWnd*>(PravikGlobeInfo()->m_pClassBar)); }
  CDlgSubToolBar* Strip(int page) { return dynamic_cast<CDlgSubToolBar*>(Bar()->m_arrButton[page]->m_pPartnerWnd); }
  static CRect Screen(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    return r;
  }
  // The mouse onto the middle of a window, as a user moves it.
  static void Hover(CWnd* w) {
    CRect r;
    w->GetClientRect(&r);
    ZkMouseMoveTo(w->GetSafeHwnd(), r.Width() / 2, r.Height() / 2);
  }
  // Far enough apart that a second click is not a double click.
  static void Pause() { ZkAdvanceAndPump(2000); }
  static CPoint Cursor() {
    CPoint p;
    GetCursorPos(&p);
    return p;
  }
  static int Alpha(CWnd* w) {
    BYTE alpha = 0;
    COLORREF key = 0;
    DWORD flags = 0;
    GetLayeredWindowAttributes(w->GetSafeHwnd(), &key, &alpha, &flags);
    return alpha;
  }
  // Lines waiting for the command line, taken off it.
  static std::vector<std::wstring> TakeCommandLine() {
    std::vector<std::wstring> lines = acedHostQueuedLines();
    TypedInput none({});
    acedHostIdle();
    acedRunInput();
    return lines;
  }
};
