#pragma once
// The display driver under the window model: headless (windows live in
// memory only, as they always did) or on screen (each visible top-level
// window a desktop window). Chosen once, at the first need: a display
// (WAYLAND_DISPLAY or DISPLAY) and neither ZK_HEADLESS nor the program's
// --headless switch put the windows on screen. Not installed.
#include <mfc_export.h>
#include <windows.h>
#include <zkwin.h>

#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

// What the desktop shows of a top-level window, as the model has it: the
// values the window layer hands its driver at each change.
struct ZkShownWindow {
  RECT rc{0, 0, 0, 0};  // the window's rectangle on the screen
  DWORD style = 0;      // WS_VISIBLE, WS_MINIMIZE, WS_MAXIMIZE, WS_DISABLED, the frame's bits …
  DWORD exStyle = 0;
  std::wstring title;
  HWND owner = nullptr;
  HMENU menu = nullptr;
  bool dialog = false;
};

// What changed of it (ZkDisplay::Changed's what).
enum : unsigned {
  kZkShownCreated = 1,
  kZkShownPlace = 2,  // moved or sized
  kZkShownStyle = 4,  // shown, hidden, enabled, minimised, maximised, topmost, frame
  kZkShownText = 8,
  kZkShownOwner = 16,
  kZkShownMenu = 32,
  kZkShownRaised = 64,  // came above its siblings
};

// What the desktop did of its own to the windows (the window manager, the
// user on the desktop, another program), as the driver heard it; the model
// takes these at its look at the queue and applies them as it would its own
// changes: a place through SetWindowPos (WM_WINDOWPOSCHANGED), the
// activation through SetActiveWindow (WM_ACTIVATE), a command through
// WM_SYSCOMMAND (sent, or posted for a close, which may ask the user).
struct ZkDesktopChange {
  enum Kind {
    Placed,         // h is at rc (the window rectangle) on the desktop
    Activated,      // the desktop gave h the keyboard
    Command,        // WM_SYSCOMMAND command to h (SC_MINIMIZE, SC_RESTORE, SC_MAXIMIZE, SC_CLOSE)
    AwayTo,         // another program took the keyboard: its thread in thread (0: not told)
    AwayWith,       // while away, the keyboard went to another program: its thread
  } kind = Placed;
  HWND h = nullptr;
  RECT rc{0, 0, 0, 0};
  WPARAM command = 0;
  DWORD thread = 0;
};

struct ZkDisplay {
  virtual ~ZkDisplay() = default;
  virtual bool OnScreen() const = 0;
  // A top-level window of the model was made or changed what shows of it
  // (the desktop's own changes come back here too, once the model took them).
  virtual void Changed(HWND, const ZkShownWindow&, unsigned /*what*/) {}
  // A top-level window went (destroyed, or made a child).
  virtual void Destroyed(HWND) {}
  // The model's active window is now another (either may be NULL).
  virtual void ActiveChanged(HWND /*now*/, HWND /*before*/) {}
  // Part of a window's client area (its client coordinates) needs painting.
  virtual void Damage(HWND h, const RECT& rcClient) = 0;
  // Shows what the model told since, then takes what the desktop has for us
  // (input, window manager's changes, paints) without waiting.
  virtual void Poll() = 0;
  // The next of the desktop's own changes heard since the model last took
  // them, oldest first; false when there is none.
  virtual bool TakeChange(ZkDesktopChange*) { return false; }
  // Waits for the desktop or for ms milliseconds (-1: no limit).
  virtual void Wait(int ms) = 0;
  // Ends a Wait from another thread (a message was posted).
  virtual void Wake() = 0;
  // The items of a window's menu bar changed (DrawMenuBar).
  virtual void MenuChanged(HWND) {}
  // A drag of ours whose pointer left our windows (screen point) goes on as
  // the desktop's, offering the text (when not NULL) and the files to other
  // programs; the effect they took. (DWORD)-1: the point is over one of ours.
  virtual DWORD DragOut(POINT, const std::wstring*, const std::vector<std::wstring>&, DWORD) { return (DWORD)-1; }
  // A desktop widget over a child window's client area (NULL: none).
  virtual bool HostNative(HWND, void*) { return false; }
  // A top-level window comes in front of the desktop's windows, with the
  // keyboard when the desktop lets it (SetForegroundWindow).
  virtual void ToFront(HWND) {}
  // The program's icon on its windows: a PNG file, else a theme icon's name.
  virtual void ProgramIcon(const char* /*pngFile*/, const char* /*themeName*/) {}
};

// Files dragged from another program over a screen point (keys: MK_*):
// Over answers the effect the window under it takes (an OLE drop target
// offered CF_HDROP, or a window accepting files), Leave ends the drag, Drop
// drops there and answers the effect done.
enum class ZkOuterDrag { Over, Leave, Drop };
MFC_API DWORD ZkDragFromOutside(ZkOuterDrag what, const std::vector<std::wstring>& files, POINT screen, DWORD keys,
                        DWORD allowed);

// What the driver asks of the window layer besides its public calls.
//
// A top-level window's picture within part (the window's pixels from its top
// left; clipped to the window as it is now): its windows with something to
// paint paint first, and the caret is drawn in where it shows. An image the
// caller destroys, NULL when the window went or part is empty.
MFC_API cairo_surface_t* ZkPaintTopLevel(HWND root, RECT* part);
// On screen the caret blinks: while blinked off it is not drawn.
MFC_API void ZkSetCaretBlinkedOff(bool off);
MFC_API bool ZkCaretBlinkedOff();
// The desktop's input, in screen coordinates (synthetic input goes the same way).
MFC_API void ZkQueueMouseMove(POINT scr);
MFC_API void ZkQueueMouseButton(POINT scr, int button, bool down);
MFC_API void ZkQueueMouseWheel(POINT scr, int delta, bool horizontal);
MFC_API void ZkQueueMouseLeave();
// A key from the desktop: its scan code, and whether its characters come from
// the input method (TranslateMessage then makes none).
MFC_API void ZkQueueKey(UINT vk, bool down, UINT scan, bool charsFromInputMethod);
MFC_API void ZkQueueChar(wchar_t c, bool fromInputMethod);
// A choice the desktop took itself (a menu's item), by a key or by the mouse:
// the windows it opens show their keyboard cues as after that input.
MFC_API void ZkInputTakenByDesktop(bool byKey);
// Another program took the activation: the active window is deactivated
// (WM_NCACTIVATE, WM_ACTIVATE), every top-level window hears WM_ACTIVATEAPP
// FALSE and the focus goes (WM_KILLFOCUS). The next window activated brings
// WM_ACTIVATEAPP TRUE first. The other program's thread (0: the desktop does
// not tell) is WM_ACTIVATEAPP's lParam both ways; while away, the desktop
// says which program has the activation now.
MFC_API void ZkActivationToOtherProgram(DWORD otherThread);
MFC_API bool ZkActivationAway();
MFC_API void ZkActivationWithOtherProgram(DWORD otherThread);
// The desktop's session ends: every top-level window is asked
// (WM_QUERYENDSESSION), the program's main window last, as its close asks the
// windows of its parts first; false at the first that keeps the program, the
// ones asked then told the session goes on (WM_ENDSESSION with FALSE).
MFC_API bool ZkQueryEndSession();
// The session ended (WM_ENDSESSION with TRUE to each top-level window, then
// the main window goes, ending the program as its close would) or, ending
// false, the shutdown was cancelled after all had agreed.
MFC_API void ZkEndSession(bool ending);
// The clipboard's pictures as other programs take them: PNG bytes of a
// bitmap; a metafile's picture over its bounds as an SVG document, or a PNG
// image on white (scaled down past ZkMaxPicturePixels).
MFC_API bool ZkBitmapPngBytes(HBITMAP bmp, std::vector<unsigned char>* png);
MFC_API bool ZkMetaFileSvg(HENHMETAFILE h, std::vector<unsigned char>* svg);
MFC_API bool ZkMetaFilePng(HENHMETAFILE h, std::vector<unsigned char>* png);
// The most pixels a picture crossing the clipboard may have (100 megapixels).
const long long ZkMaxPicturePixels = 100LL * 1000 * 1000;

ZkDisplay& ZkDisplayDriver();
// The driver once chosen, else NULL: for other threads, which must not be the
// ones to open the display.
ZkDisplay* ZkChosenDisplay();
// The desktop's driver on a display (NULL for the default one); NULL when no
// display opens. The entry of the desktop's module (libmfc_desktop.so beside
// this library, which alone links GTK and X11), opened on the first need of
// a screen.
#define ZK_DESKTOP_MODULE "libmfc_desktop.so"
extern "C" __attribute__((visibility("default"))) ZkDisplay* ZkOpenDesktopDisplay(const char* display);
