// The dialog kits driven through the window layer's input: a hyperlink that
// opens its address through the shell's opener, a group that carries its
// controls along, and bitmap buttons with hover, pressed, check and
// drop-down states and what they draw.
#include <gtest/gtest.h>

#include <shellapi.h>

#include <vector>

#include "ButtonST.h"
#include "GroupControl.h"
#include "HyperLink.h"
#include "ShadeButtonST.h"

namespace {

// Builds a dialog from resources registered in memory, attaches the kit controls to its child
// windows and drives them with simulated mouse input. Results come back by several routes: the
// dialog's vectors hold commands and clicks, the fixture's vector holds shell calls, and rendering
// a window yields pixels or recorded drawing calls. The fixture registers the resources before
// creating the dialog, because creation looks up the template. Input is followed by pumping
// messages before state is read, and the clock is overridden so that click timing does not depend
// on real time.
const UINT IDD_KITS = 7100;
const int IDC_LINK = 7008, IDC_GROUP = 239, IDC_CHECK = 231, IDC_LABEL = 244, IDC_WHITE = 243, IDC_BLACK = 242,
          IDC_OUTSIDE = 250, IDC_BUTTON = 219, IDC_TOGGLE = 260, IDC_MENU = 254;
const UINT IDB_IN = 7101, IDB_OUT = 7102, IDR_DROP = 7103, ID_HELP_CMD = 32816, ID_ABOUT_CMD = 32799;
// Pixels as they stand in a bitmap, 0x00RRGGBB. A COLORREF from RGB() has red in the low byte
// instead, so kRed read as a COLORREF would be blue; compare these with PixelAt, and use RGB() for
// the controls' colours.
const DWORD kRed = 0x00FF0000, kBlue = 0x000000FF, kWhite = 0x00FFFFFF;

// The host dialog. Its two vectors separate what arrives as a menu command from what arrives as a
// control's click, so a test can tell which route a message took.
class CKitsDialog : public CDialog {
 public:
  CKitsDialog() : CDialog(IDD_KITS) {}
  CHyperLink m_link;
  CGroupControl m_group;
  CButtonST m_button;
  CButtonST m_toggle;
  CShadeButtonST m_menuButton;
  std::vector<UINT> m_commands;
  std::vector<int> m_clicks;
  // The base call comes first: it runs DoDataExchange, which attaches m_group to its window.
  // InitGroup needs that window and its siblings to exist before it can collect the controls.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_group.InitGroup();
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LINK, m_link);
    DDX_Control(pDX, IDC_GROUP, m_group);
    DDX_Control(pDX, IDC_BUTTON, m_button);
    DDX_Control(pDX, IDC_TOGGLE, m_toggle);
    DDX_Control(pDX, IDC_MENU, m_menuButton);
  }
  // A control's notification carries its window handle in lParam, while a menu command has zero
  // there, so only the latter is noted. The base call must still run, since it dispatches through
  // the message map and so feeds OnClicked.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam == 0) m_commands.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
  // Clicks that reach the dialog's handlers (after the controls' own).
  afx_msg void OnClicked(UINT nID) { m_clicks.push_back((int)nID); }
  DECLARE_MESSAGE_MAP()
};
// STN_CLICKED has the same value as BN_CLICKED, zero, so this range hears the static hyperlink as
// well as the buttons. A click that a control handles itself by reflection does not get this far,
// which is how the link test tells the two cases apart.
BEGIN_MESSAGE_MAP(CKitsDialog, CDialog)
  ON_CONTROL_RANGE(BN_CLICKED, 1, 10000, &CKitsDialog::OnClicked)
END_MESSAGE_MAP()

void RegisterResources() {
  // Positions and sizes here are dialog units, not pixels, so tests ask the windows for their
  // rectangles instead of reusing these numbers.
  ZkDlgTemplate t(IDD_KITS, L"Kits", 0, 0, 260, 200, WS_POPUP | WS_CAPTION | WS_VISIBLE);
  t.Control(L"下载AutoCAD插件", IDC_LINK, L"Static", SS_LEFT | WS_VISIBLE, 10, 10, 80, 10);
  // The box spans x 10 to 130 and y 30 to 100. The next four controls lie within it, for example
  // the check box at 20 to 70 by 42 to 52, while IDC_OUTSIDE starts at x 140 and must stay
  // unaffected.
  t.GroupBox(L"选项", IDC_GROUP, 10, 30, 120, 70);
  t.AutoCheckBox(L"彩色", IDC_CHECK, 20, 42, 50, 10);
  t.LText(L"背景颜色:", IDC_LABEL, 20, 56, 50, 10);
  t.AutoRadioButton(L"白色", IDC_WHITE, 20, 70, 40, 10);
  t.AutoRadioButton(L"黑色", IDC_BLACK, 70, 70, 40, 10);
  t.PushButton(L"外面", IDC_OUTSIDE, 140, 30, 50, 14);
  t.PushButton(L"", IDC_BUTTON, 140, 60, 40, 30);
  t.AutoCheckBox(L"", IDC_TOGGLE, 190, 60, 30, 30);
  t.PushButton(L"", IDC_MENU, 140, 110, 30, 20);
  AfxRegisterDialog(NULL, t);
  // Each image is one flat colour, so a single pixel from the middle of a button tells which of
  // the two is showing.
  std::vector<DWORD> in(16 * 16, kRed), out(16 * 16, kBlue);
  in[0] = out[0] = kWhite;  // the transparent corner
  AfxRegisterBitmap(NULL, IDB_IN, 16, 16, in.data());
  AfxRegisterBitmap(NULL, IDB_OUT, 16, 16, out.data());
  ZkMenuTemplate menu;
  menu.nID = IDR_DROP;
  // The commands sit in a popup below the top level, because a drop-down tracks a popup and not a
  // menu bar.
  ZkMenuItem popup{L"menu", 0, MF_POPUP, {}};
  popup.sub.push_back({L"帮助(&H)\tCtrl+F1", ID_HELP_CMD, 0, {}});
  popup.sub.push_back({L"", 0, MF_SEPARATOR, {}});
  popup.sub.push_back({L"关于(&A)", ID_ABOUT_CMD, 0, {}});
  menu.items = {popup};
  AfxRegisterMenu(NULL, menu);
}

// A window's rectangle in the picture of its top-level window.
CRect InPicture(CWnd* top, CWnd* w) {
  CRect rc, outer;
  w->GetWindowRect(&rc);
  top->GetWindowRect(&outer);
  // Both rectangles are in screen coordinates, and the origin is the outer window's corner,
  // caption included. With the top window at (100, 80), a control at (120, 130) lands at (20, 50).
  rc.OffsetRect(-outer.left, -outer.top);
  return rc;
}

// The drawing calls of a window's picture.
std::vector<ZkDcRecord> DrawingCalls(CWnd* w) {
  HDC rec = CreateCompatibleDC(nullptr);
  // Recording has to be on before the window is rendered into this DC. The records are copied into
  // a vector before the DC goes, and the bitmap that rendering returns is the caller's to delete.
  ZkDcSetRecording(rec, TRUE);
  HBITMAP bmp = ZkRenderWindow(w->m_hWnd, rec);
  std::vector<ZkDcRecord> recs = ZkDcRecords(rec);
  DeleteDC(rec);
  DeleteObject(bmp);
  return recs;
}

// The pixel at a point of a window's own picture.
DWORD PixelAt(CWnd* w, CPoint pt) {
  HBITMAP bmp = ZkRenderWindow(w->m_hWnd);
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
  // The mask drops the top byte, so no real pixel can equal 0xFFFFFFFF, the answer for a missing
  // bitmap or a point past the right or bottom edge. Callers pass coordinates of zero or more.
  DWORD p = px && pt.x < cx && pt.y < cy ? px[pt.y * cx + pt.x] & 0xFFFFFF : 0xFFFFFFFF;
  DeleteObject(bmp);
  return p;
}

class DialogKits : public ::testing::Test {
 protected:
  CKitsDialog dlg;
  std::vector<ZkShellCallW> shell;
  void SetUp() override {
    ZkSetClockOverride(0, 9000000);
    ZkResetInput();
    RegisterResources();
    // The recorder keeps a pointer to this fixture, so TearDown must replace it before the fixture
    // is gone.
    ZkSetShellCallRecorder([this](const ZkShellCallW& c) { shell.push_back(c); });
    // A fatal failure here skips the test body but not TearDown, which is why TearDown checks for
    // a window before destroying it.
    ASSERT_TRUE(dlg.Create(IDD_KITS, nullptr));
    dlg.ShowWindow(SW_SHOW);
    ZkPumpMessages();
  }
  // The recorder goes first because it refers to this object. Messages left by the destruction are
  // pumped before input and clock are reset, so that nothing carries over into the next test.
  void TearDown() override {
    ZkSetShellCallRecorder(ZkShellCallRecorder());
    if (dlg.m_hWnd) dlg.DestroyWindow();
    ZkPumpMessages();
    ZkResetInput();
    ZkClearClockOverride();
  }
  // Clicks far enough apart not to make a double click.
  void Click(CWnd* w) {
    ZkAdvanceClock(1000);
    ZkClickWindow(w->m_hWnd);
    ZkPumpMessages();
  }
};

TEST_F(DialogKits, HyperlinkClickOpensItsAddressAndTurnsVisited) {
  CHyperLink& link = dlg.m_link;
  // The template gives the static no SS_NOTIFY, and without that style it would report no clicks;
  // its presence shows that the control added it when attached.
  EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
  EXPECT_EQ(link.GetLinkColour(), link.GetTextColour());
  // Without an address the parent hears the click and nothing opens.
  Click(&link);
  EXPECT_TRUE(shell.empty());
  ASSERT_EQ(1u, dlg.m_clicks.size());
  EXPECT_EQ(IDC_LINK, dlg.m_clicks[0]);
  EXPECT_FALSE(link.GetVisited());

  // Non-ASCII letters, an ampersand and a space are all in the address, so escaping, splitting or
  // cutting it on the way to the shell would show up in the comparison.
  const CString url = L"https://www.example.com/下载?plugin=acad&v=2 x";
  link.SetURL(url);
  Click(&link);
  ASSERT_EQ(1u, shell.size());
  EXPECT_EQ(std::wstring(url), shell[0].file);  // one argument, as it stands
  EXPECT_EQ(L"open", shell[0].verb);
  EXPECT_TRUE(shell[0].parameters.empty());
  EXPECT_TRUE(link.GetVisited());
  EXPECT_EQ(1u, dlg.m_clicks.size());  // the link handled it
  // After the click the pointer is still over the link, where the hover colour would hide the
  // visited one, so it is moved away before the colour is read.
  ZkMouseMoveTo(dlg.m_hWnd, 300, 300);
  ZkPumpMessages();
  EXPECT_EQ(link.GetVisitedColour(), link.GetTextColour());

  // Hovering shows the hover colour until the mouse leaves.
  ZkMouseMoveTo(link.m_hWnd, 2, 2);
  ZkPumpMessages();
  EXPECT_TRUE(link.IsHovering());
  EXPECT_EQ(link.GetHoverColour(), link.GetTextColour());
  ZkMouseMoveTo(dlg.m_hWnd, 300, 300);
  ZkPumpMessages();
  EXPECT_FALSE(link.IsHovering());

  // The visit operation itself, and an empty address that opens nothing.
  link.SetVisited(FALSE);
  EXPECT_TRUE(link.GotoURL(L"http://example.org/", SW_SHOW));
  EXPECT_TRUE(link.GetVisited());
  EXPECT_FALSE(link.GotoURL(L"", SW_SHOW));
  // One call from the click and one from GotoURL; the empty address added none.
  EXPECT_EQ(2u, shell.size());
}

TEST_F(DialogKits, HyperlinkDrawsUnderlinedInItsColour) {
  CHyperLink& link = dlg.m_link;
  const std::vector<ZkDcRecord> recs = DrawingCalls(&dlg);
  const ZkDcRecord* text = nullptr;
  // The whole dialog is rendered, so records of other windows are mixed in. The loop keeps the
  // link's last record with text, and the pointer stays valid as long as recs lives.
  for (const ZkDcRecord& r : recs)
    if (r.hWnd == link.m_hWnd && !r.text.empty()) text = &r;
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(L"下载AutoCAD插件", text->text);
  EXPECT_EQ(link.GetLinkColour(), text->color);
  LOGFONT lf = {};
  ASSERT_TRUE(link.GetFont() && link.GetFont()->GetLogFont(&lf));
  EXPECT_TRUE(lf.lfUnderline);
  LOGFONT dialogFont = {};
  ASSERT_TRUE(dlg.GetFont() && dlg.GetFont()->GetLogFont(&dialogFont));
  EXPECT_STREQ(dialogFont.lfFaceName, lf.lfFaceName);  // the dialog's face and size, underlined
  EXPECT_EQ(dialogFont.lfHeight, lf.lfHeight);
  link.SetUnderline(FALSE);
  ASSERT_TRUE(link.GetFont()->GetLogFont(&lf));
  EXPECT_FALSE(lf.lfUnderline);
}

TEST_F(DialogKits, GroupCarriesItsControlsAlong) {
  CGroupControl& group = dlg.m_group;
  const int inside[] = {IDC_CHECK, IDC_LABEL, IDC_WHITE, IDC_BLACK};
  ASSERT_EQ(4, group.GetControlCount());
  // The members come in template order, and an index past the last one yields null.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(inside[i], group.GetControl(i)->GetDlgCtrlID());
  EXPECT_EQ(nullptr, group.GetControl(4));
  CWnd* outside = dlg.GetDlgItem(IDC_OUTSIDE);
  // The steps build on each other and show that enabling and visibility are independent: hiding a
  // disabled group leaves it disabled, and enabling it while hidden does not show it.
  struct Step {
    const char* what;
    std::function<void()> act;
    BOOL enabled, visible;
  } steps[] = {
      {"disable", [&] { group.EnableWindow(FALSE); }, FALSE, TRUE},
      {"hide", [&] { group.ShowWindow(SW_HIDE); }, FALSE, FALSE},
      {"enable", [&] { group.EnableWindow(TRUE); }, TRUE, FALSE},
      {"show", [&] { group.ShowWindow(SW_SHOW); }, TRUE, TRUE},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    ZkPumpMessages();
    for (int id : inside) {
      EXPECT_EQ(s.enabled, dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
      EXPECT_EQ(s.visible, dlg.GetDlgItem(id)->IsWindowVisible()) << id;
    }
    EXPECT_TRUE(outside->IsWindowEnabled());
    EXPECT_TRUE(outside->IsWindowVisible());
  }
  // A disabled group's check box takes no click.
  group.EnableWindow(FALSE);
  // The box starts unchecked, so a click that got through would leave it checked.
  Click(dlg.GetDlgItem(IDC_CHECK));
  EXPECT_EQ(BST_UNCHECKED, dlg.IsDlgButtonChecked(IDC_CHECK));
}

TEST_F(DialogKits, BitmapButtonShowsOutNormallyAndInWhileHovered) {
  CButtonST& b = dlg.m_button;
  EXPECT_EQ((UINT)BS_OWNERDRAW, b.GetButtonStyle() & BS_TYPEMASK);
  // The "in" image and its transparent colour come first, then the "out" pair. White is the
  // transparent colour, which makes only the corner pixel see-through.
  ASSERT_EQ((DWORD)BTNST_OK, b.SetBitmaps(AfxGetResourceHandle(), IDB_IN, RGB(255, 255, 255), IDB_OUT, RGB(255, 255, 255)));
  b.SetColor(BTNST_COLOR_BK_OUT, RGB(0, 255, 0));
  b.SetColor(BTNST_COLOR_BK_IN, RGB(200, 200, 200));
  // The offset is added to each channel: 200 + 30 gives 230, and the next call's 230 + 100 would
  // give 330 and stops at 255.
  b.OffsetColor(BTNST_COLOR_BK_IN, 30);
  EXPECT_EQ(RGB(230, 230, 230), b.GetColor(BTNST_COLOR_BK_IN));
  b.OffsetColor(BTNST_COLOR_BK_IN, 100);
  EXPECT_EQ(RGB(255, 255, 255), b.GetColor(BTNST_COLOR_BK_IN));  // kept in range
  // BTNST_MAX_COLORS is the number of colours, so as an index it is the first one out of range.
  EXPECT_EQ((DWORD)BTNST_INVALIDINDEX, b.SetColor(BTNST_MAX_COLORS, 0));
  b.SetColor(BTNST_COLOR_BK_IN, RGB(255, 255, 0));
  b.SetTooltipText(L"编辑菜单");
  EXPECT_EQ(CString(L"编辑菜单"), b.GetTooltipText());

  CRect rc;
  b.GetClientRect(&rc);
  const CPoint centre = rc.CenterPoint();
  // Each state starts from where the previous one left the mouse, so the order matters. Image 0 is
  // the "out" bitmap and 1 is the "in" bitmap.
  struct State {
    const char* what;
    std::function<void()> act;
    BOOL hovered, pressed;
    int image;
    DWORD middle;
  } states[] = {
      {"normal", [] {}, FALSE, FALSE, 0, kBlue},
      {"hovered", [&] { ZkMouseMoveTo(b.m_hWnd, centre.x, centre.y); }, TRUE, FALSE, 1, kRed},
      {"pressed", [&] { ZkMouseDown(b.m_hWnd, centre.x, centre.y); }, TRUE, TRUE, 1, kRed},
      {"released", [&] { ZkMouseUp(b.m_hWnd, centre.x, centre.y); }, TRUE, FALSE, 1, kRed},
      {"left", [&] { ZkMouseMoveTo(dlg.m_hWnd, 2, 2); }, FALSE, FALSE, 0, kBlue},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.what);
    s.act();
    ZkPumpMessages();
    // Rendered before the queries, so that the shown image is read after a drawing in the current
    // state.
    const DWORD middle = PixelAt(&b, centre);
    EXPECT_EQ(s.hovered, b.IsHovered());
    EXPECT_EQ(s.pressed, b.IsPressed());
    EXPECT_EQ(s.image, b.GetShownImage());
    EXPECT_EQ(s.middle, middle);
  }
  // The transparent corner pixel shows the background colour.
  ZkPumpMessages();
  HBITMAP bmp = ZkRenderWindow(b.m_hWnd);
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
  ASSERT_TRUE(px);
  bool sawBackgroundInsideImage = false;
  // The mouse has left by now, so the background is BK_OUT, pure green. The scan covers the 16 by
  // 16 square around the centre, where the image lies, so green found there can only come through
  // its transparent corner.
  for (int y = centre.y - 8; y < centre.y + 8; ++y)
    for (int x = centre.x - 8; x < centre.x + 8; ++x)
      sawBackgroundInsideImage |= (px[y * cx + x] & 0xFFFFFF) == 0x0000FF00;
  EXPECT_TRUE(sawBackgroundInsideImage);
  DeleteObject(bmp);
  // The whole sequence contains one press and release, so exactly one click reaches the dialog.
  EXPECT_EQ(std::vector<int>{IDC_BUTTON}, dlg.m_clicks);
}

TEST_F(DialogKits, ButtonDrawsItsImageInsideItsRectangle) {
  CButtonST& b = dlg.m_button;
  ASSERT_EQ((DWORD)BTNST_OK, b.SetBitmaps(IDB_IN, RGB(255, 255, 255)));
  EXPECT_EQ((DWORD)BTNST_INVALIDRESOURCE, dlg.m_toggle.SetBitmaps(9999, 0));
  const std::vector<ZkDcRecord> recs = DrawingCalls(&dlg);
  // The records come from a picture of the whole dialog, so the button's rectangle is put into the
  // same coordinates before comparing.
  const CRect inDlg = InPicture(&dlg, &b);
  int blits = 0;
  for (const ZkDcRecord& r : recs) {
    if (r.hWnd != b.m_hWnd || r.op != L"BitBlt") continue;
    ++blits;
    EXPECT_GE(r.rect.left, inDlg.left);
    EXPECT_GE(r.rect.top, inDlg.top);
    EXPECT_LE(r.rect.right, inDlg.right);
    EXPECT_LE(r.rect.bottom, inDlg.bottom);
    // The bitmap's own width: it is drawn at its size, not stretched to the button.
    EXPECT_EQ(16, r.rect.right - r.rect.left);
  }
  EXPECT_EQ(1, blits);
  // Only the "in" bitmap: it shows in both states.
  CRect client;
  b.GetClientRect(&client);
  EXPECT_EQ(kRed, PixelAt(&b, client.CenterPoint()));
}

TEST_F(DialogKits, CheckBoxButtonTogglesAndReportsItsState) {
  CButtonST& t = dlg.m_toggle;
  ASSERT_TRUE(t.IsCheckBox());
  EXPECT_EQ(0, t.GetCheck());
  Click(&t);
  EXPECT_EQ(1, t.GetCheck());
  EXPECT_EQ(BST_CHECKED, dlg.IsDlgButtonChecked(IDC_TOGGLE));
  EXPECT_TRUE(t.IsPressed());  // a set check draws pressed
  // The state is shared both ways: setting it on the control shows through the dialog's query, and
  // setting it through the dialog shows on the control.
  t.SetCheck(0, TRUE);
  EXPECT_EQ(BST_UNCHECKED, dlg.IsDlgButtonChecked(IDC_TOGGLE));
  dlg.CheckDlgButton(IDC_TOGGLE, BST_CHECKED);
  EXPECT_EQ(1, t.GetCheck());
  // A plain button has no check.
  dlg.m_button.SetCheck(1);
  EXPECT_EQ(0, dlg.m_button.GetCheck());
}

TEST_F(DialogKits, DropDownMenuButtonSendsTheChosenCommand) {
  CShadeButtonST& m = dlg.m_menuButton;
  m.SetShade(CShadeButtonST::SHS_SOFTBUMP, 8, 20, 5, RGB(0xC0, 0xC0, 0xFF));
  ASSERT_EQ((DWORD)BTNST_OK, m.SetMenu(IDR_DROP, dlg.m_hWnd, TRUE, 0, CSize(16, 16), RGB(255, 0, 255)));
  EXPECT_EQ((DWORD)BTNST_INVALIDRESOURCE, dlg.m_button.SetMenu(9999, dlg.m_hWnd));
  CZkUiScript ui;
  // The answer must be queued before the click, because the menu opens and is answered while Click
  // is still running.
  ui.MenuAnswer(ID_ABOUT_CMD);
  Click(&m);
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_EQ(CString(L"menu"), ui.m_log[0]);
  EXPECT_EQ(std::vector<UINT>{ID_ABOUT_CMD}, dlg.m_commands);
  EXPECT_EQ(std::vector<int>{IDC_MENU}, dlg.m_clicks);  // the parent hears the click too
  // Dismissed: no command.
  ui.MenuAnswer(0);
  Click(&m);
  EXPECT_EQ(1u, dlg.m_commands.size());
}

TEST_F(DialogKits, ShadedBackgroundIsLighterUnderTheMouse) {
  CShadeButtonST& m = dlg.m_menuButton;
  m.SetShade(CShadeButtonST::SHS_SOFTBUMP, 8, 20, 5, RGB(0xC0, 0xC0, 0xFF));
  CRect rc;
  m.GetClientRect(&rc);
  // The middle of a soft bump is its lightest part; the highlight adds to it.
  const DWORD edge = m.ShadePixel(0, 0, rc.Width(), rc.Height(), FALSE);
  const DWORD mid = m.ShadePixel(rc.Width() / 2, rc.Height() / 2, rc.Width(), rc.Height(), FALSE);
  const DWORD lit = m.ShadePixel(rc.Width() / 2, rc.Height() / 2, rc.Width(), rc.Height(), TRUE);
  // Adds the three channels as a simple measure of brightness; the order of the channels does not
  // matter.
  auto sum = [](DWORD p) { return (int)((p >> 16) & 0xFF) + (int)((p >> 8) & 0xFF) + (int)(p & 0xFF); };
  EXPECT_GT(sum(mid), sum(edge));
  EXPECT_GT(sum(lit), sum(mid));
  EXPECT_EQ(mid, m.ShadePixel(rc.Width() / 2, rc.Height() / 2, rc.Width(), rc.Height(), FALSE));  // stable
  const CPoint c = rc.CenterPoint();
  // The button has neither text nor image, so its centre shows the bare background and can be
  // compared with the computed shade.
  EXPECT_EQ(m.ShadePixel(c.x, c.y, rc.Width(), rc.Height(), FALSE), PixelAt(&m, c));
  ZkMouseMoveTo(m.m_hWnd, c.x, c.y);
  ZkPumpMessages();
  EXPECT_EQ(m.ShadePixel(c.x, c.y, rc.Width(), rc.Height(), TRUE), PixelAt(&m, c));
}

// Buttons of one size share their computed backgrounds; each still draws
// its own shade, size, state and the face colour of the moment.
TEST_F(DialogKits, ShadedBackgroundsFollowShadeSizeStateAndFaceColour) {
  CShadeButtonST a, b, c;
  // a and b are both 81 by 27 pixels, while c is 61 by 40, so the three cover equal and differing
  // sizes.
  ASSERT_TRUE(a.Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(200, 250, 281, 277), &dlg, 6701));
  ASSERT_TRUE(b.Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(290, 250, 371, 277), &dlg, 6702));
  ASSERT_TRUE(c.Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(380, 250, 441, 290), &dlg, 6703));
  a.SetShade(CShadeButtonST::SHS_SOFTBUMP, 8, 20, 5, RGB(0xC0, 0xC0, 0xFF));
  b.SetShade(CShadeButtonST::SHS_SOFTBUMP, 8, 20, 5, RGB(0xC0, 0xC0, 0xFF));
  c.SetShade(CShadeButtonST::SHS_SOFTBUMP, 8, 20, 5, RGB(0xC0, 0xC0, 0xFF));
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const CPoint probes[] = {{1, 1}, {40, 13}, {70, 20}, {5, 25}};
  auto expectShade = [&](CShadeButtonST& w, BOOL lit) {
    CRect rc;
    w.GetClientRect(&rc);
    for (CPoint p : probes) {
      // The probes are chosen for the larger width: (70, 20) lies outside c, which is 61 wide, and
      // is skipped there.
      if (!rc.PtInRect(p)) continue;
      SCOPED_TRACE(testing::Message() << w.GetDlgCtrlID() << " at " << p.x << "," << p.y);
      EXPECT_EQ(w.ShadePixel(p.x, p.y, rc.Width(), rc.Height(), lit), PixelAt(&w, p));
    }
  };
  ZkPumpMessages();
  expectShade(a, FALSE);
  expectShade(b, FALSE);
  expectShade(c, FALSE);  // another size
  b.SetShade(CShadeButtonST::SHS_METAL, 3, 40, 2, RGB(0x20, 0x90, 0x20));
  expectShade(b, FALSE);
  // a is checked again after b took another shade, since a background shared by size alone would
  // now be wrong for one of them.
  expectShade(a, FALSE);
  ZkMouseMoveTo(a.m_hWnd, 40, 13);
  ZkPumpMessages();
  expectShade(a, TRUE);
  expectShade(b, FALSE);
  // No messages are pumped after the change, so each rendering has to pick up the new face colour
  // by itself.
  ZkSetSysColor(COLOR_BTNFACE, RGB(0x80, 0x40, 0x20));
  expectShade(a, TRUE);
  expectShade(b, FALSE);
  // The system colour is not tied to this dialog, so it is put back for whatever runs next.
  ZkSetSysColor(COLOR_BTNFACE, face);
  expectShade(b, FALSE);
  a.DestroyWindow();
  b.DestroyWindow();
  c.DestroyWindow();
}

}  // namespace

namespace {

// A button that draws its own hover frame and no border, as the suite's
// command buttons do on top of the kit.
class CFramedButton : public CShadeButtonST {
 public:
  int m_backgrounds = 0;
  // A flat fill replaces the shade while the button is hovered or pressed; otherwise the base
  // class draws it. The counter proves that drawing goes through this override.
  DWORD OnDrawBackground(CDC* pDC, CRect* pRect) override {
    ++m_backgrounds;
    if (m_bMouseOnButton || m_bIsPressed) {
      pDC->FillSolidRect(pRect, GetColor(BTNST_COLOR_BK_IN));
      return BTNST_OK;
    }
    return CShadeButtonST::OnDrawBackground(pDC, pRect);
  }
  // Reports success without drawing, which leaves the background visible right up to the button's
  // edge.
  DWORD OnDrawBorder(CDC*, CRect*) override { return BTNST_OK; }
};

TEST_F(DialogKits, DerivedButtonsDrawThroughTheHooks) {
  CFramedButton b;
  ASSERT_TRUE(b.Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(330, 250, 370, 280), &dlg, 6789));
  b.SetShade(CShadeButtonST::SHS_SOFTBUMP, 8, 20, 5, RGB(0xFF, 0xC0, 0xC0));
  b.SetColor(BTNST_COLOR_BK_IN, RGB(10, 200, 30));
  const CPoint corner(1, 1);
  ZkPumpMessages();
  CRect rc;
  b.GetClientRect(&rc);
  EXPECT_EQ(b.ShadePixel(corner.x, corner.y, rc.Width(), rc.Height(), FALSE), PixelAt(&b, corner));
  ZkMouseMoveTo(b.m_hWnd, 20, 15);
  ZkPumpMessages();
  // Hovered: the hook's fill, and no border over it.
  EXPECT_EQ(0x000AC81Eu, PixelAt(&b, corner));
  EXPECT_EQ(0x000AC81Eu, PixelAt(&b, CPoint(0, 0)));
  EXPECT_GT(b.m_backgrounds, 0);
  b.DestroyWindow();
}

TEST_F(DialogKits, IconButtonShowsTheIconOfItsState) {
  const UINT IDI_IN = 7110, IDI_OUT = 7111;
  // Icon pixels carry their opacity in the top byte, here FF for fully opaque. PixelAt masks that
  // byte off, so the results still compare with kRed and kBlue.
  std::vector<DWORD> in(16 * 16, 0xFFFF0000), out(16 * 16, 0xFF0000FF);
  AfxRegisterIconPixels(NULL, IDI_IN, 16, 16, in.data());
  AfxRegisterIconPixels(NULL, IDI_OUT, 16, 16, out.data());
  CButtonST& b = dlg.m_button;
  EXPECT_EQ((DWORD)BTNST_INVALIDRESOURCE, b.SetIcon(9998));
  ASSERT_EQ((DWORD)BTNST_OK, b.SetIcon(IDI_IN, IDI_OUT));
  CRect rc;
  b.GetClientRect(&rc);
  const CPoint c = rc.CenterPoint();
  ZkPumpMessages();
  EXPECT_EQ(kBlue, PixelAt(&b, c));
  ZkMouseMoveTo(b.m_hWnd, c.x, c.y);
  ZkPumpMessages();
  EXPECT_EQ(kRed, PixelAt(&b, c));
  EXPECT_EQ(1, b.GetShownImage());
}

}  // namespace

namespace {

TEST_F(DialogKits, ImageAndTextTakeTheSidesTheAlignmentSays) {
  CShadeButtonST b;
  ASSERT_TRUE(b.Create(L"导入当前表", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 250, 150, 290), &dlg, 4));
  b.SetShade(CShadeButtonST::SHS_VSHADE, 8, 20, 5, RGB(0x37, 0x37, 0xFF));
  ASSERT_EQ((DWORD)BTNST_OK, b.SetBitmaps(IDB_IN, RGB(255, 255, 255)));
  EXPECT_EQ((DWORD)BTNST_INVALIDALIGN, b.SetAlign(4));
  // Each case tests the relation between the two rectangles instead of fixed positions, so it
  // holds for any font or text width. For overlap, the image's centre must fall inside the text
  // rectangle.
  struct Case {
    BYTE align;
    std::function<bool(const CRect& image, const CRect& text)> placed;
  } cases[] = {
      {ST_ALIGN_HORIZ, [](const CRect& i, const CRect& t) { return i.right <= t.left; }},
      {ST_ALIGN_HORIZ_RIGHT, [](const CRect& i, const CRect& t) { return t.right <= i.left; }},
      {ST_ALIGN_VERT, [](const CRect& i, const CRect& t) { return i.bottom <= t.top; }},
      {ST_ALIGN_OVERLAP, [](const CRect& i, const CRect& t) { return t.PtInRect(i.CenterPoint()) != FALSE; }},
  };
  CRect client;
  b.GetClientRect(&client);
  for (const Case& c : cases) {
    SCOPED_TRACE((int)c.align);
    ASSERT_EQ((DWORD)BTNST_OK, b.SetAlign(c.align));
    // Rendered only to have the layout worked out for the new alignment; the picture itself is
    // thrown away.
    HBITMAP bmp = ZkRenderWindow(b.m_hWnd);
    DeleteObject(bmp);
    const CRect image = b.GetImageRect(), text = b.GetTextRect();
    EXPECT_EQ(16, image.Width());
    EXPECT_TRUE(c.placed(image, text));
    CRect inside;
    inside.IntersectRect(&image, &client);
    // The intersection equals the image only when the image lies wholly within the client area.
    EXPECT_EQ(image, inside);
  }
  b.DestroyWindow();
}

}  // namespace
