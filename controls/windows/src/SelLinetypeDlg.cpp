// The linetype picker and its template, registered with the library's resources.
#include "SelLinetypeDlg.h"

#include <afxfile.h>

#include "AcSysFileOpr.h"

namespace {

// These ids tie three places together: the template below, the exchange in DoDataExchange and the
// list's entries in the message map.
const int kIdcBrowse = 7010;
const int kIdcName = 223;
const int kIdcList = 245;
const int kIdcDescription = 246;
// Rows kept above the chosen one when it is scrolled into view.
const int kRowsAbove = 5;

// An empty path is turned away before the search, so a picker opened without a linetype file takes
// the default-name branch in OnInitDialog.
bool FileFound(const CString& path) {
  if (path.IsEmpty()) return false;
  CFileFind find;
  const bool found = find.FindFile(path) != FALSE;
  find.Close();
  return found;
}

struct LinetypeDlgTemplate {
  LinetypeDlgTemplate() {
    // The address of a function in this file tells which module the template belongs to, so it is
    // registered under that module's handle.
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&FileFound));
    ZkDlgTemplate t(CSelLinetypeDlg::IDD, L"选择线型", 0, 0, 319, 218,
                    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Tahoma", 9);
    t.PushButton(L"文件", kIdcBrowse, 4, 5, 310, 13);
    t.LText(L"Static", kIdcName, 5, 23, 65, 10);
    t.LText(L"Static", kIdcDescription, 77, 23, 234, 10);
    t.Control(L"List1", kIdcList, WC_LISTVIEWW,
              WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOLABELWRAP | WS_BORDER | WS_TABSTOP, 3, 38, 312,
              154);
    t.DefPushButton(L"确 定", IDOK, 151, 198, 50, 14);
    t.PushButton(L"取 消", IDCANCEL, 232, 198, 50, 14);
    AfxRegisterDialog(self, t);
  }
};
// Built during static initialisation, so the template is registered before ordinary code in the
// program can open the dialog.
const LinetypeDlgTemplate g_linetypeDlgTemplate;

}  // namespace

BEGIN_MESSAGE_MAP(CSelLinetypeDlg, CDialog)
  ON_NOTIFY(LVN_ITEMCHANGED, kIdcList, &CSelLinetypeDlg::OnItemchangedListLineType)
  ON_NOTIFY(NM_DBLCLK, kIdcList, &CSelLinetypeDlg::OnDblclkListLineType)
END_MESSAGE_MAP()

CSelLinetypeDlg::CSelLinetypeDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

// The two labels are exchanged like edit boxes: UpdateData(TRUE) reads their text back into the
// strings and UpdateData(FALSE) shows the strings. OnOK depends on this, as it takes its result
// from the label strings and not from the list.
void CSelLinetypeDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdcBrowse, m_browse);
  DDX_Control(pDX, kIdcList, m_list);
  DDX_Text(pDX, kIdcName, m_strLinetype);
  DDX_Text(pDX, kIdcDescription, m_strDescription);
}

BOOL CSelLinetypeDlg::OnInitDialog() {
  // Has to come first: it runs DoDataExchange, which attaches m_browse and m_list to their
  // windows. The calls below need those windows.
  CDialog::OnInitDialog();
  m_browse.SetButtonStyle(BC_BTN_ICON | BC_CTL_ALLOWEDIT | BC_CTL_FILEDIALOG);
  m_browse.SetButtonText(L"");
  m_browse.SetDialogTitle(L"选择线型文件");
  m_browse.SetDialogBanner(L"选择线型文件");
  m_browse.SetFilter(L"线型文件 (*.lin)|*.lin||");
  m_browse.SetTooltipText(L"点击选择线型文件!");
  // The rows are read afresh when the file exists. Otherwise m_linetypes keeps what it already
  // held, and the box merely shows the default name; nothing is read from it here.
  if (FileFound(m_curLinetype.m_sLineTypeFile)) {
    m_linetypes.RemoveAll();
    CAcSysFileOpr::ReadLineTypeFile(m_linetypes, m_curLinetype.m_sLineTypeFile);
    m_browse.SetPathName(m_curLinetype.m_sLineTypeFile);
  } else {
    m_browse.SetPathName(L"acadiso.lin");
  }

  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
  CRect rc;
  m_list.GetWindowRect(&rc);
  // The columns take 4/16 and 11/16 of the width, which leaves 1/16 spare for a vertical scroll
  // bar. A list 480 pixels wide gets 120 and 330, with 30 over.
  m_list.InsertColumn(0, L"Linetype", LVCFMT_LEFT, rc.Width() / 4);
  m_list.InsertColumn(1, L"Description", LVCFMT_LEFT, rc.Width() * 11 / 16);

  const int count = static_cast<int>(m_linetypes.GetSize());
  m_list.SetItemCount(count);
  m_list.DeleteAllItems();
  // Both names are put in upper case, so the match ignores case. The loop does not stop at a hit:
  // of two rows with the same name the later one is chosen.
  const CString current = CString(m_curLinetype.m_sLineType).MakeUpper();
  int match = -1;
  for (int i = 0; i < count; ++i) {
    const JLayer& lt = m_linetypes[i];
    const int row = m_list.InsertItem(i, lt.m_sLineType);
    m_list.SetItemText(row, 1, lt.m_sLineTypeDesc);
    if (CString(lt.m_sLineType).MakeUpper() == current) match = row;
  }
  if (match >= 0) {
    m_list.SetSelectionMark(match);
    // Setting the state raises LVN_ITEMCHANGED, and the handler below then fills both labels from
    // this row.
    m_list.SetItemState(match, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Scroll takes a distance in pixels, hence the difference of two row positions. With match 12,
    // row 0 at the top and rows 17 high, row 7 is wanted and the distance is 119. The list stops
    // earlier when too few rows follow. Rows 0 to 4 have no row five above them and are left
    // alone.
    if (match >= kRowsAbove) {
      // Brings the row five above the chosen one to the top.
      CPoint target, top;
      m_list.GetItemPosition(match - kRowsAbove, &target);
      m_list.GetItemPosition(m_list.GetTopIndex(), &top);
      m_list.Scroll(CSize(0, target.y - top.y));
    }
  }
  UpdateData(FALSE);
  return TRUE;
}

void CSelLinetypeDlg::OnItemchangedListLineType(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMLISTVIEW* pNM = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
  // Reads the labels first, so a notification that is no selection change writes the same texts
  // back.
  UpdateData(TRUE);
  // Selection changes move the labels; the texts set while the rows are
  // filled are no choice.
  if (pNM->iItem != -1 && (pNM->uChanged & LVIF_STATE)) {
    m_strLinetype = m_list.GetItemText(pNM->iItem, 0);
    m_strDescription = m_list.GetItemText(pNM->iItem, 1);
  }
  UpdateData(FALSE);
  *pResult = 0;
}

void CSelLinetypeDlg::OnDblclkListLineType(NMHDR*, LRESULT* pResult) {
  // The first click of the pair has already selected the row and set the labels, so accepting them
  // is enough.
  OnOK();
  *pResult = 0;
}

// m_curLinetype is both the input and the result. It is written here and not on cancel, so a
// cancelled dialog leaves the caller's linetype as it was.
void CSelLinetypeDlg::OnOK() {
  UpdateData(TRUE);
  UpdateData(FALSE);
  m_curLinetype.m_sLineType = m_strLinetype;
  m_curLinetype.m_sLineTypeDesc = m_strDescription;
  m_curLinetype.m_sLineTypeFile = m_browse.GetPathName();
  EndDialog(IDOK);
}
