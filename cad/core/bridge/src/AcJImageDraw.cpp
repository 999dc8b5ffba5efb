// CAcJImage: the images of a script run become entities - into a drawing
// (styles first, then one entity per image) or in memory for the caller.
#include <map>

#include "AcBlockOpr.h"
#include "AcDimOpr.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcJImage.h"
#include "AcLayerOpr.h"
#include "AcOpr.h"
#include "AcTextOpr.h"
#include "AcTextStyle.h"
#include "JDatabase.h"
#include "JDwgSet.h"
#include "StringOpr.h"
#include "actrans.h"
#include "dbapserv.h"
#include "dbdim.h"
#include "dbents.h"
#include "dbhatch.h"
#include "dbpl.h"
#include "dbsymtb.h"

namespace {
// Lengths, radii and arc sweeps have to exceed this to be drawn where they are tested; a value of
// exactly 0.0001 still counts as nothing.
const double kTol = 1e-4;

// The result can still be null when no working database is set, so DrawImageByImageArray tests it
// again before drawing.
AcDbDatabase* orWorking(AcDbDatabase* db) {
  return db ? db : acdbHostApplicationServices()->workingDatabase();
}

AcGePoint3d ge(const JPoint3d& p) { return CAcGeo3D::PointJ2AcGe(p); }

// A zero vector has no direction and becomes the Z axis, which puts the circle in the XY plane.
// The limit is far below kTol because only the direction matters: (0, 0.00001, 0) is short but
// still kept.
AcGeVector3d normalOf(const JPoint3d& p) {
  AcGeVector3d v = CAcGeo3D::PointJ2AcGeVector3d(p);
  return v.length() > 1e-12 ? v : AcGeVector3d::kZAxis;
}

// A name the symbol tables would refuse: the image that names it is not drawn.
bool refusedName(const CString& name) {
  // An empty name means that none was given, which is not a refusal. The image is drawn and its
  // layer or font is left to the defaults.
  if (name.IsEmpty()) return false;
  // The record is never added to a database. It only lets the library apply its own naming rules,
  // for font names as well as for layers.
  AcDbLayerTableRecord probe;
  return probe.setName(name) != Acad::eOk;
}

// Layer ids of one conversion, looked up once per name in the target drawing.
class LayerIds {
public:
  explicit LayerIds(AcDbDatabase* db) : m_db(db) {}
  // False when the image must not be drawn.
  bool Find(const CString& name, AcDbObjectId& id) {
    // There are three outcomes: a refused name gives false, an empty name gives true with a null
    // id, and any other name gives true with the id GetLayerId returned. Refusals are cached too.
    // Callers test the id for null before they set the layer.
    auto it = m_ids.find(name);
    if (it == m_ids.end()) {
      Entry e;
      e.refused = refusedName(name);
      if (!e.refused && !name.IsEmpty()) e.id = CAcLayerOpr::GetLayerId(name, m_db);
      it = m_ids.emplace(name, e).first;
    }
    id = it->second.id;
    return !it->second.refused;
  }

private:
  // The flag is separate from the id because a null id alone would not tell an empty name, which
  // is drawn, from a refused one.
  struct Entry {
    AcDbObjectId id;
    bool refused = false;
  };
  AcDbDatabase* m_db;
  std::map<CString, Entry> m_ids;
};

// The carried entity of an image, taken out of it.
AcDbEntity* takeEntity(JImage* image) {
  auto* e = static_cast<AcDbEntity*>(image->m_pEntity);
  // Clearing the pointer moves ownership to the caller, so a second take gives null and the entity
  // cannot be deleted twice.
  image->m_pEntity = nullptr;
  return e;
}

// Does nothing for an image whose entity has already gone into a drawing, since drawEntityImage
// clears the pointer and deleting null has no effect.
void dropEntity(JImage* image) { delete takeEntity(image); }

// Takes over the entity in both outcomes: a failed add deletes it, a successful one closes it and
// leaves it to the drawing. Callers must not touch the pointer afterwards. The 0 passed to
// AddEntity goes with the close() here; calls that pass 1 do no closing of their own.
AcDbObjectId appendClosed(AcDbEntity* entity, AcDbDatabase* db) {
  if (!entity) return AcDbObjectId();
  AcDbObjectId id = CAcEntAdd::AddEntity(entity, db, 0);
  if (id.isNull()) {
    delete entity;
    return id;
  }
  entity->close();
  return id;
}

// Looks the style up by the name stored in the scale entry. DrawScriptOut replaces that name with
// the one addDimStyle reports, so the styles have to be made before the dimensions.
AcDbObjectId dimStyleOf(const JDimLinear* dim, JDimScaleArray& scales, AcDbDatabase* db) {
  return CAcDimOpr::GetDimStyleId(scales.GetStyleBySymbol(dim->m_sSymbol).m_sDimStyle, db);
}

// The block an entity image's reference needs: its own when the target
// holds it, else the carried drawing inserted under a free name.
AcDbObjectId blockInTarget(AcDbBlockReference* ref, AcDbDatabase* db, AcDbDatabase* carried) {
  // The id may belong to another drawing, so it is not trusted as it stands but searched for among
  // the records of the target's own block table.
  const AcDbObjectId wanted = ref->blockTableRecord();
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
    AcDbBlockTableIterator* it = nullptr;
    bool have = false;
    if (table->newIterator(it) == Acad::eOk) {
      for (; !it->done() && !have; it->step()) {
        AcDbObjectId id;
        it->getRecordId(id);
        have = id == wanted && !id.isErased();
      }
      delete it;
    }
    table->close();
    if (have) return wanted;
  }
  if (!carried) return AcDbObjectId();
  AcDbObjectId blockId;
  CString name = CAcBlockOpr::getBlockName(L"Zarnek", db);
  // The last argument keeps the carried database intact during the insert; drawEntityImage still
  // has to dispose of it. On failure the id is set to null, because that is what the caller tests.
  if (db->insert(blockId, name, carried, true) != Acad::eOk) blockId.setNull();
  return blockId;
}

// The drawing carried as bytes, read through a file of its own in the
// user's private temporary folder; null when it does not read.
AcDbDatabase* readCarried(const CByteArray& bytes, int& openDoc) {
  // Returned together with the database: drawEntityImage deletes the database only while this is
  // 0.
  openDoc = 0;
  CString path = CStringOpr::GetTempFilePath(L"QnTmp.tmp", 1);
  if (path.IsEmpty()) return nullptr;
  AcDbDatabase* carried = nullptr;
  // A failed read resets the pointer, so whatever ReadFileDwg left in it is never used or deleted
  // by the caller.
  if (CStringOpr::SaveByteArrayToFile(bytes, path) && !CAcOpr::ReadFileDwg(carried, openDoc, path)) carried = nullptr;
  DeleteFileW(path);
  return carried;
}

AcDbObjectId drawEntityImage(JImage* image, AcDbDatabase* db, LayerIds& layers) {
  // m_pEntity is an untyped pointer. This owner mark, which AddAcDb2JImage writes, is what
  // justifies the cast to AcDbEntity below.
  if (image->m_sOwner != L"AcDb") return AcDbObjectId();
  AcDbDatabase* carried = nullptr;
  int openDoc = 0;
  if (image->m_aDwg.GetSize() > 0) carried = readCarried(image->m_aDwg, openDoc);
  AcDbObjectId id;
  auto* entity = static_cast<AcDbEntity*>(image->m_pEntity);
  AcDbObjectId layer;
  if (entity && layers.Find(image->m_sLayer, layer)) {
    // Plain entities can be added at once. A block reference must first point to a block of this
    // drawing, and is not added if none can be found or inserted.
    bool placed = true;
    if (auto* ref = AcDbBlockReference::cast(entity)) {
      AcDbObjectId block = blockInTarget(ref, db, carried);
      placed = !block.isNull() && ref->setBlockTableRecord(block) == Acad::eOk;
    }
    if (placed) {
      // This resets layer, colour and similar properties to the drawing's current ones, so it has
      // to come before setLayer here and before the SetColor call in DrawImageByImageArray.
      entity->setDatabaseDefaults(db);
      if (!layer.isNull()) entity->setLayer(layer);
      // If the add fails, the image keeps its entity and DrawImageByImageArray deletes it in its
      // closing loop.
      id = CAcEntAdd::AddEntity(entity, db, 0);
      if (!id.isNull()) {
        entity->close();
        image->m_pEntity = nullptr;  // the drawing owns it now
      }
    }
  }
  // Comes last because blockInTarget may have needed the carried drawing as the source of its
  // insert.
  if (carried && !openDoc) CAcOpr::DeleteDatabase(carried);
  return id;
}

// Kinds 0 to 4 are rotated, aligned, radial, diametric and angular dimensions; 5 is a plain point
// that uses neither text nor style. The order of the points must match memoryDimension, which
// builds the same kinds without a drawing.
AcDbObjectId drawDimension(JDimLinear* dim, AcDbObjectId layer, JDimScaleArray& scales, AcDbDatabase* db) {
  const AcDbObjectId style = dimStyleOf(dim, scales, db);
  const AcGePoint3d p1 = ge(dim->m_pt[0]), p2 = ge(dim->m_pt[1]), p3 = ge(dim->m_pt[2]);
  const AcGePoint3d p4 = ge(dim->m_pt[3]), p5 = ge(dim->m_pt[4]);
  const CString& text = dim->m_sText;
  switch (dim->m_nDimKind) {
    case 0:
      // Refuses a dimension whose line would pass through its first measured point. The null id
      // makes the caller skip the image.
      if (CGeometry3D::GetLength(dim->m_pt[2], dim->m_pt[0], 1) <= kTol) return AcDbObjectId();
      return CAcEntAdd::AddRotateDimension(dim->m_dRotation, p1, p2, p3, text, layer, style, nullptr, db);
    case 1:
      if (CGeometry3D::GetLength(dim->m_pt[2], dim->m_pt[0], 1) <= kTol) return AcDbObjectId();
      return CAcEntAdd::AddAlignedDimension(p1, p2, p3, text, layer, style, nullptr, db);
    case 2:
      return CAcEntAdd::AddRadialDimension(p4, p5, dim->m_dLeader, text, layer, style, nullptr, db);
    case 3:
      return CAcEntAdd::AddDiametricDimension(p4, p5, dim->m_dLeader, text, layer, style, nullptr, db);
    case 4:
      // The two-line form needs both ends of each line, p1-p2 and p4-p5, and then p3. The other
      // form starts from p4 and leaves p1 unused.
      if (dim->m_bTwoLine) return CAcEntAdd::AddAngleDimension(p1, p2, p4, p5, p3, text, layer, style, nullptr, db);
      return CAcEntAdd::AddAngleDimension(p4, p2, p5, p3, text, layer, style, nullptr, db);
    case 5:
      return CAcEntAdd::AddPoint(p1, layer, nullptr, db);
    default:
      return AcDbObjectId();
  }
}

// A block reference, or with the explode flag its pieces (into ids).
AcDbObjectId drawBlock(JBlock* block, AcDbDatabase* db, AcArray<AcDbObjectId>& ids) {
  // The definition must already be in the drawing, for example from a DEFBLOCK image earlier in
  // the array, since images are handled in array order.
  const AcDbObjectId blockId = CAcBlockOpr::getBlockID(block->m_sName, db);
  if (blockId.isNull()) return AcDbObjectId();
  actrTransactionManager->queueForGraphicsFlush();
  auto* ref = new AcDbBlockReference;
  ref->setBlockTableRecord(blockId);
  ref->setScaleFactors(AcGeScale3d(block->m_ptScale.x, block->m_ptScale.y, block->m_ptScale.z));
  ref->setPosition(ge(block->m_ptInsert));
  ref->setRotation(block->m_dRotation);
  AcDbObjectId id;
  if (!block->m_nExplode) {
    id = appendClosed(ref, db);
  } else {
    AcDbVoidPtrArray pieces;
    // The pieces are new entities outside any database and belong to this function until they are
    // added. The reference itself is never added on this path, so it is deleted below.
    if (ref->explode(pieces) == Acad::eOk) {
      // The returned ids run parallel to the pieces: a null at index i means that piece i was not
      // taken and must be deleted here.
      AcDbObjectIdArray added = CAcEntAdd::AddEntity(pieces, db, 1);
      for (int i = 0; i < added.length(); ++i) {
        if (!added[i].isNull())
          ids.append(added[i]);
        else
          delete static_cast<AcDbEntity*>(pieces[i]);
      }
    } else {
      // A failed explode may still have produced some pieces, which nobody else would free.
      for (int i = 0; i < pieces.length(); ++i) delete static_cast<AcDbEntity*>(pieces[i]);
    }
    delete ref;
  }
  actrTransactionManager->flushGraphics();
  // Null after an explode, as the pieces have gone straight into ids. The caller therefore does
  // not recolour them and they keep their own colours.
  return id;
}

AcDbObjectId drawText(JText* text, AcDbObjectId layer, AcDbDatabase* db) {
  // Written as a negated comparison so that a height that is not a number is turned away along
  // with zero and negative ones.
  if (!(text->m_dHeight > 0) || refusedName(text->m_sFont)) return AcDbObjectId();
  CAcTextStyle style = CAcTextStyle::GetTextStyle(text->m_sFont, db);
  style.m_dHeight = text->m_dHeight;
  style.m_dWidthFactor = text->m_dWidthFactor;
  // The image counts vertical alignment from the top and AcDb from the baseline, hence 3 minus the
  // value: 0 gives 3 (top), 1 gives 2 (middle), 2 gives 1 (bottom) and 3 gives 0 (baseline).
  return CAcEntAdd::AddText(ge(text->m_ptInsert), text->m_sText, text->m_dRotation, style,
                            (AcDb::TextHorzMode)text->m_nHAlign, (AcDb::TextVertMode)(3 - text->m_nVAlign), layer,
                            nullptr, db);
}

// An image a script already wrote into this drawing itself, whose entity is
// still there: drawing it again would give the drawing a second copy.
bool writtenInto(const JImage* image, AcDbDatabase* db) {
  // The mark counts only while it equals the image's own id: a mark of 7 on image 7 goes on to the
  // checks below, while a mark of 0, or of 7 on image 9, means the image is drawn.
  if (!image->m_nWritten || image->m_nWritten != image->m_nId) return false;
  // The handle lookup below is given no database, so the question is only asked when the target is
  // the working drawing.
  if (db != acdbHostApplicationServices()->workingDatabase()) return false;
  AcDbObjectId drawn;
  return CAcOpr::HandleStrToObjectId(image->m_sHandle, drawn) != 0;
}

AcDbObjectId drawImage(JImage* image, JDimScaleArray& scales, AcDbDatabase* db, LayerIds& layers,
                       AcArray<AcDbObjectId>& ids) {
  // The string decides which class the image is cast to, without a runtime check, so desc() and
  // the class must agree. A new kind needs a branch here and in DrawJImage2AcDb. A null result
  // means there is nothing for the caller to colour or list, which is not necessarily a failure.
  const CString kind = image->desc();
  // Leaves before the layer lookup: neither the image's layer nor a refusal of its name affects a
  // block reference.
  if (kind == L"BLOCK") return drawBlock(static_cast<JBlock*>(image), db, ids);
  if (kind == L"DEFBLOCK") {
    auto* def = static_cast<JBlockTable*>(image);
    if (!def->m_sFile.IsEmpty())
      CAcBlockOpr::InsertBlockByDwgFile(def->m_sFile, def->m_sSource, def->m_sName, db, def->m_nFlag == 1 ? 1 : 0);
    // A definition is not an entity, so there is no id to report even when the insert worked.
    return AcDbObjectId();
  }
  if (kind == L"IMAGE") return drawEntityImage(image, db, layers);
  AcDbObjectId layer;
  if (!layers.Find(image->m_sLayer, layer)) return AcDbObjectId();
  if (kind == L"LINE") {
    auto* line = static_cast<JLine*>(image);
    return CAcEntAdd::AddLine(ge(line->m_ptStart), ge(line->m_ptEnd), layer, nullptr, db, 1.0);
  }
  if (kind == L"POLYLINE") {
    auto* pline = static_cast<JPolyLine*>(image);
    if (pline->m_bFill) {
      // the pattern angle rides on the first bulge and the scale on the width
      const double angle = pline->m_aBulge.GetSize() > 0 ? pline->m_aBulge[0] : 0.0;
      return CAcEntAdd::AddHatch(CAcGeo3D::PointJ2AcGe(pline->m_aPoint), pline->m_sHatch, pline->m_dWidth, angle,
                                 layer, nullptr, db);
    }
    AcDbEntity* entity = nullptr;
    CAcJImage::DrawJImage2AcDb(image, entity);
    // The in-memory builder set the layer by name; here it is replaced by the id found in the
    // target drawing.
    if (entity && !layer.isNull()) entity->setLayer(layer);
    return appendClosed(entity, db);
  }
  if (kind == L"TEXT") return drawText(static_cast<JText*>(image), layer, db);
  if (kind == L"ARC") {
    auto* arc = static_cast<JArc*>(image);
    return CAcEntAdd::AddArc(ge(arc->m_ptCenter), arc->m_dRadius, arc->m_dStartAngle, arc->m_dEndAngle, layer,
                             nullptr, db);
  }
  if (kind == L"CIRCLE") {
    auto* circle = static_cast<JCircle*>(image);
    if (!(circle->m_dRadius > kTol)) return AcDbObjectId();
    auto* entity = new AcDbCircle(ge(circle->m_ptCenter), normalOf(circle->m_vNormal), circle->m_dRadius);
    if (!layer.isNull()) entity->setLayer(layer);
    return appendClosed(entity, db);
  }
  if (kind == L"DIM") return drawDimension(static_cast<JDimLinear*>(image), layer, scales, db);
  return AcDbObjectId();
}

// ---- in memory ---------------------------------------------------------------

void takeLayer(AcDbEntity* entity, const JImage* image) { entity->setLayer(image->m_sLayer); }

AcDbEntity* memoryPolyline(const JPolyLine* pline) {
  const INT_PTR n = pline->m_aPoint.GetSize();
  if (pline->m_bFill) {
    // A fill needs an area, so at least three points; an open or closed line below makes do with
    // two.
    if (n <= 2) return nullptr;
    AcGePoint2dArray loop;
    AcGeDoubleArray bulges;
    // Runs one step past the end to close the loop: four points give five vertices, the last being
    // point 0 again with a bulge of 0.
    for (INT_PTR i = 0; i <= n; ++i) {
      const JPoint3d& p = pline->m_aPoint[i % n];
      loop.append(AcGePoint2d(p.x, p.y));
      bulges.append(i < n ? pline->GetBulge(i) : 0.0);
    }
    auto* hatch = new AcDbHatch;
    hatch->setNormal(AcGeVector3d::kZAxis);
    hatch->setElevation(0);
    hatch->setAssociative(true);
    hatch->appendLoop(AcDbHatch::kDefault, loop, bulges);
    // Scale and spacing come before setPattern, which works out the pattern lines from them, and
    // evaluateHatch follows once loop and pattern are both in place.
    hatch->setPatternScale(pline->m_dWidth);
    hatch->setPatternSpace(pline->m_dWidth);
    hatch->setPattern(AcDbHatch::kPreDefined, pline->m_sHatch.IsEmpty() ? L"SOLID" : (LPCWSTR)pline->m_sHatch);
    hatch->evaluateHatch(false);
    takeLayer(hatch, pline);
    return hatch;
  }
  if (n <= 1) return nullptr;
  auto* poly = new AcDbPolyline((unsigned)n);
  for (INT_PTR i = 0; i < n; ++i) {
    // Widths fall back in two steps. With a general width of 2, start widths {1, 3} and end widths
    // {5}, vertex 0 runs from 1 to 5, vertex 1 stays at 3 for lack of an end width, and vertex 2
    // uses 2 for both.
    double start = pline->m_dWidth, end = pline->m_dWidth;
    if (i < pline->m_aStartWidth.GetSize()) {
      start = pline->m_aStartWidth[i];
      end = i < pline->m_aEndWidth.GetSize() ? pline->m_aEndWidth[i] : start;
    }
    // The polyline is two-dimensional, so the z of each point is dropped.
    poly->addVertexAt((unsigned)i, CAcGeo3D::Point3dTo2d(ge(pline->m_aPoint[i])), pline->GetBulge(i), start, end);
  }
  poly->setClosed(pline->m_bClosed != 0);
  takeLayer(poly, pline);
  poly->setLinetypeScale(pline->m_dLineTypeScale);
  return poly;
}

AcDbEntity* memoryText(const JText* text) {
  if (!(text->m_dHeight > 0) || text->m_sText.IsEmpty() || refusedName(text->m_sFont)) return nullptr;
  auto* t = new AcDbText;
  t->setTextString(text->m_sText);
  t->setPosition(ge(text->m_ptInsert));
  // Both points are set because the alignment modes decide which one counts: left on the baseline
  // uses the position, other settings use the alignment point.
  t->setAlignmentPoint(ge(text->m_ptInsert));
  const CAcTextStyle style = CAcTextStyle::GetTextStyle(text->m_sFont, nullptr);
  if (!style.m_idTextStyle.isNull()) t->setTextStyle(style.m_idTextStyle);
  t->setHeight(text->m_dHeight);
  t->setWidthFactor(text->m_dWidthFactor);
  t->setHorizontalMode((AcDb::TextHorzMode)text->m_nHAlign);
  // The same reversal as in drawText: 0 in the image is top and 3 is the baseline.
  t->setVerticalMode((AcDb::TextVertMode)(3 - text->m_nVAlign));
  t->setRotation(text->m_dRotation);
  takeLayer(t, text);
  return t;
}

AcDbEntity* memoryDimension(const JDimLinear* dim) {
  const AcGePoint3d p1 = ge(dim->m_pt[0]), p2 = ge(dim->m_pt[1]), p3 = ge(dim->m_pt[2]);
  const AcGePoint3d p4 = ge(dim->m_pt[3]), p5 = ge(dim->m_pt[4]);
  const CString& text = dim->m_sText;
  AcDbEntity* made = nullptr;
  switch (dim->m_nDimKind) {
    case 0:
      // Refuses a dimension whose two measured points coincide, as there is no distance to show.
      if (CGeometry3D::GetLength(dim->m_pt[0], dim->m_pt[1], 1) > kTol)
        made = new AcDbRotatedDimension(dim->m_dRotation, p1, p2, p3, text);
      break;
    case 1:
      if (CGeometry3D::GetLength(dim->m_pt[0], dim->m_pt[1], 1) > kTol)
        made = new AcDbAlignedDimension(p1, p2, p3, text);
      break;
    case 2:
      // Layer and style are passed as null ids. The layer is set by name at the end of this
      // function.
      made = CAcEntAdd::CreateRadialDimension(p4, p5, dim->m_dLeader, text, AcDbObjectId(), AcDbObjectId(), nullptr,
                                              nullptr);
      break;
    case 3:
      made = CAcEntAdd::CreateDiametricDimension(p4, p5, dim->m_dLeader, text, AcDbObjectId(), AcDbObjectId(),
                                                 nullptr);
      break;
    case 4:
      if (dim->m_bTwoLine)
        made = CAcEntAdd::CreateAngleDimension(p1, p2, p4, p5, p3, text, AcDbObjectId(), AcDbObjectId(), nullptr);
      else
        made = CAcEntAdd::CreateAngleDimension(p4, p2, p5, p3, text, AcDbObjectId(), AcDbObjectId(), nullptr);
      break;
    case 5:
      made = CAcEntAdd::CreatePoint(p1, AcDbObjectId(), nullptr);
      break;
    default:
      break;
  }
  if (made) takeLayer(made, dim);
  return made;
}

// Deletes what the array holds, so it may contain only entities that nobody else owns. One that
// was already added to a drawing must be taken out of the array first.
void clearEntities(AcArray<void*>& entities) {
  for (int i = 0; i < entities.length(); ++i) delete static_cast<AcDbEntity*>(entities[i]);
  entities.setLogicalLength(0);
}
}  // namespace

// ---- styles and whole outputs ------------------------------------------------

void CAcJImage::DrawScriptOut(JDatabase& output, AcDbDatabase* db) {
  // The order matters: the dimension styles need the id of the dimension text style, and the
  // drawing that follows looks up layers and styles by name.
  db = orWorking(db);
  JLayerArray layers;
  output.GetIsUseLayer(layers);
  CAcLayerOpr::SetLayer(layers, db, 0);
  JFontArray fonts;
  output.GetIsUseFont(fonts);
  CAcTextOpr::SetTextStyle(fonts, db, 0);
  CAcTextStyle dimText;
  // Only the JFont part is assigned; the style id is filled in by the next line.
  static_cast<JFont&>(dimText) = CJDwgSet::GetTextParam(L"尺寸标注");
  dimText.m_idTextStyle = CAcTextOpr::AddTextStyle(dimText, db, nullptr);
  // One template serves all the scales; just the name and the three factors change from one pass
  // to the next.
  JDimStyle style = CJDwgSet::GetDimStyleParam(L"");
  for (INT_PTR i = 0; i < output.m_aDimScale.GetSize(); ++i) {
    JDimScale& scale = output.m_aDimScale[i];
    style.m_sName = scale.m_sDimStyle;
    CString name;
    CAcDimOpr::addDimStyle(style, dimText, scale.m_dF1, scale.m_dF2, scale.m_dF3, db, &name, nullptr);
    // The name addDimStyle reports can differ from the one asked for. Storing it is what lets
    // dimStyleOf find the style later, and it changes the caller's output.
    scale.m_sDimStyle = name;
  }
  output.JImageForDatabase(1);
}

void CAcJImage::DrawScriptOut(AcArray<AcDbObjectId>& ids, JDatabase& output, AcDbDatabase* db) {
  db = orWorking(db);
  // Styles are made first because the images refer to them by name. New ids are appended to what
  // the array already holds, whereas the overload for entities empties its array first.
  DrawScriptOut(output, db);
  DrawImageByImageArray(ids, output.m_aImage, output.m_aDimScale, db);
}

void CAcJImage::DrawScriptOut(AcArray<void*>& entities, JDatabase& output, AcDbDatabase* db) {
  db = orWorking(db);
  DrawScriptOut(output, db);
  DrawImageByImageArray(entities, output.m_aImage, output.m_aDimScale, db);
}

// ---- into a drawing ----------------------------------------------------------

void CAcJImage::DrawImageByImageArray(AcArray<AcDbObjectId>& ids, JImageArray& images, JDimScaleArray& scales,
                                      AcDbDatabase* db) {
  db = orWorking(db);
  if (db) {
    LayerIds layers(db);
    for (INT_PTR i = 0; i < images.GetSize(); ++i) {
      JImage* image = images[i];
      if (!image || image->m_nHide == 1 || writtenInto(image, db)) continue;
      const AcDbObjectId id = drawImage(image, scales, db, layers, ids);
      if (id.isNull()) continue;
      // Colour is set through the id, after the entity is in the drawing, and so overrides the
      // defaults it was given there.
      CAcEntOpr::SetColor(id, image->m_nColor, nullptr);
      ids.append(id);
    }
  }
  // Frees the carried entities of hidden, skipped and failed images too, even without a database.
  // The images are used up by this: a second run over the same array draws no "IMAGE" entities.
  for (INT_PTR i = 0; i < images.GetSize(); ++i)
    if (images[i]) dropEntity(images[i]);
}

// ---- in memory ---------------------------------------------------------------

void CAcJImage::DrawJImage2AcDb(JImage* image, AcDbEntity*& entity) {
  // Null stays the answer for a refused layer, an unknown kind or a degenerate shape, so callers
  // must test it. An entity that is returned belongs to the caller.
  entity = nullptr;
  if (!image || refusedName(image->m_sLayer)) return;
  const CString kind = image->desc();
  if (kind == L"IMAGE") {
    // A clone is handed out, so the image still owns its original and somebody has to dispose of
    // that separately, as drawInMemory does.
    if (image->m_sOwner == L"AcDb" && image->m_pEntity)
      entity = AcDbEntity::cast(static_cast<AcDbEntity*>(image->m_pEntity)->clone());
  } else if (kind == L"LINE") {
    auto* line = static_cast<JLine*>(image);
    if (CAcGeo3D::GetLength(ge(line->m_ptStart), ge(line->m_ptEnd), 1) > kTol) {
      entity = new AcDbLine(ge(line->m_ptStart), ge(line->m_ptEnd));
      takeLayer(entity, image);  // like every other kind
    }
  } else if (kind == L"POLYLINE") {
    entity = memoryPolyline(static_cast<JPolyLine*>(image));
  } else if (kind == L"TEXT") {
    entity = memoryText(static_cast<JText*>(image));
  } else if (kind == L"ARC") {
    auto* arc = static_cast<JArc*>(image);
    // Compares the raw angles: 0 to 0 is refused, while 0 to 6.283 passes as a full turn.
    if (std::fabs(arc->m_dEndAngle - arc->m_dStartAngle) > kTol) {
      entity = new AcDbArc(ge(arc->m_ptCenter), arc->m_dRadius, arc->m_dStartAngle, arc->m_dEndAngle);
      takeLayer(entity, image);
    }
  } else if (kind == L"CIRCLE") {
    auto* circle = static_cast<JCircle*>(image);
    if (circle->m_dRadius > kTol) {
      entity = new AcDbCircle(ge(circle->m_ptCenter), normalOf(circle->m_vNormal), circle->m_dRadius);
      takeLayer(entity, image);
    }
  } else if (kind == L"DIM") {
    entity = memoryDimension(static_cast<JDimLinear*>(image));
  }
  // 256 is the ByLayer index and leaves the entity's present colour alone. The second argument
  // passes the colour on to subentities.
  if (entity && image->m_nColor != 256) entity->setColorIndex((Adesk::UInt16)image->m_nColor, true);
}

namespace {
void drawInMemory(AcArray<void*>& entities, JImageArray& images, JDimScaleArray* scales, AcDbDatabase* db) {
  // Whatever an earlier call left in the array is deleted first, so results of two calls cannot be
  // collected in one array.
  clearEntities(entities);
  for (INT_PTR i = 0; i < images.GetSize(); ++i) {
    JImage* image = images[i];
    AcDbEntity* entity = nullptr;
    CAcJImage::DrawJImage2AcDb(image, entity);
    if (!entity) continue;
    if (db && scales && (AcDbRotatedDimension::cast(entity) || AcDbAlignedDimension::cast(entity))) {
      const AcDbObjectId style = dimStyleOf(static_cast<JDimLinear*>(image), *scales, db);
      // When no style is found, the dimension keeps the one it was built with.
      if (!style.isNull()) static_cast<AcDbDimension*>(entity)->setDimensionStyle(style);
    }
    entities.append(entity);
  }
  // A second pass, because the first one still clones from these originals. Taking each out of its
  // image leaves no pointer to a deleted entity behind.
  for (INT_PTR i = 0; i < images.GetSize(); ++i) {
    JImage* image = images[i];
    if (!image || !image->m_pEntity || image->desc() != L"IMAGE") continue;
    AcDbEntity* carried = takeEntity(image);
    if (!db) {
      delete carried;
      continue;
    }
    // handed to the drawing, which disposes of it
    AcDbObjectId id = CAcEntAdd::AddEntity(carried, nullptr, 1);
    // A refused entity is still ours to delete; an accepted one belongs to the drawing and is
    // disposed of through its id.
    if (id.isNull())
      delete carried;
    else
      CAcEntOpr::ClearEntity(id);
  }
}
}  // namespace

// Works without any drawing: dimensions get no style from a scale, and the carried originals are
// simply deleted.
void CAcJImage::DrawImageByImageArray(AcArray<void*>& entities, JImageArray& images) {
  drawInMemory(entities, images, nullptr, nullptr);
}

// The scales are accepted but not used, so the result is the same as from the overload without
// them.
void CAcJImage::DrawImageByImageArray(AcArray<void*>& entities, JImageArray& images, JDimScaleArray&) {
  drawInMemory(entities, images, nullptr, nullptr);
}

// Of the three in-memory overloads this is the one that applies dimension styles; a null database
// stands for the working one.
void CAcJImage::DrawImageByImageArray(AcArray<void*>& entities, JImageArray& images, JDimScaleArray& scales,
                                      AcDbDatabase* db) {
  drawInMemory(entities, images, &scales, orWorking(db));
}
