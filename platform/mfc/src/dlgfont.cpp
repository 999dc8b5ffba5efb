// The font and colour dialogs: the starting choice goes to the answerer as
// fields of a prompt (kind Other, field "template" "fontdialog" or
// "colordialog"), the answer's text changes it.
#include "afxdlgs.h"

#include <cwchar>
#include <string>
#include <zkwin.h>

IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

namespace zk_dlgfont {

int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

std::wstring ColorText(COLORREF c) {
  return std::to_wstring(GetRValue(c)) + L"," + std::to_wstring(GetGValue(c)) + L"," + std::to_wstring(GetBValue(c));
}

// "r,g,b" with each part 0..255; FALSE for anything else.
BOOL ParseColor(const std::wstring& s, COLORREF* out) {
  int r = -1, g = -1, b = -1;
  wchar_t tail = 0;
  if (swscanf(s.c_str(), L"%d,%d,%d%lc", &r, &g, &b, &tail) != 3) return FALSE;
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return FALSE;
  *out = RGB(r, g, b);
  return TRUE;
}

// A whole number within [lo, hi]; FALSE otherwise.
BOOL ParseInt(const std::wstring& s, long lo, long hi, long* out) {
  if (s.empty() || s.size() > 9) return FALSE;
  wchar_t* end = nullptr;
  long v = wcstol(s.c_str(), &end, 10);
  if (!end || *end || v < lo || v > hi) return FALSE;
  *out = v;
  return TRUE;
}

CWnd* Owner(CWnd* parent) { return CWnd::GetSafeOwner(parent, nullptr); }

}  // namespace zk_dlgfont

CFontDialog::CFontDialog(LPLOGFONT lplf, DWORD flags, CDC*, CWnd* parent) : CCommonDialog(parent) {
  memset(&m_cf, 0, sizeof m_cf);
  memset(&m_lf, 0, sizeof m_lf);
  m_szStyleName[0] = 0;
  m_cf.lStructSize = sizeof m_cf;
  m_cf.Flags = flags | CF_ENABLEHOOK;
  m_cf.lpLogFont = &m_lf;
  m_cf.lpszStyle = m_szStyleName;
  if (lplf) {
    m_lf = *lplf;
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
}

CFontDialog::CFontDialog(const CHARFORMAT& cf, DWORD flags, CDC* dc, CWnd* parent) : CFontDialog(nullptr, flags, dc, parent) {
  if (cf.dwMask & CFM_FACE) wcsncpy(m_lf.lfFaceName, cf.szFaceName, LF_FACESIZE - 1);
  if (cf.dwMask & CFM_SIZE) m_lf.lfHeight = -(LONG)(cf.yHeight * zk_dlgfont::ScreenDpi() / 1440);
  if (cf.dwMask & CFM_BOLD) m_lf.lfWeight = (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  if (cf.dwMask & CFM_ITALIC) m_lf.lfItalic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
  if (cf.dwMask & CFM_UNDERLINE) m_lf.lfUnderline = (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
  if (cf.dwMask & CFM_STRIKEOUT) m_lf.lfStrikeOut = (cf.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
  if (cf.dwMask & CFM_CHARSET) m_lf.lfCharSet = cf.bCharSet;
  if (cf.dwMask & CFM_COLOR) m_cf.rgbColors = cf.crTextColor;
  m_cf.Flags |= CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
}

INT_PTR CFontDialog::DoModal() {
  using namespace zk_dlgfont;
  int dpi = ScreenDpi();
  LOGFONT lf = (m_cf.Flags & CF_INITTOLOGFONTSTRUCT) && m_cf.lpLogFont ? *m_cf.lpLogFont : LOGFONT{};
  if (!lf.lfFaceName[0]) wcscpy(lf.lfFaceName, L"宋体");
  long size = lf.lfHeight ? (long)MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 720, dpi) : 90;
  BOOL effects = (m_cf.Flags & CF_EFFECTS) != 0;
  ZkPrompt p;
  p.kind = ZkPromptKind::Other;
  p.fields[L"template"] = L"fontdialog";
  CWnd* owner = Owner(m_pParentWnd);
  p.owner = owner ? owner->m_hWnd : m_cf.hwndOwner;
  p.caption = L"字体";
  p.fields[L"face"] = lf.lfFaceName;
  p.fields[L"size"] = std::to_wstring(size);
  p.fields[L"bold"] = lf.lfWeight >= FW_BOLD ? L"1" : L"0";
  p.fields[L"italic"] = lf.lfItalic ? L"1" : L"0";
  if (effects) {
    p.fields[L"underline"] = lf.lfUnderline ? L"1" : L"0";
    p.fields[L"strikeout"] = lf.lfStrikeOut ? L"1" : L"0";
    p.fields[L"color"] = ColorText(m_cf.rgbColors);
  }
  p.choices = {IDOK, IDCANCEL};
  p.defaultId = IDOK;
  ZkAnswer a = ZkAsk(p);
  if (a.id != IDOK) return IDCANCEL;
  // the answer changes the fields it names; a value no dialog offers leaves the field
  std::wstring t = a.text;
  size_t from = 0;
  while (from <= t.size()) {
    size_t end = t.find(L';', from);
    if (end == std::wstring::npos) end = t.size();
    std::wstring part = t.substr(from, end - from);
    from = end + 1;
    size_t eq = part.find(L'=');
    if (eq == std::wstring::npos) continue;
    std::wstring key = part.substr(0, eq), val = part.substr(eq + 1);
    long v = 0;
    if (key == L"face" && !val.empty() && val.size() < LF_FACESIZE) p.fields[key] = val;
    else if (key == L"size" && ParseInt(val, 10, yHeightCharPtsMost * 10, &v)) p.fields[key] = val;
    else if ((key == L"bold" || key == L"italic" || (effects && (key == L"underline" || key == L"strikeout"))) &&
             ParseInt(val, 0, 1, &v))
      p.fields[key] = val;
    else if (effects && key == L"color" && ParseColor(val, &m_cf.rgbColors)) p.fields[key] = val;
  }
  memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  wcsncpy(lf.lfFaceName, p.fields[L"face"].c_str(), LF_FACESIZE - 1);
  long pts = 90;
  ParseInt(p.fields[L"size"], 10, yHeightCharPtsMost * 10, &pts);
  lf.lfHeight = -MulDiv((int)pts, dpi, 720);
  lf.lfWidth = 0;
  lf.lfWeight = p.fields[L"bold"] == L"1" ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = p.fields[L"italic"] == L"1";
  lf.lfUnderline = effects && p.fields[L"underline"] == L"1";
  lf.lfStrikeOut = effects && p.fields[L"strikeout"] == L"1";
  m_lf = lf;
  if (m_cf.lpLogFont && m_cf.lpLogFont != &m_lf) *m_cf.lpLogFont = lf;
  m_cf.iPointSize = (INT)pts;
  return IDOK;
}

void CFontDialog::GetCurrentFont(LPLOGFONT lplf) {
  if (lplf) *lplf = m_lf;
}
CString CFontDialog::GetFaceName() const { return m_lf.lfFaceName; }
CString CFontDialog::GetStyleName() const {
  if (IsBold() && IsItalic()) return L"Bold Italic";
  return IsBold() ? L"Bold" : IsItalic() ? L"Italic" : L"Regular";
}
int CFontDialog::GetSize() const { return m_cf.iPointSize; }
COLORREF CFontDialog::GetColor() const { return m_cf.rgbColors; }
int CFontDialog::GetWeight() const { return (int)m_lf.lfWeight; }
BOOL CFontDialog::IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
BOOL CFontDialog::IsUnderline() const { return m_lf.lfUnderline != 0; }
BOOL CFontDialog::IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
BOOL CFontDialog::IsItalic() const { return m_lf.lfItalic != 0; }

void CFontDialog::GetCharFormat(CHARFORMAT& cf) const {
  cf.cbSize = sizeof(CHARFORMAT);
  cf.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_CHARSET;
  cf.dwEffects = 0;
  if (IsBold()) cf.dwEffects |= CFE_BOLD;
  if (IsItalic()) cf.dwEffects |= CFE_ITALIC;
  if (m_cf.Flags & CF_EFFECTS) {
    cf.dwMask |= CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR;
    if (IsUnderline()) cf.dwEffects |= CFE_UNDERLINE;
    if (IsStrikeOut()) cf.dwEffects |= CFE_STRIKEOUT;
    cf.crTextColor = m_cf.rgbColors;
  }
  cf.yHeight = m_cf.iPointSize * 2;  // tenths of a point to twips
  cf.bCharSet = m_lf.lfCharSet;
  cf.bPitchAndFamily = m_lf.lfPitchAndFamily;
  wcsncpy(cf.szFaceName, m_lf.lfFaceName, LF_FACESIZE - 1);
  cf.szFaceName[LF_FACESIZE - 1] = 0;
}

CColorDialog::CColorDialog(COLORREF init, DWORD flags, CWnd* parent) : CCommonDialog(parent) {
  memset(&m_cc, 0, sizeof m_cc);
  m_cc.lStructSize = sizeof m_cc;
  m_cc.lpCustColors = GetSavedCustomColors();
  m_cc.Flags = flags;
  m_cc.rgbResult = init;
  if (init) m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal() {
  using namespace zk_dlgfont;
  ZkPrompt p;
  p.kind = ZkPromptKind::Other;
  p.fields[L"template"] = L"colordialog";
  CWnd* owner = Owner(m_pParentWnd);
  p.owner = owner ? owner->m_hWnd : m_cc.hwndOwner;
  p.caption = L"颜色";
  p.fields[L"color"] = ColorText((m_cc.Flags & CC_RGBINIT) ? m_cc.rgbResult : 0);
  p.choices = {IDOK, IDCANCEL};
  p.defaultId = IDOK;
  ZkAnswer a = ZkAsk(p);
  if (a.id != IDOK) return IDCANCEL;
  COLORREF c = 0;
  if (a.text.empty() || !ParseColor(a.text, &c)) ParseColor(p.fields[L"color"], &c);
  m_cc.rgbResult = c;
  return IDOK;
}

COLORREF CColorDialog::GetColor() const { return m_cc.rgbResult; }
void CColorDialog::SetCurrentColor(COLORREF c) {
  m_cc.rgbResult = c;
  m_cc.Flags |= CC_RGBINIT;
}
COLORREF* PASCAL CColorDialog::GetSavedCustomColors() {
  static COLORREF custom[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  return custom;
}
