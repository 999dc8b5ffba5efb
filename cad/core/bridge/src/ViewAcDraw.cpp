// The script output view in the host, and the plug-in's picture grid.
#include "ViewAcDraw.h"

#include <cmath>

#include "AcDimOpr.h"
#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcLayerOpr.h"
#include "AcTextOpr.h"
#include "AcTextStyle.h"
#include "JDwgSet.h"
#include "PravikEntry.h"
#include "acdocman.h"
#include "axlock.h"
#include "dbapserv.h"
#include "dbents.h"
#include "dbpl.h"
#include "dbsymtb.h"

namespace ViewAcDrawImpl {
// One SetImages at a time in the module: a nested call (a message pumped
// while drawing) returns at once.
bool g_settingImages = false;

// Marks the call under way for its whole life, whichever way it ends.
struct InProgress {
  InProgress() { g_settingImages = true; }
  ~InProgress() { g_settingImages = false; }
};

// What SetImages put into the drawing for the moment: erased on every way
// out (entities first, then the layers that were new), styles stay.
struct DrawnForNow {
  AcArray<AcDbObjectId> entities;
  AcArray<AcDbObjectId> layers;
  ~DrawnForNow() {
    CAcEntOpr::ClearEntity(entities);
    CAcEntOpr::ClearEntity(layers);
  }
};

bool HasDocument() {
  AcApDocManager* docs = acDocManagerPtr();
  return docs && docs->curDocument();
}
}  // namespace ViewAcDrawImpl

IMPLEMENT_DYNCREATE(CViewAcDraw, CViewDrawBase)

BEGIN_MESSAGE_MAP(CViewAcDraw, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CViewAcDraw::CViewAcDraw() {}
CViewAcDraw::~CViewAcDraw() {}

bool CViewAcDraw::IsSettingImages() { return ViewAcDrawImpl::g_settingImages; }

void CViewAcDraw::OnDraw(CDC*) {}

void CViewAcDraw::SetImages(JDatabase& images, int fit) {
  using namespace ViewAcDrawImpl;
  if (!HasDocument() || g_settingImages) return;
  InProgress busy;
  // The images as given, before the style names are written into them.
  m_images = images;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return;
  InitDrawingControl(db, ACDB_MODEL_SPACE);
  AcAxDocLock lock;
  DrawnForNow drawn;
  try {
    // Text styles, and the one dimensions write with.
    CAcTextOpr::SetTextStyle(images.m_aFont, db, 1);
    CAcTextStyle dimText;
    static_cast<JFont&>(dimText) = CJDwgSet::GetTextParam(L"尺寸标注");
    dimText.m_idTextStyle = CAcTextOpr::AddTextStyle(dimText, db, NULL);
    // A dimension style per scale, its name written back into the scale.
    JDimStyle style = CJDwgSet::GetDimStyleParam(L"");
    for (INT_PTR i = 0; i < images.m_aDimScale.GetSize(); ++i) {
      JDimScale& scale = images.m_aDimScale[i];
      CString name;
      CAcDimOpr::addDimStyle(style, dimText, scale.m_dF1, scale.m_dF2, scale.m_dF3, db, &name, NULL);
      scale.m_sDimStyle = name;
    }
    drawn.layers = CAcLayerOpr::SetLayer(images.m_aLayer, db, 1);
    images.JImageForDatabase(1);
    CAcJImage::DrawImageByImageArray(drawn.entities, images.m_aImage, images.m_aDimScale, db);
    SetEntity(drawn.entities, fit);
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

void CViewAcDraw::GetImages(JDatabase& out) { out = m_images; }

Acad::ErrorStatus CViewAcDraw::InitDrawingControl(AcDbDatabase* pDb, const wchar_t* blockName) {
  if (AcGsView* view = m_preview.view()) {
    view->eraseAll();
    view->setMode(AcGsView::kFlatShadedWithWireframe);
  }
  if (!pDb) return Acad::eNullBlockName;
  AcDbBlockTable* table = NULL;
  Acad::ErrorStatus es = pDb->getBlockTable(table, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  AcDbBlockTableRecord* record = NULL;
  es = table->getAt(blockName ? blockName : ACDB_MODEL_SPACE, record, AcDb::kForRead);
  table->close();
  if (es == Acad::eOk && record) {
    SetViewByIdArray(AcDbExtents(pDb->extmin(), pDb->extmax()));
    if (m_preview.view()) m_preview.view()->add(record, m_preview.model());
    record->close();
  }
  return es;
}

void CViewAcDraw::SetEntity(const AcArray<AcDbObjectId>& ids, int fit) {
  AcGsView* view = m_preview.view();
  if (fit && view) view->eraseAll();
  for (int i = 0; i < ids.length(); ++i) {
    // Read is enough to copy: entities on locked layers show too, and the
    // drawing is not marked changed.
    AcDbEntity* entity = NULL;
    if (acdbOpenAcDbEntity(entity, ids[i], AcDb::kForRead) != Acad::eOk || !entity) continue;
    AcDbEntity* copy = AcDbEntity::cast(entity->clone());
    entity->close();
    if (!copy) continue;
    // The view records the copy as it is added.
    if (view) view->add(copy, m_preview.model());
    delete copy;
  }
  if (fit) SetViewByIdArray(CAcEntOpr::GetGeomExtents(ids));
  if (view) {
    view->invalidate();
    view->update();
  }
}

void CViewAcDraw::SetViewByIdArray(const AcDbExtents& extents) {
  if (!ViewAcDrawImpl::HasDocument()) return;
  const AcGePoint3d mn = extents.minPoint(), mx = extents.maxPoint();
  if (mn.isEqualTo(mx)) return;
  const AcGePoint3d target((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, 0);
  const AcGePoint3d position = target + AcGeVector3d(0, 0, 1);
  const AcGeVector3d up(0, 1, 0);
  const double width = 1.08 * std::fabs(mx.x - mn.x), height = 1.08 * std::fabs(mx.y - mn.y);
  if (AcGsView* view = m_preview.view()) view->setView(position, target, up, width, height, AcGsView::kParallel);
  m_preview.m_bStoredView = 1;
  m_preview.m_storedPosition = position;
  m_preview.m_storedTarget = target;
  m_preview.m_storedUpVector = up;
  m_preview.m_storedFieldWidth = width;
  m_preview.m_storedFieldHeight = height;
  if (m_preview.GetSafeHwnd()) m_preview.Invalidate();
}

void CViewAcDraw::AddEntity(const AcArray<AcDbEntity*>& entities) {
  AcGsView* view = m_preview.view();
  AcDbExtents all;
  bool any = false;
  for (int i = 0; i < entities.length(); ++i) {
    AcDbEntity* entity = entities[i];
    if (!entity) continue;
    if (AcDbPolyline* pl = AcDbPolyline::cast(entity))
      for (unsigned k = 0; k < pl->numVerts(); ++k) pl->setWidthsAt(k, 0, 0);
    entity->close();
    if (view) view->add(entity, m_preview.model());
    AcDbExtents ext;
    if (CAcEntOpr::GetGeomExtents(entity, ext)) {
      all.addExt(ext);
      any = true;
    }
  }
  if (any) SetViewByIdArray(all);
  if (view) {
    view->invalidate();
    view->update();
  }
}

void CViewAcDraw::AddEntity(const AcArray<void*>& entities) {
  AcArray<AcDbEntity*> list;
  for (int i = 0; i < entities.length(); ++i) list.append(static_cast<AcDbEntity*>(entities[i]));
  AddEntity(list);
}

void CViewAcDraw::SetRemapcolors(unsigned long color) {
  AcGsDevice* device = m_preview.device();
  if (!device) return;
  AcGsColor c;
  c.m_red = static_cast<unsigned char>(color & 0xFF);
  c.m_green = static_cast<unsigned char>((color >> 8) & 0xFF);
  c.m_blue = static_cast<unsigned char>((color >> 16) & 0xFF);
  c.m_filler = 255;
  device->setBackgroundColor(c);
  if (AcGsView* view = m_preview.view()) {
    view->invalidate();
    view->update();
  }
}

int CViewAcDraw::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  if (!ViewAcDrawImpl::HasDocument()) return -1;
  if (!m_preview.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 100, 100), this, 0xFFFF)) return -1;
  if (!m_preview.init(PravikInstance())) {
    m_preview.DestroyWindow();
    return -1;
  }
  m_preview.device()->setDeviceRenderer(AcGsDevice::kDefault);
  return 0;
}

void CViewAcDraw::OnSize(UINT nType, int cx, int cy) {
  if (m_preview.GetSafeHwnd()) {
    m_preview.MoveWindow(0, 0, cx, cy);
    m_preview.Invalidate();
  }
  CView::OnSize(nType, cx, cy);
}

void CViewAcDraw::OnDestroy() {
  if (m_preview.GetSafeHwnd()) m_preview.clearAll();
  CView::OnDestroy();
}

BOOL CViewAcDraw::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  if (m_preview.GetSafeHwnd()) m_preview.OnMouseWheel(nFlags, zDelta, pt);
  return CView::OnMouseWheel(nFlags, zDelta, pt);
}

// The grid's own handlers stay on the routing; only the double click is emptied.
BEGIN_MESSAGE_MAP(CAcViewGorsel, CViewGorsel)
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CAcViewGorsel::CAcViewGorsel() {}
CAcViewGorsel::~CAcViewGorsel() {}

void CAcViewGorsel::OnLButtonDblClk(UINT, CPoint) {}
