#pragma once
// Extensions of our own to the window layer (not MFC): the virtual screen,
// synthetic input, the pump as tests drive it, the answerer of modal UI and
// the resources that modules register in code. Included by afxwin.h.
#include <functional>
#include <vector>
#include <zkwin.h>

// --- virtual screen --------------------------------------------------------------
// The screen the windows live on (1920 x 1080 by default); the work area is
// the whole screen unless set.
MFC_API void ZkSetScreenSize(int cx, int cy);
MFC_API void ZkSetWorkArea(const RECT& rc);
MFC_API void ZkSetSysColor(int nIndex, COLORREF color);
// Non-client room a window draws itself (as WM_NCCALCSIZE would give it),
// on top of its frame and caption: the client area shrinks by it, hit tests
// there are the window's own (WM_NCHITTEST). When the window is printed or
// rendered it gets WM_NCPAINT with wParam 1 and lParam the HDC to draw that
// room on, in window coordinates.
MFC_API void ZkSetNonClientExtra(HWND hWnd, const RECT& rcExtra);

// --- the display -----------------------------------------------------------------
// Windows show on the desktop (GTK 3, X11 or Wayland) when a display is there
// and neither ZK_HEADLESS nor the program's --headless switch is set; else
// they live in memory as in tests. The choice is made at the first need.
// On a monitor with a scale factor (GDK_SCALE=2 …) the windows live in the
// screen's own pixels, as a program aware of the screen's resolution does on
// Windows: screen DCs report 96 x the factor dots an inch, system metrics,
// stock and dialog fonts (and so dialog units) grow by the factor, and the
// pictures reach the screen pixel for pixel.
MFC_API BOOL ZkOnScreen();
// Puts the windows on a display (":5"; NULL: the environment's) from now on,
// whatever ZK_HEADLESS says: for tests that start an X server of their own.
// FALSE when it does not open.
MFC_API BOOL ZkStartScreen(LPCSTR lpszDisplay);
// Programs answer their windows on the console only when headless; on screen
// the user answers them.
MFC_API void ZkAnswerOnConsoleWhenHeadless();
// On screen, the program's windows show this icon: a PNG file (native path),
// else the desktop theme's icon of that name. Nothing headless.
MFC_API void ZkSetProgramIcon(LPCSTR lpszPngFile, LPCSTR lpszThemeName);
// On screen: a desktop widget (a GtkWidget*, opaque here) takes the place of
// a child window: placed over its client area, shown and hidden with it, on
// top of what the window layer paints there. NULL ends the hosting (the
// widget is not destroyed). FALSE when headless.
MFC_API BOOL ZkHostNativeChild(HWND hWnd, void* pWidget);

// --- window life -------------------------------------------------------------------
// Called for every window at WM_NCDESTROY, before it is detached from its
// CWnd (the OLE layer revokes the window's drop target here).
MFC_API void ZkAddNcDestroyHook(void (*pfn)(CWnd* pWnd));
// Steps run once, newest first, when the program's message loop has ended
// (AfxWinMain, before it returns): windows close there while every module
// and the thread's own objects still live, whatever the order in which
// the modules are released afterwards.
MFC_API void ZkAtProgramEnd(void (*pfn)());
MFC_API void ZkRunProgramEnd();

// --- pump -------------------------------------------------------------------------
// Dispatches everything pending: posted and input messages (through
// PreTranslateMessage, accelerators and TranslateMessage, as a message loop
// does), due timers of the injectable clock and paint messages. Returns the
// number of messages dispatched. Re-entrant (a handler may pump).
MFC_API int ZkPumpMessages();
// Advances the clock of platform/win by ms and pumps, so due timers fire.
MFC_API int ZkAdvanceAndPump(ULONGLONG ms);
// Number of messages waiting in the queue (posted and input).
MFC_API int ZkPendingMessages();
// Watchers see every message a pump takes (ZkPumpMessages, CWinThread's
// loop, AfxPumpMessage) before it is translated and dispatched; they cannot
// stop it. A watcher added twice is called once; removing one that is not
// there answers false. A watcher may add or remove watchers.
MFC_API void ZkAddMessageWatcher(void (*pfn)(const MSG* pMsg));
MFC_API bool ZkRemoveMessageWatcher(void (*pfn)(const MSG* pMsg));

// --- synthetic input ------------------------------------------------------------------
// Input is queued as the system would queue it and then pumped. Points are in
// the client coordinates of pWnd (or of the window of hWnd). Mouse input goes
// to the window under the point (or the capture window); double clicks are
// made as Windows makes them (second press within the double-click time and
// distance, on a window whose class has CS_DBLCLKS).
enum ZkMouseButton { ZkLeft = 0, ZkRight = 1, ZkMiddle = 2 };
MFC_API void ZkMouseMoveTo(HWND hWnd, int x, int y);
MFC_API void ZkMouseDown(HWND hWnd, int x, int y, int button = ZkLeft);
MFC_API void ZkMouseUp(HWND hWnd, int x, int y, int button = ZkLeft);
MFC_API void ZkClick(HWND hWnd, int x, int y, int button = ZkLeft);
MFC_API void ZkDoubleClick(HWND hWnd, int x, int y, int button = ZkLeft);
// Clicks a top-level window's close box (WM_SYSCOMMAND SC_CLOSE follows).
MFC_API void ZkClickCloseBox(HWND hWnd);
// Clicks the middle of a window (a control).
MFC_API void ZkClickWindow(HWND hWnd, int button = ZkLeft);
MFC_API void ZkMouseWheel(int zDelta);
MFC_API void ZkKeyDown(UINT vk);
MFC_API void ZkKeyUp(UINT vk);
// Presses and releases a key (with the modifiers of `mods`: MK_SHIFT,
// MK_CONTROL, and 0x20 for Alt, held around it).
MFC_API void ZkPressKey(UINT vk, UINT mods = 0);
// Types text into the focus window as WM_CHAR messages.
MFC_API void ZkTypeText(LPCTSTR lpszText);
// A user's whole entry into a control: focus it, select all, type.
MFC_API void ZkEnterText(HWND hWnd, LPCTSTR lpszText);
// Releases every key and button held by synthetic input.
MFC_API void ZkResetInput();
// The caret as the user would see it: its window, its rectangle in that
// window's client coordinates and whether it shows. FALSE when there is none.
MFC_API BOOL ZkGetCaret(HWND* phOwner, RECT* prc, BOOL* pbVisible);
// The tip window CWnd::FilterToolTipMessage shows for a window's controls
// (null before it first showed one).
MFC_API HWND ZkFilterToolTipWindow(HWND hWnd);

// --- the answerer of modal UI ------------------------------------------------------------
// Modal dialogs, file and folder dialogs and popup menus ask the answerer of
// platform/win (ZkSetAnswerer / ZkAsk in zkwin.h), as message boxes do:
// - ZkPromptKind::Dialog: owner = the live dialog (CWnd::FromHandle gives it),
//   caption = its caption, text = ZkDescribeDialog, fields["template"] = its
//   template id. The answerer may change controls and press buttons through
//   the dialog's own handlers (ZkEnterText, ZkPressButton …); its answer id is
//   the button to press next (IDOK, IDCANCEL, any control id) or 0 when it
//   already acted. While the dialog stays up (a failed check) it is asked
//   again; the default answer (defaultId) is IDCANCEL.
// - ZkPromptKind::FileDialog: fields "mode" ("open"/"save"), "filter",
//   "defext", "file", "folder", "flags"; answer IDOK with text = the path
//   (several paths one per line), anything else cancels.
// - ZkPromptKind::FolderDialog: caption = the title; answer IDOK + text.
// - ZkPromptKind::Menu: owner = the window, choices = the enabled commands,
//   fields "x", "y"; answer id = the command chosen (0 for none).
// Presses a dialog button as the user would (a click on it when it exists,
// is visible and enabled; else WM_COMMAND with the id).
MFC_API void ZkPressButton(CWnd* pDlg, int nID);
// Picks item i of a combo box's list as a user would (opens, clicks the item):
// CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP.
MFC_API void ZkComboPick(HWND hCombo, int i);
// Clicks item i of a list view as a user would (on its label), the keys of
// `mods` (MK_CONTROL, MK_SHIFT) held meanwhile; bDouble: a double click.
MFC_API void ZkListClickItem(HWND hList, int i, UINT mods = 0, BOOL bDouble = FALSE);
// The same for the item of that text (compared without case); FALSE when none has it.
MFC_API BOOL ZkListClickItem(HWND hList, LPCTSTR lpszText, UINT mods = 0, BOOL bDouble = FALSE);
// Steps a spin control as a click on its up (+1) or down (-1) arrow does.
MFC_API void ZkSpinStep(HWND hSpin, int direction);
// Sets a date-time picker as the user would (DTN_DATETIMECHANGE follows);
// NULL clears it when it shows a check box.
MFC_API void ZkDateTimePick(HWND hDtp, const SYSTEMTIME* st);
// A text dump of a dialog's controls: one line per control, "id class
// 'text'" plus state (checked, selected item, disabled, hidden).
MFC_API CString ZkDescribeDialog(CWnd* pDlg);

// An answerer for a console host: prints what is shown and reads answers, one
// line each (readLine answers FALSE at the end of input: the prompt then gets
// its default, so a dialog is cancelled). Dialog lines: "set <id> <text>",
// "check <id> <0|1|2>", "select <id> <index>", "press <id>", "menu <path>"
// (an item of the dialog's menu bar, "Tools/Mark"), "key <id> <key>" (the
// control takes the focus and the key is pressed: a virtual-key number or
// Up, Down, Left, Right, Home, End, Space, Enter, Escape, Tab, Insert,
// Delete, F1, F2, F4, Multiply, Add, Subtract), "ok", "cancel"; the
// dialog is answered once a line presses a button. Message box: a button id
// or name (ok, cancel, yes, no, abort, retry, ignore). File/folder: a path,
// or an empty line to cancel. Print: an output file, empty for the default,
// "cancel". Menu: a command id or an item's text, empty for none.
MFC_API ZkAnswerer ZkMakeConsoleAnswerer(std::function<BOOL(CString&)> readLine,
                                         std::function<void(const CString&)> print);
// The console answerer on the program's standard input and output (UTF-8, a
// line each); at the end of the input every question gets its default.
MFC_API ZkAnswerer ZkMakeStdioAnswerer();

// Scripted answers for tests: installs itself as the answerer, answers in
// queue order and logs every prompt ("dialog <caption>", "open <caption>",
// "save <caption>", "folder <caption>", "menu", "message <text>"). A prompt
// whose kind differs from the next queued answer, or that finds the queue
// empty, gets its default (dialogs: cancelled). Restores the previous answerer
// when destroyed.
class MFC_API CZkUiScript {
 public:
  CZkUiScript();
  ~CZkUiScript();
  CZkUiScript(const CZkUiScript&) = delete;
  CZkUiScript& operator=(const CZkUiScript&) = delete;
  // The next dialog: fn drives it and returns the answer id (a button to
  // press, 0 when it pressed one itself).
  void OnDialog(std::function<int(CWnd* pDlg)> fn);
  void PressOnDialog(int nID);  // the next dialog: press nID at once
  void FileAnswer(LPCTSTR lpszPath);
  void FileAnswer(const std::vector<CString>& paths);
  void FolderAnswer(LPCTSTR lpszPath);
  void MenuAnswer(UINT nCmd);
  void MessageAnswer(int nID);  // the next message box
  // The next print dialog: OK, printing to the file given (empty: the default one).
  void PrintAnswer(LPCTSTR lpszOutput = L"");
  // The next page-setup dialog: OK, with margins "left,top,right,bottom"
  // in hundredths of a millimetre (empty: unchanged).
  void PageSetupAnswer(LPCTSTR lpszMargins = L"");
  void Cancel();                // the next prompt of any kind is cancelled
  int Pending() const;
  std::vector<CString> m_log;

 private:
  struct Entry;
  std::vector<Entry*> m_queue;
  ZkAnswerer m_prev;
  ZkAnswer Answer(const ZkPrompt& p);
};

// --- resources registered in code ------------------------------------------------------
// Each module (its HINSTANCE; NULL for the program) registers its resources;
// lookups search the current resource module first, then every module in the
// order of registration (strings: AfxAddString of the text layer).

// A dialog template: rectangles in dialog units of the template's font.
struct ZkDlgItem {
  CString strClass;  // "Button", "Edit", "Static", "ComboBox", "ListBox", "SysListView32" …
  CString strText;
  int nID;
  int x, y, cx, cy;
  DWORD dwStyle;  // WS_CHILD is added
  DWORD dwExStyle;
};
struct MFC_API ZkDlgTemplate {
  ZkDlgTemplate();
  ZkDlgTemplate(UINT nID, LPCTSTR lpszCaption, int x, int y, int cx, int cy,
                DWORD dwStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                LPCTSTR lpszFont = L"MS Shell Dlg", int nPointSize = 8);
  UINT nID;
  CString strName;  // for templates named by text
  CString strCaption;
  DWORD dwStyle;
  DWORD dwExStyle;
  int x, y, cx, cy;
  CString strFont;
  int nPointSize;
  UINT nMenuID;
  std::vector<ZkDlgItem> items;

  // Builders named after the resource statements.
  ZkDlgTemplate& Control(LPCTSTR lpszText, int nID, LPCTSTR lpszClass, DWORD dwStyle, int x, int y, int cx, int cy,
                         DWORD dwExStyle = 0);
  ZkDlgTemplate& LText(LPCTSTR lpszText, int nID, int x, int y, int cx, int cy, DWORD dwStyle = 0);
  ZkDlgTemplate& RText(LPCTSTR lpszText, int nID, int x, int y, int cx, int cy, DWORD dwStyle = 0);
  ZkDlgTemplate& CText(LPCTSTR lpszText, int nID, int x, int y, int cx, int cy, DWORD dwStyle = 0);
  ZkDlgTemplate& EditText(int nID, int x, int y, int cx, int cy, DWORD dwStyle = ES_AUTOHSCROLL);
  ZkDlgTemplate& PushButton(LPCTSTR lpszText, int nID, int x, int y, int cx, int cy, DWORD dwStyle = 0);
  ZkDlgTemplate& DefPushButton(LPCTSTR lpszText, int nID, int x, int y, int cx, int cy, DWORD dwStyle = 0);
  ZkDlgTemplate& CheckBox(LPCTSTR lpszText, int nID, int x, int y, int cx, int cy, DWORD dwStyle = 0);
  ZkDlgTemplate& AutoCheckBox(LPCTSTR lpszText, int nID, int x, int y, int cx, int cy, DWORD dwStyle = 0);
  ZkDlgTemplate& AutoRadioButton(LPCTSTR lpszText, int nID, int x, int y, int cx, int cy, DWORD dwStyle = 0);
  ZkDlgTemplate& GroupBox(LPCTSTR lpszText, int nID, int x, int y, int cx, int cy, DWORD dwStyle = 0);
  ZkDlgTemplate& ComboBox(int nID, int x, int y, int cx, int cy, DWORD dwStyle = CBS_DROPDOWNLIST | WS_VSCROLL);
  ZkDlgTemplate& ListBox(int nID, int x, int y, int cx, int cy, DWORD dwStyle = LBS_NOTIFY | WS_VSCROLL);
  ZkDlgTemplate& ScrollBar(int nID, int x, int y, int cx, int cy, DWORD dwStyle = SBS_HORZ);
};
// Controls of a template get WS_CHILD; the statement builders (LText … ScrollBar) add WS_VISIBLE, Control() does not:
// a control meant to be seen passes it (placeholders another window replaces leave it out). Edit, combo, list and
// push-button statements add WS_TABSTOP as the resource compiler did, and EDITTEXT/LISTBOX add WS_BORDER.
MFC_API void AfxRegisterDialog(HINSTANCE hModule, const ZkDlgTemplate& tmpl);
MFC_API const ZkDlgTemplate* ZkFindDialog(LPCTSTR lpszTemplateName, HINSTANCE* phModule = NULL);

// A menu resource: items with ids, texts, flags and sub-menus.
struct ZkMenuItem {
  CString strText;
  UINT nID;      // 0 for separators and popups
  UINT nFlags;   // MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_POPUP …
  std::vector<ZkMenuItem> sub;
};
struct ZkMenuTemplate {
  UINT nID;
  std::vector<ZkMenuItem> items;
};
MFC_API void AfxRegisterMenu(HINSTANCE hModule, const ZkMenuTemplate& tmpl);
MFC_API void AfxRegisterAccelerators(HINSTANCE hModule, UINT nID, const std::vector<ACCEL>& table);
// A bitmap of cx x cy pixels (0x00RRGGBB, top-down rows; NULL: all zero).
MFC_API void AfxRegisterBitmap(HINSTANCE hModule, UINT nID, int cx, int cy, const DWORD* pPixels = NULL);
MFC_API void AfxRegisterIcon(HINSTANCE hModule, UINT nID, int cx = 32, int cy = 32);
MFC_API void AfxRegisterCursor(HINSTANCE hModule, UINT nID);
// A tool-bar resource: the size of one image of its bitmap strip and the
// ids of its buttons in order (ID_SEPARATOR for a gap). The strip, when
// given (cx * images wide, cy high), is registered as the bitmap of the same
// id, as the resource compiler's TOOLBAR statement pairs them.
struct ZkToolBarTemplate {
  UINT nID = 0;
  int cx = 16, cy = 15;
  std::vector<UINT> ids;
  std::vector<DWORD> strip;  // optional pixels (0x00RRGGBB, top-down rows)
  // optional: the same pictures at twice the size (2 cx * images wide, 2 cy
  // high), shown on a screen of twice the resolution instead of the strip enlarged
  std::vector<DWORD> strip2x;
};
MFC_API void AfxRegisterToolBar(HINSTANCE hModule, const ZkToolBarTemplate& tmpl);
MFC_API const ZkToolBarTemplate* ZkFindToolBar(LPCTSTR lpszName, HINSTANCE* phModule = NULL);

// Chooses a menu item of a window's menu as a user would: each popup on the
// way is opened (WM_INITMENUPOPUP runs the update handlers), the item is
// selected (WM_MENUSELECT: the frame's message pane shows its prompt) and,
// when enabled, its command is sent. The path names the items by their texts
// without '&' and accelerator ("File/Save"); a step may also be "#<id>".
// FALSE when an item is missing, disabled or a popup.
MFC_API BOOL ZkChooseMenu(CWnd* pWnd, LPCTSTR lpszPath);
// The same for an item found by its command id anywhere in the menu.
MFC_API BOOL ZkChooseMenuCommand(CWnd* pWnd, UINT nID);
// Drags the thumb of a scroll bar as a user would: the tracking position
// moves to nPos (clamped to the bar's range) with SB_THUMBTRACK, then the
// bar is let go (SB_THUMBPOSITION, SB_ENDSCROLL). nBar is SB_HORZ or SB_VERT
// for a window's own bar, SB_CTL for a scroll-bar control, whose owner hears it.
MFC_API BOOL ZkDragScrollThumb(HWND hWnd, int nBar, int nPos);
// Runs the idle update of the command UI (WM_IDLEUPDATECMDUI) of a frame and
// its bars, as the message loop does when the queue is empty.
MFC_API void ZkIdleUpdate(CWnd* pWnd = NULL);

// Removes everything a module registered (when it unloads).
MFC_API void AfxRemoveResources(HINSTANCE hModule);
// The size of an icon or cursor handle; FALSE when it is none.
MFC_API BOOL ZkIconSize(HICON hIcon, int* pcx, int* pcy);
