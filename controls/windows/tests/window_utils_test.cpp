// Window utilities: hot-key texts against synthetic key states, showing and
// full-screening windows, combo and list helpers, font lists and the text
// conversions between dialogs and CAD.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <afxcmn.h>
#include <afxwin.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "WndOpr.h"
#include "font_kinds.h"
#include "source_dir.h"
#include "zktext.h"
#include "test_folder.h"

namespace {

// The test font set (one CJK, one sans and one mono face) before any font
// is loaded in this program.
const bool kTestFonts = [] {
  // The lambda runs while namespace-scope objects are initialised, ahead of the test bodies.
  // Fontconfig reads FONTCONFIG_FILE when it loads its configuration, so setting the variable
  // inside a test could come too late. The final 1 replaces a value already in the environment,
  // which keeps a developer's own setup out of the results.
  std::string conf = zkTestSourceDir() + "/platform/mfc/tests/data/fonts.conf";
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  return true;
}();

// Scope guard for the synthetic keyboard, whose state is global to the program. It clears the
// state before pressing its keys and again on destruction, so a block neither inherits held keys
// nor leaves any to the next one, even when an ASSERT returns early.
struct HeldKeys {
  explicit HeldKeys(std::initializer_list<UINT> keys) {
    ZkResetInput();
    for (UINT k : keys) ZkKeyDown(k);
  }
  ~HeldKeys() { ZkResetInput(); }
};

TEST(HotKeys, TextsMatchTheKeyAndExactlyTheModifiersHeld) {
  // `held` is what the keyboard reports as down and `key` is the code passed as the one struck;
  // the two are independent, so the struck key need not be held. The modifiers named must equal
  // those held: "Ctrl+Q" fails both with nothing down and with Ctrl and Shift down.
  const struct {
    const wchar_t* text;
    std::vector<UINT> held;
    UINT key;
    int match;
  } cases[] = {
      {L"Ctrl+Shift+Q", {VK_CONTROL, VK_SHIFT}, 'Q', TRUE},
      {L" ctrl + shift + q ", {VK_CONTROL, VK_SHIFT}, 'Q', TRUE},
      {L"ctrl+q", {VK_CONTROL}, 'Q', TRUE},       // a lower-case letter names its key
      {L"ctrl+q", {VK_CONTROL}, VK_F2, FALSE},    // not the code of its lower case
      {L"Ctrl+Shift+Q", {VK_CONTROL}, 'Q', FALSE},
      {L"Ctrl+Q", {VK_CONTROL, VK_SHIFT}, 'Q', FALSE},
      {L"Ctrl+Q", {}, 'Q', FALSE},
      {L"Q", {}, 'Q', TRUE},
      {L"Q", {}, 'W', FALSE},
      {L"Ctrl + 1", {VK_CONTROL}, '1', TRUE},
      {L"Ctrl + 1", {VK_CONTROL}, VK_NUMPAD1, TRUE},  // the keypad digit
      {L"Ctrl + 1", {VK_CONTROL, VK_SHIFT}, '1', FALSE},
      {L"Ctrl + 1", {}, '1', FALSE},
      {L"alt+shift+5", {VK_MENU, VK_SHIFT}, '5', TRUE},
      {L"alt+shift+5", {VK_MENU, VK_SHIFT, VK_CONTROL}, '5', FALSE},
      {L"F2", {}, VK_F2, TRUE},
      {L"shift+f12", {VK_SHIFT}, VK_F12, TRUE},
      {L"f24", {}, (VK_F1 + 23), TRUE},
      {L"f25", {}, (VK_F1 + 23), FALSE},
      {L"f1", {}, 'F', FALSE},
      // Side keys: the generic name is needed, a side name may stand with it.
      {L"ctrl+lctrl+A", {VK_LCONTROL}, 'A', TRUE},
      {L"ctrl+A", {VK_RCONTROL}, 'A', TRUE},
      {L"lctrl+A", {VK_LCONTROL}, 'A', FALSE},
      {L"ctrl+rctrl+A", {VK_LCONTROL}, 'A', TRUE},  // the generic name covers the left key
      {L"rctrl+A", {}, 'A', FALSE},                 // a side name of a key that is up
      {L"lshift+A", {}, 'A', FALSE},
      {L"ralt+A", {}, 'A', FALSE},
      {L"", {}, 'A', FALSE},
      {L" + + ", {}, 'A', FALSE},
      {L"ctrl", {VK_CONTROL}, VK_CONTROL, FALSE},
  };
  for (const auto& c : cases) {
    // The guard lives inside the loop body, so each row starts from an empty keyboard. A vector
    // cannot feed the initializer_list constructor, hence the separate loop that presses the row's
    // keys.
    HeldKeys held{};
    for (UINT k : c.held) ZkKeyDown(k);
    EXPECT_EQ(c.match, CWndOpr::IsHotkeyCString(c.key, c.text)) << c.text << " key " << c.key;
  }
}

// The modifier mask has 1 for Ctrl, 2 for Shift and 4 for Alt, so 3 gives "Ctrl + Shift" and 7
// gives all three in that fixed order. Key code 81 is 'Q'.
TEST(HotKeys, KeyTextsAndKeyStates) {
  EXPECT_EQ(CString(L"Ctrl + Shift + Q"), CWndOpr::GetKeysCString(3, 81));
  EXPECT_EQ(CString(L"Q"), CWndOpr::GetKeysCString(0, 81));
  EXPECT_EQ(CString(L"Ctrl + Shift + Alt + A"), CWndOpr::GetKeysCString(7, 'A'));
  EXPECT_EQ(CString(L"Alt + 5"), CWndOpr::GetKeysCString(4, '5'));
  // HasFlag wants every bit of the second argument. 7 contains 5 (4 + 1), while 3 shares just bit
  // 1 with 5, which a plain non-zero test of the AND would wrongly accept.
  EXPECT_TRUE(CWndOpr::HasFlag(7, 5));
  EXPECT_FALSE(CWndOpr::HasFlag(3, 5));

  // The second argument of IsCursorKey is a mask of key groups: 1 selects End, Home, Left and
  // Right, 2 selects Page Up, Page Down, Up and Down. A letter belongs to neither, so even mask 3
  // refuses it.
  for (UINT k : {VK_END, VK_HOME, VK_LEFT, VK_RIGHT}) {
    EXPECT_TRUE(CWndOpr::IsCursorKey(k, 1)) << k;
    EXPECT_FALSE(CWndOpr::IsCursorKey(k, 2)) << k;
  }
  for (UINT k : {VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN}) {
    EXPECT_TRUE(CWndOpr::IsCursorKey(k, 2)) << k;
    EXPECT_FALSE(CWndOpr::IsCursorKey(k, 1)) << k;
  }
  EXPECT_FALSE(CWndOpr::IsCursorKey('A', 3));
  {
    HeldKeys held{VK_CONTROL, VK_SHIFT, VK_DOWN};
    EXPECT_NE(0, CWndOpr::KeyIsPressed(VK_CONTROL));
    EXPECT_EQ(0, CWndOpr::KeyIsPressed(VK_MENU));
    // ModKeysArePressed compares for equality, not containment. With Ctrl and Shift down, 3
    // matches, 2 fails because Ctrl is down as well, and 7 fails because Alt is up.
    EXPECT_TRUE(CWndOpr::ModKeysArePressed(3));
    EXPECT_FALSE(CWndOpr::ModKeysArePressed(2));
    EXPECT_FALSE(CWndOpr::ModKeysArePressed(7));
    EXPECT_TRUE(CWndOpr::IsCursorKeyPressed(2));
    EXPECT_FALSE(CWndOpr::IsCursorKeyPressed(1));
  }
  // The guard's block has ended and released the keys, so mask 0, meaning no modifier at all, now
  // matches.
  EXPECT_TRUE(CWndOpr::ModKeysArePressed(0));
}

// Fixture that owns the windows made through Popup and pins the screen to 1920 x 1080, the size
// from which the expected rectangles below are worked out.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override { ZkSetScreenSize(1920, 1080); }
  void TearDown() override {
    // Windows go in creation order, owners before the windows they own. Destroying an owner takes
    // its owned and child windows with it, so a later entry may have lost its handle already; the
    // check skips the second destroy, and the C++ object is still deleted.
    for (CWnd* w : m_made) {
      if (w->GetSafeHwnd()) w->DestroyWindow();
      delete w;
    }
    ZkSetScreenSize(1920, 1080);
  }
  // The object is recorded before its window is created, so TearDown frees it even if creation
  // fails. EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value.
  CWnd* Popup(const CRect& r, CWnd* parent = nullptr, DWORD style = WS_POPUP | WS_CAPTION | WS_THICKFRAME) {
    CWnd* w = new CWnd;
    m_made.push_back(w);
    EXPECT_TRUE(w->CreateEx(0, nullptr, L"w", style, r, parent, 0));
    return w;
  }
  // The tests compare rcNormalPosition from here because it keeps the restored rectangle even
  // while a window is minimised or maximised, when GetWindowRect would give something else.
  static WINDOWPLACEMENT Place(CWnd* w) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    w->GetWindowPlacement(&wp);
    return wp;
  }
  std::vector<CWnd*> m_made;
};

TEST_F(Windows, ShowDialogBringsAWindowBackOnScreenBeyondFourPixels) {
  // The size is kept and only the position changes. An overhang of 4 pixels is tolerated, but one
  // of 5 is removed entirely: right edge 1925 and bottom 1085 move the window by 5 each way, to
  // 1695, 895. When the window cannot fit, the top left corner wins and the excess hangs off at
  // the right and bottom.
  const struct {
    CRect normal;
    CRect shown;
  } cases[] = {
      {CRect(100, -100, 500, 200), CRect(100, 0, 500, 300)},       // 100 above: down by 100
      {CRect(100, -4, 500, 200), CRect(100, -4, 500, 200)},        // within 4 pixels: left alone
      {CRect(-5, 10, 295, 210), CRect(0, 10, 300, 210)},
      {CRect(1700, 900, 1924, 1084), CRect(1700, 900, 1924, 1084)},
      {CRect(1700, 900, 1925, 1085), CRect(1695, 895, 1920, 1080)},
      {CRect(-20, -20, 1912, 1072), CRect(0, 0, 1932, 1092)},      // larger than the screen
  };
  for (const auto& c : cases) {
    CWnd* w = Popup(c.normal, nullptr, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
    CWndOpr::ShowDialog(w);
    const CRect got(Place(w).rcNormalPosition);
    EXPECT_EQ(c.shown, got) << c.normal.left << "," << c.normal.top << " -> " << got.left << "," << got.top << ","
                            << got.right << "," << got.bottom;
    EXPECT_TRUE(w->IsWindowVisible());
  }
  // Neither a null pointer nor a CWnd without a window handle may be dereferenced or shown. There
  // is no result to check; getting past these calls is the test.
  CWndOpr::ShowDialog(nullptr);
  CWnd empty;
  CWndOpr::ShowDialog(&empty);
}

TEST_F(Windows, ShowDialogNeverLeavesAWindowMinimised) {
  for (bool maximisedBefore : {false, true}) {
    CWnd* w = Popup(CRect(10, 10, 300, 200), nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Windows remembers that a minimised window was maximised before. ShowDialog has to bring back
    // that state rather than force the normal size, and the normal rectangle must come through
    // unchanged in both rounds.
    if (maximisedBefore) w->ShowWindow(SW_SHOWMAXIMIZED);
    w->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(w->IsIconic());
    CWndOpr::ShowDialog(w);
    EXPECT_FALSE(w->IsIconic());
    EXPECT_EQ(maximisedBefore, w->IsZoomed() != 0);
    EXPECT_EQ(CRect(10, 10, 300, 200), CRect(Place(w).rcNormalPosition));
  }
}

TEST_F(Windows, FullScreenTwiceRestoresStyleParentAndPlacement) {
  CWnd* owner = Popup(CRect(0, 0, 800, 600), nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CWnd* w = Popup(CRect(20, 30, 320, 230), owner, WS_CHILD | WS_VISIBLE | WS_DLGFRAME | WS_THICKFRAME);
  // Both snapshots have to be taken before the first FullScreen call, since that call strips the
  // frame styles and changes the parent and the rectangle.
  const WINDOWPLACEMENT before = Place(w);
  const DWORD style = w->GetStyle();
  // A null window is refused while nothing is full screen, and the refusal must not count as
  // entering: the next call still has to enter, not leave.
  EXPECT_EQ(0, CWndOpr::FullScreen(nullptr));
  ASSERT_EQ(1, CWndOpr::FullScreen(w));
  EXPECT_EQ(0u, w->GetStyle() & (WS_DLGFRAME | WS_THICKFRAME));
  // A child is clipped to its parent's client area, here inside an 800 x 600 window, so it has to
  // leave that parent to cover the screen.
  EXPECT_NE(owner, w->GetParent());
  CRect r;
  w->GetWindowRect(&r);
  EXPECT_EQ(CRect(0, 0, 1920, 1080), r);
  EXPECT_TRUE(w->GetExStyle() & WS_EX_TOPMOST);
  // The second call leaves full screen, whatever window it names.
  ASSERT_EQ(1, CWndOpr::FullScreen(nullptr));
  EXPECT_EQ(style, w->GetStyle());
  EXPECT_EQ(owner, w->GetParent());
  EXPECT_FALSE(w->GetExStyle() & WS_EX_TOPMOST);
  EXPECT_EQ(CRect(before.rcNormalPosition), CRect(Place(w).rcNormalPosition));
  // And then a window may go full screen again.
  ASSERT_EQ(1, CWndOpr::FullScreen(w));
  // FullScreen remembers its state between calls, so calls must come in pairs. Ending the test
  // after an entering call would turn the next test's first call into a leaving one.
  ASSERT_EQ(1, CWndOpr::FullScreen(w));
  EXPECT_EQ(owner, w->GetParent());
}

TEST_F(Windows, ModalPairAndEnabling) {
  CWnd* owner = Popup(CRect(0, 0, 800, 600), nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CWnd* dlg = Popup(CRect(100, 100, 300, 300), owner, WS_POPUP | WS_CAPTION);
  // Both windows are required. Each refusal returns 0, and the second names a real dialog with no
  // owner.
  EXPECT_EQ(0, CWndOpr::ShowModalDialog(nullptr, owner));
  EXPECT_EQ(0, CWndOpr::HideModalDialog(dlg, nullptr));
  ASSERT_EQ(1, CWndOpr::ShowModalDialog(dlg, owner));
  EXPECT_FALSE(owner->IsWindowEnabled());
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_TRUE(dlg->IsWindowEnabled());
  EXPECT_EQ(dlg, CWnd::GetFocus());
  ASSERT_EQ(1, CWndOpr::HideModalDialog(dlg, owner));
  EXPECT_TRUE(owner->IsWindowEnabled());
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(owner, CWnd::GetFocus());
  // The dialog is disabled but visible here, to show that CWndOpr::EnableWindow does more than the
  // CWnd member of the same name: it also makes the window active.
  dlg->EnableWindow(FALSE);
  dlg->ShowWindow(SW_SHOW);
  CWndOpr::EnableWindow(dlg);
  EXPECT_TRUE(dlg->IsWindowEnabled());
  EXPECT_EQ(dlg, CWnd::GetActiveWindow());
  CWndOpr::EnableWindow(nullptr);
}

TEST_F(Windows, AMinimisedDialogParksNearItsOwnersLowerRightCorner) {
  CWnd* owner = Popup(CRect(100, 50, 900, 650), nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CWnd* dlg = Popup(CRect(200, 200, 400, 400), owner, WS_POPUP | WS_CAPTION);
  // Any parking depends on the size code: SIZE_RESTORED leaves the rectangle as it was. With
  // SIZE_MINIMIZED the corner is measured back from the owner's lower right, 900 - 290 = 610 and
  // 650 - 56 = 594, and the dialog stays visible.
  CWndOpr::AcMinimizedDialog(dlg, SIZE_RESTORED);
  CRect r;
  dlg->GetWindowRect(&r);
  EXPECT_EQ(CRect(200, 200, 400, 400), r);
  CWndOpr::AcMinimizedDialog(dlg, SIZE_MINIMIZED);
  dlg->GetWindowRect(&r);
  EXPECT_EQ(CPoint(900 - 290, 650 - 56), r.TopLeft());
  EXPECT_TRUE(dlg->IsWindowVisible());
  // Without owner or main window the screen less a task bar is the reference.
  CWnd* lone = Popup(CRect(0, 0, 100, 100));
  CWndOpr::AcMinimizedDialog(lone, SIZE_MINIMIZED);
  lone->GetWindowRect(&r);
  EXPECT_EQ(CPoint(1920 - 290, 1080 - 29 - 56), r.TopLeft());
}

TEST_F(Windows, AlphaGoesThroughTheSystemFunctionFoundByName) {
  CWnd* w = Popup(CRect(0, 0, 100, 100), nullptr, WS_POPUP | WS_VISIBLE);
  // The caller has to set the layered style; ShowDialogAlpha does not add it, as the plain window
  // below shows.
  w->ModifyStyleEx(0, WS_EX_LAYERED);
  CWndOpr::ShowDialogAlpha(w, 0x1C8);  // the low byte
  // The outputs start at values other than those expected, so a call that wrote nothing would be
  // noticed. The alpha keeps the low byte of its argument: 0x1C8 becomes 0xC8, or 200.
  COLORREF key = 1;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(w->GetSafeHwnd(), &key, &alpha, &flags));
  EXPECT_EQ(0u, key);
  EXPECT_EQ(0xC8, alpha);
  EXPECT_EQ(static_cast<DWORD>(LWA_ALPHA), flags);
  // A window without the layered style is left alone.
  CWnd* plain = Popup(CRect(0, 0, 100, 100), nullptr, WS_POPUP | WS_VISIBLE);
  CWndOpr::ShowDialogAlpha(plain, 100);
  EXPECT_FALSE(GetLayeredWindowAttributes(plain->GetSafeHwnd(), &key, &alpha, &flags));
  CWndOpr::ShowDialogAlpha(nullptr, 10);
}

TEST_F(Windows, CombosAndLists) {
  CWnd* host = Popup(CRect(0, 0, 400, 300), nullptr, WS_POPUP | WS_VISIBLE);
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(0, 0, 200, 200), host, 100));
  CStringArray items;
  items.Add(L"Standard");
  items.Add(L"standard");
  items.Add(L"宋体");
  // This entry must be gone after SetComboStringArray: a count of 3 rather than 4 shows that the
  // list is replaced, not extended.
  combo.AddString(L"old");
  CWndOpr::SetComboStringArray(&combo, items);
  ASSERT_EQ(3, combo.GetCount());
  CString text;
  combo.GetLBText(2, text);
  EXPECT_EQ(CString(L"宋体"), text);
  // The standard exact search of a combo box ignores case and would stop at item 0, "Standard".
  // Index 1 is expected, so case has to be compared separately. A text that matches no item, such
  // as "STANDARD", goes into the edit field instead.
  CWndOpr::SetComboString(&combo, L"standard");  // exact, with case
  EXPECT_EQ(1, combo.GetCurSel());
  CWndOpr::SetComboString(&combo, L"STANDARD");
  combo.GetWindowText(text);
  EXPECT_EQ(CString(L"STANDARD"), text);
  combo.SetCurSel(2);
  // Typed text no longer agrees with the selected item 2; SetComboSelOKData puts the selected
  // item's text back into the edit field.
  combo.SetWindowText(L"typed");
  CWndOpr::SetComboSelOKData(&combo);
  combo.GetWindowText(text);
  EXPECT_EQ(CString(L"宋体"), text);

  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 200), host, 101));
  for (int i = 0; i < 5; i++) list.InsertItem(i, L"item");
  // Rows are selected in the order 3, 1 but come back ascending. The 99 put into the array
  // beforehand must vanish, as GetListSel starts from an empty result.
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  CIntArray sel;
  sel.Add(99);
  CWndOpr::GetListSel(&list, sel);
  ASSERT_EQ(2, sel.GetSize());
  EXPECT_EQ(1, sel[0]);
  EXPECT_EQ(3, sel[1]);
  // Both controls are local objects while their host lives until TearDown, so their windows are
  // ended here, before the objects go out of scope.
  combo.DestroyWindow();
  list.DestroyWindow();

  // The width of 100 and height of 50 are kept: -5 + 100 = 95 and 300 + 50 = 350. A negative
  // coordinate is taken as it is, not clamped to 0.
  CRect r(10, 20, 110, 70);
  CWndOpr::MoveToXY(r, -5, 300);
  EXPECT_EQ(CRect(-5, 300, 95, 350), r);
}

TEST(Fonts, TrueTypeFacesOnceEachAndTheirPositions) {
  ASSERT_TRUE(kTestFonts);
  CStringArray faces;
  faces.Add(L"kept");
  EXPECT_EQ(0, CWndOpr::GetAllFont(nullptr, faces));
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  ASSERT_EQ(1, CWndOpr::GetAllFont(&dc, faces));
  ASSERT_GT(faces.GetSize(), 3);
  EXPECT_EQ(CString(L"kept"), faces[0]);  // appended
  // Gives a face's position among the appended ones, or -1. Subtracting 1 skips the "kept" entry,
  // so the result is comparable with HasFont, which counts from 0 without it.
  auto at = [&](const wchar_t* face) {
    for (INT_PTR i = 1; i < faces.GetSize(); i++)
      if (faces[i] == face) return static_cast<int>(i) - 1;
    return -1;
  };
  EXPECT_GE(at(L"DejaVu Sans"), 0);
  EXPECT_GE(at(L"DejaVu Sans Mono"), 0);
  EXPECT_GE(at(L"宋体"), 0);
  // Enumeration can report one face several times, for instance once per character set, so each
  // pair is compared to prove that repeats were dropped.
  for (INT_PTR i = 1; i < faces.GetSize(); i++)
    for (INT_PTR j = i + 1; j < faces.GetSize(); j++) EXPECT_NE(faces[i], faces[j]);

  EXPECT_EQ(at(L"DejaVu Sans"), CWndOpr::HasFont(&dc, L"dejavu SANS"));
  EXPECT_EQ(-1, CWndOpr::HasFont(&dc, L"No Such Face"));
  // 0 stands for both a missing device context and the first face.
  EXPECT_EQ(0, CWndOpr::HasFont(nullptr, L"DejaVu Sans"));
  EXPECT_EQ(0, CWndOpr::HasFont(&dc, faces[1]));
}

// The font list takes TrueType faces only: faces of PostScript outlines
// (OpenType CFF, Type 1) and bitmap faces are enumerated with their own kinds
// and left out.
TEST(Fonts, OnlyTrueTypeFacesAreListed) {
  ASSERT_TRUE(kTestFonts);
  const ZkTestFolder folder("zk-fontlist-");
  ASSERT_FALSE(folder.path().empty());
  const std::string conf = zkWriteFontKinds(folder.path().c_str());
  ASSERT_FALSE(conf.empty());
  ASSERT_TRUE(zktext::UseFontConfig(conf));
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  // Parallel arrays: index i in all three describes the same enumerated face. They form an
  // independent record of what the system reports, to hold against the filtered list from
  // GetAllFont.
  struct Seen {
    std::vector<std::wstring> faces;
    std::vector<DWORD> types, flags;
  } seen;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // The callback is a C function pointer, so the lambda may not capture anything and reaches
  // `seen` through the LPARAM. Returning 1 keeps the enumeration going; 0 would stop it.
  EnumFontFamiliesExW(
      dc.GetSafeHdc(), &lf,
      [](const LOGFONTW* f, const TEXTMETRICW* tm, DWORD type, LPARAM p) {
        Seen* s = reinterpret_cast<Seen*>(p);
        s->faces.push_back(f->lfFaceName);
        s->types.push_back(type);
        s->flags.push_back(reinterpret_cast<const NEWTEXTMETRICW*>(tm)->ntmFlags);
        return 1;
      },
      reinterpret_cast<LPARAM>(&seen), 0);
  CStringArray listed;
  CWndOpr::GetAllFont(&dc, listed);
  // This call stands before the table is checked because a failing ASSERT_LT there returns from
  // the test and would skip it.
  ASSERT_TRUE(zktext::UseFontConfig(""));

  struct Case {
    const wchar_t* face;
    DWORD type, flag;
    bool listed;
  } cases[] = {
      {L"DejaVu Sans", TRUETYPE_FONTTYPE, 0, true},
      {L"宋体", TRUETYPE_FONTTYPE, 0, true},
      {L"C059", 0, NTM_PS_OPENTYPE, false},
      {L"Nimbus Roman", 0, NTM_TYPE1, false},
      {L"ZkBitmap", RASTER_FONTTYPE, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringA(c.face).GetString());
    size_t at = 0;
    while (at < seen.faces.size() && seen.faces[at] != c.face) at++;
    // Guards the indexing below and gives the negative rows their meaning: a face expected to be
    // left out must first have been enumerated, otherwise its absence from the list would prove
    // nothing.
    ASSERT_LT(at, seen.faces.size());
    EXPECT_EQ(c.type, seen.types[at]);
    // Type 0 is shared by both PostScript kinds, so the flags tell them apart. Other bits of
    // ntmFlags, such as those for style, are masked off.
    EXPECT_EQ(c.flag, seen.flags[at] & (NTM_PS_OPENTYPE | NTM_TYPE1));
    bool found = false;
    for (INT_PTR i = 0; i < listed.GetSize(); i++) found = found || listed[i] == c.face;
    EXPECT_EQ(c.listed, found);
  }
}

TEST(TextConversions, HeightsAndAlignments) {
  // The height is multiplied by both factors, as in 3.5 * 5 * 2 = 35. The -249 fits adding 0.5 and
  // cutting towards zero: -250 + 0.5 = -249.5, which becomes -249, so negative heights do not
  // mirror positive ones. The way back divides by both: 7 / 10 / 2 = 0.35.
  EXPECT_EQ(250, CWndOpr::TurnCADTextHeight2Dlg(2.5, 100, 1));
  EXPECT_EQ(-249, CWndOpr::TurnCADTextHeight2Dlg(-2.5, 100, 1));
  EXPECT_EQ(35, CWndOpr::TurnCADTextHeight2Dlg(3.5, 5, 2));
  EXPECT_DOUBLE_EQ(2.5, CWndOpr::TurnDlgTextHeight2CAD(250, 100, 1));
  EXPECT_DOUBLE_EQ(0.35, CWndOpr::TurnDlgTextHeight2CAD(7, 10, 2));

  for (int h = 0; h < 3; h++)
    for (int v = 0; v < 3; v++) {
      // The code packs the horizontal value into the low two bits and the vertical one above them:
      // h = 2, v = 1 gives 6. The -7 presets show that both outputs are really written.
      const DWORD code = CWndOpr::TurnCadAlignToDlg(h, v);
      EXPECT_EQ(static_cast<DWORD>(h + 4 * v), code);
      int hh = -7, vv = -7;
      CWndOpr::TurnDlgAlignToCad(code, hh, vv);
      EXPECT_EQ(h, hh);
      EXPECT_EQ(v, vv);
    }
  // Values outside 0 to 2 count as 2 on either axis, below as well as above the range: 2 + 4 * 2 =
  // 10.
  EXPECT_EQ(10u, CWndOpr::TurnCadAlignToDlg(5, -1));
  // An invalid half spoils the whole code. 12 has a valid horizontal 0 but a vertical 3, and 7 a
  // valid vertical 1 but a horizontal 3; both give 1, 1.
  for (DWORD odd : {3u, 7u, 11u, 12u, 0xFFFFFFFFu}) {
    int h = -7, v = -7;
    CWndOpr::TurnDlgAlignToCad(odd, h, v);
    EXPECT_EQ(1, h) << odd;
    EXPECT_EQ(1, v) << odd;
  }
}

TEST(TextConversions, LogfontAndCharFormatRoundTrip) {
  LOGFONT lf{};
  lf.lfHeight = -16;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  lf.lfUnderline = 0;
  lf.lfStrikeOut = 1;
  lf.lfCharSet = GB2312_CHARSET;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wcscpy(lf.lfFaceName, L"宋体");
  CHARFORMAT cf{};
  cf.cbSize = 1234;  // left to the caller
  // Stale effects that must not survive: dwEffects is assigned afresh, not merged. A leftover
  // CFE_AUTOCOLOR would make a rich edit control ignore crTextColor.
  cf.dwEffects = CFE_AUTOCOLOR | CFE_UNDERLINE;
  CWndOpr::Logfont2CharFormat(cf, lf, RGB(10, 20, 30));
  EXPECT_EQ(1234u, cf.cbSize);
  EXPECT_EQ(0xE800000Fu, cf.dwMask);
  EXPECT_EQ(static_cast<DWORD>(CFE_PROTECTED | CFE_BOLD | CFE_ITALIC | CFE_STRIKEOUT), cf.dwEffects);
  // Pixels become twips at 15 to the pixel, which is 96 dpi, and the sign is dropped: 16 * 15 =
  // 240.
  EXPECT_EQ(240, cf.yHeight);
  EXPECT_EQ(RGB(10, 20, 30), cf.crTextColor);
  EXPECT_EQ(GB2312_CHARSET, cf.bCharSet);
  EXPECT_EQ(FIXED_PITCH | FF_MODERN, cf.bPitchAndFamily);
  EXPECT_EQ(CString(L"宋体"), CString(cf.szFaceName));
  // A weight just under bold is not bold.
  LOGFONT light = lf;
  light.lfWeight = 699;
  CHARFORMAT cf2{};
  CWndOpr::Logfont2CharFormat(cf2, light, 0);
  EXPECT_FALSE(cf2.dwEffects & CFE_BOLD);

  LOGFONT back{};
  back.lfWidth = 9;  // kept
  COLORREF color = 0;
  CWndOpr::CharFormat2Logfont(back, color, cf);
  EXPECT_EQ(-16, back.lfHeight);
  EXPECT_EQ(700, back.lfWeight);
  EXPECT_EQ(1, back.lfItalic);
  EXPECT_EQ(0, back.lfUnderline);
  EXPECT_EQ(1, back.lfStrikeOut);
  EXPECT_EQ(9, back.lfWidth);
  // CHARFORMAT has no counterpart for these three fields, so they are set to fixed values, whereas
  // lfWidth above keeps what the caller had.
  EXPECT_EQ(OUT_STROKE_PRECIS, back.lfOutPrecision);
  EXPECT_EQ(CLIP_STROKE_PRECIS, back.lfClipPrecision);
  EXPECT_EQ(DRAFT_QUALITY, back.lfQuality);
  EXPECT_EQ(GB2312_CHARSET, back.lfCharSet);
  EXPECT_EQ(RGB(10, 20, 30), color);
  EXPECT_EQ(CString(L"宋体"), CString(back.lfFaceName));
  // Integer division of the twips height; a regular weight is 400.
  cf.yHeight = 250;
  // `back` still holds weight 700 from the first conversion, so 400 shows that the weight is
  // rewritten when CFE_BOLD is absent. The height is 250 / 15 = 16 with the remainder dropped,
  // then negated.
  cf.dwEffects = 0;
  CWndOpr::CharFormat2Logfont(back, color, cf);
  EXPECT_EQ(-16, back.lfHeight);
  EXPECT_EQ(400, back.lfWeight);
}

}  // namespace
