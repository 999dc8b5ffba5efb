#pragma once
// Selected entities as script source: CJsCode holds the generated lines and
// what they need (numbers and points as variables, layers, text styles,
// dimension styles); CAcDb2JsCode writes one entity kind at a time.
#include <afx.h>

#include <string>
#include <unordered_map>

#include "JScript.h"
#include "JStyle.h"
#include "JVariable.h"
#include "PravikExport.h"
#include "acge.h"
#include "dbidar.h"
#include "dbmain.h"

class AcDbLine;
class AcDbCircle;
class AcDbArc;
class AcDbText;
class AcDbPoint;
class AcDbPolyline;
class AcDbHatch;
class AcDbDimension;

class PRAVIK_API CJsCode {
public:
  CStringArray m_aCode;         // the generated lines, in order
  JFontArray m_aFont;           // text styles met, one per symbol
  JLayerArray m_aLayer;         // layers met, one per symbol
  JVariableArray m_aPointVar;   // points, "pt1", "pt2" ...
  JVariableArray m_aValueVar;   // numbers, per category
  AcGePoint3d m_ptBase;         // the point the code calls pt0
  int m_nEntity;                // number of the next entity variable
  AcDbObjectIdArray m_aDimStyle;  // position gives the code name "标注N"
  JDimScaleArray m_aDimScale;
  // Point lists declared so far ("arptPLine" ...): each is declared once.
  CStringArray m_aListDeclared;
  // Point texts to their first variable, for the first m_nPointIndexed
  // variables (kept up by the converter; rebuilt when the list shrank).
  std::unordered_map<std::wstring, int> m_pointIndex;
  int m_nPointIndexed = 0;

  CJsCode();
  CJsCode(const CJsCode& other);
  virtual ~CJsCode();
  CJsCode& operator=(const CJsCode& other);
  // Lines, base point, numbers, text styles, layers and dimension scales.
  int operator!=(const CJsCode& other) const;
  int operator==(const CJsCode& other) const { return !(*this != other); }

  void Reset();
  // "id%d" with the entity counter, which then advances.
  CString GetEntVar();
  // The lines into the script's current action (a new one when there is
  // none); layers and text styles the script lacks are added.
  void Add2JScript(JScript& script);
  // "Type name;" the first time in this holder, "name.clear();" after.
  void DeclareList(const CString& type, const CString& name);
};

class PRAVIK_API CAcDb2JsCode {
public:
  virtual ~CAcDb2JsCode() {}

  // Every entity in order, then the header (variables) in front.
  static void AcDb2JScriptCode(CJsCode& code, AcDbObjectIdArray ids);
  // One entity: its variable name, "" when nothing was written.
  static CString AcDb2JScriptCode(CJsCode& code, AcDbObjectId id);
  static CString AcDb2JScriptCode(CJsCode& code, AcDbLine* line);
  static CString AcDb2JScriptCode(CJsCode& code, AcDbCircle* circle);
  static CString AcDb2JScriptCode(CJsCode& code, AcDbArc* arc);
  static CString AcDb2JScriptCode(CJsCode& code, AcDbText* text);
  static CString AcDb2JScriptCode(CJsCode& code, AcDbPoint* point);
  // "-1" when there are no points.
  static CString AcDb2JScriptCode(CJsCode& code, AcDbPolyline* polyline);
  static CString AcDb2JScriptCode(CJsCode& code, AcDbHatch* hatch);
  static CString AcDb2JScriptCode(CJsCode& code, AcDbDimension* dimension);
  // A point as a variable moved from pt0 (new points emit their lines).
  static CString AcDb2JScriptCode(CJsCode& code, AcGePoint3d point);
  // A number of a category (0 Len, 1 Angle, 2 Rad, 3 TxtHeight,
  // 4 TxtFactor) as a variable name, its negation, or a first angle in PI form.
  static CString AcDb2JScriptCode(CJsCode& code, double value, int category);
  static CString AcDbLayer2JScriptCode(CJsCode& code, AcDbObjectId layer);
  static CString AcDbTextStyle2JScriptCode(CJsCode& code, AcDbObjectId style);
  // "标注N"; the first time a style is met its dimTextScale line is emitted.
  static CString AcDbDimStyle2JScriptCode(CJsCode& code, AcDbObjectId style);
  static CString GetJsCodeType(int category);
  static CString GetJsCodeAngle(double radians);
  static CString GetJsCodeValue(double value);
  static CString GetJsCodeValue(double value, int category);
};
