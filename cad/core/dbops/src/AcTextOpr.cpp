// CAcTextOpr: text style records from and into JFont values; text widths.
#include "AcTextOpr.h"

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcTableWalk.h"
#include "FrameGlobeInfo.h"
#include "StringOpr.h"
#include "acedads.h"
#include "acgi.h"
#include "dbsymtb.h"

#include <set>
#include <string>

namespace {
using entadd::orWorking;

// Searches along the host's support path; only the RTNORM answer counts and the resolved path is
// dropped, so styles keep the name as it was given.
bool found(const wchar_t* file) {
  ACHAR path[1024];
  return acedFindFile(file, path) == RTNORM;
}

// Texts whose big font is missing are drawn with the CJK face: said once a
// run for each such font, not for every style or text that names it.
void BigFontMissing(const CString& name) {
  // Static, so it outlasts a single call. Keys are lower-cased: "HZTXT.SHX" and "hztxt.shx" count
  // as one font and give one message.
  static std::set<std::wstring> said;
  CString key = name;
  key.MakeLower();
  if (!said.insert(std::wstring((LPCWSTR)key)).second) return;
  acutPrintf(L"\nBig font %s not found; its characters are drawn with the CJK face.", (LPCWSTR)name);
}

// Runs add over the fonts in order. With onlyNew 0 the result has one id per font, at the same
// index, null where add gave none; otherwise only ids of records made in this call are kept, so
// indexes no longer match the fonts.
template <class AddOne>
AcArray<AcDbObjectId> eachFont(JFontArray& fonts, int onlyNew, AddOne add) {
  AcArray<AcDbObjectId> ids;
  for (INT_PTR i = 0; i < fonts.GetSize(); ++i) {
    int created = 0;
    AcDbObjectId id = add(fonts[i], &created);
    if (!onlyNew || created) ids.append(id);
  }
  return ids;
}
}  // namespace

CAcTextOpr::~CAcTextOpr() {}

// All other add and set overloads end here. An existing name is left alone when update is 0 and
// rewritten otherwise; an unknown name gets a new record. The table stays open for write
// throughout, so each return after the opening has to close it.
AcDbObjectId CAcTextOpr::AddTextStyle(const wchar_t* name, const wchar_t* font, const wchar_t* bigFont, double,
                                      double widthFactor, AcDbDatabase* db, int update, int* created) {
  db = orWorking(db);
  AcDbTextStyleTable* table = nullptr;
  if (!db || db->getTextStyleTable(table, AcDb::kForWrite) != Acad::eOk) {
    acutPrintf(L"TextStyle Table open wrong");
    return AcDbObjectId();
  }
  if (created) *created = 0;
  CString fontText = font ? font : L"", bigText = bigFont ? bigFont : L"";
  AcDbObjectId result;
  AcDbTextStyleTableRecord* rec = nullptr;
  bool isNew = false;
  if (name && table->has(name)) {
    if (!update) {
      // The existing style is answered untouched, and created stays 0.
      table->getAt(name, result);
      table->close();
      return result;
    }
    if (table->getAt(name, rec, AcDb::kForWrite) != Acad::eOk) rec = nullptr;
  } else {
    rec = new AcDbTextStyleTableRecord;
    isNew = true;
  }
  if (!rec) {
    table->close();
    return result;
  }
  // The name is set before the record joins the table, which files its records by name.
  if (rec->setName(name ? name : L"") != Acad::eOk && isNew) {
    delete rec;  // a name the table refuses: nothing is made
    table->close();
    return result;
  }
  if (isNew) {
    // Until add succeeds the record belongs to this method and is deleted on failure; afterwards
    // the database owns it and it may only be closed.
    if (table->add(result, rec) != Acad::eOk) {
      delete rec;
      table->close();
      return AcDbObjectId();
    }
    if (created) *created = 1;
  }
  CString lower = fontText;
  lower.MakeLower();
  // The extension decides the kind of font, in any case: "Txt.SHX" is a shape file, while "Arial"
  // is a typeface. A bare "txt" would be taken as a typeface too, which is why GetTextStyle adds
  // the extension when it reads a file name.
  if (lower.Find(L".shx") >= 0) {
    rec->setFont(L"", false, false, 0, 0);  // an updated TrueType style would keep reading as its face
    if (found(fontText))
      rec->setFileName(fontText);
    else
      acutPrintf(L"Could not find file %s.\n", (LPCWSTR)fontText);
    if (!bigText.IsEmpty()) {
      if (found(bigText))
        rec->setBigFontFileName(bigText);
      else
        BigFontMissing(bigText);
    }
  } else {
    rec->setFileName(L"");  // the face alone names the font
    rec->setFont(fontText, false, false, 200, 100);
  }
  rec->setXScale(widthFactor);
  rec->close();
  table->close();
  return result;
}

AcDbObjectId CAcTextOpr::AddTextStyle(JFont& font, AcDbDatabase* db, int* created) {
  return AddTextStyle(font.m_sStyleName, font.m_sFontFile, font.m_sBigFont, font.m_dHeight, font.m_dWidthFactor, db, 0,
                      created);
}

AcDbObjectId CAcTextOpr::SetTextStyle(JFont& font, AcDbDatabase* db, int* created) {
  return AddTextStyle(font.m_sStyleName, font.m_sFontFile, font.m_sBigFont, font.m_dHeight, font.m_dWidthFactor, db, 1,
                      created);
}

AcArray<AcDbObjectId> CAcTextOpr::AddTextStyle(JFontArray& fonts, AcDbDatabase* db, int onlyNew) {
  return eachFont(fonts, onlyNew, [db](JFont& f, int* created) { return AddTextStyle(f, db, created); });
}

AcArray<AcDbObjectId> CAcTextOpr::SetTextStyle(JFontArray& fonts, AcDbDatabase* db, int onlyNew) {
  return eachFont(fonts, onlyNew, [db](JFont& f, int* created) { return SetTextStyle(f, db, created); });
}

// Takes over an open record and closes it, so the caller must not touch or close it afterwards. A
// null record leaves font as it was.
void CAcTextOpr::GetTextStyle(JFont& font, AcDbTextStyleTableRecord* record, AcDbDatabase*) {
  if (!record) return;
  font.m_sDesc = font.m_sStyleName = record->name();
  AcString face;
  bool bold = false, italic = false;
  int charset = 0, pitch = 0;
  record->font(face, bold, italic, charset, pitch);
  CString typeface = face.kwszPtr();
  // No typeface means a shape-file style. The upper-case copy serves only the test: "txt" becomes
  // "txt.shx", and "Txt.Shx" stays as written.
  if (typeface.IsEmpty()) {
    const ACHAR* file = L"";
    record->fileName(file);
    CString name = file ? file : L"";
    CString upper = name;
    upper.MakeUpper();
    font.m_sFontFile = upper.Find(L".SHX") < 0 ? name + L".shx" : name;
  } else {
    font.m_sFontFile = typeface;
    const CStringArray& installed = FrameGlobeInfo()->SysFonts();
    // A typeface not in the installed list is replaced by an installed name that begins with it.
    // The loop runs on, so the last match wins: for "Arial" with "Arial Black" and "Arial Narrow"
    // installed, it gives "Arial Narrow". Without a match the record's typeface stays.
    if (CStringOpr::FindArs(installed, typeface, 0) < 0)
      for (INT_PTR i = 0; i < installed.GetSize(); ++i)
        if (installed[i].Find(typeface) == 0) font.m_sFontFile = installed[i];
  }
  const ACHAR* big = L"";
  record->bigFontFileName(big);
  font.m_sBigFont = big ? big : L"";
  font.m_dHeight = record->textSize();
  font.m_dWidthFactor = record->xScale();
  record->close();
}

void CAcTextOpr::GetTextStyle(JFont& font, AcDbObjectId id, AcDbDatabase* db) {
  AcDbTextStyleTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk) GetTextStyle(font, rec, db);
}

AcArray<AcDbObjectId> CAcTextOpr::GetTextStyle(JFontArray& fonts, AcDbDatabase* db) {
  AcArray<AcDbObjectId> ids;
  tablewalk::eachRecord<AcDbTextStyleTable, AcDbTextStyleTableRecord>(db, AcDb::kForRead, AcDb::kForRead,
                                                                      [&](AcDbTextStyleTableRecord* rec) {
                                                                        // The id is taken first, because the record is
                                                                        // closed once its values are read.
                                                                        ids.append(rec->objectId());
                                                                        JFont value;
                                                                        GetTextStyle(value, rec, db);  // closes it
                                                                        fonts.Add(value);
                                                                        // Tells eachRecord not to close the record a second
                                                                        // time.
                                                                        return false;
                                                                      });
  return ids;
}

// Measures through a graphics text style alone, without adding anything to a drawing. The -1 below
// means the text is measured up to its terminating null.
double CAcTextOpr::GetTextLength(CString text, JFont font) {
  AcGiTextStyle style(font.m_sFontFile, font.m_sBigFont, font.m_dHeight, font.m_dWidthFactor, 0, 0, Adesk::kFalse,
                      Adesk::kFalse, Adesk::kFalse, Adesk::kFalse, Adesk::kFalse, nullptr);
  // The constructor takes font files; a typeface has to be set separately.
  if (!font.IsShxFont()) style.setFont(font.m_sFontFile, false, false, 0, 0);
  return style.extents(text, Adesk::kFalse, -1, Adesk::kFalse).x;
}

// Measures by drawing: a temporary text is added to db, its extents are read, and it is cleared
// again.
double CAcTextOpr::GetTextLength(CString text, CAcTextStyle style, AcDbDatabase* db) {
  db = orWorking(db);
  CString measured = text;
  // Blanks draw nothing, so leading ones would be lost from the extents. When the text starts with
  // a space, all its spaces become a wide character: " A B" is measured as "易A易B". A leading tab
  // does the same for tabs, with two characters each.
  if (measured.Left(1) == L" ") measured.Replace(L" ", L"易");
  if (measured.Left(1) == L"\t") measured.Replace(L"\t", L"易易");
  AcDbObjectId id = CAcEntAdd::AddText(AcGePoint3d(0, 0, 0), measured, style, AcDb::kTextMid, AcDb::kTextVertMid,
                                       AcDbObjectId(), nullptr, db);
  if (id.isNull()) return 0;  // an empty text makes nothing to measure
  AcDbExtents ext = CAcEntOpr::GetGeomExtents(id);
  CAcEntOpr::ClearEntity(id);
  double width = ext.maxPoint().x - ext.minPoint().x;
  // Extents that were never set have their minimum above their maximum; the negative difference is
  // answered as 0.
  return width > 0 ? width : 0;
}

// Answers 0 and leaves both outputs unchanged when the record does not open. A height of 0 means
// the style has no fixed height.
int CAcTextOpr::GetTextHeightAndFactor(AcDbObjectId id, double& height, double& widthFactor) {
  AcDbTextStyleTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return 0;
  height = rec->textSize();
  widthFactor = rec->xScale();
  rec->close();
  return 1;
}
