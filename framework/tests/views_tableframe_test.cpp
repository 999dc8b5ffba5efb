// The table editor frame: its tab of 3 x 3, bars and boxes, which commands
// are served, the question before a changed table's tab closes, new tables
// from the set-up dialog, what it keeps in "Frame.ini", a derived frame's
// last hook, and a picture of it.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "DlgTableTitle.h"
#include "FrameTable.h"
#include "STDGlobeInfo.h"
#include "ViewTable.h"
#include "script_frame_test_util.h"

namespace views_tableframe_test {

// Counts its closing hook and notes what was already done by then.
class DerivedFrame : public CFrameTable {
 public:
  static int closes;
  static int tabsAtClose;
  static bool placeSavedAtClose;
  void OnCloseFrame() override {
    closes++;
    tabsAtClose = GetTabCount();
    CDataFile sett(FrameGlobeInfo()->GetSettFile());
    placeSavedAtClose = !sett.GetData(L"FrameTable", L"Ver", CString()).IsEmpty();
  }
};
int DerivedFrame::closes = 0;
int DerivedFrame::tabsAtClose = -1;
bool DerivedFrame::placeSavedAtClose = false;

struct Probe : public CCmdUI {
  int enabled = -1;
  void Enable(BOOL bOn) override { enabled = bOn ? 1 : 0; }
};

// As the menu asks before it opens: commands nobody serves come disabled.
int Enabled(CFrameWnd* frame, UINT id) {
  Probe p;
  p.m_nID = id;
  p.DoUpdate(frame, TRUE);
  return p.enabled;
}

CString Text(CWnd* w) {
  CString s;
  w->GetWindowText(s);
  return s;
}

class TableFrame : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    ZkResetInput();
  }
  void TearDown() override {
    if (frame) frame->DestroyWindow();
    ZkPumpMessages();
    ZkResetInput();
    StagedTree::TearDown();
  }
  CFrameTable* Open() {
    CFrameTable::CreateFrame(frame, NULL);
    return frame;
  }
  CViewTable* View() { return frame ? frame->GetActiveTableView() : nullptr; }
  // A second tab holding a 2 x 2 table, so that a tab may close.
  CViewTable* SecondTab() {
    CViewTable* view = frame->AddNewView(L"2", L"2");
    if (!view) return nullptr;
    view->m_Table.nRow = 2;
    view->m_Table.nCol = 2;
    view->m_Table.ReviseParam();
    view->m_Table.GetItemPtr(0, 0)->sText = L"a";
    view->SendMessage(WM_INITIALUPDATE);
    return view;
  }
  // Clicks the close button of the tab strip as a user would: with the tabs
  // fitting it is the strip's only button, standing first.
  void ClickTabClose() {
    CCustomTabCtrl& strip = frame->GetTabCtrl();
    CRect rc;
    strip.GetClientRect(&rc);
    ZkClick(strip.m_hWnd, rc.left + 8, rc.CenterPoint().y);
    ZkPumpMessages();
  }
  // The current tab's tip, which the frame gives the tab's label.
  CString CurrentTip() {
    CCustomTabCtrl& strip = frame->GetTabCtrl();
    CString tip;
    strip.m_ctrlToolTip.GetText(tip, &strip, strip.GetCurSel() + 1);
    return tip;
  }
  std::string Sett() {
    std::ifstream in(ZkNativePath(FrameGlobeInfo()->GetSettFile().GetString()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A case of the unsaved-table question, asked by a tab's close or the program's end.
  struct UnsavedCase {
    const char* name;
    bool change;
    int answer;       // the question's answer; 0: no question expected
    bool saveDialog;  // after Yes, the save dialog answered with the file (else cancelled)
    bool keeps;       // the tab, or the program, stays
  };
  // Opens the frame with a second tab (changed or not; the first tab shown
  // when showFirst), scripts the answers, runs ask and checks the question
  // came exactly when the table changed. The second tab's view.
  CViewTable* AskAboutSecondTab(const UnsavedCase& c, const std::string& file, bool showFirst, CTableParam* before,
                                const std::function<void()>& ask) {
    std::remove(file.c_str());
    if (!Open()) return nullptr;
    CViewTable* second = SecondTab();
    if (!second) return nullptr;
    EXPECT_EQ(frame->GetTabCount(), 2);
    EXPECT_EQ(View(), second);
    if (showFirst) frame->SetCurView(0);
    if (c.change) second->GetGrid()->SetItemText(1, 1, L"changed");
    if (before) second->UpdateDataFromView(*before);
    CZkUiScript ui;
    if (c.answer) ui.MessageAnswer(c.answer);
    if (c.answer == IDYES) {
      if (c.saveDialog) ui.FileAnswer(CString(file.c_str()));
      else ui.Cancel();
    }
    ask();
    EXPECT_EQ(ui.Pending(), 0);
    const bool asked = !ui.m_log.empty() && ui.m_log[0].Find(L"该表格还未保存，是否保存？") >= 0;
    EXPECT_EQ(asked, c.answer != 0);
    return second;
  }
  // A Yes with the file given saved the changed table there.
  void ExpectSaved(const UnsavedCase& c, const std::string& file, const CTableParam* before) {
    if (!c.saveDialog) return;
    CTableParam saved;
    ASSERT_TRUE(saved.LoadFile(CString(file.c_str())));
    if (before) EXPECT_TRUE(saved == *before);
    EXPECT_EQ(saved.GetItem(0, 0).sText, CString(L"changed"));
  }
  CFrameTable* frame = nullptr;
};

TEST_F(TableFrame, OpensWithOneTabOfThreeByThreeBarsAndBoxesAndASecondCreateRestores) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(Text(frame), CString(L"Morlacke Table"));
  EXPECT_EQ(frame->m_wndMenuBar.GetDlgCtrlID(), 59398);
  EXPECT_EQ(frame->m_wndToolBarFile.GetDlgCtrlID(), 59399);
  EXPECT_EQ(frame->m_wndToolBarEdit.GetDlgCtrlID(), 59400);
  EXPECT_EQ(frame->m_wndToolBarFunc.GetDlgCtrlID(), 59401);
  EXPECT_EQ(frame->m_wndToolBarRich.GetDlgCtrlID(), 59402);
  ASSERT_NE(frame->m_wndMenuBar.GetMenu(), nullptr);
  EXPECT_EQ(frame->m_wndMenuBar.GetMenu()->GetMenuItemCount(), 7u);
  const struct {
    CMainToolBar* bar;
    int buttons;
  } bars[] = {{&frame->m_wndToolBarFile, 30}, {&frame->m_wndToolBarEdit, 19}, {&frame->m_wndToolBarRich, 18},
              {&frame->m_wndToolBarFunc, 13}};
  for (const auto& b : bars) EXPECT_EQ(b.bar->GetToolBarCtrl().GetButtonCount(), b.buttons);
  EXPECT_EQ(frame->m_wndToolBarFunc.GetDropDownMenu(32907), 235u);
  EXPECT_EQ(frame->m_wndToolBarFunc.GetDropDownMenu(32960), 235u);
  EXPECT_EQ(frame->m_wndToolBarFunc.GetDropDownMenu(32923), 0u);

  // The two boxes over 60-pixel gaps.
  const struct {
    CMainToolBar* bar;
    int id, index;
    int count;
    const wchar_t *first, *last, *shown;
  } boxes[] = {{&frame->m_wndToolBarEdit, 32940, 12, 17, L"2", L"10", L"3"},
               {&frame->m_wndToolBarFile, 32958, 21, 11, L"10%", L"800%", L"100%"}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.id);
    CComboBox& box = b.bar->m_wndComboBox;
    ASSERT_TRUE(box.GetSafeHwnd());
    EXPECT_EQ(box.GetDlgCtrlID(), b.id);
    EXPECT_EQ(box.GetParent(), b.bar);
    EXPECT_TRUE(box.IsWindowVisible());
    ASSERT_EQ(box.GetCount(), b.count);
    CString item;
    box.GetLBText(0, item);
    EXPECT_EQ(item, CString(b.first));
    box.GetLBText(b.count - 1, item);
    EXPECT_EQ(item, CString(b.last));
    EXPECT_EQ(Text(&box), CString(b.shown));
    CRect gap;
    b.bar->GetItemRect(b.index, &gap);
    EXPECT_EQ(gap.Width(), 60);
  }
  CString size;
  for (int i = 0; i < 17; i++) {
    frame->m_wndToolBarEdit.m_wndComboBox.GetLBText(i, size);
    EXPECT_DOUBLE_EQ(_wtof(size), 2 + 0.5 * i);
  }

  // One tab "1" whose view holds and shows 3 x 3, finding the frame's bars.
  EXPECT_EQ(frame->GetTabCount(), 1);
  EXPECT_EQ(frame->GetTabCtrl().GetDlgCtrlID(), 30033);
  EXPECT_EQ(CurrentTip(), CString(L"1"));
  EXPECT_EQ(frame->GetTabCtrl().GetItemText(0), CString(L"1"));
  CViewTable* view = View();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(view->m_Table.nRow, 3);
  EXPECT_EQ(view->m_Table.nCol, 3);
  ASSERT_NE(view->GetGrid(), nullptr);
  CTableParam shown;
  view->UpdateDataFromView(shown);
  EXPECT_EQ(shown.nRow, 3);
  EXPECT_EQ(shown.nCol, 3);
  EXPECT_EQ(view->GetToolBarFile(), &frame->m_wndToolBarFile);
  EXPECT_EQ(view->GetToolBarEdit(), &frame->m_wndToolBarEdit);
  EXPECT_EQ(view->GetToolBarRich(), &frame->m_wndToolBarRich);
  EXPECT_EQ(view->GetToolBarFunc(), &frame->m_wndToolBarFunc);
  // Only the frame's views are its children: no pane view beside the tabs.
  int views = 0;
  for (CWnd* child = frame->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
    views += child->IsKindOf(RUNTIME_CLASS(CView)) ? 1 : 0;
  EXPECT_EQ(views, 1);

  CFrameTable* first = frame;
  frame->ShowWindow(SW_MINIMIZE);
  CFrameTable::CreateFrame(frame, NULL);
  EXPECT_EQ(frame, first);
  EXPECT_FALSE(frame->IsIconic());
  EXPECT_EQ(frame->GetTabCount(), 1);
}

TEST_F(TableFrame, CommandsWithoutAHandlerAreDisabledEmptyOnesEnabled) {
  ASSERT_NE(Open(), nullptr);
  const struct {
    UINT id;
    int enabled;
  } cases[] = {
      // frame handlers, the two empty saves among them
      {32932, 1}, {32935, 1}, {32973, 1}, {33023, 1},
      // the view's, empty ones included
      {32939, 1}, {32942, 1}, {32972, 1}, {32953, 1}, {32955, 1}, {32957, 1}, {32875, 1}, {32877, 1},
      {32949, 1}, {32951, 1}, {32869, 1}, {32879, 1}, {32871, 1}, {32881, 1}, {32959, 1}, {32961, 1},
      {32860, 1}, {32787, 1}, {32943, 1}, {32960, 1},
      // nobody's
      {32888, 0}, {32964, 0}, {32965, 0}, {32966, 0}, {32828, 0}, {32963, 0}, {32944, 0}, {32947, 0},
      {32858, 0}, {32804, 0}, {32830, 0}, {32907, 0}, {32923, 0}, {32837, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Enabled(frame, c.id), c.enabled) << c.id;
  // Through the menu as a user: a served item runs, one nobody serves does not.
  EXPECT_FALSE(ZkChooseMenuCommand(frame, 32964));
  EXPECT_FALSE(ZkChooseMenuCommand(frame, 32828));
  EXPECT_TRUE(ZkChooseMenuCommand(frame, 32973));
  EXPECT_TRUE(ZkChooseMenuCommand(frame, 32860));
}

TEST_F(TableFrame, ClosingATabAsksOnlyAboutAChangedTable) {
  const std::string file = Native("tables/closed.mkf");
  const UnsavedCase cases[] = {
      {"unchanged", false, 0, false, false},
      {"cancel keeps", true, IDCANCEL, false, true},
      {"no closes", true, IDNO, false, false},
      {"yes, save cancelled, keeps", true, IDYES, false, true},
      {"yes, saved, closes", true, IDYES, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTableParam before;
    CViewTable* second = AskAboutSecondTab(c, file, false, &before, [&] { ClickTabClose(); });
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(frame->GetTabCount(), c.keeps ? 2 : 1);
    if (c.keeps) {
      ASSERT_EQ(View(), second);
      CTableParam after;
      second->UpdateDataFromView(after);
      EXPECT_TRUE(after == before);
    }
    ExpectSaved(c, file, &before);
    frame->DestroyWindow();
    ASSERT_EQ(frame, nullptr);
  }
}

TEST_F(TableFrame, TheProgramEndingAsksAboutEachChangedTableAndACancelKeepsThem) {
  const std::string file = Native("tables/ended.mkf");
  const UnsavedCase cases[] = {
      {"unchanged", false, 0, false, false},
      {"cancel keeps", true, IDCANCEL, false, true},
      {"no ends", true, IDNO, false, false},
      {"yes, saved, ends", true, IDYES, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // the changed table is not the tab shown
    BOOL ends = FALSE;
    CViewTable* second =
        AskAboutSecondTab(c, file, true, nullptr, [&] { ends = (BOOL)frame->SendMessage(WM_QUERYENDSESSION); });
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ends, c.keeps ? FALSE : TRUE);
    EXPECT_EQ(frame->GetTabCount(), 2) << "the question closes no tab";
    // a cancel leaves the user at the table it asked about, with its changes
    if (c.keeps) {
      EXPECT_EQ(View(), second);
      EXPECT_EQ(second->GetGrid()->GetItemText(1, 1), CString(L"changed"));
    }
    ExpectSaved(c, file, nullptr);
    frame->DestroyWindow();
    ASSERT_EQ(frame, nullptr);
  }
}

// The window manager's close (its close button, Alt+F4) asks as the
// program's end does: a Cancel or a save not made keeps the frame and its
// tabs, No and a save made let it go.
TEST_F(TableFrame, TheWindowManagersCloseAsksAboutAChangedTableAndACancelKeepsTheFrame) {
  const std::string file = Native("tables/wmclosed.mkf");
  const UnsavedCase cases[] = {
      {"unchanged", false, 0, false, false},
      {"cancel keeps", true, IDCANCEL, false, true},
      {"yes, save cancelled, keeps", true, IDYES, false, true},
      {"no closes", true, IDNO, false, false},
      {"yes, saved, closes", true, IDYES, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CViewTable* second = AskAboutSecondTab(c, file, true, nullptr, [&] { ZkClickCloseBox(frame->GetSafeHwnd()); });
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(frame != nullptr, c.keeps);
    if (c.keeps) {
      ASSERT_EQ(frame->GetTabCount(), 2);
      EXPECT_EQ(View(), second);
      EXPECT_EQ(second->GetGrid()->GetItemText(1, 1), CString(L"changed"));
    }
    ExpectSaved(c, file, nullptr);
    if (frame) frame->DestroyWindow();
    ASSERT_EQ(frame, nullptr);
  }
}

TEST_F(TableFrame, TheLastTabNeverCloses) {
  ASSERT_NE(Open(), nullptr);
  View()->GetGrid()->SetItemText(1, 1, L"changed");
  CZkUiScript ui;
  ClickTabClose();
  EXPECT_TRUE(ui.m_log.empty());
  EXPECT_EQ(frame->GetTabCount(), 1);
}

TEST_F(TableFrame, ANewTableFromTheSetUpDialog) {
  ASSERT_NE(Open(), nullptr);
  const struct {
    const char* name;
    bool save;
    int press;
    int tabs;
  } cases[] = {
      {"saved and confirmed", true, IDOK, 2},
      {"confirmed without saving", false, IDOK, 3},
      {"saved, then cancelled", true, CDlgTableTitle::IDC_CANCEL, 3},
      {"Esc", true, IDCANCEL, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CZkUiScript ui;
    CString caption;
    ui.OnDialog([&](CWnd* dlg) {
      caption = Text(dlg);
      ZkEnterText(dlg->GetDlgItem(206)->m_hWnd, L"4");
      ZkEnterText(dlg->GetDlgItem(209)->m_hWnd, L"5");
      ZkEnterText(dlg->GetDlgItem(213)->m_hWnd, L"12");
      ZkEnterText(dlg->GetDlgItem(222)->m_hWnd, L"30");
      if (c.save) ZkPressButton(dlg, 2055);
      ZkPressButton(dlg, c.press);
      return 0;
    });
    CViewTable* before = View();
    ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameTable::ID_TABLE_NEW));
    EXPECT_EQ(caption, CString(L"表格初始化"));
    EXPECT_EQ(frame->GetTabCount(), c.tabs);
    if (c.press != IDOK) {
      EXPECT_EQ(View(), before);
      continue;
    }
    CViewTable* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view, before);
    EXPECT_EQ(CurrentTip(), CString(L"新建"));
    EXPECT_EQ(frame->GetTabCtrl().GetItemText(frame->GetTabCtrl().GetCurSel()), CString(L"新建"));
    EXPECT_EQ(view->m_nTableSource, 0);
    CTableParam shown;
    view->UpdateDataFromView(shown);
    if (!c.save) {
      EXPECT_EQ(view->m_Table.nRow, 0);
      EXPECT_EQ(view->m_Table.nCol, 0);
      continue;
    }
    ASSERT_EQ(view->m_Table.nRow, 4);
    ASSERT_EQ(view->m_Table.nCol, 5);
    for (int r = 0; r < 4; r++) EXPECT_DOUBLE_EQ(view->m_Table.arRowHeight[r], 12);
    for (int col = 0; col < 5; col++) EXPECT_DOUBLE_EQ(view->m_Table.arColWidth[col], 30);
    EXPECT_EQ(shown.nRow, 4);
    EXPECT_EQ(shown.nCol, 5);
  }
}

TEST_F(TableFrame, OpenFillsTheActiveTabAndTheBoxesReachItsGrid) {
  ASSERT_NE(Open(), nullptr);
  CTableParam table;
  table.nRow = 2;
  table.nCol = 4;
  table.arRowHeight.Add(9);
  table.arColWidth.Add(16);
  table.ReviseParam();
  table.GetItemPtr(1, 3)->sText = L"打开";
  const std::string file = Native("tables/open.mkf");
  ASSERT_TRUE(table.SaveFile(CString(file.c_str())));
  CViewTable* second = SecondTab();
  ASSERT_NE(second, nullptr);
  {
    CZkUiScript ui;
    ui.FileAnswer(CString(file.c_str()));
    ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameTable::ID_TABLE_OPEN));
    EXPECT_EQ(ui.Pending(), 0);
  }
  ASSERT_EQ(View(), second);
  EXPECT_EQ(second->m_nTableSource, 1);
  CTableParam shown;
  second->UpdateDataFromView(shown);
  EXPECT_EQ(shown.nRow, 2);
  EXPECT_EQ(shown.nCol, 4);
  EXPECT_EQ(shown.GetItem(1, 3).sText, CString(L"打开"));
  // Freshly opened, the tab closes without a question.
  {
    CZkUiScript ui;
    ClickTabClose();
    EXPECT_TRUE(ui.m_log.empty());
    EXPECT_EQ(frame->GetTabCount(), 1);
  }
  // A size picked in the edit bar's box lands in the selected cell of the tab.
  CViewTable* view = View();
  ASSERT_NE(view, nullptr);
  view->GetGrid()->SetFocusCell(1, 1);
  view->GetGrid()->SetSelectedRange(1, 1, 1, 1);
  ZkComboPick(frame->m_wndToolBarEdit.m_wndComboBox.m_hWnd, 6);  // "5"
  EXPECT_DOUBLE_EQ(view->GetGrid()->GetCell(1, 1)->GetTextHeight(), 5.0);
  ZkComboPick(frame->m_wndToolBarFile.m_wndComboBox.m_hWnd, 8);  // "200%"
  EXPECT_DOUBLE_EQ(view->m_dZoom, 2.0);
}

TEST_F(TableFrame, PlacementAndBarsComeBackAfterReopening) {
  ASSERT_NE(Open(), nullptr);
  frame->MoveWindow(30, 20, 1000, 700);
  frame->DockControlBar(&frame->m_wndToolBarRich, AFX_IDW_DOCKBAR_LEFT);
  frame->RecalcLayout();
  auto place = [this](CWnd* w) { return frametest::InTop(frame, w); };
  const CRect file = place(&frame->m_wndToolBarFile), func = place(&frame->m_wndToolBarFunc);
  ZkClickCloseBox(frame->GetSafeHwnd());
  ZkPumpMessages();
  ASSERT_EQ(frame, nullptr);
  const std::string sett = Sett();
  EXPECT_NE(sett.find("[FrameTable]"), std::string::npos) << sett;
  EXPECT_NE(sett.find("TABLE.BarState"), std::string::npos) << sett;
  ASSERT_NE(Open(), nullptr);
  CRect rc;
  frame->GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(30, 20, 1030, 720));
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(frame->m_wndToolBarRich.GetParent()->GetDlgCtrlID(), AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(frame->m_wndToolBarFunc.GetParent()->GetDlgCtrlID(), AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(place(&frame->m_wndToolBarFile), file);
  EXPECT_EQ(place(&frame->m_wndToolBarFunc), func);
}

TEST_F(TableFrame, ADerivedFramesCloseHookComesLastAndAFailedLoadGivesNull) {
  DerivedFrame::closes = 0;
  CFrameTable* derived = new DerivedFrame;
  CFrameTable::LoadInitFrame(derived, NULL);
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->GetTabCount(), 1);
  ASSERT_NE(derived->GetActiveTableView(), nullptr);
  EXPECT_EQ(derived->GetActiveTableView()->GetToolBarEdit(), &derived->m_wndToolBarEdit);
  derived->DestroyWindow();
  EXPECT_EQ(derived, nullptr);
  EXPECT_EQ(DerivedFrame::closes, 1);
  EXPECT_EQ(DerivedFrame::tabsAtClose, 0);
  EXPECT_TRUE(DerivedFrame::placeSavedAtClose);
  // A null holder loads nothing.
  CFrameTable* none = nullptr;
  CFrameTable::LoadInitFrame(none, NULL);
  EXPECT_EQ(none, nullptr);
}

TEST_F(TableFrame, APictureShowsTheBarsAndTheGrid) {
  ASSERT_NE(Open(), nullptr);
  frame->MoveWindow(0, 0, 1000, 700);
  View()->GetGrid()->SetItemText(1, 1, L"表格");
  ZkPumpMessages();
  const CString png = CString(root_.c_str()) + L"/table.png";
  ASSERT_TRUE(ZkWindowToPng(frame->m_hWnd, png));
  std::ifstream in(ZkNativePath(png.GetString()), std::ios::binary | std::ios::ate);
  EXPECT_GT((long)in.tellg(), 1000L);
  HBITMAP bmp = ZkRenderWindow(frame->m_hWnd);
  ASSERT_NE(bmp, nullptr);
  auto inFrame = [&](CWnd* w) { return frametest::InTop(frame, w); };
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_GT(frametest::Inked(bmp, inFrame(&frame->m_wndMenuBar), face), 20) << "the menu's texts";
  EXPECT_GT(frametest::Inked(bmp, inFrame(&frame->m_wndToolBarEdit.m_wndComboBox), face), 20) << "the size box";
  EXPECT_GT(frametest::Inked(bmp, inFrame(&frame->m_wndToolBarFile.m_wndComboBox), face), 20) << "the zoom box";
  CRect grid = inFrame(View()->GetGrid());
  ASSERT_GT(grid.Width(), 300);
  ASSERT_GT(grid.Height(), 200);
  EXPECT_GT(frametest::Inked(bmp, grid, GetSysColor(COLOR_WINDOW)), 100) << "the grid's lines and headings";
  DeleteObject(bmp);
}

}  // namespace views_tableframe_test
