// The variable value dialog: value sets, group value tables, point lists
// and value lists edited in one grid, exchanged as tab-separated text.
#include "DlgScriptDefVar.h"

#include <afxdlgs.h>
#include <commctrl.h>

#include <DataFile.h>
#include <StringOpr.h>

#include "DlgScriptParam.h"
#include "EditorResources.h"
#include "FrameGlobeInfo.h"

namespace DlgScriptDefVarImpl {

const int kIdImport = 2070;
const int kIdBrowse = 2086;
const int kIdSaveFile = 2071;
const int kIdBindFile = 2069;
const int kIdGridPlace = 239;
// Belongs to the grid that OnInitDialog creates over the kIdGridPlace frame. The message map uses
// the same id to receive the grid's notifications.
const int kIdGrid = 50899;
const int kIdInsertLabel = 2044;
const int kIdVarCount = 503;
const int kIdSpinInsert = 505;
const int kIdInsert = 233;
const int kIdRowsLabel = 2046;
const int kIdRowCount = 507;
const int kIdSpinRows = 508;
const int kIdColsLabel = 2045;
const int kIdColCount = 504;
const int kIdSpinCols = 506;
const int kIdSet = 234;
const int kIdAutoPreview = 2038;

// Shown in the first cell of the blank row at the bottom. The code that reads the grid compares
// against this text to tell an untouched row from an entry, so a user's value spelled the same way
// counts as no entry.
const wchar_t kNewEntry[] = L"<新增>";
const wchar_t kTab[] = L"\t";
const wchar_t kTxtFilter[] = L"Text Files (*.txt)|*.txt||";

// Rows may hold fewer cells than the grid has columns, and the blank last row has no table row at
// all; both cases answer an empty text. In a row of two cells, column 3 is empty.
CString CellText(const CTableParam& table, int r, int c) {
  if (r < 0 || c < 0 || r >= table.GetSize()) return CString();
  const RowCell& row = table.GetAt(r);
  return c < row.GetSize() ? row.GetAt(c).sText : CString();
}

CString IntText(int n) {
  CString s;
  s.Format(L"%d", n);
  return s;
}

// A new element of a point or value list: a copy of the dialog's variable
// without members.
JVariable NewElement(const JVariable& model) {
  JVariable v(model);
  v.SetVarArray(JVariableArray());
  return v;
}

}  // namespace DlgScriptDefVarImpl

using namespace DlgScriptDefVarImpl;

BEGIN_MESSAGE_MAP(CDlgScriptDefVar, CResizingDialog)
  ON_WM_SIZE()
  ON_BN_CLICKED(kIdInsert, &CDlgScriptDefVar::OnButtonInsert)
  ON_NOTIFY(UDN_DELTAPOS, kIdSpinInsert, &CDlgScriptDefVar::OnDeltaposSpinInsert)
  ON_NOTIFY(UDN_DELTAPOS, kIdSpinRows, &CDlgScriptDefVar::OnDeltaposSpinRows)
  ON_NOTIFY(UDN_DELTAPOS, kIdSpinCols, &CDlgScriptDefVar::OnDeltaposSpinCols)
  ON_WM_DESTROY()
  ON_BN_CLICKED(kIdBindFile, &CDlgScriptDefVar::OnCheckBindFile)
  ON_BN_CLICKED(kIdSet, &CDlgScriptDefVar::OnButtonSet)
  ON_BN_CLICKED(kIdImport, &CDlgScriptDefVar::OnButtonImport)
  ON_BN_CLICKED(kIdSaveFile, &CDlgScriptDefVar::OnButtonSaveFile)
  ON_NOTIFY(GVN_ENDLABELEDIT, kIdGrid, &CDlgScriptDefVar::OnGridEndEdit)
  ON_NOTIFY(NM_CLICK, kIdGrid, &CDlgScriptDefVar::OnGridClick)
END_MESSAGE_MAP()

CDlgScriptDefVar::CDlgScriptDefVar(CWnd* pParent)
    : CResizingDialog(IDD, pParent),
      m_bGroup(0),
      m_bShowAutoPreview(0),
      m_bAutoPreview(0),
      m_nVarCount(1),
      m_nColCount(1),
      m_nRowCount(0),
      m_bCheckAutoPreview(0),
      m_bBindFile(0),
      m_pGrid(NULL),
      m_pBtnData(new CBtnDataBase) {}

// Both objects are owned here. m_pGrid is still NULL if the dialog was not opened, which delete
// accepts.
CDlgScriptDefVar::~CDlgScriptDefVar() {
  delete m_pGrid;
  delete m_pBtnData;
}

void CDlgScriptDefVar::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdBrowse, m_browse);
  // The three counts are exchanged as numbers. Text that is not a number makes UpdateData(TRUE)
  // tell the user and answer FALSE, and the methods that start with it then return without doing
  // their work.
  DDX_Text(pDX, kIdVarCount, m_nVarCount);
  DDX_Text(pDX, kIdColCount, m_nColCount);
  DDX_Text(pDX, kIdRowCount, m_nRowCount);
  DDX_Check(pDX, kIdAutoPreview, m_bCheckAutoPreview);
  DDX_Check(pDX, kIdBindFile, m_bBindFile);
}

INT_PTR CDlgScriptDefVar::DoModal() {
  CEditorResourceScope use;
  return CResizingDialog::DoModal();
}

// The view kind sets the grid's layout and the way it is read back, so m_variable must be filled
// before DoModal and keep its type and state while the dialog is open. Type 2 with state 2 gives
// value sets, type 2 with another state the table, type 1 with state 1 points, and the rest a
// plain list.
int CDlgScriptDefVar::GetViewKind() const {
  if (m_variable.m_nType == 2) return m_variable.m_nStat == 2 ? VIEW_SETS : VIEW_TABLE;
  if (m_variable.m_nType == 1 && m_variable.m_nStat == 1) return VIEW_POINTS;
  return VIEW_LIST;
}

// The group mode keeps its counts in a section of its own, so the two modes do not overwrite each
// other's.
CString CDlgScriptDefVar::GetSettSection() const { return m_bGroup == 1 ? L"DlgScriptDefVar1" : L"DlgScriptDefVar"; }

BOOL CDlgScriptDefVar::OnInitDialog() {
  CString caption;
  caption.Format(L"%s - %s - ", (LPCTSTR)JVariable::GetType(m_variable.m_nType),
                 (LPCTSTR)JVariable::GetStat(m_variable.m_nType, m_variable.m_nStat));
  caption += m_bGroup ? L"设置组" : L"默认值";
  SetWindowText(caption);
  // The row and column counts and their button resize the value table as a whole, which is offered
  // in group mode.
  for (int id : {kIdColsLabel, kIdColCount, kIdSpinCols, kIdRowsLabel, kIdRowCount, kIdSpinRows, kIdSet})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(m_bGroup ? SW_SHOW : SW_HIDE);

  m_strPlaceFile = FrameGlobeInfo()->GetSettFile();
  SetControlInfo(kIdSaveFile, 1);
  SetControlInfo(kIdBindFile, 1);
  SetControlInfo(kIdGridPlace, 12);
  SetControlInfo(kIdGrid, 12);
  for (int id : {kIdInsertLabel, kIdVarCount, kIdSpinInsert, kIdInsert, kIdRowsLabel, kIdRowCount, kIdSpinRows,
                 kIdColsLabel, kIdColCount, kIdSpinCols, kIdSet})
    SetControlInfo(static_cast<WORD>(id), 2);
  for (int id : {kIdAutoPreview, static_cast<int>(IDOK), static_cast<int>(IDCANCEL)})
    SetControlInfo(static_cast<WORD>(id), 3);
  CResizingDialog::OnInitDialog();

  // The grid takes the place of the frame; the rectangle is converted because Create expects
  // client coordinates.
  CRect place(0, 0, 100, 100);
  if (CWnd* w = GetDlgItem(kIdGridPlace)) {
    w->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  m_pGrid = new CGridCtrl(0, 0, 0, 0);
  m_pGrid->Create(place, this, kIdGrid, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
  m_pGrid->SetEditable(TRUE);
  m_pGrid->EnableTitleTips(FALSE);
  m_pGrid->EnableDragAndDrop(TRUE);
  m_pGrid->m_bPasteAddRows = 1;
  m_pGrid->SetDefCellHeight(20);
  m_pBtnData->SetGrid(m_pGrid);

  // The grid's row and column sizes are loaded and saved under this key. The caption holds the
  // type, the state and the mode, so each kind of variable keeps its own widths. It must be ready
  // before UpdateViewFromData, which loads the sizes.
  m_strSizeKey.Format(L"%s%s%d%d", (LPCTSTR)caption, L"DlgScriptDefVar", m_variable.m_nType, m_variable.m_nStat);

  m_browse.SetButtonStyle(98);
  m_browse.SetButtonText(L"");
  m_browse.SetDialogTitle(L"请您选择文件");
  m_browse.SetDialogBanner(L"请您选择文件");
  m_browse.SetFilter(L"Text File(*.txt)|*.txt||");
  m_browse.SetTooltipText(L"点击选择文件!");

  // From here to the UpdateData(FALSE) below, members are changed directly. Another
  // UpdateData(TRUE) in between would replace them with the old contents of the controls.
  if (!UpdateData(TRUE)) return FALSE;

  const CString section = GetSettSection();
  if (CWnd* w = GetDlgItem(kIdAutoPreview)) {
    if (m_bShowAutoPreview == 1) {
      w->ShowWindow(SW_SHOW);
      // m_bAutoPreview is the caller's value and m_bCheckAutoPreview the check box's;
      // UpdateDataFromView copies it back the other way.
      m_bCheckAutoPreview = m_bAutoPreview;
    } else {
      w->ShowWindow(SW_HIDE);
    }
  }
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  // The section and keys are those OnDestroy writes, so the counts carry over from one opening to
  // the next.
  sett.GetData(section, L"m_nVarCount", m_nVarCount, m_nVarCount);
  sett.GetData(section, L"m_nColCount", m_nColCount, m_nColCount);

  const int view = GetViewKind();
  if (view == VIEW_TABLE) {
    const CTableParam& table = m_aVariable.m_cDefault;
    // The size of an existing table wins over the remembered counts: a table of 3 rows and 4
    // columns shows 3 and 4 even if 6 columns were saved. An empty table leaves the counts as they
    // are.
    if (table.GetSize() > 0) m_nRowCount = static_cast<int>(table.GetSize());
    if (table.GetMaxCol() > 0) m_nColCount = table.GetMaxCol();
  }
  // Must come before the grid is filled: UpdateViewFromData starts by reading the controls, and
  // would otherwise put the old texts back into the counts just set.
  UpdateData(FALSE);
  // The table view gets no blank row at the bottom; its rows are added by count, with the insert
  // and set buttons.
  UpdateViewFromData(m_aVariable, -1, view != VIEW_TABLE);
  return TRUE;
}

// A negative row rebuilds the grid's layout and fills all rows. Otherwise the row numbers are
// renewed but cell texts are written in that one row, which keeps edits in the others that are not
// yet in the list; the table view refills completely either way. Answers 0 without a grid or when
// a count is not a number.
int CDlgScriptDefVar::UpdateViewFromData(JVariableArray& list, int row, int bAddNewRow) {
  if (!m_pGrid || !UpdateData(TRUE)) return 0;
  m_bBindFile = list.m_bBindFile;
  m_browse.SetPathName(list.m_sBindPath);
  UpdateData(FALSE);

  CGridCtrl& grid = *m_pGrid;
  const int whole = row < 0;
  switch (GetViewKind()) {
    case VIEW_SETS: {
      const CTableParam& table = list.m_cDefault;
      if (whole) {
        // One column for the row number, one for the set's name and one for each member: three
        // members make five columns. The extra row is the heading.
        grid.SetColumnCount(static_cast<int>(list.GetSize()) + 2);
        grid.SetFixedColumnCount(1);
        grid.SetColumnWidth(0, 30);
        grid.SetRowCount(static_cast<int>(table.GetSize()) + 1);
        grid.SetFixedRowCount(1);
        grid.SetItemText(0, 0, L"");
        grid.SetItemText(0, 1, L"选择项名称");
        for (int k = 0; k < list.GetSize(); k++) grid.SetItemText(0, k + 2, list.GetAt(k).GetViewInfo());
      }
      for (int j = 1; j < grid.GetRowCount(); j++) {
        grid.SetItemText(j, 0, IntText(j));
        if (!whole && j != row) continue;
        // Grid cell (j, k) is table cell (j - 1, k - 1), so cell 0 of a table row is the set's
        // name and the members' values start at cell 1.
        for (int k = 1; k < grid.GetColumnCount(); k++) grid.SetItemText(j, k, CellText(table, j - 1, k - 1));
      }
      break;
    }
    case VIEW_TABLE:
      grid.UpdateViewFromData(CCellID(1, 1), list.m_cDefault);
      grid.SetFixedRowCount(1);
      grid.SetFixedColumnCount(1);
      grid.SetColumnWidth(0, 30);
      if (grid.GetColumnCount() > 1) grid.SetColumnWidth(1, 30);
      // The table counts from 0: grid row 1 is labelled 0, and so is grid column 1.
      NumberRowsAndColumns(1, 0, 1);
      break;
    case VIEW_POINTS:
      if (whole) {
        grid.SetColumnCount(4);
        grid.SetFixedColumnCount(1);
        grid.SetColumnWidth(0, 30);
        grid.SetRowCount(static_cast<int>(list.GetSize()) + 1);
        grid.SetFixedRowCount(1);
        grid.SetItemText(0, 0, L"");
        grid.SetItemText(0, 1, L"X");
        grid.SetItemText(0, 2, L"Y");
        grid.SetItemText(0, 3, L"Z");
      }
      for (int l = 1; l < grid.GetRowCount(); l++) {
        grid.SetItemText(l, 0, IntText(l));
        if (!whole && l != row) continue;
        CStringArray parts;
        // A point is one text with commas between its coordinates. "1,2" gives X 1 and Y 2, and
        // leaves Z empty. Row l shows element l - 1 because of the heading; a row beyond the list
        // stays blank.
        if (l - 1 < list.GetSize()) CStringOpr::SpliteStrToAry(list.GetAt(l - 1).GetValue(), L",", parts);
        for (int c = 1; c <= 3; c++) grid.SetItemText(l, c, c - 1 < parts.GetSize() ? parts[c - 1] : CString());
      }
      break;
    default:
      if (whole) {
        grid.SetColumnCount(2);
        grid.SetFixedColumnCount(1);
        grid.SetColumnWidth(0, 30);
        // A plain list has no heading row, so element m stands in grid row m and is labelled m +
        // 1.
        grid.SetRowCount(static_cast<int>(list.GetSize()));
        grid.SetFixedRowCount(0);
      }
      for (int m = 0; m < grid.GetRowCount(); m++) {
        grid.SetItemText(m, 0, IntText(m + 1));
        if (!whole && m != row) continue;
        CString value;
        if (m < list.GetSize()) {
          JVariable& v = list.ElementAt(m);
          // v refers to the element in the list, so its members are removed from the list itself
          // and not from a copy.
          v.SetVarArray(JVariableArray());
          value = v.GetValue();
        }
        grid.SetItemText(m, 1, value);
      }
      break;
  }
  // AddNewRow calls back into this method for its one row with the flag at 0, which ends the
  // recursion there.
  if (bAddNewRow) AddNewRow();
  // The sizes are loaded last, once the grid has its final number of rows and columns.
  grid.LoadRowColumSize(m_strSizeKey, 1, 0);
  grid.Invalidate();
  return 1;
}

void CDlgScriptDefVar::AddNewRow() {
  if (!m_pGrid) return;
  // The old row count is the index of the row being added. With three points the grid has rows 0
  // to 3, the new row is 4, and as the list has no fourth element its cells come out blank before
  // the marker is set.
  const int last = m_pGrid->GetRowCount();
  m_pGrid->SetRowCount(last + 1);
  // Just the new row is filled; a full refill would lose what has been typed into the grid since
  // the list was last stored.
  UpdateViewFromData(m_aVariable, last, 0);
  m_pGrid->SetItemText(last, 1, kNewEntry);
}

// Row first gets the label start and the following rows count up from it; with bColumns the
// heading row is numbered likewise. First 1 and start 0 label row 3 as 2, while first 0 and start
// 1 label row 0 as 1.
void CDlgScriptDefVar::NumberRowsAndColumns(int first, int start, int bColumns) {
  if (!m_pGrid) return;
  for (int r = first; r < m_pGrid->GetRowCount(); r++) m_pGrid->SetItemText(r, 0, IntText(start + r - first));
  if (bColumns && m_pGrid->GetRowCount() > 0)
    for (int c = first; c < m_pGrid->GetColumnCount(); c++) m_pGrid->SetItemText(0, c, IntText(start + c - first));
  m_pGrid->Invalidate();
}

// Stores the whole grid in the list, whatever row is asked for. On a 0 answer the list is
// unchanged. The counts are refreshed from their controls on the way, which OnButtonSet relies on.
int CDlgScriptDefVar::UpdateDataFromView(JVariableArray& list, int /*row*/, int /*unused*/) {
  if (!m_pGrid || !UpdateData(TRUE)) return 0;
  UpdateData(FALSE);
  m_bAutoPreview = m_bCheckAutoPreview;
  list.m_bBindFile = m_bBindFile;
  list.m_sBindPath = m_browse.GetPathName();

  CGridCtrl& grid = *m_pGrid;
  const int rows = grid.GetRowCount();
  const int cols = grid.GetColumnCount();
  switch (GetViewKind()) {
    case VIEW_SETS: {
      CTableParam table;
      int kept = 0;
      for (int r = 1; r < rows; r++) {
        RowCell line;
        int keep = 0;
        for (int c = 1; c < cols; c++) {
          const CString text = grid.GetItemText(r, c);
          sCellText cell;
          cell.sText = text;
          line.Add(cell);
          // A set is kept if it has a real name or any value. A row with the marker and nothing
          // else is dropped, while one with an empty name and a value in some member column stays.
          if (c == 1) keep = !text.IsEmpty() && text != kNewEntry;
          else if (!text.IsEmpty()) keep = 1;
        }
        // Dropped rows leave no gap, so after an empty row the table index no longer follows the
        // grid row; nRow counts the kept rows.
        if (!keep) continue;
        table.Add(line);
        kept++;
        if (table.nCol < line.GetSize()) table.nCol = static_cast<int>(line.GetSize());
      }
      table.nRow = kept;
      list.m_cDefault = table;
      break;
    }
    case VIEW_TABLE:
      // Here blank rows count as content: the grid is taken over from cell (1, 1) without leaving
      // any out.
      grid.UpdateDataFromView(CCellID(1, 1), list.m_cDefault);
      break;
    case VIEW_POINTS:
      // Only the elements change: the list keeps its name, its value sets
      // and its bound file.
      list.RemoveAll();
      for (int r = 1; r < rows; r++) {
        const CString x = cols > 1 ? grid.GetItemText(r, 1) : CString();
        const CString y = cols > 2 ? grid.GetItemText(r, 2) : CString();
        const CString z = cols > 3 ? grid.GetItemText(r, 3) : CString();
        // Gaps before a given coordinate are filled with 0, so that each keeps its place in the
        // text: Y 5 alone becomes "0,5", and X 2 with Z 7 becomes "2,0,7". Trailing empty
        // coordinates are left off, so X 3 alone stays "3".
        CString value = x.IsEmpty() ? CString(L"0") : x;
        if (!y.IsEmpty()) value += L"," + y;
        else if (!z.IsEmpty()) value += L",0";
        if (!z.IsEmpty()) value += L"," + z;
        if ((!x.IsEmpty() && x != kNewEntry) || !y.IsEmpty() || !z.IsEmpty()) {
          JVariable v = NewElement(m_variable);
          v.SetValue(value);
          list.Add(v);
        }
      }
      break;
    default:
      list.RemoveAll();
      for (int r = 0; r < rows; r++) {
        const CString text = cols > 1 ? grid.GetItemText(r, 1) : CString();
        // Empty rows are skipped and later entries move up: "a", an empty row and "b" give two
        // elements.
        if (text.IsEmpty() || text == kNewEntry) continue;
        JVariable v = NewElement(m_variable);
        v.SetValue(text);
        list.Add(v);
      }
      break;
  }
  grid.SaveRowColumSize(m_strSizeKey, 1, 0);
  return 1;
}

// Refills from the stored list, so edits that have not been read from the grid are discarded.
void CDlgScriptDefVar::ReflashView() { UpdateViewFromData(m_aVariable, -1, 1); }
void CDlgScriptDefVar::SaveView(CString, CString) { UpdateDataFromView(m_aVariable, -1, 0); }
void CDlgScriptDefVar::LoadView(CString, CString) { UpdateViewFromData(m_aVariable, -1, 1); }

// Keeps a blank row at the bottom to type into: as soon as the last row has content, another is
// added below it. Edits in other rows need nothing, and the table view has no such row.
void CDlgScriptDefVar::OnGridEndEdit(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  if (!m_pGrid || GetViewKind() == VIEW_TABLE || m_pGrid->GetRowCount() <= 0) return;
  const int last = m_pGrid->GetRowCount() - 1;
  const CString first = m_pGrid->GetItemText(last, 1);
  if (!first.IsEmpty() && first != kNewEntry) {
    AddNewRow();
    return;
  }
  // The first cell is still empty or the marker here, but a value in a later column also makes the
  // row an entry.
  for (int c = 2; c < m_pGrid->GetColumnCount(); c++) {
    if (m_pGrid->GetItemText(last, c).IsEmpty()) continue;
    // The marker has to go, or it would be stored as the set's name or the point's X. An emptied X
    // is then read back as 0.
    if (first == kNewEntry) m_pGrid->SetItemText(last, 1, L"");
    AddNewRow();
    return;
  }
}

void CDlgScriptDefVar::OnGridClick(NMHDR* pNMHDR, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const NM_GRIDVIEW* item = reinterpret_cast<const NM_GRIDVIEW*>(pNMHDR);
  // Clicks on heading rows are ignored. The plain list has no fixed rows, so its row 0 passes.
  if (!m_pGrid || !item || item->iRow < m_pGrid->GetFixedRowCount()) return;
  CDlgScriptParam::ScriptParamOnGridClick(m_pGrid, item->iRow, item->iColumn, item->iRow, m_aVariable, m_pBtnData,
                                          NULL);
}

void CDlgScriptDefVar::OnButtonInsert() {
  if (!m_pGrid || !UpdateData(TRUE)) return;
  if (m_nVarCount < 0) m_nVarCount = 0;
  UpdateData(FALSE);
  CIntArray selected;
  m_pGrid->GetSelectRows(selected);
  // The topmost selected row decides where to insert, whatever order the selection is listed in;
  // -1 means nothing is selected.
  int first = -1;
  for (int i = 0; i < selected.GetSize(); i++)
    if (first < 0 || selected[i] < first) first = selected[i];

  switch (GetViewKind()) {
    case VIEW_SETS: {
      const int rows = m_pGrid->GetRowCount();
      // With nothing selected, or just the heading, the new rows go above the last row, so the
      // blank entry row stays at the bottom. With a heading, two sets and the blank row, rows is 4
      // and the insertion is at row 3.
      const int before = first > 0 && first < rows ? first : rows - 1;
      for (int i = 0; i < m_nVarCount; i++) m_pGrid->InsertRow(L"", before < 0 ? -1 : before);
      NumberRowsAndColumns(1, 1, 0);
      break;
    }
    case VIEW_TABLE: {
      // The cells are stored first, because the refill below rebuilds the grid from the list. The
      // selection plays no part: the row count is raised and ReviseParam is called before the
      // table is shown again.
      UpdateDataFromView(m_aVariable, -1, 0);
      CTableParam& table = m_aVariable.m_cDefault;
      table.nRow += m_nVarCount;
      table.ReviseParam();
      UpdateViewFromData(m_aVariable, -1, 0);
      break;
    }
    default: {
      const int points = GetViewKind() == VIEW_POINTS;
      UpdateDataFromView(m_aVariable, -1, 0);
      JVariable v = NewElement(m_variable);
      // NewElement copies the dialog's variable together with its value, which the inserted
      // elements should not start with.
      v.m_sValue.Empty();
      v.m_dValue = 0;
      // A point's row is one more than its index because of the heading: selected row 3 means
      // element 2. The heading itself gives -1, which, like an index past the end, appends.
      const int index = first < 0 ? -1 : (points ? first - 1 : first);
      for (int i = 0; i < m_nVarCount; i++) {
        if (index >= 0 && index < m_aVariable.GetSize()) m_aVariable.InsertAt(index, v);
        else m_aVariable.Add(v);
      }
      UpdateViewFromData(m_aVariable, -1, 1);
      break;
    }
  }
  m_pGrid->SetFocus();
}

void CDlgScriptDefVar::OnButtonSet() {
  // The call also reads the typed counts into m_nRowCount and m_nColCount, and brings cell edits
  // into the table before it is resized. If a count is not a number, nothing is resized.
  if (!UpdateDataFromView(m_aVariable, -1, 0)) return;
  CTableParam& table = m_aVariable.m_cDefault;
  table.nRow = m_nRowCount < 0 ? 0 : m_nRowCount;
  table.nCol = m_nColCount < 0 ? 0 : m_nColCount;
  table.ReviseParam();
  UpdateViewFromData(m_aVariable, -1, 0);
}

// The value is a reference to one of the count members, which UpdateData(TRUE) refreshes first, so
// a number typed just before is what gets stepped.
void CDlgScriptDefVar::SpinBy(NMHDR* pNMHDR, LRESULT* pResult, int& value) {
  if (pResult) *pResult = 0;
  if (!UpdateData(TRUE)) return;
  const NMUPDOWN* ud = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
  // An up-down control with its default range reports a negative delta for the up arrow, hence the
  // subtraction: a delta of -1 turns 4 into 5. A delta of 1 at 0 is held at 0.
  value -= ud->iDelta;
  if (value < 0) value = 0;
  UpdateData(FALSE);
}

void CDlgScriptDefVar::OnDeltaposSpinInsert(NMHDR* pNMHDR, LRESULT* pResult) { SpinBy(pNMHDR, pResult, m_nVarCount); }
void CDlgScriptDefVar::OnDeltaposSpinRows(NMHDR* pNMHDR, LRESULT* pResult) { SpinBy(pNMHDR, pResult, m_nRowCount); }
void CDlgScriptDefVar::OnDeltaposSpinCols(NMHDR* pNMHDR, LRESULT* pResult) { SpinBy(pNMHDR, pResult, m_nColCount); }

void CDlgScriptDefVar::OnCheckBindFile() {}

void CDlgScriptDefVar::OnButtonImport() {
  if (!m_pGrid) return;
  CString path = m_browse.GetPathName();
  int ask = 1;
  if (!path.IsEmpty() && CStringOpr::FindFile(path)) {
    CString text;
    text.Format(L"是否读入文件 %s，\n替换当前内容？", (LPCTSTR)path);
    const int answer = MessageBox(text, L"Zarnek软件", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // Yes uses the file named in the browse button, No goes on to the file dialog to choose
    // another, and Cancel has already left.
    ask = answer != IDYES;
  }
  if (ask) {
    CFileDialog dlg(TRUE, NULL, NULL, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kTxtFilter, this);
    if (dlg.DoModal() != IDOK) return;
    path = dlg.GetPathName();
  }
  // A file the table refuses (too many rows or cells), or whose cells would
  // take more memory than its size allows, leaves the grid as it was.
  CTableParam table;
  if (!table.LoadTxtFile(path, kTab)) {
    CString text;
    text.Format(L"文件 %s 的行或单元格太多，未读入。", (LPCTSTR)path);
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return;
  }
  const int fixedRows = m_pGrid->GetFixedRowCount();
  const int fixedCols = m_pGrid->GetFixedColumnCount();
  CFileStatus status;
  // If the file's status cannot be read, the size counts as 0.
  const long long bytes = CFile::GetStatus(path, status) ? (long long)status.m_size : 0;
  // The counts are widened before the fixed rows and columns are added, so the sums cannot
  // overflow an int.
  if (!m_pGrid->TextFits((long long)table.nRow + fixedRows, (long long)table.nCol + fixedCols, bytes, FALSE)) return;
  // The file's first cell goes to the first cell that is not fixed: (1, 1) under a heading, (0, 1)
  // in the plain list. Just the grid changes; m_aVariable keeps its contents until the grid is
  // next read back.
  m_pGrid->UpdateViewFromData(CCellID(fixedRows, fixedCols), table);
  // Each view numbers its rows as its own fill does.
  switch (GetViewKind()) {
    case VIEW_TABLE: NumberRowsAndColumns(1, 0, 1); break;
    case VIEW_LIST: NumberRowsAndColumns(0, 1, 0); break;
    default: NumberRowsAndColumns(1, 1, 0); break;
  }
  m_pGrid->Invalidate();
}

void CDlgScriptDefVar::OnButtonSaveFile() {
  if (!m_pGrid) return;
  CTableParam table;
  // Takes what the grid shows now, including edits not yet stored, into a local table, so saving
  // to a file leaves m_aVariable alone.
  m_pGrid->UpdateDataFromView(CCellID(m_pGrid->GetFixedRowCount(), m_pGrid->GetFixedColumnCount()), table);
  CString path = m_browse.GetPathName();
  int ask = 1;
  if (!path.IsEmpty() && CStringOpr::FindFile(path)) {
    CString text;
    text.Format(L"是否保存文件 %s", (LPCTSTR)path);
    const int answer = MessageBox(text, L"Zarnek软件", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // The questions work as in the import: No leads to the file dialog instead of giving up.
    ask = answer != IDYES;
  }
  if (ask) {
    CFileDialog dlg(FALSE, L"txt", L"*.txt", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kTxtFilter, this);
    if (dlg.DoModal() != IDOK) return;
    path = dlg.GetPathName();
  }
  if (!table.SaveTxtFile(path, kTab)) {
    CString text;
    text.Format(L"无法保存文件 %s", (LPCTSTR)path);
    MessageBox(text, L"Zarnek软件", MB_OK | MB_ICONWARNING);
  }
}

// Stores the grid while its window still exists, then ends the dialog directly without the base
// class's OnOK.
void CDlgScriptDefVar::OnOK() {
  UpdateDataFromView(m_aVariable, -1, 0);
  EndDialog(IDOK);
}

void CDlgScriptDefVar::OnSize(UINT nType, int cx, int cy) { CResizingDialog::OnSize(nType, cx, cy); }

// Runs however the dialog is closed, so the counts and column widths are remembered after Cancel
// too.
void CDlgScriptDefVar::OnDestroy() {
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  const CString section = GetSettSection();
  sett.SetData(section, L"m_nVarCount", m_nVarCount);
  sett.SetData(section, L"m_nColCount", m_nColCount);
  // The parent gets WM_DESTROY before its child windows are destroyed, so the grid can still be
  // asked for its sizes here. The check covers a grid that was not created.
  if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->SaveRowColumSize(m_strSizeKey, 1, 0);
  CResizingDialog::OnDestroy();
}
