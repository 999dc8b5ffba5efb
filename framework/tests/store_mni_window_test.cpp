// The picture menu window driven headlessly: states, pages, running buttons
// with the modifier keys through recording handlers, selections kept in the
// file, reloading, and two windows on one file.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BasaluneShell.h"
#include "DlgImage.h"
#include "DlgImgMenu.h"
#include "FrameGlobeInfo.h"
#include "JScript.h"
#include "RunJImage.h"
#include "STDGlobeInfo.h"
#include "layout_check.h"
#include "run_command.h"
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

// Opened without a place kept for it, the window stands inside the screen;
// at every page count its page counter reads whole beside the page buttons.
TEST_F(MniWindow, OpensInsideTheScreenWithItsPageCounterWhole) {
  struct Case {
    int rows, cols, buttons;
  } cases[] = {{3, 3, 4}, {2, 2, 9}, {1, 1, 12}, {1, 2, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    WriteFile("p.mni", Menu(c.rows, c.cols, c.buttons));
    CDlgImgMenu* dlg = Open("p.mni");
    ASSERT_TRUE(dlg);
    CRect r;
    dlg->GetWindowRect(&r);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    std::vector<std::wstring> faults =
        layout_check::CheckWindow(dlg->m_hWnd, L"picture menu of " + std::to_wstring(c.buttons) + L" buttons");
    EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
    CString counter;
    dlg->GetDlgItemText(CDlgImgMenu::IDC_PAGE, counter);
    EXPECT_EQ(0, counter.Find(L"第1页, 共")) << CStringA(counter).GetString();
    dlg->DestroyWindow();
  }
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

// A menu still open when the program ends closes while everything it uses
// lives: the process ends normally and the file keeps the selections.
TEST_F(MniWindow, AMenuOpenAtTheProgramsEndKeepsItsSelections) {
  WriteFile("m.mni", "m,0\r\n***A|t|3|3\r\na0\r\na1\r\na2\r\n***B|t|3|3\r\nb0\r\nb1\r\n");
  auto openAndEnd = [&] {
    CDlgImgMenu* dlg = CDlgImgMenu::OpenDlgDoNoModal(NULL, Path("m.mni"));
    if (!dlg) std::_Exit(3);
    dlg->m_Grid.SetCurSel(2);
    dlg->m_Tab.SetCurSel(1);
    NMHDR hdr = {dlg->m_Tab.GetSafeHwnd(), CDlgImgMenu::IDC_TAB, TCN_SELCHANGE};
    dlg->SendMessage(WM_NOTIFY, CDlgImgMenu::IDC_TAB, reinterpret_cast<LPARAM>(&hdr));
    dlg->m_Grid.SetCurSel(1);
    std::exit(0);
  };
  ZkFlushPendingSaves();
  EXPECT_EXIT(openAndEnd(), ::testing::ExitedWithCode(0), "");
  const std::string text = Read("m.mni");
  EXPECT_EQ(text.substr(0, 5), "m,1\r\n") << text;
  EXPECT_NE(text.find("***A|t|3|3|25|25|2|"), std::string::npos) << text;
  EXPECT_NE(text.find("***B|t|3|3|25|25|1|"), std::string::npos) << text;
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

namespace store_mni_window_test {

// The menus below are written in UTF-8, marked as such.
const char* const kUtf8 = "\xEF\xBB\xBF";

// Scripts whose files already hold their pictures: nothing runs when the
// menu opens.
class MniWindowPictures : public MniWindow {
 protected:
  void SetUp() override {
    MniWindow::SetUp();
    oldShell_ = ZkSetShellRecorder(&MniWindowPictures::Shell);
    shell().clear();
  }
  void TearDown() override {
    if (CWnd* preview = STDGlobeInfo()->WndLookUp(L"DLG_IMAGE_PREVIEW", L"")) preview->DestroyWindow();
    ZkSetShellRecorder(oldShell_);
    MniWindow::TearDown();
  }
  static std::vector<ZkShellCall>& shell() {
    static std::vector<ZkShellCall> calls;
    return calls;
  }
  static void Shell(const ZkShellCall& c) { shell().push_back(c); }
  // A script whose picture is a cross of size x size in colour 1.
  void PictureScript(const std::string& rel, double size) {
    JScript s;
    JAction act;
    act.m_aCode.Add(L"int x = 1;");
    s.m_aAction.Add(act);
    JLine* a = new JLine(JPoint3d(0, 0, 0), JPoint3d(size, size, 0));
    JLine* b = new JLine(JPoint3d(0, size, 0), JPoint3d(size, 0, 0));
    a->m_nColor = b->m_nColor = 1;
    s.m_cPreview.m_aImage.Add(a);
    s.m_cPreview.m_aImage.Add(b);
    ASSERT_EQ(s.SaveNoEncryptFile(Path(rel)), 1);
  }
  // A menu of one white-background group of 2 x 2 cells of 40 pixels: p0
  // and p1 have pictures, "none" has no script.
  CDlgImgMenu* OpenPictures() {
    PictureScript("p0.qnf", 10);
    PictureScript("p1.qnf", 200);
    WriteFile("pics.mni", kUtf8 + std::string("pics,0\r\n***组|t|2|2|40|40|0|0|1|1\r\np0.qnf|零\r\np1.qnf|一\r\n"
                                              "none.qnf|无\r\n***第二组|t2|1|1\r\np0.qnf|x\r\n"));
    return Open("pics.mni");
  }
  ZkShellRecorder oldShell_ = nullptr;
};

TEST_F(MniWindowPictures, CtrlShowsTheScriptInItsFolder) {
  CDlgImgMenu* dlg = OpenPictures();
  ASSERT_TRUE(dlg);
  ZkKeyDown(VK_CONTROL);
  dlg->RunCell(0, 1);
  ZkKeyUp(VK_CONTROL);
  EXPECT_TRUE(g_calls.empty());  // nothing runs
  ASSERT_EQ(shell().size(), 1u);
  EXPECT_EQ(shell()[0].file, CString(L"explorer.exe"));
  EXPECT_EQ(shell()[0].parameters, L"/select," + Path("p1.qnf"));
  EXPECT_TRUE(::IsWindow(dlg->GetSafeHwnd()));  // the menu stays
  dlg->DestroyWindow();
}

TEST_F(MniWindowPictures, RightClickShowsThePictureFittedInThePreview) {
  CDlgImgMenu* dlg = OpenPictures();
  ASSERT_TRUE(dlg);
  CRect cell;
  dlg->m_Grid.GetCellRect(0, 1, &cell);
  ZkClick(dlg->m_Grid.GetSafeHwnd(), cell.CenterPoint().x, cell.CenterPoint().y, ZkRight);
  ZkPumpMessages();
  CDlgImage* preview = static_cast<CDlgImage*>(STDGlobeInfo()->WndLookUp(L"DLG_IMAGE_PREVIEW", L""));
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->IsWindowVisible());
  CString caption;
  preview->GetWindowText(caption);
  EXPECT_EQ(caption, CString(L"一"));
  EXPECT_EQ(preview->m_bColor, 1);
  EXPECT_EQ(preview->m_nBackground, 0);  // the group's white background
  const ImageSetup& shown = preview->m_ViewCtrl.m_ImageSetup;
  ASSERT_EQ(shown.m_aImage.GetSize(), 2);
  // Fitted: the whole cross of 200 shows, and it fills the view.
  const JRect view = preview->m_ViewCtrl.m_rectView;
  EXPECT_LE(view.left, 0.0);
  EXPECT_GE(view.right, 200.0);
  EXPECT_LE(view.bottom, 0.0);
  EXPECT_GE(view.top, 200.0);
  EXPECT_LT(std::min(view.Width(), view.Height()), 300.0);

  // Another picture replaces it in the same dialog; an empty cell shows
  // nothing new. (The preview is moved off the menu first, as a user would.)
  preview->SetWindowPos(NULL, 1100, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  dlg->m_Grid.GetCellRect(0, 0, &cell);
  ZkClick(dlg->m_Grid.GetSafeHwnd(), cell.CenterPoint().x, cell.CenterPoint().y, ZkRight);
  dlg->m_Grid.GetCellRect(1, 1, &cell);
  ZkClick(dlg->m_Grid.GetSafeHwnd(), cell.CenterPoint().x, cell.CenterPoint().y, ZkRight);
  ZkPumpMessages();
  EXPECT_EQ(STDGlobeInfo()->WndLookUp(L"DLG_IMAGE_PREVIEW", L""), preview);
  preview->GetWindowText(caption);
  EXPECT_EQ(caption, CString(L"零"));
  EXPECT_LT(preview->m_ViewCtrl.m_rectView.Width(), 100.0);
  dlg->DestroyWindow();
}

TEST_F(MniWindowPictures, TheTabsCarryTheGroupNamesAsTips) {
  CDlgImgMenu* dlg = OpenPictures();
  ASSERT_TRUE(dlg);
  CToolTipCtrl* tips = dlg->m_Tab.GetToolTips();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->GetToolCount(), 2);
  EXPECT_EQ(dlg->m_Tab.SetMinTabWidth(10), 10);  // set at start
  CRect tab;
  dlg->m_Tab.GetItemRect(1, &tab);
  ZkMouseMoveTo(dlg->m_Tab.GetSafeHwnd(), tab.CenterPoint().x, tab.CenterPoint().y);
  ZkPumpMessages();
  ASSERT_TRUE(tips->IsWindowVisible());
  CString text;
  tips->GetWindowText(text);
  EXPECT_EQ(text, CString(L"第二组"));

  // A reload that drops a group drops its tip.
  WriteFile("pics.mni", kUtf8 + std::string("pics,0\r\n***组|t|2|2|40|40|0|0|1|1\r\np0.qnf|零\r\n"));
  dlg->ReLoad(1);
  EXPECT_EQ(tips->GetToolCount(), 1);
  dlg->DestroyWindow();
}

TEST_F(MniWindowPictures, APictureOfTheWindowShowsTabsAndPictures) {
  CDlgImgMenu* dlg = OpenPictures();
  ASSERT_TRUE(dlg);
  ZkPumpMessages();
  const std::string png = root_ + "/menu.png";
  ASSERT_TRUE(ZkWindowToPng(dlg->GetSafeHwnd(), CString(png.c_str())));
  // Pixels that are not white (or dark ones: "dark"), counted by an
  // independent reader, inside a rectangle of a child of the window.
  auto inked = [&](CWnd* child, const CRect& inChild, bool dark) {
    CRect r = inChild, win;
    child->ClientToScreen(&r);
    dlg->GetWindowRect(&win);
    r.OffsetRect(-win.left, -win.top);
    r.DeflateRect(2, 2);
    const std::string test = dark ? "sum(im.getpixel((x,y)))<300" : "im.getpixel((x,y))!=(255,255,255)";
    int status = -1;
    const std::string out = ZkRunCommand(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('RGB'); "
        "l,t,r,b=map(int,sys.argv[2:]); print(sum(1 for x in range(l,r) for y in range(t,b) if " +
            test + "))\" '" + png + "' " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
            std::to_string(r.right) + " " + std::to_string(r.bottom),
        &status);
    EXPECT_EQ(status, 0) << out;
    return std::atoi(out.c_str());
  };
  CRect cell;
  for (int i = 0; i < 2; i++) {
    dlg->m_Grid.GetCellRect(0, i, &cell);
    EXPECT_GT(inked(&dlg->m_Grid, cell, false), 20) << "picture " << i;
  }
  dlg->m_Grid.GetCellRect(1, 0, &cell);
  EXPECT_EQ(inked(&dlg->m_Grid, cell, false), 0) << "a button whose script is missing";
  CRect tab;
  dlg->m_Tab.GetItemRect(1, &tab);
  EXPECT_GT(inked(&dlg->m_Tab, tab, true), 5) << "the second tab's name";
  dlg->DestroyWindow();
}

}  // namespace store_mni_window_test
namespace store_mni_window_test {

// A page that holds its pictures shows them whole, without scroll bars, and
// the page buttons show their arrows whether or not there is another page.
TEST_F(MniWindow, APageShowsAllItsPicturesAndThePageButtonsTheirArrows) {
  struct Case {
    int rows, cols, buttons;
  } cases[] = {{3, 3, 5}, {2, 2, 5}, {1, 4, 4}, {4, 2, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " " + std::to_string(c.buttons));
    WriteFile("m.mni", Menu(c.rows, c.cols, c.buttons));
    CDlgImgMenu* dlg = Open("m.mni");
    ASSERT_TRUE(dlg);
    ZkPumpMessages();
    CViewGorsel& grid = dlg->m_Grid;
    EXPECT_EQ(0u, grid.GetStyle() & (WS_VSCROLL | WS_HSCROLL));
    CRect client;
    grid.GetClientRect(&client);
    for (int r = 0; r < c.rows; r++)
      for (int col = 0; col < c.cols; col++) {
        CRect cell;
        ASSERT_TRUE(grid.GetCellRect(r, col, &cell));
        EXPECT_TRUE(cell.right <= client.right && cell.bottom <= client.bottom) << r << "," << col;
      }
    const std::string png = root_ + "/menu.png";
    ASSERT_TRUE(ZkWindowToPng(dlg->GetSafeHwnd(), CString(png.c_str())));
    CRect win;
    dlg->GetWindowRect(&win);
    for (UINT id : {CDlgImgMenu::IDC_PREV, CDlgImgMenu::IDC_NEXT}) {
      CRect b;
      dlg->GetDlgItem(id)->GetWindowRect(&b);
      b.OffsetRect(-win.left, -win.top);
      int status = -1;
      const std::string dark = ZkRunCommand(
          "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('RGB'); "
          "l,t,r,b=map(int,sys.argv[2:]); print(sum(1 for x in range(l,r) for y in range(t,b) if sum(im.getpixel((x,y)))<300))\" '" +
              png + "' " + std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.right) + " " +
              std::to_string(b.bottom),
          &status);
      EXPECT_EQ(0, status) << dark;
      EXPECT_GE(std::atoi(dark.c_str()), 10) << "page button " << id;
    }
    dlg->DestroyWindow();
  }
}

}  // namespace store_mni_window_test
