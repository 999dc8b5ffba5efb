/*
 * Holds the state of a script run in one shared object and shows its progress in up to three
 * places: a progress control, a terminal bar and a window that opens once the run has lasted a
 * while. Reset puts the state back to its defaults, InitProgress stamps the start time,
 * StepProgress advances the bars that exist, and EndRun drops the run's pointers. The terminal bar
 * and the window are owned here. Pumping the window's messages can run handlers that re-enter this
 * object, so a window closed meanwhile is parked and deleted later.
 */
#include "RunningScript.h"

#include <ATLComTime.h>
#include <afxcmn.h>
#include <afxext.h>

#include "ProgressWnd.h"
#include "StringOpr.h"
#include "zkprogress.h"

namespace {
CRunningScript g_runningScript;

// A bar position moves only to multiples of 5 and wraps after 100; the step
// counter grows until the next multiple is reached.
void StepCounter(int pos, int& step, int& newPos, bool& set) {
  // From pos 0 and step 1, five calls give the sums 1 to 5; only the fifth sets the bar, to 5, and
  // puts step back to 1. From 100 the next sum, 101, becomes 0 and is set at once. newPos is
  // written even when set is false, so callers must test set.
  int sum = pos + step;
  if (sum > 100) sum = 0;
  set = sum % 5 == 0;
  newPos = sum;
  if (set)
    step = 1;
  else
    step++;
}

double NowWholeSeconds() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  st.wMilliseconds = 0;
  return (double)COleDateTime(st);
}
}  // namespace

CRunningScript& RunningScript() { return g_runningScript; }

CRunningScript::CRunningScript()
    : m_bRunning(0), m_pOutLines(nullptr), m_pFiles(nullptr), m_pCurScript(nullptr), m_pRunScript(nullptr),
      m_pWatch(nullptr), m_pProgress(nullptr), m_nCtrlStep(1), m_pStatusBar(nullptr), m_pOwner(nullptr), m_nWndStep(1),
      m_dDelay(1.5), m_dStartTime(-1.0), m_bWndAllowed(1), m_pReadBack(nullptr), m_pCurOut(nullptr), m_bWordWarned(0),
      m_bExcelWarned(0), m_pfnBreak(nullptr), m_pProgressWnd(nullptr), m_pTermProgress(nullptr), m_nTermPos(0),
      m_nTermStep(1), m_nPumping(0) {
  Reset();
  m_bRunning = 0;
}

CRunningScript::~CRunningScript() {
  // (Unloading at exit: a bar left on the terminal stays as it stood.)
  delete m_pTermProgress;
  m_pTermProgress = nullptr;
  CloseProgressWnd();
  // Comes after CloseProgressWnd, which may itself add a window to m_aClosed.
  for (CProgressWnd* closed : m_aClosed) delete closed;
}

void CRunningScript::CloseProgressWnd() {
  if (!m_pProgressWnd) return;
  CProgressWnd* wnd = m_pProgressWnd;
  // Cleared before DestroyWindow, so code reached through the closing messages already finds no
  // window.
  m_pProgressWnd = nullptr;
  wnd->DestroyWindow();
  // During a pump a member function of this window is still on the stack, so its deletion has to
  // wait.
  if (m_nPumping)
    m_aClosed.push_back(wnd);
  else
    delete wnd;
}

void CRunningScript::EndTermProgress() {
  if (!m_pTermProgress) return;
  ZkProgress* p = m_pTermProgress;
  m_pTermProgress = nullptr;
  p->Finish();
  delete p;
}

void CRunningScript::Reset() {
  EndTermProgress();
  m_sError.Empty();
  m_sCurPath.Empty();
  m_pOutLines = nullptr;
  m_pFiles = nullptr;
  m_pCurScript = nullptr;
  m_pRunScript = nullptr;
  m_pWatch = nullptr;
  m_pProgress = nullptr;
  m_nCtrlStep = 1;
  m_pStatusBar = nullptr;
  m_aLoaded.RemoveAll();
  CloseProgressWnd();
  m_nWndStep = 1;
  m_dDelay = 1.5;
  m_dStartTime = -1.0;
  m_bWndAllowed = 1;
  m_pReadBack = nullptr;
  m_pCurOut = nullptr;
  m_bWordWarned = 0;
  m_bExcelWarned = 0;
  m_sBarInfo.Empty();
}

// Unlike Reset, this keeps m_sError, m_sCurPath, m_aLoaded and m_sBarInfo, which stay readable
// after the run.
void CRunningScript::EndRun() {
  m_bRunning = 0;
  EndTermProgress();
  CloseProgressWnd();
  m_pOutLines = nullptr;
  m_pFiles = nullptr;
  m_pCurScript = nullptr;
  m_pRunScript = nullptr;
  m_pWatch = nullptr;
  m_pProgress = nullptr;
  m_pStatusBar = nullptr;
  m_pReadBack = nullptr;
  m_pCurOut = nullptr;
  m_dStartTime = -1.0;
}

void CRunningScript::InitProgress() {
  if (m_pProgress && m_pProgress->GetSafeHwnd()) m_pProgress->SetRange(0, 100);
  m_dStartTime = NowWholeSeconds();
  EndTermProgress();
  CString what = L"running " + (m_sCurPath.IsEmpty() ? CString(L"script") : m_sCurPath);
  m_pTermProgress = new ZkProgress(std::wstring((const wchar_t*)what), 0);
  m_nTermPos = 0;
  m_nTermStep = 1;
}

void CRunningScript::StepProgress() {
  if (m_pProgress && m_pProgress->GetSafeHwnd()) {
    int pos;
    bool set;
    StepCounter(m_pProgress->GetPos(), m_nCtrlStep, pos, set);
    if (set) m_pProgress->SetPos(pos);
  }

  if (m_pTermProgress) {
    int pos;
    bool set;
    StepCounter(m_nTermPos, m_nTermStep, pos, set);
    if (set) m_nTermPos = pos;
    m_pTermProgress->Update(m_nTermPos / 100.0);
  }

  const double now = NowWholeSeconds();
  // The times are in days, so one second counts as about 1.16 here: with the delay of 1.5 one
  // second is too short and two (2.31) are enough. A start time of -1 means that no run is being
  // timed.
  const bool due = m_dStartTime > 0.0001 && (now - m_dStartTime) * 100000.0 > m_dDelay && m_bWndAllowed == 1;
  if (due && !m_pProgressWnd) {
    CProgressWnd* wnd = new CProgressWnd(m_pOwner, L"执行 Quennit...", FALSE);
    // The member is set only when both calls succeed; otherwise the next due step tries again.
    if (wnd->GetSafeHwnd() && wnd->GoModal(L"Progress", FALSE)) {
      wnd->SetRange(0, 100, 1);
      m_pProgressWnd = wnd;
    } else {
      delete wnd;
    }
  } else if (!due && m_pProgressWnd) {
    CloseProgressWnd();
  }

  if (m_pProgressWnd) {
    int pos;
    bool set;
    StepCounter(m_pProgressWnd->GetPos(), m_nWndStep, pos, set);
    if (set) m_pProgressWnd->SetPos(pos);
    PeekAndPump();
  }
}

void CRunningScript::PeekAndPump() {
  if (!m_pProgressWnd) return;
  CProgressWnd* wnd = m_pProgressWnd;
  m_nPumping++;
  wnd->PeekAndPump(TRUE);
  // Pumps can nest, and only the outermost may delete, since an inner one returns into a window
  // that is still pumping.
  if (--m_nPumping == 0) {
    for (CProgressWnd* closed : m_aClosed) delete closed;
    m_aClosed.clear();
  }
  // A handler run by the pump may have ended the run and closed the window.
  if (m_pProgressWnd && m_pProgressWnd->Cancelled() && m_pfnBreak) m_pfnBreak();
}

void CRunningScript::SetBarInfo(CString text) {
  m_sBarInfo = L"执行..." + text;
  if (m_pStatusBar) m_pStatusBar->SetPaneText(1, m_sBarInfo);
  if (m_pProgressWnd) m_pProgressWnd->SetText(m_sBarInfo);
}

CString CRunningScript::GetAbsolutePath(CString path) const { return CStringOpr::GetAbsolutePath(path, m_sCurPath); }
