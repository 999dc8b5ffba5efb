#include "PravikGlobeInfo.h"

#include <acdocman.h>
#include <acedads.h>
#include <dbapserv.h>
#include <rxmfcapi.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <zkwin.h>

#include <ctime>
#include <vector>

#include "AcComOpr.h"
#include "AcDwgSet.h"
#include "AcOpr.h"
#include "AcSysFileOpr.h"
#include "CPPMessageBox.h"
#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "GlobeInfo.h"
#include "JGeometry.h"
#include "JSysVar.h"
#include "PravikEntry.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "WndOpr.h"
#include "ZkDocData.h"
#include "DlgTabPanel.h"
#include <wndscale.h>
#include <wndzk.h>

namespace {
// The suite's stroke fonts are found as CAD's own: their folder joins the
// support path (once), so text styles naming them and pictures find them.
void AddShxFontsToSupportPath() {
  CString folder = STDGlobeInfo()->GetShxsPath();
  folder.TrimRight(L"\\/");
  if (folder.IsEmpty() || GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) return;
  std::vector<ACHAR> buf(32768);
  CString path = acedGetEnv(L"ACAD", buf.data(), buf.size()) == RTNORM ? CString(buf.data()) : CString();
  CString lower = L";" + path + L";", wanted = L";" + folder + L";";
  lower.MakeLower();
  wanted.MakeLower();
  if (lower.Find(wanted) >= 0) return;
  if (!path.IsEmpty() && path.Right(1) != L";") path += L";";
  acedSetEnv(L"ACAD", path + folder);
}

const wchar_t* const kOpenFile = L"ZK_OPEN_X_FILE";
const wchar_t* const kSection = L"PravikGlobeInfo";
const wchar_t* const kClassBarKey = L"rcMainToolBar";
const wchar_t* const kFrameKey = L"rcAcadFrame";
const wchar_t* const kProduct = L"Zarnek For AutoCAD";
const wchar_t* const kVersion = L"3.1.60513";

CWnd* MainFrame() { return acedGetAcadFrame(); }
// At the end the frame the user closed is gone: none is made to be measured.
CWnd* LiveFrame() { return acedHostFrameIfMade(); }

bool HasWindow(CWnd* w) { return w && w->GetSafeHwnd(); }

void DestroyOwned(CWnd*& window, bool free) {
  CWnd* w = window;
  window = NULL;
  if (!w) return;
  if (w->GetSafeHwnd()) w->DestroyWindow();
  if (free) delete w;
}

int SysVar(const wchar_t* name) {
  int value = 0;
  CJSysVar::GetVar(name, value);
  return value;
}

// A rectangle's stored text is the drawing rectangle's text form with the
// four screen numbers in order; the drawing rectangle itself would refuse a
// screen rectangle (its top is above its bottom) and write nothing. The
// numbers are kept as at 96 dots an inch, the same at any resolution.
CString KeptText(const CRect& kept) {
  return JFormatNumber(kept.left) + L"," + JFormatNumber(kept.top) + L"," + JFormatNumber(kept.right) + L"," +
         JFormatNumber(kept.bottom);
}

CRect Kept(const CRect& rc) {
  return CRect(ZkLogicalFromScreen(rc.left), ZkLogicalFromScreen(rc.top), ZkLogicalFromScreen(rc.right),
               ZkLogicalFromScreen(rc.bottom));
}

CRect Shown(const CRect& kept) {
  return CRect(ZkScreenFromLogical(kept.left), ZkScreenFromLogical(kept.top), ZkScreenFromLogical(kept.right),
               ZkScreenFromLogical(kept.bottom));
}

CString RectToText(const CRect& rc) { return KeptText(Kept(rc)); }

bool TextToRect(const CString& text, CRect& rc) {
  JRect r;
  if (text.IsEmpty() || !r.SetDataByString(text)) return false;
  rc = Shown(CRect(r.GetCRect()));
  return true;
}

void OpenFileFunction() {
  CSTDGlobeInfo* base = STDGlobeInfo();
  CPravikGlobeInfo::OpenXFile(base->GetParameter(0), _wtoi(base->GetParameter(1)));
}

bool ModifiersMatch(int set) { return CWndOpr::ModKeysArePressed(set) != 0; }

bool Minimised(CWnd* frame) {
  WINDOWPLACEMENT place = {};
  place.length = sizeof place;
  return !HasWindow(frame) || !frame->GetWindowPlacement(&place) || place.showCmd == SW_SHOWMINIMIZED ||
         place.showCmd == SW_MINIMIZE || place.showCmd == SW_FORCEMINIMIZE;
}

// The top of the frame's client area on the screen: below its caption and menu bar.
int ClientTop(CWnd* frame) {
  CPoint top(0, 0);
  frame->ClientToScreen(&top);
  return top.y;
}

}  // namespace

// ---- the hooks' defaults: nothing is created ------------------------------
CPravikWindowHooks::~CPravikWindowHooks() {}
CWnd* CPravikWindowHooks::CreateClassBar(CWnd*) { return NULL; }
void CPravikWindowHooks::PrepareClassBar(CWnd*, int) {}
void CPravikWindowHooks::LoadClassBarPosition(CWnd*) {}
void CPravikWindowHooks::ActivateClassBar(CWnd*, int) {}
CWnd* CPravikWindowHooks::CreateTabPanel(CWnd*) { return NULL; }
void CPravikWindowHooks::SetTabPanelGroup(CWnd*, int) {}
void CPravikWindowHooks::RestoreAcadToolBars() {}
void CPravikWindowHooks::ExitFullScreen() {}
CWnd* CPravikWindowHooks::CreateProjDockBar(CWnd*) { return NULL; }
void CPravikWindowHooks::ShowProjDockBar(CWnd*, int) {}
CWnd* CPravikWindowHooks::GetProjFrame(CWnd*) { return NULL; }
void CPravikWindowHooks::RefreshProjCommands(CWnd*) {}
CWnd* CPravikWindowHooks::CreateOptionsFrame(CWnd*) { return NULL; }
void CPravikWindowHooks::RunConfigDialog(CWnd*) {}
CWnd* CPravikWindowHooks::OpenDwgPreview(CString) { return NULL; }

// ---- the global object ------------------------------------------------------
CPravikGlobeInfo::CPravikGlobeInfo()
    : m_hOldResource(NULL),
      m_pTabPanel(NULL),
      m_pReBar(NULL),
      m_bFullScreen(0),
      m_pAcadParent(NULL),
      m_nBarVirKey(81),
      m_nBarModKey(3),
      m_nFullVirKey(115),
      m_nFullModKey(4),
      m_nProFrmVirKey(50),
      m_nProFrmModKey(3),
      m_bDwgSettingDone(0),
      m_bWatchHook(0),
      m_rcAcadFrame(0, 0, 0, 0),
      m_rcClassBar(0, 0, 0, 0),
      m_bMoveClassBar(0),
      m_bLockPending(0),
      m_pHooks(NULL),
      m_bAnchoring(0),
      m_bClassBarOwed(0),
      m_bClassBarPlaceOwed(0) {}

CPravikGlobeInfo::~CPravikGlobeInfo() {}

void CPravikGlobeInfo::SetWindowHooks(CPravikWindowHooks* hooks) { m_pHooks = hooks; }

CPravikWindowHooks* CPravikGlobeInfo::WindowHooks() { return m_pHooks ? m_pHooks : PravikShellWindowHooks(); }

CString CPravikGlobeInfo::GetSettFile() { return STDGlobeInfo()->GetLocaPath() + L"Pravik.ini"; }

CString CPravikGlobeInfo::GetHelpFile() { return STDGlobeInfo()->GetHelpPath() + L"Zarnek.chm"; }

void CPravikGlobeInfo::Init() {
  CoInitialize(NULL);
  CAcComOpr::initialize();

  m_Language.m_sLangPath = STDGlobeInfo()->GetLangPath() + L"Pravik\\";
  CreateDirectoryW(m_Language.m_sLangPath, NULL);

  // Without a screen the shell's own class bar is owed until something asks
  // for it: it is a good part of a headless start and nobody sees it.
  if (SysVar(L"SYS_B_CLASSISTOOLBAR")) {
    if (MakesClassBarWhenAsked()) {
      m_bClassBarOwed = 1;
      CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR", 1);
    } else {
      OpenClassBar(-1);
    }
  }
  if (SysVar(L"SYS_B_STATUSTOOLBAR")) OpenPrjPanel();

  CDataFile sett(STDGlobeInfo()->GetSettFile());
  sett.GetData(L"FullScreen", L"IsFull", m_bFullScreen, m_bFullScreen);
  if (m_bFullScreen) {
    // The last run ended in full screen without closing: its tool bars back.
    WindowHooks()->RestoreAcadToolBars();
    m_bFullScreen = 0;
  }

  CJSysVar::GetVar(L"SYS_N_BARVIRKEY", m_nBarVirKey);
  CJSysVar::GetVar(L"SYS_N_BARMODKEY", m_nBarModKey);
  CJSysVar::GetVar(L"SYS_N_FULLVIRKEY", m_nFullVirKey);
  CJSysVar::GetVar(L"SYS_N_FULLMODKEY", m_nFullModKey);
  CJSysVar::GetVar(L"SYS_N_PROFRMVIRKEY", m_nProFrmVirKey);
  CJSysVar::GetVar(L"SYS_N_PROFRMMODKEY", m_nProFrmModKey);

  m_bWatchHook = acedRegisterWatchWinMsg(ClassBarWatchHook) ? 1 : 0;

  CFrameGlobeInfo* frame = FrameGlobeInfo();
  JLayer layer(L"尺寸标注", L"尺寸标注", 3, L"Continuous");
  layer.m_sLineTypeFile = L"acadiso.lin";
  frame->m_arrSysLayer.Add(layer);
  AddShxFontsToSupportPath();
  JFont font(L"尺寸标注", L"尺寸标注", L"Txt.shx", 2.5, 0.7);
  font.m_sBigFont = L"hztxt.shx";
  frame->m_arrSysFont.Add(font);
  frame->SaveDefaultValue();

  const CString bar = sett.GetData(kSection, kClassBarKey, CString());
  const CString acad = sett.GetData(kSection, kFrameKey, CString());
  if (!bar.IsEmpty() && !acad.IsEmpty()) {
    TextToRect(bar, m_rcClassBar);
    TextToRect(acad, m_rcAcadFrame);
    m_bLockPending = 1;
    if (m_bClassBarOwed)
      m_bClassBarPlaceOwed = 1;
    else
      PlaceClassBarAsSaved();
  }

  if (SysVar(L"SYS_B_PROFRM")) CreateProjDockBar(1);

  STDGlobeInfo()->AddFunction(kOpenFile, OpenFileFunction, 0);
}

void CPravikGlobeInfo::Close() {
  CWnd* frame = LiveFrame();
  // A bar never asked for is not made to be closed; its saved place against
  // the frame stays.
  if (m_bClassBarPlaceOwed && HasWindow(frame) && !Minimised(frame)) {
    CRect now;
    frame->GetWindowRect(&now);
    m_rcClassBar = CWndOpr::AnchorRect(m_rcAcadFrame, m_rcClassBar, m_rcClassBar.Width(), m_rcClassBar.Height(), now);
    m_rcAcadFrame = now;
  }
  m_bClassBarOwed = m_bClassBarPlaceOwed = 0;
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  // The bar is kept with the frame it was measured against: a bar that went
  // with the frame the user closed was recorded as it went.
  if (HasWindow(m_pClassBar.Made())) {
    CRect bar;
    m_pClassBar.Made()->GetWindowRect(&bar);
    KeepClassBarPlace(bar);
  } else if (m_rcAcadFrame.IsRectNull() && HasWindow(frame) && !Minimised(frame)) {
    frame->GetWindowRect(&m_rcAcadFrame);
  }
  sett.SetData(kSection, kClassBarKey, KeptText(KeptClassBar(m_rcClassBar, m_rcAcadFrame)));
  if (!m_rcAcadFrame.IsRectNull()) sett.SetData(kSection, kFrameKey, RectToText(m_rcAcadFrame));
  sett.SetData(L"FullScreen", L"IsFull", m_bFullScreen);
  if (acdbHostApplicationServices()->workingDatabase() && m_bFullScreen) WindowHooks()->ExitFullScreen();
  if (m_bWatchHook) {
    acedRemoveWatchWinMsg(ClassBarWatchHook);
    m_bWatchHook = 0;
  }
  DestroyOwned(m_pClassBar.MadeRef(), false);
  ClosePrjPanel();
  DestoryProjDockBar();
  CAcComOpr::uninitialize();
  CoUninitialize();
}

void CPravikGlobeInfo::InitDwgSetting() {
  if (m_bDwgSettingDone) return;
  m_bDwgSettingDone = 1;
  CStringArray folders;
  CAcComOpr::GetSupportPath(folders);
  CSTDGlobeInfo* base = STDGlobeInfo();
  base->m_arsShxFont.RemoveAll();
  base->m_arsBigFont.RemoveAll();
  for (INT_PTR i = 0; i < folders.GetSize(); i++) {
    CStringArray fonts, bigFonts;
    CString folder = folders[i];
    if (folder.IsEmpty()) continue;
    if (folder.Right(1) != L"\\" && folder.Right(1) != L"/") folder += L"\\";
    CAcSysFileOpr::EnumerateShxFonts(fonts, bigFonts, folder);
    base->m_arsShxFont.Append(fonts);
    base->m_arsBigFont.Append(bigFonts);
  }
  CAcDwgSet::ReadLineTypeFile(FrameGlobeInfo()->m_arrLineType, L"acadiso.lin");
  FrameGlobeInfo()->InitDwgSetting();
}

// ---- windows ------------------------------------------------------------------
CPravikClassBarSlot::operator CWnd*() const {
  if (!m_pWnd) PravikGlobeInfo()->MakeOwedClassBar();
  return m_pWnd;
}

bool CPravikGlobeInfo::MakesClassBarWhenAsked() { return !m_pHooks && !ZkOnScreen(); }

void CPravikGlobeInfo::PlaceClassBarAsSaved() {
  m_bMoveClassBar = 1;
  MSG msg = {};
  ClassBarWatchHook(&msg);
}

namespace {
// A bar made late leaves the keyboard where it is: at load the frame was
// made active after it, and it still is, or what the user went to since.
class KeepActiveWindow {
 public:
  KeepActiveWindow() : m_hWnd(::GetActiveWindow()) {}
  ~KeepActiveWindow() {
    if (m_hWnd && ::IsWindow(m_hWnd) && ::GetActiveWindow() != m_hWnd) ::SetActiveWindow(m_hWnd);
  }

 private:
  HWND m_hWnd;
};
}  // namespace

void CPravikGlobeInfo::MakeOwedClassBar() {
  if (!m_bClassBarOwed) return;
  m_bClassBarOwed = 0;
  KeepActiveWindow keep;
  // Made, the bar records where it is; the saved place read at load counts.
  const CRect savedBar = m_rcClassBar, savedFrame = m_rcAcadFrame;
  MakeClassBar(-1);
  if (HasWindow(m_pClassBar.Made())) m_pClassBar.Made()->ShowWindow(SW_RESTORE);
  if (m_bClassBarPlaceOwed) {
    m_bClassBarPlaceOwed = 0;
    m_rcClassBar = savedBar;
    m_rcAcadFrame = savedFrame;
    PlaceClassBarAsSaved();
  }
}

void CPravikGlobeInfo::MakeClassBar(int page) {
  CWnd* frame = MainFrame();
  CWnd*& made = m_pClassBar.MadeRef();
  if (made) return;
  {
    CPravikModelessResource resource;
    made = WindowHooks()->CreateClassBar(frame);
  }
  if (HasWindow(made)) {
    CRect bar, acad;
    made->GetWindowRect(&bar);
    if (HasWindow(frame)) {
      frame->GetWindowRect(&acad);
      const int w = bar.Width(), h = bar.Height();
      const int left = acad.right - (w + 300);
      // the desktop draws the frame's title above its client area: the bar stays off it
      made->MoveWindow(left, ClientTop(frame), w, h);
    }
    WindowHooks()->PrepareClassBar(made, page);
    RecordClassBar();
  }
}

void CPravikGlobeInfo::OpenClassBar(int page) {
  MakeOwedClassBar();
  CWnd* frame = MainFrame();
  MakeClassBar(page);
  if (HasWindow(m_pClassBar.Made())) m_pClassBar.Made()->ShowWindow(SW_RESTORE);
  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR", 1);
  if (HasWindow(frame)) frame->SetActiveWindow();
}

void CPravikGlobeInfo::CloseClassBar() {
  m_bClassBarOwed = m_bClassBarPlaceOwed = 0;
  if (HasWindow(m_pClassBar.Made())) DestroyOwned(m_pClassBar.MadeRef(), false);
}

void CPravikGlobeInfo::ResetToolbar() {
  m_bClassBarOwed = m_bClassBarPlaceOwed = 0;
  DestroyOwned(m_pClassBar.MadeRef(), false);
  if (SysVar(L"SYS_B_CLASSISTOOLBAR"))
    OpenClassBar(-1);
  else
    CloseClassBar();
}

void CPravikGlobeInfo::OpenPrjPanel() {
  CWnd* frame = MainFrame();
  CReBar* rebar = dynamic_cast<CReBar*>(m_pReBar);
  if (!m_pReBar && HasWindow(frame)) {
    CPravikModelessResource resource;
    rebar = new CReBar;
    if (rebar->Create(frame, RBS_FIXEDORDER, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
                      AFX_IDW_REBAR))
      m_pReBar = rebar;
    else {
      delete rebar;
      rebar = NULL;
    }
  }
  if (!m_pTabPanel) {
    CPravikModelessResource resource;
    m_pTabPanel = WindowHooks()->CreateTabPanel(frame);
    if (rebar && HasWindow(m_pTabPanel)) rebar->AddBar(m_pTabPanel, NULL, NULL, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
  }
  if (HasWindow(m_pReBar)) m_pReBar->ShowWindow(SW_SHOW);
  if (HasWindow(m_pTabPanel)) m_pTabPanel->ShowWindow(SW_SHOW);
  if (HasWindow(frame)) frame->SendMessage(WM_SIZE, SIZE_RESTORED, 0);
  CJSysVar::SetVar(L"SYS_B_STATUSTOOLBAR", 1);
}

void CPravikGlobeInfo::ClosePrjPanel() {
  DestroyOwned(m_pReBar, true);
  DestroyOwned(m_pTabPanel, false);
  CWnd* frame = LiveFrame();
  if (HasWindow(frame)) frame->SendMessage(WM_SIZE, SIZE_RESTORED, 0);
}

int CPravikGlobeInfo::CreateProjDockBar(int show) {
  CWnd* frame = MainFrame();
  if (!HasWindow(frame)) return 0;
  CJSysVar::SetVar(L"SYS_B_PROFRM", show);
  CWnd*& bar = PravikSecondGlobeInfo()->m_pProjDockBar;
  if (!bar) {
    CPravikModelessResource resource;
    bar = WindowHooks()->CreateProjDockBar(frame);
  }
  if (bar) WindowHooks()->ShowProjDockBar(bar, show);
  return 1;
}

int CPravikGlobeInfo::DestoryProjDockBar() {
  DestroyOwned(PravikSecondGlobeInfo()->m_pProjDockBar, true);
  return 1;
}

CWnd* CPravikGlobeInfo::GetProjFrame() {
  CWnd* bar = PravikSecondGlobeInfo()->m_pProjDockBar;
  return bar ? WindowHooks()->GetProjFrame(bar) : NULL;
}

// ---- per-drawing flags -----------------------------------------------------------
void CPravikGlobeInfo::SetAttViewTip(int on) {
  if (CZkDocData* data = PravikDocData()) data->m_bAttViewTip = on;
  if (CDlgTabPanel* panel = PravikTabPanel()) panel->m_btnDynView.SetCheck(on, TRUE);
}

int CPravikGlobeInfo::GetAttViewTip() {
  CZkDocData* data = PravikDocData();
  return data ? data->m_bAttViewTip : 0;
}

void CPravikGlobeInfo::SetAttViewDlg(int on) {
  if (CZkDocData* data = PravikDocData()) data->m_bAttViewDlg = on;
}

int CPravikGlobeInfo::GetAttViewDlg() {
  CZkDocData* data = PravikDocData();
  return data ? data->m_bAttViewDlg : 0;
}

void CPravikGlobeInfo::ToolTipViewON() {
  CZkDocData* data = PravikDocData();
  if (data && !data->m_pIPM) new CViewIPM(true, curDoc());
}

void CPravikGlobeInfo::ToolTipViewOFF() {
  CZkDocData* data = PravikDocData();
  if (!data || !data->m_pIPM) return;
  CViewIPM* monitor = data->m_pIPM;
  data->m_pIPM = NULL;
  // Taken out of the record first, so it leaves the drawing's monitors here.
  if (monitor->m_pDoc) monitor->m_pDoc->inputPointManager()->removePointMonitor(monitor);
  delete monitor;
}

void CPravikGlobeInfo::RefleshScaleDlg() {
  CDlgTabPanel* panel = PravikTabPanel();
  if (!panel) return;
  panel->m_cbDrawScale.SetWindowText(CStringOpr::TrimZero(CAcDwgSet::GetDrawScale(NULL), -1, 1));
  panel->m_cbPlotScale.SetWindowText(CStringOpr::TrimZero(CAcDwgSet::GetPlotScale(NULL), -1, 1));
}

// ---- watch hook ---------------------------------------------------------------
// The frame's rectangle no longer the one the bar was placed against (the
// desktop's sizes, moves and maximising come one by one, some long after the
// start): the bar follows while it is locked to the frame, else its place
// against the frame is what it is now.
bool CPravikGlobeInfo::FrameLeftClassBar(CWnd* frame) {
  if (!HasWindow(m_pClassBar.Made()) || !HasWindow(frame) || m_rcAcadFrame.IsRectNull()) return false;
  CRect now;
  frame->GetWindowRect(&now);
  if (now == m_rcAcadFrame || Minimised(frame)) return false;
  if (SysVar(L"SYS_B_CLASSISTOOLBAR_LOCK") == 1) return true;
  RecordClassBar();
  return false;
}

void CPravikGlobeInfo::RecordClassBar() {
  CWnd* frame = MainFrame();
  if (!HasWindow(m_pClassBar.Made()) || !HasWindow(frame) || Minimised(frame)) return;
  m_pClassBar.Made()->GetWindowRect(&m_rcClassBar);
  frame->GetWindowRect(&m_rcAcadFrame);
}

void CPravikGlobeInfo::KeepClassBarPlace(const CRect& bar) {
  m_rcClassBar = bar;
  CWnd* frame = LiveFrame();
  if (HasWindow(frame) && !Minimised(frame)) frame->GetWindowRect(&m_rcAcadFrame);
}

void CPravikGlobeInfo::ClassBarMoved() {
  m_bMoveClassBar = 0;
  if (!m_bAnchoring) RecordClassBar();
}

CRect CPravikGlobeInfo::BelowCaption(CRect bar, const CRect& frame, int clientTop) {
  const bool overFrame = bar.right > frame.left && bar.left < frame.right && bar.bottom > frame.top;
  if (overFrame && bar.top < clientTop) bar.OffsetRect(0, clientTop - bar.top);
  return bar;
}

// The next start reads back the bar's distances to the frame's edges it
// sticks to. Kept numbers at other resolutions than 96 dots an inch miss
// some screen pixels, so the bar's are chosen against the frame's as it
// comes back: a distance that comes back whole comes back the same at each
// start, and restarts never move the bar.
CRect CPravikGlobeInfo::KeptClassBar(const CRect& bar, const CRect& frame) {
  const CRect shown = Shown(Kept(frame));
  const int w = bar.Width(), h = bar.Height();
  const int x = CWndOpr::SticksRight(frame, bar, w) ? shown.right - (frame.right - bar.left) : shown.left + (bar.left - frame.left);
  const int y = CWndOpr::SticksBottom(frame, bar, h) ? shown.bottom - (frame.bottom - bar.top) : shown.top + (bar.top - frame.top);
  const int left = ZkLogicalFromScreen(x), top = ZkLogicalFromScreen(y);
  return CRect(left, top, left + ZkLogicalFromScreen(w), top + ZkLogicalFromScreen(h));
}

void CPravikGlobeInfo::ClassBarWatchHook(const MSG* msg) {
  if (msg) PravikGlobeInfo()->WatchMessage(msg);
}

void CPravikGlobeInfo::WatchMessage(const MSG* msg) {
  CWnd* frame = MainFrame();
  // Every message passes here: a bar still owed stays owed.
  CWnd* const classBar = m_pClassBar.Made();
  if (msg->message == WM_LBUTTONDOWN) {
    if (HasWindow(classBar) && SysVar(L"SYS_B_CLASSISTOOLBAR_LOCK") == 1 && HasWindow(frame)) {
      classBar->GetWindowRect(&m_rcClassBar);
      frame->GetWindowRect(&m_rcAcadFrame);
      m_bMoveClassBar = 1;
      m_bLockPending = 1;
    }
  } else if (m_bMoveClassBar || FrameLeftClassBar(frame)) {
    if (!Minimised(frame) && HasWindow(classBar)) {
      CRect bar, now;
      classBar->GetWindowRect(&bar);
      frame->GetWindowRect(&now);
      const CRect anchored = CWndOpr::AnchorRect(m_rcAcadFrame, m_rcClassBar, bar.Width(), bar.Height(), now);
      CRect rc = BelowCaption(anchored, now, ClientTop(frame));
      CWndOpr::MoveRectInWindow(rc);
      m_bAnchoring = 1;
      classBar->MoveWindow(&rc, TRUE);
      m_bAnchoring = 0;
      // Kept as anchored, before it was kept on the screen: the frame back
      // where it was brings the bar back where it was, and restarts add nothing.
      m_rcAcadFrame = now;
      m_rcClassBar = anchored;
    }
    m_bMoveClassBar = 0;
  }

  if (msg->message != WM_KEYDOWN) return;
  const WPARAM key = msg->wParam;
  if (key == 'A' && (GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_SHIFT) & 0x8000)) {
    if (HasWindow(m_pTabPanel)) {
      int pick = 0;
      CAcOpr::GetVar(L"PICKSTYLE", pick);
      const bool groups = pick == 1 || pick == 3;
      WindowHooks()->SetTabPanelGroup(m_pTabPanel, groups ? 0 : 1);
    }
  }
  if (static_cast<int>(key) == m_nBarVirKey && ModifiersMatch(m_nBarModKey)) {
    OpenClassBar(-1);
    if (HasWindow(m_pClassBar)) WindowHooks()->ActivateClassBar(m_pClassBar, 0);
  }
  if (static_cast<int>(key) == m_nProFrmVirKey && ModifiersMatch(m_nProFrmModKey)) {
    CWnd* project = GetProjFrame();
    CreateProjDockBar(PravikShownInHost(project) ? 0 : 1);
  }
  if (static_cast<int>(key) == m_nFullVirKey && ModifiersMatch(m_nFullModKey) && m_bFullScreen)
    WindowHooks()->ExitFullScreen();
}

// ---- files, help, dialogs ---------------------------------------------------------
int CPravikGlobeInfo::OpenXFile(CString path, int flag) {
  if (path.IsEmpty() || FrameIsProgramFile(path)) return 0;
  CString ext = CStringOpr::getExt(path);
  ext.MakeLower();
  if (ext == L".dwg") {
    if (flag == 1) {
      CPravikModelessResource resource;
      PravikGlobeInfo()->WindowHooks()->OpenDwgPreview(path);
      return 1;
    }
    CAcOpr::OpenDwg(path);
    return 1;
  }
  return CFrameGlobeInfo::OpenXFile(path, flag);
}

void CPravikGlobeInfo::OnMenuitemContent() {
  const CString help = GetHelpFile();
  if (PathFileExistsW(help)) {
    ShellExecuteW(NULL, L"open", help, NULL, NULL, SW_SHOW);
    return;
  }
  CString text;
  text.Format(L"找不到帮助文件：%s", static_cast<LPCWSTR>(help));
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void CPravikGlobeInfo::OnMenuitemWincfg() {
  CPravikModalResource resource;
  WindowHooks()->RunConfigDialog(MainFrame());
}

void CPravikGlobeInfo::OnMenuitemAbout() {
  CString caption, module;
  caption.Format(L"关于 %s", kProduct);
  module.Format(L"%s %s", kProduct, kVersion);
  // The maker's texts are settings of the install, neutral until set.
  CDataFile sett(GetSettFile());
  const CString company = sett.GetData(L"About", L"Company", CString(L"Zarnek"));
  const CString contact = sett.GetData(L"About", L"Contact", CString());
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  CString body;
  body.Format(L"<b>%s</b><br>Copyright (C) %d %s", static_cast<LPCWSTR>(module), local.tm_year + 1900,
              static_cast<LPCWSTR>(company));
  if (!contact.IsEmpty()) body += L"<br>" + contact;
  PPMSGBOXPARAMS params;
  CWnd* frame = MainFrame();
  params.hParentWnd = frame ? frame->GetSafeHwnd() : NULL;
  params.lpszText = body;
  params.lpszCaption = caption;
  params.dwStyle = MB_USERICON;
  params.hUserIcon = STDGlobeInfo()->GetCompanyIcon(-1);
  params.lpszModuleName = module;
  params.lpszCompanyName = company;
  params.nLine = 10;
  params.lpszButtonTexts = L"关 闭";
  CPPMessageBox::MessageBoxIndirectW(&params);
}
