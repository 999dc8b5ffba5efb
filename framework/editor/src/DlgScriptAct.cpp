// The action dialog: an action's name, kind and switches, with the name
// following the kind while automatic naming is on.
#include "DlgScriptAct.h"

#include <wndzk.h>

#include "EditorResources.h"

namespace DlgScriptActImpl {

// One row ties a radio button to its caption and to the name automatic naming gives the action.
// The row's index in kActKinds is the number kept in m_nKind.
struct ActKind {
  int id;
  const wchar_t* text;
  const wchar_t* name;
};
// The order of the rows is part of the data: the template makes the buttons in this order,
// DDX_Radio answers a button's position in its group, and KindName uses that position as an index.
// IDC_KIND_EXCEL in the third row is therefore kind 2, named 输出表格. A row put in the middle would
// shift the meaning of kinds already held by actions. IDC_KIND_DRAW must stay first, since
// DDX_Radio is given it as the start of the group.
const ActKind kActKinds[] = {
    {CDlgScriptAct::IDC_KIND_DRAW, L"绘图(&D)", L"绘图"},
    {CDlgScriptAct::IDC_KIND_WORD, L"输出&Word", L"出计算书"},
    {CDlgScriptAct::IDC_KIND_EXCEL, L"输出&Excel", L"输出表格"},
    {CDlgScriptAct::IDC_KIND_NONE, L"无(&N)", L"运算"},
    {CDlgScriptAct::IDC_KIND_PUBLIC, L"共用函数、类 (建议专业C++语言程序员使用)(&P)", L"公共函数"},
    {CDlgScriptAct::IDC_KIND_DIALOG, L"窗口布置及操作消息 (使用此动作后,  原输入表格有可能不显示或失效)(&W)", L"对话框"},
};
const int kActKindCount = static_cast<int>(sizeof(kActKinds) / sizeof(kActKinds[0]));

}  // namespace DlgScriptActImpl

using namespace DlgScriptActImpl;

void DlgScriptActRegister(HINSTANCE module) {
  const DWORD style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  ZkDlgTemplate t(CDlgScriptAct::IDD, L"新建动作", 0, 0, 297, 186, style, L"Tahoma", 8);
  t.GroupBox(L"显示名称", -1, 7, 4, 283, 30);
  t.AutoCheckBox(L"自动命名(&A)", CDlgScriptAct::IDC_AUTO_NAME, 14, 16, 62, 10, WS_TABSTOP);
  t.ComboBox(CDlgScriptAct::IDC_NAME, 80, 14, 202, 100, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP);
  t.GroupBox(L"类型", -1, 7, 38, 283, 120);
  // WS_GROUP on the first button alone opens the radio group, and the WS_GROUP of the check box
  // made after the loop ends it, which is where DDX_Radio stops counting. With six rows the last
  // button sits at 50 + 17 * 5 = 135 and ends at 145, inside the box that ends at 158; more than
  // one further row would run out of it.
  for (int i = 0; i < kActKindCount; i++)
    t.AutoRadioButton(kActKinds[i].text, kActKinds[i].id, 14, 50 + 17 * i, 110, 10, i == 0 ? WS_GROUP | WS_TABSTOP : 0);
  // The switches to the right of the kinds, four rows.
  t.AutoCheckBox(L"最后拖动(&R)", CDlgScriptAct::IDC_DRAG_END, 128, 50, 38, 10, WS_GROUP | WS_TABSTOP);
  t.AutoCheckBox(L"绘时拖动(&G)", CDlgScriptAct::IDC_DRAG_DRAW, 168, 50, 38, 10, WS_TABSTOP);
  t.AutoCheckBox(L"实体绘制(&C)", CDlgScriptAct::IDC_ENTITY_DRAW, 208, 50, 38, 10, WS_TABSTOP);
  t.AutoCheckBox(L"3维视图(&T)", CDlgScriptAct::IDC_3D_VIEW, 248, 50, 38, 10, WS_TABSTOP);
  t.AutoCheckBox(L"指定文件(&F)", CDlgScriptAct::IDC_SPEC_FILE, 128, 68, 40, 10, WS_TABSTOP);
  t.AutoCheckBox(L"文件名加时间戳", CDlgScriptAct::IDC_TIME_STAMP, 170, 68, 60, 10, WS_TABSTOP);
  t.ComboBox(CDlgScriptAct::IDC_COMBO_UNUSED, 232, 66, 54, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  t.PushButton(L"", CDlgScriptAct::IDC_FILE_PATH, 128, 84, 158, 14, WS_TABSTOP);
  t.AutoCheckBox(L"运行后显示提示框(&M)", CDlgScriptAct::IDC_MESSAGE, 128, 104, 84, 10, WS_TABSTOP);
  t.EditText(CDlgScriptAct::IDC_MESSAGE_TEXT, 214, 102, 72, 14, ES_AUTOHSCROLL | WS_TABSTOP);
  t.DefPushButton(L"确 定", IDOK, 180, 166, 50, 14, WS_TABSTOP);
  t.PushButton(L"取 消", IDCANCEL, 236, 166, 50, 14, WS_TABSTOP);
  AfxRegisterDialog(module, t);
}

// The six kind buttons share one handler, which finds the chosen kind through the data exchange
// and not from the id that sent the message.
BEGIN_MESSAGE_MAP(CDlgScriptAct, CDialog)
  ON_BN_CLICKED(CDlgScriptAct::IDC_KIND_DRAW, &CDlgScriptAct::OnRadioDraw)
  ON_BN_CLICKED(CDlgScriptAct::IDC_KIND_WORD, &CDlgScriptAct::OnRadioDraw)
  ON_BN_CLICKED(CDlgScriptAct::IDC_KIND_EXCEL, &CDlgScriptAct::OnRadioDraw)
  ON_BN_CLICKED(CDlgScriptAct::IDC_KIND_NONE, &CDlgScriptAct::OnRadioDraw)
  ON_BN_CLICKED(CDlgScriptAct::IDC_KIND_PUBLIC, &CDlgScriptAct::OnRadioDraw)
  ON_BN_CLICKED(CDlgScriptAct::IDC_KIND_DIALOG, &CDlgScriptAct::OnRadioDraw)
END_MESSAGE_MAP()

CDlgScriptAct::CDlgScriptAct(CWnd* pParent)
    : CDialog(IDD, pParent),
      m_bEdit(0),
      m_bAutoName(1),
      m_nKind(0),
      m_bDragEnd(0),
      m_bDragDraw(0),
      m_bEntityDraw(0),
      m_b3DView(0),
      m_bSpecFile(0),
      m_bTimeStamp(0),
      m_bMessage(0) {
  // The action starts from its reset state; what a caller puts into m_action before DoModal is
  // what OnInitDialog shows.
  m_action.Reset();
}

// Kinds outside the table, such as the -1 DDX_Radio gives when no button is checked, answer an
// empty name, which OnRadioDraw takes as "leave the name alone".
CString CDlgScriptAct::KindName(int kind) {
  return kind >= 0 && kind < kActKindCount ? CString(kActKinds[kind].name) : CString();
}

INT_PTR CDlgScriptAct::DoModal() {
  // The scope object lives until the modal loop has ended, so it covers the template lookup as
  // well as the dialog's whole run.
  CEditorResourceScope use;
  return CDialog::DoModal();
}

void CDlgScriptAct::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // DDX_Control attaches the members on the first exchange, which runs inside
  // CDialog::OnInitDialog; before that m_comboName and m_browse have no window to work on.
  DDX_Control(pDX, IDC_NAME, m_comboName);
  DDX_Control(pDX, IDC_FILE_PATH, m_browse);
  DDX_Control(pDX, IDC_COMBO_UNUSED, m_combo);
  DDX_Check(pDX, IDC_AUTO_NAME, m_bAutoName);
  DDX_Radio(pDX, IDC_KIND_DRAW, m_nKind);
  DDX_Check(pDX, IDC_DRAG_END, m_bDragEnd);
  DDX_Check(pDX, IDC_DRAG_DRAW, m_bDragDraw);
  DDX_Check(pDX, IDC_ENTITY_DRAW, m_bEntityDraw);
  DDX_Check(pDX, IDC_3D_VIEW, m_b3DView);
  DDX_Check(pDX, IDC_SPEC_FILE, m_bSpecFile);
  DDX_Check(pDX, IDC_TIME_STAMP, m_bTimeStamp);
  DDX_Check(pDX, IDC_MESSAGE, m_bMessage);
  DDX_Text(pDX, IDC_MESSAGE_TEXT, m_sMessage);
}

BOOL CDlgScriptAct::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_bEdit) {
    SetWindowText(L"编辑动作");
    if (!UpdateData(TRUE)) return FALSE;
    // Editing starts with automatic naming off, so that trying another kind does not overwrite the
    // name the action already has.
    m_bAutoName = 0;
    UpdateData(FALSE);
  }
  UpdateViewFromData(m_action);
  return TRUE;
}

void CDlgScriptAct::UpdateViewFromData(JAction& action) {
  // The controls are read first because the closing UpdateData(FALSE) writes every exchanged
  // member back, including m_bAutoName, which the action does not carry. The name and the path
  // have no text exchange and go straight to their controls.
  if (!UpdateData(TRUE)) return;
  m_comboName.SetWindowText(action.m_sName);
  m_browse.SetPathName(action.m_sFilePath);
  m_nKind = action.m_nKind;
  m_bDragEnd = action.m_bDragEnd;
  m_bDragDraw = action.m_bDragDraw;
  m_bEntityDraw = action.m_bEntityDraw;
  m_b3DView = action.m_b3DView;
  m_bSpecFile = action.m_bSpecFile;
  m_bTimeStamp = action.m_bTimeStamp;
  m_bMessage = action.m_bMessage;
  m_sMessage = action.m_sMessage;
  UpdateData(FALSE);
}

void CDlgScriptAct::UpdateDataFromView(JAction& action) {
  // A kind no button stands for (from a damaged file) shows no button
  // checked; reading that back as -1 would make the action unusable.
  const int shownKind = m_nKind;
  if (!UpdateData(TRUE)) return;
  // An action of kind 9, say, checks no button, so the exchange turns m_nKind into -1 and the 9 is
  // put back here. Had the user picked a button, m_nKind would be 0 to 5 and stay.
  if (m_nKind < 0) m_nKind = shownKind;
  UpdateData(FALSE);
  m_comboName.GetWindowText(action.m_sName);
  action.m_sFilePath = m_browse.GetPathName();
  action.m_nKind = m_nKind;
  action.m_bDragEnd = m_bDragEnd;
  action.m_bDragDraw = m_bDragDraw;
  action.m_bEntityDraw = m_bEntityDraw;
  action.m_b3DView = m_b3DView;
  action.m_bSpecFile = m_bSpecFile;
  action.m_bTimeStamp = m_bTimeStamp;
  action.m_bMessage = m_bMessage;
  action.m_sMessage = m_sMessage;
}

void CDlgScriptAct::OnRadioDraw() {
  if (!UpdateData(TRUE)) return;
  UpdateData(FALSE);
  if (m_bAutoName) {
    const CString name = KindName(m_nKind);
    // A name typed by hand is replaced here too, as long as automatic naming is on.
    if (!name.IsEmpty()) m_comboName.SetWindowText(name);
  }
}

void CDlgScriptAct::OnOK() {
  // The action must be filled before the base class ends the dialog. CDialog::OnOK exchanges the
  // data once more, but that touches the dialog's members and not m_action, so a kind restored
  // above is kept.
  UpdateDataFromView(m_action);
  CDialog::OnOK();
}
