// The parameter and run frame: a first start and a second opening, the last
// script and the layout coming back, the bars, the hooks of a derived frame,
// the run keys, the folder tree's notifications, result tabs per action
// kind, previews and runs for drawing, and handing a run to the CAD program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "FrameGlobeInfo.h"
#include "JButtonParam.h"
#include "JImage.h"
#include "RunJImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "TabView.h"
#include "ViewDirTree.h"
#include "ViewDraw.h"
#include "ViewTable.h"
#include "ViewWord.h"
#include "WndSliderView.h"
#include "editor_frameparam_util.h"

namespace editor_frameparam_test {

using namespace editor_frameparam_util;

// Opens real frame windows in the test process, feeds them script files, commands and keys, and
// checks the titles, tabs, grid cells, settings and outgoing commands that result. The tests on a
// window share the fixture's frame pointer, which is expected to read null once the window is
// gone. The probe frame appends its hook calls to one global list, so a test clears that list just
// before the step it measures. Scripts are written to disk with Save and reach the dialog through
// LoadFile, a tree double click or the settings. The run-out tests mostly skip the window: they
// call RunScriptOutExeMethods directly and read acad.commands.
std::vector<std::string> g_hooks;

// Records each hook as the frame calls it.
class ProbeFrame : public CFrameParam {
 public:
  // The import command is expected to be disabled while this is 0 and enabled once a test sets it
  // to 1.
  int importEnabled = 0;
  // With 1 the frame takes the hook's changed output back into the grid; with 0 the run stops
  // there.
  int runAnswer = 1;
  // Stays at -1 until a run reaches the hook, so that a run of action 0 can be told from no run.
  int runAction = -1;
  // The output comes by reference, so the 99 written into variable 0 is what the frame can carry
  // back to the grid. It is written whatever the answer is, which lets a test with answer 0 prove
  // that the output was dropped. The script needs at least one variable.
  int OnRunScript(CRunJScriptOut& out) override {
    g_hooks.push_back("run");
    runAction = out.m_nCurAct;
    out.m_aVariable[0].m_dValue = 99;
    return runAnswer;
  }
  void EditScriptByFrameScript() override { g_hooks.push_back("edit"); }
  // The order of closing is checked inside the hook: the key is read with default -1, so a
  // placement not yet written logs "close early" and the comparison with "close" fails.
  void OnCloseFrame() override {
    // By now the placement is saved.
    g_hooks.push_back(CDataFile(FrameGlobeInfo()->GetSettFile()).GetData(L"FrameParam", L"right", -1) > 0 ? "close"
                                                                                                          : "close early");
  }
  // One log entry stands for one drawing view made, so the tests can count views by counting
  // "view".
  CViewDrawBase* GetNewViewDrawBase() override {
    g_hooks.push_back("view");
    return new CViewDraw;
  }
  void AdditionalScript() override { g_hooks.push_back("additional"); }
  void OnImportPreview() override { g_hooks.push_back("import"); }
  int EnableImportPreview() override { return importEnabled; }
};

// Catches what an update handler sets. A field still at -1 means that the handler never called
// that method, which is different from 0 for disabled or unchecked.
struct Probe : public CCmdUI {
  int enabled = -1, checked = -1;
  void Enable(BOOL bOn) override { enabled = bOn ? 1 : 0; }
  void SetCheck(int n) override { checked = n; }
};

// FALSE tells MFC not to disable a command that has no handler, so a missing handler shows as -1
// and not as a believable 0.
Probe Update(CWnd* w, UINT id) {
  Probe p;
  p.m_nID = id;
  p.DoUpdate(w, FALSE);
  return p;
}

class FrameParam : public FrameParamTest {
 protected:
  // The list is global and outlives each test, so what an earlier frame logged has to go before
  // the next one starts.
  void SetUp() override {
    FrameParamTest::SetUp();
    g_hooks.clear();
  }
  // Titles of the labels in order.
  std::vector<CString> Labels() {
    std::vector<CString> out;
    for (int i = 0; i < frame->m_pSliderView->GetViewCount(); i++)
      out.push_back(frame->m_pSliderView->GetButton(i)->GetButtonTitle());
    return out;
  }
  std::vector<CString> Tabs() {
    std::vector<CString> out;
    CCustomTabCtrl& tab = frame->m_pTabView->m_ctrlTab;
    for (int i = 0; i < tab.GetItemCount(); i++) out.push_back(tab.GetItemText(i));
    return out;
  }
  // Reads the captions from the dialog's action tab control, which is a different control from the
  // result tabs that Tabs reads. An action may have a button here and no result tab.
  std::vector<CString> Buttons() {
    std::vector<CString> out;
    CTabCtrl& tab = Dlg()->m_tabAction;
    for (int i = 0; i < tab.GetItemCount(); i++) {
      wchar_t text[64] = {0};
      TCITEM item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      // The buffer holds 64 zeroed characters and the control is told of 63, so the text ends in a
      // zero even when a caption is cut.
      item.cchTextMax = 63;
      tab.GetItem(i, &item);
      out.push_back(text);
    }
    return out;
  }
  // The tab control keeps each view's pointer as item data. The value starts at 0, so if nothing
  // is stored the result is null, and a DYNAMIC_DOWNCAST check on it fails.
  CView* TabViewAt(int i) {
    DWORD_PTR data = 0;
    frame->m_pTabView->m_ctrlTab.GetItemData(i, data);
    return reinterpret_cast<CView*>(data);
  }
  // MFC gives a toolbar separator the id 0, which is why the expected lists can spell separators
  // as S.
  std::vector<UINT> BarIds(CToolBar& bar) {
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); i++) ids.push_back(bar.GetItemID(i));
    return ids;
  }
  // LoadInitFrame can set the shared pointer to null when loading fails. The cast then returns
  // null as well, so callers assert on frame before they use the probe.
  ProbeFrame* OpenProbe() {
    frame = new ProbeFrame;
    CFrameParam::LoadInitFrame(frame, nullptr);
    return static_cast<ProbeFrame*>(frame);
  }
};

TEST_F(FrameParam, AFirstStartGivesTheDefaultsAndASecondOpeningOnlyRestores) {
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(CString(L"Quennit Ostrevin —— [Zarnek软件]"), Title());
  EXPECT_EQ((std::vector<CString>{L"网络", L"用户", L"例子"}), Labels());
  EXPECT_EQ(2, frame->m_pSliderView->GetActiveView());
  ASSERT_NE(nullptr, frame->GetViewLeft());
  EXPECT_EQ(STDGlobeInfo()->GetSampPath(), frame->GetViewLeft()->m_sStartPath);
  EXPECT_EQ(CString(L"请选择一个Quennit文件！"), Dlg()->m_grid.GetItemText(0, 0));
  EXPECT_EQ(frame, Dlg()->m_pFrame);
  EXPECT_EQ(0, Dlg()->m_bUpdating);
  // Bars and views where their saved states expect them.
  const UINT S = 0;
  EXPECT_EQ((std::vector<UINT>{43017, S, 43015, 43016, S, 43027, 43028, 43029, S, 43018, S, 43019, 43021, S, 43039, S,
                               43022}),
            BarIds(frame->m_wndToolBar));
  EXPECT_EQ((std::vector<UINT>{43033, 43035, 43031, S, 43049, 43053, 43055, S, 43054}), BarIds(frame->m_wndPictureBar));
  // The bars' saved state is tied to these control ids: the next test finds the left bar's size in
  // a section whose name ends in 59681. Changing an id would orphan the layouts already saved.
  EXPECT_EQ(59399, frame->m_wndToolBar.GetDlgCtrlID());
  EXPECT_EQ(59400, frame->m_wndPictureBar.GetDlgCtrlID());
  EXPECT_EQ(59681, frame->m_wndLeftBar.GetDlgCtrlID());
  EXPECT_EQ(59682, frame->m_wndRightBar.GetDlgCtrlID());
  EXPECT_EQ(&frame->m_wndProgress, frame->m_wndStatusBar.GetPaneControl(ID_INDICATOR_SCRL));
  EXPECT_EQ((std::vector<CString>{L"预览"}), Tabs());
  EXPECT_TRUE(DYNAMIC_DOWNCAST(CViewDraw, TabViewAt(0)));
  EXPECT_EQ(59668, TabViewAt(0)->GetDlgCtrlID());
  // MFC gives the space left by the bars to the window with this id, so the tab view must carry it
  // to be laid out in the middle of the frame.
  EXPECT_EQ(AFX_IDW_PANE_FIRST, frame->m_pTabView->GetDlgCtrlID());
  EXPECT_EQ(frame->m_pViewParams, Dlg()->GetParent());

  // A second opening through the same pointer restores the window and reads
  // nothing again.
  const CString path = Save(Lines(), "s/a.qnf");
  // The key is set while the frame is already open. If the second opening read the settings, it
  // would load this script and empty the key; the two checks on the path below would catch both.
  Sett().SetData(L"FrameParam", L"Last_FilePath", path);
  CFrameParam* same = frame;
  // Minimised first, so that the second opening has something to restore.
  frame->ShowWindow(SW_MINIMIZE);
  CFrameParam::CreateFrame(frame, nullptr);
  EXPECT_EQ(same, frame);
  EXPECT_FALSE(frame->IsIconic());
  EXPECT_EQ(path, SettText(L"Last_FilePath"));
  EXPECT_TRUE(Dlg()->m_sFilePath.IsEmpty());

  frame->DestroyWindow();
  EXPECT_EQ(nullptr, frame) << "the creator's pointer goes with the window";
  CDataFile sett = Sett();
  EXPECT_EQ(3, sett.GetData(L"FrameParam", L"LEFTVIEW_COUNT", -1));
  EXPECT_EQ(2, sett.GetData(L"FrameParam", L"LEFTVIEW_CurView", -1));
  // The number in the key is the label's position: 2 is the samples label, and 0, below, is the
  // network label with the download folder.
  EXPECT_EQ(CString(L"例子"), SettText(L"LEFTVIEWSTATE_2_sTitle"));
  EXPECT_EQ(STDGlobeInfo()->GetDownload(), SettText(L"LEFTVIEWSTATE_0_sStartPath"));
  // Closing writes the dialog's own path over the one stored above, and that path is still empty
  // because the second opening loaded nothing.
  EXPECT_EQ(CString(), SettText(L"Last_FilePath")) << "the empty dialog's path";
}

TEST_F(FrameParam, TheLastScriptIsReadAndClearedAndTheLayoutComesBack) {
  JScript script = Lines();
  // The caption gives grid cell (0, 0) a text that shows the script's content arrived, not just
  // its path.
  script.m_aVariable[0].m_sCaption = L"长度";
  const CString path = Save(script, "s/a.qnf");
  Sett().SetData(L"FrameParam", L"Last_FilePath", path);
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(path, Dlg()->m_sFilePath);
  EXPECT_EQ(CString(L"Quennit Ostrevin —— [Zarnek软件] - [") + path + L"]", Title());
  // Opening takes the path and empties the key; closing writes it again, as the check after
  // DestroyWindow shows.
  EXPECT_EQ(CString(), SettText(L"Last_FilePath"));
  EXPECT_EQ(CString(L"长度"), Dlg()->m_grid.GetItemText(0, 0));
  EXPECT_EQ(path, frame->GetViewLeft()->m_sCurFile);

  // The bars' toggles and their checks.
  EXPECT_EQ(1, Update(frame, CFrameParam::ID_SCRIPTPARAM_TREE).checked);
  // The command toggles the bar: the preview bar was shown, so one send hides it and its check
  // goes to 0.
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_PREVIEW);
  EXPECT_FALSE(frame->m_wndRightBar.IsVisible());
  EXPECT_EQ(0, Update(frame, CFrameParam::ID_SCRIPTPARAM_PREVIEW).checked);
  frame->MoveWindow(40, 30, 900, 640);
  frame->DestroyWindow();
  ASSERT_EQ(nullptr, frame);
  EXPECT_EQ(path, SettText(L"Last_FilePath"));
  std::ifstream in(ZkNativePath(FrameGlobeInfo()->GetSettFile().GetString()));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The bracket is left open in the search text, so any section whose name begins with this prefix
  // matches.
  EXPECT_NE(std::string::npos, text.find("[FrameParam.BarState"));
  // The bars' sizes under the profile "FrameParam": a width set there comes back.
  EXPECT_NE(std::string::npos, text.find("[FrameParam-SCBar-59681]"));
  // Changed while no frame exists. A frame still open would write its own width over this one on
  // closing.
  Sett().SetData(L"FrameParam-SCBar-59681", L"sizeVertCX", 260);

  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  CRect r;
  frame->GetWindowRect(&r);
  // MoveWindow took a width and a height, while CRect holds edges: 40 + 900 = 940 and 30 + 640 =
  // 670.
  EXPECT_EQ(CRect(40, 30, 940, 670), r);
  // A bar hidden at the save comes back shown (the window utility's rule).
  EXPECT_TRUE(frame->m_wndRightBar.IsVisible());
  EXPECT_EQ(AFX_IDW_DOCKBAR_RIGHT, frame->m_wndRightBar.GetParent()->GetDlgCtrlID());
  CRect left;
  frame->m_wndLeftBar.GetWindowRect(&left);
  EXPECT_EQ(260, left.Width());
  EXPECT_EQ(path, Dlg()->m_sFilePath);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_TREE);
  EXPECT_EQ(0, Update(frame, CFrameParam::ID_SCRIPTPARAM_TREE).checked);
  EXPECT_FALSE(frame->m_wndLeftBar.IsVisible());
}

TEST_F(FrameParam, ALastScriptThatCannotBeReadIsForgotten) {
  WriteFile("s/bad.qnf", "not a script");
  const CString path = W("s/bad.qnf");
  Sett().SetData(L"FrameParam", L"Last_FilePath", path);
  // Kept in scope during the opening, so a message box raised by the unreadable script would be
  // logged here and not wait for a user.
  CZkUiScript ui;
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  EXPECT_TRUE(Dlg()->m_sFilePath.IsEmpty());
  EXPECT_EQ(CString(), SettText(L"Last_FilePath"));
  // With no script loaded the caption is the bare product title, without the bracketed path.
  EXPECT_EQ(CFrameParam::GetProductTitle(), Title());
}

TEST_F(FrameParam, TheHooksOfADerivedFrameAreCalledWhereTheFrameSays) {
  const CString path = Save(Lines(), "s/a.qnf");
  ProbeFrame* probe = OpenProbe();
  ASSERT_NE(nullptr, frame);
  // Without a script there is a single preview tab, so the view hook is called once.
  EXPECT_EQ((std::vector<std::string>{"view"}), g_hooks);
  g_hooks.clear();
  // The import command follows the hook.
  EXPECT_EQ(0, Update(frame, CFrameParam::ID_SCRIPTPARAM_IMGIM).enabled);
  probe->importEnabled = 1;
  EXPECT_EQ(1, Update(frame, CFrameParam::ID_SCRIPTPARAM_IMGIM).enabled);
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_IMGIM);
  // The command and F4 lead to the same hook, which accounts for the two "edit" entries in the
  // expected list.
  frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_PROP);
  Key(VK_F4);
  EXPECT_EQ((std::vector<std::string>{"import", "edit", "edit"}), g_hooks);
  // Loading makes one drawing view for the drawing action.
  g_hooks.clear();
  frame->LoadFile(path);
  EXPECT_EQ((std::vector<std::string>{"view"}), g_hooks);
  // F8: read back (with the hook), then the run's output to the hook, whose
  // changed result comes back into the grid.
  g_hooks.clear();
  Key(VK_F8);
  // Both the first and the last entry are read next, so the test must stop here if there are fewer
  // than two. Other hooks may come between them.
  ASSERT_GE(g_hooks.size(), 2u) << CStringA(RunningScript().m_sError).GetString();
  EXPECT_EQ("additional", g_hooks[0]);
  EXPECT_EQ("run", g_hooks.back());
  EXPECT_EQ(0, probe->runAction);
  // Column 1 holds the values, and 99 is the number that the probe wrote into the output.
  EXPECT_EQ(CString(L"99"), Dlg()->m_grid.GetItemText(0, 1));
  EXPECT_EQ(nullptr, RunningScript().m_pOwner);
  // A hook answering 0 ends the run there: the values stay.
  probe->runAnswer = 0;
  // A value unlike 99 is typed in first. The hook writes 99 into the output again, so a cell still
  // showing 7 proves that nothing was taken back.
  Dlg()->m_grid.SetItemText(0, 1, L"7");
  g_hooks.clear();
  frame->RunScript();
  EXPECT_EQ("run", g_hooks.back());
  EXPECT_EQ(CString(L"7"), Dlg()->m_grid.GetItemText(0, 1));
  EXPECT_EQ(nullptr, RunningScript().m_pOwner);
  // Closing: the close hook comes last, after the placement is saved.
  g_hooks.clear();
  frame->DestroyWindow();
  // The probe pointer refers to the same window object, so it must not be used after this point.
  EXPECT_EQ(nullptr, frame);
  EXPECT_EQ((std::vector<std::string>{"close"}), g_hooks);
}

TEST_F(FrameParam, RunKeysInTheStandAloneProgramNeedTheFrameActive) {
  const CString path = Save(Lines(), "s/a.qnf");
  ProbeFrame* probe = OpenProbe();
  ASSERT_NE(nullptr, frame);
  frame->LoadFile(path);
  frame->ShowWindow(SW_SHOW);
  CWnd other;
  // A top-level window without a parent, made visible so that it can take activation away from the
  // frame.
  other.CreateEx(0, AfxRegisterWndClass(0), L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0);
  // The first two cases differ just in which window is active, the last two in the program's name.
  // Under the stand-alone name F8 with the other window active logs nothing; under the CAD
  // program's name the same situation runs.
  struct Case {
    const wchar_t* app;
    bool otherActive;
    bool runs;
  } cases[] = {{L"Ostrevin", true, false}, {L"Ostrevin", false, true}, {L"acad", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringA(c.app).GetString() + std::string(c.otherActive ? " other active" : " frame active"));
    // Constructing a CWinApp makes it MFC's current application, so each pass sees the name in its
    // case. It has to live until the last key of the pass.
    CWinApp app(c.app);
    (c.otherActive ? static_cast<CWnd*>(&other) : frame)->SetActiveWindow();
    g_hooks.clear();
    Key(VK_F8);
    // The list is checked for being empty first, because back() on an empty vector is undefined
    // and a case that must not run leaves it empty.
    EXPECT_EQ(c.runs, !g_hooks.empty() && g_hooks.back() == "run");
    // The previews (F5 refitting, F7 keeping the zoom) read the grid back
    // (the hook says so) and hand nothing to the CAD program.
    for (UINT key : {VK_F5, VK_F7}) {
      g_hooks.clear();
      Key(key);
      // The whole list is compared, so a "run" entry after "additional" would fail the preview
      // keys.
      EXPECT_EQ(c.runs ? std::vector<std::string>{"additional"} : std::vector<std::string>{}, g_hooks);
    }
    // F4 does not ask for the active window.
    g_hooks.clear();
    Key(VK_F4);
    EXPECT_EQ(std::vector<std::string>{"edit"}, g_hooks);
  }
  (void)probe;
  // The other window lives through all cases, since each pass activates either it or the frame.
  other.DestroyWindow();
}

// A key pressed in the parameter grid reaches the dialog and then the frame:
// one run, one edit, not one from each.
TEST_F(FrameParam, RunKeysInTheDialogRunOnce) {
  const CString path = Save(Lines(), "s/a.qnf");
  ProbeFrame* probe = OpenProbe();
  ASSERT_NE(nullptr, frame);
  frame->LoadFile(path);
  frame->ShowWindow(SW_SHOW);
  // The run keys can depend on the active window, as the test before this one shows, so the frame
  // is activated before any key is pressed.
  frame->SetActiveWindow();
  const struct {
    UINT key;
    std::vector<std::string> hooks;
  } cases[] = {{VK_F8, {"additional", "run"}}, {VK_F5, {"additional"}}, {VK_F7, {"additional"}}, {VK_F4, {"edit"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Focus is set again for each case, because a run or an edit may have moved it and the key has
    // to start in the grid.
    Dlg()->m_grid.SetFocus();
    g_hooks.clear();
    ZkPressKey(c.key);
    // Comparing whole lists catches a double call: F8 handled by both windows would give
    // "additional", "run" twice over.
    EXPECT_EQ(c.hooks, g_hooks);
  }
  (void)probe;
}

// Tab goes round the whole frame as in one dialog: the pane's option
// controls, its grid, the folder tree and the preview, each once, and
// Shift+Tab walks the same round backwards.
TEST_F(FrameParam, TabGoesRoundThePaneTheTreeAndThePreview) {
  JScript script = Lines();
  script.m_aVariable.Add(Text(L"T", L"x"));
  const CString path = Save(script, "s/a.qnf");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  frame->LoadFile(path);
  frame->ShowWindow(SW_SHOW);
  frame->SetActiveWindow();
  // Lets messages still queued from loading and showing be handled now, so that they cannot move
  // the focus in the middle of the round.
  ZkPumpMessages();
  CDlgScriptParam* dlg = Dlg();
  ASSERT_NE(nullptr, dlg);
  CViewDirTree* tree = frame->GetViewLeft();
  ASSERT_NE(nullptr, tree);
  CWnd* preview = frame->GetDescendantWindow(59668);
  ASSERT_NE(nullptr, preview);
  // This is a set of controls and not the expected Tab order: the preview is listed after the
  // tree, yet the end of the test expects Tab to go from the preview to the tree. Only the first
  // entry has a special place, as start and end of the round.
  const std::vector<std::pair<std::string, HWND>> wanted = {
      {"删", dlg->GetDlgItem(2042)->m_hWnd},       {"the value-set combo", dlg->m_comboValueName.m_hWnd},
      {"存", dlg->GetDlgItem(2040)->m_hWnd},       {"Quennit", dlg->GetDlgItem(2036)->m_hWnd},
      {"自动", dlg->GetDlgItem(2038)->m_hWnd},     {"预览(F5)", dlg->GetDlgItem(2039)->m_hWnd},
      {"the grid", dlg->m_grid.m_hWnd},            {"the tree", tree->m_wndTree.m_hWnd},
      {"the preview", preview->m_hWnd}};
  // the wanted control that holds the focus, else the window's class and id
  auto name = [&](HWND f) {
    // A focused child counts as its control, so an edit field inside the grid is reported as the
    // grid.
    for (const auto& w : wanted)
      if (f == w.second || ::IsChild(w.second, f)) return w.first;
    wchar_t cls[64] = L"";
    ::GetClassNameW(f, cls, 64);
    // The text starts with "another window" for a control that is not wanted, and the check on the
    // whole round searches for exactly these words.
    return std::string(f ? "another window " : "nothing ") + std::string(CStringA(cls)) + " " +
           std::to_string(::GetDlgCtrlID(f));
  };
  std::vector<std::string> forward;
  // Plain Tab must come first, because the Shift+Tab pass is compared with the round that it
  // stores.
  for (UINT mods : {0u, (UINT)MK_SHIFT}) {
    SCOPED_TRACE(mods ? "shift+tab" : "tab");
    ::SetFocus(wanted[0].second);
    ASSERT_EQ(wanted[0].second, ::GetFocus());
    std::vector<std::string> round;
    // The limit ends the loop if the focus never returns to the start. A correct round needs nine
    // presses, one for each wanted control.
    for (int i = 0; i < 40; ++i) {
      // the grid takes Tab inside itself until its last cell
      if (::GetFocus() == dlg->m_grid.m_hWnd)
        dlg->m_grid.SetFocusCell(mods ? 0 : dlg->m_grid.GetRowCount() - 1, mods ? 0 : dlg->m_grid.GetColumnCount() - 1);
      ZkPressKey(VK_TAB, mods);
      // Recorded after the key press, so the starting control enters the list on the return to it:
      // it stands last and is counted once.
      round.push_back(name(::GetFocus()));
      if (round.back() == wanted[0].first) break;
    }
    std::string seen;
    for (const std::string& r : round) seen += r + "; ";
    for (const auto& w : wanted)
      EXPECT_EQ(1, std::count(round.begin(), round.end(), w.first)) << w.first << " in the round: " << seen;
    EXPECT_EQ(std::string::npos, seen.find("another window")) << seen;
    EXPECT_EQ(wanted[0].first, round.back()) << "back where it began: " << seen;
    if (!mods) {
      forward = round;
    } else {
      // the same round the other way: Shift+Tab's order is Tab's reversed
      std::vector<std::string> back(forward.rbegin() + 1, forward.rend());
      // With a forward round B, C, A that started at A, skipping the last entry and reading
      // backwards gives C, B. Adding A at the end gives C, B, A, which is what Shift+Tab should
      // visit.
      back.push_back(wanted[0].first);
      EXPECT_EQ(back, round);
    }
  }
  // another label opened: its tree takes the turn, the closed one is passed over
  CWndSliderView* labels = DYNAMIC_DOWNCAST(CWndSliderView, tree->GetParent());
  ASSERT_NE(nullptr, labels);
  ASSERT_GE(labels->GetViewCount(), 2) << "the default labels";
  // Picks a label that is closed now, so that the click really changes the open one.
  const int other = labels->GetActiveView() == 0 ? 1 : 0;
  const CRect button = labels->GetButtonRect(other);
  ZkClick(labels->m_hWnd, button.CenterPoint().x, button.CenterPoint().y);
  ASSERT_EQ(other, labels->GetActiveView());
  CViewDirTree* opened = DYNAMIC_DOWNCAST(CViewDirTree, labels->GetView(other));
  ASSERT_NE(nullptr, opened);
  // Starts from the preview, the stop just before the tree, so a single Tab shows which tree takes
  // the turn and Shift+Tab shows that the way back matches.
  preview->SetFocus();
  ZkPressKey(VK_TAB);
  EXPECT_EQ(opened->m_wndTree.m_hWnd, ::GetFocus()) << name(::GetFocus());
  ZkPressKey(VK_TAB, MK_SHIFT);
  EXPECT_EQ(preview->m_hWnd, ::GetFocus()) << name(::GetFocus());
}

// A frame whose window cannot be made is gone, and its creator holds null.
class NoClientFrame : public CFrameParam {
 protected:
  // MFC fails the frame's creation when this returns FALSE, which makes the loading fail without
  // any broken file or resource.
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override { return FALSE; }
};

TEST_F(FrameParam, AFrameThatFailsToLoadLeavesItsCreatorNull) {
  // The test does not delete this object itself: LoadInitFrame has to deal with the failed frame
  // and clear the pointer.
  frame = new NoClientFrame;
  CFrameParam::LoadInitFrame(frame, nullptr);
  EXPECT_EQ(nullptr, frame);
  // The store and the index picture menu are there to use.
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(1, Update(frame, CFrameParam::ID_SCRIPT_WEB).enabled);
  EXPECT_EQ(1, Update(frame, CFrameParam::ID_SCRIPTPARAM_MNIMENU).enabled);
}

TEST_F(FrameParam, TheTreeLoadsADoubleClickedScriptOnceAndHandsOtherFilesToTheOpener) {
  JScript script = Lines();
  const CString qnf = Save(script, "lib/a.qnf");
  WriteFile("lib/notes.txt", "x");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  frame->SetLeftView(L"lib", W("lib"), 1);
  // Fetched after SetLeftView, so that the pointer is to the view that shows the test's folder.
  CViewDirTree* tree = frame->GetViewLeft();
  ASSERT_NE(nullptr, tree);
  ASSERT_NE(nullptr, tree->m_wndTree.PopulateTree(qnf)) << "a single click selects";
  EXPECT_EQ(qnf, tree->m_sCurFile);
  EXPECT_TRUE(Dlg()->m_sFilePath.IsEmpty()) << "a single click loads nothing";
  auto doubleClick = [&] {
    // A hand-built header with the control's handle, its id and the code is what a tree control
    // sends its parent, so the handler runs without a mouse.
    NMHDR hdr{tree->m_wndTree.GetSafeHwnd(), CViewDirTree::IDC_TREE, static_cast<UINT>(NM_DBLCLK)};
    tree->SendMessage(WM_NOTIFY, CViewDirTree::IDC_TREE, reinterpret_cast<LPARAM>(&hdr));
  };
  doubleClick();
  // The double click acts on m_sCurFile, which the selection before it has set.
  EXPECT_EQ(qnf, Dlg()->m_sFilePath);
  EXPECT_EQ(CString(L"Quennit Ostrevin —— [Zarnek软件] - [") + qnf + L"]", Title());
  EXPECT_EQ(W("lib"), Dlg()->m_sValueName) << "the working folder";
  // Already loaded: not read again, but caption and folder refresh.
  Dlg()->m_script.m_aVariable[0].m_dValue = 5;
  // The caption and the folder are spoilt on purpose, and the value in memory was set to 5. A
  // second read would bring back the file's 10, while a missing refresh would leave "x" and an
  // empty folder.
  frame->SetWindowText(L"x");
  Dlg()->m_sValueName.Empty();
  doubleClick();
  EXPECT_EQ(5, Dlg()->m_script.m_aVariable[0].m_dValue);
  EXPECT_EQ(CString(L"Quennit Ostrevin —— [Zarnek软件] - [") + qnf + L"]", Title());
  EXPECT_EQ(W("lib"), Dlg()->m_sValueName);
  // Another file goes to the opener by its extension.
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder before = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  ASSERT_NE(nullptr, tree->m_wndTree.PopulateTree(W("lib/notes.txt")));
  EXPECT_TRUE(calls.empty());
  doubleClick();
  // The recorder holds a reference to the local list, so the previous one is put back while that
  // list still exists.
  ZkSetShellCallRecorder(before);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(std::wstring(W("lib/notes.txt").GetString()), calls[0].file);
  EXPECT_EQ(qnf, Dlg()->m_sFilePath);
}

// A script opened from the tree is previewed once the dialog is filled when
// its automatic preview is on, and not when it is off.
TEST_F(FrameParam, AScriptOpenedFromTheTreeIsPreviewedWhenItsAutomaticPreviewIsOn) {
  JScript script = Lines();
  script.m_bAutoPreview = 1;
  const CString automatic = Save(script, "lib/auto.qnf");
  script.m_bAutoPreview = 0;
  const CString manual = Save(script, "lib/manual.qnf");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  frame->SetLeftView(L"lib", W("lib"), 1);
  CViewDirTree* tree = frame->GetViewLeft();
  ASSERT_NE(nullptr, tree);
  const struct {
    CString path;
    int shown;  // images in the preview
  } cases[] = {{automatic, 1}, {manual, 0}, {automatic, 1}};
  // The order on, off, on matters: the second case shows that the earlier image does not stay in
  // the preview, and the third that the flag is taken from the script each time.
  for (const auto& c : cases) {
    ASSERT_NE(nullptr, tree->m_wndTree.PopulateTree(c.path));
    NMHDR hdr{tree->m_wndTree.GetSafeHwnd(), CViewDirTree::IDC_TREE, static_cast<UINT>(NM_DBLCLK)};
    tree->SendMessage(WM_NOTIFY, CViewDirTree::IDC_TREE, reinterpret_cast<LPARAM>(&hdr));
    ASSERT_EQ(c.path, Dlg()->m_sFilePath);
    // The expected number serves twice, as the automatic flag and as the count of images, because
    // the script draws a single line.
    EXPECT_EQ(c.shown, Dlg()->m_bAutoPre) << CStringA(c.path).GetString();
    CViewDrawBase* view = DYNAMIC_DOWNCAST(CViewDrawBase, frame->m_pTabView->GetActiveView());
    ASSERT_NE(nullptr, view);
    JDatabase shown;
    view->GetImages(shown);
    EXPECT_EQ(c.shown, shown.m_aImage.GetSize()) << CStringA(c.path).GetString() << " "
                                                 << CStringA(RunningScript().m_sError).GetString();
    EXPECT_EQ(nullptr, RunningScript().m_pOwner);
    EXPECT_EQ(0, Dlg()->m_bUpdating);
  }
}

TEST_F(FrameParam, ResultTabsFollowTheActionKindsAndThePicture) {
  JScript script;
  script.m_aVariable.Add(Number(L"n", 1));
  for (auto a : {Act(L"绘制", 0), Act(L"计算书", 1), Act(L"函数", 4), Act(L"表格", 2), Act(L"计算", 3), Act(L"对话", 5)})
    script.m_aAction.Add(a);
  // This is an index into all actions, so 3 is the table. Its tab index is 2, since the function
  // action before it has no tab; the check on the current view relies on that difference.
  script.m_nCurAct = 3;
  script.m_bAutoPreview = 0;
  const CString plain = Save(script, "s/plain.qnf");
  // Added after the plain script was saved, so the picture is what sets the two files apart.
  script.m_cPreview.m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(5, 5)));
  const CString pictured = Save(script, "s/pictured.qnf");
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);

  frame->LoadFile(plain);
  // Kinds 4 and 5 get no button. Kind 3 gets a button but no result tab, so there are four buttons
  // and three tabs.
  EXPECT_EQ((std::vector<CString>{L"绘制", L"计算书", L"表格", L"计算"}), Buttons());
  EXPECT_EQ((std::vector<CString>{L"绘制", L"计算书", L"表格"}), Tabs());
  EXPECT_TRUE(DYNAMIC_DOWNCAST(CViewDraw, TabViewAt(0)));
  EXPECT_TRUE(DYNAMIC_DOWNCAST(CViewWord, TabViewAt(1)));
  EXPECT_TRUE(DYNAMIC_DOWNCAST(CViewTable, TabViewAt(2)));
  EXPECT_EQ(59668, TabViewAt(0)->GetDlgCtrlID());
  EXPECT_EQ(59670, TabViewAt(2)->GetDlgCtrlID());
  EXPECT_EQ(2, frame->m_pTabView->GetCurViewIndex()) << "the current action's view";

  frame->LoadFile(pictured);
  EXPECT_EQ((std::vector<CString>{L"示意图", L"绘制", L"计算书", L"表格"}), Tabs());
  // The picture's tab moves the others one place to the right, so the table would now be at 3; the
  // picture is shown in spite of the current action.
  EXPECT_EQ(0, frame->m_pTabView->GetCurViewIndex()) << "the picture first";
  JDatabase shown;
  static_cast<CViewDrawBase*>(TabViewAt(0))->GetImages(shown);
  EXPECT_EQ(1, shown.m_aImage.GetSize());

  // A script whose actions show nothing gets one preview view.
  JScript compute;
  // Kind 3 has no result tab of its own, so with it alone the tab view would be empty.
  compute.m_aAction.Add(Act(L"计算", 3));
  compute.m_nCurAct = 0;
  compute.m_bAutoPreview = 0;
  frame->LoadFile(Save(compute, "s/compute.qnf"));
  EXPECT_EQ((std::vector<CString>{L"预览"}), Tabs());
}

TEST_F(FrameParam, APreviewFillsTheActiveTabAndATabButtonRunsItsActionForDrawing) {
  JScript script = Lines();
  script.m_aAction.Add(Act(L"第二", 0, {L"line(point(0, 0), point(0, n));"}));
  script.m_bAutoPreview = 0;
  const CString path = Save(script, "s/a.qnf");
  ProbeFrame* probe = OpenProbe();
  ASSERT_NE(nullptr, frame);
  frame->LoadFile(path);
  // F5 does not reach the run hook, so runAction is still -1 when the tab button is tried below.
  Key(VK_F5);
  CViewDrawBase* view = DYNAMIC_DOWNCAST(CViewDrawBase, frame->m_pTabView->GetActiveView());
  ASSERT_NE(nullptr, view);
  JDatabase shown;
  view->GetImages(shown);
  // One image, because only the current action is drawn and not the second one as well.
  EXPECT_EQ(1, shown.m_aImage.GetSize()) << CStringA(RunningScript().m_sError).GetString();
  EXPECT_EQ(nullptr, RunningScript().m_pOwner);
  // The second tab button: its view shown, its action current and run for drawing.
  g_hooks.clear();
  // The first parameter is the button's index; 1 is the second action, as the checks on m_nCurAct
  // and runAction confirm.
  Dlg()->SendMessage(WM_USER + 101, 1, 0);
  EXPECT_EQ(1, Dlg()->m_script.m_nCurAct);
  EXPECT_EQ(1, probe->runAction);
  EXPECT_EQ(1, frame->m_pTabView->GetCurViewIndex());
}

TEST_F(FrameParam, HelpGoesToTheOpenerWhenTheFileExists) {
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  const CString help = STDGlobeInfo()->GetHelpFile(2);
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder before = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  {
    // Lives in a block of its own, so its log holds the message of the first try, when the help
    // file does not exist yet.
    CZkUiScript ui;
    frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_HELP);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_NE(-1, ui.m_log[0].Find(L"Quennit.chm"));
  }
  const std::string native = ZkNativePath(help.GetString());
  // WriteFile takes a path below the test's root. The prefix must be checked before it is cut:
  // with root "/r", "/r/h/x" becomes "h/x".
  ASSERT_EQ(root_ + "/", native.substr(0, root_.size() + 1));
  WriteFile(native.substr(root_.size() + 1), "ITSF");
  frame->SendMessage(WM_HELP, 0, 0);
  ZkSetShellCallRecorder(before);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(std::wstring(help.GetString()), calls[0].file);
}

// --- handing a run to the CAD program ---------------------------------------------------------

class FrameParamRunOut : public FrameParamTest {
 protected:
  // Sets a file's time back by that many seconds.
  void Age(const CString& path, int seconds) {
    struct stat st;
    const std::string p = ZkNativePath(path.GetString());
    // An ASSERT in a helper leaves just the helper; the test itself goes on, with the failure
    // recorded.
    ASSERT_EQ(0, stat(p.c_str(), &st));
    // Both times are moved back from the file's own values: 11 * 60 makes it 660 seconds older
    // than it was.
    utimbuf t{st.st_atime - seconds, st.st_mtime - seconds};
    ASSERT_EQ(0, utime(p.c_str(), &t));
  }
  bool Exists(const CString& path) { return CStringOpr::FindFile(path) != 0; }
  // Gives the age since the last write. A missing file gives -1, so the checks for a minimum age
  // fail for a file that was wrongly removed.
  long Seconds(const CString& path) {
    struct stat st;
    if (stat(ZkNativePath(path.GetString()).c_str(), &st) != 0) return -1;
    return static_cast<long>(time(nullptr) - st.st_mtime);
  }
};

TEST_F(FrameParamRunOut, AScriptWithAFileIsSentUnderItsPathInQuotes) {
  RunAcad();
  // The folder's name contains a space, which is where the quotes in the command are needed.
  const CString path = Save(Lines(), "my scripts/a.qnf");
  JScript script;
  ASSERT_EQ(1, script.ReadFile(path, 0));
  // The path in the script decides the form of the command: with one, the file itself is named;
  // without one, a run file is written first.
  script.m_sFilePath = path;
  CRunJScriptOut out(script);
  CFrameParam::RunScriptOutExeMethods(out);
  ASSERT_EQ(1u, acad.commands.size());
  // The whole text is compared, including the quoted space and the space at the end.
  EXPECT_EQ(L"QN_RUN \"" + path + L"\" \" \" ", acad.commands[0]);
  EXPECT_TRUE(Exists(path));
  // Not a drawing action: nothing goes.
  out.m_aAction[0].m_nKind = 1;
  CFrameParam::RunScriptOutExeMethods(out);
  EXPECT_EQ(1u, acad.commands.size());
}

TEST_F(FrameParamRunOut, AScriptWithoutAFileGoesAsARunFileThatALaterCallRemovesWhenOld) {
  RunAcad();
  const CString tmp = CStringOpr::GetTempFilePath(CString(), 0);
  // Checked before any file is aged or removed, so the clean-up under test works in the test's
  // folder and not in the user's temporary folder.
  ASSERT_EQ(W("tmp"), tmp.Left(W("tmp").GetLength())) << "the test's own temporary folder";
  CRunJScriptOut out(Lines());
  CFrameParam::RunScriptOutExeMethods(out);
  ASSERT_EQ(1u, acad.commands.size());
  const CString first = tmp + L"QN_RUN";
  EXPECT_EQ(L"QN_RUN \"" + first + L"\" \" \" ", acad.commands[0]);
  // The CAD program reads it later: it stays, and holds the script.
  JScript sent;
  ASSERT_EQ(1, sent.ReadFile(first, 0));
  EXPECT_EQ(10, sent.m_aVariable[0].m_dValue);
  // Another run takes the next name; the first, eleven minutes old, goes,
  // a young one and a file of another name stay.
  const CString young = CStringOpr::GetTempFilePath(L"QN_RUN", 1);
  // Old enough to be removed and containing the run file's name, but not at the beginning. Its
  // survival shows that the start of the name has to match.
  const CString other = tmp + L"xQN_RUN";
  std::ofstream(ZkNativePath(other.GetString())) << "keep";
  // At 660 seconds the first file is past the age limit, and at 300 seconds the young one is below
  // it, so the test fixes the limit between five and eleven minutes.
  Age(first, 11 * 60);
  Age(other, 11 * 60);
  Age(young, 5 * 60);
  CFrameParam::RunScriptOutExeMethods(out);
  ASSERT_EQ(2u, acad.commands.size());
  // The old one went, and its free name was taken again for this run.
  EXPECT_EQ(L"QN_RUN \"" + first + L"\" \" \" ", acad.commands[1]);
  // The name is the same as before, so the age is what proves a new file: it was 660 seconds and
  // is now under 60.
  EXPECT_LT(Seconds(first), 60);
  EXPECT_GE(Seconds(young), 5 * 60);
  EXPECT_GE(Seconds(other), 11 * 60);
}

TEST_F(FrameParamRunOut, APathWithADoubleQuoteIsRefused) {
  RunAcad();
  // Inside the quoted command this character would end the path early.
  const CString path = Save(Lines(), "s/a\".qnf");
  JScript script = Lines();
  script.m_sFilePath = path;
  CRunJScriptOut out(script);
  CZkUiScript ui;
  CFrameParam::RunScriptOutExeMethods(out);
  // The refusal has two signs: no command goes out, and one message names the path.
  EXPECT_TRUE(acad.commands.empty());
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_NE(-1, ui.m_log[0].Find(path));
}

TEST_F(FrameParamRunOut, TheOpenersRunAScriptAtOnceOrOpenItInAFrame) {
  RunAcad();
  JScript script = Lines();
  script.m_aAction.Add(Act(L"第二", 0, {L"line(point(0, 0), point(0, n));"}));
  script.m_bAutoPreview = 0;
  const CString path = Save(script, "s/a.qnf");
  CJButtonParam button;
  button.m_sName = path;
  // The option "1" is the run switch, and the shortcut "1" is the index of the action to run.
  button.m_sOption = L"1";
  button.m_sShortcut = L"1";
  CRunJImage::init();
  // The button travels as text, and the opener is found by its name.
  STDGlobeInfo()->RunFunction(L"QN_OpenRunScript", button.GetString(), L"", L"", L"", L"", L"");
  ASSERT_EQ(1u, acad.commands.size()) << CStringA(RunningScript().m_sError).GetString();
  EXPECT_EQ(L"QN_RUN \"" + path + L"\" \" \" ", acad.commands[0]);
  JScript saved;
  ASSERT_EQ(1, saved.ReadFile(path, 0));
  EXPECT_EQ(1, saved.m_nCurAct) << "saved back with the button's action";

  // Without the run switch: a frame on the script with the button's action.
  button.m_sOption = L"";
  button.m_sShortcut = L"0";
  STDGlobeInfo()->RunFunction(L"QN_OpenRunScript", button.GetString(), L"", L"", L"", L"", L"");
  CFrameParam* opened = nullptr;
  EnumWindows(
      [](HWND h, LPARAM found) -> BOOL {
        // The opener does not return its frame, so the top-level windows are searched.
        // FromHandlePermanent gives null for windows without a lasting MFC object, and the cast
        // drops those of another class.
        if (CFrameParam* f = DYNAMIC_DOWNCAST(CFrameParam, CWnd::FromHandlePermanent(h)))
          *reinterpret_cast<CFrameParam**>(found) = f;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&opened));
  ASSERT_NE(nullptr, opened);
  // Ties the fixture's pointer to the window found, so that Dlg() and the frame checks below work
  // on it.
  ZkWatchFrame(opened, reinterpret_cast<CFrameWnd**>(&frame));
  EXPECT_EQ(path, Dlg()->m_sFilePath);
  // The file was saved with action 1 by the run above, so 0 here comes from the button and not
  // from the file.
  EXPECT_EQ(0, Dlg()->m_script.m_nCurAct);
  EXPECT_FALSE(frame->m_wndLeftBar.IsVisible());
  // Still the one command from the first call: opening a frame sends nothing.
  EXPECT_EQ(1u, acad.commands.size());
  // A missing file with the run switch saves nothing.
  button.m_sName = W("s/none.qnf");
  button.m_sOption = L"1";
  CZkUiScript ui;
  STDGlobeInfo()->RunFunction(L"QN_OpenRunScript", button.GetString(), L"", L"", L"", L"", L"");
  EXPECT_FALSE(CStringOpr::FindFile(button.m_sName));
}

}  // namespace editor_frameparam_test
