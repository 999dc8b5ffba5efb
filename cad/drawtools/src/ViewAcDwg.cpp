// The drawing library's preview pane.
#include "ViewAcDwg.h"

#include "AcOpr.h"
#include "DlgQuickLook.h"

// Shows one drawing at a time in a child preview window that fills the view. Show stores the path
// and, when asked, has Reload read the drawing's model space into a temporary picture and hand it
// to the preview control. OnOpen later opens that same stored path.
IMPLEMENT_DYNCREATE(CViewAcDwg, CView)

int CViewAcDwg::s_nDrawingsRead = 0;

BEGIN_MESSAGE_MAP(CViewAcDwg, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_OPEN, &CViewAcDwg::OnOpen)
END_MESSAGE_MAP()

CViewAcDwg::CViewAcDwg() {}

CViewAcDwg::~CViewAcDwg() {}

void CViewAcDwg::OnDraw(CDC*) {}

int CViewAcDwg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_cPreview.Create(L"", WS_VISIBLE | 0xC000, CRect(0, 0, 0, 0), this, IDC_PREVIEW)) return -1;
  return 0;
}

void CViewAcDwg::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // Sizes can arrive before OnCreate has made the child window.
  if (m_cPreview.GetSafeHwnd()) m_cPreview.MoveWindow(0, 0, cx, cy);
}

BOOL CViewAcDwg::IsPaneHidden() const {
  // a splitter hides the window of the pane it hides
  return !GetSafeHwnd() || !IsWindowVisible();
}

void CViewAcDwg::Reload() {
  // A hidden pane reads no drawing, though m_sPath is already the new path, so a later Reload can
  // catch up.
  if (IsPaneHidden()) return;
  CWaitCursor wait;
  ImageSetup picture;
  // With an empty path or a missing file, picture stays as constructed and is still handed over.
  if (!m_sPath.IsEmpty() && GetFileAttributesW(m_sPath) != INVALID_FILE_ATTRIBUTES) {
    s_nDrawingsRead++;
    VlLoadModelSpace(m_sPath, picture);
  }
  VlTakePicture(m_cPreview.m_ImageSetup, picture);
  if (m_cPreview.GetSafeHwnd()) m_cPreview.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CViewAcDwg::Show(const CString& path, BOOL reload) {
  m_sPath = path;
  if (reload) Reload();
  m_cPreview.Init();
  if (m_cPreview.GetSafeHwnd()) m_cPreview.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CViewAcDwg::OnContextMenu(CWnd*, CPoint) { m_cPreview.Init(); }

void CViewAcDwg::OnOpen() {
  CAcOpr::OpenDwg(m_sPath);
  if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_MINIMIZE);
}
