// The font and colour dialogs: the starting choice goes to the answerer as
// fields of a prompt (kind Other, field "template" "fontdialog" or
// "colordialog"), the answer's text changes it.
#include "afxdlgs.h"

#include <cwchar>
#include <string>
#include <zkwin.h>
#include <zktext.h>

// Offers a font or colour choice as a prompt and stores what comes back. Each DoModal writes the
// starting choice into text fields, gets an answer from a screen dialog or from ZkAsk, and parses
// both kinds of answer with the same code. Sizes travel in tenths of a point and colours as
// decimal "r,g,b". Accepted values land in m_lf and m_cf or in m_cc, which the getters read, so
// results are meaningful after DoModal has returned IDOK. A part of an answer that does not parse
// leaves the starting value in force.
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

namespace zk_dlgfont {

// Returns a positive number even without a screen DC, because DoModal divides by it when it turns
// pixels into points.
int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// The form ParseColor reads back. Red is the low byte of a COLORREF, so 0x0000FF becomes
// "255,0,0".
std::wstring ColorText(COLORREF c) {
  return std::to_wstring(GetRValue(c)) + L"," + std::to_wstring(GetGValue(c)) + L"," + std::to_wstring(GetBValue(c));
}

// "r,g,b" with each part 0..255; FALSE for anything else.
BOOL ParseColor(const std::wstring& s, COLORREF* out) {
  int r = -1, g = -1, b = -1;
  wchar_t tail = 0;
  // The final %lc detects trailing text: "1,2,3x" converts four items and is refused, "1,2"
  // converts two and is refused as well. Exactly three means the string ended after the blue part.
  if (swscanf(s.c_str(), L"%d,%d,%d%lc", &r, &g, &b, &tail) != 3) return FALSE;
  // The range is tested before *out is written, so a refused string leaves the caller's colour as
  // it was. CFontDialog::DoModal relies on this when it passes m_cf.rgbColors directly.
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return FALSE;
  *out = RGB(r, g, b);
  return TRUE;
}

// A whole number within [lo, hi]; FALSE otherwise.
BOOL ParseInt(const std::wstring& s, long lo, long hi, long* out) {
  // Nine characters at most keep the value at or below 999999999, which fits a 32-bit long, so
  // wcstol cannot overflow.
  if (s.empty() || s.size() > 9) return FALSE;
  wchar_t* end = nullptr;
  long v = wcstol(s.c_str(), &end, 10);
  // A character left at end means the text was not wholly a number, as in "12a". As in ParseColor,
  // *out stays untouched on failure.
  if (!end || *end || v < lo || v > hi) return FALSE;
  *out = v;
  return TRUE;
}

CWnd* Owner(CWnd* parent) { return CWnd::GetSafeOwner(parent, nullptr); }

// Whether the user answers on screen (no answerer is installed).
bool UserOnScreen() { return ZkOnScreen() && !ZkAnswererInstalled(); }

enum : int { kCmbFace = 0x470, kEdtSize = 0x472, kChxBold = 0x410, kChxItalic, kChxUnderline, kChxStrikeout,
             kEdtRed = 0x2c2, kEdtGreen, kEdtBlue, kLstCustom = 0x2d0, kBtnAddCustom = 0x2c8 };

// The font dialog the user answers on screen: the TrueType and SHX faces
// the text layer knows, the size in points, bold, italic and the effects; its answer is the
// answerer's ("face=…;size=…;bold=…").
class CScreenFontDlg : public CDialog {
 public:
  // Keeps a reference to the prompt, so p must outlive the dialog; DoModal holds both on its
  // stack. The template is a member so that the address given to InitModalIndirect stays valid as
  // long as the dialog object does.
  CScreenFontDlg(const ZkPrompt& p, bool effects, CWnd* parent) : m_p(p), m_effects(effects) {
    m_t = ZkDlgTemplate(0, p.caption.c_str(), 0, 0, 230, 120);
    m_t.LText(L"字体(&F):", -1, 7, 7, 100, 8);
    m_t.ComboBox(kCmbFace, 7, 18, 140, 120, CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT | WS_VSCROLL);
    m_t.LText(L"大小(&S):", -1, 155, 7, 60, 8);
    m_t.EditText(kEdtSize, 155, 18, 68, 12);
    m_t.AutoCheckBox(L"粗体(&B)", kChxBold, 7, 40, 60, 10);
    m_t.AutoCheckBox(L"斜体(&I)", kChxItalic, 75, 40, 60, 10);
    // These two boxes exist only with effects, so OnInitDialog and OnOK test m_effects before they
    // touch them.
    if (effects) {
      m_t.AutoCheckBox(L"下划线(&U)", kChxUnderline, 7, 56, 60, 10);
      m_t.AutoCheckBox(L"删除线(&K)", kChxStrikeout, 75, 56, 60, 10);
    }
    m_t.DefPushButton(L"确定", IDOK, 116, 99, 50, 14);
    m_t.PushButton(L"取消", IDCANCEL, 173, 99, 50, 14);
    InitModalIndirect(&m_t, parent);
  }
  // Stays empty until OnOK has accepted the input; DoModal reads it after the dialog closes.
  std::wstring m_answer;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    auto* box = (CComboBox*)GetDlgItem(kCmbFace);
    // Both face lists go into one combo box; CBS_SORT merges them by name.
    for (const std::wstring& f : zktext::ListFaces()) box->AddString(f.c_str());
    for (const zktext::ShxFace& f : zktext::ListShxFaces()) box->AddString(f.name.c_str());
    // The box is CBS_DROPDOWN with an edit part, so a starting face that is in neither list is
    // still shown.
    SetDlgItemText(kCmbFace, Field(L"face").c_str());
    // The field holds tenths of a point. %g drops needless zeros: 105 is shown as "10.5" and 90 as
    // "9".
    long tenths = _wtol(Field(L"size").c_str());
    wchar_t t[32];
    swprintf(t, 32, L"%g", tenths / 10.0);
    SetDlgItemText(kEdtSize, t);
    CheckDlgButton(kChxBold, Field(L"bold") == L"1");
    CheckDlgButton(kChxItalic, Field(L"italic") == L"1");
    if (m_effects) {
      CheckDlgButton(kChxUnderline, Field(L"underline") == L"1");
      CheckDlgButton(kChxStrikeout, Field(L"strikeout") == L"1");
    }
    return TRUE;
  }
  // Each failed check returns without calling CDialog::OnOK, which keeps the dialog open with the
  // user's input in place.
  void OnOK() override {
    CString face, size;
    GetDlgItemText(kCmbFace, face);
    GetDlgItemText(kEdtSize, size);
    face.Trim();
    wchar_t* end = nullptr;
    double pts = wcstod(size, &end);
    // LF_FACESIZE counts the terminator, so a name of that length would not fit lfFaceName.
    // DoModal applies the same limit to the answer.
    if (face.IsEmpty() || face.GetLength() >= LF_FACESIZE) {
      MessageBox(L"请选择字体。", m_p.caption.c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
    // The test is written as !(pts >= 1) so that a NaN, which wcstod accepts as text, is refused
    // too. The bounds of 1 and 1638 points match the range of tenths DoModal accepts.
    if (size.IsEmpty() || !end || *end || !(pts >= 1) || pts > 1638) {
      MessageBox(L"大小必须是数字。", m_p.caption.c_str(), MB_OK | MB_ICONWARNING);
      GotoDlgCtrl(GetDlgItem(kEdtSize));
      return;
    }
    auto on = [&](int id) { return IsDlgButtonChecked(id) == BST_CHECKED ? L"1" : L"0"; };
    // Adding 0.5 rounds to the nearest tenth: 10.5 points gives 105, and 10.56 gives 106.1, cut to
    // 106.
    m_answer = L"face=" + std::wstring((LPCTSTR)face) + L";size=" + std::to_wstring((long)(pts * 10 + 0.5)) +
               L";bold=" + on(kChxBold) + L";italic=" + on(kChxItalic);
    if (m_effects) m_answer += std::wstring(L";underline=") + on(kChxUnderline) + L";strikeout=" + on(kChxStrikeout);
    CDialog::OnOK();
  }

 private:
  // Uses find because m_p is const; a missing field reads as empty text, which the callers show as
  // an unset box.
  std::wstring Field(const wchar_t* k) const {
    auto it = m_p.fields.find(k);
    return it == m_p.fields.end() ? std::wstring() : it->second;
  }
  const ZkPrompt& m_p;
  bool m_effects;
  ZkDlgTemplate m_t;
};

// The colour dialog the user answers on screen: red, green and blue, and the
// custom colours (a click takes one, the button keeps the colour in the next
// slot); its answer is "r,g,b".
class CScreenColorDlg : public CDialog {
 public:
  // custom is the caller's array of 16 colours and may be null, which turns the list and the add
  // button off. It is written in place, so a colour added here stays even when the dialog is then
  // cancelled.
  CScreenColorDlg(const ZkPrompt& p, COLORREF* custom, CWnd* parent) : m_p(p), m_custom(custom) {
    m_t = ZkDlgTemplate(0, p.caption.c_str(), 0, 0, 200, 150);
    m_t.LText(L"自定义颜色(&C):", -1, 7, 7, 100, 8);
    m_t.ListBox(kLstCustom, 7, 18, 90, 104);
    m_t.LText(L"红(&R):", -1, 105, 20, 30, 8);
    // ES_NUMBER limits typing to digits but not the value, so the limit of 255 is still enforced
    // through Read.
    m_t.EditText(kEdtRed, 140, 18, 50, 12, ES_NUMBER);
    m_t.LText(L"绿(&G):", -1, 105, 38, 30, 8);
    m_t.EditText(kEdtGreen, 140, 36, 50, 12, ES_NUMBER);
    m_t.LText(L"蓝(&U):", -1, 105, 56, 30, 8);
    m_t.EditText(kEdtBlue, 140, 54, 50, 12, ES_NUMBER);
    m_t.PushButton(L"添加到自定义颜色(&A)", kBtnAddCustom, 105, 76, 88, 14);
    m_t.DefPushButton(L"确定", IDOK, 86, 129, 50, 14);
    m_t.PushButton(L"取消", IDCANCEL, 143, 129, 50, 14);
    InitModalIndirect(&m_t, parent);
  }
  std::wstring m_answer;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    COLORREF c = 0;
    // at() throws when the field is missing, so the prompt must carry "color", as
    // CColorDialog::DoModal ensures. Text that does not parse leaves c black.
    ParseColor(m_p.fields.at(L"color"), &c);
    Show(c);
    Fill();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kLstCustom && HIWORD(wParam) == LBN_SELCHANGE && m_custom) {
      // Without a selection the list returns a negative index, hence the lower bound. The row
      // number is used as the slot number, so Fill has to show the slots in their order.
      int i = (int)SendDlgItemMessage(kLstCustom, LB_GETCURSEL);
      if (i >= 0 && i < 16) Show(m_custom[i]);
      return TRUE;
    }
    if (LOWORD(wParam) == kBtnAddCustom && HIWORD(wParam) == BN_CLICKED && m_custom) {
      COLORREF c;
      // Input that is no colour leaves the slots unchanged and shows no message, unlike OnOK.
      if (Read(&c)) {
        m_custom[m_next] = c;
        // After slot 15 the next is (15 + 1) % 16 = 0, so a seventeenth colour replaces the first.
        // The count starts at slot 0 again for each dialog object.
        m_next = (m_next + 1) % 16;
        Fill();
      }
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    COLORREF c;
    if (!Read(&c)) {
      MessageBox(L"请输入 0 到 255 之间的整数。", m_p.caption.c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
    m_answer = ColorText(c);
    CDialog::OnOK();
  }

 private:
  void Show(COLORREF c) {
    SetDlgItemInt(kEdtRed, GetRValue(c), FALSE);
    SetDlgItemInt(kEdtGreen, GetGValue(c), FALSE);
    SetDlgItemInt(kEdtBlue, GetBValue(c), FALSE);
  }
  // Joins the three boxes and leaves the checking to ParseColor. An empty box fails there: "12,,7"
  // stops after one number.
  BOOL Read(COLORREF* c) {
    CString r, g, b;
    GetDlgItemText(kEdtRed, r);
    GetDlgItemText(kEdtGreen, g);
    GetDlgItemText(kEdtBlue, b);
    return ParseColor(std::wstring((LPCTSTR)r) + L"," + (LPCTSTR)g + L"," + (LPCTSTR)b, c);
  }
  // Rebuilds the whole list after a change, which also drops the selection.
  void Fill() {
    auto* list = (CListBox*)GetDlgItem(kLstCustom);
    list->ResetContent();
    if (!m_custom) return;
    for (int i = 0; i < 16; ++i) list->AddString(ColorText(m_custom[i]).c_str());
  }
  const ZkPrompt& m_p;
  COLORREF* m_custom;
  int m_next = 0;
  ZkDlgTemplate m_t;
};

}  // namespace zk_dlgfont

// m_cf.lpLogFont points at the object's own m_lf, not at lplf, so the caller's LOGFONT is only
// read. Without lplf the flag stays off and DoModal starts from its default face and size.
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

// Starts from a zeroed font and takes over just the members that dwMask declares valid.
CFontDialog::CFontDialog(const CHARFORMAT& cf, DWORD flags, CDC* dc, CWnd* parent) : CFontDialog(nullptr, flags, dc, parent) {
  // The array was zeroed by the delegated constructor, so copying at most LF_FACESIZE - 1
  // characters leaves a terminator.
  if (cf.dwMask & CFM_FACE) wcsncpy(m_lf.lfFaceName, cf.szFaceName, LF_FACESIZE - 1);
  // yHeight is in twips, 1440 to the inch: 240 twips at 96 dots give 240 * 96 / 1440 = 16, stored
  // as -16. The minus sign asks for character height instead of cell height.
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
  // The LOGFONT counts only when the flag says it was filled; otherwise all members start at zero.
  LOGFONT lf = (m_cf.Flags & CF_INITTOLOGFONTSTRUCT) && m_cf.lpLogFont ? *m_cf.lpLogFont : LOGFONT{};
  if (!lf.lfFaceName[0]) wcscpy(lf.lfFaceName, L"宋体");
  // Pixels to tenths of a point, with 720 tenths to the inch: a height of -16 at 96 dots gives 16
  // * 720 / 96 = 120, or 12 points. A height of 0 starts at 9 points.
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
  // Without effects these fields are left out, and the parsing below ignores answers that name
  // them.
  if (effects) {
    p.fields[L"underline"] = lf.lfUnderline ? L"1" : L"0";
    p.fields[L"strikeout"] = lf.lfStrikeOut ? L"1" : L"0";
    p.fields[L"color"] = ColorText(m_cf.rgbColors);
  }
  p.choices = {IDOK, IDCANCEL};
  p.defaultId = IDOK;
  ZkAnswer a;
  if (UserOnScreen()) {
    CScreenFontDlg dlg(p, effects, owner);
    a.id = (int)dlg.DoModal();
    a.text = dlg.m_answer;
  } else {
    a = ZkAsk(p);
  }
  // Nothing in m_lf or m_cf has been changed up to here, so cancelling keeps the earlier choice.
  if (a.id != IDOK) return IDCANCEL;
  // the answer changes the fields it names; a value no dialog offers leaves the field
  std::wstring t = a.text;
  size_t from = 0;
  // An empty answer makes one pass, finds no '=' and changes nothing, so OK then returns the
  // starting choice. The last part sets from to size + 1, which ends the loop.
  while (from <= t.size()) {
    size_t end = t.find(L';', from);
    if (end == std::wstring::npos) end = t.size();
    std::wstring part = t.substr(from, end - from);
    from = end + 1;
    size_t eq = part.find(L'=');
    if (eq == std::wstring::npos) continue;
    std::wstring key = part.substr(0, eq), val = part.substr(eq + 1);
    long v = 0;
    // Keys must match exactly and others are ignored; when a key appears twice, the later accepted
    // value wins.
    if (key == L"face" && !val.empty() && val.size() < LF_FACESIZE) p.fields[key] = val;
    else if (key == L"size" && ParseInt(val, 10, yHeightCharPtsMost * 10, &v)) p.fields[key] = val;
    else if ((key == L"bold" || key == L"italic" || (effects && (key == L"underline" || key == L"strikeout"))) &&
             ParseInt(val, 0, 1, &v))
      p.fields[key] = val;
    else if (effects && key == L"color" && ParseColor(val, &m_cf.rgbColors)) p.fields[key] = val;
  }
  // wcsncpy may fill LF_FACESIZE - 1 characters without ending the string; the cleared last
  // element ends it.
  memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  wcsncpy(lf.lfFaceName, p.fields[L"face"].c_str(), LF_FACESIZE - 1);
  long pts = 90;
  // The starting size was not range-checked. A height of 1 pixel at 96 dots is 8 tenths, below the
  // minimum of 10, so pts stays at 90.
  ParseInt(p.fields[L"size"], 10, yHeightCharPtsMost * 10, &pts);
  // Reverses the conversion above: 120 tenths at 96 dots give 120 * 96 / 720 = 16, stored as -16.
  lf.lfHeight = -MulDiv((int)pts, dpi, 720);
  // A width of 0 lets the font mapper choose one that suits the new height; the old width belonged
  // to the old size.
  lf.lfWidth = 0;
  // The weight is reduced to bold or normal, so a starting weight of 600 comes back as FW_NORMAL.
  lf.lfWeight = p.fields[L"bold"] == L"1" ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = p.fields[L"italic"] == L"1";
  lf.lfUnderline = effects && p.fields[L"underline"] == L"1";
  lf.lfStrikeOut = effects && p.fields[L"strikeout"] == L"1";
  m_lf = lf;
  // A caller may have pointed lpLogFont at a LOGFONT of its own before DoModal; that one receives
  // the result too.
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
// In tenths of a point, and 0 until DoModal has returned IDOK, since iPointSize is set there.
int CFontDialog::GetSize() const { return m_cf.iPointSize; }
COLORREF CFontDialog::GetColor() const { return m_cf.rgbColors; }
int CFontDialog::GetWeight() const { return (int)m_lf.lfWeight; }
BOOL CFontDialog::IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
BOOL CFontDialog::IsUnderline() const { return m_lf.lfUnderline != 0; }
BOOL CFontDialog::IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
BOOL CFontDialog::IsItalic() const { return m_lf.lfItalic != 0; }

// Call it after DoModal has returned IDOK, because yHeight comes from iPointSize. Without
// CF_EFFECTS the colour and line effects are left out of dwMask and crTextColor is not written.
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
  // For 12 points, 120 * 2 = 240 twips.
  cf.yHeight = m_cf.iPointSize * 2;  // tenths of a point to twips
  cf.bCharSet = m_lf.lfCharSet;
  cf.bPitchAndFamily = m_lf.lfPitchAndFamily;
  wcsncpy(cf.szFaceName, m_lf.lfFaceName, LF_FACESIZE - 1);
  cf.szFaceName[LF_FACESIZE - 1] = 0;
}

CColorDialog::CColorDialog(COLORREF init, DWORD flags, CWnd* parent) : CCommonDialog(parent) {
  memset(&m_cc, 0, sizeof m_cc);
  m_cc.lStructSize = sizeof m_cc;
  // By default every dialog works on the same shared array, so custom colours carry over from one
  // to the next.
  m_cc.lpCustColors = GetSavedCustomColors();
  m_cc.Flags = flags;
  m_cc.rgbResult = init;
  // Black does not set the flag, but DoModal then starts from 0, which is black as well.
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
  ZkAnswer a;
  if (UserOnScreen()) {
    CScreenColorDlg dlg(p, m_cc.lpCustColors, owner);
    a.id = (int)dlg.DoModal();
    a.text = dlg.m_answer;
  } else {
    a = ZkAsk(p);
  }
  if (a.id != IDOK) return IDCANCEL;
  COLORREF c = 0;
  // An empty or unreadable answer with IDOK confirms the starting colour.
  if (a.text.empty() || !ParseColor(a.text, &c)) ParseColor(p.fields[L"color"], &c);
  m_cc.rgbResult = c;
  return IDOK;
}

COLORREF CColorDialog::GetColor() const { return m_cc.rgbResult; }
// The flag is needed as well as the value: without it DoModal would start from black.
void CColorDialog::SetCurrentColor(COLORREF c) {
  m_cc.rgbResult = c;
  m_cc.Flags |= CC_RGBINIT;
}
// The array is static, so the pointer stays valid for the life of the process. Its 16 entries are
// the count CScreenColorDlg indexes by.
COLORREF* PASCAL CColorDialog::GetSavedCustomColors() {
  static COLORREF custom[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  return custom;
}
