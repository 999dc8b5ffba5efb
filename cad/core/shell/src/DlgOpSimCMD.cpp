// The short-command page: its template and menu, the alias file between the
// grid and the list, duplicates, the suite's commands and the save.
#include "DlgOpSimCMD.h"

#include <acdocman.h>
#include <acedads.h>
#include <adscodes.h>
#include <afxdlgs.h>

#include "AcOpr.h"
#include "AcSysFileOpr.h"
#include "PravikEntry.h"
#include "StringOpr.h"

namespace dlg_op_simcmd {

const wchar_t kSizeName[] = L"SimCmdTable";
const wchar_t kFilter[] = L"AutoCAD简化命令文件 (*.pgp)|*.pgp||";
const wchar_t kBackup[] = L".BakByZK";
const COLORREF kWhite = 0xFFFFFF;
const UINT kCentred = DT_CENTER | DT_VCENTER;  // 5
const UINT kLeft = DT_VCENTER;                 // 4

// The static instance below registers both the page's template and its context menu at start-up,
// before either is loaded by its number.
struct SimCmdResources {
  SimCmdResources() {
    using D = CDlgOpSimCMD;
    ZkDlgTemplate t(D::IDD, L"", 0, 0, 330, 260, DS_SETFONT | DS_CONTROL | WS_CHILD, L"宋体", 9);
    t.PushButton(L"导入PGP", D::IDC_BROWSE, 5, 5, 320, 14);
    t.LText(L"", D::IDC_PLACE, 5, 22, 320, 212, SS_BLACKFRAME);
    t.PushButton(L"加命令", D::IDC_ADD, 5, 240, 50, 14);
    t.PushButton(L"重名检查", D::IDC_CHECK, 215, 240, 50, 14);
    t.PushButton(L"另存为...", D::IDC_SAVEAS, 270, 240, 55, 14);
    AfxRegisterDialog(PravikInstance(), t);

    ZkMenuTemplate menu;
    menu.nID = D::IDR_MENU;
    // The commands sit inside one popup because OnContextMenu fetches submenu 0 and tracks that.
    ZkMenuItem popup{L"简化命令", 0, MF_POPUP, {}};
    popup.sub.push_back(ZkMenuItem{L"插入命令(&A)", D::ID_INSERT_CMD, 0, {}});
    popup.sub.push_back(ZkMenuItem{L"插入注释(&N)", D::ID_INSERT_NOTE, 0, {}});
    popup.sub.push_back(ZkMenuItem{L"", 0, MF_SEPARATOR, {}});
    popup.sub.push_back(ZkMenuItem{L"切换命令注释(&T)", D::ID_TOGGLE, 0, {}});
    popup.sub.push_back(ZkMenuItem{L"删除选中行(&D)", D::ID_DELETE, 0, {}});
    popup.sub.push_back(ZkMenuItem{L"", 0, MF_SEPARATOR, {}});
    popup.sub.push_back(ZkMenuItem{L"添加Zarnek命令(&E)", D::ID_ADD_ZARNEK, 0, {}});
    menu.items.push_back(popup);
    AfxRegisterMenu(PravikInstance(), menu);
  }
};
const SimCmdResources g_simCmdResources;

// The grid's undo recording is held off while the page itself fills or reads it.
class UndoPaused {
 public:
  // Remembers the earlier setting, and the destructor puts that back instead of simply switching
  // undo on. Recording that was off therefore stays off, also on an early return.
  explicit UndoPaused(CGridCtrl& grid) : m_grid(grid), m_was(grid.m_bEnableUndo) { grid.m_bEnableUndo = 0; }
  ~UndoPaused() { m_grid.m_bEnableUndo = m_was; }
  UndoPaused(const UndoPaused&) = delete;
  UndoPaused& operator=(const UndoPaused&) = delete;

 private:
  CGridCtrl& m_grid;
  int m_was;
};

// An empty group means no duplicate and stays white. Otherwise the colour index is the group
// modulo 20, times 10, plus the offset: group 3 with offset 11 gives 41, and group 23 gives the
// same. Callers use 11 for commands and 10 for aliases, so the two columns differ within one group
// number.
COLORREF GroupColour(const CString& group, int offset) {
  if (group.IsEmpty()) return kWhite;
  const int g = _wtoi(group);
  return GetRGBByIndex((g % 20) * 10 + offset, 0);
}

// Comment lines are shown as one cell merged over the three columns, so a merged first cell marks
// such a row.
BOOL IsMergedRow(CGridCtrl& grid, int row) {
  CGridCellBase* cell = grid.GetCell(row, 0);
  return cell && cell->IsMerged();
}

BOOL FileExists(const CString& path) { return !path.IsEmpty() && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace dlg_op_simcmd

IMPLEMENT_DYNAMIC(CDlgOpSimCMD, CDlgOptions)

BEGIN_MESSAGE_MAP(CDlgOpSimCMD, CDlgOptions)
  ON_MESSAGE(CDlgOpSimCMD::WM_BROWSE_NOTIFY, &CDlgOpSimCMD::OnBrowseNotify)
  ON_BN_CLICKED(CDlgOpSimCMD::IDC_ADD, &CDlgOpSimCMD::OnAddCommand)
  ON_BN_CLICKED(CDlgOpSimCMD::IDC_CHECK, &CDlgOpSimCMD::OnCheckDuplicates)
  ON_BN_CLICKED(CDlgOpSimCMD::IDC_SAVEAS, &CDlgOpSimCMD::OnSaveAs)
  ON_WM_CONTEXTMENU()
  ON_COMMAND(CDlgOpSimCMD::ID_INSERT_CMD, &CDlgOpSimCMD::OnInsertCommand)
  ON_COMMAND(CDlgOpSimCMD::ID_INSERT_NOTE, &CDlgOpSimCMD::OnInsertNote)
  ON_COMMAND(CDlgOpSimCMD::ID_TOGGLE, &CDlgOpSimCMD::OnToggle)
  ON_COMMAND(CDlgOpSimCMD::ID_DELETE, &CDlgOpSimCMD::OnDeleteRows)
  ON_COMMAND(CDlgOpSimCMD::ID_ADD_ZARNEK, &CDlgOpSimCMD::OnAddZarnek)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgOpSimCMD::CDlgOpSimCMD(CWnd* pParent) : CDlgOptions(IDD, pParent) { m_szMinLayout = CSize(200, 200); }

CDlgOpSimCMD::~CDlgOpSimCMD() {}

void CDlgOpSimCMD::DoDataExchange(CDataExchange* pDX) {
  CDlgOptions::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BROWSE, m_wndBrowse);
}

BOOL CDlgOpSimCMD::OnInitDialog() {
  CDlgOptions::OnInitDialog();
  SetControlInfo(IDC_BROWSE, 4);
  SetControlInfo(IDC_ADD, 2);
  SetControlInfo(IDC_SAVEAS, 3);
  SetControlInfo(IDC_CHECK, 3);

  CRect place;
  if (CWnd* frame = GetDlgItem(IDC_PLACE)) {
    frame->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  m_Grid.Create(place, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER);
  SetControlInfo(IDC_GRID, 12);
  m_Grid.SetFont(GetFont());
  m_Grid.SetEditable(TRUE);
  m_Grid.EnableDragAndDrop(FALSE);
  m_Grid.EnableTitleTips(FALSE);
  m_Grid.m_bPasteAddRows = 1;
  m_Grid.SetColumnCount(3);
  m_Grid.SetRowCount(1);
  m_Grid.SetFixedRowCount(1);
  m_Grid.SetFixedColumnCount(0);
  static const wchar_t* const kHeads[] = {L"命令", L"简化命令", L"说明"};
  static const int kWidths[] = {160, 100, 230};
  for (int col = 0; col < 3; ++col) {
    m_Grid.SetItemText(0, col, kHeads[col]);
    m_Grid.SetColumnWidth(col, kWidths[col]);
  }
  // Widths kept from an earlier session replace the defaults, so this has to follow the loop.
  // OnDestroy saves them under the same name.
  m_Grid.LoadRowColumSize(dlg_op_simcmd::kSizeName, 1, 0);
  SetControlInfo(IDC_PLACE, 12);

  m_wndBrowse.SetButtonStyle(98);
  m_wndBrowse.SetButtonText(L"");
  m_wndBrowse.SetDialogTitle(L"请您AutoCAD简化命令文件(PGP文件)");
  m_wndBrowse.SetDialogBanner(L"请您AutoCAD简化命令文件(PGP文件)");
  m_wndBrowse.SetFilter(dlg_op_simcmd::kFilter);
  m_wndBrowse.SetTooltipText(L"点击选择文件!");
  m_wndBrowse.SetNotifyMessageID(WM_BROWSE_NOTIFY);

  ACHAR found[1024] = {0};
  // Searches AutoCAD's support path. If nothing is found the list is emptied and the grid keeps
  // only its heading.
  if (acedFindFile(L"acad.pgp", found) == RTNORM) {
    // Shown first: the field's change report reads the file.
    m_wndBrowse.SetPathName(found);
    LoadPgp(found);
    // Switched on only after the first fill, so undo cannot take the loaded rows away.
    m_Grid.m_bEnableUndo = 1;
  } else {
    m_arrCmds.Reset();
    UpdateViewFromData();
  }
  return TRUE;
}

// Gives an empty path until the control exists, and SavePgp treats that as nothing to save.
CString CDlgOpSimCMD::GetPgpPath() const { return m_wndBrowse.GetSafeHwnd() ? m_wndBrowse.GetPathName() : CString(); }

void CDlgOpSimCMD::LoadPgp(const CString& path) {
  CAcSysFileOpr::LoadPgpFile(m_arrCmds, path);
  UpdateViewFromData();
}

// Reacts only to a changed path. The LoadFile call merely exchanges the dialog's fields; LoadPgp
// does the reading.
LRESULT CDlgOpSimCMD::OnBrowseNotify(WPARAM wParam, LPARAM) {
  if (wParam != BC_NOTIFY_CHANGED) return 0;
  LoadFile(CString(), CString());
  LoadPgp(m_wndBrowse.GetPathName());
  return 0;
}

// Key and file are ignored, because this page keeps its data in the alias file, which OnOK writes.
void CDlgOpSimCMD::SaveFile(CString, CString) {
  if (GetSafeHwnd()) UpdateData(TRUE), UpdateData(FALSE);
}

void CDlgOpSimCMD::LoadFile(CString, CString) {
  if (GetSafeHwnd()) UpdateData(TRUE), UpdateData(FALSE);
}

int CDlgOpSimCMD::OnSetActive() {
  // Re-setting the path reads the file as stored; unapplied edits go.
  if (m_wndBrowse.GetSafeHwnd()) m_wndBrowse.SetPathName(m_wndBrowse.GetPathName());
  return TRUE;
}

// Prefers the copy SavePgp made before its first write and otherwise rereads the file itself. Only
// the grid changes; the path still names the live file, so OnOK is what writes the restored
// aliases there.
void CDlgOpSimCMD::OnReset() {
  const CString path = GetPgpPath();
  const CString backup = path + dlg_op_simcmd::kBackup;
  LoadPgp(dlg_op_simcmd::FileExists(backup) ? backup : path);
}

// Returns 1 when the file was written and 0 for an empty path or a failed write.
int CDlgOpSimCMD::SavePgp(const CString& path, BOOL bBackup) {
  if (path.IsEmpty()) return 0;
  if (bBackup) {
    const CString backup = path + dlg_op_simcmd::kBackup;
    // A copy is made only while none exists, so later saves do not replace it and it keeps the
    // content from before the first save.
    if (!dlg_op_simcmd::FileExists(backup) && dlg_op_simcmd::FileExists(path)) CopyFileW(path, backup, TRUE);
  }
  // A failed save has been reported by the writer; the host keeps its aliases.
  if (!CAcSysFileOpr::SavePgpFile(m_arrCmds, path)) return 0;
  // The value 16 makes AutoCAD read its alias file again, so new aliases work without a restart.
  // It must follow the write.
  CAcOpr::SetVar(L"RE-INIT", 16);
  return 1;
}

void CDlgOpSimCMD::OnOK() {
  if (!m_Grid.GetSafeHwnd()) return;
  // The grid may hold edits that m_arrCmds has not seen, so it is read before saving.
  UpdateDataFromView();
  SavePgp(GetPgpPath(), TRUE);
}

// Entry i is shown in row i + 1. CheckDuplicates and DeleteSelectedRows count on that relation.
void CDlgOpSimCMD::UpdateViewFromData() {
  if (!m_Grid.GetSafeHwnd()) return;
  using namespace dlg_op_simcmd;
  UndoPaused paused(m_Grid);
  // Old merges must not reach the new rows.
  m_Grid.SetRowCount(1);
  m_Grid.SetRowCount(static_cast<int>(m_arrCmds.GetSize()) + 1);
  for (int i = 0; i < m_arrCmds.GetSize(); ++i) {
    const CJButtonParam& entry = m_arrCmds[i];
    const int row = i + 1;
    // A set flag marks an alias line with three cells; anything else is a comment, kept whole in
    // m_sCommand and shown across the merged row.
    if (entry.m_bFlag) {
      m_Grid.SetItemText(row, 0, entry.m_sCommand);
      m_Grid.SetItemText(row, 1, entry.m_sShortcut);
      m_Grid.SetItemText(row, 2, entry.m_sName);
      for (int col = 0; col < 3; ++col) m_Grid.SetItemFormat(row, col, kCentred);
      m_Grid.SetItemFormat(row, 2, kLeft);
      // In this page m_sOption and m_sBitmap hold the duplicate group numbers written by
      // CheckDuplicates, for the command and the alias.
      m_Grid.SetItemBkColour(row, 0, GroupColour(entry.m_sOption, 11));
      m_Grid.SetItemBkColour(row, 1, GroupColour(entry.m_sBitmap, 10));
      m_Grid.SetItemBkColour(row, 2, kWhite);
    } else {
      m_Grid.SetItemText(row, 0, entry.m_sCommand);
      for (int col = 0; col < 3; ++col) {
        m_Grid.SetItemFormat(row, col, kLeft);
        m_Grid.SetItemBkColour(row, col, kWhite);
      }
      m_Grid.MergeCells(row, 0, row, 2);
    }
  }
  m_Grid.Invalidate();
}

// Rebuilds the list from the rows in their order. Entries start fresh, so group numbers are not
// carried over and the duplicate colours go at the next refill.
void CDlgOpSimCMD::UpdateDataFromView() {
  if (!m_Grid.GetSafeHwnd()) return;
  dlg_op_simcmd::UndoPaused paused(m_Grid);
  m_arrCmds.Reset();
  for (int row = 1; row < m_Grid.GetRowCount(); ++row) {
    CJButtonParam entry;
    entry.m_sCommand = m_Grid.GetItemText(row, 0);
    entry.m_sShortcut = m_Grid.GetItemText(row, 1);
    entry.m_sName = m_Grid.GetItemText(row, 2);
    // An alias line typed into a comment row becomes an alias.
    if (CAcSysFileOpr::IsValidSimCmdString(entry.m_sCommand)) {
      CString command, alias;
      // If the split fails, the row's text is kept as typed.
      if (CAcSysFileOpr::GetCmdAndSimCmd(entry.m_sCommand, command, alias)) {
        entry.m_sCommand = command.Trim();
        entry.m_sShortcut = alias.Trim();
      }
    }
    // The kind of line is judged from its content, not from whether the row is merged.
    entry.m_bFlag = CAcSysFileOpr::IsValidSimCmdString(entry) ? 1 : 0;
    m_arrCmds.Add(entry);
  }
}

// A grid without a selection gives a negative row, which InsertRow takes as the end of the list.
int CDlgOpSimCMD::FirstSelectedRow() const {
  const CCellRange range = m_Grid.GetSelectedCellRange();
  return range.minRow;
}

// Adds an empty row at nRow; a negative number or one past the end appends. Only the grid changes
// here, and the list learns of the row when UpdateDataFromView next runs.
void CDlgOpSimCMD::InsertRow(int nRow, BOOL bNote) {
  if (!m_Grid.GetSafeHwnd()) return;
  // The header stays the first row.
  if (nRow == 0) nRow = 1;
  if (nRow < 0) nRow = m_Grid.GetRowCount();
  int row = nRow;
  if (nRow < m_Grid.GetRowCount())
    row = m_Grid.InsertRow(L"", nRow);
  else
    row = m_Grid.InsertRow(L"", -1);
  if (row < 0) return;
  for (int col = 0; col < 3; ++col) {
    m_Grid.SetItemText(row, col, L"");
    m_Grid.SetItemFormat(row, col, bNote ? dlg_op_simcmd::kLeft : dlg_op_simcmd::kCentred);
    m_Grid.SetItemBkColour(row, col, dlg_op_simcmd::kWhite);
  }
  if (bNote) m_Grid.MergeCells(row, 0, row, 2);
  m_Grid.SetSelectedRange(row, 0, row, 2);
  m_Grid.EnsureVisible(row, 0);
  m_Grid.Invalidate();
}

// Numbers the groups of equal commands and equal aliases separately, ignoring case, and lets
// UpdateViewFromData colour them. With the aliases L, C, L, l the first pass gives entries 0, 2
// and 3 the group 0; entries 2 and 3 are then no longer free and start no group of their own.
void CDlgOpSimCMD::CheckDuplicates() {
  UpdateDataFromView();
  const int count = static_cast<int>(m_arrCmds.GetSize());
  for (int i = 0; i < count; ++i)
    if (m_arrCmds[i].m_bFlag) {
      m_arrCmds[i].m_sOption.Empty();
      m_arrCmds[i].m_sBitmap.Empty();
    }
  int gc = 0, ga = 0, fc = -1, fa = -1;
  CString text;
  for (int p = 0; p < count; ++p) {
    CJButtonParam& a = m_arrCmds[p];
    if (!a.m_bFlag) continue;
    BOOL sameCommand = FALSE, sameAlias = FALSE;
    // Noted before the inner loop, because the first match fills a's own group. Testing the field
    // inside the loop would stop there and miss a third equal entry.
    const BOOL commandFree = a.m_sOption.IsEmpty(), aliasFree = a.m_sBitmap.IsEmpty();
    for (int q = 0; q < count; ++q) {
      if (q == p || !m_arrCmds[q].m_bFlag) continue;
      CJButtonParam& b = m_arrCmds[q];
      if (commandFree && a.m_sCommand.CompareNoCase(b.m_sCommand) == 0) {
        text.Format(L"%d", gc);
        a.m_sOption = b.m_sOption = text;
        sameCommand = TRUE;
        if (fc < 0) fc = p;
      }
      if (aliasFree && a.m_sShortcut.CompareNoCase(b.m_sShortcut) == 0) {
        text.Format(L"%d", ga);
        a.m_sBitmap = b.m_sBitmap = text;
        sameAlias = TRUE;
        if (fa < 0) fa = p;
      }
    }
    // The counter moves on only when a group was found, so the numbers have no gaps.
    if (sameCommand) ++gc;
    if (sameAlias) ++ga;
  }
  UpdateViewFromData();
  // Scrolls to the first repeated alias, or to the first repeated command if no alias repeats. The
  // 1 added accounts for the heading row.
  if (fa >= 0)
    m_Grid.EnsureVisible(fa + 1, 0);
  else if (fc >= 0)
    m_Grid.EnsureVisible(fc + 1, 0);
}

void CDlgOpSimCMD::DeleteSelectedRows() {
  CIntArray rows;
  m_Grid.GetSelectRows(rows);
  if (rows.GetSize() == 0) AfxMessageBox(L"请选中删除！");
  if (AfxMessageBox(L"确定删除所有选中行吗？", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // Reading the grid first keeps unsaved edits, which the refill below would lose, and lines the
  // entries up with the row numbers.
  UpdateDataFromView();
  // Goes from the last row to the first, so a removal does not shift the entries still to go; this
  // counts on the rows being in ascending order. The heading row would give -1 and is skipped.
  for (INT_PTR i = rows.GetSize() - 1; i >= 0; --i) {
    const int index = rows[i] - 1;
    if (index >= 0 && index < m_arrCmds.GetSize()) m_arrCmds.RemoveAt(index);
  }
  UpdateViewFromData();
}

// Adds the suite's toolbar commands that the list lacks, with the command itself as the first
// alias. Edits in the grid are read before and shown again after.
void CDlgOpSimCMD::AddZarnekCommands() {
  CJToolBarParam bars;
  CJToolBarParam::LoadToolbar(bars);
  UpdateDataFromView();
  for (INT_PTR b = 0; b < bars.GetSize(); ++b) {
    JButtonArray& bar = bars[b];
    for (INT_PTR k = 0; k < bar.GetSize(); ++k) {
      const CJButtonParam& button = bar[k];
      // A command containing a space counts as present from the start, so it is not added as an
      // alias.
      BOOL present = button.m_sCommand.Find(L' ') >= 0;
      for (INT_PTR i = 0; i < m_arrCmds.GetSize(); ++i) {
        CJButtonParam& entry = m_arrCmds[i];
        if (entry.m_bFlag && entry.m_sCommand == button.m_sCommand) {
          // An entry that is already listed keeps its alias and only takes the button's name as
          // its description.
          entry.m_sName = button.m_sName;
          present = TRUE;
        }
      }
      if (present) continue;
      CJButtonParam entry;
      entry.m_sName = button.m_sName;
      entry.m_sCommand = button.m_sCommand;
      entry.m_sShortcut = button.m_sCommand;
      entry.m_bFlag = 1;
      // Added to the list being searched, so a second button with the same command finds it and
      // adds nothing.
      m_arrCmds.Add(entry);
    }
  }
  UpdateViewFromData();
}

// Switches the look of the selected rows between three cells and one merged cell. It works on the
// grid only, not on m_arrCmds.
void CDlgOpSimCMD::ToggleSelectedRows() {
  CIntArray rows;
  m_Grid.GetSelectRows(rows);
  for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
    const int row = rows[i];
    if (row < 1 || row >= m_Grid.GetRowCount()) continue;
    if (dlg_op_simcmd::IsMergedRow(m_Grid, row)) {
      m_Grid.UnMergeCells(row, 0, row, 2);
      for (int col = 0; col < 3; ++col) m_Grid.SetItemFormat(row, col, dlg_op_simcmd::kCentred);
    } else {
      for (int col = 0; col < 3; ++col) m_Grid.SetItemFormat(row, col, dlg_op_simcmd::kLeft);
      m_Grid.MergeCells(row, 0, row, 2);
    }
  }
  m_Grid.Invalidate();
}

void CDlgOpSimCMD::OnAddCommand() {
  const int first = FirstSelectedRow();
  // The button inserts below the selection, while the menu commands insert at the selected row and
  // push it down. Without a selection both append.
  InsertRow(first < 0 ? -1 : first + 1, FALSE);
}

void CDlgOpSimCMD::OnCheckDuplicates() { CheckDuplicates(); }

void CDlgOpSimCMD::OnSaveAs() {
  CFileDialog dlg(FALSE, L"*.pgp", L"acad", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, dlg_op_simcmd::kFilter, this);
  if (dlg.DoModal() != IDOK) return;
  // What is typed in the grid is what the user saves.
  UpdateDataFromView();
  // No backup is made for a file chosen here, and the path shown in the page stays as it was.
  SavePgp(dlg.GetPathName(), FALSE);
}

void CDlgOpSimCMD::OnContextMenu(CWnd*, CPoint point) {
  // Lives until the method returns, so it covers both loading the menu and tracking it.
  CPravikModalResource use;
  CMenu menu;
  if (!menu.LoadMenu(IDR_MENU)) return;
  if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CDlgOpSimCMD::OnInsertCommand() { InsertRow(FirstSelectedRow(), FALSE); }
void CDlgOpSimCMD::OnInsertNote() { InsertRow(FirstSelectedRow(), TRUE); }
void CDlgOpSimCMD::OnToggle() { ToggleSelectedRows(); }
void CDlgOpSimCMD::OnDeleteRows() { DeleteSelectedRows(); }
void CDlgOpSimCMD::OnAddZarnek() { AddZarnekCommands(); }

void CDlgOpSimCMD::OnDestroy() {
  // The column widths must be read while the grid window still exists, so this comes before the
  // base class.
  if (m_Grid.GetSafeHwnd()) m_Grid.SaveRowColumSize(dlg_op_simcmd::kSizeName, 1, 0);
  CDlgOptions::OnDestroy();
}
