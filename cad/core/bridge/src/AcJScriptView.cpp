// Views and pictures of a run's output.
#include "AcEntOpr.h"
#include "AcGeo3D.h"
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
  // The document is kept in doc_, so the destructor unlocks the same one even if another has
  // become current meanwhile. With no current document, nothing is locked or unlocked.
  CurrentDocLock() : doc_(acDocManager->curDocument()) {
    if (doc_) acDocManager->lockDocument(doc_);
  }
  ~CurrentDocLock() {
    if (doc_) acDocManager->unlockDocument(doc_);
  }
  // A copy would unlock the same document a second time.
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
    // An id with no image in the run is skipped, so stale ids do not spoil the rectangle.
    const JImage* image = db.m_aImage.OpenId(ids[i]);
    if (image) rect.add(image->GetRect());
  }
  return rect;
}
}  // namespace

// Zooms to the drawn entities of the images listed in parameter 0, with the margin from parameter
// 1. It goes from image id to image, then by handle to the entity, and zooms to the joint extents
// of those found.
void AcJScript::SetView() {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  if (!out) return;
  CIntArray ids;
  ids.SetDataByString(Param(0));
  const double margin = _wtof(Param(1));
  AcArray<AcDbObjectId> drawn;
  {
    // The inner block ends the lock before the zoom; only the handle lookups run under it.
    CurrentDocLock lock;
    // An image and the entity it was drawn as share the handle text.
    for (INT_PTR i = 0; i < ids.GetSize(); i++) {
      const JImage* image = out->m_cDatabase.m_aImage.OpenId(ids[i]);
      AcDbObjectId id;
      if (image && CAcOpr::HandleStrToObjectId(image->m_sHandle, id)) drawn.append(id);
    }
  }
  if (drawn.isEmpty()) return;
  CAcOpr::ZoomWindow(CAcEntOpr::GetGeomExtents(drawn), margin, nullptr);
}

void AcJScript::SetViewRect() {
  const AcGePoint3d first = CAcGeo3D::GetAcGePoint3D(Param(0));
  const AcGePoint3d second = CAcGeo3D::GetAcGePoint3D(Param(1));
  // Points this close span no window worth zooming to, so the view stays as it is.
  if (first.distanceTo(second) < 1e-4) return;
  CAcOpr::ZoomWindow(first, second, nullptr);
}

// Draws the run's output into the working database, exports the drawn entities to the path in
// parameter 1, and answers the width and height. The result is set only after a successful export,
// so the early returns leave it untouched.
void AcJScript::SaveWmfImage() {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  if (!out) return;
  const CString path = Param(1);
  const double width = _wtof(Param(2));
  // The picture keeps the images' proportions.
  double height = 0;
  if (width > 1e-4) {
    const JRect rect = ImagesRect(out->m_cDatabase, Param(0));
    // For a width of 200 and images 50 wide and 25 high, this gives 200 / 50 * 25 = 100. The tests
    // on both widths keep the height at 0 rather than divide by almost nothing.
    if (rect.isValid() && rect.Width() > 1e-4) height = width / rect.Width() * rect.Height();
  }
  // Held to the end of the method, since DrawScriptOut adds entities to the drawing.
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
