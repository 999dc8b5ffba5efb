// The file-reference dialog: where called scripts are looked up; the call
// test button only changes its own caption.
#include "DlgScriptPath.h"

#include <wndzk.h>

#include "EditorResources.h"

// Builds the template in memory and registers it under the dialog's IDD, so that the constructor's
// id can be found. It must therefore run before the dialog is first opened, and with the same
// module that CEditorResourceScope selects.
void DlgScriptPathRegister(HINSTANCE module) {
  const DWORD style = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  ZkDlgTemplate t(CDlgScriptPath::IDD, L"引用外部文件", 0, 0, 374, 247, style, L"Tahoma", 9);
  // WS_GROUP on the first radio button starts the group, and the second one, having no such style,
  // joins it. Ticking one therefore clears the other.
  t.AutoRadioButton(L"当前运行目录", CDlgScriptPath::IDC_RUN_FOLDER, 10, 10, 70, 10, WS_GROUP | WS_TABSTOP);
  t.PushButton(L"Button1", CDlgScriptPath::IDC_RUN_FOLDER_LINE, 84, 8, 280, 14, WS_TABSTOP);
  t.AutoRadioButton(L"系统运行目录", CDlgScriptPath::IDC_SYS_FOLDER, 10, 28, 70, 10);
  t.LText(L"[$ins]\\Library\\Script\\", 2059, 84, 30, 280, 8);
  t.LText(L"引用外部文件及状态(调用路径可使用相对目录; [$ins]\\表示系统运行目录)", 2060, 10, 48, 354, 8);
  // Room for a list; nothing fills it.
  t.Control(L"", 2062, L"Static", SS_BLACKFRAME, 10, 60, 354, 140);
  t.LText(L"源代码内call函数调用外部文件未找到，请确定后，修改源代码！", 2061, 10, 206, 354, 8);
  t.PushButton(L"call函数试运行/引用外部文件", CDlgScriptPath::IDC_CALL_TEST, 10, 224, 120, 14, WS_TABSTOP);
  t.DefPushButton(L"确定(&O)", IDOK, 260, 224, 50, 14, WS_TABSTOP);
  t.PushButton(L"取消(&C)", IDCANCEL, 314, 224, 50, 14, WS_TABSTOP);
  AfxRegisterDialog(module, t);
}

BEGIN_MESSAGE_MAP(CDlgScriptPath, CDialog)
  ON_BN_CLICKED(CDlgScriptPath::IDC_CALL_TEST, &CDlgScriptPath::OnCallTest)
END_MESSAGE_MAP()

CDlgScriptPath::CDlgScriptPath(CWnd* pParent) : CDialog(IDD, pParent) {}

// The resource handle is switched for the whole modal run and put back when it returns.
INT_PTR CDlgScriptPath::DoModal() {
  CEditorResourceScope use;
  return CDialog::DoModal();
}

void CDlgScriptPath::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Ties the members to the real buttons. Before this has run, m_btnCallTest has no window and
  // OnCallTest could not change its caption.
  DDX_Control(pDX, IDC_RUN_FOLDER_LINE, m_btnRunFolder);
  DDX_Control(pDX, IDC_CALL_TEST, m_btnCallTest);
}

void CDlgScriptPath::OnCallTest() {
  m_btnCallTest.SetWindowText(L"call函数试运行");
  m_btnCallTest.SetWindowText(L"设定引用外部文件");
}
