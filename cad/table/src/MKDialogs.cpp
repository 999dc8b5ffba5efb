// The row height or column width input and the worksheet choice, with their
// templates registered among the module's resources.
#include "MKDialogs.h"

#include <afxcmn.h>
#include <commctrl.h>
#include <wndzk.h>

#include "MKGlobeInfo.h"

namespace {

// Has no work to do; its address lies in this module, from which ZkModuleOf finds the handle the
// templates are registered under.
void Anchor() {}

// Registers both templates as a side effect of building g_templates, so they are there before a
// command can open either dialog.
struct MKDialogTemplates {
  MKDialogTemplates() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    ZkDlgTemplate rowCol(CSetupRowColDlg::IDD, L"设置行高", 0, 0, 150, 62,
                         DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Tahoma", 9);
    rowCol.LText(L"行高:", CSetupRowColDlg::IDC_LABEL, 8, 10, 50, 10);
    rowCol.EditText(CSetupRowColDlg::IDC_VALUE, 60, 8, 60, 13, ES_AUTOHSCROLL | ES_NUMBER);
    // The style has no buddy flag, so the arrows do not change the edit box by themselves;
    // OnDeltaposSpin does it.
    rowCol.Control(L"", CSetupRowColDlg::IDC_SPIN, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS, 121, 8, 10, 13);
    rowCol.DefPushButton(L"确定", IDOK, 20, 38, 50, 14);
    rowCol.PushButton(L"取消", IDCANCEL, 80, 38, 50, 14);
    AfxRegisterDialog(self, rowCol);

    ZkDlgTemplate sheets(CExcelSheetChooseDlg::IDD, L"选择EXCEL工作表", 0, 0, 160, 150,
                         DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Tahoma", 9);
    sheets.ListBox(CExcelSheetChooseDlg::IDC_LIST, 7, 7, 146, 112, LBS_NOTIFY | WS_VSCROLL);
    sheets.DefPushButton(L"确定", IDOK, 22, 128, 50, 14);
    sheets.PushButton(L"取消", IDCANCEL, 88, 128, 50, 14);
    AfxRegisterDialog(self, sheets);
  }
};
const MKDialogTemplates g_templates;

}  // namespace

BEGIN_MESSAGE_MAP(CSetupRowColDlg, CDialog)
  ON_NOTIFY(UDN_DELTAPOS, CSetupRowColDlg::IDC_SPIN, &CSetupRowColDlg::OnDeltaposSpin)
END_MESSAGE_MAP()

CSetupRowColDlg::CSetupRowColDlg(CWnd* parent) : CDialog(IDD, parent), m_nValue(0), m_nMode(0) {}

void CSetupRowColDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_VALUE, m_nValue);
  DDX_Text(pDX, IDC_LABEL, m_sLabel);
}

// The base call comes first because it creates the data exchange with the controls. Title and
// label follow SetDialogStrings, as they depend on m_nMode and not on the dialog id alone, and the
// last UpdateData puts the label on screen.
BOOL CSetupRowColDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CLanguage& lang = MKGlobeInfo()->m_Language;
  lang.SetDialogStrings(this, IDD);
  SetWindowTextW(lang.LoadStringW(m_nMode == 0 ? L"IDD225_Title" : L"IDD225_Title1"));
  m_sLabel = lang.LoadStringW(m_nMode == 0 ? L"IDD225_223" : L"IDD225_2231");
  UpdateData(FALSE);
  return TRUE;
}

void CSetupRowColDlg::OnDeltaposSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMUPDOWN* spin = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
  // Fetches a number typed since the last exchange, so the step starts from what is shown.
  UpdateData(TRUE);
  // Subtracted because in the control's default range, 100 down to 0, the up arrow gives a
  // negative delta: 5 with -1 becomes 6. A step down from 1 gives 0 and is put back to 1.
  m_nValue -= spin->iDelta;
  if (m_nValue <= 0) m_nValue = 1;
  UpdateData(FALSE);
  *pResult = 0;
}

void CSetupRowColDlg::OnOK() {
  // Text that is no number fails the exchange, and the dialog stays open for another try.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CExcelSheetChooseDlg, CDialog)
END_MESSAGE_MAP()

CExcelSheetChooseDlg::CExcelSheetChooseDlg(CWnd* parent) : CDialog(IDD, parent), m_nSel(0) {}

void CExcelSheetChooseDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST, m_cList);
}

BOOL CExcelSheetChooseDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  MKGlobeInfo()->m_Language.SetDialogStrings(this, IDD);
  m_cList.ResetContent();
  // The list style has no LBS_SORT, so a line's index equals the sheet's index in m_arSheets; OnOK
  // and the caller rely on this.
  for (INT_PTR i = 0; i < m_arSheets.GetSize(); i++) m_cList.AddString(m_arSheets[i]);
  if (m_arSheets.GetSize() > 0) m_cList.SetCurSel(0);
  return TRUE;
}

void CExcelSheetChooseDlg::OnOK() {
  const int sel = m_cList.GetCurSel();
  // No selection gives -1 and counts as the first sheet. The index starts at 0 and ReadExcelFile
  // adds 1 for Excel: the third line gives 2 and opens worksheet 3.
  m_nSel = sel < 0 ? 0 : sel;
  EndDialog(IDOK);
}
