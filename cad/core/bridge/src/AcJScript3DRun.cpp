// Running the script of a script entity and refilling its caches.
#include "AcGeo3D.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "AcJScript3D.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"

namespace {

const wchar_t kRunFailed[] = L"\n运行失败，请修改自定义实体内的Quennit源代码！";

// Turns a run's images into entities in memory: with styles made in the
// working drawing, or (while dragging) without touching any drawing.
void FillCache(AcArray<void*>& cache, CRunJScriptOut& run, int notDragging) {
  AcDbPlan3D::ClearCache(cache);
  if (notDragging)
    CAcJImage::DrawScriptOut(cache, run.m_cDatabase, acdbHostApplicationServices()->workingDatabase());
  else
    CAcJImage::DrawImageByImageArray(cache, run.m_cDatabase.m_aImage, run.m_cDatabase.m_aDimScale);
}

// Says why; a run for a drag sample only says so, the drag goes on.
void RunFailed(const CRunJScriptOut& run, int notDragging) {
  if (notDragging)
    AcJScript::ReportFailedRun(kRunFailed, run.m_sError);
  else
    acutPrintf(kRunFailed);
}

}  // namespace

int AcDbJScript3D::ExecuteScript(int notDragging) {
  assertWriteEnabled();
  CRunJScriptOut plan(m_cScript);
  plan.m_nOutMode = 2;
  plan.m_aExtraLine.Add(notDragging ? L"nCustomDrag = 0;" : L"nCustomDrag = 1;");
  plan.m_aExtraLine.Add(L"nCustom3D = 0;");
  if (!CRunJScript::ExecuteScript(plan, plan)) {
    RunFailed(plan, notDragging);
    return 0;
  }
  FillCache(m_aCache1, plan, notDragging);
  if (m_aCache1.isEmpty()) return 0;
  m_ptAlign = CAcGeo3D::PointJ2AcGe(plan.m_ptStart);

  CRunJScriptOut solid(m_cScript);
  solid.m_nOutMode = 2;
  solid.m_aExtraLine.Add(L"nCustom3D = 1;");
  if (m_cScript.GetAction(-1).m_b3DView) {
    if (!CRunJScript::ExecuteScript(solid, solid)) {
      RunFailed(solid, notDragging);
      return 0;
    }
    FillCache(m_aCache2, solid, notDragging);
    if (!notDragging) m_ptAlign = CAcGeo3D::PointJ2AcGe(solid.m_ptStart);
  }
  return 1;
}
