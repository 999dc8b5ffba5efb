// The script plug-in's entry in-process: its command table, its named
// functions over the framework's, the double-click handler on the script
// entity's class, and what its unload takes back.
#include "quennit_support.h"

#include "FrmACAD.h"
#include "QnAcadInput.h"

namespace {
// Answers with a text the module's own function never gives for empty input, so a call shows which
// of the two entries is in force.
void FrameworkDistance() { STDFunctionTable()->SetResult(CString(L"framework")); }
}  // namespace

// The names of a table of the module, in its order.
template <class Row>
std::vector<std::wstring> NamesOf(const Row* rows, int count) {
  // Keeps the table's order, so the comparisons below fail on a reordered row as well as on a
  // missing or added one.
  std::vector<std::wstring> names;
  for (int i = 0; i < count; i++) names.push_back(rows[i].name);
  return names;
}

// Pins both tables by exact content and order. A new command or named function must be added to
// the matching list here too.
TEST(QuennitTables, CommandsAndNamedFunctionsInTheirOrder) {
  int count = 0;
  const QnCommand* commands = QuennitCommands(count);
  EXPECT_EQ((std::vector<std::wstring>{L"QN_DRAW", L"QN_EDIT", L"QN_SCRIPT", L"QN_SCRIPT_DRAW", L"QN_DRAW_DRAW",
                                       L"QN_SCRIPT_EDIT", L"QN_RUN", L"QN_RUN_LAST", L"QN_OPEN", L"QN_MODIFY",
                                       L"QN_CODE", L"QN_MENU", L"QN_MENU_DRAW", L"QN_INDEX", L"QNSTORE", L"QNS",
                                       L"QNF"}),
            NamesOf(commands, count));
  const QnNamedFunction* functions = QnNamedFunctions(count);
  EXPECT_EQ((std::vector<std::wstring>{L"QN_AcadSelPoint", L"QN_AcadSelVector", L"QN_AcadDistance",
                                       L"QN_AcadSelAngle", L"QN_AcadAngle", L"QN_AcadSelText", L"QN_AcadText",
                                       L"QN_scriptEdit", L"QN_OpenRunScript", L"QN_OpenFrameParam",
                                       L"QN_OpenFrameScript", L"QN_OpenMniMenu"}),
            NamesOf(functions, count));
}

// Walks one start, one unload and a second start, checking the same registrations after each. The
// unload must remove the module's entries without harming what was there before it.
TEST_F(CurrentDrawing, QuennitStartRegistersAndUnloadTakesEverythingBack) {
  TempDir root;
  // The root path is shared by the whole process, so it is saved here and put back at the end,
  // before the temporary folder goes.
  const CString savedRoot = STDGlobeInfo()->m_sRootPath;
  STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/");
  // The entity's class must exist before the module starts, because the double-click handler is
  // attached to its class descriptor.
  registerScriptEntity();
  // A name the framework answers before the module comes.
  STDGlobeInfo()->AddFunction(L"QN_AcadDistance", &FrameworkDistance, 0);
  AcRxClass* scriptClass = AcDbJScript3D::desc();
  ASSERT_NE(nullptr, scriptClass);

  ASSERT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kInitAppMsg, this));
  int count = 0;
  const QnCommand* commands = QuennitCommands(count);
  for (int i = 0; i < count; i++) {
    AcEdCommand* cmd = acedRegCmds->lookupCmd(commands[i].name);
    ASSERT_NE(nullptr, cmd) << std::wstring(commands[i].name);
    EXPECT_EQ(std::wstring(L"ZK_QUENNIT"), std::wstring(cmd->groupName()));
    EXPECT_EQ(std::wstring(commands[i].name), std::wstring(cmd->localName()));
    EXPECT_EQ(3, cmd->commandFlags()) << std::wstring(commands[i].name);
  }
  const QnNamedFunction* functions = QnNamedFunctions(count);
  for (int i = 0; i < count; i++) EXPECT_TRUE(STDGlobeInfo()->HasFunction(functions[i].name)) << i;
  // The module's own distance answers now ("0": no input to read).
  {
    // An empty input makes the module's function answer "0", while the earlier entry would answer
    // "framework".
    TypedInput in({});
    ASSERT_TRUE(Call(L"QN_AcadDistance", {L""}));
  }
  EXPECT_EQ(std::vector<std::wstring>{L"0"}, Answers());
  // The double-click handler sits on the script entity's class.
  ASSERT_NE(nullptr, QuennitDoubleClick());
  // queryX must return the very object the module reports, not merely one of the right class.
  EXPECT_EQ(QuennitDoubleClick(), scriptClass->queryX(AcDbDoubleClickEdit::desc()));
  EXPECT_EQ(AcDbDoubleClickEdit::desc(), QuennitDoubleClick()->isA());
  // The language folder and the module's settings file name.
  EXPECT_EQ(STDGlobeInfo()->GetLangPath() + L"Quennit\\", QnGlobeInfo()->m_Language.m_sLangPath);
  const DWORD attributes = GetFileAttributesW(QnGlobeInfo()->m_Language.m_sLangPath);
  // INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory test on its own, so it
  // is ruled out first.
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(STDGlobeInfo()->GetLocaPath() + L"Quennit.ini", QnGlobeInfo()->GetSettFile());

  ASSERT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kUnloadAppMsg, this));
  // The command table can still be asked for after the unload; only the registrations are gone,
  // and its names serve to look for leftovers.
  commands = QuennitCommands(count);
  for (int i = 0; i < count; i++)
    EXPECT_EQ(nullptr, acedRegCmds->lookupCmd(commands[i].name)) << std::wstring(commands[i].name);
  EXPECT_EQ(nullptr, QuennitDoubleClick());
  // The class descriptor outlives the module's run, so the handler has to be detached from it and
  // not just forgotten.
  EXPECT_EQ(nullptr, scriptClass->queryX(AcDbDoubleClickEdit::desc()));
  // The framework's entry answers again; the others are gone.
  ASSERT_TRUE(Call(L"QN_AcadDistance", {L""}));
  EXPECT_EQ(std::vector<std::wstring>{L"framework"}, Answers());
  EXPECT_FALSE(STDGlobeInfo()->HasFunction(L"QN_AcadSelPoint"));
  EXPECT_FALSE(STDGlobeInfo()->HasFunction(L"QN_scriptEdit"));

  // Started again, everything comes back.
  ASSERT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kInitAppMsg, this));
  // A second start in the same process must find nothing in its way from the first, so one
  // command, the handler and one function are sampled.
  EXPECT_NE(nullptr, acedRegCmds->lookupCmd(L"QNF"));
  EXPECT_EQ(QuennitDoubleClick(), scriptClass->queryX(AcDbDoubleClickEdit::desc()));
  EXPECT_TRUE(STDGlobeInfo()->HasFunction(L"QN_AcadText"));
  acrxEntryPoint(AcRx::kUnloadAppMsg, this);
  // By now the module's entry of this name is gone, so this removes the test's own function.
  STDGlobeInfo()->DelFunction(L"QN_AcadDistance", 0);
  STDGlobeInfo()->SetRootPath(savedRoot);
}

namespace {
// Stand-in frames that log what happens to their windows.
std::vector<std::wstring> g_frameLog;
// Puts a log in front of a real frame class. All instances write to the one g_frameLog, so the
// entries give the order between two frames and not only within one.
template <class Base>
class LoggedFrame : public Base {
 public:
  explicit LoggedFrame(const wchar_t* name) : m_name(name) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Each message is logged before the base class handles it. For WM_SHOWWINDOW a nonzero wParam
    // means the window is being shown and zero that it is being hidden.
    if (message == WM_SHOWWINDOW) g_frameLog.push_back(m_name + (wParam ? L" shown" : L" hidden"));
    if (message == WM_DESTROY) g_frameLog.push_back(m_name + L" destroyed");
    return Base::WindowProc(message, wParam, lParam);
  }
  // The frames normally delete themselves with their window. These stand on the stack, so that
  // step has to be left out.
  void PostNcDestroy() override {}  // the test owns the object
  std::wstring m_name;
};
}  // namespace

// Calls Close directly with both frames in place, so the destroy messages show the order and the
// null pointers show that neither frame is kept.
TEST_F(QuennitStarted, UnloadDestroysTheScriptFrameFirstThenTheParameterFrame) {
  LoggedFrame<CFrmScript2ACAD> script(L"script");
  LoggedFrame<CFrmParam2ACAD> param(L"param");
  ASSERT_TRUE(script.Create(nullptr, L"script"));
  ASSERT_TRUE(param.Create(nullptr, L"param"));
  QnGlobeInfo()->m_pFrameScript = &script;
  QnGlobeInfo()->m_pFrameParam = &param;
  // Creating the windows may log messages too; clearing here leaves only what Close causes.
  g_frameLog.clear();
  QnGlobeInfo()->Close();
  EXPECT_EQ((std::vector<std::wstring>{L"script destroyed", L"param destroyed"}), g_frameLog);
  EXPECT_EQ(nullptr, QnGlobeInfo()->m_pFrameScript);
  EXPECT_EQ(nullptr, QnGlobeInfo()->m_pFrameParam);
  // Close took the names out; start them again for the fixture's unload.
  QnGlobeInfo()->Init();
}

// Covers both frames, a single frame, and a function that must not hide them. Hiding runs script
// then parameter, and showing runs in the opposite order.
TEST_F(QuennitStarted, CadInputFramesAreHiddenScriptFirstAndShownScriptLast) {
  LoggedFrame<CFrmScript2ACAD> script(L"script");
  LoggedFrame<CFrmParam2ACAD> param(L"param");
  ASSERT_TRUE(script.Create(nullptr, L"script"));
  ASSERT_TRUE(param.Create(nullptr, L"param"));
  QnGlobeInfo()->m_pFrameScript = &script;
  QnGlobeInfo()->m_pFrameParam = &param;
  // Both windows must be visible first, since Windows sends WM_SHOWWINDOW only when the visibility
  // changes.
  script.ShowWindow(SW_SHOW);
  param.ShowWindow(SW_SHOW);
  const std::vector<std::wstring> round = {L"script hidden", L"param hidden", L"param shown", L"script shown"};
  // One round gives a point and the other cancels. The log must be the same, or a cancelled pick
  // would leave the user without the frames.
  for (const auto& typed : std::vector<std::vector<std::wstring>>{{L"1,2"}, {L"ESC"}}) {
    g_frameLog.clear();
    {
      TypedInput in(typed);
      ASSERT_TRUE(Call(L"QN_AcadSelPoint", {L""}));
    }
    // Shown again whether or not the user answered.
    EXPECT_EQ(round, g_frameLog) << std::wstring(typed[0]);
  }
  // Only one frame: only it is hidden and shown.
  QnGlobeInfo()->m_pFrameScript = nullptr;
  g_frameLog.clear();
  {
    // The angle needs two points, yet the frame is hidden once before the first and shown once
    // after the second, not around each point.
    TypedInput in({L"0,0", L"1,0"});
    ASSERT_TRUE(Call(L"QN_AcadAngle", {L""}));
  }
  EXPECT_EQ((std::vector<std::wstring>{L"param hidden", L"param shown"}), g_frameLog);
  // The selection import leaves the frames alone.
  QnGlobeInfo()->m_pFrameScript = &script;
  g_frameLog.clear();
  ASSERT_TRUE(Call(L"QN_scriptEdit", {L"", L""}));
  EXPECT_TRUE(g_frameLog.empty());
  // The pointers are cleared before the windows are destroyed, so the fixture's unload doesn't
  // reach frames that live on this test's stack.
  QnGlobeInfo()->m_pFrameScript = nullptr;
  QnGlobeInfo()->m_pFrameParam = nullptr;
  script.DestroyWindow();
  param.DestroyWindow();
}

// Follows the settings file from absent to written: reading falls back on the defaults table and
// must not create the file, and the first write does.
TEST_F(QuennitStarted, SettingsReadTheirDefaultsUntilTheFirstWriteMakesTheFile) {
  CQnGlobeInfo* g = QnGlobeInfo();
  const CString file = g->GetSettFile();
  ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file)) << "made at start";
  int count = 0;
  const QnSetting* settings = QnSettings(count);
  std::vector<std::wstring> keys;
  for (int i = 0; i < count; i++) {
    keys.push_back(std::wstring(settings[i].section) + L"." + settings[i].key);
    // The file doesn't exist at this point, so each value can only come from the table itself.
    EXPECT_EQ(CString(settings[i].defaultValue), g->GetSetting(settings[i].section, settings[i].key)) << i;
  }
  EXPECT_EQ((std::vector<std::wstring>{L"QN_RUN.sQnfFile", L"QN_RUN.sTxtFile", L"QN_OPEN.sQnfFile",
                                       L"QN_MODIFY.sQnfFile", L"QN_CODE.sPtBase", L"QN_MENU.MENUFILE"}),
            keys);
  EXPECT_EQ(CString(L"0,0,0"), g->GetSetting(L"QN_CODE", L"sPtBase"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file)) << "made by a read";
  g->SetSetting(L"QN_OPEN", L"sQnfFile", L"C:\\s\\a.qnf");
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file));
  EXPECT_EQ(CString(L"C:\\s\\a.qnf"), g->GetSetting(L"QN_OPEN", L"sQnfFile"));
  // The file now exists but holds no such key, so the default must still be found key by key and
  // not just when the file is absent.
  EXPECT_EQ(CString(L"0,0,0"), g->GetSetting(L"QN_CODE", L"sPtBase"));
  g->SetSetting(L"QN_CODE", L"sPtBase", L"1,2,3");
  EXPECT_EQ(CString(L"1,2,3"), g->GetSetting(L"QN_CODE", L"sPtBase"));
  // Section and key names without case, as the profile functions take them.
  EXPECT_EQ(CString(L"1,2,3"), g->GetSetting(L"qn_code", L"SPTBASE"));
}

TEST_F(QuennitStarted, DoubleClickOnAScriptEntityReachesTheHandler) {
  AcDbObjectId id = addToModel(db, new AcDbJScript3D);
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, id, AcDb::kForRead));
  // The handler is attached to the class, and an entity of that class has to find it through its
  // own queryX.
  EXPECT_EQ(QuennitDoubleClick(), ent->queryX(AcDbDoubleClickEdit::desc()));
  // The entity is closed before the command runs, so the handler is free to open it itself.
  ent->close();
  const std::wstring handle = id.handle().toString().c_str();
  TypedInput in({});
  // The host's double-click is driven by the entity's handle. Besides the return code, the host's
  // last error must be empty.
  EXPECT_EQ(RTNORM, acedRunCommandLine(L"DBLCLICK " + handle));
  EXPECT_EQ(std::wstring(), std::wstring(acedHostLastError()));
}
