// CAcOpr: documents, side databases and drawing files.
#include <cwctype>

#include "AcOpr.h"
#include "acedads.h"
#include "acutads.h"
#include "rxregsvc.h"
#include <windows.h>

namespace {
// Paths name the same file when they match without case once "\" and "/"
// are one separator.
CString pathKey(const wchar_t* path) {
  // A null path counts as an empty one.
  CString key(path ? path : L"");
  key.Replace(L'\\', L'/');
  key.MakeLower();
  return key;
}

bool fileExists(const CString& path) {
  DWORD attributes = GetFileAttributesW(path);
  // A folder of that name does not count as a file.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The version code for "DefaultFormatForSave"; 0 for a value not listed.
int versionForFormat(int value) {
  static const int table[][2] = {{8, 21}, {12, 23}, {24, 25}, {36, 27}, {48, 29}, {60, 31}};
  for (const auto& row : table)
    if (row[0] == value) return row[1];
  return 0;
}

CString curDocFile() {
  AcApDocument* doc = acDocManager->curDocument();
  return doc ? CString(doc->fileName()) : CString();
}
}  // namespace

// Compares normalised paths, so C:\A\x.dwg finds a drawing opened as c:/a/X.dwg. Gives null when
// no open document matches.
AcApDocument* CAcOpr::GetDoc(const wchar_t* path) {
  const CString want = pathKey(path);
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  AcApDocument* found = nullptr;
  for (; it && !it->done() && !found; it->step())
    if (pathKey(it->document()->fileName()) == want) found = it->document();
  delete it;
  return found;
}

// db is set only when the drawing is open. It then belongs to the document, and the caller must
// not delete it.
int CAcOpr::IsOpenFile(AcDbDatabase*& db, CString path, int activate) {
  AcApDocument* doc = GetDoc(path);
  if (!doc) return 0;
  db = doc->database();
  if (activate && doc != acDocManager->curDocument()) acDocManager->setCurDocument(doc, AcAp::kNone, true);
  return 1;
}

int CAcOpr::IsOpenFile(CString path, int activate) {
  AcDbDatabase* db = nullptr;
  return IsOpenFile(db, path, activate);
}

// Has the shape of a callback for executeInApplicationContext, as appContextOpenDocument may only
// be called from the application context. data points to a CString that the caller owns.
void CAcOpr::openDocHelper(void* data) {
  const CString path = data ? *static_cast<const CString*>(data) : CString();
  if (!acDocManager->isApplicationContext()) {
    acutPrintf(L"\n[%s]文档错误！", (LPCWSTR)curDocFile());
    return;
  }
  if (acDocManager->appContextOpenDocument(path) != Acad::eOk) acutPrintf(L"\n打开文件[%s]失败！", (LPCWSTR)path);
}

// Activates the drawing if it is already open, otherwise opens it, going through openDocHelper
// when called from a document context. 0 means an empty path or no such file; 1 means the open was
// tried, and a failure of the open itself is only printed.
int CAcOpr::OpenDwg(CString path) {
  if (path.IsEmpty() || !fileExists(path)) return 0;
  if (IsOpenFile(path, 1)) return 1;
  if (acDocManager->isApplicationContext()) {
    if (acDocManager->appContextOpenDocument(path) != Acad::eOk) acutPrintf(L"\n 打开文件[%s]失败!", (LPCWSTR)path);
    return 1;
  }
  acDocManager->executeInApplicationContext(openDocHelper, &path);
  return 1;
}

namespace {
// An open drawing's own database (made current when asked), else a drawing
// read from the file that the caller deletes.
int readFileDwg(AcDbDatabase*& db, int& openDoc, const CString& path, int activate) {
  // openDoc tells the caller who owns db: with 1 the document does, with 0 the caller must delete
  // it.
  openDoc = 0;
  if (CAcOpr::IsOpenFile(db, path, activate)) {
    openDoc = 1;
    return 1;
  }
  // Built without the default contents, because readDwgFile needs an empty database, and without a
  // link to any document.
  db = new AcDbDatabase(false, true);
  if (db->readDwgFile(path, 0x40, false, nullptr) != Acad::eOk) {
    delete db;
    db = nullptr;
    return 0;
  }
  return 1;
}
}  // namespace

int CAcOpr::ReadFileDwg(AcDbDatabase*& db, int& openDoc, CString path) { return readFileDwg(db, openDoc, path, 1); }

int CAcOpr::ReadFileDwgInPlace(AcDbDatabase*& db, int& openDoc, CString path) {
  // The 0 leaves the current document as it is, even when the file is already open.
  return readFileDwg(db, openDoc, path, 0);
}

void CAcOpr::SaveDatabase(AcDbDatabase* db, CString path, int format) {
  if (!db) return;
  wchar_t value[64] = {0};
  int version = 0;
  // A setting that is missing, not a number or not in the table leaves version at 0, which leads
  // to the save without a chosen version below.
  if (acedGetEnv(L"DefaultFormatForSave", value, 64) == RTNORM) version = versionForFormat(_wtoi(value));
  // Placed after the lookup so that format 1 wins over the user's setting.
  if (format == 1) version = 23;
  if (version)
    db->saveAs(path, false, (AcDb::AcDbDwgVersion)version, nullptr);
  else
    db->saveAs(path, true, AcDb::kDHL_1024, nullptr);
}

void CAcOpr::SaveDatabase(int format) {
  AcApDocument* doc = acDocManager->curDocument();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!doc || !db) return;
  const CString path = doc->fileName();
  AcApDocument* owner = acDocManager->document(db);
  // The document that owns the database is locked for the length of the save; a database without a
  // document needs no lock.
  if (owner) acDocManager->lockDocument(owner, AcAp::kWrite);
  SaveDatabase(db, path, format);
  if (owner) acDocManager->unlockDocument(owner);
}

// Deletes whatever db points to before making a new one, so db must come in as null or as a
// database the caller owns. When there is no current document or working database, db is not
// touched.
int CAcOpr::CreateDatabase(AcDbDatabase*& db) {
  if (!acDocManager->curDocument() || !acdbHostApplicationServices()->workingDatabase()) return 0;
  DeleteDatabase(db);
  db = new AcDbDatabase(true, true);
  return 1;
}

void CAcOpr::DeleteDatabase(AcDbDatabase*& db) {
  delete db;
  db = nullptr;
}

CString CAcOpr::GetCurDwgName() {
  CString name;
  GetVar(L"SAVENAME", name);
  return name;
}

// Loads the module only if it is not yet in the process, and judges the load by a second lookup
// rather than by its result. The handle is not counted, so the caller must not free it.
HINSTANCE CAcOpr::GetArxModuleHandle(const wchar_t* name) {
  if (!name || !*name) return nullptr;
  HINSTANCE module = GetModuleHandleW(name);
  if (module) return module;
  acrxLoadModule(name, false, false);
  return GetModuleHandleW(name);
}

namespace {
typedef Acad::ErrorStatus (*MakePreviewFn)(AcDbDatabase*, const void*);
// Kept after the first success. A failed lookup leaves it null, so the next call tries again.
MakePreviewFn g_makePreview = nullptr;
}  // namespace

Acad::ErrorStatus CAcOpr::MakeThumbnail(AcDbDatabase* db) {
  if (!g_makePreview) {
    const wchar_t* moduleName = L"AcBlock.arx";
    HINSTANCE module = GetArxModuleHandle(moduleName);
    if (!module) {
      acutPrintf(L"\n无法找到%s！", moduleName);
      return Acad::eInvalidInput;
    }
    // The cast is not checked against the export, so MakePreviewFn must match the function's real
    // signature.
    MakePreviewFn fn = reinterpret_cast<MakePreviewFn>(reinterpret_cast<void*>(GetProcAddress(module, "acdbMakeDrawingPreview")));
    if (!fn) {
      acutPrintf(L"\n无法找到acdbMakeDrawingPreview！");
      return Acad::eInvalidInput;
    }
    g_makePreview = fn;
  }
  if (!db) return Acad::eInvalidInput;
  return g_makePreview(db, nullptr);
}
