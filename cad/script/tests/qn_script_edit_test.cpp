// The script editor frame's side of editing in-process: QN_SCRIPT_EDIT
// opens a drawn graphic's script there, QN_MODIFY a script file, and QN_CODE
// turns selected graphics into a new action of code.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <algorithm>

#include "AcEntOpr.h"
#include "DrawRunOutput.h"
#include "FrmACAD.h"
#include "JSysVar.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "QuennitEntry.h"
#include "RunJScript.h"
#include "acedads.h"
#include "qn_support.h"

namespace qn_script_edit_test {

std::string Narrow(const CString& s) { return ZkToUtf8(static_cast<LPCWSTR>(s)); }

// With k at its default of 10 the run draws lines of length 10 and 5. The variable also gives the
// tests something to look for in the editor besides the action.
const char kTwoLines[] =
    "var k double 10 长度\n"
    "action 绘制\n"
    "line(point(0, 0), point(k, 0), \"轮廓\", 1);\n"
    "line(point(0, 0), point(0, k / 2), \"轮廓\", 1);\n";

class QnScriptEditing : public QnDrawing {
 protected:
  // The preview mode is set for each test, so a value left behind by an earlier one doesn't carry
  // over.
  void SetUp() override {
    QnDrawing::SetUp();
    acrxEntryPoint(AcRx::kInitAppMsg, this);
    CJSysVar::SetVar(L"DWG_PREVIEW_MODE", 0);
  }
  void TearDown() override {
    acrxEntryPoint(AcRx::kUnloadAppMsg, this);
    QnDrawing::TearDown();
  }
  // Selections are typed as handles, which lets a test pick an exact entity on the command line.
  static std::wstring handle(AcDbObjectId id) { return id.handle().toString().c_str(); }
  // Asks the module each time instead of keeping the pointer, because the frame goes with its
  // window and the module's pointer then becomes null.
  static CFrmScript2ACAD* frame() { return QnGlobeInfo()->m_pFrameScript; }
};

TEST_F(QnScriptEditing, ScriptEditOpensTheGraphicsScriptInTheEditorInEditMode) {
  JScript script = scriptFrom(kTwoLines);
  script.m_aAction.ElementAt(0).m_bDragEnd = 0;
  const CString runPath(root.file("s/a.qnf").c_str());
  // No file is saved at this path. The editor can open the script only from what was stored with
  // the drawn graphic.
  script.m_sFilePath = runPath;
  CRunJScriptOut out(script);
  out.m_sScriptPath = runPath;
  ASSERT_EQ(1, CRunJScript::ExecuteScript(script, out)) << u8(out.m_sError);
  {
    // The inner block ends this empty input before run() installs its own.
    TypedInput in({});
    ASSERT_EQ(1, DrawRunOutput(out, 0));
  }
  std::vector<AcDbObjectId> drawn = modelIds(db);
  ASSERT_EQ(2u, drawn.size());
  resbuf rb;
  rb.restype = RTSHORT;
  // PICKSTYLE 0 keeps a pick from extending to its group. The value is read again after the
  // command, which must leave the user's setting as it was.
  rb.resval.rint = 0;
  rb.rbnext = nullptr;
  ASSERT_EQ(RTNORM, acedSetVar(L"PICKSTYLE", &rb));
  // An untagged line first: nothing opens.
  const AcDbObjectId plain = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
  // The handle picks the entity and the empty answer ends the selection.
  run({L"QN_SCRIPT_EDIT", handle(plain), L""});
  EXPECT_EQ(nullptr, frame());
  run({L"QN_SCRIPT_EDIT", handle(drawn[1]), L""});
  ASSERT_EQ(RTNORM, acedGetVar(L"PICKSTYLE", &rb));
  EXPECT_EQ(0, rb.resval.rint);
  ASSERT_NE(nullptr, frame());
  EXPECT_TRUE(frame()->IsWindowVisible());
  EXPECT_EQ(1, frame()->m_bEditGraphic);
  EXPECT_EQ(0, frame()->m_nEditAct);
  // Only drawn[1] was picked, yet both lines of the run are listed for the edit, since they come
  // from the same run and are replaced together.
  EXPECT_EQ(2, frame()->m_aEditIds.length());
  // The editor works on a temporary file named after the script, not on the script's own path.
  EXPECT_EQ(Narrow(STDGlobeInfo()->GetLScripPath() + L"a.qnf.~~tmp"), Narrow(frame()->m_sFilePath));
  EXPECT_EQ(1, frame()->m_script.m_aVariable.GetSize());
}

TEST_F(QnScriptEditing, ModifyOpensTheRememberedFileInTheEditor) {
  ASSERT_EQ(0, system(("mkdir -p '" + root.file("Sample") + "'").c_str()));
  JScript script = scriptFrom(kTwoLines);
  ASSERT_EQ(1, script.SaveFile(CString(root.file("Sample/m.qnf").c_str()), 0));
  // A path relative to the settings root; the empty answer in the next run accepts it as the
  // default.
  QnGlobeInfo()->SetSetting(L"QN_MODIFY", L"sQnfFile", L"Sample\\m.qnf");
  std::wstring log = run({L"QN_MODIFY", L""});
  EXPECT_NE(std::wstring::npos, log.find(L"\nQuennitQNF文件路径<\"Sample\\m.qnf\">:")) << ZkToUtf8(log);
  ASSERT_NE(nullptr, frame());
  EXPECT_NE(std::string::npos, Narrow(frame()->m_sFilePath).find("m.qnf"));
  // A missing file: said, the remembered path is the answer, nothing else opens.
  frame()->DestroyWindow();
  // The frame was closed just before, so a null pointer after this command shows that the missing
  // file opened nothing.
  log = run({L"QN_MODIFY", L"Sample\\none.qnf"});
  EXPECT_NE(std::wstring::npos, log.find(L"找不到文件")) << ZkToUtf8(log);
  EXPECT_EQ(nullptr, frame());
  EXPECT_EQ("Sample\\none.qnf", Narrow(QnGlobeInfo()->GetSetting(L"QN_MODIFY", L"sQnfFile")));
  // A cancel empties it.
  run({L"QN_MODIFY", L"ESC"});
  // A cancel is not neutral here: it overwrites the remembered path with an empty one, unlike the
  // missing file above, whose path is kept.
  EXPECT_EQ("", Narrow(QnGlobeInfo()->GetSetting(L"QN_MODIFY", L"sQnfFile")));
}

TEST_F(QnScriptEditing, CodeTurnsTheSelectionIntoANewActionAtTheBasePoint) {
  const AcDbObjectId line = addToModel(db, new AcDbLine(AcGePoint3d(10, 20, 0), AcGePoint3d(30, 20, 0)));
  ShowScriptFrame(nullptr);
  ASSERT_NE(nullptr, frame());
  // QN_CODE adds to the script of the open frame, so the frame needs a script before the actions
  // are counted.
  frame()->SetEditScript(scriptFrom(kTwoLines), CString());
  const INT_PTR before = frame()->m_script.m_aAction.GetSize();
  // Without a selection, and with Enter at the point: nothing comes.
  std::wstring log = run({L"QN_CODE", L""});
  EXPECT_NE(std::wstring::npos, log.find(L"\n未有生成代码！")) << ZkToUtf8(log);
  // The first empty answer ends the selection and the second is Enter at the point question. Enter
  // doesn't accept the 0,0,0 shown there: no action is added and the setting stays as it was.
  log = run({L"QN_CODE", handle(line), L"", L""});
  EXPECT_NE(std::wstring::npos, log.find(L"\n请输入基准点<0,0,0>:")) << ZkToUtf8(log);
  EXPECT_EQ(before, frame()->m_script.m_aAction.GetSize());
  EXPECT_EQ("0,0,0", Narrow(QnGlobeInfo()->GetSetting(L"QN_CODE", L"sPtBase")));
  EXPECT_TRUE(frame()->IsWindowVisible());
  // A base point: stored, and the code is a new action after the others.
  log = run({L"QN_CODE", handle(line), L"", L"10,20,0"});
  EXPECT_EQ("10,20,0", Narrow(QnGlobeInfo()->GetSetting(L"QN_CODE", L"sPtBase")));
  // The old count is also the index of the new action: with one action before, the new one sits at
  // index 1 and becomes the current action.
  ASSERT_EQ(before + 1, frame()->m_script.m_aAction.GetSize());
  EXPECT_EQ(before, frame()->m_script.m_nCurAct);
  const JAction& added = frame()->m_script.m_aAction[before];
  ASSERT_GT(added.m_aCode.GetSize(), 0);
  std::string code;
  for (INT_PTR i = 0; i < added.m_aCode.GetSize(); i++) code += Narrow(added.m_aCode[i]) + "\n";
  // Only the presence of a line call is checked, so the exact form of the generated code may
  // change. The next check guards the actions already there, whose text must stay untouched.
  EXPECT_NE(std::string::npos, code.find("line")) << code;
  EXPECT_EQ("line(point(0, 0), point(k, 0), \"轮廓\", 1);", Narrow(frame()->m_script.m_aAction[0].m_aCode[0]));
}

}  // namespace qn_script_edit_test
