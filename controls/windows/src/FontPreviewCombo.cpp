// The font preview combo and its glyph bitmap, registered with the
// library's resources.
#include "FontPreviewCombo.h"

#include <wndscale.h>
#include <zkimagelist.h>

#include "STDGlobeInfo.h"

namespace {

// Lists fonts in an owner-drawn combo and shows each entry as a glyph followed by its name, a
// sample text or both, as m_previewStyle says. A static object registers the glyph strip while the
// module loads, and OnCreate turns it into the image list. Init fills the entries and stores the
// font type as item data for TrueType faces, which is how DrawItem picks the glyph. MeasureItem
// gathers the widest name and sample in styles 2 and 3; DrawItem uses them to line up the second
// text and OnDropdown to work out a list width.
const COLORREF kMask = RGB(255, 0, 255);
const int kGlyphWidth = 15;
const int kGlyphHeight = 13;
// The drop-down width while entries are drawn.
const int kDrawnDropWidth = 160;

// Glyph pictures: '.' transparent, '#' black, '+' grey, 'b' blue.
const char* const kShxGlyph[kGlyphHeight] = {
    "...............", "......bbb......", ".....b...b.....", "....b.....b....", "....b..........",
    ".....bb........", ".......bb......", ".........b.....", "....b.....b....", ".....b...b.....",
    "......bbb......", "...............", "...............",
};
// As in the table above, each string needs kGlyphWidth characters: RegisterGlyphs reads all 13
// rows of 15 cells without looking for a string's end.
const char* const kTrueTypeGlyph[kGlyphHeight] = {
    "+++++++........", "+++++++........", "...++..........", "...++.#######..", "...++.#######..",
    "...++....##....", "...++....##....", "...++....##....", "..++++...##....", ".........##....",
    ".........##....", "........####...", "...............",
};

// Blue sits in the low byte here, the reverse of COLORREF. FF00FF reads the same in both orders,
// so it still matches kMask, and a character without a case of its own turns transparent.
DWORD GlyphPixel(char c) {
  switch (c) {
    case '#': return 0x000000;
    case '+': return 0x808080;
    case 'b': return 0x000080;
    default: return 0xFF00FF;
  }
}

void RegisterGlyphs(HINSTANCE self) {
  // The two glyphs lie side by side in rows of 30 pixels. For y = 1 and x = 6 the SHX pixel goes
  // to 30 + 6 = 36 and the TrueType one to 36 + 15 = 51.
  DWORD pixels[kGlyphHeight * kGlyphWidth * 2];
  for (int y = 0; y < kGlyphHeight; ++y)
    for (int x = 0; x < kGlyphWidth; ++x) {
      pixels[y * kGlyphWidth * 2 + x] = GlyphPixel(kShxGlyph[y][x]);
      pixels[y * kGlyphWidth * 2 + kGlyphWidth + x] = GlyphPixel(kTrueTypeGlyph[y][x]);
    }
  AfxRegisterBitmap(self, CFontPreviewCombo::IDB_FONT_GLYPHS, kGlyphWidth * 2, kGlyphHeight, pixels);
}

struct GlyphResource {
  // Runs during static initialisation, before ordinary code creates a combo. The glyph tables are
  // constant data, so they are ready whatever the order in which static objects are constructed.
  GlyphResource() { RegisterGlyphs(ZkModuleOf(reinterpret_cast<const void*>(&GlyphPixel))); }
};
const GlyphResource g_glyphResource;

// Returning 1 keeps the enumeration going, also for the faces skipped. The type is stored at the
// index AddString returns, because a sorted combo may not put the new entry last.
int CALLBACK AddTrueTypeFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  CComboBox* combo = reinterpret_cast<CComboBox*>(param);
  const int i = combo->AddString(lf->lfFaceName);
  if (i >= 0) combo->SetItemData(i, type);
  return 1;
}

// An index out of range gives an empty text. The system passes item -1 for an empty field, so the
// check has to come before GetLBText.
CString EntryText(const CComboBox* combo, int i) {
  CString text;
  if (i >= 0 && i < combo->GetCount()) combo->GetLBText(i, text);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFontPreviewCombo, CComboBox)
  ON_WM_CREATE()
  ON_CONTROL_REFLECT(CBN_DROPDOWN, &CFontPreviewCombo::OnDropdown)
END_MESSAGE_MAP()

CFontPreviewCombo::CFontPreviewCombo()
    : m_bBigFontList(0),
      m_bSelIsShx(0),
      m_sampleText(L"abcABC"),
      m_sampleColor(RGB(60, 0, 0)),
      m_previewStyle(2),
      m_previewHeight(15),
      m_widestName(0),
      m_widestSample(0) {}

int CFontPreviewCombo::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CComboBox::OnCreate(lpCreateStruct) == -1) return -1;
  // The glyphs are the library's own, whoever creates the combo.
  const HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(STDGlobeInfo()->m_hCtrlInstance);
  // Cut every kGlyphWidth pixels, the strip gives image 0 for SHX and image 1 for TrueType, the
  // indexes DrawItem relies on.
  ZkImageListOnScreen(m_images, IDB_FONT_GLYPHS, kGlyphWidth, kMask);
  AfxSetResourceHandle(saved);
  return 0;
}

// The flag and the font arrays are read at this moment, so they must be set beforehand, and a
// later change shows after another call.
void CFontPreviewCombo::Init() {
  ResetContent();
  if (m_bBigFontList) {
    for (INT_PTR i = 0; i < m_bigFonts.GetSize(); ++i) AddString(m_bigFonts[i]);
  } else {
    for (INT_PTR i = 0; i < m_shxFonts.GetSize(); ++i) AddString(m_shxFonts[i]);
    CClientDC dc(this);
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesEx(dc.GetSafeHdc(), &lf, &AddTrueTypeFace, reinterpret_cast<LPARAM>(this), 0);
  }
  SetCurSel(0);
}

// Tells whether the text in the field names one of m_shxFonts: 1 if so, 0 if not. It compares the
// text and not the selected index, and the comparison is case-sensitive.
int CFontPreviewCombo::getSelBigFont() {
  CString text;
  GetWindowText(text);
  m_bSelIsShx = 0;
  for (INT_PTR i = 0; i < m_shxFonts.GetSize(); ++i)
    if (m_shxFonts[i] == text) {
      m_bSelIsShx = 1;
      break;
    }
  return m_bSelIsShx;
}

// The preview's height is as at 96 dots an inch, as the glyphs beside it.
BOOL CFontPreviewCombo::CreatePreviewFont(CFont& font, const CString& face) const {
  // A positive height asks for the cell height, not the character height. A face that isn't
  // installed doesn't make this fail; GDI substitutes another one when the font is selected.
  return font.CreateFont(ZkScreenFromLogical(m_previewHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

void CFontPreviewCombo::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
  const CString name = EntryText(this, static_cast<int>(lpMIS->itemID));
  CFont font;
  if (!CreatePreviewFont(font, name)) return;
  LOGFONT lf{};
  font.GetLogFont(&lf);
  // The sign of lfHeight only tells cell from character height, so the magnitude counts. A preview
  // height of 15 at 96 dots an inch gives a row of 17 pixels.
  lpMIS->itemHeight = static_cast<UINT>((lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight) + 2);
  if (m_previewStyle != 2 && m_previewStyle != 3) {
    m_widestName = 0;
    m_widestSample = 0;
    return;
  }
  CClientDC dc(this);
  CFont* old = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
  const int nameWidth = dc.GetTextExtent(name).cx;
  dc.SelectObject(&font);
  const int sampleWidth = dc.GetTextExtent(m_sampleText).cx;
  dc.SelectObject(old);
  if (nameWidth > m_widestName) m_widestName = nameWidth;
  if (sampleWidth > m_widestSample) m_widestSample = sampleWidth;
}

void CFontPreviewCombo::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  SetDroppedWidth(ZkScreenFromLogical(kDrawnDropWidth));
  CDC* dc = CDC::FromHandle(lpDIS->hDC);
  CRect rc(lpDIS->rcItem);
  if ((lpDIS->itemState & (ODS_FOCUS | ODS_NOFOCUSRECT)) == ODS_FOCUS) dc->DrawFocusRect(&rc);
  // Item -1 means there is no entry to read, so drawing ends before the DC state is saved.
  if (static_cast<int>(lpDIS->itemID) == -1) return;
  const int saved = dc->SaveDC();
  COLORREF sampleColor = m_sampleColor;
  if (lpDIS->itemState & ODS_SELECTED) {
    dc->FillSolidRect(&rc, GetSysColor(COLOR_HIGHLIGHT));
    dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    sampleColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    dc->FillSolidRect(&rc, dc->GetBkColor());
  }
  dc->SetBkMode(TRANSPARENT);
  const bool trueType = (lpDIS->itemData & TRUETYPE_FONTTYPE) != 0;
  if (m_images.GetSafeHandle()) m_images.Draw(dc, trueType ? 1 : 0, rc.TopLeft(), ILD_TRANSPARENT);

  // The glyph is already drawn, so these shifts move the texts alone. At 96 dots an inch the first
  // text starts 8 + 10 = 18 pixels in, 3 beyond the glyph.
  rc.left += ZkScreenFromLogical(8);
  rc.top -= ZkScreenFromLogical(3);
  const int gap = ZkScreenFromLogical(10);
  const bool inField = (lpDIS->itemState & ODS_COMBOBOXEDIT) != 0;
  const CString name = EntryText(this, static_cast<int>(lpDIS->itemID));
  CFont preview;
  // Style 1 draws with the control's own font and so goes on without a preview font. The early
  // exit has to restore the DC just as the normal end does.
  if (m_previewStyle != 1 && !CreatePreviewFont(preview, name)) {
    dc->RestoreDC(saved);
    return;
  }
  CFont* controlFont = GetFont();
  // Draws a text vertically centred in the rectangle; its width.
  auto put = [&](CFont* font, const CString& text, int x, COLORREF* color) {
    // A control without a font of its own gives a null pointer here, and the text then uses
    // whatever font the DC holds.
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    const CSize size = dc->GetTextExtent(text);
    COLORREF oldColor = 0;
    if (color) oldColor = dc->SetTextColor(*color);
    dc->TextOut(x, rc.top + (rc.Height() - size.cy) / 2, text);
    if (color) dc->SetTextColor(oldColor);
    if (old) dc->SelectObject(old);
    return size.cx;
  };
  switch (m_previewStyle) {
    case 0:
      put(&preview, name, rc.left + gap, nullptr);
      break;
    case 1:
      put(controlFont, name, rc.left + gap, nullptr);
      break;
    case 2: {
      const int nameWidth = put(controlFont, name, rc.left + gap, nullptr);
      // In the list the second text starts at a common column; in the field it follows its own
      // name. With a name 40 wide, a widest name of 90 and a gap of 10, it starts at rc.left + 110
      // in the list and rc.left + 60 in the field.
      put(&preview, m_sampleText, rc.left + (inField ? nameWidth : m_widestName) + 2 * gap, &sampleColor);
      break;
    }
    case 3: {
      const int sampleWidth = put(&preview, m_sampleText, rc.left + gap, &sampleColor);
      put(controlFont, name, rc.left + (inField ? sampleWidth : m_widestSample) + 2 * gap, nullptr);
      break;
    }
    case 4:
      put(&preview, m_sampleText, rc.left + gap, &sampleColor);
      break;
    default:
      break;
  }
  dc->RestoreDC(saved);
}

void CFontPreviewCombo::OnDropdown() {
  int width = GetSystemMetrics(SM_CXVSCROLL) + ZkScreenFromLogical(kGlyphWidth);
  switch (m_previewStyle) {
    case 0: case 1: width += m_widestName; break;
    // The measured widths are already screen pixels, so the fixed parts alone are scaled. At 96
    // dots an inch this allows 15 + 20 = 35 pixels besides both texts, while DrawItem uses 8 + 20
    // = 28.
    case 2: case 3: width += m_widestName + m_widestSample + ZkScreenFromLogical(20); break;
    case 4: width += m_widestSample; break;
    default: break;
  }
  SetDroppedWidth(width);
}
