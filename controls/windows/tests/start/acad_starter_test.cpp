// Starting and commanding AutoCAD through automation, against a fake
// AutoCAD: one in this process registered as running, or one served from a
// thread of this process as a local server that "starts" when asked. The
// clock is the injectable one, so the 10 ms waits are counted, not slept.
#include <gtest/gtest.h>

#include <afxdisp.h>
#include <afxwin.h>
#include <zksocket.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DataFile.h"
#include "ProgressWnd.h"
#include "WndOpr.h"
#include "starter_fixture.h"

using namespace starter_test;

namespace {

// --- the fake AutoCAD ----------------------------------------------------------------

struct FakeAcad {
  // Guards the log, which a server thread writes in the StartedAcad tests while the test's own
  // thread reads it. The other fields are not covered by it.
  std::mutex lock;
  std::vector<std::string> log;
  // At 1 the command goes to the active drawing; a test sets 0 to have a new drawing made first.
  long documents = 1;
  HWND docWindow = nullptr;
  CWnd* maximise = nullptr;  // the frame a WindowState of 3 maximises (same thread only)
  // The id of the call to refuse. The 0 it starts with matches none of the ids answered below.
  DISPID failOn = 0;
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> l(lock);
    log.push_back(s);
  }
  // Returns a copy made under the lock, so the caller can compare it while calls still come in.
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> l(lock);
    return log;
  }
};

// One class plays the application, its list of documents and a document; the kind decides which
// ids it answers. All objects made from one another write to the same FakeAcad, which they do not
// own and which must outlive them.
class FakeObject : public ZkDispatchObject {
 public:
  enum Kind { kApp, kDocs, kDoc };
  FakeObject(FakeAcad* fake, Kind kind) : m_fake(fake), m_kind(kind) {}
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                 UINT*) override {
    if (result) VariantInit(result);
    // Checked before anything is logged, so a refused call leaves no line. The whole id is
    // compared here, not just its low bits.
    if (id == m_fake->failOn) {
      if (info) {
        *info = EXCEPINFO{};
        info->scode = E_FAIL;
        info->bstrSource = SysAllocString(L"AutoCAD");
        info->bstrDescription = SysAllocString(L"The fake refuses the call.");
      }
      return DISP_E_EXCEPTION;
    }
    // Automation passes arguments in reverse order, so the first one is the last element of
    // rgvarg.
    const VARIANT* arg = params && params->cArgs ? &params->rgvarg[params->cArgs - 1] : nullptr;
    // A caller may pass the text directly or as a reference to another VARIANT; both are read. Odd
    // arguments become visible marks in the log instead of a crash.
    auto text = [&]() -> std::string {
      if (!arg) return "<none>";
      const VARIANT* v = arg->vt == (VT_VARIANT | VT_BYREF) ? arg->pvarVal : arg;
      return v->vt == VT_BSTR ? ZkToUtf8(std::wstring(v->bstrVal, SysStringLen(v->bstrVal))) : "<not text>";
    };
    // Converts whatever type was sent. An automation TRUE becomes -1, which is why the visible
    // case tests for nonzero. A missing or unconvertible argument gives -999.
    auto number = [&]() -> long {
      VARIANT t;
      VariantInit(&t);
      if (!arg || FAILED(VariantChangeType(&t, const_cast<VARIANT*>(arg), 0, VT_I4))) return -999;
      return t.lVal;
    };
    // The kind fills the thousands and the low 12 bits of the id the rest. Id 0x60020002 on the
    // documents list gives 1000 + 2 and so lands on the count case. The ids answered here are all
    // below 1000, so the kinds do not overlap.
    switch (m_kind * 1000 + (id & 0xFFF)) {
      case kApp * 1000 + 1:
        m_fake->Add("visible " + std::to_string(number() != 0));
        return S_OK;
      case kApp * 1000 + 5:
        m_fake->Add("active");
        return Object(result, kDoc);
      case kApp * 1000 + 25:
        m_fake->Add("quit");
        return S_OK;
      case kApp * 1000 + 32:
        m_fake->Add("documents");
        return Object(result, kDocs);
      case kApp * 1000 + 34:
        m_fake->Add("state " + std::to_string(number()));
        // Stands in for AutoCAD maximising itself, so a test can look at a real window. It runs
        // only when a frame was given.
        if (number() == 3 && m_fake->maximise) m_fake->maximise->ShowWindow(SW_MAXIMIZE);
        return S_OK;
      case kDocs * 1000 + 2:
        m_fake->Add("count");
        if (result) {
          result->vt = VT_I4;
          result->lVal = m_fake->documents;
        }
        return S_OK;
      case kDocs * 1000 + 4:
        m_fake->Add("add " + text());
        // The count goes up with the new drawing, so when the command is sent afterwards the list
        // is no longer empty and the active drawing is asked for.
        m_fake->documents++;
        return Object(result, kDoc);
      case kDoc * 1000 + 63:
        m_fake->Add("command " + text());
        return S_OK;
      case kDoc * 1000 + 64:
        m_fake->Add("hwnd");
        if (result) {
          result->vt = VT_I4;
          result->lVal = static_cast<LONG>(reinterpret_cast<intptr_t>(m_fake->docWindow));
        }
        return S_OK;
    }
    // An id that is not listed is refused and leaves no line in the log, so an unexpected call
    // shows as an automation error.
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Hands a new object to the caller, who then has to release it. When the caller passed no place
  // for a result, none is made, since nobody could release it.
  HRESULT Object(VARIANT* result, Kind kind) {
    if (!result) return S_OK;
    result->vt = VT_DISPATCH;
    result->pdispVal = new FakeObject(m_fake, kind);
    return S_OK;
  }
  FakeAcad* m_fake;
  Kind m_kind;
};

// AutoCAD's windows: main frame, document frame, document window.
struct AcadWindows {
  // Nested as in AutoCAD: the view lies in the document frame and that in the main frame. The fake
  // hands out only the view's handle.
  CWnd frame, child, view;
  AcadWindows() {
    frame.CreateEx(0, nullptr, L"AutoCAD", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 50, 1700, 1050), nullptr, 0);
    child.CreateEx(0, nullptr, L"Drawing1", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &frame, 1);
    view.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &child, 1);
  }
  ~AcadWindows() {
    // Destroying the frame takes the two child windows with it, so they need no call of their own.
    if (frame.GetSafeHwnd()) frame.DestroyWindow();
  }
};

// Joins the groups of expected lines into one list, so a test can name the usual steps and write
// out only what differs.
std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The usual opening steps: show AutoCAD, make sure a drawing is open, then maximise the frame
// found through the document's window.
const std::vector<std::string> kPrepare = {"visible 1", "documents", "count", "active", "hwnd", "state 3"};
// The lookups repeated before each command: the list, its count and the active drawing. The
// tool-bar test therefore sees them once for the tool bar's command and once for the caller's.
const std::vector<std::string> kSend = {"documents", "count", "active"};

std::string Narrow(const CString& s) { return ZkToUtf8(std::wstring(s.GetString())); }

// --- a fake running in this process --------------------------------------------------

class RunningAcad : public StarterTest {
 protected:
  FakeAcad fake;
  AcadWindows windows;
  DWORD cookie = 0;
  ULONGLONG started = 0;
  void SetUp() override {
    StarterTest::SetUp();
    RegisterProgID();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    fake.docWindow = windows.view.GetSafeHwnd();
    fake.maximise = &windows.frame;
    IDispatch* app = new FakeObject(&fake, FakeObject::kApp);
    // The strong registration keeps its own reference, so the object lives on after the Release
    // below, until TearDown revokes it.
    ASSERT_EQ(S_OK, RegisterActiveObject(app, Clsid(), ACTIVEOBJECT_STRONG, &cookie));
    app->Release();
    // From here the clock moves only when something waits on it, so an unchanged GetTickCount64()
    // proves that there was no wait.
    ZkSetClockOverride(133000000000000000ull, 1000000);
    started = GetTickCount64();
  }
  void TearDown() override {
    // The registration has to go before CoUninitialize, and it holds the last reference this
    // fixture knows of.
    RevokeActiveObject(cookie, nullptr);
    ZkClearClockOverride();
    CoUninitialize();
    StarterTest::TearDown();
  }
  // A null argument leaves its key out, which is how a test gets a settings file without a saved
  // tool bar or without a saved frame.
  void SaveToolBar(const char* bar, const char* frame) {
    CDataFile sett(Sett());
    if (bar) sett.SetData(L"PravikGlobeInfo", L"rcMainToolBar", CString(bar));
    if (frame) sett.SetData(L"PravikGlobeInfo", L"rcAcadFrame", CString(frame));
  }
};

TEST_F(RunningAcad, ARunningAutoCADGetsTheCommandAtOnce) {
  CZkUiScript ui;
  EXPECT_EQ(1, CWndOpr::RunCommandAutoCADApp(L"QN_RUN \"C:\\a b\\x.qnf\" \" \" "));
  EXPECT_EQ(Lines({kPrepare, kSend, {"command QN_RUN \"C:\\a b\\x.qnf\" \" \" "}}), fake.Log());
  EXPECT_EQ(started, GetTickCount64());  // found at the first look: no wait, no progress window
  EXPECT_TRUE(ui.m_log.empty());
  EXPECT_TRUE(windows.frame.IsZoomed());
  EXPECT_EQ(0, ZkWaitCursorCount());
}

TEST_F(RunningAcad, WithNoDrawingOpenADrawingIsMadeFromTheMetricTemplate) {
  fake.documents = 0;
  EXPECT_EQ(1, CWndOpr::RunCommandAutoCADApp(L"QN_MENU "));
  // The count answers 0, so a drawing is added where the active one would have been asked for. The
  // second count, before the command, already finds that drawing.
  EXPECT_EQ(Lines({{"visible 1", "documents", "count", "add acadiso.dwt", "hwnd", "state 3"}, kSend,
                   {"command QN_MENU "}}),
            fake.Log());
}

TEST_F(RunningAcad, WithoutAFrameTheCommandStillGoes) {
  // Without a document window there is no frame to find: "state 3" is missing from the log, but
  // the command is still sent.
  fake.docWindow = nullptr;
  EXPECT_EQ(1, CWndOpr::RunCommandAutoCADApp(L"QN_OPEN "));
  EXPECT_EQ(Lines({{"visible 1", "documents", "count", "active", "hwnd"}, kSend, {"command QN_OPEN "}}), fake.Log());
  EXPECT_FALSE(windows.frame.IsZoomed());
}

TEST_F(RunningAcad, TheClassToolBarKeepsItsDistancesToTheSidesItSticksToAsTheHostKeepsThem) {
  // The frame as it opens now: maximised in a work area 1280 wide.
  ZkSetWorkArea(RECT{0, 0, 1280, 984});
  // The expected places are worked out from the frame as it really opens, since its edges may
  // differ from those of the work area.
  const CRect w = MaximisedFrameRect();
  ASSERT_FALSE(w.IsRectEmpty());
  // Saved against a frame 1600 x 1200 at (0, 0); the bar is 300 x 40.
  const struct {
    const char* what;
    const char* bar;
    // Where the bar's upper left corner must end up. The bar saved at 1280 to 1580 was 20 from the
    // right edge at 1600, so it goes to w.right - 20 - 300. The bar from 383 to 683 has its middle
    // at 533 and keeps its left distance. From 385 to 685 the middle is 535, and the 915 to the
    // right edge is kept. Downwards, a middle at 900 keeps the top distance and one at 902 the
    // bottom one.
    CPoint at;
  } cases[] = {
      {"upper left", "100,80,400,120", {w.left + 100, w.top + 80}},
      {"upper right", "1280,80,1580,120", {w.right - 20 - 300, w.top + 80}},
      {"lower left", "100,1100,400,1140", {w.left + 100, w.bottom - 60 - 40}},
      {"lower right", "1250,1130,1550,1170", {w.right - 50 - 300, w.bottom - 30 - 40}},
      // At the right edge of 1600 pixels: at the right edge of 1280 now.
      {"right edge", "1300,500,1600,540", {w.right - 300, w.top + 500}},
      // As the host keeps it: the right edge beyond the frame's left third
      // (1600 / 3 = 533), the bottom edge in its lowest quarter (below 900).
      {"centre", "650,580,950,620", {w.right - 650 - 300, w.top + 580}},
      {"middle short of a third", "383,500,683,540", {w.left + 383, w.top + 500}},
      {"middle just beyond a third", "385,500,685,540", {w.right - 915 - 300, w.top + 500}},
      {"middle at three quarters", "100,880,400,920", {w.left + 100, w.top + 880}},
      {"middle just below three quarters", "100,882,400,922", {w.left + 100, w.bottom - 278 - 40}},
      // Kept on the screen.
      {"left edge", "0,0,300,40", {std::max<int>(w.left, 0), std::max<int>(w.top, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before left the frame maximised; each round starts from the normal size.
    windows.frame.ShowWindow(SW_SHOWNORMAL);
    fake.log.clear();
    SaveToolBar(c.bar, "0,0,1600,1200");
    ASSERT_EQ(1, CWndOpr::RunCommandAutoCADApp(L"QN_CODE "));
    CDataFile sett(Sett());
    // The default is a value no row expects, so a key that was not written fails the check.
    EXPECT_EQ(c.at.x, sett.GetData(L"MAIN_TOOLBAR", L"Left", -12345));
    EXPECT_EQ(c.at.y, sett.GetData(L"MAIN_TOOLBAR", L"Top", -12345));
    // The tool bar first, then the caller's command.
    EXPECT_EQ(Lines({kPrepare, {"command ZK_LOADBAR "}, kSend, {"command QN_CODE "}}), fake.Log());
  }
  // TearDown of this fixture does not reset the work area, so the test puts a usual size back
  // itself.
  ZkSetWorkArea(RECT{0, 0, 1920, 1080});
}

TEST_F(RunningAcad, TheToolBarIsLeftAloneWhenUnlockedOrNotSaved) {
  const struct {
    const char* what;
    const char* lock;  // the option in the configuration file, null: the default (on)
    const char* bar;
    const char* frame;
  } cases[] = {
      {"lock off", "0", "100,80,400,120", "0,0,1600,1200"},
      {"no tool bar saved", nullptr, nullptr, "0,0,1600,1200"},
      {"no frame saved", nullptr, "100,80,400,120", nullptr},
      {"unreadable frame", nullptr, "100,80,400,120", "wide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files go before each row. Otherwise the lock switched off in the first row, or a tool
    // bar saved in it, would decide the later ones too.
    std::filesystem::remove(ZkToUtf8(std::wstring(Sett().GetString())));
    std::filesystem::remove(ZkToUtf8(std::wstring(Cfg().GetString())));
    if (c.lock) CDataFile(Cfg()).SetData(L"FKEY_BASE_CFG", L"SYS_B_CLASSISTOOLBAR_LOCK", CString(c.lock));
    SaveToolBar(c.bar, c.frame);
    // Read after the row's own settings are saved, so the comparison below shows that the call
    // itself wrote nothing.
    const std::string before = ctrl_test::ReadFile(ZkToUtf8(std::wstring(Sett().GetString())));
    fake.log.clear();
    ASSERT_EQ(1, CWndOpr::RunCommandAutoCADApp(L"QN_RUN "));
    EXPECT_EQ(Lines({kPrepare, kSend, {"command QN_RUN "}}), fake.Log());
    EXPECT_EQ(before, ctrl_test::ReadFile(ZkToUtf8(std::wstring(Sett().GetString()))));
  }
}

TEST_F(RunningAcad, TextsWithControlCharactersAreRefused) {
  // In AutoCAD a line break ends the input, so the first text would run a second command, ERASE.
  // Other control characters are refused too, up to 0x7f and 0x85, not only those below the space.
  for (const wchar_t* text : {L"QN_RUN \"a.qnf\"\nERASE ALL ", L"LINE\r", L"A\x1b", L"A\tB", L"A\x7f", L"A\x85"}) {
    CZkUiScript ui;
    EXPECT_EQ(0, CWndOpr::RunCommandAutoCADApp(text));
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_EQ(0u, ui.m_log[0].Find(L"message "));
  }
  EXPECT_TRUE(fake.Log().empty());  // AutoCAD not even looked for
  // Characters outside ASCII are no reason to refuse a text: a Chinese path goes through.
  EXPECT_EQ(1, CWndOpr::RunCommandAutoCADApp(L"QN_RUN \"中文 路径.qnf\" "));
}

TEST_F(RunningAcad, AnAutomationErrorIsShownAndAnswersZero) {
  // One failure for each stage: setting the window state, sending the command, asking for the
  // window and counting the drawings. The last id is written in full because failOn is compared
  // with the unshortened id.
  for (DISPID failing : {34, 63, 64, 0x60020002}) {
    SCOPED_TRACE(failing);
    fake.failOn = failing;
    fake.log.clear();
    CZkUiScript ui;
    EXPECT_EQ(0, CWndOpr::RunCommandAutoCADApp(L"QN_RUN "));
    ASSERT_EQ(1u, ui.m_log.size());
    // The text comes from the exception record the fake filled in, so the user sees AutoCAD's own
    // description.
    EXPECT_NE(-1, ui.m_log[0].Find(L"The fake refuses the call.")) << Narrow(ui.m_log[0]);
    // Holds for id 63 too: the fake refuses before it logs, so a command that failed leaves no
    // line.
    for (const std::string& line : fake.Log()) EXPECT_NE("command QN_RUN ", line);
    EXPECT_EQ(0, ZkWaitCursorCount());
  }
}

TEST_F(RunningAcad, FindAutoCADAppAnswersTheRunningObject) {
  IDispatch* found = CWndOpr::FindAutoCADApp();
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(started, GetTickCount64());
  // The driver takes over the reference FindAutoCADApp returned and releases it when it goes out
  // of scope, so the test makes no Release call.
  COleDispatchDriver app(found);
  // A call through the returned pointer that shows up in this fake's log proves that it is the
  // registered object.
  app.SetProperty(1, VT_BOOL, TRUE);
  EXPECT_EQ(std::vector<std::string>{"visible 1"}, fake.Log());
}

// --- nothing running ------------------------------------------------------------------

class NoAcad : public StarterTest {
 protected:
  void SetUp() override {
    StarterTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ZkSetClockOverride(133000000000000000ull, 1000000);
  }
  void TearDown() override {
    ZkClearClockOverride();
    CoUninitialize();
    StarterTest::TearDown();
  }
};

// No program id is registered here. AutoCAD then counts as not installed, so there is neither a
// wait nor a message.
TEST_F(NoAcad, AnUnknownProgramIDAnswersZeroQuietly) {
  CZkUiScript ui;
  const ULONGLONG t0 = GetTickCount64();
  EXPECT_EQ(nullptr, CWndOpr::FindAutoCADApp());
  EXPECT_EQ(0, CWndOpr::RunCommandAutoCADApp(L"QN_RUN "));
  EXPECT_TRUE(ui.m_log.empty());
  EXPECT_EQ(t0, GetTickCount64());
}

TEST_F(NoAcad, ThreeFailedStartsAreReported) {
  RegisterProgID();
  // This program ends at once and serves nothing, so each start fails however long one waits.
  SetRegString(HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + kClsidText + L"\\LocalServer32", nullptr, L"/bin/false");
  CZkUiScript ui;
  const ULONGLONG t0 = GetTickCount64();
  EXPECT_EQ(0, CWndOpr::RunCommandAutoCADApp(L"QN_RUN "));
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_EQ(CString(L"message 无法启动AutoCAD"), ui.m_log[0]);
  // Five looks for a running one, three starts, each followed by 10 ms.
  EXPECT_EQ(t0 + 80, GetTickCount64());
}

// --- a fake that starts as a local server ---------------------------------------------------

// The local server's program is a shell that leaves a mark and lingers while
// the mark is there; the fake begins serving, from a thread of this process,
// when it sees the mark, as a freshly started AutoCAD would.
class StartedAcad : public StarterTest {
 public:
  FakeAcad fake;
  AcadWindows windows;
  std::thread server;
  // Read by the server thread in both of its loops, so setting it ends the thread whether or not a
  // start was ever asked for.
  std::atomic<bool> stop{false};
  ULONGLONG t0 = 0;
  void SetUp() override {
    StarterTest::SetUp();
    RegisterProgID();
    const std::string mark = dir / "started";
    const std::wstring key = std::wstring(L"CLSID\\") + kClsidText + L"\\LocalServer32";
    // It ends when its mark goes with the test's folder.
    const std::string script = "touch '" + mark + "'; i=0; while [ -e '" + mark +
                               "' ] && [ $i -lt 3000 ]; do sleep 0.02; i=$((i+1)); done";
    // The command line that starting the server runs. Creating the mark file is what tells the
    // thread below that a start was asked for.
    SetRegString(HKEY_CLASSES_ROOT, key, nullptr, ZkJoinCommandLine({L"/bin/sh", L"-c", ZkFromUtf8(script)}));
    SetRegString(HKEY_CLASSES_ROOT, key, L"ZkSocket", L"zk-fake-acad.sock");
    // Only the window's handle is given. The maximise field stays null, because calls arrive on
    // the server thread here and that field is for calls on the window's own thread.
    fake.docWindow = windows.view.GetSafeHwnd();
    const std::string path = ZkPrivateSocketPath("zk-fake-acad.sock");
    // The mark and the path are captured by value, because SetUp has returned long before the
    // thread is done with them.
    server = std::thread([this, mark, path] {
      while (!stop && !std::filesystem::exists(mark)) usleep(5000);
      // The test ended without a start, so there is nothing to serve.
      if (stop) return;
      ZkWireListener listener;
      std::wstring why;
      IDispatch* app = new FakeObject(&fake, FakeObject::kApp);
      const BOOL listening = listener.Listen(path, app, why);
      // Gives up the thread's own reference whether or not listening succeeded, before the early
      // return below.
      app->Release();
      if (!listening) return;
      while (!stop) listener.Serve(5);
      listener.Stop();
    });
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ZkSetClockOverride(133000000000000000ull, 1000000);
    t0 = GetTickCount64();
  }
  void TearDown() override {
    // Removing the mark ends the shell's loop. The stop flag has to be set before the join, or the
    // thread would go on serving and the join would not return.
    std::filesystem::remove(dir / "started");
    stop = true;
    server.join();
    ZkClearClockOverride();
    CoUninitialize();
    StarterTest::TearDown();
  }
  // The wait loop's pass number at the present time: five looks for a
  // running AutoCAD and one start came before it, 10 ms each.
  int Pass() const { return static_cast<int>((GetTickCount64() - t0 - 60) / 10); }
};

// Each 10 ms of the clock while the progress window pumps.
class CTicker : public CWnd {
 public:
  std::function<void()> onTick;
  // A hidden window with a 10 ms timer. Its ticks come only while somebody pumps messages, which
  // during these tests is the wait loop, so a test can act in the middle of a blocking call.
  CTicker() {
    CreateEx(0, nullptr, L"ticker", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    SetTimer(1, 10, nullptr);
  }
  // Destroyed here, while onTick still exists, since messages sent during the destruction still
  // pass through WindowProc.
  ~CTicker() override { DestroyWindow(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && onTick) onTick();
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Finds the window by its title and answers null when there is none, or when the window of that
// title is not a CProgressWnd. The tests also use it to check that the window is gone.
CProgressWnd* Progress() {
  HWND h = FindWindowW(nullptr, L"Progress");
  return h ? dynamic_cast<CProgressWnd*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

// The mutex stands for the suite being loaded inside AutoCAD. Until it exists the command must be
// held back, since AutoCAD would not know it yet.
TEST_F(StartedAcad, WaitsForTheSuitesMutexWithAProgressWindow) {
  HANDLE ready = nullptr;
  std::vector<std::pair<int, int>> positions;  // pass, bar position
  CString text;
  CTicker ticker;
  ticker.onTick = [&] {
    CProgressWnd* p = Progress();
    if (!p) return;
    positions.emplace_back(Pass(), p->GetPos());
    text = p->GetText();
    // The suite inside AutoCAD is ready after 650 passes.
    if (Pass() == 650 && !ready) ready = CreateMutexW(nullptr, TRUE, L"ZarnekForAutoCADStart");
  };
  EXPECT_EQ(1, CWndOpr::RunCommandAutoCADApp(L"QN_RUN "));
  ASSERT_NE(nullptr, ready);
  // One tick in each of the passes 1 to 651: the mutex made during pass 650 is noticed on the next
  // one.
  ASSERT_EQ(651u, positions.size());
  // The bar moves one step every three passes and starts over after 300: pass 299 gives 299 / 3 =
  // 99 and pass 300 gives 0.
  for (const auto& p : positions) ASSERT_EQ((p.first % 300) / 3, p.second) << "pass " << p.first;
  EXPECT_EQ(0, positions[299].second);  // pass 300 starts over
  EXPECT_EQ(99, positions[298].second);
  EXPECT_EQ(CString(L"如果启动的 AutoCAD 中没有加载Zarnek AutoCAD 插件！\n\n请点击Cancel按钮或按Esc键停止！"), text);
  // The mutex found on pass 651, then another 10 ms.
  EXPECT_EQ(t0 + 60 + 6510 + 10, GetTickCount64());
  EXPECT_EQ(nullptr, Progress());
  EXPECT_EQ(Lines({{"visible 1", "documents", "count", "active", "hwnd", "state 3"}, kSend, {"command QN_RUN "}}),
            fake.Log());
  CloseHandle(ready);
}

// A started AutoCAD whose wait the user gives up on pass 20 is told to quit.
void CancelOnPass20(StartedAcad* t, const std::function<void(CProgressWnd*)>& cancel) {
  CTicker ticker;
  ticker.onTick = [&] {
    CProgressWnd* p = Progress();
    if (p && t->Pass() == 20) cancel(p);
  };
  EXPECT_EQ(0, CWndOpr::RunCommandAutoCADApp(L"QN_RUN "));
  // Lets go of a key the test pressed, such as Escape, so that it does not reach the next test.
  ZkResetInput();
  // Nothing but the quit: AutoCAD was neither shown nor asked for its drawings before the user
  // gave up.
  EXPECT_EQ(std::vector<std::string>{"quit"}, t->fake.Log());
  EXPECT_EQ(nullptr, Progress());
  EXPECT_EQ(0, ZkWaitCursorCount());
  // 60 ms before the loop and 20 passes of 10 ms. The extra 10 ms of a successful wait are not
  // spent after a cancel.
  EXPECT_EQ(t->t0 + 60 + 200, GetTickCount64());
}

TEST_F(StartedAcad, CancelButtonTellsAutoCADToQuit) {
  CancelOnPass20(this, [](CProgressWnd* p) { ZkPressButton(p, IDCANCEL); });
}

TEST_F(StartedAcad, EscapeTellsAutoCADToQuit) {
  // The key goes to the input and not to a given window, so this covers the way the wait loop
  // itself picks up Escape.
  CancelOnPass20(this, [](CProgressWnd*) { ZkKeyDown(VK_ESCAPE); });
}

TEST_F(StartedAcad, WithoutTheMutexTheCommandGoesAfter6000Passes) {
  EXPECT_EQ(1, CWndOpr::RunCommandAutoCADApp(L"QN_RUN "));
  // Nobody makes the mutex here, so the loop runs its full 6000 passes, 60000 ms on the counted
  // clock, and then sends the command all the same.
  EXPECT_EQ(t0 + 60 + 60000 + 10, GetTickCount64());
  EXPECT_EQ(Lines({{"visible 1", "documents", "count", "active", "hwnd", "state 3"}, kSend, {"command QN_RUN "}}),
            fake.Log());
}

}  // namespace
