// The table set-up dialog and its template 203.
#include "TableInitDlg.h"

#include <commctrl.h>
#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>

#include "AcDlgVar.h"
#include "MKGlobeInfo.h"
#include "MorlackeEntry.h"
#include "TableDlg.h"
#include "TableHeaderMangerDlg.h"

namespace table_init_dlg {

// Gives Template an address inside this module, from which ZkModuleOf finds the module handle that
// the dialog is registered under.
void Anchor() {}

struct Template {
  Template() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    // The units "(mm)" take the room their text needs: the right column and
    // the boxes around it stand further right than the first drawing had them.
    ZkDlgTemplate t(CTableInitDlg::IDD, L"表格初始化", 0, 0, 220, 139,
                    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Tahoma", 8);
    t.GroupBox(L"选择表头", -1, 7, 4, 206, 62);
    t.LText(L"表头分类", -1, 14, 18, 36, 8);
    t.ComboBox(CTableInitDlg::IDC_TYPE, 52, 16, 106, 120);
    t.PushButton(L"设置表头", CTableInitDlg::IDC_SET_TITLE, 164, 15, 44, 14);
    t.LText(L"表头名称", -1, 14, 34, 36, 8);
    t.ComboBox(CTableInitDlg::IDC_NAME, 52, 32, 156, 120);
    t.LText(L"表头信息", -1, 14, 50, 36, 8);
    t.EditText(CTableInitDlg::IDC_INFO, 52, 48, 156, 12, ES_AUTOHSCROLL | ES_READONLY);
    t.GroupBox(L"表格参数", -1, 7, 68, 206, 46);
    t.LText(L"总行数", -1, 14, 82, 30, 8);
    t.EditText(CTableInitDlg::IDC_ROWS, 46, 80, 36, 12, ES_AUTOHSCROLL | ES_NUMBER);
    // The spin has neither UDS_AUTOBUDDY nor UDS_SETBUDDYINT, so it never changes the edit beside
    // it: the number moves only through the UDN_DELTAPOS handlers. It sits flush with the edit's
    // right edge, 46 + 36 = 82.
    t.Control(L"", CTableInitDlg::IDC_ROWS_SPIN, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 82, 80, 10, 12);
    t.LText(L"总列数", -1, 113, 82, 30, 8);
    t.EditText(CTableInitDlg::IDC_COLS, 145, 80, 36, 12, ES_AUTOHSCROLL | ES_NUMBER);
    t.Control(L"", CTableInitDlg::IDC_COLS_SPIN, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 181, 80, 10, 12);
    t.LText(L"默认行高", -1, 14, 98, 30, 8);
    t.EditText(CTableInitDlg::IDC_ROWH, 46, 96, 36, 12, ES_AUTOHSCROLL | ES_NUMBER);
    t.Control(L"", CTableInitDlg::IDC_ROWH_SPIN, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 82, 96, 10, 12);
    // The unit ends at 93 + 19 = 112, one unit short of the right column at 113. The one after the
    // column width ends at 192 + 19 = 211, inside the box that ends at 7 + 206 = 213.
    t.LText(L"(mm)", -1, 93, 98, 19, 8);
    t.LText(L"默认列宽", -1, 113, 98, 30, 8);
    t.EditText(CTableInitDlg::IDC_COLW, 145, 96, 36, 12, ES_AUTOHSCROLL | ES_NUMBER);
    t.Control(L"", CTableInitDlg::IDC_COLW_SPIN, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 181, 96, 10, 12);
    t.LText(L"(mm)", -1, 192, 98, 19, 8);
    t.DefPushButton(L"确 定", IDOK, 102, 120, 50, 14);
    t.PushButton(L"取 消", IDCANCEL, 163, 120, 50, 14);
    AfxRegisterDialog(self, t);
  }
};
// Constructing this object registers the template during static initialisation, so no dialog code
// has to ask for it.
const Template g_template;

// The text of a combo's entry i (empty when there is none).
CString EntryText(CComboBox& box, int i) {
  CString text;
  // GetCurSel gives -1 when nothing is selected. The range check turns that into an empty text, so
  // callers may pass the result straight in.
  if (i >= 0 && i < box.GetCount()) box.GetLBText(i, text);
  return text;
}

// Selects the entry reading text; FALSE when none does.
BOOL SelectText(CComboBox& box, const CString& text) {
  // Compares whole texts, since the combo's own search also accepts an entry that merely begins
  // with the text. SetCurSel sends no CBN_SELCHANGE, so the caller has to run whatever should
  // follow the new selection.
  for (int i = 0; i < box.GetCount(); i++)
    if (EntryText(box, i) == text) {
      box.SetCurSel(i);
      return TRUE;
    }
  return FALSE;
}

}  // namespace table_init_dlg

using namespace table_init_dlg;

BEGIN_MESSAGE_MAP(CTableInitDlg, CDialog)
  ON_CBN_SELCHANGE(CTableInitDlg::IDC_NAME, &CTableInitDlg::OnSelchangeName)
  ON_CBN_SELCHANGE(CTableInitDlg::IDC_TYPE, &CTableInitDlg::OnSelchangeType)
  ON_EN_KILLFOCUS(CTableInitDlg::IDC_ROWS, &CTableInitDlg::OnEditKillFocus)
  ON_EN_KILLFOCUS(CTableInitDlg::IDC_COLS, &CTableInitDlg::OnEditKillFocus)
  ON_EN_KILLFOCUS(CTableInitDlg::IDC_ROWH, &CTableInitDlg::OnEditKillFocus)
  ON_EN_KILLFOCUS(CTableInitDlg::IDC_COLW, &CTableInitDlg::OnEditKillFocus)
  ON_BN_CLICKED(CTableInitDlg::IDC_SET_TITLE, &CTableInitDlg::OnSetTitle)
  ON_NOTIFY(UDN_DELTAPOS, CTableInitDlg::IDC_ROWS_SPIN, &CTableInitDlg::OnSpinRows)
  ON_NOTIFY(UDN_DELTAPOS, CTableInitDlg::IDC_COLS_SPIN, &CTableInitDlg::OnSpinCols)
  ON_NOTIFY(UDN_DELTAPOS, CTableInitDlg::IDC_ROWH_SPIN, &CTableInitDlg::OnSpinRowHeight)
  ON_NOTIFY(UDN_DELTAPOS, CTableInitDlg::IDC_COLW_SPIN, &CTableInitDlg::OnSpinColWidth)
END_MESSAGE_MAP()

CTableInitDlg::CTableInitDlg(CWnd* pParent)
    : CDialog(IDD, pParent),
      m_nCols(6),
      m_nColWidth(20),
      m_nRows(6),
      m_nRowHeight(8),
      m_bTitle(0),
      m_sCaption(L"表格初始化"),
      m_nMinRows(1),
      m_nMinCols(1) {}

// The first call, made from CDialog::OnInitDialog, attaches the two combos, so nothing may fill
// them before it. The four numbers are bound as integers: text that is no number makes
// UpdateData(TRUE) return FALSE, and the handlers then stop without acting on it.
void CTableInitDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NAME, m_cNameCombo);
  DDX_Control(pDX, IDC_TYPE, m_cTypeCombo);
  DDX_Text(pDX, IDC_INFO, m_sInfo);
  DDX_Text(pDX, IDC_COLS, m_nCols);
  DDX_Text(pDX, IDC_COLW, m_nColWidth);
  DDX_Text(pDX, IDC_ROWS, m_nRows);
  DDX_Text(pDX, IDC_ROWH, m_nRowHeight);
}

// The first entry is turned into an empty string, which is what the template lookups receive as
// the category. It is recognised by its text, so the key and default text here must stay the same
// as in FillTypes.
CString CTableInitDlg::SelectedType() {
  const CString text = EntryText(m_cTypeCombo, m_cTypeCombo.GetCurSel());
  return text == MKText(L"IDS_WHOLE_HEADER", L"全部表头") ? CString() : text;
}

// Empty means a blank table, and OnNameChosen then skips the lookup. The text compared here must
// match the one FillNames adds.
CString CTableInitDlg::SelectedName() {
  const CString text = EntryText(m_cNameCombo, m_cNameCombo.GetCurSel());
  return text == MKText(L"IDS_BLANK_TALBE", L"空白表格") ? CString() : text;
}

// Rebuilds the list and goes back to its first entry. The name list is not touched, so callers run
// FillNames afterwards.
void CTableInitDlg::FillTypes() {
  m_cTypeCombo.ResetContent();
  m_cTypeCombo.AddString(MKText(L"IDS_WHOLE_HEADER", L"全部表头"));
  CStringArray types;
  CAcDlgVar::GetTitleType(types);
  for (INT_PTR i = 0; i < types.GetSize(); i++) m_cTypeCombo.AddString(types[i]);
  m_cTypeCombo.SetCurSel(0);
}

// Lists the names under the category now selected, so the category combo must be filled and set
// first. The blank table is left selected.
void CTableInitDlg::FillNames() {
  m_cNameCombo.ResetContent();
  m_cNameCombo.AddString(MKText(L"IDS_BLANK_TALBE", L"空白表格"));
  CStringArray names;
  CAcDlgVar::GetTitleName(names, SelectedType());
  for (INT_PTR i = 0; i < names.GetSize(); i++) m_cNameCombo.AddString(names[i]);
  m_cNameCombo.SetCurSel(0);
}

BOOL CTableInitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_sCaption);
  FillTypes();
  FillNames();
  MKGlobeInfo()->m_Language.SetDialogStrings(this, IDD);
  // Set a second time so that m_sCaption is the title that stays, whatever SetDialogStrings put
  // there.
  SetWindowText(m_sCaption);
  return TRUE;
}

// GetTitleParam only serves to find the path; the template itself is then read into m_cTitle. With
// the blank entry, m_cTitle keeps what it held before, so m_bTitle alone tells whether its
// contents count. A failed lookup or read is treated like a blank table.
void CTableInitDlg::OnNameChosen() {
  const CString name = SelectedName();
  CTableTitleParam found;
  CString path;
  // The lookup leaves the last file it read in found: only a hit is taken.
  if (!name.IsEmpty() && CAcDlgVar::GetTitleParam(found, path, SelectedType(), name) && m_cTitle.ReadFile(path))
    m_bTitle = 1;
  else
    m_bTitle = 0;
  UpdateInfo();
}

void CTableInitDlg::OnSelchangeName() { OnNameChosen(); }

void CTableInitDlg::OnSelchangeType() { FillNames(); }

// Takes the edits in first, because the UpdateData(FALSE) at the end writes all fields back and
// would otherwise undo what was typed. With a 3 x 4 template of kind 1 and the starting 6 x 6, the
// columns become 4 and are closed, while the rows stay 6 and open but cannot go below 3.
void CTableInitDlg::UpdateInfo() {
  if (!UpdateData(TRUE)) return;
  const int edits[] = {IDC_COLS, IDC_COLW, IDC_ROWS, IDC_ROWH};
  // All four are opened again before the kind is looked at, since the template chosen before may
  // have closed some of them.
  for (int id : edits)
    if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(TRUE);
  if (m_bTitle) {
    m_nMinRows = m_cTitle.nRow;
    m_nMinCols = m_cTitle.nCol;
    CString kind;
    if (m_cTitle.nTableKind == 1) {
      GetDlgItem(IDC_COLS)->EnableWindow(FALSE);
      GetDlgItem(IDC_COLW)->EnableWindow(FALSE);
      m_nCols = m_nMinCols;
      kind = MKText(L"IDS_VERTICAL_TABLE", L"竖向表头");
    } else if (m_cTitle.nTableKind == 2) {
      GetDlgItem(IDC_ROWS)->EnableWindow(FALSE);
      GetDlgItem(IDC_ROWH)->EnableWindow(FALSE);
      m_nRows = m_nMinRows;
      kind = MKText(L"IDS_HORIZONTAL_TABLE", L"横向表头");
    } else {
      // Every kind other than 1 and 2 lands here, among them the 3 that CTitleAddDlg stores: both
      // counts come from the template and nothing can be edited.
      for (int id : edits) GetDlgItem(id)->EnableWindow(FALSE);
      m_nRows = m_nMinRows;
      m_nCols = m_nMinCols;
      kind = MKText(L"IDS_FIXUP_TABLE", L"横竖向表头");
    }
    // A 3 x 4 template of kind 1 reads " 3 行, 4 列, 竖向表头" with the default texts. The casts are
    // needed because Format takes variable arguments and must get plain string pointers.
    m_sInfo.Format(L" %d %s, %d %s, %s", m_cTitle.nRow, (LPCWSTR)MKText(L"IDS_ROWS_UNIT", L"行"), m_cTitle.nCol,
                   (LPCWSTR)MKText(L"IDS_COLS_UNIT", L"列"), (LPCWSTR)kind);
  } else {
    m_nMinRows = 1;
    m_nMinCols = 1;
    m_sInfo.Empty();
  }
  // A typed 2 under a template of 3 rows becomes 3 here. Going back to a blank table only lowers
  // the floor to 1, so the counts a template left in the edits stay.
  m_nRows = std::max(m_nRows, m_nMinRows);
  m_nCols = std::max(m_nCols, m_nMinCols);
  m_nColWidth = std::max(m_nColWidth, 1);
  m_nRowHeight = std::max(m_nRowHeight, 1);
  UpdateData(FALSE);
}

void CTableInitDlg::OnEditKillFocus() { UpdateInfo(); }

// Shared by the four spins. value must be one of the members bound in DoDataExchange:
// UpdateData(TRUE) refreshes it from the edit, and UpdateData(FALSE) shows the changed number.
void CTableInitDlg::Spin(NMHDR* pNMHDR, LRESULT* pResult, int& value, int minimum) {
  *pResult = 0;
  if (!UpdateData(TRUE)) return;
  // No range is set here, and in the control's default range, 100 down to 0, the up arrow sends a
  // negative iDelta. Subtracting makes up count upwards: 6 - (-1) = 7.
  value -= reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta;
  value = std::max(value, minimum);
  UpdateData(FALSE);
}

void CTableInitDlg::OnSpinRows(NMHDR* pNMHDR, LRESULT* pResult) { Spin(pNMHDR, pResult, m_nRows, 1); }
void CTableInitDlg::OnSpinCols(NMHDR* pNMHDR, LRESULT* pResult) { Spin(pNMHDR, pResult, m_nCols, 1); }
// Sizes are millimetres: their floor is 1, whatever the template's counts.
void CTableInitDlg::OnSpinRowHeight(NMHDR* pNMHDR, LRESULT* pResult) { Spin(pNMHDR, pResult, m_nRowHeight, 1); }
void CTableInitDlg::OnSpinColWidth(NMHDR* pNMHDR, LRESULT* pResult) { Spin(pNMHDR, pResult, m_nColWidth, 1); }

// The manager can delete templates, so both lists are rebuilt however it was closed. The category
// is selected before FillNames, which lists by it. If the manager's name is not found, the blank
// entry that FillNames selected stays. OnNameChosen is called by hand because setting a selection
// in code raises no notification.
void CTableInitDlg::OnSetTitle() {
  CString chosen = EntryText(m_cNameCombo, m_cNameCombo.GetCurSel());
  CTableHeaderMangerDlg manager(this);
  manager.m_sName = chosen;
  {
    CMKResource resource;
    manager.DoModal();
  }
  FillTypes();
  if (manager.m_sType.IsEmpty() || !SelectText(m_cTypeCombo, manager.m_sType)) m_cTypeCombo.SetCurSel(0);
  FillNames();
  SelectText(m_cNameCombo, manager.m_sName);
  OnNameChosen();
}

// With a template, m_cTitle goes out just as it was read, and the counts and sizes from the edits
// stay in their own members for the caller.
void CTableInitDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (!m_bTitle) {
    // A blank table: nothing of a template looked at earlier stays in it.
    m_cTitle = CTableTitleParam();
    m_cTitle.nRow = m_nRows;
    m_cTitle.nCol = m_nCols;
    m_cTitle.arRowHeight.Add(m_nRowHeight);
    m_cTitle.arColWidth.Add(m_nColWidth);
    // Spreads the single height and width over the whole table: the starting values give six
    // heights of 8 and six widths of 20.
    m_cTitle.ReviseParam();
  }
  EndDialog(IDOK);
}
