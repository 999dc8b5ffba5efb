// Which accelerator a key meets on its way through the message loop: the
// windows' tables innermost first, the main window's last for a window outside
// it, none of a modal dialog's owner; and a key no table has reaches the
// focused window once.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkkeys.h>
#include <zkwin.h>

#include <initializer_list>
#include <vector>

namespace {

HACCEL Table(std::initializer_list<ACCEL> entries) {
  std::vector<ACCEL> v(entries);
  return CreateAcceleratorTableW(v.data(), (int)v.size());
}

bool Modifier(WPARAM vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

// A frame that keeps the commands its keys gave, counts the key-downs
// offered to its pre-translation and notes each key message offered, with
// the kinds of key its class says it translates itself.
class CKeyFrame : public CFrameWnd {
 public:
  explicit CKeyFrame(UINT ownKeys = WF_OWNKEYDOWNS) {
    m_bAutoDelete = FALSE;  // the test owns it
    m_nFlags |= ownKeys;
  }
  std::vector<UINT> commands, kinds;
  int offered = 0;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN && !Modifier(pMsg->wParam)) ++offered;
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && !Modifier(pMsg->wParam))
      kinds.push_back(pMsg->message);
    return CFrameWnd::PreTranslateMessage(pMsg);
  }
};

// The focused window: counts its keys and characters, and may have a table of
// its own as the text editor's view has.
class CKeyTarget : public CWnd {
 public:
  HACCEL table = nullptr;
  std::vector<UINT> commands;
  int downs = 0, chars = 0;
  HACCEL GetDefaultAccelerator() override { return table; }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (table && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
        ::TranslateAcceleratorW(m_hWnd, table, pMsg))
      return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN && !Modifier(wParam)) ++downs;
    if (message == WM_CHAR) ++chars;
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  bool Make(CWnd* parent) {
    return CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 40, 20), parent,
                    1) != FALSE;
  }
};

class AcceleratorTest : public ::testing::Test {
 protected:
  CWinApp app{L"AcceleratorTest"};
  void SetUp() override { ZkResetInput(); }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    ZkResetInput();
  }
  static bool MakeFrame(CKeyFrame& f, CWnd* parent, HACCEL table) {
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    if (!f.Create(NULL, L"keys", style, CRect(0, 0, 300, 200), parent)) return false;
    f.m_hAccelTable = table;
    return true;
  }
};

// The editor's view inside the editor's frame inside the host's frame: the
// innermost table that has the key takes it, the others never see it.
TEST_F(AcceleratorTest, TheInnermostTableWithTheKeyTakesIt) {
  const BYTE C = FVIRTKEY | FCONTROL, V = FVIRTKEY;
  CKeyFrame outer, inner;
  CKeyTarget view;
  ASSERT_TRUE(MakeFrame(outer, nullptr, Table({{C, 'O', 101}, {V, VK_F5, 102}, {C, 'P', 103}})));
  ASSERT_TRUE(MakeFrame(inner, &outer, Table({{C, 'O', 201}, {C, 'I', 202}, {C, 'P', 203}})));
  ASSERT_TRUE(view.Make(&inner));
  view.table = Table({{C, 'P', 301}});
  view.SetFocus();
  struct Case {
    const char* name;
    UINT vk, mods;
    std::vector<UINT> outer, inner, view;
    int dispatched;
  };
  const Case cases[] = {
      {"a key both frames have goes to the inner frame", 'O', MK_CONTROL, {}, {201}, {}, 0},
      {"a key only the outer frame has goes to it", VK_F5, 0, {102}, {}, {}, 0},
      {"a key only the inner frame has goes to it", 'I', MK_CONTROL, {}, {202}, {}, 0},
      {"the focused window's own table comes before both frames'", 'P', MK_CONTROL, {}, {}, {301}, 0},
      {"the modifiers must match", 'O', MK_SHIFT, {}, {}, {}, 1},
  };
  for (const Case& c : cases) {
    outer.commands.clear();
    inner.commands.clear();
    view.commands.clear();
    view.downs = 0;
    ZkPressKey(c.vk, c.mods);
    EXPECT_EQ(c.outer, outer.commands) << c.name;
    EXPECT_EQ(c.inner, inner.commands) << c.name;
    EXPECT_EQ(c.view, view.commands) << c.name;
    EXPECT_EQ(c.dispatched, view.downs) << c.name;
  }
  // Asked directly, as before, a window still translates with its own table.
  MSG m{inner.m_hWnd, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_FALSE(inner.PreTranslateMessage(&m));
  EXPECT_TRUE(outer.PreTranslateMessage(&m));
  EXPECT_EQ(std::vector<UINT>{102}, outer.commands);
  view.DestroyWindow();
  inner.DestroyWindow();
  outer.DestroyWindow();
}

// A window of its own beside the main window (the script editor beside the
// host's frame) reaches the main window's table after its own; a window in
// the main window offers its keys to the main window once.
TEST_F(AcceleratorTest, TheMainWindowsTableComesLastAndOnce) {
  const BYTE C = FVIRTKEY | FCONTROL;
  CKeyFrame main, editor;
  CKeyTarget inEditor, inMain;
  ASSERT_TRUE(MakeFrame(main, nullptr, Table({{C, 'M', 401}, {C, 'E', 402}})));
  ASSERT_TRUE(MakeFrame(editor, nullptr, Table({{C, 'E', 501}})));
  app.m_pMainWnd = &main;
  ASSERT_TRUE(inEditor.Make(&editor));
  ASSERT_TRUE(inMain.Make(&main));
  inEditor.SetFocus();
  ZkPressKey('E', MK_CONTROL);
  ZkPressKey('M', MK_CONTROL);
  EXPECT_EQ(std::vector<UINT>{501}, editor.commands);
  EXPECT_EQ(std::vector<UINT>{401}, main.commands);
  main.commands.clear();
  main.offered = 0;
  inMain.SetFocus();
  ZkPressKey('A');
  EXPECT_EQ(1, main.offered);
  EXPECT_TRUE(main.commands.empty());
  inMain.DestroyWindow();
  inEditor.DestroyWindow();
  editor.DestroyWindow();
  main.DestroyWindow();
}

// A key on its way is offered only to the windows that translate that kind
// of key themselves; a window that says nothing still has its table
// searched, so its accelerators work without its being asked.
TEST_F(AcceleratorTest, AKeyIsOfferedOnlyToWindowsThatTranslateThatKindOfKey) {
  CKeyFrame outer(WF_OWNKEYS), downs(WF_OWNKEYDOWNS), plain(0);
  CKeyTarget target;
  ASSERT_TRUE(MakeFrame(outer, nullptr, nullptr));
  ASSERT_TRUE(MakeFrame(downs, &outer, nullptr));
  ASSERT_TRUE(MakeFrame(plain, &downs, Table({{FVIRTKEY | FCONTROL, 'P', 901}})));
  app.m_pMainWnd = &outer;
  ASSERT_TRUE(target.Make(&plain));
  target.SetFocus();
  ZkPressKey('A');
  EXPECT_EQ(1, target.downs);
  EXPECT_EQ(1, target.chars);
  EXPECT_EQ((std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}), outer.kinds) << "every key, once";
  EXPECT_EQ(std::vector<UINT>{WM_KEYDOWN}, downs.kinds) << "the key-down only";
  EXPECT_TRUE(plain.kinds.empty()) << "a window without keys of its own is not asked";
  ZkPressKey('P', MK_CONTROL);
  EXPECT_EQ(std::vector<UINT>{901}, plain.commands) << "its table still has the key";
  EXPECT_EQ(1, target.downs);
  target.DestroyWindow();
  plain.DestroyWindow();
  downs.DestroyWindow();
  outer.DestroyWindow();
}

// A key no table has reaches the focused window once, as one key-down and one
// character, wherever the tables on its way sit.
TEST_F(AcceleratorTest, AKeyWithNoAcceleratorReachesTheFocusedWindowOnce) {
  const BYTE C = FVIRTKEY | FCONTROL;
  CKeyFrame main, outer, inner;
  CKeyTarget target;
  ASSERT_TRUE(MakeFrame(main, nullptr, Table({{C, 'A', 601}, {FVIRTKEY, VK_F6, 602}})));
  ASSERT_TRUE(MakeFrame(outer, nullptr, Table({{C, 'A', 701}})));
  ASSERT_TRUE(MakeFrame(inner, &outer, Table({{FVIRTKEY | FSHIFT, 'A', 801}})));
  app.m_pMainWnd = &main;
  ASSERT_TRUE(target.Make(&inner));
  target.SetFocus();
  ZkPressKey('A');
  EXPECT_EQ(1, target.downs);
  EXPECT_EQ(1, target.chars);
  EXPECT_TRUE(main.commands.empty() && outer.commands.empty() && inner.commands.empty());
  target.DestroyWindow();
  inner.DestroyWindow();
  outer.DestroyWindow();
  main.DestroyWindow();
}

// A modal dialog's keys are its own even where the dialog lets a key pass its
// dialog manager (editors that keep Esc and Enter for the focused control):
// the owner's table, which has the key, does not take it.
const UINT kKeyDialog = 9410;
class CPassingDialog : public CDialog {
 public:
  CPassingDialog() : CDialog(kKeyDialog) {}
  CKeyTarget target;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    target.Make(this);
    target.SetFocus();
    return FALSE;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return FALSE;
    return CDialog::PreTranslateMessage(pMsg);
  }
};

TEST_F(AcceleratorTest, AModalDialogsKeysAreNotTakenByItsOwnersAccelerators) {
  ZkDlgTemplate t(kKeyDialog, L"Keys", 0, 0, 120, 60);
  t.PushButton(L"Cancel", IDCANCEL, 60, 40, 50, 14);
  AfxRegisterDialog(nullptr, t);
  CKeyFrame main;
  ASSERT_TRUE(MakeFrame(main, nullptr,
                        Table({{FVIRTKEY, VK_ESCAPE, 901}, {FVIRTKEY, VK_RETURN, 902}, {FVIRTKEY | FCONTROL, 'O', 903}})));
  app.m_pMainWnd = &main;
  main.SetFocus();
  CPassingDialog dlg;
  int escapes = -1, returns = -1;
  std::vector<UINT> ownerDuring;
  ZkAnswerer before = ZkSetAnswerer([&](const ZkPrompt& p) {
    if (p.kind == ZkPromptKind::Dialog && dlg.target.GetSafeHwnd()) {
      ZkPressKey(VK_ESCAPE);
      escapes = dlg.target.downs;
      ZkPressKey(VK_RETURN);
      returns = dlg.target.downs - escapes;
      ZkPressKey('O', MK_CONTROL);
      ownerDuring = main.commands;
    }
    return ZkAnswer{IDCANCEL, L""};
  });
  dlg.DoModal();
  ZkSetAnswerer(before);
  EXPECT_EQ(1, escapes) << "Esc reached the dialog's focused control";
  EXPECT_EQ(1, returns) << "Enter reached the dialog's focused control";
  EXPECT_TRUE(ownerDuring.empty()) << "the owner took " << ownerDuring.size() << " of the dialog's keys";
  // Back with the main window, its table takes the same key.
  main.SetFocus();
  ZkPressKey(VK_ESCAPE);
  EXPECT_EQ(std::vector<UINT>{901}, main.commands);
  main.DestroyWindow();
}

}  // namespace
