/*
 * Edits layer records in a grid, one record per row, with an optional logic column through which a
 * row can take its values from a reference set. UpdateViewFromData writes records to the grid and
 * UpdateDataFromView reads them back; row -1 means the whole grid, and a row r from 1 up stands
 * for record r - 1. Selection changes and finished edits pass rows through both in turn on a copy
 * of m_arrLayers, so these handlers leave the stored array as it was. A new-entry row, if there is
 * one, is the last row, and OnNew appends the next once something is typed there.
 */
#include "ViewLayer.h"

#include "CtrlDll.h"
#include "FrameGlobeInfo.h"
#include "GridNameCheck.h"
#include "OptionGridPage.h"
#include "SelLinetypeDlg.h"
#include "StringOpr.h"

namespace view_layer {

using namespace option_grid_page;

// Placeholder in the description cell of the new-entry row. UpdateDataFromView reads it back as an
// empty description, so the two uses must keep the same text.
const wchar_t kNew[] = L"<新建图层>";
const wchar_t kCustom[] = L"<<自定图层>>";
const wchar_t* const kHeadings[5] = {L"图层含义", L"图层逻辑", L"图层名称", L"颜色", L"线型名称"};
const wchar_t* const kMenu[6] = {L"选择实体确定图层(&A)",       L"在当前图中创建全部图层(&C)",
                                 L"在当前图中创建选中图层(&S)", L"在当前图中替换全部图层(&R)",
                                 L"在当前图中替换选中图层(&T)", L"导入当前图纸的图层(&I)"};

}  // namespace view_layer

using namespace view_layer;

IMPLEMENT_DYNCREATE(CViewLayer, CViewOptions)

BEGIN_MESSAGE_MAP(CViewLayer, CViewOptions)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CViewLayer::onAcadKeepFocus)
  ON_NOTIFY(GVN_SELCHANGED, CViewLayer::IDC_GRID, &CViewLayer::OnGridSelChanged)
  ON_NOTIFY(GVN_ENDLABELEDIT, CViewLayer::IDC_GRID, &CViewLayer::OnGridEndEdit)
  ON_NOTIFY(NM_DBLCLK, CViewLayer::IDC_GRID, &CViewLayer::OnGridDblClick)
END_MESSAGE_MAP()

CViewLayer::CViewLayer() : m_bNewRow(1), m_bShowLogic(1), m_pRefView(NULL), m_pRefData(NULL), m_pGrid(NULL) {}

// The view owns the grid that OnCreate made. The pointer is NULL until then, which is why the
// methods below test it.
CViewLayer::~CViewLayer() { DestroyPageGrid(m_pGrid); }

void CViewLayer::OnDraw(CDC*) {}

int CViewLayer::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CViewOptions::OnCreate(lpCreateStruct) == -1) return -1;
  if (!CreatePageGrid(this, m_pGrid, IDC_GRID, m_bNewRow)) return -1;
  AddPageMenu(m_arrRMenu, kMenu, L"FUN_OPTION_LAYER_RMENU_", m_bNewRow);
  return 0;
}

// --- grid and records ------------------------------------------------------------------------
bool CViewLayer::IsDataRow(int nRow) const {
  // Row 0 holds the headings. With 5 rows and a new-entry row, rows 1 to 3 are data and row 4 is
  // not; without a new-entry row, rows 1 to 4 are data.
  if (!m_pGrid || nRow < 1) return false;
  const int last = m_pGrid->GetRowCount() - 1;
  return m_bNewRow ? nRow < last : nRow <= last;
}

void CViewLayer::ReferenceSet(JLayerArray& ref) {
  // Gives ReadReference two ways to get the set: the other page's stored array, or a full read of
  // its grid. The flag 1 in that read leaves out the other page's new-entry row.
  ReadReference(
      this, m_pRefView, m_pRefData, ref, [](CViewLayer* page) { return page->m_arrLayers; },
      [](CViewLayer* page, JLayerArray& a) { page->UpdateDataFromView(a, -1, 1); });
}

int CViewLayer::ByUserState(int nRow) { return LogicOfRow(m_pGrid, m_bShowLogic, nRow, kCustom); }

CString CViewLayer::CheckErrorName(int nRow, int nCol, CString text) {
  return GridCheckErrorName(m_pGrid, nRow, nCol, text);
}

void CViewLayer::UpdateViewFromData(JLayerArray& layers, int nRow, int bAddNewRow) {
  if (!m_pGrid) return;
  const int L = Logic();
  // The logic column sits at index 1 and pushes the others right: with L = 1 the name, colour and
  // line type are columns 2, 3 and 4, with L = 0 they are 1, 2 and 3. UpdateDataFromView must use
  // the same numbers.
  const int cName = 1 + L, cColor = 2 + L, cLine = 3 + L;
  PageLogic<JLayerArray> logic;
  ReadPageLogic(m_bShowLogic, kCustom, logic, [this](JLayerArray& ref) { ReferenceSet(ref); });
  const bool full = nRow == -1;
  // The line type's description and file ride in the hidden record too.
  auto hideLineType = [](const JLayer& rec, BillRecord& hidden) {
    BillItem texts(rec.m_sLineTypeDesc, rec.m_sLineTypeFile, L"");
    hidden.Add(texts);
  };
  ShowPageRows(m_pGrid, layers, nRow, 4 + L, L, kHeadings, hideLineType, [&](int r, const JLayer& rec) {
    // A refresh with flag 0 leaves the description in the last row alone, so the placeholder or
    // text typed there survives.
    if (bAddNewRow || r != m_pGrid->GetRowCount() - 1) m_pGrid->SetItemText(r, 0, rec.m_sDesc);
    if (m_bShowLogic) ShowLogicCell(m_pGrid, r, full, rec.m_nLogic, rec.m_sLogic, logic.options, kCustom);
    // Logic 1 shows the values of the reference record found by the row's symbol, while the row's
    // own record keeps its logic and description.
    const JLayer shown = m_bShowLogic && rec.m_nLogic == 1 ? logic.ref.GetStyleBySymbol(rec.m_sLogic) : rec;
    for (int c : {cName, cLine}) SetPlainCell(m_pGrid, r, c);
    m_pGrid->SetItemText(r, cName, shown.m_sName);
    m_pGrid->SetItemType(r, cColor, GVK_COLORINDEX);
    m_pGrid->SetItemText(r, cColor, CStringOpr::TrimZero((double)shown.m_nColor));
    m_pGrid->SetItemText(r, cLine, shown.m_sLineType);
    // Values that come from logic cannot be typed over; a record with logic 0 stays editable.
    const bool locked = m_bShowLogic && rec.m_nLogic != 0;
    if (m_bShowLogic) SetCellLocked(m_pGrid, r, 0, true);
    else SetCellLocked(m_pGrid, r, 0, false);
    SetCellLocked(m_pGrid, r, cName, locked);
    SetCellLocked(m_pGrid, r, cColor, locked);
    SetCellLocked(m_pGrid, r, cLine, locked);
    // Adds the read-only flag to the state the cell already has. The line type is chosen in the
    // dialog that OnGridDblClick opens, not typed.
    m_pGrid->SetItemState(r, cLine, m_pGrid->GetItemState(r, cLine) | GVIS_READONLY);
  });
  // Counts, the new-entry row and the widths change only with the whole
  // grid: a row refresh keeps rows typed since and widths dragged since.
  if (full) {
    if (m_bNewRow && bAddNewRow) OnNew();
    m_pGrid->LoadRowColumSize(SizeKey(), 1, 0);
  }
  if (::IsWindow(m_pGrid->m_hWnd)) m_pGrid->Invalidate();
}

void CViewLayer::UpdateDataFromView(JLayerArray& layers, int nRow, int bNewRow) {
  if (!m_pGrid) return;
  const int L = Logic();
  const int cName = 1 + L, cColor = 2 + L, cLine = 3 + L;
  const bool full = nRow == -1;
  const int last = m_pGrid->GetRowCount() - 1;
  // With 5 rows, last is 4, and a read that leaves out the new-entry row ends at 3. With flag 0,
  // or without a new-entry row, it ends at 4.
  const int end = m_bNewRow && bNewRow ? last - 1 : last;
  ReadPageRows(
      this, layers, nRow, end,
      [](JLayer& rec, const BillRecord& hidden) {
        // Item 1 is the one hideLineType added, with the description as its name and the file as
        // its value. A shorter hidden record leaves both fields as they are.
        if (hidden.GetSize() < 2) return;
        rec.m_sLineTypeDesc = hidden[1].m_sName;
        rec.m_sLineTypeFile = hidden[1].m_sValue;
      },
      [&](int r, JLayer& rec) {
        // Matches the rule in UpdateViewFromData: with flag 0 the last row's description is
        // neither read nor rewritten.
        if (!bNewRow && r == last) return;
        const CString meaning = m_pGrid->GetItemText(r, 0);
        rec.m_sDesc = meaning == kNew ? CString() : CheckErrorName(r, 0, meaning);
      },
      [&](int r, JLayer& rec) {
        rec.m_sName = m_pGrid->GetItemText(r, cName);
        // Text that does not start with a number becomes colour 0.
        rec.m_nColor = _wtoi(m_pGrid->GetItemText(r, cColor));
        rec.m_sLineType = m_pGrid->GetItemText(r, cLine);
      },
      [&layers](int r, const JLayer& rec, bool whole) {
        // A full read appends, so the caller should pass an empty array. A single row replaces its
        // record, such as row 3 at index 2, or is appended when the array is too short.
        if (whole || r - 1 >= layers.GetSize()) layers.Add(rec);
        else layers[r - 1] = rec;
      });
  if (!full) return;
  bool removed = false;
  // Runs backwards so that a removal does not shift the records still to be checked.
  for (INT_PTR i = layers.GetSize() - 1; i >= 0; i--)
    if (layers[i].m_sDesc.IsEmpty() && layers[i].m_sName.IsEmpty()) {
      layers.RemoveAt(i);
      removed = true;
    }
  // Removed records leave the rows out of step with the array, so the grid is filled again.
  if (removed) UpdateViewFromData(layers, -1, 1);
  m_pGrid->SaveRowColumSize(SizeKey(), 1, 0);
}

void CViewLayer::OnNew() {
  if (!m_pGrid) return;
  // Taken before the insert, while the last row is still the old one.
  const int height = LastRowHeight(m_pGrid);
  const int r = m_pGrid->InsertRow(L"", -1);
  if (r < 0) return;
  // The new row shows a default record, whatever records the array holds
  // beyond the rows typed so far.
  JLayerArray none;
  // Passing a row number rather than -1 keeps this call from reaching OnNew again. The placeholder
  // is set afterwards because flag 0 skips the last row's description.
  UpdateViewFromData(none, r, 0);
  m_pGrid->SetItemText(r, 0, kNew);
  m_pGrid->SetRowHeight(r, height);
}

void CViewLayer::OnDel() { DeleteSelectedRows(m_pGrid, m_bNewRow); }

// --- grid notifications ------------------------------------------------------------------------
void CViewLayer::OnGridSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  if (!IsDataRow(pItem->iRow)) return;
  // Works on a copy; the round trip through it checks the descriptions and brings in the current
  // reference values.
  JLayerArray layers = m_arrLayers;
  for (int r = 1; IsDataRow(r); r++) {
    UpdateDataFromView(layers, r, 0);
    UpdateViewFromData(layers, r, 0);
  }
}

void CViewLayer::OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  const int last = EndPageEdit(this, pNMHDR, pResult, kNew, [this](int r) {
    JLayerArray layers = m_arrLayers;
    UpdateDataFromView(layers, r, 0);
    UpdateViewFromData(layers, r, 0);
  });
  if (last < 1) return;
  // The new-entry row shows a default record: only what differs from it
  // was typed there.
  const CString meaning = m_pGrid->GetItemText(last, 0);
  // A name that differs from a default record's counts as typed; colour and line type are not
  // looked at. With row 4 last, OnNew appends row 5, and IsDataRow then accepts row 4 as data.
  const bool typed = (!meaning.IsEmpty() && meaning != kNew) ||
                     (m_bShowLogic && !m_pGrid->GetItemText(last, 1).IsEmpty()) ||
                     m_pGrid->GetItemText(last, 1 + Logic()) != JLayer().m_sName;
  if (typed) OnNew();
}

void CViewLayer::OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  const int r = pItem->iRow, cLine = 3 + Logic();
  // The new-entry row is accepted here too; the heading row and clicks outside the rows are not.
  if (!m_pGrid || pItem->iColumn != cLine || r < 1 || r >= m_pGrid->GetRowCount()) return;
  // A row with a positive logic state does not get its line type from the user.
  if (ByUserState(r) > 0) return;
  CSelLinetypeDlg dlg(this);
  dlg.m_curLinetype.m_sLineType = m_pGrid->GetItemText(r, cLine);
  dlg.m_linetypes = FrameGlobeInfo()->m_arrLineType;
  if (OpenDlgDoModal(&dlg) != IDOK) return;
  // Changes the cell alone; a record takes the new value when UpdateDataFromView next reads the
  // row.
  m_pGrid->SetItemText(r, cLine, dlg.m_curLinetype.m_sLineType);
  m_pGrid->Invalidate();
}
