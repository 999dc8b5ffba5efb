// Blocks of drawing files brought into a script's output and the drawing
// documents scripts create, open, save and close, with paths resolved
// against the running script's file; called as the runtime calls them and
// from a script run outside any command.
#include <afxwin.h>  // the window layer before the ADS names
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AcBlockOpr.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "AcOpr.h"
#include "JImage.h"
#include "JScript.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "named_function_support.h"
#include "settings_support.h"
#include "source_dir.h"
#include "zkwin.h"

namespace jscript_file_test {

namespace {

// Calls the file built-ins by name and checks their answers, the images they add to the run's
// output and the documents the host has open. ScriptFiles makes its own output and script path the
// current ones, so that relative names resolve in a temporary scripts folder holding parts.dwg.
// Block tests look at the definitions appended to that output; document tests compare the number
// of documents and the current file name. Tests that create, open or close documents through the
// built-ins first unlock the fixture's drawing and lock it again at the end. The last test runs a
// whole script with an output of its own.
std::vector<std::wstring> Answers() { return NamedAnswers(); }
bool Call(const wchar_t* name, std::vector<const wchar_t*> params = {}) { return CallNamed(name, params); }

// True for a folder as well as for a file, since it just asks whether the path has attributes.
bool Exists(const std::string& path) { return GetFileAttributesW(ZkFromNative(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The iterator belongs to the caller and is deleted here; without an iterator the count is 0.
int DocCount() {
  int n = 0;
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  for (; it && !it->done(); it->step()) n++;
  delete it;
  return n;
}

std::wstring CurFile() {
  AcApDocument* doc = acDocManager->curDocument();
  return doc ? doc->fileName() : L"<none>";
}

// A drawing file with two lines in model space, a block "BOLT" of one
// circle based at (5,5) and an empty block "EMPTY".
void WriteParts(const std::string& path) {
  // Starts as a complete default drawing that belongs to no document, so the document counts of
  // the tests are not affected.
  AcDbDatabase db(true, true);
  addToModel(&db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  addToModel(&db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 10, 0)));
  AcDbObjectId id;
  AcDbBlockTableRecord* bolt = newBlockRecord(&db, L"BOLT", id);
  ASSERT_NE(nullptr, bolt);
  // The origin is the circle's centre, (5,5), which the insert test finds again as the image's
  // base point.
  bolt->setOrigin(AcGePoint3d(5, 5, 0));
  auto* circle = new AcDbCircle(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 2);
  bolt->appendAcDbEntity(circle);
  // The circle and its block record are closed before the database is saved, as objects still open
  // for writing would be in the way.
  circle->close();
  bolt->close();
  // A block that exists but has no entities, for the case where the name is found and there is
  // still nothing to insert.
  AcDbBlockTableRecord* empty = newBlockRecord(&db, L"EMPTY", id);
  ASSERT_NE(nullptr, empty);
  empty->close();
  ASSERT_EQ(Acad::eOk, db.saveAs(ZkFromNative(path).c_str(), false, AcDb::kDHL_CURRENT, nullptr));
}

// Gives a test a current run output, a script path and parts.dwg beside it. The running script's
// state is global, so the earlier values are kept in saved and savedPath and put back afterwards.
class ScriptFiles : public SettingsDrawing {
 protected:
  void SetUp() override {
    SettingsDrawing::SetUp();
    AcJScript::init();
    saved = RunningScript().m_pCurOut;
    savedPath = RunningScript().m_sCurPath;
    RunningScript().m_pCurOut = &out;
    // run.qnf itself is never written; its path serves to resolve relative names, so parts.dwg
    // means scripts/parts.dwg in the temporary folder.
    RunningScript().m_sCurPath = CString(ZkFromNative(t.file("scripts/run.qnf")).c_str());
    // The folder has to exist before WriteParts can save into it.
    ASSERT_EQ(0, system(("mkdir -p '" + t.file("scripts") + "'").c_str()));
    WriteParts(t.file("scripts/parts.dwg"));
    // The next image takes the number after this one, so the first insert of a test answers 7.
    out.m_cDatabase.m_nCurId = 6;
  }
  void TearDown() override {
    // out is a member of the fixture and dies with it, so the global pointer has to leave it
    // first.
    RunningScript().m_pCurOut = saved;
    RunningScript().m_sCurPath = savedPath;
    AcJScript::uninit();
    SettingsDrawing::TearDown();
  }
  // The image added last, or null when there is none or when it is not a block definition.
  JBlockTable* LastDef() {
    const INT_PTR n = out.m_cDatabase.m_aImage.GetSize();
    return n ? dynamic_cast<JBlockTable*>(out.m_cDatabase.m_aImage[n - 1]) : nullptr;
  }
  TempDir t;
  CRunJScriptOut out;
  CRunJScriptOut* saved = nullptr;
  CString savedPath;
};

}  // namespace

TEST_F(ScriptFiles, BlockInsertAnswersTheImageIdOrWhyNot) {
  // A file that exists but breaks off at a coordinate that is no number. Together with the empty
  // file below it separates unreadable, answered with -1, from missing, answered with 0.
  writeText(t.file("scripts/broken.dwg"), "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number");
  writeText(t.file("scripts/nothing.dwg"), "");
  const CString parts = CString(ZkFromNative(t.file("scripts/parts.dwg")).c_str());
  // The parameters are block, file, new name and flag. An empty block name takes the model space,
  // hence two images for its two lines, while BOLT gives its one circle. An empty new name falls
  // back to the block's name, or to the file's name without extension: parts. The rows share one
  // output, so the answers count up from 7 to 10 and depend on the order of the rows.
  struct Case {
    std::vector<const wchar_t*> params;
    std::wstring answer;
    // the image made: source block, new block name, flag, images
    const wchar_t* source;
    const wchar_t* name;
    int flag, images;
  } cases[] = {
      {{L"", L"parts.dwg", L"", L"0"}, L"7", L"", L"parts", 0, 2},
      {{L"BOLT", L"parts.dwg", L"", L"1"}, L"8", L"BOLT", L"BOLT", 1, 1},
      {{L"BOLT", L"../scripts/parts.dwg", L"NUT", L"0"}, L"9", L"BOLT", L"NUT", 0, 1},
      {{L"", static_cast<const wchar_t*>(parts), L"whole", L"2"}, L"10", L"", L"whole", 2, 2},
      {{L"NOPE", L"parts.dwg", L"", L"0"}, L"-1", nullptr, nullptr, 0, 0},
      {{L"EMPTY", L"parts.dwg", L"", L"0"}, L"-1", nullptr, nullptr, 0, 0},
      {{L"", L"broken.dwg", L"", L"0"}, L"-1", nullptr, nullptr, 0, 0},
      {{L"", L"nothing.dwg", L"", L"0"}, L"-1", nullptr, nullptr, 0, 0},
      {{L"", L"missing.dwg", L"", L"0"}, L"0", nullptr, nullptr, 0, 0},
      {{L"", L"", L"", L"0"}, L"0", nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    const INT_PTR before = out.m_cDatabase.m_aImage.GetSize();
    ASSERT_TRUE(Call(L"QN_AcadBlockInsert", c.params));
    EXPECT_EQ(std::vector<std::wstring>{c.answer}, Answers()) << std::wstring(c.params[1]);
    // A null source marks a row that must fail; such a call may not leave a half-made image
    // behind.
    if (!c.source) {
      EXPECT_EQ(before, out.m_cDatabase.m_aImage.GetSize()) << std::wstring(c.params[1]);
      continue;
    }
    JBlockTable* def = LastDef();
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(std::wstring(L"DEFBLOCK"), std::wstring(def->IsA()));
    EXPECT_EQ(CString(c.source), def->m_sSource);
    EXPECT_EQ(CString(c.name), def->m_sName);
    // The full path is stored whichever way the file was given: ../scripts/parts.dwg ends up as
    // the same text as parts.dwg.
    EXPECT_EQ(parts, def->m_sFile);
    EXPECT_EQ(c.flag, def->m_nFlag);
    EXPECT_EQ(c.images, def->m_aImage.GetSize());
  }
  // The block's origin is the image's base point.
  ASSERT_TRUE(Call(L"QN_AcadBlockInsert", {L"BOLT", L"parts.dwg", L"", L"0"}));
  EXPECT_DOUBLE_EQ(5.0, LastDef()->m_ptBase.x);
  EXPECT_DOUBLE_EQ(5.0, LastDef()->m_ptBase.y);
  // No document was opened or changed by reading the files.
  EXPECT_EQ(1, DocCount());
}

TEST_F(ScriptFiles, BlockInsertUsesAnOpenDocumentAndLeavesItOpen) {
  const std::wstring parts = ZkFromNative(t.file("scripts/parts.dwg"));
  // Opening also makes the drawing current, which the next lines rely on to get hold of its
  // document.
  ASSERT_EQ(Acad::eOk, acDocManager->appContextOpenDocument(parts.c_str()));
  AcApDocument* doc = acDocManager->curDocument();
  ASSERT_EQ(parts, std::wstring(doc->fileName()));
  // A line drawn into the open document after it was read: only its database has it.
  acDocManager->lockDocument(doc);
  addToModel(doc->database(), new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 3, 0)));
  acDocManager->unlockDocument(doc);
  ASSERT_TRUE(Call(L"QN_AcadBlockInsert", {L"", L"parts.dwg", L"", L"0"}));
  EXPECT_EQ(std::vector<std::wstring>{L"7"}, Answers());
  // The file on disk has two lines; the third proves that the open document's database was read.
  EXPECT_EQ(3, LastDef()->m_aImage.GetSize());
  EXPECT_EQ(2, DocCount());
  EXPECT_NE(nullptr, CAcOpr::GetDoc(parts.c_str()));
  // The test opened this document itself, so it also closes it and leaves the fixture with its one
  // drawing.
  acDocManager->closeDocument(CAcOpr::GetDoc(parts.c_str()));
}

// Reading a drawing the host has open is no reason to switch to it: the
// run's output, and the block definition made at its end, go on into the
// drawing that was current.
TEST_F(ScriptFiles, BlockInsertOfAnOpenDrawingLeavesTheCurrentOneCurrent) {
  AcApDocument* home = acDocManager->curDocument();
  ASSERT_NE(nullptr, home);
  const std::wstring parts = ZkFromNative(t.file("scripts/parts.dwg"));
  ASSERT_EQ(Acad::eOk, acDocManager->appContextOpenDocument(parts.c_str()));
  ASSERT_EQ(Acad::eOk, acDocManager->setCurDocument(home, AcAp::kNone, true));
  // The working database has to be the home drawing's before the call, or the same check after it
  // would prove nothing.
  ASSERT_EQ(db, acdbHostApplicationServices()->workingDatabase());
  ASSERT_TRUE(Call(L"QN_AcadBlockInsert", {L"BOLT", L"parts.dwg", L"", L"0"}));
  EXPECT_EQ(std::vector<std::wstring>{L"7"}, Answers());
  EXPECT_EQ(home, acDocManager->curDocument());
  EXPECT_EQ(db, acdbHostApplicationServices()->workingDatabase());
  // The insert merely adds a definition to the run's output. The block appears in the drawing once
  // DrawScriptOut has written that output, as the second lookup shows.
  EXPECT_TRUE(CAcBlockOpr::getBlockID(L"BOLT", db).isNull());
  AcArray<AcDbObjectId> ids;
  CAcJImage::DrawScriptOut(ids, out.m_cDatabase, nullptr);
  EXPECT_EQ(home, acDocManager->curDocument());
  EXPECT_EQ(db, acdbHostApplicationServices()->workingDatabase());
  EXPECT_FALSE(CAcBlockOpr::getBlockID(L"BOLT", db).isNull());
  EXPECT_EQ(2, DocCount());
  acDocManager->closeDocument(CAcOpr::GetDoc(parts.c_str()));
  EXPECT_EQ(home, acDocManager->curDocument());
}

TEST_F(ScriptFiles, BlockExplodeAnswersZeroAndAddsNothing) {
  ASSERT_TRUE(Call(L"QN_AcadBlockInsert", {L"BOLT", L"parts.dwg", L"", L"0"}));
  // An existing image, zero, a negative number and a text that is no number get the same answer.
  // The one image inserted before stays the only one.
  for (const wchar_t* id : {L"7", L"0", L"-3", L"x"}) {
    ASSERT_TRUE(Call(L"QN_AcadBlockExplode", {id}));
    EXPECT_EQ(std::vector<std::wstring>{L"0"}, Answers());
  }
  EXPECT_EQ(1, out.m_cDatabase.m_aImage.GetSize());
}

TEST_F(ScriptFiles, FileNewCreatesFoldersSavesAndOpensThenOnlyActivates) {
  acDocManager->unlockDocument(curDoc());
  const std::wstring made = ZkFromNative(t.file("scripts/made/deeper/new.dwg"));
  // Neither made nor deeper exists yet, so the call has to create two levels of folders before it
  // can save.
  ASSERT_TRUE(Call(L"QN_AcadFileNew", {L"made/deeper/new.dwg"}));
  EXPECT_TRUE(Exists(t.file("scripts/made/deeper/new.dwg")));
  EXPECT_EQ(2, DocCount());
  EXPECT_EQ(made, CurFile());
  // Back to the first drawing; the same path again only activates.
  acDocManager->setCurDocument(CAcOpr::GetDoc(L"entities.dwg"), AcAp::kNone, true);
  ASSERT_TRUE(Call(L"QN_AcadFileNew", {L"made/deeper/new.dwg"}));
  // Still two: the file is already open under this path, so a second document would be a mistake,
  // and only the current one changes.
  EXPECT_EQ(2, DocCount());
  EXPECT_EQ(made, CurFile());
  // The empty path: a new unnamed document.
  ASSERT_TRUE(Call(L"QN_AcadFileNew", {L""}));
  EXPECT_EQ(3, DocCount());
  // A name without a slash has no folder, which tells the unnamed document from one saved to disk.
  EXPECT_EQ(std::wstring::npos, CurFile().find(L"/"));
  // The fixture's drawing is made current before it is locked again, so the lock goes back where
  // it was taken from.
  acDocManager->setCurDocument(CAcOpr::GetDoc(L"entities.dwg"), AcAp::kNone, true);
  acDocManager->lockDocument(curDoc());
}

TEST_F(ScriptFiles, FileOpenOpensAnExistingDrawingOnce) {
  acDocManager->unlockDocument(curDoc());
  // A missing file is neither created nor opened, in contrast to AcadFileNew with the same kind of
  // path.
  ASSERT_TRUE(Call(L"QN_AcadFileOpen", {L"missing.dwg"}));
  EXPECT_EQ(1, DocCount());
  ASSERT_TRUE(Call(L"QN_AcadFileOpen", {L"parts.dwg"}));
  EXPECT_EQ(2, DocCount());
  EXPECT_EQ(ZkFromNative(t.file("scripts/parts.dwg")), CurFile());
  acDocManager->setCurDocument(CAcOpr::GetDoc(L"entities.dwg"), AcAp::kNone, true);
  ASSERT_TRUE(Call(L"QN_AcadFileOpen", {L"parts.dwg"}));
  EXPECT_EQ(2, DocCount());
  EXPECT_EQ(ZkFromNative(t.file("scripts/parts.dwg")), CurFile());
  acDocManager->setCurDocument(CAcOpr::GetDoc(L"entities.dwg"), AcAp::kNone, true);
  acDocManager->lockDocument(curDoc());
}

TEST_F(ScriptFiles, FileSaveAndSaveAsWriteTheCurrentDrawingAlike) {
  addToModel(db, new AcDbLine(AcGePoint3d(1, 2, 0), AcGePoint3d(3, 4, 0)));
  // A marker in the result table: if either save answered something, this text would be replaced.
  STDFunctionTable()->SetResult(CString(L"earlier"));
  ASSERT_TRUE(Call(L"QN_AcadFileSave", {L"saved.dwg"}));
  ASSERT_TRUE(Call(L"QN_AcadFileSaveAs", {L"saved-as.dwg"}));
  // Nothing answered: the results stay.
  EXPECT_EQ(std::vector<std::wstring>{L"earlier"}, Answers());
  for (const char* name : {"scripts/saved.dwg", "scripts/saved-as.dwg"}) {
    // Built without default contents, as a database has to be when readDwgFile is to fill it.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(ZkFromNative(t.file(name)).c_str())) << name;
    ASSERT_EQ(1u, modelIds(&back).size()) << name;
  }
  // The empty path saves the drawing under its own name.
  const std::wstring own = ZkFromNative(t.file("own.dwg"));
  // Gives the drawing a name inside the temporary folder, so that saving under its own name writes
  // there.
  static_cast<AcApDocument*>(curDoc())->setFileName(own);
  ASSERT_TRUE(Call(L"QN_AcadFileSave", {L""}));
  EXPECT_TRUE(Exists(t.file("own.dwg")));
}

TEST_F(ScriptFiles, FileCloseClosesOnlyWhatMayGo) {
  acDocManager->unlockDocument(curDoc());
  // Answers for message boxes are pushed before the call that asks. shown() keeps growing through
  // the test, so one box after the first question means none came before it.
  ZkScriptedAnswers answers;
  // A drawing that is not open: nothing changes.
  ASSERT_TRUE(Call(L"QN_AcadFileClose", {L"parts.dwg"}));
  EXPECT_EQ(1, DocCount());

  // Open and unchanged: closed without a question.
  ASSERT_TRUE(Call(L"QN_AcadFileOpen", {L"parts.dwg"}));
  ASSERT_EQ(2, DocCount());
  // parts.dwg is closed by name while another drawing is current, so the close has to look it up.
  acDocManager->setCurDocument(CAcOpr::GetDoc(L"entities.dwg"), AcAp::kNone, true);
  ASSERT_TRUE(Call(L"QN_AcadFileClose", {L"parts.dwg"}));
  EXPECT_EQ(1, DocCount());
  EXPECT_EQ(0u, answers.shown().size());

  // Changed: the user is asked; Cancel keeps it, No closes it unsaved.
  // Opens parts.dwg and draws a line into it.
  auto openChanged = [&] {
    ASSERT_TRUE(Call(L"QN_AcadFileOpen", {L"parts.dwg"}));
    AcApDocument* parts = acDocManager->curDocument();
    acDocManager->lockDocument(parts);
    addToModel(parts->database(), new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(7, 7, 0)));
    acDocManager->unlockDocument(parts);
  };
  // Lines in model space of parts.dwg as saved.
  auto savedLines = [&] {
    AcDbDatabase back(false, true);
    EXPECT_EQ(Acad::eOk, back.readDwgFile(ZkFromNative(t.file("scripts/parts.dwg")).c_str()));
    return modelIds(&back).size();
  };
  openChanged();
  answers.push(IDCANCEL);
  // The empty path stands for the current document, here the changed parts.dwg.
  ASSERT_TRUE(Call(L"QN_AcadFileClose", {L""}));
  EXPECT_EQ(2, DocCount());
  ASSERT_EQ(1u, answers.shown().size());
  // The low four bits of the type hold the set of buttons; the mask removes icon and
  // default-button flags.
  EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL), answers.shown()[0].type & 0xF);
  EXPECT_NE(std::wstring::npos, answers.shown()[0].text.find(L"parts.dwg"));
  answers.push(IDNO);
  ASSERT_TRUE(Call(L"QN_AcadFileClose", {L""}));
  EXPECT_EQ(1, DocCount());
  EXPECT_EQ(2u, savedLines());
  // Yes saves first, then closes.
  openChanged();
  answers.push(IDYES);
  ASSERT_TRUE(Call(L"QN_AcadFileClose", {L"parts.dwg"}));
  EXPECT_EQ(1, DocCount());
  EXPECT_EQ(3u, savedLines());

  // The document whose command runs the script stays.
  AcApDocument* own = acDocManager->curDocument();
  // With a command active the same call that closed parts.dwg above must leave the document open.
  acDocManager->beginCommand(own);
  ASSERT_TRUE(Call(L"QN_AcadFileClose", {L""}));
  EXPECT_EQ(1, DocCount());
  acDocManager->endCommand(own);
  acDocManager->lockDocument(curDoc());
}

TEST_F(ScriptFiles, BuiltinsFromAScriptRunOutsideAnyCommand) {
  ASSERT_EQ(0, system(("mkdir -p '" + root.file("Support/Script") + "'").c_str()));
  writeText(root.file("Support/Script/script.cxx"), readText(zkTestSourceDir() + "/framework/script/prelude/script.cxx"));
  acDocManager->unlockDocument(curDoc());
  JAction action;
  // Parameters are packed into one text with =|= between them, so =|==|= is an empty new name. The
  // script keeps the insert's result in id at once, as later calls may overwrite g_nJResult0.
  for (const wchar_t* line : {
           L"JCallFunction(\"AcadBlockInsert\", \"BOLT=|=parts.dwg=|==|=1\", \"n\");",
           L"int id = g_nJResult0;",
           L"JCallFunction(\"AcadFileNew\", \"out/new.dwg\", \"\");",
           L"JCallFunction(\"AcadFileSave\", \"out/copy.dwg\", \"\");",
           L"JCallFunction(\"AcadFileClose\", \"\", \"\");",
           L"if (id < 1) { char b[64]; sprintf(b, \"no id %d\", id); JCallFunction(\"AcadPrintf\", b, \"\"); }",
       })
    action.m_aCode.Add(line);
  JScript script;
  script.m_aAction.Add(action);
  script.m_nCurAct = 0;
  script.m_sFilePath = CString(ZkFromNative(t.file("scripts/run.qnf")).c_str());
  CRunJScriptOut run(script);  // the run takes the script's path from its output
  std::wstring log;
  {
    // Nothing is typed in; the object is there to collect the command line's output in log, which
    // is read after this scope has ended.
    TypedInput in({}, &log);
    ASSERT_EQ(1, CRunJScript::ExecuteScript(script, run)) << std::wstring(run.m_sError);
  }
  // The script prints this text itself when the insert gave no positive id, so its absence is the
  // sign of success.
  EXPECT_EQ(std::wstring::npos, log.find(L"no id")) << log;
  // The definition went to run's own output, not to the fixture's out.
  ASSERT_EQ(1, run.m_cDatabase.m_aImage.GetSize());
  EXPECT_EQ(std::wstring(L"DEFBLOCK"), std::wstring(run.m_cDatabase.m_aImage[0]->IsA()));
  // Made, saved under a second name, and closed again.
  EXPECT_TRUE(Exists(t.file("scripts/out/new.dwg")));
  EXPECT_TRUE(Exists(t.file("scripts/out/copy.dwg")));
  // AcadFileNew had made new.dwg current, so the close with an empty path took that one and left
  // the fixture's drawing.
  EXPECT_EQ(1, DocCount());
  acDocManager->lockDocument(curDoc());
}

}  // namespace jscript_file_test
