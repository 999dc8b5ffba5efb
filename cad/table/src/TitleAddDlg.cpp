// "存为表头": template 238 with its three radio icons, and the name checks.
#include "TitleAddDlg.h"

#include <wndzk.h>
#include <zkwin.h>

#include "AcDlgVar.h"
#include "MKGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "TableDlg.h"

namespace title_add_dlg {

void Anchor() {}

// Registers the dialog and its three icons together when g_template is constructed, so both are
// found under the same module.
struct Template {
  Template() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    ZkDlgTemplate t(CTitleAddDlg::IDD, L"存为表头", 0, 0, 128, 95,
                    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Tahoma", 8);
    t.LText(L"表头名称", -1, 7, 9, 34, 8);
    t.EditText(CTitleAddDlg::IDC_NAME, 44, 7, 77, 12);
    t.LText(L"表头分类", -1, 7, 25, 34, 8);
    // CBS_DROPDOWN leaves the text editable, so a category that is not in the list can be typed.
    t.ComboBox(CTitleAddDlg::IDC_TYPE, 44, 23, 77, 100, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL);
    t.GroupBox(L"", -1, 7, 38, 114, 34);
    // WS_GROUP on the first button only makes the three one group. DDX_Radio numbers them 0, 1, 2
    // in this order, and OnOK derives the stored kind from that number, so the order must not
    // change.
    t.AutoRadioButton(L"竖向表头", CTitleAddDlg::IDC_VER, 12, 46, 34, 22, BS_ICON | WS_GROUP);
    t.AutoRadioButton(L"横向表头", CTitleAddDlg::IDC_HOR, 47, 46, 34, 22, BS_ICON);
    t.AutoRadioButton(L"横竖向表头", CTitleAddDlg::IDC_BOTH, 82, 46, 34, 22, BS_ICON);
    t.DefPushButton(L"保 存", IDOK, 10, 76, 50, 14);
    t.PushButton(L"取 消", IDCANCEL, 68, 76, 50, 14);
    AfxRegisterDialog(self, t);
    AfxRegisterIcon(self, CTitleAddDlg::IDI_VER, 32, 32);
    AfxRegisterIcon(self, CTitleAddDlg::IDI_HOR, 32, 32);
    AfxRegisterIcon(self, CTitleAddDlg::IDI_BOTH, 32, 32);
  }
};
const Template g_template;

// Shown in place of an empty category; OnOK turns it back into an empty string.
const wchar_t kUnsorted[] = L"未分类";

}  // namespace title_add_dlg

using namespace title_add_dlg;

CTitleAddDlg::CTitleAddDlg(CWnd* pParent) : CDialog(IDD, pParent), m_nKind(0) {}

// Returns 1 when the name can be used as it stands. Two dots in a row are refused anywhere, so
// "a..b" fails as well as "..\x".
int CTitleAddDlg::IsFileName(const CString& name) {
  if (name.IsEmpty() || name.Find(L"..") >= 0) return 0;
  for (int i = 0; i < name.GetLength(); i++) {
    const wchar_t ch = name[i];
    // The test for control characters has to come first: wcschr would also find a zero character,
    // as the end of its own string.
    if (ch < 32 || wcschr(L"\\/:*?\"<>|", ch)) return 0;
  }
  // Windows drops a trailing dot or blank: the file would not carry the name.
  const wchar_t last = name[name.GetLength() - 1];
  return last == L'.' || last == L' ' ? 0 : 1;
}

void CTitleAddDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_VER, m_cVer);
  DDX_Control(pDX, IDC_HOR, m_cHor);
  DDX_Control(pDX, IDC_BOTH, m_cBoth);
  DDX_Control(pDX, IDC_TYPE, m_cTypeCombo);
  DDX_Text(pDX, IDC_NAME, m_sName);
  DDX_Radio(pDX, IDC_VER, m_nKind);
}

BOOL CTitleAddDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The icons are loaded from the module that is the resource module at this moment, so it must
  // already be the one they were registered under when DoModal is called.
  HINSTANCE resources = AfxGetResourceHandle();
  m_cVer.SetIcon(::LoadIconW(resources, MAKEINTRESOURCEW(IDI_VER)));
  m_cHor.SetIcon(::LoadIconW(resources, MAKEINTRESOURCEW(IDI_HOR)));
  m_cBoth.SetIcon(::LoadIconW(resources, MAKEINTRESOURCEW(IDI_BOTH)));
  m_cTypeCombo.ResetContent();
  m_cTypeCombo.AddString(kUnsorted);
  CStringArray types;
  CAcDlgVar::GetTitleType(types);
  for (INT_PTR i = 0; i < types.GetSize(); i++) m_cTypeCombo.AddString(types[i]);
  m_cTypeCombo.SetCurSel(0);
  m_sName = L"新建表头1";
  UpdateData(FALSE);
  MKGlobeInfo()->m_Language.SetDialogStrings(this, IDD);
  return TRUE;
}

// Fills m_cTitle before checking the name, so after a refusal it holds the refused values until
// the next OK overwrites them. No file is written here; the caller saves once the answer is IDOK.
void CTitleAddDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  CString type;
  // The window text is read rather than the selection, because a typed category has no list entry.
  m_cTypeCombo.GetWindowText(type);
  if (type == kUnsorted) type.Empty();
  m_cTitle.sTitleName = m_sName;
  m_cTitle.sTitleType = type;
  // Radio numbers 0, 1, 2 become kinds 1, 2, 3: vertical, horizontal and both, as CTableInitDlg
  // reads them.
  m_cTitle.nTableKind = m_nKind + 1;
  if (m_sName.IsEmpty()) {
    m_sName = L"NewHeader1";
    UpdateData(FALSE);
    MessageBox(L"Header name can't empty!");
    return;
  }
  // The name becomes a file name in the table folder: it must not leave it.
  if (!IsFileName(m_sName)) {
    MessageBox(MKText(L"IDS_HEADER_NAME_BAD", L"表头名称不能含有 \\ / : * ? \" < > | 或 \"..\""));
    return;
  }
  const CString path = STDGlobeInfo()->GetLTablePath() + m_sName + L".mkt";
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES &&
      MessageBox(L"表头已存在, 覆盖吗？", NULL, MB_YESNO) == IDNO) {
    // After a No, "表头A" is offered as "表头A-1" and the dialog stays open. The new name is checked
    // like any other at the next OK.
    m_sName += L"-1";
    UpdateData(FALSE);
    return;
  }
  EndDialog(IDOK);
}
