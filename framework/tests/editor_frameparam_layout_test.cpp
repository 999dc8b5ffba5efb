// The parameter pane as the user sees it in its frame: at every window size
// each control whole and inside the pane, nothing over another, and the
// store button there, reachable and storing a set of values.
#include <gtest/gtest.h>

#include "editor_frameparam_util.h"
#include "layout_check.h"
#include "screen_dpi.h"

namespace editor_frameparam_layout_test {

using namespace editor_frameparam_util;

const int kStore = 2040, kSetName = 2047;

class ParamPane : public FrameParamTest {
 protected:
  void Open() {
    const CString path = Save(Lines(), "s/a.qnf");
    Sett().SetData(L"FrameParam", L"Last_FilePath", path);
    CFrameParam::CreateFrame(frame, nullptr);
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, Dlg());
    frame->ShowWindow(SW_SHOW);
  }
  // The pane's client area on the screen.
  CRect Pane() {
    CRect r;
    frame->m_pViewParams->GetClientRect(&r);
    frame->m_pViewParams->ClientToScreen(&r);
    return r;
  }
  CRect ScreenRect(int id) {
    CRect r;
    Dlg()->GetDlgItem(id)->GetWindowRect(&r);
    return r;
  }
};

TEST_F(ParamPane, EveryControlIsWholeAndInsideThePaneAtEveryFrameSize) {
  Open();
  for (CSize size : {CSize(800, 600), CSize(1024, 768), CSize(1280, 800), CSize(1920, 1040)}) {
    SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
    frame->MoveWindow(0, 0, size.cx, size.cy);
    ZkPumpMessages();
    std::vector<std::wstring> faults = layout_check::CheckWindow(
        Dlg()->m_hWnd, L"parameter pane at " + std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy));
    EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
    const CRect pane = Pane();
    for (CWnd* c = Dlg()->GetWindow(GW_CHILD); c; c = c->GetNextWindow()) {
      if (!c->IsWindowVisible()) continue;
      CRect r;
      c->GetWindowRect(&r);
      CRect inside;
      inside.IntersectRect(&r, &pane);
      EXPECT_EQ(r, inside) << "control " << c->GetDlgCtrlID() << " lies outside the pane";
    }
    // the store button shows and is what a click at its middle reaches
    CWnd* store = Dlg()->GetDlgItem(kStore);
    ASSERT_NE(nullptr, store);
    EXPECT_TRUE(store->IsWindowVisible());
    EXPECT_EQ(store->m_hWnd, ::WindowFromPoint(ScreenRect(kStore).CenterPoint()));
  }
}

// Dragged towards nothing, at either scale, the frame stops where the pane
// still holds every control whole and apart, its grid as many rows high at
// twice the scale as at the usual one.
TEST_F(ParamPane, AtItsLeastSizeAtEitherScaleThePaneHoldsEveryControlWhole) {
  int gridHigh[2] = {0, 0};
  for (int k : {1, 2}) {
    SCOPED_TRACE(std::to_string(k) + " times the scale");
    ZkScreenDpiForTest scale(96 * k);
    Open();
    frame->MoveWindow(0, 0, 50, 50);
    ZkPumpMessages();
    std::vector<std::wstring> faults =
        layout_check::CheckWindow(Dlg()->m_hWnd, L"parameter pane at " + std::to_wstring(k) + L" times the scale");
    EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
    const CRect pane = Pane();
    for (CWnd* c = Dlg()->GetWindow(GW_CHILD); c; c = c->GetNextWindow()) {
      if (!c->IsWindowVisible()) continue;
      CRect r, inside;
      c->GetWindowRect(&r);
      inside.IntersectRect(&r, &pane);
      EXPECT_EQ(r, inside) << "control " << c->GetDlgCtrlID() << " lies outside the pane " << pane.Width() << "x"
                           << pane.Height();
    }
    CRect grid;
    Dlg()->m_grid.GetClientRect(&grid);
    gridHigh[k - 1] = grid.Height();
    frame->DestroyWindow();
    ZkPumpMessages();
  }
  EXPECT_GE(gridHigh[1], 2 * gridHigh[0] - 2) << "the grid at its least, " << gridHigh[0] << " high at the usual scale";
}

TEST_F(ParamPane, TheStoreButtonStoresTheValuesUnderTheTypedName) {
  Open();
  frame->MoveWindow(0, 0, 1024, 768);
  ZkPumpMessages();
  Dlg()->m_grid.SetItemText(0, 1, L"25");
  CComboBox* names = static_cast<CComboBox*>(Dlg()->GetDlgItem(kSetName));
  ASSERT_NE(nullptr, names);
  HWND edit = ::GetWindow(names->m_hWnd, GW_CHILD);
  ZkEnterText(edit ? edit : names->m_hWnd, L"宽板");
  ZkClickWindow(Dlg()->GetDlgItem(kStore)->m_hWnd);
  ZkPumpMessages();
  // the set is in the combo and in the script file the frame shows
  EXPECT_GE(names->FindStringExact(-1, L"宽板"), 0);
  JScript again;
  ASSERT_TRUE(again.ReadFile(Dlg()->m_sFilePath));
  CStringArray sets;
  again.m_aVariable.GetDefaultValue(sets, 2);
  bool found = false;
  for (INT_PTR i = 0; i < sets.GetSize(); i++) found = found || sets[i] == L"宽板";
  EXPECT_TRUE(found) << "the stored set is in the script's file";
}

}  // namespace editor_frameparam_layout_test
