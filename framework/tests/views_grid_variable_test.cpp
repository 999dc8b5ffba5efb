// The variable grid in a frame: column 7 by type and display kind, a list
// of every type read back equal, the placeholder row, names cleaned of
// characters a script cannot use, insert, move and delete, a file value
// chosen through a scripted dialog, the widths kept in "Table.ini".
#include <afxext.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <string>
#include <vector>

#include "DataFile.h"
#include "DlgScriptDefVar.h"
#include "GridBtnCell.h"
#include "TableGlobeInfo.h"
#include "ViewVariable.h"
#include "script_frame_test_util.h"
#include "views_grid_util.h"

namespace views_grid_variable_test {

// Builds a variable from its descriptive fields. The values, m_dValue and m_sValue, keep their
// defaults, and tests that need them set them afterwards.
JVariable Var(const wchar_t* name, int type, int stat = 0, int cust = 0, const wchar_t* caption = L"",
              const wchar_t* unit = L"") {
  JVariable v;
  v.m_sName = name;
  v.m_sCaption = caption;
  v.m_sUnit = unit;
  v.m_nType = type;
  v.m_nStat = stat;
  v.m_nCust = cust;
  return v;
}

// Fixture for the variable grid. Row 0 holds the headings, variable i stands in row i + 1, and the
// placeholder takes the last row, so n variables make n + 2 rows.
class VariableTest : public views_grid_util::ViewInFrameTest<CViewVariable> {
 protected:
  VariableTest() : ViewInFrameTest(L"Script", CRect(0, 0, 1000, 600)) {}
  CGridCtrl* Grid() { return view->GetGrid(); }
  CString Text(int r, int c) { return Grid()->GetItemText(r, c); }
  // Replaces the whole list and redraws the grid from it, so a test can call it again to start
  // over.
  void Show(std::vector<JVariable> vars) {
    view->m_varArray.RemoveAll();
    for (JVariable& v : vars) view->m_varArray.Add(v);
    view->UpdateViewFromData(view->m_varArray, -1, 1);
  }
  // Reads the names from the grid, not from view->m_varArray. Reading also removes empty rows from
  // the grid itself, so row numbers may change after this call.
  std::vector<CString> Names() {
    JVariableArray out;
    view->UpdateDataFromView(out, -1, 1);
    std::vector<CString> names;
    for (INT_PTR i = 0; i < out.GetSize(); i++) names.push_back(out[i].m_sName);
    return names;
  }
  void Type(int r, int c, const wchar_t* text) { views_grid_util::TypeInto(Grid(), r, c, text); }
  // A click on row r's button in column 7 (at x), coming from another row's cell.
  void ClickButton(int r, int x = -1) {
    // The selection is first put on row 2 when row 1 is wanted, and on row 1 otherwise. Row 2 is
    // there even with a single variable, as the placeholder.
    Grid()->SetFocusCell(r == 1 ? 2 : 1, 1);
    Grid()->SetSelectedRange(r == 1 ? 2 : 1, 1, r == 1 ? 2 : 1, 1);
    // Input left over from an earlier click is cleared, so that this one stands alone.
    ZkResetInput();
    ASSERT_TRUE(views_grid_util::ClickCell(Grid(), r, 7, x));
  }
};

TEST_F(VariableTest, LayoutAndThePlaceholder) {
  Show({Var(L"a", 0)});
  EXPECT_EQ(Grid()->GetDlgCtrlID(), 50895);
  ASSERT_EQ(Grid()->GetColumnCount(), 8);
  const wchar_t* headers[] = {L"英文名", L"中文名", L"单位", L"类型", L"属性", L"显示", L"默认值", L"..."};
  for (int c = 0; c < 8; c++) EXPECT_EQ(Text(0, c), CString(headers[c]));
  ASSERT_EQ(Grid()->GetRowCount(), 3);
  EXPECT_EQ(Text(1, 0), CString(L"a"));
  EXPECT_EQ(Text(2, 0), CString(L"<新增>"));
  EXPECT_EQ(Grid()->GetDefCellHeight(), 20);
  EXPECT_FALSE(Grid()->GetTitleTips());
  Type(2, 0, L"b");
  // Naming the placeholder turns it into a variable, and a new placeholder is added below it.
  ASSERT_EQ(Grid()->GetRowCount(), 4);
  EXPECT_EQ(Text(2, 0), CString(L"b"));
  EXPECT_EQ(Text(3, 0), CString(L"<新增>"));
  // Answering 1 to this message is how a window hosted in AutoCAD keeps the keyboard focus.
  EXPECT_EQ(view->SendMessage(WM_ACAD_KEEPFOCUS, 0, 0), 1);
}

// An editor opened on the placeholder by a click has it all selected: what
// is typed is the name; left as it is, the placeholder stays.
TEST_F(VariableTest, AnEditorOpenedOnThePlaceholderHasItSelected) {
  Show({Var(L"a", 0)});
  // Starting in another row makes the first click on the placeholder only choose it; the second
  // one then opens the editor.
  ASSERT_TRUE(views_grid_util::ClickCell(Grid(), 1, 1));
  ASSERT_TRUE(views_grid_util::ClickCell(Grid(), 2, 0));  // chosen
  ASSERT_TRUE(views_grid_util::ClickCell(Grid(), 2, 0));  // its editor opened
  CEdit* edit = dynamic_cast<CEdit*>(CWnd::GetFocus());
  ASSERT_NE(nullptr, edit) << "no editor has the keyboard";
  int from = -1, to = -1;
  edit->GetSel(from, to);
  EXPECT_EQ(0, from);
  // The placeholder text is four characters long, so 0 to 4 is all of it.
  EXPECT_EQ(4, to);
  // The typed letter replaces the selection; without one the name would come out as the
  // placeholder text with an R added.
  ZkTypeText(L"R");
  ZkPressKey(VK_RETURN);
  ZkPumpMessages();
  EXPECT_EQ(CString(L"R"), Text(2, 0));
  ASSERT_EQ(4, Grid()->GetRowCount());
  EXPECT_EQ(CString(L"<新增>"), Text(3, 0));
  // opened and left empty: still the placeholder, no new row
  ASSERT_TRUE(views_grid_util::ClickCell(Grid(), 1, 1));
  ASSERT_TRUE(views_grid_util::ClickCell(Grid(), 3, 0));
  ASSERT_TRUE(views_grid_util::ClickCell(Grid(), 3, 0));
  ZkPressKey(VK_RETURN);
  ZkPumpMessages();
  EXPECT_EQ(CString(L"<新增>"), Text(3, 0));
  EXPECT_EQ(4, Grid()->GetRowCount());
  EXPECT_EQ((std::vector<CString>{L"a", L"R"}), Names());
}

TEST_F(VariableTest, ColumnSevenByTypeAndDisplayKind) {
  // The buttons depend on the type, then on m_nStat for type 2 and on m_nCust for type 4. One
  // button fills the cell or sits at its right; a pair starts from the left.
  struct Case {
    JVariable var;
    std::vector<CString> buttons;
    int align;  // of the first button
  } cases[] = {
      {Var(L"n", 0), {L"默认值"}, CGridBtnCellBase::CTL_ALIGN_FILL},
      {Var(L"t", 1), {L"默认值"}, CGridBtnCellBase::CTL_ALIGN_FILL},
      {Var(L"g", 2, 2), {L"定义组"}, CGridBtnCellBase::CTL_ALIGN_FILL},
      {Var(L"h", 2, 1), {L"设置组"}, CGridBtnCellBase::CTL_ALIGN_FILL},
      {Var(L"f1", 4, 0, 1), {L"目录", L"打开"}, CGridBtnCellBase::CTL_ALIGN_LEFT},
      {Var(L"f2", 4, 0, 2), {L"..."}, CGridBtnCellBase::CTL_ALIGN_RIGHT},
      {Var(L"f3", 4, 0, 3), {L"..."}, CGridBtnCellBase::CTL_ALIGN_RIGHT},
      {Var(L"f0", 4, 0, 0), {L"导入", L"导出"}, CGridBtnCellBase::CTL_ALIGN_LEFT},
      {Var(L"p", 6), {L"选默认图"}, CGridBtnCellBase::CTL_ALIGN_FILL},
  };
  std::vector<JVariable> vars;
  for (Case& c : cases) vars.push_back(c.var);
  // A type 5 variable goes in last, as row 10, to show the case without a button.
  vars.push_back(Var(L"s", 5));
  // Index 5 is f2, shown in row 6, whose single button leaves room for the file name.
  vars[5].m_sValue = L"sub/x.txt";
  Show(vars);
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    const int r = (int)i + 1;
    // The cast gives null for a cell of another class, so this also checks that the cell is a
    // button cell.
    CGridBtnCell* cell = DYNAMIC_DOWNCAST(CGridBtnCell, Grid()->GetCell(r, 7));
    ASSERT_NE(cell, nullptr) << r;
    ASSERT_EQ(cell->GetDrawCtlNbr(), (short)cases[i].buttons.size()) << r;
    for (size_t b = 0; b < cases[i].buttons.size(); b++)
      EXPECT_EQ(CString(cell->GetDrawCtlBtnText((int)b)), cases[i].buttons[b]) << r << " button " << b;
    EXPECT_EQ((int)cell->GetDrawCtlAlign(0), cases[i].align) << r;
    EXPECT_EQ(Grid()->GetItemState(r, 7) & GVIS_READONLY, 0u) << r;
  }
  EXPECT_EQ(Text(6, 7), CString(L"sub/x.txt"));
  // The button is 20 pixels wide at the right edge, which is why other tests click 8 pixels in
  // from that edge.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CGridBtnCell, Grid()->GetCell(6, 7))->GetDrawCtlWidth(0), 20);
  // Type 5 gets an ordinary cell, and that cell is read-only.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CGridBtnCell, Grid()->GetCell(10, 7)), nullptr);
  EXPECT_NE(Grid()->GetItemState(10, 7) & GVIS_READONLY, 0u);
}

TEST_F(VariableTest, EveryTypeReadsBackEqual) {
  // One variable of each type from 0 to 6, with stat, cust, caption and unit varied so that
  // swapped columns would show.
  std::vector<JVariable> vars = {Var(L"n", 0, 1, 2, L"数", L"mm"), Var(L"t", 1, 0, 1, L"文", L""),
                                 Var(L"g", 2, 2, 0, L"组", L""), Var(L"tb", 3, 1, 0, L"表", L"cm"),
                                 Var(L"f", 4, 2, 3, L"文件", L""), Var(L"gn", 5, 1, 2, L"组名", L""),
                                 Var(L"p", 6, 0, 0, L"图", L"%")};
  vars[0].m_dValue = 2.5;
  vars[1].m_sValue = L"你好";
  vars[4].m_sValue = L"a/b.txt";
  Show(vars);
  // OnOK reads the grid back into m_varArray, so the comparison below covers the full way out to
  // the cells and back.
  view->OnOK();
  const JVariableArray& out = view->m_varArray;
  ASSERT_EQ(out.GetSize(), (INT_PTR)vars.size());
  for (size_t i = 0; i < vars.size(); i++) {
    SCOPED_TRACE(i);
    // The fields are compared one by one before the whole, so a failure names the field that was
    // lost.
    EXPECT_EQ(out[i].m_sName, vars[i].m_sName) << i;
    EXPECT_EQ(out[i].m_sCaption, vars[i].m_sCaption) << i;
    EXPECT_EQ(out[i].m_sUnit, vars[i].m_sUnit) << i;
    EXPECT_EQ(out[i].m_nType, vars[i].m_nType) << i;
    EXPECT_EQ(out[i].m_nStat, vars[i].m_nStat) << i;
    EXPECT_EQ(out[i].m_nCust, vars[i].m_nCust) << i;
    EXPECT_TRUE(out[i] == vars[i]) << i;
  }
}

TEST_F(VariableTest, EmptyRowsDroppedAndTheGridRedrawn) {
  Show({Var(L"a", 0), Var(L"", 0), Var(L"", 1, 0, 0, L"", L""), Var(L"", 0, 0, 0, L"cap"), Var(L"d", 1)});
  ASSERT_EQ(Grid()->GetRowCount(), 7);
  // This call does the dropping. The two rows with neither name, caption nor unit go; the nameless
  // row with a caption stays as the empty name in the middle.
  EXPECT_EQ(Names(), (std::vector<CString>{L"a", L"", L"d"}));
  // Headings, three variables and the placeholder; "cap" has moved up from row 4 to row 2.
  ASSERT_EQ(Grid()->GetRowCount(), 5);
  EXPECT_EQ(Text(2, 1), CString(L"cap"));
  EXPECT_EQ(Text(4, 0), CString(L"<新增>"));
}

TEST_F(VariableTest, NamesLoseCharactersScriptsCannotUse) {
  Show({Var(L"x", 0)});
  Type(1, 0, L"a/b:c");
  // The characters are removed, not replaced, and the rest closes up.
  EXPECT_EQ(Text(1, 0), CString(L"abc"));
  CTitleTip* tip = nullptr;
  ASSERT_TRUE(Grid()->m_mapToolTip.Lookup(1, tip));
  EXPECT_EQ(tip->m_strShown, CString(L"包含非法字符 <>/\":?*|,=`"));
  // Together with the slash and colon typed above, this tries each character the tip names, and
  // the backslash besides.
  EXPECT_EQ(view->CheckErrorName(1, 1, L"<a>\\b\"c|d,e=f`g?h*i"), CString(L"abcdefghi"));
  // Chinese characters, digits and the underscore pass unchanged.
  EXPECT_EQ(view->CheckErrorName(1, 1, L"正常_1"), CString(L"正常_1"));
}

TEST_F(VariableTest, InsertMoveAndDelete) {
  // Each variable has its own unit, so a copy without a name can still be traced to its source.
  Show({Var(L"a", 0, 0, 0, L"A", L"m"), Var(L"b", 1, 0, 0, L"B", L"mm"), Var(L"c", 0, 0, 0, L"C", L"cm")});
  // Insert over rows 2-3: copies of b and c without their names stand there.
  Grid()->SetSelectedRange(2, 0, 3, 2);
  view->SendMessage(WM_COMMAND, CViewVariable::ID_VAR_INSERT, 0);
  JVariableArray out;
  view->UpdateDataFromView(out, -1, 1);
  // The order is now a, copy of b, copy of c, b, c. The copies survive the dropping of empty rows
  // because they keep caption and unit.
  ASSERT_EQ(out.GetSize(), 5);
  EXPECT_EQ(out[1].m_sName, CString());
  EXPECT_EQ(out[1].m_sUnit, CString(L"mm"));
  EXPECT_EQ(out[3].m_sName, CString(L"b"));
  CCellRange sel = Grid()->GetSelectedCellRange();
  // The originals, pushed down from rows 2 and 3 to rows 4 and 5, end up selected, from column 1
  // on.
  EXPECT_EQ(sel.GetMinRow(), 4);
  EXPECT_EQ(sel.GetMaxRow(), 5);
  EXPECT_EQ(sel.GetMinCol(), 1);
  EXPECT_EQ(sel.GetMaxCol(), 7);

  // Move c (row 5) up, then down again; the first up and the last down do nothing.
  Show({Var(L"a", 0, 0, 0, L"A"), Var(L"b", 0, 0, 0, L"B"), Var(L"c", 0, 0, 0, L"C")});
  Grid()->SetSelectedRange(3, 0, 3, 1);
  view->SendMessage(WM_COMMAND, CViewVariable::ID_VAR_MOVEUP, 0);
  EXPECT_EQ(Names(), (std::vector<CString>{L"a", L"c", L"b"}));
  // The selection moves along with the variable, so the move down below acts on c again and
  // restores the order.
  EXPECT_EQ(Grid()->GetSelectedCellRange().GetMinRow(), 2);
  view->SendMessage(WM_COMMAND, CViewVariable::ID_VAR_MOVEDOWN, 0);
  EXPECT_EQ(Names(), (std::vector<CString>{L"a", L"b", L"c"}));
  Grid()->SetSelectedRange(1, 0, 1, 0);
  view->SendMessage(WM_COMMAND, CViewVariable::ID_VAR_MOVEUP, 0);
  // Row 3 is the last variable; below it is only the placeholder, which must not be swapped with.
  Grid()->SetSelectedRange(3, 0, 3, 0);
  view->SendMessage(WM_COMMAND, CViewVariable::ID_VAR_MOVEDOWN, 0);
  EXPECT_EQ(Names(), (std::vector<CString>{L"a", L"b", L"c"}));
  CZkUiScript ui;
  // With no selection there is no row to move, and the user is told so in a message box.
  Grid()->SetSelectedRange(-1, -1, -1, -1);
  ui.MessageAnswer(IDOK);
  view->SendMessage(WM_COMMAND, CViewVariable::ID_VAR_MOVEUP, 0);
  ASSERT_EQ(ui.m_log.size(), 1u);
  EXPECT_NE(ui.m_log[0].Find(L"请选择一行数据"), -1);

  // Delete: only the placeholder asks nothing; a no keeps all; a yes deletes.
  Grid()->SetSelectedRange(4, 0, 4, 3);
  view->OnDel();
  // The log still holds only the message from the move, so no question was asked for the
  // placeholder.
  EXPECT_EQ(ui.m_log.size(), 1u);
  Grid()->SetSelectedRange(1, 0, 2, 0);
  ui.MessageAnswer(IDNO);
  view->OnDel();
  // After the no, the headings, three variables and the placeholder are still there.
  EXPECT_EQ(Grid()->GetRowCount(), 5);
  ui.MessageAnswer(IDYES);
  view->OnDel();
  EXPECT_NE(ui.m_log.back().Find(L"确定删除所选变量？"), -1);
  EXPECT_EQ(Names(), (std::vector<CString>{L"c"}));
  view->SendMessage(WM_COMMAND, 32787, 0);  // nothing bound: the grid's undo is not a view command
}

TEST_F(VariableTest, FileValueRelativeToTheScriptFolder) {
  Show({Var(L"f", 4, 0, 2)});
  // The value is stored relative to the folder of this path, so the script's own file name plays
  // no part in it.
  view->m_sScriptPath = CString(Native("proj/s.qnf").c_str());
  const std::string chosen = Native("proj/data/in.txt");
  CZkUiScript ui;
  ui.FileAnswer(CString(chosen.c_str()));
  CRect rc;
  ASSERT_TRUE(Grid()->GetCellRect(1, 7, &rc));
  ClickButton(1, rc.right - 8);
  ASSERT_EQ(ui.m_log.size(), 1u);
  // The choice reaches m_varArray at once, without OnOK.
  EXPECT_EQ(view->m_varArray[0].m_sValue, CString(L"data/in.txt"));
  EXPECT_NE(Text(1, 7).Find(L"in.txt"), -1);
}

TEST_F(VariableTest, RelativeValuesTakeEitherSeparator) {
  Show({Var(L"f", 4, 0, 3)});
  // The stored path is written with forward slashes, whichever kind came in. From C:/proj/sub the
  // file in C:/proj/other is one folder up, hence "../other". Another drive, or an empty script
  // path, leaves no common folder, so the full path is kept.
  struct Case {
    const wchar_t *script, *chosen, *stored;
  } cases[] = {
      {L"C:\\proj\\s.qnf", L"C:/proj/data/in.txt", L"data/in.txt"},
      {L"C:/proj/sub/s.qnf", L"C:\\proj\\other\\x.dwg", L"../other/x.dwg"},
      {L"C:/proj/s.qnf", L"D:/elsewhere/x.dwg", L"D:/elsewhere/x.dwg"},
      {L"", L"/abs/x.dwg", L"/abs/x.dwg"},
  };
  for (const Case& c : cases) {
    view->m_sScriptPath = c.script;
    // A new script for each case starts with an empty log, so one entry means one dialog in this
    // pass.
    CZkUiScript ui;
    ui.FileAnswer(c.chosen);
    CRect rc;
    ASSERT_TRUE(Grid()->GetCellRect(1, 7, &rc));
    ClickButton(1, rc.right - 8);
    EXPECT_EQ(ui.m_log.size(), 1u) << CStringA(c.chosen).GetString();
    EXPECT_EQ(view->m_varArray[0].m_sValue, CString(c.stored)) << CStringA(c.chosen).GetString() << " -> " << CStringA(view->m_varArray[0].m_sValue).GetString();
  }
}

// Kept at namespace level because the hook is a plain function, which cannot capture a test's
// local variable.
int g_hookCalls = 0;
// Counts a call only when it is given a parent window, and cancels.
INT_PTR CountingHook(CWnd* parent, JVariableArray&) {
  if (parent) g_hookCalls++;
  return IDCANCEL;
}

TEST_F(VariableTest, ButtonsOpenTheirDialogs) {
  Show({Var(L"n", 0, 0, 0, L"", L"mm"), Var(L"g", 2, 1, 0, L"", L"mm"), Var(L"c", 2, 2, 0, L"", L"mm"),
        Var(L"tb", 3, 0, 0, L"", L"mm")});
  // A number opens the dialog without the group flag, and type 2 with stat 1 opens it with the
  // flag set. Type 2 with stat 2 goes to the hook instead, and type 3 does neither.
  struct Case {
    int row;
    int group;  // the dialog's group flag; -1: no dialog
    int hooked;
  } cases[] = {{1, 0, 0}, {2, 1, 0}, {3, -1, 1}, {4, -1, 0}};
  CViewVariable::SetArVarDialogHook(CountingHook);
  g_hookCalls = 0;
  for (const Case& c : cases) {
    int group = -1;
    CZkUiScript ui;
    // Each dialog that comes up is noted and cancelled; group stays -1 when none of them was a
    // CDlgScriptDefVar.
    ui.OnDialog([&](CWnd* d) {
      if (auto* dv = dynamic_cast<CDlgScriptDefVar*>(d)) group = dv->m_bGroup;
      return IDCANCEL;
    });
    ClickButton(c.row);
    EXPECT_EQ(group, c.group) << c.row;
    EXPECT_EQ(g_hookCalls, c.hooked) << c.row;
    g_hookCalls = 0;
  }
  // Without the frame's hook a custom group's button does nothing.
  CViewVariable::SetArVarDialogHook(NULL);
  CZkUiScript ui;
  ClickButton(3);
  EXPECT_TRUE(ui.m_log.empty());
}

TEST_F(VariableTest, WidthsKeptUnderThePrefix) {
  // The prefix goes in front of "ViewVariable_COL" to form the entry's key, so it has to be set
  // before the widths are saved.
  view->m_sNamePrefix = L"Test";
  Show({Var(L"a", 0)});
  Grid()->SetColumnWidth(1, 133);
  // Confirming the view is what writes the column widths here.
  view->OnOK();
  CDataFile file(TableGlobeInfo()->GetSettFile());
  EXPECT_NE(file.GetData(L"TABLESIZE", L"TestViewVariable_COL", CString()).Find(L"133"), -1);
}

}  // namespace views_grid_variable_test
