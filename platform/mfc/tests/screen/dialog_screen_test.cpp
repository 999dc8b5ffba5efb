// The desktop's questions answered by real X events: message boxes clicked
// and keyed, the file chooser typed into, the overwrite question, folders.
#include <afxdlgs.h>
#include <afxwin.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "screen_fixture.h"
#include "screen_user.h"

namespace {

using namespace zkscreen;

struct Geometry {
  int x = -1, y = -1, w = 0, h = 0;
};

Geometry GeometryOf(const std::string& xid) {
  std::string g = Server()->Run("xdotool getwindowgeometry " + xid);
  Geometry r;
  size_t at = g.find("Position: ");
  if (at != std::string::npos) sscanf(g.c_str() + at, "Position: %d,%d", &r.x, &r.y);
  at = g.find("Geometry: ");
  if (at != std::string::npos) sscanf(g.c_str() + at, "Geometry: %dx%d", &r.w, &r.h);
  return r;
}

// Clicks button n (from 1) of a message box's row of count buttons, which
// share its bottom row evenly; waits until the box keeps its size.
void ClickBoxButton(const std::string& xid, int n, int count) {
  Geometry g = GeometryOf(xid), before;
  for (int i = 0; i < 20 && (g.w != before.w || g.h != before.h); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    before = g;
    g = GeometryOf(xid);
  }
  Server()->Run("xdotool mousemove --window " + xid + " " + std::to_string(g.w * (2 * n - 1) / (2 * count)) + " " +
                std::to_string(g.h - 22) + " click 1");
}

// --- message boxes ---------------------------------------------------------------------------------------------
struct BoxCase {
  const char* name;
  UINT type;
  // xdotool commands after the box has the focus; "click N" clicks the N-th
  // button (from the left) of the box's button row.
  const char* user;
  int expected;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class DesktopMessageBox : public Desktop, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(DesktopMessageBox, TheUsersClickOrKeyAnswersTheButtonItMeans) {
  const BoxCase& c = GetParam();
  User user("Box question", [&](const std::string& xid) {
    std::string cmd = c.user;
    for (size_t s = 0; s < cmd.size();) {
      size_t e = cmd.find(';', s);
      if (e == std::string::npos) e = cmd.size();
      std::string step = cmd.substr(s, e - s);
      if (step.compare(0, 6, "click ") == 0)
        ClickBoxButton(xid, std::stoi(step.substr(6)), (int)ZkMessageBoxButtons(c.type).size());
      else
        Server()->Run("xdotool " + step);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      s = e + 1;
    }
  });
  int r = ::MessageBoxW(nullptr, L"Keep the drawing?", L"Box question", c.type);
  user.Done();
  EXPECT_EQ(r, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DesktopMessageBox,
    ::testing::Values(BoxCase{"ClickSecondOfYesNo", MB_YESNO | MB_ICONQUESTION, "click 2", IDNO},
                      BoxCase{"ClickFirstOfYesNoCancel", MB_YESNOCANCEL, "click 1", IDYES},
                      BoxCase{"ClickThirdOfYesNoCancel", MB_YESNOCANCEL | MB_ICONWARNING, "click 3", IDCANCEL},
                      BoxCase{"EnterTakesTheDefaultButton", MB_YESNOCANCEL | MB_DEFBUTTON2, "key Return", IDNO},
                      BoxCase{"EnterOnOkCancelIsOk", MB_OKCANCEL | MB_ICONERROR, "key Return", IDOK},
                      BoxCase{"EscapeCancels", MB_YESNOCANCEL | MB_DEFBUTTON1, "key Escape", IDCANCEL},
                      BoxCase{"EscapeClosesAnOkBox", MB_OK | MB_ICONINFORMATION, "key Escape", IDOK},
                      // a Yes/No box has no Cancel: Escape leaves it up, the click answers
                      BoxCase{"EscapeDoesNotCloseYesNo", MB_YESNO | MB_DEFBUTTON1, "key Escape;click 2", IDNO}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

// --- file and folder choosers ---------------------------------------------------------------------------------------
// An Open of an existing script, the chosen name going to buf.
OPENFILENAMEW OpenScript(const wchar_t* title, wchar_t (&buf)[1024]) {
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrTitle = title;
  ofn.lpstrFilter = L"Scripts (*.qnf)\0*.qnf\0All files (*.*)\0*.*\0";
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 1024;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  return ofn;
}

TEST_F(Desktop, ATypedPathInTheOpenChooserIsTheChosenFile) {
  TempDir dir;
  std::string want = dir.File("drawing one.qnf", "x");
  wchar_t buf[1024] = L"";
  OPENFILENAMEW ofn = OpenScript(L"Open script", buf);
  std::string typing = "the chooser did not show";
  User user("Open script", [&](const std::string& xid) { typing = TypePath(xid, want); });
  BOOL ok = GetOpenFileNameW(&ofn);
  user.Done();
  ASSERT_TRUE(ok) << typing;
  EXPECT_EQ(ZkToUtf8(buf), want);
}

// Holds the window layer's thread inside the loop of the dialog it shows,
// as a long piece of work would, until released: what the user does
// meanwhile waits in the queue and reaches the dialog in one go.
class BusyProgram {
 public:
  BusyProgram() : s_(std::make_shared<State>()) {
    g_idle_add_full(G_PRIORITY_DEFAULT, &BusyProgram::Hold, new std::shared_ptr<State>(s_),
                    [](gpointer p) { delete static_cast<std::shared_ptr<State>*>(p); });
  }
  ~BusyProgram() { Release(); }
  bool Held() const { return WaitUntil([&] { return s_->held.load(); }); }
  void Release() { s_->released = true; }

 private:
  struct State {
    std::atomic<bool> held{false}, released{false};
  };
  static gboolean Hold(gpointer p) {
    State& s = **static_cast<std::shared_ptr<State>*>(p);
    s.held = true;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!s.released && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return G_SOURCE_REMOVE;
  }
  std::shared_ptr<State> s_;
};

// The user types ctrl+l, the path and Enter while the program is too busy
// to take them: the chooser, when it gets to them, takes every key, though
// the location entry ctrl+l shows is not made until the keys are done.
TEST_F(Desktop, APathTypedAheadOfABusyChooserIsTheChosenFile) {
  TempDir dir;
  std::string want = dir.File("typed ahead.qnf", "x");
  wchar_t buf[1024] = L"";
  OPENFILENAMEW ofn = OpenScript(L"Open ahead", buf);
  std::string failure = "the chooser did not show";
  User user("Open ahead", [&](const std::string& xid) {
    {
      BusyProgram busy;
      if (!busy.Held()) return;
      Server()->Run("xdotool key ctrl+l");
      Server()->Run("xdotool type --delay 10 '" + want + "'");
      Server()->Run("xdotool key Return");
    }
    if (WaitUntil([&] { return !Showing(xid); })) {
      failure.clear();
      return;
    }
    failure = "the chooser was still up 30 s after the keys; its entry had \"" + FocusedEntryText() + "\"";
    User::Close(xid);
  });
  BOOL ok = GetOpenFileNameW(&ofn);
  user.Done();
  ASSERT_TRUE(ok) << failure;
  EXPECT_EQ(ZkToUtf8(buf), want);
}

TEST_F(Desktop, SaveAsWithAnExistingNameAsksBeforeOverwriting) {
  TempDir dir;
  std::string existing = dir.File("kept.qnf", "old");
  std::wstring wdir = ZkFromUtf8(dir.path);
  // the question: No (its default) leaves the chooser up, which is then cancelled
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "kept");
    CFileDialog dlg(FALSE, L"qnf", nullptr, OFN_OVERWRITEPROMPT, L"Scripts (*.qnf)|*.qnf||");
    dlg.m_ofn.lpstrTitle = L"Save script";
    dlg.m_ofn.lpstrInitialDir = wdir.c_str();
    ASSERT_TRUE(PumpUntil([] { return XWindowOf("Save script").empty(); }));
    std::atomic<bool> asked{false};
    User user("Save script", [&](const std::string& chooser) {
      // without its extension: the default extension makes it the existing file
      TypePath(chooser, dir.path + "/kept", true);
      // the question comes in a window of its own with the chooser's title
      std::string box;
      if (!WaitUntil([&] { return !(box = OtherXWindowOf("Save script", chooser)).empty(); })) return;
      asked = true;
      if (replace) {
        KeyUntilGone(box, "alt+y");  // the Yes button's access key
        return;
      }
      // No: the chooser is up again, and is cancelled
      if (!KeyUntilGone(box, "Return")) return;
      std::string again;
      if (!WaitUntil([&] { return !(again = XWindowOf("Save script")).empty(); })) return;
      KeyUntilGone(again, "Escape");
    });
    INT_PTR r = dlg.DoModal();
    user.Done();
    EXPECT_TRUE(asked);
    if (replace) {
      EXPECT_EQ(r, IDOK);
      EXPECT_EQ(ZkToUtf8((LPCTSTR)dlg.GetPathName()), existing);
    } else {
      EXPECT_EQ(r, IDCANCEL);
    }
  }
}

// A save that proposes only the list's pattern ("*.mkf", as the table
// editor's does) shows an empty name, not the pattern: Save then makes no
// file of that name, the name the user types is the file.
TEST_F(Desktop, ASaveProposingAPatternShowsNoNameAndSavesTheNameTyped) {
  TempDir dir;
  std::wstring wdir = ZkFromUtf8(dir.path);
  CFileDialog dlg(FALSE, L"mkf", L"*.mkf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Morlacke File(*.mkf)|*.mkf ||");
  dlg.m_ofn.lpstrTitle = L"Save table";
  dlg.m_ofn.lpstrInitialDir = wdir.c_str();
  ASSERT_TRUE(PumpUntil([] { return XWindowOf("Save table").empty(); }));
  std::string proposed = "the chooser did not show", typing;
  User user("Save table", [&](const std::string& chooser) {
    proposed = FocusedEntryText(5000);
    typing = TypePath(chooser, dir.path + "/零件表", true);
  });
  INT_PTR r = dlg.DoModal();
  user.Done();
  EXPECT_EQ(proposed, "");
  ASSERT_EQ(r, IDOK) << typing;
  EXPECT_EQ(ZkToUtf8((LPCTSTR)dlg.GetPathName()), dir.path + "/零件表.mkf");
}

TEST_F(Desktop, TheFolderChooserReturnsTheFolderTyped) {
  TempDir dir;
  std::string sub = dir.path + "/sub folder";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  CFolderPickerDialog dlg(ZkFromUtf8(dir.path).c_str());
  dlg.m_ofn.lpstrTitle = L"Pick a folder";
  User user("Pick a folder", [&](const std::string& xid) {
    // Enter goes into the typed folder; the Open button chooses it (pressed
    // again should the chooser's completion list have taken the keys)
    if (!TypeIntoEntry(xid, sub + "/", true)) return;
    Server()->Run("xdotool key Return");
    KeyUntilGone(xid, "alt+o");
  });
  INT_PTR r = dlg.DoModal();
  user.Done();
  ASSERT_EQ(r, IDOK);
  EXPECT_EQ(ZkToUtf8((LPCTSTR)dlg.GetPathName()), sub);
}

}  // namespace

// --- the print dialog ---------------------------------------------------------------------------------------------
struct PrintCase {
  const char* name;
  const char* keys;  // xdotool steps, ';' apart, after the dialog has the focus
  int copies;
  int from, to;      // -1: all pages
  bool toFile;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class DesktopPrintDialog : public Desktop, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(DesktopPrintDialog, TheUsersCopiesRangeAndFileReachTheDialogsData) {
  const PrintCase& c = GetParam();
  TempDir dir;
  std::string out = dir.path + "/printed.pdf";
  CPrintDialog dlg(FALSE, PD_ALLPAGES);
  dlg.m_pd.nMinPage = 1;
  dlg.m_pd.nMaxPage = 9;
  User user("Print", [&](const std::string&) {
    std::string keys = c.keys;
    for (size_t s = 0; s < keys.size();) {
      size_t e = keys.find(';', s);
      if (e == std::string::npos) e = keys.size();
      std::string step = keys.substr(s, e - s);
      if (step == "FILE") step = "type '" + out + "'";
      Server()->Run("xdotool " + step);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      s = e + 1;
    }
  });
  INT_PTR r = dlg.DoModal();
  user.Done();
  ASSERT_EQ(r, IDOK);
  EXPECT_EQ(dlg.GetCopies(), c.copies);
  EXPECT_EQ(dlg.GetFromPage(), c.from);
  EXPECT_EQ(dlg.GetToPage(), c.to);
  EXPECT_EQ(ZkToUtf8((LPCTSTR)dlg.GetPortName()), c.toFile ? out : std::string());
  if (dlg.GetPrinterDC()) ::DeleteDC(dlg.GetPrinterDC());
}

INSTANTIATE_TEST_SUITE_P(
    Choices, DesktopPrintDialog,
    ::testing::Values(PrintCase{"EnterTakesOneCopyOfAll", "key Return", 1, -1, -1, false},
                      PrintCase{"CopiesAndPageRange", "key alt+c;key ctrl+a;type 3;key alt+f;key ctrl+a;type 2;key alt+t;type 4;"
                                "key Return", 3, 2, 4, false},
                      PrintCase{"PrintToFile", "key alt+l;key Tab;FILE;key Return", 1, -1, -1, true}),
    [](const ::testing::TestParamInfo<PrintCase>& i) { return std::string(i.param.name); });

// --- the page set-up dialog ---------------------------------------------------------------------------------------
void Keys(const std::string& steps) {
  for (size_t s = 0; s < steps.size();) {
    size_t e = steps.find(';', s);
    if (e == std::string::npos) e = steps.size();
    Server()->Run("xdotool " + steps.substr(s, e - s));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    s = e + 1;
  }
}

TEST_F(Desktop, PageSetupTakesTheTypedMarginsInMillimetres) {
  CPageSetupDialog dlg(0);  // the default margins of 25 mm
  User user("Page Setup", [](const std::string&) {
    Keys("key alt+l;key ctrl+a;type 10;key alt+b;key ctrl+a;type 15.5;key Return");
  });
  INT_PTR r = dlg.DoModal();
  user.Done();
  ASSERT_EQ(r, IDOK);
  CRect m;
  dlg.GetMargins(&m, nullptr);
  EXPECT_EQ(std::vector<LONG>({m.left, m.top, m.right, m.bottom}), std::vector<LONG>({1000, 2500, 2500, 1550}));
}

TEST_F(Desktop, PageSetupRefusesMarginsWiderThanThePaper) {
  CPageSetupDialog dlg(0);  // the default margins of 25 mm
  std::atomic<bool> refused{false};
  User user("Page Setup", [&](const std::string& xid) {
    Keys("key alt+l;key ctrl+a;type 200;key Return");
    // the refusal comes in a box of the dialog's title; the dialog stays for a cancel
    std::string box;
    if (!WaitUntil([&] { return !(box = OtherXWindowOf("Page Setup", xid)).empty(); })) return;
    refused = true;
    if (KeyUntilGone(box, "Return")) KeyUntilGone(xid, "Escape");
  });
  INT_PTR r = dlg.DoModal();
  user.Done();
  EXPECT_TRUE(refused);
  EXPECT_EQ(r, IDCANCEL);
  CRect m;
  dlg.GetMargins(&m, nullptr);
  EXPECT_EQ(std::vector<LONG>({m.left, m.top, m.right, m.bottom}), std::vector<LONG>({2500, 2500, 2500, 2500}));
}

// --- the font and colour dialogs ----------------------------------------------------------------------------------
TEST_F(Desktop, TheFontDialogTakesTheTypedFaceSizeAndStyle) {
  LOGFONT lf{};
  wcscpy(lf.lfFaceName, L"宋体");
  lf.lfHeight = -12;
  CFontDialog dlg(&lf, CF_EFFECTS);
  User user("字体", [](const std::string&) {
    Keys("key alt+f;key ctrl+a;type txt.shx;key alt+s;key ctrl+a;type 10.5;key alt+b;key alt+u;key Return");
  });
  INT_PTR r = dlg.DoModal();
  user.Done();
  ASSERT_EQ(r, IDOK);
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetFaceName()), L"txt.shx");
  EXPECT_EQ(dlg.GetSize(), 105);
  EXPECT_TRUE(dlg.IsBold());
  EXPECT_FALSE(dlg.IsItalic());
  EXPECT_TRUE(dlg.IsUnderline());
}

TEST_F(Desktop, TheColourDialogTakesTheTypedColourAndKeepsItAsACustomColour) {
  COLORREF* custom = CColorDialog::GetSavedCustomColors();
  COLORREF kept[16];
  std::copy(custom, custom + 16, kept);
  CColorDialog dlg(RGB(1, 2, 3));
  User user("颜色", [](const std::string&) {
    Keys("key alt+r;key ctrl+a;type 10;key alt+g;key ctrl+a;type 200;key alt+u;key ctrl+a;type 30;key alt+a;key alt+u;"
         "key Return");
  });
  INT_PTR r = dlg.DoModal();
  user.Done();
  COLORREF first = custom[0];
  std::copy(kept, kept + 16, custom);
  ASSERT_EQ(r, IDOK);
  EXPECT_EQ(dlg.GetColor(), RGB(10, 200, 30));
  EXPECT_EQ(first, RGB(10, 200, 30));
}

// --- the program's icon -----------------------------------------------------------------------------------------------
TEST_F(Desktop, TheProgramsIconIsOnItsWindows) {
  TempDir dir;
  std::string png = dir.path + "/icon.png";
  // a 16 x 16 red square
  ASSERT_EQ(0, std::system(("convert -size 16x16 xc:red '" + png + "' 2>/dev/null || "
                            "/usr/bin/python3 -c \"import zlib,struct\n"
                            "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                            "raw=b''.join(b'\\x00'+b'\\xff\\x00\\x00'*16 for _ in range(16))\n"
                            "open('" + png + "','wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',16,16,8,2,0,0,0))+"
                            "c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\"").c_str()));
  ZkSetProgramIcon(png.c_str(), nullptr);
  CWnd w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), L"Icon frame", WS_OVERLAPPEDWINDOW, CRect(50, 50, 250, 200), nullptr, 0));
  w.ShowWindow(SW_SHOW);
  std::string xid = WaitXWindow("Icon frame");
  ASSERT_FALSE(xid.empty());
  std::string icon = Server()->Run("xprop -id " + xid + " _NET_WM_ICON");
  w.DestroyWindow();
  EXPECT_NE(icon.find("Icon (16 x 16)"), std::string::npos) << icon.substr(0, 80);
}
