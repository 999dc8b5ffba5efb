// CWnd: message maps, command routing, reflection and the member functions
// over the window functions.
#include "wndimpl.h"
#include "zkkeys.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Gives window objects their behaviour over plain window handles. A message enters WindowProc,
// which looks for a handler through OnWndMsg and the class's chain of message maps, and falls back
// to DefWindowProc. Commands and notifications are first reflected to the control that sent them,
// then routed by id and code through OnCmdMsg, the same path that CCmdUI uses to ask for a
// command's state. Reflection and Default both replay the message now being handled, so they
// belong inside a handler. ZkPreTranslate sees messages before dispatch, and RunModalLoop pumps
// them for modal windows. The rest are mostly thin wrappers that pass m_hWnd to the window
// function of the same name.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// These objects wrap special handle values, not real windows, so that they can be passed as the
// "after" argument of SetWindowPos, which reads nothing but their m_hWnd.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

namespace {
ZK_DC_FROM_HANDLE g_dcFromHandle = nullptr;
// Until ZkSetWndDcHooks fills these in, the functions below that hand out device contexts return
// null and the release functions return 0.
ZkWndDcHooks g_dcHooks{nullptr, nullptr, nullptr, nullptr};

// The list is built on first use and never freed, so routers can be registered from static
// initialisers in any order and the list still exists during program exit.
std::vector<BOOL (*)(CCmdTarget*, UINT, int, void*, AFX_CMDHANDLERINFO*, BOOL*)>& Routers() {
  static auto* v = new std::vector<BOOL (*)(CCmdTarget*, UINT, int, void*, AFX_CMDHANDLERINFO*, BOOL*)>();
  return *v;
}
}  // namespace

CDC* ZkDcFromHandle(HDC h) { return g_dcFromHandle && h ? g_dcFromHandle(h) : nullptr; }
void ZkSetDcFromHandle(ZK_DC_FROM_HANDLE pfn) { g_dcFromHandle = pfn; }
void ZkSetWndDcHooks(const ZkWndDcHooks& hooks) { g_dcHooks = hooks; }

HDC GetDC(HWND h) {
  // A null handle is let through to the hook, but a non-null one must name a live window. The flag
  // passed on tells the client area (FALSE) from the whole window (TRUE).
  if (h && !ZkWin(h)) return nullptr;
  return g_dcHooks.pfnGetHDC ? g_dcHooks.pfnGetHDC(h, FALSE) : nullptr;
}
HDC GetWindowDC(HWND h) {
  if (h && !ZkWin(h)) return nullptr;
  return g_dcHooks.pfnGetHDC ? g_dcHooks.pfnGetHDC(h, TRUE) : nullptr;
}
int ReleaseDC(HWND h, HDC dc) { return g_dcHooks.pfnReleaseHDC && dc ? g_dcHooks.pfnReleaseHDC(h, dc) : 0; }

// --- message-map engine ----------------------------------------------------------------------
const AFX_MSGMAP_ENTRY* ZkFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg) {
  // The walk goes from the most derived map towards the base and returns the first match, which is
  // how a derived class's entry overrides the one in its base.
  for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e && e->nSig != ZkSig_end; ++e) {
      // Command and notification entries share the table with message entries; they are matched by
      // ZkDispatchCmdMsg instead.
      if (e->nSig != ZkSig_msg) continue;
      // A registered message gets its number at run time, so the entry points to a variable that
      // is read at each look-up. The test against 0 keeps a variable that is not yet set from
      // matching message 0.
      if (e->pnRegMsg ? (*e->pnRegMsg == nMsg && nMsg != 0) : e->nMessage == nMsg) return e;
    }
  }
  return nullptr;
}

BOOL ZkDispatchCmdMsg(CCmdTarget* pTarget, const AFX_MSGMAP* pMap, UINT nID, int nCode, void* pExtra,
                      AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT nMsg = 0;
  UINT code = (UINT)nCode;
  // nCode packs two words: the message in the high one and the notification code in the low one.
  // EN_CHANGE (0x0300) has a high word of 0 and so means WM_COMMAND, while 0x004EFFFE splits into
  // WM_NOTIFY and 0xFFFE. CN_UPDATE_COMMAND_UI is one whole value and must not be split.
  if (code != CN_UPDATE_COMMAND_UI) {
    nMsg = HIWORD(code);
    code = LOWORD(code);
  }
  if (nMsg == 0) nMsg = WM_COMMAND;
  for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e && e->nSig != ZkSig_end; ++e) {
      if (e->nSig == ZkSig_msg || e->nMessage != nMsg || e->nCode != code) continue;
      // The id range includes both ends; an entry for a single command needs nID equal to nLastID.
      if (nID < e->nID || nID > e->nLastID) continue;
      // With pHandlerInfo the call is a question: it reports that a handler exists and for which
      // target, but does not run it. DoUpdate relies on this.
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = pTarget;
        return TRUE;
      }
      ZkMsgCall c{nMsg, 0, 0, nID, pExtra, nullptr};
      if (code == CN_UPDATE_COMMAND_UI) {
        CCmdUI* ui = (CCmdUI*)pExtra;
        // The flag is cleared first, so the update counts as handled unless the handler sets it
        // again. In that case FALSE is returned at once, without trying further entries here, and
        // the caller may route on.
        ui->m_bContinueRouting = FALSE;
        e->pfn(pTarget, c);
        return !ui->m_bContinueRouting;
      }
      LRESULT r = e->pfn(pTarget, c);
      // An extended command handler decides by its result whether the command was handled, and 0
      // lets the caller route on. For other entries, having run is enough.
      return e->nSig == ZkSig_cmdEx ? (r != 0) : TRUE;
    }
  }
  return FALSE;
}

// --- CCmdTarget --------------------------------------------------------------------------------
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// The end of every chain: no entries, no base.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, ZkSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return ZkDispatchCmdMsg(this, GetMessageMap(), nID, nCode, pExtra, pHandlerInfo);
}

// Routers predate message maps on plain command targets; they still decide for
// the targets they know, and windows and threads never go through them.
BOOL ZkTargetOnCmdMsg(CCmdTarget* p, UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) {
  if (!p) return FALSE;
  // Windows and threads skip the routers and go straight to their own virtual OnCmdMsg.
  if (!dynamic_cast<CWnd*>(p) && !dynamic_cast<CWinThread*>(p)) {
    for (auto fn : Routers()) {
      BOOL handled = FALSE;
      // A router that returns nonzero has decided for this target, and its "handled" value is the
      // answer even when that is FALSE. Zero passes the question to the next router in order of
      // registration, and finally to OnCmdMsg.
      if (fn(p, nID, nCode, pExtra, pInfo, &handled)) return handled;
    }
  }
  return p->OnCmdMsg(nID, nCode, pExtra, pInfo);
}

void ZkRegisterCmdRouter(BOOL (*fn)(CCmdTarget*, UINT, int, void*, AFX_CMDHANDLERINFO*, BOOL*)) {
  Routers().push_back(fn);
}

// Asks the update handlers whether a command is enabled, touching nothing.
namespace {
// Used by OnCommand before it carries out a command. It starts out enabled, so a command with no
// update handler goes ahead, and the empty overrides keep handlers from changing any menu or
// control.
class ZkTestCmdUI : public CCmdUI {
 public:
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCTSTR) override {}
};
}  // namespace

// --- CCmdUI ------------------------------------------------------------------------------------
CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(nullptr), m_pSubMenu(nullptr), m_pParentMenu(nullptr), m_pOther(nullptr),
      m_bEnableChanged(FALSE), m_bContinueRouting(FALSE), m_nIndexMax(0) {}

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu) {
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    // The focus is moved to the next control before this one is disabled; otherwise the keyboard
    // would stay with a window that can no longer take input.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      CWnd* parent = m_pOther->GetParent();
      if (parent) ::SendMessageW(parent->m_hWnd, WM_NEXTDLGCTL, 0, FALSE);
    }
    m_pOther->EnableWindow(bOn);
  }
  // Tells DoUpdate that a handler has made the decision, so its automatic enabling is skipped.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) {
    // A menu item knows just checked and unchecked, so any nonzero value checks it. A button gets
    // nCheck unchanged, so 2 can show the indeterminate state.
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther && (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)) {
    m_pOther->SendMessage(BM_SETCHECK, nCheck);
  }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCTSTR s) {
  if (m_pMenu) {
    // ModifyMenu replaces the item's state along with its text, so the grey and check flags are
    // read first and handed back.
    UINT st = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | (st & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                        m_nID, s);
  } else if (m_pOther) {
    m_pOther->SetWindowText(s);
  }
}

// Works in two passes. The first runs the update handler, if there is one. If that did not call
// Enable and the caller asks for it, the second looks for a command handler without running it,
// and enables the item just when one is found. The return value comes from the first pass alone.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  m_bEnableChanged = FALSE;
  BOOL r = ZkTargetOnCmdMsg(pTarget, m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr};
    BOOL has = ZkTargetOnCmdMsg(pTarget, m_nID, CN_COMMAND, this, &info);
    Enable(has);
  }
  return r;
}

// --- construction ------------------------------------------------------------------------------
CWnd::CWnd() : m_hWnd(nullptr), m_nFlags(0), m_pfnSuper(nullptr), m_nModalResult(0) {}
// This only stores the handle; it makes no entry in the handle map and does not subclass the
// window.
CWnd::CWnd(HWND h) : m_hWnd(h), m_nFlags(0), m_pfnSuper(nullptr), m_nModalResult(0) {}

CWnd::~CWnd() {
  // Only the object that the permanent map names for this handle takes the window down; another
  // wrapper of the same handle leaves it alone. Derived parts are already gone here, so virtual
  // calls made during destruction reach CWnd's versions.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // destroyed while its window lives: the window goes too, as in MFC
    HWND h = m_hWnd;
    ::DestroyWindow(h);
    // If the window survived the call, the link is cut so that the handle map does not keep a
    // pointer to a dead object.
    if (ZkWin(h) && FromHandlePermanent(h) == this) Detach();
  }
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* PASCAL CWnd::GetThisMessageMap() {
  typedef CWnd ThisClass;
  // Only the messages listed here reach CWnd's own handlers by default. The other On... functions
  // below run when a derived class lists their message in its map.
  static const AFX_MSGMAP_ENTRY _messageEntries[] = {
      ON_WM_DRAWITEM()
      ON_WM_MEASUREITEM()
      ON_WM_COMPAREITEM()
      ON_WM_DELETEITEM()
      ON_WM_CTLCOLOR()
      ON_WM_HSCROLL()
      ON_WM_VSCROLL()
      ON_WM_PARENTNOTIFY()
      ON_WM_NCDESTROY()
      ON_WM_SYSCOLORCHANGE()
      ON_WM_SETTINGCHANGE()
      {0, 0, 0, 0, nullptr, ZkSig_end, nullptr}};
  // Links to the CCmdTarget map, which has no entries and no base and so ends the search.
  static const AFX_MSGMAP messageMap = {&CCmdTarget::GetThisMessageMap, &_messageEntries[0]};
  return &messageMap;
}

WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
  // Corners become position and size: a rect of (10, 20, 110, 50) gives x 10, y 20, width 100 and
  // height 30. WS_CHILD is added whatever the caller passed, and for a child window the menu
  // argument carries the control id.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr,
                  (HMENU)(UINT_PTR)nID, (LPVOID)pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, (HMENU)(UINT_PTR)nID,
                  lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  // A handle left over from a window that no longer exists does not block a new creation.
  if (m_hWnd && ZkWin(m_hWnd)) return FALSE;  // already has a window
  // The initialiser follows the member order of CREATESTRUCT, in which height comes before width
  // and y before x.
  CREATESTRUCTW cs{lpParam, AfxGetInstanceHandle(), nIDorHMenu, hWndParent, nHeight, nWidth, y, x,
                   (LONG)dwStyle, lpszWindowName, lpszClassName, dwExStyle};
  if (!PreCreateWindow(cs)) {
    // An object that deletes itself in PostNcDestroy is thereby released even though it never got
    // a window. No member may be touched after this call.
    PostNcDestroy();
    return FALSE;
  }
  HWND h = ZkCreateWindow(cs, this);
  if (!h) {
    if (m_hWnd && !ZkWin(m_hWnd)) m_hWnd = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Without a class name the window gets a registered default class that reports double clicks. An
  // override that leaves lpszClass null should call this version.
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
  return TRUE;
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

void CWnd::CalcWindowRect(LPRECT r, UINT nAdjustType) {
  DWORD ex = GetExStyle();
  // For type 0 the sunken client edge is left out of the sum, so the result is smaller by that
  // edge. No menu height is added for either type.
  if (nAdjustType == 0) ex &= ~WS_EX_CLIENTEDGE;
  ::AdjustWindowRectEx(r, GetStyle(), FALSE, ex);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// --- window procedure ---------------------------------------------------------------------------
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  // The map search comes first; only a message without a handler goes to the default procedure,
  // whose result then replaces lResult.
  if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

// Tries three procedures in turn: the one replaced by subclassing, the window class's own, and the
// system default. A class whose procedure is AfxWndProc is passed over, because that procedure
// leads back to WindowProc and the call would not end.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  ZkWindow* w = ZkWin(m_hWnd);
  if (w && w->cls && w->cls->proc && w->cls->proc != AfxWndProc && w->cls->proc != ::DefWindowProcW)
    return w->cls->proc(m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Replays the message being handled with its original parameters, so changes a handler makes to
// its own arguments have no effect here. An override that wants different values must call
// DefWindowProc itself.
LRESULT CWnd::Default() {
  const MSG* m = GetCurrentMessage();
  return DefWindowProc(m->message, m->wParam, m->lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      if (pResult) *pResult = 1;
      return TRUE;
    }
    // Commands and notifications are not looked up as plain messages; when routing finds no
    // handler they go on to DefWindowProc.
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    NMHDR* pNMHDR = (NMHDR*)lParam;
    if (pNMHDR && pNMHDR->hwndFrom && OnNotify(wParam, lParam, &lResult)) {
      if (pResult) *pResult = lResult;
      return TRUE;
    }
    return FALSE;
  }
  UINT nMsg = message;
  UINT nCtlType = 0;
  // The seven colour messages are folded into the single WM_CTLCOLOR, with the kind of control as
  // an offset: WM_CTLCOLORSTATIC (0x138) less WM_CTLCOLORMSGBOX (0x132) gives 6, which is
  // CTLCOLOR_STATIC. The reflected range is treated the same way.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    nMsg = WM_CTLCOLOR;
    nCtlType = message - WM_CTLCOLORMSGBOX;
  } else if (message >= WM_REFLECT_BASE + WM_CTLCOLORMSGBOX && message <= WM_REFLECT_BASE + WM_CTLCOLORSTATIC) {
    nMsg = WM_REFLECT_BASE + WM_CTLCOLOR;
    nCtlType = message - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX;
  }
  // a handler of the colour message itself (ON_MESSAGE) comes before OnCtlColor
  const AFX_MSGMAP_ENTRY* e = nMsg != message ? ZkFindMessageEntry(GetMessageMap(), message) : nullptr;
  if (!e) e = ZkFindMessageEntry(GetMessageMap(), nMsg);
  if (!e) return FALSE;
  // The call carries the message as it arrived, not the folded number, and passes the control kind
  // separately.
  ZkMsgCall c{message, wParam, lParam, nCtlType, nullptr, pResult};
  lResult = e->pfn(this, c);
  if (pResult) *pResult = lResult;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = (HWND)lParam;
  int nCode = HIWORD(wParam);
  if (!hWndCtrl) {
    // With neither a control nor an id there is nothing to route.
    if (nID == 0) return FALSE;
    // a command that its update handler disables is not carried out
    ZkTestCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
    // TRUE marks the command as dealt with, so a disabled command goes neither to its handler nor
    // to the default procedure.
    if (!state.m_bEnabled) return TRUE;
    // The high word is 0 from a menu and 1 from an accelerator; both become CN_COMMAND so that one
    // map entry serves them.
    nCode = CN_COMMAND;
  } else {
    // The control may handle its own notification first, and the parent's map is asked only if it
    // does not. This comes before the id test, so a control with id 0 can still handle its own
    // messages.
    if (ReflectLastMsg(hWndCtrl)) return TRUE;
    if (nID == 0) return FALSE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  NMHDR* pNMHDR = (NMHDR*)lParam;
  HWND hWndCtrl = pNMHDR->hwndFrom;
  UINT nID = (UINT)pNMHDR->idFrom;
  int nCode = (int)pNMHDR->code;
  if (ReflectLastMsg(hWndCtrl, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, pNMHDR};
  // The code is cut to 16 bits and packed with WM_NOTIFY: NM_CLICK (-2) becomes 0xFFFE and the
  // whole 0x004EFFFE, which ZkDispatchCmdMsg takes apart again. Handlers get the header and the
  // result pointer through the notify structure.
  return OnCmdMsg(nID, MAKELONG((WORD)nCode, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return ZkDispatchCmdMsg(this, GetMessageMap(), nID, nCode, pExtra, pHandlerInfo);
}

// Runs on the control, not on the parent. A control can override this to see its reflected
// messages before its message map does.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_COMMAND: {
      int nCode = HIWORD(wParam);
      // Reflected entries are looked up with id 0, because the control is handling its own message
      // and its id in the parent does not matter. The offset on the message number keeps them
      // apart from the entries for its children.
      if (OnCmdMsg(0, MAKELONG((WORD)nCode, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
        if (pResult) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      NMHDR* pNMHDR = (NMHDR*)lParam;
      AFX_NOTIFY notify{pResult, pNMHDR};
      LRESULT dummy = 0;
      // Callers may pass no result pointer, so handlers are given a local one and can write to it
      // without a test.
      if (!notify.pResult) notify.pResult = &dummy;
      return OnCmdMsg(0, MAKELONG((WORD)pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    case WM_HSCROLL: case WM_VSCROLL: case WM_PARENTNOTIFY: case WM_DRAWITEM: case WM_MEASUREITEM:
    case WM_DELETEITEM: case WM_COMPAREITEM:
      // These are looked up as ordinary messages under the shifted number, so a control that lists
      // none of them returns FALSE and the parent goes on with its own handling.
      return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: {
      LRESULT r = 0;
      // A null brush counts as no answer, so the parent still gets to choose the colours.
      if (!OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &r) || !r) return FALSE;
      if (pResult) *pResult = r;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* p = FromHandlePermanent(hWndChild);
  // A window without a permanent object has no message map to ask, so its message stays with the
  // parent.
  if (!p) return FALSE;
  return p->SendChildNotifyLastMsg(pResult);
}

// The child receives the message its parent is handling, taken from the thread's current message
// and not from arguments. It therefore has to be called from within the parent's handler.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  const MSG* m = GetCurrentMessage();
  return OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
  ZkWindow* w = ZkWin(m_hWnd);
  // The tool tip just watches the message here; the message is not claimed. An override that does
  // not call this version loses the tips that EnableToolTips turned on.
  if (w && w->toolTips) FilterToolTipMessage(pMsg);
  return FALSE;
}

HACCEL CWnd::GetDefaultAccelerator() { return NULL; }

namespace {
// Limits how many levels of windows are visited, since the arrays below have a fixed size. The
// table of accelerator links has one more place, for the main window.
constexpr int kMaxWay = 64;

BOOL SendAccelerator(HWND h, WORD cmd) {
  // The 1 in the high word marks the command as coming from an accelerator. The key counts as used
  // even if the window has gone in the meantime.
  if (ZkWin(h)) ZkSend(h, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return TRUE;
}
}  // namespace

// A message is offered to the windows from its own up to its top-level window
// (or hWndStop), then to the main window when it lies outside them. A key meets
// the accelerator tables of those windows in one look-up, innermost first; the
// table that has it translates it where its window stands on the way, as that
// window's own translation did, and no window looks its table up again. Of the
// other windows a key is offered only to those whose class translates that
// kind of key itself (WF_OWNKEYS, WF_OWNKEYDOWNS).
BOOL ZkPreTranslate(MSG* pMsg, HWND hWndStop, CWnd* pMain) {
  HWND way[kMaxWay];
  CWnd* wnd[kMaxWay];
  int n = 0;
  const HWND hMain = pMain ? pMain->m_hWnd : nullptr;
  bool mainOnWay = false;
  for (HWND h = pMsg->hwnd; h && n < kMaxWay;) {
    ZkWindow* w = ZkWin(h);
    if (!w || !w->parent) break;  // the desktop is on no message's way
    way[n] = h;
    // A window without a permanent object keeps its place with a null pointer, so that way and wnd
    // stay in step.
    wnd[n++] = w->perm;
    mainOnWay = mainOnWay || h == hMain;
    // The stop window itself is still on the way, as it was added before this test.
    if (h == hWndStop || !(w->style & WS_CHILD)) break;  // stop at the top-level window
    h = w->parent;
  }
  // Offers the message to window i; the way ends with a window that ended.
  auto offer = [&](int i, bool* ended) {
    // The window is looked up again by handle each time, because an earlier translation may have
    // destroyed it. The pointers stored in wnd are not relied on for this.
    ZkWindow* w = ZkWin(way[i]);
    if (w && w->perm && w->perm->PreTranslateMessage(pMsg)) return true;
    *ended = !ZkWin(way[i]);
    return false;
  };
  bool withMain = hMain && !mainOnWay && ZkWin(hMain);
  const bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
  bool ended = false;
  if (!key) {
    for (int i = 0; i < n && !ended; ++i)
      if (offer(i, &ended)) return TRUE;
    // The windows already asked may have destroyed the main window, so pMain is used only if the
    // map still ties it to that handle.
    return withMain && CWnd::FromHandlePermanent(hMain) == pMain && pMain->PreTranslateMessage(pMsg);
  }
  // A modal dialog's keys are its own: the main window it disabled takes none.
  if (withMain && (!::IsWindowEnabled(hMain) || (n > 0 && wnd[n - 1] && (wnd[n - 1]->m_nFlags & WF_MODALLOOP))))
    withMain = false;
  ZkAccelLink links[kMaxWay + 1];
  int k = 0;
  for (int i = 0; i < n; ++i)
    if (HACCEL a = wnd[i] ? wnd[i]->GetDefaultAccelerator() : nullptr) links[k++] = ZkAccelLink{way[i], a};
  if (withMain)
    if (HACCEL a = pMain->GetDefaultAccelerator()) links[k++] = ZkAccelLink{hMain, a};
  // All tables are searched together, in the order of the links, which runs from the innermost
  // window outwards with the main window last. A negative index means that no table has the key.
  ZkAccelLookUp found(pMsg, links, k);
  const HWND owner = found.which >= 0 ? links[found.which].owner : nullptr;
  // Windows flagged WF_OWNKEYDOWNS are asked about WM_KEYDOWN alone, those flagged WF_OWNKEYS
  // about every kind of key message.
  const UINT own = pMsg->message == WM_KEYDOWN ? WF_OWNKEYS | WF_OWNKEYDOWNS : WF_OWNKEYS;
  for (int i = 0; i < n && !ended; ++i) {
    // Inner windows come first. If an edit control flagged WF_OWNKEYS is at place 0 and the table
    // belongs to place 2, the edit control may take the key before the command is sent. The
    // owner's own translation is not called, since its table has already matched.
    if (way[i] == owner) return SendAccelerator(owner, found.cmd);
    if (wnd[i] && (wnd[i]->m_nFlags & own) && offer(i, &ended)) return TRUE;
  }
  if (!withMain || CWnd::FromHandlePermanent(hMain) != pMain) return FALSE;
  if (hMain == owner) return SendAccelerator(owner, found.cmd);
  return (pMain->m_nFlags & own) && pMain->PreTranslateMessage(pMsg);
}

// Without a main window, only the windows from the message's own up to hWndStop take part.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) { return ZkPreTranslate(pMsg, hWndStop, nullptr); }

void CWnd::WinHelp(DWORD_PTR, UINT) {}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  ZkWindow* w = ZkWin(m_hWnd);
  if (!w) return;
  // A copy of the list is walked because handlers may create or destroy children. Each handle is
  // therefore checked again before use, and once more before its own children are visited.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (!ZkWin(c)) continue;
    // bOnlyPerm limits who receives the message, not how deep it goes: with bDeep the walk
    // continues below a child that has no permanent object.
    if (!bOnlyPerm || FromHandlePermanent(c)) ZkSend(c, message, wParam, lParam);
    if (bDeep && ZkWin(c)) FromHandle(c)->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
  }
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
}

// --- modal loop ---------------------------------------------------------------------------------
BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CWnd::EndModalLoop(int nResult) {
  // Only the result and the flag change here. The window stays, and the loop ends when it next
  // tests ContinueModal, after the message in hand is finished.
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) m_nFlags &= ~WF_CONTINUEMODAL;
}

// --- data exchange ---------------------------------------------------------------------------------
void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    // DoDataExchange reports invalid input by throwing a CUserException. MFC exceptions are thrown
    // by pointer, so the catcher has to delete it. Other exceptions pass through to the caller.
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  ZkWindow* w = ZkWin(m_hWnd);
  if (!w) return FALSE;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    ZkWindow* cw = ZkWin(c);
    if (!cw) continue;
    CCmdUI state;
    state.m_pOther = FromHandle(c);
    state.m_nID = (UINT)cw->id;
    // Ids 0 and 0xFFFF stand for controls without a command, such as static labels, and would
    // otherwise be disabled for want of a handler.
    if (state.m_nID == 0 || state.m_nID == 0xFFFF) continue;
    // buttons that are not push buttons only get updated when a handler exists
    BOOL disable = bDisableIfNoHndler;
    if (cw->cls && ZkCompareNoCaseW(cw->cls->name, L"Button") == 0) {
      DWORD t = cw->style & BS_TYPEMASK;
      if (t == BS_AUTOCHECKBOX || t == BS_AUTO3STATE || t == BS_GROUPBOX || t == BS_AUTORADIOBUTTON)
        disable = FALSE;
    }
    state.DoUpdate(pTarget, disable);
  }
  return TRUE;
}

// --- tree -------------------------------------------------------------------------------------------
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* p) { return FromHandle(::SetParent(m_hWnd, p ? p->m_hWnd : nullptr)); }

CWnd* CWnd::GetOwner() const {
  ZkWindow* w = ZkWin(m_hWnd);
  if (!w) return nullptr;
  if (w->owner) return FromHandle(w->owner);
  // A window with no owner of its own reports its parent, so child windows get an answer as well.
  return GetParent();
}

void CWnd::SetOwner(CWnd* p) {
  if (ZkWin(m_hWnd)) SetWindowLongPtrW(m_hWnd, GWLP_HWNDPARENT, (LONG_PTR)(p ? p->m_hWnd : nullptr));
}

CWnd* CWnd::GetTopLevelParent() const {
  if (!ZkWin(m_hWnd)) return nullptr;
  return FromHandle(ZkRoot(m_hWnd));
}

CWnd* CWnd::GetTopLevelOwner() const {
  // Starts at the root of the window's tree and follows the owners from there: for a dialog owned
  // by another dialog that the main window owns, the result is the main window.
  HWND h = ZkRoot(m_hWnd);
  while (ZkWin(h) && ZkWin(h)->owner) h = ZkWin(h)->owner;
  return FromHandle(h);
}

CWnd* CWnd::GetParentOwner() const {
  HWND h = m_hWnd;
  ZkWindow* w = ZkWin(h);
  // Climbs while the window is a child, so a top-level window returns itself and a child the first
  // ancestor that is not one.
  while (w && (w->style & WS_CHILD)) {
    h = w->parent;
    w = ZkWin(h);
  }
  return FromHandle(h);
}

CFrameWnd* CWnd::GetParentFrame() const {
  // The class is found by name at run time, so nothing here needs its definition. If no such class
  // is registered, there can be no frame and the answer is null.
  CRuntimeClass* frame = CRuntimeClass::FromName("CFrameWnd");
  if (!frame) return nullptr;
  for (CWnd* p = GetParent(); p; p = p->GetParent())
    if (p->IsKindOf(frame)) return (CFrameWnd*)p;
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  CRuntimeClass* frame = CRuntimeClass::FromName("CFrameWnd");
  if (!frame) return nullptr;
  // A frame counts as its own starting point here, whereas GetParentFrame starts at the parent.
  // The loop then moves outwards to the last frame that has no frame above it.
  CFrameWnd* top = IsKindOf(frame) ? (CFrameWnd*)this : GetParentFrame();
  while (top) {
    CFrameWnd* next = ((CWnd*)top)->GetParentFrame();
    if (!next) break;
    top = next;
  }
  return top;
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
  ZkWindow* w = ZkWin(m_hWnd);
  if (!w) return nullptr;
  // Direct children are tried before any grandchild, so when an id occurs more than once the one
  // directly below this window wins.
  for (HWND c : w->children) {
    ZkWindow* cw = ZkWin(c);
    if (cw && (int)cw->id == nID && (!bOnlyPerm || cw->perm)) return FromHandle(c);
  }
  for (HWND c : w->children) {
    CWnd* r = FromHandle(c)->GetDescendantWindow(nID, bOnlyPerm);
    if (r) return r;
  }
  return nullptr;
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtrW(m_hWnd, GWLP_ID, nID); }
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
// The window it owns that was active last, while that can still take the keyboard; else itself.
static HWND LastActivePopup(HWND h) {
  ZkWindow* w = ZkWin(h);
  HWND last = w ? w->lastActive : nullptr;
  // Falls back to h when the remembered window is gone, hidden or disabled, since activating it
  // would leave the user without a usable window.
  if (!last || last == h || !ZkWin(last) || !ZkVisibleTree(last) || !ZkEnabledTree(last)) return h;
  // Checks that the remembered window still belongs to h, directly or through others. If h owns A
  // and A owns B, a search from B passes A, finds h as its owner and returns B.
  for (ZkWindow* o = ZkWin(last); o; o = ZkWin(o->owner))
    if (o->owner == h) return last;
  return h;
}

CWnd* CWnd::GetLastActivePopup() const { return FromHandle(LastActivePopup(m_hWnd)); }
CWnd* CWnd::GetNextDlgTabItem(CWnd* p, BOOL bPrev) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, p ? p->m_hWnd : nullptr, bPrev));
}
CWnd* CWnd::GetNextDlgGroupItem(CWnd* p, BOOL bPrev) const {
  return FromHandle(::GetNextDlgGroupItem(m_hWnd, p ? p->m_hWnd : nullptr, bPrev));
}
BOOL CWnd::IsChild(const CWnd* p) const { return p && ::IsChild(m_hWnd, p->m_hWnd); }
CWnd* PASCAL CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* PASCAL CWnd::FindWindow(LPCTSTR c, LPCTSTR n) { return FromHandle(::FindWindowW(c, n)); }
CWnd* PASCAL CWnd::WindowFromPoint(POINT pt) { return FromHandle(::WindowFromPoint(pt)); }
CWnd* CWnd::ChildWindowFromPoint(POINT pt) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, pt)); }

CWnd* PASCAL CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
  HWND h = pParent ? pParent->m_hWnd : nullptr;
  // The choice falls in order on the given parent, the routing frame, the main window and the
  // active window, and is then raised to its top-level window, as a child cannot own a dialog.
  if (!h) h = ZkRoutingFrame();
  if (!h) {
    CWnd* main = AfxGetMainWnd();
    h = main ? main->m_hWnd : nullptr;
  }
  if (!h) h = ::GetActiveWindow();
  if (h) h = ZkRoot(h);
  // with no parent given, the window of the main window's that the user works in
  if (!pParent && h) h = LastActivePopup(h);
  // Cleared on every call, so a caller that passes a variable does not go on to read an old value
  // from it.
  if (pWndTop) *pWndTop = nullptr;
  return FromHandle(h);
}

// --- state --------------------------------------------------------------------------------------------
DWORD CWnd::GetStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE); }

static BOOL ModifyStyleImpl(HWND h, int idx, DWORD rem, DWORD add, UINT flags) {
  ZkWindow* w = ZkWin(h);
  if (!w) return FALSE;
  DWORD s = (DWORD)::GetWindowLongPtrW(h, idx);
  // Bits are removed before others are added, so a bit named in both ends up set.
  DWORD n = (s & ~rem) | add;
  // FALSE also means that the style already had the wanted value; it is not necessarily an error.
  if (s == n) return FALSE;
  ::SetWindowLongPtrW(h, idx, (LONG_PTR)n);
  // Without flags the style changes silently. A caller that needs the border recalculated passes
  // SWP_FRAMECHANGED; position, size, order and activation stay as they are.
  if (flags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD r, DWORD a, UINT f) { return ModifyStyleImpl(m_hWnd, GWL_STYLE, r, a, f); }
BOOL CWnd::ModifyStyleEx(DWORD r, DWORD a, UINT f) { return ModifyStyleImpl(m_hWnd, GWL_EXSTYLE, r, a, f); }
BOOL PASCAL CWnd::ModifyStyle(HWND h, DWORD r, DWORD a, UINT f) { return ModifyStyleImpl(h, GWL_STYLE, r, a, f); }
BOOL PASCAL CWnd::ModifyStyleEx(HWND h, DWORD r, DWORD a, UINT f) {
  return ModifyStyleImpl(h, GWL_EXSTYLE, r, a, f);
}

void CWnd::SetWindowText(LPCTSTR s) { ::SetWindowTextW(m_hWnd, s); }
int CWnd::GetWindowText(LPTSTR buf, int n) const { return ::GetWindowTextW(m_hWnd, buf, n); }
void CWnd::GetWindowText(CString& r) const {
  int n = ::GetWindowTextLengthW(m_hWnd);
  // One extra character holds the terminator. The copy through c_str stops at the first null, so
  // unused room at the end does not become part of the text.
  std::wstring buf((size_t)n + 1, L'\0');
  ::GetWindowTextW(m_hWnd, &buf[0], n + 1);
  r = buf.c_str();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  SendMessage(WM_SETFONT, (WPARAM)(pFont ? pFont->m_hObject : nullptr), bRedraw);
}
CFont* CWnd::GetFont() const {
  HFONT f = (HFONT)SendMessage(WM_GETFONT);
  return f ? CFont::FromHandle(f) : nullptr;
}
HICON CWnd::SetIcon(HICON h, BOOL bBig) { return (HICON)SendMessage(WM_SETICON, bBig ? ICON_BIG : ICON_SMALL, (LPARAM)h); }
HICON CWnd::GetIcon(BOOL bBig) const { return (HICON)SendMessage(WM_GETICON, bBig ? ICON_BIG : ICON_SMALL); }
BOOL CWnd::ShowWindow(int n) { return ::ShowWindow(m_hWnd, n); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL b) { return ::EnableWindow(m_hWnd, b); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
// Has no visible effect, and reports success whatever the window's state.
BOOL CWnd::FlashWindow(BOOL) { return TRUE; }
void CWnd::DragAcceptFiles(BOOL b) { ::DragAcceptFiles(m_hWnd, b); }

void DragAcceptFiles(HWND h, BOOL b) {
  LONG ex = GetWindowLongW(h, GWL_EXSTYLE);
  SetWindowLongW(h, GWL_EXSTYLE, b ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES));
}
BOOL CWnd::EnableToolTips(BOOL bEnable) {
  ZkWindow* w = ZkWin(m_hWnd);
  if (!w) return FALSE;
  w->toolTips = bEnable != FALSE;
  // An empty text hides the tip; the tip window itself is kept for later use.
  if (!bEnable && w->toolTipWnd) ZkShowTip(w->toolTipWnd, L"");
  return TRUE;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  // The deepest visible child under the point, then the nearest window with
  // a control id on the way back up.
  HWND deepest = nullptr;
  // Goes down one level per turn, each time converting the original point from this window's
  // coordinates to those of the window being searched.
  for (HWND h = m_hWnd;;) {
    POINT p = point;
    ::MapWindowPoints(m_hWnd, h, &p, 1);
    HWND c = ::ChildWindowFromPoint(h, p);
    // The search ends when the point hits no child and the window itself is returned. If that
    // happens on the first turn, deepest stays null and the result is -1.
    if (!c || c == h) break;
    deepest = h = c;
  }
  for (HWND h = deepest; h && h != m_hWnd; h = ::GetParent(h)) {
    int id = ::GetDlgCtrlID(h);
    // Windows with id 0 or -1 cannot be told apart as tools, so the nearest ancestor with a usable
    // id stands in for them. This also keeps -1 free to mean "no tool".
    if (id == 0 || id == -1) continue;
    if (pTI) {
      pTI->hwnd = m_hWnd;
      pTI->uId = (UINT_PTR)id;
      RECT rc;
      ::GetWindowRect(h, &rc);
      ::MapWindowPoints(nullptr, m_hWnd, (LPPOINT)&rc, 2);
      pTI->rect = rc;
      // The text is not known here; this value makes FilterToolTipMessage ask for it by
      // notification.
      pTI->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return id;
  }
  return -1;
}

void CWnd::FilterToolTipMessage(MSG* pMsg) {
  ZkWindow* w = ZkWin(m_hWnd);
  if (!w || !w->toolTips || !pMsg) return;
  auto hide = [&] {
    if (w->toolTipWnd) ZkShowTip(w->toolTipWnd, L"");
  };
  // Only mouse movement can bring up a tip. A button message hides it, and anything else leaves it
  // as it is.
  if (pMsg->message != WM_MOUSEMOVE) {
    if (pMsg->message >= WM_LBUTTONDOWN && pMsg->message <= WM_MBUTTONDBLCLK) hide();
    return;
  }
  // Ours only over this window or a descendant.
  bool inside = pMsg->hwnd == m_hWnd;
  for (HWND h = pMsg->hwnd; h && h != m_hWnd && !inside; h = ::GetParent(h)) {
    ZkWindow* o = ZkWin(h);
    if (!o || !(o->style & WS_CHILD)) break;  // another top-level window
    if (::GetParent(h) == m_hWnd) inside = true;
  }
  if (!inside) return hide();
  // The halves are read as signed values because a captured mouse can be left of or above the
  // window: 0xFFFB means -5, not 65531.
  POINT pt{(short)LOWORD(pMsg->lParam), (short)HIWORD(pMsg->lParam)};
  ::MapWindowPoints(pMsg->hwnd, m_hWnd, &pt, 1);
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  if (OnToolHitTest(CPoint(pt), &ti) == -1) return hide();
  // The tip window is made when first needed, and again if the old one has been destroyed.
  if (!w->toolTipWnd || !ZkWin(w->toolTipWnd))
    w->toolTipWnd = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, NULL, WS_POPUP, 0, 0, 0, 0, m_hWnd, NULL, NULL, NULL);
  std::wstring text;
  if (ti.lpszText != LPSTR_TEXTCALLBACKW) {
    // An override of OnToolHitTest may supply the text directly. A null or a resource id in its
    // place leaves the text empty, which hides the tip.
    if (ti.lpszText && !IS_INTRESOURCE(ti.lpszText)) text = ti.lpszText;
  } else {
    // The tool's window answers, in the form it asks for.
    HWND target = ti.hwnd && ZkWin(ti.hwnd) ? ti.hwnd : m_hWnd;
    auto ask = [&](auto& di, UINT code) {
      di.hdr.hwndFrom = w->toolTipWnd;
      di.hdr.idFrom = ti.uId;
      di.hdr.code = code;
      di.uFlags = ti.uFlags;
      ::SendMessageW(target, WM_NOTIFY, (WPARAM)ti.uId, (LPARAM)&di);
      // A handler may either point lpszText at its own string or fill the buffer in the structure.
      // The structure starts zeroed, so if nobody answers the text is empty.
      return di.lpszText && !IS_INTRESOURCE(di.lpszText) ? di.lpszText : di.szText;
    };
    // The target is asked which character set it expects, because the two notifications have
    // different codes and structures. An ANSI answer is converted through CString.
    if (::SendMessageW(target, WM_NOTIFYFORMAT, (WPARAM)w->toolTipWnd, NF_QUERY) == NFR_ANSI) {
      NMTTDISPINFOA di{};
      text = (LPCWSTR)CString(ask(di, TTN_NEEDTEXTA));
    } else {
      NMTTDISPINFOW di{};
      text = ask(di, TTN_NEEDTEXTW);
    }
  }
  ZkShowTip(w->toolTipWnd, text);
}
HWND ZkFilterToolTipWindow(HWND hWnd) {
  ZkWindow* w = ZkWin(hWnd);
  return w && ZkWin(w->toolTipWnd) ? w->toolTipWnd : nullptr;
}

void CWnd::SetWindowContextHelpId(DWORD id) {
  if (ZkWindow* w = ZkWin(m_hWnd)) w->helpId = id;
}
DWORD CWnd::GetWindowContextHelpId() const {
  ZkWindow* w = ZkWin(m_hWnd);
  return w ? w->helpId : 0;
}

// --- geometry ------------------------------------------------------------------------------------------
void CWnd::GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
void CWnd::GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// A RECT is laid out as two points, left/top and right/bottom, so each corner is converted as a
// POINT.
void CWnd::ClientToScreen(LPRECT r) const {
  ::ClientToScreen(m_hWnd, (LPPOINT)r);
  ::ClientToScreen(m_hWnd, ((LPPOINT)r) + 1);
}
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const {
  ::ScreenToClient(m_hWnd, (LPPOINT)r);
  ::ScreenToClient(m_hWnd, ((LPPOINT)r) + 1);
}
void CWnd::MapWindowPoints(CWnd* to, LPPOINT p, UINT n) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, p, n);
}
void CWnd::MapWindowPoints(CWnd* to, LPRECT r) const { ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, (LPPOINT)r, 2); }
void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL b) { ::MoveWindow(m_hWnd, x, y, cx, cy, b); }
void CWnd::MoveWindow(LPCRECT r, BOOL b) {
  ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, b);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT f) {
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, f);
}
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const { return ::GetWindowPlacement(m_hWnd, p); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* p) { return ::SetWindowPlacement(m_hWnd, p); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  ZkWindow* w = ZkWin(m_hWnd);
  if (!w) return;
  RECT area;
  HWND hCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
  if (w->style & WS_CHILD) {
    // A child is centred in its parent's client area, which is also the coordinate system in which
    // its position is set. pAlternateOwner has no effect in this case.
    hCenter = w->parent;
    ::GetClientRect(hCenter, &area);
  } else {
    if (!hCenter) hCenter = w->owner;
    // A hidden or minimised owner has no useful place on the screen, so the work area is used
    // instead.
    if (hCenter && ::IsWindowVisible(hCenter) && !::IsIconic(hCenter))
      ::GetWindowRect(hCenter, &area);
    else
      ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  int cx = w->rc.right - w->rc.left, cy = w->rc.bottom - w->rc.top;
  // Takes the middle of the area and steps back half the window's size: in an area from 0 to 800,
  // a window 200 wide lands at 400 - 100 = 300.
  int x = (area.left + area.right) / 2 - cx / 2;
  int y = (area.top + area.bottom) / 2 - cy / 2;
  if (!(w->style & WS_CHILD)) {
    RECT wa;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    if (x + cx > wa.right) x = wa.right - cx;
    // The left and top limits are applied last, so a window larger than the work area keeps its
    // top left corner visible. With a work area of 0 to 1000 and a width of 1200, x first becomes
    // -200 and then 0.
    if (x < wa.left) x = wa.left;
    if (y + cy > wa.bottom) y = wa.bottom - cy;
    if (y < wa.top) y = wa.top;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- painting -------------------------------------------------------------------------------------------
void CWnd::Invalidate(BOOL b) { ::InvalidateRect(m_hWnd, nullptr, b); }
void CWnd::InvalidateRect(LPCRECT r, BOOL b) { ::InvalidateRect(m_hWnd, r, b); }
void CWnd::ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT r, CRgn* rgn, UINT f) {
  return ::RedrawWindow(m_hWnd, r, rgn ? (HRGN)rgn->m_hObject : nullptr, f);
}
void CWnd::SetRedraw(BOOL b) {
  if (ZkWindow* w = ZkWin(m_hWnd)) w->noRedraw = !b;
  SendMessage(WM_SETREDRAW, b);
}
BOOL CWnd::GetUpdateRect(LPRECT r, BOOL b) { return ::GetUpdateRect(m_hWnd, r, b); }
// These go through the hooks that deal in CDC objects, while the global functions near the top use
// the pair for plain handles.
CDC* CWnd::GetDC() { return g_dcHooks.pfnGetDC ? g_dcHooks.pfnGetDC(this, FALSE) : nullptr; }
CDC* CWnd::GetWindowDC() { return g_dcHooks.pfnGetDC ? g_dcHooks.pfnGetDC(this, TRUE) : nullptr; }
int CWnd::ReleaseDC(CDC* pDC) { return g_dcHooks.pfnReleaseDC ? g_dcHooks.pfnReleaseDC(this, pDC) : 0; }

// --- focus, timers --------------------------------------------------------------------------------------
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* PASCAL CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* PASCAL CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* PASCAL CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* PASCAL CWnd::GetCapture() { return FromHandle(::GetCapture()); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms, void (*fn)(HWND, UINT, UINT_PTR, DWORD)) {
  return ::SetTimer(m_hWnd, id, ms, fn);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// --- scroll bars ---------------------------------------------------------------------------------------
int CWnd::GetScrollPos(int nBar) const {
  // Each scroll function first asks for a separate scroll bar control. A class that overrides
  // GetScrollBarCtrl thereby redirects them all, and without one they act on the window's own
  // bars.
  if (CScrollBar* sb = GetScrollBarCtrl(nBar)) return sb->GetScrollPos();
  return ::GetScrollPos(m_hWnd, nBar);
}
int CWnd::SetScrollPos(int nBar, int nPos, BOOL b) {
  if (CScrollBar* sb = GetScrollBarCtrl(nBar)) return sb->SetScrollPos(nPos, b);
  return ::SetScrollPos(m_hWnd, nBar, nPos, b);
}
void CWnd::GetScrollRange(int nBar, LPINT a, LPINT b) const {
  if (CScrollBar* sb = GetScrollBarCtrl(nBar)) return sb->GetScrollRange(a, b);
  ::GetScrollRange(m_hWnd, nBar, a, b);
}
void CWnd::SetScrollRange(int nBar, int a, int b, BOOL r) {
  if (CScrollBar* sb = GetScrollBarCtrl(nBar)) return sb->SetScrollRange(a, b, r);
  ::SetScrollRange(m_hWnd, nBar, a, b, r);
}
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO si, BOOL r) {
  if (!si) return FALSE;
  // The size is filled in here, so callers need not set it; their structure is written to.
  si->cbSize = sizeof(SCROLLINFO);
  if (CScrollBar* sb = GetScrollBarCtrl(nBar)) return sb->SetScrollInfo(si, r);
  ::SetScrollInfo(m_hWnd, nBar, si, r);
  return TRUE;
}
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO si, UINT nMask) {
  if (!si) return FALSE;
  si->cbSize = sizeof(SCROLLINFO);
  si->fMask = nMask;
  if (CScrollBar* sb = GetScrollBarCtrl(nBar)) return sb->GetScrollInfo(si, nMask);
  return ::GetScrollInfo(m_hWnd, nBar, si);
}
int CWnd::GetScrollLimit(int nBar) {
  SCROLLINFO si{};
  if (!GetScrollInfo(nBar, &si, SIF_RANGE | SIF_PAGE)) return 0;
  int lim = si.nMax;
  // The last position that still shows a full page: with a range of 0 to 99 and a page of 10, it
  // is 99 - 9 = 90. A page of 0 or 1 leaves the maximum unchanged, and a page longer than the
  // range gives nMin.
  if (si.nPage > 1) lim -= (int)si.nPage - 1;
  return std::max(lim, si.nMin);
}
void CWnd::ShowScrollBar(UINT nBar, BOOL b) { ::ShowScrollBar(m_hWnd, (int)nBar, b); }
BOOL CWnd::EnableScrollBar(int nSBFlags, UINT nArrow) { return ::EnableScrollBar(m_hWnd, (UINT)nSBFlags, nArrow); }
void CWnd::EnableScrollBarCtrl(int nBar, BOOL bEnable) {
  if (nBar == SB_BOTH) {
    // Each direction is handled separately, because one may have a control of its own while the
    // other does not.
    EnableScrollBarCtrl(SB_HORZ, bEnable);
    EnableScrollBarCtrl(SB_VERT, bEnable);
    return;
  }
  if (CScrollBar* sb = GetScrollBarCtrl(nBar)) {
    sb->EnableWindow(bEnable);
    return;
  }
  ::ShowScrollBar(m_hWnd, nBar, bEnable);
}
CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }
void CWnd::ScrollWindow(int dx, int dy, LPCRECT r, LPCRECT clip) { ::ScrollWindow(m_hWnd, dx, dy, r, clip); }

// --- dialog items ---------------------------------------------------------------------------------------
void CWnd::CheckDlgButton(int id, UINT n) { ::CheckDlgButton(m_hWnd, id, n); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int a, int b, int c) { ::CheckRadioButton(m_hWnd, a, b, c); }
int CWnd::GetCheckedRadioButton(int a, int b) {
  // Both ends are included, and the first checked button wins. The result is 0 when none is
  // checked.
  for (int id = a; id <= b; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  return 0;
}
void CWnd::SetDlgItemText(int id, LPCTSTR s) { ::SetDlgItemTextW(m_hWnd, id, s); }
int CWnd::GetDlgItemText(int id, LPTSTR s, int n) const { return (int)::GetDlgItemTextW(m_hWnd, id, s, n); }
int CWnd::GetDlgItemText(int id, CString& r) const {
  // Emptied first, so that a missing control leaves no old text behind.
  r.Empty();
  HWND h = ::GetDlgItem(m_hWnd, id);
  if (!h) return 0;
  FromHandle(h)->GetWindowText(r);
  return r.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT v, BOOL s) { ::SetDlgItemInt(m_hWnd, id, v, s); }
UINT CWnd::GetDlgItemInt(int id, BOOL* t, BOOL s) const { return ::GetDlgItemInt(m_hWnd, id, t, s); }

// --- menus -----------------------------------------------------------------------------------------------
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* p) { return ::SetMenu(m_hWnd, p ? p->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
CMenu* CWnd::GetSystemMenu(BOOL b) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, b)); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  if (!lpszCaption) lpszCaption = AfxGetAppName();
  return ::MessageBoxW(m_hWnd, lpszText, lpszCaption, nType);
}

// --- default handlers --------------------------------------------------------------------------------------
int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return (BOOL)Default(); }
void CWnd::OnDestroy() { Default(); }
namespace {
std::vector<void (*)(CWnd*)>& NcDestroyHooks() {
  static auto* v = new std::vector<void (*)(CWnd*)>();
  return *v;
}
}  // namespace
// Hooks are called for every CWnd that reaches OnNcDestroy, in the order they were added. There is
// no way to remove one here, so the function must stay valid until the program ends.
void ZkAddNcDestroyHook(void (*pfn)(CWnd*)) {
  if (pfn) NcDestroyHooks().push_back(pfn);
}
void CWnd::OnNcDestroy() {
  // The hooks run first, while the object is still attached and its handle can still be used.
  for (auto pfn : NcDestroyHooks()) pfn(this);
  // A main window that is no frame (a dialog, say) ends the program's loop
  // too, and no pointer to it is left behind.
  if (CWinThread* t = AfxGetThread()) {
    if (t->m_pMainWnd == this) {
      t->m_pMainWnd = nullptr;
      // The quit message is posted only if a loop is running to receive it.
      if (ZkRunLoopActive()) ::PostQuitMessage(0);
    }
    if (t->m_pActiveWnd == this) t->m_pActiveWnd = nullptr;
  }
  // The default procedure needs both the handle and the replaced procedure, so it has to run
  // before Detach and before m_pfnSuper is cleared.
  Default();
  Detach();
  m_pfnSuper = nullptr;
  PostNcDestroy();  // may delete this
}
// The plain handlers here just replay the current message through Default. An override that does
// not call its base version therefore suppresses the default processing.
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT r = 0;
  // The control may pick its own colours first; a null brush leaves the choice to the default
  // procedure.
  if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &r) && r) return (HBRUSH)r;
  return (HBRUSH)Default();
}
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar* p) {
  // p is null when the message comes from the window's own scroll bars, and then there is no
  // control to reflect to.
  if (p && ReflectLastMsg(p->m_hWnd)) return;
  Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* p) {
  if (p && ReflectLastMsg(p->m_hWnd)) return;
  Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return (BOOL)Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnSysColorChange() {
  // Reaches descendants at every depth, but only those with a permanent object.
  SendMessageToDescendants(WM_SYSCOLORCHANGE, 0, 0, TRUE, TRUE);
  Default();
}
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return (BOOL)Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT d) {
  if (d && d->CtlType == ODT_MENU) {
    // For menu items the hwndItem field holds a menu handle, so it must not be used as a window.
    CMenu* m = CMenu::FromHandle((HMENU)d->hwndItem);
    if (m) {
      m->DrawItem(d);
      return;
    }
  } else if (d && ReflectLastMsg(d->hwndItem)) {
    return;
  }
  Default();
}
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT m) {
  if (m && m->CtlType != ODT_MENU) {
    // The measure structure carries no window handle, so the control is found by its id.
    HWND h = ::GetDlgItem(m_hWnd, (int)m->CtlID);
    if (h && ReflectLastMsg(h)) return;
  }
  Default();
}
int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT c) {
  LRESULT r = 0;
  if (c && ReflectLastMsg(c->hwndItem, &r)) return (int)r;
  return (int)Default();
}
void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT d) {
  if (d && ReflectLastMsg(d->hwndItem)) return;
  Default();
}
void CWnd::OnParentNotify(UINT message, LPARAM lParam) {
  // Only for creation and destruction does lParam hold the child's handle. For mouse buttons it
  // holds coordinates, which must not be taken for a window.
  if ((LOWORD(message) == WM_CREATE || LOWORD(message) == WM_DESTROY) && ReflectLastMsg((HWND)lParam)) return;
  Default();
}
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnChangeCbChain(HWND, HWND) { Default(); }
void CWnd::OnPaletteChanged(CWnd*) { Default(); }
void CWnd::OnPaletteIsChanging(CWnd*) { Default(); }
BOOL CWnd::OnQueryNewPalette() { return (BOOL)Default(); }
void CWnd::OnInitMenu(CMenu*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) { Default(); }
void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }
BOOL CWnd::OnQueryEndSession() { return (BOOL)Default(); }
void CWnd::OnHotKey(UINT, UINT, UINT) { Default(); }

// --- modal loop ----------------------------------------------------------------------------------------------
int CWnd::RunModalLoop(DWORD dwFlags) {
  m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
  HWND h = m_hWnd;
  // The window is shown at once when this flag is given, without waiting for the loop to become
  // idle.
  if ((dwFlags & MLF_SHOWONIDLE) && ZkWin(h) && !(GetStyle() & WS_VISIBLE)) {
    ShowWindow(SW_SHOWNORMAL);
    UpdateWindow();
  }
  if (ZkOnScreen() && !ZkAnswererInstalled()) {
    // the user answers: the loop waits for the desktop until the window ends it
    LONG idleCount = 0;
    bool idle = true;
    // The window is tested first, as a message handled in the loop may have destroyed it. The copy
    // in h allows that test without reading the object.
    while (ZkWin(h) && ContinueModal()) {
      MSG m;
      // Looks without removing, so that idle work can be done before the loop goes to sleep.
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        if (idle) {
          // Sent once for each idle spell, with a count that keeps rising through the whole loop.
          // After it the queue is looked at again, because the handler may have posted something,
          // and only then does the loop wait.
          if (!(dwFlags & MLF_NOKICKIDLE)) ZkSend(h, WM_KICKIDLE, 2 /* MSGF_DIALOGBOX */, idleCount++);
          idle = false;
          continue;
        }
        ZkWaitOnScreen();
        continue;
      }
      // Zero means WM_QUIT. It is posted again because taking it here would hide it from the outer
      // loop, and the dialog ends as if cancelled.
      if (!GetMessageW(&m, nullptr, 0, 0)) {
        PostQuitMessage((int)m.wParam);  // the program's own loop ends too
        EndModalLoop(IDCANCEL);
        break;
      }
      ZkDispatchWithTranslate(m);
      // Painting and timers do not start a new idle spell; otherwise an idle handler that causes a
      // repaint would keep itself running without end.
      if (m.message != WM_PAINT && m.message != WM_TIMER) idle = true;
    }
    if (ZkWin(h)) m_nFlags &= ~WF_MODALLOOP;
    return m_nModalResult;
  }
  // pump what is pending; the answerer (see CDialog::DoModal) drives the rest
  ZkPumpMessages();
  if (ZkWin(h)) m_nFlags &= ~WF_MODALLOOP;
  // This path does not wait for EndModalLoop; it returns the result as it stands once the pending
  // messages have been handled.
  return m_nModalResult;
}
