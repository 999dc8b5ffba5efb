// The host's main frame and drawing view, and the typed input that reaches
// the main window as messages (queued, run at the next idle point).
#include "rxmfcapi.h"   // the window layer first: the ADS headers define X, Y and Z
#include <deque>
#include "dbimpl.h"
#include "edimpl.h"

namespace {
std::wstring g_typing;               // the command line's keyboard buffer
std::deque<std::wstring> g_queued;   // typed lines waiting for an idle point

class CZkDwgView : public CView {
 public:
  void OnDraw(CDC*) override {}
};

class CZkAcadFrame : public CMDIFrameWnd {
 public:
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CZkAcadFrame, CMDIFrameWnd)
  ON_WM_COPYDATA()
  ON_WM_CHAR()
END_MESSAGE_MAP()

BOOL CZkAcadFrame::OnCopyData(CWnd*, COPYDATASTRUCT* cds) {
  if (!cds || cds->dwData != 1 || !cds->lpData) return FALSE;
  // Wide characters ending in a zero; cbData counts two bytes a character.
  const wchar_t* p = static_cast<const wchar_t*>(cds->lpData);
  size_t most = cds->cbData / 2;
  std::wstring text;
  for (size_t i = 0; i < most && p[i]; ++i) text += p[i];
  acedHostPostTyped(text);
  return TRUE;
}
void CZkAcadFrame::OnChar(UINT nChar, UINT, UINT) { acedHostPostTyped(std::wstring(1, (wchar_t)nChar)); }

struct Windows {
  CControlBar* cmdBar = nullptr;
  CWnd* cmdDock = nullptr;
  CWnd* cmdLine = nullptr;
  CZkAcadFrame* frame = nullptr;
  CMDIChildWnd* child = nullptr;
  CZkDwgView* view = nullptr;
};
Windows& windows() {
  static Windows w;
  if (w.frame && ::IsWindow(w.frame->GetSafeHwnd())) return w;
  // Made (again, if someone destroyed them) when first asked for.
  w.frame = new CZkAcadFrame;
  if (!w.frame->Create(nullptr, L"AutoCAD", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1280, 1024))) {
    delete w.frame;
    w.frame = nullptr;
    return w;
  }
  // The frame is the application's main window when the program has no other.
  if (CWinThread* t = AfxGetThread())
    if (!AfxGetMainWnd()) t->m_pMainWnd = w.frame;
  w.child = new CMDIChildWnd;
  if (w.child->Create(nullptr, L"Drawing", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, w.frame)) {
    w.child->MDIMaximize();
    w.view = new CZkDwgView;
    CRect rc;
    w.child->GetClientRect(&rc);
    if (w.view->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rc, w.child, 0xE900 /* AFX_IDW_PANE_FIRST */)) {
      w.child->SetActiveView(w.view);
      w.frame->SetActiveView(w.view);
    }
  }
  // The command line docked at the bottom: bar, dock window, command line.
  w.cmdBar = new CControlBar;
  w.cmdDock = new CWnd;
  w.cmdLine = new CWnd;
  if (!w.cmdBar->CreateEx(0, nullptr, L"Command Line", WS_CHILD | WS_VISIBLE, CRect(0, 900, 1280, 1000), w.frame, 0xE81B) ||
      !w.cmdDock->CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, 100), w.cmdBar, 1) ||
      !w.cmdLine->CreateEx(0, nullptr, L"Command Line", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, 100), w.cmdDock, 1)) {
    w.cmdLine = nullptr;
  }
  return w;
}
}  // namespace

CWnd* acedGetAcadDockCmdLine() {
  Windows& w = windows();
  return w.cmdLine && ::IsWindow(w.cmdLine->GetSafeHwnd()) ? w.cmdLine : nullptr;
}

CMDIFrameWnd* acedGetAcadFrame() { return windows().frame; }
HWND adsw_acadMainWnd() {
  CMDIFrameWnd* f = acedGetAcadFrame();
  return f ? f->GetSafeHwnd() : nullptr;
}
CView* acedGetAcadDwgView() {
  AcApDocument* doc = curDoc();
  if (!doc) return nullptr;
  Windows& w = windows();
  if (!w.view || !::IsWindow(w.view->GetSafeHwnd())) return nullptr;
  w.child->SetWindowText(doc->docTitle());   // the view shows the current drawing
  return w.view;
}

void acedHostPostTyped(const std::wstring& text) {
  // CR LF is one Enter: a second, empty line would repeat the last command.
  static bool afterCR = false;
  for (wchar_t c : text) {
    const bool lfOfCRLF = c == 10 && afterCR;
    afterCR = c == 13;
    if (lfOfCRLF) continue;
    if (c == 27) {
      g_typing.clear();
      g_queued.push_back(L"ESC");
    } else if (c == 13 || c == 10) {
      g_queued.push_back(g_typing);
      g_typing.clear();
    } else if (c == 8) {
      if (!g_typing.empty()) g_typing.pop_back();
    } else if (c >= 32 || c == 9) {
      g_typing += c == 9 ? L' ' : c;
    }
  }
}
int acedHostQueuedInput() { return (int)g_queued.size(); }

int acedHostIdle() {
  ZkPumpMessages();
  int n = (int)g_queued.size();
  // In front of the typed input, first queued first.
  while (!g_queued.empty()) {
    zkEdPushFront(g_queued.back());
    g_queued.pop_back();
  }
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
