// The options frame's command tree view.
#include "ViewCmdTree.h"

#include "StringOpr.h"
#include <wndscale.h>

IMPLEMENT_DYNCREATE(CViewCmdTree, CView)

BEGIN_MESSAGE_MAP(CViewCmdTree, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CViewCmdTree::CViewCmdTree() {}

CViewCmdTree::~CViewCmdTree() {}

void CViewCmdTree::OnDraw(CDC*) {}

int CViewCmdTree::OnCreate(LPCREATESTRUCT lpcs) {
  if (CView::OnCreate(lpcs) == -1) return -1;
  if (!m_wndToolTip.GetSafeHwnd()) m_wndToolTip.Create(this);
  // pictures of 16 pixels at 96 dots an inch, grown with the screen's resolution as the rows' text
  m_imgList.Create(ZkScreenFromLogical(16), ZkScreenFromLogical(16), ILC_COLOR32, 0, 0);
  int cx = 16, cy = 16;
  ImageList_GetIconSize(m_imgList.GetSafeHandle(), &cx, &cy);
  // 256 cells: cell i a swatch of colour index i on white, image 0 left blank
  CClientDC screen(this);
  CDC mem;
  mem.CreateCompatibleDC(&screen);
  CBitmap strip;
  strip.CreateCompatibleBitmap(&screen, 256 * cx, cy);
  CBitmap* old = mem.SelectObject(&strip);
  for (int i = 1; i < 256; i++) {
    mem.FillSolidRect(i * cx, 0, cx, cy, RGB(255, 255, 255));
    CRect swatch(i * cx, 3, i * cx + cx, 3 + cy - 5);
    mem.FillSolidRect(&swatch, GetRGBByIndex(i, 0));
    mem.Draw3dRect(&swatch, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  }
  mem.SelectObject(old);
  m_imgList.Add(&strip, (CBitmap*)NULL);
  strip.DeleteObject();
  mem.DeleteDC();
  if (!m_wndCmdTree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                           CRect(0, 0, 0, 0), this, IDC_TREE))
    return -1;
  m_wndCmdTree.SetImageList(&m_imgList, TVSIL_NORMAL);
  return 0;
}

void CViewCmdTree::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (HTREEITEM first = m_wndCmdTree.GetFirstVisibleItem()) m_wndCmdTree.SelectItem(first);
}

void CViewCmdTree::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // The tree's border lies just outside the view; a tree without one keeps
  // its first row and column of pixels (its first item's picture) in view.
  if (m_wndCmdTree.GetSafeHwnd()) {
    CRect outer, inner;
    m_wndCmdTree.GetWindowRect(&outer);
    m_wndCmdTree.GetClientRect(&inner);
    const int border = outer.Width() > inner.Width() ? 1 : 0;
    m_wndCmdTree.SetWindowPos(NULL, -border, -border, cx, cy, SWP_NOZORDER | SWP_SHOWWINDOW);
  }
}

BOOL CViewCmdTree::PreTranslateMessage(MSG* pMsg) {
  if (m_wndToolTip.GetSafeHwnd()) m_wndToolTip.RelayEvent(pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

void CViewCmdTree::OnDestroy() {
  CView::OnDestroy();
  if (m_wndCmdTree.GetSafeHwnd()) m_wndCmdTree.DestroyWindow();
  if (m_wndToolTip.GetSafeHwnd()) m_wndToolTip.DestroyWindow();
  m_imgList.DeleteImageList();
}
