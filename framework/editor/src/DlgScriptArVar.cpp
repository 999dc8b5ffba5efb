// The group settings dialog: a custom group's members in a hosted variable
// view, the group's name set by its button, the members' default value sets
// through the value dialog.
#include "DlgScriptArVar.h"

#include <wndzk.h>

#include <WndOpr.h>

#include "DlgScriptAct.h"
#include "DlgScriptDefVar.h"
#include "DlgScriptPath.h"
#include "EditorResources.h"
#include "FrameGlobeInfo.h"
#include "ViewVariable.h"

namespace DlgScriptArVarImpl {

// Pairs a control with the resize rule that OnInitDialog passes to SetControlInfo.
struct ArVarRule {
  WORD id;
  WORD rule;
};
// The frame IDC_VIEW_PLACE and the view laid over it carry the same rule and should be changed
// together. The view's id is listed although its window is made later, after the rules are set.
const ArVarRule kArVarRules[] = {
    {CDlgScriptArVar::IDC_VIEW_PLACE, 12}, {CDlgScriptArVar::IDC_VIEW, 12},        {CDlgScriptArVar::IDC_IMPORT, 2},
    {CDlgScriptArVar::IDC_GROUP_NAME, 2},  {CDlgScriptArVar::IDC_SET_NAME, 2},     {CDlgScriptArVar::IDC_DEFAULT, 2},
    {IDOK, 3},                             {IDCANCEL, 3},                          {CDlgScriptArVar::IDC_TWO_DIM, 2},
    {CDlgScriptArVar::IDC_COLUMN_LABEL, 2}, {CDlgScriptArVar::IDC_COLUMN, 2},
};

void RegisterArVarTemplate(HINSTANCE module) {
  const DWORD style = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;
  ZkDlgTemplate t(CDlgScriptArVar::IDD, L"组设置", 0, 0, 375, 195, style, L"Tahoma", 8);
  // The frame marks the rectangle for the variable view; OnInitDialog reads its position and
  // creates the view there.
  t.Control(L"", CDlgScriptArVar::IDC_VIEW_PLACE, L"Static", SS_BLACKFRAME, 4, 4, 367, 152);
  t.AutoCheckBox(L"二维数组", CDlgScriptArVar::IDC_TWO_DIM, 4, 162, 50, 10);
  t.LText(L"显示选择列", CDlgScriptArVar::IDC_COLUMN_LABEL, 58, 163, 44, 8);
  t.ComboBox(CDlgScriptArVar::IDC_COLUMN, 104, 160, 60, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  t.PushButton(L"从文件导入", CDlgScriptArVar::IDC_IMPORT, 4, 176, 50, 14);
  t.ComboBox(CDlgScriptArVar::IDC_GROUP_NAME, 58, 176, 120, 100, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP);
  t.PushButton(L"定义组名", CDlgScriptArVar::IDC_SET_NAME, 182, 176, 44, 14);
  t.PushButton(L"默认值", CDlgScriptArVar::IDC_DEFAULT, 230, 176, 40, 14);
  t.DefPushButton(L"确定(&O)", IDOK, 274, 176, 46, 14);
  t.PushButton(L"取消(&C)", IDCANCEL, 324, 176, 46, 14);
  // These three controls are hidden but stay in the template, because DoDataExchange attaches or
  // reads two of them and needs their windows to exist. The style has to be cleared before the
  // template is registered below.
  for (ZkDlgItem& item : t.items)
    if (item.nID == CDlgScriptArVar::IDC_TWO_DIM || item.nID == CDlgScriptArVar::IDC_COLUMN_LABEL ||
        item.nID == CDlgScriptArVar::IDC_COLUMN)
      item.dwStyle &= ~WS_VISIBLE;
  AfxRegisterDialog(module, t);
}

}  // namespace DlgScriptArVarImpl

using namespace DlgScriptArVarImpl;

// Has to run before one of these dialogs is opened, as it supplies their templates. The hook gives
// CViewVariable a function to call for editing a group's members, and that function opens a dialog
// which hosts such a view in turn.
void DlgScriptRegisterDialogs(HINSTANCE module) {
  DlgScriptActRegister(module);
  RegisterArVarTemplate(module);
  DlgScriptPathRegister(module);
  CViewVariable::SetArVarDialogHook(&CDlgScriptArVar::EditGroupMembers);
}

BEGIN_MESSAGE_MAP(CDlgScriptArVar, CResizingDialog)
  ON_WM_SIZE()
  ON_BN_CLICKED(CDlgScriptArVar::IDC_VARCOUNT, &CDlgScriptArVar::OnBtnVarcount)
  ON_BN_CLICKED(CDlgScriptArVar::IDC_DEFAULT, &CDlgScriptArVar::OnButtonDefault)
  ON_WM_DESTROY()
  ON_BN_CLICKED(CDlgScriptArVar::IDC_SET_NAME, &CDlgScriptArVar::OnButtonGroupname)
  ON_CBN_SELENDOK(CDlgScriptArVar::IDC_GROUP_NAME, &CDlgScriptArVar::OnSelendokComboGroupname)
END_MESSAGE_MAP()

CDlgScriptArVar::CDlgScriptArVar(UINT nIDTemplate, CWnd* pParent)
    : CResizingDialog(nIDTemplate, pParent), m_pViewVariable(NULL), m_bTwoDim(0) {
  m_bShowGrip = 0;
}

CDlgScriptArVar::~CDlgScriptArVar() = default;

INT_PTR CDlgScriptArVar::DoModal() {
  CEditorResourceScope use;
  return CResizingDialog::DoModal();
}

// The dialog works on its own m_aVariable and the caller's list is assigned on IDOK alone. A
// cancelled dialog, or one whose view could not be created, leaves members as they were.
INT_PTR CDlgScriptArVar::EditGroupMembers(CWnd* pParent, JVariableArray& members) {
  CDlgScriptArVar dlg(IDD, pParent);
  dlg.m_aVariable = members;
  const INT_PTR answer = dlg.DoModal();
  if (answer == IDOK) members = dlg.m_aVariable;
  return answer;
}

void CDlgScriptArVar::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GROUP_NAME, m_comboGroupName);
  DDX_Control(pDX, IDC_COLUMN, m_comboColumn);
  DDX_Check(pDX, IDC_TWO_DIM, m_bTwoDim);
}

BOOL CDlgScriptArVar::OnInitDialog() {
  // The place file and the rules are set before the base class initialises, the same order the
  // value dialog keeps.
  m_strPlaceFile = FrameGlobeInfo()->GetSettFile();
  for (const ArVarRule& r : kArVarRules) SetControlInfo(r.id, r.rule);
  CResizingDialog::OnInitDialog();

  // The small rectangle serves if the frame is missing. GetWindowRect answers screen coordinates,
  // while a child window is created in the client coordinates of its parent.
  CRect place(0, 0, 100, 100);
  if (CWnd* w = GetDlgItem(IDC_VIEW_PLACE)) {
    w->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  // Once its window exists, an MFC view deletes itself when that window is destroyed, so the
  // pointer kept here does not own it and the destructor has nothing to free.
  m_pViewVariable = new CViewVariable;
  if (!m_pViewVariable->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, place, this, IDC_VIEW, NULL)) {
    // A view whose window was never made is not deleted by it.
    delete m_pViewVariable;
    m_pViewVariable = NULL;
    // Ending the dialog here makes DoModal answer IDCANCEL, so EditGroupMembers copies nothing
    // back.
    EndDialog(IDCANCEL);
    return FALSE;
  }
  // A frame window normally sends this message to its views; hosted in a dialog, the view has to
  // be sent it by hand, before it is given any data.
  m_pViewVariable->SendMessage(WM_INITIALUPDATE, 0, 0);
  m_pViewVariable->SetReflashDlgScriptArVar(this);
  UpdateViewFromData(m_aVariable);
  return TRUE;
}

void CDlgScriptArVar::UpdateViewFromData(JVariableArray& list) {
  if (m_pViewVariable) m_pViewVariable->UpdateViewFromData(list, -1, 1);
  if (UpdateData(TRUE)) UpdateData(FALSE);
}

// Without a view, after a failed creation or once OnDestroy has run, the list is left alone.
void CDlgScriptArVar::UpdateDataFromView(JVariableArray& list) {
  if (m_pViewVariable) m_pViewVariable->UpdateDataFromView(list, -1, 1);
}

void CDlgScriptArVar::ReflashCombo(int) {}

int CDlgScriptArVar::OnSetActive() { return 1; }
int CDlgScriptArVar::OnKillActive() { return 1; }
void CDlgScriptArVar::OnReset() {}
int CDlgScriptArVar::OnApply() { return 1; }
int CDlgScriptArVar::OnQueryCancel() { return 1; }
void CDlgScriptArVar::LoadFile(CString, CString) {}
void CDlgScriptArVar::SaveFile(CString, CString) {}

// Smaller sizes, such as the 0 by 0 sent on minimising, are raised to the minimum before the base
// class sees them, so the layout is not asked to squeeze the controls further.
void CDlgScriptArVar::OnSize(UINT nType, int cx, int cy) {
  CResizingDialog::OnSize(nType, cx < MIN_CLIENT_CX ? MIN_CLIENT_CX : cx, cy < MIN_CLIENT_CY ? MIN_CLIENT_CY : cy);
}

void CDlgScriptArVar::OnBtnVarcount() {}

void CDlgScriptArVar::OnButtonDefault() {
  // Edits still in the view are stored first, since the value dialog builds one column for each
  // member of the list it is given.
  UpdateDataFromView(m_aVariable);
  CDlgScriptDefVar dlg(this);
  dlg.m_aVariable = m_aVariable;
  // Type 2 with state 2 makes the value dialog choose its value set view, with one row for each
  // set. m_bGroup 0 hides its row and column counts.
  dlg.m_variable.m_nType = 2;
  dlg.m_variable.m_nStat = 2;
  dlg.m_bGroup = 0;
  dlg.m_bShowAutoPreview = 0;
  // The sets alone are taken over; the members stay as read from the view above.
  if (dlg.DoModal() == IDOK) m_aVariable.m_cDefault = dlg.m_aVariable.m_cDefault;
}

void CDlgScriptArVar::OnDestroy() {
  CResizingDialog::OnDestroy();
  // The view goes with its window, after this one's.
  m_pViewVariable = NULL;
}

void CDlgScriptArVar::OnButtonGroupname() {
  CWndOpr::SetComboSelOKData(&m_comboGroupName);
  // The name reaches the group when the button is pressed; choosing an entry in the list leaves
  // m_sName as it is, and OnOK reads the view and not this box.
  m_comboGroupName.GetWindowText(m_aVariable.m_sName);
}

void CDlgScriptArVar::OnSelendokComboGroupname() { CWndOpr::SetComboSelOKData(&m_comboGroupName); }

void CDlgScriptArVar::OnOK() {
  // Must come before the base class call, while the view and its window still exist.
  UpdateDataFromView(m_aVariable);
  CResizingDialog::OnOK();
}
