// CAcJImage: entities to images. The converter maps each entity class to
// image kinds, walks block references with their transforms, explodes what
// it cannot map and turns solid hatches into filled polygons.
// The window headers go before the host's, whose ads macros they would meet.
#include "ProgressWnd.h"

#include "AcJImageScratch.h"
#include "rxmfcapi.h"

#include <memory>
#include <vector>

#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcJImage.h"
#include "AcTextOpr.h"
#include "actrans.h"
#include "dbdim.h"
#include "dbents.h"
#include "dbsymtb.h"

namespace {
const double kTwoPi = 6.283185307179586;
const double kTol = 1e-4;
const int kSamples = 64;
// Tested before each entity in the silent list read below, so the last entity let in can carry the
// count past it; the read with a progress window does not use it.
const int kImageCap = 30000;

JPoint3d flat(const AcGePoint3d& p) { return JPoint3d(p.x, p.y, 0); }

AcGePoint3d moved(AcGePoint3d p, const AcGeMatrix3d& m) { return p.transformBy(m); }

CString handleOf(const AcDbObject* o) {
  wchar_t buf[17] = {0};
  o->objectId().handle().getIntoAsciiBuffer(buf, 17);
  return CString(buf);
}

// Block records being walked, outermost first: a reference back into one of
// them (a damaged drawing) is not followed again.
thread_local std::vector<AcDbObjectId>* t_walking = nullptr;

// Made for one top-level entity and used on the stack: it keeps references to the caller's array
// and handle, so it must not outlive that call. convert picks the method for an entity, and
// exploded and reference call convert again for what they find inside.
struct Converter {
  AcDbObjectIdArray& outIds;
  AcDbDatabase* db;
  const CString& handle;

  // Images go to `images` with the entity's colour and the outer handle.
  void add(JImageArray& images, JImage* image, AcDbEntity* e) {
    // Index 0 means ByBlock and is left in the image here; exploded and reference replace it once
    // the enclosing dimension or insert is known.
    image->m_nColor = CAcEntOpr::GetColorIndex(e);
    image->m_sHandle = handle;
    images.Add(image);
  }

  void curveSamples(JImageArray& images, AcDbCurve* c, const AcGeMatrix3d& m) {
    double t0 = 0, t1 = 0;
    c->getStartParam(t0);
    c->getEndParam(t1);
    // 64 steps give 65 points: parameters 0 to 1 make h 0.015625, and the samples run from 0 to 1
    // inclusive because the loop goes on to 1.0001.
    double h = (t1 - t0) / kSamples;
    JPoint3dArray pts;
    // Accumulated, as the sweep is defined; the tolerance takes the last step.
    for (double t = t0; t < t1 + kTol; t += h) {
      AcGePoint3d p;
      if (c->getPointAtParam(t, p) == Acad::eOk) pts.Add(flat(moved(p, m)));
      // Without this a zero h would repeat the same t for ever; the negated test also stops on
      // NaN.
      if (!(h > 0)) break;  // a curve without extent gives its one point
    }
    if (c->isClosed() && pts.GetSize() > 0) pts.Add(pts[0]);
    add(images, new JPolyLine(pts), c);
  }

  void stretchPolyline(JImageArray& images, AcDbCurve* c, const AcGeMatrix3d& m, double width, bool closed) {
    AcGePoint3dArray sp;
    c->getStretchPoints(sp);
    JPoint3dArray pts;
    for (int i = 0; i < sp.length(); ++i) pts.Add(flat(moved(sp[i], m)));
    auto* pl = new JPolyLine(pts, width, closed ? 1 : 0);
    add(images, pl, c);
  }

  void lwPolyline(JImageArray& images, AcDbPolyline* p, const AcGeMatrix3d& m) {
    auto* pl = new JPolyLine;
    for (unsigned int i = 0; i < p->numVerts(); ++i) {
      AcGePoint3d pt;
      p->getPointAt(i, pt);
      pl->m_aPoint.Add(CAcGeo3D::PointAcGe2J(moved(pt, m)));
      double b = 0, sw = 0, ew = 0;
      p->getBulgeAt(i, b);
      p->getWidthsAt(i, sw, ew);
      pl->m_aBulge.Add(b);
      pl->m_aStartWidth.Add(sw);
      pl->m_aEndWidth.Add(ew);
    }
    double w = 0.0;
    // A constant width is reported only when all segments share one; otherwise 0 is stored and the
    // per-vertex widths gathered above tell the shape.
    if (p->getConstantWidth(w) != Acad::eOk) w = 0.0;
    pl->m_dWidth = w;
    pl->m_bClosed = p->isClosed() ? 1 : 0;
    add(images, pl, p);
  }

  void arc(JImageArray& images, AcDbArc* a, const AcGeMatrix3d& m) {
    AcGePoint3d c = a->center();
    AcGePoint3d C = moved(c, m);
    // The scale is taken from how far a point at radius distance along X moves: radius 5 under a
    // scale of 2 gives 10, and a translation cancels out.
    double R = C.distanceTo(moved(c + AcGeVector3d(a->radius(), 0, 0), m));
    double a0 = a->startAngle(), a1 = a->endAngle();
    // Sweep brought to zero or above: 350 to 10 degrees gives -340, then 20.
    double s0 = a1 - a0;
    while (s0 < 0) s0 += kTwoPi;
    AcGePoint3d P = c, Q = c;
    CAcGeo3D::MovePtTo(P, a->radius(), a0);
    CAcGeo3D::MovePtTo(Q, a->radius(), a1);
    P = moved(P, m);
    Q = moved(Q, m);
    auto* img = new JArc(flat(C), R, a0, a1);
    img->SetStartPoint(flat(P));
    img->SetEndPoint(flat(Q));
    // Read back after both points were set. For an arc from 0 to 90 degrees mirrored about the Y
    // axis, start lies at 180 and end at 90, so the sweep becomes 270 instead of 90; swapping the
    // points restores 90.
    double s1 = img->m_dEndAngle - img->m_dStartAngle;
    while (s1 < 0) s1 += kTwoPi;
    if (std::fabs(s0 - s1) > kTol) {  // the transform reversed the arc's sense
      img->SetStartPoint(flat(Q));
      img->SetEndPoint(flat(P));
    }
    add(images, img, a);
  }

  void circle(JImageArray& images, AcDbCircle* c, const AcGeMatrix3d& m) {
    AcGePoint3d C = moved(c->center(), m);
    double R = C.distanceTo(moved(c->center() + AcGeVector3d(c->radius(), 0, 0), m));
    add(images, new JCircle(flat(C), R), c);
  }

  void text(JImageArray& images, AcDbText* t, const AcGeMatrix3d& m) {
    int h = (int)t->horizontalMode(), v = (int)t->verticalMode();
    AcGePoint3d anchor = t->position();
    // Aligned (3) and fit (5) text keeps its position; the other modes are placed by their
    // alignment point.
    if (!t->isDefaultAlignment()) anchor = (h == 3 || h == 5) ? t->position() : t->alignmentPoint();
    if (h == 4) {  // middle: centred on both axes at the alignment point
      anchor = t->alignmentPoint();
      h = 1;
      v = 2;
    }
    anchor = moved(anchor, m);
    double H = moved(AcGePoint3d(), m).distanceTo(moved(AcGePoint3d(t->height(), 0, 0), m));
    ACHAR* s = t->textString();
    CString str(s ? s : L"");
    acad_free(s);
    // 3 - v turns the vertical modes round: baseline 0 becomes 3, middle 2 becomes 1, top 3
    // becomes 0.
    auto* img = new JText(flat(anchor), str, h, 3 - v, CString(), H, t->widthFactor());
    img->m_dRotation = t->rotation();
    CAcTextOpr::GetTextStyle(img->m_font, t->textStyle(), db);
    img->m_sFont = img->m_font.m_sStyleName;
    AcDbExtents ext;
    if (t->getGeomExtents(ext) == Acad::eOk) {
      AcGePoint3d lo = moved(ext.minPoint(), m), hi = moved(ext.maxPoint(), m);
      img->m_rect = JRect(lo.x, hi.y, hi.x, lo.y);
    }
    add(images, img, t);
  }

  void solid(JImageArray& images, AcDbSolid* s, const AcGeMatrix3d& m) {
    JPoint3dArray pts;
    // A solid stores its last two corners crosswise. Corners (0,0), (1,0), (0,1), (1,1) read as 0,
    // 1, 3, 2 go round the square; in stored order the outline would cross itself.
    const Adesk::UInt16 order[4] = {0, 1, 3, 2};
    for (Adesk::UInt16 i : order) {
      AcGePoint3d p;
      s->getPointAt(i, p);
      pts.Add(flat(moved(p, m)));
    }
    auto* pl = new JPolyLine(pts);
    pl->m_bFill = 1;
    add(images, pl, s);
  }

  void solidHatch(JImageArray& images, AcDbHatch* hatch, const AcGeMatrix3d& m) {
    std::vector<JPoint3dArray> loops;
    for (int i = 0; i < hatch->numLoops(); ++i) {
      AcGePoint2dArray pts2;
      Adesk::Int32 type = 0;
      AcGeDoubleArray bulges;
      // A loop is kept either as vertices or as a list of edges. The vertex form is asked first,
      // and its refusal leads to the edge form, with the array emptied so nothing partial stays.
      if (hatch->getLoopAt(i, type, pts2, bulges) != Acad::eOk) {
        pts2.setLogicalLength(0);
        AcGeVoidPointerArray edges;
        AcGeIntArray edgeTypes;
        if (hatch->getLoopAt(i, type, edges, edgeTypes) == Acad::eOk)
          for (int k = 0; k < edges.length(); ++k)
            CAcEntOpr::displayGeCurve2d(pts2, static_cast<const AcGeCurve2d*>(edges[k]), edgeTypes[k]);
        // The outlines the loop was made from give their own points too.
        AcDbObjectIdArray sources;
        if (hatch->associative() && hatch->getAssocObjIdsAt(i, sources) == Acad::eOk)
          for (int k = 0; k < sources.length(); ++k) {
            AcDbEntity* source = nullptr;
            if (acdbOpenObject(source, sources[k], AcDb::kForRead) != Acad::eOk || !source) continue;
            AcGePoint3dArray pts;
            if (CAcEntOpr::GetXLinePointArray(source, pts) == 1)
              for (int q = 0; q < pts.length(); ++q) pts2.append(AcGePoint2d(pts[q].x, pts[q].y));
            source->close();
          }
      }
      if (pts2.isEmpty()) continue;
      JPoint3dArray loop;
      for (int k = 0; k < pts2.length(); ++k) loop.Add(flat(moved(AcGePoint3d(pts2[k].x, pts2[k].y, 0), m)));
      loops.push_back(loop);
    }
    // Loops whose rectangles meet (an outline and its holes) make one polygon.
    while (!loops.empty()) {
      JPoint3dArray group = loops.front();
      loops.erase(loops.begin());
      // Runs from the back so that erasing entry k shifts only entries already tested. An outline
      // over 0 to 10 takes in a hole over 2 to 4, while a loop over 20 to 30 stays for a group of
      // its own.
      for (size_t k = loops.size(); k-- > 0;) {
        if (!loops[k].GetRect().IsIntersect(group.GetRect())) continue;
        group.Append(loops[k]);
        loops.erase(loops.begin() + (long)k);
      }
      if (group.GetSize() == 0) continue;
      auto* pl = new JPolyLine(group);
      pl->m_bFill = 1;
      add(images, pl, hatch);
    }
  }

  // The pieces of an exploded entity, each converted and freed. ByBlock
  // pieces of a dimension take the dimension's colour.
  void exploded(JImageArray& images, AcDbEntity* e, const AcGeMatrix3d& m, bool dimension) {
    AcDbVoidPtrArray pieces;
    // A failed explode may still have appended entities, which belong to the caller and would
    // leak.
    if (e->explode(pieces) != Acad::eOk) {
      for (int i = 0; i < pieces.length(); ++i) delete static_cast<AcDbEntity*>(pieces[i]);
      return;
    }
    int color = dimension ? CAcEntOpr::GetColorIndex(e) : 0;
    for (int i = 0; i < pieces.length(); ++i) {
      // The pieces are not in a database, so this pointer is their owner and frees each at the end
      // of its turn.
      std::unique_ptr<AcDbEntity> piece(static_cast<AcDbEntity*>(pieces[i]));
      if (!piece) continue;
      if (!dimension) {
        convert(images, piece.get(), m);
        continue;
      }
      // A separate list limits the recolouring to this piece's images. If the dimension is ByBlock
      // itself, 0 stays 0 and the next insert outwards settles it.
      JImageArray own;
      convert(own, piece.get(), m);
      for (INT_PTR k = 0; k < own.GetSize(); ++k)
        if (own[k]->m_nColor == 0) own[k]->m_nColor = color;
      images.AppendOwn(own);
    }
  }

  int reference(JImageArray& images, AcDbBlockReference* ref, const AcGeMatrix3d& m) {
    AcGeMatrix3d B = ref->blockTransform();
    AcDbObjectId recId = ref->blockTableRecord();
    std::vector<AcDbObjectId> walking;
    // The first reference of a call lends its local list to the nested ones; they find t_walking
    // set and share it.
    bool outermost = !t_walking;
    if (outermost) t_walking = &walking;
    struct Reset {
      bool on;
      // Runs on every way out, exceptions included. Otherwise t_walking would point at a destroyed
      // list when the next entity is converted.
      ~Reset() {
        if (on) t_walking = nullptr;
      }
    } reset{outermost};
    for (const AcDbObjectId& id : *t_walking)
      if (id == recId) return 1;  // inserts itself, directly or not
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, recId, AcDb::kForRead) != Acad::eOk) return 1;
    AcDbBlockTable* table = nullptr;
    AcDbDatabase* tdb = db ? db : ref->database();
    if (!tdb || tdb->getBlockTable(table, AcDb::kForRead) != Acad::eOk) {
      rec->close();
      AfxMessageBox(L"BlockTable wrong!", MB_OK);
      return 0;
    }
    table->close();
    // Pushed after the last early return, so the one pop below matches it.
    t_walking->push_back(recId);
    int color = CAcEntOpr::GetColorIndex(ref);
    // A point goes through the insert first, then through what encloses it: block point (1,0)
    // inserted at (10,0) inside a scale of 2 lands on (22,0).
    AcGeMatrix3d inner = m * B;
    AcDbBlockTableRecordIterator* it = nullptr;
    rec->newIterator(it);
    for (; it && !it->done(); it->step()) {
      AcDbEntity* e = nullptr;
      if (it->getEntity(e, AcDb::kForWrite) != Acad::eOk) continue;
      e->recordGraphicsModified(true);
      JImageArray own;
      convert(own, e, inner);
      // ByBlock is settled from the inside out: a line of colour 0, in an insert of colour 0, in
      // an insert of colour 3 ends up 3.
      for (INT_PTR k = 0; k < own.GetSize(); ++k)
        if (own[k]->m_nColor == 0) own[k]->m_nColor = color;
      images.AppendOwn(own);
      e->close();
    }
    delete it;
    t_walking->pop_back();
    rec->close();
    return 1;
  }

  // cast also accepts derived classes. Entities no branch accepts give no images and still return
  // 1; 0 comes only from reference.
  int convert(JImageArray& images, AcDbEntity* e, const AcGeMatrix3d& m) {
    if (auto* p = AcDbLine::cast(e)) {
      add(images, new JLine(flat(moved(p->startPoint(), m)), flat(moved(p->endPoint(), m)), CString()), e);
    } else if (AcDbSpline::cast(e) || AcDbEllipse::cast(e)) {
      curveSamples(images, AcDbCurve::cast(e), m);
    } else if (auto* p = AcDb2dPolyline::cast(e)) {
      stretchPolyline(images, p, m, p->defaultStartWidth(), p->isClosed());
    } else if (auto* p = AcDb3dPolyline::cast(e)) {
      stretchPolyline(images, p, m, 0.0, p->isClosed());
    } else if (auto* p = AcDbPolyline::cast(e)) {
      lwPolyline(images, p, m);
    } else if (auto* p = AcDbArc::cast(e)) {
      arc(images, p, m);
    } else if (auto* p = AcDbCircle::cast(e)) {
      circle(images, p, m);
    } else if (auto* p = AcDbText::cast(e)) {
      text(images, p, m);
    } else if (auto* p = AcDbSolid::cast(e)) {
      solid(images, p, m);
    } else if (auto* p = AcDbHatch::cast(e)) {
      if (CString(p->patternName()) == L"SOLID")
        solidHatch(images, p, m);
      else
        exploded(images, p, m, false);
    } else if (AcDbMText::cast(e)) {
      exploded(images, e, m, false);
    } else if (AcDbDimension::cast(e)) {
      exploded(images, e, m, true);
    } else if (AcDb3dSolid::cast(e) || AcDbBody::cast(e) || AcDbRegion::cast(e)) {
      exploded(images, e, m, false);
    } else if (auto* p = AcDbBlockReference::cast(e)) {
      return reference(images, p, m);
    }
    return 1;
  }
};
}  // namespace

int CAcJImage::getArrayAndImage(AcDbObjectIdArray& outIds, JImageArray& images, AcDbEntity* entity,
                                AcGeMatrix3d transform, AcDbDatabase* database, CString handle) {
  if (!entity) return 0;
  if (handle.IsEmpty()) handle = handleOf(entity);
  try {
    Converter c{outIds, database, handle};
    return c.convert(images, entity, transform);
  } catch (CMemoryException* e) {
    e->ReportError();
    // MFC exceptions are thrown by pointer and have to be deleted by whoever catches them. Images
    // added before it stay in the list.
    e->Delete();
    return 0;
  }
}

int CAcJImage::getArrayAndImage(AcDbObjectIdArray& outIds, JImageArray& images, AcDbObjectId id,
                                AcDbDatabase* database) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite) != Acad::eOk || !e) return 0;
  // The result of the conversion shows in outIds only: this method returns 1 for any entity that
  // could be opened.
  if (getArrayAndImage(outIds, images, e, AcGeMatrix3d::kIdentity, database, CString()) == 1) outIds.append(id);
  e->close();
  return 1;
}

int CAcJImage::getArrayAndImage(AcDbObjectIdArray& outIds, JImageArray& images, AcDbObjectIdArray& ids,
                                AcDbDatabase* database, int progress) {
  if (!progress) {
    for (int i = 0; i < ids.length() && images.GetSize() <= kImageCap; ++i)
      getArrayAndImage(outIds, images, ids[i], database);
    return 1;
  }
  CProgressWnd wnd(acedGetAcadFrame(), L"读取图纸", TRUE);
  wnd.GoModal(L"Progress");
  wnd.SetRange(0, ids.length());
  wnd.SetStep(1);
  wnd.SetText(L"正在读取图纸...\n\n点击Cancel按钮或按Esc键停止读取！");
  for (int i = 0; i < ids.length(); ++i) {
    wnd.StepIt();
    // Lets the window handle its messages, without which a press on Cancel would not be seen.
    // Cancelling keeps the images read so far and still returns 1.
    wnd.PeekAndPump();
    if (wnd.Cancelled()) break;
    getArrayAndImage(outIds, images, ids[i], database);
  }
  wnd.DestroyWindow();
  return 1;
}

namespace {
thread_local AcDbDatabase* g_jimageScratch = nullptr;
}  // namespace

// m_pBefore takes the old mark before the body overwrites it, so nested objects restore each other
// in reverse order. A null db marks nothing, since IsScratch refuses null.
CAcJImageScratch::CAcJImageScratch(AcDbDatabase* db) : m_pBefore(g_jimageScratch) { g_jimageScratch = db; }
CAcJImageScratch::~CAcJImageScratch() { g_jimageScratch = m_pBefore; }
bool CAcJImageScratch::IsScratch(const AcDbDatabase* db) { return db && db == g_jimageScratch; }

int CAcJImage::getArrayAndImage(JImageArray& images, AcDbObjectIdArray& ids, AcDbDatabase* database, int copyFirst,
                                int progress) {
  AcDbDatabase* db = database ? database : acdbHostApplicationServices()->workingDatabase();
  if (!db) return 0;
  AcDbObjectIdArray outIds;
  if (copyFirst) {
    AcDbDatabase* scratch = nullptr;
    // The entities are cloned into a new database and converted there, so the images carry the
    // handles of the copies.
    if (db->wblock(scratch, ids, AcGePoint3d::kOrigin) != Acad::eOk || !scratch) return 0;
    AcDbObjectIdArray copies;
    AcGePoint3d base;
    if (!getBlockIdArray(copies, base, CString(), scratch)) {
      delete scratch;
      return 0;
    }
    getArrayAndImage(outIds, images, copies, scratch, progress);
    delete scratch;
    return 1;
  }
  if (CAcJImageScratch::IsScratch(db)) return getArrayAndImage(outIds, images, ids, database, progress);
  // The converter marks what it walks; the drawing gets all of it back.
  AcTransactionManager* tm = db->transactionManager();
  if (tm) tm->startTransaction();
  getArrayAndImage(outIds, images, ids, database, progress);
  if (tm) tm->abortTransaction();
  return 1;
}
