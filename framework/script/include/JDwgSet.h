#pragma once
// CJDwgSet: drawing defaults and the drawing styles to use for a symbol. A
// system style bound (logic mode 1) to a user style takes the user style's
// look when the user list holds it.
#include "CorvasetExport.h"
#include "JSysVar.h"
#include "JStyle.h"

class CORVASET_API CJDwgSet : public CJSysVar {
 public:
  CJDwgSet() {}
  CJDwgSet(const CJDwgSet&) : CJSysVar() {}
  CJDwgSet& operator=(const CJDwgSet&) { return *this; }
  virtual ~CJDwgSet() {}

  static CString GetSettingFile();  // the configuration file
  // "DWG_D_LINE_WIDTH" / "DWG_N_DEC_PLACES" of "FKEY_BASE_CFG"; 0.5 and -1.
  static double GetLineWidth();
  static int GetDecPlaces();
  static JLayer GetLayerParam(CString symbol);
  static JFont GetTextParam(CString symbol);  // made valid
  static JDimStyle GetDimStyleParam(CString name);  // the system style, any name
  static JLayerArray GetNoLogicLayer(JLayerArray& layers);
  static JFontArray GetNoLogicFont(JFontArray& fonts);
};
