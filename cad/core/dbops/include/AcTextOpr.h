#pragma once
// CAcTextOpr: text style records made, updated and read through JFont
// values, and texts measured. A null database is the working database.
#include <afx.h>

#include "AcTextStyle.h"
#include "JStyle.h"
#include "PravikExport.h"
#include "acarray.h"
#include "dbmain.h"

class AcDbTextStyleTableRecord;

class PRAVIK_API CAcTextOpr {
public:
  CAcTextOpr() {}
  virtual ~CAcTextOpr();

  // A font text ending in ".shx" (any case) is an SHX file, anything else a
  // TrueType face (the big font is then ignored). The height is not used: a
  // new style has no fixed height and an updated one keeps its own. With
  // update not 0 an existing style is rewritten and the answer is the null
  // id (created 0) — not a failure; with update 0 it is answered untouched.
  static AcDbObjectId AddTextStyle(const wchar_t* name, const wchar_t* font, const wchar_t* bigFont, double height,
                                   double widthFactor, AcDbDatabase* db, int update, int* created);
  static AcDbObjectId AddTextStyle(JFont& font, AcDbDatabase* db, int* created);
  static AcDbObjectId SetTextStyle(JFont& font, AcDbDatabase* db, int* created);
  // One id per font (null for updated styles), or with onlyNew only those made.
  static AcArray<AcDbObjectId> AddTextStyle(JFontArray& fonts, AcDbDatabase* db, int onlyNew);
  static AcArray<AcDbObjectId> SetTextStyle(JFontArray& fonts, AcDbDatabase* db, int onlyNew);

  // Fills the font from the record and closes the record. An SHX file name
  // without ".shx" gets it; a face missing from the installed fonts becomes
  // the last installed name that begins with it.
  static void GetTextStyle(JFont& font, AcDbTextStyleTableRecord* record, AcDbDatabase* db);
  static void GetTextStyle(JFont& font, AcDbObjectId id, AcDbDatabase* db);
  // Every style: ids in table order, one JFont each appended to fonts.
  static AcArray<AcDbObjectId> GetTextStyle(JFontArray& fonts, AcDbDatabase* db);

  // Width of the text in the font's files and sizes.
  static double GetTextLength(CString text, JFont font);
  // Width of a temporary middle-aligned text in the style; a leading blank
  // (or tab) would not be measured, so blanks count as "易" (tabs as two).
  static double GetTextLength(CString text, CAcTextStyle style, AcDbDatabase* db);
  // 1 and the record's fixed height and X scale; 0 (untouched) when it does not open.
  static int GetTextHeightAndFactor(AcDbObjectId id, double& height, double& widthFactor);
};
