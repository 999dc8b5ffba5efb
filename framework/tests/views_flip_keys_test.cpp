// What a user meets around the grid views besides their commands: the
// variable view's context menu (resource 14608) and its activation by a
// mouse click, and Esc and Enter in the table design view reaching the
// grid's cell editor instead of the frame.
#include <afxext.h>
#include <gtest/gtest.h>
#include <wndzk.h>
#include <zkwin.h>

#include <string>
#include <vector>

#include "ViewTable.h"
#include "ViewVariable.h"
#include "script_frame_test_util.h"
#include "views_grid_util.h"

namespace views_flip_keys_test {

JVariable Named(const wchar_t* name) {
  JVariable v;
  v.m_sName = name;
  v.m_sUnit = L"m";  // so a copy without name and caption is kept
  v.m_nType = 0;
  return v;
}

class VariableMenu : public views_grid_util::ViewInFrameTest<CViewVariable> {
 protected:
  VariableMenu() : ViewInFrameTest(L"Script", CRect(0, 0, 1000, 600)) {}
  CGridCtrl* Grid() { return view->GetGrid(); }
  void Show(std::initializer_list<const wchar_t*> names) {
    view->m_varArray.RemoveAll();
    for (const wchar_t* n : names) view->m_varArray.Add(Named(n));
    view->UpdateViewFromData(view->m_varArray, -1, 1);
  }
  std::vector<CString> Names() {
    JVariableArray out;
    view->UpdateDataFromView(out, -1, 1);
    std::vector<CString> names;
    for (INT_PTR i = 0; i < out.GetSize(); i++) names.push_back(out[i].m_sName);
    return names;
  }
  // A right click on a cell, as the user makes it.
  void RightClick(int r, int c) {
    CRect rc;
    ASSERT_TRUE(Grid()->GetCellRect(r, c, &rc));
    ZkAdvanceClock(::GetDoubleClickTime() + 1);
    ZkClick(Grid()->m_hWnd, rc.CenterPoint().x, rc.CenterPoint().y, ZkRight);
    ZkPumpMessages();
  }
};

TEST_F(VariableMenu, TheResourceHoldsTheFiveEntriesInOrder) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(CViewVariable::IDR_VAR_OPER));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  struct Item {
    UINT id;
    const wchar_t* text;
  } const items[] = {{32987, L"插入(&I)"}, {0, L""},          {32988, L"上移(&P)"},
                     {32989, L"下移(&N)"}, {0, L""},          {32990, L"删除(&D)"}};
  ASSERT_EQ(6, popup->GetMenuItemCount());
  for (int i = 0; i < 6; i++) {
    CString text;
    popup->GetMenuString(i, text, MF_BYPOSITION);
    EXPECT_EQ(items[i].id, popup->GetMenuItemID(i)) << i;
    if (items[i].id) {
      EXPECT_EQ(CString(items[i].text), text) << i;
    }
  }
}

// Each entry chosen from the menu a right click opens acts on the selection.
TEST_F(VariableMenu, EntriesChosenFromTheRightClickMenu) {
  struct Case {
    UINT command;
    int row;  // selected before the right click
    int answer;  // to a question the entry asks, 0 none
    std::vector<CString> names;
  } const cases[] = {
      {32988, 3, 0, {L"a", L"c", L"b"}},
      {32989, 1, 0, {L"b", L"a", L"c"}},
      {32987, 2, 0, {L"a", L"", L"b", L"c"}},
      {32990, 2, IDYES, {L"a", L"c"}},
      {32990, 2, IDNO, {L"a", L"b", L"c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Show({L"a", L"b", L"c"});
    Grid()->SetSelectedRange(c.row, 0, c.row, 1);
    Grid()->SetFocusCell(c.row, 0);
    CZkUiScript ui;
    ui.MenuAnswer(c.command);
    if (c.answer) ui.MessageAnswer(c.answer);
    RightClick(c.row, 0);
    ASSERT_FALSE(ui.m_log.empty());
    EXPECT_EQ(CString(L"menu"), ui.m_log[0]);
    EXPECT_EQ(0, ui.Pending());
    EXPECT_EQ(c.names, Names());
  }
}

TEST_F(VariableMenu, TheMenuOffersTheFourCommands) {
  Show({L"a"});
  ZkScriptedAnswers answers;
  answers.push(0);
  view->SendMessage(WM_CONTEXTMENU, (WPARAM)view->m_hWnd, MAKELPARAM(40, 40));
  ZkPumpMessages();
  const std::vector<ZkPrompt> shown = answers.shown();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(ZkPromptKind::Menu, shown[0].kind);
  EXPECT_EQ((std::vector<int>{32987, 32988, 32989, 32990}), shown[0].choices);
  EXPECT_EQ(std::wstring(L"40"), shown[0].fields.at(L"x"));
  EXPECT_EQ((std::vector<CString>{L"a"}), Names()) << "no choice changes nothing";
}

// A click into the view of a frame in the background makes the frame the
// active window and the view its active view.
TEST_F(VariableMenu, AClickMakesTheViewActive) {
  Show({L"a", L"b"});
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50),
                             nullptr, 0));
  other.SetActiveWindow();
  frame->SetActiveView(NULL);
  ASSERT_EQ(nullptr, frame->GetActiveView());
  ASSERT_TRUE(views_grid_util::ClickCell(Grid(), 1, 1));
  EXPECT_EQ(frame->m_hWnd, ::GetActiveWindow());
  EXPECT_EQ(view, frame->GetActiveView());
  other.DestroyWindow();
  // Asked directly, it answers what the default processing answers.
  frame->SetActiveView(NULL);
  const LRESULT answer =
      view->SendMessage(WM_MOUSEACTIVATE, (WPARAM)frame->m_hWnd, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(MA_ACTIVATE, answer);
  EXPECT_EQ(view, frame->GetActiveView());
  // Already active: a click keeps it so.
  ASSERT_TRUE(views_grid_util::ClickCell(Grid(), 2, 1));
  EXPECT_EQ(view, frame->GetActiveView());
}

class TableKeys : public views_grid_util::ViewInFrameTest<CViewTable> {
 protected:
  TableKeys() : ViewInFrameTest(L"Table", CRect(0, 0, 800, 600)) {}
  CGridCtrl* Grid() { return view->GetGrid(); }
  void SetUp() override {
    ViewInFrameTest::SetUp();
    CTableParam t;
    t.nRow = 3;
    t.nCol = 3;
    t.ReviseParam();
    view->m_Table = t;
    view->UpdateViewFromData(view->m_Table);
  }
};

// Esc cancels and Enter ends the cell's edit; neither closes the frame nor
// is taken before the grid sees it.
TEST_F(TableKeys, EscAndEnterReachTheCellEditor) {
  ASSERT_NE(Grid(), nullptr);
  ASSERT_GE(Grid()->GetRowCount(), 2);
  Grid()->SetItemText(1, 1, L"kept");
  ASSERT_TRUE(views_grid_util::ClickCell(Grid(), 1, 1));
  Grid()->SetFocus();
  ZkTypeText(L"gone");
  ZkPumpMessages();
  ASSERT_TRUE(Grid()->IsItemEditing(1, 1)) << "typing opens the cell's editor";
  ZkPressKey(VK_ESCAPE);
  ZkPumpMessages();
  EXPECT_FALSE(Grid()->IsItemEditing(1, 1));
  EXPECT_EQ(CString(L"kept"), Grid()->GetItemText(1, 1));
  EXPECT_TRUE(::IsWindow(hFrame));

  Grid()->SetFocus();
  ZkTypeText(L"new");
  ZkPumpMessages();
  ZkPressKey(VK_RETURN);
  ZkPumpMessages();
  EXPECT_FALSE(Grid()->IsItemEditing(1, 1));
  EXPECT_EQ(CString(L"new"), Grid()->GetItemText(1, 1));
  EXPECT_TRUE(::IsWindow(hFrame));

  // The view's own pre-translation lets both keys through untouched.
  for (UINT key : {VK_ESCAPE, VK_RETURN}) {
    MSG msg = {};
    msg.hwnd = Grid()->m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    EXPECT_FALSE(view->PreTranslateMessage(&msg)) << key;
  }
}

// The first mouse move over the view makes its window active, once.
TEST_F(TableKeys, TheFirstMouseMoveActivates) {
  view->m_bActivated = 0;
  MSG msg = {};
  msg.hwnd = view->m_hWnd;
  msg.message = WM_MOUSEMOVE;
  view->PreTranslateMessage(&msg);
  EXPECT_EQ(1, view->m_bActivated);
  EXPECT_EQ(frame->m_hWnd, ::GetActiveWindow());
}

}  // namespace views_flip_keys_test
