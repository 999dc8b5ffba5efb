// The window layer on a real X server: windows shown as desktop windows,
// driven by real X events (xdotool) and compared pixel for pixel with the
// model's own renderer.
#include <afxwin.h>
#include <afxcmn.h>
#include <afxole.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "screen_fixture.h"
#include "screen_user.h"
#include "dropped_files.h"

namespace {

using namespace zkscreen;


// --- pixels -------------------------------------------------------------------------------------------------
class CShotFrame : public CWnd {
 public:
  CEdit m_edit;
  CButton m_button;
  CListBox m_list;
  bool Make(const wchar_t* title, const CRect& rc) {
    if (!CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), title, WS_OVERLAPPEDWINDOW, rc,
                  nullptr, 0))
      return false;
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 210, 34), this, 11);
    m_edit.SetWindowText(L"Edit 文字 text");
    m_button.Create(L"Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(220, 10, 300, 34), this, 12);
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, CRect(10, 44, 210, 164), this, 13);
    for (const wchar_t* s : {L"one", L"two", L"三", L"four"}) m_list.AddString(s);
    return true;
  }
};

TEST_F(Desktop, FramePixelsOnTheServerMatchTheModelsRendering) {
  CShotFrame f;
  ASSERT_TRUE(f.Make(L"Screen frame", CRect(60, 50, 460, 330)));
  f.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Screen frame").empty());
  // the frame and caption are the window manager's on the desktop
  int b = GetSystemMetrics(SM_CXFRAME);
  RECT inset{b, b + GetSystemMetrics(SM_CYCAPTION), b, b};
  EXPECT_LT(SettledMismatch(f.m_hWnd, inset), 0.005) << "share of pixels that differ";
  // a changed control repaints on the desktop too
  f.m_edit.SetWindowText(L"changed 改");
  f.m_list.SetCurSel(2);
  EXPECT_LT(SettledMismatch(f.m_hWnd, inset), 0.005);
  f.DestroyWindow();
  PumpUntil([] { return XWindowOf("Screen frame").empty(); });
  EXPECT_TRUE(XWindowOf("Screen frame").empty());
}

// --- places --------------------------------------------------------------------------------------------------
class CPlacedFrame : public CShownFrame {
 public:
  std::vector<CPoint> m_moves;
  std::vector<CSize> m_sizes;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_MOVE) m_moves.emplace_back(GET_X_LPARAM(l), GET_Y_LPARAM(l));
    if (m == WM_SIZE) m_sizes.emplace_back(LOWORD(l), HIWORD(l));
    return CWnd::WindowProc(m, w, l);
  }
};


// The desktop window is the frame's client area where the model has it; a
// move or size on the desktop reaches the model as WM_MOVE and WM_SIZE.
TEST_F(Desktop, PlacesFollowEachOtherBetweenTheModelAndTheDesktop) {
  CPlacedFrame f;
  std::string xid = f.Show(L"Placed frame");
  ASSERT_FALSE(xid.empty());
  auto client = [&] { return f.Client(); };
  // a loaded machine maps the window before it has its place: waited for, not slept on
  CRect shown;
  EXPECT_TRUE(PumpUntil([&] { return (shown = XGeometry(xid)) == client(); }))
      << "desktop " << shown.left << "," << shown.top << " " << shown.Width() << "x" << shown.Height();
  // the model moves and sizes it
  f.SetWindowPos(nullptr, 200, 150, 500, 350, SWP_NOZORDER);
  EXPECT_TRUE(PumpUntil([&] { return XGeometry(xid) == client(); })) << "model " << client().left << "," << client().top;
  // the desktop moves and sizes it
  f.m_moves.clear();
  f.m_sizes.clear();
  RunPumping("xdotool windowmove " + xid + " 300 260 windowsize " + xid + " 420 240");
  EXPECT_TRUE(PumpUntil([&] { return client() == CRect(300, 260, 720, 500); }))
      << client().left << "," << client().top << " " << client().Width() << "x" << client().Height();
  ASSERT_FALSE(f.m_moves.empty());
  EXPECT_EQ(f.m_moves.back(), CPoint(300, 260)) << "WM_MOVE has the client area's corner";
  ASSERT_FALSE(f.m_sizes.empty());
  EXPECT_EQ(f.m_sizes.back(), CSize(420, 240));
  // minimised and restored, it is back where it was
  f.ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return f.IsIconic() != FALSE; }));
  f.ShowWindow(SW_RESTORE);
  EXPECT_TRUE(PumpUntil([&] { return !XWindowOf("Placed frame").empty() && XGeometry(xid) == CRect(300, 260, 720, 500); }));
  EXPECT_EQ(client(), CRect(300, 260, 720, 500));
  f.DestroyWindow();
}

// The window manager sizes the window right after the program did, before
// the program's own size reached the desktop: the last size asked wins, on
// the desktop and in the model.
TEST_F(Desktop, AnOutsideSizeRightAfterTheProgramsOwnIsTheOneThatStays) {
  CPlacedFrame f;
  std::string xid = f.Show(L"Raced frame");
  ASSERT_FALSE(xid.empty());
  auto client = [&] { return f.Client(); };
  ASSERT_TRUE(PumpUntil([&] { return XGeometry(xid) == client(); }));
  f.m_sizes.clear();
  f.SetWindowPos(nullptr, 200, 150, 500, 350, SWP_NOZORDER);
  Server()->Run("xdotool windowsize " + xid + " 420 240");
  // the program's move stays (nobody moved it since), the window manager's size wins
  const CRect want(client().TopLeft(), CSize(420, 240));
  EXPECT_TRUE(PumpUntil([&] { return client() == want && XGeometry(xid) == want; }))
      << "model " << client().left << "," << client().top << " " << client().Width() << "x" << client().Height()
      << " desktop " << XGeometry(xid).left << "," << XGeometry(xid).top << " " << XGeometry(xid).Width() << "x"
      << XGeometry(xid).Height();
  PumpFor(300);  // nothing of the program's own size comes back later
  EXPECT_EQ(XGeometry(xid), want);
  EXPECT_EQ(client(), want);
  ASSERT_FALSE(f.m_sizes.empty());
  EXPECT_EQ(f.m_sizes.back(), CSize(420, 240));
  f.DestroyWindow();
}

// --- dialogs typed into -------------------------------------------------------------------------------------
enum { IDD_SCREEN = 9100, IDC_SCREEN_TEXT = 9101 };

void RegisterScreenDialog() {
  static bool done = false;
  if (done) return;
  done = true;
  ZkDlgTemplate t(IDD_SCREEN, L"Screen dialog", 20, 20, 200, 80);
  t.LText(L"Name:", IDC_STATIC, 7, 9, 30, 8)
      .EditText(IDC_SCREEN_TEXT, 40, 7, 150, 14)
      .DefPushButton(L"OK", IDOK, 85, 58, 50, 14)
      .PushButton(L"Cancel", IDCANCEL, 140, 58, 50, 14);
  AfxRegisterDialog((HINSTANCE)0x7910, t);
}

class CTypeDlg : public CDialog {
 public:
  CTypeDlg() : CDialog(IDD_SCREEN) {}
  CString m_text;
  std::atomic<int> m_x{-1}, m_y{-1};  // the edit's middle on the screen, for the X events
  CRect m_client;  // the client area on the screen, set before m_x and m_y
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    GetClientRect(&m_client);
    ClientToScreen(&m_client);
    CRect r;
    GetDlgItem(IDC_SCREEN_TEXT)->GetWindowRect(&r);
    m_y = r.CenterPoint().y;
    m_x = r.CenterPoint().x;
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_SCREEN_TEXT, m_text); }
};

struct TypedCase {
  const char* typed;  // as xdotool types it
  const wchar_t* text;
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.typed; }

class DesktopTyping : public Desktop, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(DesktopTyping, AModalDialogClickedAndTypedIntoEndsWithTheTypedText) {
  RegisterScreenDialog();
  CTypeDlg dlg;
  std::atomic<bool> ended{false};
  CRect shown;
  std::thread user([&] {
    std::string xid = AwaitXWindow("Screen dialog");
    if (xid.empty()) return;
    while (dlg.m_y < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 200 && (shown = XGeometry(xid)) != dlg.m_client; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string at = std::to_string((int)dlg.m_x) + " " + std::to_string((int)dlg.m_y);
    Server()->Run("xdotool mousemove " + at + " click 1");
    KeepCharactersOnKeys(GetParam().typed);
    Server()->Run(std::string("xdotool type --delay 40 '") + GetParam().typed + "'");
    Server()->Run("xdotool key Return");
    // a dialog the keys did not reach is cancelled, so the test ends
    for (int i = 0; i < 400 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!ended && dlg.m_hWnd) PostMessage(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  });
  INT_PTR r = dlg.DoModal();
  ended = true;
  user.join();
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(shown, dlg.m_client) << "the desktop window is the dialog's client area";
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.m_text), std::wstring(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Texts, DesktopTyping,
                         ::testing::Values(TypedCase{"hello 42", L"hello 42"}, TypedCase{"中文输入", L"中文输入"}));

// --- the window manager's close button ---------------------------------------------------------------------------
class CAskingFrame : public CWnd {
 public:
  int m_asked = 0;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CLOSE) {
      ++m_asked;
      if (MessageBox(L"Save the changes?", L"Editor", MB_YESNOCANCEL) == IDCANCEL) return 0;
      DestroyWindow();
      return 0;
    }
    return CWnd::WindowProc(m, w, l);
  }
};

TEST_F(Desktop, TheCloseButtonAsksTheWindowWhichMayRefuse) {
  CAskingFrame f;
  ASSERT_TRUE(f.CreateEx(0, AfxRegisterWndClass(0), L"Asking frame", WS_OVERLAPPEDWINDOW, CRect(80, 80, 380, 280),
                         nullptr, 0));
  f.ShowWindow(SW_SHOW);
  std::string xid = WaitXWindow("Asking frame");
  ASSERT_FALSE(xid.empty());
  ZkScriptedAnswers answers;
  answers.push(IDCANCEL);
  User::Close(xid);  // the window manager's close button
  ASSERT_TRUE(PumpUntil([&] { return f.m_asked == 1; }));
  PumpFor(100);
  EXPECT_TRUE(::IsWindow(f.m_hWnd)) << "cancelled: the window stays";
  EXPECT_FALSE(XWindowOf("Asking frame").empty());
  answers.push(IDNO);
  User::Close(xid);  // the window manager's close button
  ASSERT_TRUE(PumpUntil([&] { return f.m_hWnd == nullptr; }));
  EXPECT_EQ(f.m_asked, 2);
  EXPECT_TRUE(PumpUntil([] { return XWindowOf("Asking frame").empty(); }));
}

// --- pop-up menus ------------------------------------------------------------------------------------------------------
struct MenuCase {
  const char* keys;
  int chosen;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.keys; }

class DesktopMenu : public Desktop, public ::testing::WithParamInterface<MenuCase> {};

// A right click opens the menu as a pop-up window at the pointer; keys choose
// from it or close it.
TEST_P(DesktopMenu, ARightClickOpensAPopupAtThePointerThatKeysCloseOrChooseFrom) {
  CPopupMenuFrame f({{501, L"&First"}, {502, L"&Second"}});
  ASSERT_TRUE(f.CreateEx(0, AfxRegisterWndClass(0), L"Menu frame", WS_OVERLAPPEDWINDOW, CRect(100, 100, 500, 400),
                         nullptr, 0));
  f.ShowWindow(SW_SHOW);
  std::string frame = WaitXWindow("Menu frame");
  ASSERT_FALSE(frame.empty());
  PumpFor(100);
  CPoint click(60, 50);
  f.ClientToScreen(&click);
  std::atomic<bool> popupSeen{false};
  std::string popupAt;
  std::thread user([&] {
    Server()->Run("xdotool mousemove " + std::to_string(click.x) + " " + std::to_string(click.y) + " click 3");
    // the menu is a window of its own
    for (int i = 0; i < 200 && !popupSeen; ++i) {
      std::string all = Server()->Run("xdotool search --onlyvisible --classname '.'");
      size_t s = 0;
      while (s < all.size()) {
        size_t e = all.find('\n', s);
        std::string id = all.substr(s, e - s);
        if (!id.empty() && id != frame) {
          popupAt = Server()->Run("xdotool getwindowgeometry " + id);
          popupSeen = true;
        }
        if (e == std::string::npos) break;
        s = e + 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Server()->Run(std::string("xdotool key --delay 100 ") + GetParam().keys);
  });
  bool done = PumpUntil([&] { return f.m_chosen >= 0; }, 10000);
  user.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(popupSeen);
  EXPECT_EQ(f.m_chosen, GetParam().chosen);
  EXPECT_EQ(f.m_x, click.x);
  EXPECT_EQ(f.m_y, click.y);
  // "Position: 160,150 (screen: 0)": the pop-up's corner is at the pointer
  int px = -1, py = -1;
  size_t at = popupAt.find("Position: ");
  if (at != std::string::npos) sscanf(popupAt.c_str() + at, "Position: %d,%d", &px, &py);
  EXPECT_NEAR(px, click.x, 12) << popupAt;
  EXPECT_NEAR(py, click.y, 12) << popupAt;
  f.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Keys, DesktopMenu,
                         ::testing::Values(MenuCase{"Escape", 0}, MenuCase{"Down Return", 501},
                                           MenuCase{"s", 502}));

// --- idle --------------------------------------------------------------------------------------------------------------
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A loop that waits for the user with windows open takes no processor time:
// it sleeps in the desktop's main context until something happens.
TEST_F(Desktop, AWaitingMessageLoopTakesNoProcessorTime) {
  CShotFrame f;
  ASSERT_TRUE(f.Make(L"Idle frame", CRect(40, 40, 440, 340)));
  f.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Idle frame").empty());
  f.m_edit.SetFocus();
  PumpFor(100);
  UINT_PTR timer = SetTimer(nullptr, 0, 1500, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
  double cpu = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double used = CpuSeconds() - cpu;
  KillTimer(nullptr, timer);
  RecordProperty("processor_share_percent", std::to_string(100.0 * used / wall));
  EXPECT_GE(wall, 1.4) << "the loop waited for its timer";
  EXPECT_LT(used, 0.05 * wall) << "processor seconds used while waiting";
  f.DestroyWindow();
}

// A window that redraws another as it paints (as a tab view redraws its
// tabs' views, which lie over it) leaves the desktop idle once it is drawn.
class CRedrawingChild : public CWnd {
 public:
  HWND m_other = nullptr;
  int m_paints = 0;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_PAINT) {
      ++m_paints;
      PAINTSTRUCT ps;
      ::BeginPaint(m_hWnd, &ps);
      if (m_other) ::RedrawWindow(m_other, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    return CWnd::WindowProc(m, w, l);
  }
};

TEST_F(Desktop, AWindowRedrawingAnotherAsItPaintsLeavesTheDesktopIdle) {
  CWnd frame, over;
  CRedrawingChild under;
  LPCTSTR cls = AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1));
  ASSERT_TRUE(frame.CreateEx(0, cls, L"Redraw frame", WS_OVERLAPPEDWINDOW, CRect(40, 40, 440, 340), nullptr, 0));
  ASSERT_TRUE(under.Create(cls, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 250), &frame, 1));
  ASSERT_TRUE(over.Create(cls, L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 370, 240), &frame, 2));
  under.m_other = over.m_hWnd;
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Redraw frame").empty());
  ASSERT_TRUE(PumpUntil([&] { return under.m_paints > 0; }));
  PumpFor(300);
  const int painted = under.m_paints;
  const double cpu = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  PumpFor(1500);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(under.m_paints - painted, 1) << "paints while nothing happened";
  EXPECT_LT(CpuSeconds() - cpu, 0.1 * wall) << "processor seconds used while nothing happened";
  frame.DestroyWindow();
}

// A loop waiting for the desktop wakes when another thread posts to it.
TEST_F(Desktop, APostFromAnotherThreadWakesAWaitingLoop) {
  CShotFrame f;
  ASSERT_TRUE(f.Make(L"Post frame", CRect(40, 40, 440, 340)));
  f.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Post frame").empty());
  PumpFor(100);
  // a limit, should the post not wake it
  UINT_PTR limit = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
  HWND h = f.m_hWnd;
  std::thread worker([h] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::PostMessage(h, WM_APP + 7, 0, 0);
  });
  auto start = std::chrono::steady_clock::now();
  bool got = false;
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    if (m.message == WM_APP + 7) {
      got = true;
      break;
    }
    DispatchMessage(&m);
  }
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  worker.join();
  KillTimer(nullptr, limit);
  EXPECT_TRUE(got);
  EXPECT_LT(waited, 2.0) << "seconds until the post was taken";
  f.DestroyWindow();
}

// --- the clipboard -------------------------------------------------------------------------------------------------
TEST_F(Desktop, TheClipboardIsSharedWithOtherProgramsBothWays) {
  CShotFrame f;
  ASSERT_TRUE(f.Make(L"Clip frame", CRect(50, 50, 450, 350)));
  f.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Clip frame").empty());
  // copied in the suite, read by another program as UTF-8
  f.m_edit.SetWindowText(L"复制 copy 1");
  f.m_edit.SetSel(0, -1);
  f.m_edit.Copy();
  EXPECT_EQ(RunPumping("xclip -o -selection clipboard"), "复制 copy 1");
  // the suite's own formats go under an application type of their own
  UINT block = RegisterClipboardFormatW(L"Zk Grid Block");
  ASSERT_TRUE(OpenClipboard(f.m_hWnd));
  EmptyClipboard();
  const char bytes[] = "\x01\x02grid\x00\xff";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof bytes - 1);
  memcpy(GlobalLock(h), bytes, sizeof bytes - 1);
  GlobalUnlock(h);
  SetClipboardData(block, h);
  CloseClipboard();
  std::string targets = RunPumping("xclip -o -selection clipboard -t TARGETS");
  EXPECT_NE(targets.find("application/x-zk-Zk%20Grid%20Block"), std::string::npos) << targets;
  EXPECT_EQ(RunPumping("xclip -o -selection clipboard -t 'application/x-zk-Zk%20Grid%20Block'"),
            std::string(bytes, sizeof bytes - 1));
  // set by another program, pasted in the suite
  std::string file = Server()->Folder() + "/paste.txt";
  FILE* out = fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  fputs("粘贴 paste", out);
  fclose(out);
  RunPumping("xclip -i -selection clipboard '" + file + "' >/dev/null");
  for (int i = 0; i < 50 && RunPumping("xclip -o -selection clipboard") != "粘贴 paste"; ++i) PumpFor(20);
  PumpFor(100);  // the desktop tells of the new owner
  f.m_edit.SetWindowText(L"");
  f.m_edit.Paste();
  CString got;
  f.m_edit.GetWindowText(got);
  EXPECT_EQ(std::wstring((LPCTSTR)got), std::wstring(L"粘贴 paste"));
  EXPECT_FALSE(IsClipboardFormatAvailable(block)) << "the other program's contents replaced ours";
  f.DestroyWindow();
}

// Bitmaps go to other programs as PNG and come back as the clipboard's DIBs.
TEST_F(Desktop, BitmapsAreSharedWithOtherProgramsAsPng) {
  CShotFrame f;
  ASSERT_TRUE(f.Make(L"Picture frame", CRect(50, 50, 450, 350)));
  f.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Picture frame").empty());
  const DWORD pixels[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
  HBITMAP bmp = CreateBitmap(3, 2, 1, 32, pixels);
  ASSERT_TRUE(OpenClipboard(f.m_hWnd));
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, bmp);
  CloseClipboard();
  std::string out = Server()->Folder() + "/out.png";
  RunPumping("xclip -o -selection clipboard -t image/png > '" + out + "'");
  cairo_surface_t* s = cairo_image_surface_create_from_png(out.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << "a PNG the other program can read";
  EXPECT_EQ(cairo_image_surface_get_width(s), 3);
  EXPECT_EQ(cairo_image_surface_get_height(s), 2);
  const uint32_t* row = (const uint32_t*)cairo_image_surface_get_data(s);
  EXPECT_EQ(row[0] & 0xFFFFFF, 0xFF0000u) << "the top left pixel, red";
  EXPECT_EQ(row[2] & 0xFFFFFF, 0x0000FFu);
  cairo_surface_destroy(s);
  // a PNG another program copied: a bitmap of its size and pixels here
  cairo_surface_t* in = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 3);
  cairo_t* cr = cairo_create(in);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string file = Server()->Folder() + "/in.png";
  ASSERT_EQ(cairo_surface_write_to_png(in, file.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(in);
  RunPumping("xclip -i -selection clipboard -t image/png '" + file + "' >/dev/null");
  for (int i = 0; i < 50 && RunPumping("xclip -o -selection clipboard -t TARGETS").find("image/png") == std::string::npos; ++i)
    PumpFor(20);
  PumpFor(100);
  ASSERT_TRUE(OpenClipboard(f.m_hWnd));
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  HBITMAP got = ZkBitmapFromPackedDib(GlobalLock(dib), GlobalSize(dib));
  GlobalUnlock(dib);
  CloseClipboard();
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(got, &cx, &cy);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(cx, 4);
  EXPECT_EQ(cy, 3);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u) << "top left stays top left";
  EXPECT_EQ(px[5] & 0xFFFFFF, 0x0000FFu);
  DeleteObject(got);
  f.DestroyWindow();
}

// Pictures (metafiles) go to other programs as PNG and SVG, each read back by a program of its own.
TEST_F(Desktop, PicturesReachOtherProgramsAsPngAndSvg) {
  CShotFrame f;
  ASSERT_TRUE(f.Make(L"Metafile frame", CRect(50, 50, 450, 350)));
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const RECT left{0, 0, 40, 20}, right{40, 0, 80, 20};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &left, red);
  FillRect(dc, &right, blue);
  DeleteObject(red);
  DeleteObject(blue);
  HENHMETAFILE picture = CloseEnhMetaFile(dc);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(OpenClipboard(f.m_hWnd));
  EmptyClipboard();
  SetClipboardData(CF_ENHMETAFILE, picture);
  CloseClipboard();
  const std::string targets = RunPumping("xclip -o -selection clipboard -t TARGETS");
  EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
  EXPECT_NE(targets.find("image/svg+xml"), std::string::npos) << targets;
  const std::string png = Server()->Folder() + "/picture.png", svg = Server()->Folder() + "/picture.svg",
                    drawn = Server()->Folder() + "/picture-svg.png";
  RunPumping("xclip -o -selection clipboard -t image/png > '" + png + "'");
  RunPumping("xclip -o -selection clipboard -t image/svg+xml > '" + svg + "'");
  Server()->Run("rsvg-convert -o '" + drawn + "' '" + svg + "'");
  for (const std::string& file : {png, drawn}) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << file << " does not decode";
    EXPECT_EQ(cairo_image_surface_get_width(s), 80) << file;
    EXPECT_EQ(cairo_image_surface_get_height(s), 20) << file;
    const uint32_t* row = (const uint32_t*)(cairo_image_surface_get_data(s) + 10 * cairo_image_surface_get_stride(s));
    EXPECT_EQ(row[10] & 0xFFFFFF, 0xFF0000u) << file << ": red at the left";
    EXPECT_EQ(row[70] & 0xFFFFFF, 0x0000FFu) << file << ": blue at the right";
    cairo_surface_destroy(s);
  }
  f.DestroyWindow();
}

// --- the menu bar -------------------------------------------------------------------------------------------------
class CBarFrame : public CWnd {
 public:
  std::vector<UINT> m_commands;
  int m_inits = 0;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_COMMAND && HIWORD(w) == 0) m_commands.push_back(LOWORD(w));
    if (m == WM_INITMENUPOPUP) {
      ++m_inits;
      // the update handlers' state is what the desktop shows
      ::EnableMenuItem((HMENU)w, 602, MF_BYCOMMAND | MF_GRAYED);
    }
    return CWnd::WindowProc(m, w, l);
  }
};

// Visible windows other than the ones given, by their X ids.
std::vector<std::string> OtherXWindows(const std::vector<std::string>& known) {
  std::vector<std::string> out;
  std::string all = Server()->Run("xdotool search --onlyvisible --classname '.'");
  size_t s = 0;
  while (s < all.size()) {
    size_t e = all.find('\n', s);
    std::string id = all.substr(s, e == std::string::npos ? std::string::npos : e - s);
    if (!id.empty() && std::find(known.begin(), known.end(), id) == known.end()) out.push_back(id);
    if (e == std::string::npos) break;
    s = e + 1;
  }
  return out;
}

// A combo box's list drops as a pop-up window of its own below the box.
TEST_F(Desktop, AComboBoxListDropsAsAPopupBelowTheBoxAndKeysPickFromIt) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Combo frame",
                             WS_OVERLAPPEDWINDOW, CRect(150, 120, 550, 420), nullptr, 0));
  CComboBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(20, 20, 220, 200), &frame, 5));
  for (const wchar_t* s : {L"一", L"二", L"三"}) box.AddString(s);
  box.SetCurSel(0);
  frame.ShowWindow(SW_SHOW);
  std::string xframe = WaitXWindow("Combo frame");
  ASSERT_FALSE(xframe.empty());
  PumpFor(100);
  CRect r;
  box.GetWindowRect(&r);
  RunPumping("xdotool mousemove " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.CenterPoint().y) + " click 1");
  std::vector<std::string> popups;
  ASSERT_TRUE(PumpUntil([&] { return !(popups = OtherXWindows({xframe})).empty(); }));
  std::string geo = Server()->Run("xdotool getwindowgeometry " + popups[0]);
  int px = -1, py = -1;
  size_t at = geo.find("Position: ");
  if (at != std::string::npos) sscanf(geo.c_str() + at, "Position: %d,%d", &px, &py);
  EXPECT_EQ(px, r.left) << geo;
  EXPECT_EQ(py, r.bottom) << geo;
  RunPumping("xdotool key Down Return");
  EXPECT_TRUE(PumpUntil([&] { return box.GetCurSel() == 1 && OtherXWindows({xframe}).empty(); }));
  frame.DestroyWindow();
}

TEST_F(Desktop, AltOpensTheMenuBarsMenuBelowItAndEscapeClosesIt) {
  CBarFrame f;
  CMenu bar, file;
  bar.CreateMenu();
  file.CreatePopupMenu();
  file.AppendMenu(MF_STRING, 601, L"&Open\tCtrl+O");
  file.AppendMenu(MF_STRING, 602, L"&Save");
  file.AppendMenu(MF_STRING, 603, L"E&xit");
  bar.AppendMenu(MF_POPUP, (UINT_PTR)file.Detach(), L"&File");
  ASSERT_TRUE(f.CreateEx(0, AfxRegisterWndClass(0), L"Bar frame", WS_OVERLAPPEDWINDOW, 120, 90, 400, 300,
                         nullptr, (HMENU)bar.Detach()));
  f.ShowWindow(SW_SHOW);
  std::string frame = WaitXWindow("Bar frame");
  ASSERT_FALSE(frame.empty());
  PumpFor(200);
  CRect client;
  f.GetClientRect(&client);
  f.ClientToScreen(&client);
  Server()->Run("xdotool mousemove " + std::to_string(client.CenterPoint().x) + " " +
                std::to_string(client.CenterPoint().y));
  // Alt+F: the File menu drops below the bar, at the window's left edge
  Server()->Run("xdotool key alt+f");
  std::vector<std::string> popups;
  PumpUntil([&] { return !(popups = OtherXWindows({frame})).empty(); });
  ASSERT_EQ(popups.size(), 1u);
  std::string geo = Server()->Run("xdotool getwindowgeometry " + popups[0]);
  int px = -1, py = -1;
  size_t at = geo.find("Position: ");
  if (at != std::string::npos) sscanf(geo.c_str() + at, "Position: %d,%d", &px, &py);
  EXPECT_NEAR(px, client.left, 16) << geo;
  EXPECT_GT(py, client.top - GetSystemMetrics(SM_CYMENU)) << geo;
  EXPECT_LT(py, client.top + 24) << geo;
  EXPECT_GE(f.m_inits, 1) << "the menu was brought up to date before it showed";
  Server()->Run("xdotool key Escape Escape");
  EXPECT_TRUE(PumpUntil([&] { return OtherXWindows({frame}).empty(); }));
  EXPECT_TRUE(f.m_commands.empty());
  // chosen by its access key; the disabled item cannot be
  Server()->Run("xdotool key alt+f");
  PumpUntil([&] { return !OtherXWindows({frame}).empty(); });
  Server()->Run("xdotool key s");
  PumpFor(200);
  EXPECT_TRUE(f.m_commands.empty()) << "Save was disabled by the update handler";
  Server()->Run("xdotool key o");
  EXPECT_TRUE(PumpUntil([&] { return !f.m_commands.empty(); }));
  EXPECT_EQ(f.m_commands, std::vector<UINT>{601});
  f.DestroyWindow();
}

// Keys that reach the desktop right after the program changed its menu bar
// find the bar changed (as a plug-in's menu, added at the prompt the user
// answers with F10 at once).
TEST_F(Desktop, KeysRightAfterTheMenuBarChangedFindItChanged) {
  CBarFrame f;
  auto fileMenu = [] {
    CMenu file;
    file.CreatePopupMenu();
    file.AppendMenu(MF_STRING, 601, L"&Open");
    return (HMENU)file.Detach();
  };
  CMenu bar;
  bar.CreateMenu();
  bar.AppendMenu(MF_POPUP, (UINT_PTR)fileMenu(), L"&File");
  ASSERT_TRUE(f.CreateEx(0, AfxRegisterWndClass(0), L"Changing bar", WS_OVERLAPPEDWINDOW, 120, 90, 400, 300, nullptr,
                         (HMENU)bar.Detach()));
  f.ShowWindow(SW_SHOW);
  std::string frame = WaitXWindow("Changing bar");
  ASSERT_FALSE(frame.empty());
  ASSERT_TRUE(FocusXWindow(frame));
  PumpFor(200);
  CMenu more, group;
  more.CreateMenu();
  more.AppendMenu(MF_POPUP, (UINT_PTR)fileMenu(), L"&File");
  group.CreatePopupMenu();
  group.AppendMenu(MF_STRING, 611, L"&Draw");
  more.AppendMenu(MF_POPUP, (UINT_PTR)group.Detach(), L"&Group");
  HMENU old = ::GetMenu(f.m_hWnd);
  ::SetMenu(f.m_hWnd, more.Detach());
  ::DestroyMenu(old);
  // F10 opens the bar's first menu, Left wraps round to its last
  Server()->Run("xdotool key F10 Left Down Return");
  EXPECT_TRUE(PumpUntil([&] { return !f.m_commands.empty(); }, 10000));
  EXPECT_EQ(f.m_commands, std::vector<UINT>{611});
  f.DestroyWindow();
}

// --- drag and drop ----------------------------------------------------------------------------------------------
class CTextTarget : public COleDropTarget {
 public:
  int m_drops = 0;
  std::wstring m_text;
  CPoint m_at;
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint pt) override {
    ++m_drops;
    m_at = pt;
    if (HGLOBAL h = data->GetGlobalData(CF_UNICODETEXT)) {
      m_text = (const wchar_t*)GlobalLock(h);
      GlobalUnlock(h);
      GlobalFree(h);
    }
    return TRUE;
  }
};

// Starts a drag of its text when pressed, as a list or an editor does.
class CDragSource : public CWnd {
 public:
  DROPEFFECT m_result = (DROPEFFECT)-1;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_LBUTTONDOWN) {
      COleDataSource src;
      const wchar_t text[] = L"拖动 drag";
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
      memcpy(GlobalLock(h), text, sizeof text);
      GlobalUnlock(h);
      src.CacheGlobalData(CF_UNICODETEXT, h);
      m_result = src.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
      return 0;
    }
    return CWnd::WindowProc(m, w, l);
  }
};

// The drag loop follows the X server's pointer and drops where the button goes up.
TEST_F(Desktop, ADragFollowsTheRealPointerAndDropsOnTheTargetUnderIt) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Drag frame",
                             WS_OVERLAPPEDWINDOW, CRect(100, 100, 600, 400), nullptr, 0));
  CDragSource source;
  CWnd target;
  ASSERT_TRUE(source.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 160, 210),
                            &frame, 1));
  ASSERT_TRUE(target.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(250, 10, 400, 210),
                            &frame, 2));
  CTextTarget drop;
  ASSERT_TRUE(drop.Register(&target));
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Drag frame").empty());
  PumpFor(100);
  CPoint from(75, 100), over(100, 100), to(60, 70);
  source.ClientToScreen(&from);
  target.ClientToScreen(&over);
  target.ClientToScreen(&to);
  auto at = [](const CPoint& p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
  RunPumping("xdotool mousemove " + at(from) + " mousedown 1 sleep 0.1 mousemove " + at(over) +
             " sleep 0.1 mousemove " + at(to) + " sleep 0.1 mouseup 1");
  EXPECT_TRUE(PumpUntil([&] { return source.m_result != (DROPEFFECT)-1; }));
  EXPECT_EQ(source.m_result, DROPEFFECT_COPY);
  EXPECT_EQ(drop.m_drops, 1);
  EXPECT_EQ(drop.m_text, L"拖动 drag");
  EXPECT_EQ(drop.m_at, CPoint(60, 70));
  // Escape during the drag: nothing is dropped
  source.m_result = (DROPEFFECT)-1;
  RunPumping("xdotool mousemove " + at(from) + " mousedown 1 sleep 0.1 mousemove " + at(to) +
             " sleep 0.1 key Escape sleep 0.1 mouseup 1");
  EXPECT_TRUE(PumpUntil([&] { return source.m_result != (DROPEFFECT)-1; }));
  EXPECT_EQ(source.m_result, DROPEFFECT_NONE);
  EXPECT_EQ(drop.m_drops, 1);
  drop.Revoke();
  frame.DestroyWindow();
}



// A file list copied in the suite is pasted by other programs as file:
// addresses (and as a file manager's copied files); their addresses come
// back as a file list.
TEST_F(Desktop, FileListsOnTheClipboardAreUriListsForOtherPrograms) {
  CShotFrame f;
  ASSERT_TRUE(f.Make(L"Files clip frame", CRect(50, 50, 450, 350)));
  f.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Files clip frame").empty());
  const std::string dir = Server()->Folder();
  const std::wstring a = ZkFromUtf8(dir + "/图纸 1.dxf"), b = ZkFromUtf8(dir + "/b#c.lsp");
  ASSERT_TRUE(OpenClipboard(f.m_hWnd));
  EmptyClipboard();
  SetClipboardData(CF_HDROP, (HANDLE)ZkMakeDropFiles({a, b}, POINT{0, 0}, FALSE));
  CloseClipboard();
  const std::string uriA = "file://" + dir + "/%E5%9B%BE%E7%BA%B8%201.dxf", uriB = "file://" + dir + "/b%23c.lsp";
  EXPECT_EQ(RunPumping("xclip -o -selection clipboard -t text/uri-list"), uriA + "\r\n" + uriB + "\r\n");
  EXPECT_EQ(RunPumping("xclip -o -selection clipboard -t x-special/gnome-copied-files"),
            "copy\n" + uriA + "\n" + uriB);

  // addresses from another program; one that is no file of this machine is left out
  std::string file = dir + "/uris.txt";
  FILE* out = fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  fputs(("file://" + dir + "/%E7%B2%98%E8%B4%B4.txt\r\nhttp://example.org/x\r\nfile://" + dir + "/z\r\n").c_str(), out);
  fclose(out);
  RunPumping("xclip -i -selection clipboard -t text/uri-list '" + file + "' >/dev/null");
  PumpFor(100);
  std::vector<std::wstring> got;
  PumpUntil([&] {
    if (!IsClipboardFormatAvailable(CF_HDROP) || !OpenClipboard(f.m_hWnd)) return false;
    got.clear();
    HDROP h = (HDROP)GetClipboardData(CF_HDROP);
    for (UINT i = 0, n = h ? DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0) : 0; i < n; ++i) {
      wchar_t path[MAX_PATH];
      DragQueryFileW(h, i, path, MAX_PATH);
      got.push_back(path);
    }
    CloseClipboard();
    return !got.empty();
  });
  EXPECT_EQ(got, (std::vector<std::wstring>{ZkFromUtf8(dir + "/粘贴.txt"), ZkFromUtf8(dir + "/z")}));
  f.DestroyWindow();
}

// Renders its text only when asked (WM_RENDERFORMAT).
class CLazyOwner : public CWnd {
 public:
  int m_asked = 0;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_RENDERFORMAT && w == CF_UNICODETEXT) {
      ++m_asked;
      const wchar_t text[] = L"迟 late";
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
      memcpy(GlobalLock(h), text, sizeof text);
      GlobalUnlock(h);
      SetClipboardData(CF_UNICODETEXT, h);
      return 0;
    }
    return CWnd::WindowProc(m, w, l);
  }
};

TEST_F(Desktop, TextSetWithoutDataIsRenderedWhenAnotherProgramPastesIt) {
  CLazyOwner w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), L"Lazy owner", WS_OVERLAPPEDWINDOW, CRect(60, 60, 300, 200),
                         nullptr, 0));
  w.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Lazy owner").empty());
  ASSERT_TRUE(OpenClipboard(w.m_hWnd));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, nullptr);
  CloseClipboard();
  PumpFor(50);
  EXPECT_EQ(w.m_asked, 0);
  EXPECT_EQ(RunPumping("xclip -o -selection clipboard"), "迟 late");
  EXPECT_EQ(w.m_asked, 1);
  w.DestroyWindow();
}

// --- files dropped from another program ----------------------------------------------------------------------------
using CFilesWnd = DropFilesTaker<CWnd>;

class CFilesTarget : public COleDropTarget {
 public:
  int m_enters = 0, m_leaves = 0;
  std::vector<std::wstring> m_files;
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) override {
    ++m_enters;
    return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint) override {
    return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  void OnDragLeave(CWnd*) override { ++m_leaves; }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint) override {
    HGLOBAL h = data->GetGlobalData(CF_HDROP);
    if (!h) return FALSE;
    for (UINT i = 0, n = DragQueryFileW((HDROP)h, 0xFFFFFFFF, nullptr, 0); i < n; ++i) {
      wchar_t path[MAX_PATH];
      DragQueryFileW((HDROP)h, i, path, MAX_PATH);
      m_files.push_back(path);
    }
    GlobalFree(h);
    return TRUE;
  }
};

// Files dragged from another program reach a window accepting files as
// WM_DROPFILES and an OLE drop target as CF_HDROP; a window taking neither refuses them.
TEST_F(Desktop, FilesDroppedFromAnotherProgramArriveAsTheWindowTakesThem) {
  if (std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\"); from gi.repository import Gtk' "
                  ">/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-gi with GTK 3 is not installed (scripts/setup)";
  const std::string dir = Server()->Folder();
  const std::string script = dir + "/files_source.py";
  FILE* f = fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(kFileSource, f);
  fclose(f);
  const std::string a = dir + "/图纸 1.dxf", b = dir + "/b%20c.lsp";
  std::string pid = Server()->Run("/usr/bin/python3 '" + script + "' '" + a + "' '" + b + "' >/dev/null 2>&1 & echo $!");
  ASSERT_FALSE(AwaitXWindow("Files source").empty());

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Drop frame",
                             WS_OVERLAPPEDWINDOW, CRect(100, 100, 700, 400), nullptr, 0));
  CFilesWnd files;
  CWnd ole, neither;
  ASSERT_TRUE(files.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 160, 210),
                           &frame, 1));
  ASSERT_TRUE(ole.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(200, 10, 350, 210),
                         &frame, 2));
  ASSERT_TRUE(neither.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_BORDER,
                             CRect(400, 10, 550, 210), &frame, 3));
  DragAcceptFiles(files.m_hWnd, TRUE);
  CFilesTarget target;
  ASSERT_TRUE(target.Register(&ole));
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Drop frame").empty());
  PumpFor(200);
  const std::vector<std::wstring> want{ZkFromUtf8(a), ZkFromUtf8(b)};
  CRect src = XGeometry(XWindowOf("Files source"));
  auto dragTo = [&](CWnd& w, CPoint to) {
    w.ClientToScreen(&to);
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y) + " "; };
    int sx = src.left + 40, sy = src.top + 40;
    RunPumping("xdotool mousemove " + at(sx, sy) + "mousedown 1 sleep 0.2 mousemove " + at(sx + 20, sy + 20) +
               "sleep 0.2 mousemove " + at(sx - 100, sy + 30) + "sleep 0.2 mousemove " + at(to.x + 5, to.y) +
               "sleep 0.3 mousemove " + at(to.x, to.y) + "sleep 0.3 mouseup 1 sleep 0.3");
  };
  dragTo(files, CPoint(30, 40));
  EXPECT_TRUE(PumpUntil([&] { return !files.m_files.empty(); }));
  EXPECT_EQ(files.m_files, want);
  EXPECT_TRUE(files.m_client);
  EXPECT_EQ(files.m_at, CPoint(30, 40));

  dragTo(ole, CPoint(60, 70));
  EXPECT_TRUE(PumpUntil([&] { return !target.m_files.empty(); }));
  EXPECT_EQ(target.m_files, want);
  EXPECT_GE(target.m_enters, 1);
  EXPECT_EQ(target.m_leaves, 0);  // a drop ends the drag without a leave

  // a window taking no files: nothing arrives anywhere
  files.m_files.clear();
  target.m_files.clear();
  dragTo(neither, CPoint(50, 50));
  PumpFor(500);
  EXPECT_TRUE(files.m_files.empty());
  EXPECT_TRUE(target.m_files.empty());

  target.Revoke();
  frame.DestroyWindow();
  if (!pid.empty()) kill((pid_t)std::stol(pid), SIGTERM);
}


// A drop target of another X client: what a text drop brings is written to a file.
const char kTextTarget[] = R"(
import sys, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, Gdk, GLib
out = sys.argv[1]
w = Gtk.Window(title='Text target')
w.set_default_size(200, 200)
w.move(800, 100)
w.drag_dest_set(Gtk.DestDefaults.ALL, [], Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
w.drag_dest_add_text_targets()
def got(wid, ctx, x, y, sd, info, t):
    open(out, 'w', encoding='utf-8').write(sd.get_text() or '')
w.connect('drag-data-received', got)
GLib.timeout_add_seconds(60, Gtk.main_quit)
w.show_all()
Gtk.main()
)";

// Text dragged out of our windows goes on as the desktop's drag and is dropped in another program.
TEST_F(Desktop, TextDraggedOutOfOurWindowsIsDroppedInAnotherProgram) {
  if (std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\"); from gi.repository import Gtk' "
                  ">/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-gi with GTK 3 is not installed (scripts/setup)";
  const std::string dir = Server()->Folder();
  const std::string script = dir + "/text_target.py", got = dir + "/dropped.txt";
  FILE* f = fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(kTextTarget, f);
  fclose(f);
  std::string pid = Server()->Run("/usr/bin/python3 '" + script + "' '" + got + "' >/dev/null 2>&1 & echo $!");
  ASSERT_FALSE(AwaitXWindow("Text target").empty());
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Drag out frame",
                             WS_OVERLAPPEDWINDOW, CRect(100, 100, 500, 400), nullptr, 0));
  CDragSource source;
  ASSERT_TRUE(source.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 160, 210),
                            &frame, 1));
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Drag out frame").empty());
  PumpFor(200);
  CPoint from(75, 100);
  source.ClientToScreen(&from);
  CRect to = XGeometry(XWindowOf("Text target"));
  auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y) + " "; };
  RunPumping("xdotool mousemove " + at(from.x, from.y) + "mousedown 1 sleep 0.2 mousemove " +
             at(from.x + 30, from.y) + "sleep 0.2 mousemove " + at(to.left + 50, to.top + 50) + "sleep 0.3 mousemove " +
             at(to.left + 60, to.top + 60) + "sleep 0.3 mousemove " + at(to.left + 70, to.top + 60) +
             "sleep 0.3 mouseup 1 sleep 0.3");
  EXPECT_TRUE(PumpUntil([&] { return source.m_result != (DROPEFFECT)-1; }));
  EXPECT_EQ(source.m_result, DROPEFFECT_COPY);
  std::string text;
  PumpUntil([&] {
    FILE* in = fopen(got.c_str(), "rb");
    if (!in) return false;
    char buf[256];
    size_t n = fread(buf, 1, sizeof buf, in);
    fclose(in);
    text.assign(buf, n);
    return !text.empty();
  }, 3000);
  EXPECT_EQ(text, "拖动 drag");
  frame.DestroyWindow();
  if (!pid.empty()) kill((pid_t)std::stol(pid), SIGTERM);
}

}  // namespace

// A window with a menu bar stays where it was put: the desktop's answer to
// the move (the bar above the client area) is not taken for a move of the
// window, over and over. Framed windows and dialogs, sizable or not.
TEST_F(Desktop, AWindowWithAMenuBarStaysWhereItWasPut) {
  const struct {
    const char* name;
    DWORD style;
  } kinds[] = {
      {"frame", WS_OVERLAPPEDWINDOW},
      {"sizable dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME},
      {"fixed dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    CMenu bar, file;
    bar.CreateMenu();
    file.CreatePopupMenu();
    file.AppendMenu(MF_STRING, 601, L"&Open");
    bar.AppendMenu(MF_POPUP, (UINT_PTR)file.Detach(), L"文件(&F)");
    CWnd f;
    ASSERT_TRUE(f.CreateEx(0, AfxRegisterWndClass(0), L"Menu window", kind.style, 150, 120, 420, 300, nullptr,
                           (HMENU)bar.Detach()));
    f.ShowWindow(SW_SHOW);
    std::string xid = WaitXWindow("Menu window");
    ASSERT_FALSE(xid.empty());
    PumpFor(500);
    CRect now;
    f.GetWindowRect(&now);
    EXPECT_TRUE(now == CRect(150, 120, 570, 420)) << now.left << "," << now.top << " " << now.Width() << "x" << now.Height();
    PumpFor(500);
    CRect later;
    f.GetWindowRect(&later);
    EXPECT_TRUE(later == now) << "the window keeps moving: " << later.left << "," << later.top;
    f.DestroyWindow();
    PumpFor(100);
  }
}

namespace {
using namespace zkscreen;

// A folder tree taller than its pane, as the drawing library shows one: the
// bar shows with its thumb, and the bar's arrow, the wheel and the keys bring
// the rows below into view.
TEST_F(Desktop, ATallTreeScrollsByItsBarTheWheelAndTheKeys) {
  CWnd f;
  ASSERT_TRUE(f.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Tree frame",
                         WS_OVERLAPPEDWINDOW, CRect(100, 100, 420, 420), nullptr, 0));
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(10, 10, 210, 210), &f, 7));
  std::vector<HTREEITEM> rows;
  for (int i = 0; i < 60; ++i) rows.push_back(tree.InsertItem((L"folder " + std::to_wstring(i)).c_str()));
  f.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Tree frame").empty());
  PumpFor(200);
  ASSERT_TRUE(tree.GetStyle() & WS_VSCROLL);
  auto first = [&] { return (int)(std::find(rows.begin(), rows.end(), tree.GetFirstVisibleItem()) - rows.begin()); };
  CRect client;
  tree.GetClientRect(&client);
  tree.ClientToScreen(&client);
  const int barX = client.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
  // the bar on the screen: its thumb at the top, below the up arrow, drawn raised
  cairo_surface_t* shot = Server()->Screenshot();
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(ZkXServer::DarkNear(shot, barX, client.top + GetSystemMetrics(SM_CYVSCROLL) / 2, 4)) << "no arrow";
  cairo_surface_destroy(shot);
  // the lower arrow clicked: one row down
  RunPumping("xdotool mousemove " + std::to_string(barX) + " " + std::to_string(client.bottom - 4) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return first() == 1; }, 5000)) << first();
  // the wheel over the tree: three rows a notch
  RunPumping("xdotool mousemove " + std::to_string(client.left + 40) + " " + std::to_string(client.top + 30) +
             " click 1 click 5");
  EXPECT_TRUE(PumpUntil([&] { return first() == 4; }, 5000)) << first();
  // End takes the selection to the last row, which comes into view
  RunPumping("xdotool key End");
  EXPECT_TRUE(PumpUntil([&] { return tree.GetSelectedItem() == rows.back() && first() == 60 - (int)tree.GetVisibleCount(); }, 5000))
      << first();
  // and the screen shows it: the last row's label is drawn at the pane's foot
  CRect last;
  ASSERT_TRUE(tree.GetItemRect(rows.back(), &last, TRUE));
  EXPECT_LT(last.bottom, client.Height());
  f.DestroyWindow();
  PumpFor(100);
}

}  // namespace
