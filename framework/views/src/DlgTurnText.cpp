// The text-output replacement dialog: its template among the framework's
// resources, the grid with its entry row, and the list kept in the table
// library's settings object.
#include "DlgTurnText.h"

#include <wndzk.h>

#include "BillRecord.h"
#include "GridCellBase.h"
#include "TableGlobeInfo.h"
#include "ViewsResources.h"

namespace DlgTurnTextImpl {

// Marks the entry row in its first column. It is ordinary cell text, so OnGridEndEdit has to
// compare against it to tell an untouched row from a filled one.
const wchar_t kNewItem[] = L"(New Item)";
const UINT kCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
const int kFontHeight = 13;
const double kTextHeight = 2.5;
const int kColumns = 3;
const int kWidths[kColumns] = {80, 80, 160};
const wchar_t* const kHeadings[kColumns] = {L"原文字", L"替换为", L"注释"};

struct TurnTextDlgTemplate {
  TurnTextDlgTemplate() {
    ZkDlgTemplate t(CDlgTurnText::IDD, L"设置文字输出替换", 0, 0, 250, 170);
    t.LText(L"", CDlgTurnText::IDC_PLACE, 7, 7, 236, 136);
    t.PushButton(L"删 除", CDlgTurnText::IDC_DEL, 7, 149, 44, 14);
    t.PushButton(L"默认值", CDlgTurnText::IDC_RESET, 56, 149, 44, 14);
    t.DefPushButton(L"确 定", IDOK, 150, 149, 44, 14);
    t.PushButton(L"取 消", IDCANCEL, 199, 149, 44, 14);
    AfxRegisterDialog(ViewsInstance(), t);
  }
};
// The template is registered while statics are built, ahead of any DoModal.
const TurnTextDlgTemplate g_turnTextDlgTemplate;

}  // namespace DlgTurnTextImpl

using namespace DlgTurnTextImpl;

BEGIN_MESSAGE_MAP(CDlgTurnText, CDialog)
  ON_BN_CLICKED(CDlgTurnText::IDC_DEL, &CDlgTurnText::OnDel)
  ON_BN_CLICKED(CDlgTurnText::IDC_RESET, &CDlgTurnText::OnReset)
  ON_NOTIFY(GVN_BEGINLABELEDIT, CDlgTurnText::IDC_GRID, &CDlgTurnText::OnGridStartEdit)
  ON_NOTIFY(GVN_ENDLABELEDIT, CDlgTurnText::IDC_GRID, &CDlgTurnText::OnGridEndEdit)
  ON_NOTIFY(NM_CLICK, CDlgTurnText::IDC_GRID, &CDlgTurnText::OnGridClick)
  ON_NOTIFY(NM_RCLICK, CDlgTurnText::IDC_GRID, &CDlgTurnText::OnGridRClick)
  ON_NOTIFY(NM_DBLCLK, CDlgTurnText::IDC_GRID, &CDlgTurnText::OnGridDblClick)
END_MESSAGE_MAP()

CDlgTurnText::CDlgTurnText(CWnd* pParent) : CDialog(IDD, pParent) {}

CDlgTurnText::~CDlgTurnText() {}

void CDlgTurnText::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

// The scope object lives until DoModal has returned, so it covers the whole run of the dialog and
// not just its creation.
int CDlgTurnText::OpenDlgDoModal() {
  ViewsResourceScope use;
  return static_cast<int>(DoModal());
}

BOOL CDlgTurnText::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect place(0, 0, 100, 100);
  if (CWnd* w = GetDlgItem(IDC_PLACE)) {
    w->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  // The grid takes the place of the empty static text and gets the id IDC_GRID, by which the
  // message map routes its notifications to this dialog.
  m_Grid.Create(place, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
  m_Grid.SetEditable(TRUE);
  m_Grid.EnableDragAndDrop(TRUE);
  m_Grid.EnableTitleTips(FALSE);
  // Sizing the grid allocates cells. A memory failure is reported and the MFC exception object
  // freed with its own Delete; the list is then not filled in.
  try {
    m_Grid.SetRowCount(1);
    m_Grid.SetColumnCount(kColumns);
    m_Grid.SetFixedRowCount(1);
    m_Grid.SetFixedColumnCount(0);
    m_Grid.SetRowResize(FALSE);
    m_Grid.SetColumnResize(TRUE);
    for (int c = 0; c < kColumns; c++) m_Grid.SetColumnWidth(c, kWidths[c]);
    DrawTableTitle();
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
    return FALSE;
  }
  UpdateViewFromData();
  return TRUE;
}

// Starts from the font the cell already has and changes only the height, so face and weight are
// kept. A cell without a font starts from a zeroed LOGFONT, which leaves the choice of the rest to
// the system.
void CDlgTurnText::SetCellLook(int nRow, int nCol) {
  m_Grid.SetItemFormat(nRow, nCol, kCellFormat);
  if (CGridCellBase* cell = m_Grid.GetCell(nRow, nCol)) {
    LOGFONT lf;
    if (const LOGFONT* plf = cell->GetFont())
      lf = *plf;
    else
      memset(&lf, 0, sizeof(lf));
    lf.lfHeight = kFontHeight;
    cell->SetFont(&lf);
    cell->SetTextHeight(kTextHeight);
  }
}

void CDlgTurnText::SetRowLook(int nRow) {
  for (int c = 0; c < kColumns; c++) SetCellLook(nRow, c);
}

void CDlgTurnText::DrawTableTitle() {
  for (int c = 0; c < kColumns; c++) {
    m_Grid.SetItemText(0, c, kHeadings[c]);
    SetCellLook(0, c);
  }
}

// Rebuilds the grid from the stored list: heading in row 0, entries from row 1, then the entry row
// added by OnNew. Three entries give rows 0 to 4, with row 4 for new input.
void CDlgTurnText::UpdateViewFromData() {
  DrawTableTitle();
  const BillRecord list = TableGlobeInfo()->m_TurnText;
  m_Grid.SetRowCount(static_cast<int>(list.GetSize()) + 1);
  for (INT_PTR i = 0; i < list.GetSize(); i++) {
    const int r = static_cast<int>(i) + 1;
    m_Grid.SetItemText(r, 0, list[i].m_sName);
    m_Grid.SetItemText(r, 1, list[i].m_sValue);
    m_Grid.SetItemText(r, 2, list[i].m_sInfo);
  }
  Invalidate();
  OnNew();
}

// Replaces the whole stored list with the grid's rows and saves it. The loop leaves out the
// heading and the last row, which is the entry row: with 5 rows it reads 1, 2 and 3. Duplicate and
// empty entries are stored as they stand.
void CDlgTurnText::UpdateDataFromView() {
  BillRecord list;
  for (int r = 1; r < m_Grid.GetRowCount() - 1; r++) {
    BillItem item(m_Grid.GetItemText(r, 0), m_Grid.GetItemText(r, 1), m_Grid.GetItemText(r, 2));
    list.Add(item);
  }
  CTableGlobeInfo* info = TableGlobeInfo();
  info->m_TurnText = list;
  info->SaveTurnText();
}

void CDlgTurnText::OnNew() {
  const int r = m_Grid.InsertRow(kNewItem);
  // A negative index means that no row was inserted, so there is nothing to mark.
  if (r < 0) return;
  m_Grid.SetItemText(r, 0, kNewItem);
  SetRowLook(r);
}

void CDlgTurnText::OnGridStartEdit(NMHDR* pNotifyStruct, LRESULT* pResult) {
  const NM_GRIDVIEW* nm = reinterpret_cast<const NM_GRIDVIEW*>(pNotifyStruct);
  *pResult = 0;
  const int last = m_Grid.GetRowCount() - 1;
  // Only the entry row is prepared for typing; real entries keep their text. A last index below 1
  // means that there is only the heading.
  if (nm->iRow != last || last < 1) return;
  // All three cells are emptied, not just the edited one, so the marker does not end up as the
  // name of an entry begun in another column.
  for (int c = 0; c < kColumns; c++) m_Grid.SetItemText(last, c, L"");
  SetRowLook(last);
}

// Decides whether the entry row has become a real entry. Text typed into any column makes it one,
// and a new entry row is added below it. If nothing was entered, the marker is put back and the
// row goes on serving as the entry row.
void CDlgTurnText::OnGridEndEdit(NMHDR* pNotifyStruct, LRESULT* pResult) {
  const NM_GRIDVIEW* nm = reinterpret_cast<const NM_GRIDVIEW*>(pNotifyStruct);
  *pResult = 0;
  const int last = m_Grid.GetRowCount() - 1;
  if (nm->iRow != last || last < 1) return;
  const CString name = m_Grid.GetItemText(last, 0);
  const CString value = m_Grid.GetItemText(last, 1);
  const CString note = m_Grid.GetItemText(last, 2);
  const bool blank = name.IsEmpty() && value.IsEmpty() && note.IsEmpty();
  // The marker alone does not count as input, but the marker beside a replacement or a note does.
  const bool used = !blank && (name != kNewItem || !value.IsEmpty() || !note.IsEmpty());
  if (used) {
    OnNew();
    // A click during editing can put the marker back before the edit ends. With "x" in the second
    // column the row then reads "(New Item)", "x"; it is kept as an entry and its name is emptied.
    // The index last still means this row, though OnNew has added one after it.
    if (name == kNewItem) m_Grid.SetItemText(last, 0, L"");
  } else {
    m_Grid.SetItemText(last, 0, kNewItem);
  }
  m_Grid.Invalidate();
}

void CDlgTurnText::OnGridClick(NMHDR* /*pNotifyStruct*/, LRESULT* pResult) {
  *pResult = 0;
  // Restores the marker that OnGridStartEdit cleared. The count test protects the heading, which
  // would be the last row of a grid without an entry row.
  if (m_Grid.GetRowCount() > 1) m_Grid.SetItemText(m_Grid.GetRowCount() - 1, 0, kNewItem);
}

void CDlgTurnText::OnGridRClick(NMHDR* pNotifyStruct, LRESULT* pResult) { OnGridClick(pNotifyStruct, pResult); }

void CDlgTurnText::OnGridDblClick(NMHDR* pNotifyStruct, LRESULT* pResult) { OnGridClick(pNotifyStruct, pResult); }

void CDlgTurnText::OnDel() {
  CIntArray rows;
  m_Grid.GetSelectRows(rows);
  // The heading and the entry row stay: the grid must keep ending with
  // exactly one entry row, or a later click would mark a real entry as new.
  const int last = m_Grid.GetRowCount() - 1;
  // Runs from the end of the list so that, with ascending rows, a deletion does not shift those
  // still to be deleted. For rows 2 and 4, removing 2 first would turn the old row 4 into row 3.
  // Only the grid changes here; the stored list follows in OnOK.
  for (INT_PTR i = rows.GetSize() - 1; i >= 0; i--) {
    const int r = rows[i];
    if (r >= 1 && r < last) m_Grid.DeleteRow(r);
  }
  m_Grid.Invalidate();
  Invalidate();
}

// Unlike edits in the grid, a confirmed reset is saved at once and does not wait for OnOK. The
// grid is then rebuilt from the settings, so edits not yet confirmed are dropped.
void CDlgTurnText::OnReset() {
  if (MessageBox(L"Do you get back default？", L"Get back default", MB_ICONWARNING | MB_YESNO) != IDYES) return;
  CTableGlobeInfo* info = TableGlobeInfo();
  info->m_TurnText.Reset();
  info->SaveTurnText();
  info->LoadTurnText();
  UpdateViewFromData();
}

void CDlgTurnText::OnOK() {
  // The grid is read while the dialog is still open; the base class then closes it.
  UpdateDataFromView();
  CDialog::OnOK();
}

IMPLEMENT_DYNCREATE(CFrameBlock, CFrameWnd)

CFrameBlock::CFrameBlock() {}

CFrameBlock::~CFrameBlock() {}
