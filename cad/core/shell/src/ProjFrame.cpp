// The project panel's frame: its bars, its tabs and their commands.
#include "ProjFrame.h"

#include <acdocman.h>
#include <wndzk.h>
#include <zkframeleast.h>
#include <zkwin.h>

#include <algorithm>
#include <map>
#include <vector>

#include "AcOpr.h"
#include "CADCmdButton.h"
#include "CFileDropListCtrl.h"
#include "DataFile.h"
#include "JButtonParam.h"
#include "Path.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "RunJImage.h"
#include "STDFunctionTable.h"
#include "STDGlobeInfo.h"
#include "SelectDialog.h"
#include "StringOpr.h"
#include "TableGlobeInfo.h"
#include "ViewAcCmdTree.h"
#include "ViewDirTree.h"
#include "WndOpr.h"
#include "WndSliderView.h"
#include "ToolBarArt.h"

namespace {

// The settings section for the tab keys. OnCreate and SetCmdView read from it and SaveSliderState
// writes to it, so a new name here would leave the stored tabs unread.
const wchar_t* const kSection = L"ProjFrame";
const wchar_t* const kCaption = L"Zarnek软件";
// Handlers are registered under these two names at the end of OnCreate. The folder trees hold only
// the name kOpenFunction in m_arrFunctions, so the name given to the tree and the one registered
// must stay the same.
const wchar_t* const kOpenFunction = L"FRAME_OPEN_PROJECT_FILE";
const wchar_t* const kCmdFunction = L"FRAME_PROJECT_ACCMD";
const wchar_t* const kBarsState = L"Zarnek.ProjBarsState";
// Given to the tree of each new folder tab through SetFileExt, in lower case with the leading dot.
const wchar_t* const kFileTypes[] = {L".qnf", L".doc", L".docx", L".txt", L".xlsx", L".xls", L".mni", L".dwg"};
const DWORD kBarStyle =
    WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;

ZkMenuItem Item(const wchar_t* text, UINT id) { return ZkMenuItem{text, id, 0, {}}; }
ZkMenuItem Separator() { return ZkMenuItem{L"", 0, MF_SEPARATOR, {}}; }

// Built as a static object, so the menu and the two tool bars are registered under their ids
// before a frame asks for them with LoadMenu and LoadToolBar in OnCreate. An id used there must be
// registered here.
struct FrameResources {
  FrameResources() {
    HINSTANCE self = PravikInstance();
    ZkMenuTemplate menu;
    menu.nID = CProjFrame::IDR_MENU;
    ZkMenuItem folders{L"目录(&F)", 0, MF_POPUP, {}};
    folders.sub = {Item(L"选择(&O)", CProjFrame::CMD_SELECT), Separator(), Item(L"新开(&N)", CProjFrame::CMD_NEWTAB),
                   Item(L"定位(&S)", CProjFrame::CMD_LOCATE), Item(L"删除(&C)", CProjFrame::CMD_REMOVE), Separator(),
                   Item(L"刷新(&R)", CProjFrame::CMD_REFRESH), Item(L"浏览目录(&L)", CProjFrame::CMD_EXPLORE),
                   Separator(), Item(L"关闭(&X)", CProjFrame::CMD_CLOSE)};
    ZkMenuItem files{L"文件(&D)", 0, MF_POPUP, {}};
    files.sub = {Item(L"打开文件(&O)", CProjFrame::CMD_OPENFILE), Item(L"插入图表(&I)", CProjFrame::CMD_INSERTFILE),
                 Item(L"查看文件(&V)", CProjFrame::CMD_VIEWFILE), Separator(),
                 Item(L"导出DWG(&P)", CProjFrame::CMD_SAVEDWG), Item(L"识别表格(&T)", CProjFrame::CMD_TABLE),
                 Separator(), Item(L"插入模式(&R)", CProjFrame::CMD_INSERTMODE),
                 Item(L"速查模式(&K)", CProjFrame::CMD_QUICKLOOK)};
    ZkMenuItem help{L"帮助(&H)", 0, MF_POPUP, {}};
    // The part after \t is just text shown at the right of the menu item; it binds no key by
    // itself.
    help.sub = {Item(L"初始设置(&O)", CProjFrame::CMD_OPTIONS), Item(L"界面设置(&C)", CProjFrame::CMD_WINCFG),
                Separator(), Item(L"帮助(&H)\tCtrl+F1", CProjFrame::CMD_HELP), Item(L"关于(&A)", CProjFrame::CMD_ABOUT)};
    menu.items = {folders, files, help};
    AfxRegisterMenu(self, menu);

    ZkToolBarTemplate folderBar;
    folderBar.nID = CProjFrame::IDR_FOLDERBAR;
    folderBar.ids = {CProjFrame::CMD_SELECT, CProjFrame::CMD_NEWTAB, CProjFrame::CMD_LOCATE, CProjFrame::CMD_REMOVE,
                     ID_SEPARATOR, CProjFrame::CMD_REFRESH, CProjFrame::CMD_EXPLORE};
    ZkToolBarArt(self, folderBar, "ProjFrame.folder");
    AfxRegisterToolBar(self, folderBar);
    ZkToolBarTemplate fileBar;
    fileBar.nID = CProjFrame::IDR_FILEBAR;
    fileBar.ids = {CProjFrame::CMD_INSERTFILE, CProjFrame::CMD_VIEWFILE, CProjFrame::CMD_INSERTMODE, ID_SEPARATOR,
                   CProjFrame::CMD_QUICKLOOK, ID_SEPARATOR, CProjFrame::CMD_SAVEDWG, CProjFrame::CMD_TABLE};
    ZkToolBarArt(self, fileBar, "ProjFrame.file");
    AfxRegisterToolBar(self, fileBar);
  }
};
const FrameResources g_frameResources;

CString SettFile() { return PravikGlobeInfo()->GetSettFile(); }

// A path naming an existing file (not a folder).
int IsExistingFile(const CString& path) {
  // An empty path is what a tree without a current file gives, so it is turned away before the
  // disk is asked.
  if (path.IsEmpty()) return 0;
  const DWORD a = GetFileAttributesW(path);
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return CStringOpr::IsFile(path, CString());
}

// The extension in lower case with its dot, or empty if there is none. A dot before the last
// separator belongs to a folder name: in "D:\a.b\plan" the dot is at 4 and the separator at 6, so
// the result is empty, while "D:\a\Plan.DWG" gives ".dwg".
CString LowerExt(const CString& path) {
  const int dot = path.ReverseFind(L'.');
  const int sep = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  if (dot < 0 || dot < sep) return CString();
  CString ext = path.Mid(dot);
  ext.MakeLower();
  return ext;
}

int Ask(CWnd* wnd, const CString& text) { return wnd->MessageBox(text, kCaption, MB_YESNO) == IDYES; }

void OpenStoreLink(CViewDirTree*) { CRunJImage::OpenQnStore(); }

// Static handlers have no frame of their own and get it here from the global object. The result is
// NULL when there is no project frame, so callers must test it.
CProjFrame* ModuleFrame() { return DYNAMIC_DOWNCAST(CProjFrame, PravikGlobeInfo()->GetProjFrame()); }

}  // namespace

// The dialog in the dock bar hands this class to its document template as a runtime class, so the
// frame is created by MFC through its default constructor and not with new in this code.
IMPLEMENT_DYNCREATE(CProjFrame, CDFVFrameWnd)

BEGIN_MESSAGE_MAP(CProjFrame, CDFVFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_GETMINMAXINFO()
  ON_COMMAND(CProjFrame::CMD_SELECT, &CProjFrame::OnSelect)
  ON_COMMAND(CProjFrame::CMD_NEWTAB, &CProjFrame::OnNewTab)
  ON_COMMAND(CProjFrame::CMD_LOCATE, &CProjFrame::OnLocate)
  ON_COMMAND(CProjFrame::CMD_REMOVE, &CProjFrame::OnRemove)
  ON_COMMAND(CProjFrame::CMD_REFRESH, &CProjFrame::OnRefresh)
  ON_COMMAND(CProjFrame::CMD_EXPLORE, &CProjFrame::OnExplore)
  ON_COMMAND(CProjFrame::CMD_CLOSE, &CProjFrame::OnCloseBar)
  ON_COMMAND(CProjFrame::CMD_OPENFILE, &CProjFrame::OnOpenFile)
  ON_COMMAND(CProjFrame::CMD_VIEWFILE, &CProjFrame::OnViewFile)
  ON_COMMAND(CProjFrame::CMD_INSERTFILE, &CProjFrame::OnInsertFile)
  ON_COMMAND(CProjFrame::CMD_SAVEDWG, &CProjFrame::OnSaveDwg)
  ON_COMMAND(CProjFrame::CMD_TABLE, &CProjFrame::OnTable)
  ON_COMMAND(CProjFrame::CMD_INSERTMODE, &CProjFrame::OnInsertMode)
  ON_COMMAND(CProjFrame::CMD_QUICKLOOK, &CProjFrame::OnQuickLook)
  ON_COMMAND(CProjFrame::CMD_OPTIONS, &CProjFrame::OnOptions)
  ON_COMMAND(CProjFrame::CMD_WINCFG, &CProjFrame::OnWincfg)
  ON_COMMAND(CProjFrame::CMD_HELP, &CProjFrame::OnHelpContent)
  ON_COMMAND(CProjFrame::CMD_ABOUT, &CProjFrame::OnAbout)
  ON_MESSAGE(WM_HELP, &CProjFrame::OnHelpMsg)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_NEWTAB, &CProjFrame::OnUpdateFolderTab)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_LOCATE, &CProjFrame::OnUpdateFolderTab)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_REMOVE, &CProjFrame::OnUpdateFolderTab)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_SAVEDWG, &CProjFrame::OnUpdateFolderTab)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_OPENFILE, &CProjFrame::OnUpdateFile)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_VIEWFILE, &CProjFrame::OnUpdateFile)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_INSERTFILE, &CProjFrame::OnUpdateInsertFile)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_INSERTMODE, &CProjFrame::OnUpdateInsertMode)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_QUICKLOOK, &CProjFrame::OnUpdateQuickLook)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_SELECT, &CProjFrame::OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_REFRESH, &CProjFrame::OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_EXPLORE, &CProjFrame::OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_CLOSE, &CProjFrame::OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_TABLE, &CProjFrame::OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_OPTIONS, &CProjFrame::OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_WINCFG, &CProjFrame::OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_HELP, &CProjFrame::OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(CProjFrame::CMD_ABOUT, &CProjFrame::OnUpdateAlways)
END_MESSAGE_MAP()

CProjFrame::CProjFrame() : m_pSlider(NULL), m_bQuickLook(0), m_bInsertMode(0) {}

// The slider is not deleted here: OnDestroy has already destroyed its window and cleared the
// pointer.
CProjFrame::~CProjFrame() {}

// MFC calls this while the frame handles its creation, so m_pSlider is set before OnCreate starts
// to add tabs. If the slider cannot be made the pointer stays NULL and the frame still opens,
// which is why the other methods test it. The 100 by 100 rectangle is temporary: CProjView::OnSize
// moves the slider over the hidden view's place.
BOOL CProjFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  CWndSliderView* slider = new CWndSliderView;
  // A view that fails to be made deletes itself.
  if (slider->Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 100, 100), this, CMD_SLIDER, pContext))
    m_pSlider = slider;
  return CDFVFrameWnd::OnCreateClient(lpcs, pContext);
}

// Builds the panel in a fixed order: base frame, bars, tabs, saved bar layout, named functions.
// Returning -1 makes the creation of the window fail; a missing slider does not, it just leaves
// out the tabs.
int CProjFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CDFVFrameWnd::OnCreate(lpcs) == -1) return -1;
  const CRect none(0, 0, 0, 0);
  if (!m_wndMenuBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle, none, CMD_MENUBAR)) return -1;
  m_wndMenuBar.LoadMenu(IDR_MENU);
  if (!m_wndFolderBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle, none, CMD_FOLDERBAR) ||
      !m_wndFolderBar.LoadToolBar(IDR_FOLDERBAR))
    return -1;
  if (!m_wndFileBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle, none, CMD_FILEBAR) ||
      !m_wndFileBar.LoadToolBar(IDR_FILEBAR))
    return -1;
  m_wndMenuBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndFolderBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndFileBar.EnableDocking(CBRS_ALIGN_ANY);
  // The frame must allow docking before the first DockControlBar, since this call makes the dock
  // sites the bars are put into.
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndMenuBar);
  DockControlBar(&m_wndFolderBar);
  DockControlBar(&m_wndFileBar);

  if (m_pSlider) {
    // The command tab is made before the folder tabs, and CmdSlider looks for it at index 0 and
    // nowhere else.
    SetCmdView();
    m_pSlider->m_nTipMode = 2;
    CDataFile sett(SettFile());
    // The two numbers count different things: count is the number of folder tabs, while open is an
    // index among all tabs, the command tab included. With the command tab and 3 folder tabs,
    // count is 3 and open may be 0 to 3.
    const int count = sett.GetData(kSection, L"LEFTVIEW_COUNT", 0);
    const int open = sett.GetData(kSection, L"LEFTVIEW_CurView", 0);
    // A damaged count cannot make thousands of tabs.
    for (int n = 0; n < count && n < 256; n++) {
      CString prefix;
      prefix.Format(L"LEFTVIEWSTATE_%d_", n);
      const CString title = sett.GetData(kSection, prefix + L"sTitle", CString());
      const CString start = sett.GetData(kSection, prefix + L"sStartPath", CString());
      const CString current = sett.GetData(kSection, prefix + L"sCurFile", CString());
      // A tab made with create set to 1 becomes the active one, so GetViewLeft below returns the
      // tree of this very tab.
      const int index = SetLeftView(title, start, 1);
      if (index >= 0 && !current.IsEmpty())
        if (CViewDirTree* tree = GetViewLeft()) {
          tree->m_wndTree.PopulateTree(current);
          // Set after the tree is expanded, so the stored path is what remains as the current file
          // whatever PopulateTree did with it.
          tree->m_sCurFile = current;
        }
    }
    // Taken on a first start, and also after the user has removed the last folder tab, since
    // SaveSliderState then stores a count of 0. The three standard folders come back in both
    // cases.
    if (count <= 0) {
      CSTDGlobeInfo* base = STDGlobeInfo();
      SetLeftView(L"网络", base->GetDownload(), 1);
      SetLeftView(L"用户", base->GetLScripPath(), 1);
      SetLeftView(L"例子", base->GetSampPath(), 1);
      m_pSlider->RecalcLayout();
    }
    // Done after the loop because each SetLeftView activates its own tab. The range test covers a
    // stored index that no longer fits, for example when a tab could not be made.
    if (open >= 0 && open < m_pSlider->GetViewCount()) m_pSlider->SetActiveView(open, FALSE);
    m_pSlider->RecalcLayout();
  }
  // The saved layout is applied to bars that already exist and are docked, so it has to follow the
  // DockControlBar calls; RecalcLayout then arranges the frame by it.
  CWndOpr::LoadBarState(this, kBarsState, SettFile());
  RecalcLayout();
  CSTDGlobeInfo* base = STDGlobeInfo();
  base->AddFunction(kOpenFunction, &CProjFrame::OnFrameOpenProjectFile, 1);
  base->AddFunction(kCmdFunction, &CProjFrame::OnFrameProjectAcCmd, 1);
  return 0;
}

// The tabs and bars are saved while their windows still exist, as SaveSliderState skips a tree
// without a window. With no slider nothing is written, so the stored tabs survive a panel that
// failed to build. The pointer is cleared before the base class goes on, so later calls such as
// CProjView::OnSize find NULL.
void CProjFrame::OnDestroy() {
  if (m_pSlider && m_pSlider->GetSafeHwnd()) {
    SaveSliderState();
    CWndOpr::SaveBarState(this, kBarsState, SettFile());
    m_pSlider->DestroyWindow();
  }
  m_pSlider = NULL;
  CDFVFrameWnd::OnDestroy();
}

// No lower than its bars above the slider's least height: shrinking takes
// only the slider's room beyond that, so neither a tool row nor a section
// button of the slider is ever cut.
void CProjFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CDFVFrameWnd::OnGetMinMaxInfo(lpMMI);
  // The dialog around the frame sends this message to learn the least size, and scrolls the frame
  // when it has less room, so the result also governs the dock bar's layout.
  if (m_pSlider && m_pSlider->GetSafeHwnd()) ZkLeastAround(m_hWnd, m_pSlider->m_hWnd, lpMMI);
}

// The slider inside the command tab, or NULL if the first tab is not the command tab. The count is
// tested before GetButton(0), so an empty slider is never asked for a button.
CWndSliderView* CProjFrame::CmdSlider() {
  if (!m_pSlider || m_pSlider->GetViewCount() == 0 || m_pSlider->GetButton(0)->m_nTag != 1) return NULL;
  return DYNAMIC_DOWNCAST(CWndSliderView, m_pSlider->GetView(0));
}

// Adds the command tab, which holds a second slider with one command tree for each bar name.
// Returns the tab's index, or -1 if it could not be made. It does not look for an existing command
// tab, so a rebuild calls DelCmdView first.
int CProjFrame::SetCmdView() {
  if (!m_pSlider) return -1;
  const int index = m_pSlider->CreateView(L"Zarnek软件", CWndSliderView::isA(), NULL, WS_CHILD | WS_VISIBLE, 0);
  if (index < 0) return -1;
  // The tag tells the kinds of tab apart: 1 for the command tab, 0 for a folder tab. GetViewLeft,
  // GetViewCmd, CmdSlider and SaveSliderState all go by it.
  m_pSlider->GetButton(index)->m_nTag = 1;
  CWndSliderView* nested = DYNAMIC_DOWNCAST(CWndSliderView, m_pSlider->GetView(index));
  if (!nested) return index;
  CJToolBarParam all;
  CJToolBarParam::LoadToolbar(all);
  // The groups of each bar name, names in the order they first appear (one
  // pass: asking the set for each name copies it whole every time).
  std::vector<CString> names;
  // The map finds a name's groups but would sort the names, so their order is kept in the vector
  // beside it. Groups with bar names B, A, B give names {B, A}, with members 0 and 2 for B and 1
  // for A.
  std::map<CString, std::vector<INT_PTR>> members;
  for (INT_PTR i = 0; i < all.GetSize(); i++) {
    std::vector<INT_PTR>& list = members[all[i].m_sBarName];
    if (list.empty()) names.push_back(all[i].m_sBarName);
    list.push_back(i);
  }
  // The command trees' pictures are the module's.
  const HINSTANCE old = AfxGetResourceHandle();
  AfxSetResourceHandle(PravikInstance());
  for (const CString& name : names) {
    const int tab = nested->CreateView(name, RUNTIME_CLASS(CViewAcCmdTree), NULL, WS_CHILD | WS_VISIBLE);
    // A tree that cannot be made is passed over and the other names still get theirs.
    if (tab < 0) continue;
    nested->GetButton(tab)->ModifyButtonStyle(SBS_GRADIENT, 0);
    if (CViewAcCmdTree* view = DYNAMIC_DOWNCAST(CViewAcCmdTree, nested->GetView(tab))) {
      view->m_tbParam.RemoveAll();
      for (INT_PTR i : members[name]) view->m_tbParam.Add(all[i]);
      // Sent once m_tbParam is filled, because the message makes the view run its OnInitialUpdate,
      // and by then it must have its groups.
      view->SendMessage(WM_INITIALUPDATE, 0, 0);
    }
  }
  // The resource handle is shared by the code that runs after this, so it must be put back. A
  // return added inside the loop would leave the module's handle in force.
  AfxSetResourceHandle(old);
  CDataFile sett(SettFile());
  // The inner tab as last stored by SaveSliderState. This also applies when the commands are
  // rebuilt while the panel is open, since DelCmdView stores nothing.
  const int open = sett.GetData(kSection, L"AcCmdVIEW_CurView", 0);
  if (open >= 0 && open < nested->GetViewCount()) nested->SetActiveView(open, FALSE);
  nested->RecalcLayout();
  return index;
}

// The CmdSlider test makes sure that view 0 is the command tab; without it a folder tab could be
// removed instead.
void CProjFrame::DelCmdView() {
  if (!CmdSlider()) return;
  m_pSlider->RemoveView(0);
  m_pSlider->RecalcLayout();
}

// With create set, adds a folder tab and makes it active; with 0, gives the active tab a new title
// and root. Both ways then fill the active tree from root. Returns the tab's index, or -1 if there
// is no slider or no such tab. The layout is left to the caller, so that several tabs can be added
// before one RecalcLayout.
int CProjFrame::SetLeftView(CString title, CString root, int create) {
  if (!m_pSlider) return -1;
  int index;
  if (create) {
    index = m_pSlider->CreateView(title, CViewDirTree::isA(), NULL, WS_CHILD | WS_VISIBLE);
    if (index < 0) return -1;
    // The new tab is made active and tagged 0 before GetViewLeft is called below, which goes by
    // just these two things to find the tree to fill.
    m_pSlider->SetActiveView(index, FALSE);
    m_pSlider->GetButton(index)->m_nTag = 0;
    CViewDirTree* tree = DYNAMIC_DOWNCAST(CViewDirTree, m_pSlider->GetView(index));
    if (tree) {
      tree->m_arrFunctions.Add(kOpenFunction);
      // The file types, the full-name flag and the callback mask are set before the tree is filled
      // further down, so they are in force when the items are added.
      CStringArray types;
      for (const wchar_t* type : kFileTypes) types.Add(type);
      tree->SetFileExt(types);
      tree->m_wndTree.m_bFullName = 1;
      // Pictures are looked up when an item is shown, not for every file of
      // a large folder as it is filled.
      tree->m_wndTree.SetCallbackMask(ZK_SHELLTREE_CB_IMAGE | ZK_SHELLTREE_CB_SELIMAGE);
      tree->m_pOwnerFrame = this;
    }
  } else {
    index = m_pSlider->GetActiveView();
    if (index < 0 || index >= m_pSlider->GetViewCount()) return -1;
    // The tag is not tested here, so a caller passing 0 must know that a folder tab is open;
    // OnLocate checks this first, or the command tab would get the title.
    m_pSlider->GetButton(index)->SetButtonTitle(title);
  }
  CViewDirTree* tree = GetViewLeft();
  if (tree && tree->m_wndTree.GetSafeHwnd()) {
    // Painting of the frame is held back while the old items go, so that emptying a large tree is
    // not drawn step by step.
    SetRedraw(FALSE);
    tree->m_wndTree.DeleteAllItems();
    SetRedraw(TRUE);
    CShellPidl pidl;
    if (!root.IsEmpty()) pidl = CShellPidl(root);
    // An empty root, or a path the shell cannot resolve, falls to the other branch, which shows
    // the desktop.
    if (!root.IsEmpty() && !pidl.IsEmpty()) {
      tree->m_wndTree.AddRootFolderContent(pidl, ZK_SHELLTREE_FILES | ZK_SHELLTREE_HIDDEN);
    } else {
      tree->m_wndTree.AddRootFolderContent(NULL, ZK_SHELLTREE_FILES | ZK_SHELLTREE_HIDDEN);
      tree->m_wndTree.PopulateTree(L"桌面\\");
    }
    // Kept as given even when the tree fell back to the desktop. A folder that is out of reach now
    // is therefore saved with its path and tried again the next time the panel is built.
    tree->m_sStartPath = root;
    tree->Invalidate();
  }
  m_pSlider->InvalidateButton(index);
  if (tree) {
    tree->m_pfnLinkHandler = OpenStoreLink;
    tree->SetVisitWebText(L"访问 QNSTORE Quennit商店");
  }
  return index;
}

// The folder tree of the active tab. NULL means that there is no slider, no tab is open, or the
// open one is the command tab; the commands use that answer to choose what to do.
CViewDirTree* CProjFrame::GetViewLeft() {
  if (!m_pSlider) return NULL;
  const int open = m_pSlider->GetActiveView();
  if (open < 0 || open >= m_pSlider->GetViewCount() || m_pSlider->GetButton(open)->m_nTag != 0) return NULL;
  return DYNAMIC_DOWNCAST(CViewDirTree, m_pSlider->GetView(open));
}

// Goes down two levels: the active tab must be the command tab, and the result is the active tree
// of the slider inside it.
CViewAcCmdTree* CProjFrame::GetViewCmd() {
  if (!m_pSlider) return NULL;
  const int open = m_pSlider->GetActiveView();
  if (open < 0 || open >= m_pSlider->GetViewCount() || m_pSlider->GetButton(open)->m_nTag != 1) return NULL;
  CWndSliderView* nested = DYNAMIC_DOWNCAST(CWndSliderView, m_pSlider->GetView(open));
  if (!nested) return NULL;
  const int tree = nested->GetActiveView();
  if (tree < 0 || tree >= nested->GetViewCount()) return NULL;
  return DYNAMIC_DOWNCAST(CViewAcCmdTree, nested->GetView(tree));
}

// Reads from the module's frame and not from this object. Empty when there is no frame or the
// command tab is open.
CString CProjFrame::GetCurFile() {
  CProjFrame* frame = ModuleFrame();
  CViewDirTree* tree = frame ? frame->GetViewLeft() : NULL;
  return tree ? tree->m_sCurFile : CString();
}

int CProjFrame::IsFolderTabOpen() { return GetViewLeft() != NULL; }

// Collects the keys of all tabs and writes them at once. OnCreate and SetCmdView read them back,
// so key names and numbering must match on both sides.
void CProjFrame::SaveSliderState() {
  if (!m_pSlider) return;
  // The keys in one rewrite of the file, as they were written one by one.
  std::vector<ZkProfileEntry> keys;
  auto put = [&](const CString& key, const CString& value) {
    keys.push_back({std::wstring((LPCTSTR)key), std::wstring((LPCTSTR)value), false});
  };
  auto number = [](int n) {
    CString text;
    text.Format(L"%d", n);
    return text;
  };
  put(L"LEFTVIEW_CurView", number(m_pSlider->GetActiveView()));
  // Counts the folder tabs written, not the slider's tabs, so the numbers have no gaps. With the
  // command tab first and then folders A and B, A is stored as 0, B as 1, and the count is 2.
  int n = 0;
  for (int i = 0; i < m_pSlider->GetViewCount(); i++) {
    CSliderButton* button = m_pSlider->GetButton(i);
    if (button->m_nTag == 1) {
      // GetParentWnd of a tab's button is used as the view that belongs to it, here the inner
      // slider and below the folder tree.
      if (CWndSliderView* nested = DYNAMIC_DOWNCAST(CWndSliderView, button->GetParentWnd()))
        put(L"AcCmdVIEW_CurView", number(nested->GetActiveView()));
      continue;
    }
    CViewDirTree* tree = DYNAMIC_DOWNCAST(CViewDirTree, button->GetParentWnd());
    if (!tree || !tree->GetSafeHwnd()) continue;
    CString prefix;
    prefix.Format(L"LEFTVIEWSTATE_%d_", n);
    put(prefix + L"sStartPath", tree->m_sStartPath);
    put(prefix + L"sCurFile", tree->m_sCurFile);
    put(prefix + L"sTitle", button->GetButtonTitle());
    n++;
  }
  // Written after the loop, when n is final. OnCreate reads numbers below this count, so keys left
  // from a time with more tabs are not looked at.
  put(L"LEFTVIEW_COUNT", number(n));
  ZkWriteProfileStrings(kSection, keys, SettFile());
}

// The last component of a path as a tab title. "D:\work\plans\" gives "plans". "D:\" is trimmed to
// "D:", whose name ends in a colon, so the path is returned as it came. An empty path gets a fixed
// title.
CString CProjFrame::FolderTitle(CString path) {
  if (path.IsEmpty()) return L"新建目录";
  CString trimmed = path;
  // Stops at one character, so a path made of separators alone keeps one; its name is then empty
  // and the whole path becomes the title.
  while (trimmed.GetLength() > 1 && (trimmed.Right(1) == L"\\" || trimmed.Right(1) == L"/"))
    trimmed.Delete(trimmed.GetLength() - 1);
  const int cut = std::max(trimmed.ReverseFind(L'\\'), trimmed.ReverseFind(L'/'));
  const CString name = cut >= 0 ? trimmed.Mid(cut + 1) : trimmed;
  // A drive or file-system root has no last component.
  if (name.IsEmpty() || name.Right(1) == L":") return path;
  return name;
}

// The folder meant by the selection: the selected item itself if it counts as a folder, else its
// parent. Returns FALSE without touching folder and title when no folder tab is open or nothing is
// selected; the callers then use the desktop.
BOOL CProjFrame::SelectedFolder(BOOL forLocate, CString& folder, CString& title) {
  CViewDirTree* tree = GetViewLeft();
  if (!tree) return FALSE;
  HTREEITEM item = tree->m_wndTree.GetSelectedItem();
  if (!item) return FALSE;
  // A path without readable attributes, such as a shell item that is not on disk, is taken as the
  // folder itself. A hidden system folder counts as itself for OnLocate alone; OnNewTab opens its
  // parent.
  const DWORD a = GetFileAttributesW(tree->m_sCurFile);
  const BOOL self = a == INVALID_FILE_ATTRIBUTES || a == FILE_ATTRIBUTE_DIRECTORY ||
                    a == (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY) ||
                    (forLocate && a == (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  if (!self) item = tree->m_wndTree.GetParentItem(item);
  // A file at the top level lies in the tab's root.
  folder = item ? tree->m_wndTree.GetItemIDList(item).GetPath() : tree->m_sStartPath;
  title = FolderTitle(folder);
  return TRUE;
}

void CProjFrame::OnSelect() {
  CDataFile sett(SettFile());
  const CString start = sett.GetData(L"SELECTDIALOG", L"FRAMEPROJOPEN", CString()) + L"\\";
  CSelectDialog dialog(TRUE, L"*.*", NULL, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, L"*.xxxxxx", this);
  // The dialog keeps just the pointer, so start must live until DoModal returns.
  dialog.m_ofn.lpstrInitialDir = start;
  if (dialog.DoModal() != IDOK) return;
  CSTDGlobeInfo* base = STDGlobeInfo();
  sett.SetData(L"SELECTDIALOG", L"FRAMEPROJOPEN", base->m_sSelectFolder);
  // The dialog leaves its choice in the global object. The loop works on a copy, so the list
  // cannot change under it while tabs are made.
  CStringArray chosen;
  chosen.Copy(base->m_arsSelectFile);
  for (INT_PTR i = 0; i < chosen.GetSize(); i++) {
    CString path = chosen[i];
    // A shortcut is replaced by its target before the title is formed, so the tab carries the
    // target's name and root.
    if (LowerExt(path) == L".lnk") path = CFileDropListCtrl::ExpandShortcut(path);
    SetLeftView(FolderTitle(path), path, 1);
  }
  if (m_pSlider) m_pSlider->RecalcLayout();
}

// Opens the selected folder in a tab of its own. The first test also guarantees that m_pSlider is
// set, which the RecalcLayout below relies on.
void CProjFrame::OnNewTab() {
  if (!IsFolderTabOpen()) return;
  CString folder, title;
  if (SelectedFolder(FALSE, folder, title))
    SetLeftView(title, folder, 1);
  else
    SetLeftView(L"桌面", CString(), 1);
  m_pSlider->RecalcLayout();
  SaveSliderState();
}

// Turns the open tab into one for the selected folder, or for the desktop if nothing is selected.
// Answering no leaves both the tab and the stored state as they were.
void CProjFrame::OnLocate() {
  if (!IsFolderTabOpen()) return;
  CString folder, title;
  if (SelectedFolder(TRUE, folder, title)) {
    if (!Ask(this, L"确定只显示本文件夹吗？")) return;
    SetLeftView(title, folder, 0);
  } else {
    if (!Ask(this, L"确定重置显示[桌面]吗？")) return;
    SetLeftView(L"桌面", CString(), 0);
  }
  SaveSliderState();
}

// The test admits folder tabs alone, so the command tab cannot be removed here and open is a valid
// index.
void CProjFrame::OnRemove() {
  if (!IsFolderTabOpen()) return;
  const int open = m_pSlider->GetActiveView();
  CString text;
  text.Format(L"确定移除 [%s] 标签吗？", (LPCWSTR)m_pSlider->GetButton(open)->GetButtonTitle());
  if (!Ask(this, text)) return;
  m_pSlider->RemoveView(open);
  m_pSlider->RecalcLayout();
  SaveSliderState();
}

// With the command tab open there is no folder to refresh, so a command is run instead; OnExplore
// likewise falls back to the menu folder.
void CProjFrame::OnRefresh() {
  if (CViewDirTree* tree = GetViewLeft())
    tree->OnDirReflash();
  else
    CAcOpr::ExecuteCommand(L"ZK_REBAR");
}

void CProjFrame::OnExplore() {
  if (CViewDirTree* tree = GetViewLeft())
    tree->OnDirShellopen();
  else
    CStringOpr::OpenDirSelectFile(STDGlobeInfo()->GetMenuPath(), 1);
}

void CProjFrame::OnCloseBar() { PravikGlobeInfo()->CreateProjDockBar(0); }

// Opens the current file of the folder tab; the menu passes 0 to open and 1 to view. Returns 0
// without trying if there is no current drawing document, no folder tab, or no existing file.
int CProjFrame::OpenProjectFile(int mode) {
  if (!acDocManager || !acDocManager->curDocument()) return 0;
  CViewDirTree* tree = GetViewLeft();
  if (!tree || !IsExistingFile(tree->m_sCurFile)) return 0;
  return CPravikGlobeInfo::OpenXFile(tree->m_sCurFile, mode);
}

// Returns 1 if a command was started for the file's type and 0 otherwise. OnFrameOpenProjectFile
// relies on the 0 to go on and open the file in the usual way.
int CProjFrame::InsertProjectFile() {
  CViewDirTree* tree = GetViewLeft();
  if (!tree) return 0;
  const CString path = tree->m_sCurFile;
  const CString ext = LowerExt(path);
  if (ext == L".xls" || ext == L".xlsx") {
    // The command text carries no path, so the path is put into the shared table object before the
    // command is started.
    TableGlobeInfo()->m_LinkExcel.sFilePath = path;
    CAcOpr::ExecuteCommand(L"MK_EXCEL_IMPORT");
    return 1;
  }
  if (ext == L".dwg") {
    CAcOpr::ExecuteCommand(L"ZK_DWGINS");
    return 1;
  }
  return 0;
}

void CProjFrame::OnOpenFile() { OpenProjectFile(0); }
void CProjFrame::OnViewFile() { OpenProjectFile(1); }
void CProjFrame::OnInsertFile() { InsertProjectFile(); }
void CProjFrame::OnSaveDwg() { CAcOpr::ExecuteCommand(L"ZK_SAVEDWG"); }
void CProjFrame::OnTable() { CAcOpr::ExecuteCommand(L"MK_EDIT"); }
// This mode and the quick look below last as long as the frame: the constructor starts them at 0
// and SaveSliderState does not store them. OnFrameOpenProjectFile reads both.
void CProjFrame::OnInsertMode() { m_bInsertMode = !m_bInsertMode; }
void CProjFrame::OnQuickLook() { m_bQuickLook = !m_bQuickLook; }
void CProjFrame::OnOptions() { CAcOpr::ExecuteCommand(L"ZK_OPTIONS"); }
void CProjFrame::OnWincfg() { PravikGlobeInfo()->OnMenuitemWincfg(); }
void CProjFrame::OnHelpContent() { PravikGlobeInfo()->OnMenuitemContent(); }
void CProjFrame::OnAbout() { PravikGlobeInfo()->OnMenuitemAbout(); }

LRESULT CProjFrame::OnHelpMsg(WPARAM, LPARAM) {
  OnHelpContent();
  return 1;
}

void CProjFrame::OnUpdateFolderTab(CCmdUI* pCmdUI) { pCmdUI->Enable(IsFolderTabOpen()); }

// Asks the disk at each update of the menu or bar, so the command goes grey when the file is
// deleted or a folder is selected.
void CProjFrame::OnUpdateFile(CCmdUI* pCmdUI) {
  CViewDirTree* tree = GetViewLeft();
  pCmdUI->Enable(tree && IsExistingFile(tree->m_sCurFile));
}

// Goes by the extension alone. The list must match the types handled in InsertProjectFile, or the
// command would be enabled and do nothing.
void CProjFrame::OnUpdateInsertFile(CCmdUI* pCmdUI) {
  CViewDirTree* tree = GetViewLeft();
  const CString ext = tree ? LowerExt(tree->m_sCurFile) : CString();
  pCmdUI->Enable(ext == L".xls" || ext == L".xlsx" || ext == L".dwg");
}

void CProjFrame::OnUpdateInsertMode(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bInsertMode ? 1 : 0);
}

void CProjFrame::OnUpdateQuickLook(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bQuickLook ? 1 : 0);
}

void CProjFrame::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// Called by name through the function table, so it finds the frame itself. It acts only when the
// tree has m_bSameItem set and the current file exists.
void CProjFrame::OnFrameOpenProjectFile() {
  CProjFrame* frame = ModuleFrame();
  if (!frame) return;
  CViewDirTree* tree = frame->GetViewLeft();
  if (!tree || !tree->m_bSameItem) return;
  const CString path = tree->m_sCurFile;
  if (!IsExistingFile(path)) return;
  // In insert mode a .dwg or Excel file is inserted and the work ends here. A .txt file makes
  // InsertProjectFile return 0 and is opened below, with mode 1 if quick look is on.
  if (frame->m_bInsertMode && frame->InsertProjectFile()) return;
  CPravikGlobeInfo::OpenXFile(path, frame->m_bQuickLook ? 1 : 0);
}

void CProjFrame::OnFrameProjectAcCmd() {
  // The table cut the command at its commas: the pieces before the six
  // empty parameters are joined again, so a command reaches the rule whole.
  CSTDFunctionTable* table = STDFunctionTable();
  const int count = table->GetParameterCount();
  // For the command "A,B" the table holds 8 parameters, the two pieces and the six empty ones, so
  // pieces is 2 and the loop restores "A,B". With fewer than seven parameters the lower bound of 1
  // still takes the first.
  const int pieces = std::max(1, count - 6);
  CString command = table->GetParameter(0);
  for (int i = 1; i < pieces; i++) command += L"," + table->GetParameter(i);
  PravikRunToolbarCommand(command);
}
