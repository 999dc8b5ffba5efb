// Blocks of drawing files brought into a script's output, and the drawing
// documents a script creates, opens, saves and closes. Paths a script gives
// are resolved against the file of the script being run.
#include <afxwin.h>  // the window layer before the ADS names

#include "AcJImage.h"
#include "AcJScript.h"
#include "AcOpr.h"
#include "JDatabase.h"
#include "JImage.h"
#include "Path.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "acdocman.h"
#include "aced.h"
#include "axlock.h"
#include "acutads.h"

namespace {

CString Param(int index) { return STDFunctionTable()->GetParameter(index); }
void Answer(const CString& text) { STDFunctionTable()->SetResult(text); }

bool FileExists(const CString& path) {
  if (path.IsEmpty()) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString Resolve(const CString& path) { return RunningScript().GetAbsolutePath(path); }

void NewDocumentHelper(void*) { acDocManager->appContextNewDocument(L""); }

void CloseDocumentHelper(void* data) { acDocManager->closeDocument(static_cast<AcApDocument*>(data)); }

// Whether the document may be closed now: never while a command runs in it
// (the command running the script, whose document would go from under it),
// and a modified drawing only once the user has answered the save question.
bool MayClose(AcApDocument* doc) {
  if (doc->commandDepth() > 0) {
    acutPrintf(L"\n文档[%ls]正在运行命令, 不能关闭!", doc->fileName());
    return false;
  }
  int modified = 0;
  CAcOpr::GetVar(L"DBMOD", modified);
  if (!modified) return true;
  CString question;
  question.Format(L"是否将改动保存到[%ls]?", doc->fileName());
  const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return true;
  if (answer != IDYES) return false;
  CAcOpr::SaveDatabase(0);
  // A drawing that could not be saved stays open.
  modified = 0;
  CAcOpr::GetVar(L"DBMOD", modified);
  return modified == 0;
}

}  // namespace

void AcJScript::BlockInsert() {
  const CString source = Param(0);
  const CString path = Resolve(Param(1));
  CString newName = Param(2);
  const int redefine = _wtoi(Param(3));
  if (newName.IsEmpty()) newName = source;
  if (!FileExists(path)) return Answer(L"0");

  JImageArray images;
  AcDbObjectIdArray ids, converted;
  AcGePoint3d base;
  int found = 0, made = 0;
  {
    AcAxDocLock lock;  // the current document
    AcDbDatabase* db = nullptr;
    int openDoc = 0;
    if (!CAcOpr::ReadFileDwgInPlace(db, openDoc, path) || !db) return Answer(L"-1");
    found = CAcJImage::getBlockIdArray(ids, base, source, db);
    if (found) made = CAcJImage::getArrayAndImage(converted, images, ids, db, 0);
    if (!openDoc) delete db;
  }
  JDatabase* run = RunningScript().m_pCurOut ? &RunningScript().m_pCurOut->m_cDatabase : nullptr;
  if (!found || !made || !run) return Answer(L"-1");

  auto* def = new JBlockTable;
  def->m_sSource = source;
  def->m_nFlag = redefine;
  def->m_aImage.AppendOwn(images);
  def->m_ptBase = JPoint3d(base.x, base.y, base.z);
  if (newName.IsEmpty()) CStringOpr::getNameWithoutPath(path, newName);
  def->m_sName = newName;
  def->m_sFile = path;
  Answer(CStringOpr::TrimZero(static_cast<double>(run->AddImgToDb(def))));
}

void AcJScript::BlockExplode() {
  Param(0);
  Answer(L"0");
}

void AcJScript::FileNew() {
  const CString path = Resolve(Param(0));
  if (path.IsEmpty()) {
    if (acDocManager->isApplicationContext())
      NewDocumentHelper(nullptr);
    else
      acDocManager->executeInApplicationContext(&NewDocumentHelper, nullptr);
    return;
  }
  if (CAcOpr::IsOpenFile(path, 1)) return;
  CPath(path).CreateDirectorys();
  AcDbDatabase* db = nullptr;
  if (!CAcOpr::CreateDatabase(db)) return;
  CAcOpr::SaveDatabase(db, path, 0);
  CAcOpr::DeleteDatabase(db);
  CAcOpr::OpenDwg(path);
}

void AcJScript::FileOpen() {
  const CString path = Resolve(Param(0));
  if (FileExists(path)) CAcOpr::OpenDwg(path);
}

void AcJScript::FileSave() {
  const CString path = Resolve(Param(0));
  if (path.IsEmpty()) return CAcOpr::SaveDatabase(0);
  AcApDocument* doc = acDocManager->curDocument();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!doc || !db) return;
  CAcOpr::SaveDatabase(db, path, 0);
}

void AcJScript::FileSaveAs() { FileSave(); }

void AcJScript::FileClose() {
  const CString path = Resolve(Param(0));
  if (!path.IsEmpty() && !CAcOpr::IsOpenFile(path, 1)) return;
  AcApDocument* doc = acDocManager->curDocument();
  if (!doc || !MayClose(doc)) return;
  if (acDocManager->isApplicationContext())
    CloseDocumentHelper(doc);
  else
    acDocManager->executeInApplicationContext(&CloseDocumentHelper, doc);
}
