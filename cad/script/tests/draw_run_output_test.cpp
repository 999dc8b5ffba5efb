// Drawing a script's output: plain entities grouped and tagged, one script
// entity, the point-variable jig and the placement loop, answered from typed
// input; and writing an edited script back into its tag.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <set>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcOpr.h"
#include "DrawRunOutput.h"
#include "JGeometry.h"
#include "JSysVar.h"
#include "JigJScript3D.h"
#include "RunJScript.h"
#include "acedads.h"
#include "actrans.h"
#include "dbgroup.h"
#include "qn_support.h"

namespace {

// Two lines on layer "轮廓" from the script's origin.
const char kTwoLines[] =
    "action 绘制\n"
    "line(point(0, 0), point(10, 0), \"轮廓\", 1);\n"
    "line(point(0, 0), point(0, 5), \"轮廓\", 1);\n";

struct Flags {
  int dragDraw, entityDraw, dragEnd;
};

class DrawOutput : public QnDrawing {
protected:
  // The output of a run of the script with the action's flags (an entity
  // drawing action is not run: the script entity runs it).
  CRunJScriptOut output(JScript script, Flags f, const wchar_t* path = L"C:\\qn\\two.qnf") {
    JAction& a = script.m_aAction.ElementAt(script.m_nCurAct);
    a.m_bDragDraw = f.dragDraw;
    a.m_bEntityDraw = f.entityDraw;
    a.m_bDragEnd = f.dragEnd;
    script.m_sFilePath = path;
    CRunJScriptOut out(script);
    out.m_sScriptPath = path;
    if (!f.entityDraw) {
      EXPECT_EQ(1, CRunJScript::ExecuteScript(script, out)) << u8(out.m_sError);
    }
    return out;
  }
  // "x1,y1 x2,y2" of every line in model space, sorted.
  std::multiset<std::string> lines() {
    std::multiset<std::string> r;
    for (AcDbObjectId id : modelIds(db)) {
      Open<AcDbLine> l(id);
      if (!l) continue;
      char text[128];
      snprintf(text, sizeof text, "%g,%g %g,%g", l->startPoint().x, l->startPoint().y, l->endPoint().x,
               l->endPoint().y);
      r.insert(text);
    }
    return r;
  }
  static CString tag(AcDbObjectId id, const wchar_t* key) {
    CString text;
    CAcOpr::GetXDict(id, key, text);
    return text;
  }
  static CString placement(AcDbObjectId id) {
    CStringArray texts;
    CAcOpr::GetXdata(id, L"QuennitXData", texts);
    return texts.GetSize() == 1 ? texts[0] : CString(L"<none>");
  }
  static AcDbObjectId groupOf(AcDbObjectId id) {
    AcDbObjectId g;
    CAcEntOpr::GetGroup(g, id, nullptr, CString());
    return g;
  }
  // The script a tag holds, read back from its hex text.
  static JScript tagged(AcDbObjectId id) {
    JScript s;
    EXPECT_EQ(1, s.ReadString(tag(id, L"QuennitXDict")));
    return s;
  }
  int groups() {
    AcDbDictionary* d = nullptr;
    if (db->getGroupDictionary(d, AcDb::kForRead) != Acad::eOk) return 0;
    int n = 0;
    AcDbDictionaryIterator* it = d->newIterator();
    for (; !it->done(); it->next()) n++;
    delete it;
    d->close();
    return n;
  }
};

}  // namespace

TEST_F(DrawOutput, AnActionWithoutFlagsDrawsTaggedEntitiesAtScriptCoordinatesGroupedAsTheSettingSays) {
  struct Case {
    const char* name;
    const wchar_t* setting;  // SYS_QN_DRAW_GROUP, nullptr: not set
    bool grouped;
  } cases[] = {{"not set", nullptr, true}, {"1", L"1", true}, {"0", L"0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setting) CJSysVar::SetVar(L"SYS_QN_DRAW_GROUP", CString(c.setting));
    CRunJScriptOut out = output(scriptFrom(kTwoLines), {0, 0, 0});
    std::wstring log;
    TypedInput in({}, &log);
    const int before = groups();
    ASSERT_EQ(1, DrawRunOutput(out, 0));
    EXPECT_EQ(std::wstring::npos, log.find(L"指定")) << ZkToUtf8(log);  // nothing asked
    std::vector<AcDbObjectId> ids = modelIds(db);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ((std::multiset<std::string>{"0,0 10,0", "0,0 0,5"}), lines());
    {
      Open<AcDbLine> first(ids[0]);
      ASSERT_TRUE(first);
      EXPECT_EQ(std::wstring(L"轮廓"), std::wstring(first->layer().kwszPtr()));
    }
    EXPECT_EQ("C:\\qn\\two.qnf", u8(tag(ids[0], L"QuennitXDictRunPath")));
    JScript back = tagged(ids[0]);
    ASSERT_EQ(1, back.m_aAction.GetSize());
    EXPECT_EQ(u8(out.m_aAction[0].m_aCode[0]), u8(back.m_aAction[0].m_aCode[0]));
    EXPECT_EQ("", u8(tag(ids[1], L"QuennitXDict")));  // the key only
    EXPECT_EQ(c.grouped, !groupOf(ids[0]).isNull());
    EXPECT_EQ(c.grouped ? before + 1 : before, groups());
    EXPECT_EQ(0, actrTransactionManager->numActiveTransactions());
    for (AcDbObjectId id : ids) CAcEntOpr::ClearEntity(id);
  }
}

TEST_F(DrawOutput, TheRunPathTagDropsOnlyTheTemporaryCopysSuffix) {
  struct Case {
    const wchar_t* path;
    const char* tagged;
  } cases[] = {
      {L"C:\\qn\\a.qnf.~~tmp", "C:\\qn\\a.qnf"},
      {L"C:\\qn\\a.qnf", "C:\\qn\\a.qnf"},
      {L"C:\\qn\\a~~tmp", "C:\\qn\\a~~tmp"},
      {L"C:\\qn\\a.tmp", "C:\\qn\\a.tmp"},
      {L".~~tmp", ""},
  };
  for (const auto& c : cases) {
    CRunJScriptOut out = output(scriptFrom(kTwoLines), {0, 0, 0}, c.path);
    AcArray<AcDbObjectId> ids;
    ids.append(addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0))));
    const AcDbObjectId key = TagDrawnEntities(out, ids, 0);
    ASSERT_EQ(ids[0], key);
    EXPECT_EQ(c.tagged, u8(tag(key, L"QuennitXDictRunPath"))) << u8(c.path);
  }
  // An empty set has no key unless it is grouped: nothing to tag.
  CRunJScriptOut out = output(scriptFrom(kTwoLines), {0, 0, 0});
  AcArray<AcDbObjectId> none;
  EXPECT_TRUE(TagDrawnEntities(out, none, 0).isNull());
}

// The placement loop: each case's answers, the lines left, and where the
// placements were written.
TEST_F(DrawOutput, DragAtTheEndPlacesTheSetOnceOrAgainAndAgain) {
  struct Case {
    const char* name;
    std::vector<std::wstring> answers;
    int result;
    std::multiset<std::string> lines;
    std::set<std::string> placements;  // "QuennitXData" of each set's key
  } cases[] = {
      {"Enter: the insertion point", {L""}, 1, {"100,50 110,50", "100,50 100,55"}, {"100,50,0"}},
      {"a picked point", {L"30,40"}, 1, {"30,40 40,40", "30,40 30,45"}, {"30,40,0"}},
      {"B: the insertion point", {L"b"}, 1, {"100,50 110,50", "100,50 100,55"}, {"100,50,0"}},
      {"ESC: nothing left", {L"ESC"}, 0, {}, {}},
      {"C, two picks, Enter",
       {L"C", L"10,0", L"20,0", L""},
       1,
       {"10,0 20,0", "10,0 10,5", "20,0 30,0", "20,0 20,5"},
       {"10,0,0", "20,0,0"}},
      {"c, a pick, B, ESC", {L"c", L"10,0", L"B", L"ESC"}, 1, {"10,0 20,0", "10,0 10,5", "100,50 110,50", "100,50 100,55"},
       {"10,0,0", "100,50,0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int groupsBefore = groups();
    CRunJScriptOut out = output(scriptFrom(kTwoLines), {0, 0, 1});
    out.m_ptInsert = JPoint3d(100, 50, 0);
    std::wstring log;
    {
      TypedInput in(c.answers, &log);
      ASSERT_EQ(c.result, DrawRunOutput(out, 0)) << ZkToUtf8(log);
      EXPECT_TRUE(in.q.empty()) << ZkToUtf8(log);
    }
    EXPECT_NE(std::wstring::npos, log.find(L"指定绘制点或[连续绘制(C)]<100,50,0>:")) << ZkToUtf8(log);
    EXPECT_EQ(c.lines, lines());
    std::set<std::string> placed;
    int keys = 0;
    for (AcDbObjectId id : modelIds(db)) {
      if (tag(id, L"QuennitXDict").IsEmpty()) continue;
      keys++;
      placed.insert(u8(placement(id)));
      EXPECT_FALSE(groupOf(id).isNull());
    }
    EXPECT_EQ(c.placements, placed);
    EXPECT_EQ(static_cast<int>(c.placements.size()), keys);
    // One group per placed set, none for a copy that was never placed.
    EXPECT_EQ(groupsBefore + static_cast<int>(c.placements.size()), groups());
    EXPECT_EQ(0, actrTransactionManager->numActiveTransactions());
    for (AcDbObjectId id : modelIds(db)) CAcEntOpr::ClearEntity(id);
  }
}

TEST_F(DrawOutput, ContinuousModeAsksWithTheInsertionPointAsItsKeyword) {
  CRunJScriptOut out = output(scriptFrom(kTwoLines), {0, 0, 1});
  out.m_ptInsert = JPoint3d(1, 2, 3);
  std::wstring log;
  TypedInput in({L"C", L""}, &log);
  // Ended before any placement: nothing placed, nothing left, as after a cancel.
  ASSERT_EQ(0, DrawRunOutput(out, 0));
  EXPECT_NE(std::wstring::npos, log.find(L"指定绘制点或[1,2,3(B)]<结束>:")) << ZkToUtf8(log);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(0, actrTransactionManager->numActiveTransactions());
}

TEST_F(DrawOutput, AnEntityDrawingActionBecomesOneScriptEntityOrNothingWhenItsRunFails) {
  CRunJScriptOut out = output(scriptFrom(kTwoLines), {0, 1, 0});
  ASSERT_EQ(1, DrawRunOutput(out, 0));
  std::vector<AcDbObjectId> ids = modelIds(db);
  ASSERT_EQ(1u, ids.size());
  {
    Open<AcDbJScript3D> e(ids[0]);
    ASSERT_TRUE(e);
    EXPECT_EQ(u8(out.m_aAction[0].m_aCode[1]), u8(e->GetScript().m_aAction[0].m_aCode[1]));
    // It ran its script itself: its two lines are cached.
    EXPECT_EQ(2, e->m_aCache1.length());
  }
  EXPECT_EQ("", u8(tag(ids[0], L"QuennitXDict")));  // it carries its script itself
  CAcEntOpr::ClearEntity(ids[0]);

  CRunJScriptOut failing = output(scriptFrom("action 绘制\nline(point(0, 0), nosuch, \"0\", 1);\n"), {0, 1, 1});
  std::wstring log;
  TypedInput in({L"0,0"}, &log);
  EXPECT_EQ(0, DrawRunOutput(failing, 0));
  EXPECT_TRUE(modelIds(db).empty());
  EXPECT_EQ(1u, in.q.size());  // nothing was dragged
  EXPECT_EQ(0, actrTransactionManager->numActiveTransactions());
}

TEST_F(DrawOutput, ActionsThatDoNotDrawAnswerZeroAndDrawNothing) {
  for (int kind : {1, 2, 3, 4, 5}) {
    CRunJScriptOut out = output(scriptFrom(kTwoLines), {0, 0, 0});
    out.m_aAction.ElementAt(0).m_nKind = kind;
    EXPECT_EQ(0, DrawRunOutput(out, 0)) << kind;
    EXPECT_TRUE(modelIds(db).empty()) << kind;
  }
}

// ---- the point-variable jig ------------------------------------------------------

TEST_F(DrawOutput, TheJigAsksOncePerPointVariableAndRunsTheScriptOnlyForChangedSamples) {
  JScript triangle = sample("triangle.txt");
  CJigJScript3D jig(triangle);
  std::wstring log;
  acedHostJigPreview().draws = 0;
  {
    TypedInput in({L"~7,7", L"~7,7", L"5,5", L"~60,0", L"100,0", L"~60,80", L"~60,80", L"50,80"}, &log);
    ASSERT_EQ(AcEdJig::kNormal, jig.doIt());
    EXPECT_TRUE(in.q.empty());
  }
  size_t prompts = 0;
  for (size_t p = log.find(L"请点放置点 <退出>"); p != std::wstring::npos; p = log.find(L"请点放置点 <退出>", p + 1)) prompts++;
  EXPECT_EQ(3u, prompts) << ZkToUtf8(log);
  ASSERT_EQ(3, jig.m_aPoints.length());
  expectPt(jig.m_aPoints[0], 5, 5);
  expectPt(jig.m_aPoints[1], 100, 0);
  expectPt(jig.m_aPoints[2], 50, 80);
  // Six samples changed (the repeated ones did not): six previews, each a run.
  EXPECT_EQ(6, acedHostJigPreview().draws);
  EXPECT_FALSE(acedHostJigPreview().primitives.empty());
  EXPECT_EQ(AcEdJig::kRubberBand, jig.specialCursorType());
  EXPECT_EQ(nullptr, jig.m_pEnt);
  resbuf last;
  ASSERT_EQ(RTNORM, acedGetVar(L"LASTPOINT", &last));
  EXPECT_DOUBLE_EQ(5, last.resval.rpoint[0]);
  EXPECT_DOUBLE_EQ(5, last.resval.rpoint[1]);
}

TEST_F(DrawOutput, APickWhereTheLastSampleWasStillPlacesItsPoint) {
  JScript triangle = sample("triangle.txt");
  CJigJScript3D jig(triangle);
  TypedInput in({L"~3,4", L"3,4", L"3,4", L"9,9"});
  ASSERT_EQ(AcEdJig::kNormal, jig.doIt());
  ASSERT_EQ(3, jig.m_aPoints.length());
  expectPt(jig.m_aPoints[0], 3, 4);
  expectPt(jig.m_aPoints[1], 3, 4);
  expectPt(jig.m_aPoints[2], 9, 9);
}

TEST_F(DrawOutput, TheJigsPointsAreDrawnOrEnterAndEscCancelEverything) {
  struct Case {
    const char* name;
    std::vector<std::wstring> answers;
    int result;
  } cases[] = {
      {"three points", {L"0,0", L"200,0", L"80,120"}, 1},
      {"Enter at the second point", {L"0,0", L""}, 0},
      {"ESC at the first point", {L"ESC"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JScript triangle = sample("triangle.txt");
    CRunJScriptOut out = output(triangle, {1, 0, 0});
    TypedInput in(c.answers);
    ASSERT_EQ(c.result, DrawRunOutput(out, 0));
    std::vector<AcDbObjectId> ids = modelIds(db);
    if (!c.result) {
      EXPECT_TRUE(ids.empty());
      continue;
    }
    // The final run had the picked points: the outline goes through them.
    AcDbPolyline* pl = nullptr;
    for (AcDbObjectId id : ids) {
      AcDbEntity* e = nullptr;
      if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
      if (!pl && AcDbPolyline::cast(e)) {
        pl = AcDbPolyline::cast(e);
        continue;
      }
      e->close();
    }
    ASSERT_NE(nullptr, pl);
    ASSERT_EQ(3u, pl->numVerts());
    AcGePoint3d p;
    pl->getPointAt(1, p);
    expectPt(p, 200, 0);
    pl->getPointAt(2, p);
    expectPt(p, 80, 120);
    pl->close();
    EXPECT_EQ("200,0,0", u8(out.m_aVariable[1].GetValue()));
    for (AcDbObjectId id : ids) CAcEntOpr::ClearEntity(id);
  }
  // With the jig turned off by the caller the points stay as they were.
  CRunJScriptOut out = output(sample("triangle.txt"), {1, 0, 0});
  TypedInput in({});
  ASSERT_EQ(1, DrawRunOutput(out, 1));
  EXPECT_EQ("1000,0,0", u8(out.m_aVariable[1].GetValue()));
}

// ---- writing an edited script back ----------------------------------------------

TEST_F(DrawOutput, AnEditedScriptGoesBackWhereTheTagLookupFoundIt) {
  JScript edited = scriptFrom("var n int 7 数量\naction 绘制\nline(point(0, 0), point(n, 0));\n");
  CRunJScriptOut out = output(scriptFrom(kTwoLines), {0, 0, 0});
  auto line = [&] { return addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0))); };

  // Kind 1: the entity's own tag.
  AcArray<AcDbObjectId> own;
  own.append(line());
  TagDrawnEntities(out, own, 0);
  // Kind 2: the tag on the group.
  AcDbObjectIdArray members;
  members.append(line());
  const AcDbObjectId member = members[0];
  const AcDbObjectId group = CAcEntAdd::AddGroup(members, nullptr, L"*a");
  ASSERT_FALSE(group.isNull());
  ASSERT_EQ(1, CAcOpr::SetXDict(group, L"QuennitXDictRunPath", CString(L"C:\\qn\\g.qnf")));
  // Kind 3: a script entity.
  auto* e = new AcDbJScript3D;
  e->SetScript(scriptFrom(kTwoLines));
  const AcDbObjectId entity = CAcEntAdd::AddEntity(e, nullptr, 1);
  // Kind 0: nothing.
  const AcDbObjectId plain = line();

  struct Case {
    const char* name;
    AcDbObjectId picked;
    int result;
    AcDbObjectId written;  // where "QuennitXDict" now holds the edited script (null: nowhere)
  } cases[] = {
      {"tagged entity", own[0], 1, own[0]},
      {"tagged group", member, 1, group},
      {"script entity", entity, 1, AcDbObjectId()},
      {"untagged", plain, 0, AcDbObjectId()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AcArray<AcDbObjectId> ids;
    ids.append(c.picked);
    EXPECT_EQ(c.result, UpdateTaggedScript(ids, edited));
    if (!c.written.isNull()) {
      EXPECT_EQ("数量", u8(tagged(c.written).m_aVariable[0].m_sCaption));
    }
  }
  {
    Open<AcDbJScript3D> back(entity);
    ASSERT_TRUE(back);
    ASSERT_EQ(1, back->GetScript().m_aVariable.GetSize());
    EXPECT_EQ("n", u8(back->GetScript().m_aVariable[0].m_sName));
  }
  EXPECT_EQ("", u8(tag(plain, L"QuennitXDict")));
  EXPECT_EQ("", u8(tag(member, L"QuennitXDict")));  // the group's, not the member's

  // Kinds given directly: a kind that does not fit the key writes nothing.
  EXPECT_EQ(0, UpdateTaggedScript(plain, edited, 0));
  EXPECT_EQ(0, UpdateTaggedScript(plain, edited, 3));
  EXPECT_EQ(0, UpdateTaggedScript(plain, edited, 4));
  EXPECT_EQ(0, UpdateTaggedScript(plain, edited, 2));  // in no group
  EXPECT_EQ(0, UpdateTaggedScript(AcDbObjectId(), edited, 1));
  EXPECT_EQ("", u8(tag(plain, L"QuennitXDict")));
  CAcEntOpr::ClearEntity(plain);
  EXPECT_EQ(0, UpdateTaggedScript(plain, edited, 1));  // erased: does not open
}
