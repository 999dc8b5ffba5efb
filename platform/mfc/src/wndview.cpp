// Views (see wndframe.h).
#include "wndframe.h"
#include "wndsplit.h"
#include "afxcmn.h"
#include "afxdlgs.h"
#include "dcimpl.h"
#include <algorithm>
#include <vector>

// Implements views that show a document on screen, print it or draw it to preview images, and
// views whose window is itself an edit, list or tree control. A view joins its document in
// OnCreate and leaves it in the destructor, which PostNcDestroy normally triggers. Screen, printer
// and preview all call OnPrepareDC before drawing, and OnPrint falls back on OnDraw. Printing and
// preview both start with OnPreparePrinting and carry the page range and printer DC in a
// CPrintInfo. Preview bitmaps stay in one shared list until a later preview clears it.
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNCREATE(CCtrlView, CView)
IMPLEMENT_DYNCREATE(CEditView, CCtrlView)
IMPLEMENT_DYNCREATE(CListView, CCtrlView)
IMPLEMENT_DYNCREATE(CTreeView, CCtrlView)
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_MOUSEACTIVATE()
  ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMsg)
END_MESSAGE_MAP()

CView::CView() : m_pDocument(NULL), m_bAutoDelete(TRUE), m_bCreating(FALSE) {}
CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = AFX_WNDFRAMEORVIEW;
  return CWnd::PreCreateWindow(cs);
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  // The context names the document the view shows.
  CCreateContext* ctx = (CCreateContext*)lpcs->lpCreateParams;
  // Without a context or a current document the view joins none, so m_pDocument can stay NULL; the
  // destructor and OnCmdMsg test for that.
  if (ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  CFrameWnd* f = GetParentFrame();
  // Otherwise the frame would go on pointing at a view whose object is about to be deleted.
  if (f && f->GetActiveView() == this) f->SetActiveView(NULL, FALSE);
  CWnd::OnDestroy();
}

BOOL CView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                   UINT nID, CCreateContext* pContext) {
  // A creation that fails midway can destroy the window and reach PostNcDestroy while this call is
  // still running. The flag stops the delete there, so the object is deleted once, below. After a
  // FALSE return the caller must not touch an auto-delete view.
  m_bCreating = TRUE;
  BOOL ok = CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
  m_bCreating = FALSE;
  if (!ok && m_bAutoDelete) delete this;
  return ok;
}

void CView::PostNcDestroy() {
  if (m_bAutoDelete && !m_bCreating) delete this;  // takes itself out of its document
}

CScrollBar* CView::GetScrollBarCtrl(int nBar) const {
  CWnd* parent = GetParent();
  if (!parent || !parent->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) return CWnd::GetScrollBarCtrl(nBar);
  // Pane IDs run 16 to a row from AFX_IDW_PANE_FIRST: an offset of 18 is row 1, column 2. An ID
  // outside the pane range has no shared scroll bar and gives NULL.
  int id = GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
  if (id < 0 || id > AFX_IDW_PANE_LAST - AFX_IDW_PANE_FIRST) return NULL;
  return ((CSplitterWnd*)parent)->GetPaneScrollBar(nBar, id / 16, id % 16);
}

void CView::OnPaint() {
  PAINTSTRUCT ps;
  HDC h = ::BeginPaint(m_hWnd, &ps);
  if (CDC* dc = h ? ZkDcFromHandle(h) : NULL) {
    OnPrepareDC(dc, NULL);
    OnDraw(dc);
  }
  ::EndPaint(m_hWnd, &ps);
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  int r = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) return r;
  // A click in a view makes it the frame's active view; the active view
  // whose focus went elsewhere takes it back.
  CFrameWnd* f = GetParentFrame();
  if (f) {
    if (CMDIChildWnd* child = DYNAMIC_DOWNCAST(CMDIChildWnd, f)) child->MDIActivate();
    // Read after MDIActivate, which can itself move the focus.
    HWND focus = ::GetFocus();
    // Focus on a child window of the view counts as the view's own and stays where it is.
    if (f->GetActiveView() != this)
      f->SetActiveView(this);
    else if (focus != m_hWnd && !::IsChild(m_hWnd, focus))
      OnActivateView(TRUE, this, this);
  }
  return r;
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

// A NULL sender never equals this view, so the default OnUpdate repaints it. A view that passes
// itself as the sender is skipped, having already shown its own change.
void CView::OnInitialUpdate() { OnUpdate(NULL, 0, NULL); }
void CView::OnUpdate(CView* pSender, LPARAM, CObject*) {
  if (pSender != this) Invalidate(TRUE);
}
void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  // Focus is taken only for this view's own activation, and not while the frame is hidden, so
  // building a frame does not pull the focus away.
  if (bActivate && pActivateView == this && m_hWnd && ::GetFocus() != m_hWnd) {
    CFrameWnd* f = GetParentFrame();
    if (f && f->IsWindowVisible()) SetFocus();
  }
}
void CView::OnActivateFrame(UINT, CFrameWnd*) {}
// Screen painting passes no pInfo and changes nothing here. With the maximum at 0xFFFF, page 1
// leaves the flag TRUE and page 2 clears it, which ends the print loop; with a maximum of 5 the
// flag stays TRUE and the loop's own bound ends the job.
void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo) {
  // A document of unknown length prints one page.
  if (pInfo) pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xFFFF || pInfo->m_nCurPage == 1;
}
BOOL CView::IsSelected(const CObject*) const { return FALSE; }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The view, then its document (which asks its template).
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- printing ----------------------------------------------------------------------------------------------
CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)), m_bDocObject(FALSE),
      m_bPreview(FALSE), m_bDirect(FALSE), m_bContinuePrinting(TRUE), m_nCurPage(1), m_nNumPreviewPages(1),
      m_lpUserData(NULL), m_rectDraw(0, 0, 0, 0), m_nMinPage(1), m_nMaxPage(0xFFFF), m_nFromPage(0), m_nToPage(0) {}

CPrintInfo::~CPrintInfo() {
  // a printer DC nobody took goes with the job
  if (m_pPD && m_pPD->m_pd.hDC) ::DeleteDC(m_pPD->m_pd.hDC);
  delete m_pPD;
}

namespace {
std::vector<HBITMAP>& PreviewPages() {
  // Allocated once and never deleted, so no static destructor runs on it at exit.
  static auto* v = new std::vector<HBITMAP>();
  return *v;
}
void ClearPreviewPages() {
  for (HBITMAP b : PreviewPages()) ::DeleteObject(b);
  PreviewPages().clear();
}
}  // namespace

int ZkPreviewPageCount() { return (int)PreviewPages().size(); }
// The list keeps ownership: the caller must not delete the bitmap, and the handle dies when the
// next preview clears the list. An index out of range gives NULL.
HBITMAP ZkPreviewPage(int nIndex) {
  return nIndex >= 0 && nIndex < (int)PreviewPages().size() ? PreviewPages()[(size_t)nIndex] : NULL;
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
  if (!pInfo || !pInfo->m_pPD) return FALSE;
  CPrintDialog* pd = pInfo->m_pPD;
  // The dialog's page fields are 16 bits wide. Clamping first keeps a larger number from wrapping:
  // 0x10001 becomes 0xFFFF, not 1.
  pd->m_pd.nMinPage = (WORD)std::min<UINT>(pInfo->GetMinPage(), 0xFFFF);
  pd->m_pd.nMaxPage = (WORD)std::min<UINT>(pInfo->GetMaxPage(), 0xFFFF);
  pd->m_pd.nFromPage = (WORD)std::min<UINT>(pInfo->GetFromPage(), 0xFFFF);
  pd->m_pd.nToPage = (WORD)std::min<UINT>(pInfo->GetToPage(), 0xFFFF);
  CWinApp* app = AfxGetApp();
  if (pInfo->m_bPreview || pInfo->m_bDirect) {
    // no dialog: the application's printer as it stands
    PRINTDLG defaults{};
    if (app && app->GetPrinterDeviceDefaults(&defaults)) pd->m_pd.hDevNames = defaults.hDevNames;
    if (!pd->GetDefaults()) return FALSE;
  } else {
    INT_PTR r = app ? app->DoPrintDialog(pd) : pd->DoModal();
    if (r != IDOK) return FALSE;  // a cancelled dialog prints nothing
  }
  if (!pd->m_pd.hDC) return FALSE;
  // Only a range chosen in the dialog replaces the one in pInfo; otherwise the pages set before
  // the call stand.
  if (pd->PrintRange()) {
    pInfo->m_nFromPage = pd->m_pd.nFromPage;
    pInfo->m_nToPage = pd->m_pd.nToPage;
  }
  pInfo->m_strOutput = pd->GetPortName();
  // A reversed range, such as 5 to 3, is refused before any job starts.
  return pInfo->GetFromPage() <= pInfo->GetToPage();
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}
// Ending a preview runs OnEndPrinting too, so whatever a view allocates in OnBeginPrinting is
// released on both paths.
void CView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT, CView*) { OnEndPrinting(pDC, pInfo); }

namespace {
// The page's drawing rectangle: the whole printable area in logical units.
void SetDrawRect(CDC* dc, CPrintInfo* info) {
  // The device size is converted with the mapping now in force, so this has to follow OnPrepareDC.
  info->m_rectDraw.SetRect(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
  dc->DPtoLP(&info->m_rectDraw);
}

// A document name for the job: the document's title, else the frame's.
CString JobName(CView* v) {
  CString name;
  if (v->GetDocument()) name = v->GetDocument()->GetTitle();
  if (name.IsEmpty())
    if (CFrameWnd* f = v->GetParentFrame()) name = f->GetTitle();
  if (name.IsEmpty()) name = AfxGetAppName() ? AfxGetAppName() : L"";
  return name;
}
}  // namespace

void CView::OnFilePrint() {
  CPrintInfo info;
  const MSG* msg = GetCurrentMessage();
  // Both print commands can share this handler; the command ID in the current message tells which
  // one came, and the direct one skips the dialog.
  if (msg && msg->message == WM_COMMAND && LOWORD(msg->wParam) == ID_FILE_PRINT_DIRECT) info.m_bDirect = TRUE;
  if (!OnPreparePrinting(&info)) return;
  HDC hdc = info.m_pPD->m_pd.hDC;
  if (!hdc) return;
  CDC dc;
  dc.Attach(hdc);
  dc.m_bPrinting = TRUE;
  CString name = JobName(this);
  DOCINFO di{sizeof(DOCINFO), name, info.m_strOutput.IsEmpty() ? NULL : (LPCTSTR)info.m_strOutput, NULL, 0};
  OnBeginPrinting(&dc, &info);
  BOOL ok = dc.StartDoc(&di) > 0;
  // Kept apart from ok, which a later page can clear: only a job that StartDoc opened may be ended
  // or aborted.
  BOOL started = ok;
  // The last page is read again on each turn, so an override that changes it during the job takes
  // effect.
  for (UINT page = info.GetFromPage(); ok && page <= info.GetToPage(); ++page) {
    info.m_nCurPage = page;
    OnPrepareDC(&dc, &info);
    // Stopping here comes before StartPage, so no blank page is sent, and ok stays TRUE, so the
    // job ends normally.
    if (!info.m_bContinuePrinting) break;
    if (dc.StartPage() <= 0) {
      ok = FALSE;
      break;
    }
    SetDrawRect(&dc, &info);
    OnPrint(&dc, &info);
    if (dc.EndPage() <= 0) ok = FALSE;
    if (page == 0xFFFF) break;
  }
  OnEndPrinting(&dc, &info);
  // a job that failed leaves no file
  if (started) {
    if (ok) dc.EndDoc();
    else dc.AbortDoc();
  }
  // Detached first, so that dc's destructor does not delete the handle a second time.
  dc.Detach();
  ::DeleteDC(hdc);
  // Cleared because the CPrintInfo destructor deletes any DC it still finds here.
  info.m_pPD->m_pd.hDC = NULL;
}

void CView::OnFilePrintPreview() {
  CPrintInfo info;
  info.m_bPreview = TRUE;
  if (!OnPreparePrinting(&info)) return;
  // Done only after preparation succeeds, so a refused preview leaves the earlier pages in place.
  ClearPreviewPages();
  // The printer's DC answers for the device; the pages are drawn on images.
  HDC hPreview = ZkCreatePreviewDc(ZkScreenDpi());
  if (!hPreview) return;
  CDC dc;
  dc.Attach(hPreview);
  dc.m_bPrinting = TRUE;
  OnBeginPrinting(&dc, &info);
  for (UINT page = info.GetFromPage(); page <= info.GetToPage(); ++page) {
    info.m_nCurPage = page;
    OnPrepareDC(&dc, &info);
    if (!info.m_bContinuePrinting) break;
    // Saved after OnPrepareDC, so the restore undoes what OnPrint changed on this page but keeps
    // the prepared mapping.
    int saved = dc.SaveDC();
    SetDrawRect(&dc, &info);
    OnPrint(&dc, &info);
    dc.RestoreDC(saved);
    // The list now owns the bitmap, and ClearPreviewPages deletes it.
    if (HBITMAP b = ZkTakePreviewPage(hPreview)) PreviewPages().push_back(b);
    if (page == 0xFFFF) break;
  }
  info.m_nNumPreviewPages = (UINT)PreviewPages().size();
  OnEndPrintPreview(&dc, &info, CPoint(0, 0), this);
  dc.Detach();
  ::DeleteDC(hPreview);
}

// --- control views ------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CCtrlView, CView)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CCtrlView::CCtrlView(LPCTSTR lpszClass, DWORD dwStyle) : m_strClass(lpszClass), m_dwDefaultStyle(dwStyle) {}
// The control paints itself: a view's OnDraw would leave its text unseen.
void CCtrlView::OnPaint() { Default(); }
// Any class the caller gave is replaced, while the default style is added to the caller's bits.
// CView's version is bypassed, since its fallback class is not wanted here.
BOOL CCtrlView::PreCreateWindow(CREATESTRUCT& cs) {
  // The view's window is the control itself.
  cs.lpszClass = m_strClass;
  cs.style |= m_dwDefaultStyle;
  return CWnd::PreCreateWindow(cs);
}

CEditView::CEditView()
    : CCtrlView(L"Edit", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_HSCROLL | WS_VSCROLL) {}

void CEditView::SerializeRaw(CArchive& ar) {
  // The text as 8-bit lines of the ANSI code page, as an edit view wrote it.
  if (ar.IsStoring()) {
    CString text;
    GetWindowText(text);
    CStringA bytes(text);
    ar.Write((LPCSTR)bytes, (UINT)bytes.GetLength());
  } else {
    // All the bytes are gathered before conversion, so a double-byte character split across two
    // 4096-byte reads is still converted whole.
    CStringA bytes;
    char buf[4096];
    UINT n;
    while ((n = ar.Read(buf, sizeof buf)) > 0) bytes.Append(buf, (int)n);
    SetWindowText(CString(bytes));
  }
}

void CEditView::GetSelectedText(CString& strResult) const {
  int a = 0, b = 0;
  GetEditCtrl().GetSel(a, b);
  CString text;
  GetWindowText(text);
  // The selection runs from a up to but not including b: 3 and 7 give four characters, and equal
  // ends give an empty string.
  strResult = text.Mid(a, b - a);
}

CListView::CListView() : CCtrlView(L"SysListView32", 0) {}
CTreeView::CTreeView() : CCtrlView(L"SysTreeView32", 0) {}

namespace {
// The control object of a control view, on the view's window as it is now.
template <class Ctrl>
Ctrl& ControlOfView(Ctrl*& ctrl, HWND h) {
  if (!ctrl) ctrl = new Ctrl;
  // Set on every call, because the object may have been made before the window existed or for an
  // earlier handle.
  ctrl->m_hWnd = h;
  return *ctrl;
}
// Never the window's permanent object: dropping it leaves the window alone.
template <class Ctrl>
void DropControlOfView(Ctrl*& ctrl) {
  if (!ctrl) return;
  // With no handle left, the control's destructor has no window to destroy; the window belongs to
  // the view.
  ctrl->m_hWnd = nullptr;
  delete ctrl;
  ctrl = nullptr;
}
}  // namespace

CEditView::~CEditView() { DropControlOfView(m_pCtrl); }
CEdit& CEditView::GetEditCtrl() const { return ControlOfView(m_pCtrl, m_hWnd); }
void CEditView::SetReadOnly(BOOL bReadOnly) { GetEditCtrl().SetReadOnly(bReadOnly); }
CListView::~CListView() { DropControlOfView(m_pCtrl); }
CListCtrl& CListView::GetListCtrl() const { return ControlOfView(m_pCtrl, m_hWnd); }
CTreeView::~CTreeView() { DropControlOfView(m_pCtrl); }
CTreeCtrl& CTreeView::GetTreeCtrl() const { return ControlOfView(m_pCtrl, m_hWnd); }

// --- scroll views ---------------------------------------------------------------------------------------------
const SIZE CScrollView::sizeDefault = {0, 0};
CScrollView::CScrollView() : m_nMapMode(1 /* MM_TEXT */), m_totalLog(0, 0), m_pageDev(0, 0), m_lineDev(0, 0), m_ptPos(0, 0) {}

// With page and line both zero, a total of 2000 gives a page of 200 and a line of 20. One nonzero
// component is enough for a given size to be used whole, its zero included.
void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
  m_nMapMode = nMapMode;
  m_totalLog = sizeTotal;
  // a page is a tenth of the total, a line a tenth of a page, unless given
  m_pageDev = (sizePage.cx || sizePage.cy) ? CSize(sizePage) : CSize(sizeTotal.cx / 10, sizeTotal.cy / 10);
  m_lineDev = (sizeLine.cx || sizeLine.cy) ? CSize(sizeLine) : CSize(m_pageDev.cx / 10, m_pageDev.cy / 10);
  if (m_hWnd) {
    CRect rc;
    GetClientRect(&rc);
    // The range is inclusive, hence the minus one. With the client size as the page, a total of
    // 1000 in a 300-wide window scrolls from 0 to 700. SIF_POS is left out, so no new position is
    // set.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, sizeTotal.cx - 1, (UINT)rc.Width(), 0, 0};
    SetScrollInfo(SB_HORZ, &si);
    si.nMax = sizeTotal.cy - 1;
    si.nPage = (UINT)rc.Height();
    SetScrollInfo(SB_VERT, &si);
  }
}
// Once there is a window its scroll bars hold the position; m_ptPos answers only before that.
CPoint CScrollView::GetScrollPosition() const {
  return m_hWnd ? CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)) : m_ptPos;
}
// Scroll bars limit the position to their range, so GetScrollPosition can return less than pt.
void CScrollView::ScrollToPosition(POINT pt) {
  m_ptPos = pt;
  if (m_hWnd) {
    SetScrollPos(SB_HORZ, pt.x);
    SetScrollPos(SB_VERT, pt.y);
    Invalidate();
  }
}
void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) { CView::OnPrepareDC(pDC, pInfo); }
