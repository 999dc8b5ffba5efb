// The parameter pane on a private X server with a window manager: every
// control of its option group (the value-set combo, 删, 存, 自动, 预览(F5),
// Quennit) shows its own ink on the server's picture, and a name typed into
// the combo and stored with a click on 存 is a value set of the script file,
// and the combo's drop button opens its list.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <zkwin.h>

#include <string>
#include <vector>

#include "DlgScriptParam.h"
#include "EditorResources.h"
#include "JScript.h"
#include "control_ink.h"
#include "screen_fixture.h"
#include "script_frame_test_util.h"

namespace {

using namespace zkscreen;

const bool kWithWindowManager = (WantWindowManager() = true);

class ParamPaneOnScreen : public frametest::StagedTree {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_NE(Server(), nullptr);
    ASSERT_TRUE(ZkOnScreen());
    StagedTree::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    if (dlg && dlg->GetSafeHwnd()) dlg->DestroyWindow();
    delete dlg;
    if (view.GetSafeHwnd()) view.DestroyWindow();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    PumpFor(50);
    StagedTree::TearDown();
  }
  CWnd host, view;
  CDlgScriptParam* dlg = nullptr;
};

JVariable Value(const wchar_t* name, int type, const wchar_t* value) {
  JVariable v;
  v.m_sName = v.m_sCaption = name;
  v.m_nType = type;
  v.m_nStat = 0;
  if (type == 0) v.m_dValue = _wtof(value);
  else v.m_sValue = value;
  return v;
}

CPoint Middle(CWnd* w) {
  CRect r;
  w->GetWindowRect(&r);
  return r.CenterPoint();
}

TEST_F(ParamPaneOnScreen, TheOptionGroupShowsAllItsControlsAndStoreKeepsTheTypedValueSet) {
  // a script of two values, in a file of the test's tree
  JScript script;
  script.m_aVariable.Add(Value(L"A", 0, L"1"));
  script.m_aVariable.Add(Value(L"T", 1, L"x"));
  const CString path(Native("s/pane.qnf").c_str());
  ASSERT_EQ(1, script.SaveFile(path, 0));
  // the pane in a view of its frame, as the parameter frame holds it: made
  // by the frame, then given to the view, shown and sized to it
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_BTNFACE + 1)), L"Parameter pane",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CRect(60, 60, 760, 560), nullptr, 0));
  ASSERT_TRUE(view.Create(AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"", WS_CHILD | WS_VISIBLE,
                          CRect(10, 10, 650, 430), &host, 1));
  dlg = new CDlgScriptParam(&host);
  {
    CEditorResourceScope use;
    ASSERT_TRUE(dlg->Create(CDlgScriptParam::IDD, &host));
  }
  dlg->SetParent(&view);
  dlg->ShowWindow(SW_SHOW);
  CRect inView;
  view.GetClientRect(&inView);
  dlg->MoveWindow(&inView, TRUE);
  JScript copy(script);
  dlg->SetEditScript(copy, path, 0);
  host.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Parameter pane").empty());

  std::vector<std::string> faults{"no picture of the server"}, checked;
  PumpUntil(
      [&] {
        cairo_surface_t* shot = Server()->Screenshot();
        if (!shot) return false;
        checked.clear();
        faults = zkink::MissingInk(shot, host.m_hWnd, true, &checked);
        cairo_surface_destroy(shot);
        return faults.empty();
      },
      10000);
  EXPECT_EQ("", zkink::Joined(faults));
  // the group's controls were among those looked at
  for (const char* name : {"\"存\"", "\"删\"", "\"自动\"", "\"预览(F5) \"", "\"Quennit\"", "ComboBox 2047"}) {
    bool seen = false;
    for (const std::string& c : checked) seen = seen || c.find(name) != std::string::npos;
    EXPECT_TRUE(seen) << name << "\n" << zkink::Joined(checked);
  }

  // a name typed into the value-set combo, stored with 存
  const CPoint combo = Middle(&dlg->m_comboValueName);
  Server()->Run("xdotool mousemove " + std::to_string(combo.x - 20) + " " + std::to_string(combo.y) + " click 1");
  PumpFor(200);
  RunPumping("xdotool type --delay 30 wide");
  ASSERT_TRUE(PumpUntil([&] {
    CString typed;
    dlg->m_comboValueName.GetWindowText(typed);
    return typed == L"wide";
  })) << "the typed name never reached the combo";
  const CPoint store = Middle(dlg->GetDlgItem(2040));
  Server()->Run("xdotool mousemove " + std::to_string(store.x) + " " + std::to_string(store.y) + " click 1");
  JScript saved;
  ASSERT_TRUE(PumpUntil([&] {
    CStringArray names;
    if (saved.ReadFile(path, 0) != 1) return false;
    saved.m_aVariable.GetDefaultValue(names, 2);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
      if (names[i] == L"wide") return true;
    return false;
  })) << "the file holds no value set \"wide\"";
  EXPECT_GE(dlg->m_comboValueName.FindStringExact(-1, L"wide"), 0);

  // the combo's drop button, beside its field, opens its list of value sets
  CRect combo2;
  dlg->m_comboValueName.GetWindowRect(&combo2);
  Server()->Run("xdotool mousemove " + std::to_string(combo2.right - 6) + " " + std::to_string(combo2.CenterPoint().y) +
                " click 1");
  EXPECT_TRUE(PumpUntil([&] { return dlg->m_comboValueName.GetDroppedState() != FALSE; }, 10000))
      << "a click on the drop button opens no list";
  Server()->Run("xdotool key Escape");
  PumpFor(100);
}

}  // namespace
