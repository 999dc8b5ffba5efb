// The current-drawing chooser: its template, the hosted page and the rows
// it answers.
#include "DlgOpDwgOpr.h"

#include "GridCtrl.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "ViewFont.h"
#include "ViewLayer.h"
#include "WndOpr.h"

namespace dlg_op_dwg_opr {

// Registered by its static instance at start-up, like the pages' templates. IDC_PLACE only marks
// where the hosted page goes.
struct ChooserTemplate {
  ChooserTemplate() {
    using D = CDlgOpDwgOpr;
    ZkDlgTemplate t(D::IDD, L"当前图", 0, 0, 260, 220,
                    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT, L"宋体", 9);
    t.LText(L"", D::IDC_PLACE, 5, 5, 250, 185, SS_BLACKFRAME);
    t.LText(L"按住Shift或Ctrl复选", D::IDC_HINT, 5, 200, 100, 10);
    t.PushButton(L"导入全部", D::IDC_ALL, 110, 197, 45, 14);
    t.PushButton(L"导入选中", D::IDC_SELECTED, 160, 197, 45, 14);
    t.PushButton(L"取消", IDCANCEL, 210, 197, 45, 14);
    AfxRegisterDialog(PravikInstance(), t);
  }
};
const ChooserTemplate g_chooserTemplate;

// Layer and font pages have a grid to select in. Any other page, or a null one, gives NULL, and
// TakeRows then leaves its list empty.
CGridCtrl* PageGrid(CViewOptions* view) {
  if (auto* layers = dynamic_cast<CViewLayer*>(view)) return layers->m_pGrid;
  if (auto* fonts = dynamic_cast<CViewFont*>(view)) return fonts->m_pGrid;
  return NULL;
}

}  // namespace dlg_op_dwg_opr

BEGIN_MESSAGE_MAP(CDlgOpDwgOpr, CResizingDialog)
  ON_BN_CLICKED(CDlgOpDwgOpr::IDC_ALL, &CDlgOpDwgOpr::OnImportAll)
  ON_BN_CLICKED(CDlgOpDwgOpr::IDC_SELECTED, &CDlgOpDwgOpr::OnImportSelected)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgOpDwgOpr::CDlgOpDwgOpr(CWnd* pParent) : CResizingDialog(IDD, pParent), m_pView(NULL) {}

CDlgOpDwgOpr::~CDlgOpDwgOpr() {}

void CDlgOpDwgOpr::DoDataExchange(CDataExchange* pDX) { CResizingDialog::DoDataExchange(pDX); }

// In client coordinates, as child windows need them; empty if the frame is absent.
CRect CDlgOpDwgOpr::PageRect() {
  CRect place(0, 0, 0, 0);
  if (CWnd* frame = GetDlgItem(IDC_PLACE)) {
    frame->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  return place;
}

BOOL CDlgOpDwgOpr::OnInitDialog() {
  CResizingDialog::OnInitDialog();
  SetControlInfo(IDC_PLACE, 12);
  SetControlInfo(IDC_ALL, 3);
  SetControlInfo(IDC_SELECTED, 3);
  SetControlInfo(IDCANCEL, 2);
  // The caller supplies the page before the dialog opens; without one only the frame and buttons
  // appear.
  if (m_pView) {
    if (m_pView->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, PageRect(), this, AFX_IDW_PANE_FIRST, NULL)) {
      // The chooser's page offers no menu.
      m_pView->m_arrRMenu.RemoveAll();
      // Stored under the page's name, so each kind of page remembers its own window size.
      CWndOpr::LoadWindowPlace(this, m_pView->m_sPageName, PravikGlobeInfo()->GetSettFile());
      // No frame window does this for a view hosted in a dialog, so it is sent by hand.
      m_pView->SendMessage(WM_INITIALUPDATE);
    } else {
      m_pView = NULL;  // a view that cannot be made deletes itself
    }
  }
  if (!m_sCaption.IsEmpty()) SetWindowText(m_sCaption);
  if (!m_sHint.IsEmpty()) SetDlgItemText(IDC_HINT, m_sHint);
  return TRUE;
}

void CDlgOpDwgOpr::TakeRows() {
  m_arrRows.RemoveAll();
  if (!m_pView || !m_pView->GetSafeHwnd()) return;
  // Lets the page take in its pending edits before its rows are read.
  m_pView->OnOK();
  if (CGridCtrl* grid = dlg_op_dwg_opr::PageGrid(m_pView)) grid->GetSelectRows(m_arrRows);
}

void CDlgOpDwgOpr::OnImportSelected() {
  TakeRows();
  EndDialog(IDOK);
}

// TakeRows runs for the page's OnOK, then the rows are dropped: the answer is IDOK with an empty
// list, as when nothing is selected.
void CDlgOpDwgOpr::OnImportAll() {
  TakeRows();
  m_arrRows.RemoveAll();
  EndDialog(IDOK);
}

void CDlgOpDwgOpr::OnCancel() { CDialog::OnCancel(); }

void CDlgOpDwgOpr::OnSize(UINT nType, int cx, int cy) {
  CResizingDialog::OnSize(nType, cx, cy);
  // Size messages also come before the page exists.
  if (m_pView && m_pView->GetSafeHwnd()) {
    CRect place = PageRect();
    m_pView->MoveWindow(&place);
  }
}

void CDlgOpDwgOpr::OnDestroy() {
  if (m_pView) {
    // The placement must be saved while the window still exists.
    CWndOpr::SaveWindowPlace(this, m_pView->m_sPageName, PravikGlobeInfo()->GetSettFile());
    CViewOptions* view = m_pView;
    // Cleared first, so messages during the teardown find no page. The view deletes itself once
    // its window is destroyed.
    m_pView = NULL;
    if (view->GetSafeHwnd()) view->DestroyWindow();
  }
  CResizingDialog::OnDestroy();
}
