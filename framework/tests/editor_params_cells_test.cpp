// One grid cell as the editor of one variable: the cell each kind of
// variable gets inside and outside the CAD host, the read-back, and the
// clicks on its buttons (picks through recorded functions, the nested
// dialogs through scripted answers, the file buttons).
#include <gtest/gtest.h>

#include <GridBtnCell.h>
#include <GridCellCheck.h>
#include <GridCellCombo.h>
#include <wndzk.h>
#include <shellapi.h>
#include <zkwin.h>

#include <string>
#include <vector>

#include "DlgScriptDefVar.h"
#include "DlgScriptParam.h"
#include "EditorResources.h"
#include "STDGlobeInfo.h"
#include "editor_params_util.h"

namespace editor_params_cells_test {

using namespace editor_params_util;

std::vector<std::wstring> g_calls;
std::vector<std::wstring> g_answer;  // what the recorded pick answers

void Record(const wchar_t* name) {
  g_calls.push_back(name);
  CStringArray results;
  for (const std::wstring& s : g_answer) results.Add(s.c_str());
  STDGlobeInfo()->SetResult(results);
}
void Distance() { Record(L"QN_AcadDistance"); }
void Angle() { Record(L"QN_AcadAngle"); }
void Text() { Record(L"QN_AcadText"); }
void SelPoint() { Record(L"QN_AcadSelPoint"); }
void SelVector() { Record(L"QN_AcadSelVector"); }
void SelAngle() { Record(L"QN_AcadSelAngle"); }
void SelText() { Record(L"QN_AcadSelText"); }

std::vector<std::wstring> g_opened;

struct Btn {
  int type;  // DFC_
  int width;
  const wchar_t* label;
};

struct CellCase {
  const char* name;
  JVariable var;
  int inside;
  int kind;                          // GetCellType
  std::vector<std::wstring> combo;   // button-combo strings, or a combo cell's options
  int style;                         // combo style (-1: not checked)
  std::vector<Btn> buttons;
  const wchar_t* text;               // null: the cell's text is left as it was
  int readOnly;
  int weight;
  int italic;
};

class Cells : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0);
    ASSERT_TRUE(grid.Create(CRect(0, 0, 600, 400), &host, 77));
    grid.SetRowCount(4);
    grid.SetColumnCount(4);
    btnData.SetGrid(&grid);
    g_calls.clear();
    g_opened.clear();
  }
  void TearDown() override {
    SetInside(0);
    if (host.GetSafeHwnd()) host.DestroyWindow();
    StagedTree::TearDown();
  }
  void SetInside(int inside) {
    struct F {
      const wchar_t* name;
      ZKSTD_FUNCTION fn;
    } fns[] = {{L"QN_AcadDistance", Distance},   {L"QN_AcadAngle", Angle},         {L"QN_AcadText", Text},
               {L"QN_AcadSelPoint", SelPoint},   {L"QN_AcadSelVector", SelVector}, {L"QN_AcadSelAngle", SelAngle},
               {L"QN_AcadSelText", SelText}};
    for (const F& f : fns) {
      if (inside) STDGlobeInfo()->AddFunction(f.name, f.fn, 0);
      else while (STDGlobeInfo()->HasFunction(f.name)) STDGlobeInfo()->DelFunction(f.name, 0);
    }
  }
  CGridBtnCellCombo* BtnCell(int r, int c) { return DYNAMIC_DOWNCAST(CGridBtnCellCombo, grid.GetCell(r, c)); }
  // A press on button i of a cell, as the grid's click leaves it.
  void Pressed(int r, int c, int i) {
    ASSERT_TRUE(SetLastClicked(&grid, r, c, i));
  }
  CWnd host;
  CGridCtrl grid;
  CBtnDataBase btnData;
};

JVariable WithList(JVariable v, std::initializer_list<const wchar_t*> values) {
  v.SetVarArray(ValueList(values, v.m_nType == 0 ? 0 : 1));
  return v;
}

JVariable Group(int stat, int sets) {
  JVariable g = Var(2, stat, 0, L"组", L"s2");
  JVariableArray members;
  members.Add(Var(0, -1, 0, L"a", L"1"));
  members.Add(Var(1, 0, 0, L"b", L"x"));
  if (sets >= 1) AddSet(members, {L"s1", L"2", L"y"});
  if (sets >= 2) AddSet(members, {L"s2", L"3", L"z", L"w"});
  if (sets >= 3) AddSet(members, {L"s3"});
  g.SetVarArray(members);
  return g;
}

JVariable Heading(int stat, int cust, const wchar_t* caption, const wchar_t* unit, double value = 0) {
  JVariable h = Var(5, stat, cust, caption);
  h.m_sUnit = unit;
  h.m_dValue = value;
  return h;
}

const Btn kPush19(const wchar_t* l) { return Btn{DFC_BUTTON, 19, l}; }

TEST_F(Cells, EveryRowOfTheCellTable) {
  const Btn arrow0{DFC_SCROLL, 0, L""};
  const Btn arrow19{DFC_SCROLL, 19, L""};
  JVariable file = Var(4, 0, 2, L"f", L"c\\d.txt");
  std::vector<CellCase> cases = {
      {"yes/no", Num(L"n", 0.7, -2), 0, 3, {}, -1, {}, L"", 1, 0, 0},
      {"yes/no ticked", Num(L"n", 1.2, -2), 1, 3, {}, -1, {}, L"", 1, 0, 0},
      {"number angle inside", Num(L"n", 1.5, -1, 4), 1, 5, {}, 2, {kPush19(L"^")}, L"1.5", 0, 0, 0},
      {"number angle inside with list", WithList(Num(L"n", 2, -1, 4), {L"1", L"2"}), 1, 5, {L"1", L"2"}, 2,
       {kPush19(L"^"), arrow0}, L"2", 0, 0, 0},
      {"number distance inside", Num(L"n", 3, -1, 3), 1, 5, {}, 2, {kPush19(L"-")}, L"3", 0, 0, 0},
      {"number text pick inside", Num(L"n", 3, -1, 5), 1, 5, {}, 2, {kPush19(L"T")}, L"3", 0, 0, 0},
      {"number angle outside with list", WithList(Num(L"n", 2, -1, 4), {L"1", L"2"}), 0, 1, {L"1", L"2"}, -1, {},
       L"2", 0, 0, 0},
      {"number angle outside", Num(L"n", 2.25, -1, 4), 0, 0, {}, -1, {}, L"2.25", 0, 0, 0},
      {"number list", WithList(Num(L"n", 2), {L"1", L"2"}), 1, 1, {L"1", L"2"}, -1, {}, L"2", 0, 0, 0},
      {"number plain", Num(L"n", 0.5), 1, 0, {}, -1, {}, L"0.5", 0, 0, 0},
      {"point inside", Var(1, 1, 0, L"p", L"1,2,3"), 1, 5, {}, 2, {kPush19(L".")}, L"1,2,3", 0, 0, 0},
      {"point vector inside", Var(1, 1, 3, L"p", L"1,2,3"), 1, 5, {}, 2, {kPush19(L"/")}, L"1,2,3", 0, 0, 0},
      {"point angle inside", Var(1, 1, 4, L"p"), 1, 5, {}, 2, {kPush19(L"^.")}, L"", 0, 0, 0},
      {"point text inside with list", WithList(Var(1, 1, 5, L"p"), {L"0,0,0"}), 1, 5, {L"0,0,0"}, 2,
       {kPush19(L"S."), arrow0}, L"", 0, 0, 0},
      {"point outside with list", WithList(Var(1, 1, 0, L"p", L"9,9,9"), {L"0,0,0"}), 0, 5, {L"0,0,0"}, 2, {arrow0},
       L"9,9,9", 0, 0, 0},
      {"point outside", Var(1, 1, 0, L"p", L"1,1,1"), 0, 0, {}, -1, {}, L"1,1,1", 0, 0, 0},
      {"text distance inside", Var(1, 0, 3, L"t", L"5"), 1, 5, {}, 2, {kPush19(L"-")}, L"5", 0, 0, 0},
      {"text list", WithList(Var(1, 0, 0, L"t", L"b"), {L"a", L"b"}), 0, 1, {L"a", L"b"}, -1, {}, L"b", 0, 0, 0},
      {"text plain", Var(1, 0, 0, L"t", L"abc"), 1, 0, {}, -1, {}, L"abc", 0, 0, 0},
      {"custom group without sets", Group(2, 0), 0, 5, {}, -1, {kPush19(L"...")}, L"s2", 0, 0, 0},
      {"custom group with sets", Group(2, 2), 0, 5, {L"s1", L"s2"}, 3, {kPush19(L"..."), arrow19}, L"s2", 0, 0, 0},
      {"group table", Group(0, 3), 0, 5, {}, -1, {kPush19(L"...")}, L"3行4列", 0, 0, 0},
      {"group without members", Var(2, 0, 0, L"g", L"v"), 1, 0, {}, -1, {}, nullptr, 0, 0, 0},
      {"table", Var(3, 0, 0, L"tb"), 1, 0, {}, -1, {}, nullptr, 0, 0, 0},
      {"user file", Var(4, 0, 1, L"f", L"a.txt"), 0, 5, {}, 2,
       {Btn{DFC_BUTTON, 30, L"目录"}, Btn{DFC_BUTTON, 30, L"打开"}}, L"a.txt", 1, 0, 0},
      {"fixed path", file, 0, 5, {}, 2, {Btn{DFC_BUTTON, 30, L"目录"}, Btn{DFC_BUTTON, 30, L"打开"}}, L"c\\d.txt", 1,
       0, 0},
      {"user path", Var(4, 0, 3, L"f", L"x"), 1, 5, {}, 2,
       {Btn{DFC_BUTTON, 20, L"..."}, Btn{DFC_BUTTON, 30, L"打开"}}, L"x", 1, 0, 0},
      {"inner file", Var(4, 0, 0, L"f", L"x"), 1, 5, {}, 2,
       {Btn{DFC_BUTTON, 30, L"导入"}, Btn{DFC_BUTTON, 30, L"导出"}}, L"x", 1, 0, 0},
      {"heading bold", Heading(0, 0, L"长度", L"mm"), 0, 0, {}, -1, {}, L"长度(mm)", 1, FW_BOLD, 0},
      {"heading normal", Heading(0, 1, L"长度", L""), 0, 0, {}, -1, {}, L"长度", 1, 0, 0},
      {"heading italic show/hide", Heading(1, 2, L"显示", L"", 1), 0, 3, {}, -1, {}, L"显示", 1, 0, 1},
      {"heading bold italic enable", Heading(2, 3, L"可用", L"", 0), 0, 3, {}, -1, {}, L"可用", 1, FW_BOLD, 1},
  };
  for (CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetInside(c.inside);
    // Whatever the cell was before: a bold, read-only button cell.
    grid.SetCellType(1, 1, 0);
    LOGFONT bold = *grid.GetItemFont(1, 1);
    bold.lfWeight = FW_BOLD;
    bold.lfItalic = TRUE;
    grid.SetItemFont(1, 1, &bold);
    grid.SetCellType(1, 1, 5);
    BtnCell(1, 1)->SetBtnDataBase(&btnData);
    grid.SetItemText(1, 1, L"before");
    grid.SetItemState(1, 1, GVIS_READONLY);

    ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 1, 1, c.var, &btnData));
    EXPECT_EQ(1, c.var.m_nCell[0]);
    EXPECT_EQ(1, c.var.m_nCell[1]);
    EXPECT_EQ(c.kind, grid.GetCellType(1, 1));
    if (c.kind == 5) {
      CGridBtnCellCombo* cell = BtnCell(1, 1);
      ASSERT_NE(nullptr, cell);
      CStringArray strings;
      cell->GetComboString(strings);
      ASSERT_EQ(c.combo.size(), static_cast<size_t>(strings.GetSize()));
      for (size_t i = 0; i < c.combo.size(); i++) EXPECT_EQ(CString(c.combo[i].c_str()), strings[i]);
      if (c.style >= 0) EXPECT_EQ(static_cast<DWORD>(c.style), cell->GetComboStyle());
      if (!c.combo.empty()) EXPECT_EQ(0x8024u, grid.GetItemFormat(1, 1));
      ASSERT_EQ(static_cast<int>(c.buttons.size()), cell->GetDrawCtlNbr());
      for (size_t i = 0; i < c.buttons.size(); i++) {
        const int k = static_cast<int>(i);
        EXPECT_EQ(static_cast<UINT>(c.buttons[i].type), cell->GetDrawCtlType(k)) << i;
        EXPECT_EQ(c.buttons[i].type == DFC_BUTTON ? DFCS_BUTTONPUSH : DFCS_SCROLLDOWN, cell->GetDrawCtlState(k));
        EXPECT_EQ(c.buttons[i].width, cell->GetDrawCtlWidth(k)) << i;
        EXPECT_EQ(CGridBtnCellBase::CTL_ALIGN_RIGHT, cell->GetDrawCtlAlign(k));
        EXPECT_FALSE(cell->GetDrawCtlIsMbrRadioGrp(k));
        LPCTSTR label = cell->GetDrawCtlBtnText(k);
        EXPECT_EQ(CString(c.buttons[i].label), CString(label ? label : L"")) << i;
      }
    }
    if (c.kind == 1) {
      CGridCellCombo* combo = DYNAMIC_DOWNCAST(CGridCellCombo, grid.GetCell(1, 1));
      ASSERT_NE(nullptr, combo);
      EXPECT_EQ(static_cast<DWORD>(CBS_DROPDOWN), combo->GetStyle());
    }
    if (c.kind == 3) {
      CGridCellCheck* check = DYNAMIC_DOWNCAST(CGridCellCheck, grid.GetCell(1, 1));
      ASSERT_NE(nullptr, check);
      EXPECT_EQ(static_cast<long long>(c.var.m_dValue) != 0, check->GetCheck() != FALSE);
    }
    EXPECT_EQ(c.text ? CString(c.text) : CString(L"before"), grid.GetItemText(1, 1));
    EXPECT_EQ(c.readOnly != 0, (grid.GetItemState(1, 1) & GVIS_READONLY) != 0);
    // Button cells take the font of the grid's shared button data.
    if (c.kind != 5) {
      const LOGFONT* font = grid.GetItemFont(1, 1);
      ASSERT_NE(nullptr, font);
      EXPECT_EQ(c.weight, font->lfWeight);
      EXPECT_EQ(c.italic != 0, font->lfItalic != 0);
    }
  }
}

TEST_F(Cells, ReadBack) {
  JVariable yes = Num(L"n", 0.7, -2);
  ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 0, 1, yes, &btnData));
  DYNAMIC_DOWNCAST(CGridCellCheck, grid.GetCell(0, 1))->SetCheck(TRUE);
  CDlgScriptParam::ScriptParamUpdateDataFromView(&grid, 0, 1, yes, &btnData);
  EXPECT_EQ(1.0, yes.m_dValue);

  struct Case {
    JVariable var;
    const wchar_t* typed;
    double number;
    const wchar_t* text;
  } cases[] = {
      {Num(L"n", 1), L"12.5mm", 12.5, nullptr},
      {Num(L"n", 1), L"abc", 0, nullptr},
      {Var(1, 0, 0, L"t", L"old"), L"new", 0, L"new"},
      {Heading(0, 0, L"长度", L"mm", 5), nullptr, 0, nullptr},  // "长度(mm)" reads as 0
      {Var(3, 0, 0, L"tb", L"keep"), L"typed", 0, L"keep"},
      {Var(4, 0, 3, L"f", L"keep"), L"typed", 0, L"keep"},
  };
  for (Case& c : cases) {
    ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 2, 2, c.var, &btnData));
    if (c.typed) grid.SetItemText(2, 2, c.typed);
    ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateDataFromView(&grid, 2, 2, c.var, &btnData));
    if (c.text) EXPECT_EQ(CString(c.text), c.var.m_sValue);
    else EXPECT_EQ(c.number, c.var.m_dValue);
  }
  // A custom group applies the set named in its cell to its members.
  JVariable g = Group(2, 2);
  CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 2, 2, g, &btnData);
  grid.SetItemText(2, 2, L"s1");
  CDlgScriptParam::ScriptParamUpdateDataFromView(&grid, 2, 2, g, &btnData);
  EXPECT_EQ(CString(L"s1"), g.m_sValue);
  EXPECT_EQ(2.0, g.m_pVarArray->GetAt(0).m_dValue);
  EXPECT_EQ(CString(L"y"), g.m_pVarArray->GetAt(1).m_sValue);
  // Negative positions read nothing.
  JVariable hidden = Num(L"n", 4);
  EXPECT_EQ(0, CDlgScriptParam::ScriptParamUpdateDataFromView(&grid, -1, -1, hidden, &btnData));
  EXPECT_EQ(4.0, hidden.m_dValue);
}

TEST_F(Cells, PicksSetTheValueOnlyWhenTheFunctionAnsweredOne) {
  SetInside(1);
  struct Case {
    JVariable var;
    int button;
    const wchar_t* function;
    std::vector<std::wstring> answer;
    int result;
    const wchar_t* value;
  } cases[] = {
      {Var(1, 1, 0, L"p", L"0,0,0"), 0, L"QN_AcadSelPoint", {L"1", L"1,2,3"}, 1, L"1,2,3"},
      {Var(1, 1, 3, L"p", L"0,0,0"), 0, L"QN_AcadSelVector", {L"1", L"0,0,1"}, 1, L"0,0,1"},
      {Var(1, 1, 4, L"p", L"0,0,0"), 0, L"QN_AcadSelAngle", {L"0", L"9,9,9"}, 0, L"0,0,0"},
      {Var(1, 1, 5, L"p", L"0,0,0"), 0, L"QN_AcadSelText", {L"1", L"5,5,0"}, 1, L"5,5,0"},
      {Num(L"d", 1, -1, 3), 0, L"QN_AcadDistance", {L"1", L"42.5"}, 1, L"42.5"},
      {Num(L"a", 1, -1, 4), 0, L"QN_AcadAngle", {L"1", L"90"}, 1, L"90"},
      {Var(1, 0, 5, L"t", L"old"), 0, L"QN_AcadText", {L"1", L"文字"}, 1, L"文字"},
      {Var(1, 0, 5, L"t", L"old"), 0, L"QN_AcadText", {L"0", L"ignored"}, 0, L"old"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.function);
    JVariableArray vars;
    vars.Add(c.var);
    ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 1, 1, vars.ElementAt(0), &btnData));
    Pressed(1, 1, c.button);
    g_calls.clear();
    g_answer = c.answer;
    EXPECT_EQ(c.result, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 0, vars, &btnData, nullptr));
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(std::wstring(c.function), g_calls[0]);
    EXPECT_EQ(CString(c.value), vars.GetAt(0).GetValue());
  }
  // An earlier "1" left in the results is not taken for an answer when the
  // function is not registered.
  JVariableArray vars;
  vars.Add(Num(L"d", 1, -1, 3));
  ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 1, 1, vars.ElementAt(0), &btnData));
  Pressed(1, 1, 0);
  STDGlobeInfo()->DelFunction(L"QN_AcadDistance", 0);
  STDGlobeInfo()->SetResult(L"1");
  STDGlobeInfo()->AddResult(L"77");
  EXPECT_EQ(0, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 0, vars, &btnData, nullptr));
  EXPECT_EQ(1.0, vars.GetAt(0).m_dValue);
  // Index outside the list, or a cell of the wrong kind: nothing.
  EXPECT_EQ(0, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 3, vars, &btnData, nullptr));
  grid.SetCellType(1, 1, 0);
  EXPECT_EQ(0, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 0, vars, &btnData, nullptr));
}

TEST_F(Cells, PointOutsideTheHostHasOnlyTheArrowAndPicksNothing) {
  JVariableArray vars;
  vars.Add(WithList(Var(1, 1, 0, L"p", L"1,1,1"), {L"0,0,0"}));
  ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 1, 1, vars.ElementAt(0), &btnData));
  ASSERT_EQ(1, BtnCell(1, 1)->GetDrawCtlNbr());
  Pressed(1, 1, 0);
  EXPECT_EQ(0, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 0, vars, &btnData, nullptr));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(CString(L"1,1,1"), vars.GetAt(0).m_sValue);
}

TEST_F(Cells, GroupButtonsOpenTheNestedDialogs) {
  // A custom group: the nested parameter dialog; OK takes its set name and
  // members, Cancel nothing.
  for (int ok : {1, 0}) {
    JVariableArray vars;
    vars.Add(Group(2, 2));
    ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 1, 1, vars.ElementAt(0), &btnData));
    Pressed(1, 1, 0);
    CZkUiScript ui;
    int sawMembers = 0;
    ui.OnDialog([&](CWnd* w) {
      CDlgScriptParam& d = *static_cast<CDlgScriptParam*>(w);
      sawMembers = static_cast<int>(d.m_script.m_aVariable.GetSize());
      EXPECT_EQ(1, d.m_bSubDialog);
      EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowVisible());
      CString name;
      d.m_comboValueName.GetWindowText(name);
      EXPECT_EQ(CString(L"s2"), name);
      d.m_comboValueName.SetWindowText(L"s1");
      return ok ? IDOK : IDCANCEL;
    });
    int flag = -1;
    EXPECT_EQ(ok, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 0, vars, &btnData, &flag));
    EXPECT_EQ(2, sawMembers);
    EXPECT_EQ(0, flag);
    EXPECT_EQ(CString(ok ? L"s1" : L"s2"), vars.GetAt(0).m_sValue);
  }
  // Another group: the value dialog in group mode; OK replaces the members.
  JVariableArray vars;
  vars.Add(Group(0, 2));
  ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 1, 1, vars.ElementAt(0), &btnData));
  Pressed(1, 1, 0);
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) {
    CDlgScriptDefVar& d = *static_cast<CDlgScriptDefVar*>(w);
    EXPECT_EQ(1, d.m_bGroup);
    d.m_pGrid->SetItemText(1, 1, L"changed");
    return IDOK;
  });
  EXPECT_EQ(0, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 0, vars, &btnData, nullptr));
  EXPECT_EQ(CString(L"changed"), SetCell(vars.GetAt(0).GetVarArray(), 0, 0));
  EXPECT_EQ(CString(L"2行4列"), grid.GetItemText(1, 1));
  // The caller's resources are back.
  EXPECT_NE(EditorInstance(), AfxGetResourceHandle());
}

TEST_F(Cells, UserPathStoredRelativeToTheScriptAndOpened) {
  ZkShellCallRecorder before =
      ZkSetShellCallRecorder([](const ZkShellCallW& call) { g_opened.push_back(call.file); });
  const std::string script = Native("a/b.qnf");
  const std::string chosen = Native("a/c/d.txt");
  WriteFile("a/c/d.txt", "x");
  JVariableArray vars;
  vars.m_sName = CString(script.c_str());
  vars.Add(Var(4, 0, 3, L"f", L""));
  ASSERT_EQ(1, CDlgScriptParam::ScriptParamUpdateViewFromData(&grid, 1, 1, vars.ElementAt(0), &btnData));
  Pressed(1, 1, 0);
  {
    CZkUiScript ui;
    ui.FileAnswer(CString(chosen.c_str()));
    EXPECT_EQ(1, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 0, vars, &btnData, nullptr));
  }
  EXPECT_EQ(CString(L"c\\d.txt"), vars.GetAt(0).m_sValue) << ZkToUtf8(vars.GetAt(0).m_sValue.GetString());
  // A cancelled file dialog changes nothing.
  {
    CZkUiScript ui;
    ui.Cancel();
    EXPECT_EQ(0, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 0, vars, &btnData, nullptr));
  }
  EXPECT_EQ(CString(L"c\\d.txt"), vars.GetAt(0).m_sValue);
  // "打开" opens the file the relative path names.
  Pressed(1, 1, 1);
  EXPECT_EQ(0, CDlgScriptParam::ScriptParamOnGridClick(&grid, 1, 1, 0, vars, &btnData, nullptr));
  ZkSetShellCallRecorder(before);
  ASSERT_EQ(1u, g_opened.size());
  CString opened(g_opened[0].c_str());
  opened.Replace(L'\\', L'/');
  EXPECT_EQ(CString(chosen.c_str()), opened);
}

}  // namespace editor_params_cells_test
