// Frame windows (see wndframe.h for the ownership rule).
#include <algorithm>
#include <vector>
#include "wndframe.h"
#include "afxstatbar.h"
#include "wndimpl.h"
#include "zkframeleast.h"
#include "zkprogramend.h"
#include <climits>
#include <map>
#include <wndscale.h>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CCreateContext::CCreateContext()
    : m_pNewViewClass(NULL), m_pCurrentDoc(NULL), m_pNewDocTemplate(NULL), m_pLastView(NULL), m_pCurrentFrame(NULL) {}

// --- ownership ----------------------------------------------------------------------------------
namespace {
// A frame's title: the first line of its resource string.
CString FrameTitle(UINT nIDResource) {
  CString title;
  title.LoadString(nIDResource);
  int nl = title.Find(L'\n');
  return nl >= 0 ? title.Left(nl) : title;
}
std::multimap<const CFrameWnd*, CFrameWnd**>& Watchers() {
  static std::multimap<const CFrameWnd*, CFrameWnd**> m;
  return m;
}
// Clears every pointer watching the frame (once).
void FrameGone(CFrameWnd* f) {
  auto& w = Watchers();
  auto range = w.equal_range(f);
  for (auto it = range.first; it != range.second; ++it) *it->second = NULL;
  w.erase(range.first, range.second);
}
}  // namespace

void ZkWatchFrame(CFrameWnd* pFrame, CFrameWnd** ppFrame) {
  if (!ppFrame) return;
  ZkUnwatchFrame(ppFrame);
  *ppFrame = pFrame;
  if (pFrame) Watchers().emplace(pFrame, ppFrame);
}

void ZkUnwatchFrame(CFrameWnd** ppFrame) {
  auto& w = Watchers();
  for (auto it = w.begin(); it != w.end();) it = it->second == ppFrame ? w.erase(it) : std::next(it);
}

// --- layout ------------------------------------------------------------------------------------------
namespace {
// Where each frame's last layout left room for a pane (in its client part),
// for the least size of a frame that shows none yet.
std::map<HWND, CRect>& LeftOvers() {
  static std::map<HWND, CRect> m;
  return m;
}

// Each child bar in the id range takes its side of the client area (in
// z-order); the left-over pane gets what remains.
void RepositionBars(CWnd* parent, UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver) {
  AFX_SIZEPARENTPARAMS layout{};
  parent->GetClientRect(&layout.rect);
  layout.bStretch = TRUE;
  HWND leftOver = NULL;
  for (HWND h = ::GetWindow(parent->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    UINT id = (UINT)::GetDlgCtrlID(h);
    if (id == nIDLeftOver) leftOver = h;
    else if (id >= nIDFirst && id <= nIDLast) ::SendMessageW(h, WM_SIZEPARENT, 0, (LPARAM)&layout);
  }
  CRect rc = layout.rect;
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  LeftOvers()[parent->m_hWnd] = rc;
  if (leftOver) ::MoveWindow(leftOver, rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
}
}  // namespace

// --- the least size of a frame's layout ------------------------------------------------------------------
CSize ZkLeastSizeOf(HWND h) {
  MINMAXINFO mmi{};
  if (h) ::SendMessageW(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  return CSize(std::max<LONG>(0, mmi.ptMinTrackSize.x), std::max<LONG>(0, mmi.ptMinTrackSize.y));
}

void ZkLeastAround(HWND outer, HWND inner, MINMAXINFO* mmi) {
  if (!outer || !inner || !mmi) return;
  const CSize least = ZkLeastSizeOf(inner);
  CRect o, i;
  ::GetWindowRect(outer, &o);
  ::GetWindowRect(inner, &i);
  if (least.cx > 0) mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, least.cx + o.Width() - i.Width());
  if (least.cy > 0) mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, least.cy + o.Height() - i.Height());
}

void ZkFrameLeastSize(CFrameWnd* frame, CSize pane, MINMAXINFO* mmi) {
  if (!frame || !frame->GetSafeHwnd() || !mmi || frame->IsIconic()) return;
  CRect window;
  frame->GetWindowRect(&window);
  if (window.IsRectEmpty()) return;
  CMDIFrameWnd* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, frame);
  int roomX = INT_MAX, roomY = INT_MAX;  // what the frame may lose across and down
  bool paneSeen = false;
  for (HWND h = ::GetWindow(frame->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(h)) continue;
    CRect r;
    ::GetWindowRect(h, &r);
    if ((mdi && h == mdi->m_hWndMDIClient) || (UINT)::GetDlgCtrlID(h) == AFX_IDW_PANE_FIRST) {
      paneSeen = true;
      const CSize own = ZkLeastSizeOf(h);
      roomX = std::min<int>(roomX, r.Width() - std::max<int>(pane.cx, own.cx));
      roomY = std::min<int>(roomY, r.Height() - std::max<int>(pane.cy, own.cy));
      continue;
    }
    CControlBar* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(h));
    if (!bar) continue;
    const DWORD side = bar->GetBarStyle() & CBRS_ALIGN_ANY;
    const bool along = (side & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    CSize least = ZkLeastSizeOf(h);
    if (bar->IsDockBar()) {
      // each row of its bars one after the other along its side, with the
      // gaps between them; the longest row
      std::map<int, std::pair<int, int>> rows;  // by where the row starts across: its end, what its bars may lose
      for (HWND b = ::GetWindow(h, GW_CHILD); b; b = ::GetWindow(b, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(b)) continue;
        const CSize one = ZkLeastSizeOf(b);
        if ((along ? one.cx : one.cy) <= 0) continue;
        CRect at;
        ::GetWindowRect(b, &at);
        std::pair<int, int>& row = rows[along ? at.top : at.left];
        row.first = std::max<int>(row.first, along ? at.right - r.left : at.bottom - r.top);
        row.second += along ? at.Width() - one.cx : at.Height() - one.cy;
      }
      least = CSize(0, 0);
      for (const auto& row : rows) {
        LONG& length = along ? least.cx : least.cy;
        length = std::max<LONG>(length, row.second.first - row.second.second);
      }
    }
    if (along && least.cx > 0) roomX = std::min<int>(roomX, r.Width() - least.cx);
    else if (!along && side && least.cy > 0) roomY = std::min<int>(roomY, r.Height() - least.cy);
  }
  // no pane shown yet (a tabbed frame before its first tab): the room the
  // layout leaves for one
  const auto left = LeftOvers().find(frame->m_hWnd);
  if (!paneSeen && !mdi && left != LeftOvers().end()) {
    roomX = std::min<int>(roomX, left->second.Width() - pane.cx);
    roomY = std::min<int>(roomY, left->second.Height() - pane.cy);
  }
  if (roomX != INT_MAX) mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, window.Width() - roomX);
  if (roomY != INT_MAX) mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, window.Height() - roomY);
  // Never more than the desktop's work area: a frame taller than the screen
  // would open with its bottom out of reach, where its panes that scroll
  // (the project panel) would never need to.
  RECT work{0, 0, 0, 0};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  if (work.right > work.left) mmi->ptMinTrackSize.x = std::min<LONG>(mmi->ptMinTrackSize.x, work.right - work.left);
  if (work.bottom > work.top) mmi->ptMinTrackSize.y = std::min<LONG>(mmi->ptMinTrackSize.y, work.bottom - work.top);
}

// --- CFrameWnd ----------------------------------------------------------------------------------------
namespace {
// Every frame's least size unless it answers WM_GETMINMAXINFO itself: its
// bars whole, its pane at its own least size and never without room for a
// few lines and its scroll bars. A floating bar's small frame follows its
// bar instead.
void FrameLeast(CFrameWnd* frame, MINMAXINFO* mmi) {
  if (!mmi || frame->IsKindOf(RUNTIME_CLASS(CMiniFrameWnd))) return;
  const int room = ZkScreenFromLogical(64);
  ZkFrameLeastSize(frame, CSize(room, room), mmi);
}
}  // namespace

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_SETFOCUS()
  ZK_ON_MSG(WM_GETMINMAXINFO, FrameLeast(p, (MINMAXINFO*)c.lParam); return 0;)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
  ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageString)
  ON_MESSAGE(WM_RECALCPARENT, &CFrameWnd::OnRecalcParent)
  ON_MESSAGE(WM_MENUSELECT, &CFrameWnd::OnMenuSelectMsg)
  ON_WM_INITMENUPOPUP()
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, &CFrameWnd::OnBarCheck)
  ON_COMMAND_EX(ID_VIEW_REBAR, &CFrameWnd::OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CFrameWnd::OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_REBAR, &CFrameWnd::OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
    : m_bAutoDelete(TRUE), m_hMenuDefault(NULL), m_hAccelTable(NULL), m_dwPromptContext(0), m_bAutoMenuEnable(TRUE),
      m_nIdleFlags(0), m_nIDHelp(0), m_pViewActive(NULL), m_hWndViewActive(NULL), m_pFloatingFrames(NULL), m_bCreating(FALSE) {
}

CFrameWnd::~CFrameWnd() {
  FrameGone(this);
}

namespace {
// A pop-up frame that leaves its place to the system opens centred on its
// owner (else the program's main window, else the work area) and wholly on
// the work area: the screen's corner would put it over the owner's title
// and menu bar.
RECT CentredOnOwner(CWnd* owner, int cx, int cy) {
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  HWND over = owner ? ZkRoot(owner->GetSafeHwnd()) : nullptr;
  if (!over)
    if (CWnd* main = AfxGetMainWnd()) over = main->GetSafeHwnd();
  RECT area = work;
  if (over && ::IsWindowVisible(over) && !::IsIconic(over)) ::GetWindowRect(over, &area);
  int x = (area.left + area.right) / 2 - cx / 2, y = (area.top + area.bottom) / 2 - cy / 2;
  if (work.right > work.left) {
    x = std::max<int>(work.left, std::min<int>(x, work.right - cx));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - cy));
  }
  return RECT{x, y, x + cx, y + cy};
}
}  // namespace

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = AFX_WNDFRAMEORVIEW;
  // A title with the document puts the document's name first.
  if (cs.style & FWS_ADDTOTITLE) cs.style |= FWS_PREFIXTITLE;
  return CWnd::PreCreateWindow(cs);
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  RECT rc = rect;
  if (rc.left == CW_USEDEFAULT) {
    // 1024 x 768 as at 96 dots an inch, the same look on any screen, within the work area
    RECT work{0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int cx = ZkScreenFromLogical(1024), cy = ZkScreenFromLogical(768);
    if (work.right > work.left) cx = std::min<int>(cx, work.right - work.left);
    if (work.bottom > work.top) cy = std::min<int>(cy, work.bottom - work.top);
    rc = CRect(0, 0, cx, cy);
    if (!(dwStyle & WS_CHILD)) rc = CentredOnOwner(pParentWnd, rc.right, rc.bottom);
  }
  m_strTitle = lpszWindowName ? lpszWindowName : L"";
  HMENU menu = NULL;
  if (lpszMenuName) {
    menu = ::LoadMenuW(AfxFindResourceHandle(lpszMenuName, RT_MENU), lpszMenuName);
  }
  m_bCreating = TRUE;
  BOOL ok = CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rc.left, rc.top, rc.right - rc.left,
                     rc.bottom - rc.top, pParentWnd ? pParentWnd->GetSafeHwnd() : NULL,
                     (dwStyle & WS_CHILD) ? NULL : menu, (LPVOID)pContext);
  m_bCreating = FALSE;
  if (ok) {
    if (menu && !(dwStyle & WS_CHILD)) m_hMenuDefault = menu;
    return TRUE;
  }
  if (menu) ::DestroyMenu(menu);
  // A frame that failed to load goes (its window, if one was made, is gone).
  FrameGone(this);
  if (m_bAutoDelete) delete this;
  return FALSE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  // The title is the frame's before creation, so a title set while the
  // frame creates itself stays.
  const CString title = FrameTitle(nIDResource);
  m_strTitle = title;
  if (!Create(NULL, title, dwDefaultStyle, rectDefault, pParentWnd,
              nIDResource ? MAKEINTRESOURCE(nIDResource) : NULL, 0, pContext))
    return FALSE;  // deleted when it auto-deletes
  if (nIDResource)
    m_hAccelTable = ::LoadAcceleratorsW(AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), RT_ACCELERATOR),
                                        MAKEINTRESOURCE(nIDResource));
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  OnUpdateFrameTitle(TRUE);
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  CCreateContext* ctx = (CCreateContext*)lpcs->lpCreateParams;
  if (!OnCreateClient(lpcs, ctx)) return -1;
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) {
    if (!CreateView(pContext, AFX_IDW_PANE_FIRST)) return FALSE;
  }
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  if (!pContext || !pContext->m_pNewViewClass) return NULL;
  CWnd* view = DYNAMIC_DOWNCAST(CWnd, pContext->m_pNewViewClass->CreateObject());
  if (!view) return NULL;
  BOOL isView = view->IsKindOf(RUNTIME_CLASS(CView));
  if (!view->Create(NULL, NULL, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) {
    if (!isView) delete view;  // a view deletes itself when it fails
    return NULL;
  }
  return view;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  CView* view = GetActiveView();
  if (!view) {
    CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    if (pane && pane->IsKindOf(RUNTIME_CLASS(CView))) {
      view = (CView*)pane;
      SetActiveView(view, FALSE);
    }
  }
  if (bMakeVisible) {
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (view) view->OnActivateView(TRUE, view, view);
  }
  OnUpdateFrameTitle(TRUE);
  if (bMakeVisible) {
    CWinApp* app = AfxGetApp();
    ActivateFrame(app && app->m_pMainWnd == this ? app->m_nCmdShow : -1);
  }
  (void)pDoc;
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

CView* CFrameWnd::GetActiveView() const {
  // A view destroyed behind the frame's back is not given out.
  if (!m_pViewActive || !m_hWndViewActive || CWnd::FromHandlePermanent(m_hWndViewActive) != (CWnd*)m_pViewActive) return NULL;
  return m_pViewActive;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = GetActiveView();
  if (old == pViewNew && m_pViewActive == pViewNew) return;
  m_pViewActive = pViewNew;
  m_hWndViewActive = pViewNew ? pViewNew->GetSafeHwnd() : NULL;
  if (bNotify) {
    if (old) old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
  }
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* v = GetActiveView();
  return v ? v->GetDocument() : NULL;
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1) nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
  ShowWindow(nCmdShow);
  BringWindowToTop();
}

void CFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd) return;
  RepositionBars(this, 0, 0xFFFF, AFX_IDW_PANE_FIRST);
  // A view that is not the pane (made before the layout knew it) still fills the rest.
  CView* v = GetActiveView();
  if (v && v->GetParent() == this && (UINT)v->GetDlgCtrlID() != AFX_IDW_PANE_FIRST &&
      !GetDescendantWindow(AFX_IDW_PANE_FIRST, FALSE)) {
    CRect rc;
    GetClientRect(&rc);
    v->MoveWindow(&rc);
  }
}

void CFrameWnd::OnSize(UINT nType, int, int) {
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

LRESULT CFrameWnd::OnRecalcParent(WPARAM, LPARAM) {
  RecalcLayout();
  return 0;
}

void CFrameWnd::OnSetFocus(CWnd*) {
  CView* v = GetActiveView();
  if (v) v->SetFocus();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!m_hWnd) return;
  if ((GetStyle() & FWS_ADDTOTITLE) == 0) return;
  CDocument* doc = GetActiveDocument();
  if (!doc) {
    CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    if (pane && pane->IsKindOf(RUNTIME_CLASS(CView))) doc = ((CView*)pane)->GetDocument();
  }
  if (bAddToTitle && doc)
    UpdateFrameTitleForDocument(doc->GetTitle());
  else
    UpdateFrameTitleForDocument(NULL);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName) {
  // "Document - Application", or the document first with FWS_PREFIXTITLE off.
  CString text;
  if (lpszDocName && *lpszDocName) {
    if (GetStyle() & FWS_PREFIXTITLE)
      text.Format(L"%s - %s", lpszDocName, (LPCTSTR)m_strTitle);
    else
      text.Format(L"%s - %s", (LPCTSTR)m_strTitle, lpszDocName);
  } else {
    text = m_strTitle;
  }
  CString now;
  GetWindowText(now);
  if (now != text) SetWindowText(text);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
  // The prompt is the command's string up to its "\n" (the tool tip follows).
  rMessage.Empty();
  CString s;
  if (nID && s.LoadString(nID)) {
    int nl = s.Find(L'\n');
    rMessage = nl >= 0 ? s.Left(nl) : s;
  }
}

CWnd* CFrameWnd::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE); }

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  CWnd* bar = GetMessageBar();
  CString text;
  if (lParam) {
    text = (LPCTSTR)lParam;
  } else if (wParam) {
    GetMessageString((UINT)wParam, text);
  }
  if (bar) {
    if (CStatusBar* sb = DYNAMIC_DOWNCAST(CStatusBar, bar)) sb->SetPaneText(0, text);
    else bar->SetWindowText(text);
  }
  return 0;
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) { SendMessage(WM_SETMESSAGESTRING, 0, (LPARAM)lpszText); }
void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, (WPARAM)nID); }

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU) {
  if (nFlags == 0xFFFF) SendMessage(WM_SETMESSAGESTRING, (WPARAM)AFX_IDS_IDLEMESSAGE);
  else if (!(nFlags & (MF_SEPARATOR | MF_POPUP))) SendMessage(WM_SETMESSAGESTRING, (WPARAM)nItemID);
}

LRESULT CFrameWnd::OnMenuSelectMsg(WPARAM wParam, LPARAM lParam) {
  OnMenuSelect(LOWORD(wParam), HIWORD(wParam), (HMENU)lParam);
  return 0;
}

void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu) {
  if (bSysMenu || !pMenu) return;
  CCmdUI state;
  state.m_pMenu = pMenu;
  state.m_nIndexMax = pMenu->GetMenuItemCount();
  for (UINT i = 0; i < state.m_nIndexMax; ++i) {
    UINT id = pMenu->GetMenuItemID((int)i);
    if (id == 0 || id == (UINT)-1) continue;  // separators and popups
    state.m_nIndex = i;
    state.m_nID = id;
    state.m_pSubMenu = NULL;
    // commands without a handler are greyed, system commands left alone
    state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
  }
}

BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  NMHDR* hdr = (NMHDR*)lParam;
  if (hdr && hdr->code == TTN_NEEDTEXTW) {
    NMTTDISPINFOW* tt = (NMTTDISPINFOW*)hdr;
    CString s;
    UINT id = (UINT)hdr->idFrom;
    if (id && s.LoadString(id)) {
      int nl = s.Find(L'\n');
      CString tip = nl >= 0 ? s.Mid(nl + 1) : s;
      wcsncpy(tt->szText, tip, 79);
      tt->szText[79] = 0;
      tt->lpszText = tt->szText;
    }
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CWnd::OnNotify(wParam, lParam, pResult);
}

HACCEL CFrameWnd::GetDefaultAccelerator() { return m_hAccelTable; }

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable &&
      ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg))
    return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A menu command ends the menu prompt in the message bar.
  return CWnd::OnCommand(wParam, lParam);
}

namespace {
thread_local HWND g_routingFrame = nullptr;
}

HWND ZkRoutingFrame() { return IsWindow(g_routingFrame) ? g_routingFrame : nullptr; }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // a dialog the command opens without a parent is owned by this frame, not the main window
  struct Routing {
    HWND was;
    explicit Routing(HWND h) : was(g_routingFrame) { g_routingFrame = h; }
    ~Routing() { g_routingFrame = was; }
  } routing(m_hWnd);
  // The active view (and through it the document) first, then the frame, then the application.
  CView* v = GetActiveView();
  if (v && v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnClose() {
  HWND self = m_hWnd;
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) return;  // a cancelled or failed save keeps the frame
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // the frame's own document has answered already
    if (!doc && !app->SaveAllModified()) return;
    // The program ends with its main window: its other windows answer first.
    if (!ZkOtherWindowsLetTheProgramEnd(self)) return;
    app->CloseAllDocuments(FALSE);
    if (!::IsWindow(self)) return;  // the documents took the frame with them
    doc = GetActiveDocument();
  }
  if (doc) doc->PreCloseFrame(this);
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  LeftOvers().erase(m_hWnd);
  DestroyDockBars();
  CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy() {
  m_pViewActive = NULL;
  m_hWndViewActive = NULL;
  if (CWinThread* t = AfxGetThread()) {
    if (t->m_pMainWnd == this) {
      t->m_pMainWnd = NULL;
      if (ZkRunLoopActive()) ::PostQuitMessage(0);  // the program's loop ends with its main window
    }
    if (t->m_pActiveWnd == this) t->m_pActiveWnd = NULL;
  }
  if (m_destroyHook) {
    auto hook = std::move(m_destroyHook);
    m_destroyHook = nullptr;
    hook(this);
  }
  if (m_bCreating) return;  // Create deletes a frame that failed to load
  FrameGone(this);
  if (m_bAutoDelete) delete this;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  OnUpdateCmdUIOfBars();
  // The menu bar's items follow their handlers too.
  CMenu* bar = GetMenu();
  if (!bar && m_hMenuDefault) bar = CMenu::FromHandle(m_hMenuDefault);
  if (bar && !(GetStyle() & WS_CHILD)) {
    for (UINT i = 0; i < bar->GetMenuItemCount(); ++i)
      if (CMenu* sub = bar->GetSubMenu((int)i)) OnInitMenuPopup(sub, i, FALSE);
  }
  return 0;
}

// --- CMDIFrameWnd -------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_MESSAGE(WM_MDIACTIVATE, &CMDIFrameWnd::OnMDIClientActivate)
  ON_COMMAND_EX(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnWindowCommand)
  ON_COMMAND_EX(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnWindowCommand)
  ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnWindowCommand)
  ON_COMMAND_EX(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnWindowCommand)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() : m_hWndMDIClient(NULL), m_hWndActiveChild(NULL) {}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
  // The MDI client is the frame itself here: child frames are its children,
  // laid out in the area the bars leave.
  m_hWndMDIClient = m_hWnd;
  return TRUE;
}

namespace {
CRect ClientArea(CMDIFrameWnd* f);
// The bars stand outside the area of the MDI children: above them, so a
// child raised or moved never covers a bar.
void RaiseBars(CMDIFrameWnd* f) {
  std::vector<HWND> bars;
  for (HWND h = ::GetWindow(f->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    UINT id = (UINT)::GetDlgCtrlID(h);
    if (id >= AFX_IDW_CONTROLBAR_FIRST && id <= AFX_IDW_CONTROLBAR_LAST) bars.push_back(h);
  }
  for (auto it = bars.rbegin(); it != bars.rend(); ++it)
    ::SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
}  // namespace
void CMDIFrameWnd::RecalcLayout(BOOL bNotify) {
  CFrameWnd::RecalcLayout(bNotify);
  if (!m_hWnd) return;
  // Maximised children fill what the bars leave, never the bars' room.
  CRect area = ClientArea(this);
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    CMDIChildWnd* c = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(h));
    if (c && (c->GetStyle() & WS_MAXIMIZE)) c->MoveWindow(&area);
  }
  RaiseBars(this);
}

void CMDIFrameWnd::GetChildFrames(CPtrArray& arr) const {
  // Activation order: the active child first, then the others top to bottom.
  arr.RemoveAll();
  CMDIChildWnd* active = MDIGetActive();
  if (active) arr.Add(active);
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    CMDIChildWnd* c = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(h));
    if (c && c != active) arr.Add(c);
  }
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  CMDIChildWnd* c = m_hWndActiveChild ? DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(m_hWndActiveChild)) : NULL;
  if (pbMaximized) *pbMaximized = c && (c->GetStyle() & WS_MAXIMIZE) ? TRUE : FALSE;
  return c;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
  CMDIChildWnd* c = DYNAMIC_DOWNCAST(CMDIChildWnd, pWndActivate);
  if (c && c->GetParent() != this) return;   // only a child of this frame
  CMDIChildWnd* old = MDIGetActive();
  if (old == c) {
    if (c) c->BringWindowToTop();
    RaiseBars(this);
    return;
  }
  m_hWndActiveChild = c ? c->GetSafeHwnd() : NULL;
  if (c) c->BringWindowToTop();
  RaiseBars(this);
  // WM_MDIACTIVATE: wParam the child losing, lParam the child gaining.
  if (old) ::SendMessageW(old->m_hWnd, WM_MDIACTIVATE, (WPARAM)old->m_hWnd, (LPARAM)(c ? c->m_hWnd : NULL));
  if (c) ::SendMessageW(c->m_hWnd, WM_MDIACTIVATE, (WPARAM)(old ? old->m_hWnd : NULL), (LPARAM)c->m_hWnd);
  OnUpdateFrameTitle(TRUE);
}

LRESULT CMDIFrameWnd::OnMDIClientActivate(WPARAM wParam, LPARAM) {
  if (CWnd* child = CWnd::FromHandlePermanent((HWND)wParam)) MDIActivate(child);
  return 0;
}

void CMDIFrameWnd::ChildGone(CMDIChildWnd* pChild) {
  if (m_hWndActiveChild != pChild->m_hWnd) return;
  m_hWndActiveChild = NULL;
  // The next child in z-order becomes active.
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    CMDIChildWnd* c = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(h));
    if (c && c != pChild) {
      MDIActivate(c);
      return;
    }
  }
  OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::MDINext() {
  CPtrArray arr;
  GetChildFrames(arr);
  if (arr.GetSize() > 1) {
    // the active one goes to the bottom
    CMDIChildWnd* cur = (CMDIChildWnd*)arr[0];
    MDIActivate((CWnd*)arr[1]);
    ::SetWindowPos(cur->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}
void CMDIFrameWnd::MDIPrev() {
  CPtrArray arr;
  GetChildFrames(arr);
  if (arr.GetSize() > 1) MDIActivate((CWnd*)arr[arr.GetSize() - 1]);
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
  if (CMDIChildWnd* c = DYNAMIC_DOWNCAST(CMDIChildWnd, pWnd)) c->MDIMaximize();
}
void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
  if (CMDIChildWnd* c = DYNAMIC_DOWNCAST(CMDIChildWnd, pWnd)) c->MDIRestore();
}

namespace {
CRect ClientArea(CMDIFrameWnd* f) {
  // The client area less the bars (where the MDI client sits).
  CRect rc;
  f->GetClientRect(&rc);
  AFX_SIZEPARENTPARAMS layout{};
  layout.rect = rc;
  for (HWND h = ::GetWindow(f->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    UINT id = (UINT)::GetDlgCtrlID(h);
    // Shown bars take their room also while the frame itself is hidden.
    if (id >= AFX_IDW_CONTROLBAR_FIRST && id <= AFX_IDW_CONTROLBAR_LAST && (::GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE)) {
      CControlBar* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(h));
      if (bar) bar->TakeSpace(layout, FALSE);
    }
  }
  return layout.rect;
}
std::vector<CMDIChildWnd*> ArrangeableChildren(CMDIFrameWnd* f) {
  std::vector<CMDIChildWnd*> out;
  CPtrArray arr;
  f->GetChildFrames(arr);
  for (INT_PTR i = 0; i < arr.GetSize(); ++i) {
    CMDIChildWnd* c = (CMDIChildWnd*)arr[i];
    if (c->IsWindowVisible() && !c->IsIconic()) out.push_back(c);
  }
  return out;
}
}  // namespace

void CMDIFrameWnd::MDITile(int nType) {
  std::vector<CMDIChildWnd*> kids = ArrangeableChildren(this);
  if (kids.empty()) return;
  CRect area = ClientArea(this);
  int n = (int)kids.size();
  for (int i = 0; i < n; ++i) {
    CMDIChildWnd* c = kids[i];
    if (c->IsZoomed()) c->MDIRestore();
    CRect rc;
    if (nType & MDITILE_HORIZONTAL) {  // one above the other
      int h = area.Height() / n;
      rc.SetRect(area.left, area.top + i * h, area.right, i == n - 1 ? area.bottom : area.top + (i + 1) * h);
    } else {  // side by side
      int w = area.Width() / n;
      rc.SetRect(area.left + i * w, area.top, i == n - 1 ? area.right : area.left + (i + 1) * w, area.bottom);
    }
    c->MoveWindow(&rc);
  }
}

void CMDIFrameWnd::MDICascade() {
  std::vector<CMDIChildWnd*> kids = ArrangeableChildren(this);
  if (kids.empty()) return;
  CRect area = ClientArea(this);
  const int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
  int n = (int)kids.size();
  int cx = area.Width() * 3 / 4, cy = area.Height() * 3 / 4;
  // the bottom-most first, so the active child ends on top and last in the stair
  for (int i = 0; i < n; ++i) {
    CMDIChildWnd* c = kids[n - 1 - i];
    if (c->IsZoomed()) c->MDIRestore();
    CRect rc(area.left + i * step, area.top + i * step, area.left + i * step + cx, area.top + i * step + cy);
    c->MoveWindow(&rc);
  }
  MDIActivate(kids[0]);
}

void CMDIFrameWnd::MDIIconArrange() {
  // Minimised children line up along the bottom of the client area.
  CRect area = ClientArea(this);
  int x = area.left;
  const int cx = 160, cy = ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYFRAME);
  CPtrArray arr;
  GetChildFrames(arr);
  for (INT_PTR i = arr.GetSize() - 1; i >= 0; --i) {
    CMDIChildWnd* c = (CMDIChildWnd*)arr[i];
    if (!c->IsIconic()) continue;
    c->MoveWindow(x, area.bottom - cy, cx, cy);
    x += cx;
  }
}

BOOL CMDIFrameWnd::OnWindowCommand(UINT nID) {
  switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); break;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); break;
    default: return FALSE;
  }
  return TRUE;
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != NULL); }

CDocument* CMDIFrameWnd::GetActiveDocument() {
  CMDIChildWnd* c = MDIGetActive();
  return c ? c->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* c = MDIGetActive();
  return c ? (CFrameWnd*)c : (CFrameWnd*)this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active child (its view, its document) before the main frame.
  CMDIChildWnd* c = MDIGetActive();
  if (c && c->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- CMDIChildWnd --------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_WM_MDIACTIVATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() : m_pMDIFrame(NULL), m_hWndMDIFrame(NULL) {}
CMDIChildWnd::~CMDIChildWnd() {}

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
  if (!pParentWnd) pParentWnd = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
  if (!pParentWnd) {
    // no MDI frame to live in: a frame that cannot load goes
    FrameGone(this);
    if (m_bAutoDelete) delete this;
    return FALSE;
  }
  RECT rc = rect;
  if (rc.left == CW_USEDEFAULT) rc = ClientArea(pParentWnd);
  m_pMDIFrame = pParentWnd;
  m_hWndMDIFrame = pParentWnd->GetSafeHwnd();
  if (!CFrameWnd::Create(lpszClassName, lpszWindowName, (dwStyle | WS_CHILD) & ~WS_POPUP, rc, pParentWnd, NULL, 0,
                         pContext))
    return FALSE;  // deleted when it auto-deletes: nothing of this may be touched
  pParentWnd->MDIActivate(this);
  return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  CString title = FrameTitle(nIDResource);
  CMDIFrameWnd* parent = DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd);
  if (!Create(NULL, title, dwDefaultStyle, rectDefault, parent, pContext)) return FALSE;  // gone already
  m_strTitle = title;
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  OnUpdateFrameTitle(TRUE);
  return TRUE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() {
  // The frame is given out only while its window lives.
  if (!m_pMDIFrame || CWnd::FromHandlePermanent(m_hWndMDIFrame) != (CWnd*)m_pMDIFrame) return NULL;
  return m_pMDIFrame;
}
void CMDIChildWnd::MDIActivate() {
  if (CMDIFrameWnd* f = GetMDIFrame()) f->MDIActivate(this);
}
void CMDIChildWnd::MDIMaximize() {
  if (CMDIFrameWnd* f = GetMDIFrame()) {
    CRect rc = ClientArea(f);
    if (!IsZoomed() && !IsIconic()) GetWindowRect(&m_rectRestore);
    ModifyStyle(WS_MINIMIZE, WS_MAXIMIZE);
    MoveWindow(&rc);
  } else {
    ModifyStyle(WS_MINIMIZE, WS_MAXIMIZE);
  }
}
void CMDIChildWnd::MDIRestore() {
  if (!IsZoomed() && !IsIconic()) return;
  ModifyStyle(WS_MINIMIZE | WS_MAXIMIZE, 0);
  if (!m_rectRestore.IsRectNull()) {
    CRect rc = m_rectRestore;
    if (CWnd* p = GetParent()) p->ScreenToClient(&rc);
    MoveWindow(&rc);
  }
}
void CMDIChildWnd::MDIDestroy() { DestroyWindow(); }

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1) nCmdShow = SW_SHOW;
  if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED) {
    if (!IsZoomed() && !IsIconic()) GetWindowRect(&m_rectRestore);
    ModifyStyle(WS_MAXIMIZE, WS_MINIMIZE);
    if (CMDIFrameWnd* f = GetMDIFrame()) {
      f->MDIIconArrange();
      if (f->MDIGetActive() == this) f->MDINext();
    }
    return;
  }
  if (nCmdShow == SW_MAXIMIZE || nCmdShow == SW_SHOWMAXIMIZED) {
    MDIMaximize();
  } else if (nCmdShow == SW_RESTORE) {
    MDIRestore();
  }
  ShowWindow(SW_SHOW);
  MDIActivate();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CFrameWnd::OnUpdateFrameTitle(bAddToTitle);
  // The child shows the document's title alone; the main frame the active child's.
  if ((GetStyle() & FWS_ADDTOTITLE) && bAddToTitle) {
    CDocument* doc = GetActiveDocument();
    if (doc) SetWindowText(doc->GetTitle());
  }
  if (CMDIFrameWnd* f = GetMDIFrame())
    if (f->MDIGetActive() == this) f->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd*, CWnd*) {
  CView* v = GetActiveView();
  if (v) v->OnActivateView(bActivate, v, v);
}

void CMDIChildWnd::OnDestroy() {
  if (CMDIFrameWnd* f = GetMDIFrame()) f->ChildGone(this);
  CFrameWnd::OnDestroy();
}

void CMDIChildWnd::PostNcDestroy() { CFrameWnd::PostNcDestroy(); }

// --- CMiniFrameWnd ------------------------------------------------------------------------------------
CMiniFrameWnd::CMiniFrameWnd() {}
BOOL CMiniFrameWnd::Create(LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, lpClassName, lpWindowName, dwStyle, rect, pParentWnd, nID);
}
BOOL CMiniFrameWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle,
                             const RECT& rect, CWnd* pParentWnd, UINT) {
  m_strTitle = lpWindowName ? lpWindowName : L"";
  // a mini frame is a tool window owned by its parent
  return CFrameWnd::Create(lpClassName, lpWindowName, (dwStyle & ~WS_CHILD) | WS_POPUP, rect, pParentWnd, NULL,
                           dwExStyle | WS_EX_TOOLWINDOW, NULL);
}
