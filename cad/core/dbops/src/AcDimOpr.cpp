// CAcDimOpr: dimension styles for drawing scales and their arrow blocks.
#include "AcDimOpr.h"

#include "AcOpr.h"
#include "AcTableWalk.h"
#include "dbdim.h"
#include "dbpl.h"
#include "dbsymtb.h"

namespace {
// Marks a user arrow block with the arrow name it draws, so that the next
// style asking for that name takes the same block.
const wchar_t kArrowApp[] = L"ZK_ARROW";

using entadd::orWorking;

// Returns the first anonymous block tagged with exactly this name, upper and lower case told
// apart, or null. The table has to be open already; it is left open for the caller.
AcDbObjectId findUserArrow(AcDbBlockTable* table, const wchar_t* name) {
  AcDbBlockTableIterator* it = nullptr;
  AcDbObjectId found;
  // The two flags start the walk at the beginning and skip erased records, so an erased arrow
  // block is not handed out again.
  if (table->newIterator(it, true, true) != Acad::eOk) return found;
  for (; !it->done() && found.isNull(); it->step()) {
    AcDbBlockTableRecord* rec = nullptr;
    // A record that cannot be opened is passed over; continue still runs the step of the loop.
    if (it->getRecord(rec, AcDb::kForRead) != Acad::eOk) continue;
    CStringArray texts;
    if (rec->isAnonymous() && CAcOpr::GetXdata(rec, kArrowApp, texts) && texts.GetSize() > 0 && texts[0] == name)
      found = rec->objectId();
    rec->close();
  }
  delete it;
  return found;
}

// A diagonal stroke of width 0.3 from (-0.5,-0.5) to (0.5,0.5) in a new
// anonymous block; null when the block cannot be made.
AcDbObjectId makeUserArrow(AcDbBlockTable* table, const wchar_t* name) {
  auto* rec = new AcDbBlockTableRecord;
  rec->setName(L"*A");
  AcDbObjectId id;
  if (table->add(id, rec) != Acad::eOk) {
    delete rec;
    return AcDbObjectId();
  }
  auto* stroke = new AcDbPolyline;
  // The width of a segment is kept at its starting vertex, so the 0.3 here shapes the whole
  // stroke.
  stroke->addVertexAt(0, AcGePoint2d(-0.5, -0.5), 0, 0.3, 0.3);
  stroke->addVertexAt(1, AcGePoint2d(0.5, 0.5), 0, -1, -1);
  // Colour index 0 means ByBlock: the arrow takes the colour of the dimension that uses it.
  stroke->setColorIndex(0);
  stroke->setLinetype(L"");
  stroke->setLineWeight(AcDb::kLnWtByLayer);
  if (rec->appendAcDbEntity(stroke) == Acad::eOk)
    stroke->close();
  else
    delete stroke;
  CStringArray tag;
  tag.Add(name);
  // This tag is what findUserArrow looks for. Without it each further request for the name would
  // add another block.
  CAcOpr::SetXdata(rec, kArrowApp, tag);
  rec->close();
  return id;
}
}  // namespace

CAcDimOpr::~CAcDimOpr() {}

AcDbObjectId CAcDimOpr::AddArrowId(const wchar_t* name, AcDbDatabase* db) {
  db = orWorking(db);
  if (!db) return AcDbObjectId();
  if (!name) name = L"";
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  // A block of that name in the drawing comes first, then the arrow known to AcDmUtil, and last a
  // tagged anonymous block, which is made if there is none.
  if (*name && table->getAt(name, id) == Acad::eOk && !id.isNull()) {
    table->close();
    return id;
  }
  // Released before getArrowId, which works on the same database and may need the block table
  // itself; it is opened again below for the last attempt.
  table->close();
  id = AcDmUtil::getArrowId(name, db);
  if (!id.isNull()) return id;
  if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  id = findUserArrow(table, name);
  if (id.isNull()) id = makeUserArrow(table, name);
  table->close();
  return id;
}

// Fills a record that is open for write. Lengths are multiplied by the scale, so a text height of
// 3 at scale 100 is stored as 300; switches, counts and the colour go in unscaled. The length
// factor and the text style are left to addDimStyle.
void CAcDimOpr::SetDimStyle(AcDbDimStyleTableRecord* r, const JDimStyle& s, double scale, AcDbDatabase* db) {
  if (!r) return;
  AcDbObjectId arrow = AddArrowId(s.m_sArrowBlock, db);
  r->setDimclrt(static_cast<Adesk::UInt16>(s.m_nTextColor));
  // Kept ahead of setDimatfit and setDimtmove, the variables that took over from DIMFIT, so that
  // the style's own values are written last.
  r->setDimfit(3);
  r->setDimblk(arrow);
  r->setDimtxt(s.m_dTextHeight * scale);
  r->setDimasz(s.m_dArrowSize * scale);
  // A tick size other than 0 makes dimensions draw oblique ticks in place of the arrow block set
  // above.
  r->setDimtsz(s.m_dTickSize * scale);
  r->setDimdle(s.m_dDimLineExt * scale);
  r->setDimexe(s.m_dExtLineExt * scale);
  r->setDimtvp(s.m_dTextVertPos * scale);
  r->setDimexo(s.m_dExtLineOffset * scale);
  r->setDimgap(s.m_dTextGap * scale);
  r->setDimtofl(s.m_nTofl != 0);
  r->setDimsoxd(s.m_nSoxd != 0);
  r->setDimtih(s.m_nTih != 0);
  r->setDimtoh(s.m_nToh != 0);
  r->setDimtix(s.m_nTix != 0);
  r->setDimjust(s.m_nJust);
  r->setDimatfit(s.m_nAtFit);
  r->setDimtmove(s.m_nTMove);
  r->setDimzin(s.m_nZin);
  r->setDimtad(s.m_nTad);
  r->setDimdec(s.m_nDec);
  r->setDimadec(s.m_nAngDec);
}

AcDbObjectId CAcDimOpr::addDimStyle(JDimStyle& style, CAcTextStyle textStyle, double f1, double f2, double f3,
                                    AcDbDatabase* db, CString* name, int* created) {
  CString styleName = style.GetDimStyleName(f1, f2, f3);
  // The name works both ways: an empty one receives the generated name, a filled one replaces it.
  if (name) {
    if (name->IsEmpty())
      *name = styleName;
    else
      styleName = *name;
  }
  db = orWorking(db);
  AcDbDimStyleTable* table = nullptr;
  if (!db || db->getDimStyleTable(table, AcDb::kForWrite) != Acad::eOk) {
    AfxMessageBox(L"Dimstyletable open wrong", MB_OK);
    return AcDbObjectId();
  }
  // Written only once the table is open. After a failed open the caller's value is unchanged, so
  // it should be initialised before the call.
  if (created) *created = 0;
  AcDbObjectId id;
  // An existing style is returned as it is: the factors, text style and settings passed in are not
  // applied to it.
  if (table->getAt(styleName, id) == Acad::eOk && !id.isNull()) {
    table->close();
    return id;
  }
  auto* rec = new AcDbDimStyleTableRecord;
  if (rec->setName(styleName) != Acad::eOk || table->add(id, rec) != Acad::eOk) {
    delete rec;  // a name the table refuses
    table->close();
    return AcDbObjectId();
  }
  if (created) *created = 1;
  // The new record stays open while the table is closed; it is filled below and closed at the end.
  table->close();
  // a zero factor would divide by zero: it counts as 1
  double d2 = f2 == 0 ? 1 : f2, d3 = f3 == 0 ? 1 : f3;
  // This factor multiplies the measured length: f1 = 100, f2 = 50 and f3 = 1 give 2, so a measured
  // 30 reads 60. The same f2 is also the scale for the sizes in SetDimStyle.
  rec->setDimlfac(f1 / d2 / d3);
  rec->setDimtxsty(textStyle.m_idTextStyle);
  rec->setDimtfac(textStyle.m_dWidthFactor);
  SetDimStyle(rec, style, f2, db);
  rec->close();
  return id;
}

AcArray<AcDbObjectId> CAcDimOpr::GetDatabaseDimStyle(CString prefix, AcDbDatabase* db) {
  AcArray<AcDbObjectId> ids;
  tablewalk::eachRecord<AcDbDimStyleTable, AcDbDimStyleTableRecord>(db, AcDb::kForRead, AcDb::kForRead,
                                                                    [&](AcDbDimStyleTableRecord* rec) {
                                                                      // Find must return 0, so the prefix counts only at
                                                                      // the start of the name and is case-sensitive. An
                                                                      // empty prefix takes every style.
                                                                      if (prefix.IsEmpty() || CString(rec->name()).Find(prefix) == 0)
                                                                        ids.append(rec->objectId());
                                                                      return true;
                                                                    });
  return ids;
}

// A pure look-up that opens the table for read and creates nothing, unlike addDimStyle. A missing
// database, a null name and a table that cannot be opened all give the same null id.
AcDbObjectId CAcDimOpr::GetDimStyleId(const wchar_t* name, AcDbDatabase* db) {
  db = orWorking(db);
  AcDbDimStyleTable* table = nullptr;
  AcDbObjectId id;
  if (!db || !name || db->getDimStyleTable(table, AcDb::kForRead) != Acad::eOk) return id;
  table->getAt(name, id);
  table->close();
  return id;
}
