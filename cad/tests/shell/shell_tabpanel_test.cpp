// The document tab panel, full-screen mode and the watch rebar, driven as a
// user drives them, in the test's own process.
#include <afxwin.h>
#include <wndzk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AcComOpr.h"
#include "AcDwgSet.h"
#include "AcOpr.h"
#include "DataFile.h"
#include "DlgTabPanel.h"
#include "JButtonParam.h"
#include "StringOpr.h"
#include "WatchReBar.h"
#include "dbents.h"
#include "ZkDocData.h"
#include "toolbar_support.h"
#include "layout_check.h"

namespace {


// Fixture for the panel tests. Real mouse input goes through ClickTab, while Command sends a
// control's notification straight to its parent; the results are then read from the panel's own
// members and from the host's documents, variables and queued lines.
class TabPanel : public ToolBarTest {
protected:
  // Input reaches a shown frame only.
  CDlgTabPanel* OpenPanel() {
    acedGetAcadFrame()->ShowWindow(SW_SHOW);
    PravikGlobeInfo()->OpenPrjPanel();
    return PravikTabPanel();
  }
  // The drawing exists in memory only, so the name may point to a folder that is not there. The
  // new document becomes the current one, which several tests count on.
  AcApDocument* Open(const wchar_t* name) { return acDocManager->addDocument(new AcDbDatabase(true, true), name); }
  // Reads the titles back from the tab control itself, not from the panel's list of documents. The
  // control copies each text into the local buffer, which is cleared for every tab so that nothing
  // of the previous title can remain.
  static std::vector<std::wstring> Titles(CDlgTabPanel* panel) {
    std::vector<std::wstring> titles;
    for (int i = 0; i < panel->m_tabDocs.GetItemCount(); i++) {
      wchar_t text[256] = {};
      TCITEM item = {};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 256;
      panel->m_tabDocs.GetItem(i, &item);
      titles.push_back(text);
    }
    return titles;
  }
  // A click on tab i as the user gives it; the posted message is handled.
  // Changes a drawing: one line in its model space.
  static bool AddLine(AcApDocument* doc) {
    // Returns false when the line could not be added, with the table closed and the document
    // unlocked on the paths after the lock.
    AcDbBlockTable* table = nullptr;
    if (doc->database()->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbBlockTableRecord* model = nullptr;
    // Written as a command would: with the drawing locked.
    acDocManager->lockDocument(doc);
    const bool opened = table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite) == Acad::eOk;
    // Closed before the result is looked at, so that the table does not stay open when the model
    // space could not be opened.
    table->close();
    if (!opened) acDocManager->unlockDocument(doc);
    if (!opened) return false;
    AcDbLine* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0));
    const bool added = model->appendAcDbEntity(line) == Acad::eOk;
    // Once appended, the line belongs to the database and may only be closed. If appending failed
    // it still belongs to this function and has to be deleted.
    if (added)
      line->close();
    else
      delete line;
    model->close();
    acDocManager->unlockDocument(doc);
    return added;
  }
  // Clicks the middle of the tab, whose rectangle is in the tab control's client coordinates. The
  // pump at the end lets the panel handle what the control posted, so a caller can check the
  // outcome right away.
  static void ClickTab(CDlgTabPanel* panel, int i, int button = ZkLeft, bool twice = false) {
    CRect r;
    panel->m_tabDocs.GetItemRect(i, &r);
    Pause();
    if (twice)
      ZkDoubleClick(panel->m_tabDocs.GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y, button);
    else
      ZkClick(panel->m_tabDocs.GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y, button);
    ZkPumpMessages();
  }
  // A control's notification to the panel (a button's click without the
  // button's own toggling).
  static void Command(CWnd* wnd, UINT id, UINT code = BN_CLICKED) {
    // A click is sent without a control handle, like a menu command, whose code is zero as
    // BN_CLICKED is. Other codes, such as CBN_KILLFOCUS, carry the control's handle as a real
    // notification does.
    CWnd* control = code == BN_CLICKED ? NULL : wnd->GetDlgItem(id);
    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control ? control->GetSafeHwnd() : NULL));
  }
  static std::wstring Text(CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return text.GetString();
  }
  // Gives the child's rectangle in the parent's client coordinates, so that positions can be
  // compared whatever place the panel has on the screen.
  static CRect Inside(CWnd* parent, CWnd& child) {
    CRect r;
    child.GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
  }
};

TEST_F(TabPanel, TitlesAreFileNamesWithoutFolderAndExtension) {
  // The expected titles are the bare file names less their last four characters: Plan.dwg gives
  // Plan, while b.dw and abcd are only four long and leave nothing. Both kinds of slash end the
  // folder part.
  struct Case {
    const wchar_t* file;
    const wchar_t* title;
  } cases[] = {{L"C:\\a\\Plan.dwg", L"Plan"}, {L"/tmp/x/Section.dxf", L"Section"}, {L"Drawing1.dwg", L"Drawing1"},
               {L"C:\\a\\b.dw", L""},           {L"/d/abcd", L""},                   {L"", L""}};
  for (const Case& c : cases) EXPECT_EQ(std::wstring(c.title), CDlgTabPanel::TitleOf(c.file).GetString()) << c.file;
}

TEST_F(TabPanel, ATabPerDrawingInOrderAndTheOneBeforeTheClosedOneBecomesCurrent) {
  Start();
  AcApDocument* first = curDoc();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  AcApDocument* second = Open(L"C:\\work\\Plan.dwg");
  AcApDocument* third = Open(L"/tmp/x/Section.dxf");
  // The first tab is the drawing the fixture starts with; the panel picks it up although it was
  // open before the panel was.
  EXPECT_EQ((std::vector<std::wstring>{L"entities", L"Plan", L"Section"}), Titles(panel));
  EXPECT_EQ(third, panel->m_pCurDoc);
  EXPECT_EQ(2, panel->m_tabDocs.GetCurSel());

  // The second closed: the first is the panel's current drawing.
  acDocManager->closeDocument(second);
  EXPECT_EQ((std::vector<std::wstring>{L"entities", L"Section"}), Titles(panel));
  // The third drawing was current when the second was closed, yet the panel moves to the one
  // before the closed one, at index 0.
  EXPECT_EQ(first, panel->m_pCurDoc);
  EXPECT_EQ(0, panel->m_tabDocs.GetCurSel());
  // The first closed: the new first.
  acDocManager->closeDocument(first);
  // The closed tab was at index 0 and has none before it, so the tab that moves into its place is
  // taken.
  EXPECT_EQ((std::vector<std::wstring>{L"Section"}), Titles(panel));
  EXPECT_EQ(third, panel->m_pCurDoc);

  // No drawing: no tab, the five buttons disabled; a new one enables them.
  acDocManager->closeAll();
  EXPECT_EQ(0, panel->m_tabDocs.GetItemCount());
  EXPECT_EQ(nullptr, panel->m_pCurDoc);
  // The buttons are cast to their common base because a braced list in a range loop needs a single
  // element type.
  for (CWnd* b : {static_cast<CWnd*>(&panel->m_btnProject), static_cast<CWnd*>(&panel->m_btnGroup),
                  static_cast<CWnd*>(&panel->m_btnDynView), static_cast<CWnd*>(&panel->m_btnWipeout),
                  static_cast<CWnd*>(&panel->m_btnFullScreen)})
    EXPECT_FALSE(b->IsWindowEnabled());
  // Clicks with no drawing do nothing.
  EXPECT_EQ(0, panel->SendMessage(WM_MDTAB_CLICK, 0, 0));
  // The two messages cover an index beyond the empty list and -1, the value for no tab.
  EXPECT_EQ(0, panel->SendMessage(WM_MDTAB_DBLCLK, static_cast<WPARAM>(-1), 0));
  Open(L"C:\\n\\Next.dwg");
  EXPECT_TRUE(panel->m_btnGroup.IsWindowEnabled());
  EXPECT_EQ((std::vector<std::wstring>{L"Next"}), Titles(panel));
}

// The panel as its code lays it out: each box and label whole, none over another.
TEST_F(TabPanel, ItsLabelsAndBoxesShowWholeSideBySide) {
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  Open(L"C:\\work\\Plan.dwg");
  ZkPumpMessages();
  // The check returns one text per fault, so an empty list passes and a failure prints every fault
  // found.
  std::vector<std::wstring> faults = layout_check::CheckWindow(panel->m_hWnd, L"tab panel");
  EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
}

TEST_F(TabPanel, ClicksSwitchMinimiseRestoreAndCloseTheirDrawings) {
  Start();
  AcApDocument* first = curDoc();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  AcApDocument* second = Open(L"C:\\work\\Plan.dwg");
  ASSERT_EQ(second, curDoc());

  // What a left click does depends on the state: on another drawing's tab it switches, on the
  // current one it minimises the frame, and on the current one when minimised it restores it. The
  // three clicks on tab 0 go through these in turn.
  ClickTab(panel, 0);
  EXPECT_EQ(first, curDoc());
  EXPECT_EQ(0, panel->m_tabDocs.GetCurSel());
  CWnd* child = CDlgTabPanel::ChildFrameOf(first);
  ASSERT_NE(nullptr, child);
  EXPECT_FALSE(child->IsIconic());
  ClickTab(panel, 0);
  EXPECT_TRUE(child->IsIconic());
  ClickTab(panel, 0);
  EXPECT_FALSE(child->IsIconic());
  // Beside the tabs: nothing.
  CRect strip;
  panel->m_tabDocs.GetClientRect(&strip);
  Pause();
  // Two short titles do not fill the control, so a point two pixels from its right end lies on no
  // tab.
  ZkClick(panel->m_tabDocs.GetSafeHwnd(), strip.right - 2, strip.CenterPoint().y);
  ZkPumpMessages();
  EXPECT_EQ(first, curDoc());
  EXPECT_FALSE(child->IsIconic());

  // A double click closes its drawing: an unchanged one at once, a changed
  // one after the host's save question.
  SeenPrompts prompts([](const ZkPrompt& p) {
    ZkAnswer a = ZkDefaultAnswer(p);
    if (p.kind == ZkPromptKind::MessageBox) a.id = IDNO;
    return a;
  });
  Open(L"C:\\work\\Spare.dwg");
  ASSERT_EQ(3, acDocManager->documentCount());
  // The new drawing is the third tab, index 2, and has not been changed, so no prompt may appear.
  ClickTab(panel, 2, ZkLeft, true);
  EXPECT_TRUE(prompts.seen.empty());
  ASSERT_EQ(2, acDocManager->documentCount());
  ASSERT_TRUE(AddLine(second));
  // The changed drawing is still at index 1, because the one closed before it stood behind it.
  // Exactly one question is expected.
  ClickTab(panel, 1, ZkLeft, true);
  ASSERT_EQ(1u, prompts.seen.size());
  EXPECT_EQ(ZkPromptKind::MessageBox, prompts.seen[0].kind);
  EXPECT_EQ(1, acDocManager->documentCount());
  EXPECT_EQ((std::vector<std::wstring>{L"entities"}), Titles(panel));
}

TEST_F(TabPanel, NoSwitchWhileACommandRuns) {
  Start();
  AcApDocument* first = curDoc();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  AcApDocument* second = Open(L"C:\\work\\Plan.dwg");
  // These are static because the command is registered as a plain function: the lambda can be
  // turned into one only if it captures nothing.
  static CDlgTabPanel* s_panel;
  static LRESULT s_answers[3];
  s_panel = panel;
  acedRegCmds->addCommand(L"ZK_TABTEST", L"ZKTABCLICK", L"ZKTABCLICK", ACRX_CMD_MODAL, [] {
    // Sent rather than posted, so the panel handles each message inside the running command and
    // not after it has ended.
    s_answers[0] = s_panel->SendMessage(WM_MDTAB_CLICK, 0, 0);
    s_answers[1] = s_panel->SendMessage(WM_MDTAB_DBLCLK, 0, 0);
    s_answers[2] = s_panel->SendMessage(WM_MDTAB_RCLICK, 0, 0);
  });
  PrintedText said;
  SeenPrompts prompts;
  acedRunCommandLine(L"ZKTABCLICK");
  // The commands of the process outlive this test, so the group is taken out again.
  acedRegCmds->removeGroup(L"ZK_TABTEST");
  EXPECT_EQ(0, s_answers[0]);
  EXPECT_EQ(0, s_answers[1]);
  EXPECT_EQ(0, s_answers[2]);
  EXPECT_TRUE(prompts.seen.empty());
  EXPECT_EQ(second, curDoc());
  // All three messages named tab 0, so a selection still on tab 1 shows that none of them got
  // through.
  EXPECT_EQ(1, panel->m_tabDocs.GetCurSel());
  EXPECT_EQ(2, acDocManager->documentCount());
  const std::wstring guard = L"\n当前命令没有结束，不能切换文档!";
  size_t n = 0;
  // Counts the occurrences by searching again from one place after each hit. One refusal is
  // expected for each of the three messages.
  for (size_t at = PrintedText::Text().find(guard); at != std::wstring::npos; at = PrintedText::Text().find(guard, at + 1)) n++;
  EXPECT_EQ(3u, n) << PrintedText::Text();
  (void)first;
}

TEST_F(TabPanel, TheContextMenuOffersWhatTheClickedDrawingAllows) {
  // A real folder is needed: the entry for a drawing's folder is expected only for the titled
  // drawing whose folder exists.
  TempDir folder;
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  // The path is widened byte by byte, which is right only for plain ASCII paths.
  const std::wstring titled = std::wstring(folder.path.begin(), folder.path.end()) + L"/Plan.dxf";
  Open(titled.c_str());
  // These entries are expected in every case; each case below adds its own.
  const std::vector<UINT> always = {32800, 32797, 32795, 32794, 32791, 32773, 32793, 32769, 32785, 32783};
  struct Case {
    int tab;
    int show;  // the frame's state before the click
    // The frame's state takes one of three entries away: 32779 is missing for a restored frame,
    // 32777 for a maximised one and 32775 for a minimised one.
    std::vector<UINT> more;
  } cases[] = {
      // untitled, not selected: Save and "make current", not the folder
      {0, SW_RESTORE, {32777, 32775, 32771, 32768}},
      // titled, selected, its folder there
      {1, SW_RESTORE, {32777, 32775, 32788}},
      {1, SW_SHOWMAXIMIZED, {32775, 32779, 32788}},
      {1, SW_SHOWMINIMIZED, {32777, 32779, 32788}},
  };
  for (const Case& c : cases) {
    AcApDocument* doc = panel->m_arrDocs[c.tab];
    CWnd* child = CDlgTabPanel::ChildFrameOf(doc);
    ASSERT_NE(nullptr, child);
    child->ShowWindow(c.show);
    // Every prompt is cancelled, so the menu is recorded but no command from it runs and the next
    // case finds both drawings as they were.
    SeenPrompts prompts([](const ZkPrompt& p) {
      ZkAnswer a = ZkDefaultAnswer(p);
      a.id = IDCANCEL;
      return a;
    });
    ClickTab(panel, c.tab, ZkRight);
    ASSERT_EQ(1u, prompts.seen.size()) << c.tab;
    EXPECT_EQ(ZkPromptKind::Menu, prompts.seen[0].kind);
    std::vector<UINT> got(prompts.seen[0].choices.begin(), prompts.seen[0].choices.end());
    std::vector<UINT> expected = always;
    expected.insert(expected.end(), c.more.begin(), c.more.end());
    // Both lists are sorted since only the set of entries is checked, not their order in the menu.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, got) << "tab " << c.tab << " show " << c.show;
    // Put back before the next case, because a maximised state would otherwise carry over to the
    // other drawings' frames.
    child->ShowWindow(SW_RESTORE);
  }
}

TEST_F(TabPanel, ContextMenuCommandsReachTheHost) {
  Start();
  AcApDocument* first = curDoc();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  AcApDocument* second = Open(L"C:\\work\\Plan.dwg");
  // Right-clicks a tab and answers the menu with the given id, as if the user had picked that
  // entry. The extra pump lets anything the choice posted be handled before the caller checks.
  auto choose = [&](int tab, UINT id) {
    SeenPrompts prompts([id](const ZkPrompt& p) {
      ZkAnswer a = ZkDefaultAnswer(p);
      if (p.kind == ZkPromptKind::Menu) a.id = static_cast<int>(id);
      return a;
    });
    ClickTab(panel, tab, ZkRight);
    ZkPumpMessages();
  };
  choose(0, 32768);  // make current
  EXPECT_EQ(first, curDoc());
  choose(1, 32775);  // minimise: made current without activation
  EXPECT_TRUE(CDlgTabPanel::ChildFrameOf(second)->IsIconic());
  choose(1, 32779);
  EXPECT_FALSE(CDlgTabPanel::ChildFrameOf(second)->IsIconic());
  // The queue is emptied before and after each choice, so every comparison sees only the lines of
  // that one entry.
  TakeCommandLine();
  choose(0, 32785);
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"_open"}), acedHostQueuedLines());
  TakeCommandLine();
  choose(0, 32773);
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"_saveas"}), acedHostQueuedLines());
  TakeCommandLine();
}

TEST_F(TabPanel, TheGroupToggleKeepsTheHatchBitAndSaysWhatItDid) {
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  // Bit 1 of PICKSTYLE is group selection and bit 2 is associative hatch selection. The button may
  // change only the first: the result is (before & 2) | check, so 3 switched off gives 2 and 2
  // switched on gives 3.
  struct Case {
    int before, check, after;
    const wchar_t* said;
  } cases[] = {{0, 1, 1, L" <编组 开> "}, {1, 1, 1, L" <编组 开> "}, {2, 1, 3, L" <编组 开> "}, {3, 1, 3, L" <编组 开> "},
               {0, 0, 0, L" <编组 关> "}, {1, 0, 0, L" <编组 关> "}, {2, 0, 2, L" <编组 关> "}, {3, 0, 2, L" <编组 关> "}};
  for (const Case& c : cases) {
    ASSERT_EQ(RTNORM, CAcOpr::SetVar(L"PICKSTYLE", c.before));
    // The user's click turns the check over first.
    panel->m_btnGroup.SetCheck(1 - c.check, TRUE);
    PrintedText said;
    Pause();
    ZkClickWindow(panel->m_btnGroup.GetSafeHwnd());
    // Starts at a value that no case expects, so a failed read cannot pass for a result.
    int now = -1;
    CAcOpr::GetVar(L"PICKSTYLE", now);
    EXPECT_EQ(c.after, now) << c.before << " " << c.check;
    EXPECT_EQ(std::wstring(c.said), PrintedText::Text()) << c.before << " " << c.check;
    EXPECT_EQ(c.check, panel->m_btnGroup.GetCheck());
  }
}

TEST_F(TabPanel, AttributeTipsAndWipeoutToggles) {
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  // Command does not toggle the button, so the check is set by hand first and the handler finds it
  // as after a real click.
  panel->m_btnDynView.SetCheck(1, TRUE);
  Command(panel, 212);
  EXPECT_EQ(1, PravikGlobeInfo()->GetAttViewTip());
  // Switching the tips on registers one input point monitor with the current document, and
  // switching them off has to remove it again.
  EXPECT_EQ(1, curDoc()->inputPointManager()->monitorCount());
  EXPECT_EQ(L"Zarnek动态查看打开，点击取消动态查看！", std::wstring(panel->m_btnDynView.GetTooltipText().GetString()));
  panel->m_btnDynView.SetCheck(0, TRUE);
  Command(panel, 212);
  EXPECT_EQ(0, PravikGlobeInfo()->GetAttViewTip());
  EXPECT_EQ(0, curDoc()->inputPointManager()->monitorCount());

  TakeCommandLine();
  panel->m_btnWipeout.SetCheck(1, TRUE);
  Command(panel, 214);
  // Unlike the project button's command further down, this line is queued without an ESC before
  // it.
  EXPECT_EQ((std::vector<std::wstring>{L"wipeout F ON"}), acedHostQueuedLines());
  TakeCommandLine();
  panel->m_btnWipeout.SetCheck(0, TRUE);
  Command(panel, 214);
  EXPECT_EQ((std::vector<std::wstring>{L"wipeout F OFF"}), acedHostQueuedLines());
  TakeCommandLine();
  // The project button asks for the project panel.
  Command(panel, 215);
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"ZARN"}), acedHostQueuedLines());
  TakeCommandLine();
}

TEST_F(TabPanel, ScaleBoxesWriteNumbersAndRestoreTheRest) {
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  // The expected texts are taken from the drawing's settings before anything is typed, since a
  // refused entry must bring back exactly these.
  const std::wstring draw = CStringOpr::TrimZero(CAcDwgSet::GetDrawScale(nullptr), -1, 1).GetString();
  const std::wstring plot = CStringOpr::TrimZero(CAcDwgSet::GetPlotScale(nullptr), -1, 1).GetString();
  EXPECT_EQ(draw, Text(panel->m_cbDrawScale));
  EXPECT_EQ(20, panel->m_cbDrawScale.GetCount());
  // Zero, text, a tiny positive number and a negative one are all refused. The value is judged
  // when the box loses focus, so setting the text alone changes nothing.
  for (const wchar_t* bad : {L"0", L"abc", L"0.00001", L"-5"}) {
    panel->m_cbDrawScale.SetWindowText(bad);
    Command(panel, 246, CBN_KILLFOCUS);
    EXPECT_EQ(draw, Text(panel->m_cbDrawScale)) << bad;
    panel->m_cbPlotScale.SetWindowText(bad);
    Command(panel, 247, CBN_KILLFOCUS);
    EXPECT_EQ(plot, Text(panel->m_cbPlotScale)) << bad;
  }
  panel->m_cbDrawScale.SetWindowText(L"50");
  Command(panel, 246, CBN_KILLFOCUS);
  EXPECT_DOUBLE_EQ(50, CAcDwgSet::GetDrawScale(nullptr));
  panel->m_cbPlotScale.SetWindowText(L"2.5");
  Command(panel, 247, CBN_KILLFOCUS);
  EXPECT_DOUBLE_EQ(2.5, CAcDwgSet::GetPlotScale(nullptr));
  // Enter, Escape and the host's focus questions leave the panel as it is.
  Command(panel, IDOK);
  Command(panel, IDCANCEL);
  EXPECT_TRUE(panel->IsWindowVisible());
  EXPECT_EQ(1, panel->SendMessage(WM_ACAD_KEEPFOCUS, 0, 0));
  EXPECT_EQ(1, panel->SendMessage(WM_USER + 22, 0, 0));
}

TEST_F(TabPanel, LaidOutFromTheRightEdge) {
  // The folder must exist before the menu file is written into it, and the file must be there
  // before the panel is opened, because it decides which command buttons the panel gets.
  CreateDirectoryW(STDGlobeInfo()->GetMenuPath() + L"Bar", NULL);
  Menu("Bar/StatusBar.mns", L"***状态|状态||||\r\nA|LINE|线||||\r\nB|CIRCLE|圆||||\r\n");
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  ASSERT_EQ(2, panel->m_arrCmdButtons.GetSize());
  // A fixed width makes every position below computable from the right edge and the button width w
  // alone.
  panel->MoveWindow(0, 0, 900, 24);
  const CRect group = Inside(panel, panel->m_btnGroup);
  const int w = group.Width();
  // x holds the right edge expected for the next control, going leftwards. It starts at 897 and
  // drops by w + 3 per button; with a w of 20 the edges would be 897, 874, 851 and 828.
  int x = 900 - 3;
  EXPECT_EQ(x, Inside(panel, panel->m_btnFullScreen).right);
  x -= w + 3;
  EXPECT_EQ(x, Inside(panel, panel->m_btnDynView).right);
  x -= w + 3;
  EXPECT_EQ(x, Inside(panel, panel->m_btnWipeout).right);
  x -= w + 3;
  EXPECT_EQ(x, group.right);
  x -= w + 3;
  // The file's last button is placed first, nearest the fixed ones, so that the row reads in file
  // order from left to right.
  EXPECT_EQ(x, Inside(panel, *panel->m_arrCmdButtons[1]).right);
  x -= w + 3;
  EXPECT_EQ(x, Inside(panel, *panel->m_arrCmdButtons[0]).right);
  // With the 3 taken off below, the plot scale box ends 4 pixels left of the first command button
  // instead of the 3 used between buttons.
  x -= w + 1;
  const CRect plot = Inside(panel, panel->m_cbPlotScale);
  EXPECT_EQ(x - 3, plot.right);
  const CRect plotLabel = Inside(panel, *panel->GetDlgItem(223));
  EXPECT_EQ(plot.left - 3, plotLabel.right);
  EXPECT_EQ(group.top + 1, plotLabel.top);
  const CRect drawBox = Inside(panel, panel->m_cbDrawScale);
  EXPECT_EQ(plotLabel.left - 7, drawBox.right);
  const CRect drawLabel = Inside(panel, *panel->GetDlgItem(224));
  EXPECT_EQ(drawBox.left - 3, drawLabel.right);
  // The tab control gets what is left: from the project button, which is w wide at the left edge,
  // to 3 pixels before the draw scale label.
  const CRect tabs = Inside(panel, panel->m_tabDocs);
  EXPECT_EQ(w, tabs.left);
  EXPECT_EQ(drawLabel.left - 3, tabs.right);
  EXPECT_EQ(CRect(0, group.top, w, group.bottom), Inside(panel, panel->m_btnProject));
}

TEST_F(TabPanel, WithoutAStatusFileTheThreeFixedButtons) {
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  // With no status file to read, the panel falls back on three built-in commands, checked here in
  // their order.
  ASSERT_EQ(3, panel->m_arrCmdButtons.GetSize());
  const wchar_t* commands[] = {L"ZK_LAYERSW", L"ZK_LAYERHI", L"ZK_COPYWMF"};
  for (int i = 0; i < 3; i++) EXPECT_EQ(std::wstring(commands[i]), panel->m_arrCmdButtons[i]->m_btnParam.m_sCommand.GetString());
  // Closing the panel clears the global object's pointer.
  PravikGlobeInfo()->ClosePrjPanel();
  EXPECT_EQ(nullptr, PravikGlobeInfo()->m_pTabPanel);
  EXPECT_EQ(nullptr, PravikGlobeInfo()->m_pReBar);
}

// ---- full screen --------------------------------------------------------------------
class FullScreen : public TabPanel {
protected:
  // Host tool bars of the menu group made, each shown or not; the host's
  // other tool bars keep their state.
  void Bars(std::vector<std::pair<std::wstring, bool>> bars) {
    // Each named bar gets a single LINE button, since only its visibility matters to these tests.
    for (auto& b : bars) {
      JButtonArray group;
      group.m_sGroupName = b.first.c_str();
      group.m_sBarName = b.first.c_str();
      CJButtonParam button;
      button.m_sName = L"L";
      button.m_sCommand = L"LINE";
      group.Add(button);
      ASSERT_EQ(1, CAcComOpr::ADDToolbarButton(group));
    }
    CStringArray names, shown;
    CDWordArray visible;
    CAcComOpr::GetAcadToolbars(names, visible);
    for (INT_PTR i = 0; i < names.GetSize(); i++) {
      // ShowAcadToolbars takes the full list of bars to be seen, and a bar left out is hidden. So
      // the present state of every other bar is carried into the list, and only the named ones get
      // the state asked for.
      bool show = visible[i] != 0;
      for (auto& b : bars)
        if (names[i] == b.first.c_str()) show = b.second;
      if (show) shown.Add(names[i]);
    }
    CAcComOpr::ShowAcadToolbars(shown);
  }
  // Names come in the host's own order, so two results compare equal only if the same bars are
  // shown in the same order.
  static std::vector<std::wstring> Shown() {
    CStringArray names;
    CDWordArray visible;
    CAcComOpr::GetAcadToolbars(names, visible);
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < names.GetSize(); i++)
      if (visible[i]) out.push_back(names[i].GetString());
    return out;
  }
  static bool CommandLineShown() {
    CWnd* line = acedGetAcadDockCmdLine();
    // The visibility is read two levels above the command line window, not on the window itself.
    // With no command line window the answer is false.
    return line && line->GetParent()->GetParent()->IsWindowVisible();
  }
  static int IsFull() {
    CDataFile sett(STDGlobeInfo()->GetSettFile());
    // The default of 7 is neither 0 nor 1, so a missing entry in the settings file fails either
    // comparison.
    return sett.GetData(L"FullScreen", L"IsFull", 7);
  }
};

TEST_F(FullScreen, EnteringAndLeavingGiveEverythingBack) {
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  Bars({{L"FS_A", true}, {L"FS_B", false}, {L"FS_C", true}});
  CMDIFrameWnd* frame = acedGetAcadFrame();
  frame->MoveWindow(40, 30, 1000, 700);
  // Everything that leaving must give back is recorded here, before the first entry: bars, style,
  // parent and rectangle.
  const std::vector<std::wstring> before = Shown();
  const DWORD style = frame->GetStyle();
  CWnd* parent = frame->GetParent();
  CRect rect;
  frame->GetWindowRect(&rect);

  // Without the custom setting the bars stay as they are and the during list is not looked at.
  // With it, only the listed bars show, and the command line follows cmdView. The last case lists
  // FS_B, which was hidden before, so leaving has to hide it again.
  struct Case {
    int custom, cmdView;
    std::vector<std::wstring> list;
    bool sameBars;
    std::vector<std::wstring> during;
    bool commandLine;
  } cases[] = {
      {0, 0, {}, true, {}, true},
      {1, 0, {}, false, {}, false},
      {1, 1, {L"FS_B"}, false, {L"FS_B"}, true},
  };
  for (const Case& c : cases) {
    // The settings are written before the command, because they are to take effect on entering.
    CJSysVar::SetVar(L"SYS_B_CUSTOMFULL", c.custom);
    CJSysVar::SetVar(L"SYS_B_FULLCMDVIEW", c.cmdView);
    CStringArray list;
    for (auto& s : c.list) list.Add(s.c_str());
    CJSysVar::SetVar(L"SYS_ARS_FULLSCREENBAR", list);

    // The same command enters and, sent again below, leaves. Running all cases in one session also
    // shows that each entry starts from a fully restored state.
    Command(panel, 216);
    EXPECT_EQ(1, PravikGlobeInfo()->m_bFullScreen);
    EXPECT_EQ(1, IsFull());
    EXPECT_EQ(1, panel->m_btnFullScreen.GetCheck());
    EXPECT_EQ(L"点击退出全屏！", std::wstring(panel->m_btnFullScreen.GetTooltipText().GetString()));
    EXPECT_EQ(c.sameBars ? before : c.during, Shown()) << c.custom;
    EXPECT_EQ(c.commandLine, CommandLineShown()) << c.custom;
    EXPECT_EQ(0u, frame->GetStyle() & (WS_DLGFRAME | WS_THICKFRAME));
    EXPECT_TRUE(frame->GetExStyle() & WS_EX_TOPMOST);
    CRect full;
    frame->GetWindowRect(&full);
    EXPECT_EQ(CRect(0, 0, 1920, 1080), full);

    Command(panel, 216);
    EXPECT_EQ(0, PravikGlobeInfo()->m_bFullScreen);
    EXPECT_EQ(0, IsFull());
    EXPECT_EQ(0, panel->m_btnFullScreen.GetCheck());
    EXPECT_EQ(before, Shown());
    EXPECT_TRUE(CommandLineShown());
    // Only the two bits that entering removes are compared, not the whole style.
    EXPECT_EQ(style & (WS_DLGFRAME | WS_THICKFRAME), frame->GetStyle() & (WS_DLGFRAME | WS_THICKFRAME));
    EXPECT_FALSE(frame->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_EQ(parent, frame->GetParent());
    CRect back;
    frame->GetWindowRect(&back);
    EXPECT_EQ(rect, back);
  }
}

TEST_F(FullScreen, UnloadingInFullScreenRestoresTheFrame) {
  Start();
  Bars({{L"FS_A", true}, {L"FS_B", true}});
  CMDIFrameWnd* frame = acedGetAcadFrame();
  frame->MoveWindow(10, 20, 900, 600);
  const std::vector<std::wstring> before = Shown();
  CJSysVar::SetVar(L"SYS_B_CUSTOMFULL", 1);
  // An empty list together with the custom setting leaves no bar visible, so the bars returning
  // after the unload is a real change.
  CStringArray none;
  CJSysVar::SetVar(L"SYS_ARS_FULLSCREENBAR", none);
  // Entered without opening the panel, so the way back cannot depend on its window.
  CDlgTabPanel::EnterFullScreen();
  EXPECT_TRUE(Shown().empty() || Shown() != before);
  // Unloading has to leave full screen by itself; no leaving command is given before it.
  Stop();
  EXPECT_EQ(0, PravikGlobeInfo()->m_bFullScreen);
  EXPECT_EQ(0, IsFull());
  EXPECT_EQ(before, Shown());
  CRect back;
  frame->GetWindowRect(&back);
  // The rectangle given to MoveWindow as position and size: 10 + 900 and 20 + 600 make the right
  // and bottom edges.
  EXPECT_EQ(CRect(10, 20, 910, 620), back);
  EXPECT_FALSE(frame->GetExStyle() & WS_EX_TOPMOST);
}

TEST_F(FullScreen, AStartAfterARunEndedInFullScreenShowsTheRecordedBarsOnce) {
  Start();
  Bars({{L"FS_A", false}, {L"FS_B", true}});
  Stop();
  // The recorded list and the flag below are written by hand after a normal unload, which leaves
  // the settings as a run that ended in full screen would.
  CStringArray recorded;
  recorded.Add(L"FS_A");
  CJSysVar::SetVar(L"SYS_ARS_AUTOCADOPENBAR", recorded);
  {
    // The inner block ends this object before the second Start reads the same file.
    CDataFile sett(STDGlobeInfo()->GetSettFile());
    sett.SetData(L"FullScreen", L"IsFull", 1);
  }
  Start();
  EXPECT_EQ(0, PravikGlobeInfo()->m_bFullScreen);
  std::vector<std::wstring> ours;
  // Only the test's own bars are compared, since the host may show others.
  for (const std::wstring& s : Shown())
    if (s.substr(0, 3) == L"FS_") ours.push_back(s);
  // The recorded list wins over the state before: FS_A was hidden and is now shown, FS_B the other
  // way round.
  EXPECT_EQ((std::vector<std::wstring>{L"FS_A"}), ours);
  Stop();
  EXPECT_EQ(0, IsFull());
}

// ---- the watch rebar ------------------------------------------------------------------
class PaintCounter : public CFrameWnd {
public:
  int paints = 0;
  afx_msg void OnPaint() {
    paints++;
    // Constructing the paint DC validates the window. Without it Windows would keep sending
    // WM_PAINT and the count would never settle.
    CPaintDC dc(this);
  }
  DECLARE_MESSAGE_MAP()
};
// OnPaint is not virtual in MFC; without this map the message would not reach the counter.
BEGIN_MESSAGE_MAP(PaintCounter, CFrameWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(TabPanel, TheWatchRebarLaysOutAsARebarAndRepaintsTheMainWindow) {
  Start();
  // The main window, the frame both bars dock in.
  PaintCounter* main = new PaintCounter;
  ASSERT_TRUE(main->Create(NULL, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
  CWinThread* thread = AfxGetThread();
  CWnd* before = thread ? thread->m_pMainWnd : nullptr;
  // MFC looks up the main window through this pointer, so the counting frame takes its place for
  // the test. The former value is kept to be put back.
  if (thread) thread->m_pMainWnd = main;
  // An ordinary rebar with the same styles and an equal child window serves as the measure for the
  // watch rebar.
  CReBar plain;
  CWatchReBar watch;
  ASSERT_TRUE(plain.Create(main, RBS_FIXEDORDER, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM, AFX_IDW_REBAR + 1));
  ASSERT_TRUE(watch.Create(main, RBS_FIXEDORDER, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM, AFX_IDW_REBAR + 2));
  EXPECT_TRUE(watch.IsKindOf(RUNTIME_CLASS(CReBar)));
  CWnd a, b;
  ASSERT_TRUE(a.CreateEx(0, AfxRegisterWndClass(0), L"a", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 22), main, 11));
  ASSERT_TRUE(b.CreateEx(0, AfxRegisterWndClass(0), L"b", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 22), main, 12));
  plain.AddBar(&a, NULL, NULL, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
  watch.AddBar(&b, NULL, NULL, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
  CRect pr, wr;
  plain.GetReBarCtrl().GetRect(0, &pr);
  watch.GetReBarCtrl().GetRect(0, &wr);
  EXPECT_EQ(pr.Size(), wr.Size());
  EXPECT_EQ(plain.CalcFixedLayout(TRUE, TRUE), watch.CalcFixedLayout(TRUE, TRUE));
  // A stretched horizontal dynamic layout must match the fixed one with both flags set, and a mode
  // of 0 the fixed one with neither.
  EXPECT_EQ(watch.CalcFixedLayout(TRUE, TRUE), watch.CalcDynamicLayout(-1, LM_STRETCH | LM_HORZ));
  EXPECT_EQ(watch.CalcFixedLayout(FALSE, FALSE), watch.CalcDynamicLayout(-1, 0));

  ZkPumpMessages();
  // The paints caused by creating the windows are pumped away first, so the count that follows
  // belongs to the mouse move alone.
  main->paints = 0;
  CRect band;
  watch.GetClientRect(&band);
  // One pixel from the left edge the mouse is over the band's gripper, so the rebar itself gets
  // the move and not its child window.
  ZkMouseMoveTo(watch.GetSafeHwnd(), 1, band.Height() / 2);
  EXPECT_GE(main->paints, 1);
  // Put back before the frame is destroyed, or the thread would hold a pointer to a deleted object
  // and MFC would take the destruction for the end of the main window.
  if (thread) thread->m_pMainWnd = before;
  main->DestroyWindow();  // the frame deletes itself
}

}  // namespace

namespace {

// The panel as a picture: the selected tab stands out from the others and a
// checked toggle shows its checked picture.
TEST_F(TabPanel, APictureOfThePanelShowsTheSelectedTabAndACheckedToggle) {
  TempDir dir;
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  Open(L"C:\\work\\Plan.dwg");
  Open(L"C:\\work\\Section.dwg");
  // Selects the middle one of three tabs, so there is an unselected tab on either side to compare
  // with.
  ClickTab(panel, 1);
  ASSERT_EQ(1, panel->m_tabDocs.GetCurSel());
  panel->m_btnWipeout.SetCheck(1, TRUE);
  panel->m_btnGroup.SetCheck(0, TRUE);
  ZkPumpMessages();
  const std::string png = dir.file("panel.png");
  ASSERT_TRUE(ZkWindowToPng(panel->GetSafeHwnd(), CString(png.c_str())));
  EXPECT_EQ("\x89PNG", readText(png).substr(0, 4));

  HBITMAP picture = ZkRenderWindow(panel->GetSafeHwnd());
  ASSERT_NE(nullptr, picture);
  CDC dc;
  dc.CreateCompatibleDC(NULL);
  // The former bitmap is kept because the picture has to be selected out of the DC before it can
  // be deleted.
  HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), picture);
  // Turns a point in a child's client area into the panel's own coordinates, by way of the screen,
  // since the picture shows the whole panel. The point is passed by value, so the caller's copy
  // stays unchanged.
  auto at = [&](CWnd& wnd, CPoint p) {
    wnd.ClientToScreen(&p);
    panel->ScreenToClient(&p);
    return dc.GetPixel(p);
  };
  auto tabPixel = [&](int i) {
    CRect r;
    panel->m_tabDocs.GetItemRect(i, &r);
    // Inside the tab, left of its text: the chosen tab is painted in the
    // window colour, the others in the face colour.
    return at(panel->m_tabDocs, CPoint(r.left + 3, r.top + r.Height() / 2));
  };
  EXPECT_NE(tabPixel(1), tabPixel(0));
  // Both unselected tabs must look alike, so the difference above comes from the selection and not
  // from the position.
  EXPECT_EQ(tabPixel(0), tabPixel(2));
  // Checked: the blue picture; unchecked: the grey one.
  CRect r;
  panel->m_btnWipeout.GetClientRect(&r);
  // The sample is taken 4 pixels up and left of the centre, a spot that the button's picture
  // covers.
  EXPECT_EQ(RGB(0x30, 0x70, 0xD0), at(panel->m_btnWipeout, CPoint(r.CenterPoint().x - 4, r.CenterPoint().y - 4)));
  panel->m_btnGroup.GetClientRect(&r);
  EXPECT_EQ(RGB(0xA0, 0xA0, 0xA0), at(panel->m_btnGroup, CPoint(r.CenterPoint().x - 4, r.CenterPoint().y - 4)));
  ::SelectObject(dc.GetSafeHdc(), old);
  ::DeleteObject(picture);
}

// A panel made short cuts its tab strip; made tall again, the strip gets its
// whole height back instead of keeping the cut one.
TEST_F(TabPanel, TheTabStripGetsItsHeightBackWhenThePanelGrowsAgain) {
  Start();
  CDlgTabPanel* panel = OpenPanel();
  ASSERT_NE(nullptr, panel);
  // Measured anew on every call, in the panel's coordinates, so it follows each change of size.
  auto strip = [&] {
    CRect r;
    panel->m_tabDocs.GetWindowRect(&r);
    panel->ScreenToClient(&r);
    return r;
  };
  CRect panelRect;
  panel->GetWindowRect(&panelRect);
  const CRect design = strip();
  // The strip must be taller than the 6 pixels left to it below, or the panel would not really cut
  // it.
  ASSERT_GT(design.Height(), 8);
  // The panel ends 6 pixels below the top of the strip, so exactly that much of the strip's height
  // is left.
  panel->SetWindowPos(NULL, 0, 0, panelRect.Width(), design.top + 6, SWP_NOMOVE | SWP_NOZORDER);
  ZkPumpMessages();
  EXPECT_EQ(6, strip().Height());
  panel->SetWindowPos(NULL, 0, 0, panelRect.Width(), panelRect.Height(), SWP_NOMOVE | SWP_NOZORDER);
  ZkPumpMessages();
  // The height must come from the original layout: taking the strip's present size as the starting
  // point would leave it at 6.
  EXPECT_EQ(design.Height(), strip().Height());
}

}  // namespace
