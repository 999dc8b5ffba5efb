// CAcDwgSet: scales kept on layer "0" and the configured styles made real.
#include <afxwin.h>

#include <cwchar>

#include "AcDwgSet.h"

#include "AcDimOpr.h"
#include "AcLayerOpr.h"
#include "AcOpr.h"
#include "AcSysFileOpr.h"
#include "AcTextOpr.h"
#include "DataFile.h"
#include "StringOpr.h"
#include "acdocman.h"
#include "acedads.h"
#include "acutads.h"
#include "dbapserv.h"
#include "dbsymtb.h"

namespace {
const wchar_t kSection[] = L"FKEY_BASE_CFG";
const wchar_t kDrawApp[] = L"ZK_DRAW_SCALE";
const wchar_t kPlotApp[] = L"ZK_PLOT_SCALE";
const wchar_t kUnitApp[] = L"ZK_UNIT_SCALE";

// Both store and stored ask this first, so with no drawing open they give up quietly before
// layerZero can put up its message box.
bool hasDocument() { return acDocManager && acDocManager->curDocument(); }

AcDbDatabase* orWorking(AcDbDatabase* db) {
  return db ? db : acdbHostApplicationServices()->workingDatabase();
}

// The record of layer "0", open in the mode asked; null when it does not open.
AcDbLayerTableRecord* layerZero(AcDbDatabase* db, AcDb::OpenMode mode) {
  // A null db stands for the working database here, which lets the scale methods pass their db
  // argument on untouched.
  db = orWorking(db);
  if (!db) return nullptr;
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) {
    AfxMessageBox(L"Layer Table open wrong!", MB_OK);
    return nullptr;
  }
  AcDbLayerTableRecord* record = nullptr;
  if (table->getAt(L"0", record, mode) != Acad::eOk) record = nullptr;
  // The table can be closed while the record stays open. The caller owns the open record and must
  // close it, or later opens of layer "0" for write fail.
  table->close();
  return record;
}

CString number(double value) { return CStringOpr::TrimZero(value, -1, 1); }

// Writes the texts as xdata on layer "0" of db. The result is 0 when there is no document or the
// layer does not open, otherwise whatever SetXdata returns.
int store(AcDbDatabase* db, const wchar_t* app, CStringArray& texts) {
  if (!hasDocument()) return 0;
  AcDbLayerTableRecord* record = layerZero(db, AcDb::kForWrite);
  if (!record) return 0;  // nothing stored is no success
  const int rc = CAcOpr::SetXdata(record, app, texts);
  record->close();
  return rc;
}

// The stored texts of the application; false when there is no record.
bool stored(AcDbDatabase* db, const wchar_t* app, CStringArray& texts) {
  // Cleared before the first test, so a false return leaves the caller an empty list and not its
  // old texts.
  texts.RemoveAll();
  if (!hasDocument()) return false;
  AcDbLayerTableRecord* record = layerZero(db, AcDb::kForRead);
  if (!record) return false;
  // The result of GetXdata is not looked at. True therefore means that the layer was read, and the
  // list may still be empty, which is why callers also test its size.
  CAcOpr::GetXdata(record, app, texts);
  record->close();
  return true;
}

// The xdata on layer "0" wins. Without it the value comes from the variable, starting from 1.0 in
// case GetVar leaves it alone.
double storedScale(AcDbDatabase* db, const wchar_t* app, const wchar_t* variable) {
  CStringArray texts;
  if (stored(db, app, texts) && texts.GetSize() > 0) return wcstod(texts[0], nullptr);
  double value = 1.0;
  CJSysVar::GetVar(variable, value);
  return value;
}

CDataFile settings() { return CDataFile(CJDwgSet::GetSettingFile()); }
}  // namespace

CAcDwgSet::~CAcDwgSet() {}

// ---- scales ---------------------------------------------------------------

int CAcDwgSet::SetDrawScale(double scale, AcDbDatabase* db) {
  // A working database is required here even when db names another one.
  if (!hasDocument() || !acdbHostApplicationServices()->workingDatabase()) return 0;
  CStringArray texts;
  texts.Add(number(scale));
  return store(db, kDrawApp, texts);
}

int CAcDwgSet::SetPlotScale(double scale, AcDbDatabase* db) {
  CStringArray texts;
  texts.Add(number(scale));
  return store(db, kPlotApp, texts);
}

// The order kind, cadScale, unitScale is the storage format: GetUnitScale reads the texts back by
// index.
int CAcDwgSet::SetUnitScale(int kind, double cadScale, double unitScale, AcDbDatabase* db) {
  CStringArray texts;
  texts.Add(number(kind));
  texts.Add(number(cadScale));
  texts.Add(number(unitScale));
  return store(db, kUnitApp, texts);
}

double CAcDwgSet::GetDrawScale(AcDbDatabase* db) { return storedScale(db, kDrawApp, L"DWG_D_DRAW_SCALE"); }

double CAcDwgSet::GetPlotScale(AcDbDatabase* db) { return storedScale(db, kPlotApp, L"DWG_D_PLOT_SCALE"); }

// On entry *kind may carry a request: 10 or more asks for the ratio of kind *kind - 10 in place of
// the stored one. With *kind = 11 the switch takes case 1 and the result is 10 / 1 = 10.
double CAcDwgSet::GetUnitScale(int* kind, double* cadScale, double* unitScale, AcDbDatabase* db) {
  const bool asked = kind && *kind >= 10;
  const int askedKind = asked ? *kind - 10 : 0;
  int storedKind = 0;
  double cad = 1.0, unit = 1.0;
  CStringArray texts;
  // Fewer than three texts count as no record, and the three values then come from the settings
  // file together.
  if (stored(db, kUnitApp, texts) && texts.GetSize() >= 3) {
    storedKind = (int)wcstol(texts[0], nullptr, 10);
    cad = wcstod(texts[1], nullptr);
    unit = wcstod(texts[2], nullptr);
  } else {
    CDataFile file = settings();
    file.GetData(kSection, L"DWG_N_UNIT_SCALE", 0, storedKind);
    file.GetData(kSection, L"DWG_D_UNIT_CAD_SCALE", 1.0, cad);
    file.GetData(kSection, L"DWG_D_UNIT_SCALE", 1.0, unit);
  }
  // Kinds 0 to 2 have fixed ratios that replace the numbers just read. Another kind keeps those
  // numbers.
  switch (asked ? askedKind : storedKind) {
    case 0: cad = 1.0; unit = 1.0; break;
    case 1: cad = 1.0; unit = 10.0; break;
    case 2: cad = 1.0; unit = 1000.0; break;
    default: break;
  }
  // Keeps the division below from meeting a zero, tiny or negative divisor.
  if (cad < 0.0001) cad = 1.0;
  // The caller gets the stored kind back, even when it asked for the ratio of another.
  if (kind) *kind = storedKind;
  if (cadScale) *cadScale = cad;
  if (unitScale) *unitScale = unit;
  return unit / cad;
}

double CAcDwgSet::GetUnitScale(int kind, AcDbDatabase* db) {
  // The offset of 10 marks the kind as a request, so kind 0 becomes 10 and is told apart from a
  // plain 0. A negative kind stays below 10 and yields the stored ratio.
  int asked = kind + 10;
  return GetUnitScale(&asked, nullptr, nullptr, db);
}

double CAcDwgSet::GetLineScale(double* lineScale, int* followsPlot) {
  CDataFile file = settings();
  double scale = 10.0;
  int follows = 1;
  file.GetData(kSection, L"DWG_D_LINE_SCALE", 10.0, scale);
  file.GetData(kSection, L"DWG_N_LINE_SCALE", 1, follows);
  if (lineScale) *lineScale = scale;
  if (followsPlot) *followsPlot = follows;
  // With the flag set, a line scale of 10 and a plot scale of 100 give 1000. The value handed out
  // through lineScale is the 10, before the multiplication.
  return follows ? scale * GetPlotScale(nullptr) : scale;
}

// ---- configured styles ----------------------------------------------------

AcDbObjectId CAcDwgSet::GetLayer(CString name, AcDbDatabase* db) {
  JLayer layer = GetLayerParam(name);
  // A logic value of 2 or an empty name creates no layer, and the caller gets a null id.
  if (layer.m_nLogic == 2 || layer.m_sName.IsEmpty()) return AcDbObjectId();
  return CAcLayerOpr::AddLayer(layer.m_sName, layer.m_nColor, layer.m_sLineType, db, 0, nullptr);
}

CAcTextStyle CAcDwgSet::GetAcTextStyle(CString name, AcDbDatabase* db) {
  JFont font = GetTextParam(name);
  if (font.m_nLogic == 2 || font.m_sStyleName.IsEmpty()) return CAcTextStyle(AcDbObjectId());
  CAcTextStyle style;
  // Copies just the JFont part of the style. The id is filled in separately from the table record
  // that AddTextStyle returns.
  static_cast<JFont&>(style) = font;
  style.m_idTextStyle = CAcTextOpr::AddTextStyle(font.m_sStyleName, font.m_sFontFile, font.m_sBigFont,
                                                 font.m_dHeight, font.m_dWidthFactor, db, 0, nullptr);
  return style;
}

AcDbObjectId CAcDwgSet::GetTextStyle(CString name, AcDbDatabase* db) {
  return GetAcTextStyle(name, db).m_idTextStyle;
}

AcDbObjectId CAcDwgSet::GetDimStyle(CString name, JDimScale scale, AcDbDatabase* db) {
  // the text style first: reading it loads the framework's drawing settings,
  // which the dimension style is read from
  CAcTextStyle text = GetAcTextStyle(L"尺寸标注", db);
  JDimStyle style = GetDimStyleParam(name);
  return CAcDimOpr::addDimStyle(style, text, scale.m_dF1, scale.m_dF2, scale.m_dF3, db, nullptr, nullptr);
}

// ---- line-type files ------------------------------------------------------

int CAcDwgSet::ReadLineTypeFile(JLayerArray& list, CString fileName) {
  ACHAR found[4096];
  if (fileName.IsEmpty() || acedFindFile(fileName, found) != RTNORM) {
    acutPrintf(L"Could not find file %s.\n", (LPCWSTR)fileName);
    return 0;
  }
  CAcSysFileOpr::ReadLineTypeFile(list, CString(found));
  // 1 says that the file was found. What was read from it shows in the list.
  return 1;
}
