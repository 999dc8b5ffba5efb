// The base settings page: the stepped spin, what it enables, the line-type
// switch, the settings file it writes and reads, and the scales Apply stamps
// into the current drawing.
#include <afxcmn.h>

#include <fstream>
#include <sstream>

#include "AcDwgSet.h"
#include "DataFile.h"
#include "DlgOptionBase.h"
#include "PravikEntry.h"
#include "shell_options_support.h"
#include "zkwin.h"

namespace shell_options_base_test {

// The helpers below reach the page's controls by id through the fixture's page pointer. Both Open
// and a valid id are preconditions, because the result of GetDlgItem is used unchecked.
class BasePage : public OptionPageTest<CDlgOptionBase> {
 protected:
  CDlgOptionBase* Open() { return OpenPage(); }
  CString Text(int id) {
    CString t;
    page->GetDlgItem(id)->GetWindowText(t);
    return t;
  }
  void Type(int id, const wchar_t* text) { page->GetDlgItem(id)->SetWindowText(text); }
  bool Enabled(int id) { return page->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  // Binary mode keeps each CR LF as it stands on disk, so a comparison with the result covers line
  // endings too. A file that cannot be opened reads as an empty string.
  static std::string Slurp(const CString& path) {
    std::ifstream in(ZkNativePath(std::wstring(path.GetString())), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST(BasePageSpin, GetLevelTurnSteps) {
  struct Case {
    double from;
    int delta;
    double to;
  } cases[] = {
      {5, -1, 10},     {5, 1, 1},      {1, -1, 5},      {1, 1, 1},       {3, -1, 5},     {50, -1, 55},
      {50, 1, 45},     {100, -1, 150}, {100, 1, 95},    {500, -1, 550},  {1000, -1, 1500}, {1000, 1, 950},
      {2000, 1, 1500}, {-5, -1, -5},   {0.5, 1, 1},     {5.00005, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " by " << c.delta);
    EXPECT_DOUBLE_EQ(c.to, CDlgOptionBase::GetLevelTurn(c.from, c.delta));
  }
}

TEST_F(BasePage, TheSpinsStepAsTheUserClicks) {
  Start();
  Open();
  for (int id : {CDlgOptionBase::IDC_SPIN_DRAW_SCALE, CDlgOptionBase::IDC_SPIN_PLOT_SCALE, CDlgOptionBase::IDC_SPIN_UCAD_SCALE,
                 CDlgOptionBase::IDC_SPIN_UNIT_SCALE, CDlgOptionBase::IDC_SPIN_LINE_WIDTH, CDlgOptionBase::IDC_SPIN_DEC_PLACES,
                 CDlgOptionBase::IDC_SPIN_LINE_SCALE})
    EXPECT_TRUE(page->GetDlgItem(id)->GetStyle() & WS_VISIBLE) << "spin " << id << " hidden";
  Type(CDlgOptionBase::IDC_EDIT_DRAW_SCALE, L"5");
  // The sign here is the opposite of GetLevelTurn's: +1 raises the value, so 5 becomes 10, the
  // result GetLevelTurn gives for a delta of -1.
  ZkSpinStep(page->GetDlgItem(CDlgOptionBase::IDC_SPIN_DRAW_SCALE)->GetSafeHwnd(), +1);
  EXPECT_EQ(CString(L"10"), Text(CDlgOptionBase::IDC_EDIT_DRAW_SCALE));
  Type(CDlgOptionBase::IDC_EDIT_PLOT_SCALE, L"1000");
  ZkSpinStep(page->GetDlgItem(CDlgOptionBase::IDC_SPIN_PLOT_SCALE)->GetSafeHwnd(), -1);
  EXPECT_EQ(CString(L"950"), Text(CDlgOptionBase::IDC_EDIT_PLOT_SCALE));
  // -1 is the lowest value for the decimal places: a step down leaves it there, and a step up
  // gives 0. This spin moves by ones and does not use the scale levels, which would never reach 0.
  Type(CDlgOptionBase::IDC_EDIT_DEC_PLACES, L"-1");
  ZkSpinStep(page->GetDlgItem(CDlgOptionBase::IDC_SPIN_DEC_PLACES)->GetSafeHwnd(), -1);
  EXPECT_EQ(CString(L"-1"), Text(CDlgOptionBase::IDC_EDIT_DEC_PLACES));
  ZkSpinStep(page->GetDlgItem(CDlgOptionBase::IDC_SPIN_DEC_PLACES)->GetSafeHwnd(), +1);
  EXPECT_EQ(CString(L"0"), Text(CDlgOptionBase::IDC_EDIT_DEC_PLACES));
  Type(CDlgOptionBase::IDC_EDIT_LINE_WIDTH, L"0.05");
  ZkSpinStep(page->GetDlgItem(CDlgOptionBase::IDC_SPIN_LINE_WIDTH)->GetSafeHwnd(), -1);
  EXPECT_EQ(CString(L"0"), Text(CDlgOptionBase::IDC_EDIT_LINE_WIDTH));
}

TEST_F(BasePage, UpdatePreviewEnablesWhatApplies) {
  Start();
  Open();
  using D = CDlgOptionBase;
  struct Case {
    int unit;
    int excel;
    bool unitEdits, row, text, scale;
  } cases[] = {
      {0, 0, false, false, false, true}, {1, 1, false, true, true, false},
      {2, 0, false, false, false, true}, {3, 1, true, true, true, false},
  };
  // The page stays open from row to row, so each row also checks that what the row before enabled
  // is disabled again. The unit edits depend on the unit alone (only 3 enables them), while the
  // row, text and scale edits depend on the radio alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " excel " << c.excel);
    ZkComboPick(page->GetDlgItem(D::IDC_COMBO_UNIT)->GetSafeHwnd(), c.unit);
    ZkPressButton(page, c.excel ? D::IDC_RADIO_CONST : D::IDC_RADIO_SCALE);
    EXPECT_EQ(c.unitEdits, Enabled(D::IDC_EDIT_UCAD_SCALE));
    EXPECT_EQ(c.unitEdits, Enabled(D::IDC_EDIT_UNIT_SCALE));
    EXPECT_EQ(c.row, Enabled(D::IDC_EDIT_EXCEL_ROW));
    EXPECT_EQ(c.text, Enabled(D::IDC_EDIT_EXCEL_TEXT));
    EXPECT_EQ(c.scale, Enabled(D::IDC_EDIT_EXCEL_SCALE));
  }
  // Refreshing puts bad values right.
  Type(D::IDC_EDIT_DRAW_SCALE, L"0");
  Type(D::IDC_EDIT_LINE_WIDTH, L"-2");
  page->UpdatePreview();
  EXPECT_EQ(CString(L"1"), Text(D::IDC_EDIT_DRAW_SCALE));
  EXPECT_EQ(CString(L"0"), Text(D::IDC_EDIT_LINE_WIDTH));
  // The attribute-name radios follow the attribute switch.
  page->CheckDlgButton(D::IDC_CHECK_STATATT, BST_CHECKED);
  // CheckDlgButton sets the mark without sending a click, so the radios react only to the press.
  // Starting from checked, the first press clears the switch and disables them, and the second
  // sets it and enables them.
  ZkPressButton(page, D::IDC_CHECK_STATATT);
  EXPECT_FALSE(Enabled(D::IDC_RADIO_TAG));
  EXPECT_FALSE(Enabled(D::IDC_RADIO_PROMPT));
  ZkPressButton(page, D::IDC_CHECK_STATATT);
  EXPECT_TRUE(Enabled(D::IDC_RADIO_TAG));
}

TEST_F(BasePage, LineScaleFollowsThePlotScaleBothWays) {
  Start();
  Open();
  using D = CDlgOptionBase;
  Type(D::IDC_EDIT_PLOT_SCALE, L"100");
  Type(D::IDC_EDIT_LINE_SCALE, L"10");
  // The switch is put in a known state first, so that the next press is sure to turn it on.
  page->CheckDlgButton(D::IDC_CHECK_LINE_SCALE, BST_UNCHECKED);
  ZkPressButton(page, D::IDC_CHECK_LINE_SCALE);
  // Turning the switch on divides by the plot scale, 10 / 100 = 0.1; turning it off multiplies
  // back, 0.1 * 100 = 10.
  EXPECT_EQ(CString(L"0.1"), Text(D::IDC_EDIT_LINE_SCALE));
  ZkPressButton(page, D::IDC_CHECK_LINE_SCALE);
  EXPECT_EQ(CString(L"10"), Text(D::IDC_EDIT_LINE_SCALE));
  // A plot scale of 0 divides by 1, never into infinity.
  Type(D::IDC_EDIT_PLOT_SCALE, L"0");
  ZkPressButton(page, D::IDC_CHECK_LINE_SCALE);
  EXPECT_EQ(CString(L"10"), Text(D::IDC_EDIT_LINE_SCALE));
}

TEST_F(BasePage, AStoredUnitOfMinusOneLeavesTheCombo) {
  Start();
  Open();
  // Unit 2 is picked so that a selection left alone can be told from one reset to the first entry
  // or cleared to -1.
  ZkComboPick(page->GetDlgItem(CDlgOptionBase::IDC_COMBO_UNIT)->GetSafeHwnd(), 2);
  const CString file = CString((root.path + "/unit.ini").c_str());
  CDataFile(file).SetData(L"FKEY_BASE_CFG", L"DWG_N_UNIT_SCALE", -1);
  page->LoadFile(L"FKEY_BASE_CFG", file);
  EXPECT_EQ(2, page->m_cmbUnit.GetCurSel());
  // The same key with a valid index does move the combo, which proves that the earlier load read
  // this section and left the selection alone because of the -1.
  CDataFile(file).SetData(L"FKEY_BASE_CFG", L"DWG_N_UNIT_SCALE", 1);
  page->LoadFile(L"FKEY_BASE_CFG", file);
  EXPECT_EQ(1, page->m_cmbUnit.GetCurSel());
}

// Sections, keys and their order as Apply writes them; doubles keep every
// digit they need.
const char kFixture[] =
    "[FKEY_BASE_CFG]\r\n"
    "DWG_D_DRAW_SCALE=50\r\n"
    "DWG_N_UNIT_SCALE=3\r\n"
    "DWG_D_UNIT_SCALE=2.5\r\n"
    "DWG_D_UNIT_CAD_SCALE=0.001\r\n"
    "DWG_D_LINE_WIDTH=0.35\r\n"
    "DWG_N_DEC_PLACES=2\r\n"
    "DWG_D_LINE_SCALE=10\r\n"
    "DWG_N_LINE_SCALE=1\r\n"
    "DWG_D_PLOT_SCALE=100\r\n"
    "DWG_B_STATATT=1\r\n"
    "DWG_N_STATNORP=0\r\n"
    "DWG_PREVIEW_MODE=1\r\n"
    "SYS_QN_DRAW_GROUP=0\r\n"
    "SYS_MK_DRAW_GROUP=1\r\n"
    "SYS_MK_PRECISON=0.004\r\n"
    "[FKEY_TURNTEXT_CFG]\r\n"
    "DWG_B_TEXTTURN=0\r\n"
    "[FKEY_EXCEL_CFG]\r\n"
    "nFixedSize=1\r\n"
    "nRowHeight=12\r\n"
    "dScale=4\r\n"
    "dTextHeight=2.5\r\n";

TEST_F(BasePage, TheSettingsFileAfterApplyAndItsReadBack) {
  Start();
  Open();
  using D = CDlgOptionBase;
  Type(D::IDC_EDIT_DRAW_SCALE, L"50");
  Type(D::IDC_EDIT_PLOT_SCALE, L"100");
  ZkComboPick(page->GetDlgItem(D::IDC_COMBO_UNIT)->GetSafeHwnd(), 3);
  Type(D::IDC_EDIT_UCAD_SCALE, L"0.001");
  Type(D::IDC_EDIT_UNIT_SCALE, L"2.5");
  Type(D::IDC_EDIT_LINE_WIDTH, L"0.35");
  Type(D::IDC_EDIT_DEC_PLACES, L"2");
  Type(D::IDC_EDIT_LINE_SCALE, L"10");
  // The mark is set without a click on purpose. A press would run the line-scale conversion and
  // turn the typed 10 into 10 / 100 = 0.1, while the expected file has 10 beside a switch of 1.
  page->CheckDlgButton(D::IDC_CHECK_LINE_SCALE, 1);
  page->CheckDlgButton(D::IDC_CHECK_TEXTTURN, 0);
  // This radio is stored as nFixedSize=1. The scale edit is not typed into, so the expected
  // dScale=4 is the value the page already holds; a different starting value would break the
  // comparison.
  ZkPressButton(page, D::IDC_RADIO_CONST);
  Type(D::IDC_EDIT_EXCEL_ROW, L"12");
  Type(D::IDC_EDIT_EXCEL_TEXT, L"2.5");
  page->CheckDlgButton(D::IDC_CHECK_STATATT, 1);
  ZkPressButton(page, D::IDC_RADIO_TAG);
  ZkPressButton(page, D::IDC_RADIO_3D);
  page->CheckDlgButton(D::IDC_CHECK_QN_GROUP, 0);
  page->CheckDlgButton(D::IDC_CHECK_MK_GROUP, 1);
  Type(D::IDC_EDIT_PRECISION, L"0.004");
  const CString file = CString((root.path + "/apply.ini").c_str());
  page->SaveFile(CString(), file);
  // The whole file is compared byte for byte, so a new key, a changed order or another number
  // format in SaveFile needs the same change in kFixture.
  EXPECT_EQ(std::string(kFixture), Slurp(file));

  // Another page reads it back exactly, 0.004 and 0.001 included.
  CDlgOptionBase* first = page;
  // The first page is kept in a local and page is cleared before Open puts the second one there.
  // From here on the test itself must destroy the first page.
  page = nullptr;
  Open();
  page->LoadFile(CString(), file);
  EXPECT_DOUBLE_EQ(0.004, page->m_dPrecision);
  EXPECT_DOUBLE_EQ(0.001, page->m_dUnitCadScale);
  EXPECT_DOUBLE_EQ(50, page->m_dDrawScale);
  EXPECT_EQ(3, page->m_nUnitKind);
  EXPECT_EQ(1, page->m_nExcelFixed);
  EXPECT_EQ(12, page->m_nExcelRowHeight);
  EXPECT_EQ(0, page->m_bTextTurn);
  EXPECT_EQ(0, page->m_nStatNorP);
  EXPECT_EQ(1, page->m_nPreviewMode);
  EXPECT_EQ(CString(L"0.004"), Text(D::IDC_EDIT_PRECISION));
  // The window is destroyed before the object, while the derived class can still handle its
  // closing messages; in the CWnd destructor the derived part is already gone.
  first->DestroyWindow();
  delete first;
  // An empty file keeps what the page holds: no two-decimal default.
  const CString empty = CString((root.path + "/empty.ini").c_str());
  // The test writes nothing to this path, so the load finds no keys. Both values checked would
  // become 0 if rounded to two decimals, which makes such a loss visible.
  page->LoadFile(CString(), empty);
  EXPECT_DOUBLE_EQ(0.004, page->m_dPrecision);
  EXPECT_DOUBLE_EQ(0.001, page->m_dUnitCadScale);
}

TEST_F(BasePage, ApplyStampsTheScalesIntoTheDrawing) {
  Start();
  Open();
  using D = CDlgOptionBase;
  Type(D::IDC_EDIT_DRAW_SCALE, L"20");
  Type(D::IDC_EDIT_PLOT_SCALE, L"200");
  ZkComboPick(page->GetDlgItem(D::IDC_COMBO_UNIT)->GetSafeHwnd(), 3);
  Type(D::IDC_EDIT_UCAD_SCALE, L"2");
  Type(D::IDC_EDIT_UNIT_SCALE, L"5");
  page->OnOK();
  EXPECT_DOUBLE_EQ(20, CAcDwgSet::GetDrawScale(db));
  EXPECT_DOUBLE_EQ(200, CAcDwgSet::GetPlotScale(db));
  // The start values differ from the expected ones, so the checks pass only if GetUnitScale fills
  // all three outputs. Its return value is the unit scale over the CAD scale, 5 / 2 = 2.5.
  int kind = 13;
  double cad = 0, unit = 0;
  EXPECT_DOUBLE_EQ(2.5, CAcDwgSet::GetUnitScale(&kind, &cad, &unit, db));
  EXPECT_EQ(3, kind);
  EXPECT_DOUBLE_EQ(2, cad);
  EXPECT_DOUBLE_EQ(5, unit);
  // An invalid number stamps nothing.
  CZkUiScript script;
  Type(D::IDC_EDIT_DRAW_SCALE, L"abc");
  page->OnOK();
  // The 20 is from the first OnOK. The page stays usable after that call, which is why the same
  // edit can be typed into again.
  EXPECT_DOUBLE_EQ(20, CAcDwgSet::GetDrawScale(db));
}

}  // namespace shell_options_base_test
