// The parameter dialog: the layout in column pairs with headings, padding
// and stripes, column widths, value sets with scripted answers, the
// settings of both roles, the save with its reload question, and a real run
// through the interpreter whose result variable comes back into the grid.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wnddc.h>
#include <wndzk.h>
#include <zkwin.h>

#include <string>
#include <utility>
#include <vector>

#include "DataFile.h"
#include "DlgScriptParam.h"
#include "EditorResources.h"
#include "FrameGlobeInfo.h"
#include "RunningScript.h"
#include "StringOpr.h"
#include "editor_params_util.h"

namespace editor_params_dialog_test {

using namespace editor_params_util;

class ParamDlg : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    PreludeTree::SetUp();
    host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
  }
  void TearDown() override {
    if (dlg && dlg->GetSafeHwnd()) dlg->DestroyWindow();
    delete dlg;
    if (host.GetSafeHwnd()) host.DestroyWindow();
    PreludeTree::TearDown();
  }
  // An embedded dialog on a script, as the frame makes it.
  CDlgScriptParam& Open(const JScript& script, const std::string& rel = "s/a.qnf") {
    dlg = new CDlgScriptParam(&host);
    path = CString(Native(rel).c_str());
    {
      CEditorResourceScope use;
      EXPECT_TRUE(dlg->Create(CDlgScriptParam::IDD, &host));
    }
    dlg->MoveWindow(0, 0, 640, 480);
    JScript copy(script);
    dlg->SetEditScript(copy, path, 0);
    return *dlg;
  }
  CString T(int r, int c) { return dlg->m_grid.GetItemText(r, c); }
  COLORREF Bk(int r, int c) { return dlg->m_grid.GetItemBkColour(r, c); }
  bool RO(int r, int c) { return (dlg->m_grid.GetItemState(r, c) & GVIS_READONLY) != 0; }
  void Cols(const wchar_t* text) {
    dlg->m_comboListCols.SetWindowText(text);
    dlg->OnKillfocusComboListcols();
  }
  CWnd host;
  CDlgScriptParam* dlg = nullptr;
  CString path;
};

JScript Script(std::initializer_list<JVariable> vars) {
  JScript s;
  for (const JVariable& v : vars) s.m_aVariable.Add(v);
  return s;
}

JVariable Heading(int stat, const wchar_t* caption, double value = 1) {
  JVariable h = Var(5, stat, 1, caption);
  h.m_dValue = value;
  return h;
}

TEST_F(ParamDlg, TwoPairsPadTheLastRowAndStripeTheValues) {
  Open(Script({Num(L"A", 1), Num(L"B", 2), Num(L"C", 3)}));
  Cols(L"2");
  ASSERT_EQ(2, dlg->m_nCurCols);
  ASSERT_EQ(2, dlg->m_grid.GetRowCount());
  ASSERT_EQ(4, dlg->m_grid.GetColumnCount());
  EXPECT_EQ(CString(L"A"), T(0, 0));
  EXPECT_EQ(CString(L"2"), T(0, 3));
  EXPECT_EQ(CString(L"C"), T(1, 0));
  EXPECT_EQ(CString(L"3"), T(1, 1));
  for (int c : {2, 3}) {
    EXPECT_EQ(0xF0F0F0u, Bk(1, c));
    EXPECT_TRUE(RO(1, c));
    EXPECT_EQ(CString(L""), T(1, c));
  }
  EXPECT_EQ(0xFFFFFFu, Bk(0, 1));
  EXPECT_EQ(0xC6FFFFu, Bk(1, 1));
  EXPECT_EQ(0xE1E1E1u, Bk(0, 0));
  EXPECT_TRUE(RO(0, 0));
  EXPECT_FALSE(RO(0, 1));
  // Column widths: a pair is (width / columns) * 2, split 0.382 : 0.618.
  CRect client;
  dlg->m_grid.GetClientRect(&client);
  const int pair = client.Width() / 4 * 2;
  EXPECT_EQ(static_cast<int>(pair * 0.382), dlg->m_grid.GetColumnWidth(0));
  EXPECT_EQ(static_cast<int>(pair * 0.618), dlg->m_grid.GetColumnWidth(1));
  // 0 and text give one pair.
  for (const wchar_t* typed : {L"0", L"abc"}) {
    Cols(typed);
    EXPECT_EQ(1, dlg->m_nCurCols) << typed;
    EXPECT_EQ(2, dlg->m_grid.GetColumnCount());
    EXPECT_EQ(3, dlg->m_grid.GetRowCount());
  }
}

// The keyboard leaves the grid at its last cell, or with Ctrl+Tab from any
// cell, and Tab goes on through the option row to 存.
TEST_F(ParamDlg, TabLeavesTheGridAndReachesTheStoreButton) {
  struct Case {
    const char* what;
    bool last;
    UINT mods;
  } cases[] = {{"tab on the last cell", true, 0}, {"ctrl+tab on the first cell", false, MK_CONTROL}};
  for (const Case& c : cases) {
    Open(Script({Num(L"A", 1), Num(L"B", 2), Num(L"C", 3)}));
    dlg->ShowWindow(SW_SHOW);
    CGridCtrl& grid = dlg->m_grid;
    ASSERT_GT(grid.GetRowCount(), 0);
    const int row = c.last ? grid.GetRowCount() - 1 : 0, col = grid.GetColumnCount() - 1;
    grid.SetFocusCell(row, col);
    grid.SetFocus();
    ZkPressKey(VK_TAB, c.mods);
    EXPECT_NE(grid.m_hWnd, ::GetFocus()) << c.what << ": the grid keeps the focus";
    const HWND store = dlg->GetDlgItem(2040)->m_hWnd;
    for (int i = 0; i < 4 && ::GetFocus() != store; ++i) ZkPressKey(VK_TAB);
    EXPECT_EQ(store, ::GetFocus()) << c.what;
    dlg->DestroyWindow();
    delete dlg;
    dlg = nullptr;
  }
}

TEST_F(ParamDlg, HeadingsHideDisableAndEndGroups) {
  JVariable hiddenKind = Num(L"H", 9, -1, 1);  // 不显示
  Open(Script({Heading(0, L"组一"), Num(L"A", 1), Heading(1, L"隐藏", 0), Num(L"B", 2), Heading(2, L"停用", 0),
               Num(L"C", 3), Heading(0, L""), Num(L"D", 4), hiddenKind}));
  JVariableArray& vars = dlg->m_script.m_aVariable;
  // 组一, A, 隐藏 (alone), 停用, C, D.
  ASSERT_EQ(6, dlg->m_grid.GetRowCount());
  EXPECT_EQ(CString(L"组一"), T(0, 0));
  EXPECT_TRUE(dlg->m_grid.GetCell(0, 0)->IsMerged());
  EXPECT_EQ(0xF0F0F0u, Bk(1, 0));  // a caption within a group
  EXPECT_EQ(CString(L"隐藏"), T(2, 0));
  EXPECT_EQ(3, dlg->m_grid.GetCellType(2, 0));  // its check box
  EXPECT_EQ(-1, vars[3].m_nCell[0]);
  EXPECT_EQ(CString(L"停用"), T(3, 0));
  EXPECT_EQ(CString(L"C"), T(4, 0));
  EXPECT_TRUE(RO(4, 1));
  EXPECT_EQ(0xF0F0F0u, Bk(4, 1));
  EXPECT_EQ(-1, vars[6].m_nCell[0]);  // the group end takes no row
  EXPECT_EQ(CString(L"D"), T(5, 0));
  EXPECT_EQ(0xE1E1E1u, Bk(5, 0));  // outside a group again
  EXPECT_FALSE(RO(5, 1));
  EXPECT_EQ(-1, vars[8].m_nCell[0]);
  // Read-back keeps the values of what is not shown.
  dlg->m_grid.SetItemText(5, 1, L"44");
  ASSERT_EQ(1, dlg->UpdateDataFromView());
  EXPECT_EQ(2.0, vars[3].m_dValue);
  EXPECT_EQ(9.0, vars[8].m_dValue);
  EXPECT_EQ(44.0, vars[7].m_dValue);
  // The embedded dialog keeps the values as "{自动保存的历史值}".
  CStringArray names;
  vars.GetDefaultValue(names, 2);
  ASSERT_EQ(1, names.GetSize());
  EXPECT_EQ(CString(L"{自动保存的历史值}"), names[0]);
}

TEST_F(ParamDlg, NoVariablesGiveNoRows) {
  Open(Script({}));
  EXPECT_EQ(0, dlg->m_grid.GetRowCount());
}

TEST_F(ParamDlg, ValueSetsStoredAppliedAndDeleted) {
  Open(Script({Num(L"A", 1), Var(1, 0, 0, L"T", L"x")}));
  CZkUiScript ui;
  dlg->m_comboValueName.SetWindowText(L"大");
  dlg->m_grid.SetItemText(0, 1, L"5");
  dlg->OnBtnValueadd();
  EXPECT_TRUE(ui.m_log.empty());
  EXPECT_EQ(1, dlg->m_bValueSetChanged);
  // The saved script holds the set.
  JScript saved;
  ASSERT_EQ(1, saved.ReadFile(path, 0));
  EXPECT_EQ(CString(L"5"), SetValueOf(saved.m_aVariable, L"大", 1));
  // Storing it again asks; No keeps the set.
  dlg->m_grid.SetItemText(0, 1, L"6");
  ui.MessageAnswer(IDNO);
  dlg->OnBtnValueadd();
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_NE(-1, ui.m_log[0].Find(L"此默认值已经存在，覆盖吗？"));
  EXPECT_EQ(CString(L"5"), SetValueOf(dlg->m_script.m_aVariable, L"大", 1));
  ui.MessageAnswer(IDYES);
  dlg->OnBtnValueadd();
  EXPECT_EQ(CString(L"6"), SetValueOf(dlg->m_script.m_aVariable, L"大", 1));
  // Applying a set through the combo.
  dlg->m_grid.SetItemText(0, 1, L"9");
  dlg->UpdateDataFromView();
  int index = dlg->m_comboValueName.FindStringExact(-1, L"大");
  ASSERT_GE(index, 0);
  ZkComboPick(dlg->m_comboValueName.GetSafeHwnd(), index);
  EXPECT_EQ(CString(L"6"), T(0, 1));
  // The reserved name cannot be deleted; a missing one is reported.
  struct Case {
    const wchar_t* name;
    const wchar_t* message;
  } cases[] = {{L"{原程序初始设定值}", L"该类型不能删除！"}, {L"无此", L"该类型不存在！"}};
  for (const Case& c : cases) {
    ui.m_log.clear();
    dlg->m_comboValueName.SetWindowText(c.name);
    dlg->OnBtnValuedel();
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_NE(-1, ui.m_log[0].Find(c.message));
  }
  // Delete asks with the name; No keeps it, Yes removes it.
  dlg->m_comboValueName.SetWindowText(L"大");
  ui.m_log.clear();
  ui.MessageAnswer(IDNO);
  dlg->OnBtnValuedel();
  EXPECT_NE(-1, ui.m_log[0].Find(L"确定删除[大]类型吗？"));
  EXPECT_GE(dlg->m_comboValueName.FindStringExact(-1, L"大"), 0);
  ui.MessageAnswer(IDYES);
  dlg->OnBtnValuedel();
  EXPECT_LT(dlg->m_comboValueName.FindStringExact(-1, L"大"), 0);
  ASSERT_EQ(1, saved.ReadFile(path, 0));
  CStringArray names;
  saved.m_aVariable.GetDefaultValue(names, 2);
  EXPECT_EQ(-1, CStringOpr::FindArs(names, L"大", 1));
}

TEST_F(ParamDlg, SettingsOfBothRolesAndTheBuildStateFlag) {
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  sett.SetData(L"DlgScriptParam", L"m_nCurCols", 3);
  sett.SetData(L"RunJScriptState", L"IsBulidScript", 1);
  JScript script = Script({Num(L"A", 1)});
  script.m_bAutoPreview = 1;
  Open(script);
  EXPECT_EQ(3, dlg->m_nCurCols);
  // The script's own flag decides from the first refresh on.
  EXPECT_EQ(1, dlg->m_bAutoPre);
  Cols(L"2");
  dlg->DestroyWindow();
  int n = 0;
  sett.GetData(L"DlgScriptParam", L"m_nCurCols", 0, n);
  EXPECT_EQ(2, n);
  sett.GetData(L"DlgScriptParam", L"m_bAutoPre", 0, n);
  EXPECT_EQ(1, n);

  // The nested role: its own section, OK and Cancel shown, the set name in
  // and out.
  CDlgScriptParam nested(&host);
  nested.m_bSubDialog = 1;
  nested.m_script.m_aVariable.Add(Num(L"A", 1));
  nested.m_sValueName = L"in";
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) {
    CDlgScriptParam& d = *static_cast<CDlgScriptParam*>(w);
    EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(2039)->IsWindowVisible());
    CString name;
    d.m_comboValueName.GetWindowText(name);
    EXPECT_EQ(CString(L"in"), name);
    d.m_comboValueName.SetWindowText(L"out");
    d.m_grid.SetItemText(0, 1, L"8");
    return IDOK;
  });
  ASSERT_EQ(IDOK, nested.DoModal());
  EXPECT_EQ(CString(L"out"), nested.m_sValueName);
  EXPECT_EQ(8.0, nested.m_script.m_aVariable[0].m_dValue);
  // A nested dialog keeps no history set.
  EXPECT_EQ(0, nested.m_script.m_aVariable.m_cDefault.GetSize());
  sett.GetData(L"DlgScriptParam1", L"m_nCurCols", 0, n);
  EXPECT_EQ(1, n);
}

TEST_F(ParamDlg, F8RunsTheScriptAndShowsItsResultVariable) {
  JScript script = WithCode({L"r = n * 2;"});
  script.m_aVariable.Add(Num(L"n", 5));
  JVariable r = Num(L"r", 0, 0, 2);
  r.m_sName = L"r";
  script.m_aVariable.Add(r);
  script.m_aVariable[0].m_sName = L"n";
  Open(script);
  dlg->m_grid.SetItemText(0, 1, L"21");
  MSG msg{};
  msg.hwnd = dlg->GetSafeHwnd();
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_F8;
  dlg->PreTranslateMessage(&msg);
  EXPECT_EQ(CString(L"42"), T(1, 1)) << CStringA(WCharToChar(RunningScript().m_sError)).GetString();
  EXPECT_EQ(nullptr, RunningScript().m_pOwner);
  // Escape is swallowed.
  msg.wParam = VK_ESCAPE;
  EXPECT_TRUE(dlg->PreTranslateMessage(&msg));
}

TEST_F(ParamDlg, APublicFunctionActionSavesAndRunsNothing) {
  JScript script = WithCode({L"r = 1;"});
  script.m_aAction[0].m_nKind = 4;
  JVariable r = Num(L"r", 0, 0, 2);
  script.m_aVariable.Add(r);
  Open(script);
  dlg->OnBtnPreview();
  EXPECT_EQ(CString(L"0"), T(0, 1));
  JScript saved;
  EXPECT_EQ(1, saved.ReadFile(path, 0));
}

TEST_F(ParamDlg, ReloadQuestionAfterAnotherWriterAlsoAcrossTheWrap) {
  for (int start : {5, 31998, 31999}) {
    SCOPED_TRACE(start);
    JScript script = Script({Num(L"A", 1)});
    script.m_nSaveCount = start;
    const std::string rel = "s/w" + std::to_string(start) + ".qnf";
    Open(script, rel);
    dlg->m_script.m_nSaveCount = start;
    // Nobody else wrote: no question and no refresh (a refresh would paint
    // the caption cell again), whatever the counter.
    CZkUiScript ui;
    dlg->m_grid.SetItemBkColour(0, 0, 0x123456);
    dlg->OnBtnPreview();
    EXPECT_TRUE(ui.m_log.empty());
    EXPECT_EQ(0x123456u, Bk(0, 0));
    // Another window saves a changed script; the question comes and Yes
    // takes the file's script.
    JScript other;
    ASSERT_EQ(1, other.ReadFile(path, 0));
    other.m_aVariable[0].m_dValue = 77;
    ASSERT_EQ(1, other.SaveFile(path, 0));
    ui.MessageAnswer(IDYES);
    dlg->OnBtnPreview();
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_NE(-1, ui.m_log[0].Find(L"此文件已经被其它窗口编辑过，是否重新加载！"));
    EXPECT_EQ(CString(L"77"), T(0, 1));
    dlg->DestroyWindow();
    delete dlg;
    dlg = nullptr;
  }
}

TEST_F(ParamDlg, NestedDialogPictureShowsHeadingPaddingAndStripes) {
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  sett.SetData(L"DlgScriptParam1", L"m_nCurCols", 2);
  CDlgScriptParam nested(&host);
  nested.m_bSubDialog = 1;
  for (const JVariable& v : {Heading(0, L"标题"), Num(L"A", 1), Num(L"B", 2), Num(L"C", 3)})
    nested.m_script.m_aVariable.Add(v);
  const std::string png = Native("shots/nested.png");
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) {
    CDlgScriptParam& d = *static_cast<CDlgScriptParam*>(w);
    EXPECT_EQ(3, d.m_grid.GetRowCount());
    EXPECT_TRUE(ZkWindowToPng(d.GetSafeHwnd(), CString(png.c_str())));
    HBITMAP bmp = ZkRenderWindow(d.GetSafeHwnd());
    EXPECT_NE(nullptr, bmp);
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), bmp);
    CRect window;
    d.GetWindowRect(&window);
    // A point just inside the right edge of a cell, in the picture.
    auto probe = [&](int r, int c) {
      CRect rc;
      d.m_grid.GetCellRect(r, c, &rc);
      CPoint pt(rc.right - 4, rc.top + rc.Height() / 2);
      d.m_grid.ClientToScreen(&pt);
      return mem.GetPixel(pt.x - window.left, pt.y - window.top);
    };
    EXPECT_EQ(0xE1E1E1u, probe(0, 3));  // the heading across the row
    EXPECT_EQ(0xFFFFFFu, probe(1, 1));  // the first row's values are white
    EXPECT_EQ(0xC6FFFFu, probe(2, 1));  // the next row's are striped
    EXPECT_EQ(0xF0F0F0u, probe(2, 3));  // padding
    ::SelectObject(mem.GetSafeHdc(), old);
    ::DeleteObject(bmp);
    return IDCANCEL;
  });
  nested.DoModal();
  EXPECT_TRUE(Exists("shots/nested.png"));
}

TEST_F(ParamDlg, AClickActsOnTheVariableOfTheValueCellOnly) {
  Open(Script({Var(4, 0, 3, L"F", L"")}));
  CZkUiScript ui;
  ui.FileAnswer(CString(Native("s/sub/x.dat").c_str()));
  Click(dlg, &dlg->m_grid, 0, 0);  // the caption
  EXPECT_TRUE(ui.m_log.empty());
  ASSERT_TRUE(SetLastClicked(&dlg->m_grid, 0, 1, 0));
  Click(dlg, &dlg->m_grid, 0, 1);
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_EQ(CString(L"sub\\x.dat"), T(0, 1));
  EXPECT_EQ(CString(L"sub\\x.dat"), dlg->m_script.m_aVariable[0].m_sValue);
}

TEST_F(ParamDlg, ContextMenuSetsTheColumnPairs) {
  Open(Script({Num(L"A", 1), Num(L"B", 2), Num(L"C", 3)}));
  CZkUiScript ui;
  ui.MenuAnswer(43059);  // "&3 列"
  dlg->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  ZkPumpMessages();
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_EQ(3, dlg->m_nCurCols);
  EXPECT_EQ(6, dlg->m_grid.GetColumnCount());
  EXPECT_EQ(1, dlg->m_grid.GetRowCount());
}

// The parent of a tab strip, recording what the strip posts.
class TabParent : public CWnd {
 public:
  std::vector<std::pair<UINT, WPARAM>> got;
  LPARAM lastPoint = 0;
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg >= WM_USER + 101 && msg <= WM_USER + 103) {
      got.push_back({msg, wp});
      lastPoint = lp;
      return 1;
    }
    return CWnd::WindowProc(msg, wp, lp);
  }
};

TEST_F(ParamDlg, TabStripPostsItsButtonClicksToTheParent) {
  TabParent parent;
  parent.CreateEx(0, AfxRegisterWndClass(0), L"tabs", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 100), nullptr, 0);
  CBtnTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_BUTTONS, CRect(0, 0, 400, 30), &parent, 5));
  tabs.InsertItem(0, L"绘制");
  tabs.InsertItem(1, L"计算");
  CRect second;
  ASSERT_TRUE(tabs.GetItemRect(1, &second));
  const CPoint at = second.CenterPoint();
  tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  tabs.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  tabs.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
  tabs.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2000, 2));  // no button there
  ZkPumpMessages();
  ASSERT_EQ(3u, parent.got.size());
  EXPECT_EQ(static_cast<UINT>(WM_USER + 101), parent.got[0].first);
  EXPECT_EQ(1u, parent.got[0].second);
  EXPECT_EQ(static_cast<UINT>(WM_USER + 102), parent.got[1].first);
  EXPECT_EQ(static_cast<UINT>(WM_USER + 103), parent.got[2].first);
  EXPECT_EQ(static_cast<WPARAM>(-1), parent.got[2].second);
  EXPECT_EQ(MAKELPARAM(2000, 2), parent.lastPoint);
  parent.DestroyWindow();
}

}  // namespace editor_params_dialog_test
