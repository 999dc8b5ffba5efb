/*
 * Shows text style records as rows of an editable grid and reads the grid back into records.
 * UpdateViewFromData and UpdateDataFromView are the two directions; both work on the array the
 * caller passes, for one row or, with -1, for the whole grid. Every column after the meaning moves
 * right by Logic(), so each method computes its column numbers from it. Row 0 holds the headings,
 * so record i stands in row i + 1. A finished edit sends its row through both directions and may
 * append a fresh entry row.
 */
#include "ViewFont.h"

#include "GridNameCheck.h"
#include "OptionGridPage.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"

namespace view_font {

using namespace option_grid_page;

// This marker is compared as well as shown: reading back, OnNew and OnGridEndEdit all treat a cell
// with exactly this text as not filled in.
const wchar_t kNew[] = L"<新建样式>";
const wchar_t kCustom[] = L"<<自定样式>>";
const wchar_t* const kHeadings[7] = {L"文字含义", L"样式逻辑", L"样式名称", L"字体名", L"大字体名", L"高度", L"高宽比"};
const wchar_t* const kMenu[6] = {L"选择实体确定文字样式(&A)",       L"在当前图中创建全部文字样式(&C)",
                                 L"在当前图中创建选中文字样式(&S)", L"在当前图中替换全部文字样式(&R)",
                                 L"在当前图中替换选中文字样式(&T)", L"导入当前图纸的文字样式(&I)"};

// The grid shows "<未使用>" in the big-font cell of an SHX font without one
// and "<不可用>" beside a TrueType font: neither is a font name.
CString BigFontName(const CString& text) { return text == L"<未使用>" || text == L"<不可用>" ? CString() : text; }

}  // namespace view_font

using namespace view_font;

IMPLEMENT_DYNCREATE(CViewFont, CViewOptions)

BEGIN_MESSAGE_MAP(CViewFont, CViewOptions)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CViewFont::onAcadKeepFocus)
  ON_NOTIFY(GVN_ENDLABELEDIT, CViewFont::IDC_GRID, &CViewFont::OnGridEndEdit)
END_MESSAGE_MAP()

CViewFont::CViewFont() : m_bNewRow(1), m_bShowLogic(1), m_pRefView(NULL), m_pRefData(NULL), m_pGrid(NULL) {
  // Without the global info object both font lists simply stay empty.
  if (CSTDGlobeInfo* base = STDGlobeInfo()) {
    m_arrShxFonts.Copy(base->m_arsShxFont);
    m_arrBigFonts.Copy(base->m_arsBigFont);
  }
}

CViewFont::~CViewFont() { DestroyPageGrid(m_pGrid); }

void CViewFont::OnDraw(CDC*) {}

int CViewFont::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CViewOptions::OnCreate(lpCreateStruct) == -1) return -1;
  // Returning -1 from WM_CREATE makes the window creation fail, so the menu is added only once the
  // grid exists.
  if (!CreatePageGrid(this, m_pGrid, IDC_GRID, m_bNewRow)) return -1;
  AddPageMenu(m_arrRMenu, kMenu, L"FUN_OPTION_FONT_RMENU_", m_bNewRow);
  return 0;
}

// --- grid and records ------------------------------------------------------------------------
void CViewFont::ReferenceSet(JFontArray& ref) {
  // Two ways to get the reference page's records are handed over: its stored list, or a read of
  // its whole grid, which is what -1 asks for.
  ReadReference(
      this, m_pRefView, m_pRefData, ref, [](CViewFont* page) { return page->m_arrFonts; },
      [](CViewFont* page, JFontArray& a) { page->UpdateDataFromView(a, -1); });
}

int CViewFont::ByUserState(int nRow) { return LogicOfRow(m_pGrid, m_bShowLogic, nRow, kCustom); }

CString CViewFont::CheckErrorName(int nRow, int nCol, CString text) {
  return GridCheckErrorName(m_pGrid, nRow, nCol, text);
}

// Fills both font cells of a row, each from its own list, and pairs them last, once their final
// texts are in place.
void CViewFont::SetFontCells(int nRow, const CString& font, const CString& bigFont) {
  const int cFont = 2 + Logic(), cBig = 3 + Logic();
  m_pGrid->SetItemShxFont(nRow, cFont, 0, font, m_arrShxFonts);
  m_pGrid->SetItemShxFont(nRow, cBig, 1, bigFont, m_arrBigFonts);
  // An empty name stays empty rather than showing the list's first.
  if (font.IsEmpty()) m_pGrid->SetItemText(nRow, cFont, L"");
  if (bigFont.IsEmpty()) m_pGrid->SetItemText(nRow, cBig, L"");
  m_pGrid->AddShxFont(nRow, cFont, nRow, cBig);
}

void CViewFont::UpdateViewFromData(JFontArray& fonts, int nRow) {
  if (!m_pGrid) return;
  // L shifts the columns: with L = 1 the style name is in column 2 and the width factor in column
  // 6, with L = 0 in columns 1 and 5.
  const int L = Logic();
  const int cStyle = 1 + L, cHeight = 4 + L, cWidth = 5 + L;
  PageLogic<JFontArray> logic;
  ReadPageLogic(m_bShowLogic, kCustom, logic, [this](JFontArray& ref) { ReferenceSet(ref); });
  // A refresh of one row skips the work at the end that concerns the whole grid, such as adding
  // the entry row and restoring sizes.
  const bool full = nRow == -1;
  auto noMore = [](const JFont&, BillRecord&) {};
  ShowPageRows(m_pGrid, fonts, nRow, 6 + L, L, kHeadings, noMore, [&](int r, const JFont& rec) {
    m_pGrid->SetItemText(r, 0, rec.m_sDesc);
    if (m_bShowLogic) ShowLogicCell(m_pGrid, r, full, rec.m_nLogic, rec.m_sLogic, logic.options, kCustom);
    // A record with logic 1 displays the reference style found by its symbol, while the record
    // itself keeps its own values.
    const JFont shown = m_bShowLogic && rec.m_nLogic == 1 ? logic.ref.GetStyleBySymbol(rec.m_sLogic) : rec;
    for (int c : {cStyle, cHeight, cWidth}) SetPlainCell(m_pGrid, r, c);
    m_pGrid->SetItemText(r, cStyle, shown.m_sStyleName);
    SetFontCells(r, shown.m_sFontFile, shown.m_sBigFont);
    m_pGrid->SetItemText(r, cHeight, CStringOpr::TrimZero(shown.m_dHeight));
    m_pGrid->SetItemText(r, cWidth, CStringOpr::TrimZero(shown.m_dWidthFactor));
    // With the logic column shown, any logic other than 0 locks the style cells, and the meaning
    // is locked for every row.
    const bool locked = m_bShowLogic && rec.m_nLogic != 0;
    SetCellLocked(m_pGrid, r, 0, m_bShowLogic != 0);
    for (int c = cStyle; c <= cWidth; c++) SetCellLocked(m_pGrid, r, c, locked);
  });
  if (full) {
    // The entry row comes after the records, so it is always the last row when the page has one.
    if (m_bNewRow) OnNew();
    m_pGrid->LoadRowColumSize(SizeKey(), 1, 0);
    m_pGrid->SetFocusCell(0, 0);
    m_pGrid->EndEditing();
    // Ending the edit frees the big-font cells beside SHX fonts: bound rows
    // stay locked.
    for (int r = 1; r < m_pGrid->GetRowCount() && m_bShowLogic; r++)
      if (r - 1 < fonts.GetSize() && fonts[r - 1].m_nLogic != 0) SetCellLocked(m_pGrid, r, 3 + L, true);
  }
  if (::IsWindow(m_pGrid->m_hWnd)) m_pGrid->Invalidate();
}

// Reads one row into its existing place, or with -1 walks the rows and appends the records, so the
// caller decides what the array holds beforehand.
void CViewFont::UpdateDataFromView(JFontArray& fonts, int nRow) {
  if (!m_pGrid) return;
  const int L = Logic();
  const int cStyle = 1 + L, cFont = 2 + L, cBig = 3 + L, cHeight = 4 + L, cWidth = 5 + L;
  // A typed row beyond the records gets one, so a refresh of that row
  // shows what was typed rather than a default style.
  const int end = m_bNewRow ? m_pGrid->GetRowCount() - 2 : m_pGrid->GetRowCount() - 1;
  ReadPageRows(
      this, fonts, nRow, end, [](JFont&, const BillRecord&) {},
      [this](int r, JFont& rec) {
        const CString meaning = m_pGrid->GetItemText(r, 0);
        // The marker reads as an empty meaning, so it never ends up in a record.
        rec.m_sDesc = meaning == kNew ? CString() : CheckErrorName(r, 1, meaning);
      },
      [&](int r, JFont& rec) {
        rec.m_sStyleName = m_pGrid->GetItemText(r, cStyle);
        rec.m_sFontFile = m_pGrid->GetItemText(r, cFont);
        rec.m_sBigFont = BigFontName(m_pGrid->GetItemText(r, cBig));
        // _wtof yields 0 for an empty or non-numeric cell.
        rec.m_dHeight = _wtof(m_pGrid->GetItemText(r, cHeight));
        rec.m_dWidthFactor = _wtof(m_pGrid->GetItemText(r, cWidth));
      },
      [&fonts](int r, const JFont& rec, bool whole) {
        if (!whole) fonts[r - 1] = rec;
        else if (!rec.m_sDesc.IsEmpty() || !rec.m_sStyleName.IsEmpty()) fonts.Add(rec);
      });
  m_pGrid->SaveRowColumSize(SizeKey(), 1, 0);
}

void CViewFont::OnNew() {
  if (!m_pGrid) return;
  const int height = LastRowHeight(m_pGrid);
  const int r = m_pGrid->InsertRow(L"", -1);
  if (r < 0) return;
  // Only the newest row may carry the marker, so the previous one loses it; the test on r - 1
  // keeps the heading row out.
  if (r - 1 >= 1 && m_pGrid->GetItemText(r - 1, 0) == kNew) m_pGrid->SetItemText(r - 1, 0, L"");
  m_pGrid->SetItemText(r, m_bNewRow ? 0 : 1, kNew);
  m_pGrid->SetRowHeight(r, height);
  // Empty names leave both font cells blank, so the new row does not look as if a font had been
  // chosen.
  SetFontCells(r, CString(), CString());
}

void CViewFont::OnDel() { DeleteSelectedRows(m_pGrid, m_bNewRow); }

void CViewFont::OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  // The edited row is normalised by reading it into a local array and showing it again; m_arrFonts
  // is not assigned here.
  const int last = EndPageEdit(this, pNMHDR, pResult, kNew, [this](int r) {
    JFontArray fonts = m_arrFonts;
    UpdateDataFromView(fonts, r);
    UpdateViewFromData(fonts, r);
  });
  if (last < 1) return;
  const int cFont = 2 + Logic(), cBig = 3 + Logic();
  bool typed = false;
  for (int col = 0; col < m_pGrid->GetColumnCount() && !typed; col++) {
    // The font cells do not count as typing, and neither does the untouched marker; any other text
    // in the last row makes OnNew add the next entry row.
    if (col == cFont || col == cBig) continue;
    const CString text = m_pGrid->GetItemText(last, col);
    typed = !text.IsEmpty() && !(col == 0 && text == kNew);
  }
  if (typed) OnNew();
}
