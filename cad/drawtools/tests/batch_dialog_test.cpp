// The batch-plot and print-area windows driven as a user would: the lists
// of devices and style tables, the device kept while the window lives, the
// drawing files, the analysis rows and their zoom.
#include "vl_support.h"

#include "DlgBatchPlot.h"
#include "DlgBatchRange.h"
#include "acedads.h"

namespace {

// Gives each test a fresh folder of style files and a fixed device list, set before a test opens a
// window. The tests open windows by running the commands, work their controls through the Zk
// helpers, then read the controls and dialog members back.
class BatchWindows : public vl::Module {
 protected:
  void SetUp() override {
    vl::Module::SetUp();
    writeText(styles.path + "/monochrome.ctb", "");
    writeText(styles.path + "/Grey.stb", "");
    writeText(styles.path + "/notes.txt", "");
    acedSetEnv(L"PrinterStyleSheetDir", CString(styles.path.c_str()));
    // The untidy text is deliberate: split at semicolons, with the space trimmed and the empty and
    // repeated entries dropped, it leaves HP 5000 and Canon.pc3.
    acedSetEnv(L"ZkPlotDevices", L"HP 5000; Canon.pc3;;HP 5000");
  }
  // Empties both settings before the base class tears down, so this fixture's folder and devices
  // do not stay set.
  void TearDown() override {
    acedSetEnv(L"PrinterStyleSheetDir", L"");
    acedSetEnv(L"ZkPlotDevices", L"");
    vl::Module::TearDown();
  }
  std::vector<std::wstring> Items(CComboBox& box) {
    std::vector<std::wstring> out;
    for (int i = 0; i < box.GetCount(); i++) {
      CString s;
      box.GetLBText(i, s);
      out.push_back(std::wstring(s));
    }
    return out;
  }
  // Runs the command and then looks the window up. The cast is unchecked and a null passes
  // through, so callers assert before using the pointer.
  CDlgBatchPlot* Plot() {
    Run(L"RD_PRINT");
    return static_cast<CDlgBatchPlot*>(VlWindow(kVlBatchPlot));
  }
  CDlgBatchRange* Range() {
    Run(L"RD_PRTAREA");
    return static_cast<CDlgBatchRange*>(VlWindow(kVlBatchRange));
  }
  std::vector<int> Heights(CDlgBatchRange* dlg) {
    std::vector<int> out;
    for (int r = 0; r < dlg->m_cGrid.GetRowCount(); r++) out.push_back(dlg->m_cGrid.GetRowHeight(r));
    return out;
  }
  // The text must match a list entry exactly, percent sign included; otherwise FindStringExact
  // gives -1 and no entry is picked.
  void Choose(CDlgBatchRange* dlg, const wchar_t* zoom) {
    ZkComboPick(dlg->m_cZoom.GetSafeHwnd(), dlg->m_cZoom.FindStringExact(-1, zoom));
  }
  TempDir styles;
};

TEST_F(BatchWindows, StyleTablesStartWithNoneAndTheChosenDeviceStaysWhileTheWindowLives) {
  CDlgBatchPlot* dlg = Plot();
  ASSERT_NE(nullptr, dlg);
  EXPECT_EQ((std::vector<std::wstring>{L"无", L"Grey.stb", L"monochrome.ctb"}), Items(dlg->m_cStyles));
  EXPECT_EQ(0, dlg->m_cStyles.GetCurSel());
  EXPECT_EQ((std::vector<std::wstring>{L"None", L"HP 5000", L"Canon.pc3"}), Items(dlg->m_cDevices));
  EXPECT_EQ(0, dlg->m_cDevices.GetCurSel());
  ZkComboPick(dlg->m_cDevices.GetSafeHwnd(), 2);
  // Index 2 is Canon.pc3 because None takes index 0.
  EXPECT_EQ(std::wstring(L"Canon.pc3"), std::wstring(dlg->m_sDevice));
  // closing hides it; the next command shows the same window with the same device
  ZkPressButton(dlg, IDCANCEL);
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(dlg, Plot());
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(2, dlg->m_cDevices.GetCurSel());
  // output plots nothing and hides it too
  ZkPressButton(dlg, IDOK);
  EXPECT_FALSE(dlg->IsWindowVisible());
  // the close box destroys it: a new window starts from the first device
  dlg->SendMessage(WM_CLOSE);
  // The old pointer is dead from here on, so dlg is assigned again before its next use.
  EXPECT_EQ(nullptr, VlWindow(kVlBatchPlot));
  dlg = Plot();
  ASSERT_NE(nullptr, dlg);
  EXPECT_EQ(0, dlg->m_cDevices.GetCurSel());
  EXPECT_EQ(1, (int)dlg->SendMessage(0x7101));
}

TEST_F(BatchWindows, TheFileButtonTakesSeveralDrawingsAtOnce) {
  CDlgBatchPlot* dlg = Plot();
  ASSERT_NE(nullptr, dlg);
  writeText(styles.path + "/a.dwg", "");
  writeText(styles.path + "/b.dwg", "");
  {
    CZkUiScript ui;
    // The answer is queued before the button is pressed, and the block ends this script before the
    // next one begins.
    ui.FileAnswer(std::vector<CString>{CString((styles.path + "/a.dwg").c_str()), CString((styles.path + "/b.dwg").c_str())});
    ZkPressButton(dlg, CDlgBatchPlot::IDC_FILES);
  }
  ASSERT_EQ(2, dlg->m_arrFiles.GetSize());
  EXPECT_NE(-1, dlg->m_arrFiles[1].Find(L"b.dwg"));
  {
    CZkUiScript ui;
    ui.Cancel();
    ZkPressButton(dlg, CDlgBatchPlot::IDC_FILES);
  }
  // A cancelled file choice leaves the earlier two drawings in the list.
  EXPECT_EQ(2, dlg->m_arrFiles.GetSize());
}

TEST_F(BatchWindows, TheAnalysisRowsZoomAndTruncateAtEveryStep) {
  CDlgBatchRange* dlg = Range();
  ASSERT_NE(nullptr, dlg);
  // Asserted, not expected, since later lines index rows up to 7.
  ASSERT_EQ(8, dlg->m_cGrid.GetRowCount());
  EXPECT_EQ(1, dlg->m_cGrid.GetColumnCount());
  EXPECT_EQ((std::vector<int>{18, 18, 39, 39, 168, 168, 168, 168}), Heights(dlg));
  EXPECT_EQ(std::wstring(L"屏柜量\r\n(识别)"), std::wstring(dlg->m_cGrid.GetItemText(3, 0)));
  EXPECT_EQ(std::wstring(L"外购材料表"), std::wstring(dlg->m_cGrid.GetItemText(7, 0)));
  EXPECT_EQ(11, dlg->m_cZoom.GetCount());
  CString zoom;
  dlg->m_cZoom.GetWindowText(zoom);
  EXPECT_EQ(std::wstring(L"100%"), std::wstring(zoom));

  Choose(dlg, L"200%");
  EXPECT_EQ((std::vector<int>{36, 36, 78, 78, 336, 336, 336, 336}), Heights(dlg));
  Choose(dlg, L"100%");
  EXPECT_EQ((std::vector<int>{18, 18, 39, 39, 168, 168, 168, 168}), Heights(dlg));
  Choose(dlg, L"25%");
  EXPECT_EQ(9, Heights(dlg)[2]);
  Choose(dlg, L"100%");
  // Each change scales the current heights, not the original ones: 39 at 25% is 9.75, cut to 9,
  // and going back multiplies 9 by 4, giving 36 instead of 39.
  EXPECT_EQ(36, Heights(dlg)[2]);

  // a text that is no number counts as 0: the smallest zoom
  dlg->m_cZoom.SetCurSel(-1);
  dlg->m_cZoom.SetWindowText(L"abc");
  dlg->ZoomStep();
  dlg->m_cZoom.GetWindowText(zoom);
  EXPECT_EQ(std::wstring(L"5%"), std::wstring(zoom));
  // The 0 read from the text is raised to the 5% minimum, and the box is rewritten to match.
  EXPECT_DOUBLE_EQ(0.05, dlg->m_dZoom);
}

TEST_F(BatchWindows, WheelTurnsZoomByOneAndAHalfUpToTheLimit) {
  CDlgBatchRange* dlg = Range();
  ASSERT_NE(nullptr, dlg);
  // ZkMouseWheel names no window, so the grid takes the focus first.
  dlg->m_cGrid.SetFocus();
  // The third notch would reach 3.375 and is held at 2.5; the fourth changes nothing.
  const double steps[] = {1.5, 2.25, 2.5, 2.5};
  const wchar_t* shown[] = {L"150%", L"225%", L"250%", L"250%"};
  for (int k = 0; k < 4; k++) {
    ZkMouseWheel(120);
    EXPECT_DOUBLE_EQ(steps[k], dlg->m_dZoom) << k;
    CString zoom;
    dlg->m_cZoom.GetWindowText(zoom);
    EXPECT_EQ(std::wstring(shown[k]), std::wstring(zoom)) << k;
  }
  // The last step is 40 * 2.5 / 2.25 = 44.4, cut to 44; scaling 18 straight to 250% would give 45.
  EXPECT_EQ(44, Heights(dlg)[0]);  // 27, 40, 44: truncated at every notch
  ZkMouseWheel(-120);
  // Turning back divides the capped 2.5, so the zoom does not return to 2.25.
  EXPECT_NEAR(2.5 / 1.5, dlg->m_dZoom, 1e-4);
  for (int k = 0; k < 5; k++) ZkMouseWheel(-120);
  // The notches give about 1.111 and 0.741, then 0.494 is raised to 0.5 and stays there. The wheel
  // thus stops at 50%, while typed text can go down to 5%.
  EXPECT_DOUBLE_EQ(0.5, dlg->m_dZoom);
}

}  // namespace
