// The host's main frame and drawing view, and the typed input that reaches
// the main window as messages (queued, run at the next idle point).
#include "rxmfcapi.h"   // the window layer first: the ADS headers define X, Y and Z
#include <afxcmn.h>
#include <afxdlgs.h>
#include <algorithm>
#include <deque>
#include <map>
#include <vector>
#include "dbimpl.h"
#include "edimpl.h"
#include <wndscale.h>
#include "edreact.h"
#include "acgsrender.h"
#include "edscreen.h"
#include "zkkeys.h"
#include "zkprogramend.h"

namespace {
std::wstring g_typing;               // the command line's keyboard buffer
std::wstring g_quietTyping;          // what the host and programs type, out of the user's sight
// Input waiting for an idle point: typed lines and the view's points, each
// with the drawing current when it came.
struct Queued {
  ZkEdInput input;
  AcApDocument* doc = nullptr;
};
std::deque<Queued> g_queued;

bool frameOnScreen();
const UINT_PTR kPromptKeyboardTimer = 0x5A11;   // the frame's: a prompt takes the keyboard back
void promptKeyboardTimer(HWND frame);
bool promptTakesKeyboard();
bool inDockedPane(HWND h);
void keyboardToCommandLine();
// On screen every open drawing has a window of its own, chosen by a tab.
bool g_tabbed = false;
bool isFrameCommand(UINT id);
void frameCommand(UINT id);
void refreshMenuBar(CMDIFrameWnd* frame, bool force);

// The drawing view: paints and takes the mouse once the frame shows on screen.
class CZkDwgView : public CView {
 public:
  void OnDraw(CDC* dc) override {
    if (frameOnScreen()) zkEdPaintView(this, dc);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT r = 0;
    if (frameOnScreen() && zkEdViewMessage(this, message, wParam, lParam, r)) return r;
    return CView::WindowProc(message, wParam, lParam);
  }
};

// The command line pane: the prompts' text and the keyboard buffer.
class CZkCmdLineWnd : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (frameOnScreen()) {
      switch (message) {
      case WM_PAINT: {
        CPaintDC dc(this);
        zkEdPaintCommandLine(this, &dc);
        return 0;
      }
      case WM_ERASEBKGND: return 1;
      case WM_LBUTTONDOWN: SetFocus(); return 0;
      case WM_CHAR: acedHostPostTyped(std::wstring(1, (wchar_t)wParam)); return 0;
      }
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void PostNcDestroy() override { delete this; }
};

class CZkAcadFrame : public CMDIFrameWnd {
 public:
  // The menu bar's own commands: always enabled.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (isFrameCommand(nID)) {
      if (nCode == (int)CN_UPDATE_COMMAND_UI) {
        if (pExtra) static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
        return TRUE;
      }
      if (nCode == CN_COMMAND) {
        if (!pHandlerInfo) frameCommand(nID);
        return TRUE;
      }
    }
    return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The session ends, everything asked and agreed: the host ends as after its close.
    if (message == WM_ENDSESSION && wParam) {
      DestroyWindow();
      return 0;
    }
    if (message == WM_TIMER && wParam == kPromptKeyboardTimer) {
      promptKeyboardTimer(m_hWnd);
      return 0;
    }
    if (message == WM_APP + 0x121) {   // the drawings changed: the tabs follow
      zkEdSyncDrawingTabs();
      return 0;
    }
    // With no drawing open the frame is the bare workspace (else the last
    // drawing's picture would stay where its window was).
    if (message == WM_ERASEBKGND && frameOnScreen() && !MDIGetActive()) {
      CRect rc;
      GetClientRect(&rc);
      ::FillRect((HDC)wParam, &rc, ::GetSysColorBrush(COLOR_APPWORKSPACE));
      return 1;
    }
    return CMDIFrameWnd::WindowProc(message, wParam, lParam);
  }
  // A key a docked pane got while the prompt takes the keyboard back (typed
  // before the pane's click was undone) goes to the command line too.
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && promptTakesKeyboard() &&
        inDockedPane(pMsg->hwnd)) {
      keyboardToCommandLine();
      if (HWND focus = ::GetFocus(); focus && !inDockedPane(focus)) pMsg->hwnd = focus;
    }
    return CMDIFrameWnd::PreTranslateMessage(pMsg);
  }
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnClose() {
    if (mayEnd(true)) CMDIFrameWnd::OnClose();
  }
  // The session's end asked the other windows already, as the close asks them.
  afx_msg BOOL OnQueryEndSession() { return mayEnd(false) ? TRUE : FALSE; }
  DECLARE_MESSAGE_MAP()

 private:
  bool mayEnd(bool askOthers) {
    // A running command is cancelled first and the frame stays (the drawings' close does both).
    if (frameOnScreen() && !zkEdActiveCommands().empty()) {
      zkEdCloseDrawingsOnScreen();
      return false;
    }
    // The suite's windows first, each asking as its own close would: a
    // Cancel in any keeps the host with everything in it. Then, on screen,
    // the drawings, each modified one after its save question.
    if (askOthers && !ZkOtherWindowsLetTheProgramEnd(m_hWnd)) return false;
    return !frameOnScreen() || zkEdCloseDrawingsOnScreen();
  }
};

BEGIN_MESSAGE_MAP(CZkAcadFrame, CMDIFrameWnd)
  ON_WM_COPYDATA()
  ON_WM_CHAR()
  ON_WM_CLOSE()
  ON_WM_QUERYENDSESSION()
END_MESSAGE_MAP()

BOOL CZkAcadFrame::OnCopyData(CWnd*, COPYDATASTRUCT* cds) {
  if (!cds || cds->dwData != 1 || !cds->lpData) return FALSE;
  // Wide characters ending in a zero; cbData counts two bytes a character.
  const wchar_t* p = static_cast<const wchar_t*>(cds->lpData);
  size_t most = cds->cbData / 2;
  std::wstring text;
  for (size_t i = 0; i < most && p[i]; ++i) text += p[i];
  // A program's text (its command, the cancel before it): run, not shown as typed.
  zkEdPostQuiet(text);
  return TRUE;
}
void CZkAcadFrame::OnChar(UINT nChar, UINT, UINT) { acedHostPostTyped(std::wstring(1, (wchar_t)nChar)); }

const UINT kCmdLineBarID = 0xE820;   // a control bar id of its own, not a dock bar's

// The command line's height: as many lines at any resolution, the pane
// growing with its text.
int cmdLineHigh() { return ZkScreenFromLogical(100); }

// The command line's bar: docked at the bottom of the frame, one text line
// area high; its one child (the dock window) fills it.

class CZkCmdLineBar : public CControlBar {
 public:
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override {
    const int across = cmdLineHigh();
    if (bHorz) return CSize(bStretch ? 32767 : 1280, across);
    return CSize(across, bStretch ? 32767 : 1024);
  }
  BOOL Create(CWnd* pFrame) {
    // auto-deleting once its window exists; a failed creation leaves the object to its maker
    if (!CreateBar(nullptr, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, CRect(0, 900, 1280, 1000), pFrame, kCmdLineBarID))
      return FALSE;
    m_bAutoDelete = TRUE;
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
      if (CWnd* dock = GetWindow(GW_CHILD)) dock->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
    return r;
  }
};

// A plain window that goes with its window.
class CZkOwnedWnd : public CWnd {
 protected:
  void PostNcDestroy() override { delete this; }
};

// The windows are owned by the window layer: frames delete themselves when
// their windows go (the watched pointers are cleared then), the view goes
// with its frame, the bar with the frame (auto-deleting). Only handles and
// watched pointers are kept here.
struct Windows {
  CFrameWnd* frame = nullptr;   // watched
  CFrameWnd* child = nullptr;   // watched
  HWND view = nullptr;
  HWND cmdLine = nullptr;
};
Windows& windowSlots() {
  static Windows w;
  return w;
}
CZkAcadFrame* liveFrame() { return static_cast<CZkAcadFrame*>(windowSlots().frame); }
// Shown by the host on screen (never made here: asked while the windows are made).
// Headless, a shown frame is only the window model's: its view takes no
// clicks or paints of its own, so headless runs stay as they always were.
bool frameOnScreen() {
  CFrameWnd* frame = windowSlots().frame;
  return ZkOnScreen() && frame && frame->GetSafeHwnd() && frame->IsWindowVisible();
}

Windows& windows() {
  Windows& w = windowSlots();
  if (w.frame) return w;
  // Made (again, if someone destroyed them) when first asked for.
  CZkAcadFrame* frame = new CZkAcadFrame;
  ZkWatchFrame(frame, &w.frame);
  if (!frame->Create(nullptr, L"AutoCAD", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1280, 1024)) || !w.frame) {
    ZkUnwatchFrame(&w.frame);   // a frame that failed to load is gone already
    w.frame = nullptr;
    return w;
  }
  // The frame is the application's main window when the program has no other.
  if (CWinThread* t = AfxGetThread())
    if (!AfxGetMainWnd()) t->m_pMainWnd = frame;
  frame->EnableDocking(CBRS_ALIGN_ANY);
  // The command line docked at the bottom: bar, dock window, command line.
  CZkCmdLineBar* bar = new CZkCmdLineBar;
  if (bar->Create(frame)) {
    bar->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(bar, AFX_IDW_DOCKBAR_BOTTOM);
    CWnd* dock = new CZkOwnedWnd;
    if (dock->CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, cmdLineHigh()), bar, 1)) {
      CWnd* line = new CZkCmdLineWnd;
      if (line->CreateEx(0, nullptr, L"Command Line", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, cmdLineHigh()), dock, 1))
        w.cmdLine = line->m_hWnd;
      else
        delete line;
    } else {
      delete dock;
    }
  } else {
    delete bar;
  }
  CMDIChildWnd* child = new CMDIChildWnd;
  ZkWatchFrame(child, &w.child);
  if (child->Create(nullptr, L"Drawing", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame) &&
      w.child) {
    child->MDIMaximize();
    CZkDwgView* view = new CZkDwgView;
    CRect rc;
    child->GetClientRect(&rc);
    if (view->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rc, child, AFX_IDW_PANE_FIRST)) {
      child->SetActiveView(view);
      frame->SetActiveView(view);
      w.view = view->m_hWnd;
    }
  } else {
    ZkUnwatchFrame(&w.child);
    w.child = nullptr;
  }
  frame->RecalcLayout();
  return w;
}
}  // namespace

// ---- a window per drawing ----------------------------------------------------------
namespace {
// Kept by the host as long as its drawing, not by its views.
class CZkDwgDocument : public CDocument {
 public:
  CZkDwgDocument() { m_bAutoDelete = FALSE; }
};

// Closing a drawing's window closes the drawing, after the host's save
// question (Yes saves to its file, Cancel keeps it open).
class CZkDwgChild : public CMDIChildWnd {
 public:
  AcApDocument* m_doc = nullptr;
  bool m_closing = false;   // inside OnClose: the window goes when it returns
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CZkDwgChild, CMDIChildWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

struct DocWindows {
  CDocument* document = nullptr;
  CFrameWnd* child = nullptr;   // watched
};
std::map<const AcApDocument*, DocWindows*>& docWindows() {
  static std::map<const AcApDocument*, DocWindows*> m;
  return m;
}

void CZkDwgChild::OnClose() {
  AcApDocument* doc = m_doc;
  if (!doc) {
    CMDIChildWnd::OnClose();
    return;
  }
  m_closing = true;
  if (!zkEdCloseDrawing(doc)) {
    m_closing = false;
    return;
  }
  DestroyWindow();
}
}  // namespace

void zkEdForgetDocumentWindows(const AcApDocument* doc) {
  auto& m = docWindows();
  auto it = m.find(doc);
  if (it == m.end()) return;
  DocWindows* w = it->second;
  m.erase(it);
  if (w->child) {
    CZkDwgChild* child = static_cast<CZkDwgChild*>(w->child);
    child->m_doc = nullptr;
    ZkUnwatchFrame(&w->child);
    // The frame deletes itself, its view with it; one closing itself goes when its OnClose ends.
    if (child->GetSafeHwnd() && !child->m_closing) child->DestroyWindow();
  }
  delete w->document;
  delete w;
}

CDocument* AcApDocument::cDoc() const {
  auto& m = docWindows();
  auto it = m.find(this);
  if (it != m.end() && it->second->child) return it->second->document;
  if (it != m.end()) zkEdForgetDocumentWindows(this);
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame || !frame->GetSafeHwnd()) return nullptr;
  DocWindows* w = new DocWindows;
  CZkDwgChild* child = new CZkDwgChild;
  child->m_doc = const_cast<AcApDocument*>(this);
  ZkWatchFrame(child, &w->child);
  // Tabs choose the drawing on screen: its window fills the frame, no caption of its own.
  const DWORD style = g_tabbed ? WS_CHILD | WS_VISIBLE | WS_MAXIMIZE : WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW;
  if (!child->Create(nullptr, docTitle(), style, CFrameWnd::rectDefault, frame) || !w->child) {
    ZkUnwatchFrame(&w->child);
    delete w;
    return nullptr;
  }
  w->document = new CZkDwgDocument;
  CZkDwgView* view = new CZkDwgView;
  CRect rc;
  child->GetClientRect(&rc);
  if (view->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rc, child, AFX_IDW_PANE_FIRST)) {
    w->document->AddView(view);
    child->SetActiveView(view);
  }
  m[this] = w;
  frame->RecalcLayout();   // the frame's bars stay above its drawings
  return w->document;
}

CWnd* acedGetAcadDockCmdLine() {
  Windows& w = windows();
  return w.cmdLine && ::IsWindow(w.cmdLine) ? CWnd::FromHandle(w.cmdLine) : nullptr;
}

CMDIFrameWnd* acedGetAcadFrame() { return windows().frame ? liveFrame() : nullptr; }
CMDIFrameWnd* acedHostFrameIfMade() { return liveFrame(); }
HWND adsw_acadMainWnd() {
  CMDIFrameWnd* f = acedGetAcadFrame();
  return f ? f->GetSafeHwnd() : nullptr;
}
CView* acedGetAcadDwgView() {
  AcApDocument* doc = curDoc();
  if (!doc) return nullptr;
  if (g_tabbed) {
    // the current drawing's own view
    CDocument* d = doc->cDoc();
    POSITION pos = d ? d->GetFirstViewPosition() : nullptr;
    return pos ? d->GetNextView(pos) : nullptr;
  }
  Windows& w = windows();
  if (!w.child || !w.view) return nullptr;
  CView* view = DYNAMIC_DOWNCAST(CView, CWnd::FromHandlePermanent(w.view));
  if (!view) return nullptr;
  w.child->SetWindowText(doc->docTitle());   // the view shows the current drawing
  return view;
}

const std::wstring& zkEdTypingBuffer() { return g_typing; }
void zkEdCommandLineChanged() {
  Windows& w = windowSlots();
  if (w.cmdLine && ::IsWindow(w.cmdLine) && frameOnScreen()) ::InvalidateRect(w.cmdLine, nullptr, FALSE);
}

namespace {
void queue(ZkEdInput input) {
  Queued q;
  q.input = std::move(input);
  q.doc = curDoc();
  g_queued.push_back(std::move(q));
}

void postTyped(const std::wstring& text, bool quiet) {
  // CR LF is one Enter: a second, empty line would repeat the last command.
  static bool afterCR = false;
  std::wstring& typing = quiet ? g_quietTyping : g_typing;
  const std::wstring typedBefore = g_typing;
  for (wchar_t c : text) {
    const bool lfOfCRLF = c == 10 && afterCR;
    afterCR = c == 13;
    if (lfOfCRLF) continue;
    if (c == 27) {
      // a cancel is no typed text: the command line shows its "*Cancel*" only;
      // whoever sent it, what was being typed goes with it
      g_typing.clear();
      g_quietTyping.clear();
      ZkEdInput in;
      in.text = L"ESC";
      in.quiet = true;
      queue(std::move(in));
    } else if (c == 13 || c == 10) {
      ZkEdInput in;
      in.text = typing;
      in.quiet = quiet;
      queue(std::move(in));
      typing.clear();
    } else if (c == 8) {
      if (!typing.empty()) typing.pop_back();
    } else if (c >= 32 || c == 9) {
      typing += c == 9 ? L' ' : c;
    }
  }
  // Whole lines (a click's point) leave the pane as it is until their prompt
  // prints: a repaint now would hold the desktop's next frame back.
  if (g_typing != typedBefore) zkEdCommandLineChanged();
}
}  // namespace

void acedHostPostTyped(const std::wstring& text) { postTyped(text, false); }
void zkEdPostQuiet(const std::wstring& text) { postTyped(text, true); }
void zkEdPost(const ZkEdInput& input) { queue(input); }
int acedHostQueuedInput() {
  // Another drawing's lines wait while a command of this one reads its input.
  if (!g_queued.empty() && g_queued.front().doc && g_queued.front().doc != curDoc() && !zkEdActiveCommands().empty())
    return 0;
  return (int)g_queued.size();
}
std::vector<std::wstring> acedHostQueuedLines() {
  std::vector<std::wstring> lines;
  for (const Queued& q : g_queued) lines.push_back(q.input.text);
  return lines;
}

namespace {
bool isOpenDocument(AcApDocument* doc) {
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  bool found = false;
  for (; !it->done() && !found; it->step()) found = it->document() == doc;
  delete it;
  return found;
}

// A command that asks at the command line takes the keyboard from the
// frame's docked panes (the project panel, the drawings' tab row): the pane
// item or button that started it keeps it no longer than its click does.
// The pane's own later press of the same click (the second of a double
// click) comes after the prompt began, so the prompt takes the keyboard
// back for a double-click time.
DWORD g_promptKeyboardUntil = 0;

// A window inside one of the frame's docked bars other than the command
// line's (the drawings' windows take typing to the command line themselves).
bool inDockedPane(HWND h) {
  CMDIFrameWnd* frame = liveFrame();
  const HWND f = frame ? frame->GetSafeHwnd() : nullptr;
  if (!f || !h || h == f || !::IsChild(f, h) || h == windowSlots().cmdLine) return false;
  HWND pane = h;
  while (::GetParent(pane) && ::GetParent(pane) != f) pane = ::GetParent(pane);
  CWnd* bar = CWnd::FromHandlePermanent(pane);
  return bar && bar->IsKindOf(RUNTIME_CLASS(CControlBar)) && !::IsChild(pane, windowSlots().cmdLine);
}

void keyboardToCommandLine() {
  CMDIFrameWnd* frame = liveFrame();
  if (!frameOnScreen() || !frame) return;
  const HWND focus = ::GetFocus();
  const bool frameOnly = focus == frame->GetSafeHwnd() || (!focus && ::GetActiveWindow() == frame->GetSafeHwnd());
  if (!frameOnly && !inDockedPane(focus)) return;
  if (CView* view = acedGetAcadDwgView()) view->SetFocus();
}

bool promptTakesKeyboard() {
  return g_promptKeyboardUntil && !zkEdActiveCommands().empty() && (LONG)(GetTickCount() - g_promptKeyboardUntil) < 0;
}

void promptKeyboardTimer(HWND frame) {
  if (!promptTakesKeyboard()) {
    g_promptKeyboardUntil = 0;
    ::KillTimer(frame, kPromptKeyboardTimer);
    return;
  }
  keyboardToCommandLine();
}

// A modeless window of the frame that answers 0 gives the keyboard back.
void PollKeepFocus() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame || !frame->GetSafeHwnd()) return;
  HWND active = ::GetActiveWindow();
  if (!active || active == frame->GetSafeHwnd() || !::IsWindow(active)) return;
  if (::GetWindow(active, GW_OWNER) != frame->GetSafeHwnd()) return;
  if (::SendMessageW(active, WM_ACAD_KEEPFOCUS, 0, 0)) return;
  if (CView* view = acedGetAcadDwgView()) view->SetFocus();
}
}  // namespace

void zkEdPromptWaits() {
  if (!frameOnScreen() || zkEdActiveCommands().empty()) return;
  keyboardToCommandLine();
  g_promptKeyboardUntil = GetTickCount() + GetDoubleClickTime() + 250;
  ::SetTimer(liveFrame()->GetSafeHwnd(), kPromptKeyboardTimer, 40, nullptr);
}

int acedHostIdle() {
  ZkPumpMessages();
  PollKeepFocus();
  if (frameOnScreen()) {
    refreshMenuBar(liveFrame(), false);
    zkEdSyncDrawingTabs();
  }
  // Queued LISP runs when the command line is idle, not inside a command.
  if (zkEdActiveCommands().empty()) zkEdEvaluateQueuedExpressions();
  // In front of the typed input, first queued first. Lines typed into
  // another drawing than the current one run in their own drawing: it is
  // made current here, at the command prompt, and only one drawing's lines
  // are given at a time, so its prompts never read the next drawing's lines;
  // lines of a drawing closed meanwhile are dropped.
  while (!g_queued.empty() && g_queued.front().doc && !isOpenDocument(g_queued.front().doc)) g_queued.pop_front();
  AcApDocument* owner = g_queued.empty() ? nullptr : g_queued.front().doc;
  if (owner && owner != curDoc()) {
    if (!zkEdActiveCommands().empty()) return 0;
    acDocManager->setCurDocument(owner, AcAp::kNone, true);
  }
  std::vector<ZkEdInput> entries;
  while (!g_queued.empty() && (g_queued.front().doc == owner || !g_queued.front().doc)) {
    entries.push_back(std::move(g_queued.front().input));
    g_queued.pop_front();
  }
  const int n = (int)entries.size();
  zkEdFeedInput(entries);
  return n;
}

Acad::ErrorStatus AcApDocManager::sendStringToExecute(AcApDocument* doc, const ACHAR* str, bool activate, bool, bool) {
  bool open = false;
  AcApDocumentIterator* it = newAcApDocumentIterator();
  for (; !it->done() && !open; it->step()) open = it->document() == doc;
  delete it;
  if (!open || !str) return Acad::eInvalidInput;
  if (doc != curDocument()) {
    if (!activate) return Acad::eNotApplicable;
    Acad::ErrorStatus es = activateDocument(doc);
    if (es != Acad::eOk) return es;
  }
  std::wstring text = str;
  // A blank at the end is the Enter that ends the line.
  if (!text.empty() && text.back() == L' ') text.back() = L'\r';
  acedHostPostTyped(text);
  return Acad::eOk;
}

namespace {
std::vector<HINSTANCE>& resourceStack() {
  static std::vector<HINSTANCE> s;
  return s;
}
}  // namespace
void AcApDocManager::pushResourceHandle(HINSTANCE h) {
  resourceStack().push_back(AfxGetResourceHandle());
  AfxSetResourceHandle(h);
}
void AcApDocManager::popResourceHandle() {
  if (resourceStack().empty()) return;   // a pop without its push changes nothing
  AfxSetResourceHandle(resourceStack().back());
  resourceStack().pop_back();
}

int zkEdKey(const std::wstring& args) {
  // "Ctrl+Shift+F8": modifiers first, the key last.
  std::vector<std::wstring> parts;
  std::wstring part;
  for (wchar_t c : args) {
    if (c == L'+' && !part.empty()) {
      parts.push_back(part);
      part.clear();
    } else if (c != L' ') {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  std::wstring msg;
  UINT mods = 0;
  UINT vk = 0;
  if (parts.empty()) {
    msg = L"KEY needs a key.";
  } else {
    for (size_t i = 0; i + 1 < parts.size() && msg.empty(); ++i) {
      CString m(parts[i].c_str());
      if (m.CompareNoCase(L"Ctrl") == 0 || m.CompareNoCase(L"Control") == 0) mods |= MK_CONTROL;
      else if (m.CompareNoCase(L"Shift") == 0) mods |= MK_SHIFT;
      else if (m.CompareNoCase(L"Alt") == 0) mods |= 0x20;
      else msg = L"KEY: unknown modifier \"" + parts[i] + L"\".";
    }
    if (msg.empty()) {
      vk = ZkVirtualKeyFromName(parts.back().c_str());
      if (!vk) msg = L"KEY: unknown key \"" + parts.back() + L"\".";
    }
  }
  HWND active = ::GetActiveWindow();
  if (msg.empty() && (!active || !::IsWindow(active))) msg = L"KEY: no window is active.";
  if (!msg.empty()) {
    acutPrintf(L"\n%ls", msg.c_str());
    zkEdFail(msg);
    return RTERROR;
  }
  // The idle point may have given the keyboard back to the drawing view:
  // the user clicks into the active window before typing there.
  HWND focus = ::GetFocus();
  if (!focus || (focus != active && !::IsChild(active, focus))) ::SetFocus(active);
  ZkPressKey(vk, mods);
  return RTNORM;
}

// ---- the drawings' tabs ----------------------------------------------------------------
namespace {
const UINT kTabBarID = 0xE821;   // a control bar id of its own, beside the command line's
const UINT kSyncTabs = WM_APP + 0x121;

bool modifiedDrawing(AcApDocument* doc) {
  AcDbDatabase* db = doc ? doc->database() : nullptr;
  return db && db->impl()->edits != db->impl()->savedEdits;
}

std::vector<AcApDocument*> openDocuments() {
  std::vector<AcApDocument*> docs;
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  for (; !it->done(); it->step()) docs.push_back(it->document());
  delete it;
  return docs;
}

// One tab per open drawing, in the order they were opened, the current one chosen.
class CZkTabBar : public CControlBar {
 public:
  CTabCtrl m_tabs;
  std::vector<AcApDocument*> m_docs;   // by tab
  std::vector<std::wstring> m_texts;
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override {
    const int across = ZkScreenFromLogical(28);  // the tabs' text grows with the screen's scale
    if (bHorz) return CSize(bStretch ? 32767 : 1280, across);
    return CSize(across, bStretch ? 32767 : 1024);
  }
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
  BOOL Create(CWnd* frame) {
    if (!CreateBar(nullptr, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 1280, 28), frame, kTabBarID)) return FALSE;
    m_bAutoDelete = TRUE;
    m_tabs.Create(WS_CHILD | WS_VISIBLE | TCS_FOCUSNEVER, CRect(0, 0, 1280, 28), this, 1);
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      const NMHDR* nm = reinterpret_cast<const NMHDR*>(lParam);
      if (nm && nm->hwndFrom == m_tabs.GetSafeHwnd() && nm->code == TCN_SELCHANGE) {
        choose(m_tabs.GetCurSel());
        return 0;
      }
    }
    LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE && m_tabs.GetSafeHwnd()) m_tabs.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
    return r;
  }
  // A tab chosen: its drawing becomes current at the "Command:" prompt; while
  // a command runs the tabs stay as they were.
  void choose(int index) {
    AcApDocument* doc = index >= 0 && index < (int)m_docs.size() ? m_docs[index] : nullptr;
    if (doc && doc != curDoc() && zkEdActiveCommands().empty()) {
      acDocManager->setCurDocument(doc, AcAp::kNone, true);
      acedHostRedrawView();
    }
    zkEdSyncDrawingTabs();
  }
  void show(const std::vector<AcApDocument*>& docs, AcApDocument* current) {
    std::vector<std::wstring> texts;
    for (AcApDocument* d : docs) texts.push_back(std::wstring(d->docTitle()) + (modifiedDrawing(d) ? L"*" : L""));
    if (docs != m_docs || texts != m_texts) {
      m_tabs.DeleteAllItems();
      for (size_t i = 0; i < texts.size(); ++i) m_tabs.InsertItem((int)i, texts[i].c_str());
      m_docs = docs;
      m_texts = texts;
    }
    const int at = (int)(std::find(docs.begin(), docs.end(), current) - docs.begin());
    if (at < (int)docs.size() && m_tabs.GetCurSel() != at) m_tabs.SetCurSel(at);
  }
};
HWND g_tabBar = nullptr;

CZkTabBar* tabBar() {
  return g_tabBar && ::IsWindow(g_tabBar) ? static_cast<CZkTabBar*>(CWnd::FromHandlePermanent(g_tabBar)) : nullptr;
}

// The frame follows the drawings however they change (commands, the suite's
// own tab panel, automation): asked again once the change is over.
class TabsFollowDocuments : public AcApDocManagerReactor {
  void later() {
    if (CMDIFrameWnd* f = acedGetAcadFrame()) f->PostMessage(kSyncTabs);
  }
  void documentCreated(AcApDocument*) override { later(); }
  void documentDestroyed(const ACHAR*) override { later(); }
  void documentBecameCurrent(AcApDocument*) override { later(); }
};

void startTabs(CMDIFrameWnd* frame) {
  if (g_tabbed) return;
  g_tabbed = true;
  // The one shared drawing window of the headless frame goes: each drawing gets its own.
  Windows& w = windowSlots();
  if (w.child && w.child->GetSafeHwnd()) w.child->DestroyWindow();
  w.view = nullptr;
  // Not docked: a bar of the frame's own, laid out after the dock bars, so it
  // stretches over the width they leave to the drawing windows.
  CZkTabBar* bar = new CZkTabBar;
  if (bar->Create(frame)) {
    g_tabBar = bar->m_hWnd;
    frame->RecalcLayout();
  } else {
    delete bar;
  }
  static TabsFollowDocuments* follower = new TabsFollowDocuments;   // lives for the whole process
  acDocManager->addReactor(follower);
}
}  // namespace

void zkEdSyncDrawingTabs() {
  if (!g_tabbed) return;
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame || !frame->GetSafeHwnd()) return;
  const std::vector<AcApDocument*> docs = openDocuments();
  AcApDocument* current = curDoc();
  for (AcApDocument* d : docs) d->cDoc();   // a window for each
  if (CView* view = acedGetAcadDwgView()) {
    CMDIChildWnd* child = DYNAMIC_DOWNCAST(CMDIChildWnd, view->GetParent());
    if (child && frame->MDIGetActive() != child) {
      const bool hadFocus = ::GetFocus() && (::GetFocus() == frame->GetSafeHwnd() || ::IsChild(frame->GetSafeHwnd(), ::GetFocus()));
      if (!child->IsZoomed()) child->MDIMaximize();
      frame->MDIActivate(child);
      if (hadFocus) view->SetFocus();
      view->Invalidate(FALSE);
    }
  }
  if (CZkTabBar* bar = tabBar()) bar->show(docs, current);
}

// ---- the menu bar ----------------------------------------------------------------------
namespace {
enum : UINT {
  kMenuFirst = 0x8100,
  kMenuNew = kMenuFirst,
  kMenuOpen,
  kMenuSave,
  kMenuSaveAs,
  kMenuExportSvg,
  kMenuExportPng,
  kMenuClose,
  kMenuExit,
  kMenuUndo,
  kMenuRedo,
  kMenuErase,
  kMenuZoomExtents,
  kMenuZoomWindow,
  kMenuPan,
  kMenuRegen,
  kMenuLast,
  // the command groups' commands, one id each, as the menus were made last
  kGroupFirst = 0x8200,
  kGroupLast = 0x8FFF
};
std::vector<std::wstring> g_groupCommands;   // by id - kGroupFirst
std::wstring g_groupsShown;                  // the groups and commands the menus show

bool isFrameCommand(UINT id) {
  return (id >= kMenuFirst && id < kMenuLast) || (id >= kGroupFirst && id < kGroupFirst + g_groupCommands.size());
}

// A command from the menu: typed as a person would, after an Escape that
// ends a command still prompting (a transparent one runs inside it).
void typeCommand(const std::wstring& name, bool transparent = false) {
  if (!zkEdActiveCommands().empty()) {
    if (transparent) {
      acedHostPostTyped(L"'" + name + L"\r");
      return;
    }
    acedHostPostTyped(L"\x1b");
  }
  acedHostPostTyped(name + L"\r");
}

void exportPicture(bool svg) {
  CFileDialog dlg(FALSE, svg ? L"svg" : L"png", nullptr, OFN_OVERWRITEPROMPT,
                  svg ? L"SVG picture (*.svg)|*.svg||" : L"PNG picture (*.png)|*.png||", acedGetAcadFrame());
  if (dlg.DoModal() != IDOK || !curDoc()) return;
  std::string err;
  if (!acgsRenderModelSpace(curDoc()->database(), ZkToUtf8(std::wstring((LPCTSTR)dlg.GetPathName())), err))
    acutPrintf(L"\nCannot export the picture: %ls", ZkFromUtf8(err).c_str());
}

void frameCommand(UINT id) {
  if (id >= kGroupFirst && id < kGroupFirst + g_groupCommands.size()) {
    typeCommand(g_groupCommands[id - kGroupFirst]);
    return;
  }
  switch (id) {
  case kMenuNew: typeCommand(L"NEW"); break;
  case kMenuOpen: typeCommand(L"OPEN"); break;
  case kMenuSave: typeCommand(L"QSAVE"); break;
  case kMenuSaveAs: typeCommand(L"SAVEAS"); break;
  case kMenuExportSvg: exportPicture(true); break;
  case kMenuExportPng: exportPicture(false); break;
  case kMenuClose: typeCommand(L"CLOSE"); break;
  case kMenuExit:
    if (CMDIFrameWnd* frame = acedGetAcadFrame()) frame->PostMessage(WM_CLOSE);
    break;
  case kMenuUndo: typeCommand(L"U"); break;
  case kMenuRedo: typeCommand(L"REDO"); break;
  case kMenuErase: typeCommand(L"ERASE"); break;
  case kMenuZoomExtents: typeCommand(L"ZOOM\rE", true); break;
  case kMenuZoomWindow: typeCommand(L"ZOOM\rW", true); break;
  case kMenuPan: typeCommand(L"PAN", true); break;
  case kMenuRegen: typeCommand(L"REGEN"); break;
  }
}

// The command groups of the suite and its plug-ins (every group but the
// host's own), the first registered first, each with its commands in the
// order they were added.
std::vector<std::pair<std::wstring, std::vector<const AcEdCommand*>>> suiteGroups() {
  std::vector<std::pair<std::wstring, std::vector<const AcEdCommand*>>> groups;
  AcEdCommandIterator* it = acedRegCmds->iterator();
  for (; !it->done(); it->next()) {
    const std::wstring group = it->commandGroup();
    if (group == L"ACAD_HOST") continue;
    if (groups.empty() || groups.back().first != group) groups.emplace_back(group, std::vector<const AcEdCommand*>());
    groups.back().second.push_back(it->command());
  }
  delete it;
  std::reverse(groups.begin(), groups.end());   // the iterator gives the last added group first
  return groups;
}

// The menu bar: the host's File, Edit and View, then a menu per command
// group, made again when groups come or go (a plug-in loaded or unloaded).
void refreshMenuBar(CMDIFrameWnd* frame, bool force) {
  const auto groups = suiteGroups();
  std::wstring shown;
  for (const auto& g : groups) {
    shown += g.first + L"\n";
    for (const AcEdCommand* c : g.second) shown += std::wstring(c->globalName()) + L" ";
  }
  if (!force && frame->GetMenu() && shown == g_groupsShown) return;
  g_groupsShown = shown;
  CMenu bar, file, edit, view;
  bar.CreateMenu(), file.CreatePopupMenu(), edit.CreatePopupMenu(), view.CreatePopupMenu();
  file.AppendMenu(MF_STRING, kMenuNew, L"&New");
  file.AppendMenu(MF_STRING, kMenuOpen, L"&Open...");
  file.AppendMenu(MF_STRING, kMenuSave, L"&Save");
  file.AppendMenu(MF_STRING, kMenuSaveAs, L"Save &As...");
  file.AppendMenu(MF_SEPARATOR);
  file.AppendMenu(MF_STRING, kMenuExportSvg, L"Export picture (&SVG)...");
  file.AppendMenu(MF_STRING, kMenuExportPng, L"Export picture (&PNG)...");
  file.AppendMenu(MF_SEPARATOR);
  file.AppendMenu(MF_STRING, kMenuClose, L"&Close");
  file.AppendMenu(MF_STRING, kMenuExit, L"E&xit");
  edit.AppendMenu(MF_STRING, kMenuUndo, L"&Undo");
  edit.AppendMenu(MF_STRING, kMenuRedo, L"&Redo");
  edit.AppendMenu(MF_SEPARATOR);
  edit.AppendMenu(MF_STRING, kMenuErase, L"&Erase");
  view.AppendMenu(MF_STRING, kMenuZoomExtents, L"Zoom &extents");
  view.AppendMenu(MF_STRING, kMenuZoomWindow, L"Zoom &window");
  view.AppendMenu(MF_STRING, kMenuPan, L"&Pan");
  view.AppendMenu(MF_SEPARATOR);
  view.AppendMenu(MF_STRING, kMenuRegen, L"&Regen");
  bar.AppendMenu(MF_POPUP, (UINT_PTR)file.Detach(), L"&File");
  bar.AppendMenu(MF_POPUP, (UINT_PTR)edit.Detach(), L"&Edit");
  bar.AppendMenu(MF_POPUP, (UINT_PTR)view.Detach(), L"&View");
  g_groupCommands.clear();
  for (const auto& g : groups) {
    CMenu menu;
    menu.CreatePopupMenu();
    for (const AcEdCommand* c : g.second) {
      if (kGroupFirst + g_groupCommands.size() > kGroupLast) break;
      menu.AppendMenu(MF_STRING, kGroupFirst + g_groupCommands.size(), c->localName());
      g_groupCommands.push_back(c->globalName());
    }
    bar.AppendMenu(MF_POPUP, (UINT_PTR)menu.Detach(), g.first.c_str());
  }
  CMenu* old = frame->GetMenu();
  HMENU oldMenu = old ? old->GetSafeHmenu() : nullptr;
  frame->SetMenu(&bar);
  bar.Detach();
  if (oldMenu) ::DestroyMenu(oldMenu);
  frame->DrawMenuBar();
}
// The frame made at its usual size is fitted into the screen's work area
// before it is maximised: un-maximised on a small screen it stays whole,
// its command pane on the screen. Too large, it takes most of the area,
// centred, leaving room for the desktop's own borders.
void fitRestoredFrame(CWnd* frame) {
  RECT work;
  if (frame->IsZoomed() || !::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;
  const int wide = work.right - work.left, high = work.bottom - work.top;
  if (wide <= 0 || high <= 0) return;
  CRect rc;
  frame->GetWindowRect(&rc);
  if (rc.left >= work.left && rc.top >= work.top && rc.right <= work.right && rc.bottom <= work.bottom) return;
  const int cx = std::min(rc.Width(), wide - wide / 10), cy = std::min(rc.Height(), high - high / 10);
  frame->MoveWindow(work.left + (wide - cx) / 2, work.top + (high - cy) / 2, cx, cy, FALSE);
}
}  // namespace

bool acedHostShowFrame() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame) return false;
  refreshMenuBar(frame, true);
  if (!frame->GetDlgItem(AFX_IDW_STATUS_BAR)) {
    CStatusBar* status = new CStatusBar;
    if (status->Create(frame)) {
      status->SetIndicators(nullptr, 1);
      status->m_bAutoDelete = TRUE;
    } else {
      delete status;
    }
  }
  zkEdRegisterViewCommands();
  startTabs(frame);
  zkEdSyncDrawingTabs();
  fitRestoredFrame(frame);
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  frame->RecalcLayout();
  if (CView* view = acedGetAcadDwgView()) view->SetFocus();
  acedHostRedrawView();
  return true;
}
