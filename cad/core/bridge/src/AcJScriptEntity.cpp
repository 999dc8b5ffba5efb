// The operation hook of entity images: transformations of the carried
// entity, its points, extents, class, colour and layer, and the DXF groups
// of an entity kept in memory.
#include <vector>

#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcJScript.h"
#include "JGeometry.h"
#include "JImage.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "acedads.h"
#include "dbents.h"

namespace {

CString Param(int index) { return STDFunctionTable()->GetParameter(index); }
void Answer(const CString& text) { STDFunctionTable()->SetResult(text); }

std::vector<CString> Items(const CString& text, const wchar_t* sep) {
  std::vector<CString> items;
  if (text.IsEmpty()) return items;
  const int n = static_cast<int>(wcslen(sep));
  int start = 0;
  for (int at; (at = text.Find(sep, start)) >= 0; start = at + n) items.push_back(text.Mid(start, at - start));
  items.push_back(text.Mid(start));
  return items;
}

AcGePoint3d ItemPoint(const CString& text) {
  JPoint3d p;
  p.SetDataByString(text);
  return CAcGeo3D::PointJ2AcGe(p);
}

// The drawn entity the image's handle names in the working drawing.
bool NamesDrawnEntity(const JImage& image) {
  if (image.m_sHandle.IsEmpty()) return false;
  ads_name en;
  return acdbHandEnt(image.m_sHandle, en) == RTNORM;
}

// Moves, copies, mirrors, rotates or scales; false for another keyword.
bool Transform(JImage& image, AcDbEntity*& entity, const std::vector<CString>& items) {
  const CString& key = items[0];
  const size_t n = items.size();
  AcGeMatrix3d m;
  if (key == L"MOVEENT" || key == L"COPYENT") {
    if (n != 4) return true;
    m.setToTranslation(ItemPoint(items[3]) - ItemPoint(items[2]));
  } else if (key == L"MIRRORENT") {
    if (n != 5) return true;
    (void)_wtoi(items[4]);
    const AcGePoint3d a = ItemPoint(items[2]), b = ItemPoint(items[3]);
    if (a.isEqualTo(b)) return true;  // no line to mirror about
    m.setToMirroring(AcGeLine3d(a, b));
  } else if (key == L"ROTATEENT") {
    if (n != 4) return true;
    m.setToRotation(_wtof(items[3]), AcGeVector3d::kZAxis, ItemPoint(items[2]));
  } else if (key == L"SCALEENT") {
    if (n != 4) return true;
    const std::vector<CString> f = Items(items[3], L",");
    double s = _wtof(f[0]);
    if (std::fabs(s) < 0.0001) s = 1;
    m.setToScaling(s, ItemPoint(items[2]));
  } else {
    return false;
  }
  if (key == L"COPYENT" || key == L"MIRRORENT") {
    // Every image owns its own entity; the copy replaces this one's.
    AcDbEntity* copy = AcDbEntity::cast(entity->clone());
    if (!copy) return true;
    image.SetEntity(copy);
    entity = copy;
  }
  entity->transformBy(m);
  return true;
}

// Vertex edits of a polyline in memory: 40/41 widths, 42 bulges, 10 points.
bool EditPolyline(AcDbPolyline* pl, int code, const CString& value) {
  if (code != 10 && code != 40 && code != 41 && code != 42) return false;
  const std::vector<CString> values = Items(value, L":");
  if (values.empty()) return false;
  const unsigned int old = pl->numVerts();
  std::vector<double> bulge(old), sw(old), ew(old);
  for (unsigned int i = 0; i < old; i++) {
    pl->getBulgeAt(i, bulge[i]);
    pl->getWidthsAt(i, sw[i], ew[i]);
  }
  if (code == 10) {
    while (pl->numVerts() > 1) pl->removeVertexAt(pl->numVerts() - 1);
    for (size_t i = 0; i < values.size(); i++) {
      const AcGePoint2d p = CAcGeo3D::Point3dTo2d(ItemPoint(values[i]));
      const bool had = i < old;
      if (i == 0 && pl->numVerts() == 1) pl->setPointAt(0, p);
      else pl->addVertexAt(static_cast<unsigned int>(i), p);
      pl->setBulgeAt(static_cast<unsigned int>(i), had ? bulge[i] : 0.0);
      pl->setWidthsAt(static_cast<unsigned int>(i), had ? sw[i] : -1.0, had ? ew[i] : -1.0);
    }
    return true;
  }
  for (unsigned int i = 0; i < old && i < values.size(); i++) {
    const double v = _wtof(values[i]);
    if (code == 40) pl->setWidthsAt(i, v, ew[i]);
    else if (code == 41) pl->setWidthsAt(i, sw[i], v);
    else pl->setBulgeAt(i, v);
  }
  return true;
}

CString IntText(int v) {
  CString s;
  s.Format(L"%d", v);
  return s;
}

}  // namespace

void AcJScript::EntityOperation() {
  JImage* image = static_cast<JImage*>(STDFunctionTable()->GetObjectW());
  if (!image || !image->m_pEntity) return;
  AcDbEntity* entity = static_cast<AcDbEntity*>(image->m_pEntity);
  const std::vector<CString> items = Items(image->m_sOperation, L"=|=");
  if (items.empty()) return;
  const CString& key = items[0];
  if (Transform(*image, entity, items)) return;

  if (key == L"GETPOINT") {
    Answer(CString());
    if (AcDbCurve::cast(entity)) {
      AcGePoint3dArray pts;
      CAcEntOpr::GetXLinePointArray(entity, pts);
      Answer(CAcGeo3D::SetAcGePoint3D(pts));
    } else if (const AcDbText* t = AcDbText::cast(entity)) {
      Answer(CAcGeo3D::SetAcGePoint3D(t->position()));
    }
  } else if (key == L"GETRECT") {
    AcDbExtents ext;
    if (entity->getGeomExtents(ext) != Acad::eOk) return;
    CString s;
    s.Format(L"%f,%f,%f,%f", ext.minPoint().x, ext.maxPoint().y, ext.maxPoint().x, ext.minPoint().y);
    Answer(s);
  } else if (key == L"GETKIND") {
    Answer(entity->isA()->name());
  } else if (key == L"GETCOLOR") {
    Answer(IntText(entity->colorIndex()));
  } else if (key == L"GETLAYER") {
    Answer(CString(entity->layer().str().c_str()));
  } else if (key == L"GETDXF") {
    const int code = _wtoi(Param(0));
    if (NamesDrawnEntity(*image)) return;  // drawn entities: not answered here
    if (code == 62) Answer(IntText(entity->colorIndex()));
    else if (code == 8) Answer(CString(entity->layer().str().c_str()));
  } else if (key == L"SETDXF") {
    const int code = _wtoi(Param(0));
    const CString value = Param(1);
    if (AcDbPolyline* pl = AcDbPolyline::cast(entity))
      if (EditPolyline(pl, code, value)) return;
    if (NamesDrawnEntity(*image)) return;  // drawn entities: not changed here
    if (code == 62) {
      image->m_nColor = _wtoi(value);
      entity->setColorIndex(static_cast<Adesk::UInt16>(_wtoi(value)), true);
    } else if (code == 8) {
      image->m_sLayer = value;
      entity->setLayer(value, true, false);
    }
  }
}
