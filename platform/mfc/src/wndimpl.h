#pragma once
// Internal state of the headless window model (shared by the wnd*, ctl*,
// dlg* and res* sources; not installed). What is marked MFC_API here the
// tests' layout check reads; the desktop's module (display_gtk.cpp) calls
// only what wnddisplay.h declares and the public API.
#include <afxwin.h>
#include <afxcmn.h>
#include <ctllayout.h>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dcregion.h"
#include "wnddisplay.h"

// State a class procedure keeps per window (an edit's text, a list's items …).
struct ZkCtlData {
  virtual ~ZkCtlData() = default;
};

struct ZkScrollState {
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
  UINT disabled = 0;  // ESB_* arrows disabled
};

struct ZkClass {
  std::wstring name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  HICON icon = nullptr;
  HINSTANCE hInst = nullptr;
  // The CWnd class FromHandle makes for a window of this class.
  CWnd* (*makeTemp)() = nullptr;
};

// What a window's frame showed when last drawn on its top-level surface:
// where it lay there, its styles, caption, activation and scroll bars.
struct ZkFrameLook {
  RECT at{0, 0, 0, 0};
  DWORD style = 0, exStyle = 0;
  bool active = false;
  std::wstring caption;
  int bars[2][6] = {};
  bool operator==(const ZkFrameLook& o) const {
    return EqualRect(&at, &o.at) && style == o.style && exStyle == o.exStyle && active == o.active &&
           caption == o.caption && std::memcmp(bars, o.bars, sizeof bars) == 0;
  }
};

struct ZkWindow {
  HWND h = nullptr;
  const ZkClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // the desktop for top-level windows
  HWND owner = nullptr;
  HWND lastActive = nullptr;  // of an ownerless window: the last active of it and the windows it owns
  std::vector<HWND> children;  // z-order, topmost first
  RECT rc{0, 0, 0, 0};         // window rectangle in the parent's client coordinates
  std::wstring text;
  UINT_PTR id = 0;
  HMENU menu = nullptr;  // menu bar of a top-level window
  HINSTANCE hInst = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR dlgResult = 0;  // DWLP_MSGRESULT
  HFONT font = nullptr;
  HICON iconSmall = nullptr;
  HICON iconBig = nullptr;
  CWnd* perm = nullptr;
  CWnd* temp = nullptr;  // owned
  ZkScrollState sb[2];
  RECT ncExtra{0, 0, 0, 0};  // non-client room the window keeps for itself (ZkSetNonClientExtra)
  RECT lastClient{0, 0, 0, 0};  // the client area the window was last told of
  RECT rcNormal{0, 0, 0, 0};  // restored rectangle while minimised or maximised
  POINT ptMin{-1, -1};
  POINT ptMax{-1, -1};
  bool restoreToMax = false;
  bool invalid = false;  // something to paint: an update region or an internal paint
  bool erase = false;
  bool internalPaint = false;
  ZkRgn update;          // client coordinates
  bool hasShape = false;  // SetWindowRgn: the window's shape, window coordinates
  ZkRgn shape;
  bool noRedraw = false;
  ZkFrameLook frameLook;    // the frame as last drawn on the kept surface
  bool frameDirty = true;   // its area was painted over since
  unsigned keptMade = 0;    // top-level windows: the kept surface last brought up to date
  bool destroying = false;
  bool created = false;
  DWORD helpId = 0;
  bool toolTips = false;      // EnableToolTips: FilterToolTipMessage acts
  HWND toolTipWnd = nullptr;  // the tip it shows for its controls (owned by the window)
  HWND dlgFocus = nullptr;  // dialogs: the control that had the focus
  UINT dlgDefId = 0;
  std::map<std::wstring, HANDLE> props;
  std::unique_ptr<ZkCtlData> data;
  WORD uiState = 0;  // UISF_* cues hidden in this window (a child starts with its parent's)
};

struct ZkWndFriend {
  static void Subclass(CWnd* p, HWND h);
  static WNDPROC& Super(CWnd* p) { return p->m_pfnSuper; }
  static int& ModalResult(CWnd* p) { return p->m_nModalResult; }
};

// The window's frame or scroll bars look different: drawn again on screen.
void ZkFrameChanged(HWND h);

// The display driver, once chosen, is told what shows of a top-level window
// as it changes (what: wnddisplay.h's kZkShown*), and of each one there is
// when it is chosen.
void ZkTellDisplay(HWND h, unsigned what);
void ZkTellDisplayAll();

// Is a point (in the parent's client coordinates) on the window: within
// its rectangle and its shape?
bool ZkOnWindow(const ZkWindow* w, POINT pt);

// window table (what is exported, the tests' layout check reads)
MFC_API ZkWindow* ZkWin(HWND h);  // NULL for a handle that is no (longer a) window
HWND ZkDesktop();
bool ZkIsTopLevel(const ZkWindow* w);
MFC_API RECT ZkNcInsets(const ZkWindow* w);  // non-client widths (scroll bars excluded)
MFC_API RECT ZkClientRect(const ZkWindow* w);  // in client coordinates (0, 0, cx, cy)
POINT ZkClientOrigin(HWND h);  // client origin in screen coordinates
RECT ZkWindowRectScreen(HWND h);
bool ZkVisibleTree(HWND h);  // the window and all its ancestors are visible
bool ZkEnabledTree(HWND h);
HWND ZkRoot(HWND h);  // the top-level ancestor
HWND ZkRoutingFrame();  // the frame whose command handler runs now, if any
const ZkClass* ZkFindClass(const wchar_t* name);
void ZkRegisterSystemClass(const wchar_t* name, WNDPROC proc, UINT style, CWnd* (*makeTemp)());
void ZkEnsureSystemClasses();
// CREATESTRUCT-driven creation used by CreateWindowEx and CWnd::CreateEx.
HWND ZkCreateWindow(CREATESTRUCTW& cs, CWnd* pWndInit);
// sends WM_SIZE / WM_MOVE for the current rectangle
void ZkSendSizeMove(HWND h, UINT sizeType);
UINT ZkSizeType(const ZkWindow* w);
void ZkDropWindowTimers(HWND h);
void ZkInputWindowGone(HWND h);
// The keyboard cues a new top-level window starts with: hidden after a press
// of the mouse, shown after a key (or before any input).
WORD ZkInitialUiState();
// The focus mark is hidden in h's window hierarchy (WM_QUERYUISTATE).
bool ZkFocusMarkHidden(HWND h);
// WM_UPDATEUISTATE's own part: h takes the change and passes it to its
// children; true when h's focus mark came or went.
bool ZkUpdateUiState(HWND h, WPARAM wp);
void ZkSetPaintPending();

// drawing layer: update regions, default erase and WM_PRINT
void ZkClearUpdate(ZkWindow* w);
void ZkEraseBackground(HWND h, HDC hdc);
void ZkPrintWindow(HWND h, HDC hdc, DWORD flags);
LRESULT ZkPrintClientByPaint(HWND h, HDC hdc);
// The print DC a window paints on while WM_PRINTCLIENT runs its WM_PAINT, or null.
HDC ZkPrintingDc(HWND h);
// Some window is being printed (the desktop paints through printing).
bool ZkPrintingAnyWindow();
// The ODS_* an owner draws a control from: ODS_FOCUS when it has the focus,
// with ODS_NOFOCUSRECT and ODS_NOACCEL as its window's keyboard cues hide them.
UINT ZkOwnerFocusState(HWND h, bool focus);
// Default painting of a control class; false for other windows.
bool ZkPaintControl(HWND h, HDC hdc);
bool ZkRichPaint(HWND h, HDC hdc);
// The caret: its window, rectangle (client coordinates), bitmap and whether it shows.
bool ZkCaretInfo(HWND* owner, RECT* rc, HBITMAP* bmp, bool* visible);

// messages
MFC_API LRESULT ZkSend(HWND h, UINT msg, WPARAM w, LPARAM l);
void ZkNotifyParent(HWND hCtl, UINT code);  // WM_COMMAND(id, code) to the parent
LRESULT ZkNotify(HWND hCtl, NMHDR* hdr);  // WM_NOTIFY to the parent
LRESULT ZkNotify(HWND hCtl, UINT code, NMHDR* hdr);  // the same, with hdr->code set
// posts an input message (mouse/key) for the pump
void ZkPostInput(const MSG& m);
void ZkPostFront(const MSG& m);
bool ZkPeek(MSG* msg, HWND hFilter, bool remove);
void ZkDispatchWithTranslate(MSG& m);
// tells the message watchers (wndzk.h) of a message the pump took
void ZkWatchMessage(const MSG& m);

// One look-up of the accelerator tables a key message meets on its way, the
// innermost window's first: `which` is the link whose table has the key (-1
// for none) and `cmd` its command. While it lives, TranslateAcceleratorW
// answers 0 at once for that message and those tables, so the windows on the
// way do not look them up again.
struct ZkAccelLink {
  HWND owner;
  HACCEL table;
};
class ZkAccelLookUp {
 public:
  ZkAccelLookUp(const MSG* m, const ZkAccelLink* links, int n);
  ~ZkAccelLookUp();
  ZkAccelLookUp(const ZkAccelLookUp&) = delete;
  ZkAccelLookUp& operator=(const ZkAccelLookUp&) = delete;
  bool Covers(const MSG* m, HACCEL table) const;
  int which = -1;
  WORD cmd = 0;

 private:
  const MSG* m_msg;
  const ZkAccelLink* m_links;
  int m_n;
  const ZkAccelLookUp* m_prev;
};

// The message loop's pre-translation: the message's window up to its top-level
// window (or hWndStop), then pMain when the message lies outside it.
BOOL ZkPreTranslate(MSG* pMsg, HWND hWndStop, CWnd* pMain);

// current message stack for CWnd::Default
void ZkPushMsg(HWND h, UINT msg, WPARAM w, LPARAM l);
void ZkPopMsg();

// dialogs
LRESULT ZkDefDlgProc(HWND h, UINT msg, WPARAM w, LPARAM l);
BOOL ZkIsDialogMessage(HWND hDlg, MSG* m);
bool ZkIsDialog(HWND h);
void ZkDlgEndModal(HWND h, INT_PTR result);
POINT ZkDlgBaseUnits(const ZkDlgTemplate* t);
// Widens a template's control rectangles (pixels, client coordinates) where
// their texts do not fit at the font, and the client width with them.
void ZkFitTemplateItems(HFONT font, const ZkDlgTemplate& t, std::vector<RECT>& rects, int* clientCx);

// control class procedures
LRESULT ZkStaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkEditProc(HWND, UINT, WPARAM, LPARAM);
// Text on the process clipboard (CF_UNICODETEXT), shared by every edit.
std::wstring ZkClipText(HWND h);
void ZkSetClipText(HWND h, const std::wstring& s);
// In-place label editor of the list view and the tree: an edit whose Enter or
// Escape ends the edit through endEdit(owner, cancel) and whose focus loss commits it.
LRESULT ZkLabelEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp, void (*endEdit)(HWND owner, bool cancel));
// Ends a view's label edit once (an end asked for again while the parent is told is ignored), then
// closes the editor. tell(d, text) tells the parent what was typed, keeps it when the parent takes it
// and forgets the item edited; false when the view went meanwhile. Data has edit and ending.
template <class Data, class Tell>
void ZkEndLabelEdit(HWND h, Data* (*data)(HWND), Tell tell) {
  Data* d = data(h);
  if (!d->edit || d->ending) return;
  d->ending = true;
  HWND e = d->edit;
  std::wstring text = ZkWin(e) ? ZkWin(e)->text : L"";
  if (!tell(d, text)) return;
  if ((d = data(h))) d->edit = nullptr;
  if (ZkWin(e)) DestroyWindow(e);
  if ((d = data(h))) d->ending = false;
}
// A key pressed in a view told to its parent as code (KeyDown: the view's key-down notification);
// false when the view went meanwhile.
template <class KeyDown>
bool ZkTellKeyDown(HWND h, UINT code, WPARAM wp) {
  KeyDown kd{};
  kd.wVKey = (WORD)wp;
  ZkNotify(h, code, &kd.hdr);
  return ZkWin(h) != nullptr;
}
// The fields a list view's and a tree's item take alike from SetItem's arguments.
template <class Item>
void ZkPutItemFields(Item& it, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM lp) {
  it.pszText = (LPTSTR)text;
  it.iImage = image;
  it.state = state;
  it.stateMask = stateMask;
  it.lParam = lp;
}
// A view's hit test at pt by test(&info) (Info: the view's hit-test record), its flags given when asked.
template <class Info, class Test>
auto ZkHitTestAt(POINT pt, UINT* flags, Test test) {
  Info hi{};
  hi.pt = pt;
  auto r = test(&hi);
  if (flags) *flags = hi.flags;
  return r;
}
// The text of an end-edit notification's item: none when the edit was cancelled.
template <class Item>
void ZkPutLabelText(Item& item, std::wstring& text, bool cancel) {
  item.pszText = cancel ? nullptr : &text[0];
  item.cchTextMax = (int)text.size() + 1;
}
// That editor over r (at least 60 wide) in owner showing text, run by proc; null when it could not be made.
HWND ZkMakeLabelEdit(HWND owner, RECT r, const std::wstring& text, WNDPROC proc);
// Such an editor for view h, kept as its data's edit (keep(d) notes the item) before it takes the
// focus with all its text selected.
template <class Data, class Keep>
HWND ZkOpenLabelEdit(HWND h, Data* (*data)(HWND), RECT r, const std::wstring& text, WNDPROC proc, Keep keep) {
  HWND e = ZkMakeLabelEdit(h, r, text, proc);
  if (!e) return nullptr;
  Data* d = data(h);
  d->edit = e;
  keep(d);
  SetFocus(e);
  ZkSend(e, EM_SETSEL, 0, -1);
  return e;
}
// What the list view and the tree answer alike: WM_RBUTTONUP (the press asked for the menu),
// WM_GETDLGCODE, and WM_SETFOCUS / WM_KILLFOCUS told to the parent.
LRESULT ZkItemViewMessage(HWND h, UINT msg);
// WM_CONTEXTMENU to h for a press at pt in its client area.
void ZkAskContextMenu(HWND h, POINT pt);
// An image list set into slot wp (0 to 2) of images; the one it replaced, or null for another slot.
LRESULT ZkSwapImageList(HIMAGELIST images[3], WPARAM wp, LPARAM lp);
LRESULT ZkListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkTreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkTabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkUpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkTrackBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkHotKeyProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkDateTimeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkHeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZkRichEditProc(HWND, UINT, WPARAM, LPARAM);

// Registers a control class while the library loads.
struct ZkClassReg {
  ZkClassReg(const wchar_t* n, WNDPROC p, UINT s, CWnd* (*mk)()) { ZkRegisterSystemClass(n, p, s, mk); }
};

template <class T> T* ZkData(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w) return nullptr;
  if (!w->data) w->data.reset(new T());
  return static_cast<T*>(w->data.get());
}

// text helpers
MFC_API int ZkCompareNoCaseW(const std::wstring& a, const std::wstring& b);
bool ZkStartsNoCase(const std::wstring& s, const std::wstring& prefix);
LRESULT ZkCopyText(const std::wstring& s, WPARAM cch, LPARAM buf);  // WM_GETTEXT semantics
int ZkFontHeight(HFONT f);  // pixel height of a font's line (16 for the default)
int ZkControlTextWidth(HWND h, const std::wstring& t);  // in the control's font as painted (the GUI font when none)

// gdi objects
HGDIOBJ ZkNewGdiObject(DWORD type);
// icons: a new handle of a size, and the pixels a module registered for an icon
HICON ZkNewIconHandle(int cx, int cy);
void ZkAttachIconPixels(HICON h, HINSTANCE mod, UINT id);

// On screen: waits for a message (of the filter), a desktop event, a timer or
// a post from another thread and answers true; headless: false at once.
bool ZkWaitOnScreen(HWND filter = nullptr, UINT lo = 0, UINT hi = 0);

// Whether a thread's Run loop is pumping now (a main window that goes then ends it).
bool ZkRunLoopActive();

// Shows a tool tip window with text below the pointer (hides it for no text).
void ZkShowTip(HWND hTip, const std::wstring& text);
// The room between a tip's frame and its text, in pixels.
const int ZkToolTipMargin = 3;
