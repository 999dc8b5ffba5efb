// The core module's records of the open drawings, its reactors and the
// entity tips of the cursor monitor, in the test's own process.
#include <afxwin.h>
#include <wndzk.h>

#include <string>
#include <vector>

#include "AcDwgSet.h"
#include "AcEntAdd.h"
#include "AcOpr.h"
#include "BillRecord.h"
#include "DlgTabPanel.h"
#include "JScript.h"
#include "JVariable.h"
#include "StringOpr.h"
#include "ZkDocData.h"
#include "dbblkref.h"
#include "dbdict.h"
#include "dbwipe.h"
#include "toolbar_support.h"

namespace {

// Leads every tip the monitor adds, even when no entity is under the cursor.
const wchar_t kHeader[] = L"\t\t\t[Zarnek Zarnek软件]";


AcDbObjectId Line(AcDbDatabase* db, double x0, double y0, double x1, double y1) {
  return addToModel(db, new AcDbLine(P(x0, y0), P(x1, y1)));
}

// Builds a script holding just these variables and returns it in the hex form that ScriptGroup
// stores. Name and caption are the same, so a tip's label reads alike whichever of the two it is
// taken from.
CString ScriptText(std::vector<std::pair<const wchar_t*, const wchar_t*>> vars) {
  JScript script;
  for (auto& v : vars) {
    JVariable var;
    var.m_sName = v.first;
    var.m_sCaption = v.first;
    var.SetValue(v.second);
    script.m_aVariable.Add(var);
  }
  CString hex;
  script.SaveString(hex, 0);
  return hex;
}

class DocShell : public ToolBarTest {
protected:
  // The tip the module's monitor gives for these entities, with the host's
  // own tip; append receives whether it is added.
  std::wstring Tip(const std::vector<AcDbObjectId>& ids, bool& append, const wchar_t* hostTip = L"") {
    AcDbObjectIdArray array;
    for (const AcDbObjectId& id : ids) array.append(id);
    append = false;
    ACHAR* extra = nullptr;
    EXPECT_EQ(Acad::eOk, monitor.monitorInputPoint(append, extra, curDoc(), true, P(0, 0), P(0, 0), array, hostTip));
    // Text counts only when the monitor also asks for it to be added. The flag stays with the
    // caller, who can then tell a refused tip from an empty one.
    return append && extra ? std::wstring(extra) : std::wstring();
  }
  std::wstring Tip(const std::vector<AcDbObjectId>& ids) {
    bool append = false;
    return Tip(ids, append);
  }
  // A group of the entities tagged as drawn by a script with this text.
  AcDbObjectId ScriptGroup(const std::vector<AcDbObjectId>& ids, const wchar_t* name, const CString& script) {
    // Two entries in the group's extension dictionary mark it as script-drawn: the script's path
    // and its saved text. The variables in a tip come from the text, so a text that does not parse
    // still leaves a valid group.
    AcDbObjectIdArray members;
    for (const AcDbObjectId& id : ids) members.append(id);
    AcDbObjectId group = CAcEntAdd::AddGroup(members, db, name);
    EXPECT_FALSE(group.isNull());
    EXPECT_EQ(1, CAcOpr::SetXDict(group, L"QuennitXDictRunPath", CString(L"C:\\s\\a.qnf")));
    EXPECT_EQ(1, CAcOpr::SetXDict(group, L"QuennitXDict", script));
    return group;
  }
  // Tip calls this monitor directly, without the host's cursor. It lives as long as the fixture,
  // so the entity it has highlighted carries over from one Tip call to the next within a test.
  CViewIPM monitor{false, nullptr};
};

TEST_F(DocShell, ARecordIsMadeOnFirstUseAndGoesWithItsDrawing) {
  Start();
  ZarnekDataManager<CZkDocData>* manager = PravikDocManager();
  AcApDocument* first = curDoc();
  // Asked before PravikDocData, because that call makes the record and would hide whether one
  // existed already.
  EXPECT_EQ(0, manager->HasData(first));
  CZkDocData* data = PravikDocData();
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(0, data->m_bAttViewTip);
  EXPECT_EQ(0, data->m_bAttViewDlg);
  EXPECT_EQ(nullptr, data->m_pIPM);
  EXPECT_EQ(data, manager->docData(first));
  PravikGlobeInfo()->SetAttViewTip(1);
  PravikGlobeInfo()->SetAttViewDlg(1);
  PravikGlobeInfo()->ToolTipViewON();
  ASSERT_NE(nullptr, data->m_pIPM);
  EXPECT_EQ(1, first->inputPointManager()->monitorCount());

  // Another drawing has a record of its own.
  acDocManager->appContextNewDocument(L"");
  AcApDocument* second = curDoc();
  ASSERT_NE(first, second);
  EXPECT_EQ(0, PravikGlobeInfo()->GetAttViewTip());
  EXPECT_EQ(0, PravikGlobeInfo()->GetAttViewDlg());
  // Going back to the first drawing finds its flag still set, although the second, current until
  // now, reported 0: the getters read the current drawing's record.
  acDocManager->setCurDocument(first, AcAp::kNone, true);
  EXPECT_EQ(1, PravikGlobeInfo()->GetAttViewTip());

  // Closing the first takes its record and its monitor.
  acDocManager->closeDocument(first);
  EXPECT_EQ(0, manager->HasData(first));
  // The second drawing may or may not have a record by now. The short circuit gives 0 when there
  // is none and looks at the flag only when there is one.
  EXPECT_EQ(0, manager->HasData(second) && manager->docData(second)->m_bAttViewTip);
  EXPECT_EQ(0, PravikGlobeInfo()->GetAttViewTip());
}

TEST_F(DocShell, AMonitorOfAnotherDrawingIsKeptInThatDrawingsRecord) {
  Start();
  AcApDocument* first = curDoc();
  acDocManager->appContextNewDocument(L"");
  AcApDocument* second = curDoc();
  // The second drawing is current here, so finding the monitor in the first one's record proves
  // that the document passed in decides, not the current one. The test does not delete the
  // pointer, since the record takes it over.
  CViewIPM* monitor = new CViewIPM(true, first);
  EXPECT_EQ(monitor, PravikDocData(first)->m_pIPM);
  EXPECT_EQ(nullptr, PravikDocData(second)->m_pIPM);
  EXPECT_EQ(1, first->inputPointManager()->monitorCount());
  // The drawing's end deletes it and leaves no monitor behind.
  acDocManager->closeDocument(first);
  EXPECT_EQ(0, PravikDocManager()->HasData(first));
  EXPECT_EQ(0, second->inputPointManager()->monitorCount());
}

TEST_F(DocShell, TipsOfLinesBlockReferencesAndScriptGroups) {
  Start();
  PravikGlobeInfo()->SetAttViewTip(1);
  const AcDbObjectId line = Line(db, 0, 0, 10, 0);
  const std::wstring lineTip = std::wstring(L"\n  AcDbLine") + L" <图层: 0 Continuous>";

  // A block reference with its bill attributes in record order.
  AcDbObjectId block = blockOf(db, L"阀门", {new AcDbLine(P(0, 0), P(1, 1))});
  AcDbBlockReference* ref = new AcDbBlockReference(P(5, 5), block);
  const AcDbObjectId refId = addToModel(db, ref);
  BillRecord bill;
  BillItem model(L"型号", L"DN100", L""), count(L"数量", L"2", L"");
  bill.Add(model);
  bill.Add(count);
  ASSERT_EQ(1, CAcOpr::SetXdata(bill, refId));
  const std::wstring refTip = std::wstring(L"\n  AcDbBlockReference <图层: 0 Continuous>") + L"\n  型号:DN100\n  数量:2";

  // Two scripts of two groups, one of them under the cursor twice.
  const AcDbObjectId a1 = Line(db, 0, 1, 1, 1), a2 = Line(db, 0, 2, 1, 2), b1 = Line(db, 0, 3, 1, 3);
  ScriptGroup({a1, a2}, L"S1", ScriptText({{L"长", L"10"}, {L"宽", L"20"}}));
  ScriptGroup({b1}, L"S2", ScriptText({{L"高", L"3"}}));
  const std::wstring varsA = L"\n  长:10\n  宽:20", varsB = L"\n  高:3";
  const std::wstring memberTip = lineTip;

  // A script that does not read adds nothing and fails nothing.
  const AcDbObjectId d1 = Line(db, 0, 4, 1, 4);
  ScriptGroup({d1}, L"S3", CString(L"0A0B0Cnot a script"));

  // Each entity adds its own line, but a group's variables follow only the first of its members
  // met. For {a1, a2, b1} that gives a1's line with 长 and 宽, a2's line alone, then b1's line with
  // 高. In {a2, line, a1} the variables follow a2, so the order under the cursor decides, not the
  // order in the group.
  struct Case {
    std::vector<AcDbObjectId> ids;
    std::wstring tip;
  } cases[] = {
      {{line}, kHeader + lineTip},
      {{}, kHeader},
      {{refId}, kHeader + refTip},
      {{a1, a2, b1}, kHeader + memberTip + varsA + memberTip + memberTip + varsB},
      {{a2, line, a1}, kHeader + memberTip + varsA + lineTip + memberTip},
      {{d1}, kHeader + memberTip},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) EXPECT_EQ(cases[i].tip, Tip(cases[i].ids)) << "case " << i;

  // With the host's own tip shown, none of the module's is added.
  bool append = true;
  EXPECT_EQ(L"", Tip({line}, append, L"端点"));
  EXPECT_FALSE(append);
  // With tips off, nothing is said either way.
  PravikGlobeInfo()->SetAttViewTip(0);
  append = true;
  EXPECT_EQ(L"", Tip({line}, append));
  EXPECT_FALSE(append);
}

TEST_F(DocShell, TheFirstEntityIsHighlightedAndTheLastOneLetGo) {
  Start();
  PravikGlobeInfo()->SetAttViewTip(1);
  const AcDbObjectId a = Line(db, 0, 0, 10, 0), b = Line(db, 0, 5, 10, 5);
  // In the log, mode 3 highlights and mode 4 takes the highlight away. {a, b} highlights a alone;
  // {a} changes nothing, so nothing is logged; {b, a} lets a go before highlighting b; the empty
  // set lets b go, and a second empty set has nothing left to release.
  struct Step {
    std::vector<AcDbObjectId> under;
    std::vector<std::pair<AcDbObjectId, int>> log;
  } steps[] = {
      {{a, b}, {{a, 3}}},
      {{a}, {}},
      {{b, a}, {{a, 4}, {b, 3}}},
      {{}, {{b, 4}}},
      {{}, {}},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
    // Emptied before each call so that the comparison sees this step's redraws alone, in the order
    // they were made.
    acedHostRedrawLog().clear();
    Tip(steps[i].under);
    std::vector<std::pair<AcDbObjectId, int>> got;
    for (const AcEdRedrawRecord& r : acedHostRedrawLog()) got.push_back({r.id, r.mode});
    EXPECT_EQ(steps[i].log, got) << "step " << i;
  }
  // Tips switched off let the highlighted entity go too.
  Tip({a});
  acedHostRedrawLog().clear();
  PravikGlobeInfo()->SetAttViewTip(0);
  Tip({a});
  ASSERT_EQ(1u, acedHostRedrawLog().size());
  EXPECT_EQ(4, acedHostRedrawLog()[0].mode);
}

TEST_F(DocShell, TheMonitorAnswersTheHostsCursor) {
  Start();
  Line(db, 0, 0, 10, 0);
  PravikGlobeInfo()->SetAttViewTip(1);
  PravikGlobeInfo()->ToolTipViewON();
  // Switching on twice must not register a second monitor, or the host would add the tip twice.
  PravikGlobeInfo()->ToolTipViewON();
  EXPECT_EQ(1, curDoc()->inputPointManager()->monitorCount());
  // This goes through the host's own input point manager, unlike Tip: (5, 0) lies in the middle of
  // the line, so the host has to find the entity itself.
  const std::wstring tip = curDoc()->inputPointManager()->tell(curDoc(), P(5, 0));
  EXPECT_EQ(std::wstring(kHeader) + L"\n  AcDbLine <图层: 0 Continuous>", tip);
  PravikGlobeInfo()->ToolTipViewOFF();
  EXPECT_EQ(nullptr, PravikDocData()->m_pIPM);
  EXPECT_EQ(0, curDoc()->inputPointManager()->monitorCount());
  EXPECT_EQ(L"", curDoc()->inputPointManager()->tell(curDoc(), P(5, 0)));
}

TEST_F(DocShell, PickstyleAndWipeoutSettingsMoveThePanelsToggles) {
  Start();
  // The panel is opened first because its toggles are what the setting changes are expected to
  // move.
  PravikGlobeInfo()->OpenPrjPanel();
  CDlgTabPanel* panel = PravikTabPanel();
  ASSERT_NE(nullptr, panel);
  struct Case {
    int pick, on;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {0, 0}};
  // The group toggle follows the lowest bit of PICKSTYLE: 1 and 3 have it, 0 and 2 do not. The
  // sequence crosses between on and off in both directions, so a toggle that only ever switched on
  // would fail at 2.
  for (const Case& c : cases) {
    ASSERT_EQ(RTNORM, CAcOpr::SetVar(L"PICKSTYLE", c.pick));
    EXPECT_EQ(c.on, panel->m_btnGroup.GetCheck()) << c.pick;
    EXPECT_EQ(c.on ? L"AutoCAD编组选择打开，点击取消编组选择！(Ctrl + Shift + A)"
                   : L"AutoCAD编组选择关闭，点击使用编组选择！(Ctrl + Shift + A)",
              std::wstring(panel->m_btnGroup.GetTooltipText().GetString()));
  }

  // The drawing's wipeout settings object, changed as WIPEOUT changes it.
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(Acad::eOk, db->getNamedObjectsDictionary(nod, AcDb::kForWrite));
  AcDbObjectId varsId;
  AcDbWipeoutVariables* vars = new AcDbWipeoutVariables;
  ASSERT_EQ(Acad::eOk, nod->setAt(L"ACAD_WIPEOUT_VARS", vars, varsId));
  // Both objects are closed before the loop, since the settings object could not be opened for
  // write again while still open here.
  vars->close();
  nod->close();
  for (int frame : {0, 1, 0}) {
    AcDbWipeoutVariables* v = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(v, varsId, AcDb::kForWrite));
    v->setDisplayFrame(static_cast<Adesk::Int16>(frame));
    // The toggle is read only after the close, because ObjectARX tells database reactors of a
    // modification when the object is closed.
    v->close();
    EXPECT_EQ(frame, panel->m_btnWipeout.GetCheck());
    EXPECT_EQ(frame ? L"显示AutoCAD遮挡边框，点击隐藏遮挡边框！" : L"隐藏AutoCAD遮挡边框，点击显示遮挡边框！",
              std::wstring(panel->m_btnWipeout.GetTooltipText().GetString()));
  }
}

TEST_F(DocShell, ActivatingADrawingShowsItsTipsScalesAndSettings) {
  Start();
  AcApDocument* first = curDoc();
  PravikGlobeInfo()->OpenPrjPanel();
  CDlgTabPanel* panel = PravikTabPanel();
  ASSERT_NE(nullptr, panel);
  PravikGlobeInfo()->SetAttViewTip(1);
  ASSERT_EQ(1, CAcDwgSet::SetDrawScale(50, nullptr));
  acDocManager->appContextNewDocument(L"");
  // The new drawing has its own record with tips off, so the button must drop merely because
  // another drawing became active; nobody clicked it.
  EXPECT_EQ(0, panel->m_btnDynView.GetCheck());
  CString text;
  panel->m_cbDrawScale.GetWindowText(text);
  // The expected text is worked out from the new drawing's own scale, formatted by TrimZero, so
  // the test does not depend on what the default scale is.
  EXPECT_EQ(CStringOpr::TrimZero(CAcDwgSet::GetDrawScale(nullptr), -1, 1), text);
  acDocManager->setCurDocument(first, AcAp::kNone, true);
  // Back on the first drawing, the button and the scale box must both return to what was set
  // there, tips on and 50, rather than keep the second drawing's values.
  EXPECT_EQ(1, panel->m_btnDynView.GetCheck());
  panel->m_cbDrawScale.GetWindowText(text);
  EXPECT_EQ(L"50", std::wstring(text.GetString()));
}

}  // namespace
