// The configurator as a user meets it: the start-options dialog over a
// private registry store and install folder, driven through the window
// layer's input, its menus, file dialogs and message boxes answered in turn.
#include <sys/stat.h>

#include <deque>
#include <map>
#include <functional>
#include <vector>

#include "StartOptionsDlg.h"
#include "layout_check.h"
#include "setup_support.h"
#include "screen_dpi.h"

namespace {
// Product key under R17.1 that the fixture's registry entries and the expected paths share, so it
// is changed here or nowhere.
const wchar_t kAcad[] = L"ACAD-6001:804";
// Text the release list shows in column 1 of the default start. A row that is not the default has
// an empty text there.
const wchar_t kMarker[] = L"默认启动";

// Answers prompts in turn and keeps every prompt it saw.
class UiPlay {
 public:
  using Handler = std::function<ZkAnswer(const ZkPrompt&)>;
  // Takes over the answering of prompts for this object's lifetime. The handler captures this, so
  // the object must stay in place while it is installed, and it must exist before Run opens the
  // dialog.
  UiPlay() {
    prev_ = ZkSetAnswerer([this](const ZkPrompt& p) {
      // Recorded before an answer is looked for, so prompts that fall through to the default
      // answer are seen as well.
      seen.push_back(p);
      if (queue.empty()) {
        ZkAnswer a;
        // With nothing queued, a menu is answered 0, which is no command, and any other prompt
        // gets its own default button.
        a.id = p.kind == ZkPromptKind::Menu ? 0 : p.defaultId;
        return a;
      }
      // The handler leaves the queue before it is called. A dialog handler raises prompts of its
      // own, such as the menu of a right click, and those come back here while it still runs and
      // must find the next answer in front.
      Handler h = queue.front();
      queue.pop_front();
      return h(p);
    });
  }
  // Puts the former answerer back, so play objects may follow one another or nest.
  ~UiPlay() { ZkSetAnswerer(prev_); }
  // Queues a step that runs while the dialog is open. What fn returns answers the dialog: IDOK or
  // IDCANCEL ends it, 0 leaves it open to be asked again. Answers for prompts raised inside fn are
  // queued after this call, in the order they come up.
  void Dialog(std::function<int(CStartOptionsDlg*)> fn) {
    queue.push_back([fn](const ZkPrompt& p) {
      ZkAnswer a;
      a.id = fn(static_cast<CStartOptionsDlg*>(CWnd::FromHandle(p.owner)));
      return a;
    });
  }
  // Queues a fixed answer. The text serves file dialogs, where several picked paths are joined
  // with line feeds.
  void Answer(int id, const std::wstring& text = L"") {
    queue.push_back([id, text](const ZkPrompt&) {
      ZkAnswer a;
      a.id = id;
      a.text = text;
      return a;
    });
  }
  std::vector<std::wstring> Messages() const {
    std::vector<std::wstring> out;
    for (const ZkPrompt& p : seen)
      if (p.kind == ZkPromptKind::MessageBox) out.push_back(p.text);
    return out;
  }
  // Returns a pointer into seen, or nullptr when no such prompt came. The next recorded prompt may
  // move the vector, so use it only after Run has returned.
  const ZkPrompt* LastOf(ZkPromptKind kind) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }
  std::deque<Handler> queue;
  std::vector<ZkPrompt> seen;

 private:
  ZkAnswerer prev_;
};

// The plug-in list is kept in the ANSI code page, so tests compare bytes. For example 甲 is BC D7
// in the file.
std::string Gbk(const std::wstring& text) { return ZkToAnsi(text); }

// Shell calls recorded, each with the loader switch the registry held then.
struct ShellLog {
  struct Call {
    ZkShellCallW call;
    std::wstring profileSwitch;
  };
  std::vector<Call> calls;
  // Profile key, under the current user, whose "Fennrow" value is noted with each call. While it
  // is empty the note stays empty.
  std::wstring probeKey;
  ShellLog() {
    ZkSetShellCallRecorder([this](const ZkShellCallW& c) {
      // The registry is read at the moment of the call, not after the run. That is how a test can
      // tell that registration came before the start of the program.
      calls.push_back({c, probeKey.empty() ? L"" : GetString(HKEY_CURRENT_USER, probeKey, L"Fennrow")});
    });
  }
  // Sets an empty recorder and not a former one, so two logs must not be alive together.
  ~ShellLog() { ZkSetShellCallRecorder(ZkShellCallRecorder()); }
};

// Tests first lay down registry values and files, then call Init, queue their answers in a UiPlay
// and call Run. Tests with a table of cases call TearDown and SetUp themselves at the head of each
// round, so every case starts from a fresh store; the framework's own TearDown then closes the
// last one.
class Configurator : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // An empty list file, so a test that never calls PluginFile starts with no plug-ins.
    install_.write("Acad.rx", "");
    // The clock is under the test's control from here on, and Click moves it forward by hand.
    ZkSetClockOverride(0, 1000);
  }
  void TearDown() override {
    // Undone before the base class cleans up, so the held clock does not leak into other tests.
    ZkClearClockOverride();
    SetupTest::TearDown();
  }
  // One release with the given profiles (none saved as default).
  void OneRelease(const std::vector<Profile>& profiles) {
    // The folder for this release's modules is made along with the product. The 1 given to Product
    // is the number AcadFolder(L"R17.1", 1) takes when a test needs the program's folder.
    install_.mkdir("Sys17x64");
    Product(1, L"R17.1", kAcad, profiles);
  }
  // Saves a default start as three values: the release as "R17.1\ACAD-6001:804", the profile, and
  // the platform. An empty profile means the release itself. The profile need not exist, which one
  // test makes use of.
  void DefaultStart(const std::wstring& profile) {
    const std::wstring key = L"Software\\Zarnek\\ZarnekCAD\\DefaultAcadProfile";
    SetString(HKEY_LOCAL_MACHINE, key, L"AppName", std::wstring(L"R17.1\\") + kAcad, 0);
    SetString(HKEY_LOCAL_MACHINE, key, L"Parameter", profile, 0);
    SetString(HKEY_LOCAL_MACHINE, key, L"Platform", L"1", 0);
  }
  void PluginFile(const std::wstring& lines) { install_.write("Acad.rx", Gbk(lines)); }
  std::string PluginBytes() const { return install_.read("Acad.rx"); }
  // Runs the whole configure command, dialog included, and returns its exit code. Cancelling also
  // gives 0.
  int Run() { return RunSetupWord(L"configure", nullptr); }
  // Time moves on before the click, so two clicks at one spot stay apart and do not count as a
  // double click. Coordinates are those of the window's client area.
  static void Click(HWND h, const CPoint& p, int button = ZkLeft) {
    ZkAdvanceAndPump(1000);
    ZkClick(h, p.x, p.y, button);
  }
  static CPoint Mid(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  // A point 40 pixels in from the left lies on the caption, clear of the check box, so a click
  // there selects the row without toggling it.
  static CPoint RowPoint(CPluginCheckListBox& list, int row) {
    CRect r;
    list.GetItemRect(row, &r);
    return CPoint(r.left + 40, (r.top + r.bottom) / 2);
  }
  // Gives each shown row as its caption with "+" for ticked or "-" for not, so one comparison
  // covers text, order and state.
  static std::vector<std::wstring> Rows(CPluginCheckListBox& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.GetCount(); i++) {
      CString t;
      list.GetText(i, t);
      out.push_back(std::wstring(t.GetString()) + (list.GetCheck(i) ? L"+" : L"-"));
    }
    return out;
  }
};

// --- the release list ---------------------------------------------------------------------------

TEST_F(Configurator, NoReleaseGivesTwoColumnsAndNoRows) {
  Init();
  // A copy, not a reference: the dialog works on the same global record, and a reference would
  // compare it with itself.
  AcadReleaseRecord before = SetupGlobeInfo()->m_releases.m_defaultStart;
  UiPlay ui;
  int columns = -1, rows = -1;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    columns = dlg->m_releaseList.GetHeaderCtrl()->GetItemCount();
    rows = dlg->m_releaseList.GetItemCount();
    // Reads the list a second time with no release present. The default start must come through
    // this unchanged.
    dlg->m_releaseList.ReadReleaseList();
    return IDCANCEL;
  });
  EXPECT_EQ(0, Run());
  EXPECT_EQ(2, columns);
  EXPECT_EQ(0, rows);
  const AcadReleaseRecord& after = SetupGlobeInfo()->m_releases.m_defaultStart;
  EXPECT_EQ(before.releaseKey, after.releaseKey);
  EXPECT_EQ(before.profileToStart, after.profileToStart);
}

TEST_F(Configurator, TheMarkerStandsOnTheDefaultReleaseOrProfile) {
  struct Case {
    const wchar_t* saved;  // nullptr: nothing saved
    int markedRelease;     // 1 marked, 0 not
    // With no saved value or an empty profile the release is marked. "Work" is the second profile,
    // so index 1 is marked and the release is not. "Gone" matches no profile, and then neither the
    // release nor a profile carries the marker.
    int markedProfile;     // index of the marked profile, -1 none
  } cases[] = {{nullptr, 1, -1}, {L"", 1, -1}, {L"Work", 0, 1}, {L"Gone", 0, -1}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    OneRelease({{L"Default", L""}, {L"Work", L"FALSE"}});
    if (c.saved) DefaultStart(c.saved);
    Init();
    UiPlay ui;
    std::vector<std::wstring> texts;
    int image = -1;
    ui.Dialog([&](CStartOptionsDlg* dlg) {
      // Texts are taken from the tree nodes, since the profiles of a closed release have no rows
      // to read.
      CTreeListNode* top = dlg->m_releaseList.TopNodeAt(0);
      texts.push_back(top->GetItem()->GetColumnText(1).GetString());
      for (CTreeListNode* child : top->m_children) texts.push_back(child->GetItem()->GetColumnText(1).GetString());
      image = top->GetItem()->m_image;
      return IDCANCEL;
    });
    Run();
    // One text for the release and two for its profiles. The assertion also guards the indexing
    // below.
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ(c.markedRelease ? kMarker : L"", texts[0]) << Utf8(c.saved ? c.saved : L"(none)");
    for (int k = 0; k < 2; k++) EXPECT_EQ(k == c.markedProfile ? kMarker : L"", texts[k + 1]) << k;
    // Index 5 is the last of the six pictures in the strip, numbered from 0.
    EXPECT_EQ(5, image);  // no "acad.exe" in the folder
  }
}

// --- the dialog's layout ------------------------------------------------------------------------

TEST_F(Configurator, EveryLabelIsWholeAndThePictureButtonShowsItsPicture) {
  OneRelease({{L"Default", L""}});
  Init();
  UiPlay ui;
  std::vector<std::wstring> faults;
  CRect box, button;
  std::vector<DWORD> painted, picture;
  int bx = 0, by = 0;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    faults = layout_check::CheckWindow(dlg->m_hWnd, L"start options");
    dlg->GetDlgItem(IDC_ASSOCIATE_QNF)->GetWindowRect(&box);
    CWnd* view = dlg->GetDlgItem(IDC_VIEW_FONTS);
    view->GetClientRect(&button);
    // the button as it paints itself, and its picture
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    // Made compatible with the screen, because a new memory context holds a monochrome bitmap and
    // would give a bitmap without colours.
    HBITMAP bm = ::CreateCompatibleBitmap(screen, button.Width(), button.Height());
    HGDIOBJ old = ::SelectObject(mem, bm);
    // WM_PRINT makes the button draw itself into the memory context, so the result does not depend
    // on what covers it on the screen.
    view->SendMessage(WM_PRINT, (WPARAM)mem, PRF_CLIENT | PRF_ERASEBKGND);
    ::SelectObject(mem, old);
    int cx = 0, cy = 0;
    // The pixels are copied out here: this bitmap is deleted a few lines on, and the button's
    // picture is read while the dialog is still open.
    if (const DWORD* px = ZkBitmapPixels(bm, &cx, &cy)) painted.assign(px, px + (size_t)cx * cy);
    if (const DWORD* px = ZkBitmapPixels(dlg->m_viewButton.GetBitmap(), &bx, &by)) picture.assign(px, px + (size_t)bx * by);
    ::DeleteObject(bm);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return IDCANCEL;
  });
  Run();
  EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
  EXPECT_GT(box.Width(), 0);
  ASSERT_FALSE(picture.empty());
  // The loop below indexes painted by the button's width, so the sizes must agree before it runs.
  ASSERT_EQ((size_t)button.Width() * button.Height(), painted.size());
  // the picture, centred, in place of the text "查看"
  const int x0 = (button.Width() - bx) / 2, y0 = (button.Height() - by) / 2;
  // Counts equal pixels with the top byte masked off, so only the colours are compared. A button
  // 60 wide with a picture 20 wide would be read from x = 20 on.
  int same = 0;
  for (int y = 0; y < by; y++)
    for (int x = 0; x < bx; x++)
      same += (painted[(size_t)(y0 + y) * button.Width() + x0 + x] & 0xFFFFFF) == (picture[(size_t)y * bx + x] & 0xFFFFFF);
  EXPECT_EQ(bx * by, same);
}

TEST_F(Configurator, AReleaseWithItsProgramShowsItsIcon) {
  OneRelease({{L"Default", L""}});
  // A stub program in the release's folder, made executable below, is enough for the list to add
  // an icon for it. It must be there before Init and Run.
  const std::string exe = AcadFolder(L"R17.1", 1) + "/acad.exe";
  std::ofstream(exe) << "#!/bin/sh\n";
  chmod(exe.c_str(), 0755);
  Init();
  UiPlay ui;
  int image = -1, count = 0;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    image = dlg->m_releaseList.TopNodeAt(0)->GetItem()->m_image;
    count = dlg->m_releaseList.GetImageList(LVSIL_SMALL)->GetImageCount();
    return IDCANCEL;
  });
  Run();
  // The strip takes 0 to 5, so the first program icon gets index 6 and brings the count to 7.
  EXPECT_EQ(6, image);  // after the six of the strip
  EXPECT_EQ(7, count);
}

// At twice the usual scale the list's pictures are twice as large, drawn
// from the same pictures: the release without its program's icon is red
// across the larger cell.
TEST_F(Configurator, AtTwiceTheScaleTheReleasePicturesAreTwiceAsLarge) {
  OneRelease({{L"Default", L""}});
  Init();
  // 192 is twice the usual 96 dots per inch. The object must be alive before Run, so that the
  // dialog builds its list at this scale, and until the dialog has closed.
  ZkScreenDpiForTest twice(192);
  UiPlay ui;
  int cx = 0, cy = 0, count = 0;
  std::vector<DWORD> at;  // the shown picture's pixels at its edge and its middle
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    CImageList* images = dlg->m_releaseList.GetImageList(LVSIL_SMALL);
    IMAGEINFO info{};
    // Leaving early keeps the sizes at 0, so the checks after Run fail instead of a null pointer
    // being followed.
    if (!images || !images->GetImageInfo(dlg->m_releaseList.TopNodeAt(0)->GetItem()->m_image, &info)) return IDCANCEL;
    ImageList_GetIconSize(images->GetSafeHandle(), &cx, &cy);
    count = images->GetImageCount();
    int w = 0, h = 0;
    const DWORD* px = ZkBitmapPixels(info.hbmImage, &w, &h);
    // The point (28, 28) lies beyond a picture of 16 by 16, so it has the right colour only when
    // the picture was really enlarged. If the bitmap is too small the point is left out, and the
    // shorter vector fails the comparison.
    for (int p : {28, 16})
      if (px && p < w && p < h) at.push_back(px[(size_t)p * w + p] & 0xFFFFFF);
    return IDCANCEL;
  });
  Run();
  EXPECT_EQ(32, cx);
  EXPECT_EQ(32, cy);
  // No program icon was added here, so the count is that of the strip alone.
  EXPECT_EQ(6, count);
  EXPECT_EQ((std::vector<DWORD>{0xC03030, 0xC03030}), at);
}

// The release is never opened: its profiles have no rows, yet the tick on the release must reach
// all three of them once OK is pressed.
TEST_F(Configurator, CheckingAClosedReleaseRegistersAllItsProfiles) {
  OneRelease({{L"A", L"FALSE"}, {L"B", L"FALSE"}, {L"C", L"FALSE"}});
  PluginFile(L"ZarnekCAD=100,Zarnek\r\n");
  Init();
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    CAcadReleaseList& list = dlg->m_releaseList;
    // A closed release takes one row, and the count checked after the click shows that ticking
    // does not open it.
    EXPECT_EQ(1, list.GetItemCount());  // closed
    EXPECT_FALSE(list.GetCheck(0));
    Click(list.GetSafeHwnd(), Mid(list.GetCheckRect(0)));
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_EQ(1, list.GetItemCount());
    return IDOK;
  });
  EXPECT_EQ(0, Run());
  const std::wstring profiles = std::wstring(L"Software\\Autodesk\\AutoCAD\\R17.1\\") + kAcad + L"\\Profiles\\";
  // Each profile began as "FALSE", so "TRUE" can only come from this run.
  for (const wchar_t* p : {L"A", L"B", L"C"}) EXPECT_EQ(L"TRUE", GetString(HKEY_CURRENT_USER, profiles + p, L"Fennrow")) << Utf8(p);
}

TEST_F(Configurator, ClearingAllLeavesTheMarkerOnTheFirstRelease) {
  install_.mkdir("Sys17x64");
  install_.mkdir("Sys16");
  Product(0, L"R16.2", L"ACAD-4001:804", {{L"P", L""}});
  Product(1, L"R17.1", kAcad, {{L"Q", L""}, {L"R", L""}});
  // The default starts on a profile of the second release, so clearing has to move the marker both
  // to another release and off a profile.
  DefaultStart(L"R");
  Init();
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    ZkPressButton(dlg, IDC_CLEAR_RELEASES);
    CAcadReleaseList& list = dlg->m_releaseList;
    for (int row = 0; row < list.GetItemCount(); row++) EXPECT_FALSE(list.GetCheck(row));
    EXPECT_EQ(kMarker, list.GetItemText(0, 1));
    // This is profile R, which held the marker before. It is read through its node, as the row may
    // not be shown.
    EXPECT_EQ(L"", list.TopNodeAt(1)->m_children[1]->GetItem()->GetColumnText(1));
    return IDOK;
  });
  Run();
  const AcadReleaseSet& set = SetupGlobeInfo()->m_releases;
  // The record behind the list must agree with it: the first release, with an empty profile,
  // meaning the release itself.
  EXPECT_EQ(set.m_records[0].releaseKey, set.m_defaultStart.releaseKey);
  EXPECT_EQ(L"", set.m_defaultStart.profileToStart);
  for (const auto& r : set.m_records)
    for (const auto& p : r.profiles) EXPECT_EQ(0, p.on);
}

TEST_F(Configurator, TheMarkerPickedForAProfileBecomesTheDefaultStart) {
  OneRelease({{L"Default", L""}, {L"Work", L""}});
  Init();
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    CAcadReleaseList& list = dlg->m_releaseList;
    // A click on the expand box opens the release. Row 0 is then the release, row 1 "Default" and
    // row 2 "Work".
    Click(list.GetSafeHwnd(), Mid(list.GetBoxRect(0)));
    EXPECT_EQ(3, list.GetItemCount());
    CRect cell;
    list.GetSubItemRect(2, 1, LVIR_BOUNDS, cell);
    // Clicking the marker cell brings up a drop-down as a child window of the list, found below by
    // its id.
    Click(list.GetSafeHwnd(), Mid(cell));
    HWND combo = ::GetDlgItem(list.GetSafeHwnd(), TREELIST_COMBO_ID);
    EXPECT_NE(nullptr, combo);
    // The first choice is the marker. A missing drop-down was already reported above, so the step
    // is skipped and the dialog can still close.
    if (combo) ZkComboPick(combo, 0);
    // Messages left by the pick are handled before the rows are read.
    ZkPumpMessages();
    EXPECT_EQ(kMarker, list.GetItemText(2, 1));
    // Only one row may hold the marker, so giving it to the profile must take it from the release.
    EXPECT_EQ(L"", list.GetItemText(0, 1));
    return IDOK;
  });
  Run();
  EXPECT_EQ(L"Work", SetupGlobeInfo()->m_releases.m_defaultStart.profileToStart);
  // The choice must reach the registry as well as the record in memory.
  EXPECT_EQ(L"Work", GetString(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD\\DefaultAcadProfile", L"Parameter", 0));
}

// --- the plug-in list -----------------------------------------------------------------------------

const wchar_t kPluginLines[] =
    L"Pravik.arx=2,核心\r\n"
    L"A.arx=1,甲\r\n"
    L"B.arx,shared.dll=0,乙\r\n"
    L"ZarnekCAD=100,Zarnek\r\n"
    L"C.lsp,shared.dll=1,丙\r\n"
    L"Fennrow.arx=101,加载器\r\n"
    L"D.arx=1,丁\r\n";

// Seven entries are in the file and four are shown: those with 2, 100 and 101 stay hidden. Row
// numbers therefore differ from line numbers, and a change to row 1 must land on the third line.
TEST_F(Configurator, HiddenEntriesAreNeverShownNorRewritten) {
  OneRelease({{L"Default", L""}});
  PluginFile(kPluginLines);
  Init();
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    EXPECT_EQ((std::vector<std::wstring>{L"甲+", L"乙-", L"丙+", L"丁+"}), Rows(dlg->m_pluginList));
    // Untick 甲 with the mouse on its check box, tick 乙 with Space.
    CRect r;
    dlg->m_pluginList.GetItemRect(0, &r);
    // Three pixels from the left edge hits the check box itself, unlike RowPoint.
    Click(dlg->m_pluginList.GetSafeHwnd(), CPoint(r.left + 3, (r.top + r.bottom) / 2));
    // This click only selects 乙; the Space that follows is what ticks it.
    Click(dlg->m_pluginList.GetSafeHwnd(), RowPoint(dlg->m_pluginList, 1));
    ZkPressKey(VK_SPACE);
    ZkPumpMessages();
    return IDOK;
  });
  Run();
  // Byte for byte: the hand-made file of what OK must write.
  const std::string expected =
      "Pravik.arx=2,\xBA\xCB\xD0\xC4\r\n"
      "A.arx=0,\xBC\xD7\r\n"
      "B.arx,shared.dll=1,\xD2\xD2\r\n"
      "ZarnekCAD=100,Zarnek\r\n"
      "C.lsp,shared.dll=1,\xB1\xFB\r\n"
      "Fennrow.arx=101,\xBC\xD3\xD4\xD8\xC6\xF7\r\n"
      "D.arx=1,\xB6\xA1\r\n";
  // Apart from the two switched digits, 1 to 0 for A.arx and 0 to 1 for B.arx, the file keeps its
  // order, hidden lines and captions.
  EXPECT_EQ(expected, PluginBytes());
}

TEST_F(Configurator, AnArxCommandListsTheModuleAndCopiesTheLibraryBesideIt) {
  struct Case {
    // The command decides the folders. For 32772 the module goes to Sys14 but its library to Sys,
    // while 32775 puts both in Sys17.
    UINT command;
    const char* moduleFolder;
    const char* dllFolder;
  } cases[] = {{32775, "Sys17", "Sys17"}, {32772, "Sys14", "Sys"}, {32773, "Sys15", "Sys"}, {32786, "Sys17x64", "Sys17x64"}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    OneRelease({{L"Default", L""}});
    PluginFile(kPluginLines);
    Init();
    DeployTempDir picked;
    picked.write("New.arx", "module");
    picked.write("dep.dll", "library");
    UiPlay ui;
    ui.Dialog([&](CStartOptionsDlg* dlg) {
      // The menu and the file dialog are answered inside this click, from the two answers queued
      // further down. The rows can be checked as soon as it returns.
      Click(dlg->m_pluginList.GetSafeHwnd(), RowPoint(dlg->m_pluginList, 2), ZkRight);
      EXPECT_EQ((std::vector<std::wstring>{L"甲+", L"乙-", L"New+", L"丙+", L"丁+"}), Rows(dlg->m_pluginList));
      return IDOK;
    });
    ui.Answer(static_cast<int>(c.command));  // the menu
    // Both files are picked at once, separated by a line feed.
    ui.Answer(IDOK, ZkFromUtf8(picked.file("New.arx") + "\n" + picked.file("dep.dll")));
    Run();
    const ZkPrompt* files = ui.LastOf(ZkPromptKind::FileDialog);
    ASSERT_NE(nullptr, files);
    for (const PluginAddCommand& a : PluginAddCommands()) {
      // The expected filter comes from the program's own command table, so the table and the file
      // dialog are checked against each other.
      if (a.id == c.command) EXPECT_EQ(a.filter, files->fields.at(L"filter"));
    }
    EXPECT_EQ("module", install_.read(std::string(c.moduleFolder) + "/New.arx")) << c.command;
    EXPECT_EQ("library", install_.read(std::string(c.dllFolder) + "/dep.dll")) << c.command;
    const std::string bytes = PluginBytes();
    // The entry goes right before the clicked C.lsp, after the hidden ZarnekCAD line. It is
    // ticked, and its caption is the file name without the extension.
    EXPECT_NE(std::string::npos, bytes.find("B.arx,shared.dll=0,\xD2\xD2\r\nZarnekCAD=100,Zarnek\r\nNew.arx=1,New\r\nC.lsp"));
    // The library is copied but gets no entry and is not added to the module's line.
    EXPECT_EQ(std::string::npos, bytes.find("dep"));
  }
}

TEST_F(Configurator, AddedFilesStandBeforeTheClickedEntryAndListedNamesAddNothing) {
  OneRelease({{L"Default", L""}});
  PluginFile(kPluginLines);
  // An older copy, whose name differs from the listed "C.lsp" only in case. The pick must replace
  // the file without adding a second entry.
  install_.write("Sys/c.LSP", "old");
  Init();
  DeployTempDir picked;
  picked.write("one.lsp", "1");
  picked.write("two.vlx", "2");
  picked.write("c.LSP", "new");  // listed as "C.lsp"
  picked.write("Lib.dll", "net");
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    Click(dlg->m_pluginList.GetSafeHwnd(), RowPoint(dlg->m_pluginList, 2), ZkRight);
    // A .NET assembly is listed; right click outside every row appends.
    CRect client;
    dlg->m_pluginList.GetClientRect(&client);
    // Three pixels above the bottom of the list, below the last of the four rows, so no entry is
    // clicked.
    Click(dlg->m_pluginList.GetSafeHwnd(), CPoint(20, client.bottom - 3), ZkRight);
    return IDOK;
  });
  // Answers go in pairs, a menu command and then the picked files, one pair for each right click
  // above.
  ui.Answer(32771);
  ui.Answer(IDOK, ZkFromUtf8(picked.file("one.lsp") + "\n" + picked.file("two.vlx") + "\n" + picked.file("c.LSP")));
  ui.Answer(32778);
  ui.Answer(IDOK, ZkFromUtf8(picked.file("Lib.dll")));
  Run();
  const std::string bytes = PluginBytes();
  // Picked as one, two, but listed as two, one: each file is put in at the clicked position, so
  // the later one comes to stand before the earlier. Files that are appended keep the order they
  // were picked in.
  EXPECT_NE(std::string::npos,
            bytes.find("ZarnekCAD=100,Zarnek\r\ntwo.vlx=1,two\r\none.lsp=1,one\r\nC.lsp,shared.dll=1,\xB1\xFB\r\n"))
      << bytes;
  EXPECT_NE(std::string::npos, bytes.find("D.arx=1,\xB6\xA1\r\nLib.dll=1,Lib\r\n")) << bytes;
  EXPECT_EQ(std::string::npos, bytes.find("c.LSP"));
  EXPECT_EQ("new", install_.read("Sys/c.LSP"));
  EXPECT_EQ("1", install_.read("Sys/one.lsp"));
  EXPECT_EQ("net", install_.read("Sys17/Lib.dll"));
  // The second menu came up outside the rows: no delete command.
  std::vector<const ZkPrompt*> menus;
  // The pointers into seen hold because the run is over and no further prompt is recorded.
  for (const ZkPrompt& p : ui.seen)
    if (p.kind == ZkPromptKind::Menu) menus.push_back(&p);
  ASSERT_EQ(2u, menus.size());
  auto offers = [](const ZkPrompt* p, int id) { return std::find(p->choices.begin(), p->choices.end(), id) != p->choices.end(); };
  EXPECT_TRUE(offers(menus[0], ID_DELETE_PLUGIN));
  EXPECT_FALSE(offers(menus[1], ID_DELETE_PLUGIN));
  EXPECT_TRUE(offers(menus[1], 32795));
}

TEST_F(Configurator, FailedCopiesAreToldOnceAfterTheCommandAndTheEntriesStand) {
  OneRelease({{L"Default", L""}});
  PluginFile(L"A.arx=1,A\r\n");
  // A folder already has the target's name, which makes the copy fail on purpose. The second one
  // shows that two failures still share one message.
  install_.mkdir("Sys/bad.lsp");  // a folder where the copy should go
  install_.mkdir("Sys/worse.fas");
  Init();
  DeployTempDir picked;
  picked.write("bad.lsp", "1");
  picked.write("worse.fas", "2");
  picked.write("good.vlx", "3");
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    CRect client;
    dlg->m_pluginList.GetClientRect(&client);
    Click(dlg->m_pluginList.GetSafeHwnd(), CPoint(20, client.bottom - 3), ZkRight);
    return IDOK;
  });
  ui.Answer(32771);
  ui.Answer(IDOK, ZkFromUtf8(picked.file("bad.lsp") + "\n" + picked.file("worse.fas") + "\n" + picked.file("good.vlx")));
  Run();
  // One message names both failed files and leaves out the one that was copied.
  const std::vector<std::wstring> messages = ui.Messages();
  ASSERT_EQ(1u, messages.size());
  EXPECT_NE(std::wstring::npos, messages[0].find(L"bad.lsp"));
  EXPECT_NE(std::wstring::npos, messages[0].find(L"worse.fas"));
  EXPECT_EQ(std::wstring::npos, messages[0].find(L"good.vlx"));
  EXPECT_EQ("3", install_.read("Sys/good.vlx"));
  // All three entries are written, in the order picked, although two of the files could not be
  // copied.
  EXPECT_EQ("A.arx=1,A\r\nbad.lsp=1,bad\r\nworse.fas=1,worse\r\ngood.vlx=1,good\r\n", PluginBytes());
}

TEST_F(Configurator, DeletingAPluginAsksTwiceAndKeepsFilesOthersName) {
  OneRelease({{L"Default", L""}});
  // B.arx and C.lsp both name shared.dll in this list, so deleting 乙 must leave that library where
  // it is.
  PluginFile(kPluginLines);
  install_.write("Sys17x64/B.arx", "b");
  install_.write("Sys/shared.dll", "s");
  install_.write("Sys17x64/D.arx", "d");
  Init();
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    Click(dlg->m_pluginList.GetSafeHwnd(), RowPoint(dlg->m_pluginList, 1), ZkRight);  // 乙
    // Row 2 held 丙 before. With 乙 gone the rows are 甲, 丙, 丁, so the same point now hits 丁.
    Click(dlg->m_pluginList.GetSafeHwnd(), RowPoint(dlg->m_pluginList, 2), ZkRight);  // 丁 now
    return IDCANCEL;
  });
  // The first deletion takes three answers: the command, yes to removing the entry, and yes to
  // removing its files. The second ends at its first question and takes two.
  ui.Answer(ID_DELETE_PLUGIN);
  ui.Answer(IDOK);
  ui.Answer(IDYES);
  ui.Answer(ID_DELETE_PLUGIN);
  ui.Answer(IDCANCEL);  // the first question: nothing changes
  const std::string before = PluginBytes();
  Run();
  const std::string bPath = ZkToUtf8(std::wstring(SetupGlobeInfo()->m_installFolder.GetString())) + "Sys17x64\\B.arx";
  const std::vector<std::wstring> messages = ui.Messages();
  ASSERT_EQ(3u, messages.size());
  EXPECT_EQ(L"确定删除 [乙, B.arx,shared.dll] 插件吗?", messages[0]);
  // Only B.arx is offered for deletion, since shared.dll is still named by another entry.
  EXPECT_EQ(L"删除插件对应的\n" + ZkFromUtf8(bPath) + L"\n文件吗?", messages[1]);
  EXPECT_EQ(L"确定删除 [丁, D.arx] 插件吗?", messages[2]);
  // The file goes as soon as the question is answered, even though the dialog is cancelled
  // afterwards. The list file is written only on OK.
  EXPECT_FALSE(std::filesystem::exists(install_.file("Sys17x64/B.arx")));
  EXPECT_TRUE(std::filesystem::exists(install_.file("Sys/shared.dll")));
  EXPECT_TRUE(std::filesystem::exists(install_.file("Sys17x64/D.arx")));
  EXPECT_EQ(before, PluginBytes());  // Cancel: the list file as it was
}

// X.arx is listed but no such file was written, so there is no path to name. The second question
// then comes with an empty line in the middle.
TEST_F(Configurator, DeletingAnEntryWithoutFilesStillAsksTheSecondQuestion) {
  OneRelease({{L"Default", L""}});
  PluginFile(L"X.arx=1,X\r\n");
  Init();
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    Click(dlg->m_pluginList.GetSafeHwnd(), RowPoint(dlg->m_pluginList, 0), ZkRight);
    // The row is gone once the click returns, since both questions were answered within it.
    EXPECT_EQ(0, dlg->m_pluginList.GetCount());
    return IDOK;
  });
  ui.Answer(ID_DELETE_PLUGIN);
  ui.Answer(IDOK);
  ui.Answer(IDYES);
  Run();
  const std::vector<std::wstring> messages = ui.Messages();
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ(L"删除插件对应的\n\n文件吗?", messages[1]);
  // With its only entry deleted, OK leaves the list file empty.
  EXPECT_EQ("", PluginBytes());
}

TEST_F(Configurator, CaptionEditsAreKeptOrDiscarded) {
  struct Case {
    const char* how;
    const wchar_t* typed;
    // The expected row after the edit, with its tick state. Enter, loss of focus and scrolling
    // keep the typed text; Escape alone brings back 乙.
    const wchar_t* row1;
  } cases[] = {
      {"enter", L"乙改", L"乙改-"}, {"escape", L"乙改", L"乙-"}, {"focus", L"新名", L"新名-"},
      {"scroll", L"滚动", L"滚动-"}, {"same", L"乙", L"乙-"},   {"dblclick", L"双击", L"双击-"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    OneRelease({{L"Default", L""}});
    PluginFile(kPluginLines);
    Init();
    UiPlay ui;
    std::vector<std::wstring> rows;
    bool dialogStayed = false;
    ui.Dialog([&](CStartOptionsDlg* dlg) {
      CPluginCheckListBox& list = dlg->m_pluginList;
      Click(list.GetSafeHwnd(), RowPoint(list, 1));
      const std::string how = c.how;
      // Two ways to open the editor: a double click on the caption, or Insert on the selected row.
      if (how == "dblclick") {
        ZkDoubleClick(list.GetSafeHwnd(), RowPoint(list, 1).x, RowPoint(list, 1).y);
      } else {
        ZkPressKey(VK_INSERT);
        ZkPumpMessages();
      }
      CCaptionEdit* edit = list.GetCaptionEdit();
      EXPECT_NE(nullptr, edit) << c.how;
      // Leaves rows empty, so the size assertion after Run stops the test for this case.
      if (!edit) return IDCANCEL;
      EXPECT_EQ(1, list.GetEditedRow());
      ZkEnterText(edit->GetSafeHwnd(), c.typed);
      if (how == "enter" || how == "dblclick" || how == "same") ZkPressKey(VK_RETURN);
      else if (how == "escape") ZkPressKey(VK_ESCAPE);
      else if (how == "focus") Click(dlg->m_releaseList.GetSafeHwnd(), CPoint(5, 5));
      else if (how == "scroll") list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
      ZkPumpMessages();
      // The editor must be gone and the edited row back at -1 before the rows are read, whichever
      // way the edit ended.
      EXPECT_EQ(nullptr, list.GetCaptionEdit()) << c.how;
      EXPECT_EQ(-1, list.GetEditedRow());
      rows = Rows(list);
      dialogStayed = ::IsWindowVisible(dlg->GetSafeHwnd()) != FALSE;
      return IDOK;
    });
    Run();
    ASSERT_EQ(4u, rows.size()) << c.how;
    EXPECT_EQ(c.row1, rows[1]) << c.how;
    EXPECT_EQ(L"丙+", rows[2]) << c.how;
    EXPECT_TRUE(dialogStayed) << c.how;  // Enter and Escape ended the edit, not the dialog
    // Drops the tick sign from the expected row: "乙改-" gives the caption 乙改 as it must stand in
    // the file.
    const std::string caption = Gbk(std::wstring(c.row1, wcslen(c.row1) - 1));
    // The entry keeps its files, its 0 and its place before the hidden ZarnekCAD line, so only the
    // caption has changed.
    EXPECT_NE(std::string::npos, PluginBytes().find("B.arx,shared.dll=0," + caption + "\r\nZarnekCAD")) << c.how;
  }
}

// --- the dialog -----------------------------------------------------------------------------------

TEST_F(Configurator, SwitchesComeFromTheProductKey) {
  struct Case {
    // The values do not all read the same way. OpenScript chooses the script mode only with "1".
    // OpenQnf and OpenMni clear their box with "1", and any other value here, or none, leaves it
    // ticked. OpenExe clears its box only with "0".
    const wchar_t *script, *qnf, *mni, *exe;  // nullptr: absent
    int openMode, associateScript, associateMenu, runOutside;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, 0, 1, 1, 1},
      {L"-1", L"1", L"1", L"", 0, 0, 0, 1},
      {L"1", L"0", L"2", L"1", 1, 1, 1, 1},
      {L"0", L"", L"", L"0", 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // Without this program the script switches would be disabled, as the next test shows.
    install_.write("Sys/Ostrevin.exe", "x");
    const std::wstring key = L"Software\\Zarnek\\ZarnekCAD";
    if (c.script) SetString(HKEY_LOCAL_MACHINE, key, L"OpenScript", c.script, 0);
    if (c.qnf) SetString(HKEY_LOCAL_MACHINE, key, L"OpenQnf", c.qnf, 0);
    if (c.mni) SetString(HKEY_LOCAL_MACHINE, key, L"OpenMni", c.mni, 0);
    if (c.exe) SetString(HKEY_LOCAL_MACHINE, key, L"OpenExe", c.exe, 0);
    Init();
    UiPlay ui;
    std::vector<int> seen;
    ui.Dialog([&](CStartOptionsDlg* dlg) {
      // The order matches the expected vector below. The last two, start now and copy fonts, are
      // not read from these values and come up cleared in each case.
      seen = {dlg->IsDlgButtonChecked(IDC_OPEN_SCRIPT) ? 1 : 0, static_cast<int>(dlg->IsDlgButtonChecked(IDC_ASSOCIATE_QNF)),
              static_cast<int>(dlg->IsDlgButtonChecked(IDC_ASSOCIATE_MNI)), static_cast<int>(dlg->IsDlgButtonChecked(IDC_RUN_OUTSIDE)),
              static_cast<int>(dlg->IsDlgButtonChecked(IDC_START_NOW)), static_cast<int>(dlg->IsDlgButtonChecked(IDC_COPY_FONTS))};
      return IDCANCEL;
    });
    Run();
    EXPECT_EQ((std::vector<int>{c.openMode, c.associateScript, c.associateMenu, c.runOutside, 0, 0}), seen)
        << Utf8(c.script ? c.script : L"-");
  }
}

TEST_F(Configurator, MissingScriptProgramAndHelpFileHideAndDisable) {
  for (bool present : {false, true}) {
    TearDown();
    SetUp();
    if (present) {
      install_.write("Sys/Ostrevin.exe", "x");
      install_.write("HELP/Zarnek.chm", "x");
    }
    Init();
    UiPlay ui;
    std::map<int, std::pair<bool, bool>> state;  // id -> visible, enabled
    ui.Dialog([&](CStartOptionsDlg* dlg) {
      for (int id : {IDC_SCRIPT_PROGRAM, IDC_HELP_BUTTON, IDC_ASSOCIATE_QNF, IDC_ASSOCIATE_MNI, IDC_RUN_OUTSIDE,
                     IDC_OPEN_PARAMETERS, IDC_OPEN_SCRIPT, IDC_COPY_FONTS, IDC_PLACEHOLDER}) {
        HWND h = ::GetDlgItem(dlg->GetSafeHwnd(), id);
        // Reads the control's own style bit. IsWindowVisible would also depend on whether its
        // parents are shown.
        state[id] = {(::GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0, ::IsWindowEnabled(h) != FALSE};
      }
      CRect place, list;
      ::GetWindowRect(::GetDlgItem(dlg->GetSafeHwnd(), IDC_PLACEHOLDER), &place);
      dlg->m_releaseList.GetWindowRect(&list);
      // The release list must cover exactly the rectangle of the hidden placeholder, which only
      // marks its position in the dialog.
      EXPECT_EQ(place, list);
      return IDCANCEL;
    });
    Run();
    EXPECT_EQ(present, state[IDC_SCRIPT_PROGRAM].first);
    EXPECT_EQ(present, state[IDC_HELP_BUTTON].first);
    for (int id : {IDC_ASSOCIATE_QNF, IDC_ASSOCIATE_MNI, IDC_RUN_OUTSIDE, IDC_OPEN_PARAMETERS, IDC_OPEN_SCRIPT})
      EXPECT_EQ(present, state[id].second) << id;
    // Copying fonts does not need the script program, so it stays enabled in both rounds.
    EXPECT_TRUE(state[IDC_COPY_FONTS].second);
    EXPECT_FALSE(state[IDC_PLACEHOLDER].first);
  }
}

TEST_F(Configurator, HelpGoesToTheOpenerOrSaysItIsMissing) {
  Init();
  ShellLog shell;
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    ZkPressKey(VK_F1);
    ZkPumpMessages();
    // Written while the dialog is open, so the second F1 succeeds only if the file is looked for
    // at each key press.
    install_.write("HELP/Zarnek.chm", "x");
    ZkPressKey(VK_F1);
    ZkPumpMessages();
    ZkPressButton(dlg, IDC_LOGO);
    return IDCANCEL;
  });
  Run();
  ASSERT_EQ(1u, ui.Messages().size());
  EXPECT_NE(std::wstring::npos, ui.Messages()[0].find(L"帮助文件"));
  // The first F1 gave a message and no shell call. The two calls are the help file and then the
  // web site behind the logo.
  ASSERT_EQ(2u, shell.calls.size());
  EXPECT_EQ(ZkFromUtf8(install_.native()) + L"/HELP\\Zarnek.chm", shell.calls[0].call.file);
  EXPECT_EQ(CStartOptionsDlg::GetMakerWebSite().GetString(), shell.calls[1].call.file);
  EXPECT_EQ(SW_SHOWMAXIMIZED, shell.calls[1].call.show);
}

// The captions fit their controls as on Windows, where the dialog's units
// follow its font: check boxes and radio buttons beside their box, buttons
// and labels within their own width.
TEST_F(Configurator, CaptionsFitTheirControls) {
  Init();
  UiPlay ui;
  // Negative room means the caption is cut off.
  std::map<std::wstring, int> room;  // pixels to spare, by caption
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    for (CWnd* c = dlg->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
      CString text;
      c->GetWindowText(text);
      wchar_t cls[32] = L"";
      ::GetClassNameW(c->GetSafeHwnd(), cls, 32);
      const DWORD style = c->GetStyle();
      const DWORD type = style & BS_TYPEMASK;
      const bool button = wcscmp(cls, L"Button") == 0, label = wcscmp(cls, L"Static") == 0;
      // Leaves out controls without text, classes other than buttons and labels, group boxes, and
      // buttons that show a picture in place of their caption.
      if (text.IsEmpty() || !(button || label) || (button && (type == BS_GROUPBOX || (style & BS_BITMAP)))) continue;
      const bool beside = button && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON;
      CClientDC dc(c);
      // The text is measured in the control's own font; a new device context would use the system
      // font. The old font goes back in before the context is released.
      CFont* old = dc.SelectObject(c->GetFont());
      const CSize size = dc.GetTextExtent(text);
      dc.SelectObject(old);
      CRect client;
      c->GetClientRect(&client);
      // a box and the gap after it take 17 pixels
      room[text.GetString()] = client.Width() - (beside ? 17 : 2) - size.cx;
    }
    return IDCANCEL;
  });
  EXPECT_EQ(0, Run());
  for (const wchar_t* caption : {L"关联菜单文件(.mni)", L"脱离 AutoCAD 执行", L"将包内型文件拷贝到 CAD", L"立即启动",
                                 L"参数窗口", L"请选择 AutoCAD 版本及加载的插件", L"Quennit编译器", L"确 定", L"全 选"}) {
    // Must come before the lookup below: asking the map for a missing caption would create an
    // entry of 0, and that would pass.
    ASSERT_EQ(1u, room.count(caption)) << ZkToUtf8(caption);
    EXPECT_GE(room[caption], 0) << ZkToUtf8(caption);
  }
}

TEST_F(Configurator, EnterAndEscapeLeaveTheDialogOpen) {
  OneRelease({{L"Default", L""}});
  PluginFile(kPluginLines);
  Init();
  // Taken after Init, so the later comparison shows only what the dialog itself wrote.
  const auto before = Snapshot();
  UiPlay ui;
  int rounds = 0;
  // Each round presses a key and answers 0: the dialog is asked again while it stays.
  for (UINT vk : {VK_RETURN, VK_ESCAPE}) {
    // The key is captured by value, as the handler runs long after this loop has ended.
    ui.Dialog([&, vk](CStartOptionsDlg* dlg) {
      rounds++;
      dlg->m_releaseList.SetFocus();
      ZkPressKey(vk);
      ZkPumpMessages();
      return 0;
    });
  }
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    rounds++;
    // An open drop-down takes Escape for itself.
    CAcadReleaseList& list = dlg->m_releaseList;
    CRect cell;
    list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
    // This opens the marker's drop-down. Escape must then close that and go no further.
    Click(list.GetSafeHwnd(), Mid(cell));
    EXPECT_NE(nullptr, ::GetDlgItem(list.GetSafeHwnd(), TREELIST_COMBO_ID));
    ZkPressKey(VK_ESCAPE);
    ZkPumpMessages();
    EXPECT_EQ(nullptr, ::GetDlgItem(list.GetSafeHwnd(), TREELIST_COMBO_ID));
    return 0;
  });
  // The three handlers all answer 0, so this fourth answer is what finally closes the dialog.
  ui.Answer(IDCANCEL);
  EXPECT_EQ(0, Run());
  EXPECT_EQ(3, rounds);
  EXPECT_EQ(Lines(before), Lines(Snapshot()));  // Cancel wrote nothing
  EXPECT_EQ(Gbk(kPluginLines), PluginBytes());
}

TEST_F(Configurator, OkWritesTheListAndRegistersThenStartsTheHostWhenAsked) {
  OneRelease({{L"Default", L"FALSE"}, {L"Work", L"FALSE"}});
  DefaultStart(L"Work");
  PluginFile(L"A.arx=1,甲\r\nZarnekCAD=100,Zarnek\r\n");
  install_.write("Sys/Ostrevin.exe", "x");
  Init();
  ShellLog shell;
  // Makes the log note this profile's switch at the moment the program is started.
  shell.probeKey = std::wstring(L"Software\\Autodesk\\AutoCAD\\R17.1\\") + kAcad + L"\\Profiles\\Work";
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    // Ticks both profiles and also moves the default from "Work" to the release itself, which is
    // why the profile argument checked below is empty.
    ZkPressButton(dlg, IDC_SELECT_ALL_RELEASES);  // the first release becomes the default
    ZkPressButton(dlg, IDC_OPEN_SCRIPT);
    ZkPressButton(dlg, IDC_ASSOCIATE_MNI);       // off
    ZkPressButton(dlg, IDC_START_NOW);
    // Ticking the start box must start nothing by itself; that waits for OK.
    EXPECT_TRUE(shell.calls.empty());
    return IDOK;
  });
  EXPECT_EQ(0, Run());
  const std::wstring product = L"Software\\Zarnek\\ZarnekCAD";
  EXPECT_EQ(L"1", GetString(HKEY_LOCAL_MACHINE, product, L"OpenScript", 0));
  EXPECT_EQ(L"0", GetString(HKEY_LOCAL_MACHINE, product, L"OpenQnf", 0));
  // Stored the other way round: the cleared box is written as "1", while the box left ticked gives
  // OpenQnf a "0".
  EXPECT_EQ(L"1", GetString(HKEY_LOCAL_MACHINE, product, L"OpenMni", 0));
  EXPECT_EQ(L"(none)", GetString(HKEY_CLASSES_ROOT, L".mni\\shell\\open\\command", L"", 0));
  EXPECT_EQ(L"TRUE", GetString(HKEY_CURRENT_USER, shell.probeKey, L"Fennrow"));
  EXPECT_EQ("A.arx=1,\xBC\xD7\r\nZarnekCAD=100,Zarnek\r\n", PluginBytes());
  ASSERT_EQ(1u, shell.calls.size());
  const ZkShellCallW& call = shell.calls[0].call;
  EXPECT_EQ(L"TRUE", shell.calls[0].profileSwitch);  // registered before the start
  EXPECT_EQ(ZkFromUtf8(AcadFolder(L"R17.1", 1)) + L"\\acad.exe", call.file);
  // The empty profile must still be passed as an argument of its own after /p, not dropped from
  // the command line.
  EXPECT_EQ((std::vector<std::wstring>{L"/p", L""}), ZkSplitCommandLine(call.parameters, false));
  EXPECT_EQ(ZkFromUtf8(AcadFolder(L"R17.1", 1)), call.directory);
}

// The start box is ticked but no product is registered, so OK has no program to run and must make
// no shell call.
TEST_F(Configurator, StartNowWithoutAReleaseStartsNothing) {
  install_.write("Sys/Ostrevin.exe", "x");
  Init();
  ShellLog shell;
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    ZkPressButton(dlg, IDC_START_NOW);
    return IDOK;
  });
  Run();
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(Configurator, TheScriptProgramGetsTheSampleAsSeparateArguments) {
  install_.write("Sys/Ostrevin.exe", "x");
  Init();
  ShellLog shell;
  UiPlay ui;
  ui.Dialog([&](CStartOptionsDlg* dlg) {
    ZkPressButton(dlg, IDC_SCRIPT_PROGRAM);
    ZkPressButton(dlg, IDC_VIEW_FONTS);
    return IDCANCEL;
  });
  Run();
  ASSERT_EQ(2u, shell.calls.size());
  const CString support = SetupGlobeInfo()->GetSupportFolder();
  // The path must come back from the split as a single argument after /p, whatever the support
  // folder's name contains.
  EXPECT_EQ((std::vector<std::wstring>{L"/p", std::wstring(support.GetString()) + L"Sample\\机械冲头.qnf"}),
            ZkSplitCommandLine(shell.calls[0].call.parameters, false));
  // The view button hands the fonts folder itself to the shell, not a program with arguments.
  EXPECT_EQ(std::wstring(SetupGlobeInfo()->GetShxFontsFolder().GetString()), shell.calls[1].call.file);
}
}  // namespace
