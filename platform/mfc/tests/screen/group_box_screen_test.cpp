// Group boxes on the desktop: a group box draws its frame and caption only,
// so the controls it groups show through it whatever their place among its
// siblings, as a dialog first shows, after it moved and while the pointer
// passes over its controls. Each control is looked for by its own ink on the
// server, never by the layer's rendering of the dialog.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <zkwin.h>

#include <string>
#include <vector>

#include "control_ink.h"
#include "screen_fixture.h"

namespace {

using namespace zkscreen;

enum : int { kUnit = 1001, kValue, kKind, kColour, kStore, kAuto, kOther };

// The controls of an options group, the group box given before them (above
// them among the dialog's windows, as a template lists it first) or after.
ZkDlgTemplate Options(const wchar_t* caption, bool boxFirst) {
  ZkDlgTemplate t(0, caption, 40, 40, 220, 120, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION, L"Tahoma", 9);
  auto box = [&] { t.GroupBox(L"比例设置", -1, 6, 4, 208, 90); };
  if (boxFirst) box();
  t.LText(L"mm", kUnit, 14, 18, 30, 10);
  t.EditText(kValue, 50, 16, 60, 12);
  t.ComboBox(kKind, 120, 16, 80, 60);
  t.AutoCheckBox(L"彩色", kColour, 14, 36, 60, 10);
  t.PushButton(L"存", kStore, 14, 52, 40, 14);
  t.AutoRadioButton(L"自动", kAuto, 70, 54, 50, 10, WS_GROUP);
  t.AutoRadioButton(L"预览(F5)", kOther, 126, 54, 60, 10);
  if (!boxFirst) box();
  t.DefPushButton(L"确定", IDOK, 164, 100, 50, 14);
  return t;
}

struct Placing {
  const char* name;
  bool boxFirst;
};

void PrintTo(const Placing& p, std::ostream* os) { *os << p.name; }

class GroupBoxOnDesktop : public Desktop, public ::testing::WithParamInterface<Placing> {
 protected:
  CDialog dlg;
  void TearDown() override {
    if (dlg.m_hWnd) dlg.DestroyWindow();
    Desktop::TearDown();
  }
  // The controls whose ink does not show on the server, once the desktop
  // has settled (or all those missing at the deadline).
  std::vector<std::string> Missing(std::vector<std::string>* checked = nullptr) {
    std::vector<std::string> faults{"no picture of the server"};
    PumpUntil(
        [&] {
          cairo_surface_t* shot = Server()->Screenshot();
          if (!shot) return false;
          std::vector<std::string> seen;
          faults = zkink::MissingInk(shot, dlg.m_hWnd, true, &seen);
          if (checked) *checked = seen;
          cairo_surface_destroy(shot);
          return faults.empty();
        },
        10000);
    return faults;
  }
};

TEST_P(GroupBoxOnDesktop, EveryControlInsideTheBoxShowsItsOwnInkAfterMovesAndHovering) {
  const std::string title = std::string("Group ") + GetParam().name;
  ZkDlgTemplate t = Options(CString(title.c_str()), GetParam().boxFirst);
  ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
  static_cast<CComboBox*>(dlg.GetDlgItem(kKind))->AddString(L"mm");
  static_cast<CComboBox*>(dlg.GetDlgItem(kKind))->SetCurSel(0);
  dlg.SetDlgItemText(kValue, L"12.5");
  dlg.ShowWindow(SW_SHOW);
  const std::string xid = WaitXWindow(title);
  ASSERT_FALSE(xid.empty());
  std::vector<std::string> checked;
  EXPECT_EQ(zkink::Joined(Missing(&checked)), "") << "as shown";
  // every control was looked at: the box, its seven controls and OK
  EXPECT_GE(checked.size(), 9u) << zkink::Joined(checked);

  // moved by the desktop
  CRect before;
  dlg.GetWindowRect(&before);
  Server()->Run("xdotool windowmove " + xid + " 300 260");
  ASSERT_TRUE(PumpUntil([&] {
    CRect r;
    dlg.GetWindowRect(&r);
    return r.TopLeft() != before.TopLeft();
  }));
  EXPECT_EQ(zkink::Joined(Missing()), "") << "moved";

  // the pointer over each control, one after the other
  for (int id : {kUnit, kValue, kKind, kColour, kStore, kAuto, kOther}) {
    CRect r;
    dlg.GetDlgItem(id)->GetWindowRect(&r);
    Server()->Run("xdotool mousemove " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.CenterPoint().y));
    PumpFor(60);
  }
  Server()->Run("xdotool mousemove 5 5");
  EXPECT_EQ(zkink::Joined(Missing()), "") << "hovered";
}

TEST_P(GroupBoxOnDesktop, ACheckBoxInsideTheBoxTicksWhereItIsClicked) {
  const std::string title = std::string("Tick ") + GetParam().name;
  ZkDlgTemplate t = Options(CString(title.c_str()), GetParam().boxFirst);
  ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
  dlg.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow(title).empty());
  ASSERT_EQ(zkink::Joined(Missing()), "");
  CWnd* box = dlg.GetDlgItem(kColour);
  CRect r;
  box->GetWindowRect(&r);
  // the box's ink before and after the click: the tick adds ink inside it
  const RECT glyph{r.left + 3, r.top + 1, r.left + 11, r.bottom - 1};
  auto inkInGlyph = [&] {
    cairo_surface_t* shot = Server()->Screenshot();
    if (!shot) return -1;
    cairo_surface_flush(shot);
    const int ink = zkink::InkIn(shot, {glyph}, zkink::FaceOf(shot, dlg.m_hWnd));
    cairo_surface_destroy(shot);
    return ink;
  };
  const int before = inkInGlyph();
  Server()->Run("xdotool mousemove " + std::to_string(r.left + 6) + " " + std::to_string(r.CenterPoint().y) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return dlg.IsDlgButtonChecked(kColour) == BST_CHECKED; }));
  EXPECT_TRUE(PumpUntil([&] { return inkInGlyph() >= before + 6; }, 10000)) << "no tick shows; before " << before;
}

INSTANTIATE_TEST_SUITE_P(Placings, GroupBoxOnDesktop,
                         ::testing::Values(Placing{"BoxAboveItsControls", true}, Placing{"BoxBelowItsControls", false}),
                         [](const ::testing::TestParamInfo<Placing>& i) { return std::string(i.param.name); });

}  // namespace
