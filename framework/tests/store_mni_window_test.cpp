// The picture menu window driven headlessly: states, pages, running buttons
// with the modifier keys through recording handlers, selections kept in the
// file, reloading, and two windows on one file.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DlgImgMenu.h"
#include "FrameGlobeInfo.h"
#include "RunJImage.h"
#include "STDGlobeInfo.h"
#include "script_frame_test_util.h"

namespace store_mni_window_test {

struct Call {
  std::wstring name, p1;
};
std::vector<Call> g_calls;

class MniWindow : public frametest::StagedTree {
 protected:
  void SetUp() override {
    frametest::StagedTree::SetUp();
    g_calls.clear();
    CSTDGlobeInfo* base = STDGlobeInfo();
    base->AddFunction(L"QN_OpenRunScript",
                      [] { g_calls.push_back({L"run", STDGlobeInfo()->GetParameter(0).GetString()}); }, 0);
    base->AddFunction(L"QN_OpenFrameScript",
                      [] { g_calls.push_back({L"frame", STDGlobeInfo()->GetParameter(0).GetString()}); }, 0);
  }
  void TearDown() override {
    ZkResetInput();
    frametest::StagedTree::TearDown();
  }
  // A menu of one group rows x cols with n buttons b0.qnf ...; the close
  // texts of the buttons are close.
  std::string Menu(int rows, int cols, int n, const char* close = "") {
    std::string text = "m,0\r\n***g|t|" + std::to_string(rows) + "|" + std::to_string(cols) + "\r\n";
    for (int i = 0; i < n; i++) text += "b" + std::to_string(i) + ".qnf|tip" + std::to_string(i) + "|0|1|" + close + "\r\n";
    return text;
  }
  CString Path(const std::string& rel) { return CString((root_ + "/" + rel).c_str()); }
  std::string Read(const std::string& rel) {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CDlgImgMenu* Open(const std::string& rel) {
    CDlgImgMenu* dlg = CDlgImgMenu::OpenDlgDoNoModal(NULL, Path(rel));
    EXPECT_NE(dlg, nullptr);
    return dlg;
  }
};

TEST_F(MniWindow, CollapsedStateOpensAsAStripAndExpands) {
  WriteFile("m.mni", Menu(2, 2, 3));
  WritePrivateProfileString(L"IMG_MENU_DLG", L"DlgState", L"0", FrameGlobeInfo()->GetSettFile());
  CDlgImgMenu* dlg = Open("m.mni");
  ASSERT_TRUE(dlg);
  CRect r;
  dlg->GetWindowRect(&r);
  EXPECT_EQ(r.Height(), 24);
  EXPECT_EQ(r.Width(), dlg->m_nExpandWidth);
  EXPECT_EQ(dlg->m_btnSmall.GetCheck(), BST_CHECKED);
  ZkClickWindow(dlg->GetDlgItem(CDlgImgMenu::IDC_SMALL)->GetSafeHwnd());
  dlg->GetWindowRect(&r);
  EXPECT_EQ(dlg->m_nDlgState, 1);
  EXPECT_EQ(r.Height(), dlg->m_nExpandHeight);
  EXPECT_GT(dlg->m_nExpandHeight, 24);
  dlg->DestroyWindow();
}

TEST_F(MniWindow, PagesAndTheButtonIndexOfACell) {
  WriteFile("m.mni", Menu(2, 4, 11));
  CDlgImgMenu* dlg = Open("m.mni");
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->m_Grid.m_nPageCount, 2);
  EXPECT_FALSE(dlg->m_btnPrev.IsWindowEnabled());
  dlg->DestroyWindow();

  struct Case {
    int buttons;
    bool runs;
  } cases[] = {{8, true}, {7, false}};
  for (const Case& c : cases) {
    g_calls.clear();
    WriteFile("k.mni", Menu(2, 3, c.buttons, "0"));
    dlg = Open("k.mni");
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->m_Grid.m_nPageCount, 2);
    EXPECT_TRUE(dlg->m_btnNext.IsWindowEnabled());
    ZkClickWindow(dlg->m_btnNext.GetSafeHwnd());
    EXPECT_EQ(dlg->m_Grid.m_nCurPage, 1);
    // Double-click the second picture of the first row, page 2.
    CRect cell;
    dlg->m_Grid.GetCellRect(0, 1, &cell);
    ZkDoubleClick(dlg->m_Grid.GetSafeHwnd(), cell.CenterPoint().x, cell.CenterPoint().y);
    if (c.runs) {
      ASSERT_EQ(g_calls.size(), 1u);
      EXPECT_EQ(g_calls[0].name, L"run");
      EXPECT_NE(g_calls[0].p1.find(L"/b7.qnf|"), std::wstring::npos) << std::string(CStringA(g_calls[0].p1.c_str()));
    } else {
      EXPECT_TRUE(g_calls.empty());
    }
    dlg->DestroyWindow();
  }
}

TEST_F(MniWindow, ModifierKeysAndTheCloseRule) {
  WriteFile("keep.mni", Menu(2, 2, 2, "0"));
  WriteFile("close.mni", Menu(2, 2, 2, ""));
  CDlgImgMenu* dlg = Open("keep.mni");
  ASSERT_TRUE(dlg);
  HWND keep = dlg->GetSafeHwnd();
  // Plain: run with the button's own run-directly text; "0" keeps the menu.
  dlg->RunCell(0, 0);
  // Alt: the parameter frame opens instead of a direct run.
  ZkKeyDown(VK_MENU);
  dlg->RunCell(0, 0);
  ZkKeyUp(VK_MENU);
  // Shift: the script opens in the editor frame.
  ZkKeyDown(VK_SHIFT);
  dlg->RunCell(0, 1);
  ZkKeyUp(VK_SHIFT);
  ASSERT_EQ(g_calls.size(), 3u);
  ASSERT_TRUE(::IsWindow(keep));
  // The text form: path|caption|tip|close|run directly|action.
  EXPECT_EQ(g_calls[0].p1, std::wstring(Path("b0.qnf").GetString()) + L"||tip0|0|1|0");
  EXPECT_EQ(g_calls[1].name, L"run");
  EXPECT_EQ(g_calls[1].p1, std::wstring(Path("b0.qnf").GetString()) + L"||tip0|0|0|0");
  EXPECT_EQ(g_calls[2].name, L"frame");
  EXPECT_EQ(g_calls[2].p1, std::wstring(Path("b1.qnf").GetString()));
  dlg->DestroyWindow();

  dlg = Open("close.mni");
  ASSERT_TRUE(dlg);
  HWND closing = dlg->GetSafeHwnd();
  dlg->RunCell(0, 0);
  EXPECT_FALSE(::IsWindow(closing));
}

TEST_F(MniWindow, SelectionsSurviveGroupSwitchesAndReopening) {
  WriteFile("m.mni", "m,0\r\n***A|t|3|3\r\na0\r\na1\r\na2\r\na3\r\na4\r\na5\r\n***B|t|3|3\r\nb0\r\nb1\r\n");
  CDlgImgMenu* dlg = Open("m.mni");
  ASSERT_TRUE(dlg);
  dlg->m_Grid.SetCurSel(5);
  dlg->m_Tab.SetCurSel(1);
  LRESULT res = 0;
  NMHDR hdr = {dlg->m_Tab.GetSafeHwnd(), CDlgImgMenu::IDC_TAB, TCN_SELCHANGE};
  dlg->SendMessage(WM_NOTIFY, CDlgImgMenu::IDC_TAB, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_EQ(dlg->m_nCurGroup, 1);
  dlg->m_Grid.SetCurSel(1);
  dlg->m_Tab.SetCurSel(0);
  dlg->SendMessage(WM_NOTIFY, CDlgImgMenu::IDC_TAB, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_EQ(dlg->m_Grid.GetCurSel(), 5);
  dlg->m_Tab.SetCurSel(1);
  dlg->SendMessage(WM_NOTIFY, CDlgImgMenu::IDC_TAB, reinterpret_cast<LPARAM>(&hdr));
  (void)res;
  dlg->DestroyWindow();
  EXPECT_EQ(Read("m.mni").substr(0, 5), "m,1\r\n");

  dlg = Open("m.mni");
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->m_Tab.GetCurSel(), 1);
  EXPECT_EQ(dlg->m_Grid.GetCurSel(), 1);
  EXPECT_EQ(dlg->m_aMenu[0].m_nCurSel, 5);
  dlg->DestroyWindow();
}

TEST_F(MniWindow, F5ShowsAnAddedButton) {
  WriteFile("m.mni", Menu(3, 3, 2));
  CDlgImgMenu* dlg = Open("m.mni");
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->m_Grid.m_arrImages.GetSize(), 2);
  std::ofstream(root_ + "/m.mni", std::ios::app) << "added.qnf|new\r\n";
  dlg->SetFocus();
  ZkPressKey(VK_F5);
  ASSERT_EQ(dlg->m_Grid.m_arrImages.GetSize(), 3);
  EXPECT_EQ(dlg->m_Grid.m_arrImages[2].m_sName, CString(L"new"));
  dlg->DestroyWindow();
}

TEST_F(MniWindow, TwoWindowsOnOneFileKeepTwoKeys) {
  WriteFile("m.mni", Menu(2, 2, 2));
  CDlgImgMenu* first = Open("m.mni");
  CDlgImgMenu* second = Open("m.mni");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->m_sKey, second->m_sKey);
  CSTDGlobeInfo* base = STDGlobeInfo();
  EXPECT_EQ(base->WndLookUp(L"IMGMENU", first->m_sKey), first);
  EXPECT_EQ(base->WndLookUp(L"IMGMENU", second->m_sKey), second);
  const CString secondKey = second->m_sKey;
  first->DestroyWindow();
  EXPECT_EQ(base->WndLookUp(L"IMGMENU", secondKey), second);
  // A third window takes the key the first one freed.
  CDlgImgMenu* third = Open("m.mni");
  ASSERT_TRUE(third);
  EXPECT_NE(third->m_sKey, secondKey);
  second->DestroyWindow();
  third->DestroyWindow();
  EXPECT_EQ(base->WndLookUp(L"IMGMENU", secondKey), nullptr);
}

TEST_F(MniWindow, KeepsTheFocusInsideTheHost) {
  WriteFile("m.mni", Menu(2, 2, 2));
  CDlgImgMenu* dlg = Open("m.mni");
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->SendMessage(0x7101, 0, 0), 1);
  dlg->DestroyWindow();
}

}  // namespace store_mni_window_test

namespace store_mni_window_test {

TEST_F(MniWindow, CallersOpenTheMenu) {
  WriteFile("pics.mni", Menu(2, 2, 2));
  CSTDGlobeInfo* base = STDGlobeInfo();
  // The framework's file opener shows a modeless menu under its name.
  EXPECT_EQ(CFrameGlobeInfo::OpenXFile(Path("pics.mni"), 0), 1);
  CWnd* shown = base->WndLookUp(L"IMGMENU", L"pics");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->IsWindowVisible());
  shown->DestroyWindow();
  EXPECT_EQ(base->WndLookUp(L"IMGMENU", L"pics"), nullptr);

  // "QN_OpenMniMenu" (a button definition) runs the menu modally after a
  // trial load; a missing file opens nothing.
  std::vector<std::wstring> captions;
  ZkSetAnswerer([&](const ZkPrompt& p) {
    if (p.kind == ZkPromptKind::Dialog) captions.push_back(p.caption);
    return ZkAnswer{IDCANCEL, L""};
  });
  CRunJImage::init();
  base->RunFunction(L"QN_OpenMniMenu", Path("missing.mni") + L"|||||");
  EXPECT_TRUE(captions.empty());
  base->RunFunction(L"QN_OpenMniMenu", Path("pics.mni") + L"|||||");
  ZkSetAnswerer(ZkAnswerer());
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], L"m");
}

}  // namespace store_mni_window_test
