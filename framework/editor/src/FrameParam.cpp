// The parameter and run frame: creation and layout, caption, loading a
// script, the keys that run it, handing a drawing run to the CAD program,
// the bars, help, explorer and closing; the view holding the dialog.
#include "FrameParam.h"

#include <wndzk.h>
#include <zkwin.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include <DataFile.h>
#include <Path.h>
#include <STDGlobeInfo.h>
#include <SizingControlBar.h>
#include <StringOpr.h>
#include <TabView.h>
#include <WndOpr.h>
#include <ZKDocument.h>
#include <KeepFocus.h>
#include <PaneKeys.h>

#include "DlgImgMenu.h"
#include "DlgScriptParam.h"
#include "DlgScriptStore.h"
#include "EditorResources.h"
#include "FrameGlobeInfo.h"
#include "FrameScript.h"
#include "HeldFrame.h"
#include "RunJScriptOut.h"
#include "ViewDirTree.h"
#include "ViewDraw.h"
#include "WndSliderView.h"
#include "ToolBarArt.h"
#include <wndscale.h>
#include <zkframeleast.h>
#include <zkkeys.h>

namespace frame_param {

// Settings section that keeps Last_FilePath, the window place and the sizing bars' state in the
// file SettFile() gives. Reading and saving must name the same section, or a layout saved on
// closing is not found on the next opening.
const wchar_t kSection[] = L"FrameParam";
const wchar_t kBarState[] = L"FrameParam.BarState";
const wchar_t kProduct[] = L"Quennit Ostrevin —— [Zarnek软件]";
// Base name of the run files. IsRunFileName compares the end of a name with it, so after a change
// here run files written under the former name are no longer recognised and stay in the temporary
// folder.
const wchar_t kRunName[] = L"QN_RUN";
// The count 4 passed to SetIndicators in OnCreate must match this list. OnCreate then sets the
// first three panes anew, and pane 2 keeps ID_INDICATOR_SCRL because the progress bar is attached
// to that id.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_KANA, ID_INDICATOR_SCRL, ID_SEPARATOR};
// In seconds, as it is compared with a difference of two time_t values: 600.
const time_t kRunFileAge = 10 * 60;

// Registers the two toolbars and the command texts from its constructor. That runs during static
// initialisation, so what it calls must work before the program's entry point, and OnCreate can
// count on both toolbar ids being registered.
struct Resources {
  Resources() {
    const UINT S = ID_SEPARATOR;
    ZkToolBarTemplate main;
    main.nID = CFrameParam::IDR_TOOLBAR;
    main.cx = 16;
    main.cy = 15;
    // Buttons in their order from left to right, S standing for a gap between groups.
    main.ids = {43017, S, 43015, 43016, S, 43027, 43028, 43029, S, 43018, S, 43019, 43021, S, 43039, S, 43022};
    ZkToolBarArt(EditorInstance(), main, "FrameParam.main");
    AfxRegisterToolBar(EditorInstance(), main);
    ZkToolBarTemplate picture;
    picture.nID = CFrameParam::IDR_PICTUREBAR;
    picture.cx = 16;
    picture.cy = 15;
    picture.ids = {43033, 43035, 43031, S, 43049, 43053, 43055, S, 43054};
    ZkToolBarArt(EditorInstance(), picture, "FrameParam.picture");
    AfxRegisterToolBar(EditorInstance(), picture);
    const struct {
      UINT id;
      const wchar_t* tip;
    } tips[] = {{43017, L"打开文件"},
                {43015, L"浏览文件夹"},
                {43016, L"刷新"},
                {43027, L"新建标签"},
                {43028, L"删除标签"},
                {43029, L"设置标签"},
                {43018, L"编辑Quennit"},
                {43019, L"目录窗口"},
                {43021, L"参数窗口"},
                {43039, L"访问 QNSTORE Quennit商店"},
                {43022, L"帮助"},
                {43033, L"导入示意图片"},
                {43035, L"清空示意图片"},
                {43031, L"保存为示意图片"},
                {43049, L"当前文件添加到Zarnek经典菜单"},
                {43053, L"选择文件添加到Zarnek经典菜单"},
                {43055, L"选择目录添加到Zarnek经典菜单"},
                {43054, L"制作索引图像菜单"},
                {43034, L"导出示意图片"}};
    // MFC splits a command text at the line break: the first part goes to the status bar, the
    // second to the tooltip. Both parts are the same here, so 43016 gets "刷新\n刷新".
    for (const auto& t : tips) AfxAddString(EditorInstance(), t.id, CString(t.tip) + L"\n" + t.tip);
  }
};
// Nothing reads this object; it exists for what its constructor registers, and without it
// LoadToolBar in OnCreate would have no registered templates to work from.
const Resources g_resources;

CString SettFile() { return FrameGlobeInfo()->GetSettFile(); }

// The private temporary folder, with its separator.
CString TempFolder() { return CStringOpr::GetTempFilePath(CString(), 0); }

// Copies of drawn scripts made for editing, each with the run path its
// graphic names. Only these are ever deleted: a path read from a drawing
// must not make the suite delete a file it did not make.
CMapStringToString& EditCopies() {
  // Made on first use and kept in memory until the process ends, so a copy made by an earlier
  // process is not in it and is not deleted. Lookups need the path exactly as it was recorded,
  // letter case included.
  static CMapStringToString copies;
  return copies;
}

// Whether name is one GetTempFilePath gives for the run files: QN_RUN or
// digits followed by QN_RUN.
int IsRunFileName(const CString& name) {
  // n is the length of whatever stands before QN_RUN. "123QN_RUN" gives 3 and the loop checks the
  // three digits; "QN_RUN" gives 0 and passes with no loop; "aQN_RUN" fails on its letter. A name
  // shorter than six characters makes n negative and is refused before Mid is called.
  const int n = name.GetLength() - static_cast<int>(wcslen(kRunName));
  if (n < 0 || name.Mid(n) != kRunName) return 0;
  for (int i = 0; i < n; i++)
    if (name[i] < L'0' || name[i] > L'9') return 0;
  return 1;
}

// The parameter bar docked at a side is at least as wide as the dialog it
// shows was made: narrower, the dialog's controls would move over one
// another and its right-hand buttons out of sight.
void FitBarToDialog(CViewBar& bar, CView* view, int dialogWidth) {
  if (!bar.GetSafeHwnd() || !view || !view->GetSafeHwnd() || dialogWidth <= 0) return;
  CFrameWnd* frame = bar.GetParentFrame();
  // Brings the layout up to date first, since the two rectangles measured below are meaningful
  // only for the current sizes.
  if (frame) frame->RecalcLayout();
  CRect outer, inner;
  bar.GetWindowRect(&outer);
  view->GetClientRect(&inner);
  // Adds what the bar itself takes up around the view: with a dialog 400 wide, a bar 420 and a
  // view's client area 408, need is 412. The lower bound of 0 keeps a bar measured narrower than
  // its view from reducing the dialog's width.
  const int need = dialogWidth + std::max(0, outer.Width() - inner.Width());
  // The least width is set outright, while the docked and floating widths are just raised to it. A
  // bar the user made wider keeps its width; the second RecalcLayout puts the new sizes into
  // effect.
  bar.m_szMinVert.cx = need;
  if (bar.m_szVert.cx < need) bar.m_szVert.cx = need;
  if (bar.m_szFloat.cx < need) bar.m_szFloat.cx = need;
  if (frame) frame->RecalcLayout();
}

}  // namespace frame_param

using namespace frame_param;

// --- the view that holds the dialog -----------------------------------------------------------

IMPLEMENT_DYNCREATE(CViewParams, CView)

BEGIN_MESSAGE_MAP(CViewParams, CView)
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CViewParams::CViewParams() : m_pDlg(NULL) {}

// After OnDestroy m_pDlg is NULL and this does nothing. It matters for a view that goes without
// having received WM_DESTROY.
CViewParams::~CViewParams() { delete m_pDlg; }

// The view owns the dialog from here on and deletes it. A different dialog held before is
// destroyed first, window then object; passing the same pointer again leaves it alone. Setting the
// dialog's parent and size is left to the caller, as OnCreate does.
void CViewParams::SetDialog(CDlgScriptParam* pDlg) {
  if (m_pDlg && m_pDlg != pDlg) {
    if (m_pDlg->GetSafeHwnd()) m_pDlg->DestroyWindow();
    delete m_pDlg;
  }
  m_pDlg = pDlg;
}

// Makes the dialog fill the view. WM_SIZE can arrive while the view is being created, before
// SetDialog, hence the test; OnCreate calls this itself once the dialog has been moved into the
// view.
void CViewParams::SizeView() {
  if (!m_pDlg || !m_pDlg->GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  m_pDlg->MoveWindow(&rc, TRUE);
}

BOOL CViewParams::PreCreateWindow(CREATESTRUCT& cs) { return CView::PreCreateWindow(cs); }

// CView demands this override. Nothing is painted because the dialog covers the client area.
void CViewParams::OnDraw(CDC*) {}

void CViewParams::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  SizeView();
}

// Tall enough for the dialog's whole layout (its least size given as at 96
// dots an inch).
void CViewParams::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CView::OnGetMinMaxInfo(lpMMI);
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // The height of the borders is added because the limit applies to the whole window: a scaled
  // least height of 500 with a window of 304 and a client area of 300 gives 504. The larger of
  // this and the base class's value stands.
  const LONG least = ZkScreenFromLogical(CDlgScriptParam::MIN_CY) + window.Height() - client.Height();
  lpMMI->ptMinTrackSize.y = std::max<LONG>(lpMMI->ptMinTrackSize.y, least);
}

// The dialog goes before the view: its window is destroyed while the object still exists, then the
// object is deleted. Clearing the pointer makes GetDialog return NULL from then on and keeps the
// destructor from deleting it twice.
void CViewParams::OnDestroy() {
  if (m_pDlg) {
    if (m_pDlg->GetSafeHwnd()) m_pDlg->DestroyWindow();
    delete m_pDlg;
    m_pDlg = NULL;
  }
  CView::OnDestroy();
}

// Acts on the current file of the active folder tree and chooses by its extension: a .qnf is
// loaded into the dialog, a .mni opens the image menu and minimises the frame, another file goes
// to OpenXFile. It does nothing until the dialog knows its frame, nor while m_bUpdating is set,
// which is how OnCreate keeps restored labels from loading or opening files.
void CViewParams::OnInitialUpdate() {
  CDlgScriptParam* dlg = m_pDlg;
  if (!dlg || !dlg->GetSafeHwnd() || !dlg->m_pFrame || dlg->m_bUpdating) return;
  CFrameParam* frame = dlg->m_pFrame;
  CViewDirTree* tree = frame->GetViewLeft();
  if (!tree || !tree->m_bSameItem) return;
  // A copy, since SetTitle below writes to the tree's m_sCurFile.
  const CString path = tree->m_sCurFile;
  if (path.IsEmpty() || CStringOpr::IsDirPath(path) || !CStringOpr::FindFile(path)) return;
  CString ext = CStringOpr::getExt(path);
  ext.MakeLower();
  if (ext == L".qnf") {
    if (tree->IsFile(path)) {
      // A script that is already loaded is not read again, so selecting it once more does not
      // replace what the dialog holds with the file's contents.
      if (path != dlg->m_sFilePath) {
        dlg->m_sFilePath = path;
        dlg->m_script.ReadFile(path);
        dlg->m_script.m_sFilePath = path;
        // While the controls are being filled the flag makes a nested call of this method return
        // at its first test. The former value is put back afterwards, and the automatic preview
        // below depends on its being 0 again.
        const int updating = dlg->m_bUpdating;
        dlg->m_bUpdating = 1;
        dlg->UpdateViewFromData(0);
        dlg->m_bUpdating = updating;
        // Filled: a script with automatic preview shows at once, as one
        // opened from the file menu does.
        if (dlg->m_bAutoPre && !dlg->m_bUpdating) dlg->OnRunScript(1, 0);
      }
    } else {
      // With the path emptied, SetTitle shows the bare product title and clears the tree's current
      // file too.
      dlg->m_sFilePath.Empty();
    }
    frame->SetTitle(dlg->m_sFilePath);
    dlg->m_sValueName = tree->GetCurSelPath();
  } else if (ext == L".mni") {
    CDlgImgMenu::OpenDlgDoNoModal(NULL, path);
    frame->ShowWindow(SW_MINIMIZE);
  } else {
    FrameGlobeInfo()->OpenXFile(path, 1);
  }
}

// --- the frame --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CFrameParam, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameParam, CFrameWnd)
  ON_WM_GETMINMAXINFO()
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_HELPINFO()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CFrameParam::OnAcadKeepFocus)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_OPEN, &CFrameParam::OnScriptparamOpen)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_EXPLORER, &CFrameParam::OnScriptparamExplorer)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_REFLASH, &CFrameParam::OnScriptparamReflash)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_NEWLABEL, &CFrameParam::OnNewLabel)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_DELLABEL, &CFrameParam::OnDelLabel)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_SETLABEL, &CFrameParam::OnSetLabel)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_PROP, &CFrameParam::OnScriptparamProp)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_TREE, &CFrameParam::OnScriptparamTree)
  ON_UPDATE_COMMAND_UI(CFrameParam::ID_SCRIPTPARAM_TREE, &CFrameParam::OnUpdateScriptparamTree)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_PREVIEW, &CFrameParam::OnScriptparamPreview)
  ON_UPDATE_COMMAND_UI(CFrameParam::ID_SCRIPTPARAM_PREVIEW, &CFrameParam::OnUpdateScriptparamPreview)
  ON_COMMAND(CFrameParam::ID_SCRIPT_WEB, &CFrameParam::OnScriptWeb)
  ON_UPDATE_COMMAND_UI(CFrameParam::ID_SCRIPT_WEB, &CFrameParam::OnUpdateScriptWeb)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_HELP, &CFrameParam::OnScriptparamHelp)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_IMGIM, &CFrameParam::OnScriptparamImgim)
  ON_UPDATE_COMMAND_UI(CFrameParam::ID_SCRIPTPARAM_IMGIM, &CFrameParam::OnUpdateScriptparamImgim)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_IMGEX, &CFrameParam::OnScriptparamImgex)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_IMGNULL, &CFrameParam::OnScriptparamImgnull)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_WIZARD, &CFrameParam::OnScriptparamWizard)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_ADDMENU, &CFrameParam::OnScriptparamAddmenu)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_BATCHADDMENU, &CFrameParam::OnScriptparamBatchaddmenu)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_DIRADDMENU, &CFrameParam::OnScriptparamDiraddmenu)
  ON_COMMAND(CFrameParam::ID_SCRIPTPARAM_MNIMENU, &CFrameParam::OnScriptparamMnimenu)
  ON_UPDATE_COMMAND_UI(CFrameParam::ID_SCRIPTPARAM_MNIMENU, &CFrameParam::OnUpdateScriptparamMnimenu)
END_MESSAGE_MAP()

CFrameParam::CFrameParam() : m_pSliderView(NULL), m_pViewParams(NULL), m_pTabView(NULL) {
  m_nFlags |= WF_OWNKEYS;  // the script keys F4, F5, F7 and F8; Tab and access keys among the panes
}

CFrameParam::~CFrameParam() {}

CString CFrameParam::GetProductTitle() { return CString(kProduct) + FrameTitleTail(); }

// rpFrame is the holder's own pointer. Loading starts only if HeldFrameCreate returns nonzero, and
// LoadInitFrame sets the pointer to NULL when loading fails, so the holder is not left with a dead
// frame.
void CFrameParam::CreateFrame(CFrameParam*& rpFrame, CWnd* pParent) {
  if (HeldFrameCreate(rpFrame)) LoadInitFrame(rpFrame, pParent);
}

void CFrameParam::LoadInitFrame(CFrameParam*& rpFrame, CWnd* pParent) {
  CFrameParam* frame = HeldFrameWatch(rpFrame);
  if (!frame) return;
  // A frame that fails to load is gone already.
  if (!LoadInit(frame, pParent)) rpFrame = NULL;
}

// For callers that have no held pointer. On failure the frame is not deleted here, because a frame
// whose window could not be made has already deleted itself; NULL is returned instead.
CFrameParam* CFrameParam::OpenNewFrame(CWnd* pParent) {
  CFrameParam* frame = new CFrameParam;
  return LoadInit(frame, pParent) ? frame : NULL;
}

// Returns 1 once the frame is ready and 0 if its window could not be made, after which frame must
// not be touched. LoadFrame runs OnCreate, so the panes and the dialog exist by the time
// SetEditScript needs them.
int CFrameParam::LoadInit(CFrameParam* frame, CWnd* pParent) {
  {
    CEditorResourceScope use;
    if (!frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, pParent, NULL)) return 0;
    frame->SetIcon(STDGlobeInfo()->GetCompanyIcon(-1), FALSE);
    frame->SetWindowText(GetProductTitle());
  }
  CDataFile sett(SettFile());
  const CString last = sett.GetData(kSection, L"Last_FilePath", CString());
  // Cleared at once: a file that cannot be read is not tried again.
  sett.SetData(kSection, L"Last_FilePath", CString());
  if (!last.IsEmpty() && CStringOpr::FindFile(last)) {
    JScript script;
    // Read into a local script first: if reading fails, the frame stays as OnCreate left it, with
    // its prompt to choose a file.
    if (script.ReadFile(last)) frame->SetEditScript(script, last, 0);
  }
  frame->UpdateWindow();
  frame->BringWindowToTop();
  // Reads the place back from the section under which OnDestroy stored it.
  CWndOpr::LoadWindowPlace(frame, kSection, SettFile());
  return 1;
}

BOOL CFrameParam::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // The frame has no menu bar; its commands come from the toolbars and the keys.
  cs.hMenu = NULL;
  return TRUE;
}

BOOL CFrameParam::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  return CFrameWnd::OnCreateClient(lpcs, pContext);
}

// Builds from the outside in: toolbars, status bar, side bars, the views inside them, then the
// dialog. Saved layout comes last because it can be applied just to bars that exist. Returning -1
// at a step makes creation fail, and LoadInit then reports 0.
int CFrameParam::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CEditorResourceScope use;
  const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, barStyle, CRect(0, 0, 0, 0), IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR))
    return -1;
  m_wndToolBar.CreateToolTip();
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  // Creates the frame's dock bars, so it has to come before the first DockControlBar.
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
  if (!m_wndPictureBar.CreateEx(this, TBSTYLE_FLAT, barStyle, CRect(0, 0, 0, 0), IDW_PICTUREBAR) ||
      !m_wndPictureBar.LoadToolBar(IDR_PICTUREBAR))
    return -1;
  m_wndPictureBar.CreateToolTip();
  m_wndPictureBar.EnableDocking(CBRS_ALIGN_ANY);
  // Placed in relation to m_wndToolBar, which therefore has to be docked already.
  CWndOpr::DockControlBarLeftOf(this, &m_wndPictureBar, &m_wndToolBar);

  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(kIndicators, 4))
    return -1;
  if (m_wndStatusBar.GetSafeHwnd()) m_wndStatusBar.SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  if (!m_wndProgress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 10, 10), &m_wndStatusBar, IDC_PROGRESS))
    return -1;
  m_wndStatusBar.AddPaneControl(&m_wndProgress, ID_INDICATOR_SCRL, TRUE);
  // Pane 0 is 180 wide, pane 1 takes up the spare width and pane 2 is 100 wide for the progress
  // bar. Pane 2 must keep the id given to AddPaneControl above.
  m_wndStatusBar.SetPaneInfo(0, 0, SBPS_NOBORDERS, 180);
  m_wndStatusBar.SetPaneInfo(1, 0, SBPS_STRETCH, 300);
  m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_SCRL, SBPS_NOBORDERS, 100);
  for (int i = 0; i < 3; i++) {
    m_wndStatusBar.SetPaneText(i, L"");
    m_wndStatusBar.EnableControl(i, TRUE);
  }

  if (!m_wndLeftBar.Create(this, RUNTIME_CLASS(CWndSliderView), NULL, L"文件管理器",
                           WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC, IDW_LEFTBAR))
    return -1;
  if (!m_wndRightBar.Create(this, RUNTIME_CLASS(CViewParams), NULL, L"参数",
                            WS_CHILD | WS_VISIBLE | CBRS_RIGHT | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC, IDW_RIGHTBAR))
    return -1;
  m_wndLeftBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndRightBar.EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndLeftBar, AFX_IDW_DOCKBAR_LEFT);
  DockControlBar(&m_wndRightBar, AFX_IDW_DOCKBAR_RIGHT);

  const DWORD viewStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;
  // Views that cannot be made delete themselves.
  m_pSliderView = new CWndSliderView;
  if (!m_pSliderView->Create(NULL, NULL, viewStyle, CRect(0, 0, 0, 0), m_wndLeftBar.GetFrame(), IDW_SLIDER, NULL)) {
    // Cleared because the failed view is gone; GetViewLeft tests this pointer and may still be
    // called while the frame is being taken down.
    m_pSliderView = NULL;
    return -1;
  }
  m_wndLeftBar.AddView(m_pSliderView);
  CPaneKeys::JoinKeyboard(m_pSliderView, this);

  m_pTabView = new CTabView;
  if (!m_pTabView->Create(NULL, NULL, viewStyle, CRect(0, 0, 0, 0), this, IDW_TABVIEW, NULL)) {
    m_pTabView = NULL;
    return -1;
  }
  // MFC gives the area left over by the bars to the child with this id, so the tab view fills the
  // middle of the frame. Without it RecalcLayout would not size the view.
  m_pTabView->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
  CDocument* doc = CFrameWnd::GetActiveDocument();
  if (!doc) doc = new CZKDocument;
  doc->AddView(m_pTabView);
  SetActiveView(m_pTabView);

  // The preview is optional, unlike the other views: if there is none, or its window cannot be
  // made, the frame still opens with an empty tab view.
  CViewDrawBase* preview = GetNewViewDrawBase();
  if (preview) {
    if (preview->Create(NULL, NULL, viewStyle, CRect(0, 0, 0, 0), this, IDW_FIRSTVIEW, NULL)) {
      preview->m_bUseTools = 1;
      preview->m_bCanMove = 0;
      m_pTabView->AddView(L"预览", preview, L"");
      m_pTabView->SetCurView(0);
      preview->ModifyStyle(0, WS_TABSTOP);
    }
  }

  m_pViewParams = new CViewParams;
  if (!m_pViewParams->Create(NULL, NULL, viewStyle, CRect(0, 0, 0, 0), m_wndRightBar.GetFrame(), IDW_PARAMVIEW, NULL)) {
    m_pViewParams = NULL;
    return -1;
  }
  doc->SetTitle(GetProductTitle());
  m_wndRightBar.AddView(m_pViewParams);

  CDlgScriptParam* dlg = new CDlgScriptParam(this);
  {
    CEditorResourceScope dialogs;
    if (!dlg->Create(CDlgScriptParam::IDD, this)) {
      // Deleted here because the view does not own it yet; from SetDialog below onwards the view
      // does, and a delete here would be a second one.
      delete dlg;
      return -1;
    }
  }
  CRect made;
  // Measured before the dialog moves into the pane, since SizeView will stretch or shrink it to
  // fit. FitBarToDialog needs the width it was made with.
  dlg->GetWindowRect(&made);
  m_pViewParams->SetDialog(dlg);
  dlg->SetParent(m_pViewParams);
  dlg->ShowWindow(SW_SHOW);
  CPaneKeys::JoinKeyboard(dlg, this);
  m_pViewParams->SizeView();
  // The prompt is written to cell 0,0, so the grid needs at least one row first.
  if (dlg->m_grid.GetRowCount() < 1) dlg->m_grid.SetRowCount(1);
  dlg->m_grid.SetItemText(0, 0, L"请选择一个Quennit文件！");
  dlg->m_pFrame = this;
  // Held at 1 while RestoreLabels fills the trees, so CViewParams::OnInitialUpdate returns early
  // and no file is opened or previewed by the restoring.
  dlg->m_bUpdating = 1;

  RestoreLabels();

  dlg->m_bUpdating = 0;
  RecalcLayout();
  // Restores what DestroyWindow saved, under the same two keys. The saved widths may be narrower
  // than the dialog, which is why FitBarToDialog follows and does not come before.
  CSizingControlBar::GlobalLoadState(this, kSection, SettFile());
  CWndOpr::LoadBarState(this, kBarState, SettFile());
  FitBarToDialog(m_wndRightBar, m_pViewParams, made.Width());
  return 0;
}

// NULL until OnCreate has handed a dialog to the view, and again once that view has dropped it, so
// callers test the result.
CDlgScriptParam* CFrameParam::GetDialog() const { return m_pViewParams ? m_pViewParams->GetDialog() : NULL; }

// Shows one script with the action belonging to a button already chosen. Unlike LoadFile it does
// not check that the file exists, and it puts the folder trees away.
void CFrameParam::ShowGivenScript(CString path, int nButton) {
  CDlgScriptParam* dlg = GetDialog();
  if (!dlg) return;
  dlg->m_sFilePath = path;
  dlg->m_script.ReadFile(path);
  dlg->m_script.m_sFilePath = path;
  // Looked up after reading, as the actions come from the file, and before UpdateViewFromData,
  // which fills the dialog from the script.
  dlg->m_script.m_nCurAct = dlg->m_script.m_aAction.GetActByButton(nButton);
  SetTitle(path);
  dlg->UpdateViewFromData(0);
  // The script is given: the folder trees are not needed.
  if (m_wndLeftBar.GetSafeHwnd()) {
    if (m_wndLeftBar.IsFloating())
      m_wndLeftBar.DestroyWindow();
    else
      ShowControlBar(&m_wndLeftBar, FALSE, FALSE);
  }
  RecalcLayout();
}

// Puts a file under this frame's control: DestroyWindow deletes a recorded copy if the dialog
// still has it open. Give it only files this process made. Recording the same copy again replaces
// its run path; an empty name is ignored.
void CFrameParam::RecordEditCopy(CString copy, CString runPath) {
  if (!copy.IsEmpty()) EditCopies().SetAt(copy, runPath);
}

// Returns 1 and fills runPath for a recorded copy. For another path it returns 0 and leaves
// runPath as it was.
int CFrameParam::GetEditCopyRunPath(CString copy, CString& runPath) {
  if (copy.IsEmpty()) return 0;
  return EditCopies().Lookup(copy, runPath) ? 1 : 0;
}

// Sets the caption, for example the product title followed by " - [C:\a.qnf]", and also the active
// tree's current file. An empty path resets both, so this is more than a change of text.
void CFrameParam::SetTitle(CString path) {
  CString caption = GetProductTitle();
  if (!path.IsEmpty()) caption += L" - [" + path + L"]";
  SetWindowText(caption);
  if (CViewDirTree* tree = GetViewLeft()) tree->m_sCurFile = path;
}

// Takes a script that is already in memory; path is not read here, it goes to the dialog and the
// caption.
void CFrameParam::SetEditScript(JScript& script, CString path, int bEditGraphic) {
  CDlgScriptParam* dlg = GetDialog();
  if (!dlg) return;
  dlg->SetEditScript(script, path, bEditGraphic);
  SetTitle(path);
}

void CFrameParam::LoadFile(CString path) {
  CDlgScriptParam* dlg = GetDialog();
  // Tested before anything is changed, so an empty or missing path leaves the present script in
  // place.
  if (!dlg || !dlg->GetSafeHwnd() || path.IsEmpty() || !CStringOpr::FindFile(path)) return;
  dlg->m_sFilePath = path;
  dlg->m_script.ReadFile(path);
  dlg->m_script.m_sFilePath = path;
  SetTitle(path);
  dlg->UpdateViewFromData(0);
}

void CFrameParam::RunScript() {
  CDlgScriptParam* dlg = GetDialog();
  if (dlg && dlg->GetSafeHwnd()) dlg->OnRunScript(0, 1);
}

// The tree under the active label. NULL if there is no slider window, the active index is out of
// range or the view there is of another class, so callers must test it.
CViewDirTree* CFrameParam::GetViewLeft() const {
  if (!m_pSliderView || !m_pSliderView->GetSafeHwnd()) return NULL;
  const int active = m_pSliderView->GetActiveView();
  if (active < 0 || active >= m_pSliderView->GetViewCount()) return NULL;
  return DYNAMIC_DOWNCAST(CViewDirTree, m_pSliderView->GetView(active));
}

void CFrameParam::OpenScriptStore() { CDlgScriptStore::OpenDlgNoModal(this); }

CDocument* CFrameParam::GetActiveDocument() {
  CView* view = GetActiveView();
  return view ? view->GetDocument() : NULL;
}

CFrameWnd* CFrameParam::GetActiveFrame() { return CFrameWnd::GetActiveFrame(); }

void CFrameParam::ActivateFrame(int nCmdShow) {
  // -1 is MFC's value for "as suits the present state": a hidden frame is shown, a minimised one
  // restored, and one that is open, maximised included, keeps its size. A minimised window still
  // counts as visible, hence the separate IsIconic test.
  if (nCmdShow == -1) {
    if (!IsWindowVisible())
      ShowWindow(SW_SHOWNORMAL);
    else if (IsIconic())
      ShowWindow(SW_RESTORE);
    BringWindowToTop();
    return;
  }
  ShowWindow(nCmdShow);
  BringWindowToTop();
}

BOOL CFrameParam::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->message == WM_KEYDOWN) {
    CDlgScriptParam* dlg = GetDialog();
    const WPARAM key = pMsg->wParam;
    // A key for the embedded dialog or one of its controls was run by the
    // dialog on its way up: a second run would hand the script over twice,
    // the second copy answering the first one's prompts.
    const HWND own = dlg ? dlg->GetSafeHwnd() : NULL;
    // True when the key was pressed inside the dialog and the dialog is not marked as a
    // sub-dialog; with m_bSubDialog set the frame runs the key itself. F4 is covered as well, or
    // two editor windows would open.
    const BOOL dialogRan = own && !dlg->m_bSubDialog && (pMsg->hwnd == own || ::IsChild(own, pMsg->hwnd));
    if (dialogRan && (key == VK_F4 || key == VK_F5 || key == VK_F7 || key == VK_F8)) {
      // passed on below
    } else if (dlg && dlg->GetSafeHwnd() && (key == VK_F5 || key == VK_F7 || key == VK_F8)) {
      // In the stand-alone program only the active frame runs its script.
      const BOOL here = wcscmp(AfxGetAppName(), L"Ostrevin") != 0 || GetTopLevelParent() == CWnd::GetActiveWindow();
      if (here) {
        // The arguments of OnRunScript by key: F5 gives 1,1, F7 gives 1,0 and F8 gives 0,1, the
        // last being what RunScript does too. The message is not swallowed here and goes on to the
        // panes and the base class.
        if (key == VK_F5)
          dlg->OnRunScript(1, 1);
        else if (key == VK_F7)
          dlg->OnRunScript(1, 0);
        else
          dlg->OnRunScript(0, 1);
      }
    } else if (key == VK_F4) {
      EditScriptByFrameScript();
    }
  }
  if (CPaneKeys::KeysAmongPanes(this, pMsg)) return TRUE;
  return CFrameWnd::PreTranslateMessage(pMsg);
}

// --- handing a run to the CAD program ---------------------------------------------------------

int CFrameParam::RunScriptOutExeMethods(CRunJScriptOut& out) {
  // An action of another kind is not handed over, and 0 tells OnRunScript to leave the frame as it
  // is.
  if (out.GetAction(-1).m_nKind != 0) return 0;
  CString path = out.m_sFilePath;
  // m_sScriptPath stands in only for an empty m_sFilePath. If the path chosen is not an existing
  // file, the script is written to a temporary run file below and that path is sent.
  if (path.IsEmpty()) path = out.m_sScriptPath;
  if (path.IsEmpty() || !CStringOpr::FindFile(path)) {
    // The CAD program reads the file after the command is queued, so a run
    // file stays; earlier ones go once they are ten minutes old.
    const CString folder = TempFolder();
    CStringArray files;
    CStringOpr::getFilesInFolder(folder, files, 0, CString());
    const time_t now = time(NULL);
    for (INT_PTR i = 0; i < files.GetSize(); i++) {
      const CString name = CPath(files[i]).GetFileName();
      if (!IsRunFileName(name)) continue;
      struct stat st;
      // A file whose age cannot be read is left alone.
      if (stat(ZkNativePath(files[i].GetString()).c_str(), &st) != 0) continue;
      // Strictly older than the limit: at 600 seconds a file stays, at 601 it goes.
      if (now - st.st_mtime > kRunFileAge) DeleteFileW(files[i]);
    }
    path = CStringOpr::GetTempFilePath(kRunName, 1);
    if (path.IsEmpty()) return 0;
    JScript copy(out);
    copy.SaveFile(path, 0);
  }
  // A quote would end the path and type further commands into the host.
  if (path.Find(L'"') >= 0) {
    CString text;
    text.Format(L"路径中含有双引号，无法发送到AutoCAD：\n%s", path.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return 0;
  }
  CString command;
  // AutoCAD's command line treats a space like Enter. The quotes hold a path with spaces together,
  // and the closing space submits the last answer.
  command.Format(L"QN_RUN \"%s\" \" \" ", path.GetString());
  return CWndOpr::RunCommandAutoCADApp(command);
}

// --- hooks ------------------------------------------------------------------------------------

int CFrameParam::OnRunScript(CRunJScriptOut& out) {
  // Handed to the CAD program, the drawing is placed there: this frame gets
  // out of its way.
  if (RunScriptOutExeMethods(out) && GetSafeHwnd()) ShowWindow(SW_MINIMIZE);
  // 1 is returned whether or not the run was handed over; the hand-over decides only whether the
  // frame is minimised.
  return 1;
}

// Opens the dialog's script file in a separate editor frame, for F4 and the edit command alike.
// The file's folder is passed as the editor's starting folder before the file itself is set.
void CFrameParam::EditScriptByFrameScript() {
  CDlgScriptParam* dlg = GetDialog();
  if (!dlg || !dlg->GetSafeHwnd()) return;
  CFrameScript* editor = CFrameScript::OpenNewFrame(NULL);
  if (!editor) return;
  CString dir;
  CStringOpr::getPath(dlg->m_sFilePath, dir);
  editor->m_sInitDir = dir;
  editor->SetFilePath(dlg->m_sFilePath);
}

// Called as the last step of OnDestroy, after the window place has been saved.
void CFrameParam::OnCloseFrame() {}

// OnCreate makes the window for the object returned here and puts it in the tab view. NULL is
// accepted and means no preview.
CViewDrawBase* CFrameParam::GetNewViewDrawBase() { return new CViewDraw; }

void CFrameParam::AdditionalScript() {}

void CFrameParam::OnImportPreview() {}

// 0 keeps the import command greyed; OnUpdateScriptparamImgim asks each time the button's state is
// refreshed.
int CFrameParam::EnableImportPreview() { return 0; }

// --- commands ---------------------------------------------------------------------------------

void CFrameParam::OnScriptparamOpen() {
  CFileDialog dlg(TRUE, L"qnf", L"*.qnf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Quennit Ostrevin 文件(*.qnf)|*.qnf||",
                  this);
  if (dlg.DoModal() == IDOK) LoadFile(dlg.GetPathName());
}

void CFrameParam::OnScriptparamExplorer() {
  CDlgScriptParam* dlg = GetDialog();
  // A loaded script that still exists is shown selected in its folder; otherwise the active tree
  // opens its own folder.
  if (dlg && !dlg->m_sFilePath.IsEmpty() && CStringOpr::FindFile(dlg->m_sFilePath)) {
    CStringOpr::OpenDirSelectFile(dlg->m_sFilePath, 1);
    return;
  }
  if (CViewDirTree* tree = GetViewLeft()) tree->OnDirShellopen();
}

void CFrameParam::OnScriptparamReflash() {
  if (CViewDirTree* tree = GetViewLeft()) tree->OnDirReflash();
}

void CFrameParam::OnScriptparamProp() { EditScriptByFrameScript(); }

void CFrameParam::ToggleBar(CControlBar* pBar) {
  if (!pBar->GetSafeHwnd()) return;
  // Taken from the given bar and then applied to its neighbours, so bars that differed before end
  // up alike.
  const BOOL show = !pBar->IsVisible();
  // The other bars of the same dock bar go with it.
  CWnd* dock = pBar->GetParent();
  // True for the four dock bars at the frame's sides. A floating bar's parent has an id outside
  // this range, so that bar is switched alone.
  if (dock && dock->GetDlgCtrlID() >= AFX_IDW_DOCKBAR_TOP && dock->GetDlgCtrlID() <= AFX_IDW_DOCKBAR_BOTTOM) {
    for (CWnd* child = dock->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
      if (CControlBar* bar = DYNAMIC_DOWNCAST(CControlBar, child)) ShowControlBar(bar, show, FALSE);
  } else {
    ShowControlBar(pBar, show, FALSE);
  }
  RecalcLayout();
}

void CFrameParam::OnScriptparamTree() { ToggleBar(&m_wndLeftBar); }
void CFrameParam::OnUpdateScriptparamTree(CCmdUI* pCmdUI) {
  // Read from the bar itself, so the tick stays right when the bar is closed by its own button and
  // not by this command.
  pCmdUI->SetCheck(m_wndLeftBar.GetSafeHwnd() && m_wndLeftBar.IsVisible());
}
void CFrameParam::OnScriptparamPreview() { ToggleBar(&m_wndRightBar); }
void CFrameParam::OnUpdateScriptparamPreview(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_wndRightBar.GetSafeHwnd() && m_wndRightBar.IsVisible());
}

void CFrameParam::OnScriptWeb() { OpenScriptStore(); }
// Disabled until the script store exists.
void CFrameParam::OnUpdateScriptWeb(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CFrameParam::OnScriptparamHelp() {
  const CString help = STDGlobeInfo()->GetHelpFile(2);
  if (CStringOpr::FindFile(help)) {
    ShellExecuteW(GetSafeHwnd(), L"open", help, NULL, NULL, SW_SHOW);
    return;
  }
  CString text;
  text.Format(L"找不到帮助文件：%s", help.GetString());
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

BOOL CFrameParam::OnHelpInfo(HELPINFO* pHelpInfo) {
  OnScriptparamHelp();
  return CFrameWnd::OnHelpInfo(pHelpInfo);
}

void CFrameParam::OnScriptparamImgim() { OnImportPreview(); }
void CFrameParam::OnUpdateScriptparamImgim(CCmdUI* pCmdUI) { pCmdUI->Enable(EnableImportPreview() != 0); }
void CFrameParam::OnScriptparamImgex() {}

void CFrameParam::OnSize(UINT nType, int cx, int cy) {
  CWndOpr::AcMinimizedDialog(this, nType);
  // Skipped when minimised, so the bars and panes are not laid out for an empty client area.
  if (nType != SIZE_MINIMIZED) CFrameWnd::OnSize(nType, cx, cy);
}

// No smaller than its bars side by side and one above the other, with the
// parameter pane tall enough for its dialog's whole layout (its view says
// so): the window manager's drag never cuts 存, 自动, 预览(F5) or Quennit.
// The preview between the side panes may close up entirely, so the frame
// fits a small screen at twice the scale.
void CFrameParam::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CFrameWnd::OnGetMinMaxInfo(lpMMI);
  // Windows asks for the limits before OnCreate has made the bars, when there is nothing to
  // measure yet.
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  ZkFrameLeastSize(this, CSize(0, 0), lpMMI);
}

// --- closing ----------------------------------------------------------------------------------

// Inside the CAD program the frame keeps the keyboard while it is in use,
// as the suite's modeless windows there do.
LRESULT CFrameParam::OnAcadKeepFocus(WPARAM, LPARAM) { return 1; }

BOOL CFrameParam::DestroyWindow() {
  CDlgScriptParam* dlg = GetDialog();
  // Only an edit copy this process made goes.
  CString runPath;
  // Done before the base call, because the dialog that holds the path is deleted when its view is
  // destroyed.
  if (dlg && GetEditCopyRunPath(dlg->m_sFilePath, runPath)) {
    DeleteFileW(dlg->m_sFilePath);
    EditCopies().RemoveKey(dlg->m_sFilePath);
  }
  // The bars must still exist to be recorded, so their state is saved before the base call
  // destroys the window. OnCreate reads it back.
  if (GetSafeHwnd()) {
    CSizingControlBar::GlobalSaveState(this, kSection, SettFile());
    CWndOpr::SaveBarState(this, kBarState, SettFile());
  }
  return CFrameWnd::DestroyWindow();
}

void CFrameParam::OnDestroy() {
  // During WM_DESTROY the child windows still exist, so the slider's state and the frame's place
  // can still be read here.
  SaveSliderState();
  CWndOpr::SaveWindowPlace(this, kSection, SettFile());
  CFrameWnd::OnDestroy();
  OnCloseFrame();
}
