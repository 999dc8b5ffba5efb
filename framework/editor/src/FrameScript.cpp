// The script editor frame: layout, the tabs and panes kept in step with the
// script, action editing, the modified state, the commands and keys, closing.
#include "FrameScript.h"

#include <wndzk.h>
#include <zkframeleast.h>
#include <wndscale.h>

#include <algorithm>
#include <zkwin.h>

#include <CCrystalTextBuffer.h>
#include <SizingControlBar.h>
#include <TabView.h>
#include <WndOpr.h>

#include "DlgScriptAct.h"
#include "EditorResources.h"
#include "FrameGlobeInfo.h"
#include "FrameParam.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "ViewDraw.h"
#include "ViewFont.h"
#include "ViewLayer.h"
#include "ViewOutput.h"
#include "ViewScript.h"
#include "ViewTable.h"
#include "ViewVariable.h"
#include "ViewWatch.h"
#include "ViewWord.h"
#include "ToolBarArt.h"
#include <zkkeys.h>

namespace frame_script {

// Runs the script editor window around one script, m_script, which is shown in two directions:
// UpdateViewFromData copies it into the action tabs and the variable, font and layer panes, and
// UpdateDataFromView collects them back. Tab i stands for action i, and both methods depend on
// that. Editing commands collect first, change the script, then show it again. m_bModified is
// raised while collecting, so closing collects before it asks about saving. Menus and tool bars
// are registered at start-up and loaded by OnCreate; keys and menu items end in the same
// WM_COMMAND handlers.
const wchar_t kSection[] = L"FrameScript";
const wchar_t kBarState[] = L"Script.BarState";
const wchar_t kDefaultSet[] = L"{原程序初始设定值}";
// The action kind that does not become the script's current action when its tab is the active one;
// see UpdateDataFromView.
const int kPublicFunction = 4;
// SetIndicators in OnCreate is given the length as a plain 7, so an entry added or removed here
// needs that number changed as well. The order matters too: panes 0, 1 and 2 are set up by
// position.
const UINT kIndicators[] = {ID_SEPARATOR,       ID_INDICATOR_KANA, ID_INDICATOR_SCRL, ID_INDICATOR_REC,
                            ID_INDICATOR_CAPS, ID_INDICATOR_NUM,  ID_INDICATOR_OVR};

ZkMenuItem Item(const wchar_t* text, UINT id) {
  ZkMenuItem item;
  item.strText = text;
  item.nID = id;
  // An id of 0 makes a separator, which is how Item(nullptr, 0) draws the lines between menu
  // groups.
  item.nFlags = id ? MF_STRING : MF_SEPARATOR;
  return item;
}

ZkMenuItem Popup(const wchar_t* text, std::vector<ZkMenuItem> sub) {
  ZkMenuItem item;
  item.strText = text;
  item.nID = 0;
  item.nFlags = MF_POPUP;
  item.sub = std::move(sub);
  return item;
}

// Registers the menu, both tool bars and two tip strings from its constructor. The single static
// object below runs it during static initialization, before a frame can ask for them by IDR_FRAME,
// IDR_TOOLBAR or IDR_CADBAR.
struct Resources {
  Resources() {
    const HINSTANCE module = EditorInstance();
    // The items carry plain command numbers. A number has to equal the command ID that the message
    // map routes, or choosing the item reaches no handler of this frame.
    ZkMenuTemplate menu;
    menu.nID = CFrameScript::IDR_FRAME;
    menu.items = {
        Popup(L"文件", {Item(L"新建(&N)", 32909), Item(L"打开(&O)", 32911),
                        Popup(L"最近的文件(&R)", {Item(L"无", 43043)}), Item(nullptr, 0), Item(L"保存(&S)\tCtrl+S", 33006),
                        Item(L"另保存(&A)", 32913), Item(L"编译生成(&C)", 43036), Item(nullptr, 0),
                        Item(L"退出(&X)", 32968)}),
        Popup(L"编辑", {Item(L"撤销(&U)", 32924), Item(L"重做(&R)", 32926), Item(nullptr, 0), Item(L"剪切(&T)", 32916),
                        Item(L"拷贝(&C)", 32918), Item(L"粘贴(&P)", 32920), Item(L"删除(&E)", 32922),
                        Item(nullptr, 0), Item(L"全选(&A)", 32969), Item(nullptr, 0), Item(L"查找(&F)\tCtrl+F", 32970),
                        Item(L"替代(&H)\tCtrl+H", 32971)}),
        Popup(L"动作", {Item(L"新建(&N)", 32998), Item(L"编辑(&E)", 32999), Item(L"删除(&D)", 32997), Item(nullptr, 0),
                        Item(L"运行预览\tF5", 32832), Item(L"原位预览\tF7", 33010), Item(L"预览输入窗口\tF4", 43056),
                        Item(L"设定默认值(&F)", 33011), Item(nullptr, 0), Item(L"监测变量\tF9", 32840),
                        Item(L"打开CALL文件\tF11", 33012)}),
        Popup(L"窗口", {Item(L"调试窗口(&D)", 32845), Item(L"快捷参数(&V)", 33007), Item(L"输出窗口(&O)", 32842),
                        Item(nullptr, 0), Item(L"标记\tCtrl+F2", 33000), Item(L"下个标记\tF2", 33001),
                        Item(L"上个标记\tShift+F2", 33002), Item(L"清空标记\tCtrl+Shift+F2", 33003)}),
        Popup(L"&CAD操作", {Item(L"绘制(&D)\tF8", 32852), Item(L"编辑(&E)", 32855), Item(nullptr, 0),
                            Item(L"图转代码(&C)\tF6", 43038)}),
        Popup(L"帮助", {Item(L"帮助主题(&H)", 32930)}),
    };
    AfxRegisterMenu(module, menu);
    const UINT S = ID_SEPARATOR;
    ZkToolBarTemplate main;
    main.nID = CFrameScript::IDR_TOOLBAR;
    main.ids = {32909, 32911, 33006, S,     43041, S,     32916, 32918, 32920, 32922, S,     32924,
                32926, S,     57636, 57641, S,     32832, 33010, S,     32840, S,     32845, 33007,
                32842, S,     33000, 33001, 33002, 33003, S,     43039, 32930};
    ZkToolBarArt(module, main, "FrameScript.main");
    AfxRegisterToolBar(module, main);
    ZkToolBarTemplate cad;
    cad.nID = CFrameScript::IDR_CADBAR;
    cad.ids = {32852, 32855, S, 43056};
    ZkToolBarArt(module, cad, "FrameScript.cad");
    AfxRegisterToolBar(module, cad);
    // The usual MFC form of a command string: the text before the line break is the status bar
    // prompt, the text after it the tool tip.
    AfxAddString(module, 57636, L"查找(Ctrl + F)\n查找(Ctrl + F)");
    AfxAddString(module, 57641, L"替换(Ctrl + H)\n替换(Ctrl + H)");
  }
};
const Resources g_resources;

CString SettFile() { return FrameGlobeInfo()->GetSettFile(); }

}  // namespace frame_script

using namespace frame_script;

// One flag shared by all script frames, shown as the check mark of the run command in
// OnUpdateScriptExecute.
int CFrameScript::s_bPreviewRunning = 0;

IMPLEMENT_DYNCREATE(CFrameScript, CTabSDIFrameWnd)

BEGIN_MESSAGE_MAP(CFrameScript, CTabSDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_GETMINMAXINFO()
  ON_WM_CLOSE()
  ON_WM_QUERYENDSESSION()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_NOTIFY(0, CFrameScript::IDC_TABCTRL, &CTabSDIFrameWnd::OnSelchangeTabctrl)
  ON_NOTIFY(NM_CLICK, CFrameScript::IDC_TABCTRL, &CTabSDIFrameWnd::OnClickTabctrl)
  ON_COMMAND(CFrameScript::ID_SCRIPT_NEW, &CFrameScript::OnScriptNew)
  ON_COMMAND(CFrameScript::ID_SCRIPT_OPEN, &CFrameScript::OnScriptOpen)
  ON_COMMAND(CFrameScript::ID_SCRIPT_SAVE, &CFrameScript::OnScriptSave)
  ON_COMMAND(CFrameScript::ID_SCRIPT_SAVEAS, &CFrameScript::OnScriptSaveAs)
  ON_COMMAND(CFrameScript::ID_SCRIPT_COMPILE, &CFrameScript::OnScriptCompile)
  ON_COMMAND(CFrameScript::ID_SCRIPT_RECENT0, &CFrameScript::OnScriptRecent0)
  ON_COMMAND(CFrameScript::ID_SCRIPT_RECENT0 + 1, &CFrameScript::OnScriptRecent1)
  ON_COMMAND(CFrameScript::ID_SCRIPT_RECENT0 + 2, &CFrameScript::OnScriptRecent2)
  ON_COMMAND(CFrameScript::ID_SCRIPT_RECENT0 + 3, &CFrameScript::OnScriptRecent3)
  ON_COMMAND(CFrameScript::ID_SCRIPT_RECENT0 + 4, &CFrameScript::OnScriptRecent4)
  ON_COMMAND(CFrameScript::ID_SCRIPT_RECENT5, &CFrameScript::OnScriptRecent5)
  ON_COMMAND(CFrameScript::ID_SCRIPT_EXPLORER, &CFrameScript::OnScriptExplorer)
  ON_UPDATE_COMMAND_UI(CFrameScript::ID_SCRIPT_EXPLORER, &CFrameScript::OnUpdateScriptExplorer)
  ON_COMMAND(CFrameScript::ID_SCRIPT_PRINT, &CFrameScript::OnScriptPrint)
  ON_COMMAND(CFrameScript::ID_SCRIPT_EXIT, &CFrameScript::OnScriptExit)
  ON_COMMAND(CFrameScript::ID_SCRIPT_UNDO, &CFrameScript::OnScriptUndo)
  ON_COMMAND(CFrameScript::ID_SCRIPT_REDO, &CFrameScript::OnScriptRedo)
  ON_COMMAND(CFrameScript::ID_SCRIPT_CUT, &CFrameScript::OnScriptCut)
  ON_COMMAND(CFrameScript::ID_SCRIPT_COPY, &CFrameScript::OnScriptCopy)
  ON_COMMAND(CFrameScript::ID_SCRIPT_PASTE, &CFrameScript::OnScriptPaste)
  ON_COMMAND(CFrameScript::ID_SCRIPT_CLEAR, &CFrameScript::OnScriptClear)
  ON_COMMAND(CFrameScript::ID_SCRIPT_SELECTALL, &CFrameScript::OnScriptSelectAll)
  ON_COMMAND(CFrameScript::ID_SCRIPT_FIND, &CFrameScript::OnScriptFind)
  ON_COMMAND(CFrameScript::ID_SCRIPT_REPLACE, &CFrameScript::OnScriptReplace)
  ON_COMMAND(CFrameScript::ID_SCRIPT_ACTIONNEW, &CFrameScript::OnScriptActionNew)
  ON_COMMAND(CFrameScript::ID_SCRIPT_ACTIONEDIT, &CFrameScript::OnScriptActionEdit)
  ON_COMMAND(CFrameScript::ID_SCRIPT_ACTIONDEL, &CFrameScript::OnScriptActionDel)
  ON_COMMAND(CFrameScript::ID_SCRIPT_VIEWWATCH, &CFrameScript::OnScriptViewwatch)
  ON_COMMAND(CFrameScript::ID_SCRIPT_VIEWVAR, &CFrameScript::OnScriptViewVar)
  ON_COMMAND(CFrameScript::ID_SCRIPT_VIEWOUTPUT, &CFrameScript::OnScriptViewoutput)
  ON_UPDATE_COMMAND_UI(CFrameScript::ID_SCRIPT_VIEWWATCH, &CFrameScript::OnUpdateScriptViewwatch)
  ON_UPDATE_COMMAND_UI(CFrameScript::ID_SCRIPT_VIEWVAR, &CFrameScript::OnUpdateScriptViewVar)
  ON_UPDATE_COMMAND_UI(CFrameScript::ID_SCRIPT_VIEWOUTPUT, &CFrameScript::OnUpdateScriptViewoutput)
  ON_UPDATE_COMMAND_UI(CFrameScript::ID_SCRIPT_EXECUTE, &CFrameScript::OnUpdateScriptExecute)
  ON_UPDATE_COMMAND_UI(CFrameScript::ID_SCRIPT_WATCH, &CFrameScript::OnUpdateScriptWatch)
  ON_COMMAND(CFrameScript::ID_EDIT_TOGGLEBOOKMARK, &CFrameScript::OnEditToggleBookmark)
  ON_COMMAND(CFrameScript::ID_EDIT_NEXTBOOKMARK, &CFrameScript::OnEditGotoNextBookmark)
  ON_COMMAND(CFrameScript::ID_EDIT_PREVBOOKMARK, &CFrameScript::OnEditGotoPrevBookmark)
  ON_COMMAND(CFrameScript::ID_EDIT_CLEARBOOKMARKS, &CFrameScript::OnEditClearAllBookmarks)
  ON_COMMAND(CFrameScript::ID_SCRIPT_EDITIMAGE, &CFrameScript::OnScriptEditimage)
  ON_COMMAND(CFrameScript::ID_SCRIPT_CODEIMAGE, &CFrameScript::OnScriptCodeimage)
  ON_COMMAND(CFrameScript::ID_SCRIPT_EXECUTE, &CFrameScript::OnScriptExecute)
  ON_COMMAND(CFrameScript::ID_SCRIPT_REBUILD, &CFrameScript::OnScriptRebuild)
  ON_COMMAND(CFrameScript::ID_SCRIPT_DRAWIMAGE, &CFrameScript::OnScriptDrawimage)
  ON_COMMAND(CFrameScript::ID_SCRIPT_WATCH, &CFrameScript::OnScriptWatch)
  ON_COMMAND(CFrameScript::ID_SCRIPT_FINDCALL, &CFrameScript::OnScriptFindcall)
  ON_UPDATE_COMMAND_UI(CFrameScript::ID_SCRIPT_FINDCALL, &CFrameScript::OnUpdateScriptFindcall)
  ON_COMMAND(CFrameScript::ID_SCRIPT_DEFVALUE, &CFrameScript::OnScriptDefvalue)
  ON_COMMAND(CFrameScript::ID_SCRIPT_INCLUDE, &CFrameScript::OnScriptInclude)
  ON_WM_HELPINFO()
  ON_COMMAND(CFrameScript::ID_SCRIPT_HELP, &CFrameScript::OnScriptHelp)
  ON_COMMAND(CFrameScript::ID_SCRIPT_RUNDIALOG, &CFrameScript::OnScriptRundialog)
  ON_COMMAND(CFrameScript::ID_SCRIPT_WEB, &CFrameScript::OnScriptWeb)
END_MESSAGE_MAP()

CFrameScript::CFrameScript()
    : m_pTabPreview(NULL),
      m_pTabDebug(NULL),
      m_pTabQuick(NULL),
      m_pViewDraw(NULL),
      m_pViewTable(NULL),
      m_pViewWord(NULL),
      m_pViewOutput(NULL),
      m_pViewWatch(NULL),
      m_pViewVariable(NULL),
      m_pViewFont(NULL),
      m_pViewLayer(NULL),
      m_bModified(0) {
  m_nFlags |= WF_OWNKEYDOWNS;  // the editor's F keys and Ctrl keys
  // Has to be the same ID as in the two ON_NOTIFY entries of the message map, otherwise the tab
  // control's selection and click messages do not arrive. It is set here so that it is in place
  // before OnCreate calls CreateTabCtrl.
  m_nTabCtrlID = IDC_TABCTRL;
  m_strTitle.Empty();
}

CFrameScript::~CFrameScript() {}

// This and the next two overrides name CFrameWnd, so they pass over whatever the direct base
// CTabSDIFrameWnd does in its own versions. Keep that in mind before turning them into plain base
// calls.
BOOL CFrameScript::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

void CFrameScript::RecalcLayout(BOOL bNotify) { CFrameWnd::RecalcLayout(bNotify); }

BOOL CFrameScript::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  return CFrameWnd::OnCreateClient(lpcs, pContext);
}

// No smaller than its tool bars whole, its panes at their sizes and the
// script's text a few lines high and some words wide beside them.
void CFrameScript::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  // The base fills in its limits first; the helper then works on the same structure. 320 by 120 is
  // the room kept for the text, in logical units turned into screen pixels.
  CTabSDIFrameWnd::OnGetMinMaxInfo(lpMMI);
  ZkFrameLeastSize(this, CSize(ZkScreenFromLogical(320), ZkScreenFromLogical(120)), lpMMI);
}

// Builds the window from the outside in: bars, docking panes, the views inside them, the tab
// control, then the saved layout over all of it, and the files last. Returning -1 makes MFC give
// up the window, and is used for the parts the frame cannot work without.
int CFrameScript::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CTabSDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Lives until OnCreate returns, so it covers each menu and tool bar load and the creation of the
  // panes and views below.
  CEditorResourceScope use;
  if (!m_wndMenuBar.CreateEx(this, TBSTYLE_FLAT,
                             WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                 CBRS_SIZE_DYNAMIC,
                             CRect(0, 0, 0, 0), IDW_MENUBAR) ||
      !m_wndMenuBar.LoadMenu(IDR_FRAME))
    return -1;
  const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, barStyle, CRect(0, 0, 0, 0), IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR))
    return -1;
  if (!m_wndCadBar.CreateEx(this, TBSTYLE_FLAT, barStyle, CRect(0, 0, 0, 0), IDW_CADBAR) ||
      !m_wndCadBar.LoadToolBar(IDR_CADBAR))
    return -1;
  m_wndToolBar.CreateToolTip();
  m_wndCadBar.CreateToolTip();

  // The frame must allow docking before a bar is docked to it, because MFC creates the dock bars
  // that DockControlBar looks up in this call.
  EnableDocking(CBRS_ALIGN_ANY);
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, IDW_STATUSBAR) ||
      !m_wndStatusBar.SetIndicators(kIndicators, 7))
    return -1;

  m_wndMenuBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndCadBar.EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndMenuBar, AFX_IDW_DOCKBAR_TOP);
  DockControlBar(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
  // The CAD bar is placed relative to the main tool bar, so that one has to be docked already.
  CWndOpr::DockControlBarLeftOf(this, &m_wndCadBar, &m_wndToolBar);
  RecalcLayout();

  const DWORD paneStyle = WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
  if (!m_barDebug.Create(this, RUNTIME_CLASS(CFrameWnd), NULL, L"调试信息", paneStyle | CBRS_BOTTOM, IDW_DEBUGBAR) ||
      !m_barPreview.Create(this, RUNTIME_CLASS(CFrameWnd), NULL, L"输出预览", paneStyle | CBRS_RIGHT, IDW_PREVIEWBAR) ||
      !m_barQuick.Create(this, RUNTIME_CLASS(CFrameWnd), NULL, L"快捷参数", paneStyle | CBRS_BOTTOM, IDW_QUICKBAR))
    return -1;
  m_barDebug.EnableDocking(CBRS_ALIGN_ANY);
  m_barPreview.EnableDocking(CBRS_ALIGN_ANY);
  m_barQuick.EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_barDebug, AFX_IDW_DOCKBAR_BOTTOM);
  DockControlBar(&m_barPreview, AFX_IDW_DOCKBAR_RIGHT);
  DockControlBar(&m_barQuick, AFX_IDW_DOCKBAR_BOTTOM);

  const DWORD viewStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;
  // A view whose window cannot be made deletes itself.
  auto make = [&](auto* view, CWnd* parent, UINT id) -> decltype(view) {
    // NULL is returned without a delete, since deleting the view again would free it twice.
    // Callers test the pointer before they use it.
    if (!view->Create(NULL, NULL, viewStyle, CRect(0, 0, 0, 0), parent, id, NULL)) return NULL;
    return view;
  };
  // The views are made as children of the frame inside each pane, not of the pane itself, so these
  // three frames have to exist first.
  CWnd* debug = m_barDebug.GetFrame();
  CWnd* quick = m_barQuick.GetFrame();
  CWnd* preview = m_barPreview.GetFrame();
  if (!debug || !quick || !preview) return -1;
  m_pTabDebug = make(new CTabView, debug, IDW_TABDEBUG);
  m_pTabQuick = make(new CTabView, quick, IDW_TABQUICK);
  if (!m_pTabDebug || !m_pTabQuick) return -1;
  m_pTabQuick->m_ctrlTab.ModifyStyle(0, CTCS_TOOLTIPS);
  // From here on a view that fails leaves its pointer NULL and the frame opens without it, which
  // is why each later use is guarded. Only the tab containers, the preview one included, end the
  // creation.
  m_pViewVariable = make(new CViewVariable, quick, IDW_VARIABLE);
  if (m_pViewVariable) m_pViewVariable->m_pFrameScript = this;
  // GetNewViewDrawBase supplies the drawing view, and a NULL from it is accepted: the preview pane
  // then simply has no drawing tab.
  CViewDrawBase* draw = GetNewViewDrawBase();
  m_pViewDraw = draw ? make(draw, preview, IDW_DRAW) : NULL;
  m_pViewOutput = make(new CViewOutput, debug, IDW_OUTPUT);
  if (m_pViewOutput) m_pViewOutput->GetEditCtrl().SetReadOnly(TRUE);
  m_pViewWatch = make(new CViewWatch, debug, IDW_WATCH);
  m_pViewFont = make(new CViewFont, quick, IDW_FONT);
  if (m_pViewFont) m_pViewFont->m_bBinding = 0;
  m_pViewLayer = make(new CViewLayer, quick, IDW_LAYER);
  if (m_pViewLayer) m_pViewLayer->m_bBinding = 0;
  m_pTabPreview = make(new CTabView, preview, IDW_TABPREVIEW);
  if (!m_pTabPreview) return -1;
  m_pViewTable = make(new CViewTable, preview, IDW_TABLE);
  m_pViewWord = make(new CViewWord, preview, IDW_WORD);

  m_barPreview.AddView(m_pTabPreview);
  m_barDebug.AddView(m_pTabDebug);
  m_barQuick.AddView(m_pTabQuick);
  if (m_pViewDraw) m_pTabPreview->AddView(L"绘图", m_pViewDraw, L"");
  if (m_pViewWord) m_pTabPreview->AddView(L"文本", m_pViewWord, L"");
  if (m_pViewTable) m_pTabPreview->AddView(L"表格", m_pViewTable, L"");
  if (m_pViewOutput) m_pTabDebug->AddView(L"输出", m_pViewOutput, L"");
  if (m_pViewWatch) m_pTabDebug->AddView(L"监视", m_pViewWatch, L"");
  if (m_pViewVariable) m_pTabQuick->AddView(L"参数", m_pViewVariable, L"");
  if (m_pViewLayer) m_pTabQuick->AddView(L"图层", m_pViewLayer, L"");
  if (m_pViewFont) m_pTabQuick->AddView(L"字体", m_pViewFont, L"");
  // Shows the first tab of each pane: drawing, output and parameters when those views exist. If
  // one is missing the next tab moves up to index 0.
  m_pTabPreview->SetCurView(0);
  m_pTabDebug->SetCurView(0);
  m_pTabQuick->SetCurView(0);
  if (m_pViewDraw) {
    m_pViewDraw->m_bUseTools = 1;
    m_pViewDraw->m_bCanMove = 0;
  }

  CWndOpr::DockControlBarLeftOf(this, &m_barQuick, &m_barDebug);
  CreateTabCtrl();
  RecalcLayout();

  // The saved state can only be applied to bars that already exist, so this follows the creation
  // and docking of them all. DestroyWindow writes it back with the same section, key and file.
  CSizingControlBar::GlobalLoadState(this, kSection, SettFile());
  CWndOpr::LoadBarState(this, kBarState, SettFile());

  // Moves and resizes nothing; SWP_FRAMECHANGED alone makes the status bar work out its client
  // area again.
  if (m_wndStatusBar.GetSafeHwnd())
    m_wndStatusBar.SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  if (!m_wndProgress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 10, 10), &m_wndStatusBar, IDC_PROGRESS))
    return -1;
  // The progress bar is tied to the pane with ID_INDICATOR_SCRL, which is index 2 in kIndicators.
  // The pane set up by index 2 below must keep that ID, or the control loses its place.
  m_wndStatusBar.AddPaneControl(&m_wndProgress, ID_INDICATOR_SCRL, TRUE);
  m_wndStatusBar.SetPaneInfo(0, 0, SBPS_NOBORDERS, 230);
  // Takes the width left over, with 300 as its least. ID 0 replaces the indicator ID listed at
  // this position, and the pane becomes the message field that SetPaneText writes to.
  m_wndStatusBar.SetPaneInfo(1, 0, SBPS_STRETCH, 300);
  m_wndStatusBar.SetPaneText(1, L"");
  m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_SCRL, SBPS_NOBORDERS, 100);
  m_wndStatusBar.SetPaneText(2, L"");
  // The recent list and the start-up file come last, when the tabs and panes that a script is
  // shown in have been made.
  LoadRecentFile();
  StartUpFile();
  return 0;
}

// --- tabs and panes ---------------------------------------------------------------------------

CViewScript* CFrameScript::TabScript(int nIndex) const {
  // Gives NULL for a view of another class as well as for no view. UpdateViewFromData takes NULL
  // to mean that the action has no tab yet.
  return DYNAMIC_DOWNCAST(CViewScript, TabView(nIndex));
}

CViewScript* CFrameScript::AddNewView(CString name, CString tip) {
  CViewScript* view = new CViewScript;
  if (!view->Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, ZK_TABVIEW_ID_CURRENT,
                    NULL))
    return NULL;  // deleted with its failed window
  // The text buffer is initialized before the view joins the tabs, so the view is not shown over a
  // buffer without content.
  if (CCrystalTextBuffer* buffer = view->LocateTextBuffer()) buffer->InitNew();
  AddView(name, view, tip);
  // Views made by a document template get this message from the framework. This one is made by
  // hand, so it has to be sent here.
  view->SendMessage(WM_INITIALUPDATE);
  return view;
}

// Fits the tabs to the script's actions, then refreshes the three panes. Tabs are matched by
// index: surplus ones are closed, present ones renamed, absent ones added. With bWithText 0 the
// code in the tabs is left as it stands, and a new tab starts empty. The panes are always
// overwritten from the script, so edits in them must have been collected with UpdateDataFromView
// before.
void CFrameScript::UpdateViewFromData(JScript& script, int bWithText) {
  const int actions = script.m_aAction.GetSize();
  // Goes from the last tab down, so that closing one does not shift those still to be visited.
  // With 5 tabs and 3 actions it closes 4 and then 3; with no actions it closes 4 to 1 and empties
  // tab 0.
  for (int i = GetTabCount() - 1; i >= actions; i--) {
    // DeleteActiveView works on the active tab only, so the surplus one is made active first.
    SetCurView(i);
    if (i == 0) {
      // The last tab stays: titled "空" and emptied.
      m_ctrlTab.SetItemText(0, L"空");
      if (CViewScript* view = TabScript(0)) view->SetString(CString());
    } else {
      DeleteActiveView();
    }
  }
  // A frame with no actions still gets one placeholder tab. It has no action behind it, so the
  // loop in UpdateDataFromView does not collect what it holds.
  if (GetTabCount() == 0 && actions == 0) {
    AddNewView(L"空", L"空");
  }
  for (int i = 0; i < actions; i++) {
    JAction& action = script.m_aAction[i];
    const CString name = action.m_sName;
    CViewScript* view = TabScript(i);
    const bool added = !view;
    if (added) view = AddNewView(name, name);
    if (!view) continue;
    m_ctrlTab.SetItemText(i, name);
    if (bWithText) view->SetScript(action.m_aCode);
    if (!added) {
      view->UpdateWindow();
      view->Invalidate(TRUE);
    }
  }
  // Done after the loops, because closing surplus tabs changes the active one. An index such as -1
  // in a script without actions fails the test and leaves the selection alone.
  if (script.m_nCurAct >= 0 && script.m_nCurAct < GetTabCount()) SetCurView(script.m_nCurAct);
  if (m_pViewVariable) {
    // The pane works on its own copy. That copy is what UpdateDataFromView later compares with the
    // script to find out whether something was changed; fonts and layers are handled in the same
    // way.
    m_pViewVariable->m_varArray = script.m_aVariable;
    m_pViewVariable->UpdateViewFromData(m_pViewVariable->m_varArray, -1, 1);
  }
  if (m_pViewFont) {
    m_pViewFont->m_arrFonts = script.m_aFont;
    m_pViewFont->UpdateViewFromData(m_pViewFont->m_arrFonts, -1);
  }
  if (m_pViewLayer) {
    m_pViewLayer->m_arrLayers = script.m_aLayer;
    m_pViewLayer->UpdateViewFromData(m_pViewLayer->m_arrLayers, -1, 1);
  }
}

// Collects tabs and panes into the script and raises m_bModified on any difference found. It does
// not lower the flag; that is left to SetModified. With bWithText 0 the code stays in the tabs,
// though a modified buffer still raises the flag.
void CFrameScript::UpdateDataFromView(JScript& script, int bWithText) {
  CView* active = GetActiveView();
  // Stops at the shorter of tabs and actions, so neither the placeholder tab nor an action without
  // a tab is touched.
  for (int i = 0; i < GetTabCount() && i < script.m_aAction.GetSize(); i++) {
    CViewScript* view = TabScript(i);
    if (!view) continue;
    CCrystalTextBuffer* buffer = view->LocateTextBuffer();
    if (buffer && buffer->IsModified()) m_bModified = 1;
    JAction& action = script.m_aAction[i];
    if (bWithText) view->GetScript(action.m_aCode);
    // The active tab becomes the script's current action, unless it is of the public function
    // kind, in which case the earlier choice stays. Switching tabs thus counts as a modification,
    // since the current action is part of the script.
    if (view == active && action.m_nKind != kPublicFunction) {
      if (i != script.m_nCurAct) m_bModified = 1;
      script.m_nCurAct = i;
    }
  }
  if (m_pViewVariable) {
    JVariableArray& vars = m_pViewVariable->m_varArray;
    m_pViewVariable->UpdateDataFromView(vars, -1, 1);
    // The grid never changes the default-value sets.
    vars.m_cDefault = script.m_aVariable.m_cDefault;
    // The comparison has to come before the assignment below, which makes both sides equal.
    // Copying the default sets over first keeps a difference in them from being taken for an edit
    // in the grid.
    if (vars != script.m_aVariable) m_bModified = 1;
    script.m_aVariable = vars;
    // Added after the comparison and to the script only, so adding this set does not by itself
    // mark the script as modified.
    script.m_aVariable.AddDefaultValueByName(kDefaultSet);
  }
  if (m_pViewFont) {
    m_pViewFont->UpdateDataFromView(m_pViewFont->m_arrFonts, -1);
    if (m_pViewFont->m_arrFonts != script.m_aFont) m_bModified = 1;
    script.m_aFont = m_pViewFont->m_arrFonts;
  }
  if (m_pViewLayer) {
    m_pViewLayer->UpdateDataFromView(m_pViewLayer->m_arrLayers, -1, 1);
    if (m_pViewLayer->m_arrLayers != script.m_aLayer) m_bModified = 1;
    script.m_aLayer = m_pViewLayer->m_arrLayers;
  }
  AdditionalScript();
}

// --- actions ----------------------------------------------------------------------------------

void CFrameScript::OnScriptActionNew() {
  CDlgScriptAct dlg(NULL);
  if (dlg.DoModal() != IDOK) return;
  // Edits waiting in the variable, font and layer panes are collected first, because
  // UpdateViewFromData below overwrites the panes from the script and would drop them. It runs
  // after the dialog, so a cancelled dialog changes nothing.
  UpdateDataFromView(m_script, 0);
  m_script.m_aAction.Add(dlg.m_action);
  // The new action is the last one, so its tab is brought to the front: with 3 actions already
  // there it gets index 3.
  m_script.m_nCurAct = m_script.m_aAction.GetSize() - 1;
  UpdateViewFromData(m_script, 0);
  m_bModified = 1;
}

void CFrameScript::OnScriptActionEdit() {
  UpdateDataFromView(m_script, 0);
  CDlgScriptAct dlg(NULL);
  dlg.m_bEdit = 1;
  const int tab = GetCurView();
  const bool has = tab >= 0 && tab < m_script.m_aAction.GetSize();
  // The dialog works on a copy, so Cancel leaves the script's action as it was. Without an action
  // behind the tab, as with the placeholder, the dialog starts blank and OK adds a new action.
  if (has) dlg.m_action = m_script.m_aAction[tab];
  if (dlg.DoModal() != IDOK) return;
  // The tab's view keeps its text; only the action's settings change.
  if (has) {
    m_script.m_aAction[tab] = dlg.m_action;
  } else {
    m_script.m_aAction.Add(dlg.m_action);
    // The current action is moved to the added one only if the script had no valid one before.
    if (!m_script.IsValidAct(m_script.m_nCurAct)) m_script.m_nCurAct = m_script.m_aAction.GetSize() - 1;
  }
  UpdateViewFromData(m_script, 0);
  m_bModified = 1;
}

void CFrameScript::OnScriptActionDel() {
  if (AfxMessageBox(L"确定删除当前动作吗？", MB_YESNO) != IDYES) return;
  UpdateDataFromView(m_script, 0);
  const int tab = GetCurView();
  if (tab >= 0 && tab < m_script.m_aAction.GetSize()) {
    m_script.m_aAction.RemoveAt(tab);
    // Keeps the index inside the shortened list. If the last of 3 actions goes, index 2 becomes 1;
    // if the only one goes, it becomes -1, which UpdateViewFromData does not try to select.
    if (m_script.m_nCurAct >= m_script.m_aAction.GetSize()) m_script.m_nCurAct = m_script.m_aAction.GetSize() - 1;
  }
  UpdateViewFromData(m_script, 0);
  m_bModified = 1;
}

// --- modified state, status, title ------------------------------------------------------------

void CFrameScript::SetModified(int bModified) {
  m_bModified = bModified ? 1 : 0;
  // Clearing has to reach the text buffers too. Otherwise the next UpdateDataFromView would find
  // one still marked as modified and raise the flag again straight after a save.
  if (bModified) return;
  for (int i = 0; i < GetTabCount(); i++)
    if (CViewScript* view = TabScript(i))
      if (CCrystalTextBuffer* buffer = view->LocateTextBuffer()) buffer->SetModified(FALSE);
}

// Returns 1 when the caller may go on and 0 when it must stop. It looks at m_bModified alone, so
// the views have to be collected before the call, as MayClose does; otherwise fresh edits are lost
// without a question. Cancel, and any answer other than yes or no, ends in 0.
int CFrameScript::SaveNoSaveCancel() {
  if (!m_bModified) return 1;
  const int answer = MessageBox(L"脚本已修改，是否保存?", L"Zarnek软件", MB_YESNOCANCEL);
  if (answer == IDNO) return 1;
  if (answer == IDYES) return ScriptSave();  // only a save that happened lets the caller go on
  return 0;
}

void CFrameScript::SetPaneText(CString text) {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  m_wndStatusBar.SetPaneText(1, text);
  // Repaints the bar at once, so the text also appears while a long operation keeps the message
  // loop from running.
  m_wndStatusBar.UpdateWindow();
}

void CFrameScript::UpdateTitle() {
  // Without a file path the caption is the bare title; with one it is title, " - " and path.
  m_strCaption = m_sFilePath.IsEmpty() ? m_strTitle : m_strTitle + L" - " + m_sFilePath;
  if (GetSafeHwnd()) SetWindowText(m_strCaption);
}

// --- keys and commands ------------------------------------------------------------------------

BOOL CFrameScript::PreTranslateMessage(MSG* pMsg) {
  // MFC offers the key here before the focused editor gets it, so a key handled below does not
  // also reach the text.
  if (pMsg && pMsg->message == WM_KEYDOWN) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    UINT cmd = 0;
    // Letters count only with Ctrl held, so a plain S still gets typed. F2 is decided by both
    // modifiers together, and Ctrl with Shift must be tested first, since either single test would
    // also match it. A key that leaves cmd at 0 goes on to the base class.
    switch (pMsg->wParam) {
      case VK_F4: cmd = ID_SCRIPT_RUNDIALOG; break;
      case VK_F5: cmd = ID_SCRIPT_EXECUTE; break;
      case VK_F6: cmd = ID_SCRIPT_CODEIMAGE; break;
      case VK_F7: cmd = ID_SCRIPT_REBUILD; break;
      case VK_F8: cmd = ID_SCRIPT_DRAWIMAGE; break;
      case VK_F9: cmd = ID_SCRIPT_WATCH; break;
      case VK_F11: cmd = ID_SCRIPT_FINDCALL; break;
      case VK_F2:
        if (ctrl && shift)
          cmd = ID_EDIT_CLEARBOOKMARKS;
        else if (ctrl)
          cmd = ID_EDIT_TOGGLEBOOKMARK;
        else if (shift)
          cmd = ID_EDIT_PREVBOOKMARK;
        else
          cmd = ID_EDIT_NEXTBOOKMARK;
        break;
      case 'S': if (ctrl) cmd = ID_SCRIPT_SAVE; break;
      case 'F': if (ctrl) cmd = ID_SCRIPT_FIND; break;
      case 'H': if (ctrl) cmd = ID_SCRIPT_REPLACE; break;
    }
    if (cmd) {
      // The key is used up; the command may have closed (deleted) the frame.
      SendMessage(WM_COMMAND, cmd);
      // Nothing of the frame may be touched between the command and this return. The base call
      // below must not be reached either, because it would run on a deleted object.
      return TRUE;
    }
  }
  return CFrameWnd::PreTranslateMessage(pMsg);
}

namespace frame_script {
// Passes a command on to the script view, which has its own handlers for the ID_EDIT commands.
// When the active tab is not a script view, GetViewScript gives NULL and the command does nothing.
void Forward(CViewScript* view, UINT id) {
  if (view && view->GetSafeHwnd()) view->SendMessage(WM_COMMAND, id);
}
}  // namespace frame_script

void CFrameScript::OnScriptUndo() { Forward(GetViewScript(), ID_EDIT_UNDO); }
void CFrameScript::OnScriptRedo() { Forward(GetViewScript(), ID_EDIT_REDO); }
void CFrameScript::OnScriptCut() { Forward(GetViewScript(), ID_EDIT_CUT); }
void CFrameScript::OnScriptCopy() { Forward(GetViewScript(), ID_EDIT_COPY); }
void CFrameScript::OnScriptPaste() { Forward(GetViewScript(), ID_EDIT_PASTE); }
void CFrameScript::OnScriptClear() { Forward(GetViewScript(), ID_EDIT_CLEAR); }
void CFrameScript::OnScriptSelectAll() { Forward(GetViewScript(), ID_EDIT_SELECT_ALL); }
void CFrameScript::OnScriptFind() { Forward(GetViewScript(), ID_EDIT_FIND); }
void CFrameScript::OnScriptReplace() { Forward(GetViewScript(), ID_EDIT_REPLACE); }
void CFrameScript::OnEditToggleBookmark() { Forward(GetViewScript(), ID_EDIT_TOGGLE_BOOKMARK); }
void CFrameScript::OnEditGotoNextBookmark() { Forward(GetViewScript(), ID_EDIT_GOTO_NEXT_BOOKMARK); }
void CFrameScript::OnEditGotoPrevBookmark() { Forward(GetViewScript(), ID_EDIT_GOTO_PREV_BOOKMARK); }
void CFrameScript::OnEditClearAllBookmarks() { Forward(GetViewScript(), ID_EDIT_CLEAR_ALL_BOOKMARKS); }

void CFrameScript::OnScriptEditimage() { OnEditimage(); }
void CFrameScript::OnScriptCodeimage() { OnCodeImage(); }

// Closes as the window's close box does.
void CFrameScript::OnScriptExit() { SendMessage(WM_CLOSE); }

void CFrameScript::ToggleBar(CControlBar* pBar) {
  // GetSafeHwnd accepts a NULL pointer as well, so a bar that is missing or has no window is left
  // alone.
  if (!pBar->GetSafeHwnd()) return;
  // The last TRUE only notes the change for the next layout; RecalcLayout right after it carries
  // it out.
  ShowControlBar(pBar, !pBar->IsVisible(), TRUE);
  RecalcLayout();
}

void CFrameScript::OnScriptViewwatch() { ToggleBar(&m_barDebug); }
void CFrameScript::OnScriptViewVar() { ToggleBar(&m_barQuick); }
void CFrameScript::OnScriptViewoutput() { ToggleBar(&m_barPreview); }
void CFrameScript::OnUpdateScriptViewwatch(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_barDebug.IsVisible()); }
void CFrameScript::OnUpdateScriptViewVar(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_barQuick.IsVisible()); }
void CFrameScript::OnUpdateScriptViewoutput(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_barPreview.IsVisible()); }
void CFrameScript::OnUpdateScriptExecute(CCmdUI* pCmdUI) { pCmdUI->SetCheck(s_bPreviewRunning ? 1 : 0); }
void CFrameScript::OnUpdateScriptWatch(CCmdUI*) {}

// --- hooks ------------------------------------------------------------------------------------

int CFrameScript::OnDrawimage(CRunJScriptOut& out) {
  // This flag is as fresh as the last UpdateDataFromView. While it is 0 the file matches the
  // script, and the output keeps its paths.
  if (!m_bModified) {
    CFrameParam::RunScriptOutExeMethods(out);
    return 1;
  }
  // The file holds an older script than the one run here: the CAD program
  // is handed a run file of the edited one instead.
  const CString path = out.m_sFilePath, scriptPath = out.m_sScriptPath;
  out.m_sFilePath.Empty();
  out.m_sScriptPath.Empty();
  CFrameParam::RunScriptOutExeMethods(out);
  // The output object belongs to the caller, so both paths are blank only during the call and are
  // put back afterwards.
  out.m_sFilePath = path;
  out.m_sScriptPath = scriptPath;
  return 1;
}

void CFrameScript::OnEditimage() { CWndOpr::RunCommandAutoCADApp(L"QN_SCRIPT_EDIT"); }

// Empty here; OnDestroy calls it as its last step, when the window has already been through the
// base class handling.
void CFrameScript::OnCloseFrame() {}

void CFrameScript::OnCodeImage() { CWndOpr::RunCommandAutoCADApp(L"QN_CODE"); }

// Empty here; UpdateDataFromView calls it at the end, when tabs and panes are already in the
// script.
void CFrameScript::AdditionalScript() {}

// NULL when no tab is active or the active view is not a script view; callers have to allow for
// that.
CViewScript* CFrameScript::GetViewScript() { return DYNAMIC_DOWNCAST(CViewScript, GetActiveView()); }

// The caller takes the new view over. OnCreate gives it a window at once, and if that fails the
// view deletes itself.
CViewDrawBase* CFrameScript::GetNewViewDrawBase() { return new CViewDraw; }

// --- closing ----------------------------------------------------------------------------------

int CFrameScript::MayClose() {
  // A run of this frame pumps messages: closing now would pull the frame
  // from under the run that is still to show its result here.
  const CRunningScript& rs = RunningScript();
  // Both conditions are needed: a run started by another owner does not keep this frame open.
  if (rs.IsRunning() && rs.m_pOwner == this) {
    MessageBox(L"脚本正在运行，请等待运行结束后再关闭。", L"Zarnek软件", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  // Collected with the text, for two reasons: a modified tab raises m_bModified only here, and a
  // save chosen in the question should write the code as it now stands in the tabs.
  UpdateDataFromView(m_script, 1);
  return SaveNoSaveCancel();
}

void CFrameScript::OnClose() {
  // Leaving out the base call is what keeps the window open after Cancel, a failed save or during
  // a run.
  if (MayClose()) CFrameWnd::OnClose();
}

// The end of a Windows session goes through the same checks as the close box, and FALSE asks
// Windows not to end it.
BOOL CFrameScript::OnQueryEndSession() { return MayClose() ? TRUE : FALSE; }

// The layout of the bars is saved before the base call, while the bars still have windows to read
// it from. OnCreate loads it again under the same names.
BOOL CFrameScript::DestroyWindow() {
  CSizingControlBar::GlobalSaveState(this, kSection, SettFile());
  CWndOpr::SaveBarState(this, kBarState, SettFile());
  SaveRecentFile();
  return CFrameWnd::DestroyWindow();
}

void CFrameScript::OnDestroy() {
  // The window's place is read while its handle is still valid, before the base class handles the
  // message.
  CWndOpr::SaveWindowPlace(this, kSection, SettFile());
  CTabSDIFrameWnd::OnDestroy();
  OnCloseFrame();
}

void CFrameScript::OnSize(UINT nType, int cx, int cy) {
  CFrameWnd::OnSize(nType, cx, cy);
  CWndOpr::AcMinimizedDialog(this, nType);
}
