/*
 * Declares the window layer: windows, dialogs, controls, menus, GDI wrappers, data exchange, and
 * the thread and application objects that drive them. A message taken by the thread's pump is
 * first offered for pre-translation, then reaches a CWnd through AfxWndProc and its WindowProc,
 * where message maps pick a handler and the rest falls to DefWindowProc. Commands travel a second
 * path, OnCmdMsg, which also carries the CCmdUI updates that enable and check items. Handles tie
 * the C++ objects to the underlying model, and the wrappers share one pattern of Attach, Detach
 * and FromHandle. Drawing is reached through installable function pointers, so those must be set
 * before code asks for a device context.
 */
#pragma once
// MFC's window classes over the headless window model: a window is an object
// with a handle, a rectangle, children and a message handler. Nothing is
// drawn here; device contexts are in wnddc.h (see ZkDcFromHandle).
#include "afx.h"
#include "atltypes.h"
#include "wnduser.h"
#include "wndgdi.h"
#include "commctrl.h"
#include "wndmsgmap.h"
#include "afxres.h"

// Incomplete types are enough for the pointers and references in the signatures below, but an
// inline body here cannot reach into one until its class has been defined. The headers at the end
// come after CWnd is complete, so they may derive from it.
class CWnd;
class CDC;
// MFC lets GetSafeHwnd and friends be called through a null pointer; the
// test sits out of line so that the compiler cannot drop it.
MFC_API bool ZkIsNull(const void* p);
class CMenu;
class CFont;
class CBitmap;
class CRgn;
class CScrollBar;
class CDataExchange;
class CFrameWnd;
class CView;
class CDocument;
class CCreateContext;
class CWinThread;
class CWinApp;
class CDocTemplate;
class CCommandLineInfo;
struct ZkDlgTemplate;

// The drawing layer installs these; without it there is no device context.
typedef CDC* (*ZK_DC_FROM_HANDLE)(HDC);
// Goes through the function that ZkSetDcFromHandle installs, so this layer needs no direct
// reference to the drawing code. Install it before a handler that receives a CDC pointer made from
// an HDC, such as OnEraseBkgnd or OnCtlColor, has to run.
MFC_API CDC* ZkDcFromHandle(HDC hDC);
MFC_API void ZkSetDcFromHandle(ZK_DC_FROM_HANDLE pfn);
// GetDC / ReleaseDC of a window, installed by the drawing layer.
struct ZkWndDcHooks {
  // The CDC pair stands behind the CWnd members: GetDC asks for the client area (bWindow FALSE),
  // GetWindowDC for the whole window (bWindow TRUE), and ReleaseDC gives back what either
  // returned.
  CDC* (*pfnGetDC)(CWnd* pWnd, BOOL bWindow);
  int (*pfnReleaseDC)(CWnd* pWnd, CDC* pDC);
  // the Win32 forms (GetDC, BeginPaint …): a device context for a window's
  // client area (bWindow: the whole window) and its release
  HDC (*pfnGetHDC)(HWND hWnd, BOOL bWindow);
  int (*pfnReleaseHDC)(HWND hWnd, HDC hDC);
};
// Takes the four pointers as one set. A member left out of an aggregate initializer is null, so
// code that wants to replace one hook has to supply the other three as well.
MFC_API void ZkSetWndDcHooks(const ZkWndDcHooks& hooks);

// --- command UI --------------------------------------------------------------
class MFC_API CCmdUI {
 public:
  CCmdUI();
  virtual ~CCmdUI() = default;
  // The command whose state is being asked for. An update handler may serve a range of commands
  // and tell them apart by this value.
  UINT m_nID;
  UINT m_nIndex;
  // Non-null when the item being updated belongs to a menu; the setters then act on the item at
  // m_nIndex of this menu. For a control, m_pOther carries the window instead.
  CMenu* m_pMenu;
  // Set when the item opens a popup. Such an item has no command of its own, so a handler that
  // changes it by id would miss; check this pointer before treating m_nID as an ordinary command.
  CMenu* m_pSubMenu;
  CMenu* m_pParentMenu;
  CWnd* m_pOther;
  // Records that a handler has called Enable. DoUpdate needs it to tell a deliberate choice from
  // no choice, because with bDisableIfNoHndler an item nobody has decided about may be disabled
  // automatically.
  BOOL m_bEnableChanged;
  // Lets an update handler run and still count as not having handled the item, so that routing
  // goes on to the next target. ContinueRouting sets it; it has to be cleared before the next
  // handler is tried.
  BOOL m_bContinueRouting;
  UINT m_nIndexMax;

  // The setters are virtual because the kind of item differs: a toolbar or status bar can derive
  // its own CCmdUI and apply the same handler's calls to its buttons or panes.
  virtual void Enable(BOOL bOn = TRUE);
  // Follows the button check values: 0 clears, 1 checks and 2 means indeterminate where the item
  // can show that.
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCTSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Routes the update through pTarget's OnCmdMsg; TRUE when a handler ran.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Dispatches a command or notification through a message map chain; the
// engine behind OnCmdMsg of every command target of the window layer.
MFC_API BOOL ZkDispatchCmdMsg(CCmdTarget* pTarget, const AFX_MSGMAP* pMap, UINT nID, int nCode, void* pExtra,
                              AFX_CMDHANDLERINFO* pHandlerInfo);
// Finds the window-message entry of a map chain (NULL when none).
MFC_API const AFX_MSGMAP_ENTRY* ZkFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg);
// OnCmdMsg of any command target. A registered router that answers TRUE for
// a target (not a window or thread) decides for it, with *pHandled set to the
// routing's result; every other target answers through its own OnCmdMsg.
MFC_API BOOL ZkTargetOnCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, void* pExtra,
                              AFX_CMDHANDLERINFO* pHandlerInfo);
// The router gives two separate answers. Returning FALSE leaves the target to its own OnCmdMsg;
// returning TRUE with *pHandled FALSE means that routing was done and nobody took the command, so
// the target's own OnCmdMsg is not tried as a fallback.
MFC_API void ZkRegisterCmdRouter(BOOL (*pfn)(CCmdTarget* pTarget, UINT nID, int nCode, void* pExtra,
                                             AFX_CMDHANDLERINFO* pHandlerInfo, BOOL* pHandled));

// --- CWnd ----------------------------------------------------------------------
#define WF_CONTINUEMODAL 0x0001
// WF_ values are bits of CWnd::m_nFlags. In MFC's modal loop this one marks a window that is
// inside RunModalLoop, while WF_CONTINUEMODAL stays set for as long as the loop should go on.
#define WF_MODALLOOP 0x0002
#define WF_TEMPHIDE 0x0010
// MLF_ values are arguments to RunModalLoop and belong to a different set from the WF_ bits,
// although the numbers overlap: MLF_NOIDLEMSG and WF_CONTINUEMODAL are both 0x0001. Do not store
// one set where the other is expected.
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

// A C++ object and a window are two things with separate lifetimes: the object can exist before
// its window is created and after it is destroyed, with m_hWnd null in between. Derived classes
// change behaviour either by overriding the virtual functions or by adding message map entries,
// which are found through GetMessageMap.
class MFC_API CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

 public:
  CWnd();
  // Explicit, so an HWND does not silently become a CWnd. Comparing a CWnd with a raw handle
  // therefore uses operator HWND and compares two handles, instead of building a second object
  // around the same window.
  explicit CWnd(HWND hWnd);
  ~CWnd() override;

  // Null until a window is created or attached, and null again after Detach. Changing it directly
  // leaves the handle map out of step, so go through Attach and Detach.
  HWND m_hWnd;
  // These four carry the Win32 insert-after markers for SetWindowPos, passed by address as in
  // &wndTop. They do not represent real windows, so asking one for its text or rectangle makes no
  // sense.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  // A null object gives a null handle, so the result of a failed lookup can be passed straight on:
  // GetDlgItem(nID)->GetSafeHwnd() yields NULL when there is no such control. The test has to go
  // through ZkIsNull, since a compiler may assume that this is not null and remove a plain
  // comparison.
  operator HWND() const { return ZkIsNull(this) ? nullptr : m_hWnd; }
  HWND GetSafeHwnd() const { return ZkIsNull(this) ? nullptr : m_hWnd; }
  // Equality is that of handles, not of objects. A permanent and a temporary CWnd for the same
  // window compare equal, and so do two objects that have no window yet. Unlike the handle
  // accessors, this reads m_hWnd directly, so both sides must be real objects.
  BOOL operator==(const CWnd& wnd) const { return m_hWnd == wnd.m_hWnd; }
  BOOL operator!=(const CWnd& wnd) const { return m_hWnd != wnd.m_hWnd; }

  // Handle map: the permanent object of a window, or a temporary one of the
  // class that fits the window's class (CEdit for "Edit" …), kept until the
  // window is destroyed.
  static CWnd* PASCAL FromHandle(HWND hWnd);
  // Looks in the permanent map alone and answers NULL where FromHandle would supply a temporary
  // object. Use it to find out whether a window already has its own C++ object.
  static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
  // Makes this object the permanent one for an existing window without redirecting the window's
  // messages; SubclassWindow is the call that does both.
  BOOL Attach(HWND hWndNew);
  // Ends the association and hands back the handle, leaving the window alive. The caller is then
  // the one who must see to its destruction.
  HWND Detach();
  // Attaches and also puts the object's message handling in front of the window's former
  // procedure, which is kept as the super procedure for unhandled messages. The window has already
  // had its creation messages, so set-up belongs in PreSubclassWindow, not OnCreate.
  BOOL SubclassWindow(HWND hWnd);
  // Finds the control by id in pParent and subclasses it. The parent's controls must exist by
  // then, which for a dialog means from OnInitDialog or DoDataExchange on.
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  // Reverses SubclassWindow: the former procedure is put back and the handle is detached and
  // returned.
  HWND UnsubclassWindow();

  // creation
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = NULL);
  // nIDorHMenu has two meanings, as in Win32: for a WS_CHILD window it is the child's id cast to
  // HMENU, and otherwise it is a menu handle.
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = NULL);
  // Takes edges where the other overload takes sizes: a rectangle of (10, 20, 110, 70) corresponds
  // to x 10, y 20, width 100 and height 50.
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = NULL);
  virtual BOOL DestroyWindow();
  // Runs before the window exists, with the creation parameters open to change. Returning FALSE
  // cancels the creation. Because m_hWnd is still null, nothing that needs a handle may be called
  // here.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  // Called for created and subclassed windows alike, which makes it the one place for set-up that
  // must work both for a control made in code and for one taken over from a dialog template.
  virtual void PreSubclassWindow();
  // The last virtual call in a window's life, made after the handle has gone. An object allocated
  // with new that manages itself can delete itself here; doing so in OnDestroy would be too early,
  // as later messages still need the object.
  virtual void PostNcDestroy();
  // Grows the given client rectangle in place to the window rectangle that encloses it, so the
  // caller's structure holds a different kind of rectangle afterwards.
  virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = adjustBorder);
  enum AdjustType { adjustBorder = 0, adjustOutside = 1 };

  // messages
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Passes the message to the procedure behind the object. For a subclassed control that is the
  // control's original procedure, so dropping this call for a message also drops the control's
  // built-in behaviour.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // TRUE means that the message was handled and *pResult holds the answer; FALSE lets WindowProc
  // go on to DefWindowProc. The result is kept apart from the return value because zero is a valid
  // answer to many messages.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // The low word of wParam is the id and the high word the notification code; lParam is the
  // control's handle, or zero for a menu or accelerator. For example, wParam 0x03000064 is control
  // 100 reporting code 0x0300.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Gives a control the chance to deal with a notification meant for its parent, such as a draw
  // request. TRUE means the control has answered and *pLResult is the reply; FALSE leaves it to
  // the parent.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pLResult);
  // TRUE means the message has been used up and must not be translated or dispatched. Returning it
  // by mistake makes keys or clicks vanish before a handler sees them.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // The accelerator table the window translates its keys with (none here): the
  // message loop looks the tables of a key's windows up once, innermost first.
  virtual HACCEL GetDefaultAccelerator();
  // The first stop for commands and update requests. A class that wants other objects to share in
  // its commands overrides this and passes on what its own message map does not take.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  const AFX_MSGMAP* GetMessageMap() const override;
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = 0);
  // Sends a parent's notification back to the child that caused it, so that a control class can
  // carry its own handling without each parent helping. It must reach the child's own handler, not
  // the parent's, or it would go round in a loop.
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = NULL);
  BOOL SendChildNotifyLastMsg(LRESULT* pResult = NULL);
  // Repeats the default handling with the parameters of the message now being processed, as
  // recorded by the framework. A handler that alters its own arguments and then calls this does
  // not change what the default procedure sees.
  LRESULT Default();
  // Refers to the message in progress, so the contents are meaningful while a handler is running.
  // Copy them if they are needed after another message has been sent.
  static const MSG* PASCAL GetCurrentMessage();
  // Starts at the window the message is addressed to and climbs through the parents, offering it
  // to PreTranslateMessage of those with a permanent object, up to and including hWndStop. The
  // first TRUE ends the walk, so an inner window has priority over its frame.
  static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // Queues the message and returns at once, unlike SendMessage, which waits for the answer.
  // Pointers passed in the parameters must stay valid until the message is processed, which rules
  // out the caller's local variables.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // bDeep FALSE stops at the immediate children. bOnlyPerm restricts the broadcast to windows with
  // a permanent C++ object, whose handlers are then called without making temporary ones.
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // modal loops
  virtual BOOL ContinueModal();
  // Records the result and tells the loop to stop; it does not destroy the window. RunModalLoop
  // returns later, after the handler that called this has finished.
  virtual void EndModalLoop(int nResult);
  // Pumps messages until ContinueModal answers FALSE, then returns the value given to
  // EndModalLoop. The window must already exist, and destroying it stays the caller's job.
  int RunModalLoop(DWORD dwFlags = 0);

  // data exchange
  virtual void DoDataExchange(CDataExchange* pDX);
  // TRUE copies from the controls to the members and validates; FALSE fills the controls from the
  // members. Both directions run the same DoDataExchange. A failed check throws out of it through
  // Fail and comes back here as FALSE, so members exchanged before the failing control already
  // hold new values.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // Builds a CCmdUI for the child controls and routes it to pTarget. With bDisableIfNoHndler TRUE,
  // a button whose command has no handler is greyed out.
  BOOL UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  // tree
  CWnd* GetParent() const;
  // Returns the former parent, which is needed to move the window back later.
  CWnd* SetParent(CWnd* pWndNewParent);
  // The owner receives notifications and may differ from the parent. It is the window given to
  // SetOwner, or the parent when none was set; toolbars rely on this to send commands to a frame
  // that is not their parent.
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetTopLevelParent() const;
  CWnd* GetTopLevelOwner() const;
  CWnd* GetParentOwner() const;
  // The search starts with the parent, so a frame window asking for its parent frame does not get
  // itself. NULL means that no frame lies above.
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  // Returns a pointer that may belong to a temporary object; do not keep it beyond the window's
  // life. An unknown id gives NULL.
  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  // Searches below the immediate children too, unlike GetDlgItem, so it finds a control nested in
  // a pane. Ids should be unique in the subtree, as the first match wins.
  CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetTopWindow() const;
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
  CWnd* GetLastActivePopup() const;
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  BOOL IsChild(const CWnd* pWnd) const;
  static CWnd* PASCAL GetDesktopWindow();
  static CWnd* PASCAL FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);
  static CWnd* PASCAL WindowFromPoint(POINT point);
  CWnd* ChildWindowFromPoint(POINT point) const;
  static CWnd* PASCAL GetSafeOwner(CWnd* pParent = NULL, HWND* pWndTop = NULL);

  // state
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Removal comes before addition, so a bit named in both ends up set: style 7 with remove 3 and
  // add 1 gives 4 and then 5. FALSE can simply mean that the style was already as asked. Non-zero
  // nFlags also go to SetWindowPos; SWP_FRAMECHANGED is needed for changes of the border or
  // caption to take effect.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  static BOOL PASCAL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  void SetWindowText(LPCTSTR lpszString);
  // nMaxCount includes the terminating null, so "abc" needs a buffer of 4, whereas
  // GetWindowTextLength answers 3. Longer text is cut off to fit.
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  // The window uses the font without owning it. The CFont must outlive the window or its next
  // SetFont, so a local CFont in the calling function will not do.
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  // Returns whether the window was visible before, not whether the call succeeded; FALSE is the
  // usual answer when a hidden window is shown.
  BOOL ShowWindow(int nCmdShow);
  // Takes the ancestors into account: a child with its visible style set still counts as not
  // visible while a parent is hidden.
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  // A non-zero answer means that the window was disabled before the call. Code that disables a
  // window for a time can use that to restore the right state.
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  BOOL FlashWindow(BOOL bInvert);
  void DragAcceptFiles(BOOL bAccept = TRUE);
  BOOL EnableToolTips(BOOL bEnable = TRUE);
  // For a window with tool tips enabled (its PreTranslateMessage calls it): a
  // mouse move asks OnToolHitTest for the tool under the pointer and shows
  // its tip, a text asked of the tool's window by callback (TTN_NEEDTEXTW,
  // or TTN_NEEDTEXTA when that window answers WM_NOTIFYFORMAT with
  // NFR_ANSI); no tool, a press, or a move outside this window hides it.
  void FilterToolTipMessage(MSG* pMsg);
  // The tool at a point of the client area: by default the control under
  // it (the nearest window with a control id), its id as tool id and the
  // text by callback to this window; -1 for none.
  virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const;
  void SetWindowContextHelpId(DWORD dwContextHelpId);
  DWORD GetWindowContextHelpId() const;

  // geometry
  void GetWindowRect(LPRECT lpRect) const;
  // The left and top are zero, so right and bottom are the width and height of the client area.
  // GetWindowRect, by contrast, works in screen coordinates.
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  // Converts both corners of the rectangle; its size stays the same unless the layout is mirrored.
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
  // For a child the position is relative to the parent's client area, otherwise to the screen. A
  // rectangle from GetWindowRect must pass through the parent's ScreenToClient before it is used
  // here for a child.
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  // pWndInsertAfter is ignored when nFlags has SWP_NOZORDER, and likewise the position with
  // SWP_NOMOVE and the size with SWP_NOSIZE; the values passed for ignored parts do not matter.
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
  void BringWindowToTop();
  void CenterWindow(CWnd* pAlternateOwner = NULL);

  // painting (state: invalid or not)
  void Invalidate(BOOL bErase = TRUE);
  // A null rectangle stands for the whole client area. The area is only marked here: several calls
  // add up, and one later paint covers them together.
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  // Paints now if part of the window is invalid, by sending WM_PAINT directly to the window
  // procedure. With nothing invalid it does nothing, so invalidate first.
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, CRgn* prgnUpdate = NULL,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  // FALSE holds back drawing during bulk changes. Turning it on again does not by itself repaint
  // what changed in the meantime, so follow it with Invalidate.
  void SetRedraw(BOOL bRedraw = TRUE);
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
  void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
  void ValidateRgn(CRgn* pRgn);
  int GetUpdateRgn(CRgn* pRgn, BOOL bErase = FALSE);
  // After success the region handle belongs to the window, and the caller must no longer change or
  // delete it. If a CRgn wraps it, detach it first, or its destructor would delete the region in
  // use.
  int SetWindowRgn(HRGN hRgn, BOOL bRedraw);
  int GetWindowRgn(HRGN hRgn) const;
  void Print(CDC* pDC, DWORD dwFlags) const;
  void PrintClient(CDC* pDC, DWORD dwFlags) const;
  // caret: one per process, owned by the window that made it
  void CreateCaret(CBitmap* pBitmap);
  // A new caret starts hidden, so ShowCaret must follow. Hiding is counted: after two HideCaret
  // calls it takes two ShowCaret calls to make it visible. Create it when the window gets the
  // focus and destroy it on losing it.
  void CreateSolidCaret(int nWidth, int nHeight);
  void CreateGrayCaret(int nWidth, int nHeight);
  void ShowCaret();
  void HideCaret();
  static CPoint PASCAL GetCaretPos();
  static void PASCAL SetCaretPos(POINT point);
  CDC* GetDC();
  CDC* GetWindowDC();
  // Balances GetDC and GetWindowDC. It must be called on the window that supplied the context, and
  // pDC must not be used afterwards.
  int ReleaseDC(CDC* pDC);

  // focus and input
  CWnd* SetFocus();
  static CWnd* PASCAL GetFocus();
  CWnd* SetActiveWindow();
  static CWnd* PASCAL GetActiveWindow();
  BOOL SetForegroundWindow();
  static CWnd* PASCAL GetForegroundWindow();
  // Directs mouse input to this window even outside its bounds, until capture is released or taken
  // over. OnCaptureChanged reports the loss, so a drag should clean up there as well as on button
  // up.
  CWnd* SetCapture();
  static CWnd* PASCAL GetCapture();

  // timers
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (*lpfnTimer)(HWND, UINT, UINT_PTR, DWORD));
  BOOL KillTimer(UINT_PTR nIDEvent);

  // scroll bars
  int GetScrollPos(int nBar) const;
  // Returns the previous position. Setting the position moves the thumb and does not scroll the
  // window's contents.
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  // The highest position the thumb can reach, which the page size makes lower than the range's
  // maximum: a range of 0 to 99 with a page of 10 gives 99 - (10 - 1) = 90.
  int GetScrollLimit(int nBar);
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
  BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH);
  void EnableScrollBarCtrl(int nBar, BOOL bEnable = TRUE);
  // A derived window that uses separate scroll bar controls returns them here. A non-null answer
  // makes the scroll functions work on that control in place of the window's own bar.
  virtual CScrollBar* GetScrollBarCtrl(int nBar) const;
  void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = NULL, LPCRECT lpClipRect = NULL);

  // dialog items
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  // Checks one button and clears the others with ids in the range, so the group's ids must be
  // consecutive and the range must not take in unrelated buttons.
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  // Zero is returned both for the text "0" and for text that is not a number; lpTrans tells them
  // apart. A signed value comes back in an unsigned type, so -5 arrives as 4294967291 and has to
  // be cast to int.
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = NULL, BOOL bSigned = TRUE) const;

  // menus
  CMenu* GetMenu() const;
  // NULL takes the menu away. The menu that was there is not destroyed with the window any more,
  // so its handle needs an owner afterwards.
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar();
  CMenu* GetSystemMenu(BOOL bRevert) const;

  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = 0);

  // Holds the WF_ bits. Set and clear single bits, as the modal loop keeps its state in the same
  // word.
  UINT m_nFlags;

 protected:
  WNDPROC m_pfnSuper;  // the class procedure behind this object
  // Carries the result from EndModalLoop to RunModalLoop, which run in different call frames of
  // the same window.
  int m_nModalResult;

  virtual WNDPROC* GetSuperWndProcAddr();
  // The static half of GetMessageMap. A derived class's map refers to it to continue the search in
  // its base, and being static it names this class's map whatever the object's real type is.
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  friend LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  friend struct ZkWndFriend;

 public:
  // handlers (the defaults do what Windows would)
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  // FALSE stops the creation before OnCreate is reached; OnCreate itself uses -1 for that purpose.
  afx_msg BOOL OnNcCreate(LPCREATESTRUCT lpCreateStruct);
  // The children still exist at this point, so last values can be read from them. OnNcDestroy
  // comes after the children have gone.
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  // cx and cy are the client size. It can arrive while the window is being created, before child
  // controls exist, so test a child's handle before moving it; a minimized window reports zero
  // sizes.
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSizing(UINT nSide, LPRECT lpRect);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnMoving(UINT nSide, LPRECT lpRect);
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  // Returning TRUE says that the background is done. A handler that paints the whole area itself
  // does this to avoid flicker.
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  // The returned brush is used after the handler has ended and is not deleted for the caller, so
  // it has to be a member or a stock brush, not a local object.
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  // pScrollBar is NULL for the window's own scroll bar and points at the control otherwise. nPos
  // is meaningful for the thumb codes SB_THUMBPOSITION and SB_THUMBTRACK; other codes require
  // reading the position from the bar.
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // nChar is a virtual-key code, not a character. OnChar receives the translated character, which
  // depends on the keyboard state and layout.
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
  // pt is in screen coordinates, unlike the button handlers' client points. zDelta counts in steps
  // of 120, positive when turned away from the user, and smaller amounts need adding up before
  // they make a whole step.
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnMouseLeave();
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  // The non-client handlers get screen coordinates and a hit-test code in place of the key flags.
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcMButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnCancelMode();
  afx_msg void OnSysColorChange();
  afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  // The low four bits of nID are used by the system, so compare (nID & 0xFFF0) with the SC_ codes.
  // Unhandled commands must go on to the base, or moving, sizing and closing stop working.
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  // nIDCtl is zero when the item belongs to a menu. For a control, reflection through
  // OnChildNotify lets the control's own DrawItem do the work.
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg int OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  afx_msg void OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct);
  afx_msg void OnParentNotify(UINT message, LPARAM lParam);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg void OnChangeCbChain(HWND hWndRemove, HWND hWndAfter);
  afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
  afx_msg void OnPaletteIsChanging(CWnd* pRealizeWnd);
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnInitMenu(CMenu* pMenu);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
  afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2);
};

// The window procedure of every window with a permanent CWnd.
MFC_API LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Invokes the object's WindowProc for one message. A handler may send further messages, so the
// record of the current message has to be saved and restored around the call for Default and
// GetCurrentMessage to remain right after the nested one.
MFC_API LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Registers a window class of the given styles and answers its name (the
// same name for the same arguments).
MFC_API LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = 0, HBRUSH hbrBackground = 0,
                                           HICON hIcon = 0);
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
typedef WNDCLASSW WNDCLASS;
typedef WNDCLASSW* LPWNDCLASS;
// Zero means failure, for instance when the class name is already in use. AfxRegisterClass is the
// gentler form: it counts an existing class of the same name as success.
MFC_API ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
MFC_API BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
MFC_API BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASS lpWndClass);
MFC_API BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass);
// Plain text substitution, so it also renames members and functions with these names in code that
// includes this header. A class declaring GetClassInfo really declares GetClassInfoW there.
#define RegisterClass RegisterClassW
#define UnregisterClass UnregisterClassW
#define GetClassInfo GetClassInfoW
#define AFX_WND L"AfxWnd"
#define AFX_WNDCONTROLBAR L"AfxControlBar"
#define AFX_WNDMDIFRAME L"AfxMDIFrame"
#define AFX_WNDFRAMEORVIEW L"AfxFrameOrView"
#define AFX_WNDOLECONTROL L"AfxOleControl"

// --- GDI objects (state only; the drawing layer draws with them) ----------------
class MFC_API CGdiObject : public CObject {
  // The object owns its handle: destroying it deletes the GDI object. Detach passes ownership on,
  // and an object from FromHandle is merely a view that must not be kept or deleted.
  DECLARE_DYNCREATE(CGdiObject)
 public:
  CGdiObject();
  ~CGdiObject() override;
  HGDIOBJ m_hObject;
  operator HGDIOBJ() const { return ZkIsNull(this) ? nullptr : m_hObject; }
  HGDIOBJ GetSafeHandle() const { return ZkIsNull(this) ? nullptr : m_hObject; }
  static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
  BOOL Attach(HGDIOBJ hObject);
  // Returns the handle and empties the wrapper, so the wrapper's destruction leaves the GDI object
  // alone. Use it when the handle is given to code that takes ownership.
  HGDIOBJ Detach();
  // The object must not be selected into a device context at this time; select the former one back
  // first.
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int nIndex);
  BOOL operator==(const CGdiObject& obj) const { return obj.m_hObject == m_hObject; }
  BOOL operator!=(const CGdiObject& obj) const { return obj.m_hObject != m_hObject; }
};

class MFC_API CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* PASCAL FromHandle(HFONT hFont);
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename);
  // The size is in tenths of a point, so 120 asks for 12 points. At 96 dots per inch that is 12 *
  // 96 / 72 = 16 pixels; a pDC supplies the resolution to convert with.
  BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = NULL);
  BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = NULL);
  // The base class keeps an untyped handle, so the typed operator needs a cast. The null test
  // comes first, because m_hObject of a null object must not be read.
  operator HFONT() const { return (HFONT)(ZkIsNull(this) ? nullptr : m_hObject); }
  int GetLogFont(LOGFONT* pLogFont);
};

class MFC_API CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  CPen(int nPenStyle, int nWidth, COLORREF crColor);
  static CPen* PASCAL FromHandle(HPEN hPen);
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
  BOOL CreatePenIndirect(LPLOGPEN lpLogPen);
  operator HPEN() const { return (HPEN)(ZkIsNull(this) ? nullptr : m_hObject); }
  int GetLogPen(LOGPEN* pLogPen);
};

class MFC_API CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  // Explicit, as a COLORREF is a plain number and would otherwise turn into a temporary brush
  // wherever a CBrush is accepted.
  explicit CBrush(COLORREF crColor);
  CBrush(int nIndex, COLORREF crColor);
  static CBrush* PASCAL FromHandle(HBRUSH hBrush);
  BOOL CreateSolidBrush(COLORREF crColor);
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
  BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush);
  BOOL CreateSysColorBrush(int nIndex);
  operator HBRUSH() const { return (HBRUSH)(ZkIsNull(this) ? nullptr : m_hObject); }
  int GetLogBrush(LOGBRUSH* pLogBrush);
};

class MFC_API CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap* PASCAL FromHandle(HBITMAP hBitmap);
  BOOL LoadBitmap(LPCTSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource);
  BOOL LoadOEMBitmap(UINT nIDBitmap);
  BOOL LoadMappedBitmap(UINT nIDBitmap, UINT nFlags = 0, LPCOLORMAP lpColorMap = NULL, int nMapSize = 0);
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
  BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  operator HBITMAP() const { return (HBITMAP)(ZkIsNull(this) ? nullptr : m_hObject); }
  int GetBitmap(BITMAP* pBitMap);
  CSize GetBitmapDimension() const;
  DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
  // Copies at most dwCount bytes and returns how many it copied. Ask GetBitmap for the width in
  // bytes and the height first to size the buffer.
  DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
};

class MFC_API CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  static CRgn* PASCAL FromHandle(HRGN hRgn);
  operator HRGN() const { return (HRGN)(ZkIsNull(this) ? nullptr : m_hObject); }
  // Creates a region in an empty wrapper, whereas SetRectRgn reshapes a region that already
  // exists.
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
  BOOL CreateRectRgnIndirect(LPCRECT lpRect);
  BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
  BOOL CreateEllipticRgnIndirect(LPCRECT lpRect);
  BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode);
  BOOL CreatePolyPolygonRgn(const POINT* lpPoints, const INT* lpPolyCounts, int nCount, int nPolyFillMode);
  BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3);
  void SetRectRgn(int x1, int y1, int x2, int y2);
  void SetRectRgn(LPCRECT lpRect);
  // Writes the result into this object, which must already hold a region. The return value names
  // the kind of result, so NULLREGION reports an empty intersection and ERROR a failure.
  int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode);
  int CopyRgn(const CRgn* pRgnSrc);
  BOOL EqualRgn(const CRgn* pRgn) const;
  int OffsetRgn(int x, int y);
  int OffsetRgn(POINT point);
  int GetRgnBox(LPRECT lpRect) const;
  // The right and bottom edges lie outside: a region made from (0, 0, 10, 10) contains (9, 9) but
  // not (10, 10).
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT point) const;
  BOOL RectInRegion(LPCRECT lpRect) const;
  // Call it first with a null buffer to learn the number of bytes needed, then again with a buffer
  // of that size.
  int GetRegionData(LPRGNDATA lpRgnData, int nCount) const;
};

// Pixels of a bitmap object (32-bit 0x00RRGGBB, rows top-down); NULL for a
// handle that is not a bitmap. The drawing layer draws into these.
MFC_API DWORD* ZkBitmapPixels(HBITMAP hBitmap, int* pcx, int* pcy);
// A new bitmap of cx x cy holding a bitmap enlarged or reduced by the
// bilinear filter, as GTK scales a picture of one scale for a screen of
// another. Pixels of the key colour (CLR_NONE: none) are left out of the
// blend, and a pixel that covers mostly them is the key. NULL on bad input.
MFC_API HBITMAP ZkScaleBitmapSmooth(HBITMAP hBitmap, int cx, int cy, COLORREF crKey = CLR_NONE);
// A font object's LOGFONT; FALSE for a handle that is not a font.
MFC_API BOOL ZkFontInfo(HFONT hFont, LOGFONT* pLogFont);

// --- menus ------------------------------------------------------------------
class MFC_API CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
 public:
  CMenu();
  ~CMenu() override;
  HMENU m_hMenu;
  operator HMENU() const { return ZkIsNull(this) ? nullptr : m_hMenu; }
  HMENU GetSafeHmenu() const { return ZkIsNull(this) ? nullptr : m_hMenu; }
  static CMenu* PASCAL FromHandle(HMENU hMenu);
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(LPCTSTR lpszResourceName);
  BOOL LoadMenu(UINT nIDResource);
  // Destroys the submenus along with the menu. A menu that is set on a window goes with that
  // window, so the wrapper must be detached instead.
  BOOL DestroyMenu();
  // Also destroys a popup that the item opens, while RemoveMenu merely takes it out and leaves its
  // handle usable. In both, nPosition is a command id unless nFlags has MF_BYPOSITION.
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  // With MF_POPUP in nFlags, nIDNewItem is a menu handle, not an id. The popup then belongs to
  // this menu, so a CMenu that wraps it has to be detached.
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL);
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL);
  // Returns the former check state, or 0xFFFFFFFF when the item does not exist.
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  UINT GetMenuItemCount() const;
  // An item that opens a popup has no command id and gives 0xFFFFFFFF; a separator gives 0.
  // Position and id must not be confused, since nPos counts from zero.
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  CMenu* GetSubMenu(int nPos) const;
  BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE);
  UINT GetDefaultItem(UINT gmdiFlags, BOOL fByPos = FALSE);
  // Asks the answerer which command the user picks; with TPM_RETURNCMD the
  // command is returned, otherwise it is sent to pWnd as WM_COMMAND.
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = NULL);
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  BOOL operator==(const CMenu& menu) const { return m_hMenu == menu.m_hMenu; }
  BOOL operator!=(const CMenu& menu) const { return m_hMenu != menu.m_hMenu; }
};

// --- data exchange ---------------------------------------------------------------
class MFC_API CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
  // TRUE reads from the controls into the variables, FALSE writes the variables to the controls.
  // DDV_ checks matter in the first direction.
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_idLastControl_h;
  // Remembered by the Prepare calls so that Fail knows where to put the focus. It names the latest
  // prepared control, which is why a DDV_ call must directly follow the DDX_ call for the same
  // control.
  HWND m_hWndLastControl;
  BOOL m_bEditLastControl;
  int m_idLastControl;
  HWND PrepareCtrl(int nIDC);
  // Does what PrepareCtrl does and marks the control as an edit, so that Fail also selects its
  // text.
  HWND PrepareEditCtrl(int nIDC);
  // Focuses the last prepared control (selecting an edit's text) and throws
  // a CUserException, which UpdateData catches.
  [[noreturn]] void Fail();
};

// The overloads are chosen by the variable's type. On reading, text that does not fit the type
// ends in Fail; a plain int variable therefore has other limits than a BYTE.
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value);
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);  // also DWORD
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);  // also LONGLONG (64-bit long)
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value);
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
MFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, LPTSTR value, int nMaxLen);
MFC_API void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// nIDC is the first button of the group, the one with WS_GROUP. The value is the zero-based place
// in the group, not an id, and -1 means that none is checked.
MFC_API void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Subclasses the control on the first exchange. Later exchanges find rControl already attached, so
// the line can stay in a DoDataExchange that runs many times. rControl must live as long as the
// control.
MFC_API void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
MFC_API void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Selects by prefix when writing to the control, so "Re" may pick "Red"; DDX_CBStringExact
// requires the whole text to match.
MFC_API void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
MFC_API void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
MFC_API void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
MFC_API void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
MFC_API void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
MFC_API void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);
MFC_API void AFXAPI DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
// Checks the variable that the preceding DDX_Text has filled, so the order is exchange first and
// validation second.
MFC_API void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars);
// The limits are inclusive: with 1 and 10, both 1 and 10 pass while 0 and 11 fail.
MFC_API void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
MFC_API void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
MFC_API void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
MFC_API void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
MFC_API void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
MFC_API void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD const& value, DWORD minVal, DWORD maxVal);
MFC_API void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal);
MFC_API void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal);

// --- dialogs ----------------------------------------------------------------------
class MFC_API CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  ~CDialog() override;

  // modeless
  virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  virtual BOOL CreateIndirect(const ZkDlgTemplate* pTemplate, CWnd* pParentWnd = NULL);
  // modal: runs until EndDialog; the answerer drives the live dialog
  virtual INT_PTR DoModal();
  // Prepares a later DoModal from a template in memory. The pointer is kept in m_lpDialogTemplate,
  // so the template must stay alive until DoModal has used it.
  BOOL InitModalIndirect(const ZkDlgTemplate* pTemplate, CWnd* pParentWnd = NULL);

  // Ends a modal dialog by recording the result DoModal will return. A modeless dialog is closed
  // with DestroyWindow instead, as no loop is waiting for it.
  void EndDialog(int nResult);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  // Converts dialog units to pixels in place: four horizontal units are one average character
  // width and eight vertical units one character height. With a 6 by 13 character cell, 4 becomes
  // 6 and 8 becomes 13.
  void MapDialogRect(LPRECT lpRect) const;
  void SetHelpID(UINT nIDR) { m_nIDHelp = nIDR; }

  // The controls exist and the first UpdateData(FALSE) happens in the base version, so call it
  // before touching members bound by DDX_Control. Return TRUE for the default focus, or FALSE
  // after setting the focus yourself.
  virtual BOOL OnInitDialog();
  virtual void OnSetFont(CFont* pFont);
  // Runs UpdateData(TRUE) and ends the dialog with IDOK if that succeeds, so a failed validation
  // keeps it open. A modeless dialog must override this and OnCancel to destroy its window.
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Tries the dialog's own message map first, then hands unclaimed commands to its parent and the
  // thread, which is how a dialog button can reach an application-level handler.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL CheckAutoCenter();

  UINT m_nIDHelp;
  LPCTSTR m_lpszTemplateName;
  const ZkDlgTemplate* m_lpDialogTemplate;
  CWnd* m_pParentWnd;
  HWND m_hWndTop;

 protected:
  CString m_strTemplateName;  // keeps a named template's name alive
  BOOL CreateDlgIndirect(const ZkDlgTemplate* pTemplate, CWnd* pParentWnd, HINSTANCE hInst);
  // Finds and prepares the owner window for the modal run; PostModal undoes this. The two must
  // stay paired on failure paths too, or state set for the modal run would remain.
  HWND PreModal();
  void PostModal();
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
  afx_msg LRESULT HandleSetFont(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// --- controls (afxwin part) -----------------------------------------------------
class MFC_API CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  CStatic() = default;
  BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
  // Returns the previous icon, which the control does not destroy; the caller frees it if it owned
  // it.
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HCURSOR SetCursor(HCURSOR hCursor);
  HCURSOR GetCursor();
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // Turns the parent's owner-draw request into a call of the virtual DrawItem, so a derived class
  // overrides DrawItem and needs no code in the parent.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFC_API CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  CButton() = default;
  BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HCURSOR SetCursor(HCURSOR hCursor);
  HCURSOR GetCursor();
  void Click();
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFC_API CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  CEdit() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL CanUndo() const;
  int GetLineCount() const;
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  void GetRect(LPRECT lpRect) const;
  // Packs the start into the low word and the end into the high word, so positions above 65535 do
  // not fit. The overload with two references has no such limit.
  DWORD GetSel() const;
  void GetSel(int& nStartChar, int& nEndChar) const;
  // The buffer must be large enough beforehand, and the text copied is not null-terminated. Use
  // the returned count to add the terminator. With the other overload the maximum length is passed
  // to the control in the buffer's first word.
  int GetLine(int nIndex, LPTSTR lpszBuffer) const;
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
  void EmptyUndoBuffer();
  BOOL FmtLines(BOOL bAddEOL);
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax);
  UINT GetLimitText() const;
  int LineFromChar(int nIndex = -1) const;
  int LineIndex(int nLine = -1) const;
  int LineLength(int nLine = -1) const;
  void LineScroll(int nLines, int nChars = 0);
  // Replaces the selection, or inserts at the caret when nothing is selected. To append, set the
  // selection to the end of the text first.
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  void SetPasswordChar(TCHAR ch);
  TCHAR GetPasswordChar() const;
  void SetRect(LPCRECT lpRect);
  void SetRectNP(LPCRECT lpRect);
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops);
  void SetTabStops();
  BOOL SetTabStops(const int& cxEachStop);
  BOOL Undo();
  void Clear();
  void Copy();
  void Cut();
  void Paste();
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  int GetFirstVisibleLine() const;
  void SetMargins(UINT nLeft, UINT nRight);
  DWORD GetMargins() const;
  CPoint PosFromChar(UINT nChar) const;
  // The result packs the character index in the low word and the line in the high word, so it
  // needs splitting before use.
  int CharFromPos(CPoint pt) const;
};

class MFC_API CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  CListBox() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const;
  int GetHorizontalExtent() const;
  void SetHorizontalExtent(int cxExtent);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  // LB_ERR reports a bad index but can also be a stored value of -1, so check the index separately
  // if -1 is possible data.
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const;
  int SetItemDataPtr(int nIndex, void* pData);
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  int GetSel(int nIndex) const;
  int GetText(int nIndex, LPTSTR lpszBuffer) const;
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const;
  int GetItemHeight(int nIndex) const;
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetCurSel() const;
  // For single-selection lists; -1 clears the selection and then returns LB_ERR although nothing
  // went wrong. Multiple-selection lists use SetSel.
  int SetCurSel(int nSelect);
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, LPINT rgIndex) const;
  int GetCaretIndex() const;
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);
  int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem);
  // In a sorted list the item goes to its sorted place, so use the returned index for SetItemData
  // and do not assume the end of the list.
  int AddString(LPCTSTR lpszItem);
  // Later items move down by one. To delete several, go from the highest index to the lowest:
  // removing 2 and then 5 would really remove the former items 2 and 6.
  int DeleteString(UINT nIndex);
  int InsertString(int nIndex, LPCTSTR lpszItem);
  void ResetContent();
  // The search begins after nStartAfter and wraps round to the start; -1 searches from the first
  // item. It matches prefixes, while FindStringExact matches the whole text.
  int FindString(int nStartAfter, LPCTSTR lpszItem) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCTSTR lpszItem);
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  // Supplies the order for a sorted owner-draw list: -1, 0 or 1 when the first item sorts before,
  // equal to or after the second. It must be consistent, or insertion places become unpredictable.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFC_API CCheckListBox : public CListBox {
  DECLARE_DYNAMIC(CCheckListBox)
 public:
  CCheckListBox() = default;
  // The check box sits at the left of each item: a click there (or Space on
  // the caret item) toggles it and tells the parent CLBN_CHKCHANGE.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetCheckStyle(UINT nStyle);
  UINT GetCheckStyle();
  void SetCheck(int nIndex, int nCheck);
  int GetCheck(int nIndex);
  void Enable(int nIndex, BOOL bEnabled = TRUE);
  BOOL IsEnabled(int nIndex);
  // Overridden so that a list taken over from a dialog template gets the same set-up as one made
  // by Create, which subclassing bypasses.
  void PreSubclassWindow() override;

 private:
  // Starts as an automatic two-state box, so SetCheckStyle is needed for other styles, such as
  // three states.
  UINT m_nStyle = BS_AUTOCHECKBOX;
};
// Takes its place among the list box notification codes in the high word of WM_COMMAND's wParam,
// so the parent handles it like LBN_ codes.
#define CLBN_CHKCHANGE 40

class MFC_API CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  CComboBox() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  DWORD GetEditSel() const;
  BOOL LimitText(int nMaxChars);
  BOOL SetEditSel(int nStartChar, int nEndChar);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const;
  int SetItemDataPtr(int nIndex, void* pData);
  int GetLBText(int nIndex, LPTSTR lpszText) const;
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  // Index -1 means the height of the selection field; zero and above address the items in the
  // list.
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemHeight(int nIndex) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SetExtendedUI(BOOL bExtended = TRUE);
  BOOL GetExtendedUI() const;
  void GetDroppedControlRect(LPRECT lprect) const;
  BOOL GetDroppedState() const;
  int GetDroppedWidth() const;
  int SetDroppedWidth(UINT nWidth);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  void ShowDropDown(BOOL bShowIt = TRUE);
  // Returns where the string ended up, which differs from the end in a sorted combo box, or a
  // negative error code.
  int AddString(LPCTSTR lpszString);
  int DeleteString(UINT nIndex);
  int InsertString(int nIndex, LPCTSTR lpszString);
  void ResetContent();
  int FindString(int nStartAfter, LPCTSTR lpszString) const;
  int SelectString(int nStartAfter, LPCTSTR lpszString);
  void Clear();
  void Copy();
  void Cut();
  void Paste();
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFC_API CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  CScrollBar() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetScrollPos() const;
  // Acts on this control itself, so there is no nBar argument. The shorter signatures hide the
  // CWnd functions of the same names, which remain reachable as CWnd::SetScrollPos.
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void ShowScrollBar(BOOL bShow = TRUE);
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH);
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  int GetScrollLimit();
};

// --- threads, the application, modules -----------------------------------------------
class MFC_API CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  ~CWinThread() override;
  // Closing the main window is what normally ends the program, and AfxGetMainWnd starts from here.
  // InitInstance has to set it once the window exists.
  CWnd* m_pMainWnd;
  CWnd* m_pActiveWnd;
  // When TRUE, the thread object deletes itself as the thread ends, so a pointer to it cannot be
  // relied on after that.
  BOOL m_bAutoDelete;
  HANDLE m_hThread;
  DWORD m_nThreadID;
  MSG m_msgCur;

  // FALSE means that the message loop is not entered. A dialog-based program returns it on purpose
  // after DoModal, when there is nothing left to pump for.
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // Pumps until WM_QUIT, waiting for the next message (headless: for the
  // standard input, whose end closes the windows; it ends when no window is
  // left); returns ExitInstance's value.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Handles one message and returns FALSE on WM_QUIT. The thread's PreTranslateMessage runs before
  // translation and dispatch, so accelerators and dialog keys take precedence.
  virtual BOOL PumpMessage();
  // lCount grows by one with successive calls while the queue stays empty and starts again at zero
  // with new activity. Return TRUE to be called again, and keep the work short, as messages wait
  // meanwhile.
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual CWnd* GetMainWnd();
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  const AFX_MSGMAP* GetMessageMap() const override;

 protected:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
};

class MFC_API CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCTSTR lpszAppName = NULL);
  ~CWinApp() override;
  // These pointers do not own their text. Whatever is assigned must live as long as the
  // application object; the CString members below can serve as storage.
  LPCTSTR m_pszAppName;
  LPCTSTR m_pszExeName;
  LPCTSTR m_pszProfileName;
  LPCTSTR m_pszRegistryKey;
  LPCTSTR m_pszHelpFilePath;
  HINSTANCE m_hInstance;
  LPTSTR m_lpCmdLine;
  int m_nCmdShow;

  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
  HICON LoadOEMIcon(UINT nIDIcon) const;
  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
  HCURSOR LoadOEMCursor(UINT nIDCursor) const;
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = 0);
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
  // Switches the profile functions from the INI file to the registry, so call it before the first
  // read or write, and before LoadStdProfileSettings.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  BOOL InitApplication();
  // Settings: under HKEY_CURRENT_USER\Software\<registry key>\<profile
  // name>\<section> once SetRegistryKey was called, else in the INI file
  // m_pszProfileName (the application's name + ".INI" when unset).
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = NULL);
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);

  // Documents: the templates (owned, deleted with the application), new and
  // open through them, the recent-file list.
  int ExitInstance() override;
  // Hands the template over, so it must be allocated with new and not deleted by the caller.
  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
  // FALSE means that the user cancelled or a save failed, and closing must then be abandoned to
  // avoid losing changes.
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  afx_msg void OnAppExit();
  afx_msg BOOL OnOpenRecentFile(UINT nID);
  // Reads m_lpCmdLine (as split by ZkSplitCommandLine) into rCmdInfo.
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  // Carries out what ParseCommandLine found, such as opening a file or making a new document.
  // Register the document templates first, since they are what these actions go through.
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
  // The recent-file list of the profile ("Recent File List", "File1" …).
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  // The counterpart of LoadStdProfileSettings; entries added since then are lost if the program
  // ends without it.
  void SaveStdProfileSettings();
  virtual void AddToRecentFileList(LPCTSTR lpszPathName);
  int GetRecentFileCount() const;
  CString GetRecentFile(int nIndex) const;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  CString m_strCmdLine;  // holds the text m_lpCmdLine points at

  // Printing: one printer (PDF); its names block carries the output file the
  // last print set-up chose (empty: a file in the documents folder).
  // Fills the dialog record's device blocks (the application keeps them).
  BOOL GetPrinterDeviceDefaults(struct PRINTDLGW* pPrintDlg);
  // A DC of the default printer; FALSE when none can be made.
  BOOL CreatePrinterDC(CDC& dc);
  // Shows the print dialog with the application's printer; an accepted
  // choice becomes the application's printer.
  virtual INT_PTR DoPrintDialog(class CPrintDialog* pPD);
  afx_msg void OnFilePrintSetup();
  // Global memory blocks kept between print dialogs, so that the next one starts from the last
  // accepted choice. Lock them before reading and do not free a copy handed out by
  // GetPrinterDeviceDefaults.
  HGLOBAL m_hDevMode;
  HGLOBAL m_hDevNames;

 private:
  struct ZkAppDocs* m_pDocs;
  CString m_strAppName;
  CString m_strRegistryKey;
  CString m_strProfileName;
  CString ProfileFile();
  // bCreate separates writing from reading, so that looking up a missing setting need not leave an
  // empty key behind.
  HKEY SectionKey(LPCTSTR lpszSection, BOOL bCreate);
};

MFC_API CWinApp* AFXAPI AfxGetApp();
MFC_API CWinThread* AFXAPI AfxGetThread();
MFC_API CWnd* AFXAPI AfxGetMainWnd();
MFC_API HINSTANCE AFXAPI AfxGetInstanceHandle();
MFC_API void AFXAPI AfxSetInstanceHandle(HINSTANCE hInst);
MFC_API LPCTSTR AFXAPI AfxGetAppName();
MFC_API BOOL AFXAPI AfxPumpMessage();
// Finds the module that holds a resource of the given type: the current
// resource module first, then every registered module.
MFC_API HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

// Extension modules: a plug-in library records its module and puts its
// resources and run-time classes into the chain with a CDynLinkLibrary.
struct AFX_EXTENSION_MODULE {
  // One such record belongs to each extension library and must outlive the CDynLinkLibrary built
  // from it, so it is normally a static object.
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
  CRuntimeClass* pFirstSharedClass;
};
// Has to succeed before a CDynLinkLibrary is made from the same state, because that object takes
// its module and resource handles from the record.
MFC_API BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
MFC_API void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

class MFC_API CDynLinkLibrary : public CCmdTarget {
  DECLARE_DYNAMIC(CDynLinkLibrary)
 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
  CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource);
  ~CDynLinkLibrary() override;
  HMODULE m_hModule;
  HMODULE m_hResource;
  BOOL m_bSystem;
  // Links the chain that resource lookup walks. Leaving a destroyed library linked would leave a
  // pointer to freed memory, so an object has to unlink itself.
  CDynLinkLibrary* m_pNextDLL;
};
// The chain, most recent first (NULL-terminated through m_pNextDLL).
MFC_API CDynLinkLibrary* AFXAPI ZkFirstDynLinkLibrary();

// Module state switching as the suite's libraries do it around their dialogs.
struct AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
  LPCTSTR m_lpszCurrentAppName;
};
MFC_API AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
MFC_API AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState();
MFC_API AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();
class MFC_API AFX_MAINTAIN_STATE2 {
 public:
  // Makes the given module's resources current for the lifetime of this object; the destructor
  // puts back the handle saved in m_hSavedResource, on early returns and exceptions too.
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState);
  ~AFX_MAINTAIN_STATE2();
 private:
  HINSTANCE m_hSavedResource;
};
// Declares a local variable, so the switch lasts to the end of the enclosing block. Put it at the
// start of a function, before resources are loaded; two uses in one block clash over the name
// _ctlState.
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

#include "wnddc.h"
#include "wndzk.h"
#include "wndwait.h"
#include "wndframe.h"
