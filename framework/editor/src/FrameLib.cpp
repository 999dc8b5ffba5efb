// The library frame: its panes in two splitters, its bars, the list's
// display styles and the three side toggles.
#include "FrameLib.h"

#include <wndscale.h>

#include "../../views/src/ViewsResources.h"
#include "FrameGlobeInfo.h"
#include "HeldFrame.h"
#include "ST_SplitterWnd.h"
#include "STDGlobeInfo.h"
#include "ViewBmp.h"
#include "ViewImage.h"
#include "ViewLibLeft.h"
#include "WndOpr.h"
#include "WndSliderView.h"
#include "ToolBarArt.h"

namespace frame_lib {

const wchar_t kPlaceLoad[] = L"FrameLib";
const wchar_t kPlaceSave[] = L"Framelib";  // the same section: names match without case
const char kSplitterKey[] = "Framelib_SplitterWnd";
// The first pane is for messages, the other three for the lock keys; OnCreate passes the count of
// 4 separately.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
// Each title becomes one page of the slider on the left, with a tree view of its own.
const wchar_t* const kTrees[] = {L"桌面", L"桌面1", L"桌面2"};

// Registers the two toolbars under the views' module when the library is initialised, so they are
// known before OnCreate loads them.
struct Resources {
  Resources() {
    // Its menu, 235, is the table editor's, registered with that frame.
    ZkToolBarTemplate bar;
    bar.nID = CFrameLib::IDR_TOOLBAR;
    bar.ids = {32876, 32878, 32880, 32883, ID_SEPARATOR, CFrameLib::ID_FRAME_TREE, CFrameLib::ID_FRAME_BMPVIEW,
               CFrameLib::ID_FRAME_DWGVIEW, ID_SEPARATOR, 32885, 32887, 32890, 32892, 32894, ID_SEPARATOR, 32934};
    ZkToolBarArt(ViewsInstance(), bar, "FrameLib.main");
    AfxRegisterToolBar(ViewsInstance(), bar);
    ZkToolBarTemplate bar2;
    bar2.nID = CFrameLib::IDR_TOOLBAR2;
    bar2.ids = {32899, 32903, 32906};
    ZkToolBarArt(ViewsInstance(), bar2, "FrameLib.second");
    AfxRegisterToolBar(ViewsInstance(), bar2);
  }
};
const Resources g_resources;

// The list style a display command gives (0: none of the four).
DWORD StyleOf(UINT nID) {
  switch (nID) {
    case ID_VIEW_SMALLICON: return LVS_SMALLICON;
    case ID_VIEW_LARGEICON: return LVS_ICON;
    case ID_VIEW_LIST: return LVS_LIST;
    case ID_VIEW_DETAILS: return LVS_REPORT;
  }
  // LVS_ICON is itself 0, so "no match" needs a value that no list type has. The types lie between
  // 0 and 3, and callers compare with 0xFFFF.
  return 0xFFFF;
}

}  // namespace frame_lib

IMPLEMENT_DYNCREATE(CFrameLib, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameLib, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_COMMAND(CFrameLib::ID_VIEW_THUMBNAIL, &CFrameLib::OnViewThumbnail)
  ON_UPDATE_COMMAND_UI(CFrameLib::ID_VIEW_THUMBNAIL, &CFrameLib::OnUpdateViewThumbnail)
  ON_WM_DESTROY()
  ON_COMMAND(CFrameLib::ID_FRAME_BMPVIEW, &CFrameLib::OnFrameBmpview)
  ON_UPDATE_COMMAND_UI(CFrameLib::ID_FRAME_BMPVIEW, &CFrameLib::OnUpdateFrameBmpview)
  ON_COMMAND(CFrameLib::ID_FRAME_DWGVIEW, &CFrameLib::OnFrameDwgview)
  ON_UPDATE_COMMAND_UI(CFrameLib::ID_FRAME_DWGVIEW, &CFrameLib::OnUpdateFrameDwgview)
  ON_COMMAND(CFrameLib::ID_FRAME_TREE, &CFrameLib::OnFrameTree)
  ON_UPDATE_COMMAND_UI(CFrameLib::ID_FRAME_TREE, &CFrameLib::OnUpdateFrameTree)
  ON_COMMAND_RANGE(ID_VIEW_SMALLICON, ID_VIEW_BYNAME, &CFrameLib::OnViewStyle)
  ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_SMALLICON, ID_VIEW_BYNAME, &CFrameLib::OnUpdateViewStyles)
END_MESSAGE_MAP()

CFrameLib::CFrameLib()
    : m_pViewLeft(NULL),
      m_pViewBmp(NULL),
      m_pViewPreview(NULL),
      m_nPreviews(0),
      m_pSliderView(NULL),
      m_pViewImage(NULL),
      m_pSplitter(NULL),
      m_pSplitterRight(NULL) {}

// The outer splitter deletes the right one it divided itself with.
CFrameLib::~CFrameLib() { delete m_pSplitter; }

// Loads the window only when HeldFrameCreate says that it is needed. The caller's pointer is
// passed by reference because a failed load sets it back to NULL.
void CFrameLib::CreateFrame(CFrameLib*& rpFrame, CWnd* pParent) {
  if (HeldFrameCreate(rpFrame)) LoadInitFrame(rpFrame, pParent);
}

void CFrameLib::LoadInitFrame(CFrameLib*& rpFrame, CWnd* pParent) {
  CFrameLib* frame = HeldFrameWatch(rpFrame);
  if (!frame) return;
  ViewsResourceScope use;
  if (!frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW, pParent, NULL)) {
    // The frame deleted itself with its window.
    rpFrame = NULL;
    return;
  }
  // No window place is loaded here, since OnCreate has already done it by the time LoadFrame
  // returns.
  frame->SetWindowText(L"图库 - [Zarnek软件]" + FrameTitleTail());
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
}

// Overrides the CWnd form of Create, which takes a child id, and goes straight to CWnd. LoadFrame
// uses the form in CFrameWnd that takes a menu name, so LoadInitFrame does not come through here.
BOOL CFrameLib::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  return CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

// MFC calls this from within CFrameWnd::OnCreate, so the panes exist before the rest of this
// class's OnCreate runs. The outer splitter has the slider on its left; its right side is divided
// again into the picture list above and the preview below. FALSE stops the creation of the frame.
BOOL CFrameLib::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  m_pSplitter = new ST_SplitterWnd(0);
  // The first pane id makes MFC stretch the splitter over the space that the bars leave free.
  if (!m_pSplitter->Create(this, NULL, NULL, pContext, true, AFX_IDW_PANE_FIRST)) return FALSE;
  // The returned splitter belongs to the outer one, so the frame keeps the pointer for the toggles
  // but must not delete it.
  m_pSplitterRight = m_pSplitter->AddSubDivision(1, RUNTIME_CLASS(CViewBmp), RUNTIME_CLASS(CViewImage), pContext, false);
  if (!m_pSplitterRight) return FALSE;
  m_pSliderView = new CWndSliderView;
  // A view that cannot be made deletes itself.
  if (!m_pSliderView->Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), m_pSplitter, 1, pContext)) {
    m_pSliderView = NULL;
    return FALSE;
  }
  // The slider is made as a child of the splitter and then handed to it as the left pane.
  m_pSplitter->SetView(0, 0, m_pSliderView);
  m_pViewBmp = DYNAMIC_DOWNCAST(CViewBmp, m_pSplitterRight->GetPane(0, 0));
  m_pViewImage = DYNAMIC_DOWNCAST(CViewImage, m_pSplitterRight->GetPane(1, 0));
  // Both pointers name the same view; the preview methods go through this one.
  m_pViewPreview = m_pViewImage;
  // The list gets a way back to the frame, as each tree does in OnCreate.
  if (m_pViewBmp) m_pViewBmp->m_pFrame = this;
  // The settings file and the key are in place before the splitter sets its initial status.
  // SaveToRegistry is called on the same splitter when the frame is destroyed.
  m_pSplitter->m_strFile = FrameGlobeInfo()->GetSettFile();
  m_pSplitter->SetRegistryKey(frame_lib::kSplitterKey);
  m_pSplitter->SetInitialStatus();
  return TRUE;
}

// Fills the slider with its trees, then builds and docks the bars. It depends on the base call
// having made the panes through OnCreateClient.
int CFrameLib::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  SetIcon(STDGlobeInfo()->GetCompanyIcon(-1), FALSE);
  if (m_pSliderView) {
    for (const wchar_t* title : frame_lib::kTrees) {
      const int i = m_pSliderView->CreateView(title, RUNTIME_CLASS(CViewLibLeft));
      // A page that could not be made is skipped, so the slider may end up with fewer pages than
      // there are titles.
      if (i < 0) continue;
      if (auto* tree = DYNAMIC_DOWNCAST(CViewLibLeft, m_pSliderView->GetView(i))) tree->m_pFrame = this;
    }
    // Page 0 is made active only if at least one page exists.
    if (m_pSliderView->GetViewCount() > 0) m_pSliderView->SetActiveView(0);
  }
  EnableDocking(CBRS_ALIGN_ANY);
  const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, barStyle) || !m_wndToolBar.LoadToolBar(IDR_TOOLBAR)) return -1;
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(frame_lib::kIndicators, 4)) return -1;
  // The first toolbar took the default id, AFX_IDW_TOOLBAR, so the second one needs the next.
  if (!m_wndToolBar2.CreateEx(this, TBSTYLE_FLAT, barStyle, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR + 1) ||
      !m_wndToolBar2.LoadToolBar(IDR_TOOLBAR2))
    return -1;
  for (CToolBar* bar : {&m_wndToolBar, &m_wndToolBar2}) {
    bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
    bar->EnableDocking(CBRS_ALIGN_ANY);
  }
  DockControlBar(&m_wndToolBar);
  // The first bar gets its real position only when the layout is worked out. Without this call the
  // rectangle read below would not yet show where it is docked.
  RecalcLayout();
  CRect first;
  m_wndToolBar.GetWindowRect(&first);
  // Docking at the first bar's own rectangle, moved one pixel to the right, puts the second bar in
  // the same row behind it. Without a rectangle it would get a row of its own.
  first.OffsetRect(1, 0);
  DockControlBar(&m_wndToolBar2, AFX_IDW_DOCKBAR_TOP, &first);
  CWndOpr::LoadWindowPlace(this, frame_lib::kPlaceLoad, FrameGlobeInfo()->GetSettFile());
  return 0;
}

// Both saves come before the base class handles the message, while the window and the panes can
// still be measured.
void CFrameLib::OnDestroy() {
  CWndOpr::SaveWindowPlace(this, frame_lib::kPlaceSave, FrameGlobeInfo()->GetSettFile());
  if (m_pSplitter) m_pSplitter->SaveToRegistry();
  CFrameWnd::OnDestroy();
}

void CFrameLib::OnExit() {
  // The close is posted and not sent, so the command that asked for it can finish before the
  // window goes away.
  if (GetSafeHwnd()) PostMessage(WM_CLOSE);
}

// A tree set in m_pViewLeft comes first; otherwise the answer is the slider's active page. It can
// be NULL, for instance before the slider has a window or when no page is active, so callers must
// check.
CViewLibLeft* CFrameLib::GetViewLeft() const {
  if (m_pViewLeft) return m_pViewLeft;
  if (!m_pSliderView || !m_pSliderView->GetSafeHwnd()) return NULL;
  const int active = m_pSliderView->GetActiveView();
  if (active < 0 || active >= m_pSliderView->GetViewCount()) return NULL;
  return DYNAMIC_DOWNCAST(CViewLibLeft, m_pSliderView->GetView(active));
}

CViewBmp* CFrameLib::GetViewBmp() const { return m_pViewBmp; }

CViewImage* CFrameLib::GetViewPreview() const { return m_pViewPreview; }

// The one place the preview pane is driven from the library panes.
void CFrameLib::UpdatePreview(const CString& path) {
  // The path and the count are kept even when there is no preview window yet, so GetPreviewFile
  // can still answer.
  m_strPreviewFile = path;
  ++m_nPreviews;
  if (!m_pViewPreview || !m_pViewPreview->GetSafeHwnd()) return;
  // An empty path goes to the form of UpdatePreview that takes no file.
  if (path.IsEmpty())
    m_pViewPreview->UpdatePreview(1);
  else
    m_pViewPreview->UpdatePreview(path, 1);
}

CString CFrameLib::GetPreviewFile() const {
  // While the preview has a window, its own file counts, since it may differ from the last one
  // asked for here. Otherwise the remembered path is returned.
  return m_pViewPreview && m_pViewPreview->GetSafeHwnd() ? m_pViewPreview->m_strPreviewFile : m_strPreviewFile;
}

void CFrameLib::HideLib() {
  // The window is only hidden, so its panes and their contents stay for the next time it is shown.
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

// --- the list's display ------------------------------------------------------------------
void CFrameLib::OnViewStyle(UINT nID) {
  // The list can be missing or have no window, and GetListCtrl must not be used then.
  if (!m_pViewBmp || !m_pViewBmp->GetSafeHwnd()) return;
  CListCtrl& list = m_pViewBmp->GetListCtrl();
  // Sorting by name needs no change of style, so the command ends here before the image list is
  // rebuilt.
  if (nID == ID_VIEW_BYNAME) return;
  if (nID == ID_VIEW_LINEUP) {
    list.Arrange(LVA_SNAPTOGRID);
    return;
  }
  const DWORD style = frame_lib::StyleOf(nID);
  if (style == 0xFFFF) return;
  // Large icons are 32 units wide and the others 16. On a screen at 150 percent these become 48
  // and 24 pixels.
  const int size = ZkScreenFromLogical(style == LVS_ICON ? 32 : 16);  // as the text, at the screen's scale
  // Only the large icon view draws from the normal image list; small icons, list and details all
  // use the small one.
  const int which = style == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL;
  // Cleared before FormatList runs, and it also tells the update handlers that large icons are no
  // longer thumbnails.
  m_pViewBmp->m_bThumbnail = 0;
  // The list must let go of the images before they are deleted. Both slots are emptied because the
  // earlier view may have used either.
  list.SetImageList(NULL, LVSIL_NORMAL);
  list.SetImageList(NULL, LVSIL_SMALL);
  m_pViewBmp->m_ImageList.DeleteImageList();
  m_pViewBmp->m_ImageList.Create(size, size, ILC_COLOR8, 1, 1);
  list.SetImageList(&m_pViewBmp->m_ImageList, which);
  CHeaderCtrl* header = list.GetHeaderCtrl();
  // The header can be missing when the list has not shown details yet; it then counts as having no
  // columns.
  int columns = header ? header->GetItemCount() : 0;
  if (style == LVS_REPORT) {
    // Choosing details twice must not add the four columns a second time.
    if (columns == 0) {
      list.InsertColumn(0, L"名称", LVCFMT_LEFT, 200);
      list.InsertColumn(1, L"大小", LVCFMT_LEFT, 100);
      list.InsertColumn(2, L"修改时间", LVCFMT_LEFT, 150);
      list.InsertColumn(3, L"位置", LVCFMT_LEFT, 200);
    }
  } else {
    while (columns-- > 0) list.DeleteColumn(0);
  }
  // The type is a number in the two lowest bits and not a set of flags. The mask clears both
  // first, or going from list (3) to details (1) would still leave 3.
  m_pViewBmp->ModifyStyle(LVS_TYPEMASK, style);
  // Runs last, when the style, the columns and the images are all in place.
  m_pViewBmp->FormatList();
}

// Thumbnails are the large icon view with a bigger image list and m_bThumbnail set. The steps
// follow the same order as in OnViewStyle: detach, delete, make anew, then change the style.
void CFrameLib::OnViewThumbnail() {
  if (!m_pViewBmp || !m_pViewBmp->GetSafeHwnd()) return;
  CListCtrl& list = m_pViewBmp->GetListCtrl();
  m_pViewBmp->m_bThumbnail = 1;
  list.SetImageList(NULL, LVSIL_NORMAL);
  list.SetImageList(NULL, LVSIL_SMALL);
  m_pViewBmp->m_ImageList.DeleteImageList();
  // The image list starts empty, unlike the icon list in OnViewStyle, which starts with one image.
  m_pViewBmp->m_ImageList.Create(CViewBmp::THUMB_CX, CViewBmp::THUMB_CY, ILC_COLOR16, 0, 0);
  list.SetImageList(&m_pViewBmp->m_ImageList, LVSIL_NORMAL);
  m_pViewBmp->ModifyStyle(LVS_TYPEMASK, LVS_ICON);
  m_pViewBmp->FormatList();
}

void CFrameLib::OnUpdateViewStyles(CCmdUI* pCmdUI) {
  if (!m_pViewBmp || !m_pViewBmp->GetSafeHwnd()) {
    pCmdUI->Enable(FALSE);
    return;
  }
  const DWORD type = m_pViewBmp->GetStyle() & LVS_TYPEMASK;
  switch (pCmdUI->m_nID) {
    case ID_VIEW_LINEUP:
      // Lining up makes sense only where items have free positions, which the list and details
      // views do not give them.
      pCmdUI->Enable(type == LVS_ICON || type == LVS_SMALLICON);
      break;
    case ID_VIEW_BYNAME:
      pCmdUI->Enable(TRUE);
      break;
    default:
      pCmdUI->Enable(TRUE);
      // Thumbnails also have the type LVS_ICON, so the flag is tested too. Without it both
      // commands would look chosen at once.
      pCmdUI->SetRadio(type == frame_lib::StyleOf(pCmdUI->m_nID) && !m_pViewBmp->m_bThumbnail);
      break;
  }
}

void CFrameLib::OnUpdateViewThumbnail(CCmdUI* pCmdUI) {
  if (!m_pViewBmp || !m_pViewBmp->GetSafeHwnd()) {
    pCmdUI->Enable(FALSE);
    return;
  }
  pCmdUI->Enable(TRUE);
  // Large icons share this style, so only the flag tells the two apart.
  pCmdUI->SetCheck((m_pViewBmp->GetStyle() & LVS_TYPEMASK) == LVS_ICON && m_pViewBmp->m_bThumbnail);
}

// --- the three sides ------------------------------------------------------------------------
void CFrameLib::OnFrameBmpview() {
  // Side 0 of the right splitter is the picture list and side 1 the preview. The left tree belongs
  // to the outer splitter.
  if (m_pSplitterRight) m_pSplitterRight->ToggleSide(0);
}
void CFrameLib::OnUpdateFrameBmpview(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pSplitterRight != NULL);
  // The mark is read from the splitter each time, so it stays right even if a side was hidden by
  // other means than this command.
  pCmdUI->SetCheck(m_pSplitterRight && !m_pSplitterRight->IsSideHidden(0));
}
void CFrameLib::OnFrameDwgview() {
  // Side 1, the preview below the list.
  if (m_pSplitterRight) m_pSplitterRight->ToggleSide(1);
}
void CFrameLib::OnUpdateFrameDwgview(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pSplitterRight != NULL);
  pCmdUI->SetCheck(m_pSplitterRight && !m_pSplitterRight->IsSideHidden(1));
}
void CFrameLib::OnFrameTree() {
  // Hides or shows the whole slider with all its trees, not a single page.
  if (m_pSplitter) m_pSplitter->ToggleSide(0);
}
void CFrameLib::OnUpdateFrameTree(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pSplitter != NULL);
  // Ticked while the left side is visible; without a splitter the command is disabled and
  // unticked.
  pCmdUI->SetCheck(m_pSplitter && !m_pSplitter->IsSideHidden(0));
}
