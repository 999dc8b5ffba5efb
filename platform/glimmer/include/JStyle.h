#pragma once
// Text styles, layers, dimension styles and scales, Excel sizes.
#include "JGeometry.h"

// A text style. m_sDesc is the item name by which arrays find it.
class GLIMMER_API JFont {
public:
  CString m_sDesc;        // item name (meaning), the lookup symbol
  CString m_sStyleName;   // text style name
  CString m_sFontFile;    // SHX file ("x.shx") or TrueType face
  CString m_sBigFont;     // big-font file
  double m_dHeight;
  double m_dWidthFactor;
  int m_nLogic;           // 0 own values, 1 bound to m_sLogic's entry, 2 follows the current style
  CString m_sLogic;       // logic target (symbol of the entry it is bound to)

  JFont() { Reset(); }
  JFont(const CString& desc, const CString& style, const CString& font, double height,
        double widthFactor);
  void Reset();
  bool operator==(const JFont& o) const;
  bool operator!=(const JFont& o) const { return !(*this == o); }
  // Readies the style for use: blank names get defaults, a width factor or
  // height out of range becomes 1 / 3.
  void ValidData();
  int IsShxFont() const;
  int ESerialize(CArchive& ar);
};

class GLIMMER_API JLayer {
public:
  CString m_sDesc;           // key text (meaning), the lookup symbol
  CString m_sName;           // layer name
  int m_nColor;              // colour index
  CString m_sLineType;       // line-type name
  CString m_sLineTypeDesc;   // line-type description
  CString m_sLineTypeFile;   // line-type file
  int m_nLogic;              // 0 custom, 1 bound to m_sLogic's entry, 2 follows the current layer
  CString m_sLogic;          // logic target

  JLayer() { Reset(); }
  JLayer(const CString& desc, const CString& name, int color = 7,
         const CString& lineType = L"Continuous");
  void Reset();
  bool operator==(const JLayer& o) const;
  bool operator!=(const JLayer& o) const { return !(*this == o); }
  int ESerialize(CArchive& ar);
};

// A drawing scale: a symbol, the dimension-style name and three factors
// (f2 multiplies paper sizes; DIMLFAC is f1 / f2 / f3).
class GLIMMER_API JDimScale {
public:
  CString m_sSymbol;
  CString m_sDimStyle;
  double m_dF1, m_dF2, m_dF3;

  JDimScale() { Reset(); }
  JDimScale(const CString& symbol, const CString& style, double f1, double f2, double f3)
      : m_sSymbol(symbol), m_sDimStyle(style), m_dF1(f1), m_dF2(f2), m_dF3(f3) {}
  void Reset();
  bool operator==(const JDimScale& o) const;
  bool operator!=(const JDimScale& o) const { return !(*this == o); }
  int ESerialize(CArchive& ar);
};

// Settings sections (LoadAllData/SaveAllData) use the Win32 profile
// functions; see FORMATS.md for the keys.
class GLIMMER_API JFontArray : public CArray<JFont, const JFont&> {
public:
  JFontArray() {}
  JFontArray(const JFontArray& s) { Copy(s); }
  JFontArray& operator=(const JFontArray& s) { if (this != &s) Copy(s); return *this; }
  bool operator==(const JFontArray& o) const;
  bool operator!=(const JFontArray& o) const { return !(*this == o); }
  int FindStyleBySymbol(const CString& symbol) const;
  JFont GetStyleBySymbol(const CString& symbol) const;  // default style when absent
  int SetValue(const JFont& font);  // replaces the entry of the same symbol or appends; index
  // Takes over stored looks: every entry whose symbol the stored list has
  // gets the stored values; entries the stored list lacks stay, and stored
  // entries of symbols not here are not added. The number taken over.
  int SetValue(const JFontArray& stored);
  int LoadAllData(const CString& section, const CString& keyPrefix, const CString& file);
  int SaveAllData(const CString& section, const CString& keyPrefix, const CString& file) const;
  int ESerialize(CArchive& ar);
};

class GLIMMER_API JLayerArray : public CArray<JLayer, const JLayer&> {
public:
  JLayerArray() {}
  JLayerArray(const JLayerArray& s) { Copy(s); }
  JLayerArray& operator=(const JLayerArray& s) { if (this != &s) Copy(s); return *this; }
  bool operator==(const JLayerArray& o) const;
  bool operator!=(const JLayerArray& o) const { return !(*this == o); }
  int FindStyleBySymbol(const CString& symbol) const;
  JLayer GetStyleBySymbol(const CString& symbol) const;
  int FindByName(const CString& name) const;  // by layer name, no case
  int SetValue(const JLayer& layer);
  int SetValue(const JLayerArray& stored);  // as JFontArray::SetValue(list)
  int LoadAllData(const CString& section, const CString& keyPrefix, const CString& file);
  int SaveAllData(const CString& section, const CString& keyPrefix, const CString& file) const;
  int ESerialize(CArchive& ar);
};

class GLIMMER_API JDimScaleArray : public CArray<JDimScale, const JDimScale&> {
public:
  JDimScaleArray() {}
  JDimScaleArray(const JDimScaleArray& s) { Copy(s); }
  JDimScaleArray& operator=(const JDimScaleArray& s) { if (this != &s) Copy(s); return *this; }
  bool operator==(const JDimScaleArray& o) const;
  bool operator!=(const JDimScaleArray& o) const { return !(*this == o); }
  int FindStyleBySymbol(const CString& symbol) const;
  JDimScale GetStyleBySymbol(const CString& symbol) const;  // Reset value when absent
  int LoadAllData(const CString& section, const CString& keyPrefix, const CString& file);
  int SaveAllData(const CString& section, const CString& keyPrefix, const CString& file) const;
  int ESerialize(CArchive& ar);
};

// Dimension-style values (paper sizes, multiplied by a scale when used).
class GLIMMER_API JDimStyle {
public:
  CString m_sName;          // base name
  int m_nTextColor;         // DIMCLRT
  double m_dTextHeight;     // DIMTXT
  CString m_sArrowBlock;    // DIMBLK ("" closed filled)
  double m_dArrowSize;      // DIMASZ
  double m_dTickSize;       // DIMTSZ
  double m_dDimLineExt;     // DIMDLE
  double m_dExtLineExt;     // DIMEXE
  double m_dTextVertPos;    // DIMTVP
  double m_dExtLineOffset;  // DIMEXO
  double m_dTextGap;        // DIMGAP
  int m_nDec;               // DIMDEC
  int m_nAngDec;            // DIMADEC
  int m_nTofl;              // DIMTOFL
  int m_nSoxd;              // DIMSOXD
  int m_nTih;               // DIMTIH
  int m_nToh;               // DIMTOH
  int m_nTix;               // DIMTIX
  int m_nJust;              // DIMJUST
  int m_nAtFit;             // DIMATFIT
  int m_nTMove;             // DIMTMOVE
  int m_nZin;               // DIMZIN
  int m_nTad;               // DIMTAD
  int m_nScaleSuffix;       // 1: the name carries drawing and plot scale
  int m_nUnitSuffix;        // 1: the name carries the unit ratio

  JDimStyle() { Reset(); }
  void Reset();  // ISO-like metric defaults
  bool operator==(const JDimStyle& o) const;
  bool operator!=(const JDimStyle& o) const { return !(*this == o); }
  // "<name>", then "_<f1>_<f2>" (drawing and plot scale) when the scale
  // suffix is on and "_<f3>" (unit ratio) when the unit suffix is on, with
  // trimmed numbers.
  CString GetDimStyleName(double f1, double f2, double f3) const;
  // Arrow kinds 0..19 (AutoCAD's order). mode 0: display name of kind
  // index, or with index -1 of the block name given in text ("" the style's
  // own). mode 1: block name of the display name in text.
  static CString GetArrowBlockInfo(const CString& text, int mode, int index);
  CString GetArrowBlockInfo(int mode = 0) const { return GetArrowBlockInfo(m_sArrowBlock, mode, -1); }
  int LoadAllData(const CString& section, const CString& file);
  int SaveAllData(const CString& section, const CString& file) const;
  int ESerialize(CArchive& ar);
};

// Excel exchange sizes.
class GLIMMER_API CExcelSetup {
public:
  int nFixedSize;       // nonzero: fixed row height and text height
  int nRowHeight;       // fixed row height, drawing units
  double dScale;        // points per drawing unit
  double dTextHeight;   // fixed text height, drawing units

  CExcelSetup() { Reset(); }
  void Reset() { nFixedSize = 0; nRowHeight = 10; dScale = 4.0; dTextHeight = 3.0; }
  bool operator==(const CExcelSetup& o) const;
  // Row height in drawing units of a row nPoints high.
  double GetJHeight(double rowPoints) const;
  // Column width in drawing units: Excel gives widths in characters, which
  // the row height of the sheet turns into points (a character cell is 0.6
  // of a standard 13.5 point row... see FORMATS.md).
  double GetJWidth(double widthPoints, double rowPoints) const;
  int LoadAllData(const CString& section, const CString& file);
  int SaveAllData(const CString& section, const CString& file) const;
};

class GLIMMER_API JOfficeSet {
public:
  // The current Excel settings: set by SetExcelSetup or loaded from a file.
  static CExcelSetup GetExcelSetup();
  static void SetExcelSetup(const CExcelSetup& s);
  // Excel's alignment constants to ours (0 left/top, 1 centre/middle, 2 right/bottom).
  static int GetJHAlign(int excelAlign);
  static int GetJVAlign(int excelAlign);
};
