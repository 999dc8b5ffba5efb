// Dialogs laid out at their fonts' real sizes: a text wider than its control
// widens the control into the free room beside it, or the whole layout when
// there is none; and the layout check that names labels cut, children cut
// by their window and controls over one another.
#include <afxcmn.h>
#include <afxwin.h>
#include <gtest/gtest.h>
#include <wnddc.h>
#include <layout_faults.h>
#include <zklayout.h>

#include <string>
#include <vector>

namespace {

const wchar_t kLong[] = L"关联Quennit文件(.qnf)";

struct Opened {
  explicit Opened(const ZkDlgTemplate& t) {
    ZkDlgTemplate shown = t;
    shown.dwStyle |= WS_VISIBLE;
    EXPECT_TRUE(dlg.CreateIndirect(&shown, nullptr));
  }
  ~Opened() {
    if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
  }
  std::vector<std::wstring> Faults() {
    std::vector<std::wstring> faults;
    ZkLayoutFaults(dlg.m_hWnd, &faults);
    return faults;
  }
  // A control's rectangle in the dialog, and one in dialog units as drawn.
  CRect Item(int id) {
    CRect r;
    dlg.GetDlgItem(id)->GetWindowRect(&r);
    dlg.ScreenToClient(&r);
    return r;
  }
  CRect Drawn(int x, int y, int cx, int cy) {
    CRect r(x, y, x + cx, y + cy);
    dlg.MapDialogRect(&r);
    return r;
  }
  int ClientWidth() {
    CRect r;
    dlg.GetClientRect(&r);
    return r.Width();
  }
  CDialog dlg;
};

std::string Lines(const std::vector<std::wstring>& v) {
  std::string s;
  for (const std::wstring& l : v) s += CStringA(CString(l.c_str())).GetString() + std::string("\n");
  return s;
}

bool Has(const std::vector<std::wstring>& faults, const wchar_t* part) {
  for (const std::wstring& f : faults)
    if (f.find(part) != std::wstring::npos) return true;
  return false;
}

const DWORD kStyle = DS_SETFONT | WS_POPUP | WS_CAPTION;

TEST(DialogFit, ATextTooWideForItsControlTakesTheFreeRoomOnItsOwnSide) {
  ZkDlgTemplate t(0, L"fit", 0, 0, 300, 60, kStyle, L"Tahoma", 9);
  t.AutoCheckBox(kLong, 10, 10, 10, 40, 10);
  t.RText(L"右对齐的一段文字", 11, 200, 10, 30, 8);
  t.PushButton(L"一个很长的按钮文字", 12, 120, 30, 30, 14);
  Opened o(t);
  EXPECT_TRUE(o.Faults().empty()) << Lines(o.Faults());
  EXPECT_EQ(o.Drawn(0, 0, 300, 60).Width(), o.ClientWidth()) << "room enough: the dialog keeps its size";
  const CRect check = o.Item(10), drawnCheck = o.Drawn(10, 10, 40, 10);
  EXPECT_EQ(drawnCheck.left, check.left) << "a left-aligned text grows to the right";
  EXPECT_GT(check.Width(), drawnCheck.Width());
  const CRect right = o.Item(11), drawnRight = o.Drawn(200, 10, 30, 8);
  EXPECT_EQ(drawnRight.right, right.right) << "a right-aligned text grows to the left";
  EXPECT_LT(right.left, drawnRight.left);
  const CRect push = o.Item(12), drawnPush = o.Drawn(120, 30, 30, 14);
  EXPECT_NEAR(drawnPush.CenterPoint().x, push.CenterPoint().x, 1) << "a centred text grows to both sides";
  EXPECT_GT(push.Width(), drawnPush.Width());
}

TEST(DialogFit, WithoutRoomTheWholeLayoutWidensKeepingItsArrangement) {
  ZkDlgTemplate t(0, L"fit", 0, 0, 120, 40, kStyle, L"Tahoma", 9);
  t.GroupBox(L"选项", 20, 2, 2, 116, 36);
  t.AutoCheckBox(L"替换编辑图形并保存", 21, 8, 14, 48, 10);
  t.AutoCheckBox(L"自动预览", 22, 58, 14, 40, 10);
  t.PushButton(L"存", 23, 100, 13, 14, 12);
  Opened o(t);
  EXPECT_TRUE(o.Faults().empty()) << Lines(o.Faults());
  const int drawn = o.Drawn(0, 0, 120, 40).Width();
  EXPECT_GT(o.ClientWidth(), drawn);
  EXPECT_LE(o.ClientWidth(), drawn * 3 / 2 + 2) << "never beyond half as wide again";
  // left to right as drawn, each inside the box
  const CRect box = o.Item(20), a = o.Item(21), b = o.Item(22), c = o.Item(23);
  EXPECT_LE(a.right, b.left);
  EXPECT_LE(b.right, c.left);
  EXPECT_LE(c.right, box.right);
}

TEST(DialogFit, ALayoutShortByMoreThanHalfIsLeftAsDrawnAndTheCheckSaysSo) {
  // a row its code fills with pictures: no widening would make the texts fit
  ZkDlgTemplate t(0, L"row", 0, 0, 60, 14, kStyle, L"Tahoma", 9);
  t.PushButton(L"全屏显示", 30, 0, 0, 10, 14);
  t.PushButton(L"动态观察", 31, 10, 0, 10, 14);
  Opened o(t);
  EXPECT_EQ(o.Drawn(0, 0, 60, 14).Width(), o.ClientWidth());
  EXPECT_TRUE(Has(o.Faults(), L"Button 30 \"全屏显示\" needs")) << Lines(o.Faults());
}

// A control its group box holds, drawn to or over the box's side: kept off
// the box's frame lines, its text still whole.
struct OverTheFrame {
  const char* name;
  int x, cx;  // the check box's place across, in dialog units; the box spans 7 to 150
  const wchar_t* text;
};

class DialogFitInsideItsGroup : public ::testing::TestWithParam<OverTheFrame> {};

TEST_P(DialogFitInsideItsGroup, AControlItsGroupBoxHoldsStaysOffTheBoxsLines) {
  const OverTheFrame& c = GetParam();
  ZkDlgTemplate t(0, L"group", 0, 0, 160, 60, kStyle, L"Tahoma", 8);
  t.GroupBox(L"AutoCAD界面", 20, 7, 5, 143, 50);
  t.AutoCheckBox(c.text, 21, c.x, 20, c.cx, 10);
  Opened o(t);
  const CRect box = o.Item(20), check = o.Item(21);
  EXPECT_GE(check.left, box.left + 2) << "clear of the left line";
  EXPECT_LE(check.right, box.right - 2) << "clear of the right line";
  EXPECT_TRUE(o.Faults().empty()) << Lines(o.Faults());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogFitInsideItsGroup,
    ::testing::Values(OverTheFrame{"ToItsRightEdge", 16, 134, L"文档切换工具条 ( 命令 \"Zarnek\" )"},
                      OverTheFrame{"AUnitShortOfIt", 16, 133, L"文档切换工具条 ( 命令 \"Zarnek\" )"},
                      OverTheFrame{"OverItsRightLine", 100, 52, L"锁位置"},
                      OverTheFrame{"OverItsLeftLine", 6, 60, L"锁位置"}),
    [](const ::testing::TestParamInfo<OverTheFrame>& i) { return std::string(i.param.name); });

TEST(LayoutCheck, NamesAControlOverTheFrameOfItsGroupBox) {
  ZkDlgTemplate t(0, L"check", 0, 0, 160, 60, kStyle, L"Tahoma", 9);
  t.GroupBox(L"组", 40, 4, 4, 100, 50);
  t.AutoCheckBox(L"里面", 41, 10, 20, 40, 10);
  t.AutoCheckBox(L"外面", 42, 110, 20, 40, 10);
  Opened o(t);
  EXPECT_TRUE(o.Faults().empty()) << Lines(o.Faults());
  const CRect box = o.Item(40);
  for (const int over : {box.right - 1, box.right + 10}) {
    CRect r = o.Item(41);
    r.OffsetRect(over - r.right, 0);
    o.dlg.GetDlgItem(41)->MoveWindow(&r);
    EXPECT_TRUE(Has(o.Faults(), L"Button 41 \"里面\" lies over the frame of Button 40")) << Lines(o.Faults());
  }
  // one beside the box, and one inside it again, are no fault
  CRect r = o.Item(41);
  r.OffsetRect(box.left + 2 - r.left, 0);
  o.dlg.GetDlgItem(41)->MoveWindow(&r);
  EXPECT_TRUE(o.Faults().empty()) << Lines(o.Faults());
}

TEST(LayoutCheck, NamesChildrenCutByTheirWindowAndControlsOverOneAnother) {
  ZkDlgTemplate t(0, L"check", 0, 0, 100, 40, kStyle, L"Tahoma", 9);
  t.GroupBox(L"组", 40, 0, 0, 100, 40);                               // a backdrop: over others by design
  t.Control(L"", 41, L"Static", SS_BLACKFRAME | WS_VISIBLE, 4, 4, 50, 30);
  t.EditText(42, 10, 10, 40, 12);
  t.EditText(43, 30, 12, 40, 12);                                      // over 42
  t.EditText(44, 80, 20, 40, 12);                                      // out of the dialog's right edge
  Opened o(t);
  const std::vector<std::wstring> faults = o.Faults();
  EXPECT_TRUE(Has(faults, L"Edit 42 lies over Edit 43") || Has(faults, L"Edit 43 lies over Edit 42")) << Lines(faults);
  EXPECT_TRUE(Has(faults, L"Edit 44 is cut by its window")) << Lines(faults);
  EXPECT_FALSE(Has(faults, L"Button 40")) << Lines(faults);
  EXPECT_FALSE(Has(faults, L"Static 41")) << Lines(faults);
  EXPECT_EQ(2u, faults.size()) << Lines(faults);
}

TEST(LayoutCheck, ALabelSetWiderThanItsControlIsCut) {
  ZkDlgTemplate t(0, L"check", 0, 0, 100, 40, kStyle, L"Tahoma", 9);
  t.LText(L"第1页", 50, 4, 4, 40, 8);
  Opened o(t);
  EXPECT_TRUE(o.Faults().empty()) << Lines(o.Faults());
  o.dlg.SetDlgItemText(50, L"第1页, 共12页 第1页, 共12页");
  EXPECT_TRUE(Has(o.Faults(), L"Static 50")) << Lines(o.Faults());
}

// An 800 x 600 screen while it lives, for pop-ups near its edges.
struct SmallScreen {
  SmallScreen() { ZkSetScreenSize(800, 600); }
  ~SmallScreen() { ZkSetScreenSize(1920, 1080); }
};

// A combo box's list opens inside the work area: below the box when there
// is room, above it near the screen's foot, never past the right edge; the
// scroll bar its style asks for is its list's, not its field's.
TEST(ComboPlace, TheListOpensInsideTheWorkAreaAndTheFieldHasNoScrollBar) {
  SmallScreen screen;
  struct Case {
    int x, y;
    bool above;
  } cases[] = {{10, 10, false}, {10, 560, true}, {740, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(c.x, c.y, c.x + 120, c.y + 30),
                              nullptr, 0));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, CRect(0, 0, 100, 200), &host, 5));
    for (int i = 0; i < 20; i++) combo.AddString(L"项目");
    CRect field, client;
    combo.GetWindowRect(&field);
    combo.GetClientRect(&client);
    EXPECT_LE(field.Width() - client.Width(), 4) << "no scroll bar in the field";
    combo.ShowDropDown(TRUE);
    HWND list = FindWindowW(L"ComboLBox", nullptr);
    ASSERT_TRUE(list);
    CRect r;
    ::GetWindowRect(list, &r);
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, 800);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, 600);
    if (c.above) EXPECT_EQ(field.top, r.bottom);
    else EXPECT_EQ(field.bottom, r.top);
    combo.ShowDropDown(FALSE);
    host.DestroyWindow();
  }
}

// A tip is as large as its text at its font, paints that text, and opens
// below the pointer inside the work area (above it at the screen's foot,
// left of the right edge).
TEST(TipPlace, ATipHoldsItsTextAndOpensInsideTheWorkArea) {
  SmallScreen screen;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&host));
  const wchar_t kTip[] = L"把当前图纸的全部图层设为院标图层";
  tips.AddTool(&host, kTip, CRect(0, 0, 800, 600), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE text{};
  GetTextExtentPoint32W(dc, kTip, (int)wcslen(kTip), &text);
  SelectObject(dc, old);
  DeleteDC(dc);
  struct Case {
    int x, y;
  } cases[] = {{100, 100}, {790, 100}, {100, 590}, {790, 590}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ZkMouseMoveTo(host.m_hWnd, c.x, c.y);
    MSG m = {host.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y)};
    tips.RelayEvent(&m);
    ASSERT_TRUE(tips.IsWindowVisible());
    CRect r;
    tips.GetWindowRect(&r);
    EXPECT_GE(r.Width(), text.cx);
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, 800);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, 600);
    EXPECT_FALSE(r.PtInRect(CPoint(c.x, c.y))) << "the tip leaves the pointer's place free";
  }
  // it paints its text
  HDC rec = CreateCompatibleDC(nullptr);
  ZkDcSetRecording(rec, TRUE);
  HBITMAP shot = ZkRenderWindow(tips.m_hWnd, rec);
  bool painted = false;
  for (const ZkDcRecord& r : ZkDcRecords(rec)) painted = painted || r.text == kTip;
  DeleteDC(rec);
  if (shot) DeleteObject(shot);
  EXPECT_TRUE(painted);
  host.DestroyWindow();
}

}  // namespace
