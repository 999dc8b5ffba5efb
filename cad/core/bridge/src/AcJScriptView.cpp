// Views and pictures of a run's output.
#include "AcJImage.h"
#include "AcJScript.h"
#include "AcOpr.h"
#include "IntArray.h"
#include "JDatabase.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "acdocman.h"
#include "dbapserv.h"

namespace {
CString Param(int index) { return STDFunctionTable()->GetParameter(index); }

// Holds the current document's lock while the drawing is read or changed
// outside a command.
class CurrentDocLock {
public:
  CurrentDocLock() : doc_(acDocManager->curDocument()) {
    if (doc_) acDocManager->lockDocument(doc_);
  }
  ~CurrentDocLock() {
    if (doc_) acDocManager->unlockDocument(doc_);
  }
  CurrentDocLock(const CurrentDocLock&) = delete;
  CurrentDocLock& operator=(const CurrentDocLock&) = delete;

private:
  AcApDocument* doc_;
};

// The joint rectangle of the run's images named by the ids text.
JRect ImagesRect(const JDatabase& db, const CString& idText) {
  CIntArray ids;
  ids.SetDataByString(idText);
  JRect rect;
  for (INT_PTR i = 0; i < ids.GetSize(); i++) {
    const JImage* image = db.m_aImage.OpenId(ids[i]);
    if (image) rect.add(image->GetRect());
  }
  return rect;
}
}  // namespace

void AcJScript::SetView() {}
void AcJScript::SetViewRect() {}

void AcJScript::SaveWmfImage() {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  if (!out) return;
  const CString path = Param(1);
  const double width = _wtof(Param(2));
  // The picture keeps the images' proportions.
  double height = 0;
  if (width > 1e-4) {
    const JRect rect = ImagesRect(out->m_cDatabase, Param(0));
    if (rect.isValid() && rect.Width() > 1e-4) height = width / rect.Width() * rect.Height();
  }
  CurrentDocLock lock;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return;
  AcArray<AcDbObjectId> drawn;
  CAcJImage::DrawScriptOut(drawn, out->m_cDatabase, db);
  if (drawn.isEmpty()) return;
  if (!CAcOpr::ExportWMFFile(drawn, path, L"WMF", 0, 0)) return;
  STDFunctionTable()->SetResult(CString(L"1"));
  STDFunctionTable()->AddResult(CStringOpr::TrimZero(width));
  STDFunctionTable()->AddResult(CStringOpr::TrimZero(height));
}
