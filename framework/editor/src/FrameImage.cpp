// The image frame: drawing views in tabs, its bars and what it keeps in
// "Frame.ini".
#include "FrameImage.h"

#include "../../views/src/ViewsResources.h"
#include "FrameGlobeInfo.h"
#include "HeldFrame.h"
#include "STDGlobeInfo.h"
#include "ViewDraw.h"
#include "WndOpr.h"
#include "ToolBarArt.h"

namespace frame_image {

const wchar_t kPlace[] = L"FrameImage";
const wchar_t kBarState[] = L"IMAGE.BarState";
// The first entry, a separator, is the pane for message text; the other three show the lock keys.
// The count passed to SetIndicators must match this array.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// Registers the frame's menu and toolbar from its constructor. Both go under the views' module,
// which is why LoadInitFrame opens a ViewsResourceScope before it loads the frame.
struct Resources {
  Resources() {
    ZkMenuTemplate m;
    m.nID = CFrameImage::IDR_FRAME;
    ZkMenuItem file{L"文件(&F)", 0, MF_POPUP, {}};
    file.sub = {{L"新建(&N)", ID_FILE_NEW, 0, {}},
                {L"打开(&O)", ID_FILE_OPEN, 0, {}},
                {L"另保存(&S)", ID_FILE_SAVE_AS, 0, {}},
                {L"关闭(&C)", CFrameImage::ID_IMAGE_CLOSE, 0, {}}};
    // The text after the tab only shows the shortcut; it does not make the key work.
    ZkMenuItem edit{L"编辑(&E)", 0, MF_POPUP, {}};
    edit.sub = {{L"剪切(&T)\tCtrl+X", ID_EDIT_CUT, 0, {}},
                {L"复制(&C)\tCtrl+C", ID_EDIT_COPY, 0, {}},
                {L"粘贴(&P)\tCtrl+V", ID_EDIT_PASTE, 0, {}},
                {L"删除(&D)\tDEL", ID_EDIT_CLEAR, 0, {}}};
    ZkMenuItem insert{L"插入(&I)", 0, MF_POPUP, {}};
    insert.sub = {{L"直线", CFrameImage::ID_IMAGE_LINE, 0, {}}};
    ZkMenuItem help{L"帮助(&H)", 0, MF_POPUP, {}};
    help.sub = {{L"帮助(&H)\tCtrl+F1", CFrameImage::ID_IMAGE_HELP, 0, {}}};
    m.items = {file, edit, insert, help};
    AfxRegisterMenu(ViewsInstance(), m);
    ZkToolBarTemplate bar;
    bar.nID = CFrameImage::IDR_TOOLBAR;
    // The buttons are given by command id, and ID_SEPARATOR puts a gap between groups.
    bar.ids = {32859, 32862, 32864, ID_SEPARATOR, 32865, 32866, 32867, 32868, ID_SEPARATOR,
               32870, 32872, 32873, ID_SEPARATOR, 32874};
    ZkToolBarArt(ViewsInstance(), bar, "FrameImage.main");
    AfxRegisterToolBar(ViewsInstance(), bar);
  }
};
// A single object at namespace level, so the registration happens while the library is being
// initialised, before any frame can be asked for.
const Resources g_resources;

}  // namespace frame_image

IMPLEMENT_DYNCREATE(CFrameImage, CTabSDIFrameWnd)

BEGIN_MESSAGE_MAP(CFrameImage, CTabSDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_NOTIFY(0, CFrameImage::IDC_TABCTRL, &CTabSDIFrameWnd::OnSelchangeTabctrl)
  ON_NOTIFY(NM_CLICK, CFrameImage::IDC_TABCTRL, &CTabSDIFrameWnd::OnClickTabctrl)
  ON_WM_DESTROY()
  ON_COMMAND_RANGE(ID_VIEW_SMALLICON, ID_VIEW_BYNAME, &CFrameImage::OnViewStyle)
  ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_SMALLICON, ID_VIEW_BYNAME, &CFrameImage::OnUpdateViewStyles)
END_MESSAGE_MAP()

CFrameImage::CFrameImage() { m_nTabCtrlID = IDC_TABCTRL; }

CFrameImage::~CFrameImage() {}

// The caller keeps the pointer and passes it by reference. The window is loaded only when
// HeldFrameCreate says so, and the pointer may be NULL again afterwards if loading failed.
void CFrameImage::CreateFrame(CFrameImage*& rpFrame, CWnd* pParent) {
  if (HeldFrameCreate(rpFrame)) LoadInitFrame(rpFrame, pParent);
}

void CFrameImage::LoadInitFrame(CFrameImage*& rpFrame, CWnd* pParent) {
  CFrameImage* frame = HeldFrameWatch(rpFrame);
  if (!frame) return;
  // The menu is looked up while the frame is loading, and the toolbar in OnCreate, which runs
  // inside LoadFrame. The scope must therefore be open before that call.
  ViewsResourceScope use;
  frame->m_strCaption = L"Vellitor";
  if (!frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW, pParent, NULL)) {
    // The frame deleted itself with its window.
    rpFrame = NULL;
    return;
  }
  frame->SetWindowText(L"[Zarnek软件]" + FrameTitleTail());
  // The saved place is applied while the window is still hidden, so that it does not jump after it
  // has been shown.
  CWndOpr::LoadWindowPlace(frame, frame_image::kPlace, FrameGlobeInfo()->GetSettFile());
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
}

// Builds the bars, docks them, restores their saved arrangement and then adds the tab control.
// Returning -1 at any step makes the window creation fail, and LoadInitFrame then clears the
// caller's pointer.
int CFrameImage::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CTabSDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
  if (!m_wndMenuBar.CreateEx(this, TBSTYLE_FLAT, barStyle | CBRS_ALIGN_ANY, CRect(0, 0, 0, 0), AFX_IDW_CONTROLBAR_FIRST) ||
      !m_wndMenuBar.LoadMenu(IDR_FRAME))
    return -1;
  // Each bar needs an id of its own, and the id must stay the same between runs, because MFC
  // matches a saved bar state to the bars by id.
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, barStyle | CBRS_TOP, CRect(0, 0, 0, 0), AFX_IDW_CONTROLBAR_FIRST + 6) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR))
    return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(frame_image::kIndicators, 4))
    return -1;
  // Docking needs consent from both sides, so each bar and the frame are enabled before
  // DockControlBar is called.
  m_wndMenuBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndMenuBar);
  DockControlBar(&m_wndToolBar);
  RecalcLayout();
  // Comes after both bars exist and are docked, since the saved state can only be applied to bars
  // that are there.
  CWndOpr::LoadBarState(this, frame_image::kBarState, FrameGlobeInfo()->GetSettFile());
  CreateTabCtrl();
  return 0;
}

// Place and bar state are saved before the base class handles the message, while the window and
// its bars still exist.
void CFrameImage::OnDestroy() {
  const CString sett = FrameGlobeInfo()->GetSettFile();
  CWndOpr::SaveWindowPlace(this, frame_image::kPlace, sett);
  CWndOpr::SaveBarState(this, frame_image::kBarState, sett);
  CTabSDIFrameWnd::OnDestroy();
}

// Adds a drawing view as a new tab and returns it, or NULL when its window could not be made. The
// size of one by one is only a start value for the window.
CViewDraw* CFrameImage::AddNewView(CString strTitle, CString strTip) {
  CViewDraw* view = new CViewDraw;
  // A view that cannot be made deletes itself.
  if (!view->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, ZK_TABVIEW_ID_CURRENT, NULL))
    return NULL;
  AddView(strTitle, view, strTip);
  return view;
}

// The frame has no list: the list-style commands do nothing here.
void CFrameImage::OnViewStyle(UINT) {}
void CFrameImage::OnUpdateViewStyles(CCmdUI*) {}
