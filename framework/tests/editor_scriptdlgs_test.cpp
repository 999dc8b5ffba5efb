// The script editor's action, group settings and file-reference dialogs
// driven as a user would through scripted answers: the action dialog's
// defaults, automatic names per kind and edit mode; the group dialog's name
// and default-value rules, its minimum layout size and its opening from the
// variable view; the file-reference dialog's call-test caption.
#include <afxext.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <fstream>
#include <functional>

#include "DlgScriptAct.h"
#include "DlgScriptArVar.h"
#include "DlgScriptDefVar.h"
#include "DlgScriptPath.h"
#include "ViewVariable.h"
#include "editor_params_util.h"
#include "script_frame_test_util.h"
#include "views_grid_util.h"

namespace editor_scriptdlgs_test {

using namespace editor_params_util;

// An id with no control gives an empty string instead of a failure, so comparing with an empty
// text does not prove that the control exists.
CString TextOf(CWnd* dlg, int id) {
  CString s;
  if (CWnd* w = dlg->GetDlgItem(id)) w->GetWindowText(s);
  return s;
}
int Checked(CWnd* dlg, int id) { return static_cast<int>(dlg->SendDlgItemMessage(id, BM_GETCHECK, 0, 0)); }
CString Caption(CWnd* dlg) {
  CString s;
  dlg->GetWindowText(s);
  return s;
}
// Reads the control's own WS_VISIBLE style, not IsWindowVisible, so the answer does not depend on
// whether the dialog around it is on screen. A missing control counts as hidden.
bool Visible(CWnd* dlg, int id) {
  CWnd* w = dlg->GetDlgItem(id);
  return w && (w->GetStyle() & WS_VISIBLE) != 0;
}

// Opens a dialog with fn driving it; fn answers the button to press.
template <class D>
INT_PTR RunDlg(D& dlg, std::function<int(D&)> fn) {
  // The script lives for this one DoModal call, so its handler cannot serve a later dialog. The
  // cast to D is unchecked: the first dialog to open must be dlg itself.
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) { return fn(*static_cast<D*>(w)); });
  return dlg.DoModal();
}

// Input state is reset after the tree is set up and again before it is torn down, so keys or
// buttons left pressed by one test do not reach the next.
class ScriptDlgs : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    ZkResetInput();
  }
  void TearDown() override {
    ZkResetInput();
    StagedTree::TearDown();
  }
};

// --- action dialog ----------------------------------------------------------------------

const int kKindIds[] = {2017, 2018, 2019, 2021, 2022, 2028};
// Runs parallel to kKindIds, and the shared index is also the value stored in m_nKind: button 2019
// is at index 2, so choosing it gives 输出表格 and kind 2. Keep both arrays in the same order.
const wchar_t* const kKindNames[] = {L"绘图", L"出计算书", L"输出表格", L"运算", L"公共函数", L"对话框"};

// With m_bEdit left alone the dialog opens for a new action. The starting name 绘制 is not the name
// of kind 0, 绘图, so a rename by the button of kind 0 can be told from the name shown at the start.
TEST_F(ScriptDlgs, NewActionOpensWithTheResetActionAndNamesItByKind) {
  CDlgScriptAct dlg;
  const INT_PTR answer = RunDlg<CDlgScriptAct>(dlg, [](CDlgScriptAct& d) {
    EXPECT_EQ(CString(L"新建动作"), Caption(&d));
    EXPECT_EQ(CString(L"绘制"), TextOf(&d, 2033));
    EXPECT_EQ(BST_CHECKED, Checked(&d, 2073));
    EXPECT_EQ(BST_CHECKED, Checked(&d, 2017));
    EXPECT_EQ(BST_CHECKED, Checked(&d, 2024));
    for (int id : {2018, 2019, 2021, 2022, 2028, 2020, 2027, 2029, 2030, 2031, 2025})
      EXPECT_EQ(BST_UNCHECKED, Checked(&d, id)) << id;
    EXPECT_EQ(CString(L""), TextOf(&d, 2026));
    EXPECT_EQ(0, static_cast<CComboBox*>(d.GetDlgItem(2033))->GetCount());
    // Every kind renames the action after it, and only one kind is checked.
    for (int k = 5; k >= 0; k--) {
      // Kind 0 is checked at the start, so counting down from 5 makes each press choose a kind
      // that is not yet checked, and ends by going back to kind 0.
      ZkPressButton(&d, kKindIds[k]);
      EXPECT_EQ(CString(kKindNames[k]), TextOf(&d, 2033)) << k;
      for (int j = 0; j < 6; j++) EXPECT_EQ(j == k ? BST_CHECKED : BST_UNCHECKED, Checked(&d, kKindIds[j])) << k;
    }
    // A typed name gives way to the next kind chosen.
    ZkEnterText(d.GetDlgItem(2033)->m_hWnd, L"我的动作");
    ZkPressButton(&d, 2019);
    EXPECT_EQ(CString(L"输出表格"), TextOf(&d, 2033));
    return IDOK;
  });
  ASSERT_EQ(IDOK, answer);
  EXPECT_EQ(CString(L"输出表格"), dlg.m_action.m_sName);
  // 2019 was the last kind pressed. The two switches below were never touched and come back as the
  // dialog first showed them.
  EXPECT_EQ(2, dlg.m_action.m_nKind);
  EXPECT_EQ(1, dlg.m_action.m_bDragEnd);
  EXPECT_EQ(0, dlg.m_action.m_bMessage);
}

// Button 2073 links the kind to the name. Once it is off, pressing 2021 still changes the kind to
// 3 but leaves the typed name alone.
TEST_F(ScriptDlgs, AutomaticNamingOffKeepsTheTypedName) {
  CDlgScriptAct dlg;
  ASSERT_EQ(IDOK, RunDlg<CDlgScriptAct>(dlg, [](CDlgScriptAct& d) {
    ZkPressButton(&d, 2073);  // automatic naming off
    EXPECT_EQ(BST_UNCHECKED, Checked(&d, 2073));
    EXPECT_EQ(CString(L"绘制"), TextOf(&d, 2033));  // the click itself renames nothing
    ZkEnterText(d.GetDlgItem(2033)->m_hWnd, L"算面积");
    ZkPressButton(&d, 2021);
    EXPECT_EQ(CString(L"算面积"), TextOf(&d, 2033));
    return IDOK;
  }));
  EXPECT_EQ(CString(L"算面积"), dlg.m_action.m_sName);
  EXPECT_EQ(3, dlg.m_action.m_nKind);
}

JAction EditedAction() {
  // The values differ from those of a new action wherever the test must tell them apart: kind 1
  // instead of 0, m_bDragEnd 0 instead of 1, m_bMessage 1 instead of 0. m_sText2 and m_aCode are
  // filled to show that OK updates the given action and does not replace it with a fresh one.
  JAction a;
  a.m_sName = L"旧名";
  a.m_nKind = 1;
  a.m_bDragEnd = 0;
  a.m_bDragDraw = 1;
  a.m_b3DView = 1;
  a.m_bSpecFile = 1;
  a.m_sFilePath = L"/data/out.doc";
  a.m_sText2 = L"second";
  a.m_bMessage = 1;
  a.m_sMessage = L"完成";
  a.m_aCode.Add(L"int x = 1;");
  return a;
}

TEST_F(ScriptDlgs, EditingShowsTheActionKeepsItsNameAndReadsEveryFieldBack) {
  CDlgScriptAct dlg;
  dlg.m_bEdit = 1;
  dlg.m_action = EditedAction();
  ASSERT_EQ(IDOK, RunDlg<CDlgScriptAct>(dlg, [](CDlgScriptAct& d) {
    EXPECT_EQ(CString(L"编辑动作"), Caption(&d));
    // In edit mode automatic naming starts off. That is why pressing 2028 further down changes the
    // kind to 5 and still leaves 旧名 in place.
    EXPECT_EQ(BST_UNCHECKED, Checked(&d, 2073));
    EXPECT_EQ(CString(L"旧名"), TextOf(&d, 2033));
    EXPECT_EQ(BST_CHECKED, Checked(&d, 2018));
    EXPECT_EQ(BST_UNCHECKED, Checked(&d, 2024));
    EXPECT_EQ(BST_CHECKED, Checked(&d, 2020));
    EXPECT_EQ(BST_CHECKED, Checked(&d, 2029));
    EXPECT_EQ(BST_CHECKED, Checked(&d, 2030));
    EXPECT_EQ(BST_CHECKED, Checked(&d, 2025));
    EXPECT_EQ(CString(L"完成"), TextOf(&d, 2026));
    EXPECT_EQ(CString(L"/data/out.doc"), d.m_browse.GetPathName());
    ZkPressButton(&d, 2028);
    EXPECT_EQ(CString(L"旧名"), TextOf(&d, 2033));
    // Switches and texts changed by the user.
    ZkPressButton(&d, 2024);
    ZkPressButton(&d, 2020);
    ZkPressButton(&d, 2027);
    ZkPressButton(&d, 2031);
    ZkPressButton(&d, 2025);
    ZkEnterText(d.GetDlgItem(2026)->m_hWnd, L"好了");
    d.m_browse.SetPathName(L"/data/other.doc");
    return IDOK;
  }));
  const JAction& a = dlg.m_action;
  EXPECT_EQ(CString(L"旧名"), a.m_sName);
  EXPECT_EQ(5, a.m_nKind);
  // The pressed switches come back changed: m_bDragEnd goes from 0 to 1, m_bDragDraw and
  // m_bMessage from 1 to 0. m_b3DView and m_bSpecFile had no press and keep their 1.
  EXPECT_EQ(1, a.m_bDragEnd);
  EXPECT_EQ(0, a.m_bDragDraw);
  EXPECT_EQ(1, a.m_bEntityDraw);
  EXPECT_EQ(1, a.m_b3DView);
  EXPECT_EQ(1, a.m_bSpecFile);
  EXPECT_EQ(1, a.m_bTimeStamp);
  EXPECT_EQ(0, a.m_bMessage);
  // The message text is read back even though its switch is now off, so turning the message off
  // does not lose the text.
  EXPECT_EQ(CString(L"好了"), a.m_sMessage);
  EXPECT_EQ(CString(L"/data/other.doc"), a.m_sFilePath);
  // Not the dialog's to touch.
  EXPECT_EQ(CString(L"second"), a.m_sText2);
  ASSERT_EQ(1, a.m_aCode.GetSize());
  EXPECT_EQ(CString(L"int x = 1;"), a.m_aCode[0]);
}

TEST_F(ScriptDlgs, CancelLeavesTheActionAsGiven) {
  CDlgScriptAct dlg;
  dlg.m_bEdit = 1;
  dlg.m_action = EditedAction();
  EXPECT_EQ(IDCANCEL, RunDlg<CDlgScriptAct>(dlg, [](CDlgScriptAct& d) {
    ZkPressButton(&d, 2019);
    ZkEnterText(d.GetDlgItem(2033)->m_hWnd, L"变了");
    return IDCANCEL;
  }));
  // Both the kind and the name were changed in the window, so finding the old values here shows
  // that the controls are not written to m_action when the dialog is cancelled.
  EXPECT_EQ(CString(L"旧名"), dlg.m_action.m_sName);
  EXPECT_EQ(1, dlg.m_action.m_nKind);
}

// Kind 9 lies outside the 0 to 5 that the buttons cover. No button is checked on opening, and OK
// must then keep the stored kind instead of writing a value for "none checked".
TEST_F(ScriptDlgs, AKindNoButtonStandsForSurvivesOk) {
  CDlgScriptAct dlg;
  dlg.m_bEdit = 1;
  dlg.m_action = EditedAction();
  dlg.m_action.m_nKind = 9;
  ASSERT_EQ(IDOK, RunDlg<CDlgScriptAct>(dlg, [](CDlgScriptAct& d) {
    for (int id : kKindIds) EXPECT_EQ(BST_UNCHECKED, Checked(&d, id)) << id;
    return IDOK;
  }));
  EXPECT_EQ(9, dlg.m_action.m_nKind);
}

// --- group settings dialog ------------------------------------------------------------------

JVariableArray Members() {
  // Two members and one value set. Cell 0 of a set is its name and cell k + 1 belongs to member k,
  // so 小 holds 10 for 长 and a for 名. Var uses the caption as m_sName too.
  JVariableArray list;
  list.Add(Var(0, -1, 0, L"长"));
  list.Add(Var(1, 0, 0, L"名"));
  list.m_sName = L"尺寸";
  AddSet(list, {L"小", L"10", L"a"});
  return list;
}

// Gives null when the dialog has no view. The handlers return an int, so they cannot use the
// ASSERT macros of gtest, which return nothing; they test the pointer and end the dialog with
// IDCANCEL.
CGridCtrl* HostedGrid(CDlgScriptArVar& d) {
  return d.m_pViewVariable ? d.m_pViewVariable->GetGrid() : nullptr;
}

TEST_F(ScriptDlgs, GroupDialogHostsTheMembersAndSetsTheNameOnlyByItsButton) {
  struct Case {
    const wchar_t* typed;
    bool pressSetName;
    const wchar_t* name;
  } cases[] = {
      {L"新组", false, L"尺寸"},
      {L"新组", true, L"新组"},
      {L"", true, L""},  // not checked: an empty text empties the name
  };
  // OK alone does not take the name from the text box: in the first case 新组 is typed, 2050 is not
  // pressed, and 尺寸 stays.
  for (const Case& c : cases) {
    CDlgScriptArVar dlg(247);
    dlg.m_aVariable = Members();
    ASSERT_EQ(IDOK, RunDlg<CDlgScriptArVar>(dlg, [&](CDlgScriptArVar& d) {
      EXPECT_EQ(CString(L"组设置"), Caption(&d));
      CWnd* view = d.GetDlgItem(50966);
      EXPECT_TRUE(view != nullptr && view == d.m_pViewVariable);
      EXPECT_FALSE(Visible(&d, 239));
      EXPECT_FALSE(Visible(&d, 2074));
      EXPECT_FALSE(Visible(&d, 2084));
      // The box starts empty even though the group is already named 尺寸, so it does not show the
      // current name.
      EXPECT_EQ(CString(L""), TextOf(&d, 2051));
      CGridCtrl* grid = HostedGrid(d);
      EXPECT_TRUE(grid != nullptr);
      if (!grid) return IDCANCEL;
      EXPECT_EQ(4, grid->GetRowCount());  // heading, two members, new entry
      EXPECT_EQ(CString(L"长"), grid->GetItemText(1, 0));
      EXPECT_EQ(CString(L"<新增>"), grid->GetItemText(3, 0));
      ZkEnterText(d.GetDlgItem(2051)->m_hWnd, c.typed);
      EXPECT_EQ(CString(c.typed), TextOf(&d, 2051));
      if (c.pressSetName) ZkPressButton(&d, 2050);
      EXPECT_EQ(CString(c.name), d.m_aVariable.m_sName);
      return IDOK;
    }));
    EXPECT_EQ(CString(c.name), dlg.m_aVariable.m_sName) << ZkToUtf8(c.typed);
    // Setting the name must leave the two members and the one value set in place.
    EXPECT_EQ(2, dlg.m_aVariable.GetSize());
    EXPECT_EQ(1, dlg.m_aVariable.m_cDefault.GetSize());
  }
}

TEST_F(ScriptDlgs, GroupDialogReadsEditedMembersOnOkOnly) {
  for (int answer : {IDOK, IDCANCEL}) {
    CDlgScriptArVar dlg(247);
    dlg.m_aVariable = Members();
    ASSERT_EQ(answer, RunDlg<CDlgScriptArVar>(dlg, [&](CDlgScriptArVar& d) {
      CGridCtrl* grid = HostedGrid(d);
      if (!grid) return IDCANCEL;
      // Row 0 is the heading, so row 1 is member 0. Text typed in column 0 comes back as that
      // member's m_sName.
      views_grid_util::TypeInto(grid, 1, 0, L"width");
      return answer;
    }));
    ASSERT_EQ(2, dlg.m_aVariable.GetSize());
    EXPECT_EQ(CString(answer == IDOK ? L"width" : L"长"), dlg.m_aVariable[0].m_sName) << answer;
  }
}

TEST_F(ScriptDlgs, DefaultValueButtonCopiesBackOnlyTheSetsAndOnlyOnOk) {
  for (int inner : {IDOK, IDCANCEL}) {
    CDlgScriptArVar dlg(247);
    dlg.m_aVariable = Members();
    CZkUiScript ui;
    // The handlers are used in the order in which the dialogs open: this one drives the group
    // dialog, and the next one drives the value dialog that button 2046 opens from inside it. The
    // group dialog ends with OK in both rounds, so the label typed here is stored whatever the
    // inner answer is.
    ui.OnDialog([&](CWnd* w) {
      CDlgScriptArVar& d = *static_cast<CDlgScriptArVar*>(w);
      if (CGridCtrl* grid = HostedGrid(d)) views_grid_util::TypeInto(grid, 2, 0, L"label");
      ZkPressButton(&d, 2046);
      return IDOK;
    });
    // Stays false if the second dialog never opens or comes up in another view, which would
    // otherwise go unnoticed in the IDCANCEL round.
    bool sawSets = false;
    ui.OnDialog([&](CWnd* w) {
      CDlgScriptDefVar* v = dynamic_cast<CDlgScriptDefVar*>(w);
      EXPECT_TRUE(v != nullptr);
      if (!v) return IDCANCEL;
      sawSets = v->GetViewKind() == CDlgScriptDefVar::VIEW_SETS && v->m_bGroup == 0;
      // The value dialog works on the members just read from the view.
      EXPECT_EQ(CString(L"label"), v->m_aVariable[1].m_sName);
      EXPECT_FALSE(Visible(v, 2038));
      // Grid row 1 is the first set, column 1 its name and column 2 the value of member 0. Cells
      // (1,1) and (1,2) therefore return as cells 0 and 1 of set 0, which the checks after DoModal
      // read.
      v->m_pGrid->SetItemText(1, 1, L"大");
      v->m_pGrid->SetItemText(1, 2, L"20");
      // Members changed here are not taken over.
      v->m_aVariable[0].m_sName = L"other";
      return inner;
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(sawSets);
    EXPECT_EQ(CString(inner == IDOK ? L"大" : L"小"), SetCell(dlg.m_aVariable, 0, 0)) << inner;
    EXPECT_EQ(CString(inner == IDOK ? L"20" : L"10"), SetCell(dlg.m_aVariable, 0, 1)) << inner;
    ASSERT_EQ(2, dlg.m_aVariable.GetSize());
    EXPECT_EQ(CString(L"长"), dlg.m_aVariable[0].m_sName);
    EXPECT_EQ(CString(L"label"), dlg.m_aVariable[1].m_sName);
  }
}

TEST_F(ScriptDlgs, GroupDialogNeverLaysOutSmallerThanItsMinimum) {
  CDlgScriptArVar dlg(247);
  dlg.m_aVariable = Members();
  ASSERT_EQ(IDCANCEL, RunDlg<CDlgScriptArVar>(dlg, [](CDlgScriptArVar& d) {
    // The window's frame around a client of cx x cy.
    auto sizeClient = [&](int cx, int cy) {
      CRect win, client;
      d.GetWindowRect(&win);
      d.GetClientRect(&client);
      // MoveWindow takes the outer size, so the frame, which is window minus client, is added to
      // the client size wanted.
      d.MoveWindow(win.left, win.top, win.Width() - client.Width() + cx, win.Height() - client.Height() + cy);
      ZkPumpMessages();
    };
    auto okRect = [&]() {
      CRect r;
      d.GetDlgItem(IDOK)->GetWindowRect(&r);
      d.ScreenToClient(&r);
      return r;
    };
    auto viewRect = [&]() {
      CRect r;
      d.m_pViewVariable->GetWindowRect(&r);
      d.ScreenToClient(&r);
      return r;
    };
    // As a placement restored from the settings may be: below the size the
    // dialog was made with.
    d.m_szMinTrack = CSize(0, 0);
    auto client = [&]() {
      CRect r;
      d.GetClientRect(&r);
      return r.Size();
    };
    sizeClient(400, 300);
    // The client size is read back, since the window may not take exactly the size asked for. All
    // later positions are compared with this layout.
    const CSize ref = client();
    const CRect okRef = okRect(), viewRef = viewRect();
    for (CSize s : {CSize(99, 49), CSize(40, 200), CSize(300, 10), CSize(1, 1), CSize(100, 50), CSize(140, 80)}) {
      sizeClient(s.cx, s.cy);
      // Laid out as for a client of at least 100 x 50.
      const CSize now = client();
      // The size is raised to the minimum before the shift is taken. With a reference of 400 x
      // 300, a client of 40 x 200 counts as 100 x 200, so dx is -300 and dy is -100: the OK button
      // moves by both, and the view narrows by 300.
      const int dx = (now.cx < 100 ? 100 : now.cx) - ref.cx, dy = (now.cy < 50 ? 50 : now.cy) - ref.cy;
      EXPECT_EQ(okRef.left + dx, okRect().left) << s.cx << "x" << s.cy;
      EXPECT_EQ(okRef.top + dy, okRect().top) << s.cx << "x" << s.cy;
      EXPECT_EQ(viewRef.Width() + dx, viewRect().Width()) << s.cx << "x" << s.cy;
    }
    sizeClient(1, 1);
    // Proves that the window really went below the minimum. If it had been held at 100 x 50 or
    // more, the loop above would never have tested the limit.
    const CSize tiny = client();
    EXPECT_TRUE(tiny.cx < 100 || tiny.cy < 50) << tiny.cx << "x" << tiny.cy;
    return IDCANCEL;
  }));
}

// The hooks are called on a dialog that was never created, so they must answer without a window or
// controls.
TEST_F(ScriptDlgs, OptionPageHooksAnswerTrue) {
  CDlgScriptArVar dlg(247);
  EXPECT_EQ(1, dlg.OnSetActive());
  EXPECT_EQ(1, dlg.OnKillActive());
  EXPECT_EQ(1, dlg.OnApply());
  EXPECT_EQ(1, dlg.OnQueryCancel());
}

// --- the variable view opening the group dialog ---------------------------------------------

JVariable CustomGroup() {
  // The members are packed into the variable with SetVarArray and read back with GetVarArray.
  // Their array has no name, which is the empty name expected after a cancel.
  JVariable g = Var(2, 2, 0, L"g");
  JVariableArray members;
  members.Add(Var(0, -1, 0, L"a"));
  members.Add(Var(0, -1, 0, L"b"));
  g.SetVarArray(members);
  return g;
}

class ViewOpensGroup : public views_grid_util::ViewInFrameTest<CViewVariable> {
 protected:
  ViewOpensGroup() : ViewInFrameTest(L"Script", CRect(0, 0, 1000, 600)) {}
  void SetUp() override {
    ViewInFrameTest::SetUp();
    // The view opens the group dialog through this hook, so it must be set before the click. It is
    // set on the class, not on this one view.
    CViewVariable::SetArVarDialogHook(&CDlgScriptArVar::EditGroupMembers);
    view->m_varArray.RemoveAll();
    view->m_varArray.Add(CustomGroup());
    view->UpdateViewFromData(view->m_varArray, -1, 1);
  }
  void ClickGroupButton() {
    // Focus first goes to row 2, so the click on row 1 starts from the same state in each round. A
    // failed ASSERT here leaves just this helper; the test then notices through its count of
    // opened dialogs.
    CGridCtrl* grid = view->GetGrid();
    grid->SetFocusCell(2, 1);
    grid->SetSelectedRange(2, 1, 2, 1);
    ZkResetInput();
    ASSERT_TRUE(views_grid_util::ClickCell(grid, 1, 7));
  }
  JVariableArray StoredMembers() { return view->m_varArray[0].GetVarArray(); }
};

TEST_F(ViewOpensGroup, ClickOnACustomGroupOpensTheGroupDialogOnItsMembers) {
  // IDCANCEL has to come first: both rounds expect to find member b, and the OK round replaces it
  // with c in the view's data.
  for (int answer : {IDCANCEL, IDOK}) {
    CZkUiScript ui;
    int opened = 0;
    ui.OnDialog([&](CWnd* w) {
      CDlgScriptArVar* d = dynamic_cast<CDlgScriptArVar*>(w);
      EXPECT_TRUE(d != nullptr);
      if (!d) return IDCANCEL;
      opened++;
      EXPECT_EQ(2, d->m_aVariable.GetSize());
      CGridCtrl* grid = HostedGrid(*d);
      EXPECT_TRUE(grid != nullptr);
      if (!grid) return IDCANCEL;
      EXPECT_EQ(CString(L"b"), grid->GetItemText(2, 0));
      views_grid_util::TypeInto(grid, 2, 0, L"c");
      ZkEnterText(d->GetDlgItem(2051)->m_hWnd, L"G1");
      ZkPressButton(d, 2050);
      return answer;
    });
    ClickGroupButton();
    EXPECT_EQ(1, opened) << answer;
    const JVariableArray members = StoredMembers();
    ASSERT_EQ(2, members.GetSize());
    EXPECT_EQ(CString(answer == IDOK ? L"c" : L"b"), members[1].m_sName) << answer;
    // The name typed with its button is kept with the members stored back.
    EXPECT_EQ(CString(answer == IDOK ? L"G1" : L""), members.m_sName) << answer;
  }
}

// Calls the function given to the view as its hook directly, with no parent window. The members go
// in and out through the same argument: OK writes the new name back, while a cancel leaves 旧组.
TEST_F(ScriptDlgs, TheViewsEditorCarriesTheGroupName) {
  for (int answer : {IDOK, IDCANCEL}) {
    JVariableArray members = Members();
    members.m_sName = L"旧组";
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* w) {
      CDlgScriptArVar& d = *static_cast<CDlgScriptArVar*>(w);
      EXPECT_EQ(CString(L"旧组"), d.m_aVariable.m_sName);
      ZkEnterText(d.GetDlgItem(2051)->m_hWnd, L"新组");
      ZkPressButton(&d, 2050);
      return answer;
    });
    EXPECT_EQ(answer, CDlgScriptArVar::EditGroupMembers(nullptr, members));
    EXPECT_EQ(CString(answer == IDOK ? L"新组" : L"旧组"), members.m_sName) << answer;
  }
}

// --- file-reference dialog ---------------------------------------------------------------------

TEST_F(ScriptDlgs, FileReferenceDialogShowsItsTemplateAndRenamesTheCallTest) {
  struct Case {
    int clicks;
    int answer;
    const wchar_t* caption;
  } cases[] = {
      {0, IDOK, L"call函数试运行/引用外部文件"},
      {1, IDOK, L"设定引用外部文件"},
      {2, IDCANCEL, L"设定引用外部文件"},
  };
  // The second click changes nothing more: pressing 2064 sets the caption and does not switch
  // between two texts.
  for (const Case& c : cases) {
    CDlgScriptPath dlg;
    // Filled while the dialog is open, because its controls are gone once DoModal returns.
    CString caption;
    EXPECT_EQ(c.answer, RunDlg<CDlgScriptPath>(dlg, [&](CDlgScriptPath& d) {
      EXPECT_EQ(CString(L"引用外部文件"), Caption(&d));
      EXPECT_EQ(CString(L"Button1"), TextOf(&d, 2057));
      EXPECT_EQ(CString(L"[$ins]\\Library\\Script\\"), TextOf(&d, 2059));
      EXPECT_EQ(BST_UNCHECKED, Checked(&d, 2056));
      EXPECT_EQ(BST_UNCHECKED, Checked(&d, 2058));
      EXPECT_FALSE(Visible(&d, 2062));
      EXPECT_TRUE(Visible(&d, 2061));
      for (int i = 0; i < c.clicks; i++) ZkPressButton(&d, 2064);
      caption = TextOf(&d, 2064);
      return c.answer;
    }));
    EXPECT_EQ(CString(c.caption), caption) << c.clicks;
  }
  // It keeps nothing: no settings file appears.
  std::ifstream sett(ZkToUtf8(FrameGlobeInfo()->GetSettFile().GetString()));
  // The stream is good only if the file could be opened. This relies on the staged tree starting
  // without a settings file.
  EXPECT_FALSE(sett.good());
}

}  // namespace editor_scriptdlgs_test
