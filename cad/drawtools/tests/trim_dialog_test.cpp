// The sheet-split dialog driven as a user would: types saved, selected,
// overwritten only after the question, deleted; the scale's floor; the
// preview; the state kept in "Vellitor.ini".
#include "vl_support.h"

#include "DataFile.h"

namespace {

// Works the split dialog through its controls and compares three places that must agree: the
// fields on screen, the dialog's current type and what is stored on disk. Fill and Pick put the
// dialog into a state, a pressed button makes it act, and the result is read from the controls,
// from the XML file or from a newly opened dialog. Messages are met by a CZkUiScript, whose answer
// has to be set before the button is pressed and whose log shows what was asked. The type list and
// the values of each type are stored separately, which the deletion test relies on.
class TrimDialog : public vl::Module {
 protected:
  void Enter(CDlgTrimDwg* dlg, int id, const wchar_t* text) { ZkEnterText(dlg->GetDlgItem(id)->GetSafeHwnd(), text); }
  CString Text(CDlgTrimDwg* dlg, int id) {
    CString s;
    dlg->GetDlgItem(id)->GetWindowText(s);
    return s;
  }
  // Sets the values and the outline of the dialog's current type.
  void Fill(CDlgTrimDwg* dlg, const wchar_t* name, const wchar_t* scale, const wchar_t* angle, const wchar_t* hor,
            const wchar_t* ver) {
    // Only the name and the four values are set here. The outline stays what m_cCurType holds, so
    // a test that needs a certain outline assigns it after this call.
    dlg->m_cCmbType.SetWindowText(name);
    Enter(dlg, CDlgTrimDwg::IDC_SCALE, scale);
    Enter(dlg, CDlgTrimDwg::IDC_ANGLE, angle);
    Enter(dlg, CDlgTrimDwg::IDC_HOR, hor);
    Enter(dlg, CDlgTrimDwg::IDC_VER, ver);
  }
  void Pick(CDlgTrimDwg* dlg, const wchar_t* name) {
    // Searches the whole list for the whole text, so "A1" does not find "A10". A name that is
    // missing gives -1; the assertion then leaves only this helper and the calling test runs on.
    const int at = dlg->m_cCmbType.FindStringExact(-1, name);
    ASSERT_GE(at, 0) << vl::Narrow(name);
    ZkComboPick(dlg->m_cCmbType.GetSafeHwnd(), at);
  }
  std::string FileBytes() { return readText(vl::Path(VlTrimDwgFile())); }
};

TEST_F(TrimDialog, ASavedTypeComesBackWhenSelectedAgain) {
  CDlgTrimDwg* dlg = OpenSplit();
  ASSERT_NE(nullptr, dlg);
  // the bottom row stays disabled; the grid is one fixed cell
  for (int id : {274, 265, 267, 271, 370, 369, 264}) EXPECT_FALSE(dlg->GetDlgItem(id)->IsWindowEnabled()) << id;
  EXPECT_EQ(1, dlg->m_cGrid.GetRowCount());
  EXPECT_EQ(1, dlg->m_cGrid.GetFixedColumnCount());

  Fill(dlg, L"A1", L"2", L"30", L"10", L"5");
  // The outline carries an empty name, yet the type is found again as "A1": saving takes the name
  // from the combo box.
  dlg->m_cCurType = vl::Type(L"", {{0, 0}, {420, 0}, {420, 297}, {0, 297}});
  ZkPressButton(dlg, CDlgTrimDwg::IDC_SAVE);
  // Saving B moves the fields and the current type away from A1's values, so what is seen after
  // picking A1 must have been loaded.
  Fill(dlg, L"B", L"1", L"0", L"0", L"0");
  dlg->m_cCurType = vl::Rect(10, 10);
  ZkPressButton(dlg, CDlgTrimDwg::IDC_SAVE);
  ASSERT_EQ(2, dlg->m_cCmbType.GetCount());

  Pick(dlg, L"A1");
  EXPECT_EQ(std::wstring(L"A1"), std::wstring(Text(dlg, CDlgTrimDwg::IDC_TYPE)));
  EXPECT_EQ(2, dlg->m_dScale);
  EXPECT_EQ(30, dlg->m_dAngle);
  EXPECT_EQ(10, dlg->m_dHor);
  EXPECT_EQ(5, dlg->m_dVer);
  EXPECT_EQ(std::wstring(L"2"), std::wstring(Text(dlg, CDlgTrimDwg::IDC_SCALE)));
  EXPECT_EQ(std::wstring(L"10"), std::wstring(Text(dlg, CDlgTrimDwg::IDC_HOR)));
  ASSERT_EQ(4, dlg->m_cCurType.m_arrPoint.GetSize());
  EXPECT_DOUBLE_EQ(420, dlg->m_cCurType.m_arrPoint[2].x);
  // the preview holds one line per edge, the last joined to the first
  EXPECT_EQ(4, dlg->m_cPreview.m_ImageSetup.m_aImage.GetSize());
}

TEST_F(TrimDialog, OverwritingAsksAndNoLeavesTheFileAsItWas) {
  CDlgTrimDwg* dlg = OpenSplit();
  ASSERT_NE(nullptr, dlg);
  Fill(dlg, L"A1", L"2", L"0", L"0", L"0");
  ZkPressButton(dlg, CDlgTrimDwg::IDC_SAVE);
  const std::string before = FileBytes();
  // The field now shows 3 while the file holds 2, so an overwrite despite the No would change the
  // file.
  Fill(dlg, L"A1", L"3", L"0", L"0", L"0");
  {
    // The block limits the script to one press, so its log holds nothing but this question.
    CZkUiScript ui;
    ui.MessageAnswer(IDNO);
    ZkPressButton(dlg, CDlgTrimDwg::IDC_SAVE);
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_NE(std::string::npos, vl::Narrow(ui.m_log[0]).find(CStringA(L"该类型已经存在，覆盖吗？")));
  }
  // Comparing the bytes also catches changes outside this type, such as in the name list.
  EXPECT_EQ(before, FileBytes());
  {
    CZkUiScript ui;
    ui.MessageAnswer(IDYES);
    ZkPressButton(dlg, CDlgTrimDwg::IDC_SAVE);
  }
  // A separate object reads the file, so the 3 cannot come from the dialog's own state.
  CTrimDwgParam read;
  ASSERT_TRUE(read.LoadFromXml(L"A1"));
  EXPECT_DOUBLE_EQ(3, read.m_dScale);
}

TEST_F(TrimDialog, DeletingKeepsTheValuesAndSavingAgainOverwritesThem) {
  CDlgTrimDwg* dlg = OpenSplit();
  ASSERT_NE(nullptr, dlg);
  Fill(dlg, L"A1", L"2", L"0", L"0", L"0");
  ZkPressButton(dlg, CDlgTrimDwg::IDC_SAVE);
  Fill(dlg, L"B", L"4", L"0", L"0", L"0");
  ZkPressButton(dlg, CDlgTrimDwg::IDC_SAVE);
  {
    CZkUiScript ui;
    // A name typed but not listed leads to one message and no question, hence no scripted answer.
    dlg->m_cCmbType.SetWindowText(L"nothing");
    ZkPressButton(dlg, CDlgTrimDwg::IDC_DELETE);
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_NE(std::string::npos, vl::Narrow(ui.m_log[0]).find(CStringA(L"该类型不存在！")));
  }
  {
    CZkUiScript ui;
    ui.MessageAnswer(IDYES);
    // The name is typed into the box and not picked from the list, so deleting goes by the text.
    dlg->m_cCmbType.SetWindowText(L"A1");
    ZkPressButton(dlg, CDlgTrimDwg::IDC_DELETE);
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_NE(std::string::npos, vl::Narrow(ui.m_log[0]).find(CStringA(L"确定删除[A1]类型吗？")));
  }
  CStringArray names;
  LoadTrimList(names);
  ASSERT_EQ(1, names.GetSize());
  EXPECT_EQ(std::wstring(L"B"), std::wstring(names[0]));
  // the first left is selected and shown
  EXPECT_EQ(std::wstring(L"B"), std::wstring(Text(dlg, CDlgTrimDwg::IDC_TYPE)));
  EXPECT_EQ(4, dlg->m_dScale);
  // the values stay in the file
  CTrimDwgParam stale;
  // Deleting takes the name off the list only. LoadFromXml goes by name without needing it listed,
  // so it still finds the scale of 2.
  ASSERT_TRUE(stale.LoadFromXml(L"A1"));
  EXPECT_DOUBLE_EQ(2, stale.m_dScale);
  // a new type of that name overwrites them without asking
  Fill(dlg, L"A1", L"7", L"0", L"0", L"0");
  {
    CZkUiScript ui;
    ZkPressButton(dlg, CDlgTrimDwg::IDC_SAVE);
    // Whether to ask depends on the list and not on the leftover values, so nothing at all may be
    // logged.
    EXPECT_TRUE(ui.m_log.empty());
  }
  ASSERT_TRUE(stale.LoadFromXml(L"A1"));
  EXPECT_DOUBLE_EQ(7, stale.m_dScale);
}

TEST_F(TrimDialog, AScaleOfZeroBecomesOneAndBadNumbersLeaveTheType) {
  CDlgTrimDwg* dlg = OpenSplit();
  ASSERT_NE(nullptr, dlg);
  Enter(dlg, CDlgTrimDwg::IDC_SCALE, L"0");
  // Moving the focus to another field makes the scale field lose it, and that is when the 0 is
  // replaced.
  dlg->GetDlgItem(CDlgTrimDwg::IDC_ANGLE)->SetFocus();
  EXPECT_EQ(std::wstring(L"1"), std::wstring(Text(dlg, CDlgTrimDwg::IDC_SCALE)));
  CTrimDwgParam type = vl::Rect(1, 1, 5, 6, 7, 8);
  Enter(dlg, CDlgTrimDwg::IDC_SCALE, L"0.0000001");
  Enter(dlg, CDlgTrimDwg::IDC_ANGLE, L"12");
  // A scale just above zero also becomes 1, while the valid angle of 12 replaces the 6 that was in
  // the type.
  EXPECT_TRUE(dlg->ReadParam(type));
  EXPECT_DOUBLE_EQ(1, type.m_dScale);
  EXPECT_DOUBLE_EQ(12, type.m_dAngle);
  // a type shown with no scale gets 1 too, in the type as well
  CTrimDwgParam zero = vl::Rect(1, 1, 0);
  // ShowParam corrects its argument as well as the dialog's copy, so the caller's type changes.
  EXPECT_TRUE(dlg->ShowParam(zero));
  EXPECT_DOUBLE_EQ(1, zero.m_dScale);
  EXPECT_DOUBLE_EQ(1, dlg->m_cCurType.m_dScale);
  CZkUiScript ui;  // the data exchange's complaint is answered
  Enter(dlg, CDlgTrimDwg::IDC_ANGLE, L"abc");
  CTrimDwgParam kept = vl::Rect(1, 1, 5, 6, 7, 8);
  // A failed read copies nothing, not even the fields that are valid: the scale field shows 1 by
  // now, but the type keeps its 5.
  EXPECT_FALSE(dlg->ReadParam(kept));
  EXPECT_DOUBLE_EQ(6, kept.m_dAngle);
  EXPECT_DOUBLE_EQ(5, kept.m_dScale);
}

TEST_F(TrimDialog, TheExpandStateAndTheLastTypeComeBackAfterReopening) {
  CDlgTrimDwg* dlg = OpenSplit();
  ASSERT_NE(nullptr, dlg);
  Fill(dlg, L"A1", L"2.5", L"0", L"0", L"0");
  ZkPressButton(dlg, CDlgTrimDwg::IDC_SAVE);
  CRect collapsed;
  dlg->GetWindowRect(&collapsed);
  ZkPressButton(dlg, CDlgTrimDwg::IDC_MORE);
  EXPECT_EQ(BST_CHECKED, dlg->m_cMore.GetCheck());
  CRect expanded, clear;
  dlg->GetWindowRect(&expanded);
  dlg->GetDlgItem(CDlgTrimDwg::IDC_CLEAR)->GetWindowRect(&clear);
  // Both values are screen coordinates. With the button's bottom at 500 and the window's top at
  // 100, the height must be 406.
  EXPECT_EQ(clear.bottom - expanded.top + 6, expanded.Height());
  EXPECT_GT(expanded.Height(), collapsed.Height());
  dlg->SendMessage(WM_CLOSE);
  ASSERT_EQ(nullptr, VlWindow(kVlTrimDwg));
  // Opened after the dialog has closed, since closing is what stores the state. The defaults, 0
  // and an empty text, differ from the expected values, so a missing key fails.
  CDataFile ini(VlSettFile());
  EXPECT_EQ(1, ini.GetData(L"TRIMDWG_DLG", L"bMore", 0));
  EXPECT_EQ(std::wstring(L"A1"), std::wstring(ini.GetData(L"TRIMDWG_DLG", L"m_cCmbType", CString())));

  dlg = OpenSplit();
  ASSERT_NE(nullptr, dlg);
  EXPECT_EQ(BST_CHECKED, dlg->m_cMore.GetCheck());
  EXPECT_EQ(std::wstring(L"A1"), std::wstring(Text(dlg, CDlgTrimDwg::IDC_TYPE)));
  // The settings hold the type's name; the 2.5 was saved under that name in the split file.
  EXPECT_DOUBLE_EQ(2.5, dlg->m_cCurType.m_dScale);
  CRect again;
  dlg->GetWindowRect(&again);
  // Only the height has to return; the position may differ.
  EXPECT_EQ(expanded.Height(), again.Height());
  // answers AutoCAD's keep-focus question, and Esc or Enter do not close it
  EXPECT_EQ(1, (int)dlg->SendMessage(0x7101));
  // A dialog turns Esc into IDCANCEL and Enter into IDOK, so sending these commands stands for the
  // keys.
  dlg->SendMessage(WM_COMMAND, IDCANCEL);
  dlg->SendMessage(WM_COMMAND, IDOK);
  EXPECT_TRUE(dlg->IsWindowVisible());
}

}  // namespace
