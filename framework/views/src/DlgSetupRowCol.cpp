// The row-height or column-width dialog: its template among the framework's
// resources and a spin that never goes below 1.
#include "DlgSetupRowCol.h"

#include <wndzk.h>

#include "ViewsResources.h"

namespace dlg_setup_row_col {

struct Template {
  Template() {
    typedef CDlgSetupRowCol D;
    ZkDlgTemplate t(D::IDD, L"设置", 0, 0, 150, 58, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                    L"宋体", 9);
    t.LText(L"输入行高:", D::IDC_PROMPT, 7, 10, 44, 8);
    t.EditText(D::IDC_VALUE, 54, 8, 50, 12, ES_AUTOHSCROLL | ES_NUMBER);
    t.Control(L"Spin1", D::IDC_SPIN, UPDOWN_CLASSW, WS_VISIBLE | UDS_ARROWKEYS | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 104, 8, 10, 12);
    t.LText(L"mm", -1, 118, 10, 20, 8);
    t.DefPushButton(L"确 定", IDOK, 30, 36, 44, 14);
    t.PushButton(L"取 消", IDCANCEL, 80, 36, 44, 14);
    AfxRegisterDialog(ViewsInstance(), t);
  }
};
// Building this object during static initialisation registers the template, so the dialog can be
// created without any set-up call.
const Template g_template;

}  // namespace dlg_setup_row_col

BEGIN_MESSAGE_MAP(CDlgSetupRowCol, CDialog)
  ON_NOTIFY(UDN_DELTAPOS, CDlgSetupRowCol::IDC_SPIN, &CDlgSetupRowCol::OnDeltaposSpinValue)
END_MESSAGE_MAP()

CDlgSetupRowCol::CDlgSetupRowCol(CWnd* pParent) : CDialog(IDD, pParent), m_nValue(0), m_nMode(0) {}

CDlgSetupRowCol::~CDlgSetupRowCol() {}

void CDlgSetupRowCol::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_VALUE, m_nValue);
  DDX_Text(pDX, IDC_PROMPT, m_strPrompt);
}

BOOL CDlgSetupRowCol::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_nMode == 0 || m_nMode == 1) SetWindowText(m_nMode == 0 ? L"设置行高" : L"设置列宽");
  // Reading the boxes straight back and writing them out again leaves the members and the boxes
  // showing the same text before the user starts.
  UpdateData(TRUE);
  UpdateData(FALSE);
  return TRUE;
}

void CDlgSetupRowCol::OnDeltaposSpinValue(NMHDR* pNMHDR, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  // The typed text is taken in first, so the step starts from what the box shows. Text that is no
  // number ends the step with the value unchanged.
  if (!UpdateData(TRUE)) return;
  // An up-down control left at its default range counts downwards on its up arrow and reports a
  // negative iDelta, hence the subtraction: 5 - (-1) gives 6. From 1, the down arrow gives 0,
  // which the next line lifts back to 1.
  m_nValue -= reinterpret_cast<const NMUPDOWN*>(pNMHDR)->iDelta;
  if (m_nValue <= 0) m_nValue = 1;
  UpdateData(FALSE);
}

void CDlgSetupRowCol::OnOK() {
  if (!UpdateData(TRUE)) return;
  UpdateData(FALSE);
  CDialog::OnOK();
}
