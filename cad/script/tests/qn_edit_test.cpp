// Editing drawn scripts in-process: a double click or QN_EDIT opens a drawn
// graphic's script in the parameter frame in edit mode, and drawing it again
// at the host's idle point replaces the graphic; the temporary copy of a
// tagged script and what the frame deletes; QN_OPEN.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "AcEntOpr.h"
#include "AcOpr.h"
#include "DataFile.h"
#include "Path.h"
#include "DlgScriptParam.h"
#include "DrawRunOutput.h"
#include "FrmACAD.h"
#include "JSysVar.h"
#include "QnCommands.h"
#include "QnEdit.h"
#include "QnGlobeInfo.h"
#include "QuennitEntry.h"
#include "RunJScript.h"
#include "acedads.h"
#include "qn_support.h"

namespace qn_edit_test {

// With k at 10 the action gives two lines, from the origin to (10, 0) and to (0, 5), so an
// executed run leaves two entities to count. The script has one variable, one action and no calls
// to other scripts.
const char kTwoLines[] =
    "var k double 10 长度\n"
    "action 绘制\n"
    "line(point(0, 0), point(k, 0), \"轮廓\", 1);\n"
    "line(point(0, 0), point(0, k / 2), \"轮廓\", 1);\n";

std::string Narrow(const CString& s) { return ZkToUtf8(static_cast<LPCWSTR>(s)); }

// A path with one kind of separator and no doubled ones.
std::string Norm(const CString& s) {
  // Backslashes are turned before the doubling check, so a mixed pair collapses too:
  // "Sample\/a.qnf" becomes "Sample/a.qnf". Working on UTF-8 bytes is fine because neither
  // separator's byte can occur inside a multi-byte character.
  std::string r;
  for (char c : Narrow(s)) {
    if (c == '\\') c = '/';
    if (c == '/' && !r.empty() && r.back() == '/') continue;
    r += c;
  }
  return r;
}

// True for a folder as well as a file; the tests use it for both.
bool Exists(const CString& path) { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

short PickStyle() {
  resbuf rb;
  EXPECT_EQ(RTNORM, acedGetVar(L"PICKSTYLE", &rb));
  return rb.resval.rint;
}
// A failed ASSERT here leaves only this helper; the calling test goes on with the old value.
void SetPickStyle(short value) {
  resbuf rb;
  rb.restype = RTSHORT;
  rb.resval.rint = value;
  rb.rbnext = nullptr;
  ASSERT_EQ(RTNORM, acedSetVar(L"PICKSTYLE", &rb));
}

// The module receives its init message after the base fixture is up and its unload message before
// the base is torn down, so commands and frames live inside the drawing's lifetime.
class QnEditing : public QnDrawing {
 protected:
  void SetUp() override {
    QnDrawing::SetUp();
    acrxEntryPoint(AcRx::kInitAppMsg, this);
    CJSysVar::SetVar(L"DWG_PREVIEW_MODE", 0);
  }
  void TearDown() override {
    acrxEntryPoint(AcRx::kUnloadAppMsg, this);
    // The table test ends on a case that sets the variable to 0, so it is put back to 1 here for
    // whatever runs next.
    CJSysVar::SetVar(L"SYS_QN_DRAW_GROUP", CString(L"1"));
    QnDrawing::TearDown();
  }
  // Draws the two lines as the action's flags say, remembering runPath.
  std::vector<AcDbObjectId> draw(int entityDraw, int dragEnd, const CString& runPath) {
    // Returns all live entities, not just the new ones, so a caller that wants the drawn graphic
    // alone must start from an empty drawing. The run path goes into both the script and the
    // output.
    JScript script = scriptFrom(kTwoLines);
    JAction& a = script.m_aAction.ElementAt(0);
    a.m_bDragDraw = 0;
    a.m_bEntityDraw = entityDraw;
    a.m_bDragEnd = dragEnd;
    script.m_sFilePath = runPath;
    CRunJScriptOut out(script);
    out.m_sScriptPath = runPath;
    // A script entity is handed over without being run first; plain lines need the executed output
    // before there is anything to draw.
    if (!entityDraw) {
      EXPECT_EQ(1, CRunJScript::ExecuteScript(script, out)) << u8(out.m_sError);
    }
    TypedInput in({L""});  // Enter: placed at the insertion point
    EXPECT_EQ(1, DrawRunOutput(out, 0));
    return live();
  }
  void eraseAll() {
    for (AcDbObjectId id : live()) CAcEntOpr::ClearEntity(id);
  }
  static std::wstring handle(AcDbObjectId id) { return id.handle().toString().c_str(); }
  static CString tag(AcDbObjectId id, const wchar_t* key) {
    CString text;
    CAcOpr::GetXDict(id, key, text);
    return text;
  }
  // The lines queued for the host's idle point run, answered by typed.
  void idle(std::vector<std::wstring> typed = {}, std::wstring* log = nullptr) {
    // The answers are installed for the length of this call and must outlive acedRunInput. The
    // first typed line may itself be a command name, with its answers after it.
    TypedInput in(typed, log);
    acedRunInput();
  }
  // Read from the module on each call and not kept, since the module's pointer becomes null once
  // the frame closes.
  static CFrmParam2ACAD* frame() { return QnGlobeInfo()->m_pFrameParam; }
  static std::vector<AcDbObjectId> editIds() {
    std::vector<AcDbObjectId> r;
    if (frame())
      for (int i = 0; i < frame()->m_aEditIds.length(); i++) r.push_back(frame()->m_aEditIds[i]);
    // Sorted so that the order of picking does not matter; callers compare with a list sorted the
    // same way. Without a frame the result is empty.
    std::sort(r.begin(), r.end());
    return r;
  }
  // Tests append bare file names to this, so they count on the path ending with a separator.
  CString library() { return STDGlobeInfo()->GetLScripPath(); }
  // The scripts folder is deliberately not created by the fixture: the path lives only as text in
  // the graphic's tag, and a test checks that editing does not create the folder.
  CString runPath() { return CString(root.file("scripts/a.qnf").c_str()); }
};

// One table over the kinds of drawn script graphics and the two ways in.
TEST_F(QnEditing, AnEditOpensTheGraphicsScriptAndDrawingItAgainReplacesItAndClosesTheFrame) {
  struct Case {
    const char* name;
    int entityDraw;
    const wchar_t* group;  // SYS_QN_DRAW_GROUP
    bool doubleClick;         // else QN_EDIT
    std::vector<int> picked;  // which of the drawn entities the user selects
  } cases[] = {
      {"script entity, double click", 1, L"1", true, {0}},
      {"script entity, QN_EDIT", 1, L"1", false, {0}},
      {"a member of a drawn group", 0, L"1", false, {1}},
      {"ungrouped, both lines", 0, L"0", false, {1, 0}},
  };
  // Each case goes through the whole cycle: draw, select, check the frame's edit state, run, let
  // the idle point draw, then check that the old graphic, the frame and the temporary copy are
  // gone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case leaves its redrawn graphic behind, and draw() would return that along with
    // the new one.
    eraseAll();
    CJSysVar::SetVar(L"SYS_QN_DRAW_GROUP", CString(c.group));
    std::vector<AcDbObjectId> drawn = draw(c.entityDraw, 0, runPath());
    // A script entity is one object that holds the script, while the executed output is two
    // separate lines.
    ASSERT_EQ(c.entityDraw ? 1u : 2u, drawn.size());
    if (!c.entityDraw) {
      // Placed at 5,6 after drawing: the edit starts there.
      CStringArray placed;
      placed.Add(L"5,6,0");
      // The placement is stored on the first line only. The grouped case picks the second line and
      // still expects 5,6, so the point has to be found through the group and not just on the
      // picked entity.
      ASSERT_EQ(1, CAcOpr::SetXdata(drawn[0], L"QuennitXData", placed));
    }
    // A known starting value, so the check after the selection shows that whatever the command set
    // has been undone.
    SetPickStyle(0);
    std::wstring log;
    if (c.doubleClick) {
      TypedInput in({}, &log);
      ASSERT_EQ(RTNORM, acedRunCommandLine(L"DBLCLICK " + handle(drawn[c.picked[0]])));
    } else {
      std::vector<std::wstring> typed = {L"QN_EDIT"};
      for (int i : c.picked) typed.push_back(handle(drawn[i]));
      // The empty line is the Enter that ends the selection.
      typed.push_back(L"");
      idle(typed, &log);
    }
    EXPECT_EQ(0, PickStyle()) << "put back after the selection";
    ASSERT_NE(nullptr, frame());
    ASSERT_TRUE(frame()->GetSafeHwnd());
    EXPECT_TRUE(frame()->IsWindowVisible());
    CDlgScriptParam* dlg = frame()->GetDialog();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(1, dlg->m_bEditGraphic);
    EXPECT_EQ(1, dlg->m_script.m_aVariable.GetSize());
    EXPECT_EQ(0, frame()->m_nEditAct);
    // The whole graphic is edited: every entity of the group.
    std::vector<AcDbObjectId> sorted = drawn;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, editIds());
    CString copy;
    if (c.entityDraw) {
      EXPECT_EQ("", Narrow(dlg->m_sFilePath));
      AcDbEntity* e = nullptr;
      // The centre is copied out and the entity closed straight away, because an object left open
      // for read could not be opened for write when the redraw replaces it.
      ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, drawn[0], AcDb::kForRead));
      const AcGePoint3d centre = AcDbJScript3D::cast(e)->GetCenter();
      e->close();
      EXPECT_DOUBLE_EQ(centre.x, frame()->m_ptEditInsert.x);
      EXPECT_DOUBLE_EQ(centre.y, frame()->m_ptEditInsert.y);
    } else {
      // Kept as a separate string because the dialog goes with the frame, and the path is still
      // needed afterwards to see that the file was deleted.
      copy = dlg->m_sFilePath;
      EXPECT_EQ(Narrow(library() + L"a.qnf.~~tmp"), Narrow(copy));
      EXPECT_TRUE(Exists(copy));
      EXPECT_DOUBLE_EQ(5, frame()->m_ptEditInsert.x);
      EXPECT_DOUBLE_EQ(6, frame()->m_ptEditInsert.y);
    }
    EXPECT_FALSE(Exists(CString(root.file("scripts").c_str()))) << "no folder made from the tag";

    // F8's run hands the output over (asking nothing: the copy is the
    // dialog's own file); at the idle point it is drawn in place.
    {
      CZkUiScript ui;
      frame()->RunScript();
      EXPECT_TRUE(ui.m_log.empty()) << Narrow(ui.m_log.empty() ? CString() : ui.m_log[0]);
    }
    // Has to be read before idle(), which consumes the queue.
    const std::vector<std::wstring> queued = acedHostQueuedLines();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(L"QN_DRAW_DRAW", queued.back());
    // No answers are supplied: the action was drawn with its end drag off, so the redraw must take
    // the stored insertion point without asking.
    idle();
    std::vector<AcDbObjectId> now = live();
    ASSERT_EQ(drawn.size(), now.size());
    // Together with the equal count this means a full replacement: no old id survives and nothing
    // is drawn twice.
    for (AcDbObjectId id : drawn) EXPECT_TRUE(std::find(now.begin(), now.end(), id) == now.end());
    EXPECT_EQ(nullptr, frame()) << "the finished edit closes the frame";
    if (!c.entityDraw) {
      EXPECT_FALSE(Exists(copy)) << "the copy goes with the frame";
      EXPECT_EQ(Narrow(runPath()), Narrow(tag(now[0], L"QuennitXDictRunPath"))) << "the tag keeps the run path";
    }
  }
}

TEST_F(QnEditing, ACancelledPlacementOrAFailingRunLeavesTheOldGraphicAndTheFrame) {
  // The end drag is on here, so the redraw asks for a point and there is a prompt to cancel.
  std::vector<AcDbObjectId> drawn = draw(0, 1, runPath());
  ASSERT_EQ(2u, drawn.size());
  idle({L"QN_EDIT", handle(drawn[0]), L""});
  ASSERT_NE(nullptr, frame());
  // The placement is asked (drag at the end) and cancelled.
  frame()->RunScript();
  std::wstring log;
  idle({L"ESC"}, &log);
  EXPECT_NE(std::wstring::npos, log.find(L"指定绘制点")) << Narrow(log.c_str());
  // The ids themselves are compared, so erasing the lines and drawing equal ones would fail here.
  EXPECT_EQ(drawn, live());
  ASSERT_NE(nullptr, frame());
  EXPECT_TRUE(frame()->IsWindowVisible());
  // A run that fails posts nothing: the graphic stays.
  CDlgScriptParam* dlg = frame()->GetDialog();
  ASSERT_NE(nullptr, dlg);
  // Changes the script in the dialog's memory alone; the drawn graphic and its tag still hold the
  // good one.
  dlg->m_script.m_aAction.ElementAt(0).m_aCode.RemoveAll();
  dlg->m_script.m_aAction.ElementAt(0).m_aCode.Add(L"no_such_function(1);");
  {
    CZkUiScript ui;  // the run's error box
    frame()->RunScript();
  }
  EXPECT_EQ(0, acedHostQueuedInput());
  EXPECT_EQ(drawn, live());
  EXPECT_NE(nullptr, frame());
}

TEST_F(QnEditing, PickStyleComesBackAfterEscAndUntaggedOrUnreadableGraphicsOpenNothing) {
  std::vector<AcDbObjectId> drawn = draw(0, 0, runPath());
  const AcDbObjectId plain = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
  const AcDbObjectId bad = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 1, 0)));
  // The run path is well formed and only the script text is unreadable, so the refusal below comes
  // from the script tag.
  ASSERT_EQ(1, CAcOpr::SetXDict(bad, L"QuennitXDictRunPath", CString(L"C:\\s\\b.qnf")));
  ASSERT_EQ(1, CAcOpr::SetXDict(bad, L"QuennitXDict", CString(L"not a script")));
  // Several starting values show that the user's own setting returns, not one fixed value.
  for (short style : {0, 2, 3}) {
    SetPickStyle(style);
    idle({L"QN_EDIT", L"ESC"});
    EXPECT_EQ(style, PickStyle());
  }
  SetPickStyle(0);
  // Untagged: the command ends quietly and opens no frame.
  std::wstring log;
  idle({L"QN_EDIT", handle(plain), L""}, &log);
  EXPECT_EQ(nullptr, frame());
  EXPECT_EQ(std::wstring::npos, log.find(L"不是Quennit脚本图形")) << Narrow(log.c_str());
  // An unreadable tag is said and the selection asked again.
  idle({L"QN_EDIT", handle(bad), L"", handle(drawn[1]), L""}, &log);
  EXPECT_NE(std::wstring::npos, log.find(L"\n不是Quennit脚本图形，请重试！")) << Narrow(log.c_str());
  ASSERT_NE(nullptr, frame());
  EXPECT_EQ(1, frame()->GetDialog()->m_bEditGraphic);
  // A second graphic edited in the same frame brings its own script.
  frame()->DestroyWindow();
  eraseAll();
  std::vector<AcDbObjectId> first = draw(1, 0, CString());
  // The variable is called n here and k in the first script, so its name alone tells which script
  // the frame shows.
  JScript other = scriptFrom("var n int 3 数量\naction 绘制\nline(point(0, 0), point(n, 0));\n");
  other.m_aAction.ElementAt(0).m_bEntityDraw = 1;
  other.m_aAction.ElementAt(0).m_bDragEnd = 0;
  auto* second = new AcDbJScript3D;
  second->SetScript(other);
  const AcDbObjectId secondId = addToModel(db, second);
  {
    TypedInput in({});
    ASSERT_EQ(RTNORM, acedRunCommandLine(L"DBLCLICK " + handle(first[0])));
    ASSERT_EQ(RTNORM, acedRunCommandLine(L"DBLCLICK " + handle(secondId)));
  }
  ASSERT_NE(nullptr, frame());
  EXPECT_EQ("n", Narrow(frame()->GetDialog()->m_script.m_aVariable[0].m_sName));
  // The second edit replaces the list of edited ids; if it were appended to, drawing again would
  // also replace the first graphic.
  EXPECT_EQ(std::vector<AcDbObjectId>{secondId}, editIds());
}

TEST_F(QnEditing, TheTemporaryCopyIsANewFileInTheLibraryFolderOrBesideTheRunPathAndIsRecorded) {
  JScript plain = scriptFrom(kTwoLines);
  JScript relative = scriptFrom(kTwoLines);
  CallJScript call;
  // A call by relative path makes the script depend on its folder, which is why its copy belongs
  // beside the run path when that folder exists.
  call.m_sGivenPath = L"[$ins]sub\\part.qnf";
  relative.m_aFileCall.Add(call);
  ASSERT_EQ(1, relative.IsNeedFilePath());
  ASSERT_EQ(0, plain.IsNeedFilePath());
  ASSERT_EQ(0, system(("mkdir -p '" + root.file("here") + "'").c_str()));
  const CString here = CString(root.file("here").c_str()) + L"/";
  const CString missing = CString(root.file("missing/deeper").c_str()) + L"/";
  // The order of the cases matters, because copies stay on disk: the first takes a.qnf.~~tmp, so
  // the second, with the same run path, gets a(1). The third goes to another folder and needs no
  // number. For "D:" there is no file name, so Quennit is used, and as the user's file already has
  // that name the result is Quennit(1).
  struct Case {
    const char* name;
    JScript* script;
    CString runPath;
    CString expected;
  } cases[] = {
      {"plain script", &plain, here + L"a.qnf", library() + L"a.qnf.~~tmp"},
      {"taken name", &plain, here + L"a.qnf", library() + L"a(1).qnf.~~tmp"},
      {"calls relative scripts", &relative, here + L"a.qnf", here + L"a.qnf.~~tmp"},
      {"calls relative scripts, folder missing", &relative, missing + L"b.qnf", library() + L"b.qnf.~~tmp"},
      {"climbing path", &plain, L"..\\..\\..\\etc\\c.qnf", library() + L"c.qnf.~~tmp"},
      {"drive only", &plain, L"D:", library() + L"Quennit(1).qnf.~~tmp"},
  };
  // A file of the user's where the next copy would go is left alone.
  ASSERT_EQ(1, CPath(library(), 1).CreateDirectorys());
  const CString users = library() + L"Quennit.qnf.~~tmp";
  {
    // The inner scope closes the file before any copy is made, so the content is on disk by then.
    CFile file;
    ASSERT_TRUE(file.Open(users, CFile::modeCreate | CFile::modeWrite));
    file.Write("keep", 4);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString copy = MakeEditCopy(*c.script, c.runPath);
    EXPECT_EQ(Narrow(c.expected), Narrow(copy));
    JScript back;
    EXPECT_EQ(1, back.ReadFile(copy, 0));
    CString recorded;
    // The record returns the run path exactly as it was given, even for the climbing path and the
    // bare drive.
    EXPECT_EQ(1, CFrameParam::GetEditCopyRunPath(copy, recorded));
    EXPECT_EQ(Narrow(c.runPath), Narrow(recorded));
  }
  EXPECT_FALSE(Exists(CString(root.file("missing").c_str())));
  {
    CFile file;
    ASSERT_TRUE(file.Open(users, CFile::modeRead));
    // Zero filled, so the four bytes read back end as a proper string.
    char text[16] = {0};
    EXPECT_EQ(4u, file.Read(text, sizeof text));
    EXPECT_STREQ("keep", text);
  }
  CString recorded;
  // The user's file has a copy's name and folder but no record, and the record is what tells them
  // apart.
  EXPECT_EQ(0, CFrameParam::GetEditCopyRunPath(users, recorded));
}

TEST_F(QnEditing, TheParameterFrameDeletesOnlyCopiesThisProcessMade) {
  JScript script = scriptFrom(kTwoLines);
  const CString made = MakeEditCopy(script, runPath());
  ASSERT_FALSE(made.IsEmpty());
  const CString foreign = library() + L"foreign.qnf.~~tmp";
  ASSERT_EQ(1, script.SaveFile(foreign, 0));
  // Both files carry the same suffix and lie in the same folder; they differ only in that one came
  // from MakeEditCopy. Each gets a frame of its own, as closing the frame is what triggers the
  // deletion.
  for (const CString& path : {foreign, made}) {
    ShowParamFrame(nullptr);
    ASSERT_NE(nullptr, frame());
    frame()->SetEditScript(script, path, 1);
    frame()->DestroyWindow();
  }
  EXPECT_TRUE(Exists(foreign)) << "not made here: kept";
  EXPECT_FALSE(Exists(made));
}

TEST_F(QnEditing, OpenAsksForTheRememberedPathAndLoadsTheFileIntoTheParameterFrame) {
  JScript script = scriptFrom(kTwoLines);
  ASSERT_EQ(0, system(("mkdir -p '" + root.file("Sample") + "'").c_str()));
  const CString absolute = CString(root.file("Sample/a.qnf").c_str());
  ASSERT_EQ(1, script.SaveFile(absolute, 0));
  const CString rootPath = STDGlobeInfo()->m_sRootPath;
  // The answer is stored as typed, even when the file is missing. An empty answer keeps the
  // remembered path, while a cancel stores an empty one and still ends in the not-found message.
  struct Case {
    const char* name;
    const wchar_t* remembered;
    std::vector<std::wstring> typed;
    const wchar_t* stored;  // [QN_OPEN] sQnfFile afterwards
    CString opened;         // empty: not found, said with missing
    CString missing;
  } cases[] = {
      {"empty answer", L"Sample\\a.qnf", {L""}, L"Sample\\a.qnf", absolute, CString()},
      {"relative answer", L"", {L"Sample/a.qnf"}, L"Sample/a.qnf", absolute, CString()},
      {"absolute answer", L"x.qnf", {std::wstring(absolute)}, absolute, absolute, CString()},
      {"missing file", L"", {L"Sample\\none.qnf"}, L"Sample\\none.qnf", CString(), rootPath + L"Sample/none.qnf"},
      {"cancel", L"Sample\\a.qnf", {L"ESC"}, L"", CString(), CString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A frame left from the previous case would spoil the check that a missing file opens none.
    if (frame()) frame()->DestroyWindow();
    QnGlobeInfo()->SetSetting(L"QN_OPEN", L"sQnfFile", c.remembered);
    std::vector<std::wstring> typed = {L"QN_OPEN"};
    typed.insert(typed.end(), c.typed.begin(), c.typed.end());
    std::wstring log;
    idle(typed, &log);
    EXPECT_NE(std::wstring::npos, log.find(L"\nQuennitQNF文件路径<\"" + std::wstring(c.remembered) + L"\">:"))
        << Narrow(log.c_str());
    EXPECT_EQ(Narrow(c.stored), Narrow(QnGlobeInfo()->GetSetting(L"QN_OPEN", L"sQnfFile")));
    if (c.opened.IsEmpty()) {
      EXPECT_EQ(nullptr, frame());
      const size_t at = log.find(L"找不到文件");
      ASSERT_NE(std::wstring::npos, at) << Narrow(log.c_str());
      const size_t end = log.find(L"!", at);
      ASSERT_NE(std::wstring::npos, end);
      if (!c.missing.IsEmpty()) {
        // The message text is five characters long, so the path runs from at + 5 up to the
        // exclamation mark: with the message at 20 and the mark at 40, that is 15 characters from
        // 25.
        EXPECT_EQ(Norm(c.missing), Norm(CString(log.substr(at + 5, end - at - 5).c_str())));
      }
    } else {
      ASSERT_NE(nullptr, frame());
      // Typed and root paths mix both separators, so the two sides are compared in normalised
      // form.
      EXPECT_EQ(Norm(c.opened), Norm(frame()->GetDialog()->m_sFilePath));
      EXPECT_EQ(0, frame()->GetDialog()->m_bEditGraphic);
    }
  }
}

}  // namespace qn_edit_test
