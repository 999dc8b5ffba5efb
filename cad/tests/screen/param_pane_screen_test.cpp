// The parameter frame's pane on a private X server with a window manager: every
// control of its option group (the value-set combo, 删, 存, 自动, 预览(F5),
// Quennit) shows its own ink on the server's picture, and a name typed into
// the combo and stored with a click on 存 is a value set of the script file,
// and the combo's drop button opens its list.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <zkwin.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "DlgScriptParam.h"
#include "FrameParam.h"
#include "GridCtrl.h"
#include "ViewDirTree.h"
#include "JScript.h"
#include "control_ink.h"
#include "editor_frameparam_util.h"
#include "screen_fixture.h"

namespace {

using namespace zkscreen;

const bool kWithWindowManager = (WantWindowManager() = true);

class ParamPaneOnScreen : public editor_frameparam_util::FrameParamTest {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_NE(Server(), nullptr);
    ASSERT_TRUE(ZkOnScreen());
    FrameParamTest::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    FrameParamTest::TearDown();
    PumpFor(50);
  }
  // The parameter frame showing a script of the test's tree (lines and a
  // text T), as QN_DRAW shows one; its dialog, null when none. The script's
  // path in `shown`.
  CDlgScriptParam* ShowScript(const char* file, CString* shown = nullptr) {
    JScript script = Lines();
    script.m_aVariable.Add(Text(L"T", L"x"));
    const CString path = Save(script, file);
    if (shown) *shown = path;
    CFrameParam::CreateFrame(frame, nullptr);
    if (frame == nullptr) return nullptr;
    frame->ShowGivenScript(path, 0);
    frame->ShowWindow(SW_SHOW);
    return Dlg();
  }
};

CPoint Middle(CWnd* w) {
  CRect r;
  w->GetWindowRect(&r);
  return r.CenterPoint();
}

TEST_F(ParamPaneOnScreen, TheOptionGroupShowsAllItsControlsAndStoreKeepsTheTypedValueSet) {
  // the parameter frame showing a script of the test's tree, as QN_DRAW shows one
  CString path;
  CDlgScriptParam* dlg = ShowScript("s/pane.qnf", &path);
  ASSERT_NE(nullptr, dlg);
  ASSERT_TRUE(PumpUntil([&] { return frame->IsWindowVisible() && dlg->IsWindowVisible(); }));
  PumpFor(300);

  std::vector<std::string> faults{"no picture of the server"}, checked;
  PumpUntil(
      [&] {
        cairo_surface_t* shot = Server()->Screenshot();
        if (!shot) return false;
        checked.clear();
        faults = zkink::MissingInk(shot, dlg->m_hWnd, true, &checked);
        cairo_surface_destroy(shot);
        return faults.empty();
      },
      10000);
  EXPECT_EQ("", zkink::Joined(faults));
  // the group's controls were among those looked at
  for (const char* name : {"\"存\"", "\"删\"", "\"自动\"", "\"预览(F5) \"", "\"Quennit\"", "ComboBox 2047"}) {
    bool seen = false;
    for (const std::string& c : checked) seen = seen || c.find(name) != std::string::npos;
    EXPECT_TRUE(seen) << name << "\n" << zkink::Joined(checked);
  }

  // a name typed into the value-set combo, stored with 存
  const CPoint combo = Middle(&dlg->m_comboValueName);
  Server()->Run("xdotool mousemove " + std::to_string(combo.x - 20) + " " + std::to_string(combo.y) + " click 1");
  PumpFor(200);
  RunPumping("xdotool type --delay 30 wide");
  ASSERT_TRUE(PumpUntil([&] {
    CString typed;
    dlg->m_comboValueName.GetWindowText(typed);
    return typed == L"wide";
  })) << "the typed name never reached the combo";
  const CPoint store = Middle(dlg->GetDlgItem(2040));
  Server()->Run("xdotool mousemove " + std::to_string(store.x) + " " + std::to_string(store.y) + " click 1");
  JScript saved;
  ASSERT_TRUE(PumpUntil([&] {
    CStringArray names;
    if (saved.ReadFile(path, 0) != 1) return false;
    saved.m_aVariable.GetDefaultValue(names, 2);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
      if (names[i] == L"wide") return true;
    return false;
  })) << "the file holds no value set \"wide\"";
  EXPECT_GE(dlg->m_comboValueName.FindStringExact(-1, L"wide"), 0);

  // the combo's drop button, beside its field, opens its list of value sets
  CRect combo2;
  dlg->m_comboValueName.GetWindowRect(&combo2);
  Server()->Run("xdotool mousemove " + std::to_string(combo2.right - 6) + " " + std::to_string(combo2.CenterPoint().y) +
                " click 1");
  EXPECT_TRUE(PumpUntil([&] { return dlg->m_comboValueName.GetDroppedState() != FALSE; }, 10000))
      << "a click on the drop button opens no list";
  Server()->Run("xdotool key Escape");
  PumpFor(100);
}

// Dragged by the user towards nothing, the frame stops where the pane's
// dialog still holds every control whole: the option group's buttons lie
// inside the desktop's window and show their own ink.
TEST_F(ParamPaneOnScreen, ShrunkByTheWindowManagerThePaneKeepsItsOptionGroupWhole) {
  CDlgScriptParam* dlg = ShowScript("s/shrunk.qnf");
  ASSERT_NE(nullptr, frame);
  frame->SetWindowText(L"Shrunk parameter frame");
  ASSERT_NE(nullptr, dlg);
  const std::string xid = WaitXWindow("Shrunk parameter frame");
  ASSERT_FALSE(xid.empty());
  MINMAXINFO least{};
  frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
  CRect was;
  frame->GetWindowRect(&was);
  Server()->Run("xdotool windowsize " + xid + " 1 1");
  PumpUntil([&] {
    CRect now;
    frame->GetWindowRect(&now);
    return now.Size() != was.Size();
  });
  CRect desk;
  std::vector<std::string> outside;
  const bool settled = PumpUntil([&] {
    // the desktop's client part, and each control from the model's client corner
    desk = XGeometry(xid);
    desk.MoveToXY(0, 0);
    outside.clear();
    for (HWND c = GetWindow(dlg->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      CRect r;
      GetWindowRect(c, &r);
      frame->ScreenToClient(&r);
      CRect in;
      if (!in.IntersectRect(&r, &desk) || in != r) outside.push_back(zkink::NameOf(c));
    }
    return outside.empty();
  });
  EXPECT_TRUE(settled) << "cut by the desktop's window " << desk.Width() << "x" << desk.Height() << ":\n"
                       << zkink::Joined(outside);
  CRect now;
  frame->GetWindowRect(&now);
  EXPECT_GE(now.Width(), least.ptMinTrackSize.x);
  EXPECT_GE(now.Height(), least.ptMinTrackSize.y);
  EXPECT_LT(now.Height(), was.Height()) << "made smaller as far as it may";
  std::vector<std::string> faults{"no picture of the server"};
  PumpUntil(
      [&] {
        cairo_surface_t* shot = Server()->Screenshot();
        if (!shot) return false;
        faults = zkink::MissingInk(shot, dlg->m_hWnd, true);
        cairo_surface_destroy(shot);
        return faults.empty();
      },
      10000);
  EXPECT_EQ("", zkink::Joined(faults)) << "the pane at the frame's least size";
}

// Dotted lines of a focus mark inside a window on the server's picture,
// across and down (-1 without a picture).
std::pair<int, int> FocusInk(HWND h) {
  cairo_surface_t* shot = Server()->Screenshot();
  if (!shot) return {-1, -1};
  RECT r;
  GetWindowRect(h, &r);
  const int across = std::min<int>(16, (r.right - r.left) / 3), down = std::min<int>(8, (r.bottom - r.top) / 3);
  const std::pair<int, int> ink{zkink::DottedLines(shot, r, across, false),
                                zkink::DottedLines(shot, r, down, true)};
  cairo_surface_destroy(shot);
  return ink;
}

bool Marked(HWND h) {
  const std::pair<int, int> ink = FocusInk(h);
  return ink.first >= 2 && ink.second >= 2;
}

// Real Tab keys from the grid's last cell: the focus leaves the grid, goes
// on through the pane's option row to 存, whose focus mark shows on the
// server, and on round the frame to the folder tree, which shows one too.
TEST_F(ParamPaneOnScreen, TabLeavesTheGridReachesStoreAndThenTheTreeEachShowingItsFocus) {
  JScript script = Lines();
  script.m_aVariable.Add(Text(L"T", L"x"));
  const CString path = Save(script, "s/keys.qnf");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  frame->LoadFile(path);
  // the open label shows the script's folder
  ASSERT_GE(frame->SetLeftView(L"s", W("s"), 0), 0);
  frame->ShowWindow(SW_SHOW);
  frame->SetWindowText(L"Keyboard parameter frame");
  CDlgScriptParam* dlg = Dlg();
  ASSERT_NE(nullptr, dlg);
  CViewDirTree* tree = frame->GetViewLeft();
  ASSERT_NE(nullptr, tree);
  ASSERT_GT(tree->m_wndTree.GetCount(), 0u) << "the folder's items";
  const std::string xid = WaitXWindow("Keyboard parameter frame");
  ASSERT_FALSE(xid.empty());
  Server()->Run("xdotool windowactivate --sync " + xid);
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == frame->m_hWnd; }, 10000));
  CGridCtrl& grid = dlg->m_grid;
  ASSERT_GT(grid.GetRowCount(), 0);
  grid.SetFocus();
  grid.SetFocusCell(grid.GetRowCount() - 1, grid.GetColumnCount() - 1);
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == grid.m_hWnd; }, 10000));
  const HWND store = dlg->GetDlgItem(2040)->m_hWnd;
  PumpUntil([&] { return !Marked(store); }, 10000);
  EXPECT_FALSE(Marked(store)) << "no mark on 存 before it has the focus";

  std::vector<std::string> visited;
  auto tabUntil = [&](HWND want) {
    for (int i = 0; i < 30 && ::GetFocus() != want; ++i) {
      const HWND was = ::GetFocus();
      Server()->Run("xdotool key Tab");
      PumpUntil([&] { return ::GetFocus() != was; }, 5000);
      visited.push_back(::GetFocus() ? zkink::NameOf(::GetFocus()) : "nothing");
    }
    return ::GetFocus() == want;
  };
  Server()->Run("xdotool key Tab");
  EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() != grid.m_hWnd; }, 10000)) << "Tab on the last cell leaves the grid";
  ASSERT_TRUE(tabUntil(store)) << "Tab never reached 存:\n" << zkink::Joined(visited);
  EXPECT_TRUE(PumpUntil([&] { return Marked(store); }, 10000)) << "存's focus mark on the server";
  visited.clear();
  const HWND treeCtrl = tree->m_wndTree.m_hWnd;
  ASSERT_TRUE(tabUntil(treeCtrl)) << "Tab never reached the folder tree:\n" << zkink::Joined(visited);
  EXPECT_TRUE(PumpUntil([&] { return !Marked(store); }, 10000)) << "存's mark goes with the focus";
  EXPECT_TRUE(PumpUntil([&] { return Marked(treeCtrl); }, 10000))
      << "the tree's focus mark on the server: " << FocusInk(treeCtrl).first << " rows, " << FocusInk(treeCtrl).second
      << " columns";
}

}  // namespace
