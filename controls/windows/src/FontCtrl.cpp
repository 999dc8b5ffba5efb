// The text-style list.
#include "FontCtrl.h"

#include <cwchar>

#include "ListRows.h"
#include "STDGlobeInfo.h"

namespace {

// Shows text styles as rows of a report list and edits their cells in place with one shared edit
// box and one shared font combo. A click first commits the open editor through EditData, then
// records the column and repaints; OnPaint opens the right editor over the cell. m_nEditColumn and
// m_bEditing carry that state between the messages. Edits live in the cells until UpdateParam
// copies them back to m_fonts. OninitList must run first, as it makes the editors and columns.
const UINT kIdcCombo = 3001;
const UINT kIdcEdit = 3002;
// These are the column positions in the list, so OninitList must insert the columns in this order.
enum FontColumn { kColItem = 0, kColStyle = 1, kColFont = 2, kColBigFont = 3, kColHeight = 4, kColWidth = 5 };

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads the window's own style bit, so an open editor still counts as shown while the dialog
// around it is hidden.
bool Shown(CWnd* w) { return w && w->GetSafeHwnd() && (w->GetStyle() & WS_VISIBLE); }

}  // namespace

BEGIN_MESSAGE_MAP(CFontCtrl, CListCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_PAINT()
  ON_WM_DESTROY()
  ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &CFontCtrl::OnBeginlabeledit)
END_MESSAGE_MAP()

CFontCtrl::CFontCtrl() : m_pCombo(nullptr), m_pEdit(nullptr), m_bEditing(0), m_nEditColumn(-1), m_nItemHeight(16) {
  m_language.m_sLangPath = STDGlobeInfo()->GetLangPath() + L"Dunmorrow\\";
}

CFontCtrl::~CFontCtrl() {
  if (m_pCombo) {
    // The list's window takes its child windows with it, so a handle is left here only if that has
    // not happened yet.
    if (m_pCombo->GetSafeHwnd()) m_pCombo->DestroyWindow();
    delete m_pCombo;
  }
  if (m_pEdit) {
    if (m_pEdit->GetSafeHwnd()) m_pEdit->DestroyWindow();
    delete m_pEdit;
  }
}

// Makes only the editors that are missing, so it can be called again. The combo copies the font
// name arrays at that moment, so they must be filled before the first call.
void CFontCtrl::CreatereSource() {
  if (!m_pCombo) {
    m_pCombo = new CFontPreviewCombo;
    m_pCombo->Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_SORT | CBS_HASSTRINGS,
                     CRect(10, 10, 100, 180), this, kIdcCombo);
    m_pCombo->m_previewStyle = 0;
    m_pCombo->m_shxFonts.Append(m_shxFonts);
    m_pCombo->m_bigFonts.Append(m_bigFonts);
    m_pCombo->SetFont(GetFont());
    m_pCombo->SetDroppedWidth(800);
    m_pCombo->Init();
    m_pCombo->ShowWindow(SW_HIDE);
    m_bEditing = 0;
  }
  if (!m_pEdit) {
    m_pEdit = new CListCtrlEdit;
    m_pEdit->Create(WS_CHILD, CRect(10, 10, 100, 100), this, kIdcEdit);
    m_pEdit->SetFont(GetFont());
    m_pEdit->ShowWindow(SW_HIDE);
  }
}

// Six decimals are written, then trailing zeros and a bare point removed: 2.5 goes from "2.500000"
// to "2.5" and 100 from "100.000000" through "100." to "100". The point keeps the whole number's
// zeros from being trimmed.
CString CFontCtrl::NumberText(double dValue) {
  CString text;
  text.Format(L"%f", dValue);
  if (text.Find(L'.') >= 0) {
    text.TrimRight(L'0');
    text.TrimRight(L'.');
  }
  return text;
}

void CFontCtrl::OninitList() {
  CreatereSource();
  DeleteAllItems();
  // Deletes the first column until none is left, so a repeated call does not double them.
  while (DeleteColumn(0)) {
  }
  CRect rc;
  GetWindowRect(&rc);
  const int w = rc.Width();
  // Widths are shares of the window's width, multiplied before dividing to limit rounding. A width
  // of 600 gives 96, 96, 133, 133, 60 and 77, together 595.
  InsertColumn(kColItem, m_language.LoadStringW(L"IDS_FONT_ITEM_NAME"), LVCFMT_CENTER, w * 96 / 600);
  InsertColumn(kColStyle, m_language.LoadStringW(L"IDS_FONT_STYLE_NAME"), LVCFMT_CENTER, w * 96 / 600);
  InsertColumn(kColFont, m_language.LoadStringW(L"IDS_FONT_NAME"), LVCFMT_CENTER, w * 2 / 9);
  InsertColumn(kColBigFont, m_language.LoadStringW(L"IDS_FONT_BIG_NAME"), LVCFMT_CENTER, w * 2 / 9);
  InsertColumn(kColHeight, m_language.LoadStringW(L"IDS_FONT_HEIGHT"), LVCFMT_CENTER, w / 10);
  InsertColumn(kColWidth, m_language.LoadStringW(L"IDS_FONT_WFACTOR"), LVCFMT_CENTER, w * 103 / 800);
  // Must follow the insertions, because SetEditColumn refuses a column the header does not have.
  // The item column is not registered and stays read-only.
  SetEditColumn(kColStyle, TYPE_TEXT);
  SetEditColumn(kColFont, TYPE_TEXT);
  SetEditColumn(kColBigFont, TYPE_TEXT);
  SetEditColumn(kColHeight, TYPE_DOUBLE);
  SetEditColumn(kColWidth, TYPE_DOUBLE);
  UpdateCtrl();
  if (GetItemCount() > 0) SetSelectionMark(0);
}

void CFontCtrl::UpdateCtrl() {
  DeleteAllItems();
  // Reserves room for the rows; the rows themselves come from InsertItem.
  SetItemCount(static_cast<int>(m_fonts.GetSize()));
  for (int i = 0; i < m_fonts.GetSize(); ++i) {
    const JFont& font = m_fonts[i];
    const int row = InsertItem(i, font.m_sDesc);
    SetItemText(row, kColStyle, font.m_sStyleName);
    SetItemText(row, kColFont, font.m_sFontFile);
    SetItemText(row, kColBigFont, font.m_sBigFont);
    SetItemText(row, kColHeight, NumberText(font.m_dHeight));
    SetItemText(row, kColWidth, NumberText(font.m_dWidthFactor));
  }
}

void CFontCtrl::SetEditColumn(int nColumn, TYPE type) {
  CHeaderCtrl* header = GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  // Refusing a registered column keeps m_editColumns and m_editTypes in step, one entry each per
  // column.
  if (nColumn < 0 || nColumn >= columns || GetNumber(nColumn) != -1) return;
  m_editColumns.Add(static_cast<WORD>(nColumn));
  m_editTypes.Add(type);
}

// Returns the index into both arrays, or -1 when the column is not editable.
int CFontCtrl::GetNumber(int nColumn) {
  for (int i = 0; i < m_editColumns.GetSize(); ++i)
    if (m_editColumns[i] == nColumn) return i;
  return -1;
}

// Accepts digits with an optional leading minus: "-12" passes and "1-2" does not. An empty text
// passes too.
int CFontCtrl::isInt(CString text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (!(IsDigit(c) || (i == 0 && c == L'-'))) return 0;
  }
  return 1;
}

// Needs a digit before the point and allows one point: "0.5" and "-0.5" pass, ".5", "-.5" and
// "1.2.3" do not. Exponents are refused, and an empty text passes.
int CFontCtrl::isDouble(CString text) {
  int points = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (i == 0) {
      if (!(IsDigit(c) || c == L'-')) return 0;
    } else if (c == L'.') {
      if (++points > 1 || (i == 1 && text[0] == L'-')) return 0;
    } else if (!IsDigit(c)) {
      return 0;
    }
  }
  return 1;
}

bool CFontCtrl::Passes(const CString& text, TYPE type) {
  if (type == TYPE_INT) return isInt(text) != 0;
  if (type == TYPE_DOUBLE) return isDouble(text) != 0;
  return true;
}

// Tells the parent which cell changed and what it held before. EditData has already stored the new
// text, so the parent can read that from the list.
void CFontCtrl::NotifyChanged(int nRow, int nColumn, const CString& oldText) {
  CWnd* parent = GetParent();
  if (!parent) return;
  CString old(oldText);
  NMLVDISPINFO info{};
  info.hdr.hwndFrom = m_hWnd;
  info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  info.hdr.code = FONTCTRL_NOTIFY_CHANGED;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = nRow;
  info.item.iSubItem = nColumn;
  info.item.pszText = old.GetBuffer();
  info.item.cchTextMax = old.GetLength() + 1;
  // Sent, not posted, so the text buffer and the structure on the stack stay valid while the
  // parent handles it.
  parent->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  old.ReleaseBuffer();
}

// Hides the editor, if one is given, and clears the edit state so that OnPaint opens nothing until
// the next click.
int CFontCtrl::EndEdit(CWnd* pEditor) {
  if (pEditor && pEditor->GetSafeHwnd()) pEditor->ShowWindow(SW_HIDE);
  m_nEditColumn = -1;
  m_bEditing = 0;
  return 1;
}

// Commits the open editor into its cell. The result is 0 only when the text fails its column's
// type; the editor then stays open and callers must stop. With nothing being edited it returns 1.
int CFontCtrl::EditData() {
  const int col = m_nEditColumn;
  const int n = GetNumber(col);
  const int row = GetSelectionMark();
  const bool combo = col == kColFont || col == kColBigFont;
  const bool edit = col == kColStyle || col == kColHeight || col == kColWidth;
  if (!combo && !edit) return 1;
  CWnd* editor = combo ? static_cast<CWnd*>(m_pCombo) : static_cast<CWnd*>(m_pEdit);
  if (!Shown(editor) || n == -1 || row < 0) return EndEdit(editor);

  const TYPE type = m_editTypes[n];
  const CString old = GetItemText(row, col);
  CString now;
  editor->GetWindowText(now);
  // Blanks around a number are dropped before the check, while text columns keep theirs.
  if (type != TYPE_TEXT) now.Trim();
  if (old != now) {
    if (!Passes(now, type)) {
      if (combo) m_pCombo->SetCurSel(0);
      editor->SetFocus();
      AfxMessageBox(L"Please input number!", MB_OK);
      return 0;
    }
    SetItemText(row, col, now);
    NotifyChanged(row, col, old);
  }
  editor->ShowWindow(SW_HIDE);
  if (col == kColFont) {
    // Only SHX fonts take a big font.
    const CString info = BigFontInfo();
    // For a font that takes a big font, the "none possible" placeholder turns into the prompt to
    // choose one, and a big font already chosen stays. For other fonts the placeholder replaces
    // whatever was there.
    if (m_pCombo->getSelBigFont()) {
      if (GetItemText(row, kColBigFont) == info) SetItemText(row, kColBigFont, BigFontInfoSel());
    } else {
      SetItemText(row, kColBigFont, info);
    }
  }
  // The editor is already hidden, so only the state is reset.
  EndEdit(nullptr);
  SetFocus();
  return 1;
}

int CFontCtrl::UpdateParam() {
  // An open edit must reach its cell before the rows are read. If it is refused, m_fonts stays as
  // it was.
  if (!EditData()) return 0;
  const CString info = BigFontInfo();
  const CString infoSel = BigFontInfoSel();
  m_fonts.RemoveAll();
  for (int row = 0; row < GetItemCount(); ++row) {
    JFont font;
    font.m_sDesc = GetItemText(row, kColItem);
    font.m_sStyleName = GetItemText(row, kColStyle);
    font.m_sFontFile = GetItemText(row, kColFont);
    // The placeholders are prompts, not font files.
    const CString big = GetItemText(row, kColBigFont);
    font.m_sBigFont = big == info || big == infoSel ? CString() : big;
    // An empty cell reads as 0.
    font.m_dHeight = wcstod(GetItemText(row, kColHeight), nullptr);
    font.m_dWidthFactor = wcstod(GetItemText(row, kColWidth), nullptr);
    m_fonts.Add(font);
  }
  return 1;
}

void CFontCtrl::SetItemHeight(int nHeight) {
  m_nItemHeight = nHeight;
  dunmorrow_lists::RemeasureRows(this);
}

void CFontCtrl::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
  // A height of zero or less keeps the size Windows proposes.
  if (lpMIS->CtlType == ODT_LISTVIEW && m_nItemHeight > 0) lpMIS->itemHeight = static_cast<UINT>(m_nItemHeight);
}

// The measure request goes to the parent and is reflected here, where the list answers it for its
// own rows.
BOOL CFontCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_MEASUREITEM && reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlType == ODT_LISTVIEW) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

void CFontCtrl::DrawItem(LPDRAWITEMSTRUCT lpDIS) { dunmorrow_lists::DrawListRow(this, lpDIS, 0, 3, 3, false); }

void CFontCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // The old cell is committed while the selection mark still names its row; a refused text also
  // blocks the click.
  if (!EditData()) return;
  // Read before the base class handles the click, which may move the mark.
  const int remembered = GetSelectionMark();
  CListCtrl::OnLButtonDown(nFlags, point);
  if (GetSelectedCount() == 0) return;
  const int col = dunmorrow_lists::ColumnAt(this, remembered, point.x);
  m_nEditColumn = col;
  const bool needsEdit = col == kColStyle || col == kColHeight || col == kColWidth;
  const bool needsCombo = col == kColFont || col == kColBigFont;
  if ((needsEdit && !m_pEdit) || (needsCombo && !m_pCombo)) {
    CListCtrl::OnLButtonDown(nFlags, point);
    return;
  }
  if (col <= kColItem) CListCtrl::OnLButtonDown(nFlags, point);
  // The editor is not opened here: the repaint makes OnPaint do it, once the list has its new
  // selection.
  if (col != -1 && GetNumber(col) != -1) Invalidate();
}

// A refused edit holds back the right click as well, so the selection cannot leave the faulty
// cell.
void CFontCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  if (EditData()) CListCtrl::OnRButtonDown(nFlags, point);
}

void CFontCtrl::OnPaint() {
  // The list paints itself first, so the cell's text and place are current when the editor goes
  // over it.
  Default();
  // Without the m_bEditing test each repaint would reopen the editor and overwrite what the user
  // has typed.
  if (!m_pCombo || m_nEditColumn == -1 || m_bEditing) return;
  const int row = GetSelectionMark();
  if (row < 0) return;
  const int col = m_nEditColumn;
  const CString text = GetItemText(row, col);
  const CRect rc = dunmorrow_lists::CellEditRect(this, row, col, 0);
  m_pCombo->ShowWindow(SW_HIDE);
  if (m_pEdit) m_pEdit->ShowWindow(SW_HIDE);
  if (col == kColStyle || col == kColHeight || col == kColWidth) {
    if (!m_pEdit) return;
    dunmorrow_lists::OpenEditor(m_pEdit, rc, text);
    m_bEditing = 1;
    return;
  }
  if (col != kColFont && col != kColBigFont) return;
  // A TrueType face takes no big font: its placeholder opens nothing.
  if (col == kColBigFont && text == BigFontInfo()) return;
  // One combo serves both font columns, so the kind of list is set before Init is called again.
  m_pCombo->m_bBigFontList = col == kColBigFont ? 1 : 0;
  m_pCombo->Init();
  m_pCombo->MoveWindow(&rc);
  // FindString matches the beginning of an entry without regard to case, so "txt" can select
  // "txt.shx". With no match the first entry is selected.
  const int found = m_pCombo->FindString(-1, text);
  m_pCombo->SetCurSel(found >= 0 ? found : 0);
  m_pCombo->ShowWindow(SW_SHOW);
  m_bEditing = 1;
}

void CFontCtrl::OnDestroy() { CListCtrl::OnDestroy(); }

// A nonzero result cancels the list's built-in label editing, which would bypass EditData.
void CFontCtrl::OnBeginlabeledit(NMHDR*, LRESULT* pResult) { *pResult = 1; }
