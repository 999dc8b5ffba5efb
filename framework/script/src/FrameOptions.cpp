// The options frame: its tree of pages, the binding check boxes, showing a
// page, and what it keeps in "Frame.ini" when it closes.
#include "FrameOptions.h"

#include <algorithm>

#include "../../views/src/ViewsResources.h"
#include "CmdTreeCtrl.h"
#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "ViewCmdTree.h"
#include "ViewOptions.h"
#include "PaneKeys.h"
#include "WndOpr.h"
#include "wndsizing.h"
#include <zkkeys.h>

namespace frame_options {

const wchar_t kSection[] = L"FRAMEOPTIONS";
const wchar_t kPlace[] = L"FrameOptions";
const char kSplitterKey[] = "FrameOptions_SplitterWnd";
const UINT kAcadKeepFocus = 0x7101;

// Registered under ZK_OPTIONS_SELECT_FUNCTION, the name AddView gives every page item. It takes no
// arguments, so it finds the frame through the shared info. With no options frame there the cast
// yields null and nothing happens.
void ShowPageFunction() {
  if (auto* frame = DYNAMIC_DOWNCAST(CFrameOptions, FrameGlobeInfo()->m_pOptionFrame)) frame->ShowSelectedPage();
}

// The tree keeps a plain integer, so it is first turned back into the base pointer and then
// checked by dynamic_cast. An item with no data, or with data of another type, gives null, which
// callers must test.
TCmdItemData* ItemData(CCmdTreeCtrl& tree, HTREEITEM item) {
  return dynamic_cast<TCmdItemData*>(reinterpret_cast<CmdItemData*>(tree.GetItemData(item)));
}

// Depth first from `first` and its siblings.
template <class Fn>
void ForEachItem(CCmdTreeCtrl& tree, HTREEITEM first, Fn&& fn) {
  // The next sibling is read after `fn` has run on the item and its children, so `fn` must not
  // delete the item it is given.
  for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
    fn(item);
    ForEachItem(tree, tree.GetChildItem(item), fn);
  }
}

// Searches each item's subtree before its next sibling and compares the whole title exactly. With
// duplicate titles the first in that order wins: for roots A and B, where A also has a child B,
// the child is returned.
HTREEITEM FindByText(CCmdTreeCtrl& tree, HTREEITEM first, const CString& text) {
  for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
    if (tree.GetItemText(item) == text) return item;
    if (HTREEITEM below = FindByText(tree, tree.GetChildItem(item), text)) return below;
  }
  return NULL;
}

}  // namespace frame_options

// The leading space belongs to the address, so a missing setting leaves the title without a
// trailing blank.
CString FrameTitleTail() {
  const CString address = CDataFile(FrameGlobeInfo()->GetSettFile()).GetData(L"FRAME", L"MakerAddress", CString());
  return address.IsEmpty() ? CString() : L" " + address;
}

IMPLEMENT_DYNCREATE(CFrameOptions, CTabSDIFrameWnd)

BEGIN_MESSAGE_MAP(CFrameOptions, CTabSDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZING()
  ON_WM_GETMINMAXINFO()
  ON_WM_DESTROY()
  ON_MESSAGE(frame_options::kAcadKeepFocus, &CFrameOptions::OnAcadKeepFocus)
END_MESSAGE_MAP()

CFrameOptions::CFrameOptions() : m_nPageID(ID_FIRST_PAGE) {
  m_nFlags |= WF_OWNKEYS;  // Tab and access keys across the frame's panes
}

CFrameOptions::~CFrameOptions() {}

// Three cases: a live window is restored and returned, a frame object without a window is given
// one, and otherwise a new frame is made and stored in `rpFrame`. Returns null, with `rpFrame`
// cleared, when the window cannot be loaded.
CFrameOptions* CFrameOptions::LoadInitFrame(CWnd*& rpFrame, CWnd* pParent) {
  CFrameOptions* frame = DYNAMIC_DOWNCAST(CFrameOptions, rpFrame);
  if (frame && frame->GetSafeHwnd()) {
    frame->ShowWindow(SW_RESTORE);
    return frame;
  }
  if (!frame) {
    frame = new CFrameOptions;
    rpFrame = frame;
  }
  // The holder and the current page must not outlive the window.
  CWnd** holder = &rpFrame;
  // The hook keeps the address of the caller's pointer, so that variable must live as long as the
  // frame. The two comparisons leave a pointer alone when it already refers to another frame.
  frame->SetDestroyHook([holder](CFrameWnd* gone) {
    if (*holder == gone) *holder = NULL;
    CFrameGlobeInfo* info = FrameGlobeInfo();
    if (info->m_pOptionFrame == gone) info->m_pOptionFrame = NULL;
    info->m_pOptionView = NULL;
  });
  BOOL loaded = FALSE;
  {
    // The braces end the resource scope right after LoadFrame, before any of the later set-up
    // runs.
    ViewsResourceScope use;
    loaded = frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW, pParent, NULL);
  }
  if (!loaded) {
    // The frame deleted itself with its window.
    rpFrame = NULL;
    return NULL;
  }
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  const CString title = L"初始设置[图层、字体、标注样式请使用院标] —— [Zarnek软件]" + FrameTitleTail();
  frame->m_strCaption = title;
  frame->SetTitle(title);
  frame->SetWindowText(title);
  const CString sett = FrameGlobeInfo()->GetSettFile();
  CWndOpr::LoadWindowPlace(frame, frame_options::kPlace, sett);
  // A placement saved as the window went down reads as hidden.
  if (!frame->IsWindowVisible()) frame->ShowWindow(SW_SHOW);
  STDGlobeInfo()->AddFunction(ZK_OPTIONS_SELECT_FUNCTION, frame_options::ShowPageFunction, 1);
  frame->m_OptionBinding = FrameGlobeInfo()->m_OptionBinding;
  // OnCreateClient filled the tree during LoadFrame, so its boxes can be set now. This has to
  // precede ShowSelectedPage, which reads the boxes back to tell the page whether it is bound.
  frame->UpdateViewFromData(frame->m_OptionBinding, 0);
  frame->SelectSavedItem();
  frame->ShowSelectedPage();
  return frame;
}

// Restores a frame that already has a window and otherwise leaves creation to LoadInitFrame, so
// the result may be null.
CFrameOptions* CFrameOptions::CreateFrame(CWnd*& rpFrame, CWnd* pParent) {
  if (auto* frame = DYNAMIC_DOWNCAST(CFrameOptions, rpFrame)) {
    if (frame->GetSafeHwnd()) {
      frame->ShowWindow(SW_RESTORE);
      return frame;
    }
  }
  return LoadInitFrame(rpFrame, pParent);
}

// Null until the splitter has a window and again once it is destroyed. The methods that go through
// here or GetTree can therefore be called during creation and teardown.
CViewCmdTree* CFrameOptions::TreeView() const {
  if (!m_wndSplitter.GetSafeHwnd()) return NULL;
  return DYNAMIC_DOWNCAST(CViewCmdTree, m_wndSplitter.GetPane(0, 0));
}

CCmdTreeCtrl* CFrameOptions::GetTree() const {
  CViewCmdTree* view = TreeView();
  return view && view->m_wndCmdTree.GetSafeHwnd() ? &view->m_wndCmdTree : NULL;
}

void CFrameOptions::GetPageViews(CArray<CView*, CView*>& views) const {
  if (CCmdTreeCtrl* tree = GetTree()) tree->GetAllItemDataView(views);
}

// Null also for a selected item that has no view, such as one added with a null `pView`.
CView* CFrameOptions::GetSelectedPage() const {
  CCmdTreeCtrl* tree = GetTree();
  if (!tree) return NULL;
  HTREEITEM item = tree->GetSelectedItem();
  TCmdItemData* data = item ? frame_options::ItemData(*tree, item) : NULL;
  return data ? data->m_pView : NULL;
}

// Runs inside the base class's OnCreate, before this frame's command bar exists. Page functions
// called from here can use the splitter and the tree, but not the bar.
BOOL CFrameOptions::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  m_wndSplitter.m_nMinSize1 = 50;
  m_wndSplitter.m_strFile = FrameGlobeInfo()->GetSettFile();
  m_wndSplitter.SetRegistryKey(frame_options::kSplitterKey);
  if (!m_wndSplitter.Create(this, RUNTIME_CLASS(CViewCmdTree), RUNTIME_CLASS(CViewOptions), pContext, true))
    return FALSE;
  m_wndSplitter.SetInitialStatus();
  CPaneKeys::JoinKeyboard(TreeView(), this);
  CPaneKeys::JoinKeyboard(m_wndSplitter.GetPane(0, 1), this);
  // Gives the tree a tab stop, so that it can take part in Tab movement between the panes.
  if (CCmdTreeCtrl* tree = GetTree()) tree->ModifyStyle(0, WS_TABSTOP);
  if (CCmdTreeCtrl* tree = GetTree()) tree->DeleteAllItems();
  // The plug-ins' page functions add their pages, in the binding's order.
  const BillRecord pages = FrameGlobeInfo()->m_OptionBinding.m_arrOpsLoad;
  CSTDGlobeInfo* base = STDGlobeInfo();
  // The loop walks a local copy, so a page function that changes the shared binding does not
  // disturb it. Entries without a function name are skipped.
  for (INT_PTR i = 0; i < pages.GetSize(); i++) {
    if (pages[i].m_sInfo.IsEmpty()) continue;
    base->RunFunction(pages[i].m_sInfo, CString(), CString(), CString(), CString(), CString(), CString());
    // A page function is outside code and may bring the frame down. Stop before touching the
    // window again, and let creation fail.
    if (!GetSafeHwnd()) return FALSE;
  }
  RedrawWindow();
  return TRUE;
}

// The base call comes first, as it builds the splitter and the pages through OnCreateClient. The
// bar band follows, then the dialog as its child. Returning -1 at any step makes window creation
// fail.
int CFrameOptions::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CTabSDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  SetIcon(STDGlobeInfo()->GetCompanyIcon(-1), FALSE);
  if (!m_wndReBar.Create(this)) return -1;
  // Set before Create, so the dialog already knows its frame while it handles its creation
  // messages.
  m_wndDlgOpr.m_pFrame = this;
  BOOL made = FALSE;
  {
    ViewsResourceScope use;
    made = m_wndDlgOpr.Create(CDlgOptionsOpr::IDD, &m_wndReBar);
  }
  if (!made || !m_wndReBar.AddBar(&m_wndDlgOpr)) return -1;
  CPaneKeys::JoinKeyboard(&m_wndDlgOpr, this);
  // The panes were laid out before the bar was there, so the layout is worked out again to make
  // room for it.
  RecalcLayout();
  return 0;
}

// Widens a too narrow drag rectangle on the side being dragged, so the opposite edge stays put. If
// MIN_WIDTH were 400, a left drag to 300..600 would become 200..600, and a right drag to the same
// span 300..700. Top and bottom drags also adjust the right edge.
void CFrameOptions::OnSizing(UINT fwSide, LPRECT pRect) {
  if (pRect->right - pRect->left >= MIN_WIDTH) return;
  if (fwSide == WMSZ_LEFT || fwSide == WMSZ_TOPLEFT || fwSide == WMSZ_BOTTOMLEFT)
    pRect->left = pRect->right - MIN_WIDTH;
  else
    pRect->right = pRect->left + MIN_WIDTH;
}

// The panes' shared keys are tried first; a message they consume does not reach the base class.
BOOL CFrameOptions::PreTranslateMessage(MSG* pMsg) {
  if (CPaneKeys::KeysAmongPanes(this, pMsg)) return TRUE;
  return CTabSDIFrameWnd::PreTranslateMessage(pMsg);
}

// No smaller than the command bar's buttons side by side above a page of a
// few of the bar's heights: the user's drag never cuts the strip.
void CFrameOptions::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CTabSDIFrameWnd::OnGetMinMaxInfo(lpMMI);
  // Windows sends this message while the frame is still being created, before the bars have
  // windows to measure.
  if (!m_wndDlgOpr.GetSafeHwnd() || !m_wndReBar.GetSafeHwnd()) return;
  // Zeroed, so a minimum the dialog does not fill in counts as 0.
  MINMAXINFO bar{};
  m_wndDlgOpr.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&bar));
  CRect barNow, rebar, window, client;
  m_wndDlgOpr.GetWindowRect(&barNow);
  m_wndReBar.GetWindowRect(&rebar);
  GetWindowRect(&window);
  GetClientRect(&client);
  // the band's own edges around the bar, and the frame's around the client
  const CSize band(std::max(0, rebar.Width() - barNow.Width()), std::max(0, rebar.Height() - barNow.Height()));
  const CSize frame(window.Width() - client.Width(), window.Height() - client.Height());
  // Width of the client area. MIN_WIDTH is for the whole window, so the frame's edges come off
  // here and are added back below. With a bar of 500, band edges of 10, frame edges of 16 and
  // MIN_WIDTH 600, it is max(510, 584) = 584, giving a 600 wide window.
  const int width = std::max<int>(bar.ptMinTrackSize.x + band.cx, MIN_WIDTH - frame.cx);
  // One bar height plus the band's edges, and four more bar heights for the page: a bar of 40 with
  // edges of 4 needs 40 + 4 + 160 = 204.
  const int height = bar.ptMinTrackSize.y + band.cy + 4 * bar.ptMinTrackSize.y;
  // The maximum keeps any larger limit the base class has set.
  lpMMI->ptMinTrackSize.x = std::max<LONG>(lpMMI->ptMinTrackSize.x, width + frame.cx);
  lpMMI->ptMinTrackSize.y = std::max<LONG>(lpMMI->ptMinTrackSize.y, height + frame.cy);
}

LRESULT CFrameOptions::OnAcadKeepFocus(WPARAM, LPARAM) { return 1; }

// Returns the picture's index in the tree's image list, usable as AddView's `nImage`, or -1 when
// there is no tree view, bitmap or list, or when scaling or adding fails.
int CFrameOptions::AddImage(CBitmap* pBitmap) {
  CViewCmdTree* view = TreeView();
  if (!view || !pBitmap || !view->m_imgList.GetSafeHandle()) return -1;
  // a page's picture is drawn at 96 dots an inch: it grows to the list's size
  int cx = 0, cy = 0;
  BITMAP info{};
  ImageList_GetIconSize(view->m_imgList.GetSafeHandle(), &cx, &cy);
  if (pBitmap->GetBitmap(&info) && info.bmHeight > 0 && cy > 0 && info.bmHeight != cy) {
    // Width follows height to keep the proportions: a 32 by 16 bitmap for a list 24 high becomes
    // 48 by 24. Black is the mask colour, so black pixels turn transparent.
    HBITMAP scaled = ZkScaleBitmapSmooth(*pBitmap, MulDiv(info.bmWidth, cy, info.bmHeight), cy, RGB(0, 0, 0));
    const int index = scaled ? view->m_imgList.Add(CBitmap::FromHandle(scaled), RGB(0, 0, 0)) : -1;
    // The image list holds its own copy of the pixels, so the scaled bitmap is released here
    // whether or not Add succeeded.
    if (scaled) ::DeleteObject(scaled);
    return index;
  }
  return view->m_imgList.Add(pBitmap, RGB(0, 0, 0));
}

// Adds a page at the end of its parent's children, or at the top level for a null parent, so call
// order is display order. A view without a window gets one here; one that has a window is used as
// it is. If the view cannot be created the item still stays, without a page.
HTREEITEM CFrameOptions::AddView(HTREEITEM hParent, CString strTitle, CString strPageName, int nImage, CView* pView) {
  CCmdTreeCtrl* tree = GetTree();
  if (!tree) return NULL;
  HTREEITEM item = tree->InsertItem(strTitle, nImage, nImage, hParent ? hParent : TVI_ROOT, TVI_LAST);
  if (!item) return NULL;
  TCmdItemData* data = tree->GetCmdItemData(item);
  // The page name is more than a tip: the binding methods use it as the key for this page's check
  // box, so it should be unique.
  data->m_sToolTip = strPageName;
  if (pView && !pView->GetSafeHwnd()) {
    // Each attempt takes a fresh control id, so pages under the same splitter do not share one.
    if (!pView->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &m_wndSplitter, m_nPageID++, NULL))
      pView = NULL;  // a view that cannot be made deletes itself
  }
  data->m_pView = pView;
  data->m_sFunction = ZK_OPTIONS_SELECT_FUNCTION;
  if (pView) {
    CPaneKeys::JoinKeyboard(pView, this);
    // Pages stay hidden until ShowSelectedPage places one in the right pane.
    pView->ShowWindow(SW_HIDE);
  }
  return item;
}

// Copies the binding into the bar and the check boxes. A nonzero `bFromBar` leaves the bar alone
// and sets just the boxes. With zero and binding switched off, the boxes keep their present state.
void CFrameOptions::UpdateViewFromData(COptionBinding& binding, int bFromBar) {
  CCmdTreeCtrl* tree = GetTree();
  if (!m_wndDlgOpr.GetSafeHwnd() || !tree) return;
  if (!bFromBar) {
    m_wndDlgOpr.m_bBindingFile = binding.m_bBindingFile;
    m_wndDlgOpr.UpdateData(FALSE);
    m_wndDlgOpr.m_wndBrowse.SetPathName(binding.m_sBindingFile);
    m_wndDlgOpr.EnableBinding();
    if (!binding.m_bBindingFile) return;
  }
  frame_options::ForEachItem(*tree, tree->GetRootItem(), [&](HTREEITEM item) {
    TCmdItemData* data = frame_options::ItemData(*tree, item);
    // Items without data or a function stand for no page and are shown checked. For the others any
    // value but "TRUE", in either case, clears the box.
    CString value = L"TRUE";
    if (data && !data->m_sFunction.IsEmpty()) value = binding.m_arrOpsLoad.GetValueByName(data->m_sToolTip);
    value.MakeUpper();
    tree->SetCheck(item, value == L"TRUE");
  });
}

// The reverse of UpdateViewFromData. With `bFromBar` zero the bar is read first, and if binding is
// off the method stops there, leaving the stored page choices as they were.
void CFrameOptions::UpdateDataFromView(COptionBinding& binding, int bFromBar) {
  CCmdTreeCtrl* tree = GetTree();
  if (!bFromBar) {
    if (m_wndDlgOpr.GetSafeHwnd()) {
      m_wndDlgOpr.UpdateData(TRUE);
      binding.m_bBindingFile = m_wndDlgOpr.m_bBindingFile;
      binding.m_sBindingFile = m_wndDlgOpr.m_wndBrowse.GetPathName();
    }
    if (!binding.m_bBindingFile) return;
  }
  if (!tree) return;
  frame_options::ForEachItem(*tree, tree->GetRootItem(), [&](HTREEITEM item) {
    TCmdItemData* data = frame_options::ItemData(*tree, item);
    if (!data || data->m_sFunction.IsEmpty()) return;
    binding.m_arrOpsLoad.SetValueByName(data->m_sToolTip, tree->GetCheck(item) ? L"TRUE" : L"FALSE", 0);
  });
}

// Finds the item by the title saved in OnDestroy. With nothing saved the first root item is taken;
// if the title is no longer in the tree the selection is left unchanged.
void CFrameOptions::SelectSavedItem() {
  CCmdTreeCtrl* tree = GetTree();
  if (!tree) return;
  const CString saved = CDataFile(FrameGlobeInfo()->GetSettFile()).GetData(frame_options::kSection, L"TREEPOS", CString());
  HTREEITEM item = saved.IsEmpty() ? tree->GetRootItem() : frame_options::FindByText(*tree, tree->GetRootItem(), saved);
  if (item) tree->SelectItem(item);
}

// Swaps the selected item's view into the right pane. An item without a live view leaves the
// current page in place.
void CFrameOptions::ShowSelectedPage() {
  CCmdTreeCtrl* tree = GetTree();
  if (!GetSafeHwnd() || !tree) return;
  HTREEITEM item = tree->GetSelectedItem();
  TCmdItemData* data = item ? frame_options::ItemData(*tree, item) : NULL;
  if (!data || !data->m_pView || !data->m_pView->GetSafeHwnd()) return;
  CView* view = data->m_pView;
  // A scratch binding takes the current boxes, so showing a page does not alter m_OptionBinding,
  // which is brought up to date in OnDestroy.
  COptionBinding checks;
  UpdateDataFromView(checks, 0);
  CWnd* shown = m_wndSplitter.GetPane(0, 1);
  // Selecting the page already shown must not hide it, hence the comparison.
  if (shown && shown != view) shown->ShowWindow(SW_HIDE);
  m_wndSplitter.SetView(0, 1, view);
  view->ShowWindow(SW_SHOW);
  m_wndSplitter.RecalcLayout();
  RecalcLayout();
  if (auto* page = DYNAMIC_DOWNCAST(CViewOptions, view)) {
    // Set before OnSetActive, so the page knows whether it is bound when it becomes active.
    page->m_bBinding = checks.IsOpsBinding(data->m_sToolTip);
    page->OnSetActive();
  }
  if (view->GetSafeHwnd()) view->SetFocus();
}

// Gives every options page its current binding state, including hidden ones, without activating or
// showing any of them.
void CFrameOptions::RefreshBindingFlags() {
  CCmdTreeCtrl* tree = GetTree();
  if (!tree) return;
  COptionBinding checks;
  UpdateDataFromView(checks, 0);
  frame_options::ForEachItem(*tree, tree->GetRootItem(), [&](HTREEITEM item) {
    TCmdItemData* data = frame_options::ItemData(*tree, item);
    if (auto* page = data ? DYNAMIC_DOWNCAST(CViewOptions, data->m_pView) : NULL)
      page->m_bBinding = checks.IsOpsBinding(data->m_sToolTip);
  });
}

// Everything worth keeping is read and saved while the child windows still exist. Then the pages
// go, then the tree view, the splitter, the dialog and its band, with the base class last.
void CFrameOptions::OnDestroy() {
  const CString sett = FrameGlobeInfo()->GetSettFile();
  UpdateDataFromView(m_OptionBinding, 0);
  // The shared copy is what LoadInitFrame reads, so a frame opened later in the session starts
  // from these choices.
  FrameGlobeInfo()->m_OptionBinding = m_OptionBinding;
  m_OptionBinding.SaveDataToINI(frame_options::kSection, L"SYS", sett);
  CWndOpr::SaveWindowPlace(this, frame_options::kPlace, sett);
  CString selected;
  if (CCmdTreeCtrl* tree = GetTree())
    if (HTREEITEM item = tree->GetSelectedItem()) selected = tree->GetItemText(item);
  CDataFile(sett).SetData(frame_options::kSection, L"TREEPOS", (LPCWSTR)selected);
  // The views are collected through the tree, so this must come before the tree view is destroyed.
  CArray<CView*, CView*> pages;
  GetPageViews(pages);
  for (INT_PTR i = 0; i < pages.GetSize(); i++)
    if (pages[i]->GetSafeHwnd()) pages[i]->DestroyWindow();
  if (CViewCmdTree* view = TreeView()) view->DestroyWindow();
  if (m_wndSplitter.GetSafeHwnd()) {
    m_wndSplitter.SaveToRegistry();
    m_wndSplitter.DestroyWindow();
  }
  if (m_wndDlgOpr.GetSafeHwnd()) m_wndDlgOpr.DestroyWindow();
  if (m_wndReBar.GetSafeHwnd()) m_wndReBar.DestroyWindow();
  CTabSDIFrameWnd::OnDestroy();
}
