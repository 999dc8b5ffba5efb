// The project panel: its dock bar in the host's frame, the folder tabs kept
// in "Pravik.ini" [ProjFrame], the file commands and the command trees.
#include <afxwin.h>
#include <zkwin.h>

#include <rpc.h>
#include <sys/stat.h>

#include "DataFile.h"
#include "ProjDockBar.h"
#include "ProjFrame.h"
#include "STDFunctionTable.h"
#include "TableGlobeInfo.h"
#include "ViewAcCmdTree.h"
#include "ViewDirTree.h"
#include "WndSliderView.h"
#include "layout_check.h"
#include "toolbar_support.h"

namespace {

class ProjPanel : public ToolBarTest {
protected:
  CProjFrame* Open() {
    if (!started) Start();
    PravikGlobeInfo()->CreateProjDockBar(1);
    return DYNAMIC_DOWNCAST(CProjFrame, PravikGlobeInfo()->GetProjFrame());
  }
  static CProjDockBar* BarOf(CProjFrame* frame) {
    CWnd* dlg = frame ? frame->GetParent() : nullptr;
    return dlg ? DYNAMIC_DOWNCAST(CProjDockBar, dlg->GetParent()) : nullptr;
  }
  static std::vector<std::wstring> Titles(CProjFrame* f) {
    std::vector<std::wstring> t;
    for (int i = 0; i < f->m_pSlider->GetViewCount(); i++) t.push_back(f->m_pSlider->GetButton(i)->GetButtonTitle().GetString());
    return t;
  }
  static void OpenTab(CProjFrame* f, int i) {
    f->m_pSlider->SetActiveView(i, FALSE);
    f->m_pSlider->RecalcLayout();
  }
  // The item of a path selected in the open folder tab, as a click does.
  static bool SelectPath(CProjFrame* f, const std::string& path) {
    CViewDirTree* tree = f->GetViewLeft();
    if (!tree) return false;
    HTREEITEM item = tree->m_wndTree.PopulateTree(CString(path.c_str()));
    if (!item) return false;
    tree->m_wndTree.SelectItem(item);
    return tree->m_sCurFile == CString(path.c_str());
  }
  std::string Folder(const std::string& name) {
    std::string p = root.path + "/" + name;
    mkdir(p.c_str(), 0700);
    return p;
  }
  void File(const std::string& path, const std::string& text = "x") { writeText(path, text); }
  CString Sett() { return PravikGlobeInfo()->GetSettFile(); }
  static int Enabled(CProjFrame* f, UINT id, int* check = nullptr) {
    struct Probe : CCmdUI {
      int on = -1, checked = -1;
      void Enable(BOOL b) override { on = b ? 1 : 0; }
      void SetCheck(int c) override { checked = c; }
    } probe;
    probe.m_nID = id;
    f->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
    if (check) *check = probe.checked;
    return probe.on;
  }
};

TEST_F(ProjPanel, FirstStartGivesTheCommandTabThenThreeFolderTabs) {
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ((std::vector<std::wstring>{L"Zarnek软件", L"网络", L"用户", L"例子"}), Titles(f));
  EXPECT_EQ(1, f->m_pSlider->GetButton(0)->m_nTag);
  for (int i = 1; i < 4; i++) EXPECT_EQ(0, f->m_pSlider->GetButton(i)->m_nTag);
  EXPECT_EQ(0, f->m_pSlider->GetActiveView());
  EXPECT_EQ(nullptr, f->GetViewLeft());
  EXPECT_EQ(2, f->m_pSlider->m_nTipMode);
  EXPECT_TRUE(STDFunctionTable()->HasFunction(L"FRAME_OPEN_PROJECT_FILE"));
  EXPECT_TRUE(STDFunctionTable()->HasFunction(L"FRAME_PROJECT_ACCMD"));
  // The bar is docked at the left of the host's frame and shown.
  CProjDockBar* bar = BarOf(f);
  ASSERT_NE(nullptr, bar);
  ASSERT_NE(nullptr, bar->m_pDockBar);
  EXPECT_EQ(AFX_IDW_DOCKBAR_LEFT, (UINT)bar->m_pDockBar->GetDlgCtrlID());
  EXPECT_TRUE(bar->IsVisible());
  CString title;
  bar->GetWindowText(title);
  EXPECT_EQ(CString(L"Zarnek设计中心"), title);
}

TEST_F(ProjPanel, ChangesAreKeptByteForByteAndComeBack) {
  const std::string a = Folder("a"), b = Folder("b"), sub = Folder("b/sub");
  File(sub + "/plan.dwg");
  File(a + "/notes.txt");
  {
    CDataFile sett(Sett());
    sett.SetData(L"ProjFrame", L"LEFTVIEW_COUNT", 1);
    sett.SetData(L"ProjFrame", L"LEFTVIEWSTATE_0_sStartPath", CString(a.c_str()));
    sett.SetData(L"ProjFrame", L"LEFTVIEWSTATE_0_sTitle", L"甲");
  }
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ((std::vector<std::wstring>{L"Zarnek软件", L"甲"}), Titles(f));
  // A tab for b, then "新开" on its sub folder, then "定位" of b's tab onto
  // the sub folder, then "删除" of the first folder tab.
  ASSERT_EQ(2, f->SetLeftView(L"乙", CString(b.c_str()), 1));
  ASSERT_TRUE(SelectPath(f, sub));
  f->SendMessage(WM_COMMAND, CProjFrame::CMD_NEWTAB);
  ASSERT_EQ((std::vector<std::wstring>{L"Zarnek软件", L"甲", L"乙", L"sub"}), Titles(f));
  OpenTab(f, 2);
  ASSERT_TRUE(SelectPath(f, sub));
  {
    SeenPrompts yes([](const ZkPrompt&) { return ZkAnswer{IDYES, L""}; });
    f->SendMessage(WM_COMMAND, CProjFrame::CMD_LOCATE);
    ASSERT_EQ(1u, yes.seen.size());
    EXPECT_EQ(L"确定只显示本文件夹吗？", yes.seen[0].text);
    EXPECT_EQ(L"Zarnek软件", yes.seen[0].caption);
    OpenTab(f, 1);
    f->SendMessage(WM_COMMAND, CProjFrame::CMD_REMOVE);
    ASSERT_EQ(2u, yes.seen.size());
    EXPECT_EQ(L"确定移除 [甲] 标签吗？", yes.seen[1].text);
  }
  EXPECT_EQ((std::vector<std::wstring>{L"Zarnek软件", L"sub", L"sub"}), Titles(f));
  OpenTab(f, 2);
  ASSERT_TRUE(SelectPath(f, sub + "/plan.dwg"));
  // The keys go into the file in one rewrite: when it fails, none is written.
  const std::string unsaved = readText(ZkNativePath(Sett().GetString()));
  ZkFailNextSaves(1);
  f->SaveSliderState();
  ZkFailNextSaves(0);
  EXPECT_EQ(unsaved, readText(ZkNativePath(Sett().GetString())));
  f->SaveSliderState();
  // Keys keep the place of their first writing; the third tab's keys of
  // the earlier saves stay behind the count.
  const std::string expected = "[ProjFrame]\n"
                               "LEFTVIEW_COUNT=2\n"
                               "LEFTVIEWSTATE_0_sStartPath=" + sub + "\n"
                               "LEFTVIEWSTATE_0_sTitle=sub\n"
                               "LEFTVIEW_CurView=2\n"
                               "AcCmdVIEW_CurView=0\n"
                               "LEFTVIEWSTATE_0_sCurFile=" + sub + "\n"
                               "LEFTVIEWSTATE_1_sStartPath=" + sub + "\n"
                               "LEFTVIEWSTATE_1_sCurFile=" + sub + "/plan.dwg\n"
                               "LEFTVIEWSTATE_1_sTitle=sub\n"
                               "LEFTVIEWSTATE_2_sStartPath=" + sub + "\n"
                               "LEFTVIEWSTATE_2_sCurFile=\n"
                               "LEFTVIEWSTATE_2_sTitle=sub\n";
  std::string text = readText(ZkNativePath(Sett().GetString()));
  const size_t at = text.find("[ProjFrame]");
  ASSERT_NE(std::string::npos, at);
  text = text.substr(at);
  const size_t next = text.find("\n[", 1);
  if (next != std::string::npos) text = text.substr(0, next + 1);
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  EXPECT_EQ(expected, plain);

  // Closing and making the panel again restores tabs, roots, items and the open tab.
  PravikGlobeInfo()->DestoryProjDockBar();
  f = Open();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ((std::vector<std::wstring>{L"Zarnek软件", L"sub", L"sub"}), Titles(f));
  EXPECT_EQ(2, f->m_pSlider->GetActiveView());
  ASSERT_NE(nullptr, f->GetViewLeft());
  EXPECT_EQ(CString(sub.c_str()), f->GetViewLeft()->m_sStartPath);
  EXPECT_EQ(CString((sub + "/plan.dwg").c_str()), f->GetViewLeft()->m_sCurFile);
  EXPECT_EQ(CString((sub + "/plan.dwg").c_str()), CProjFrame::GetCurFile());
}

TEST_F(ProjPanel, QuestionsAnsweredNoChangeNothingAndAnEmptyRootShowsTheDesktop) {
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  OpenTab(f, 1);
  const std::vector<std::wstring> before = Titles(f);
  SeenPrompts no([](const ZkPrompt&) { return ZkAnswer{IDNO, L""}; });
  f->SendMessage(WM_COMMAND, CProjFrame::CMD_REMOVE);
  f->SendMessage(WM_COMMAND, CProjFrame::CMD_LOCATE);
  EXPECT_EQ(2u, no.seen.size());
  EXPECT_EQ(before, Titles(f));
  // Without a selected item "新开" opens the desktop.
  f->GetViewLeft()->m_wndTree.SelectItem(NULL);
  f->SendMessage(WM_COMMAND, CProjFrame::CMD_NEWTAB);
  EXPECT_EQ(L"桌面", Titles(f).back());
  EXPECT_EQ(CString(), f->GetViewLeft()->m_sStartPath);
}

TEST_F(ProjPanel, TitlesOfFolders) {
  EXPECT_EQ(CString(L"新建目录"), CProjFrame::FolderTitle(L""));
  EXPECT_EQ(CString(L"/"), CProjFrame::FolderTitle(L"/"));
  EXPECT_EQ(CString(L"C:\\"), CProjFrame::FolderTitle(L"C:\\"));
  EXPECT_EQ(CString(L"工程"), CProjFrame::FolderTitle(L"/tmp/x/工程"));
  EXPECT_EQ(CString(L"b"), CProjFrame::FolderTitle(L"C:\\a\\b\\"));
}

TEST_F(ProjPanel, EnabledStatesFollowTheTabAndItsCurrentItem) {
  const std::string d = Folder("d");
  File(d + "/a.dwg");
  File(d + "/b.xls");
  File(d + "/c.txt");
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  ASSERT_GE(f->SetLeftView(L"d", CString(d.c_str()), 1), 0);
  struct Row {
    const char* item;  // null: the command tab
    int folderTab, file, insert;
  } rows[] = {{nullptr, 0, 0, 0}, {"", 1, 0, 0}, {"/a.dwg", 1, 1, 1}, {"/b.xls", 1, 1, 1}, {"/c.txt", 1, 1, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.item ? r.item : "command tab");
    if (!r.item) {
      OpenTab(f, 0);
    } else {
      OpenTab(f, f->m_pSlider->GetViewCount() - 1);
      f->GetViewLeft()->m_sCurFile = CString((d + r.item).c_str());
    }
    for (UINT id : {CProjFrame::CMD_NEWTAB, CProjFrame::CMD_LOCATE, CProjFrame::CMD_REMOVE, CProjFrame::CMD_SAVEDWG})
      EXPECT_EQ(r.folderTab, Enabled(f, id)) << id;
    EXPECT_EQ(r.file, Enabled(f, CProjFrame::CMD_OPENFILE));
    EXPECT_EQ(r.file, Enabled(f, CProjFrame::CMD_VIEWFILE));
    EXPECT_EQ(r.insert, Enabled(f, CProjFrame::CMD_INSERTFILE));
    for (UINT id : {CProjFrame::CMD_SELECT, CProjFrame::CMD_REFRESH, CProjFrame::CMD_CLOSE, CProjFrame::CMD_TABLE,
                    CProjFrame::CMD_HELP})
      EXPECT_EQ(1, Enabled(f, id)) << id;
  }
  int check = -1;
  f->SendMessage(WM_COMMAND, CProjFrame::CMD_INSERTMODE);
  EXPECT_EQ(1, Enabled(f, CProjFrame::CMD_INSERTMODE, &check));
  EXPECT_EQ(1, check);
  Enabled(f, CProjFrame::CMD_QUICKLOOK, &check);
  EXPECT_EQ(0, check);
}

TEST_F(ProjPanel, DoubleClicksOpenLookAtOrInsert) {
  const std::string d = Folder("d");
  File(d + "/a.dwg");
  File(d + "/b.xlsx");
  File(d + "/c.txt");
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  ASSERT_GE(f->SetLeftView(L"d", CString(d.c_str()), 1), 0);
  CViewDirTree* tree = f->GetViewLeft();
  OpenerCalls opened;
  auto dbl = [&](const std::string& name, int same) {
    tree->m_sCurFile = CString((d + name).c_str());
    tree->m_bSameItem = same;
    STDGlobeInfo()->RunFunction(L"FRAME_OPEN_PROJECT_FILE");
  };
  TakeCommandLine();
  // A text file goes to the opener; not on a first double click; not a folder.
  dbl("/c.txt", 0);
  EXPECT_TRUE(opened.calls.empty());
  dbl("/c.txt", 1);
  ASSERT_EQ(1u, opened.calls.size());
  dbl("", 1);
  EXPECT_EQ(1u, opened.calls.size());
  // Insert mode: a drawing is inserted, a workbook imported, a text opened.
  f->m_bInsertMode = 1;
  dbl("/a.dwg", 1);
  dbl("/b.xlsx", 1);
  std::vector<std::wstring> lines = TakeCommandLine();
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(), L"ZK_DWGINS"));
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(), L"MK_EXCEL_IMPORT"));
  EXPECT_EQ(CString((d + "/b.xlsx").c_str()), TableGlobeInfo()->m_LinkExcel.sFilePath);
  dbl("/c.txt", 1);
  EXPECT_EQ(2u, opened.calls.size());
}

TEST_F(ProjPanel, CommandTreesFromDefinitionFiles) {
  Menu("one.mns", L"***绘图|工具|||pic.bmp|\n直线|LINE||missing.bmp|||\n圆|CIRCLE||||\n");
  Menu("two.mns", L"***修改|工具||||\n移动|MOVE||missing.bmp|||\n逗号|___ZK___PROBE,1,2||||\n");
  const std::wstring icons = STDGlobeInfo()->GetMenuICONPath().GetString();
  CreateDirectoryW(icons.c_str(), NULL);
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  CViewAcCmdTree* view = f->GetViewCmd();
  ASSERT_NE(nullptr, view);
  CTreeCtrl& tree = view->m_tree;
  HTREEITEM g1 = tree.GetRootItem();
  ASSERT_NE(nullptr, g1);
  HTREEITEM g2 = tree.GetNextSiblingItem(g1);
  ASSERT_NE(nullptr, g2);
  EXPECT_EQ(CString(L"绘图"), tree.GetItemText(g1));
  EXPECT_EQ(CString(L"修改"), tree.GetItemText(g2));
  EXPECT_EQ(nullptr, tree.GetNextSiblingItem(g2));
  // Two unloadable names, each tried once; defaults for the others.
  EXPECT_EQ(2, view->m_nPicturesLoaded);
  int image = 0, selected = 0;
  tree.GetItemImage(g2, image, selected);
  EXPECT_EQ(74, image);
  HTREEITEM circle = tree.GetNextSiblingItem(tree.GetChildItem(g1));
  tree.GetItemImage(circle, image, selected);
  EXPECT_EQ(48, image);
  tree.GetItemImage(tree.GetChildItem(g1), image, selected);
  EXPECT_EQ(-1, image);
  EXPECT_EQ(CString(L"FRAME_PROJECT_ACCMD,CIRCLE"), view->m_tree.GetCmdItemData(circle)->m_sFunction);

  // Selecting runs once; a group runs nothing; a comma command arrives whole.
  static std::vector<std::wstring> probe;
  probe.clear();
  STDGlobeInfo()->AddFunction(L"___ZK___PROBE", [] {
    for (int i = 0; i < 3; i++) probe.push_back(STDGlobeInfo()->GetParameter(i).GetString());
  }, 0);
  TakeCommandLine();
  tree.SelectItem(circle);
  tree.SelectItem(circle);
  tree.SelectItem(g2);
  tree.SelectItem(tree.GetNextSiblingItem(tree.GetChildItem(g2)));
  std::vector<std::wstring> lines = TakeCommandLine();
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(), L"CIRCLE"));
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L""}), probe);
  STDGlobeInfo()->DelFunction(L"___ZK___PROBE", 0);
}

// The suite's own definition files and pictures, as the build stages them:
// the command tab holds one tree per page, each group a root item, every
// button with a picture.
TEST_F(ProjPanel, TheShippedDefinitionsFillTheCommandTab) {
  ASSERT_NO_FATAL_FAILURE(UseStagedMenus());
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  CWndSliderView* tabs = DYNAMIC_DOWNCAST(CWndSliderView, f->m_pSlider->GetView(0));
  ASSERT_NE(nullptr, tabs);
  std::vector<std::wstring> pages;
  for (int i = 0; i < tabs->GetViewCount(); i++) pages.push_back(tabs->GetButton(i)->GetButtonTitle().GetString());
  EXPECT_EQ((std::vector<std::wstring>{L"脚本", L"表格", L"绘图工具", L"设置"}), pages);
  for (int i = 0; i < tabs->GetViewCount(); i++) {
    CViewAcCmdTree* view = DYNAMIC_DOWNCAST(CViewAcCmdTree, tabs->GetView(i));
    ASSERT_NE(nullptr, view) << i;
    CTreeCtrl& tree = view->m_tree;
    int buttons = 0;
    for (HTREEITEM g = tree.GetRootItem(); g; g = tree.GetNextSiblingItem(g))
      for (HTREEITEM b = tree.GetChildItem(g); b; b = tree.GetNextSiblingItem(b)) {
        buttons++;
        int image = -1, selected = -1;
        tree.GetItemImage(b, image, selected);
        // A picture of the menu image folder, after the module's own ones.
        EXPECT_GT(image, 74) << i << ": " << CStringA(tree.GetItemText(b)).GetString();
        EXPECT_TRUE(view->m_tree.GetCmdItemData(b) != nullptr);
      }
    EXPECT_GT(buttons, 5) << i;
  }
}

TEST_F(ProjPanel, QnRunWithTwoQuotedPathsStoresThemAndRunsTheLastScript) {
  Start();
  TakeCommandLine();
  STDGlobeInfo()->RunFunction(L"FRAME_PROJECT_ACCMD,QN_RUN \"/s/a.qnf\" \"/s/b.txt\"");
  const std::string ini = readText(ZkNativePath((STDGlobeInfo()->GetLocaPath() + L"Quennit.ini").GetString()));
  EXPECT_NE(std::string::npos, ini.find("sQnfFile=\"/s/a.qnf\"")) << ini;
  EXPECT_NE(std::string::npos, ini.find("sTxtFile=\"/s/b.txt\"")) << ini;
  STDGlobeInfo()->RunFunction(L"FRAME_PROJECT_ACCMD,QN_RUN_LAST");
  std::vector<std::wstring> lines = TakeCommandLine();
  EXPECT_EQ(2, std::count(lines.begin(), lines.end(), L"QN_RUN_LAST"));
}

TEST_F(ProjPanel, TheDockBarDocksAtTheSidesFloatsAndCloses) {
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  CProjDockBar* bar = BarOf(f);
  ASSERT_NE(nullptr, bar);
  EXPECT_FALSE(bar->DockAt(AFX_IDW_DOCKBAR_TOP));
  EXPECT_FALSE(bar->DockAt(AFX_IDW_DOCKBAR_BOTTOM));
  EXPECT_EQ(AFX_IDW_DOCKBAR_LEFT, (UINT)bar->m_pDockBar->GetDlgCtrlID());
  EXPECT_TRUE(bar->DockAt(AFX_IDW_DOCKBAR_RIGHT));
  EXPECT_TRUE(bar->DockAt(AFX_IDW_DOCKBAR_LEFT));
  // The layout of the dialog and the frame, docked and floating.
  struct Case {
    BOOL floating;
    CRect in, dialog, frame;
  } cases[] = {{FALSE, CRect(0, 25, 200, 600), CRect(0, 28, 199, 599), CRect(0, 0, 194, 571)},
               {TRUE, CRect(0, 0, 300, 700), CRect(0, 3, 299, 699), CRect(1, 1, 298, 696)}};
  for (const Case& c : cases) {
    CRect r = c.in;
    bar->SizeChanged(&r, c.floating, 0);
    CRect d, fr;
    bar->m_pDlg->GetWindowRect(&d);
    bar->ScreenToClient(&d);
    EXPECT_TRUE(c.dialog == d) << d.left << "," << d.top << "," << d.right << "," << d.bottom;
    f->GetWindowRect(&fr);
    bar->m_pDlg->ScreenToClient(&fr);
    EXPECT_TRUE(c.frame == fr) << fr.left << "," << fr.top << "," << fr.right << "," << fr.bottom;
  }
  bar->FloatAt(CPoint(300, 200));
  EXPECT_TRUE(bar->IsFloating());
  bar->SetFloatingSize(CSize(100, 100));
  const CSize s = bar->CalcFixedLayout(FALSE, FALSE);
  EXPECT_GE(s.cx, 200);
  EXPECT_GE(s.cy, 600);
  EXPECT_TRUE(bar->DockAt(AFX_IDW_DOCKBAR_LEFT));
  // Enter and Escape in the panel do nothing.
  bar->m_pDlg->SendMessage(WM_COMMAND, IDOK);
  bar->m_pDlg->SendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_TRUE(bar->m_pDlg->GetSafeHwnd() && (bar->m_pDlg->GetStyle() & WS_VISIBLE));
  // Closing sets the variable and hides the bar.
  CRect close = bar->GetCloseButtonRect();
  bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.CenterPoint().x, close.CenterPoint().y));
  EXPECT_FALSE(bar->IsVisible());
  int var = -1;
  CJSysVar::GetVar(L"SYS_B_PROFRM", var);
  EXPECT_EQ(0, var);
}

// At twice the usual resolution the panel's width kept by an install used at
// the usual one (the host's "DockBars.ini") comes back at the same look, twice
// as many pixels; the width it keeps is as at 96 dots an inch; the title
// strip and its close button grow with the screen.
TEST_F(ProjPanel, ThePanelsWidthIsKeptAsAt96DotsAnInchAndItsTitleGrowsWithTheScreen) {
  ASSERT_FALSE(started);
  wchar_t key[64] = {0};
  ASSERT_GT(StringFromGUID2(CProjDockBar::ToolID(), key, 64), 0);
  const std::string section = std::string(CW2A(key));
  writeText(std::string(CW2A(acedDockBarStateFile())),
            "[" + section + "]\r\nPlace=59420\r\nVisible=1\r\nDockCX=250\r\nFloatCX=300\r\nFloatCY=700\r\n");
  ZkSetScreenDpi(192);
  ZkSetScreenSize(3840, 2160);
  struct Usual {
    ~Usual() {
      ZkSetScreenDpi(96);
      ZkSetScreenSize(1920, 1080);
    }
  } usual;
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  CProjDockBar* bar = BarOf(f);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(500, bar->m_sizeDocked.cx) << "250 pixels of the usual resolution";
  EXPECT_EQ(CSize(600, 1400), bar->m_sizeFloating);
  CRect client, close = bar->GetCloseButtonRect();
  bar->GetClientRect(&client);
  EXPECT_EQ(CRect(client.right - 40, 8, client.right - 8, 40), close) << "the close button as at 96 dots an inch";
  CRect dlg;
  bar->m_pDlg->GetWindowRect(&dlg);
  bar->ScreenToClient(&dlg);
  EXPECT_GE(dlg.top, 50) << "the panel lies below a title strip of twice the height";
  bar->m_sizeDocked.cx = 640;
  ASSERT_TRUE(bar->DockAt(AFX_IDW_DOCKBAR_RIGHT));
  CDataFile kept(acedDockBarStateFile());
  EXPECT_EQ(320, kept.GetData(CString(key), L"DockCX", 0));
  EXPECT_EQ(300, kept.GetData(CString(key), L"FloatCX", 0));
  EXPECT_EQ(700, kept.GetData(CString(key), L"FloatCY", 0));
}

// The panel's menu line at the panel's widths: each item whole inside the
// panel, on further lines when one does not hold them all, the panel's
// contents below them.
TEST_F(ProjPanel, TheMenuLineShowsEveryItemWholeAtEveryPanelWidth) {
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  CProjDockBar* bar = BarOf(f);
  ASSERT_NE(nullptr, bar);
  CMenuBar& menu = f->m_wndMenuBar;
  ASSERT_GE(menu.GetCount(), 3);
  for (int width : {140, 186, 320, 600}) {
    SCOPED_TRACE(width);
    CRect r(0, 25, width, 600);
    bar->SizeChanged(&r, FALSE, 0);
    f->RecalcLayout();
    ZkPumpMessages();
    CRect frame, line;
    f->GetClientRect(&frame);
    f->ClientToScreen(&frame);
    menu.GetWindowRect(&line);
    int rows = 0, lastTop = -1;
    for (int i = 0; i < menu.GetCount(); ++i) {
      CRect item;
      menu.GetItemRect(i, &item);
      menu.ClientToScreen(&item);
      CString text = menu.GetButtonText(i);
      EXPECT_GE(item.left, frame.left) << CStringA(text).GetString();
      EXPECT_LE(item.right, frame.right) << CStringA(text).GetString();
      EXPECT_LE(item.bottom, line.bottom) << CStringA(text).GetString() << " lies below the menu line";
      if (item.top != lastTop) ++rows, lastTop = item.top;
    }
    // one line when the panel holds the items, more when it does not
    if (width == 140) EXPECT_GT(rows, 1);
    if (width == 600) EXPECT_EQ(1, rows);
    if (width >= 186) {
      std::vector<std::wstring> faults = layout_check::CheckWindow(f->m_hWnd, L"project panel " + std::to_wstring(width));
      EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
    }
  }
}

// Docked lower than its content, the panel keeps its frame at the frame's
// least height and scrolls it: every section button whole and apart, the
// last one out of view until the bar, the wheel or the focus brings it; as
// high as its content again, it shows no bar and the frame fills it.
TEST_F(ProjPanel, LowerThanItsContentThePanelScrollsItsFrameByItsBarTheWheelAndTheFocus) {
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  CProjDockBar* bar = BarOf(f);
  ASSERT_NE(nullptr, bar);
  CDlgProjFrame* dlg = bar->m_pDlg;
  // the last folder tab open: its tree fills the frame's lowest part
  const int last = f->m_pSlider->GetViewCount() - 1;
  ASSERT_GE(last, 1);
  OpenTab(f, last);
  MINMAXINFO least{}, panelLeast{};
  f->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
  dlg->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&panelLeast));
  ASSERT_GT(least.ptMinTrackSize.y, 200);
  CRect low(0, 25, 200, 25 + least.ptMinTrackSize.y / 2);
  bar->SizeChanged(&low, FALSE, 0);
  ZkPumpMessages();
  ASSERT_TRUE(dlg->GetStyle() & WS_VSCROLL) << "no scroll bar on a panel lower than its content";
  EXPECT_FALSE(dlg->GetStyle() & WS_HSCROLL);
  CRect frame, view;
  f->GetWindowRect(&frame);
  EXPECT_GE(frame.Height(), least.ptMinTrackSize.y) << "the frame is squeezed instead of scrolled";
  MINMAXINFO scrolledLeast{};
  dlg->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&scrolledLeast));
  EXPECT_EQ(panelLeast.ptMinTrackSize.y, scrolledLeast.ptMinTrackSize.y) << "scrolling changed the least height it asks";
  std::vector<std::wstring> faults = layout_check::CheckWindow(f->m_hWnd, L"project panel, scrolled");
  EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
  // the frame lies beside the bar, not under it
  dlg->GetClientRect(&view);
  dlg->ClientToScreen(&view);
  EXPECT_LE(frame.right, view.right);
  auto lastButton = [&] {
    CRect b = f->m_pSlider->GetButtonRect(last);
    f->m_pSlider->ClientToScreen(&b);
    return b;
  };
  auto inView = [&](const CRect& r) { return r.top >= view.top && r.bottom <= view.bottom; };
  EXPECT_FALSE(inView(lastButton())) << "the last section button shows without scrolling";
  // the wheel over the buttons, a notch at a time, until the last shows
  for (int i = 0; i < 40 && !inView(lastButton()); ++i) {
    CPoint at = lastButton().CenterPoint();
    f->m_pSlider->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-WHEEL_DELTA), MAKELPARAM(at.x, at.y));
  }
  EXPECT_TRUE(inView(lastButton())) << "the wheel does not bring the last section button into view";
  // the bar: back to the top, then a page at a time to the bottom
  dlg->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  f->GetWindowRect(&frame);
  dlg->ScreenToClient(&frame);
  EXPECT_EQ(0, frame.top) << "the frame's place at the top";
  EXPECT_FALSE(inView(lastButton()));
  for (int i = 0; i < 20 && !inView(lastButton()); ++i) dlg->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_TRUE(inView(lastButton())) << "the bar does not bring the last section button into view";
  // the focus moving to the open tab's tree, below the view, brings it in
  dlg->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  CViewDirTree* tree = f->GetViewLeft();
  ASSERT_NE(nullptr, tree);
  CRect t;
  tree->m_wndTree.GetWindowRect(&t);
  ASSERT_GT(t.bottom, view.bottom) << "the tree is in view before the focus comes";
  tree->m_wndTree.SetFocus();
  tree->m_wndTree.GetWindowRect(&t);
  EXPECT_TRUE(t.Height() > view.Height() ? t.top == view.top : inView(t))
      << "the focused tree at " << t.top << ".." << t.bottom << ", the panel showing " << view.top << ".." << view.bottom;
  // as high as its content: no bar, the frame at its place
  CRect high(0, 25, 200, 25 + least.ptMinTrackSize.y + 100);
  bar->SizeChanged(&high, FALSE, 0);
  ZkPumpMessages();
  EXPECT_FALSE(dlg->GetStyle() & (WS_VSCROLL | WS_HSCROLL));
  f->GetWindowRect(&frame);
  dlg->ScreenToClient(&frame);
  EXPECT_TRUE(CRect(0, 0, 194, high.bottom - 29) == frame)
      << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
  // at twice the resolution, below a title strip twice as high, the frame
  // keeps the same look: it starts at the dialog's top, not half a strip lower
  ZkSetScreenDpi(192);
  struct Usual {
    ~Usual() { ZkSetScreenDpi(96); }
  } usual;
  CRect twice(0, 50, 400, 1200);
  bar->SizeChanged(&twice, FALSE, 0);
  f->GetWindowRect(&frame);
  dlg->ScreenToClient(&frame);
  EXPECT_TRUE(CRect(0, 0, 388, 1200 - 58) == frame)
      << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
}

TEST_F(ProjPanel, RebarWithAFolderTabOpenReplacesTheCommandTabAndUnloadLeavesNothing) {
  CProjFrame* f = Open();
  ASSERT_NE(nullptr, f);
  OpenTab(f, 2);
  PravikGlobeInfo()->WindowHooks()->RefreshProjCommands(f);
  ZkPumpMessages();
  EXPECT_EQ((std::vector<std::wstring>{L"Zarnek软件", L"网络", L"用户", L"例子"}), Titles(f));
  EXPECT_EQ(2, f->m_pSlider->GetActiveView());
  HWND frame = f->GetSafeHwnd();
  Stop();
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_FALSE(STDFunctionTable()->HasFunction(L"FRAME_OPEN_PROJECT_FILE"));
  EXPECT_FALSE(STDFunctionTable()->HasFunction(L"FRAME_PROJECT_ACCMD"));
}

}  // namespace
