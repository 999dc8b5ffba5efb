// The editor's resources in the control library: the texts of the Undo and
// Redo items and of the undo actions, the view's key map, the margin's
// cursor and the margin icons (fourteen 8 x 16 images on white, which is
// their mask).
#include <afxwin.h>

#include <vector>

#include "CCrystalTextBuffer.h"
#include "CCrystalTextView.h"
#include "CFindTextDlg.h"

namespace {

// Builds the editor's resources in code and registers them under a module handle.
// RegisterCrystalEditResources is the entry point: it adds the strings, the key map, the margin
// icons, the cursor and the two dialog templates. The icons are painted by MarginIcons and Pin
// into a Strip, one wide pixel buffer in which the images lie side by side. The dialog templates
// must agree with the dialog classes, which address the controls by id and read radio buttons by
// their order.
struct StringEntry {
  UINT id;
  const wchar_t* text;
};
// The text after the tab is only a label. The keys themselves are bound in KeyMap, so a changed
// shortcut has to be changed in both places.
const StringEntry kStrings[] = {
    {IDS_EDIT_UNDO, L"&Undo %s\tCtrl+Z"},
    {IDS_EDIT_REDO, L"&Redo %s\tCtrl+Y"},
    {IDS_EDIT_UNDO_NONE, L"&Undo\tCtrl+Z"},
    {IDS_EDIT_REDO_NONE, L"&Redo\tCtrl+Y"},
    {IDS_EDITOP_UNKNOWN, L"Unknown"},
    {IDS_EDITOP_PASTE, L"Paste"},
    {IDS_EDITOP_DELSELECTION, L"Delete Selection"},
    {IDS_EDITOP_CUT, L"Cut"},
    {IDS_EDITOP_DELETE, L"Delete"},
    {IDS_EDITOP_TYPING, L"Typing"},
    {IDS_EDITOP_BACKSPACE, L"Backspace"},
    {IDS_EDITOP_INDENT, L"Indent"},
    {IDS_EDITOP_DRAGDROP, L"Drag And Drop"},
    {IDS_EDITOP_REPLACE, L"Replace"},
    {IDS_EDITOP_AUTOINDENT, L"Auto Indent"},
};

std::vector<ACCEL> KeyMap() {
  // With FVIRTKEY the entries name keys, not characters, so letters are given as capitals and
  // Shift counts only where FSHIFT is set.
  const BYTE V = FVIRTKEY | FNOINVERT;
  const BYTE C = V | FCONTROL, S = V | FSHIFT, CS = V | FCONTROL | FSHIFT, A = V | FALT;
  std::vector<ACCEL> t = {
      {V, VK_LEFT, ID_EDIT_CHAR_LEFT},           {S, VK_LEFT, ID_EDIT_EXT_CHAR_LEFT},
      {V, VK_RIGHT, ID_EDIT_CHAR_RIGHT},         {S, VK_RIGHT, ID_EDIT_EXT_CHAR_RIGHT},
      {C, VK_LEFT, ID_EDIT_WORD_LEFT},           {CS, VK_LEFT, ID_EDIT_EXT_WORD_LEFT},
      {C, VK_RIGHT, ID_EDIT_WORD_RIGHT},         {CS, VK_RIGHT, ID_EDIT_EXT_WORD_RIGHT},
      {V, VK_UP, ID_EDIT_LINE_UP},               {S, VK_UP, ID_EDIT_EXT_LINE_UP},
      {V, VK_DOWN, ID_EDIT_LINE_DOWN},           {S, VK_DOWN, ID_EDIT_EXT_LINE_DOWN},
      {C, VK_UP, ID_EDIT_SCROLL_UP},             {C, VK_DOWN, ID_EDIT_SCROLL_DOWN},
      {V, VK_PRIOR, ID_EDIT_PAGE_UP},            {S, VK_PRIOR, ID_EDIT_EXT_PAGE_UP},
      {V, VK_NEXT, ID_EDIT_PAGE_DOWN},           {S, VK_NEXT, ID_EDIT_EXT_PAGE_DOWN},
      {V, VK_END, ID_EDIT_LINE_END},             {S, VK_END, ID_EDIT_EXT_LINE_END},
      {V, VK_HOME, ID_EDIT_HOME},                {S, VK_HOME, ID_EDIT_EXT_HOME},
      {C, VK_HOME, ID_EDIT_TEXT_BEGIN},          {CS, VK_HOME, ID_EDIT_EXT_TEXT_BEGIN},
      {C, VK_END, ID_EDIT_TEXT_END},             {CS, VK_END, ID_EDIT_EXT_TEXT_END},
      {C, VK_F2, ID_EDIT_TOGGLE_BOOKMARK},       {V, VK_F2, ID_EDIT_GOTO_NEXT_BOOKMARK},
      {S, VK_F2, ID_EDIT_GOTO_PREV_BOOKMARK},    {CS, VK_F2, ID_EDIT_CLEAR_ALL_BOOKMARKS},
      {V, VK_F3, 57640},                         {S, VK_F3, ID_EDIT_FIND_PREVIOUS},
      {C, 'F', 57636},                           {C, 'A', 57642},
      {C, 'C', 57634},                           {C, VK_INSERT, 57634},
      {V, VK_DELETE, ID_EDIT_DELETE},            {V, VK_BACK, ID_EDIT_DELETE_BACK},
      {C, VK_BACK, ID_EDIT_DELETE_WORD_BACK},    {V, VK_TAB, ID_EDIT_TAB},
      {S, VK_TAB, ID_EDIT_UNTAB},                {V, VK_INSERT, ID_EDIT_SWITCH_OVRMODE},
      {C, 'X', 57635},                           {S, VK_DELETE, 57635},
      {C, 'V', 57637},                           {S, VK_INSERT, 57637},
      {C, 'H', 57641},                           {C, 'Z', 57643},
      {A, VK_BACK, 57643},                       {C, 'Y', 57644},
  };
  // Relies on both groups of ten ids being consecutive: for n = 3, Ctrl+3 sends
  // ID_EDIT_TOGGLE_BOOKMARK0 + 3 and Alt+3 sends ID_EDIT_GO_BOOKMARK0 + 3.
  for (WORD n = 0; n < 10; ++n) {
    t.push_back({C, (WORD)('0' + n), (WORD)(ID_EDIT_TOGGLE_BOOKMARK0 + n)});
    t.push_back({A, (WORD)('0' + n), (WORD)(ID_EDIT_GO_BOOKMARK0 + n)});
  }
  return t;
}

// Digits 0-9, three pixels wide and five high, a row a nibble (bit 2 left).
const BYTE kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                             {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
                             {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// kImages has to cover the highest image index drawn in MarginIcons, which is 13. The strip is 8 *
// 14 = 112 pixels wide.
const int kW = 8, kH = 16, kImages = 14;

struct Strip {
  // Starts out all white, so a pixel that is never set belongs to the mask.
  std::vector<DWORD> px = std::vector<DWORD>((size_t)kW * kImages * kH, 0xFFFFFF);
  void Set(int image, int x, int y, DWORD rgb) {
    // Clips to the single image; without this, an x of 8 would land in the neighbouring icon.
    if (x < 0 || x >= kW || y < 0 || y >= kH) return;
    // Rows run across all the images: image 2, x 3, y 1 is pixel 1 * 112 + 16 + 3 = 131.
    px[(size_t)y * kW * kImages + image * kW + x] = rgb;
  }
};

// A bookmark pin: a blue tag with an optional white digit.
void Pin(Strip& s, int image, int digit) {
  // The tag covers columns 0 to 6 and rows 3 to 12; the two pixels below the middle form its tip.
  for (int y = 3; y <= 12; ++y)
    for (int x = 0; x <= 6; ++x) s.Set(image, x, y, 0x1F4FBF);
  s.Set(image, 3, 13, 0x1F4FBF);
  s.Set(image, 3, 14, 0x1F4FBF);
  if (digit < 0) {
    // 0xFFFFFE looks white but differs from the mask colour, so the mark stays visible instead of
    // turning transparent. A negative digit gets a plain vertical bar.
    for (int y = 5; y <= 10; ++y) s.Set(image, 3, y, 0xFFFFFE);
    return;
  }
  // The digit fills columns 2 to 4 and rows 5 to 9 of the tag. 4 >> c tests bits 2, 1 and 0 for
  // the columns from left to right. The digit must not exceed 9, the last row of the table.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c)
      if (kDigits[digit][r] & (4 >> c)) s.Set(image, 2 + c, 5 + r, 0xFFFFFE);
}

std::vector<DWORD> MarginIcons() {
  Strip s;
  // 0: execution arrow.
  for (int y = 4; y <= 11; ++y) {
    // half runs 0, 1, 2, 3, 3, 2, 1, 0 over the eight rows, so the right edge goes from x = 3 out
    // to x = 6 and back, which makes the point.
    int half = y <= 7 ? y - 4 : 11 - y;
    for (int x = 0; x <= 3 + half && x < kW; ++x) s.Set(0, x, y, x < 4 ? 0x20A020 : 0x30C030);
  }
  // 1: breakpoint dot.
  for (int y = 4; y <= 11; ++y)
    for (int x = 0; x < kW; ++x) {
      // Doubled coordinates put the centre between pixels, at 3.5 and 7.5, without fractions.
      // Pixel (0, 7) gives 49 + 1 = 50 and is painted; (0, 6) gives 49 + 9 = 58 and is not, which
      // rounds the corners.
      int dx = 2 * x - 7, dy = 2 * y - 15;
      if (dx * dx + dy * dy <= 56) s.Set(1, x, y, 0xD01010);
    }
  // 2: compilation error, a cross.
  for (int k = 0; k < 7; ++k) {
    // Each stroke is two pixels wide; k + 1 and 7 - k reach at most 7, the image's last column.
    // The strokes meet at k = 3, on columns 3 and 4.
    s.Set(2, k, 4 + k, 0xC00000);
    s.Set(2, k + 1, 4 + k, 0xC00000);
    s.Set(2, 6 - k, 4 + k, 0xC00000);
    s.Set(2, 7 - k, 4 + k, 0xC00000);
  }
  // 3-11: bookmarks 1-9; 12: bookmark 0; 13: plain bookmark.
  for (int n = 1; n <= 9; ++n) Pin(s, 2 + n, n);
  Pin(s, 12, 0);
  Pin(s, 13, -1);
  return s.px;
}

// DS_SETFONT tells the system that the template carries a font, here the name and size given by
// both dialogs.
const DWORD kDlgStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

ZkDlgTemplate FindDialog() {
  ZkDlgTemplate t(IDD_EDIT_FIND, L"Find", 0, 0, 236, 62, kDlgStyle, L"MS Shell Dlg", 8);
  // The order of the calls matters: it sets the tab order, and a label's access key moves the
  // focus to the control that follows it.
  t.LText(L"Fi&nd what:", IDC_STATIC, 4, 8, 42, 8);
  t.EditText(IDC_EDIT_TEXT, 47, 7, 128, 12, ES_AUTOHSCROLL);
  t.AutoCheckBox(L"Match &whole word only", IDC_EDIT_WHOLE_WORD, 4, 26, 100, 12, WS_GROUP);
  t.AutoCheckBox(L"Match &case", IDC_EDIT_MATCH_CASE, 4, 42, 64, 12);
  t.GroupBox(L"Direction", IDC_STATIC, 107, 26, 68, 28);
  // WS_GROUP starts the radio group, and DDX_Radio counts from this button: Up is 0 and Down is 1,
  // as CFindTextDlg::OnOK expects.
  t.AutoRadioButton(L"&Up", IDC_EDIT_DIRECTION_UP, 111, 38, 25, 12, WS_GROUP);
  t.AutoRadioButton(L"&Down", IDC_EDIT_DIRECTION_DOWN, 138, 38, 35, 12);
  // Find Next carries IDOK, so it runs CFindTextDlg::OnOK, which closes the dialog once a match is
  // found.
  t.DefPushButton(L"&Find Next", IDOK, 182, 5, 50, 14);
  t.PushButton(L"Cancel", IDCANCEL, 182, 23, 50, 14);
  return t;
}

ZkDlgTemplate ReplaceDialog() {
  ZkDlgTemplate t(IDD_EDIT_REPLACE, L"Replace", 0, 0, 230, 88, kDlgStyle, L"MS Shell Dlg", 8);
  t.LText(L"Fi&nd what:", IDC_STATIC, 4, 9, 48, 8);
  t.EditText(IDC_EDIT_TEXT, 54, 7, 114, 12, ES_AUTOHSCROLL);
  t.LText(L"Re&place with:", IDC_STATIC, 4, 26, 48, 8);
  t.EditText(IDC_EDIT_REPLACE_WITH, 54, 24, 114, 12, ES_AUTOHSCROLL);
  t.AutoCheckBox(L"Match &whole word only", IDC_EDIT_WHOLE_WORD, 5, 46, 91, 12, WS_GROUP);
  t.AutoCheckBox(L"Match &case", IDC_EDIT_MATCH_CASE, 5, 62, 59, 12);
  t.GroupBox(L"Replace in", IDC_STATIC, 97, 43, 71, 37);
  // First in its group, so Selection is 0, the value the replace dialog compares m_nScope with;
  // Whole file is 1.
  t.AutoRadioButton(L"&Selection", IDC_EDIT_SCOPE_SELECTION, 102, 54, 59, 10, WS_GROUP);
  t.AutoRadioButton(L"Wh&ole file", IDC_EDIT_SCOPE_WHOLE_FILE, 102, 66, 58, 10);
  // Unlike in the find dialog, this button has an id of its own, so a search leaves the dialog
  // open for the replacement.
  t.DefPushButton(L"&Find Next", IDC_EDIT_FINDNEXT, 174, 4, 50, 14);
  t.PushButton(L"&Replace", IDC_EDIT_REPLACE, 174, 21, 50, 14);
  t.PushButton(L"Replace &All", IDC_EDIT_REPLACE_ALL, 174, 38, 50, 14);
  t.PushButton(L"Cancel", IDCANCEL, 174, 55, 50, 14);
  return t;
}

}  // namespace

void RegisterCrystalEditResources(HINSTANCE hModule) {
  for (const StringEntry& e : kStrings) AfxAddString(hModule, e.id, e.text);
  AfxRegisterAccelerators(hModule, IDR_DEFAULT_ACCEL, KeyMap());
  std::vector<DWORD> icons = MarginIcons();
  // The size given here, 112 by 16, must match the 1792 pixels that MarginIcons returns.
  AfxRegisterBitmap(hModule, IDR_MARGIN_ICONS, kW * kImages, kH, icons.data());
  AfxRegisterCursor(hModule, IDR_MARGIN_CURSOR);
  AfxRegisterDialog(hModule, FindDialog());
  AfxRegisterDialog(hModule, ReplaceDialog());
}
