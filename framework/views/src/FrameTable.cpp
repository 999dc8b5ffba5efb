// The table editor frame: its menu, four bars and two boxes, the tabs of
// table views, the question before a changed table's tab closes, and what it
// keeps in "Frame.ini".
#include "FrameTable.h"

#include "../../editor/src/HeldFrame.h"
#include "DlgTableTitle.h"
#include "FrameGlobeInfo.h"
#include "GridCtrl.h"
#include "STDGlobeInfo.h"
#include "ViewTable.h"
#include "ViewsResources.h"
#include "WndOpr.h"
#include "ToolBarArt.h"

namespace frame_table {

// Section and key names in the settings file. OnDestroy saves under them and the next opening
// reads them, so a changed name drops the stored placement or bar layout.
const wchar_t kPlace[] = L"FrameTable";
const wchar_t kBarState[] = L"TABLE.BarState";
const wchar_t kTitle[] = L"Morlacke Table";
const wchar_t kUnsaved[] = L"该表格还未保存，是否保存？";
const wchar_t kCaption[] = L"Zarnek软件";
const wchar_t kNewTab[] = L"新建";
const DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
// Width in pixels given to the toolbar slot that a combo box covers.
const int kBoxWidth = 60;
const wchar_t* const kSizes[] = {L"2", L"2.5", L"3", L"3.5", L"4", L"4.5", L"5", L"5.5", L"6",
                                 L"6.5", L"7", L"7.5", L"8", L"8.5", L"9", L"9.5", L"10"};
const wchar_t* const kZooms[] = {L"10%",  L"25%",  L"50%",  L"75%",  L"100%", L"125%",
                                 L"150%", L"175%", L"200%", L"400%", L"800%"};

// Builds the menu and the four toolbars in code and registers them under the ids that OnCreate
// later loads. A command keeps one number wherever it appears, so 32932 is the same command in the
// 文件 menu and on the file bar, and one handler serves both.
struct Resources {
  Resources() {
    HINSTANCE h = ViewsInstance();
    // One separator item, copied into each submenu that needs a divider.
    const ZkMenuItem sep{L"", 0, MF_SEPARATOR, {}};
    ZkMenuTemplate m;
    m.nID = CFrameTable::IDR_FRAME;
    ZkMenuItem file{L"文件(&F)", 0, MF_POPUP, {}};
    file.sub = {{L"新建(&N)", 32932, 0, {}},      {L"打开(&O)", 32935, 0, {}},      {L"编辑(&E)", 32888, 0, {}}, sep,
                {L"保存(&S)", 32973, 0, {}},      sep,
                {L"导入EXCEL(&I)", 32939, 0, {}}, {L"导出EXCEL(&P)", 32942, 0, {}}, sep,
                {L"关闭(&C)", 32972, 0, {}}};
    ZkMenuItem edit{L"编辑(&E)", 0, MF_POPUP, {}};
    edit.sub = {{L"剪切(&T)\tCtrl+X", 32953, 0, {}}, {L"复制(&C)\tCtrl+C", 32955, 0, {}},
                {L"粘贴(&P)\tCtrl+V", 32957, 0, {}}, sep,
                {L"删除行(&R)", 32875, 0, {}},       {L"删除列(&C)", 32877, 0, {}}, sep,
                {L"水平翻转(&H)", 32949, 0, {}},     {L"垂直翻转(&V)", 32951, 0, {}}};
    ZkMenuItem insert{L"插入(&I)", 0, MF_POPUP, {}};
    insert.sub = {{L"行 (在上方)  (&A)", 32869, 0, {}}, {L"行 (在下方)  (&B)", 32879, 0, {}}, sep,
                  {L"列 (在左侧)  (&L)", 32871, 0, {}}, {L"列 (在右侧)  (&R)", 32881, 0, {}}};
    ZkMenuItem format{L"格式(&O)", 0, MF_POPUP, {}};
    format.sub = {{L"行高(&H)", 32959, 0, {}}, {L"列宽(&W)", 32961, 0, {}}};
    ZkMenuItem image{L"图像(&M)", 0, MF_POPUP, {}};
    image.sub = {{L"选择(&S)", 32964, 0, {}}, {L"绘制(&D)", 32965, 0, {}}, {L"删除(&E)", 32966, 0, {}}};
    ZkMenuItem tools{L"工具(&T)", 0, MF_POPUP, {}};
    tools.sub = {{L"输出替换(&T)", 32828, 0, {}}, sep, {L"插入表头(&A)", 32963, 0, {}},
                 {L"存为表头(&S)", 32944, 0, {}}, sep, {L"表头管理(&M)", 32947, 0, {}}};
    ZkMenuItem help{L"帮助(&H)", 0, MF_POPUP, {}};
    help.sub = {{L"帮助(&H)\tCtrl+F1", 32860, 0, {}}};
    m.items = {file, edit, insert, format, image, tools, help};
    AfxRegisterMenu(h, m);

    const UINT S = ID_SEPARATOR;
    ZkToolBarTemplate fileBar;
    fileBar.nID = CFrameTable::IDR_FILEBAR;
    // This list must contain ID_ZOOMBOX, and the edit bar's list ID_SIZEBOX. CreateBox looks the
    // id up on the loaded bar, and a missing one makes OnCreate fail, so the frame would not open.
    fileBar.ids = {32932, 32935, 32973, 33023, S,     32787, 32790, S,     32939, 32942, 32858, S,     32804, 32944, 32947,
                   S,     32954, 32867, 32956, 32960, S,     32958, S,     32949, 32951, S,     32830, 32828, S,     32860};
    ZkToolBarArt(h, fileBar, "FrameTable.file");
    AfxRegisterToolBar(h, fileBar);
    ZkToolBarTemplate editBar;
    editBar.nID = CFrameTable::IDR_EDITBAR;
    editBar.ids = {32953, 32955, 32957, S, 32927, 32929, 32931, S, 32933, 32936,
                   32937, S,     32940, S, 32943, 32945, S,     32959, 32961};
    ZkToolBarArt(h, editBar, "FrameTable.edit");
    AfxRegisterToolBar(h, editBar);
    ZkToolBarTemplate richBar;
    richBar.nID = CFrameTable::IDR_RICHBAR;
    // The same run of commands closes the edit bar in the word frame, so the two editors offer
    // them in the same order.
    richBar.ids = {32837, 32843, 32801, 32808, S, 32795, S, 32797, 32811, 32814, 32850, S, 32863, 32834, 32853, 32856, S, 32861};
    ZkToolBarArt(h, richBar, "FrameTable.rich");
    AfxRegisterToolBar(h, richBar);
    ZkToolBarTemplate funcBar;
    funcBar.nID = CFrameTable::IDR_FUNCBAR;
    funcBar.ids = {32907, S, 32923, 32921, 32960, 32960, 32925, S, 32904, S, 32914, 32917, 32919};
    ZkToolBarArt(h, funcBar, "FrameTable.func");
    AfxRegisterToolBar(h, funcBar);
  }
};
// Constructing this object is what performs the registration, during static initialisation.
const Resources g_resources;

// Has external linkage, as in the other frame sources; the enclosing namespace is what keeps the
// functions of this name apart at link time.
CString SettFile() { return FrameGlobeInfo()->GetSettFile(); }

// The table as the view's grid shows it: filled into a hidden grid set up as
// the view's and read back. The grid gives empty cells its own text height
// and keeps sizes in whole pixels, so an untouched table reads back so.
CTableParam AsShown(CViewTable* view, const CTableParam& table) {
  // Works on a copy, because ReviseParam below may change it and the view's own table has to stay
  // as it was.
  CTableParam copy = table, shown;
  CGridCtrl* own = view->GetGrid();
  CGridCtrl grid;
  // Without a grid to imitate, the table comes back unchanged and the caller compares against the
  // raw data. The empty rectangle and the missing WS_VISIBLE keep the helper grid off the screen.
  if (!own || !grid.Create(CRect(0, 0, 0, 0), view, 0, WS_CHILD)) return copy;
  // These settings come from the view's grid before any data goes in, so that both grids convert
  // the table under the same conditions.
  grid.m_bTableTitle = own->m_bTableTitle;
  grid.m_dZoom = own->m_dZoom;
  grid.m_dTextHeight = own->m_dTextHeight;
  grid.m_bTurnText = own->m_bTurnText;
  copy.ReviseParam();
  grid.UpdateViewFromData(copy);
  // The round trip is the point of the function: what comes back has passed through the same
  // conversion as the data the user sees.
  grid.UpdateDataFromView(shown);
  // Ends the window explicitly while the local grid object is still whole.
  grid.DestroyWindow();
  return shown;
}

}  // namespace frame_table

IMPLEMENT_DYNCREATE(CFrameTable, CTabSDIFrameWnd)

BEGIN_MESSAGE_MAP(CFrameTable, CTabSDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_QUERYENDSESSION()
  ON_COMMAND(CFrameTable::ID_TABLE_NEW, &CFrameTable::OnTableNew)
  ON_COMMAND(CFrameTable::ID_TABLE_OPEN, &CFrameTable::OnTableOpen)
  ON_COMMAND(CFrameTable::ID_TABLE_SAVEAS, &CFrameTable::OnTableSaveas)
  ON_COMMAND(CFrameTable::ID_TABLE_SAVEALL, &CFrameTable::OnTableSaveall)
  ON_COMMAND_RANGE(59408, 59413, &CFrameTable::OnViewStyle)
  ON_UPDATE_COMMAND_UI_RANGE(59408, 59413, &CFrameTable::OnUpdateViewStyles)
  ON_NOTIFY(0, CFrameTable::IDC_TABCTRL, &CTabSDIFrameWnd::OnSelchangeTabctrl)
  ON_NOTIFY(NM_CLICK, CFrameTable::IDC_TABCTRL, &CTabSDIFrameWnd::OnClickTabctrl)
END_MESSAGE_MAP()

CFrameTable::CFrameTable() { m_nTabCtrlID = IDC_TABCTRL; }

CFrameTable::~CFrameTable() {}

// The title stays the frame's own whatever tab or document is shown.
void CFrameTable::OnUpdateFrameTitle(BOOL bAddToTitle) {
  // The caption is empty until LoadInitFrame sets it, and until then the base class decides the
  // title.
  if (m_strCaption.IsEmpty()) CTabSDIFrameWnd::OnUpdateFrameTitle(bAddToTitle);
  else if (GetSafeHwnd()) SetWindowText(m_strCaption);
}

CString CFrameTable::FrameTitle() { return CString(frame_table::kTitle) + FrameTitleTail(); }

void CFrameTable::CreateFrame(CFrameTable*& rpFrame, CWnd* pParent) {
  // The window is loaded only when HeldFrameCreate returns nonzero; otherwise nothing more is done
  // here.
  if (HeldFrameCreate(rpFrame)) LoadInitFrame(rpFrame, pParent);
}

// Loads the window, restores its place, shows it and gives it a first tab. The caption is set
// before LoadFrame, so title updates from then on find it. A null frame or a failed load ends the
// work early, and a failed load also clears the caller's pointer.
void CFrameTable::LoadInitFrame(CFrameTable*& rpFrame, CWnd* pParent) {
  CFrameTable* frame = HeldFrameWatch(rpFrame);
  if (!frame) return;
  ViewsResourceScope use;
  frame->m_strCaption = FrameTitle();
  // The views are the tabs' alone: the frame makes no pane view of its own.
  if (!frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, pParent, NULL)) {
    // The frame deleted itself with its window.
    rpFrame = NULL;
    return;
  }
  frame->SetWindowText(frame->m_strCaption);
  // Placed before it is shown: a placement kept from a hidden window would hide it again.
  CWndOpr::LoadWindowPlace(frame, frame_table::kPlace, frame_table::SettFile());
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  frame->SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)STDGlobeInfo()->GetCompanyIcon(-1));
  CString label;
  // Labels the tab with the count plus one, so a frame without tabs gets "1".
  label.Format(L"%d", frame->GetTabCount() + 1);
  CViewTable* view = frame->AddNewView(label, label);
  if (!view) return;
  // The first table is three by three. The size has to be in place before WM_INITIALUPDATE, which
  // AddNewView leaves to its caller; OnTableNew follows the same order.
  view->m_Table.nCol = 3;
  view->m_Table.nRow = 3;
  view->m_Table.ReviseParam();
  view->SendMessage(WM_INITIALUPDATE);
}

// Makes a table view as a child of the frame and hangs it on a new tab. NULL means that no tab was
// added, and the caller must not delete anything. On success the caller fills m_Table and then
// sends WM_INITIALUPDATE.
CViewTable* CFrameTable::AddNewView(CString strTitle, CString strTip) {
  ViewsResourceScope use;
  CViewTable* view = new CViewTable;
  // A view whose window cannot be made deletes itself.
  if (!view->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST, NULL)) return NULL;
  AddView(strTitle, view, strTip);
  return view;
}

// Gives NULL both when no view is active and when the active one is not a table view, so callers
// need a single check.
CViewTable* CFrameTable::GetActiveTableView() { return DYNAMIC_DOWNCAST(CViewTable, GetActiveView()); }

BOOL CFrameTable::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  // Calls CFrameWnd directly, bypassing the tab class. As LoadFrame passed no creation context,
  // this succeeds without making a view.
  return CFrameWnd::OnCreateClient(lpcs, pContext);
}

BOOL CFrameTable::CreateBar(CMainToolBar& bar, UINT nBarID, UINT nResource) {
  // The buttons are loaded only if the bar's window was created; either failure gives FALSE, which
  // ends OnCreate.
  return bar.CreateEx(this, TBSTYLE_FLAT, frame_table::kBarStyle, CRect(0, 0, 0, 0), nBarID) &&
         bar.LoadToolBar(nResource);
}

// Puts a combo box over the toolbar button that carries nBoxID. dTop raises the top edge and dLeft
// shifts the box sideways without changing its width: with 9, a slot from 100 to 160 gives a box
// from 109 to 169.
BOOL CFrameTable::CreateBox(CMainToolBar& bar, UINT nBoxID, DWORD dwStyle, int dTop, int dLeft,
                            const wchar_t* const* items, int nItems, const wchar_t* text) {
  const int index = bar.CommandToIndex(nBoxID);
  if (index < 0) return FALSE;
  // The slot must be widened before GetItemRect, or the rectangle would still have the old
  // button's width.
  bar.SetButtonInfo(index, nBoxID, TBBS_SEPARATOR, frame_table::kBoxWidth);
  CRect rc;
  bar.GetItemRect(index, &rc);
  rc.top -= dTop;
  rc.left += dLeft;
  rc.right += dLeft;
  rc.bottom += 300;  // the drop-down list
  CComboBox& box = bar.m_wndComboBox;
  if (!box.Create(dwStyle, rc, &bar, nBoxID)) return FALSE;
  box.ShowWindow(SW_SHOW);
  for (int i = 0; i < nItems; i++) box.AddString(items[i]);
  // Sets only the edit text; no list entry becomes the current selection.
  box.SetWindowText(text);
  return TRUE;
}

// Builds in a fixed order: base window, menu bar, toolbars, their boxes, docking, kept layout, tab
// strip. A -1 at any step makes window creation fail, and LoadInitFrame sees that as a failed
// LoadFrame.
int CFrameTable::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  using namespace frame_table;
  if (CTabSDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_wndMenuBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle, CRect(0, 0, 0, 0), IDW_MENUBAR) ||
      !m_wndMenuBar.LoadMenu(IDR_FRAME))
    return -1;
  if (!CreateBar(m_wndToolBarFile, IDW_FILEBAR, IDR_FILEBAR) || !CreateBar(m_wndToolBarEdit, IDW_EDITBAR, IDR_EDITBAR) ||
      !CreateBar(m_wndToolBarRich, IDW_RICHBAR, IDR_RICHBAR) || !CreateBar(m_wndToolBarFunc, IDW_FUNCBAR, IDR_FUNCBAR))
    return -1;
  m_wndToolBarFunc.AddDropDownButton(this, 32907, IDR_FRAME);
  m_wndToolBarFunc.AddDropDownButton(this, 32960, IDR_FRAME);
  if (!CreateBox(m_wndToolBarEdit, ID_SIZEBOX, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS,
                 1, 0, kSizes, _countof(kSizes), L"3"))
    return -1;
  if (!CreateBox(m_wndToolBarFile, ID_ZOOMBOX, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, 2, 9, kZooms,
                 _countof(kZooms), L"100%"))
    return -1;
  CControlBar* bars[] = {&m_wndMenuBar, &m_wndToolBarFile, &m_wndToolBarEdit, &m_wndToolBarRich, &m_wndToolBarFunc};
  // Docking has to be enabled on the bars and on the frame before DockControlBar can place them.
  for (CControlBar* bar : bars) bar->EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  for (CControlBar* bar : bars) DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
  // Gives the docked bars real positions before two of them are placed next to others; the second
  // call settles the result.
  RecalcLayout();
  CWndOpr::DockControlBarLeftOf(this, &m_wndToolBarRich, &m_wndToolBarFile);
  CWndOpr::DockControlBarLeftOf(this, &m_wndToolBarFunc, &m_wndToolBarEdit);
  RecalcLayout();
  // Comes after the default arrangement, so a stored layout wins over it.
  CWndOpr::LoadBarState(this, kBarState, SettFile());
  CreateTabCtrl();
  return 0;
}

void CFrameTable::OnDestroy() {
  const CString sett = frame_table::SettFile();
  // Placement and bars are saved before the base call, while the window and its dock bars are
  // still intact.
  CWndOpr::SaveWindowPlace(this, frame_table::kPlace, sett);
  CWndOpr::SaveBarState(this, frame_table::kBarState, sett);
  CTabSDIFrameWnd::OnDestroy();
  OnCloseFrame();
}

// The window manager's close (Alt+F4, its close button) and 关闭 ask about
// every changed tab first, as the host's end does.
void CFrameTable::OnClose() {
  // The base class destroys the frame, so it is reached only when no tab refused.
  if (OnQueryEndSession()) CFrameWnd::OnClose();
}

BOOL CFrameTable::OnQueryEndSession() {
  // Each changed tab is shown while it is asked about; the tab the user had
  // comes back afterwards, or the one a Cancel stopped at stays.
  const int was = GetCurView();
  for (int i = 0; i < GetTabCount(); i++) {
    // OnDeleteActiveView looks at the active view alone, so each tab must be made current first.
    // With three tabs and a Cancel at the second, i is 1, the third is not asked about and the
    // frame stays open.
    SetCurView(i);
    if (!OnDeleteActiveView()) return FALSE;
  }
  // The range check covers a frame with no current tab to go back to.
  if (was >= 0 && was < GetTabCount()) SetCurView(was);
  return TRUE;
}

// Answers whether the active tab may go; it removes nothing itself, which lets OnQueryEndSession
// run it over the tabs without shifting their indexes. No active table view counts as permission.
BOOL CFrameTable::OnDeleteActiveView() {
  CViewTable* view = GetActiveTableView();
  if (!view) return TRUE;
  CTableParam now;
  view->UpdateDataFromView(now);
  // Both sides have been read out of a grid. Comparing with m_Table directly could report a change
  // that is only the grid's own rounding or filled-in text height.
  if (now == frame_table::AsShown(view, view->m_Table)) return TRUE;
  switch (MessageBox(frame_table::kUnsaved, frame_table::kCaption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      // A save that did not happen keeps the tab and the changes.
      return view->OnMenuitemSaveas() ? TRUE : FALSE;
    case IDNO:
      return TRUE;
    // Takes Cancel, and also the 0 that MessageBox returns when it cannot be shown, as a refusal.
    default:
      return FALSE;
  }
}

void CFrameTable::OnTableNew() {
  CDlgTableTitle dlg(NULL);
  INT_PTR result;
  {
    // The inner block ends this scope as soon as the dialog closes; AddNewView opens its own.
    ViewsResourceScope use;
    result = dlg.DoModal();
  }
  if (result != IDOK) return;
  CViewTable* view = AddNewView(frame_table::kNewTab, frame_table::kNewTab);
  if (!view) return;
  // The cast selects the CTableParam part of the dialog's table for the assignment. Table and
  // source are both set before the update message, so the view first fills itself from finished
  // data.
  view->m_Table = static_cast<const CTableParam&>(dlg.m_Table);
  view->m_nTableSource = dlg.m_nHeadMode;
  view->SendMessage(WM_INITIALUPDATE);
}

void CFrameTable::OnTableOpen() {
  // Does nothing when no table view is active.
  if (CViewTable* view = GetActiveTableView()) view->OnMenuitemOpen();
}

void CFrameTable::OnTableSaveas() {}
void CFrameTable::OnTableSaveall() {}

void CFrameTable::OnDrawimage() {}
void CFrameTable::OnEditimage() {}
void CFrameTable::OnCloseFrame() {}

// The frame has no list: the list-style commands do nothing here.
void CFrameTable::OnViewStyle(UINT) {}
void CFrameTable::OnUpdateViewStyles(CCmdUI*) {}
