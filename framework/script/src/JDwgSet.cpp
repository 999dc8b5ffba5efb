/*
 * Loads the layer, font and dimension settings once, on first use, and answers lookups by symbol.
 * A system style may be bound to a user style, which then replaces it in the answer. The binding
 * decides page by page whether a list comes from the bound file or from the ordinary configuration
 * file. The list of system font faces is put off until SysFonts is called.
 */
#include "JDwgSet.h"

#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "WndOpr.h"

namespace {

const wchar_t* const kBaseSection = L"FKEY_BASE_CFG";

// The user style a bound system style stands for, when the user list has it.
template <class Style, class Array>
const Style* BoundUserStyle(const Style& style, const Array& users) {
  // Only a logic value of 1 marks a binding. Null tells the caller to keep the style itself. The
  // pointer leads into `users` and holds only while that array is unchanged.
  if (style.m_nLogic != 1) return nullptr;
  const int i = users.FindStyleBySymbol(style.m_sLogic);
  if (i < 0) return nullptr;
  return &users.GetData()[i];
}

template <class Array>
Array NoLogic(const Array& given, const Array& users) {
  // Keeps the order and number of styles and leaves the given array untouched.
  Array out;
  for (INT_PTR i = 0; i < given.GetSize(); i++) {
    const auto* user = BoundUserStyle(given[i], users);
    out.Add(user ? *user : given[i]);
  }
  return out;
}

}  // namespace

void CFrameGlobeInfo::InitDwgSetting() {
  if (m_bDwgSetInit) return;
  CSTDGlobeInfo* base = STDGlobeInfo();
  // Listing the faces loads every one of them: done when first asked.
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) m_bSysFontsOwed = 1;
  const CString cfg = base->GetCfgsFile();
  const CString defaults = base->GetDefaultCfgsFile();
  m_arrDefLayer.SaveAllData(L"FKEY_LAYER_SYSTEM", L"", defaults);
  m_arrDefFont.SaveAllData(L"FKEY_FONT_SYSTEM", L"", defaults);
  // Must be set before the loading below: GetTextParam at the end calls InitDwgSetting again, and
  // without the flag the two would call each other endlessly.
  m_bDwgSetInit = 1;

  m_OptionBinding.LoadDataToINI(L"FRAMEOPTIONS", L"SYS", GetSettFile());
  m_OptionBinding.m_sSystemFile = cfg;
  m_OptionBinding.m_sDefaultFile = defaults;
  auto source = [&](const wchar_t* page) {
    return m_OptionBinding.IsOpsBinding(page) ? m_OptionBinding.m_sBindingFile : cfg;
  };

  m_arrUserLayer.LoadAllData(L"FKEY_LAYER_USER", L"", source(L"用户图层"));
  JLayerArray storedLayers;
  storedLayers.LoadAllData(L"FKEY_LAYER_SYSTEM", L"", source(L"系统图层"));
  m_arrSysLayer.SetValue(storedLayers);
  m_arrUserFont.LoadAllData(L"FKEY_FONT_USER", L"", source(L"用户文字样式"));
  JFontArray storedFonts;
  storedFonts.LoadAllData(L"FKEY_FONT_SYSTEM", L"", source(L"系统文字样式"));
  m_arrSysFont.SetValue(storedFonts);
  m_SysDimStyle.LoadAllData(L"FKEY_DIMSTYLE_SYSTEM", source(L"标注样式"));

  // Needs both font lists, so it comes last; the dimension text height follows the font for this
  // symbol, or the user font bound to it.
  m_SysDimStyle.m_dTextHeight = CJDwgSet::GetTextParam(L"尺寸标注").m_dHeight;
}

const CStringArray& CFrameGlobeInfo::SysFonts() {
  CStringArray& faces = STDGlobeInfo()->m_arsSysFont;
  if (!m_bSysFontsOwed) return faces;
  // Cleared before listing, so the costly listing is tried once.
  m_bSysFontsOwed = 0;
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
    CDC* dc = main->GetDC();
    CWndOpr::GetAllFont(dc, faces);
    main->ReleaseDC(dc);
  } else {
    // The window that was there at set-up has gone: the faces are the same.
    CDC dc;
    if (dc.CreateCompatibleDC(nullptr)) CWndOpr::GetAllFont(&dc, faces);
  }
  return faces;
}

CString CJDwgSet::GetSettingFile() { return STDGlobeInfo()->GetCfgsFile(); }

double CJDwgSet::GetLineWidth() {
  // 0.5 applies when the setting is missing; GetDecPlaces likewise falls back to -1.
  CDataFile file(GetSettingFile());
  return file.GetData(kBaseSection, L"DWG_D_LINE_WIDTH", 0.5);
}

int CJDwgSet::GetDecPlaces() {
  CDataFile file(GetSettingFile());
  return file.GetData(kBaseSection, L"DWG_N_DEC_PLACES", -1);
}

JLayer CJDwgSet::GetLayerParam(CString symbol) {
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  frame->InitDwgSetting();
  const JLayer layer = frame->m_arrSysLayer.GetStyleBySymbol(symbol);
  const JLayer* user = BoundUserStyle(layer, frame->m_arrUserLayer);
  return user ? *user : layer;
}

JFont CJDwgSet::GetTextParam(CString symbol) {
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  frame->InitDwgSetting();
  const JFont font = frame->m_arrSysFont.GetStyleBySymbol(symbol);
  const JFont* user = BoundUserStyle(font, frame->m_arrUserFont);
  JFont answer = user ? *user : font;
  // Works on the copy, so the stored font lists keep their values.
  answer.ValidData();
  return answer;
}

JDimStyle CJDwgSet::GetDimStyleParam(CString) { return FrameGlobeInfo()->m_SysDimStyle; }

JLayerArray CJDwgSet::GetNoLogicLayer(JLayerArray& layers) {
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  frame->InitDwgSetting();
  return NoLogic(layers, frame->m_arrUserLayer);
}

JFontArray CJDwgSet::GetNoLogicFont(JFontArray& fonts) {
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  frame->InitDwgSetting();
  return NoLogic(fonts, frame->m_arrUserFont);
}
