// The sheet-split dialog.
#include "DlgTrimDwg.h"

#include "AcOpr.h"
#include "DataFile.h"
#include "JImage.h"
#include "VellitorEntry.h"
#include "WndOpr.h"
#include "GlobeInfo.h"
#include "rxmfcapi.h"

namespace {
const wchar_t kSection[] = L"TRIMDWG_DLG";

// Anything below 1e-6, including zero and negative input, becomes 1.0 rather than the limit
// itself. A scale of 0.5 passes unchanged.
double Floor(double scale) { return scale < 1e-6 ? 1.0 : scale; }
}  // namespace

BEGIN_MESSAGE_MAP(CDlgTrimDwg, CDialog)
  ON_BN_CLICKED(CDlgTrimDwg::IDC_RECT, &CDlgTrimDwg::OnRect)
  ON_BN_CLICKED(CDlgTrimDwg::IDC_POLYGON, &CDlgTrimDwg::OnPolygon)
  ON_BN_CLICKED(CDlgTrimDwg::IDC_CUT, &CDlgTrimDwg::OnCut)
  ON_BN_CLICKED(CDlgTrimDwg::IDC_UPDATE, &CDlgTrimDwg::OnUpdateSheets)
  ON_BN_CLICKED(CDlgTrimDwg::IDC_MORE, &CDlgTrimDwg::OnMore)
  ON_BN_CLICKED(CDlgTrimDwg::IDC_SAVE, &CDlgTrimDwg::OnSave)
  ON_BN_CLICKED(CDlgTrimDwg::IDC_DELETE, &CDlgTrimDwg::OnDelete)
  ON_CBN_SELENDOK(CDlgTrimDwg::IDC_TYPE, &CDlgTrimDwg::OnSelendokType)
  ON_EN_KILLFOCUS(CDlgTrimDwg::IDC_SCALE, &CDlgTrimDwg::OnKillfocusScale)
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CDlgTrimDwg::OnKeepFocus)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgTrimDwg::CDlgTrimDwg(CWnd* parent)
    : CDialog(IDD, parent), m_nCount(1), m_dScale(1.0), m_dVer(0), m_dHor(0), m_dAngle(0), m_nOutlineMode(0) {}

CDlgTrimDwg::~CDlgTrimDwg() {}

// DDX_Text rejects text that is not a number, and UpdateData(TRUE) then returns FALSE. The methods
// that test this result stop before using half-read values.
void CDlgTrimDwg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MORE, m_cMore);
  DDX_Control(pDX, IDC_TYPE, m_cCmbType);
  DDX_Text(pDX, IDC_COUNT, m_nCount);
  DDX_Text(pDX, IDC_SCALE, m_dScale);
  DDX_Text(pDX, IDC_VER, m_dVer);
  DDX_Text(pDX, IDC_HOR, m_dHor);
  DDX_Text(pDX, IDC_ANGLE, m_dAngle);
}

BOOL CDlgTrimDwg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The preview is not part of DoDataExchange, so its control is attached here by hand, before
  // ShowParam draws into it.
  m_cPreview.SubclassDlgItem(IDC_PREVIEW, this);
  CRect place;
  if (CWnd* frame = GetDlgItem(IDC_GRID_PLACE)) {
    frame->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  try {
    m_cGrid.Create(place, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    m_cGrid.SetRowCount(1);
    m_cGrid.SetColumnCount(1);
    m_cGrid.SetFixedRowCount(1);
    m_cGrid.SetFixedColumnCount(1);
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
    return FALSE;
  }
  CStringArray names;
  LoadTrimList(names);
  RefillTypes(names);
  if (!UpdateData(TRUE)) return FALSE;
  CDataFile settings(VlSettFile());
  const int more = settings.GetData(kSection, L"bMore", 0);
  const CString type = settings.GetData(kSection, L"m_cCmbType", CString());
  m_cCmbType.SetWindowText(type);
  UpdateData(FALSE);
  m_cCurType.LoadFromXml(type);
  ShowParam(m_cCurType);
  CWndOpr::LoadWindowPlace(this, kSection, VlSettFile());
  m_cMore.SetCheck(more ? BST_CHECKED : BST_UNCHECKED);
  // Expand comes last because it starts from the window's current place and the check box, both of
  // which have just been restored.
  Expand();
  return TRUE;
}

// A scale that is too small is corrected and written back to the field, so the dialog shows the
// value that the type receives. On a failed exchange the type is left unchanged.
bool CDlgTrimDwg::ReadParam(CTrimDwgParam& type) {
  if (!UpdateData(TRUE)) return false;
  m_dScale = Floor(m_dScale);
  UpdateData(FALSE);
  type.m_dScale = m_dScale;
  type.m_dAngle = m_dAngle;
  type.m_dVer = m_dVer;
  type.m_dHor = m_dHor;
  return true;
}

// The type may be m_cCurType itself, hence the test by address. When it is another object, the
// corrected scale is stored in both, so that the preview and the caller agree.
bool CDlgTrimDwg::ShowParam(CTrimDwgParam& type) {
  if (&type != &m_cCurType) m_cCurType = type;
  // The fields are read first so that m_nCount, which the type does not supply, survives the
  // UpdateData(FALSE) below.
  if (!UpdateData(TRUE)) return false;
  type.m_dScale = Floor(type.m_dScale);
  m_cCurType.m_dScale = type.m_dScale;
  m_dScale = type.m_dScale;
  m_dAngle = type.m_dAngle;
  m_dVer = type.m_dVer;
  m_dHor = type.m_dHor;
  UpdateData(FALSE);
  UpdatePreview();
  return true;
}

void CDlgTrimDwg::UpdatePreview() {
  JImageArray images;
  const JPoint3dArray& pts = m_cCurType.m_arrPoint;
  const INT_PTR n = pts.GetSize();
  // The modulo closes the outline: with four points the last line runs from point 3 to point 0.
  // Without points the loop does not run, so there is no division by zero.
  for (INT_PTR k = 0; k < n; k++) images.Add(new JLine(pts[k], pts[(k + 1) % n], CString()));
  m_cPreview.UpdatePreview(images);
  m_cPreview.Init();
  RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// The height reaches 6 pixels below the lowest control to be shown, which is IDC_CLEAR when
// expanded and IDC_MORE otherwise. Both rectangles are in screen coordinates: with the dialog's
// top at 100 and the control's bottom at 400, the height is 306. Position and width stay.
void CDlgTrimDwg::Expand() {
  CRect dialog, below;
  GetWindowRect(&dialog);
  CWnd* bottom = GetDlgItem(m_cMore.GetCheck() == BST_CHECKED ? IDC_CLEAR : IDC_MORE);
  if (!bottom) return;
  bottom->GetWindowRect(&below);
  SetWindowPos(NULL, dialog.left, dialog.top, dialog.Width(), below.bottom - dialog.top + 6,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// ResetContent also empties the edit part, so a caller that wants to keep the typed name must set
// it again afterwards.
void CDlgTrimDwg::RefillTypes(const CStringArray& names) {
  m_cCmbType.ResetContent();
  for (INT_PTR i = 0; i < names.GetSize(); i++) m_cCmbType.AddString(names[i]);
}

// Both outline buttons run the same command and differ only in the mode, 1 here and 0 for the
// polygon. It is therefore set before the command is started.
void CDlgTrimDwg::OnRect() {
  m_nOutlineMode = 1;
  CAcOpr::ExecuteCommand(L"RD_SPLITE_DEF");
}

void CDlgTrimDwg::OnPolygon() {
  m_nOutlineMode = 0;
  CAcOpr::ExecuteCommand(L"RD_SPLITE_DEF");
}

void CDlgTrimDwg::OnCut() { CAcOpr::ExecuteCommand(L"RD_SPLITE_TRIM"); }

void CDlgTrimDwg::OnUpdateSheets() { CAcOpr::ExecuteCommand(L"RD_REFLASH"); }

void CDlgTrimDwg::OnMore() { Expand(); }

// The name in the box decides between a new type and an existing one. Only a new name changes the
// list, while an existing one asks before it is overwritten. By then m_cCurType already holds the
// fields and the name, so answering no only prevents the saving.
void CDlgTrimDwg::OnSave() {
  CString name;
  m_cCmbType.GetWindowText(name);
  ReadParam(m_cCurType);
  m_cCurType.m_sName = name;
  CStringArray names;
  LoadTrimList(names);
  bool known = false;
  for (INT_PTR i = 0; i < names.GetSize() && !known; i++) known = names[i] == name;
  if (known) {
    if (AfxMessageBox(L"该类型已经存在，覆盖吗？", MB_YESNO) != IDYES) return;
  } else {
    names.Add(name);
    SaveTrimList(names);
    RefillTypes(names);
    // Refilling the list has cleared the typed name, so it is put back.
    m_cCmbType.SetWindowText(name);
  }
  m_cCurType.SaveToXml();
}

// The name must match a list entry exactly, including case. The search stops at the first match,
// and an unknown name changes nothing.
void CDlgTrimDwg::OnDelete() {
  CString name;
  m_cCmbType.GetWindowText(name);
  CStringArray names;
  LoadTrimList(names);
  INT_PTR at = -1;
  for (INT_PTR i = 0; i < names.GetSize() && at < 0; i++)
    if (names[i] == name) at = i;
  if (at < 0) {
    AfxMessageBox(L"该类型不存在！");
    return;
  }
  CString question;
  question.Format(L"确定删除[%s]类型吗？", (LPCWSTR)name);
  if (AfxMessageBox(question, MB_YESNO) != IDYES) return;
  names.RemoveAt(at);
  SaveTrimList(names);
  RefillTypes(names);
  if (m_cCmbType.GetCount() > 0) {
    m_cCmbType.SetCurSel(0);
    // SetCurSel sends no notification, so the first remaining type is loaded by calling the
    // handler directly. If no type is left, the fields keep their values.
    OnSelendokType();
  }
}

void CDlgTrimDwg::OnSelendokType() {
  // At CBN_SELENDOK the edit part may still show the old name, so this helper runs before the text
  // is read.
  CWndOpr::SetComboSelOKData(&m_cCmbType);
  CString name;
  m_cCmbType.GetWindowText(name);
  m_cCurType.LoadFromXml(name);
  ShowParam(m_cCurType);
}

void CDlgTrimDwg::OnKillfocusScale() {
  if (!UpdateData(TRUE)) return;
  m_dScale = Floor(m_dScale);
  UpdateData(FALSE);
}

LRESULT CDlgTrimDwg::OnKeepFocus(WPARAM, LPARAM) { return TRUE; }

// The dialog disables itself for the length of a modal state, and EndModalState enables it again.
void CDlgTrimDwg::BeginModalState() { EnableWindow(FALSE); }

void CDlgTrimDwg::EndModalState() { EnableWindow(TRUE); }

void CDlgTrimDwg::OnClose() {
  CDialog::OnClose();
  DestroyWindow();
}

// A parent receives WM_DESTROY before its children are destroyed, so the combo text and the check
// box can still be read here. OnInitDialog reads the same keys back.
void CDlgTrimDwg::OnDestroy() {
  CDialog::OnDestroy();
  const CString file = VlSettFile();
  CWndOpr::SaveWindowPlace(this, kSection, file);
  CString type;
  m_cCmbType.GetWindowText(type);
  CDataFile settings(file);
  settings.SetData(kSection, L"bMore", m_cMore.GetCheck() == BST_CHECKED ? 1 : 0);
  settings.SetData(kSection, L"m_cCmbType", (LPCWSTR)type);
}

// The globally held pointer is removed before the object frees itself, so nothing may use the
// dialog afterwards.
void CDlgTrimDwg::PostNcDestroy() {
  VlGlobeInfo()->Forget(this);
  delete this;
}
