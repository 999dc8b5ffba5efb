// The drawing library's frame: tabs of folder trees, the list over the
// preview, its bars and its settings.
#include "FrameAcLib.h"

#include <afxstr.h>
#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>
#include <vector>

#include "CShellPidl.h"
#include "DataFile.h"
#include "LibFiles.h"
#include "StringOpr.h"
#include "VellitorEntry.h"
#include "ViewAcBmp.h"
#include "ViewAcDwg.h"
#include "WndOpr.h"
#include "WndSliderView.h"
#include "ToolBarArt.h"
#include <zkkeys.h>

namespace frame_ac_lib {

const wchar_t kSection[] = L"FrameAcLib";
const wchar_t kBarState[] = L"FrameAcLib.BarState";
const wchar_t kDesktop[] = L"桌面";
// The bars share this style. The main tool bar drops CBRS_TOOLTIPS from it in OnCreate.
const DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;

// Nothing calls this function for its effect. Its address lies inside this module, and Resources
// uses that to find the module handle.
void Anchor() {}

// An entry with a command id, no flags and no submenu. The popups below are built separately
// because they need MF_POPUP and a list of entries.
ZkMenuItem Item(const wchar_t* text, UINT id) { return ZkMenuItem{text, id, 0, {}}; }

// Menu 469, tool bars 467 and 201 with their tips, and bitmap 470 (a
// drawing without a stored preview: a light sheet with a grey frame and a
// cross).
struct Resources {
  // The menu, bars, tips and bitmap are built in code and registered under this module's handle.
  // The ids must match those that OnCreate loads and that the message maps handle.
  Resources() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    const ZkMenuItem separator{L"", 0, MF_SEPARATOR, {}};
    ZkMenuItem file{L"文件(&F)", 0, MF_POPUP, {}};
    file.sub = {Item(L"打开(&O)", 32768),     Item(L"重命名(&R)", 32821),   separator,
                Item(L"新建目录(&N)", 32815), Item(L"删除(&D)", 32816),     separator,
                Item(L"新建标签(&T)", 32777), Item(L"删除标签(&M)", 32778), Item(L"设置标签(&S)", 32779)};
    ZkMenuItem edit{L"编辑(&E)", 0, MF_POPUP, {}};
    edit.sub = {Item(L"剪切(&T)", 32824), Item(L"复制(&C)", 32825),     Item(L"粘贴(&P)", 32826),
                Item(L"删除(&D)", 32816), separator,                     Item(L"全部选定(&A)", 32839),
                Item(L"反向选择(&I)", 32840)};
    ZkMenuItem view{L"查看(&V)", 0, MF_POPUP, {}};
    view.sub = {Item(L"缩略图(&H)", 32828), Item(L"平铺(&S)", 59409), Item(L"图标(&N)", 59408),
                Item(L"列表(&L)", 59410),   Item(L"详细资料(&D)", 59411), separator,
                Item(L"刷新(&R)", 32842)};
    ZkMenuItem sheets{L"图纸(&B)", 0, MF_POPUP, {}};
    sheets.sub = {Item(L"插入图纸(&E)", 32822), separator, Item(L"文件入库(&A)", 32819), Item(L"图形入库(&N)", 32820),
                  Item(L"图形替换(&R)", 32823)};
    AfxRegisterMenu(self, ZkMenuTemplate{CFrameAcLib::IDR_MENU, {file, edit, view, sheets}});

    ZkToolBarTemplate bar;
    bar.nID = CFrameAcLib::IDR_TOOLBAR;
    bar.ids = {32824, 32825, 32826, 32816, ID_SEPARATOR, 32771, 32772, 32773, ID_SEPARATOR, 32828,
               59409, 59408, 59410, 59411, ID_SEPARATOR, 32819, 32820, 32822};
    ZkToolBarArt(self, bar, "FrameAcLib.main");
    AfxRegisterToolBar(self, bar);
    ZkToolBarTemplate tabs;
    tabs.nID = CFrameAcLib::IDR_TABBAR;
    tabs.ids = {32777, 32778, 32779};
    ZkToolBarArt(self, tabs, "FrameAcLib.tabs");
    AfxRegisterToolBar(self, tabs);

    // In MFC the text before \n is the status line prompt and the text after it is the tool tip. A
    // leading \n therefore gives a tip without a prompt.
    const struct {
      UINT id;
      const wchar_t* text;
    } tips[] = {{32771, L"\n文件树"},   {32772, L"\n缩略图"},   {32773, L"\n预览图"},   {32777, L"\n新建标签"},
                {32778, L"\n删除标签"}, {32779, L"\n设置标签"}, {32816, L"删除"},       {32819, L"\n文件入库"},
                {32820, L"\n图块入库"}, {32822, L"\n插入当前图"}, {32824, L"\n剪切"}, {32825, L"\n拷贝"},
                {32826, L"\n粘贴"}};
    for (const auto& t : tips) AfxAddString(self, t.id, t.text);

    const int cx = 170, cy = 120;
    // The pixels are stored row by row, so the point x, y is at y * cx + x. The whole sheet starts
    // in the light colour, and the frame and cross are drawn over it.
    std::vector<DWORD> px(static_cast<size_t>(cx) * cy, 0xF4F4F4);
    for (int x = 0; x < cx; ++x) px[x] = px[static_cast<size_t>(cy - 1) * cx + x] = 0x909090;
    for (int y = 0; y < cy; ++y) {
      px[static_cast<size_t>(y) * cx] = px[static_cast<size_t>(y) * cx + cx - 1] = 0x909090;
      // Multiplying before dividing keeps the slope in whole numbers: row 60 gives 60 * 170 / 120
      // = 85. The second arm is its mirror image at 169 - 85 = 84.
      const int x = y * cx / cy;
      px[static_cast<size_t>(y) * cx + x] = px[static_cast<size_t>(y) * cx + cx - 1 - x] = 0xC03030;
    }
    AfxRegisterBitmap(self, CViewAcBmp::IDB_NO_PREVIEW, cx, cy, px.data());
  }
};
// Constructing this object while the module loads registers the resources before a frame can ask
// for them.
const Resources g_resources;

// Trailing separators are cut first, so that "D:\lib\" is named like "D:\lib". At least one
// character is always left of a path that had any.
CString LastComponent(const CString& folder) {
  CString f = folder;
  while (f.GetLength() > 1 && (f.Right(1) == L"\\" || f.Right(1) == L"/")) f.Truncate(f.GetLength() - 1);
  return CLibFiles::NameOf(f);
}

// An empty path counts as missing without a call to the system. A folder gives FALSE, so the
// answer is TRUE for files alone.
BOOL IsExistingFile(const CString& path) {
  const DWORD a = path.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace frame_ac_lib

using namespace frame_ac_lib;

IMPLEMENT_DYNCREATE(CFrameAcLib, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameAcLib, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_COMMAND_RANGE(CFrameAcLib::ID_SIDE_TREE, CFrameAcLib::ID_SIDE_PREVIEW, &CFrameAcLib::OnSide)
  ON_UPDATE_COMMAND_UI_RANGE(CFrameAcLib::ID_SIDE_TREE, CFrameAcLib::ID_SIDE_PREVIEW, &CFrameAcLib::OnUpdateSide)
  ON_COMMAND(CFrameAcLib::ID_TAB_NEW, &CFrameAcLib::OnTabNew)
  ON_COMMAND(CFrameAcLib::ID_TAB_REMOVE, &CFrameAcLib::OnTabRemove)
  ON_COMMAND(CFrameAcLib::ID_TAB_SET, &CFrameAcLib::OnTabSet)
  ON_COMMAND(CFrameAcLib::ID_MODE_THUMBNAIL, &CFrameAcLib::OnThumbnail)
  ON_COMMAND_RANGE(CFrameAcLib::ID_MODE_SMALLICON, CFrameAcLib::ID_MODE_ARRANGE, &CFrameAcLib::OnListMode)
  ON_UPDATE_COMMAND_UI(CFrameAcLib::ID_MODE_THUMBNAIL, &CFrameAcLib::OnUpdateListMode)
  ON_UPDATE_COMMAND_UI_RANGE(CFrameAcLib::ID_MODE_SMALLICON, CFrameAcLib::ID_MODE_ARRANGE, &CFrameAcLib::OnUpdateListMode)
END_MESSAGE_MAP()

CFrameAcLib::CFrameAcLib() : m_pSlider(nullptr), m_pInner(nullptr), m_pViewBmp(nullptr), m_pViewDwg(nullptr) {
  m_nFlags |= WF_OWNKEYDOWNS;  // Ctrl+C, Ctrl+V and Ctrl+X for the picture view
}

CFrameAcLib::~CFrameAcLib() {}

// The base OnCreate calls this before the bars exist. The slider with the tree tabs becomes the
// first pane of the outer splitter, and the inner splitter holds the list above the preview. The
// view pointers are taken only once both panes have been made.
BOOL CFrameAcLib::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (!m_wndSplitter.Create(this, NULL, NULL, pContext, true)) return FALSE;
  m_pInner = m_wndSplitter.AddSubDivision(1, RUNTIME_CLASS(CViewAcBmp), RUNTIME_CLASS(CViewAcDwg), pContext, false);
  if (!m_pInner) return FALSE;
  CWndSliderView* slider = new CWndSliderView;
  // a view that cannot be made deletes itself
  if (!slider->Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 100, 100), &m_wndSplitter, ID_SLIDER,
                      NULL))
    return FALSE;
  m_pSlider = slider;
  m_wndSplitter.SetView(0, 0, slider);
  m_pViewBmp = DYNAMIC_DOWNCAST(CViewAcBmp, m_pInner->GetPane(0, 0));
  m_pViewDwg = DYNAMIC_DOWNCAST(CViewAcDwg, m_pInner->GetPane(1, 0));
  m_wndSplitter.SetRegistryKey("FrameAcLib_SplitterWnd");
  m_wndSplitter.m_strFile = VlSettFile();
  m_pInner->m_strFile = VlSettFile();
  // The inner splitter uses the same file and section as the outer one. The section is copied
  // after SetRegistryKey, and everything is in place before SetInitialStatus.
  m_pInner->m_strSection = m_wndSplitter.m_strSection;
  m_wndSplitter.SetInitialStatus();
  return TRUE;
}

// The order is client views, tabs, bars, docking and then the stored bar layout. Returning -1 at
// any point makes the creation of the window fail.
int CFrameAcLib::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The slider is made in OnCreateClient, which the base call above has run. The tabs cannot be
  // restored without it.
  if (!m_pSlider) return -1;
  CDataFile settings(VlSettFile());
  const int count = settings.GetData(kSection, L"LEFTVIEW_COUNT", 0);
  const int active = settings.GetData(kSection, L"LEFTVIEW_CurView", 0);
  // a damaged count cannot make thousands of tabs
  for (int i = 0; i < count && i < 256; i++) {
    CString prefix;
    // Each tab has its own pair of keys, for example LEFTVIEWSTATE_0_sStartPath and
    // LEFTVIEWSTATE_0_sTitle for the first. OnDestroy writes them in the same form.
    prefix.Format(L"LEFTVIEWSTATE_%d_", i);
    const CString start = settings.GetData(kSection, prefix + L"sStartPath", CString());
    const CString title = settings.GetData(kSection, prefix + L"sTitle", CString());
    SetLeftView(title, start, TRUE);
  }
  // With no stored tabs, as on a first start, three tabs without a start path are made, so the
  // slider does not open empty.
  if (m_pSlider->GetViewCount() == 0) {
    SetLeftView(kDesktop, CString(), TRUE);
    SetLeftView(L"桌面1", CString(), TRUE);
    SetLeftView(L"桌面2", CString(), TRUE);
  }
  // SetLeftView activates each tab it makes, so the stored one can be chosen only after the loop.
  // Its index is checked because fewer tabs may have been made than were saved.
  if (active >= 0 && active < m_pSlider->GetViewCount()) m_pSlider->SetActiveView(active, FALSE);
  m_pSlider->RecalcLayout();

  const CRect none(0, 0, 0, 0);
  if (!m_wndMenuBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle, none, ID_MENUBAR) || !m_wndMenuBar.LoadMenu(IDR_MENU))
    return -1;
  // the menu shows in its bar only
  SetMenu(NULL);
  // The window has to exist before its buttons can be loaded, and || keeps that order while
  // stopping at the first failure. Its tips come from CreateToolTip below instead of the style.
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle & ~CBRS_TOOLTIPS, none, ID_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR))
    return -1;
  m_wndToolBar.CreateToolTip();
  if (!m_wndTabBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle, none, ID_TABBAR) || !m_wndTabBar.LoadToolBar(IDR_TABBAR))
    return -1;
  // Both panes are plain text panes. The first has a fixed width of 80, and the second stretches
  // over the rest of the bar.
  static const UINT indicators[] = {ID_SEPARATOR, ID_SEPARATOR};
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, ID_STATUSBAR) ||
      !m_wndStatusBar.SetIndicators(indicators, 2))
    return -1;
  m_wndStatusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_NORMAL, 80);
  m_wndStatusBar.SetPaneInfo(1, ID_SEPARATOR, SBPS_STRETCH, 600);
  m_wndStatusBar.SetPaneText(0, L"当前图纸");
  m_wndStatusBar.SetPaneText(1, L"");

  // Each bar and the frame itself must allow docking before DockControlBar is called.
  m_wndMenuBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndTabBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndMenuBar);
  DockControlBar(&m_wndToolBar);
  DockControlBar(&m_wndTabBar);
  // This sets the default arrangement. The stored state is loaded after it, so a saved layout
  // replaces the default.
  CWndOpr::DockControlBarLeftOf(this, &m_wndTabBar, &m_wndToolBar);
  CWndOpr::LoadBarState(this, kBarState, VlSettFile());
  RecalcLayout();
  return 0;
}

// All state is written before the base handler runs, while the child windows still exist. If there
// are fewer tabs than last time, old keys with higher numbers do no harm, since OnCreate reads
// only up to the stored count.
void CFrameAcLib::OnDestroy() {
  if (m_pSlider && m_pSlider->GetSafeHwnd()) {
    CDataFile settings(VlSettFile());
    const int count = m_pSlider->GetViewCount();
    settings.SetData(kSection, L"LEFTVIEW_COUNT", count);
    settings.SetData(kSection, L"LEFTVIEW_CurView", m_pSlider->GetActiveView());
    for (int i = 0; i < count; i++) {
      CString prefix;
      prefix.Format(L"LEFTVIEWSTATE_%d_", i);
      CViewLeft* tree = DYNAMIC_DOWNCAST(CViewLeft, m_pSlider->GetView(i));
      // A view of another class has no start path, so an empty one is stored and the numbering of
      // the tabs stays complete.
      settings.SetData(kSection, prefix + L"sStartPath", tree ? (LPCWSTR)tree->m_sStartPath : L"");
      settings.SetData(kSection, prefix + L"sTitle", (LPCWSTR)m_pSlider->GetButton(i)->GetButtonTitle());
    }
  }
  if (m_wndSplitter.GetSafeHwnd()) m_wndSplitter.SaveToRegistry();
  CWndOpr::SaveBarState(this, kBarState, VlSettFile());
  CWndOpr::SaveWindowPlace(this, kSection, VlSettFile());
  CFrameWnd::OnDestroy();
  // the next RD_LIB makes a new frame
  VlForgetWindow(this);
}

// The base version deletes the frame, so it has to be the last call. The pointer is dropped here
// as well as in OnDestroy.
void CFrameAcLib::PostNcDestroy() {
  VlForgetWindow(this);
  CFrameWnd::PostNcDestroy();
}

// The result is null when there is no slider, no active tab or a view of another class. Callers
// have to test it.
CViewLeft* CFrameAcLib::GetViewLeft() const {
  if (!m_pSlider) return nullptr;
  const int active = m_pSlider->GetActiveView();
  if (active < 0 || active >= m_pSlider->GetViewCount()) return nullptr;
  return DYNAMIC_DOWNCAST(CViewLeft, m_pSlider->GetView(active));
}

// With asNew a tab is added, otherwise the active one gets the new title. From there both ways are
// the same: the active tree is emptied and filled from the new start path. Without an active tab,
// a change does nothing.
void CFrameAcLib::SetLeftView(const CString& title, const CString& startPath, BOOL asNew) {
  if (!m_pSlider) return;
  int index;
  if (asNew) {
    index = m_pSlider->CreateView(title, RUNTIME_CLASS(CViewLeft), NULL, WS_CHILD | WS_VISIBLE);
    if (index < 0) return;
    // The new tab must be the active one, because GetViewLeft below returns the tree of the active
    // tab.
    m_pSlider->SetActiveView(index, FALSE);
  } else {
    index = m_pSlider->GetActiveView();
    if (index < 0 || index >= m_pSlider->GetViewCount()) return;
    m_pSlider->GetButton(index)->SetButtonTitle(title);
  }
  CViewLeft* tree = GetViewLeft();
  if (!tree || !tree->m_cTree.GetSafeHwnd()) return;
  // The flag stays 0 while the items are deleted and refilled, and returns to 1 at the end. The
  // early returns all come before this line, so it cannot be left at 0.
  tree->m_nNotify = 0;
  // Drawing is switched off for the whole frame, so that the tree is not repainted for each
  // deleted item.
  SetRedraw(FALSE);
  tree->m_cTree.DeleteAllItems();
  SetRedraw(TRUE);
  // FillRoot takes no argument, so the start path has to be stored in the tree before the call.
  tree->m_sStartPath = startPath;
  tree->FillRoot();
  tree->m_cTree.Invalidate();
  tree->m_nNotify = 1;
  m_pSlider->InvalidateButton(index);
}

// For a selected drawing D:\lib\a.dwg the folder is D:\lib and the title is lib. FALSE means that
// nothing is selected or that the item has no path in the file system, and the title is then not
// set.
BOOL CFrameAcLib::TabFolder(CString& folder, CString& title) {
  CViewLeft* tree = GetViewLeft();
  HTREEITEM item = tree ? tree->m_cTree.GetSelectedItem() : nullptr;
  if (!item) return FALSE;
  folder = tree->m_cTree.GetItemIDList(item).GetPath();
  // a drawing stands for the folder holding it
  if (IsExistingFile(folder)) folder = folder.Left(std::max(folder.ReverseFind(L'\\'), folder.ReverseFind(L'/')));
  while (folder.GetLength() > 1 && (folder.Right(1) == L"\\" || folder.Right(1) == L"/"))
    folder.Truncate(folder.GetLength() - 1);
  if (folder.IsEmpty()) return FALSE;
  title = LastComponent(folder);
  return TRUE;
}

// When the selection gives no folder, the tab falls back to the desktop title and an empty start
// path, so the command still has a result.
void CFrameAcLib::TabAtSelection(BOOL asNew) {
  CString folder, title;
  if (TabFolder(folder, title))
    SetLeftView(title, folder, asNew);
  else
    SetLeftView(kDesktop, CString(), asNew);
  if (m_pSlider) m_pSlider->RecalcLayout();
}

void CFrameAcLib::OnTabNew() { TabAtSelection(TRUE); }

void CFrameAcLib::OnTabSet() { TabAtSelection(FALSE); }

// The question shows the tab's title, and any answer but yes keeps it. After the last tab is
// removed a desktop tab is made at once, so the slider is not left without a tree.
void CFrameAcLib::OnTabRemove() {
  if (!m_pSlider || m_pSlider->GetViewCount() == 0) return;
  const int active = m_pSlider->GetActiveView();
  if (active < 0 || active >= m_pSlider->GetViewCount()) return;
  CString question;
  question.Format(L"确定移除 [%s] 标签吗？", (LPCWSTR)m_pSlider->GetButton(active)->GetButtonTitle());
  if (MessageBox(question, L"图库", MB_YESNO) != IDYES) return;
  m_pSlider->RemoveView(active);
  if (m_pSlider->GetViewCount() == 0) SetLeftView(kDesktop, CString(), TRUE);
  m_pSlider->RecalcLayout();
}

// The tree is side 0 of the outer splitter. The list and the preview are sides 0 and 1 of the
// inner one. The result is null while the splitter has no window, but side is set in any case.
ST_SplitterWnd* CFrameAcLib::SideSplitter(UINT nID, int& side) {
  side = nID == ID_SIDE_PREVIEW ? 1 : 0;
  if (nID == ID_SIDE_TREE) return m_wndSplitter.GetSafeHwnd() ? &m_wndSplitter : nullptr;
  return m_pInner && m_pInner->GetSafeHwnd() ? m_pInner : nullptr;
}

void CFrameAcLib::OnSide(UINT nID) {
  int side = 0;
  if (ST_SplitterWnd* splitter = SideSplitter(nID, side)) splitter->ToggleSide(side);
}

// The button is checked while its side is visible, and it is disabled when there is no splitter to
// act on.
void CFrameAcLib::OnUpdateSide(CCmdUI* pCmdUI) {
  int side = 0;
  ST_SplitterWnd* splitter = SideSplitter(pCmdUI->m_nID, side);
  pCmdUI->Enable(splitter != nullptr);
  pCmdUI->SetCheck(splitter && !splitter->IsSideHidden(side));
}

// Arranging only snaps the icons to the grid and leaves the mode alone. Every other id sets the
// list style, rebuilds the columns and reads the folder again.
void CFrameAcLib::SetListMode(UINT nID) {
  if (!m_pViewBmp || !m_pViewBmp->GetSafeHwnd()) return;
  CListCtrl& list = m_pViewBmp->GetListCtrl();
  if (nID == ID_MODE_ARRANGE) {
    list.Arrange(LVA_SNAPTOGRID);
    return;
  }
  DWORD style = LVS_ICON;
  if (nID == ID_MODE_SMALLICON) style = LVS_SMALLICON;
  else if (nID == ID_MODE_LIST) style = LVS_LIST;
  else if (nID == ID_MODE_DETAILS) style = LVS_REPORT;
  // Thumbnails and icons both use LVS_ICON, so this flag is what tells them apart. It is set
  // before the refresh at the end, which fills the list in the new mode.
  m_pViewBmp->m_bThumbnail = nID == ID_MODE_THUMBNAIL;
  // exactly the four columns in the details, none elsewhere
  while (list.DeleteColumn(0)) {
  }
  // The type is a two-bit value, not a set of flags, so the old bits must be cleared first. Adding
  // LVS_REPORT (1) to LVS_LIST (3) would otherwise leave the list unchanged.
  list.ModifyStyle(LVS_TYPEMASK, style);
  if (style == LVS_REPORT) {
    list.InsertColumn(0, L"名称", LVCFMT_LEFT, 200);
    list.InsertColumn(1, L"大小", LVCFMT_LEFT, 100);
    list.InsertColumn(2, L"修改时间", LVCFMT_LEFT, 150);
    list.InsertColumn(3, L"位置", LVCFMT_LEFT, 200);
  }
  // the same folder again, the single chosen drawing selected again
  CStringArray chosen;
  // The path is the folder unless exactly one drawing is chosen. With none or several chosen, only
  // the folder is shown again.
  CString path = m_pViewBmp->GetCurFolder();
  if (m_pViewBmp->GetChosenDrawings(chosen) && chosen.GetSize() == 1) path = chosen[0];
  m_pViewBmp->Refresh(path);
}

void CFrameAcLib::OnListMode(UINT nID) { SetListMode(nID); }

void CFrameAcLib::OnThumbnail() { SetListMode(ID_MODE_THUMBNAIL); }

// The state is read from the list itself, so the menu and the tool bar follow the mode whichever
// of them changed it. LVS_ICON is 0, which is why the masked type is compared as a whole and not
// tested bit by bit.
void CFrameAcLib::OnUpdateListMode(CCmdUI* pCmdUI) {
  if (!m_pViewBmp || !m_pViewBmp->GetSafeHwnd()) {
    pCmdUI->Enable(FALSE);
    return;
  }
  const DWORD style = m_pViewBmp->GetListCtrl().GetStyle() & LVS_TYPEMASK;
  const BOOL thumb = m_pViewBmp->m_bThumbnail;
  pCmdUI->Enable(TRUE);
  switch (pCmdUI->m_nID) {
    case ID_MODE_THUMBNAIL: pCmdUI->SetRadio(style == LVS_ICON && thumb); break;
    case ID_MODE_ICON: pCmdUI->SetRadio(style == LVS_ICON && !thumb); break;
    case ID_MODE_SMALLICON: pCmdUI->SetRadio(style == LVS_SMALLICON && !thumb); break;
    case ID_MODE_LIST: pCmdUI->SetRadio(style == LVS_LIST && !thumb); break;
    case ID_MODE_DETAILS: pCmdUI->SetRadio(style == LVS_REPORT && !thumb); break;
    // This is an action and not a mode, so it gets no radio mark. It is enabled only in the two
    // styles where icons have free positions.
    case ID_MODE_ARRANGE: pCmdUI->Enable(style == LVS_ICON || style == LVS_SMALLICON); break;
    default: break;
  }
}

// The base offers the command to the active view, the frame and the application. The list and the
// tree are asked afterwards, unless one of them is the active view and has already had its turn.
// This lets their commands work while another pane is active.
BOOL CFrameAcLib::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // what the active view leaves: the list's commands, then the active tree's
  CView* active = GetActiveView();
  if (m_pViewBmp && active != m_pViewBmp && m_pViewBmp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CViewLeft* tree = GetViewLeft();
  if (tree && active != tree && tree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

BOOL CFrameAcLib::PreTranslateMessage(MSG* pMsg) {
  // The high bit of GetKeyState is set while Ctrl is held down. The three keys act on the list
  // even when the focus is in another pane.
  if (pMsg->message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) && m_pViewBmp &&
      m_pViewBmp->GetSafeHwnd()) {
    const UINT key = static_cast<UINT>(pMsg->wParam);
    if (key == 'C' || key == 'c') m_pViewBmp->OnCopy();
    else if (key == 'V' || key == 'v') m_pViewBmp->OnPaste();
    else if (key == 'X' || key == 'x') m_pViewBmp->OnCut();
  }
  // The message goes on to the base even after a shortcut has been handled.
  return CFrameWnd::PreTranslateMessage(pMsg);
}

// The array is emptied first, so a FALSE result does not leave paths from an earlier call.
BOOL CFrameAcLib::GetChosenDrawings(CStringArray& paths) {
  paths.RemoveAll();
  return m_pViewBmp && m_pViewBmp->GetSafeHwnd() && m_pViewBmp->GetChosenDrawings(paths);
}

// The file comes from the tree of the active tab, so switching tabs changes the answer. Without a
// tree the string is empty.
CString CFrameAcLib::GetCurFile() {
  CViewLeft* tree = GetViewLeft();
  return tree ? tree->m_sCurFile : CString();
}

CString CFrameAcLib::GetCurFolder() {
  CViewLeft* tree = GetViewLeft();
  return tree ? tree->GetCurFolder() : CString();
}

// The active tree is refreshed if there is one. Only without it is the list asked to read its own
// folder again.
void CFrameAcLib::RefreshCurView() {
  if (CViewLeft* tree = GetViewLeft())
    tree->Refresh();
  else if (m_pViewBmp)
    m_pViewBmp->Refresh(m_pViewBmp->GetCurFolder());
}

// SetListMode shows that the list's Refresh is given either a folder or a single drawing to be
// selected again.
void CFrameAcLib::RefreshList(const CString& path) {
  if (m_pViewBmp && m_pViewBmp->GetSafeHwnd()) m_pViewBmp->Refresh(path);
}

// The guards here and in SetStatus let both be called before the windows exist or after they are
// gone. The call then has no effect.
void CFrameAcLib::ShowPreview(const CString& path, BOOL reload) {
  if (m_pViewDwg && m_pViewDwg->GetSafeHwnd()) m_pViewDwg->Show(path, reload);
}

void CFrameAcLib::SetStatus(const CString& pane0, const CString& pane1) {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  m_wndStatusBar.SetPaneText(0, pane0);
  m_wndStatusBar.SetPaneText(1, pane1);
}
