// Message maps on plain command targets (documents and the like): commands,
// updates and ranges routed through OnCmdMsg along the base maps.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The view ids must stay contiguous, as one range entry covers 40010 to 40014. ID_UNKNOWN appears
// in no map below.
enum : UINT {
  ID_DOC_SAVE = 40001,
  ID_DOC_CLOSE = 40002,
  ID_DOC_EXPORT = 40003,
  ID_VIEW_FIRST = 40010,
  ID_VIEW_LAST = 40014,
  ID_DOC_PRINT = 40020,
  ID_UNKNOWN = 40099,
};

// Records what the handlers saw; Enable/SetCheck are not applied anywhere.
class CRecordCmdUI : public CCmdUI {
 public:
  // -1 stands for "no handler spoke", which a plain flag could not tell from a handler that said
  // no.
  int m_enabled = -1;
  int m_checked = -1;
  void Enable(BOOL bOn) override {
    m_enabled = bOn ? 1 : 0;
    // DoUpdate looks at this flag before applying its default. Left unset, a handler that disables
    // would be overruled, since a handler for the command exists.
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int nCheck) override { m_checked = nCheck; }
  void SetRadio(BOOL bOn) override { m_checked = bOn ? 1 : 0; }
  void SetText(LPCTSTR) override {}
};

// Each command handler logs its class and command, so a test can read from m_log which map entry
// ran and in what order.
class CBaseDoc : public CCmdTarget {
 public:
  std::vector<std::wstring> m_log;
  BOOL m_canSave = TRUE;

  afx_msg void OnSave() { m_log.push_back(L"base:save"); }
  afx_msg void OnClose() { m_log.push_back(L"base:close"); }
  afx_msg void OnUpdateSave(CCmdUI* ui) { ui->Enable(m_canSave); }
  // Logs the offset in the range: ID_VIEW_LAST gives 40014 - 40010, "base:view4".
  afx_msg void OnView(UINT nID) { m_log.push_back(L"base:view" + std::to_wstring(nID - ID_VIEW_FIRST)); }
  afx_msg BOOL OnExport(UINT) {
    m_log.push_back(L"base:export");
    return FALSE;  // lets the command go on to other targets
  }

  DECLARE_MESSAGE_MAP()
};

// ID_DOC_CLOSE has a command entry but no update entry; the tests for missing update handlers
// depend on that.
BEGIN_MESSAGE_MAP(CBaseDoc, CCmdTarget)
  ON_COMMAND(ID_DOC_SAVE, &CBaseDoc::OnSave)
  ON_COMMAND(ID_DOC_CLOSE, &CBaseDoc::OnClose)
  ON_UPDATE_COMMAND_UI(ID_DOC_SAVE, &CBaseDoc::OnUpdateSave)
  ON_COMMAND_RANGE(ID_VIEW_FIRST, ID_VIEW_LAST, &CBaseDoc::OnView)
  ON_COMMAND_EX(ID_DOC_EXPORT, &CBaseDoc::OnExport)
END_MESSAGE_MAP()

class CDrawingDoc : public CBaseDoc {
 public:
  // Not virtual: this hides the base handler, and which of the two runs is decided by the map
  // lookup, not by C++ dispatch.
  afx_msg void OnClose() { m_log.push_back(L"drawing:close"); }
  afx_msg void OnPrint() { m_log.push_back(L"drawing:print"); }
  afx_msg void OnUpdatePrint(CCmdUI* ui) { ui->SetCheck(1); }

  DECLARE_MESSAGE_MAP()
};

// ID_DOC_CLOSE is listed in both maps, so this one has to be searched before the base map. The ids
// absent here, such as ID_DOC_SAVE, fall through to CBaseDoc.
BEGIN_MESSAGE_MAP(CDrawingDoc, CBaseDoc)
  ON_COMMAND(ID_DOC_CLOSE, &CDrawingDoc::OnClose)
  ON_COMMAND(ID_DOC_PRINT, &CDrawingDoc::OnPrint)
  ON_UPDATE_COMMAND_UI(ID_DOC_PRINT, &CDrawingDoc::OnUpdatePrint)
END_MESSAGE_MAP()

TEST(CmdTarget, OwnMapTakesCommandsAndUpdates) {
  CBaseDoc doc;
  CCmdTarget* target = &doc;
  EXPECT_TRUE(target->OnCmdMsg(ID_DOC_SAVE, CN_COMMAND, nullptr, nullptr));
  EXPECT_TRUE(target->OnCmdMsg(ID_VIEW_LAST, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(doc.m_log, (std::vector<std::wstring>{L"base:save", L"base:view4"}));

  for (BOOL can : {TRUE, FALSE}) {
    doc.m_canSave = can;
    CRecordCmdUI ui;
    ui.m_nID = ID_DOC_SAVE;
    // For an update code the extra argument carries the CCmdUI, which OnCmdMsg hands to the update
    // handler.
    EXPECT_TRUE(target->OnCmdMsg(ID_DOC_SAVE, (int)CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.m_enabled, can ? 1 : 0);
  }
}

TEST(CmdTarget, UnknownIdsAndCodesAreNotHandled) {
  CDrawingDoc doc;
  CCmdTarget* target = &doc;
  CRecordCmdUI ui;
  ui.m_nID = ID_UNKNOWN;
  // One row for each way to miss: the id is unknown, lies one step outside the range, or is known
  // under another code.
  struct Case {
    UINT id;
    int code;
    void* extra;
  } cases[] = {
      {ID_UNKNOWN, CN_COMMAND, nullptr},
      {ID_VIEW_FIRST - 1, CN_COMMAND, nullptr},  // just outside the range
      {ID_VIEW_LAST + 1, CN_COMMAND, nullptr},
      {ID_UNKNOWN, (int)CN_UPDATE_COMMAND_UI, &ui},
      {ID_DOC_CLOSE, (int)CN_UPDATE_COMMAND_UI, &ui},  // a command without an update handler
      {ID_DOC_SAVE, EN_CHANGE, nullptr},  // a control notification is not the command
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(target->OnCmdMsg(c.id, c.code, c.extra, nullptr)) << c.id << " " << c.code;
  }
  EXPECT_TRUE(doc.m_log.empty());
  // Two rows passed this same object, so -1 shows that neither reached an Enable call.
  EXPECT_EQ(ui.m_enabled, -1);

  // The root class has no entries of its own, so even a familiar id goes unhandled.
  CCmdTarget plain;
  EXPECT_FALSE(plain.OnCmdMsg(ID_DOC_SAVE, CN_COMMAND, nullptr, nullptr));
}

TEST(CmdTarget, DerivedMapInheritsAndOverridesBaseEntries) {
  CDrawingDoc doc;
  CCmdTarget* target = &doc;
  EXPECT_TRUE(target->OnCmdMsg(ID_DOC_SAVE, CN_COMMAND, nullptr, nullptr));
  EXPECT_TRUE(target->OnCmdMsg(ID_DOC_CLOSE, CN_COMMAND, nullptr, nullptr));  // own entry first
  EXPECT_TRUE(target->OnCmdMsg(ID_DOC_PRINT, CN_COMMAND, nullptr, nullptr));
  EXPECT_TRUE(target->OnCmdMsg(ID_VIEW_FIRST + 2, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(doc.m_log,
            (std::vector<std::wstring>{L"base:save", L"drawing:close", L"drawing:print", L"base:view2"}));

  CRecordCmdUI save, print;
  save.m_nID = ID_DOC_SAVE;
  print.m_nID = ID_DOC_PRINT;
  doc.m_canSave = FALSE;
  EXPECT_TRUE(target->OnCmdMsg(ID_DOC_SAVE, (int)CN_UPDATE_COMMAND_UI, &save, nullptr));
  EXPECT_TRUE(target->OnCmdMsg(ID_DOC_PRINT, (int)CN_UPDATE_COMMAND_UI, &print, nullptr));
  EXPECT_EQ(save.m_enabled, 0);
  EXPECT_EQ(print.m_checked, 1);

  // a base object knows nothing of the derived entries
  CBaseDoc base;
  EXPECT_FALSE(base.OnCmdMsg(ID_DOC_PRINT, CN_COMMAND, nullptr, nullptr));
}

TEST(CmdTarget, HandlerProbeFindsTargetWithoutCalling) {
  CDrawingDoc doc;
  // Passing this structure turns the call into a question: the target that would handle the
  // command is stored in pTarget and the handler is not run, hence the empty log at the end.
  AFX_CMDHANDLERINFO info{nullptr};
  EXPECT_TRUE(doc.OnCmdMsg(ID_DOC_SAVE, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &doc);
  AFX_CMDHANDLERINFO none{nullptr};
  EXPECT_FALSE(doc.OnCmdMsg(ID_UNKNOWN, CN_COMMAND, nullptr, &none));
  EXPECT_EQ(none.pTarget, nullptr);
  EXPECT_TRUE(doc.m_log.empty());
}

TEST(CmdTarget, CommandExAnswersForItself) {
  CBaseDoc doc;
  // The handler did run, as the log shows, but its FALSE becomes the result, so a caller would go
  // on to try other targets.
  EXPECT_FALSE(doc.OnCmdMsg(ID_DOC_EXPORT, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(doc.m_log, (std::vector<std::wstring>{L"base:export"}));
}

TEST(CmdTarget, DoUpdateRoutesThroughTheTargetsMap) {
  CDrawingDoc doc;
  doc.m_canSave = FALSE;
  CRecordCmdUI save;
  save.m_nID = ID_DOC_SAVE;
  EXPECT_TRUE(save.DoUpdate(&doc, TRUE));
  EXPECT_EQ(save.m_enabled, 0);  // the handler's answer, not the default

  // a command without an update handler is enabled because a handler exists
  CRecordCmdUI close;
  close.m_nID = ID_DOC_CLOSE;
  // FALSE says no update handler answered. DoUpdate then probes for a command handler, finds
  // OnClose and enables the item.
  EXPECT_FALSE(close.DoUpdate(&doc, TRUE));
  EXPECT_EQ(close.m_enabled, 1);

  CRecordCmdUI unknown;
  unknown.m_nID = ID_UNKNOWN;
  EXPECT_FALSE(unknown.DoUpdate(&doc, TRUE));
  // No command handler either, and TRUE as the second argument asks for the item to be disabled in
  // that case.
  EXPECT_EQ(unknown.m_enabled, 0);
  EXPECT_TRUE(doc.m_log.empty());
}

// A router registered for one object still decides for it; other targets
// answer through their own maps.
CCmdTarget* g_routed = nullptr;
// Counts the calls the router took on, not those it declined.
int g_routerCalls = 0;
// Two answers: the return value says whether the router decides for this object at all, and
// pHandled receives the decision.
BOOL RouteOne(CCmdTarget* p, UINT nID, int, void*, AFX_CMDHANDLERINFO*, BOOL* pHandled) {
  // With g_routed null the router declines every target, so it does no harm while it stays
  // registered between tests.
  if (!g_routed || p != g_routed) return FALSE;
  ++g_routerCalls;
  *pHandled = nID == ID_DOC_PRINT;
  return TRUE;
}

TEST(CmdTarget, RegisteredRouterStillDecidesForItsTargets) {
  ZkRegisterCmdRouter(&RouteOne);
  CBaseDoc routed, other;
  g_routed = &routed;
  g_routerCalls = 0;
  EXPECT_TRUE(ZkTargetOnCmdMsg(&routed, ID_DOC_PRINT, CN_COMMAND, nullptr, nullptr));
  // CBaseDoc has an entry for this id, yet the router's "not handled" stands and the map is not
  // consulted: the log stays empty.
  EXPECT_FALSE(ZkTargetOnCmdMsg(&routed, ID_DOC_SAVE, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(g_routerCalls, 2);
  EXPECT_TRUE(routed.m_log.empty());

  EXPECT_TRUE(ZkTargetOnCmdMsg(&other, ID_DOC_SAVE, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(ZkTargetOnCmdMsg(&other, ID_DOC_PRINT, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(other.m_log, (std::vector<std::wstring>{L"base:save"}));
  // Still 2: for the other object the router returned before counting.
  EXPECT_EQ(g_routerCalls, 2);
  EXPECT_FALSE(ZkTargetOnCmdMsg(nullptr, ID_DOC_SAVE, CN_COMMAND, nullptr, nullptr));
  // The router is not unregistered, and routed is about to go out of scope; clearing the pointer
  // makes the router decline from here on.
  g_routed = nullptr;
}

}  // namespace
