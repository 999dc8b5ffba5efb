/*
 * Shows the picture of one drawing in a child preview control that fills the view. A path given to
 * UpdatePreview goes to a loader callback, and the picture the callback fills in is handed to the
 * control and drawn. The callback is a single module-wide pointer, so views of this class share
 * it.
 */
#include "ViewImage.h"

#include <afxres.h>

namespace {
ZK_PREVIEW_LOADER g_previewLoader = NULL;
}

IMPLEMENT_DYNCREATE(CViewImage, CViewDrawBase)

BEGIN_MESSAGE_MAP(CViewImage, CViewDrawBase)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_NOTIFY(NM_RCLICK, 140, &CViewImage::OnRclick)
  ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

CViewImage::CViewImage() {}
CViewImage::~CViewImage() {}

void CViewImage::SetPreviewLoader(ZK_PREVIEW_LOADER pfn) { g_previewLoader = pfn; }
ZK_PREVIEW_LOADER CViewImage::GetPreviewLoader() { return g_previewLoader; }

int CViewImage::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CViewDrawBase::OnCreate(lpCreateStruct) == -1) return -1;
  // Starts with an empty rectangle; OnSize gives it the view's client size.
  if (!m_wndPreview.Create(L"", WS_VISIBLE | 0xC000, CRect(0, 0, 0, 0), this, IDC_PREVIEW)) return -1;
  UpdatePreview(1);
  return 0;
}

void CViewImage::OnSize(UINT nType, int cx, int cy) {
  CViewDrawBase::OnSize(nType, cx, cy);
  // A size message can arrive before the child control has a window.
  if (m_wndPreview.GetSafeHwnd()) {
    m_wndPreview.MoveWindow(0, 0, cx, cy);
    m_wndPreview.Invalidate();
  }
}

void CViewImage::UpdatePreview(int) {
  if (m_wndPreview.GetSafeHwnd()) m_wndPreview.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CViewImage::UpdatePreview(CString path, int nFlag) {
  m_strPreviewFile = path;
  UpdatePreview(nFlag);
  // The picture comes from the CAD core while it is loaded; without it, or
  // for a file it cannot read, the preview is empty.
  ImageSetup picture;
  // The tests run left to right, so the loader is not called when it is null or the path is empty.
  // Reset after a failed load also drops whatever the loader had already filled in.
  if (!g_previewLoader || path.IsEmpty() || !g_previewLoader(path, picture)) picture.Reset();
  m_wndPreview.SetImageSetup(picture);
  m_wndPreview.Init();
  UpdatePreview(nFlag);
}

void CViewImage::OnDraw(CDC* pDC) { CViewDrawBase::OnDraw(pDC); }
BOOL CViewImage::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
void CViewImage::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CViewImage::OnEndPrinting(CDC*, CPrintInfo*) {}
void CViewImage::OnInitialUpdate() { CViewDrawBase::OnInitialUpdate(); }
void CViewImage::OnContextMenu(CWnd*, CPoint) {}
void CViewImage::OnRclick(NMHDR*, LRESULT* pResult) { *pResult = 0; }
