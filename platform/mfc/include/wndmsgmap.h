/*
 * Turns a class's list of ON_ macros into a static table of rows, each pairing a message or
 * command with a lambda that unpacks the raw parameters and calls the member function.
 * DECLARE_MESSAGE_MAP goes in the class; BEGIN_MESSAGE_MAP, the rows and END_MESSAGE_MAP go in its
 * source and expand to one function holding the table. The virtual GetMessageMap yields the map of
 * the object's own class, and pfnGetBaseMap leads from there to the base's map, so a search can
 * run from derived to base. A matched row's thunk gets the target and a ZkMsgCall, and nSig tells
 * how to read what it returns.
 */
#pragma once
// Message maps in MFC's shape. An entry holds the message (or WM_COMMAND /
// WM_NOTIFY with a code and an id range) and a thunk that calls the handler
// on the map's own class. Handlers are named as in MFC: ON_WM_SIZE() calls
// OnSize; ON_COMMAND(id, &CMyDlg::OnFoo) takes a pointer to member.
#include "wnduser.h"

// Names suffice for the pointers used here; the file that writes out a map needs the full classes,
// since its thunks downcast and call members.
class CCmdTarget;
class CCmdUI;

// One message being dispatched to a map entry.
struct ZkMsgCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Also carries the control type for WM_CTLCOLOR, where wParam and lParam are already taken by
  // the DC and the window.
  UINT nID;        // command / control id for command and notify entries
  // The thunks cast this without a check, so its real type must match the kind of entry being
  // called.
  void* pExtra;    // CCmdUI* for update entries, AFX_NOTIFY* for notify entries
  // The thunks here don't write through this: message results are returned, and notification
  // handlers get the pointer in AFX_NOTIFY instead.
  LRESULT* pResult;
};
// A plain function pointer, which the macros' lambdas convert to because they capture nothing.
// pTarget must be an object of the class whose map holds the entry, as the thunk downcasts it with
// static_cast.
typedef LRESULT (*ZK_MSG_THUNK)(CCmdTarget* pTarget, ZkMsgCall& call);

// How an entry's thunk result is used.
enum ZkMsgSig {
  // Marks the closing row of a table.
  ZkSig_end = 0,
  ZkSig_msg,      // window message: the thunk's value is the message result
  ZkSig_cmd,      // command or notification: handled
  ZkSig_cmdEx,    // _EX forms: the thunk answers whether it handled the command
};

// The macros fill this by position, so a field added or moved here means changing each braced row
// below as well.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;   // window message, WM_COMMAND, WM_NOTIFY or a reflected form
  // Entries made by ZK_ON_CMD keep 16 bits: a notification code of -2 is stored as 0xFFFE, so an
  // incoming code has to be cut to a WORD before comparing. Update entries keep the full
  // 0xFFFFFFFF.
  UINT nCode;      // control notification code (low word for WM_NOTIFY codes)
  UINT nID;        // first control id
  // Inclusive, and equal to nID for a single id. Reflected entries hold 0 in both, so there the id
  // selects nothing.
  UINT nLastID;    // last control id of a range
  // A pointer, because a registered message gets its number at run time; the variable is read when
  // matching, not when the table is built. Null in the other kinds of entry.
  const UINT* pnRegMsg;  // ON_REGISTERED_MESSAGE: the variable holding the id
  int nSig;
  ZK_MSG_THUNK pfn;
};

// The base is reached through a function rather than a pointer to its map, so each map is built on
// its first use and the order in which source files initialise their statics doesn't matter.
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// What pExtra points to for WM_NOTIFY entries: the control's notification header and the place
// where the handler leaves its result.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

// Added to a message sent back to the control it came from, so that a class can handle its own
// notifications apart from those of its children. WM_COMMAND (0x0111) becomes 0xBD11, still below
// the registered messages that start at 0xC000.
#define WM_REFLECT_BASE 0xBC00
// The same value as BN_CLICKED, so ON_COMMAND and ON_BN_CLICKED make equal entries, and a menu
// item and a button sharing an id reach the same handler.
#define CN_COMMAND 0
// Wider than 16 bits on purpose: a notification code of -1 is stored as 0xFFFF and so can't be
// taken for an update request.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define CN_EVENT ((UINT)(-100))

#define afx_msg

// Leaves the access at public, so members declared after it are public unless another specifier
// follows. The override needs a base class that already has a virtual GetMessageMap.
#define DECLARE_MESSAGE_MAP()                              \
 protected:                                                \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override;        \
                                                           \
 public:

// baseClass must be a base whose GetThisMessageMap is reachable; naming a more distant one leaves
// the handlers of the classes between out of the chain. The two typedefs let the row macros name
// the class without being told it. As the rows sit inside a member function, their lambdas may
// call protected and private handlers.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                                  \
    typedef theClass ThisClass;                                                            \
    typedef baseClass TheBaseClass;                                                        \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the closing row, so even a map without handlers has an array of one entry, then closes the
// braces BEGIN_MESSAGE_MAP opened. Both statics last for the whole run, so the returned pointer
// may be kept.
#define END_MESSAGE_MAP()                                                           \
  {0, 0, 0, 0, nullptr, ZkSig_end, nullptr}};                                       \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                               \
  }

// A window-message entry whose body uses `p` (the object) and `c` (the call).
#define ZK_ON_MSG(msg, ...)                                                     \
  {(UINT)(msg), 0, 0, 0, nullptr, ZkSig_msg,                                    \
   [](CCmdTarget* zk_t, ZkMsgCall& c) -> LRESULT {                              \
     ThisClass* p = static_cast<ThisClass*>(zk_t);                              \
     (void)p;                                                                   \
     (void)c;                                                                   \
     __VA_ARGS__                                                                \
   }},

// Takes each half as a signed 16-bit value, so points left of or above the origin survive: a low
// word of 0xFFF6 gives x = -10.
#define ZK_PT(l) CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l))

// --- window messages ---------------------------------------------------------
#define ON_WM_CREATE() ZK_ON_MSG(WM_CREATE, return (LRESULT)p->OnCreate((LPCREATESTRUCT)c.lParam);)
#define ON_WM_DESTROY() ZK_ON_MSG(WM_DESTROY, p->OnDestroy(); return 0;)
// The last message a window gets, and the object may delete itself while handling it, so nothing
// after the call may touch p.
#define ON_WM_NCDESTROY() ZK_ON_MSG(WM_NCDESTROY, p->OnNcDestroy(); return 0;)
// The handler's FALSE is passed on and makes the creation of the window fail.
#define ON_WM_NCCREATE() ZK_ON_MSG(WM_NCCREATE, return (LRESULT)p->OnNcCreate((LPCREATESTRUCT)c.lParam);)
#define ON_WM_CLOSE() ZK_ON_MSG(WM_CLOSE, p->OnClose(); return 0;)
#define ON_WM_SIZE() \
  ZK_ON_MSG(WM_SIZE, p->OnSize((UINT)c.wParam, (int)(short)LOWORD(c.lParam), (int)(short)HIWORD(c.lParam)); return 0;)
// The casts through short keep negative positions: 0xFFFB becomes -5, not 65531.
#define ON_WM_MOVE() \
  ZK_ON_MSG(WM_MOVE, p->OnMove((int)(short)LOWORD(c.lParam), (int)(short)HIWORD(c.lParam)); return 0;)
// The handler changes the drag rectangle in place through the pointer; TRUE reports the message as
// processed.
#define ON_WM_SIZING() ZK_ON_MSG(WM_SIZING, p->OnSizing((UINT)c.wParam, (LPRECT)c.lParam); return TRUE;)
#define ON_WM_MOVING() ZK_ON_MSG(WM_MOVING, p->OnMoving((UINT)c.wParam, (LPRECT)c.lParam); return TRUE;)
#define ON_WM_PAINT() ZK_ON_MSG(WM_PAINT, p->OnPaint(); return 0;)
#define ON_WM_NCPAINT() ZK_ON_MSG(WM_NCPAINT, p->OnNcPaint(); return 0;)
// The handler's answer is the result: nonzero says the background has been erased.
#define ON_WM_ERASEBKGND() ZK_ON_MSG(WM_ERASEBKGND, return (LRESULT)p->OnEraseBkgnd(ZkDcFromHandle((HDC)c.wParam));)
// One message serves all control types, told apart by nID. The brush the handler returns becomes
// the message result.
#define ON_WM_CTLCOLOR() \
  ZK_ON_MSG(WM_CTLCOLOR, return (LRESULT)p->OnCtlColor(ZkDcFromHandle((HDC)c.wParam), CWnd::FromHandle((HWND)c.lParam), (UINT)c.nID);)
// The control colours itself here, so the handler is CtlColor, without the window argument that
// OnCtlColor takes.
#define ON_WM_CTLCOLOR_REFLECT() \
  ZK_ON_MSG(WM_REFLECT_BASE + WM_CTLCOLOR, return (LRESULT)p->CtlColor(ZkDcFromHandle((HDC)c.wParam), (UINT)c.nID);)
#define ON_WM_SHOWWINDOW() ZK_ON_MSG(WM_SHOWWINDOW, p->OnShowWindow((BOOL)c.wParam, (UINT)c.lParam); return 0;)
#define ON_WM_ENABLE() ZK_ON_MSG(WM_ENABLE, p->OnEnable((BOOL)c.wParam); return 0;)
// wParam is the window losing the focus; in WM_KILLFOCUS below it is the one receiving it.
#define ON_WM_SETFOCUS() ZK_ON_MSG(WM_SETFOCUS, p->OnSetFocus(CWnd::FromHandle((HWND)c.wParam)); return 0;)
#define ON_WM_KILLFOCUS() ZK_ON_MSG(WM_KILLFOCUS, p->OnKillFocus(CWnd::FromHandle((HWND)c.wParam)); return 0;)
// The low word is the activation state and the high word the minimized flag, which the handler
// takes last, after the other window.
#define ON_WM_ACTIVATE() \
  ZK_ON_MSG(WM_ACTIVATE, p->OnActivate(LOWORD(c.wParam), CWnd::FromHandle((HWND)c.lParam), HIWORD(c.wParam)); return 0;)
#define ON_WM_ACTIVATEAPP() ZK_ON_MSG(WM_ACTIVATEAPP, p->OnActivateApp((BOOL)c.wParam, (DWORD)c.lParam); return 0;)
#define ON_WM_MOUSEACTIVATE() \
  ZK_ON_MSG(WM_MOUSEACTIVATE, return (LRESULT)p->OnMouseActivate(CWnd::FromHandle((HWND)c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
// Kept at pointer width, since programs may use an address as a timer id.
#define ON_WM_TIMER() ZK_ON_MSG(WM_TIMER, p->OnTimer((UINT_PTR)c.wParam); return 0;)
// The sender may be a trackbar or an up-down control, not a scroll bar:
// handlers compare it by address, so it is passed on as the same pointer
// without a (wrong) downcast.
#define ZK_SCROLL_SENDER(l) reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)(l)))
// The position is sign-extended before it becomes a UINT, so 0xFFFF arrives as 0xFFFFFFFF and a
// handler casting it to int gets -1. It carries just 16 bits; larger ranges need the position read
// from the scroll bar itself.
#define ON_WM_HSCROLL() \
  ZK_ON_MSG(WM_HSCROLL, p->OnHScroll(LOWORD(c.wParam), (UINT)(short)HIWORD(c.wParam), ZK_SCROLL_SENDER(c.lParam)); return 0;)
#define ON_WM_VSCROLL() \
  ZK_ON_MSG(WM_VSCROLL, p->OnVScroll(LOWORD(c.wParam), (UINT)(short)HIWORD(c.wParam), ZK_SCROLL_SENDER(c.lParam)); return 0;)
// Runs in the control that scrolled, so HScroll gets no sender.
#define ON_WM_HSCROLL_REFLECT() \
  ZK_ON_MSG(WM_REFLECT_BASE + WM_HSCROLL, p->HScroll(LOWORD(c.wParam), (UINT)(short)HIWORD(c.wParam)); return 0;)
#define ON_WM_VSCROLL_REFLECT() \
  ZK_ON_MSG(WM_REFLECT_BASE + WM_VSCROLL, p->VScroll(LOWORD(c.wParam), (UINT)(short)HIWORD(c.wParam)); return 0;)
// The low word is the repeat count and the high word the flags, so bits of lParam move down by 16:
// the previous key state, bit 30, is 0x4000 in nFlags.
#define ON_WM_KEYDOWN() \
  ZK_ON_MSG(WM_KEYDOWN, p->OnKeyDown((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_KEYUP() ZK_ON_MSG(WM_KEYUP, p->OnKeyUp((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_SYSKEYDOWN() \
  ZK_ON_MSG(WM_SYSKEYDOWN, p->OnSysKeyDown((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_SYSKEYUP() \
  ZK_ON_MSG(WM_SYSKEYUP, p->OnSysKeyUp((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_CHAR() ZK_ON_MSG(WM_CHAR, p->OnChar((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_SYSCHAR() \
  ZK_ON_MSG(WM_SYSCHAR, p->OnSysChar((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_MOUSEMOVE() ZK_ON_MSG(WM_MOUSEMOVE, p->OnMouseMove((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_LBUTTONDOWN() ZK_ON_MSG(WM_LBUTTONDOWN, p->OnLButtonDown((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_LBUTTONUP() ZK_ON_MSG(WM_LBUTTONUP, p->OnLButtonUp((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_LBUTTONDBLCLK() \
  ZK_ON_MSG(WM_LBUTTONDBLCLK, p->OnLButtonDblClk((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_RBUTTONDOWN() ZK_ON_MSG(WM_RBUTTONDOWN, p->OnRButtonDown((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_RBUTTONUP() ZK_ON_MSG(WM_RBUTTONUP, p->OnRButtonUp((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_RBUTTONDBLCLK() \
  ZK_ON_MSG(WM_RBUTTONDBLCLK, p->OnRButtonDblClk((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_MBUTTONDOWN() ZK_ON_MSG(WM_MBUTTONDOWN, p->OnMButtonDown((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_MBUTTONUP() ZK_ON_MSG(WM_MBUTTONUP, p->OnMButtonUp((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_MBUTTONDBLCLK() \
  ZK_ON_MSG(WM_MBUTTONDBLCLK, p->OnMButtonDblClk((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
// The wheel delta is signed: a high word of 0xFF88 is -120, one notch towards the user. The point
// is in screen coordinates, unlike that of the other client mouse messages.
#define ON_WM_MOUSEWHEEL() \
  ZK_ON_MSG(WM_MOUSEWHEEL, return (LRESULT)p->OnMouseWheel(LOWORD(c.wParam), (short)HIWORD(c.wParam), ZK_PT(c.lParam));)
// Windows sends this after a TrackMouseEvent request, which has to be made again for the next
// leave.
#define ON_WM_MOUSELEAVE() ZK_ON_MSG(WM_MOUSELEAVE, p->OnMouseLeave(); return 0;)
#define ON_WM_MOUSEHOVER() ZK_ON_MSG(WM_MOUSEHOVER, p->OnMouseHover((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
// The point is in screen coordinates, and the handler's hit code is the result.
#define ON_WM_NCHITTEST() ZK_ON_MSG(WM_NCHITTEST, return (LRESULT)p->OnNcHitTest(ZK_PT(c.lParam));)
// Here and in the other non-client mouse messages wParam is a hit-test code, not key flags, and
// the point is in screen coordinates.
#define ON_WM_NCLBUTTONDOWN() \
  ZK_ON_MSG(WM_NCLBUTTONDOWN, p->OnNcLButtonDown((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_NCLBUTTONUP() ZK_ON_MSG(WM_NCLBUTTONUP, p->OnNcLButtonUp((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_NCLBUTTONDBLCLK() \
  ZK_ON_MSG(WM_NCLBUTTONDBLCLK, p->OnNcLButtonDblClk((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_NCRBUTTONDOWN() \
  ZK_ON_MSG(WM_NCRBUTTONDOWN, p->OnNcRButtonDown((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_NCMBUTTONDOWN() \
  ZK_ON_MSG(WM_NCMBUTTONDOWN, p->OnNcMButtonDown((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
#define ON_WM_NCMOUSEMOVE() ZK_ON_MSG(WM_NCMOUSEMOVE, p->OnNcMouseMove((UINT)c.wParam, ZK_PT(c.lParam)); return 0;)
// With wParam FALSE, lParam points to a single RECT. The cast still works for rgrc[0], which lies
// at the start of NCCALCSIZE_PARAMS, but the other members may be used just when bCalcValidRects
// is TRUE.
#define ON_WM_NCCALCSIZE() \
  ZK_ON_MSG(WM_NCCALCSIZE, p->OnNcCalcSize((BOOL)c.wParam, (NCCALCSIZE_PARAMS*)c.lParam); return 0;)
#define ON_WM_SETCURSOR() \
  ZK_ON_MSG(WM_SETCURSOR, return (LRESULT)p->OnSetCursor(CWnd::FromHandle((HWND)c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
#define ON_WM_GETDLGCODE() ZK_ON_MSG(WM_GETDLGCODE, return (LRESULT)p->OnGetDlgCode();)
// The point is in screen coordinates; a menu opened from the keyboard has lParam -1, which arrives
// as (-1, -1).
#define ON_WM_CONTEXTMENU() \
  ZK_ON_MSG(WM_CONTEXTMENU, p->OnContextMenu(CWnd::FromHandle((HWND)c.wParam), ZK_PT(c.lParam)); return 0;)
#define ON_WM_HELPINFO() ZK_ON_MSG(WM_HELP, return (LRESULT)p->OnHelpInfo((HELPINFO*)c.lParam);)
#define ON_WM_GETMINMAXINFO() ZK_ON_MSG(WM_GETMINMAXINFO, p->OnGetMinMaxInfo((MINMAXINFO*)c.lParam); return 0;)
// The handler may alter the WINDOWPOS in place, before the change is applied.
#define ON_WM_WINDOWPOSCHANGING() \
  ZK_ON_MSG(WM_WINDOWPOSCHANGING, p->OnWindowPosChanging((WINDOWPOS*)c.lParam); return 0;)
// Default processing of this message is what sends WM_SIZE and WM_MOVE, so a handler that skips
// the base class also suppresses those.
#define ON_WM_WINDOWPOSCHANGED() \
  ZK_ON_MSG(WM_WINDOWPOSCHANGED, p->OnWindowPosChanged((WINDOWPOS*)c.lParam); return 0;)
#define ON_WM_CAPTURECHANGED() \
  ZK_ON_MSG(WM_CAPTURECHANGED, p->OnCaptureChanged(CWnd::FromHandle((HWND)c.lParam)); return 0;)
#define ON_WM_CANCELMODE() ZK_ON_MSG(WM_CANCELMODE, p->OnCancelMode(); return 0;)
#define ON_WM_SYSCOLORCHANGE() ZK_ON_MSG(WM_SYSCOLORCHANGE, p->OnSysColorChange(); return 0;)
#define ON_WM_SETTINGCHANGE() \
  ZK_ON_MSG(WM_SETTINGCHANGE, p->OnSettingChange((UINT)c.wParam, (LPCTSTR)c.lParam); return 0;)
// Windows uses the low four bits of wParam itself, so handlers compare nID & 0xFFF0 with the SC_
// codes.
#define ON_WM_SYSCOMMAND() ZK_ON_MSG(WM_SYSCOMMAND, p->OnSysCommand((UINT)c.wParam, c.lParam); return 0;)
// The data belongs to the sender and may be read during the call; copy what must be kept.
#define ON_WM_COPYDATA() \
  ZK_ON_MSG(WM_COPYDATA, return (LRESULT)p->OnCopyData(CWnd::FromHandle((HWND)c.wParam), (COPYDATASTRUCT*)c.lParam);)
#define ON_WM_DRAWITEM() \
  ZK_ON_MSG(WM_DRAWITEM, p->OnDrawItem((int)c.wParam, (LPDRAWITEMSTRUCT)c.lParam); return TRUE;)
// The handler answers by filling in the item's size in the structure; TRUE just reports the
// message as processed.
#define ON_WM_MEASUREITEM() \
  ZK_ON_MSG(WM_MEASUREITEM, p->OnMeasureItem((int)c.wParam, (LPMEASUREITEMSTRUCT)c.lParam); return TRUE;)
#define ON_WM_COMPAREITEM() \
  ZK_ON_MSG(WM_COMPAREITEM, return (LRESULT)p->OnCompareItem((int)c.wParam, (LPCOMPAREITEMSTRUCT)c.lParam);)
#define ON_WM_DELETEITEM() \
  ZK_ON_MSG(WM_DELETEITEM, p->OnDeleteItem((int)c.wParam, (LPDELETEITEMSTRUCT)c.lParam); return TRUE;)
#define ON_WM_PARENTNOTIFY() ZK_ON_MSG(WM_PARENTNOTIFY, p->OnParentNotify((UINT)c.wParam, c.lParam); return 0;)
// The thunk doesn't release the drop handle; that is left to the handler, through DragFinish.
#define ON_WM_DROPFILES() ZK_ON_MSG(WM_DROPFILES, p->OnDropFiles((HDROP)c.wParam); return 0;)
#define ON_WM_CHANGECBCHAIN() \
  ZK_ON_MSG(WM_CHANGECBCHAIN, p->OnChangeCbChain((HWND)c.wParam, (HWND)c.lParam); return 0;)
#define ON_WM_PALETTECHANGED() \
  ZK_ON_MSG(WM_PALETTECHANGED, p->OnPaletteChanged(CWnd::FromHandle((HWND)c.wParam)); return 0;)
#define ON_WM_PALETTEISCHANGING() \
  ZK_ON_MSG(WM_PALETTEISCHANGING, p->OnPaletteIsChanging(CWnd::FromHandle((HWND)c.wParam)); return 0;)
#define ON_WM_QUERYNEWPALETTE() ZK_ON_MSG(WM_QUERYNEWPALETTE, return (LRESULT)p->OnQueryNewPalette();)
#define ON_WM_INITMENUPOPUP() \
  ZK_ON_MSG(WM_INITMENUPOPUP, p->OnInitMenuPopup(CMenu::FromHandle((HMENU)c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_INITMENU() ZK_ON_MSG(WM_INITMENU, p->OnInitMenu(CMenu::FromHandle((HMENU)c.wParam)); return 0;)
// Both the child losing and the one gaining activation get this message, so comparing lParam with
// the own handle yields bActivate. The handler takes the activated window first, the reverse of
// the wParam, lParam order.
#define ON_WM_MDIACTIVATE()                                                                   \
  ZK_ON_MSG(WM_MDIACTIVATE, p->OnMDIActivate(c.lParam == (LPARAM)p->m_hWnd, CWnd::FromHandle((HWND)c.lParam), \
                                             CWnd::FromHandle((HWND)c.wParam)); return 0;)
#define ON_WM_ENTERIDLE() \
  ZK_ON_MSG(WM_ENTERIDLE, p->OnEnterIdle((UINT)c.wParam, CWnd::FromHandle((HWND)c.lParam)); return 0;)
// FALSE from the handler objects to the end of the session.
#define ON_WM_QUERYENDSESSION() ZK_ON_MSG(WM_QUERYENDSESSION, return (LRESULT)p->OnQueryEndSession();)
#define ON_WM_HOTKEY() \
  ZK_ON_MSG(WM_HOTKEY, p->OnHotKey((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)

// ON_MESSAGE(msg, &CMyWnd::OnMyMessage): LRESULT OnMyMessage(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) ZK_ON_MSG(message, return (p->*(memberFxn))(c.wParam, c.lParam);)
// 0xC000 only fills the column; the real number is read through pnRegMsg. The argument must
// therefore be a UINT variable that outlives the map, not a constant expression.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                          \
  {0xC000, 0, 0, 0, &(nMessageVariable), ZkSig_msg,                                 \
   [](CCmdTarget* zk_t, ZkMsgCall& c) -> LRESULT {                                  \
     return (static_cast<ThisClass*>(zk_t)->*(memberFxn))(c.wParam, c.lParam);       \
   }},
// The handler's return value, if any, is dropped and 0 returned, as a posted message has nobody
// waiting for an answer.
#define ON_THREAD_MESSAGE(message, memberFxn) \
  ZK_ON_MSG(message, (p->*(memberFxn))(c.wParam, c.lParam); return 0;)

// --- commands --------------------------------------------------------------
#define ZK_ON_CMD(msg, code, id, lastId, sig, ...)                             \
  {(UINT)(msg), (UINT)(WORD)(code), (UINT)(id), (UINT)(lastId), nullptr, sig,  \
   [](CCmdTarget* zk_t, ZkMsgCall& c) -> LRESULT {                             \
     ThisClass* p = static_cast<ThisClass*>(zk_t);                             \
     (void)p;                                                                  \
     (void)c;                                                                  \
     __VA_ARGS__                                                               \
   }},

#define ON_COMMAND(id, memberFxn) ZK_ON_CMD(WM_COMMAND, CN_COMMAND, id, id, ZkSig_cmd, (p->*(memberFxn))(); return 1;)
// The handler gets the id and returns a BOOL; FALSE says that it did not handle the command.
#define ON_COMMAND_EX(id, memberFxn) \
  ZK_ON_CMD(WM_COMMAND, CN_COMMAND, id, id, ZkSig_cmdEx, return (LRESULT)(p->*(memberFxn))(c.nID);)
// idLast belongs to the range. The handler gets the id that was actually sent, so one function can
// serve the lot.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  ZK_ON_CMD(WM_COMMAND, CN_COMMAND, id, idLast, ZkSig_cmd, (p->*(memberFxn))(c.nID); return 1;)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
  ZK_ON_CMD(WM_COMMAND, CN_COMMAND, id, idLast, ZkSig_cmdEx, return (LRESULT)(p->*(memberFxn))(c.nID);)
// Written out rather than built on ZK_ON_CMD, whose WORD cast would cut CN_UPDATE_COMMAND_UI to
// 0xFFFF.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), nullptr, ZkSig_cmd,          \
   [](CCmdTarget* zk_t, ZkMsgCall& c) -> LRESULT {                                        \
     (static_cast<ThisClass*>(zk_t)->*(memberFxn))((CCmdUI*)c.pExtra);                     \
     return 1;                                                                            \
   }},
// The handler isn't passed the id separately; it has to take it from the CCmdUI.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                  \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), nullptr, ZkSig_cmd,      \
   [](CCmdTarget* zk_t, ZkMsgCall& c) -> LRESULT {                                        \
     (static_cast<ThisClass*>(zk_t)->*(memberFxn))((CCmdUI*)c.pExtra);                     \
     return 1;                                                                            \
   }},
#define ON_CONTROL(code, id, memberFxn) ZK_ON_CMD(WM_COMMAND, code, id, id, ZkSig_cmd, (p->*(memberFxn))(); return 1;)
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn) \
  ZK_ON_CMD(WM_COMMAND, code, id, idLast, ZkSig_cmd, (p->*(memberFxn))(c.nID); return 1;)
// The control is handling its own notification, so there is no id to give and the code alone tells
// entries apart.
#define ON_CONTROL_REFLECT(code, memberFxn) \
  ZK_ON_CMD(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, ZkSig_cmd, (p->*(memberFxn))(); return 1;)
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
  ZK_ON_CMD(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, ZkSig_cmdEx, return (LRESULT)(p->*(memberFxn))();)
// The handler sets the notification's result through pResult; the 1 returned here only says that
// it was handled.
#define ON_NOTIFY(code, id, memberFxn)                                                          \
  ZK_ON_CMD(WM_NOTIFY, code, id, id, ZkSig_cmd, AFX_NOTIFY* n = (AFX_NOTIFY*)c.pExtra;         \
            (p->*(memberFxn))(n->pNMHDR, n->pResult); return 1;)
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                            \
  ZK_ON_CMD(WM_NOTIFY, code, id, idLast, ZkSig_cmd, AFX_NOTIFY* n = (AFX_NOTIFY*)c.pExtra;     \
            (p->*(memberFxn))(c.nID, n->pNMHDR, n->pResult); return 1;)
// Two answers leave the handler: its BOOL says whether it handled the notification, and *pResult
// is what the control gets back.
#define ON_NOTIFY_EX(code, id, memberFxn)                                                       \
  ZK_ON_CMD(WM_NOTIFY, code, id, id, ZkSig_cmdEx, AFX_NOTIFY* n = (AFX_NOTIFY*)c.pExtra;       \
            return (LRESULT)(p->*(memberFxn))(c.nID, n->pNMHDR, n->pResult);)
#define ON_NOTIFY_EX_RANGE(code, id, idLast, memberFxn)                                         \
  ZK_ON_CMD(WM_NOTIFY, code, id, idLast, ZkSig_cmdEx, AFX_NOTIFY* n = (AFX_NOTIFY*)c.pExtra;   \
            return (LRESULT)(p->*(memberFxn))(c.nID, n->pNMHDR, n->pResult);)
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                      \
  ZK_ON_CMD(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, ZkSig_cmd, AFX_NOTIFY* n = (AFX_NOTIFY*)c.pExtra; \
            (p->*(memberFxn))(n->pNMHDR, n->pResult); return 1;)
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                                   \
  ZK_ON_CMD(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, ZkSig_cmdEx, AFX_NOTIFY* n = (AFX_NOTIFY*)c.pExtra; \
            return (LRESULT)(p->*(memberFxn))(n->pNMHDR, n->pResult);)

// control notifications by name
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
// Like the two focus notifications below, an ordinary push button sends this only with the
// BS_NOTIFY style.
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
// Comes after the edit control has redrawn, whereas EN_UPDATE comes before the new text is shown.
// Setting the text from the handler can raise it again.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
// At this point the edit part of a combo box may still show the old text, so read the choice
// through the list selection. Selecting an item from code doesn't send it.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
// Sent before the list becomes visible, which makes it a place to fill the list on demand.
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
// List boxes send their notifications to the parent only with the LBS_NOTIFY style.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
// Static controls send clicks only with the SS_NOTIFY style.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
